// The suite's heap and block pools against glibc malloc on the same seeded
// sequences of requests.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "ymalloc.h"

namespace {

// One step of a workload: the slot toggles between allocated and free; an
// allocation asks for `size` bytes.
struct Step {
  unsigned slot;
  long size;
};

// Mostly small records, some strings and arrays, a few large buffers.
std::vector<Step> mixed_workload() {
  std::mt19937 rng(20261215);
  auto size = [&]() -> long {
    unsigned r = rng() % 100;
    if (r < 60) return 8 + rng() % 57;
    if (r < 90) return 65 + rng() % 448;
    if (r < 99) return 513 + rng() % 7680;
    return 8193 + rng() % 122880;
  };
  std::vector<Step> steps(1 << 18);
  for (auto &s : steps) s = {static_cast<unsigned>(rng() % 8192), size()};
  return steps;
}

const std::vector<Step> &workload() {
  static const std::vector<Step> steps = mixed_workload();
  return steps;
}

template <void *(*Alloc)(long), void (*Free)(void *)>
void run_mixed(benchmark::State &state) {
  const auto &steps = workload();
  std::vector<char *> slots(8192, nullptr);
  for (auto _ : state) {
    for (const Step &s : steps) {
      char *&p = slots[s.slot];
      if (p) {
        Free(p);
        p = nullptr;
      } else {
        p = static_cast<char *>(Alloc(s.size));
        p[0] = 1;
        p[s.size - 1] = 1;
      }
    }
    for (char *&p : slots) {
      if (p) Free(p);
      p = nullptr;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(steps.size()));
}

void *glibc_alloc(long n) { return malloc(n); }
void glibc_free(void *p) { free(p); }

void BM_MixedYmalloc(benchmark::State &state) {
  run_mixed<Ymalloc_malloc, Ymalloc_free>(state);
}
void BM_MixedGlibc(benchmark::State &state) { run_mixed<glibc_alloc, glibc_free>(state); }
BENCHMARK(BM_MixedYmalloc);
BENCHMARK(BM_MixedGlibc);

// Fixed-size records created and released in a shuffled order, as the
// design database does: pool against the heap.
constexpr long kRecord = 48;
constexpr int kRecords = 100000;

const std::vector<int> &release_order() {
  static const std::vector<int> order = [] {
    std::vector<int> o(kRecords);
    for (int i = 0; i < kRecords; ++i) o[i] = i;
    std::shuffle(o.begin(), o.end(), std::mt19937(5));
    return o;
  }();
  return order;
}

void BM_RecordsPool(benchmark::State &state) {
  Ymalloc_blk_enable(1);
  int id = Ymalloc_blk_init(kRecords, kRecord);
  std::vector<void *> recs(kRecords);
  for (auto _ : state) {
    for (auto &r : recs) static_cast<char *>(r = Ymalloc_blk(id, kRecord))[0] = 1;
    for (int i : release_order()) Yfree_blk(id, recs[i]);
    benchmark::ClobberMemory();
  }
  Yfree_blk_fin(id);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

template <void *(*Alloc)(long), void (*Free)(void *)>
void run_records(benchmark::State &state) {
  std::vector<void *> recs(kRecords);
  for (auto _ : state) {
    for (auto &r : recs) static_cast<char *>(r = Alloc(kRecord))[0] = 1;
    for (int i : release_order()) Free(recs[i]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_RecordsYmalloc(benchmark::State &state) {
  run_records<Ymalloc_malloc, Ymalloc_free>(state);
}
void BM_RecordsGlibc(benchmark::State &state) { run_records<glibc_alloc, glibc_free>(state); }
BENCHMARK(BM_RecordsPool);
BENCHMARK(BM_RecordsYmalloc);
BENCHMARK(BM_RecordsGlibc);

}  // namespace
