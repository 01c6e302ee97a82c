// The translator's design commands as a script meets them under convox -d:
// units, grids, boundaries, renaming through a cross-reference file, the
// design switches and queries, model pins and port groups built by hand,
// pin and net commands and the layer command, on gcd (Nangate 45) and the
// ISPD 2018 sample.
#include <cmath>
#include <map>
#include <regex>

#include "convox_fixture.h"

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Each probe line prints "<name>=<code>:<result>" with the Tcl code of the
// command, so that a table of cases runs in one translator.
constexpr char kProbeProc[] =
    "proc probe {name script} {\n"
    "  set code [catch {uplevel #0 $script} result]\n"
    "  puts \"$name=$code:$result\"\n"
    "}\n";

// Common preamble: the technology LEF comes before the cells, and the DEF last because its layers
// and cells come from the LEFs. The text ends with a line end, so probe lines or more script can
// follow directly. It is a plain char array, so one operand has to be a std::string before more
// text can be joined with +.
constexpr char kReadGcdLefDef[] =
    "icread_lef Nangate45_tech.lef\n"
    "icread_lef Nangate45_stdcell.lef\n"
    "icread_def -squareplus -exact_pads_only gcd_nangate45.def\n";

// One row of a table. The script is pasted between Tcl braces, so its own braces must balance, and
// the name may hold only letters, digits, underscores and dots, or probe_answers will not see the
// line. Scripts run at global level through uplevel #0, so a variable set in one row, such as p,
// is there in later rows.
struct ProbeCase {
  const char *name;
  const char *script;
  // The code is what Tcl's catch returns: 0 for success, 1 for an error. A command that succeeds
  // with nothing to say therefore answers "0:".
  const char *answer;  // "<code>:<result>"
};

// The probes' answers by name.
std::map<std::string, std::string> probe_answers(const std::string &out) {
  // Works on one output line at a time, so of a result that spans several lines only the first is
  // kept. When a name is printed twice the later answer replaces the earlier one, which is why
  // names within a run should differ.
  std::map<std::string, std::string> found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // Static, so the pattern is compiled once and not for each line. The name stops at the equals
    // sign, one digit is the code, and the rest may hold more colons:
    // "cap_huge=1:ERROR[icscale]:Scaling" splits into "cap_huge" and "1:ERROR[icscale]:Scaling".
    static const std::regex probe(R"(^([A-Za-z0-9_.]+)=([0-9]:.*)$)");
    std::smatch m;
    // The whole line has to match, so the translator's own messages, which are mixed into the same
    // output, are passed over.
    if (std::regex_match(line, m, probe)) found[m[1]] = m[2];
  }
  return found;
}

// Fixture that lays the Nangate 45 LEFs and the gcd DEF in the test's directory and adds the table
// runner. Tests that need other designs copy or write them on top of these.
class EditingTest : public ConvoxTest {
 protected:
  void SetUp() override {
    // The override hides the base class's set-up, so that has to be called by hand, and before the
    // files are copied.
    ConvoxTest::SetUp();
    copy_data("nangate45", {"Nangate45_tech.lef", "Nangate45_stdcell.lef", "gcd_nangate45.def"});
  }

  // Runs the cases after the preamble; every answer is checked, and the
  // messages of the run are answered.
  std::string run_cases(const std::string &preamble, const std::vector<ProbeCase> &cases) {
    // The probe procedure is defined first because the rows call it. All rows run in one
    // translator in table order, so what one row changes is seen by those after it; moving or
    // removing a row can change later answers. Commands in the preamble run outside probe, so
    // their errors are not caught by it.
    std::string text = std::string(kProbeProc) + preamble;
    // A row such as cap_read becomes the line "probe cap_read {icscale cap}". The braces keep Tcl
    // from substituting variables or brackets until probe runs the script.
    for (const ProbeCase &c : cases) text += std::string("probe ") + c.name + " {" + c.script + "}\n";
    auto r = script(text);
    // Not const, because the lookup by operator[] below inserts an empty string for a probe that
    // printed nothing. An empty string equals no expected answer, so a missing line shows up as an
    // ordinary mismatch.
    auto got = probe_answers(r.out);
    // EXPECT lets one run report all the rows that differ. ASSERT would not compile here, since it
    // returns without a value and this function returns a string.
    for (const ProbeCase &c : cases) EXPECT_EQ(got[c.name], c.answer) << c.name << ": " << c.script;
    // Callers search messages without caring which stream carried them. The two streams are joined
    // one after the other, so positions in this text do not tell the order in time, and a text
    // sent to both streams is found twice.
    return r.out + r.err;
  }
};

std::vector<double> numbers_in(const std::string &text) {
  std::vector<double> v;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    char *end;
    double d = strtod(w.c_str(), &end);
    // strtod leaves end at the start of the word when it could convert nothing; that, and not a
    // zero result, marks a word that is no number, so a real 0 is kept.
    if (end != w.c_str()) v.push_back(d);
  }
  return v;
}

}  // namespace

TEST_F(EditingTest, ScaleTextsCarryTheirPrefixesAndUnreasonableValuesChangeNothing) {
  // Row order matters: cap sets 1e-12, four values are then refused, and cap_kept must still read
  // 1e-12. The rows also show that options may be shortened and written in capitals. For the
  // rounding rows the grid is 0.005, and 0.0071 / 0.005 = 1.42, so rounding up gives two steps,
  // 0.010, and rounding down one step, 0.005.
  std::string log = run_cases(kReadGcdLefDef, {
      // The ends of the range are taken.
      {"cap_top", "icscale capacitance 1e30", "0:1.000e+30"},
      {"cap_bottom", "icscale capacitance 1e-30", "0:1.000e-30"},
      {"cap", "icscale capacitance 1e-12", "0:1.000e-12"},
      {"cap_read", "icscale cap", "0:1.000e-12"},
      {"cap_huge", "icscale capacitance 1e31", "1:ERROR[icscale]:Scaling value of capacitance is unreasonable:1e31"},
      // Values past 1e80, whose text would be "(inf)", and words that are no
      // number are refused by the same range check.
      {"cap_inf", "icscale capacitance inf", "1:ERROR[icscale]:Scaling value of capacitance is unreasonable:inf"},
      {"cap_nan", "icscale capacitance nan", "1:ERROR[icscale]:Scaling value of capacitance is unreasonable:nan"},
      {"cap_ninf", "icscale capacitance -1e81", "1:ERROR[icscale]:Scaling value of capacitance is unreasonable:-1e81"},
      {"cap_kept", "icscale CAP", "0:1.000e-12"},
      {"delay_ns", "icscale delay 2.5e-9", "0:2.500e-09"},
      {"delay_fs", "icscale del 1e-15", "0:1.000e-15"},
      {"delay_us", "icscale del 3e-6", "0:3.000e-06"},
      {"delay_ms", "icscale del 0.004", "0:4.000e-03"},
      {"res_k", "icscale resistance 4700", "0:4.700e+03"},
      {"res_M", "icscale res 2e6", "0:2.000e+06"},
      {"res_G", "icscale res 3e9", "0:3.000e+09"},
      {"res_plain", "icscale res 5", "0:5.000e+00"},
      {"res_tiny", "icscale res 1e-31", "1:ERROR[icscale]:Scaling value of resistance is unreasonable:1e-31"},
      {"precision", "icscale precision 1e-12", "0:1.000e-12"},
      {"grid", "icscale manufacturing_grid", "0:5.0000e-03"},
      {"grid_up", "icscale man round_up 0.0071", "0:0.010"},
      {"grid_down", "icscale man round_down 0.0071", "0:0.005"},
      {"grid_mode", "icscale man sideways 1", "1:ERROR[icscale]:Unknown rounding mode to icscale manufacturing_grid:sideways"},
      {"grid_negative", "icscale man -1", "1:ERROR[scale]:Invalid manufacturing grid:-1"},
      {"length", "icscale length 100 2", "0:100.00 2"},
      {"length_read", "icscale len", "0:100.00 2"},
      {"length_small", "icscale length 0.000001", "1:ERROR[scale]:Invalid scale:0.000001"},
      {"unknown", "icscale volume", "1:ERROR[icscale]:Unknown option:volume"},
  });
  // The command's result is the bare number, while the message picks a unit prefix: 2.5e-9 is
  // answered as 2.500e-09 and reported as 2.50 ns, and 4700 as 4.70 kohms. The table checks the
  // first form and this loop the second.
  for (const char *text : {"Scale capacitance set to (1.00 pF)", "Scale delay set to (2.50 ns)",
                           "Scale delay set to (1.00 fs)", "Scale delay set to (3.00 us)",
                           "Scale delay set to (4.00 ms)", "Scale resistance set to (4.70 kohms)",
                           "Scale resistance set to (2.00 Mohms)", "Scale resistance set to (3.00 Gohms)",
                           "Scale resistance set to (5.00 ohms)", "Scale precision set to (1.00 ps)",
                           "Scale set to 100 2"})
    EXPECT_THAT(log, HasSubstr(text));
  // Giga is the largest prefix, so the number itself grows beyond it: 1e30 / 1e9 = 1e21, a one
  // with 21 zeros.
  EXPECT_THAT(log, HasSubstr("Scale capacitance set to (1000000000000000000000.00 GF)"));  // 1e30
  // Femto is the smallest prefix: 1e-30 / 1e-15 = 1e-15, which two decimals show as 0.00. The
  // value itself is kept, as the cap_bottom row shows.
  EXPECT_THAT(log, HasSubstr("Scale capacitance set to (0.00 fF)"));                       // 1e-30
  // 1e31 would read as 1e22 GF. Its absence shows that the range is checked before anything is
  // reported.
  EXPECT_THAT(log, Not(HasSubstr("Scale capacitance set to (10000000000000000000000.00 GF)")));  // 1e31
  // Every value that would read "(inf)" or "(ninf)" lies outside the range.
  EXPECT_THAT(log, Not(HasSubstr("inf)")));
}

TEST_F(EditingTest, GridLayersGiveTheTracksOfTheDefAndTheListRaisesNegativeOffsets) {
  // The list is printed before metal2 is changed, so the GRID lines still show what the DEF gave.
  // Index 1 of the list is metal2, the second routing layer. The failing commands are caught, so
  // that one error does not keep the later lines from running.
  std::string text = std::string(kReadGcdLefDef) +
                     "foreach e [icgrid list] { puts \"GRID $e\" }\n"
                     "icgrid layer metal2 {0.5 -0.075 0.5 0}\n"
                     "puts \"SET [icgrid layer metal2]\"\n"
                     "puts \"LISTED [lindex [icgrid list] 1]\"\n"
                     "catch {icgrid layer via1} e; puts \"CUT $e\"\n"
                     "catch {icgrid extract} e; puts \"EXTRACT $e\"\n"
                     "catch {icgrid wobble} e; puts \"WOBBLE $e\"\n";
  auto r = script(text);
  // Every routing layer's grid is its TRACKS statements: X start and step
  // give the x offset and pitch, Y the y ones (DEF units of 2000 a micron).
  std::map<std::string, std::vector<double>> tracks;
  // The expected values are parsed here straight from the DEF text, independently of the
  // translator's own reader.
  std::istringstream def(file("gcd_nangate45.def"));
  static const std::regex track(R"(TRACKS ([XY]) (\d+) DO \d+ STEP (\d+) LAYER (\S+) ;)");
  for (std::string line; std::getline(def, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, track)) continue;
    auto &g = tracks[m[4]];
    // The X and Y statements of a layer come on separate lines. The first one met sizes the vector
    // with zeros; for the second the resize changes nothing, so the half already filled stays.
    g.resize(4);
    // Slots 0 and 1 are the x pitch and offset, 2 and 3 those of y, in the order icgrid prints
    // them. A statement with start 190 and step 380, for example, gives a pitch of 0.19 and an
    // offset of 0.095 micron.
    int k = m[1] == "X" ? 0 : 2;
    g[k] = std::stod(m[3]) / 2000, g[k + 1] = std::stod(m[2]) / 2000;
  }
  int layers = 0;
  for (const std::string &line : lines_with(r.out, "GRID ")) {
    std::istringstream in(line.substr(5));
    std::string layer;
    in >> layer;
    // Stops before the lookup below, which would otherwise create an empty vector for an unknown
    // layer and then read past its end.
    ASSERT_TRUE(tracks.count(layer)) << line;
    // Cuts off "GRID " (five characters) and the layer name, leaving just the grid's numbers.
    std::vector<double> got = numbers_in(line.substr(5 + layer.size()));
    ASSERT_EQ(got.size(), 4u) << line;
    for (int k = 0; k < 4; k++) EXPECT_NEAR(got[k], tracks[layer][k], 1e-9) << line;
    layers++;
  }
  // Without this count an empty list would pass, since the loop would have compared nothing.
  EXPECT_EQ(layers, 10);
  // -30 internal units under a pitch of 200 (400 units a micron): "layer"
  // answers the offset as set, "list" raises it to 170.
  EXPECT_THAT(r.out, HasSubstr("SET metal2 0.500 -0.075 0.500 0\n"));
  // The raised offset is 170 / 400 = 0.425 micron, which is -0.075 plus one pitch of 0.5. The y
  // offset of 0 is not negative and stays.
  EXPECT_THAT(r.out, HasSubstr("LISTED metal2 0.500 0.425 0.500 0\n"));
  EXPECT_THAT(r.out, HasSubstr("CUT ERROR[icgrid]:layer:via1 is not a routing layer.\n"));
  // Without a model in the window there are no pins to vote: nothing changes.
  EXPECT_THAT(r.out, HasSubstr("EXTRACT \n"));
  // The empty answer alone could hide a grid that was changed with just a message, so the absence
  // of any "grid:" text is checked too.
  EXPECT_THAT(r.out, Not(HasSubstr("grid:")));
  EXPECT_THAT(r.out, HasSubstr("WOBBLE ERROR[icgrid]:unknown option to icgrid command:wobble\n"));
}

// The core recomputed is the extent of the rows and the die is DIEAREA, as
// a reader outside the suite finds them in the DEF.
TEST_F(EditingTest, BoundaryCoreAndDieAreTheRowsAndTheDieAreaOfTheDef) {
  // The fixture's set-up brings only the gcd files; the ISPD sample is added for this test.
  copy_data("ispd18", {"ispd18_sample.input.lef", "ispd18_sample.input.def"});
  struct BoundaryDesign {
    const char *name;
    const char *read;
    // The DEF comes first and its LEFs after it, because the list is handed in this order to the
    // Python script as its arguments.
    std::vector<std::string> def_and_lefs;
  } designs[] = {
      {"gcd", kReadGcdLefDef, {"gcd_nangate45.def", "Nangate45_tech.lef", "Nangate45_stdcell.lef"}},
      {"ispd", "icread_lef ispd18_sample.input.lef\nicread_def -exact_pads_only ispd18_sample.input.def\n",
       {"ispd18_sample.input.def", "ispd18_sample.input.lef"}},
  };
  for (const BoundaryDesign &d : designs) {
    auto r = script(std::string(d.read) +
                        "icboundary -recompute\n"
                        "puts \"CORE [icboundary core]\"\nputs \"DIE [icboundary die]\"\n"
                        "puts \"STATE [icboundary corestate]\"\n",
                    d.name);
    // The extents are worked out a second time by a Python script from the same files, so an error
    // in the translator's reader cannot hide in the expected values.
    std::vector<std::string> argv{"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/def_extents.py"};
    for (const std::string &f : d.def_and_lefs) argv.push_back(dir.file(f));
    auto outside = ztest::run(argv);
    ASSERT_EQ(outside.status, 0) << outside.err;
    // Compares one box from both programs, each of which must print exactly one line with the
    // given label. An ASSERT inside the lambda leaves only the lambda, so a failure in the core
    // box does not keep the die box from being compared.
    auto expect_box = [&](const char *ours, const char *theirs) {
      auto mine = lines_with(r.out, ours), def = lines_with(outside.out, theirs);
      ASSERT_EQ(mine.size(), 1u) << d.name << r.err;
      ASSERT_EQ(def.size(), 1u);
      std::vector<double> a = numbers_in(mine[0]), b = numbers_in(def[0]);
      ASSERT_EQ(a.size(), 4u) << mine[0];
      // Compared as numbers with a small tolerance, because the two programs need not print the
      // same number of digits.
      for (int k = 0; k < 4; k++) EXPECT_NEAR(a[k], b[k], 1e-6) << d.name << ": " << mine[0] << " / " << def[0];
    };
    expect_box("CORE ", "rows ");
    expect_box("DIE ", "die ");
    // The state is 0 while the core has not been set by hand; the next test reads 1 after
    // "icboundary set core".
    EXPECT_THAT(r.out, HasSubstr("STATE 0\n"));
  }
}

TEST_F(EditingTest, BoundarySetChecksItsRectangleAndRecomputesTheCoreFromRowCells) {
  // A rectangle is given as x1 y1 x2 y2: {5 0 1 10} runs backwards in x, {0 5 10 1} backwards in
  // y, and three numbers make no rectangle. die_kept shows that the refused rectangles left the
  // die as the DEF gave it. core_cells then replaces the hand-set core 1 2 30 31, yet the state
  // set by the first row stays 1.
  run_cases(kReadGcdLefDef, {
      {"set", "icboundary set core {1 2 30 31}", "0:1 2 30 31"},
      {"state", "icboundary corestate", "0:1"},
      {"reversed", "icboundary set die {5 0 1 10}", "1:ERROR[iccompute_boundary]:Improperly specified x coordinates."},
      {"reversed_y", "icboundary set die {0 5 10 1}", "1:ERROR[iccompute_boundary]:Improperly specified y coordinates."},
      {"short", "icboundary set pad {0 5 10}", "1:ERROR[iccompute_boundary]:Improper area specified."},
      {"die_kept", "icboundary die", "0:0 0 32.740 32.740"},
      // The row cells' outlines: gcd's fill the rows from end to end.
      {"core_cells", "icboundary -recompute -core", "0:1.140 1.400 31.730 30.800"},
      {"state_kept", "icboundary corestate", "0:1"},
  });
}

// a.def, s.def with short names, b.def after the cross-reference: b equals
// a byte for byte, and KLayout finds s the same layout as gcd's own DEF.
TEST_F(EditingTest, RenamedDesignWritesTheSameLayoutAndRestoresByteForByte) {
  // The order of the writes is the test: a.def holds the original names, simplify shortens them
  // and records the pairs in g.xref, and s.def and s.lef are written while the short names hold.
  // The LEF has to be written then too, since s.def refers to macros and pins by their short
  // names. The crossref step then reads g.xref back to restore the names.
  auto r = script(std::string(kReadGcdLefDef) +
                  "icwrite_def -routing a.def\n"
                  "icrename simplify g.xref\n"
                  "icwrite_def -routing s.def\n"
                  "icwrite_lef -tech -site -macro s.lef\n"
                  "icrename crossref g.xref\n"
                  "icwrite_def -routing b.def\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(exists("a.def") && exists("b.def") && exists("s.def"));
  EXPECT_EQ(file("a.def"), file("b.def"));
  std::string s = file("s.def");
  // The short model name stands between blanks in the DEF and the library name is gone, so the
  // equality of a.def and b.def above cannot come from a simplify that did nothing.
  EXPECT_THAT(s, HasSubstr(" M1 "));
  EXPECT_THAT(s, Not(HasSubstr("AND2_X1")));
  std::string xref = file("g.xref");
  EXPECT_THAT(xref, HasSubstr("M1 \tAND2_X1\n"));
  EXPECT_THAT(xref, HasSubstr("P1 \tA1\n"));
  EXPECT_THAT(xref, HasSubstr("N1 \t"));
  EXPECT_THAT(xref, HasSubstr("I1 \t"));
  // KLayout runs in batch mode, and each -rd pair sets a variable for its script. The file names
  // are relative to the test's directory, which is passed as the last argument. The script also
  // gets g.xref, because objects carry different names in the two designs.
  auto k = ztest::run({"/usr/bin/klayout", "-b", "-r", std::string(TEST_SOURCE_DIR) + "/convox/physical/def_compare.py",
                       "-rd", "lefs_a=Nangate45_tech.lef,Nangate45_stdcell.lef", "-rd", "def_a=gcd_nangate45.def",
                       "-rd", "lefs_b=s.lef", "-rd", "def_b=s.def", "-rd", "xref=g.xref"},
                      {}, dir.path());
  ASSERT_EQ(k.status, 0) << k.err;
  // Checking the count as well keeps two layouts that were both read as empty from passing as
  // equal.
  EXPECT_THAT(k.out, HasSubstr("instances 734 734\n"));
  EXPECT_THAT(k.out, HasSubstr("placement same\n"));
  EXPECT_THAT(k.out, HasSubstr("designs match\n")) << k.out;
}

// The cross-reference file is written whole before any name changes: when
// it cannot be, the design keeps every name.
TEST_F(EditingTest, RenameThatCannotWriteItsFileChangesNoName) {
  // The first path lies in a folder that does not exist, the second treats a plain file as a
  // folder, and the third call has an unknown option. All three run between the two DEF writes, so
  // a name changed by any of them would make the files differ.
  auto r = script(std::string(kProbeProc) + kReadGcdLefDef +
                  "icwrite_def a.def\n"
                  "probe nowhere {icrename simplify no/such/folder/g.xref}\n"
                  "probe file {icrename simplify run.tcl/g.xref}\n"
                  "probe option {icrename shorten g.xref}\n"
                  "icwrite_def b.def\n");
  auto got = probe_answers(r.out);
  // Only the error code is compared, as the wording depends on why the file could not be opened.
  // On a probe that printed nothing, substr(0, 2) gives an empty string and the check fails
  // without throwing.
  EXPECT_EQ(got["nowhere"].substr(0, 2), "1:");
  EXPECT_EQ(got["file"].substr(0, 2), "1:");
  EXPECT_EQ(got["option"], "1:ERROR[icrename]:Invalid option:shorten");
  EXPECT_EQ(file("a.def"), file("b.def"));
}

// A cross reference that would give two instances, two nets, two pins of
// one model or two models the same name, or a net no name, is refused
// whole; names shared by pins of different models are fine.
TEST_F(EditingTest, CrossReferenceThatWouldShareANameChangesNoName) {
  // The design is simplified first, so that the files can name objects by short names such as I1
  // and N1. In late.xref two good lines come before the clash on I734, the last of gcd's 734
  // instances, so a rename done line by line would already have changed I1 and N1. Six refused
  // files lie between s.def and t.def; apart.xref is applied after t.def is written.
  auto r = script(std::string(kProbeProc) + kReadGcdLefDef +
                  "icrename simplify s.xref\n"
                  "icwrite_def s.def\n"
                  "proc xref {name text} {set f [open $name w]; puts $f $text; close $f}\n"
                  "xref insts.xref \"I1 u\\nI2 u\"\n"
                  "xref nets.xref \"N1 n\\nN2 n\"\n"
                  "xref models.xref \"M1 X\\nM2 X\"\n"
                  "xref pins.xref \"P1 X\\nP2 X\"\n"
                  "xref late.xref \"I1 u\\nN1 n\\nI734 u\"\n"
                  "probe insts {icrename crossref insts.xref}\n"
                  "probe nets {icrename crossref nets.xref}\n"
                  "probe models {icrename crossref models.xref}\n"
                  "probe pins {icrename crossref pins.xref}\n"
                  "probe late {icrename crossref late.xref}\n"
                  "xref empty.xref \"I1 u\\nN1 :7\"\n"
                  "probe empty {icrename crossref empty.xref}\n"
                  "icwrite_def t.def\n"
                  "xref apart.xref \"P1 X\\nP6 X\\nI1 u\"\n"
                  "probe apart {icrename crossref apart.xref}\n"
                  "icwrite_def u.def\n");
  auto got = probe_answers(r.out);
  const std::string refused = "1:ERROR[icrename]:The cross reference gives two objects the name ";
  EXPECT_EQ(got["insts"], refused + "u: no name changed.");
  EXPECT_EQ(got["nets"], refused + "n: no name changed.");
  EXPECT_EQ(got["models"], refused + "X: no name changed.");
  EXPECT_EQ(got["pins"], refused + "X: no name changed.");
  EXPECT_EQ(got["late"], refused + "u: no name changed.");
  // A net's group cut from nothing would leave it without a name.
  EXPECT_EQ(got["empty"], "1:ERROR[icrename]:The cross reference gives N1 no name: no name changed.");
  ASSERT_TRUE(exists("t.def")) << r.err;
  // One comparison covers all six refusals, since any name changed by one of them would still show
  // in t.def.
  EXPECT_EQ(file("s.def"), file("t.def"));
  EXPECT_EQ(got["apart"], "0:");
  // The instance has its new name while its model still has a short name starting with M, because
  // apart.xref names no model.
  EXPECT_THAT(file("u.def"), HasSubstr("\n  - u M"));
}

// Two nets that swap names through a cross reference are both found by
// their new names afterwards, and the names count as in use.
TEST_F(EditingTest, NetsSwappingNamesAreFoundByTheirNewNames) {
  // After the swap the net that was N1 answers to N2 and the other way round. The probe called
  // second therefore renames the net that was N2, and the probe called first the net that was N1.
  // N3 is tried against N2 to show that a name given by the swap is guarded like any other.
  auto r = script(std::string(kProbeProc) + kReadGcdLefDef +
                  "icrename simplify s.xref\n"
                  "set f [open swap.xref w]; puts $f \"N1 N2\\nN2 N1\"; close $f\n"
                  "probe swap {icrename crossref swap.xref}\n"
                  "probe taken {icnet rename N3 N2}\n"
                  "probe second {icnet rename N1 second}\n"
                  "probe first {icnet rename N2 first}\n"
                  "icwrite_def t.def\n");
  auto got = probe_answers(r.out);
  EXPECT_EQ(got["swap"], "0:");
  EXPECT_EQ(got["taken"], "1:ERROR[icnet]:Net name:N2 is already in use.");
  EXPECT_EQ(got["second"], "0:");
  EXPECT_EQ(got["first"], "0:");
  ASSERT_TRUE(exists("t.def")) << r.err;
  // The nets are written in their order: the first net is the one that
  // took the name N2.
  EXPECT_THAT(file("t.def"), HasSubstr("   - first\n"));
  // The refused rename left N3 with its own name.
  EXPECT_THAT(file("t.def"), HasSubstr("   - N3\n"));
  const std::string def = file("t.def");
  // If the lookup still went by the names from before the swap, the two renames would land on the
  // opposite nets and "second" would be written ahead of "first".
  EXPECT_LT(def.find("   - first\n"), def.find("   - second\n"));
}

TEST_F(EditingTest, SwitchesAndQueriesAnswerAsScriptsOfOldReleasesExpect) {
  // Several commands answer with an empty result whatever they did, so the table proves just that
  // they did not fail, and the messages checked below tell the outcome. iccheck_ports OFF and off
  // both answer "0:", and iccover_obs with an unknown layer also succeeds and complains in a
  // message alone. The align_par row follows the refused alignment, so the file also shows that
  // the earlier choice was kept.
  std::string log = run_cases(kReadGcdLefDef, {
      // Only "off" in lower case turns checking off.
      {"ports_OFF", "iccheck_ports OFF", "0:"},
      {"ports_off", "iccheck_ports off", "0:"},
      // Asking for help answers the usage and leaves checking as it was.
      {"ports_help", "iccheck_ports -help", "1:ERROR[iccheck_ports]:Wrong # of args!"},
      {"filter_help", "icinst_filter_func -help", "1:ERROR[icinst_filter_func]:Wrong # of args!"},
      {"align", "icblock_align supply_pins", "0:"},
      {"align_bad", "icblock_align middle", "1:ERROR[icblock_align_func]:Unknown alignment option:middle"},
      // The alignment reaches the parameter file, for the global router's rows.
      {"align_par", "icwrite_par out.par", "0:"},
      {"filter", "icinst_filter_func keep", "0:"},
      {"site", "icsite_type FreePDK45_38x28_10R_NP_162NW_34O", "0:STANDARD"},
      {"site_feed", "icsite_type FreePDK45_38x28_10R_NP_162NW_34O feedthrough", "0:FEEDCELL"},
      {"site_pad", "icsite_type FreePDK45_38x28_10R_NP_162NW_34O PAD", "0:PAD"},
      {"site_bad", "icsite_type FreePDK45_38x28_10R_NP_162NW_34O pad",
       "1:ERROR[site_type]:unknown site definition:pad"},
      {"site_none", "icsite_type nosite", "1:ERROR[icsite_type]:Could not find site definition:nosite"},
      {"nets_model", "icfind_model_nets NOSUCH A", "1:ERROR[model_type]:Could not find model:NOSUCH"},
      {"nets_pin", "icfind_model_nets INV_X1 Q", "1:ERROR[find_scan]:could not find model pin:Q"},
      {"nets_none", "icfind_model_nets FILLCELL_X1 A", "1:ERROR[find_scan]:could not find model pin:A"},
      {"cover", "iccover_obs metal1", "0:"},
      {"cover_bad", "iccover_obs metal99", "0:"},
      {"cover_except", "iccover_obs excepts on", "0:1"},
  });
  EXPECT_THAT(log, HasSubstr("[check_ports]:Port checking turned on.\n"));
  EXPECT_THAT(log, HasSubstr("[check_ports]:Port checking turned off.\n"));
  EXPECT_THAT(log, HasSubstr("Block alignment set to ALIGN_SUPPLY_PINS\n"));
  // The asterisk in the parameter name is escaped to be matched as itself, and the run of blanks
  // before the colon may have any length.
  EXPECT_THAT(file("out.par"), ContainsRegex("\nPEWS\\*block_alignment +: ALIGN_SUPPLY_PINS\n"));
  EXPECT_THAT(log, HasSubstr("Instance filter function set to keep\n"));
  // The usage stands on a second line, which probe_answers cannot pair with its name, so both
  // lines are looked for in the log.
  EXPECT_THAT(log, HasSubstr("ERROR[iccheck_ports]:Wrong # of args!\niccheck_ports <on|off>\n"));
  EXPECT_THAT(log, Not(HasSubstr("Instance filter function set to -help")));
  // Checking was off before the help: it is turned on once only.
  EXPECT_EQ(log.find("Port checking turned on."), log.rfind("Port checking turned on."));
  EXPECT_THAT(log, HasSubstr("ERROR[iccover_obs]:Invalid layer:metal99\n"));
}

// Each net once, preceded by a blank, in net-index order; the same nets an
// instance-by-instance walk finds.
TEST_F(EditingTest, ModelNetsComeInNetIndexOrder) {
  // The answer is trimmed before it is split, because its leading blank would give an empty first
  // name. Sorting the indices with -unique and getting the same list back proves both ascending
  // order and no repeats. The walk is made unique before the comparison, as several inverters may
  // hang on one net.
  auto r = script(std::string(kReadGcdLefDef) +
                  "set answer [icfind_model_nets INV_X1 A]\n"
                  "puts \"LEAD [string index $answer 0]\"\n"
                  "set indices {}\n"
                  "set names [split [string trim $answer] { }]\n"
                  "foreach n $names { lappend indices [icnet index [list $n]] }\n"
                  "puts \"SORTED [expr {$indices eq [lsort -integer -unique $indices]}] [llength $indices]\"\n"
                  "set walk {}\n"
                  "foreach i [icinstance tree] {\n"
                  "  set name [lindex $i 1]\n"
                  "  if {[icinstance model $name] eq \"INV_X1\"} { lappend walk [icpin net [list $name A]] }\n"
                  "}\n"
                  "puts \"SAME [expr {[lsort -unique $walk] eq [lsort $names]}]\"\n");
  // Two blanks: one from the text of the puts and one that is the first character of the answer.
  EXPECT_THAT(r.out, HasSubstr("LEAD  \n"));
  EXPECT_THAT(r.out, HasSubstr("SORTED 1 "));
  // An empty list also counts as sorted, so a length of 0 has to be ruled out.
  EXPECT_THAT(r.out, Not(HasSubstr("SORTED 1 0\n")));
  EXPECT_THAT(r.out, HasSubstr("SAME 1\n")) << r.err;
}

// Two abutting rigidly fixed cells outside the rows make one virtual row;
// a fixed cell touching a row makes none; a flipped one a mirrored row.
TEST_F(EditingTest, VirtualRowsCoverFixedCellsOutsideEveryRow) {
  // All coordinates are 2000 to the micron. ROW_0 has 20 sites of 380, so it is 7600 units or 3.8
  // microns long. u1 starts at 1140 and is 760 wide, so it ends at 1900, exactly where u2 begins.
  // u3 at (3800, 300) lies across ROW_0, and u4 stands alone, flipped by its FS orientation.
  ztest::write_file(dir.file("vr.def"),
                    "VERSION 5.8 ;\nDIVIDERCHAR \"/\" ;\nBUSBITCHARS \"[]\" ;\nDESIGN vr ;\n"
                    "UNITS DISTANCE MICRONS 2000 ;\nDIEAREA ( 0 0 ) ( 20000 20000 ) ;\n"
                    "ROW ROW_0 FreePDK45_38x28_10R_NP_162NW_34O 0 0 N DO 20 BY 1 STEP 380 0 ;\n"
                    "COMPONENTS 4 ;\n"
                    "- u1 INV_X1 + FIXED ( 1140 11200 ) N ;\n"
                    "- u2 INV_X1 + FIXED ( 1900 11200 ) N ;\n"
                    "- u3 INV_X1 + FIXED ( 3800 300 ) N ;\n"
                    "- u4 INV_X1 + FIXED ( 9500 16800 ) FS ;\n"
                    "END COMPONENTS\nNETS 0 ;\nEND NETS\nEND DESIGN\n");
  auto r = script("icread_lef Nangate45_tech.lef\nicread_lef Nangate45_stdcell.lef\nicread_def vr.def\n"
                  "icadd_virtual_rows\nicwrite_blk vr.blk\n",
                  "vr");
  ASSERT_TRUE(exists("vr.blk")) << r.err;
  std::string blk = file("vr.blk");
  // ROW_0 and two virtual rows: one shared by u1 and u2, one for u4, none for u3.
  EXPECT_THAT(blk, HasSubstr("ROWS 3\n"));
  EXPECT_THAT(blk, HasSubstr("ROW 0 0 3.800 1.400\n"));
  // 1140 / 2000 = 0.570 is the left edge of u1, and (1900 + 760) / 2000 = 1.330 the right edge of
  // u2. The row starts at 11200 / 2000 = 5.600 and is one cell height, 1.4, tall.
  EXPECT_THAT(blk, HasSubstr("ROW 0.570 5.600 1.330 7\n"));
  // 9500 / 2000 = 4.750 and 16800 / 2000 = 8.400; the width of 0.380 is that of a single INV_X1.
  EXPECT_THAT(blk, HasSubstr("ROW 4.750 8.400 5.130 9.800 MIRROR\n"));
  auto help = script("catch {icadd_virtual_rows -help} e\nputs \"HELP $e\"\n", "vr");
  EXPECT_THAT(help.out, HasSubstr("HELP ERROR[icadd_virtual_rows]:Deprecated function.\n"));
}

// Construction commands are numbered from 1 and never reuse a number; the
// pin's type words carry their trailing blank.
TEST_F(EditingTest, PinCommandsNumberOnAndAnswerTypesAndAttributes) {
  // addpin answers the name of a new Tcl command, which the first two rows keep in p and q for the
  // rows that follow. endpin removes the command, so icpin1 is gone while icpin2 remains, and the
  // next pin becomes icpin3 and not icpin1 again. Attribute words may be shortened and in either
  // case: "high" sets HIGHWAY. A blank inside the type makes Tcl print it in braces, as {OUTPUT }.
  std::string log = run_cases(kReadGcdLefDef, {
      {"first", "set p [icmodel addpin INV_X1 EXTRA]", "0:icpin1"},
      {"second", "set q [icmodel addpin BUF_X1 EXTRA2]", "0:icpin2"},
      {"attr_on", "$p attribute high on", "0:1"},
      {"attrs", "$p attribute", "0:HIGHWAY"},
      {"attr_more", "$p attribute LOGI yes", "0:1"},
      {"attrs_order", "$p attribute", "0:HIGHWAY LOGICALPINONLY"},
      {"attr_bad", "$p attribute sideways", "1:ERROR[icpin]:unknown attribute: sideways"},
      // The type replaces the whole word, attributes too.
      {"type", "$p type output", "0:{OUTPUT }"},
      {"attrs_cleared", "$p attribute", "0:"},
      {"type_read", "$p pintype", "0:{OUTPUT }"},
      {"type_bad", "$p type nothing", "1:ERROR[icpin]:Unsupported pin type:nothing"},
      // The first letter tells the type, as in the library files.
      {"type_letter", "$q type shield", "0:{SHIELD }"},
      {"type_feed", "$q type feedthru", "0:{FEEDTHRU }"},
      {"unknown", "$p wobble", "1:ERROR[icpin]:Unknown option to the icpin command:wobble"},
      {"addport_short", "$p addport e1 metal2", "1:ERROR[icpin]:Wrong number of arguments to the icpin addport command."},
      {"end", "$p endpin", "0:"},
      {"ended", "info commands icpin1", "0:"},
      {"kept", "info commands icpin2", "0:icpin2"},
      {"third", "icmodel addpin INV_X1 EXTRA3", "0:icpin3"},
      {"not_mine", "icmodel wobble INV_X1",
       "1:bad option \"wobble\": must be addfeeds, addkeepout, addpin, addport, addportgroup, copy, "
       "extract_port_keepouts, foreign, or simplify"},
      {"no_model", "icmodel addpin NOSUCH X", "1:ERROR[ICmodel_find_objmodel]:Could not find model:NOSUCH"},
      {"addpin_count", "icmodel addpin INV_X1", "1:ERROR[icmodel]:Incorrect number of arguments to the addpin option"},
  });
  (void)log;
}

// Ports go where they were put: KLayout reads the LEF the translator writes
// and finds each added shape, in macro coordinates, under its pin's label.
TEST_F(EditingTest, AddedPinsAndPortsShowInKlayoutWhereTheyWerePut) {
  // One shape is added through the pin command and one through the model command, on different
  // layers, so that each can be told apart in the result. Both give their points relative to the
  // boundary, which is how they can be compared with macro coordinates. The LEF is written with
  // its technology part so that it can be read by itself.
  auto r = script(std::string(kProbeProc) + kReadGcdLefDef +
                  "set p [icmodel addpin INV_X1 EXTRA]\n"
                  "$p type output\n"
                  "probe pin_port {$p addport e1 metal2 {0.05 0.2 0.15 0.4} -boundary}\n"
                  "$p endpin\n"
                  "probe model_port {icmodel addport INV_X1 A a2 metal3 {0.1 0.3 0.2 0.5} -boundary_relative}\n"
                  "probe keepout {icmodel addkeepout INV_X1 metal4 {0.02 0.04 0.3 1.2}}\n"
                  "icwrite_lef -tech -macro x.lef\n");
  auto got = probe_answers(r.out);
  EXPECT_EQ(got["pin_port"], "0:");
  EXPECT_EQ(got["model_port"], "0:");
  EXPECT_EQ(got["keepout"], "0:");
  ASSERT_TRUE(exists("x.lef")) << r.err;
  auto k = ztest::run({"/usr/bin/klayout", "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/lef_macro_shapes.py",
                       "-rd", "lef=x.lef", "-rd", "macro=INV_X1"},
                      {}, dir.path());
  ASSERT_EQ(k.status, 0) << k.err;
  // KLayout's figures are in thousandths of a micron: 0.05 0.2 0.15 0.4 becomes (50,200;150,400).
  EXPECT_THAT(k.out, HasSubstr("metal2.PIN (50,200;150,400)\n"));
  EXPECT_THAT(k.out, HasSubstr("text metal2.LABEL EXTRA\n"));
  EXPECT_THAT(k.out, HasSubstr("metal3.PIN (100,300;200,500)\n"));
  // The second port was added to the existing pin A, so its label is A and not the port name a2.
  EXPECT_THAT(k.out, HasSubstr("text metal3.LABEL A\n"));
  // The keepout's points are given from the lowest corner of the boundary.
  EXPECT_THAT(k.out, HasSubstr("metal4.OBS (20,40;300,1200)\n"));
}

// A layer word is a name or a layer number in range; anything else is
// refused before a port is started.
TEST_F(EditingTest, PortLayersAreRangeCheckedAndGarbageRefused) {
  // The technology has 22 layers, so numbers 1 to 22 are taken, and 0 and 23 are the nearest
  // refused ones on either side. "1x" starts with a good number but must not be read as layer 1.
  // The preamble opens a pin command so that the pin_ rows can check the same rule through icpin,
  // where the error carries that command's name.
  std::string log = run_cases(std::string(kReadGcdLefDef) + "set p [icmodel addpin INV_X1 EXTRA]\n", {
      {"number", "icmodel addport INV_X1 A a2 5 {0 0 0.1 0.1}", "0:"},
      {"high", "icmodel addport INV_X1 A a3 99 {0 0 0.1 0.1}", "1:ERROR[icmodel]:layer not found:99 #layers:22"},
      {"zero", "icmodel addport INV_X1 A a3 0 {0 0 0.1 0.1}", "1:ERROR[icmodel]:layer not found:0 #layers:22"},
      {"garbage", "icmodel addport INV_X1 A a3 1x {0 0 0.1 0.1}", "1:ERROR[icmodel]:layer not found:1x #layers:22"},
      {"pin_garbage", "$p addport e1 metalX {0 0 0.1 0.1}", "1:ERROR[icpin]:layer not found:metalX #layers:22"},
      {"pin_high", "$p addport e1 23 {0 0 0.1 0.1}", "1:ERROR[icpin]:layer not found:23 #layers:22"},
      {"odd", "icmodel addport INV_X1 A a3 metal1 {0 0 0.1}", "1:ERROR[icmodel]:Ports vertices must occur in pairs."},
      {"empty", "icmodel addport INV_X1 A a3 metal1 {}", "1:ERROR[icmodel]:Not enough port vertices."},
      {"option", "icmodel addport INV_X1 A a3 metal1 {0 0 1 1} -sideways",
       "1:ERROR[icmodel]:Unknown option to icmodel addport command:-sideways"},
      {"pin", "icmodel addport INV_X1 Q a3 metal1 {0 0 1 1}", "1:ERROR[icmodel]:Could not find model pin:Q in model:INV_X1"},
  });
  (void)log;
}

// Two constructions in turns: each step lands on its own model.
TEST_F(EditingTest, InterleavedConstructionsKeepEachPortOnItsOwnModel) {
  // S1 and S2 are soft cells alike in shape but with different pin and port names, so a port that
  // lands on the wrong model can be seen by its name. H is a hard cell, there to have its port
  // group refused.
  ztest::write_file(dir.file("soft.lib"),
                    "RULES\nMANUFACTURING_GRID 0.001\nLAYER metal1 0.38 7.7e-05 HORIZONTAL METAL\n"
                    "WIDTH metal1 0.07\nSPACING metal1 metal1 0.065\nENDRULES\nLIBRARY\n"
                    "MODEL S1 TYPE SOFTCELL\nVERSION v0\nBOUNDARY (0 0) (0 10) (10 10) (10 0)\n"
                    "SOFTPIN P I SOFTPORT a1 LAYER metal1 SOFTPORT a2 LAYER metal1\nENDVERSION\nENDMODEL\n"
                    "MODEL S2 TYPE SOFTCELL\nVERSION v0\nBOUNDARY (0 0) (0 10) (10 10) (10 0)\n"
                    "SOFTPIN Q I SOFTPORT b1 LAYER metal1 SOFTPORT b2 LAYER metal1\nENDVERSION\nENDMODEL\n"
                    "MODEL H TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 10) (10 10) (10 0)\nENDVERSION\nENDMODEL\n"
                    "ENDLIBRARY\n");
  // Both groups, and later both pins, are open at once and their steps alternate. If the commands
  // shared one current model, b1 or a2 would go to the model used last. The group g2 is left open
  // on purpose for the probe "left", which must find it after g1 has ended.
  auto r = script(std::string(kProbeProc) +
                      "icread_lib soft.lib\n"
                      "probe g1 {set g1 [icmodel addportgroup S1 G1 PERMUTE]}\n"
                      "probe g2 {set g2 [icmodel addportgroup S2 G2 NOPERMUTE]}\n"
                      "probe a1 {$g1 addport a1 FIXED}\n"
                      "probe b1 {$g2 addport b1 nonfixed}\n"
                      "probe a2 {$g1 addport a2 fixed}\n"
                      "probe order {$g1 addport a2 sometimes}\n"
                      "probe hard {icmodel addportgroup H G3 PERMUTE}\n"
                      "probe end {$g1 endgrp}\n"
                      "probe left {info commands icportgroup*}\n"
                      "set p [icmodel addpin S1 X1]\nset q [icmodel addpin S2 X2]\n"
                      "probe p1 {$p addport x1a metal1 {1 1 2 2}}\n"
                      "probe q1 {$q addport x2a metal1 {3 3 4 4}}\n"
                      "probe p2 {$p addport x1b metal1 {5 5 6 6}}\n"
                      "icwrite_lib out.lib\n",
                  "soft");
  auto got = probe_answers(r.out);
  EXPECT_EQ(got["g1"], "0:icportgroup1");
  EXPECT_EQ(got["g2"], "0:icportgroup2");
  for (const char *step : {"a1", "b1", "a2", "p1", "q1", "p2", "end"}) EXPECT_EQ(got[step], "0:") << step;
  EXPECT_EQ(got["order"], "1:ERROR[icportgroup]:Unknown portgroup ordered type:sometimes");
  EXPECT_EQ(got["hard"], "1:ERROR[icmodel]:You may only add pin groups to SOFTCELL models:H");
  EXPECT_EQ(got["left"], "0:icportgroup2");
  std::string lib = file("out.lib");
  size_t s2 = lib.find("MODEL S2");
  // Without this stop, cutting the text at npos would throw an exception instead of showing the
  // library that was written.
  ASSERT_NE(s2, std::string::npos) << lib;
  // The text is cut where S2 begins. S1 comes before that point, so the first part can hold the
  // ports of S1 but none of S2.
  std::string first = lib.substr(0, s2), second = lib.substr(s2);
  // The ports stand in the order they were added, and the order word is written in capitals though
  // a2 was given as "fixed".
  EXPECT_THAT(first, HasSubstr("PORTGROUP G1 PERMUTE\n     a1 FIXED\n     a2 FIXED\n"));
  EXPECT_THAT(second, HasSubstr("PORTGROUP G2 NOPERMUTE\n     b1 NONFIXED\n"));
  EXPECT_THAT(first, HasSubstr("x1a"));
  EXPECT_THAT(first, HasSubstr("x1b"));
  // x2a was added between x1a and x1b. That it is missing from the first part, and x1b from the
  // second, shows that each pin command kept to its own model.
  EXPECT_THAT(first, Not(HasSubstr("x2a")));
  EXPECT_THAT(second, HasSubstr("x2a"));
  EXPECT_THAT(second, Not(HasSubstr("x1b")));
}

// icmodel copy and foreign, and the abstraction's subcommands: feeds,
// port keepouts and simplification reach their workers.
TEST_F(EditingTest, ModelCopyForeignAndTheAbstractionSubcommands) {
  // Without -boundary_relative the foreign offset of INV_X1 is 0.190 0.700, half of its 0.380
  // width and of the 1.4 cell height; with it the offset is 0 0. INV_COPY has no foreign until
  // -unnamed gives it one with an empty name, and -xorigin 0.1 moves x alone. The feeds_size row
  // reads the width after addfeeds to show that the cell did not grow.
  run_cases(kReadGcdLefDef, {
      {"copy", "icmodel copy INV_COPY INV_X1", "0:"},
      {"copy_pins", "lmap p [icmodel pins INV_COPY] {lindex $p 1}", "0:A ZN VDD VSS"},
      {"copy_again", "icmodel copy INV_COPY INV_X1", "1:ERROR[icmodel]:Model:INV_COPY already exists."},
      {"foreign", "icmodel foreign INV_X1", "0:INV_X1 0.190 0.700 0"},
      {"foreign_boundary", "icmodel foreign INV_X1 -boundary_relative", "0:INV_X1 0 0 0"},
      {"foreign_none", "icmodel foreign INV_COPY", "0:"},
      {"foreign_unnamed", "icmodel foreign INV_COPY -unnamed -bou", "0:{} 0 0 0"},
      {"foreign_set", "icmodel foreign INV_X1 -name INVF -xorigin 0.1 -bou", "0:INVF 0.100 0 0"},
      {"simplify_nothing", "icmodel simplify INV_X1", "0:"},
      {"simplify", "icmodel simplify INV_X1 -ports", "0:"},
      // Two tracks of the widest horizontal pitch: wider than the cell, no cut.
      {"feeds", "icmodel addfeeds INV_X1 -stretch 2t", "0:"},
      {"feeds_size", "icmodel width INV_X1", "0:0.380"},
      {"feeds_no_stretch", "icmodel addfeeds INV_X1",
       "1:ERROR[abstract_expand_model]:No stretch interval: give -stretch a spacing of at least one database unit; "
       "model:INV_X1 is left as it was."},
      {"feeds_tiny_stretch", "icmodel addfeeds INV_X1 -stretch 1e-9",
       "1:ERROR[abstract_expand_model]:No stretch interval: give -stretch a spacing of at least one database unit; "
       "model:INV_X1 is left as it was."},
      {"feeds_negative", "icmodel addfeeds INV_X1 -stretch -1", "1:ERROR[icmodel]:stretch may not be negative."},
      {"keepouts", "icmodel extract_port_keepouts INV_X1 -all {0.1 0.2}", "0:"},
      {"keepouts_all", "icmodel extract_port_keepouts INV_X1 -all {0.1}",
       "1:ERROR[icmodel]:Wrong # of arguments to -all option of icmodel extract_port_keepouts command"},
  });
}

// icpin finds instance pins; icpin_type keeps labels with types and
// applies them; icnet renames, but never to a name in use.
TEST_F(EditingTest, PinAndNetCommandsAnswerAndRefuseNamesInUse) {
  // icpin type with an unknown word succeeds and keeps the type B, whereas icpin_type refuses one
  // with an error. The labels pile up from row to row, and ZN ends up under both POWER and GROUND;
  // after the update the pin reads PWR, so the earlier entry wins. A net may be renamed to its own
  // name, which does not count as in use.
  run_cases(kReadGcdLefDef, {
      {"net", "icpin net {_672_ Q}", "0:net36"},
      {"netindex", "expr {[icpin netindex {_672_ Q}] == [icnet index net36]}", "0:1"},
      {"type", "icpin type {_672_ Q}", "0:O"},
      {"type_set", "icpin type {_672_ Q} bidirectional", "0:B"},
      {"type_unknown", "icpin type {_672_ Q} nothing", "0:B"},
      {"pair", "icpin net {_672_}", "1:ERROR[icpin]:Incorrect input instance pin pair."},
      {"count", "icpin net {_672_ Q} x", "1:ERROR[icpin]:Wrong number of arguments to icpin net function."},
      {"labels", "icpin_type input x y", "0:{INPUT x y}"},
      {"labels_more", "icpin_type output z", "0:{INPUT x y} {OUTPUT z}"},
      {"labels_read", "icpin_type show", "0:{INPUT x y} {OUTPUT z}"},
      {"labels_bad", "icpin_type sideways q", "1:ERROR[icpin_type]:Unsupported pin type:sideways"},
      {"labels_zn", "icpin_type power ZN", "0:{INPUT x y} {OUTPUT z} {POWER ZN}"},
      {"labels_zn2", "icpin_type ground ZN", "0:{INPUT x y} {OUTPUT z} {POWER ZN} {GROUND ZN}"},
      {"update", "icpin_type update", "0:{INPUT x y} {OUTPUT z} {POWER ZN} {GROUND ZN}"},
      {"updated", "lindex [lsearch -inline -index 1 [icmodel pins INV_X1] ZN] 2", "0:PWR"},
      {"update_option", "icpin_type update -sideways", "1:ERROR[icpin_type]:Unknown option to icpin_type update: -sideways"},
      {"groupnames", "icnet groupnames_defined", "0:0"},
      // Not the extension's: icnet's own table answers.
      {"not_mine", "icnet number", "0:499"},
      {"rename_used", "icnet rename net36 net37", "1:ERROR[icnet]:Net name:net37 is already in use."},
      {"rename_kept", "icpin net {_672_ Q}", "0:net36"},
      {"rename", "icnet rename net36 result_net", "0:"},
      {"renamed", "icpin net {_672_ Q}", "0:result_net"},
      {"rename_same", "icnet rename result_net result_net", "0:"},
  });
}

// The rows of the layer command in their order, each with the answer or the
// error of its channel: (A) a counted message "ERROR[iclayers]:...", (B) the
// text "ERROR:..." in the result (shown here without its line end).
TEST_F(EditingTest, LayerRowsAnswerThroughBothErrorChannels) {
  // Rows lean on earlier ones. Adding m11 raises the count from 22 to 23, which the error texts
  // repeat until the delete row brings it back to 22. down and up step over layers that do not
  // route: above metal1 comes metal2, not via1, and below it nothing, though poly and active lie
  // there. A value set with -pf or -ff reads back in farads without the option: 0.2 pF as
  // 2.000e-13. The refused partial order leaves the order empty.
  std::string log = run_cases(kReadGcdLefDef, {
      {"add", "iclayers add m11 ROUTING -direction horizontal -gds 40:0", "0:"},
      {"add_exists", "iclayers add metal1 ROUTING", "0:0"},
      {"add_short", "iclayers add x", "1:ERROR[iclayers]:Not enough arguments to the iclayers add command."},
      {"add_option", "iclayers add y ROUTING -bogus", "1:ERROR[iclayers]:Unknown option: -bogus"},
      {"add_value", "iclayers add z ROUTING -gds", "1:ERROR[iclayers]:Not enough argument to -gds option."},
      {"number", "iclayers number", "0:23"},
      {"get", "lrange [iclayers get] 0 3", "0:poly active metal1 via1"},
      {"name", "iclayers name 3", "0:metal1"},
      {"name_out", "iclayers name 99", "1:ERROR:layer not found:99 #layers:23"},
      {"gds", "iclayers gds m11", "0:40:0"},
      {"gds_set", "iclayers gds metal1 31:0", "0:31:0"},
      {"gds_none", "iclayers gds", "1:ERROR:No layer supplied to iclayers gds command."},
      {"down", "iclayers down metal2", "0:metal1"},
      {"down_lowest", "iclayers down metal1", "0:"},
      {"down_none", "iclayers down", "1:ERROR[iclayers]:ERROR:No layer supplied to iclayers down command."},
      {"up", "iclayers up metal1", "0:metal2"},
      {"up_cut", "iclayers up via1", "1:ERROR[iclayers]:Layer:via1 is not a routing layer."},
      {"up_unknown", "iclayers up nosuch", "1:ERROR[iclayers]:Unknown layer:nosuch"},
      {"exists", "iclayers exists metal1", "0:1"},
      {"exists_not", "iclayers exist nosuch", "0:0"},
      {"exists_none", "iclayers exists", "1:ERROR:No layer supplied to iclayers exists command."},
      {"id", "iclayers id metal2", "0:5"},
      {"antenna", "iclayers antenna_area_ratio metal1", "0:-"},
      {"antenna_set", "iclayers antenna_area_ratio metal1 400", "0:400.0000"},
      {"antenna_cum", "iclayers antenna_cumarea_ratio metal1 800", "0:800.0000"},
      {"color", "iclayers color metal1", "0:default"},
      {"color_set", "iclayers color metal1 red", "0:red"},
      {"colorstipple", "iclayers colorstipple metal1", "0:red gray50"},
      {"colorstipple_out", "iclayers colorstipple 99", "1:ERROR:layer id is out of bounds:99 #layers:23"},
      {"stipple_out", "iclayers stipple 99", "1:ERROR:layer id is out of bounds:99 #layers:23"},
      {"delete_unknown", "iclayers delete nosuch", "1:ERROR:layer not found:nosuch #layers:23"},
      {"offset", "iclayers offset metal1", "0:0.095"},
      {"offset_set", "iclayers offset metal1 0.01", "0:0.010"},
      {"type", "iclayers type metal1", "0:ROUTING"},
      {"type_cut", "iclayers type via1", "0:CUT"},
      {"type_metal", "iclayers type metal1 metal", "0:METAL"},
      {"type_implant", "iclayers type m11 pimplant", "0:"},
      {"type_bad", "iclayers type metal1 diag", "1:ERROR:layer:metal1 type:diag is not valid"},
      {"routing", "lrange [iclayers routing] 0 2", "0:metal1 metal2 metal3"},
      {"routing_one", "iclayers routing via1", "0:0"},
      {"routing_out", "iclayers routing 99", "1:ERROR:layer id is out of bounds:99 #layers:23"},
      {"pitch", "iclayers pitch metal2", "0:0.190"},
      {"pitch_set", "iclayers pitch metal1 0.3", "0:0.300"},
      {"pitch_none", "iclayers pitch", "1:ERROR:No layer supplied to iclayers pitch command."},
      {"spacing", "iclayers spacing metal1 0.09", "0:0.090"},
      {"width", "iclayers width metal1", "0:0.070"},
      {"width_set", "iclayers width metal1 0.08", "0:0.080"},
      {"minjog", "iclayers minjog metal1", "0:-"},
      {"minjog_set", "iclayers minjog metal1 0.02", "0:0.020"},
      {"minarea", "iclayers minarea metal1", "0:-"},
      {"minarea_set", "iclayers minarea metal1 0.05", "0:0.050000"},
      {"enclosed", "iclayers minenclosedarea metal1", "0:"},
      {"enclosed_set", "iclayers minenc metal1 {0.2 0.1}", "0:{0.200000 0.100}"},
      {"direction", "iclayers direction metal2", "0:vertical"},
      {"direction_min", "iclayers direction metal2 minimal", "0:minimal"},
      {"direction_bad", "iclayers direction metal2 diagonal", "1:ERROR:layer:metal2 direction:diagonal is not valid"},
      {"draw", "iclayers draw metal1", "0:"},  // without a window: nothing to change
      {"state", "iclayers state metal1", "0:0"},
      {"draw_two", "iclayers draw metal1 metal2", "1:ERROR[iclayers]:syntax error."},
      {"cap_pf", "iclayers cap metal1 -pf 0.2", "0:0.200"},
      {"cap", "iclayers cap metal1", "0:2.000e-13"},
      {"res", "iclayers res metal1 1.5", "0:1.500e+00"},
      {"edge", "iclayers edge metal1 -ff 3", "0:3.000"},
      {"edge_again", "iclayers edge metal1 -ff 4", "0:4.000"},
      {"edge_farads", "iclayers edge metal1", "0:4.000e-15"},
      {"grid", "iclayers manufacturing_grid", "0:5.0000e-03"},
      {"grid_up", "iclayers manuf round_up 0.0071", "0:0.010"},
      {"grid_mode", "iclayers manuf sideways 1",
       "1:ERROR[iclayers]:Unknown rounding mode to iclayers manufacturing_grid:sideways"},
      {"delete", "iclayers delete m11", "0:1"},
      {"order_none", "iclayers order", "0:"},
      {"order_part", "iclayers order {poly active metal1}",
       "1:ERROR[Ywriterules]:Not all layers present in LAYER_ORDER rule.  Ordering ignored..."},
      {"order_kept", "iclayers order", "0:"},
      {"reverse", "iclayers reverse", "0:"},
      {"reversed", "lrange [iclayers order] 0 2", "0:OVERLAP metal10 via9"},
      {"alias", "iclayer number", "0:22"},
      {"unknown", "iclayers wobble", "1:ERROR[iclayers]:syntax error."},
  });
  // One "Not all layers" line, then one line per layer left out.
  EXPECT_EQ(lines_with(log, "Not all layers present").size(), 2u);  // the message and the failed probe
  // The order named 3 of the 22 layers left after m11 was deleted, so 19 are missing. Each line is
  // found twice, once in the message and once in the error result that the probe prints.
  EXPECT_EQ(lines_with(log, "Missing ").size(), 19u * 2);
}
