// The small three-metal design of tests/data/wirlex/input, read by the
// router once per test program.
#pragma once
#include <string>
#include <vector>

#include "../input/design_fixture.h"

inline void load_small_design() {
  if (fixture::dir) return;
  const std::string data = std::string(TEST_DATA_DIR) + "/wirlex";
  std::vector<std::pair<std::string, std::string>> files;
  for (const char *e : {"lib", "ckt", "pl1", "con"}) files.emplace_back(data + "/input/d." + e, e);
  fixture::load(data + "/tech3.par", files, [] {});
}
