// The routing cost settings, the layer command and the critical and global
// nets, in the router program on the chip design (layers M1 V1 M2 V2 M3;
// routing pitches 0.5, 0.6 and 1 (internal scale 100000, so the cost
// unit is 100000 internal units); vias via12, via12_bar and via23; nets a..e).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_table.h"

using ::testing::HasSubstr;

namespace {

// Builds the expected text for a row in which iccost prints an error and fails. The message comes
// first, then the status line "=1<>", where 1 is the Tcl error code and the empty brackets are the
// empty result. The message has to bring its own newline, because none is added between it and
// "=1<>". Errors that Tcl returns as the result, such as "=1<expected boolean value but got ...>",
// have a different shape and are spelled out in the rows.
std::string said(const char *message) { return std::string("ERROR[iccost]:") + message + "=1<>\n"; }

// Every subcommand in the order the command tries them, with its prefix
// length and case rule: the shortest word that matches, one letter less
// (or another case) that does not, and the value rules.  A refused value
// leaves the setting as the row before it reported.
TEST_F(CommandTable, CostSubcommands) {
  // The rows share one run's settings, so their order matters: "vias 6" overwrites the 2.00 given
  // to via23 earlier, and the next allvias row shows 6.00 for all three vias. Lengths are reported
  // in units of cost: 2t is two tracks of pitch 1, so 2.00, and 50000 / 100000 gives 0.50. Timer
  // values become milliseconds: 30s gives 30000, while 25d would be 2160000000, above the
  // 2147483647 limit, and is refused. The c_str() pointers come from temporaries that live until
  // the run_rows call ends, so they must not be kept beyond it.
  run_rows("chip", {
      {"iccost allv", "=0<{via12 4.00} {via12_bar 4.00} {via23 4.00}>\n"},
      {"iccost all", said("Unknown option:all\n").c_str()},
      {"iccost layer M2", "=0<0.00>\n"},
      {"iccost layer M2 2.5", "=0<2.50>\n"},
      {"iccost layer 3", "=0<2.50>\n"},  // M2 by its number
      {"iccost layer M2 -1", said("costMultiplier may not be negative:-1\n").c_str()},
      {"iccost layer M2 2 3", "=0<2.50>\n"},  // too many words: only reported
      {"iccost layer", said("Not enough arguments to iccost layer command.\n").c_str()},
      {"iccost layer V1", said("Layer [V1] is not a routing layer.\n").c_str()},
      {"iccost layer metal9", said("Layer [metal9] is invalid or out of bounds.\n").c_str()},
      {"iccost layer 6", said("Layer [6] is invalid or out of bounds.\n").c_str()},
      {"iccost Layer M2", said("Unknown option:Layer\n").c_str()},
      {"iccost xlimit M1 3t", "=0<3>\n"},  // tracks of the largest pitch
      {"iccost xlimit M1 -2", said("path limit may not be negative:-2\n").c_str()},
      {"iccost xlimit M1", "=0<3>\n"},
      {"iccost xlimit M1 infinite", "=0<inf>\n"},
      {"iccost xlim M1", said("Unknown option:xlim\n").c_str()},
      {"iccost ylimit M3 2.5", "=0<2.50000>\n"},
      {"iccost ylimit", said("Not enough arguments to iccost ylimit command.\n").c_str()},
      {"iccost wrong M1 5", "=0<5.00>\n"},
      {"iccost wrongwayward M1", "=0<5.00>\n"},
      {"iccost wron M1", said("Unknown option:wron\n").c_str()},
      {"iccost wrongway M1 -3", said("costMultiplier may not be negative:-3\n").c_str()},
      {"iccost bend", "=0<3.00>\n"},
      {"iccost bend 2", "=0<2.00>\n"},
      {"iccost bend 3 4", "=0<2.00>\n"},
      {"iccost bend -1", said("costMultiplier may not be negative:-1\n").c_str()},
      {"iccost bend x", "=1<expected floating-point number but got \"x\">\n"},
      {"iccost bend inf", "=1<expected a finite number but got \"inf\">\n"},
      {"iccost bends", said("Unknown option:bends\n").c_str()},
      {"iccost exp", "=0<20000>\n"},
      {"iccost expansion -5", "=0<inf>\n"},
      {"iccost expansion 0", said("expansion limit may not be zero:0\n").c_str()},
      {"iccost exp 500", "=0<500>\n"},
      {"iccost ex 1", said("Unknown option:ex\n").c_str()},
      {"iccost flo", "=0<0>\n"},
      {"iccost flood on", "=0<1>\n"},
      {"iccost flood maybe", "=1<expected boolean value but got \"maybe\">\n"},
      {"iccost minjo 1", "=0<1>\n"},
      {"iccost minj 1", said("Unknown option:minj\n").c_str()},
      {"iccost prec", "=0<inf>\n"},
      {"iccost precision infinite", said("precision limit must be positive:infinite\n").c_str()},
      {"iccost precision 0", said("precision limit must be positive:0\n").c_str()},
      {"iccost prec 3", "=0<3>\n"},
      {"iccost prec inf", "=0<inf>\n"},
      {"iccost pinw 2t", "=0<2.00>\n"},
      {"iccost pinwrongwaydist 50000", "=0<0.50>\n"},  // internal units (scale 100000)
      {"iccost quick on", "=0<deprecated>\n"},
      {"iccost quick maybe", "=1<expected boolean value but got \"maybe\">\n"},
      {"iccost relax", "=0<1>\n"},
      {"iccost relax off extra", "=0<0>\n"},  // any further word sets
      {"iccost relax_minjog on", "=0<1>\n"},
      {"iccost required_state", "=0<0>\n"},
      {"iccost required_state on", "=0<1>\n"},
      {"iccost required_state off now", "=0<0>\n"},
      {"iccost required", "=0<100.00>\n"},
      {"iccost required -1", said("costMultiplier may not be negative.\n").c_str()},
      {"iccost ripup 4", said("ripup function out of bounds [0..3]\n").c_str()},
      {"iccost ripup", "=0<0>\n"},
      {"iccost ripup 2", "=0<2>\n"},
      {"iccost samen on", "=0<1>\n"},
      {"iccost same on", said("Unknown option:same\n").c_str()},
      {"iccost targe on", "=0<1>\n"},
      {"iccost tries -1", said("tries per level must be a positive integer\n").c_str()},
      {"iccost tries", "=0<5>\n"},
      {"iccost tries 0", "=0<0>\n"},
      {"iccost via via23 2", "=0<2.00>\n"},
      {"iccost via via23 -2", said("costMultiplier may not be negative.\n").c_str()},
      {"iccost via nosuch", said("could not find specified via:nosuch\n").c_str()},
      {"iccost via", said("not enough argument to iccost via command.\n").c_str()},
      {"iccost allvias", "=0<{via12 4.00} {via12_bar 4.00} {via23 2.00}>\n"},
      {"iccost stack 1.5", "=0<1.50>\n"},
      {"iccost stack -1", said("costMultiplier may not be negative.\n").c_str()},
      {"iccost vias", "=0<4.00>\n"},
      {"iccost vias 6", "=0<6.00>\n"},
      {"iccost allvias", "=0<{via12 6.00} {via12_bar 6.00} {via23 6.00}>\n"},
      {"iccost ATTR 2", "=0<2.00>\n"},
      {"iccost attr -1", said("attractor multiplier may not be negative.\n").c_str()},
      {"iccost att", said("Unknown option:att\n").c_str()},
      {"iccost jump M2 3", "=0<3>\n"},
      {"iccost jump M2 -1", said("jumper limit may not be negative:-1\n").c_str()},
      {"iccost jumperlimit M2", "=0<3>\n"},
      {"iccost jumperlimit M2 infinite", "=0<inf>\n"},
      {"iccost Jump M2", said("Unknown option:Jump\n").c_str()},
      {"iccost jumperlimit", said("Not enough arguments to iccost jumperlimit command.\n").c_str()},
      {"iccost path M3 10", "=0<10>\n"},
      {"iccost pathlimit", said("Not enough arguments to iccost pathlimit command.\n").c_str()},
      {"iccost BBOX 2t", "=0<2>\n"},
      {"iccost bbox -1", "=0<inf>\n"},
      {"iccost bbox inf", "=0<inf>\n"},
      {"iccost DRC on", "=0<1>\n"},
      {"iccost dr on", said("Unknown option:dr\n").c_str()},
      {"iccost Lazy on", "=0<1>\n"},
      {"iccost Multi smallest", "=0<smallest>\n"},
      {"iccost multi big", said("Unknown option to iccost multipin command: big\n").c_str()},
      {"iccost multipin center", "=0<center>\n"},
      {"iccost PREF", "=0<1>\n"},
      {"iccost prefilter off", "=0<0>\n"},
      {"iccost TIMEr 30s", "=0<30000>\n"},
      {"iccost timer 0", "ERROR[iccost]:Route timer must be positive:0\n=1<>\n"},
      {"iccost timer 25d",
       "ERROR[iccost]:Route timer must be a count of milliseconds up to 2147483647, or of s, m, h or d:25d\n"
       "=1<>\n"},
      {"iccost timer", "=0<30000>\n"},
      {"iccost timer infinite", "=0<inf>\n"},
      {"iccost vert on", "=0<1>\n"},
      {"iccost vertical_contours off", "=0<0>\n"},
      {"iccost layers", said("Unknown option:layers\n").c_str()},
  });
}

// The expected text when the words of an iclayers command fit no form. Unlike said(), the message
// sits inside the brackets, because it is the command's result and not text printed ahead of the
// status; its trailing newline belongs to the result too, which puts the closing bracket on a line
// of its own.
std::string syntax() { return "=1<ERROR[iclayers]:syntax error.\n>\n"; }
// The expected text when iclayers cannot resolve a layer word. The word is echoed as it was typed,
// so no_layer("9") gives "ERROR:layer [9] is invalid or out of bounds #layers:5". The 5 is the
// chip design's layer count, cuts included, and must change if the design gains or loses a layer.
// The id subcommand does not use this form: for an unknown name it prints its own error and still
// succeeds with -1.
std::string no_layer(const char *word) {
  return std::string("=1<ERROR:layer [") + word + "] is invalid or out of bounds #layers:5\n>\n";
}

// The layer subcommands in their order, whole words (or the prefixes of
// scaling, manufacturing_grid, minpitch and resistance); a row whose words
// do not fit is a syntax error.
TEST_F(CommandTable, LayerSubcommands) {
  // Two numberings are checked against each other. Counting every layer, M1 V1 M2 V2 M3 are 1 to
  // 5; with -routing only the metals count, so number 2 is V1 in the first and M2 in the second,
  // and M3 is 5 or 3. The minpitch row expects 0.50000, the smallest of 0.5, 0.6 and 1. The
  // spacing rows depend on the wire width given: 2 falls in the wide range and gives 0.50000, 9
  // lies beyond it and falls back to 0.20000. Values set by one row stay, as the resistance row
  // reads back the 0.075 stored just before.
  run_rows("chip", {
      {"iclayers number", "=0<5>\n"},
      {"iclayers number foo", "=0<3>\n"},  // any further word: the routing layers
      {"iclayers aliases_exist", "=0<0>\n"},
      {"iclayers alias_type", "=0<Gds2>\n"},
      {"iclayers aliases_type", syntax().c_str()},
      {"iclayers alias 1", "=0<->\n"},
      {"iclayers name 2", "=0<V1>\n"},
      {"iclayers name 2 -routing", "=0<M2>\n"},
      {"iclayers name 9", no_layer("9").c_str()},
      {"iclayers name M1", no_layer("M1").c_str()},  // a number only
      {"iclayers name", syntax().c_str()},
      {"iclayers color M1", "=0<default>\n"},
      {"iclayers color M1 red", "=0<red>\n"},
      {"iclayers color 9 red", no_layer("9").c_str()},
      {"iclayers colorstipple M2 blue gray25", "=0<blue gray25>\n"},
      {"iclayers gc M1", "=0<0>\n"},
      {"iclayers id M3", "=0<5>\n"},
      {"iclayers id M3 -routing", "=0<3>\n"},
      {"iclayers id nosuch", "ERROR[Yreadpar_layer2id]:Layer nosuch not defined in the given design rules.\n=0<-1>\n"},
      {"iclayers scali", "=0<100000.000000>\n"},
      {"iclayers scale", syntax().c_str()},
      {"iclayers manuf sideways 1",
       "ERROR[iclayers]:Unknown rounding mode to iclayers manufacturing_grid:sideways\n=1<>\n"},
      {"iclayers minpi", "=0<0.50000>\n"},
      {"iclayers resis M1 0.075", "=0<0.075>\n"},
      {"iclayers resistance M1", "=0<0.075>\n"},
      {"iclayers routing V1", "=0<0>\n"},
      {"iclayers routing M1", "=0<1>\n"},
      {"iclayers type V1", "=0<CUT>\n"},
      {"iclayers type M2", "=0<METAL>\n"},
      {"iclayers type M2 x", syntax().c_str()},
      {"iclayers spacing M2", "=0<0.20000>\n"},
      {"iclayers spacing M2 2", "=0<0.50000>\n"},  // inside the wide-wire range 1..5
      {"iclayers spacing M2 9", "=0<0.20000>\n"},
      {"iclayers spacing M1 samenet", "=0<0.20000>\n"},
      {"iclayers spacing M1 stack", "=0<>\n"},
      {"iclayers pitch M2", "=0<0.60000>\n"},
      {"iclayers width M3", "=0<0.40000>\n"},
      {"iclayers draw M1", "=0<>\n"},
      {"iclayers ignore M1", "=0<>\n"},
      {"iclayers state M1", "=0<0>\n"},
      {"iclayers stipple M1 gray25", "=0<gray25>\n"},
      {"iclayers Color M1", syntax().c_str()},
      {"iclayer number", "=0<5>\n"},
  });
}

// A routing layer's direction word; a layer the router does not route on
// refuses a new direction with an error.
TEST_F(CommandTable, LayerDirections) {
  // The M1 rows build on each other. After DIAG the refused word "sideways" must leave
  // diagonal_increasing in place, which the next row reads back. A list of words can combine:
  // horizontal with vertical reports orthogonal, and pins_only goes with a shortened minimal. In
  // [format %c 123] character 123 is an open brace; building it at run time hands the command a
  // broken list without unbalancing the script itself. Once M1 is set to never, a later direction
  // returns an empty result without an error and changes nothing, so rows that need to turn M1
  // must come before it.
  run_rows("chip", {
      {"iclayers direction M1", "=0<horizontal>\n"},
      {"iclayers direction V1", "=0<none>\n"},
      {"iclayers direction V1 horizontal", "ERROR[iclayers]:cannot change direction of non-routing layer.\n=1<>\n"},
      {"iclayers direction M1 {horizontal vertical}", "=0<orthogonal>\n"},
      {"iclayers direction M1 minimal", "=0<minimal>\n"},
      {"iccost wrongway M1", "=0<100.00>\n"},
      {"iclayers direction M1 diagonal_decreasing", "=0<diagonal_decreasing>\n"},
      {"iclayers direction M1 DIAG", "=0<diagonal_increasing>\n"},
      {"iclayers direction M1 sideways", "=1<ERROR:unknown direction:sideways>\n"},
      {"iclayers direction M1", "=0<diagonal_increasing>\n"},
      {"iclayers direction M1 {pins_only mini}", "=0<pins_only minimal>\n"},
      {"iclayers direction M1 [format %c 123]", "=1<unmatched open brace in list>\n"},
      {"iclayers direction", syntax().c_str()},
      // Vertical contours: a layer turning horizontal gets the ordinary
      // plane back, and the contours are rebuilt.
      {"iccost vertical_contours on", "=0<1>\n"},
      {"iclayers direction M2 horizontal", "=0<horizontal>\n"},
      {"iclayers direction M2 vertical", "=0<vertical>\n"},
      {"iclayers direction M1 never", "=0<never>\n"},
      {"iclayers direction M1 horizontal", "=0<>\n"},  // never changes
      {"iclayers direction M1", "=0<never>\n"},
  });
}

// The critical nets keep their first order; the no-rip-up mark is the one
// the net command's priority reports.
TEST_F(CommandTable, CriticalAndGlobalNets) {
  // The list grows across rows: {c a} adds only c, since a is already there, and {nosuch 99 d}
  // warns about the two unknown nets yet still adds d and succeeds. With noripup an unknown net
  // fails the command instead. The mark set through icnet priority is read back here as 1 after
  // the refused "maybe", so a bad boolean leaves it alone. For icglobal, net b has to be made
  // global by icnet first; that row holds two commands and reports the result of the second.
  // Turning b off later does not bring back the "not a global signal" error that net a gets.
  run_rows("chip", {
      {"iccritical", "=0<>\n"},
      {"iccritical {a b}", "=0<a b>\n"},
      {"iccritical {c a}", "=0<a b c>\n"},
      {"iccritical {nosuch 99 d}",
       "WARNING[iccritcal]:Could not find net:nosuch\nWARNING[iccritcal]:Could not find net:99\n=0<a b c d>\n"},
      {"iccritical [format %c 123]", "=1<unmatched open brace in list>\n"},
      {"iccritical free", "=0<>\n"},
      {"iccritical", "=0<>\n"},
      {"iccritical noripup a", "=0<0>\n"},
      {"iccritical noripup a 1", "=0<1>\n"},
      {"icnet priority a 5", "=0<5>\n"},  // a priority without NORIPUP clears the mark
      {"iccritical noripup a", "=0<0>\n"},
      {"icnet priority a 5 noripup", "=0<5 NORIPUP>\n"},
      {"iccritical noripup 99999", "ERROR[iccritcal]:net out of bounds:99999\n=1<>\n"},
      {"iccritical noripup nosuch", "WARNING[iccritcal]:Could not find net:nosuch\n=1<>\n"},
      {"iccritical noripup a maybe", "=1<expected boolean value but got \"maybe\">\n"},
      {"iccritical noripup a", "=0<1>\n"},
      {"iccritical x y", "ERROR[iccritcal]:Unknown option: x\n=1<>\n"},
      {"icglobal a", "=1<ERROR[icglobal]:Net:1 is not a global signal.\n>\n"},
      {"icglobal a on", "=1<ERROR[icglobal]:Net:1 is not a global signal.\n>\n"},
      {"icglobal 99", "=1<ERROR[icglobal]:Net:99 is invalid or out of bounds\n>\n"},
      {"icglobal nosuch", "=1<ERROR[icglobal]:Could not find net:nosuch\n>\n"},
      {"icnet global b 1; icglobal b", "=0<1>\n"},
      {"icglobal b off", "=0<0>\n"},
      {"icglobal b", "=0<0>\n"},  // still able to be made global
      {"icglobal b maybe", "=1<expected boolean value but got \"maybe\">\n"},
      {"icglobal b on", "=0<1>\n"},
  });
}

// Checks the usage text iccost prints when it is called without a subcommand and when it is given
// -help. The text is long, so the test runs the program on its own script and looks for chosen
// pieces of the output instead of comparing all of it.
TEST_F(CommandTable, CostUsage) {
  // catch keeps the script going after the first failure, so both calls run. It returns the status
  // code alone, so each puts line shows just that number in brackets, and the usage text can reach
  // the output only by being printed.
  ztest::write_file(dir.file("s.tcl"), "puts <[catch {iccost}]>\nputs <[catch {iccost -help}]>\n");
  // The shell is needed for the ICDIR assignment, which applies to this one command, and for 2>&1,
  // which joins the error stream to the output so that the checks below see messages and puts
  // lines in one string. The script and icdir are named relative to the test directory. The single
  // quotes keep a program path with spaces in one piece.
  auto r = ztest::run({"/bin/sh", "-c", "ICDIR=icdir '" + std::string(WIRLEX) + "' -n -d s.tcl chip 2>&1"}, {},
                      dir.path());
  // A reference into r, so r has to outlive the checks that follow.
  const std::string &out = r.out;
  // The match runs across the line break, so it also requires the list of forms to start with
  // allvias directly after the error line.
  EXPECT_THAT(out, HasSubstr("ERROR[iccost]:Wrong # of args!\niccost allvias\n"));
  // A form and its indented description are matched as a pair, which ties the text to the right
  // subcommand.
  EXPECT_THAT(out, HasSubstr("iccost layer <layerName> [<costMultiplier>]\n"
                             "  This routine set and displays the cost multiplier for a layer\n"));
  // The two ways to write a limit, a plain number or a count of tracks with a t, are the ones the
  // xlimit and ylimit rows of CostSubcommands use.
  EXPECT_THAT(out, HasSubstr("iccost ylimit <layerName> [{<limit>} | {<limit>t}]\n"));
  // Matched letter for letter, so any edit to this sentence in the program's usage text has to be
  // repeated here.
  EXPECT_THAT(out, HasSubstr("The limit may either be specied as a"));
  // One match covers the seam between the two calls: the last words of the first usage text, the
  // <1> showing that the bare iccost failed, and the error line opening the second call. It shows
  // that the usage is out before the script goes on, and that -help is answered as a wrong
  // argument count and not as a request that succeeds.
  EXPECT_THAT(out, HasSubstr("only horizontally and vertically defined layers.\n<1>\nERROR[iccost]:Wrong # of args!\n"));
}

}  // namespace
