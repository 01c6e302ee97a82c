/*
 * Runs the given scripts one after another as separate KLayout batch commands, passing each
 * variable as a name=value pair, and returns results in input order.
 */
#include "klayout_runs.h"

namespace ztest {

std::vector<RunResult> klayout_runs(const std::string &klayout, const std::vector<KlayoutRun> &runs,
                                    const std::string &cwd) {
  std::vector<RunResult> results;
  for (const KlayoutRun &r : runs) {
    std::vector<std::string> argv = {klayout, "-b", "-r", r.script};
    for (const auto &[name, value] : r.vars) argv.insert(argv.end(), {"-rd", name + "=" + value});
    results.push_back(run(argv, {}, cwd));
  }
  return results;
}

}  // namespace ztest
