// GDS label nets.  BM_GdsLabelNets builds the nets of a flat cell of nets
// chains (a unit: a metal-1 box, a cut, a metal-2 bridge over the gap to the
// next metal-1 box, a cut) labelled at their first box: 4 shapes a unit,
// 250 units a net.  With ZORVEX_GDS_STREAM set it reads that stream and
// takes its cell "top" instead (bench/gds_nets_klayout times KLayout's net
// tracing on the same one).  Reading is not timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "gds.h"
#include "gds_boxes.h"
#include "ymessage.h"
#include "yscale.h"

double stairstepG = -1.0;
const char *ICcolor_std(int) { return "red"; }
extern unsigned int bmodeG;

namespace {

constexpr int kUnits = 250;
constexpr double kUnit = 1200, kPitch = 1000;

gds_structure *chains(int nets) {
  gds_structure *top = gds_struct(gds_clone("top"));
  for (int n = 0; n < nets; ++n) {
    const double y = n * kPitch;
    for (int u = 0; u < kUnits; ++u) {
      const double x = u * kUnit;
      gds_bench_box(x, y, x + 1000, y + 400, 1);
      gds_bench_box(x + 900, y + 100, x + 1000, y + 300, 2);
      gds_bench_box(x + 900, y, x + 1300, y + 400, 3);
      gds_bench_box(x + 1200, y + 100, x + 1300, y + 300, 2);
    }
    gds_text();
    gds_layertype(63, 0);
    gds_string(gds_clone(("N" + std::to_string(n)).c_str()));
    gds_pt_count(1);
    gds_pt(100, y + 200);
    gds_end_obj();
  }
  gds_end_struct();
  return top;
}

void BM_GdsLabelNets(benchmark::State &state) {
  Ymessage_mode(YMSGMODE_SILENT);
  gds_init();
  gds_structure *top = nullptr;
  const char *stream = getenv("ZORVEX_GDS_STREAM");
  Yscale_set(stream ? 1000.0 : 1.0, -1);  // a stream's 1 nm kept whole
  if (stream) {
    bmodeG = 0;
    gds_read_ascii(stream, nullptr, 1);
    top = gds_find_struct("top");
  } else {
    top = chains(static_cast<int>(state.range(0)));
  }
  if (!top) {
    state.SkipWithError("no cell top");
    return;
  }
  gds_def_port("1:0", "63:0");
  for (const char *cut_pair : {"1:0", "3:0"}) gds_def_infer_port("2:0", cut_pair), gds_def_infer_port(cut_pair, "2:0");
  double nets_s = 0;
  long nets = 0, members = 0;
  for (auto _ : state) {
    gds_net_context context;
    auto t0 = std::chrono::steady_clock::now();
    gds_build_nets(&context, top);
    nets_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    nets = static_cast<long>(context.list.size());
    members = 0;
    for (gds_net *net : context.list) members += static_cast<long>(net->members.size());
    gds_free_context(&context);
  }
  state.counters["nets"] = static_cast<double>(nets);
  state.counters["members"] = static_cast<double>(members);
  state.counters["nets_ms"] = benchmark::Counter(nets_s * 1000 / state.iterations());
  gds_free_all();
}
BENCHMARK(BM_GdsLabelNets)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
