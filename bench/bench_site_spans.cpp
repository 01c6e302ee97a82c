// Site spans of generated gate arrays with sites, 1x, 4x, 16x and 64x the
// site area of gcd (21 rows of 161 sites, Nangate45's 0.38 by 2.8 site):
// each size as one stacked site row per column band, which the build
// splits, sorts, joins and fills with its sites.
#include <benchmark/benchmark.h>

#include <cmath>

#include "rows.h"
#include "structure.h"

namespace {

void define_site() {
  static bool done = false;
  if (done) return;
  done = true;
  Ystructure_max_class(64);
  Yblk_sitedef_init("benchsite");
  Yblk_sitedef_type("CORE");
  Yblk_sitedef_boundary(380, 2800);
}

void BM_SitesBuild(benchmark::State &state) {
  define_site();
  const int scale = static_cast<int>(std::sqrt(static_cast<double>(state.range(0))));
  const int rows = 21 * scale, sites = 161 * scale;
  for (auto _ : state) {
    state.PauseTiming();
    Yblk_free();
    Yblk_sites_free();
    // Four bands of columns, each a stacked row of every row of the design.
    for (int band = 0; band < 4; band++)
      Yblk_site("benchsite", 2280 + band * (sites / 4) * 380.0, 2800, band % 2, sites / 4, rows, 380, 2800);
    state.ResumeTiming();
    benchmark::DoNotOptimize(Ysites_build());
  }
  state.SetComplexityN(static_cast<int64_t>(rows) * (sites / 4) * 4);
  state.counters["sites"] = static_cast<double>(rows) * (sites / 4) * 4;
  state.counters["rows"] = numRowsG;
}
BENCHMARK(BM_SitesBuild)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

}  // namespace
