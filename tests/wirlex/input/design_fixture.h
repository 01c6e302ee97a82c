// A design read by the router from native files in a temporary directory:
// the parameter file, library, circuit, placement and constraints of one
// data directory, loaded once per test program.
#pragma once
#include <tcl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "input.h"
#include "testsupport.h"
#include "ymessage.h"

namespace fixture {

inline std::string heard;  // everything printed while the design was read
inline std::unique_ptr<ztest::TempDir> dir;
inline void hear(const char *text, int, void *) { heard += text; }

// Copies each file as d.<extension> (the parameter file from par) and reads
// the design; before() runs after the parameters are read.
template <class F>
void load(const std::string &par, const std::vector<std::pair<std::string, std::string>> &files, F before) {
  dir = std::make_unique<ztest::TempDir>();
  ztest::write_file(dir->file("d.par"), ztest::read_file(par));
  for (const auto &[path, extension] : files)
    ztest::write_file(dir->file("d." + extension), ztest::read_file(path));
  if (chdir(dir->path().c_str()) != 0) return;
  cktNameG = const_cast<char *>("d");
  Ymessage_func(hear, YMSGHOOK_OTHER, nullptr, 0);
  router_record_sizes();
  readpar();
  before();
  Tcl_Interp *interp = Tcl_CreateInterp();
  read_input("d", interp);
  Ymessage_func_delete(hear);
}

// gcd on the Nangate45 cells, in native form (tests/data/nangate45).
inline void load_gcd() {
  const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
  load(data + "nangate45.par",
       {{data + "nangate45.lib", "lib"}, {data + "gcd_nangate45.ckt", "ckt"}, {data + "gcd_nangate45.pl1", "pl1"}},
       [] {});
}

// How often a text occurs in what was printed.
inline int count(const std::string &text) {
  int n = 0;
  for (size_t at = heard.find(text); at != std::string::npos; at = heard.find(text, at + 1)) n++;
  return n;
}

// One line per non-space tile of the real plane of every layer inside the
// window: layer, rectangle in user units, net name and flag word.
inline std::string dump_window(YRECT window) {
  std::string out;
  RouterTech *t = router_tech();
  for (int layer = 1; layer <= t->nlayers; layer++) {
    YTILEPLANE *plane = rtilesG[layer];
    for (YTILE *tile = Ytile_enumerate(plane, &window, nullptr); tile; tile = Ytile_enumerate(plane, &window, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d) continue;
      YRECT r;
      Ytile_rect_orient(plane, tile, &r);
      char line[256];
      snprintf(line, sizeof line, "%s %g %g %g %g %s 0x%x\n", router_layer_name(layer), r.x1, r.y1, r.x2, r.y2,
               d->net ? netarrayG[d->net]->name : "-", d->flags);
      out += line;
    }
  }
  return out;
}

}  // namespace fixture
