// Real libraries read without a syntax error: Nangate 45 nm with the
// fakeram45 macro, IHP SG13G2, the ISPD 2018 sample.  Their counts of
// layers, vias, sites, macros and pins, and the width, pitch and spacing of
// every routing layer, against KLayout's reading (macros, pins, vias and
// widths: the widths through a probe DEF whose wires take the layers'
// default width) and against the statements of the files themselves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lef_testkit.h"
#include "rows.h"

namespace {

using leftest::LefTest;

struct Library {
  const char *name;
  std::vector<std::string> files;
};

std::string data(const char *path) { return std::string(TEST_DATA_DIR) + "/" + path; }

const Library kLibraries[] = {
    {"nangate45",
     {data("nangate45/Nangate45_tech.lef"), data("nangate45/Nangate45_stdcell.lef"),
      data("nangate45/fakeram45_64x7.lef")}},
    {"ihp_sg13g2", {data("ihp-sg13g2/sg13g2_tech.lef"), data("ihp-sg13g2/sg13g2_stdcell.lef")}},
    {"ispd18", {data("ispd18/ispd18_sample.input.lef")}},
};

struct LayerRules {
  double width = -1, pitch = -1, spacing = -1;  // microns
};

// What the files state, from their lines: the top-level LAYER, VIA, SITE and
// MACRO blocks, the PIN blocks of the macros, and a routing layer's first
// plain WIDTH and PITCH, and the smaller of its first plain SPACING and the
// first spacing of a SPACINGTABLE.
struct Stated {
  int layers = 0, vias = 0, macros = 0, pins = 0;
  std::vector<std::string> sites;
  std::map<std::string, LayerRules> routing;
};

Stated scan(const std::vector<std::string> &files) {
  Stated s;
  std::regex head(R"(^\s*(LAYER|VIA|SITE|MACRO|VIARULE|NONDEFAULTRULE|PROPERTYDEFINITIONS|SPACING|UNITS)\b\s*(\S*))",
                  std::regex::icase);
  std::regex value(R"(^\s*(TYPE|WIDTH|PITCH|SPACING)\s+(\S+)\s*(\S*))", std::regex::icase);
  for (const std::string &file : files) {
    std::ifstream in(file);
    std::string line, block, name, type;
    LayerRules rules;
    int table = 0;  // 1 inside a layer's first SPACINGTABLE, 2 after its first row
    std::smatch m;
    while (std::getline(in, line)) {
      line = line.substr(0, line.find('#'));
      if (block.empty()) {
        if (!std::regex_search(line, m, head)) continue;
        block = m[1].str();
        for (char &c : block) c = (char)toupper(c);
        name = m[2].str();
        type.clear();
        rules = LayerRules();
        table = 0;
        s.layers += block == "LAYER";
        s.vias += block == "VIA";
        if (block == "SITE") s.sites.push_back(name);
        s.macros += block == "MACRO";
        continue;
      }
      std::istringstream words(line);
      std::string first, second;
      words >> first >> second;
      for (char &c : first) c = (char)toupper(c);
      std::string closing = second;
      for (char &c : closing) c = (char)toupper(c);
      bool named = block != "PROPERTYDEFINITIONS" && block != "SPACING" && block != "UNITS";
      if (first == "END" && (named ? second == name : closing == block)) {
        if (block == "LAYER" && (type == "ROUTING" || type == "routing")) s.routing[name] = rules;
        block.clear();
        continue;
      }
      if (block == "MACRO" && first == "PIN") ++s.pins;
      if (block == "LAYER" && line.find("SPACINGTABLE") != std::string::npos) table = table ? table : 1;
      if (block == "LAYER" && std::regex_search(line, m, value)) {
        std::string key = m[1].str();
        for (char &c : key) c = (char)toupper(c);
        double v = atof(m[2].str().c_str());
        bool plain = m[3].str() == ";";
        if (key == "TYPE") type = m[2].str();
        if (key == "WIDTH" && table == 1) {
          double spacing = atof(m[3].str().c_str());
          rules.spacing = rules.spacing < 0 ? spacing : std::min(rules.spacing, spacing);
          table = 2;
        }
        if (key == "WIDTH" && plain && rules.width < 0) rules.width = v;
        if (key == "PITCH" && rules.pitch < 0) rules.pitch = v;
        if (key == "SPACING" && plain && rules.spacing < 0) rules.spacing = v;
      }
    }
  }
  return s;
}

// KLayout's report lines as key -> value ("width metal1" -> 0.07).
std::map<std::string, double> klayout(const std::vector<std::string> &files, const std::string &def) {
  std::string lefs;
  for (const std::string &f : files) lefs += (lefs.empty() ? "" : ",") + f;
  ztest::RunResult r = ztest::run({"/usr/bin/klayout", "-b", "-rd", "lefs=" + lefs, "-rd", "def=" + def, "-r",
                                   std::string(TEST_SOURCE_DIR) + "/convox/physical/lef_klayout.rb"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::map<std::string, double> out;
  std::istringstream lines(r.out);
  for (std::string key, arg; lines >> key;) {
    if (key == "width") {
      lines >> arg;
      key += " " + arg;
    }
    lines >> out[key];
  }
  return out;
}

class LefLibrary : public LefTest, public ::testing::WithParamInterface<Library> {};

TEST_P(LefLibrary, ReadsAsKLayoutAndTheFilesSay) {
  const Library &lib = GetParam();
  for (const std::string &file : lib.files) {
    std::string heard = read_file(file);
    EXPECT_EQ(result_, 0) << file;
    EXPECT_EQ(heard.find("problem"), std::string::npos) << heard;
  }
  int pins = 0, macros = 0;
  for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0), ++macros)
    for (YMPIN *p = static_cast<YMODEL *>(m)->pins; p; p = p->next) ++pins;

  Stated stated = scan(lib.files);
  EXPECT_EQ(Yreadpar_numlayers(), stated.layers);
  EXPECT_EQ(Yreadpar_numvias(), stated.vias);
  EXPECT_FALSE(stated.sites.empty());
  for (const std::string &site : stated.sites) EXPECT_NE(Yblk_sitedef_find(site.c_str()), nullptr) << site;
  EXPECT_EQ(macros, stated.macros);
  EXPECT_EQ(pins, stated.pins);
  double scale = Yscale_get();
  std::vector<std::string> routing;
  for (int id = 1; id <= Yreadpar_numlayers(); ++id)
    if (Yreadpar_id2type(id) & YLAYER_ROUTING) routing.push_back(Yreadpar_id2layer(id));
  EXPECT_EQ(routing.size(), stated.routing.size());
  for (const std::string &layer : routing) {
    const LayerRules &rules = stated.routing[layer];
    EXPECT_NEAR(_Yreadpar_width(layer.c_str(), 0) / scale, rules.width, 1e-6) << layer;
    EXPECT_NEAR(Yreadpar_pitch(layer.c_str()) / scale, rules.pitch, 1e-6) << layer;
    EXPECT_NEAR(_Yreadpar_spacing(layer.c_str(), layer.c_str(), 0) / scale, rules.spacing, 1e-6) << layer;
  }

  if (access("/usr/bin/klayout", X_OK) != 0) GTEST_SKIP() << "klayout is not installed: no cross-check with KLayout";
  // The probe: a wire of default width on every routing layer, and every via once.
  std::ostringstream def;
  def << "VERSION 5.8 ;\nDESIGN probe ;\nUNITS DISTANCE MICRONS 1000 ;\nNETS "
      << routing.size() + Yreadpar_numvias() << " ;\n";
  for (size_t i = 0; i < routing.size(); ++i)
    def << "- w" << i << " + ROUTED " << routing[i] << " ( 0 " << 1000 * (i + 1) << " ) ( 10000 "
        << 1000 * (i + 1) << " ) ;\n";
  for (int id = 1; id <= Yreadpar_numvias(); ++id) {
    const char *via = Yreadpar_viaId2name(id);
    int lower = 0, upper = 0;
    Yreadpar_vianame2layers(via, &lower, &upper);
    def << "- v" << id << " + ROUTED " << Yreadpar_id2layer(lower) << " ( " << 20000 + 1000 * id << " 0 ) "
        << via << " ;\n";
  }
  def << "END NETS\nEND DESIGN\n";
  std::string probe = dir_.file("probe.def");
  std::ofstream(probe) << def.str();
  std::map<std::string, double> peer = klayout(lib.files, probe);
  EXPECT_EQ(peer["macros"], macros);
  EXPECT_EQ(peer["pins"], pins);
  EXPECT_EQ(peer["vias"], Yreadpar_numvias());
  for (const std::string &layer : routing)
    EXPECT_NEAR(peer["width " + layer], _Yreadpar_width(layer.c_str(), 0) / scale, 1e-4) << layer;
}

INSTANTIATE_TEST_SUITE_P(Real, LefLibrary, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<Library> &info) { return info.param.name; });

}  // namespace
