// Reading a generated circuit of 10^5 instances and 10^5 nets over a small
// library through Ystructure_build: instances per second and peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "structure.h"
#include "ymessage.h"

namespace {

// Both counts are checked against the globals after the read, so the circuit written below must
// give exactly these totals.
constexpr int kInstances = 100000;
constexpr int kNets = 100000;

void quiet(const char *, int, void *) {}

// Returns the circuit's path and passes the library's back through lib. The process id in the
// folder name keeps parallel runs apart. If the folder can't be made, the result is empty and *lib
// is left as it was.
std::string write_files(std::string *lib) {
  std::string dir = "/tmp/bench_ckt_read." + std::to_string(getpid());
  std::string mk = "mkdir -p " + dir;
  if (std::system(mk.c_str())) return "";
  *lib = dir + "/b.lib";
  FILE *fp = fopen(lib->c_str(), "w");
  fprintf(fp, "LIBRARY\n");
  for (const char *m : {"NAND2", "INV"}) {
    fprintf(fp, "MODEL %s TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 100) (60 100) (60 0)\n", m);
    fprintf(fp, "PIN A I PORT A (10 10) LAYER 1\nPIN B I PORT B (20 10) LAYER 1\n");
    fprintf(fp, "PIN Z O PORT Z (30 10) LAYER 1\nENDVERSION\nENDMODEL\n");
  }
  fprintf(fp, "ENDLIBRARY\n");
  fclose(fp);
  std::string ckt = dir + "/b.ckt";
  fp = fopen(ckt.c_str(), "w");
  fprintf(fp, "CIRCUIT bench\n");
  // Net numbers wrap at kNets: instance 99999 is odd and gets n99999, n0 and n6. As i runs through
  // 0 to 99999, the first pin alone names each net once, which is why numnetsG must come out as
  // kNets.
  for (int i = 0; i < kInstances; i++) {
    // Half bound by position, half by name.
    if (i % 2)
      fprintf(fp, "INSTANCE u%d NAND2 n%d n%d n%d\n", i, i % kNets, (i + 1) % kNets, (i + 7) % kNets);
    else
      fprintf(fp, "INSTANCE u%d INV ( n%d A ) ( n%d B ) ( n%d Z )\n", i, i % kNets, (i + 3) % kNets,
              (i + 5) % kNets);
  }
  fprintf(fp, "ENDCIRCUIT\n");
  fclose(fp);
  return ckt;
}

void BM_CircuitRead(benchmark::State &state) {
  Ymessage_func(quiet, YMSGHOOK_OTHER, nullptr, 0);
  Ymessage_mode(YMSGMODE_MUTE);
  std::string lib;
  std::string ckt = write_files(&lib);
  static YSTRUCTURE_FUNCS hooks{};
  for (auto _ : state) {
    int result = Ystructure_build(lib.c_str(), ckt.c_str(), &hooks);
    if (result || numinstsG != kInstances || numnetsG != kNets) state.SkipWithError("circuit read failed");
  }
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  // kIsRate divides the count by the elapsed time. The plain instance count is right because the
  // benchmark is registered for a single iteration.
  state.counters["instances_per_s"] =
      benchmark::Counter(static_cast<double>(kInstances), benchmark::Counter::kIsRate);
  // Linux gives ru_maxrss in kilobytes, hence the division by 1024.
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  std::remove(lib.c_str());
  std::remove(ckt.c_str());
}
// One read: the database keeps what it read.
BENCHMARK(BM_CircuitRead)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
