// The detail router run as a program in a temporary folder holding the
// fixture design (tests/data/wirlex/program) and an install root with the
// router's start-up script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The tests launch the router as a separate process and judge it from outside, by its exit status,
// its captured output and the files it leaves in the working folder. Commands go in through a Tcl
// script, s.tcl, or through switches, and results come back on the terminal and in files named
// after the design: .out for the transcript, .ddid for the command log and .log for the run
// records. GoogleTest builds a new fixture for each test, so tests share no files, but several
// runs within one test do. Two of the tests first run the translator to make the design files that
// the router then reads.
const std::string kData = std::string(TEST_DATA_DIR) + "/wirlex/program/";

// SetUp leaves a design called chip ready, so a test only has to add what differs. Tests that need
// other designs put files under another name beside it, in the same folder.
class WirlexProgram : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  // Members are initialised in declaration order, and this one calls dir.file, so it has to stay
  // below dir.
  std::string icdir = dir.file("icdir");

  void SetUp() override {
    // The folder must exist before the copy below, because cp does not create missing parents.
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/routing"});
    ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
    add_design("chip");
  }
  // Copies the five chip fixture files under a new base name. The contents stay those of chip;
  // only the name the router is started with changes, which is what the tests on design names
  // need.
  void add_design(const std::string &name) {
    for (const char *e : {"par", "lib", "ckt", "pl1", "con"})
      ztest::run({"/bin/cp", kData + "chip." + e, dir.file(name + "." + e)});
  }
  // Runs the router with the temporary folder as its working directory, so that relative names
  // such as s.tcl or chip resolve there and the output files land there. Passing false for
  // with_icdir withholds the install root from the environment, for the tests of -I and of the
  // start-up error.
  ztest::RunResult wirlex(const std::vector<std::string> &args, bool with_icdir = true) {
    std::vector<std::string> argv{WIRLEX};
    argv.insert(argv.end(), args.begin(), args.end());
    return ztest::run(argv, {{"ICDIR", with_icdir ? icdir : ""}}, dir.path());
  }
  // The script s.tcl run headless on the design.
  ztest::RunResult script(const std::string &text, const std::string &design = "chip") {
    // s.tcl is overwritten on each call, so a second call in the same test runs only its own text.
    ztest::write_file(dir.file("s.tcl"), text);
    return wirlex({"-n", "-d", "s.tcl", design});
  }
  std::string file(const std::string &name) { return ztest::read_file(dir.file(name)); }
  // The command log without the messages it keeps as comments.
  static std::string script_lines(const std::string &log) {
    // Lines that begin with # are dropped and the rest are kept, each ended by a newline even if
    // the last one had none: "# note\nputs a" becomes "puts a\n". Blank lines are kept too, so an
    // expectation without them shows that the router did not log them.
    std::string lines;
    for (size_t at = 0, end; at < log.size(); at = end + 1) {
      end = log.find('\n', at);
      // Without a final newline the line runs to the end of the text; at then becomes size + 1 and
      // the loop stops.
      if (end == std::string::npos) end = log.size();
      if (log.compare(at, 1, "#") != 0) lines += log.substr(at, end - at) + "\n";
    }
    return lines;
  }
  bool exists(const std::string &name) { return ztest::file_exists(dir.file(name)); }
  // The search resumes one character after each hit, so overlapping matches count separately: "aa"
  // is found twice in "aaa".
  static int occurrences(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }
};

TEST_F(WirlexProgram, StartsReadsTheDesignAndRunsTheScript) {
  // icrouter without arguments returns the routing mode, which is contour at the start; the
  // "hello\ncontour\n" expectation below relies on that default.
  auto r = script("puts hello\nputs [icrouter]\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("\nRow-Based Detail Router\n"));
  EXPECT_THAT(r.out, HasSubstr("wirlex version:d2.0.0edu40d"));
  EXPECT_THAT(r.out, HasSubstr("\n\nwirlex switches:\n\tUsing script file:s.tcl\n\tGraphics mode off\n"));
  EXPECT_THAT(r.out, HasSubstr("no syntax errors in netlist description.\n"));
  EXPECT_THAT(r.out, HasSubstr("hello\ncontour\n"));
  EXPECT_THAT(r.out, HasSubstr("terminated normally"));
  // The transcript opens after the switches; the design log holds the
  // start and exit records.
  EXPECT_THAT(file("chip.out"), Not(HasSubstr("wirlex switches:")));
  // This message comes from reading the design, so it shows that the transcript was already open
  // by then.
  EXPECT_THAT(file("chip.out"), HasSubstr("[read_placement]:chip.pl1 read.\n"));
  EXPECT_THAT(file("chip.log"), HasSubstr("wirlex started..."));
  EXPECT_THAT(file("chip.log"), HasSubstr("Row-Based Detail Router"));
  EXPECT_THAT(file("chip.log"), HasSubstr("terminated normally"));
}

TEST_F(WirlexProgram, CommandLogGetsEveryScriptLineAsRead) {
  // A braced command over three lines is one command; the blank line inside
  // it and the one between commands are not lines of the script.
  auto r = script("set x 1\n\nif {$x} {\n\n  puts yes\n}\nputs done\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("yes\ndone\n"));
  // The log keeps the indentation of the puts inside the braces but neither of the two blank
  // lines.
  EXPECT_EQ(script_lines(file("chip.ddid")), "set x 1\nif {$x} {\n  puts yes\n}\nputs done\n");
}

TEST_F(WirlexProgram, FailingCommandsAreReportedAndTheScriptGoesOn) {
  // Two commands fail here. The one inside p has a message and a stack trace, and error {} fails
  // with an empty message, yet the closing line counts one error. The last puts shows that neither
  // failure stops the script.
  auto r = script("proc p {} { nosuch }\np\nerror {}\nputs after\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("ERROR[main]:invalid command name \"nosuch\"\n"));
  EXPECT_THAT(r.err, HasSubstr("stack trace:invalid command name \"nosuch\"\n    while executing"));
  EXPECT_THAT(r.out, HasSubstr("after\n"));
  EXPECT_THAT(r.out, HasSubstr("terminated abnormally with 1 error[s]"));  // the empty result prints nothing
}

TEST_F(WirlexProgram, AnIncompleteLastCommandIsAnError) {
  // The foreach lacks its closing brace, so it never becomes a complete command. The puts before
  // it still prints, which shows that commands run as they are completed and not after the whole
  // script has been checked.
  auto r = script("puts first\nforeach x {1 2} {\n  puts $x\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("first\n"));
  // A loop body that ran would have printed 1 on a line of its own.
  EXPECT_THAT(r.out, Not(HasSubstr("\n1\n")));
  EXPECT_THAT(r.err, HasSubstr("ERROR[main]:Incomplete command at the end of the script:\nforeach x {1 2} {\n"));
}

TEST_F(WirlexProgram, WithoutAScriptTheBuiltInScriptRuns) {
  // The exit status stays 0 although the run prints a warning: warnings alone do not make it fail.
  auto r = wirlex({"-n", "chip"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(script_lines(file("chip.ddid")), "icvirtual_channel -top pin -bottom pin\nicroute\nicoutput\nupdate\n");
  EXPECT_THAT(r.err, HasSubstr("WARNING[icvirtual_channel]:No virtual channel formed: the design is not a virtual "
                               "channel design (no region_type virtual_channel).\n"));
  // icroute routes the design and icoutput writes it under the design's name.
  EXPECT_THAT(r.out, HasSubstr("max_attempts:200 keep_conflicts:0\n"));
  EXPECT_THAT(r.out, HasSubstr("[icoutput]:Outputting routing to chip.rte...\n"));
  EXPECT_THAT(file("chip.rte"), HasSubstr("END DESIGN\n"));
}

TEST_F(WirlexProgram, TheParameterFilesScriptRunsUnlessTheCommandLineGivesOne) {
  // The old text is read in full as an argument before write_file runs, so the file can be
  // rewritten in place with one line added.
  ztest::write_file(dir.file("chip.par"), file("chip.par") + "*route_script : p.tcl\n");
  ztest::write_file(dir.file("p.tcl"), "puts fromparam\n");
  auto r = wirlex({"-n", "chip"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("\nfromparam\n"));
  EXPECT_EQ(script_lines(file("chip.ddid")), "puts fromparam\n");
  // The second run uses the same chip.par, which still names p.tcl, so -d and the parameter file
  // now compete and -d has to win.
  auto d = script("puts fromdo\n");
  EXPECT_EQ(d.status, 0) << d.out << d.err;
  EXPECT_THAT(d.out, HasSubstr("\n\n[main]:command line script overrides script:p.tcl\n"));
  EXPECT_THAT(d.out, HasSubstr("\nfromdo\n"));
  EXPECT_THAT(d.out, Not(HasSubstr("fromparam")));
  // Each run appends its records to the design log.
  std::string log = file("chip.log");
  // Two runs have been made in this folder, hence two start records and two exit records.
  EXPECT_EQ(occurrences(log, "wirlex started..."), 2) << log;
  EXPECT_EQ(occurrences(log, "terminated normally"), 2) << log;
}

TEST_F(WirlexProgram, SwitchesInForceAreListed) {
  ztest::write_file(dir.file("s.tcl"), "puts ok\n");
  // The expected list is matched as one unbroken block from its heading to the graphics line, so
  // an extra or misplaced line within it fails the test. For the -f -W mk row the block reads:
  // repaint line, marker line, script line, graphics line.
  struct Case {
    std::vector<std::string> args;
    std::string before, after;  // the lines around the script line
  } cases[] = {
      {{"-G", "10x10", "-S"}, "", ""},  // accepted, nothing reads them
      {{"-f", "-W", "mk"}, "\tFull repaint mechanism on\n\tMarker given: mk\n", ""},
      {{"-M"}, "\tMemory debug on\n", ""},
      {{"-F", "0 0 1000 1000"}, "", "\tFilter boundary defined:0 0 1000 1000\n"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    // The common switches and the design name go after those of the row, so the design stays the
    // last argument.
    args.insert(args.end(), {"-n", "-d", "s.tcl", "chip"});
    auto r = wirlex(args);
    EXPECT_EQ(r.status, 0) << c.args[0] << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("\n\nwirlex switches:\n" + c.before + "\tUsing script file:s.tcl\n" + c.after +
                                 "\tGraphics mode off\n"))
        << c.args[0];
    EXPECT_THAT(r.out, HasSubstr("ok\n")) << c.args[0];
  }
  // -I names the install root when ICDIR is not set: its start-up script runs.
  ztest::write_file(dir.file("s.tcl"), "puts [info procs icroute]\n");
  // info procs prints the name only if the procedure is defined. The folder given to -I is the one
  // that ICDIR normally names, so finding icroute shows that the start-up script was taken from
  // there.
  auto i = wirlex({"-I", icdir, "-n", "-d", "s.tcl", "chip"}, false);
  EXPECT_EQ(i.status, 0) << i.out << i.err;
  EXPECT_THAT(i.out, HasSubstr("\nicroute\n"));
}

TEST_F(WirlexProgram, ASlaveNamesItsTranscriptAfterItsHostAndIndex) {
  ztest::write_file(dir.file("s.tcl"), "puts ok\n");
  // The index given to -O counts from zero: 2 is shown as processor #3 in the switch list but
  // stays 2 in the transcript's name. The run ends with status 1, yet the transcript has been
  // created by then.
  auto r = wirlex({"-n", "-m", "master", "-p", "4000", "-O", "2", "-d", "s.tcl", "chip"});
  EXPECT_EQ(r.status, 1);  // no shared secret is set
  EXPECT_THAT(r.out, HasSubstr(" master:master (4000)\n\tLoad balancing off.\n\tProcessor #3.\n"));
  EXPECT_THAT(r.err, HasSubstr("A parallel run cannot start: no shared secret"));
  // The transcript's name contains the host name, which differs between machines, so the folder is
  // searched for .out files instead of opening a fixed name.
  std::vector<std::string> transcripts;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename();
    // The length test comes first because size() is unsigned: for a name shorter than four
    // characters the subtraction would wrap round and compare would throw.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".out") == 0) transcripts.push_back(name);
  }
  // This has to be an ASSERT, since the next line indexes the vector. It also shows that no plain
  // chip.out was written beside the slave's own transcript.
  ASSERT_EQ(transcripts.size(), 1u);
  EXPECT_THAT(transcripts[0], ::testing::MatchesRegex("chip@.+_2\\.out"));
}

TEST_F(WirlexProgram, AScriptThatCannotBeReadLeavesTheBuiltInScript) {
  // The missing script is counted as an error, so the status is 1 even though the run carries on
  // with the built-in commands, whose log is checked below.
  auto r = wirlex({"-n", "-d", "nosuch.tcl", "chip"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("ERROR[read_input]:Trouble reading script file:nosuch.tcl\n"));
  EXPECT_EQ(script_lines(file("chip.ddid")), "icvirtual_channel -top pin -bottom pin\nicroute\nicoutput\nupdate\n");
}

TEST_F(WirlexProgram, GcdLoads) {
  // gcd on the Nangate45 cells in the suite's own files; the library
  // without the rules, which the parameter file holds.
  std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
  ztest::run({"/bin/cp", data + "nangate45.par", dir.file("gcd.par")});
  ztest::run({"/bin/cp", data + "gcd_nangate45.ckt", dir.file("gcd.ckt")});
  ztest::run({"/bin/cp", data + "gcd_nangate45.pl1", dir.file("gcd.pl1")});
  std::string lib = ztest::read_file(data + "nangate45.lib");
  // Cuts out the text from RULES up to and including the line that holds ENDRULES. For
  // "A\nRULES\nx\nENDRULES\nB\n" from is 2 and to is 10, the newline after ENDRULES is at 18, and
  // the pieces join to "A\nB\n". The first RULES found must be the opening one, because ENDRULES
  // contains the same word.
  size_t from = lib.find("RULES"), to = lib.find("ENDRULES");
  ztest::write_file(dir.file("gcd.lib"), lib.substr(0, from) + lib.substr(lib.find('\n', to) + 1));
  // The probe runs the pin-assignment driver twice: the work and its note
  // come once.  Every net of two pins or more has its chain of subnets.
  auto r = script("puts \"[icinstance number] [icrouter]\"\nload " WIRLEX_PROBE
                  " Subnetprobe\nputs [probe_subnets]\nputs [probe_subnets]\n",
                  "gcd");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\n734 contour\n"));
  // A chain through k pins has k - 1 subnets, so the totals must agree: 1206 pins less 409 nets
  // gives 797 subnets. The empty braces mean that no net was listed as unchained.
  const std::string built = "nets 409 pins 1206 subnets 797 unchained {}\n";
  // The same line twice in a row shows that the second probe call added no further subnets.
  EXPECT_THAT(r.out, HasSubstr(built + built));
  std::string transcript = file("gcd.out");
  EXPECT_EQ(occurrences(transcript, "Net routing constrained"), 1) << transcript;
  EXPECT_THAT(transcript,
              HasSubstr("\n\nNet routing constrained to be within bounding of the net's pins expanded by 15\n"));
  EXPECT_THAT(r.out, HasSubstr("terminated normally with no errors and 0 warning[s]"));
}

#ifdef CONVOX
// Built only where CONVOX is defined, since it needs the translator program as well as the router.
// The same questions are put to both programs and their answers are compared as text.
TEST_F(WirlexProgram, FixedCellsOfTheTranslatorsFilesKeepTheirOrientations) {
  // The translator reads gcd as LEF and DEF and writes its native files.
  // The 42 end caps are fixed, in N, FN, FS and S rows; the other cells are
  // free to take any orientation their models allow.
  ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate"});
  // The translator gets its own start-up script under the same install root, so one ICDIR serves
  // both programs.
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
  // Three fixed end caps from different rows and sides, and one of the other cells, so that both
  // the restricted and the free case are compared.
  const std::string cells[] = {"PHY_EDGE_ROW_11_Left_32", "PHY_EDGE_ROW_11_Right_11", "PHY_EDGE_ROW_0_Right_0",
                               "_348_"};
  // Builds one puts for each cell, printing its name, its orientation and its list of valid
  // orientations on a line. Both programs run this same text, so their lines can be matched
  // without parsing.
  std::string ask;
  for (const std::string &c : cells)
    ask += "puts \"" + c + " [icinstance orient " + c + "] {[icinstance valid_orients " + c + "]}\"\n";
  // The tech LEF is read before the cells, and both before the DEF that refers to them. icwrite_ic
  // comes last and leaves the gcd files in the folder from which the router then loads them.
  ztest::write_file(dir.file("t.tcl"), "icread_lef " + data + "Nangate45_tech.lef\nicread_lef " + data +
                                           "Nangate45_stdcell.lef\nicread_def " + data + "gcd_nangate45.def\n" +
                                           ask + "icwrite_ic gcd\n");
  auto t = ztest::run({CONVOX, "-Q", "-d", "t.tcl", "gcd"}, {{"ICDIR", icdir}}, dir.path());
  ASSERT_EQ(t.status, 0) << t.err;
  // Pins one answer to a known value, so the comparison below cannot pass merely because both
  // programs are wrong in the same way. Orientation 1 with the list {1} is a fixed cell that may
  // take only the orientation it has.
  ASSERT_THAT(t.out, HasSubstr("PHY_EDGE_ROW_11_Left_32 1 {1}\n"));  // FS
  auto r = script(ask, "gcd");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, Not(HasSubstr("No valid orientation")));
  // The router sees each cell as the translator had it.
  for (const std::string &c : cells) {
    // The trailing space keeps a name from matching a longer one that begins with it. The text
    // compared below runs to the end of that line, newline included: with at 100 and the newline
    // at 130, its length is 31.
    size_t at = t.out.find(c + " ");
    ASSERT_NE(at, std::string::npos) << c;
    EXPECT_THAT(r.out, HasSubstr(t.out.substr(at, t.out.find('\n', at) + 1 - at))) << c;
  }
}

// gcd without its signal nets, its supply nets declared global so that the
// cells' supply pins are theirs: a strap of metal2 to metal1 over a VDD
// rail puts all its vias, cuts and metal2, inside its box, and the check
// finds no violation before or after.
TEST_F(WirlexProgram, AStrapOnGcdsSupplyRailStaysInsideItsBox) {
  ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate"});
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
  const std::string def = ztest::read_file(data + "gcd_nangate45.def");
  // The leading newline in the search string keeps it from matching inside SPECIALNETS, the
  // section that holds the supply nets. Everything from NETS onwards is cut off, so the closing
  // END DESIGN has to be put back.
  ztest::write_file(dir.file("supply.def"), def.substr(0, def.find("\nNETS ")) + "\nEND DESIGN\n");
  ztest::write_file(dir.file("globals.con"), "NET VDD GLOBAL VDD\nNET VSS GLOBAL VSS\n");
  // The constraints are read after the DEF, once the nets they name exist, and before the two
  // writes, so that the global declarations reach the files the router loads.
  ztest::write_file(dir.file("t.tcl"), "icread_lef " + data + "Nangate45_tech.lef\nicread_lef -model_obs wire " + data +
                                           "Nangate45_stdcell.lef\nicread_def supply.def\nicread_con globals.con\n"
                                           "icwrite_ic gcd\nicwrite_placement gcd.pl1\n");
  auto t = ztest::run({CONVOX, "-Q", "-d", "t.tcl", "gcd"}, {{"ICDIR", icdir}}, dir.path());
  ASSERT_EQ(t.status, 0) << t.err;
  // "<layer> <VDD's shapes meeting the box> <those inside it>"
  const std::string count =
      "proc shapes {layer box} {\n  lassign $box bx1 by1 bx2 by2\n"
      "  set all [icgeometry intersect LAYER $layer $box -net VDD]\n  set inside 0\n"
      "  foreach g $all {\n    lassign [lindex $g 2] x1 y1 x2 y2\n"
      "    if {$x1 >= $bx1 && $y1 >= $by1 && $x2 <= $bx2 && $y2 <= $by2} {incr inside}\n  }\n"
      "  return \"$layer [llength $all] $inside\"\n}\n"
      "proc all {} {return \"[shapes via1 {0 0 40 40}] [shapes via1 $::box] [shapes metal2 $::box]\"}\n";
  // The box is set before the first call of all, which reads it as a global. icverify runs on both
  // sides of the strap, so a violation can be told apart from one that was there already.
  auto r = script(count + "set box {10 27.9 12 28.1}\nputs [icverify]\nputs [all]\n"
                          "puts \"strap [icstrap area $box layers metal2 metal1 net VDD]\"\nputs [all]\nputs [icverify]\n",
                  "gcd");
  EXPECT_EQ(r.status, 0) << r.err;
  // The first via1 pair covers the area from 0 0 to 40 40, the second only the box. The strap
  // takes the area from 11 to 23 and the box from 0 to 12, so all 12 new cuts lie in the box and
  // none landed elsewhere in the area. Equal numbers within a pair mean that no shape meeting the
  // box sticks out of it.
  EXPECT_THAT(r.out, HasSubstr("No design rule violations were detected.\nvia1 11 11 via1 0 0 metal2 0 0\nstrap 1\n"
                               "via1 23 23 via1 12 12 metal2 12 12\nNo design rule violations were detected.\n"))
      << r.out << r.err;
}
#endif

TEST_F(WirlexProgram, RouterModeAndSwitches) {
  auto r = script(
      "puts [icrouter]\n"
      "puts [icrouter SEMIgridless]\n"
      "puts [icrouter gridx]\n"
      "puts [icrouter automatic]\n"
      "puts [icrouter cont]\n"
      "puts [icrouter verbose on]\n"
      "puts [icrouter verbose]\n"
      "puts [icrouter verbose off on]\n"
      "puts [icrouter fast_expand]\n"
      "puts [icrouter fat_anything on]\n"
      "puts [icrouter via_obs_are_wires 0]\n"
      "puts [icrouter logmode]\n"
      "puts [icrouter logmode verbose]\n"
      "puts [icrouter logmode normal]\n"
      "puts [icrouter a b]\n"
      "puts [catch {icrouter verbose maybe} m]:$m\n");
  // The refused value "maybe" is caught by the script and does not count as an error of the run,
  // unlike the refusals in the next test.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Mode words are accepted in mixed case (SEMIgridless), shortened (cont) and with a differing
  // tail (gridx gives gridded). Each call returns the mode now in force, and the three 1s are the
  // answers to the verbose calls.
  EXPECT_THAT(r.out, HasSubstr("contour\nsemigridless\ngridded\nautomatic\ncontour\n1\n1\n1\n"));
  // The leading 1 is again the answer to "verbose off on"; then come fast_expand at its default 0,
  // fat_anything set to 1 and via_obs_are_wires set to 0. The last word shows that "icrouter a b"
  // leaves the mode at contour.
  EXPECT_THAT(r.out, HasSubstr("\n1\n0\n1\n0\nnormal\nverbose\nnormal\ncontour\n"));
  EXPECT_THAT(r.out, HasSubstr("1:expected boolean value but got \"maybe\""));
}

TEST_F(WirlexProgram, RouterRefusals) {
  // catch only keeps the Tcl error from reaching the script. The messages still go to standard
  // error and the run still ends with status 1.
  auto r = script("catch {icrouter foo}\ncatch {icrouter verbos}\ncatch {icrouter logmode loud}\ncatch {icrouter -help}\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("ERROR[icrouter]:Unknown maze routing algorithm:foo\n"));
  // "verbos" is no switch but an unknown mode word.
  EXPECT_THAT(r.err, HasSubstr("ERROR[icrouter]:Unknown maze routing algorithm:verbos\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[icrouter]:Unknown log mode: loud\n"));
  EXPECT_THAT(r.err, HasSubstr("icrouter [contour|gridded|semigridless|automatic]"));
  EXPECT_THAT(r.err, HasSubstr("interprets via keepouts as wires."));
}

TEST_F(WirlexProgram, StartUpErrorsEndTheRunWithOne) {
  // The -m and -p rows each leave out the other half of the pair and get the same message, so the
  // two switches are only accepted together. The slave test above gives both and gets as far as
  // the shared secret.
  struct Case {
    std::vector<std::string> args;
    bool icdir;
    std::string message;
  } cases[] = {
      {{"-n", "chip"}, false, "ERROR[main]:Could not get Zorvex environment variable.\n"},
      {{"-n", "-m", "host", "chip"}, true, "ERROR[main]:Missing master or port\n"},
      {{"-n", "-p", "4000", "chip"}, true, "ERROR[main]:Missing master or port\n"},
      {{"-n", "-P", "chip"}, true, "A parallel run cannot start: no shared secret"},
      {{"-n", "-Z", "chip"}, true, ""},
      {{"-n"}, true, ""},
  };
  for (const Case &c : cases) {
    auto r = wirlex(c.args, c.icdir);
    EXPECT_EQ(r.status, 1) << c.args[1] << r.out << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.args[1];
  }
}

TEST_F(WirlexProgram, TheWatcherDeletesThePidFileWhenTheRouterEnds) {
  // The file is named after the number given to -s and must exist before the run, because its
  // disappearance is what the test waits for.
  ztest::write_file(dir.file("pid.77"), "77\n");
  ztest::write_file(dir.file("s.tcl"), "puts ok\n");
  auto r = wirlex({"-n", "-s", "77", "-d", "s.tcl", "chip"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\tMonitoring wirlex process id\n"));
  EXPECT_THAT(r.out, HasSubstr("Monitoring process: "));
  // The watcher looks once a second.
  for (int i = 0; i < 50 && exists("pid.77"); i++) usleep(100000);
  EXPECT_FALSE(exists("pid.77"));
}

TEST_F(WirlexProgram, UsageListsTheVisibleOptions) {
  // The help text goes to standard error, yet the status is 0 and no design name is needed.
  auto r = wirlex({"-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.err, HasSubstr("This program is used to detail route channels."));
  EXPECT_THAT(r.err, HasSubstr("-d|-do <do>              do file name               (none)"));
  EXPECT_THAT(r.err, HasSubstr("<circuit>                design name"));
  EXPECT_THAT(r.err, Not(HasSubstr("asynch")));  // hidden
  EXPECT_THAT(r.err, Not(HasSubstr("-P|")));
}

TEST_F(WirlexProgram, QuietAndVerboseModes) {
  ztest::write_file(dir.file("s.tcl"), "puts ok\n");
  // One -q silences the switch list on the terminal, a second also keeps messages out of the
  // transcript, and a -v makes up for one -q.
  struct Case {
    std::vector<std::string> args;
    bool switches_on_terminal, messages_in_transcript;
  } cases[] = {
      {{"-q"}, false, true},
      {{"-q", "-q"}, false, false},
      {{"-v", "-q"}, true, true},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-n", "-d", "s.tcl", "chip"});
    auto r = wirlex(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("wirlex switches:") != std::string::npos, c.switches_on_terminal) << c.args.size();
    // The second row expects the message to be absent right after the first row wrote it to the
    // same chip.out, so each run has to start the transcript afresh, unlike the design log, which
    // grows.
    EXPECT_EQ(file("chip.out").find("no syntax errors in netlist") != std::string::npos, c.messages_in_transcript)
        << c.args.size();
    // Output of the script's own puts reaches the terminal in all three rows, even with -q given
    // twice.
    EXPECT_THAT(r.out, HasSubstr("ok\n"));
  }
  // -v is run alone here because its line in the switch list cannot be expected when a -q offsets
  // it.
  auto v = wirlex({"-v", "-n", "-d", "s.tcl", "chip"});
  EXPECT_THAT(v.out, HasSubstr("\tVerbose mode on\n"));
}

TEST_F(WirlexProgram, MessageLimitsComeFromTheCanonicalDesignName) {
  // SetUp has already put the chip fixture files in the folder, but none of them is a .wlog, so
  // the chip.wlog found below was written by this run. The transcript and the command log keep the
  // full name, while the message limits drop the _12.
  add_design("chip_12");
  auto r = script("puts ok\n", "chip_12");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(exists("chip_12.out"));
  EXPECT_TRUE(exists("chip_12.ddid"));
  EXPECT_TRUE(exists("chip.wlog"));
  EXPECT_FALSE(exists("chip_12.wlog"));
}

}  // namespace
