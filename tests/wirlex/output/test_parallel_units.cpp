// The pieces of a parallel run that need no second process: the host file
// as a table of cases, the remote-start texts as a table, the frame reader
// and its checks on a socket pair, the exchange's fills, the dealing of a
// pass, the timer report and the shared secret.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "driver.h"
#include "testsupport.h"
#include "ysystem.h"

namespace test_parallel_units {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// One host file to be read, with what must come of it. The message and the result are separate
// fields because a file can draw a complaint and still be read, as the -passwd row does.
struct HostFileCase {
  const char *text;
  const char *said;  // a part of the messages ("" none expected)
  bool read;
};

// Reads `text` as the host file of design d in a fresh folder.
HOSTTABLE *read_hosts(ztest::TempDir &dir, const std::string &text, std::string *said) {
  // The file is d.host but the reader is handed the path without the suffix, which it adds itself.
  // The table that comes back is the caller's to release with Yhost_free.
  ztest::write_file(dir.file("d.host"), text);
  HOSTTABLE *table = nullptr;
  const std::string design = dir.file("d");
  *said = ztest::captured([&] { table = Yhost_read(design.c_str(), 0, 0); });
  return table;
}

TEST(HostFile, EntriesOptionsAndErrors) {
  ztest::TempDir dir;
  std::string said;
  const std::string me = Yhostname();
  HOSTTABLE *t = read_hosts(dir,
                            "alpha 1.0 -login u1 -shell ssh -host_before_args yes\n"
                            "beta 2.5 -wd 5 -login 2.5 -icdir /a -fhdir /b -host_before_args no\n" +
                                me + " 1.0\n",
                            &said);
  ASSERT_TRUE(t) << said;
  // Hosts are numbered from 1, so a count of 3 means that entries 1 to 3 are filled.
  ASSERT_EQ(t->count, 3);
  EXPECT_EQ(t->hosts[1]->power, 1.0);
  EXPECT_STREQ(t->hosts[1]->login, "u1");
  EXPECT_STREQ(t->hosts[1]->remote_shell, "ssh");
  EXPECT_EQ(t->hosts[1]->host_before_args, 1);
  EXPECT_STREQ(t->hosts[2]->working_dir, "5");
  // A value such as 2.5 is read as a float and written back as text with six decimals, while the
  // integer 5 given to -wd above stays "5". A login that looks like a float is therefore not kept
  // as spelled.
  EXPECT_STREQ(t->hosts[2]->login, "2.500000");
  // The line gives both -icdir /a and -fhdir /b, and install_root holds the later one.
  EXPECT_STREQ(t->hosts[2]->install_root, "/b");
  EXPECT_EQ(t->hosts[2]->host_before_args, 0);
  EXPECT_THAT(said, HasSubstr("reading host file:" + dir.file("d.host")));
  Yhost_free(t);

  // The local host listed first of three ends third, the third first.
  t = read_hosts(dir, me + " 1.0\nb 1.0\nc 1.0\n", &said);
  ASSERT_TRUE(t);
  EXPECT_STREQ(t->hosts[1]->name, "c");
  EXPECT_EQ(t->hosts[3]->name, me);
  EXPECT_EQ(t->hosts[3]->index, 3);
  Yhost_free(t);

  const HostFileCase cases[] = {
      {"alpha 1\nbeta 1.0\n", "line 1 near '1' : Found INTEGER.\nExpected FLOAT", false},
      {"alpha 1.0 -login\n", "Found $end.\nExpected FLOAT | INTEGER | STRING", false},
      {"alpha 1.0 -passwd secret\nbeta 1.0\n", "-passwd is not accepted in a host file", true},
      // A name the remote shell would take for an option, or that is no host name at all.
      {"-oProxyCommand=touch_x 1.0\nbeta 1.0\n", "'-oProxyCommand=touch_x' is not a host name", false},
      {"alpha 1.0\nb$(id) 1.0\n", "'b$(id)' is not a host name", false},
      {"alpha 1.0\nb;c 1.0\n", "'b;c' is not a host name", false},
  };
  for (const HostFileCase &c : cases) {
    t = read_hosts(dir, c.text, &said);
    EXPECT_EQ(t != nullptr, c.read) << c.text;
    EXPECT_THAT(said, HasSubstr(c.said)) << c.text;
    // Holds for each row, but matters for the -passwd one: the complaint may name the option,
    // never the value that came with it.
    EXPECT_THAT(said, Not(HasSubstr("secret")));
    if (t) EXPECT_EQ(t->hosts[1]->password, nullptr);
    // Runs for the refused rows too, where the table is null, so Yhost_free has to accept a null
    // pointer.
    Yhost_free(t);
  }
}

TEST(HostFile, FileChoiceAndSingleHost) {
  ztest::TempDir dir;
  ztest::run({"/bin/mkdir", "-p", dir.file("sub")});
  ztest::write_file(dir.file("d.host"), "a 1.0\nb 1.0\n");
  // The two files differ in their number of hosts, 2 against 3, so the count alone tells below
  // which of them was read.
  ztest::write_file(dir.file("other.host"), "x 1.0\ny 1.0\nz 1.0\n");
  std::string said;
  HOSTTABLE *t = nullptr;
  // "../d.host" from a folder below, without a message.
  said = ztest::captured([&] {
    // The working folder belongs to the whole process, so it is noted here and put back after the
    // call; otherwise the tests that follow would run inside a temporary folder.
    char here[4096];
    getcwd(here, sizeof here);
    chdir(dir.file("sub").c_str());
    t = Yhost_read("d", 0, 0);
    chdir(here);
  });
  ASSERT_TRUE(t);
  EXPECT_EQ(t->count, 2);
  EXPECT_THAT(said, Not(HasSubstr("reading host file")));
  Yhost_free(t);
  // The variable wins over the design's own file: d.host exists beside the design and has 2 hosts,
  // yet the count is 3.
  setenv("ICHOSTFILE", dir.file("other.host").c_str(), 1);
  said = ztest::captured([&] { t = Yhost_read(dir.file("d").c_str(), 0, 0); });
  // Has to be cleared before the one-host case below, which would otherwise read the three-host
  // file and not exit.
  unsetenv("ICHOSTFILE");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->count, 3);
  EXPECT_THAT(said, HasSubstr("from environment variable ICHOSTFILE."));
  Yhost_free(t);
  // One host ends the program.
  ztest::write_file(dir.file("one.host"), "a 1.0\n");
  // The call ends the process, so gtest runs it in a child and matches the text against what that
  // child wrote to stderr.
  EXPECT_EXIT(Yhost_read(dir.file("one").c_str(), 0, 0), ::testing::ExitedWithCode(1),
              "Only one host found in the host file.");
}

TEST(HostNames, ShortenedAndCompared) {
  char b[64];
  EXPECT_STREQ(ICremote_shorten_hostname("alpha.example.com", b, sizeof b), "alpha");
  // A numeric address is kept whole. Cut at its first dot like a name it would become "10", and
  // unrelated addresses would then compare as equal.
  EXPECT_STREQ(ICremote_shorten_hostname("10.1.2.3", b, sizeof b), "10.1.2.3");
  // Letter case and domain are both left out of the comparison.
  EXPECT_EQ(ICremote_compare_hname("ALPHA.example.com", "alpha"), 0);
  EXPECT_NE(ICremote_compare_hname("10.1.2.3", "10"), 0);
}

// The remote-start texts, one table: prefixes, launcher lines, paths and
// daemon replies.
TEST(RemoteStart, PureFunctions) {
  // The text fields of a host record are plain char pointers, here aimed at string literals, so
  // the functions called on these records must not write through them. The one field that is
  // written to, the mount point further down, gets an array of its own.
  HOSTREC alpha{};
  alpha.name = const_cast<char *>("alpha");
  alpha.remote_shell = const_cast<char *>("ssh");
  alpha.login = const_cast<char *>("u1");
  EXPECT_EQ(ICremote_rhost_cmd(&alpha), "ssh -n -l u1 alpha");
  alpha.host_before_args = 1;
  // The flag moves the host name ahead of the options; the options keep their order among
  // themselves.
  EXPECT_EQ(ICremote_rhost_cmd(&alpha), "ssh alpha -n -l u1");
  alpha.host_before_args = 0;
  alpha.shell_opts = const_cast<char *>("-o BatchMode=yes");
  EXPECT_EQ(ICremote_rhost_cmd(&alpha), "ssh -n -l u1 -o BatchMode=yes alpha");
  alpha.shell_opts = nullptr;
  HOSTREC plain{};
  plain.name = const_cast<char *>("beta");
  EXPECT_EQ(ICremote_rhost_cmd(&plain), "ssh -n beta") << "ssh is the default remote shell";

  // Quoting: the remote shell sees every word as written.
  EXPECT_EQ(remote_quote("a b"), "'a b'");
  // A single quote cannot stand inside single quotes, so the text is closed, an escaped quote is
  // added and the text is opened again.
  EXPECT_EQ(remote_quote("it's $(x)"), "'it'\\''s $(x)'");
  // A real shell takes the line apart here. printf repeats its format for each argument, so a word
  // that had been split would show as an extra bar, and an expanded $HOME or `x` would change the
  // text.
  ztest::RunResult r = ztest::run({"/bin/sh", "-c", "printf '%s|' " + remote_line({"a b", "c'd", "$HOME", "`x`"})});
  EXPECT_EQ(r.out, "a b|c'd|$HOME|`x`|");

  // Launcher words: the redirect names the working folder's file.
  REMOTESTART request{};
  request.program = "wirlex";
  request.args = {"-n"};
  request.design = "chip";
  request.output_name = "out_alpha";
  EXPECT_EQ(remote_line(remote_launcher_words(&plain, &request, "/r", "/w")),
            "'/r/bin/kelvor' '-detach' '-redirect' '/w/out_alpha' '-echosub' 'icdir' '/r' 'wirlex' '-n' 'chip'");
  request.output_name.clear();
  request.change_directory = true;
  plain.install_root = const_cast<char *>("/x");
  // Without an output name the -redirect pair is gone, and the change of directory adds -override
  // and iccd /w. The host's own install_root changes only where the launcher is found, /x/bin; the
  // icdir passed on is still /r.
  EXPECT_EQ(remote_line(remote_launcher_words(&plain, &request, "/r", "/w")),
            "'/r/bin/kelvor' '-detach' '-echosub' '-override' 'icdir' '/r' 'iccd' '/w' 'wirlex' '-n' 'chip'");
  plain.install_root = nullptr;

  // Mount points and working folders.
  HOSTREC master{}, other{};
  std::string me = Yhostname();
  // Points into the buffer of `me`, which must outlive each use of the table. The master is the
  // entry that bears this machine's name.
  master.name = me.data();
  master.mount = const_cast<char *>("/net/a");
  // A writable array, because the function trims the trailing slash in place, as the check on
  // other.mount shows.
  char other_mount[] = "/home/shared/";
  other.name = const_cast<char *>("far");
  other.mount = other_mount;
  // Slot 0 is a null filler that the count of 2 leaves out, since hosts are numbered from 1.
  HOSTREC *hosts[] = {nullptr, &other, &master};
  HOSTTABLE table{};
  table.hosts = hosts;
  table.count = 2;
  // The master's mount /net/a is taken off the front of the path and the other host's put there:
  // /net/a/proj/run leaves /proj/run, which gives /home/shared/proj/run.
  EXPECT_EQ(ICremote_adjust_mount_point(&table, &other, other.mount, "/net/a/proj/run"), "/home/shared/proj/run");
  EXPECT_STREQ(other.mount, "/home/shared");
  std::string said = ztest::captured([&] {
    // A path that does not lie under the master's mount comes back unchanged, with a message.
    EXPECT_EQ(ICremote_adjust_mount_point(&table, &other, other.mount, "/other/x"), "/other/x");
  });
  EXPECT_THAT(said, HasSubstr("Master mounting point:/net/a inconsistent with path:/other/x"));
  HOSTREC wd{};
  wd.name = const_cast<char *>("b");
  wd.working_dir = const_cast<char *>("/net/b/proj");
  // The last part of the host's folder, proj, is looked for in the local path, and what follows it
  // there, /run1, is appended to /net/b/proj.
  EXPECT_EQ(ICremote_calc_workingdir(&table, &wd, "/home/x/proj/run1", 1), "/net/b/proj/run1");
  EXPECT_EQ(ICremote_calc_workingdir(&table, &wd, "/home/x/myproj/run1", 1), "/net/b/proj/run1");
  // With no proj in the local path there is nothing to line up. The result is the host's folder
  // without its last part, and a message says so.
  said = ztest::captured([&] { EXPECT_EQ(ICremote_calc_workingdir(&table, &wd, "/home/x/run1", 1), "/net/b"); });
  EXPECT_THAT(said, HasSubstr("Could not calculate directory. Check .host file."));

  // A control character in any word stops the start before the remote
  // shell runs: through a daemon, a terminal or a login shell a newline
  // would end the line early.
  const std::pair<std::vector<std::string>, bool> printable[] = {
      {{"/r/bin/kelvor", "it's $HOME", "`x`"}, true},
      {{"/w/a\nrm -rf x"}, false},
      {{"chip\r"}, false},
      {{"a\tb"}, false},
      {{"a\x15" "b"}, false},
      {{"a\x7f"}, false},
  };
  for (const auto &[words, ok] : printable) {
    said = ztest::captured([&] { EXPECT_EQ(remote_words_printable(words, "far"), ok) << words[0]; });
    // The message must appear exactly when the words are refused, hence the comparison with !ok.
    EXPECT_EQ(said.find("not started on host far: a word of its command holds control character") !=
                  std::string::npos,
              !ok)
        << said;
    // A refusal is one line of output. If the message copied the offending word as it is, the
    // newline in the first refused row would make two.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), ok ? 0 : 1) << said;
  }
  {
    ztest::TempDir dir;
    const std::string shell = dir.file("rsh"), log = dir.file("ran");
    ztest::write_file(shell, "#!/bin/sh\nprintf '%s|' \"$@\" >> " + log + "\n");
    chmod(shell.c_str(), 0755);
    HOSTREC far{};
    far.name = const_cast<char *>("far");
    far.remote_shell = const_cast<char *>(shell.c_str());
    // The refused design has to come first: the log is never removed, so after a successful start
    // its absence could no longer be checked.
    for (const char *design : {"chip\ntouch oops", "chip"}) {
      REMOTESTART start{};
      start.program = "wirlex";
      start.design = design;
      start.local_root = "/r";
      said = ztest::captured([&] { ICremote_sh(nullptr, &far, &start); });
      EXPECT_EQ(ztest::file_exists(log), std::string(design) == "chip") << design << said;
    }
    EXPECT_THAT(ztest::read_file(log), HasSubstr("-n|far|'sh' '-c' "));
  }

  // The number in brackets is passed over in favour of 4711, and a reply that is nothing but a
  // number gives 0, which means no process id.
  const std::pair<const char *, int> replies[] = {{"Job [1] 4711 started", 4711}, {"4711", 0}, {"ok 17", 17}};
  for (auto [reply, pid] : replies) EXPECT_EQ(remote_daemon_pid(reply), pid) << reply;
}

// Expect scripts come only from an absolute path or the user's own folder,
// and only when no one else may write them.
TEST(RemoteStart, ExpectScriptsFromTrustedPlacesOnly) {
  ztest::TempDir dir;
  const char *old_home = getenv("HOME");
  // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
  std::string home = old_home ? old_home : "";
  setenv("HOME", dir.path().c_str(), 1);
  ztest::run({"/bin/mkdir", "-p", dir.file(".zorvex/Expect")});
  ztest::write_file(dir.file(".zorvex/Expect/login.exp"), "# login\n");
  // The mode is set explicitly, since the one a new file gets depends on the umask of whoever runs
  // the test.
  chmod(dir.file(".zorvex/Expect/login.exp").c_str(), 0600);
  ztest::write_file(dir.file("open.exp"), "# login\n");
  chmod(dir.file("open.exp").c_str(), 0666);
  std::string path;
  std::string said = ztest::captured([&] {
    // The folder in the given name is dropped: only login.exp is looked up, below .zorvex/Expect
    // in the home folder.
    EXPECT_EQ(remote_expect_script("sub/login.exp"), dir.file(".zorvex/Expect/login.exp"));
    // This file exists and its path is absolute; mode 0666 alone rules it out. The result is an
    // empty path and the same "not found" message as for a missing file.
    EXPECT_EQ(remote_expect_script(dir.file("open.exp").c_str()), "");
  });
  EXPECT_THAT(said, HasSubstr("expect script:" + dir.file("open.exp") + " not found."));
  setenv("HOME", home.c_str(), 1);
}

// Frames on a socket pair: what the reader takes and what it refuses.
class Frames : public ::testing::Test {
 protected:
  // The test writes to fds[0] and the reader under test reads from fds[1].
  int fds[2];
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  void TearDown() override {
    close(fds[0]);
    close(fds[1]);
  }
  // Sends only the length word, four bytes in network order. It takes a signed value so that a
  // negative length can be sent as well.
  void header(int32_t length) {
    uint32_t be = htonl(static_cast<uint32_t>(length));
    ASSERT_EQ(write(fds[0], &be, 4), 4);
  }
};

TEST_F(Frames, LengthsAndCodes) {
  std::vector<char> buffer(PAR_BUFFER + 1);
  header(8191);
  // Three characters of code and 8188 of filling make 8191 bytes, the longest frame that fits the
  // 8192-byte buffer.
  std::string text = "11 " + std::string(8188, 'x');
  ASSERT_EQ(write(fds[0], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  EXPECT_EQ(fd_read(buffer.data(), PAR_BUFFER, fds[1]), 8191);
  std::string said = ztest::captured([&] {
    // No body follows, so the reader must refuse on the length alone; waiting for the bytes would
    // block the test. It also leaves the stream at a frame boundary for the next header.
    header(8192);
    EXPECT_EQ(fd_read(buffer.data(), PAR_BUFFER, fds[1]), 0);
  });
  EXPECT_THAT(said, HasSubstr("buffer exceeded:8192 buffer:8192"));
  said = ztest::captured([&] {
    header(-5);
    EXPECT_EQ(fd_read(buffer.data(), PAR_BUFFER, fds[1]), 0);
  });
  EXPECT_EQ(said, "");

  struct Case {
    const char *text;
    int role;
    bool taken;
  } cases[] = {
      {"3 2", PAR_PROCESS, true},       {"1 h 1 2 3 4 0", PAR_COLLECTOR, true}, {"1 h 1 2", PAR_COLLECTOR, false},
      {"4 10 20", PAR_PROCESS, false},  {"12", PAR_COLLECTOR, true},            {"5 x", PAR_COLLECTOR, false},
      {"11 puts {a b}", PAR_PROCESS, true}, {"14", PAR_COMPANION, true},        {"", PAR_PROCESS, false},
      {"99", PAR_COLLECTOR, false},
  };
  // The role and the arguments both count. "1 h 1 2 3 4 0" passes for a collector, while "1 h 1 2"
  // is refused for having too few fields. The parser returns 0 for a frame it takes and gives its
  // reason for a refusal in `why`.
  for (const Case &c : cases) {
    PARMSG msg;
    std::string why;
    EXPECT_EQ(parallel_parse_frame(c.text, static_cast<int>(strlen(c.text)), c.role, &msg, &why) == 0, c.taken)
        << c.text << ": " << why;
  }
}

// Builds a payload as it travels, four bytes a word with the high byte first. A negative word goes
// through uint32_t, so -1 becomes four 0xff bytes.
std::vector<unsigned char> big_endian(std::initializer_list<int32_t> words) {
  std::vector<unsigned char> out;
  for (int32_t w : words) {
    uint32_t be = htonl(static_cast<uint32_t>(w));
    auto *p = reinterpret_cast<unsigned char *>(&be);
    out.insert(out.end(), p, p + 4);
  }
  return out;
}

TEST(Payloads, IndicesAndRecordsInRange) {
  std::vector<int> nets;
  std::string why;
  // The limit is 10 and both ends of the range, 1 and 10, are accepted. The loop below tries the
  // values just outside it.
  auto b = big_endian({1, 7, 10});
  EXPECT_EQ(parallel_check_nets(b.data(), static_cast<long>(b.size()), 10, &nets, &why), 0);
  EXPECT_EQ(nets, (std::vector<int>{1, 7, 10}));
  for (int bad : {0, 11, -1}) {
    b = big_endian({1, bad});
    EXPECT_EQ(parallel_check_nets(b.data(), static_cast<long>(b.size()), 10, &nets, &why), 1) << bad;
  }
  EXPECT_EQ(parallel_check_nets(b.data(), 7, 10, &nets, &why), 1) << "not a whole number of indices";

  std::vector<PARROUTE> routes;
  // One route record is six words, 24 bytes: the rectangle, the net, then the kind in the upper 16
  // bits with the layer in the lower. The checks allow 5 nets and 3 layers, so net 3 on layer 2
  // passes.
  auto good = big_endian({0, 0, 10, 20, 3, TD_METAL << 16 | 2});
  EXPECT_EQ(parallel_check_routes(good.data(), 24, 5, 3, &routes, &why), 0);
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0].layer, 2);
  const std::vector<std::vector<unsigned char>> bad = {
      big_endian({0, 0, 10, 20, 6, TD_METAL << 16 | 2}),  // net beyond the design
      big_endian({0, 0, 10, 20, 3, TD_METAL << 16 | 4}),  // layer beyond the technology
      big_endian({0, 0, 0, 20, 3, TD_METAL << 16 | 2}),   // empty rectangle
      big_endian({0, 0, 10, 20, 3, 0x1 << 16 | 2}),       // neither wire nor via
  };
  for (const auto &r : bad) EXPECT_EQ(parallel_check_routes(r.data(), 24, 5, 3, &routes, &why), 1) << why;
  // The same good record one byte short: a length that is no multiple of 24 is refused whatever it
  // holds.
  EXPECT_EQ(parallel_check_routes(good.data(), 23, 5, 3, &routes, &why), 1);

  std::vector<PARINSTANCE> insts;
  // An instance record is three words, and the first packs the orientation into its top byte above
  // the index: (2 << 24) | 1 is instance 1 with orientation 2. The first record is good here, but
  // the bad second one fails the whole payload.
  auto inst = big_endian({(2 << 24) | 1, 100, 200, (0 << 24) | 3, 5, 6});
  EXPECT_EQ(parallel_check_instances(inst.data(), 24, 2, &insts, &why), 1) << "index 3 of 2";
  inst = big_endian({(2 << 24) | 1, 100, 200, (0 << 24) | 2, 5, 6});
  EXPECT_EQ(parallel_check_instances(inst.data(), 24, 2, &insts, &why), 0);
  EXPECT_EQ(insts[0].orient, 2);
}

TEST(Passes, DealingAndFills) {
  // The nets are put in ascending order and then dealt round: with 3 hosts, host 1 gets the 1st,
  // 4th and 7th. Shares are numbered from 1 like the hosts.
  std::vector<std::vector<int>> shares = parallel_deal({7, 1, 3, 2, 5, 4, 6}, 3);
  EXPECT_EQ(shares[1], (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(shares[2], (std::vector<int>{2, 5}));
  EXPECT_EQ(shares[3], (std::vector<int>{3, 6}));
  EXPECT_EQ(4 * shares[1].size(), 12u) << "host 1's message 5 announces 12 bytes";
  // A host with no net still has its share, an empty one, so it can be indexed like the others.
  EXPECT_TRUE(parallel_deal({1}, 3)[3].empty());

  // A record takes 24 bytes and 341 of them, 8184 bytes, are the most that fit one fill. So 400
  // records make 341 and 59 (1416 bytes). Exactly 341 fill the first completely, and only an empty
  // second one shows the end.
  for (auto [count, fills] : {std::pair{400, std::vector<size_t>{8184, 1416}}, {341, {8184, 0}}, {0, {0}}}) {
    std::vector<PARROUTE> routes(static_cast<size_t>(count), PARROUTE{0, 0, 1, 1, 1, TD_METAL, 1});
    size_t next = 0;
    std::vector<size_t> sizes;
    std::vector<unsigned char> bytes;
    bool full;
    do {
      // Returns true when the fill was full and another must follow. `next` carries the position
      // from one call to the next, and the loop tests at its end because even an empty list makes
      // one fill.
      full = exchange_fill(routes, &next, &bytes);
      sizes.push_back(bytes.size());
    } while (full);
    EXPECT_EQ(sizes, fills) << count << " records";
  }
}

TEST(Timers, ReportShowsMeasuredSlotsOnly) {
  // Slot 40 gets a name but is never started, so the report must leave it out.
  timer_init(40, "named   ");
  timer_init(41, "measured");
  timer_start(41);
  timer_stop(41);
  std::string said = ztest::captured([] {
    timer_stop(100);
    timer_stat(12, 34);
  });
  EXPECT_THAT(said, HasSubstr("invalid timer:100"));
  EXPECT_THAT(said, HasSubstr("Type   Number   User    Elapsed Avg  Elapsed Max  Total Elapsed\n" +
                              std::string(63, '-') + "\n"));
  EXPECT_THAT(said, HasSubstr("measured   1 "));
  EXPECT_THAT(said, Not(HasSubstr("named")));
  EXPECT_THAT(said, HasSubstr("Bytes sent:12 received:34.\n"));
}

// The secret: a file of the user's own, mode 0600; the handshake passes
// with it and fails with another.
TEST(Secret, FileModeAndHandshake) {
  ztest::TempDir dir;
  std::string secret, why;
  unsetenv("ICPARALLEL_KEY");
  EXPECT_EQ(parallel_load_secret(&secret, &why), 1);
  EXPECT_THAT(why, HasSubstr("ICPARALLEL_KEY"));
  const std::string key = dir.file("key");
  ztest::write_file(key, "0123456789abcdef-secret\n");
  // Others may read the file with this mode, and that is enough for it to be refused although its
  // content is good.
  chmod(key.c_str(), 0644);
  setenv("ICPARALLEL_KEY", key.c_str(), 1);
  EXPECT_EQ(parallel_load_secret(&secret, &why), 1);
  EXPECT_THAT(why, HasSubstr("mode 0600"));
  chmod(key.c_str(), 0600);
  ASSERT_EQ(parallel_load_secret(&secret, &why), 0) << why;
  // The newline that ends the file is not part of the secret.
  EXPECT_EQ(secret, "0123456789abcdef-secret");
  unsetenv("ICPARALLEL_KEY");

  // RFC 4231, test case 2.
  unsigned char digest[32];
  parallel_hmac("Jefe", "what do ya want for nothing?", digest);
  // Room for 64 digits and the ending null. Each snprintf writes two digits and a null, which the
  // next pair overwrites.
  char hex[65];
  for (int i = 0; i < 32; i++) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  EXPECT_STREQ(hex, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");

  for (auto [theirs, ok] : {std::pair{secret, 0}, {std::string("another-secret-of-16"), 1}}) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // Each side waits for the other's message, so the connector needs a process of its own; one
    // thread doing both would block. The child leaves through _exit so that it does not run on
    // into the rest of the tests.
    pid_t child = fork();
    if (child == 0) {
      parallel_auth_connect(fds[1], theirs, 3000);
      _exit(0);
    }
    EXPECT_EQ(parallel_auth_accept(fds[0], secret), ok);
    waitpid(child, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
  }

  // A process busy routing takes a connection up late: the connector waits
  // for its challenge longer than the acceptor waits for the answer, and
  // gives up when its own limit has passed.
  for (auto [late_ms, limit_ms, ok] : {std::tuple{3500, 20000, 0}, {600, 300, 1}}) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    pid_t child = fork();
    if (child == 0) _exit(parallel_auth_connect(fds[1], secret, limit_ms));
    // The parent drops its copy of the connector's end. Once the child is gone the acceptor then
    // sees a closed connection, which it would not while this copy stayed open.
    close(fds[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(late_ms));
    EXPECT_EQ(parallel_auth_accept(fds[0], secret), ok) << late_ms;
    int status = -1;
    waitpid(child, &status, 0);
    // The child's exit code is the connector's own result, so both ends are checked against the
    // same expected value.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == ok) << late_ms;
    close(fds[0]);
  }
}

}  // namespace

}  // namespace test_parallel_units
