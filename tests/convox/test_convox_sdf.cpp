// SDF through the translator: delay files read into the library's delay
// arcs (a hand-made file, and what OpenSTA writes for a real netlist), path
// constraints with names compared literally, and bad input that leaves what
// was read standing.
#include <cmath>
#include <map>
#include <regex>

#include "convox_fixture.h"

namespace {

// Rise and fall of each arc of the written library: model -> "from to" -> {rise, fall}.
using Arcs = std::map<std::string, std::map<std::string, std::pair<double, double>>>;

Arcs library_arcs(const std::string &lib) {
  Arcs arcs;
  std::istringstream in(lib);
  std::string model;
  std::regex model_line(R"(^ MODEL (\S+))"), delay(R"(^  DELAY (\S+) (\S+) UKN RISETIME = (\S+))"),
      fall(R"(^\t\tFALLTIME = (\S+))");
  std::string arc;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, model_line)) model = m[1];
    else if (std::regex_search(line, m, delay)) arcs[model][arc = m[1].str() + " " + m[2].str()].first = std::stod(m[3]);
    else if (std::regex_search(line, m, fall)) arcs[model][arc].second = std::stod(m[1]);
  }
  return arcs;
}

// What a walk over OpenSTA's SDF finds: per cell type and plain IOPATH
// (not one on the line after a COND) the largest rise and fall, in seconds
// of its 1ns scale.  A triple counts its typical field, else its minimum,
// else its maximum, as the reader's typical corner does.
Arcs largest_plain_iopaths(const std::string &sdf) {
  Arcs arcs;
  std::regex celltype(R"x(\(CELLTYPE "([^"]+)"\))x"),
      iopath(R"x(^\s*\(IOPATH (\S+) (\S+) \(([^)]*)\)(?: \(([^)]*)\))?\)\s*$)x");
  auto seconds = [](const std::string &v) {
    std::vector<std::string> f;
    for (size_t from = 0;; from = v.find(':', from) + 1) {
      f.push_back(v.substr(from, v.find(':', from) - from));
      if (v.find(':', from) == std::string::npos) break;
    }
    const std::string &pick = f.size() < 3 ? f[0] : !f[1].empty() ? f[1] : !f[0].empty() ? f[0] : f[2];
    return pick.empty() ? 0.0 : std::stod(pick) * 1e-9;
  };
  std::istringstream in(sdf);
  std::string cell, previous;
  for (std::string line; std::getline(in, line); previous = line) {
    std::smatch m;
    if (std::regex_search(line, m, celltype)) cell = m[1];
    if (previous.find("(COND") != std::string::npos || !std::regex_match(line, m, iopath)) continue;
    double rise = seconds(m[3]), fall = m[4].matched ? seconds(m[4]) : rise;
    auto &a = arcs[cell][m[1].str() + " " + m[2].str()];
    a.first = std::max(a.first, rise), a.second = std::max(a.second, fall);
  }
  return arcs;
}

class SdfTest : public ConvoxTest {
 protected:
  void SetUp() override {
    ConvoxTest::SetUp();
    ztest::run({"/bin/cp", data("timing/example1.sdf"), dir.file("example1.sdf")});
    ztest::write_file(dir.file("top.v"), R"(module top (in1, in2, clk1, clk2, clk3, out);
  input in1, in2, clk1, clk2, clk3; output out;
  wire r1q, r2q, u1z, u2zn;
  DFF_X1 r1 (.D(in1), .CK(clk1), .Q(r1q));
  DFF_X1 r2 (.D(in2), .CK(clk2), .Q(r2q));
  DFF_X1 r3 (.D(u2zn), .CK(clk3), .Q(out));
  BUF_X1 u1 (.A(r2q), .Z(u1z));
  AND2_X1 u2 (.A1(r1q), .A2(u1z), .ZN(u2zn));
endmodule
)");
  }

  // The Nangate cells, a netlist, then the commands.
  ztest::RunResult nangate(const std::string &netlist, const std::string &commands, const std::string &design = "top") {
    return script("icglobal_nets 0\nicread_lef " + data("nangate45/Nangate45_tech.lef") + "\nicread_lef " +
                      data("nangate45/Nangate45_stdcell.lef") + "\nicread_verilog -module " + design +
                      " -globals {VDD VSS} " + netlist + "\n" + commands + "\nexit\n",
                  design);
  }

  std::string sdf_code(const std::string &file, const std::string &options = "") {
    return "puts \"code=[catch {icread_sdf " + options + " " + file + "}]\"\nicwrite_lib out.lib";
  }
};

TEST_F(SdfTest, Example1GivesItsCellTypesTheirArcs) {
  auto r = nangate("top.v", sdf_code("example1.sdf"));
  ASSERT_THAT(r.out, testing::HasSubstr("code=0")) << r.out << r.err;
  EXPECT_THAT(r.out, testing::HasSubstr("terminated normally with no errors"));
  Arcs arcs = library_arcs(file("out.lib"));
  for (auto [model, arc] : {std::pair{"DFF_X1", "CK Q"}, {"BUF_X1", "A Z"}, {"AND2_X1", "A1 ZN"}, {"AND2_X1", "A2 ZN"}}) {
    SCOPED_TRACE(std::string(model) + " " + arc);
    EXPECT_NEAR(arcs[model][arc].first, 1e-9, 1e-14);
    EXPECT_NEAR(arcs[model][arc].second, 1.1e-9, 1e-14);
  }
  EXPECT_EQ(arcs["DFF_X1"].size(), 1u);  // the checks make no arcs
}

// Carriage returns before the newlines read as blanks.
TEST_F(SdfTest, CarriageReturnLineEndsReadTheSame) {
  std::string text = file("example1.sdf"), crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ztest::write_file(dir.file("crlf.sdf"), crlf);
  auto r = nangate("top.v", sdf_code("crlf.sdf"));
  ASSERT_THAT(r.out, testing::HasSubstr("code=0")) << r.out;
  EXPECT_NEAR(library_arcs(file("out.lib"))["AND2_X1"]["A2 ZN"].second, 1.1e-9, 1e-14);
}

// SDF as OpenSTA writes it: escaped names, COND entries joined by "&",
// REMOVAL checks passed over with one warning.
TEST_F(SdfTest, OpenStaSdfOfGcdGivesEachArcItsLargestPlainIopath) {
  copy_data("ihp-sg13g2", {"sg13g2_tech.lef", "sg13g2_stdcell.lef", "gcd_ihp.v", "gcd_ihp.sdf"});
  auto r = script("icglobal_nets 0\nicread_lef sg13g2_tech.lef\nicread_lef sg13g2_stdcell.lef\n"
                  "icread_verilog -module gcd -globals {VDD VSS} gcd_ihp.v\n" +
                      sdf_code("gcd_ihp.sdf") + "\nexit\n");
  ASSERT_THAT(r.out, testing::HasSubstr("code=0")) << r.out << r.err;
  EXPECT_THAT(r.out, testing::HasSubstr("terminated normally with no errors"));
  EXPECT_EQ(lines_with(r.out + r.err, "Timing check REMOVAL is not read").size(), 1u) << r.out;
  Arcs expected = largest_plain_iopaths(file("gcd_ihp.sdf")), got = library_arcs(file("out.lib"));
  ASSERT_GT(expected.size(), 20u);
  for (auto &[model, arcs] : expected)
    for (auto &[arc, times] : arcs) {
      SCOPED_TRACE(model + " " + arc);
      ASSERT_TRUE(got[model].count(arc));
      EXPECT_NEAR(got[model][arc].first, times.first, 1e-14);
      EXPECT_NEAR(got[model][arc].second, times.second, 1e-14);
    }
}

// Names are compared as they are: brackets, "*" and "+" are no patterns.
// The path constraints follow the constraints written.
TEST_F(SdfTest, PathConstraintNamesResolveLiterally) {
  ztest::write_file(dir.file("p.v"), "module p (a, y);\n  input a; output y; wire n1, n2;\n"
                                      "  INV_X1 \\a[3].u1  (.A(a), .ZN(n1));\n  INV_X1 \\b+.u*2  (.A(n1), .ZN(n2));\n"
                                      "  INV_X1 u3 (.A(n2), .ZN(y));\nendmodule\n");
  std::string text = file("example1.sdf");
  text = text.substr(0, text.find(" (CELL")) +
         " (CELL (CELLTYPE \"p\") (INSTANCE)\n  (TIMINGCHECK\n"
         "   (PATHCONSTRAINT a\\[3\\]/u1/ZN b\\+/u\\*2/A b\\+/u\\*2/ZN (1.5) (2.0))\n"
         "   (PATHCONSTRAINT a\\[3\\]/u1/A b\\+/u\\*2/A (3))\n  ))\n)\n";
  ztest::write_file(dir.file("p.sdf"), text);
  auto r = nangate("p.v", sdf_code("p.sdf") + "\nicwrite_con", "p");
  ASSERT_THAT(r.out, testing::HasSubstr("code=0")) << r.out << r.err;
  EXPECT_THAT(r.out, testing::HasSubstr("terminated normally with no errors")) << r.out;
  std::string con = file("p.con");
  // Three ports: the pair on n1, then the last one with an external load.
  EXPECT_THAT(con, testing::HasSubstr("# Translated timing constraints.\nPATHCONSTRAINT\n"));
  EXPECT_THAT(con, testing::HasSubstr("PATHCONSTRAINT\n\t( a[3].u1 ZN b+.u*2 A)\n\t( b+.u*2 ZN FH_LOAD n2)\n\t (1.500e-09) (2.000e-09)\n"));
  // Ports on two nets: an external driver first.
  EXPECT_THAT(con, testing::HasSubstr("\t( FH_SOURCE a a[3].u1 A)\n\t( b+.u*2 A FH_LOAD n1)\n\t (3.000e-09)\n"));
  EXPECT_THAT(con, testing::HasSubstr("# end timing constraints.\n"));
}

TEST_F(SdfTest, BadFilesGiveTheReadcktReportAndKeepWhatWasRead) {
  std::string good = file("example1.sdf");
  auto replaced = [&](const std::string &from, const std::string &to) {
    std::string t = good;
    return t.replace(t.find(from), from.size(), to);
  };
  struct Case {
    const char *name;
    std::string text;
    const char *report;
    bool arcs_before;  // the first cells' arcs were read before the error
  };
  const Case cases[] = {
      {"a header entry missing", replaced(" (VOLTAGE 2.25:2.25:2.25)\n", ""),
       "line 9 near 'PROCESS' : Found PROCESS.\nExpected VOLTAGE", false},
      {"a lone number for the voltage", replaced("2.25:2.25:2.25", "2.25"), "Found ')'.\nExpected ':'", false},
      {"a lower-case keyword", replaced("(IOPATH A Z", "(iopath A Z"), "near 'iopath' : Found IDENTIFIER", true},
      {"a blank inside the time scale", replaced("1ns", "1 ns"), "Found DNUMBER", false},
      {"an instance named *", replaced("(INSTANCE u2)", "(INSTANCE *)"), "Found '*'", true},
      {"an end inside a cell", good.substr(0, good.find("(CELLTYPE \"AND2_X1\")")), "Found end-of-file", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ztest::write_file(dir.file("bad.sdf"), c.text);
    auto r = nangate("top.v", sdf_code("bad.sdf"));
    std::string log = r.out + r.err;
    EXPECT_THAT(log, testing::HasSubstr("ERROR[readckt]:problem reading bad.sdf:")) << log;
    EXPECT_THAT(log, testing::HasSubstr(c.report));
    EXPECT_THAT(r.out, testing::HasSubstr("code=1"));
    EXPECT_EQ(library_arcs(file("out.lib"))["DFF_X1"].count("CK Q"), c.arcs_before ? 1u : 0u);
  }
  auto missing = nangate("top.v", sdf_code("none.sdf"));
  EXPECT_THAT(missing.out + missing.err, testing::HasSubstr("none.sdf"));
  EXPECT_THAT(missing.out, testing::HasSubstr("code=1"));
}

// The design's delay, capacitance and precision scales come back after a
// read, whether the file read well, badly or not at all; the resistance
// scale is left alone.
TEST_F(SdfTest, TheScalesComeBackAfterEveryRead) {
  ztest::write_file(dir.file("bad.sdf"), "(DELAYFILE (SDFVERSION \"3.0\") (TIMESCALE 1 ns");
  auto r = nangate("top.v", "icscale delay 1e-9\nicscale capacitance 1e-15\nicscale precision 1e-12\n"
                            "icscale resistance 1000\nforeach f {example1.sdf bad.sdf none.sdf} {\n"
                            "  puts \"$f [catch {icread_sdf $f}] [icscale del] [icscale cap] [icscale pre] [icscale res]\"\n}");
  for (const char *line : {"example1.sdf 0 ", "bad.sdf 1 ", "none.sdf 1 "})
    EXPECT_THAT(r.out, testing::HasSubstr(line + std::string("1.000e-09 1.000e-15 1.000e-12 1.000e+03\n"))) << r.out;
}

}  // namespace
