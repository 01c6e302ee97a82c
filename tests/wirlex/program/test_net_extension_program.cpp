// The router's own net subcommands and the commands that steer a run, in
// the router program on the chip design (nets a..e; routing layers M1, M2
// and M3 of pitches 0.5, 0.6 and 1; vias via12, via12_bar and via23).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_table.h"
#include "generated_design.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A failing setting leaves the net's entry as it was: each bad row is
// followed by the report of the entry before it.
TEST_F(CommandTable, NetRestrictionTables) {
  run_rows("chip", {
      {"icnet layers a", "=0<M1 M2 M3>\n"},
      {"icnet layers a {M2 V1 5}", "=0<M2 M3>\n"},  // a cut layer is skipped; 5 is M3's number
      {"icnet layers a {M1 M9}", "ERROR[icnet]:layer [M9] is invalid or out of bounds #layers:5\n=1<>\n"},
      {"icnet layers a", "=0<M2 M3>\n"},
      {"icnet layers a {}", "=0<>\n"},
      {"icnet layers a ALL_LAYERS", "=0<M1 M2 M3>\n"},
      {"icnet layers a {M1} x", "ERROR[icnet]:Wrong number of arguments to icnet layers command.\n=1<>\n"},
      {"icnet layers nosuch", "ERROR[icnet]:Could not find net:nosuch\n=1<>\n"},
      {"icnet vias a {via23 NOSUCH}", "ERROR[icnet]:Could not find via:NOSUCH\n=0<via23>\n"},
      {"icnet vias a {NOSUCH}", "ERROR[icnet]:Could not find via:NOSUCH\n=0<>\n"},
      {"icnet vias a all_vias", "=0<via12 via12_bar via23>\n"},
      // Tracks are of the largest pitch (M3's 1), whatever the layer.
      {"icnet pathlimit a {{M1 100t} {M2 2.5}}", "=0<{M1 100} {M2 2.50000} {M3 inf}>\n"},
      {"icnet pathlimit a {{M1 -3}}", "ERROR[icnet]:path limit may not be negative:-3\n=1<>\n"},
      {"icnet pathlimit a {{M1}}", "ERROR[icnet]:inproperly supplied pathlimit constraint:M1\n=1<>\n"},
      {"icnet pathlimit a {{M1 far}}", "=1<expected floating-point number but got \"far\">\n"},
      {"icnet pathlimit a", "=0<{M1 100} {M2 2.50000} {M3 inf}>\n"},
      {"icnet pathlimit a {{M1 inf}}", "=0<{M1 inf} {M2 inf} {M3 inf}>\n"},
      {"icnet xlimit a {{M2 4t}}", "=0<{M1 inf} {M2 4} {M3 inf}>\n"},
      {"icnet ylimit a {{M3 1} {V2 9}}", "=0<{M1 inf} {M2 inf} {M3 1}>\n"},
      {"icnet xlimit a {}", "=0<{M1 inf} {M2 inf} {M3 inf}>\n"},
      {"icnet jumperlimit a {{M1 3} {M2 inf}}", "=0<{M1 3} {M2 inf} {M3 inf}>\n"},
      {"icnet jumperlimit a {{M1 -2}}", "ERROR[icnet]:jumper limit may not be negative:-2\n=1<>\n"},
      {"icnet jumperlimit a {{M1 2 3}}", "ERROR[icnet]:inproperly supplied jumperlimit constraint:M1 2 3\n=1<>\n"},
      {"icnet jumperlimit a", "=0<{M1 3} {M2 inf} {M3 inf}>\n"},
      // Directions keep the layers the list does not name.
      {"icnet direction a {{M1 hori vert}}", "=0<{M1 orthogonal} {M2 vertical} {M3 horizontal}>\n"},
      {"icnet direction a {{M2 PINS_ONLY MINIMAL diagonal_d}}",
       "=0<{M1 orthogonal} {M2 diagonal_decreasing pins_only minimal} {M3 horizontal}>\n"},
      {"icnet direction a {{M1 sideways}}", "ERROR[icnet]:ERROR:unknown direction:sideways\n=1<>\n"},
      {"icnet direction a {{M1}}", "ERROR[icnet]:inproperly supplied direction constraint:M1\n=1<>\n"},
      {"icnet direction a",
       "=0<{M1 orthogonal} {M2 diagonal_decreasing pins_only minimal} {M3 horizontal}>\n"},
      {"icnet direction a {{M1 none} {M3 never diag}}",
       "=0<{M1 none} {M2 diagonal_decreasing pins_only minimal} {M3 diagonal_increasing never}>\n"},
      // Back to the technology's own: the entry goes.
      {"icnet direction a {{M1 horizontal} {M2 vertical} {M3 horizontal}}",
       "=0<{M1 horizontal} {M2 vertical} {M3 horizontal}>\n"},
      {"icnet direction b", "=0<{M1 horizontal} {M2 vertical} {M3 horizontal}>\n"},
  });
}

TEST_F(CommandTable, AttractorsAndNetRouters) {
  run_rows("chip", {
      {"icnet attractor b {10 20 0 5}", "=0<{{0 5 10 20} 0}>\n"},
      {"icnet attractor b {0 0 1 1} M2", "=0<{{0 0 1 1} M2} {{0 5 10 20} 0}>\n"},
      {"icnet attractor b {0 0 10}", "ERROR[icnet]:Improper attractor area specified.\n=1<>\n"},
      {"icnet attractor b {0 0 1 1} V1", "ERROR[icnet]:attractor must be a routing layer.\n=1<>\n"},
      {"icnet attractor b {0 0 1 1} 9", "ERROR[icnet]:layer [9] is invalid or out of bounds #layers:5\n=1<>\n"},
      {"icnet attractor b DELETE", "=0<>\n"},
      {"icnet attractor b delete", "=0<>\n"},
      {"icnet attractor b", "=0<>\n"},
      {"icnet attractor", "ERROR[icnet]:Improper arguments to icnet attractor command.\n=1<>\n"},
      // An instance pin's shapes become attractors.
      {"icnet star b {u1 A}", "=0<>\n"},
      {"icnet attractor b", "=0<{{0.20000 1 0.60000 1.40000} M1}>\n"},
      {"icnet star b delete", "=0<>\n"},
      {"icnet star b {nosuch A}", "ERROR[icnet]:Could not find instance specified:nosuch\n=1<>\n"},
      {"icnet star b {u1 Q}", "ERROR[icnet]:Could not find instance pin:Q\n=1<>\n"},
      {"icnet star b {u1}", "ERROR[icnet]:Improper star pin specified.\n=1<>\n"},
      {"icnet userouter b", "=0<contour>\n"},
      {"icnet userouter b gri", "=0<gridded>\n"},
      {"icnet userouter b SEMI", "=0<semigridless>\n"},
      {"icnet userouter b contour", "=0<contour>\n"},  // the global engine: the entry goes
      {"icnet userouter b gridded; icrouter gridded; icnet userouter b", "=0<gridded>\n"},
      {"icnet userouter b auto; icnet userouter b", "=0<gridded>\n"},  // follows the global engine
      {"icnet userouter b fast", "ERROR[icnet]:Unknown router:fast\n=1<>\n"},
  });
}

// The attribute subcommands: a net switched off leaves the active count,
// and icnet ripup sets the mark iccritical noripup reads.
TEST_F(CommandTable, NetAttributes) {
  run_rows("chip", {
      {"icnet active a off", "=0<0>\n"},
      {"icnet numactivenets", "=0<4>\n"},
      {"icnet active a on", "=0<1>\n"},
      {"icnet numactivenets", "=0<5>\n"},
      {"icnet active", "ERROR[icnet]:Improper arguments to icnet active command.\n=1<>\n"},
      {"icnet ripup a off", "=0<0>\n"},
      {"iccritical noripup a", "=0<1>\n"},
      {"iccritical noripup a 0; icnet ripup a", "=0<1>\n"},
      {"icnet ripup", "ERROR[icnet]:Wrong number of arguments to icnet ripup command.\n=1<>\n"},
      {"icnet area 10 10 10 20", "ERROR[icnet]:invalid search area - x coordinates are invalid.\n=1<>\n"},
      {"icnet area 0 10 10 10", "ERROR[icnet]:invalid search area - y coordinates are invalid.\n=1<>\n"},
      {"icnet area 0 0 1", "ERROR[icnet]:Improper arguments to icnet area command.\n=1<>\n"},
      {"icnet area 0 0 100 100", "=0<1 2 3 4 5>\n"},
      {"icnet setnumpins a", "=0<2>\n"},
      {"icnet setnumpins a 7", "=0<7>\n"},
      {"icnet setnumpins a x", "=1<expected integer but got \"x\">\n"},
      {"icnet numprimary a", "=0<2>\n"},
      {"icnet primary a", "=0<{u2 A} {u1 Z}>\n"},
      {"icnet numprimary", "ERROR[icnet]:Wrong number of argument to icnet numprimary command\n=1<>\n"},
      {"icnet type a", "=0<signal>\n"},
      {"icnet type", "ERROR[icnet]:Not enough arguments to icnet type command.\n=1<>\n"},
      {"icnet stringlen", "=0<1>\n"},
      {"icnet megaindex a", "ERROR[icnet]:Mega index is out of bounds:0 [1 0]\n=1<>\n"},
      {"icnet bbox", "ERROR[icnet]:Improper arguments to icnet bbox command.\n=1<>\n"},
  });
}

// What the first routing query says before its answer, here net a's pins.
const std::string kFirstRouting =
    "\nNet routing constrained to be within bounding of the net's pins expanded by 15\ntrack pitches.  Use the "
    "iccost bbox command to change the bounding box or use\niccost bbox inf to remove the bounding box constraint.\n\n"
    "=0<{2.20000 2.60000 2.60000 3 M1} {1.40000 1 1.80000 3 M1}>\n";

// One more model pin bound to a net: u1's unused VDD joins net a; the new
// pin has its shapes as pin tiles and is routed with the others, and a
// second bind of the same pin or a bad word adds nothing.
TEST_F(CommandTable, BindAModelPin) {
  run_rows("chip", {
      {"icnet routing a", kFirstRouting.c_str()},
      {"icnet bind a u1 VDD", "=0<u1 VDD>\n"},
      {"icnet routing a", "=0<{0 3.80000 2 4.20000 M1} {1.40000 1 1.80000 3 M1} {2.20000 2.60000 2.60000 3 M1}>\n"},
      {"icnet isolated a", "=0<{u1 VDD} {u1 Z} {u2 A}>\n"},
      {"icnet primary a", "=0<{u1 VDD} {u2 A} {u1 Z}>\n"},
      {"icnet bind a u1 VDD", "ERROR[Ystructure_signal_bind]:multiple binds for signal pair(a VDD) for instance:u1\n"
                              "\tignoring binding\n\n=0<>\n"},
      {"icnet bind a u1 VSX", "ERROR[icnet]:Could not find model pin:VSX\n=1<>\n"},
      {"icnet bind a u9 VDD", "ERROR[icnet]:Instance index is out of bounds:0\n=1<>\n"},
      {"icnet bind a 99 VDD", "ERROR[icnet]:Instance index is out of bounds:99\n=1<>\n"},
      {"icnet bind zz u1 VDD", "ERROR[icnet]:Could not find net:zz\n=1<>\n"},
      {"icnet bind a u1", "ERROR[icnet]:Not enough arguments to icnet bind command.\n=1<>\n"},
      {"icnet primary a", "=0<{u1 VDD} {u2 A} {u1 Z}>\n"},
      {"icroutenet a; icnet isolated a", "=0<{{u1 VDD} {u1 Z} {u2 A}}>\n"},
  });
}

// On a design whose net a is in pieces (a:1 on u1, a:2 on u2, both named
// a), the pin joins the net of the index asked for, piece or whole net,
// and no net of the same name is made beside it.
TEST_F(CommandTable, BindAModelPinToANetInPieces) {
  ztest::write_file(dir.file("chip.ckt"),
                    "CIRCUIT chip\n"
                    "INSTANCE u1 INV ( a:1 Z ) ( b A )\n"
                    "INSTANCE u2 INV ( a:2 A ) ( d Z )\n"
                    "INSTANCE u3 INV ( d A ) ( c Z ) ( e VDD )\n"
                    "INSTANCE m1 MAC ( c I ) ( b O )\n"
                    "ENDCIRCUIT\n");
  run_rows("chip", {
      {"icnet name 3", "=0<a>\n"},
      {"icnet bind 3 u1 VDD", "=0<u1 VDD>\n"},
      {"icnet bind b u2 VDD", "=0<u2 VDD>\n"},
      {"icnet numnets", "=0<6>\n"},
      {"icnet primary 1", "=0<{u1 Z}>\n"},
      {"icnet primary 3", "=0<{u1 VDD} {u2 A}>\n"},
      {"icnet primary b", "=0<{u2 VDD} {m1 O} {u1 A}>\n"},
  });
}

// Which command answers a word: the router's table first (unique
// abbreviations accepted, as tclsh8.6 accepts them), then the database's.
TEST_F(CommandTable, NetWordTable) {
  run_rows("chip", {
      {"icnet l a", "=0<M1 M2 M3>\n"},
      {"icnet di a", "=0<{M1 horizontal} {M2 vertical} {M3 horizontal}>\n"},
      {"icnet us a", "=0<contour>\n"},
      {"icnet rip a", "=0<1>\n"},
      {"icnet nummega", "=0<0>\n"},
      {"icnet groupnames_defined", "=0<1>\n"},
      {"icnet groupname a", "=0<a 0>\n"},  // the database's own
      {"icnet pins a", "=0<{u2 A} {u1 Z}>\n"},
      {"icnet r a",
       "=1<ambiguous option \"r\": must be binding, create, draw, exists, extend_function, get, global, "
       "globalbind, globalnets, groupname, ignore_pin, ignore_pins, index, instances, name, number, numnets, "
       "numpins, onepin, pins, prerouting, priority, properties, qindex, register_extension, routing, spacing, "
       "strlen, or width>\n"},
  });
}

TEST_F(CommandTable, NetHelpEndsWithTheRoutersLines) {
  ztest::write_file(dir.file("s.tcl"), "catch {icnet -help}\n");
  auto r = ztest::run({"/bin/sh", "-c", "ICDIR=icdir '" + std::string(WIRLEX) + "' -n -d s.tcl chip 2>&1"}, {},
                      dir.path());
  const std::string &out = r.out;
  size_t own = out.find("icnet width <netname> layer");
  size_t added = out.find("ERROR[icnet]:\nAddition Commands:\n");
  ASSERT_NE(own, std::string::npos) << out;
  ASSERT_NE(added, std::string::npos) << out;
  EXPECT_LT(own, added);
  for (const char *line : {"icnet active <netname> [on | off] : return whether a net is active or not.",
                           "returns the current jumerlimit for net 1", "icnet primary_pins <netname>",
                           "icnet vias <netname> all_vias - removes any via restrictions for net.",
                           "icnet ylimit 1 {} : remove pathlimits for net 1."})
    EXPECT_THAT(out.substr(added), HasSubstr(line));
  EXPECT_THAT(out.substr(added), Not(HasSubstr("icnet attractor")));
}

TEST_F(CommandTable, RunCommands) {
  for (const char *e : {"par", "lib", "ckt", "pl1", "con"})
    ztest::run({"/bin/cp", kData + "program/chip." + e, dir.file(std::string("chip_R12.") + e)});
  const char *no_wait =
      "WARNING[ICcheck_wait_state]:Since it doesn't look like you have an interactive\n"
      "Tcl interpreter, we will ignore any 'graphics_wait : on' statement in the\n"
      "parameter file and any 'icwait' command in the script.  Add a stdin or remote\n"
      "socket interpreter in order to execute a wait state at the end of program\n"
      "execution.\n\n";
  run_rows("chip_R12", {
      // Each row is three script lines: its command is on the second.
      {"icscript line", "=0<2>\n"},
      {"icscript numlines", "=0<39>\n"},
      {"icscript get 4", "=0<{puts @@}>\n"},
      {"icscript get 40", "ERROR[icscript]:line 40 out of bounds of script:[1:39]\n=1<>\n"},
      {"icscript cur", "=0<{set c [catch {icscript cur} r]}>\n"},
      {"llength [icscript future]", "=0<22>\n"},
      {"icdesign_name", "=0<chip_R12>\n"},
      {"icdesign_name -region", "=0<12>\n"},
      {"icdesign_name -place_name", "=0<chip>\n"},
      {"icwait marker X", "=0<0>\n"},
      {"icwait markerwait X", "=0<0>\n"},
      // No interactive input: the wait returns at once.
      {"icwait; iccontinue; icwait always", (std::string(no_wait) + no_wait + "=0<>\n").c_str()},
      {"list [icautosave] [icautosave off] [icwait atend 1] [icgraphics] [icgraphics back]",
       "=0<1 0 1 0 white>\n"},
  });
}

TEST_F(CommandTable, NotchFillAndSwitches) {
  run_rows("chip", {
      {"icnotchfill All", "=1<ERROR[icnotchfill]:syntax error.\n>\n"},
      {"icnotchfill -help x", "=1<ERROR[icnotchfill]:syntax error.\n>\n"},
      {"icnotchfill -except {M1 99}",
       "ERROR[icnotchfill]:layer [99] is invalid or out of bounds #layers:5\n=1<>\n"},
      {"icnotchfill -except {M1} x", "ERROR[icnotchfill]:Incorrect arguments to icnotchfill -except command\n=1<>\n"},
      {"icnotchfill layer 99", "=1<ERROR:layer [99] is invalid or out of bounds #layers:5\n>\n"},
      {"icnotchfill LAYERS V1", "ERROR[icnotchfill]:cannot notch fill a non-routing layer.\n=0<>\n"},
      {"icnotchfill lay M2 -net", "ERROR[icnotchfill]:No enough arguments to the -net command.\n=1<>\n"},
      {"icnotchfill lay M2 -net nosuch", "ERROR[icnotchfill]:Could not find net:nosuch\n=1<>\n"},
      {"icnotchfill lay M2 -net 99", "ERROR[icnotchfill]:Net:99 is out of bounds\n=1<>\n"},
      {"icnotchfill lay M2 -amount", "ERROR[icnotchfill]:No enough arguments to the -amount command.\n=1<>\n"},
      {"icnotchfill lay M2 -bogus", "ERROR[icnotchfill]:Unknown argument: -bogus\n=1<>\n"},
      {"iccore_processing maybe", "=1<expected boolean value but got \"maybe\">\n"},
      {"iccore_processing -noinit", "ERROR[iccore_processing]:Boolean not furnished.\n=1<>\n"},
      {"list [iccore_processing] [iccore_processing on -noinit] [iccore_processing off on]", "=0<0 1 1>\n"},
      {"list [icaggressive_wire_extension on] [icaggressive_wire_extension off on]", "=0<1 1>\n"},
      {"icexit -help", "ERROR[icexit]:Help:\nicexit : This routine exits the program gracefully.\n=1<>\n"},
  });
}

TEST_F(CommandTable, NotchFillUsage) {
  ztest::write_file(dir.file("s.tcl"), "catch icnotchfill\n");
  auto r = ztest::run({"/bin/sh", "-c", "ICDIR=icdir '" + std::string(WIRLEX) + "' -n -d s.tcl chip 2>&1"}, {},
                      dir.path());
  EXPECT_THAT(r.out, HasSubstr("ERROR[icnotchfill]:Wrong # of args!\n"));
  EXPECT_THAT(r.out, HasSubstr("icnotchfill layer <layerid> [-nopin_notches] - fills gaps between routing but\n"));
}

// With an interactive input the wait serves it until iccontinue.
TEST_F(CommandTable, WaitServesTheConsoleUntilContinue) {
  ztest::write_file(dir.file("s.tcl"), "puts start\nicwait\nputs end\n");
  auto r = ztest::run({WIRLEX, "-n", "-i", "-d", "s.tcl", "chip"}, {{"ICDIR", dir.file("icdir")}}, dir.path(),
                      "puts typed\niccontinue\n");
  EXPECT_EQ(r.status, 0) << r.out;
  size_t start = r.out.find("start\n"), typed = r.out.find("typed\n"), end = r.out.find("end\n");
  ASSERT_NE(end, std::string::npos) << r.out;
  EXPECT_LT(start, typed);
  EXPECT_LT(typed, end);
}

// exit ends the run at once, the rest of the script unread.
TEST_F(CommandTable, ExitEndsTheRun) {
  ztest::write_file(dir.file("s.tcl"), "puts before\nexit -nosave\nputs after\n");
  auto r = ztest::run({"/bin/sh", "-c", "ICDIR=icdir '" + std::string(WIRLEX) + "' -n -d s.tcl chip 2>&1"}, {},
                      dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("before\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("after\n")));
  EXPECT_THAT(r.out, HasSubstr("Resources:"));
}

// The generated design (nets n0..n4 on M1, M2 and M3) routed by the maze
// pass: entries equal to the technology route as no entries do, and a net
// kept to M1 has its whole route there.
TEST_F(GeneratedDesignProgram, RestrictionsSteerTheRoutes) {
  generate({"--layers", "3"});
  const std::string route = "icmaze_prerouter\n";
  script(route + "icoutput plain.rte\n");
  script("foreach n {n0 n1 n2 n3 n4} {icnet layers $n {M1 M2 M3}; icnet vias $n {via12 via23}\n"
         "  icnet direction $n {{M1 horizontal} {M2 vertical}}; icnet pathlimit $n {}}\n" +
         route + "icoutput same.rte\n");
  ASSERT_FALSE(file("plain.rte").empty());
  EXPECT_EQ(file("plain.rte"), file("same.rte"));
  script("icnet layers n0 {M1}\n" + route + "icoutput m1.rte\n");
  std::string routed = file("m1.rte");
  size_t from = routed.find(" - n0\n"), to = routed.find(" ;", from);
  ASSERT_NE(from, std::string::npos) << routed;
  std::string n0 = routed.substr(from, to - from);
  EXPECT_THAT(n0, HasSubstr("RECT M1"));
  EXPECT_THAT(n0, Not(HasSubstr("M2")));
  EXPECT_THAT(n0, Not(HasSubstr("VIA")));
}

}  // namespace
