// Reading and writing compressed design files through Yfile_open, against
// the floor of running zcat into /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "yfile.h"

// Times reading and writing a generated text through compressed files. The first benchmark to ask
// for the fixture builds the text and its two compressed copies; later ones share them until the
// process exits. The readers count lines through Yfile_open, the baseline spawns gzip directly,
// and the writer puts one repeated line into an output file in the same scratch directory, which
// is removed with the fixture.
extern char **environ;

namespace {

constexpr long kLines = 1000000;  // about 40 MB of text

// A design-like text, written once as x.gz and x.Z in a scratch directory.
struct Fixture {
  std::string dir;
  long bytes = 0;
  Fixture() {
    char templ[] = "/tmp/bench_yfile.XXXXXX";
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array.
    dir = mkdtemp(templ);
    std::string text;
    for (long i = 0; i < kLines; ++i)
      text += "  - inst_" + std::to_string(i) + " NAND2X1 + PLACED ( " + std::to_string(i * 7 % 100000) + " 0 ) N ;\n";
    bytes = (long)text.size();
    FILE *fp = fopen((dir + "/x").c_str(), "w");
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
    // The && chain stops at the first failing step, which the check below turns into an abort.
    // Removing x leaves only x.gz and x.Z, so opening the plain path has to find a compressed
    // copy.
    std::string make = "cd " + dir + " && gzip -6 -c x > x.gz && compress -f -c < x > x.Z && rm x";
    if (system(make.c_str()) != 0) abort();
  }
  ~Fixture() {
    std::string rm = "rm -rf " + dir;
    if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
  }
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

// Both copies exist; the kind's own suffix is tried first.
void read_through(benchmark::State &state, int kind) {
  Fixture &f = fixture();
  Yfile_compress_kind(kind);
  std::string path = f.dir + "/x";
  char line[1024];
  for (auto _ : state) {
    FILE *fp = Yfile_open(path.c_str(), "Zr", YFILE_REPORT);
    long lines = 0;
    while (fgets(line, sizeof line, fp)) ++lines;
    if (Yfile_close(fp) != 0 || lines != kLines) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
  // The kind set above outlives this call, so gzip is put back for whichever benchmark runs next.
  Yfile_compress_kind(YFILE_GZIP);
}

void BM_YfileReadGz(benchmark::State &state) { read_through(state, YFILE_GZIP); }
void BM_YfileReadZ(benchmark::State &state) { read_through(state, YFILE_COMPRESS); }

void BM_ZcatToDevNull(benchmark::State &state) {
  Fixture &f = fixture();
  std::string file = f.dir + "/x.gz";
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char *argv[] = {const_cast<char *>("gzip"), const_cast<char *>("-dc"), file.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "gzip", &actions, nullptr, argv, environ) != 0) state.SkipWithError("spawn");
    posix_spawn_file_actions_destroy(&actions);
    int status;
    // Waiting inside the loop puts the child's whole run into the measured time, not just the
    // spawn.
    waitpid(pid, &status, 0);
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_YfileWriteGz(benchmark::State &state) {
  Fixture &f = fixture();
  std::string path = f.dir + "/out";
  std::string line = "  - inst_123456 NAND2X1 + PLACED ( 98765 0 ) N ;\n";
  for (auto _ : state) {
    FILE *fp = Yfile_open(path.c_str(), "Zw", YFILE_REPORT);
    for (long i = 0; i < kLines / 4; ++i) fputs(line.c_str(), fp);
    if (Yfile_close(fp) != 0) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * (kLines / 4) * (long)line.size());
}

}  // namespace

// Wall-clock time is used because the CPU time of this process would leave out work done in a
// child, such as the spawned gzip.
BENCHMARK(BM_YfileReadGz)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_YfileReadZ)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZcatToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_YfileWriteGz)->Unit(benchmark::kMillisecond)->UseRealTime();
