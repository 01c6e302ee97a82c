// Rows derived from a placement or from site rows, rows merged along a line,
// and site rows derived back from rows and placed macros.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "native.h"
#include "structure.h"
#include "yarray.h"
#include "yfile.h"
#include "ymessage.h"
#include "ytrans.h"

double rowSepG = 0.0;
int block_writtenG = 0;

namespace {

constexpr double kEps = 1e-5;
constexpr int kGroupBits = 0x100000 | 0x200000;  // group and virtual modifiers of a model type

bool is_core(const YINST *inst) { return inst->model && (inst->model->type & ~kGroupBits) <= 64; }
bool rotated(const YINST *inst) { return (inst->orient & 7) >= 4; }

struct Placed {
  YINST *inst;
  double left, bottom, right, top;
  bool rotated;
  // Extent along the band direction: y for unrotated cells, x for rotated ones.
  double lo() const { return rotated ? left : bottom; }
  double hi() const { return rotated ? right : top; }
};

// Closer than kEps counts as equal.
int compare_eps(double a, double b) { return std::fabs(a - b) < kEps ? 0 : a < b ? -1 : 1; }

bool placed_before(const Placed &a, const Placed &b) {
  if (a.rotated != b.rotated) return !a.rotated;
  int c = a.rotated ? compare_eps(a.left, b.left) : compare_eps(a.bottom, b.bottom);
  if (!c) c = a.rotated ? compare_eps(a.bottom, b.bottom) : compare_eps(a.left, b.left);
  return c < 0;
}

// Consecutive placed cells that overlap along the band direction by a
// positive length; the groups never mix.  Answers [first, end) ranges.
std::vector<std::pair<size_t, size_t>> bands(const std::vector<Placed> &cells) {
  std::vector<std::pair<size_t, size_t>> out;
  double lo = 0, hi = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    const Placed &c = cells[i];
    bool joins = !out.empty() && cells[out.back().first].rotated == c.rotated &&
                 std::min(hi, c.hi()) - std::max(lo, c.lo()) > 0;
    if (joins) {
      lo = std::min(lo, c.lo());
      hi = std::max(hi, c.hi());
      out.back().second = i + 1;
    } else {
      out.push_back({i, i + 1});
      lo = c.lo();
      hi = c.hi();
    }
  }
  return out;
}

// Rows from the placed core cells: false when there were none to derive from
// (nothing is to be written then, except after the unfixed-cell warnings).
bool rows_from_placement(FILE *stream, int bits, bool *write_sitedefs) {
  std::vector<Placed> cells;
  YINST *unfixed = nullptr;
  for (int i = 1; i <= numinstsG; ++i) {
    YINST *inst = instarrayG[i];
    if (!inst || !is_core(inst)) continue;
    if (!inst->fixcons) unfixed = inst;
    Placed p{inst, 0, 0, 0, 0, rotated(inst)};
    Ystructure_inst_boundary(inst, &p.left, &p.bottom, &p.right, &p.top);
    cells.push_back(p);
  }
  if (cells.empty()) return false;
  if (unfixed && !(bits & YBLK_WRITE_UNFIXED)) {
    Ymessage_print2(YMSG_WARNING, "write_con", "all core cell instances must be fixed for this option\n");
    Ymessage_print2(YMSG_WARNING, "write_con", "For example, core instance : %s (model : %s) is not fixed.\n",
                    unfixed->name, unfixed->model->name);
    Ymessage_print2(YMSG_WARNING, "write_con", "Make sure this instance has a physical implementation.\n");
    Ymessage_print2(YMSG_WARNING, "write_con", "No row constraints can be generated.\n");
    *write_sitedefs = stream != nullptr;
    return false;
  }
  std::stable_sort(cells.begin(), cells.end(), placed_before);
  std::vector<std::pair<size_t, size_t>> found = bands(cells);

  double largest = 0;  // cell heights of the first group, widths of the second
  for (const Placed &c : cells) largest = std::max(largest, c.rotated ? c.right - c.left : c.top - c.bottom);

  Ymessage_print2(YMSG_IMMEDIATE, "write_blk", "%d rows found.\n", (int)found.size());
  Yblk_init();
  Yblk_rows((int)found.size());
  for (auto [first, end] : found) {
    double left = cells[first].left, bottom = cells[first].bottom;
    double right = cells[first].right, top = cells[first].top;
    int mirrored = 0;
    for (size_t i = first; i < end; ++i) {
      left = std::min(left, cells[i].left);
      bottom = std::min(bottom, cells[i].bottom);
      right = std::max(right, cells[i].right);
      top = std::max(top, cells[i].top);
      mirrored += cells[i].inst->orient & 1;
    }
    if (bits & YBLK_WRITE_LARGEST) {
      if (cells[first].rotated)
        right = left + largest;
      else
        top = bottom + largest;
    }
    Yblk_newrow(left, bottom, right, top, 0);
    if (mirrored > (int)(end - first) - mirrored) Yblk_mirror();
  }

  rowSepG = 0.9 * Yblk_calc_rowsep(1);
  Ymessage_print2(YMSG_PLAIN, "write_blk", "Row separation:%4.2f\n", rowSepG);
  if (bits & YBLK_WRITE_STORE_ROW)
    for (const Placed &c : cells)
      c.inst->row = find_block((int)((c.left + c.right) / 2), (int)((c.bottom + c.top) / 2));
  return !(bits & YBLK_WRITE_DERIVE_ONLY);
}

// Groups of consecutive rows with exactly the same centre y and height: the
// first of each stays, spanning the group; the others move past the end of
// the array.  With add_gaps the stretches no member covers become
// exceptions of the kept row.
int merge_rows(const char *routine, bool add_gaps) {
  int before = numRowsG, kept = 0;
  std::vector<YBLOCK *> dropped;
  for (int i = 1; i <= numRowsG;) {
    YBLOCK *row = barrayG[i];
    std::vector<std::pair<double, double>> spans;
    int j = i;
    for (; j <= numRowsG && barrayG[j]->cy == row->cy && barrayG[j]->height == row->height; ++j)
      spans.push_back({barrayG[j]->left, barrayG[j]->right});
    for (int k = i + 1; k < j; ++k) dropped.push_back(barrayG[k]);
    std::sort(spans.begin(), spans.end());
    double left = spans.front().first, right = spans.front().second;
    for (auto [lo, hi] : spans) {
      if (add_gaps && lo - right >= kEps) Yblk_except(row, right, lo);
      right = std::max(right, hi);
    }
    row->left = left;
    row->right = right;
    // The span changed, so do the length and the centre that follow from it.
    if (!(row->orient & YBLK_VERTICAL)) {
      row->length = right - left;
      row->cx = (left + right) / 2;
    }
    barrayG[++kept] = row;
    i = j;
  }
  // The merged-away records stay owned by the array, beyond its count.
  for (size_t k = 0; k < dropped.size(); ++k) barrayG[kept + 1 + (int)k] = dropped[k];
  for (int i = 1; i <= kept; ++i) barrayG[i]->row = i;
  numRowsG = kept;
  Ymessage_print2(YMSG_PLAIN, routine, "Number of rows compacted from %d to %d.\n", before, kept);
  return kept;
}

}  // namespace

namespace {

bool holds(const YBLOCK *b, int x, int y) { return b->bottom <= y && y <= b->top && b->left <= x && x <= b->right; }

}  // namespace

int find_block(int x, int y) {
  if (numRowsG <= 0 || !barrayG) return 0;
  for (int i = 1; i <= numRowsG; ++i)
    if (holds(barrayG[i], x, y)) return i;
  int best = 1;
  long best_distance = -1;
  for (int i = 1; i <= numRowsG; ++i) {
    long d = (long)std::fabs(y - barrayG[i]->cy);
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

namespace {

// Bands no finer than this many per row, and rows in no more band places
// than this many per row, so that tall or many-band rows stay cheap.
constexpr long kBandsPerRow = 4;
constexpr long kPlacesPerRow = 16;

long band_of(const YROWBANDS *bands, double v) { return static_cast<long>(std::floor((v - bands->low) / bands->step)); }

// A row holds a point of its band: band_of grows with the height.
template <class F>
void each_row_band(const YROWBANDS *bands, F f) {
  for (int i = 1; i <= numRowsG; ++i) {
    const YBLOCK *b = barrayG[i];
    if (b->top >= b->bottom) f(i, band_of(bands, b->bottom), band_of(bands, b->top));
  }
}

}  // namespace

void Yrow_bands_make(YROWBANDS *bands) {
  *bands = YROWBANDS{};
  if (numRowsG <= 0 || !barrayG) return;
  double low = INFINITY, high = -INFINITY;
  std::vector<double> heights;
  for (int i = 1; i <= numRowsG; ++i) {
    const YBLOCK *b = barrayG[i];
    if (!std::isfinite(b->bottom) || !std::isfinite(b->top)) return;
    if (b->top < b->bottom) continue;  // holds no point
    low = std::min(low, b->bottom);
    high = std::max(high, b->top);
    if (b->top > b->bottom) heights.push_back(b->top - b->bottom);
  }
  if (heights.empty()) return;
  // The middle row height, widened when the rows span far more bands than rows.
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  const double step = std::max(heights[heights.size() / 2], (high - low) / (kBandsPerRow * numRowsG + 16));
  if (!(step > 0) || !std::isfinite(step)) return;
  bands->low = low;
  bands->step = step;
  const long count = band_of(bands, high) + 1;
  long places = 0;
  each_row_band(bands, [&](int, long first, long last) { places += last - first + 1; });
  if (places > kPlacesPerRow * numRowsG + count) return;
  bands->start.assign(count + 1, 0);
  each_row_band(bands, [&](int, long first, long last) {
    for (long k = first; k <= last; ++k) ++bands->start[k + 1];
  });
  for (long k = 0; k < count; ++k) bands->start[k + 1] += bands->start[k];
  bands->members.resize(places);
  std::vector<int> fill(bands->start.begin(), bands->start.end() - 1);
  each_row_band(bands, [&](int row, long first, long last) {
    for (long k = first; k <= last; ++k) bands->members[fill[k]++] = row;
  });
  bands->rows = barrayG;
  bands->count = numRowsG;
}

int Yrow_bands_find(const YROWBANDS *bands, int x, int y) {
  if (!bands->count || bands->rows != barrayG || bands->count != numRowsG) return find_block(x, y);
  const long k = band_of(bands, y);
  if (k >= 0 && k + 1 < static_cast<long>(bands->start.size()))
    for (int m = bands->start[k]; m < bands->start[k + 1]; ++m)
      if (holds(barrayG[bands->members[m]], x, y)) return bands->members[m];
  return find_block(x, y);
}

int compact_rows() { return numRowsG > 0 ? merge_rows("compact_rows", false) : 0; }

int add_row_excepts() { return numRowsG > 0 ? merge_rows("add_row_excepts", true) : 0; }

void convert_sites_to_rows() {
  if (numRowsG > 0) return;
  if (!Ysite_listG) {
    Ymessage_print2(YMSG_IMMEDIATE, "convert_sites_to_rows", "No sites found.\n");
    return;
  }
  auto qualifies = [](const YSITE *s) { return s->def && s->def->type == 2 && s->count_x > 1 && s->count_y <= 1; };
  int count = 0;
  for (const YSITE *s = Ysite_listG; s; s = s->next) count += qualifies(s);
  Yblk_init();
  Ymessage_print2(YMSG_PLAIN, "convert_sites_to_rows", "%d rows found.\n", count);
  Yblk_rows(count);
  for (const YSITE *s = Ysite_listG; s; s = s->next) {
    if (!qualifies(s)) continue;
    // Whole units, truncated (sites from a file may lie beyond the int range).
    double x1 = std::trunc(s->x), y1 = std::trunc(s->y);
    double y2 = std::trunc(y1 + s->def->height);
    // The row ends where its last site does.
    double x2 = std::trunc(s->x + (s->count_x - 1) * s->step_x + s->def->width);
    Yblk_newrow(x1, y1, x2, y2, 0);
    if (s->orient == 1 || s->orient == 3) Yblk_mirror();
  }
  Yblk_end();
}

void write_blk(FILE *stream, const char *filename, int bits) {
  if (numRowsG <= 0) {
    if (!instarrayG) {
      Ymessage_print2(YMSG_ERROR, "write_blk", "No valid instance information.  Aborted.\n");
      return;
    }
    if (Ysite_listG) {
      convert_sites_to_rows();
    } else {
      bool write_sitedefs = false;
      if (!rows_from_placement(stream, bits, &write_sitedefs)) {
        if (write_sitedefs) Yblk_output_sitedefs(stream, nullptr);
        return;
      }
    }
  }
  if (bits & YBLK_WRITE_COMPACT)
    compact_rows();
  else if (bits & YBLK_WRITE_EXCEPTS)
    add_row_excepts();

  if (!stream && !filename) {
    Ymessage_print2(YMSG_ERROR, "write_blk", "No output file given.\n");
    return;
  }
  FILE *out = stream ? stream : Yfile_open(filename, "w", YFILE_FATAL);
  if (!out) return;
  if (bits & YBLK_WRITE_ROWS_ONLY)
    Yblk_output_rows(out);
  else
    Yblk_output(out);
  if (!stream) {
    Yfile_close(out);
    Ymessage_print2(YMSG_PLAIN, "write_blk", "%s written.\n", filename);
  }
  block_writtenG = 1;
}

namespace {

double model_width(YMODEL *m) {
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_bound(m, &l, &b, &r, &t);
  return r - l;
}

double model_height(YMODEL *m) {
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_bound(m, &l, &b, &r, &t);
  return t - b;
}

// Standard sites, one definition per distinct row height.
void standard_sites() {
  std::vector<double> heights;
  for (int i = 1; i <= numRowsG; ++i) heights.push_back(barrayG[i]->height);
  std::sort(heights.begin(), heights.end());
  std::vector<double> distinct;
  for (double h : heights)
    if (distinct.empty() || h - distinct.back() >= kEps) distinct.push_back(h);

  for (size_t k = 0; k < distinct.size(); ++k) {
    double h = distinct[k];
    long g = 0;
    for (int i = 1; i <= numinstsG; ++i) {
      YINST *inst = instarrayG[i];
      if (!inst || !is_core(inst)) continue;
      double row_height = inst->row >= 1 && inst->row <= numRowsG ? barrayG[inst->row]->height : -1;
      if (std::fabs(model_height(inst->model) - h) < kEps || std::fabs(row_height - h) < kEps)
        g = Ycountsort_euclid(g, (long)model_width(inst->model));
    }
    double w = g > 0 ? (double)g : 1.0;
    char name[32];
    snprintf(name, sizeof name, "standard%d", (int)k + 1);
    Yblk_sitedef_init(name);
    Yblk_sitedef_type("STANDARD");
    Yblk_sitedef_boundary(w, h);
    for (int i = 1; i <= numRowsG; ++i) {
      const YBLOCK *b = barrayG[i];
      if (b->height != h) continue;
      // A mirrored row takes the mirrored site orientation.
      int orient = (b->orient & YBLK_MIRRORED) ? 1 : 0;
      Yblk_site(name, b->left, b->bottom, orient, (int)(b->length / w), 1, w, h);
    }
  }
}

// Pad sites, one definition per distinct macro size, and a site at each macro.
void macro_sites() {
  std::vector<std::pair<double, double>> sizes;  // (height, width)
  for (int i = 1; i <= numinstsG; ++i) {
    YINST *inst = instarrayG[i];
    if (inst && inst->model && !is_core(inst)) sizes.push_back({model_height(inst->model), model_width(inst->model)});
  }
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  for (size_t k = 0; k < sizes.size(); ++k) {
    char name[32];
    snprintf(name, sizeof name, "macro%d", (int)k + 1);
    Yblk_sitedef_init(name);
    Yblk_sitedef_type("PAD");
    Yblk_sitedef_boundary(sizes[k].second, sizes[k].first);
  }
  for (int i = 1; i <= numinstsG; ++i) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || is_core(inst)) continue;
    double h = model_height(inst->model), w = model_width(inst->model);
    YSITEDEF *match = nullptr;
    for (YSITEDEF *def = Yblk_sitedef_enum(1); def; def = Yblk_sitedef_enum(0))
      if (def->type != 2 && def->height == h && def->width == w) match = def;
    if (!match) {
      Ymessage_print2(YMSG_ERROR, "convert_rows_to_sites", "Couldn't find matching site for:%s\n", inst->name);
      continue;
    }
    double l = 0, b = 0, r = 0, t = 0;
    Ystructure_model_bound(inst->model, &l, &b, &r, &t);
    Ytranslatef2(&l, &b, &r, &t, inst->orient);
    // The site stands where the macro is placed.
    Yblk_site(match->name, inst->x + l, inst->y + b, inst->orient, 1, 1, w, h);
  }
}

}  // namespace

void convert_rows_to_sites() {
  if (numRowsG <= 0 || !barrayG || Ysite_listG) return;
  standard_sites();
  macro_sites();
}
