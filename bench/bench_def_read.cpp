// Reading a generated routed DEF of 10^6 wire segments (gen_big_def.py, on
// the Nangate45 layer, via and cell names): the DEF reader alone with every
// callback slot empty, and the wiring reader filling the routing store over
// the Nangate45 library and rules.  MB/s and peak memory (ru_maxrss).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "def.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

constexpr long kSegments = 1000000;

const std::filesystem::path kSourceDir = std::filesystem::path(__FILE__).parent_path();

void quiet(const char *, int, void *) {}

// The generated DEF, made once per run in a temporary directory removed at exit.
struct BigDef {
  std::string dir, path;
  long bytes = 0;
  BigDef() {
    char templ[] = "/tmp/bench_def_read.XXXXXX";
    if (!mkdtemp(templ)) return;
    dir = templ;
    path = dir + "/big.def";
    std::string cmd = "python3 '" + (kSourceDir / "gen_big_def.py").string() + "' '" + path +
                      "' --segments " + std::to_string(kSegments) + " > /dev/null";
    struct stat st {};
    if (std::system(cmd.c_str()) == 0 && stat(path.c_str(), &st) == 0) bytes = st.st_size;
  }
  ~BigDef() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

const BigDef &big_def() {
  static BigDef def;
  return def;
}

void report(benchmark::State &state, long bytes) {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// The parser and lexer alone: every statement parsed and dropped.
void BM_DefReadEmptySlots(benchmark::State &state) {
  const BigDef &def = big_def();
  if (!def.bytes) return state.SkipWithError("gen_big_def.py failed");
  for (auto _ : state) {
    Ydef_read_callback_funcs(1);
    if (Ydef_read(def.path.c_str(), 0, 1) != 0) state.SkipWithError("DEF read failed");
  }
  report(state, def.bytes);
}
BENCHMARK(BM_DefReadEmptySlots)->Unit(benchmark::kMillisecond)->UseRealTime();

// Shape and segment counts of the store, to check that the read kept everything.
void count_store(long *wires, long *segments, long *vias) {
  for (RoutingArea *area = YroutingG; area; area = area->next)
    for (int i = 1; i <= area->num_nets; i++)
      for (RoutingGroup *g = area->nets[i]; g; g = g->next)
        for (RoutingObject *o = g->objects; o; o = o->next) {
          int shape = o->flags & YROUTING_SHAPE_MASK;
          if (shape == YROUTING_VIA) {
            ++*vias;
          } else if ((shape & 3) == YROUTING_WIRE) {
            ++*wires;
            *segments += o->wire.count - 1;
          }
        }
}

// The resident set size now, in bytes.
long rss_bytes() {
  long kb = 0;
  if (FILE *f = fopen("/proc/self/status", "r")) {
    char line[256];
    while (fgets(line, sizeof line, f))
      if (sscanf(line, "VmRSS: %ld", &kb) == 1) break;
    fclose(f);
  }
  return kb * 1024;
}

// The wiring reader into the routing store, creating the nets and instances.
// Besides time and peak memory: the data memory of the read (resident size
// after less before, nets and instances included, as a layout viewer's
// figure for the same file) and the heap bytes the store itself holds
// (freed when it is deleted), each per stored object (wire or via).
void BM_WiringRead(benchmark::State &state) {
  const BigDef &def = big_def();
  if (!def.bytes) return state.SkipWithError("gen_big_def.py failed");
  Ymessage_func(quiet, YMSGHOOK_OTHER, nullptr, 0);
  Ymessage_mode(YMSGMODE_MUTE);
  static YSTRUCTURE_FUNCS hooks{};
  std::string lib = (kSourceDir / "../tests/data/nangate45/nangate45.lib").string();
  if (Ystructure_build(lib.c_str(), nullptr, &hooks)) return state.SkipWithError("library read failed");
  int errors = Ymessage_get_errorcount();
  const long rss_before = rss_bytes();
  for (auto _ : state) {
    if (Ywiring_read(def.path.c_str(), 0, YWIRING_CREATE_NETS) != 0) state.SkipWithError("wiring read failed");
  }
  const long rss_after = rss_bytes();
  long wires = 0, segments = 0, vias = 0;
  count_store(&wires, &segments, &vias);
  if (segments < kSegments || Ymessage_get_errorcount() != errors)
    state.SkipWithError("the store misses wiring or the read reported errors");
  report(state, def.bytes);
  const double objects = static_cast<double>(wires + vias);
  const long heap_with_store = Ymalloc_use();
  Yrouting_delete_areas(nullptr);
  state.counters["wires"] = static_cast<double>(wires);
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["vias"] = static_cast<double>(vias);
  state.counters["data_MB"] = static_cast<double>(rss_after - rss_before) / 1e6;
  state.counters["data_B_per_object"] = static_cast<double>(rss_after - rss_before) / objects;
  state.counters["store_B_per_object"] = static_cast<double>(heap_with_store - Ymalloc_use()) / objects;
}
// One read: the store keeps what it read.
BENCHMARK(BM_WiringRead)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
