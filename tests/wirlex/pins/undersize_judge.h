// Undersize pins of a real design against KLayout reading the same LEF and
// DEF (tests/tools/undersize_pins.rb).  Every pin of the designs holds a
// wire of its layer's width; with the wires made wider (the database
// widths) some do not, and both must name the same.  A test program
// includes this once.
#pragma once
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../input/design_fixture.h"
#include "../input/design_seams.h"
#include "klayout_runs.h"
#include "pins.h"

namespace undersize_judge {

const std::string kData = std::string(TEST_DATA_DIR);

inline std::string klayout() {
  ztest::RunResult r = ztest::run({"/bin/sh", "-c", "command -v klayout"});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

// What KLayout finds with the wires each of `widen` microns wider, in one
// KLayout run.
inline std::vector<std::set<std::string>> judged(const std::string &lefs, const std::string &def,
                                                 const std::vector<double> &widen) {
  std::vector<ztest::KlayoutRun> runs;
  for (double by : widen) {
    std::ostringstream w;
    w << by;
    runs.push_back({std::string(TEST_SOURCE_DIR) + "/tools/undersize_pins.rb",
                    {{"lef", lefs}, {"def", def}, {"widen", w.str()}}});
  }
  std::vector<std::set<std::string>> found;
  for (const ztest::RunResult &r : ztest::klayout_runs(klayout(), runs)) {
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::istringstream lines(r.out);
    found.emplace_back();
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("pins ", 0) != 0 && !line.empty()) found.back().insert(line);
  }
  return found;
}

inline int pins_of_net(int net) {
  int n = 0;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) n++;
  return n;
}

// The database widths of every routing layer: the layer's widths plus `widen`.
inline void widen_wires(double widen) {
  RouterTech *t = router_tech();
  for (int l = 1; l <= t->nrouting; l++) {
    t->alt_width_on[l] = widen > 0;
    t->alt_width[l] = t->width[l] + Yscale_in(widen);
    t->alt_width_vert[l] = t->width_vert[l] + Yscale_in(widen);
    t->alt_half_width[l] = t->alt_width[l] / 2;
    t->alt_half_width_vert[l] = t->alt_width_vert[l] / 2;
  }
}

// The pins the router finds undersize, as "instance pin".
inline std::set<std::string> undersize_pins() {
  std::set<std::string> found;
  for (int i = 1; i <= numinstsG; i++)
    for (YGPIN *p = instarrayG[i]->pins; p; p = p->next)
      if (p->net >= 1 && pins_of_net(p->net) > 1 && pin_tile_check(p))
        found.insert(std::string(p->inst->name) + " " + p->mpin->name);
  return found;
}

inline std::string listed(const std::set<std::string> &s) {
  std::string out;
  for (const std::string &e : s) out += e + "\n";
  return out;
}

// Every correction tile keeps the layer's spacing from the other nets'
// tiles and does not overlap an obstacle; answers the pins corrected.
inline int corrections_in_free_space(std::string *problems) {
  RouterTech *t = router_tech();
  int pins = 0;
  for (int i = 1; i <= numinstsG; i++)
    for (YGPIN *p = instarrayG[i]->pins; p; p = p->next) {
      RouterGpin *g = rpin(p);
      bool corrected = false;
      for (int j = 1; j <= g->ntiles; j++) {
        const PinTile &pt = g->tiles[j];
        if (!(pt.data->flags & TD_CORRECTED)) continue;
        corrected = true;
        int layer = pt.data->layer;
        double s = t->spacing[layer] - 2 * t->eps;
        YRECT near = {pt.rect.x1 - s, pt.rect.y1 - s, pt.rect.x2 + s, pt.rect.y2 + s};
        YTILEPLANE *plane = rtilesG[layer];
        for (YTILE *o = Ytile_enumerate(plane, &near, nullptr); o; o = Ytile_enumerate(plane, &near, o)) {
          auto *d = static_cast<TILEDATA *>(o->data);
          if (!d || d->net == p->net) continue;
          YRECT r;
          Ytile_rect_orient(plane, o, &r);
          double e = d->net ? s : -t->eps;  // obstacles need no spacing, only no overlap
          if (r.x1 < pt.rect.x2 + e && r.x2 > pt.rect.x1 - e && r.y1 < pt.rect.y2 + e && r.y2 > pt.rect.y1 - e)
            *problems += std::string(p->inst->name) + " " + p->mpin->name + " " + tell_tile_type(d->flags) + "\n";
        }
      }
      pins += corrected;
    }
  return pins;
}

inline void check_design(const std::string &lefs, const std::string &def, double widen) {
  rmodeG |= RMODE_FIX_UNDERSIZE_PINS;
  convert_to_contours(nullptr);
  // As given, no pin is undersize.
  EXPECT_EQ(ztest::captured(pin_width_check), "[pin_width_check]:No undersize pins detected.\n");
  if (klayout().empty()) GTEST_SKIP() << "klayout is not installed";
  const std::vector<std::set<std::string>> outside = judged(lefs, def, {0, widen});
  EXPECT_EQ(listed(outside[0]), "");
  widen_wires(widen);
  std::set<std::string> router = undersize_pins();
  EXPECT_FALSE(router.empty());
  EXPECT_EQ(listed(router), listed(outside[1]));
  std::string said = ztest::captured(pin_width_check);
  std::string expected = "[pin_width_check]:There were " + std::to_string(router.size()) + " undersize pins of which ";
  ASSERT_EQ(said.rfind(expected, 0), 0u) << said;
  int corrected = std::stoi(said.substr(expected.size()));
  EXPECT_GT(corrected, 0);
  std::string problems;
  EXPECT_EQ(corrections_in_free_space(&problems), corrected);
  EXPECT_EQ(problems, "");
  std::cout << router.size() << " undersize pins, " << corrected << " corrected\n";
  widen_wires(0);
}

}  // namespace undersize_judge
