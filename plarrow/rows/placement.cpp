// The placer's placement as the global router reads it: which file, and
// every line checked against the circuit, the rows and the pads.  Lines of
// any length are read; a line is split into word views without copying.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "structure.h"
#include "ymessage.h"
#include "yfile.h"
#include "yrow.h"
#include "yscale.h"
#include "ynetlist.h"
#include "sapad.h"

namespace {

// Reads the placement line by line, splits each into a PLACELINE, and writes position, row and
// orientation into the matching YINST, creating instances where the format allows it. place_line
// does this with a Reader that lasts for the whole file: it holds the row index, built once before
// the first line, and the extent of the row cells seen so far, so the order of lines matters for
// macros. Bad lines are reported and skipped, while serious faults set state->fatal and reading
// goes on, so one run shows them all.
constexpr int kMessageLimit = 100;  // the 100th warning says the rest are silent

bool row_cell(const YINST *inst) { return base_type(inst->model) <= 64; }
bool vertical_row(int row) { return barrayG[row]->orient & YBLK_VERTICAL; }

// Where a faulty line is: a line after the message that names the file.
void where(const PLACEREAD *state, int level = YMSG_ERROR) {
  Ymessage_print2(level, nullptr, "\tin file %s line %d\n", state->file ? state->file : "-", state->line);
}

// Copies the word because strtod needs a terminated string and a view has none. Words of 64
// characters or more, trailing characters, infinities and NaN are refused.
bool parse_number(std::string_view w, double *v) {
  char buffer[64];
  if (w.empty() || w.size() >= sizeof buffer) return false;
  std::memcpy(buffer, w.data(), w.size());
  buffer[w.size()] = 0;
  char *end = nullptr;
  *v = std::strtod(buffer, &end);
  return end == buffer + w.size() && std::isfinite(*v);
}

// Accepts whole values in any notation strtod reads, such as 3.0 or 1e2, but not 2.5. The range is
// tested before the cast, which would otherwise be undefined.
bool parse_int(std::string_view w, int *v) {
  double d;
  if (!parse_number(w, &d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) return false;
  *v = static_cast<int>(d);
  return true;
}

}  // namespace

// Returns the full number of words even beyond room, so a caller can tell a line that is too long:
// 12 words with room for 10 store 10 and return 12. The views point into line.
int split_words(std::string_view line, std::string_view *words, int room) {
  int n = 0;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n' || line[i] == '\r')) i++;
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\n' && line[j] != '\r') j++;
    if (n < room) words[n] = line.substr(i, j - i);
    n++;
    i = j;
  }
  return n;
}

int parse_placement_line(std::string_view line, int format, PLACELINE *out) {
  std::array<std::string_view, 10> w;
  int n = split_words(line, w.data(), static_cast<int>(w.size()));
  *out = PLACELINE{};
  if (n == 0) return PLACE_EMPTY;
  int first;  // index of the left coordinate
  if (format == 1) {
    if (n != 7) return PLACE_SYNTAX;
    first = 1;
  } else {
    if (n != 8 && n != 9) return PLACE_SYNTAX;
    out->model = w[1];
    if (n == 9) out->version = w[2];
    // The last six words are four coordinates, orientation and row, so they start at word 2 of
    // eight or word 3 of nine, the extra word being the version.
    first = n - 6;
  }
  out->name = w[0];
  double *box[] = {&out->left, &out->bottom, &out->right, &out->top};
  for (int k = 0; k < 4; k++)
    if (!parse_number(w[first + k], box[k])) return PLACE_SYNTAX;
  if (!parse_int(w[first + 4], &out->orient) || !parse_int(w[first + 5], &out->row)) return PLACE_SYNTAX;
  out->words = n;
  return PLACE_LINE;
}

// The incremental flag takes priority over even placement. Only the file under place/output is
// tested for existence; the last name is returned untested.
std::string placement_file_name() {
  std::string design = cktNameG ? cktNameG : "";
  if (incrementalG) return design + ".pl2_incr";
  if (even_placementG) return design + ".pl3";
  std::string placer = "place/output/" + design + ".pl1";
  if (Yfile_Z_exists(placer.c_str())) return placer;
  return design + ".pl1";
}

namespace {

// The nearest row to a point: the first row holding it, else the first of
// the nearest (the rows' order); the rows holding it are looked up by their
// bottoms, so most cells cost a search, not a pass over every row.
struct RowIndex {
  std::vector<int> by_bottom;  // row numbers by bottom
  // Bounds the search in nearest: a row whose bottom lies more than this below a point cannot
  // reach it.
  double tallest = 0;
  bool usable = false;
  // Must run again if rows are added or change their bottoms, since nearest relies on the sorted
  // order.
  void build() {
    by_bottom.clear();
    usable = true;
    tallest = 0;
    for (int r = 1; r <= numRowsG; r++) {
      by_bottom.push_back(r);
      tallest = std::max(tallest, barrayG[r]->top - barrayG[r]->bottom);
    }
    std::stable_sort(by_bottom.begin(), by_bottom.end(),
                     [](int a, int b) { return barrayG[a]->bottom < barrayG[b]->bottom; });
  }
  int nearest(double x, double y) const {
    if (usable && !by_bottom.empty()) {
      // Finds the first row that begins above y, then walks downward. With a tallest row of 40 and
      // y at 100, only rows with bottoms from 60 to 100 are examined.
      auto end = std::upper_bound(by_bottom.begin(), by_bottom.end(), y,
                                  [](double v, int r) { return v < barrayG[r]->bottom; });
      int best = 0;
      for (auto it = end; it != by_bottom.begin();) {
        const YBLOCK *b = barrayG[*--it];
        if (b->bottom < y - tallest) break;
        // Among rows that hold the point the lowest number wins, since the walk goes by bottom and
        // not by row number.
        if (b->left <= x && x <= b->right && b->bottom <= y && y <= b->top && (!best || *it < best)) best = *it;
      }
      if (best) return best;
    }
    return find_closest_row(x, y);
  }
};

struct Reader {
  PLACEREAD *state;
  RowIndex rows;
  double cells_left = 0, cells_right = 0;  // of the row cells read so far
  bool cells_seen = false;
  std::string name;  // the line's instance name, its room kept from line to line
};

void width_warning(Reader &r, const YINST *inst, int line, double expected, double got) {
  int n = ++r.state->width_warnings;
  if (n > kMessageLimit) return;
  if (n == kMessageLimit) {
    Ymessage_print(YMSG_WARNING, "find_cost", "Too many width warnings. Now silent.\n");
    return;
  }
  char a[64], b[64];
  Ymessage_print2(YMSG_WARNING, "find_cost", "instance:%s does not have proper width on line:%d\n", inst->name, line);
  Ymessage_print2(YMSG_WARNING, nullptr, "expected:%s ", Yscale_out_string(a, expected, 0));
  Ymessage_print2(YMSG_WARNING, nullptr, "got:%s\n", Yscale_out_string(b, got, 0));
  where(r.state, YMSG_WARNING);
}

// Compares bits 0 and 2 alone. For a row of orientation 0, an instance at 2 passes unchanged,
// because 2 & 5 is 0, while one at 6 gives 4 and is set to 0.
int check_orient(Reader &r, const YINST *inst, int orient, int row) {
  int want = barrayG[row]->orient & 5;
  if ((orient & 5) == want) return orient;
  int n = ++r.state->orient_corrections;
  if (n < kMessageLimit)
    Ymessage_print2(YMSG_WARNING, "check_orient", "Wrong orientation for instance:%s. Corrected.\n", inst->name);
  else if (n == kMessageLimit)
    Ymessage_print(YMSG_WARNING, "check_orient", "Too many orient problems.  Correcting them silently.\n");
  return want;
}

// The instance of a line, made when the placement names one the circuit
// lacks and may add; null when the line is skipped.
YINST *line_instance(Reader &r, const PLACELINE &p, int format) {
  std::string &name = r.name;
  name.assign(p.name);
  YINST *inst = Ystructure_inst_find(name.c_str());
  if (format != 1) {
    // Tested before the instance is returned, so such a line is skipped even when the circuit has
    // that name.
    if (!name.compare(0, 8, "FHEXCEPT")) return nullptr;
    if (inst) {
      if (p.words == 9) Ystructure_version_cons(name.c_str(), std::string(p.version).c_str());
      return inst;
    }
    std::string model(p.model);
    YMODEL *m = Ystructure_model_find(model.c_str());
    if (!m) {
      Ymessage_print2(YMSG_ERROR, "findcost", "instance :%s not in .ckt description\n", name.c_str());
      where(r.state);
      return nullptr;
    }
    // The compare is non-zero when the name lacks the prefix, so FHSPACER feeds are still created
    // while other missing feeds are dropped.
    if ((rmodeG & RMODE_IGNORE_FEEDS) && base_type(m) == YMODEL_FEED && name.compare(0, 8, "FHSPACER")) return nullptr;
    Ystructure_inst_init(name.c_str(), model.c_str(), 1);
    Ystructure_inst_end();
  } else {
    if (inst) return inst;
    // Format 1 carries no model word, so a missing instance can be made only when its name starts
    // with fhfeed, which also fixes its model.
    if (name.compare(0, 6, "fhfeed")) {
      Ymessage_print2(YMSG_ERROR, "findcost", "instance :%s not in .ckt description\n", name.c_str());
      where(r.state);
      return nullptr;
    }
    if (rmodeG & RMODE_IGNORE_FEEDS) return nullptr;
    Ystructure_inst_init(name.c_str(), "fhfeed", 1);
    Ystructure_inst_end();
  }
  inst = Ystructure_inst_find(name.c_str());
  if (!inst) {
    Ymessage_print2(YMSG_ERROR, "findcost", "could not add instance :%s\n", name.c_str());
    return nullptr;
  }
  init_instance(inst);
  r.state->created++;
  return inst;
}

// Snaps a macro to the outer edge of the row cells when it lies within a tenth of their spread,
// keeping its width. With cells over 0..1000, a macro at 60..360 moves to 0..300. If both edges
// are near, the right one decides.
void adjust_macro(Reader &r, double *left, double *right) {
  if (!r.cells_seen) return;
  double near = 0.1 * (r.cells_right - r.cells_left), width = *right - *left;
  if (*left - r.cells_left <= near && *left - r.cells_left >= -near) *left = r.cells_left, *right = *left + width;
  if (r.cells_right - *right <= near && r.cells_right - *right >= -near) *right = r.cells_right, *left = *right - width;
}

void place_pad(const YINST *inst, double x, double y, int row) {
  YPAD *pad = _Ystructure_io(inst->name);
  if (!pad) {
    Ymessage_print2(YMSG_ERROR, "findcost", "Couldn't find %s in pad tree.\n", inst->name);
    Ymessage_print(YMSG_ERROR, "findcost", "\tPad placement will be in error.\n\n");
    return;
  }
  // The position is taken even when the side below is refused.
  pad->x = x, pad->y = y;
  int side;
  switch (row) {
    case -1: side = SAPAD_LEFT; break;
    case -2: side = SAPAD_RIGHT; break;
    case -3: side = SAPAD_BOTTOM; break;
    case -4: side = SAPAD_TOP; break;
    default:
      Ymessage_print2(YMSG_ERROR, "findcost", "pad instance %s does not have a valid row field:%d\n", inst->name, row);
      side = SAPAD_BOTTOM;
  }
  // Flag 0x40 marks a side set by constraint, which outranks the side in the file.
  if ((pad->flags & 0x40) && pad->side != side) {
    Ymessage_print2(YMSG_WARNING, "findcost", "pad instance %s has pad side (%s) which does not match constraint.\n",
                    inst->name, Ynetlist_padside(side));
    Ymessage_print2(YMSG_WARNING, "findcost", "Using constraint : (%s).\n\n", Ynetlist_padside(pad->side));
    return;
  }
  if (!(pad->flags & 0x40)) pad->side = side;
}

void place_line(Reader &r, const PLACELINE &p, int format) {
  // Scaled values are range-checked before anything else, as the centres are later cast to int.
  double left = Yscale_in(p.left), bottom = Yscale_in(p.bottom), right = Yscale_in(p.right), top = Yscale_in(p.top);
  for (double v : {left, bottom, right, top})
    if (!internal_coordinate(v)) {
      Ymessage_print2(YMSG_ERROR, "findcost", "Coordinate out of range on line:%d\n", r.state->line);
      where(r.state);
      return;
    }
  YINST *inst = line_instance(r, p, format);
  if (!inst) return;
  int row = p.row, orient = p.orient;
  if (p.row > r.state->max_row) r.state->max_row = p.row, r.state->max_row_line = r.state->line;
  bool bogus = orient < 0 || orient > 7;
  if (row_cell(inst)) {
    // The file's row number is replaced for row cells by the row nearest to the cell's centre;
    // max_row still records the number in the file.
    int x = static_cast<int>((left + right) / 2), y = static_cast<int>((bottom + top) / 2);
    row = r.rows.nearest(x, y);
    if (row < 1 || row > numRowsG) {
      Ymessage_print2(YMSG_ERROR, "find_cost", "instance has improper row assignment:%d since numrows = %d\n", row,
                      numRowsG);
      where(r.state);
      r.state->fatal = 1;
    } else {
      // Cells in a vertical row lie turned, so their width is measured from bottom to top.
      double got = vertical_row(row) ? top - bottom : right - left;
      double expected = pmodel(inst->model).width;
      if (std::fabs(got - expected) > 2 * Yscale_get()) width_warning(r, inst, r.state->line, expected, got);
      // An orientation outside 0..7 is not corrected here, so that it is reported below and counts
      // as fatal.
      if (!bogus) orient = check_orient(r, inst, orient, row);
    }
    r.cells_left = r.cells_seen ? std::min(r.cells_left, left) : left;
    r.cells_right = r.cells_seen ? std::max(r.cells_right, right) : right;
    r.cells_seen = true;
  } else if ((rmodeG & RMODE_ADJUST_MACROS) && base_type(inst->model) == YMODEL_HARDCELL) {
    adjust_macro(r, &left, &right);
  }
  inst->x = static_cast<int>((left + right) / 2);
  inst->y = static_cast<int>((bottom + top) / 2);
  inst->row = row;
  inst->orient = static_cast<unsigned char>(orient);
  // Moves the cell onto the row's centre line across the row and leaves its place along the row
  // alone.
  if ((umodeG & UMODE_CORRECT_PLACEMENT) && row_cell(inst) && row >= 1 && row <= numRowsG) {
    if (vertical_row(row)) inst->x = barrayG[row]->cx;
    else inst->y = barrayG[row]->cy;
  }
  // Passes the row from the file, since for pads the numbers -1 to -4 name the side of the core.
  if (base_type(inst->model) == YMODEL_PAD) place_pad(inst, (left + right) / 2, (bottom + top) / 2, p.row);
  if (bogus) {
    Ymessage_print2(YMSG_ERROR, "findcost", "Instance:%s has bogus orientation:%d\n", inst->name, p.orient);
    where(r.state);
    r.state->fatal = 1;
  }
}

}  // namespace

void read_placement_lines(FILE *in, PLACEREAD *state) {
  Reader r{state, {}};
  r.rows.build();
  char *buffer = nullptr;
  size_t room = 0;
  if (input_formatG != 1 && input_formatG != 2) {
    Ymessage_print2(YMSG_ERROR, "findcost", "input_format:%d is neither 1 nor 2. Placement not read.\n", input_formatG);
    state->fatal = 1;
    return;
  }
  int format = input_formatG;
  for (ssize_t got; (got = getline(&buffer, &room, in)) >= 0;) {
    // Counts empty and faulty lines too, so messages give the true line number.
    state->line++;
    PLACELINE p;
    int kind = parse_placement_line(std::string_view(buffer, static_cast<size_t>(got)), format, &p);
    if (kind == PLACE_EMPTY) continue;
    if (kind == PLACE_SYNTAX) {
      Ymessage_print2(YMSG_ERROR, "findcost", "Syntax error on line:%d\n", state->line);
      where(state);
      continue;
    }
    place_line(r, p, format);
  }
  // getline allocates and enlarges this buffer with malloc, so it is released once after the last
  // line.
  std::free(buffer);
}
