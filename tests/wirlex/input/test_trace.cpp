// Tracing a net over touching metal and through via cuts, on tiles made in
// the real planes of the three-metal technology.
#include <gtest/gtest.h>

#include "../planes/tech3_fixture.h"
#include "input_seams.h"
#include "rules.h"
#include "trace.h"
#include "yhash.h"

namespace test_trace {

namespace {

class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    load_tech3();
    for (int i = 1; i <= router_tech()->nlayers; i++) Ytile_empty(rtilesG[i]);
    verify_tilesG = 0;
    report_netG = 0;
  }
  static YTILE *make(int layer, YRECT r, int net, int flags) {
    return tile_create_get(PLANE_REAL, layer, &r, net, flags);
  }
  static long traced(YTILE *start, int net, int flags) {
    YHASH *h = trace_net(rtilesG, start, nullptr, nullptr, net, 0, flags);
    long n = h->num_entries;
    Yhash_free(h);
    return n;
  }
  static long traced_recursive(YTILE *start, int net, int flags) {
    YHASH *h = trace_net_recursive(rtilesG, start, nullptr, nullptr, net, 0, flags);
    long n = h->num_entries;
    Yhash_free(h);
    return n;
  }
  static int cut12() { return router_tech()->cut_between[1][2]; }
};

TEST_F(Trace, TouchingMetalOfTheNetOnly) {
  YTILE *a = make(1, {0, 0, 1000, 200}, 5, TD_METAL);
  make(1, {1000, 0, 2000, 200}, 5, TD_PIN);
  make(1, {2000, 0, 3000, 200}, 6, TD_METAL);
  make(1, {5000, 0, 6000, 200}, 5, TD_METAL);  // apart
  EXPECT_EQ(traced(a, 5, 0), 2);
  EXPECT_EQ(traced(a, 5, 0x3), 3);
  EXPECT_EQ(traced(a, 5, 0x4), 1);
  EXPECT_EQ(traced(nullptr, 5, 0), 0);
}

TEST_F(Trace, ViaCutNeedsMetalOnBothLayersUnlessAPin) {
  YTILE *a = make(1, {0, 0, 1000, 1000}, 5, TD_METAL);
  // A cut reaching beyond the metal: it joins only with metal on both sides.
  YTILE *cut = make(cut12(), {900, 400, 1100, 600}, 5, TD_VIA);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(traced(a, 5, 0), 1);
  make(2, {800, 300, 1200, 3000}, 5, TD_METAL);
  EXPECT_EQ(traced(a, 5, 0), 3);  // through the cut to the metal above
  YTILE *pin = make(cut12(), {-100, 400, 100, 600}, 5, TD_VIA | TD_PIN);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(traced(a, 5, 0), 4);  // a pin cut needs no metal above
}

TEST_F(Trace, ShortsAreReportedWhileVerifying) {
  YTILE *a = make(1, {0, 0, 1000, 1000}, 5, TD_METAL);
  make(cut12(), {400, 400, 600, 600}, 6, TD_VIA);
  verify_tilesG = 1;
  std::string out = ztest::captured([&] { traced(a, 5, 0); });
  EXPECT_NE(out.find("Detected a short between nets"), std::string::npos) << out;
  EXPECT_NE(out.find("  conflict position:"), std::string::npos);
  report_netG = 7;
  out = ztest::captured([&] { traced(a, 5, 0); });
  EXPECT_EQ(out.find("Detected a short"), std::string::npos) << out;
}

// A rip-up marker between two pieces of the net: the fast tracer stops at
// it; the recursive one crosses it where the pieces overlap by a wire width.
TEST_F(Trace, RipupMarkerIsCrossedOnlyByTheRecursiveTracer) {
  double w = router_tech()->width[1];
  ASSERT_GT(w, 0);
  double wide = 20 * w;
  YTILE *a = make(1, {0, 0, wide, 2 * w}, 5, TD_METAL);
  make(1, {0, 2 * w, wide, 4 * w}, 0, TD_RIPUP);
  make(1, {0, 4 * w, wide, 6 * w}, 5, TD_METAL);
  EXPECT_EQ(traced(a, 5, 0), 1);
  EXPECT_EQ(traced_recursive(a, 5, 0), 2);  // the marker itself is not a result tile
  EXPECT_EQ(traced_recursive(a, 5, 0x4), 0);
  EXPECT_EQ(traced_recursive(nullptr, 5, 0), 0);
  // Pieces overlapping across a marker by less than a wire width stay apart.
  make(1, {10 * wide, 0, 10 * wide + w / 2, 2 * w}, 5, TD_METAL);
  YTILE *b = make(1, {10 * wide + w / 2, 0, 11 * wide, 2 * w}, 0, TD_RIPUP);
  ASSERT_NE(b, nullptr);
  YTILE *c = make(1, {10 * wide, 2 * w, 10 * wide + w / 2, 4 * w}, 0, TD_RIPUP);
  ASSERT_NE(c, nullptr);
  make(1, {10 * wide + w, 4 * w, 11 * wide, 6 * w}, 5, TD_METAL);
  YTILE *narrow = make(1, {10 * wide, 4 * w, 10 * wide + w / 2, 6 * w}, 5, TD_METAL);
  EXPECT_EQ(traced_recursive(narrow, 5, 0), 1);
}

TEST_F(Trace, RecursiveTracerClimbsThroughCutsAndReportsShorts) {
  YTILE *a = make(1, {0, 0, 1000, 1000}, 5, TD_METAL);
  make(cut12(), {400, 400, 600, 600}, 5, TD_VIA);
  make(2, {300, 300, 700, 3000}, 5, TD_METAL);
  EXPECT_EQ(traced_recursive(a, 5, 0), 3);
  make(cut12(), {4400, 400, 4600, 600}, 5, TD_VIA);
  YTILE *b = make(1, {4000, 0, 5000, 1000}, 5, TD_METAL);
  make(2, {4300, 300, 4700, 3000}, 6, TD_METAL);
  verify_tilesG = 1;
  std::string out = ztest::captured([&] { EXPECT_EQ(traced_recursive(b, 5, 0), 2); });
  EXPECT_NE(out.find("Detected a short between nets"), std::string::npos) << out;
  EXPECT_NE(out.find("trace_via"), std::string::npos) << out;
}

double U(double microns) { return Yscale_in(microns); }

// A route from metal 1 through a via up to metal 2; cutting an area away
// leaves the tiles that lose their connection to the start.
class AreaCut : public Trace {
 protected:
  void SetUp() override {
    Trace::SetUp();
    // Microns: the wire ends under the via's metal, which splits it.
    make(1, {U(0), U(0), U(3), U(0.2)}, 5, TD_METAL);
    create_via(PLANE_REAL, 1, 2, U(3), U(0.1), 5);
    make(2, {U(2.9), U(0.25), U(3.1), U(3)}, 5, TD_METAL);
    wire1_ = Ytile_find(rtilesG[1], U(0.1), U(0.1));
  }
  // The net's tiles after the cut, as (layer, rectangle) in the real planes.
  std::vector<std::pair<int, YRECT>> cut(YRECT area, YTILE *start = nullptr) {
    if (!start) start = wire1_;
    YHASH *tiles = trace_net(rtilesG, start, nullptr, nullptr, 5, 0, 0);
    total_ = tiles->num_entries;
    EXPECT_EQ(trace_net_area(start, nullptr, 5, &area, tiles, 0x10), tiles);
    std::vector<std::pair<int, YRECT>> left;
    void *key = nullptr;
    for (void *d = Yhash_enumeratek(tiles, &key, 1); d; d = Yhash_enumeratek(tiles, &key, 0)) {
      auto *t = static_cast<YTILE *>(key);
      int layer = static_cast<TILEDATA *>(t->data)->layer;
      YRECT r;
      Ytile_rect_orient(rtilesG[layer], t, &r);
      left.emplace_back(layer, r);
    }
    Yhash_free(tiles);
    for (int l = 1; l <= router_tech()->nlayers; l++) {
      YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
      for (YTILE *t = Ytile_enumerate(tmp_tilesG[l], &all, nullptr); t; t = Ytile_enumerate(tmp_tilesG[l], &all, t))
        EXPECT_EQ(t->data, nullptr) << "temp plane " << l << " left filled";
    }
    return left;
  }
  YTILE *wire1_ = nullptr;
  long total_ = 0;
};

bool holds(const std::vector<std::pair<int, YRECT>> &tiles, int layer, double x, double y) {
  for (const auto &[l, r] : tiles)
    if (l == layer && r.x1 <= x && x <= r.x2 && r.y1 <= y && y <= r.y2) return true;
  return false;
}

TEST_F(AreaCut, CuttingTheViaLeavesEverythingBeyondIt) {
  auto left = cut({U(2.9), U(0), U(3.1), U(0.2)});
  EXPECT_EQ(total_, 5);  // wire, via metal, cut, via metal, wire
  EXPECT_EQ(static_cast<long>(left.size()), total_ - 1);
  EXPECT_FALSE(holds(left, 1, U(0.1), U(0.1)));
  EXPECT_TRUE(holds(left, 2, U(3), U(2)));
  EXPECT_TRUE(holds(left, cut12(), U(3), U(0.1)));
}

// An area that holds only the via's lower metal takes the whole via away:
// from the upper wire nothing is reached.
TEST_F(AreaCut, CuttingAViaMetalTakesTheWholeVia) {
  auto left = cut({U(3.12), U(0), U(3.14), U(0.2)}, Ytile_find(rtilesG[2], U(3), U(2)));
  EXPECT_EQ(static_cast<long>(left.size()), total_ - 1);
  EXPECT_FALSE(holds(left, 2, U(3), U(2)));
  EXPECT_TRUE(holds(left, 2, U(3), U(0.1)));  // the via's upper metal
}

TEST_F(AreaCut, CuttingAWireLeavesOnlyItsWholeTile) {
  // Tiles are cut whole: the upper wire goes, though the area holds a slice.
  auto left = cut({U(2.9), U(1.5), U(3.1), U(1.6)});
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(holds(left, 2, U(3), U(2)));
}

// A wire laid over the via's upper metal holds that metal: cutting the
// wire takes the via with it, and no cut is left without its upper metal.
TEST_F(AreaCut, CuttingAWireOverAViaTakesTheVia) {
  make(2, {U(2.9), U(0), U(3.1), U(0.25)}, 5, TD_METAL);
  auto left = cut({U(2.9), U(1.5), U(3.1), U(1.6)});
  EXPECT_TRUE(holds(left, 2, U(3), U(0.1)));
  EXPECT_TRUE(holds(left, cut12(), U(3), U(0.1)));
  EXPECT_FALSE(holds(left, 1, U(0.1), U(0.1)));
}

// A via pad over a pin's edge, stored as pieces beside the pin: cutting
// the piece above takes the sliver at the pin's side with it (left on, it
// would be metal narrower than the layer's wire), but not the piece of a
// wire's width at the other side.
TEST_F(AreaCut, TheSliverOfACutPadBesideThePinGoesWithIt) {
  const double w = router_tech()->width[1], x = U(10);
  YTILE *pin = make(1, {x, 0, x + 5 * w, 5 * w}, 5, TD_PIN);
  make(1, {x - w, 5 * w, x + 5.3 * w, 6 * w}, 5, TD_METAL);  // the pad above the pin
  make(1, {x - w, 4 * w, x, 5 * w}, 5, TD_METAL);            // beside it, a wire wide
  make(1, {x + 5 * w, 4 * w, x + 5.3 * w, 5 * w}, 5, TD_METAL);  // beside it, a sliver
  auto left = cut({x + 2 * w, 5.5 * w, x + 3 * w, 6 * w}, pin);
  EXPECT_EQ(total_, 4);
  EXPECT_EQ(left.size(), 2u);
  EXPECT_TRUE(holds(left, 1, x + 2 * w, 5.5 * w));
  EXPECT_TRUE(holds(left, 1, x + 5.1 * w, 4.5 * w));
  EXPECT_FALSE(holds(left, 1, x - 0.5 * w, 4.5 * w));
  EXPECT_FALSE(holds(left, 1, x + w, w));
}

// A via over a pin's edge whose pad above the pin a wire has taken over:
// cutting that wire takes the via too, though the wire does not cover the
// cut's centre (the pin does), else the via would stay on without that
// part of its pad and be written whole over metal no longer held.
TEST_F(AreaCut, CuttingAWireOverPartOfAViaPadTakesTheVia) {
  const RouterVia *via = router_tech()->up_vias[1][1];
  const double x = U(20), y = U(10), top = y + via->cut_rect.y2 / 2;  // the pin's edge above the cut's centre
  create_via(PLANE_REAL, 1, 2, x, y, 5);
  YTILE *pin = make(1, {x - U(0.5), y - U(0.5), x + U(0.5), top}, 5, TD_PIN);  // over the pad's lower part
  make(1, {x + via->lower_rect.x1, top, x + via->lower_rect.x2, y + U(2)}, 5, TD_METAL);
  make(2, {x + via->upper_rect.x1, y, x + via->upper_rect.x2, y + U(2)}, 5, TD_METAL);
  auto left = cut({x - U(0.1), y + U(1.5), x + U(0.1), y + U(1.6)}, pin);
  EXPECT_TRUE(holds(left, 1, x, y + U(1)));
  EXPECT_TRUE(holds(left, cut12(), x, y));
  EXPECT_TRUE(holds(left, 2, x, y + U(1)));
  EXPECT_FALSE(holds(left, 1, x, y - U(0.4)));
}

// Two vias side by side whose pads on metal 2 are one tile: the via taken
// with its cut-away metal 3 takes that tile, and so the other via too.
TEST_F(AreaCut, AViaTakenWithItsPadTakesTheViaSharingThatPad) {
  RouterTech *t = router_tech();
  ASSERT_GE(t->nrouting, 3);
  const RouterVia *b = t->up_vias[2][1];
  const double x = U(20), y = U(10), bx = x + (b->cut_rect.x2 - b->cut_rect.x1);
  YTILE *start = make(1, {x - U(2), y - U(0.1), x, y + U(0.1)}, 5, TD_METAL);
  create_via(PLANE_REAL, 1, 2, x, y, 5);
  create_via(PLANE_REAL, 2, 3, bx, y, 5);
  make(3, {bx, y + b->upper_rect.y1, x + U(3), y + b->upper_rect.y2}, 5, TD_VIA);  // its pad, drawn on
  auto left = cut({x + U(2.8), y - U(0.5), x + U(2.9), y + U(0.5)}, start);
  EXPECT_TRUE(holds(left, t->cut_between[2][3], bx, y));
  EXPECT_TRUE(holds(left, cut12(), x, y));
  EXPECT_FALSE(holds(left, 1, x - U(1), y));
}

// A wire from a via with a half-wide stub beyond its end, which the plane
// holds as two strips: cutting the stub takes the upper strip whole, and
// the lower strip left on would be half a wire wide.  It goes too; the via
// and the wire above it stay.
TEST_F(AreaCut, TheHalfOfAWireItsOtherStripLeftGoesWithIt) {
  const RouterVia *via = router_tech()->up_vias[1][1];
  const double w = router_tech()->width[1], x = U(20), y = U(10);
  create_via(PLANE_REAL, 1, 2, x, y, 5);
  YTILE *start = make(2, {x + via->upper_rect.x1, y, x + via->upper_rect.x2, y + U(2)}, 5, TD_METAL);
  const double e = x + via->lower_rect.x2;  // the wire starts at the via's pad
  make(1, {e, y - w / 2, x + U(3), y + w / 2}, 5, TD_METAL);
  make(1, {x + U(3), y, x + U(4), y + w / 2}, 5, TD_METAL);
  auto left = cut({x + U(3.5), y, x + U(3.6), y + w / 2}, start);
  EXPECT_TRUE(holds(left, 1, x + U(3.5), y + w / 4));
  EXPECT_TRUE(holds(left, 1, x + U(2), y - w / 4));
  EXPECT_FALSE(holds(left, cut12(), x, y));
  EXPECT_FALSE(holds(left, 2, x, y + U(1)));
}

// A via of the cut's second type, its wide metal 1 pad split by a wire of
// the net across it: the via taken with the metal 2 wire over it goes with
// the whole of its own pad, not the first type's narrower one (that kept a
// strip of the pad beyond the wire, narrower than the layer allows).
TEST_F(AreaCut, AViaOfAnotherTypeGoesWithItsWholePad) {
  const RouterVia *bar = via_named("via12_bar");
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(bar->lower_rect.x2, router_tech()->up_vias[1][1]->lower_rect.x2);
  const double x = U(20), y = U(10);
  _create_via(PLANE_REAL, const_cast<RouterVia *>(bar), x, y, 5, 0);
  YTILE *start = make(1, {x + U(0.2), y - U(1), x + U(0.25), y + U(1)}, 5, TD_METAL);  // across the pad
  make(2, {x - U(0.1), y, x + U(0.1), y + U(2)}, 5, TD_METAL);
  auto left = cut({x - U(0.1), y + U(1.5), x + U(0.1), y + U(1.6)}, start);
  EXPECT_FALSE(holds(left, 1, x + U(0.22), y + U(0.5)));
  EXPECT_TRUE(holds(left, cut12(), x, y));
  EXPECT_TRUE(holds(left, 1, x - U(0.2), y));
  EXPECT_TRUE(holds(left, 1, x + U(0.28), y)) << "a strip of the via's pad stays on";
}

TEST_F(AreaCut, AnAreaBesideTheRouteCutsNothingOff) {
  EXPECT_TRUE(cut({U(10), U(10), U(11), U(11)}).empty());
  // Without its start in the tiles nothing is traced and every tile stays.
  YHASH *tiles = Yhash_init_pointer(4);
  YTILE *wire2 = Ytile_find(rtilesG[2], U(3), U(2));
  Yhash_insert(tiles, wire2, wire2);
  YRECT area{U(10), U(10), U(11), U(11)};
  trace_net_area(wire1_, nullptr, 5, &area, tiles, 0x10);
  EXPECT_EQ(tiles->num_entries, 1);
  Yhash_free(tiles);
}

}  // namespace

}  // namespace test_trace
