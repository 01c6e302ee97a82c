// The overlap remover on generated designs of 10^2, 4x10^2 and 1.6x10^3
// overlapping macros, and port compaction of as many overlapping port
// cells: the time of one remover iteration (quad tree, detection and one
// pass), the iterations a call needs and the calls that gave up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "sapad.h"
#include "structure.h"
#include "ymessage.h"
#include "yrandom.h"
#include "yscale.h"
#include "ytechno.h"

namespace {

struct Design {
  std::vector<std::unique_ptr<YMODEL>> models;
  std::vector<std::vector<double>> points;
  std::vector<std::unique_ptr<YBOUN>> bouns;
  std::vector<std::unique_ptr<YINST>> insts;
  std::vector<YINST *> array{nullptr};
  std::vector<std::pair<double, double>> start;
  TechSummary tech{};

  // n cells of 1000 x 1000 on a grid of pitch 800 (each overlaps its
  // neighbours), moved by up to 300 at random, in a core of four times
  // their area.
  Design(int n, int type) {
    const int side = static_cast<int>(std::ceil(std::sqrt(n)));
    Yset_random_seed(12345);
    for (int i = 0; i < n; i++) {
      const double x = 4000 + (i % side) * 800 + Yacm_random() % 300, y = 4000 + (i / side) * 800 + Yacm_random() % 300;
      auto m = std::make_unique<YMODEL>();
      *m = YMODEL{};
      m->type = type;
      points.push_back({0, -500, -500, 500, 500});
      points.push_back({0, -500, 500, 500, -500});
      auto boun = std::make_unique<YBOUN>();
      boun->x = points[points.size() - 2].data(), boun->y = points.back().data(), boun->count = 4;
      m->boundary = boun.get();
      auto inst = std::make_unique<YINST>();
      *inst = YINST{};
      inst->x = x, inst->y = y;
      inst->name = const_cast<char *>("C");
      inst->model = m.get();
      array.push_back(inst.get());
      start.emplace_back(x, y);
      models.push_back(std::move(m)), bouns.push_back(std::move(boun)), insts.push_back(std::move(inst));
    }
    const double extent = 2 * side * 1000.0 + 8000;
    SAcoreG[0] = 0, SAcoreG[1] = extent, SAcoreG[2] = 0, SAcoreG[3] = extent;
    instarrayG = array.data();
    numinstsG = nummacrosG = n;
    numstdG = 0;
    tech.num_layers = tech.num_routing = 2;
    techG = &tech;
  }
  ~Design() {
    instarrayG = nullptr;
    numinstsG = nummacrosG = 0;
    techG = nullptr;
  }
  void reset() {
    for (size_t i = 0; i < insts.size(); i++) insts[i]->x = start[i].first, insts[i]->y = start[i].second;
  }
};

// Times `call` on the design put back where it started, and reports the
// remover's iterations per call, the time of one and the give-ups.
template <class Call>
void measure(benchmark::State &state, int type, Call call) {
  Yscale_set(1.0, 0);
  Ymessage_mode(YMSGMODE_MUTE);
  Design d(static_cast<int>(state.range(0)), type);
  long iterations = 0, calls = 0, gave_up = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
    call();
    iterations += compactor_statsG.iterations, gave_up += compactor_statsG.gave_up, calls++;
  }
  state.counters["remover_iterations"] = calls ? double(iterations) / double(calls) : 0;
  state.counters["gave_up"] = double(gave_up);
  state.counters["time_per_iteration"] =
      benchmark::Counter(double(iterations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetComplexityN(state.range(0));
}

void BM_RemoveOverlap(benchmark::State &state) {
  measure(state, YMODEL_HARDCELL, [] {
    compactor_remove_overlap(1.0, nullptr, 0, 0);
    compactor_free();
  });
}

void BM_PortCompaction(benchmark::State &state) {
  COMPACT_PORTS ports{"", std::vector<char>(6, 0), 0, 0};
  cportsG = &ports;
  measure(state, YMODEL_PORT, [] { instance_compact(); });
  cportsG = nullptr;
}

}  // namespace

BENCHMARK(BM_RemoveOverlap)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PortCompaction)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->Complexity();
