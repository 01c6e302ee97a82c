// String-keyed hash tables on net names: gcd's (Nangate45 DEF) and 10^3 to
// 10^6 generated ones in the netlist's "_<n>_" form and as the bits of a
// two-dimensional array, in order and shuffled.  Each run files every name
// and finds each again; the counters give the longest bucket chain, the mean
// length of the non-empty ones and the entries whose full hash equals that
// of another entry of their chain (each costs a string compare on a find).
// Last, a pointer table kept and emptied after each use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "yhash.h"

namespace {

std::vector<std::string> gcd_net_names() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/nangate45/gcd_nangate45.def");
  std::vector<std::string> names;
  std::string line;
  bool nets = false;
  while (std::getline(in, line)) {
    if (line.rfind("NETS", 0) == 0) nets = true;
    else if (line.rfind("END NETS", 0) == 0) break;
    else if (nets) {
      std::istringstream words(line);
      std::string dash, name;
      if (words >> dash >> name && dash == "-") names.push_back(name);
    }
  }
  return names;
}

std::vector<std::string> generated_names(long count, bool array) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  char text[48];
  for (long i = 0; i < count; i++) {
    if (array)
      snprintf(text, sizeof text, "mem[%ld][%ld]", i / 1000, i % 1000);
    else
      snprintf(text, sizeof text, "_%03ld_", i);
    names.push_back(text);
  }
  return names;
}

void file_and_find(benchmark::State &state, const std::vector<std::string> &names) {
  long max_chain = 0, used = 0, entries = 0, same_hash = 0;
  for (auto _ : state) {
    YHASH *t = Yhash_init(0);
    for (const std::string &n : names) Yhash_insert(t, n.c_str(), const_cast<std::string *>(&n));
    for (const std::string &n : names) benchmark::DoNotOptimize(Yhash_find(t, n.c_str()));
    state.PauseTiming();
    max_chain = used = same_hash = 0;
    entries = Yhash_get_size(t);
    std::vector<uint32_t> hashes;
    for (long b = 0; b < t->size; b++) {
      hashes.clear();
      for (YHASHENTRY *e = t->buckets[b]; e; e = e->next) hashes.push_back(e->hashval);
      std::sort(hashes.begin(), hashes.end());
      for (size_t i = 0; i < hashes.size(); i++)
        same_hash += (i > 0 && hashes[i] == hashes[i - 1]) || (i + 1 < hashes.size() && hashes[i] == hashes[i + 1]);
      max_chain = std::max(max_chain, static_cast<long>(hashes.size()));
      used += !hashes.empty();
    }
    Yhash_free(t);
    state.ResumeTiming();
  }
  state.counters["max_chain"] = static_cast<double>(max_chain);
  state.counters["mean_chain"] = used ? static_cast<double>(entries) / static_cast<double>(used) : 0;
  state.counters["same_hash"] = static_cast<double>(same_hash);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void BM_GcdNetNames(benchmark::State &state) {
  static const std::vector<std::string> names = gcd_net_names();
  file_and_find(state, names);
}
BENCHMARK(BM_GcdNetNames);

void BM_GeneratedNames(benchmark::State &state) {
  file_and_find(state, generated_names(state.range(0), false));
}
BENCHMARK(BM_GeneratedNames)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// The same names filed and found in a shuffled order.
void BM_ShuffledNames(benchmark::State &state) {
  std::vector<std::string> names = generated_names(state.range(0), false);
  std::shuffle(names.begin(), names.end(), std::mt19937(5));
  file_and_find(state, names);
}
BENCHMARK(BM_ShuffledNames)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

void BM_ArrayNames(benchmark::State &state) { file_and_find(state, generated_names(state.range(0), true)); }
BENCHMARK(BM_ArrayNames)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// A pointer table kept from use to use (as a tracer keeps its visited
// tiles): a few entries filed in 1024 buckets, then the table emptied.
void BM_KeptTableFewEntries(benchmark::State &state) {
  const long count = state.range(0);
  std::vector<long> keys(static_cast<size_t>(count));
  YHASH *t = Yhash_init_pointer(1000);
  for (auto _ : state) {
    for (long &k : keys) Yhash_insert(t, &k, &k);
    Yhash_empty(t);
  }
  Yhash_free(t);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_KeptTableFewEntries)->Arg(8)->Arg(40)->Arg(1000);

}  // namespace
