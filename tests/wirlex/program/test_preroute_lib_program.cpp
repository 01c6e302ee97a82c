// Library prerouting in the router program: the words of icpreroute_lib,
// the pin switches and the netlist command on the chip design, and cells of
// the Nangate 45 library prerouted alone with their pins in a given order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "command_table.h"
#include "klayout_runs.h"

namespace {

TEST_F(CommandTable, PrerouteLibWords) {
  run_rows("chip", {
      // A switch alone leaves no instance: its word is named.
      {"icpreroute_lib -feeds", "WARNING[icpreroute_lib]:Could not find instance:-feeds for prerouting.\n=1<>\n"},
      {"icpreroute_lib -grid 0.35 -offset 0.1",
       "[icpreroute_lib]:Grid set to 0.35000 offset:0.10000\n\n"
       "WARNING[icpreroute_lib]:Could not find instance:-grid for prerouting.\n=1<>\n"},
      {"icpreroute_lib nosuch -grid 0",
       "WARNING[icpreroute_lib]:Grid must be a positive number not:0. Ignored.\n"
       "WARNING[icpreroute_lib]:Could not find instance:nosuch for prerouting.\n=1<>\n"},
      {"icpreroute_lib u1 -pin_order", "ERROR[icpreroute_lib]:Missing argument to -pin_order.\n=1<>\n"},
      // -pin_ali is -pin_align, whose message names it -via_align.
      {"icpreroute_lib u1 -pin_ali", "ERROR[icpreroute_lib]:Missing argument to -via_align.\n=1<>\n"},
      {"icpreroute_lib u1 -forbidden_layers {M1 M9}",
       "ERROR[icpreroute_lib]:layer [M9] is invalid or out of bounds #layers:5\n=1<>\n"},
      {"icpreroute_lib u1 -pin_order {A nosuch}",
       "ERROR[preroute_pin_order]:Could not find pin:nosuch\nERROR[icpreroute_lib]:ERROR in specified pin order\n=1<>\n"},
      {"icpreroute_lib u1 -pin_order {a b}c", "=1<extra characters after close-brace>\n"},
      {"icpreroute_lib u1 -exact_pin_order {{A 1}}",
       "ERROR[icpreroute_lib]:Wrong number of pins:1 versus nets:5\n=1<>\n"},
      {"icpreroute_lib u1 -exact_pin_order {{A 1} {Z} {x 1} {y 1} {z 1}}",
       "ERROR[icpreroute_lib]:No enough arguments to exact pin order.\n=1<>\n"},
      {"icpreroute_lib u1 -exact_pin_order {{A 1 M9} {Z 1} {x 1} {y 1} {z 1}}",
       "ERROR[icpreroute_lib]:Layer [M9] is invalid or out of bounds ->0\n=1<>\n"},
      {"icpreroute_lib u1 -exact_pin_order {{A 1} {Z 2} {I 3} {O 4} {nosuch 5}}",
       "ERROR[icpreroute_lib]:Could not find pin:nosuch\n=1<>\n"},
  });
}

TEST_F(CommandTable, PinSwitchesAndNetlistWords) {
  run_rows("chip", {
      {"icroute_undersize_pins", "[icroute_undersize_pins]:Routing to undersize pins is disallowed.\n=0<0>\n"},
      {"icroute_undersize_pins on", "[icroute_undersize_pins]:Routing to undersize pins is allowed.\n=0<1>\n"},
      {"icroute_undersized_pins maybe", "=1<expected boolean value but got \"maybe\">\n"},
      {"icroute_undersize_pins", "[icroute_undersize_pins]:Routing to undersize pins is allowed.\n=0<1>\n"},
      {"icfix_undersize_pins update", "=0<>\n"},
      {"icfix_undersize_pins net", "=1<expected boolean value but got \"net\">\n"},
      {"icfix_undersize_pins net nosuch", "WARNING[icfix_undersize_pins]:Could not find net:nosuch\n=1<>\n"},
      {"icfix_undersize_pins net a", "=0<>\n"},
      {"icfix_undersized_pins 1", "[icfix_undersize_pins]:Undersized pins will automatically be fixed.\n=0<1>\n"},
      {"icfix_undersize_pins off", "[icfix_undersize_pins]:Undersize pins will not be fixed.\n=0<0>\n"},
      // The router starts with the assignment off.
      {"icvirtual_pin_assign", "=0<0>\n"},
      {"icvirtual_pin_assign on", "=0<1>\n"},
      {"icvirtual_pin_assign off", "=0<0>\n"},
      {"icnetlist state", "=0<0>\n"},
      {"icnetlist is", "=0<0>\n"},
      // Refusals are failures, not empty answers.
      {"icnetlist uncontract", "ERROR[icnetlist]:icnetlist uncontract is not supported.\n=1<>\n"},
      {"icnetlist statement", "ERROR[icnetlist]:Unknown option to icnetlist command: statement\n=1<>\n"},
      {"icnetlist contract -noclean", "ERROR[icnetlist]:netlist is not contractable.\n=1<>\n"},
      {"icnetlist contract -bad", "ERROR[icnetlist]:Unknown argument to icnetlist contract command:-bad\n=1<>\n"},
      {"icnetlist is_contractable", "=0<0>\n"},
      {"icnetlist contract -clean x",
       "ERROR[icnetlist]:Wrong # of args!\n"
       "icnetlist contract [-retain_feeds|-no_retain_feeds] [-clean|-no_clean] - contract a netlist.\n"
       "   The option -retain_feeds keeps feedthrus as pins to be required.\n"
       "   The option -no_retain_feeds does not require feedthrus as determined by the global router.\n"
       "   The default is to retain feedthrus from the global router.\n"
       "   The option -clean cleans the database immediately to remove an dangling feedthru routing.\n"
       "   The option -no_clean omits the database clean step \n"
       "   The default is to clean the database after contraction.\n"
       "icnetlist is_contractable - returns whether netlist is contractable.\n"
       "icnetlist state - contract state.  Returns true if in contracted state; false otherwise\n"
       "icnetlist uncontract - uncontract a netlist.\n=1<>\n"},
      {"icdatabase Spacing", "ERROR[icdatabase]:Unknown option:Spacing\n=1<>\n"},
  });
}

// One cell of Nangate 45 placed alone, a net on each of its signal pins,
// in the router's native files (tests/tools/nangate45_to_native.py).
class CellPreroute : public ::testing::Test {
 protected:
  ztest::TempDir dir;

  void cell(const std::string &model, const std::vector<std::string> &pins) {
    std::string nets;
    for (const std::string &p : pins) nets += "- n" + p + " ( c " + p + " ) ;\n";
    ztest::write_file(dir.file("cell.def"),
                      "VERSION 5.8 ;\nDIVIDERCHAR \"/\" ;\nBUSBITCHARS \"[]\" ;\nDESIGN cell ;\n"
                      "UNITS DISTANCE MICRONS 2000 ;\nDIEAREA ( 0 0 ) ( 8360 5600 ) ;\n"
                      "ROW ROW_0 FreePDK45_38x28_10R_NP_162NW_34O 0 0 N DO 22 BY 1 STEP 380 0 ;\n"
                      "COMPONENTS 1 ;\n- c " + model + " + PLACED ( 0 0 ) N ;\nEND COMPONENTS\nNETS " +
                          std::to_string(pins.size()) + " ;\n" + nets + "END NETS\nEND DESIGN\n");
    const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
    ztest::RunResult r = ztest::run({"/usr/bin/env", "python3", std::string(TEST_SOURCE_DIR) + "/tools/nangate45_to_native.py",
                                     data + "nangate45.par", data + "Nangate45_stdcell.lef", dir.file("cell.def"),
                                     dir.file("full.lib"), dir.file("cell.ckt"), dir.file("cell.pl1")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The rules come from the parameter file alone.
    const std::string lib = ztest::read_file(dir.file("full.lib"));
    const size_t from = lib.find("RULES"), to = lib.find("ENDRULES");
    ASSERT_NE(to, std::string::npos);
    ztest::write_file(dir.file("cell.lib"), lib.substr(0, from) + lib.substr(lib.find('\n', to) + 1));
    ztest::write_file(dir.file("cell.par"), ztest::read_file(data + "nangate45.par"));
    ztest::run({"/bin/mkdir", "-p", dir.file("icdir/tcl/routing")});
    ztest::run({"/bin/cp", WIRLEX_INIT_TCL, dir.file("icdir/tcl/routing/init.tcl")});
  }
  ztest::RunResult script(const std::string &text) {
    ztest::write_file(dir.file("s.tcl"), text);
    return ztest::run({WIRLEX, "-n", "-d", "s.tcl", "cell"}, {{"ICDIR", dir.file("icdir")}}, dir.path());
  }
  // The pins of the "Pin port locations:" list, in their order of x.
  static std::string pins_by_x(const std::string &out) {
    std::vector<std::pair<double, std::string>> at;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("pin:", 0) != 0) continue;
      const size_t loc = line.find(" loc:");
      at.emplace_back(atof(line.c_str() + loc + 5), line.substr(4, line.find(' ') - 4));
    }
    std::sort(at.begin(), at.end());
    std::string names;
    for (const auto &[x, name] : at) names += name + " ";
    return names;
  }
};

// Every order is kept, and the routes to the positions are clean: a pin's
// column leaves the metal laid before it whole, and the flip-flop's Q
// stacks its via2 inside the box its via1 was narrowed to.
TEST_F(CellPreroute, PinsLeaveTheCellInTheOrderGiven) {
  struct Case {
    const char *model;
    std::vector<std::string> pins;
    const char *order;
  };
  const Case kCases[] = {
      {"INV_X1", {"A", "ZN"}, "A ZN"},
      {"INV_X1", {"A", "ZN"}, "ZN A"},
      {"NAND2_X1", {"A1", "A2", "ZN"}, "ZN A2 A1"},
      {"DFF_X1", {"D", "CK", "Q", "QN"}, "D CK Q QN"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.order);
    cell(c.model, c.pins);
    ztest::RunResult r = script(std::string("icpreroute_lib c -pin_order {") + c.order + "}\nputs [icverify]\n");
    EXPECT_EQ(pins_by_x(r.out + r.err), std::string(c.order) + " ") << r.err;
    EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr("Unable to connect"))) << r.err;
    EXPECT_THAT(r.out, ::testing::HasSubstr("No design rule violations were detected.")) << r.err;
  }
}

}  // namespace

namespace {

// Fixed positions: a pin at its x, and a feedthrough asked for as ICFD7,
// which is named by the process's counter: ICFD1, then ICFD2.
TEST_F(CellPreroute, ExactPositionsAndFeedthroughNames) {
  cell("INV_X1", {"A", "ZN"});
  ztest::RunResult r = script(
      "icpreroute_lib c -exact_pin_order {{A 0.095} {ICFD7 0.285}}\nputs \"nets [icnet numnets] [icnet name 3]\"\n"
      "puts [icverify]\nicpreroute_lib c -exact_pin_order {{A 0.095} {ICFD7 0.285} {ICFD1 0.285}}\n"
      "puts \"nets [icnet numnets] [icnet name 4]\"\n");
  EXPECT_THAT(r.out + r.err, ::testing::HasSubstr("pin:A net:1 loc:0.095\npin:ICFD1 net:3 loc:0.285\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("nets 3 ICFD1\nNo design rule violations were detected.\n")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("nets 4 ICFD2\n")) << r.out << r.err;
}

// The exhaustive search's feeds are numbered by the same counter: on
// NAND2_X1 it makes two (ICFD1, ICFD2, on the positions the pins may leave),
// and a feedthrough asked for by position afterwards is ICFD3; the other
// way round, the search's first feed follows the fixed one.  A feed keeps
// its place when the cell's pins are read again by the next prerouting.
TEST_F(CellPreroute, TheSearchAndFixedPositionsShareTheFeedCounter) {
  cell("NAND2_X1", {"A1", "A2", "ZN"});
  ztest::RunResult r = script(
      "icpreroute_lib c -enumerate -feeds\nputs \"feeds [lrange [icinstance pins c] 3 end]\"\nputs [icverify]\n"
      "icpreroute_lib c -exact_pin_order {{A1 0.07} {A2 0.285} {ZN 0.5} {ICFD1 0.285} {ICFD2 0.5} {ICFD7 0.19}}\n"
      "puts \"then [icnet name 6]\"\n");
  EXPECT_THAT(r.out, ::testing::HasSubstr("feeds {ICFD1 ICFD1} {ICFD2 ICFD2}\nNo design rule violations were detected.\n"))
      << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("then ICFD3\n")) << r.out << r.err;
  r = script(
      "icpreroute_lib c -exact_pin_order {{A1 0.07} {A2 0.285} {ZN 0.5} {ICFD7 0.19}}\n"
      "puts \"fixed [icnet name 4] <[icgeometry intersect LAYER metal2 {0.155 0.6 0.225 0.8}]>\"\n"
      "icpreroute_lib c -enumerate -feeds\nputs \"search [icnet name 5]\"\n"
      "puts \"kept <[icgeometry intersect LAYER metal2 {0.155 0.6 0.225 0.8}]>\"\n");
  EXPECT_THAT(r.out, ::testing::HasSubstr("fixed ICFD1 <{LAYER metal2 {0.155 0.560 0.225 0.840} METAL NET 4}>\n")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("search ICFD2\n")) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("kept <{LAYER metal2 {0.155 0.630 0.225 0.770} FEED PIN NET 4}>\n")) << r.out;
}

// A cell whose prerouting fails ends the run as a failure with
// -exit_on_fail, and the run goes on without it, the failed pin leaving
// no metal behind.  (NAND2_X1's pins in their own order leave A1
// unconnected today.)
TEST_F(CellPreroute, AFailingCellEndsTheRunWithExitOnFail) {
  cell("NAND2_X1", {"A1", "A2", "ZN"});
  ztest::RunResult go_on = script("icpreroute_lib c -pin_order {A1 A2 ZN}\nputs after\nputs [icverify]\n");
  ASSERT_THAT(go_on.err, ::testing::HasSubstr("Unable to connect pin:")) << go_on.err;
  EXPECT_THAT(go_on.out, ::testing::HasSubstr("\nafter\nNo design rule violations were detected.\n"));
  ztest::RunResult r = script("icpreroute_lib c -pin_order {A1 A2 ZN} -exit_on_fail\nputs after\n");
  EXPECT_NE(r.status, 0);
  EXPECT_THAT(r.err, ::testing::HasSubstr("ERROR[virtual_pin_assignment]:Prerouting of c failed.\n")) << r.err;
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("\nafter\n")));
}

}  // namespace

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The exhaustive search on two cells: the grid it sets itself, and the
// best state's routing, written as DEF by the translator, has no violation
// of KLayout's deck of the LEF rules and no open or short by KLayout's
// net check.
class ExhaustiveSearch : public CellPreroute {
 protected:
  void routes_cleanly(const char *model, const std::vector<std::string> &pins) {
    cell(model, pins);
    ztest::RunResult r = script("icpreroute_lib c -enumerate\nputs [icverify]\nicoutput -nopreprocess out.rte\n");
    EXPECT_THAT(r.out + r.err, HasSubstr("[preroute_enum_states]:Grid auto set to ")) << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr("ERROR[preroute_enum_states]"))) << r.err;
    EXPECT_THAT(r.out, HasSubstr("No design rule violations were detected.")) << r.out;
#ifdef CONVOX
    if (ztest::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
    const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
    ztest::run({"/bin/mkdir", "-p", dir.file("icdir/tcl/translate")});
    ztest::run({"/bin/cp", CONVOX_INIT_TCL, dir.file("icdir/tcl/translate/init.tcl")});
    ztest::write_file(dir.file("t.tcl"), "icread_lef " + data + "Nangate45_tech.lef\nicread_lef " + data +
                                             "Nangate45_stdcell.lef\nicread_def cell.def\nicread_routing out.rte\n"
                                             "icwrite_def -routing routed.def\n");
    ztest::RunResult t = ztest::run({CONVOX, "-Q", "-d", "t.tcl", "cell"}, {{"ICDIR", dir.file("icdir")}}, dir.path());
    ASSERT_EQ(t.status, 0) << t.out << t.err;
    const std::string lefs = data + "Nangate45_tech.lef," + data + "Nangate45_stdcell.lef";
    // The deck and the net check.
    const std::string tools = std::string(TEST_SOURCE_DIR) + "/tools";
    const std::vector<ztest::RunResult> runs = ztest::klayout_runs(
        ztest::installed("klayout"),
        {{tools + "/lef_rules.drc", {{"lef", lefs}, {"def", dir.file("routed.def")}}},
         {tools + "/net_check.rb", {{"lef", lefs}, {"def", dir.file("routed.def")}}}});
    const ztest::RunResult &deck = runs[0], &nets = runs[1];
    ASSERT_THAT(deck.out, HasSubstr("\ndone")) << deck.out << deck.err;
    EXPECT_FALSE(std::regex_search(deck.out, std::regex(R"(rule \S+ [1-9])"))) << deck.out;
    std::istringstream in(nets.out);
    int judged = 0;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("net ", 0) == 0) {
        judged++;
        EXPECT_THAT(line, HasSubstr(" parts 1 ")) << line;
        EXPECT_THAT(line, HasSubstr(" shorts 0")) << line;
      }
    EXPECT_EQ(judged, static_cast<int>(pins.size())) << nets.out << nets.err;
#endif
  }
};

TEST_F(ExhaustiveSearch, Nand2) { routes_cleanly("NAND2_X1", {"A1", "A2", "ZN"}); }
TEST_F(ExhaustiveSearch, Aoi21) { routes_cleanly("AOI21_X1", {"A", "B1", "B2", "ZN"}); }

// A search that finds no routable state (one grid position for three
// pins) fails the run with -exit_on_fail, and without it the run goes on
// with the alarm handler of before the search (none: SIGALRM not caught).
TEST_F(CellPreroute, AFailedSearchEndsTheRunAsAFailureAndLeavesNoAlarm) {
  cell("NAND2_X1", {"A1", "A2", "ZN"});
  ztest::RunResult r = script("icpreroute_lib c -enumerate -grid 10 -offset 0.07 -exit_on_fail\nputs after\n");
  EXPECT_NE(r.status, 0);
  EXPECT_THAT(r.err, HasSubstr("ERROR[preroute_enum_states]:No valid states.  Try changing grid size.\n")) << r.err;
  EXPECT_THAT(r.err, HasSubstr("ERROR[preroute_enum_states]:No valid routing.\n")) << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("\nafter\n")));
  ztest::RunResult go_on = script(
      "icpreroute_lib c -enumerate -grid 10 -offset 0.07\nforeach l [split [exec cat /proc/[pid]/status] \\n] {\n"
      "  if {[string match SigCgt:* $l]} { puts \"alarm caught [expr {([scan [lindex $l 1] %llx] >> 13) & 1}]\" }\n}\n");
  EXPECT_THAT(go_on.out, HasSubstr("alarm caught 0\n")) << go_on.out << go_on.err;
}

}  // namespace
