// Real data: gcd with two fakeram45_64x7 macros, made native by the
// translator; `iccompact_channel -simplify` in the router turns each bound
// macro pin into a pad of the generated model "_ICDUMMY::1", restricted to
// the side of the core centre that the pin's LEF shape, placed, lies on.
// KLayout places the LEF shapes for a cross-check.  Both macros straddle
// the core centre, one as placed (pins on its left edge) and one mirrored
// (pins on its right edge); each signal pin of one is on a net with the
// same pin of the other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

using ::testing::HasSubstr;

namespace simplify_program {

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";

struct Macro {
  const char *name, *orient;
  double llx, lly;  // microns
};
const Macro kMacros[] = {{"ramL", "N", 10, 60}, {"ramR", "FN", 10, 120}};
constexpr double kWidth = 53.77;  // fakeram45_64x7's SIZE

// The signal pins of the macro's LEF with the x centre of their first shape.
std::vector<std::pair<std::string, double>> lef_pins() {
  std::vector<std::pair<std::string, double>> pins;
  std::istringstream in(ztest::read_file(kData + "fakeram45_64x7.lef"));
  std::regex pin(R"(^\s*PIN (\S+))"), rect(R"(^\s*RECT (\S+) \S+ (\S+) )");
  std::smatch m;
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, m, pin)) {
      current = m[1] == "VDD" || m[1] == "VSS" ? "" : m[1].str();
    } else if (!current.empty() && std::regex_search(line, m, rect)) {
      pins.emplace_back(current, (std::stod(m[1]) + std::stod(m[2])) / 2);
      current.clear();
    }
  }
  return pins;
}

class SimplifyProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ztest::TempDir;
    icdir_ = dir_->file("icdir");
    ztest::run({"/bin/mkdir", "-p", icdir_ + "/tcl/translate", icdir_ + "/tcl/routing"});
    ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir_ + "/tcl/translate/init.tcl"});
    ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir_ + "/tcl/routing/init.tcl"});
    pins_ = lef_pins();
    // The macros as components and every signal pin of them on a net of its own.
    std::string def = ztest::read_file(kData + "gcd_nangate45.def");
    auto bump = [&def](const std::string &section, int more) {
      size_t at = def.find("\n" + section + " ");
      size_t end = def.find(" ;", at);
      int count = std::stoi(def.substr(at + section.size() + 2, end - at - section.size() - 2));
      def.replace(at, end - at, "\n" + section + " " + std::to_string(count + more));
    };
    std::string components, nets;
    for (const Macro &m : kMacros)
      components += "    - " + std::string(m.name) + " fakeram45_64x7 + PLACED ( " +
                    std::to_string(std::lround(m.llx * 2000)) + " " + std::to_string(std::lround(m.lly * 2000)) +
                    " ) " + m.orient + " ;\n";
    for (const auto &[pin, x] : pins_) nets += "    - ram_" + pin + " ( ramL " + pin + " ) ( ramR " + pin + " ) ;\n";
    def.insert(def.find("END COMPONENTS"), components);
    def.insert(def.find("END NETS"), nets);
    bump("COMPONENTS", static_cast<int>(std::size(kMacros)));
    bump("NETS", static_cast<int>(pins_.size()));
    ztest::write_file(dir_->file("macros.def"), def);
    translated_ = convox("icread_lef " + kData + "Nangate45_tech.lef\nicread_lef -model_obs wire " + kData +
                         "Nangate45_stdcell.lef\nicread_lef " + kData + "fakeram45_64x7.lef\nicread_def " +
                         dir_->file("macros.def") + "\nicwrite_ic gcd\nicwrite_placement gcd.pl1\n");
    std::string script = "puts \"simplify=[iccompact_channel -simplify]=\"\n";
    for (const Macro &m : kMacros)
      for (const auto &[pin, x] : pins_) {
        script += "set p {" + std::string(m.name) + "::" + pin + "}\nputs \"pad [join [list " + m.name + " {" + pin +
                  "} [icinstance model $p] [icpad side $p]]]\"\n";
      }
    script += "puts \"again=[iccompact_channel -simplify]=\"\n";
    ztest::write_file(dir_->file("s.tcl"), script);
    ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "s.tcl", "gcd"}, {{"ICDIR", icdir_}}, dir_->path());
    run_ = r.out + r.err;
  }
  static void TearDownTestSuite() { delete dir_; }

  static std::string convox(const std::string &script) {
    ztest::write_file(dir_->file("t.tcl"), script);
    ztest::RunResult r = ztest::run({CONVOX, "-Q", "-d", "t.tcl", "gcd"}, {{"ICDIR", icdir_}}, dir_->path());
    return r.status == 0 ? "" : r.out + r.err;
  }

  // The x centre of the core: the cells' and macros' extent in the placement file.
  static double core_centre() {
    std::istringstream in(ztest::read_file(dir_->file("gcd.pl1")));
    double left = 1e18, right = -1e18;
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
      if (w.size() < 7) continue;
      left = std::min(left, std::stod(w[w.size() - 6]));
      right = std::max(right, std::stod(w[w.size() - 4]));
    }
    return (left + right) / 2;
  }

  void SetUp() override { ASSERT_EQ(translated_, ""); }

  static ztest::TempDir *dir_;
  static std::string icdir_, translated_, run_;
  static std::vector<std::pair<std::string, double>> pins_;
};
ztest::TempDir *SimplifyProgram::dir_ = nullptr;
std::string SimplifyProgram::icdir_, SimplifyProgram::translated_, SimplifyProgram::run_;
std::vector<std::pair<std::string, double>> SimplifyProgram::pins_;

TEST_F(SimplifyProgram, EveryMacroPinBecomesAPadOnTheSideItsShapeLiesOn) {
  ASSERT_EQ(pins_.size(), 30u);
  const int count = static_cast<int>(std::size(kMacros) * pins_.size());
  EXPECT_THAT(run_,
              HasSubstr("There were " + std::to_string(count) + " pins converted to pads during simplification.\n"));
  EXPECT_THAT(run_, HasSubstr("simplify==\n"));
  const double centre = core_centre();
  int left = 0, right = 0;
  for (const Macro &m : kMacros) {
    ASSERT_LT(m.llx, centre);
    ASSERT_GT(m.llx + kWidth, centre);
    for (const auto &[pin, x] : pins_) {
      double placed = std::string(m.orient) == "N" ? m.llx + x : m.llx + kWidth - x;
      const char *side = placed <= centre ? "L" : "R";
      (placed <= centre ? left : right)++;
      EXPECT_THAT(run_, HasSubstr("pad " + std::string(m.name) + " " + pin + " _ICDUMMY::1 " + side + "\n"));
    }
  }
  EXPECT_EQ(left, 30);
  EXPECT_EQ(right, 30);
  // Once per run: the second finds no macro pin.
  EXPECT_THAT(run_, HasSubstr("There were 0 pins converted to pads during simplification.\n"));
  EXPECT_THAT(run_, HasSubstr("again==\n"));
}

std::string installed(const char *program) {
  ztest::RunResult r = ztest::run({"/bin/sh", "-c", std::string("command -v ") + program});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

// The same sides from KLayout's placement of the macros' LEF pin shapes
// (tests/tools/instance_pins.rb).  Skipped without KLayout.
TEST_F(SimplifyProgram, SidesFollowThePinShapesKlayoutPlaces) {
  const std::string klayout = installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  const double centre = core_centre();
  for (const Macro &m : kMacros) {
    ztest::RunResult k = ztest::run(
        {klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/instance_pins.rb", "-rd",
         "lef=" + kData + "Nangate45_tech.lef," + kData + "Nangate45_stdcell.lef," + kData + "fakeram45_64x7.lef",
         "-rd", "def=" + dir_->file("macros.def"), "-rd", std::string("inst=") + m.name});
    ASSERT_EQ(k.status, 0) << k.out << k.err;
    std::istringstream in(k.out);
    int pins = 0;
    for (std::string line; std::getline(in, line);) {
      std::istringstream w(line);
      std::string word, pin;
      double x1, y1, x2, y2;
      if (!(w >> word >> pin >> x1 >> y1 >> x2 >> y2) || word != "pin" || pin == "VDD" || pin == "VSS") continue;
      pins++;
      const char *side = (x1 + x2) / 2 <= centre ? "L" : "R";
      EXPECT_THAT(run_, HasSubstr("pad " + std::string(m.name) + " " + pin + " _ICDUMMY::1 " + side + "\n")) << line;
    }
    EXPECT_EQ(pins, 30) << k.out;
  }
}

}  // namespace simplify_program
