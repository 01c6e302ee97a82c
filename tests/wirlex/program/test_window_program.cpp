// The router's window on the generated design under Xvfb: its settings and
// answers right after opening, what it paints (checked by pixels on the
// screen and on the printed page), picking, moving and aligning instances
// driven by xdotool, the placement snapshot, and the runs without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../pins/two_row_channel.h"
#include "gcd_files.h"
#include "testsupport.h"
#include "window_program.h"

namespace {

constexpr const char *kRed = "255,0,0", *kBlue = "0,0,255", *kYellow = "255,255,0", *kOrange = "255,165,0",
                     *kMagenta = "255,0,255", *kWhite = "255,255,255", *kBlack = "0,0,0";

// Solid layer colours, and the design routed.
constexpr const char *kRouted =
    "icmaze_prerouter\nputs {}\n"
    "foreach {l c} {M1 red M2 blue} { iclayers color $l $c; iclayers stipple $l none }\n";

TEST_F(WindowProgram, OpensWithItsDefaultsAndAnswersQueries) {
  generate();
  std::string out = script(std::string(kRouted) +
                           "puts \"defaults=[icdraw ctiles] [icdraw routing] [icdraw multi_net_draw] $icnumnets\"\n"
                           "puts \"bgexec=[info commands bgexec]\"\n"
                           "puts \"tiles=[icdraw tiles routing] [icdraw tiles] $icmenuG(tiles) $icmenuG(pins)\"\n"
                           "puts \"grid=[icdraw grid 1] $icmenuG(grid)\"\n"
                           "catch {icdraw celltype {STANDARD BOGUS} 0} e\n"
                           "puts \"celltype=[lindex [icdraw celltype] 0]\"\n"
                           "puts \"net=[catch {icdraw net 99999}]\"\n"
                           "puts \"pick=[icpick_tile 2.5 2.5 1]\"\n"
                           "puts \"pick0=[catch {icpick_tile 2.5 2.5 0}]\"\n"
                           "puts \"tell=[string map {\\n |} [ictell_tile 2.5 2.5]]\"\n"
                           "puts \"object=[icobject 2.5 2.5]\"\n"
                           "puts \"inst=[icmacro tell 2.5 2.5] [icmacro tell 15 15]\"\n"
                           "puts \"fixed=[catch {icmacro fixed 1}]\"\n"
                           "puts \"sort=[icdrc_error sort]\"\n"
                           "icdrc_error add {0 0 1 1} 5 \"net bus\\[3\\] \\{ open\"\n"
                           "icdrc_error first -graphical\n"
                           "view_box zoomed\n"
                           "puts \"current=[string map {\\n |} [lindex [icdrc_error current] 0]]\"\n"
                           "icdrc_error current -graphical\n"
                           "puts \"text=[string map {\\n |} $icdrc_textG]\"\n"
                           "puts \"sorted=[icdrc_error sort xy]\"\n"
                           "icmenu pause\n"
                           "after 300 {icmenu continue-program}\n"
                           "icwait\n"
                           "puts \"transcript=[string match {*# continue*} [.transcript get 1.0 end]]\"\n");
  EXPECT_EQ(value(out, "defaults"), "0 expand 0 5") << out;
  EXPECT_EQ(value(out, "bgexec"), "");
  EXPECT_EQ(value(out, "tiles"), "routing routing routing 0");
  EXPECT_EQ(value(out, "grid"), "1 1");
  EXPECT_NE(out.find("ERROR[icdraw]:unknown model type:BOGUS"), std::string::npos) << out;
  EXPECT_EQ(value(out, "celltype"), "FEED");  // STANDARD cleared before the bad word
  EXPECT_NE(out.find("ERROR[icdraw]:Net out of bounds:99999"), std::string::npos);
  EXPECT_EQ(value(out, "net"), "1");
  EXPECT_EQ(value(out, "pick"), "{2.30000 2.30000 2.70000 2.70000 NONCORECELL PIN  layer M1 net 1}");
  EXPECT_EQ(value(out, "pick0"), "1");
  EXPECT_NE(out.find("ERROR[icpick_tile]:Layer:0 out of bounds."), std::string::npos);
  EXPECT_EQ(value(out, "tell"),
            "{LOC {2.50000 2.50000}| {LAYER M1 {2.30000 2.30000 2.70000 2.70000} NONCORECELL PIN  NET 1} | "
            "{LAYER M2 {2.45000 2.20000 2.85000 2.80000} VIA NET 1} |}||");
  EXPECT_EQ(value(out, "object"), "{LOC {2.50000 2.50000}} {INST t0_0 MODEL PT MPIN A PORT A LAYER M1}");
  EXPECT_EQ(value(out, "inst"), "1 0");
  EXPECT_EQ(value(out, "fixed"), "1");
  EXPECT_NE(out.find("ERROR[iceditinst]:Instance not chosen."), std::string::npos);
  EXPECT_EQ(value(out, "sort"), "none");
  // The text reaches the window script as one word, brackets and brace kept.
  EXPECT_NE(value(out, "current").find("1 out of 1|net bus[3] { open"), std::string::npos) << out;
  EXPECT_NE(value(out, "text").find("net bus[3] { open"), std::string::npos) << out;
  EXPECT_EQ(value(out, "sorted"), "xy");
  // Going to a violation with -graphical zooms to its area seen a fifth
  // larger: the whole area in view and centred, the shorter side 1.2 units
  // (the canvas's shape widens the longer one).
  double w = 0, h = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const size_t box = out.find("box zoomed ");
  ASSERT_NE(box, std::string::npos) << out;
  ASSERT_EQ(sscanf(out.c_str() + box, "box zoomed %lf %lf %lf %lf %lf %lf", &w, &h, &x1, &y1, &x2, &y2), 6) << out;
  EXPECT_LT(x1, 0) << out;
  EXPECT_GT(x2, 1) << out;
  EXPECT_NEAR((x1 + x2) / 2, 0.5, 0.02) << out;
  EXPECT_NEAR((y1 + y2) / 2, 0.5, 0.02) << out;
  EXPECT_NEAR(std::min(x2 - x1, y2 - y1), 1.2, 0.02) << out;
  EXPECT_EQ(value(out, "transcript"), "1");
}

TEST_F(WindowProgram, PaintsWiresOutlinesKeepoutsViolationsAndDensities) {
  generate({"--obstacles", "1", "--seed", "3"});
  std::string out = script(std::string(kRouted) +
                           // The longest M1 wire of net 1, seen up close.
                           "foreach e [ictell_tile 0 0 -area all -noformat -routing_only] {\n"
                           "  if {[lindex $e 1] eq {M1} && [lindex $e 3] eq {METAL} && [lindex $e 5] == 1} {\n"
                           "    lassign [lindex $e 2] x1 y1 x2 y2; if {$x2 - $x1 > 2} break } }\n"
                           "set cx [expr {($x1 + $x2) / 2}]; set cy [expr {($y1 + $y2) / 2}]\n"
                           "iczoom fit [expr {$cx - 1}] [expr {$cy - 1}] [expr {$cx + 1}] [expr {$cy + 1}]\n"
                           "at wire $cx $cy; at beside $cx [expr {$cy + 0.5}]\n"
                           "shot wire.ppm\n"
                           "icpostscript install -scale 1\n"
                           "puts \"canvas=[winfo width .c]x[winfo height .c]\"\n"
                           "lassign [icposition screen $cx $cy] px py; puts \"page $px $py\"\n"
                           ".c postscript -file page.ps -pagex 0 -pagey 0 -pageanchor sw -pagewidth [winfo width .c]p\n"
                           "icpostscript deinstall\n"
                           // t0_0 stands at (2,2)-(3,3); its pin A covers the middle.
                           "iczoom fit 1.8 1.8 3.2 3.2\n"
                           "at cell 2.1 2.9; at pin 2.5 2.5; at outside 1.9 2.5\n"
                           "shot cell.ppm\n"
                           "icmacro tell 2.5 2.5\n"
                           "shot selected.ppm\n"
                           "icmacro unselect\n"
                           // The obstacle's keepouts.
                           "foreach e [ictell_tile 0 0 -area all -noformat] {\n"
                           "  if {[string match *OBS* $e] && [lindex $e 1] eq {M1}} { set ob [lindex $e 2] } }\n"
                           "lassign $ob ox1 oy1 ox2 oy2\n"
                           "iczoom fit $ox1 $oy1 $ox2 $oy2\n"
                           "at keepout [expr {($ox1 + $ox2) / 2}] [expr {($oy1 + $oy2) / 2}]\n"
                           "shot plain.ppm\n"
                           "icdraw keepouts 1\n"
                           "shot keepout.ppm\n"
                           "icdraw keepouts 0\n"
                           // A violation added from outside: its error area.
                           "iczoom fit 0 0 30 30\n"
                           "icdrc_error add {5 24 6 25} 3 {my text}\n"
                           "icdrc_error first\n"
                           "at violation 5.5 24.5\n"
                           "shot violation.ppm\n"
                           "icdrc_error clear\n"
                           "shot cleared.ppm\n"
                           // M1's routing grid set to every unit from 0.5: its rows and
                           // columns, half a hundredth of M1's pitch wide each way, over
                           // the outlines; M2's grid hidden with its layer, the tiles off.
                           "icgrid layer M1 {1 0.5 1 0.5}\n"
                           "iclayers ignore M2; icdraw routing off\n"
                           "icdraw grid 1\n"
                           "iczoom fit 10 10 12 12\n"
                           "at column 10.5 10.75; at row 10.75 11.5; at between 10.75 10.75\n"
                           "lassign [icposition screen 10.5 10] c0; lassign [icposition screen 10.6 10] c1\n"
                           "puts \"tenth=[expr {$c1 - $c0}]\"\n"
                           "shot grid.ppm\n"
                           "icdraw grid 0; icdraw routing expand\n"
                           "iclayers draw M2\n"
                           // Every net routed once: all densities are equal.
                           "icdensity build\n"
                           "icdensity display on\n"
                           "icdraw routing off\n"
                           "iczoom fit [expr {$cx - 1}] [expr {$cy - 1}] [expr {$cx + 1}] [expr {$cy + 1}]\n"
                           "shot density.ppm\n");
  ASSERT_NE(points.count("wire"), 0u) << out;
  ztest::Screenshot wire = shot("wire.ppm");
  ASSERT_TRUE(wire.ok()) << out;
  EXPECT_EQ(colour(wire, "wire"), kRed) << out;
  EXPECT_EQ(colour(wire, "beside"), kBlack);
  ztest::Screenshot cell = shot("cell.ppm");
  EXPECT_EQ(colour(cell, "cell"), kOrange);
  EXPECT_EQ(colour(cell, "pin"), kRed);
  EXPECT_EQ(colour(cell, "outside"), kBlack);
  EXPECT_EQ(colour(shot("selected.ppm"), "cell"), kMagenta);
  // Keepouts show as the layer's stipple over the obstacle's outline.
  auto reds = [&](const ztest::Screenshot &s) {
    int n = 0;
    for (int dy = -4; dy < 4; dy++)
      for (int dx = -4; dx < 4; dx++) n += colour(s, "keepout", dx, dy) == kRed || colour(s, "keepout", dx, dy) == kBlue;
    return n;
  };
  EXPECT_EQ(reds(shot("plain.ppm")), 0);
  EXPECT_GE(reds(shot("keepout.ppm")), 8);
  EXPECT_EQ(colour(shot("violation.ppm"), "violation"), kYellow);
  EXPECT_EQ(colour(shot("cleared.ppm"), "violation"), kBlack);
  EXPECT_EQ(colour(shot("density.ppm"), "wire"), kWhite);
  ztest::Screenshot grid = shot("grid.ppm");
  EXPECT_EQ(colour(grid, "column"), kRed) << out;
  EXPECT_EQ(colour(grid, "row"), kRed);
  EXPECT_NE(colour(grid, "between"), kRed);
  // A line is a narrow band: a tenth of a unit aside it is gone.
  const int tenth = std::stoi(value(out, "tenth"));
  ASSERT_GE(tenth, 10) << out;
  EXPECT_NE(colour(grid, "column", tenth, 0), kRed);
  EXPECT_NE(colour(grid, "row", 0, tenth), kRed);
  // The printed page, rendered by ghostscript, shows the wire too.
  std::string canvas = value(out, "canvas");
  ztest::RunResult gs = ztest::run({"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=ppmraw", "-r72",
                                    "-g" + canvas, "-sOutputFile=" + dir.file("page.ppm"), dir.file("page.ps")});
  ASSERT_EQ(gs.status, 0) << gs.out << gs.err;
  ztest::Screenshot page = shot("page.ppm");
  int px = 0, py = 0;
  ASSERT_EQ(sscanf(out.substr(out.find("\npage ") + 6).c_str(), "%d %d", &px, &py), 2) << out;
  EXPECT_EQ(page.pixel(px, py), kRed);
  EXPECT_EQ(page.pixel(px, py - 40), kWhite);  // paper
}

// A wire taken out of the routing is gone at the next redraw of each view,
// however the view reads the tiles: the whole view, one of most of the die
// and one of a twentieth of it (the lists of the plane's tiles made at the
// first redraw, read in turn or through their grid), and one up close
// (the walk from tile to tile).  Each view is drawn before the change.
TEST_F(WindowProgram, ADeletedWireIsGoneAtTheNextRedrawOfEveryView) {
  generate({"--obstacles", "1", "--seed", "3"});
  const struct {
    const char *name;
    double half;  // the view's half width about the wire, 0: the whole view
  } kViews[] = {{"whole", 0}, {"most", 11}, {"twentieth", 2.5}, {"close", 0.5}};
  std::string views = "proc view {half} {\n"
                      "  global cx cy; if {$half == 0} { icfullview; return }\n"
                      "  iczoom fit [expr {$cx - $half}] [expr {$cy - $half}] [expr {$cx + $half}] [expr {$cy + $half}] }\n";
  std::string before, after;
  for (const auto &v : kViews) {
    const std::string half = std::to_string(v.half), name = v.name;
    before += "view " + half + "; at " + name + " $cx $cy; shot " + name + "-before.ppm\n";
    after += "view " + half + "; shot " + name + "-after.ppm\n";
  }
  std::string out = script(std::string(kRouted) + views +
                           // The longest M1 wire of net 1, alone in its layer at its middle.
                           "set best 0\n"
                           "foreach e [ictell_tile 0 0 -area all -noformat -routing_only] {\n"
                           "  if {[lindex $e 1] eq {M1} && [lindex $e 3] eq {METAL} && [lindex $e 5] == 1} {\n"
                           "    lassign [lindex $e 2] x1 y1 x2 y2\n"
                           "    if {$x2 - $x1 > $best} { set best [expr {$x2 - $x1}]; set w [list $x1 $y1 $x2 $y2] } } }\n"
                           "lassign $w x1 y1 x2 y2; set cx [expr {($x1 + $x2) / 2}]; set cy [expr {($y1 + $y2) / 2}]\n"
                           "iclayers ignore M2\n" +
                           before + "icdelete_net 1\n" + after);
  for (const auto &v : kViews) {
    SCOPED_TRACE(v.name);
    ASSERT_NE(points.count(v.name), 0u) << out;
    EXPECT_EQ(colour(shot(std::string(v.name) + "-before.ppm"), v.name), kRed) << out;
    EXPECT_EQ(colour(shot(std::string(v.name) + "-after.ppm"), v.name), kBlack);
  }
}

// The channel graph's maximum-density overlay on the two-row channel with
// trunks a, b and c in a chain (c above b above a): the graph router lays
// each trunk on M1, and the overlay paints the trunks of the densest
// nodes, a's and b's, over their layer's colour where the router laid
// them; c's trunk, on a node of lesser density, keeps its colour.  The
// route stops in the wait loop for inspection: a timer goes on from it
// (again and again, as the loop forgets a call made before it began).
TEST_F(WindowProgram, TheMaximumDensityOverlayPaintsTheDensestTrunksWhereTheyLie) {
  ztest::write_file(dir.file("d.lib"), two_row_channel::kLib);
  ztest::write_file(dir.file("d.pl1"), two_row_channel::kPl1);
  ztest::write_file(dir.file("d.ckt"),
                    "CIRCUIT d\n"
                    "INSTANCE T ROW ( a A ) ( b B ) ( c C ) ( x D )\n"
                    "INSTANCE B ROW ( y A ) ( a B ) ( b C ) ( c D )\n"
                    "ENDCIRCUIT\n");
  ztest::write_file(dir.file("d.par"), ztest::read_file(std::string(TEST_DATA_DIR) + "/wirlex/program/chip.par") +
                                           "ULMA*region_type : virtual_channel\n");
  std::string out = script(
      "set routing 1\n"
      "proc go_on {} { if {$::routing} { iccontinue; after 200 go_on } }\n"
      "after 200 go_on\n"
      "puts \"code=[catch {icgraph_route -top pin -bottom pin -nomaze}]\"\n"
      "set routing 0\n"
      "foreach {l c} {M1 red M2 blue M3 green} { iclayers color $l $c; iclayers stipple $l none }\n"
      // Each net's M1 trunk, the longest metal tile of the net on M1.
      "foreach e [ictell_tile 0 0 -area all -noformat -routing_only] {\n"
      "  if {[lindex $e 1] ne {M1} || [lindex $e 3] ne {METAL}} continue\n"
      "  lassign [lindex $e 2] x1 y1 x2 y2; set n [lindex $e 5]\n"
      "  if {![info exists long($n)] || $x2 - $x1 > $long($n)} {\n"
      "    set long($n) [expr {$x2 - $x1}]; set mid($n) [list [expr {($x1 + $x2) / 2}] [expr {($y1 + $y2) / 2}]] } }\n"
      "puts \"nets=[lsort [array names mid]]\"\n"
      "icfullview\n"
      "foreach n [array names mid] { at trunk$n {*}$mid($n) }\n"
      "shot off.ppm\n"
      "icgraph_max_density on\n"
      "shot on.ppm\n");
  ASSERT_EQ(value(out, "code"), "0") << out;
  ASSERT_EQ(value(out, "nets"), "1 2 3") << out;
  ztest::Screenshot off = shot("off.ppm"), on = shot("on.ppm");
  ASSERT_TRUE(off.ok() && on.ok()) << out;
  for (const char *trunk : {"trunk1", "trunk2", "trunk3"}) EXPECT_EQ(colour(off, trunk), kRed) << trunk;
  EXPECT_EQ(colour(on, "trunk1"), kYellow) << out;
  EXPECT_EQ(colour(on, "trunk2"), kYellow);
  EXPECT_EQ(colour(on, "trunk3"), kRed);
}

// One net over eleven metals, its wire on Mk running k units right of the
// via stack on its first terminal and the last reaching the second: summed
// over the layers (-total) the density falls from 11 to 1 along the way,
// one step a unit, so each of the eleven levels between the least and the
// most shows in its own colour.
TEST_F(WindowProgram, EachDensityLevelShowsItsColour) {
  generate({"--layers", "11", "--nets", "1", "--width", "16", "--height", "8"});
  std::string routing = "  + ROUTED M1 ( 2500 2500 ) ( 3500 * )\n";
  for (int k = 2; k <= 11; k++)
    routing += "    NEW M" + std::to_string(k) + " ( 2500 2500 ) ( " + std::to_string(2500 + 1000 * k) + " * )\n";
  for (int x : {2500, 13500})
    for (int k = 1; k <= 10; k++)
      routing += "    NEW M" + std::to_string(k) + " ( " + std::to_string(x) + " 2500 ) via" + std::to_string(k) +
                 std::to_string(k + 1) + "\n";
  std::string def = ztest::read_file(dir.file("d.def"));
  const size_t at = def.find("  + USE SIGNAL ;");
  ASSERT_NE(at, std::string::npos) << def;
  ztest::write_file(dir.file("routed.def"), def.insert(at, routing));
  // Between the wire ends: x = 2 + j has the density 12 - j.
  std::string points;
  for (int j = 1; j <= 11; j++) points += "at d" + std::to_string(12 - j) + " " + std::to_string(2 + j) + " 2.5\n";
  std::string out = script("icrestore routed.def\nputs {}\n"
                           "icdensity build -total\n"
                           "puts \"display=[icdensity display on]\"\n"
                           "icdraw routing off\n"
                           "iczoom fit 2 1 14 4\n" +
                           points + "shot levels.ppm\n");
  ASSERT_EQ(value(out, "display"), "1") << out;
  ztest::Screenshot levels = shot("levels.ppm");
  ASSERT_TRUE(levels.ok()) << out;
  // The density d has the level d - 1; levels 9 and 10 share purple (Tk's, 128,0,128).
  const char *const kByLevel[] = {"255,0,0",     "255,165,0", "178,34,34", "255,255,0",  "0,255,127", "102,205,170",
                                  "0,255,255",   "0,0,255",   "0,0,128",   "128,0,128", "128,0,128"};
  for (int d = 1; d <= 11; d++) EXPECT_EQ(colour(levels, "d" + std::to_string(d)), kByLevel[d - 1]) << "density " << d;
  EXPECT_EQ(colour(levels, "d1", 0, -40), kBlack) << out;  // no density beside the wire
}

// An over-the-cell pin of the global router's hand-off (a GLOBAL_ROUTING
// object of the constraints) stands where its box puts it, away from its
// instance (the pseudo instance at the origin that holds the made pins):
// its port is drawn there, and nothing at the origin.
TEST_F(WindowProgram, AnOverTheCellPinIsDrawnWhereTheGlobalRouterPutsIt) {
  generate({"--nets", "1", "--width", "12", "--height", "8"});
  ztest::write_file(dir.file("d.con"), "NET n0 GLOBAL_ROUTING n0\n\t1 ( t0_0 IC_OTC1 ) ( 6 5 7 6 ) LAYER M2 ROW 1\n");
  std::string out = script("foreach {l c} {M1 red M2 blue} { iclayers color $l $c; iclayers stipple $l none }\n"
                           "icdraw tiles routing; icdraw pins 1\n"
                           "iczoom fit 0 0 12 8\n"
                           "at otc 6.5 5.5; at beside 7.5 5.5; at origin 0.2 0.2\n"
                           "shot otc.ppm\n");
  ztest::Screenshot s = shot("otc.ppm");
  ASSERT_TRUE(s.ok()) << out;
  EXPECT_EQ(colour(s, "otc"), kBlue) << out;
  EXPECT_EQ(colour(s, "beside"), kBlack);
  EXPECT_EQ(colour(s, "origin"), kBlack);
  EXPECT_EQ(out.find("Couldn't lookup otc pin position."), std::string::npos) << out;
}

// Picks, the move and the alignment take their points from clicks only.
TEST_F(WindowProgram, MovesAndAlignsInstancesByClicks) {
  generate();
  std::string out = script(std::string(kRouted) +
                           // t0_0 moves from (2,2) to (8,2): picked, referenced at its centre, dropped.
                           "clicks 2.5 2.5 2.5 2.5 8.5 2.5\n"
                           "icmove_inst\n"
                           "puts \"moved=[icobject 8.5 2.5]\"\n"
                           "puts \"left=[icobject 2.5 2.5]\"\n"
                           "puts \"tell=[icmacro tell 8.5 2.5]\"\n"
                           // t3_1 (27,2) aligned in x to t0_0's upper right corner (9,3): by its lower left.
                           "clicks 8.5 2.5 8.95 2.95 27.5 2.5 27.05 2.05\n"
                           "icmacro align-x\n"
                           "puts \"aligned=[icobject 9.5 2.5]\"\n"
                           "puts \"empty=[icobject 27.5 2.5]\"\n");
  EXPECT_EQ(value(out, "moved"), "{LOC {8.50000 2.50000}} {INST t0_0 MODEL PT MPIN A PORT A LAYER M1}") << out;
  EXPECT_EQ(value(out, "left"), "{LOC {2.50000 2.50000}}");
  EXPECT_EQ(value(out, "tell"), "1");
  EXPECT_EQ(value(out, "aligned"), "{LOC {9.50000 2.50000}} {INST t3_1 MODEL PT MPIN A PORT A LAYER M1}") << out;
  EXPECT_EQ(value(out, "empty"), "{LOC {27.50000 2.50000}}");
}

// Two cells under the click: the prompt cycles through them, "n" and
// Return going to the next, Return alone taking the one shown.  The cell
// taken is the one moved by the following clicks.
TEST_F(WindowProgram, TheCyclingPromptChoosesAmongCellsUnderTheClick) {
  generate();
  std::string pl1 = ztest::read_file(dir.file("d.pl1"));
  const size_t at = pl1.find("t0_1 PT ");
  ASSERT_NE(at, std::string::npos) << pl1;
  pl1.replace(at, pl1.find('\n', at) - at, "t0_1 PT 2.4 2.4 3.4 3.4 0 0");
  ztest::write_file(dir.file("d.pl1"), pl1);
  auto moved = [&](const std::string &answers) {
    std::string out = script(
        "lassign [screen_of 2.7 2.7] px py; lassign [screen_of 14.7 2.7] qx qy\n"
        "exec sh -c \"sleep 0.8; xdotool mousemove $px $py click 1; sleep 0.8; " + answers +
        " xdotool mousemove $px $py click 1; sleep 0.4; xdotool mousemove $qx $qy click 1\" &\n"
        "icmove_inst\n"
        "puts \"moved=[lindex [icobject 14.5 2.5] 1 1] [lindex [icobject 14.9 2.9] 1 1]\"\n"
        "puts \"prompts=[regexp -all {If correct, enter <CR>. Otherwise enter n<CR> for next cell:} "
        "[.transcript get 1.0 end]]\"\n");
    return out;
  };
  // The first shown, and the one after it; the prompt once, then twice.
  const std::string first = moved("xdotool key Return; sleep 0.6;"),
                    second = moved("xdotool type n; xdotool key Return; sleep 0.6; xdotool key Return; sleep 0.6;");
  EXPECT_EQ(value(first, "prompts"), "1") << first;
  EXPECT_EQ(value(second, "prompts"), "2") << second;
  const std::set<std::string> both = {value(first, "moved"), value(second, "moved")};
  EXPECT_EQ(both, (std::set<std::string>{"t0_0 ", " t0_1"})) << first << second;
}

TEST_F(WindowProgram, PlacementSnapshotLinesAreCheckedOneByOne) {
  generate();
  ztest::run({"/bin/mkdir", "-p", dir.file("groute/output")});
  ztest::write_file(dir.file("groute/output/d.pl2"),
                    "a PT v 1 2 2 3 0 3\n"
                    "b PT v 2.5 2 3.5 3 0 3\n"
                    "c PT v 1 2 2 3 0\n"
                    "d PT v 1x 2 2 3 0 4\n"
                    "e PT v 1 2 2 3 0 4 extra\n");
  std::string out = script("puts \"read=[catch icread_placement]\"\n"
                           "puts \"named=[catch {icread_placement missing.pl2}]\"\n"
                           "puts \"dinsts=[icdraw_dinsts on]\"\n");
  EXPECT_EQ(value(out, "read"), "0") << out;
  for (int line : {3, 4, 5})
    EXPECT_NE(out.find("ERROR[read_placement_file]:Syntax error on line:" + std::to_string(line) + "\n"),
              std::string::npos)
        << line << out;
  EXPECT_EQ(out.find("Syntax error on line:1\n"), std::string::npos);
  EXPECT_EQ(out.find("Syntax error on line:2\n"), std::string::npos);
  EXPECT_NE(out.find("Could not open file:missing.pl2."), std::string::npos) << out;
  EXPECT_EQ(value(out, "named"), "1");
  EXPECT_EQ(value(out, "dinsts"), "");
  // Without a snapshot in either place the name without '_' says so.
  ztest::run({"/bin/rm", "-r", dir.file("groute")});
  out = script("puts \"read=[catch icread_placement]\"\n");
  EXPECT_NE(out.find("ERROR[read_placement_file]:Could not find a placement file."), std::string::npos) << out;
  EXPECT_EQ(value(out, "read"), "1");
}

// A design whose only instance is a cover cell has no instance extent: the
// window opens on what its planes hold (the cover cell's pin at 5..20 and a
// tenth around), and with nothing there on (0,0)-(10,10) and a tenth around,
// in microns.  Heights are read on the canvas: the bottom edge is its height.
TEST_F(WindowProgram, WithoutInstancesItOpensOnTheDieOrOnTenByTen) {
  generate({"--nets", "0"});
  auto lib = [&](const std::string &pin) {
    ztest::write_file(dir.file("d.lib"),
                      "LIBRARY\nMODEL CV TYPE COVERCELL\nVERSION v0\nBOUNDARY (0 0) (0 30) (30 30) (30 0)\n" + pin +
                          "ENDVERSION\nENDMODEL\nENDLIBRARY\n");
  };
  ztest::write_file(dir.file("d.ckt"), "CIRCUIT d\nINSTANCE cover CV\nENDCIRCUIT\n");
  ztest::write_file(dir.file("d.pl1"), "cover CV 0 0 30 30 0 0\n");
  const std::string heights =
      "update\nputs \"h=[winfo height .c]\"\n"
      "foreach {n v} {low -1 high 11 dlow 3.5 dhigh 21.5} { puts \"$n=[lindex [icposition screen $v $v] 1]\" }\n";
  lib("");
  std::string out = script(heights);
  const int h = std::stoi(value(out, "h"));
  ASSERT_GT(h, 100) << out;
  EXPECT_NEAR(std::stoi(value(out, "low")), h, 1) << out;
  EXPECT_NEAR(std::stoi(value(out, "high")), 0, 1) << out;
  lib("PIN A B\n  PORT A RECT (5 5) (20 20) LAYER M1\n");
  out = script(heights);
  EXPECT_NEAR(std::stoi(value(out, "dlow")), h, 1) << out;
  EXPECT_NEAR(std::stoi(value(out, "dhigh")), 0, 1) << out;
}

TEST_F(WindowProgram, WithoutADisplayOrWithAForeignWindowIdTheRunGoesOn) {
  generate();
  std::string out = script("puts \"window=[llength [info commands icdraw]] [icgraphics]\"\n", {}, false);
  EXPECT_NE(out.find("Can't get DISPLAY environment variable for display.  Aborting graphics...\n"), std::string::npos)
      << out;
  EXPECT_EQ(value(out, "window"), "0 0");
  out = script("puts \"window=[llength [info commands icdraw]] [icgraphics]\"\n", {"-w", "4242"});
  EXPECT_NE(out.find("is not a window of the display"), std::string::npos) << out;
  EXPECT_NE(out.find("Aborting graphics."), std::string::npos) << out;
  EXPECT_EQ(value(out, "window"), "0 0");
  EXPECT_NE(out.find("terminated abnormally with 2 error"), std::string::npos) << out;
}

// gcd's routed DEF restored and shown one layer at a time, in full view
// and zoomed: every pixel the router paints is one KLayout paints for the
// same DEF and LEF at the same view and size, and the other way round,
// but within one pixel of an edge (where the rounding of either may fall
// either way).  A click on a wire names the net KLayout finds there.
class GcdWindow : public WindowProgram {
 protected:
  const std::string kNangate = std::string(TEST_DATA_DIR) + "/nangate45/";

  // KLayout's image of the layer for the box line "box NAME W H X1 Y1 X2 Y2".
  std::string klayout(const std::string &gds_layer, const std::string &box_line, const std::string &image,
                      const std::string &probe = "") {
    ztest::RunResult r = ztest::klayout_layer_image(
        TEST_SOURCE_DIR "/tools", kNangate + "Nangate45_tech.lef," + kNangate + "Nangate45_stdcell.lef",
        dir.file("gcd.def"), gds_layer, box_line, dir.file(image + ".png"), dir.path(), probe);
    return r.out + r.err;
  }
};

TEST_F(GcdWindow, EachLayerPaintsWhatKlayoutPaintsAndAClickNamesTheNet) {
  write_gcd_files(dir);
  design = "gcd";
  std::string out = script(
      "icrestore gcd.def\nputs {}\n"
      "icdraw celltype {STANDARD FEED PAD HARDCELL SOFTCELL NMOS PMOS SPACER ANTENNA COVER SOFTCOVER FPGA PORT "
      "SWITCHBOX VIRTUAL} 0\n"
      "icdraw tiles routing\n"
      "for {set i 1} {$i <= [iclayer number]} {incr i} { iclayers ignore [iclayers name $i] }\n"
      "puts \"canvas [winfo rootx .c] [winfo rooty .c]\"\n"
      "foreach layer {metal2 metal3} {\n"
      "  iclayers draw $layer; iclayers color $layer red; iclayers stipple $layer none\n"
      "  icfullview; view_box ${layer}_full; shot ${layer}_full.ppm\n"
      "  iczoom fit 5 5 10 10; view_box ${layer}_zoom; shot ${layer}_zoom.ppm\n"
      "  iclayers ignore $layer\n"
      "}\n"
      // A wire of metal2 in the zoomed view, clicked at its middle.
      "iclayers draw metal2\n"
      "foreach e [ictell_tile 0 0 -area {5 5 10 10} -noformat -routing_only] {\n"
      "  if {[lindex $e 1] eq {metal2} && [lindex $e 3] eq {METAL}} { lassign [lindex $e 2] x1 y1 x2 y2; break } }\n"
      "clicks [expr {($x1 + $x2) / 2}] [expr {($y1 + $y2) / 2}]\n"
      "set p [icpickpt -quiet]\n"
      "set tile [lindex [icpick_tile {*}$p] 0]\n"
      "puts \"probe [join $p ,] [icnet name [lindex $tile end]]\"\n");
  ztest::expect_layer_shots_match_klayout(out, dir, TEST_SOURCE_DIR "/tools",
                                          kNangate + "Nangate45_tech.lef," + kNangate + "Nangate45_stdcell.lef",
                                          dir.file("gcd.def"));
  const size_t at = out.find("\nprobe ");
  ASSERT_NE(at, std::string::npos) << out;
  std::istringstream probe(out.substr(at + 7));
  std::string point, net;
  probe >> point >> net;
  ASSERT_FALSE(net.empty()) << out;
  std::string found = klayout("5/0", "box probe 100 100 5 5 10 10", "k_probe", point);
  EXPECT_NE(found.find("net " + net + "\n"), std::string::npos) << point << " " << net << "\n" << found;
}

// gcd's rows as row instances, its cells only in the placement snapshot
// written from the DEF (tests/tools/def_to_pl2.py): with the snapshot on,
// the left edge of every cell is drawn where the DEF places the cell, and
// the middle of every cell is bare; with it off no edge is drawn.
TEST_F(GcdWindow, ThePlacementSnapshotDrawsEachCellWhereTheDefPutsIt) {
  write_gcd_files(dir);
  design = "gcd";
  ztest::run({"/bin/mkdir", "-p", dir.file("groute/output")});
  ztest::RunResult rows = ztest::run({"/usr/bin/env", "python3", std::string(TEST_SOURCE_DIR) + "/tools/def_to_pl2.py",
                                      kNangate + "Nangate45_stdcell.lef", dir.file("gcd.def"),
                                      dir.file("groute/output/gcd.pl2")});
  ASSERT_EQ(rows.status, 0) << rows.err;
  std::string lib = ztest::read_file(dir.file("gcd.lib")), ckt = "CIRCUIT gcd\n", pl1;
  lib.erase(lib.rfind("ENDLIBRARY"));
  std::map<double, double> row_middle;  // by the row's bottom, in microns
  std::istringstream in(rows.out);
  for (std::string line; std::getline(in, line);) {
    int n = 0;
    double x1, y1, x2, y2;
    if (sscanf(line.c_str(), "row %d %lf %lf %lf %lf", &n, &x1, &y1, &x2, &y2) != 5) continue;
    char text[256];
    snprintf(text, sizeof text, "MODEL ICROW:%d TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 %g) (%g %g) (%g 0)\n"
             "ENDVERSION\nENDMODEL\n", n, y2 - y1, x2 - x1, y2 - y1, x2 - x1);
    lib += text;
    ckt += "INSTANCE ICR" + std::to_string(n) + " ICROW:" + std::to_string(n) + "\n";
    snprintf(text, sizeof text, "ICR%d ICROW:%d %g %g %g %g 0 %d\n", n, n, x1, y1, x2, y2, n);
    pl1 += text;
    row_middle[y1] = (y1 + y2) / 2;
  }
  ASSERT_EQ(row_middle.size(), 21u) << rows.out;
  ztest::write_file(dir.file("gcd.lib"), lib + "ENDLIBRARY\n");
  ztest::write_file(dir.file("gcd.ckt"), ckt + "ENDCIRCUIT\n");
  ztest::write_file(dir.file("gcd.pl1"), pl1);
  // Each cell's left edge, and the middle between it and the next cell's
  // (or the row's end), straight from the DEF.
  std::map<double, std::vector<double>> lefts;
  const std::string def = ztest::read_file(dir.file("gcd.def"));
  const std::regex placed(R"(\n\s*- (\S+) (\S+) .*?\+ (?:PLACED|FIXED) \( (\d+) (\d+) \))");
  for (auto m = std::sregex_iterator(def.begin(), def.end(), placed); m != std::sregex_iterator(); ++m)
    lefts[std::stod((*m)[4]) / 2000].push_back(std::stod((*m)[3]) / 2000);
  std::string points;
  int cells = 0, middles = 0;
  for (auto &[y, xs] : lefts) {
    ASSERT_EQ(row_middle.count(y), 1u) << y;
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i < xs.size(); i++) {
      points += "at e" + std::to_string(cells) + " " + std::to_string(xs[i]) + " " + std::to_string(row_middle[y]) + "\n";
      if (i + 1 < xs.size() && xs[i + 1] - xs[i] >= 0.5)
        points += "at m" + std::to_string(middles++) + " " + std::to_string((xs[i] + xs[i + 1]) / 2) + " " +
                  std::to_string(row_middle[y]) + "\n";
      cells++;
    }
  }
  ASSERT_EQ(cells, 734);
  std::string out = script("icfullview\n" + points +
                           "shot off.ppm\n"
                           "puts \"dinsts=[icdraw_dinsts on]\"\n"
                           "shot on.ppm\n");
  ASSERT_EQ(value(out, "dinsts"), "") << out;
  ztest::Screenshot on = shot("on.ppm"), off = shot("off.ppm");
  ASSERT_TRUE(on.ok() && off.ok()) << out;
  // The outline's colour where the edge falls (a pixel either way: the
  // rounding of the scale), and the row's own colour at the middles.
  const std::string row = colour(off, "e0", 3, 0);
  auto edge = [&](const ztest::Screenshot &s, const std::string &name) {
    for (int dx = -1; dx <= 1; dx++)
      if (colour(s, name, dx, 0) != row) return true;
    return false;
  };
  int drawn = 0, bare = 0, without = 0;
  for (int i = 0; i < cells; i++) {
    drawn += edge(on, "e" + std::to_string(i));
    without += edge(off, "e" + std::to_string(i));
  }
  for (int i = 0; i < middles; i++) bare += colour(on, "m" + std::to_string(i)) == row;
  EXPECT_EQ(drawn, cells) << out;
  EXPECT_GT(middles, 300);
  EXPECT_EQ(bare, middles);
  // Only the row's own left ends show without the snapshot.
  EXPECT_LE(without, 21);
}

// gcd with violations seeded (tests/tools/seed_violations.py), browsed in
// the window: the first violation of each kind is zoomed to, and its
// shapes as the report gives them are painted in the highlight colour
// (both shapes of the kinds with two, the first of the others), while a
// point beside them is not.
TEST_F(GcdWindow, TheCurrentViolationOfEachKindShowsItsShapes) {
  write_gcd_files(dir);
  design = "gcd";
  ztest::RunResult seeding = ztest::run({"/usr/bin/env", "python3", std::string(TEST_SOURCE_DIR) + "/tools/seed_violations.py",
                                         dir.file("gcd.def"), dir.file("seeded.def"), "_000_", "_001_"});
  ASSERT_EQ(seeding.status, 0) << seeding.err;
  std::string out = script(
      "icreport_errors intraspace on\nicrestore seeded.def\nputs {}\n"
      "icdrc_error run\n"
      "regexp {out of ([0-9]+)} [lindex [icdrc_error current] 0] -> total\n"
      "set kinds {}\n"
      "set number {-?[0-9.]+}\n"
      "for {set i 0} {$i < $total} {incr i; icdrc_error next} {\n"
      "  set text [lindex [icdrc_error current] 0]\n"
      "  regexp {ERROR type: ([^\\n]*)} $text -> kind\n"
      "  if {$kind in $kinds} continue\n"
      "  lappend kinds $kind; set k [llength $kinds]\n"
      "  set shapes [regexp -all -inline \"Position  : \\\\(($number) ($number)\\\\) \\\\(($number) ($number)\\\\)\" $text]\n"
      "  set x1 1e9; set y1 1e9; set x2 -1e9; set y2 -1e9; set j 0\n"
      "  foreach {- a b c d} $shapes {\n"
      "    set x1 [expr {min($x1, $a)}]; set y1 [expr {min($y1, $b)}]\n"
      "    set x2 [expr {max($x2, $c)}]; set y2 [expr {max($y2, $d)}]\n"
      "    lappend centres [expr {($a + $c) / 2.0}] [expr {($b + $d) / 2.0}]\n"
      "  }\n"
      "  set g [expr {max($x2 - $x1, $y2 - $y1, 0.1)}]\n"
      "  iczoom fit [expr {$x1 - $g}] [expr {$y1 - $g}] [expr {$x2 + $g}] [expr {$y2 + $g}]\n"
      "  puts \"kind $k [expr {[llength $shapes] / 5}] $kind\"\n"
      "  foreach {cx cy} $centres { at v${k}_[incr j] $cx $cy }\n"
      "  unset centres\n"
      "  at v${k}_beside [expr {$x1 - $g / 2}] [expr {($y1 + $y2) / 2}]\n"
      "  shot v$k.ppm\n"
      "}\n");
  std::map<int, int> shapes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    int k = 0, n = 0;
    if (sscanf(line.c_str(), "kind %d %d", &k, &n) == 2) shapes[k] = n;
  }
  // Width, spacing, same net, keepout, intra-net spacing and the
  // different-net rule of the cuts: six kinds, one or two shapes.
  EXPECT_GE(shapes.size(), 6u) << out;
  int pairs = 0;
  for (auto [k, n] : shapes) {
    SCOPED_TRACE("kind " + std::to_string(k));
    ztest::Screenshot s = shot("v" + std::to_string(k) + ".ppm");
    ASSERT_TRUE(s.ok()) << out;
    ASSERT_GE(n, 1);
    pairs += n == 2;
    for (int j = 1; j <= n; j++) EXPECT_EQ(colour(s, "v" + std::to_string(k) + "_" + std::to_string(j)), kYellow) << out;
    EXPECT_NE(colour(s, "v" + std::to_string(k) + "_beside"), kYellow);
  }
  EXPECT_GE(pairs, 3);
}

}  // namespace
