// Several runs of the tests' KLayout scripts in one KLayout process.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "testsupport.h"

namespace ztest {

// One run of a KLayout script of the tests: what `klayout -b -r script -rd
// name=value ...` runs.
struct KlayoutRun {
  std::string script;                                      // a .rb, .drc or .py file
  std::vector<std::pair<std::string, std::string>> vars;  // the -rd variables
};
// The runs in one KLayout process (two when Ruby and Python scripts are
// mixed), through klayout_batch.rb and klayout_batch.py of the folder
// `tools`, in `cwd` when not empty: each run's output and exit status as if
// KLayout had run it alone.  KLayout's start-up takes more time than
// judging a small file, so a test with several files to judge queues them.
std::vector<RunResult> klayout_runs(const std::string &klayout, const std::string &tools,
                                    const std::vector<KlayoutRun> &runs, const std::string &cwd = "");

}  // namespace ztest
