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
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "graphics.h"
#include "yfile.h"
#include "ymessage.h"
#include "yscale.h"

// The texts of a stretch of the file: blocks that never move, and its model
// names, each kept once.
struct SnapshotTexts {
  std::vector<std::unique_ptr<char[]>> blocks;
  size_t used = 0, size = 0;
  std::vector<std::string_view> models;
};

// Storage of a stretch's cells: a block of some megabytes is mapped on
// its own, from a large-page boundary, and given in large pages, as a big
// snapshot's cells would otherwise be written at the cost of a page fault
// every 4 kB; it goes back to the system with its table.
template <class T>
struct LargePages {
  using value_type = T;
  static constexpr size_t kLarge = size_t(1) << 21;
  LargePages() = default;
  template <class U>
  LargePages(const LargePages<U> &) {}
  static size_t rounded(size_t n) { return (n * sizeof(T) + kLarge - 1) & ~(kLarge - 1); }
  T *allocate(size_t n) {
    if (n * sizeof(T) < kLarge) {
      if (void *p = malloc(n * sizeof(T))) return static_cast<T *>(p);
      throw std::bad_alloc();
    }
    // Mapped a large page more, the ends cut off so that it starts on a boundary.
    const size_t size = rounded(n);
    void *m = mmap(nullptr, size + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t at = reinterpret_cast<uintptr_t>(m), from = (at + kLarge - 1) & ~(kLarge - 1);
    if (from > at) munmap(m, from - at);
    munmap(reinterpret_cast<void *>(from + size), kLarge - (from - at));
    madvise(reinterpret_cast<void *>(from), size, MADV_HUGEPAGE);
    return reinterpret_cast<T *>(from);
  }
  void deallocate(T *p, size_t n) {
    if (n * sizeof(T) < kLarge)
      free(p);
    else
      munmap(p, rounded(n));
  }
  bool operator==(const LargePages &) const { return true; }
};
using SnapshotCells = std::vector<SnapshotCell, LargePages<SnapshotCell>>;

// The cells in the order of the file, in the parts it was read in, with an
// open-addressing index on their names: a slot's place is given by the
// first bits of the name's hash; it holds 1 + the cell's number in its
// low `number_bits` bits and the last bits of the hash above them; 0 when
// free.
struct SnapshotTable {
  std::vector<SnapshotCells> parts;
  std::vector<size_t> part_start;  // the number of each part's first cell
  size_t filed = 0;
  std::unique_ptr<uint32_t[], decltype(&free)> slots{nullptr, &free};
  size_t slot_count = 0;
  int place_shift = 64;  // a key's hash of 32 bits in its upper half, shifted down to its place
  int number_bits = 32;
  std::vector<SnapshotTexts> texts;

  SnapshotCell &cell(size_t i) {
    const size_t k = static_cast<size_t>(std::upper_bound(part_start.begin(), part_start.end(), i) - part_start.begin()) - 1;
    return parts[k][i - part_start[k]];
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

const char *owned_text(SnapshotTexts &t, std::string_view text) {
  if (t.size - t.used < text.size() + 1) {
    // Blocks double up to a megabyte: a small file takes little.
    t.size = std::max(std::min<size_t>(std::max<size_t>(2 * t.size, 1 << 12), 1 << 20), text.size() + 1);
    t.blocks.emplace_back(new char[t.size]);
    t.used = 0;
  }
  char *copy = t.blocks.back().get() + t.used;
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  t.used += text.size() + 1;
  return copy;
}

// The table's copy of a model name: a snapshot names a handful of models
// for many cells, the one of the line before mostly.
const char *model_text(SnapshotTexts &t, std::string_view model) {
  for (size_t i = t.models.size(); i-- > 0;) {
    if (t.models[i] == model) {
      if (i + 1 != t.models.size()) std::swap(t.models[i], t.models.back());
      return t.models.back().data();
    }
    if (t.models.size() - i > 16) break;  // not among the recent ones: keep a copy of its own
  }
  return t.models.emplace_back(owned_text(t, model), model.size()).data();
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

 private:
  void *mapped_ = nullptr;
  std::vector<char> read_;
  const char *data_ = nullptr;
  size_t size_ = 0;
};

// What a stretch of the file gave: its cells and their keys, numbered from
// its first cell, by group of the index; its texts; the lines it counted
// and those of its syntax errors, from 1 at its start; and what joins it
// to the stretch before: the cells of its first row run, and the first
// cell's llx of its last.  Each on cache lines of its own, as the threads
// that read the stretches write them all the time.
struct alignas(64) SnapshotPart {
  const char *begin = nullptr, *end = nullptr;
  SnapshotCells cells;
  std::array<std::vector<uint64_t>, kGroups> keys;
  SnapshotTexts texts;
  std::vector<int> bad_lines;
  int lines = 0;
  size_t leading = 0;
  double last_origin = 0;
};

// Reads a stretch of whole lines of the file's text, each cut into pieces
// of at most kPiece characters (the newline stays with its piece), each
// piece a line.  A piece is split and its numbers read with up to 64 bytes
// after it in view: near the text's end it is copied to a padded place.
void read_part(SnapshotPart &part, const char *text_end) {
  // Room for the cells: a line takes some 40 bytes and more.
  part.cells.reserve(static_cast<size_t>(part.end - part.begin) / 40);
  for (std::vector<uint64_t> &group : part.keys) group.reserve(part.cells.capacity() / kGroups);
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
    SnapshotCell &cell = part.cells.emplace_back();
    cell.llx = box[0];
    cell.lly = box[1];
    cell.urx = box[2];
    cell.ury = box[3];
    cell.name = owned_text(part.texts, fields[0]);
    uint64_t model_words[2];
    if (!last_model.same(fields[1], model_words)) {
      model = model_text(part.texts, fields[1]);
      last_model.keep(fields[1].size(), model_words);
    }
    cell.model = model;
    cell.orientation = orientation;
    cell.row = row;
    if (!have_previous || row != previous_row) origin = cell.llx;
    if (part.leading + 1 == part.cells.size() && (!have_previous || row == previous_row)) part.leading++;
    have_previous = true;
    previous_row = row;
    cell.offset = cell.llx - origin;
    const uint64_t key = cell_key(fields[0], part.cells.size() - 1);
    part.keys[key >> kGroupShift].push_back(key);
  }
  part.last_origin = origin;
}

// Runs job(k) for each k below `jobs` on up to eight threads, this one
// among them, each taking the next k not yet taken: a thread slowed by
// others on a busy machine then takes fewer.
template <class F>
void on_threads(size_t jobs, F job) {
  std::atomic<size_t> next{0};
  auto work = [&next, &job, jobs] {
    for (size_t k; (k = next.fetch_add(1)) < jobs;) job(k);
  };
  std::vector<std::thread> threads;
  // The threads take no signals: the process's handlers run on the thread
  // that runs the commands.
  sigset_t every, before;
  sigfillset(&every);
  pthread_sigmask(SIG_BLOCK, &every, &before);
  for (size_t k = 1; k < std::min<size_t>(jobs, 8); k++) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error &) {
      break;  // fewer threads do the jobs
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  work();
  for (std::thread &t : threads) t.join();
}

// The file's text cut into stretches of whole lines of about a megabyte,
// read at once.
std::vector<SnapshotPart> read_parts(const FileText &text) {
  const char *begin = text.data(), *end = begin + text.size();
  const size_t wanted = std::clamp<size_t>(text.size() >> 20, 1, 32);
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
  on_threads(parts.size(), [&parts, end](size_t k) { read_part(parts[k], end); });
  return parts;
}

// Files the cells read (the parts' keys, whose cells now lie in the table
// from its part_start on for each part): a name filed before takes the later
// line's cell, and the earlier cell loses its name.  The groups of the
// index's slots are filled at once, each with its keys in the order of the
// file, while its slots stay in the cache.  A name whose search runs past
// its group's slots is filed after them, as are the later lines of that
// name (they meet the same full slots), in their order.
void file_cells(SnapshotTable &t, const std::vector<SnapshotPart> &parts, size_t count) {
  const std::vector<size_t> &start = t.part_start;
  int bits = 10;
  while ((size_t(1) << bits) < 2 * count) bits++;
  t.slot_count = size_t(1) << bits;
  // Each group clears its own slots: written first, their pages come in
  // once, on the thread that fills them.
  t.slots.reset(static_cast<uint32_t *>(malloc(t.slot_count * sizeof(uint32_t))));
  if (!t.slots) throw std::bad_alloc();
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
  on_threads(kGroups, [&](size_t g) {
    const size_t size = t.slot_count / kGroups, limit = size * (g + 1);
    memset(&t.slots[limit - size], 0, size * sizeof(uint32_t));
    size_t count = 0;  // counted here: the groups' counts share cache lines
    for (size_t p = 0; p < parts.size(); p++)
      for (uint64_t key : parts[p].keys[g]) {
        key += start[p];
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
  {
    const FileText text(in);
    parts = read_parts(text);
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
    if (part.cells.empty()) {
      table.parts.emplace_back();
      continue;
    }
    if (have_previous && part.cells.front().row == last_row) {
      for (size_t i = 0; i < part.leading; i++) part.cells[i].offset = part.cells[i].llx - origin;
      if (part.leading == part.cells.size()) part.last_origin = origin;
    }
    have_previous = true;
    last_row = part.cells.back().row;
    origin = part.last_origin;
    cells += part.cells.size();
    table.parts.push_back(std::move(part.cells));
    table.texts.push_back(std::move(part.texts));
  }
  file_cells(table, parts, cells);
  return placement_snapshot;
}

size_t snapshot_size(const SnapshotTable *table) { return table ? table->filed : 0; }

void snapshot_each(const SnapshotTable *table, void (*visit)(const SnapshotCell *, void *), void *data) {
  if (!table) return;
  for (const SnapshotCells &part : table->parts)
    for (const SnapshotCell &c : part)
      if (c.name) visit(&c, data);
}

const SnapshotCell *snapshot_cell(const char *name) {
  if (!placement_snapshot || !name || !placement_snapshot->slots) return nullptr;
  const uint32_t slot = *name_slot(*placement_snapshot, name, cell_key(name, 0));
  return slot ? &placement_snapshot->cell_of(slot) : nullptr;
}
