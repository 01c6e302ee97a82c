// The boundary, keep-area and pad placement commands run in the router
// program: one table of script lines per command family, each line's
// messages and its code and result checked byte for byte, in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_table.h"

namespace {

// Rows of one table share state, so their order matters: a rectangle set or computed by one row is
// what later rows read back. In an expected string the messages come first, then = with the Tcl
// code (0 ok, 1 error) and the result between < and >. The die keeps its own rectangle: the core
// rows after it leave -0.05 -8 16 4.25 as it was.
TEST_F(CommandTable, BoundaryRectangles) {
  // Counting the routing widens the box from 0 -8 16 4.2 to -0.05 -8 16 4.25, that is by 0.05 at
  // the left and at the top. A set area is refused when a lower coordinate exceeds its upper one,
  // as x 5 against 1, but equal ones pass: {0 0 0 5} has no width and is stored. Setting the core
  // turns corestate from 0 to 1, which is what shields it from the next recomputation.
  run_rows("chip", {
      {"icboundary", "=0<0 0 0 0>\n"},
      // The cells (macro too) and their pins, then the routing of net c.
      {"iccompute_boundary -recompute -norouting", "=0<0 -8 16 4.20000>\n"},
      {"icboundary pad", "=0<0 -8 16 4.20000>\n"},
      {"iccompute_boundary -recompute", "=0<-0.05000 -8 16 4.25000>\n"},
      {"iccompute_boundary -recompute die", "=0<-0.05000 -8 16 4.25000>\n"},
      {"icboundary die", "=0<-0.05000 -8 16 4.25000>\n"},
      {"iccompute_boundary -core",
       "WARNING[iccompute_boundary]:The option -norouting has no meaning without -recompute flag.  Ignored...\n"
       "=0<0 -8 16 4>\n"},
      {"iccompute_boundary -core -recompute", "=0<0 -8 16 4.20000>\n"},
      {"icboundary stdcell", "=0<>\n"},
      {"icboundary corestate", "=0<0>\n"},
      {"icboundary set core {0 0 100 50}", "=0<0 0 100 50>\n"},
      {"icboundary corestate", "=0<1>\n"},
      // A core the user fixed survives a recomputation.
      {"iccompute_boundary -recompute -norouting; icboundary core", "=0<0 0 100 50>\n"},
      {"icboundary corestate", "=0<1>\n"},
      {"icboundary set die {0 0 1}", "ERROR[iccompute_boundary]:Improper area specified.\n=1<>\n"},
      {"icboundary set die {5 0 1 1}", "ERROR[iccompute_boundary]:Improperly specified x coordinates.\n=1<>\n"},
      {"icboundary set die {0 5 1 1}", "ERROR[iccompute_boundary]:Improperly specified y coordinates.\n=1<>\n"},
      {"icboundary set pad {0 0 a 1}", "=1<expected floating-point number but got \"a\">\n"},
      {"icboundary set pad {0 \"a 1 2}", "=1<unmatched open quote in list>\n"},
      {"icboundary die", "=0<-0.05000 -8 16 4.25000>\n"},  // the refused areas changed nothing
      {"icboundary set die {0 0 0 5}", "=0<0 0 0 5>\n"},
      {"icboundary die", "=0<0 0 0 5>\n"},
      {"icboundary set frob {0 0 0 5}", "=0<0 -8 16 4.20000>\n"},  // option words: the stored ring
  });
}

// The usage text is checked in a run of its own, and by fragments, so whatever else the program
// prints around them does not matter.
TEST_F(CommandTable, BoundaryHelp) {
  // The command stands in the script without a catch, unlike a table row, so no code or result is
  // printed for it.
  ztest::write_file(dir.file("s.tcl"), "icboundary -help\n");
  // A shell is used to set ICDIR for this one command and to fold stderr into stdout, so the text
  // is found whichever stream carries it. The names icdir, s.tcl and chip are relative and need
  // the test's directory as the working directory. The single quotes let the program's path hold
  // spaces.
  auto r = ztest::run({"/bin/sh", "-c", "ICDIR=icdir '" + std::string(WIRLEX) + "' -n -d s.tcl chip 2>&1"}, {},
                      dir.path());
  // Asking for -help is answered through the wrong-arguments error, under the name
  // iccompute_boundary although the script calls icboundary.
  EXPECT_THAT(r.out, ::testing::HasSubstr(
                         "ERROR[iccompute_boundary]:Wrong # of args!\n"
                         "iccompute_boundary [-recompute] [-core] [-norouting] [-help]\n"
                         "This routine returns the routing region.\n"
                         "The output format is:\n"
                         "llx lly urx ury.\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("iccompute_boundary set pad {llx lly urx ury}\n  Sets the pad ring boundary\n"));
}

// Keepouts and keepins are separate lists built up over the rows, so the final row still finds the
// M2 keepin after a bare delete has emptied the keepouts. Two corners are stored as four points: 0
// 0 10 10 is listed as 0 0, 0 10, 10 10, 10 0. The inverse word is kept in the listing, while
// -adjust_pins leaves no trace there.
TEST_F(CommandTable, KeepAreas) {
  // A find answers with the distance along x plus that along y: from (12, 15) to the corner (10,
  // 10) it is 2 + 5 = 7. A search on M1 or M2 does not return the entry for all layers, but a
  // search on all returns the M1 entry too. Points are counted before edges are checked, so four
  // points on a diagonal get past the count and fail as an edge. Deleting a missing keepout only
  // warns and keeps code 0.
  run_rows("chip", {
      {"icadd_keepout list", "=0<>\n"},
      {"icadd_keepout -layer M1 0 0 10 10", "=0<>\n"},
      {"icadd_keepout inverse -adjust_pins -layer all 0 0 10 10", "=0<>\n"},
      {"icadd_keepout list", "=0<{all 0 0 0 10 10 10 10 0 inverse} {M1 0 0 0 10 10 10 10 0}>\n"},
      // Refused areas change nothing.
      {"icadd_keepout -layer M1 0 0 1 1 2 2", "ERROR[icadd_keepout]:keepout has odd number of points:3\n=1<>\n"},
      {"icadd_keepout -layer M1 0 0 1 1 2", "ERROR[icadd_keepout]:keepout does not have proper x y pairs:5\n=1<>\n"},
      {"icadd_keepin -layer M1 0 0 1 1 2 2", "ERROR[icadd_keepin]:keepin has odd number of points:3\n=1<>\n"},
      {"icadd_keepout -layer M1 0 0", "ERROR[icadd_keepout]:Not enough arguments:5\n=1<>\n"},
      {"icadd_keepout -layer M9 0 0 1 1", "ERROR[icadd_keepout]:Layer [M9] is invalid or out of bounds\n=1<>\n"},
      {"icadd_keepout -layer 6 0 0 1 1", "ERROR[icadd_keepout]:Layer [6] is invalid or out of bounds\n=1<>\n"},
      {"icadd_keepout -layer M1 0 0 1 1 2 2 3 3",
       "ERROR[Ybuster_check_rect]:icadd_keepout: the edge (0, 0) to (100000, 100000) is neither horizontal nor "
       "vertical.\n=1<>\n"},
      {"icadd_keepout -layer M1 0 0 x 1", "=1<expected floating-point number but got \"x\">\n"},
      {"icadd_keepout frob -layer M1 0 0 1 1", "ERROR[icadd_keepout]:Unknown option:frob\n=1<>\n"},
      {"icadd_keepout list", "=0<{all 0 0 0 10 10 10 10 0 inverse} {M1 0 0 0 10 10 10 10 0}>\n"},
      // An L of six points on layer id 3 (M2).
      {"icadd_keepin -layer 3 0 0 0 4 2 4 2 2 4 2 4 0", "=0<>\n"},
      {"icadd_keepin list", "=0<{M2 0 0 0 4 2 4 2 2 4 2 4 0}>\n"},
      {"icadd_keepout find {all 20 5}",
       "=0<{10 {all 0 0 0 10 10 10 10 0 inverse}} {10 {M1 0 0 0 10 10 10 10 0}}>\n"},
      {"icadd_keepout find {M1 12 15}", "=0<{7 {M1 0 0 0 10 10 10 10 0}}>\n"},
      {"icadd_keepout find {M2 12 15}", "=0<>\n"},
      {"icadd_keepout find {M1 20}", "ERROR[icadd_keepout]:Not enough argument for the find command.\n=1<>\n"},
      {"icadd_keepout find {M7 1 1}", "ERROR[icadd_keepout]:Layer [M7] is invalid or out of bounds\n=1<>\n"},
      {"icadd_keepout delete {M1 0 0}", "=0<>\n"},
      {"icadd_keepout list", "=0<{all 0 0 0 10 10 10 10 0 inverse}>\n"},
      {"icadd_keepout delete {M1 0 0}", "WARNING[icadd_keepout]:No matching keepout found.\n=0<>\n"},
      {"icadd_keepout delete {M1}", "ERROR[icadd_keepout]:Not enough argument for the delete command.\n=1<>\n"},
      {"icadd_keepout delete a b", "ERROR[icadd_keepout]:Unknown option to delete subcommand.\n=1<>\n"},
      {"icadd_keepout -UPD", "=0<>\n"},
      {"icadd_keepout delete", "=0<>\n"},
      {"list [icadd_keepout list] [icadd_keepin list]", "=0<{} {{M2 0 0 0 4 2 4 2 2 4 2 4 0}}>\n"},
      {"icadd_keepout extract_wide_wires",
       "ERROR[wide_wire_keepouts]:The wide-wire keepout extraction is not available in this version.\n=1<>\n"},
      {"icadd_keepin -help",
       "icadd_keepin -layer <integer> x1 y1 x2 y2...\n"
       "icadd_keepin -layer [layerIndex] x1 y1 x2 y2...\n"
       "icadd_keepin -layer all x1 y1 x2 y2...\n"
       "icadd_keepin -updatedb - updates the tile database.\n"
       "icadd_keepin find {layer x1 y1} - find a specified keepin.\n"
       "icadd_keepin delete - delete all defined keepins.\n"
       "icadd_keepin delete {layer x1 y1 x2 y2...} - delete a specified keepin.\n"
       "icadd_keepin list - list the defined keepins.\n"
       "This routine adds a keepin to the design.\n=1<>\n"},
  });
}

// Settings carry from row to row, and a refused value leaves the earlier one in force: spacing is
// still 0.5 after -1 is turned down. Switching the pad pins off takes p3 and p4 out of net n3, and
// switching them on brings them back; repeating either setting changes nothing.
TEST_F(CommandTable, PadPlacement) {
  // This Tcl line gathers each pad's name, x, y and side into one list, so a single row checks the
  // whole placement.
  const char *where = "lmap p {p1 p2 p3 p4} {list $p [icinstance xpos $p] [icinstance ypos $p] [icpad currentside $p]}";
  // With spacings 1 and 2 round the core 0 0 6 4 the pad boundary is -1 -2 7 6, and each pad's
  // position lies 2 beyond its side: p1 at -1 - 2 = -3, p2 at 7 + 2 = 9, p3 at 6 + 2 = 8, p4 at -2
  // - 2 = -4.
  const char *placed = "=0<{p1 -3 2 L} {p2 9 2 R} {p3 3 8 T} {p4 3 -4 B}>\n";
  // The message for a setgrid list of three values ends without a newline, so its =1<> follows on
  // the same line. The refused list of three spacings still ends with code 0, because the uniform
  // placement goes ahead: p3 and p4 return from x 3.6 to 3.
  run_rows("pads", {
      {"icplace_pads pins", "=0<1>\n"},
      {"icplace_pads pins off", "=0<0>\n"},
      {"icplace_pads pins off", "=0<0>\n"},
      {"icnet pins n3", "=0<{u3 A} {u2 Z}>\n"},
      {"icplace_pads pins on", "=0<1>\n"},
      {"icplace_pads pins on", "=0<1>\n"},
      {"icnet pins n3", "=0<{p3 X} {p4 X} {u3 A} {u2 Z}>\n"},
      {"icplace_pads pins maybe", "=1<expected boolean value but got \"maybe\">\n"},
      {"icplace_pads grid", "=0<>\n"},
      {"icplace_pads grid setgrid {1 0 1}", "ERROR[icplace_pads]:Wrong number of arguments to -setgrid option=1<>\n"},
      {"icplace_pads grid setgrid {1 0 1 0.5}", "=0<1 0 1 0.50000>\n"},
      {"icplace_pads grid", "=0<1 0 1 0.50000>\n"},
      {"icplace_pads grid nogrid", "=0<>\n"},
      {"icplace_pads grid frob", "ERROR[icplace_pads]:unknown option to grid subcommand.\n=1<>\n"},
      {"icplace_pads grid gridto", "ERROR[icplace_pads]:Missing layer argument to gridto option.\n=1<>\n"},
      {"icplace_pads grid setgrid", "ERROR[icplace_pads]:Missing layer argument to setgrid option.\n=1<>\n"},
      {"icplace_pads grid gridto V1", "ERROR[icplace_pads]:layer [V1] is invalid or out of bounds #layers:3\n=1<>\n"},
      {"icplace_pads spacing_pad_to_pad 0.5", "=0<0.50000>\n"},
      {"icplace_pads spacing -1",
       "ERROR[icplace_pads]:pad to pad spacing must not be negative:-1\n=1<>\n"},
      {"icplace_pads spacing", "=0<0.50000>\n"},
      {"icplace_pads core_to_padspace", "=0<0 0 0 0>\n"},
      {"icplace_pads -pad_ring 100 0 50 10",
       "ERROR[icplace_pads]:Improperly specified pad_ring coordinates:\n (100 0) (50 10)\n=1<>\n"},
      {"icplace_pads -pad_ring 0 10 50 0",
       "ERROR[icplace_pads]:Improperly specified pad_ring coordinates:\n (0 10) (50 0)\n=1<>\n"},
      {"icplace_pads -pad_ring 0 0 1", "ERROR[icplace_pads]:Missing boundary arguments to -pad_ring option.\n=1<>\n"},
      {"icplace_pads -min_pad_to_padspace -2",
       "ERROR[icplace_pads]:minimum pad to pad spacing must not be negative:-2\n=1<>\n"},
      {"icplace_pads -min_pad_to_padspace", "ERROR[icplace_pads]:Missing argument to -min_pad_to_padspace option.\n=1<>\n"},
      {"icplace_pads -core_to_padspace", "ERROR[icplace_pads]:Missing argument to -core_to_padspace option.\n=1<>\n"},
      {"icplace_pads -core_to_padspace {-1}", "ERROR[icplace_pads]:core_to_padspace must be non-negative.\n=1<>\n"},
      {"icplace_pads -gridto M2", "ERROR[icplace_pads]:The routing layer grids are not available in this version.\n=1<>\n"},
      {"icplace_pads -frob", "ERROR[icplace_pads]:Unknown pad option:-frob\n=1<>\n"},
      {"icplace_pads core_to_padspace", "=0<0 0 0 0>\n"},
      // Round the core (0 0 6 4), each pad on the side it was on, 1 to the
      // left and right and 2 below and above.
      {"icplace_pads uniform -core_to_padspace {1 2}", "=0<>\n"},
      {"icplace_pads core_to_padspace", "=0<1 2 1 2>\n"},
      {where, placed},
      {"list [icboundary core] [icboundary pad]", "=0<{0 0 6 4} {-1 -2 7 6}>\n"},
      // Variable spacing moves the top and bottom pads; a list of three
      // spacings is refused and the pads are placed with the spacings in
      // force.
      {"icplace_pads variable", "=0<>\n"},
      {where, "=0<{p1 -3 2 L} {p2 9 2 R} {p3 3.60000 8 T} {p4 3.60000 -4 B}>\n"},
      {"icplace_pads uniform -core_to_padspace {3 3 3}",
       "ERROR[icplace_pads]:Improperly specified core to padspace list\n=0<>\n"},
      {where, placed},
      {"icplace_pads core_to_padspace", "=0<1 2 1 2>\n"},
  });
}

// A bare icplace_pads must print its usage and also fail the run, which a table row could not show
// because it reports the code and goes on.
TEST_F(CommandTable, PadUsage) {
  ztest::write_file(dir.file("s.tcl"), "icplace_pads\n");
  auto r = ztest::run({"/bin/sh", "-c", "ICDIR=icdir '" + std::string(WIRLEX) + "' -n -d s.tcl pads 2>&1"}, {},
                      dir.path());
  // The head of the usage and its grid section are matched separately, so the text between them
  // can change without breaking the test.
  EXPECT_THAT(r.out, ::testing::HasSubstr("ERROR[icplace_pads]:Wrong # of args!\n"
                                          "icplace_pads [uniform | variable | abut | relative | exact]\n"
                                          "             [-pad_ring <x1 y1> <x2 y2>]\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("icplace_pads grid\n Returns the current status of the pad gridding.\n\n"));
  // Nothing in the script catches the error, so it has to come out as the program's exit status;
  // the shell passes on the status of its last command.
  EXPECT_EQ(r.status, 1);
}

}  // namespace
