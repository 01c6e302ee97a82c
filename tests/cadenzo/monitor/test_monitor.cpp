// The design-log monitor: the records it reads and skips, the states of
// runs, the latest pass through a flow, and the icread_log and
// icmonitor<N> commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tcl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "commands.h"
#include "flow.h"
#include "monitor.h"
#include "testsupport.h"
#include "ysystem.h"

using ::testing::HasSubstr;

namespace {

// The date takes 24 characters. A test that needs another width for the time has to change the
// date to match, so that the message keeps its column.
const char kDate[] = "Thu Dec 17 08:32:08 2026";

// The time is padded to ten places, which puts the colon at offset 40: 16 characters of head and
// 24 of date. The case with an eleven-digit time drops the date's last character to keep it there.
std::string stamped(long time, const std::string &message) {
  char head[32];
  snprintf(head, sizeof head, "time %10ld ", time);
  return head + std::string(kDate) + ":" + message + "\n";
}
// The line that makes a record complete has exactly six words: the mark, the directory, HOST, the
// host, PID and the number. With five or seven words it doesn't count.
std::string where(const std::string &host, long pid) {
  return "@ /work/d HOST " + host + " PID " + std::to_string(pid) + "\n";
}
// A start record is three lines: the stamped message, the program's arguments and the where line.
std::string started(const std::string &program, long time, long pid, const std::string &host = "h") {
  return stamped(time, program + " started...") + "@ -n d\n" + where(host, pid);
}
// An exit record has no line of arguments. The blank line at its end matters, since the record is
// taken up once something follows its where line.
std::string exited(const std::string &program, long time, long pid, int errors = 0, int warnings = 0,
                   const std::string &host = "h") {
  return stamped(time, program + " exits " + std::to_string(errors) + " errors " + std::to_string(warnings) +
                           " warnings") +
         where(host, pid) + "\n";
}

// "program host pid start end errors warnings" of every run, in the report's order.
std::vector<std::string> rows(Monitor &m) {
  std::vector<std::string> out;
  // The order is that of monitor_report, by start time unless a filter has run, and the call uses
  // up a filtered set. Call rows once for each report that is meant. A time or count not yet known
  // prints as -1.
  for (MonitorRun *r : monitor_report(m))
    out.push_back(std::string(r->name()) + " " + *r->host + " " + std::to_string(r->pid) + " " + std::to_string(r->start) + " " +
                  std::to_string(r->end) + " " + std::to_string(r->errors) + " " + std::to_string(r->warnings));
  return out;
}

// Objects are numbered from 1, so graph[0] stays empty and names[i] goes to graph[i + 1]; count
// leaves out both this slot and the spare one at the end.
Monitor with_flow(std::vector<std::string> names) {
  Monitor m;
  m.graph.resize(names.size() + 2);
  for (size_t i = 0; i < names.size(); i++) m.graph[i + 1].name = names[i];
  m.count = static_cast<int>(names.size());
  return m;
}

// A log is given as text and the runs are compared as rows. Where a log ends in a start record, a
// further line such as x follows it, so that the end of the text plays no part in the result. A
// record that is skipped must not disturb its neighbours: in the case with the seventh word, p1
// before it and p3 after it are both read.
TEST(MonitorLog, ReadsTheStartAndExitRecordsItKnowsAndSkipsTheRest) {
  struct Case {
    const char *what;
    std::string log;
    std::vector<std::string> expected;
  } cases[] = {
      {"a start and an exit record", started("p1", 100, 7) + exited("p1", 150, 7, 2, 3), {"p1 h 7 100 150 2 3"}},
      {"an exit message of another form sets only the end", started("p1", 100, 7) + stamped(150, "p1 exits") +
                                                               where("h", 7) + "\n",
       {"p1 h 7 100 150 -1 -1"}},
      {"an '@' line of five words is no record", stamped(100, "p1 started...") + "@ -n d\n@ /d HOST h PID\nx\n", {}},
      {"a stamped line not followed by an '@' line", stamped(100, "p1 started...") + "text\n" + where("h", 7) + "x\n",
       {}},
      {"a message of one word", stamped(100, "started...") + "@ x\n" + where("h", 7) + "x\n", {}},
      {"runs sort by start time in the report", started("p2", 300, 9) + started("p1", 100, 7) + "x\n",
       {"p1 h 7 100 -1 -1 -1", "p2 h 9 300 -1 -1 -1"}},
      {"an exit finds its run by pid, program and host",
       started("p1", 100, 7, "a") + started("p1", 110, 7, "b") + exited("p1", 200, 7, 1, 0, "b"),
       {"p1 a 7 100 -1 -1 -1", "p1 b 7 110 200 1 0"}},
      {"a where line that begins as the one before but has a seventh word",
       started("p1", 100, 7) + stamped(110, "p2 started...") + "@ -n d\n@ /work/d HOST h PID 8 x\n" +
           started("p3", 120, 9) + "x\n",
       {"p1 h 7 100 -1 -1 -1", "p3 h 9 120 -1 -1 -1"}},
      {"process ids and counts of many digits and a signed count",
       started("p1", 100, 123456789012) + stamped(150, "p1 exits -2 errors 1234567 warnings") +
           where("h", 123456789012) + "\n",
       {"p1 h 123456789012 100 150 -2 1234567"}},
      {"a stamp read up to a byte that is no digit, one ended by a tab, one of eleven places",
       "time 17974964x3 " + std::string(kDate) + ":p1 started...\n@ -n d\n" + where("h", 7) +
           "time 1797496443\t" + std::string(kDate) + ":p2 started...\n@ -n d\n" + where("h", 8) +
           "time 12345678901 " + std::string(kDate, sizeof kDate - 2) + ":p3 started...\n@ -n d\n" + where("h", 9) + "x\n",
       {"p1 h 7 17974964 -1 -1 -1", "p2 h 8 1797496443 -1 -1 -1", "p3 h 9 12345678901 -1 -1 -1"}},
      {"an exit behind more than eight runs of lower process ids",
       [] {
         // Process 50 starts at 100, processes 1 to 9 follow at 101 to 109, and 50 starts again at
         // 120. The exit at 200 must find its run past the lower ids, and it ends the one from
         // 100; the run from 120 stays open with -1 in its three last columns.
         std::string log = started("p1", 100, 50);
         for (int i = 1; i <= 9; i++) log += started("p2", 100 + i, i);
         return log + started("p1", 120, 50) + exited("p1", 200, 50, 1, 2);
       }(),
       {"p1 h 50 100 200 1 2", "p2 h 1 101 -1 -1 -1", "p2 h 2 102 -1 -1 -1", "p2 h 3 103 -1 -1 -1",
        "p2 h 4 104 -1 -1 -1", "p2 h 5 105 -1 -1 -1", "p2 h 6 106 -1 -1 -1", "p2 h 7 107 -1 -1 -1",
        "p2 h 8 108 -1 -1 -1", "p2 h 9 109 -1 -1 -1", "p1 h 50 120 -1 -1 -1"}},
  };
  for (const Case &c : cases) {
    // The monitor carries its position and its runs from one read to the next, so a case needs a
    // new one.
    Monitor m;
    monitor_read_text(m, c.log.data(), static_cast<long>(c.log.size()));
    EXPECT_EQ(rows(m), c.expected) << c.what;
  }
}

// The directory and the design name are needed for the message, which names the log file; the exit
// creates no run of its own.
TEST(MonitorLog, AnExitWithoutItsStartIsReportedAndIgnored) {
  Monitor m;
  m.design_dir = "/work/d";
  m.design = "d";
  std::string log = exited("p1", 150, 7);
  std::string err = ztest::stderr_of([&] { monitor_read_text(m, log.data(), static_cast<long>(log.size())); });
  EXPECT_THAT(err, HasSubstr("Missing start match of program:p1 pid:7 host:h\n   in log file:/work/d/d.log"));
  EXPECT_TRUE(m.runs.empty());
}

// The text is passed from its beginning with a growing length, and the monitor continues from
// m.position. A piece that ends inside a record must leave the position in front of it, or the
// rest would be read as loose lines.
TEST(MonitorLog, ARecordStillBeingWrittenIsReadWhenItIsComplete) {
  // Written piece by piece: the start record's last line comes later, and
  // the exit record's '@' line is not yet followed by anything.
  std::string whole = started("p1", 100, 7) + exited("p1", 150, 7, 0, 1);
  Monitor m;
  // The cuts fall inside the date, inside the line of arguments, just before the where line,
  // inside the exit record's time, before the final blank line, and at the end.
  size_t cuts[] = {20, 60, whole.find("@ /work"), whole.find("time", 10) + 5, whole.size() - 1, whole.size()};
  for (size_t cut : cuts) monitor_read_text(m, whole.data(), static_cast<long>(cut));
  EXPECT_EQ(rows(m), std::vector<std::string>{"p1 h 7 100 150 0 1"});
  EXPECT_EQ(m.position, static_cast<long>(whole.size()) - 1) << "the last line waits for a line after it";
}

// The file and the text go through two entry points, monitor_read_log and monitor_read_text, and
// must give the same runs and the same position.
TEST(MonitorLog, ALogOfManyBlocksReadsAsOneTextWithItsUnfinishedLastRecordLeftForLater) {
  // Some megabyte of records, records cut at every block boundary, a line
  // longer than a block, and a last start record whose final line has no
  // newline yet.
  std::string log;
  const int runs = 4000;
  for (int i = 0; i < runs; i++) {
    log += started("p" + std::to_string(i % 3), 100 + i, 1000 + i) + "banner line\n" + exited("p" + std::to_string(i % 3), 200 + i, 1000 + i, i % 2, 1);
    // One line of 700000 bytes stands after the records of run 2000, so row 2001, checked below,
    // is the first run behind it.
    if (i == runs / 2) log += std::string(700000, 'x') + "\n";
  }
  // The length is taken before the unfinished record is added, so it is the offset where that
  // record begins and where the position has to stop.
  long complete = static_cast<long>(log.size());
  log += stamped(9000, "p9 started...") + "@ -n d\n@ /work/d HOST h PID 9";
  ztest::TempDir dir;
  FILE *f = fopen(dir.file("d.log").c_str(), "w");
  fwrite(log.data(), 1, log.size(), f);
  fclose(f);
  Monitor from_file, from_text;
  from_file.design_dir = dir.path();
  from_file.design = "d";
  ASSERT_EQ(monitor_read_log(from_file), 0);
  monitor_read_text(from_text, log.data(), static_cast<long>(log.size()));
  for (Monitor *m : {&from_file, &from_text}) {
    EXPECT_EQ(m->position, complete) << "the unfinished record is read again next time";
    ASSERT_EQ(m->runs.size(), static_cast<size_t>(runs));
    std::vector<std::string> all = rows(*m);
    EXPECT_EQ(all.front(), "p0 h 1000 100 200 0 1");
    // Run 2001 by the formulas above: program 2001 % 3 = 0, process 1000 + 2001, start 100 + 2001,
    // end 200 + 2001, and one error because 2001 is odd.
    EXPECT_EQ(all[runs / 2 + 1], "p0 h 3001 2101 2201 1 1");
    EXPECT_EQ(all.back(), "p0 h 4999 4099 4199 1 1");
  }
  // The single newline completes the where line of p9. The second read starts at the saved
  // position, so the 4000 runs before it aren't read twice.
  f = fopen(dir.file("d.log").c_str(), "a");
  fputs("\n", f);
  fclose(f);
  ASSERT_EQ(monitor_read_log(from_file), 0);
  EXPECT_EQ(rows(from_file).back(), "p9 h 9 9000 -1 -1 -1");
}

// Every run in the order of the log, with all it holds.
std::string every_run(const Monitor &m) {
  // The runs are read directly, since monitor_report sorts them and uses up a filtered set, and
  // the order in which they were stored is part of what is compared.
  std::string out;
  for (const MonitorRun &r : m.runs)
    out += *r.program + " " + *r.host + " " + std::to_string(r.pid) + " " +
           std::to_string(r.start) + " " + std::to_string(r.end) + " " + std::to_string(r.errors) + " " +
           std::to_string(r.warnings) + "\n";
  return out;
}

// Reading from the text gives the expected result for reading from the file: the runs, the
// position and the messages on stderr must be the same. Sizes and process ids vary by formulas on
// i, so a failure can be repeated.
TEST(MonitorLog, ABigLogReadsFromItsFileAsFromItsText) {
  // Megabytes of records, read in parts at once: with lines of tens to
  // hundreds of kilobytes at many places, some of them across the ends of
  // blocks; exits without their start, reported in the order of the log;
  // exits long after their starts, with a host first named late; process
  // ids that fall, or come again in later parts (an exit ends the first run
  // of its key, wherever it is); and read in one go or in two parts.
  long (*rising)(int) = [](int i) { return 1000L + i; };
  struct Case {
    const char *what;
    int long_lines_every;    // runs between long lines, 0 for none
    size_t long_line_bytes;  // at most
    double first_part;       // of the log written before the first read
    bool late_exits;         // every exit after every start
    long (*pid)(int);        // of run i
  } cases[] = {
      {"records only", 0, 0, 1, false, rising},
      {"lines of up to 60 kB", 100, 60000, 1, false, rising},
      {"lines of up to 200 kB", 150, 200000, 1, false, rising},
      {"lines of up to 200 kB, read in two parts", 150, 200000, 0.6, false, rising},
      {"exits long after their starts", 0, 0, 1, true, rising},
      {"process ids falling", 0, 0, 1, false, [](int i) { return 100000L - i; }},
      {"process ids used again in later parts", 0, 0, 1, false, [](int i) { return 1000L + i % 2500; }},
      {"process ids used again, exits long after", 0, 0, 1, true, [](int i) { return 1000L + i % 2500; }},
  };
  for (const Case &c : cases) {
    std::string log, exits;
    // For i divisible by 11 the exit carries process id 7. The ids of the runs are 1000 or more in
    // all cases, so these exits have no start and must be reported. Run 11 is the first with
    // program p1 and host h, which the message checked below names.
    for (int i = 0; i < 12000; i++) {
      std::string program = "p" + std::to_string(i % 5);
      // Multiples of 7 get a second host, and from run 9000 on a third that no earlier line has
      // named.
      std::string host = i % 7 ? "h" : i < 9000 ? "other" : "late";
      // Long lines between records and as a start record's arguments.
      bool long_line = c.long_lines_every && i % c.long_lines_every == 0;
      // The length differs from line to line: with a limit of 60000, run 100 gives 791900 % 60000
      // = 11900, plus 500. The test of long_line comes first and keeps the cases with a limit of 0
      // from dividing by zero.
      size_t bytes = long_line ? 500 + static_cast<size_t>(i) * 7919 % c.long_line_bytes : 3;
      std::string line = "@ " + std::string(bytes, 'x') + "\n";
      // Long lines take turns: with one for each 100 runs, that of run 100 is the argument line
      // inside its start record, that of run 200 stands after the record.
      if (long_line && i / c.long_lines_every % 2)
        log += stamped(100 + i, program + " started...") + line + where(host, c.pid(i));
      else
        log += started(program, 100 + i, c.pid(i), host) + (long_line ? line : "banner line\n");
      (c.late_exits ? exits : log) += exited(program, 200 + i, i % 11 ? c.pid(i) : 7, i % 2, 1, host);
    }
    // The late exits follow the last start; in the other cases this adds an empty string.
    log += exits;
    ztest::TempDir dir;
    Monitor from_file, from_text;
    from_file.design_dir = from_text.design_dir = dir.path();
    from_file.design = from_text.design = "d";
    // A share of 0.6 cuts the log wherever that byte falls, be it in the middle of a record. With
    // a share of 1 the second read finds the same file and must add nothing.
    size_t first = static_cast<size_t>(static_cast<double>(log.size()) * c.first_part);
    std::string file_err = ztest::stderr_of([&] {
      for (size_t upto : {first, log.size()}) {
        // The file is written anew with the longer text, whose beginning is the same, so the
        // position saved by the first read still holds.
        FILE *f = fopen(dir.file("d.log").c_str(), "w");
        fwrite(log.data(), 1, upto, f);
        fclose(f);
        // A failed ASSERT leaves the lambda and not the test, so the comparisons below still run.
        ASSERT_EQ(monitor_read_log(from_file), 0);
      }
    });
    std::string text_err = ztest::stderr_of([&] {
      monitor_read_text(from_text, log.data(), static_cast<long>(first));
      monitor_read_text(from_text, log.data(), static_cast<long>(log.size()));
    });
    EXPECT_EQ(from_file.runs.size(), 12000u) << c.what;
    EXPECT_EQ(from_file.position, from_text.position) << c.what;
    // Comparing inside EXPECT_TRUE keeps a failure from printing both texts in full.
    EXPECT_TRUE(every_run(from_file) == every_run(from_text)) << c.what;
    EXPECT_THAT(file_err, HasSubstr("Missing start match of program:p1 pid:7 host:h")) << c.what;
    EXPECT_TRUE(file_err == text_err) << c.what;
  }
}

// A recorded end settles the state: errors above 0 give COMPLETED_WITH_ERRORS, and the -1 of an
// unknown count passes as COMPLETED. Without an end the process is looked up, which makes sense
// only on the host the run was started on; for another host, or a start of 0, the answer is
// UNKNOWN.
TEST(MonitorLog, ARunIsJudgedByItsEndItsErrorsAndOnItsOwnHostByItsProcess) {
  // The child leaves through _exit so that it runs none of the test program's exit handlers. It
  // must be waited for, as an ended child that nobody has collected still holds its process id and
  // would look alive.
  int dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  std::string here = Yhostname();
  struct Case {
    long start, end, pid;
    int errors;
    std::string host;
    const char *state;
  } cases[] = {
      {100, 150, 7, 0, here, "COMPLETED"},
      {100, 150, 7, -1, here, "COMPLETED"},
      {100, 150, 7, 2, here, "COMPLETED_WITH_ERRORS"},
      {100, -1, getpid(), -1, here, "RUNNING"},
      {100, -1, dead, -1, here, "CRASH"},
      {100, -1, getpid(), -1, "elsewhere-" + here, "UNKNOWN"},
      {0, -1, getpid(), -1, here, "UNKNOWN"},
  };
  for (const Case &c : cases) {
    MonitorRun run;
    run.start = c.start;
    run.end = c.end;
    run.pid = c.pid;
    run.errors = c.errors;
    // The run points to the host and doesn't own it; the string in the table outlives the run.
    run.host = &c.host;
    run_set_state(run);
    EXPECT_STREQ(run_state_name(run.state), c.state) << c.start << " " << c.end << " " << c.pid << " " << c.host;
  }
}

// A match by suffix also shortens the run's name, so p1.Linux is called p1 from then on, while a
// match without a suffix keeps the run's own spelling, P1. The suffix must be a known machine name
// in its exact case: .linux and .Foo are refused and leave the name alone. Dots within the name
// itself do no harm, as a.b.AIX shows.
TEST(MonitorLog, ARunMatchesItsObjectWithoutRegardToCaseOrWithAMachineSuffix) {
  struct Case {
    const char *run, *object;
    bool matches;
    const char *after;
  } cases[] = {
      {"P1", "p1", true, "P1"},         {"p1.Linux", "p1", true, "p1"},  {"p1.SunOS5-i86pc", "P1", true, "p1"},
      {"p1.linux", "p1", false, "p1.linux"}, {"p1.Foo", "p1", false, "p1.Foo"}, {"a.b.AIX", "a.b", true, "a.b"},
      {"p12", "p1", false, "p12"},
  };
  for (const Case &c : cases) {
    // The run points to its program's name, so the string has to live as long as the run.
    std::string program = c.run;
    MonitorRun run;
    run.program = &program;
    EXPECT_EQ(run_name_matches(run, c.object), c.matches) << c.run;
    EXPECT_EQ(run.name(), c.after) << c.run;
  }
}

// The filter goes through the objects in flow order and keeps the latest run of each, provided it
// didn't start before that of an earlier object. With p1 at 100 and 200 and p2 at 110, p1 keeps
// 200 and p2 falls out as left over from the pass before. An object without runs, like p1 in the
// third case, doesn't hold back the next.
TEST(MonitorFilter, KeepsTheLatestPassThroughTheFlowInFlowOrder) {
  struct Case {
    const char *what;
    std::string log;
    bool every_run;
    std::vector<std::string> expected;
  } cases[] = {
      {"the second pass", started("p1", 100, 1) + started("p2", 110, 2) + started("p1", 200, 3) +
                              started("p2", 210, 4) + "x\n",
       false, {"p1 h 3 200 -1 -1 -1", "p2 h 4 210 -1 -1 -1"}},
      {"a program whose latest run came before the one of an earlier object is left out",
       started("p1", 100, 1) + started("p2", 110, 2) + started("p1", 200, 3) + "x\n", false,
       {"p1 h 3 200 -1 -1 -1"}},
      {"runs of other programs and of suffixed names", started("other", 50, 1) + started("p2.Linux", 60, 2) + "x\n",
       false, {"p2 h 2 60 -1 -1 -1"}},
      {"with a further word every run of the flow's programs", started("p1", 100, 1) + started("x", 105, 9) +
                                                                   started("p2", 110, 2) + started("p1", 200, 3) +
                                                                   "x\n",
       true, {"p1 h 1 100 -1 -1 -1", "p2 h 2 110 -1 -1 -1", "p1 h 3 200 -1 -1 -1"}},
  };
  for (const Case &c : cases) {
    Monitor m = with_flow({"p1", "p2"});
    monitor_read_text(m, c.log.data(), static_cast<long>(c.log.size()));
    // The filter works on the runs already read, so it comes after the log.
    monitor_filter(m, c.every_run);
    EXPECT_EQ(rows(m), c.expected) << c.what;
  }
}

TEST(MonitorFilter, OneReportUsesTheFilteredSetAndTheNextListsEveryRun) {
  Monitor m = with_flow({"p1"});
  std::string log = started("p1", 100, 1) + started("p1", 200, 2) + "x\n";
  monitor_read_text(m, log.data(), static_cast<long>(log.size()));
  monitor_filter(m, false);
  monitor_filter(m, true);  // a set exists already: nothing changes
  // This report returns the one run of the filtered set, from 200, and uses the set up; the
  // reports after it list both runs again.
  EXPECT_EQ(rows(m).size(), 1u);
  EXPECT_EQ(rows(m).size(), 2u);
  EXPECT_EQ(rows(m).size(), 2u);
}

// The commands are registered in a fresh interpreter for each test, but the numbers in the names
// icmonitor<N> count on through the process.
class MonitorCommand : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  Tcl_Interp *interp = Tcl_CreateInterp();
  void SetUp() override { register_flow_commands(interp, nullptr); }
  void TearDown() override { Tcl_DeleteInterp(interp); }
  // The result, with "ERROR " in front when the command failed.
  std::string eval(const std::string &script) {
    int code = Tcl_Eval(interp, script.c_str());
    return (code == TCL_OK ? "" : "ERROR ") + std::string(Tcl_GetStringResult(interp));
  }
  // Two objects in the form that icread_log parses, p1 with edge 0 and p2 with edge 1. The names
  // match the programs in the logs of these tests.
  std::string flow_file() {
    std::string path = dir.file("std.flow");
    ztest::write_file(path, "numobjects 2\npobject p1 1 : 0\npath:\ndrawn: 0 0 1 1\nedge 0:\nifiles:\nofiles:\nargs: $\n"
                            "pobject p2 2 : 1\npath:\ndrawn: 0 2 1 3\nedge 1:\nifiles:\nofiles:\nargs: $\n");
    return path;
  }
};

TEST_F(MonitorCommand, AnswersTheQuestionsOfTheWindowScripts) {
  std::string flow = flow_file();
  ztest::write_file(dir.file("d.log"), started("p1", 100, 1) + exited("p1", 120, 1, 0, 2) + started("p2", 130, 2) +
                                           exited("p2", 140, 2, 3, 0));
  std::string m = eval("icread_log " + dir.path() + " d " + flow);
  // The exact name holds as long as no test before this one in the same process has run
  // icread_log; the tests below take the name from the result.
  ASSERT_EQ(m, "icmonitor1") << "the first monitor of the process";
  EXPECT_EQ(eval("icread_log " + dir.path() + " d " + flow), "icmonitor2");
  // Before the log is read the report is a single empty element and not an empty string, which
  // scripts that test the result have to allow for.
  EXPECT_EQ(eval(m + " report"), "{}");
  EXPECT_EQ(eval(m + " readlog"), "0");
  // Without a further word the filter keeps the latest pass, and here both programs have run once,
  // so the report that follows shows both.
  EXPECT_EQ(eval(m + " filter"), "");
  // An entry is name, host, process id, start, end, errors, warnings and state.
  EXPECT_EQ(eval(m + " report"), "{p1 h 1 100 120 0 2 COMPLETED} {p2 h 2 130 140 3 0 COMPLETED_WITH_ERRORS}");
  EXPECT_EQ(eval(m + " readlog"), "0") << "nothing new";
  EXPECT_EQ(eval(m + " flowdata"), "p1 p2");
  EXPECT_EQ(eval(m + " design"), "d");
  EXPECT_EQ(eval(m + " design_dir"), dir.path());
  EXPECT_EQ(eval(m + " flowfile"), flow);
  EXPECT_EQ(eval(m + " pscmd"), "");
  EXPECT_EQ(eval(m + " flow"), "ERROR ERROR:[icmonitor]:Unknown command:flow");
  EXPECT_EQ(eval(m + " numobjects"), "ERROR ERROR:[icmonitor]:Unknown command:numobjects");
  // readlog answers 1 as an ordinary result, not as a Tcl error. This call also makes the third
  // monitor.
  EXPECT_EQ(eval("[icread_log " + dir.path() + " other " + flow + "] readlog"), "1") << "no log";
  // Renaming to an empty name is Tcl's way to delete a command; the other two monitors must stay.
  EXPECT_EQ(eval("rename " + m + " {}; info commands icmonitor*"), "icmonitor2 icmonitor3");
}

TEST_F(MonitorCommand, RefusesWrongWordsAndAnswersAFlowFileThatCannotBeOpened) {
  std::string err = ztest::stderr_of([&] { EXPECT_EQ(eval("icread_log a b"), "ERROR "); });
  EXPECT_THAT(err, HasSubstr("icread_log design_directory design_name flow_file\n"));
  // The number of words is right here, so it is -help itself that leads to the refusal.
  EXPECT_EQ(eval("icread_log -help b c"), "ERROR ");
  // A flow file that can't be opened is told by a word in the result while the command succeeds,
  // so a script has to compare the result before it uses it as a command name.
  EXPECT_EQ(eval("icread_log . d " + dir.file("none.flow")), "flow_open_error");
  std::string m = eval("icread_log . d " + flow_file());
  err = ztest::stderr_of([&] { EXPECT_EQ(eval(m + " report a b"), "ERROR "); });
  EXPECT_THAT(err, HasSubstr("icmonitor# pscmd {string} - sets process status command\n"));
  EXPECT_EQ(eval(m + " -help"), "ERROR ");
}

// Two kinds of bad file are told apart. In the first the text parses, but object 1 refers to
// object 5 where the file announces one object, and the command fails. In the second the drawn
// line is missing, and the monitor is made without objects.
TEST_F(MonitorCommand, ABadFlowFileFailsTheCommandOrGivesAnEmptyMonitorAndTheProcessGoesOn) {
  std::string bad = dir.file("bad.flow");
  ztest::write_file(bad, "numobjects 1\npobject p1 1 : 5\npath:\ndrawn: 0 0 1 1\nedge 5:\nifiles:\nofiles:\nargs: $\n");
  std::string m;
  std::string err = ztest::stderr_of([&] { m = eval("icread_log . d " + bad); });
  EXPECT_EQ(m, "ERROR ERROR[icread_log]: the objects or arcs of flow file " + bad + " are wrong");
  EXPECT_THAT(err, HasSubstr("Object out of bounds."));
  // A file that does not parse gives a monitor without objects.
  ztest::write_file(bad, "numobjects 1\npobject p1 1 : 0\npath:\nedge 0:\n");
  ztest::stderr_of([&] { m = eval("icread_log . d " + bad); });
  EXPECT_THAT(m, testing::StartsWith("icmonitor"));
  EXPECT_EQ(eval(m + " flowdata"), "");
  // A good file read after the two bad ones must give its full list, so nothing of a failed read
  // may linger.
  EXPECT_EQ(eval("[icread_log . d " + flow_file() + "] flowdata"), "p1 p2");
}

// The process keeps its own flow in numobjectsG and proGraphG, which readobjects fills here with
// two objects. Reading a flow of one object for a monitor must leave both as they were, or the
// rest of the program would go on with the monitor's flow.
TEST_F(MonitorCommand, LeavesTheFlowOfTheProcessAsItWas) {
  ASSERT_EQ(readobjects(fopen(flow_file().c_str(), "r"), "std.flow"), 0);
  std::string other = dir.file("one.flow");
  ztest::write_file(other, "numobjects 1\npobject q 1 : 0\npath:\ndrawn: 0 0 1 1\nedge 0:\nifiles:\nofiles:\nargs: $\n");
  EXPECT_EQ(eval("[icread_log . d " + other + "] flowdata"), "q");
  EXPECT_EQ(numobjectsG, 2);
  EXPECT_EQ(proGraphG[2].name, "p2");
}

}  // namespace
