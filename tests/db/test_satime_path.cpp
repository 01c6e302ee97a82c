/*
 * Checks how path constraints are built, filed and looked up, on the small design of the shared
 * fixture. A path is opened, given nets or pin pairs, then closed; closing converts its bounds and
 * files it in a tree ordered by kind, or returns null if it has no usable elements. Pin pairs are
 * resolved to nets and weighted with drive resistances, or kept by name for the timing graph when
 * deferred. The design lives as long as the process, so tests rely on the fixture's reset of
 * constraints, switches and recorded messages, and must undo their own changes to the design.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "rules.h"
#include "test_satime_fixture.h"

using satest::pin;
using satest::Store;

namespace {

// A path's elements from its head (the path's end), as "driver>load@net:weight".
std::vector<std::string> elements(const SAPATH *path) {
  std::vector<std::string> out;
  auto name = [](const YGPIN *p) {
    // Paths given by net name have no pins; such ends print as "-".
    return p ? std::string(p->inst->name) + "." + p->mpin->name : std::string("-");
  };
  for (const SAPATHNODE *e = path->nodes; e; e = e->next) {
    char weight[32];
    snprintf(weight, sizeof weight, "%g", e->weight);
    out.push_back(name(e->driver) + ">" + name(e->load) + "@" + std::to_string(e->net) + ":" + weight);
  }
  return out;
}

class Paths : public Store {
 protected:
  void SetUp() override {
    // The base reset runs first, then the scales are fixed so that bounds 1 and 10 become 4 and 40
    // wherever conversion applies.
    Store::SetUp();
    Yscale_delayG = 2;
    Yscale_precisionG = 0.5;  // bounds convert by 2 / 0.5 = 4
  }
};

TEST_F(Paths, BoundsConvertByKind) {
  // kind, converted at close
  const std::pair<int, bool> kinds[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false},
                                        {5, true},  {6, true}, {7, false}, {8, true}, {9, true}};
  for (auto [kind, converted] : kinds) {
    SCOPED_TRACE(kind);
    SAtime_start_path();
    SAtime_add_net_to_path("n1");
    SAtime_add_net_to_path("n2");
    // Taken while the path is still open: the copy is filed at once, and the open path can still
    // be closed afterwards.
    SAPATH *copy = SAtime_copy_path(1, 10, 0, kind, 0);
    SAPATH *path = SAtime_end_path(1, 10, 1, kind, 3);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->kind, kind);  // nets by name: no pin-pair expansion
    EXPECT_DOUBLE_EQ(path->lower, converted ? 4 : 1);
    EXPECT_DOUBLE_EQ(path->upper, converted ? 40 : 10);
    EXPECT_EQ(path->attach, 1);
    EXPECT_EQ(path->limit, 3);
    // Elements are put in front, so n2, added last, is the head; a net given by name weighs 1.
    EXPECT_EQ(elements(path), (std::vector<std::string>{"->-@2:1", "->-@1:1"}));
    ASSERT_NE(copy, nullptr);  // a copy always converts
    EXPECT_DOUBLE_EQ(copy->upper, 40);
    EXPECT_EQ(elements(copy), elements(path));
    EXPECT_EQ(SAtime_current_path(), nullptr);
    // After filing, a copy is of the filed path (a rise path, then its fall copy).
    SAPATH *after = SAtime_copy_path(2, 20, 0, kind, 0);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(elements(after), elements(path));
  }
  // A new path forgets the filed one: nothing to copy before it has elements.
  SAtime_start_path();
  SAPATH *empty = SAtime_copy_path(1, 10, 0, 3, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->nodes, nullptr);
  // Closes the path opened above. It has no elements, so nothing is filed and the count below
  // stays at 31.
  SAtime_end_path(0, 0, 0, 0, 0);
  // The tree holds paths ordered by kind.
  std::vector<int> order;
  for (void *d = Yrbtree_enumerate(SAtime_path_tree(), 1); d; d = Yrbtree_enumerate(SAtime_path_tree(), 0))
    order.push_back(static_cast<SAPATH *>(d)->kind);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(order.size(), 31u);  // each kind, its two copies, and the empty copy
}

TEST_F(Paths, EmptyOrInvalidPathsAreNotFiled) {
  struct Case {
    const char *what;
    std::function<void()> build;
    const char *text;
  };
  const Case cases[] = {
      {"no elements", [] {}, ""},
      {"unknown net", [] { SAtime_add_net_to_path("zz"); },
       "The net named: zz in the constraint file was not encountered\n"},
      {"unknown driver instance", [] { SAtime_add_pp_to_path("u9", "Z", "u2", "A"); },
       "instance u9 not found for path constraint\n"},
      {"driver pin missing", [] { SAtime_add_pp_to_path("u1", "Q", "u2", "A"); },
       "Could not find driver pin pair (u1 Q)\n"},
      {"load pin missing", [] { SAtime_add_pp_to_path("u1", "Z", "u2", "Q"); },
       "Could not find load pin pair (u2 Q)\n"},
      {"bad pair, then a good net",
       [] {
         // The failed pair spoils the whole path; the valid net added after it does not bring it
         // back.
         SAtime_add_pp_to_path("u1", "Z", "u2", "Q");
         SAtime_add_net_to_path("n3");
       },
       "Could not find load pin pair (u2 Q)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Two cases expect the same text, so a message left from the case before could pass for the
    // new one.
    satest::captured().clear();
    SAtime_start_path();
    c.build();
    EXPECT_EQ(SAtime_end_path(0, 1, 1, 1, 0), nullptr);
    // A failed close still ends the current path, so the next one starts from nothing.
    EXPECT_EQ(SAtime_current_path(), nullptr);
    if (*c.text) {
      EXPECT_NE(messages().find(c.text), std::string::npos) << messages();
    }
  }
  EXPECT_EQ(Yrbtree_size(SAtime_path_tree()), 0);
  EXPECT_EQ(SAtime_end_path(0, 1, 1, 1, 0), nullptr);  // no path at all
}

TEST_F(Paths, PinPairsBridgeSynthesisedCellsAndTakeDriveResistances) {
  SAtime_start_path();
  SAtime_add_pp_to_path("u1", "Z", "u2", "A");
  EXPECT_EQ(SAtime_net_index(nullptr), 1);  // the driver's net is current
  SAtime_add_pp_to_path("u2", "Z", "u3", "A");  // n2 -> n3 through s1
  SAPATH *path = SAtime_end_path(1, 2, 1, 1, 0);
  ASSERT_NE(path, nullptr);
  // The transition is followed backwards from a rise at u3.A: s1 does not invert, so u2.Z rises as
  // well (arc value 2); u2 inverts, so u1.Z falls, and with no input pin ahead of it its port
  // value 7 counts.
  EXPECT_EQ(path->kind, 1);
  // Rise at the end: s1 has no arc resistances (its Z port averages 1); the
  // inverter's arc gives 2 and turns the transition to fall for u1.Z (port 7).
  EXPECT_EQ(elements(path), (std::vector<std::string>{"s1.Z>u3.A@3:1", "u2.Z>s1.A@2:2",
                                                      "u1.Z>u2.A@1:7"}));
}

TEST_F(Paths, ClosingPinPairPaths) {
  struct Case {
    const char *what;
    int kind;
    bool compact, quiet;
    // Each entry is driver instance, driver pin, load instance, load pin.
    std::vector<std::array<const char *, 4>> pairs;
    int filed_kind;  // -1: not filed
    std::vector<std::string> nodes;
    const char *text;
  };
  // u1.Z and u2.A share n1, so that pair resolves directly: 5 for rise, 7 for fall, and the
  // larger, 7, for worst. u2.Z on n2 and u3.A on n3 do not share a net, so a lone pair there, like
  // a compacted one, becomes kind 8; kind 0 leaves it alone. u3.Z on n4 and p1.P on n5 have no
  // synthesised cell between them, so the path is dropped. In the last case each pair is
  // connected, but u2.A and u3.Z belong to different cells: this is reported, yet the path is
  // filed.
  const Case cases[] = {
      {"one pair on one net", 1, false, false, {{"u1", "Z", "u2", "A"}}, 1, {"u1.Z>u2.A@1:5"}, ""},
      {"one pair on one net, fall", 2, false, false, {{"u1", "Z", "u2", "A"}}, 2, {"u1.Z>u2.A@1:7"}, ""},
      {"one pair on one net, worst", 3, false, false, {{"u1", "Z", "u2", "A"}}, 3, {"u1.Z>u2.A@1:7"}, ""},
      {"one pair across nets", 1, false, false, {{"u2", "Z", "u3", "A"}}, 8, {"u2.Z>u3.A@3:1"}, ""},
      {"kind 0 keeps pairs as given", 0, false, false, {{"u2", "Z", "u3", "A"}}, 0, {"u2.Z>u3.A@3:1"}, ""},
      {"compact to first driver and last load", 1, true, false,
       {{"u1", "Z", "u2", "A"}, {"u2", "Z", "s1", "A"}}, 8, {"u1.Z>s1.A@1:1"}, ""},
      {"not connected", 1, false, false, {{"u1", "Z", "u2", "A"}, {"u3", "Z", "p1", "P"}}, -1, {},
       "Pin pair (u3 Z) is not connected to pin pair (p1 P)\n"},
      {"not connected, quiet", 1, false, true, {{"u1", "Z", "u2", "A"}, {"u3", "Z", "p1", "P"}}, -1, {}, ""},
      {"inconsistent cells", 1, false, false, {{"u1", "Z", "u2", "A"}, {"u3", "Z", "p1", "VDD"}}, 1,
       {"u3.Z>p1.VDD@4:1", "u1.Z>u2.A@1:5"},
       "Inconsistent path for input pair (u2 A) is not connected to output pair (u3 Z)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Repeats the reset for each case, since the cases without text require an empty recorder.
    SetUp();
    SAtime_compact_paths(c.compact);
    SAtime_quiet_paths(c.quiet);
    SAtime_start_path();
    for (const auto &p : c.pairs) SAtime_add_pp_to_path(p[0], p[1], p[2], p[3]);
    SAPATH *path = SAtime_end_path(0, 1, 1, c.kind, 0);
    if (c.filed_kind < 0) {
      EXPECT_EQ(path, nullptr);
    } else {
      ASSERT_NE(path, nullptr);
      EXPECT_EQ(path->kind, c.filed_kind);
      EXPECT_EQ(elements(path), c.nodes);
    }
    if (*c.text) {
      EXPECT_NE(messages().find(c.text), std::string::npos) << messages();
    } else {
      EXPECT_EQ(messages(), "");
    }
  }
}

TEST_F(Paths, DeferredPinPairsKeepNamesAndMakeExternalDrivers) {
  // Counted before any pseudo pin exists, for the comparison further down.
  int n1_pins = 0;
  for (YGPIN *p = netarrayG[1]->pins; p; p = p->netnext) ++n1_pins;
  SAtime_defer_path(1);
  SAtime_start_path();
  SAtime_add_pp_to_path("FH_SOURCE", "n1", "u2", "A");
  SAtime_add_pp_to_path("u2", "Z", "FH_LOAD", "n2");
  // Deferred pairs are not resolved, so there is no current net.
  EXPECT_EQ(SAtime_net_index(nullptr), -1);
  // Copied before the close, so it shows that the named pairs are carried over as well.
  SAPATH *copy = SAtime_copy_path(1, 2, 0, 0, 0);
  SAPATH *path = SAtime_end_path(1, 2, 1, 3, 2);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->kind, 8);  // left for the timing graph
  EXPECT_EQ(path->flags & SAPATH_BYNAMES, 1);
  EXPECT_EQ(path->nodes, nullptr);
  ASSERT_NE(path->pinpairs, nullptr);
  EXPECT_STREQ(path->pinpairs->drv_inst, "FH_SOURCE");
  ASSERT_NE(path->pinpairs->next, nullptr);
  EXPECT_STREQ(path->pinpairs->next->load_pin, "n2");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->flags, 1);
  EXPECT_STREQ(copy->pinpairs->next->drv_inst, "u2");
  EXPECT_EQ(SAtime_pp_exist(), 1);

  // The pseudo pins exist at once, on their nets, outside the nets' pin lists.
  YGPIN *source = FHfind_tpin("FH_SOURCE", "n1");
  YGPIN *load = FHfind_tpin("FH_LOAD", "n2");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(source->net, 1);
  EXPECT_EQ(load->net, 2);
  EXPECT_STREQ(source->inst->name, "FH_SOURCE");
  EXPECT_EQ(source->inst->flags2 & SAINST_PSEUDO, SAINST_PSEUDO);
  EXPECT_EQ(source->inst->model->type, YMODEL_PORT);
  EXPECT_STREQ(source->inst->model->version_name, "FH_SOURCEv1");
  ASSERT_NE(source->mpin->ports, nullptr);
  EXPECT_STREQ(source->mpin->ports->name, "B1");
  // The pseudo instance is kept out of the design's own instance tree; only the timing lookups
  // find it.
  EXPECT_EQ(Ystructure_inst_find("FH_SOURCE"), nullptr);
  int pins = 0;
  for (YGPIN *p = netarrayG[1]->pins; p; p = p->netnext) ++pins;
  EXPECT_EQ(pins, n1_pins);

  // A second request for the same net extends nothing; given values reach the port.
  EXPECT_EQ(SAtime_add_source("n1", 3, 4), source->inst);
  EXPECT_FLOAT_EQ(source->mpin->ports->res_lh, 3);
  EXPECT_FLOAT_EQ(source->mpin->ports->cap, 4);
  EXPECT_EQ(Yrbtree_size(SAtime_sourcesG), 1);
  EXPECT_EQ(SAtime_add_source("zz", 1, 1), nullptr);
  EXPECT_NE(messages().find("Invalid net given for source:zz\n"), std::string::npos);
  EXPECT_EQ(SAtime_add_load("zz", 1, 1), nullptr);
  EXPECT_NE(messages().find("Invalid net given for load:zz\n"), std::string::npos);
  // Looked up by instance name, the pseudo instances answer too.
  EXPECT_EQ(SAtime_pp_to_pin("FH_LOAD", "n2"), load);
}

TEST_F(Paths, PinLookups) {
  EXPECT_EQ(SAtime_pp_to_pin("u2", "Z"), pin("u2", "Z"));
  EXPECT_EQ(SAtime_pp_to_pin("u2", "Q"), nullptr);  // a missing pin is not reported
  EXPECT_EQ(SAtime_ppp_to_pin("u2", "Z", "p"), pin("u2", "Z"));
  // The port name has to match too; the fixture names each port "p".
  EXPECT_EQ(SAtime_ppp_to_pin("u2", "Z", "other"), nullptr);
  EXPECT_EQ(messages(), "");
  // With 0 as last argument the missing instance goes unreported, so the recorder is still empty.
  // The FHfind_tpin call for u9 does print, and therefore comes last.
  EXPECT_EQ(_SAtime_pp_to_pin("u9", "Z", 0), nullptr);
  EXPECT_EQ(messages(), "");
  EXPECT_EQ(FHfind_tpin("u3", "A"), pin("u3", "A"));
  EXPECT_EQ(FHfind_tpin("u9", "A"), nullptr);
  EXPECT_NE(messages().find("instance u9 not found for path constraint\n"), std::string::npos);
}

// The last argument picks the transition: 0 rise, 1 fall, 2 the worse of both. For u2 the arc
// holds 2 and 3, so the answers are 2, 3 and 3.
TEST_F(Paths, DriveResistanceRules) {
  // From the arc when both values are given; else the first non-negative one;
  // else the average of the driver's ports.
  EXPECT_DOUBLE_EQ(SAtime_drv_res(pin("u2", "A"), pin("u2", "Z"), 0), 2);
  EXPECT_DOUBLE_EQ(SAtime_drv_res(pin("u2", "A"), pin("u2", "Z"), 1), 3);
  EXPECT_DOUBLE_EQ(SAtime_drv_res(pin("u2", "A"), pin("u2", "Z"), 2), 3);
  YDELAY *arc = pin("u2", "A")->mpin->delays;
  // A negative value counts as not given, so a rise now takes the fall value 3.
  arc->risevar = -1;
  EXPECT_DOUBLE_EQ(SAtime_drv_res(pin("u2", "A"), pin("u2", "Z"), 0), 3);
  // The model is shared by all INV instances and outlives this test; left at -1 it would change
  // the weights other tests expect.
  arc->risevar = 2;
  // Without an input pin there is no arc to consult, so the ports of Z decide: 5 for rise, and 7
  // as the larger for worst.
  EXPECT_DOUBLE_EQ(SAtime_drv_res(nullptr, pin("u2", "Z"), 0), 5);
  EXPECT_DOUBLE_EQ(SAtime_drv_res(nullptr, pin("u2", "Z"), 2), 7);
  EXPECT_DOUBLE_EQ(SAtime_drv_res(pin("s1", "A"), pin("u1", "Z"), 1), 7);  // no arc between them
  // Without a driver there is nothing to measure, and the result is 0.
  EXPECT_DOUBLE_EQ(SAtime_drv_res(nullptr, nullptr, 0), 0);
}

TEST_F(Paths, FalseEdgesNewestFirst) {
  SAtime_false_edge("a", "Z", "b", "A");
  SAtime_false_edge("c", "Z", "d", "A");
  ASSERT_NE(SAfalse_edgesG, nullptr);
  EXPECT_STREQ(SAfalse_edgesG->from_inst, "c");
  ASSERT_NE(SAfalse_edgesG->next, nullptr);
  EXPECT_STREQ(SAfalse_edgesG->next->to_inst, "b");
  // Resetting the nets also empties this list, so false edges do not carry over into the next
  // test.
  SAtime_init_nets();
  EXPECT_EQ(SAfalse_edgesG, nullptr);
}

}  // namespace
