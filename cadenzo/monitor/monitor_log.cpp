// Reading the design log into runs, their states, and the filtered pass
// through the flow that the window shows.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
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

// Whether two names are the same, compared without a call: names are short.
bool same_bytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() > 16) return !memcmp(a.data(), b.data(), a.size());
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i]) return false;
  return true;
}

// Whether a word is the text given, compared without a call.
template <size_t N>
bool is_word(std::string_view word, const char (&text)[N]) {
  return word.size() == N - 1 && !memcmp(word.data(), text, N - 1);
}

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

#ifdef __SSE2__
// Bits of the bytes of four sixteen-byte chunks that equal c.
uint64_t bytes_equal(const __m128i chunk[4], char c) {
  uint64_t bits = 0;
  for (int i = 0; i < 4; i++)
    bits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk[i], _mm_set1_epi8(c)))))
            << (16 * i);
  return bits;
}

void load_64(const char *bytes, __m128i chunk[4]) {
  for (int i = 0; i < 4; i++) chunk[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * i));
}

// The words of the first n bytes of a text from a mask of its blanks.
void words_of_mask(const char *text, uint64_t blank, size_t n, Words &w) {
  blank |= ~uint64_t(0) << n;  // the bytes after the text count as blanks
  // Bit 63 is always a blank, so every word has its end.
  uint64_t solid = ~blank, starts = solid & ~(solid << 1), ends = blank & (solid << 1);
  w.count = bits_set(starts);
  for (int k = 0; k < w.count && k < kWords; k++) {
    int from = __builtin_ctzll(starts), to = __builtin_ctzll(ends);
    w.set(k, std::string_view(text + from, static_cast<size_t>(to - from)));
    starts &= starts - 1;
    ends &= ends - 1;
  }
}
#endif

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
  __m128i chunk[4];
  load_64(bytes, chunk);
  words_of_mask(text.data(), bytes_equal(chunk, ' ') | bytes_equal(chunk, '\t') | bytes_equal(chunk, '\n'), n, w);
#else
  (void)limit;
  split_words_bytewise(text, w);
#endif
}

// Splits the line that starts at text (its newline comes before complete)
// and returns its newline.  A short line is split from the same sixteen-byte
// compares that find its end, as few as reach its newline.
const char *split_line(const char *text, const char *complete, const char *limit, Words &w) {
#ifdef __SSE2__
  if (limit - text >= 64) {
    uint64_t blank = 0;
    for (int i = 0; i < 4; i++) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 16 * i));
      unsigned newline = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))));
      unsigned space = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\t')))));
      blank |= static_cast<uint64_t>(space | newline) << (16 * i);
      if (newline) {
        size_t n = 16 * static_cast<size_t>(i) + static_cast<size_t>(__builtin_ctz(newline));
        words_of_mask(text, blank, n, w);
        return text + n;
      }
    }
  }
#endif
  const char *end = static_cast<const char *>(memchr(text, '\n', static_cast<size_t>(complete - text)));
  split_words(std::string_view(text, static_cast<size_t>(end - text)), limit, w);
  return end;
}

#ifdef __SSE2__
// The digits at p, when there are one to nine of them.
size_t short_count(const char *p) {
  size_t n = 0;
  while (n < 10 && static_cast<unsigned>(p[n] - '0') < 10) n++;
  return n < 10 ? n : 0;
}

// The words of a message in the form the suite writes, a program name and
// then " started..." or " exits <n> errors <n> warnings" with counts of
// one to nine digits, found at their places in a few compares; returns
// its newline, or null for a message of any other form.  The message's
// first 80 bytes may be read.
const char *suite_message(const char *text, Words &w) {
  unsigned blank = 0;
  for (int i = 0; i < 2; i++) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 16 * i));
    blank |= static_cast<unsigned>(_mm_movemask_epi8(
                 _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\t'))),
                              _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')))))
             << (16 * i);
  }
  if (!blank || (blank & 1)) return nullptr;
  size_t name = static_cast<size_t>(__builtin_ctz(blank));
  const char *after = text + name;
  w.set(0, std::string_view(text, name));
  if (!memcmp(after, " started...\n", 12)) {
    w.set(1, std::string_view(after + 1, 10));
    w.count = 2;
    return after + 11;
  }
  if (memcmp(after, " exits ", 7)) return nullptr;
  const char *errors = after + 7;
  size_t n = short_count(errors);
  if (!n || memcmp(errors + n, " errors ", 8)) return nullptr;
  const char *warnings = errors + n + 8;
  size_t k = short_count(warnings);
  if (!k || memcmp(warnings + k, " warnings\n", 10)) return nullptr;
  w.set(1, std::string_view(after + 1, 5));
  w.set(2, std::string_view(errors, n));
  w.set(3, std::string_view(errors + n + 1, 6));
  w.set(4, std::string_view(warnings, k));
  w.set(5, std::string_view(warnings + k + 1, 8));
  w.count = 6;
  return warnings + k + 9;
}
#endif

// The newline of a line that starts at text (it comes before complete; the
// bytes up to limit may be read): a short line's is found by sixteen-byte
// compares without a call.
const char *newline_of(const char *text, const char *complete, const char *limit) {
#ifdef __SSE2__
  for (const char *p = text; limit - p >= 16 && p < complete; p += 16) {
    unsigned newline = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), _mm_set1_epi8('\n'))));
    if (newline) return p + __builtin_ctz(newline);
    if (p - text >= 64) break;
  }
#endif
  return static_cast<const char *>(memchr(text, '\n', static_cast<size_t>(complete - text)));
}

// The newline of a line that starts at text, and the words of its message
// when the line is long enough to hold a stamp.
const char *stamped_line(const char *text, const char *complete, const char *limit, Words &message) {
  message.count = 0;
#ifdef __SSE2__
  if (limit - text >= 48) {
    uint64_t newline = 0;
    for (int i = 0; i < 3; i++) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 16 * i));
      newline |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')))))
                 << (16 * i);
    }
    if (newline & ((uint64_t(1) << (kStampColon + 1)) - 1)) return text + __builtin_ctzll(newline);
    const char *message_text = text + kStampColon + 1;
    if (limit - message_text >= 80)
      if (const char *end = suite_message(message_text, message)) return end;
    return split_line(message_text, complete, limit, message);
  }
#endif
  const char *end = static_cast<const char *>(memchr(text, '\n', static_cast<size_t>(complete - text)));
  if (static_cast<size_t>(end - text) > kStampColon)
    split_words(std::string_view(text + kStampColon + 1, static_cast<size_t>(end - text) - kStampColon - 1), limit,
                message);
  return end;
}

// The value of eight digits, by pairs, fours and eights.
long eight_digit_value(uint64_t bytes) {
  bytes = ((bytes & 0x0f0f0f0f0f0f0f0fULL) * 2561) >> 8;
  bytes = ((bytes & 0x00ff00ff00ff00ffULL) * 6553601) >> 16;
  return static_cast<long>(((bytes & 0x0000ffff0000ffffULL) * 42949672960001ULL) >> 32);
}

#ifdef __SSE2__
// The digits at p, up to max of them: their count n, up to sixteen, found
// in one compare, and their value, read eight at a time, when there are
// fewer than sixteen.  The sixteen bytes at p are read.
inline long digit_run(const char *p, size_t max, size_t &n) {
  __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  unsigned other = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmplt_epi8(chunk, _mm_set1_epi8('0')), _mm_cmpgt_epi8(chunk, _mm_set1_epi8('9')))));
  n = std::min(static_cast<size_t>(__builtin_ctz(other | 0x10000u)), max);
  if (!n || n >= 16) return 0;
  // Digits shifted to the top of their eight bytes leave zeros before them.
  uint64_t first = static_cast<uint64_t>(_mm_cvtsi128_si64(chunk));
  if (n <= 8) return eight_digit_value(first << (8 * (8 - n)));
  uint64_t second = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(chunk, 8)));
  constexpr long kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  return eight_digit_value(first) * kTens[n - 8] + eight_digit_value(second << (8 * (16 - n)));
}
#endif

// The number a word begins with (after blanks), as strtol reads it; 0 when
// it does not fit.  The bytes up to limit may be read: with sixteen of them
// up to fifteen digits are found and read in one go, eight at a time.
long number(std::string_view word, const char *limit) {
  const char *p = word.data(), *end = p + word.size();
  while (p < end && (*p == ' ' || *p == '\t')) p++;
  if (p < end && *p == '+') p++;
  bool negative = p < end && *p == '-';
  if (negative) p++;
#ifdef __SSE2__
  if (limit - p >= 16) {
    size_t n;
    long value = digit_run(p, static_cast<size_t>(end - p), n);
    if (n < 16) return negative ? -value : value;
  }
#endif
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

// The number of errors or warnings a word gives: mostly a single digit.
inline long count(std::string_view word, const char *limit) {
  unsigned digit = static_cast<unsigned>(word[0] - '0');
  return word.size() == 1 && digit < 10 ? digit : number(word, limit);
}

// Whether eight bytes are all digits.
bool eight_digits(uint64_t bytes) {
  return (bytes & 0xf0f0f0f0f0f0f0f0ULL) == 0x3030303030303030ULL &&
         ((bytes + 0x0606060606060606ULL) & 0xf0f0f0f0f0f0f0f0ULL) == 0x3030303030303030ULL;
}

// The stamp of a line that starts with "time": the number after it.  The
// suite writes it as ten digits after a blank, read here in one go.
long stamp_of(const char *record, const char *line_end, const char *limit) {
  if (line_end - record >= 16 && record[4] == ' ' && record[15] == ' ') {
    uint64_t first;
    memcpy(&first, record + 5, sizeof first);
    unsigned tens = static_cast<unsigned>(record[13] - '0'), ones = static_cast<unsigned>(record[14] - '0');
    if (eight_digits(first) && tens < 10 && ones < 10) return eight_digit_value(first) * 100 + tens * 10 + ones;
  }
  return number(std::string_view(record + 4, std::min<size_t>(static_cast<size_t>(line_end - record) - 4, 12)), limit);
}

// The first line start at or after from (itself a line start), before
// end, whose first byte is a 't': the only lines a record starts with.
// Sixteen bytes are compared at a time, each with the byte before it.
const char *next_t_line(const char *from, const char *end) {
  if (from >= end || *from == 't') return from;
  const char *p = from + 1;
#ifdef __SSE2__
  const __m128i nl = _mm_set1_epi8('\n'), t = _mm_set1_epi8('t');
  for (; p + 16 <= end; p += 16) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - 1));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, t), _mm_cmpeq_epi8(before, nl))));
    if (mask) return p + __builtin_ctz(mask);
  }
#endif
  for (; p < end; p++)
    if (*p == 't' && p[-1] == '\n') return p;
  return end;
}

// What a where line "@ <directory> HOST <host> PID <pid>" gives: its
// count of words, and its host and process id when there are six.
struct Where {
  int words = 0;
  std::string_view host;
  long pid = 0;
};

// The where line last split, up to its process id: the next ones mostly
// begin with the same bytes, so have the same first five words.  Its host
// is looked up among the names once.
struct KnownWhere {
  const char *line = nullptr;
  size_t size = 0;
  std::string_view host;  // in the line
  const std::string *kept = nullptr;  // the monitor's copy of the host's name once looked up
};

#ifdef __SSE2__
// The newline of a where line that begins as the known one did, up to its
// process id, and what it gives; null for any other line.  The line's
// first 32 bytes may be read.
inline const char *known_where(const KnownWhere &known, const char *text, const char *limit, Where &w) {
  auto same = [&](int at) {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(known.line + at)))));
  };
  unsigned equal = same(0) | same(16) << 16;
  if ((~equal & ((1u << known.size) - 1)) || is_blank(text[known.size])) return nullptr;
  // A process id of plain digits is read where its end is found; mostly
  // the line ends there.
  const char *digits = text + known.size, *p = digits;
  size_t n = 16;
  long value = limit - digits >= 16 ? digit_run(digits, 16, n) : 0;
  bool plain = n < 16 && is_blank(digits[n]);
  if (plain) p += n;
  if (*p != '\n') {
    while (!is_blank(*p)) p++;
    const char *pid_end = p;
    while (*p == ' ' || *p == '\t') p++;
    if (*p != '\n') return nullptr;
    if (!plain) value = number(std::string_view(digits, static_cast<size_t>(pid_end - digits)), limit);
  }
  w.words = 6;
  w.host = known.host;
  w.pid = value;
  return p;
}
#endif

// Splits a where line word by word (its newline comes before complete)
// and returns its newline; a line of six words begins the known one.
const char *split_new_where(KnownWhere &known, const char *text, const char *complete, const char *limit, Where &w) {
  Words words;
  const char *end = split_line(text, complete, limit, words);
  w.words = words.count;
  if (words.count != 6) return end;
  w.host = words.word(3);
  w.pid = number(words.word(5), limit);
  size_t size = static_cast<size_t>(words.start[5] - text);
  if (*text == '@' && size < 32) known = {text, size, w.host, nullptr};
  return end;
}

// Splits a where line (its newline comes before complete) and returns its
// newline; the first five words come from the known line when it begins
// as that did.
inline const char *split_where(KnownWhere &known, const char *text, const char *complete, const char *limit,
                               Where &w) {
#ifdef __SSE2__
  if (known.size && limit - text >= 32)
    if (const char *end = known_where(known, text, limit, w)) return end;
#endif
  return split_new_where(known, text, complete, limit, w);
}

const char *const kMachineSuffixes[] = {"AIX",   "HP-UX", "IRIX",  "Linux",        "Linux-alpha",
                                        "OSF1",  "SunOS4", "SunOS5", "SunOS5-i86pc", "ULTRIX"};

bool by_start(const MonitorRun *a, const MonitorRun *b) { return a->start < b->start; }

size_t name_hash(std::string_view name) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return static_cast<size_t>(h);
}

// The slot of a name: the one holding it, or the free one where it goes.
uint32_t &name_slot(MonitorNames &n, std::string_view name) {
  size_t mask = n.slots.size() - 1;
  for (size_t i = name_hash(name) & mask;; i = (i + 1) & mask) {
    uint32_t &slot = n.slots[i];
    if (!slot || same_bytes(n.names[slot - 1], name)) return slot;
  }
}

// The first eight bytes of a name, zeros after the end of a shorter one;
// its bytes up to limit may be read.
uint64_t name_head(std::string_view name, const char *limit) {
  uint64_t head = 0;
  if (std::endian::native == std::endian::little && limit - name.data() >= 8) {
    memcpy(&head, name.data(), sizeof head);
    return name.size() < 8 ? head & ((uint64_t(1) << (8 * name.size())) - 1) : head;
  }
  memcpy(&head, name.data(), std::min(name.size(), sizeof head));
  return head;
}

// The names a walk found last, by their first eight bytes and their size:
// a log's runs come from a handful of programs and hosts, found here
// without the index and without its lock.
struct NameCache {
  struct Recent {
    uint64_t head = 0;
    size_t size = 0;  // never 0 for a name held
    const std::string *name = nullptr;
  };
  Recent recent[16];
};

// Taken to look up or file a name: the parts of a big log are walked at
// once, each with the monitor's names.
std::mutex names_lockS;

// A name not in the cache, looked up in the index (and filed there when
// add is set) and cached.
const std::string *looked_up_name(MonitorNames &n, std::string_view name, bool add, NameCache::Recent &recent,
                                  uint64_t head) {
  std::lock_guard<std::mutex> hold(names_lockS);
  if (n.slots.empty()) {
    if (!add) return nullptr;
    n.slots.assign(64, 0);
  }
  uint32_t &slot = name_slot(n, name);
  if (!slot) {
    if (!add) return nullptr;
    n.names.emplace_back(name);
    slot = static_cast<uint32_t>(n.names.size());
    if (2 * n.names.size() > n.slots.size()) {
      n.slots.assign(2 * n.slots.size(), 0);
      for (size_t i = 0; i < n.names.size(); i++) name_slot(n, n.names[i]) = static_cast<uint32_t>(i + 1);
    }
  }
  recent = {head, name.size(), &n.names[slot - 1]};
  return recent.name;
}

// The monitor's copy of a program or host name, filed when add is set;
// else null when it has none.  The name's bytes up to limit may be read.
inline const std::string *kept_name(MonitorNames &n, NameCache &cache, std::string_view name, bool add,
                                    const char *limit) {
  if (name.empty()) return nullptr;  // a word is never empty
  uint64_t head = name_head(name, limit);
  NameCache::Recent &recent =
      cache.recent[(head * 0x9e3779b97f4a7c15ULL + name.size()) >> 60 & (std::size(cache.recent) - 1)];
  if (recent.head == head && recent.size == name.size() &&
      (name.size() <= 8 || !memcmp(recent.name->data() + 8, name.data() + 8, name.size() - 8)))
    return recent.name;
  return looked_up_name(n, name, add, recent, head);
}

// The host of a where line among the names (filed when add is set), kept
// with the known line when the words came from it.
const std::string *where_host(MonitorNames &n, NameCache &cache, KnownWhere &known, const Where &where, bool add,
                              const char *limit) {
  if (where.host.data() != known.host.data()) return kept_name(n, cache, where.host, add, limit);
  if (!known.kept) known.kept = kept_name(n, cache, where.host, add, limit);
  return known.kept;
}

// Runs hold the monitor's own names, so a key compares by where its names
// are kept.  Process ids mostly grow through a log: runs of neighbouring
// ids get neighbouring slots, so that the index is walked in memory order.
// Each id has four slots, so that the runs of a few programs whose ids
// interleave do not crowd one stretch of the index.
size_t key_hash(long pid, const std::string *program, const std::string *host) {
  uint64_t h = reinterpret_cast<uintptr_t>(program) * 0x9e3779b97f4a7c15ULL ^
               reinterpret_cast<uintptr_t>(host) * 0xc2b2ae3d27d4eb4fULL;
  return static_cast<size_t>(pid) * 4 + static_cast<size_t>(h >> 20);
}

bool same_key(const MonitorRun &run, long pid, const std::string *program, const std::string *host) {
  return run.pid == pid && run.program == program && run.host == host;
}

// The slot of the key: the one holding its first run, or the free one
// where that run goes.
uint32_t &slot_of(Monitor &m, long pid, const std::string *program, const std::string *host) {
  size_t mask = m.slots.size() - 1;
  for (size_t i = key_hash(pid, program, host) & mask;; i = (i + 1) & mask) {
    uint32_t &slot = m.slots[i];
    if (!slot || same_key(m.runs[slot - 1], pid, program, host)) return slot;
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
  if (!m.slots.empty() && 2 * runs <= m.slots.size()) return;
  size_t size = 64;
  while (size < 4 * runs) size *= 2;
  std::vector<uint32_t> slots;
  slots.reserve(size);
  large_pages(slots.data(), size * sizeof(uint32_t));
  slots.resize(size);
  m.slots.swap(slots);
  for (size_t i = 0; i < m.filed; i++)
    if (m.runs[i].first_of_key) slot_of(m, m.runs[i].pid, m.runs[i].program, m.runs[i].host) = static_cast<uint32_t>(i + 1);
}

// Files the runs up to the one given that are not in the index yet.
void file_runs(Monitor &m, size_t upto) {
  size_index(m, m.runs.size());
  for (; m.filed < upto; m.filed++) {
    const MonitorRun &run = m.runs[m.filed];
    slot_of(m, run.pid, run.program, run.host) = static_cast<uint32_t>(m.filed + 1);
  }
}

// Whether an earlier run holds the last run's key: a log's process ids
// mostly grow, and a run whose id is above all before it is the first
// of its key without a look at the index.
void index_last_run(Monitor &m) {
  MonitorRun &run = m.runs.back();
  if (run.pid > m.top_pid) {
    m.top_pid = run.pid;
    run.first_of_key = true;
    return;
  }
  size_t last = m.runs.size() - 1;
  file_runs(m, last);
  uint32_t &slot = slot_of(m, run.pid, run.program, run.host);
  if (!slot) {
    slot = static_cast<uint32_t>(last + 1);
    run.first_of_key = true;
  }
  m.filed = last + 1;
}

// The run of an exit record, by the monitor's copies of its names (none
// when the monitor has no such name): 1 + its index, or 0.  A program's
// exit mostly comes soon after its start, so the latest runs are looked
// at first.
uint32_t run_of_exit(Monitor &m, long pid, const std::string *program, const std::string *host) {
  if (!program || !host) return 0;  // no run has those names
  size_t n = m.runs.size();
  for (size_t i = n; i > 0 && i + 8 > n; i--) {
    const MonitorRun &run = m.runs[i - 1];
    if (same_key(run, pid, program, host)) {
      if (run.first_of_key) return static_cast<uint32_t>(i);
      break;
    }
  }
  file_runs(m, m.runs.size());
  return slot_of(m, pid, program, host);
}

// Text is walked and files read a block at a time, which stays in the
// cache.  A block that holds no whole record grows.
constexpr size_t kBlock = size_t(1) << 18;

// The run of a start record, with the monitor's names of its program and
// host.
void add_run(Monitor &m, const std::string *program, const std::string *host, long pid, long stamp) {
  MonitorRun &run = m.runs.emplace_back();
  run.program = program;
  run.host = host;
  run.pid = pid;
  run.start = stamp;
  index_last_run(m);
}

// An exit record: its process id, program and host (the monitor's names,
// null for a name it has not), and the counts of a message of six words.
struct Exit {
  long pid, stamp;
  const std::string *program, *host;
  bool counted;
  int errors, warnings;
};

// Ends the run of an exit's key in a store of runs; false when it holds
// none.
bool end_run(Monitor &store, const Exit &e) {
  uint32_t found = run_of_exit(store, e.pid, e.program, e.host);
  if (!found) return false;
  MonitorRun &run = store.runs[found - 1];
  run.end = e.stamp;
  if (e.counted) {
    run.errors = e.errors;
    run.warnings = e.warnings;
  }
  return true;
}

void report_missing_start(const Monitor &m, std::string_view program, long pid, std::string_view host) {
  Ymessage_print2(YMSG_ERROR, "read_log", "Missing start match of program:%s pid:%d host:%s\n   in log file:%s\n",
                  std::string(program).c_str(), static_cast<int>(pid), std::string(host).c_str(),
                  (m.design_dir + "/" + m.design + ".log").c_str());
}

// The counts of an exit message of six words.
int errors_of(const Words &message, const char *limit) { return static_cast<int>(count(message.word(2), limit)); }
int warnings_of(const Words &message, const char *limit) { return static_cast<int>(count(message.word(4), limit)); }

// An exit that a part's walk found no run for: a part before may hold it.
struct LateExit {
  Exit exit;
  std::string program, host;  // as logged
};

// A walk puts the records it finds into a store of runs with the
// monitor's names: the monitor's own runs, or those of a part of a big
// log, whose late exits wait for the monitor.
struct Walk {
  Monitor &m;
  Monitor &store;
  std::vector<LateExit> *late;  // null when the store is the monitor
  NameCache cache;
  void start(std::string_view program, KnownWhere &known, const Where &where, long stamp, const char *limit) {
    const std::string *kept = kept_name(m.names, cache, program, true, limit);
    add_run(store, kept, where_host(m.names, cache, known, where, true, limit), where.pid, stamp);
  }
  void exit(const Words &message, KnownWhere &known, const Where &where, long stamp, const char *limit) {
    bool counted = message.count == 6;
    Exit e{where.pid,
           stamp,
           kept_name(m.names, cache, message.word(0), false, limit),
           where_host(m.names, cache, known, where, false, limit),
           counted,
           counted ? errors_of(message, limit) : -1,
           counted ? warnings_of(message, limit) : -1};
    if (end_run(store, e)) return;
    if (late)
      late->push_back({e, std::string(message.word(0)), std::string(where.host)});
    else
      report_missing_start(m, message.word(0), where.pid, where.host);
  }
};

// A part of the log, from a line that begins with 't' up to the next
// part, walked on a thread of its own into a store of its own.
struct Part {
  long from = 0, to = 0;
  long walked = 0;  // where its walk stopped
  Monitor store;
  std::vector<LateExit> late;
};

// The monitor takes the runs of a part as it would have found them, unless
// one of them has the key of a run before the part (an exit in the part
// would end that earlier run); answers whether it took them.
bool take_part(Monitor &m, Part &part) {
  const std::vector<MonitorRun> &runs = part.store.runs;
  size_t before = m.runs.size();
  // Only a process id no higher than those before the part can repeat a
  // key; mostly there is none.
  bool above = std::all_of(runs.begin(), runs.end(), [&](const MonitorRun &run) { return run.pid > m.top_pid; });
  if (!above) {
    file_runs(m, before);
    for (const MonitorRun &run : runs)
      if (run.first_of_key && run.pid <= m.top_pid && slot_of(m, run.pid, run.program, run.host)) return false;
  }
  NameCache cache;
  for (const LateExit &late : part.late) {
    Exit e = late.exit;
    e.program = kept_name(m.names, cache, late.program, false, late.program.data() + late.program.size());
    e.host = kept_name(m.names, cache, late.host, false, late.host.data() + late.host.size());
    if (!end_run(m, e)) report_missing_start(m, late.program, e.pid, late.host);
  }
  m.runs.insert(m.runs.end(), runs.begin(), runs.end());
  if (!above || part.store.filed) {
    // The part's first runs of their keys go into the index.
    file_runs(m, before);
    for (size_t i = before; i < m.runs.size(); i++)
      if (m.runs[i].first_of_key) slot_of(m, m.runs[i].pid, m.runs[i].program, m.runs[i].host) = static_cast<uint32_t>(i + 1);
    m.filed = m.runs.size();
  }
  m.top_pid = std::max(m.top_pid, part.store.top_pid);
  return true;
}

// Reads the records of the complete lines of a text that begins at a line
// start (the bytes up to limit may be read); returns the bytes walked: the
// start of the first line not looked at.  A line is looked at only once
// the line after it is complete; a record still being written is read
// again from its start next time.  Only lines that begin with "time" can
// start a record, and the lines a record takes begin with '@', so the
// lines in between are passed over unread.
template <class Sink>
size_t read_block(Sink &sink, const char *text, size_t length, const char *limit) {
  const char *last = static_cast<const char *>(memrchr(text, '\n', length));
  if (!last) return 0;
  const char *complete = last + 1;  // the end of the complete lines
  const char *taken = nullptr;      // the end of the last record read
  const char *p = text;
  KnownWhere known;
  while ((p = next_t_line(p, complete)) < complete) {
    const char *record = p;
    Words message;
    const char *line_end = stamped_line(record, complete, limit, message);
    const char *second = line_end + 1;
    if (second == complete) break;  // the last complete line waits for a line after it
    p = second;
    if (line_end - record <= 3 || memcmp(record, "time", 4) || *second != '@' || message.count < 2) continue;
    long stamp = stamp_of(record, line_end, limit);
    // "@ <directory> HOST <host> PID <pid>": six words, no more.
    Where where;
    if (is_word(message.word(1), "started...")) {
      const char *third = newline_of(second, complete, limit) + 1;
      if (third == complete) return static_cast<size_t>(record - text);
      const char *third_end = split_where(known, third, complete, limit, where);
      if (*third == '@' && where.words == 6) {
        sink.start(message.word(0), known, where, stamp, limit);
        p = taken = third_end + 1;
      }
      continue;
    }
    if (!is_word(message.word(1), "exits")) continue;
    const char *second_end = split_where(known, second, complete, limit, where);
    if (where.words != 6) continue;
    sink.exit(message, known, where, stamp, limit);
    p = taken = second_end + 1;
  }
  if (taken == complete) return static_cast<size_t>(complete - text);
  // The walk stops at the last complete line.
  const char *before = static_cast<const char *>(memrchr(text, '\n', static_cast<size_t>(last - text)));
  return before ? static_cast<size_t>(before + 1 - text) : 0;
}

// A buffer holds a block and some bytes to spare after it, so that a line
// at its end is split in place.
constexpr size_t kSpare = 64;

// Walks the log from a line start up to to (the size it had, or the start
// of a part after), a block at a time; the lines not yet walked move to
// the front of the buffer before the next block.  Answers where the walk
// stopped.  With more set the log goes on at to with a line that begins
// with 't': a line "t" after the last block tells the walk so, and it
// stops at to.
template <class Sink>
long read_range(Sink &sink, int fd, long from, long to, bool more) {
  std::vector<char> buffer(std::min(kBlock, static_cast<size_t>(to - from)) + kSpare);
  size_t held = 0;
  for (;;) {
    long at = from + static_cast<long>(held);
    size_t want = std::min(buffer.size() - kSpare - held, static_cast<size_t>(std::max(0L, to - at)));
    ssize_t got = want ? pread(fd, buffer.data() + held, want, at) : 0;
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) held += static_cast<size_t>(got);
    bool end = got <= 0 || from + static_cast<long>(held) >= to;
    size_t length = held;
    if (end && more && from + static_cast<long>(held) == to) {
      memcpy(buffer.data() + held, "t\n", 2);
      length += 2;
    }
    size_t walked = read_block(sink, buffer.data(), length, buffer.data() + buffer.size());
    from += static_cast<long>(walked);
    if (end) break;
    held -= walked;
    memmove(buffer.data(), buffer.data() + walked, held);
    if (held == buffer.size() - kSpare) buffer.resize(2 * held + kSpare);
  }
  return from;
}

// A new part of the log of twice this many bytes and more is cut into
// parts, one for every kWalkBytes and at most kParts: a thread costs its
// start and fresh memory, worth it only over some megabytes.
constexpr long kPartBytes = long(1) << 20;
constexpr long kWalkBytes = long(5) << 19;
constexpr int kParts = 8;

// The first line start at or after at (not the log's first byte) whose
// first byte is 't', within some kilobytes; -1 when there is none.
long line_with_t(int fd, long at, long size) {
  char window[1 << 16];
  ssize_t got;
  do got = pread(fd, window, static_cast<size_t>(std::min<long>(sizeof window, size - at + 1)), at - 1);
  while (got < 0 && errno == EINTR);
  for (ssize_t i = 0; i + 1 < got; i++)
    if (window[i] == '\n' && window[i + 1] == 't') return at + i;
  return -1;
}

// Room for the runs of a new part of the log of so many bytes.
void make_room(Monitor &m, long bytes) {
  bytes = std::max(0L, bytes);
  // A start record takes more than 64 bytes: no run is moved while reading.
  size_t room = m.runs.size() + static_cast<size_t>(bytes / 64);
  if (room > m.runs.capacity()) {
    m.runs.reserve(std::max(room, 2 * m.runs.capacity()));
    large_pages(m.runs.data(), m.runs.capacity() * sizeof(MonitorRun));
  }
}

// Reads a big new part of the log in parts, cut at lines that begin with
// 't': a record begins with such a line and goes on only over lines that
// begin with '@', so each part holds its records whole.  The parts after
// the first are walked on threads of their own while the first is walked
// into the monitor, which then takes their runs in order.  Answers
// whether the log was read to its end so; else the monitor's position is
// where the walk stopped.
bool read_parts(Monitor &m, int fd, long size) {
  int count = static_cast<int>(std::min<long>(std::min<long>(kParts, std::thread::hardware_concurrency()),
                                              std::max(2L, (size - m.position) / kWalkBytes)));
  std::vector<long> cuts = {m.position};
  for (int i = 1; i < count; i++) {
    long cut = line_with_t(fd, m.position + (size - m.position) / count * i, size);
    if (cut > cuts.back()) cuts.push_back(cut);
  }
  if (cuts.size() < 2) return false;
  cuts.push_back(size);
  size_t last = cuts.size() - 2;
  std::vector<Part> parts(cuts.size() - 1);
  std::vector<std::thread> walks;
  walks.reserve(parts.size());
  // The walks' threads take no signals: the process's handlers run on the
  // thread that runs the commands.
  sigset_t every, before;
  sigfillset(&every);
  pthread_sigmask(SIG_BLOCK, &every, &before);
  for (size_t k = 1; k < parts.size(); k++) {
    Part &part = parts[k];
    part.from = cuts[k];
    part.to = cuts[k + 1];
    make_room(part.store, part.to - part.from);
    try {
      walks.emplace_back([&m, &part, fd, more = k < last] {
        Walk walk{m, part.store, &part.late, {}};
        part.walked = read_range(walk, fd, part.from, part.to, more);
      });
    } catch (const std::system_error &) {
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  Walk into{m, m, nullptr, {}};
  m.position = read_range(into, fd, m.position, cuts[1], last > 0);
  bool whole = true;  // every part so far walked to its end
  for (size_t k = 1; k < parts.size(); k++) {
    if (k <= walks.size()) walks[k - 1].join();
    whole = whole && m.position == cuts[k];
    if (!whole) continue;
    if (k <= walks.size() && take_part(m, parts[k])) {
      m.position = parts[k].walked;
    } else {
      m.position = read_range(into, fd, m.position, cuts[k + 1], k < last);
    }
  }
  return whole;
}

}  // namespace

void monitor_read_text(Monitor &m, const char *text, long length) {
  make_room(m, length - m.position);
  size_t block = kBlock;
  Walk into{m, m, nullptr, {}};
  while (m.position < length) {
    size_t rest = static_cast<size_t>(length - m.position), size = std::min(block, rest);
    size_t walked = read_block(into, text + m.position, size, text + length);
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
  if (size - m.position < 2 * kPartBytes || !read_parts(m, fd, size)) {
    Walk into{m, m, nullptr, {}};
    m.position = read_range(into, fd, m.position, size, false);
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
    if (here && *run.host == here) run.state = YprocessExists(static_cast<int>(run.pid)) ? RUN_RUNNING : RUN_CRASH;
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
      run.shown = static_cast<uint32_t>(dot);
      return true;
    }
  return false;
}

std::vector<MonitorRun *> monitor_runs(Monitor &m) {
  std::vector<MonitorRun *> list;
  list.reserve(m.runs.size());
  for (MonitorRun &run : m.runs) list.push_back(&run);
  std::stable_sort(list.begin(), list.end(), [](const MonitorRun *a, const MonitorRun *b) {
    return std::tie(a->pid, *a->program, *a->host) < std::tie(b->pid, *b->program, *b->host);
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
