// The router database of the three-metal technology of tests/data/wirlex,
// built once per test program by the parameter reader, with the planes made.
#pragma once
#include <unistd.h>

#include <string>

#include "planes.h"
#include "testsupport.h"

inline std::string tech3_output;  // what the parameter reader printed

inline void load_tech3() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  static ztest::TempDir dir;
  ztest::write_file(dir.file("d.par"), ztest::read_file(std::string(TEST_DATA_DIR) + "/wirlex/tech3.par"));
  char here[4096];
  if (!getcwd(here, sizeof here)) here[0] = 0;
  if (chdir(dir.path().c_str()) != 0) return;
  cktNameG = const_cast<char *>("d");
  tech3_output = ztest::captured([] {
    readpar();
    initialize_tile_database();
  });
  if (here[0] && chdir(here) != 0) return;
}
