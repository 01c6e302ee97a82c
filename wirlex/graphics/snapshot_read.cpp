// The placement snapshot (.pl2): every placed cell with its row, read into
// a table so that the window can draw the cells inside row instances and
// name them.  Reading needs no window.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "graphics.h"
#include "yfile.h"
#include "yhash.h"
#include "ymessage.h"
#include "yscale.h"
#include "ystring.h"

YHASH *placement_snapshot;

namespace {

constexpr const char *kRead = "read_placement_file";
// A line is read in pieces of at most this many characters, each counted
// as a line of its own.
constexpr size_t kPiece = 1022;

// The cells of the table and their texts; emptying the table empties
// both.  The texts lie in blocks that never move, so the table files the
// names themselves as its keys.
std::deque<SnapshotCell> cellsG;
std::vector<std::unique_ptr<char[]>> text_blocksG;
size_t text_usedG, text_sizeG;

const char *owned_text(std::string_view text) {
  if (text_sizeG - text_usedG < text.size() + 1) {
    // Blocks double up to a megabyte: a small file takes little.
    text_sizeG = std::max(std::min<size_t>(std::max<size_t>(2 * text_sizeG, 1 << 12), 1 << 20), text.size() + 1);
    text_blocksG.emplace_back(new char[text_sizeG]);
    text_usedG = 0;
  }
  char *copy = text_blocksG.back().get() + text_usedG;
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  text_usedG += text.size() + 1;
  return copy;
}

long name_hash(YHASH *, const void *key) {
  unsigned long h = 0;
  for (const char *s = static_cast<const char *>(key); *s; s++) h = h * 31 + static_cast<unsigned char>(*s);
  return static_cast<long>(h >> 1);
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
  static constexpr size_t kBlock = 1 << 16, kPadding = 32;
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

}  // namespace

YHASH *read_placement_file(const char *name, int verbose) {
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
  if (placement_snapshot)
    Yhash_empty(placement_snapshot);
  else
    placement_snapshot = Yhash_init_with_parms(nullptr, name_hash, 10000, 4, 2.0, YHASH_UNIQUE);
  cellsG.clear();
  text_blocksG.clear();
  text_usedG = text_sizeG = 0;
  int number_of_line = 0, previous_row = 0;
  bool have_previous = false;
  double origin = 0;
  Pieces pieces(in);
  for (std::string_view line; pieces.next(&line);) {
    number_of_line++;
    // A NUL ends the piece, as it ends a line read as a C string.
    if (const size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    std::string_view fields[10];
    int count = 0;
    for (size_t at = 0;;) {
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\n')) at++;
      if (at == line.size()) break;
      size_t end = at;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\n') end++;
      if (count < 10) fields[count] = line.substr(at, end - at);
      count++;
      at = end;
    }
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
    SnapshotCell &cell = cellsG.emplace_back();
    cell.llx = Yscale_in(box[0]);
    cell.lly = Yscale_in(box[1]);
    cell.urx = Yscale_in(box[2]);
    cell.ury = Yscale_in(box[3]);
    cell.name = owned_text(fields[0]);
    cell.model = owned_text(fields[1]);
    cell.orientation = orientation;
    cell.row = row;
    if (!have_previous || row != previous_row) origin = cell.llx;
    have_previous = true;
    previous_row = row;
    cell.offset = cell.llx - origin;
    // A name filed before takes the later line's cell.
    if (Yhash_insert(placement_snapshot, cell.name, &cell)) *Yhash_find_data(placement_snapshot, cell.name) = &cell;
  }
  fclose(in);
  return placement_snapshot;
}

const SnapshotCell *snapshot_cell(const char *name) {
  return placement_snapshot && name ? static_cast<SnapshotCell *>(Yhash_find(placement_snapshot, name)) : nullptr;
}

