// The communication timers of a parallel run: 100 slots, each with its
// name, wall-clock and user-CPU times, and the report of those measured.
#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "ysystem.h"

namespace {

// Measures intervals in numbered slots and prints what they add up to. timer_start stamps the wall
// clock and the user CPU time, timer_stop adds the differences to the slot's totals, and
// timer_stat prints a row for slots with at least one finished interval. The routines share
// timersG, which starts out zeroed, so naming a slot with timer_init is optional. A start has to
// come before its stop.
struct TIMER {
  char *name;
  double start, user_start, user, largest, total;
  long count;
  bool started;
};
TIMER timersG[100];

double wall_now() {
  timeval t;
  gettimeofday(&t, nullptr);
  return t.tv_sec + t.tv_usec / 1e6;
}
double user_now() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6;
}

}  // namespace

void timer_init(int slot, const char *name) {
  if (slot < 0 || slot >= 100) {
    Ymessage_print2(YMSG_ERROR, "ptimer_init", "invalid timer:%d\n", slot);
    return;
  }
  free(timersG[slot].name);
  timersG[slot].name = name ? strdup(name) : nullptr;
}

void timer_start(int slot) {
  if (slot < 0 || slot > 99) {
    Ymessage_print2(YMSG_ERROR, "ptimer_init", "invalid timer:%d\n", slot);
    return;
  }
  timersG[slot].start = wall_now();
  timersG[slot].user_start = user_now();
  timersG[slot].started = true;
}

double timer_stop(int slot) {
  if (slot < 0 || slot > 99) {
    Ymessage_print2(YMSG_ERROR, "ptimer", "invalid timer:%d\n", slot);
    return 0;
  }
  TIMER &t = timersG[slot];
  const double elapsed = wall_now() - t.start;
  t.total += elapsed;
  // Intervals of 2 and 4 seconds leave a largest of 4 and a total of 6, which the report shows as
  // an average of 3.
  t.largest = std::max(t.largest, elapsed);
  t.user += user_now() - t.user_start;
  t.count++;
  return elapsed;
}

void timer_stat(long sent, long received) {
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nCommunication data for machine:%s\n", Yhostname());
  Ymessage_print2(YMSG_PLAIN, nullptr, "Type   Number   User    Elapsed Avg  Elapsed Max  Total Elapsed\n");
  Ymessage_print2(YMSG_PLAIN, nullptr, "%s\n", std::string(63, '-').c_str());
  for (TIMER &t : timersG) {
    // A count above zero also keeps the average below from dividing by zero.
    if (!t.started || t.count <= 0) continue;
    Ymessage_print2(YMSG_PLAIN, nullptr, "%s %3ld %8.2lf %8.2f      %8.2f      %8.2f\n", t.name ? t.name : "", t.count,
                    t.user, t.total / t.count, t.largest, t.total);
    free(t.name);
    // Without the null, a later timer_init would free the same name twice.
    t.name = nullptr;
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, "Bytes sent:%ld received:%ld.\n\n", sent, received);
  Ymessage_flush();
}

