// The router's parameter reader, run as a program in a scratch directory:
// the option report and the rule listings against a golden file, and the
// keys, defaults and failures one case each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "testsupport.h"

namespace test_readpar {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The path is built from TEST_DATA_DIR at compile time, so a golden file is found even though the
// reader itself runs in a scratch directory.
std::string data(const std::string &name) { return ztest::read_file(std::string(TEST_DATA_DIR) + "/wirlex/" + name); }

// The pattern takes the newline along with the text, so a removed line leaves no blank line behind
// in the byte for byte comparison. A last line without a newline would stay.
std::string without_heap_lines(const std::string &text) {
  return std::regex_replace(text, std::regex("Memory status[^\n]*\n"), "");
}

// What one run left behind: the exit status and both streams. The heap lines are already gone from
// out, while err is as the program wrote it.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs the reader on d.par (and d.stat when given) in a fresh directory.
Outcome readpar(const std::string &par, const std::string &stat = "", bool dump = true) {
  // The directory belongs to this call, so one case cannot see a d.stat or d.par that another case
  // wrote.
  ztest::TempDir dir;
  // An empty text means that the file is not created at all, rather than created empty. The case
  // without a parameter file depends on this.
  if (!par.empty()) ztest::write_file(dir.file("d.par"), par);
  if (!stat.empty()) ztest::write_file(dir.file("d.stat"), stat);
  // The bare name "d" is resolved against the working directory passed to run below, and the
  // reader derives d.par and d.stat from it.
  std::vector<std::string> argv = {ztest::prog("wirlex_readpar"), "d"};
  if (dump) argv.push_back("dump");
  ztest::RunResult r = ztest::run(argv, {}, dir.path());
  return {r.status, without_heap_lines(r.out), r.err};
}

// The dump is switched off here because the golden file is compared as a whole: extra output would
// break the equality. The status is 0 although err carries an ERROR line, so an illegal pad
// pruning value is reported without ending the run.
TEST(Readpar, ReportAndRuleListingsMatchTheGoldenFile) {
  Outcome r = readpar(data("tech3.par"), "", false);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, data("tech3.report"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[readparam]:Illegal value of pad pruning: -3\n"));
  EXPECT_THAT(r.err, HasSubstr("WARNING[add_edge_rule]:Edge rules require fast == off for now.\n"));
  EXPECT_THAT(r.err, HasSubstr("inconsistent spacing table constraints for layer:M2.\n"
                               "Please check wide wire spacing rules for layer:M2.\n"));
}

// Reads the same tech3.par as the test above, now with the dump, to check the values that result
// from the parameters rather than the report of them.
TEST(Readpar, TechnologyValues) {
  Outcome r = readpar(data("tech3.par"));
  ASSERT_EQ(r.status, 0) << r.err;
  // Costs are in the same units as max_pitch: 4 x 100000 gives the via cost, 3 x 100000 the bend
  // cost, and big_cost is 100 pitches.
  EXPECT_THAT(r.out, HasSubstr("layers 3 5 vias 3 max_pitch 100000 big_cost 10000000 via_cost 400000 bend_cost 300000\n"));
  EXPECT_THAT(r.out, HasSubstr("via 3 via23 2-3 cut 5 ordinal 0 flags 0x1 flags2 0 shift 5000 0"));
  EXPECT_THAT(r.out, HasSubstr("up 1: via12 via12_bar down:\n"));
  // contract (a key that begins with "contract") switched feed contraction on;
  // the edge rule switched fast mode off; the paranoid key has no lasting effect.
  EXPECT_THAT(r.out, HasSubstr("umode 0x400 "));
  // The pad pruning of -3 that this file asks for is refused with a message, and the dump shows 0
  // instead.
  EXPECT_THAT(r.out, HasSubstr("padspace 1000000 1000000 2000000 2000000 prune 0 wait first\n"));
}

// Two metals, one cut and one via: the base of the cases below.
const std::string kRules =
    "RULES\n"
    "SCALE 1000\n"
    "LAYER M1 0 0 HORIZONTAL METAL\n"
    "LAYER V1 0 0 none CUT\n"
    "LAYER M2 0 0 VERTICAL METAL\n"
    "WIDTH M1 0.2\nSPACING M1 M1 0.2\nPITCH M1 0.5\n"
    "WIDTH M2 0.2\nSPACING M2 M2 0.2\nPITCH M2 2\n";
// The cut is 0.2 square and each metal 0.3 by 0.2. The short side equals the WIDTH of 0.2 in the
// rules and the metals cover the cut, so this via passes the width and cut checks that other cases
// provoke.
const std::string kVia =
    "VIA via12 M1 M2 DEFAULT GEOMETRY\n"
    "  RECT V1 -0.1 -0.1 0.1 0.1\n  RECT M1 -0.15 -0.1 0.15 0.1\n  RECT M2 -0.1 -0.15 0.1 0.15\n";

// One row of the table below. The text lists are searched as substrings, so an empty list checks
// nothing and the order of the texts does not matter.
struct Case {
  const char *what;
  std::string par, stat;
  int status;
  std::vector<std::string> out, err;  // texts that must appear
  std::vector<std::string> absent;    // texts that must not appear in either stream
};

// Each row runs the reader once on its own files. Failures that end the run expect status 1;
// complaints that leave the run going expect status 0 together with their message in err.
TEST(Readpar, KeysDefaultsAndFailures) {
  const std::string ok = kRules + kVia + "ENDRULES\n";
  // Dumped coordinates are user units times 100 times the scale: with SCALE 1000, 0.15 becomes
  // 15000 and the pitch of 2 becomes 200000, hence a default via cost of 7 x 200000 = 1400000. The
  // undersized M1 metal is 0.1 high against a width of 0.2, so it grows from -0.05..0.05 to
  // -0.10..0.10. A grid of 0.000001 would be 0.1 of a unit and is held at one, reported as
  // 0.00001.
  const Case cases[] = {
      {"an unknown router key stops the run after the whole file",
       ok + "ULMA*frobnicate : 1\nULMA*grid : 1 0 1\n*frobnicate : 2\n", "", 1, {},
       {"ERROR[readparam]:unexpected keyword in the d.par file at line:17\n\tULMA*frobnicate : 1\n",
        "ERROR[readpar]:The value for grid was not properly entered on line:18 in the .par file\n",
        "ERROR[process_readpar]:Errors found in the .par file.  Must exit\n\n"},
       {"line:19"}},
      {"defaults: via cost seven pitches, bend cost three", ok, "", 0,
       {"via_cost                    : (default)\n", "max_pitch 200000 big_cost 20000000 via_cost 1400000 bend_cost 600000\n",
        "dominator_threshold         : 3t\n", "xgrid                      : 1 (no grid)\n", "corner_pads                 : on\n",
        "spacing_check               : euclidean\n", "wait_marker                 : none\n"},
       {},
       {"WIDE SPACING", "SPACING TABLES"}},
      {"the scale of the .stat file", kRules.substr(0, 6) + kRules.substr(17) + kVia + "ENDRULES\n", "scale: 2000\n", 0,
       {"scale                       : 2000.00 (200000.00 effective)\n"}, {}, {}},
      {"no parameter file", "", "", 1, {}, {"No parameter files found. Must exit\n\n"}, {}},
      {"two routing layers without vias", kRules + "ENDRULES\n", "", 1, {},
       {"No vias found and number of routing layers > 1.\n", "This is FATAL must exit.\n"}, {}},
      {"a via to a layer that is no routing layer",
       kRules + "LAYER P0 0 0 none BASE\nVIA vp M1 P0 DEFAULT GEOMETRY\n  RECT M1 0 0 1 1\n  RECT P0 0 0 1 1\nENDRULES\n", "", 1,
       {}, {"Via vp does not connect between routing layers.  Ignored.\n", "No valid vias found and number of routing layers > 1.\n"},
       {}},
      {"a single routing layer needs no via",
       "RULES\nSCALE 1000\nLAYER M1 0 0 HORIZONTAL METAL\nWIDTH M1 0.2\nSPACING M1 M1 0.2\nPITCH M1 0.5\nENDRULES\n", "", 0,
       {"layers 1 1 vias 0 "}, {}, {}},
      {"a layer whose vias are all non-default gets its first one as default",
       kRules + "VIA va M1 M2 GEOMETRY\n  RECT V1 -0.1 -0.1 0.1 0.1\n  RECT M1 -0.15 -0.1 0.15 0.1\n  RECT M2 -0.1 -0.15 0.1 0.15\n"
                "ENDRULES\n",
       "", 0, {"flags 0 flags2 0 "},
       {"WARNING[readpar]:assigning via:va as default up via for layer:M1\n"},
       {"default down via"}},  // the same via is then M2's default down via
      {"undersized via metal is widened while the fix is on",
       kRules + "VIA vn M1 M2 DEFAULT GEOMETRY\n  RECT V1 -0.05 -0.05 0.05 0.05\n  RECT M1 -0.15 -0.05 0.15 0.05\n"
                "  RECT M2 -0.1 -0.15 0.1 0.15\nENDRULES\n",
       "", 0, {"[-15000 -10000 15000 10000]"},
       {"Via layer:M1 of via:vn violates minimum width of routing layer.\n",
        " layer geometry:(-0.15000 -0.05000) (0.15000 0.05000) minimum layer width:0.20000\n",
        "via geometry modified. Now :(-0.15000 -0.10000) (0.15000 0.10000)\n"},
       {"Via width failures"}},
      {"undersized via metal is kept while the fix is off",
       kRules + "VIA vn M1 M2 DEFAULT GEOMETRY\n  RECT V1 -0.05 -0.05 0.05 0.05\n  RECT M1 -0.15 -0.05 0.15 0.05\n"
                "  RECT M2 -0.1 -0.15 0.1 0.15\nENDRULES\nULMA*undersized_via_fix off\n",
       "", 0, {"[-15000 -5000 15000 5000]", "undersized_via_fix          : off\n"},
       {"Via width failures will prevent many routing algorithms to fail.\n",
        "Specifically, icmaze_prerouter will not work efficiently.\n\n"},
       {"via geometry modified"}},
      {"a cut larger than its metal",
       kRules + "VIA vc M1 M2 DEFAULT GEOMETRY\n  RECT V1 -0.2 -0.1 0.2 0.1\n  RECT M1 -0.15 -0.1 0.15 0.1\n"
                "  RECT M2 -0.2 -0.2 0.2 0.2\nENDRULES\n",
       "", 0, {},
       {"ERROR[readpar]:Cut layer:V1 of via:vc exceeds routing layer:M1\n",
        " cut geometry:(-0.20000 -0.10000) (0.20000 0.10000)\n layer geometry:(-0.15000 -0.10000) (0.15000 0.10000)\n\n"},
       {"exceeds routing layer:M2"}},
      {"unknown option words are reported and the run goes on",
       ok + "ULMA*design_style : foo\nULMA*graph_compact_dir : sideways\nULMA*gridto : nowhere\nULMA*spacing_check : fuzzy\n", "", 0,
       {"graph_compact_dir           : max_space\n"},
       {"Unknown option to design_style:foo\n", "Unknown option to graph_compact_dir:sideways\n", "Unknown gridto alignment:nowhere\n",
        "Unknown option to spacing_check:fuzzy on line:20\n"},
       {}},
      {"a pad spacing method the pad code does not know", ok + "ULMA*padspacing : sideways\n", "", 1, {},
       {"Unexpected padspacing keyword in the .par file\n", "Errors found in the .par file."}, {}},
      {"a grid finer than one database unit keeps a pitch of one unit", ok + "ULMA*grid : 0.000001 0 1 0\n", "", 0,
       {"xgrid                      : 0.00001\n", "ygrid                      : 1\n", "grid                       : 0.00001 0 1 0\n",
        "gridto                     : center\n"},
       {}, {}},
      {"values and switches",
       ok + "ULMA*dominator_threshold : 200000\nULMA*row_separation : 2\nULMA*random_seed : 77\nULMA*assign : stol\n"
            "ULMA*contract_feeds off\nULMA*fast_expand\nULMA*region_type : VIRTUAL_CHANNEL\nULMA*route_script : r.tcl\n"
            "ULMA*target_density : 40\nULMA*density : 3\nULMA*minimum_pad_space : 1.5\nULMA*background : black\n",
       "", 0,
       {"dominator_threshold         : 2\n", "row_separation              : 2.00\n", "random_seed                 : 77\n",
        "contract_feeds              : off\n", "fast_expand                 : on\n", "region_type                 : virtual_channel\n",
        "route_script                : r.tcl\n", "target_density              : 40\n", "density                     : 3\n",
        "minimum_pad_space           : 1.50000\n", "background black\n"},
       {}, {}},
  };
  // The checks are EXPECTs, so a failing row does not keep the later ones from running.
  for (const Case &c : cases) {
    // Adds the row's description to failure messages, which would otherwise all point at the same
    // lines of this loop.
    SCOPED_TRACE(c.what);
    Outcome r = readpar(c.par, c.stat);
    // Both streams are printed on a wrong status, since the reason for it may be in either.
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const std::string &text : c.out) EXPECT_THAT(r.out, HasSubstr(text));
    for (const std::string &text : c.err) EXPECT_THAT(r.err, HasSubstr(text));
    // Joining the streams lets one search rule out the text in both.
    for (const std::string &text : c.absent) EXPECT_THAT(r.out + r.err, Not(HasSubstr(text)));
  }
}

// A wide rule held along long runs only becomes a column of the layer's
// table: a wide shape keeps that spacing on the sides it is that long, a
// run of exactly that length included, and its first row's elsewhere.
TEST(Readpar, WideRulesOfLongRunsAreColumnsOfTheTable) {
  // Runs the program directly, as readpar can pass no arguments other than dump.
  ztest::TempDir dir;
  // The rule for length 1 is given before the one for 0.6, yet the table must list its columns in
  // ascending order. The rule without a run length fills column 0 of the 0.5 row.
  ztest::write_file(dir.file("d.par"), kRules + kVia +
                                           "SPACING M2 M2 0.2 RANGE 0.5\nSPACING M2 M2 0.4 RANGE 0.5 PARALLELRUNLENGTH 1\n"
                                           "SPACING M2 M2 0.3 RANGE 0.5 PARALLELRUNLENGTH 0.6\nENDRULES\n");
  // The 2 selects M2, and each shape is given as width by length. The ends are as long as the
  // first number and the sides as long as the second, so 0.6x0.5 reaches the 0.6 column at its
  // ends (0.3) but not along its sides (0.2).
  ztest::RunResult r = ztest::run(
      {ztest::prog("wirlex_readpar"), "d", "spacing", "2", "0.2x5", "0.6x0.5", "0.6x1", "0.6x0.99", "0.55x0.59"}, {},
      dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("SPACING M2 M2 0.40000 RANGE 0.50000 infinite PARALLELRUNLENGTH 1\n"));
  // The first row comes from the plain width and spacing of M2 and has the same 0.2 in each
  // column, so a narrow shape such as 0.2x5 gains nothing from its length.
  EXPECT_THAT(r.out, HasSubstr("SPACINGTABLE M2 M2\n  PARALLELRUNLENGTH          0    0.60000          1\n"
                               "     WIDTH  0.20000    0.20000    0.20000    0.20000\n"
                               "     WIDTH  0.50000    0.20000    0.30000    0.40000\n"));
  // The pair 0.6x1 and 0.6x0.99 pins the boundary: a side of exactly 1 takes 0.4, one of 0.99
  // falls back to the 0.6 column and takes 0.3. In 0.55x0.59 both edges stay below 0.6.
  EXPECT_THAT(r.out, HasSubstr("0.2x5: ends 0.20000 sides 0.20000\n0.6x0.5: ends 0.30000 sides 0.20000\n"
                               "0.6x1: ends 0.30000 sides 0.40000\n0.6x0.99: ends 0.30000 sides 0.30000\n"
                               "0.55x0.59: ends 0.20000 sides 0.20000\n"));
}

// Without a rule section the processing waits for the rules, and runs when
// their section ends.
TEST(Readpar, ProcessingWaitsForDelayedRules) {
  ztest::TempDir dir;
  // The parameter file has an option but no RULES section. The rules come from a second file named
  // on the command line.
  ztest::write_file(dir.file("d.par"), "ULMA*via_cost : 4\n");
  ztest::write_file(dir.file("rules.txt"), kRules + kVia + "ENDRULES\n");
  ztest::RunResult r = ztest::run({ztest::prog("wirlex_readpar"), "d", "rules", "rules.txt"}, {}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  std::string out = without_heap_lines(r.out);
  // Only the positions are kept, because the order of the two texts is what shows that the report
  // came after the delay was noted.
  size_t delayed = out.find("rules delayed: 1\n"), report = out.find("Options specified:\n");
  ASSERT_NE(delayed, std::string::npos) << out;
  // Both finds must succeed before the comparison: npos is the largest size_t, so a missing report
  // would otherwise pass as coming later.
  ASSERT_NE(report, std::string::npos) << out;
  EXPECT_LT(delayed, report);
  // The option read before the rules must survive until the delayed processing; the default would
  // be reported as "(default)".
  EXPECT_NE(out.find("via_cost                    : 4\n"), std::string::npos);
}

// Tile flags keep a via's ordinal in four bits: a seventeenth up via of a
// layer is refused instead of spilling into the metal bit.
TEST(Readpar, AtMostSixteenUpViasPerLayer) {
  std::string vias;
  // All 17 vias join M1 to M2 with the same valid geometry, so their number is the one thing that
  // can get a via refused.
  for (int i = 1; i <= 17; i++)
    vias += "VIA v" + std::to_string(i) + " M1 M2 DEFAULT GEOMETRY\n  RECT V1 -0.1 -0.1 0.1 0.1\n"
            "  RECT M1 -0.15 -0.1 0.15 0.1\n  RECT M2 -0.1 -0.15 0.1 0.15\n";
  Outcome r = readpar(kRules + vias + "ENDRULES\n");
  // Refusing the surplus via is no fatal error; the run goes on with the first 16.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Layer:M1 has more than 16 up vias; via:v17 is not used.\n"));
  // Ordinals count from 0, so the sixteenth via has 15, the largest value four bits can hold.
  EXPECT_THAT(r.out, HasSubstr("via 16 v16 1-2 cut 3 ordinal 15 "));
  // The search is limited to out, since err names v17 in the refusal itself. The leading space and
  // the newline match the name where it ends a line.
  EXPECT_THAT(r.out, Not(HasSubstr(" v17\n")));
}

}  // namespace

}  // namespace test_readpar
