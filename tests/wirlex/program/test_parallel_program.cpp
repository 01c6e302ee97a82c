// Parallel runs of the router program on loopback: a master, its collector
// and two slaves found through a fake remote shell (a script that runs the
// command here with sh) share the global router's first pass; a run without
// a shared secret refuses to start; a slave killed in the middle of the
// pass loses nothing, judged by KLayout against a run without the kill.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "../maze/klayout_checks.h"
#include "generated_design.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string file_text_if(const std::string &path) {
  return ztest::file_exists(path) ? ztest::read_file(path) : "";
}

std::string hostname() {
  char name[256] = "";
  gethostname(name, sizeof name - 1);
  return name;
}

// Runs the traced process `pid` (stopped, not yet traced) up to the first
// frame of message `code` it sends, and kills it there: at "6" it has
// routed its whole share and sent none of it, at "8" it has sent every
// route but not said it is done.  Says what went otherwise ("" when killed
// there).
std::string kill_at_first_frame(pid_t pid, char code) {
  if (ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
    const std::string why = std::string("cannot trace the slave: ") + strerror(errno);
    kill(pid, SIGKILL);
    return why;
  }
  kill(pid, SIGCONT);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, __WALL) != pid) return std::string("lost the traced slave: ") + strerror(errno);
    if (WIFEXITED(status) || WIFSIGNALED(status)) return std::string("the traced slave ended before sending ") + code;
    int deliver = 0;
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      // A frame is its length in four bytes, then the message's text.
      __ptrace_syscall_info info{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0 && info.op == PTRACE_SYSCALL_INFO_ENTRY &&
          info.entry.nr == SYS_sendto && info.entry.args[2] >= 6 && info.entry.args[2] < 64) {
        unsigned char frame[64];
        const size_t size = info.entry.args[2];
        iovec here{frame, size}, there{reinterpret_cast<void *>(info.entry.args[1]), size};
        if (process_vm_readv(pid, &here, 1, &there, 1, 0) == static_cast<ssize_t>(size) && frame[0] == 0 &&
            frame[1] == 0 && frame[2] == 0 && frame[3] == size - 4 && frame[4] == code && frame[5] == ' ') {
          kill(pid, SIGKILL);
          while (waitpid(pid, &status, __WALL) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
          }
          return "";
        }
      }
    } else if (status >> 16 == 0) {
      deliver = WSTOPSIG(status);  // a signal for the slave itself
    }
    ptrace(PTRACE_SYSCALL, pid, nullptr, deliver);
  }
}

// The nets a process's messages say it was dealt, each as often as it was.
std::multiset<int> shares_read(const std::string &messages) {
  std::multiset<int> nets;
  const std::regex line(R"(\[collector_read_routeset[^\]]*\]:(\d+))");
  for (std::sregex_iterator m(messages.begin(), messages.end(), line), end; m != end; ++m)
    nets.insert(std::stoi((*m)[1]));
  return nets;
}

class ParallelProgram : public GeneratedDesignProgram {
 protected:
  std::string key;

  void SetUp() override {
    GeneratedDesignProgram::SetUp();
    const std::string icdir = dir.file("icdir");
    ztest::run({"/bin/mkdir", "-p", icdir + "/bin"});
    ztest::run({"/bin/cp", KELVOR, TORVID, icdir + "/bin/"});
    ztest::run({"/bin/ln", "-s", WIRLEX, icdir + "/bin/wirlex"});
    ztest::write_file(dir.file("fakersh"),
                      "#!/bin/sh\n# A remote shell on loopback: its options and the host dropped, the line run here.\n"
                      "while [ $# -gt 1 ]; do\n  case $1 in\n    -l) shift 2 ;;\n    -*) shift ;;\n"
                      "    *) shift; break ;;\n  esac\ndone\nexec /bin/sh -c \"$*\"\n");
    chmod(dir.file("fakersh").c_str(), 0755);
    key = dir.file("key");
    ztest::write_file(key, "a-shared-secret-of-the-test-run\n");
    chmod(key.c_str(), 0600);
    // Two slaves on this host and the master, every host asked through the fake shell.
    const std::string entry = hostname() + " 1.0 -shell " + dir.file("fakersh") + "\n";
    ztest::write_file(dir.file("d.host"), entry + entry + entry);
  }
  ztest::RunResult master(const std::string &script, const std::string &secret) {
    ztest::write_file(dir.file("s.tcl"), script);
    std::map<std::string, std::string> env = {{"ICDIR", dir.file("icdir")}};
    if (!secret.empty()) env["ICPARALLEL_KEY"] = secret;
    return ztest::run({"/usr/bin/timeout", "180", WIRLEX, "-n", "-P", "-d", "s.tcl", "d"}, env, dir.path());
  }
  // The slave processes of this run (by their working folder and options).
  std::vector<int> slaves() {
    std::vector<int> found;
    for (const auto &e : std::filesystem::directory_iterator("/proc")) {
      const std::string name = e.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code ec;
      if (std::filesystem::read_symlink(e.path() / "cwd", ec) != dir.path()) continue;
      std::ifstream in(e.path() / "cmdline");
      std::string line((std::istreambuf_iterator<char>(in)), {});
      if (line.find(std::string("-m") + '\0') != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
  }
};

TEST_F(ParallelProgram, RefusesWithoutASecret) {
  generate({"--nets", "4"});
  std::string said = script("puts \"bad <[catch {icparallel bogus} m] $m> none <[catch icparallel]>\"\n");
  EXPECT_THAT(said, HasSubstr("bad <1 ERROR:icparallel:Unknown option:bogus> none <1>"));
  EXPECT_THAT(said, HasSubstr("icparallel init maxprocessors <integer>"));
  ztest::RunResult r = master("icroute\n", "");
  EXPECT_NE(r.status, 0);
  EXPECT_THAT(r.out + r.err, HasSubstr("A parallel run cannot start: no shared secret: set ICPARALLEL_KEY"));
  chmod(key.c_str(), 0644);
  r = master("icroute\n", key);
  EXPECT_NE(r.status, 0);
  EXPECT_THAT(r.out + r.err, HasSubstr("must be the user's own with mode 0600"));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("a-shared-secret")));
}

// The whole conversation: recruiting through the fake shell, the hello and
// index, the forwarded commands, the shared pass in waves, the end with the timer
// table and the capabilities; the slaves end with the master.
TEST_F(ParallelProgram, MasterAndTwoSlavesRouteTogether) {
  generate({"--nets", "30", "--pins", "3", "--width", "40", "--height", "40", "--scatter", "12"});
  ztest::RunResult r = master("icmaze_prerouter -max_attempts 10\nicoutput r.rte\n", key);
  const std::string out = r.out + r.err;
  EXPECT_EQ(r.status, 0) << out;
  EXPECT_THAT(out, HasSubstr("cmd:" + dir.file("fakersh") + " -n " + hostname() + " '" + dir.file("icdir") +
                             "/bin/torvid'"));
  EXPECT_THAT(out, HasSubstr("Hosts recruited for parallel processing:"));
  // The first pass is dealt in waves, then closed by an empty one.
  size_t passes = 0;
  for (size_t at = out.find("[parallel_routing_partition"); at != std::string::npos;
       at = out.find("[parallel_routing_partition", at + 1))
    passes++;
  EXPECT_GE(passes, 3u) << out;
  EXPECT_THAT(out, HasSubstr("Routing converged in "));
  EXPECT_THAT(out, HasSubstr("Communication data for machine:" + hostname()));
  EXPECT_THAT(out, HasSubstr("Bytes sent:"));
  EXPECT_THAT(out, HasSubstr("Final relative machine capabilities:"));
  EXPECT_THAT(out, Not(HasSubstr("a-shared-secret")));
  EXPECT_TRUE(ztest::file_exists(dir.file("r.rte")));
  // The slaves: the earlier entries of one name numbered 2 and 1.  A slave
  // ends two seconds after the master's end reaches it; on a loaded machine
  // later, so the waits are bounded only against a hang.
  std::multiset<int> dealt;
  for (const char *name : {"d@%s_1.out", "d@%s_2.out"}) {
    char file[512];
    snprintf(file, sizeof file, name, hostname().c_str());
    std::string t;
    for (int i = 0; i < 600 && (t = file_text_if(dir.file(file))).find("terminated") == std::string::npos; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_THAT(t, HasSubstr("[collector_read_routeset")) << file;
    EXPECT_THAT(t, HasSubstr("terminated normally")) << file;
    // A wave's share that came before the last wave's release waited for it.
    EXPECT_THAT(t, Not(HasSubstr("Out of sync"))) << file;
    EXPECT_THAT(t, Not(HasSubstr("not expected"))) << file;
    dealt.merge(shares_read(t));
  }
  // The first pass deals every net once; the slaves share the iterations
  // too, so some net came to them again.
  EXPECT_GT(dealt.size(), std::set<int>(dealt.begin(), dealt.end()).size());
  // A slave writes its last line a moment before its process is gone.
  for (int i = 0; i < 600 && !slaves().empty(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(slaves().empty());
}

// A slave killed in the middle of the pass, while the master waits for its
// routes: at the start of its exchange (its share routed, nothing sent) and
// at its end (every route sent, the end not said).  Its share goes to the
// master, every net is routed, and the routed DEF is as clean as that of a
// run without the kill.  The slave is traced from its start, so the kill
// lands at its point however loaded the machine is.
#ifdef CONVOX
TEST_F(ParallelProgram, KilledSlaveLosesNoRouting) {
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  generate({"--nets", "120", "--pins", "3", "--width", "80", "--height", "80", "--scatter", "15"});
  const std::string entry = hostname() + " 1.0 -shell " + dir.file("fakersh") + "\n";
  ztest::write_file(dir.file("d.host"), entry + entry);
  const std::string script = "icmaze_prerouter -max_attempts 10\nicoutput r.rte\n";
  ztest::RunResult plain = master(script, key);
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  ztest::run({"/bin/mv", dir.file("r.rte"), dir.file("plain.rte")});
  // The slave's program stops itself before it starts, for the test to trace it.
  const std::string traced = dir.file("traced");
  const std::string program = dir.file("icdir") + "/bin/wirlex";
  std::filesystem::remove(program);
  ztest::write_file(program, "#!/bin/sh\nif mkdir " + traced + " 2>/dev/null; then\n  echo $$ > " + traced +
                                 "/pid.new && mv " + traced + "/pid.new " + traced + "/pid\n  kill -STOP $$\nfi\nexec " +
                                 WIRLEX + " \"$@\"\n");
  chmod(program.c_str(), 0755);
  std::vector<std::string> defs;
  for (char code : {'6', '8'}) {
    SCOPED_TRACE(std::string("killed at its first \"") + code + "\"");
    ztest::run({"/bin/sh", "-c", "rm -rf " + traced + " " + dir.file("d@*.out")});
    std::atomic<bool> ended{false};
    std::string traced_said = "the slave never started";
    std::thread killer([&] {
      int pid = 0;
      while (!ended && !pid) {
        std::ifstream in(traced + "/pid");
        if (!(in >> pid)) pid = 0;
        if (!pid) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (!pid) return;
      // Stopped by its own hand, it has done nothing yet.
      for (std::string stat; !ended; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::getline(in, stat);
        const size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T') break;
      }
      if (ended) {
        kill(pid, SIGKILL);
        traced_said = "the slave did not stop";
        return;
      }
      traced_said = kill_at_first_frame(pid, code);
    });
    ztest::RunResult r = master(script, key);
    ended = true;
    killer.join();
    EXPECT_EQ(traced_said, "");
    const std::string out = r.out + r.err;
    EXPECT_EQ(r.status, 0) << out;
    EXPECT_THAT(out, HasSubstr("Lost the connection to host"));
    EXPECT_THAT(out, HasSubstr("nets are dealt again to the master."));
    EXPECT_THAT(out, HasSubstr("Routing converged in "));
    EXPECT_THAT(out, Not(HasSubstr("is left unconnected")));
    // Every net of the killed slave's share is dealt to the master.
    const std::multiset<int> share = shares_read(file_text_if(dir.file("d@" + hostname() + "_1.out")));
    const std::multiset<int> at_master = shares_read(out);
    EXPECT_FALSE(share.empty());
    for (int net : share) EXPECT_TRUE(at_master.count(net)) << "net " << net << " of the killed slave";
    defs.push_back(std::string("killed") + code + ".def");
    const std::string said = judge::routing_as_def({dir.file("d.lef")}, dir.file("d.def"), dir.file("r.rte"),
                                                   dir.file(defs.back()));
    ASSERT_EQ(said, "");
  }
  defs.push_back("plain.def");
  const std::string said =
      judge::routing_as_def({dir.file("d.lef")}, dir.file("d.def"), dir.file("plain.rte"), dir.file("plain.def"));
  ASSERT_EQ(said, "");
  std::vector<ztest::KlayoutRun> runs;
  for (const std::string &def : defs) {
    runs.push_back(judge::nets_run(dir.file("d.lef"), dir.file(def)));
    runs.push_back(judge::rules_run(dir.file("d.lef"), dir.file(def)));
  }
  const std::vector<ztest::RunResult> judged = judge::klayout(runs);
  for (size_t k = 0; k < defs.size(); k++) {
    const std::string &def = defs[k];
    judge::Judged nets = judge::nets_judged(judged[2 * k]);
    ASSERT_FALSE(nets.nets.empty()) << nets.log;
    for (const auto &[name, n] : nets.nets) {
      EXPECT_EQ(n.parts, 1) << def << " net " << name;
      EXPECT_EQ(n.shorts, 0) << def << " net " << name;
    }
    EXPECT_EQ(judge::violated(judge::rules_judged(judged[2 * k + 1])), "") << def;
  }
}
#endif

}  // namespace
