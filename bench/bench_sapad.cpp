// Pad ring placement: 2,000 pads, 500 drawn to each side, spaced by the
// variable method on a pad grid with optimal slots (the linear assignment
// in chunks), and by the pushing method without slots.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "../tests/db/sapad_models.h"
#include "pads.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

using padmodels::model;

// Puts a pin at its instance's position; when move is set, x and y are left as the caller had
// them.
void pin_at_instance(YGPIN *pin, double *x, double *y, int move, int) {
  if (!move) *x = pin->inst->x, *y = pin->inst->y;
}

// Pads with one net each to a cell near their side of a 30000 square core.
struct Ring {
  // Deques, because growing them at the end leaves existing elements in place: pads, pins and nets
  // point into them, and instance names point into the strings.
  std::deque<std::string> names;
  std::deque<YINST> insts;
  std::deque<YNET> nets;
  std::deque<YGPIN> pins;
  std::vector<YNET *> netvec{nullptr};
  std::vector<YPAD *> pads;

  YINST *inst(const std::string &name, YMODEL *m, double x, double y) {
    names.push_back(name);
    YINST &i = insts.emplace_back();
    i.name = const_cast<char *>(names.back().c_str());
    i.model = m;
    i.x = x, i.y = y;
    return &i;
  }
  explicit Ring(int count) {
    YMODEL *pad_model = model("BPAD", 40, 80, YMODEL_PAD), *cell = model("BCELL", 10, 10, YMODEL_STANDARD);
    // Pads left from an earlier Ring point to instances that were destroyed with it.
    if (pad_treeG) Yrbtree_empty(pad_treeG);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> along(0, 30000), depth(0, 3000);
    for (int k = 0; k < count; ++k) {
      YPAD *p = Ystructure_add_pad(YPAD_PAD);
      p->inst = inst("p" + std::to_string(100000 + k), pad_model, 0, 0);
      const double a = along(random), d = depth(random);
      // The remainder of k picks the side: 0 left, 1 top, 2 right, 3 bottom. For k = 2 with a =
      // 7000 and d = 1200, the cell lies at (28800, 7000), within 3000 of the right side.
      const double x = k % 4 == 0 ? d : k % 4 == 1 ? a : k % 4 == 2 ? 30000 - d : a;
      const double y = k % 4 == 0 ? a : k % 4 == 1 ? 30000 - d : k % 4 == 2 ? a : d;
      YINST *c = inst("c" + std::to_string(k), cell, x, y);
      YNET &net = nets.emplace_back();
      // The size after adding is 1 for the first net, which matches its place in netvec behind the
      // leading null.
      net.index = static_cast<int>(nets.size());
      YGPIN &g1 = pins.emplace_back(), &g2 = pins.emplace_back();
      g1.inst = p->inst, g1.net = net.index, p->inst->pins = &g1, g1.netnext = &g2;
      g2.inst = c, g2.net = net.index, c->pins = &g2;
      net.pins = &g1;
      netvec.push_back(&net);
      Yrbtree_insert(pad_treeG, p);
      pads.push_back(p);
    }
    // Taken only after the loop, since push_back may move the vector's storage.
    netarrayG = netvec.data();
    numnetsG = count;
  }
  void reset() {
    for (YPAD *p : pads) p->side = 0, p->pos = 0, p->flags = 0, p->inst->x = p->inst->y = 0;
  }
};

// The slot assignment prints its progress on standard output.
struct Quiet {
  int saved;
  Quiet() : saved(dup(1)) {
    // Flushed before the switch so that text already buffered still reaches the real output; the
    // destructor flushes before switching back so that the placer's text does not.
    fflush(stdout);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~Quiet() {
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
};

void place_ring(benchmark::State &state, bool slots) {
  Ymessage_mode(YMSGMODE_SILENT);
  Ring ring(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    ring.reset();
    SApad_modeG = 0;
    SApad_core(0, 0, 30000, 30000, SAPAD_CORE);
    SApad_core(-1000, -1000, 31000, 31000, SAPAD_RING);
    // Added to the mode and not assigned, which keeps any bits set since it was cleared above.
    SApad_modeG |= SAPAD_NO_CORNERS | (slots ? SAPAD_OPTIMAL_SLOTS : 0);
    SApad_method("variable");
    SApad_min_padspace(10);
    SApad_grid_init(10, 0, 10, 0);
    state.ResumeTiming();
    // Lives to the end of the iteration, so output is back before the benchmark library prints its
    // results.
    Quiet quiet;
    SApad_init(nullptr, pin_at_instance);
    benchmark::DoNotOptimize(SApad_place(0));
  }
  // Both globals describe the ring, which is destroyed on return.
  netarrayG = nullptr;
  numnetsG = 0;
}

void BM_PadRingSlots(benchmark::State &state) { place_ring(state, true); }
void BM_PadRingPushing(benchmark::State &state) { place_ring(state, false); }

BENCHMARK(BM_PadRingSlots)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PadRingPushing)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
