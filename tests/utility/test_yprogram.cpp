/*
 * Tests how a program starts, reports, logs and ends. Exit summaries, message limits, the design
 * log and fatal signals are checked by running the helper programs prog_life and prog_signal as
 * children and comparing their status, output and files. Names, banners, directory rules, debug
 * switches and signal registration are called directly in the test process. Those direct calls
 * change state that outlives a call, such as the working directory, the log path and signal
 * handlers, so the tests restore or reset much of it as they finish.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testsupport.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"

namespace fs = std::filesystem;

namespace {

const char kNotice[] = "Zorvex physical-design suite.  All rights reserved.\n\n";
// Matches a date such as "Tue Dec 15 09:05:00 2026". The first day character may be a space, for
// days below 10.
const char kDate[] = "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}";

// Escapes regex metacharacters so that a path or host name matches literally: "d1.log" becomes
// "d1\.log". The replacement is a backslash followed by the matched character.
std::string quoted(const std::string &text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// Runs prog_life with one argument for each step. The order of the steps is kept, and an empty cwd
// is handed on as it is.
ztest::RunResult life(const std::vector<std::string> &steps, const std::string &cwd = "",
                      const std::string &input = "") {
  std::vector<std::string> argv{ztest::prog("prog_life")};
  argv.insert(argv.end(), steps.begin(), steps.end());
  return ztest::run(argv, {}, cwd, input);
}

// Changes the working directory for one scope.
class InDirectory {
 public:
  // The old directory is saved in the initialiser, which runs before the body changes it.
  explicit InDirectory(const fs::path &dir) : old_(fs::current_path()) { fs::current_path(dir); }
  // Runs on every way out of the scope, including the early return of a failed ASSERT.
  ~InDirectory() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// The exit argument and the reported errors both decide the status. With one error, exit=0 gives
// status 1 but exit=0x400 gives 0. With no error, exit=3 gives status 3 and the summary still
// counts 1 error. Without init the summary says "Program" and counts the warning about the missing
// name.
TEST(ProgramExit, SummaryAndExitCode) {
  struct Case {
    std::vector<std::string> steps;
    int status;
    std::string out, err;
  } cases[] = {
      {{"init=zzdemo", "error=icrow", "exit=0"},
       1,
       "\nzzdemo terminated abnormally with 1 error[s] and 0 warning[s]\n\n",
       "ERROR[icrow]:bad row 3\n"},
      {{"init=zzdemo", "error=icrow", "exit=0x400"},
       0,
       "\nzzdemo terminated abnormally with 1 error[s] and 0 warning[s]\n\n",
       "ERROR[icrow]:bad row 3\n"},
      {{"init=zzdemo", "exit=3"}, 3, "\nzzdemo terminated abnormally with 1 error[s] and 0 warning[s]\n\n", ""},
      {{"init=zzdemo", "warning=w", "exit=0"},
       0,
       "\nzzdemo terminated normally with no errors and 1 warning[s]\n\n",
       "WARNING[w]:odd row 4\n"},
      {{"exit=0"},
       0,
       "Program terminated abnormally with 0 error[s] and 1 warning[s]\n\n",
       "WARNING[Yprogram_exit]:Unable to get program name.  Probably initProgram not used.\n"},
      // A silent program without errors stays silent; errors make it verbose.
      {{"init=q", "term", "silent", "exit=0"}, 0, "", ""},
      {{"init=q", "term", "silent", "error=r", "exit=0"},
       1,
       "\nq terminated abnormally with 1 error[s] and 0 warning[s]\n\n",
       "ERROR[r]:bad row 3\n"},
      // In normal mode the terminal shows no plain text, but the summary comes in verbose mode.
      {{"init=p", "term", "exitfunc", "exit=0"},
       0,
       "exit function 0\n\np terminated normally with no errors and 0 warning[s]\n\n",
       ""},
      // Without hooks the flush option sends everything to standard output.
      {{"init=p", "flushmode", "error=r", "exit=0x400"},
       0,
       "ERROR[r]:bad row 3\n\np terminated abnormally with 1 error[s] and 0 warning[s]\n\n",
       ""},
      {{"init=p", "syserr"},
       1,
       "\np terminated abnormally with 1 error[s] and 0 warning[s]\n\n",
       std::string("ERROR[opener]:could not open x.lib:\n\t") + strerror(ENOENT) + "\n\n"},
  };
  for (const Case &c : cases) {
    std::string name;
    for (const auto &s : c.steps) name += s + " ";
    // Adds the steps to any failure message, since all cases share the same expectations below.
    SCOPED_TRACE(name);
    ztest::RunResult r = life(c.steps);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// A program started in <design dir>/route writes the design log and its
// limits file in the design directory.
TEST(DesignLog, StartAndExitRecords) {
  ztest::TempDir tmp;
  // Symbolic links are resolved first, because the log is matched against the path that the child
  // finds for its own working directory.
  fs::path design = fs::canonical(tmp.path()) / "des";
  fs::path work = design / "route";
  fs::create_directories(work);
  ztest::RunResult r = ztest::run(
      {ztest::prog("prog_life"), "init=zzdemo", "intro=0x10", "term", "log=d1", "limits=zzdemo",
       "error=icrow", "exit=0"},
      {{"ICDIR", tmp.path()}}, work.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR[icrow]:bad row 3\n");

  // Holds the only capture group of the record pattern, the process id. The exit record refers
  // back to it with \1, so both records must carry the same id.
  std::string where = "@ " + quoted(work.string()) + " HOST " + quoted(Yhostname()) + " PID ([0-9]+)\n";
  std::regex record("time [ 0-9]{10} " + std::string(kDate) + ":started\n@ a1 a2 \n" + where +
                    "ERROR\\[icrow\\]:bad row 3\n"
                    "\nzzdemo terminated abnormally with 1 error\\[s\\] and 0 warning\\[s\\]\n\n"
                    "time [ 0-9]{10} " + kDate + ":zzdemo exits 1 errors 0 warnings\n" +
                    "@ " + quoted(work.string()) + " HOST " + quoted(Yhostname()) + " PID \\1\n\n");
  std::string log = ztest::read_file((design / "d1.log").string());
  // regex_match must cover the whole text, so an extra or missing line anywhere in the log fails.
  EXPECT_TRUE(std::regex_match(log, record)) << log;
  EXPECT_TRUE(ztest::file_exists((design / "zzdemo.wlog").string()));
  // The child ran in route, yet the log must appear one level up and not here.
  EXPECT_FALSE(ztest::file_exists((work / "d1.log").string()));

  // A second program appends to the same log, after a separator line.  Its
  // messages take the title its argument parser gave it, but its exit
  // record names it as it started, one word before "exits", so that the
  // log monitor pairs the record with the start record.
  life({"init=second", "title=second -- the second program", "intro=0x10", "seplog=d1", "exit=0"}, work.string());
  std::string both = ztest::read_file((design / "d1.log").string());
  // The first program's text must still be there unchanged as a prefix. Only what follows it is
  // matched against the second pattern.
  ASSERT_EQ(both.compare(0, log.size(), log), 0);
  EXPECT_TRUE(std::regex_match(both.substr(log.size()),
                               std::regex(std::string(52, '#') + "\ntime [ 0-9]{10} " + kDate +
                                          ":started\n@ a1 a2 \n" + where +
                                          "\nsecond -- the second program terminated normally[\\s\\S]*"
                                          "time [ 0-9]{10} " + kDate + ":second exits 0 errors 0 warnings\n@ [^\n]*\n\n")))
      << both.substr(log.size());
}

// The identifiers are counted as b.x then a, but the saved file lists a first. Each line holds the
// identifier, its limit (100 when none was set) and the number of occurrences, so "a 100 3" stands
// for three messages.
TEST(MessageLimits, SavedAtExitAndReadAtStart) {
  ztest::TempDir tmp;
  std::vector<std::string> steps{"init=zzdemo", "limits=zzdemo", "count=b.x:2", "count=a:3", "exit=0"};
  ztest::RunResult r = life(steps, tmp.path());
  EXPECT_EQ(r.out, "b.x\nb.x\na\na\na\n\nzzdemo terminated normally with no errors and 0 warning[s]\n\n");
  std::regex file(
      "# Message Suppression Mechanism\n"
      "# Generated @ " + std::string(kDate) + " by zzdemo\n"
      "# Message_Identifier  Output_Limit      Message_Occurrence\n"
      "a 100 3\n"
      "b\\.x 100 2\n"
      "\n# Note: to suppress all messages of a given identifier\n"
      "# use 0 as a limit\\.  To allow unlimited number of messages\n"
      "# set limit to -1\\.  The default output is 100 messages\\.\n");
  std::string saved = ztest::read_file(tmp.file("zzdemo.wlog"));
  EXPECT_TRUE(std::regex_match(saved, file)) << saved;

  // A limit of 0 silences the identifier on the next run.
  ztest::write_file(tmp.file("zzdemo.wlog"), std::regex_replace(saved, std::regex("a 100 3"), "a 0 3"));
  r = life(steps, tmp.path());
  EXPECT_EQ(r.out, "b.x\nb.x\n\nzzdemo terminated normally with no errors and 0 warning[s]\n\n");
  // The limit of 0 must be written back, or the identifier would speak again on a later run. The
  // count is 3 and not 6, so the occurrences of the two runs are not added up.
  EXPECT_NE(ztest::read_file(tmp.file("zzdemo.wlog")).find("\na 0 3\n"), std::string::npos);
}

// A child that exits has its status and signal 0, while one killed by a signal has status -1 and
// the signal number. With "segv 2" the child asks about a core dump: "n" or end of input leads to
// exit status 1, and "yes" to SIGABRT. "fpe 1" aborts although its input is empty.
TEST(Signals, CrashAndInterruptPaths) {
  const std::string crash_report =
      "\nERROR[Ycleanup]:System has detected an error in program:prog_signal!\n"
      "The program's process id=";
  const std::string by_user = "\nProgram prog_signal has been terminated by the user.\n\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status, signal;
    std::string out;
    std::vector<std::string> err;  // parts of standard error, in order
  } cases[] = {
      {{"segv"}, "", 1, 0, "",
       {crash_report, "Please contact user support.\n\n", "ERROR[cleanup handler]:Segmentation fault\n",
        "crash function\n"}},
      {{"term"}, "", 1, 0, "", {crash_report, "ERROR[cleanup handler]:Terminated\n"}},
      {{"usr1"}, "", 1, 0, "",
       {crash_report, "ERROR[malloc_error]:Memory block was found to be corrupted.\n",
        "ERROR[malloc_error]:memory manager", "crash function\n"}},
      {{"segv", "2"}, "n\n", 1, 0, "", {crash_report, "Enter y for core dump.  Default no dump\n"}},
      {{"segv", "2"}, "", 1, 0, "", {"Enter y for core dump.  Default no dump\n"}},
      {{"segv", "2"}, "yes\n", -1, SIGABRT, "",
       {"Enter y for core dump.  Default no dump\n", "Generating core dump for user traceback...\n"
                                                     "Use dbx to find where program core dumped...\n\n"}},
      {{"fpe", "1"}, "", -1, SIGABRT, "",
       {crash_report, "ERROR[cleanup handler]:Floating point exception\n", "Generating core dump"}},
      // The handler only marks the interrupt; the question comes with the next message.
      {{"ask=76"}, "", 0, 0, "notified\nafter signal\nasked 75\nwent on\n", {}},
      {{"ask=77"}, "", 77, 0, "notified\nafter signal\nasked 75\n", {by_user}},
      {{"ask=5"}, "", 1, 0, "notified\nafter signal\nasked 75\n", {by_user}},
      {{"ask-none"}, "", 1, 0, "", {by_user}},
      {{"ask-twice"}, "", 1, 0, "notified\n", {by_user}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    std::vector<std::string> argv{ztest::prog("prog_signal")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // A new directory for each case, so the check for a core file can't see one left by an earlier
    // child.
    ztest::TempDir cwd;
    ztest::RunResult r = ztest::run(argv, {}, cwd.path(), c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_EQ(r.out, c.out);
    // The search goes on behind the last part found, which enforces the order of the parts. A
    // missing part leaves the position alone, so the later ones are still looked for.
    size_t at = 0;
    for (const std::string &part : c.err) {
      size_t found = r.err.find(part, at);
      EXPECT_NE(found, std::string::npos) << "missing: " << part << "\nin: " << r.err;
      if (found != std::string::npos) at = found + part.size();
    }
    // An empty list means that standard error must be empty, not that it goes unchecked.
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(ztest::file_exists(cwd.file("core")));
  }
}

// With SA_RESTART an interrupted system call can resume after the handler. SIGALRM must lack the
// flag, so that an alarm can break into a blocking call.
TEST(Signals, YsignalRestartsAllButTheAlarm) {
  auto handler = [](int) {};
  for (int sig : {SIGUSR2, SIGALRM}) {
    YSIGFUNC old = Ysignal(sig, handler);
    struct sigaction now {};
    // A null new action only reads the current setting.
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, static_cast<YSIGFUNC>(handler));
    EXPECT_EQ((now.sa_flags & SA_RESTART) != 0, sig != SIGALRM) << sig;
    // Ysignal returns the handler it replaces, and a null handler puts the default action back, as
    // the next check shows.
    EXPECT_EQ(Ysignal(sig, nullptr), static_cast<YSIGFUNC>(handler));
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    Ysignal(sig, old);
  }
  // The system lets no process catch SIGKILL, so the request must fail with SIG_ERR.
  EXPECT_EQ(Ysignal(SIGKILL, handler), SIG_ERR);
}

TEST(Program, RecordAndNames) {
  EXPECT_STREQ(Yprogram_init("zzdemo", "2.1", "Dec 15 2026", 0), "zzdemo version:2.1\nZorvex compilation:Dec 15 2026");
  EXPECT_STREQ(Yprogram_getName(), "zzdemo");
  Yprogram_setName("other");
  EXPECT_STREQ(Yprogram_getName(), "other");
  char buffer[64];
  // The result is the last path component, while the buffer receives the full path.
  EXPECT_STREQ(Yprogram_simplify_name("/usr/local/bin/wirlex", buffer), "wirlex");
  EXPECT_STREQ(buffer, "/usr/local/bin/wirlex");
  EXPECT_STREQ(Yprogram_simplify_name("plain", buffer), "plain");
  EXPECT_GE(Yprogram_elapsed_time(), 0);
}

// The banner is appended to what the buffer already holds, hence the "pre" in each result.
// FIRSTLINE takes the title up to its newline and puts it directly behind the old text, giving
// "prep version:1 ". A title without a newline gets lines of its own instead, and flags of 0 add
// just the notice.
TEST(DesignLog, BannerBlock) {
  const std::string title = "p version:1\nZorvex compilation:d";
  struct Case {
    std::string title;
    int flags;
    std::string expected;
  } cases[] = {
      {title, YLOG_INTRO_TITLE, "pre\n" + title + "\n" + kNotice},
      {title, YLOG_INTRO_FIRSTLINE, "prep version:1 " + std::string(kNotice)},
      {"one line", YLOG_INTRO_FIRSTLINE, "pre\none line\n" + std::string(kNotice)},
      {title, 0, "pre" + std::string(kNotice)},
  };
  for (const Case &c : cases) {
    char buffer[512] = "pre";
    EXPECT_EQ(Ylog_intro(c.title.c_str(), buffer, c.flags), buffer);
    EXPECT_EQ(std::string(buffer), c.expected) << c.flags;
  }
}

// Also enables the cuts for the rest of this process: keep it the only test
// that depends on which cuts are enabled.
TEST(DesignLog, DesignDirectoryRule) {
  ztest::TempDir tmp;
  fs::path a = fs::canonical(tmp.path()) / "a";
  for (const char *d : {"des/route/x", "des/preroute", "des/routex", "place/route"})
    fs::create_directories(a / d);
  char buffer[YLOG_DIR_BUFSIZE];
  // The result is copied into a string before the old working directory comes back. A null result
  // is shown as "(none)", so that all cases compare as text.
  auto design_dir = [&](const fs::path &cwd) -> std::string {
    InDirectory in(cwd);
    const char *dir = Ylog_adjust_full_path(buffer);
    return dir ? dir : "(none)";
  };
  EXPECT_EQ(design_dir(a / "des/route/x"), "(none)");  // nothing enabled yet

  char intro[256] = "";
  // Called for its side effect: the flag enables the route cut for later path lookups.
  Ylog_intro("", intro, YLOG_CUT_ROUTE);
  struct Case {
    const char *cwd;
    // The cut removes the route component and all below it, so des/route/x gives des. A longer
    // name is not cut: des/preroute comes back whole, and des/routex gives no directory at all.
    std::string expected;
  } route_only[] = {
      {"des/route/x", (a / "des").string()},
      {"des/preroute", (a / "des/preroute").string()},
      {"des/routex", "(none)"},
      {"place/route", (a / "place").string()},
  };
  for (const Case &c : route_only) EXPECT_EQ(design_dir(a / c.cwd), c.expected) << c.cwd;

  intro[0] = '\0';
  Ylog_intro("", intro, YLOG_CUT_PLACE);
  EXPECT_EQ(design_dir(a / "place/route"), a.string());  // the first match from the left

  Ylog_reset();
  EXPECT_EQ(Ylog_pathname(), nullptr);
  EXPECT_STREQ(Ylog_set_pathname("x/y.log"), "x/y.log");
  EXPECT_STREQ(Ylog_pathname(), "x/y.log");
  {
    InDirectory in(a / "des/route/x");
    // With a null name the path is built from the design directory. No log name has been set after
    // the reset, so only ".log" follows the slash.
    EXPECT_EQ(std::string(Ylog_set_pathname(nullptr)), (a / "des").string() + "/.log");
  }
  // Drops the path set above, so that later tests in this process don't inherit it.
  Ylog_reset();
}

TEST(DebugSwitches, ReadAskAndWriteBack) {
  ztest::TempDir tmp;
  // Declared after tmp and therefore destroyed first, so the process has left the directory before
  // tmp is destroyed.
  InDirectory in(tmp.path());
  const std::string original = "beta 0\nalpha 7\nbroken line here\nlone\n";
  ztest::write_file(tmp.file("dbg"), original);
  EXPECT_EQ(Ydebug("alpha"), 0);  // off until initialised
  // Must start before Ydebug_init, so that the syntax errors from reading the file are captured
  // along with the complaint about the null name.
  testing::internal::CaptureStderr();
  Ydebug_init(1);
  EXPECT_EQ(YdebugAssert(), 1);
  struct Case {
    const char *routine;
    int answer;
  } cases[] = {{"alpha", 1}, {"beta", 0}, {"gamma", 0}, {nullptr, 0}};
  // The answer is 0 or 1, not the stored number: alpha holds 7 and answers 1. Asking for the
  // unknown gamma also enters it in the table, which the written file shows below.
  for (const Case &c : cases) EXPECT_EQ(Ydebug(c.routine), c.answer) << (c.routine ? c.routine : "null");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "ERROR[YsetDebug]:Syntax error on line:3\n"
            "ERROR[YsetDebug]:Syntax error on line:4\n"
            "No debug routine name specified here\n");
  Ydebug_write();
  // The names come out sorted, alpha keeps its 7, and the two malformed lines are gone. The text
  // as it was survives only in the backup.
  EXPECT_EQ(ztest::read_file(tmp.file("dbg")), "alpha 7\nbeta 0\ngamma 0\n");
  EXPECT_EQ(ztest::read_file(tmp.file("dbg.bak")), original);
  Ydebug_init(0);
  // Initialising with 0 switches everything off, even alpha with its 7 on file.
  EXPECT_EQ(Ydebug("alpha"), 0);
}

}  // namespace
