// The net and path statements of the constraints file: what each applies to
// the constraint store and the net records, what each echoes (and that the
// echo reads back), the choice of timed paths, the echo callbacks and the
// messages for bad names and values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "constraints.h"
#include "native.h"
#include "rules.h"
#include "structure.h"
#include "test_satime_fixture.h"
#include "testsupport.h"
#include "ycons_testkit.h"
#include "ydeck.h"

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

std::string fixture(const char *name) { return std::string(TEST_DATA_DIR) + "/cons/" + name; }

// What the store's hooks were handed.
std::vector<std::string> hookedS;

// Stands in for the store's capacitance hook. It hands the value back unchanged and logs it
// through to_string, which prints six decimals, so a factor of 2 is logged as "2.000000".
double record_cap(int net, double value) {
  hookedS.push_back("cap " + std::to_string(net) + " " + std::to_string(value));
  return value;
}
// The pin may be null, and printf's %s must not be given a null pointer, so the log says "(null)"
// instead. The last argument is not recorded.
int record_zsa(const char *inst, const char *pin, double a, double b, int) {
  char text[128];
  snprintf(text, sizeof text, "zsa %s %s %g %g", inst, pin ? pin : "(null)", a, b);
  hookedS.push_back(text);
  return 0;
}

// Every path of the store as "kind lower upper attach limit: elements",
// sorted; elements are nets by name, pins as inst.pin>inst.pin, pairs kept
// by names as inst.pin=inst.pin.
std::vector<std::string> paths() {
  std::vector<std::string> all;
  YRBTREE *tree = SAtime_path_tree();
  // A store without a path tree reads the same as an empty one, so a test can expect no paths in
  // either state.
  if (!tree) return all;
  // Passing 1 starts the walk and 0 continues it. The caller holds no position, so the loop body
  // must not start another walk of this tree.
  for (void *d = Yrbtree_enumerate(tree, 1); d; d = Yrbtree_enumerate(tree, 0)) {
    auto *p = static_cast<SAPATH *>(d);
    char head[128];
    // %g drops trailing zeros. "PATH n1 n2 : 10 20.50 1" at scale 100 therefore gives the head "0
    // 1000 2050 1 0:".
    snprintf(head, sizeof head, "%d %g %g %d %d:", p->kind, p->lower, p->upper, p->attach, p->limit);
    std::string text = head;
    // A path kept by names has its pairs in pinpairs as plain text, which allows entries such as
    // FH_SOURCE.n1 that are not pins of an instance. The node loop below still runs for such a
    // path.
    if (p->flags & SAPATH_BYNAMES) {
      for (SAPPNAMES *n = p->pinpairs; n; n = n->next)
        text += std::string(" ") + n->drv_inst + "." + n->drv_pin + "=" + n->load_inst + "." + n->load_pin;
    }
    for (SAPATHNODE *e = p->nodes; e; e = e->next) {
      // A node counts as a pin pair only when both ends are set. Otherwise its net number indexes
      // netarrayG, so every such node needs a valid number.
      if (e->driver && e->load)
        text += std::string(" ") + e->driver->inst->name + "." + e->driver->mpin->name + ">" +
                e->load->inst->name + "." + e->load->mpin->name;
      else
        text += std::string(" ") + netarrayG[e->net]->name;
    }
    all.push_back(text);
  }
  // Sorting frees the tests from the tree's order. Expected lists must be in string order, not
  // numeric order: "0 0 500", then "0 100 200", then "0 1000 2050".
  std::sort(all.begin(), all.end());
  return all;
}

// Fixture for reading constraints against one small design that the whole suite shares. Each test
// resets the reader's global settings, and both helpers end in read(), which separates what is
// applied from what is echoed.
class ConsNet : public satest::Store {
 protected:
  // Holds d.con and echo.out, which every read overwrites. A test must take what it needs from one
  // read before it starts the next.
  ztest::TempDir dir;

  // Two routing layers: m1 (id 1) and m2 (id 2).
  static void SetUpTestSuite() {
    satest::design();
    // The rules are global, so any earlier set is released before this suite adds its own two
    // layers.
    Yrules_free();
    Yrules_stop_build(0);
    Yrules_init();
    // The order of these two calls matters, because the tests index sizes by layer id: spacing[1]
    // belongs to m1 and width[2] to m2.
    Yrules_layer("m1", nullptr, nullptr, nullptr, 0, 0, "HORIZONTAL", "METAL");
    Yrules_layer("m2", nullptr, nullptr, nullptr, 0, 0, "VERTICAL", "METAL");
  }

  void SetUp() override {
    Store::SetUp();
    hookedS.clear();
    // Global flag, cleared here and after the test so that bad input in one test cannot affect the
    // next.
    Ystructure_abortG = 0;
    Yreadpar_context_free(0);
    Yscale_set(100.0, -1);  // lengths of the file are hundredths inside
    // With delays at scale 1, a time is stored as written: SKEW 0.5 is compared with 0.5, while a
    // WIDTH of 2.50 becomes 250.
    Yscale_delayG = 1;
    Yscale_precisionG = 1;
    // The divider outlives a read, and one fixture changes it to "|". Words such as u1/Z in the
    // other tests need it set back to "/".
    SAtime_divider("/");
  }
  void TearDown() override {
    ICreadcons_free();
    Ystructure_abortG = 0;
    Yreadpar_context_free(0);
    // Puts the global length scale back to 1, so that code running after this suite does not work
    // in hundredths.
    Yscale_set(1.0, 0);
  }

  // Reads a file, applying the kinds of apply (nothing when 0) and echoing
  // the kinds of echo into *echoed (without the banner).
  int read(const std::string &path, unsigned apply, unsigned echo = 0, std::string *echoed = nullptr) {
    std::string out_path = dir.file("echo.out");
    FILE *out = echoed ? fopen(out_path.c_str(), "w") : nullptr;
    // Stays -1 if the reader never gets to return, which no test accepts as a result: they expect
    // 0 or 1.
    int result = -1;
    // An empty apply mask also clears the CONS_APPLY flag, so such a read leaves the stores alone
    // and only checks and echoes. A null out goes with an echo nobody asked for.
    ztest::captured([&] { result = ICreadcons(path.c_str(), apply ? CONS_APPLY : 0, apply, out, echo); });
    if (out) {
      // The file has to be closed before it is read back, or text still in the stream's buffer
      // would be missing.
      fclose(out);
      std::string all = ztest::read_file(out_path);
      *echoed = all.substr(all.find('\n') + 1);
    }
    return result;
  }
  int read_text(const std::string &text, unsigned apply, unsigned echo = 0, std::string *echoed = nullptr) {
    std::string path = dir.file("d.con");
    ztest::write_file(path, text);
    return read(path, apply, echo, echoed);
  }
  // The echo of a text read without applying anything.
  std::string echo_of(const std::string &text, unsigned echo = CONS_ALL_KINDS) {
    std::string echoed;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns a string.
    EXPECT_EQ(read_text(text, 0, echo, &echoed), 0) << text;
    return echoed;
  }
};

// One row of a table check. Flags, counts and lengths all go through double so that they share one
// table. Constants convert inside the braces by themselves, but an int known only at run time
// needs an explicit double(...), since narrowing is an error there.
struct Value {
  const char *what;
  double actual;
  double expected;
};

void expect_values(const std::vector<Value> &values) {
  for (const Value &v : values) EXPECT_DOUBLE_EQ(v.actual, v.expected) << v.what;
}

std::vector<std::string> deck_texts(YDECK *deck) {
  std::vector<std::string> texts;
  // A null deck gives an empty list. The cards end at the shared sentinel and not at a null
  // pointer, so the loop has to compare with the sentinel.
  if (deck)
    for (YCARD *c = deck->top; c != Ydeck_sentinel(); c = c->down) texts.push_back(static_cast<char *>(c->data));
  return texts;
}

}  // namespace

// ---------------------------------------------------------------- NET options

TEST_F(ConsNet, NetOptionsFillTheStore) {
  // The hook is global, so it is installed just for this read and taken out again before the
  // checks.
  SAtime_cap_function(record_cap);
  ASSERT_EQ(read(fixture("net_options.con"), CONS_ALL_KINDS), 0) << messages();
  SAtime_cap_function(nullptr);
  const int n1 = net("n1"), n2 = net("n2"), n3 = net("n3"), n4 = net("n4");
  YNET *net1 = netarrayG[n1], *net2 = netarrayG[n2];
  // With 0 as second argument a net without sizes gives null, as the bad-names test shows for n1.
  // A non-null result therefore means that the file sized n2.
  YNETSIZE *size = Ystructure_net_size(n2, 0);
  ASSERT_NE(size, nullptr);
  SAANALOG *analog = SAtime_analog(n2);
  ASSERT_NE(analog, nullptr);
  // The common points are read from index 1 below, so the count must be known before common[1] is
  // used.
  ASSERT_EQ(analog->numcommon, 1);
  ASSERT_NE(SAsymnetsG, nullptr);
  ASSERT_NE(SAsymnetsG[n2], nullptr);
  YBUFNET *b3 = Ystructure_find_buffered_net(n3), *b4 = Ystructure_find_buffered_net(n4);
  ASSERT_NE(b3, nullptr);
  ASSERT_NE(b4, nullptr);
  // Extracts the skew setting from the net's flag word. MINIMIZE_SKEW MONITOR on n1 gives 1 and
  // plain MINIMIZE_SKEW on n4 gives 3.
  const auto skew = [](int n) { return (*SAtime_net_flag_word(n) & SANET2_SKEW_MASK) >> SANET2_SKEW_SHIFT; };
  // Lengths are stored times 100: SPACING 1 1.50 becomes 100 and 150, REPEATER_DISTANCE 100
  // becomes 10000, and the 10 in SYMMETRICAL becomes 1000. Electrical values and times are stored
  // as written. A single WIDTH fills both width and width2. The modes field packs two settings,
  // CENTER in the high bits (n3) and USE PATTERN in the low four (n4).
  expect_values({
      {"n1 flags", double(net1->flags),
       double(SANET_IGNORE_PLACE | SANET_IGNORE_TIME | SANET_NO_ROUTE | SANET_NO_DETAIL | SANET_SAME_REGION |
              SANET_GLOBAL)},
      {"n1 reroute", double(net1->flags2 & SANET2_REROUTE), SANET2_REROUTE},
      {"n1 skew monitored", double(skew(n1)), 1},
      {"n1 no rip-up", double(net1->norip), 1},
      {"n1 priority", double(reinterpret_cast<intptr_t>(Yhash_find(ICnet_priorityG, "n1"))), 5},
      {"n1 global VDD of u1", double(SAtime_is_global_net("n1", "VDD", "u1") != nullptr), 1},
      {"n2 size flags", double(net2->flags & (SANET_WIDTH | SANET_SPACING)), SANET_WIDTH | SANET_SPACING},
      {"n2 width on m2", size->width[2], 250},
      {"n2 second width on m2", size->width2[2], 250},
      {"n2 spacing on m1", size->spacing[1], 100},
      {"n2 second spacing on m1", size->spacing2[1], 150},
      {"n2 spacing on m2", size->spacing[2], 100},
      {"n2 voltage drop", analog->max_vdrop, 0.5},
      {"n2 cap bound", analog->cap_upper, 1.5},
      {"n2 res bound", analog->res_upper, 2.5},
      {"n2 signal class", double(analog->net_class), 3},
      {"n2 common pins", double(analog->common[1]->numpins), 2},
      {"n2 cap matched pins", double(analog->common[1]->cap_match.count), 1},
      {"n2 res matched pins", double(analog->common[1]->res_match.count), 1},
      {"n2 shield conductors", double((net2->flags2 & SANET2_SHIELD_MASK) >> SANET2_SHIELD_SHIFT), 2},
      {"n2 symmetrical partner", double(SAsymnetsG[n2]->higher), double(n3)},
      {"n2 symmetry axis y2", SAsymnetsG[n2]->y2, 1000},
      {"n3 skew", b3->skew, 0.5},
      {"n3 insertion", b3->insertion, 2},
      {"n3 slew", b3->slew, 0.25},
      {"n3 tolerance", b3->tolerance, 0.2},
      {"n3 radius", b3->radius, 50},
      {"n3 stages", double(b3->levels), 2},
      {"n3 row", double(b3->row), 3},
      {"n3 centre mode", double(b3->modes >> 4), 1},
      {"n3 critical", double(b3->critical), 0},
      {"n3 algorithm (CLOCKGRID)", double(b3->alg), 3},
      {"n3 matched nets", double(Ydeck_size(b3->match_nets)), 2},
      {"n4 repeater distance", b4->skew, 10000},
      {"n4 algorithm (SPINE)", double(b4->alg), 6},
      {"n4 patterns", double(b4->modes & 0xf), 1},
      {"n4 skew minimised", double(skew(n4)), 3},
  });
  EXPECT_NE(size->width[1], 250);  // LAYER m2 sizes m2 only
  // SHIELD ... USING n6 is kept as the name of the shielding net, under the name of the shielded
  // one.
  EXPECT_STREQ(static_cast<char *>(Yhash_find(SAshieldsG, "n2")), "n6");
  EXPECT_STREQ(b3->state, "0101");       // read as a name, not as a number
  EXPECT_STREQ(b3->distrib_model, "ROW");  // a keyword read as a name
  EXPECT_EQ(deck_texts(b3->use_models), (std::vector<std::string>{"BUF", "INV"}));
  EXPECT_EQ(deck_texts(b3->spice_files), (std::vector<std::string>{"ROW.sp"}));
  EXPECT_EQ(deck_texts(b4->use_models), (std::vector<std::string>{"BUF.*"}));
  // The match is exact, so the hook ran once, for CAP_FACTOR on n2. CAP_UPPER_BOUND and CAP_MATCH
  // must not reach it.
  EXPECT_THAT(hookedS, ElementsAreArray({"cap 2 2.000000"}));
  EXPECT_THAT(messages(), HasSubstr("<n1> ignored for placement"));
}

TEST_F(ConsNet, EchoWritesEveryOptionInItsFormatAndReadsBack) {
  // Compared byte for byte, padding included, as in "TOLERANCE  0.2" and "BUFFER_RADIUS   50".
  // Number formats differ by option: SKEW is written 5.0000e-01 but MAX_VOLTAGE_DROP 5.000e-01.
  const std::string expected =
      "NET n1 IGNORE\n DO_NOT_TIME\n DO_NOT_GLOBAL_ROUTE\n DO_NOT_DETAIL_ROUTE\n ROUTE_IN_SAME_REGION\n"
      " REROUTE\n MINIMIZE_SKEW MONITOR\n PRIORITY 5 NORIPUP\n GLOBAL VDD u1\n"
      "NET n2 WIDTH 2.50 LAYER m2\n SPACING 1 1.50\n MAX_VOLTAGE_DROP 5.000e-01\n CAP_UPPER_BOUND 1.500e+00\n"
      " RES_UPPER_BOUND 2.500e+00\n SIGNAL_CLASS 3\n CAP_FACTOR 2.00e+00\n"
      " COMMON_POINT\n (u2 Z)\n (s1 A)\n CAP_MATCH \t(s1 A)\n RES_MATCH \t(u2 Z)\n"
      " SHIELD 2 CONDUCTOR USING n6\n SYMMETRICAL n3 (0 0) (0 10)\n"
      "NET n3 BUFFER SKEW 5.0000e-01 INSERTION 2.0000e+00 SLEW 2.5000e-01 TOLERANCE  0.2 BUFFER_RADIUS   50"
      " FIXEDSTAGES 2 ROW 3 STATE 0101 DISTRIBUTE_MODEL ROW CENTER NONCRITICAL"
      " USE ( BUF INV) MATCH ( n1 n2) SPICE ( ROW.sp) CLOCKGRID\n WEIGHT 2.000 4.500\n"
      "NET n4 BUFFER REPEATER_DISTANCE 100\n USE PATTERN ( BUF.*) SPINE\n MINIMIZE_SKEW\n RADIUS_FACTOR 1.500\n";
  std::string echoed;
  ASSERT_EQ(read(fixture("net_options.con"), 0, CONS_ALL_KINDS, &echoed), 0) << messages();
  EXPECT_EQ(echoed, expected);
  // Reading the echo must give the same text again. This catches an option that is written in a
  // form the grammar reads differently.
  EXPECT_EQ(echo_of(echoed), expected);  // the echo is itself a constraints file
}

// Each option is written by its own kind; the header once, before the first
// written option, and only when the NET kind itself is echoed.
TEST_F(ConsNet, EchoSelectsOptionsByKind) {
  struct Case {
    unsigned mask;
    bool context_free;
    const char *echo;
  } cases[] = {
      {CONS_NET | CONS_DONTGLOBALROUTE, false, "NET n1 DO_NOT_TIME\n WIDTH 2 LAYER 7\n"},
      {CONS_ALL_KINDS, false, "NET n1 IGNORE\n DO_NOT_TIME\n WIDTH 2 LAYER 7\n"},
      {CONS_ALL_KINDS, true, "FHNET n1 FHIGNORE\n FHDO_NOT_TIME\n FHWIDTH 2 LAYER 7\n"},
      {CONS_IGNORE | CONS_DONTGLOBALROUTE, false, ""},
      {CONS_NET, false, "NET n1 WIDTH 2 LAYER 7\n"},
  };
  for (const Case &c : cases) {
    Yreadpar_context_free(c.context_free);
    // Nothing is applied here, so LAYER 7 passes although the rules have two layers. In the first
    // row IGNORE is masked out, DO_NOT_TIME is let through by CONS_DONTGLOBALROUTE and takes the
    // header, and WIDTH follows under CONS_NET. Without CONS_NET, as in the fourth row, there is
    // no header and no option either.
    EXPECT_EQ(echo_of("NET n1 IGNORE DO_NOT_TIME WIDTH 2 LAYER 7\n", c.mask), c.echo) << c.mask;
  }
  // Keeps the checks below independent of which row came last.
  Yreadpar_context_free(0);
  EXPECT_EQ(echo_of("NET n1 IGNORE DO_NOT_TIME\n", CONS_NET | CONS_DONTGLOBALROUTE), "NET n1 DO_NOT_TIME\n");
  // A BUFFER option left out leaves no bare header behind.
  EXPECT_EQ(echo_of("NET n3 BUFFER SKEW 1.0 ROW 2\nNET n4 REROUTE\n", CONS_NET | CONS_REROUTE), "NET n4 REROUTE\n");
}

// Applying the "ignore" kind without "net" still puts IGNORE on its own net.
TEST_F(ConsNet, OptionsOfOtherKindsActOnTheirOwnNet) {
  // Makes n4 the net of the latest applied statement. If IGNORE in the next read acted on a
  // remembered net instead of its own, the flag would land on n4, which the last check would show.
  ASSERT_EQ(read_text("NET n4 WEIGHT 1.0\n", CONS_ALL_KINDS), 0);
  ASSERT_EQ(read_text("NET n5 IGNORE\n", CONS_IGNORE), 0);
  EXPECT_EQ(netarrayG[net("n5")]->flags & SANET_IGNORE_PLACE, SANET_IGNORE_PLACE);
  EXPECT_EQ(netarrayG[net("n4")]->flags & SANET_IGNORE_PLACE, 0);
}

TEST_F(ConsNet, NetCreateMakesTheNetAndSizesIt) {
  // Net numbers start at 1 and an unknown name gives 0, so this shows that the name is free before
  // the file creates it.
  ASSERT_EQ(net("fresh"), 0);
  ASSERT_EQ(read_text("NET CREATE fresh WIDTH 3\n", CONS_ALL_KINDS), 0) << messages();
  const int n = net("fresh");
  ASSERT_GT(n, 0);
  // Marks a net that came from the constraints file and not from the netlist.
  EXPECT_EQ(netarrayG[n]->by_constraint, 1);
  YNETSIZE *size = Ystructure_net_size(n, 0);
  ASSERT_NE(size, nullptr);
  EXPECT_DOUBLE_EQ(size->width[1], 300);  // one length: minimum and maximum, every layer
  EXPECT_DOUBLE_EQ(size->width2[2], 300);
}

// ---------------------------------------------------------------- paths

TEST_F(ConsNet, PathsAreStoredAndEchoed) {
  ASSERT_EQ(read(fixture("net_paths.con"), CONS_ALL_KINDS), 0) << messages();
  // A null argument asks for the current divider. The DIVIDER statement of the fixture has
  // replaced the "/" of SetUp.
  EXPECT_STREQ(SAtime_divider(nullptr), "|");
  // Lengths are scaled but times are not: "PATH n3 : 0 5 0" has upper bound 500, "(1.000e+00)" has
  // 1. The nets of a path are stored last first, so PATH n1 n2 lists n2 n1. The pair of times 1
  // and 2 becomes two entries, kind 8 with bound 1 and kind 2 with bound 2, and MONITOR 3 shows as
  // attach 0, limit 3.
  EXPECT_THAT(paths(), ElementsAreArray({
                           "0 0 500 0 0: n3",
                           "0 100 200 7 0: n5 n4",
                           "0 1000 2050 1 0: n2 n1",
                           "2 0 2 0 3: FH_SOURCE.n1=u2.A u2.Z=FH_LOAD.n2",  // the fall copy
                           "3 0 1 1 1: u1.Z>u2.A",
                           "8 0 1 0 3: FH_SOURCE.n1=u2.A u2.Z=FH_LOAD.n2",  // rise, by names
                       }));
  std::string echoed;
  ASSERT_EQ(read(fixture("net_paths.con"), 0, CONS_PATH, &echoed), 0);
  // The echo keeps the nets in the order of the file, unlike the stored paths above.
  EXPECT_EQ(echoed,
            "DIVIDER |\n"
            "PATH n1 n2  : 10 20.50 1\n"
            "PATH n3  : 0 5 0\n"
            "PATH n4 n5  : 1 2 7\n"
            "PATHCONSTRAINT  \t(u1 Z u2 A)\n  (1.000e+00) 1\n"
            "PATHCONSTRAINT PATHPINPAIR  \t(FH_SOURCE n1 u2 A)\n  \t(u2 Z FH_LOAD n2)\n "
            " (1.000e+00) (2.000e+00) MONITOR 3\n");
  EXPECT_EQ(echo_of(echoed, CONS_PATH), echoed);
}

// One time is both edges; two are rise and fall, kept apart when more than
// 20% apart; four are lower and upper bounds of both edges.
TEST_F(ConsNet, TimedPathsChooseTheirKinds) {
  // Kind 1 is rise, 2 is fall and 3 is both. Times 1.0 and 1.1 are close enough to merge, and the
  // larger bound 1.1 is kept; 1.0 and 2.0 give two paths. With four times the order is lower rise,
  // lower fall, upper rise, upper fall: (1) (2) (3) (3.2) merges to 2 and 3.2, while (1) (2) (3)
  // (6) splits into 1 to 3 and 2 to 6. A zero edge gets no path. MONITOR, or a demoted constraint,
  // shows as attach 0.
  struct Case {
    const char *times;
    std::vector<std::string> paths;
    const char *message;  // "" for none
  } cases[] = {
      {"(1.0)", {"3 0 1 1 1: u1.Z>u2.A"}, ""},
      {"(1.0) (1.1)", {"3 0 1.1 1 1: u1.Z>u2.A"}, ""},
      {"(1.0) (2.0)", {"1 0 1 1 1: u1.Z>u2.A", "2 0 2 1 1: u1.Z>u2.A"}, ""},
      {"(0) (2.0)", {"2 0 2 1 1: u1.Z>u2.A"}, ""},
      {"(1.5) (0)", {"1 0 1.5 1 1: u1.Z>u2.A"}, ""},
      {"(0.5:1.5:2.5) (1.5)", {"3 0 1.5 1 1: u1.Z>u2.A"}, ""},  // the typical corner
      {"(0) (1) (0) (3)", {"2 1 3 1 1: u1.Z>u2.A"}, ""},
      {"(1) (0) (3) (0)", {"1 1 3 1 1: u1.Z>u2.A"}, ""},
      {"(1) (2) (3) (3.2) MONITOR 4", {"3 2 3.2 0 4: u1.Z>u2.A"}, ""},
      {"(1) (2) (3) (6) 0", {"1 1 3 1 0: u1.Z>u2.A", "2 2 6 1 0: u1.Z>u2.A"}, ""},
      {"(5) (1) (3) (3.2)", {"3 5 3.2 0 1: u1.Z>u2.A"},
       "nonzero upper bound on rise time 3.00e+00 < lower bound on rise time 5.00e+00\n"
       "Constraint demoted to monitor\n"},
      {"(1) (9) (3) (8)", {"1 1 3 0 1: u1.Z>u2.A", "2 9 8 0 1: u1.Z>u2.A"},
       "nonzero upper bound on fall time 8.00e+00 < lower bound on fall time 9.00e+00\n"
       "Constraint demoted to monitor\n"},
      {"(1) (1) (0) (3)", {}, "zero upper bound on rise time with lower bound 1.00e+00\nConstraint ignored\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.times);
    // Empties the path store and, with the next line, the message log, so that each row sees only
    // its own results.
    SAtime_init_nets();
    satest::captured().clear();
    ASSERT_EQ(read_text(std::string("PATHCONSTRAINT u1/Z u2/A ") + c.times + "\n", CONS_PATH), 0) << messages();
    EXPECT_EQ(paths(), c.paths);
    // An empty message in the table means the read must be silent, not that messages go unchecked.
    if (*c.message)
      EXPECT_THAT(messages(), HasSubstr(c.message));
    else
      EXPECT_THAT(messages(), IsEmpty());
  }
}

// A rise and fall pair over a pin the design lacks leaves no fall copy.
TEST_F(ConsNet, RefusedTimedPathLeavesNoCopy) {
  // Times 1.0 and 2.0 would normally make a rise path and a fall copy. The missing u9 must cost
  // both, yet the read itself still returns 0.
  ASSERT_EQ(read_text("PATHCONSTRAINT u1/Z u9/A (1.0) (2.0)\n", CONS_PATH), 0);
  EXPECT_THAT(paths(), IsEmpty());
  EXPECT_THAT(messages(), HasSubstr("instance u9 not found for path constraint"));
}

namespace {
std::map<std::string, int> answersS;  // what the echo slots answer by name
// Answers 1 to keep a net, -1 to leave it out and 0 to drop the whole statement. The count check
// matters because operator[] alone would insert a missing name with 0, which means drop.
int answer_net(void *, const char *net) { return answersS.count(net) ? answersS[net] : 1; }
// Answers by instance alone, so one entry covers all pins of that instance.
int answer_pin(void *, const char *inst, const char *) { return answersS.count(inst) ? answersS[inst] : 1; }
}  // namespace

// The echo slots keep, leave out or drop; the statement is applied anyway.
TEST_F(ConsNet, EchoSlotsFilterPaths) {
  struct Case {
    std::map<std::string, int> answers;
    const char *echo;
  } cases[] = {
      {{}, "PATH n1 n2 n3  : 1 2 1\nPATHCONSTRAINT  \t(u1 Z u2 A)\n  \t(u2 Z u3 A)\n  (1.000e+00) 1\n"},
      {{{"n2", -1}}, "PATH n1 n3  : 1 2 1\nPATHCONSTRAINT  \t(u1 Z u2 A)\n  \t(u2 Z u3 A)\n  (1.000e+00) 1\n"},
      {{{"n1", -1}, {"n2", -1}, {"n3", -1}, {"u3", 0}}, ""},
      {{{"n2", 0}, {"u1", 0}}, ""},
  };
  // With n2 at -1 the PATH line shrinks to n1 n3. With all three nets at -1 no net is left and the
  // line disappears. In the third row u3 at 0 drops the whole PATHCONSTRAINT, although its first
  // pair would have been kept.
  for (const Case &c : cases) {
    SAtime_init_nets();
    answersS = c.answers;
    ConsReaderCallbacks *cb = ICreadcons_callback_funcs(1);
    cb->path_net_echo = answer_net;
    cb->path_pin_echo = answer_pin;
    std::string echoed;
    ASSERT_EQ(read_text("PATH n1 n2 n3 : 1 2\nPATHCONSTRAINT u1/Z u2/A (u2 Z u3 A) (1.0)\n", CONS_PATH, CONS_PATH,
                        &echoed),
              0);
    EXPECT_EQ(echoed, c.echo);
    // Both paths are stored in every row, because the slots filter only the echo.
    EXPECT_EQ(paths().size(), 2u);
  }
}

TEST_F(ConsNet, ContextFreeEchoPrefixesEveryKeyword) {
  Yreadpar_context_free(1);
  // Keywords get the FH prefix; names, numbers and the divider character do not. The input is
  // written with bare keywords, which this mode still reads.
  EXPECT_EQ(echo_of("PATHCONSTRAINT PATHPINPAIR u1/Z u2/A (1.0) MONITOR\nDIVIDER :\nPATH n1 : 1 2\n"),
            "FHPATHCONSTRAINT FHPATHPINPAIR  \t(u1 Z u2 A)\n  (1.000e+00) FHMONITOR 1\nFHDIVIDER :\n"
            "FHPATH n1  : 1 2 1\n");
}

// Long net lists empty the lexer's string table as they go; the echo keeps
// its own copies.
TEST_F(ConsNet, LongPathKeepsEveryName) {
  std::string text = "PATH", expected = "PATH ";
  for (int i = 0; i < 250; ++i) {
    text += " w" + std::to_string(i);
    // Each name brings its own blank and the tail starts with another, which gives the double
    // blank before the colon that a PATH echo has.
    expected += "w" + std::to_string(i) + " ";
  }
  EXPECT_EQ(echo_of(text + " : 1 2\n"), expected + " : 1 2 1\n");
}

// ---------------------------------------------------------------- other statements

TEST_F(ConsNet, NetAndTimingStatementsFillTheStore) {
  // Installed only around this read, like the capacitance hook, so that required and arrival times
  // are logged in file order.
  SAtime_zsa_func(record_zsa);
  ASSERT_EQ(read(fixture("net_statements.con"), CONS_ALL_KINDS), 0) << messages();
  SAtime_zsa_func(nullptr);
  ASSERT_NE(SAfalse_edgesG, nullptr);
  EXPECT_EQ(std::string(SAfalse_edgesG->from_inst) + SAfalse_edgesG->from_pin + SAfalse_edgesG->to_inst +
                SAfalse_edgesG->to_pin,
            "u1Zu2A");  // kept after the read
  std::vector<std::string> pairs;
  // The same start and continue protocol as in paths(). The result is compared unsorted, so the
  // order of the tree is part of what is checked.
  for (void *d = Yrbtree_enumerate(SAtime_pair_tree(), 1); d; d = Yrbtree_enumerate(SAtime_pair_tree(), 0)) {
    auto *p = static_cast<SAPAIR *>(d);
    pairs.push_back(std::to_string(p->lower) + "-" + std::to_string(p->higher) + " shield " +
                    std::to_string(p->shield) + " value " + std::to_string(p->value) + " kind " +
                    std::to_string(p->kind));
  }
  EXPECT_THAT(pairs, ElementsAreArray({"1-2 shield 0 value 30 kind 1", "3-4 shield 2 value 0 kind 0"}));
  // Entry 0 points to the number of sets, and each set starts with its own length: {3, 1, 2, 3} is
  // a set of the three nets 1, 2 and 3, and {2, 4, 5} one of nets 4 and 5.
  ASSERT_EQ(*SAnet_cap_matchG[0], 1);
  EXPECT_EQ(std::vector<int>(SAnet_cap_matchG[1], SAnet_cap_matchG[1] + 4), (std::vector<int>{3, 1, 2, 3}));
  ASSERT_EQ(*SAnet_res_matchG[0], 1);
  EXPECT_EQ(std::vector<int>(SAnet_res_matchG[1], SAnet_res_matchG[1] + 3), (std::vector<int>{2, 4, 5}));
  ASSERT_NE(SAmatchnetsG, nullptr);
  // Each net of a LENGTH_MATCH points to one shared set, whose TOLERANCE 1.50 is a length and so
  // is stored as 150.
  SAMATCHSET *set = SAmatchnetsG[net("n1")];
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->members->count, 3);
  EXPECT_DOUBLE_EQ(set->tolerance, 150);
  EXPECT_EQ(SAmatchnetsG[net("n3")], set);  // the pin's net
  // Clears the global table for the tests that follow. Nets are numbered from 1, so the loop
  // includes numnetsG.
  for (int n = 1; n <= numnetsG; ++n) SAmatchnetsG[n] = nullptr;
  EXPECT_THAT(hookedS, ElementsAreArray({"zsa u3 Z 4.5 1", "zsa u1 A 0.5 0"}));
  EXPECT_DOUBLE_EQ(SAtime_arrival_minG, 0.25);
  EXPECT_DOUBLE_EQ(SAtime_required_maxG, 9);
  EXPECT_DOUBLE_EQ(Yscale_slewinG, 0.1);

  std::string echoed;
  ASSERT_EQ(read(fixture("net_statements.con"), 0, CONS_ALL_KINDS, &echoed), 0);
  const char *expected =
      "FALSE_EDGE (u1 Z u2 A)\n"
      "CROSSTALK 1 2 30 1\n"
      "CROSSTALK SHIELD 3 4 USING 2\n"
      "NET_CAP_MATCH n1\n \tn2\n \tn3\n"
      "NET_RES_MATCH n4\n \tn5\n"
      " LENGTH_MATCH n1 n2 (u3 A) TOLERANCE 1.50\n"
      "REQUIRED_TIME u3/Z 4.500e+00\n"
      "ARRIVAL_TIME (u1 A) 5.000e-01\n"
      "ARRIVAL_MIN 2.500e-01\n"
      "REQUIRED_MAX 9.000e+00\n"
      "SLEWIN 1.000e-01\n";
  EXPECT_EQ(echoed, expected);
  // REQUIRED_TIME is echoed with the divider, as u3/Z, so reading it back relies on the divider
  // still being "/".
  EXPECT_EQ(echo_of(echoed), expected);
}

// What the constraints writer makes of the fixtures reads back to the same
// text. Of the NET options it writes the placement and routing flags,
// widths, spacings, global nets and priorities; paths and the timing
// statements are not its part.
TEST_F(ConsNet, WrittenFixturesReadBackTheSame) {
  // round_trip runs this test again as a child with an input file. The child only reads that file,
  // writes the store out and returns; going on would make it start round trips of its own.
  if (const char *in = constest::child_input()) {
    ASSERT_EQ(read(in, CONS_ALL_KINDS), 0) << messages();
    constest::child_write();
    return;
  }
  struct Case {
    const char *fixture, *text;
  } cases[] = {
      {"net_options.con",
       "NET n1 GLOBAL VDD u1\nNET n1 DO_NOT_PLACE\nNET n1 DO_NOT_GLOBAL_ROUTE\nNET n1 DO_NOT_DETAIL_ROUTE\n"
       "NET n2 WIDTH 2.50 LAYER m2\nNET n2 SPACING 1 1.50\nNET n1 PRIORITY 5 NORIPUP\n"},
      {"net_paths.con", ""},
      {"net_statements.con", ""},
  };
  for (const Case &c : cases) {
    // The first pass reads the fixture and writes r.text, the second reads r.text and writes
    // r.again. The text need not look like the fixture: IGNORE on n1 comes out as DO_NOT_PLACE.
    constest::RoundTrip r = constest::round_trip(fixture(c.fixture), dir);
    ASSERT_EQ(r.first.status, 0) << c.fixture << "\n" << r.first.out;
    EXPECT_EQ(r.text, c.text) << c.fixture;
    ASSERT_EQ(r.second.status, 0) << c.fixture << "\n" << r.second.out;
    EXPECT_EQ(r.again, r.text) << c.fixture;
  }
}

// ---------------------------------------------------------------- bad input

TEST_F(ConsNet, BadNamesAndValuesAreReported) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"NET nx WEIGHT 1.0\n", "The net named: nx in the constraint file was not encountered\n"},
      {"NET n1 WIDTH 2 LAYER bogus\n", "Layer bogus not defined in the given design rules."},
      {"NET n1 SHIELD 7 CONDUCTOR\n", "Invalid number of conductors:7. Must be [0..4]. Ignored.\n"},
      {"NET n1 SYMMETRICAL nx (0 0) (0 1)\n", "Symmetrical net nx is not in the design -- constraint ignored.\n"},
      {"NET n1 COMMON_POINT (u9 A)\n", "Pin:A on cell:u9 could not be found in net:n1\n"},
      {"CROSSTALK 2 2 1 1\n", "Nets cannot crosstalk to themselves\n"},
      {"SLEWIN -1.0\n", "Slew in must not be negative.\n"},
      {"PATH nx n1 : 1 2\n", "The net named: nx"},
      {"PATHCONSTRAINT u1Z u2/A (1.0)\n", "Could not find driver pin pair (u1Z )\n"},
      {"LENGTH_MATCH nx ny TOLERANCE 1\n", "Could not find net:nx in design\n"},
      {"NET_CAP_MATCH nx n1\n", "The net named: nx"},
  };
  for (const Case &c : cases) {
    // Without this a message from an earlier row could satisfy a later one.
    satest::captured().clear();
    // Unknown names and bad values are reported and skipped, so the read still returns 0. Only
    // syntax errors make it return 1.
    EXPECT_EQ(read_text(c.text, CONS_ALL_KINDS), 0) << c.text;
    EXPECT_THAT(messages(), HasSubstr(c.message)) << c.text;
  }
  EXPECT_EQ(Ystructure_net_size(net("n1"), 0), nullptr);  // the unknown layer sized nothing
  // A pin word without the divider cannot be written as a pair.
  EXPECT_EQ(echo_of("PATHCONSTRAINT u1Z u2/A (1.0)\n"), "");
}

// Weights, factors and electrical limits take FLOAT words only; a time
// list has one, two or four times; a length match at least two items.
TEST_F(ConsNet, NumberFormsOutsideTheGrammarAreSyntaxErrors) {
  // Most rows come in pairs that differ only in the decimal point: WEIGHT 2 must fail with 1 and
  // WEIGHT 2.0 must pass with 0.
  struct Case {
    const char *text;
    int result;
  } cases[] = {
      {"NET n1 WEIGHT 2\n", 1},          {"NET n1 WEIGHT 2.0\n", 0},
      {"NET n1 RADIUS_FACTOR 2\n", 1},   {"NET n1 RADIUS_FACTOR 2.0\n", 0},
      {"NET n1 MAX_VOLTAGE_DROP 1\n", 1}, {"NET n1 MAX_VOLTAGE_DROP 1.0\n", 0},
      {"NET n1 CAP_UPPER_BOUND 1\n", 1}, {"NET n1 CAP_UPPER_BOUND 1.0\n", 0},
      {"NET n1 RES_UPPER_BOUND 1\n", 1}, {"NET n1 RES_UPPER_BOUND 1.0\n", 0},
      {"PATHCONSTRAINT u1/Z u2/A (1) (2) (3)\n", 1},
      {"LENGTH_MATCH n1 TOLERANCE 1\n", 1},
      {"PATH : 1 2\n", 1},
  };
  for (const Case &c : cases) {
    satest::captured().clear();
    EXPECT_EQ(read_text(c.text, CONS_ALL_KINDS), c.result) << c.text;
    // A failed read can leave the global abort flag set, which would carry over into the next row.
    Ystructure_abortG = 0;
  }
  satest::captured().clear();
  // Reads one bad line again because the loop cleared the log for each row. The message has to
  // name the class of the word it found.
  read_text("NET n1 WEIGHT 2\n", CONS_ALL_KINDS);
  EXPECT_THAT(messages(), HasSubstr("Found INTEGER.\nExpected"));
}

namespace {
// Building a std::string from a null pointer is undefined, so both optional names are replaced by
// "(null)" before they are joined.
int record_global(void *, const char *net, int minus1, const char *first, const char *second) {
  hookedS.push_back(std::string(net) + " " + std::to_string(minus1) + " " + (first ? first : "(null)") + " " +
                    (second ? second : "(null)"));
  return 0;
}
}  // namespace

// A GLOBAL slot takes the option instead of the store.
TEST_F(ConsNet, GlobalSlotReplacesTheStoreCall) {
  ICreadcons_callback_funcs(1)->global_net = record_global;
  ASSERT_EQ(read_text("NET n6 GLOBAL GND\n", CONS_ALL_KINDS), 0);
  EXPECT_THAT(hookedS, ElementsAreArray({"n6 -1 GND (null)"}));
  // The store's own handling sets SANET_GLOBAL, as the NET options test sees on n1. The flag
  // staying clear shows that the slot ran in its place.
  EXPECT_EQ(netarrayG[net("n6")]->flags & SANET_GLOBAL, 0);
}
