// The netlist builders called directly: binding, changing an instance's
// model, compacting nets, fixed locations, pads and pad groups, freeways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "structure.h"
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;

class NetlistTest : public DbTest {
 protected:
  static std::string pins_of(YINST *inst) {
    std::string text;
    for (YGPIN *g = inst->pins; g; g = g->next)
      text += std::string(text.empty() ? "" : " ") + g->mpin->name + "=" + netarrayG[g->net]->name;
    return text;
  }
};

TEST_F(NetlistTest, PositionalBindingSkipsUnconnectedPins) {
  cell_with("XYZ", {"x", "y", "z"});
  YINST *inst = Ystructure_inst_init("b1", "XYZ", 0);
  ASSERT_NE(inst, nullptr);
  for (const char *net : {"pa", "_FH_NC_", "pb"}) Ystructure_signal_pins(net);
  EXPECT_EQ(pins_of(inst), "x=pa z=pb");
  Ystructure_signal_pins("pc");
  EXPECT_NE(heard().find("Not enough model pins for instance:b1"), std::string::npos);
  EXPECT_EQ(Ystructure_abortG, 1);
}

TEST_F(NetlistTest, RemodelKeepsNetsAndFollowsPinCounts) {
  YMODEL *from = cell_with("RM1", {"a", "b"});
  YMODEL *same = cell_with("RM2", {"a", "b"});
  YMODEL *more = cell_with("RM3", {"a", "a", "b"});
  YMODEL *other = cell_with("RM4", {"q"});
  YINST *inst = Ystructure_inst_init("r1", "RM1", 0);
  Ystructure_signal_bind("ra", "a");
  Ystructure_signal_bind("rb", "b");
  EXPECT_EQ(Ystructure_remodel(inst, other), 1);
  EXPECT_NE(heard().find("as pin:a could not be found.  Remodel aborted."), std::string::npos);
  EXPECT_EQ(inst->model, from);
  ASSERT_EQ(Ystructure_remodel(inst, same), 0);
  EXPECT_EQ(pins_of(inst), "a=ra b=rb");
  EXPECT_EQ(inst->pins->mpin, same->pins);
  ASSERT_EQ(Ystructure_remodel(inst, more), 0);
  EXPECT_EQ(pins_of(inst), "a=ra a=ra b=rb");
  int on_ra = 0;
  for (YGPIN *g = netarrayG[Ystructure_add_signal("ra")]->pins; g; g = g->netnext) on_ra++;
  EXPECT_EQ(on_ra, 2);
  ASSERT_EQ(Ystructure_remodel(inst, same), 0);
  EXPECT_EQ(pins_of(inst), "a=ra b=rb");
}

// A second binding of a pin to its net is refused however long the
// instance's pin list or the net's is; the same name on another net, or
// the same net on another pin, binds.
TEST_F(NetlistTest, RepeatedBindingFoundOnLongAndShortLists) {
  cell("WIDE");
  for (int i = 0; i < 40; i++) pin_with_port(("p" + std::to_string(i)).c_str(), "I");
  pin_with_port("q", "I");
  pin_with_port("q", "I");  // a name held twice
  Ystructure_version_end();
  Ystructure_end_model();
  cell_with("NARROW", {"a", "b"});
  YINST *wide = Ystructure_inst_init("w", "WIDE", 0);
  for (int i = 0; i < 40; i++)
    Ystructure_signal_bind(("n" + std::to_string(i)).c_str(), ("p" + std::to_string(i)).c_str());
  for (int i = 0; i < 30; i++) {
    Ystructure_inst_init(("s" + std::to_string(i)).c_str(), "NARROW", 0);
    Ystructure_signal_bind("big", "a");
  }
  YINST *last_narrow = Ystructure_inst_init("s30", "NARROW", 0);
  Ystructure_signal_bind("big", "a");
  heard();
  struct Row {
    YINST *inst;
    const char *net, *pin;
    bool binds;
  } rows[] = {
      {wide, "n7", "p7", false},           // long instance list, short net
      {wide, "n39", "p39", false},         // bound last
      {wide, "n0", "p0", false},           // bound first
      {wide, "n7", "p8", true},            // another pin on the net
      {wide, "big", "q", true},            // the net the narrow pins share, both q
      {wide, "big", "q", false},           //   and then bound
      {last_narrow, "big", "a", false},    // short instance list, long net
      {last_narrow, "big", "b", true},
      {last_narrow, "n3", "a", true},
  };
  for (const Row &r : rows) {
    Ystructure_sigbind_setup(r.inst, r.inst->model);
    YGPIN *made = Ystructure_signal_bind(r.net, r.pin);
    EXPECT_EQ(made != nullptr, r.binds) << r.inst->name << " " << r.net << " " << r.pin;
    EXPECT_EQ(heard().find("multiple binds for signal pair") != std::string::npos, !r.binds) << r.net << " " << r.pin;
  }
  int big = Ystructure_add_signal("big"), q_on_big = 0;
  for (YGPIN *g = wide->pins; g; g = g->next) q_on_big += !strcmp(g->mpin->name, "q") && g->net == big;
  EXPECT_EQ(q_on_big, 2) << "both pins named q";
}

// Binding by physical pin: each instance pin chooses the pin's port of that
// name, and only a pin with that chosen port counts as bound already.
TEST_F(NetlistTest, PhysicalBindingChoosesPorts) {
  cell("PHY");
  Ystructure_pin_name("a", 0);
  for (const char *port : {"p1", "p2"}) {
    Ystructure_port_name(port);
    Ystructure_port_init(YPORTKIND_PORT);
    Ystructure_add_pt(10, 10);
    Ystructure_port_end();
  }
  Ystructure_version_end();
  Ystructure_end_model();
  YINST *inst = Ystructure_inst_init("ph", "PHY", 0);
  ASSERT_NE(inst, nullptr);
  auto port_of = [](YGPIN *g) { return std::string(g && g->port ? g->port->name : "(none)"); };
  EXPECT_EQ(port_of(Ystructure_physical_bind("n1", "a", "p1")), "p1");
  EXPECT_EQ(Ystructure_physical_bind("n1", "a", "p1"), nullptr);
  EXPECT_NE(heard().find("multiple binds for signal triplet(n1:a:p1) for instance:ph.\n\tignoring binding.\n\n"),
            std::string::npos);
  EXPECT_EQ(port_of(Ystructure_physical_bind("n1", "a", "p2")), "p2");
  EXPECT_EQ(port_of(Ystructure_physical_bind("n1", "a", "zz")), "(none)") << "the pin has no such port";
  // Bound by name, the pin has no chosen port: a triplet never matches it.
  ASSERT_NE(Ystructure_signal_bind("n2", "a"), nullptr);
  EXPECT_EQ(port_of(Ystructure_physical_bind("n2", "a", "p1")), "p1");
  EXPECT_EQ(pins_of(inst), "a=n1 a=n1 a=n1 a=n2 a=n2");
  EXPECT_EQ(Ystructure_physical_bind("n1", "nosuch", "p1"), nullptr);
  EXPECT_EQ(Ystructure_abortG, 1) << "a missing pin always aborts a physical binding";
}

// Versions whose pin lists were not equalised (as a foreign reader may leave
// them): an instance of the first version gets as many instance pins as the
// other version has pins of the name, counted as each binder counts.
TEST_F(NetlistTest, BindingEqualisesPinsAcrossVersions) {
  cell("EQV");
  for (const char *p : {"a", "c"}) pin_with_port(p, "I");
  Ystructure_version_end();
  Ystructure_version_init("v1");
  for (const char *p : {"a", "a", "a", "c", "c", "c"}) pin_with_port(p, "I");
  Ystructure_current_model()->pins->next->next->flags |= YMPIN_NOT_BINDABLE;  // the third a
  Ystructure_version_end();
  heard();

  YINST *positional = Ystructure_inst_init("e1", "EQV", 0);
  Ystructure_signal_pins("n1");  // a: up to the two bindable pins of v1
  Ystructure_signal_pins("n2");  // c: up to three
  EXPECT_EQ(pins_of(positional), "a=n1 a=n1 c=n2 c=n2 c=n2");

  YINST *by_name = Ystructure_inst_init("e2", "EQV", 0);
  Ystructure_signal_bind("n1", "a");  // 2 - 1 - 1: none more
  Ystructure_signal_bind("n2", "c");  // 3 - 1 - 1: one more
  EXPECT_EQ(pins_of(by_name), "a=n1 c=n2 c=n2");

  YINST *physical = Ystructure_inst_init("e3", "EQV", 0);
  YGPIN *last = Ystructure_physical_bind("n1", "a", "a");  // every pin counts: 3 - 1 - 1
  EXPECT_EQ(pins_of(physical), "a=n1 a=n1");
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->port->name, "a");
  EXPECT_EQ(Ystructure_abortG, 0);

  // Changing the model keeps one instance pin per pin of the new model: the
  // run of instance pins is counted, not the old model's pins, which the
  // extra pins outnumber.
  YMODEL *single = cell_with("EQ1", {"a", "c"});
  ASSERT_EQ(Ystructure_remodel(positional, single), 0);
  EXPECT_EQ(pins_of(positional), "a=n1 c=n2");
  int on_n2 = 0;
  for (YGPIN *g = netarrayG[Ystructure_add_signal("n2")]->pins; g; g = g->netnext) on_n2 += g->inst == positional;
  EXPECT_EQ(on_n2, 1) << "the released pins left their net";
}

TEST_F(NetlistTest, InstanceEndOrdersByTypeAndMakesPadRecords) {
  cell_with("ZPAD", {"p"}, YMODEL_PAD);
  cell_with("AMAC", {"m"}, YMODEL_HARDCELL);
  cell_with("STD1", {"s"});
  for (auto [inst, model] : {std::pair{"e1", "ZPAD"}, {"e2", "AMAC"}, {"e3", "STD1"}}) {
    Ystructure_inst_init(inst, model, 0);
    Ystructure_inst_end();
  }
  Ystructure_instance_end();
  std::vector<std::string> kinds;
  for (int i = 1; i <= numinstsG; i++) kinds.push_back(instarrayG[i]->model->name);
  // Every standard cell before the first macro, every macro before the pad.
  auto pos = [&](const char *m) { return std::find(kinds.begin(), kinds.end(), m) - kinds.begin(); };
  EXPECT_LT(pos("STD1"), pos("AMAC"));
  EXPECT_LT(pos("AMAC"), pos("ZPAD"));
  ASSERT_NE(_Ystructure_io("e1"), nullptr);
  EXPECT_EQ(_Ystructure_io("e1")->inst, Ystructure_inst_find("e1"));
}

// Lookups by name follow instances that others put in, take out of or
// rename in the instance tree directly.
TEST_F(NetlistTest, NameLookupFollowsTheTreeChangedBehindIt) {
  cell_with("LK", {"k"});
  YINST *a1 = Ystructure_inst_init("a1", "LK", 0);
  YINST *a2 = Ystructure_inst_init("a2", "LK", 0);
  ASSERT_EQ(Ystructure_inst_find("a1"), a1);
  EXPECT_EQ(Ystructure_inst_find("zz"), nullptr);
  YINST outside{};
  outside.name = const_cast<char *>("b1");
  Yrbtree_insert(inst_treeG, &outside);
  EXPECT_EQ(Ystructure_inst_find("b1"), &outside);
  Yrbtree_delete(inst_treeG, a1, nullptr);
  EXPECT_EQ(Ystructure_inst_find("a1"), nullptr);
  EXPECT_EQ(Ystructure_inst_find("a2"), a2);
  Yrbtree_delete(inst_treeG, a2, nullptr);
  a2->name = const_cast<char *>("c2");
  Yrbtree_insert(inst_treeG, a2);
  EXPECT_EQ(Ystructure_inst_find("a2"), nullptr);
  EXPECT_EQ(Ystructure_inst_find("c2"), a2);
  YINST *a3 = Ystructure_inst_init("a3", "LK", 0);
  EXPECT_EQ(Ystructure_inst_find("a3"), a3);
  Yrbtree_delete(inst_treeG, &outside, nullptr);
  EXPECT_EQ(Ystructure_inst_find("b1"), nullptr);
  Yrbtree_delete(inst_treeG, a2, nullptr);
}

TEST_F(NetlistTest, InstanceBoundaryFollowsOrientation) {
  cell_with("BX", {"b"});  // 0..100 x 0..100
  YINST *inst = Ystructure_inst_init("bx1", "BX", 0);
  Ystructure_inst_place(inst, 1000, 2000, 3);  // turned half way round
  double l, b, r, t;
  Ystructure_inst_boundary(inst, &l, &b, &r, &t);
  EXPECT_EQ(std::vector<double>({l, b, r, t}), std::vector<double>({900, 1900, 1000, 2000}));
}

TEST_F(NetlistTest, IndexNetsCompactsReleasedNets) {
  for (const char *n : {"c1", "c2", "c3", "c4"}) Ystructure_add_signal(n);
  int count = numnetsG;
  // Release c1 and c3 the way the releaser does: out of the hash and the array.
  for (const char *n : {"c1", "c3"}) {
    int i = Ystructure_add_signal(n);
    Yhash_delete(net_hash_tableG, n);
    netarrayG[i] = nullptr;
    numnetsG--;
  }
  Ystructure_index_nets(count, 1);
  for (int i = 1; i <= numnetsG; i++) {
    ASSERT_NE(netarrayG[i], nullptr) << i;
    EXPECT_EQ(netarrayG[i]->index, i);
    EXPECT_EQ(Ystructure_add_signal(netarrayG[i]->name), i);
  }
  EXPECT_EQ(numnetsG, count - 2);
  EXPECT_GT(Ystructure_add_signal("c4"), 0);
}

TEST_F(NetlistTest, FixedLocationsAlternateCorners) {
  cell_with("FX", {"f"});
  YINST *inst = Ystructure_inst_init("x1", "FX", 0);
  Ystructure_fix_init("x1");
  Ystructure_fix_type(4);
  EXPECT_EQ(inst->cls, -5);
  Ystructure_fix_loc(1, "LEFT", 2, "BOTTOM");
  Ystructure_fix_loc(3, "RIGHT", 4, "TOP");
  Ystructure_fix_relative("R", "T");
  Ystructure_fix_loc(5, nullptr, 6, "BLOCK");
  Ystructure_fix_loc(7, nullptr, 8, nullptr);
  YFIXLOC *head = inst->fixcons->locs;
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->next, nullptr);
  EXPECT_EQ(head->x1, 5);
  EXPECT_EQ(head->y2, 8);
  EXPECT_EQ(head->yref, 0x16);
  YFIXLOC *first = head->next;
  EXPECT_EQ(first->xref, 0x32);
  EXPECT_EQ(first->yref, 0x54);
  EXPECT_EQ(first->xorigin, 0x20);
  EXPECT_EQ(first->yorigin, 0x40);
  Ystructure_fix_loc(1, "MIDDLE", 2, nullptr);
  EXPECT_NE(heard().find("unknown reference:MIDDLE for instance:x1"), std::string::npos);
  EXPECT_EQ(Ystructure_abortG, 1);
  Ystructure_abortG = 0;
  // An ORIENT constraint keeps only the valid orientations.
  Ystructure_fix_init("x1");
  Ystructure_fix_type(3);
  Ystructure_fix_orient_init();
  Ystructure_fix_valid_orient(2);
  Ystructure_fix_end();
  EXPECT_EQ(inst->fixcons, nullptr);
  EXPECT_EQ(inst->valid_orient, 1 << 2);
}

TEST_F(NetlistTest, PadSidesAndGroups) {
  cell_with("IOC", {"io"}, YMODEL_PAD);
  for (const char *n : {"q1", "q2"}) Ystructure_inst_init(n, "IOC", 0);
  Ystructure_instance_end();
  ASSERT_NE(Ystructure_io("q1"), nullptr);
  Ystructure_io_restrict("LB");
  Ystructure_exact(0, 10, 0, 0, 0);
  YPAD *q1 = _Ystructure_io("q1");
  EXPECT_EQ(q1->side, 4);
  EXPECT_EQ(q1->inst->orient, 0);
  EXPECT_EQ(q1->pos, 10);

  Ystructure_io("q2");
  Ystructure_io_restrict("L");
  Ystructure_relative(0, "C");
  _Ystructure_relative(40, 55, "C");
  Ystructure_endpad();
  YPAD *q2 = _Ystructure_io("q2");
  EXPECT_EQ(q2->x, 55);
  EXPECT_EQ(q2->y, 55);
  EXPECT_EQ(q2->inst->orient, 7);

  ASSERT_NE(Ystructure_pg_init("grp", 1), nullptr);
  Ystructure_io_restrict("T");
  Ystructure_pg_add("q2", 1);
  Ystructure_pg_add("q2", 2);
  EXPECT_NE(heard().find("pad q2 was include in more than 1 pad group"), std::string::npos);
  Ystructure_abortG = 0;
  EXPECT_EQ(Ystructure_pg_delete("grp"), 1);
  EXPECT_EQ(q2->top, 1);
  EXPECT_EQ(q2->membership, 0);
  EXPECT_EQ(_Ystructure_io_pg("grp"), nullptr);
}

TEST_F(NetlistTest, FreewaysAreNormalised) {
  Ystructure_add_freeway(10, 20, 0, 5);
  Ystructure_add_freeway(100, 5, 120, 0);
  ASSERT_NE(fpga_infoG, nullptr);
  std::vector<std::vector<int>> got;
  for (void *d = Yrbtree_enumerate(fpga_infoG->freeways, 1); d; d = Yrbtree_enumerate(fpga_infoG->freeways, 0)) {
    YFREEWAY *f = static_cast<YFREEWAY *>(d);
    got.push_back({f->x1, f->y1, f->x2, f->y2});
  }
  EXPECT_EQ(got, (std::vector<std::vector<int>>{{0, 5, 10, 20}, {100, 0, 120, 5}}));
}

}  // namespace
