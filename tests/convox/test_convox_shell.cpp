// The translator as a user meets it: start-up, the console through a pipe
// and a terminal, do files and the general commands.
#include <unistd.h>

#include <chrono>
#include <thread>

#include "convox_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

// The last argument, false, starts the program without the install root. The run must then end
// with status 1 and name the problem on standard error.
TEST_F(ConvoxTest, WithoutTheInstallRootTheProgramStops) {
  auto r = convox({"demo"}, "", false);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("ERROR[main]:Could not get Zorvex environment variable.\n"));
}

TEST_F(ConvoxTest, ConsoleThroughAPipeShowsBannerPromptAndAnswers) {
  // The input holds no exit command, so the end of the pipe ends the console, and that counts as a
  // normal end with status 0.
  auto r = convox({"demo"}, "ictools_version\nicstatus\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("convox version:d2.0.0edu40d\n"));
  // Piped input is not echoed, so the answer stands right behind the prompt. The "% " in front
  // also tells this answer from the version in the banner.
  EXPECT_THAT(r.out, HasSubstr("% d2.0.0edu40d\n"));
  EXPECT_THAT(r.out, HasSubstr("Status: warnings:0 errors:0\n"));
  // The command log of the design holds each command and its answer.
  EXPECT_THAT(file("demo.tdid"), HasSubstr("ictools_version\n\n# d2.0.0edu40d\n"));
}

TEST_F(ConvoxTest, WithoutADesignNameTheDesignIsTest) {
  auto r = convox({}, "puts [iccircuitname]\n");
  EXPECT_THAT(r.out, HasSubstr("test\n"));
  EXPECT_TRUE(exists("test.tdid"));
}

TEST_F(ConvoxTest, BackwardsCompatibilityAddsFhNames) {
  // The first line lists all commands starting with fh, the second looks up two exact names. Tcl's
  // info commands gives an empty string when nothing matches, so "fh:" or "exit:" followed at once
  // by a newline means that none exists.
  const char *query = "puts \"fh:[lsort [info commands fh*]]\"\nputs \"exit:[info commands fhxit][info commands fhelp]\"\n";
  auto plain = convox({"demo"}, query);
  EXPECT_THAT(plain.out, HasSubstr("fh:\n"));
  auto compat = convox({"-B", "demo"}, query);
  EXPECT_THAT(compat.out, HasSubstr("Backwards compatibility mode on."));
  for (const char *name : {"fhread_ckt", "fhwrite_lib", "fhread_placement", "fhtools_version", "fhdesign_name"})
    EXPECT_THAT(compat.out, HasSubstr(name));
  // Even with -B, neither fhxit nor fhelp may become a command.
  EXPECT_THAT(compat.out, HasSubstr("exit:\n"));
  // The alias is the same command.
  auto same = convox({"-B", "demo"}, "puts [fhtools_version]\n");
  EXPECT_THAT(same.out, HasSubstr("d2.0.0edu40d\n"));
}

TEST_F(ConvoxTest, StartUpReportsWhatItCannotRun) {
  // On Linux, opening a directory for reading can succeed and fail only at the first read, so a do
  // file that merely opens proves little.
  ztest::run({"/bin/mkdir", "-p", dir.file("folder.tcl")});
  ztest::write_file(dir.file("x.tcl"), "puts ran\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-d", "nowhere.tcl", "demo"}, "ERROR[process_do_file]:problem reading do file:nowhere.tcl\n"},
      // A directory is no do file, just as a missing file is none.
      {{"-d", "folder.tcl", "demo"}, "ERROR[process_do_file]:problem reading do file:folder.tcl\n"},
      {{"-q", "-d", "x.tcl", ""}, "ERROR[main]:The circuit name is empty: give the design's name.\n"},
  };
  // In the last case x.tcl exists and would print "ran". Its absence from the output shows that
  // the empty design name stops the run before the do file starts.
  for (const Case &c : cases) {
    auto r = convox(c.args, "puts console\n");
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_THAT(r.out, Not(HasSubstr("ran\n")));
  }
}

TEST_F(ConvoxTest, DoFileFailingOnLineThreeExitsOneAndKeepsEarlierFiles) {
  add_gcd();
  auto r = script("icread_ic gcd\nicwrite_ckt early.ckt\nno_such_command\nicwrite_ckt late.ckt\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("ERROR[process_do_file]:do file:run.tcl [line:3]\n :\ninvalid command name "
                               "\"no_such_command\"\nstack trace:invalid command name"));
  ASSERT_TRUE(exists("early.ckt"));
  EXPECT_THAT(file("early.ckt"), HasSubstr("INSTANCE FILLER_0_0_1 FILLCELL_X16"));
  EXPECT_FALSE(exists("late.ckt"));
}

TEST_F(ConvoxTest, CommandOverThreeLinesIsLoggedOnceAndReportedOnItsLastLine) {
  auto r = script("set a 1\n\nif {$a} {\n  expr {1 /\n  0} }\nset b 2\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("do file:run.tcl [line:5]"));
  // In the log, "# 1" is the answer to "set a 1". The three-line command follows with its line
  // breaks kept, and the blank line after it shows that it was logged whole.
  EXPECT_THAT(file("gcd.tdid"), HasSubstr("set a 1\n\n# 1\nif {$a} {\n  expr {1 /\n  0} }\n\n"));
}

TEST_F(ConvoxTest, AfterExitOnErrorOffTheConsoleFollows) {
  auto r = script("icexit_on_error off\nno_such_command\nputs unreached\n", "gcd", "puts console_reached\n");
  EXPECT_THAT(r.err, HasSubstr("do file:run.tcl [line:2]"));
  EXPECT_THAT(r.out, Not(HasSubstr("unreached")));
  EXPECT_THAT(r.out, HasSubstr("console_reached"));
  EXPECT_EQ(r.status, 1);  // an error was counted
}

TEST_F(ConvoxTest, LongDoFileLinesStayWhole) {
  // The first script line is 5006 characters long. If it were cut or split while being read, the
  // length printed would differ from 5000 or the command would fail.
  std::string value(5000, 'x');
  auto r = script("set v " + value + "\nputs [string length $v]\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("5000\n"));
}

TEST_F(ConvoxTest, WaitInADoFileServesTheConsoleUntilContinue) {
  // The do file waits twice; each iccontinue typed at the console ends one
  // wait, and the console stays open after the do file.
  auto r = script("icwait\nputs after_first\nicwait\nputs after_second\n", "gcd",
                  "puts typed_in_wait\niccontinue\niccontinue\nputs at_prompt\n");
  EXPECT_EQ(r.status, 0) << r.err;
  size_t typed = r.out.find("typed_in_wait"), first = r.out.find("after_first"),
         second = r.out.find("after_second"), prompt = r.out.find("at_prompt");
  // These checks must come before the comparisons: npos is the largest size_t, so a missing last
  // text would otherwise pass as coming later.
  ASSERT_NE(typed, std::string::npos) << r.out;
  ASSERT_NE(first, std::string::npos) << r.out;
  ASSERT_NE(second, std::string::npos) << r.out;
  ASSERT_NE(prompt, std::string::npos) << r.out;
  EXPECT_LT(typed, first);
  EXPECT_LT(first, second);
  EXPECT_LT(second, prompt);
}

TEST_F(ConvoxTest, SettingsAnswer) {
  // The commands run in one session in this order, so a row can rest on those above it: "icmode
  // foreign" answers the center set just before. The run starts as chip_R12, which the plain name
  // gives as chip and -basename gives in full. The suffix _final is dropped too, while _R1a is
  // kept. "yes" does not count as on for iccontext_free.
  struct Case {
    std::string command, answer;
  } cases[] = {
      {"icdesign_name", "chip"},
      {"icdesign_name -basename", "chip_R12"},
      {"icdesign_name -set chip_R1a", "chip_R1a"},
      {"icdesign_name -set chip_final", "chip"},
      {"iccircuitname", "chip"},
      {"iccontext_free ON", "on"},
      {"iccontext_free yes", "off"},
      {"icmode foreign center", "center"},
      {"icmode foreign", "center"},
      {"icmode foreign boundary", "boundary"},
      {"icglobal_nets 0", "0"},
      {"icsubchip", "1"},
      {"iccase keyword lower", "lower"},
      {"iccase ident", "sensitive"},
      {"icexit_on_error graphics", "0"},
      {"icscript_args", "none"},
      {"ichierarchy_divider /", "/"},
  };
  std::string text;
  // The bar marks the end of each answer, so that "chip" is not found in "chip_R12".
  for (const Case &c : cases) text += "puts \"[" + c.command + "]|\"\n";
  ztest::write_file(dir.file("run.tcl"), text);
  auto r = convox({"-d", "run.tcl", "chip_R12"});
  EXPECT_EQ(r.status, 0) << r.err;
  size_t at = 0;
  for (const Case &c : cases) {
    // Searching from the previous match keeps an answer from being found in output that comes
    // before it.
    size_t found = r.out.find(c.answer + "|\n", at);
    EXPECT_NE(found, std::string::npos) << c.command << " should answer " << c.answer;
    if (found != std::string::npos) at = found;
  }
}

TEST_F(ConvoxTest, AFailingCommandAnswersItsMessage) {
  // Every command, given -help or words it cannot take: a failure always
  // carries a message (the commands that end or hold the session aside).
  auto r = script(
      "set silent {}\n"
      "foreach c [info commands ic*] {\n"
      "  if {$c in {icexit icwait iclaunch icgraphics}} continue\n"
      "  foreach words {-help {-no_such_word no_such_a no_such_b no_such_c}} {\n"
      "    if {[catch {$c {*}$words} msg] == 1 && $msg eq \"\"} { lappend silent \"$c $words\" }\n"
      "  }\n"
      "}\n"
      "puts silent:$silent\n"
      "catch {icread_def nowhere.def} msg\n"
      "puts <$msg>\n"
      "icread_lef " TEST_DATA_DIR "/lef/tech_and_cells.lef\n"
      "catch {icread_def nowhere.def} msg\n"
      "puts <$msg>\n"
      "icread_def nowhere.def\n",
      "demo");
  // Nothing after the colon means that the list of commands failing without a message stayed
  // empty.
  EXPECT_THAT(r.out, HasSubstr("silent:\n"));
  // The file is missing in both attempts. Before a LEF is read, the command stops at the order of
  // reading and does not get as far as the file; after it, the same command reports the failed
  // open.
  EXPECT_THAT(r.out, HasSubstr("<ERROR[read_def]:read_lef must preceed read_def.  Aborted.>\n"));
  EXPECT_THAT(r.out, HasSubstr("<ERROR[Yfile_open]:could not open file nowhere.def for reading.\n:\n"
                               "\tNo such file or directory>\n"));
  // The do file's report holds the message.
  EXPECT_THAT(r.err, HasSubstr("do file:run.tcl [line:14]\n :\nERROR[Yfile_open]:could not open file nowhere.def"));
}

TEST_F(ConvoxTest, ScriptArgumentsAndHelp) {
  auto r = convox({"-a", "one", "-a", "two", "-b", "demo"}, "puts <[icscript_args]>\nichelp\n");
  // Each -a adds one word and a blank, hence the blank before the closing bracket.
  EXPECT_THAT(r.out, HasSubstr("<one two >"));
  EXPECT_THAT(r.out, HasSubstr("Zorvex read commands:\n   icread_blk\n"));
  EXPECT_THAT(r.out, HasSubstr("type the command name followed by \"-help\"\n"));
  // The commands of formats still to come are marked as such.
  EXPECT_THAT(r.out, HasSubstr("Cadence read commands:\n   icread_lef\n   icread_def\n"));
  // Each name is followed directly by its newline, so none of these three carries the "not built
  // yet" mark.
  EXPECT_THAT(r.out, HasSubstr("GDS2 commands:\n   icread_gds2\n   icwrite_gds2\n   icgds_define\n"));
  EXPECT_THAT(r.out, HasSubstr("Verilog commands:\n   icread_verilog\n"));
  // The linked instance count is there; a command never registered is not.
  EXPECT_THAT(r.out, HasSubstr("   icnum_instances\n"));
  EXPECT_THAT(r.out, HasSubstr("   icfree_instances (not built yet)\n"));
}

// The usage asked for on the command line ends the run as done; an unknown
// option gives the usage and ends it as failed.
TEST_F(ConvoxTest, UsageAskedForIsNoErrorAndAnUnknownOptionGivesIt) {
  for (const char *asked : {"-help", "-H", "-?"}) {
    SCOPED_TRACE(asked);
    auto r = convox({asked});
    EXPECT_EQ(r.status, 0);
    // The two streams are joined because the test does not fix which of them carries the usage.
    EXPECT_THAT(r.err + r.out, HasSubstr("Usage: convox "));
    EXPECT_THAT(r.out, HasSubstr("terminated normally with no errors"));
    // The description as wrapped at the usage's width.
    EXPECT_THAT(r.err + r.out, HasSubstr("supported are LEF/DEF, EDIF 2.0.0, SDF, verilog, and GDS2."));
    EXPECT_THAT(r.err + r.out, HasSubstr("-g|-graphics      graphics mode              (off)"));
  }
  // The design name is given here, so only the option can be the reason for the failure.
  auto r = convox({"-z", "demo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err + r.out, HasSubstr("option -z unknown"));
  EXPECT_THAT(r.err + r.out, HasSubstr("Usage: convox "));
}

// An unknown option of a file command is reported with the command's usage;
// it is never taken for a file name.
TEST_F(ConvoxTest, AnUnknownOptionOfACommandGivesItsUsage) {
  for (const char *command :
       {"icread_lef", "icwrite_lef", "icread_def", "icwrite_def", "icread_ckt", "icread_con", "icread_placement",
        "icwrite_lib", "icwrite_ckt", "icwrite_con", "icwrite_blk", "icwrite_par", "icread_ic", "icwrite_ic",
        "icwrite_placement"}) {
    SCOPED_TRACE(command);
    auto r = script(std::string("puts <[catch {") + command + " -bogus}]>\n");
    // The 1 is Tcl's error code from catch. The script itself goes on, while the report still
    // reaches standard error.
    EXPECT_THAT(r.out, HasSubstr("<1>"));
    EXPECT_THAT(r.err, HasSubstr(std::string("ERROR[") + command + "]:Unknown option:-bogus\n"));
    EXPECT_THAT(r.err, HasSubstr("Wrong # of args!"));
    // Had the option been taken for a file name, the message would read like "could not open file
    // -bogus for reading".
    EXPECT_THAT(r.err + r.out, Not(HasSubstr("-bogus for")));
    EXPECT_THAT(r.err + r.out, Not(HasSubstr("-bogus.")));
  }
  // -quiet, which the syntax line of icread_lef names, is one of its options.
  auto r = script("catch {icread_lef -quiet}\n");
  // The command still has no file to read and may fail for that, hence the catch; only the
  // complaint about the option is ruled out.
  EXPECT_THAT(r.err, Not(HasSubstr("Unknown option:-quiet")));
}

TEST_F(ConvoxTest, HelpOfACommandIsAnError) {
  auto r = convox({"demo"}, "catch {icstatus -help}\nputs [icstatus]\n");
  // The catch keeps the script going but does not undo the count: icstatus then answers with one
  // error.
  EXPECT_THAT(r.err, HasSubstr("ERROR[icstatus]:Wrong # of args!\n"));
  EXPECT_THAT(r.out, HasSubstr("Status: warnings:0 errors:1\n"));
}

TEST_F(ConvoxTest, ConsoleInATerminal) {
  // The process id keeps test processes running at the same time from sharing a tmux session.
  std::string session = "convox" + std::to_string(getpid());
  // tmux starts this command line itself, so the directory and ICDIR are set within it. The shell
  // writes the exit status to a file once the program has ended, because tmux does not hand it
  // back.
  std::string command = "cd " + dir.path() + " && ICDIR=" + icdir + " " + CONVOX + " -Q demo; echo exited $? > status";
  ASSERT_EQ(ztest::run({"/usr/bin/tmux", "new-session", "-d", "-s", session, "-x", "120", "-y", "40", command}).status, 0);
  auto pane = [&] { return ztest::run({"/usr/bin/tmux", "capture-pane", "-p", "-t", session}).out; };
  // Polls the screen every 100 ms, up to 100 times, so a text that never comes costs about ten
  // seconds and gives false.
  auto wait_for = [&](const std::string &text) {
    for (int i = 0; i < 100; i++) {
      if (pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  EXPECT_TRUE(wait_for("\n%")) << pane();  // the pane drops trailing blanks
  ztest::run({"/usr/bin/tmux", "send-keys", "-t", session, "ictools_version", "Enter"});
  // The newline in front demands the version at the start of a line, which the banner form "convox
  // version:" would not satisfy.
  EXPECT_TRUE(wait_for("\nd2.0.0edu40d")) << pane();
  ztest::run({"/usr/bin/tmux", "send-keys", "-t", session, "icexit", "Enter"});
  for (int i = 0; i < 100 && !exists("status"); i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The session is removed before the assertion that can leave the test, and the checks above use
  // EXPECT, so a failure there still reaches this line. If the session has already ended, the
  // result of the call does not matter.
  ztest::run({"/usr/bin/tmux", "kill-session", "-t", session});
  ASSERT_TRUE(exists("status"));
  EXPECT_EQ(file("status"), "exited 0\n");
}
