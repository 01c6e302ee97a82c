// Several runs of the tests' KLayout scripts.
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
// Each run's output and exit status, run by `klayout` in `cwd` when not
// empty.  In a test run they are jobs of its KLayout job server, which
// skips KLayout's start-up for each.
std::vector<RunResult> klayout_runs(const std::string &klayout, const std::vector<KlayoutRun> &runs,
                                    const std::string &cwd = "");

}  // namespace ztest
