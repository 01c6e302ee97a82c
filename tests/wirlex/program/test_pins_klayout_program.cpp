// Real data: gcd's routed DEF made native by the translator, its wiring the
// router program's prerouting.  Rectangles drawn as pins at a table of
// positions near the wiring are tested against the design rules, and the
// same rectangles added to the DEF are judged by KLayout's deck of the LEF
// rules (tests/tools/lef_rules.drc): the router flags a conflict exactly
// where the deck finds a spacing violation.  A pin committed with `end` goes
// out in the routing file (icoutput -nopreprocess), which the translator
// turns into DEF, where KLayout reads it as a shape of the pin's net on the
// pin's layer (tests/tools/layer_areas.rb).  And a cell placed in each of
// the eight orientations gets pin tiles that cover what KLayout reads as
// its pin shapes from the same DEF and LEF.  A box truncated on every
// layer differs, by KLayout's XOR of the DEFs, by its metal alone.  Skipped
// without KLayout.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

using ::testing::HasSubstr;

namespace pins_klayout {

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";
const std::string kLefs = kData + "Nangate45_tech.lef," + kData + "Nangate45_stdcell.lef";

struct Probe {
  const char *layer;
  double x1, y1, x2, y2;
  bool conflict;  // what both judges find
};

// Beside metal2 wires of _230_ (x 15.07 to 15.14) and net36 (x 27.8 to
// 27.87) and metal3 wires of _188_ (y 15.015 to 15.085) and _042_ (y 8.995
// to 9.065), each with no other shape within 0.35: gaps below the spacing
// of 0.07, at it and above it, for narrow rectangles and for 0.3 wide ones.
const Probe kProbes[] = {
    {"metal2", 15.205, 17.0, 15.275, 17.5, true},   // gap 0.065
    {"metal2", 15.21, 18.0, 15.28, 18.4, false},    // 0.07
    {"metal2", 15.2, 19.0, 15.5, 19.6, true},       // wide, 0.06
    {"metal2", 15.23, 20.5, 15.53, 21.1, false},    // wide, 0.09
    {"metal3", 17.0, 15.15, 17.5, 15.22, true},     // 0.065 above
    {"metal3", 19.0, 15.185, 19.5, 15.255, false},  // 0.1 above
    {"metal2", 27.68, 20.0, 27.75, 20.4, true},     // 0.05 left
    {"metal3", 15.3, 8.85, 15.7, 8.92, false},      // 0.075 below
};

// The pin committed: on _230_'s metal2 at the second position.
const Probe &kCommitted = kProbes[1];
// A wire drawn with icedit: on the right side of _230_'s metal2, away from
// the probes.
const Probe kDrawn = {"metal2", 15.14, 22.0, 15.35, 22.07, false};

std::string rect_words(const Probe &p) {
  std::ostringstream s;
  s << p.x1 << ' ' << p.y1 << ' ' << p.x2 << ' ' << p.y2;
  return s.str();
}

std::string installed(const char *program) {
  ztest::RunResult r = ztest::run({"/bin/sh", "-c", std::string("command -v ") + program});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

class PinsGcdProgram : public ::testing::Test {
 protected:
  // The translator's native files, then one router run: every probe drawn
  // on a net of its own ("probe <i> <violations> <obstacles> <pins>"), the
  // committed pin and the routing file.
  static void SetUpTestSuite() {
    dir_ = new ztest::TempDir;
    icdir_ = dir_->file("icdir");
    ztest::run({"/bin/mkdir", "-p", icdir_ + "/tcl/translate", icdir_ + "/tcl/routing"});
    ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir_ + "/tcl/translate/init.tcl"});
    ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir_ + "/tcl/routing/init.tcl"});
    translated_ = convox("icread_lef " + kData + "Nangate45_tech.lef\nicread_lef -model_obs wire " + kData +
                         "Nangate45_stdcell.lef\nicread_def " + kData +
                         "gcd_nangate45.def\nicwrite_ic gcd\nicwrite_placement gcd.pl1\n");
    std::string script;
    for (size_t i = 0; i < std::size(kProbes); i++)
      script += "set p [icpin create]\n$p net clk\n$p layer " + std::string(kProbes[i].layer) + "\n$p rect {" +
                rect_words(kProbes[i]) + "}\nputs \"probe " + std::to_string(i) + " [$p test]\"\n$p free\n";
    script += "set p [icpin create]\nputs \"net [$p net _230_]\"\n$p layer " + std::string(kCommitted.layer) +
              "\n$p rect {" + rect_words(kCommitted) +
              "}\nputs \"end [$p end]\"\nputs \"tiles [icpin tiles [list ICPSEUDOxxx1 $p]]\"\n" +
              // A wire drawn by hand off _230_'s metal2.
              "set e [icedit start]\n$e net _230_\n$e layer metal2\n$e rect {" + rect_words(kDrawn) +
              "}\nputs \"edit [catch {$e end}]\"\n" + "icoutput -nopreprocess out.rte\n";
    ztest::write_file(dir_->file("s.tcl"), script);
    ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "s.tcl", "gcd"}, {{"ICDIR", icdir_}}, dir_->path());
    routed_ = r.out + r.err;
  }
  static void TearDownTestSuite() { delete dir_; }

  // Runs a translator script in the folder; what it printed, empty on success.
  static std::string convox(const std::string &script) {
    ztest::write_file(dir_->file("t.tcl"), script);
    ztest::RunResult r = ztest::run({CONVOX, "-Q", "-d", "t.tcl", "gcd"}, {{"ICDIR", icdir_}}, dir_->path());
    return r.status == 0 ? "" : r.out + r.err;
  }

  // The routing file in DEF (routed.def), and KLayout's metal2 areas per
  // net inside a box of it.
  static std::string metal2_in(const Probe &p) {
    if (!ztest::file_exists(dir_->file("routed.def")) &&
        convox("icread_lef " + kData + "Nangate45_tech.lef\nicread_lef " + kData + "Nangate45_stdcell.lef\nicread_def " +
               kData + "gcd_nangate45.def\nicread_routing out.rte\nicwrite_def -routing routed.def\n") != "")
      return "no DEF";
    ztest::RunResult k =
        ztest::run({installed("klayout"), "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/layer_areas.rb", "-rd",
                    "lef=" + kLefs, "-rd", "def=" + dir_->file("routed.def"), "-rd",
                    "box=" + std::to_string(p.x1) + "," + std::to_string(p.y1) + "," + std::to_string(p.x2) + "," +
                        std::to_string(p.y2)});
    if (k.status != 0) return k.out + k.err;
    std::string metal2;
    std::istringstream in(k.out);
    for (std::string line; std::getline(in, line);)
      if (line.find(" metal2 ") != std::string::npos) metal2 += line + "\n";
    return metal2;
  }

  void SetUp() override {
    ASSERT_EQ(translated_, "");
    if (installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  }

  static ztest::TempDir *dir_;
  static std::string icdir_, translated_, routed_;
};
ztest::TempDir *PinsGcdProgram::dir_ = nullptr;
std::string PinsGcdProgram::icdir_, PinsGcdProgram::translated_, PinsGcdProgram::routed_;

TEST_F(PinsGcdProgram, TestFlagsAConflictExactlyWhereKlayoutFindsASpacingViolation) {
  // The probes as special nets of one rectangle each, after the design's own.
  std::string def = ztest::read_file(kData + "gcd_nangate45.def");
  const std::string count = "\nSPECIALNETS 2 ;", end = "\nEND SPECIALNETS";
  size_t a = def.find(count), b = def.find(end);
  ASSERT_TRUE(a != std::string::npos && b != std::string::npos);
  std::string probes;
  for (size_t i = 0; i < std::size(kProbes); i++) {
    const Probe &p = kProbes[i];
    auto dbu = [](double microns) { return std::to_string(std::lround(microns * 2000)); };
    probes += "\n    - probe" + std::to_string(i) + " + RECT " + p.layer + " ( " + dbu(p.x1) + " " + dbu(p.y1) +
              " ) ( " + dbu(p.x2) + " " + dbu(p.y2) + " ) ;";
  }
  def = def.substr(0, a) + "\nSPECIALNETS " + std::to_string(2 + std::size(kProbes)) + " ;" +
        def.substr(a + count.size(), b - a - count.size()) + probes + def.substr(b);
  ztest::write_file(dir_->file("probed.def"), def);
  ztest::RunResult k =
      ztest::run({installed("klayout"), "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/lef_rules.drc", "-rd",
                  "lef=" + kLefs, "-rd", "def=" + dir_->file("probed.def"), "-rd", "boxes=1"});
  ASSERT_EQ(k.status, 0) << k.out << k.err;
  // Every spacing marker lies beside one probe on its layer.
  std::map<size_t, int> markers;
  std::string stray;
  std::istringstream in(k.out);
  std::regex at(R"(at (\w+)\.spacing\S* (\S+) (\S+) (\S+) (\S+))");
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("at ", 0) == 0 && line.find(".spacing") == std::string::npos) stray += line + "\n";
    if (!std::regex_match(line, m, at)) continue;
    double x1 = std::stod(m[2]), y1 = std::stod(m[3]), x2 = std::stod(m[4]), y2 = std::stod(m[5]);
    bool placed = false;
    for (size_t i = 0; i < std::size(kProbes) && !placed; i++) {
      const Probe &p = kProbes[i];
      placed = m[1] == p.layer && x1 <= p.x2 + 0.1 && p.x1 - 0.1 <= x2 && y1 <= p.y2 + 0.1 && p.y1 - 0.1 <= y2;
      if (placed) markers[i]++;
    }
    if (!placed) stray += line + "\n";
  }
  EXPECT_EQ(stray, "") << "violations KLayout finds away from the probes";
  std::regex answer(R"(probe (\d+) (\d+) (\d+) (\d+))");
  std::map<size_t, int> conflicts;
  std::istringstream out(routed_);
  for (std::string line; std::getline(out, line);)
    if (std::regex_match(line, m, answer)) conflicts[std::stoul(m[1])] = std::stoi(m[2]);
  for (size_t i = 0; i < std::size(kProbes); i++) {
    SCOPED_TRACE(rect_words(kProbes[i]));
    ASSERT_TRUE(conflicts.count(i)) << routed_;
    EXPECT_EQ(markers.count(i) > 0, kProbes[i].conflict) << "KLayout";
    EXPECT_EQ(conflicts[i] > 0, kProbes[i].conflict) << "the router";
  }
}

TEST_F(PinsGcdProgram, CommittedPinIsAShapeOfItsNetOnItsLayerInTheDef) {
  EXPECT_THAT(routed_, HasSubstr("end 1\n")) << routed_;
  EXPECT_THAT(routed_, HasSubstr("tiles {metal2 15.210 18 15.280 18.400}\n")) << routed_;
  // The pin's box holds metal2 of _230_ alone, all of it.
  EXPECT_EQ(metal2_in(kCommitted), "net _230_ metal2 0.028\n");
}

TEST_F(PinsGcdProgram, WireDrawnByHandIsAShapeOfItsNetInTheDef) {
  EXPECT_THAT(routed_, HasSubstr("edit 0\n")) << routed_;
  EXPECT_EQ(metal2_in(kDrawn), "net _230_ metal2 0.0147\n");
}

// A box of gcd truncated on every layer with icdelete_routing -truncate:
// the routing files before and after, in DEF, differ by KLayout's XOR on
// each metal by the routing's metal inside the box, and by nothing outside
// it beyond the enclosures of the vias its edge cuts, which go whole (each
// under 0.002 square microns; vias 0.07 wide).  (Truncating metal2 alone
// leaves the vias in the box, which the routing file writes whole with
// their metal2, and the file leaves out the pieces of other layers that no
// longer reach a pin: the XOR of that form is no measure of the box.)
TEST_F(PinsGcdProgram, TruncatingABoxTakesOutTheMetalInsideIt) {
  const std::string box = "20 20 30 30";
  ztest::write_file(dir_->file("cut.tcl"), "icoutput -nopreprocess whole.rte\nicdelete_routing -truncate " + box +
                                               "\nicoutput -nopreprocess cut.rte\n");
  ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "cut.tcl", "gcd"}, {{"ICDIR", icdir_}}, dir_->path());
  ASSERT_TRUE(ztest::file_exists(dir_->file("cut.rte"))) << r.out << r.err;
  // The design without its own routing, which the files then bring.
  std::string def = ztest::read_file(kData + "gcd_nangate45.def");
  const size_t from = def.find("\nNETS "), to = def.find("\nEND NETS");
  def = def.substr(0, from) + std::regex_replace(def.substr(from, to - from), std::regex(R"(\s*\+ ROUTED[^;]*)"), " ") +
        def.substr(to);
  ztest::write_file(dir_->file("bare.def"), def);
  for (const char *name : {"whole", "cut"})
    ASSERT_EQ(convox("icread_lef " + kData + "Nangate45_tech.lef\nicread_lef " + kData +
                     "Nangate45_stdcell.lef\nicread_def bare.def\nicread_routing " + name +
                     ".rte\nicwrite_def -routing " + name + ".def\n"),
              "");
  ztest::RunResult k = ztest::run({installed("klayout"), "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/layer_xor.rb",
                                   "-rd", "lef=" + kLefs, "-rd", "a=" + dir_->file("whole.def"), "-rd",
                                   "b=" + dir_->file("cut.def"), "-rd", "box=20,20,30,30"});
  ASSERT_EQ(k.status, 0) << k.out << k.err;
  int metals = 0;
  std::istringstream in(k.out);
  for (std::string line; std::getline(in, line);) {
    char layer[64];
    double a, b, xor_area, inside, stray;
    if (sscanf(line.c_str(), "xor %63s %lf %lf %lf %lf %lf", layer, &a, &b, &xor_area, &inside, &stray) != 6) continue;
    if (std::string(layer) != "metal2" && std::string(layer) != "metal3" && std::string(layer) != "metal4") continue;
    metals++;
    EXPECT_GT(inside, 1) << line;
    EXPECT_LT(stray, 0.002) << line;
    EXPECT_NEAR(a - b, xor_area, 1e-6) << line << ": only taken away";
  }
  EXPECT_EQ(metals, 3) << k.out;
}

// AOI21_X1 fixed in each orientation, each signal pin on a net joining the
// eight cells' pins of its name.  The turned cells (E, W, FE, FW) stand on
// the row's centre line, where the router keeps a cell's centre.  The pin
// tiles, what icpin detect finds of the cells' pins (all tiles, and merged)
// and the library shapes icnet intersect pairs are all the pin shapes
// KLayout reads.
TEST(PinOrientationsProgram, PinTilesOfACellInEachOrientationAreItsPinShapes) {
  if (installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  ztest::TempDir dir;
  std::string icdir = dir.file("icdir");
  ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate", icdir + "/tcl/routing"});
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
  const std::string orients[] = {"N", "S", "E", "W", "FN", "FS", "FE", "FW"}, pins[] = {"A", "B1", "B2", "ZN"};
  std::string def =
      "VERSION 5.8 ;\nDIVIDERCHAR \"/\" ;\nBUSBITCHARS \"[]\" ;\nDESIGN orient ;\nUNITS DISTANCE MICRONS 2000 ;\n"
      "DIEAREA ( 0 0 ) ( 56000 16800 ) ;\n"
      "ROW ROW_0 FreePDK45_38x28_10R_NP_162NW_34O 2280 5600 N DO 250 BY 1 STEP 190 0 ;\nCOMPONENTS 8 ;\n";
  for (int i = 0; i < 8; i++) {
    bool turned = orients[i].back() == 'E' || orients[i].back() == 'W';
    def += "    - c" + std::to_string(i) + " AOI21_X1 + FIXED ( " + std::to_string(4000 + 6000 * i) + " " +
           (turned ? "6240" : "5600") + " ) " + orients[i] + " ;\n";
  }
  def += "END COMPONENTS\nNETS 4 ;\n";
  std::string ask;
  for (const std::string &pin : pins) {
    def += "    - n_" + pin;
    for (int i = 0; i < 8; i++) {
      def += " ( c" + std::to_string(i) + " " + pin + " )";
      ask += "foreach t [icpin tiles {c" + std::to_string(i) + " " + pin + "}] { puts \"tile $t\" }\n";
    }
    def += " ;\n";
    ask += "foreach p [icnet intersect n_" + pin + " metal1 metal1] { puts \"shape [lindex $p 0 3] [lindex $p 0 4]\" }\n";
  }
  for (int i = 0; i < 8; i++)
    for (const char *type : {"INPUT", "OUTPUT"})
      for (const char *mode : {"-all", "-allcon"})
        ask += "foreach p [icpin detect -inst c" + std::to_string(i) + " -pintype " + type + " " + mode +
               "] { foreach t [lrange $p 1 end] { puts \"detect" + mode + " [lindex $t 4] [lrange $t 0 3]\" } }\n";
  def += "END NETS\nEND DESIGN\n";
  ztest::write_file(dir.file("orient.def"), def);
  ztest::write_file(dir.file("t.tcl"), "icread_lef " + kData + "Nangate45_tech.lef\nicread_lef " + kData +
                                           "Nangate45_stdcell.lef\nicread_def orient.def\nicwrite_ic orient\n"
                                           "icwrite_placement orient.pl1\n");
  ztest::RunResult t = ztest::run({CONVOX, "-Q", "-d", "t.tcl", "orient"}, {{"ICDIR", icdir}}, dir.path());
  ASSERT_EQ(t.status, 0) << t.out << t.err;
  ztest::write_file(dir.file("s.tcl"), ask);
  ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "s.tcl", "orient"}, {{"ICDIR", icdir}}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The tiles as KLayout names the cells' pin layers.
  std::string tiles;
  int count = 0;
  std::istringstream in(r.out);
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, std::regex(R"(tile (\S+) (\S+ \S+ \S+ \S+))"))) {
      tiles += std::string(m[1]) + ".PIN " + std::string(m[2]) + "\n";
      count++;
    }
  EXPECT_EQ(count, 8 * 6) << r.out;  // A, B1 and B2 one tile each, ZN three
  // Nothing of either outside the other.
  auto compare = [&](const std::string &rects) {
    ztest::write_file(dir.file("tiles.txt"), rects);
    ztest::RunResult k = ztest::run(
        {installed("klayout"), "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/layer_areas.rb", "-rd", "lef=" + kLefs,
         "-rd", "def=" + dir.file("orient.def"), "-rd", "tiles=" + dir.file("tiles.txt"), "-rd", "pins=A,B1,B2,ZN"});
    EXPECT_EQ(k.status, 0) << k.out << k.err;
    return k.out;
  };
  EXPECT_THAT(compare(tiles), HasSubstr("compare metal1.PIN 0.0 0.0\n"));
  // The library shapes icnet intersect pairs and the tiles icpin detect
  // lists are those same tiles; the merged ones cover the pin shapes.
  std::map<std::string, std::set<std::string>> asked;  // "shape", "detect-all", "detect-allcon"
  std::istringstream again(r.out);
  for (std::string line; std::getline(again, line);)
    if (std::regex_match(line, m, std::regex(R"((shape|detect-all|detect-allcon) (\S+) \{?(\S+ \S+ \S+ \S+)\}?)")))
      asked[m[1]].insert(std::string(m[2]) + ".PIN " + std::string(m[3]) + "\n");
  std::set<std::string> tile_set;
  std::istringstream tile_lines(tiles);
  for (std::string line; std::getline(tile_lines, line);) tile_set.insert(line + "\n");
  EXPECT_EQ(asked["shape"], tile_set);
  EXPECT_EQ(asked["detect-all"], tile_set);
  std::string merged;
  for (const std::string &t : asked["detect-allcon"]) merged += t;
  ASSERT_FALSE(merged.empty()) << r.out << r.err;
  EXPECT_THAT(compare(merged), HasSubstr("compare metal1.PIN 0.0 0.0\n"));
}

}  // namespace pins_klayout
