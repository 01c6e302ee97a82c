// The design-log monitor: reads the log every program of the suite appends
// its start and exit records to, a piece at a time, and tells for the
// programs of a flow when they ran, how they ended and whether they still
// run.  The Tcl commands icread_log and icmonitor<N> sit on top of it.
#pragma once
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "flow.h"

enum {
  RUN_UNKNOWN = 0,
  RUN_RUNNING = 2,
  RUN_COMPLETED = 3,
  RUN_COMPLETED_WITH_ERRORS = 4,
  RUN_CRASH = 5,
};

struct MonitorRun {
  int object = 0;      // the flow object filter gave it (0: none yet)
  int errors = -1;     // -1 until the exit record gives the counts
  int warnings = -1;
  long pid = 0;
  long start = 0;      // seconds since the epoch
  long end = -1;       // -1 until the exit record
  std::string host;
  std::string program; // loses a machine-type suffix once matched to an object
  int state = RUN_UNKNOWN;
};

// Runs are kept by process id, then the program and host names of the start
// record, in byte order; equal keys stand side by side.
using MonitorKey = std::tuple<long, std::string, std::string>;

struct Monitor {
  int number = 0;
  long position = 0;  // bytes of the log read so far
  std::string flow_file, design, design_dir;
  std::vector<FlowObject> graph;  // objects 0 to count + 1 of the monitor's flow
  int count = 0;                  // program and decision objects 1 to count
  std::multimap<MonitorKey, MonitorRun> runs;
  bool filtered_made = false;
  std::vector<MonitorRun *> filtered;  // by start time
};

// Reads the part of the log written since the last read: 0, or 1 when the
// log cannot be mapped.  A record not yet written to its end is read again
// the next time.
int monitor_read_log(Monitor &m);
// The same over a text already in memory (the log's bytes from the start).
void monitor_read_text(Monitor &m, const char *text, long length);

void run_set_state(MonitorRun &run);
const char *run_state_name(int state);
// Whether a run belongs to a flow object; a matching machine-type suffix is
// removed from the run's name.
bool run_name_matches(MonitorRun &run, const std::string &object);

// Builds the filtered set: the latest pass through the flow, or with
// every_run all runs of the flow's programs.
void monitor_filter(Monitor &m, bool every_run);
// The runs the report lists: the filtered set (dropped afterwards) or
// every run in start-time order, states computed.
std::vector<MonitorRun *> monitor_report(Monitor &m);
