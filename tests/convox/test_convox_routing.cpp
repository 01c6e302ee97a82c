// The routing and region commands through the translator: the router's
// routing file of its program fixture read into the design of the native
// files and written as a routed DEF that KLayout finds whole, routing added
// by hand, region files, the first area's frame and origin, and the answers
// to bad input.
#include "convox_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The path ends in a slash because file names are appended to it directly, as in kChip +
// "chip.par" or kChip + "chip_cells.lef".
const std::string kChip = std::string(TEST_DATA_DIR) + "/wirlex/program/";
// Only KLayout gets this technology LEF, in net_check. The translator takes the same chip from its
// native files, so a mistake in its routed DEF is not hidden by a shared reader.
const std::string kTechLef = std::string(TEST_DATA_DIR) + "/wirlex/tech3.lef";

// The native files of the chip, the design without routing.
const char *const kReadChip = "icread_par\nicread_lib\nicread_ckt\nicread_placement\n";

// True when the shell finds klayout on the PATH, the same search that net_check relies on when it
// starts the program through /usr/bin/env. The output is discarded, so a missing program leaves
// nothing in the test log.
bool have_klayout() { return system("command -v klayout >/dev/null 2>&1") == 0; }

}  // namespace

// Gives a test its own copy of the chip's native files to work on, and a way to have KLayout judge
// the DEF it wrote. Region files are not copied: the tests that need chip.reg write their own.
class ConvoxRouting : public ConvoxTest {
 protected:
  // The override replaces the base class's SetUp, so it has to call that one itself, and does so
  // before dir is used for the copies.
  void SetUp() override {
    ConvoxTest::SetUp();
    // The scripts run with the design name chip and read these files without naming them, so the
    // copies must keep the name chip plus extension. chip.rte is copied too, but kReadChip does
    // not read it: the store stays empty until a test calls icread_routing.
    for (const char *ext : {"par", "lib", "ckt", "pl1", "rte"})
      ztest::run({"/bin/cp", kChip + "chip." + ext, dir.file(std::string("chip.") + ext)});
  }

  // The per-net lines of KLayout's net check of a routed DEF of the chip.
  std::string net_check(const std::string &def, const std::string &nets) {
    // def is a file name inside the test's directory, and nets is a comma-separated list such as
    // "a,d,b". The LEF files also go in as one comma-separated argument, technology first and
    // cells second.
    ztest::RunResult r = ztest::run({"/usr/bin/env", "klayout", "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/net_check.rb",
                                     "-rd", "lef=" + kTechLef + "," + kChip + "chip_cells.lef", "-rd",
                                     "def=" + dir.file(def), "-rd", "nets=" + nets},
                                    {}, dir.path());
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns a string. After a failure the output is still returned, so the
    // caller's own checks fail as well.
    EXPECT_EQ(r.status, 0) << r.err;
    // Callers look for lines of the form "net c pins 2 parts 1 vias 2 shorts 0". One part means
    // that the net's pins and routing hang together; an unrouted two-pin net gives two parts.
    return r.out;
  }
};

// Follows one net through three steps: the router's file is read and written again at another
// unit, that copy is read back, and the DEF written from the same store goes to KLayout.
TEST_F(ConvoxRouting, TheRoutersRoutingFileBecomesARoutedDefWithItsNetWhole) {
  // chip.rte is the router's own output for its fixture (the golden file of
  // its routing-file tests): net c prerouted on three layers with two vias.
  auto r = script(std::string(kReadChip) +
                      "icread_routing\nicwrite_routing -units 2000 again.rte\nicwrite_def -routing chip.def\n",
                  "chip");
  // Stops here if the script failed, since the files examined below would then be absent or
  // incomplete.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("[icread_routing]:chip.rte read.\n"));
  EXPECT_THAT(r.out, HasSubstr("[icwrite_routing]:again.rte written.\n"));
  const std::string again = file("again.rte");
  // The file's numbers are microns times this unit. At 2000, the M2 rectangle from x 16800 to
  // 17200 runs from 8.4 to 8.6 microns, so the wire is 0.2 micron wide.
  EXPECT_THAT(again, HasSubstr("   UNITS DISTANCE MICRONS 2000 ;\n"));
  EXPECT_THAT(again, HasSubstr(" - c\n      ( m1 I ) ( u3 Z ) \n  + ROUTED\n\tRECT M2 ( 16800 -2100 ) ( 17200 4300 )\n"));
  // At x 17000 the via stands on the centre line of the M2 rectangle, halfway between 16800 and
  // 17200.
  EXPECT_THAT(again, HasSubstr("\tVIA via23 ( 17000 -2000 )\n"));

  // What the translator wrote reads back to the same file.
  auto back = script("icread_par\nicread_lib\nicread_ckt\nicread_routing again.rte\n"
                     "icwrite_routing -units 2000 again2.rte\n",
                     "chip");
  // The second run names again.rte explicitly, because icread_routing alone would take chip.rte.
  // It also leaves out icread_placement: the routing is read and written without the instances
  // being placed.
  ASSERT_EQ(back.status, 0) << back.err;
  // Compares the whole text, which works only because both files were written with -units 2000.
  // With another unit the numbers would differ although the routing was the same.
  EXPECT_EQ(file("again2.rte"), again);

  const std::string def = file("chip.def");
  // The DEF lists the pins in the opposite order to the routing file, u3 before m1, so the two
  // expected texts cannot be shared. The wire's width is 200 here and 400 in again.rte, the same
  // 0.2 micron at 1000 and at 2000 units per micron.
  EXPECT_THAT(def, HasSubstr("   - c\n      ( u3 Z ) ( m1 I ) \n   + ROUTED\tM2 200 "));
  // GTEST_SKIP returns from the test, so it stands after the text checks: those still run on a
  // machine without KLayout.
  if (!have_klayout()) GTEST_SKIP() << "klayout is not installed";
  EXPECT_THAT(net_check("chip.def", "c"), HasSubstr("net c pins 2 parts 1 vias 2 shorts 0\n"));
}

// The second addrect line also covers the looser spellings: the subcommand in mixed case, the
// layer as the number 1 instead of M1, and the rectangle's corners given upper right first.
TEST_F(ConvoxRouting, RoutingAddedByHandJoinsThePinsItWasDrawnBetween) {
  // a: u1's Z to u2's A on M1; d (net 3, given by its index) from u2's Z to u3's A
  // on M1 with a via down onto u3's pin.  The store was empty: the routing
  // goes to a new area of the whole design at (0, 0).
  auto r = script(std::string(kReadChip) +
                      "icrouting addrect a M1 {1.6 2.6 2.4 2.8}\n"
                      "icrouting AddRect 3 1 {4.4 1.2 3.6 1.0}\n"
                      "icrouting addvia d via12 {4.4 1.2} orient 0\n"
                      "puts \"origin:[icrouting_origin] frame:[icrouting_frame]\"\n"
                      "icwrite_routing hand.rte\nicwrite_def -routing hand.def\n",
                  "chip");
  ASSERT_EQ(r.status, 0) << r.err;
  // The area made for hand-added routing has had no frame set, and the query answers with four
  // zeros instead of the "No region information" error given when there is no area.
  EXPECT_THAT(r.out, HasSubstr("origin:0 0 frame:0 0 0 0\n"));
  const std::string rte = file("hand.rte");
  // The new area is called after the design with "_entire" added.
  EXPECT_THAT(rte, HasSubstr("DESIGN chip_entire ;\n"));
  // Hand-added shapes are written as FIXED, where the router's own net came out as ROUTED. Without
  // -units the file has 1000 units per micron, so 1.6 becomes 1600.
  EXPECT_THAT(rte, HasSubstr(" - a\n      ( u2 A ) ( u1 Z ) \n  + FIXED\n\tRECT M1 ( 1600 2600 ) ( 2400 2800 )\n ;\n"));
  // The corners were given as {4.4 1.2 3.6 1.0} and come out sorted, lower left first: ( 3600 1000
  // ) ( 4400 1200 ).
  EXPECT_THAT(rte, HasSubstr(" - d\n      ( u3 A ) ( u2 Z ) \n  + FIXED\n\tRECT M1 ( 3600 1000 ) ( 4400 1200 )\n"
                             "\tVIA via12 ( 4400 1200 )\n ;\n"));
  if (!have_klayout()) GTEST_SKIP() << "klayout is not installed";
  // Net b is asked about although it was never routed. Its two parts show that the check can tell
  // an open net from a whole one, which gives the results for a and d their weight.
  const std::string nets = net_check("hand.def", "a,d,b");
  EXPECT_THAT(nets, HasSubstr("net a pins 2 parts 1 vias 0 shorts 0\n"));
  EXPECT_THAT(nets, HasSubstr("net d pins 2 parts 1 vias 1 shorts 0\n"));
  EXPECT_THAT(nets, HasSubstr("net b pins 2 parts 2 vias 0 shorts 0\n"));  // not routed: open
}

// Net a is drawn while the origin is still (0, 0), and net b after it has moved to (10, 20). The
// pair shows that coordinates are turned into area-relative ones when a shape is added, and that a
// later change of origin does not rewrite shapes already stored.
TEST_F(ConvoxRouting, TheFirstAreasOriginPlacesTheRoutingAddedAfterIt) {
  auto r = script(std::string(kReadChip) +
                      "icrouting addrect a M1 {1.6 2.6 2.4 2.8}\n"
                      "puts \"origin:[icrouting_origin 10 20]\"\n"
                      "icrouting addrect b M3 {11 21 12 22}\n"
                      "icrouting addvia b via23 {11.5 21.5}\n"
                      "icwrite_routing relative.rte\nicwrite_routing -global -units 2000 global.rte\n",
                  "chip");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("origin:10 20\n"));
  // Stored relative to the area's origin; -global adds it back.
  EXPECT_THAT(file("relative.rte"), HasSubstr("\tRECT M3 ( 1000 1000 ) ( 2000 2000 )\n\tVIA via23 ( 1500 1500 )\n"));
  // Net b's corner was typed as (11, 21), stored as (1, 1), and with the origin added back and
  // 2000 units per micron gives ( 22000 42000 ). The via at (11.5, 21.5) gives ( 23000 43000 ) in
  // the same way.
  EXPECT_THAT(file("global.rte"), HasSubstr("\tRECT M3 ( 22000 42000 ) ( 24000 44000 )\n\tVIA via23 ( 23000 43000 )\n"));
  // Net a was stored as (1.6, 2.6) before the origin moved, so globally it moves along with the
  // area: (1.6 + 10) * 2000 = 23200 and (2.6 + 20) * 2000 = 45200.
  EXPECT_THAT(file("global.rte"), HasSubstr("\tRECT M1 ( 23200 45200 ) ( 24800 45600 )\n"));
}

TEST_F(ConvoxRouting, ARegionFileNamesTheAreaAndSetsItsOriginAndFrame) {
  // Holds a comment, an origin, two frames and a grid, so one read covers the optional parts and
  // their repetition. ORIGIN has to come straight after the name: late.reg in the error table puts
  // it behind a FRAME and is refused.
  ztest::write_file(dir.file("chip.reg"), "/* the first region */\nROUTING chip_R1\nORIGIN 10 20\n"
                                          "FRAME 0 0 100 50 GRID 0 0 1 1\nFRAME -1.5 -2 30 40\n");
  // An area's name may also be a number. This file has a GRID and no FRAME, which is enough: after
  // the name, one of ORIGIN, FRAME or GRID must follow.
  ztest::write_file(dir.file("number.reg"), "ROUTING 12 GRID 1 1 2 2\n");
  ztest::write_file(dir.file("real.reg"), "ROUTING 1.5 FRAME 0 0 1 1\n");
  // The order of the lines matters. The frame is queried before and after it is set by command,
  // the addrect then resets the origin, and only after that is chip.reg read a second time. Each
  // icwrite_routing follows the region file whose name its DESIGN line is checked for.
  auto r = script(std::string(kReadChip) +
                      "icread_region\nputs \"origin:[icrouting_origin] frame:[icrouting_frame]\"\n"
                      "icrouting_frame 1 2 3 4\nputs \"frame:[icrouting_frame]\"\n"
                      "icrouting addrect a M1 {1.6 2.6 2.4 2.8}\nputs \"origin:[icrouting_origin]\"\n"
                      "icread_region chip.reg\nicwrite_routing again.rte\n"
                      "icread_region number.reg\nicwrite_routing number.rte\n"
                      "icread_region real.reg\nicwrite_routing real.rte\n",
                  "chip");
  ASSERT_EQ(r.status, 0) << r.err;
  // The later frame replaces the earlier one.
  EXPECT_THAT(r.out, HasSubstr("origin:10 20 frame:-1.5000 -2 30 40\n"));
  // The four values set by the command replace the frame from the file. Whole numbers are printed
  // bare, while -1.5 above came out with four decimals.
  EXPECT_THAT(r.out, HasSubstr("frame:1 2 3 4\n"));
  // Routing added by hand with no area of the whole design goes to the
  // first area, whose origin is put at (0, 0).
  EXPECT_THAT(r.out, HasSubstr("origin:0 0\n"));
  // Read again, the area is the same one, emptied of its numbered groups:
  // the hand-added group (number 0) stays.
  EXPECT_THAT(file("again.rte"), HasSubstr("DESIGN chip_R1 ;\n"));
  // The second read has set the origin again, but without -global the file carries area-relative
  // coordinates, so the rectangle is still at 1600, 2600.
  EXPECT_THAT(file("again.rte"), HasSubstr("\tRECT M1 ( 1600 2600 ) ( 2400 2800 )\n"));
  EXPECT_THAT(file("number.rte"), HasSubstr("DESIGN 12 ;\n"));
  // A whole number keeps its form as a name, but a real one is written with six decimals, so 1.5
  // becomes 1.500000.
  EXPECT_THAT(file("real.rte"), HasSubstr("DESIGN 1.500000 ;\n"));
}

// An area keeps no routing grid: the command refuses one and leaves the
// first area's origin where the region file put it.
TEST_F(ConvoxRouting, ARoutingGridIsRefusedAndTheOriginStays) {
  // The origin is deliberately not (0, 0), so that a command which reset it to zero would be
  // noticed.
  ztest::write_file(dir.file("chip.reg"), "ROUTING chip_R1\nORIGIN 10 20\nFRAME 0 0 100 50\n");
  auto r = script(std::string(kReadChip) + "icexit_on_error off\nicread_region\n"
                      "puts \"grid:[catch {icrouting_grid 1 2 3 4} why] $why origin:[icrouting_origin]\"\n",
                  "chip");
  // catch returns 1 for a Tcl error and puts the result text into why. That text is shorter than
  // the message on standard error, so the two are checked separately.
  EXPECT_THAT(r.out, HasSubstr("grid:1 Routing grids of areas are not kept origin:10 20\n")) << r.out << r.err;
  EXPECT_THAT(r.err, HasSubstr("ERROR[icrouting_grid]:Routing grids of areas are not kept: nothing was changed.\n"));
}

// One table of script lines and their answers: the result code and what
// the translator printed on standard error for that line alone.
TEST_F(ConvoxRouting, BadInputGetsItsMessageAndAnError) {
  // These four files each break the region syntax in one way: nothing after the name, ORIGIN after
  // a FRAME, keywords in lower case, and a parenthesis where a keyword belongs.
  ztest::write_file(dir.file("header.reg"), "ROUTING r\n");
  ztest::write_file(dir.file("late.reg"), "ROUTING r FRAME 0 0 1 1 ORIGIN 0 0\n");
  ztest::write_file(dir.file("lower.reg"), "/* keywords are upper case */\nrouting r frame 0 0 1 1\n");
  ztest::write_file(dir.file("paren.reg"), "ROUTING r\n( FRAME 0 0 1 1 )\n");
  // Net zz is not in the chip's netlist. With -nocreate_nets the file is therefore an error, while
  // the plain command creates the net and leaves routing in the store for the rows that follow.
  ztest::write_file(dir.file("zz.rte"), "DESIGN chip ;\nUNITS DISTANCE MICRONS 1000 ;\nNETS 1 ;\n"
                                        " - zz\n  + FIXED\n\tRECT M1 ( 0 0 ) ( 100 100 )\n ;\nEND NETS\nEND DESIGN\n");
  // The text after the colon is the system's own wording for a missing file.
  const std::string missing_rte = "ERROR[Yfile_open]:could not open file missing.rte for reading.\n:\n\tNo such file or directory\n\n";
  const std::string routing_usage =
      "ERROR[icrouting]:Wrong # of args!\n"
      "icrouting addrect <net> <layer> {x1 y1 x2 y2}\n   - add an rectangle to the routing.\n   For example:\n"
      " icrouting addrect Vdd M1 {0 30 40 60}\n"
      "icrouting addvia <net> <viaName> {x y} [orient {0|1|2|3|4|5|6|7}\n"
      "   - add a via to the routing.  Orient is optional\n   For example:\n icrouting addvia Vdd via12 {0 30}\n"
      "icrouting convert_centerline\n   - converts routing to centerline format as much as possible.\n";
  const std::string frame_usage = "ERROR[icrouting_frame]:Wrong # of args!\nicrouting_frame [llx lly urx ury | -help]\n"
                                  "Set the routing frame.\nWithout any arguments returns current setting.\n";
  const std::string origin_usage = "ERROR[icrouting_origin]:Wrong # of args!\nicrouting_origin [x y | -help]\n"
                                   "Set the routing origin.\nWithout any arguments returns current setting.\n";
  const std::string grid_usage = "ERROR[icrouting_grid]:Wrong # of args!\nicrouting_grid <n1> <n2> <n3> <n4> | -help\n"
                                 "Routing grids of areas are not kept: the command changes nothing.\n"
                                 "The routing origin is set with icrouting_origin.\n";
  auto no_region = [](const std::string &routine) {
    return "ERROR[" + routine + "]:No region information.\nPlease invoke icread_region first.\n";
  };
  // All rows run in one session, in this order, so a row may depend on those above it. The first
  // ones need an empty store, and the -nocreate_nets row must come before the plain read of
  // zz.rte, which would create the net. Put a new row on the side of that read whose state it
  // needs.
  struct Case {
    std::string line;
    // What Tcl's catch returns: 0 for success, 1 for an error. A message does not imply an error:
    // writing without routing only warns, and an unknown option to icwrite_routing is reported
    // while the command still succeeds.
    int code;
    // The complete standard error text of the row, compared exactly. An empty string with code 1,
    // as for "-units many", means that the command fails without printing anything there.
    std::string err;
  } cases[] = {
      // Before any routing.
      {"icrouting_frame", 1, no_region("icrouting_frame")},
      {"icrouting_origin 1 2", 1, no_region("icrouting_origin")},
      {"icwrite_routing none.rte", 0, "WARNING[icwrite_routing]:No routing information present.\n"},
      {"icread_routing missing.rte", 1, missing_rte},
      {"icread_routing -nocreate_nets zz.rte", 1, "ERROR[Yrouting_net_group]:bad net:zz\n"},
      {"icread_routing -bogus", 1,
       "ERROR[icread_routing]:Unknown option:-bogus\nERROR[icread_routing]:Wrong # of args!\n"
       "icread_routing [-create_nets] [-ignore_feedthrus] [-nocreate_nets]\n    [<filename>|-help]\n"
       "The -create_nets option tells the translator to create a net if it doesn't\n"
       "    already exist in the netlist.  The -nocreate_nets option makes this an\n"
       "    error. The default is to create the net.\nDefault file: chip.rte\n"},
      {"icread_routing zz.rte", 0, ""},
      // With routing in the store.
      {"icwrite_routing -units", 1, "ERROR[icwrite_routing]:Not enough arguments to the -units option\n"},
      {"icwrite_routing -units many x.rte", 1, ""},
      {"icwrite_routing -units 0 x.rte", 1, "ERROR[Yrouting_write]:Invalid DEF units:0\n"},
      {"icwrite_routing -bogus -first x.rte", 0, "ERROR[icwrite_routing]:Unknown option:-bogus\n"},
      // A path that cannot be written fails the command, not the session.
      {"icwrite_routing /no/such/dir/x.rte", 1,
       "ERROR[Yfile_open]:could not open file /no/such/dir/x.rte for writing.\n:\n\tNo such file or directory\n\n"},
      {"icwrite_routing -help", 1,
       "ERROR[icwrite_routing]:Wrong # of args!\nicwrite_routing [<filename>|-help]\nDefault file: chip.rte\n"},
      {"icrouting", 1, routing_usage},
      {"icrouting -help", 1, routing_usage},
      {"icrouting move a", 1, "ERROR[icrouting]:unknown option:move\n"},
      {"icrouting convert_centerline", 0, ""},
      {"icrouting addrect a M1", 1, "ERROR[icrouting]:wrong # of argument to the icrouting addrect command\n"},
      {"icrouting addrect nonet M1 {0 0 1 1}", 1, "ERROR[icrouting]:Could not find net:nonet\n"},
      {"icrouting addrect 99 M1 {0 0 1 1}", 1, "ERROR[icrouting]:Net index is out of bounds:99\n"},
      {"icrouting addrect a M9 {0 0 1 1}", 1, "ERROR[icrouting]:layer not found:M9 #layers:5\n"},
      {"icrouting addrect a 6 {0 0 1 1}", 1, "ERROR[icrouting]:layer not found:6 #layers:5\n"},
      {"icrouting addrect a M1 {0 0 1}", 1, "ERROR[icrouting]:rectangle needs 4 coordinates.\n"},
      {"icrouting addrect a M1 {0 0 1 x}", 1, "ERROR[icrouting]:rectangle needs 4 coordinates.\n"},
      {"icrouting addrect a M1 \\{0", 1, "ERROR[icrouting]:trouble splitting list of points.\n"},
      {"icrouting addvia a via12", 1, "ERROR[icrouting]:wrong # of argument to the icrouting addvia command\n"},
      {"icrouting addvia a via12 {0 0} orient", 1,
       "ERROR[icrouting]:wrong # of argument to the icrouting addvia command\n"},
      {"icrouting addvia a via99 {0 0}", 1, "ERROR[icrouting]:could not find via:via99\n"},
      {"icrouting addvia a via12 {0}", 1, "ERROR[icrouting]:via needs 2 coordinates.\n"},
      {"icrouting addvia a via12 {0 0} orient 8", 1, "ERROR[icrouting]:Invalid orientation:8\n"},
      {"icrouting addvia a via12 {0 0} any 7", 0, ""},
      {"icrouting_frame 1 2 3", 1, frame_usage},
      {"icrouting_frame -help", 1, frame_usage},
      {"icrouting_frame 3 0 1 1", 1, "ERROR[icrouting_frame]:Invalid coordinates.\n"},
      {"icrouting_frame 0 3 1 1", 1, "ERROR[icrouting_frame]:Invalid coordinates.\n"},
      {"icrouting_origin 1", 1, origin_usage},
      {"icrouting_origin -help", 1, origin_usage},
      // An area keeps no routing grid: four numbers are checked and refused.
      {"icrouting_grid 1 2 3 4", 1,
       "ERROR[icrouting_grid]:Routing grids of areas are not kept: nothing was changed.\n"},
      {"icrouting_grid 1 2 3 x", 1, ""},
      {"icrouting_grid", 1, grid_usage},
      {"icrouting_grid 1 2", 1, grid_usage},
      {"icrouting_grid -help", 1, grid_usage},
      // Region files.
      {"icread_region missing.reg", 1,
       "ERROR[Yfile_open]:could not open file missing.reg for reading.\n:\n\tNo such file or directory\n\n"},
      {"icread_region a b", 1,
       "ERROR[icread_region]:Wrong # of args!\nicread_region [<filename>|-help]\nDefault file: chip.reg\n"},
      {"icread_region -help", 1,
       "ERROR[icread_region]:Wrong # of args!\nicread_region [<filename>|-help]\nDefault file: chip.reg\n"},
      {"icread_region header.reg", 1,
       "ERROR[read_region]:problem reading header.reg: line 1 near '' : Found end-of-file.\n"
       "Expected ORIGIN | FRAME | GRID\n"},
      {"icread_region late.reg", 1,
       "ERROR[read_region]:problem reading late.reg: line 1 near 'ORIGIN' : Found ORIGIN.\n"
       "Expected end-of-file | FRAME | GRID\n"},
      {"icread_region lower.reg", 1,
       "ERROR[read_region]:problem reading lower.reg: line 2 near 'routing' : Found STRING.\nExpected ROUTING\n"},
      {"icread_region paren.reg", 1,
       "ERROR[read_region]:problem reading paren.reg: line 2 near '(' : Found LEFT_PAREN.\n"
       "Expected ORIGIN | FRAME | GRID\n"},
  };
  // The design is read once for the whole table, and icexit_on_error is switched off before the
  // first row that is meant to fail.
  std::string text = std::string(kReadChip) + "icexit_on_error off\n";
  // A row becomes a marker on standard error followed by its code on standard output, such as
  // "@3:1". The line is placed inside catch's braces, so its own braces must balance; the row with
  // a lone opening brace escapes it with a backslash for that reason.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
    text += "puts stderr @" + std::to_string(i) + "\nputs \"@" + std::to_string(i) + ":[catch {" + cases[i].line +
            "}]\"\n";
  // Closes the last row's stretch of standard error, which has no following row to mark its end.
  text += "puts stderr @end\n";
  auto r = script(text, "chip");
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Case &c = cases[i];
    // The newline belongs to the marker: without it, a search for "@1" could also match "@10" or
    // "@11".
    const std::string mark = "@" + std::to_string(i) + "\n";
    const std::string next = i + 1 < sizeof cases / sizeof cases[0] ? "@" + std::to_string(i + 1) + "\n" : "@end\n";
    size_t from = r.err.find(mark), to = r.err.find(next);
    // Both markers must be found before the offsets are used, since npos would make the substring
    // below meaningless. A missing marker means the session ended early, and the message shows the
    // row and all of standard error.
    ASSERT_NE(from, std::string::npos) << c.line << "\n" << r.err;
    ASSERT_NE(to, std::string::npos) << c.line << "\n" << r.err;
    // Steps over the marker itself, so that the text up to the next marker is just what this row
    // printed.
    from += mark.size();
    EXPECT_EQ(r.err.substr(from, to - from), c.err) << c.line;
    EXPECT_THAT(r.out, HasSubstr("@" + std::to_string(i) + ":" + std::to_string(c.code) + "\n")) << c.line;
  }
  // The rows ran under catch, yet the errors they caused still show in the session's closing
  // message.
  EXPECT_THAT(r.out, HasSubstr("terminated abnormally"));
}

// Looks for the commands in the help list in both forms. The newline right after the name in the
// first check makes it match only an entry without a suffix, and the second rules out an
// additional entry that is marked as not built.
TEST_F(ConvoxRouting, HelpMarksNoRoutingCommandNotBuilt) {
  auto r = script("ichelp\n", "chip");
  for (const char *built :
       {"icread_routing", "icwrite_routing", "icrouting_frame", "icrouting_grid", "icrouting_origin"}) {
    EXPECT_THAT(r.out, HasSubstr(std::string("   ") + built + "\n")) << built;
    EXPECT_THAT(r.out, Not(HasSubstr(std::string("   ") + built + " (not built yet)\n"))) << built;
  }
}

