// The design-log monitor: reads the log every program of the suite appends
// its start and exit records to, a piece at a time, and tells for the
// programs of a flow when they ran, how they ended and whether they still
// run.  The Tcl commands icread_log and icmonitor<N> sit on top of it.
#pragma once
#include <climits>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "flow.h"

enum {
  RUN_UNKNOWN = 0,
  RUN_RUNNING = 2,
  RUN_COMPLETED = 3,
  RUN_COMPLETED_WITH_ERRORS = 4,
  RUN_CRASH = 5,
};

// A run's names are the ones its monitor keeps, so that a big log's runs
// stay small: 64 bytes each.
struct MonitorRun {
  const std::string *program = nullptr;  // as the log gives it
  const std::string *host = nullptr;
  long pid = 0;
  long start = 0;      // seconds since the epoch
  long end = -1;       // -1 until the exit record
  int object = 0;      // the flow object filter gave it (0: none yet)
  int errors = -1;     // -1 until the exit record gives the counts
  int warnings = -1;
  uint32_t shown = UINT32_MAX;  // characters of the program's name kept once a machine suffix went
  signed char state = RUN_UNKNOWN;
  bool first_of_key = false;  // the earliest run of its process id, program and host
  // The program's name, without a machine-type suffix once it matched an object.
  std::string_view name() const { return std::string_view(*program).substr(0, shown); }
};

// Program and host names, each kept once (a deque does not move them),
// with an open-addressing index: 1 + the name's place, 0 for a free slot.
// The walks of a big log's parts share them: a walk keeps the names it
// last found in a cache of its own and takes a lock only to look up or
// file another.
struct MonitorNames {
  std::deque<std::string> names;
  std::vector<uint32_t> slots;
};

struct Monitor {
  Monitor() = default;
  // Runs point into the names: a monitor moves but is not copied.
  Monitor(Monitor &&) = default;
  Monitor &operator=(Monitor &&) = default;
  Monitor(const Monitor &) = delete;
  Monitor &operator=(const Monitor &) = delete;

  int number = 0;
  long position = 0;  // bytes of the log read so far
  std::string flow_file, design, design_dir;
  std::vector<FlowObject> graph;  // objects 0 to count + 1 of the monitor's flow
  int count = 0;                  // program and decision objects 1 to count
  std::vector<MonitorRun> runs;  // in the order of the log
  MonitorNames names;  // of the runs' programs and hosts
  // Open addressing over runs: 1 + the index of the first run of each
  // process id, program and host; 0 for a free slot.  The runs from filed
  // on are not in it yet: each had a process id above those of all runs
  // before it, so was the first of its key, and is filed once a lookup
  // needs the index.
  std::vector<uint32_t> slots;
  size_t filed = 0;
  long top_pid = LONG_MIN;  // the highest process id of the runs
  bool filtered_made = false;
  std::vector<size_t> filtered;  // indexes of runs, by start time
};

// Reads the part of the log written since the last read: 0, or 1 when the
// log cannot be read.  A record not yet written to its end is read again
// the next time.
int monitor_read_log(Monitor &m);
// The same over a text already in memory (the log's bytes from the start).
void monitor_read_text(Monitor &m, const char *text, long length);

void run_set_state(MonitorRun &run);
const char *run_state_name(int state);
// Whether a run belongs to a flow object; a matching machine-type suffix is
// removed from the run's name.
bool run_name_matches(MonitorRun &run, const std::string &object);

// Every run ordered by process id, then program and host name as logged
// (byte order), runs of equal keys in the order of the log.
std::vector<MonitorRun *> monitor_runs(Monitor &m);

// Builds the filtered set: the latest pass through the flow, or with
// every_run all runs of the flow's programs.
void monitor_filter(Monitor &m, bool every_run);
// The runs the report lists: the filtered set (dropped afterwards) or
// every run in start-time order, states computed; valid until the next read.
std::vector<MonitorRun *> monitor_report(Monitor &m);
