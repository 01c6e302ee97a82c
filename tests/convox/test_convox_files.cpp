// The suite's own design files through the translator: whole designs,
// constraints filters, the placement file, and writes that fail.
#include <sys/stat.h>

#include "convox_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

// The design goes through memory twice: gcd is read and written to out/gcd, released, read back
// from out/gcd and written as again. Two equal sets of files show that what the writers put out is
// enough for the readers to rebuild the design.
TEST_F(ConvoxTest, WrittenDesignReadsBackIntoTheSameDesign) {
  add_gcd();
  auto r = script(
      "icread_ic gcd\n"
      "set n $icnum_instances\n"
      "set m [icmodel number]\n"
      "file mkdir out\n"
      "icwrite_ic out/gcd\n"
      "icfree_ckt\n"
      "icfree_lib\n"
      "icfree_par\n"
      "puts \"freed:$icnum_instances\"\n"
      "icread_ic out/gcd\n"
      "puts \"counts:$n $icnum_instances $m [icmodel number]\"\n"
      "icwrite_ic again\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The count of 0 after the release shows that the 734 instances reported later come from out/gcd
  // and are not left over from the first read.
  EXPECT_THAT(r.out, HasSubstr("freed:0\n"));
  EXPECT_THAT(r.out, HasSubstr("counts:734 734 135 135\n"));
  for (const char *ext : {".ckt", ".lib", ".con", ".par"}) {
    // Without a newline, find gives npos, npos + 1 wraps to 0 and the text comes back whole; an
    // empty or one-line file is then compared as it is.
    auto strip = [](std::string text) { return text.substr(text.find('\n') + 1); };  // the banner holds the time
    std::string a = file(std::string("out/gcd") + ext), b = file(std::string("again") + ext);
    EXPECT_EQ(ext == std::string(".ckt") || ext == std::string(".lib") ? strip(a) : a,
              ext == std::string(".ckt") || ext == std::string(".lib") ? strip(b) : b)
        << ext;
  }
  // The instance count cannot be set from a script.
  auto w = script("set icnum_instances 5\n");
  EXPECT_EQ(w.status, 1);
}

TEST_F(ConvoxTest, ReadersReportMissingFilesAndFail) {
  struct Case {
    std::string command, message;
  } cases[] = {
      {"icread_lib nowhere.lib", "ERROR[readlib]:Could not open:nowhere.lib\n"},
      {"icread_ckt nowhere.ckt", "ERROR[readckt]:Could not open:nowhere.ckt\n"},
      {"icread_con nowhere.con", "ERROR[readcons]:Could not open:nowhere.con\n"},
      {"icread_par nowhere.par", "ERROR[readpar]:Could not read nowhere.par file\n"},
      {"icread_ic -stage nowhere", "ERROR[icread_ic]:Unknown P&R stage:nowhere\n"},
      {"icwrite_ckt x.ckt", "ERROR[icwrite_ckt]:No valid instance information.  Aborted.\n"},
      {"icwrite_lib x.lib", "ERROR[icwrite_lib]:No valid model information.  Aborted.\n"},
  };
  std::string text;
  // Each command runs inside catch, so one failure does not keep the later commands from running,
  // and the printed return code, 1 for an error, can be counted below.
  for (const Case &c : cases) text += "puts \"code:[catch {" + c.command + "}]\"\n";
  auto r = script(text, "demo");
  for (const Case &c : cases) EXPECT_THAT(r.err, HasSubstr(c.message)) << c.command;
  EXPECT_EQ(lines_with(r.out, "code:1").size(), std::size(cases));
}

TEST_F(ConvoxTest, ConstraintFilterNames) {
  auto r = convox({"demo"}, "puts [icread_con -listfilters]\n");
  EXPECT_THAT(r.out, HasSubstr("analog block class common_point core crosstalk datapath dontglobalroute eco "
                               "equiv_net falsepath fixed freeway buffer global group ignore max_voltage_drop net "
                               "pad path power priority reroute routing scanpath shield signalclass version zsa "
                               "grouting reserved_layers\n"));
}

TEST_F(ConvoxTest, PlacementLinesMoveCreateAndSkip) {
  add_gcd();
  // icread_placement is given no file name below, so this file must carry the design's name, gcd.
  // Line order matters as well: the line with three words is the fifth, which is the number the
  // syntax error has to report.
  ztest::write_file(dir.file("gcd.pl1"),
                    "FILLER_0_0_1 1 2 11 12 0 3\n"               // seven words: moved
                    "extra1 NAND2_X1 NAND2_X1 0 0 2 4 0 1\n"     // nine words: created
                    "FILLER_0_0_108 NOSUCH 0 0 1 1 0 1\n"        // unknown model
                    "FHEXCEPT_1 FHEXCEPT_M 0 0 1 1 0 1\n"        // skipped silently
                    "too few words\n"
                    "\n");
  auto r = script(
      "icread_ic gcd\n"
      "set n $icnum_instances\n"
      "puts \"placed:[icread_placement -list]\"\n"
      "puts \"count:[expr {$icnum_instances - $n}]\"\n"
      "icwrite_placement -order {FILLER_0_0_1 extra1 nobody} ordered.pl1\n");
  EXPECT_EQ(r.status, 1);  // the errors below were counted
  EXPECT_THAT(r.out, HasSubstr("placed:FILLER_0_0_1 extra1\n"));
  EXPECT_THAT(r.out, HasSubstr("count:1\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[read_placement]:model:NOSUCH not in model information\n"));
  EXPECT_THAT(r.err, Not(HasSubstr("FHEXCEPT_M")));
  EXPECT_THAT(r.err, HasSubstr("ERROR[read_placement]:Syntax error on line:5\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[icwrite_placement]:Couldn;t find instance:nobody\n"));
  std::string written = file("ordered.pl1");
  auto lines = lines_with(written, " ");
  // The name nobody is reported and gives no line, so three names in -order leave two lines, in
  // the order asked for. ASSERT stops here on another count, since lines[0] and lines[1] are read
  // next.
  ASSERT_EQ(lines.size(), 2u) << written;
  // The seven-word input has no model name, so FILLCELL_X16 must come from the circuit; the
  // closing 0 3 is the orientation and row just read.
  EXPECT_THAT(lines[0], ::testing::StartsWith("FILLER_0_0_1 FILLCELL_X16 "));
  EXPECT_THAT(lines[0], ::testing::EndsWith(" 0 3"));
  EXPECT_THAT(lines[1], ::testing::StartsWith("extra1 NAND2_X1 "));

  // -ignore_extra_cells leaves an instance the circuit lacks out.
  ztest::write_file(dir.file("more.pl1"), "extra2 NAND2_X1 NAND2_X1 0 0 2 4 0 1\n");
  auto ignored = script("icread_ic gcd\nset n $icnum_instances\nicread_placement more.pl1 -ignore_extra_cells\n"
                        "puts \"count:[expr {$icnum_instances - $n}]\"\n");
  EXPECT_THAT(ignored.out, HasSubstr("count:0\n"));
}

// moved.pl1 is read, written sorted to a.pl1, read again from there and written to b.pl1; c.pl1 is
// written straight after a read of moved.pl1. Equal b and c mean that the sorted file kept what a
// placement line holds and that the order of its lines has no effect.
TEST_F(ConvoxTest, PlacementRoundTripKeepsPositionsOrientationsAndRows) {
  add_gcd();
  // Every instance placed along rows, in two orientation groups.
  std::string text;
  auto r0 = script("icread_ic gcd\nicwrite_placement plain.pl1\n");
  ASSERT_EQ(r0.status, 0) << r0.err;
  std::istringstream in(file("plain.pl1"));
  int i = 0;
  for (std::string line; std::getline(in, line); i++) {
    std::istringstream words(line);
    std::string inst, model, version;
    double l, b, r, t;
    words >> inst >> model >> version >> l >> b >> r >> t;
    double w = r - l, h = t - b;
    // For i = 9 the row is 9 % 7 + 1 = 3, orient is 4, x is 27 and y is 6; for i = 10 they are 4,
    // 0, 30 and 8. Rows stay within 1 to 7 and x within 0 to 147.
    int row = i % 7 + 1, orient = i % 3 == 0 ? 4 : 0;
    double x = (i % 50) * 3.0, y = row * 2.0;
    // Orientation 4 belongs to the rotated group, so the box written must have width and height
    // exchanged against the plain one.
    if (orient == 4) std::swap(w, h);
    text += inst + " " + model + " " + version + " " + std::to_string(x) + " " + std::to_string(y) + " " +
            std::to_string(x + w) + " " + std::to_string(y + h) + " " + std::to_string(orient) + " " +
            std::to_string(row) + "\n";
  }
  ztest::write_file(dir.file("moved.pl1"), text);
  auto r = script("icread_ic gcd\nicread_placement moved.pl1\nicwrite_placement -sort_by_rows a.pl1\n"
                  "icread_placement a.pl1\nicwrite_placement b.pl1\nicread_placement moved.pl1\n"
                  "icwrite_placement c.pl1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(file("b.pl1"), file("c.pl1"));
  // Sorted by rows: the unrotated cells row by row, then the rotated ones.
  auto lines = lines_with(file("a.pl1"), " ");
  ASSERT_EQ(lines.size(), 734u);
  int last_row = 0, last_orient = 0;
  for (const std::string &line : lines) {
    std::istringstream words(line);
    std::string skip;
    int orient, row;
    for (int k = 0; k < 7; k++) words >> skip;
    words >> orient >> row;
    int group = orient >= 4;
    ASSERT_GE(group, last_orient) << line;
    // Rows are compared within one group, since the rotated cells start again at the lowest row:
    // going from group 0, row 7 to group 1, row 1 is right.
    if (group == last_orient) {
      ASSERT_GE(row, last_row) << line;
    }
    last_orient = group;
    last_row = group == last_orient ? row : 0;
  }
}

TEST_F(ConvoxTest, AFailingWriteLeavesTheEarlierFileWhole) {
  add_gcd();
  auto first = script("icread_ic gcd\nicwrite_lib kept.lib\n");
  ASSERT_EQ(first.status, 0) << first.err;
  std::string before = file("kept.lib");
  // The library has to be larger than the limit set below, or the second write would succeed and
  // the test would show nothing.
  ASSERT_GT(before.size(), 100000u);
  // Files may not grow beyond 64 KB: the library write fails part way.
  ztest::write_file(dir.file("run.tcl"),
                    "icread_ic gcd\nicexit_on_error off\nputs \"code:[catch {icwrite_lib kept.lib}]\"\n");
  // The word after the -c text becomes $0, so exec starts CONVOX under the limit. Ignoring XFSZ
  // carries over exec: the oversized write then returns the error File too large, where the
  // signal's default action would end the process before it could report.
  auto r = ztest::run({"/bin/sh", "-c", "ulimit -f 64; trap '' XFSZ; exec \"$0\" -Q -d run.tcl gcd", CONVOX},
                      {{"ICDIR", icdir}}, dir.path());
  EXPECT_THAT(r.out, HasSubstr("code:1\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[icwrite_lib]:Could not write kept.lib: File too large\n"));
  EXPECT_EQ(file("kept.lib"), before);
  // No temporary file is left behind.
  auto left = ztest::run({"/bin/sh", "-c", "ls", dir.path()}, {}, dir.path());
  EXPECT_THAT(left.out, Not(HasSubstr(".tmp")));
}

TEST_F(ConvoxTest, WritesIntoFoldersThatCannotTakeTheFileFail) {
  add_gcd();
  ztest::run({"/bin/mkdir", dir.file("taken.ckt")});
  ztest::run({"/bin/mkdir", dir.file("ro")});
  chmod(dir.file("ro").c_str(), 0555);
  auto r = script("icread_ic gcd\nicexit_on_error off\n"
                  "puts \"missing:[catch {icwrite_ckt nowhere/x.ckt}]\"\n"
                  "puts \"directory:[catch {icwrite_ckt taken.ckt}]\"\n"
                  "puts \"readonly:[catch {icwrite_ckt ro/x.ckt}]\"\n");
  EXPECT_THAT(r.out, HasSubstr("missing:1\n"));
  EXPECT_THAT(r.out, HasSubstr("directory:1\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[icwrite_ckt]:Could not open nowhere/x.ckt for writing"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[write_ckt]:Could not write taken.ckt: Is a directory\n"));
  // A superuser writes into a read-only folder; anyone else is refused.
  if (geteuid() != 0) {
    EXPECT_THAT(r.out, HasSubstr("readonly:1\n"));
  }
  // -a shows names that begin with a dot too, and ro is listed beside the working folder, so
  // leftovers in either place are found.
  auto left = ztest::run({"/bin/sh", "-c", "ls -a . ro"}, {}, dir.path());
  EXPECT_THAT(left.out, Not(HasSubstr(".tmp")));
}

TEST_F(ConvoxTest, ForeignOriginAtTheCentreWithAnOddCoordinateGetsTwoMoreDecimals) {
  ztest::write_file(dir.file("f.lib"),
                    "LIBRARY\nMODEL ODD TYPE STANDARD\nVERSION v0\nFOREIGN fodd 0.003 0.002 2\n"
                    "BOUNDARY (0 0) (0 0.1) (0.05 0.1) (0.05 0)\nENDVERSION\nENDMODEL\n"
                    "MODEL EVEN TYPE STANDARD\nVERSION v0\nFOREIGN feven 0.004 0.002 0\n"
                    "BOUNDARY (0 0) (0 0.1) (0.05 0.1) (0.05 0)\nENDVERSION\nENDMODEL\n"
                    "MODEL PLAIN TYPE STANDARD\nVERSION v0\n"
                    "BOUNDARY (0 0) (0 0.1) (0.05 0.1) (0.05 0)\nENDVERSION\nENDMODEL\nENDLIBRARY\n");
  auto r = script("icread_lib f.lib\nicwrite_lib boundary.lib\nicmode foreign center\nicwrite_lib center.lib\n", "f");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string boundary = file("boundary.lib"), center = file("center.lib");
  EXPECT_THAT(boundary, HasSubstr("    FOREIGN fodd 0.003 0.002 2\n"));
  // 0.003 is an odd count of thousandths, 3, and its half, 0.0015, needs a fourth decimal. One odd
  // coordinate widens both numbers of the line, so 0.002 becomes 0.00200; 0.004 and 0.002 are even
  // and keep three decimals.
  EXPECT_THAT(center, HasSubstr("    FOREIGN fodd 0.00300 0.00200 2\n"));
  EXPECT_THAT(center, HasSubstr("    FOREIGN feven 0.004 0.002 0\n"));
  EXPECT_EQ(lines_with(center, "FOREIGN").size(), 2u);  // a model without a foreign name gets none
}
