// The router's technology record built from the three-metal rules: layer
// indices, widths and pitches, via records and lists, and the width,
// spacing and via-size queries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "router_seams.h"
#include "rules.h"
#include "tech3_fixture.h"
#include "yinterval.h"

namespace test_tech {

using ::testing::HasSubstr;

namespace {

constexpr double um = 100000;  // database units per micron of the fixture

class Tech : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_tech3(); }
  void TearDown() override {
    for (int l = 1; l <= router_tech()->nlayers; l++) {
      Ytile_empty(tile_plane(PLANE_REAL, l));
      Ytile_empty(tile_plane(PLANE_CONTOUR, l));
    }
    routing_netG = 0;
    emodeG &= ~EMODE_FAT_INSULATORS;
  }
};

TEST_F(Tech, RoutingLayersComeFirst) {
  RouterTech *t = router_tech();
  ASSERT_EQ(t->nrouting, 3);
  ASSERT_EQ(t->nlayers, 5);
  const char *order[] = {nullptr, "M1", "M2", "M3", "V1", "V2"};
  for (int i = 1; i <= 5; i++) {
    EXPECT_STREQ(Yreadpar_id2layer(t->layer_id[i]), order[i]);
    EXPECT_EQ(t->layer_index[t->layer_id[i]], i);
  }
  EXPECT_EQ(t->direction[1], 1);
  EXPECT_EQ(t->direction[2], 2);
  EXPECT_EQ(t->nhorizontal, 2);
  EXPECT_EQ(t->nvertical, 1);
  EXPECT_EQ(t->horizontal_layers[2], 3);
  EXPECT_EQ(t->vertical_pos[2], 1);
  EXPECT_EQ(t->width[3], 0.4 * um);
  EXPECT_EQ(t->half_width[3], 0.2 * um);
  EXPECT_EQ(t->pitch[2], 0.6 * um);
  EXPECT_EQ(t->max_pitch, 1.0 * um);
  EXPECT_EQ(t->neg_max_pitch, -1.0 * um);
  EXPECT_EQ(t->big_cost, 100 * um);
  EXPECT_EQ(t->spacing2[2], 0.8 * um);  // raised by the wide-wire rules
  // The gap between M2's first two width rows, taken once the table exists.
  EXPECT_EQ(t->wide_width_gap[2], 5 * um - (1 * um - 1) - 1);
  EXPECT_EQ(t->wide_samenet_spacing[2], 0.2 * um);
  EXPECT_EQ(t->min_area[2], 0.2 * um * um);
  EXPECT_EQ(t->cut_between[1][2], 4);
  EXPECT_EQ(t->cut_between[3][2], 5);
  // The database's summary sees the same record.
  EXPECT_EQ(techG->num_routing, 3);
  EXPECT_EQ(techG->index_of_layer[3], 2);
  EXPECT_EQ(techG->half_up_via[1], 0.15 * um);
}

TEST_F(Tech, ViaRecordsAndLists) {
  RouterTech *t = router_tech();
  ASSERT_EQ(t->nvias, 3);
  ASSERT_EQ(t->up_via_count[1], 2);
  EXPECT_STREQ(t->up_vias[1][1]->name, "via12");
  EXPECT_EQ(t->up_vias[1][2]->ordinal, 1);
  EXPECT_EQ(t->up_vias[1][2]->up_pos, 2);
  EXPECT_TRUE(via_not_default(t->up_vias[1][2]));
  ASSERT_EQ(t->down_via_count[2], 2);
  RouterVia *v = t->up_vias[2][1];
  // The cut of via23 is centred at x = 0.05: the via was moved onto it.
  EXPECT_EQ(v->x_shift, 0.05 * um);
  EXPECT_TRUE(v->flags & RVIA_X_CENTRED);
  EXPECT_EQ(v->cut_rect.x1, -0.1 * um);
  EXPECT_EQ(v->upper_rect.x2, 0.2 * um);
  EXPECT_EQ(v->lower_encl.x1, -0.05 * um);
  EXPECT_EQ(v->cost, 4 * um);
  EXPECT_EQ(via_costG, 4 * um);
  EXPECT_EQ(bend_costG, 3 * um);
  EXPECT_EQ(t->smallest_cut[4]->x2, 0.1 * um);
}

TEST_F(Tech, ZonesAndViaRules) {
  RouterTech *t = router_tech();
  ASSERT_NE(t->forbidden_zones, nullptr);
  ZoneSet *z = t->forbidden_zones[2];
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->higher, 2);
  EXPECT_EQ(z->lower, 1);
  EXPECT_EQ(z->largest, 8 * um);
  EXPECT_EQ(Yinterval_size(z->zones), 2);
  ASSERT_NE(t->via_rules, nullptr);
  ASSERT_NE(t->via_rules[4], nullptr);
  EXPECT_STREQ(t->via_rules[4]->name, "Via12Array");
}

TEST_F(Tech, ViaTypeByCutAndOrdinal) {
  RouterTech *t = router_tech();
  EXPECT_EQ(via_type(4, 0x20, 0), t->up_vias[1][1]);
  EXPECT_EQ(via_type(4, 0x21, 0), t->up_vias[1][2]);
  EXPECT_EQ(via_type(4, 0x23, 0), nullptr);
  EXPECT_EQ(via_type(5, 0x27, 0), t->up_vias[2][1]);  // the only via of its cut
  EXPECT_EQ(via_type(1, 0x20, 0), nullptr);
  std::string err = ztest::stderr_of([&] { EXPECT_EQ(via_type(4, 0x1023, 1), t->cut_vias[4][1]); });
  EXPECT_THAT(err, HasSubstr("Invalid via pattern:3 in layer:4\n"));
  EXPECT_EQ(paranoid_via_rule(t->vias[1], t->vias[3]), nullptr);
}

TEST(BinarySearch, LastIndexStrictlyBelow) {
  const double v[] = {0, 1, 2, 3};  // 1-based
  EXPECT_EQ(binary_search(v, 3, 0.5), 1);
  EXPECT_EQ(binary_search(v, 3, 2), 1);
  EXPECT_EQ(binary_search(v, 3, 2.5), 2);
  EXPECT_EQ(binary_search(v, 3, 10), 3);
}

TEST_F(Tech, SpacingQueries) {
  RouterTech *t = router_tech();
  EXPECT_EQ(common_spacing(3, 0, 0x21), 0.2 * um - 1);
  EXPECT_EQ(common_spacing(3, 0, 0x2), 0.4 * um - 2);
  EXPECT_EQ(common_spacing(3, 0, 0x40), 0);
  // M3's run-length table: short runs 0.6, long runs 0.4.
  double s[4];
  YRECT vertical = {0, 0, 0.4 * um, 20 * um}, horizontal = {0, 0, 20 * um, 0.4 * um};
  spacing_table_rect(&vertical, 3, 0, s, 0);
  EXPECT_EQ(s[0], 0.4 * um);
  EXPECT_EQ(s[1], 0.6 * um);
  spacing_table_rect(&horizontal, 3, 0, s, 0);
  EXPECT_EQ(s[0], 0.6 * um);
  EXPECT_EQ(s[1], 0.4 * um);
  // Delivery: grow a rectangle, add, or raise.
  double box[4] = {0, 0, 10, 10};
  spacing_table_rect(&horizontal, 3, 0, box, 0x8);
  EXPECT_EQ(box[0], -0.6 * um);
  EXPECT_EQ(box[3], 10 + 0.4 * um);
  // M2's width rows: up to 1, 1 to 5, from 5 on.
  for (auto [width, spacing] : {std::pair{0.2, 0.2}, {3.0, 0.5}, {20.0, 0.8}}) {
    YRECT r = {0, 0, width * um, 50 * um};
    spacing_table_rect(&r, 2, 0, s, 0);
    EXPECT_EQ(s[0], spacing * um) << width;
    EXPECT_EQ(spacing_table_lookup(2, width * um, 50 * um), spacing * um) << width;
  }
  EXPECT_EQ(spacing_table_raw_lookup(2, 0, 1), -3);
  EXPECT_EQ(spacing_table_raw_lookup(2, 1, 2), -4);
  EXPECT_EQ(spacing_table_raw_lookup(4, 1, 1), -2);
  EXPECT_EQ(spacing_table_raw_width_index(2, 3), YRULES_RANGE_UNBOUNDED);
  EXPECT_EQ(spacing_table_max_width_index(2), 5 * um);
  // The fixed spacing overrides the table.
  t->fixed_spacing_on[3] = 1;
  t->fixed_spacing[3] = t->fixed_spacing_vert[3] = 7;
  spacing_table_rect(&vertical, 3, 0, s, 0);
  EXPECT_EQ(s[0], 7);
  EXPECT_EQ(common_spacing(3, 0, 0), 7);
  t->fixed_spacing_on[3] = 0;
  std::string err = ztest::stderr_of([] { EXPECT_EQ(special_net_width(4, 9), 0); });
  EXPECT_THAT(err, HasSubstr("ERROR[special_net_width]:Layer out of bounds.  Please report.\n"));
  double out[4] = {1, 1, 1, 1};
  spacing_max_rect(out, 3, 0);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 1);
}

TEST_F(Tech, ViaHalfExtents) {
  EXPECT_EQ(max_via_w2(1, 1, 3), 0.15 * um);
  EXPECT_EQ(max_via_w2(3, 1, 3), 0.2 * um);  // the top layer: its down via
  EXPECT_EQ(via_w2(1, 2, 0, 0x1 | 0x20), 0.1 * um);
  EXPECT_EQ(via_w2(2, 1, 0, 0x2 | 0x10), 0.15 * um);  // metal on M1, in y
  EXPECT_EQ(via_w2(1, 2, 0, 0x1 | 0x8), 0.15 * um);   // non-default vias are still skipped
  EXPECT_EQ(multi_via_w2(1, 3, 0, 0x3), 0.2 * um);
  std::string err = ztest::stderr_of([] { EXPECT_EQ(via_w2(1, 2, 0, 0), 0); });
  EXPECT_THAT(err, HasSubstr("No vias meet criteria for layers:1,2.\n"));
  ViaRectangle box;
  ASSERT_NE(max_via_cut2(4, &box), nullptr);
  EXPECT_EQ(box.x2, 0.1 * um);
  EXPECT_EQ(max_via_cut2(1, &box), nullptr);
  EXPECT_EQ(via_layer_below(2), 4);
  EXPECT_EQ(via_layer_below(1), 0);
  EXPECT_EQ(via_keepouts_exist(1, 2), 0);
}

TEST_F(Tech, WireUniformityTest) {
  TILEDATA *metal = tiledata(0x10, 2, 5), *pin = tiledata(0x100, 2, 6), *obs = tiledata(0x40, 2, 0);
  TILEDATA *insulator = tiledata(0x50, 2, 7), *nojog = tiledata(0x8010, 2, 5);
  EXPECT_EQ(fat_tile_cmp(metal, pin), 1);
  EXPECT_EQ(fat_tile_cmp(metal, nullptr), 0);
  EXPECT_EQ(fat_tile_cmp(obs, nullptr), 1);
  EXPECT_EQ(fat_tile_cmp(nojog, metal), 0);
  EXPECT_EQ(fat_tile_cmp(insulator, metal), 0);
  emodeG |= EMODE_FAT_INSULATORS;
  EXPECT_EQ(fat_tile_cmp(insulator, metal), 1);
  routing_netG = 7;
  EXPECT_EQ(fat_tile_cmp(insulator, metal), 0);
}

// A supply via's pad read with the prerouting is a wide shape like any
// other: its width row's spacing keeps new wires away from it.
TEST_F(Tech, PadsGetTheirWidthRowsSpacing) {
  for (int flags : {TD_METAL, TD_VIA, TD_PIN}) {
    SCOPED_TRACE(flags);
    YRECT pad = {0, 0, 3 * um, 1.5 * um};
    tile_create(PLANE_REAL, 2, &pad, 5, flags);
    YTILEPLANE *plane = tile_plane(PLANE_REAL, 2);
    YTILE *tile = Ytile_find(plane, 1 * um, 0.5 * um);
    ASSERT_NE(tile, nullptr);
    double s[4];
    spacing_table_tp(plane, tile, nullptr, 2, 5, s, 0);
    EXPECT_EQ(s[1], 0.5 * um);
    EXPECT_EQ(s[3], 0.5 * um);
    TearDown();
  }
}

// A wire is measured over its widest uniform area, on the plain real plane
// and on M2's transposed contour plane alike.
TEST_F(Tech, TileSpacingMeasuresTheUniformArea) {
  for (int kind : {PLANE_REAL, PLANE_CONTOUR}) {
    SCOPED_TRACE(kind);
    YRECT narrow = {0, 0, 0.6 * um, 20 * um}, rest = {0.6 * um, 0, 6 * um, 20 * um};
    tile_create(kind, 2, &narrow, 5, 0x10);
    tile_create(kind, 2, &rest, 5, 0x100);
    YTILEPLANE *plane = tile_plane(kind, 2);
    YTILE *tile = Ytile_find(plane, 0.3 * um, 10 * um);
    ASSERT_NE(tile, nullptr);
    double s[4];
    YRECT measured;
    std::string err = ztest::stderr_of([&] { spacing_table_tp(plane, tile, &measured, 2, 5, s, 0); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(measured.x2 - measured.x1, 6 * um);
    EXPECT_EQ(measured.y2 - measured.y1, 20 * um);
    EXPECT_EQ(s[0], 0.8 * um);
  }
}

}  // namespace

}  // namespace test_tech
