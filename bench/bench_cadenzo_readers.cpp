// The flow manager's readers on the files bench/cadenzo_readers_check
// makes in $CADENZO_BENCH_DIR: the first read of design logs of 10^4 to
// 10^6 records, the read of 100 records appended to them, and the page
// tokenizer on pages of 1 and 16 MB with a render procedure that does
// nothing.
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "html.h"
#include "monitor.h"

namespace {

std::string folder() {
  const char *dir = getenv("CADENZO_BENCH_DIR");
  return dir ? dir : ".";
}

std::string hundred_records() {
  std::string text;
  for (int i = 0; i < 100; i++)
    text += "time 1797496443 Thu Dec 17 08:34:03 2026:p1 started...\n@ -n d\n@ /d HOST vm PID " +
            std::to_string(900000 + i) + "\n";
  return text;
}

void first_read(benchmark::State &state, const std::string &design) {
  for (auto _ : state) {
    Monitor m;
    m.design_dir = folder();
    m.design = design;
    if (monitor_read_log(m)) state.SkipWithError("no log");
    benchmark::DoNotOptimize(m.runs.size());
  }
}

void incremental_read(benchmark::State &state, const std::string &design) {
  std::string copy = design + "_grown";
  {
    std::ifstream in(folder() + "/" + design + ".log", std::ios::binary);
    std::ofstream out(folder() + "/" + copy + ".log", std::ios::binary);
    out << in.rdbuf();
  }
  Monitor m;
  m.design_dir = folder();
  m.design = copy;
  monitor_read_log(m);
  std::string more = hundred_records();
  for (auto _ : state) {
    state.PauseTiming();
    FILE *log = fopen((folder() + "/" + copy + ".log").c_str(), "a");
    fwrite(more.data(), 1, more.size(), log);
    fclose(log);
    state.ResumeTiming();
    monitor_read_log(m);
  }
  remove((folder() + "/" + copy + ".log").c_str());
}

void parse_page(benchmark::State &state, const std::string &page) {
  Tcl_Interp *interp = Tcl_CreateInterp();
  Tcl_CreateCommand(interp, "icparse_html", parse_func, nullptr, nullptr);
  Tcl_Eval(interp, "proc nothing {win tag slash param text} {}");
  std::string command = "icparse_html {" + folder() + "/" + page + "} .t nothing";
  for (auto _ : state)
    if (Tcl_Eval(interp, command.c_str()) != TCL_OK) state.SkipWithError(Tcl_GetStringResult(interp));
  Tcl_DeleteInterp(interp);
}

const bool registered = [] {
  for (const char *records : {"10000", "100000", "1000000"}) {
    std::string design = std::string("log") + records;
    // The processor time of every thread: a big log is read on several.
    benchmark::RegisterBenchmark(("ReadLog/" + std::string(records)).c_str(), first_read, design)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("ReadLog100More/" + std::string(records)).c_str(), incremental_read, design)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const char *size : {"1", "16"})
    benchmark::RegisterBenchmark(("ParseHtml/" + std::string(size) + "MB").c_str(), parse_page,
                                 std::string("page") + size + ".html")
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
