// The router program's fixture design (tests/data/wirlex/program) read by
// the router, with the neighbours the test programs of this folder do not
// link: the row command's rows and the drawing layer's colours.  Each test
// program includes this once.
#pragma once
#include <cstring>
#include <string>

#include "../input/design_fixture.h"
#include "keepin.h"
#include "rules.h"

YINST *ICrow_find_instance(const char *text, int) { return Ystructure_inst_find((std::string("ICR") + text).c_str()); }
const char *ICcolors_background(const char *) { return "white"; }
int ICcolors_reverse(int) { return 0; }

namespace program_fixture {

const std::string kData = std::string(TEST_DATA_DIR) + "/wirlex/program/";

// Microns in internal units.
inline double U(double microns) { return Yscale_in(microns); }

inline int net_named(const char *name) {
  for (int i = 1; i <= numnetsG; i++)
    if (strcmp(netarrayG[i]->name, name) == 0) return i;
  return 0;
}

// Reads chip.* once per test program.
inline void load() {
  if (fixture::dir) return;
  std::vector<std::pair<std::string, std::string>> files;
  for (const char *e : {"lib", "ckt", "pl1", "con"}) files.emplace_back(kData + "chip." + e, e);
  fixture::load(kData + "chip.par", files, [] {});
  cktNameG = const_cast<char *>("chip");
}

// A fence round the cells on every layer, a keepout on M2 and an L-shaped
// keepout on M1.
inline void add_keep_areas() {
  double fx[] = {0, U(-1), U(17)}, fy[] = {0, U(-9), U(5)};
  keepin_add(fx, fy, 2, 0, KEEPIN_FENCE);
  double kx[] = {0, U(12), U(12), U(14), U(14)}, ky[] = {0, U(1), U(3), U(3), U(1)};
  keepin_add(kx, ky, 4, 2, KEEPIN_KEEPOUT);
  double lx[] = {0, U(0), U(0), U(1), U(1), U(2), U(2)}, ly[] = {0, U(-6), U(-4), U(-4), U(-5), U(-5), U(-6)};
  keepin_add(lx, ly, 6, 1, KEEPIN_KEEPOUT);
}

}  // namespace program_fixture
