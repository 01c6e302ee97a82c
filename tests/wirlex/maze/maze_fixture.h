// The generated maze design (tests/tools/maze_fixture.py) read by the
// router once per test program: its native files in a temporary folder,
// beside the same design as LEF and DEF for the outside judges.  A test
// program includes this once (it brings the program fixture's neighbours).
#pragma once
#include <string>
#include <vector>

#include "../output/program_fixture.h"
#include "driver.h"
#include "maze.h"
#include "maze_design.h"
#include "pins.h"

namespace maze_fixture {

// The mode words and search settings the program starts with (after the
// parameters are read).
inline void start_settings() {
  start_search_settings();
  flood_toleranceG = 15.0 * router_tech()->pitch[1];
}

// Writes the design with the generator's options into `dir` (as d.*).
inline ztest::RunResult generate(const std::string &dir, const std::vector<std::string> &options = {}) {
  return ztest::maze_design(dir, options);
}

// Generates and reads the design; the folder holding d.lef and d.def.
inline std::string load(const std::vector<std::string> &options = {}) {
  static ztest::TempDir source;
  static std::vector<std::string> loaded;
  if (fixture::dir) {
    // ctest runs each test in a process of its own; a whole program run at
    // once would hand a later suite the first suite's design.
    if (options != loaded)
      ADD_FAILURE() << "the maze design is already read with other options: run one test suite per process";
    return source.path();
  }
  loaded = options;
  ztest::RunResult r = generate(source.path(), options);
  if (r.status != 0) ADD_FAILURE() << r.out << r.err;
  std::vector<std::pair<std::string, std::string>> files;
  for (const char *e : {"lib", "ckt", "pl1"}) files.emplace_back(source.file(std::string("d.") + e), e);
  // The constraints with the supply rails, when asked for.
  if (ztest::file_exists(source.file("d.con"))) files.emplace_back(source.file("d.con"), "con");
  fixture::load(source.file("d.par"), files, start_settings);
  return source.path();
}

// Every net's routing removed; its pins back in the real and contour
// planes (the rip-up takes them out of the contours too).
inline void ripup_all() {
  for (int n = 1; n <= numnetsG; n++) {
    ripup_net(n, n, 0, 0, 0x18, nullptr);
    restore_net_pins(n, 0x6, nullptr);
  }
}

// Routes one net at rip-up level 0 with an empty illegal record; what the
// router said goes into `said` when given.
inline int route(int net, std::string *said = nullptr) {
  ILLEGAL illegal{};
  int result = 0;
  std::string out =
      ztest::captured([&] { result = net_routeG(net, 0, nullptr, nullptr, &illegal, 0, 0, nullptr, nullptr); });
  if (said) *said = out;
  return result;
}

using program_fixture::net_named;
using program_fixture::U;

}  // namespace maze_fixture
