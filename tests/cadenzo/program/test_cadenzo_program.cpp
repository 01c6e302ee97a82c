// The flow manager's start-up, flow selection and walk, run as a program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "cadenzo_run.h"

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

namespace {

// Each pattern matches a whole line of the text, the lines in the order given
// (other lines may come between them).
bool lines_in_order(const std::string &text, const std::vector<std::string> &patterns) {
  size_t at = 0;
  for (const std::string &p : patterns) {
    std::regex line(p);
    for (;;) {
      if (at >= text.size()) return false;
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      bool hit = std::regex_match(text.substr(at, end - at), line);
      at = end + 1;
      if (hit) break;
    }
  }
  return true;
}

// p1 makes d.o1 from the circuit, p2 makes d.o2 from d.o1, p3 d.o3 from d.o2.
std::string chain_flow(int programs) {
  std::string text = "flowtype standard\nnumobjects " + std::to_string(programs) + "\n";
  for (int i = 1; i <= programs; i++) {
    std::string in = i == 1 ? "$.ckt" : "$.o" + std::to_string(i - 1);
    text += flow_object("pobject", "p" + std::to_string(i), i, i - 1, in, "$.o" + std::to_string(i), "$");
  }
  return text;
}

class CadenzoProgram : public ::testing::Test, public CadenzoRun {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 3; i++) stub("p" + std::to_string(i), {"d.o" + std::to_string(i)});
  }
};

TEST_F(CadenzoProgram, RunsTheProgramsOfTheDesignsFlowInOrderAndRecordsEachRun) {
  flow(chain_flow(2));
  auto r = cadenzo({"-n", "d"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ran(), "p1 [d]\np2 [d]\n");
  EXPECT_THAT(r.out, HasSubstr("\nZorvex master control\n"));
  EXPECT_THAT(r.out, HasSubstr("cadenzo switches:\n\tGraphics mode off.\n\tAutomatic flow execution on - Autoflow ON.\n"
                               "\tZorvex mode on.\n\n"));
  EXPECT_THAT(r.out, HasSubstr("Determining design type\n"));
  std::string stamp = "time +[0-9]+ [A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]{8} [0-9]{4}:";
  std::string flow_line = "@ flow: std flowfile: " + icdir + "/flows/flow/standard.flow";
  EXPECT_TRUE(lines_in_order(file("d.log"), {stamp + "cadenzo started\\.\\.\\.",
                                             "@ [^ ]*cadenzo -n d ",
                                             "@ [^ ]+ HOST [^ ]+ PID [0-9]+",
                                             stamp + "p1 started pid [0-9]+ from cadenzo\\.\\.\\.",
                                             flow_line,
                                             stamp + "p1 completed pid [0-9]+ from cadenzo with status:0\\.\\.\\.",
                                             stamp + "p2 started pid [0-9]+ from cadenzo\\.\\.\\.",
                                             flow_line,
                                             stamp + "p2 completed pid [0-9]+ from cadenzo with status:0\\.\\.\\.",
                                             stamp + "cadenzo exits 0 errors 0 warnings",
                                             "@ [^ ]+ HOST [^ ]+ PID [0-9]+"}))
      << file("d.log");
  EXPECT_EQ(file("d.flw"), "std " + icdir + "/flows/flow/standard.flow\n");
  // Everything up to date: nothing runs.  A newer input runs exactly the
  // programs that depend on it.
  r = cadenzo({"-n", "d"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ran(), "");
  touch("d.o1", "2030-01-01");
  EXPECT_EQ(cadenzo({"-n", "d"}).status, 0);
  EXPECT_EQ(ran(), "p2 [d]\n");
}

// With the clock standing still the design log and the flow record are
// known byte for byte, but for the process ids, the host and the folders.
TEST_F(CadenzoProgram, TheDesignLogWithTheClockFixed) {
  if (!ztest::file_exists("/usr/bin/faketime")) GTEST_SKIP() << "faketime is not installed";
  flow(chain_flow(2));
  auto r = cadenzo({"-n", "d"}, {}, "2023-11-14 22:13:20");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string log = file("d.log");
  log = std::regex_replace(log, std::regex("pid [0-9]+"), "pid N");
  log = std::regex_replace(log, std::regex("HOST [^ ]+ PID [0-9]+"), "HOST H PID N");
  for (auto [path, mark] : {std::pair{design, "D"}, std::pair{icdir, "I"}})
    for (size_t at; (at = log.find(path)) != std::string::npos;) log.replace(at, path.size(), mark);
  log = std::regex_replace(log, std::regex("@ [^ ]*/cadenzo "), "@ cadenzo ");
  log = std::regex_replace(log, std::regex("compilation:[^\n]*"), "compilation:C");
  const std::string at = "time 1700000000 Tue Nov 14 22:13:20 2023:";
  const std::string flow_line = "@ flow: std flowfile: I/flows/flow/standard.flow\n";
  EXPECT_EQ(log, std::string(52, '#') + "\n" + at + "cadenzo started...\n@ cadenzo -n d \n@ D HOST H PID N\n"
                 "\nZorvex master control\n\ncadenzo version:c2.0.0edu40d\nZorvex compilation:C\n\n"
                 "Zorvex physical-design suite.  All rights reserved.\n\n"
                 "cadenzo switches:\n\tGraphics mode off.\n\tAutomatic flow execution on - Autoflow ON.\n"
                 "\tZorvex mode on.\n\n[find_flow]:Determining design type\n" +
                 at + "p1 started pid N from cadenzo...\n" + flow_line +
                 at + "p1 completed pid N from cadenzo with status:0...\n" +
                 at + "p2 started pid N from cadenzo...\n" + flow_line +
                 at + "p2 completed pid N from cadenzo with status:0...\n"
                 "\ncadenzo -- master control program terminated normally with no errors and 0 warning[s]\n\n" +
                 at + "cadenzo exits 0 errors 0 warnings\n@ D HOST H PID N\n\n");
  // The colon after the date is the 41st character of every stamped line.
  EXPECT_EQ(at.size(), 41u);
  EXPECT_EQ(file("d.flw"), "std " + icdir + "/flows/flow/standard.flow\n");
}

TEST_F(CadenzoProgram, AFailingProgramIsReportedAndTheExitCodeFollowsTheSwitches) {
  flow(chain_flow(2));
  // The walk goes on after a failure and the flow manager ends with 1.
  auto r = cadenzo({"-n", "d"}, {{"p1_STATUS", "3"}});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Trouble executing p1"));
  EXPECT_EQ(ran(), "p1 [d]\np2 [d]\n");
  EXPECT_THAT(file("d.log"), HasSubstr("p1 completed pid"));
  EXPECT_THAT(file("d.log"), HasSubstr("from cadenzo with status:3...\n"));
  // With -x the program's status ends the flow manager at once.
  ztest::run({"/bin/rm", design + "/d.o1"});
  r = cadenzo({"-n", "-x", "d"}, {{"p1_STATUS", "3"}});
  EXPECT_EQ(r.status, 3);
  EXPECT_THAT(r.err, HasSubstr("Problems executing program:p1\n"));
  EXPECT_EQ(ran(), "p1 [d]\n");
  // Status 77 ends it at once with 0.
  ztest::run({"/bin/rm", design + "/d.o1"});
  r = cadenzo({"-n", "d"}, {{"p1_STATUS", "77"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, Not(HasSubstr("Trouble")));
  EXPECT_EQ(ran(), "p1 [d]\n");
}

TEST_F(CadenzoProgram, StartStopAndMandatoryProgramsChooseWhatRuns) {
  flow(chain_flow(3));
  struct Case {
    bool fresh;  // no output exists yet
    std::vector<std::string> args;
    const char *programs;
  } cases[] = {
      {true, {"-n", "-s", "p2", "d"}, "p1 [d]\np2 [d]\n"},
      // Of two stop programs the one later in the flow counts.
      {true, {"-n", "-s", "p2", "-s", "p1", "d"}, "p1 [d]\np2 [d]\n"},
      // Manual mode takes no stop programs.
      {true, {"-n", "-p", "-s", "p1", "d"}, "p1 [d]\np2 [d]\np3 [d]\n"},
      // Everything up to date: only the programs made mandatory run.
      {false, {"-n", "-S", "p2", "d"}, ""},
      {false, {"-n", "-m", "-S", "p2", "-s", "p2", "d"}, "p2 [d]\n"},
      {false, {"-n", "-m", "-S", "p2", "-s", "p3", "d"}, "p2 [d]\np3 [d]\n"},
  };
  for (const Case &c : cases) {
    if (c.fresh) ztest::run({"/bin/rm", "-f", design + "/d.o1", design + "/d.o2", design + "/d.o3"});
    auto r = cadenzo(c.args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ran(), c.programs) << testing::PrintToString(c.args);
  }
  auto r = cadenzo({"-n", "-S", "p1", "d"});
  EXPECT_THAT(r.err, HasSubstr("Could not find starting program p1\n"));
  r = cadenzo({"-n", "-s", "p3", "d"});
  EXPECT_THAT(r.out, HasSubstr("\tLast programs in flow: p3\n"));
  EXPECT_THAT(r.out, HasSubstr("Stop program criteria met after execution of p3\n"));
}

TEST_F(CadenzoProgram, StartUpFailuresGiveTheirMessagesAndExitCodes) {
  flow(chain_flow(1));
  auto r = cadenzo({"-n", "d"}, {{"ICDIR", ""}});
  EXPECT_EQ(r.status, 65);
  EXPECT_THAT(r.err, HasSubstr("Can't get environment variable 'ICDIR'\n"));
  EXPECT_THAT(r.out, HasSubstr("Please use setenv to set 'ICDIR' to Zorvex root directory\n"));
  // The statistics say neither standard cells nor macros.
  write("d.stat", "num_stdcells:0\nnum_macros:0\n");
  r = cadenzo({"-n", "d"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("FATAL - Couldn't determine design type\n"));
  EXPECT_THAT(r.err, HasSubstr("Please verify the correctness of d.stat.\n"));
  // Blanks around the colon are not a field separator.
  write("d.stat", "num_stdcells : 4\n");
  EXPECT_EQ(cadenzo({"-n", "d"}).status, 1);
  // No flow file of the design's type: both places and the flow list.
  write("d.stat", "num_stdcells:0\nnum_macros:2\n");
  r = cadenzo({"-n", "-f", "std", "d"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Could not open either\n\n\tstd/macro.flow\n  or\n\t" + icdir + "/flows/std/macro.flow\n"));
  EXPECT_THAT(r.out, HasSubstr("Available flows in " + icdir + "/flows:\n  * std (default)\n"));
  // A flow file that does not parse.
  write("d.stat", "num_stdcells:1\nnum_macros:0\n");
  flow("numobjects 1\npobject p1 1 : 0\npath:\nedge 0:\n");
  r = cadenzo({"-n", "d"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("problem reading:" + icdir + "/flows/flow/standard.flow\n"));
  EXPECT_THAT(r.err, HasSubstr("  on line 4 near 'edge' : Found EDGE.\nExpected "));
  EXPECT_EQ(ran(), "");
  // A flow file whose type is not the design's, in general mode.
  flow("flowtype macro\n" + chain_flow(1).substr(chain_flow(1).find('\n') + 1), "mine.flow");
  r = cadenzo({"-n", "-G", icdir + "/flows/std/mine.flow", "d"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Mismatch in design types.  Design:standard versus flow file:macro\n"));
}

TEST_F(CadenzoProgram, TheStatisticsAreRefreshedBySyntaxWhenTheCircuitIsNewer) {
  flow(chain_flow(1));
  write("d.lib", "LIBRARY\nMODEL INV TYPE STANDARD\nENDMODEL\nMODEL MAC TYPE HARDCELL\nENDMODEL\nENDLIBRARY\n");
  write("d.ckt", "CIRCUIT d\nINSTANCE u1 INV ( a Z )\nINSTANCE u2 INV ( a A )\nENDCIRCUIT\n");
  touch("d.stat", "2019-01-01");
  auto r = cadenzo({"-n", "d"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(file("d.stat"), "num_stdcells:2\nnum_macros:0\n");
  EXPECT_THAT(file("d.log"), HasSubstr(":Syntax started...\n"));
  EXPECT_THAT(file("d.log"), HasSubstr(":Syntax completed...\n"));
  EXPECT_EQ(ran(), "p1 [d]\n");
  // The router program's native fixture: three inverters and a macro.
  for (const char *ext : {".lib", ".ckt"})
    ztest::run({"/bin/cp", std::string(TEST_DATA_DIR) + "/wirlex/program/chip" + ext, design});
  EXPECT_EQ(ztest::run({icdir + "/bin/kelvor", "icdir", icdir, "syntax", "chip"}, {}, design).status, 0);
  EXPECT_EQ(file("chip.stat"), "num_stdcells:3\nnum_macros:1\n");
  // A circuit the statistics program cannot read stops the start-up.
  ztest::run({"/bin/rm", design + "/d.lib"});
  touch("d.stat", "2018-01-01");
  r = cadenzo({"-n", "d"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Trouble executing syntax\n"));
  EXPECT_THAT(r.err, HasSubstr("FATAL - must exit.\n"));
}

// Words of the flow file and the design name reach the program as they
// are written, one argument each; nothing else runs.
TEST_F(CadenzoProgram, HostileWordsAndDesignNamesArePassedAsLiteralArguments) {
  stub("echoer");
  flow("numobjects 1\npobject echoer 1 : 0\npath:\ndrawn: 0 0 1 1\nedge 0:\nifiles:\nofiles:\n"
       "args nographics: $ \"; touch x\" $(id) [exec id] `touch y` \"two  blanks\" $(CADENZO_TEST_WORD)x "
       "${CADENZO_TEST_WORD}\n");
  struct Case {
    const char *design;
  } cases[] = {{"d"}, {"e; touch x"}, {"$(touch x)"}, {"[exec touch x]"}, {"sub/d"}};
  ztest::run({"/bin/mkdir", "-p", design + "/sub"});
  for (const Case &c : cases) {
    std::string d = c.design;
    write(d + ".stat", "num_stdcells:1\nnum_macros:0\n");
    auto r = cadenzo({"-n", d}, {{"CADENZO_TEST_WORD", "$(id) `id`"}, {"id", "ID"}});
    EXPECT_EQ(r.status, 0) << d << r.out << r.err;
    EXPECT_EQ(ran(), "echoer [" + d + "] [; touch x] [ID] [[exec] [id]] [`touch] [y`] [two  blanks] [$(id) `id`x] [$(id) `id`]\n")
        << d;
    EXPECT_FALSE(exists("x")) << d;
    EXPECT_FALSE(exists("y")) << d;
  }
  EXPECT_TRUE(exists("sub/d.log"));
}

TEST_F(CadenzoProgram, ADecisionFollowsTheArcWhosePatternTheOutputMatchesFirst) {
  // d prints B, then A: the arc to c (pattern *B*) wins although the arc
  // to b (pattern *A*) comes first.
  stub("d", {}, "echo B; sleep 1; echo A\n");
  stub("b");
  stub("c");
  flow("numobjects 3\n" + flow_object("dobject", "d", 1, 0, "", "", "$") + "goto 2: \"*A*\"\ngoto 3: \"*B*\"\n" +
       flow_object("pobject", "b", 2, 1, "", "", "$") + flow_object("pobject", "c", 3, 1, "", "", "$"));
  auto r = cadenzo({"-n", "d"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ran(), "d [d]\nc [d]\n");
  std::string log = file("d.log");
  EXPECT_THAT(log, HasSubstr(":d started pid "));
  EXPECT_THAT(log, HasSubstr(":d completed pid "));
  // Output that matches nothing ends the walk (the default on failure).
  stub("d", {}, "echo nothing\n");
  r = cadenzo({"-n", "d"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;  // the error was counted
  EXPECT_THAT(r.err, HasSubstr("Did not match any decision criteria during execution of d...\n"));
  EXPECT_EQ(ran(), "d [d]\n");
}

TEST_F(CadenzoProgram, TheLockIsAPrivateFileOfTheDesignDirectoryNeverReachedThroughALink) {
  flow(chain_flow(1));
  auto r = cadenzo({"-n", "-l", "d"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  struct stat st;
  ASSERT_EQ(lstat((design + "/nuri.d").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ztest::run({"/bin/rm", design + "/nuri.d"});
  ztest::run({"/bin/ln", "-s", dir.file("elsewhere"), design + "/nuri.d"});
  r = cadenzo({"-n", "-l", "d"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("could not open the lock file " + design + "/nuri.d"));
  EXPECT_FALSE(ztest::file_exists(dir.file("elsewhere")));
}

// The installation's own programs: the launcher in both of its forms, the
// flow list and the switch of the default flow.
TEST_F(CadenzoProgram, TheLauncherFlowListAndFlowSwitchOfTheInstallation) {
  stub("echoer");
  std::string kelvor = icdir + "/bin/kelvor";
  auto r = ztest::run({kelvor, "echoer", "a b", "; touch x", "$(id)"}, {{"ICDIR", icdir}, {"CALLS", calls}}, design);
  EXPECT_EQ(r.status, 0) << r.err;
  r = ztest::run({kelvor, "icdir", icdir, "echoer", "-n", "d"}, {{"ICDIR", ""}, {"CALLS", calls}}, design);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ran(), "echoer [a b] [; touch x] [$(id)]\nechoer [-n] [d]\n");
  EXPECT_FALSE(exists("x"));
  for (const char *bad : {"../bin/echoer", "sub/echoer", "missing"})
    EXPECT_EQ(ztest::run({kelvor, "icdir", icdir, bad}).status, 2) << bad;
  // change_flow re-points the default flow link; show_flows marks it.
  ztest::run({"/bin/mkdir", icdir + "/flows/other"});
  std::string change = icdir + "/bin/change_flow", show = icdir + "/bin/show_flows";
  EXPECT_EQ(ztest::run({change, "other"}, {{"ICDIR", icdir}}).status, 0);
  EXPECT_EQ(ztest::run({show}, {{"ICDIR", icdir}}).out,
            "Available flows in " + icdir + "/flows:\n  * other (default)\n    std\n");
  for (const char *bad : {"../std", "flow", "none"}) EXPECT_NE(ztest::run({change, bad}, {{"ICDIR", icdir}}).status, 0);
  char target[64] = {};
  ASSERT_GT(readlink((icdir + "/flows/flow").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "other");
}

// The installation's default flows, one per design type: global routing
// then detail routing, with the words of a run without a window.
TEST_F(CadenzoProgram, TheDefaultFlowOfEachDesignType) {
  ztest::run({"/bin/cp", "-r", std::string(CADENZO_FLOWS_DIR) + "/zorvex", icdir + "/flows/zorvex"});
  ztest::run({"/bin/ln", "-sfn", "zorvex", icdir + "/flows/flow"});
  stub("plarrow", {}, "mkdir -p groute && touch groute/d.gout\n");
  stub("wirlex", {"d.rte"});
  for (const char *name : {"d.par", "d.pl1"}) write(name, "x\n");
  struct Case {
    const char *stat, *type;
  } cases[] = {{"num_stdcells:5\nnum_macros:0\n", "standard"},
               {"num_stdcells:5\nnum_macros:2\n", "mixed"},
               {"num_stdcells:0\nnum_macros:2\n", "macro"}};
  for (const Case &c : cases) {
    ztest::run({"/bin/rm", "-rf", design + "/groute", design + "/d.rte"});
    write("d.stat", c.stat);
    auto r = cadenzo({"-n", "d"});
    EXPECT_EQ(r.status, 0) << c.type << r.out << r.err;
    EXPECT_EQ(ran(), "plarrow [-n] [d]\nwirlex [-n] [d]\n") << c.type;
    EXPECT_EQ(file("d.flw"), "zorvex " + icdir + "/flows/flow/" + c.type + ".flow\n");
  }
}

TEST_F(CadenzoProgram, ATranslationFlowOfTheWorkingDirectoryRunsWithAWarning) {
  flow(chain_flow(1));
  stub("t1", {"d.t1"});
  write("trans.flow", "numobjects 1\n" + flow_object("pobject", "t1", 1, 0, "", "$.t1", "$"));
  auto r = cadenzo({"-n", "d"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.err, HasSubstr("Running the translation flow trans.flow of the working directory.\n"));
  EXPECT_EQ(ran(), "t1 [d]\np1 [d]\n");
}

}  // namespace
