// A design made by gen_big_def.py for the translator's benchmarks: a fresh
// temporary folder holding the generated DEF, with the messages muted and
// the read modes a user's LEF/DEF read sets.
#pragma once
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "def.h"
#include "physical.h"
#include "rules.h"
#include "ymessage.h"

inline void bench_quiet(const char *, int, void *) {}

// options: the generator's; dir: set to the folder, which the caller
// removes.  The DEF's path, or empty once the state was told why.
inline std::string bench_generated_def(benchmark::State &state, const std::string &options, std::string &dir) {
  char templ[] = "/tmp/bench_generated_def.XXXXXX";
  if (!mkdtemp(templ)) {
    state.SkipWithError("no temporary directory");
    return {};
  }
  dir = templ;
  std::string def = dir + "/design.def";
  const std::filesystem::path here = std::filesystem::path(__FILE__).parent_path();
  std::string cmd = "python3 '" + (here / "gen_big_def.py").string() + "' '" + def + "' " + options + " > /dev/null";
  if (std::system(cmd.c_str()) != 0) {
    state.SkipWithError("gen_big_def.py failed");
    return {};
  }
  Ymessage_func(bench_quiet, YMSGHOOK_OTHER, nullptr, 0);
  Ymessage_mode(YMSGMODE_MUTE);
  bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | BMODE_QUIET;
  umodeG = UMODE_ROUTED_FIXED;
  return def;
}
