// The routing store: areas and their modes, net-group selection, objects and
// points, via-array decomposition, object output in both forms and the
// routing file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "rows.h"
#include "test_yrouting_testkit.h"
#include "timing.h"
#include "ymalloc.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using routingtest::RoutingTest;

int count_areas() {
  int n = 0;
  for (RoutingArea *a = YroutingG; a; a = a->next) ++n;
  return n;
}

int count_objects(const RoutingGroup *group) {
  int n = 0;
  for (const RoutingObject *o = group ? group->objects : nullptr; o; o = o->next) ++n;
  return n;
}

// ---------------------------------------------------------------- areas

TEST_F(RoutingTest, AreaModeFromTheNameSuffix) {
  struct Case {
    const char *name;
    int mode;
    const char *stored;
    int expected;
  };
  const Case cases[] = {
      {"chip_R3", -2, "chip_R3", 3},      {"chip_TOP", -2, "chip_TOP", -1},
      {"chip_x", -2, "chip_x", -2},       {"chip_entire", -2, "chip_entire", 0},
      {"CHIP_Pads", -2, "CHIP_Pads", -4}, {"a_b_7", -2, "a_b_7", 7},
      {"chip_R0", -2, "chip_R0", -2},     {"chip", -2, "chip", -2},
      {"chip_3", 5, "chip_3", 5},         {nullptr, 4, "unknown", -2},
  };
  for (const Case &c : cases) {
    RoutingArea *area = Yrouting_init(c.name, c.mode, 0);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area, YroutingG);
    EXPECT_STREQ(area->name, c.stored);
    EXPECT_EQ(area->mode, c.expected) << (c.name ? c.name : "null");
    EXPECT_EQ(area->origin_x, 0.0);
    EXPECT_GE(area->num_nets, numnetsG);  // made while the design has nets
  }
  EXPECT_EQ(Yrouting_init("chip", 0, 3), nullptr);
  EXPECT_THAT(heard(), HasSubstr("Unknown mode.\n"));
}

TEST_F(RoutingTest, ReusingAnAreaByNameAndMode) {
  RoutingArea *top = Yrouting_init("chip_top", -2, 0);
  ASSERT_NE(Yrouting_net_group("n1", 0, 0), nullptr);
  Yrouting_via("via12", 0, 0, 0);
  ASSERT_NE(Yrouting_net_group("n1", 2, 0), nullptr);
  Yrouting_via("via12", 5, 5, 0);
  RoutingArea *other = Yrouting_init("other", 0, 0);
  const int n1 = SAtime_net_index("n1");

  // whence 2: the same area, at the head, nothing deleted.
  EXPECT_EQ(Yrouting_init("CHIP_TOP", -2, 2), top);
  EXPECT_EQ(YroutingG, top);
  EXPECT_EQ(top->next, other);
  int groups = 0;
  for (RoutingGroup *g = top->nets[n1]; g; g = g->next) ++groups;
  EXPECT_EQ(groups, 2);
  // Another mode is another area.
  EXPECT_NE(Yrouting_init("chip_top", 0, 2), top);
  // whence 1: the numbered groups are deleted, group 0 stays.
  EXPECT_EQ(Yrouting_init("chip_top", -2, 1), top);
  ASSERT_NE(top->nets[n1], nullptr);
  EXPECT_EQ(top->nets[n1]->group, 0);
  EXPECT_EQ(top->nets[n1]->next, nullptr);
  EXPECT_EQ(count_objects(top->nets[n1]), 1);
  // whence 0 always makes a new one.
  EXPECT_NE(Yrouting_init("chip_top", -2, 0), top);
  EXPECT_EQ(count_areas(), 4);
  Yrouting_delete_areas(top);
  EXPECT_EQ(count_areas(), 3);
  for (RoutingArea *a = YroutingG; a; a = a->next) EXPECT_NE(a, top);
}

TEST_F(RoutingTest, OriginAndFrameOfTheCurrentArea) {
  Yrouting_origin(1, 2, YROUTING_ORIGIN_PROGRAM);  // no area: nothing
  Yrouting_init("a", 0, 0);
  Yrouting_origin(10, 20, YROUTING_ORIGIN_PROGRAM);
  Yrouting_frame(0, 0, 100, 50);
  EXPECT_EQ(YroutingG->origin_mode, YROUTING_ORIGIN_PROGRAM);
  EXPECT_EQ(YroutingG->frame_x2, 100.0);
  YroutingG->relative = 1;  // a frame given relative to the origin
  Yrouting_frame(0, 0, 100, 50);
  EXPECT_EQ(YroutingG->frame_x1, 10.0);
  EXPECT_EQ(YroutingG->frame_y2, 70.0);
}

// ---------------------------------------------------------------- net groups

TEST_F(RoutingTest, NetGroupSelection) {
  Yrouting_init("chip", 0, 0);
  RoutingGroup *plain = Yrouting_net_group("n1", 0, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(static_cast<int>(plain->net), SAtime_net_index("n1"));
  EXPECT_EQ(Yrouting_net_group("n1", 0, 0), plain);
  RoutingGroup *fixed = Yrouting_net_group("n1", 0, 1);
  RoutingGroup *second = Yrouting_net_group("n1", 2, 0);
  EXPECT_NE(fixed, plain);
  EXPECT_NE(second, plain);
  EXPECT_EQ(YroutingG->nets[plain->net], second);  // new groups go to the head
  EXPECT_EQ(fixed->fixed, 1u);

  // "name:group" names a net of the design: the store's names carry groups.
  EXPECT_EQ(Yrouting_net_nogroups(-1), 0);
  RoutingGroup *clk = Yrouting_net_group("clk", 3, 0);
  ASSERT_NE(clk, nullptr);
  EXPECT_EQ(static_cast<int>(clk->net), SAtime_net_index("clk:3"));
  EXPECT_EQ(Yrouting_net_nogroups(-1), 1);
}

TEST_F(RoutingTest, NetsMissingFromTheDesign) {
  Yrouting_init("chip", 0, 0);
  ASSERT_NE(Yrouting_net_group("n1", 0, 0), nullptr);
  // Refused: the wiring that follows is dropped, not filed with n1.
  EXPECT_EQ(Yrouting_net_group("nosuch", 0, 0), nullptr);
  EXPECT_THAT(heard(), HasSubstr("bad net:nosuch\n"));
  EXPECT_EQ(Yrouting_wire_init("m1", YROUTING_WIRE), nullptr);
  EXPECT_EQ(Yrouting_via("via12", 0, 0, 0), nullptr);
  EXPECT_EQ(Yrouting_object(), nullptr);
  EXPECT_EQ(count_objects(YroutingG->nets[SAtime_net_index("n1")]), 0);

  // Deferred: kept by name in the area, the design is left alone.
  Yrouting_defer_routing(1);
  RoutingGroup *later = Yrouting_net_group("later", 4, 1);
  ASSERT_NE(later, nullptr);
  EXPECT_STREQ(later->name, "later");
  EXPECT_EQ(later->group, 4);
  EXPECT_EQ(Yrouting_net_group("later", 4, 1), later);
  EXPECT_NE(Yrouting_via("via12", 0, 0, 0), nullptr);
  EXPECT_EQ(SAtime_net_index("later"), 0);
  Yrouting_defer_routing(0);

  // Created: the net is added and the area's vector grows to cover it.
  Yrouting_net_create(1);
  const int size = YroutingG->num_nets;
  RoutingGroup *made = Yrouting_net_group("made_by_routing", 0, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<int>(made->net), SAtime_net_index("made_by_routing"));
  EXPECT_GE(YroutingG->num_nets, static_cast<int>(made->net));
  EXPECT_GE(YroutingG->num_nets, size);
  EXPECT_EQ(YroutingG->nets[made->net], made);
}

// ---------------------------------------------------------------- objects

TEST_F(RoutingTest, ObjectsKeepTheirOrderAcrossGroups) {
  Yrouting_init("chip", 0, 0);
  RoutingGroup *a = Yrouting_net_group("n1", 0, 0);
  Yrouting_via("via12", 1, 0, 0);
  RoutingGroup *b = Yrouting_net_group("n2", 0, 0);
  Yrouting_via("via12", 2, 0, 0);
  Yrouting_net_group("n1", 0, 0);
  Yrouting_via("via12", 3, 0, 0);
  Yrouting_group_cleanup();  // the last-object table is gone: the list is walked
  Yrouting_net_group("n1", 0, 0);
  RoutingObject *wire = Yrouting_wire_init("m2", YROUTING_WIRE);
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(Yrouting_object(), wire);
  EXPECT_EQ(wire->wire.layer, 2);
  EXPECT_EQ(wire->wire.width, -1.0);
  std::vector<double> xs;
  for (RoutingObject *o = a->objects; o && o->flags == YROUTING_VIA; o = o->next) xs.push_back(o->via.x);
  EXPECT_EQ(xs, (std::vector<double>{1, 3}));
  EXPECT_EQ(count_objects(a), 3);
  EXPECT_EQ(count_objects(b), 1);

  // A group given explicitly.
  RoutingObject *extra = Yrouting_wire_addto_group(b, 1, YROUTING_RECT);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(b->objects->next, extra);
  EXPECT_EQ(Yrouting_wire_addto_group(nullptr, 1, YROUTING_RECT), nullptr);
  Yrouting_group_init(b, extra);
  Yrouting_via("via12", 4, 0, 0);  // the current group is still n1
  EXPECT_EQ(count_objects(a), 4);
}

TEST_F(RoutingTest, WirePointModes) {
  Yrouting_init("chip", 0, 0);
  Yrouting_net_group("n1", 0, 0);
  RoutingObject *w = Yrouting_wire_init("m1", YROUTING_WIRE);
  EXPECT_EQ(Yrouting_wire_pt(nullptr, 9, 9, 1), 0);
  EXPECT_THAT(heard(), HasSubstr("Invalid y point.\n"));
  EXPECT_EQ(Yrouting_wire_pt(w, 9, 9, 2), 0);
  EXPECT_THAT(heard(), HasSubstr("Invalid x point.\n"));
  EXPECT_EQ(Yrouting_wire_pt(nullptr, 5, 7, 3), 1);
  EXPECT_EQ(Yrouting_wire_pt(w, 9, 0, 1), 1);  // y repeated
  EXPECT_EQ(Yrouting_wire_pt(w, 0, 2, 2), 1);  // x repeated
  for (int i = 0; i < 10; ++i) Yrouting_wire_pt(w, i, i, 3);  // the vectors grow
  ASSERT_EQ(w->wire.count, 13);
  EXPECT_EQ(w->wire.x[2], 9.0);
  EXPECT_EQ(w->wire.y[2], 7.0);
  EXPECT_EQ(w->wire.x[3], 9.0);
  EXPECT_EQ(w->wire.y[3], 2.0);
  EXPECT_EQ(w->wire.x[13], 9.0);
  EXPECT_EQ(Yrouting_wire_width(nullptr, 4), 1);
  EXPECT_EQ(Yrouting_wire_layer(nullptr, "m2"), 1);
  EXPECT_EQ(w->wire.width, 4.0);
  EXPECT_EQ(w->wire.layer, 2);

  // A rectangle replaces the points by its corners; a via is no wire.
  EXPECT_EQ(Yrouting_wire_keepout(w, 0, 0, 10, 10), 1);
  EXPECT_EQ(w->flags, YROUTING_KEEPOUT);
  EXPECT_EQ(w->wire.count, 2);
  RoutingObject *via = Yrouting_via("via12", 0, 0, 0);
  EXPECT_EQ(Yrouting_wire_pt(via, 1, 1, 3), 0);
  EXPECT_EQ(Yrouting_wire_rect(via, 0, 0, 1, 1), 0);
}

// Stored objects hold no more than they need: every via of a name shares
// one copy of it, and a wire of two points has room for two.
TEST_F(RoutingTest, ViasShareTheirNameAndWiresTakeWhatTheyHold) {
  Yrouting_init("chip", 0, 0);
  Yrouting_net_group("n1", 0, 0);
  std::string name = "via12";
  RoutingObject *a = Yrouting_via(name.c_str(), 0, 0, 0);
  name[4] = '3';
  RoutingObject *c = Yrouting_via(name.c_str(), 1, 1, 0);
  name[4] = '2';
  Yrouting_net_group("n2", 0, 0);
  RoutingObject *b = Yrouting_via_array(name.c_str(), 2, 2, 0, 2, 2);
  EXPECT_STREQ(a->via.name, "via12");
  EXPECT_STREQ(c->via.name, "via13");
  EXPECT_EQ(a->via.name, b->via.name);

  RoutingObject *w = Yrouting_wire_init("m1", YROUTING_WIRE);
  Yrouting_wire_pt(w, 0, 0, 3);
  Yrouting_wire_pt(w, 0, 10, 3);
  EXPECT_LT(Yvector_block_size(w->wire.x, 1, sizeof(double)), 4 * static_cast<long>(sizeof(double)));
  EXPECT_LT(Yvector_block_size(w->wire.y, 1, sizeof(double)), 4 * static_cast<long>(sizeof(double)));
}

// ---------------------------------------------------------------- via arrays

struct Piece {
  double x1, y1, x2, y2;
  int layer;
  bool operator==(const Piece &) const = default;
};

void collect(const double r[4], int layer, void *data) {
  static_cast<std::vector<Piece> *>(data)->push_back({r[0], r[1], r[2], r[3], layer});
}

TEST_F(RoutingTest, ViaArrayDecomposition) {
  Yrouting_init("chip", 0, 0);
  Yrouting_net_group("n1", 0, 0);
  const int cut = Yreadpar_layer2id("cut12");
  auto pieces = [](RoutingObject *via, double dx) {
    std::vector<Piece> out;
    Yrouting_decompose_via_array(via, dx, 0, collect, &out);
    return out;
  };
  auto cuts = [&](const std::vector<Piece> &all) {
    std::vector<std::pair<double, double>> centres;
    for (const Piece &p : all)
      if (p.layer == cut) centres.emplace_back((p.x1 + p.x2) / 2, (p.y1 + p.y2) / 2);
    return centres;
  };
  using Centres = std::vector<std::pair<double, double>>;

  // Pitches from the cut's spacing: 4 + 6 across, 4 + 16 up.
  RoutingObject *array = Yrouting_via_array("via12", 0, 0, 0, 2, 3);
  std::vector<Piece> all = pieces(array, 0);
  EXPECT_EQ(cuts(all), (Centres{{-5, -20}, {-5, 0}, {-5, 20}, {5, -20}, {5, 0}, {5, 20}}));
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[6], (Piece{-8, -23, 8, 23, 1}));  // the metal covers every cut
  EXPECT_EQ(all[7], (Piece{-8, -23, 8, 23, 2}));
  EXPECT_EQ(all[0], (Piece{-7, -22, -3, -18, cut}));

  // Turned by 90 degrees the columns step along y; an offset moves it all.
  RoutingObject *turned = Yrouting_via_array("via12", 0, 0, 4, 2, 3);
  EXPECT_EQ(cuts(pieces(turned, 100)),
            (Centres{{80, -5}, {80, 5}, {100, -5}, {100, 5}, {120, -5}, {120, 5}}));

  // A via-rule spacing decides before the cut's spacing.
  Yrules_viarule_spacing("via12", 30, 40);
  EXPECT_EQ(cuts(pieces(array, 0)),
            (Centres{{-15, -40}, {-15, 0}, {-15, 40}, {15, -40}, {15, 0}, {15, 40}}));

  // A single via is no array.
  EXPECT_TRUE(pieces(Yrouting_via("via12", 0, 0, 0), 0).empty());
}

// ---------------------------------------------------------------- object output

class OutputTest : public RoutingTest {
 protected:
  void SetUp() override {
    RoutingTest::SetUp();
    Yrouting_init("chip", 0, 0);
    group_ = Yrouting_net_group("n1", 0, 0);
  }
  RoutingObject *wire(int shape, std::initializer_list<std::pair<double, double>> points,
                      double width = -1.0, const char *layer = "m1") {
    RoutingObject *w = Yrouting_wire_init(layer, shape);
    for (auto [x, y] : points) Yrouting_wire_pt(w, x, y, 3);
    if (width != -1.0) Yrouting_wire_width(w, width);
    return w;
  }
  RoutingObject *rect(double x1, double y1, double x2, double y2, const char *layer = "m1") {
    RoutingObject *r = Yrouting_wire_init(layer, YROUTING_RECT);
    Yrouting_wire_rect(r, x1, y1, x2, y2);
    return r;
  }
  RoutingGroup *group_ = nullptr;
};

TEST_F(OutputTest, WiresWithStarsAndLineBreaks) {
  wire(YROUTING_WIRE, {{0, 0}, {0, 10}, {20, 10}});
  EXPECT_EQ(objects(group_), "\tCLF m1 - ( 0 0 ) ( * 10 ) ( 20 * )\n");

  Yrouting_delete_nets(YroutingG, 1);
  Yrouting_net_group("n1", 0, 0);
  group_ = YroutingG->nets[SAtime_net_index("n1")];
  // Four points fill the first line (20 + 4 x 16 > 80), five after a
  // WIDTH text, whose length starts the count.
  wire(YROUTING_WIRE, {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {30, 20}});
  wire(YROUTING_WIRE_EXT | YROUTING_FLEXIBLE, {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {30, 20}},
       4);
  EXPECT_EQ(objects(group_),
            "\tCLF m1 - ( 0 0 ) ( 10 * ) ( * 10 ) ( 20 * )\n ( * 20 ) ( 30 * )\n"
            "\tCLF m1 + FLEXIBLE WIDTH 4 ( 0 0 ) ( 10 * ) ( * 10 ) ( 20 * ) ( * 20 )\n ( 30 * )\n");
}

TEST_F(OutputTest, RectanglesViasAndOffsets) {
  rect(10, 20, 0, 0);
  rect(0, 0, 0, 20);
  rect(0, 5, 10, 5);
  rect(3, 3, 3, 3);
  Yrouting_via("via12", 10, 20, 0);
  Yrouting_via_array("via12", 0, 0, 4, 2, 3);
  Yrouting_via("nosuch", 0, 0, 0);
  EXPECT_EQ(objects(group_),
            "\tRECT m1 ( 0 0 ) ( 10 20 )\n"
            "\tRECT m1 ( 0 0 ) ( * 20 )\n"
            "\tRECT m1 ( 0 5 ) ( 10 * )\n"
            "\tRECT m1 ( 3 3 ) ( * 3 )\n"
            "\tVIA via12 ( 10 20 )\n"
            "\tVIA via12 ( 0 0 ) ARRAY 2 3 ORIENT 4\n");
  EXPECT_THAT(heard(), HasSubstr("Problem with referencing via layers for via:nosuch\n"));
  // Coordinates are written relative to the offset.
  EXPECT_THAT(objects(group_, 0, 10, -5), HasSubstr("\tRECT m1 ( -10 5 ) ( 0 25 )\n"));
  // A rectangle must hold two corners.
  RoutingObject *bad = Yrouting_wire_init("m1", YROUTING_RECT);
  Yrouting_wire_pt(bad, 0, 0, 3);
  objects(group_);
  EXPECT_THAT(heard(), HasSubstr("Unexpected number of points\n"));
}

TEST_F(OutputTest, FeedAndKeepoutRectanglesAreWritten) {
  Yrouting_wire_feed_rect(Yrouting_wire_init("m1", YROUTING_RECT), 0, 0, 4, 4);
  RoutingObject *keep = Yrouting_wire_init("m2", YROUTING_RECT);
  Yrouting_wire_keepout(keep, 10, 0, 0, 10);
  Yrouting_wire_addto_group(group_, 1, 0);  // no shape at all
  EXPECT_EQ(objects(group_),
            "\tRECT m1 FEED ( 0 0 ) ( 4 4 )\n"
            "\tRECT m2 KEEPOUT ( 0 0 ) ( 10 10 )\n");
  EXPECT_THAT(heard(), HasSubstr("Unknown object type:0\n"));
  // DEF wiring has no form for them.
  objects(group_, YROUTING_WR_DEF);
  EXPECT_THAT(heard(), HasSubstr("Unknown object type:8\n"));
}

TEST_F(OutputTest, DefSegments) {
  wire(YROUTING_WIRE, {{0, 0}, {0, 10}});
  wire(YROUTING_WIRE_EXT, {{0, 10}, {5, 10}}, 6, "m2");
  Yrouting_via("via12", 0, 10, 0);
  rect(0, 0, 4, 100);    // as wide as m1's wire: along the middle
  rect(0, 0, 100, 4);
  rect(0, 0, 10, 30);    // the narrow side, a multiple of twice the modifier
  rect(0, 0, 9, 30);     // two segments of width 8 along the edges
  rect(0, 0, 1, 1);      // too small for any segment
  std::string text = written([&](FILE *f) {
    EXPECT_EQ(Yrouting_output_objects(f, 7, group_, YROUTING_WR_DEF, 0, 0, 1, "   + ROUTED"), 0);
  });
  EXPECT_EQ(text,
            "   + ROUTED\tm1 ( 0 0 0 ) ( * 10 0 )\n"
            "\tNEW m2 WIDTH 6 ( 0 10 ) ( 5 * )\n"
            "\tNEW m1 4 ( 0 10 0 ) via12\n"
            "\tNEW m1 4 ( 2 0 0 ) ( * 100 0 )\n"
            "\tNEW m1 4 ( 0 2 0 ) ( 100 * 0 )\n"
            "\tNEW m1 10 ( 5 0 0 ) ( * 30 0 )\n"
            "\tNEW m1 8 ( 4 0 0 ) ( * 30 0 )\n"
            "\tNEW m1 8 ( 5 0 0 ) ( * 30 0 )\n");
  EXPECT_THAT(heard(), HasSubstr("geometry @ (0 0) (1 1)\n\ton layer:m1 net:7 can't be represented in DEF.\n"));
  // A later group of the same net goes on with NEW and no header.
  EXPECT_THAT(written([&](FILE *f) { Yrouting_output_objects(f, 7, group_, YROUTING_WR_DEF, 0, 0, 0, "x"); }),
              Not(HasSubstr("x")));
}

// A file unit of two internal units, as a DEF of 1000 units written from a
// design read at 2000: a narrow side of 5 file units has no centre on the
// file's grid, so it is written as two segments of 4 (one of width 5 would
// be read back half a unit off).
TEST_F(OutputTest, DefSegmentsKeepTheFileGrid) {
  rect(0, 0, 10, 30);
  rect(0, 0, 12, 30);
  Yscale_set(2.0, 0);
  std::string text = written([&](FILE *f) { Yrouting_output_objects(f, 7, group_, YROUTING_WR_DEF, 0, 0, 1, ""); });
  Yscale_set(1.0, 0);
  EXPECT_EQ(text,
            "\tm1 4 ( 2 0 0 ) ( * 15 0 )\n"
            "\tNEW m1 4 ( 3 0 0 ) ( * 15 0 )\n"
            "\tNEW m1 6 ( 3 0 0 ) ( * 15 0 )\n");
}

TEST_F(OutputTest, TheHeaderComesOnlyBeforeAWrittenObject) {
  // Objects that write nothing: a wiring statement holding only the header
  // could not be read back.
  Yrouting_via("nosuch", 0, 0, 0);
  Yrouting_wire_init("m1", YROUTING_RECT);  // no corners
  Yrouting_wire_init("m1", YROUTING_WIRE);  // no points
  struct Case {
    int flags;
    const char *with_via;
  } cases[] = {{0, "  + ROUTED\n\tVIA via12 ( 5 5 )\n"},
               {YROUTING_WR_DEF, "  + ROUTED\n\tm1 4 ( 5 5 0 ) via12\n"}};
  auto output = [&](int flags, int *first) {
    return written(
        [&](FILE *f) { *first = Yrouting_output_objects(f, 1, group_, flags, 0, 0, 1, "  + ROUTED\n"); });
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    int first = -1;
    EXPECT_EQ(output(c.flags, &first), "");
    EXPECT_EQ(first, 1);
  }
  heard();
  Yrouting_via("via12", 5, 5, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    int first = -1;
    EXPECT_EQ(output(c.flags, &first), c.with_via);
    EXPECT_EQ(first, 0);
  }
}

// ---------------------------------------------------------------- routing file

class WriteTest : public RoutingTest {
 protected:
  void SetUp() override {
    RoutingTest::SetUp();
    Yscale_set(100, -1);  // 100 internal units per micron
    RoutingArea *top = Yrouting_init("chip_top", -2, 0);
    Yrouting_origin(100, 50, YROUTING_ORIGIN_PROGRAM);
    Yrouting_frame(0, 0, 2000, 1000);
    Yrouting_net_group("n1", 0, 0);
    RoutingObject *w = Yrouting_wire_init("m1", YROUTING_WIRE);
    for (auto [x, y] : {std::pair{0, 0}, {0, 10}, {20, 10}}) Yrouting_wire_pt(w, x, y, 3);
    Yrouting_net_group("n1", 2, 0);
    Yrouting_via("via12", 10, 10, 0);
    Yrouting_net_group("n2", 0, 1);
    Yrouting_wire_rect(Yrouting_wire_init("m2", YROUTING_RECT), 0, 0, 10, 20);
    Yrouting_init("chip_pads", -2, 0);
    Yrouting_frame(-100, -100, 500, 500);
    Yrouting_net_group("n2", 0, 0);
    Yrouting_via("via12", 0, 0, 0);
    ASSERT_EQ(YroutingG->next, top);
  }
  void TearDown() override {
    Yscale_set(1.0, 0);
    RoutingTest::TearDown();
  }
  std::string write(int flags) {
    std::string path = dir_.file("chip.rte");
    EXPECT_EQ(Yrouting_write(path.c_str(), 1000, flags), 1);
    return ztest::read_file(path);
  }
  ztest::TempDir dir_;
};

TEST_F(WriteTest, TheWholeStore) {
  EXPECT_EQ(write(0),
            "DESIGN chip_pads ;\n"
            "   TECHNOLOGY chip_pads ;\n"
            "   UNITS DISTANCE MICRONS 1000 ;\n"
            "   DIEAREA ( -1000 -1000 ) ( 20000 10000 ) ; \n"
            "COMPONENTS 3 ;\n"
            "  - PSEUDO_CELL_7 INV + PLACED ( -500 -200 ) N ;\n"
            "  - u1 INV + PLACED ( 4500 2800 ) N ;\n"
            "  - u2 INV + PLACED ( 9500 2800 ) FS ;\n"
            "END COMPONENTS\n"
            "NETS 3 ;\n"
            " - n2\n"
            "      ( u2 Z ) \n"
            "  + ROUTED\n"
            "\tVIA via12 ( 0 0 )\n"
            "  + FIXED\n"  // n2 of area chip_top is FIXED wiring
            "\tRECT m2 ( 0 0 ) ( 100 200 )\n"
            " ;\n"
            // A net's groups come oldest first, and with them their names.
            " - n1\n"
            "      ( u2 A ) ( u1 Z ) \n"
            "  + ROUTED\n"
            "\tCLF m1 - ( 0 0 ) ( * 100 ) ( 200 * )\n"
            " ;\n"
            " - n1:2\n"
            "      ( u2 A ) ( u1 Z ) \n"
            "  + ROUTED\n"
            "\tVIA via12 ( 100 100 )\n"
            " ;\n"
            "END NETS\n"
            "END DESIGN\n");
  // The output scale is put back.
  EXPECT_EQ(Yscale_get(), 100.0);
  EXPECT_EQ(Yrouting_def_scale(-1), 1000.0);
}

TEST_F(WriteTest, FlagsChooseOffsetsAndTheFirstNet) {
  // Relative to each area's origin, and global (plus the origin).
  EXPECT_THAT(write(YROUTING_WR_RELATIVE), HasSubstr("\tCLF m1 - ( -1000 -500 ) ( * -400 ) ( -800 * )\n"));
  EXPECT_THAT(write(YROUTING_WR_GLOBAL), HasSubstr("\tCLF m1 - ( 1000 500 ) ( * 600 ) ( 1200 * )\n"));
  // Only the current area's die area and the first net.
  std::string first = write(YROUTING_WR_FIRST);
  EXPECT_THAT(first, HasSubstr("   DIEAREA ( -1000 -1000 ) ( 5000 5000 ) ; \n"));
  EXPECT_THAT(first, HasSubstr("NETS 3 ;\n - n2\n"));
  EXPECT_THAT(first, Not(HasSubstr(" - n1")));
  // Rows: the row box turned about its centre.
  YBLOCK row{};
  row.left = 0, row.right = 400, row.bottom = 0, row.top = 20, row.cx = 200, row.cy = 10;
  row.orient = 1;
  YBLOCK *rows[2] = {nullptr, &row};
  YBLOCK **saved = barrayG;
  int saved_count = numRowsG;
  barrayG = rows;
  numRowsG = 1;
  std::string with_rows = write(YROUTING_WR_ROWS);
  barrayG = saved;
  numRowsG = saved_count;
  EXPECT_THAT(with_rows, HasSubstr("   ROW ICR1 ICR1 0 0 FS DO 1 BY 1 STEP 4000 200 ;\n"));
}

TEST_F(WriteTest, NamesWithGroupSuffixes) {
  Yrouting_delete_areas(nullptr);
  Yrouting_init("chip", 0, 0);
  Yrouting_net_group("clk", 3, 0);  // the design net is clk:3
  Yrouting_via("via12", 0, 0, 0);
  EXPECT_THAT(write(0), HasSubstr("NETS 1 ;\n - clk:3\n"));
  EXPECT_EQ(Yrouting_write(dir_.file("x.rte").c_str(), 0, 0), 0);
  EXPECT_THAT(heard(), HasSubstr("Invalid DEF units"));
}

}  // namespace
