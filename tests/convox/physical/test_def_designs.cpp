// Real designs read through their LEF files: gcd on Nangate 45 (placed and
// routed) and the ISPD 2018 sample.  Counts, the die, the rows and every
// component's centre and orientation against the statements of the DEF file
// itself; gcd's wiring (nets and special nets) in the routing store, in an
// area named after the file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "def_testkit.h"

namespace {

using deftest::DefTest;

std::string data(const char *path) { return std::string(TEST_DATA_DIR) + "/" + path; }

struct Design {
  const char *name;
  std::vector<std::string> lefs;
  std::string def;
  bool routed;
};

const Design kDesigns[] = {
    {"gcd",
     {data("nangate45/Nangate45_tech.lef"), data("nangate45/Nangate45_stdcell.lef")},
     data("nangate45/gcd_nangate45.def"),
     true},
    {"ispd18", {data("ispd18/ispd18_sample.input.lef")}, data("ispd18/ispd18_sample.input.def"), false},
};

struct Placement {
  std::string model, orient;
  double x, y;
};

// What the DEF file states: units, die, row lines, component placements,
// the section counts and the nets carrying wiring.
struct Stated {
  double units = 100;
  double die[4] = {0, 0, 0, 0};
  int rows = 0, components = 0, pins = 0, nets = 0, routed_nets = 0;
  std::map<std::string, Placement> placed;
};

Stated scan(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  Stated s;
  std::smatch m;
  if (std::regex_search(all, m, std::regex(R"(UNITS DISTANCE MICRONS (\d+))"))) s.units = std::stod(m[1]);
  if (std::regex_search(all, m, std::regex(R"(DIEAREA \( (-?\d+) (-?\d+) \) \( (-?\d+) (-?\d+) \))")))
    for (int i = 0; i < 4; ++i) s.die[i] = std::stod(m[i + 1]);
  if (std::regex_search(all, m, std::regex(R"(\nCOMPONENTS (\d+))"))) s.components = std::stoi(m[1]);
  if (std::regex_search(all, m, std::regex(R"(\nNETS (\d+))"))) s.nets = std::stoi(m[1]);
  if (std::regex_search(all, m, std::regex(R"(\nPINS (\d+))"))) s.pins = std::stoi(m[1]);
  std::regex row(R"(\nROW )");
  s.rows = (int)std::distance(std::sregex_iterator(all.begin(), all.end(), row), std::sregex_iterator());
  std::regex comp(R"(- (\S+) (\S+)\s*(?:\+ SOURCE \S+\s*)?\+ (?:PLACED|FIXED) \( (-?\d+) (-?\d+) \) (\w+))");
  for (auto it = std::sregex_iterator(all.begin(), all.end(), comp); it != std::sregex_iterator(); ++it)
    s.placed[(*it)[1]] = {(*it)[2], (*it)[5], std::stod((*it)[3]), std::stod((*it)[4])};
  for (const char *section : {"NETS", "SPECIALNETS"}) {
    size_t start = all.find(std::string("\n") + section + " ");
    if (start == std::string::npos) continue;
    std::string body = all.substr(start, all.find(std::string("\nEND ") + section, start) - start);
    std::regex entry(R"(\n\s*- [^;]*?\+ ROUTED)");
    s.routed_nets += (int)std::distance(std::sregex_iterator(body.begin(), body.end(), entry), std::sregex_iterator());
  }
  return s;
}

int orient_code(const std::string &word) {
  static const char *kWords[] = {"N", "FS", "FN", "S", "FE", "FW", "W", "E"};
  for (int i = 0; i < 8; ++i)
    if (word == kWords[i]) return i;
  return -1;
}

class DefDesigns : public DefTest, public ::testing::WithParamInterface<Design> {};

TEST_P(DefDesigns, ReadAsTheFileStates) {
  const Design &d = GetParam();
  for (const std::string &lef : d.lefs) {
    read_file(lef);
    ASSERT_EQ(result_, 0) << lef;
  }
  std::string out = read_def_file(d.def);
  ASSERT_EQ(def_result_, 0) << out;
  EXPECT_EQ(out.find("rror"), std::string::npos) << out;
  Stated s = scan(d.def);
  EXPECT_NE(out.find("    components:" + std::to_string(s.components) + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    nets:" + std::to_string(s.nets) + "\n"), std::string::npos) << out;

  double per_unit = Yscale_in(1.0) / s.units;
  EXPECT_DOUBLE_EQ(SAdieG[0], std::trunc(s.die[0] * per_unit));
  EXPECT_DOUBLE_EQ(SAdieG[2], std::trunc(s.die[1] * per_unit));
  EXPECT_DOUBLE_EQ(SAdieG[1], std::trunc(s.die[2] * per_unit));
  EXPECT_DOUBLE_EQ(SAdieG[3], std::trunc(s.die[3] * per_unit));
  EXPECT_EQ(numRowsG, s.rows);

  ASSERT_EQ((int)s.placed.size(), s.components);
  // Every pin (each has a direction and a layer) is a pseudo pad instance.
  ASSERT_EQ(numinstsG, s.components + s.pins);
  int wrong = 0;
  for (const auto &[name, p] : s.placed) {
    YINST *inst = Ystructure_inst_find(name.c_str());
    ASSERT_NE(inst, nullptr) << name;
    EXPECT_STREQ(inst->model->name, p.model.c_str());
    double l, b, r, t;
    model_bbox(inst->model, &l, &b, &r, &t, 0);
    int o = orient_code(p.orient);
    double w = r - l, h = t - b;
    if (o >= 4) std::swap(w, h);
    wrong += inst->orient != o || std::fabs(inst->x - (p.x * per_unit + w / 2)) > 1e-6 ||
             std::fabs(inst->y - (p.y * per_unit + h / 2)) > 1e-6 || !inst->fixcons;
  }
  EXPECT_EQ(wrong, 0);

  int groups = 0;
  for (RoutingArea *a = YroutingG; a; a = a->next)
    for (int n = 1; n <= a->num_nets; ++n)
      for (RoutingGroup *g = a->nets[n]; g; g = g->next) groups += g->objects != nullptr;
  EXPECT_EQ(groups, s.routed_nets);
  if (d.routed) {
    auto objects = routing_objects();
    EXPECT_GT(objects["via"], 0);
    // The file's own generated vias are known to its wiring: no wire without a layer.
    EXPECT_EQ(objects["none"], 0);
    EXPECT_GT(objects["metal1"] + objects["metal2"], 0);
    ASSERT_NE(YroutingG, nullptr);
    EXPECT_EQ(std::string(YroutingG->name), d.def.substr(0, d.def.rfind('.')));
  }
}

INSTANTIATE_TEST_SUITE_P(Real, DefDesigns, ::testing::ValuesIn(kDesigns),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
