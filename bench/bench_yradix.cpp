// Radix sort of numbered text keys against std::stable_sort of the same keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "ymalloc.h"
#include "yradix.h"

namespace {

// Sorts the same fixed-seed keys with the radix sort and, for comparison, with std::stable_sort
// and strcmp. Each key is heap text behind a prefix: two letters and two padded numbers, the last
// being the index, so no two keys are equal. Each benchmark frees its own keys after its loop.
std::vector<char *> make_keys(int n) {
  std::mt19937 gen(3);
  std::vector<char *> keys;
  char buffer[64];
  for (int i = 0; i < n; i++) {
    char *text = Yradix_prefix(buffer, i);
    std::snprintf(text, 40, "%c%c%10d%10d", "LRM"[gen() % 3], "LRM"[gen() % 3], int(gen() % 1000000), i);
    keys.push_back(Yradix_pref_clone(buffer));
  }
  return keys;
}

void BM_Radixsort(benchmark::State &state) {
  std::vector<char *> keys = make_keys(int(state.range(0)));
  std::vector<char *> work;
  for (auto _ : state) {
    // Only the pointers are copied, so each run starts from the unsorted order and keys still owns
    // the texts.
    work = keys;
    Yradixsort_pref(work.data(), long(work.size()));
  }
  for (char *k : keys) Ymalloc_free(k);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Radixsort)->Arg(1000)->Arg(100000);

void BM_StableSortPeer(benchmark::State &state) {
  std::vector<char *> keys = make_keys(int(state.range(0)));
  std::vector<char *> work;
  for (auto _ : state) {
    work = keys;
    std::stable_sort(work.begin(), work.end(),
                     [](const char *a, const char *b) { return std::strcmp(Yradix_text(a), Yradix_text(b)) < 0; });
  }
  for (char *k : keys) Ymalloc_free(k);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StableSortPeer)->Arg(1000)->Arg(100000);

}  // namespace
