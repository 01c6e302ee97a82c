// The placement snapshot (.pl2): every placed cell with its row, read into
// a table so that the window can draw the cells inside row instances and
// name them.  Reading needs no window.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>
#include <type_traits>

#include "graphics.h"
#include "yfile.h"
#include "yhash.h"
#include "ymessage.h"
#include "yscale.h"

YHASH *placement_snapshot;

namespace {

constexpr const char *kRead = "read_placement_file";

// The cells of the table; emptying the table empties the store.
std::deque<SnapshotCell> cellsG;

// A number field that parses whole; false otherwise (a lone '+' sign is
// taken, as the C library takes it).
template <class T>
bool number(std::string_view word, T *value) {
  if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *value);
  if (error != std::errc() || end != word.data() + word.size()) return false;
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(*value);
  return true;
}

// The snapshot of a design name in "groute/output" or one level up.
std::string found_in(const std::string &design) {
  for (const char *format : {"%s/%s.pl2", "../%s/%s.pl2"}) {
    char path[2048];
    snprintf(path, sizeof path, format, "groute/output", design.c_str());
    if (YfileExists(path)) return path;
  }
  return "";
}

void missing(int verbose, const char *error) {
  if (verbose)
    Ymessage_print(YMSG_ERROR, kRead, error);
  else
    Ymessage_print(YMSG_PLAIN, kRead, "Placement file is not present.\n");
}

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
  FILE *in = Yfile_open(path.c_str(), "r", 2);
  if (!in) {
    Ymessage_print2(YMSG_ERROR, kRead, "Could not open file:%s.\n", path.c_str());
    return nullptr;
  }
  if (placement_snapshot)
    Yhash_empty(placement_snapshot);
  else
    placement_snapshot = Yhash_init(10000);
  cellsG.clear();
  char line[1024];
  int number_of_line = 0, previous_row = 0;
  bool have_previous = false;
  double origin = 0;
  while (fgets(line, sizeof line - 1, in)) {
    number_of_line++;
    std::string_view fields[10];
    int count = 0;
    for (const char *at = line;;) {
      while (*at == ' ' || *at == '\t' || *at == '\n') at++;
      if (!*at) break;
      const char *end = at;
      while (*end && *end != ' ' && *end != '\t' && *end != '\n') end++;
      if (count < 10) fields[count] = std::string_view(at, static_cast<size_t>(end - at));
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
    cell.name = fields[0];
    cell.model = fields[1];
    cell.orientation = orientation;
    cell.row = row;
    if (!have_previous || row != previous_row) origin = cell.llx;
    have_previous = true;
    previous_row = row;
    cell.offset = cell.llx - origin;
    if (void **data = Yhash_find_data(placement_snapshot, cell.name.c_str()))
      *data = &cell;
    else
      Yhash_insert(placement_snapshot, cell.name.c_str(), &cell);
  }
  fclose(in);
  return placement_snapshot;
}

const SnapshotCell *snapshot_cell(const char *name) {
  return placement_snapshot && name ? static_cast<SnapshotCell *>(Yhash_find(placement_snapshot, name)) : nullptr;
}

