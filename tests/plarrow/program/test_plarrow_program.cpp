// The global router's start-up, script and statistics, run as a program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "plarrow_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class PlarrowProgram : public ::testing::Test, public PlarrowRun {
 protected:
  // The command log without the messages it keeps as comments.
  static std::string script_lines(const std::string &log) {
    std::string lines;
    for (size_t at = 0, end; at < log.size(); at = end + 1) {
      end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      if (log.compare(at, 1, "#") != 0) lines += log.substr(at, end - at) + "\n";
    }
    return lines;
  }
};

TEST_F(PlarrowProgram, StartsReadsTheDesignRunsOneGlobalRouteAndPrintsTheStatistics) {
  auto r = plarrow({"-n", "chip"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("\nRow-Based Placement and Global Routing Program\n"));
  EXPECT_THAT(r.out, HasSubstr("plarrow version:g2.0.0edu40d"));
  EXPECT_THAT(r.out, HasSubstr("\n\nplarrow switches:\n\tGraphics mode off\n\n"));
  EXPECT_THAT(r.out, HasSubstr("[parser]:Library file:chip.lib...\n[parser]:Circuit file:chip.ckt...\n"));
  EXPECT_THAT(r.out, HasSubstr("no syntax errors in physical description.\n"));
  const char *statistics =
      "\nStatistics:\n"
      "Number of Standard Cells: 3\n"
      "Number of Macros: 1 \n"
      "Number of Pads: 0 \n"
      "Number of Instances: 4 \n"
      "Number of Nets: 4 \n"
      "Number of Pins: 17 \n"
      "Number of Implicit Feed Thrus: 0\n"
      "Number of Feed Thrus Added: 0\n"
      "Feed Percentage: 0.00%\n"
      "Average Row Separation: 0.38\n";
  EXPECT_THAT(r.out, HasSubstr(statistics));
  // The transcript starts with the banner and holds the run; the command
  // log holds the built-in script.
  std::string gout = file("groute/chip.gout");
  EXPECT_EQ(gout.rfind("\nRow-Based Placement and Global Routing Program\n", 0), 0u) << gout;
  EXPECT_THAT(gout, HasSubstr("Options specified:\n"));
  EXPECT_THAT(gout, HasSubstr(statistics));
  EXPECT_THAT(file("groute/chip.gdid"), HasSubstr("\nicglobal_route\n"));
  EXPECT_TRUE(exists("groute/output"));
  EXPECT_THAT(file("chip.log"), HasSubstr("plarrow started..."));
  // One pass writes the placement and the densities; every coordinate is a
  // multiple of 100 internal units (0.01 here) and the macro ends in row 0.
  // The final estimate keeps the row's need and supply after the estimate's
  // other memory is freed (it printed zeros then).  M2, the one
  // over-the-cell layer, is obstructed by the cells, so each of the three
  // inverters gets one feed pin over its free M2 column (counted among the
  // pins): the row's supply.  The two nets of the macro reach their pins in
  // the row from the channel below it.
  EXPECT_THAT(r.out, HasSubstr(" feedthrough assignment:\n"));
  EXPECT_THAT(r.out, HasSubstr("Final feed estimation:\n\trow:  1 need:   4 avail:   3 diff:   1\n"));
  EXPECT_THAT(r.out, HasSubstr("Initial feed penalty:"));
  EXPECT_THAT(r.out, HasSubstr("\nNumber of implicit feedthrus used : 0\n"));
  // The pass's area: the longest row by the rows' height and the channels'
  // tracks.
  EXPECT_THAT(r.out, HasSubstr(" area = 2.64e+01 (6.60000 x 4 [0 tracks])\n\n"));
  std::string pl2 = file("groute/output/chip.pl2");
  std::istringstream lines(pl2);
  int count = 0;
  for (std::string line; std::getline(lines, line); count++) {
    std::istringstream w(line);
    std::string name, model, version;
    double box[4];
    int orient, row;
    ASSERT_TRUE(w >> name >> model >> version >> box[0] >> box[1] >> box[2] >> box[3] >> orient >> row) << line;
    for (double v : box) EXPECT_NEAR(v * 100, std::round(v * 100), 1e-6) << line;
  }
  EXPECT_EQ(count, 4) << pl2;
  std::string gdens = file("groute/output/chip.gdens");
  EXPECT_EQ(gdens.rfind("numrows 1 numregions ", 0), 0u) << gdens;
  for (const char *part : {"(2nd generation)\ndensity by regions\n", "region definitions\n", "\nrouting areas\n", " type I\n"})
    EXPECT_THAT(gdens, HasSubstr(part)) << gdens;
  // The route detour report: its header and, with the feeds inside the
  // boxes of their nets' pins, the closing line.
  const std::string report = file("groute/chip.vreport");
  EXPECT_EQ(report.rfind("# Route Detour Report #\n# Date : ", 0), 0u) << report;
  EXPECT_THAT(report, HasSubstr("\n#\n\n# Routes which have to make detours over 3 length:\n"));
  EXPECT_EQ(report.substr(report.size() - 104), "\nNets whose feeds exceed the bounding box of their pins\n"
                                                "All feedthrus are within the nets bounding box.\n");
}

// The pass writes the timing constraint report: the parasitic layers, the
// parameters with their unit words ("picoFarads" for 1e-12, the factor
// itself for 3e-12), the notes, two net-length paths (one far over its
// bound) and two time paths with their element and cell breakdowns, every
// net and the summary, as the golden file has them apart from the date.  A report that cannot be written is one error naming it.
TEST_F(PlarrowProgram, ThePassWritesTheTimingConstraintReport) {
  auto replaced = [](std::string text, const std::string &from, const std::string &to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  std::string par = file("chip.par");
  for (const char *layer : {"M1 0 7.7e-05 ", "M2 0 4.1e-05 ", "M3 0 2.8e-05 "})
    par = replaced(par, "LAYER " + std::string(layer, 2) + " 0 0 ", "LAYER " + std::string(layer));
  par = replaced(par, "SCALE 1000\n", "SCALE 1000\nSCALE CAPACITANCE 1e-12\n");
  write("chip.par", replaced(par, "WIDTH M2 0.2\n", "WIDTH M2 0.2\nEDGE_CAPACITANCE M2 4e-11\n"));
  write("chip.con", file("chip.con") + "DIVIDER |\nPATH a b : 0 0.5\nPATH d : 0 100\n"
                                       "PATHCONSTRAINT u1|Z u2|A (1.0)\n"
                                       "PATHCONSTRAINT u2|Z u3|A u3|Z m1|I (0.5) (2.0)\n");
  auto r = plarrow({"-n", "chip"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::string report = file("groute/chip.gpth");
  const size_t date = report.find("Generated by Zorvex d2.0.0edu40d on ");
  ASSERT_NE(date, std::string::npos) << report;
  report.replace(date, report.find('\n', date) - date, "Generated by Zorvex d2.0.0edu40d on <date>");
  const std::string golden = std::string(TEST_DATA_DIR) + "/plarrow/chip.gpth";
  if (getenv("ZORVEX_UPDATE_GOLDEN")) ztest::write_file(golden, report);
  EXPECT_EQ(report, ztest::read_file(golden));

  write("chip.par", replaced(file("chip.par"), "CAPACITANCE 1e-12", "CAPACITANCE 3e-12"));
  r = plarrow({"-n", "chip"});
  EXPECT_THAT(file("groute/chip.gpth"),
              HasSubstr("Capacitance in the chip.lib file will be interpreted as 3.00e-12Farads    (Note 4)\n"));

  // A folder in the report's place; the rewrite keeps the route directory.
  ztest::run({"/bin/rm", "groute/chip.gpth"}, {}, dir.path());
  ztest::run({"/bin/mkdir", "groute/chip.gpth"}, {}, dir.path());
  r = plarrow({"-n", "-r", "chip"});
  const std::string said = r.out + r.err;
  size_t errors = 0;
  for (size_t at = said.find("ERROR"); at != std::string::npos; at = said.find("ERROR", at + 1)) errors++;
  EXPECT_EQ(errors, 1u) << r.err;
  EXPECT_THAT(said, HasSubstr("/groute/chip.gpth for writing.\n")) << r.err;
  EXPECT_TRUE(exists("groute/output/chip.pl2"));
}

// The placement's macros against the rows and one another.  A row through
// a macro is only reported when compaction is off, else the macro is pushed
// past the row's end and checked again.  Two overlapping macros go to the
// outside compactor (a stand-in behind a stand-in launcher), started with
// its words as they are, and come back apart, inside the pad ring and off
// the row; a stale result, a failed child and a result that names no macro
// end the run without moving anything.
class MacroCompaction : public PlarrowProgram {
 protected:
  // The launcher records its words and runs `body` with the compactor's.
  void launcher(const std::string &body) {
    const std::string path = icdir + "/bin/kelvor";
    ztest::run({"/bin/mkdir", "-p", icdir + "/bin"});
    write("icdir/bin/kelvor", "#!/bin/sh\nprintf '%s\\n' \"$@\" > kelvor.argv\nshift 3\n" + body + "\n");
    ztest::run({"/bin/chmod", "+x", path});
  }
  void place(const std::string &m1, const std::string &m2 = "") {
    std::string pl1 = file("chip.pl1");
    pl1 = pl1.substr(0, pl1.find("m1 MAC")) + "m1 MAC " + m1 + " 0 0\n";
    if (!m2.empty()) {
      pl1 += "m2 MAC " + m2 + " 0 0\n";
      std::string ckt = file("chip.ckt");
      ckt.insert(ckt.find("ENDCIRCUIT"), "INSTANCE m2 MAC ( d I ) ( a O )\n");
      write("chip.ckt", ckt);
    }
    write("chip.pl1", pl1);
  }
  // The boxes of the written placement by instance.
  std::map<std::string, std::vector<double>> boxes() {
    std::map<std::string, std::vector<double>> out;
    std::istringstream lines(file("groute/output/chip.pl2"));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream w(line);
      std::string name, model, version;
      std::vector<double> b(4);
      if (w >> name >> model >> version >> b[0] >> b[1] >> b[2] >> b[3]) out[name] = b;
    }
    return out;
  }
  static bool overlap(const std::vector<double> &a, const std::vector<double> &b) {
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
  }
};

TEST_F(MacroCompaction, ARowThroughAMacroIsReportedOrThePushedMacroCheckedAgain) {
  place("4 9 10 15");
  add_parameters("TOLK*compaction : off\n");
  auto r = plarrow({"-n", "chip"});
  const std::string said = r.out + r.err;
  EXPECT_THAT(said, HasSubstr("Row 1 overlaps macro:m1.\nCompaction is necessary\n")) << said;
  // The rows are aligned to their cells first.
  EXPECT_THAT(said, HasSubstr("row 1:(0,10) (6,14)\nm1:(4,9) (10,15)\n")) << said;
  EXPECT_THAT(said, HasSubstr("Compaction necessary and omitted by user.\n")) << said;
  write("chip.par", file("chip.par").substr(0, file("chip.par").find("TOLK*compaction : off")));
  r = plarrow({"-n", "chip"});
  const std::string again = r.out + r.err;
  EXPECT_EQ(r.status, 0) << again;
  EXPECT_THAT(again, HasSubstr("TOLK*compact_graphics : on\n"));
  EXPECT_THAT(again, HasSubstr("Now verify that simple compaction worked.\n"));
  EXPECT_EQ(again.find("Row 1 overlaps"), again.rfind("Row 1 overlaps")) << "the second check is clean";
  const auto b = boxes();
  ASSERT_TRUE(b.count("m1"));
  EXPECT_GE(b.at("m1")[0], 6) << "pushed past the row's right end";
}

TEST_F(MacroCompaction, OverlappingMacrosGoToTheOutsideCompactorThroughTheLauncher) {
  place("4 2 10 8", "6 1 12 7");
  launcher("exec /usr/bin/python3 " + std::string(TEST_SOURCE_DIR) + "/tools/macro_compactor.py \"$@\"");
  auto r = plarrow({"-n", "chip"});
  const std::string said = r.out + r.err;
  ASSERT_EQ(r.status, 0) << said;
  EXPECT_THAT(said, HasSubstr("Macro m1 overlaps macro m2.\nCompaction is necessary\n"));
  EXPECT_THAT(said, HasSubstr(icdir + "/bin/kelvor icdir " + icdir + " brolmek -xn groute "));
  EXPECT_THAT(said, HasSubstr("Reading results of compaction...\n"));
  std::vector<std::string> argv;
  std::istringstream words(file("kelvor.argv"));
  for (std::string w; std::getline(words, w);) argv.push_back(w);
  ASSERT_EQ(argv.size(), 11u) << file("kelvor.argv");
  EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.begin() + 5),
            (std::vector<std::string>{"icdir", icdir, "brolmek", "-xn", "groute"}));
  EXPECT_EQ(argv[7], "0");
  EXPECT_EQ(argv[8], "0");
  EXPECT_EQ(argv[9], argv[10]);
  EXPECT_THAT(file("groute.mvio"), HasSubstr("numtiles:3 numcells:3\ncell 6 x:"));
  const auto b = boxes();
  ASSERT_TRUE(b.count("m1") && b.count("m2"));
  EXPECT_FALSE(overlap(b.at("m1"), b.at("m2")));
  for (const char *m : {"m1", "m2"}) EXPECT_FALSE(overlap(b.at(m), {0, 10, 20, 14})) << m;
}

TEST_F(MacroCompaction, AFailedOrMalformedCompactionEndsTheRun) {
  place("4 2 10 8", "6 1 12 7");
  const struct {
    const char *what, *body, *says;
  } cases[] = {
      {"stale result", "exit 0", "could not open file groute.mcpt for reading"},
      {"failed child", "exit 3", "The macro compactor failed (exit status 3).\n"},
      {"unknown cell", "printf 'numtiles:3 numcells:3\\ncell 99 x:1 y:1 offset:0 0\\n' > groute.mcpt",
       "Syntax error on line:2\n"},
      {"a pad number", "printf 'cell -1 x:1 y:1 offset:0 0\\n' > groute.mcpt", "Syntax error on line:1\n"},
      {"wrong count", "printf 'numtiles:3 numcells:7\\n' > groute.mcpt", "number of cells incorrect"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    write("groute.mcpt", "numtiles:3 numcells:3\ncell 5 x:100 y:100 offset:0 0\n");
    launcher(c.body);
    auto r = plarrow({"-n", "chip"});
    const std::string said = r.out + r.err;
    EXPECT_EQ(r.status, 1) << said;
    EXPECT_THAT(said, HasSubstr(c.says)) << said;
    if (std::string(c.what) != "stale result")
      EXPECT_THAT(said, HasSubstr("Problem with compaction. Must abort\n")) << said;
  }
  // The launcher is named by the install root only when that is an
  // absolute path of a folder.
  launcher("touch started");
  auto r = ztest::run({PLARROW, "-n", "chip"}, {{"ICDIR", "icdir"}}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out + r.err, HasSubstr("ICDIR must name an existing folder by an absolute path: icdir\n"));
  EXPECT_FALSE(exists("started"));
}

// The placement files are opened fatally: a folder that is not there ends
// the run with the file named, from the pass and from icwrite_placement.
TEST_F(PlarrowProgram, AnUnwritablePlacementFileEndsTheRunNamingIt) {
  add_parameters("TOLK*script : s.tcl\n");
  for (auto [script, path] : {std::pair{"file delete -force groute/output\nicglobal_route\n", "groute/output/chip.pl2"},
                              {"icwrite_placement nodir/x.plx\n", "nodir/x.plx"}}) {
    write("s.tcl", std::string(script) + "puts done\n");
    auto r = plarrow({"-n", "chip"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(std::string("ERROR[Yfile_open]:could not open file ") + path + " for writing.\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("done\n")));
  }
}

// Net a (priority 5) crosses row 2, where the feed cell f1 already
// carries net b on its feed pin.  The pins on nets stay out of the
// candidates through every priority class, so net a gets a feed cell of
// its own, named with its class, and no feed pin carries two nets.  The
// one crossing is counted as such.
TEST_F(PlarrowProgram, AFeedPinOnANetIsNoCandidateForAPriorityNet) {
  write("chip.ckt", "CIRCUIT chip\nINSTANCE u1 INV ( a Z ) ( c A )\nINSTANCE u2 INV ( a A ) ( d Z )\n"
                    "INSTANCE u3 INV ( b A ) ( e Z )\nINSTANCE u4 INV ( e A ) ( f Z )\nINSTANCE f1 FEED ( b F )\n"
                    "ENDCIRCUIT\n");
  write("chip.con", "ROWS 3\nROW 0 0 40 4\nROW 0 8 40 12\nROW 0 16 40 20\nENDROWS\nCORE 0 0 40 20\nNET a PRIORITY 5\n");
  write("chip.pl1", "u1 INV v0 10 0 12 4 0 1\nu3 INV v0 20 8 22 12 0 2\nf1 FEED v0 10.2 8 10.8 12 0 2\n"
                    "u4 INV v0 30 8 32 12 0 2\nu2 INV v0 10 16 12 20 0 3\n");
  // One pass: its assignment is the one written.
  add_parameters("TOLK*iterations : 1\n");
  auto r = plarrow({"-n", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr(" assigned region:4 feeds:    1 implicit:    0 explicit:    1\n"));
  EXPECT_THAT(r.out, HasSubstr("\nNum of pos crossings:1\n\nNumber of implicit feedthrus used : 0\n"
                               "Number of explicit feedthrus added: 1\n"));
  EXPECT_THAT(file("groute/output/chip.pl2"), HasSubstr("\nICFD_FEED_1.4(5) FEED v0 "));
}

// icglobal_route repeats the pass from the saved placement and keeps the
// best: the lines of every iteration, the rows evened from the fifth, the
// summary of the chosen one, its files, and the detour report under its
// plain name.  An iteration number never reached keeps nothing: the
// summary says iteration 0, a stale .rev goes, and the run fails.
TEST_F(PlarrowProgram, TheLoopKeepsTheBestIterationAndWritesItsFiles) {
  add_parameters("TOLK*iterations : 6\n");
  auto r = plarrow({"-n", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (int i = 1; i <= 6; i++) {
    const std::string head = "-------------------------------------------------------\n\nGLOBAL ROUTING ITERATION: " +
                             std::to_string(i) + "\n\nplarrow did " + (i > 4 ? "" : "NOT ") + "call even_the_rows()\n";
    EXPECT_THAT(r.out, HasSubstr(head)) << i;
  }
  EXPECT_THAT(r.out, HasSubstr("\nFINAL NUMBER OF TRACKS FOR THIS ITERATION: 0\n"
                               "FINAL NUMBER OF IO TRACKS FOR THIS ITERATION: 0\n"
                               "FINAL AREA = 4.12e+01 (6.60000 x 6.25000 [0 tracks])\n\n"
                               "THIS G. ROUTING IS BEING SAVED AS BEST SO FAR\n\n\n"));
  // Equal passes: the first stays the best.
  size_t saved = 0;
  for (size_t at = r.out.find("BEING SAVED"); at != std::string::npos; at = r.out.find("BEING SAVED", at + 1)) saved++;
  EXPECT_EQ(saved, 1u);
  const std::string summary = r.out.substr(r.out.find("\n\n*****************************************************"
                                                      "******\nCHOSEN"));
  const std::string golden = std::string(TEST_DATA_DIR) + "/plarrow/chip.chosen";
  if (getenv("ZORVEX_UPDATE_GOLDEN")) ztest::write_file(golden, summary.substr(0, summary.find("\nStatistics:")));
  EXPECT_EQ(summary.substr(0, summary.find("\nStatistics:")), ztest::read_file(golden));
  for (const char *f : {"groute/chip.gpth", "groute/chip.vreport", "groute/output/chip.pl2", "groute/output/chip.gdens"})
    EXPECT_TRUE(exists(f)) << f;
  EXPECT_FALSE(exists("groute/chip.vreport.best"));
  EXPECT_FALSE(exists("chip.rev"));

  write("chip.rev", "Row evening is necessary\n");
  add_parameters("TOLK*iterations : 2\nTOLK*chosen_iteration : 3\n");
  r = plarrow({"-n", "chip"});
  EXPECT_NE(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("CHOSEN ITERATION:0 :\n*ACTUAL* FINAL AREA = "));
  EXPECT_THAT(r.out, HasSubstr("[2147483647 tracks]) [2147483647 peak tracks]\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("BEING SAVED")));
  EXPECT_THAT(r.err, HasSubstr("No global routing iteration was kept.")) << r.err;
  for (const char *f : {"chip.rev", "groute/chip.gpth", "groute/output/chip.pl2"}) EXPECT_FALSE(exists(f)) << f;
}

// A declared scan chain is reordered nearest cell first from its start:
// u1, then u3 (the nearest input), u2, and the end cell u4.  The nets are
// rewired and the net reaching the end takes the end net's name; when that
// net also drives a pad, the old end net is renamed "<name>_01" and an
// assignment ties the names.  The report and the rewritten circuit show
// it; without a chain neither file is written.
TEST_F(PlarrowProgram, ScanChainsAreReorderedNearestFirstAndTheCircuitWritten) {
  // Without the hand-off, which writes its own circuit there.
  add_parameters("TOLK*detail_route off\n");
  auto r = plarrow({"-n", "chip"});
  EXPECT_FALSE(exists("chip.scan"));
  EXPECT_FALSE(exists("groute/output/zorvex.ckt"));
  write("chip.ckt", "CIRCUIT chip\nINSTANCE u1 INV ( si A ) ( n1 Z )\nINSTANCE u2 INV ( n1 A ) ( n2 Z )\n"
                    "INSTANCE u3 INV ( n2 A ) ( n3 Z )\nINSTANCE u4 INV ( n3 A ) ( so Z )\n"
                    "INSTANCE m1 MAC ( so I ) ( si O )\nENDCIRCUIT\n");
  write("chip.pl1", "u1 INV 2 10 4 14 0 1\nu2 INV 14 10 16 14 0 1\nu3 INV 6 10 8 14 0 1\nu4 INV 10 10 12 14 0 1\n"
                    "m1 MAC 4 2 10 8 0 0\n");
  write("chip.con", file("chip.con") + "SCANPATH u1 A u4 Z\n( u1 A u1 Z )\n( u2 A u2 Z )\n( u3 A u3 Z )\n"
                                       "( u4 A u4 Z )\n");
  r = plarrow({"-n", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("[update_scan_chains]:groute/output/zorvex.ckt written.\n"));
  const std::string golden = std::string(TEST_DATA_DIR) + "/plarrow/chip.scan";
  if (getenv("ZORVEX_UPDATE_GOLDEN")) ztest::write_file(golden, file("chip.scan"));
  EXPECT_EQ(file("chip.scan"), ztest::read_file(golden));
  // The chain's nets n1, n2, n3 in the new order; n3 reaches the end.
  const std::string ckt = file("groute/output/zorvex.ckt");
  for (const char *inst : {" INSTANCE u3 INV\n  (n1 A) (n2 Z)\n", " INSTANCE u2 INV\n  (n2 A) (n3 Z)\n",
                           " INSTANCE u4 INV\n  (n3 A) (so Z)\n"})
    EXPECT_THAT(ckt, HasSubstr(inst)) << ckt;

  // A pad on the last cell's output net.
  std::string lib = file("chip.lib");
  lib.insert(lib.rfind("ENDLIBRARY"), "MODEL OPAD TYPE PAD\nVERSION v0\nBOUNDARY (0 0) (0 1) (1 1) (1 0)\nPIN I I\n"
                                      "  PORT I RECT (0.3 0.3) (0.7 0.7) LAYER M2\nENDVERSION\nENDMODEL\n");
  write("chip.lib", lib);
  std::string circuit = file("chip.ckt");
  write("chip.ckt", circuit.insert(circuit.find("ENDCIRCUIT"), "INSTANCE p1 OPAD ( n2 I )\n"));
  write("chip.pl1", file("chip.pl1") + "p1 OPAD 18 15 19 16 0 -3\n");
  r = plarrow({"-n", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string renamed = file("groute/output/zorvex.ckt");
  for (const char *inst : {" INSTANCE u3 INV\n  (n1 A) (n3_01 Z)\n", " INSTANCE u2 INV\n  (n3_01 A) (n2 Z)\n",
                           " INSTANCE u4 INV\n  (n2 A) (so Z)\n", " _ICASSIGN_ n3 = n2\n"})
    EXPECT_THAT(renamed, HasSubstr(inst)) << renamed;
}

// Prerouted wiring of the constraints becomes pins of the prerouting
// pseudo instance: one per fixed net group with wires or rectangles, its
// shapes on their layers (an extended wire grows half its width, the
// layer's 0.2 when it gives none, past its end points; a flush one does
// not), the largest shape the port's own.  Vias make nothing, nor does
// unfixed routing: without a pin there is no pseudo instance.
TEST_F(PlarrowProgram, FixedRoutingBecomesPinsOfThePreroutingInstance) {
  struct Case {
    const char *routing, *pins;
  } cases[] = {
      {"NET a FIXED_ROUTING\n  VIA via12 (3 3)\n  VIA via23 (3 3)\n", "none"},
      {"NET a ROUTING\n  CLF M1 + (1 1) (2 1)\n", "none"},
      {"NET a FIXED_ROUTING\n  CLF M1 + (1 1) (2 1)\n  CLF M2 - WIDTH 0.4 (2 0) (2 3)\n  VIA via12 (2 1)\n"
       "  RECT M3 (0 0) (4 4)\nNET b FIXED_ROUTING\n  CLF M2 (5 0) (5 2)\n",
       "ICPREROUTExxx1 ICPREROUTExxx1_model v1 0x110000\n"
       "icpinb b 1 head\n  M2 4.90000 -0.10000 5.10000 2.10000\n"
       "icpina a 1 head\n  M3 0 0 4 4\n  M2 1.80000 0 2.20000 3\n  M1 0.90000 0.90000 2.10000 1.10000\n"},
  };
  const std::string con = file("chip.con");
  write("chip.par", file("chip.par") + "TOLK*script : s.tcl\n");
  write("s.tcl", "load " PORT_PROBE " Portprobe\nset f [open pre.txt w]; puts -nonewline $f [probe_prerouting]; "
                 "close $f\n");
  for (const Case &c : cases) {
    write("chip.con", con + c.routing);
    auto r = plarrow({"-n", "chip"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(file("pre.txt"), c.pins) << c.routing;
  }
}

// Row exceptions (the default threshold a tenth of the longest row, 2 of
// 20): one exactly as long as the threshold and one longer cut the row into
// three rows (which, side by side, the pass joins again as one super row);
// shorter ones are filled by fixed "FHEXCEPT" instances, two of one width
// sharing one model, numbered apart from the models.
TEST_F(PlarrowProgram, RowExceptionsCutRowsOrAreFilledByFixedCells) {
  write("chip.par", file("chip.par") + "TOLK*script : s.tcl\n");
  write("s.tcl", "load " PORT_PROBE " Portprobe\nputs \"R [icrow number]\\n[probe_member_rows]\"\n"
                 "foreach i {FHEXCEPT:1 FHEXCEPT:2 FHEXCEPT:3 FHEXCEPT:4} {\n"
                 "  if {[icinstance exists $i]} {puts \"I $i [icinstance model $i] [icinstance bbox $i]\"}\n"
                 "}\n"
                 "puts \"M [icmodel exists FHEXCEPT:1] [icmodel exists FHEXCEPT:2] [icmodel exists FHEXCEPT:3]\"\n");
  write("chip.con", "ROWS 1\nROW 0 10 20 14 EXCEPT 3 5 EXCEPT 8 11 EXCEPT 0.5 1 EXCEPT 15 15.5 EXCEPT 17 18\n"
                    "ENDROWS\nCORE 0 0 20 16\n");
  auto r = plarrow({"-n", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The pieces end at the gaps, their other ends where the pass's
  // placement leaves their cells and fillers (0.5 to 1 and 17 to 18 filled).
  EXPECT_THAT(r.out, HasSubstr("\nR 1\n1 0.50000 10 3 14\n1 5 10 7 14\n1 11 10 18 14\n\n"));
  EXPECT_THAT(r.err, Not(HasSubstr("ERROR")));
  // Instance and model of each filler.
  for (const char *filler : {"FHEXCEPT:1 FHEXCEPT:1 ", "FHEXCEPT:2 FHEXCEPT:1 ", "FHEXCEPT:3 FHEXCEPT:2 "})
    EXPECT_THAT(r.out, HasSubstr(std::string("\nI ") + filler));
  EXPECT_THAT(r.out, Not(HasSubstr("FHEXCEPT:4 ")));
  EXPECT_THAT(r.out, HasSubstr("\nM 1 1 0\n"));
}

// Exceptions of masked rows are not processed, and an exception of a
// vertical row is filled with a warning that the case wants rewriting:
// each message comes once.
TEST_F(PlarrowProgram, MaskedAndVerticalRowExceptionsSayWhatIsNotDone) {
  struct Case {
    const char *rows, *message;
    bool filled;
  } cases[] = {
      {"ROWS 1\nROW 0 10 20 14 EXCEPT 2 3\nMASK 15 9 16 15 CLASS 1\nENDROWS\n",
       "ERROR[add_exceptions]:masks and exceptions together has not been implemented.\n", false},
      {"ROWS 2\nROW 0 10 20 14 EXCEPT 2 3\nROW 16 0 20 9 VERTICAL EXCEPT 2 3\nENDROWS\n",
       "ERROR[add_except]:Need to rewrite\n", true},
  };
  write("chip.par", file("chip.par") + "TOLK*script : s.tcl\n");
  write("s.tcl", "puts \"F [icinstance exists FHEXCEPT:1] [icinstance exists FHEXCEPT:2]\"\n");
  for (const Case &c : cases) {
    write("chip.con", std::string(c.rows) + "CORE 0 0 20 16\n");
    auto r = plarrow({"-n", "chip"});
    const size_t at = r.err.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.rows << r.err;
    EXPECT_EQ(r.err.find(c.message, at + 1), std::string::npos) << c.rows << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.filled ? "\nF 1 1\n" : "\nF 0 0\n")) << c.rows;
  }
}

// The over-the-cell model of two free feed layers, M3 (pitch 1, width 0.4)
// and M4 (pitch 0.8, width 0.3): as wide as the widest pitch and five
// times the widest width tall, a pin per layer with a port of its layer's
// width from the bottom to 0.5 widths below the centre and one from 0.5
// widths above it to the top (pitches 8 and 10, widths 3 and 4, times 100).
// Its instances of the rows are no instances of the design.
TEST_F(PlarrowProgram, TheOverTheCellModelHasAPinPerFreeFeedLayer) {
  std::string par = file("chip.par");
  par.replace(par.find("PITCH M3 1\n"), 11,
              "PITCH M3 1\nLAYER V3 0 0 none CUT\nLAYER M4 0 0 VERTICAL METAL\nWIDTH M4 0.3\nSPACING M4 M4 0.3\n"
              "PITCH M4 0.8\n");
  write("chip.par", par + "TOLK*over_the_cell_feed_layer : M3 M4\nTOLK*script : s.tcl\n");
  write("s.tcl", "puts \"B [icmodel boundary IC_OTC]\"\nputs \"P [icmodel pins IC_OTC]\"\n"
                 "puts \"I [icinstance exists IC_OTC.R1]\"\n");
  auto r = plarrow({"-n", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("\nB 0 0 1 2\n"));
  for (const char *port : {"{PIN IC_OTC.F1 F CAPACITANCE 0.0 {PORT FB1 BOUNDARY {0.30000 0 0.70000 0.80000} EQUIV LAYER M3 ",
                           "{PORT FT1 BOUNDARY {0.30000 1.20000 0.70000 2} EQUIV LAYER M3 ",
                           "{PIN IC_OTC.F2 F CAPACITANCE 0.0 {PORT FB2 BOUNDARY {0.35000 0 0.65000 0.80000} EQUIV LAYER M4 ",
                           "{PORT FT2 BOUNDARY {0.35000 1.20000 0.65000 2} EQUIV LAYER M4 "})
    EXPECT_THAT(r.out, HasSubstr(port));
  EXPECT_THAT(r.out, HasSubstr("\nI 0\n"));
  EXPECT_THAT(file("groute/output/chip.pl2"), Not(HasSubstr("IC_OTC")));
}

// Row 2 is 25 short of row 1 (31 against 6); the equaliser
// (equalize_rows, through the pass) fills it with the widest spacers that
// fit: two of 10, then one of 4, and the remaining 1 is left.  The
// library gives the wide spacer first; the row's spacers are kept
// narrowest first whatever that order (six of 4 were taken before).  The
// spacers are named after the row and its counter, which passes over the
// name of a cell of the design (SP2:1).
TEST_F(PlarrowProgram, AShortRowIsEqualisedWithTheWidestSpacersFirst) {
  std::string lib = file("chip.lib");
  lib.insert(lib.find("ENDLIBRARY"),
             "MODEL SP10 TYPE SPACER\nVERSION v0\nBOUNDARY (0 0) (0 4) (10 4) (10 0)\nENDVERSION\nENDMODEL\n"
             "MODEL SP4 TYPE SPACER\nVERSION v0\nBOUNDARY (0 0) (0 4) (4 4) (4 0)\nENDVERSION\nENDMODEL\n"
             "MODEL ONE TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (1 4) (1 0)\nPIN A I\n"
             "  PORT A RECT (0.2 1) (0.6 1.4) LAYER M2\nENDVERSION\nENDMODEL\n");
  write("chip.lib", lib);
  std::string ckt = "CIRCUIT chip\n", pl1;
  for (int i = 0; i < 15; i++) {
    ckt += "INSTANCE r" + std::to_string(i) + " INV ( n" + std::to_string(i) + " A ) ( n" + std::to_string(i + 1) + " Z )\n";
    pl1 += "r" + std::to_string(i) + " INV v0 " + std::to_string(2 * i) + " 0 " + std::to_string(2 * i + 2) + " 4 0 1\n";
  }
  ckt += "INSTANCE SP2:1 ONE ( n15 A )\n";
  pl1 += "SP2:1 ONE v0 30 0 31 4 0 1\n";
  for (int i = 0; i < 3; i++) {
    ckt += "INSTANCE s" + std::to_string(i) + " INV ( m" + std::to_string(i) + " A ) ( m" + std::to_string(i + 1) + " Z )\n";
    pl1 += "s" + std::to_string(i) + " INV v0 " + std::to_string(2 * i) + " 8 " + std::to_string(2 * i + 2) + " 12 0 2\n";
  }
  write("chip.ckt", ckt + "ENDCIRCUIT\n");
  write("chip.pl1", pl1);
  write("chip.con", "ROWS 2\nROW 0 0 40 4\nROW 0 8 40 12\nENDROWS\nCORE 0 0 40 12\n");
  // Without the cell swaps, which exchange spacers freely (a move that
  // changes no wire is accepted).
  add_parameters("TOLK*gr_placement_improve : off\n");
  auto r = plarrow({"-n", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string row2;
  std::istringstream lines(file("groute/output/chip.pl2"));
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 2 && line.compare(line.size() - 2, 2, " 2") == 0) row2 += line + "\n";
  EXPECT_EQ(row2,
            "s0 INV v0 0 8 2 12 0 2\ns1 INV v0 2 8 4 12 0 2\ns2 INV v0 4 8 6 12 0 2\nSP2:3 SP4 v0 6 8 10 12 0 2\n"
            "SP2:0 SP10 v0 10 8 20 12 0 2\nSP2:2 SP10 v0 20 8 30 12 0 2\n");
}

TEST_F(PlarrowProgram, ScriptLinesAreLoggedErrorsReportedAndAnIncompleteLastCommandDropped) {
  add_parameters("TOLK*script : s.tcl\n");
  write("s.tcl", "puts first\nnosuch\nif {1} {\n\n  puts never\n}\nputs [icrouter verbose]\nforeach x {1 2} {\n");
  auto r = plarrow({"-n", "chip"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;  // one error was counted
  EXPECT_THAT(r.out, HasSubstr("script                  : s.tcl\n"));
  EXPECT_THAT(r.out, HasSubstr("first\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[main]:invalid command name \"nosuch\"\n"));
  EXPECT_THAT(r.err, HasSubstr("stack trace:invalid command name \"nosuch\""));
  // The empty line ends the braced command early: its error is reported
  // and the lines after it run as commands of their own.
  EXPECT_THAT(r.err, HasSubstr("ERROR[main]:missing close-brace\n"));
  EXPECT_THAT(r.out, HasSubstr("first\nnever\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[main]:invalid command name \"}\"\n"));
  EXPECT_THAT(r.out, HasSubstr("\n0\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Global routing is not available")));  // the script replaces the built-in one
  EXPECT_EQ(script_lines(file("groute/chip.gdid")),
            "puts first\nnosuch\nif {1} {\n\n  puts never\n}\nputs [icrouter verbose]\nforeach x {1 2} {\n");
  EXPECT_THAT(r.out, HasSubstr("Statistics:\n"));
}

TEST_F(PlarrowProgram, TheDesignsDoFileIsFoundAndNamedInTheEcho) {
  write("chip.gdo", "puts fromgdo\n");
  auto r = plarrow({"-n", "chip"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("script                  : chip.gdo (auto detected)\n"));
  EXPECT_THAT(r.out, HasSubstr("\nfromgdo\n"));
  EXPECT_THAT(file("groute/chip.gdid"), HasSubstr("# script:chip.gdo (auto detected)\nputs fromgdo\n"));
}

TEST_F(PlarrowProgram, RewriteKeepsTheRouteDirectoryAndOutputIsAlwaysFresh) {
  ASSERT_EQ(plarrow({"-n", "chip"}).status, 0);
  write("groute/keep", "x");
  write("groute/output/old", "x");
  auto r = plarrow({"-n", "-r", "chip"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(exists("groute/keep"));
  EXPECT_FALSE(exists("groute/output/old"));
  ASSERT_EQ(plarrow({"-n", "chip"}).status, 0);
  EXPECT_FALSE(exists("groute/keep"));  // moved aside with the old directory
}

TEST_F(PlarrowProgram, InputsOfTheOutputDirectoriesAreReadAndLinkedIntoTheRouteOutput) {
  ztest::run({"/bin/mkdir", "-p", dir.file("output"), dir.file("place/output")});
  ztest::run({"/bin/cp", dir.file("chip.lib"), dir.file("output/zorvex.lib")});
  ztest::run({"/bin/cp", dir.file("chip.ckt"), dir.file("place/output/zorvex.ckt")});
  // The hand-off would write its own circuit in the link's place.
  add_parameters("TOLK*detail_route off\n");
  auto r = plarrow({"-n", "chip"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("[parser]:Library file:output/zorvex.lib...\n"
                               "[parser]:Circuit file:place/output/zorvex.ckt...\n"));
  char target[256] = "";
  ssize_t n = readlink(dir.file("groute/output/zorvex.ckt").c_str(), target, sizeof target - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(target, n), "../../place/output/zorvex.ckt");
  EXPECT_TRUE(exists("groute/output/zorvex.lib"));
}

// Compressed inputs are read, and linked into the route output under the
// name they have.
TEST_F(PlarrowProgram, CompressedInputsAreReadAndLinkedAsTheyAre) {
  ztest::run({"/bin/mkdir", "-p", dir.file("output")});
  ztest::run({"/bin/cp", dir.file("chip.lib"), dir.file("output/zorvex.lib")});
  ztest::run({"/bin/gzip", dir.file("output/zorvex.lib"), dir.file("chip.ckt")});
  // The hand-off would write its own circuit in the link's place.
  add_parameters("TOLK*detail_route off\n");
  auto r = plarrow({"-n", "chip"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Number of Standard Cells: 3\n"));
  char target[256] = "";
  ssize_t n = readlink(dir.file("groute/output/zorvex.lib.gz").c_str(), target, sizeof target - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(target, n), "../../output/zorvex.lib.gz");
  EXPECT_TRUE(exists("groute/output/zorvex.lib.gz"));  // the link leads to the file
}

TEST_F(PlarrowProgram, SwitchesInForceAreListed) {
  // Incremental mode reads the snapshot of the placement and the pins; with
  // no cell changed no net is routed, and the run ends there: an error was
  // counted, so with status 1.
  write("chip.pl2_incr", file("chip.pl1"));
  write("chip.pin_incr", "");
  auto r = plarrow({"-n", "-i", "-C", "-F", "-b", "-S", "7", "chip"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_THAT(r.err, HasSubstr("ERROR[steiner]:No active pins or nets. No need to global route!\n"));
  EXPECT_THAT(r.out, HasSubstr("\tGraphics mode off\n\tIncremental mode on\n\tBlock memory mode disabled\n"
                               "\tRandom seed:7\n\tOutput files will be compacted to save space.\n"
                               "\tFloorplanning mode enabled.\n\n"));
  EXPECT_THAT(r.out, HasSubstr("random_seed             : 7\n"));
  EXPECT_THAT(r.out, HasSubstr("detail_route            : off\n"));  // floorplan mode
}

TEST_F(PlarrowProgram, EvenPlacementStopsWhenNoRowEveningIsNeeded) {
  write("chip.rev", "Row evening no longer necessary\n");
  write("chip.pl3", file("chip.pl1"));  // the row aligned placement
  auto r = plarrow({"-n", "-e", "chip"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("[check_row_evening]:No row evening necessary.\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Options specified:")));
  EXPECT_TRUE(exists("groute/chip.gout2"));
  write("chip.rev", "Row evening no longer necessary now\n");
  auto again = plarrow({"-n", "-e", "chip"});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_THAT(again.out, HasSubstr("Statistics:\n"));
}

TEST_F(PlarrowProgram, BadCommandLineAndMissingInstallRootEndWithStatusOne) {
  auto bad = plarrow({"-n", "-Z", "chip"});
  EXPECT_EQ(bad.status, 1);
  auto none = plarrow({"-n"});
  EXPECT_EQ(none.status, 1);
  auto noicdir = plarrow({"-n", "chip"}, false);
  EXPECT_EQ(noicdir.status, 1);
  EXPECT_THAT(noicdir.err, HasSubstr("ERROR[main]:ICDIR environment variable not set.\n"));
  EXPECT_THAT(noicdir.err, HasSubstr("ERROR[main]:Could not get Zorvex environment variable.\n"));
}

TEST_F(PlarrowProgram, DriverCommandsAnswerHelpAndTheirOptions) {
  add_parameters("TOLK*script : s.tcl\n");
  write("s.tcl",
        "puts [catch {icglobal_route -iterations 3}]\n"
        "icglobal_route -ite\n"
        "icrouter verbose on\nputs v=[icrouter verbose]\n"
        "puts [catch {icdetail -bogus}]\n"
        "icdetail -noglob -noexec\n"
        "ichelp\n"
        "puts s=[icnet state a]/[icnet state a 0]/[icnet state a]\n"
        "puts l=[icnet stringlen]\n");
  auto r = plarrow({"-n", "chip"});
  EXPECT_THAT(r.err, HasSubstr("ERROR[icglobal_route]:Unknown option:3\n"));
  EXPECT_THAT(r.out, HasSubstr("v=1\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[icdetail_route]:Unknown option:-bogus\n"));
  EXPECT_EQ(file("groute/output/chip.ddo"), "icswroute\nicoutput\n");
  EXPECT_THAT(r.out, Not(HasSubstr("detail router run")));
  EXPECT_THAT(r.out, HasSubstr("s=1/0/0\nl=1\n"));
  EXPECT_THAT(r.out, HasSubstr("[help]:The following commands are available in addition to\n"
                               "the basic Tcl commands:\n   icadd_instance - add a new instance to design.\n"));
}

// The spacing adjustment on three rows: in row 1 two inverters abut whose
// signal pins keep the metal spacing (their supply rails touch: power and
// ground never move a cell); in row 3 three cells whose pins sit at their
// edges break it twice, so spacers SP3:0 and SP3:1 go between them and the
// right neighbours move by the spacer's width.  A pin shape that is no
// rectilinear polygon is reported with its model and pin and passed over;
// the run goes on.
TEST_F(PlarrowProgram, SpacingAdjustmentSeparatesNeighboursWithSpacers) {
  std::string lib = file("chip.lib");
  lib.insert(lib.rfind("ENDLIBRARY"),
             "MODEL INVE TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (2 4) (2 0)\n"
             "PIN A I\n  PORT A RECT (0.05 1) (0.4 1.4) LAYER M2\nPIN Z O\n  PORT Z RECT (1.6 1) (1.95 3) LAYER M2\n"
             "PIN VDD P\n  PORT VDD RECT (0 3.8) (2 4.2) LAYER M1\nENDVERSION\nENDMODEL\n"
             "MODEL SPC TYPE SPACER\nVERSION v0\nBOUNDARY (0 0) (0 4) (0.4 4) (0.4 0)\nENDVERSION\nENDMODEL\n");
  write("chip.lib", lib);
  write("chip.con", "ROWS 3\nROW 0 10 20 14\nROW 0 20 20 24\nROW 0 30 20 34\nENDROWS\nCORE 0 0 20 40\n");
  write("chip.ckt", "CIRCUIT chip\nINSTANCE u1 INV ( a Z ) ( b A )\nINSTANCE u2 INV ( a A ) ( d Z )\n"
                    "INSTANCE v1 INVE ( b Z ) ( c A )\nINSTANCE v2 INVE ( b A ) ( e Z )\n"
                    "INSTANCE v3 INVE ( e A ) ( d Z )\nENDCIRCUIT\n");
  write("chip.pl1", "u1 INV 2 10 4 14 0 1\nu2 INV 4 10 6 14 0 1\nv1 INVE 2 30 4 34 0 3\nv2 INVE 4 30 6 34 0 3\n"
                    "v3 INVE 6 30 8 34 0 3\n");
  // Neither swaps nor evened and equalised rows move the cells afterwards.
  const std::string par = file("chip.par") + "TOLK*gr_placement_improve : off\nTOLK*do_not_even_rows : on\n"
                                             "TOLK*equalize_rows off\n";
  write("chip.par", par + "TOLK*drc_adjust_placement : SPC\n");
  auto r = plarrow({"-n", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Adjusting placement for DV rules..."));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("DRC violations between")));
  std::map<std::string, std::pair<double, double>> at;  // left and right of each written cell
  std::istringstream lines(file("groute/output/chip.pl2"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream w(line);
    std::string name, model, version;
    double l, b, rt, t;
    if (w >> name >> model >> version >> l >> b >> rt >> t) at[name] = {l, rt};
  }
  ASSERT_TRUE(at.count("SP3:0") && at.count("SP3:1")) << file("groute/output/chip.pl2");
  EXPECT_FALSE(at.count("SP3:2"));
  EXPECT_FALSE(at.count("SP1:0")) << file("groute/output/chip.pl2");
  EXPECT_NEAR(at["SP3:0"].first, at["v1"].second, 1e-6);
  EXPECT_NEAR(at["v2"].first, at["SP3:0"].second, 1e-6);
  EXPECT_NEAR(at["SP3:1"].first, at["v2"].second, 1e-6);
  EXPECT_NEAR(at["v3"].first, at["SP3:1"].second, 1e-6);
  EXPECT_NEAR(at["u2"].first, at["u1"].second, 1e-6);

  // A diamond is no rectilinear polygon: reported with its model and pin
  // by the spacing adjustment and by the feed obstacles, passed over by
  // both, and the run writes its placement.
  lib.insert(lib.find("PIN VDD P\n  PORT VDD RECT (0 3.8) (2 4.2) LAYER M1\nENDVERSION\nENDMODEL\nMODEL SPC"),
             "PIN B I\n  PORT B BOUNDARY (1 1) (1.1 1.2) (1.2 1) (1.1 0.8) LAYER M2\n");
  write("chip.lib", lib);
  write("chip.par", par + "TOLK*drc_adjust_placement : SPC\n");
  ztest::run({"/bin/rm", "-f", dir.file("groute/output/chip.pl2")});
  auto s = plarrow({"-n", "chip"});
  EXPECT_THAT(s.out + s.err, HasSubstr("(model:INVE version:v0 pin:B port:B)"));
  EXPECT_THAT(s.out + s.err, HasSubstr("(model:INVE version:v0 unused pin:B port:B)"));
  EXPECT_THAT(s.out, HasSubstr("Adjusting placement for DV rules...done.\n"));
  const std::string pl2 = file("groute/output/chip.pl2");
  EXPECT_THAT(pl2, HasSubstr("v3 INVE"));
}

// Two abutting rows whose cells have a pin just below the top edge and one
// just above the bottom edge: across the rows' common edge the shapes come
// closer than the metal spacing, but only neighbours in a row are pulled
// apart, so no spacer goes in and no cell moves.
TEST_F(PlarrowProgram, SpacingAdjustmentPullsApartNeighboursOfARowOnly) {
  std::string lib = file("chip.lib");
  lib.insert(lib.rfind("ENDLIBRARY"),
             "MODEL EDGE TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (2 4) (2 0)\n"
             "PIN A I\n  PORT A RECT (0.8 3.7) (1.2 3.95) LAYER M2\nPIN Z O\n  PORT Z RECT (0.8 0.05) (1.2 0.3) LAYER M2\n"
             "ENDVERSION\nENDMODEL\n"
             "MODEL SPC TYPE SPACER\nVERSION v0\nBOUNDARY (0 0) (0 4) (0.4 4) (0.4 0)\nENDVERSION\nENDMODEL\n");
  write("chip.lib", lib);
  write("chip.con", "ROWS 2\nROW 0 10 20 14\nROW 0 14 20 18\nENDROWS\nCORE 0 0 20 28\n");
  write("chip.ckt", "CIRCUIT chip\nINSTANCE w1 EDGE ( a A ) ( b Z )\nINSTANCE w2 EDGE ( b A ) ( c Z )\n"
                    "INSTANCE w3 EDGE ( c A ) ( d Z )\nINSTANCE w4 EDGE ( d A ) ( a Z )\nENDCIRCUIT\n");
  write("chip.pl1", "w1 EDGE 2 10 4 14 0 1\nw2 EDGE 4 10 6 14 0 1\nw3 EDGE 2 14 4 18 0 2\nw4 EDGE 4 14 6 18 0 2\n");
  write("chip.par", file("chip.par") + "TOLK*gr_placement_improve : off\nTOLK*do_not_even_rows : on\n"
                                       "TOLK*equalize_rows off\nTOLK*drc_adjust_placement : SPC\n");
  auto r = plarrow({"-n", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Adjusting placement for DV rules...done.\n"));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("DRC violations between")));
  const std::string pl2 = file("groute/output/chip.pl2");
  EXPECT_THAT(pl2, Not(HasSubstr("SP2:0"))) << pl2;
  EXPECT_THAT(pl2, Not(HasSubstr("SP1:0"))) << pl2;
  // Row 2 is laid out as row 1, which has nothing to pull apart.
  std::map<std::string, double> left;
  std::istringstream lines(pl2);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream w(line);
    std::string name, model, version;
    double l;
    if (w >> name >> model >> version >> l) left[name] = l;
  }
  ASSERT_EQ(left.size(), 4u) << pl2;
  EXPECT_NEAR(left["w3"], left["w1"], 1e-6) << pl2;
  EXPECT_NEAR(left["w4"], left["w2"], 1e-6) << pl2;
}

// Three abutting rows, the net from row 3 to row 1 crossing row 2 through
// a feed cell put over row 1's inverter.  The inverter's pin is reached
// by access ports on its edges, the top one reaching into row 2 under the
// feed's lower port; the metal it stands for lies well inside the cell, so
// the feed is clear: feed combing finds it free and the pass reports no
// feed obstacle.
TEST_F(PlarrowProgram, EdgePortsOfTheRowBelowAreNoFeedObstacles) {
  write("chip.con", "ROWS 3\nROW 0 0 20 4\nROW 0 4 20 8\nROW 0 8 20 12\nENDROWS\nCORE 0 0 20 12\n");
  write("chip.ckt", "CIRCUIT chip\nINSTANCE a1 INV ( n1 A ) ( n2 Z )\nINSTANCE b1 INV ( n2 A ) ( n3 Z )\n"
                    "INSTANCE c1 INV ( n3 A ) ( n1 Z )\nENDCIRCUIT\n");
  write("chip.pl1", "a1 INV 9 0 11 4 0 1\nb1 INV 9 4 11 8 0 2\nc1 INV 9 8 11 12 0 3\n");
  add_parameters("TOLK*iterations : 1\n");
  auto r = plarrow({"-n", "chip"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("has a problem @")));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("feed shortage")));
  // The feed does stand over the inverter in the row below.
  const std::string pl2 = file("groute/output/chip.pl2");
  EXPECT_THAT(pl2, HasSubstr("a1 INV v0 0 0 2 4 0 1\n")) << pl2;
  EXPECT_THAT(pl2, HasSubstr("ICFD_FEED_1.4 FEED v0 0 4 0.60000 8 2 2\n")) << pl2;
}

// A feed pin of the macro with a port just below it and one just above is
// a freeway (the pass counts the freeways it used: the only net across the
// macro, routed through the feed pin's two ports, takes it); with both
// ports above the macro there is no freeway and nothing is counted.
TEST_F(PlarrowProgram, AMacroFeedPinWithPortsBelowAndAboveIsAFreeway) {
  const std::string lib = file("chip.lib");
  const std::string macro_pin = "  PORT O RECT (5.6 5.5) (6 5.9) LAYER M2\n";
  write("chip.ckt", "CIRCUIT chip\nINSTANCE u1 INV ( a Z ) ( b A )\nINSTANCE u2 INV ( a A ) ( d Z )\n"
                    "INSTANCE u3 INV ( d A ) ( c Z )\nINSTANCE m1 MAC ( c I ) ( b O )\n"
                    "INSTANCE u4 INV ( g A ) ( e Z )\nINSTANCE u5 INV ( e A ) ( f Z )\nENDCIRCUIT\n");
  write("chip.pl1", file("chip.pl1") + "u4 INV 6 -6 8 -2 0 1\nu5 INV 14 10 16 14 0 1\n");
  write("chip.con", "ROWS 2\nROW 0 -6 20 -2\nROW 0 10 20 14\nENDROWS\nCORE 0 -6 20 16\n");
  for (const auto &[ports, freeway] : std::vector<std::pair<std::string, bool>>{
           {"  PORT FT RECT (3 -0.3) (3.2 -0.1) LAYER M2\n  PORT FT RECT (3 6.1) (3.2 6.3) LAYER M2\n", true},
           {"  PORT FT RECT (2 6.1) (2.2 6.3) LAYER M2\n  PORT FT RECT (3 6.1) (3.2 6.3) LAYER M2\n", false}}) {
    std::string with = lib;
    with.insert(with.find(macro_pin) + macro_pin.size(), "PIN FT F\n" + ports);
    write("chip.lib", with);
    auto r = plarrow({"-n", "chip"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("\nNumber of freeways used : 1\n\n") != std::string::npos, freeway) << r.out;
  }
}

}  // namespace

#ifdef CONVOX
namespace {

// Designs read by the translator from LEF and DEF and written as native
// files with their placement; their libraries have no feedthrough cell and
// their constraints no core, so those are added as the flow would, and the
// global router's parameter lines.
class PlarrowTranslated : public ::testing::Test, public PlarrowRun {
 protected:
  void SetUp() override {
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate"});
    ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  }
  // The LEF files are in the test data, the DEF there too unless its path
  // is absolute.
  void translate(const std::vector<std::string> &lefs, const std::string &def, const std::string &name) {
    std::string script;
    for (const std::string &lef : lefs) script += "icread_lef " + std::string(TEST_DATA_DIR) + "/" + lef + "\n";
    const std::string def_path = def[0] == '/' ? def : std::string(TEST_DATA_DIR) + "/" + def;
    write("t.tcl", script + "icread_def " + def_path + "\nicwrite_ic " + name +
                       "\nicwrite_placement " + name + ".pl1\n");
    auto t = ztest::run({CONVOX, "-Q", "-d", "t.tcl", name}, {{"ICDIR", icdir}}, dir.path());
    ASSERT_EQ(t.status, 0) << t.err;
  }
  // A feed cell one site wide and of the row height, with its two ports
  // on `layer`.
  void add_feed(const std::string &name, const std::string &width, const std::string &height,
                const std::string &layer) {
    std::string lib = file(name + ".lib");
    std::string model = "MODEL FEEDTHRU TYPE FEED\nVERSION v0\nBOUNDARY (0 0) (0 " + height + ") (" + width + " " +
                        height + ") (" + width + " 0)\nPIN F F\n  PORT F RECT (0.06 0) (0.14 0.07) LAYER " + layer +
                        "\n  PORT F RECT (0.06 1) (0.14 1.07) LAYER " + layer + "\nENDVERSION\nENDMODEL\n";
    lib.insert(lib.rfind("ENDLIBRARY"), model);
    write(name + ".lib", lib);
  }
  void add_lines(const std::string &name, const std::string &lines) { write(name, file(name) + lines); }
  // These tests judge the pass; the detail router's input files the
  // hand-off writes into groute/output would be what the translator reads
  // back there.
  static constexpr const char *kNoHandoff = "TOLK*detail_route off\n";
  // The core the placer would give: the rows' bounding box.
  void add_core(const std::string &name) {
    std::istringstream in(file(name + ".con"));
    double l = 1e30, b = 1e30, r = -1e30, t = -1e30;
    for (std::string line; std::getline(in, line);) {
      std::istringstream w(line);
      std::string word;
      double x1, y1, x2, y2;
      if (w >> word && word == "ROW" && w >> x1 >> y1 >> x2 >> y2)
        l = std::min(l, x1), b = std::min(b, y1), r = std::max(r, x2), t = std::max(t, y2);
    }
    std::ostringstream core;
    core << "CORE " << l << " " << b << " " << r << " " << t << "\n";
    add_lines(name + ".con", core.str());
  }
  // A pass over gcd or the ISPD sample, their pins on metal1, whose script
  // loads the probe and writes what the probe command answers to `out`.
  ztest::RunResult probe_pass(const std::string &name, const std::string &command, const std::string &out) {
    if (name == "gcd")
      gcd();
    else
      ispd();
    add_lines(name + ".par", "TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : " +
                                 std::string(name == "gcd" ? "metal1" : "Metal1") + "\nTOLK*script : s.tcl\n");
    write("s.tcl", "load " PORT_PROBE " Portprobe\nset f [open " + out + " w]; puts -nonewline $f [" + command +
                       "]; close $f\n");
    return plarrow({"-n", name});
  }
  // `feed_width`: the feed cell's, the spacers' too.
  void ispd(const std::string &feed_width = "0.2") {
    translate({"ispd18/ispd18_sample.input.lef"}, "ispd18/ispd18_sample.input.def", "ispd");
    add_feed("ispd", feed_width, "1.71", "Metal2");
    add_core("ispd");
    add_lines("ispd.par", kNoHandoff);
  }
  // gcd as placed, with its power routing kept and its signal wiring taken
  // out (a placed design to be routed), or (`unfilled`) with its filler
  // cells taken out too, as a flow routes before it fills the rows: the
  // feeds then find room.
  void gcd(bool unfilled = false) {
    std::istringstream in(ztest::read_file(std::string(TEST_DATA_DIR) + "/nangate45/gcd_nangate45.def"));
    std::string kept;
    int dropped = 0;
    bool nets = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("NETS ", 0) == 0) nets = true;
      if (line.rfind("END NETS", 0) == 0) nets = false;
      const size_t word = line.find_first_not_of(' ');
      if (nets && word != std::string::npos && (line.compare(word, 8, "+ ROUTED") == 0 || line.compare(word, 3, "NEW") == 0)) {
        if (line.back() == ';') kept.insert(kept.size() - 1, " ;");
        continue;
      }
      if (unfilled && line.find(" FILLCELL_") != std::string::npos) {
        dropped++;
        continue;
      }
      kept += line + "\n";
    }
    const size_t at = kept.find("COMPONENTS ");
    const size_t end = kept.find(" ;", at);
    const int count = std::stoi(kept.substr(at + 11, end - at - 11));
    kept.replace(at, end - at, "COMPONENTS " + std::to_string(count - dropped));
    write("placed.def", kept);
    const std::string def = dir.file("placed.def");
    translate({"nangate45/Nangate45_tech.lef", "nangate45/Nangate45_stdcell.lef"}, def, "gcd");
    add_feed("gcd", "0.19", "1.4", "metal2");
    add_core("gcd");
    add_lines("gcd.par", kNoHandoff);
  }
  // Feeds through feed cells alone: the feed cell's layer is the one
  // over-the-cell layer, so no row position over the cells is free of it,
  // and without otc_feed the cells get no feed pins over their own free
  // columns of it.
  static constexpr const char *kFeedCellsOnly = "TOLK*over_the_cell_feed_layer : metal2\nTOLK*otc_feed off\n";
  // The pass's placement written back to DEF (with the library as LEF) by
  // the translator and judged by the placement checker of tests/tools
  // against the design's own DEF.
  ztest::RunResult check_placement(const std::string &name, const std::string &reference) {
    write("w.tcl", "icread_ic " + name + "\nicread_placement groute/output/" + name + ".pl2\nicwrite_lef " + name +
                       "_out.lef\nicwrite_def " + name + "_out.def\n");
    auto w = ztest::run({CONVOX, "-Q", "-d", "w.tcl", name}, {{"ICDIR", icdir}}, dir.path());
    EXPECT_THAT(w.out + w.err, Not(HasSubstr("Syntax error"))) << w.out << w.err;
    return ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/placement_check.py", "--def",
                       dir.file(name + "_out.def"), "--ref", reference, dir.file(name + "_out.lef")});
  }
};

// The iterations draw from one generator: two runs of gcd with the same
// seed write the same placement, byte for byte.
TEST_F(PlarrowTranslated, TwoRunsWithOneSeedWriteTheSamePlacement) {
  gcd();
  add_lines("gcd.par", "TOLK*pin_layers : metal1\nTOLK*iterations : 3\n");
  auto r = plarrow({"-n", "-S", "7", "gcd"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string first = file("groute/output/gcd.pl2");
  ASSERT_FALSE(first.empty());
  r = plarrow({"-n", "-S", "7", "gcd"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(file("groute/output/gcd.pl2") == first);
}

// The switchbox decomposition of gcd, judged from the files the detail
// router reads: every crossing pin of a switchbox meets its partner on the
// shared side at the same coordinate, clear of the side's ends and of the
// other nets' crossings there, a crossing of a box's bottom or top on the
// track of a route end of its net there or a wire's width off it (a smaller
// offset leaves the wire a neck), no two nets' crossings on one another
// (not even on a side too full to keep them apart), and no piece of a net
// is left with one pin (gcd's rows abut: routes cross the channels between
// them, and feeds over the cells, without a piece of their own in the
// row).  The switchboxes live only while the files
// are written: the input files written again without them hold none.
TEST_F(PlarrowTranslated, GcdsSwitchboxCrossingsMeetTheirPartners) {
  gcd();
  write("s.tcl", "icglobal_route\nfile rename groute/output groute/cut\nfile mkdir groute/output\n"
                 "icdetail -noglob -noexec\n");
  add_lines("gcd.par", "TOLK*pin_layers : metal1\nTOLK*iterations : 1\nTOLK*detail_route on\n"
                       "TOLK*generate_switchboxes on\nTOLK*script : s.tcl\n");
  auto r = plarrow({"-n", "gcd"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out + r.err, HasSubstr("Switchbox decomposition."));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("ERROR"))) << r.out << r.err;
  auto c = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/plarrow/program/switchbox_check.py",
                       dir.file("groute/cut"), "gcd"});
  EXPECT_EQ(c.status, 0) << c.out << c.err;
  int boxes = 0, pins = 0, partners = 0, unpaired = 0, full = 0, crowded = 0, lone = -1, necks = -1;
  ASSERT_EQ(std::sscanf(c.out.c_str(),
                        "boxes %d side_pins %d partners %d unpaired %d full_sides %d crowded %d lone %d necks %d", &boxes,
                        &pins, &partners, &unpaired, &full, &crowded, &lone, &necks),
            8)
      << c.out;
  EXPECT_GT(boxes, 20);
  EXPECT_GT(pins, 500);
  EXPECT_EQ(partners, pins);
  EXPECT_EQ(lone, 0) << c.out;
  EXPECT_EQ(necks, 0) << c.out;
  EXPECT_THAT(c.out, HasSubstr(" overlaps 0\n")) << c.out;
  EXPECT_THAT(file("groute/output/zorvex.ckt"), Not(HasSubstr("SBOX")));
  EXPECT_THAT(file("groute/output/zorvex.lib"), Not(HasSubstr("SBOX")));
  auto instances = [](const std::string &text) {
    size_t n = 0;
    for (size_t at = text.find(" INSTANCE "); at != std::string::npos; at = text.find(" INSTANCE ", at + 1)) n++;
    return n;
  };
  EXPECT_EQ(instances(file("groute/output/zorvex.ckt")) + boxes, instances(file("groute/cut/zorvex.ckt")));
}

// gcd as the road runs it (default iterations, seed 7): routes through the
// channels between abutting rows, stretched over the io regions beside the
// rows, meet boxes at corners, run along a channel from a pad strip and
// join two boxes beside each other through one; every one goes round in
// the boxes, so no switchbox piece is left with one pin and no crossing
// lies in a side's margin.  Routes ending at the feeds over the cells, in
// the rows on either side, keep the rows between their pieces: every
// net's pieces join into one.  The row ends beside the io boxes are
// crossed by more nets than metal1 has tracks there: no two nets'
// crossings lie on one another.  The feeds over the cells that the global
// route puts on metal10, whose wire the rows' boxes have no room for inside
// the detail router's frame, run on a lower layer there, and no two nets'
// crossings face each other across a row on metal8.
TEST_F(PlarrowTranslated, GcdsRoadCutJoinsEveryNetAndLeavesNoPieceWithOnePin) {
  gcd();
  // The road's feed has its top port at the row's top.
  std::string lib = file("gcd.lib");
  const std::string top = "PORT F RECT (0.06 1) (0.14 1.07)";
  lib.replace(lib.find(top), top.size(), "PORT F RECT (0.06 1.33) (0.14 1.4)");
  write("gcd.lib", lib);
  add_lines("gcd.par", "TOLK*pin_layers : metal1\nTOLK*detail_route on\nTOLK*generate_switchboxes on\n");
  auto r = plarrow({"-n", "-S", "7", "gcd"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto c = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/plarrow/program/switchbox_check.py",
                       dir.file("groute/output"), "gcd"});
  EXPECT_EQ(c.status, 0) << c.out << c.err;
  EXPECT_THAT(c.out, HasSubstr(" unpaired 0 ")) << c.out;
  EXPECT_THAT(c.out, HasSubstr(" crowded 0 lone 0 ")) << c.out;
  EXPECT_THAT(c.out, HasSubstr(" split 0 overlaps 0\n")) << c.out;
  EXPECT_THAT(c.out, HasSubstr("\nwalled 0 facing 0\n")) << c.out;
}

// A block whose DEF pins sit on the die's edge, a core well inside it: the
// pins keep their places through the translator and the pass, the pad-ring
// strips lie at the die's edge as deep as the pins, and the space between
// them and the rows is io regions to route in.
TEST_F(PlarrowTranslated, PinsOnTheDieEdgeLeaveIoRegionsBetweenThemAndTheCore) {
  translate({"nangate45/Nangate45_tech.lef", "nangate45/Nangate45_stdcell.lef"}, "nangate45/edge_pins.def", "edge");
  EXPECT_THAT(file("edge.con"), HasSubstr("\nPADRING 0.140 0.140 9.860 8.260\n"));
  add_feed("edge", "0.19", "1.4", "metal2");
  add_core("edge");
  add_lines("edge.par", std::string(kNoHandoff) + "TOLK*pin_layers : metal1\nTOLK*iterations : 1\n");
  auto r = plarrow({"-n", "edge"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Pad ring given in error")));
  // name x1 y1 x2 y2 of the strips and io regions, as the density file
  // lists them.
  std::map<std::string, std::vector<double>> strips;
  std::vector<std::vector<double>> io;
  std::istringstream in(file("groute/output/edge.gdens"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    std::string word, type, name;
    int index;
    std::vector<double> box(4);
    if (!(w >> word >> index >> box[0] >> box[1] >> box[2] >> box[3] >> word >> type) || word != "type") continue;
    if (type == "P" && w >> name) strips[name] = box;
    if (type == "I") io.push_back(box);
  }
  const std::pair<const char *, std::vector<double>> kStrips[] = {{"ICPADL", {0, 0, 0.14, 8.4}},
                                                                   {"ICPADR", {9.86, 0, 10, 8.4}},
                                                                   {"ICPADB", {0.14, 0, 9.86, 0.14}},
                                                                   {"ICPADT", {0.14, 8.26, 9.86, 8.4}}};
  for (const auto &[name, box] : kStrips) {
    ASSERT_TRUE(strips.count(name)) << name << "\n" << file("groute/output/edge.gdens");
    for (int k = 0; k < 4; k++) EXPECT_NEAR(strips[name][k], box[k], 1e-6) << name << " " << k;
  }
  // Left of the rows (x 1.14) and right of them (their right end as the
  // pass packs them): io regions from the strip to the core.
  auto io_between = [&](double from, double to) {
    return std::any_of(io.begin(), io.end(), [&](const std::vector<double> &b) {
      return std::fabs(b[0] - from) < 1e-6 && std::fabs(b[2] - to) < 1e-6 && b[3] > b[1];
    });
  };
  double rows_right = 0;
  for (const std::string &row : {std::string("1"), std::string("2")}) {
    const std::string text = file("groute/output/edge.gdens");
    const size_t at = text.find(" type R " + row + "\n");
    ASSERT_NE(at, std::string::npos) << row;
    std::istringstream w(text.substr(text.rfind("\nregion", at) + 1, at - text.rfind("\nregion", at)));
    std::string word;
    double box[4];
    w >> word >> word >> box[0] >> box[1] >> box[2] >> box[3];
    rows_right = std::max(rows_right, box[2]);
  }
  EXPECT_TRUE(io_between(0.14, 1.14)) << file("groute/output/edge.gdens");
  EXPECT_TRUE(io_between(rows_right, 9.86)) << file("groute/output/edge.gdens");
  // The pins where the DEF put them: a at x 0..0.14, y at y 8.26..8.4.
  EXPECT_THAT(file("groute/output/edge.pl2"), HasSubstr("\na a v1 0 2.030 0.140 2.170 "));
  EXPECT_THAT(file("groute/output/edge.pl2"), HasSubstr("\ny y v1 2.930 8.260 3.070 8.400 "));
}

#ifdef WIRLEX
// The main road with switchboxes on the ISPD sample: the global router cuts
// its routing into switchboxes and starts the detail router, whose
// switchbox routing routes each box alone; the translator writes the routed
// DEF and KLayout judges it.  The router finds every switchbox pin (the
// design reader draws no switchbox: its pins had no tiles) and no route
// touches another net: with one iteration, where net1238, whose two pins
// lie in one row (a plain segment, which gave no switchbox pins), is routed
// whole in that row's switchbox; and with the default iterations and seed
// 7, where net1232 crosses between two abutting rows beside the feed port
// of a spacer the placement added, bound to no net.
TEST_F(PlarrowTranslated, IspdSwitchboxesAreRoutedOneByOneAndTouchNoOtherNet) {
  const std::string klayout = ztest::run({"/bin/sh", "-c", "command -v klayout"}).out;
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  ztest::run({"/bin/mkdir", "-p", icdir + "/bin", icdir + "/tcl/routing"});
  ztest::run({"/bin/cp", KELVOR, icdir + "/bin/"});
  ztest::run({"/bin/ln", "-s", WIRLEX, icdir + "/bin/wirlex"});
  ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
  const struct {
    const char *lines, *feed_width;
    std::vector<std::string> args;
    bool one_row_net;  // net1238 routed in its row's switchbox
  } cases[] = {{"TOLK*vertical_wire_weight : 1.0\nTOLK*iterations : 1\n", "0.2", {"-n", "ispd"}, true},
               {"", "0.19", {"-n", "-S", "7", "ispd"}, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.size());
    ztest::run({"/bin/rm", "-rf", dir.file("groute"), dir.file("route")});
    ztest::run({"/bin/mkdir", "-p", dir.file("route")});
    ispd(c.feed_width);
    write("feed.lef", std::string("VERSION 5.8 ;\nMACRO FEEDTHRU\n  CLASS CORE ;\n  SIZE ") + c.feed_width +
                          " BY 1.71 ;\n  PIN F\n    PORT\n      LAYER Metal2 ;\n        RECT 0.06 0 0.14 0.07 ;\n"
                          "        RECT 0.06 1 0.14 1.07 ;\n    END\n  END F\nEND FEEDTHRU\nEND LIBRARY\n");
    add_lines("ispd.par", std::string("TOLK*pin_layers : Metal1\n") + c.lines +
                              "TOLK*detail_route on\nTOLK*exec_detail_router on\n");
    auto r = plarrow(c.args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    if (c.one_row_net) EXPECT_THAT(file("groute/output/zorvex.ckt"), HasSubstr("(net1238:8 P"));
    const std::string routed = file("route/ispd.out");
    EXPECT_THAT(routed, HasSubstr("terminated normally with no errors")) << routed;
    write("b.tcl", "icread_ic ispd\nicread_placement groute/output/ispd.pl2\nicread_routing route/ispd.rte\n"
                   "icwrite_def -routing routed.def\n");
    auto b = ztest::run({CONVOX, "-Q", "-d", "b.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path());
    ASSERT_EQ(b.status, 0) << b.out << b.err;
    auto d = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/plarrow/program/drop_switchboxes.py",
                         dir.file("routed.def")});
    ASSERT_EQ(d.status, 0) << d.err;
    auto j = ztest::run({klayout.substr(0, klayout.find('\n')), "-b", "-r",
                         std::string(TEST_SOURCE_DIR) + "/tools/net_check.rb", "-rd",
                         "lef=" + std::string(TEST_DATA_DIR) + "/ispd18/ispd18_sample.input.lef," + dir.file("feed.lef"),
                         "-rd", "def=" + dir.file("routed.def")});
    ASSERT_THAT(j.out, HasSubstr("\ndone\n")) << j.out << j.err;
    std::istringstream lines(j.out);
    int nets = 0;
    for (std::string line; std::getline(lines, line);) {
      char name[64];
      int pins, parts, vias, shorts;
      if (std::sscanf(line.c_str(), "net %63s pins %d parts %d vias %d shorts %d", name, &pins, &parts, &vias,
                      &shorts) != 5)
        continue;
      nets++;
      EXPECT_EQ(shorts, 0) << line;
      if (c.one_row_net && std::string(name) == "net1238") EXPECT_EQ(parts, 1) << line;
    }
    EXPECT_EQ(nets, 11) << j.out;
  }
}
#endif

TEST_F(PlarrowTranslated, GcdLoadsWithTheDesignsCounts) {
  gcd();
  // The translator writes the global router's switches and the general
  // lines for all programs; without any line the global router reads the
  // program finds no parameter file of its own.
  const std::string par = file("gcd.par");
  std::string other;
  std::istringstream lines(par);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("TOLK*", 0) != 0 && line.rfind("*", 0) != 0) other += line + "\n";
  EXPECT_NE(other, par);
  write("gcd.par", other);
  auto none = plarrow({"-n", "gcd"});
  EXPECT_EQ(none.status, 1);
  EXPECT_THAT(none.err, HasSubstr("ERROR[process_readpar]:No parameter files found. Must exit\n"));
  write("gcd.par", par + "TOLK*vertical_wire_weight : 1.0\n");
  auto r = plarrow({"-n", "gcd"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The vertical layers carry the feeds over the cells and the pins.
  EXPECT_THAT(r.err, HasSubstr("WARNING[otc_init]:over_the_cell.feed_layer not defined.\n"
                               "Using first vertical layer : metal2 pitch:0.190 offset:0\n"
                               "Adding vertical layer      : metal4 pitch:0.280 offset:0\n"));
  EXPECT_THAT(r.out, HasSubstr("[pinotc_init]:No pin layer defined. Using over the cell feed layers.\n"));
  // The cells use metal1 alone; the added feed cell has its ports on metal2.
  EXPECT_THAT(r.out, HasSubstr("Over the cell feedthru layer freedom:\n"
                               "  metal2 : unobstructed but obstructed in feedthru\n  metal4 : unobstructed\n"));
  // The DEF's 734 components and 54 pins; its nets less those of one pin.
  EXPECT_THAT(r.out, HasSubstr("Number of Standard Cells: 734\nNumber of Macros: 0 \nNumber of Pads: 54 \n"
                               "Number of Instances: 788 \nNumber of Nets: 465 \n"));
  EXPECT_THAT(r.err, Not(HasSubstr("ERROR")));
}

TEST_F(PlarrowTranslated, GcdWithoutAFeedCellStops) {
  gcd();
  std::string lib = file("gcd.lib");
  lib.replace(lib.find("MODEL FEEDTHRU TYPE FEED"), 24, "MODEL FEEDTHRU TYPE STANDARD");
  write("gcd.lib", lib);
  add_lines("gcd.par", "TOLK*vertical_wire_weight : 1.0\n");
  auto r = plarrow({"-n", "gcd"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("ERROR[cleanup_readcells]:Couldn't find a feed cell in design.\n"
                               "This is fatal.  Please add feedcell to library.\n"));
}

TEST_F(PlarrowTranslated, TheIspdSampleLoadsWithItsPinsOnMetal1) {
  ispd();
  add_lines("ispd.par", "TOLK*vertical_wire_weight : 1.0\n");
  // Every cell pin is on Metal1: the default pin layer (Metal2) has none.
  auto wrong = plarrow({"-n", "ispd"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_THAT(wrong.err, HasSubstr("ERROR[cleanup_readcells]:No port was found to exist on the designated pin"));
  add_lines("ispd.par", "TOLK*pin_layers : Metal1\n");
  auto r = plarrow({"-n", "ispd"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("[pinotc_init]:Pin layers:\nlayer:Metal1 pitch:0.1900 offset:0\n"));
  EXPECT_THAT(r.out, HasSubstr("Number of Standard Cells: 22\nNumber of Macros: 0 \nNumber of Pads: 0 \n"
                               "Number of Instances: 22 \nNumber of Nets: 11 \n"));
}

std::string installed(const char *program) {
  ztest::RunResult r = ztest::run({"/bin/sh", "-c", std::string("command -v ") + program});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

// The number after `label` in `text`, -1 when the label is missing.
long count_after(const std::string &text, const std::string &label) {
  size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::stol(text.substr(at + label.size()));
}

// The ISPD 2018 sample as a gate array with sites: with the translator's
// row statements taken out, its site rows alone make the rows, and each
// row's box, site count and first site are those of the DEF's ROW
// statements (read by the script that KLayout runs; KLayout keeps no rows).
// Skipped without KLayout.
TEST_F(PlarrowTranslated, TheIspdSampleWithSitesGetsTheRowsOfItsRowStatements) {
  const std::string klayout = installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  ispd();
  std::string con = file("ispd.con");
  const size_t rows_at = con.find("ROWS "), end = con.find("ENDROWS\n");
  ASSERT_TRUE(rows_at != std::string::npos && end != std::string::npos);
  con.erase(rows_at, end + 8 - rows_at);
  write("ispd.con", con);
  add_lines("ispd.par", "TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : Metal1\n"
                        "TOLK*design_style : gate_array_with_sites\nTOLK*script : s.tcl\n");
  write("s.tcl", "load " PORT_PROBE " Portprobe\nset f [open rows.txt w]; puts -nonewline $f [probe_site_rows]; "
                 "close $f\n");
  auto r = plarrow({"-n", "ispd"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.err, Not(HasSubstr("No rows found")));
  const std::string lef = std::string(TEST_DATA_DIR) + "/ispd18/ispd18_sample.input.lef";
  auto def = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/def_rows.rb", "-rd", "lef=" + lef,
                         "-rd", "def=" + std::string(TEST_DATA_DIR) + "/ispd18/ispd18_sample.input.def"});
  ASSERT_EQ(def.status, 0) << def.err;
  auto numbers = [](const std::string &text, const char *head) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      std::istringstream w(line);
      std::string first;
      w >> first;
      if (head && first != head) continue;
      rows.push_back({std::istream_iterator<double>(w), {}});
    }
    return rows;
  };
  const auto ours = numbers(file("rows.txt"), nullptr), theirs = numbers(def.out, "row");
  ASSERT_EQ(ours.size(), 5u) << file("rows.txt");
  ASSERT_EQ(ours.size(), theirs.size()) << def.out;
  for (size_t i = 0; i < ours.size(); i++) {
    ASSERT_EQ(ours[i].size(), theirs[i].size()) << i;
    for (size_t k = 0; k < ours[i].size(); k++) EXPECT_NEAR(ours[i][k], theirs[i][k], 1e-4) << "row " << i + 1 << " field " << k;
  }
  std::cout << "ispd site rows:\n" << file("rows.txt");
}

// gcd with its power routing kept: the translator writes the special nets'
// wiring as fixed routing, and each prerouted net becomes one pin of the
// prerouting pseudo instance (at the head of its net's pins), whose port
// shapes are, layer by layer, the special wires KLayout reads from the same
// DEF: the rails and stripes end flush with their points, as the store
// keeps them, so no half-width extension of an end shows.  The vias make no
// shapes.  Skipped without KLayout.
TEST_F(PlarrowTranslated, GcdsPowerRoutingBecomesOnePreroutingPinPerNet) {
  const std::string klayout = installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  gcd();
  add_lines("gcd.par", "TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : metal1\nTOLK*script : s.tcl\n");
  write("s.tcl", "load " PORT_PROBE " Portprobe\n"
                 "set f [open pre.txt w]; puts -nonewline $f [probe_prerouting]; close $f\n");
  auto r = plarrow({"-n", "gcd"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::istringstream in(file("pre.txt"));
  std::string line, rects;
  std::getline(in, line);
  EXPECT_EQ(line, "ICPREROUTExxx1 ICPREROUTExxx1_model v1 0x110000");
  std::set<std::string> nets;
  size_t shapes = 0;
  while (std::getline(in, line)) {
    if (line.rfind("  ", 0) == 0) {
      rects += line.substr(2) + "\n";
      shapes++;
      continue;
    }
    std::istringstream w(line);
    std::string pin, net, ports, head;
    w >> pin >> net >> ports >> head;
    EXPECT_EQ(pin, "icpin" + net);
    EXPECT_EQ(ports, "1") << line;
    EXPECT_EQ(head, "head") << line;
    EXPECT_TRUE(nets.insert(net).second) << "a second pin of " << net;
  }
  EXPECT_EQ(nets, (std::set<std::string>{"VDD", "VSS"}));
  // Every net the translator wrote with fixed routing, and no other.
  std::set<std::string> prerouted;
  std::istringstream con(file("gcd.con"));
  while (std::getline(con, line)) {
    std::istringstream w(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(w), {}};
    if (words.size() >= 3 && words[0] == "NET" && words.back() == "FIXED_ROUTING") prerouted.insert(words[words.size() - 2]);
  }
  EXPECT_EQ(nets, prerouted);
  write("rects.txt", rects);
  const std::string lef = std::string(TEST_DATA_DIR) + "/nangate45/Nangate45_tech.lef," + TEST_DATA_DIR +
                          "/nangate45/Nangate45_stdcell.lef";
  auto cmp = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/def_wires.rb", "-rd",
                         "lef=" + lef, "-rd", "def=" + dir.file("placed.def"),
                         "-rd", "rects=" + dir.file("rects.txt")});
  ASSERT_EQ(cmp.status, 0) << cmp.err;
  std::istringstream layers(cmp.out);
  int compared = 0;
  for (std::string l; std::getline(layers, l);) {
    std::istringstream w(l);
    std::string word, layer;
    double def_area = 0, ours = 0, xor_area = -1, extra = -1, beyond = -1, side;
    w >> word;
    if (word == "nets") {
      w >> side;
      EXPECT_EQ(side, double(nets.size())) << l;
      continue;
    }
    if (word != "layer") continue;
    w >> layer >> def_area >> ours >> xor_area >> extra >> beyond;
    std::cout << "gcd prerouting " << l << "\n";
    EXPECT_GT(def_area, 0) << l;
    EXPECT_EQ(xor_area, 0) << l;
    EXPECT_EQ(extra, 0) << l;
    EXPECT_EQ(beyond, 0) << l;
    compared++;
  }
  EXPECT_EQ(compared, 2) << cmp.out;  // the metal1 rails, the metal4 stripes
  std::cout << "gcd prerouting: " << nets.size() << " pins, " << shapes << " shapes\n";
}

// One pass on gcd: every crossing of a row gets a feed (gcd's cells have
// no feed pins, so feedthrough cells are added), the incremental feed
// penalty agrees with a recount, every slice's assignment (those of the
// feed combing in the reassign iterations too) costs what scipy's
// linear_sum_assignment finds on the same matrix, and the placement
// written is read back by the translator without a syntax error.
TEST_F(PlarrowTranslated, OnePassOnGcdAssignsFeedsAndWritesThePlacement) {
  gcd();
  add_lines("gcd.par", std::string("TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : metal1\nTOLK*script : s.tcl\n") +
                           kFeedCellsOnly);
  write("s.tcl", "load " PORT_PROBE " Portprobe\nprobe_feed_dump\nicglobal_route\n");
  auto r = plarrow({"-n", "gcd"});
  EXPECT_THAT(r.out, HasSubstr(" feedthrough assignment:\n")) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Initial feed penalty:"));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Mismatch for feed penalty")));
  EXPECT_GT(count_after(r.out, "Number of explicit feedthrus added: "), 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr(" assigned region:"));
  EXPECT_THAT(r.out, HasSubstr(" reassign divide-and-conquer subdivisions in LA:"));
  EXPECT_THAT(r.out, HasSubstr("[reassign_feeds]:old cost:"));
  // The track count of the area optimisation is the channels' (a row's
  // tracks do not make the chip taller): never below zero, and the one
  // the recount after the switches finds.
  EXPECT_THAT(r.out, Not(HasSubstr(" x -")));
  const long tracks = count_after(r.out, "THIS IS THE NUMBER OF TRACKS: ");
  EXPECT_GT(tracks, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("ytracks: " + std::to_string(tracks) + " "));
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(exists("groute/output/gcd.pl2"));
  ASSERT_TRUE(exists("groute/output/gcd.gdens"));
  auto check = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/plarrow/program/assign_check.py",
                           dir.file("feed_slices.txt")});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  std::cout << "gcd slices: " << check.out;
  write("r.tcl", "icread_ic gcd\nicread_placement groute/output/gcd.pl2\n");
  auto back = ztest::run({CONVOX, "-Q", "-d", "r.tcl", "gcd"}, {{"ICDIR", icdir}}, dir.path());
  EXPECT_THAT(back.out + back.err, Not(HasSubstr("Syntax error"))) << back.out << back.err;
}

// Over-the-cell feeds on gcd: metal4 is free over every cell, so every
// crossing of a row can take a position of the row's over-the-cell
// instance.  The feeds are all implicit and no feedthrough cell is added,
// each region's feeds are counted once, every slice costs what scipy's
// assignment finds, the incremental feed penalty agrees with a recount,
// and the placement (the over-the-cell instances are no cells of it)
// passes the placement checker.
TEST_F(PlarrowTranslated, OverTheCellFeedsCarryGcdsCrossings) {
  gcd();
  add_lines("gcd.par", "TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : metal1\nTOLK*over_the_cell on\n"
                       "TOLK*script : s.tcl\nTOLK*iterations : 1\n");
  write("s.tcl", "load " PORT_PROBE " Portprobe\nprobe_feed_dump\nicglobal_route\n");
  auto r = plarrow({"-n", "gcd"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Mismatch for feed penalty")));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Couldn't find model for otc")));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("has a problem @")));
  EXPECT_EQ(count_after(r.out, "Number of explicit feedthrus added: "), 0) << r.out;
  long feeds = 0, regions = 0;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(" assigned region:", 0) == 0) {
      const long f = count_after(line, "feeds:"), implicit = count_after(line, "implicit:");
      EXPECT_EQ(implicit, f) << line;
      EXPECT_EQ(count_after(line, "explicit:"), 0) << line;
      feeds += f, regions++;
    }
  EXPECT_GT(regions, 5) << r.out;
  EXPECT_EQ(count_after(r.out, "Number of implicit feedthrus used : "), feeds) << r.out;
  auto check = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/plarrow/program/assign_check.py",
                           dir.file("feed_slices.txt")});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  auto placed = check_placement("gcd", std::string(TEST_DATA_DIR) + "/nangate45/gcd_nangate45.def");
  EXPECT_THAT(placed.out, Not(HasSubstr("IC_OTC")));
  EXPECT_THAT(file("groute/output/gcd.pl2"), Not(HasSubstr("IC_OTC")));
}

// gcd with a block macro fixed rigidly above the rows and four of its pins
// made port cells, moved to overlap one another at seeded places above the
// rows: port compaction on metal1, with the macro's pin as an obstacle,
// pushes them apart.  The pass grows the core (the channels take tracks),
// and the macro stays where it was put.  No two instances of the pass's
// placement overlap, every rigidly fixed cell (the macro too) is where it
// was, the placement checker of tests/tools is content with the DEF the
// translator writes back, and KLayout finds no two of its components
// overlapping.
TEST_F(PlarrowTranslated, GcdPortCellsMovedOntoOneAnotherAreCompactedApart) {
  gcd();
  const std::vector<std::string> ports{"resp_msg[3]", "resp_msg[4]", "resp_msg[5]", "resp_msg[6]"};
  std::string lib = file("gcd.lib"), con, pl1;
  for (const std::string &p : ports) {
    const std::string pad = "MODEL " + p + " TYPE PAD ";
    ASSERT_NE(lib.find(pad), std::string::npos) << p;
    lib.replace(lib.find(pad), pad.size(), "MODEL " + p + " TYPE PORT ");
  }
  // A block macro above the rows, whose one pin covers it on metal1.
  lib.insert(lib.rfind("ENDLIBRARY"), "MODEL BLK TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 1.6) (2 1.6) (2 0)\n"
                                      "PIN A I\n  PORT A RECT (0 0) (2 1.6) LAYER metal1\nENDVERSION\nENDMODEL\n");
  write("gcd.lib", lib);
  std::string ckt = file("gcd.ckt");
  ckt.insert(ckt.find("ENDCIRCUIT"), "INSTANCE blk1 BLK ( resp_val A )\n");
  write("gcd.ckt", ckt);
  // Out of the pad groups; the core reaches the die, above the rows.
  std::istringstream con_lines(file("gcd.con"));
  for (std::string line; std::getline(con_lines, line);) {
    bool grouped = false;
    for (const std::string &p : ports) grouped |= line == "\t" + p + " FIXED";
    if (line.rfind("CORE ", 0) == 0) line = "CORE 0 0 32.740 32.740";
    if (!grouped) con += line + "\n";
  }
  write("gcd.con", con + "FIXED blk1 RIGIDLY (8 30.9) CELL_ORIGIN L B\n");
  std::map<std::string, std::vector<double>> before;
  unsigned seed = 69;
  std::istringstream pl_lines(file("gcd.pl1"));
  for (std::string line; std::getline(pl_lines, line);) {
    std::istringstream w(line);
    std::string name, model, version;
    std::vector<double> b(4);
    w >> name >> model >> version >> b[0] >> b[1] >> b[2] >> b[3];
    if (std::find(ports.begin(), ports.end(), name) != ports.end()) {
      seed = seed * 1103515245u + 12345u;
      const double x = 9.5 + (seed >> 16) % 10 * 0.01, y = 31.5 + (seed >> 8) % 10 * 0.01;
      char placed[160];
      std::snprintf(placed, sizeof placed, "%s %s %s %.3f %.3f %.3f %.3f 0 -1", name.c_str(), model.c_str(),
                    version.c_str(), x, y, x + 0.14, y + 0.14);
      line = placed;
    } else {
      before[name] = b;
    }
    pl1 += line + "\n";
  }
  // The macro is fixed rigidly where it is placed.
  write("gcd.pl1", pl1 + "blk1 BLK v0 8 30.9 10 32.5 0 0\n");
  before["blk1"] = {8, 30.9, 10, 32.5};
  add_lines("gcd.par", "TOLK*vertical_wire_weight : 1.0\nTOLK*compact_ports : blk1 0 0 metal1\n");
  auto r = plarrow({"-n", "gcd"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Could not remove overlap")));
  // The written placement: no two boxes overlap, the fixed cells stayed.
  const auto overlap = [](const std::vector<double> &a, const std::vector<double> &b) {
    return a[0] < b[2] - 1e-6 && b[0] < a[2] - 1e-6 && a[1] < b[3] - 1e-6 && b[1] < a[3] - 1e-6;
  };
  std::vector<std::pair<std::string, std::vector<double>>> boxes;
  std::istringstream out_lines(file("groute/output/gcd.pl2"));
  for (std::string line; std::getline(out_lines, line);) {
    std::istringstream w(line);
    std::string name, model, version;
    std::vector<double> b(4);
    if (w >> name >> model >> version >> b[0] >> b[1] >> b[2] >> b[3] && model != "FEEDTHRU")
      boxes.emplace_back(name, b);
  }
  // The cells fixed rigidly, which nothing may move.
  std::set<std::string> rigid;
  std::istringstream fixed_lines(file("gcd.con"));
  for (std::string line; std::getline(fixed_lines, line);) {
    std::istringstream w(line);
    std::string word, name, kind;
    if (w >> word >> name >> kind && word == "FIXED" && kind == "RIGIDLY") rigid.insert(name);
  }
  std::set<std::string> unmoved;
  int ported = 0;
  for (size_t i = 0; i < boxes.size(); i++) {
    const auto &[name, b] = boxes[i];
    ported += std::find(ports.begin(), ports.end(), name) != ports.end();
    if (rigid.count(name) && before.count(name)) {
      unmoved.insert(name);
      for (int k = 0; k < 4; k++) EXPECT_NEAR(b[k], before[name][k], 1e-6) << name;
    }
    for (size_t j = i + 1; j < boxes.size(); j++)
      EXPECT_FALSE(overlap(b, boxes[j].second)) << name << " " << boxes[j].first;
  }
  EXPECT_EQ(ported, 4);
  EXPECT_GT(unmoved.size(), 40u);
  EXPECT_TRUE(unmoved.count("blk1"));
  auto placed = check_placement("gcd", std::string(TEST_DATA_DIR) + "/nangate45/gcd_nangate45.def");
  EXPECT_THAT(placed.out, Not(HasSubstr("overlapping"))) << placed.out;
  EXPECT_THAT(placed.out, Not(HasSubstr("moved"))) << placed.out;
  const std::string klayout = ztest::installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  // KLayout reads the library without its placement array.
  std::string lef = file("gcd_out.lef");
  const size_t array = lef.find("ARRAY "), array_end = lef.find("END ", array);
  ASSERT_NE(array_end, std::string::npos);
  lef.erase(array, lef.find('\n', array_end) + 1 - array);
  write("k.lef", lef);
  auto k = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/def_instance_boxes.rb", "-rd",
                       "lef=k.lef", "-rd", "def=gcd_out.def"},
                      {}, dir.path());
  ASSERT_EQ(k.status, 0) << k.err;
  std::vector<std::pair<std::string, std::vector<double>>> seen;
  std::istringstream k_lines(k.out);
  for (std::string word, name, cell; k_lines >> word >> name >> cell;) {
    std::vector<double> b(4);
    k_lines >> b[0] >> b[1] >> b[2] >> b[3];
    if (cell != "FEEDTHRU") seen.emplace_back(name, b);
  }
  EXPECT_GT(seen.size(), 700u);
  for (size_t i = 0; i < seen.size(); i++)
    for (size_t j = i + 1; j < seen.size(); j++)
      EXPECT_FALSE(overlap(seen[i].second, seen[j].second)) << seen[i].first << " " << seen[j].first;
}

// gcd with forty of its nets given priority 5: they take their feeds
// first, over the cells; the other nets' feeds come later from the same
// rows, and no feed place (over-the-cell instance, pin and place along the
// row) is given to two nets.  The trees the pass leaves, rebuilt over the
// pins after the feeds, join every pin of their net, feed pins included,
// without a cycle, and no feed is left hanging off them.  The one kind of
// Steiner point allowed is where a net routed over the region graph meets
// its own route: made with three segments, it keeps two at least.
TEST_F(PlarrowTranslated, TheFeedsAndTreesOfAPassWithPriorityNets) {
  gcd();
  std::string priorities;
  for (int i = 0; i < 40; i++) {
    char name[16];
    snprintf(name, sizeof name, "_%03d_", i);
    priorities += std::string("NET ") + name + " PRIORITY 5\n";
  }
  add_lines("gcd.con", priorities);
  add_lines("gcd.par", "TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : metal1\nTOLK*script : s.tcl\n");
  write("s.tcl", "load " PORT_PROBE " Portprobe\nset f [open pass.txt w]; puts -nonewline $f [probe_pass]; close $f\n");
  auto r = plarrow({"-n", "gcd"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // A cut route counted again beyond its cut gives feeds that lead nowhere.
  const size_t dangling = r.out.find("dangling feedthrus");
  EXPECT_EQ(dangling, std::string::npos) << r.out.substr(r.out.rfind('\n', dangling) + 1, 50);
  std::istringstream lines(file("pass.txt"));
  std::map<std::string, std::string> owner;
  std::map<std::string, std::set<bool>> classes;  // per over-the-cell instance: priority nets or not
  struct Tree {
    std::set<std::string> pins, complex;
    std::vector<std::pair<std::string, std::string>> segments;
  };
  std::map<std::string, Tree> trees;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream w(line);
    std::string kind, net, a, b, c;
    ASSERT_TRUE(w >> kind >> net >> a) << line;
    if (kind == "P") {
      trees[net].pins.insert(a);
    } else if (kind == "C") {
      trees[net].complex.insert(a);
    } else if (kind == "S") {
      ASSERT_TRUE(w >> b) << line;
      trees[net].segments.push_back({a, b});
    } else {
      ASSERT_TRUE(w >> b >> c) << line;
      if (a.rfind("IC_OTC.R", 0) == 0) classes[a].insert(net.size() == 5 && net.compare(0, 2, "_0") == 0 && net[2] < '4');
      auto [it, fresh] = owner.try_emplace(a + " " + b + " " + c, net);
      EXPECT_TRUE(fresh || it->second == net) << line << " and net " << it->second;
    }
  }
  EXPECT_GT(owner.size(), 100u);
  // Rows whose over-the-cell feeds serve both classes.
  EXPECT_GT(std::count_if(classes.begin(), classes.end(), [](auto &c) { return c.second.size() == 2; }), 3);
  int checked = 0;
  for (auto &[net, t] : trees) {
    if (t.segments.empty()) continue;
    std::map<std::string, std::string> up;
    std::function<std::string(const std::string &)> find = [&](const std::string &x) {
      auto it = up.try_emplace(x, x).first;
      return it->second == x ? x : it->second = find(it->second);
    };
    int cycles = 0;
    std::map<std::string, int> ends;
    for (auto &[a, b] : t.segments) {
      for (const std::string &n : {a, b}) {
        EXPECT_TRUE(t.pins.count(n) || t.complex.count(n)) << net << ": a segment ends off the pins";
        ends[n]++;
      }
      const std::string ra = find(a), rb = find(b);
      if (ra == rb) cycles++;
      up[ra] = rb;
    }
    EXPECT_EQ(cycles, 0) << net;
    for (const std::string &c : t.complex) EXPECT_GE(ends[c], 2) << net << ": a complex Steiner point ends " << ends[c];
    std::set<std::string> parts;
    for (const std::string &p : t.pins) parts.insert(find(p));
    EXPECT_EQ(parts.size(), 1u) << net << " in " << parts.size() << " parts";
    checked++;
  }
  EXPECT_GT(checked, 400);
}

// One pass on the ISPD 2018 sample and on gcd with its fillers taken out
// (and the rows not equalised, so that the feeds go into the rows' free
// space): the placement, back in DEF, puts every cell on a row and on its
// sites, no two overlapping, in orientations the rows allow, and gcd's
// fixed tap cells where they were.  A row whose free space the feeds use
// up grows past its end, and only that is left.
TEST_F(PlarrowTranslated, PassPlacementsOfGcdAndIspdPassThePlacementChecker) {
  ispd();
  add_lines("ispd.par", "TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : Metal1\n"
                        "TOLK*over_the_cell_feed_layer : Metal2\n");
  auto r = plarrow({"-n", "ispd"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_GT(count_after(r.out, "Number of explicit feedthrus added: "), 0) << r.out;
  auto ispd_check = check_placement("ispd", std::string(TEST_DATA_DIR) + "/ispd18/ispd18_sample.input.def");
  EXPECT_EQ(ispd_check.status, 0) << ispd_check.out << ispd_check.err;
  EXPECT_THAT(ispd_check.out, HasSubstr("rows 5 problems 0\n"));

  gcd(true);
  add_lines("gcd.par", std::string("TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : metal1\nTOLK*equalize_rows off\n") +
                           kFeedCellsOnly);
  auto g = plarrow({"-n", "gcd"});
  ASSERT_EQ(g.status, 0) << g.out << g.err;
  EXPECT_GT(count_after(g.out, "Number of explicit feedthrus added: "), 100) << g.out;
  auto gcd_check = check_placement("gcd", dir.file("placed.def"));
  std::cout << "gcd placement: " << gcd_check.out;
  std::istringstream lines(gcd_check.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("cells ", 0) != 0) EXPECT_EQ(line.rfind("past the row's end: ", 0), 0u) << gcd_check.out;
  EXPECT_LT(count_after(gcd_check.out, "past the row's end: "), 10) << gcd_check.out;
}

// Fixed-width mode on gcd, whose cells offer no feed pins: without any in
// a row the three errors, then either the return to normal mode (feed
// cells are added) or, with exit_on_failure, the end of the run; with the
// filler cells in, a row offers one feed for many crossings and the
// relaxation cannot help: the run ends.
TEST_F(PlarrowTranslated, FixedWidthWithoutFeedsRevertsOrEndsTheRun) {
  struct Case {
    const char *what;
    bool unfilled;
    const char *parameters;
    int status;
    std::vector<const char *> err;
    bool feeds_added;
  };
  const Case cases[] = {
      {"reverting", true, "", 1,
       {"ERROR[feedthru_assign]:No feedthrus present in region:", "\nFixed width option is incorrectly specified.\n"
                                                                   "Reverting to normal mode...\n"},
       true},
      {"exit on failure", true, "TOLK*exit_on_failure on\n", 1,
       {"\nFixed width option is incorrectly specified.\nERROR[exit_on_failure]:FATAL.  Cannot continue...\n"},
       false},
      {"relaxation fails", false, "", 1,
       {"ERROR[feedthru_assign]:Not enough free thrus after relaxation!\nRemaining net crossings:",
        "\nFATAL ERROR when fixedWidth is specified.\n"},
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    gcd(c.unfilled);
    add_lines("gcd.par", std::string("TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : metal1\nTOLK*fixed_width on\n") +
                             kFeedCellsOnly + c.parameters);
    ztest::run({"/bin/rm", "-rf", dir.file("groute")});
    auto r = plarrow({"-n", "gcd"});
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const char *text : c.err) EXPECT_THAT(r.err, HasSubstr(text));
    EXPECT_EQ(exists("groute/output/gcd.pl2"), c.feeds_added);
    if (c.feeds_added) EXPECT_GT(count_after(r.out, "Number of explicit feedthrus added: "), 0) << r.out;
  }
}

// gcd and the ISPD 2018 sample: the first trees classified and counted into
// the region densities with no segment lost from its region (their pins
// have one port each until the pin-port tables exist, so no segment is
// switchable yet); then 200 searches between random nodes of the region
// graph, each succeeding exactly when scipy finds the two nodes connected,
// with every piece of a path inside its region; every pin's region node
// lies in one component of the graph.
TEST_F(PlarrowTranslated, DensitiesCountAndSearchesFollowTheRegionGraph) {
  for (const char *name : {"gcd", "ispd"}) {
    SCOPED_TRACE(name);
    auto r = probe_pass(name, "probe_engine 200", "engine.txt");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("\ndensity: ")) << r.out;
    EXPECT_THAT(r.out, HasSubstr("\nNum complex region segments:")) << r.out;
    for (const char *fault : {"Problem counting tracks", "Unable to restore state", "segment out of", "Save region = 0"})
      EXPECT_THAT(r.out + r.err, Not(HasSubstr(fault)));
    auto check = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/plarrow/program/maze_check.py",
                             dir.file("engine.txt")});
    ASSERT_EQ(check.status, 0) << check.err;
    std::cout << name << ": " << check.out;
    EXPECT_EQ(count_after(check.out, " mismatch "), 0) << check.out;
    EXPECT_GT(count_after(check.out, " routed "), 50) << check.out;
    EXPECT_GT(count_after(check.out, " pins "), 10) << check.out;
    EXPECT_EQ(count_after(check.out, " pin_components "), 1) << check.out;
  }
}

// Two-pin nets on the region graphs of gcd and the ISPD 2018 sample, each
// end given a port box in its region, judged by an exhaustive search of the
// same graph with the same step costs (tests/tools/maze_oracle.py, scipy's
// Dijkstra over region nodes and reach boxes).  With the layers' wrong-way
// and extra factors at 0, as the router runs, every search finds the
// cheapest path.  With them on, a search may end above the cheapest: a
// node at a region-graph node is kept only when its key beats every other
// there, though its reach box might lead on more cheaply; it never ends
// below it.  Either way the path, stepped again outside, costs what the
// search said, and every entry and exit point lies inside its region.
TEST_F(PlarrowTranslated, MazeSearchesCostWhatAnExhaustiveSearchFinds) {
  for (const char *name : {"gcd", "ispd"}) {
    SCOPED_TRACE(name);
    auto r = probe_pass(name, "probe_maze_costs 30 0 0 2 0.5", "maze.txt");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out + r.err, Not(HasSubstr("segment out of")));
    auto check = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/maze_oracle.py",
                             dir.file("maze.txt")});
    ASSERT_EQ(check.status, 0) << check.err;
    std::cout << name << ": " << check.out;
    const size_t on = check.out.find("costs 2 0.5 ");
    ASSERT_NE(on, std::string::npos) << check.out;
    const std::string off = check.out.substr(0, on), factors = check.out.substr(on);
    for (const std::string &line : {off, factors}) {
      EXPECT_EQ(count_after(line, " pairs "), 30) << check.out;
      EXPECT_GT(count_after(line, " routed "), 20) << check.out;
      EXPECT_EQ(count_after(line, " below "), 0) << check.out;
      EXPECT_EQ(count_after(line, " mismatch "), count_after(line, " above ")) << check.out;
      EXPECT_EQ(count_after(line, " retraced "), 0) << check.out;
      EXPECT_EQ(count_after(line, " outside "), 0) << check.out;
    }
    EXPECT_EQ(count_after(off, " mismatch "), 0) << check.out;
  }
}

// gcd and the ISPD 2018 sample: the pin-port tables give every port of
// every routed pin a region and a routing layer, move each port of a row's
// cell out of the row (without tables every one lies in its row's region)
// onto the row's edge in the channel there, keep each port inside or on
// the edge of its region's box, and the grid build maps every port.
// KLayout, reading the regions beside the DEF, finds them tiling one
// rectangle over the rows with no two overlapping, each row region on a
// DEF row (skipped without KLayout).
TEST_F(PlarrowTranslated, PinPortTablesPutEveryPortInItsRegion) {
  const std::string klayout = installed("klayout");
  struct Design {
    const char *name, *def, *height;
  };
  for (const Design &d : {Design{"gcd", "nangate45/gcd_nangate45.def", "1.4"},
                          Design{"ispd", "ispd18/ispd18_sample.input.def", "1.71"}}) {
    SCOPED_TRACE(d.name);
    auto r = probe_pass(d.name, "probe_port_tables", "tables.txt");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out + r.err, Not(HasSubstr("Couldn't find region")));
    EXPECT_THAT(r.out + r.err, Not(HasSubstr("Could not find pin's region")));
    const std::string t = file("tables.txt");
    std::cout << d.name << ": " << t.substr(0, t.find('\n')) << "\n";
    const int pins = count_after(t, "pins ");
    EXPECT_GT(pins, 20) << t;
    EXPECT_EQ(count_after(t, " after "), pins) << t;
    EXPECT_GT(count_after(t, " in_rows "), pins / 2) << t;
    EXPECT_EQ(count_after(t, " in_rows " + std::to_string(count_after(t, " in_rows ")) + " "), 0) << t;
    EXPECT_EQ(count_after(t, " outside "), 0) << t;
    if (klayout.empty()) continue;
    auto c = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/plarrow/program/region_check.rb", "-rd",
                         "regions=" + dir.file("tables.txt"), "-rd", "def=" + std::string(TEST_DATA_DIR) + "/" + d.def,
                         "-rd", std::string("height=") + d.height});
    ASSERT_EQ(c.status, 0) << c.err;
    std::cout << d.name << ": " << c.out;
    EXPECT_GT(count_after(c.out, "regions "), 10) << c.out;
    for (const char *zero : {" overlap ", " holes ", " core_outside ", " rows_outside "})
      EXPECT_EQ(count_after(c.out, zero), 0) << zero << c.out;
  }
}

// The area minimisation after the first segment optimisation of gcd and
// the ISPD 2018 sample: the core area of the critical paths never grows, a
// route changes only when that area fell, the densities it leaves are
// those a recount from the segments finds, every tree still joins its
// pins, and the progress lines name each pass.
TEST_F(PlarrowTranslated, AreaMinimisationKeepsARouteOnlyWhenTheCoreShrinks) {
  for (const char *name : {"gcd", "ispd"}) {
    SCOPED_TRACE(name);
    auto r = probe_pass(name, "probe_area_min", "area.txt");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("[area_minimization]:iteration:1\n"));
    EXPECT_THAT(r.out + r.err, Not(HasSubstr("Can't find segment")));
    std::istringstream in(file("area.txt"));
    std::string w[5];
    double before = 0, after = 0;
    int joined0 = 0, joined1 = 0;
    in >> w[0] >> before >> after >> w[1] >> w[2] >> w[3] >> w[4] >> w[0] >> joined0 >> joined1;
    std::cout << name << ": " << file("area.txt") << "\n";
    EXPECT_GT(before, 0) << file("area.txt");
    EXPECT_LE(after, before);
    if (w[2] == "changed") EXPECT_LT(after, before);
    EXPECT_EQ(w[4], "same") << file("area.txt");
    EXPECT_GT(joined0, 0);
    EXPECT_EQ(joined1, joined0);
  }
}

// gcd and the ISPD 2018 sample, their pins taken on metal1 where the cells
// have them: the global router's counts are those KLayout finds in the LEF
// and DEF (the translator leaves out nets of one pin, and so does the
// count), and every usable port of every used cell's library pins lies on a
// pin layer and comes from its pin's LEF shapes on its layer (the probe
// lists the ports): inside them, or an access port centred on the cell's
// bottom or top edge over a stretch of their edges facing that cell edge,
// or one of them moved straight onto the edge; the cells' own over-the-cell
// feed pins sit on the feed layer, centred on the cells' bottom and top
// edges.
// Every component of the placement the translator wrote is read at the
// centre KLayout reads from the DEF (to the internal unit the reader
// truncates), and each net's first Steiner tree (the probe lists them) is no
// shorter than the half perimeter of its pins' chosen ports, checked in
// python with the totals beside scipy's rectilinear spanning trees of the
// same points.  Skipped without KLayout.
TEST_F(PlarrowTranslated, CountsPortsPositionsAndFirstTreesAgreeWithKlayoutAndScipy) {
  const std::string klayout = installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  struct Design {
    const char *name, *pin_layer;
    std::vector<std::string> lefs;
    const char *def;
    size_t components;
    const char *feed_layer;
    double height;  // of the rows and cells
  };
  const Design designs[] = {
      {"gcd", "metal1", {"nangate45/Nangate45_tech.lef", "nangate45/Nangate45_stdcell.lef"},
       "nangate45/gcd_nangate45.def", 734, "metal2", 1.4},
      {"ispd", "Metal1", {"ispd18/ispd18_sample.input.lef"}, "ispd18/ispd18_sample.input.def", 22, "Metal2", 1.71},
  };
  for (const Design &d : designs) {
    SCOPED_TRACE(d.name);
    if (d.name == std::string("gcd"))
      gcd();
    else
      ispd();
    add_lines(std::string(d.name) + ".par", "TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : " +
                                                std::string(d.pin_layer) + "\nTOLK*script : s.tcl\n");
    write("s.tcl", "load " PORT_PROBE " Portprobe\nputs \"Rows: [icrow number]\"\n"
                   "set f [open ports.txt w]; puts -nonewline $f [probe_ports]; close $f\n"
                   "set f [open trees.txt w]; puts -nonewline $f [probe_trees]; close $f\n"
                   "set f [open read.txt w]; puts -nonewline $f [probe_instances " + std::string(d.name) +
                       ".pl1]; close $f\n");
    auto r = plarrow({"-n", d.name});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string lef;
    for (const std::string &l : d.lefs) lef += (lef.empty() ? "" : ",") + std::string(TEST_DATA_DIR) + "/" + l;
    const std::string def = std::string(TEST_DATA_DIR) + "/" + d.def;
    auto counts = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/plarrow/program/design_counts.rb",
                              "-rd", "lef=" + lef, "-rd", "def=" + def});
    ASSERT_EQ(counts.status, 0) << counts.err;
    EXPECT_EQ(count_after(r.out, "Number of Standard Cells: "), count_after(counts.out, "cells ")) << counts.out;
    EXPECT_EQ(count_after(r.out, "Number of Macros: "), count_after(counts.out, "macros ")) << counts.out;
    EXPECT_EQ(count_after(r.out, "Number of Pads: "), count_after(counts.out, "ports ")) << counts.out;
    EXPECT_EQ(count_after(r.out, "Number of Nets: "), count_after(counts.out, "nets ")) << counts.out;
    EXPECT_EQ(count_after(r.out, "\nRows: "), count_after(counts.out, "rows ")) << counts.out;
    // The library's pins go to KLayout; the feed pins the cells get over
    // their free feed-layer columns (the feed cell obstructs the layer) are
    // no LEF pins: their usable ports are centred on the cell's bottom and
    // top edges.
    std::istringstream ports(file("ports.txt"));
    std::string library_ports;
    int feed_ports = 0;
    for (std::string line; std::getline(ports, line);) {
      std::istringstream w(line);
      std::string model, pin, layer, on_pin_layer;
      w >> model >> pin >> layer >> on_pin_layer;
      if (pin.rfind("IC_OTC.F.", 0) == 0) {
        EXPECT_EQ(layer, d.feed_layer) << line;
        double lo = 1e30, hi = -1e30, x, y;
        while (w >> x >> y) lo = std::min(lo, y), hi = std::max(hi, y);
        const double centre = (lo + hi) / 2;
        EXPECT_TRUE(std::fabs(centre) < 1e-6 || std::fabs(centre - d.height) < 1e-6) << line;
        feed_ports++;
        continue;
      }
      EXPECT_EQ(on_pin_layer, "1") << "a usable port off the pin layers: " << line;
      library_ports += line + "\n";
    }
    EXPECT_GT(feed_ports, 20);
    write("library_ports.txt", library_ports);
    auto inside = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/plarrow/program/model_ports.rb",
                              "-rd", "lef=" + lef, "-rd", "def=" + def, "-rd", "ports=" + dir.file("library_ports.txt")});
    ASSERT_EQ(inside.status, 0) << inside.err;
    std::cout << d.name << " ports: " << inside.out;
    EXPECT_THAT(inside.out, Not(HasSubstr("outside"))) << inside.out;
    EXPECT_GT(count_after(inside.out, "checked "), 20) << inside.out;
    // Pins off the cell edges are offered access ports on the edges over
    // the stretches of their shapes that face a free column.
    EXPECT_GT(count_after(inside.out, "access "), 20) << inside.out;
    std::map<std::string, std::pair<double, double>> read;
    std::istringstream ours(file("read.txt"));
    std::string word;
    double scale = 0;
    ours >> word >> scale;
    ASSERT_GT(scale, 0);
    for (std::string inst; ours >> inst;) ours >> read[inst].first >> read[inst].second;
    std::istringstream theirs(counts.out);
    size_t components = 0;
    for (std::string line; std::getline(theirs, line);) {
      std::istringstream w(line);
      std::string tag, inst;
      double cx, cy;
      if (!(w >> tag >> inst >> cx >> cy) || tag != "inst") continue;
      components++;
      auto at = read.find(inst);
      ASSERT_NE(at, read.end()) << inst;
      EXPECT_NEAR(at->second.first / scale, cx, 1.0 / scale + 1e-9) << inst;
      EXPECT_NEAR(at->second.second / scale, cy, 1.0 / scale + 1e-9) << inst;
    }
    EXPECT_EQ(components, d.components);
    auto trees = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/plarrow/program/steiner_check.py",
                             dir.file("trees.txt"), std::to_string(scale)});
    ASSERT_EQ(trees.status, 0) << trees.err;
    std::cout << d.name << ": " << trees.out;
    EXPECT_EQ(count_after(trees.out, " short "), 0) << trees.out;
    EXPECT_EQ(count_after(trees.out, " mismatch "), 0) << trees.out;
    EXPECT_GT(count_after(trees.out, "nets "), 10) << trees.out;
  }
}

// The cell swaps on gcd and the ISPD 2018 sample, without timing
// constraints: the pass with gr_placement_improve on against the same pass
// without it.  The horizontal half-perimeter wire of the written placement,
// measured in python from the translator's DEF, is no larger after the
// swaps; the swap report's running total is the total its verification
// measures again; the placement still passes the placement checker.
TEST_F(PlarrowTranslated, CellSwapsOfGcdAndIspdShortenTheHorizontalWire) {
  struct DESIGN {
    std::string name, lefs, reference, par;
    std::function<void()> make;
  };
  auto hpwl = [&](const std::string &name, const std::string &lefs) {
    write("w.tcl", "icread_ic " + name + "\nicread_placement groute/output/" + name + ".pl2\nicwrite_lef " + name +
                       "_out.lef\nicwrite_def " + name + "_out.def\n");
    ztest::run({CONVOX, "-Q", "-d", "w.tcl", name}, {{"ICDIR", icdir}}, dir.path());
    std::vector<std::string> argv{"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/def_hpwl.py",
                                  dir.file(name + "_out.def")};
    std::istringstream l(lefs);
    for (std::string lef; l >> lef;) argv.push_back(std::string(TEST_DATA_DIR) + "/" + lef);
    auto m = ztest::run(argv);
    EXPECT_EQ(m.status, 0) << m.err;
    const size_t at = m.out.find("hpwl_x ");
    return at == std::string::npos ? -1.0 : std::stod(m.out.substr(at + 7));
  };
  const std::string gcd_lefs = "nangate45/Nangate45_tech.lef nangate45/Nangate45_stdcell.lef";
  DESIGN designs[] = {
      {"gcd", gcd_lefs, std::string(TEST_DATA_DIR) + "/nangate45/gcd_nangate45.def",
       "TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : metal1\nTOLK*reassign_iterations : 2\n", [&] { gcd(); }},
      {"ispd", "ispd18/ispd18_sample.input.lef", std::string(TEST_DATA_DIR) + "/ispd18/ispd18_sample.input.def",
       "TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : Metal1\nTOLK*over_the_cell_feed_layer : Metal2\n"
       "TOLK*reassign_iterations : 2\n",
       [&] { ispd(); }},
  };
  for (DESIGN &d : designs) {
    d.make();
    add_lines(d.name + ".par", d.par);
    const std::string par = file(d.name + ".par");
    write(d.name + ".par", par + "TOLK*gr_placement_improve : off\n");
    auto plain = plarrow({"-n", d.name});
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_THAT(plain.out, Not(HasSubstr("cell swap and rotation")));
    const double before = hpwl(d.name, d.lefs);
    write(d.name + ".par", par + "TOLK*gr_placement_improve : on\n");
    auto r = plarrow({"-n", d.name});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("\nSteiner cell swap and rotation optimization\nswap_limit:"));
    EXPECT_THAT(r.out, HasSubstr(" cell swap optimization:\n reduction:\t"));
    const size_t verify = r.out.find("\nVERIFICATION\n");
    ASSERT_NE(verify, std::string::npos) << r.out;
    const std::string label = "final total global wire :\t";
    const size_t running = r.out.rfind(label, verify), measured = r.out.find(label, verify);
    ASSERT_NE(running, std::string::npos);
    ASSERT_NE(measured, std::string::npos);
    auto value = [&](size_t at) { return r.out.substr(at + label.size(), r.out.find('\n', at) - at - label.size()); };
    EXPECT_EQ(value(running), value(measured)) << r.out.substr(running, 400);
    EXPECT_THAT(r.out, HasSubstr("All requested nets are connected.\n"));
    // The route detour report of the pass.
    const std::string report = file("groute/" + d.name + ".vreport");
    EXPECT_EQ(report.rfind("# Route Detour Report #\n# Date : ", 0), 0u) << report;
    EXPECT_THAT(report, HasSubstr("#\n\n# Routes which have to make detours over "));
    EXPECT_THAT(report, HasSubstr("\nLength  Row  #Insts Desired  Actual  Net                Instances\n"));
    EXPECT_THAT(report, HasSubstr("\nFrequency of models causing detours:\n"));
    EXPECT_THAT(report, HasSubstr("\nNets whose feeds exceed the bounding box of their pins\n"));
    std::cout << d.name << " detour report ends: " << report.substr(report.size() > 300 ? report.size() - 300 : 0);
    const double after = hpwl(d.name, d.lefs);
    std::cout << d.name << " horizontal hpwl before " << before << " after " << after << "\n";
    EXPECT_GT(before, 0);
    EXPECT_LE(after, before + 1e-6);
    auto placed = check_placement(d.name, d.reference);
    std::cout << d.name << " placement: " << placed.out;
    std::istringstream lines(placed.out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("cells ", 0) != 0) EXPECT_EQ(line.rfind("past the row's end: ", 0), 0u) << placed.out;
  }
}

// The spacing adjustment on gcd with the cell swaps on, judged by the rule
// deck of tests/tools on the cells' signal pin shapes (made wiring by
// def_pin_shapes.py): the pass's placement has no spacing violation that
// gcd's own placement lacks, although the swaps and mirrors put new
// neighbours side by side.  (The deck runs twice on gcd.)
TEST_F(PlarrowTranslated, SpacingAdjustmentOfGcdLeavesNoNewSpacingViolation) {
  const std::string klayout = ztest::installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  gcd();
  add_lines("gcd.par", "TOLK*vertical_wire_weight : 1.0\nTOLK*pin_layers : metal1\nTOLK*reassign_iterations : 2\n"
                       "TOLK*drc_adjust_placement : FILLCELL_X1\nTOLK*iterations : 2\n");
  auto r = plarrow({"-n", "gcd"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The second pass starts without the first one's spacers.
  EXPECT_THAT(r.out, HasSubstr("\nGLOBAL ROUTING ITERATION: 2\n")) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Adjusting placement for DV rules...done.\n"));
  const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
  const std::string lefs = data + "Nangate45_tech.lef," + data + "Nangate45_stdcell.lef";
  // The spacing findings of each rule on a placement of gcd.
  auto spacing = [&](const std::string &placement, const std::string &name) {
    write("w.tcl", "icread_ic gcd\nicread_placement " + placement + "\nicwrite_def " + name + ".def\n");
    ztest::run({CONVOX, "-Q", "-d", "w.tcl", "gcd"}, {{"ICDIR", icdir}}, dir.path());
    auto shapes = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/def_pin_shapes.py",
                              dir.file(name + ".def"), dir.file(name + "_pins.def"), data + "Nangate45_tech.lef",
                              data + "Nangate45_stdcell.lef"});
    EXPECT_EQ(shapes.status, 0) << shapes.err;
    auto deck = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/lef_rules.drc", "-rd",
                            "lef=" + lefs, "-rd", "def=" + dir.file(name + "_pins.def")});
    EXPECT_THAT(deck.out, HasSubstr("done")) << deck.out << deck.err;
    std::map<std::string, long> found;
    std::istringstream lines(deck.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream w(line);
      std::string word, rule;
      long n;
      if (w >> word >> rule >> n && word == "rule" && rule.find(".spacing") != std::string::npos) found[rule] = n;
    }
    return found;
  };
  const auto before = spacing("gcd.pl1", "in"), after = spacing("groute/output/gcd.pl2", "out");
  EXPECT_FALSE(after.empty());
  for (const auto &[rule, n] : after) {
    const long was = before.count(rule) ? before.at(rule) : 0;
    EXPECT_LE(n, was) << rule;
  }
}

}  // namespace
#endif

#if defined(CONVOX) && defined(PICTREL_TCL_DIR)
#include "../../pictrel/xvfb.h"

namespace {

// The global router in its window on a test X server, the window scripts
// in the install root, and a script whose "at NAME X Y" lines name the
// screen points of design points in user units.
class PlarrowWindow : public PlarrowTranslated {
 protected:
  std::unique_ptr<ztest::Xvfb> xvfb;
  std::map<std::string, std::pair<int, int>> points;
  // Runs a procedure once the router waits for the user (its transcript
  // says so), as the user would act then.
  static constexpr const char *kAtWait = R"(
proc at_wait {script} {
  if {[.transcript search "waiting for your response" 1.0] eq ""} { after 50 [list at_wait $script]; return }
  .transcript delete 1.0 end
  uplevel #0 $script
}
proc click {widget} {
  set x [expr {[winfo rootx $widget] + [winfo width $widget] / 2}]
  set y [expr {[winfo rooty $widget] + [winfo height $widget] / 2}]
  exec sh -c "sleep 0.3; xdotool mousemove $x $y click 1" &
}
proc window_shown {} { expr {![catch {exec xdotool search --name {^plarrow$}}]} }
)";
  void SetUp() override {
    PlarrowTranslated::SetUp();
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/gui"});
    for (const char *f : {"gui/plarrow.tcl", "gui/window.tcl"})
      ztest::run({"/bin/cp", std::string(PICTREL_TCL_DIR) + "/" + f, icdir + "/tcl/" + f});
    xvfb = std::make_unique<ztest::Xvfb>("1024x768x24");
    if (xvfb->display().empty()) GTEST_SKIP() << "no X display: Xvfb could not be started";
  }
  // Runs the design with the script (none when empty) on the display
  // (none when empty); at most 120 seconds.
  ztest::RunResult run(const std::string &design, const std::string &text, const std::string &display,
                       std::vector<std::string> args = {}) {
    if (!text.empty()) {
      write("s.tcl", std::string(ztest::kScreenHelpers) + kAtWait + text);
      add_lines(design + ".par", "TOLK*script : s.tcl\n");
    }
    args.push_back(design);
    std::vector<std::string> argv{"/usr/bin/timeout", "120", PLARROW};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = ztest::run(argv, {{"ICDIR", icdir}, {"DISPLAY", display}, {"HOME", dir.path()}}, dir.path());
    points = ztest::at_points(r.out);
    return r;
  }
  ztest::Screenshot shot(const std::string &name) {
    ztest::Screenshot s;
    s.load(dir.file(name));
    return s;
  }
  std::string colour(const ztest::Screenshot &s, const std::string &point) {
    auto it = points.find(point);
    return it == points.end() ? "missing " + point : s.pixel(it->second.first, it->second.second);
  }
  // The words of the first line of a file whose first word (any for "")
  // and second word's start are the given ones.
  std::vector<std::string> words_of(const std::string &name, const std::string &first, const std::string &second = "") {
    std::istringstream in(file(name));
    for (std::string line; std::getline(in, line);) {
      std::istringstream w(line);
      std::vector<std::string> words{std::istream_iterator<std::string>(w), {}};
      if (words.size() >= 6 && (first.empty() || words[0] == first) && words[1].rfind(second, 0) == 0) return words;
    }
    return {};
  }
};

constexpr const char *kWhite = "255,255,255", *kBlack = "0,0,0", *kGreen = "0,128,0", *kMagenta = "255,0,255";

// gcd while the pass waits: its cells, its regions by type, its rows and
// its region graph at known points, every drawing at once in 2-D and 3-D;
// a typed instance name highlights the cell, a click on Continue goes on,
// and icdraw close takes the window away.
TEST_F(PlarrowWindow, ShowsGcdsCellsRegionsRowsAndRegionGraph) {
  gcd();
  // A flip-flop (name model version x1 y1 x2 y2 ...) and the first row.
  const auto cell = words_of("gcd.pl1", "", "DFF");
  const auto row = words_of("gcd.con", "ROW");
  ASSERT_FALSE(cell.empty());
  ASSERT_FALSE(row.empty());
  auto mid = [](const std::string &a, const std::string &b) { return std::to_string((std::stod(a) + std::stod(b)) / 2); };
  const std::string cx = mid(cell[3], cell[5]), cy = mid(cell[4], cell[6]);
  const std::string rx = mid(row[1], row[3]), ry = mid(row[2], row[4]);
  // A point in the margin left of the rows.
  const std::string mx = std::to_string(std::stod(row[1]) - 0.04 * (std::stod(row[3]) - std::stod(row[1])));
  auto r = run("gcd",
               "icdraw wait 1\n"
               "at_wait {\n"
               "  at cell " + cx + " " + cy + "; at row " + rx + " " + ry + "; at margin " + mx + " " + ry + "\n"
               // The top left corner of the row node's square on metal1,
               // its half side a quarter of the layer's width, and the
               // canvas's corner.
               "  for {set l 1} {[iclayers name $l] ne {metal1}} {incr l} {}\n"
               "  set h [expr {0.25 * [iclayers width $l]}]\n"
               "  at node [expr {" + rx + " - $h}] [expr {" + ry + " + $h}]\n"
               "  puts \"at canvas [winfo rootx .c] [winfo rooty .c]\"\n"
               "  shot " + dir.file("cells.ppm") + "\n"
               "  icdraw regions 1; shot " + dir.file("regions.ppm") + "\n"
               "  icdraw regions 0; icdraw stdcells 0; icdraw blocks 1; shot " + dir.file("rows.ppm") + "\n"
               "  icdraw tiles 1; shot " + dir.file("tiles.ppm") + "\n"
               "  icdraw tiles 0; icdraw blocks 0; icdraw stdcells 1\n"
               // Every drawing at once, in 2-D and in 3-D, on the real design.
               "  set all {labels orient pins feedthrus unconnected_feed_thrus keepouts clusters nets steiner blocks regions}\n"
               "  foreach o $all { icdraw $o 1 }; icdraw density all; icdraw simple_segments 0\n"
               "  shot " + dir.file("all.ppm") + "; icdraw_routing 3d; shot " + dir.file("all3d.ppm") + "; icdraw_routing zero\n"
               "  foreach o $all { icdraw $o 0 }; icdraw density 0; icdraw simple_segments 1\n"
               "  exec sh -c {sleep 0.5; xdotool type " + cell[0] + "; xdotool key Return} &\n"
               "  icdraw highlite-cell; update; exec import -window root -depth 8 ppm:" + dir.file("highlight.ppm") + "\n"
               "  puts \"said=[string trim [.transcript get 1.0 end]]\"\n"
                            "  icdraw wait 0; click .bar.pause\n"
               "}\n"
               "icglobal_route\n"
               "puts shown=[window_shown]\nicdraw close\nputs closed=[window_shown]\n",
               xvfb->display());
  ASSERT_EQ(r.status, 0) << r.err;
  struct Case {
    const char *shot, *point, *colour;
  } cases[] = {
      {"cells.ppm", "cell", kGreen},       {"cells.ppm", "margin", kBlack},
      {"regions.ppm", "cell", kMagenta},   {"regions.ppm", "row", kMagenta},  {"regions.ppm", "margin", kWhite},
      {"rows.ppm", "cell", kWhite},        {"rows.ppm", "row", kWhite},       {"rows.ppm", "margin", kBlack},
      {"highlight.ppm", "cell", kMagenta}, {"highlight.ppm", "margin", kBlack},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.shot) + " " + c.point);
    EXPECT_EQ(colour(shot(c.shot), c.point), c.colour);
  }
  // The region graph's node of the row's region, in the layer's colour.
  // A square below a pixel's size fills the 2 x 2 pixels from its top left
  // corner, and the layers' gray50 stipple paints those of them whose
  // canvas coordinates have an even sum: of the top two, the one on that
  // lattice.
  ASSERT_TRUE(points.count("node") && points.count("canvas")) << r.out;
  const auto [nx, ny] = points["node"];
  const auto [ox, oy] = points["canvas"];
  points["node"].first += (nx - ox + ny - oy) % 2 != 0;
  const std::string node = colour(shot("tiles.ppm"), "node");
  EXPECT_NE(node, kWhite);
  EXPECT_NE(node, kBlack);
  EXPECT_THAT(r.out, HasSubstr("instance:" + cell[0] + " [#:"));
  EXPECT_THAT(r.out, HasSubstr("\nshown=1\n"));
  EXPECT_THAT(r.out, HasSubstr("\nclosed=0\n"));
  EXPECT_TRUE(exists("groute/output/gcd.pl2"));
}

// The chip fixture while the pass waits, at points of the placement it
// ends with: each type of region in its colour (row, macro, channel, io
// and pad-ring strip), a port drawn with the pins and with the keepouts,
// the density annotation and the global routing; the page printed to
// PostScript and rendered by ghostscript shows the regions as the screen.
TEST_F(PlarrowWindow, ShowsEachRegionTypePinsKeepoutsDensityAndRoutingAndPrintsThem) {
  for (const char *e : {"par", "lib", "ckt", "con", "pl1"})
    ztest::run({"/bin/cp", std::string(TEST_DATA_DIR) + "/plarrow/chip." + e, dir.file(std::string("chip.") + e)});
  const std::string shots = "icdraw regions 1; shot regions.ppm\n"
                            "icpostscript install -scale 1\n"
                            "puts \"canvas=[winfo width .c]x[winfo height .c]\"\n"
                            "foreach {p x y} [list row $ux $uy macro $mx $my channel $mx $cy] {\n"
                            "  puts \"page $p [icposition screen $x $y]\" }\n"
                            ".c postscript -file page.ps -pagex 0 -pagey 0 -pageanchor sw -pagewidth [winfo width .c]p\n"
                            "icpostscript deinstall\n"
                            "icdraw regions 0; shot plain.ppm\n"
                            "icdraw keepouts 1; shot keepouts.ppm; icdraw keepouts 0\n"
                            "icdraw pins 1; shot pins.ppm; icdraw pins 0\n"
                            "icdraw density max; shot density.ppm; icdraw density 0\n"
                            "icdraw nets 1; icdraw steiner 1; shot routing.ppm\n";
  auto r = run("chip",
               "icdraw wait 1\n"
               "at_wait {\n"
               "  icwrite_placement w.pl\n"
               "  foreach line [split [exec cat w.pl] \\n] { set box([lindex $line 0]) [lrange $line 3 6] }\n"
               "  lassign $box(m1) mx1 my1 mx2 my2; lassign $box(u2) ux1 uy1 ux2 uy2\n"
               "  set mx [expr {($mx1 + $mx2) / 2.0}]; set my [expr {($my1 + $my2) / 2.0}]\n"
               "  set ux [expr {($ux1 + $ux2) / 2.0}]; set uy [expr {($uy1 + $uy2) / 2.0}]\n"
               "  set cy [expr {($my2 + $uy1) / 2.0}]\n"
               "  at row $ux $uy; at macro $mx $my; at channel $mx $cy; at io [expr {$mx2 + 4}] $my; at pad 21.5 $cy\n"
               // u2's output port (1.4 1)-(1.8 3) and a point of u2 no port covers.
               "  at port [expr {$ux1 + 1.6}] [expr {$uy1 + 2}]; at body [expr {$ux1 + 1}] [expr {$uy1 + 2.5}]\n"
               "  at low 0 0; at high 20 16\n"
               "  " + shots + "  icdraw wait 0; iccontinue\n"
               "}\n"
               "icglobal_route\n"
               "icdraw close\n",
               xvfb->display());
  ASSERT_EQ(r.status, 0) << r.err;
  const char *kBlue = "0,0,255", *kCyan = "0,255,255", *kAquamarine = "102,205,170", *kFirebrick = "178,34,34";
  struct Case {
    const char *shot, *point, *colour;
  } cases[] = {
      {"regions.ppm", "row", kMagenta},   {"regions.ppm", "macro", kBlue},    {"regions.ppm", "channel", kCyan},
      {"regions.ppm", "io", kAquamarine}, {"regions.ppm", "pad", kFirebrick}, {"plain.ppm", "port", kGreen},
      {"plain.ppm", "body", kGreen},      {"keepouts.ppm", "body", kGreen},   {"pins.ppm", "body", kGreen},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.shot) + " " + c.point);
    EXPECT_EQ(colour(shot(c.shot), c.point), c.colour);
  }
  // The port shows in its layer's colour (stippled) with keepouts and with pins.
  auto port_pixels = [&](const std::string &name) {
    const ztest::Screenshot s = shot(name);
    const auto [x, y] = points["port"];
    int n = 0;
    for (int dy = -2; dy <= 2; dy++)
      for (int dx = -2; dx <= 2; dx++) n += s.pixel(x + dx, y + dy) != kGreen;
    return n;
  };
  EXPECT_EQ(port_pixels("plain.ppm"), 0);
  EXPECT_GE(port_pixels("keepouts.ppm"), 5);
  EXPECT_GE(port_pixels("pins.ppm"), 5);
  // Densities are magenta lines and the global routing blue ones, on the
  // plane nothing else draws in those colours.
  auto seen = [&](const std::string &name, const char *rgb) {
    const auto [x1, y2] = points["low"];
    const auto [x2, y1] = points["high"];
    const auto box = shot(name).bbox_of(rgb, x1, y1, x2, y2);
    return box[0] <= box[2];
  };
  EXPECT_FALSE(seen("plain.ppm", kMagenta));
  EXPECT_TRUE(seen("density.ppm", kMagenta));
  EXPECT_FALSE(seen("plain.ppm", kBlue));
  EXPECT_TRUE(seen("routing.ppm", kBlue));
  // The page, rendered by ghostscript.
  const std::string canvas = r.out.substr(r.out.find("canvas=") + 7, r.out.find('\n', r.out.find("canvas=")) - r.out.find("canvas=") - 7);
  auto gs = ztest::run({"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=ppmraw", "-r72", "-g" + canvas,
                        "-sOutputFile=" + dir.file("page.ppm"), dir.file("page.ps")});
  ASSERT_EQ(gs.status, 0) << gs.out << gs.err;
  const ztest::Screenshot page = shot("page.ppm");
  for (auto [point, rgb] : {std::pair{"row", kMagenta}, {"macro", kBlue}, {"channel", kCyan}}) {
    SCOPED_TRACE(point);
    const size_t at = r.out.find(std::string("\npage ") + point + " ");
    ASSERT_NE(at, std::string::npos) << r.out;
    int px = 0, py = 0;
    ASSERT_EQ(sscanf(r.out.c_str() + at + 7 + strlen(point), "%d %d", &px, &py), 2);
    EXPECT_EQ(page.pixel(px, py), rgb);
  }
}

// Cells chosen and moved in the window: the cell editor's tell finds the
// cell at a point (none outside the cells, the one the prompt takes on a
// border of two), move-cell picks u1 by a click,
// takes a reference point and drops it past u3, and remove-overlap snaps
// and legalises the row; the editor fixes u3 once and refuses a second
// constraint.
TEST_F(PlarrowWindow, PicksMovesAndFixesCells) {
  for (const char *e : {"par", "lib", "ckt", "con", "pl1"})
    ztest::run({"/bin/cp", std::string(TEST_DATA_DIR) + "/plarrow/chip." + e, dir.file(std::string("chip.") + e)});
  auto r = run("chip",
               "proc clicks {args} {\n"
               "  set words {sleep 0.5}\n"
               "  foreach {x y} $args { lassign [screen_of $x $y] px py; append words \"; xdotool mousemove $px $py click 1; sleep 0.3\" }\n"
               "  exec sh -c $words &\n"
               "}\n"
               "icdraw wait 1\n"
               "at_wait {\n"
               "  puts \"tell=[iceditcell tell 3 12] [iceditcell tell 30 30]\"\n"
               // On the border of u2 and u3 both are shown in turn: "n" goes on to u3, Return takes it.
               "  exec sh -c {sleep 0.5; xdotool type n; xdotool key Return; sleep 0.4; xdotool key Return} &\n"
               "  puts \"border=[iceditcell tell 4 12] [regexp -all {Otherwise enter n<cr> for next cell:} [.transcript get 1.0 end]]\"\n"
               "  .transcript delete 1.0 end\n"
               "  clicks 1 12 1 12 9 12\n"
               "  icdraw move-cell\n"
               "  puts \"moved=[iceditcell tell 9 12]\"\n"
               "  icdraw remove-overlap; icwrite_placement moved.pl\n"
               "  iceditcell active u3; iceditcell fixed 1; iceditcell fixed 1\n"
               "  puts \"said=[string map {\\n |} [string trim [.transcript get 1.0 end]]]\"\n"
               "  icdraw wait 0; iccontinue\n"
               "}\n"
               "icglobal_route\n"
               "icdraw close\n",
               xvfb->display());
  ASSERT_EQ(r.status, 0) << r.err;
  auto value = [&](const std::string &key) {
    const size_t at = r.out.find("\n" + key + "=");
    if (at == std::string::npos) return std::string("missing");
    const size_t from = at + key.size() + 2;
    return r.out.substr(from, r.out.find('\n', from) - from);
  };
  EXPECT_EQ(value("tell"), "2 0") << r.out;
  EXPECT_EQ(value("border"), "3 2");
  EXPECT_EQ(value("moved"), "1");
  // Legalised, u1 stands in the row, right of u3 and overlapping nothing.
  const auto u1 = words_of("moved.pl", "u1"), u3 = words_of("moved.pl", "u3");
  ASSERT_FALSE(u1.empty()) << file("moved.pl");
  ASSERT_FALSE(u3.empty());
  EXPECT_EQ(u1[4], "10") << file("moved.pl");
  EXPECT_EQ(u1[6], "14");
  EXPECT_GE(std::stod(u1[3]), std::stod(u3[5])) << file("moved.pl");
  EXPECT_LE(std::stod(u1[5]), 20);
  const std::string said = value("said");
  const std::string fixing = "Fixing cell:3 - u3 @ (" + u3[3] + "," + u3[4] + ") (" + u3[5] + "," + u3[6] + ")";
  for (const std::string &text : {std::string("Pick cell by clicking any mouse button at center of cell"),
                                  std::string("Selected instance:u1"),
                                  std::string("Pick or enter a reference point relative to cell center:"),
                                  std::string("Pick new position with mouse"), fixing,
                                  std::string("WARNING:Cell already has fixed constraint.")})
    EXPECT_THAT(said, HasSubstr(text));
  EXPECT_THAT(said, Not(HasSubstr("aborted")));
}

// The window's commands on the chip fixture: each case's return code, its
// result and what it says (the transcript and the message channel), in
// one run; the earlier cases' settings stand for the later ones.
TEST_F(PlarrowWindow, CommandsAnswerAndSayWhatTheirOptionsSay) {
  for (const char *e : {"par", "lib", "ckt", "con", "pl1"})
    ztest::run({"/bin/cp", std::string(TEST_DATA_DIR) + "/plarrow/chip." + e, dir.file(std::string("chip.") + e)});
  struct Case {
    const char *command, *code, *result, *said;
  } cases[] = {
      {"icdraw", "1", "", "Wrong # of args!"},
      {"icdraw bloc 1", "0", "1", "Standard cell rows will be drawn."},
      {"icdraw keepout 1", "1", "", "Unknown option:keepout"},
      {"icdraw keepouts", "0", "0", ""},
      {"icdraw regions maybe", "1", "expected boolean value but got \"maybe\"", ""},
      {"icdraw nets 1", "0", "1", "All nets will be drawn."},
      {"icdraw nets 0 x", "0", "0", ""},
      {"icdraw density all", "0", "all", "Channels with be annotated with density values."},
      {"icdraw density max", "0", "max", "Channels with be annotated with maximum density values."},
      {"icdraw density 1", "0", "max", ""},
      {"icdraw density 0", "0", "0", "Channel density will be omitted from drawing."},
      {"icdraw celltype {STANDARD BOGUS} 0", "1", "", "unknown model type:BOGUS"},
      {"icdraw celltype", "0", "FEED PAD HARDCELL SOFTCELL NMOS PMOS GROUP SPACER ANTENNA COVERCELL SOFTCOVERCELL FPGA PORT", ""},
      {"icdraw CELLTYPE {STANDARD} 1", "0", "STANDARD FEED PAD HARDCELL SOFTCELL NMOS PMOS GROUP SPACER ANTENNA COVERCELL SOFTCOVERCELL FPGA PORT", ""},
      {"icdraw simple_seg 0", "0", "0", "Complex segments will be drawn"},
      {"icdraw multi_net_draw 0", "0", "0", ""},
      {"icdraw net 2 1", "0", "1", ""},
      {"icdraw net 1", "0", "0", ""},
      {"icdraw net nosuch 1", "1", "", "Net out of bounds:nosuch"},
      {"icdraw net 1", "0", "0", ""},
      {"icdraw net", "1", "", "Not enough arguments to icdraw net command."},
      {"icdraw stdcells 0", "0", "0", "Standard cells will be omitted from drawing."},
      {"icdraw maze 1", "0", "0", "Maze routing will NOT be drawn."},
      {"icdraw wait 0", "0", "0", "Global router will not wait at end of execution."},
      {"icdraw region_est x", "0", "", ""},
      {"icdraw_routing mst", "0", "", "Only routing connections will be draw using MST."},
      {"icdraw_routing 3d", "0", "", "Global-routing will be drawn in three dimensions."},
      {"icdraw_routing zero", "0", "", "Global-routing will be drawn as zero-width figures."},
      {"icdraw_routing sideways", "1", "", "Wrong # of args!"},
      {"icdraw_detail on", "0", "", "Global route detail planning on."},
      {"icdraw_detail", "1", "", "draw_routing [off|on]"},
      {"icset_3d_camera 1 2", "1", "", "set_3d_camera <theta> <phi> <rho> <layer_sep> <layer_thickness> <quick_draw>"},
      {"icset_3d_camera 65 -65 100 1 0.5 1", "0", "", ""},
      {"iclayers", "1", "", "This routine returns information about layers."},
      {"iclayers number", "0", "5", ""},
      {"iclayers name 3", "0", "M2", ""},
      {"iclayers name 9", "1", "ERROR:layer id is out of bounds:9 #layers:5\n", ""},
      {"iclayers type 2", "0", "CUT", ""},
      {"iclayers direction 3", "0", "vertical", ""},
      {"iclayers direction 3 minimal", "0", "minimal", ""},
      {"iclayers direction 3", "0", "minimal", ""},
      {"iclayers direction 3 diagonal", "1", "ERROR:unknown direction:diagonal", ""},
      {"iclayers direction 2 vertical", "1", "", "cannot change direction of non-routing layer."},
      {"iclayers color nosuch", "1", "ERROR:layer not found:nosuch #layers:5\n", ""},
      {"iclayers stipple M1", "0", "gray50", ""},
      {"iclayers ignore 1", "0", "", ""},
      {"iclayers state 1", "0", "0", ""},
      {"iclayers draw 1", "0", "", ""},
      {"iclayers state 1", "0", "1", ""},
      {"iclayers scal", "0", "100000.000000", ""},
      {"iclayers bogus 1", "1", "ERROR[iclayers]:syntax error.\n", ""},
  };
  std::string script = "proc case {n command} {\n"
                       "  .transcript delete 1.0 end\n"
                       "  set code [catch {uplevel #0 $command} result]\n"
                       "  update\n"
                       "  set said [string trim [.transcript get 1.0 end]]\n"
                       "  puts [string map {\\n \\\\n} [list case $n $code $result $said]]\n"
                       "}\n";
  for (size_t i = 0; i < std::size(cases); i++)
    script += "case " + std::to_string(i) + " {" + cases[i].command + "}\n";
  auto r = run("chip", script + "icdraw close\n", xvfb->display());
  ASSERT_EQ(r.status, 1) << r.err.substr(0, 2000);  // the cases' error messages count
  std::map<size_t, std::vector<std::string>> seen;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("case ", 0) != 0) continue;
    // The line is a Tcl list: the case, the code, the result, the text.
    std::vector<std::string> words;
    std::string word;
    int depth = 0;
    for (size_t i = 0; i < line.size(); i++) {
      const char c = line[i];
      if (c == '\\' && i + 1 < line.size()) {
        const char n = line[++i];
        word += n == 'n' ? '\n' : n;
      } else if (c == '{' && depth++ == 0) {
      } else if (c == '}' && --depth == 0) {
        words.push_back(word), word.clear();
      } else if (c == ' ' && depth == 0) {
        if (!word.empty()) words.push_back(word), word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(word);
    if (words.size() >= 3) seen[std::stoul(words[1])] = words;
  }
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].command);
    ASSERT_TRUE(seen.count(i)) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    const auto &w = seen[i];
    EXPECT_EQ(w.size() > 2 ? w[2] : "", cases[i].code);
    EXPECT_EQ(w.size() > 3 ? w[3] : "", cases[i].result);
    if (*cases[i].said)
      EXPECT_THAT(w.size() > 4 ? w[4] : "", HasSubstr(cases[i].said));
    else
      EXPECT_EQ(w.size() > 4 ? w[4] : "", "");
  }
}

// Without a display the run warns and goes on as a run without graphics
// does; a window id that names no window of the display is refused the same
// way.  The routing written is that of -n.
TEST_F(PlarrowWindow, WithoutAUsableDisplayRoutesAsWithoutGraphics) {
  for (const char *e : {"par", "lib", "ckt", "con", "pl1"})
    ztest::run({"/bin/cp", std::string(TEST_DATA_DIR) + "/plarrow/chip." + e, dir.file(std::string("chip.") + e)});
  auto none = run("chip", "", "", {"-n"});
  ASSERT_EQ(none.status, 0) << none.err;
  const std::string routed = file("groute/output/chip.pl2");
  ASSERT_FALSE(routed.empty());
  // The warning goes to standard error, its plain second part to the
  // transcript; a refused window id is an error, so the run ends with 1.
  struct Case {
    std::string display;
    std::vector<std::string> args;
    int status;
    const char *err, *out;
  } cases[] = {
      {"", {}, 0, "WARNING[initGraphics]:Can't get environment variable ", "\nfor display.  Aborting graphics...\n\n"},
      {xvfb->display(), {"-w", "123456789"}, 1,
       "ERROR[initGraphics]:Window id 123456789 is not a window of the display.\n"
       "ERROR[initGraphics]:Aborting graphics.\n", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.err);
    ztest::run({"/bin/rm", "-rf", dir.file("groute")});
    auto r = run("chip", "", c.display, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_THAT(r.err, HasSubstr(c.err));
    EXPECT_THAT(r.out, HasSubstr(c.out));
    EXPECT_EQ(file("groute/output/chip.pl2"), routed);
  }
}

}  // namespace
#endif
