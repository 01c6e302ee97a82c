// The verifier in the router program: the generated design routed, written,
// restored and checked as it stands, then a copy of its routing file with a
// wire of one net laid over another's and a wire thinner than its layer's
// width; and the notches of the routed design filled.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <vector>
#include <sstream>
#include <string>

#include "gcd_files.h"
#include "generated_design.h"
#include "klayout_runs.h"
#include "testsupport.h"

namespace {

class VerifyProgram : public GeneratedDesignProgram {
 protected:
  void antenna_fixture();
};

int count_of(const std::string &s, const std::string &what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
  return n;
}

TEST_F(VerifyProgram, RoutedDesignIsCleanAndSeededFaultsAreFound) {
  generate();
  std::string out = script("icmaze_prerouter\nicoutput -nonotch\n");
  std::string routing = file("d.rte");
  ASSERT_NE(routing.find(" - n1\n  + ROUTED\t"), std::string::npos) << out;
  // Over n0's M2 trunk, and 0.1 thick on M1 (0.2 wide).
  std::string seeded = routing;
  seeded.replace(seeded.find(" - n1\n  + ROUTED\t"), 16,
                 " - n1\n  + ROUTED\tRECT M2 ( 27350 5000 ) ( 27550 5200 )\n\tRECT M1 ( 10000 20000 ) ( 12000 20100 )\n\t");
  ztest::write_file(dir.file("seeded.rte"), seeded);
  out = script(
      "icrestore d.rte\nputs \"clean:[icverify]\"\nputs \"bool:[icverify -bool]\"\n"
      "icrestore seeded.rte\nputs \"nets:[icverify -routes]\"\nputs \"full:[icverify]\"\n"
      "puts \"quiet:<[icverify -quiet]>\"\nputs \"switch:[icreport_errors]\"\n"
      "catch {icrestore -help}\n");
  EXPECT_NE(out.find("[icrestore]:Restoring routing from d.rte...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("clean:No design rule violations were detected.\nbool:0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("nets:1 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR[verify_spacing]:nets: n1 (2) & n0 (1) xdist:-0.20000 ydist:0 layer:M2\n"
                     "           position:(27.35000,5) (27.55000 5.20000)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("ERROR[verify_width]:net:2 layer:M1 width:2 height:0.10000 min_width:0.20000\n"
                     "           position:(10,20) (12 20.10000)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("full:ERROR:design rule violations were detected.\nquiet:<>\n"), std::string::npos) << out;
  // The run's own report switch is off; icverify checks all the same and puts it back.
  EXPECT_NE(out.find("switch:0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR[icrestore]:Wrong # of args!\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Default file: d.rte\n"), std::string::npos) << out;
}

// The routed design's same-net gaps (a via pad beside a pin) are found and
// filled: by the whole-design form all of them, with no new violation; by
// the layer form for one net those of that net on that layer, the others
// left as they were.  (Nets of three pins: on the two-pin design the
// negotiating router's routes leave no gap.)
TEST_F(VerifyProgram, NotchFillClosesSameNetGaps) {
  generate({"--pins", "3"});
  std::string out = script("icmaze_prerouter\nicoutput -nonotch d.rte\n");
  const char *check = "icreport_errors intraspace on\nputs \"== [icverify -routes]\"\nputs [icverify]\n";
  std::string before = script(std::string("icrestore d.rte\n") + check);
  const std::string kGap = "ERROR[verify_samenet_interspace]";
  const int notches = count_of(before, kGap);
  ASSERT_GT(notches, 0) << out << before;
  // The net (by index) and the layer of the first gap found.
  const std::string first = before.substr(before.find(kGap), before.find('\n', before.find(kGap)) - before.find(kGap));
  const size_t open = first.find(" (") + 2, on = first.find("layer:") + 6;
  const std::string net = first.substr(open, first.find(')', open) - open);
  const std::string layer = first.substr(on, first.find_first_of(" \n", on) - on);
  auto gaps_of_net = [&](const std::string &s) {
    int n = 0;
    for (size_t at = s.find(kGap); at != std::string::npos; at = s.find(kGap, at + 1)) {
      const std::string line = s.substr(at, s.find('\n', at) - at);
      n += line.find(" (" + net + ") ") != std::string::npos && line.find("layer:" + layer) != std::string::npos;
    }
    return n;
  };
  for (const std::string &fill : {std::string("icnotchfill all"), "icnotchfill layer " + layer + " -net " + net}) {
    SCOPED_TRACE(fill);
    const bool all = fill == "icnotchfill all";
    std::string after = script("icrestore d.rte\n" + fill + "\n" + check + "icoutput -nonotch filled.rte\n");
    EXPECT_EQ(gaps_of_net(after), 0) << after;
    EXPECT_EQ(count_of(after, kGap), all ? 0 : notches - gaps_of_net(before)) << after;
    EXPECT_EQ(count_of(after, "ERROR[verify_spacing]"), count_of(before, "ERROR[verify_spacing]")) << after;
    EXPECT_EQ(count_of(after, "ERROR[verify_width]"), count_of(before, "ERROR[verify_width]")) << after;
    if (all) EXPECT_NE(after.find("No design rule violations were detected."), std::string::npos) << after;
    // The fill is in the written routing.
    EXPECT_NE(file("filled.rte"), file("d.rte"));
  }
  out = script("icrestore d.rte\ncatch {icnotchfill layer M1 -net nosuch} e\nputs \"<$e>\"\n");
  EXPECT_NE(out.find("ERROR[icnotchfill]:Could not find net:nosuch\n"), std::string::npos) << out;
}

// The generated design with antenna figures: every terminal a gate of 0.1
// square microns but net n1's first, a driver; ratios of 10 on M1 and M2.
void VerifyProgram::antenna_fixture() {
  generate();
  std::string par = file("d.par");
  par.replace(par.find("ENDRULES"), 8, "ANTENNAAREARATIO M1 10\nANTENNAAREARATIO M2 10\nENDRULES");
  ztest::write_file(dir.file("d.par"), par);
  std::string lib = file("d.lib");
  const std::string pt = "MODEL PT TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 1) (1 1) (1 0)\n";
  const std::string port = "  PORT A RECT (0.3 0.3) (0.7 0.7) LAYER M1";
  lib.replace(lib.find(pt), pt.size() + 8 + port.size() + 1,
              pt + "PIN A I\n" + port + " GATE_AREA 0.1\nENDVERSION\nENDMODEL\n" + "MODEL PD TYPE HARDCELL\nVERSION v0\n"
                  "BOUNDARY (0 0) (0 1) (1 1) (1 0)\nPIN A O\n" + port + " DIFFUSION_AREA 0.5\n");
  ztest::write_file(dir.file("d.lib"), lib);
  for (const char *name : {"d.ckt", "d.pl1"}) {
    std::string text = file(name);
    size_t at = text.find("t1_0 PT");
    if (at == std::string::npos) at = text.find("INSTANCE t1_0 PT") + 9;
    text.replace(at + 5, 2, "PD");
    ztest::write_file(dir.file(name), text);
  }
}

// The routed fixture with antenna figures: every terminal a gate of 0.1
// square microns but net n1's first, a driver; ratios of 10 on M1 and M2.
// The nets reach no driver and are reported layer by layer; n1's gate
// meets its driver through M2 only, so it is reported on M1 alone.  The
// icantenna statistics, the highest layer on n1's paths, and a negative
// default refused.
TEST_F(VerifyProgram, AntennaFiguresOfTheRoutedFixture) {
  antenna_fixture();
  std::string out = script("icmaze_prerouter\nicoutput -nonotch\n");
  ASSERT_NE(file("d.rte").find(" - n1\n  + ROUTED\t"), std::string::npos) << out;
  out = script(
      "icrestore d.rte\nputs \"off:[icverify]\"\nicreport_errors antenna on\nputs \"on:[icverify]\"\n"
      "puts \"input:[icantenna input]\"\nputs \"one:[icantenna input n1]\"\n"
      "puts \"max:[icantenna max_layer n1]\"\nputs \"gate:[icantenna max_layer t1_1 A]\"\n"
      "puts \"driver:[icantenna max_layer t1_0 A]\"\nputs \"none:[icantenna max_layer n0]\"\n"
      "puts \"code:[catch {icantenna default_gate_area -1} e] $e\"\nputs \"kept:[icantenna default_gate_area]\"\n"
      "puts \"code:[catch {icantenna max_layer nosuch}]\"\ncatch {icantenna -help}\n");
  EXPECT_NE(out.find("off:No design rule violations were detected.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("on:ERROR:design rule violations were detected.\n"), std::string::npos) << out;
  EXPECT_GE(count_of(out, "ERROR[verify_antenna]:net:n0 (1) ratio:"), 1) << out;
  // Both gates of a net meet on M2: its metal there counts against both.
  EXPECT_NE(out.find(" gate area:0.2000000000 required:10 layer:M2\n"), std::string::npos) << out;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("ERROR[verify_antenna]:net:n1 (2)", 0) == 0)
      EXPECT_NE(line.find(" gate area:0.1000000000 required:10 layer:M1"), std::string::npos) << line;
  EXPECT_NE(out.find("input:unknown_pins 0 driver_pins 1 pins_with_gate_area 9 pins_with_diffusion_area 1\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("one:unknown_pins 0 driver_pins 1 pins_with_gate_area 1 pins_with_diffusion_area 1\n"),
            std::string::npos)
      << out;
  const size_t max = out.find("max:"), gate = out.find("gate:");
  ASSERT_NE(max, std::string::npos);
  ASSERT_NE(gate, std::string::npos);
  EXPECT_TRUE(out[max + 4] == '1' || out[max + 4] == '2') << out;
  EXPECT_EQ(out[gate + 5], out[max + 4]) << out;
  EXPECT_NE(out.find("driver:0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("WARNING[antenna_max_layer]:No driver found on net:1\nAntenna processing impossible.\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("none:0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("code:1 Default gate area may not be negative.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("kept:0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("code:1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR[icantenna]:Could not find net:nosuch\n"), std::string::npos) << out;
  EXPECT_NE(out.find("icantenna update_defaults [<net>] : updates any pin"), std::string::npos) << out;
}

// gcd's routed DEF (without its supply wiring) restored into the router
// with the native files the translator writes from the LEF (their rules
// hold the spacing tables) and checked as it stands, then a copy with
// violations seeded into two nets (tests/tools/seed_violations.py);
// the KLayout rules deck and net check run on the same files.  As it
// stands both find nothing but where their rules differ: the stack rule of
// adjacent cut layers (same-net cuts that overlap must be exactly stacked;
// the deck has no such rule) and the cut spacing, which the router measures
// in x and y and the deck as the distance of the corners.  Each seed is
// found at its place and nothing more (the wide metal by the spacing check
// too), but for the end off the manufacturing grid: the router's restore
// puts every corner on its grid, so its grid check (on here) finds nothing
// there, where the deck does.  The deck merges the metal of all
// nets and of the cells' obstructions, so the overlap of two nets, a wire
// over an obstruction and one over another net's pin are the net check's
// shorts.
struct Box {
  double x1, y1, x2, y2;
};

bool near(const Box &s, const Box &b) {
  const double m = 0.2;
  return b.x1 < s.x2 + m && s.x1 - m < b.x2 && b.y1 < s.y2 + m && s.y1 - m < b.y2;
}

// Each printed finding: its routine, its first line and its first position
// (of a keepout, the keepout's).
struct Finding {
  std::string routine, text;
  Box at;
};

std::vector<Finding> findings(const std::string &out) {
  std::vector<Finding> found;
  std::istringstream in(out);
  Finding f;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ERROR[verify", 0) == 0) {
      f = {line.substr(6, line.find(']') - 6), line, {}};
      if (f.routine != "verify_keepouts") continue;
    }
    Box &b = f.at;
    const size_t keepout = f.routine == "verify_keepouts" ? f.text.find("corrupted at (") : std::string::npos;
    if (keepout != std::string::npos &&
        sscanf(f.text.c_str() + keepout, "corrupted at (%lf %lf) (%lf %lf)", &b.x1, &b.y1, &b.x2, &b.y2) == 4) {
      found.push_back(f);
      f.routine.clear();
    } else if (!f.routine.empty() &&
               sscanf(line.c_str(), "           position:(%lf,%lf) (%lf %lf)", &b.x1, &b.y1, &b.x2, &b.y2) == 4) {
      found.push_back(f);
      f.routine.clear();
    }
  }
  return found;
}

// A finding of a rule that the deck does not share.
bool rules_differ(const Finding &f) {
  if (f.routine == "verify_samenet")
    return f.text.find("layer1:via2 layer2:via3") != std::string::npos ||
           f.text.find("layer1:via3 layer2:via2") != std::string::npos;
  if (f.routine != "verify_diffnet_spacing") return false;
  double dx = 0, dy = 0;
  const size_t at = f.text.find("xdist:");
  return at != std::string::npos && sscanf(f.text.c_str() + at, "xdist:%lf ydist:%lf", &dx, &dy) == 2 && dx > 0 &&
         dy > 0 && dx * dx + dy * dy >= 0.16 * 0.16;
}

#ifdef CONVOX
TEST_F(VerifyProgram, GcdAsItStandsAndSeeded) {
  const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
  write_gcd_files(dir);
  // The native files of the design without its routing, which the DEFs
  // then bring.
  std::string bare = ztest::read_file(dir.file("gcd.def"));
  const size_t from = bare.find("\nNETS "), to = bare.find("\nEND NETS");
  bare = bare.substr(0, from) +
         std::regex_replace(bare.substr(from, to - from), std::regex(R"(\s*\+ ROUTED[^;]*)"), " ") + bare.substr(to);
  ztest::write_file(dir.file("bare.def"), bare);
  ztest::run({"/bin/mkdir", "-p", dir.file("icdir/tcl/translate")});
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, dir.file("icdir/tcl/translate/init.tcl")});
  ztest::write_file(dir.file("t.tcl"), "icread_lef " + data + "Nangate45_tech.lef\nicread_lef -model_obs wire " + data +
                                           "Nangate45_stdcell.lef\nicread_def bare.def\nicwrite_ic gcd\n"
                                           "icwrite_placement gcd.pl1\n");
  ztest::RunResult native = ztest::run({CONVOX, "-Q", "-d", "t.tcl", "gcd"}, {{"ICDIR", dir.file("icdir")}}, dir.path());
  ASSERT_EQ(native.status, 0) << native.out << native.err;
  ztest::RunResult seeding = ztest::run({"/usr/bin/env", "python3", std::string(TEST_SOURCE_DIR) + "/tools/seed_violations.py",
                                          dir.file("gcd.def"), dir.file("seeded.def"), "_000_", "_001_"});
  ASSERT_EQ(seeding.status, 0) << seeding.err;
  std::vector<std::pair<std::string, Box>> seeds;
  std::istringstream list(seeding.out);
  for (std::string line; std::getline(list, line);) {
    char kind[32], layer[32];
    Box s;
    if (sscanf(line.c_str(), "seed %31s %31s %lf %lf %lf %lf", kind, layer, &s.x1, &s.y1, &s.x2, &s.y2) == 6)
      seeds.push_back({kind, s});
  }
  ASSERT_EQ(seeds.size(), 9u) << seeding.out;
  // The nets that the net mode names come last, as "routes <indices>".
  auto check = [&](const std::string &file) {
    ztest::write_file(dir.file("s.tcl"), "icreport_errors intraspace on\nicreport_errors offgrid on\nicrestore " + file +
                                             "\nputs [icverify]\nputs \"routes [icverify -routes]\"\n"
                                             "puts \"offtile [icgeometry intersect LAYER metal1 {0.8 28.9 1 29.1}]\"\n"
                                             "foreach n {_000_ _001_ _040_} {puts \"net $n [icnet index $n]\"}\n");
    ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "s.tcl", "gcd"}, {{"ICDIR", dir.file("icdir")}}, dir.path());
    return r.out + r.err;
  };
  const std::string stands = check("gcd.def"), seeded = check("seeded.def");
  auto routes = [](const std::string &out) {
    std::set<std::string> nets;
    const size_t at = out.find("\nroutes ");
    std::istringstream in(out.substr(at + 8, out.find('\n', at + 1) - at - 8));
    for (std::string n; in >> n;) nets.insert(n);
    return nets;
  };
  // Beyond those of the rules that differ, the seeded nets and only those.
  std::set<std::string> added = routes(seeded), seeded_nets;
  for (const std::string &n : routes(stands)) added.erase(n);
  for (const char *net : {"_000_", "_001_", "_040_"}) {
    const size_t at = seeded.find(std::string("\nnet ") + net + " ");
    ASSERT_NE(at, std::string::npos) << seeded;
    seeded_nets.insert(seeded.substr(at + 6 + strlen(net), seeded.find('\n', at + 1) - at - 6 - strlen(net)));
  }
  EXPECT_EQ(added, seeded_nets) << seeded;
  std::vector<Finding> before = findings(stands);
  EXPECT_FALSE(before.empty()) << stands;
  for (const Finding &f : before) EXPECT_TRUE(rules_differ(f)) << f.text;
  const std::map<std::string, std::string> routine = {
      {"spacing", "verify_spacing"},      {"short", "verify_spacing"},      {"notch", "verify_samenet_interspace"},
      {"cut", "verify_samenet"},          {"narrow", "verify_width"},       {"obstruction", "verify_keepouts"},
      {"pinshort", "verify_spacing"},     {"wide", "verify_wide_wires"},    {"offgrid", "verify_grid"}};
  // The end off the grid comes back on it: 0.902 is 0.9.
  EXPECT_NE(seeded.find("\nofftile {LAYER metal1 {0.165 28.965 0.900 29.035} METAL NET "), std::string::npos) << seeded;
  std::vector<Finding> after = findings(seeded);
  // Each found from both of its shapes, the short twice; the narrow wire
  // and the obstruction once; the wide metal by the wide-wire and the
  // spacing check from its wide shape.
  EXPECT_EQ(after.size(), before.size() + 14) << seeded;
  for (const Finding &f : after) {
    bool placed = rules_differ(f);
    for (const auto &[kind, box] : seeds) placed |= near(box, f.at);
    EXPECT_TRUE(placed) << f.text;
  }
  for (const auto &[kind, box] : seeds) {
    int hits = 0;
    for (const Finding &f : after) hits += f.routine == routine.at(kind) && near(box, f.at);
    if (kind == "offgrid")
      EXPECT_EQ(hits, 0) << seeded;
    else
      EXPECT_GE(hits, 1) << kind << "\n" << seeded;
  }

  std::string klayout = ztest::run({"/bin/sh", "-c", "command -v klayout"}).out;
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  klayout = klayout.substr(0, klayout.find('\n'));
  const std::string lefs = data + "Nangate45_tech.lef," + data + "Nangate45_stdcell.lef";
  // The deck on both files and the net check on the seeded one.
  const std::string tools = std::string(TEST_SOURCE_DIR) + "/tools";
  auto deck = [&](const std::string &file) {
    return ztest::KlayoutRun{tools + "/lef_rules.drc", {{"lef", lefs}, {"def", dir.file(file)}, {"boxes", "1"}}};
  };
  const std::vector<ztest::RunResult> judged = ztest::klayout_runs(
      klayout,
      {deck("gcd.def"), deck("seeded.def"),
       {tools + "/net_check.rb", {{"lef", lefs}, {"def", dir.file("seeded.def")}, {"nets", "_000_,_001_,_040_"}}}});
  EXPECT_EQ(judged[0].out.find("at "), std::string::npos);
  EXPECT_NE(judged[0].out.find("\ndone\n"), std::string::npos) << judged[0].out << judged[0].err;
  const std::string marked = judged[1].out;
  std::map<std::string, int> by_seed;
  std::istringstream in(marked);
  for (std::string line; std::getline(in, line);) {
    char rule[64];
    Box m;
    if (sscanf(line.c_str(), "at %63s %lf %lf %lf %lf", rule, &m.x1, &m.y1, &m.x2, &m.y2) != 5) continue;
    bool placed = false;
    for (const auto &[kind, box] : seeds)
      if (near(box, m)) placed = true, by_seed[kind]++;
    EXPECT_TRUE(placed) << line;
  }
  for (const char *kind : {"spacing", "notch", "cut", "narrow", "wide"})
    EXPECT_EQ(by_seed[kind], 1) << kind << "\n" << marked;
  EXPECT_EQ(by_seed["offgrid"], 2) << marked;  // each corner of the wire's end
  for (const char *kind : {"short", "obstruction", "pinshort"}) EXPECT_EQ(by_seed[kind], 0) << kind << "\n" << marked;
  // NET_A touches NET_B, the obstruction and _040_'s pin, each once; as it
  // stands the routers' own checks find gcd's nets free of shorts.
  const std::string touched = judged[2].out;
  EXPECT_EQ(count_of(touched, " shorts 3 touches OBS:_351_,_001_,_040_\n"), 1) << touched;
  EXPECT_EQ(count_of(touched, " shorts 1 touches _000_\n"), 2) << touched;
}

#endif
// icantenna route on the fixture: n1's gate, reported on M1, has the M1
// wire before its M2 cut off and bridged through M2; the check then finds
// n1 no more, the nets without a driver are left as they were (with the
// driver warnings), and no spacing or width finding comes.  A repair that
// finds no place leaves the routing as it was: with M2 taken by an
// obstruction over the whole design nothing changes.
TEST_F(VerifyProgram, AntennaRouteBridgesTheGatesLowerMetalThroughTheUpperLayer) {
  antenna_fixture();
  const std::string routed = script("icmaze_prerouter\nicoutput -nonotch\n");
  ASSERT_NE(file("d.rte").find(" - n1\n  + ROUTED\t"), std::string::npos) << routed;
  const std::string check = "puts \"open:<[icnet status -names -quiet]>\"\nputs [icverify]\n";
  const std::string before = script("icrestore d.rte\nicreport_errors antenna on\n" + check);
  const std::string after = script("icrestore d.rte\nicreport_errors antenna on\nputs \"route:[icantenna route]\"\n"
                                   "icoutput -nonotch fixed.rte\n" + check);
  const std::string out = before + after;
  EXPECT_NE(before.find("ERROR[verify_antenna]:net:n1 (2)"), std::string::npos) << out;
  EXPECT_NE(after.find("route:1\n"), std::string::npos) << out;
  EXPECT_EQ(after.find("ERROR[verify_antenna]:net:n1 (2)"), std::string::npos) << out;
  EXPECT_NE(after.find("WARNING[antroute_build_graph]:No driver found on net:n0 (1)\nAntenna processing impossible.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(count_of(after, "ERROR[verify_antenna]:net:n0 (1)"), count_of(before, "ERROR[verify_antenna]:net:n0 (1)"));
  for (const char *kind : {"ERROR[verify_spacing]", "ERROR[verify_width]", "ERROR[verify_samenet"})
    EXPECT_EQ(count_of(after, kind), count_of(before, kind)) << kind << "\n" << out;
  EXPECT_NE(file("fixed.rte"), file("d.rte"));
  // Every net stays connected.
  EXPECT_NE(before.find("open:<>\n"), std::string::npos) << out;
  EXPECT_NE(after.find("open:<>\n"), std::string::npos) << out;
}

// With M2 an obstruction wherever it is free near n1's gate, n1's cut finds
// no place on M2 to bridge it: the planes are tile for tile as before and the check
// still finds n1.  icantenna fix repairs the one place it is given, as
// route does, does nothing over space, and refuses words it cannot read.
TEST_F(VerifyProgram, AFailedAntennaRerouteLeavesThePlanesAsTheyWere) {
  antenna_fixture();
  const std::string routed = script("icmaze_prerouter\nicoutput -nonotch\n");
  ASSERT_NE(file("d.rte").find(" - n1\n  + ROUTED\t"), std::string::npos) << routed;
  probes = "load " PLANE_PROBE " Planeprobe\n";
  std::string out = script(
      "icrestore d.rte\nicreport_errors antenna on\nprobe_block 2 17 12 40 31\nset before [probe_planes]\n"
      "puts \"route:[icantenna route]\"\nputs \"same:[expr {$before eq [probe_planes]}] [llength [split $before \\n]]\"\n"
      "puts [icverify]\n");
  EXPECT_NE(out.find("route:1\nsame:1 "), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR[verify_antenna]:net:n1 (2)"), std::string::npos) << out;
  out = script(
      "icrestore d.rte\nicreport_errors antenna on\nset before [probe_planes]\n"
      "puts \"space:<[icantenna fix n1 M1 {0 0 0.1 0.1}]> [expr {$before eq [probe_planes]}]\"\n"
      "puts \"graph:<[icantenna graph n1]> [catch {icantenna graph}]\"\n"
      "puts \"fix:<[icantenna fix n1 M1 {2.9 21.3 3.5 21.7}]> [expr {$before eq [probe_planes]}]\"\nputs [icverify]\n"
      "foreach words {{n1 M1} {n1 M9 {0 0 1 1}} {n1 M1 {0 0 1}} {n1 M1 {1 1 0 0}}} {\n"
      "  puts \"code:[catch {icantenna fix {*}$words}]\"\n}\n");
  EXPECT_NE(out.find("space:<> 1\ngraph:<> 1\nfix:<> 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR[icantenna]:Wrong number of arguments to icantenna graph command\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR[verify_antenna]:net:n1 (2)"), std::string::npos) << out;
  EXPECT_EQ(count_of(out, "code:1\n"), 4) << out;
  for (const char *message : {"ERROR[icantenna]:Wrong number of arguments to icantenna fix command\n",
                              "ERROR[icantenna]:layer [M9] is invalid or out of bounds #layers:3\n",
                              "ERROR[icantenna]:number of coordinates specified:3 does not equal 4.\n",
                              "ERROR[icantenna]:Improperly specified area.\n"})
    EXPECT_NE(out.find(message), std::string::npos) << message << out;
}

// gcd with antenna figures in copies of its LEF and native files
// (tests/tools/seed_antenna.py): every input a gate, every output a driver.
// At the script's ratios neither the router's check nor the deck's antenna
// rules find anything on gcd as it stands, and both find the long metal1
// wire seeded on a gate at its place, on metal1, and nothing more.  At a
// ratio of 40 on every layer gcd as it stands has findings on several
// layers: both find them on the same layers, each of the router's (its
// component's root tile) inside a marker of the deck (the metal of the
// net) on its layer.
TEST_F(VerifyProgram, AntennaOnGcdBesideTheDeck) {
  const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
  write_gcd_files(dir);
  auto figures = [&](std::vector<std::string> ratios) {
    std::vector<std::string> words = {"/usr/bin/env", "python3", std::string(TEST_SOURCE_DIR) + "/tools/seed_antenna.py",
                                      data + "Nangate45_tech.lef", data + "Nangate45_stdcell.lef", data + "nangate45.par",
                                      data + "nangate45.lib", dir.file("gcd.def"), dir.path()};
    words.insert(words.end(), ratios.begin(), ratios.end());
    ztest::RunResult r = ztest::run(words);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  Box seed{};
  ASSERT_EQ(sscanf(figures({}).c_str(), "seed antenna metal1 %lf %lf %lf %lf", &seed.x1, &seed.y1, &seed.x2, &seed.y2), 4);
  // The findings of the check, each with its layer, and the full output.
  struct Found {
    std::vector<std::pair<std::string, Finding>> antenna;
    size_t others = 0;
    std::string out;
  };
  auto check = [&](const std::string &file) {
    ztest::write_file(dir.file("a.tcl"), "icreport_errors antenna on\nicrestore " + file +
                                             "\nputs \"input:[icantenna input]\"\nputs [icverify]\n");
    ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "a.tcl", "gcd"}, {{"ICDIR", dir.file("icdir")}}, dir.path());
    Found f{{}, 0, r.out + r.err};
    for (const Finding &one : findings(f.out)) {
      if (one.routine != "verify_antenna") {
        f.others++;
        continue;
      }
      f.antenna.push_back({one.text.substr(one.text.rfind("layer:") + 6), one});
    }
    return f;
  };
  const Found stands = check("gcd.def"), seeded = check("seeded.def");
  EXPECT_NE(stands.out.find("input:unknown_pins 0 driver_pins 461 pins_with_gate_area 833 pins_with_diffusion_area 461\n"),
            std::string::npos)
      << stands.out;
  EXPECT_TRUE(stands.antenna.empty()) << stands.out;
  ASSERT_EQ(seeded.antenna.size(), 1u) << seeded.out;
  EXPECT_EQ(seeded.antenna[0].first, "metal1");
  EXPECT_NE(seeded.antenna[0].second.text.find("net:_208_ "), std::string::npos) << seeded.antenna[0].second.text;
  EXPECT_TRUE(near(seed, seeded.antenna[0].second.at)) << seeded.antenna[0].second.text;
  EXPECT_EQ(seeded.others, stands.others) << seeded.out;

  std::string klayout = ztest::run({"/bin/sh", "-c", "command -v klayout"}).out;
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  klayout = klayout.substr(0, klayout.find('\n'));
  // The deck's markers by layer.
  auto deck = [&](const std::string &file) {
    const std::string out = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/lef_rules.drc", "-rd",
                                        "lef=" + dir.file("tech.lef") + "," + dir.file("cells.lef"), "-rd",
                                        "def=" + dir.file(file), "-rd", "boxes=1", "-rd", "antenna_only=1"})
                                .out;
    EXPECT_NE(out.find("rule metal1.antenna "), std::string::npos) << out;
    EXPECT_NE(out.find("rule metal10.antenna "), std::string::npos) << out;
    EXPECT_NE(out.find("\ndone\n"), std::string::npos) << out;
    std::multimap<std::string, Box> marks;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      char rule[64];
      Box m;
      if (sscanf(line.c_str(), "at %63s %lf %lf %lf %lf", rule, &m.x1, &m.y1, &m.x2, &m.y2) == 5)
        marks.insert({std::string(rule), m});
    }
    return marks;
  };
  EXPECT_TRUE(deck("gcd.def").empty());
  const auto marked = deck("seeded.def");
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked.begin()->first, "metal1.antenna");
  EXPECT_TRUE(near(seed, marked.begin()->second));

  figures({"40", "40"});
  const Found low = check("gcd.def");
  const auto low_marks = deck("gcd.def");
  std::set<std::string> ours, theirs;
  for (const auto &[layer, f] : low.antenna) {
    ours.insert(layer + ".antenna");
    bool inside = false;
    for (auto [at, end] = low_marks.equal_range(layer + ".antenna"); at != end; ++at) {
      const Box &m = at->second;
      inside |= m.x1 - 1e-6 <= f.at.x1 && f.at.x2 <= m.x2 + 1e-6 && m.y1 - 1e-6 <= f.at.y1 && f.at.y2 <= m.y2 + 1e-6;
    }
    EXPECT_TRUE(inside) << f.text;
  }
  for (const auto &[rule, m] : low_marks) theirs.insert(rule);
  EXPECT_GE(ours.size(), 3u) << low.out;
  EXPECT_EQ(ours, theirs);
}

}  // namespace
