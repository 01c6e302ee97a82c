// The timing graph: its build and dump, cycle breaking, and the critical
// paths derived from pin-pair constraints.
#include "satime_timing_testkit.h"
#include "yfile.h"

namespace {

using tk::bind;


// A compressed file read back through the suite's own reader.
std::string read_compressed(const char *stem) {
  // The name is passed without a compression suffix. A file that can't be opened gives an empty
  // string, so the caller's comparison fails instead of the read.
  FILE *fp = Yfile_open(stem, "Zr", 0);
  if (!fp) return "";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, fp)) > 0) out.append(buf, n);
  Yfile_close(fp);
  return out;
}

// Collects the filed paths in tree order. Argument 1 restarts the enumeration and 0 continues it;
// with no tree the result is empty.
std::vector<SAPATH *> paths_of_kind(int kind) {
  std::vector<SAPATH *> out;
  if (YRBTREE *tree = SAtime_path_tree())
    for (void *d = Yrbtree_enumerate(tree, 1); d; d = Yrbtree_enumerate(tree, 0))
      if (static_cast<SAPATH *>(d)->kind == kind) out.push_back(static_cast<SAPATH *>(d));
  return out;
}

// A deferred pin-pair constraint, as the constraints reader files it.
void pin_pair(const char *di, const char *dp, const char *li, const char *lp, double upper, int k) {
  // Deferral has to be on before the pair is added, so that it is kept by name, and goes off again
  // so that later paths are resolved at once.
  SAtime_defer_path(1);
  SAtime_start_path();
  SAtime_add_pp_to_path(di, dp, li, lp);
  SAtime_end_path(0, upper, 1, SAPATH_WORST, k);
  SAtime_defer_path(0);
}

class Graph : public tk::InTempDir {};

TEST_F(Graph, DumpListsNodesInNetOrderAndCutsFlipFlops) {
  tk::library();
  tk::inst("u1", "INV");
  tk::inst("u2", "AND2");
  tk::inst("f1", "DFF");
  tk::inst("u3", "BUF");
  bind("u1", "Z", "n1");
  bind("u2", "A", "n1");
  bind("u2", "Z", "n2");
  bind("f1", "D", "n2");
  bind("f1", "Q", "n3");
  bind("u3", "A", "n3");
  bind("u3", "Z", "n4");
  bind("u2", "B", "n4");
  // Some constraint must be filed, because even with the build switch on no graph is made without
  // one.
  pin_pair("u1", "Z", "f1", "D", 100, 1);
  ASSERT_EQ(paths_of_kind(SAPATH_PINPAIR).size(), 1u);
  // Without the build switch no graph is made.
  SAtime_init_structures("gr");
  EXPECT_EQ(SAtime_timing_graph(), nullptr);
  SAtime_build_graph(1);
  SAtime_init_structures("gr");
  ASSERT_NE(SAtime_timing_graph(), nullptr);
  EXPECT_NE(messages().find("No cycles found in timing graph."), std::string::npos);
  // The dump opens with the node and edge counts and refers to nodes by their place in the list.
  // Thus "2 3" is the arc from u2 A to u2 Z, and a D to Q edge of f1 would read "4 5".
  SAtime_gdump("gr");
  // Weights are printed for edges between nets (the cell arcs); D -> Q is absent.
  EXPECT_EQ(read_compressed("gr.tgrph"),
            "8 7\n"
            "N u1 Z n1\nN u2 A n1\nN u2 Z n2\nN f1 D n2\nN f1 Q n3\nN u3 A n3\nN u3 Z n4\nN u2 B n4\n"
            "E 1 2\nE 3 4\nE 5 6\nE 7 8\n"
            "E 1.00e+00 2 3\nE 2.00e+00 6 7\nE 1.00e+00 8 3\n");
}

TEST_F(Graph, CyclesAreBrokenWithTheirMessages) {
  struct Case {
    const char *what;
    bool wired_or;
    const char *expected;
  } cases[] = {
      {"combinational loop", false,
       "Breaking cycle in timing graph\n\tby deleting edge u1:Z => u2:A\n"},
      {"two bidirectional drivers on one net", true, "Found wired OR connection for net#:1 netname:w\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases build their own design within one test, so the first must be cleared away, or its
    // nets would shift the indices the messages quote.
    tk::reset();
    tk::library();
    if (c.wired_or) {
      // Each bidirectional pin can drive the other across net w, which gives two opposite edges
      // and so a cycle.
      YMODEL *io = tk::model("BIO");
      tk::pin(io, "P", YPIN_BIDIRECTIONAL, 1, 1);
      tk::inst("b1", "BIO");
      tk::inst("b2", "BIO");
      bind("b1", "P", "w");
      bind("b2", "P", "w");
    } else {
      // The ring has four edges: two nets and two cell arcs.
      tk::inst("u1", "INV");
      tk::inst("u2", "INV");
      bind("u1", "Z", "n1");
      bind("u2", "A", "n1");
      bind("u2", "Z", "n2");
      bind("u1", "A", "n2");
    }
    YGRAPH *g = SAtime_graph("c");
    ASSERT_NE(g, nullptr);
    EXPECT_NE(SAtime_topological_order(), nullptr);  // acyclic now
    const std::string m = messages();
    const size_t at = m.find(c.expected);
    ASSERT_NE(at, std::string::npos) << m;
    // Searching on from one past the first hit shows that the message does not occur a second
    // time.
    EXPECT_EQ(m.find(c.expected, at + 1), std::string::npos) << "reported once";
    // One edge is deleted in each case: the ring goes from 4 to 3, the wired pair from 2 to 1.
    EXPECT_EQ(g->num_edges, c.wired_or ? 1 : 3);
  }
}

// u1 drives both inputs of u2: two paths from u1:Z to f1:D.
void two_path_design() {
  tk::library();
  tk::inst("u1", "INV");
  tk::inst("u2", "AND2");
  tk::inst("f1", "DFF");
  bind("u1", "Z", "n1");
  bind("u2", "A", "n1");
  bind("u2", "B", "n1");
  bind("u2", "Z", "n2");
  bind("f1", "D", "n2");
}

TEST_F(Graph, PinPairsBecomeCriticalPaths) {
  two_path_design();
  // The limit of 3 is above the two paths that exist, which is what brings out the "Only found 2"
  // message below.
  pin_pair("u1", "Z", "f1", "D", 10, 3);
  SAtime_build_graph(1);
  SAtime_init_structures("pp");
  SAtime_initialize();
  // Initializing replaces the pin pair by the paths found for it, so none of its kind remains.
  EXPECT_TRUE(paths_of_kind(SAPATH_PINPAIR).empty());
  const std::vector<SAPATH *> critical = paths_of_kind(SAPATH_CRITICAL);
  ASSERT_EQ(critical.size(), 2u);
  for (SAPATH *p : critical) {
    // Two net elements (cell arcs add none), the head at the path's end.
    ASSERT_NE(p->nodes, nullptr);
    // The list runs backwards: first u2 Z to f1 D on n2, then u1 Z to an input of u2 on n1.
    ASSERT_NE(p->nodes->next, nullptr);
    EXPECT_EQ(p->nodes->next->next, nullptr);
    EXPECT_EQ(p->nodes->load, tk::gpin("f1", "D"));
    EXPECT_EQ(p->nodes->next->driver, tk::gpin("u1", "Z"));
    EXPECT_DOUBLE_EQ(p->upper, 10);
    EXPECT_EQ(p->attach, 1);
  }
  // The paths differ only in the input of u2 they pass, A or B.
  EXPECT_NE(critical[0]->nodes->next->load, critical[1]->nodes->next->load) << "two distinct paths";
  EXPECT_NE(messages().find("Only found 2 path[s] for pin pair u1:Z => f1:D\n"), std::string::npos) << messages();
  EXPECT_EQ(SAnumpathsG, 2);
  // A refresh that is not due changes nothing; a forced one files the paths again.
  SAtime_updateG = 2;
  SAtime_update_critical(0);
  // Compares pointers, so the very same path objects must still be filed; after the forced refresh
  // only their number is compared.
  EXPECT_EQ(paths_of_kind(SAPATH_CRITICAL), critical);
  SAtime_update_critical(1);
  EXPECT_EQ(paths_of_kind(SAPATH_CRITICAL).size(), 2u);
  EXPECT_EQ(SAnumpathsG, 2);
  // The refresh interval is a global, so it is put back for the tests that follow.
  SAtime_updateG = 1;
}

TEST_F(Graph, BadPinPairsAreReportedNotFiled) {
  struct Case {
    const char *what;
    bool build;
    const char *di, *dp;
    const char *expected;
  } cases[] = {
      {"no graph built", false, "u1", "Z", "Pin pairs found but timing graph not built.\n"},
      {"unknown driver instance", true, "nosuch", "Z", "instance nosuch not found for path constraint\n"},
      {"unknown driver pin", true, "u1", "Q", "Could not reference u1 Q in flat timing graph\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    tk::reset();
    two_path_design();
    // A deferred pair holds only names, so a wrong one passes here and is reported when the pair
    // is used later.
    pin_pair(c.di, c.dp, "f1", "D", 10, 1);
    SAtime_build_graph(c.build);
    SAtime_init_structures("bad");
    SAtime_initialize();
    EXPECT_NE(messages().find(c.expected), std::string::npos) << messages();
    EXPECT_TRUE(paths_of_kind(SAPATH_CRITICAL).empty());
    EXPECT_EQ(SAnumpathsG, 0);
  }
}

TEST_F(Graph, NoConstraintsMeansNoGraphAndNoPaths) {
  two_path_design();
  SAtime_build_graph(1);
  SAtime_init_structures("none");
  SAtime_initialize();
  EXPECT_EQ(SAtime_timing_graph(), nullptr);
  EXPECT_EQ(SAnumpathsG, 0);
  EXPECT_EQ(SAtimingcostG, 0);
}

TEST_F(Graph, NetIndexWithinAGroup) {
  two_path_design();  // nets n1 (1) and n2 (2)
  net_group_tableG = Yhash_init_integer(4);
  // Both nets go in under key 2; with unique keys the table could not hold the two entries.
  net_group_tableG->flags &= ~YHASH_UNIQUE;  // a group holds several nets
  // The table is keyed by integers, so the group number itself travels in the pointer argument.
  auto key = [](int g) { return reinterpret_cast<void *>(static_cast<intptr_t>(g)); };
  Yhash_insert(net_group_tableG, key(2), netarrayG[1]);
  Yhash_insert(net_group_tableG, key(2), netarrayG[2]);
  ASSERT_NE(Yhash_find(net_group_tableG, key(2)), nullptr);
  // The result is the net's index in the whole design, not its place in the group.
  EXPECT_EQ(ICnet_index("n2", 2), 2);
  EXPECT_EQ(ICnet_index("n1", 2), 1);
  EXPECT_EQ(ICnet_index("n1", 3), 0) << "not in that group";
  // Group 0 is no restriction: n2 is found by name alone.
  EXPECT_EQ(ICnet_index("n2", 0), 2);
  EXPECT_EQ(ICnet_index("nosuch", -1), 0);
  SAtime_set_netname("n2");
  EXPECT_EQ(ICnet_index(nullptr, 2), 2) << "the current net";
  // The table is global, so the pointer is cleared after the free; otherwise later lookups would
  // follow it into released memory.
  Yhash_free(net_group_tableG);
  net_group_tableG = nullptr;
}

TEST_F(Graph, ExternalDriversAndLoadsJoinTheGraphAndFalseEdgesLeaveIt) {
  tk::library();
  tk::inst("u1", "INV");
  tk::inst("u2", "BUF");
  bind("u1", "Z", "n1");
  bind("u2", "A", "n1");
  bind("u2", "Z", "n2");
  // For these two instance names the pin field holds a net name, here the nets that the pseudo
  // pins join.
  pin_pair("FH_SOURCE", "n1", "FH_LOAD", "n2", 10, 1);
  SAtime_build_graph(1);
  SAtime_init_structures("ext");
  YGRAPH *g = SAtime_timing_graph();
  ASSERT_NE(g, nullptr);
  YGPIN *src = FHfind_tpin("FH_SOURCE", "n1"), *load = FHfind_tpin("FH_LOAD", "n2");
  ASSERT_NE(src, nullptr);
  ASSERT_NE(load, nullptr);
  // Fetches the graph on each call, because the test rebuilds it further down and a pointer taken
  // earlier might not be the current one.
  auto edge = [](YGPIN *a, YGPIN *b) {
    YGRAPH *graph = SAtime_timing_graph();
    return Ygraph_edgeFindByNodes(graph, SAtime_pin_node(graph, a), SAtime_pin_node(graph, b)) != nullptr;
  };
  // The source acts as a second driver of n1 beside u1, so it gets its own edge to u2 A.
  EXPECT_TRUE(edge(src, tk::gpin("u2", "A")));
  EXPECT_TRUE(edge(tk::gpin("u2", "Z"), load));
  SAtime_initialize();
  const std::vector<SAPATH *> critical = paths_of_kind(SAPATH_CRITICAL);
  ASSERT_EQ(critical.size(), 1u);
  EXPECT_EQ(critical[0]->nodes->load, load);
  EXPECT_EQ(critical[0]->nodes->next->driver, src);
  // A false edge leaves the graph at the next build.
  EXPECT_TRUE(edge(tk::gpin("u2", "A"), tk::gpin("u2", "Z")));
  SAtime_false_edge("u2", "A", "u2", "Z");
  // Recording a false edge does not alter the existing graph; this rebuild applies it.
  SAtime_graph("ext");
  EXPECT_FALSE(edge(tk::gpin("u2", "A"), tk::gpin("u2", "Z")));
  EXPECT_TRUE(edge(src, tk::gpin("u2", "A")));
}

}  // namespace
