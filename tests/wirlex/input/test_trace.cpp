// Tracing a net over touching metal and through via cuts, on tiles made in
// the real planes of the three-metal technology.
#include <gtest/gtest.h>

#include "../planes/tech3_fixture.h"
#include "input_seams.h"
#include "trace.h"
#include "yhash.h"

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

}  // namespace
