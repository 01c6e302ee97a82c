// The generated maze design (tests/tools/maze_fixture.py), made once per
// set of options.  The generator is seeded: what it writes depends on its
// options and its own text alone.  Each test runs in a process of its own,
// so the tests of a suite would make the same design again and again; the
// designs are kept in a folder of the build instead and copied.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testsupport.h"

namespace ztest {

inline std::string maze_generator() { return std::string(TEST_SOURCE_DIR) + "/tools/maze_fixture.py"; }

// Writes the design with the generator's options into `dir` (as d.*);
// the generator's run when it made the design, else a status 0 (1, and
// what failed, when a file could not be copied).
inline RunResult maze_design(const std::string &dir, const std::vector<std::string> &options = {}) {
  namespace fs = std::filesystem;
  std::string key = read_file(maze_generator());
  for (const std::string &o : options) key += '\n' + o;
  const fs::path kept = fs::path(TEST_PROGS_DIR) / "../maze_designs" / std::to_string(std::hash<std::string>{}(key));
  RunResult made;
  made.status = 0;
  std::error_code ec;
  if (!fs::exists(kept / "done")) {
    // Made beside the kept folder and renamed into place whole, so that
    // tests running at once never read half a design.
    fs::create_directories(kept.parent_path(), ec);
    const fs::path making = kept.string() + ".making." + std::to_string(getpid());
    fs::remove_all(making, ec);
    fs::create_directories(making, ec);
    std::vector<std::string> argv = {"/usr/bin/env", "python3", maze_generator(), making.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    made = run(argv);
    if (made.status != 0) {
      fs::remove_all(making, ec);
      return made;
    }
    write_file((making / "done").string(), "");
    fs::rename(making, kept, ec);
    if (ec) fs::remove_all(making, ec);  // another test kept it first
  }
  for (const fs::directory_entry &e : fs::directory_iterator(kept, ec)) {
    if (e.path().filename() == "done") continue;
    if (!fs::copy_file(e.path(), fs::path(dir) / e.path().filename(), fs::copy_options::overwrite_existing, ec)) {
      made.status = 1;
      made.err += "could not copy " + e.path().string() + " to " + dir + ": " + ec.message() + "\n";
    }
  }
  return made;
}

}  // namespace ztest
