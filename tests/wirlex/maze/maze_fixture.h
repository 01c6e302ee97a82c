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

namespace maze_fixture {

// The mode words and search settings the program starts with (after the
// parameters are read).
inline void start_settings() {
  start_search_settings();
  flood_toleranceG = 15.0 * router_tech()->pitch[1];
}

inline std::string generator() { return std::string(TEST_SOURCE_DIR) + "/tools/maze_fixture.py"; }

// Writes the design with the generator's options into `dir` (as d.*).
inline ztest::RunResult generate(const std::string &dir, const std::vector<std::string> &options = {}) {
  std::vector<std::string> argv = {"/usr/bin/env", "python3", generator(), dir};
  argv.insert(argv.end(), options.begin(), options.end());
  return ztest::run(argv);
}

// Generates and reads the design; the folder holding d.lef and d.def.
inline std::string load(const std::vector<std::string> &options = {}) {
  static ztest::TempDir source;
  if (fixture::dir) return source.path();
  ztest::RunResult r = generate(source.path(), options);
  if (r.status != 0) ADD_FAILURE() << r.out << r.err;
  std::vector<std::pair<std::string, std::string>> files;
  for (const char *e : {"lib", "ckt", "pl1"}) files.emplace_back(source.file(std::string("d.") + e), e);
  fixture::load(source.file("d.par"), files, start_settings);
  return source.path();
}

using program_fixture::net_named;
using program_fixture::U;

}  // namespace maze_fixture
