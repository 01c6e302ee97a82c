// The placement snapshot (.pl2): every placed cell with its row, read into
// a table so that the window can draw the cells inside row instances and
// name them.  Reading needs no window.
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <condition_variable>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "graphics.h"
#include "yfile.h"
#include "ymessage.h"
#include "yscale.h"

// A private anonymous mapping, given back to the system with its owner.
// Its pages are left small: asked for large pages, the kernel compacts
// memory at the first touch when little is free, which cost a big
// snapshot's read three times the rest of it on a machine whose memory
// the page cache held.
struct SnapshotPages {
  char *at = nullptr;
  size_t size = 0;
  SnapshotPages() = default;
  explicit SnapshotPages(size_t bytes) {
    size = (bytes + 4095) & ~size_t(4095);
    if (!size) return;
    void *m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    at = static_cast<char *>(m);
  }
  SnapshotPages(SnapshotPages &&o) noexcept : at(std::exchange(o.at, nullptr)), size(o.size) {}
  SnapshotPages &operator=(SnapshotPages &&o) noexcept {
    std::swap(at, o.at);
    std::swap(size, o.size);
    return *this;
  }
  ~SnapshotPages() {
    if (at) munmap(at, size);
  }
};

// Memory one reading thread fills from the front: blocks of at least
// `block` bytes, each mapped once and taken piece by piece, so that a
// thread's cells or texts share their pages whatever stretches it reads.
struct SnapshotArena {
  std::vector<SnapshotPages> blocks;
  char *at = nullptr, *end = nullptr;
  size_t block = 0;

  // Room for n bytes from the front, on an 8-byte boundary; `keep` takes
  // what of it was used.
  char *room(size_t n) {
    at = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(at) + 7) & ~uintptr_t(7));
    if (!at || static_cast<size_t>(end - at) < n) {
      SnapshotPages &m = blocks.emplace_back(std::max(n, block));
      at = m.at;
      end = m.at + m.size;
    }
    return at;
  }
  void keep(const char *from, size_t n) { at = const_cast<char *>(from) + n; }
  char *take(size_t n) {
    char *p = room(n);
    at += n;
    return p;
  }
  // n bytes on no boundary (texts).
  char *take_text(size_t n) {
    if (!at || static_cast<size_t>(end - at) < n) return take(n);
    char *p = at;
    at += n;
    return p;
  }
};

// A run of cells in the order of the file.
struct SnapshotRun {
  SnapshotCell *cells = nullptr;
  size_t count = 0;
};

// The cells in the order of the file, in the runs they were read in, with
// an open-addressing index on their names: a slot's place is given by the
// first bits of the name's hash; it holds 1 + the cell's number in its
// low `number_bits` bits and the last bits of the hash above them; 0 when
// free.
struct SnapshotTable {
  std::vector<SnapshotRun> parts;
  std::vector<size_t> part_start;  // the number of each part's first cell
  size_t filed = 0;
  SnapshotPages slot_pages;
  uint32_t *slots = nullptr;
  size_t slot_count = 0;
  int place_shift = 64;  // a key's hash of 32 bits in its upper half, shifted down to its place
  int number_bits = 32;
  std::vector<SnapshotPages> memory;  // of the cells and their texts

  SnapshotCell &cell(size_t i) {
    const size_t k = static_cast<size_t>(std::upper_bound(part_start.begin(), part_start.end(), i) - part_start.begin()) - 1;
    return parts[k].cells[i - part_start[k]];
  }
  // The slot's value of a key (hash << 32 | 1 + number), and the cell of a
  // slot's value.
  uint32_t slot_of(uint64_t key) const {
    return static_cast<uint32_t>((key >> 32) << number_bits | (key & 0xffffffff));
  }
  SnapshotCell &cell_of(uint32_t slot) { return cell((slot & ((uint64_t(1) << number_bits) - 1)) - 1); }
};

SnapshotTable *placement_snapshot;

namespace {

constexpr const char *kRead = "read_placement_file";
// The name index is filled by so many groups of its slots at once; a key's
// first six bits give its group.
constexpr size_t kGroups = 64;
constexpr int kGroupShift = 58;
// A line is read in pieces of at most this many characters, each counted
// as a line of its own.
constexpr size_t kPiece = 1022;

const char *owned_text(SnapshotArena &texts, std::string_view text) {
  char *copy = texts.take_text(text.size() + 1);
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// The table's copy of a model name: a snapshot names a handful of models
// for many cells, the one of the line before mostly; `models` are the
// copies made.
const char *model_text(SnapshotArena &texts, std::vector<std::string_view> &models, std::string_view model) {
  for (size_t i = models.size(); i-- > 0;) {
    if (models[i] == model) {
      if (i + 1 != models.size()) std::swap(models[i], models.back());
      return models.back().data();
    }
    if (models.size() - i > 16) break;  // not among the recent ones: keep a copy of its own
  }
  return models.emplace_back(owned_text(texts, model), model.size()).data();
}

// A name's hash, taken eight bytes at a time.
uint32_t name_hash(std::string_view name) {
  uint64_t h = 0x9e3779b97f4a7c15ULL ^ name.size();
  size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    uint64_t w;
    memcpy(&w, name.data() + i, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdULL;
    h ^= h >> 32;
  }
  uint64_t tail = 0;
  for (int shift = 0; i < name.size(); i++, shift += 8) tail |= uint64_t(static_cast<unsigned char>(name[i])) << shift;
  h = (h ^ tail) * 0xc4ceb9fe1a85ec53ULL;
  return static_cast<uint32_t>((h ^ (h >> 29)) * 0x9e3779b97f4a7c15ULL >> 32);
}

// The slot of a name (given by its text or, when that is null, by the
// cell its key gives): the one of its cell, or the free one where it goes;
// null when the search reaches the slot `limit`.  The names are looked at
// only when the bits of their hashes in the slots are alike.
uint32_t *name_slot(SnapshotTable &t, const char *name, uint64_t key, size_t limit = SIZE_MAX) {
  const size_t mask = t.slot_count - 1;
  const uint32_t value = t.slot_of(key);
  for (size_t i = static_cast<size_t>(key >> t.place_shift);;) {
    uint32_t &slot = t.slots[i];
    if (!slot) return &slot;
    if (uint64_t(slot ^ value) >> t.number_bits == 0) {
      if (!name) name = t.cell((key & 0xffffffff) - 1).name;
      if (!strcmp(t.cell_of(slot).name, name)) return &slot;
    }
    if (++i == limit) return nullptr;
    i &= mask;
  }
}

// The key of a cell: its name's hash in the upper half, 1 + its number in
// the lower.
uint64_t cell_key(std::string_view name, size_t number) {
  return uint64_t(name_hash(name)) << 32 | (number + 1);
}

// The value of k digits (1 to 8) at p, or -1 when one is not a digit.  The
// 8 bytes from p are read: the digits are brought to the top of a word,
// zeros before them, and joined in three multiplications.
[[gnu::always_inline]] inline int64_t digits_at(const char *p, size_t k) {
  uint64_t v;
  memcpy(&v, p, 8);
  v = (v ^ 0x3030303030303030ULL) << (8 * (8 - k));
  if ((v & 0xf0f0f0f0f0f0f0f0ULL) || ((v + 0x0606060606060606ULL) & 0xf0f0f0f0f0f0f0f0ULL)) return -1;
  v = v * 10 + (v >> 8);
  return static_cast<int64_t>(((v & 0x000000ff000000ffULL) * (100 + (1000000ULL << 32)) +
                               ((v >> 16) & 0x000000ff000000ffULL) * (1 + (10000ULL << 32))) >> 32);
}

// The value of n digits (up to 16) at p, or -1.
[[gnu::always_inline]] inline int64_t digits_of(const char *p, size_t n) {
  if (n == 0) return 0;
  if (n <= 8) return digits_at(p, n);
  const int64_t high = digits_at(p, n - 8), low = digits_at(p + n - 8, 8);
  return high < 0 || low < 0 ? -1 : high * 100000000 + low;
}

// [-]digits[.digits] of at most 15 digits spanning the whole word, read
// from the known length: the digits as an integer and the power of ten to
// divide by are exact doubles, so their quotient is the correctly rounded
// value.  False for any other word.  16 bytes past the word's start and 8
// past its end may be read.
bool plain_decimal(std::string_view word, double *value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = !word.empty() && word[0] == '-';
  if (negative) word.remove_prefix(1);
  if (word.empty() || word.size() > 16) return false;
  uint64_t low, high;
  memcpy(&low, word.data(), 8);
  memcpy(&high, word.data() + 8, 8);
  // The first '.', from the zero bytes of the words xor dots.
  auto first_dot = [](uint64_t w) {
    w ^= 0x2e2e2e2e2e2e2e2eULL;
    const uint64_t zero = (w - 0x0101010101010101ULL) & ~w & 0x8080808080808080ULL;
    return zero ? static_cast<size_t>(__builtin_ctzll(zero)) / 8 : size_t(8);
  };
  size_t dot = first_dot(low);
  if (dot == 8) dot += first_dot(high);
  if (dot >= word.size()) dot = word.size();
  const size_t fraction = dot < word.size() ? word.size() - dot - 1 : 0;
  if (dot + fraction == 0 || dot + fraction > 15) return false;
  const int64_t whole = digits_of(word.data(), dot);
  const int64_t part = fraction ? digits_of(word.data() + dot + 1, fraction) : 0;
  if (whole < 0 || part < 0) return false;
  const double d = fraction ? static_cast<double>(whole * static_cast<int64_t>(kPowers[fraction]) + part) / kPowers[fraction]
                            : static_cast<double>(whole);
  *value = negative ? -d : d;
  return true;
}

// A number field that parses whole; false otherwise (a lone '+' sign is
// taken, as the C library takes it).  Plain decimals and short integers
// are read the quick way (a word is followed by more of its piece or by
// the reader's padding, which the quick road may look into).
template <class T>
[[gnu::always_inline]] inline bool number(std::string_view word, T *value) {
  if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
  if constexpr (std::is_floating_point_v<T>) {
    if (plain_decimal(word, value)) return true;
  } else {
    const bool negative = !word.empty() && word[0] == '-';
    if (const size_t n = word.size() - negative; n >= 1 && n <= 8) {
      const int64_t v = digits_at(word.data() + negative, n);
      if (v >= 0) {
        *value = static_cast<T>(negative ? -v : v);
        return true;
      }
    }
  }
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *value);
  if (error != std::errc() || end != word.data() + word.size()) return false;
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(*value);
  return true;
}

// A text of at most 16 bytes kept as two words, to be told from another
// in two comparisons.
struct ShortText {
  uint64_t words[2] = {0, 0};
  size_t size = 0;  // 0: none kept

  // Whether the word is the text kept; 16 bytes from its start are read.
  bool same(std::string_view word, uint64_t w[2]) const {
    memcpy(w, word.data(), 16);
    const size_t n = word.size();
    if (n != size || n == 0) return false;
    const uint64_t low = n >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
    const uint64_t high = n >= 16 ? ~uint64_t(0) : n <= 8 ? 0 : (uint64_t(1) << (8 * (n - 8))) - 1;
    return !(((w[0] ^ words[0]) & low) | ((w[1] ^ words[1]) & high));
  }
  void keep(size_t n, const uint64_t w[2]) {
    words[0] = w[0], words[1] = w[1];
    size = n <= 16 ? n : 0;
  }
};

// The last coordinate of a column of the file, its text and its value in
// internal units.  The cells of a row are listed side by side: a line's
// llx is mostly the urx of the line before, its lly and ury those of the
// line before, and the same text is the same coordinate.
struct LastCoordinate {
  ShortText text;
  double value = 0;
};

// The snapshot of a design name in "groute/output" or one level up, plain
// or compressed (".gz", ".Z").
std::string found_in(const std::string &design) {
  for (const char *format : {"%s/%s.pl2", "../%s/%s.pl2"}) {
    char path[2048];
    snprintf(path, sizeof path, format, "groute/output", design.c_str());
    if (Yfile_Z_exists(path)) return path;
  }
  return "";
}

void missing(int verbose, const char *error) {
  if (verbose)
    Ymessage_print(YMSG_ERROR, kRead, error);
  else
    Ymessage_print(YMSG_PLAIN, kRead, "Placement file is not present.\n");
}

#ifdef __SSE2__
// The blanks, tabs and newlines among the 64 bytes at p, a bit each.
uint64_t blanks_of_64(const char *p) {
  uint64_t bits = 0;
  for (int i = 0; i < 4; i++) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
    const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')),
                                                    _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\t'))),
                                       _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')));
    bits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(blank))) << (16 * i);
  }
  return bits;
}
#endif

// The place of the first newline or NUL among the n bytes at p, or n;
// when `wide`, the bytes up to the next multiple of 16 past n may be read.
size_t line_stop(const char *p, size_t n, bool wide) {
#ifdef __SSE2__
  if (wide) {
    for (size_t i = 0; i < n; i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
      const unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(chunk, _mm_setzero_si128()))));
      if (hit) return std::min(n, i + static_cast<size_t>(__builtin_ctz(hit)));
    }
    return n;
  }
#endif
  size_t i = 0;
  while (i < n && p[i] != '\n' && p[i]) i++;
  return i;
}

// Splits a piece at blanks, tabs and newlines: the count of its fields,
// and the first ten of them.  The 64 bytes after the piece may be read:
// its fields are found from masks of its blanks, 64 bytes at a time.
int split_fields(std::string_view piece, std::string_view fields[10]) {
  int count = 0;
  auto add = [&](size_t from, size_t to) {
    if (count < 10) fields[count] = piece.substr(from, to - from);
    count++;
  };
#ifdef __SSE2__
  const size_t n = piece.size();
  bool open = false;  // a field goes on from the window before
  size_t open_from = 0;
  for (size_t base = 0; base < n; base += 64) {
    uint64_t blank = blanks_of_64(piece.data() + base);
    if (n - base < 64) blank |= ~uint64_t(0) << (n - base);  // the bytes past the piece
    const uint64_t solid = ~blank, before = solid << 1 | (open ? 1 : 0);
    uint64_t starts = solid & ~before, ends = blank & before;
    if (open && ends) {
      add(open_from, base + static_cast<size_t>(__builtin_ctzll(ends)));
      ends &= ends - 1;
      open = false;
    }
    for (; starts; starts &= starts - 1) {
      const size_t from = base + static_cast<size_t>(__builtin_ctzll(starts));
      if (!ends) {
        open = true;
        open_from = from;
        break;
      }
      add(from, base + static_cast<size_t>(__builtin_ctzll(ends)));
      ends &= ends - 1;
    }
  }
  if (open) add(open_from, n);
#else
  auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  for (size_t at = 0;;) {
    while (at < piece.size() && is_blank(piece[at])) at++;
    if (at == piece.size()) break;
    size_t end = at;
    while (end < piece.size() && !is_blank(piece[end])) end++;
    add(at, end);
    at = end;
  }
#endif
  return count;
}

// The file's bytes: mapped when it is a plain file, else read whole (a
// compressed one comes through a pipe).  A mapped file's pages come in as
// the threads read their stretches, not all first on this one.
class FileText {
 public:
  explicit FileText(FILE *in) {
    struct stat st;
    if (fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode)) {
      if (st.st_size == 0) return;
      void *m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fileno(in), 0);
      if (m != MAP_FAILED) {
        mapped_ = m;
        data_ = static_cast<const char *>(m);
        size_ = static_cast<size_t>(st.st_size);
        return;
      }
    }
    constexpr size_t kBlock = 1 << 18;
    for (size_t got = 1; got > 0;) {
      read_.resize(size_ + kBlock);
      got = fread(read_.data() + size_, 1, kBlock, in);
      size_ += got;
    }
    data_ = read_.data();
  }
  ~FileText() {
    if (mapped_) munmap(mapped_, size_);
  }
  FileText(const FileText &) = delete;
  FileText &operator=(const FileText &) = delete;
  const char *data() const { return data_; }
  size_t size() const { return size_; }
  // A mapped file's pages wholly between begin and end are let go: the
  // thread that read them drops them, not this one with the mapping.
  void release(const char *begin, const char *end) const {
    const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + 4095) & ~uintptr_t(4095);
    const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~uintptr_t(4095);
    if (mapped_ && to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
  }

 private:
  void *mapped_ = nullptr;
  std::vector<char> read_;
  const char *data_ = nullptr;
  size_t size_ = 0;
};

// What a thread that reads stretches of the file fills: its cells and
// their texts, and the keys of the stretch it reads.
struct SnapshotReader {
  SnapshotArena cells, texts;
  std::vector<uint64_t> stretch_keys;
};

// The keys of all stretches, until they are filed: one mapping, of a key
// for every 17 bytes of the file (the shortest line of a cell) and one
// more for each stretch, taken by the stretches as they end.
struct SnapshotKeys {
  SnapshotPages pages;
  std::atomic<size_t> used{0};
  uint64_t *take(size_t n) { return reinterpret_cast<uint64_t *>(pages.at) + used.fetch_add(n); }
};

// What a stretch of the file gave: its cells, and their keys, numbered from
// its first cell, by group of the index (those of group g from
// group_start[g] on); the lines it counted and those of its syntax errors,
// from 1 at its start; and what joins it to the stretch before: the cells
// of its first row run, and the first cell's llx of its last.  Each on
// cache lines of its own, as the threads that read the stretches write
// them all the time.
struct alignas(64) SnapshotPart {
  const char *begin = nullptr, *end = nullptr;
  SnapshotRun cells;
  const uint64_t *keys = nullptr;
  std::array<uint32_t, kGroups + 1> group_start{};
  std::vector<int> bad_lines;
  int lines = 0;
  size_t leading = 0;
  double last_origin = 0;
};

// Reads a stretch of whole lines of the file's text, each cut into pieces
// of at most kPiece characters (the newline stays with its piece), each
// piece a line.  A piece is split and its numbers read with up to 64 bytes
// after it in view: near the text's end it is copied to a padded place.
void read_part(SnapshotPart &part, const char *text_end, SnapshotReader &reader, SnapshotKeys &filed_keys) {
  // Room for the cells: a cell's line has nine fields, so 17 bytes at least.
  SnapshotCell *const cells = reinterpret_cast<SnapshotCell *>(
      reader.cells.room((static_cast<size_t>(part.end - part.begin) / 17 + 1) * sizeof(SnapshotCell)));
  size_t count_cells = 0;
  std::vector<uint64_t> &keys = reader.stretch_keys;
  keys.clear();
  std::vector<std::string_view> models;
  char padded[kPiece + 64] = {};
  int previous_row = 0;
  bool have_previous = false;
  double origin = 0;
  std::string_view fields[10];  // a line's first fields; those past its count are stale
  // By column: x (llx, compared with the urx before), lly, ury.
  LastCoordinate last[3];
  ShortText last_model;  // the model of the cell before, when short
  const char *model = nullptr;
  static constexpr int kColumn[4] = {0, 1, 0, 2};
  for (const char *at = part.begin; at < part.end;) {
    const size_t room = std::min(static_cast<size_t>(part.end - at), kPiece);
    // The piece's bytes, and those of them before a NUL, which ends the
    // piece's text as it ends a line read as a C string.
    const size_t stop = line_stop(at, room, static_cast<size_t>(text_end - at) >= kPiece + 16);
    size_t size = room, kept = room;
    if (stop < room && at[stop] == '\n') {
      size = kept = stop + 1;
    } else if (stop < room) {
      kept = stop;
      if (const void *newline = memchr(at + stop, '\n', room - stop))
        size = static_cast<size_t>(static_cast<const char *>(newline) - at) + 1;
    }
    std::string_view line(at, kept);
    if (static_cast<size_t>(text_end - at) < size + 64) {
      memcpy(padded, at, size);
      memset(padded + size, 0, sizeof padded - size);
      line = std::string_view(padded, kept);
    }
    at += size;
    part.lines++;
    const int count = split_fields(line, fields);
    if (count == 0) continue;
    // llx, lly, urx and ury: known from the lines before, or read.
    double box[4], user[4];
    bool known[4];
    uint64_t words[4][2];
    int orientation = 0, row = 0;
    bool ok = count == 9 && number(fields[7], &orientation) && number(fields[8], &row);
    for (int i = 0; ok && i < 4; i++) {
      const LastCoordinate &l = last[kColumn[i]];
      known[i] = l.text.same(fields[3 + i], words[i]);
      if (known[i])
        box[i] = l.value;
      else
        ok = number(fields[3 + i], &user[i]);
    }
    // A number that does not parse is the line's error, as a wrong count
    // is: reading it as 0 would move the cell to the origin unnoticed.
    if (!ok) {
      part.bad_lines.push_back(part.lines);
      continue;
    }
    for (int i = 0; i < 4; i++) {
      if (known[i]) continue;
      box[i] = Yscale_in(user[i]);
      // One clamped to the integer range is converted again, so that each
      // such line says so.
      if (i > 0 && box[i] > -2147483648.0 && box[i] < 2147483647.0) {
        last[kColumn[i]].text.keep(fields[3 + i].size(), words[i]);
        last[kColumn[i]].value = box[i];
      }
    }
    SnapshotCell &cell = cells[count_cells++];
    cell.llx = box[0];
    cell.lly = box[1];
    cell.urx = box[2];
    cell.ury = box[3];
    cell.name = owned_text(reader.texts, fields[0]);
    uint64_t model_words[2];
    if (!last_model.same(fields[1], model_words)) {
      model = model_text(reader.texts, models, fields[1]);
      last_model.keep(fields[1].size(), model_words);
    }
    cell.model = model;
    cell.orientation = orientation;
    cell.row = row;
    if (!have_previous || row != previous_row) origin = cell.llx;
    if (part.leading + 1 == count_cells && (!have_previous || row == previous_row)) part.leading++;
    have_previous = true;
    previous_row = row;
    cell.offset = cell.llx - origin;
    keys.push_back(cell_key(fields[0], count_cells - 1));
  }
  part.last_origin = origin;
  reader.cells.keep(reinterpret_cast<char *>(cells), count_cells * sizeof(SnapshotCell));
  part.cells = {cells, count_cells};
  // The keys by group, each group's in the order of the file.
  for (uint64_t key : keys) part.group_start[(key >> kGroupShift) + 1]++;
  for (size_t g = 0; g < kGroups; g++) part.group_start[g + 1] += part.group_start[g];
  uint64_t *sorted = filed_keys.take(keys.size());
  std::array<uint32_t, kGroups> next;
  std::copy_n(part.group_start.begin(), kGroups, next.begin());
  for (uint64_t key : keys) sorted[next[key >> kGroupShift]++] = key;
  part.keys = sorted;
}

// Threads that take the jobs of one round after another, this one among
// them (as thread 0), each taking the next job not yet taken: a thread
// slowed by others on a busy machine then takes fewer.  They take no
// signals (the process's handlers run on the thread that runs the
// commands), and they end on their own once the crew is let go.
constexpr size_t kThreads = 8;
class Crew {
 public:
  explicit Crew(size_t threads) : state_(std::make_shared<State>()) {
    if (threads < 2) return;
    sigset_t every, before;
    sigfillset(&every);
    pthread_sigmask(SIG_BLOCK, &every, &before);
    for (size_t t = 1; t < threads; t++) {
      try {
        std::thread(work, state_, t).detach();
      } catch (const std::system_error &) {
        break;  // fewer threads do the jobs
      }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~Crew() {
    {
      const std::lock_guard lock(state_->mutex);
      state_->over = true;
    }
    state_->round_begun.notify_all();
  }
  Crew(const Crew &) = delete;
  Crew &operator=(const Crew &) = delete;

  // Runs job(k, t) for each k below `jobs`, t being the number of the
  // thread that takes it.
  template <class F>
  void run(size_t jobs, F job) {
    State &s = *state_;
    std::unique_lock lock(s.mutex);
    // A thread that woke late for the round before may still be looking
    // at its counter.
    s.round_ended.wait(lock, [&s] { return s.busy == 0; });
    s.call = [](void *f, size_t k, size_t t) { (*static_cast<F *>(f))(k, t); };
    s.job = &job;
    s.jobs = jobs;
    s.next = 0;
    s.round++;
    lock.unlock();
    s.round_begun.notify_all();
    for (size_t k; (k = s.next.fetch_add(1)) < jobs;) job(k, 0);
    lock.lock();
    s.round_ended.wait(lock, [&s] { return s.busy == 0; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable round_begun, round_ended;
    size_t round = 0, busy = 0;  // busy: the threads taking jobs of the round
    bool over = false;
    void (*call)(void *, size_t, size_t) = nullptr;
    void *job = nullptr;
    size_t jobs = 0;
    std::atomic<size_t> next{0};
  };
  static void work(std::shared_ptr<State> s, size_t t) {
    for (size_t seen = 0;;) {
      std::unique_lock lock(s->mutex);
      s->round_begun.wait(lock, [&] { return s->over || s->round != seen; });
      if (s->over) return;
      seen = s->round;
      s->busy++;
      const auto call = s->call;
      void *const job = s->job;
      const size_t jobs = s->jobs;
      lock.unlock();
      for (size_t k; (k = s->next.fetch_add(1)) < jobs;) call(job, k, t);
      lock.lock();
      if (--s->busy == 0) s->round_ended.notify_one();
    }
  }
  std::shared_ptr<State> state_;
};

// The file's text cut into stretches of whole lines of about half a
// megabyte: small enough that the threads reading them end together.
std::vector<SnapshotPart> cut_parts(const FileText &text) {
  const char *begin = text.data(), *end = begin + text.size();
  const size_t wanted = std::clamp<size_t>(text.size() >> 19, 1, 512);
  std::vector<SnapshotPart> parts;
  for (const char *from = begin; from < end;) {
    const char *to = parts.size() + 1 == wanted ? end : begin + text.size() / wanted * (parts.size() + 1);
    if (to <= from) to = from;
    const void *newline = to < end ? memchr(to, '\n', static_cast<size_t>(end - to)) : nullptr;
    to = newline ? static_cast<const char *>(newline) + 1 : end;
    SnapshotPart &part = parts.emplace_back();
    part.begin = from, part.end = to;
    from = to;
  }
  return parts;
}

// Reads the stretches at once.
void read_parts(Crew &crew, const FileText &text, std::vector<SnapshotPart> &parts, std::vector<SnapshotReader> &readers,
                SnapshotKeys &keys) {
  // A thread's blocks hold about its share of the file's cells and texts
  // (a line of some 40 bytes or more gives 64 and 12).
  readers.resize(kThreads);
  for (SnapshotReader &r : readers) {
    r.cells.block = std::max<size_t>(text.size() / 3, 1 << 16);
    r.texts.block = std::max<size_t>(text.size() / 16, 1 << 16);
  }
  keys.pages = SnapshotPages((text.size() / 17 + parts.size()) * sizeof(uint64_t));
  const char *end = text.data() + text.size();
  crew.run(parts.size(), [&](size_t k, size_t t) {
    read_part(parts[k], end, readers[t], keys);
    text.release(parts[k].begin, parts[k].end);
  });
}

// Files the cells read (the parts' keys, whose cells now lie in the table
// from its part_start on for each part): a name filed before takes the later
// line's cell, and the earlier cell loses its name.  The groups of the
// index's slots are filled at once, each with its keys in the order of the
// file, while its slots stay in the cache.  A name whose search runs past
// its group's slots is filed after them, as are the later lines of that
// name (they meet the same full slots), in their order.
void file_cells(Crew &crew, SnapshotTable &t, const std::vector<SnapshotPart> &parts, size_t count) {
  const std::vector<size_t> &start = t.part_start;
  int bits = 10;
  while ((size_t(1) << bits) < 2 * count) bits++;
  t.slot_count = size_t(1) << bits;
  // Fresh pages, so the slots are free; each group's thread brings in its
  // own pages at once, as a slot is read before it is written.
  t.slot_pages = SnapshotPages(t.slot_count * sizeof(uint32_t));
  t.slots = reinterpret_cast<uint32_t *>(t.slot_pages.at);
  t.place_shift = 64 - bits;
  t.number_bits = std::max(1, static_cast<int>(std::bit_width(count)));
  // The key goes in its slot, a cell filed before under its name losing it.
  auto file = [&t](uint32_t *slot, uint64_t key, size_t &filed) {
    if (*slot)
      t.cell_of(*slot).name = nullptr;
    else
      filed++;
    *slot = t.slot_of(key);
  };
  std::vector<std::vector<uint64_t>> late(kGroups);
  std::vector<size_t> filed(kGroups, 0);
  crew.run(kGroups, [&](size_t g, size_t) {
    const size_t size = t.slot_count / kGroups, limit = size * (g + 1);
    const uintptr_t from = reinterpret_cast<uintptr_t>(&t.slots[limit - size]) & ~uintptr_t(4095);
    madvise(reinterpret_cast<void *>(from), reinterpret_cast<uintptr_t>(&t.slots[limit]) - from, MADV_POPULATE_WRITE);
    size_t count = 0;  // counted here: the groups' counts share cache lines
    for (size_t p = 0; p < parts.size(); p++)
      for (uint32_t i = parts[p].group_start[g]; i < parts[p].group_start[g + 1]; i++) {
        const uint64_t key = parts[p].keys[i] + start[p];
        uint32_t *slot = name_slot(t, nullptr, key, limit);
        if (slot)
          file(slot, key, count);
        else
          late[g].push_back(key);
      }
    filed[g] = count;
  });
  for (size_t g = 0; g < kGroups; g++) {
    t.filed += filed[g];
    for (uint64_t key : late[g]) file(name_slot(t, nullptr, key), key, t.filed);
  }
}

}  // namespace

SnapshotTable *read_placement_file(const char *name, int verbose) {
  std::string path = name ? name : "";
  if (path.empty()) {
    std::string design = cktNameG ? cktNameG : "";
    path = found_in(design);
    if (path.empty()) {
      const size_t cut = design.rfind('_');
      if (cut == std::string::npos) {
        missing(verbose, "Could not find a placement file.\n");
        return nullptr;
      }
      path = found_in(design.substr(0, cut));
      if (path.empty()) {
        missing(verbose, "Could not file a placement file.\n");
        return nullptr;
      }
    }
  }
  // A compressed snapshot (the name with ".gz" or ".Z", or a name ending so)
  // is read as the plain one.
  FILE *in = Yfile_open(path.c_str(), "Zr", YFILE_REPORT);
  if (!in) {
    Ymessage_print2(YMSG_ERROR, kRead, "Could not open file:%s.\n", path.c_str());
    return nullptr;
  }
  std::vector<SnapshotPart> parts;
  std::vector<SnapshotReader> readers;
  SnapshotKeys keys;
  std::optional<Crew> crew;
  {
    const FileText text(in);
    parts = cut_parts(text);
    crew.emplace(std::min(kThreads, parts.size()));
    read_parts(*crew, text, parts, readers, keys);
  }
  fclose(in);
  delete placement_snapshot;
  placement_snapshot = new SnapshotTable;
  SnapshotTable &table = *placement_snapshot;
  // The stretches joined in the order of the file: a row run that goes on
  // from the stretch before takes its first cell's llx from there, and the
  // lines of the errors are counted from the file's start.
  int lines_before = 0, last_row = 0;
  bool have_previous = false;
  double origin = 0;
  size_t cells = 0;
  for (SnapshotPart &part : parts) {
    for (int line : part.bad_lines)
      Ymessage_print2(YMSG_ERROR, kRead, "Syntax error on line:%d\n", lines_before + line);
    lines_before += part.lines;
    table.part_start.push_back(cells);
    table.parts.push_back(part.cells);
    SnapshotCell *run = part.cells.cells;
    if (!part.cells.count) continue;
    if (have_previous && run[0].row == last_row) {
      for (size_t i = 0; i < part.leading; i++) run[i].offset = run[i].llx - origin;
      if (part.leading == part.cells.count) part.last_origin = origin;
    }
    have_previous = true;
    last_row = run[part.cells.count - 1].row;
    origin = part.last_origin;
    cells += part.cells.count;
  }
  for (SnapshotReader &r : readers)
    for (SnapshotArena *a : {&r.cells, &r.texts})
      for (SnapshotPages &m : a->blocks) table.memory.push_back(std::move(m));
  file_cells(*crew, table, parts, cells);
  return placement_snapshot;
}

size_t snapshot_size(const SnapshotTable *table) { return table ? table->filed : 0; }

void snapshot_each(const SnapshotTable *table, void (*visit)(const SnapshotCell *, void *), void *data) {
  if (!table) return;
  for (const SnapshotRun &run : table->parts)
    for (size_t i = 0; i < run.count; i++)
      if (run.cells[i].name) visit(&run.cells[i], data);
}

const SnapshotCell *snapshot_cell(const char *name) {
  if (!placement_snapshot || !name || !placement_snapshot->slots) return nullptr;
  const uint32_t slot = *name_slot(*placement_snapshot, name, cell_key(name, 0));
  return slot ? &placement_snapshot->cell_of(slot) : nullptr;
}
