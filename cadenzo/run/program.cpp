// Running a program object, and the installation's own programs, as child
// processes from an argument vector; the design-log records of each run.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "pictrel.h"
#include "run.h"
#include "yprogram.h"
#include "ymessage.h"
#include "ysystem.h"

namespace {

// A null-terminated vector over the words, for exec.
std::vector<char *> exec_vector(const std::vector<std::string> &words) {
  // The entries point into the strings of the words and own nothing, so the words must stay alive
  // and unchanged until the exec has been made. Two words give three entries, the last one null,
  // which is where exec stops reading.
  std::vector<char *> v;
  for (const std::string &w : words) v.push_back(const_cast<char *>(w.c_str()));
  v.push_back(nullptr);
  return v;
}

void log_stamped(const std::string &text) { Ylog_msg(text.c_str(), 1); }

// The child's output as it comes, through the message channel (so the
// window's transcript follows it), then its status.
int drain_and_wait(FILE *out, int pid) {
  char piece[1024];
  size_t n;
  // One byte of the piece is held back for the terminator. Reading goes on to end of file before
  // the wait, since a child blocked on a full pipe would never exit.
  while ((n = fread(piece, 1, sizeof piece - 1, out)) > 0) {
    piece[n] = '\0';
    // The piece is an argument of "%s", so a percent sign in the program's output is printed and
    // not taken as a format.
    Ymessage_print2(YMSG_PLAIN, nullptr, "%s", piece);
  }
  fclose(out);
  int status = 0;
  Ywaitpid(pid, &status, 0);
  return status;
}

}  // namespace

void log_flow_line() {
  if (flow_filenameG.empty()) return;
  std::string line = "@ flow: " + (flow_dirG.empty() ? std::string("unknown") : flow_dirG) +
                     " flowfile: " + flow_filenameG + "\n";
  Ylog_msg(line.c_str(), 0);
}

int executePgm(const FlowEdge &arc) {
  const FlowObject &object = proGraphG[arc.other];
  const char *name = object.name.c_str();
  int handed = 0;
  std::vector<std::string> words = build_command_line(object, arc, &handed);
  std::vector<char *> argv = exec_vector(words);
  // Stays 1 when the program could not be started, so the caller sees a failure and not a clean
  // run.
  int status = 1;
  int pid;
  // A program that was handed the window, or a run without graphics, writes straight to our own
  // output. Otherwise both of its output streams come through a pipe into the transcript.
  if (handed || !graphicsG) {
    pid = _Yexec(argv.data(), 0);
    log_stamped(std::string(name) + " started pid " + std::to_string(pid) + " from cadenzo...");
    log_flow_line();
    if (pid > 0) Ywaitpid(pid, &status, 0);
  } else {
    FILE *out = _Yexec_pipe(argv.data(), YEXEC_STDOUT | YEXEC_STDERR, &pid, nullptr);
    log_stamped(std::string(name) + " started pid " + std::to_string(pid) + " from cadenzo with graphics...");
    log_flow_line();
    if (out) status = drain_and_wait(out, pid);
  }
  log_stamped(std::string(name) + " completed pid " + std::to_string(pid) + " from cadenzo with status:" +
              std::to_string(status) + "...");
  if (handed) ICrestoreState();
  return status;
}

int flow_system(const char *label, int fatal, const std::vector<std::string> &words) {
  std::vector<char *> argv = exec_vector(words);
  int pid = _Yexec(argv.data(), 0);
  if (pid < 0) {
    if (fatal) Yprogram_exit(1);
    return -1;
  }
  int raw = 0;
  pid_t got;
  // A signal arriving here may interrupt the wait before the child has ended, so an interrupted
  // wait is repeated.
  do {
    got = waitpid(pid, &raw, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return -1;
  // An exit status of 3 returns 3 and a death by signal 9 returns -9. A nonzero exit status
  // returns to the caller even with fatal set.
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  int sig = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  Ymessage_print2(YMSG_ERROR, nullptr, "Program %s is terminated by signal %d%s\n", label, sig,
                  WCOREDUMP(raw) ? "(core file generated)" : " ");
  if (fatal) Yprogram_exit(1);
  return sig ? -sig : -1;
}
