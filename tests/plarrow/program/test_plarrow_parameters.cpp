// The global router's parameters, read from the fixture's parameter file
// with lines added, as the program echoes and checks them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plarrow_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Runs the router as a child program on small changes to the fixture's parameter file, then judges
// the exit status and the text on its two output streams. The table-driven tests read the
// unchanged parameter file once, before their loop, and write it back with one case's lines or
// edits, so no case sees another's settings. Most checks look for substrings of the echo or of an
// error; the first test compares the whole echo, and the mode-word test has a script load a probe
// that prints internal words the echo does not show.
class PlarrowParameters : public ::testing::Test, public PlarrowRun {};

// The whole echo of the fixture's parameters, against the golden file.
TEST_F(PlarrowParameters, TheEchoListsEverySettingInForce) {
  // The seed is one of the echoed settings, so the golden text can match only while this value
  // stays fixed.
  add_parameters("TOLK*random_seed : 3\n");
  auto r = plarrow({"-n", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The compared slice starts with the heading itself and stops just before the parser's first
  // message, so whatever is printed between the two must be in the golden file as well.
  size_t from = r.out.find("Options specified:\n");
  size_t to = r.out.find("[parser]:Library file");
  // Both positions must be checked before the slice is taken: substr throws when it starts at
  // npos, and a missing end marker would stretch the slice to the end of the output.
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(r.out.substr(from, to - from), ztest::read_file(std::string(TEST_DATA_DIR) + "/plarrow/chip.echo"));
}

// One run of the router: the lines to add, the exit status to expect, and substrings to look for
// or to miss.
struct ParameterCase {
  const char *what;
  const char *lines;  // added to the fixture's parameter file (its last line is 44)
  int status;  // 1 also when the run went on past a counted error
  // The empty defaults let a row end early, and an empty list checks nothing. The texts of out and
  // not_out are sought in standard output, those of err in standard error, so a message on the
  // wrong stream fails its case.
  std::vector<const char *> out = {}, err = {}, not_out = {};
};

// The expected echo is the value after conversion, not the text typed: equalize_tolerance given as
// 2 comes back as 0.00002. The pin_ row expects "M2 M1" though it names M1 alone, so such a line
// adds to the layers already listed.
const ParameterCase kCases[] = {
    {"a key alone switches on, off switches off, any other last word on",
     "TOLK*fast\nTOLK*compaction off\nTOLK*eco_placement maybe\n", 0,
     {"fast                    : on\n", "compaction              : off\n", "eco_placement           : on\n"}},
    {"maze_route is read and cleared again", "TOLK*maze_route\n", 0, {"maze_route              : off\n"}},
    {"inverse switches", "TOLK*end_around off\nTOLK*corner_pads\n", 0,
     {"end_around              : off\n", "corner_pads             : on\n"}},
    {"a key beginning with pin_ is pin_layers", "TOLK*pin_whatever : M1\n", 0,
     {"pin_layers              : M2 M1\n"}},
    {"prefix keys: equal... switches row equalising, equalize_tolerance does not",
     "TOLK*equalize_tolerance : 2\nTOLK*equalise class\n", 0,
     {"equalize_rows           : class\n", "equalize_tolerance      : 0.00002\n"}},
    {"equal... off", "TOLK*equal_rows off\n", 0, {"equalize_rows           : off\n"}},
    {"lengths in track pitches", "TOLK*alignment_tolerance : 2t\n", 0, {"alignment_tolerance     : 1\n"}},
    {"chosen_iteration min_area", "TOLK*chosen_iteration : min_area\n", 0, {"chosen_iteration        : min_area\n"}},
    {"chosen_iteration a number", "TOLK*chosen_iteration : 2\n", 0, {"chosen_iteration        : 2\n"}},
    {"chosen_iteration of a word that is no number is an error, not iteration 0",
     "TOLK*chosen_iteration : best\n", 1, {},
     {"ERROR[readpar]:The value for user_chosen_iteration was not properly entered on line:45 in the .par file\n",
      "ERROR[readpar]:Errors found in the .par file.  Must exit\n"}},
    {"a numeric key with a word that is no number", "TOLK*iterations : many\n", 1, {},
     {"The value for iterations was not properly entered on line:45"}},
    {"a numeric key with two values", "TOLK*iterations : 2 3\n", 1, {},
     {"The value for iterations was not properly entered on line:45"}, {"Options specified:"}},
    {"iterations", "TOLK*iterations : 7\n", 0, {"iterations              : 7\n"}},
    {"compact_ports off alone is a bad value", "TOLK*compact_ports : off\n", 1, {},
     {"The value for compact_ports was not properly entered on line:45"}},
    {"compact_ports with values in track pitches", "TOLK*compact_ports : on 1t 0.5 M2\n", 0,
     {"compact_ports           : on 60000.00 0.50 M2\n"}},
    {"radius factor bounds", "TOLK*radius_factor : 0.5 numpins 5 3\n", 1, {},
     {"The value for lower bound exceeds upper bound for radius factor was not properly entered on line:45"}},
    {"radius factors of overlapping ranges are dropped",
     "TOLK*radius_factor : 0.5 numpins 1 10\nTOLK*radius_factor : 0.7 numpins 5 20\n", 1,
     {"radius_factor           : default\n"},
     {"ERROR[display_radius]:Inconsistent radius parameters. \n", "Radius processing ignored.\n"}},
    {"radius factor of all nets", "TOLK*radius_factor : 0.25\n", 0, {"radius_factor           : 0.250\n"}},
    {"an unknown key", "TOLK*no_such_key : 1\n", 1, {},
     {"ERROR[readpar]:unexpected keyword in the chip.par file at line:45\n\tTOLK*no_such_key : 1\n"}},
    {"an unknown value word is reported, the run goes on and ends as failed", "TOLK*design_style : bogus\n", 1,
     {"Statistics:"},
     {"ERROR[readpar]:Unknown option to design_style:bogus\n"}},
    {"gate array style turns fixed width on", "TOLK*design_style : gate_array\n", 0,
     {"[process_readpar]:Gate array mode enables fixed width option.\n", "fixed_width             : on\n",
      "overlap_algorithm       : best_fit\n"}},
    {"x_cellgrid installs its offset", "TOLK*x_cellgrid : 0.2 0.1\nTOLK*ygrid : 4\n", 0,
     {"xgrid                      : 0.20000\n", "xoffset                    : 0.10000\n",
      "ygrid                      : 4\n"}},
    {"a negative grid", "TOLK*xgrid : -1\n", 1, {}, {"The value for xgrid was not properly entered on line:45"}},
    {"global routing not requested", "TOLK*do_global_route off\n", 0,
     {"[readpar]:Global routing has not been requested\n"}, {}, {"Statistics:"}},
    {"a design-rule spacing needs modes this version lacks: the run fails", "TOLK*drc_adjust_placement : 2\n", 1,
     {"drc_adjust_placement    : 2\n"},
     {"ERROR[readpar]:You must use a spacer cell in left justification mode.\n"}, {"Statistics:"}},
    {"a spacer cell for the design rules that the library lacks: nothing is adjusted and the run fails",
     "TOLK*drc_adjust_placement : FILL\n", 1, {"drc_adjust_placement    : FILL\n", "Statistics:"},
     {"ERROR[drc_adjust_placement]:Could not find spacer cell:FILL. Aborted\n"}},
    {"core to pad spacing of two values", "TOLK*core_to_padspace : 1 2\n", 0,
     {"core_to_padspace        : 1 2 1 2\n"}},
    {"the script of the parameters", "TOLK*script : run.tcl\n", 1, {"script                  : run.tcl\n"}},
};

TEST_F(PlarrowParameters, TrapsOfTheParameterKeys) {
  // Read before the loop because the loop overwrites this very file; read inside it, each case
  // would inherit the lines of those before.
  const std::string base = file("chip.par");
  for (const ParameterCase &c : kCases) {
    SCOPED_TRACE(c.what);
    write("chip.par", base + c.lines);
    auto r = plarrow({"-n", "chip"});
    // A wrong status does not stop the case, so the text checks below still run and the later
    // cases too.
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const char *text : c.out) EXPECT_THAT(r.out, HasSubstr(text));
    for (const char *text : c.err) EXPECT_THAT(r.err, HasSubstr(text));
    for (const char *text : c.not_out) EXPECT_THAT(r.out, Not(HasSubstr(text)));
  }
}

// The mode words after the parameters: the defaults' bits are set over the
// bits kept from the command line (the feeds ignored unless -e, verbose,
// floorplanning), and a parameter clears a default bit.  The probe reads
// the words.
TEST_F(PlarrowParameters, ModeWordsTakeTheirDefaultsOverTheKeptBits) {
  // Bits of the first mode word that the rows expect set, together 0x7CA40600. The row that
  // switches over_the_cell off takes 0x200 out of this mask, leaving 0x7CA40400, and asks for that
  // bit in its clear mask instead.
  constexpr unsigned kRSet = 0x200 | 0x400 | 0x40000 | 0x200000 | 0x800000 | 0x4000000 | 0x8000000 | 0x10000000 |
                             0x20000000 | 0x40000000;
  // The same for the second word, together 0x49846902. Bits 0x4 and 0x80 are left out because -F
  // turns them round: 0x4 is set and 0x80 clear without it, the reverse with it.
  constexpr unsigned kUSet = 0x2 | 0x100 | 0x800 | 0x2000 | 0x4000 | 0x40000 | 0x800000 | 0x1000000 | 0x8000000 |
                             0x40000000;
  struct ModeCase {
    const char *what;
    std::vector<std::string> args;
    const char *parameters;
    // Bits in neither mask of a word are not judged, and a mask of 0 accepts any word. A row
    // therefore names only what its option is meant to change.
    unsigned rmode_set, rmode_clear, umode_set, umode_clear;
    int update;  // the window's update switch
  };
  // The first row is the baseline for the option rows: it wants 0x1000000 set, which -e clears,
  // and 0x2 clear, which -v sets.
  const ModeCase cases[] = {
      {"defaults, the feeds ignored", {"-n", "chip"}, "", kRSet | 0x1000000, 0x2 | 0x800 | 0x100, kUSet | 0x4, 0x80, 0},
      {"-e reads the row aligned placement", {"-n", "-e", "chip"}, "", kRSet, 0x1000000, kUSet, 0, 0},
      {"-v is kept", {"-n", "-v", "chip"}, "", kRSet | 0x2, 0, kUSet, 0, 0},
      {"-F is kept and turns the detail routing off", {"-n", "-F", "chip"}, "", kRSet, 0, kUSet | 0x80, 0x4, 0},
      {"a parameter clears a default bit", {"-n", "chip"}, "TOLK*over_the_cell off\n", kRSet & ~0x200u, 0x200, kUSet,
       0, 0},
      // On means the window redraws at the safe points of each phase.
      {"graphics_update on", {"-n", "chip"}, "TOLK*graphics_update : on\n", kRSet, 0, kUSet, 0, 1},
      {"graphics_update off", {"-n", "chip"}, "TOLK*graphics_update : off\n", kRSet, 0, kUSet, 0, 0},
  };
  const std::string base = file("chip.par");
  write("chip.pl3", file("chip.pl1"));  // -e reads the row aligned placement
  for (const ModeCase &c : cases) {
    SCOPED_TRACE(c.what);
    // The case's own line ends in a newline, so the script key starts a line of its own. The
    // script runs in place of the built-in one, so the words are read without a routing pass
    // before them.
    write("chip.par", base + c.parameters + "TOLK*script : s.tcl\n");
    // PORT_PROBE has to be a string literal, since it is joined to its neighbours at compile time.
    write("s.tcl", "load " PORT_PROBE " Portprobe\nputs \"modes [probe_modes]\"\n");
    auto r = plarrow(c.args);
    // The leading newline accepts the marker only at the start of a line. Without that line the
    // probe did not answer and there is nothing to parse, so the test stops here.
    size_t at = r.out.find("\nmodes rmode ");
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    unsigned rmode = 0, umode = 0, vmode = 0;
    // Starts at -1, a value no case expects, so an unread switch cannot pass for 0.
    int update = -1;
    ASSERT_EQ(sscanf(r.out.c_str() + at, "\nmodes rmode %x umode %x vmode %x update %d", &rmode, &umode, &vmode, &update),
              4);
    EXPECT_EQ(update, c.update);
    EXPECT_EQ(rmode & c.rmode_set, c.rmode_set) << std::hex << rmode;
    EXPECT_EQ(rmode & c.rmode_clear, 0u) << std::hex << rmode;
    EXPECT_EQ(umode & c.umode_set, c.umode_set) << std::hex << umode;
    EXPECT_EQ(umode & c.umode_clear, 0u) << std::hex << umode;
    // Two bits are judged together, the same in every case: 0x10 must be set and 0x1 clear. A word
    // of 0x30 passes, 0x11 and 0x00 fail.
    EXPECT_EQ(vmode & 0x11, 0x10u) << std::hex << vmode;
  }
}

TEST_F(PlarrowParameters, WithoutTheVerticalWireWeightOneIsAssumed) {
  std::string par = file("chip.par");
  // 32 is the length of the searched line with its newline. If the fixture spells the line
  // differently, find gives npos and erase throws, so the test cannot pass with the weight still
  // in the file.
  par.erase(par.find("TOLK*vertical_wire_weight : 1.0\n"), 32);
  write("chip.par", par);
  auto r = plarrow({"-n", "chip"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The missing weight is a warning and not a counted error, which is why the status above stays
  // 0.
  EXPECT_THAT(r.err, HasSubstr("WARNING[readpar]:vertical_wire_weight was NOT found in the .par file\nAssuming 1.0\n"));
  EXPECT_THAT(r.out, HasSubstr("vertical_wire_weight    : 1.000\n"));
}

// A technology without layers of one direction has no track pitch there.
TEST_F(PlarrowParameters, ATechnologyWithoutLayersOfOneDirectionEndsTheRun) {
  struct Case {
    // Replacements as pairs of old and new text, applied in order to a fresh copy of the file.
    std::vector<std::pair<const char *, const char *>> edits;
    const char *error;
  };
  // Turning M2 alone leaves no vertical layer, while the horizontal direction is lost only when
  // both M1 and M3 are turned.
  const Case cases[] = {
      {{{"M2 0 0 VERTICAL", "M2 0 0 HORIZONTAL"}}, "ERROR[readpar]:Vertical track pitch could not be calculated"},
      {{{"M1 0 0 HORIZONTAL", "M1 0 0 VERTICAL"}, {"M3 0 0 HORIZONTAL", "M3 0 0 VERTICAL"}},
       "ERROR[readpar]:Horizontal track pitch could not be calculated"},
  };
  const std::string base = file("chip.par");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.error);
    std::string par = base;
    // Only the first occurrence is replaced, and the two texts may differ in length. A text that
    // is not found makes replace throw, so an edit cannot be skipped unnoticed.
    for (const auto &[from, to] : c.edits) par.replace(par.find(from), std::string(from).size(), to);
    write("chip.par", par);
    auto r = plarrow({"-n", "chip"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(std::string(c.error) + " from design rules\nCheck the design rules in parameter file\n"));
    // The run must end before the echo, so no settings are listed.
    EXPECT_THAT(r.out, Not(HasSubstr("Options specified:")));
  }
}

TEST_F(PlarrowParameters, TheDetailRouterOptionReadsTheGlobalRoutersOwnFile) {
  // The copy differs from chip.par in its last line only, so the iteration count tells which of
  // the two files was read.
  write("chip.gpar", file("chip.par") + "TOLK*iterations : 9\n");
  auto r = plarrow({"-n", "-R", "chip"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("iterations              : 9\n"));
  // The .gpar file is still in the folder for this run; the count of 3 shows that it is passed
  // over without -R.
  auto plain = plarrow({"-n", "chip"});
  EXPECT_THAT(plain.out, HasSubstr("iterations              : 3\n"));
}

}  // namespace
