// Site spans: the core site rows of a gate array with sites become the
// placement rows, each with the table of its individual sites.
#include <algorithm>
#include <cmath>

#include "yrow.h"

// Ysites_build splits stacked core site rows, sorts the core rows by y, groups those that overlap
// into placement rows and hands each row's bounding box to the row database. The cells of row m
// are in sitesG[m] from slot 1 to sites_countG[m], with a null before and after them; entry 0
// holds the sites that are not core. Without core sites it returns 1 and leaves the tables as they
// were, otherwise 0.
std::vector<std::vector<SITECELL *>> sitesG;
std::vector<int> sites_countG;

namespace {

// The tables point into this block, so it must not be resized while they are in use; Ysites_build
// sizes it once before taking addresses.
std::vector<SITECELL> site_blockG;  // every site of the tables

bool core_site_row(const YSITE *s) { return s->def && s->def->type == 2; }

// Stacked core rows in an upright orientation become single rows.
void split_stacked_rows() {
  std::vector<YSITE *> stacked;
  for (YSITE *s = Ysite_listG; s; s = s->next)
    if (core_site_row(s) && s->orient >= 0 && s->orient <= 3 && s->count_y >= 2) stacked.push_back(s);
  for (YSITE *s : stacked) {
    // The original keeps the lowest i, 1, and the copies take the rest: y 0, step_y 10 and count_y
    // 3 give new rows at 10 and 20.
    for (int i = 2; i <= s->count_y; i++)
      Yblk_site(s->def->name, s->x, s->y + (i - 1) * s->step_y, s->orient, s->count_x, 1, s->step_x, s->step_y);
    s->count_y = 1;
  }
}

double span_height(const YSITE *s) {
  double x, y, x_end, y_end;
  Ysites_cspan(s, &x, &y, &x_end, &y_end);
  return y_end - y;
}

}  // namespace

// The end comes from step times count, not from the site's own size: x 100, step 2 and 50 sites
// end at 200.
void Ysites_cspan(const YSITE *site, double *x, double *y, double *x_end, double *y_end) {
  *x = site->x, *y = site->y;
  *x_end = site->x + site->step_x * site->count_x;
  *y_end = site->y + site->step_y * site->count_y;
}

void Ysites_bound(const SITECELL *site, double *x, double *y, double *x_end, double *y_end) {
  *x = site->x, *y = site->y;
  // Orientations above 3 lie on their side, so width and height change places.
  const bool turned = site->orient > 3;
  *x_end = site->x + (turned ? site->def->height : site->def->width);
  *y_end = site->y + (turned ? site->def->width : site->def->height);
}

int Ysites_build() {
  split_stacked_rows();
  std::vector<YSITE *> core, other;
  for (YSITE *s = Ysite_listG; s; s = s->next) (core_site_row(s) ? core : other).push_back(s);
  if (core.empty()) return 1;
  std::stable_sort(core.begin(), core.end(), [](const YSITE *a, const YSITE *b) {
    if (std::fabs(a->y - b->y) >= 0.00001) return a->y < b->y;
    return static_cast<int>(span_height(b) - span_height(a)) > 0;
  });
  // Rows: a site row starting below the current row's top joins it.
  int rows = 0;
  double top = 0;
  // Entries follow the sorted order of core, so this must be filled after the sort.
  std::vector<int> row_of;  // by position in core
  row_of.reserve(core.size());
  for (const YSITE *s : core) {
    // The test on rows opens the first row even when its y is below the initial top of 0. Only the
    // span that opens a row sets top: with a span from 0 to 10, one at y 5 joins it and one at y
    // 10 starts the next row.
    if (rows == 0 || s->y >= top) {
      rows++;
      double x, y, x_end;
      Ysites_cspan(s, &x, &y, &x_end, &top);
    }
    row_of.push_back(rows);
  }
  // Counts exactly the cells taken through next below: a core row gives count_x cells whatever its
  // count_y, other sites give count_x times count_y.
  size_t total = 0;
  for (const YSITE *s : core) total += static_cast<size_t>(s->count_x);
  for (const YSITE *s : other) total += static_cast<size_t>(s->count_x) * static_cast<size_t>(std::max(s->count_y, 0));
  site_blockG.assign(total, SITECELL{});
  sitesG.assign(static_cast<size_t>(rows) + 1, {});
  sites_countG.assign(static_cast<size_t>(rows) + 1, 0);
  size_t next = 0;
  // A row's sites: the x positions of its site rows (a turned stacked row
  // is not expanded in y here).
  for (size_t k = 0; k < core.size(); k++) {
    const YSITE *s = core[k];
    std::vector<SITECELL *> &table = sitesG[static_cast<size_t>(row_of[k])];
    if (table.empty()) table.push_back(nullptr);
    for (int i = 0; i < s->count_x; i++) {
      SITECELL *c = &site_blockG[next++];
      *c = {s->x + i * s->step_x, s->y, 0, s->def, 0, s->orient};
      table.push_back(c);
    }
  }
  Yblk_init();
  Yblk_rows(rows);
  for (int m = 1; m <= rows; m++) {
    std::vector<SITECELL *> &table = sitesG[static_cast<size_t>(m)];
    // The sort starts after slot 0 to keep the leading null in place, and the indices are given
    // out only once the order is final.
    std::stable_sort(table.begin() + 1, table.end(),
                     [](const SITECELL *a, const SITECELL *b) { return static_cast<int>(a->x - b->x) < 0; });
    double left = 0, bottom = 0, right = 0, top_edge = 0;
    for (size_t i = 1; i < table.size(); i++) {
      table[i]->index = static_cast<int>(i);
      double x, y, x_end, y_end;
      Ysites_bound(table[i], &x, &y, &x_end, &y_end);
      // The first site seeds the box; starting from the zeros would stretch a row at x 100 back to
      // 0.
      if (i == 1) left = x, bottom = y, right = x_end, top_edge = y_end;
      left = std::min(left, x), bottom = std::min(bottom, y);
      right = std::max(right, x_end), top_edge = std::max(top_edge, y_end);
    }
    // Taken before the closing null is added, so only the leading one has to be subtracted.
    sites_countG[static_cast<size_t>(m)] = static_cast<int>(table.size()) - 1;
    table.push_back(nullptr);
    Yblk_newrow(left, bottom, right, top_edge, 0);
  }
  Yblk_end();
  std::vector<SITECELL *> &rest = sitesG[0];
  rest.push_back(nullptr);
  for (const YSITE *s : other)
    for (int j = 0; j < s->count_y; j++)
      for (int i = 0; i < s->count_x; i++) {
        SITECELL *c = &site_blockG[next++];
        *c = {s->x + i * s->step_x, s->y + j * s->step_y, 0, s->def, static_cast<int>(rest.size()), s->orient};
        rest.push_back(c);
      }
  sites_countG[0] = static_cast<int>(rest.size()) - 1;
  rest.push_back(nullptr);
  return 0;
}
