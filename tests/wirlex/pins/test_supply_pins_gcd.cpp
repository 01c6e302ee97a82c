// Real data: gcd's routed DEF made native by the translator, read by the
// router.  The supply nets' prerouting (rails, stripes and via stacks) made
// into pins of each net covers, per layer, the area KLayout reads for that
// net's special wiring from the same DEF (tests/tools/layer_areas.rb): the
// same area on every metal layer, at least as much on the cut layers.
// Skipped without KLayout.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../output/program_fixture.h"
#include "driver.h"
#include "input.h"
#include "pins.h"

namespace test_supply_pins_gcd {

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";

std::string installed(const char *program) {
  ztest::RunResult r = ztest::run({"/bin/sh", "-c", std::string("command -v ") + program});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

struct Shape {
  int layer;
  YRECT rect;
  TILEDATA data;
};

// The design's DEF with only one special net: its header, vias and that
// net's wiring.
std::string special_net_only(const std::string &def, const std::string &net) {
  std::string out;
  std::istringstream in(def);
  bool skip = false, special = false, keep = false;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, std::regex(R"((COMPONENTS|PINS|NETS) \d+ ;)"))) skip = true;
    if (skip) {
      skip = line.rfind("END ", 0) != 0;
      continue;
    }
    if (line.rfind("SPECIALNETS", 0) == 0) {
      special = true;
      out += "SPECIALNETS 1 ;\n";
      continue;
    }
    if (special && line.rfind("END SPECIALNETS", 0) == 0)
      special = false;
    else if (special) {
      if (std::regex_search(line, m, std::regex(R"(^\s*- (\S+))"))) keep = m[1] == net;
      if (!keep) continue;
    }
    out += line + "\n";
  }
  return out;
}

class SupplyPinsGcd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fixture::dir) return;
    ztest::TempDir native;
    std::string icdir = native.file("icdir");
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate"});
    ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
    ztest::write_file(native.file("t.tcl"), "icread_lef " + kData + "Nangate45_tech.lef\nicread_lef -model_obs wire " +
                                                kData + "Nangate45_stdcell.lef\nicread_def " + kData +
                                                "gcd_nangate45.def\nicwrite_ic gcd\nicwrite_placement gcd.pl1\n");
    ztest::RunResult run = ztest::run({CONVOX, "-Q", "-d", "t.tcl", "gcd"}, {{"ICDIR", icdir}}, native.path());
    translated_ = run.status == 0 ? "" : run.out + run.err;
    if (!translated_.empty()) return;
    std::vector<std::pair<std::string, std::string>> files;
    for (const char *e : {"lib", "ckt", "pl1", "con"}) files.emplace_back(native.file(std::string("gcd.") + e), e);
    fixture::load(native.file("gcd.par"), files, [] {});
    // The prerouting alone, as the planes hold it without the cells.
    RouterTech *t = router_tech();
    std::vector<YTILEPLANE *> saved(t->nlayers + 1);
    for (int l = 1; l <= t->nlayers; l++) saved[l] = Ytile_copy_plane(rtilesG[l]), Ytile_empty(rtilesG[l]);
    add_prerouting_to_database(nullptr);
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (int l = 1; l <= t->nlayers; l++) {
      for (YTILE *tile = Ytile_enumerate(rtilesG[l], &all, nullptr); tile;
           tile = Ytile_enumerate(rtilesG[l], &all, tile))
        if (auto *d = static_cast<TILEDATA *>(tile->data)) {
          Shape s{l, {}, *d};
          Ytile_rect(tile, &s.rect);
          prerouting_.push_back(s);
        }
      Ytile_free(rtilesG[l]);
      rtilesG[l] = saved[l];
    }
  }

  void SetUp() override {
    ASSERT_EQ(translated_, "");
    if (installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  }

  static std::string translated_;
  static std::vector<Shape> prerouting_;
};
std::string SupplyPinsGcd::translated_;
std::vector<Shape> SupplyPinsGcd::prerouting_;

TEST_F(SupplyPinsGcd, PinsFromTheSupplyNetsPreroutingCoverWhatKlayoutReads) {
  Tcl_Interp *interp = Tcl_CreateInterp();
  std::string def = ztest::read_file(kData + "gcd_nangate45.def");
  for (const char *name : {"VDD", "VSS"}) {
    SCOPED_TRACE(name);
    int net = program_fixture::net_named(name);
    ASSERT_GT(net, 0);
    clean_tmp_database(PLANE_TEMP);
    int shapes = 0;
    for (const Shape &s : prerouting_)
      if (s.data.net == net) {
        YRECT r = s.rect;
        epstile_create(PLANE_TEMP, s.layer, &r, net, s.data.flags);
        shapes++;
      }
    ASSERT_GT(shapes, 0);
    std::string log = ztest::captured([&] { pins_from_prerouting(net, tmp_tilesG, interp); });
    clean_tmp_database(PLANE_TEMP);
    // The area of the pins' tiles by layer, in square microns.
    std::map<std::string, double> ours;
    int pins = 0;
    double unit = Yscale_in(1);
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
      RouterGpin *g = rpin(p);
      if (!(g->rflags2 & RPIN_CREATED)) continue;
      pins++;
      for (int i = 1; i <= g->ntiles2; i++)
        if (const PinTile &t = g->tiles[i]; t.data)
          ours[router_layer_name(t.data->layer)] += (t.rect.x2 - t.rect.x1) * (t.rect.y2 - t.rect.y1) / (unit * unit);
    }
    EXPECT_GE(pins, 1) << log;
    // KLayout's reading of the net's special wiring alone.
    ztest::write_file(fixture::dir->file("supply.def"), special_net_only(def, name));
    ztest::RunResult k =
        ztest::run({installed("klayout"), "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/layer_areas.rb", "-rd",
                    "lef=" + kData + "Nangate45_tech.lef", "-rd", "def=" + fixture::dir->file("supply.def")});
    ASSERT_EQ(k.status, 0) << k.out << k.err;
    std::map<std::string, double> theirs;
    std::istringstream in(k.out);
    std::smatch m;
    for (std::string line; std::getline(in, line);)
      if (std::regex_match(line, m, std::regex(R"(area (\S+) (\S+))")) && m[1] != "OUTLINE")
        theirs[m[1]] = std::stod(m[2]);
    ASSERT_FALSE(theirs.empty()) << k.out << k.err;
    // The router keeps a via's cuts as one rectangle round them, so on the
    // cut layers the pins cover more than the via arrays' cuts.
    std::string differ;
    int metals = 0;
    for (const auto &[layer, area] : theirs) {
      bool cut = layer.rfind("via", 0) == 0;
      metals += !cut;
      if (cut ? ours[layer] < area - 1e-6 : std::fabs(ours[layer] - area) > 1e-6)
        differ += layer + " pins " + std::to_string(ours[layer]) + " KLayout " + std::to_string(area) + "\n";
    }
    for (const auto &[layer, area] : ours)
      if (!theirs.count(layer) && area > 0) differ += layer + " pins " + std::to_string(area) + " KLayout none\n";
    EXPECT_EQ(differ, "") << log;
    EXPECT_EQ(metals, 4);  // metal1 to metal4
  }
  Tcl_DeleteInterp(interp);
}

}  // namespace

}  // namespace test_supply_pins_gcd
