// The small services of the router's start-up and its settings: the
// canonical design name, the transcript name, forwarded commands, the run
// statistics and the watcher process of option -s.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "driver.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystats.h"
#include "ystring.h"
#include "ysystem.h"

// Holds start-up helpers that mostly stand alone and meet only in globals such as the mode words
// and cktNameG. start_search_settings changes selected mode bits and keeps the others. start_spy
// splits the process in two: the router returns at once, while the child outlives it to clean up.
int flood_max_backtrackG, flood_auto_startG;
double flood_thresholdG, flood_toleranceG;

void start_search_settings() {
  rmodeG = (rmodeG & ~RMODE_SWITCHBOX_PREROUTE) | RMODE_START;
  vmodeG = (vmodeG & ~VMODE_MIN_JOG) | VMODE_START;
  umodeG |= UMODE_START;
  flood_max_backtrackG = kFloodMaxBacktrackDefault;
  flood_auto_startG = 20000;
  flood_thresholdG = -1.0;
}
Tcl_Interp *router_interpG;

char *cannonical_design_name(char *buffer) {
  strcpy(buffer, cktNameG ? cktNameG : "");
  // "chip_12" and "chip_entire" become "chip"; "chip_top" stays whole. The buffer must hold the
  // full name.
  if (char *cut = strrchr(buffer, '_'); cut && (strcmp(cut, "_entire") == 0 || Ystr_isa_integer(cut + 1)))
    *cut = '\0';
  return buffer;
}

std::string transcript_name(const char *design, int slave, const char *host, int index) {
  if (!slave) return std::string(design) + ".out";
  std::string name = std::string(design) + "@" + host;
  if (index >= 0) name += "_" + std::to_string(index);
  return name + ".out";
}

int interpret_slave_tcl(const char *command) {
  if (!router_interpG) return TCL_OK;
  return Tcl_Eval(router_interpG, command);
}

void print_run_statistics() {
  YDSTRING stats;
  Ymessage_dstring_init(&stats);
  if (const char *text = _Ystats_print(&stats); text && *text) Ymessage_print2(YMSG_IMMEDIATE, nullptr, "%s\n", text);
  Ymessage_dstring_free(&stats);
}

void start_spy(int pid) {
  // Taken before the fork, so the child knows which process to watch.
  int router = Ygetpid();
  Ymessage_print2(YMSG_IMMEDIATE, nullptr, "Monitoring process: %d\n", router);
  pid_t child = fork();
  if (child < 0) Ymessage_syserr(1, "start_spy", "error trying to fork monitor.\n");
  if (child > 0) return;
  Yexec_detach(0);
  while (YprocessExists(router)) Ysleep(1);
  std::string file = "pid." + std::to_string(pid);
  unlink(file.c_str());
  // Skips the exit handlers and buffered output inherited from the router.
  _exit(0);
}

