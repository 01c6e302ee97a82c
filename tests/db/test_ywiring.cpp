// The DEF wiring reader over the Nangate45 library and rules: gcd's routing
// and every kind of store object into the routing store and back through the
// routing file, and small DEF texts for syntax errors, placement, rows, net
// names, layer changes at vias and refused nets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "def.h"
#include "rows.h"
#include "rules.h"
#include "structure.h"
#include "testsupport.h"
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;
using ztest::TempDir;

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";

// The leading space lets points be appended straight onto a line. %g drops trailing zeros, so
// 100.0 prints as " 100" and expected texts can use plain whole numbers; it keeps six significant
// digits, which is enough for the coordinates used here.
std::string point(double x, double y) {
  char text[64];
  snprintf(text, sizeof text, " %g,%g", x, y);
  return text;
}

// One line per object: "W2 metal3 5263,5558 5377,5558", "V via1_7 5377,5558",
// "R metal1 0,0 10,10"; a wire's width follows its layer as "w=...".
std::vector<std::string> describe(const RoutingGroup *group) {
  std::vector<std::string> lines;
  // Lines follow the order of the object list, so a comparison with expected text also checks the
  // order in which the reader stored the objects.
  for (const RoutingObject *o = group->objects; o; o = o->next) {
    int shape = o->flags & YROUTING_SHAPE_MASK;
    std::string line;
    if (shape == YROUTING_VIA) {
      line = std::string("V ") + o->via.name + point(o->via.x, o->via.y);
    } else {
      // A layer id of 0 or less has no name to look up and prints as "-".
      const char *layer = o->wire.layer > 0 ? Yreadpar_id2layer(o->wire.layer) : nullptr;
      // The digit after W is the shape taken from the flags, so a wire with another end style
      // shows up as W6 instead of W2.
      line = (shape == YROUTING_RECT ? "R " : "W" + std::to_string(shape) + " ") +
             (layer ? layer : "-");
      // A width of -1 means that none was set, and it is left out. The cast cuts off any fraction.
      if (o->wire.width != -1.0) line += " w=" + std::to_string(static_cast<int>(o->wire.width));
      // Wire points are counted from 1 to count inclusive; index 0 is not used.
      for (int i = 1; i <= o->wire.count; i++) line += point(o->wire.x[i], o->wire.y[i]);
    }
    lines.push_back(line);
  }
  return lines;
}

// The current area's groups by "net" or "net#group".
std::map<std::string, std::vector<std::string>> store() {
  std::map<std::string, std::vector<std::string>> groups;
  // With no current area the answer is an empty map, so a test may call this after a read that
  // stored nothing.
  if (!YroutingG) return groups;
  for (int i = 1; i <= YroutingG->num_nets; i++)
    for (const RoutingGroup *g = YroutingG->nets[i]; g; g = g->next) {
      // The group's own name wins; without one, the name comes from the netlist through the net
      // number.
      std::string name = g->name ? g->name : netarrayG[g->net]->name;
      if (g->group) name += "#" + std::to_string(g->group);
      // This assigns and does not append. Two groups with the same name and number, such as the
      // routed and the fixed wiring of one net, leave just the later one in the map, so tests with
      // such groups compare the written files instead.
      groups[name] = describe(g);
    }
  return groups;
}

// The database holds the library with its rules (200 internal units a
// micron), its models centred as the programs keep them, and gcd's circuit,
// read once for the whole suite: the tests use names of their own.
class WiringTest : public DbTest {
 protected:
  // Runs once before the first test. The netlist and library it builds are shared, so nets and
  // instances added by one test are still there for the next; routing areas, rows and modes are
  // reset per test in SetUp.
  static void SetUpTestSuite() {
    static YSTRUCTURE_FUNCS hooks{};
    Ystructure_init(nullptr, &hooks);
    std::string lib = kData + "nangate45.lib", ckt = kData + "gcd_nangate45.ckt";
    // The result is kept because the build happens outside any test; SetUp asserts it, so a failed
    // build fails each test at its start.
    built_ = Ystructure_build(lib.c_str(), ckt.c_str(), &hooks) == 0;
    Ystructure_center_models(nullptr);
    // A feed cell of 100 by 100 about its origin.
    Ystructure_add_model("FEEDY", YMODEL_FEED, 0);
    Ystructure_version_init("v0");
    Ystructure_boundary_init();
    Ystructure_add_pt(-50, -50);
    Ystructure_add_pt(50, 50);
    Ystructure_boundary_end();
    Ystructure_version_end();
    Ystructure_end_model();
  }
  // Clears what lives in globals: the routing areas, the rows, and the three reader modes. The
  // modes need it because tests leave them changed: reading with YWIRING_CREATE_NETS leaves net
  // creation on, and the name-splitting test ends with '.' as separator.
  void SetUp() override {
    ASSERT_TRUE(built_);
    Yrouting_delete_areas(nullptr);
    Yblk_free();
    DbTest::SetUp();
    Yrouting_net_create(0);
    Yrouting_net_nogroups(0);
    Ywiring_sep_char(':');
  }
  void TearDown() override {
    Yrouting_delete_areas(nullptr);
    Yblk_free();
    DbTest::TearDown();
  }
  static bool built_;
  // Reads a DEF text; answers the reader's result.
  int read_text(const std::string &text, int flags) {
    std::string path = dir_.file("t.def");
    ztest::write_file(path, text);
    return Ywiring_read(path.c_str(), 0, flags);
  }
  TempDir dir_;
};
bool WiringTest::built_ = false;

TEST_F(WiringTest, GcdRoutingLoadsAndRoundTripsThroughTheRoutingFile) {
  ASSERT_EQ(Ywiring_read((kData + "gcd_nangate45.def").c_str(), 0, 0), 0);
  // The power nets are no design nets: their wiring is dropped after one message each.
  EXPECT_EQ(heard(), "ERROR[Yrouting_net_group]:bad net:VDD\nERROR[Yrouting_net_group]:bad net:VSS\n");
  ASSERT_NE(YroutingG, nullptr);
  EXPECT_STREQ(YroutingG->name, "gcd");
  EXPECT_EQ(YroutingG->frame_x2, 6548);
  auto first = store();
  // The file has 2000 units a micron and the store 200, so coordinates shrink by ten: 52630 in the
  // DEF is 5263 here.
  EXPECT_EQ(first["_000_"], (std::vector<std::string>{
                                "W2 metal3 5263,5558 5377,5558",
                                "W2 metal2 5263,5558 5263,5754",
                                "V via1_7 5377,5558",
                                "V via2_5 5377,5558",
                                "V via2_5 5263,5558",
                                "V via1_4 5263,5754",
                            }));
  long vias = 0, wires = 0, routed = 0;
  for (auto &[name, objects] : first) {
    // Sorting goes by the first letter of the description: V is a via, and anything else, a
    // rectangle included, would count as a wire.
    for (auto &o : objects) (o[0] == 'V' ? vias : wires)++;
    routed += !objects.empty();
  }
  // Every design net listed (the special nets VDD and VSS are none), the
  // unrouted ones with empty groups; every via and every wire of two or
  // more points.
  EXPECT_EQ(first.size(), 497u);
  // The other 34 of the 497 groups are the unrouted nets, which hold no objects.
  EXPECT_EQ(routed, 463);
  EXPECT_EQ(vias, 2438);
  EXPECT_EQ(wires, 2308);

  // Components: the DEF lower-left corner becomes the centre.
  YINST *dff = Ystructure_inst_find("_672_");
  ASSERT_NE(dff, nullptr);
  // 5054 and 5600 are the DEF corner 50540, 56000 divided by ten; 361 and 140 are half the cell's
  // width and height. The orientation FS is stored as 1.
  EXPECT_EQ(dff->x, 5054 + 361);
  EXPECT_EQ(dff->y, 5600 + 140);
  EXPECT_EQ(dff->orient, 1);
  EXPECT_EQ(dff->flags & YWIRING_INST_CREATED, 0);  // it came from the circuit

  std::string o1 = dir_.file("o1.def"), o2 = dir_.file("o2.def");
  Yrouting_write(o1.c_str(), 2000, 0);
  // Emptying the store first makes sure that the comparison below sees what came from the file and
  // not what was left from the first read.
  Yrouting_delete_areas(nullptr);
  ASSERT_EQ(Ywiring_read(o1.c_str(), 0, 0), 0) << heard();
  EXPECT_EQ(store(), first);
  Yrouting_write(o2.c_str(), 2000, 0);
  std::string t1 = ztest::read_file(o1), t2 = ztest::read_file(o2);
  // Writing, reading and writing again must give the same text, which also covers details that
  // store() does not show.
  EXPECT_EQ(t1, t2);
  // A "*" repeats the coordinate of the point before, so the second point is 53770, 55580. The
  // component line further down has the lower-left corner again: the centre 5415 less 361 is 5054,
  // written as 50540.
  EXPECT_NE(t1.find("\tCLF metal3 - ( 52630 55580 ) ( 53770 * )\n"), std::string::npos);
  EXPECT_NE(t1.find("\tVIA via1_7 ( 53770 55580 )\n"), std::string::npos);
  EXPECT_NE(t1.find("  - _672_ DFF_X2 + PLACED ( 50540 56000 ) FS ;\n"), std::string::npos);
}

TEST_F(WiringTest, EveryKindOfObjectRoundTripsThroughTheRoutingFile) {
  Yrouting_init("chip", YROUTING_AREA_UNDETERMINED, 0);
  Yrouting_frame(0, 0, 5000, 5000);
  // This makes the group current; the wires and vias created after it go into it until the next
  // Yrouting_net_group call.
  ASSERT_NE(Yrouting_net_group("_000_", 0, 0), nullptr);
  RoutingObject *wire = Yrouting_wire_init("metal2", YROUTING_WIRE_EXT | YROUTING_FLEXIBLE);
  Yrouting_wire_width(wire, 14);
  for (auto [x, y] : {std::pair{100, 200}, {100, 900}, {700, 900}}) Yrouting_wire_pt(wire, x, y, 3);
  // The corners are given in the order upper right, lower left on purpose: the file must show them
  // sorted, as ( 100 200 ) ( 300 400 ).
  Yrouting_wire_rect(Yrouting_wire_init("metal1", YROUTING_RECT), 30, 40, 10, 20);
  Yrouting_wire_feed_rect(Yrouting_wire_init("metal3", YROUTING_RECT), 50, 60, 70, 80);
  Yrouting_wire_keepout(Yrouting_wire_init("metal3", YROUTING_RECT), 0, 0, 500, 500);
  Yrouting_via("via1_4", 100, 200, 0);
  // The arguments after the position are the orientation 4 and the array size 2 by 3, written as
  // "ARRAY 2 3 ORIENT 4". The orientation 0 of the other vias is not written at all.
  Yrouting_via_array("via2_5", 700, 900, 4, 2, 3);
  ASSERT_NE(Yrouting_net_group("_000_", 2, 0), nullptr);
  wire = Yrouting_wire_init("metal3", YROUTING_WIRE);
  for (auto [x, y] : {std::pair{5, 5}, {5, 50}}) Yrouting_wire_pt(wire, x, y, 3);
  Yrouting_via("via2_5", 5, 50, 6);
  ASSERT_NE(Yrouting_net_group("_001_", 0, 0), nullptr);
  RoutingObject *rect = Yrouting_wire_init("metal4", YROUTING_RECT);
  Yrouting_wire_feed_rect(rect, 0, 0, 20, 20);
  // The flag is set on the finished object by hand, to get a rectangle that is both FLEXIBLE and
  // FEED.
  rect->flags |= YROUTING_FLEXIBLE;
  Yrouting_via_array("via1_4", 10, 10, 0, 3, 1);
  ASSERT_NE(Yrouting_net_group("_001_", 0, 1), nullptr);  // FIXED wiring of the same net
  wire = Yrouting_wire_init("metal2", YROUTING_WIRE);
  for (auto [x, y] : {std::pair{0, 0}, {0, 30}}) Yrouting_wire_pt(wire, x, y, 3);

  std::string o1 = dir_.file("o1.rte"), o2 = dir_.file("o2.rte");
  Yrouting_write(o1.c_str(), 2000, 0);
  std::string t1 = ztest::read_file(o1);
  // Each expected line has the values from above times ten, so the width 14 becomes 140. The last
  // entry spans several lines to check that the fixed wiring follows under "+ FIXED" within the
  // same net, without a second net line.
  for (const char *line : {"\tCLF metal2 + FLEXIBLE WIDTH 140 ( 1000 2000 ) ( * 9000 ) ( 7000 * )\n",
                           "\tRECT metal1 ( 100 200 ) ( 300 400 )\n",
                           "\tRECT metal3 FEED ( 500 600 ) ( 700 800 )\n",
                           "\tRECT metal3 KEEPOUT ( 0 0 ) ( 5000 5000 )\n",
                           "\tVIA via1_4 ( 1000 2000 )\n",
                           "\tVIA via2_5 ( 7000 9000 ) ARRAY 2 3 ORIENT 4\n",
                           " - _000_:2\n",
                           "\tCLF metal3 - ( 50 50 ) ( * 500 )\n",
                           "\tVIA via2_5 ( 50 500 ) ORIENT 6\n",
                           "\tRECT metal4 FLEXIBLE FEED ( 0 0 ) ( 200 200 )\n",
                           "\tVIA via1_4 ( 100 100 ) ARRAY 3 1\n  + FIXED\n\tCLF metal2 - ( 0 0 ) ( * 300 )\n"})
    EXPECT_NE(t1.find(line), std::string::npos) << line;
  Yrouting_delete_areas(nullptr);
  ASSERT_EQ(Ywiring_read(o1.c_str(), 0, 0), 0) << heard();
  EXPECT_EQ(heard(), "");
  Yrouting_write(o2.c_str(), 2000, 0);
  // The files are compared, not store(), because describe() leaves out the flags, the via
  // orientation and the array size, and the two groups of _001_ would share one key.
  EXPECT_EQ(ztest::read_file(o2), t1);
}

// A wire whose points end differently keeps each point's extension through
// the routing file, where it is written flush with every point's own; points
// that end as the wire's shape says keep none.  A path's VIRTUAL starts a
// new wire of its layer at the next point.
TEST_F(WiringTest, PointExtensionsAndVirtualPointsRoundTripThroughTheRoutingFile) {
  // Gives the extension in effect at each point, then "own" if the wire carries its own list of
  // extensions instead of relying on its shape.
  auto extensions = [](const RoutingObject *w) {
    std::string text;
    for (int i = 1; i <= w->wire.count; i++) text += " " + std::to_string(static_cast<int>(Yrouting_wire_point_ext(w, i)));
    return text + (w->wire.ext ? " own" : "");
  };
  // Finds the first group of a net by its netlist name and returns the head of its object list. It
  // needs a current area, and the answer is null both for an absent net and for an empty group.
  auto objects = [](const char *net) -> const RoutingObject * {
    for (int i = 1; i <= YroutingG->num_nets; i++)
      for (const RoutingGroup *g = YroutingG->nets[i]; g; g = g->next)
        if (!strcmp(netarrayG[g->net]->name, net)) return g->objects;
    return nullptr;
  };
  Yrouting_init("chip", YROUTING_AREA_UNDETERMINED, 0);
  Yrouting_frame(0, 0, 5000, 5000);
  ASSERT_NE(Yrouting_net_group("_000_", 0, 0), nullptr);
  RoutingObject *wire = Yrouting_wire_init("metal2", YROUTING_WIRE_EXT);
  Yrouting_wire_width(wire, 14);
  // Half of the width 14 is 7, so the first two points have the same extension in effect. The
  // third has 0, and this difference makes the wire keep a list of its own.
  Yrouting_wire_pt_ext(wire, 100, 200, YROUTING_HALF_WIDTH);
  Yrouting_wire_pt_ext(wire, 100, 900, 7);
  Yrouting_wire_pt_ext(wire, 700, 900, 0);
  // Both extensions are 0, which is what a plain wire has anyway, so no list is kept and the file
  // shows the points without a third number.
  RoutingObject *plain = Yrouting_wire_init("metal3", YROUTING_WIRE);
  Yrouting_wire_pt_ext(plain, 5, 5, 0);
  Yrouting_wire_pt_ext(plain, 5, 50, 0);
  EXPECT_EQ(extensions(wire), " 7 7 0 own");
  EXPECT_EQ(extensions(plain), " 0 0");

  std::string o1 = dir_.file("o1.rte"), o2 = dir_.file("o2.rte");
  Yrouting_write(o1.c_str(), 2000, 0);
  std::string t1 = ztest::read_file(o1);
  // As soon as one point differs, the file gives the extension at each point, here 7, 7 and 0
  // times ten, even where it equals half the width.
  EXPECT_NE(t1.find("\tCLF metal2 - WIDTH 140 ( 1000 2000 70 ) ( * 9000 70 ) ( 7000 * 0 )\n"), std::string::npos) << t1;
  EXPECT_NE(t1.find("\tCLF metal3 - ( 50 50 ) ( * 500 )\n"), std::string::npos) << t1;
  Yrouting_delete_areas(nullptr);
  ASSERT_EQ(Ywiring_read(o1.c_str(), 0, 0), 0) << heard();
  EXPECT_EQ(heard(), "");
  Yrouting_write(o2.c_str(), 2000, 0);
  EXPECT_EQ(ztest::read_file(o2), t1);
  ASSERT_NE(objects("_000_"), nullptr);
  EXPECT_EQ(extensions(objects("_000_")), " 7 7 0 own");

  Yrouting_delete_areas(nullptr);
  // Without a UNITS statement one DEF unit is 2 internal units. VIRTUAL leaves a gap between 100
  // and 300, so the result is two wires, 0 to 200 and 600 to 800, and the extension 5 on the last
  // point becomes 10.
  ASSERT_EQ(read_text("DESIGN chip ;\nNETS 1 ;\n"
                      "- pa + ROUTED metal1 ( 0 0 ) ( 100 * ) VIRTUAL ( 300 0 ) ( 400 * 5 ) ;\n"
                      "END NETS\n",
                      YWIRING_CREATE_NETS),
            0);
  EXPECT_EQ(store(), (std::map<std::string, std::vector<std::string>>{
                         {"pa", {"W2 metal1 0,0 200,0", "W2 metal1 600,0 800,0"}}}));
  ASSERT_NE(objects("pa"), nullptr);
  EXPECT_EQ(extensions(objects("pa")->next), " 0 10 own");
}

// A group without objects, and a design net whose name carries a group
// suffix (no-groups mode), come back from the routing file as they were.
TEST_F(WiringTest, EmptyGroupsAndSuffixedNamesRoundTripThroughTheRoutingFile) {
  // The whole text "xdata:4" is the name of a design net here, so the 4 must not be taken for a
  // group number of a net xdata.
  Ystructure_add_signal("xdata:4");
  Yrouting_init("chip", YROUTING_AREA_UNDETERMINED, 0);
  Yrouting_frame(0, 0, 5000, 5000);
  ASSERT_NE(Yrouting_net_group("xdata", 4, 0), nullptr);
  // The test has not set this mode itself; SetUp turned it off, and an argument of -1 asks for the
  // current value.
  ASSERT_EQ(Yrouting_net_nogroups(-1), 1);
  RoutingObject *wire = Yrouting_wire_init("metal2", YROUTING_WIRE);
  for (auto [x, y] : {std::pair{0, 0}, {0, 30}}) Yrouting_wire_pt(wire, x, y, 3);
  ASSERT_NE(Yrouting_net_group("_002_", 0, 0), nullptr);  // no objects
  const auto before = store();
  ASSERT_EQ(before.count("_002_"), 1u);

  std::string o1 = dir_.file("o1.rte"), o2 = dir_.file("o2.rte");
  Yrouting_write(o1.c_str(), 2000, 0);
  std::string t1 = ztest::read_file(o1);
  EXPECT_NE(t1.find(" - xdata:4\n"), std::string::npos) << t1;
  EXPECT_NE(t1.find(" - _002_\n"), std::string::npos) << t1;
  Yrouting_delete_areas(nullptr);
  // The mode goes back to off so that the read has to cope with the suffixed name without help
  // from the earlier calls.
  Yrouting_net_nogroups(0);
  ASSERT_EQ(Ywiring_read(o1.c_str(), 0, 0), 0) << heard();
  EXPECT_EQ(heard(), "");
  // Map equality also demands the entry of _002_ with no lines: an empty group that got lost would
  // fail here.
  EXPECT_EQ(store(), before);
  Yrouting_write(o2.c_str(), 2000, 0);
  EXPECT_EQ(ztest::read_file(o2), t1);

  // An unwired net the design lacks makes nothing and says nothing.
  Yrouting_delete_areas(nullptr);
  // The net has no wiring, so nothing is refused and no message appears, unlike the wired unknown
  // net in RefusedNetsDropTheirWiring.
  ASSERT_EQ(read_text("DESIGN chip ;\nUNITS DISTANCE MICRONS 2000 ;\nNETS 1 ;\n- nosuchnet ;\nEND NETS\n", 0), 0);
  EXPECT_EQ(heard(), "");
  EXPECT_TRUE(store().empty());
}

TEST_F(WiringTest, RecoveredSyntaxErrorsFailTheRead) {
  // ORIENT 9 is the error. The reader recovers from it and goes on, yet answers 1, so that a
  // caller can tell a partial read from a full one.
  ASSERT_EQ(read_text("DESIGN chip ;\nUNITS DISTANCE MICRONS 2000 ;\nNETS 2 ;\n"
                      "- _000_ + ROUTED VIA via1_4 ( 0 0 ) ORIENT 9 ;\n"
                      "- _001_ + ROUTED metal2 ( 0 0 ) ( 0 1000 ) ;\nEND NETS\n",
                      0),
            1);
  EXPECT_NE(heard().find("problem reading file"), std::string::npos);
  // The read went on with the next net.
  EXPECT_EQ(store()["_001_"], std::vector<std::string>{"W2 metal2 0,0 0,100"});
}

TEST_F(WiringTest, ComponentsArePlacedCreatedOrSkipped) {
  // INV_X1 is 76 wide and 280 high.
  struct Case {
    const char *prefix;
    int flags;
    bool feed_created;
  } cases[] = {{"p", 0, true}, {"q", YWIRING_SKIP_FEEDS, false}};
  // Instances stay in the shared database after a read, so each pass needs its own name prefix;
  // otherwise the second pass would find the feed cell created by the first.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    std::string p = c.prefix;
    std::string def = "DESIGN chip ;\nUNITS DISTANCE MICRONS 2000 ;\nCOMPONENTS 4 ;\n"
                      "- " + p + "a INV_X1 + PLACED ( 1000 2000 ) N ;\n"
                      "- " + p + "b INV_X1 + PLACED ( 1000 2000 ) FE ;\n"
                      "- " + p + "f FEEDY + PLACED ( 0 0 ) N ;\n"
                      "- " + p + "m NO_SUCH_CELL + PLACED ( 0 0 ) N ;\n"
                      "END COMPONENTS\nEND DESIGN\n";
    int before = numinstsG;
    ASSERT_EQ(read_text(def, c.flags), 0);
    EXPECT_EQ(heard(), "");
    YINST *a = Ystructure_inst_find((p + "a").c_str()), *b = Ystructure_inst_find((p + "b").c_str());
    ASSERT_TRUE(a && b);
    // N keeps the cell upright: the corner 1000, 2000 is 100, 200 internally, and half of 76 by
    // 280 is added.
    EXPECT_EQ(std::make_pair(a->x, a->y), std::make_pair(100.0 + 38, 200.0 + 140));
    // FE lays the cell on its side, so width and height change places in the offset: 140 in x and
    // 38 in y.
    EXPECT_EQ(std::make_pair(b->x, b->y), std::make_pair(100.0 + 140, 200.0 + 38));
    EXPECT_EQ(b->orient, 4);
    EXPECT_NE(a->flags & YWIRING_INST_CREATED, 0);
    EXPECT_EQ(Ystructure_inst_find((p + "f").c_str()) != nullptr, c.feed_created);
    // An unknown cell type is skipped without a message, and the read still answers 0.
    EXPECT_EQ(Ystructure_inst_find((p + "m").c_str()), nullptr);
    // The instance array was rebuilt with the new instances.
    EXPECT_EQ(numinstsG, before + (c.feed_created ? 3 : 2));
    // The instance array is counted from 1, so the search covers the entries 1 to numinstsG.
    EXPECT_NE(std::find(instarrayG + 1, instarrayG + numinstsG + 1, b), instarrayG + numinstsG + 1);
  }
}

TEST_F(WiringTest, RowStatementsAndRowComponentsMoveRows) {
  Yblk_init();
  Yblk_rows(2);
  Yblk_newrow(0, 0, 1000, 280, 0);
  Yblk_newrow(0, 280, 1000, 560, 0);
  Yblk_end();
  // The number in ICRn picks the row, counted from 1. ICR0 is thus invalid and ICR9 is beyond the
  // two rows, while ROW_1 has another kind of name and is passed over silently.
  const std::string def =
      "DESIGN chip ;\nUNITS DISTANCE MICRONS 2000 ;\n"
      "ROW ICR1 ICR1 100 200 FS DO 10 BY 1 STEP 500 0 ;\n"
      "ROW ICR0 ICR0 0 0 N DO 1 BY 1 STEP 10 10 ;\n"
      "ROW ICR9 ICR9 0 0 N DO 1 BY 1 STEP 10 10 ;\n"
      "ROW ROW_1 core 0 0 N DO 1 BY 1 STEP 10 10 ;\n"
      "COMPONENTS 1 ;\n- ICR2 ICROW:core + PLACED ( 3000 5000 ) S ;\nEND COMPONENTS\n";
  for (int flags : {0, int(YWIRING_KEEP_ROW_ORIENT)}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(read_text(def, flags), 0);
    EXPECT_EQ(heard(), "ERROR[wiring_row_info]:Invalid row name:ICR0\n"
                       "ERROR[wiring_row_info]:Row out of bounds:9 rowname:ICR9\n");
    YBLOCK *r1 = barrayG[1], *r2 = barrayG[2];
    // Ten sites of 500 DEF units make 5000, or 500 internal units, so the row runs from 10 to 510
    // with its centre at 260. The step in y is 0, so top equals bottom.
    EXPECT_EQ((std::vector<double>{r1->left, r1->bottom, r1->right, r1->top, r1->cx, r1->cy}),
              (std::vector<double>{10, 20, 510, 20, 260, 20}));
    EXPECT_EQ(r1->orient, 1);
    // The row component keeps the row's length and height.
    EXPECT_EQ((std::vector<double>{r2->left, r2->bottom, r2->right, r2->top, r2->cx, r2->cy}),
              (std::vector<double>{300, 500, 1300, 780, 800, 640}));
    EXPECT_EQ(r2->orient, flags ? 0 : 3);
    // Puts the orientation back to 0, because the second pass expects the flag to keep that value
    // and not the 3 set by the first.
    barrayG[2]->orient = 0;
  }
  // The rows of a routing file come back where they were.
  auto rows = [] {
    std::vector<double> v;
    for (int i = 1; i <= numRowsG; i++) {
      const YBLOCK *r = barrayG[i];
      v.insert(v.end(), {r->left, r->bottom, r->right, r->top, r->cx, r->cy, double(r->orient)});
    }
    return v;
  };
  std::vector<double> written = rows();
  std::string file = dir_.file("rows.def");
  Yrouting_write(file.c_str(), 2000, YROUTING_WR_ROWS);
  // Spoils two of the stored values, so the comparison below passes only if the read sets them
  // again.
  for (int i = 1; i <= numRowsG; i++) barrayG[i]->left = barrayG[i]->cx = 0;
  ASSERT_EQ(Ywiring_read(file.c_str(), 0, 0), 0);
  EXPECT_EQ(rows(), written);
}

TEST_F(WiringTest, NetNamesSplitAtTheLastSeparator) {
  struct Case {
    const char *name;
    int sep;
    const char *base;
    int group;
  } cases[] = {
      {"clk:3", ':', "clk", 3}, {"a:b:12", ':', "a:b", 12}, {"clk", ':', "clk", 0},
      {"bus:a", ':', "bus:a", 0}, {"net:", ':', "net:", 0}, {"n.7", '.', "n", 7},
  };
  // A split needs a number after the last separator. "a:b:12" gives a:b and 12, whereas "bus:a"
  // and "net:" stay whole, with group 0.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ywiring_sep_char(c.sep);
    std::string text = c.name;
    char *base = nullptr;
    EXPECT_EQ(Ywiring_net_name(text.data(), &base), c.group);
    EXPECT_STREQ(base, c.base);
  }
  // An argument of 0 asks for the separator in use, which is the one from the last case.
  EXPECT_EQ(Ywiring_sep_char(0), '.');
}

TEST_F(WiringTest, NetGroupsComeFromTheNameOrFromGroup) {
  // An explicit GROUP switches off the splitting of the name: "xclk:3" alone is group 3 of xclk,
  // but "xclk:3 GROUP 2" is group 2 of a net called xclk:3.
  ASSERT_EQ(read_text("DESIGN chip ;\nUNITS DISTANCE MICRONS 2000 ;\nNETS 3 ;\n"
                      "- xclk:3 + ROUTED metal2 ( 0 0 ) ( 0 1000 ) ;\n"
                      "- xclk:3 GROUP 2 + ROUTED metal2 ( 10 0 ) ( 10 1000 ) ;\n"
                      "- bus:a + FIXED metal2 ( 20 0 ) ( 20 1000 ) ;\nEND NETS\n",
                      YWIRING_CREATE_NETS),
            0);
  EXPECT_EQ(store(), (std::map<std::string, std::vector<std::string>>{
                         {"xclk#3", {"W2 metal2 0,0 0,100"}},
                         {"xclk:3#2", {"W2 metal2 1,0 1,100"}},
                         {"bus:a", {"W2 metal2 2,0 2,100"}},
                     }));
  // The net already exists by now, so adding it again serves to look up its number.
  EXPECT_EQ(YroutingG->nets[Ystructure_add_signal("bus:a")]->fixed, 1u);
  EXPECT_EQ(Yrouting_net_create(-1), 1);
}

TEST_F(WiringTest, PathsChangeLayerAtViasAndKeepTheirShape) {
  int metal3 = Yreadpar_layer2id("metal3");
  // No UNITS: a DEF unit is scale / 100 = 2 internal units.
  // After a via off the path's layer, or one of no known name, the path's
  // layer is unknown: its rest, vias too, waits for the next NEW.
  ASSERT_EQ(read_text("DESIGN chip ;\nNETS 3 ;\n"
                      "- pa + ROUTED metal1 ( 0 0 ) via1_4 ( * 100 ) ( 50 * )\n"
                      "  NEW metal2 ( 0 0 50 ) ( 10 0 )\n"
                      "  NEW metal3 ( 5 5 ) via1_4 ( 5 20 )\n"
                      "  RECT metal4 ( 0 0 ) ( 10 20 ) ;\n"
                      "- pb + ROUTED metal4 ( 0 0 ) VIA via2_5 ( 7 8 ) ;\n"
                      "- pc + ROUTED metal1 ( 0 0 ) ( 10 * ) nosuch ( * 100 ) via1_4 ( 50 * )\n"
                      "  NEW metal2 ( 1 1 ) ( 1 9 ) ;\n"
                      "END NETS\n",
                      YWIRING_CREATE_NETS),
            0);
  // The line numbers in these messages count lines of the text above, so moving its line breaks
  // changes the expected result.
  EXPECT_EQ(heard(), "ERROR[wire_change_layer]:Incorrect def layer for via:via1_4 on layer:" + std::to_string(metal3) +
                         " at line 5: the rest of its path up to the next NEW is dropped.\n"
                         "ERROR[wire_change_layer]:Unknown via:nosuch at line 8: it and the rest of its path up to "
                         "the next NEW are dropped.\n");
  // A VIA statement, as in pb, stands at its own position and leaves the path alone. In pc the
  // unknown via is dropped with what follows it, but the wire before it and the path after NEW
  // remain.
  EXPECT_EQ(store(), (std::map<std::string, std::vector<std::string>>{
                         {"pa",
                          {"V via1_4 0,0", "W2 metal2 0,0 0,200 100,200", "W6 metal2 0,0 20,0",
                           "V via1_4 10,10", "R metal4 0,0 20,40"}},
                         {"pb", {"V via2_5 14,16"}},
                         {"pc", {"W2 metal1 0,0 20,0", "W2 metal2 2,2 2,18"}},
                     }));
}

TEST_F(WiringTest, RefusedNetsDropTheirWiring) {
  // Net creation is off, so "nowhere" is refused. Its wires, via and rectangle cause a single
  // message, and the read still answers 0.
  ASSERT_EQ(read_text("DESIGN gcd ;\nUNITS DISTANCE MICRONS 2000 ;\nNETS 2 ;\n"
                      "- _000_ + ROUTED metal2 ( 0 0 ) ( 0 1000 ) ;\n"
                      "- nowhere + ROUTED metal2 ( 0 1000 ) ( 500 * ) VIA via1_4 ( 0 0 ) "
                      "RECT metal1 ( 0 0 ) ( 10 10 ) NEW metal3 ( 9 9 ) ( 90 * ) ;\n"
                      "END NETS\n",
                      0),
            0);
  EXPECT_EQ(heard(), "ERROR[Yrouting_net_group]:bad net:nowhere\n");
  // The refused net comes after a good one, so this also shows that its objects did not end up in
  // the group of _000_.
  EXPECT_EQ(store(), (std::map<std::string, std::vector<std::string>>{
                         {"_000_", {"W2 metal2 0,0 0,100"}},
                     }));
}

TEST_F(WiringTest, MissingFileIsReported) {
  EXPECT_EQ(Ywiring_read(dir_.file("none.def").c_str(), 0, 0), -1);
  EXPECT_NE(heard(), "");
}

}  // namespace
