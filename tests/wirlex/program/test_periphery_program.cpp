// The router's connection orders and matched sets, cost regions, grid
// command, statistics, routability check and command summary, in the
// router program: on the chip design (nets a..e; instances u1..u3 in a row
// and the macro m1 below; routing layers M1..M3, cut layers V1 and V2), on
// gcd's routed DEF restored with the Nangate 45 native files and on the
// ISPD 2018 sample routed by the router, beside the DEF's own figures and
// KLayout's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "command_table.h"
#include "gcd_files.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

TEST_F(CommandTable, ConnectionOrdersAndMatchedSets) {
  run_rows("chip", {
      {"icnet order a {{{u1 Z} {u2 A} -width 0.4 -via_cost 2}}", "=0<{{u1 Z Z} {u2 A A} -width 0.40000 -via_cost 2.0}>\n"},
      {"icnet order a", "=0<{{u1 Z Z} {u2 A A} -width 0.40000 -via_cost 2.0}>\n"},
      // A failing order has dropped the old one and keeps the connects read
      // before the failure.
      {"icnet order a {{{u1 Z} {u2 A} -search_area {0 0 1}}}",
       "ERROR[icnet]:number of coordinates specified:3 does not equal 4.\n=1<>\n"},
      {"icnet order a", "=0<>\n"},
      {"icnet order a {{{u1 Z} {u2 A}} {{u1 Z} {u3 A}}}", "ERROR[icnet]:pin:(u3 A) is not a member of net:a 1\n=1<>\n"},
      {"icnet order a", "=0<{{u1 Z Z} {u2 A A}}>\n"},
      {"icnet order a {{{u1 Z} {u2 A}} {{u2 A}}}", "ERROR[icnet]:inccorect number of items in connect list.\n=1<>\n"},
      {"icnet order a {{{u1 Z} {u2 A} -search_area {5 0 1 1}}}", "ERROR[icnet]:Improperly specified area.\n=1<>\n"},
      {"icnet order a {{{u1 Z} {u2 A} -bogus 1}}", "ERROR[icnet]:Unknown option: -bogus\n=1<>\n"},
      {"icnet order a {{{u1 Z} {u2 A} -width}}", "ERROR[icnet]:Missing width parameter for -width option\n=1<>\n"},
      {"icnet order a {{{u1 Z x y} {u2 A}}}", "ERROR[icnet]:improperly specified source pin.\n=1<>\n"},
      {"icnet order a {{{u9 Z} {u2 A}}}", "ERROR[icnet]:Could not find source pin.\n=1<>\n"},
      {"icnet order a {{{u1 Z} {u2 A} -search_area {0 0 1 1}}}", "=0<{{u1 Z Z} {u2 A A}}>\n"},  // kept, not shown
      {"icnet order a {}", "=0<>\n"},
      {"icnet order a {} extra", "ERROR[icnet]:Wrong format for command.  Check braces.\n=1<>\n"},
      {"icnet order", "ERROR[icnet]:Wrong number of argument to icnet order command\n=1<>\n"},
      {"icnet match {b}", "=0<>\n"},  // no set yet
      {"icnet match {a b} tol -1", "ERROR[icnet]:tolerance may not be negative.\n=1<>\n"},
      {"icnet match {a} tolerance 0.5", "ERROR[SAtime_match_nets_tolerance]:Not enough match objects defined.\n=0<>\n"},
      {"icnet match {{u1 Z} b} tolerance 0.1", "=0<{{u1 Z} {b}} tolerance 1.000e-01>\n"},
      {"icnet match {b}", "=0<{{u1 Z} {b}} tolerance 1.000e-01>\n"},
      {"icnet match {d b}", "=0<{{u1 Z} {b}} tolerance 1.000e-01>\n"},  // d is in no set
      {"icnet match {{u1 Z}}", "=0<{{u1 Z} {b}} tolerance 1.000e-01>\n"},  // the pin's net a
      {"icnet match {d}", "=0<>\n"},
      {"icnet match {a b} width 1", "ERROR[icnet]:unexpected keyword:width found. Command aborted.\n=1<>\n"},
      {"icnet match {a b} tolerance", "ERROR[icnet]:Wrong number of argument to icnet match command\n=1<>\n"},
  });
}

TEST_F(CommandTable, CostRegions) {
  run_rows("chip", {
      {"icregion find {1 1}", "ERROR[icregion]:No cost area defined.  All costs are universally defined.\n=1<>\n"},
      {"icregion add {0 0 100 100}", "=0<icregion1>\n"},
      {"icregion add {50 50 150 150}", "=0<icregion2>\n"},
      {"icregion find {60 60}", "=0<icregion2>\n"},  // the later region covers the earlier
      {"icregion find {10 10}", "=0<icregion1>\n"},
      {"icregion find {500 500}", "=0<>\n"},
      {"icregion add {10 10 10 20}", "ERROR[icregion]:Improperly specified area.\n=1<>\n"},
      {"icregion add {10 10 20}", "ERROR[icregion]:number of coordinates specified:3 does not equal 4.\n=1<>\n"},
      {"icregion add {10 10 20 20} x", "ERROR[icregion]:wrong number of arguments to the add subcommand.\n=1<>\n"},
      {"icregion find {1 2 3}", "ERROR[icregion]:number of coordinates specified:3 does not equal two.\n=1<>\n"},
      {"icregion1 direction M1 {vertical horizontal}", "=0<orthogonal>\n"},
      {"icregion1 direction M1 {never}", "=0<never>\n"},
      {"icregion1 direction M2 {diagonal_decreasing}", "=0<diagonal_decreasing>\n"},
      {"icregion1 direction M2 {diag}", "=0<diagonal_increasing>\n"},
      {"icregion1 direction M2 {sideways}", "ERROR[icregion]:unknown direction:sideways\n=1<>\n"},
      // Refused with an error code, not only a message.
      {"icregion1 direction V1 {vertical}", "ERROR[iclayers]:cannot change direction of non-routing layer.\n=1<>\n"},
      {"icregion1 direction V1", "=0<vertical>\n"},
      {"icregion1 direction M9", "ERROR[icregion]:layer [M9] is invalid or out of bounds #layers:5\n=1<>\n"},
      {"iclayers direction M1", "=0<horizontal>\n"},  // the technology's own stays
      {"icregion1 layer M1 2.5", "=0<2.5>\n"},
      {"icregion2 layer M1", "=0<0.0>\n"},
      {"icregion1 layer M1 -1", "ERROR[icregion]:costMultiplier may not be negative:-1\n=1<>\n"},
      {"icregion1 layer V1 3", "=0<>\n"},
      {"icregion1 delete", "=0<>\n"},
      {"icregion find {10 10}", "=0<>\n"},
      {"info commands icregion1", "=0<>\n"},
      {"icregion2 delete", "=0<>\n"},
      {"icregion find {1 1}", "ERROR[icregion]:No cost area defined.  All costs are universally defined.\n=1<>\n"},
      {"icregion add {0 0 1 1}", "=0<icregion3>\n"},  // numbers are never reused
  });
}

TEST_F(CommandTable, GridCommand) {
  run_rows("chip", {
      {"icgrid layer M1", "=0<{M1 0 0 0 0}>\n"},
      {"icgrid instances", "ERROR[icgrid]:No grid defined.\n=1<>\n"},
      {"list [icinstance xpos u2] [icinstance ypos m1]", "=0<3 -5>\n"},  // nothing moved
      {"icgrid instances -gridto V1", "ERROR[icgrid]:layer [V1] is invalid or out of bounds #layers:3\n=1<>\n"},
      {"icgrid instances -gridto", "ERROR[icgrid]:Missing layer argument to -gridto option.\n=1<>\n"},
      {"icgrid instances -grid {1 2 3}", "ERROR[icgrid]:Improper grid specified.\n=1<>\n"},
      {"icgrid instances -grid", "ERROR[icgrid]:Missing grid info to -grid option.\n=1<>\n"},
      {"icgrid layer M1 {1 2 3}", "ERROR[icgrid]:Improper grid specified.\n=1<>\n"},
      {"icgrid layer M1", "=0<{M1 0 0 0 0}>\n"},
      {"icgrid layer M1 {10 0 10 5}", "=0<{M1 10 0 10 5}>\n"},
      {"icgrid list", "=0<{M1 10 0 10 5} {M2 0 0 0 0} {M3 0 0 0 0}>\n"},
      {"icgrid list format", "M1 10 0 10 5\nM2 0 0 0 0\nM3 0 0 0 0\n=0<>\n"},
      // u1's corner (0, 0) is on every grid here; u2's (2, 0) and m1's
      // (10, -8) go up to the next grid point.
      {"icgrid instances -grid {3 0 3 0}", "=0<>\n"},
      {"list [icinstance xpos u1] [icinstance ypos u1] [icinstance xpos u2] [icinstance xpos m1] [icinstance ypos m1]",
       "=0<1 2 4 15 -3>\n"},
      {"icgrid inst -grid {3 0 3 0}", "=0<>\n"},  // on the grid now: nothing moves
      {"list [icinstance xpos u2] [icinstance xpos m1] [icinstance ypos m1]", "=0<4 15 -3>\n"},
      {"icgrid offset -layer V1", "ERROR[icgrid]:layer:V1 is not a routing layer.\n=1<>\n"},
      {"icgrid offset -layer", "ERROR[icgrid]:Missing layer to the icgrid offset -layer command.\n=1<>\n"},
      // The technology's pitches; only M2's y offset moves onto the pins.
      {"icgrid extract",
       "[grid_origin]:layer M1 xgrid:0.50000 offset:0\n[grid_origin]:layer M1 ygrid:0.50000 offset:0\n"
       "[grid_origin]:layer M2 xgrid:0.60000 offset:0\n[grid_origin]:layer M2 ygrid:0.60000 offset:0.10000\n"
       "[grid_origin]:layer M3 xgrid:1 offset:0\n[grid_origin]:layer M3 ygrid:1 offset:0\n=0<>\n"},
      {"icgrid punch", "ERROR[icgrid]:wrong number of arguments to icgrid punchout_keepouts command.\n=1<>\n"},
      {"icgrid punchout_keepouts nosuch", "ERROR[icgrid]:Could not find instance:nosuch\n=1<>\n"},
      {"icgrid bogus", "ERROR[icgrid]:unknown option to icgrid command:bogus\n=1<>\n"},
  });
}

// The chip's prerouted metal (of no routed net) is the whole design's
// routing until net a is routed; the kept per-net tables answer what they
// counted until they are dropped.
TEST_F(CommandTable, Statistics) {
  const char *before =
      "=0<{total_wirelength 9.65000} {total_vias 2} {layer M1 area 0.57000 wirelength 3} {layer M2 area 1.22000 "
      "wirelength 6.25000} {layer M3 area 0.16000 wirelength 0.40000} {via via12 number 1} {via via12_bar number 0} "
      "{via via23 number 1}>\n";
  const char *none =
      "=0<{total_wirelength 0} {total_vias 0} {layer M1 area 0 wirelength 0} {layer M2 area 0 wirelength 0} {layer M3 "
      "area 0 wirelength 0} {via via12 number 0} {via via12_bar number 0} {via via23 number 0}>\n";
  const char *routed =
      "=0<{total_wirelength 0.40000} {total_vias 0} {layer M1 area 0.08000 wirelength 0.40000} {layer M2 area 0 "
      "wirelength 0} {layer M3 area 0 wirelength 0} {via via12 number 0} {via via12_bar number 0} {via via23 number "
      "0}>\n";
  run_rows("chip", {
      {"icstatistics get", before},
      {"icstatistics get -persistent", before},
      {"icstatistics get a", none},
      {"icroutenet a; puts done", "\nNet routing constrained to be within bounding of the net's pins expanded by 15\n"
                                  "track pitches.  Use the iccost bbox command to change the bounding box or use\n"
                                  "iccost bbox inf to remove the bounding box constraint.\n\ndone\n=0<>\n"},
      {"icstatistics get a", routed},
      {"icstatistics get 1", routed},
      {"icstatistics get -persistent a", none},
      {"icstatistics get -persistent", before},
      {"icstatistics get -free -persistent a", routed},
      {"icstatistics bogus", "=1<bad option \"bogus\": must be get, free, pins, resources, tilememory, or time>\n"},
      {"icstatistics free", "=0<>\n"},
      {"icstatistics pins", "=0<number_pins 9 sizeof 112 total_mem 1008 {0M\n}>\n"},
      {"lindex [icstatistics tilememory] end", "=0<total_tiles 125 total_mem 0M int_save:0M\n>\n"},
      {"icstatistics time reset", "=0<0>\n"},
      {"expr {[icstatistics time] < 1000}", "=0<1>\n"},
      {"expr {[icstatistics time total] >= [icstatistics time]}", "=0<1>\n"},
      {"icstatistics -help",
       "icstatistics get [<netName>]\n   returns the current routing statistics\nicstatistics resources\n   returns the "
       "amount of resources used by the program\nicstatistics time\n   returns the elapsed timer since last "
       "reset.\n   By default, the timer starts at the beginning of the execution\nicstatistics time reset\n   reset "
       "the elapsed timer.  All times reported will be relative to this point\nicstatistics time total\n   returns "
       "the time since beginning of the program.\n=1<>\n"},
  });
}

// A keepout round u1's pin Z on every routing layer leaves net a without
// access at that pin: neither pin can start the net.
TEST_F(CommandTable, Routability) {
  const char *tried_u2 =
      "[icrouteable]:Routing from each pin in turn to detect problems on net:1.\n"
      "[icrouteable]:The routes which fail immediately do not have an escape from the pin.\n";
  run_rows("chip", {
      {"icrouteable -names", "\nNet routing constrained to be within bounding of the net's pins expanded by 15\n"
                             "track pitches.  Use the iccost bbox command to change the bounding box or use\n"
                             "iccost bbox inf to remove the bounding box constraint.\n\n"
                             "[icrouteable]:All nets are routeable.\n=0<>\n"},
      {"icrouteable a",
       (std::string(tried_u2) +
        "[icrouteable]:We will stop once once we connect the net.\n[icrouteable]:Routing from source pin:u2 A\n"
        "   Tiles of pin:\n    (2.20000 2.60000) (2.60000 3) layer:M1\n[icrouteable]:This net (1) is routeable.\n"
        "---------------------------------------------------\n=0<1>\n")
           .c_str()},
      {"icrouteable nosuch", "ERROR[icrouteable]:Could not find net:nosuch\n=1<>\n"},
      {"icrouteable 99", "ERROR[icrouteable]:Net index is out of bounds:99\n=1<>\n"},
      {"icrouteable -file", "ERROR[icrouteable]:Not enough arguments to the icrouteable -file command.\n=1<>\n"},
      {"icrouteable a -file nodir/out.txt", "ERROR[icrouteable]:Could not open nodir/out.txt for writing.\n=1<>\n"},
  });
  // A new run, with the keepouts there before the pins are assigned.
  run_rows("chip", {
      {"foreach l {M1 M2 M3} { icadd_keepout -layer $l 1.0 0.6 2.2 3.4 }", "=0<>\n"},
      {"icrouteable -names", "\nNet routing constrained to be within bounding of the net's pins expanded by 15\n"
                             "track pitches.  Use the iccost bbox command to change the bounding box or use\n"
                             "iccost bbox inf to remove the bounding box constraint.\n\nWARNING[mz_search]:No pin access for source on net:1.\n"
                             "WARNING[mz_search]:No pin access for target on net:1.\n"
                             "ERROR[icrouteable]:The following nets are not routeable:\na\n=0<a>\n"},
      {"icrouteable", "WARNING[mz_search]:No pin access for source on net:1.\n"
                      "WARNING[mz_search]:No pin access for target on net:1.\n"
                      "ERROR[icrouteable]:The following nets are not routeable:\n1\n=0<1>\n"},
      {"icrouteable a -bad_pins",
       (std::string(tried_u2) +
        "[icrouteable]:We investigate each pin as a source of the net.\n[icrouteable]:Routing from source pin:u2 A\n"
        "   Tiles of pin:\n    (2.20000 2.60000) (2.60000 3) layer:M1\n"
        "WARNING[mz_search]:No pin access for source on net:1.\nWARNING[mz_search]:No pin access for target on net:1.\n"
        "ERROR[icrouteable]:This net 1 is NOT routeable from this pin as a source.\nProbably blockages exist.\n\n"
        "[icrouteable]:Routing from source pin:u1 Z\n   Tiles of pin:\n    (1.40000 1) (1.80000 3) layer:M1\n"
        "WARNING[mz_search]:No pin access for source on net:1.\n"
        "ERROR[icrouteable]:This net 1 is NOT routeable from this pin as a source.\nProbably blockages exist.\n\n"
        "---------------------------------------------------\n=0<{u2 A} {u1 Z}>\n")
           .c_str()},
      {"icrouteable -names -file out.txt", "WARNING[mz_search]:No pin access for source on net:1.\n"
                                           "WARNING[mz_search]:No pin access for target on net:1.\n=0<a>\n"},
      {"icrouteable b -file out.txt -append; puts after",
       "[icrouteable]:Routing from each pin in turn to detect problems on net:2.\n"
       "[icrouteable]:The routes which fail immediately do not have an escape from the pin.\n"
       "[icrouteable]:We will stop once once we connect the net.\n[icrouteable]:Routing from source pin:m1 O\n"
       "   Tiles of pin:\n    (15.60000 -2.50000) (16 -2.10000) layer:M2\n[icrouteable]:This net (2) is routeable.\n"
       "---------------------------------------------------\nafter\n=0<>\n"},
  });
  // The file holds the list and the one-net check, and nothing said after it.
  const std::string file = ztest::read_file(dir.file("out.txt"));
  EXPECT_EQ(file.rfind("The following nets are not routeable:\na\n"
                       "[icrouteable]:Routing from each pin in turn to detect problems on net:2.\n",
                       0),
            0u)
      << file;
  EXPECT_THAT(file, HasSubstr("[icrouteable]:Routing from source pin:m1 O\n"));
  EXPECT_EQ(file.substr(file.size() - 52), "---------------------------------------------------\n") << file;
  EXPECT_THAT(file, Not(HasSubstr("after")));
}

// Without the vias between M1 and M2, net b's pins (u1 A on M1, m1 O on M2)
// can only be joined on layers no via links: the check says so.
TEST_F(CommandTable, RoutabilityOfLayersWithoutVias) {
  std::string par = ztest::read_file(dir.file("chip.par"));
  const size_t from = par.find("VIA via12 "), to = par.find("VIA via23 ");
  ASSERT_LT(from, to);
  ztest::write_file(dir.file("chip.par"), par.erase(from, to - from));
  run_rows("chip", {{"icrouteable b",
                     "\nNet routing constrained to be within bounding of the net's pins expanded by 15\n"
                     "track pitches.  Use the iccost bbox command to change the bounding box or use\n"
                     "iccost bbox inf to remove the bounding box constraint.\n\n"
                     "[icrouteable]:Routing from each pin in turn to detect problems on net:2.\n"
                     "[icrouteable]:The routes which fail immediately do not have an escape from the pin.\n"
                     "[icrouteable]:We will stop once once we connect the net.\n"
                     "[icrouteable]:Routing from source pin:m1 O\n   Tiles of pin:\n"
                     "    (15.60000 -2.50000) (16 -2.10000) layer:M2\n"
                     "WARNING[mz_search]:No pin access for source on net:2.\n"
                     "WARNING[mz_search]:No pin access for target on net:2.\n\n"
                     "[icrouteable]:Routing from source pin:u1 A\n   Tiles of pin:\n"
                     "    (0.20000 1) (0.60000 1.40000) layer:M1\n"
                     "WARNING[mz_search]:No pin access for source on net:2.\n\n"
                     "ERROR[icrouteable]:Pins cannot be connected because of layer connectivity issues.  Make sure "
                     "you have vias defined between the appropriate layers.\n"
                     "Connectivity possible between pins of set:\n  (m1 O) layer M2 (2)\n"
                     "Connectivity possible between pins of set:\n  (u1 A) layer M1 (1)\n\n"
                     "Layers are connected by vias in the following sets of layers.\n"
                     "Connected layers:\n  layer M1 (1)\nConnected layers:\n  layer M2 (2)\n  layer M3 (3)\n\n"
                     "---------------------------------------------------\n=0<0>\n"}});
}

TEST_F(CommandTable, HelpSummary) {
  const std::string golden = ztest::read_file(kData + "program/help.golden");
  ASSERT_EQ(std::count(golden.begin(), golden.end(), '\n'), 45);  // 42 messages, two of them opened by a blank line
  const std::string said = golden + "=0<>\n";
  run_rows("chip", {{"help", said.c_str()}, {"ichelp", said.c_str()}, {"help -help", said.c_str()},
                    {"ichelp any words", said.c_str()}});
}

// ---------------------------------------------------------------- gcd

struct Gcd : ::testing::Test {
  ztest::TempDir dir;
  const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";

  void SetUp() override {
    ztest::run({"/bin/mkdir", "-p", dir.file("icdir/tcl/routing")});
    ztest::run({"/bin/cp", WIRLEX_INIT_TCL, dir.file("icdir/tcl/routing/init.tcl")});
    // Without the supply wiring, which also carries no net KLayout's via
    // pads could follow.
    write_gcd_files(dir);
  }
  std::string router(const std::string &script) {
    ztest::write_file(dir.file("s.tcl"), script);
    return ztest::run({WIRLEX, "-n", "-d", "s.tcl", "gcd"}, {{"ICDIR", dir.file("icdir")}}, dir.path()).out;
  }
};

// A script's procedure that prints icstatistics get's answer (of the words
// after the prefix) as lines "<prefix>area <layer> <area>", "<prefix>via
// <via> <count>" for what is there, and "<prefix>total_... x <value>".
const char *const kShow =
    "proc show {prefix args} {\n"
    "  foreach e [icstatistics get {*}$args] {\n"
    "    switch [lindex $e 0] {\n"
    "      layer { if {[lindex $e 3] > 0} { puts \"${prefix}area [lindex $e 1] [lindex $e 3]\" } }\n"
    "      via { if {[lindex $e 3] > 0} { puts \"${prefix}via [lindex $e 1] [lindex $e 3]\" } }\n"
    "      default { puts \"${prefix}[lindex $e 0] x [lindex $e 1]\" }\n"
    "    }\n  }\n}\n";

using ztest::figures;

// The router's statistics of the routing restored from the DEF: every via
// the DEF's nets place is counted under its name, and each layer's area is
// the area KLayout measures for the layer's merged wiring outside the
// cells' pins.  The native gcd has no terminals; the router holds the
// design's pins of metal5 and metal6 as pieces of their nets' routing: its
// area there lies between KLayout's without the terminal pins and with them
// as wiring.
TEST_F(Gcd, StatisticsMatchTheDefAndKLayout) {
  const char *nets[] = {"_000_", "_003_", "clk", "req_msg[10]"};
  std::string script = std::string("icrestore gcd.def\n") + kShow + "show {}\n";
  for (const char *n : nets) script += "show {net " + std::string(n) + " } {" + n + "}\n";
  const std::string ours = router(script);
  ASSERT_THAT(ours, HasSubstr("total_vias x 2438")) << ours;

  const std::string klayout = ztest::installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  const std::string lefs = data + "Nangate45_tech.lef," + data + "Nangate45_stdcell.lef";
  auto measure = [&](const std::string &terminals) {
    return ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/wiring_stats.rb", "-rd",
                       "lef=" + lefs, "-rd", "def=" + dir.file("gcd.def"), "-rd", "nets=_000_,_003_,clk,req_msg[10]",
                       "-rd", "terminals=" + terminals})
        .out;
  };
  const std::string without = measure("pins"), with = measure("wiring");
  for (std::string prefix : {std::string(), std::string("net _000_ "), std::string("net _003_ "),
                             std::string("net clk "), std::string("net req_msg[10] ")}) {
    SCOPED_TRACE(prefix);
    EXPECT_EQ(figures(ours, prefix + "via "), figures(without, prefix + "via "));
    auto area = figures(ours, prefix + "area "), low = figures(without, prefix + "area "),
         high = figures(with, prefix + "area ");
    EXPECT_FALSE(area.empty()) << ours;
    for (const auto &[layer, value] : high) {
      // Three decimals in the router's answer.
      EXPECT_GE(area[layer], low[layer] - 0.0006) << layer;
      EXPECT_LE(area[layer], high[layer] + 0.0006) << layer;
      if (layer != "metal5" && layer != "metal6") EXPECT_NEAR(area[layer], high[layer], 0.0006) << layer;
    }
    for (const auto &[layer, value] : area) EXPECT_TRUE(high.count(layer)) << layer;
  }
}

// The keepouts over every tile of one pin of _003_ (seven pins), before
// the pins are assigned: that pin, and only that one, cannot start the net.
TEST_F(Gcd, APinBehindAKeepoutIsTheOneThatCannotStartItsNet) {
  const std::string out = router(
      "foreach t [icpin tiles {_517_ A1}] {\n  lassign $t layer x1 y1 x2 y2\n"
      "  foreach l {metal1 metal2 metal3} { icadd_keepout -layer $l $x1 $y1 $x2 $y2 }\n}\n"
      "puts \"bad <[icrouteable _003_ -pin_access -bad_pins]>\"\n");
  EXPECT_THAT(out, HasSubstr("\nbad <{_517_ A1}>\n")) << out;
}

// The instances' lower-left corners on a grid of twice the site by twice
// the row height: those a look at the DEF finds off it move, by less than a
// pitch each, and no other.
TEST_F(Gcd, InstancesOntoAGrid) {
  const std::string def = ztest::read_file(dir.file("gcd.def"));
  std::map<std::string, std::pair<long, long>> placed;  // DEF units, 2000 a micron
  std::regex component(R"(-\s+(\S+)\s+\S+\s+\+\s+(?:PLACED|FIXED)\s+\(\s*(-?\d+)\s+(-?\d+)\s*\))");
  const size_t from = def.find("\nCOMPONENTS"), to = def.find("\nEND COMPONENTS");
  const std::string components = def.substr(from, to - from);
  for (std::sregex_iterator m(components.begin(), components.end(), component), end; m != end; ++m)
    placed[(*m)[1]] = {std::stol((*m)[2]), std::stol((*m)[3])};
  ASSERT_GT(placed.size(), 300u);
  const std::string out = router("set f [open before w]\nforeach i [icinstance get] { puts $f \"$i [icinstance xpos $i] "
                                 "[icinstance ypos $i]\" }\nclose $f\n"
                                 "icgrid instances -grid {0.38 0 2.8 0}\nforeach i [icinstance get] { puts \"moved $i "
                                 "[icinstance xpos $i] [icinstance ypos $i]\" }\n");
  std::map<std::string, std::pair<double, double>> before, after;
  std::istringstream b(ztest::read_file(dir.file("before"))), a(out);
  std::string name, tag;
  double x, y;
  while (b >> name >> x >> y) before[name] = {x, y};
  for (std::string line; std::getline(a, line);) {
    std::istringstream words(line);
    if (words >> tag >> name >> x >> y && tag == "moved") after[name] = {x, y};
  }
  ASSERT_EQ(after.size(), before.size()) << out;
  int off = 0, checked = 0;
  for (const auto &[inst, corner] : placed) {
    if (!after.count(inst)) continue;
    checked++;
    const double cx = corner.first / 2000.0, cy = corner.second / 2000.0;
    const double gx = std::ceil(cx / 0.38 - 1e-9) * 0.38, gy = std::ceil(cy / 2.8 - 1e-9) * 2.8;
    const bool moves = std::fabs(gx - cx) > 1e-6 || std::fabs(gy - cy) > 1e-6;
    off += moves;
    const double dx = after[inst].first - before[inst].first, dy = after[inst].second - before[inst].second;
    EXPECT_NEAR(dx, gx - cx, 1e-6) << inst;
    EXPECT_NEAR(dy, gy - cy, 1e-6) << inst;
    EXPECT_LT(dx, 0.38) << inst;
    EXPECT_LT(dy, 2.8) << inst;
  }
  EXPECT_GT(checked, 300);
  EXPECT_GT(off, 50);
  EXPECT_LT(off, checked);
}

#ifdef CONVOX
// The ISPD 2018 sample, made native by the translator, checked for
// routability and routed by the default script's commands; its routing,
// written to DEF by the translator, measured by KLayout.
TEST(Ispd18Program, RoutedByTheDefaultScriptCountedBesideKLayout) {
  ztest::TempDir dir;
  const std::string icdir = dir.file("icdir"), data = std::string(TEST_DATA_DIR) + "/ispd18/";
  const std::string lef = data + "ispd18_sample.input.lef", def = data + "ispd18_sample.input.def";
  ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate", icdir + "/tcl/routing"});
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
  auto convox = [&](const std::string &script) {
    ztest::write_file(dir.file("t.tcl"), "icread_lef " + lef + "\nicread_def " + def + "\n" + script);
    return ztest::run({CONVOX, "-Q", "-d", "t.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path());
  };
  ASSERT_EQ(convox("icwrite_ic ispd\nicwrite_placement ispd.pl1\n").status, 0);
  ztest::write_file(dir.file("s.tcl"), std::string(kShow) +
                                           "puts \"unroutable <[icrouteable -names]>\"\n"
                                           "icvirtual_channel -top pin -bottom pin\nicroute\nicoutput\n"
                                           "puts \"unrouted <[icnet status -names -quiet]>\"\nshow {}\n");
  const std::string ours = ztest::run({WIRLEX, "-n", "-d", "s.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path()).out;
  EXPECT_THAT(ours, HasSubstr("[icrouteable]:All nets are routeable.\nunroutable <>\n"));
  EXPECT_THAT(ours, HasSubstr("unrouted <>\n"));
  // The total counts every via the per-type lines count.
  long vias = 0;
  for (const auto &[type, count] : figures(ours, "via ")) vias += static_cast<long>(count);
  ASSERT_GT(vias, 0) << ours;
  ASSERT_EQ(figures(ours, "total_vias ")["x"], vias) << ours;
  // With keepouts over every tile of one pin, before the pins are
  // assigned, its net is the one not routeable.
  ztest::write_file(dir.file("k.tcl"),
                    "foreach t [icpin tiles {inst5638 A}] {\n  lassign $t layer x1 y1 x2 y2\n"
                    "  foreach l {Metal1 Metal2 Metal3} { icadd_keepout -layer $l $x1 $y1 $x2 $y2 }\n}\n"
                    "puts \"blocked <[icrouteable -names]>\"\n");
  const std::string blocked = ztest::run({WIRLEX, "-n", "-d", "k.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path()).out;
  EXPECT_THAT(blocked, HasSubstr("\nblocked <net1237>\n")) << blocked;
  ASSERT_EQ(convox("icread_routing ispd.rte\nicwrite_def -routing routed.def\n").status, 0);
  const std::string klayout = ztest::installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  const std::string theirs = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/wiring_stats.rb",
                                         "-rd", "lef=" + lef, "-rd", "def=" + dir.file("routed.def"), "-rd",
                                         "terminals=pins"})
                                 .out;
  EXPECT_EQ(figures(ours, "via "), figures(theirs, "via "));
  auto area = figures(ours, "area "), measured = figures(theirs, "area ");
  EXPECT_EQ(area.size(), measured.size()) << ours << theirs;
  for (const auto &[layer, value] : measured) EXPECT_NEAR(area[layer], value, 0.0006) << layer;
}
#endif

}  // namespace
