// The metal of the placed gcd design (Nangate 45 nm, tests/data/nangate45)
// as shapes for the router's planes: every pin port and obstruction of every
// placed cell on metal1..metal3, which go to the routing layers 1..3.  A
// small reader of just the statements it needs, so that plane tests and
// benchmarks have real shapes before the router reads designs.  Lengths are
// database units of the loaded technology (Yscale_in of microns).
#pragma once
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "planes.h"
#include "rules.h"

struct GcdShape {
  int layer;
  YRECT rect;
  int net;    // pins: one net per cell pin, counted from 1
  int flags;  // TD_PIN or TD_OBS
};

struct GcdDesign {
  std::vector<GcdShape> shapes;
  double width = 0, height = 0;  // the die
  int nets = 0;
};

namespace gcd_detail {
constexpr double kDefUnits = 2000;  // the design's units per micron
struct MacroShape {
  int layer;
  YRECT rect;  // microns
  int pin;     // 0: obstruction
};
struct Macro {
  double w = 0, h = 0;
  int pins = 0;
  std::vector<MacroShape> shapes;
};

inline int metal_layer(const std::string &name) {
  if (name == "metal1") return 1;
  if (name == "metal2") return 2;
  if (name == "metal3") return 3;
  return 0;
}

inline std::map<std::string, Macro> read_macros(const std::string &path) {
  std::map<std::string, Macro> macros;
  std::ifstream in(path);
  std::string w;
  Macro *m = nullptr;
  int layer = 0, pin = 0;
  while (in >> w) {
    if (w == "MACRO") {
      in >> w;
      m = &macros[w];
    } else if (!m) {
      continue;
    } else if (w == "SIZE") {
      std::string by;
      in >> m->w >> by >> m->h;
    } else if (w == "PIN") {
      pin = ++m->pins;
    } else if (w == "OBS") {
      pin = 0;
    } else if (w == "LAYER") {
      in >> w;
      layer = metal_layer(w);
    } else if (w == "RECT" && layer) {
      MacroShape s = {layer, {}, pin};
      in >> s.rect.x1 >> s.rect.y1 >> s.rect.x2 >> s.rect.y2;
      m->shapes.push_back(s);
    }
  }
  return macros;
}

// A macro rectangle placed with the cell's corner and orientation.
inline YRECT place(const YRECT &r, const Macro &m, double x, double y, const std::string &orient) {
  double x1 = r.x1, x2 = r.x2, y1 = r.y1, y2 = r.y2;
  bool flip_x = orient == "S" || orient == "FN", flip_y = orient == "S" || orient == "FS";
  if (flip_x) x1 = m.w - r.x2, x2 = m.w - r.x1;
  if (flip_y) y1 = m.h - r.y2, y2 = m.h - r.y1;
  return {x + Yscale_in(x1), y + Yscale_in(y1), x + Yscale_in(x2), y + Yscale_in(y2)};
}
}  // namespace gcd_detail

inline const GcdDesign &gcd_design() {
  static GcdDesign d = [] {
    using namespace gcd_detail;
    std::string dir = std::string(TEST_DATA_DIR) + "/nangate45/";
    std::map<std::string, Macro> macros = read_macros(dir + "Nangate45_stdcell.lef");
    GcdDesign out;
    std::ifstream in(dir + "gcd_nangate45.def");
    std::string line;
    bool components = false;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string w;
      s >> w;
      if (w == "DIEAREA") {
        std::string p;
        double x1, y1, x2, y2;
        s >> p >> x1 >> y1 >> p >> p >> x2 >> y2;
        out.width = Yscale_in((x2 - x1) / kDefUnits), out.height = Yscale_in((y2 - y1) / kDefUnits);
      } else if (w == "COMPONENTS") {
        components = true;
      } else if (w == "END" && components) {
        components = false;
      } else if (components && w == "-") {
        std::string name, model, t;
        s >> name >> model;
        while (s >> t && t != "PLACED" && t != "FIXED") {
        }
        double x, y;
        std::string p, orient;
        s >> p >> x >> y >> p >> orient;
        auto it = macros.find(model);
        if (it == macros.end()) continue;
        const Macro &m = it->second;
        int first = out.nets;
        for (const MacroShape &ms : m.shapes) {
          YRECT r = place(ms.rect, m, Yscale_in(x / kDefUnits), Yscale_in(y / kDefUnits), orient);
          if (ms.pin)
            out.shapes.push_back({ms.layer, r, first + ms.pin, TD_PIN});
          else
            out.shapes.push_back({ms.layer, r, 0, TD_OBS});
        }
        out.nets += m.pins;
      }
    }
    return out;
  }();
  return d;
}

// Paints the design, shifted by (dx, dy), into the real planes.
inline void paint_gcd(double dx = 0, double dy = 0, int net_offset = 0) {
  for (const GcdShape &s : gcd_design().shapes) {
    YRECT r = {s.rect.x1 + dx, s.rect.y1 + dy, s.rect.x2 + dx, s.rect.y2 + dy};
    tile_create(PLANE_REAL, s.layer, &r, s.net ? s.net + net_offset : 0, s.flags);
  }
}
