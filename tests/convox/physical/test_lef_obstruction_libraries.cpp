// The obstructions of real libraries (Nangate 45 nm with the fakeram45
// macro, IHP SG13G2, the ISPD 2018 sample) as keepouts: per macro and layer
// the union area and the number of maximal horizontal strips against the
// OBS rectangles of the files themselves, the union areas against KLayout's
// reading, and the other modes on the same macros.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "layout.h"
#include "lef_testkit.h"

namespace {

using leftest::LefTest;

std::string data(const char *path) { return std::string(TEST_DATA_DIR) + "/" + path; }

struct Library {
  const char *name;
  std::string tech;                // read first, alone
  std::vector<std::string> cells;  // each read over the tech
};

const Library kLibraries[] = {
    {"nangate45",
     data("nangate45/Nangate45_tech.lef"),
     {data("nangate45/Nangate45_stdcell.lef"), data("nangate45/fakeram45_64x7.lef")}},
    {"ihp_sg13g2", data("ihp-sg13g2/sg13g2_tech.lef"), {data("ihp-sg13g2/sg13g2_stdcell.lef")}},
    {"ispd18", data("ispd18/ispd18_sample.input.lef"), {}},
};

// Per "macro layer": the union area in square microns and its strips.
struct Obstruction {
  double area = 0;
  long strips = 0;
};
using Obstructions = std::map<std::string, Obstruction>;

// The OBS rectangles of the files, per macro and layer, painted into planes.
Obstructions scan(const std::vector<std::string> &files) {
  std::map<std::string, YTILEPLANE *> planes;
  for (const std::string &file : files) {
    std::ifstream in(file);
    std::string line, macro, layer;
    bool obs = false;
    while (std::getline(in, line)) {
      std::istringstream words(line.substr(0, line.find('#')));
      std::string first;
      words >> first;
      if (first == "MACRO") words >> macro;
      if (first == "OBS") obs = true;
      if (!obs) continue;
      if (first == "END") obs = false;
      if (first == "LAYER") words >> layer;
      if (first != "RECT") continue;
      YRECT r;
      words >> r.x1 >> r.y1 >> r.x2 >> r.y2;
      YTILEPLANE *&plane = planes[macro + " " + layer];
      if (!plane) plane = _Ytile_init(nullptr, 0, 0, 0);
      // Tenths of nanometres: whole numbers, so the union's strips are exact.
      r = {std::round(r.x1 * 1e4), std::round(r.y1 * 1e4), std::round(r.x2 * 1e4), std::round(r.y2 * 1e4)};
      Ytile_add(plane, &r, reinterpret_cast<void *>(1));
    }
  }
  Obstructions out;
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  for (auto &[key, plane] : planes) {
    for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t))
      if (t->data) {
        Ytile_rect(t, &r);
        out[key].area += (r.x2 - r.x1) * (r.y2 - r.y1) / 1e8;
        ++out[key].strips;
      }
    Ytile_free(plane);
  }
  return out;
}

// KLayout's union areas ("macro layer" -> square microns).
std::map<std::string, double> klayout(const std::string &tech, const std::string &cells) {
  ztest::RunResult r = ztest::run({"/usr/bin/klayout", "-b", "-rd", "tech=" + tech, "-rd", "lef=" + cells, "-r",
                                   std::string(TEST_SOURCE_DIR) + "/convox/physical/lef_obs_klayout.rb"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::map<std::string, double> out;
  std::istringstream lines(r.out);
  for (std::string macro, layer; lines >> macro >> layer;) lines >> out[macro + " " + layer];
  return out;
}

class LefObstructionLibrary : public LefTest, public ::testing::WithParamInterface<Library> {
 protected:
  void read_library() {
    const Library &lib = GetParam();
    read_file(lib.tech);
    ASSERT_EQ(result_, 0);
    for (const std::string &file : lib.cells) {
      read_file(file);
      ASSERT_EQ(result_, 0) << file;
    }
  }
  // The keepouts of every model, per "macro layer"; wire-flagged ones counted apart.
  Obstructions keepouts(long *wires = nullptr) {
    Obstructions out;
    double unit = um(1);
    for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0)) {
      auto *model = static_cast<YMODEL *>(m);
      for (YKEEPOUT *k = model->keepouts; k; k = k->next) {
        Obstruction &o = out[std::string(model->name) + " " + Yreadpar_id2layer(k->layer)];
        if (k->flags & YKEEPOUT_POLYGON) {
          for (int i = 1; i <= k->poly->count; ++i) {
            int j = i % k->poly->count + 1;
            o.area += (k->poly->x[i] * k->poly->y[j] - k->poly->x[j] * k->poly->y[i]) / 2;
          }
        } else {
          o.area += (k->rect->x2 - k->rect->x1) * (k->rect->y2 - k->rect->y1);
        }
        ++o.strips;
        if (wires && (k->flags & YKEEPOUT_WIRE)) ++*wires;
      }
    }
    for (auto &[key, o] : out) o.area = std::fabs(o.area) / (unit * unit);
    return out;
  }
};

TEST_P(LefObstructionLibrary, KeepoutsAreTheObstructionsOfTheFiles) {
  read_library();
  const Library &lib = GetParam();
  std::vector<std::string> files = lib.cells.empty() ? std::vector<std::string>{lib.tech} : lib.cells;
  Obstructions stated = scan(files), ours = keepouts();
  ASSERT_EQ(ours.size(), stated.size());
  for (const auto &[key, o] : stated) {
    ASSERT_TRUE(ours.count(key)) << key;
    EXPECT_NEAR(ours[key].area, o.area, 1e-6 * std::max(1.0, o.area)) << key;
    EXPECT_EQ(ours[key].strips, o.strips) << key;
  }

  if (access("/usr/bin/klayout", X_OK) != 0) GTEST_SKIP() << "klayout is not installed: no cross-check with KLayout";
  std::map<std::string, double> peer;
  for (const std::string &file : files) peer.merge(klayout(lib.tech, file));
  EXPECT_EQ(peer.size(), ours.size());
  for (const auto &[key, area] : peer) EXPECT_NEAR(ours[key].area, area, 1e-5 * std::max(1.0, area)) << key;
}

TEST_P(LefObstructionLibrary, OtherModesOnTheSameMacros) {
  umodeG = UMODE_OBS_MODES | UMODE_WIRES_TOUCHING_PINS | UMODE_REMOVE_PIN_OBS;
  read_library();
  long wires = 0;
  Obstructions wired = keepouts(&wires);
  long strips = 0;
  for (const auto &[key, o] : wired) strips += o.strips;
  EXPECT_EQ(wires, strips);

  Ystructure_free_models();
  umodeG = UMODE_OBS_MODEL;
  read_library();
  // Every obstructed routing layer is grown; no other layer keeps any.
  std::vector<std::string> files = GetParam().cells.empty() ? std::vector<std::string>{GetParam().tech} : GetParam().cells;
  Obstructions stated = scan(files), bloated = keepouts();
  for (const auto &[key, o] : stated) {
    std::string layer = key.substr(key.find(' ') + 1);
    bool routing = Yreadpar_id2type(Yreadpar_layer2id(layer.c_str())) & YLAYER_ROUTING;
    EXPECT_EQ(bloated.count(key), routing ? 1u : 0u) << key;
  }
  EXPECT_LE(bloated.size(), stated.size());
}

INSTANTIATE_TEST_SUITE_P(Real, LefObstructionLibrary, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<Library> &info) { return info.param.name; });

}  // namespace
