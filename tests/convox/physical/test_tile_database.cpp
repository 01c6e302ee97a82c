// The tile database: interned descriptions that merge one owner's shapes and
// keep two owners apart, placement by orientation, short ports, off-grid
// rectangles and their message limit, the transposed mode, tiles of the
// routing store, the kind names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "def.h"
#include "def_testkit.h"
#include "layout.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using deftest::DefTest;

struct Tile {
  YRECT r;
  tile_data *data;
};

// The solid tiles of a layer's plane, in stored coordinates, bottom up and
// left to right.
std::vector<Tile> solid(tile_database *db, int layer) {
  std::vector<Tile> out;
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (YTILE *t = Ytile_enumerate(db->planes[layer], &all, nullptr); t; t = Ytile_enumerate(db->planes[layer], &all, t))
    if (t->data) {
      Tile e{{}, static_cast<tile_data *>(t->data)};
      Ytile_rect(t, &e.r);
      out.push_back(e);
    }
  std::sort(out.begin(), out.end(), [](const Tile &a, const Tile &b) {
    return a.r.y1 != b.r.y1 ? a.r.y1 < b.r.y1 : a.r.x1 < b.r.x1;
  });
  return out;
}

void expect_rect(const YRECT &r, YRECT want) {
  EXPECT_DOUBLE_EQ(r.x1, want.x1);
  EXPECT_DOUBLE_EQ(r.y1, want.y1);
  EXPECT_DOUBLE_EQ(r.x2, want.x2);
  EXPECT_DOUBLE_EQ(r.y2, want.y2);
}

const char *kCells = TEST_DATA_DIR "/def/cells.lef";

// Pin A of two abutting rectangles; pins B and C one rectangle each, abutting.
const char *kPins = R"(MACRO P
  CLASS CORE ;
  SIZE 4 BY 4 ;
  PIN A
    DIRECTION INPUT ;
    PORT
      LAYER metal1 ;
        RECT 1 0 2 1 ;
        RECT 2 0 3 1 ;
    END
  END A
  PIN B
    DIRECTION INPUT ;
    PORT
      LAYER metal1 ;
        RECT 1 2 2 3 ;
    END
  END B
  PIN C
    DIRECTION INPUT ;
    PORT
      LAYER metal1 ;
        RECT 2 2 3 3 ;
    END
  END C
END P
)";

class TileDatabase : public DefTest {
 protected:
  void SetUp() override {
    DefTest::SetUp();
    read_file(kCells);
    read(kPins, "pins.lef");
    ASSERT_EQ(result_, 0);
    epsilon_ = Yscale_epsilon_modifier(0);
    // Snapping to whole units.
    Yscale_epsilon_modifier(0.01);
    offgrid_messages = {0, 0};
  }
  void TearDown() override {
    free_tile_database();
    bmodeG &= ~BMODE_TILE_TRANSPOSED;
    Yscale_epsilon_modifier(epsilon_);
    DefTest::TearDown();
  }
  static int metal1() { return Yreadpar_layer2id("metal1"); }
  double epsilon_ = 1;
};

TEST_F(TileDatabase, OneOwnerMergesAndTwoOwnersStayApart) {
  convert_to_tiledata(Ystructure_model_find("P"), 0, 0, 0, 0, 0);
  ASSERT_NE(tilesG, nullptr);
  EXPECT_EQ(tilesG->layers, Yreadpar_numlayers());
  std::vector<Tile> tiles = solid(tilesG, metal1());
  ASSERT_EQ(tiles.size(), 3u);
  // Bottom up: A's two rectangles as one tile, then B and C.
  expect_rect(tiles[0].r, {um(1), 0, um(3), um(1)});
  EXPECT_EQ(tiles[0].data->kind, TILE_PORT);
  EXPECT_NE(tiles[1].data, tiles[2].data);
  EXPECT_NE(tiles[1].data->owner, tiles[2].data->owner);
  // Equal triples are one record, across builds.
  EXPECT_EQ(tiledata(TILE_PORT, metal1(), tiles[0].data->owner), tiles[0].data);
  free_tile_database();
  EXPECT_EQ(tilesG, nullptr);
  free_tile_database();  // none: nothing happens
  convert_to_tiledata(Ystructure_model_find("P"), 1, 0, 0, 0, 0);
  tiles = solid(tilesG, metal1());
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0].data->kind, TILE_CONDUCTOR);
}

TEST_F(TileDatabase, PlacementTurnsPortsAndKeepouts) {
  YMODEL *p = Ystructure_model_find("P");
  Ystructure_model_setup(p, p, nullptr, nullptr);
  Ystructure_keepout_init(YKEEPOUT_WIRE);
  Ystructure_keepout_add(0, 0);
  Ystructure_keepout_add(um(1), um(2));
  Ystructure_keepout_end(metal1());
  // S (code 3) at (10, 20): x and y both negated.
  convert_to_tiledata(p, 0, um(10), um(20), 3, 1);
  std::vector<Tile> tiles = solid(tilesG, metal1());
  ASSERT_EQ(tiles.size(), 4u);
  // B (1..2, 2..3) turned lands at (8..9, 17..18).
  bool b = false, keepout = false;
  for (const Tile &t : tiles) {
    if (t.data->kind == TILE_PORT && t.r.x1 == um(8) && t.r.y1 == um(17) && t.r.x2 == um(9) && t.r.y2 == um(18))
      b = true;
    if (t.data->kind == TILE_METAL) {
      expect_rect(t.r, {um(9), um(18), um(10), um(20)});
      keepout = true;
    }
  }
  EXPECT_TRUE(b);
  EXPECT_TRUE(keepout);
}

TEST_F(TileDatabase, ShortPortsAreReportedOncePerBuildAndTheirSecondaryShapesKept) {
  YMODEL *p = Ystructure_model_find("P");
  YPORT *a = p->pins->ports;  // A: its first rectangle, the second a secondary shape
  ASSERT_NE(a->pgeom, nullptr);
  a->numpts = 2;
  for (int build = 0; build < 2; ++build) {
    free_tile_database();
    std::string heard = ztest::captured([&] { convert_to_tiledata(p, 0, 0, 0, 0, 0); });
    EXPECT_EQ(heard.find("Contact Halcyra for this feature\n"), heard.rfind("Contact Halcyra"));
    EXPECT_THAT(heard, HasSubstr("Contact Halcyra for this feature\n"));
  }
  std::vector<Tile> tiles = solid(tilesG, metal1());
  ASSERT_EQ(tiles.size(), 3u);
  expect_rect(tiles[0].r, {um(2), 0, um(3), um(1)});
}

TEST_F(TileDatabase, OffGridRectanglesAreAdjustedOrIgnoredWithinTheLimit) {
  tilesG = tile_database_new(Yreadpar_numlayers(), 0);
  YRECT collapses = {0.2, 0, 0.4, 10}, moves = {0.3, 0, 10, 10}, close = {10.000001, 0, 30, 10};
  std::string heard = ztest::captured([&] {
    offgrid_messages.limit = 10;
    epstile_create(metal1(), &collapses, nullptr, TILE_METAL, &offgrid_messages);
    epstile_create(metal1(), &moves, nullptr, TILE_METAL, &offgrid_messages);
    epstile_create(metal1(), &close, nullptr, TILE_METAL, &offgrid_messages);
  });
  EXPECT_THAT(heard, HasSubstr("is off grid.  Ignored.\n"));
  EXPECT_THAT(heard, HasSubstr("is off grid.  Adjusted.\n"));
  EXPECT_THAT(heard, HasSubstr("on layer " + std::to_string(metal1())));
  EXPECT_EQ(offgrid_messages.count, 2);
  std::vector<Tile> tiles = solid(tilesG, metal1());
  ASSERT_EQ(tiles.size(), 1u);  // the adjusted and the close one, merged
  expect_rect(tiles[0].r, {0, 0, 30, 10});

  // The eleventh message since the reset and all later ones stay silent; so
  // do all without a window (limit 0); counting goes on.
  for (int limit : {10, 0}) {
    offgrid_messages = {0, limit};
    heard = ztest::captured([&] {
      for (int i = 0; i < 12; ++i) {
        YRECT r = {0.3 + i * 20, 0, 10.0 + i * 20, 10};
        epstile_create(metal1(), &r, nullptr, TILE_METAL, &offgrid_messages);
      }
    });
    size_t printed = 0;
    for (size_t at = heard.find("off grid"); at != std::string::npos; at = heard.find("off grid", at + 1)) ++printed;
    EXPECT_EQ(printed, (size_t)limit);
    EXPECT_EQ(offgrid_messages.count, 12);
  }
}

TEST_F(TileDatabase, TransposedModeExchangesXAndY) {
  tilesG = tile_database_new(Yreadpar_numlayers(), 0);
  bmodeG |= BMODE_TILE_TRANSPOSED;
  YRECT r = {10, 20, 30, 40};
  tile_create(metal1(), &r, nullptr, TILE_METAL);
  std::vector<Tile> tiles = solid(tilesG, metal1());
  ASSERT_EQ(tiles.size(), 1u);
  expect_rect(tiles[0].r, {20, 10, 40, 30});
  // Kind 0 paints space.
  tile_create(metal1(), &r, nullptr, TILE_SPACE);
  EXPECT_TRUE(solid(tilesG, metal1()).empty());
}

TEST_F(TileDatabase, EveryPlacedInstanceGivesItsPorts) {
  std::string out = read_design(R"(COMPONENTS 2 ;
- u1 INV + PLACED ( 0 0 ) N ;
- u2 INV + PLACED ( 1000 0 ) FN ;
END COMPONENTS
)");
  ASSERT_EQ(def_result_, 0) << out;
  convert_to_tiledata(nullptr, 0, 0, 0, 0, 0);
  std::vector<Tile> tiles = solid(tilesG, metal1());
  // Two pins each, placed about the instance centres (150, 400) and
  // (1150, 400); u2 is mirrored, so its A lies right of its Z.
  ASSERT_EQ(tiles.size(), 4u);
  std::vector<double> left;
  for (const Tile &t : tiles) left.push_back(t.r.x1);
  std::sort(left.begin(), left.end());
  EXPECT_THAT(left, ::testing::ElementsAre(150, 350, 850, 1050));
}

TEST_F(TileDatabase, RoutingBecomesOwnerlessMetal) {
  std::string out = read_design(R"(COMPONENTS 1 ;
- u1 INV + PLACED ( 0 0 ) N ;
END COMPONENTS
NETS 1 ;
- n1 ( u1 A ) + ROUTED metal1 ( 0 0 ) ( 1000 0 ) VIA12 ;
END NETS
)");
  ASSERT_EQ(def_result_, 0) << out;
  ASSERT_NE(Yrouting_net_group("n1", 0, 1), nullptr);
  // A diagonal step keeps its bare box; a feed rectangle is no routing.
  RoutingObject *diagonal = Yrouting_wire_init("metal3", YROUTING_WIRE);
  Yrouting_wire_width(diagonal, 100);
  Yrouting_wire_pt(diagonal, 0, 0, 3);
  Yrouting_wire_pt(diagonal, 300, 400, 3);
  Yrouting_wire_feed_rect(Yrouting_wire_init("metal2", YROUTING_FEED), 0, 0, 10, 10);
  // A vertical wire of the layer's width (0.25) with extended ends.
  RoutingObject *vertical = Yrouting_wire_init("metal2", YROUTING_WIRE_EXT);
  Yrouting_wire_width(vertical, -1);
  Yrouting_wire_pt(vertical, 2000, 0, 3);
  Yrouting_wire_pt(vertical, 2000, 1000, 3);
  tile_database *routing = nullptr;
  std::string heard = ztest::captured([&] { routing = convert_routing_to_tiles(0); });
  ASSERT_NE(routing, nullptr);
  EXPECT_EQ(tilesG, nullptr);
  EXPECT_THAT(heard, HasSubstr("Unknown object type:8\n"));
  // The wire of metal1's width 0.2 with flush ends, and the via's 0.2 square.
  std::vector<Tile> m1 = solid(routing, metal1());
  ASSERT_EQ(m1.size(), 1u);
  expect_rect(m1[0].r, {0, -100, 1100, 100});
  EXPECT_EQ(m1[0].data->owner, nullptr);
  EXPECT_EQ(m1[0].data->kind, TILE_METAL);
  std::vector<Tile> cut = solid(routing, Yreadpar_layer2id("cut1"));
  ASSERT_EQ(cut.size(), 1u);
  expect_rect(cut[0].r, {950, -50, 1050, 50});
  std::vector<Tile> m2 = solid(routing, Yreadpar_layer2id("metal2"));
  ASSERT_EQ(m2.size(), 2u);
  expect_rect(m2[0].r, {1875, -125, 2125, 1125});
  expect_rect(m2[1].r, {900, -100, 1100, 100});
  std::vector<Tile> m3 = solid(routing, Yreadpar_layer2id("metal3"));
  ASSERT_EQ(m3.size(), 1u);
  expect_rect(m3[0].r, {0, 0, 300, 400});
  tile_database_free(routing);
}

TEST(TileKindName, KnownAndUnknownKinds) {
  EXPECT_STREQ(tile_kind_name(TILE_SPACE), "SPACE");
  EXPECT_STREQ(tile_kind_name(TILE_METAL), "METAL");
  EXPECT_STREQ(tile_kind_name(TILE_KEEPOUT), "KEEPOUT");
  EXPECT_STREQ(tile_kind_name(TILE_PORT), "PORT");
  EXPECT_STREQ(tile_kind_name(TILE_CONDUCTOR), "CONDUCTOR");
  EXPECT_STREQ(tile_kind_name(16), "ERROR:UNKNOWN TYPE:16");
}

}  // namespace
