// Files with transparent compression, backups, locks, directories and
// times, path resolution and file mappings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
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


// Answers just the exit status, so output is lost. For a pipeline the shell reports the last
// command's status, and for commands joined by semicolons the last one's, which is why a setup
// line ends with the step that writes the file.
int sh(const std::string &command, const std::string &cwd = "") {
  return ztest::run({"/bin/sh", "-c", command}, {}, cwd).status;
}

// fread gives 0 both at the end and on an error, so the text may be cut short. A caller that cares
// must ask ferror before closing, as the damaged-file test does.
std::string slurp(FILE *fp) {
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
  return text;
}

// Runs each test inside a fresh directory, with the compression kind, PATH
// and ICVERSIONCHAR restored afterwards.
class InDir : public testing::Test {
 protected:
  void SetUp() override {
    // Taken before the chdir, since TearDown needs the old directory to go back to. A failed
    // ASSERT here keeps the test body from running in the wrong directory.
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    // Kept as a copy, because a later setenv or unsetenv may change or release the storage that
    // getenv points to.
    if (const char *p = getenv("PATH")) old_path_ = p;
  }
  // Kind, environment and working directory belong to the whole process, so a change left behind
  // would reach the next test. This runs before dir_ is destroyed, so the process is out of the
  // directory by then.
  void TearDown() override {
    Yfile_compress_kind(YFILE_GZIP);
    unsetenv("ICVERSIONCHAR");
    if (old_path_) setenv("PATH", old_path_->c_str(), 1);
    EXPECT_EQ(chdir(old_cwd_), 0);
  }
  std::string at(const std::string &name) const { return dir_.file(name); }

  TempDir dir_;
  char old_cwd_[PATH_MAX];
  std::optional<std::string> old_path_;
};

// ---------------------------------------------------------------------------
// Compressed files

struct ReadCase {
  const char *label;
  const char *setup;  // shell command run in the directory
  // Set before the open. It decides which copy wins when several exist: with x, x.gz and x.Z all
  // present, YFILE_GZIP reads x.gz and YFILE_COMPRESS reads x.Z.
  int kind;
  const char *path;
  const char *expect;
};

// gtest finds this by argument-dependent lookup when it prints a parameter. Without it the struct
// would be shown as raw bytes, which are pointers here and differ between runs.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.label; }

class CompressedRead : public InDir, public testing::WithParamInterface<ReadCase> {};

TEST_P(CompressedRead, ReadsTheRightCopy) {
  const ReadCase &c = GetParam();
  ASSERT_EQ(sh(c.setup, dir_.path()), 0);
  Yfile_compress_kind(c.kind);
  FILE *fp = Yfile_open(c.path, "Zr", YFILE_REPORT);
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(slurp(fp), c.expect);
  EXPECT_EQ(Yfile_close(fp), 0);
}

// The kind is a preference and not a filter: x.gz is still found under YFILE_COMPRESS, and the
// plain file is read if it is alone. A name that already has its suffix is read by that suffix, so
// n.Z works under YFILE_GZIP. Empty compressed text is a good result, with a stream and a zero
// close.
INSTANTIATE_TEST_SUITE_P(
    Files, CompressedRead,
    testing::Values(
        ReadCase{"OnlyGz", "printf 'from gz\\n' | gzip -c > x.gz", YFILE_GZIP, "x", "from gz\n"},
        ReadCase{"OnlyZ", "printf 'from Z\\n' | compress -f -c > x.Z", YFILE_GZIP, "x", "from Z\n"},
        ReadCase{"OnlyPlain", "printf 'plain\\n' > x", YFILE_GZIP, "x", "plain\n"},
        ReadCase{"AllGzipKind",
                 "printf 'plain\\n' > x; printf 'from gz\\n' | gzip -c > x.gz; printf 'from Z\\n' | compress -f -c > x.Z",
                 YFILE_GZIP, "x", "from gz\n"},
        ReadCase{"AllCompressKind",
                 "printf 'plain\\n' > x; printf 'from gz\\n' | gzip -c > x.gz; printf 'from Z\\n' | compress -f -c > x.Z",
                 YFILE_COMPRESS, "x", "from Z\n"},
        ReadCase{"OtherSuffixTried", "printf 'from gz\\n' | gzip -c > x.gz", YFILE_COMPRESS, "x", "from gz\n"},
        ReadCase{"SuffixGivenGz", "printf 'named\\n' | gzip -c > n.gz", YFILE_GZIP, "n.gz", "named\n"},
        ReadCase{"SuffixGivenZ", "printf 'named\\n' | compress -f -c > n.Z", YFILE_GZIP, "n.Z", "named\n"},
        ReadCase{"EmptyGz", "printf '' | gzip -c > x.gz", YFILE_GZIP, "x", ""}),
    [](const auto &info) { return std::string(info.param.label); });

class CompressedWrite : public InDir, public testing::WithParamInterface<int> {};

TEST_P(CompressedWrite, WritesWhatTheToolsRead) {
  const int kind = GetParam();
  Yfile_compress_kind(kind);
  std::string text;
  // Gives 2488890 bytes: 20 fixed bytes on each of 100000 lines plus 488890 digits. That is far
  // more than a stdio buffer holds, so a writer that lost a later block or the final flush would
  // fail the comparison.
  for (int i = 0; i < 100000; ++i) text += "line " + std::to_string(i) + " of the design\n";
  FILE *fp = Yfile_open("x", "Zw", YFILE_REPORT);
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(fwrite(text.data(), 1, text.size(), fp), text.size());
  // The file is complete once the stream is closed.
  ASSERT_EQ(Yfile_close(fp), 0);
  const std::string file = kind == YFILE_COMPRESS ? "x.Z" : "x.gz";
  // The text must go to the suffixed file alone. A plain x beside it would be a second copy under
  // the same name.
  EXPECT_FALSE(ztest::file_exists(at("x")));
  // The gzip format stores a checksum and a length that gzip -t verifies. The compress format has
  // neither, so that kind relies on the comparison below.
  if (kind == YFILE_GZIP) {
    EXPECT_EQ(sh("gzip -t x.gz", dir_.path()), 0);
  }
  // Unpacked by an outside tool first, because reading back through Yfile_open alone could hide a
  // mistake shared by the writer and the reader.
  auto unpacked = ztest::run({"/bin/sh", "-c", "zcat " + file}, {}, dir_.path());
  EXPECT_EQ(unpacked.status, 0);
  EXPECT_EQ(unpacked.out, text);
  fp = Yfile_open("x", "Zr", YFILE_REPORT);
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(slurp(fp), text);
  EXPECT_EQ(Yfile_close(fp), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, CompressedWrite, testing::Values(YFILE_GZIP, YFILE_COMPRESS),
                         [](const auto &info) { return info.param == YFILE_GZIP ? "Gzip" : "Compress"; });

struct BadCase {
  const char *label;
  const char *setup;
  const char *message;
};

class BrokenCompressed : public InDir, public testing::WithParamInterface<BadCase> {};

// A damaged file is an error, never a short or empty text reported as good.
TEST_P(BrokenCompressed, ReadFailsAndCloseSaysSo) {
  const BadCase &c = GetParam();
  ASSERT_EQ(sh(c.setup, dir_.path()), 0);
  // Both results live outside the lambda because a failed ASSERT inside it leaves just the lambda.
  // Their starting values make the checks below fail if the open gave no stream.
  int close_rc = 0;
  bool stream_error = false;
  std::string out = captured([&] {
    FILE *fp = Yfile_open("x", "Zr", YFILE_REPORT);
    ASSERT_NE(fp, nullptr);
    slurp(fp);
    // Must be read before Yfile_close, after which the stream may not be touched.
    stream_error = ferror(fp);
    close_rc = Yfile_close(fp);
  });
  EXPECT_TRUE(stream_error);
  EXPECT_NE(close_rc, 0);
  EXPECT_NE(out.find(c.message), std::string::npos) << out;
  // Looks for the dot too, so the message has to name the compressed file, x.gz or x.Z, and not
  // just the x that was asked for.
  EXPECT_NE(out.find("x."), std::string::npos) << out;
}

// CorruptGzip keeps the length of the file: 40 good bytes, 16 bytes of X, then the rest from byte
// 56, since 40 + 16 = 56. The damage therefore lies inside the data and cannot be noticed as a
// short file.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenCompressed,
    testing::Values(BadCase{"NotGzip", "printf 'no gzip data here' > x.gz", "not in gzip format"},
                    BadCase{"TruncatedGzip", "seq 1 100000 | gzip -c | head -c 2000 > x.gz", "unexpected end of file"},
                    BadCase{"CorruptGzip", "seq 1 1000 | gzip -c > y; dd if=y bs=1 count=40 2>/dev/null > x.gz; "
                                           "printf 'XXXXXXXXXXXXXXXX' >> x.gz; dd if=y bs=1 skip=56 2>/dev/null >> x.gz",
                            "decompression of"},
                    BadCase{"NotCompress", "printf 'garbage' > x.Z", "exit status"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(InDir, MissingToolIsAnError) {
  ASSERT_EQ(sh("printf 'z\\n' | compress -f -c > x.Z", dir_.path()), 0);
  ASSERT_EQ(mkdir(at("empty").c_str(), 0755), 0);
  // Changed after the setup command, which needs PATH to find compress. The directory is empty, so
  // x.Z exists but the tool that unpacks it cannot be started.
  setenv("PATH", at("empty").c_str(), 1);
  // Starts as a non-null value that is never used as a stream, so the null checked below can come
  // only from the call.
  FILE *fp = reinterpret_cast<FILE *>(1);
  std::string out = captured([&] { fp = Yfile_open("x", "Zr", YFILE_REPORT); });
  EXPECT_EQ(fp, nullptr);
  EXPECT_NE(out.find("can not execlp decompression tool"), std::string::npos) << out;
  EXPECT_NE(out.find("could not open pipe for file"), std::string::npos) << out;
  // Without flags the plain file is tried, and there is none.
  captured([&] { fp = Yfile_open("x", "Zr", 0); });
  EXPECT_EQ(fp, nullptr);
  Yfile_compress_kind(YFILE_COMPRESS);
  out = captured([&] { fp = Yfile_open("w", "Zw", YFILE_REPORT); });
  EXPECT_EQ(fp, nullptr);
  EXPECT_NE(out.find("can not execlp, pid="), std::string::npos) << out;
}

TEST_F(InDir, EarlyCloseOfCompressReaderIsNoFailure) {
  // The numbers make 1988895 bytes of text, more than a pipe normally holds. The tool is thus
  // still writing when the reader closes after one line, and its broken pipe must not count as a
  // failed read.
  ASSERT_EQ(sh("seq 1 300000 | compress -f -c > x.Z", dir_.path()), 0);
  std::string out = captured([&] {
    FILE *fp = Yfile_open("x", "Zr", YFILE_REPORT);
    ASSERT_NE(fp, nullptr);
    char line[64];
    ASSERT_NE(fgets(line, sizeof line, fp), nullptr);
    EXPECT_STREQ(line, "1\n");
    EXPECT_EQ(Yfile_close(fp), 0);
  });
  EXPECT_EQ(out, "");
  // The tool was waited for: no child is left behind.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(InDir, OpenFlagsAndModes) {
  FILE *fp = reinterpret_cast<FILE *>(1);
  // With flags 0 a missing file is a quiet null, so callers can probe for a file. The same open
  // with YFILE_REPORT prints the name and the system's reason.
  EXPECT_EQ(captured([&] { fp = Yfile_open("missing", "r", 0); }), "");
  EXPECT_EQ(fp, nullptr);
  std::string out = captured([&] { fp = Yfile_open("missing", "r", YFILE_REPORT); });
  EXPECT_EQ(fp, nullptr);
  EXPECT_NE(out.find("could not open file missing for reading."), std::string::npos) << out;
  EXPECT_NE(out.find("No such file or directory"), std::string::npos) << out;
  out = captured([&] { fp = Yfile_open("nodir/f", "w", YFILE_REPORT); });
  EXPECT_NE(out.find("for writing."), std::string::npos) << out;
  // The cause printed is the open's own, not one left by making the path absolute for the message.
  ASSERT_EQ(mkdir("adir", 0755), 0);
  out = captured([&] { fp = Yfile_open("adir", "w", YFILE_REPORT); });
  EXPECT_EQ(fp, nullptr);
  EXPECT_NE(out.find(strerror(EISDIR)), std::string::npos) << out;
  // The leading Z is taken off before the mode is judged, so the message names just the a.
  out = captured([&] { fp = Yfile_open("x", "Za", YFILE_REPORT); });
  EXPECT_EQ(fp, nullptr);
  EXPECT_NE(out.find("unsupported readwrite option:a"), std::string::npos) << out;
  // Reported although the flags are 0: an unknown mode is not treated like a missing file.
  out = captured([&] { fp = Ztwopen("x", "a", 0); });
  EXPECT_EQ(fp, nullptr);
  EXPECT_NE(out.find("a not implemented"), std::string::npos) << out;
}

struct FatalCase {
  const char *which;
  const char *argument;
  const char *message;
};

class FatalFlag : public InDir, public testing::WithParamInterface<FatalCase> {};

TEST_P(FatalFlag, ReportsAndEnds) {
  const FatalCase &c = GetParam();
  // Run as a separate program because the expected outcome is the end of the whole process with
  // status 1, which would take the test runner with it.
  auto r = ztest::run({ztest::prog("sys_fatal"), c.which, c.argument}, {}, dir_.path());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.out.find("returned"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FatalFlag,
    testing::Values(FatalCase{"open", "missing", "could not open file missing for reading."},
                    FatalCase{"open-write", "nodir/f", "for writing."},
                    FatalCase{"zopen", "missing", "could not open file missing for reading."},
                    FatalCase{"bogus", "x", "bogus readwrite string."},
                    FatalCase{"zoption", "x", "unsupported readwrite option:q"},
                    FatalCase{"mmap", "missing", "could not open file for mapping:missing."}),
    [](const auto &info) {
      // gtest allows only letters, digits and underscores in these names, so open-write becomes
      // open_write.
      std::string s = info.param.which;
      for (char &ch : s)
        if (ch == '-') ch = '_';
      return s;
    });

// ---------------------------------------------------------------------------
// Backups

struct BackupCase {
  const char *label;
  std::vector<std::string> files;
  const char *version_char;  // null: unset
  const char *moved;         // expected source moved away, null: nothing moved
  const char *expect;        // expected new name
};

class Backup : public InDir, public testing::WithParamInterface<BackupCase> {};

TEST_P(Backup, MovesToFirstFreeNumber) {
  const BackupCase &c = GetParam();
  // Each file holds its own name, so the content of the new file tells which source was moved: x:3
  // must hold x, not x:2.
  for (const auto &f : c.files) write_file(at(f), f + "\n");
  if (c.version_char) setenv("ICVERSIONCHAR", c.version_char, 1);
  char buffer[256] = "";
  char *answer = Yfile_backup("x", buffer, sizeof buffer);
  if (!c.expect) {
    EXPECT_EQ(answer, nullptr);
    return;
  }
  ASSERT_EQ(answer, buffer);
  EXPECT_STREQ(buffer, c.expect);
  EXPECT_FALSE(ztest::file_exists(at(c.moved)));
  EXPECT_EQ(read_file(at(c.expect)), std::string(c.moved) + "\n");
}

// The first free number is taken, not the highest plus one: with x and x:2 present the answer is
// x:1. A higher number therefore does not prove a newer backup. When just x.gz exists it is moved
// with its suffix kept before the number, as x.gz:1.
INSTANTIATE_TEST_SUITE_P(
    Files, Backup,
    testing::Values(BackupCase{"First", {"x"}, nullptr, "x", "x:1"},
                    BackupCase{"AfterTwo", {"x", "x:1", "x:2"}, nullptr, "x", "x:3"},
                    BackupCase{"GapIsFree", {"x", "x:2"}, nullptr, "x", "x:1"},
                    BackupCase{"VersionChar", {"x", "x:1"}, "#", "x", "x#1"},
                    BackupCase{"CompressedCopy", {"x.gz"}, nullptr, "x.gz", "x.gz:1"},
                    BackupCase{"Nothing", {}, nullptr, nullptr, nullptr}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(InDir, BackupWithoutBufferAnswersThePath) {
  write_file(at("x"), "1");
  const char *path = "x";
  // Compares addresses, not text. Without a buffer the caller gets its own pointer back and does
  // not learn the new name, though the file has still been moved.
  EXPECT_EQ(Yfile_backup(path, nullptr, 0), path);
  EXPECT_TRUE(ztest::file_exists(at("x:1")));
}

// ---------------------------------------------------------------------------
// Locks

class Locks : public InDir {
 protected:
  // Starts sys_lock on the file and waits until it holds the lock.
  void hold(const std::vector<std::string> &args) {
    std::vector<std::string> words = {ztest::prog("sys_lock")};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // The pointers lead into the strings of words, so words must not grow or go away until the
    // program has been started. The null entry added next marks the end of the list, as exec
    // requires.
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    out_ = _Yexec_pipe(argv.data(), YEXEC_STDOUT | YEXEC_STDIN, &pid_, &in_);
    ASSERT_NE(out_, nullptr);
    ASSERT_NE(in_, nullptr);
    char line[32] = "";
    // Blocks until the other process says it has the lock. Without this wait the test could look
    // at the file before it is locked.
    ASSERT_NE(fgets(line, sizeof line, out_), nullptr);
    ASSERT_STREQ(line, "locked\n");
  }
  // Closes the holder's input first, so that it sees the end of input, and then waits for it.
  // After this the lock is gone and no child remains; the tests rely on both before they look at
  // the file again.
  void release() {
    fclose(in_);
    fclose(out_);
    int status = -1;
    EXPECT_EQ(Ywaitpid(pid_, &status, 0), pid_);
    EXPECT_EQ(status, 0);
  }
  int pid_ = -1;
  FILE *out_ = nullptr, *in_ = nullptr;
};

TEST_F(Locks, WriteLockIsSeenAndKeepsTheHoldersData) {
  const std::string file = at("flow.lock");
  hold({file});
  // The answer for a write-locked file is the holder's process id, so it must match the child
  // started by hold. An unlocked file gives 0, as checked after the release.
  EXPECT_EQ(Yfile_test_lock(file.c_str()), pid_);
  for (const char *which : {"lock", "readlock"}) {
    auto r = ztest::run({ztest::prog("sys_fatal"), which, file});
    EXPECT_EQ(r.status, 1) << which;
    EXPECT_NE((r.out + r.err).find("could not lock file"), std::string::npos) << r.out << r.err;
  }
  // The failed attempts did not cut the holder's file.
  EXPECT_EQ(read_file(file), "holder data\n");
  release();
  EXPECT_EQ(Yfile_test_lock(file.c_str()), 0);
  // Once the lock is ours, the file is truncated.
  FILE *fp = Yfile_create_lock(file.c_str(), 0);
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(Yfile_size(file.c_str()), 0);
  fclose(fp);
}

TEST_F(Locks, ReadLocksShare) {
  const std::string file = at("shared.lock");
  write_file(file, "keep\n");
  hold({file, "r"});
  // A read lock is not reported, so 0 means that no write lock is held, not that nobody uses the
  // file. A missing file gives 0 as well.
  EXPECT_EQ(Yfile_test_lock(file.c_str()), 0);
  auto r = ztest::run({ztest::prog("sys_fatal"), "readlock", file});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  release();
  EXPECT_EQ(read_file(file), "keep\n");
  EXPECT_EQ(Yfile_test_lock(at("none").c_str()), 0);
}

TEST_F(InDir, CreateLockMakesMissingFile) {
  FILE *fp = Yfile_create_lock("new.lock", 0);
  ASSERT_NE(fp, nullptr);
  EXPECT_TRUE(ztest::file_exists(at("new.lock")));
  fclose(fp);
}

// ---------------------------------------------------------------------------
// Tests, links, directories and times

TEST_F(InDir, ExistenceSizeAndAccess) {
  write_file(at("f"), "12345");
  // Sets the mode bits whatever the umask is, so the answers of Yfile_access below do not depend
  // on the environment.
  ASSERT_EQ(chmod(at("f").c_str(), 0644), 0);
  ASSERT_EQ(symlink("nowhere", at("dangling").c_str()), 0);
  EXPECT_EQ(YfileExists(nullptr), 0);
  EXPECT_EQ(YfileExists("f"), 1);
  // The existence test follows the link and finds no target, while Yfile_lexists looks at the link
  // itself and answers 1.
  EXPECT_EQ(YfileExists("dangling"), 0);
  EXPECT_EQ(Yfile_lexists("dangling"), 1);
  EXPECT_EQ(Yfile_is_link("dangling"), 1);
  EXPECT_EQ(Yfile_is_link("f"), 0);
  EXPECT_EQ(YdirectoryExists("."), 1);
  EXPECT_EQ(YdirectoryExists("f"), 0);
  EXPECT_EQ(Yfile_size("f"), 5);
  EXPECT_EQ(Yfile_size("missing"), -1);
  EXPECT_EQ(Yfile_size(nullptr), -1);
  EXPECT_EQ(Yfile_access("f", 1), 0);
  EXPECT_NE(Yfile_access("f", 4), 0);
  EXPECT_NE(Yfile_access("missing", 1), 0);
  write_file(at("g.Z"), "");
  // The lookup covers the other kind's suffix too: g.Z is found under the gzip kind here, and h.gz
  // under the compress kind below.
  EXPECT_EQ(Yfile_Z_exists("g"), 1);
  write_file(at("h.gz"), "");
  Yfile_compress_kind(YFILE_COMPRESS);
  EXPECT_EQ(Yfile_Z_exists("h"), 1);
  EXPECT_EQ(Yfile_Z_exists("none"), 0);
  EXPECT_EQ(std::string(Yfile_msg_path("f")), dir_.path() + "/f");
  EXPECT_STREQ(Yfile_msg_path("missing"), "missing");
}

TEST_F(InDir, LinksAndDeletes) {
  EXPECT_EQ(Yfile_symlink("target", "l"), 0);
  EXPECT_STREQ(Yfile_slink("l"), "target");
  char *answer = reinterpret_cast<char *>(1);
  std::string out = captured([&] { answer = Yfile_slink("missing"); });
  EXPECT_EQ(answer, nullptr);
  EXPECT_NE(out.find("readlink failure:missing"), std::string::npos) << out;
  out = captured([&] { EXPECT_NE(Yfile_symlink("target", "l"), 0); });
  EXPECT_NE(out.find("symlink failure:l"), std::string::npos) << out;
  EXPECT_EQ(Yfile_delete("l"), 0);
  out = captured([&] { EXPECT_NE(Yfile_delete("l"), 0); });
  EXPECT_NE(out.find("Problem deleting file"), std::string::npos) << out;
}

TEST_F(InDir, EnumerateDirectory) {
  ASSERT_EQ(mkdir(at("d").c_str(), 0755), 0);
  write_file(at("d/a"), "");
  write_file(at("d/b"), "");
  std::set<std::string> seen;
  // A lambda without captures can be passed as a plain function pointer, so the set travels
  // through the data argument. The dot entries are handed on too, and a callback that wants real
  // entries must skip them.
  auto collect = [](const char *dir, const char *entry, void *data) {
    EXPECT_STREQ(dir, "d");
    static_cast<std::set<std::string> *>(data)->insert(entry);
  };
  EXPECT_EQ(Yfile_enumerate_dir("d", collect, &seen), 0);
  EXPECT_EQ(seen, (std::set<std::string>{".", "..", "a", "b"}));
  EXPECT_EQ(Yfile_enumerate_dir("missing", collect, &seen), 1);
}

TEST_F(InDir, FileTimesFollowOrNot) {
  write_file(at("f"), "");
  ASSERT_EQ(symlink("f", at("l").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", at("dangling").c_str()), 0);
  // utimensat takes the access time first and the modification time second. Selector 1 therefore
  // answers 1000 and selector 3 answers 2000 for f. The link has its own pair, so 4000 shows that
  // the link was asked and 2000 that it was followed.
  struct timespec file_times[2] = {{1000, 0}, {2000, 0}};
  struct timespec link_times[2] = {{3000, 0}, {4000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "f", file_times, 0), 0);
  // Without AT_SYMLINK_NOFOLLOW this would overwrite the times of f, and the same call on the
  // dangling link would fail for lack of a target.
  ASSERT_EQ(utimensat(AT_FDCWD, "l", link_times, AT_SYMLINK_NOFOLLOW), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, "dangling", link_times, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_EQ(Yfiletime("f", 1, 1), 1000);
  EXPECT_EQ(Yfiletime("f", 3, 1), 2000);
  EXPECT_EQ(Yfiletime("l", 3, 1), 2000);
  EXPECT_EQ(Yfiletime("l", 3, 0), 4000);
  EXPECT_EQ(Yfiletime("dangling", 3, 1), 4000);  // stat fails, lstat answers
  EXPECT_GT(Yfiletime("f", 2, 1), 2000);         // the change time is now
  EXPECT_EQ(Yfiletime(nullptr, 3, 1), -1);
  long missing = 0;
  std::string out = captured([&] { missing = Yfiletime("missing", 3, 1); });
  EXPECT_EQ(missing, -1);
  EXPECT_NE(out.find("stat error for filename:missing"), std::string::npos) << out;
  EXPECT_GE(Yfiletime_dir("."), Yfiletime("f", 2, 1));
  // A missing directory gives 0 where a missing file gives -1, so callers cannot share one failure
  // test.
  EXPECT_EQ(Yfiletime_dir("missing"), 0);
}

TEST_F(InDir, EchoAndOpenFileLimit) {
  // The 3000-character line would show a copy that cuts long lines or adds a newline between the
  // pieces it reads.
  write_file(at("in"), std::string(3000, 'a') + "\nshort\n");
  FILE *in = Yfile_open("in", "r", YFILE_REPORT);
  FILE *out = Yfile_open("out", "w", YFILE_REPORT);
  ASSERT_TRUE(in && out);
  Yfile_echo(in, out);
  fclose(in);
  fclose(out);
  EXPECT_EQ(read_file(at("out")), read_file(at("in")));
  struct rlimit rl;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
  long hard = 0;
  EXPECT_EQ(Yfile_max_open_files(&hard, 0), (long)rl.rlim_cur);
  EXPECT_EQ(hard, (long)rl.rlim_max);
}

// ---------------------------------------------------------------------------
// Paths

struct RelativeCase {
  const char *base;
  const char *path;
  const char *expect;  // null: no answer
};

// The base counts as a directory, and each leading .. removes one part: /a/b with ../../x gives
// /x. Going above the root gives null, and so does using up a relative base, as a/b with ../../x.
// The .hidden case shows that a leading dot alone is not a step.
TEST(Path, RelativeResolution) {
  const RelativeCase cases[] = {
      {"/a/b", "./x", "/a/b/x"},     {"/a/b", "../x", "/a/x"},    {"/a/b/", "./../x", "/a/x"},
      {"/a/b", "../../x", "/x"},     {"/a", "../../x", nullptr},  {"/", "../x", nullptr},
      {"a/b", "../../x", nullptr},   {"a/b", "../x", "a/x"},      {"/a/b", "..", "/a"},
      {"/a/b", ".", "/a/b"},         {"/a/b", ".hidden", "/a/b/.hidden"},
  };
  for (const auto &c : cases) {
    char *r = Ypath_relative(c.base, c.path);
    if (c.expect) {
      ASSERT_NE(r, nullptr) << c.base << " " << c.path;
      EXPECT_STREQ(r, c.expect) << c.base << " " << c.path;
    } else {
      // The streamed r is evaluated only when the check fails, and then it is not null.
      EXPECT_EQ(r, nullptr) << c.base << " " << c.path << " -> " << r;
    }
    Ymalloc_free(r);
  }
}

TEST_F(InDir, AbsolutePaths) {
  ASSERT_EQ(mkdir(at("sub").c_str(), 0755), 0);
  write_file(at("sub/f"), "");
  const std::string here = dir_.path();
  const std::string parent = here.substr(0, here.rfind('/'));
  struct passwd *me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  struct passwd *root = getpwnam("root");
  ASSERT_NE(root, nullptr);
  const std::string root_home = root->pw_dir;
  struct Case {
    const char *path;
    int is_file;
    std::string expect;
  } cases[] = {
      {"sub/f", 1, here + "/sub/f"},
      {"./sub/f", 1, here + "/sub/f"},
      {"../x", 1, parent + "/x"},
      {"/etc", 0, "/etc"},
      {"~/x", 1, std::string(me->pw_dir) + "/x"},
      {"~root/x", 1, root_home + "/x"},
      {"~root", 0, root_home},
      {"~nosuchuser/x", 1, "nosuchuser/x"},
  };
  // With no search path the names must resolve against the working directory or a home directory.
  // Otherwise a program of the same name found in PATH could change the answer.
  unsetenv("PATH");
  for (const auto &c : cases) EXPECT_EQ(std::string(Ypath_abs(c.path, c.is_file)), c.expect) << c.path;
}

TEST_F(InDir, SearchPathFindsProgramsOnly) {
  ASSERT_EQ(mkdir(at("bin").c_str(), 0755), 0);
  write_file(at("bin/tool"), "#!/bin/sh\n");
  ASSERT_EQ(chmod(at("bin/tool").c_str(), 0755), 0);
  write_file(at("bin/data"), "not a program");
  // The first entry does not exist, so the search has to pass over it and go on to bin.
  setenv("PATH", ("/nonexistent:" + at("bin")).c_str(), 1);
  // Just the last part of the name is searched for: some/where does not exist, yet bin/tool is
  // found. When the search finds no program, as for data, the answer is the name under the working
  // directory even though no such file is there.
  EXPECT_EQ(std::string(Ypath_abs("some/where/tool", 1)), at("bin/tool"));
  EXPECT_EQ(std::string(Ypath_abs("data", 1)), at("data"));
  // A directory asked for as a file is not there.
  EXPECT_EQ(std::string(Ypath_abs("bin", 1)), at("bin"));
  EXPECT_EQ(std::string(Ypath_abs("bin", 0)), at("bin"));
}

TEST_F(InDir, AdjustFileNameLooksUpward) {
  ASSERT_EQ(sh("mkdir -p a/b/c && echo x > a/up2 && echo y | gzip -c > a/b/zipped.gz", dir_.path()), 0);
  // Starting in a/b/c, up2 lies two levels above and zipped one. Limit 2 finds ../../up2 and limit
  // 1 gives null. For zipped just the .gz copy exists, and the answer leaves the suffix off. Names
  // starting with / or ~ come back unchanged, without a check that they exist.
  ASSERT_EQ(chdir(at("a/b/c").c_str()), 0);
  struct Case {
    const char *name;
    int levels;
    const char *expect;
  } cases[] = {
      {"up2", 2, "../../up2"}, {"up2", 1, nullptr},       {"zipped", 1, "../zipped"},
      {"none", 5, nullptr},    {"/abs/name", 0, "/abs/name"}, {"~/name", 0, "~/name"},
  };
  for (const auto &c : cases) {
    char *r = Ypath_adjust_file_name(c.name, c.levels);
    if (c.expect) {
      ASSERT_NE(r, nullptr) << c.name;
      EXPECT_STREQ(r, c.expect);
    } else {
      EXPECT_EQ(r, nullptr) << c.name;
    }
    Ymalloc_free(r);
  }
}

TEST_F(InDir, FullPath) {
  char buffer[PATH_MAX];
  char abs[] = "/x/y";
  // An absolute name comes back as the same pointer and not in the buffer, so callers must use the
  // answer and not assume that the buffer was filled.
  EXPECT_EQ(Ypath_full(abs, buffer), abs);
  char rel[] = "f";
  EXPECT_EQ(Ypath_full(rel, buffer), buffer);
  EXPECT_EQ(std::string(buffer), at("f"));
  char *heap = static_cast<char *>(Ymalloc_malloc(2));
  heap[0] = 'g';
  heap[1] = '\0';
  char *full = Ypath_full(heap, nullptr);
  EXPECT_EQ(std::string(full), at("g"));
  Ymalloc_free(full);
  EXPECT_STREQ(Ypath_home("nosuchuser"), "nosuchuser");
}

// ---------------------------------------------------------------------------
// Mappings

std::vector<std::string> mapped_lines(const std::string &path) {
  std::vector<std::string> lines;
  YMMAP *map = Ymmap_open(path.c_str(), "r", YFILE_REPORT);
  // A marker line instead of an empty list, so a failed mapping cannot pass for a file without
  // lines.
  if (!map) return {"<no map>"};
  YMMAP_GETS *it = Ymmap_gets_init(map);
  while (char *line = Ymmap_gets(it)) lines.push_back(line);
  // The iterator walks the map, so it is released first. The lines were copied into strings and
  // outlive both.
  Ymmap_gets_free(it);
  Ymmap_close(map);
  return lines;
}

TEST_F(InDir, MappedLines) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char *text;
    Lines expect;
  } cases[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\nb", {"a", "b"}},  // the last line keeps its place without a newline
      {"\n", {""}},
      {"only", {"only"}},
  };
  for (const auto &c : cases) {
    write_file(at("m"), c.text);
    EXPECT_EQ(mapped_lines(at("m")), c.expect) << c.text;
  }
}

TEST_F(InDir, NextLineWalk) {
  write_file(at("m"), "ab\n\ncde\ntail");
  YMMAP *map = Ymmap_open("m", "r", YFILE_REPORT);
  ASSERT_NE(map, nullptr);
  // The text is 3 + 1 + 4 + 4 = 12 bytes: two letters, an empty line, three letters, and a tail
  // without a newline. The walk yields 2, 0 and 3, then null at the tail.
  EXPECT_EQ(map->length, 12);
  EXPECT_EQ(map->fd, -1);
  std::vector<long> lengths;
  char *p = map->addr;
  long n = -1;
  while ((p = Ymmap_next_line(p, map->addr, map->length, &n))) lengths.push_back(n);
  EXPECT_EQ(lengths, (std::vector<long>{2, 0, 3}));
  EXPECT_EQ(n, 0);  // the tail has no newline
  write_file(at("t"), "x\n");
  YMMAP *t = Ymmap_open("t", "r", 0);
  n = -1;
  // Null can still come with a length: here the line x was complete but nothing follows it. A loop
  // that tests just the pointer misses such a last line, so the length has to be looked at after
  // the loop.
  EXPECT_EQ(Ymmap_next_line(t->addr, t->addr, t->length, &n), nullptr);  // the last line ends the buffer
  EXPECT_EQ(n, 1);
  Ymmap_close(t);
  Ymmap_close(map);
  Ymmap_close(nullptr);
}

TEST_F(InDir, MappingFailuresAndWritableMaps) {
  write_file(at("empty"), "");
  YMMAP *map = reinterpret_cast<YMMAP *>(1);
  // mmap refuses a length of zero, so an empty file gives null like a missing one, and quietly
  // unless YFILE_REPORT is set.
  EXPECT_EQ(captured([&] { map = Ymmap_open("empty", "r", 0); }), "");
  EXPECT_EQ(map, nullptr);
  std::string out = captured([&] { map = Ymmap_open("empty", "r", YFILE_REPORT); });
  EXPECT_EQ(map, nullptr);
  EXPECT_NE(out.find("Failed to map file:"), std::string::npos) << out;
  out = captured([&] { map = Ymmap_open("missing", "r", YFILE_REPORT); });
  EXPECT_EQ(map, nullptr);
  EXPECT_NE(out.find("could not open file for mapping:missing."), std::string::npos) << out;
  write_file(at("rw"), "hello\n");
  // Mode a maps the file for writing and keeps its descriptor open, unlike the read mapping above
  // with fd -1. The changed byte reaches the file itself, whose length stays the same.
  map = Ymmap_open("rw", "a", YFILE_REPORT);
  ASSERT_NE(map, nullptr);
  EXPECT_GE(map->fd, 0);
  map->addr[0] = 'j';
  Ymmap_close(map);
  EXPECT_EQ(read_file(at("rw")), "jello\n");
}

}  // namespace
