// Row legalisation's row trees: every standard cell filed in the tree of
// its row, macros filed in every row they cover and casting blocked spans,
// the plane of the rows, and the run record.
#include <algorithm>
#include <cmath>
#include <string>

#include "fhfixcons.h"
#include "fhunlap.h"
#include "rows.h"
#include "rules.h"
#include "structure.h"
#include "ybuster.h"
#include "yhash.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "ytile.h"

// Builds, for each placement row, a tree of the instances in it ordered by their centre along the
// row, and an UNLAPINFO record holding what one legalisation run knows of the rows.
// FHunlap_build_row_trees makes the empty trees, queues instances in pendingG and inserts them at
// the end; macros find their rows through a tile plane that is made once for each record.
// FHunlap_build_info makes a record over trees that already stand. Rows, trees and counts are
// indexed from 1. The trees belong to the globals and the other tables to the record, so
// FHunlap_free_row_trees and FHunlap_free_info release separate things.
int FHunlap_modeG = FHUNLAP_LEFT_JUSTIFY;
double FHunlap_row_blockageG = 0;
int *num_in_rowG = nullptr;
int numstdG = 0;
// Each program that has its own mode word defines rmodeG; this one serves
// the others.
__attribute__((weak)) int rmodeG = 0;
YRBTREE *explicit_fd_treeG = nullptr;
YMODEL **fd_modelsG = nullptr;

namespace {

int rows_allocatedG = 0;  // the size of row_treesG and num_in_rowG

// The trees put a new instance right of its equals.
int compare_keys(double p, double q) { return p < q ? -1 : p > q ? 1 : 0; }
int compare_x(const void *a, const void *b) {
  return compare_keys(static_cast<const YINST *>(a)->x, static_cast<const YINST *>(b)->x);
}
int compare_y(const void *a, const void *b) {
  return compare_keys(static_cast<const YINST *>(a)->y, static_cast<const YINST *>(b)->y);
}

bool has_shared(const YINST *inst) { return inst->model && inst->model->shared; }

// Instances waiting to be filed, per row with their keys: filed in key
// order (stable), each tree is built along its right edge, which keeps
// the instances it compares against in the cache.
std::vector<std::vector<std::pair<double, YINST *>>> pendingG;

// Counts the instance and queues it; the tree itself stays empty until file_pending runs. The key
// is copied here, so the instance must not move along the row between this call and the insertion.
// pendingG must already have an entry for the row.
void file_in_row(UNLAPINFO *, YINST *inst, int row) {
  ++num_in_rowG[row];
  pendingG[row].emplace_back(FHunlap_along(inst, barrayG[row]), inst);
  if (has_shared(inst)) barrayG[row]->flags |= FHROW_SHARED;
}

void file_pending(UNLAPINFO *info) {
  for (int row = 1; row < static_cast<int>(pendingG.size()); ++row) {
    auto &list = pendingG[row];
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : list) Yrbtree_insert(info->trees[row], entry.second);
  }
  pendingG.clear();
}

// The rectangles of the instance's oriented boundary.
std::vector<YRECT> busted_boundary(YINST *inst) {
  std::vector<YRECT> out;
  const YBOUN *b = inst->model ? inst->model->boundary : nullptr;
  // Without a polygon of at least four points the instance's bounding box stands in as the single
  // rectangle.
  if (!b || b->count < 4) {
    double l, bo, r, t;
    Ystructure_inst_boundary(inst, &l, &bo, &r, &t);
    out.push_back(YRECT{l, bo, r, t});
    return out;
  }
  double l = 0, bo = 0, r = 0, t = 0;
  Ystructure_model_bound(inst->model, &l, &bo, &r, &t);
  Ytrans_init(l, bo, r, t, inst->orient);
  Ybuster_init();
  for (int i = 1; i <= b->count; ++i) {
    double x, y;
    Ytrans_point(b->x[i], b->y[i], inst->orient, &x, &y);
    Ybuster_addpt(inst->x + x + (Ytrans_xflagG ? 1 : 0), inst->y + y + (Ytrans_yflagG ? 1 : 0));
  }
  Ytrans_init(0, 0, 0, 0, 0);
  Ybuster_reorder();
  const std::string context = std::string(" (inst:") + (inst->name ? inst->name : "") +
                              " model:" + (inst->model->name ? inst->model->name : "") + ") ";
  // A boundary that fails verification yields no rectangles, so file_hardcell neither files such a
  // macro nor blocks any span for it.
  if (!Ybuster_verify(context.c_str())) return out;
  while (YBUSTBOX *box = Ybuster()) {
    YRECT rect{box->pt[1].x, box->pt[1].y, box->pt[3].x, box->pt[3].y};
    if (rect.x2 > rect.x1 && rect.y2 > rect.y1) out.push_back(rect);
  }
  return out;
}

// Files a macro in the rows it covers; a row it covers deeply enough gets
// the macro's span as blocked.
void file_hardcell(UNLAPINFO *info, YINST *inst, bool file) {
  YTILEPLANE *plane = FHunlap_build_row_plane(info, nullptr);
  std::vector<int> filed;
  for (const YRECT &rect : busted_boundary(inst)) {
    YRECT area = rect;
    for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
      if (!t->data) continue;
      YBLOCK *row = static_cast<YBLOCK *>(t->data);
      const int r = row->row;
      // Only a macro with no row yet takes the first one found; an earlier assignment is kept,
      // though the macro is still filed in the other rows it covers.
      if (file && !inst->row) inst->row = r;
      const bool vertical = FHunlap_vertical(row);
      const double cover = vertical ? std::min(rect.x2, row->right) - std::max(rect.x1, row->left)
                                    : std::min(rect.y2, row->top) - std::max(rect.y1, row->bottom);
      const double band = vertical ? row->right - row->left : row->top - row->bottom;
      // FHunlap_row_blockageG is the share of the row's height that may stay uncovered. With 0.25
      // and a row 8 high, a rectangle covering 6 or more blocks its span; with 0 it must cover all
      // 8. Each rectangle is tested by itself, so two that cover half the row each do not add up.
      if (cover >= (1 - FHunlap_row_blockageG) * band)
        FHunlap_block(info, r, vertical ? rect.y1 : rect.x1, vertical ? rect.y2 : rect.x2);
      // Several rectangles or tiles can lead to the same row. The macro must enter that row's tree
      // and count once, while the blocking above is repeated for each rectangle.
      if (file && std::find(filed.begin(), filed.end(), r) == filed.end()) {
        filed.push_back(r);
        file_in_row(info, inst, r);
      }
    }
  }
}

UNLAPINFO *new_info() {
  UNLAPINFO *info = new UNLAPINFO{};
  info->rows = numRowsG;
  for (int i = 1; techG && techG->zones && i <= techG->num_layers; ++i)
    for (TechZone *z = techG->zones[i]; z; z = z->next) ++info->num_zones;
  if (info->num_zones) {
    info->zones = YVECTOR_CALLOC(0, info->num_zones - 1, TechZone *);
    int k = 0;
    for (int i = 1; i <= techG->num_layers; ++i)
      for (TechZone *z = techG->zones[i]; z; z = z->next) info->zones[k++] = z;
    // Indexed by zone from 0 and then by row from 1, hence the extra row entry.
    info->zone_spans.assign(info->num_zones, std::vector<std::vector<std::pair<double, double>>>(numRowsG + 1));
  }
  return info;
}

}  // namespace

int FHunlap_vertical(const YBLOCK *row) { return (row->orient & YBLK_VERTICAL) != 0; }
double FHunlap_row_lo(const YBLOCK *row) { return FHunlap_vertical(row) ? row->bottom : row->left; }
double FHunlap_row_hi(const YBLOCK *row) { return FHunlap_vertical(row) ? row->top : row->right; }
double FHunlap_rel_lo(YINST *inst, const YBLOCK *row) { return FHunlap_inst_lo(inst, !FHunlap_vertical(row)); }
double FHunlap_rel_hi(YINST *inst, const YBLOCK *row) { return FHunlap_inst_hi(inst, !FHunlap_vertical(row)); }
double FHunlap_along(const YINST *inst, const YBLOCK *row) { return FHunlap_vertical(row) ? inst->y : inst->x; }
// Changes the coordinate that the row's tree is ordered by without touching the tree. If the new
// centre passes a neighbour, the order no longer holds until FHunlap_resort_row is called.
void FHunlap_set_along(YINST *inst, const YBLOCK *row, double centre) {
  (FHunlap_vertical(row) ? inst->y : inst->x) = centre;
}

int FHunlap_gate_array() { return (rmodeG & RMODE_GATE_ARRAY) != 0; }
double FHunlap_whole_lo(double v) { return std::trunc(v > 0 ? v : v - 0.99); }
double FHunlap_whole_hi(double v) { return std::trunc(v > 0 ? v + 0.99 : v); }

double FHunlap_snap_up(double v) {
  FHunlap_grid_up(&v);
  return v;
}
double FHunlap_snap_down(double v) {
  FHunlap_grid_down(&v);
  return v;
}

std::vector<YINST *> FHunlap_row_cells(YRBTREE *tree) {
  std::vector<YINST *> cells;
  YTREEBOX *cursor = nullptr;
  while (YINST *inst = static_cast<YINST *>(Yrbtree_enumerateRE(tree, &cursor))) cells.push_back(inst);
  return cells;
}

// The span is turned by the orientation but does not include the instance's position. On a return
// of 0, lo and hi are left as they were.
int FHunlap_shared_span(YINST *inst, const YBLOCK *row, double *lo, double *hi) {
  if (!inst->model || !inst->model->shared) return 0;
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_shared(inst->model, &l, &b, &r, &t);
  Ytranslatef2(&l, &b, &r, &t, inst->orient);
  *lo = FHunlap_vertical(row) ? b : l;
  *hi = FHunlap_vertical(row) ? t : r;
  return 1;
}

int FHunlap_double_height(const YINST *inst) { return (inst->flags & FHINST_DOUBLE_HEIGHT) || inst->double_height; }
int unlap_is_spacer(const YINST *inst) { return (inst->flags2 & FHINST_SPACER) != 0; }

double FHunlap_inst_lo(YINST *inst, int along) {
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_bound(inst->model, &l, &b, &r, &t);
  Ytranslatef2(&l, &b, &r, &t, inst->orient);
  return along ? l : b;
}

double FHunlap_inst_hi(YINST *inst, int along) {
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_bound(inst->model, &l, &b, &r, &t);
  Ytranslatef2(&l, &b, &r, &t, inst->orient);
  return along ? r : t;
}

double TILE_REL_L(YINST *inst) { return FHunlap_inst_lo(inst, 1); }
double TILE_REL_R(YINST *inst) { return FHunlap_inst_hi(inst, 1); }

void preload_for_fixed_cells() {}

YINTERVAL *FHunlap_blocked(UNLAPINFO *info, int row) {
  // Both the array and each row's interval set are made on first use, so a null entry means that
  // nothing has asked for that row yet. The row is not checked here; FHunlap_block does that
  // before calling.
  if (!info->blocked) info->blocked = YVECTOR_CALLOC(1, std::max(1, info->rows), YINTERVAL *);
  if (!info->blocked[row]) info->blocked[row] = Yinterval_init(nullptr, nullptr);
  return info->blocked[row];
}

void FHunlap_block(UNLAPINFO *info, int row, double lo, double hi) {
  if (row < 1 || row > info->rows) return;
  Yinterval_insert2(FHunlap_blocked(info, row), lo, hi, FHunlap_span_mark());
}

// Only the address counts: it is one non-null value that every span entered by FHunlap_block
// carries as its data.
void *FHunlap_span_mark() {
  static char mark;
  return &mark;
}

void FHunlap_resort_row(UNLAPINFO *info, int row) { Yrbtree_resort(info->trees[row]); }

// A plane already in the record wins over the argument. Otherwise the given plane, or a new one
// filled from barrayG, is stored in the record, and FHunlap_free_info will free it; without a
// record the caller keeps it. The stored plane is not refreshed when rows change.
YTILEPLANE *FHunlap_build_row_plane(UNLAPINFO *info, YTILEPLANE *plane) {
  if (info && info->plane) return info->plane;
  if (!plane) {
    plane = _Ytile_init(nullptr, 0, 0, 0);
    for (int i = 1; i <= numRowsG; ++i) {
      YBLOCK *row = barrayG[i];
      YRECT box{FHunlap_whole_lo(row->left), FHunlap_whole_lo(row->bottom), FHunlap_whole_hi(row->right), FHunlap_whole_hi(row->top)};
      // Past the upper end cells still hit the row, unless rows are bounded.
      // The margin is added, so that rows at negative coordinates reach on too.
      if (!FHunlap_gate_array()) (FHunlap_vertical(row) ? box.y2 : box.x2) += 100 * std::max(1.0, row->length);
      Ytile_add(plane, &box, row);
    }
  }
  if (info) info->plane = plane;
  return plane;
}

// Gives one row number per call and 0 at the end. The cursor must start with started at 0; the box
// is taken on the first call, so moving the instance later does not affect the walk. After the 0,
// previous is null again and another call would start over on the same box.
int FHunlap_inst_rows(YINST *inst, YTILEPLANE *plane, FHROWCURSOR *cursor) {
  if (!cursor->started) {
    double l, b, r, t;
    Ystructure_inst_boundary(inst, &l, &b, &r, &t);
    cursor->box = YRECT{l, b, r, t};
    cursor->started = 1;
    cursor->previous = nullptr;
  }
  while ((cursor->previous = Ytile_enumerate(plane, &cursor->box, cursor->previous)))
    if (cursor->previous->data) return static_cast<YBLOCK *>(cursor->previous->data)->row;
  return 0;
}

// For a boundary of more than four points only the pieces that overlap this row count. An L-shaped
// macro whose foot spans 0 to 100 and whose stem spans 0 to 40 reports 0 to 40 in a row that only
// the stem reaches. Pieces that merely touch the row are passed over, and if none overlaps, the
// whole box is used.
void FHunlap_inst_pos(YINST *inst, int row, double *lo, double *hi) {
  const YBLOCK *r = barrayG[row];
  const bool vertical = FHunlap_vertical(r);
  if (inst->model && inst->model->boundary && inst->model->boundary->count > 4) {
    bool any = false;
    for (const YRECT &rect : busted_boundary(inst)) {
      const double a = vertical ? std::max(rect.x1, r->left) : std::max(rect.y1, r->bottom);
      const double b = vertical ? std::min(rect.x2, r->right) : std::min(rect.y2, r->top);
      if (b <= a) continue;
      const double l = vertical ? rect.y1 : rect.x1, h = vertical ? rect.y2 : rect.x2;
      *lo = any ? std::min(*lo, l) : l;
      *hi = any ? std::max(*hi, h) : h;
      any = true;
    }
    if (any) return;
  }
  double x1, y1, x2, y2;
  Yposition_get(inst, &x1, &y1, &x2, &y2);
  *lo = vertical ? y1 : x1;
  *hi = vertical ? y2 : x2;
}

void FHunlap_free_row_trees() {
  if (row_treesG) {
    // Runs to the size at allocation, since numRowsG may have changed after the trees were built.
    for (int i = 1; i <= rows_allocatedG; ++i)
      if (row_treesG[i]) Yrbtree_free(row_treesG[i]);
    YVECTOR_FREE(row_treesG, 1);
  }
  if (num_in_rowG) YVECTOR_FREE(num_in_rowG, 1);
  row_treesG = nullptr;
  num_in_rowG = nullptr;
  rows_allocatedG = 0;
}

// Leaves info->trees alone, because that array is row_treesG, which another record may share.
void FHunlap_free_info(UNLAPINFO *info) {
  if (!info) return;
  if (info->blocked) {
    for (int i = 1; i <= info->rows; ++i)
      if (info->blocked[i]) Yinterval_free(info->blocked[i], nullptr, nullptr);
    YVECTOR_FREE(info->blocked, 1);
  }
  if (info->plane) Ytile_free(info->plane);
  if (info->zones) YVECTOR_FREE(info->zones, 0);
  if (info->nei_table) Yhash_free(info->nei_table, nullptr);
  delete info;
}

const char *FHunlap_mode() {
  const int m = FHunlap_modeG & FHUNLAP_MODES;
  // Combined mode bits are reported but still get a name, by the precedence of the tests below:
  // compact together with allow_space returns "allow_space".
  if (m != FHUNLAP_OFF && m != FHUNLAP_LEFT_JUSTIFY && m != FHUNLAP_COMPACT && m != FHUNLAP_ALLOW_SPACE)
    Ymessage_print2(YMSG_ERROR, "FHunlap_mode", "Invalid overlap mode.\n");
  if (m & FHUNLAP_ALLOW_SPACE) return "allow_space";
  if (m & FHUNLAP_COMPACT) return "compact";
  if (m & FHUNLAP_LEFT_JUSTIFY) return "left_justify";
  if (m & FHUNLAP_OFF) return "off";
  return "unknown";
}

// The row globals are overwritten, so trees from an earlier build have to be released with
// FHunlap_free_row_trees first. In flags, 0x10 and 0x200 leave out spacers, 8 adds the explicit
// feeds, 0x80 silences the missing row message, and 1, 4 and 0x1000 choose which fixed constraints
// are resolved again.
UNLAPINFO *FHunlap_build_row_trees(int flags) {
  UNLAPINFO *info = new_info();
  rows_allocatedG = numRowsG;
  num_in_rowG = YVECTOR_CALLOC(1, std::max(1, numRowsG), int);
  row_treesG = YVECTOR_CALLOC(1, std::max(1, numRowsG), YRBTREE *);
  info->trees = row_treesG;
  info->direction = (flags & 0x10000) != 0;
  for (int i = 1; i <= numRowsG; ++i) {
    row_treesG[i] = Yrbtree_init(FHunlap_vertical(barrayG[i]) ? compare_y : compare_x);
    // Cleared for every row because file_in_row only ever sets it; a row that lost its last shared
    // cell would otherwise keep the flag.
    barrayG[i]->flags &= ~FHROW_SHARED;
  }
  pendingG.assign(numRowsG + 1, {});
  for (int i = 1; i <= numstdG && instarrayG; ++i) {
    YINST *inst = instarrayG[i];
    if (!inst) continue;
    inst->flags2 &= ~(FHINST_SHARED_LOW | FHINST_SHARED_HIGH);
    if ((inst->flags & 3) == 2 || (inst->flags2 & FHINST_SKIP)) continue;
    if ((flags & 0x10) && unlap_is_spacer(inst)) continue;
    if ((flags & 0x200) && inst->model && inst->model->type == YMODEL_SPACER && !(inst->flags2 & FHINST_KEEP_SPACER))
      continue;
    if (inst->cls == FHKIND_HARDCELL) {
      file_hardcell(info, inst, true);
      continue;
    }
    YFIXCONS *fix = inst->fixcons;
    if (inst->cls == FHKIND_NEIGHBORHOOD && fix) {
      if ((flags & 0x1000) || (flags & 1) || (inst->flags2 & FHINST_RERESOLVE)) FHfixcons_init(inst, fix->locs);
      if (inst->fixcons && inst->fixcons->type == FHFIX_RIGID_NEIGHBORHOOD) info->neighborhood = 1;
    } else if (inst->cls < FHKIND_NEIGHBORHOOD && fix) {
      // FHfixcons_init can clear inst->fixcons, so the loop checks it before each further
      // location.
      if ((flags & 1) || ((flags & 4) && inst->cls == FHKIND_RIGIDLY) || (inst->flags2 & FHINST_RERESOLVE))
        for (YFIXLOC *loc = fix->locs; loc && inst->fixcons; loc = loc->next) FHfixcons_init(inst, loc);
    }
    double l = 0, b = 0, r = 0, t = 0;
    Ystructure_model_bound(inst->model, &l, &b, &r, &t);
    // Cells without width are dropped before the row check, so they raise no message either.
    if (!(r - l > 0)) continue;
    if (inst->row >= 1 && inst->row <= numRowsG)
      file_in_row(info, inst, inst->row);
    else if (inst->cls != FHKIND_NOCHECK && !(flags & 0x80))
      Ymessage_print2(YMSG_ERROR, "unlap", "Instance:%s does not have a block assignment.\n\n",
                      inst->name ? inst->name : "");
  }
  if ((flags & 8) && explicit_fd_treeG) {
    YTREEBOX *cursor = nullptr;
    while (YINST *feed = static_cast<YINST *>(Yrbtree_enumerateRE(explicit_fd_treeG, &cursor))) {
      if (feed->row >= 1 && feed->row <= numRowsG)
        file_in_row(info, feed, feed->row);
      else
        Ymessage_print2(YMSG_ERROR, "unlap", "Instance:%s does not have a block assignment.\n",
                        feed->name ? feed->name : "");
    }
  }
  // Has to follow both loops, so that cells, macros and explicit feeds of a row are sorted
  // together. Equal keys keep the order in which they were queued.
  file_pending(info);
  return info;
}

// Uses the trees in row_treesG as they stand. Macros are passed with file set to false, so they
// only block spans; filing them again would raise num_in_rowG and queue them a second time.
UNLAPINFO *FHunlap_build_info() {
  UNLAPINFO *info = new_info();
  info->trees = row_treesG;
  info->direction = 1;
  for (int i = 1; i <= numstdG && instarrayG; ++i)
    if (instarrayG[i] && instarrayG[i]->cls == FHKIND_HARDCELL) file_hardcell(info, instarrayG[i], false);
  return info;
}
