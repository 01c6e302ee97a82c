// Parasitics of routed nets through the translator: one straight wire
// against a hand computation, every net of the routed gcd against KLayout's
// shapes, the routing SDF as OpenSTA reads it back, the writer's units and
// options, and undefined layer values.
#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "convox_fixture.h"

namespace {

const char kKlayout[] = "/usr/bin/klayout";
const char kSta[] = "/usr/bin/sta";

// Metal 1 of the Nangate technology: ohms per square, farads per square
// micron and per micron.
constexpr double kRs = 0.38, kCa = 7.7161e-5 * 1e-12, kCe = 2.7365e-5 * 1e-12;

// Two inverters and one metal-1 wire from the first's output pin to the
// second's input pin, 1.04 by 0.07 microns with its extensions.
std::string wire_def(const std::string &driver) {
  return "VERSION 5.8 ;\nDIVIDERCHAR \"/\" ;\nBUSBITCHARS \"[]\" ;\nDESIGN w ;\nUNITS DISTANCE MICRONS 2000 ;\n"
         "DIEAREA ( 0 0 ) ( 4000 4000 ) ;\nCOMPONENTS 2 ;\n- " + driver + " INV_X1 + PLACED ( 0 0 ) N ;\n"
         "- u2 INV_X1 + PLACED ( 2280 0 ) N ;\nEND COMPONENTS\nNETS 1 ;\n- n ( " + driver + " ZN ) ( u2 A )\n"
         "  + ROUTED metal1 ( 560 1200 ) ( 2500 * ) ;\nEND NETS\nEND DESIGN\n";
}

class ParasiticsTest : public ConvoxTest {
 protected:
  std::string tech = data("nangate45/Nangate45_tech.lef"), cells = data("nangate45/Nangate45_stdcell.lef");

  ztest::RunResult routed(const std::string &def, const std::string &commands, const std::string &design) {
    return script("icread_lef " + tech + "\nicread_lef " + cells + "\nicread_def -squareplus " + def + "\n" +
                      commands + "\nexit\n",
                  design);
  }
};

// The report's elements with their running numbers taken out, and the
// numbers themselves.
struct GraphReport {
  std::string text, shape;
  std::vector<long> numbers;
};
GraphReport graph_line(const std::string &out, const std::string &key) {
  GraphReport g;
  size_t at = out.find("\n" + key + "={");
  if (at == std::string::npos) return g;
  at += key.size() + 2;
  g.text = out.substr(at, out.find('\n', at) - at);
  static const std::regex element(R"(\{(RESISTOR|CAPACITOR) (\d+) )");
  g.shape = std::regex_replace(g.text, element, "{$1 # ");
  for (auto it = std::sregex_iterator(g.text.begin(), g.text.end(), element); it != std::sregex_iterator(); ++it)
    g.numbers.push_back(std::stol((*it)[2]));
  return g;
}

TEST_F(ParasiticsTest, AStraightWireGivesTheHandComputedValues) {
  ztest::write_file(dir.file("w.def"), wire_def("u1"));
  auto r = routed("w.def",
                  "puts \"cap=[icnet lumped_cap -ff n]\"\nputs \"farads=[icnet lumped_cap n]\"\n"
                  "puts \"path=[icnet parasitics -timescale 1n n]\"\nputs \"plain=[icnet parasitics n]\"\n"
                  "puts \"lumped=[icnet parasitics -lumped -verbose n]\"\nicwrite_routing_sdf w.sdf\n"
                  "icwrite_routing_sdf -cap_only -scale 2 c.sdf\nicnet parasitics -detail n",
                  "w");
  ASSERT_THAT(r.out, testing::HasSubstr("terminated normally with no errors")) << r.out << r.err;
  const double len = 1.04, width = 0.07, cap = len * width * kCa + 2 * (len + width) * kCe;
  const double res = kRs * len / width, elmore = res * cap;
  char text[64];
  snprintf(text, sizeof text, "cap=%4.4f\n", cap / 1e-15);
  EXPECT_THAT(r.out, testing::HasSubstr(text));
  snprintf(text, sizeof text, "farads=%4.2e\n", cap);
  EXPECT_THAT(r.out, testing::HasSubstr(text));
  // One tile: its resistance times its capacitance.
  snprintf(text, sizeof text, " PATH_RESISTANCE %4.4e EFFECTIVE_PATH_CAP %4.4e ELMORE %4.4ens", res, cap,
           elmore / 1e-9);
  EXPECT_THAT(r.out, testing::HasSubstr(std::string("path={u1 ZN u2 A metal1 ") ));
  EXPECT_THAT(r.out, testing::HasSubstr(text));
  snprintf(text, sizeof text, " ELMORE %4.4e}", elmore);  // a time scale of 1: no unit
  EXPECT_THAT(r.out, testing::HasSubstr(text));
  snprintf(text, sizeof text, "{metal1 -area 0.073 -perimeter 2.220 -length 1.040 -squares 15 -cap %4.3e -res %4.3e}",
           cap, kRs * std::round(len / width));
  EXPECT_THAT(r.out, testing::HasSubstr(text));
  EXPECT_THAT(r.out, testing::HasSubstr("{ICVIAS via1_4 0 via1_0 0 "));
  std::string sdf = file("w.sdf");
  EXPECT_THAT(sdf, testing::StartsWith("(DELAYFILE\n  (SDFVERSION\t\"SDF Interface version 1.2\")\n"
                                       "  (DESIGN\t\"w\")\n  (DATE\t\t\""));
  EXPECT_THAT(sdf, testing::HasSubstr("  (VENDOR\t\"Halcyra Inc\")\n  (PROGRAM\t\"convox\")\n"
                                      "  (VERSION\t\"d2.0.0edu40d\")\n  (DIVIDER\t/)\n  (VOLTAGE\t)\n"
                                      "  (PROCESS\t\"????\")\n  (TEMPERATURE\t)\n  (TIMESCALE\t1ns)\n"));
  snprintf(text, sizeof text, "    (INTERCONNECT u1/ZN u2/A (%g))\n", elmore / 1e-9);
  EXPECT_THAT(sdf, testing::HasSubstr(text));
  EXPECT_THAT(sdf, testing::EndsWith("      )\n    )\n  )\n)\n"));
  // The report file: the tile and the net's totals.
  std::string detail = file("w.para_detail");
  EXPECT_THAT(detail, testing::StartsWith("Net:n ("));
  EXPECT_THAT(detail, testing::HasSubstr("\nLayer metal1 ("));
  snprintf(text, sizeof text, "\nTotal lumped capacitance:%g (0.00 pF) upper_bound:%g (0.00 pF)\n", cap, cap);
  EXPECT_THAT(detail, testing::HasSubstr(text));
  // Capacitance only: the path's capacitance times the scale, in no time unit.
  snprintf(text, sizeof text, "(INTERCONNECT u1/ZN u2/A (%g))", 2 * cap);
  EXPECT_THAT(file("c.sdf"), testing::HasSubstr(text));
}

TEST_F(ParasiticsTest, TimeScalesAndOptionsOfTheRoutingSdf) {
  ztest::write_file(dir.file("w.def"), wire_def("u1"));
  auto r = routed("w.def",
                  "icwrite_routing_sdf -timescale 10ps a.sdf\nicwrite_routing_sdf -timescale 5e-10 b.sdf\n"
                  "icwrite_routing_sdf -timescale 1u c.sdf\nicwrite_routing_sdf -timescale 1e-16 d.sdf\n"
                  "puts \"code=[catch {icwrite_routing_sdf -timescale ps e.sdf}]\"\n"
                  "puts \"code=[catch {icwrite_routing_sdf -timescale}]\"\nicwrite_routing_sdf -bogus f.sdf",
                  "w");
  for (auto [f, scale] : {std::pair{"a.sdf", "10ps"}, {"b.sdf", "500ps"}, {"c.sdf", "1us"}, {"d.sdf", "1ns"}})
    EXPECT_THAT(file(f), testing::HasSubstr(std::string("(TIMESCALE\t") + scale + ")\n")) << f;
  EXPECT_THAT(r.out + r.err, testing::HasSubstr("ERROR[icwrite_routing_sdf]:Improperly specified time scale."));
  EXPECT_THAT(r.out + r.err, testing::HasSubstr("Not enough arguments to the -timescale option."));
  EXPECT_FALSE(exists("e.sdf"));
  EXPECT_THAT(r.out + r.err, testing::HasSubstr("ERROR[icwrite_routing_sdf]:Unknown option:-bogus"));
  EXPECT_TRUE(exists("f.sdf"));
  // Without routing the writer only warns.
  auto bare = script("icread_lef " + tech + "\nicwrite_routing_sdf none.sdf\nexit\n", "w");
  EXPECT_THAT(bare.out + bare.err, testing::HasSubstr("WARNING[icwrite_routing_sdf]:No routing information present."));
  EXPECT_FALSE(exists("none.sdf"));
}

// A name of 5,000 characters, escaped in the SDF, is written whole.
TEST_F(ParasiticsTest, LongNamesAreWrittenWhole) {
  const std::string tail(4998, 'x');
  ztest::write_file(dir.file("w.def"), wire_def("u1"));
  auto r = routed("w.def", "icinstance rename u1 u.[string repeat x 4998]\nicwrite_routing_sdf w.sdf\n"
                           "puts \"path=[icnet parasitics n]\"", "w");
  ASSERT_THAT(r.out, testing::HasSubstr("terminated normally with no errors")) << r.err;
  EXPECT_NE(file("w.sdf").find("(INTERCONNECT u\\." + tail + "/ZN u2/A ("), std::string::npos);
  EXPECT_NE(r.out.find("path={u." + tail + " ZN u2 A metal1 "), std::string::npos);
}

// A technology without a layer's resistance and capacitance gives that
// layer's wires nothing: no negative value reaches a delay.
TEST_F(ParasiticsTest, LayersWithoutValuesCountZero) {
  std::string t = ztest::read_file(tech);
  size_t m1 = t.find("LAYER metal1");
  for (const char *line : {"  RESISTANCE RPERSQ 0.38 ;\n", "  CAPACITANCE CPERSQDIST 7.7161e-05 ;\n",
                           "  EDGECAPACITANCE 2.7365e-05 ;\n"})
    t.erase(t.find(line, m1), strlen(line));
  ztest::write_file(dir.file("tech.lef"), t);
  tech = dir.file("tech.lef");
  ztest::write_file(dir.file("w.def"), wire_def("u1"));
  auto r = routed("w.def", "puts \"path=[icnet parasitics n]\"\nicwrite_routing_sdf w.sdf\n"
                           "puts \"graph=[icnet parasitics -graph n]\"", "w");
  EXPECT_THAT(r.out, testing::HasSubstr("PATH_RESISTANCE 0.0000e+00 EFFECTIVE_PATH_CAP 0.0000e+00 ELMORE 0.0000e+00}"));

  EXPECT_THAT(file("w.sdf"), testing::HasSubstr("(INTERCONNECT u1/ZN u2/A (0))"));
  // The RC graph's elements count nothing there either.
  EXPECT_THAT(r.out, testing::HasSubstr("graph={NET n CAPACITANCE 0.0} {{PIN 1 u1 ZN O 0.0 "));
  EXPECT_THAT(r.out, testing::HasSubstr("{} {{RESISTOR 1 1 2 0.0}}\n"));
  // Values set undefined (negative) are errors and count 0: the edge
  // capacitance alone stays in the graph's capacitors.
  tech = data("nangate45/Nangate45_tech.lef");
  auto u = routed("w.def", "iclayers res metal1 -1\niclayers cap metal1 -1\nputs \"path=[icnet parasitics n]\"\n"
                           "icwrite_routing_sdf u.sdf\nputs \"graph=[icnet parasitics -graph n]\"", "w");
  for (const char *said : {"ERROR[AddSegment]:No layer resistance for layer metal1",
                           "ERROR[AddSegment]:No layer capacitance for layer metal1",
                           "ERROR[para_calc_res]:No layer resistance for layer metal1",
                           "ERROR[para_calc_cap]:No layer capacitance for layer metal1"})
    EXPECT_THAT(u.out + u.err, testing::HasSubstr(said));
  EXPECT_THAT(u.out, testing::HasSubstr("PATH_RESISTANCE 0.0000e+00 EFFECTIVE_PATH_CAP 0.0000e+00 ELMORE 0.0000e+00}"));
  EXPECT_THAT(file("u.sdf"), testing::HasSubstr("(INTERCONNECT u1/ZN u2/A (0))"));
  const double edge = (1.2 - 0.325 + 0.07) * kCe;  // half the wire's perimeter at each pin
  std::smatch m;
  std::string graph = graph_line(u.out, "graph").text;
  ASSERT_TRUE(std::regex_search(graph, m, std::regex(R"(\{RESISTOR \d+ 1 2 0.0\} \{CAPACITOR \d+ 1 0 (\S+)\})")))
      << graph;
  EXPECT_NEAR(std::stod(m[1]), edge, 1e-6 * edge);
}

// A port shape that the polygon cutter rejects (a second shape of u2's A
// port with a slanted edge, kept by the library reader on another layer) is
// reported with its model, pin and port, and left out: the run goes on and
// every value is that of the library without it.
TEST_F(ParasiticsTest, APortShapeTheCutterRejectsIsReportedAndLeftOut) {
  ztest::write_file(dir.file("w.def"), wire_def("u1"));
  script("icread_lef " + tech + "\nicread_lef " + cells + "\nicwrite_lib cells.lib\nexit\n", "w");
  std::string lib = file("cells.lib");
  const std::string port = "      BOUNDARY (0.060 0.525) (0.165 0.700) LAYER metal1\n";
  size_t at = lib.find(port, lib.find(" MODEL INV_X1 "));
  ASSERT_NE(at, std::string::npos) << lib.substr(0, 2000);
  lib.insert(at + port.size(), "      BOUNDARY (0.060 0.300) (0.060 0.500) (0.165 0.450) (0.165 0.300) LAYER metal2\n");
  ztest::write_file(dir.file("bad.lib"), lib);
  auto run = [&](const std::string &library) {
    return script("icread_lef " + tech + "\ncatch {icread_lib " + library +
                      "}\nicread_def -squareplus w.def\nputs \"cap=[icnet lumped_cap -ff -all n]\"\n"
                      "puts \"path=[icnet parasitics n]\"\nicwrite_routing_sdf -dpcap -lpcap w.sdf\n"
                      "puts \"graph=[icnet parasitics -graph n]\"\nputs end\nexit\n",
                  "w");
  };
  auto good = run("cells.lib");
  const std::string good_sdf = file("w.sdf");
  auto bad = run("bad.lib");
  ASSERT_THAT(good.out, testing::HasSubstr("\nend\n")) << good.out << good.err;
  EXPECT_THAT(bad.out, testing::HasSubstr("\nend\n")) << bad.out << bad.err;
  EXPECT_THAT(bad.out + bad.err, testing::HasSubstr("ERROR[Ybuster_verify]: (model:INV_X1 version:1 pin:A port:A_1) "
                                                    ": the points do not form a rectilinear polygon."));
  for (const char *key : {"cap", "path", "graph"}) {
    SCOPED_TRACE(key);
    std::vector<std::string> ours = lines_with(good.out, std::string(key) + "="),
                             theirs = lines_with(bad.out, std::string(key) + "=");
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(theirs, ours);
  }
  ASSERT_EQ(lines_with(good_sdf, "INTERCONNECT").size(), 1u);
  EXPECT_EQ(lines_with(file("w.sdf"), "INTERCONNECT"), lines_with(good_sdf, "INTERCONNECT"));
}

class GcdParasiticsTest : public ParasiticsTest {
 protected:
  std::string def = data("nangate45/gcd_nangate45.def");
};

// Area times CPERSQDIST plus perimeter times EDGECAPACITANCE, every shape
// alone, by a script over KLayout's read of the same files.
TEST_F(GcdParasiticsTest, LumpedCapOfEveryNetAgreesWithKLayout) {
  if (ztest::installed(kKlayout).empty()) GTEST_SKIP() << "klayout is not installed";
  auto k = ztest::run({kKlayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/net_caps.rb", "-rd",
                       "lef=" + tech + "," + cells, "-rd", "def=" + def},
                      {}, dir.path());
  ASSERT_EQ(k.status, 0) << k.err;
  auto r = routed(def,
                  "set f [open caps.txt w]\nfor {set i 1} {$i <= [icnet numnets]} {incr i} "
                  "{ puts $f \"cap [lindex [icnet name $i] 0] [icnet lumped_cap -ff $i]\" }\nclose $f",
                  "gcd");
  ASSERT_THAT(r.out, testing::HasSubstr("no errors")) << r.out;
  auto caps = [](const std::string &text) {
    std::map<std::string, double> m;
    std::istringstream in(text);
    for (std::string word, net; in >> word >> net;) in >> m[net];
    return m;
  };
  std::map<std::string, double> theirs = caps(k.out), ours = caps(file("caps.txt"));
  ASSERT_GT(theirs.size(), 400u);
  for (auto &[net, c] : ours) {
    SCOPED_TRACE(net);
    if (!theirs.count(net)) {
      EXPECT_EQ(c, 0);  // no shapes: KLayout lists nothing
      continue;
    }
    EXPECT_NEAR(c, theirs[net], std::max(0.01 * theirs[net], 0.00005));
  }
}

// Magic's extraction of the same LEF and DEF as a rough second view: it
// merges overlapping shapes, counts each merged edge once and adds the pins'
// shapes to their nets, so the two agree only roughly, net by net and in all.
TEST_F(GcdParasiticsTest, LumpedCapRoughlyAsMagicExtractsIt) {
  if (ztest::installed("/usr/bin/magic").empty()) GTEST_SKIP() << "magic is not installed";
  auto k = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/magic_net_caps.py",
                       std::string(TEST_SOURCE_DIR) + "/../bench/nangate45_magic.tech", tech + "," + cells, def,
                       "--work", dir.file("magic"), "--timeout", "300"},
                      {}, dir.path());
  ASSERT_EQ(k.status, 0) << k.out << k.err;
  auto r = routed(def,
                  "set f [open caps.txt w]\nfor {set i 1} {$i <= [icnet numnets]} {incr i} "
                  "{ puts $f \"cap [lindex [icnet name $i] 0] [icnet lumped_cap -ff $i]\" }\nclose $f",
                  "gcd");
  ASSERT_TRUE(exists("caps.txt")) << r.out;
  auto caps = [](const std::string &text) {
    std::map<std::string, double> m;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string word, net;
      double c;
      if (words >> word >> net >> c && word == "cap") m[net] = c;
    }
    return m;
  };
  std::map<std::string, double> magic = caps(k.out), ours = caps(file("caps.txt"));
  std::vector<double> ratios;
  double sum_magic = 0, sum_ours = 0;
  for (auto &[net, c] : ours) {
    if (c <= 0 || !magic.count(net)) continue;
    SCOPED_TRACE(net);
    EXPECT_GT(magic[net] / c, 0.25);
    EXPECT_LT(magic[net] / c, 4.0);
    ratios.push_back(magic[net] / c);
    sum_magic += magic[net], sum_ours += c;
  }
  ASSERT_GT(ratios.size(), 400u);
  std::sort(ratios.begin(), ratios.end());
  EXPECT_GT(ratios[ratios.size() / 2], 0.9);
  EXPECT_LT(ratios[ratios.size() / 2], 1.3);
  EXPECT_NEAR(sum_magic / sum_ours, 1.0, 0.25);
}

// OpenSTA reads the routing SDF of gcd over the Verilog written and a
// Liberty of the cells' pins made from the LEF: no warning, every
// INTERCONNECT annotated, and its own SDF gives the values back.
TEST_F(GcdParasiticsTest, OpenStaReadsTheRoutingSdf) {
  if (ztest::installed(kSta).empty()) GTEST_SKIP() << "sta (OpenSTA) is not installed";
  auto r = routed(def, "icwrite_verilog raw.v\nicwrite_routing_sdf -timescale 1ps gcd.sdf", "gcd");
  ASSERT_TRUE(exists("gcd.sdf")) << r.out;
  // The design's pins are written as instances of one-pin models: the
  // timer takes the nets as wires without them.
  std::string verilog = std::regex_replace(file("raw.v"), std::regex(R"(\n (\S+) \1 \(\.port\(\1\)\);)"), "");
  ztest::write_file(dir.file("gcd.v"), verilog);
  auto lib = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/convox/lef_liberty.py", cells});
  ASSERT_EQ(lib.status, 0) << lib.err;
  ztest::write_file(dir.file("cells.lib"), lib.out);
  ztest::write_file(dir.file("sta.tcl"), "read_liberty cells.lib\nread_verilog gcd.v\nlink_design gcd\n"
                                         "read_sdf gcd.sdf\nreport_annotated_delay\nwrite_sdf -digits 6 back.sdf\n"
                                         "exit\n");
  auto s = ztest::run({kSta, "-no_init", "-exit", "sta.tcl"}, {}, dir.path());
  ASSERT_EQ(s.status, 0) << s.out << s.err;
  EXPECT_THAT(s.out + s.err, testing::Not(testing::HasSubstr("Warning"))) << s.out << s.err;
  EXPECT_THAT(s.out + s.err, testing::Not(testing::HasSubstr("Error")));
  // Ours: "(INTERCONNECT d/p l/q (v))" in ps; OpenSTA's: "(v::v)" in ns.
  auto values = [](const std::string &text, std::regex re) {
    std::map<std::string, double> m;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
      m[(*it)[1].str() + " " + (*it)[2].str()] = std::stod((*it)[3]);
    return m;
  };
  auto written = values(file("gcd.sdf"), std::regex(R"(\(INTERCONNECT (\S+) (\S+) \(([^)]+)\)\))"));
  auto back = values(file("back.sdf"), std::regex(R"(\(INTERCONNECT (\S+) (\S+) \(([^:)]+)::)"));
  ASSERT_GT(written.size(), 700u);
  std::smatch m;
  std::string report = s.out;
  ASSERT_TRUE(std::regex_search(report, m, std::regex(R"(internal net arcs\s+\d+\s+(\d+))")));
  EXPECT_EQ(std::stoul(m[1]), written.size());
  for (auto &[arc, ps] : written) {
    SCOPED_TRACE(arc);
    ASSERT_TRUE(back.count(arc));
    EXPECT_NEAR(back[arc], ps / 1000, 0.5e-6 + 1e-12);
  }
}

// ---------------------------------------------------------------- the RC graph


// The wire between the pins' port shapes: from the right edge of ZN
// (0.325) to the left edge of A (1.14 + 0.06), 0.07 wide.  Its resistance,
// and its capacitance split between the two pins.
TEST_F(ParasiticsTest, AStraightWireGraphIsTwoPinsOneResistorAndTwoCapacitors) {
  ztest::write_file(dir.file("w.def"), wire_def("u1"));
  auto r = routed("w.def", "puts \"g1=[icnet parasitics -graph n]\"\nputs \"g2=[icnet parasitics -graph n]\"", "w");
  ASSERT_THAT(r.out, testing::HasSubstr("terminated normally with no errors")) << r.out << r.err;
  const double len = 1.2 - 0.325, width = 0.07;
  const double cap = len * width * kCa + 2 * (len + width) * kCe;
  GraphReport first = graph_line(r.out, "g1"), second = graph_line(r.out, "g2");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(first.text, m, std::regex(
      R"(\{NET n CAPACITANCE (\S+)\} \{\{PIN 1 u1 ZN O 0.0 (\S+) 0.700\} \{PIN 2 u2 A I 0.0 (\S+) 0.613\}\} \{\} )"
      R"(\{\{RESISTOR \d+ 1 2 (\S+)\} \{CAPACITOR \d+ 1 0 (\S+)\} \{CAPACITOR \d+ 2 0 (\S+)\}\})")))
      << first.text;
  EXPECT_NEAR(std::stod(m[1]), cap, 1e-6 * cap);
  EXPECT_NEAR(std::stod(m[4]), kRs * len / width, 1e-9);
  EXPECT_NEAR(std::stod(m[5]), cap / 2, 1e-6 * cap);
  EXPECT_NEAR(std::stod(m[6]), cap / 2, 1e-6 * cap);
  // The pins' nodes stand at their shapes' centres.
  EXPECT_NEAR(std::stod(m[2]), 0.2775, 0.001);
  EXPECT_NEAR(std::stod(m[3]), 1.14 + 0.1125, 0.001);
  // Asked again: the same elements under new numbers, counted on.
  EXPECT_EQ(second.shape, first.shape);
  ASSERT_EQ(first.numbers.size(), 3u);
  ASSERT_EQ(second.numbers.size(), 3u);
  EXPECT_GT(second.numbers[0], first.numbers[0]);
  EXPECT_GT(second.numbers[1], first.numbers[2]);
}

// A wire that runs on past the load, nets without a driver, and a net whose
// routing grows or moves (and nets that come) after its first graph.
TEST_F(ParasiticsTest, GraphsOfStubsNetsWithoutDriversAndChangedRouting) {
  std::string stub = wire_def("u1");
  stub.replace(stub.find("( 2500 * )"), 10, "( 3400 * )");
  ztest::write_file(dir.file("stub.def"), stub);
  std::string inputs = wire_def("u1");
  inputs.replace(inputs.find("( u1 ZN )"), 9, "( u1 A )");
  inputs.replace(inputs.find("( 560 1200 )"), 12, "( 220 1200 )");
  ztest::write_file(dir.file("inputs.def"), inputs);
  // u2 moved right by 0.36 micron, its wire with it, and two nets more.
  std::string moved = wire_def("u1");
  moved.replace(moved.find("( 2280 0 )"), 10, "( 3000 0 )");
  moved.replace(moved.find("( 2500 * )"), 10, "( 3220 * )");
  moved.replace(moved.find("NETS 1 ;"), 8, "NETS 3 ;\n- a ( u1 A ) ;\n- b ( u2 ZN ) ;");
  ztest::write_file(dir.file("moved.def"), moved);
  ztest::write_file(dir.file("w.def"), wire_def("u1"));
  auto r = script("icread_lef " + tech + "\nicread_lef " + cells +
                 "\nicread_def -squareplus stub.def\nputs \"stub=[icnet parasitics -graph n]\"\n"
                 "icfree_ckt\nicread_def -squareplus inputs.def\nputs \"inputs=[icnet parasitics -graph n]\"\n"
                 "icfree_ckt\nicread_def -squareplus w.def\nputs \"before=[icnet parasitics -graph n]\"\n"
                 "icrouting addrect n metal1 {0.325 0.55 1.2 0.65}\nputs \"wider=[icnet parasitics -graph n]\"\n"
                 "icfree_ckt\nicread_def -squareplus moved.def\nputs \"after=[icnet parasitics -graph n]\"\n"
                 "puts \"third=[icnet parasitics -graph [icnet numnets]]\"\nexit\n",
             "w");
  // The piece past the load touches a pin on one side only: left out.
  EXPECT_THAT(r.out + r.err, testing::HasSubstr("WARNING[para_construct_graph]:Probable sliver generated on net:n (1)."));
  EXPECT_THAT(graph_line(r.out, "stub").shape, testing::HasSubstr("{{RESISTOR # 1 2 4.75} "));
  // Two loads and no driver: nothing numbered.
  EXPECT_THAT(r.out + r.err, testing::HasSubstr("ERROR[parasitics_graph]:No driver found on net:n (1)\n"
                                        "Parasitic extraction is impossible.\n"));
  EXPECT_EQ(graph_line(r.out, "inputs").text, "{NET n CAPACITANCE 0.0} {} {} {}");
  // The moved wire is measured anew: 0.36 micron longer.
  EXPECT_THAT(graph_line(r.out, "before").shape, testing::HasSubstr("{{RESISTOR # 1 2 4.75} "));
  // A rectangle 0.1 wide laid over the wire between the pins in the same
  // run: the graph is made again, of the wider wire.
  const double wide_cap = 0.875 * 0.1 * kCa + 2 * (0.875 + 0.1) * kCe;
  GraphReport wider = graph_line(r.out, "wider");
  EXPECT_THAT(wider.shape, testing::HasSubstr("{{RESISTOR # 1 2 3.325} "));
  EXPECT_THAT(wider.text, testing::StartsWith("{NET n CAPACITANCE "));
  std::smatch cap;
  ASSERT_TRUE(std::regex_search(wider.text, cap, std::regex(R"(CAPACITANCE (\S+)\})")));
  EXPECT_NEAR(std::stod(cap[1]), wide_cap, 1e-6 * wide_cap);
  GraphReport after = graph_line(r.out, "after");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(after.text, m, std::regex(R"(\{RESISTOR \d+ 1 2 (\S+)\})"))) << after.text;
  EXPECT_NEAR(std::stod(m[1]), kRs * (1.56 - 0.325) / 0.07, 1e-9);
  // A net past the count of the first graph: a pin and no routing.
  EXPECT_THAT(r.out, testing::HasSubstr("third={NET "));
}

// ngspice solves each two-pin net's graph of the routed gcd: the resistance
// from driver to load it finds lies near the extraction's path resistance
// (within half of it, the median within 20%: the two cut the wires apart
// differently, the graph counting each connection region and via landing
// by its own squares), and the capacitors sum to the net's capacitance.
TEST_F(GcdParasiticsTest, NgspiceSolvesTheGraphsOfTwoPinNets) {
  if (ztest::installed("/usr/bin/ngspice").empty()) GTEST_SKIP() << "ngspice is not installed";
  auto r = routed(def,
                  "set f [open graphs.txt w]\nfor {set i 1} {$i <= [icnet numnets]} {incr i} {\n"
                  "  set p [icnet parasitics $i]\n  if {[llength $p] != 1} continue\n"
                  "  puts $f \"net $i\"\n  puts $f \"graph [icnet parasitics -graph $i]\"\n"
                  "  puts $f \"path $p\"\n}\nclose $f",
                  "gcd");
  ASSERT_TRUE(exists("graphs.txt")) << r.out;
  auto k = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/convox/graph_spice.py", "graphs.txt"}, {},
                      dir.path());
  ASSERT_EQ(k.status, 0) << k.out << k.err;
  std::istringstream in(k.out);
  std::vector<double> ratios;
  for (std::string word, net; in >> word >> net;) {
    double spice, path, caps, total;
    in >> spice >> path >> caps >> total;
    SCOPED_TRACE(net);
    EXPECT_GT(spice, 0);
    EXPECT_NEAR(spice, path, 0.5 * path);
    EXPECT_NEAR(caps, total, 1e-6 * total);
    ratios.push_back(spice / path);
  }
  ASSERT_GE(ratios.size(), 100u);
  std::sort(ratios.begin(), ratios.end());
  const double median = ratios[ratios.size() / 2];
  EXPECT_GT(median, 0.8);
  EXPECT_LT(median, 1.1);
}

// The nets of one driver and several loads: ngspice finds each load wired
// to the driver through the graph's resistors (a load the numbering left
// off would float), at a resistance near the extraction's path resistance.
TEST_F(GcdParasiticsTest, NgspiceReachesEveryLoadOfTheGraphsOfManyPinNets) {
  if (ztest::installed("/usr/bin/ngspice").empty()) GTEST_SKIP() << "ngspice is not installed";
  auto r = routed(def,
                  "set f [open graphs.txt w]\nfor {set i 1} {$i <= [icnet numnets]} {incr i} {\n"
                  "  set p [icnet parasitics $i]\n  if {[llength $p] < 2} continue\n"
                  "  puts $f \"net $i\"\n  puts $f \"graph [icnet parasitics -graph $i]\"\n"
                  "  puts $f \"path $p\"\n}\nclose $f",
                  "gcd");
  ASSERT_TRUE(exists("graphs.txt")) << r.out;
  auto k = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/convox/graph_spice.py", "graphs.txt",
                       "--loads"},
                      {}, dir.path());
  ASSERT_EQ(k.status, 0) << k.out << k.err;
  std::istringstream in(k.out);
  std::vector<double> ratios;
  std::set<std::string> nets;
  for (std::string word, net, inst, pin; in >> word >> net >> inst >> pin;) {
    double spice, path;
    in >> spice >> path;
    SCOPED_TRACE(net + " " + inst + " " + pin);
    EXPECT_GT(spice, 0);
    ASSERT_GT(path, 0);  // the extraction reports the pair too
    ratios.push_back(spice / path);
    nets.insert(net);
  }
  ASSERT_GE(nets.size(), 50u);
  std::sort(ratios.begin(), ratios.end());
  // The extraction keeps the pair's path of largest Elmore value, which
  // may run through other tiles than the graph's tree: near, not equal.
  EXPECT_GT(ratios.front(), 0.2);
  EXPECT_LT(ratios.back(), 1.5);
  const double median = ratios[ratios.size() / 2];
  EXPECT_GT(median, 0.8);
  EXPECT_LT(median, 1.1);
}

}  // namespace
