// Running a decision object: its program runs on a pseudo-terminal and
// the first successor arc whose pattern its output matches is the choice.
// The program is always reaped: after a choice its remaining output is
// read to the end, after a time-out it is killed.
#include <tcl.h>
// The decision library's declarations need Tcl's.
#include <expect.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "pictrel.h"
#include "run.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"

namespace {

void log_stamped(const std::string &text) { Ylog_msg(text.c_str(), 1); }

// Reads what the program still writes until it closes its terminal.
void read_to_end(int fd) {
  char piece[1024];
  for (;;) {
    ssize_t n = read(fd, piece, sizeof piece);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
}

void reap(int pid) {
  int status;
  Ywaitpid(pid, &status, 0);
}

}  // namespace

FlowEdge *executeDecision(const FlowEdge &arc, int *unmatched) {
  FlowObject &object = proGraphG[arc.other];
  const char *name = object.name.c_str();
  int handed = 0;
  std::vector<std::string> words = build_command_line(object, arc, &handed);
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  exp_timeout = decision_timeoutG;
  exp_is_debugging = 0;
  *unmatched = 1;
  fflush(nullptr);
  int fd = exp_spawnv(argv[0], argv.data());
  if (fd < 0) {
    log_stamped(std::string("Problem starting program ") + name + " ...");
    log_flow_line();
    if (handed) ICrestoreState();
    return nullptr;
  }
  int pid = exp_pid;
  log_stamped(std::string(name) + " started pid " + std::to_string(pid) + " from cadenzo...");
  log_flow_line();
  // One case per successor arc in list order; an arc without a pattern
  // ends the list.
  std::vector<exp_case> cases;
  for (FlowEdge &e : object.succ) {
    if (!e.has_pattern) break;
    exp_case c = {};
    c.pattern = e.pattern.data();
    c.type = static_cast<exp_type>(e.match_type);
    c.value = e.other;
    cases.push_back(c);
  }
  cases.push_back(exp_case{});
  int got = exp_expectv(fd, cases.data());
  FlowEdge *result = nullptr;
  if (got == EXP_TIMEOUT) {
    Ymessage_print2(YMSG_ERROR, "executeDecision", "Timeout during execution of %s...\n", name);
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
  } else if (got < 0) {
    Ymessage_print2(YMSG_ERROR, "executeDecision", "Did not match any decision criteria during execution of %s...\n",
                    name);
  } else {
    for (FlowEdge &e : object.succ)
      if (e.other == got) {
        result = &e;
        break;
      }
    *unmatched = result ? 0 : 1;
    read_to_end(fd);
  }
  close(fd);
  reap(pid);
  if (got != EXP_TIMEOUT)
    log_stamped(std::string(name) + " completed pid " + std::to_string(pid) + " from cadenzo...");
  if (handed) ICrestoreState();
  return result;
}
