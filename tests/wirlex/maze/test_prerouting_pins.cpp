// Pins made from a net's prerouted wiring, on the generated maze design:
// each connected piece of the wiring in the planes given becomes one
// committed pin of the net; a piece refused by the design rules makes none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "maze_fixture.h"
#include "pins.h"

namespace test_prerouting_pins {

namespace {

double U(double microns) { return Yscale_in(microns); }

std::vector<std::string> created_pins(int net) {
  std::vector<std::string> out;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
    if (rpin(p)->rflags2 & RPIN_CREATED) out.push_back(p->mpin->name);
  return out;
}

TEST(PreroutingPins, OnePinPerConnectedPiece) {
  maze_fixture::load();
  Tcl_Interp *interp = Tcl_CreateInterp();
  // Two pieces of n0 (net 1) on M1: two overlapping wires, and one far off.
  struct Shape {
    int layer;
    YRECT rect;
  };
  const Shape wiring[] = {{1, {U(10), U(10), U(11), U(10.4)}},
                          {1, {U(10.6), U(10), U(11), U(12)}},
                          {1, {U(20), U(20), U(20.4), U(21)}}};
  clean_tmp_database(PLANE_TEMP);
  for (const Shape &s : wiring) {
    YRECT r = s.rect;
    epstile_create(PLANE_TEMP, s.layer, &r, 1, TD_METAL);
  }
  int before = pin_object_countG;
  EXPECT_EQ(pins_from_prerouting(1, tmp_tilesG, interp), 0);
  // Each commit answers its port count: one per rectangle.
  std::string answers = Tcl_GetStringResult(interp);
  EXPECT_TRUE(answers == "12" || answers == "21") << answers;
  std::vector<std::string> pins = created_pins(1);
  ASSERT_EQ(pins.size(), 2u);
  // Newest first, with consecutive object numbers.
  EXPECT_EQ(pins[0], "icpin" + std::to_string(before + 2));
  EXPECT_EQ(pins[1], "icpin" + std::to_string(before + 1));
  for (YGPIN *p = netarrayG[1]->pins; p; p = p->netnext)
    if (rpin(p)->rflags2 & RPIN_CREATED) {
      EXPECT_EQ(p->inst, pin_pseudo_inst());
      EXPECT_GE(rpin(p)->ntiles, 1);
    }
  clean_tmp_database(PLANE_TEMP);

  // A piece wholly over another net's pin makes no pin and answers 0.
  Tcl_ResetResult(interp);
  YRECT over = {U(2.3), U(8.3), U(2.7), U(8.7)};
  epstile_create(PLANE_TEMP, 1, &over, 1, TD_METAL);
  EXPECT_EQ(pins_from_prerouting(1, tmp_tilesG, interp), 0);
  EXPECT_STREQ(Tcl_GetStringResult(interp), "0");
  EXPECT_EQ(created_pins(1).size(), 2u);
  clean_tmp_database(PLANE_TEMP);
  Tcl_DeleteInterp(interp);
}

}  // namespace

}  // namespace test_prerouting_pins
