// Library timing files through the translator and static timing on what
// they give: the IHP standard cells and a memory macro read after their
// LEF, their pins and tables checked against the files by a script, yosys
// as a second reader of the same files, icsta on the IHP gcd, and OpenSTA
// on the same netlist as the timing peer.
#include <regex>

#include "convox_fixture.h"

namespace {

using testing::HasSubstr;
using testing::Not;

std::string ihp(const std::string &name) { return data("ihp-sg13g2/" + name); }
std::string script_path(const std::string &name) { return std::string(TEST_SOURCE_DIR) + "/convox/" + name; }

class LibertyTest : public ConvoxTest {
 protected:
  void SetUp() override {
    ConvoxTest::SetUp();
    // The reader takes plain text: the library is unpacked beside the run.
    auto r = ztest::run({"/bin/sh", "-c", "gzip -dc '" + ihp("sg13g2_stdcell_typ_1p20V_25C.lib.gz") + "' > ihp.lib"},
                        {}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
  }

  std::string ihp_lef() {
    return "icread_lef " + ihp("sg13g2_tech.lef") + "\nicread_lef " + ihp("sg13g2_stdcell.lef") + "\n";
  }
  std::string gcd() { return "icread_verilog -module gcd -globals {VDD VSS} " + ihp("gcd_ihp.v") + "\n"; }

  ztest::RunResult python(const std::vector<std::string> &args) {
    std::vector<std::string> argv{"/usr/bin/env", "python3"};
    argv.insert(argv.end(), args.begin(), args.end());
    return ztest::run(argv, {}, dir.path());
  }
};

// The first line of a text that starts with a word.
std::string line_of(const std::string &text, const std::string &start) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(start, 0) == 0) return line.substr(start.size());
  return "<none>";
}

int count_of(const std::string &text, const std::string &word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST_F(LibertyTest, IhpCellsGetTheFilesDirectionsCapacitancesAndFunctions) {
  auto r = script(ihp_lef() + "puts \"code=[catch {icread_synopsys ihp.lib}]\"\nicwrite_lib out.lib\nexit\n");
  ASSERT_THAT(r.out, HasSubstr("code=0")) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("terminated normally with no errors"));
  auto p = python({script_path("liberty_facts.py"), "pins", "ihp.lib", "out.lib"});
  ASSERT_EQ(p.status, 0) << p.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(p.out, m, std::regex(R"(PINS checked (\d+) mismatches (\d+))"))) << p.out;
  EXPECT_GT(std::stoi(m[1]), 200);
  EXPECT_EQ(m[2], "0") << p.out;
  // A function keeps its names and its negations as written.
  const std::string lib = file("out.lib");
  const size_t model = lib.find("MODEL sg13g2_nand2b_1 ");
  ASSERT_NE(model, std::string::npos);
  const std::string body = lib.substr(model, lib.find("ENDMODEL", model) - model);
  const size_t f = body.find("FUNCTION", body.find("PIN Y "));
  ASSERT_NE(f, std::string::npos) << body;
  const std::string text = body.substr(f, body.find('\n', f) - f);
  EXPECT_THAT(text, HasSubstr("A_N")) << text;
  EXPECT_EQ(count_of(text, "!"), 2) << text;
}

TEST_F(LibertyTest, MemoryMacroReadAfterItsLef) {
  const std::string n = data("nangate45/");
  auto r = script("icread_lef " + n + "Nangate45_tech.lef\nicread_lef " + n + "fakeram45_64x7.lef\n" +
                      "puts \"code=[catch {icread_synopsys " + n + "fakeram45_64x7.lib}]\"\nicwrite_lib out.lib\nexit\n",
                  "fr");
  ASSERT_THAT(r.out, HasSubstr("code=0")) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("terminated normally with no errors"));
  auto p = python({script_path("liberty_facts.py"), "pins", n + "fakeram45_64x7.lib", "out.lib"});
  EXPECT_THAT(p.out, HasSubstr("PINS checked 30 mismatches 0")) << p.out << p.err;
}

// For one instance of each cell of gcd, every delay arc's four tables:
// size, variables, both indices and values, as the file has them.
TEST_F(LibertyTest, MatrixAnswersTheTablesOfTheFile) {
  auto p = python({script_path("liberty_facts.py"), "tables", "ihp.lib", ihp("gcd_ihp.v"), "gcd"});
  ASSERT_EQ(p.status, 0) << p.err;
  auto r = script(ihp_lef() + "icread_synopsys -quiet ihp.lib\n" + gcd() + p.out + "exit\n");
  EXPECT_THAT(r.out, Not(HasSubstr("MISMATCH"))) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(TABLES checked (\d+))"))) << r.out << r.err;
  EXPECT_GT(std::stoi(m[1]), 1000);
}

TEST_F(LibertyTest, YosysAcceptsTheSameFiles) {
  const std::string yosys = ztest::installed("yosys");
  if (yosys.empty()) GTEST_SKIP() << "yosys is not installed";
  for (const std::string &lib : {dir.file("ihp.lib"), data("nangate45/fakeram45_64x7.lib")}) {
    SCOPED_TRACE(lib);
    auto r = ztest::run({yosys, "-q", "-p", "read_liberty -lib " + lib}, {}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
}

TEST_F(LibertyTest, StaticTimingOfGcd) {
  auto r = script(ihp_lef() + "icread_synopsys -quiet ihp.lib\n" + gcd() +
                  "puts \"exec0=[catch {icsta exec} m] $m\"\n"
                  "puts \"init=[catch {icsta init -requ 1e-8} m]\"\n"
                  "puts \"bad=[catch {icsta init -bogus 1} m] $m\"\n"
                  "puts \"neg=[catch {icsta clock {clk port} -offset -1} m] $m\"\n"
                  "puts \"clock=[icsta clock {clk port} -period 10 -offset 0]\"\n"
                  "puts \"exec=[catch {icsta exec} m]\"\n"
                  "puts \"size=[icsta matrix {_274_ A1} {_274_ X} {rise POS} SIZE]\"\n"
                  "puts \"vars=[icsta matrix {_274_ A1} {_274_ X} {rise POS} VARIABLES]\"\n"
                  "puts \"value=[icsta matrix {_274_ A1} {_274_ X} {rise POS} VALUE 1 1]\"\n"
                  "puts \"node=[icsta node {_274_ X}]\"\n"
                  "set paths [icsta trace {{dpath.b_reg.out[0]$_DFFE_PP_} CLK} {{dpath.b_reg.out[0]$_DFFE_PP_} D}"
                  " -numpaths 3]\n"
                  "puts \"paths=[llength $paths]\"\n"
                  "foreach p $paths { puts \"from=[lrange [lindex $p 0] 0 1] to=[lrange [lindex $p end] 0 1]\" }\n"
                  "puts \"slew=[catch {icsta slew {_274_}} m] $m\"\n"
                  "exit\n");
  const std::string out = r.out;
  EXPECT_THAT(out, HasSubstr("exec0=1 ERROR[icsta]:you must call icsta init before calling the execute function.\n"));
  EXPECT_THAT(out, HasSubstr("init=0\n"));  // options on four characters
  EXPECT_THAT(out, HasSubstr("bad=1 ERROR[icsta]:Unknown option: -bogus\n"));
  EXPECT_THAT(out, HasSubstr("neg=1 ERROR[icsta]:illegal clock offset: -1.000000\n"));
  EXPECT_THAT(out, HasSubstr("clock={CLOCK {clk port O1} -period 10.0 -pulsewidth 5.0 -offset 0.0}\n"));
  EXPECT_THAT(out, HasSubstr("exec=0\n"));
  // The netlist names no circuit: the report takes the design's name.
  EXPECT_TRUE(exists("gcd.zsa"));
  EXPECT_FALSE(exists(".zsa"));
  EXPECT_THAT(out, HasSubstr("size=7 7\n"));
  EXPECT_THAT(out, HasSubstr("vars=INPUT_NET_TRANSITION TOTAL_OUTPUT_NET_CAPACITANCE\n"));
  // The file's first value, 0.08075 ns, to the four digits kept.
  EXPECT_NEAR(std::stod(line_of(out, "value=")), 8.075e-11, 1e-15);
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(node=\{_274_ X\} rise \S+ \{\d+\.\d\d ps\} rise_transition \S+ )"
                                                R"(fall \S+ \{\d+\.\d\d ps\} fall_transition \S+ cap \S+\n)")))
      << line_of(out, "node=");
  EXPECT_THAT(out, HasSubstr("paths=3\n"));
  EXPECT_EQ(count_of(out, "from={dpath.b_reg.out[0]$_DFFE_PP_} CLK to={dpath.b_reg.out[0]$_DFFE_PP_} D\n"), 3) << out;
  EXPECT_THAT(out, HasSubstr("slew=1 ERROR[icsta]:Incorrect input instance pin pair.\n"));
}

TEST_F(LibertyTest, CommandsBeforeTheirData) {
  auto r = script("puts \"sta=[catch {icsta clock} m] $m\"\n"
                  "puts \"code=[catch {icread_synopsys ihp.lib}]\"\n" +
                  ihp_lef() + "puts \"sta2=[catch {icsta clock} m] $m\"\nexit\n");
  EXPECT_THAT(r.out, HasSubstr("sta=1 ERROR[icsta]:No model information available.\n"));
  EXPECT_THAT(r.out, HasSubstr("code=0\n"));
  EXPECT_EQ(count_of(r.err, "No model information found."), 1) << r.err;
  EXPECT_EQ(count_of(r.err, "You must read in the physical description of the models before reading synopsys "
                            "description.\n\n"), 1) << r.err;
  EXPECT_THAT(r.out, HasSubstr("sta2=1 ERROR[icsta]:No instance information available.\n"));
}

// The nominal library in picoseconds, the slow one in nanoseconds: the
// analysis takes the slow corner's arcs, a thousand times longer.  A fast
// corner is analysed too once it has data.
TEST_F(LibertyTest, CornersReadApartAndAnalysed) {
  std::string text = file("ihp.lib");
  const std::string ns = "time_unit : \"1ns\"";
  ASSERT_NE(text.find(ns), std::string::npos);
  ztest::write_file(dir.file("ps.lib"), text.replace(text.find(ns), ns.size(), "time_unit : \"1ps\""));
  auto arrival = [&](const std::string &corner) {
    auto r = script(ihp_lef() + "icread_synopsys -quiet ps.lib\n" + corner + "\n" + gcd() +
                    "icsta init -required_max 1e-8 -slewin 1e-30\nicsta clock {clk port} -period 10\n"
                    "icsta exec -nowire\nputs \"rise=[lindex [icsta node {_274_ X}] 2]\"\nexit\n");
    EXPECT_THAT(r.out, HasSubstr("terminated normally with no errors")) << r.out;
    return std::stod(line_of(r.out, "rise="));
  };
  const double nominal = arrival(""), slow = arrival("icread_synopsys -slow -quiet ihp.lib"),
               fast = arrival("icread_synopsys -fast -quiet ihp.lib");
  EXPECT_GT(nominal, 1e-12);
  EXPECT_NEAR(slow / nominal, 1000.0, 1.0);
  EXPECT_NEAR(fast / nominal, 1000.0, 1.0);
}

TEST_F(LibertyTest, BadFilesFailTheCommandAndTheProgramGoesOn) {
  ztest::write_file(dir.file("open.lib"), "library (x) {\n  time_unit : \"1ns\" ;\n /* never closed\n\n");
  ztest::write_file(dir.file("long.lib"), "library (x) {\n\n  " + std::string(9000, 'w') + " : 1;\n}\n");
  ztest::write_file(dir.file("empty.lib"), "library (x) {\n  cell (a) { }\n}\n");
  auto r = script(ihp_lef() + "puts \"open=[catch {icread_synopsys open.lib}]\"\n"
                              "puts \"long=[catch {icread_synopsys long.lib}]\"\n"
                              "puts \"empty=[catch {icread_synopsys empty.lib}]\"\n"
                              "puts \"good=[catch {icread_synopsys -quiet ihp.lib}]\"\nexit\n");
  EXPECT_THAT(r.out, HasSubstr("open=1\n"));
  EXPECT_THAT(r.err, HasSubstr("problem reading open.lib:ERROR[icread_synopsy]:incomplete comment (5)\n"));
  EXPECT_THAT(r.out, HasSubstr("long=1\n"));
  EXPECT_TRUE(std::regex_search(r.err, std::regex("long.lib.*line 3"))) << r.err;
  EXPECT_THAT(r.err, HasSubstr("token too large"));
  EXPECT_THAT(r.out, HasSubstr("empty=1\n"));
  EXPECT_THAT(r.out, HasSubstr("good=0\n"));
  EXPECT_THAT(r.out, HasSubstr("terminated abnormally"));
}

// OpenSTA on the same netlist and library: every end point's arrival on
// both edges agrees within 1e-3 ns or differs for a named rule, every arc
// of OpenSTA's paths agrees at OpenSTA's slew and load, and the worst path
// is the same.
TEST_F(LibertyTest, GcdTimingAgainstOpenSta) {
  if (ztest::installed("sta").empty()) GTEST_SKIP() << "OpenSTA is not installed";
  auto r = ztest::run({"/usr/bin/env", "python3", script_path("liberty_opensta.py"), CONVOX, dir.file("cmp"),
                       dir.file("ihp.lib"), ihp("gcd_ihp.v"), "gcd", "clk", "10", ihp("sg13g2_tech.lef"),
                       ihp("sg13g2_stdcell.lef")},
                      {{"ICDIR", icdir}}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(SUMMARY endpoints (\d+) faults (\d+))"))) << r.out;
  EXPECT_GT(std::stoi(m[1]), 100);  // 50-odd end points, both edges
  EXPECT_EQ(m[2], "0") << r.out;
  EXPECT_GT(count_of(r.out, "\nSLACK "), 40) << "the slacks of the report are compared";
  EXPECT_THAT(r.out, HasSubstr("\nTRACE same ")) << r.out;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(STAGES (\d+) faults (\d+))"))) << r.out;
  EXPECT_GT(std::stoi(m[1]), 200);
  EXPECT_EQ(m[2], "0") << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("missing")));
}

}  // namespace
