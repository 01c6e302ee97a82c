#include "klayout_runs.h"

#include <cstdlib>

namespace ztest {

std::vector<RunResult> klayout_runs(const std::string &klayout, const std::string &tools,
                                    const std::vector<KlayoutRun> &runs, const std::string &cwd) {
  std::vector<RunResult> results(runs.size());
  TempDir dir;
  for (const char *language : {"py", "rb"}) {
    std::vector<size_t> mine;
    std::string jobs;
    for (size_t k = 0; k < runs.size(); k++) {
      bool python = runs[k].script.size() > 3 && runs[k].script.compare(runs[k].script.size() - 3, 3, ".py") == 0;
      if (python != (language[0] == 'p')) continue;
      mine.push_back(k);
      jobs += "script " + runs[k].script + "\n";
      for (const auto &[name, value] : runs[k].vars) jobs += name + "=" + value + "\n";
      jobs += "\n";
    }
    if (mine.empty()) continue;
    const std::string file = dir.file(std::string("jobs.") + language);
    write_file(file, jobs);
    RunResult batch = run({klayout, "-b", "-r", tools + "/klayout_batch." + language, "-rd",
                           "jobs=" + file},
                          {}, cwd);
    for (size_t j = 0; j < mine.size(); j++) {
      const std::string each = file + "." + std::to_string(j);
      RunResult &r = results[mine[j]];
      if (!file_exists(each + ".status")) {
        // The batch itself failed before this run: it has not run.
        r.err = batch.out + batch.err;
        continue;
      }
      r.status = std::atoi(read_file(each + ".status").c_str());
      r.out = read_file(each + ".out");
      r.err = read_file(each + ".err");
    }
  }
  return results;
}

}  // namespace ztest
