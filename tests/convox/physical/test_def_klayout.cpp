// Real designs read by the DEF reader and by KLayout from the same LEF and
// DEF files: gcd on Nangate 45 (routed), the ISPD 2018 sample (placed) and a
// small placed design routed by qrouter in the test.  The die, every
// component's centre and orientation, the pin and instance counts, the nets
// with wiring and the union area of the wiring and vias on every layer agree.
// Skipped where KLayout or qrouter is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "def_testkit.h"
#include "timing.h"

namespace {

using deftest::DefTest;

std::string data(const std::string &path) { return std::string(TEST_DATA_DIR) + "/" + path; }

const char kKlayout[] = "/usr/bin/klayout";
const char kQrouter[] = "/usr/bin/qrouter";

struct Component {
  std::string model, orient;
  double x, y;  // centre, microns
};

// What KLayout reads (see def_klayout.rb).
struct Peer {
  double die[4] = {0, 0, 0, 0};
  std::map<std::string, Component> components;
  int pins = 0, nets = 0;
  std::map<std::string, double> area;  // square microns per layer
};

Peer klayout(const std::vector<std::string> &lefs, const std::string &def) {
  std::string list;
  for (const std::string &f : lefs) list += (list.empty() ? "" : ",") + f;
  ztest::RunResult r = ztest::run({kKlayout, "-b", "-rd", "lefs=" + list, "-rd", "def=" + def, "-r",
                                   std::string(TEST_SOURCE_DIR) + "/convox/physical/def_klayout.rb"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  Peer p;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string key, name;
    in >> key;
    if (key == "die") {
      in >> p.die[0] >> p.die[1] >> p.die[2] >> p.die[3];
    } else if (key == "comp") {
      Component c;
      in >> name >> c.model >> c.x >> c.y >> c.orient;
      p.components[name] = c;
    } else if (key == "pins") {
      in >> p.pins;
    } else if (key == "nets") {
      in >> p.nets;
    } else if (key == "area") {
      in >> name;
      in >> p.area[name];
    }
  }
  return p;
}

// Area of the union of rectangles (x1, y1, x2, y2): slab by slab in x, the
// covered length in y of the rectangles spanning the slab.
double union_area(std::vector<std::array<double, 4>> rects) {
  std::vector<double> xs;
  for (const auto &r : rects) xs.push_back(r[0]), xs.push_back(r[2]);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(rects.begin(), rects.end());
  double area = 0;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    std::vector<std::pair<double, double>> spans;
    for (const auto &r : rects) {
      if (r[0] > xs[i]) break;
      if (r[2] > xs[i]) spans.push_back({r[1], r[3]});
    }
    std::sort(spans.begin(), spans.end());
    double covered = 0, top = -1e300;
    for (const auto &[lo, hi] : spans) {
      double from = std::max(lo, top);
      if (hi > from) covered += hi - from;
      top = std::max(top, hi);
    }
    area += covered * (xs[i + 1] - xs[i]);
  }
  return area;
}

// The routing store as rectangles per layer name: wire segments of their
// width (the layer's when the wire has none), extended by half of it at
// both ends for extended wires of NETS (special wires have their own width
// and flush ends); rectangles; each via's geometry at its place.
std::map<std::string, std::vector<std::array<double, 4>>> store_rects() {
  std::map<std::string, std::vector<std::array<double, 4>>> rects;
  for (RoutingArea *a = YroutingG; a; a = a->next)
    for (int n = 1; n <= a->num_nets; ++n)
      for (RoutingGroup *g = a->nets[n]; g; g = g->next)
        for (RoutingObject *o = g->objects; o; o = o->next) {
          int shape = o->flags & YROUTING_SHAPE_MASK;
          if (shape == YROUTING_VIA) {
            double x1, y1, x2, y2;
            for (const char *l = Yreadpar_via_geometry(o->via.name, &x1, &y1, &x2, &y2, 1); l;
                 l = Yreadpar_via_geometry(o->via.name, &x1, &y1, &x2, &y2, 0))
              rects[l].push_back({o->via.x + x1, o->via.y + y1, o->via.x + x2, o->via.y + y2});
            continue;
          }
          if (o->wire.layer <= 0) continue;
          const char *layer = Yreadpar_id2layer(o->wire.layer);
          const RoutingWire &w = o->wire;
          if (shape == YROUTING_RECT) {
            rects[layer].push_back({w.x[1], w.y[1], w.x[2], w.y[2]});
            continue;
          }
          double width = w.width >= 0 ? w.width : Yreadpar_width(layer);
          double h = width / 2, e = (shape & YROUTING_EXTENSION) && w.width < 0 ? h : 0;
          if (w.count == 1 && e > 0) rects[layer].push_back({w.x[1] - h, w.y[1] - h, w.x[1] + h, w.y[1] + h});
          for (int i = 1; i < w.count; ++i) {
            double x1 = std::min(w.x[i], w.x[i + 1]), x2 = std::max(w.x[i], w.x[i + 1]);
            double y1 = std::min(w.y[i], w.y[i + 1]), y2 = std::max(w.y[i], w.y[i + 1]);
            if (x1 == x2)
              rects[layer].push_back({x1 - h, y1 - e, x2 + h, y2 + e});
            else
              rects[layer].push_back({x1 - e, y1 - h, x2 + e, y2 + h});
          }
        }
  return rects;
}

// Points of NETS wiring with an extension of their own, per wire layer.
std::map<std::string, int> explicit_extensions(const std::string &def) {
  std::string text = ztest::read_file(def);
  size_t start = text.find("\nNETS "), end = text.find("\nEND NETS", start);
  std::map<std::string, int> count;
  if (start == std::string::npos) return count;
  std::string nets = text.substr(start, end - start);
  std::regex element(R"((?:ROUTED|NEW) (\S+)([^;N+]*))"), point(R"(\( \S+ \S+ \S+ \))");
  for (auto e = std::sregex_iterator(nets.begin(), nets.end(), element); e != std::sregex_iterator(); ++e) {
    std::string points = (*e)[2];
    count[(*e)[1]] += (int)std::distance(std::sregex_iterator(points.begin(), points.end(), point),
                                          std::sregex_iterator());
  }
  return count;
}

struct Design {
  const char *name;
  std::vector<std::string> lefs;
  std::string def;
};

class DefPeers : public DefTest {
 protected:
  // relative: the areas' relative tolerance.
  void compare(const std::vector<std::string> &lefs, const std::string &def, double relative = 1e-6) {
    for (const std::string &lef : lefs) {
      read_file(lef);
      ASSERT_EQ(result_, 0) << lef;
    }
    std::string out = ztest::captured([&] { def_result_ = read_def(def.c_str(), 1); });
    ASSERT_EQ(def_result_, 0) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    Peer peer = klayout(lefs, def);
    double per_um = Yscale_in(1.0);
    // SAdieG holds left, right, bottom, top.
    const int kSide[] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(SAdieG[i] / per_um, peer.die[kSide[i]], 1 / per_um);
    ASSERT_FALSE(peer.components.empty());
    EXPECT_EQ(numinstsG, (int)peer.components.size() + peer.pins);
    static const char *kOrient[] = {"N", "FS", "FN", "S", "FE", "FW", "W", "E"};
    int wrong = 0;
    for (const auto &[name, c] : peer.components) {
      YINST *inst = Ystructure_inst_find(name.c_str());
      ASSERT_NE(inst, nullptr) << name;
      bool same = c.model == inst->model->name && c.orient == kOrient[inst->orient & 7] &&
                  std::fabs(inst->x / per_um - c.x) < 1e-4 && std::fabs(inst->y / per_um - c.y) < 1e-4;
      if (!same && ++wrong < 5)
        ADD_FAILURE() << name << ": " << inst->model->name << " " << inst->x / per_um << " " << inst->y / per_um
                      << " " << kOrient[inst->orient & 7] << " against " << c.model << " " << c.x << " " << c.y
                      << " " << c.orient;
    }
    EXPECT_EQ(wrong, 0);
    std::set<int> routed;
    for (RoutingArea *a = YroutingG; a; a = a->next)
      for (int n = 1; n <= a->num_nets; ++n)
        for (RoutingGroup *g = a->nets[n]; g; g = g->next)
          if (g->objects) routed.insert(n);
    EXPECT_EQ((int)routed.size(), peer.nets);
    // A wire end with an extension of its own is as wide as the wire's
    // other ends in the store: up to half a square of the width apart.
    std::map<std::string, int> own_ends = explicit_extensions(def);
    auto rects = store_rects();
    for (const auto &[layer, area] : peer.area) {
      double ours = union_area(rects[layer]) / (per_um * per_um);
      double w = Yreadpar_width(layer.c_str()) / per_um;
      EXPECT_NEAR(ours, area, relative * std::max(1.0, area) + own_ends[layer] * w * w / 2) << layer;
    }
  }
};

class DefKlayout : public DefPeers, public ::testing::WithParamInterface<Design> {};

TEST_P(DefKlayout, ReadsWhatKlayoutReads) {
  if (access(kKlayout, X_OK) != 0) GTEST_SKIP() << "klayout is not installed: no cross-check with KLayout";
  compare(GetParam().lefs, GetParam().def);
}

const Design kDesigns[] = {
    {"gcd",
     {data("nangate45/Nangate45_tech.lef"), data("nangate45/Nangate45_stdcell.lef")},
     data("nangate45/gcd_nangate45.def")},
    {"ispd18", {data("ispd18/ispd18_sample.input.lef")}, data("ispd18/ispd18_sample.input.def")},
};

INSTANTIATE_TEST_SUITE_P(Real, DefKlayout, ::testing::ValuesIn(kDesigns),
                         [](const auto &info) { return std::string(info.param.name); });

// qrouter routes a small placed design; its DEF, with "*" points and the
// vias it generates, reads as KLayout reads it.
TEST_F(DefPeers, QrouterRoutedDesignReadsWhatKlayoutReads) {
  if (access(kKlayout, X_OK) != 0) GTEST_SKIP() << "klayout is not installed: no cross-check with KLayout";
  if (access(kQrouter, X_OK) != 0) GTEST_SKIP() << "qrouter is not installed: no design routed by it";
  std::vector<std::string> lefs = {data("nangate45/Nangate45_tech.lef"), data("nangate45/Nangate45_stdcell.lef")};
  std::string placed = dir_.file("chain_placed.def");
  ztest::write_file(placed, ztest::read_file(data("nangate45/chain_placed.def")));
  ztest::write_file(dir_.file("route.tcl"), "read_lef " + lefs[0] + "\nread_lef " + lefs[1] +
                                                "\nlayers 3\nread_def chain_placed.def\nstage1\nstage2\nstage3\n"
                                                "write_def chain_routed.def\nquit\n");
  ztest::RunResult r = ztest::run({kQrouter, "-nog", "-noc", "-s", "route.tcl"}, {}, dir_.path());
  std::string routed = dir_.file("chain_routed.def");
  ASSERT_TRUE(ztest::file_exists(routed)) << r.out << r.err;
  std::string text = ztest::read_file(routed);
  ASSERT_NE(text.find("+ ROUTED"), std::string::npos) << text;
  ASSERT_NE(text.find(" * )"), std::string::npos) << text;
  // KLayout's path whose last segment is shorter than half its width (qrouter
  // writes such stubs) covers a sliver less than the segments' rectangles:
  // ( 5130 4340 ) ( 5890 * ) ( * 4305 ) at width 140 gives 0.032690 square
  // microns against 0.032725.
  compare(lefs, routed, 2e-4);
}

}  // namespace
