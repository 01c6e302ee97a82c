// Remote-host services for a scheduler that runs jobs on recruited hosts:
// the least loaded host (each host's load average measured with uptime
// through its remote shell and weighed), polling the jobs started on the
// hosts, and the shell line that sets the shared-library path of a host.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "yfile.h"
#include "ysystem.h"

int (*remote_daemon_sendG)(HOSTREC *host, const char *line, char *reply, int size);
double load_wait_budgetG = 120.0;

namespace {

double next_measurementG;  // seconds; 0 before the first choice
constexpr double kNoLoad = 2147483647.0;  // a measurement without a load

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

void note(const char *format, ...) __attribute__((format(printf, 1, 2)));
void note(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
}

// The words of a text split at the given separators.
std::vector<std::string> split(const std::string &text, const char *separators) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = text.find_first_not_of(separators, at)) != std::string::npos) {
    size_t end = text.find_first_of(separators, at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  return words;
}

// The first load average after the word "load" of the uptime line, plus 1
// (left alone when fewer than two words follow); false when the line has
// no word "load".
bool load_value(const std::string &line, const char *separators, double *value) {
  std::vector<std::string> w = split(line, separators);
  for (size_t i = 0; i < w.size(); i++)
    if (w[i] == "load") {
      if (i + 2 < w.size()) *value = atof(w[i + 2].c_str()) + 1;
      return true;
    }
  return false;
}

// Starts `argv` as a child whose standard output goes to a new file of the
// run folder; the child's pid, 0 when it could not start.
int start_measurement(const std::vector<std::string> &argv, const std::string &out) {
  unlink(out.c_str());
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  std::vector<char *> words;
  for (const std::string &a : argv) words.push_back(const_cast<char *>(a.c_str()));
  words.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, 1);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) dup2(null, 0);
    setsid();
    execvp(words[0], words.data());
    _exit(127);
  }
  close(fd);
  return pid > 0 ? pid : 0;
}

bool daemon_load(HOSTREC *host, int bits) {
  if (bits & 0x201) note("About to execute 'exec uptime' on host:%s\n", host->name);
  char reply[1024];
  if (!remote_daemon_sendG || remote_daemon_sendG(host, "exec uptime\n", reply, sizeof reply) <= 0) return false;
  if (bits & 0x201) note("Load on host:%s : %s\n", host->name, reply);
  double value = 0;
  if (!load_value(reply, " ,:\t\r\n", &value)) return false;
  if (value > 0) host->load_metric = value / host->load_weight;
  return true;
}

void measure(HOSTTABLE *table, HOSTREC *host, int bits) {
  if (!host->machine_type) {
    // Never measured, so never chosen.
    host->measure_pid = 0;
    host->load_metric = DBL_MAX;
    if (bits & 0x01) note("remote uptime to aborted for machine %s no type\n", host->name);
    return;
  }
  if (host->daemon_port && daemon_load(host, bits)) return;
  if (host->measure_pid > 0) {
    if (bits & 0x01) note("remote uptime to aborted for machine %s already waiting\n", host->name);
    return;
  }
  host->load_metric = DBL_MAX;
  std::vector<std::string> argv;
  if (host->expect_script || host->password) {
    // A host reached through a login dialogue: this version has no such road.
    Ymessage_print2(YMSG_ERROR, "find_unloaded_machine", "host %s needs a login dialogue, which is not available.\n",
                    host->name);
    return;
  }
  if (!remote_uptime_argv(table, host, &argv)) return;
  host->measure_pid = start_measurement(argv, remote_run_file(table, "load." + std::to_string(host->index)));
  if (bits & 0x01) note("remote uptime to %s pid:%d\n", host->name, host->measure_pid);
}

}  // namespace

bool remote_safe_word(const char *word) {
  if (!word || !*word || *word == '-') return false;
  for (const char *c = word; *c; c++)
    if (!isalnum(static_cast<unsigned char>(*c)) && !strchr("._-", *c)) return false;
  return true;
}

bool remote_uptime_argv(HOSTTABLE *table, HOSTREC *host, std::vector<std::string> *argv) {
  if (!remote_safe_word(host->name) || (host->login && !remote_safe_word(host->login))) {
    Ymessage_print2(YMSG_ERROR, "find_unloaded_machine", "refusing host %s: its name or login is not a plain word.\n",
                    host->name ? host->name : "");
    return false;
  }
  *argv = {host->remote_shell ? host->remote_shell : table->remote_shell ? table->remote_shell : "ssh"};
  if (host->login) argv->insert(argv->end(), {"-l", host->login});
  argv->insert(argv->end(), {host->name, "uptime"});
  return true;
}

std::string remote_run_file(HOSTTABLE *table, const std::string &name) {
  if (table->run_dir.empty()) {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/wirlex-run-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) table->run_dir = buffer.data();  // mkdtemp makes it 0700
  }
  return table->run_dir + "/" + name;
}

double remote_read_load(HOSTTABLE *table, int index) {
  std::ifstream in(remote_run_file(table, "load." + std::to_string(index)));
  double value = kNoLoad;
  if (!in) return value;
  for (std::string line; std::getline(in, line);) load_value(line, " ,:\t\n", &value);
  return value;
}

void remote_wait_loads(HOSTTABLE *table, int first_call) {
  // The first call waits for the measurements within the budget, sleeping
  // between looks; a later one collects those that have ended.
  const double start = now();
  for (;;) {
    int waiting = 0;
    for (int h = 1; h <= table->count; h++) {
      HOSTREC *host = table->hosts[h];
      if (host->measure_pid <= 0) continue;
      int status;
      if (waitpid(host->measure_pid, &status, WNOHANG) == 0) {
        waiting++;
        continue;
      }
      if (host->stream) fclose(host->stream), host->stream = nullptr;
      // A host whose answer holds no load stays out of the choice.
      const double load = remote_read_load(table, host->index);
      host->load_metric = load < kNoLoad ? load / host->load_weight : DBL_MAX;
      host->measure_pid = 0;
    }
    if (!waiting || !first_call || now() - start >= load_wait_budgetG) return;
    usleep(20000);
  }
}

int ICremote_find_unloaded_machine(HOSTTABLE *table, int bits) {
  if (!table) return 0;
  const bool first = next_measurementG == 0;
  if (now() >= next_measurementG) {
    for (int h = 1; h <= table->count; h++) measure(table, table->hosts[h], bits);
    remote_wait_loads(table, first);
    next_measurementG = now() + 600;
  } else {
    remote_wait_loads(table, first);
  }
  double best = 2251799813685248.0;
  int chosen = 0;
  for (int h = 1; h <= table->count; h++) {
    HOSTREC *host = table->hosts[h];
    if (host->running >= 1) continue;
    if ((bits & 0x201) == 0x201)
      note("[ICremote_find_unloaded_machine]:machine in play : %d (%s) : %.2f\n", h, host->name, host->load_metric);
    if (host->load_metric < best) best = host->load_metric, chosen = h;
  }
  if ((bits & 0x201) == 0x201) {
    if (chosen)
      note("[ICremote_find_unloaded_machine]:best machine available play : %d (%s) : %.2f\n", chosen,
           table->hosts[chosen]->name, best);
    else
      note("[ICremote_find_unloaded_machine]:waiting for machine to come free.\n");
  }
  return chosen;
}

void remote_measurements_forget() { next_measurementG = 0; }

int ICremote_check_children(JOBTABLE *jobs, void (*callback)(JOBTABLE *, int)) {
  if (!jobs) return 0;
  for (int j = 1; j <= jobs->count; j++) {
    JOBREC &job = jobs->jobs[j];
    if (job.pid <= 0) continue;
    HOSTREC *host = job.host && jobs->hosts ? jobs->hosts[job.host] : nullptr;
    bool ended;
    if (host && host->daemon_port) {
      char line[64], reply[1024];
      snprintf(line, sizeof line, "icprocess exists %ld\n", static_cast<long>(job.pid));
      int alive = 1;
      ended = remote_daemon_sendG && remote_daemon_sendG(host, line, reply, sizeof reply) > 0 && jobs->interp &&
              Tcl_GetBoolean(jobs->interp, reply, &alive) == TCL_OK && !alive;
    } else {
      int status;
      ended = waitpid(job.pid, &status, WNOHANG) != 0;
    }
    if (ended) {
      job.pid = 0;
      if (callback) callback(jobs, j);
      job.host = 0;
      if (host) {
        if (host->stream) fclose(host->stream), host->stream = nullptr;
        host->running--;
      }
      if ((job.options & 0x02) && !job.pid_file.empty()) unlink(job.pid_file.c_str());
      job.pid_file.clear();
    } else if ((job.options & 0x02) && access(job.pid_file.c_str(), F_OK) != 0 && kill(job.pid, 0) == 0) {
      // The watched program removes its pid file when it ends: one without
      // it hangs on.
      kill(job.pid, SIGKILL);
    }
  }
  return jobs->count;
}

std::string ICremote_determine_ld_path(const HOSTREC *host, const char *install_root, const char *library_root) {
  const char *shell = host->shell ? host->shell : "";
  if (const char *slash = strrchr(shell, '/')) shell = slash + 1;
  const std::string type = host->machine_type ? host->machine_type : "";
  const std::string file = std::string(install_root) + "/lib/shells/" + type;
  std::string text;
  if (FILE *in = Yfile_open(file.c_str(), "r", YFILE_REPORT)) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    fclose(in);
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::vector<std::string> w = split(line, "'\t\n");
    // The words between the quotes keep their blanks; the shell's name does not.
    if (!w.empty()) w[0] = w[0].substr(0, w[0].find_last_not_of(' ') + 1);
    if (w.size() < 2 || w[0] != shell) continue;
    // The format holds two %s: the library root and the machine type, put in
    // here rather than by printf, which a file's text must not steer.
    std::string out;
    int filled = 0;
    for (size_t i = 0; i < w[1].size(); i++) {
      if (w[1][i] == '%' && i + 1 < w[1].size() && w[1][i + 1] == 's' && filled < 2) {
        out += filled++ == 0 ? library_root : type;
        i++;
      } else {
        out += w[1][i];
      }
    }
    return out;
  }
  Ymessage_print2(YMSG_WARNING, "ICremote_determine_ld_path", "Using default shell:csh\n");
  const char *variable = type == "HP-UX" ? "SHLIB_PATH" : type == "Darwin" ? "DYLD_LIBRARY_PATH" : "LD_LIBRARY_PATH";
  std::string out = std::string("setenv ") + variable + " " + library_root + "/lib/" + type;
  Ymessage_print2(YMSG_WARNING, "ICremote_determine_ld_path", "Update %s to eliminate this warning.\n\n", file.c_str());
  return out;
}
