// The placement snapshot (.pl2): every placed cell with its row, read into
// a table so that the window can draw the cells inside row instances and
// name them.  Reading needs no window.
#include <sys/mman.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "graphics.h"
#include "yfile.h"
#include "ymessage.h"
#include "yscale.h"
#include "ystring.h"

// The cells in the order of the file, with an open-addressing index on
// their names: each slot holds the name's hash in its upper half, whose
// first bits are the slot's place, and 1 + the cell's number in its lower
// half; 0 when free.  The texts lie in blocks that never move; a model
// name is kept once.
struct SnapshotTable {
  std::vector<SnapshotCell> cells;
  size_t filed = 0;
  std::vector<uint64_t> slots;
  int place_shift = 64;  // a hash of 32 bits in the upper half, shifted down to its place
  std::vector<std::unique_ptr<char[]>> text_blocks;
  size_t text_used = 0, text_size = 0;
  std::vector<const char *> models;

  SnapshotCell &cell(size_t i) { return cells[i]; }
};

SnapshotTable *placement_snapshot;

namespace {

constexpr const char *kRead = "read_placement_file";
// A line is read in pieces of at most this many characters, each counted
// as a line of its own.
constexpr size_t kPiece = 1022;

const char *owned_text(SnapshotTable &t, std::string_view text) {
  if (t.text_size - t.text_used < text.size() + 1) {
    // Blocks double up to a megabyte: a small file takes little.
    t.text_size = std::max(std::min<size_t>(std::max<size_t>(2 * t.text_size, 1 << 12), 1 << 20), text.size() + 1);
    t.text_blocks.emplace_back(new char[t.text_size]);
    t.text_used = 0;
  }
  char *copy = t.text_blocks.back().get() + t.text_used;
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  t.text_used += text.size() + 1;
  return copy;
}

// The table's copy of a model name: a snapshot names a handful of models
// for many cells, the one of the line before mostly.
const char *model_text(SnapshotTable &t, std::string_view model) {
  for (size_t i = t.models.size(); i-- > 0;) {
    const char *m = t.models[i];
    if (!strncmp(m, model.data(), model.size()) && !m[model.size()]) {
      if (i + 1 != t.models.size()) std::swap(t.models[i], t.models.back());
      return m;
    }
    if (t.models.size() - i > 16) break;  // not among the recent ones: keep a copy of its own
  }
  t.models.push_back(owned_text(t, model));
  return t.models.back();
}

uint32_t name_hash(std::string_view name) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return static_cast<uint32_t>((h ^ (h >> 29)) * 0x9e3779b97f4a7c15ULL >> 32);
}

// The slot of a name (given by its text or, when that is null, by the
// cell its key gives): the one of its cell, or the free one where it goes.
// The names are looked at only when their hashes are alike.
uint64_t &name_slot(SnapshotTable &t, const char *name, uint64_t key) {
  const size_t mask = t.slots.size() - 1;
  for (size_t i = static_cast<size_t>(key >> t.place_shift);; i = (i + 1) & mask) {
    uint64_t &slot = t.slots[i];
    if (!slot) return slot;
    if ((slot ^ key) >> 32 == 0) {
      if (!name) name = t.cell((key & 0xffffffff) - 1).name;
      if (!strcmp(t.cell((slot & 0xffffffff) - 1).name, name)) return slot;
    }
  }
}

// The key of a cell: its name's hash in the upper half, 1 + its number in
// the lower.
uint64_t cell_key(std::string_view name, size_t number) {
  return uint64_t(name_hash(name)) << 32 | (number + 1);
}

// Files the cells read, given by their keys in the order of the file: a
// name filed before takes the later line's cell, and the earlier cell
// loses its name.  The keys go in by the stretch of the index their place
// falls in, in the order of the file within each, so that each stretch is
// filled while it stays in the cache.
void file_cells(SnapshotTable &t, const std::vector<uint64_t> &keys) {
  int bits = 10;
  while ((size_t(1) << bits) < 2 * keys.size()) bits++;
  t.slots.assign(size_t(1) << bits, 0);
  t.place_shift = 64 - bits;
  constexpr int kStretches = 256;
  const int stretch_shift = 64 - 8;
  std::vector<size_t> start(kStretches + 1, 0);
  for (uint64_t key : keys) start[(key >> stretch_shift) + 1]++;
  for (int i = 0; i < kStretches; i++) start[i + 1] += start[i];
  std::vector<uint64_t> by_stretch(keys.size());
  for (uint64_t key : keys) by_stretch[start[key >> stretch_shift]++] = key;
  for (uint64_t key : by_stretch) {
    uint64_t &slot = name_slot(t, nullptr, key);
    if (slot)
      t.cell((slot & 0xffffffff) - 1).name = nullptr;
    else
      t.filed++;
    slot = key;
  }
}

// Room for the cells of a file of so many bytes, in large pages: a big
// snapshot's cells would otherwise be written at the cost of a page fault
// every 4 kB.  A line takes some 40 bytes and more.
void make_room(SnapshotTable &t, long bytes) {
  if (bytes <= 0) return;
  t.cells.reserve(static_cast<size_t>(bytes) / 40);
  constexpr uintptr_t kLarge = uintptr_t(1) << 21;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(t.cells.data());
  const uintptr_t from = (begin + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t to = (begin + t.cells.capacity() * sizeof(SnapshotCell)) & ~(kLarge - 1);
  if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

// A number field that parses whole; false otherwise (a lone '+' sign is
// taken, as the C library takes it).
template <class T>
bool number(std::string_view word, T *value) {
  if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
  // Plain decimals the quick way (a word is followed by more of its piece
  // or by the reader's padding, which the quick road may look into).
  if constexpr (std::is_floating_point_v<T>)
    if (Ystr_decimal_end(word.data(), value) == word.data() + word.size()) return true;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *value);
  if (error != std::errc() || end != word.data() + word.size()) return false;
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(*value);
  return true;
}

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

// Reads the file in large blocks and hands over its lines, each cut into
// pieces of at most kPiece characters (the newline stays with its piece).
class Pieces {
 public:
  explicit Pieces(FILE *in) : in_(in), buffer_(kBlock + kPadding) {}
  bool next(std::string_view *piece) {
    if (end_ - at_ < kPiece + 1 && !eof_) refill();
    if (at_ == end_) return false;
    const size_t room = std::min(end_ - at_, kPiece);
    const char *begin = buffer_.data() + at_;
    const void *newline = memchr(begin, '\n', room);
    const size_t size = newline ? static_cast<size_t>(static_cast<const char *>(newline) - begin) + 1 : room;
    *piece = std::string_view(begin, size);
    at_ += size;
    return true;
  }

 private:
  static constexpr size_t kBlock = 1 << 18, kPadding = 64;
  void refill() {
    memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
    end_ -= at_;
    at_ = 0;
    const size_t got = fread(buffer_.data() + end_, 1, kBlock - end_, in_);
    end_ += got;
    if (got == 0) eof_ = true;
  }
  FILE *in_;
  std::vector<char> buffer_;
  size_t at_ = 0, end_ = 0;
  bool eof_ = false;
};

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
  delete placement_snapshot;
  placement_snapshot = new SnapshotTable;
  SnapshotTable &table = *placement_snapshot;
  // The file's size tells how many cells to make room for (a compressed
  // file's is too small: its cells take more room as they come).
  make_room(table, Yfile_size(path.c_str()));
  std::vector<uint64_t> keys;
  int number_of_line = 0, previous_row = 0;
  bool have_previous = false;
  double origin = 0;
  Pieces pieces(in);
  for (std::string_view line; pieces.next(&line);) {
    number_of_line++;
    // A NUL ends the piece, as it ends a line read as a C string.
    if (const size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    std::string_view fields[10];
    const int count = split_fields(line, fields);
    if (count == 0) continue;
    double box[4];
    int orientation = 0, row = 0;
    bool ok = count == 9 && number(fields[7], &orientation) && number(fields[8], &row);
    for (int i = 0; ok && i < 4; i++) ok = number(fields[3 + i], &box[i]);
    // A number that does not parse is the line's error, as a wrong count
    // is: reading it as 0 would move the cell to the origin unnoticed.
    if (!ok) {
      Ymessage_print2(YMSG_ERROR, kRead, "Syntax error on line:%d\n", number_of_line);
      continue;
    }
    SnapshotCell &cell = table.cells.emplace_back();
    cell.llx = Yscale_in(box[0]);
    cell.lly = Yscale_in(box[1]);
    cell.urx = Yscale_in(box[2]);
    cell.ury = Yscale_in(box[3]);
    cell.name = owned_text(table, fields[0]);
    cell.model = model_text(table, fields[1]);
    cell.orientation = orientation;
    cell.row = row;
    if (!have_previous || row != previous_row) origin = cell.llx;
    have_previous = true;
    previous_row = row;
    cell.offset = cell.llx - origin;
    keys.push_back(cell_key(fields[0], table.cells.size() - 1));
  }
  fclose(in);
  file_cells(table, keys);
  return placement_snapshot;
}

size_t snapshot_size(const SnapshotTable *table) { return table ? table->filed : 0; }

void snapshot_each(const SnapshotTable *table, void (*visit)(const SnapshotCell *, void *), void *data) {
  if (!table) return;
  for (const SnapshotCell &c : table->cells)
    if (c.name) visit(&c, data);
}

const SnapshotCell *snapshot_cell(const char *name) {
  if (!placement_snapshot || !name || placement_snapshot->slots.empty()) return nullptr;
  const uint64_t slot = name_slot(*placement_snapshot, name, cell_key(name, 0));
  return slot ? &placement_snapshot->cell((slot & 0xffffffff) - 1) : nullptr;
}
