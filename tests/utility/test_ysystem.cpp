// Child processes, shell commands, file copies and removals, identity,
// time texts and timers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "testsupport.h"
#include "yfile.h"
#include "ymalloc.h"
#include "ysystem.h"

using ztest::captured;
using ztest::read_file;
using ztest::TempDir;
using ztest::write_file;

namespace {


// An argument vector over strings that outlive it.
struct Argv {
  // The pointers in ptrs lead into these strings, so words must stay unchanged once the
  // constructor has run, and a copy of the struct would still point into the original's strings.
  std::vector<std::string> words;
  std::vector<char *> ptrs;
  explicit Argv(std::vector<std::string> w) : words(std::move(w)) {
    for (auto &s : words) ptrs.push_back(s.data());
    // The exec calls take no count; the null marks the end.
    ptrs.push_back(nullptr);
  }
  char **get() { return ptrs.data(); }
};

// Copies the words out up to the closing null, so the result stays valid after the vector is
// freed.
std::vector<std::string> words_of(char **argv) {
  std::vector<std::string> words;
  for (char **a = argv; *a; ++a) words.push_back(*a);
  return words;
}

// Returns only when fread gives 0. On a pipe that means every write end has been closed, so the
// callers need a child that finishes or closes its output.
std::string read_all(FILE *fp) {
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
  return text;
}

// ---------------------------------------------------------------------------
// Argument vectors

TEST(ArgVector, Splitting) {
  using Words = std::vector<std::string>;
  // Blanks separate words, and a quote that opens a word keeps blanks in it up to the next quote
  // or the end of the command. A tab inside a word is dropped without a report. A tab or newline
  // after a separating blank is also dropped, but reported; the tab ahead of the first word is
  // not.
  struct Case {
    const char *command;
    Words expect;
    const char *message;  // expected report, or null for none
  } cases[] = {
      {"cmd a  b", {"cmd", "a", "b"}, nullptr},
      {"  \t cmd 'two words' x", {"cmd", "two words", "x"}, nullptr},
      {"echo '' x", {"echo", "", "x"}, nullptr},
      {"a'b c'", {"a'b", "c'"}, nullptr},  // a quote only opens a word
      {"a\tb", {"ab"}, nullptr},
      {"a \tb", {"a", "b"}, "tabs should not occur in commands."},
      {"a \nb", {"a", "b"}, "newlines should not occur in commands."},
      {"'open quote", {"open quote"}, nullptr},
      {"", {}, nullptr},
  };
  for (const auto &c : cases) {
    char **argv = nullptr;
    // Output is captured in every row, so rows without a message can show that nothing was
    // printed.
    std::string out = captured([&] { argv = build_arg_vector(c.command); });
    EXPECT_EQ(words_of(argv), c.expect) << c.command;
    if (c.message) {
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, "") << c.command;
    }
    Yfree_arg_vector(argv);
  }
}

TEST(ArgVector, LongCommandsAreNotCut) {
  std::string command = "echo";
  for (int i = 0; i < 500; ++i) command += " word" + std::to_string(i);
  char **argv = build_arg_vector(command.c_str());
  auto words = words_of(argv);
  // One for echo and 500 for word0 to word499.
  ASSERT_EQ(words.size(), 501u);
  EXPECT_EQ(words.back(), "word499");
  Yfree_arg_vector(argv);
}

// ---------------------------------------------------------------------------
// Children and their status

TEST(Exec, StatusOfChildren) {
  // The status is already decoded: the exit code after a normal end, the bare signal number after
  // a death by signal. SIGTERM therefore reads 15, with no sign to mark it as a signal; Ysystem
  // below returns signals as negative numbers instead.
  struct Case {
    std::vector<std::string> argv;
    int expect;
  } cases[] = {
      {{"sh", "-c", "exit 0"}, 0},
      {{"sh", "-c", "exit 3"}, 3},
      {{"sh", "-c", "exit 77"}, 77},
      {{"sh", "-c", "kill -TERM $$"}, SIGTERM},
      {{"sh", "-c", "kill -KILL $$"}, SIGKILL},
      {{"/nonexistent/program"}, 1},  // a child that cannot execute exits with 1
  };
  for (auto &c : cases) {
    Argv argv(c.argv);
    int pid = 0;
    captured([&] { pid = _Yexec(argv.get(), 0); });
    // The process is created before the program is tried, so even the missing program yields a pid
    // and its failure shows only in the status.
    ASSERT_GT(pid, 0);
    int status = -1;
    captured([&] { EXPECT_EQ(Ywaitpid(pid, &status, 0), pid); });
    EXPECT_EQ(status, c.expect) << c.argv.back();
  }
  // This form takes a command line; the quotes keep "exit 5" one word for sh. Ywait names no
  // child, so the pid matches only because the loop above has already waited for each of its own.
  int pid = Yexec("sh -c 'exit 5'", 0);
  int status = -1;
  EXPECT_EQ(Ywait(&status), pid);
  EXPECT_EQ(status, 5);
}

TEST(Exec, NoHangWaitAndKill) {
  int pid = Yexec("sleep 30", 0);
  ASSERT_GT(pid, 0);
  int status = -1;
  // The last argument 1 asks not to block, and 0 as the answer means the child is still running.
  // The status is not examined in that case.
  EXPECT_EQ(Ywaitpid(pid, &status, 1), 0);
  EXPECT_EQ(YprocessExists(pid), 1);
  EXPECT_EQ(YprocessKill(pid), 1);
  EXPECT_EQ(Ywaitpid(pid, &status, 0), pid);
  EXPECT_EQ(status, SIGKILL);
  // Checked only after the wait: a killed child stays in the process table as a zombie until its
  // parent collects it.
  EXPECT_EQ(YprocessExists(pid), 0);
  EXPECT_EQ(YprocessKill(pid), 0);
}

TEST(Exec, PipesCarryTheChosenStreams) {
  struct Case {
    int flags;
    const char *expect;
  } cases[] = {
      {YEXEC_STDOUT, "out\n"},
      {YEXEC_STDERR, "err\n"},
      {YEXEC_STDOUT | YEXEC_STDERR, "out\nerr\n"},
  };
  for (const auto &c : cases) {
    int pid = -1;
    FILE *fp = nullptr;
    // The stream not piped goes to this process's own, captured here.
    captured([&] { fp = Yexec_pipe("sh -c 'echo out; echo err >&2'", c.flags, &pid); });
    ASSERT_NE(fp, nullptr);
    ASSERT_GT(pid, 0);
    std::string text;
    // The pipe is drained before the wait. A child with much output would block on a full pipe,
    // and waiting for it first could then hang. With both flags the two streams share one pipe, so
    // the lines arrive in the order they were written.
    captured([&] { text = read_all(fp); });
    EXPECT_EQ(text, c.expect) << c.flags;
    fclose(fp);
    int status = -1;
    EXPECT_EQ(Ywaitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
  }
}

TEST(Exec, InputPipe) {
  Argv argv({"tr", "a-z", "A-Z"});
  int pid = -1;
  FILE *in = nullptr;
  FILE *out = _Yexec_pipe(argv.get(), YEXEC_STDOUT | YEXEC_STDIN, &pid, &in);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(in, nullptr);
  fputs("hello pipe\n", in);
  // The close flushes the buffered line and gives tr its end of input. Without it tr would keep
  // waiting for more and read_all would never return.
  fclose(in);
  EXPECT_EQ(read_all(out), "HELLO PIPE\n");
  fclose(out);
  int status = -1;
  EXPECT_EQ(Ywaitpid(pid, &status, 0), pid);
  EXPECT_EQ(status, 0);
  // Without flag 8 no input pipe is made.
  out = _Yexec_pipe(argv.get(), YEXEC_STDOUT, &pid, &in);
  // The variable still held the stream closed above, so null shows that the call itself cleared
  // it.
  EXPECT_EQ(in, nullptr);
  fclose(out);
  Ywaitpid(pid, &status, 0);
}

// A second child must not inherit the first child's pipes: the first would
// then never see the end of its input.
TEST(Exec, PipesDoNotLeakIntoLaterChildren) {
  Argv cat({"cat"});
  int pid1 = -1, pid2 = -1;
  FILE *in1 = nullptr, *in2 = nullptr;
  FILE *out1 = _Yexec_pipe(cat.get(), YEXEC_STDOUT | YEXEC_STDIN, &pid1, &in1);
  FILE *out2 = _Yexec_pipe(cat.get(), YEXEC_STDOUT | YEXEC_STDIN, &pid2, &in2);
  ASSERT_TRUE(out1 && out2 && in1 && in2);
  // The line sits in the stream's buffer until the close on the next line sends it and ends the
  // first child's input.
  fputs("first\n", in1);
  fclose(in1);
  pollfd p = {fileno(out1), POLLIN, 0};
  std::string got;
  char buf[64];
  for (;;) {
    // The time limit of 5000 ms turns a leaked pipe end into a failure instead of a hang. A closed
    // pipe also wakes poll, and the read then gives 0 and leaves the loop.
    ASSERT_EQ(poll(&p, 1, 5000), 1) << "the first child never saw its input end";
    // Reads the descriptor directly, because a stream's own buffer could hold data that poll
    // cannot see.
    ssize_t n = read(fileno(out1), buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, n);
  }
  EXPECT_EQ(got, "first\n");
  // Closed only now, so that the second child is still alive while the first is read; had it ended
  // earlier, any pipe end it had inherited would have been closed with it.
  fclose(in2);
  fclose(out1);
  fclose(out2);
  int status;
  Ywaitpid(pid1, &status, 0);
  Ywaitpid(pid2, &status, 0);
}

// Splits each line at its first blank into a name and a value: "umask 027" is stored as "027"
// under "umask". If a name is repeated, the later line wins.
std::map<std::string, std::string> report_of(const std::string &path) {
  std::map<std::string, std::string> facts;
  std::string text = read_file(path);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    size_t blank = line.find(' ');
    facts[line.substr(0, blank)] = line.substr(blank + 1);
    start = end + 1;
  }
  return facts;
}

TEST(Exec, DetachedChild) {
  TempDir dir;
  // A descriptor this process leaves open across exec.
  int probe = open("/dev/null", O_RDONLY);
  // It must not be one of the descriptors 0 to 2, since the flags treat the standard streams
  // separately. It is opened without close-on-exec, so it reaches the new program unless the
  // launch closes it.
  ASSERT_GE(probe, 3);
  struct Case {
    int flags;
    const char *probe_open;
  } cases[] = {
      {YEXEC_DETACH, "0"},                        // every descriptor closed
      {YEXEC_DETACH | YEXEC_DETACH_OUTERR, "1"},  // only output and error closed
  };
  for (const auto &c : cases) {
    const std::string report = dir.file("report" + std::to_string(c.flags));
    // The helper gets a file to report to, because its standard output is detached, and the number
    // of the descriptor to look for.
    Argv argv({ztest::prog("sys_report"), report, std::to_string(probe)});
    int pid = _Yexec(argv.get(), c.flags);
    ASSERT_GT(pid, 0);
    int status = -1;
    EXPECT_EQ(Ywaitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
    // Read after the wait, when the report is complete.
    auto facts = report_of(report);
    // A group id equal to the child's own pid makes it the group's leader, so signals sent to the
    // test's group do not reach it.
    EXPECT_EQ(facts["pgid"], std::to_string(pid)) << "a process group of its own";
    // Mask 027 takes write permission from the group and every permission from others.
    EXPECT_EQ(facts["umask"], "027");
    EXPECT_EQ(facts["null"], "111");
    EXPECT_EQ(facts["probe"], c.probe_open) << c.flags;
  }
  close(probe);
}

// ---------------------------------------------------------------------------
// Shell commands

int signal_seen;

TEST(System, ExitCodesAndSignals) {
  // Exit codes come back as they are and signals as negative numbers, so "exit 15" gives 15 but
  // death by SIGTERM gives -15. A pipeline has the status of its last command, here grep's 1 for
  // no match.
  struct Case {
    const char *command;
    int expect;
    const char *message;
  } cases[] = {
      {"exit 0", 0, nullptr},
      {"exit 3", 3, nullptr},  // a failure stays a failure
      {"exit 77", 77, nullptr},
      {"exit 15", 15, nullptr},  // told apart from signal 15
      {"kill -TERM $$", -SIGTERM, "Program p is terminated by signal 15 \n"},
      {"echo a | grep -q b", 1, nullptr},
  };
  for (const auto &c : cases) {
    // The handlers capture nothing and report through this global, so it is cleared for each row;
    // otherwise a signal from one row would show in the next.
    signal_seen = 0;
    int rc = -100;
    std::string out = captured([&] { rc = Ysystem("p", 0, c.command, [](int sig) { signal_seen = sig; }); });
    EXPECT_EQ(rc, c.expect) << c.command;
    if (c.message) {
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
      // The handler gets the signal as a positive number: 15 where the result is -15.
      EXPECT_EQ(signal_seen, -c.expect);
    } else {
      EXPECT_EQ(out, "");
      EXPECT_EQ(signal_seen, 0);
    }
  }
  // A stopped child answers as a signal too; the test then ends it.
  TempDir dir;
  // Ysystem returns no pid, so the shell writes its own to this file before it stops itself.
  const std::string pidfile = dir.file("pid");
  signal_seen = 0;
  int rc = 0;
  std::string out = captured([&] {
    rc = Ysystem("p", 0, ("echo $$ > " + pidfile + "; kill -STOP $$").c_str(), [](int sig) { signal_seen = sig; });
  });
  EXPECT_EQ(rc, -SIGSTOP);
  EXPECT_EQ(signal_seen, SIGSTOP);
  EXPECT_NE(out.find("Program p is stopped by signal " + std::to_string(SIGSTOP) + "\n"), std::string::npos) << out;
  pid_t stopped = static_cast<pid_t>(std::stol(read_file(pidfile)));
  // SIGKILL also ends a stopped process, with no need to continue it first. The wait after it
  // collects the child, which Ysystem left behind when it reported the stop.
  kill(stopped, SIGKILL);
  waitpid(stopped, nullptr, 0);
}

// From an argument vector no word is read by a shell: a word with blanks,
// quotes and a command substitution arrives as it is, and the child's
// status comes back as from the shell form; a program that cannot be
// executed answers 127.
TEST(System, ArgumentVectorsReachTheChildWordForWord) {
  TempDir dir;
  // Were a shell to read this word, the substitution would create the file "pwned", which is
  // looked for at the end.
  const std::string out = dir.file("words"), odd = "a b $(touch " + dir.file("pwned") + ") 'q'";
  // Prints each argument on a line of its own. The word "sh" after the script becomes $0, so the
  // loop sees only the odd word and the empty one. That gives the odd text, its newline and one
  // empty line, hence the two newlines expected below.
  const std::string script = "for w in \"$@\"; do printf '%s\\n' \"$w\"; done > " + out + "; exit 5";
  std::vector<std::string> words{"/bin/sh", "-c", script, "sh", odd, ""};
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  EXPECT_EQ(Ysystem_argv("p", 0, argv.data(), nullptr), 5);
  EXPECT_EQ(read_file(out), odd + "\n\n");
  EXPECT_FALSE(ztest::file_exists(dir.file("pwned")));
  char missing[] = "/nonexistent/program";
  char *none[] = {missing, nullptr};
  // The same status a shell gives for a command it cannot find, unlike the 1 from a child of
  // _Yexec.
  EXPECT_EQ(Ysystem_argv("p", 0, none, nullptr), 127);
}

TEST(System, FatalFlagEndsOnSignal) {
  // Run in a helper program, because the call under test ends the process that makes it.
  auto r = ztest::run({ztest::prog("sys_fatal"), "system", "kill -TERM $$"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE((r.out + r.err).find("Program p is terminated by signal 15"), std::string::npos) << r.out << r.err;
  // A nonzero exit code is not fatal: the call returns, and the helper goes on to print "returned"
  // and ends with 0.
  r = ztest::run({ztest::prog("sys_fatal"), "system", "exit 4"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("returned"), std::string::npos);
  r = ztest::run({ztest::prog("sys_fatal"), "execp", "/nonexistent/program arg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE((r.out + r.err).find("/nonexistent/program"), std::string::npos) << r.out << r.err;
}

// ---------------------------------------------------------------------------
// Copies, moves, removals and directories

TEST(Files, CopyTakesPathsLiterally) {
  TempDir dir;
  // Blanks, a semicolon, quotes and a substitution in the name would split or run as commands if
  // the copy went through a shell.
  const std::string from = dir.file("a;b $(touch pwned) 'q'");
  write_file(from, "content\n");
  ASSERT_EQ(chmod(from.c_str(), 0750), 0);
  const std::string to = dir.file("copy of it");
  EXPECT_EQ(YcopyFile(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(read_file(to), "content\n");
  struct stat st;
  ASSERT_EQ(stat(to.c_str(), &st), 0);
  // The mask can be read only by setting it, so it is set to 0 and put back at once. The copy
  // takes the source's mode less the mask: 0750 stays 0750 under 022 and becomes 0700 under 077.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0750u & ~mask);
  EXPECT_FALSE(ztest::file_exists(dir.file("pwned")));
  // Into a directory, under the file's own name.
  ASSERT_EQ(mkdir(dir.file("d").c_str(), 0755), 0);
  EXPECT_EQ(YcopyFile(to.c_str(), dir.file("d").c_str()), 0);
  EXPECT_EQ(read_file(dir.file("d/copy of it")), "content\n");
  // Onto itself it refuses instead of emptying the file.
  std::string out = captured([&] { EXPECT_NE(YcopyFile(to.c_str(), to.c_str()), 0); });
  // Opening the target for writing first would have emptied the source, so the content is checked
  // as well as the refusal.
  EXPECT_EQ(read_file(to), "content\n");
  EXPECT_NE(out.find("Problem copying file"), std::string::npos) << out;
  captured([&] { EXPECT_NE(YcopyFile(dir.file("missing").c_str(), to.c_str()), 0); });
}

TEST(Files, RemoveTreeWithoutFollowingLinks) {
  TempDir dir;
  // Inside the tree, one link leads to a directory and one to a file, both outside it. The removal
  // has to delete the links themselves and never go through them.
  ASSERT_EQ(ztest::run({"/bin/sh", "-c",
                        "mkdir -p tree/a/b outside && echo keep > outside/f && echo x > tree/a/b/f && "
                        "ln -s ../outside tree/a/link && ln -s ../../outside/f tree/flink"},
                       {}, dir.path())
                .status,
            0);
  EXPECT_EQ(Yrm_files(dir.file("tree").c_str()), 0);
  EXPECT_FALSE(ztest::file_exists(dir.file("tree")));
  EXPECT_EQ(read_file(dir.file("outside/f")), "keep\n");
  // A single file, and a path that is not there.
  EXPECT_EQ(Yrm_files(dir.file("outside/f").c_str()), 0);
  EXPECT_FALSE(ztest::file_exists(dir.file("outside/f")));
  // A missing path counts as removed, so the answer is 0.
  EXPECT_EQ(Yrm_files(dir.file("missing").c_str()), 0);
}

TEST(Files, RemoveRefusesDangerousPaths) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  write_file(dir.file("sub/keep"), "k");
  char old[PATH_MAX];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The test moves into sub so that "." and "./" name a directory with something to lose. From
  // there "sub/.." does not exist, and since a merely missing path gives 0, its -1 shows that the
  // form of the path is refused.
  ASSERT_EQ(chdir(dir.file("sub").c_str()), 0);
  for (const char *path : std::vector<const char *>{"", ".", "./", "sub/..", nullptr}) {
    std::string out = captured([&] { EXPECT_EQ(Yrm_files(path), -1) << (path ? path : "null"); });
    EXPECT_NE(out.find("refusing to remove"), std::string::npos) << out;
  }
  // Goes back before the checks, so the process is not left inside a directory that belongs to the
  // test.
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(read_file(dir.file("sub/keep")), "k");
  // "/" is tried inside a child confined to the temporary directory, so a
  // failure to refuse can only harm that directory.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Changing the root needs privilege. Code 3 tells the parent that confinement failed, and the
    // child leaves before "/" is tried at all. _exit also keeps the child from running the test
    // program's exit handlers or flushing its copied buffers.
    if (chroot(dir.path().c_str()) != 0 || chdir("/") != 0) _exit(3);
    // With output and error closed, the refusal cannot print into the test's own output.
    close(1);
    close(2);
    _exit(Yrm_files("/") == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no chroot here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(dir.file("sub/keep")), "k");
}

TEST(Files, MoveAndDirectoryBackups) {
  TempDir dir;
  write_file(dir.file("a"), "a");
  EXPECT_EQ(YmoveFile(dir.file("a").c_str(), dir.file("b").c_str()), 0);
  EXPECT_EQ(read_file(dir.file("b")), "a");
  // The first move took "a" away, so this one has no source.
  std::string out = captured([&] { EXPECT_NE(YmoveFile(dir.file("a").c_str(), dir.file("c").c_str()), 0); });
  EXPECT_NE(out.find("Problem moving file:"), std::string::npos) << out;
  out = captured([&] { EXPECT_NE(YmoveFile(nullptr, "x"), 0); });
  EXPECT_NE(out.find("Problem moving file"), std::string::npos) << out;

  const std::string d = dir.file("run");
  EXPECT_EQ(Ymkdir_backup(d.c_str(), 0), 0);
  write_file(d + "/f", "1");
  EXPECT_EQ(Ymkdir_backup(d.c_str(), 0), 0);  // exists: left as it is
  EXPECT_TRUE(ztest::file_exists(d + "/f"));
  // With flag 1 an existing directory is renamed to "run:1", taking its file along, and a new
  // empty one is made in its place.
  EXPECT_EQ(Ymkdir_backup(d.c_str(), 1), 0);
  EXPECT_TRUE(ztest::file_exists(d + ":1/f"));
  EXPECT_FALSE(ztest::file_exists(d + "/f"));
  // This variable replaces the ':' before the backup number, so the next backup is "run#1" beside
  // "run:1". It is unset right after the call to keep it from later tests.
  setenv("ICVERSIONCHAR", "#", 1);
  EXPECT_EQ(Ymkdir_backup(d.c_str(), 1), 0);
  unsetenv("ICVERSIONCHAR");
  EXPECT_TRUE(YdirectoryExists((d + "#1").c_str()));
  EXPECT_TRUE(YdirectoryExists(d.c_str()));
}

// ---------------------------------------------------------------------------
// Identity and environment

TEST(Identity, NamesOfHostUserAndMachine) {
  char host[256];
  ASSERT_EQ(gethostname(host, sizeof host), 0);
  EXPECT_STREQ(Yhostname(), host);
  // Compares addresses, not text: both calls return the same storage.
  EXPECT_EQ(Yhostname(), Yhostname());  // read once and kept
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  std::string m = u.machine;
  // Matches i386 to i686. For these the system name stands alone, as in "Linux"; other machines
  // are added to it, as in "Linux-x86_64".
  bool i86 = m.size() >= 4 && m[0] == 'i' && m[2] == '8' && m[3] == '6';
  EXPECT_EQ(std::string(Yuname()), i86 ? std::string(u.sysname) : std::string(u.sysname) + "-" + m);
  // The machine type is cut to 31 characters.
  EXPECT_EQ(std::string(Ymachine_type()), m.substr(0, 31));
  // The effective user is the one expected. The entry lies in static storage that later lookups
  // may overwrite, so the unknown user is tried only after pw has been used for the last time.
  struct passwd *pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_STREQ(Ygetlogin(), pw->pw_name);
  EXPECT_STRNE(Ygetgroup(), "");
  EXPECT_STREQ(Ygethomedir(pw->pw_name), pw->pw_dir);
  EXPECT_EQ(Ygethomedir("nosuchuser"), nullptr);
  EXPECT_EQ(Ygetpid(), getpid());
  EXPECT_EQ(Ygetppid(), getppid());
  EXPECT_NE(Ygethostbyname("localhost"), nullptr);
  // The top-level name "invalid" is reserved and never resolves.
  EXPECT_EQ(Ygethostbyname("no-such-host.invalid"), nullptr);
}

TEST(Identity, EnvironmentAndLimits) {
  // The value contains '=' and a blank and has to come back whole.
  EXPECT_EQ(Ysetenv("ZORVEX_TEST_VAR", "a=b c"), 0);
  EXPECT_STREQ(Ygetenv("ZORVEX_TEST_VAR"), "a=b c");
  EXPECT_EQ(Ygetenv("ZORVEX_TEST_UNSET"), nullptr);
  long soft = 0, hard = 0;
  ASSERT_EQ(Ygetrlimit(RLIMIT_NOFILE, &soft, &hard), 0);
  EXPECT_GT(soft, 0);
  // Sets the limits just read, so the test process runs on unchanged.
  EXPECT_EQ(Ysetrlimit(RLIMIT_NOFILE, soft, hard), 0);
  char wd[PATH_MAX];
  ASSERT_NE(Ygetwd(wd, sizeof wd), nullptr);
  EXPECT_STREQ(Ygetwd(), wd);
  EXPECT_EQ(Ychdir(wd), 0);
  EXPECT_NE(Ychdir("/nonexistent/dir"), 0);
  EXPECT_GT(ICnum_fds(), 2);
  EXPECT_LE(ICnum_fds(), 1024);
}

// ---------------------------------------------------------------------------
// Time texts and timers

class LocalTimeUtc : public testing::Test {
 protected:
  // The time texts depend on the local zone, so it is fixed to UTC for each test. tzset makes the
  // C library take up the changed variable.
  void SetUp() override {
    if (const char *tz = getenv("TZ")) old_ = tz, had_ = true;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string old_;
  // Tells a TZ that was not set from one set to empty text, so TearDown can restore either state.
  bool had_ = false;
};

TEST_F(LocalTimeUtc, HumanDatesAndFields) {
  const long t = 952257600;  // 2000-03-05 12:00:00 UTC
  // Time 0 stands for "never" in both forms. For other times, flag 1 gives the full date and time,
  // and 0 just the date with the day padded to two places.
  EXPECT_STREQ(Ytime_human_date(0, 0), "never");
  EXPECT_STREQ(Ytime_human_date(0, 1), "never");
  EXPECT_STREQ(Ytime_human_date(t, 1), "Sun Mar  5 12:00:00 2000");
  EXPECT_STREQ(Ytime_human_date(t, 0), " 5-Mar-2000");
  EXPECT_STREQ(Ytime_human_date(t + 10 * 86400, 0), "15-Mar-2000");
  YTIMEINFO info;
  // 3723 s is 1 h 2 min 3 s, so noon becomes 13:02:03.
  ASSERT_EQ(Ytime_info(t + 3723, &info), 0);
  EXPECT_EQ(info.year, 2000);
  // Months count from 1 and the year is given in full, unlike struct tm, which counts months from
  // 0 and years from 1900.
  EXPECT_EQ(info.month, 3);
  EXPECT_EQ(info.day, 5);
  EXPECT_EQ(info.hour, 13);
  EXPECT_EQ(info.minute, 2);
  EXPECT_EQ(info.second, 3);
  EXPECT_EQ(Ytime_info(t, nullptr), 1);
}

TEST(Time, CurrentTime) {
  long before = time(nullptr);
  long seconds = 0;
  // Copied into a string at once, since the Ytime_human_date call below may reuse the storage
  // behind the result.
  std::string text = YcurTime(&seconds);
  long after = time(nullptr);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  // The length of a ctime text without its newline.
  EXPECT_EQ(text.size(), 24u);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text, Ytime_human_date(seconds, 1));
  EXPECT_STRNE(YcurTime(nullptr), "");
}

TEST(Time, Timers) {
  // A zero start means the timer was never started and gives 0, not the time since the epoch.
  YTIMER idle = {0, 0};
  EXPECT_EQ(Ytimer_elapsed(&idle), 0);
  // A timer started 1.5 s ago, with the milliseconds carried across seconds.
  struct timeval now;
  gettimeofday(&now, nullptr);
  // Worked in milliseconds and split again below: at 100 s 200 ms the start is 98700 ms, or 98 s
  // 700 ms. The elapsed time is then 2 s less 500 ms, so a negative millisecond part has to be
  // carried correctly to reach 1500.
  long ms = now.tv_sec * 1000 + now.tv_usec / 1000 - 1500;
  YTIMER earlier = {ms / 1000, ms % 1000};
  long e = Ytimer_elapsed(&earlier);
  EXPECT_GE(e, 1500);
  EXPECT_LT(e, 1700);
  YTIMER t;
  Ytimer_start(&t);
  EXPECT_GT(t.sec, 0);
  EXPECT_GE(t.msec, 0);
  EXPECT_LT(t.msec, 1000);
  usleep(50000);
  e = Ytimer_elapsed(&t);
  // The sleep lasts at least 50 ms, which gives the lower bound; the upper one leaves room for a
  // busy machine.
  EXPECT_GE(e, 50);
  EXPECT_LT(e, 1000);
}

}  // namespace
