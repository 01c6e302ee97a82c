// Reading the design log into runs, their states, and the filtered pass
// through the flow that the window shows.
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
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
  int count = 0;
  // Left unset past the words found: clearing them costs more than the split.
  const char *start[kWords];
  size_t size[kWords];
  std::string_view word(int k) const { return std::string_view(start[k], size[k]); }
  void set(int k, std::string_view text) {
    start[k] = text.data();
    size[k] = text.size();
  }
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void split_words_bytewise(std::string_view text, Words &w) {
  w.count = 0;
  size_t i = 0, n = text.size();
  while (i < n) {
    while (i < n && is_blank(text[i])) i++;
    size_t start = i;
    while (i < n && !is_blank(text[i])) i++;
    if (i > start) {
      if (w.count < kWords) w.set(w.count, text.substr(start, i - start));
      w.count++;
    }
  }
}

// The bits set in a mask (without a popcnt instruction to count on).
int bits_set(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// Word boundaries come too irregularly to be predicted: a text shorter
// than 64 bytes (every record line the suite writes) is split from a mask
// of its blanks, sixteen bytes compared at a time.  The bytes up to limit
// may be read; near it the text is copied first.
void split_words(std::string_view text, const char *limit, Words &w) {
#ifdef __SSE2__
  size_t n = text.size();
  if (n >= 64) return split_words_bytewise(text, w);
  const char *bytes = text.data();
  alignas(16) char padded[64];
  if (limit - bytes < 64) {
    memset(padded, ' ', sizeof padded);
    memcpy(padded, bytes, n);
    bytes = padded;
  }
  uint64_t blank = ~uint64_t(0) << n;  // the bytes after the text count as blanks
  for (int i = 0; i < 4; i++) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\t'))),
                               _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')));
    blank |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * i);
  }
  // Bit 63 is always a blank, so every word has its end.
  uint64_t solid = ~blank, starts = solid & ~(solid << 1), ends = blank & (solid << 1);
  w.count = bits_set(starts);
  for (int k = 0; k < w.count && k < kWords; k++) {
    int from = __builtin_ctzll(starts), to = __builtin_ctzll(ends);
    w.set(k, text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
    starts &= starts - 1;
    ends &= ends - 1;
  }
#else
  (void)limit;
  split_words_bytewise(text, w);
#endif
}

// The number a word begins with (after blanks), as strtol reads it; 0 when
// it does not fit.
long number(std::string_view word) {
  const char *p = word.data(), *end = p + word.size();
  while (p < end && (*p == ' ' || *p == '\t')) p++;
  if (p < end && *p == '+') p++;
  bool negative = p < end && *p == '-';
  if (negative) p++;
  const char *digits = p;
  while (p < end && static_cast<unsigned>(*p - '0') < 10) p++;
  long value = 0;
  if (p - digits <= 18) {  // too few digits to overflow
    for (const char *d = digits; d < p; d++) value = value * 10 + (*d - '0');
    return negative ? -value : value;
  }
  for (const char *d = digits; d < p; d++) {
    int digit = *d - '0';
    if (__builtin_mul_overflow(value, 10, &value) ||
        (negative ? __builtin_sub_overflow(value, digit, &value) : __builtin_add_overflow(value, digit, &value)))
      return 0;
  }
  return value;
}

// The offsets of the newlines of a text, in order, into a vector kept
// from one block to the next.  With SSE2 sixteen bytes are compared at a
// time, so that a log of short lines costs little more than its bytes.
void find_newlines(const char *text, size_t length, std::vector<size_t> &newlines) {
  newlines.clear();
  size_t i = 0;
#ifdef __SSE2__
  const __m128i nl = _mm_set1_epi8('\n');
  for (; i + 16 <= length; i += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, nl)));
    for (; mask; mask &= mask - 1) newlines.push_back(i + static_cast<size_t>(__builtin_ctz(mask)));
  }
#endif
  for (; i < length; i++)
    if (text[i] == '\n') newlines.push_back(i);
}

// The complete lines of a block of text that begins at a line start.
struct Lines {
  const char *text;
  const std::vector<size_t> &newlines;
  size_t count() const { return newlines.size(); }
  size_t start(size_t k) const { return k ? newlines[k - 1] + 1 : 0; }
  // Line k without its newline.
  std::string_view operator[](size_t k) const { return std::string_view(text + start(k), newlines[k] - start(k)); }
};

// "@ <directory> HOST <host> PID <pid>"; false unless the line has those six words.
bool where_words(std::string_view line, const char *limit, Words *words) {
  if (line.empty() || line[0] != '@') return false;
  split_words(line, limit, *words);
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

// Fresh memory of many megabytes in large pages: the runs of a big log
// are otherwise written at the cost of a page fault every 4 kB.
void large_pages(void *memory, size_t bytes) {
  constexpr uintptr_t kLarge = uintptr_t(1) << 21;
  uintptr_t from = (reinterpret_cast<uintptr_t>(memory) + kLarge - 1) & ~(kLarge - 1);
  uintptr_t to = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(kLarge - 1);
  if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

// An index of room for the runs given (a power of two, at most half full).
void size_index(Monitor &m, size_t runs) {
  if (2 * runs <= m.slots.size()) return;
  size_t size = 64;
  while (size < 4 * runs) size *= 2;
  std::vector<uint32_t> slots;
  slots.reserve(size);
  large_pages(slots.data(), size * sizeof(uint32_t));
  slots.resize(size);
  m.slots.swap(slots);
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

// Text is walked and files read a block at a time: the block and its
// newlines stay in the cache.  A block that holds no whole record grows.
constexpr size_t kBlock = size_t(1) << 18;

// Reads the records of the complete lines of a text that begins at a line
// start (the bytes up to limit may be read); returns the bytes walked: the
// start of the first line not looked at.  A line is looked at only once
// the line after it is complete; a record still being written is read
// again from its start next time.
size_t read_block(Monitor &m, const char *text, size_t length, const char *limit, std::vector<size_t> &newlines) {
  find_newlines(text, length, newlines);
  Lines lines{text, newlines};
  size_t k = 0;
  while (k + 1 < lines.count()) {
    std::string_view line = lines[k], second = lines[k + 1];
    if (line.size() <= 3 || line.substr(0, 4) != "time" || second.empty() || second[0] != '@') {
      k++;
      continue;
    }
    Words message;
    if (line.size() > kStampColon) split_words(line.substr(kStampColon + 1), limit, message);
    if (message.count < 2) {
      k++;
      continue;
    }
    long stamp = number(line.substr(4, std::min<size_t>(line.size() - 4, 12)));
    Words where;
    if (message.word(1) == "started...") {
      if (k + 2 >= lines.count()) break;
      if (where_words(lines[k + 2], limit, &where)) {
        MonitorRun &run = m.runs.emplace_back();
        run.program = message.word(0);
        run.host = where.word(3);
        run.pid = number(where.word(5));
        run.start = stamp;
        index_last_run(m);
        k += 3;
      } else {
        k++;
      }
      continue;
    }
    if (message.word(1) == "exits" && where_words(second, limit, &where)) {
      long pid = number(where.word(5));
      std::string_view program = message.word(0), host = where.word(3);
      uint32_t found = run_of_exit(m, pid, program, host);
      if (!found) {
        Ymessage_print2(YMSG_ERROR, "read_log", "Missing start match of program:%s pid:%d host:%s\n   in log file:%s\n",
                        std::string(program).c_str(), static_cast<int>(pid), std::string(host).c_str(),
                        (m.design_dir + "/" + m.design + ".log").c_str());
      } else {
        MonitorRun &run = m.runs[found - 1];
        run.end = stamp;
        if (message.count == 6) {
          run.errors = static_cast<int>(number(message.word(2)));
          run.warnings = static_cast<int>(number(message.word(4)));
        }
      }
      k += 2;
      continue;
    }
    k++;
  }
  return lines.start(k);
}

// Room for the runs and the index of a new part of the log of so many bytes.
void make_room(Monitor &m, long bytes) {
  bytes = std::max(0L, bytes);
  // A start record takes more than 64 bytes: no run is moved while reading.
  size_t room = m.runs.size() + static_cast<size_t>(bytes / 64);
  if (room > m.runs.capacity()) {
    m.runs.reserve(std::max(room, 2 * m.runs.capacity()));
    large_pages(m.runs.data(), m.runs.capacity() * sizeof(MonitorRun));
  }
  // An index for a log of nothing but records (some 200 bytes a run).
  size_index(m, m.runs.size() + static_cast<size_t>(bytes / 256));
}

}  // namespace

void monitor_read_text(Monitor &m, const char *text, long length) {
  make_room(m, length - m.position);
  std::vector<size_t> newlines;
  size_t block = kBlock;
  while (m.position < length) {
    size_t rest = static_cast<size_t>(length - m.position), size = std::min(block, rest);
    size_t walked = read_block(m, text + m.position, size, text + length, newlines);
    m.position += static_cast<long>(walked);
    if (size == rest) break;
    block = walked ? kBlock : 2 * block;
  }
}

int monitor_read_log(Monitor &m) {
  std::string path = m.design_dir + "/" + m.design + ".log";
  long size = Yfile_size(path.c_str());
  if (size < 0) return 1;
  if (size <= m.position) return 0;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  make_room(m, size - m.position);
  // The log is read up to the size it had, a block at a time; the lines
  // not yet walked move to the front of the buffer before the next block.
  // Some bytes to spare after the buffer let a line at its end be split
  // in place.
  constexpr size_t kSpare = 64;
  std::vector<char> buffer(std::min(kBlock, static_cast<size_t>(size - m.position)) + kSpare);
  std::vector<size_t> newlines;
  size_t held = 0;
  for (;;) {
    long from = m.position + static_cast<long>(held);
    size_t want = std::min(buffer.size() - kSpare - held, static_cast<size_t>(std::max(0L, size - from)));
    ssize_t got = want ? pread(fd, buffer.data() + held, want, from) : 0;
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) held += static_cast<size_t>(got);
    bool end = got <= 0 || m.position + static_cast<long>(held) >= size;
    size_t walked = read_block(m, buffer.data(), held, buffer.data() + buffer.size(), newlines);
    m.position += static_cast<long>(walked);
    if (end) break;
    held -= walked;
    memmove(buffer.data(), buffer.data() + walked, held);
    if (held == buffer.size() - kSpare) buffer.resize(2 * held + kSpare);
  }
  close(fd);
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
