// The router's planes: interned tile data, the plane sets, and creating,
// finding and deleting tiles and vias.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "router_seams.h"
#include "rules.h"
#include "structure.h"
#include "tech3_fixture.h"
#include "ydeck.h"
#include "yhash.h"

namespace test_tiles {

namespace {

struct Solid {
  YRECT rect;
  TILEDATA *data;
};

// The non-space tiles of a plane in the caller's coordinates.
std::vector<Solid> solid(YTILEPLANE *plane) {
  std::vector<Solid> out;
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t))
    if (t->data) {
      Ytile_rect_orient(plane, t, &r);
      out.push_back({r, static_cast<TILEDATA *>(t->data)});
    }
  return out;
}

TILEDATA *data_at(int kind, int layer, double x, double y) {
  YTILE *t = Ytile_find(tile_plane(kind, layer), x, y);
  return t ? static_cast<TILEDATA *>(t->data) : nullptr;
}

YRECT R(double x1, double y1, double x2, double y2) { return {x1, y1, x2, y2}; }

class Tiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_tech3(); }
  void TearDown() override {
    for (int kind = 1; kind <= PLANE_SPARE; kind <<= 1)
      for (int l = 1; l <= router_tech()->nlayers; l++) Ytile_empty(tile_plane(kind, l));
    umodeG &= ~UMODE_EQUIVALENT_NETS;
  }
  // A tile on the first scratch plane of M1.
  static void put(YRECT r, int net, int flags) { tile_create(PLANE_TEMP, 1, &r, net, flags); }
};

TEST_F(Tiles, PlaneSetsFollowTheLayers) {
  RouterTech *t = router_tech();
  EXPECT_EQ(seams::hcost_inits, 1);
  for (int kind = 1; kind <= PLANE_SPARE; kind <<= 1)
    for (int l = 1; l <= t->nlayers; l++) {
      YTILEPLANE *p = tile_plane(kind, l);
      bool routing_only = kind == PLANE_CONTOUR || kind == PLANE_LAZY;
      if (routing_only && l > t->nrouting) {
        EXPECT_EQ(p, nullptr) << kind << " " << l;
        continue;
      }
      ASSERT_NE(p, nullptr) << kind << " " << l;
      EXPECT_EQ(p->layer, l);
      // Only the contour and lazy planes of the vertical layer M2 are transposed.
      EXPECT_EQ(p->transposed, routing_only && l == 2) << kind << " " << l;
    }
  EXPECT_EQ(tile_plane(3, 1), nullptr);
  EXPECT_EQ(tile_plane(PLANE_REAL, 0), nullptr);
  EXPECT_EQ(tile_plane(PLANE_REAL, t->nlayers + 1), nullptr);
  YRECT r = R(0, 0, 1, 1);
  EXPECT_NE(tile_create(3, 1, &r, 1, 0x10), 0);  // no plane: nothing happens
}

TEST_F(Tiles, EqualTriplesShareOneRecord) {
  TILEDATA *a = tiledata(0x10, 1, 5);
  EXPECT_EQ(a, tiledata(0x10, 1, 5));
  EXPECT_EQ(a->net, 5);
  EXPECT_EQ(a->flags, 0x10);
  EXPECT_EQ(a->layer, 1);
  EXPECT_NE(a, tiledata(0x20, 1, 5));
  EXPECT_NE(a, tiledata(0x10, 2, 5));
  EXPECT_NE(a, tiledata(0x10, 1, 6));
  EXPECT_EQ(tiledata(0x10010, 1, 5), a);  // flags are 16 bits
}

TEST_F(Tiles, InterningHashReachesEveryBucket) {
  YHASH *table = tiledata_table();
  long buckets = Yhash_get_buckets(table);
  ASSERT_GE(buckets, 1000);
  ASSERT_EQ(buckets & (buckets - 1), 0) << "the hash is masked, so the bucket count must be a power of two";
  for (int net = 1; net <= buckets; net++) tiledata(0x10, 1, net);
  ASSERT_EQ(Yhash_get_buckets(table), buckets);
  long used = 0;
  for (long b = 0; b < buckets; b++) used += table->buckets[b] != nullptr;
  EXPECT_EQ(used, buckets);
}

// Records asked for in turn, many more than are kept as found last, each
// come back as the one record of their triple.
TEST_F(Tiles, TriplesAskedInTurnKeepTheirRecords) {
  std::vector<TILEDATA *> first;
  for (int pass = 0; pass < 2; pass++)
    for (int net = 0; net < 200; net++)
      for (int layer = 1; layer <= 3; layer++)
        for (int flags : {0x10, 0x4010}) {
          TILEDATA *d = tiledata(flags, layer, net);
          ASSERT_EQ(d->net, net);
          ASSERT_EQ(d->layer, layer);
          ASSERT_EQ(d->flags, flags);
          if (pass == 0)
            first.push_back(d);
          else
            ASSERT_EQ(d, first[static_cast<size_t>(((net * 3) + layer - 1) * 2 + (flags == 0x4010))]);
        }
}

TEST_F(Tiles, EqualNeighboursMergeAndFlagsZeroClears) {
  YRECT a = R(0, 0, 10, 10), b = R(10, 0, 20, 10);
  tile_create(PLANE_REAL, 1, &a, 3, 0x10);
  tile_create(PLANE_REAL, 1, &b, 3, 0x10);
  auto tiles = solid(rtilesG[1]);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].rect.x2, 20);
  EXPECT_EQ(tile_create_get(PLANE_REAL, 1, &a, 3, 0), nullptr);
  tiles = solid(rtilesG[1]);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].rect.x1, 10);
}

TEST_F(Tiles, ExchangedKindsSwapCoordinates) {
  YRECT r = R(1, 2, 5, 3);
  tile_create(PLANE_VTEMP, 1, &r, 7, 0x10);
  auto tiles = solid(vtmp_tilesG[1]);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].rect.x1, 2);
  EXPECT_EQ(tiles[0].rect.y1, 1);
  EXPECT_EQ(tiles[0].rect.x2, 3);
  EXPECT_EQ(tiles[0].rect.y2, 5);
  EXPECT_NE(tile_get(PLANE_VTEMP, 1, &r, tiledata(0x10, 1, 7)), nullptr);
  EXPECT_NE(tile_create_get(PLANE_VTEMP2, 1, &r, 7, 0x10), nullptr);
  // A part of the caller's rectangle finds it only through the swap.
  YRECT part = R(4, 2, 5, 3);
  EXPECT_NE(tile_get(PLANE_VTEMP, 1, &part, tiledata(0x10, 1, 7)), nullptr);
  EXPECT_EQ(Ytile_find(vtmp_tilesG[1], 4.5, 2.5)->data, nullptr);
}

TEST_F(Tiles, CreationBehindExistingTiles) {
  struct Case {
    const char *what;
    int net, flags;  // the tile in place
    int mode, ignore;
    int added;       // the result for a new tile of net 5 with flags 0x10
  };
  const Case cases[] = {
      {"another net's metal is covered", 6, 0x10, 0, 0, 1},
      {"the same net blocks", 5, 0x20, 0, 0, 0},
      {"an obstacle blocks", 0, 0x40, 0, 0, 0},
      {"a keepin blocks", 0, 0x80, 0, 0, 0},
      {"another net's pin blocks", 6, 0x100, 0, 0, 0},
      {"mode 1: everything blocks", 6, 0x10, 1, 0, 0},
      {"an ignored obstacle does not block", 0, 0x40, 0, 0x40, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    put(R(0, 0, 10, 10), c.net, c.flags);
    YRECT r = R(0, 0, 10, 10);
    EXPECT_EQ(tile_create_back(c.mode, PLANE_TEMP, 1, &r, 5, 0x10, c.ignore), c.added);
    TILEDATA *expect = c.added ? tiledata(0x10, 1, 5) : tiledata(c.flags, 1, c.net);
    EXPECT_EQ(data_at(PLANE_TEMP, 1, 5, 5), expect);
    Ytile_empty(tmp_tilesG[1]);
  }
  // Only the uncovered part is added; the scratch plane is left empty.
  put(R(0, 0, 10, 10), 0, 0x40);
  YRECT r = R(5, 0, 20, 10);
  EXPECT_EQ(tile_create_back(0, PLANE_TEMP, 1, &r, 5, 0x10, 0), 1);
  EXPECT_EQ(data_at(PLANE_TEMP, 1, 7, 5), tiledata(0x40, 1, 0));
  EXPECT_EQ(data_at(PLANE_TEMP, 1, 15, 5), tiledata(0x10, 1, 5));
  // Equivalent nets block only with mode 2 while equivalence is on.
  Ytile_empty(tmp_tilesG[1]);
}

TEST_F(Tiles, SendBackFillsOnlyTheFreeParts) {
  put(R(0, 0, 10, 10), 4, 0x10);
  YRECT r = R(-10, 0, 20, 10);
  tile_send_back(tmp_tilesG[1], 0, &r, 0, 1);
  EXPECT_EQ(Ytile_find(tmp_tilesG[1], -5, 5)->data, reinterpret_cast<void *>(1));
  EXPECT_EQ(Ytile_find(tmp_tilesG[1], 15, 5)->data, reinterpret_cast<void *>(1));
  EXPECT_EQ(data_at(PLANE_TEMP, 1, 5, 5), tiledata(0x10, 1, 4));
  YRECT empty = R(100, 100, 110, 110);
  tile_send_back(tmp_tilesG[1], 0, &empty, 0, 1);
  EXPECT_EQ(Ytile_find(tmp_tilesG[1], 105, 105)->data, reinterpret_cast<void *>(1));
}

TEST_F(Tiles, BestOverlapScores) {
  TILEDATA *d = tiledata(0x10, 1, 5);
  YRECT query = R(0, 0, 4, 4);
  // Overlaps of 4 x 1 and 2 x 3 (another flag word, so the two stay apart).
  put(R(0, 3, 4, 10), 5, 0x10);
  put(R(-2, -5, 2, 3), 5, 0x20);
  YTILE *best = tile_get_best(PLANE_TEMP, 1, &query, d);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->data, tiledata(0x20, 1, 5));
  Ytile_empty(tmp_tilesG[1]);
  // A tile touching along a vertical edge of 5 beats an overlap of area 3.
  put(R(4, -1, 8, 6), 5, 0x20);
  put(R(0, 2, 3, 3), 5, 0x10);
  query = R(0, 0, 4, 5);
  best = tile_get_best(PLANE_TEMP, 1, &query, d);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->data, tiledata(0x20, 1, 5));
  Ytile_empty(tmp_tilesG[1]);
  // Touching along a horizontal edge scores 0: it is found, but loses to any overlap.
  query = R(0, 0, 4, 3);
  put(R(0, 3, 4, 6), 5, 0x10);
  EXPECT_NE(tile_get_best(PLANE_TEMP, 1, &query, d), nullptr);
  put(R(10, 0, 12, 1), 5, 0x20);
  query = R(0, 0, 11, 3);
  EXPECT_EQ(tile_get_best(PLANE_TEMP, 1, &query, d)->data, tiledata(0x20, 1, 5));
  EXPECT_EQ(tile_get_best(PLANE_TEMP, 1, &query, tiledata(0x10, 1, 9)), nullptr);
}

TEST_F(Tiles, DeletingByAreaNetAndFlags) {
  YRECT all = R(-1000, -1000, 10000, 10000);
  auto fill = [] {
    for (int i = 0; i < 60; i++) {
      put(R(i * 20, 0, i * 20 + 10, 10), 5, 0x10);
      put(R(i * 20, 100, i * 20 + 10, 110), 6, 0x100);
    }
    put(R(0, 200, 10, 210), 0, 0x40);
  };
  auto count = [](int net, int flags) {
    int n = 0;
    for (const Solid &s : solid(tmp_tilesG[1])) n += s.data->net == net && s.data->flags == flags;
    return n;
  };
  // Any net: more than 40 matches take the batched path; obstacles stay.
  fill();
  tile_delete_area(PLANE_TEMP, 1, &all, -1, -1, 0);
  EXPECT_EQ(count(5, 0x10) + count(6, 0x100), 0);
  EXPECT_EQ(count(0, 0x40), 1);
  Ytile_empty(tmp_tilesG[1]);
  // One net with any flags.
  fill();
  tile_delete_area(PLANE_TEMP, 1, &all, 5, -1, 0);
  EXPECT_EQ(count(5, 0x10), 0);
  EXPECT_EQ(count(6, 0x100), 60);
  // An exact record; a flag class; exact flags; flags 0 deletes nothing.
  tile_delete_area(PLANE_TEMP, 1, &all, 6, 0x10, 0);
  EXPECT_EQ(count(6, 0x100), 60);
  tile_delete_area(PLANE_TEMP, 1, &all, -1, 0, 1);
  EXPECT_EQ(count(6, 0x100), 60);
  tile_delete_area(PLANE_TEMP, 1, &all, -1, 0x140, 0);
  EXPECT_EQ(count(6, 0x100), 60);
  tile_delete_area(PLANE_TEMP, 1, &all, -1, 0x140, 1);
  EXPECT_EQ(count(6, 0x100), 0);
  EXPECT_EQ(count(0, 0x40), 0);
  // Whole tiles go, not only their parts inside the area.
  put(R(0, 0, 100, 100), 7, 0x10);
  YRECT corner = R(0, 0, 1, 1);
  tile_delete_area(PLANE_TEMP, 1, &corner, 7, 0x10, 0);
  EXPECT_TRUE(solid(tmp_tilesG[1]).empty());
}

// Clearing an area: a few tiles are painted over as space, most of the
// plane is painted again from what stays; both give the plane that
// painting each cleared part as space gives.  A plane whose changes are
// logged has every cleared part painted over, each logged.
TEST_F(Tiles, ClearingAnAreaByEitherRoadGivesTheSamePlane) {
  auto fill = [] {
    for (int i = 0; i < 30; i++) {
      put(R(i * 20, 0, i * 20 + 30, 10), 5 + i % 3, 0x10);  // overlapping runs of three nets
      if (i % 6 == 0) put(R(i * 20, 20 + i, i * 20 + 10, 60), 0, 0x40);
    }
  };
  auto routing = [](const TILEDATA *d) { return d->net != 0; };
  struct Case {
    YRECT area;
    bool truncate;
  };
  const Case kCases[] = {
      {R(95, -5, 105, 5), false}, {R(95, -5, 105, 5), true},   // a few tiles
      {R(-50, -50, 900, 900), false}, {R(30, 2, 560, 80), true},  // most of them
      {R(-50, -50, 900, 900), true},                               // all of them
      {R(0, 0, 610, 60), false}, {R(0, 0, 610, 60), true},         // all, edge to edge
  };
  for (const Case &c : kCases) {
    fill();
    std::vector<YRECT> parts;
    YRECT area = c.area;
    for (YTILE *t = Ytile_enumerate(tmp_tilesG[1], &area, nullptr); t; t = Ytile_enumerate(tmp_tilesG[1], &area, t)) {
      if (!t->data || !routing(static_cast<TILEDATA *>(t->data))) continue;
      YRECT r;
      Ytile_rect_orient(tmp_tilesG[1], t, &r);
      if (c.truncate)
        r = {std::max(r.x1, area.x1), std::max(r.y1, area.y1), std::min(r.x2, area.x2), std::min(r.y2, area.y2)};
      parts.push_back(r);
    }
    for (YRECT &r : parts) Ytile_add(tmp_tilesG[1], &r, nullptr);
    std::vector<Solid> expected = solid(tmp_tilesG[1]);
    Ytile_empty(tmp_tilesG[1]);
    for (bool logged : {false, true}) {
      fill();
      YDECK *deck = Ydeck_init();
      if (logged) Ytile_history_enable(tmp_tilesG[1], deck);
      EXPECT_TRUE(tile_clear_area(tmp_tilesG[1], c.area, c.truncate, routing));
      Ytile_history_disable(tmp_tilesG[1]);
      tmp_tilesG[1]->history = nullptr;
      EXPECT_EQ(Ydeck_size(deck), logged ? static_cast<int>(parts.size()) : 0);
      Ydeck_free(deck, [](void *change) { Ytile_history_free(static_cast<YTILE_CHANGE *>(change)); });
      std::vector<Solid> got = solid(tmp_tilesG[1]);
      ASSERT_EQ(got.size(), expected.size()) << c.area.x1 << " " << c.truncate << " " << logged;
      for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].data, expected[i].data);
        EXPECT_EQ(std::tie(got[i].rect.x1, got[i].rect.y1, got[i].rect.x2, got[i].rect.y2),
                  std::tie(expected[i].rect.x1, expected[i].rect.y1, expected[i].rect.x2, expected[i].rect.y2));
      }
      EXPECT_FALSE(tile_clear_area(tmp_tilesG[1], c.area, c.truncate, routing));
      Ytile_empty(tmp_tilesG[1]);
    }
  }
}

TEST_F(Tiles, DeletingWithBoundsRecordsTheAreas) {
  put(R(0, 0, 10, 10), 5, 0x10);
  put(R(20, 0, 30, 10), 0, 0x40);
  YTILEPLANE *planes[8] = {};
  YRECT corner = R(0, 0, 1, 1);
  EXPECT_EQ(tile_delete_area_bounds(PLANE_TEMP, 1, &corner, 5, 0x10, planes), 1);
  ASSERT_NE(planes[1], nullptr);
  EXPECT_EQ(planes[1]->layer, 1);
  auto recorded = solid(planes[1]);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].rect.x2, 10);
  EXPECT_EQ(data_at(PLANE_TEMP, 1, 5, 5), nullptr);
  YRECT obstacle = R(20, 0, 30, 10);
  EXPECT_EQ(tile_delete_area_bounds(PLANE_TEMP, 1, &obstacle, 0, -1, planes), 0);  // obstacles are kept
  EXPECT_NE(data_at(PLANE_TEMP, 1, 25, 5), nullptr);
  Ytile_free(planes[1]);
}

TEST_F(Tiles, RoutingDeletionKeepsPinsOutsideTheMask) {
  for (int i = 0; i < 5; i++) put(R(i * 20, 0, i * 20 + 10, 10), 5, 0x10);
  put(R(0, 50, 10, 60), 5, 0x100);
  put(R(20, 50, 30, 60), 6, 0x20);
  YRECT all = R(-100, -100, 1000, 1000);
  tile_delete_routing(tmp_tilesG[1], &all, 0, 5);
  auto left = solid(tmp_tilesG[1]);
  ASSERT_EQ(left.size(), 2u);
  tile_delete_routing(tmp_tilesG[1], &all, 0x100, 0);
  EXPECT_TRUE(solid(tmp_tilesG[1]).empty());
}

TEST_F(Tiles, EpsilonTilesSnapAndSkipDegenerateOnes) {
  double e = Yscale_effective_epsilon();
  YRECT thin = R(0, 0, 10 * e, 0.2 * e);
  EXPECT_EQ(epstile_create(PLANE_TEMP, 1, &thin, 5, 0x10), 0);
  EXPECT_TRUE(solid(tmp_tilesG[1]).empty());
  YRECT r = R(0.3 * e, 0, 10.4 * e, 5 * e);
  epstile_create(PLANE_TEMP, 1, &r, 5, 0x10);
  EXPECT_EQ(r.x1, Yscale_remove_epsilon(0.3 * e));
  EXPECT_EQ(r.x2, Yscale_remove_epsilon(10.4 * e));
  ASSERT_EQ(solid(tmp_tilesG[1]).size(), 1u);
}

TEST_F(Tiles, ViasBecomeTilesOnTheirThreeLayers) {
  RouterTech *t = router_tech();
  double x = 1000000, y = 2000000;
  create_via(PLANE_REAL, 3, 2, x, y, 9);  // the first up via of M2: via23
  RouterVia *v = t->up_vias[2][1];
  ASSERT_STREQ(v->name, "via23");
  struct Part {
    int layer;
    const ViaRectangle &r;
    int flags;
  };
  for (const Part &p : {Part{2, v->lower_rect, 0x20}, Part{3, v->upper_rect, 0x20}, Part{5, v->cut_rect, 0x20}}) {
    auto tiles = solid(rtilesG[p.layer]);
    ASSERT_EQ(tiles.size(), 1u) << p.layer;
    EXPECT_EQ(tiles[0].data, tiledata(p.flags, p.layer, 9));
    EXPECT_EQ(tiles[0].rect.x1, x + p.r.x1);
    EXPECT_EQ(tiles[0].rect.y2, y + p.r.y2);
  }
  // The second via of the cut V1 carries its ordinal in the cut's flags.
  _create_via(PLANE_REAL, t->up_vias[1][2], x, y, 9, 1);
  EXPECT_EQ(data_at(PLANE_REAL, 4, x, y), tiledata(0x21, 4, 9));
  EXPECT_EQ(data_at(PLANE_REAL, 1, x, y), tiledata(0x20, 1, 9));
}

// Bulk loading paints in its own order; the tiles come out the same.
TEST_F(Tiles, BulkLoadingGivesTheSameTiles) {
  std::vector<YRECT> rects;
  unsigned seed = 12345;
  auto next = [&seed](int n) { return static_cast<double>((seed = seed * 1103515245u + 12345u) >> 16) / 65536.0 * n; };
  for (int i = 0; i < 3000; i++) {
    double x = std::floor(next(20000)), y = std::floor(next(20000));
    rects.push_back(R(x, y, x + 1 + std::floor(next(300)), y + 1 + std::floor(next(300))));
  }
  for (int kind : {PLANE_TEMP, PLANE_VTEMP, PLANE_CONTOUR}) {
    SCOPED_TRACE(kind);
    int layer = 2;  // M2: its contour plane is transposed
    for (YRECT &r : rects) tile_create(kind, layer, &r, 5, 0x10);
    auto one_by_one = solid(tile_plane(kind, layer));
    Ytile_empty(tile_plane(kind, layer));
    EXPECT_EQ(tile_create_many(kind, layer, rects.data(), static_cast<long>(rects.size()), 5, 0x10), 0);
    auto bulk = solid(tile_plane(kind, layer));
    ASSERT_EQ(bulk.size(), one_by_one.size());
    for (size_t i = 0; i < bulk.size(); i++) {
      EXPECT_EQ(bulk[i].data, one_by_one[i].data);
      EXPECT_EQ(bulk[i].rect.x1, one_by_one[i].rect.x1);
      EXPECT_EQ(bulk[i].rect.y1, one_by_one[i].rect.y1);
      EXPECT_EQ(bulk[i].rect.x2, one_by_one[i].rect.x2);
      EXPECT_EQ(bulk[i].rect.y2, one_by_one[i].rect.y2);
    }
  }
  EXPECT_NE(tile_create_many(3, 1, rects.data(), 1, 5, 0x10), 0);
}

// Overlapping paints over and behind, of several nets and kinds, on planes
// of both orientations: a batch leaves the planes alone until it closes and
// then gives every plane the tiles of painting in turn.
TEST_F(Tiles, BatchGivesTheTilesOfPaintingInTurn) {
  struct Paint {
    int kind, layer;
    YRECT rect;
    int net, flags, behind, mode, ignore;
  };
  std::vector<Paint> paints;
  unsigned seed = 777;
  auto next = [&seed](int n) { return static_cast<int>(((seed = seed * 1103515245u + 12345u) >> 16) % n); };
  const int kinds[] = {PLANE_TEMP, PLANE_VTEMP, PLANE_REAL}, flags[] = {0x10, 0x20, 0x40, 0x100, 0};
  for (int i = 0; i < 2000; i++) {
    double x = next(400), y = next(400);
    YRECT r = R(x, y, x + 1 + next(60), y + 1 + next(60));
    if (i % 97 == 0) std::swap(r.x1, r.x2);  // reversed sides
    if (i % 89 == 0) r.y2 = r.y1;            // no height
    paints.push_back({kinds[next(3)], 1 + next(2), r, 1 + next(4), flags[next(5)], next(2), next(3), next(2) * 0x40});
  }
  auto paint_all = [&paints] {
    for (Paint p : paints)
      if (p.behind)
        tile_create_back(p.mode, p.kind, p.layer, &p.rect, p.net, p.flags, p.ignore);
      else
        tile_create(p.kind, p.layer, &p.rect, p.net, p.flags);
  };
  using Tile = std::tuple<double, double, double, double, TILEDATA *>;
  auto planes = [&kinds] {
    std::vector<std::vector<Tile>> out;
    for (int kind : kinds)
      for (int layer = 1; layer <= 2; layer++) {
        out.emplace_back();
        for (const Solid &s : solid(tile_plane(kind, layer)))
          out.back().emplace_back(s.rect.x1, s.rect.y1, s.rect.x2, s.rect.y2, s.data);
      }
    return out;
  };
  umodeG |= UMODE_EQUIVALENT_NETS;
  paint_all();
  auto in_turn = planes();
  TearDown();
  umodeG |= UMODE_EQUIVALENT_NETS;
  tile_batch_open();
  paint_all();
  for (const auto &plane : planes()) EXPECT_TRUE(plane.empty());
  tile_batch_close();
  EXPECT_EQ(planes(), in_turn);
  EXPECT_TRUE(solid(tile_plane(PLANE_TEMP, 1)).size() > 100);
}

// While a batch is open, asking for tiles, or painting past the batch,
// first makes the paints held back; later paints are held back again.
TEST_F(Tiles, BatchIsPaintedBeforeThePlanesAreAsked) {
  YRECT a = R(0, 0, 10, 10), b = R(20, 0, 30, 10), c = R(40, 0, 50, 10);
  tile_batch_open();
  tile_create(PLANE_REAL, 1, &a, 3, 0x10);
  EXPECT_NE(tile_get(PLANE_REAL, 1, &a, tiledata(0x10, 1, 3)), nullptr);
  EXPECT_NE(tile_create_get(PLANE_REAL, 1, &b, 4, 0x10), nullptr);
  tile_create(PLANE_REAL, 1, &c, 5, 0x10);
  EXPECT_EQ(solid(tile_plane(PLANE_REAL, 1)).size(), 2u);
  tile_batch_close();
  EXPECT_EQ(solid(tile_plane(PLANE_REAL, 1)).size(), 3u);
}

class Nets : public Tiles {
 protected:
  void SetUp() override {
    saved_nets_ = netarrayG;
    saved_count_ = numnetsG;
    static char shared[] = "a", other[] = "a";
    nets_[1].name = nets_[2].name = shared;
    nets_[3].name = other;
    for (int i = 1; i <= 3; i++) array_[i] = &nets_[i];
    netarrayG = array_;
    numnetsG = 3;
  }
  void TearDown() override {
    netarrayG = saved_nets_;
    numnetsG = saved_count_;
    Tiles::TearDown();
  }

 private:
  YNET nets_[4] = {};
  YNET *array_[4] = {};
  YNET **saved_nets_ = nullptr;
  int saved_count_ = 0;
};

TEST_F(Nets, EquivalenceIsTheSharedName) {
  EXPECT_EQ(equivalent_net(1, 2), 1);
  EXPECT_EQ(equivalent_net(1, 1), 1);
  EXPECT_EQ(equivalent_net(1, 3), 0);  // equal text, another name
  for (int bad : {0, -1, 4}) EXPECT_EQ(equivalent_net(1, bad), 0) << bad;
  put(R(0, 0, 10, 10), 2, 0x10);
  YRECT r = R(0, 0, 10, 10);
  EXPECT_EQ(tile_get_equiv(PLANE_TEMP, 1, &r, 1), nullptr);
  EXPECT_EQ(tile_create_back(2, PLANE_TEMP, 1, &r, 1, 0x10, 0), 1);  // equivalence off: covered
  Ytile_empty(tmp_tilesG[1]);
  umodeG |= UMODE_EQUIVALENT_NETS;
  put(R(0, 0, 10, 10), 2, 0x10);
  EXPECT_NE(tile_get_equiv(PLANE_TEMP, 1, &r, 1), nullptr);
  EXPECT_EQ(tile_create_back(2, PLANE_TEMP, 1, &r, 1, 0x10, 0), 0);
  EXPECT_EQ(tile_create_back(0, PLANE_TEMP, 1, &r, 1, 0x10, 0), 1);
}

}  // namespace

}  // namespace test_tiles
