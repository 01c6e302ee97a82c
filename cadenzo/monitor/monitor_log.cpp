// Reading the design log into runs, their states, and the filtered pass
// through the flow that the window shows.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "monitor.h"
#include "yfile.h"
#include "ymessage.h"
#include "ysystem.h"

namespace {

// The message of a stamped line starts after the ':' at this position.
constexpr size_t kStampColon = 40;

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && strchr(" \t\n", text[i])) i++;
    size_t start = i;
    while (i < text.size() && !strchr(" \t\n", text[i])) i++;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

long number(std::string_view word) { return strtol(std::string(word).c_str(), nullptr, 10); }

// The complete lines of a text from a position: each ends with its newline.
struct Lines {
  const char *text;
  long length;
  // The line at pos, without its newline; false when no complete line starts there.
  bool at(long pos, std::string_view *line, long *next) const {
    if (pos >= length) return false;
    const void *nl = memchr(text + pos, '\n', static_cast<size_t>(length - pos));
    if (!nl) return false;
    long end = static_cast<const char *>(nl) - text;
    *line = std::string_view(text + pos, static_cast<size_t>(end - pos));
    *next = end + 1;
    return true;
  }
};

// "@ <directory> HOST <host> PID <pid>"; false unless the line has those six words.
bool where_words(std::string_view line, std::vector<std::string_view> *words) {
  if (line.empty() || line[0] != '@') return false;
  *words = split_words(line);
  return words->size() == 6;
}

const char *const kMachineSuffixes[] = {"AIX",   "HP-UX", "IRIX",  "Linux",        "Linux-alpha",
                                        "OSF1",  "SunOS4", "SunOS5", "SunOS5-i86pc", "ULTRIX"};

bool by_start(const MonitorRun *a, const MonitorRun *b) { return a->start < b->start; }

}  // namespace

void monitor_read_text(Monitor &m, const char *text, long length) {
  Lines lines{text, length};
  long pos = m.position;
  std::string_view line, second, third;
  long next, after_second, after_third;
  while (lines.at(pos, &line, &next)) {
    // A line is looked at only once the line after it is complete; a record
    // still being written is read again from its start next time.
    if (!lines.at(next, &second, &after_second)) break;
    if (line.size() <= 3 || line.substr(0, 4) != "time" || second.empty() || second[0] != '@') {
      pos = next;
      continue;
    }
    std::vector<std::string_view> message =
        line.size() > kStampColon ? split_words(line.substr(kStampColon + 1)) : std::vector<std::string_view>{};
    if (message.size() < 2) {
      pos = next;
      continue;
    }
    long stamp = number(line.substr(4, std::min<size_t>(line.size() - 4, 12)));
    std::vector<std::string_view> where;
    if (message[1] == "started...") {
      if (!lines.at(after_second, &third, &after_third)) break;
      if (where_words(third, &where)) {
        MonitorRun run;
        run.program = std::string(message[0]);
        run.host = std::string(where[3]);
        run.pid = number(where[5]);
        run.start = stamp;
        MonitorKey key{run.pid, run.program, run.host};
        m.runs.emplace(key, std::move(run));
        pos = after_third;
      } else {
        pos = next;
      }
      continue;
    }
    if (message[1] == "exits" && where_words(second, &where)) {
      MonitorKey key{number(where[5]), std::string(message[0]), std::string(where[3])};
      auto found = m.runs.find(key);
      if (found == m.runs.end()) {
        Ymessage_print2(YMSG_ERROR, "read_log", "Missing start match of program:%s pid:%d host:%s\n   in log file:%s\n",
                        std::get<1>(key).c_str(), static_cast<int>(std::get<0>(key)), std::get<2>(key).c_str(),
                        (m.design_dir + "/" + m.design + ".log").c_str());
      } else {
        found->second.end = stamp;
        if (message.size() == 6) {
          found->second.errors = static_cast<int>(number(message[2]));
          found->second.warnings = static_cast<int>(number(message[4]));
        }
      }
      pos = after_second;
      continue;
    }
    pos = next;
  }
  m.position = pos;
}

int monitor_read_log(Monitor &m) {
  std::string path = m.design_dir + "/" + m.design + ".log";
  long size = Yfile_size(path.c_str());
  if (size >= 0 && size <= m.position) return 0;
  YMMAP *map = Ymmap_open(path.c_str(), "r", 0);
  if (!map) return 1;
  // A log that was cut shorter is read again from its start.
  if (map->length < m.position) m.position = 0;
  monitor_read_text(m, map->addr, map->length);
  Ymmap_close(map);
  return 0;
}

void run_set_state(MonitorRun &run) {
  if (run.start > 0 && run.end > 0) {
    run.state = run.errors > 0 ? RUN_COMPLETED_WITH_ERRORS : RUN_COMPLETED;
  } else if (run.start > 0 && run.end < 0 && run.pid > 0) {
    // A process id means something only on the machine that ran it.
    const char *here = Yhostname();
    if (here && run.host == here) run.state = YprocessExists(static_cast<int>(run.pid)) ? RUN_RUNNING : RUN_CRASH;
  }
}

const char *run_state_name(int state) {
  switch (state) {
    case RUN_RUNNING:
      return "RUNNING";
    case RUN_COMPLETED:
      return "COMPLETED";
    case RUN_COMPLETED_WITH_ERRORS:
      return "COMPLETED_WITH_ERRORS";
    case RUN_CRASH:
      return "CRASH";
    default:
      return "UNKNOWN";
  }
}

bool run_name_matches(MonitorRun &run, const std::string &object) {
  if (!strcasecmp(run.program.c_str(), object.c_str())) return true;
  size_t dot = run.program.rfind('.');
  if (dot == std::string::npos) return false;
  if (strcasecmp(run.program.substr(0, dot).c_str(), object.c_str())) return false;
  std::string suffix = run.program.substr(dot + 1);
  for (const char *s : kMachineSuffixes)
    if (suffix == s) {
      run.program.resize(dot);
      return true;
    }
  return false;
}

void monitor_filter(Monitor &m, bool every_run) {
  if (m.runs.empty() || m.filtered_made || m.graph.empty()) return;
  std::vector<MonitorRun *> set;
  for (auto &[key, run] : m.runs) {
    bool matches = false;
    for (int i = 1; i <= m.count && !matches; i++) matches = run_name_matches(run, m.graph[i].name);
    if (!matches) continue;
    run_set_state(run);
    set.push_back(&run);
  }
  std::stable_sort(set.begin(), set.end(), by_start);
  m.filtered_made = true;
  if (every_run) {
    m.filtered = std::move(set);
    return;
  }
  // Per object the runs of its latest start, then per object in flow order
  // the first of them that started no earlier than the one taken before.
  std::vector<MonitorRun *> latest;
  for (int i = 1; i <= m.count; i++) {
    long newest = 0;
    for (MonitorRun *run : set)
      if (run_name_matches(*run, m.graph[i].name)) {
        run->object = i;
        newest = std::max(newest, run->start);
      }
    if (newest > 0)
      for (MonitorRun *run : set)
        if (run->start == newest && run_name_matches(*run, m.graph[i].name)) latest.push_back(run);
  }
  std::stable_sort(latest.begin(), latest.end(), by_start);
  latest.erase(std::unique(latest.begin(), latest.end()), latest.end());
  m.filtered.clear();
  long t = 0;
  for (int i = 1; i <= m.count; i++)
    for (MonitorRun *run : latest)
      if (run->start >= t && run_name_matches(*run, m.graph[i].name)) {
        m.filtered.push_back(run);
        t = run->start;
        break;
      }
}

std::vector<MonitorRun *> monitor_report(Monitor &m) {
  std::vector<MonitorRun *> list;
  if (m.filtered_made) {
    list = std::move(m.filtered);
  } else {
    for (auto &[key, run] : m.runs) {
      run_set_state(run);
      list.push_back(&run);
    }
    std::stable_sort(list.begin(), list.end(), by_start);
  }
  m.filtered.clear();
  m.filtered_made = false;
  return list;
}
