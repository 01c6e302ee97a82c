// The design log as the monitor reads it: the whole text at once and again
// in two pieces (a record cut anywhere), then the latest pass through a
// two-program flow and the report.
#include "fuzz_support.h"
#include "monitor.h"

namespace {

Monitor monitor() {
  Monitor m;
  m.graph.resize(4);
  m.graph[1].name = "p1";
  m.graph[2].name = "p2";
  m.count = 2;
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  const char *text = reinterpret_cast<const char *>(data);
  long length = static_cast<long>(size);
  Monitor whole = monitor(), pieces = monitor();
  fuzz::guarded([&] {
    monitor_read_text(whole, text, length);
    monitor_read_text(pieces, text, length / 2);
    monitor_read_text(pieces, text, length);
    // Reading in pieces finds the same runs.
    if (whole.runs.size() != pieces.runs.size() || whole.position != pieces.position) __builtin_trap();
    monitor_filter(whole, size % 2);
    for (MonitorRun *run : monitor_report(whole))
      if (run->start > 0 && run->end > 0 && run->state < RUN_COMPLETED) __builtin_trap();
  });
  return 0;
}
