// The router program's fixture design (tests/data/wirlex/program) read by
// the router, with the neighbours the test programs of this folder do not
// link: the row command's rows and the drawing layer's colours.  Each test
// program includes this once.
#pragma once
#include <cstring>
#include <string>

#include "../input/design_fixture.h"
#include "yscale.h"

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

}  // namespace program_fixture
