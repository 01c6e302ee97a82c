// Reading the design log into runs, their states, and the filtered pass
// through the flow that the window shows.
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <tuple>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>

#include "monitor.h"
#include "yfile.h"
#include "ymessage.h"
#include "ysystem.h"

namespace {

// The message of a stamped line starts after the ':' at this position.
constexpr size_t kStampColon = 40;

// Up to kWords words of a text, split at blanks, tabs and newlines; the
// count tells how many there were in all.  No record needs more than six.
constexpr int kWords = 6;
struct Words {
  std::string_view word[kWords];
  int count = 0;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

Words split_words(std::string_view text) {
  Words w;
  size_t i = 0, n = text.size();
  while (i < n) {
    while (i < n && is_blank(text[i])) i++;
    size_t start = i;
    while (i < n && !is_blank(text[i])) i++;
    if (i > start) {
      if (w.count < kWords) w.word[w.count] = text.substr(start, i - start);
      w.count++;
    }
  }
  return w;
}

// The number a word begins with (after blanks), as strtol reads it.
long number(std::string_view word) {
  size_t i = 0;
  while (i < word.size() && (word[i] == ' ' || word[i] == '\t')) i++;
  if (i < word.size() && word[i] == '+') i++;
  long value = 0;
  std::from_chars(word.data() + i, word.data() + word.size(), value);
  return value;
}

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
bool where_words(std::string_view line, Words *words) {
  if (line.empty() || line[0] != '@') return false;
  *words = split_words(line);
  return words->count == 6;
}

const char *const kMachineSuffixes[] = {"AIX",   "HP-UX", "IRIX",  "Linux",        "Linux-alpha",
                                        "OSF1",  "SunOS4", "SunOS5", "SunOS5-i86pc", "ULTRIX"};

bool by_start(const MonitorRun *a, const MonitorRun *b) { return a->start < b->start; }

// Process ids mostly grow through a log: runs of neighbouring ids get
// neighbouring slots, so that the index is walked in memory order.
size_t key_hash(long pid, std::string_view program, std::string_view host) {
  size_t h = std::hash<std::string_view>()(program) ^ (std::hash<std::string_view>()(host) * 0x9e3779b97f4a7c15ULL);
  return static_cast<size_t>(pid) + h * 0xff51afd7ed558ccdULL;
}

// The slot of the key: the one holding its first run, or the free one
// where that run goes.
uint32_t &slot_of(Monitor &m, long pid, std::string_view program, std::string_view host) {
  size_t mask = m.slots.size() - 1;
  for (size_t i = key_hash(pid, program, host) & mask;; i = (i + 1) & mask) {
    uint32_t &slot = m.slots[i];
    if (!slot) return slot;
    const MonitorRun &run = m.runs[slot - 1];
    if (run.pid == pid && run.program == program && run.host == host) return slot;
  }
}

// An index of room for the runs given (a power of two, at most half full).
void size_index(Monitor &m, size_t runs) {
  if (2 * runs <= m.slots.size()) return;
  size_t size = 64;
  while (size < 4 * runs) size *= 2;
  m.slots.assign(size, 0);
  for (size_t i = 0; i < m.runs.size(); i++)
    if (m.runs[i].first_of_key) slot_of(m, m.runs[i].pid, m.runs[i].program, m.runs[i].host) = static_cast<uint32_t>(i + 1);
}

// Files the last run read under its key unless an earlier run holds the key.
void index_last_run(Monitor &m) {
  size_index(m, m.runs.size());
  MonitorRun &run = m.runs.back();
  uint32_t &slot = slot_of(m, run.pid, run.program, run.host);
  if (!slot) {
    slot = static_cast<uint32_t>(m.runs.size());
    run.first_of_key = true;
  }
}

// The run of an exit record: 1 + its index, or 0.  A program's exit
// mostly comes soon after its start, so the latest runs are looked at
// first.
uint32_t run_of_exit(Monitor &m, long pid, std::string_view program, std::string_view host) {
  size_t n = m.runs.size();
  for (size_t i = n; i > 0 && i + 8 > n; i--) {
    const MonitorRun &run = m.runs[i - 1];
    if (run.pid == pid && run.program == program && run.host == host) {
      if (run.first_of_key) return static_cast<uint32_t>(i);
      break;
    }
  }
  return m.slots.empty() ? 0 : slot_of(m, pid, program, host);
}

}  // namespace

void monitor_read_text(Monitor &m, const char *text, long length) {
  Lines lines{text, length};
  // Room for every run the new text can hold (a start record takes more
  // than 64 bytes): no run is moved while reading.
  size_t room = m.runs.size() + static_cast<size_t>(std::max(0L, length - m.position) / 64);
  if (room > m.runs.capacity()) m.runs.reserve(std::max(room, 2 * m.runs.capacity()));
  // An index for a log of nothing but records (some 200 bytes a run).
  size_index(m, m.runs.size() + static_cast<size_t>(std::max(0L, length - m.position) / 256));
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
    Words message = line.size() > kStampColon ? split_words(line.substr(kStampColon + 1)) : Words();
    if (message.count < 2) {
      pos = next;
      continue;
    }
    long stamp = number(line.substr(4, std::min<size_t>(line.size() - 4, 12)));
    Words where;
    if (message.word[1] == "started...") {
      if (!lines.at(after_second, &third, &after_third)) break;
      if (where_words(third, &where)) {
        MonitorRun run;
        run.program = std::string(message.word[0]);
        run.host = std::string(where.word[3]);
        run.pid = number(where.word[5]);
        run.start = stamp;
        m.runs.push_back(std::move(run));
        index_last_run(m);
        pos = after_third;
      } else {
        pos = next;
      }
      continue;
    }
    if (message.word[1] == "exits" && where_words(second, &where)) {
      long pid = number(where.word[5]);
      std::string_view program = message.word[0], host = where.word[3];
      uint32_t found = run_of_exit(m, pid, program, host);
      if (!found) {
        Ymessage_print2(YMSG_ERROR, "read_log", "Missing start match of program:%s pid:%d host:%s\n   in log file:%s\n",
                        std::string(program).c_str(), static_cast<int>(pid), std::string(host).c_str(),
                        (m.design_dir + "/" + m.design + ".log").c_str());
      } else {
        MonitorRun &run = m.runs[found - 1];
        run.end = stamp;
        if (message.count == 6) {
          run.errors = static_cast<int>(number(message.word[2]));
          run.warnings = static_cast<int>(number(message.word[4]));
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

bool same_text(std::string_view a, const std::string &b) {
  return a.size() == b.size() && !strncasecmp(a.data(), b.data(), a.size());
}

bool run_name_matches(MonitorRun &run, const std::string &object) {
  std::string_view name = run.name();
  if (same_text(name, object)) return true;
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || !same_text(name.substr(0, dot), object)) return false;
  std::string_view suffix = name.substr(dot + 1);
  for (const char *s : kMachineSuffixes)
    if (suffix == s) {
      run.shown = dot;
      return true;
    }
  return false;
}

std::vector<MonitorRun *> monitor_runs(Monitor &m) {
  std::vector<MonitorRun *> list;
  list.reserve(m.runs.size());
  for (MonitorRun &run : m.runs) list.push_back(&run);
  std::stable_sort(list.begin(), list.end(), [](const MonitorRun *a, const MonitorRun *b) {
    return std::tie(a->pid, a->program, a->host) < std::tie(b->pid, b->program, b->host);
  });
  return list;
}

void monitor_filter(Monitor &m, bool every_run) {
  if (m.runs.empty() || m.filtered_made || m.graph.empty()) return;
  std::vector<MonitorRun *> set;
  for (MonitorRun *run : monitor_runs(m)) {
    bool matches = false;
    for (int i = 1; i <= m.count && !matches; i++) matches = run_name_matches(*run, m.graph[i].name);
    if (!matches) continue;
    run_set_state(*run);
    set.push_back(run);
  }
  std::stable_sort(set.begin(), set.end(), by_start);
  m.filtered_made = true;
  m.filtered.clear();
  if (every_run) {
    for (MonitorRun *run : set) m.filtered.push_back(static_cast<size_t>(run - m.runs.data()));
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
        if (run->start == newest && run_name_matches(*run, m.graph[i].name) &&
            std::find(latest.begin(), latest.end(), run) == latest.end())
          latest.push_back(run);
  }
  std::stable_sort(latest.begin(), latest.end(), by_start);
  long t = 0;
  for (int i = 1; i <= m.count; i++)
    for (MonitorRun *run : latest)
      if (run->start >= t && run_name_matches(*run, m.graph[i].name)) {
        m.filtered.push_back(static_cast<size_t>(run - m.runs.data()));
        t = run->start;
        break;
      }
}

std::vector<MonitorRun *> monitor_report(Monitor &m) {
  std::vector<MonitorRun *> list;
  if (m.filtered_made) {
    for (size_t i : m.filtered) list.push_back(&m.runs[i]);
  } else {
    list = monitor_runs(m);
    for (MonitorRun *run : list) run_set_state(*run);
    std::stable_sort(list.begin(), list.end(), by_start);
  }
  m.filtered.clear();
  m.filtered_made = false;
  return list;
}
