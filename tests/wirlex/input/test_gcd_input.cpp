// A real placed design: gcd on the Nangate45 cells, converted to native
// files by tests/tools/nangate45_to_native.py, read by the router.
#include <gtest/gtest.h>

#include "channel.h"
#include "design_fixture.h"
#include "drawing_check.h"
#include "input_seams.h"
#include "rules.h"

namespace test_gcd_input {

namespace {

// Loads one placed design into the router's globals and checks what the read built, from the
// messages it printed down to single tiles. The tests share that one load, so a test that changes
// the planes has to run after those that read them.
const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";

class GcdInput : public ::testing::Test {
 protected:
  // Does nothing once fixture::dir is set, so repeating the suite in one process keeps the design
  // already loaded.
  static void SetUpTestSuite() {
    if (fixture::dir) return;
    fixture::load_gcd();
  }
};

TEST_F(GcdInput, LoadsWithoutSyntaxErrors) {
  EXPECT_EQ(fixture::count("no syntax errors in physical description.\n"), 1) << fixture::heard;
  EXPECT_EQ(fixture::count("no syntax errors in netlist description.\n"), 1);
  EXPECT_EQ(fixture::count("d.pl1 read.\n"), 1);
  EXPECT_EQ(fixture::count("Syntax error"), 0);
  EXPECT_EQ(fixture::count("is on an invalid layer"), 0);
  EXPECT_EQ(numinstsG, 734);
}

TEST_F(GcdInput, EveryPinLiesOnARoutingTileOfItsNet) {
  RouterTech *t = router_tech();
  long pins = 0;
  for (int i = 1; i <= numinstsG; i++)
    for (YGPIN *g = instarrayG[i]->pins; g; g = g->next, pins++) {
      RouterGpin *p = rpin(g);
      ASSERT_GT(p->ntiles, 0) << instarrayG[i]->name << " " << g->mpin->name;
      for (int k = 1; k <= p->ntiles; k++) {
        const PinTile &pt = p->tiles[k];
        // The layer is checked before it indexes rtilesG; instances, tiles and layers all count
        // from 1.
        ASSERT_GE(pt.data->layer, 1);
        ASSERT_LE(pt.data->layer, t->nrouting);
        // Probes the middle of the pin's rectangle, since a point on its edge could find the
        // neighbouring tile.
        YTILE *tile = Ytile_find(rtilesG[pt.data->layer], (pt.rect.x1 + pt.rect.x2) / 2, (pt.rect.y1 + pt.rect.y2) / 2);
        auto *d = static_cast<TILEDATA *>(tile->data);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->net, g->net) << instarrayG[i]->name << " " << g->mpin->name;
        EXPECT_TRUE(d->flags & TD_PIN);
      }
    }
  // Keeps the test from passing because the loops met few or no pins.
  EXPECT_GT(pins, 1000);
}

TEST_F(GcdInput, CoreBoxIsThePlacedArea) {
  // SAcoreG holds left, right, bottom, top, in that order.
  EXPECT_LT(SAcoreG[0], SAcoreG[1]);
  EXPECT_LT(SAcoreG[2], SAcoreG[3]);
  EXPECT_NE(top_row_instG, nullptr);
  EXPECT_NE(bot_row_instG, nullptr);
  EXPECT_EQ(regionLG, SAcoreG[0]);
}

TEST_F(GcdInput, WindowDumpMatchesTheGoldenFile) {
  // Corners in microns, lower left then upper right: a window 2 wide and 1.5 high.
  YRECT window{Yscale_in(10), Yscale_in(10), Yscale_in(12), Yscale_in(11.5)};
  EXPECT_EQ(fixture::dump_window(window), ztest::read_file(kData + "gcd_window.golden")) << fixture::dump_window(window);
}

// Draws the instances again into emptied planes: the last test.
TEST_F(GcdInput, DrawingGivesTheTilesOfPaintingEveryAreaWhole) { drawing::expect_same_drawings(10000); }

}  // namespace

}  // namespace test_gcd_input
