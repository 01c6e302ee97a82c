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
#include "ystring.h"

// The texts of a stretch of the file: blocks that never move, and its model
// names, each kept once.
struct SnapshotTexts {
  std::vector<std::unique_ptr<char[]>> blocks;
  size_t used = 0, size = 0;
  std::vector<const char *> models;
};

// The cells in the order of the file, in the parts it was read in, with an
// open-addressing index on their names: each slot holds the name's hash in
// its upper half, whose first bits are the slot's place, and 1 + the cell's
// number in its lower half; 0 when free.
struct SnapshotTable {
  std::vector<std::vector<SnapshotCell>> parts;
  std::vector<size_t> part_start;  // the number of each part's first cell
  size_t filed = 0;
  std::unique_ptr<uint64_t[], decltype(&free)> slots{nullptr, &free};
  size_t slot_count = 0;
  int place_shift = 64;  // a hash of 32 bits in the upper half, shifted down to its place
  std::vector<SnapshotTexts> texts;

  SnapshotCell &cell(size_t i) {
    const size_t k = static_cast<size_t>(std::upper_bound(part_start.begin(), part_start.end(), i) - part_start.begin()) - 1;
    return parts[k][i - part_start[k]];
  }
};

SnapshotTable *placement_snapshot;

namespace {

constexpr const char *kRead = "read_placement_file";
// The name index is filled by so many groups of its slots at once; a key's
// first four bits give its group.
constexpr size_t kGroups = 16;
constexpr int kGroupShift = 60;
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
// cell its key gives): the one of its cell, or the free one where it goes;
// null when the search reaches the slot `limit`.  The names are looked at
// only when their hashes are alike.
uint64_t *name_slot(SnapshotTable &t, const char *name, uint64_t key, size_t limit = SIZE_MAX) {
  const size_t mask = t.slot_count - 1;
  for (size_t i = static_cast<size_t>(key >> t.place_shift);;) {
    uint64_t &slot = t.slots[i];
    if (!slot) return &slot;
    if ((slot ^ key) >> 32 == 0) {
      if (!name) name = t.cell((key & 0xffffffff) - 1).name;
      if (!strcmp(t.cell((slot & 0xffffffff) - 1).name, name)) return &slot;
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

// Room for the cells of a file of so many bytes, in large pages: a big
// snapshot's cells would otherwise be written at the cost of a page fault
// every 4 kB.  A line takes some 40 bytes and more.
void make_room(std::vector<SnapshotCell> &cells, size_t bytes) {
  if (bytes == 0) return;
  cells.reserve(bytes / 40);
  constexpr uintptr_t kLarge = uintptr_t(1) << 21;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(cells.data());
  const uintptr_t from = (begin + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t to = (begin + cells.capacity() * sizeof(SnapshotCell)) & ~(kLarge - 1);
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
// to the stretch before:
// the cells of its first row run, and the first cell's llx of its last.
struct SnapshotPart {
  const char *begin = nullptr, *end = nullptr;
  std::vector<SnapshotCell> cells;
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
  make_room(part.cells, static_cast<size_t>(part.end - part.begin));
  for (std::vector<uint64_t> &group : part.keys) group.reserve(part.cells.capacity() / kGroups);
  char padded[kPiece + 64] = {};
  int previous_row = 0;
  bool have_previous = false;
  double origin = 0;
  for (const char *at = part.begin; at < part.end;) {
    const size_t room = std::min(static_cast<size_t>(part.end - at), kPiece);
    const void *newline = memchr(at, '\n', room);
    const size_t size = newline ? static_cast<size_t>(static_cast<const char *>(newline) - at) + 1 : room;
    std::string_view line(at, size);
    if (static_cast<size_t>(text_end - at) < size + 64) {
      memcpy(padded, at, size);
      memset(padded + size, 0, sizeof padded - size);
      line = std::string_view(padded, size);
    }
    at += size;
    part.lines++;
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
      part.bad_lines.push_back(part.lines);
      continue;
    }
    SnapshotCell &cell = part.cells.emplace_back();
    cell.llx = Yscale_in(box[0]);
    cell.lly = Yscale_in(box[1]);
    cell.urx = Yscale_in(box[2]);
    cell.ury = Yscale_in(box[3]);
    cell.name = owned_text(part.texts, fields[0]);
    cell.model = model_text(part.texts, fields[1]);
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
  t.slots.reset(static_cast<uint64_t *>(calloc(t.slot_count, sizeof(uint64_t))));
  if (!t.slots) throw std::bad_alloc();
  t.place_shift = 64 - bits;
  // The key goes in its slot, a cell filed before under its name losing it.
  auto file = [&t](uint64_t *slot, uint64_t key, size_t &filed) {
    if (*slot)
      t.cell((*slot & 0xffffffff) - 1).name = nullptr;
    else
      filed++;
    *slot = key;
  };
  std::vector<std::vector<uint64_t>> late(kGroups);
  std::vector<size_t> filed(kGroups, 0);
  on_threads(kGroups, [&](size_t g) {
    const size_t limit = t.slot_count / kGroups * (g + 1);
    for (size_t p = 0; p < parts.size(); p++)
      for (uint64_t key : parts[p].keys[g]) {
        key += start[p];
        uint64_t *slot = name_slot(t, nullptr, key, limit);
        if (slot)
          file(slot, key, filed[g]);
        else
          late[g].push_back(key);
      }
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
  for (const std::vector<SnapshotCell> &part : table->parts)
    for (const SnapshotCell &c : part)
      if (c.name) visit(&c, data);
}

const SnapshotCell *snapshot_cell(const char *name) {
  if (!placement_snapshot || !name || !placement_snapshot->slots) return nullptr;
  const uint64_t slot = *name_slot(*placement_snapshot, name, cell_key(name, 0));
  return slot ? &placement_snapshot->cell((slot & 0xffffffff) - 1) : nullptr;
}
