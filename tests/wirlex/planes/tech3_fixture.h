// The router database of the three-metal technology of tests/data/wirlex,
// built once per test program by the parameter reader, with the planes made.
#pragma once
#include <unistd.h>

#include <cstring>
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

// Nanometres in internal units.
inline double nm(double v) { return Yscale_in(v / 1000.0); }
inline YRECT N(double x1, double y1, double x2, double y2) { return {nm(x1), nm(y1), nm(x2), nm(y2)}; }

inline RouterVia *via_named(const char *name) {
  RouterTech *t = router_tech();
  for (int i = 1; i <= t->nvias; i++)
    if (!std::strcmp(t->vias[i]->name, name)) return t->vias[i];
  return nullptr;
}

// How often `what` occurs in `s` (messages counted in what a call printed).
inline int count_of(const std::string &s, const std::string &what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
  return n;
}
