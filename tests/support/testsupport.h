// Shared helpers for the GoogleTest programs: temporary directories and
// running a program as a child with captured output.
#pragma once
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ztest {

// A fresh directory under $TMPDIR, removed with everything in it on scope exit.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct RunResult {
  int status = -1;       // exit code, or -1 when killed by a signal
  int signal = 0;        // the terminating signal, 0 when it exited
  std::string out;       // standard output
  std::string err;       // standard error
};

// Runs argv[0] (a path) with the given arguments.  `env` entries are added to
// (or, with an empty value, removed from) the inherited environment; `cwd` is
// the working directory when not empty; `input` is fed to standard input.
RunResult run(const std::vector<std::string> &argv,
              const std::map<std::string, std::string> &env = {},
              const std::string &cwd = "", const std::string &input = "");

// The socket of the test run's KLayout job server, which run() hands
// `klayout -b -r SCRIPT -rd NAME=VALUE ...` to while it is up.
std::string klayout_jobs();

// The path of an outside program found on PATH, or "" when it is not installed.
inline std::string installed(const std::string &program) {
  RunResult r = run({"/bin/sh", "-c", "command -v " + program});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

#ifdef TEST_PROGS_DIR
// Path of a helper program built from tests/<dir>/progs (each test program
// names its own folder, so this stays out of the shared library).
inline std::string prog(const std::string &name) { return std::string(TEST_PROGS_DIR) + "/" + name; }
#endif

// Everything printed to both standard streams while `f` ran (standard output
// first), less the heap's "Memory status" lines.
std::string captured(const std::function<void()> &f);
// What `f` printed to standard error.
std::string stderr_of(const std::function<void()> &f);

// Even-odd test of a point off the edges of an outline given as 1-based
// vectors x, y of n points (any record with those fields).
template <class Outline>
bool inside_outline(const Outline *o, double px, double py) {
  bool in = false;
  for (int i = 1; i <= o->n; i++) {
    int j = i % o->n + 1;
    if ((o->y[i] > py) != (o->y[j] > py) &&
        px < o->x[i] + (py - o->y[i]) * (o->x[j] - o->x[i]) / (o->y[j] - o->y[i]))
      in = !in;
  }
  return in;
}

std::string read_file(const std::string &path);
// What a writer printed into the stream it was handed.
std::string written(const std::function<void(std::FILE *)> &writer);
void write_file(const std::string &path, const std::string &text);
bool file_exists(const std::string &path);
// Figures by name from the lines "<prefix><name> <value>" of a program's output.
std::map<std::string, double> figures(const std::string &text, const std::string &prefix);

}  // namespace ztest
