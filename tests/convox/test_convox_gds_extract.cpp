// GDS structures converted into models: the sky130 inverter's pins against
// KLayout's net tracing of its labels (LEF read back by KLayout and by the
// translator), and small streams made here for the boundary, port and
// keepout rules, read in the native library the translator writes.
#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "convox_fixture.h"
#include "gds_streams.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace gdsstream;

namespace {

bool tool_installed(const char *program) { return system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

// The lines of one model of a native library, from MODEL to ENDMODEL.
std::string model_text(const std::string &lib, const std::string &name) {
  size_t at = lib.find("MODEL " + name + " ");
  if (at == std::string::npos) return "";
  size_t end = lib.find("ENDMODEL", at);
  return lib.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

size_t occurrences(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The rectangles of a LEF's pins as "<pin> <layer> <rect>", sorted.
std::vector<std::string> pin_rects(const std::string &lef) {
  std::vector<std::string> out;
  std::istringstream in(lef);
  std::string line, pin, layer;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, std::regex(R"(^\s*PIN (\S+))"))) pin = m[1];
    else if (std::regex_search(line, m, std::regex(R"(^\s*LAYER\s+(\S+) ;)"))) layer = m[1];
    else if (std::regex_search(line, m, std::regex(R"(^\s*RECT (.*\S)\s*;)")) && !pin.empty())
      out.push_back(pin + " " + layer + " " + m[1].str());
    else if (std::regex_search(line, m, std::regex(R"(^\s*END (\S+))")) && m[1] == pin) pin.clear();
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The layers of the small streams: metal1 1, via1 2, metal2 3, metal3 4
// (routing without a spacing rule), a keepout source 5, the boundary 10 and
// the default text layer 63.
const char *const kDefines =
    "icgds_define LAYER 1:0 metal1 HORIZONTAL METAL SPACING 2 WIDTH 1\n"
    "icgds_define LAYER 2:0 via1 NONE CUT\n"
    "icgds_define LAYER 3:0 metal2 VERTICAL METAL SPACING 2 WIDTH 1\n"
    "icgds_define LAYER 4:0 metal3 HORIZONTAL METAL\n"
    "icgds_define BOUNDARY 10:0\n"
    "icgds_define PORT 1:0 TEXT 63:0\n"
    "icgds_define PORT 2:0 CONNECTS 1:0\n"
    "icgds_define PORT 2:0 CONNECTS 3:0\n"
    "icgds_define KEEPOUT ON 3:0 DUETO 5:0 SPACING 2 HOLLOW 2\n"
    "icpin_type GROUND VSS\n";

int um(double v) { return static_cast<int>(v * 1000); }
std::string box_um(int layer, double x1, double y1, double x2, double y2) {
  return box(layer, um(x1), um(y1), um(x2), um(y2));
}
std::string label_um(const std::string &s, double x, double y) { return label(63, s, um(x), um(y)); }

// A box carrying built-in properties (1 unequivalent wire, 2 square flush).
std::string tagged_box_um(int layer, double x1, double y1, double x2, double y2, std::initializer_list<int> attributes) {
  std::string b = box_um(layer, x1, y1, x2, y2);
  b.erase(b.size() - bare(17).size());
  for (int a : attributes) b += i2(43, a) + text(44, a == 1 ? "ICUNEQUIV_WIRE" : "ICSQUAREFLUSH");
  return b + bare(17);
}

std::string cells() {
  std::string frame = box_um(10, 0, 0, 20, 20);
  std::string m3_shapes;
  for (int i = 0; i < 21; ++i) m3_shapes += box_um(4, 1 + 3 * i, 1, 2 + 3 * i, 2);
  return library(structure("two_a", frame + box_um(1, 1, 1, 5, 5) + label_um("A", 3, 3) + box_um(1, 10, 1, 14, 5) +
                                        label_um("A", 12, 3)) +
                 structure("chain", frame + box_um(1, 1, 1, 5, 5) + label_um("B", 3, 3) + box_um(2, 2, 2, 4, 4) +
                                        box_um(3, 2, 0, 4, 15)) +
                 structure("edge", frame + box_um(1, 0, 0, 4, 4) + label_um("C", 4, 2)) +
                 structure("ground", frame + box_um(1, 1, 1, 5, 5) + label_um("VSS", 3, 3)) +
                 structure("mcr", box_um(1, 2, 3, 8, 9)) + structure("empty", "") +
                 structure("disjoint", box_um(10, 0, 0, 5, 5) + box_um(10, 10, 10, 15, 15)) +
                 structure("ring", box_um(10, 0, 0, 300, 300) + box_um(5, 100, 100, 200, 200)) +
                 structure("quiet", box_um(10, 0, 0, 70, 10) + m3_shapes) +
                 structure("insulated", frame + box_um(1, 1, 1, 5, 5) + label_um("D", 3, 3) +
                                            tagged_box_um(1, 5, 1, 9, 4, {1, 2}) + tagged_box_um(1, 1, 5, 3, 8, {1}) +
                                            tagged_box_um(1, 12, 1, 16, 5, {1, 2}) + tagged_box_um(1, 1, 12, 4, 14, {2})));
}

}  // namespace

class ConvoxGdsExtract : public ConvoxTest {
 protected:
  ztest::RunResult convert(const std::string &read) {
    ztest::write_file(dir.file("cells.gds"), cells());
    return script(std::string(kDefines) + read + "icwrite_lib cells.lib\n", "cells");
  }
};

// Each small cell against what its rules give: connected pins, boundaries
// from the boundary layer or the minimum containing rectangle grown by the
// keepouts, keepouts bloated by the layer spacing, a hollow ring.
TEST_F(ConvoxGdsExtract, TheSmallCellsFollowTheBoundaryPortAndKeepoutRules) {
  auto r = convert("icread_gds2 cells.gds\n");
  std::string lib = file("cells.lib"), log = r.out + r.err;
  struct Case {
    const char *model;
    std::vector<std::string> has, lacks;
  } cases[] = {
      // Two labels of one name: one port, the second shape its secondary geometry.
      {"two_a", {"PORT A_1 \n      BOUNDARY (1 1) (5 5) LAYER metal1\n      BOUNDARY (10 1) (14 5) LAYER metal1"},
       {"A_2"}},
      // The via's cut layer joins metal1 to metal2.
      {"chain",
       {"PORT B_1 \n      BOUNDARY (1 1) (5 5) LAYER metal1\n      BOUNDARY (2 2) (4 4) LAYER via1\n"
        "      BOUNDARY (2 0) (4 15) LAYER metal2"},
       {"KEEPOUT"}},
      // A point label on the shape's edge still finds it.
      {"edge", {"PORT C_1 \n      BOUNDARY (0 0) (4 4) LAYER metal1"}, {}},
      {"ground", {"PIN VSS GND"}, {}},
      // (2 3)-(8 9) grown by metal1's spacing 2; the boundary follows it.
      {"mcr", {"FOREIGN mcr 0 1 0", "BOUNDARY (0 0) (10 10)\n", "KEEPOUT BOUNDARY (0 0) (10 10) LAYER metal1"}, {}},
      {"empty", {"BOUNDARY (0 0) (0.100 0.100)"}, {"KEEPOUT"}},
      {"disjoint", {"BOUNDARY (0 0) (5 5)\n"}, {"(10 10)"}},
      // A 100 square at (100 100), spacing 2, hollow 2: (98 98)-(202 202)
      // less (102 102)-(198 198).
      {"ring",
       {"KEEPOUT BOUNDARY (98 98) (202 102) LAYER metal2", "KEEPOUT BOUNDARY (98 102) (102 198) LAYER metal2",
        "KEEPOUT BOUNDARY (198 102) (202 198) LAYER metal2", "KEEPOUT BOUNDARY (98 198) (202 202) LAYER metal2"},
       {"LAYER metal1", "(100 100) (200 200)"}},
      // No spacing rule: the keepouts keep the shapes' size.
      {"quiet", {"KEEPOUT BOUNDARY (1 1) (2 2) LAYER metal3", "KEEPOUT BOUNDARY (61 1) (62 2) LAYER metal3"}, {}},
      // The square-flush wire touching D's shape is an insulator port of its
      // own; a wire with one of the two tags, or apart from D, is none.
      {"insulated",
       {"PORT D_1 \n      BOUNDARY (1 1) (1 8) (3 8) (3 5) \n      (5 5) (5 4) (9 4) (9 1)  LAYER metal1\n"
        "     PORT D_i2 \n      BOUNDARY (5 1) (9 4) LAYER metal1\n       INSULATOR\n"},
       {"D_i3", "(12 1)", "(1 12)"}},
  };
  for (const Case &c : cases) {
    std::string m = model_text(lib, c.model);
    ASSERT_FALSE(m.empty()) << c.model << "\n" << lib;
    for (const std::string &h : c.has) EXPECT_THAT(m, HasSubstr(h)) << c.model;
    for (const std::string &l : c.lacks) EXPECT_THAT(m, Not(HasSubstr(l))) << c.model;
  }
  EXPECT_EQ(occurrences(model_text(lib, "ring"), "KEEPOUT"), 4u);
  EXPECT_EQ(occurrences(model_text(lib, "quiet"), "KEEPOUT"), 21u);
  // The first 19 missing-rule errors, then one notice, then quiet.
  EXPECT_EQ(occurrences(log, "No spacing rule for layer:metal3. Unable to properly construct keepout."), 19u);
  EXPECT_EQ(occurrences(log, "Too many keepout bloating errors. Now quiet."), 1u);
  EXPECT_THAT(log, HasSubstr("Boundary for cell:disjoint is disjoint. Must form one figure."));
  EXPECT_THAT(log, HasSubstr("Couldn't find boundary on given layers for cell:mcr"));
  EXPECT_THAT(log, HasSubstr("Using minimum containing rectangle"));
}

// Label mode (icgds extract -dont_connect): a port per labelled area, and
// the inferred steps pull the touching via and metal2 into the port.
TEST_F(ConvoxGdsExtract, LabelModeNumbersEachAreaAndGrowsPortsThroughInferredLayers) {
  convert("icread_gds2 -noconvert cells.gds\nicgds begin_conversion\n"
          "foreach c {two_a chain} {icgds extract $c -dont_connect}\nicgds end_conversion\n");
  std::string lib = file("cells.lib");
  EXPECT_THAT(model_text(lib, "two_a"), HasSubstr("PORT A_1 \n      BOUNDARY (1 1) (5 5) LAYER metal1\n"
                                                  "     PORT A_2 \n      BOUNDARY (10 1) (14 5) LAYER metal1"));
  EXPECT_THAT(model_text(lib, "chain"), HasSubstr("PORT B_1 \n      BOUNDARY (1 1) (5 5) LAYER metal1\n"));
  EXPECT_THAT(model_text(lib, "chain"), HasSubstr("BOUNDARY (2 2) (4 4) LAYER via1"));
  EXPECT_THAT(model_text(lib, "chain"), HasSubstr("BOUNDARY (2 0) (4 15) LAYER metal2"));
  EXPECT_THAT(model_text(lib, "chain"), Not(HasSubstr("KEEPOUT")));
}

// icgds extract answers TCL_ERROR when the conversion reported errors (a
// boundary of two figures), and TCL_OK when it ran clean; the model is
// made either way.
TEST_F(ConvoxGdsExtract, ExtractionThatReportsErrorsFailsTheCommand) {
  auto r = convert("icread_gds2 -noconvert cells.gds\nicgds begin_conversion\n"
                   "puts \"clean:[catch {icgds extract two_a}]\"\n"
                   "puts \"disjoint:[catch {icgds extract disjoint}]\"\n"
                   "puts \"missing:[catch {icgds extract nosuch}]\"\nicgds end_conversion\n");
  const std::string log = r.out + r.err;
  EXPECT_THAT(r.out, HasSubstr("clean:0\ndisjoint:1\nmissing:1\n")) << log;
  EXPECT_THAT(log, HasSubstr("ERROR[find_boundary]:Boundary for cell:disjoint is disjoint. Must form one figure.\n"));
  EXPECT_THAT(log, HasSubstr("ERROR[icgds]:Errors were reported converting structure:disjoint\n"));
  EXPECT_THAT(log, Not(HasSubstr("converting structure:two_a")));
  EXPECT_THAT(log, HasSubstr("ERROR[icgds]:could not find structure:nosuch\n"));
  EXPECT_FALSE(model_text(file("cells.lib"), "disjoint").empty());
}

// The preprocess command gets the structure's name as one more word: a
// cell named like a command substitution stays a name.
TEST_F(ConvoxGdsExtract, ThePreprocessCommandTakesTheCellNameAsData) {
  ztest::write_file(dir.file("odd.gds"),
                    library(structure("[exec touch pwned]", box_um(10, 0, 0, 5, 5) + box_um(1, 1, 1, 2, 2))));
  auto r = script(std::string(kDefines) + "icgds preprocess_cmd {lappend ::seen}\nicread_gds2 odd.gds\n"
                                          "puts \"seen:$::seen\"\n",
                  "odd");
  EXPECT_THAT(r.out, HasSubstr("seen:{[exec touch pwned]}"));
  EXPECT_FALSE(exists("pwned"));
}

// The sky130 inverter with its layers defined: per net and layer, the
// pins of the LEF written equal the shapes KLayout's net tracing joins to
// the labels, in both extraction modes; the size is the boundary layer's;
// the translator's own LEF reader reads the macro back unchanged.
TEST_F(ConvoxGdsExtract, TheInvertersPinsAreTheShapesNetTracingJoinsToItsLabels) {
  if (!tool_installed("klayout")) GTEST_SKIP() << "klayout is not installed";
  copy_data("gds", {"sky130_fd_sc_hd__inv_1.gds"});
  const std::string defines =
      "icgds_define LAYER 67:20 li1 HORIZONTAL METAL SPACING 0.17 WIDTH 0.17\n"
      "icgds_define LAYER 67:44 mcon NONE CUT\n"
      "icgds_define LAYER 68:20 met1 HORIZONTAL METAL SPACING 0.14 WIDTH 0.14\n"
      "icgds_define BOUNDARY 236:0\n"
      "icgds_define PORT 67:20 TEXT 67:5\nicgds_define PORT 68:20 TEXT 68:5\n"
      "icgds_define PORT 67:44 CONNECTS 67:20\nicgds_define PORT 67:44 CONNECTS 68:20\n";
  const std::string cell = "sky130_fd_sc_hd__inv_1";
  struct Mode {
    const char *name, *read;
  } modes[] = {
      {"connected", "icread_gds2 -undefined_ignored sky130_fd_sc_hd__inv_1.gds\n"},
      {"labels", "icread_gds2 -noconvert sky130_fd_sc_hd__inv_1.gds\nicgds begin_conversion\n"
                 "icgds extract sky130_fd_sc_hd__inv_1 -dont_connect -undefined_ignored\n"},
  };
  for (const Mode &m : modes) {
    std::string lef = std::string(m.name) + ".lef";
    auto r = script(defines + m.read + "icwrite_lef " + lef + "\n", "inv");
    ASSERT_TRUE(exists(lef)) << r.out << r.err;
    auto k = ztest::run({"/usr/bin/env", "klayout", "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/gds_label_nets.py",
                         "-rd", "gds=sky130_fd_sc_hd__inv_1.gds", "-rd", "lef=" + lef, "-rd",
                         "layers=li1=67/20:67/5,mcon=67/44,met1=68/20:68/5", "-rd", "connect=li1-mcon,mcon-met1"},
                        {}, dir.path());
    ASSERT_EQ(k.status, 0) << k.err;
    std::regex pin(R"(PIN (\S+) (\S+) (\d+) (\d+) (\d+))");
    int pins = 0;
    for (std::sregex_iterator i(k.out.begin(), k.out.end(), pin), end; i != end; ++i, ++pins) {
      EXPECT_EQ((*i)[5].str(), "0") << m.name << ": " << i->str();
      EXPECT_NE((*i)[4].str(), "0") << m.name << ": " << i->str();
    }
    // A and Y on li1; VPWR and VGND on li1, mcon and met1.
    EXPECT_EQ(pins, 8) << m.name << "\n" << k.out;
    EXPECT_THAT(k.out, HasSubstr("SIZE 1380 2720")) << m.name;
    script("icread_lef " + lef + "\nicwrite_lef again.lef\n", "inv");
    EXPECT_EQ(pin_rects(file(lef)), pin_rects(file("again.lef"))) << m.name;
    EXPECT_THAT(file("again.lef"), HasSubstr("SIZE 1.380 BY 2.720")) << m.name;
  }
}

// icgds prerouting on a labelled structure: per net the rectangles KLayout's
// net tracing joins to its labels (through the via's cut), each line once;
// the rest as keepouts bloated by the spacing (FEED unbloated with -wire);
// a -cells list takes the listed cell's shapes and labels alone; a second
// call answers as the first.
TEST_F(ConvoxGdsExtract, PreroutingListsTheRectanglesNetTracingJoinsToEachLabel) {
  if (!tool_installed("klayout")) GTEST_SKIP() << "klayout is not installed";
  std::string pre = box_um(1, 0, 0, 20, 2) + label_um("VDD", 1, 1) + label_um("VDD", 10, 1) +
                    box_um(2, 18, 0.5, 19, 1.5) + box_um(3, 17.5, 0, 19.5, 10) + box_um(3, 0, 5, 2, 30) +
                    label_um("GND", 1, 20) + box_um(1, 0, 28, 10, 30) + box_um(1, 30, 30, 32, 32) +
                    sref("sub", "", um(40), 0);
  ztest::write_file(dir.file("pre.gds"),
                    library(structure("sub", box_um(1, 0, 0, 4, 4) + label_um("SIG", 2, 2)) + structure("pre", pre)));
  auto r = script(std::string(kDefines) +
                      "icgds_define PORT 3:0 TEXT 63:0\n"
                      "icread_gds2 -noconvert pre.gds\n"
                      "set r [icgds prerouting pre -max_depth -1]\n"
                      "set f [open nets.txt w]\n"
                      "foreach net $r {foreach rect [lrange $net 3 end] {\n"
                      "  if {[lindex $rect 0] eq {RECT}} {puts $f \"[lindex $net 1] [lrange $rect 1 end]\"}}}\n"
                      "close $f\n"
                      "puts \"again:[expr {$r eq [icgds prerouting pre -max_depth -1]}]\"\n"
                      "puts \"result:$r\"\n"
                      "puts \"cells:[icgds prerouting pre -cells sub]\"\n"
                      "puts \"wire:[icgds prerouting pre -wire]\"\n",
                  "pre");
  EXPECT_THAT(r.out, HasSubstr("again:1")) << r.out << r.err;
  std::string result = r.out.substr(r.out.find("result:"));
  result = result.substr(0, result.find('\n'));
  EXPECT_EQ(occurrences(result, "{RECT metal1 0 0 20 2}"), 1u) << result;
  EXPECT_THAT(result, HasSubstr("{KEEPOUT metal1 28 28 34 34}"));
  // The placed cell's label is not the structure's own: its shape is an obstacle.
  EXPECT_THAT(result, HasSubstr("{KEEPOUT metal1 38 -2 46 6}"));
  EXPECT_THAT(result, Not(HasSubstr("SIG")));
  EXPECT_THAT(r.out, HasSubstr("cells:{NET SIG ROUTING {RECT metal1 40 0 44 4}}\n"));
  EXPECT_THAT(r.out, HasSubstr("{FEED metal1 30 30 32 32}"));
  auto k = ztest::run({"/usr/bin/env", "klayout", "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/gds_label_nets.py",
                       "-rd", "gds=pre.gds", "-rd", "rects=nets.txt", "-rd",
                       "layers=metal1=1/0:63/0,via1=2/0,metal2=3/0:63/0", "-rd", "connect=metal1-via1,via1-metal2"},
                      {}, dir.path());
  ASSERT_EQ(k.status, 0) << k.err;
  std::regex pin(R"(PIN (\S+) (\S+) (\d+) (\d+) (\d+))");
  std::set<std::string> nets;
  for (std::sregex_iterator i(k.out.begin(), k.out.end(), pin), end; i != end; ++i) {
    EXPECT_EQ((*i)[5].str(), "0") << i->str() << "\n" << k.out;
    nets.insert((*i)[1]);
  }
  EXPECT_EQ(nets, (std::set<std::string>{"GND", "VDD"})) << k.out;
}

// icgds shortchecker: a metal wire under two labels is reported as their
// pair, once; a label alone on its wire and a second wire of one label are
// not; the report is the same twice in a row.
TEST_F(ConvoxGdsExtract, TheShortCheckerReportsLabelsJoinedByTheirShapes) {
  std::string top = box_um(1, 0, 0, 20, 2) + label_um("A", 1, 1) + label_um("B", 19, 1) + box_um(2, 18, 0, 20, 2) +
                    box_um(3, 18, 0, 20, 10) + label_um("C", 1, 40) + box_um(1, 0, 39, 5, 41) +
                    box_um(1, 10, 39, 15, 41) + label_um("C", 11, 40) + box_um(1, 30, 0, 35, 2) +
                    label_um("D", 31, 1);
  ztest::write_file(dir.file("short.gds"), library(structure("short", top)));
  auto r = script(std::string(kDefines) + "icread_gds2 -noconvert short.gds\n"
                                          "puts \"shorts:[icgds shortchecker short]\"\n"
                                          "puts \"again:[icgds shortchecker short]\"\n"
                                          "puts \"missing:[catch {icgds shortchecker nothing}]\"\n",
                  "short");
  EXPECT_THAT(r.out, HasSubstr("shorts:{A:1 B:1}\n")) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("again:{A:1 B:1}\n"));
  EXPECT_THAT(r.out, HasSubstr("missing:1"));
}

// The library's small edits: a "$$" name labels the placement of the
// structure its first part begins; a placement deleted once is gone, one
// moved keeps its structure; a label moved to 10:0 is written there; a
// renamed structure takes its references with it, so the stream written
// places it (KLayout reads the same shapes at the same places).
TEST_F(ConvoxGdsExtract, PlacementsLabelsAndRenamedStructuresAreEditedInPlace) {
  std::string top = sref("leaf", "", 0, 0) + sref("leaf", "", um(10), 0) + sref("leaf", "", um(20), 0) +
                    sref("INV_X1", "", um(40), 0) + label_um("A", 1, 1);
  ztest::write_file(dir.file("m.gds"), library(structure("leaf", box_um(1, 0, 0, 4, 4)) +
                                               structure("INV_X1", box_um(1, 0, 0, 1, 1)) + structure("top", top)));
  auto r = script(std::string(kDefines) +
                      "icread_gds2 -noconvert m.gds\n"
                      "puts \"label=[icgds label top u1 INV\\$\\$7 40000 0 0 0] [icgds label top u2 NAND 40000 0 0 0]\"\n"
                      "puts \"delete=[icgds delete placement top {leaf - - 10 0 0 0}] "
                      "[icgds delete placement top {leaf - - 10 0 0 0}]\"\n"
                      "puts \"modify=[icgds modify place top {leaf - - 20 0 0 0} {leaf - - 30 5 0 90}] "
                      "[icgds modify place top {leaf - - 20 0 0 0} {leaf - - 30 5 0 90}]\"\n"
                      "puts \"mlabel=[icgds modify label top {63:0 - A 1 1} {10:0 - A 2 2}]\"\n"
                      "puts \"rename=[icgds rename leaf cell] [icgds list]\"\n"
                      "puts \"dump=[icgds dump -placement top]\"\n"
                      "icwrite_gds2 -struct top out.gds\n",
                  "m");
  EXPECT_THAT(r.out, HasSubstr("label=1 0\n")) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("delete=1 0\n"));
  EXPECT_THAT(r.out, HasSubstr("modify=1 0\n"));
  EXPECT_THAT(r.out, HasSubstr("mlabel=1\n"));
  EXPECT_THAT(r.out, HasSubstr("rename=1 INV_X1 cell top\n"));
  EXPECT_THAT(r.out, HasSubstr("dump={cell SREF resolved 0 0 0 0} {cell SREF resolved 30 5 0 90} "
                               "{INV_X1 SREF resolved 40 0 0 0 instname u1}\n"));
  if (!tool_installed("klayout")) GTEST_SKIP() << "klayout is not installed";
  ztest::write_file(dir.file("flat.py"),
                    "import pya\nly = pya.Layout()\nly.read('out.gds')\ntop = ly.cell('top')\n"
                    "for li in ly.layer_indexes():\n"
                    "  it = top.begin_shapes_rec(li)\n"
                    "  while not it.at_end():\n"
                    "    s = it.shape()\n"
                    "    b = s.bbox().transformed(it.trans())\n"
                    "    print('%s %s %s' % (ly.get_info(li), 'T ' + s.text_string if s.is_text() else 'B', b))\n"
                    "    it.next()\n"
                    "print('cells', sorted(c.name for c in ly.each_cell()))\n");
  auto k = ztest::run({"/usr/bin/env", "klayout", "-b", "-r", "flat.py"}, {}, dir.path());
  ASSERT_EQ(k.status, 0) << k.err;
  EXPECT_THAT(k.out, HasSubstr("cells ['INV_X1', 'cell', 'top']"));
  EXPECT_THAT(k.out, HasSubstr("1/0 B (0,0;4000,4000)"));
  EXPECT_THAT(k.out, HasSubstr("1/0 B (26000,5000;30000,9000)"));
  EXPECT_THAT(k.out, HasSubstr("1/0 B (40000,0;41000,1000)"));
  EXPECT_THAT(k.out, HasSubstr("10/0 T A (2000,2000;2000,2000)"));
  EXPECT_EQ(occurrences(k.out, "1/0 B"), 3u) << k.out;
}

// A structure placed by the design keeps its shapes out and turns the walk
// back on when it is left. Placed after the listed cell it leaves the walk on
// at the end of a call; the next call must still start with the walk off and
// give the same nets, without the structure's own shape.
TEST_F(ConvoxGdsExtract, PreroutingCallsInARowAnswerTheSameAfterAPlacedModel) {
  copy_data("nangate45", {"Nangate45_tech.lef", "Nangate45_stdcell.lef", "gcd_nangate45.def"});
  std::string top = box_um(1, 0, 0, 2, 2) + sref("sub", "", um(40), 0) + sref("INV_X1", "", um(100), 0);
  ztest::write_file(dir.file("walk.gds"),
                    library(structure("sub", box_um(1, 0, 0, 4, 4) + label_um("SIG", 2, 2)) +
                            structure("INV_X1", box_um(1, 0, 0, 1, 1)) + structure("walk", top)));
  auto r = script(
      "icread_lef Nangate45_tech.lef\nicread_lef Nangate45_stdcell.lef\n"
      "icread_def -squareplus -exact_pads_only gcd_nangate45.def\n" +
          std::string(kDefines) +
          "icread_gds2 -noconvert walk.gds\n"
          "puts \"first:[icgds prerouting walk -cells sub]\"\n"
          "puts \"second:[icgds prerouting walk -cells sub]\"\n",
      "walk");
  EXPECT_THAT(r.out, HasSubstr("first:{NET SIG ROUTING {RECT metal1 40 0 44 4}}\n")) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("second:{NET SIG ROUTING {RECT metal1 40 0 44 4}}\n")) << r.out << r.err;
}

// ---------------------------------------------------------------- abstraction

class ConvoxAbstraction : public ConvoxTest {
 protected:
  void SetUp() override {
    ConvoxTest::SetUp();
    copy_data("nangate45", {"Nangate45_tech.lef", "Nangate45_stdcell.lef", "fakeram45_64x7.lef"});
  }
  ztest::RunResult klayout_footprint(const std::string &original, const std::string &written,
                                     const std::string &macro) {
    return ztest::run({"/usr/bin/env", "klayout", "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/lef_footprint.py",
                       "-rd", "lef=" + original, "-rd", "footprint=" + written, "-rd", "macro=" + macro, "-rd",
                       "amounts=metal1=0.065,metal2=0.07,metal3=0.07,metal4=0.14,metal5=0.14,metal6=0.14"},
                      {}, dir.path());
  }
};

// The footprint of hard macros: per layer the obstructions closed by the
// layer's spacing, as KLayout's sized(a).sized(-a) makes it; obstructions
// closer than twice the spacing merge, farther ones stay apart; a blocked
// layer is one keepout over the macro.
TEST_F(ConvoxAbstraction, TheFootprintIsKLayoutsClosingOfTheObstructions) {
  if (!tool_installed("klayout")) GTEST_SKIP() << "klayout is not installed";
  ztest::write_file(dir.file("blk.lef"),
                    "VERSION 5.8 ;\nMACRO blk\n  CLASS BLOCK ;\n  ORIGIN 0 0 ;\n  SIZE 10 BY 10 ;\n"
                    "  PIN a\n    DIRECTION INPUT ;\n    PORT\n      LAYER metal2 ;\n        RECT 0 4 0.5 4.5 ;\n"
                    "    END\n  END a\n  OBS\n    LAYER metal2 ;\n      RECT 1 1 3 3 ;\n      RECT 3.1 1 5 3 ;\n"
                    "      RECT 7 1 9 3 ;\n    LAYER metal3 ;\n      RECT 1 6 2 7 ;\n  END\nEND blk\nEND LIBRARY\n");
  auto r = script("icread_lef Nangate45_tech.lef\nicread_lef fakeram45_64x7.lef\nicread_lef blk.lef\n"
                  "iccreate_abstractions fakeram45_64x7\niccreate_abstractions blk\n"
                  "icwrite_lef -models fakeram45_64x7 fakeram.lef\nicwrite_lef -models blk blk_out.lef\n"
                  "iccreate_abstractions blk -layer_blocked metal3\nicwrite_lef -models blk blocked.lef\n",
                  "abs");
  ASSERT_TRUE(exists("fakeram.lef")) << r.out << r.err;
  for (auto [original, written, macro] : {std::tuple{"fakeram45_64x7.lef", "fakeram.lef", "fakeram45_64x7"},
                                         std::tuple{"blk.lef", "blk_out.lef", "blk"}}) {
    auto k = klayout_footprint(original, written, macro);
    ASSERT_EQ(k.status, 0) << k.err;
    std::regex line(R"(LAYER (\S+) (\d+) (\d+) (\d+))");
    int layers = 0;
    for (std::sregex_iterator i(k.out.begin(), k.out.end(), line), end; i != end; ++i, ++layers)
      EXPECT_EQ((*i)[4].str(), "0") << macro << ": " << i->str();
    EXPECT_GE(layers, 2) << macro << "\n" << k.out;
  }
  std::string blk = file("blk_out.lef");
  EXPECT_THAT(blk, HasSubstr("RECT 1 1 5 3 ;"));
  EXPECT_THAT(blk, HasSubstr("RECT 7 1 9 3 ;"));
  EXPECT_THAT(file("blocked.lef"), HasSubstr("LAYER metal3 ;\n     RECT 0 0 10 10 ;"));
}

// A row cell's pins cut into access ports on the middle track and one track
// above and below (metal1: width 0.07, spacing 0.065, so 0.565, 0.7 and
// 0.835 in a 1.4 high cell), the rest kept as conductor ports; the rails
// across the cell stay as they are.
TEST_F(ConvoxAbstraction, RowCellPinsBecomeAccessPortsOnTheTracks) {
  auto r = script("icread_lef Nangate45_tech.lef\nicread_lef Nangate45_stdcell.lef\n"
                  "iccreate_abstractions INV_X1\nicwrite_lib cells.lib\n",
                  "abs");
  std::string m = model_text(file("cells.lib"), "INV_X1");
  ASSERT_FALSE(m.empty()) << r.out << r.err;
  // ZN (0.23 0.15)-(0.325 1.25) meets all three tracks.
  EXPECT_THAT(m, HasSubstr("PORT ZN_1 \n      BOUNDARY (0.230 0.800) (0.325 0.870) LAYER metal1\n"
                           "     PORT ZN_1_2 \n      BOUNDARY (0.230 0.665) (0.325 0.735) LAYER metal1\n"
                           "     PORT ZN_1_3 \n      BOUNDARY (0.230 0.530) (0.325 0.600) LAYER metal1\n"
                           "     CONDUCTOR ZN_1_C1 \n      BOUNDARY (0.230 0.150) (0.325 0.530) LAYER metal1"));
  EXPECT_THAT(m, HasSubstr("CONDUCTOR ZN_1_C4 \n      BOUNDARY (0.230 0.870) (0.325 1.250) LAYER metal1"));
  // A (0.06 0.525)-(0.165 0.7) ends on the middle track: only the lower one.
  EXPECT_THAT(m, HasSubstr("PORT A_1 \n      BOUNDARY (0.060 0.530) (0.165 0.600) LAYER metal1"));
  EXPECT_THAT(m, Not(HasSubstr("A_1_2")));
  EXPECT_THAT(m, HasSubstr("PORT VDD_1 \n      BOUNDARY (0 1.315) (0.380 1.485) LAYER metal1\n"
                           "      BOUNDARY (0.040 0.975) (0.110 1.485) LAYER metal1"));
}

// The design as one hard cell: its pins the DEF's pins, each port where the
// pin is placed, with the pin's direction; the size the die's.
TEST_F(ConvoxAbstraction, TheDesignAbstractionHasTheDefPinsWhereTheySit) {
  copy_data("nangate45", {"gcd_nangate45.def"});
  auto r = script(
      "icread_lef Nangate45_tech.lef\nicread_lef Nangate45_stdcell.lef\n"
      "icread_def -squareplus -exact_pads_only gcd_nangate45.def\n"
      "iccreate_abstractions design\n"
      "iccreate_abstractions design -model_name gcd_block\n"
      "icwrite_lef out.lef\n");
  std::string lef = file("out.lef");
  auto macro = [&](const std::string &name) {
    size_t b = lef.find("MACRO " + name + "\n");
    size_t e = lef.find("END " + name + "\n", b);
    return b == std::string::npos || e == std::string::npos ? std::string() : lef.substr(b, e - b);
  };
  std::string abstract = macro("gcd_abstract");
  ASSERT_FALSE(abstract.empty()) << r.out << r.err;
  EXPECT_THAT(abstract, HasSubstr("CLASS BLOCK ;"));
  EXPECT_THAT(abstract, HasSubstr("SIZE 32.740 BY 32.740 ;"));
  EXPECT_EQ(abstract.substr(abstract.find("SIZE")), macro("gcd_block").substr(macro("gcd_block").find("SIZE")));
  // The DEF's pins in its units (2000 per micron), as "name layer x1 y1 x2 y2".
  std::string def = file("gcd_nangate45.def");
  std::regex def_pin(R"(- (\S+) \+ NET \S+ \+ DIRECTION (\w+)[^\n]*\n\s*\+ PORT\s*\n\s*\+ LAYER (\S+) \( (-?\d+) (-?\d+) \) \( (-?\d+) (-?\d+) \)\s*\n\s*\+ PLACED \( (-?\d+) (-?\d+) \) N)");
  std::set<std::string> want, directions;
  for (std::sregex_iterator i(def.begin(), def.end(), def_pin), end; i != end; ++i) {
    long x = std::stol((*i)[8]), y = std::stol((*i)[9]);
    want.insert((*i)[1].str() + " " + (*i)[3].str() + " " + std::to_string(x + std::stol((*i)[4])) + " " +
                std::to_string(y + std::stol((*i)[5])) + " " + std::to_string(x + std::stol((*i)[6])) + " " +
                std::to_string(y + std::stol((*i)[7])));
    directions.insert((*i)[1].str() + " " + (*i)[2].str());
  }
  EXPECT_EQ(want.size(), 54u);
  std::set<std::string> got;
  for (const std::string &p : pin_rects(abstract)) {
    std::istringstream in(p);
    std::string name, layer, out;
    double v;
    in >> name >> layer;
    out = name + " " + layer;
    while (in >> v) out += " " + std::to_string(std::lround(v * 2000));
    got.insert(out);
  }
  EXPECT_EQ(got, want);
  std::regex lef_pin(R"(PIN (\S+)\n\s*DIRECTION (\w+) ;)");
  std::set<std::string> got_directions;
  for (std::sregex_iterator i(abstract.begin(), abstract.end(), lef_pin), end; i != end; ++i)
    got_directions.insert((*i)[1].str() + " " + (*i)[2].str());
  EXPECT_EQ(got_directions, directions);
}

// Port keepouts "<port>_PK<layer>.<n>" around the ports wider than the
// feature size; a feature size above every port makes none.
TEST_F(ConvoxAbstraction, PortKeepoutsGoAroundTheWidePortsOnly) {
  auto r = script("icread_lef Nangate45_tech.lef\nicread_lef Nangate45_stdcell.lef\n"
                  "icmodel extract_port_keepouts INV_X1 {{metal1 0.12 0.05}}\n"
                  "icmodel extract_port_keepouts NAND2_X1 -all {5 0.05}\n"
                  "icwrite_lib cells.lib\n",
                  "abs");
  std::string inv = model_text(file("cells.lib"), "INV_X1"), nand = model_text(file("cells.lib"), "NAND2_X1");
  ASSERT_FALSE(inv.empty()) << r.out << r.err;
  // The rails (0.17 high) are wider than 0.12; A (0.105) and ZN (0.095) are not.
  // metal1 is layer 3; the rails grown by the bloat 0.05, numbered from the bottom.
  EXPECT_THAT(inv, HasSubstr("KEEPOUT VSS_1_PK3.1 \n      BOUNDARY (-0.050 -0.135) (0.430 0.135) LAYER metal1"));
  EXPECT_THAT(inv, HasSubstr("KEEPOUT VDD_1_PK3.2 \n      BOUNDARY (-0.050 1.265) (0.430 1.535) LAYER metal1"));
  EXPECT_THAT(inv, Not(HasSubstr("A_1_PK")));
  EXPECT_THAT(inv, Not(HasSubstr("ZN_1_PK")));
  EXPECT_THAT(nand, Not(HasSubstr("_PK")));
}

// icmodel simplify: overlapping keepouts merge, a via keepout under a metal
// keepout of its via goes, a port is cut back to what the keepouts leave, a
// pin covered completely stays with a message; a keepout polygon the cutter
// refuses is reported and passed over, a refused port shape fails the
// command and leaves the model as it was, and the program goes on.
TEST_F(ConvoxAbstraction, SimplifyMergesKeepoutsCutsPortsAndPassesOverBadShapes) {
  ztest::write_file(dir.file("simp.lef"),
                    "VERSION 5.8 ;\nMACRO simp\n  CLASS CORE ;\n  ORIGIN 0 0 ;\n  SIZE 10 BY 10 ;\n"
                    "  PIN A\n    DIRECTION INPUT ;\n    PORT\n      LAYER metal1 ;\n        RECT 1 1 3 3 ;\n"
                    "    END\n  END A\n  PIN B\n    DIRECTION INPUT ;\n    PORT\n      LAYER metal1 ;\n"
                    "        RECT 6 6 7 7 ;\n    END\n  END B\n  OBS\n    LAYER metal1 ;\n      RECT 2 0 5 4 ;\n"
                    "      RECT 4 0 6 2 ;\n      RECT 5.5 5.5 7.5 7.5 ;\n      RECT 7.9 7.9 8.2 8.2 ;\n"
                    "    LAYER via1 ;\n      RECT 8 8 8.1 8.1 ;\n  END\nEND simp\nEND LIBRARY\n");
  auto r = script("icread_lef Nangate45_tech.lef\nicread_lef simp.lef\n"
                  "icmodel addkeepout simp metal2 {0 0 5 0 6 5 0 5} -no\n"
                  "icmodel simplify simp -ports -keepouts\nicwrite_lib first.lib\n"
                  "icmodel addport simp A bad metal1 {0 0 2 0 3 2 0 2} -boundary_relative\n"
                  "puts \"bad:[catch {icmodel simplify simp -remove_overlapping_keepouts}]\"\n"
                  "icwrite_lib second.lib\nputs alive\n",
                  "abs");
  std::string first = model_text(file("first.lib"), "simp"), log = r.out + r.err;
  ASSERT_FALSE(first.empty()) << log;
  EXPECT_THAT(first, HasSubstr("PORT A_1 \n      BOUNDARY (1 1) (2 3) LAYER metal1"));
  EXPECT_THAT(first, HasSubstr("PORT B_1 \n      BOUNDARY (6 6) (7 7) LAYER metal1"));
  EXPECT_THAT(log, HasSubstr("simplifying would remove pin:B on model:simp completely"));
  EXPECT_THAT(first, HasSubstr("KEEPOUT BOUNDARY (2 0) (2 4) (5 4) (5 2)\n (6 2) (6 0)\n     LAYER metal1"));
  EXPECT_THAT(first, Not(HasSubstr("LAYER via1")));
  EXPECT_THAT(first, Not(HasSubstr("LAYER metal2")));
  EXPECT_THAT(log, HasSubstr("keepout on layer:metal2) : the points do not form a rectilinear polygon."));
  EXPECT_THAT(r.out, HasSubstr("bad:1"));
  EXPECT_THAT(log, HasSubstr("Could not simplify model:simp; it is left as it was."));
  EXPECT_THAT(r.out, HasSubstr("alive"));
  std::string second = model_text(file("second.lib"), "simp");
  EXPECT_EQ(occurrences(second, "KEEPOUT"), occurrences(first, "KEEPOUT"));
}

// ---------------------------------------------------------------- model stretching

// A technology of round numbers: metal1 horizontal, metal2 vertical, both
// 1 wide with a spacing of 1; the via's metal2 rectangle is 2 wide, so the
// channel pitch is 2 + 2 * 1 = 4.
const char *const kFeedsTech =
    "VERSION 5.8 ;\nUNITS\n  DATABASE MICRONS 1000 ;\nEND UNITS\nMANUFACTURINGGRID 0.005 ;\n"
    "SITE core\n  CLASS CORE ;\n  SIZE 1 BY 10 ;\nEND core\n"
    "LAYER metal1\n  TYPE ROUTING ;\n  DIRECTION HORIZONTAL ;\n  PITCH 2 ;\n  WIDTH 1 ;\n  SPACING 1 ;\nEND metal1\n"
    "LAYER via1\n  TYPE CUT ;\nEND via1\n"
    "LAYER metal2\n  TYPE ROUTING ;\n  DIRECTION VERTICAL ;\n  PITCH 3 ;\n  WIDTH 1 ;\n  SPACING 1 ;\nEND metal2\n"
    "VIA via12 DEFAULT\n  LAYER metal1 ;\n    RECT -0.5 -0.5 0.5 0.5 ;\n  LAYER via1 ;\n    RECT -0.5 -0.5 0.5 0.5 ;\n"
    "  LAYER metal2 ;\n    RECT -1 -0.5 1 0.5 ;\nEND via12\nEND LIBRARY\n";

std::string feeds_pin(const char *name, const char *layer, const char *shape) {
  return std::string("  PIN ") + name + "\n    PORT\n      LAYER " + layer + " ;\n        " + shape +
         " ;\n    END\n  END " + name + "\n";
}
std::string feeds_macro(const char *name, const std::string &body) {
  return std::string("MACRO ") + name + "\n  CLASS CORE ;\n  ORIGIN 0 0 ;\n  SIZE 10 BY 10 ;\n  SITE core ;\n" + body +
         "END " + name + "\n";
}

// icmodel addfeeds on 10 by 10 cells: "cut" is cut once at x 6, its
// channel from 4 to 8; "two" (interval 4) is cut at 4 and 8; "wide"
// (interval 10) is not cut; "tracks" (3 tracks of 2) is cut as "cut".  On
// the vertical layer a rectangle across the channel keeps its left part
// and gives its right part, which ends where its right edge moved to, to a
// port "<port>r"; a polygon's further pieces become ports "<port>_<n>s"; on
// the horizontal layer shapes stretch;
// shapes right of the channel or inside it move over, those left of it stay.
// Without -stretch the interval would be 0 and the cuts would never reach
// the right edge: the command refuses it and changes nothing.
TEST_F(ConvoxAbstraction, AddfeedsOpensChannelsOnTheVerticalLayerAndStretchesTheRest) {
  ztest::write_file(dir.file("feeds_tech.lef"), kFeedsTech);
  ztest::write_file(dir.file("feeds.lef"),
                    "VERSION 5.8 ;\n" +
                        feeds_macro("cut", feeds_pin("A", "metal2", "RECT 1 1 9 2") +
                                               feeds_pin("B", "metal1", "RECT 1 3 9 4") +
                                               feeds_pin("C", "metal2", "RECT 8.5 5 9 6") +
                                               feeds_pin("D", "metal2", "RECT 1 5 3 6") +
                                               feeds_pin("F", "metal2", "RECT 5 5 6 6") +
                                               feeds_pin("G", "metal2", "RECT 1 0.6 2 0.9 ;\n        RECT 1 2.5 9 2.8") +
                                               feeds_pin("E", "metal2", "POLYGON 1 7 1 9 9 9 9 8 2 8 2 7") +
                                               "  OBS\n    LAYER metal2 ;\n      RECT 1 0 9 0.5 ;\n"
                                               "    LAYER metal1 ;\n      RECT 1 9.5 9 10 ;\n  END\n") +
                        feeds_macro("two", "") + feeds_macro("wide", "") + feeds_macro("tracks", "") +
                        "END LIBRARY\n");
  auto r = script("icread_lef feeds_tech.lef\nicread_lef feeds.lef\n"
                  "puts \"missing:[catch {icmodel addfeeds cut}]\"\nicwrite_lib unchanged.lib\n"
                  "icmodel addfeeds cut -stretch 6\nicmodel addfeeds two -stretch 4\n"
                  "icmodel addfeeds wide -stretch 10\nicmodel addfeeds tracks -stretch 3t\nicwrite_lib feeds.lib\n",
                  "feeds");
  std::string log = r.out + r.err, cut = model_text(file("feeds.lib"), "cut");
  ASSERT_FALSE(cut.empty()) << log;
  EXPECT_THAT(r.out, HasSubstr("missing:1"));
  EXPECT_THAT(log, HasSubstr("ERROR[abstract_expand_model]:No stretch interval: give -stretch a spacing of at least "
                             "one database unit; model:cut is left as it was."));
  EXPECT_THAT(model_text(file("unchanged.lib"), "cut"), HasSubstr("BOUNDARY (1 1) (9 2) LAYER metal2"));
  struct Case {
    const char *what, *text;
  } cases[] = {
      {"the cell grows by the pitch", "BOUNDARY (0 0) (14 10)\n"},
      {"vertical, across: left part", "PORT A_1 \n      BOUNDARY (1 1) (4 2) LAYER metal2"},
      {"vertical, across: right part", "PORT A_1r \n      BOUNDARY (8 1) (13 2) LAYER metal2"},
      {"horizontal, across: stretched", "PORT B_1 \n      BOUNDARY (1 3) (13 4) LAYER metal1"},
      {"right of the channel: moved", "PORT C_1 \n      BOUNDARY (12.500 5) (13 6) LAYER metal2"},
      {"left of the channel: stays", "PORT D_1 \n      BOUNDARY (1 5) (3 6) LAYER metal2"},
      {"inside the channel: moved", "PORT F_1 \n      BOUNDARY (9 5) (10 6) LAYER metal2"},
      {"second rectangle: left part",
       "PORT G_1 \n      BOUNDARY (1 0.600) (2 0.900) LAYER metal2\n      BOUNDARY (1 2.500) (4 2.800) LAYER metal2"},
      {"second rectangle: right part", "PORT G_1r \n      BOUNDARY (8 2.500) (13 2.800) LAYER metal2"},
      {"polygon: its first piece", "PORT E_1 \n      BOUNDARY (1 7) (1 9) (4 9) (4 8) \n      (2 8) (2 7)  LAYER metal2"},
      {"polygon: a further piece", "PORT E_1_2s \n      BOUNDARY (8 8) (13 9) LAYER metal2"},
      {"vertical keepout: left part", "KEEPOUT BOUNDARY (1 0) (4 0.500) LAYER metal2"},
      {"vertical keepout: right part", "KEEPOUT BOUNDARY (8 0) (13 0.500) LAYER metal2"},
      {"horizontal keepout: stretched", "KEEPOUT BOUNDARY (1 9.500) (13 10) LAYER metal1"},
  };
  for (const Case &c : cases) EXPECT_THAT(cut, HasSubstr(c.text)) << c.what << "\n" << log;
  EXPECT_THAT(model_text(file("feeds.lib"), "two"), HasSubstr("BOUNDARY (0 0) (18 10)\n"));
  EXPECT_THAT(model_text(file("feeds.lib"), "wide"), HasSubstr("BOUNDARY (0 0) (10 10)\n"));
  // Three tracks of metal1's pitch of 2: cut at 6 as "cut" is.
  EXPECT_THAT(model_text(file("feeds.lib"), "tracks"), HasSubstr("BOUNDARY (0 0) (14 10)\n"));
}

// A Nangate45 cell cut on metal1 at x 0.285: the channel is the widest via
// rectangle on metal1 (0.14) plus twice the spacing (0.065), 0.27 wide,
// from 0.15 to 0.42.  As KLayout reads the written LEF the cell is 0.84
// wide, no metal1 lies in the channel, the supply rails are split in two
// (seven pieces where there were five) and only A2's part inside the
// channel is gone; the translator reads the LEF back to the same pins.
TEST_F(ConvoxAbstraction, AddfeedsOnANangateCellLeavesTheChannelEmptyAsKLayoutReadsIt) {
  if (!tool_installed("klayout")) GTEST_SKIP() << "klayout is not installed";
  auto r = script("icread_lef Nangate45_tech.lef\nicread_lef Nangate45_stdcell.lef\n"
                  "icwrite_lef -models NAND2_X1 before.lef\n"
                  "icmodel addfeeds NAND2_X1 -stretch 0.285 -layers {metal1}\n"
                  "icwrite_lef -models NAND2_X1 after.lef\n",
                  "feeds");
  ASSERT_TRUE(exists("after.lef")) << r.out << r.err;
  std::string after = file("after.lef");
  EXPECT_THAT(after, HasSubstr("SIZE 0.840 BY 1.400"));
  EXPECT_THAT(after, HasSubstr("RECT 0.060 0.525 0.150 0.700"));  // A2, its part left of the channel
  EXPECT_THAT(after, HasSubstr("RECT 0.655 0.525 0.780 0.700"));  // A1, moved over
  EXPECT_THAT(after, HasSubstr("RECT 0.420 1.315 0.840 1.485"));  // VDD's rail, right of the channel
  auto channel = [&](const std::string &lef) {
    auto k = ztest::run({"/usr/bin/env", "klayout", "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/lef_channel.py",
                         "-rd", "lef=" + lef, "-rd", "macro=NAND2_X1", "-rd", "box=0.15,-1,0.42,2"},
                        {}, dir.path());
    return k.out;
  };
  std::string before_k = channel("before.lef"), after_k = channel("after.lef");
  EXPECT_THAT(before_k, HasSubstr("LAYER metal1.PIN 398550 173700 5"));
  // 6125: A2's 0.035 by 0.175 inside the channel.
  EXPECT_THAT(after_k, HasSubstr("OUTLINE 0.840 1.400"));
  EXPECT_THAT(after_k, HasSubstr("LAYER metal1.PIN 392425 0 7"));
  script("icread_lef after.lef\nicwrite_lef -models NAND2_X1 again.lef\n", "feeds");
  EXPECT_EQ(pin_rects(file("again.lef")), pin_rects(after));
}
