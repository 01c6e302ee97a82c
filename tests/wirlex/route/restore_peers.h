// Outside checks of restored routing: the union of the restored metal and
// via tiles per layer against KLayout's reading of the same DEF with its
// LEF files (tests/wirlex/route/restored_areas.rb).  The router grows every
// wire by the half width on all sides, which is the DEF's default extension
// of a routed wire's ends; a point that gives its own extension of 0 is
// still extended, by half width times width (the extension rule).
#pragma once
#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "../input/design_fixture.h"
#include "route.h"
#include "rules.h"

namespace peers {

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";

// The program's path, empty when it is not installed.
inline std::string installed(const char *program) {
  ztest::RunResult r = ztest::run({"/bin/sh", "-c", std::string("command -v ") + program});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

// Reads the gcd design into the router (once per test program).
inline void load_gcd() {
  if (fixture::dir) return;
  fixture::load(kData + "nangate45.par",
                {{kData + "nangate45.lib", "lib"}, {kData + "gcd_nangate45.ckt", "ckt"}, {kData + "gcd_nangate45.pl1", "pl1"}},
                [] {});
}

// A DEF without its SPECIALNETS section: special wires are restored with
// the layer's own width, not the width the file gives them.
inline std::string without_special_nets(std::string def) {
  size_t a = def.find("\nSPECIALNETS"), b = def.find("\nEND SPECIALNETS");
  if (a != std::string::npos && b != std::string::npos) def.erase(a, def.find('\n', b + 1) - a);
  return def;
}

// The restored tiles of every layer as "layer M|B x1 y1 x2 y2" lines in
// units of `per_micron` (rounded).
inline std::string restored_tiles(double per_micron) {
  std::string out;
  RouterTech *t = router_tech();
  double k = per_micron / Yscale_in(1);
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int layer = 1; layer <= t->nlayers; layer++) {
    YTILEPLANE *plane = rtilesG[layer];
    for (YTILE *tile = Ytile_enumerate(plane, &all, nullptr); tile; tile = Ytile_enumerate(plane, &all, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d) continue;
      bool metal = d->net && (d->flags & (TD_METAL | TD_VIA)) && !(d->flags & (TD_PIN | TD_OBS | TD_KEEPIN));
      YRECT r;
      Ytile_rect_orient(plane, tile, &r);
      std::ostringstream line;
      line << router_layer_name(layer) << (metal ? " M " : " B ") << std::llround(r.x1 * k) << ' '
           << std::llround(r.y1 * k) << ' ' << std::llround(r.x2 * k) << ' ' << std::llround(r.y2 * k) << '\n';
      out += line.str();
    }
  }
  return out;
}

// The area (square microns) the extension rule adds on each layer: the
// points of the file's NETS that give an extension of 0, each half width
// times width.
inline std::map<std::string, double> extension_rule_area(const std::string &def) {
  std::map<std::string, double> area;
  size_t nets = def.find("\nNETS ");
  std::istringstream in(nets == std::string::npos ? "" : def.substr(nets));
  std::regex wire("(ROUTED|NEW) (\\S+)"), point("\\( \\S+ \\S+ 0 \\)");
  std::string layer;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, wire)) layer = m[2];
    int index = layer_index_of(layer.c_str());
    if (index < 1 || index > router_tech()->nrouting) continue;
    double w = router_tech()->width[index] / Yscale_in(1);
    for (auto it = std::sregex_iterator(line.begin(), line.end(), point); it != std::sregex_iterator(); ++it)
      area[layer] += w * w / 2;
  }
  return area;
}

struct LayerAreas {
  double extra, missing, def_area, restored_area;
};

// Restores `def` into the planes and compares with KLayout; the areas by
// layer name, empty when KLayout failed (`log` says why).
inline std::map<std::string, LayerAreas> restore_and_compare(const std::string &klayout, const std::string &def,
                                                             const std::string &lefs, std::string *log) {
  std::string tiles = fixture::dir->file("restored.txt");
  *log = ztest::captured([&] { restore_routing(def.c_str(), 0); });
  ztest::write_file(tiles, restored_tiles(1000));
  ztest::RunResult k = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/wirlex/route/restored_areas.rb",
                                   "-rd", "def=" + def, "-rd", "lef=" + lefs, "-rd", "tiles=" + tiles});
  *log += k.out + k.err;
  std::map<std::string, LayerAreas> areas;
  std::istringstream in(k.out);
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, std::regex("(\\S+) (\\S+) (\\S+) (\\S+) (\\S+)")))
      areas[m[1]] = {std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), std::stod(m[5])};
  return areas;
}

}  // namespace peers
