// The design log <design>.log: start and exit records, the message hook that
// appends every delivered message, the banner block and the design-directory
// rule.  The flow manager parses the records, so their formats are fixed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "yfile.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"

namespace {

enum {
  LOG_BUSY = 1,  // a log write is under way (the channel may call back)
};

struct LogState {
  char design[30] = "";
  char path[YLOG_PATH_SIZE] = "";
  int flags = 0;
};
LogState logG;

std::string current_directory() {
  char buffer[YLOG_DIR_BUFSIZE];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Appends one record with a single write on a descriptor opened in append
// mode (a stream would first seek to the end for nothing), so records of
// programs sharing the log never interleave and a crash leaves whole records.
void append(const std::string &record) {
  FILE *fp = nullptr;
  int fd = open(logG.path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    fp = Yfile_open(logG.path, "a", YFILE_FATAL);  // says why and ends the program
    if (!fp) return;
    fd = fileno(fp);
  }
  const char *p = record.data();
  size_t left = record.size();
  bool failed = false;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (fp) fclose(fp);
  else close(fd);
  if (failed) Ymessage_syserr(1, "Ylog_msg", "could not append to file %s.\n", logG.path);
}

std::string stamped(const char *text) {
  long seconds = 0;
  const char *date = YcurTime(&seconds);
  char head[64];
  snprintf(head, sizeof head, "time %10ld ", seconds);
  return std::string(head) + (date ? date : "") + ":" + (text ? text : "") + "\n";
}

std::string where_line() {
  std::string dir = current_directory();
  const char *host = Yhostname();
  return "@ " + (dir.empty() ? std::string("unknown path") : dir) + " HOST " + (host ? host : "") +
         " PID " + std::to_string(getpid()) + "\n";
}

struct BusyGuard {
  BusyGuard() { logG.flags |= LOG_BUSY; }
  ~BusyGuard() { logG.flags &= ~LOG_BUSY; }
};

}  // namespace

YMSGHOOK *Ylog_start(const char *design, const char *text, int flags, int argc, char **argv) {
  if (logG.flags & LOG_BUSY) return nullptr;
  snprintf(logG.design, sizeof logG.design, "%s", design ? design : "");

  std::string dir;
  if (flags & YLOG_USERDIR) {
    const char *home = Ygethomedir(Ygetlogin());
    dir = std::string(home ? home : "") + "/.zorvex";
  } else {
    char buffer[YLOG_DIR_BUFSIZE];
    const char *design_dir = Ylog_adjust_full_path(buffer);
    dir = design_dir ? design_dir : current_directory();
  }
  snprintf(logG.path, sizeof logG.path, "%s/%s.log", dir.c_str(), logG.design);

  std::string record;
  if (flags & YLOG_SEPARATOR) record.append(52, '#').append("\n");
  // The start record: the stamped caller text, the arguments, where it runs.
  record += stamped(text) + "@ ";
  for (int i = 0; i < argc && argv && argv[i]; ++i) record.append(argv[i]).append(" ");
  record += "\n";
  {
    BusyGuard busy;
    record += where_line();
    append(record);
  }
  return Ymessage_func(Ylog_message_hook, YMSGHOOK_DESCRIPTOR, nullptr, 0);
}

void Ylog_message_hook(const char *text, int, void *) { Ylog_msg(text, 0); }

void Ylog_msg(const char *text, int stamp) {
  if ((logG.flags & LOG_BUSY) || !logG.design[0] || !logG.path[0]) return;
  BusyGuard busy;
  append(stamp ? stamped(text) : std::string(text ? text : ""));
}

void Ylog_exit(const char *program, int errors, int warnings) {
  char counts[160];
  snprintf(counts, sizeof counts, "%s exits %d errors %d warnings\n", program ? program : "",
           errors, warnings);
  std::string text = counts;
  {
    BusyGuard busy;  // Yhostname and the directory may report through the channel
    text += where_line();
  }
  Ylog_msg(text.c_str(), 1);
}

char *Ylog_intro(const char *title, char *buffer, int flags) {
  if (!buffer) return nullptr;
  std::string block;
  const char *t = title ? title : "";
  if (flags & YLOG_INTRO_TITLE) {
    block = std::string("\n") + t + "\n";
  } else if (flags & YLOG_INTRO_FIRSTLINE) {
    if (const char *nl = strchr(t, '\n'))
      block = std::string(t, nl) + " ";
    else
      block = std::string("\n") + t + "\n";
  }
  logG.flags |= flags & (YLOG_CUT_PLACE | YLOG_CUT_ROUTE | YLOG_CUT_FLOORPLAN);
  block += "Zorvex physical-design suite.  All rights reserved.\n\n";
  strcat(buffer, block.c_str());
  if (flags & YLOG_INTRO_PRINT) {
    Ymessage_print(YMSG_PLAIN, nullptr, buffer);
    return nullptr;
  }
  return buffer;
}

const char *Ylog_pathname() { return logG.path[0] ? logG.path : nullptr; }

const char *Ylog_set_pathname(const char *path) {
  if (path) {
    snprintf(logG.path, sizeof logG.path, "%s", path);
  } else {
    char buffer[YLOG_DIR_BUFSIZE];
    if (const char *dir = Ylog_adjust_full_path(buffer))
      snprintf(logG.path, sizeof logG.path, "%s/%s.log", dir, logG.design);
    else
      snprintf(logG.path, sizeof logG.path, "%s.log", logG.design);
  }
  return logG.path;
}

void Ylog_reset() {
  logG.design[0] = '\0';
  logG.path[0] = '\0';
}

char *Ylog_adjust_full_path(char *buffer) {
  if (!getcwd(buffer, YLOG_DIR_BUFSIZE)) {
    Ymessage_syserr(1, "Ylog_adjust_full_path", "can't get current working directory.");
    return nullptr;
  }
  const char *last = strrchr(buffer, '/');
  if (last && strcmp(last + 1, "preroute") == 0) return buffer;
  static const struct {
    const char *name;
    int flag;
  } cuts[] = {{"place", YLOG_CUT_PLACE}, {"route", YLOG_CUT_ROUTE}, {"floorplan", YLOG_CUT_FLOORPLAN}};
  for (char *slash = strchr(buffer, '/'); slash; slash = strchr(slash + 1, '/')) {
    const char *component = slash + 1;
    size_t len = strcspn(component, "/");
    for (const auto &cut : cuts) {
      if ((logG.flags & cut.flag) && slash != buffer && len == strlen(cut.name) &&
          strncmp(component, cut.name, len) == 0) {
        *slash = '\0';
        return buffer;
      }
    }
  }
  return nullptr;
}
