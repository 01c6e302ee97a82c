// Real designs routed net by net: each signal net routed alone by the maze
// router on planes holding only the cells and the supply nets, written out
// and ripped up again; the routes of all go out as one routing file, which
// the translator writes as DEF with the design for KLayout to judge each
// net as routed alone.  A test program includes this once.
#pragma once
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "klayout_checks.h"
#include "maze.h"
#include "maze_fixture.h"
#include "output.h"
#include "pins.h"
#include "yhash.h"

namespace alone {

// The design's DEF with the routing of its NETS taken out (the supply
// nets keep theirs).
inline std::string without_signal_routing(const std::string &def) {
  size_t from = def.find("\nNETS "), to = def.find("\nEND NETS");
  if (from == std::string::npos || to == std::string::npos) return def;
  std::string nets = std::regex_replace(def.substr(from, to - from), std::regex(R"(\s*\+ ROUTED[^;]*)"), " ");
  return def.substr(0, from) + nets + def.substr(to);
}

// The metal of a DEF's special nets as rectangles in microns by layer
// name: their wires (flush ends, the width the file gives) and the metal of
// their vias, the via arrays the DEF's VIAS section makes by rule; `unknown`
// counts the vias of other kinds, which are left out.
struct Shape {
  std::string layer;
  double x1, y1, x2, y2;
};
using ViaShapes = std::map<std::string, std::vector<Shape>>;

inline ViaShapes def_rule_vias(const std::string &def, double units) {
  ViaShapes vias;
  std::regex rule(R"(- (\S+) \+ VIARULE \S+ \+ CUTSIZE (\d+) (\d+)\s+\+ LAYERS (\S+) \S+ (\S+)\s+\+ CUTSPACING (\d+) (\d+)\s+\+ ENCLOSURE (\d+) (\d+) (\d+) (\d+)\s+\+ ROWCOL (\d+) (\d+))");
  for (auto it = std::sregex_iterator(def.begin(), def.end(), rule); it != std::sregex_iterator(); ++it) {
    const std::smatch &m = *it;
    auto v = [&](int i) { return std::stod(m[i]) / units; };
    double rows = v(12) * units, cols = v(13) * units;
    double w = cols * v(2) + (cols - 1) * v(6), h = rows * v(3) + (rows - 1) * v(7);
    vias[m[1]] = {{m[4], -w / 2 - v(8), -h / 2 - v(9), w / 2 + v(8), h / 2 + v(9)},
                  {m[5], -w / 2 - v(10), -h / 2 - v(11), w / 2 + v(10), h / 2 + v(11)}};
  }
  return vias;
}

inline std::vector<Shape> special_metal(const std::string &def, int *unknown) {
  std::vector<Shape> out;
  double units = 1000;
  std::smatch m;
  if (std::regex_search(def, m, std::regex(R"(UNITS DISTANCE MICRONS (\d+))"))) units = std::stod(m[1]);
  ViaShapes vias = def_rule_vias(def, units);
  *unknown = 0;
  size_t from = def.find("\nSPECIALNETS"), to = def.find("\nEND SPECIALNETS");
  if (from == std::string::npos || to == std::string::npos) return out;
  std::istringstream in(def.substr(from, to - from));
  std::regex wire(R"((?:ROUTED|NEW) (\S+) (\d+)(?: \+ SHAPE \S+)? \( (\S+) (\S+) \)(?: \( (\S+) (\S+) \))?(?: (\S+))?)");
  for (std::string line; std::getline(in, line);) {
    if (!std::regex_search(line, m, wire)) continue;
    double w = std::stod(m[2]) / units, x1 = std::stod(m[3]) / units, y1 = std::stod(m[4]) / units;
    if (m[5].matched) {
      double x2 = m[5] == "*" ? x1 * units : std::stod(m[5]), y2 = m[6] == "*" ? y1 * units : std::stod(m[6]);
      x2 /= units, y2 /= units;
      out.push_back({m[1], std::min(x1, x2) - (x1 == x2 ? w / 2 : 0), std::min(y1, y2) - (y1 == y2 ? w / 2 : 0),
                     std::max(x1, x2) + (x1 == x2 ? w / 2 : 0), std::max(y1, y2) + (y1 == y2 ? w / 2 : 0)});
    } else if (m[7].matched && vias.count(m[7])) {
      for (const Shape &s : vias.at(m[7])) out.push_back({s.layer, x1 + s.x1, y1 + s.y1, x1 + s.x2, y1 + s.y2});
    } else if (m[7].matched) {
      ++*unknown;
    }
  }
  return out;
}

// Paints the special nets' metal into the real planes as obstacles; the
// rectangles painted (-1 when some via was not known).
inline int paint_special_nets(const std::string &def) {
  int painted = 0, unknown = 0;
  for (const Shape &s : special_metal(def, &unknown)) {
    int layer = layer_index_of(s.layer.c_str());
    if (layer < 1 || layer > router_tech()->nrouting) continue;
    YRECT r{Yscale_in(s.x1), Yscale_in(s.y1), Yscale_in(s.x2), Yscale_in(s.y2)};
    tile_create(PLANE_REAL, layer, &r, 0, TD_OBS);
    painted++;
  }
  return unknown ? -1 : painted;
}

// The statement of each net in a routing file's NETS section.
inline std::vector<std::string> net_statements(const std::string &routing) {
  std::vector<std::string> out;
  size_t at = routing.find("\nNETS "), end = routing.find("END NETS");
  if (at == std::string::npos || end == std::string::npos) return out;
  at = routing.find('\n', at + 1) + 1;
  while (at < end) {
    size_t stop = routing.find("\n ;\n", at);
    if (stop == std::string::npos || stop > end) break;
    out.push_back(routing.substr(at, stop + 4 - at));
    at = stop + 4;
  }
  return out;
}

// A net name as KLayout gives it (DEF escapes taken off).
inline std::string plain_name(const char *name) { return std::regex_replace(std::string(name), std::regex(R"(\\(.))"), "$1"); }

struct Routed {
  std::vector<std::string> routed;  // plain names
  std::vector<std::string> failed;  // "name: what the router said"
  std::string routing;              // the routing file of the routed nets
  int tried = 0;
};

// Routes alone every signal net of the loaded design whose place in the
// design's order is `shard` modulo `shards`, writing each route and
// ripping it up again.
inline Routed route_each(int shard, int shards) {
  Routed r;
  std::string header, body;
  int count = 0, statements = 0;
  for (int n = 1; n <= numnetsG; n++) {
    RouterNet *net = rnet(n);
    if (!(net->rflags & NET_ROUTE) || net->npins < 2 || net_global(n)) continue;
    if (count++ % shards != shard) continue;
    r.tried++;
    ILLEGAL illegal{};
    int result = 0;
    std::string said =
        ztest::captured([&] { result = net_routeG(n, 0, nullptr, nullptr, &illegal, 0, 0, nullptr, nullptr); });
    if (result == 1 && net_unconnected_pinsG(n, 0) == 0) {
      YHASH *only = Yhash_init_pointer(2);
      Yhash_insert(only, netarrayG[n], netarrayG[n]);
      std::string path = fixture::dir->file("net.rte");
      int written = -1;
      std::string told = ztest::captured(
          [&] { written = output_routing(path.c_str(), OUTPUT_DEFAULT | OUTPUT_CENTERLINE, only); });
      EXPECT_EQ(written, 0);
      // Every centre line written lies on the grid.
      if (told.find("Gridding problem") != std::string::npos)
        r.failed.push_back(plain_name(net->name) + " written: " + told.substr(0, 200));
      Yhash_free(only, nullptr, 0);
      std::string text = ztest::read_file(path);
      if (header.empty()) header = text.substr(0, text.find("\nNETS ") + 1);
      for (const std::string &s : net_statements(text)) body += s, statements++;
      r.routed.push_back(plain_name(net->name));
    } else {
      r.failed.push_back(plain_name(net->name) + " (" + std::to_string(result) + "): " + said.substr(0, 200));
    }
    ripup_net(n, n, 0, 0, 0x18, nullptr);
    restore_net_pins(n, 0x6, nullptr);
  }
  r.routing = header + "NETS " + std::to_string(statements) + " ;\n" + body + "END NETS\nEND DESIGN\n";
  return r;
}

#ifdef CONVOX
// KLayout's verdict on each routed net, judged as routed alone: the nets
// that are not connected or touch another net's shape, pin or obstruction
// ("name parts P touches OWNERS" lines), empty when all are clean; `vias`
// gets the vias counted.
inline std::string judged(const std::vector<std::string> &lefs, const std::string &def, const Routed &r, int *vias) {
  std::string file = fixture::dir->file("routed.rte"), out = fixture::dir->file("routed.def");
  ztest::write_file(file, r.routing);
  std::string said = judge::routing_as_def(lefs, def, file, out);
  if (!said.empty()) return "the translator failed: " + said;
  std::string names, list;
  for (const std::string &n : r.routed) names += (names.empty() ? "" : ",") + n;
  for (const std::string &l : lefs) list += (list.empty() ? "" : ",") + l;
  judge::Judged j = judge::check_nets(list, out, names, true);
  if (j.nets.size() != r.routed.size()) return "KLayout judged " + std::to_string(j.nets.size()) + " nets:\n" + j.log;
  std::string bad;
  *vias = 0;
  for (const auto &[name, n] : j.nets) {
    *vias += n.vias;
    if (n.parts != 1 || n.shorts) bad += name + " parts " + std::to_string(n.parts) + " touches " + n.touches + "\n";
  }
  return bad;
}
#endif

}  // namespace alone
