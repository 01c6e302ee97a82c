// The remote-host services: the least loaded host measured through a fake
// remote shell (a script that answers as uptime would, or never), the wait
// for measurements, the refused host names, the run's private folder, job
// polling and the library-path line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <string>
#include <vector>

#include "driver.h"
#include "testsupport.h"

namespace test_host_load {

using ::testing::HasSubstr;

namespace {

class HostLoad : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  std::vector<HOSTREC> records;
  std::vector<HOSTREC *> pointers;
  HOSTTABLE table{};
  std::string shell;

  void SetUp() override {
    remote_measurements_forget();
    load_wait_budgetG = 120.0;
    shell = dir.file("fakersh");
    // Drops the login, logs the host and answers for it: "silent..." never
    // answers, "noload..." answers without a load, the rest as uptime does.
    ztest::write_file(shell, "#!/bin/sh\nif [ \"$1\" = -l ]; then shift 2; fi\necho \"$1\" >> '" + dir.file("calls") +
                                 "'\ncase $1 in\n  silent*) exec sleep 60;;\n  noload*) echo 'no such line';;\n"
                                 "  *) echo ' 10:00:00 up 3 days,  2 users,  load average: 0.50, 0.40, 0.30';;\nesac\n");
    chmod(shell.c_str(), 0755);
    table.remote_shell = shell.c_str();
  }
  void TearDown() override {
    for (HOSTREC &h : records)
      if (h.measure_pid > 0) kill(h.measure_pid, SIGKILL), waitpid(h.measure_pid, nullptr, 0);
    if (!table.run_dir.empty()) ztest::run({"/bin/rm", "-rf", table.run_dir});
  }
  void hosts(std::initializer_list<const char *> names) {
    records.assign(names.size() + 1, HOSTREC{});
    int i = 0;
    for (const char *n : names) {
      HOSTREC &h = records[++i];
      h.name = const_cast<char *>(n);
      h.machine_type = const_cast<char *>("Linux");
      h.index = i;
      h.load_weight = 1.0;
    }
    pointers.clear();
    for (HOSTREC &h : records) pointers.push_back(&h);
    table.hosts = pointers.data();
    table.count = static_cast<int>(names.size());
  }
  int calls() {
    std::string text = ztest::file_exists(dir.file("calls")) ? ztest::read_file(dir.file("calls")) : "";
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
};

TEST_F(HostLoad, TheLoadLineWeighed) {
  hosts({"alpha"});
  records[1].load_weight = 2.0;
  EXPECT_EQ(ICremote_find_unloaded_machine(&table, 0), 1);
  EXPECT_DOUBLE_EQ(remote_read_load(&table, 1), 1.5);
  EXPECT_DOUBLE_EQ(records[1].load_metric, 0.75);
  EXPECT_EQ(records[1].measure_pid, 0);
  // The run's folder is private, and so is what it holds.
  struct stat st;
  ASSERT_EQ(stat(table.run_dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(remote_run_file(&table, "load.1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HostLoad, EqualLoadsTakeTheLowerIndexAndBusyHostsNone) {
  hosts({"alpha", "beta", "gamma"});
  std::string said = ztest::stderr_of([&] { EXPECT_EQ(ICremote_find_unloaded_machine(&table, 0x201), 1); });
  EXPECT_THAT(said, HasSubstr("remote uptime to beta pid:"));
  EXPECT_THAT(said, HasSubstr("[ICremote_find_unloaded_machine]:machine in play : 2 (beta) : 1.50\n"));
  EXPECT_THAT(said, HasSubstr("[ICremote_find_unloaded_machine]:best machine available play : 1 (alpha) : 1.50\n"));
  records[1].running = 1;
  EXPECT_EQ(ICremote_find_unloaded_machine(&table, 0), 2);
  records[2].running = records[3].running = 1;
  said = ztest::stderr_of([&] { EXPECT_EQ(ICremote_find_unloaded_machine(&table, 0x201), 0); });
  EXPECT_THAT(said, HasSubstr("[ICremote_find_unloaded_machine]:waiting for machine to come free.\n"));
  // None of the later calls came within ten minutes of the measurement.
  EXPECT_EQ(calls(), 3);
}

// A host that never answers: the first choice waits out its budget asleep,
// not spinning, and does not take the host; a host whose answer has no load
// is not taken either, nor one without a machine type.
TEST_F(HostLoad, SilentHostsAreWaitedForAsleep) {
  hosts({"silent1", "noload1", "untyped"});
  records[3].machine_type = nullptr;
  load_wait_budgetG = 1.5;
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ICremote_find_unloaded_machine(&table, 0), 0);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  getrusage(RUSAGE_SELF, &after);
  const double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                     (after.ru_utime.tv_usec - before.ru_utime.tv_usec + after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
  EXPECT_GE(wall, 1.5);
  EXPECT_LT(wall, 10.0);
  EXPECT_LT(cpu, 1.0);
  EXPECT_GT(records[1].measure_pid, 0);  // still running: collected by a later call
  EXPECT_EQ(records[1].load_metric, DBL_MAX);
  EXPECT_EQ(records[2].measure_pid, 0);
  EXPECT_EQ(records[2].load_metric, DBL_MAX);
  EXPECT_EQ(records[3].measure_pid, 0);
}

// Host names and logins reach the remote shell as words of their own, and
// only plain ones do.
TEST_F(HostLoad, HostNamesAndLoginsAreChecked) {
  hosts({"alpha", "a;touch pwned", "-oProxyCommand=x", "beta"});
  records[4].login = const_cast<char *>("user name");
  std::vector<std::string> argv;
  ASSERT_TRUE(remote_uptime_argv(&table, &records[1], &argv));
  EXPECT_EQ(argv, (std::vector<std::string>{shell, "alpha", "uptime"}));
  records[1].login = const_cast<char *>("ops");
  ASSERT_TRUE(remote_uptime_argv(&table, &records[1], &argv));
  EXPECT_EQ(argv, (std::vector<std::string>{shell, "-l", "ops", "alpha", "uptime"}));
  for (int h : {2, 3, 4}) EXPECT_FALSE(remote_uptime_argv(&table, &records[h], &argv)) << records[h].name;
  records[1].running = 1;
  std::string said = ztest::captured([&] { EXPECT_EQ(ICremote_find_unloaded_machine(&table, 0), 0); });
  EXPECT_THAT(said, HasSubstr("refusing host a;touch pwned: its name or login is not a plain word.\n"));
  EXPECT_EQ(calls(), 1);  // alpha only
  EXPECT_FALSE(ztest::file_exists(dir.file("pwned")));
  HOSTTABLE none{};
  EXPECT_EQ(ICremote_find_unloaded_machine(nullptr, 0), 0);
  EXPECT_EQ(ICremote_find_unloaded_machine(&none, 0), 0);
}

int started(const char *seconds) {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sleep", "sleep", seconds, static_cast<char *>(nullptr));
    _exit(127);
  }
  return pid;
}

std::vector<int> endedG;
void record_end(JOBTABLE *, int job) { endedG.push_back(job); }

// An ended job is reaped, reported and its host freed; a watched job whose
// pid file is gone while it runs on is killed; one with its file waits.
TEST_F(HostLoad, JobsPolled) {
  hosts({"alpha"});
  records[1].running = 2;
  std::vector<JOBREC> jobs(4);
  jobs[1] = {remote_run_file(&table, "pid.1"), started("0"), 1, 0x02};
  jobs[2] = {remote_run_file(&table, "pid.2"), started("60"), 1, 0x02};
  jobs[3] = {remote_run_file(&table, "pid.3"), started("60"), 0, 0x02};
  ztest::write_file(jobs[1].pid_file, "x");
  ztest::write_file(jobs[3].pid_file, "x");
  const int killed = jobs[2].pid, waiting = jobs[3].pid;
  JOBTABLE table_of_jobs{pointers.data(), jobs.data(), nullptr, 3};
  waitid(P_PID, jobs[1].pid, nullptr, WEXITED | WNOWAIT);
  endedG.clear();
  EXPECT_EQ(ICremote_check_children(&table_of_jobs, record_end), 3);
  EXPECT_EQ(endedG, std::vector<int>{1});
  EXPECT_EQ(jobs[1].pid, 0);
  EXPECT_EQ(jobs[1].host, 0);
  EXPECT_EQ(records[1].running, 1);
  EXPECT_FALSE(ztest::file_exists(remote_run_file(&table, "pid.1")));
  int status = 0;
  ASSERT_EQ(waitpid(killed, &status, 0), killed);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  jobs[2].pid = 0;
  EXPECT_EQ(waitpid(waiting, &status, WNOHANG), 0);
  kill(waiting, SIGKILL);
  waitpid(waiting, &status, 0);
  EXPECT_EQ(ICremote_check_children(nullptr, nullptr), 0);
}

TEST_F(HostLoad, LibraryPathLines) {
  HOSTREC host{};
  host.shell = const_cast<char *>("/bin/sh");
  host.machine_type = const_cast<char *>("Darwin");
  const std::string root = dir.path();
  const int warnings = Ymessage_get_warncount();
  std::string line;
  std::string said = ztest::captured([&] { line = ICremote_determine_ld_path(&host, root.c_str(), "/opt/z"); });
  EXPECT_EQ(line, "setenv DYLD_LIBRARY_PATH /opt/z/lib/Darwin");
  EXPECT_EQ(Ymessage_get_warncount() - warnings, 2);
  EXPECT_THAT(said, HasSubstr("Using default shell:csh\n"));
  EXPECT_THAT(said, HasSubstr("Update " + root + "/lib/shells/Darwin to eliminate this warning.\n"));
  host.machine_type = const_cast<char *>("HP-UX");
  ztest::captured([&] { line = ICremote_determine_ld_path(&host, root.c_str(), "/opt/z"); });
  EXPECT_EQ(line, "setenv SHLIB_PATH /opt/z/lib/HP-UX");
  // The file's format takes the two texts, and only them.
  ztest::run({"/bin/mkdir", "-p", root + "/lib/shells"});
  ztest::write_file(root + "/lib/shells/Linux", "# shells\ncsh\t'setenv LD_LIBRARY_PATH %s/lib/%s'\n"
                                               "sh 'export LD_LIBRARY_PATH=%s/lib/%s:%n%s'\n");
  host.machine_type = const_cast<char *>("Linux");
  EXPECT_EQ(ICremote_determine_ld_path(&host, root.c_str(), "/opt/z"), "export LD_LIBRARY_PATH=/opt/z/lib/Linux:%n%s");
  host.shell = const_cast<char *>("/usr/bin/csh");
  EXPECT_EQ(ICremote_determine_ld_path(&host, root.c_str(), "/opt/z"), "setenv LD_LIBRARY_PATH /opt/z/lib/Linux");
}

}  // namespace

}  // namespace test_host_load
