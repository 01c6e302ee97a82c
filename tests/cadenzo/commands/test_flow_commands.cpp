// The flow manager's Tcl commands in a plain interpreter: the flow, the
// wait loop, processes, locks and script arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tcl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "commands.h"
#include "flow.h"
#include "pictrel.h"
#include "testsupport.h"
#include "yprogram.h"

using ::testing::HasSubstr;

namespace {

// Runs the flow manager's Tcl commands as scripts and compares the text they leave. Each test gets
// its own interpreter and temporary directory, and SetUp registers the commands before a script is
// evaluated. Results come back through eval, while refusals are written to stderr and are caught
// there separately. The flow test reads a real flow file first, because selecting and running work
// on the graph that readobjects builds. The process and lock tests fork, since they need a second
// process to ask about.
class FlowCommands : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  Tcl_Interp *interp = Tcl_CreateInterp();
  std::vector<std::string> args{"a", "b c"};
  void SetUp() override {
    graphicsG = 0;
    ICsetInterpreter(interp);
    register_flow_commands(interp, &args);
    add_flow_tcl_cmds();
  }
  void TearDown() override {
    // The library's interpreter pointer is cleared first, so it does not outlive the interpreter
    // deleted next.
    ICsetInterpreter(nullptr);
    Tcl_DeleteInterp(interp);
  }
  // A failure is marked by a leading "ERROR ". A refusal that leaves the result empty therefore
  // reads exactly "ERROR ", and a success without a result reads "".
  std::string eval(const std::string &script) {
    int code = Tcl_Eval(interp, script.c_str());
    return (code == TCL_OK ? "" : "ERROR ") + std::string(Tcl_GetStringResult(interp));
  }
};

TEST_F(FlowCommands, SelectsObjectsWithinTheFlowAndRunsTheSelectedProgram) {
  std::string flow = dir.file("f.flow");
  // Object 1 has an empty path and object 2 touches the file "ran", so that file's existence tells
  // whether exec started the selected program.
  ztest::write_file(flow, "numobjects 2\npobject p1 1 : 0\npath:\ndrawn: 0 0 1 1\nedge 0:\nifiles:\nofiles:\nargs: $\n"
                          "pobject p2 2 : 1\npath: /bin/touch\ndrawn: 0 2 1 3\nedge 1:\nifiles:\nofiles:\n"
                          "args nographics: " + dir.file("ran") + "\n");
  ASSERT_EQ(readobjects(fopen(flow.c_str(), "r"), "f.flow"), 0);
  EXPECT_EQ(eval("icflow select 0; icflow exec"), "") << "the start object has nothing to run";
  EXPECT_FALSE(ztest::file_exists(dir.file("ran")));
  EXPECT_EQ(eval("icflow sel 2; icflow exec"), "");
  EXPECT_TRUE(ztest::file_exists(dir.file("ran")));
  // With two objects the ids 0, 1 and 2 are valid, 0 being the start object, so 3 is the first one
  // refused.
  std::string err = ztest::stderr_of([&] { EXPECT_EQ(eval("icflow select 3"), "ERROR "); });
  EXPECT_THAT(err, HasSubstr("object id :3 is out of bounds [0..2]"));
  err = ztest::stderr_of([&] { EXPECT_EQ(eval("icflow select"), "ERROR "); });
  EXPECT_THAT(err, HasSubstr("Wrong number of arguments to the select subcommand."));
  err = ztest::stderr_of([&] { EXPECT_EQ(eval("icflow select 1 --help"), "ERROR "); });
  EXPECT_THAT(err, HasSubstr("icflow filename - returns current flow file name"));
  EXPECT_THAT(eval("icflow x"), HasSubstr("bad option \"x\""));
  cktNameG = "d";
  EXPECT_EQ(eval("icflow design"), "d");
}

TEST_F(FlowCommands, TheDirectoryIsTheDesignDirectoryAboveThePlaceOrRouteFolder) {
  char banner[256] = "";
  Ylog_intro("t", banner, YLOG_CUT_PLACE | YLOG_CUT_ROUTE | YLOG_CUT_FLOORPLAN);
  ztest::run({"/bin/mkdir", "-p", dir.file("d/route/x")});
  EXPECT_EQ(eval("icflow directory " + dir.file("d/route/x")), dir.file("d"));
  std::string err = ztest::stderr_of([&] { eval("icflow directory " + dir.file("none")); });
  EXPECT_THAT(err, HasSubstr("Could not change directory to " + dir.file("none")));
}

TEST_F(FlowCommands, ContinueEndsTheWaitLoop) {
  // The timer is queued before icwait blocks, and its continuer call ends the wait. Only then does
  // set run, and its "1" shows that the script went on.
  EXPECT_EQ(eval("after 50 {icmenu continuer}; icwait; set done 1"), "1");
  EXPECT_EQ(eval("icmenu other"), "");
}

TEST_F(FlowCommands, ScriptArgumentsEndEachInABlank) {
  // "a" gives "a " and "b c" gives "b c ", so the blank inside an argument looks the same as the
  // one that ends it.
  EXPECT_EQ(eval("icscript_args"), "a b c ");
}

TEST_F(FlowCommands, ProcessesAreAskedForAndWaitedForWithoutHanging) {
  EXPECT_EQ(eval("icprocess exists " + std::to_string(getpid())), "1");
  int child = fork();
  // The child sleeps until a signal comes, and _exit would keep it from running on into the test
  // program.
  if (child == 0) {
    pause();
    _exit(0);
  }
  // The extra word makes the wait return at once. A blocking wait would hang here, since nothing
  // has signalled the child yet.
  EXPECT_EQ(eval("icprocess wait " + std::to_string(child) + " now"), "0") << "still running";
  kill(child, SIGTERM);
  // This wait also reaps the child; an unreaped one would keep its pid, and the exists query below
  // expects it gone.
  EXPECT_EQ(eval("icprocess wait " + std::to_string(child)), "1");
  EXPECT_EQ(eval("icprocess exists " + std::to_string(child)), "0");
  std::string err = ztest::stderr_of([&] { EXPECT_EQ(eval("icprocess exists 1 2"), "ERROR "); });
  EXPECT_THAT(err, HasSubstr("Wrong number of arguments to the exists subcommand."));
  err = ztest::stderr_of([&] { EXPECT_EQ(eval("icprocess exists"), "ERROR "); });
  EXPECT_THAT(err, HasSubstr("icprocess wait <pid> [-nohang] - perform Unix wait on subprocess"));
}

TEST_F(FlowCommands, ALockHeldElsewhereIsAnErrorOfTheCommand) {
  std::string lock = dir.file("lock");
  EXPECT_EQ(eval("icfilelock create " + lock), "1");
  EXPECT_EQ(eval("icfilelock other " + lock), "0");
  // Another process sees the lock and cannot take it.
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // A process's own lock does not conflict with itself, so the refusal can only be seen from a
  // second process.
  int child = fork();
  if (child == 0) {
    Tcl_Interp *other = Tcl_CreateInterp();
    register_flow_commands(other, nullptr);
    std::string answer = Tcl_Eval(other, ("icfilelock test " + lock).c_str()) == TCL_OK ? Tcl_GetStringResult(other) : "?";
    answer += Tcl_Eval(other, ("icfilelock create " + lock).c_str()) == TCL_OK ? " taken" : " refused";
    if (write(pipe_fds[1], answer.data(), answer.size()) < 0) _exit(2);
    _exit(0);
  }
  // With the parent's write end closed, read meets end of file if the child dies without writing,
  // instead of blocking forever.
  close(pipe_fds[1]);
  char buffer[64] = {};
  ssize_t n = read(pipe_fds[0], buffer, sizeof buffer - 1);
  int status;
  waitpid(child, &status, 0);
  EXPECT_GT(n, 0);
  EXPECT_STREQ(buffer, "1 refused");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the refusal did not end the process";
  // Read last: closing any descriptor of the file drops this process's lock.
  EXPECT_EQ(ztest::read_file(lock), std::to_string(getpid()));
}

}  // namespace
