// The translator's second set of editing commands, run through the real
// program: the coordinate swap and reorigin, rules, parameter options, the
// sizer, the library utilities, icgds, the routing writers, the geometry
// command, rows and scan paths.  The real-data cases use gcd on Nangate45
// and KLayout as the outside judge.
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>

#include "convox_fixture.h"
#include "klayout_runs.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// These strings are built at start-up in the order they stand, so kNangate must stay above the
// three paths made from it. It ends in a slash, and the file names are joined to it directly.
const std::string kNangate = std::string(TEST_DATA_DIR) + "/nangate45/";
const std::string kTechLef = kNangate + "Nangate45_tech.lef";
const std::string kCellLef = kNangate + "Nangate45_stdcell.lef";
const std::string kGcdDef = kNangate + "gcd_nangate45.def";
const std::string kScripts = std::string(TEST_SOURCE_DIR) + "/convox/shell/";

// Gives script text and runs nothing. The technology comes before the cells that lie on its
// layers, and both before the placed design that uses them. The text ends in a newline, so callers
// append their commands directly. The paths go into Tcl without quotes and must therefore hold no
// blanks.
std::string read_gcd() {
  return "icread_lef " + kTechLef + "\nicread_lef " + kCellLef + "\nicread_def -exact_pads_only " + kGcdDef + "\n";
}

// One instance per orientation, two rows and the scan chain
// si -> f1 -> f2 -> b1 -> f3 -> so.
const char kSmallDef[] = R"(VERSION 5.8 ;
DIVIDERCHAR "/" ;
BUSBITCHARS "[]" ;
DESIGN small ;
UNITS DISTANCE MICRONS 2000 ;
DIEAREA ( 0 0 ) ( 30400 11200 ) ;
ROW ROW_0 FreePDK45_38x28_10R_NP_162NW_34O 2280 2800 N DO 60 BY 1 STEP 380 0 ;
ROW ROW_1 FreePDK45_38x28_10R_NP_162NW_34O 2280 5600 FS DO 60 BY 1 STEP 380 0 ;
COMPONENTS 12 ;
- o0 INV_X1 + PLACED ( 2280 2800 ) N ;
- o1 INV_X1 + PLACED ( 4560 2800 ) FS ;
- o2 INV_X1 + PLACED ( 6840 2800 ) FN ;
- o3 INV_X1 + PLACED ( 9120 2800 ) S ;
- o4 INV_X1 + PLACED ( 11400 2800 ) FE ;
- o5 INV_X1 + PLACED ( 13680 2800 ) FW ;
- o6 INV_X1 + PLACED ( 15960 2800 ) W ;
- o7 INV_X1 + PLACED ( 18240 2800 ) E ;
- f1 SDFF_X1 + PLACED ( 2280 5600 ) FS ;
- f2 SDFF_X1 + PLACED ( 8360 5600 ) FS ;
- f3 SDFF_X1 + PLACED ( 14440 5600 ) FS ;
- b1 BUF_X1 + PLACED ( 20520 5600 ) FS ;
END COMPONENTS
PINS 2 ;
- si + NET si + DIRECTION INPUT + USE SIGNAL + LAYER metal3 ( -70 -70 ) ( 70 70 ) + PLACED ( 190 4340 ) N ;
- so + NET so + DIRECTION OUTPUT + USE SIGNAL + LAYER metal3 ( -70 -70 ) ( 70 70 ) + PLACED ( 30210 4340 ) N ;
END PINS
NETS 5 ;
- si ( PIN si ) ( f1 SI ) ;
- q1 ( f1 Q ) ( f2 SI ) ;
- q2 ( f2 Q ) ( b1 A ) ;
- b ( b1 Z ) ( f3 SI ) ;
- so ( f3 Q ) ( PIN so ) ;
END NETS
END DESIGN
)";

// The tests share one pattern: a script prints each result on a line that opens with a tag, the
// program runs once, and answer() picks the results out by tag. Files the script writes are read
// back from the test's own folder. A new check needs a tag of its own, since the first line that
// matches is taken.
class ConvoxEditing : public ConvoxTest {
 protected:
  // The small design read from LEF and DEF, then the script.
  ztest::RunResult small(const std::string &text) {
    // The script names this file without a folder, so it must lie where the program runs, and it
    // must be written before script() is called.
    ztest::write_file(dir.file("small.def"), kSmallDef);
    // The technology, the cells and the placed design are read before the caller's text, so that
    // text can use o0, f1 or the rows at once. The DEF counts 2000 units to the micron: the 2280
    // of o0 is 1.140 in the answers.
    return script("icread_lef " + kTechLef + "\nicread_lef " + kCellLef + "\nicread_def -exact_pads_only small.def\n" +
                      text,
                  "small");
  }
  // Runs one of the scripts under shell in KLayout's batch mode, in the test's folder, so that
  // names such as a.def resolve there. Nothing here checks that KLayout exists: a caller has to
  // skip the test first, or the program name would be empty.
  ztest::RunResult klayout(const std::string &script_name, const std::vector<std::string> &defines) {
    std::vector<std::string> argv{ztest::installed("klayout"), "-b", "-r", kScripts + script_name};
    // Each define becomes its own pair of arguments, so gds=x.gds is passed as -rd followed by
    // gds=x.gds. A value may hold commas, as the lists of LEF files do.
    for (const std::string &d : defines) argv.insert(argv.end(), {"-rd", d});
    return ztest::run(argv, {}, dir.path());
  }
  // The answer printed after a tag: the rest of the line "<tag> ...".
  static std::string answer(const std::string &out, const std::string &tag) {
    // The tag must open the line: rfind from position 0 can match nowhere else, so a tag in the
    // middle of a message is passed over. The blank added to the tag keeps p1 from matching a line
    // that begins with p10.
    auto lines = lines_with(out, tag + " ");
    for (const std::string &l : lines)
      if (l.rfind(tag + " ", 0) == 0) return l.substr(tag.size() + 1);
    // A line that was not printed differs from one printed with nothing after its tag, which gives
    // an empty string. A test that expects an empty answer therefore still fails when the script
    // stopped too early.
    return "<none>";
  }
};

// ---------------------------------------------------------------- swap and reorigin

// The swap maps N FS FN S FE FW W E to N FN FS S FE FW E W; the DEF reader
// gives each instance its row's orientation or that flipped, so rows N and
// FS show four of them.  Swapping twice gives every instance back.
TEST_F(ConvoxEditing, SwappedInstancesTakeTheSwappedOrientationAndSwapBack) {
  // The three files are the state before the swap, after one and after two. The calls that must
  // fail come after the last file is written, so they cannot disturb the comparison.
  auto r = small("icwrite_def a.def\nicswap_coordinates insts\nicwrite_def b.def\nicswap_coordinates insts\n"
                 "icwrite_def c.def\nputs \"bad [catch {icswap_coordinates bogus}]\"\n"
                 "puts \"usage [catch {icswap_coordinates}]\"\n"
                 "puts \"row [catch {icswap_coordinates rows x}]\"\n");
  // The keys join instance and model because the two stand side by side in a DEF component line.
  // Row N gives o0 as N and o2 as FN, which swap to N and FS; row FS gives f1 and b1 as FS, which
  // swaps to FN.
  const std::map<std::string, std::string> swapped = {
      {"o0 INV_X1", "N"}, {"o2 INV_X1", "FS"}, {"f1 SDFF_X1", "FN"}, {"b1 BUF_X1", "FN"}};
  std::string b = file("b.def");
  // Position and placement status are matched loosely and only the orientation is captured,
  // because the swap changes the coordinates too. The assertion stops the test if the instance is
  // absent, before the empty match is read.
  for (const auto &[inst, orient] : swapped) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(b, m, std::regex("- " + inst + " \\+ \\w+ \\( \\d+ \\d+ \\) (\\w+) ;")))
        << inst;
    EXPECT_EQ(m[1], orient) << inst;
  }
  // Equal files show that the second swap restores the positions as well as the orientations, for
  // all twelve instances and not just the four looked up above.
  EXPECT_EQ(file("a.def"), file("c.def"));
  // The answer of catch is Tcl's completion code: 1 is an error and 2 is a return. An unknown word
  // thus ends differently from a missing or surplus argument, which gives 1 below.
  EXPECT_EQ(answer(r.out, "bad"), "2");  // the word is not one of the swap's
  EXPECT_EQ(answer(r.out, "usage"), "1");
  // Output and error text are joined before the search, so the check does not depend on which
  // stream carries the message. Many tests below do the same.
  EXPECT_THAT(r.out + r.err, HasSubstr("icswap_coordinates rows [<rowIndex>]"));
  EXPECT_EQ(answer(r.out, "row"), "1");
}

// gcd swapped whole: KLayout finds every instance and every shape, routing
// and vias included, mirrored about x = y; swapped back, the DEF is the
// one written before, byte for byte.
TEST_F(ConvoxEditing, GcdSwappedIsGcdTransposedAndSwappedTwiceIsGcd) {
  if (ztest::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed (scripts/bootstrap --peers)";
  // The LEF is written between the two swaps, while the cells are transposed. KLayout needs it to
  // draw b.def: with the cells of the first LEF files, the instances would have the right places
  // and the wrong shapes.
  auto r = script(read_gcd() + "icwrite_def -routing a.def\nicswap_coordinates all\nicwrite_def -routing b.def\n"
                               "icwrite_lef b.lef\nicswap_coordinates all\nicwrite_def -routing c.def\n");
  // c.def is the last file the script writes, so its presence shows that the script got to its
  // end. If it is missing, the output is printed in place of a useless comparison.
  ASSERT_TRUE(exists("c.def")) << r.out << r.err;
  EXPECT_EQ(file("a.def"), file("c.def"));
  // A swap that did nothing would also leave the first and third files equal. This line rules that
  // out.
  EXPECT_NE(file("a.def"), file("b.def"));
  // KLayout reads no ARRAY section of a LEF file.
  std::string lef = file("b.lef");
  // The cut runs from the start of the section to the end of the line that closes it. The count is
  // the newline's position plus one, less the start: with the section at 100 and that newline at
  // 180, 81 characters go and the next line closes up. A LEF without the section is passed on as
  // it is.
  size_t from = lef.find("ARRAY array1"), to = lef.find("END array1");
  if (from != std::string::npos) lef.erase(from, lef.find('\n', to) + 1 - from);
  ztest::write_file(dir.file("b2.lef"), lef);
  // Side a is the design as read, with the library's own LEF files; side b is the swapped design
  // with the LEF written in the swapped state.
  auto k = klayout("swap_klayout.py", {"lefs_a=" + kTechLef + "," + kCellLef, "def_a=a.def", "lefs_b=b2.lef",
                                       "def_b=b.def"});
  // Equal counts alone would not show that anything was mirrored, so the second line must reach
  // the same 734. The xor checks below then compare shapes, for one routing layer and one via
  // layer.
  EXPECT_THAT(k.out, HasSubstr("instances 734 734\ninstances transposed 734\n")) << k.out << k.err;
  EXPECT_THAT(k.out, HasSubstr("layer metal2 xor 0\n"));
  EXPECT_THAT(k.out, HasSubstr("layer via1 xor 0\n"));
  EXPECT_THAT(k.out, HasSubstr("transposed\n")) << k.out << k.err;
}

// Rows swap their box and turn vertical; the layer directions exchange.
TEST_F(ConvoxEditing, RowsAndRulesSwap) {
  // Row 2 is swapped alone first, so that the listing under the tag two shows one row of each
  // kind. Index 0 then asks for the rows as a whole, and the listing under all is taken after it.
  auto r = small("puts \"before [icrow list]\"\nicswap_coordinates rows 2\nputs \"two [icrow list]\"\n"
                 "icswap_coordinates rows 0\nputs \"all [icrow list]\"\n"
                 "puts \"dir [iclayers direction metal1] [iclayers direction metal2]\"\n"
                 "icswap_coordinates rules\nputs \"swapped [iclayers direction metal1] [iclayers direction metal2]\"\n");
  // Row 1 starts at 2280 / 2000 = 1.140 and runs 60 sites of 380, which is 22800 / 2000 = 11.400,
  // to 12.540. Its bottom is 2800 / 2000 = 1.400, and its top lies one site height above, at
  // 2.800.
  EXPECT_THAT(answer(r.out, "before"), HasSubstr("{ROW 1.140 1.400 12.540 2.800"));
  EXPECT_THAT(answer(r.out, "two"), HasSubstr("{ROW 1.140 1.400 12.540 2.800"));
  // Row 2 had the box 1.140 2.800 12.540 4.200. Swapping exchanges x and y at both corners, and
  // MIRROR stays from the row's FS orientation.
  EXPECT_THAT(answer(r.out, "two"), HasSubstr("{ROW 2.800 1.140 4.200 12.540 MIRROR VERTICAL"));
  EXPECT_THAT(answer(r.out, "all"), HasSubstr("{ROW 1.400 1.140 2.800 12.540 VERTICAL"));
}

// Design-mode reorigin moves the cells, the rows, the die, and the
// fixed locations; a model reorigin moves its boundary and pins.
TEST_F(ConvoxEditing, ReoriginMovesTheDesignWithItsDieOrAModel) {
  // The second DEF is written right after the design is moved and before any model is, so the
  // numbers read from it show the 5 micron shift in x alone.
  auto r = small("icwrite_def a.def\nicreorigin design delta 5 0\nicwrite_def b.def\n"
                 "puts \"short [catch {icreorigin design delta 5} msg] $msg\"\n"
                 "puts \"bound [icmodel boundary INV_X1]\"\n"
                 "icreorigin translate INV_X1 1 2\nputs \"moved [icmodel boundary INV_X1]\"\n"
                 "icreorigin translate INV_X1 left bottom -boundary\nputs \"back [icmodel boundary INV_X1]\"\n"
                 "puts \"none [catch {icreorigin delta NOSUCH 0 0}]\"\n");
  std::smatch m;
  std::string b = file("b.def");
  ASSERT_TRUE(std::regex_search(b, m, std::regex("- o0 INV_X1 \\+ \\w+ \\( (\\d+) (\\d+) \\)"))) << b;
  EXPECT_EQ(m[1], "6140");  // 1.140 + 5 microns, 1000 units per micron
  EXPECT_EQ(m[2], "1400");
  // The die was 30400 by 11200 at 2000 units a micron, which is 15.2 by 5.6 microns. At the 1000
  // units the writer uses, the right edge is 15200 + 5000 = 20200 and the top stays at 5600.
  EXPECT_THAT(b, HasSubstr("DIEAREA ( 5000 0 ) ( 20200 5600 )"));
  // The row written as ROW_1 is the one read as ROW_0: its bottom was 2800 / 2000 = 1.4 microns,
  // which is 1400 here. The names of the rows in the DEF that was read do not survive into the
  // written one.
  EXPECT_THAT(b, HasSubstr("ROW ROW_1 FreePDK45_38x28_10R_NP_162NW_34O 6140 1400"));
  // With the y distance left out, the word design is no longer taken as the design form, and the
  // message names it as the unknown argument.
  EXPECT_EQ(answer(r.out, "short"), "1 ERROR[icreorigin]:unknown arguments:design");
  EXPECT_EQ(answer(r.out, "none"), "1");
  EXPECT_THAT(r.out + r.err, HasSubstr("Model NOSUCH not found."));
}

// ---------------------------------------------------------------- rules, parameters, sizer

TEST_F(ConvoxEditing, RuleAdditionsAndQueries) {
  auto r = script("icread_lef " + kTechLef +
                  "\nforeach c {"
                  "{add SPACING metal1 metal1 0.2 RANGE 0.5} {add SPACING metal1 metal1 0.3 RANGE 0 1} "
                  "{spacing metal1 metal1 RANGE} {spacing metal1 metal1 LOOKUP 0.7} {spacing metal1 metal1 LOOKUP 0.2} "
                  "{spacing metal1 metal1 LOOKUP 0.01} {MINAREA metal10} {add MINAREA metal10 0.5} {MINAREA metal10} "
                  "{add ALLOW_DIAGONALS yes} {ALLOW_DIAGONALS} {add VIA_OBS_ARE_WIRES 0} {WIDTH metal1} "
                  "{add SPACING metal3 metal3 0.1 LENGTHTHRESHOLD 0.5} {spacing metal3 metal3 LENGTH} "
                  "{add EDGE metal4 metal4 0.02} {EDGE metal4 metal4} {add FORBIDDEN_ZONES metal1 metal2 {{0 1} bad}} "
                  "} {puts \"ok $c => [icrule {*}$c]\"}\n"
                  "foreach c {"
                  "{bogus} {add FOO metal1 1} {add SPACING metal1 metal1 1 2 3 4 5 6} {add SPACING m1 m1 0.1 FOO 1} "
                  "{add MINAREA metal1} {spacing metal1} {add ALLOW_DIAGONALS maybe} {WIDTH nosuch} {add} "
                  "{spacing metal1 metal1 look 1} {spacing metal1 metal1 FOO}"
                  "} {puts \"err $c => [catch {icrule {*}$c} msg] $msg\"}\n");
  // The two lookups rebuild the tag from the words of the command, so a string given to them must
  // equal the list in the script character for character, blanks included.
  auto ok = [&](const std::string &c) { return answer(r.out, "ok " + c + " =>"); };
  auto bad = [&](const std::string &c) { return answer(r.out, "err " + c + " =>"); };
  // The range rule without an upper width has the upper bound 2^51.
  std::smatch m;
  // The open upper bound may be printed in exponent form, so the pattern takes e and + among the
  // digits. The number is tested against a floor instead of a fixed text.
  std::string ranges = ok("spacing metal1 metal1 RANGE");
  ASSERT_TRUE(std::regex_search(ranges, m, std::regex("\\{0.200 RANGE 0.500 ([0-9.e+]+)\\}"))) << ranges;
  EXPECT_GT(std::strtod(m[1].str().c_str(), nullptr), 1e12);
  EXPECT_THAT(ranges, HasSubstr("{0.300 RANGE 0 1}"));
  // Width 0.7 lies in the range from 0.5 upward, with spacing 0.2, and in the range 0 to 1, with
  // spacing 0.3. Width 0.2 on the next line lies in the second range only and gets 0.300.
  EXPECT_EQ(ok("spacing metal1 metal1 LOOKUP 0.7"), "0.200");  // the smaller of two
  EXPECT_EQ(ok("spacing metal1 metal1 LOOKUP 0.2"), "0.300");
  EXPECT_EQ(ok("spacing metal1 metal1 LOOKUP 0.01"), "0.300");  // in the second range still
  EXPECT_EQ(ok("MINAREA metal10"), "");  // no rule yet: empty
  EXPECT_EQ(ok("add MINAREA metal10 0.5"), "0.500000");
  // Any Tcl boolean word is turned into a number before it is kept, so yes is answered as 1, both
  // by the addition and by the later query. The word maybe is refused with Tcl's own message
  // further down.
  EXPECT_EQ(ok("add ALLOW_DIAGONALS yes"), "1");
  EXPECT_EQ(ok("ALLOW_DIAGONALS"), "1");
  EXPECT_EQ(ok("add VIA_OBS_ARE_WIRES 0"), "0");
  EXPECT_EQ(ok("WIDTH metal1"), "0.070");
  EXPECT_EQ(ok("spacing metal3 metal3 LENGTH"), "{0.100 LENGTHTHRESHOLD 0.500}");
  EXPECT_EQ(ok("EDGE metal4 metal4"), "0.020");
  // Unknown rule words and spacing rules of ten words fail instead of being dropped.
  const std::map<std::string, std::string> errors = {
      {"bogus", "1 ERROR[icrule]:Unknown option to icrule"},
      {"add FOO metal1 1", "1 ERROR[icrule]:Unknown rule:FOO"},
      {"add SPACING metal1 metal1 1 2 3 4 5 6", "1 ERROR[icrule]:Unknown spacing rule."},
      {"add SPACING m1 m1 0.1 FOO 1", "1 ERROR[icrule]:Unknown spacing rule."},
      {"add MINAREA metal1", "1 ERROR[icrule]:Not enough arguments to the icrule add MINAREA command."},
      {"spacing metal1", "1 ERROR[icrule]:Incorrect number of arguments to icrule spacing command."},
      {"add ALLOW_DIAGONALS maybe", "1 expected boolean value but got \"maybe\""},
      {"WIDTH nosuch", "1 ERROR:layer not found:nosuch #layers:"},
      {"add", "1 ERROR[icrule]:Not enough arguments to the icrule add command."},
      {"spacing metal1 metal1 look 1", "1 ERROR[icrule]:Improperly formed icrule spacing lookup command."},
      {"spacing metal1 metal1 FOO", "1 ERROR[icrule]:Unknown option to icrule spacing command."},
  };
  // The texts begin with the code from catch, so a command that printed the message and still
  // succeeded would fail here. They are matched as parts because some messages go on after them,
  // as the one for an unknown layer does.
  for (const auto &[c, text] : errors) EXPECT_THAT(bad(c), HasSubstr(text)) << c;
}

// The fifteen program codes are told from other words; each sets its own
// line and answers its values.
TEST_F(ConvoxEditing, ParameterOptionProgramCodes) {
  // One string feeds both the Tcl loop and the C++ loop below, which split it at blanks alike, so
  // a code added here is run and checked without further change. The star is an ordinary list
  // element in Tcl and stands for itself.
  std::string codes = "* KOLB VARN MIRT OSKE ULMA PEWS DRAF TOLK BEXO NURI SAPH GELO HUVA YOTE";
  auto r = script("foreach p {" + codes + "} {puts \"code $p [catch {icpar_option $p key v1 v2} msg] $msg\"}\n" +
                      "foreach c {{BOGUS key} {-matchlen 3 KOLB} {-matchlen x KOLB key} {-matchlen 3 BOGUS key} {x}} "
                      "{puts \"err $c => [catch {icpar_option {*}$c} msg] $msg\"}\n",
                  "demo");
  std::istringstream words(codes);
  for (std::string p; words >> p;)
    EXPECT_EQ(answer(r.out, "code " + p), "0 v1 v2") << p;
  // Four ways to go wrong: an unknown program, an option that leaves too few words, a match length
  // that is no number, and an unknown program behind a valid option. The last shows that the
  // option is consumed before the program name is looked up.
  EXPECT_THAT(answer(r.out, "err BOGUS key =>"), HasSubstr("Unknown program name:BOGUS"));
  EXPECT_THAT(answer(r.out, "err -matchlen 3 KOLB =>"), HasSubstr("Wrong number of arguments."));
  EXPECT_THAT(answer(r.out, "err -matchlen x KOLB key =>"), HasSubstr("expected integer"));
  EXPECT_THAT(answer(r.out, "err -matchlen 3 BOGUS key =>"), HasSubstr("Unknown program name:BOGUS"));
  // The usage line lists the codes in the order of the string above; the first ten are compared
  // here. Reordering the codes in the program breaks this text even when each of them still works.
  EXPECT_THAT(r.out + r.err, HasSubstr("where program is one of {* KOLB VARN MIRT OSKE ULMA PEWS DRAF TOLK BEXO"));
}

// A rules file that cannot be read is an error; the exec options choose the
// input by their last word.
TEST_F(ConvoxEditing, SizerReadFailuresAreErrors) {
  // This file exists and cannot be parsed, while missing.rules is not written at all. The two
  // failures must be told apart by their messages below.
  ztest::write_file(dir.file("bad.rules"), "this is no rule\n");
  auto r = script("foreach c {{readrules missing.rules} {readrules bad.rules} {readrules} {loadgds} {bogus} "
                  "{exec -gds} {exec -frob}} {puts \"err $c => [catch {icsizer {*}$c} msg]\"}\n",
                  "demo");
  // The arrow belongs to the tag. Without it, the bare readrules would be satisfied by the answer
  // of readrules missing.rules, which is printed first.
  for (const char *c : {"readrules missing.rules", "readrules bad.rules", "readrules", "loadgds", "bogus", "exec -gds",
                        "exec -frob"})
    EXPECT_EQ(answer(r.out, std::string("err ") + c + " =>"), "1") << c;
  EXPECT_THAT(r.out + r.err, HasSubstr("ERROR[icsizer]:Could not read rules file:missing.rules"));
  EXPECT_THAT(r.out + r.err, HasSubstr("ERROR[icsizer]:Syntax errors in rules:bad.rules"));
  EXPECT_THAT(r.out + r.err, HasSubstr("ERROR[icsizer]:Unknown option:bogus"));
  EXPECT_THAT(r.out + r.err, HasSubstr("ERROR[icsizer]:Not enough argument to the -gds option."));
}

// ---------------------------------------------------------------- library utilities

// The policy's bit table, read back through the answers.
TEST_F(ConvoxEditing, ReplacementPolicyParts) {
  // The cases form one sequence, since the policy keeps its state between commands. A word without
  // a value reads the part back: pins is merge after the first case and retain once all retain has
  // run. The last case shows that words may be shortened and written in capitals. Moving or
  // inserting a case changes the answers expected after it.
  struct Case {
    const char *words, *answer;
  } cases[] = {
      {"pins merge", "merge"},         {"pins", "merge"},          {"all retain", ""},
      {"instance", "retain"},          {"keepouts", "retain"},     {"pins", "retain"},
      {"instance replace", "replace"}, {"instance unique", "unique"}, {"keepouts merge", "merge"},
      {"delay merge", "merge"},        {"ports replace", "replace"}, {"asp", "retain"},
      {"all replace", ""},             {"boundary", "replace"},    {"foreign", "replace"},
      {"instance", "replace"},         {"BOUN ret", "retain"},
  };
  std::string text;
  int n = 0;
  for (const Case &c : cases)
    text += "puts \"p" + std::to_string(n++) + " => [icreplacement_policy " + c.words + "]\"\n";
  // These run after the table, when all replace was the last change to touch delay. The bad value
  // is therefore followed by a query that must still say replace.
  text += "puts \"bad [catch {icreplacement_policy delay bogus}] [icreplacement_policy delay]\"\n"
          "puts \"word [catch {icreplacement_policy frob} msg] $msg\"\n"
          "puts \"all [catch {icreplacement_policy all merge}]\"\n";
  auto r = script(text, "demo");
  n = 0;
  // The answers are found by number and not by words, because words such as pins and instance come
  // up more than once. Both loops must walk the table in the same order from 0.
  for (const Case &c : cases) EXPECT_EQ(answer(r.out, "p" + std::to_string(n++) + " =>"), c.answer) << c.words;
  EXPECT_EQ(answer(r.out, "bad"), "1 replace");  // unchanged by the bad value
  EXPECT_THAT(r.out + r.err, HasSubstr("Unknown arguments to delay command:bogus"));
  EXPECT_EQ(answer(r.out, "word"), "1 ERROR[icreplacement_policy]:unknown arguments:frob");
  // The value merge is accepted for pins, keepouts and delay in the table, yet it is refused when
  // given for all parts at once.
  EXPECT_THAT(r.out + r.err, HasSubstr("unknown/supported operation:merge"));
}

// Templates of a Liberty library: names, variables, sizes and index lists,
// split at blanks, quotes, commas and the like, stored in internal units.
TEST_F(ConvoxEditing, TemplatesAreReadAndSet) {
  // The steps build on one another: the index is read, then replaced, then a list of the wrong
  // length is tried. The query after that failure shows which list is kept.
  auto r = script("icread_lef " + kTechLef + "\nicread_lef " + kNangate + "fakeram45_64x7.lef\nicread_synopsys -quiet " +
                      kNangate + "fakeram45_64x7.lib\n" +
                      "set t fakeram45_64x7_mem_out_slew_template\n"
                      "puts \"get [ictemplate get]\"\nputs \"var [ictemplate variables $t]\"\n"
                      "puts \"num [ictemplate num1 $t]\"\nputs \"i1 [ictemplate index1 $t]\"\n"
                      "puts \"set [ictemplate index1 $t {\"0.5, 2e6);}]\"\n"
                      "puts \"size [catch {ictemplate index1 $t {1 2 3}}] [ictemplate index1 $t]\"\n"
                      "puts \"two [catch {ictemplate index2 $t}]\"\nputs \"none [catch {ictemplate index1 nosuch}]\"\n"
                      "puts \"opt [catch {ictemplate frob x}]\"\n",
                  "demo");
  EXPECT_EQ(answer(r.out, "get"), "fakeram45_64x7_mem_out_slew_template") << r.out << r.err;
  EXPECT_EQ(answer(r.out, "num"), "2");
  EXPECT_EQ(answer(r.out, "i1"), "1.000e-12 1.001e-12");  // 1000 fF in farads
  // The list was given as a quote, 0.5, a comma, 2e6, a parenthesis and a semicolon. The
  // punctuation falls away as separators and two numbers remain, which is the size the template
  // has.
  EXPECT_EQ(answer(r.out, "set"), "0.5000 2.000e+06");
  // The leading 1 is the error from catch. The two numbers after it are the list set just before,
  // so a list of three leaves the template unchanged.
  EXPECT_EQ(answer(r.out, "size"), "1 0.5000 2.000e+06");
  EXPECT_THAT(r.out + r.err, HasSubstr("Index1 size mismatch 3 (input) vs 2 (index_1)"));
  EXPECT_THAT(r.out + r.err, HasSubstr("No second index present for template:fakeram45_64x7_mem_out_slew_template"));
  EXPECT_EQ(answer(r.out, "none"), "1");
  EXPECT_THAT(r.out + r.err, HasSubstr("Could not find nosuch in library information."));
  EXPECT_THAT(r.out + r.err, HasSubstr("Unknown option:frob"));
}

// Several small commands run on one design. For the feedthrough, merge, abstraction and row
// commands, catch tells only that no Tcl error was raised; the value the command itself answers is
// thrown away.
TEST_F(ConvoxEditing, AliasesPortCellWordsAndMissingWorkers) {
  auto r = small("puts \"none [icalias layer M1]\"\nicalias layer M1 metal1\nputs \"one [icalias LAYER M1]\"\n"
                 "puts \"bad [catch {icalias frob x} msg] $msg\"\n"
                 "puts \"cells [catch {icportcells make} msg] $msg\"\n"
                 "puts \"merge [catch {icmerge_cells} msg]\"\nputs \"feed [catch {icmake_default_feedthru}]\"\n"
                 "puts \"abs [catch {iccreate_abstractions INV_X1}]\"\n"
                 "puts \"absd [catch {iccreate_abstractions -grid}]\"\n"
                 "puts \"sites [catch {icconvert_rows_to_sites}]\"\n");
  // A name without an alias gives an empty answer and no error. Once the alias is set it resolves
  // to metal1, also when the kind is written in capitals.
  EXPECT_EQ(answer(r.out, "none"), "");
  EXPECT_EQ(answer(r.out, "one"), "metal1");
  EXPECT_EQ(answer(r.out, "bad"), "1 ERROR[icalias]:unknown arguments:frob");
  EXPECT_EQ(answer(r.out, "cells"), "1 ERROR[icportcells]:Unknown option:make");
  EXPECT_EQ(answer(r.out, "absd"), "1");
  EXPECT_EQ(answer(r.out, "feed"), "0");
  EXPECT_EQ(answer(r.out, "merge"), "0");  // nothing overlaps
  EXPECT_EQ(answer(r.out, "abs"), "0");
  EXPECT_THAT(r.out + r.err, HasSubstr("Not enough argument to -grid option."));
  EXPECT_EQ(answer(r.out, "sites"), "0");
}

// The default feedthrough cell: made once, when the library has no FEED
// model, a metal2 pitch wide and a row tall, with a feed pin per pitch of
// each vertical layer that fits; an existing model becomes one, its feed
// pins after its own on the layers given.
TEST_F(ConvoxEditing, DefaultFeedthroughCellHasAFeedPinPerPitch) {
  // Before the technology: no cell, and the LEF still reads.
  auto r = script("puts \"early [icmake_default_feedthru]\"\nicread_lef " + kTechLef + "\nicread_lef " + kCellLef +
                      "\nputs \"made [icmake_default_feedthru]\"\nputs \"other [icmake_default_feedthru other]\"\n"
                      "puts \"size [icmodel width icfeed1] [icmodel height icfeed1] [llength [icmodel pins icfeed1]]\"\n"
                      "puts \"missing [icmake_default_feedthru -exists nosuch]\"\n"
                      "puts \"fill [icmake_default_feedthru -exists -feed_layer {metal4 metal6} FILLCELL_X2]\"\n"
                      "puts \"bad [catch {icmake_default_feedthru -feed_layer {metal99}}]\"\nicwrite_lib out.lib\n",
                  "demo");
  // Here the command's own answer is printed: 1 for no cell and 0 for success. It is not a Tcl
  // error, which is why the script carries on and reads the LEF files after this call.
  EXPECT_EQ(answer(r.out, "early"), "1");
  EXPECT_EQ(answer(r.out, "made"), "0") << r.out << r.err;
  // The second name is accepted with 0, but the library already has its FEED model, so no cell is
  // made. The written library is searched for MODEL other further down to prove it.
  EXPECT_EQ(answer(r.out, "other"), "0");
  // The width is one metal2 pitch and the height one row. The three pins come from the vertical
  // layers that fit: metal2, metal4 and metal6.
  EXPECT_EQ(answer(r.out, "size"), "0.190 1.400 3");
  EXPECT_EQ(answer(r.out, "missing"), "1");
  EXPECT_EQ(answer(r.out, "fill"), "0");
  EXPECT_EQ(answer(r.out, "bad"), "1");
  const std::string log = r.out + r.err;
  EXPECT_THAT(log, HasSubstr("ERROR[add_feedthru]:No layers defined."));
  // The call made before the technology was read must leave nothing behind that makes the later
  // LEF drop its rules.
  EXPECT_THAT(log, Not(HasSubstr("has not been defined.  Rule ignored.")));
  EXPECT_THAT(log, HasSubstr("[add_feedthru]:No feed thru cell found.  Adding a default one."));
  EXPECT_THAT(log, HasSubstr("[add_feedthru]:Model nosuch requested but not found."));
  EXPECT_THAT(log, HasSubstr("ERROR[icmake_default_feedthru]:layer not found:metal99 #layers:"));
  const std::string lib = file("out.lib");
  EXPECT_EQ(lib.find("MODEL other "), std::string::npos);
  // Ports twice the larger of metal2's width and spacing (0.07) long, up
  // and down from the centre line; metal8 and metal10 pitches are wider
  // than the cell.
  auto port = [](const std::string &name, const char *y1, const char *y2, const char *x1, const char *x2,
                 const char *layer) {
    // The helper takes the y values before the x values, whereas BOUNDARY prints x first. The
    // blank after the port's name and the indentation are part of the text compared.
    return "     PORT " + name + " \n      BOUNDARY (" + x1 + " " + y1 + ") (" + x2 + " " + y2 + ") LAYER " + layer +
           "\n       OPTIONAL\n";
  };
  // The centre line is 1.400 / 2 = 0.700. On metal2 a port is 2 * 0.07 = 0.14 long, so FB1 runs
  // from 0.560 up to the line and FT1 from the line to 0.840. On metal4 and metal6 the length is
  // 0.28, which gives 0.420 and 0.980.
  const std::string feed = "MODEL icfeed1 TYPE FEED _ICSYNTH_\n  VERSION IC_FDv1\n    BOUNDARY (0 0) (0.190 1.400)\n"
                           "    PIN ICFEEDF1 F\n" +
                           port("FB1", "0.560", "0.700", "0.060", "0.130", "metal2") +
                           port("FT1", "0.700", "0.840", "0.060", "0.130", "metal2") + "    PIN ICFEEDF2 F\n" +
                           port("FB2", "0.420", "0.700", "0.070", "0.210", "metal4") +
                           port("FT2", "0.700", "0.980", "0.070", "0.210", "metal4") + "    PIN ICFEEDF3 F\n" +
                           port("FB3", "0.420", "0.700", "0.070", "0.210", "metal6") +
                           port("FT3", "0.700", "0.980", "0.070", "0.210", "metal6") + "  ENDVERSION\n";
  EXPECT_THAT(lib, HasSubstr(feed));
  size_t fill = lib.find("MODEL FILLCELL_X2 TYPE FEED");
  ASSERT_NE(fill, std::string::npos) << lib.substr(0, 2000);
  // The text is cut at the end of this model. Otherwise the check that metal2 is absent would also
  // see models written after it, and the pin searches could find a pin of another cell.
  const std::string filled = lib.substr(fill, lib.find("ENDMODEL", fill) - fill);
  EXPECT_LT(filled.find("PIN VSS"), filled.find("PIN ICFEEDF1 F"));
  // The numbering of the feed pins starts at 1 again in this model, and the pins follow the order
  // of the layers given: metal4 first, then metal6.
  EXPECT_THAT(filled, HasSubstr("PIN ICFEEDF1 F\n     PORT FB1 \n      BOUNDARY (0.070 0.420) (0.210 0.700) LAYER metal4"));
  EXPECT_THAT(filled, HasSubstr("PIN ICFEEDF2 F\n     PORT FB2 \n      BOUNDARY (0.070 0.420) (0.210 0.700) LAYER metal6"));
  EXPECT_THAT(filled, Not(HasSubstr("metal2")));
}

// ---------------------------------------------------------------- icgds

// The 29 subcommands in their order, each on its shortest word: the word
// reaches the subcommand's own checks (the conversion's begin and end,
// which have none, answer without error).
TEST_F(ConvoxEditing, GdsSubcommandsAreToldApartInOrder) {
  // Each entry holds a word and the message that shows which subcommand took it. The table's order
  // is the order of the calls and of the search below. The five words at the end are one letter or
  // more too short and must fall through to the general message.
  struct Case {
    const char *words, *message;
  } cases[] = {
      {"create -replace", "No structure name supplied."},
      {"delete", "Wrong # of options to icgds delete command."},
      {"exists", "wrong number of arguments to icgds exists command."},
      {"extract", "struct name not specified in icgds extract command."},
      {"convert", "struct name not specified in icgds extract command."},
      {"find", "Not enough arguments to the icgds find command."},
      {"flat", "Wrong number of arguments for icgds flatten_labels command."},
      {"add X", "Wrong number of arguments for icgds add command."},
      {"lookup", "wrong number of layer given to icgds lookup command."},
      {"mcr", "Structure name not specified."},
      {"modify", "Unknown option to the icgds modify command."},
      {"obj", "Not enough arguments to the icgds object command."},
      {"rename", "Wrong number of arguments for rename command."},
      {"dump", "Structure name not specified."},
      {"pars", "Not enough arguments to the icgds parse command."},
      {"prer", "Wrong number of arguments to icgds prerouting command"},
      {"reorigin", "Wrong number of arguments to icgds reorigin command"},
      {"merge_layers", "Not enough arguments to icgds merge_layer command."},
      {"translate", "Wrong number of arguments to icgds translate command"},
      {"inst", "Wrong number of arguments to icgds instance command"},
      {"label", "Wrong number of arguments to icgds label command"},
      {"short", "Wrong number of arguments to icgds shortchecker command"},
      {"sort", "Wrong number of arguments to icgds sort command"},
      // Words short of their match, or of no subcommand.
      {"beg", "Unknown option to icgds command."},
      {"fla", "Unknown option to icgds command."},
      {"ob", "Unknown option to icgds command."},
      {"reor", "Unknown option to icgds command."},
      {"shor", "Unknown option to icgds command."},
  };
  std::string text = "puts \"conversion [catch {icgds begin}][catch {icgds end}]\"\n";
  for (const Case &c : cases) text += std::string("catch {icgds ") + c.words + "}\n";
  text += "puts \"list [icgds list] [icgds number]\"\nputs \"prop [icgds property]\"\n"
          "puts \"pre [icgds preprocess_cmd {puts hi}] [icgds prep]\"\n";
  auto r = script(text, "demo");
  std::string log = r.out + r.err;
  // The search goes on from one past the last hit, so the messages must appear in the order of the
  // table, and a text used twice, as for extract and convert, must be printed twice. When a
  // message is missing the position stays put, and the later cases are still judged on their own.
  size_t at = 0;
  for (const Case &c : cases) {
    size_t found = log.find(std::string("ERROR[icgds]:") + c.message, at);
    EXPECT_NE(found, std::string::npos) << c.words;
    if (found != std::string::npos) at = found + 1;
  }
  EXPECT_EQ(answer(r.out, "conversion"), "00");
  // The first command sets the text and answers it; the second reads it back through the shortened
  // word prep.
  EXPECT_THAT(answer(r.out, "pre"), HasSubstr("{puts hi} {puts hi}"));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("icgds property")));
}

// Structures are made, filled, checked and written; a bad point list
// leaves the structure as it was, the odd count told before the short one.
TEST_F(ConvoxEditing, GdsStructuresAreEditedAndWritten) {
  if (ztest::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed (scripts/bootstrap --peers)";
  // In an added shape the numbers after the braces are its points: three of them are odd, and two
  // are even but fewer than four. The entry with 12 in second place is a text and fails when its
  // position is left out. The three failures stand between two dumps of X, and the valid text is
  // added after the comparison.
  auto r = script("icread_lef " + kTechLef +
                      "\nicgds create X\nicgds add X {1:0 0 {} 0 0 0 10 10 10 10 0}\nset before [icgds dump X]\n"
                      "puts \"odd [catch {icgds add X {1:0 0 {} 0 0 0}}]\"\n"
                      "puts \"short [catch {icgds add X {1:0 0 {} 0 0}}]\"\n"
                      "puts \"text [catch {icgds add X {1:0 12 hi}}]\"\n"
                      "puts \"same [expr {$before eq [icgds dump X]}]\"\n"
                      "icgds add X {11:0 12 pinA 5 5}\nicgds create Y\nicgds add Y {X 10 {} 20 0 0 90}\n"
                      "puts \"list [icgds list] [icgds number] [icgds exists X] [icgds exists Z]\"\n"
                      "puts \"t [icgds translate 0 0 1 90 10 20] [icgds translate 0 0 0 0 1 2 -user]\"\n"
                      "puts \"p [icgds parse 5:3] [icgds lookup 5:3 -colon_style]\"\n"
                      "puts \"ren [catch {icgds rename X Y}] [icgds exists X]\"\n"
                      "puts \"del [catch {icgds delete Q}]\"\n"
                      "puts \"find [llength [icgds find X]]\"\n"
                      "icwrite_gds2 -struct Y x.gds\n",
                  "demo");
  EXPECT_EQ(answer(r.out, "odd"), "1");
  EXPECT_EQ(answer(r.out, "short"), "1");
  EXPECT_EQ(answer(r.out, "text"), "1");
  // The dumps are compared as text, so a shape added in part before its error was noticed would
  // show up here.
  EXPECT_EQ(answer(r.out, "same"), "1");
  std::string log = r.out + r.err;
  EXPECT_THAT(log, HasSubstr("ERROR[icgds]:Improperly specified coordinates: 3"));
  EXPECT_THAT(log, HasSubstr("ERROR[icgds]:Insufficent number of coordinates given.  Must be at least 4."));
  EXPECT_THAT(log, HasSubstr("ERROR[icgds]:Incorrect number arguments given to text type."));
  EXPECT_EQ(answer(r.out, "list"), "X Y 2 1 0");
  // The point (10, 20) is first reflected to (10, -20), then turned by 90 degrees to (20, 10). In
  // the second call nothing is reflected or turned, so (1, 2) comes back with orientation 0.
  EXPECT_EQ(answer(r.out, "t"), "20 10 5 1 2 0");  // reflection then 90 degrees: FW
  EXPECT_EQ(answer(r.out, "p"), "5 3 5:3");
  // The new name is taken, so the rename fails with 1, and the second 1 shows that X still goes by
  // its old name.
  EXPECT_EQ(answer(r.out, "ren"), "1 1");
  EXPECT_THAT(log, HasSubstr("Structure named:Y already exists."));
  EXPECT_EQ(answer(r.out, "del"), "1");
  EXPECT_THAT(log, HasSubstr("Could not find structure name:Q"));
  EXPECT_EQ(answer(r.out, "find"), "2");
  ASSERT_TRUE(exists("x.gds")) << log;
  auto k = klayout("gds_cells.py", {"gds=x.gds"});
  // Only Y was named for writing; X comes along because Y holds an instance of it. The two shapes
  // of X are the rectangle and the text, so none of the refused additions got into the file. The
  // whole output is compared, and a further cell would fail the test.
  EXPECT_EQ(k.out, "cell X shapes 2\ncell Y shapes 0 instances 1\n") << k.err;
}

// ---------------------------------------------------------------- routing output

// The routing as GDS2: KLayout reads the routed structure; an unopenable
// path fails the command and the session goes on; the CIF writer follows.
TEST_F(ConvoxEditing, RoutingWrittenAsGdsAndUnopenablePathsFail) {
  if (ztest::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed (scripts/bootstrap --peers)";
  // The two definitions give metal1 and metal2 their GDS layer numbers before the writer needs
  // them. The unknown option stands ahead of the file name on purpose: it has to be reported
  // without keeping the file from being written.
  auto r = script(read_gcd() + "icgds_define LAYER 11:0 metal1 horizontal metal\n"
                               "icgds_define LAYER 12:0 metal2 vertical metal\n"
                               "icwrite_routing_gds -vert -bogus routed.gds\n"
                               "puts \"bad [catch {icwrite_routing_gds /nonexistent/dir/r.gds}]\"\n"
                               "puts \"cif [catch {icwrite_routing_cif r.cif}]\"\nputs after\n");
  ASSERT_TRUE(exists("routed.gds")) << r.out << r.err;
  EXPECT_THAT(r.out + r.err, HasSubstr("ERROR[icwrite_routing_gds]:Unknown option:-bogus"));
  EXPECT_EQ(answer(r.out, "bad"), "1");
  EXPECT_EQ(answer(r.out, "cif"), "0");
  EXPECT_THAT(r.out + r.err, HasSubstr("[icwrite_routing_cif]:r.cif written."));
  EXPECT_THAT(r.out, HasSubstr("after\n"));
  auto k = klayout("gds_cells.py", {"gds=routed.gds"});
  // Neither count may begin with 0, so the file must hold real shapes and at least one instance.
  // An empty but readable structure would not pass.
  EXPECT_THAT(k.out, testing::ContainsRegex("^cell \\w+ shapes [1-9][0-9]* instances [1-9]")) << k.out << k.err;
}

// With nothing routed the writer warns and returns normally. It must not leave an empty file named
// after the design, which is what the last check looks for.
TEST_F(ConvoxEditing, RoutingWritersWithoutRoutingWarn) {
  auto r = script("puts \"gds [catch {icwrite_routing_gds}]\"\n", "demo");
  EXPECT_EQ(answer(r.out, "gds"), "0");
  EXPECT_THAT(r.out + r.err, HasSubstr("No routing information present."));
  EXPECT_FALSE(exists("demo.gds"));
}

// ---------------------------------------------------------------- icgeometry

TEST_F(ConvoxEditing, GeometryBustOrientAndObjectNames) {
  // Each object becomes a command with the next number: routing is 1, the model 2, the bloated
  // copy 3 and the merged one 4. The failing model NOSUCH runs before them and uses up no number.
  // The area query works in raw units: at 400 a micron, 99 and 101 are 0.2475 and 0.2525, which is
  // why its third decimal is matched loosely.
  auto r = small("puts \"bust [icgeometry bust {0 0 0 10 10 10 10 0}]\"\n"
                 "puts \"ell [icgeometry bust {0 0 0 10 5 10 5 5 10 5 10 0}]\"\n"
                 "foreach c {{bust {0 0 1}} {bust {0 0}} {bust {a b c d}} {enumerate metal1} {frob} "
                 "{orient INV_X1 8 {0 0}} {orient INV_X1 0 {0 0 1}} {model NOSUCH}} "
                 "{puts \"err $c => [catch {icgeometry {*}$c}]\"}\n"
                 "set r [icgeometry routing]\nset m [icgeometry model INV_X1]\nputs \"names $r $m\"\n"
                 "puts \"layers [$m layers -number] [$m layers -present]\"\n"
                 "puts \"pins [$m enumerate metal1]\"\n"
                 "set b [$m bloat {metal1 0.01 0.02}]\nputs \"grown [lindex [$b enumerate metal1] 0]\"\n"
                 "set g [$m merge metal1 metal2]\nputs \"merged [$g layers -number]\"\n"
                 "puts \"area [$m enumerate metal1 -raw -truncate -area {100 200 100 50}]\"\n"
                 "puts \"orient [icgeometry orient INV_X1 4 {0 0}]\"\n"
                 "$b free\nputs \"after [lsort [info commands icgeometry?]]\"\n");
  EXPECT_EQ(answer(r.out, "bust"), "{0 0 10 10}");
  // The outline is an L, 10 wide below y = 5 and 5 wide above it. Cutting at y = 5 gives these two
  // strips; a vertical cut at x = 5 would give other rectangles of the same area.
  EXPECT_EQ(answer(r.out, "ell"), "{0 0 10 5} {0 5 5 10}");  // cut into horizontal strips
  for (const char *c : {"bust {0 0 1}", "bust {0 0}", "bust {a b c d}", "enumerate metal1", "frob",
                        "orient INV_X1 8 {0 0}", "orient INV_X1 0 {0 0 1}", "model NOSUCH"})
    EXPECT_EQ(answer(r.out, std::string("err ") + c + " =>"), "1") << c;
  std::string log = r.out + r.err;
  EXPECT_THAT(log, HasSubstr("Number of points specified must be even."));
  EXPECT_THAT(log, HasSubstr("Insufficent number of points given.  Must be at least 4."));
  EXPECT_THAT(log, HasSubstr("Not a valid object database."));
  EXPECT_THAT(log, HasSubstr("Orient out of bounds [0..7]: 8"));
  EXPECT_EQ(answer(r.out, "names"), "icgeometry1 icgeometry2");
  EXPECT_THAT(answer(r.out, "layers"), HasSubstr("metal1"));
  EXPECT_THAT(answer(r.out, "pins"), HasSubstr("{PIN "));
  // A merge puts its result on a single layer with the number 1, whatever layers went in. The
  // comparison with KLayout below relies on this when it asks merged objects for layer 1.
  EXPECT_EQ(answer(r.out, "merged"), "1");
  // The area {100 200 100 50} raw (400 units a micron): ordered, widened to
  // 99 50 101 200 and the tiles cut to it.
  EXPECT_THAT(answer(r.out, "area"), testing::MatchesRegex("(\\{[A-Z]+ 0\\.2[45][0-9] 0\\.125 0\\.2[45][0-9] 0\\.500\\} ?)+"));
  // Freeing the bloated copy removes its command, number 3, and leaves the merged object made from
  // the model intact. The pattern asks for exactly one character after the name, so the command
  // icgeometry itself is not listed.
  EXPECT_EQ(answer(r.out, "after"), "icgeometry1 icgeometry2 icgeometry4");
}

// Merging and growing gcd's metal, and merging the grown copy, give
// KLayout's own merge and sizing of the same routing, polygon for polygon.
TEST_F(ConvoxEditing, GcdMetalMergedAndBloatedAgreesWithKlayout) {
  if (ztest::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed (scripts/bootstrap --peers)";
  // The Tcl procedure drops the first word of each tile and writes the four coordinates, one tile
  // a line. Merged objects are asked for layer 1, bloated ones for the metal's own name. One
  // amount grows a layer alike in x and y; two amounts give x and y apart, as for metal3.
  auto r = script(read_gcd() +
                  "icwrite_def -routing a.def\n"
                  "proc dump {obj layer file} {\n"
                  "  set f [open $file w]\n"
                  "  foreach t [$obj enumerate $layer] { puts $f [lrange $t 1 4] }\n"
                  "  close $f\n"
                  "}\n"
                  "set r [icgeometry routing]\n"
                  "dump [$r merge metal2] 1 merge2.txt\n"
                  "dump [$r merge metal1 -max_vert] 1 merge1.txt\n"
                  "set b [$r bloat {metal2 0.01} {metal3 0.02 0.005}]\n"
                  "dump $b metal2 bloat2.txt\ndump $b metal3 bloat3.txt\n"
                  "dump [$b merge metal3] 1 bloatmerge3.txt\n");
  ASSERT_TRUE(exists("bloatmerge3.txt")) << r.out << r.err;
  // A null growth means that the tiles are compared with the plain merge. Both amounts are set or
  // both are null, since only dx is tested before the two are passed on. The amounts must agree
  // with those in the script above.
  struct Case {
    const char *layer, *rects, *dx, *dy;
  } cases[] = {{"metal2", "merge2.txt", nullptr, nullptr},
               {"metal1", "merge1.txt", nullptr, nullptr},
               {"metal2", "bloat2.txt", "0.01", "0.01"},
               {"metal3", "bloat3.txt", "0.02", "0.005"},
               {"metal3", "bloatmerge3.txt", "0.02", "0.005"}};
  // The four comparisons.
  std::vector<ztest::KlayoutRun> runs;
  // All runs are collected first and handed over together. The loop after them pairs result i with
  // case i, so the runs must be added in the order of the table.
  for (const Case &c : cases) {
    runs.push_back({kScripts + "geometry_klayout.py",
                    {{"lefs", kTechLef + "," + kCellLef}, {"design", "a.def"}, {"layer", c.layer}, {"rects", c.rects}}});
    if (c.dx) runs.back().vars.insert(runs.back().vars.end(), {{"dx", c.dx}, {"dy", c.dy}});
  }
  const std::vector<ztest::RunResult> judged =
      ztest::klayout_runs(ztest::installed("klayout"), runs, dir.path());
  for (size_t i = 0; i < judged.size(); ++i) {
    const ztest::RunResult &k = judged[i];
    EXPECT_THAT(k.out, HasSubstr("xor 0\n")) << cases[i].rects << "\n" << k.out << k.err;
    // Two empty layers would also differ by nothing. Requiring a count other than 0 makes sure
    // that there was something to compare.
    EXPECT_THAT(k.out, Not(HasSubstr("rects 0\n"))) << cases[i].rects;
  }
}

// ---------------------------------------------------------------- icrow

// The rows listed are the DEF's ROW statements: origin, DO count times the
// step and the site height.
TEST_F(ConvoxEditing, RowListEqualsTheDefRows) {
  // Joining the list with newlines puts each row on a line of its own, without Tcl's braces, so
  // the file can be compared line by line.
  auto r = script(read_gcd() + "set f [open rows.txt w]\nputs $f [join [icrow list] \\n]\nclose $f\n");
  std::string def = ztest::read_file(kGcdDef);
  std::regex row("ROW \\S+ \\S+ (\\d+) (\\d+) (\\w+) DO (\\d+) BY 1 STEP (\\d+) 0 ;");
  std::vector<std::string> expected;
  for (auto it = std::sregex_iterator(def.begin(), def.end(), row); it != std::sregex_iterator(); ++it) {
    // The DEF counts 2000 units to the micron. A row at x 2280 with 60 sites of 380 would start at
    // 1.140 and end at 1.140 + 11.400 = 12.540. The height of 1.4 is that of the Nangate site and
    // is not in the ROW statement.
    double x = std::stod((*it)[1]) / 2000, y = std::stod((*it)[2]) / 2000;
    double length = std::stod((*it)[4]) * std::stod((*it)[5]) / 2000;
    char text[160];
    snprintf(text, sizeof text, "ROW %.3f %.3f %.3f %.3f%s", x, y, x + length, y + 1.4,
             (*it)[3] == "FS" ? " MIRROR" : "");
    expected.push_back(text);
  }
  // A ROW statement in a form the pattern does not know would be left out of the expected list.
  // The fixed count catches that before the rows are compared.
  ASSERT_EQ(expected.size(), 21u);
  auto listed = lines_with(file("rows.txt"), "ROW");
  // The listing opens with a line that gives the number of rows, so it has one line more than
  // there are rows, and row i is found at i + 1.
  ASSERT_EQ(listed.size(), expected.size() + 1) << file("rows.txt");
  EXPECT_EQ(listed[0], "ROWS 21");
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string l = listed[i + 1];
    // Trailing zeros are not printed: 1.400 reads 1.4 and 14.000 reads 14.
    auto norm = [](std::string s) {
      // The inner replacement cuts the zeros at the end of a fraction, so 1.400 becomes 1.4 and
      // 14.000 becomes 14 with its point left over. The outer one removes a point that stands
      // before a blank or the end. Zeros within a fraction stay: 1.050 becomes 1.05.
      return std::regex_replace(std::regex_replace(s, std::regex("(\\.\\d*?)0+\\b"), "$1"), std::regex("\\.( |$)"), "$1");
    };
    // The class and what follows it are cut off because the expected text, built from the DEF, has
    // no such part. Both sides go through the same shortening.
    EXPECT_EQ(norm(l.substr(0, l.find(" CLASS"))), norm(expected[i])) << i;
  }
}

// Rows are counted from 1, and the small design has two. The calls in the loop must all fail and
// leave the rows alone, because the later answers build on the two rows being as they were read.
// With -vert the height of a row is its extent in x, so the box 0.0001 wide is refused.
TEST_F(ConvoxEditing, RowWordsAndOptions) {
  auto r = small("foreach c {{number 0} {number 3} {add {10 0 0 5}} {add {0 5 10 0}} {add {1 2 3}} {add} {rect 1 -vert {0 0 0.0001 100}} "
                 "{rect 1 -vert} {len_fixed 1} {mirror 9} {options 1 -frob} {options 1 -align middle} {frob}} "
                 "{puts \"err $c => [catch {icrow {*}$c}]\"}\n"
                 "puts \"opt [icrow options 2 -class 3 -mirror]\"\nputs \"opt1 [icrow options 1 -len_fixed -ignore_length -vert -novert]\"\n"
                 "puts \"mir [icrow mirror 1] [icrow mirror 1 on] [icrow mirror 1 on] [icrow mirror 1 off]\"\n"
                 "puts \"ins [icrow instances 1]\"\nputs \"sep [icrow rowsep]\"\n"
                 "puts \"add [icrow add {0 20 10 21.4}] [icrow number]\"\n"
                 "puts \"rect [icrow rect 3 {0 30 20 31.4}]\"\nicrow align\nputs \"aligned [lindex [icrow list] 1]\"\n"
                 "puts \"del [icrow delete 3] [icrow number]\"\nicrow delete all\nputs \"empty [icrow list] [icrow number]\"\n"
                 "puts \"none [catch {icrow rowsep}]\"\n");
  for (const char *c : {"number 0", "number 3", "add {10 0 0 5}", "add {0 5 10 0}", "add {1 2 3}", "add",
                        "rect 1 -vert {0 0 0.0001 100}", "rect 1 -vert", "len_fixed 1", "mirror 9", "options 1 -frob",
                        "options 1 -align middle", "frob"})
    EXPECT_EQ(answer(r.out, std::string("err ") + c + " =>"), "1") << c;
  std::string log = r.out + r.err;
  for (const char *text :
       {"ERROR[number_rows]:Invalid number of rows:0", "row x coordinates reversed.", "row y coordinates reversed.",
        "rectangle needs 4 coordinates.", "No enough arguments to the icrow add command.",
        "block height is less than 1 for row", "No rectangle furnished to icrow rect command.",
        "Unknown option:len_fixed.", "row:9 is out of bounds (1..2)", "Unknown option to the icrow options command:-frob.",
        "Unknown alignment type:middle"})
    EXPECT_THAT(log, HasSubstr(text)) << text;
  // The options are answered in a fixed order and not as they were given, so -mirror comes before
  // -class. In the next answer -novert cancels the -vert before it, and the class is printed
  // though it was not set.
  EXPECT_EQ(answer(r.out, "opt"), "-mirror -class 3");
  EXPECT_EQ(answer(r.out, "opt1"), "-len_fixed -ignore_length -class 0");
  // The first call only asks. Saying on twice gives 1 both times, so the word sets the state and
  // does not toggle it.
  EXPECT_EQ(answer(r.out, "mir"), "0 1 1 0");
  // Row 1 is the lower row, where o0 to o7 are placed; the scan cells stand in row 2 and must not
  // be listed.
  EXPECT_EQ(answer(r.out, "ins"), "o0 o1 o2 o3 o4 o5 o6 o7");
  EXPECT_EQ(answer(r.out, "sep"), "0.00");  // the rows abut
  // Adding a row answers nothing, so a blank and the new count remain. This third row is the one
  // that is changed and deleted below.
  EXPECT_EQ(answer(r.out, "add"), " 3");
  EXPECT_EQ(answer(r.out, "rect"), "ROW 0 30 20 31.400 CLASS 0");
  // Row 1 ended at 12.540 and now reaches 20, the right edge given to row 3 just before, while its
  // left edge stays at 1.140. Element 1 of the list is row 1 because element 0 holds the count.
  EXPECT_THAT(answer(r.out, "aligned"), HasSubstr("ROW 1.140 1.400 20 2.800"));
  EXPECT_EQ(answer(r.out, "del"), "1 2");
  // With no rows left the list is wholly empty, without even the line for the count. The distance
  // between rows is then an error, as the next check shows.
  EXPECT_EQ(answer(r.out, "empty"), " 0");
  EXPECT_EQ(answer(r.out, "none"), "1");
}

// ---------------------------------------------------------------- icscanpath

// Definitions are ordered by input model, then pin, longest first; the
// chain is found through a buffer by a complex definition and recorded from
// its end back to its start.
TEST_F(ConvoxEditing, ScanPathDefinitionsAndDiscovery) {
  // The order of the calls matters. The first findpairs must fail, as no scan inputs and outputs
  // have been named yet; it works after scanin and scanout. The definitions must exist before a
  // chain is discovered, and the failing discoveries come before the one that succeeds, so that
  // the list holds a single chain.
  auto r = small("puts \"pairs [icscanpath scanpair {SDFF_X1 SI} {SDFF_X1 Q}]\"\n"
                 "puts \"defs [icscanpath complex {{BUF_X1 A} {BUF_X1 Z}}]\"\n"
                 "puts \"long [icscanpath complex {{SDFF_X1 SI} {SDFF_X1 Q} {BUF_X1 A} {BUF_X1 Z}}]\"\n"
                 "puts \"nopairs [catch {icscanpath findpairs}]\"\n"
                 "puts \"in [icscanpath scanin {SI}]\"\nputs \"out [icscanpath scanout {SDFF_X1 Q}]\"\n"
                 "puts \"find [icscanpath findpairs]\"\n"
                 "foreach c {{complex {{a b} {c d} {e f}}} {complex {{NOSUCH A} {BUF_X1 Z}}} "
                 "{scanpair {SDFF_X1 SI} {SDFF_X1 NOPIN}} {discover {si port}} {discover {x y} {so port}} "
                 "{discover {si} {so port}} {discover {si port} {so port} -frob} {disc}} "
                 "{puts \"err $c => [catch {icscanpath {*}$c}]\"}\n"
                 "puts \"chain [icscanpath disc {si port} {so port}]\"\nputs \"list [icscanpath list]\"\n"
                 "puts \"lost [icscanpath discover {f3 SI} {f1 Q}]\"\n");
  EXPECT_EQ(answer(r.out, "pairs"), "{{SDFF_X1 SI} {SDFF_X1 Q}}");
  // The flip-flop pair was defined first, yet the buffer is listed ahead of it: the order goes by
  // the model's name and not by the time of definition.
  EXPECT_EQ(answer(r.out, "defs"), "{{BUF_X1 A} {BUF_X1 Z}} {{SDFF_X1 SI} {SDFF_X1 Q}}");
  // Two definitions now start at the same pin, SDFF_X1 SI. The one with four pins comes before the
  // one with two, and discovery depends on that to try the longer match first.
  EXPECT_EQ(answer(r.out, "long"),
            "{{BUF_X1 A} {BUF_X1 Z}} {{SDFF_X1 SI} {SDFF_X1 Q} {BUF_X1 A} {BUF_X1 Z}} {{SDFF_X1 SI} {SDFF_X1 Q}}");
  EXPECT_EQ(answer(r.out, "nopairs"), "1");
  EXPECT_THAT(answer(r.out, "in"), HasSubstr("{SDFF_X1 SI}"));
  EXPECT_EQ(answer(r.out, "find"), "{{SDFF_X1 SI} {SDFF_X1 Q}}");
  for (const char *c : {"complex {{a b} {c d} {e f}}", "complex {{NOSUCH A} {BUF_X1 Z}}",
                        "scanpair {SDFF_X1 SI} {SDFF_X1 NOPIN}", "discover {si port}", "discover {x y} {so port}",
                        "discover {si} {so port}", "discover {si port} {so port} -frob", "disc"})
    EXPECT_EQ(answer(r.out, std::string("err ") + c + " =>"), "1") << c;
  std::string log = r.out + r.err;
  for (const char *text : {"The number of complex pins must be even.", "Model:NOSUCH not found.",
                           "Could not find model pin:NOPIN in model:SDFF_X1",
                           "Wrong number of arguments to the icscanpath discover command.",
                           "Could not find pin (x y) in netlist.",
                           "Improperly specified start pin to the icscanpath discover command.",
                           "Unknown option:-frob"})
    EXPECT_THAT(log, HasSubstr(text)) << text;
  // The longest definition first: f2 and the buffer are one object of the chain.
  const std::string chain = "{{si port} {so port}} {{{f3 SI} {f3 Q}} {{f2 SI} {b1 Z}} {{f1 SI} {f1 Q}}}";
  // From si the path enters f1. Its output leads to another flip-flop and not to a buffer, so the
  // long definition fails and the short one is taken. The output of f2 leads to b1, which fits the
  // long one, so the object runs from f2 SI to b1 Z. Last is f3, whose output reaches the port.
  // Recorded from the end, f3 stands first.
  EXPECT_EQ(answer(r.out, "chain"), chain);
  // The additional braces make a list with one element, the chain found. The discoveries that
  // failed before it have left no entry.
  EXPECT_EQ(answer(r.out, "list"), "{" + chain + "}");
  // The search follows signals from input to output. From f3 it arrives at the port so, and f1
  // lies behind it in the chain, so the wanted end cannot be reached and f3 SI is the last point
  // reported.
  EXPECT_THAT(log, HasSubstr("did not find scan chain ending connection."));
  EXPECT_THAT(log, HasSubstr("Last scan explored : (f3 SI)"));
}

}  // namespace
