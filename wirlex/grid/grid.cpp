// The routing grid's planes: building them over the routing boundary (after
// checking that they fit in memory), the conversions between grid and real
// locations, neighbours and layer changes with the down maps, enumeration,
// and the release of the grid.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "grid.h"
#include "ymalloc.h"
#include "ymessage.h"

// Lays one paged array of grid points per routing layer over a boundary and keeps it in ginfoG and
// rgridG, the state shared by the functions here. rgridBuildPlanes plans the layers, refuses a
// grid that is too large, frees the old one, then allocates and numbers the planes and finally
// builds the via tables and down maps. Serials run on from layer to layer, so a point's serial is
// enough to recover its layer, row and column. rgridFree releases everything and leaves both
// globals null, which many of the queries test before reading.
GRIDINFO *ginfoG;
RGRID **rgridG;

namespace {

constexpr double kEps = 0.00001;

RouterTech *tech() { return router_tech(); }
// A layer with none of the four low direction bits gets an empty plane: no rows, no columns and no
// pages.
bool has_direction(int layer) { return (tech()->direction[layer] & 0xf) != 0; }

// A layer's grid as it will be: steps and origins with the defaults for a
// missing step, the first grid line below the boundary, rows and columns.
struct LayerPlan {
  double xs, xo, ys, yo;
  // Carried to new_plane, so that a missing step is reported when the plane is built and not each
  // time the layer is planned.
  bool x_missing, y_missing;
  double first_col, first_row;
  // Kept as doubles so that a huge count can still be compared with the limits before it is
  // narrowed to int.
  double cols, rows;
};

double default_step() {
  double pitch = 0;
  for (int l = 1; l <= tech()->nrouting; l++) pitch = std::max(pitch, tech()->pitch[l]);
  return pitch >= 1 ? 100 * pitch : 100;
}

LayerPlan plan_layer(int layer, const YRECT &b) {
  LayerPlan p{};
  if (!has_direction(layer)) return p;
  YGRID *g = layer_grid(layer);
  _Ygrid_getx(g, &p.xs, &p.xo);
  _Ygrid_gety(g, &p.ys, &p.yo);
  if (!(p.xs > 0)) p.xs = default_step(), p.xo = 0, p.x_missing = true;
  if (!(p.ys > 0)) p.ys = default_step(), p.yo = 0, p.y_missing = true;
  // With origin 0 and step 10, a boundary from 3 to 47 gives first_col 0 and cols 5, so columns 1
  // to 5 lie at 10 to 50. The epsilon makes an edge a hair off a line count as on it; a line on
  // the low edge becomes column 0.
  p.first_col = std::floor((b.x1 - p.xo) / p.xs + kEps);
  p.cols = std::ceil((b.x2 - p.xo) / p.xs - kEps) - p.first_col;
  p.first_row = std::floor((b.y1 - p.yo) / p.ys + kEps);
  p.rows = std::ceil((b.y2 - p.yo) / p.ys - kEps) - p.first_row;
  p.cols = std::max(p.cols, 0.0);
  p.rows = std::max(p.rows, 0.0);
  return p;
}

double pages_of(double rows, double cols) {
  // Indices run from 0 to rows, since row 0 takes space in the layout. 16 rows therefore need two
  // pages, because row 16 falls on the second. new_plane must size its pages by the same rule, or
  // the planned bytes would not match.
  return (std::floor(rows / GRID_PAGE) + 1) * (std::floor(cols / GRID_PAGE) + 1);
}

double plan_bytes(const LayerPlan &p) {
  if (p.cols <= 0 || p.rows <= 0) return 0;
  double pages = pages_of(p.rows, p.cols);
  return pages * (GRID_PAGE * GRID_PAGE * sizeof(RGRIDPOINT) + sizeof(RGRIDPOINT *));
}

bool same_grid(const LayerPlan &a, const LayerPlan &b) {
  // Origins compared where they will be: both layers' grids moved onto the
  // boundary keep their lines, so compare the lines themselves.
  return std::fabs(a.xs - b.xs) < kEps && std::fabs(a.ys - b.ys) < kEps &&
         std::fabs(a.xo + a.first_col * a.xs - (b.xo + b.first_col * b.xs)) < kEps &&
         std::fabs(a.yo + a.first_row * a.ys - (b.yo + b.first_row * b.ys)) < kEps;
}

// The memory a grid may take: the machine's, or less under a limit.
double memory_available() {
  // This is the machine's whole physical memory, not what is free at the moment; a lower soft
  // limit of the process replaces it.
  double bytes = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit;
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      bytes = std::min(bytes, static_cast<double>(limit.rlim_cur));
  }
  return bytes;
}

void new_plane(int layer, const LayerPlan &p) {
  RGRID *g = YCALLOC(1, RGRID);
  // The zeroed plane is stored even for a layer without directions, so loops over its rows do
  // nothing and bounds checks reject its points.
  rgridG[layer] = g;
  if (!has_direction(layer)) return;
  if (p.x_missing)
    Ymessage_print2(YMSG_ERROR, "newRGridPlane", "X grid has not been specified for layer:%s (routing layer %d)\n",
                    router_layer_name(layer), layer);
  if (p.y_missing)
    Ymessage_print2(YMSG_ERROR, "newRGridPlane", "Y grid has not been specified for layer:%s (routing layer %d)\n",
                    router_layer_name(layer), layer);
  YGRID *lg = layer_grid(layer);
  // Moves the layer grid's origin onto line first_col, so that index 0 is that line and ugrl2rgrl
  // needs no further shift. Default steps are written back here too. Planning the same boundary
  // again then gives first_col 0 and the same lines.
  _Ygrid_setx(lg, p.xs, p.xo + p.first_col * p.xs);
  _Ygrid_sety(lg, p.ys, p.yo + p.first_row * p.ys);
  g->cols = static_cast<int>(p.cols);
  g->rows = static_cast<int>(p.rows);
  g->count = p.cols * p.rows;
  g->page_rows = g->rows / GRID_PAGE + 1;
  g->page_cols = g->cols / GRID_PAGE + 1;
  long pages = static_cast<long>(g->page_rows) * g->page_cols;
  g->pages = YMALLOC(pages, RGRIDPOINT *);
  // One zeroed block holds all pages of the layer and the page table only points into it, so
  // rgridFree releases the block and the table, not single pages. A zero nets field means the
  // point has no net list.
  g->block = YCALLOC(pages * GRID_PAGE * GRID_PAGE, RGRIDPOINT);
  for (long i = 0; i < pages; i++) g->pages[i] = g->block + i * GRID_PAGE * GRID_PAGE;
}

void number_points(int layer, long *serial) {
  RGRID *g = rgridG[layer];
  // The base is taken before counting, so a layer's first point is base + 1. If layer 1 has 3 rows
  // of 4 columns it gets serials 1 to 12, and layer 2 has base 12 and starts at 13.
  ginfoG->serial_base[layer] = static_cast<double>(*serial);
  for (int r = 1; r <= g->rows; r++)
    for (int c = 1; c <= g->cols; c++) {
      UGRL u{layer, r, c};
      rgridGetGrid(&u)->serial = static_cast<int32_t>(++*serial);
    }
}

void build_down_maps() {
  int n = tech()->nrouting;
  for (int l = 1; l < n; l++) {
    if (!has_direction(l)) continue;
    YGRID *a = layer_grid(l), *b = layer_grid(l + 1);
    // Layers whose steps and origins agree need no map: the same row and column name the same
    // place on both.
    if (std::fabs(a->xpitch - b->xpitch) < kEps && std::fabs(a->xoffset - b->xoffset) < kEps &&
        std::fabs(a->ypitch - b->ypitch) < kEps && std::fabs(a->yoffset - b->yoffset) < kEps)
      continue;
    if (!has_direction(l + 1)) break;
    std::vector<int32_t> &map = ginfoG->down_maps[l + 1];
    // Slot 0 is unused, because a serial less its base starts at 1. A slot left at 0 says that no
    // lower point moves up to that point.
    map.assign(static_cast<size_t>(rgridG[l + 1]->count) + 1, 0);
    long base = static_cast<long>(ginfoG->serial_base[l + 1]);
    for (int r = 1; r <= rgridG[l]->rows; r++)
      for (int c = 1; c <= rgridG[l]->cols; c++) {
        UGRL u{l, r, c};
        int32_t serial = rgridGetGrid(&u)->serial;
        rgridLayerUp(&u);
        if (RGRIDPOINT *q = rgridExists(&u)) {
          int32_t &slot = map[q->serial - base];
          // Several lower points can land on one upper point when the upper grid is coarser; the
          // first in row order keeps the slot.
          if (!slot) slot = serial;
        }
      }
  }
}

// Callers pass a value already snapped to a line, so rounding only absorbs floating-point error:
// 29.9999 with origin 0 and step 10 gives 3, where truncation would give 2.
int snap_index(double v, double origin, double step) { return static_cast<int>(std::lround((v - origin) / step)); }

}  // namespace

YGRID *layer_grid(int layer) { return &tech()->layer_grids[layer]; }

double rgridPlannedBytes(const YRECT &boundary, int *layer, int *rows, int *cols) {
  int n = tech()->nrouting;
  if (layer) *layer = 1;
  // Starting below zero lets layer 1 fill the outputs even when it needs no bytes.
  double bytes = 0, largest = -1;
  std::vector<LayerPlan> plans(n + 1);
  for (int l = 1; l <= n; l++) {
    plans[l] = plan_layer(l, boundary);
    double b = plan_bytes(plans[l]);
    bytes += b;
    if (b > largest) {
      largest = b;
      if (layer) *layer = l;
      // Capped at the largest int first, since converting a larger double would be undefined.
      if (rows) *rows = static_cast<int>(std::min(plans[l].rows, 2147483647.0));
      if (cols) *cols = static_cast<int>(std::min(plans[l].cols, 2147483647.0));
    }
    if (l > 1 && has_direction(l - 1) && has_direction(l) && !same_grid(plans[l - 1], plans[l]))
      bytes += 4 * (plans[l].rows * plans[l].cols + 1);
  }
  return bytes;
}

int rgridBuildPlanes(const YRECT &boundary) {
  int n = tech()->nrouting;
  double points = 0;
  for (int l = 1; l <= n; l++) {
    LayerPlan p = plan_layer(l, boundary);
    points += p.rows * p.cols;
  }
  int layer = 1, rows = 0, cols = 0;
  double bytes = rgridPlannedBytes(boundary, &layer, &rows, &cols);
  double available = memory_available();
  // The point total is limited as well as the bytes, because each serial must fit a signed 32-bit
  // field.
  if (bytes > available || points >= 2147483647.0) {
    LayerPlan p = plan_layer(layer, boundary);
    Ymessage_print2(YMSG_ERROR, "rgridInit",
                    "The grid is too large: layer:%s has %.0f x %.0f grid points and the grid needs %.0f bytes, "
                    "more than the %.0f bytes available.  No grid is built.\n",
                    router_layer_name(layer), p.rows, p.cols, bytes, available);
    return 0;
  }
  // The old grid goes only after the new one has been accepted, so a refusal leaves it usable.
  rgridFree();
  ginfoG = new GRIDINFO{};
  ginfoG->boundary = boundary;
  for (auto *v : {&ginfoG->x_step, &ginfoG->y_step, &ginfoG->half_x, &ginfoG->half_y, &ginfoG->serial_base})
    v->assign(n + 1, 0.0);
  ginfoG->down_maps.assign(n + 1, {});
  ginfoG->rect_pool = Ymalloc_blk_init(1000, sizeof(YRECT));
  ginfoG->via_pool = Ymalloc_blk_init(1000, sizeof(GridVia));
  ginfoG->rect_node_pool = Ymalloc_blk_init(1000, sizeof(RGRIDRECTNODE));
  ginfoG->via_node_pool = Ymalloc_blk_init(1000, sizeof(RGRIDVIANODE));
  Ymessage_print2(YMSG_PLAIN, "rgridInit", "grid page size:%d\n",
                  static_cast<int>(GRID_PAGE * GRID_PAGE * sizeof(RGRIDPOINT)));
  ginfoG->first_vertical = 0;
  // Stays 0 when no routing layer has direction bit 2.
  for (int l = 1; l <= n && !ginfoG->first_vertical; l++)
    if (tech()->direction[l] & 2) ginfoG->first_vertical = l;
  rgridG = YVECTOR_CALLOC(1, std::max(n, 1), RGRID *);
  long serial = 0;
  for (int l = 1; l <= n; l++) {
    new_plane(l, plan_layer(l, boundary));
    number_points(l, &serial);
  }
  for (int l = 1; l <= n; l++) {
    if (!has_direction(l)) continue;
    double xo, yo;
    // Read back after new_plane, which may have put a default step in place of a missing one.
    // Layers without directions keep 0.
    _Ygrid_getx(layer_grid(l), &ginfoG->x_step[l], &xo);
    _Ygrid_gety(layer_grid(l), &ginfoG->y_step[l], &yo);
    ginfoG->half_x[l] = ginfoG->x_step[l] / 2;
    ginfoG->half_y[l] = ginfoG->y_step[l] / 2;
  }
  rgridViaTablesInit();
  // Needs all planes numbered and all layer grids moved, since it steps from each layer to the one
  // above and looks up serials there.
  build_down_maps();
  return 1;
}

void rgridFree() {
  if (!ginfoG) return;
  grBackTraceForget();
  int n = tech()->nrouting;
  for (int l = 1; rgridG && l <= n; l++) {
    if (RGRID *g = rgridG[l]) {
      YFREE(g->block);
      YFREE(g->pages);
      YFREE(g);
    }
  }
  if (rgridG) YVECTOR_FREE(rgridG, 1);
  rgridG = nullptr;
  for (int pool : {ginfoG->rect_pool, ginfoG->via_pool, ginfoG->rect_node_pool, ginfoG->via_node_pool})
    if (pool > 0) Yfree_blk_fin(pool);
  ginfoG->records.clear();
  delete ginfoG;
  ginfoG = nullptr;
}

int rgridMaxCols(int layer) { return rgridG && rgridG[layer] ? rgridG[layer]->cols : 0; }
int rgridMaxRows(int layer) { return rgridG && rgridG[layer] ? rgridG[layer]->rows : 0; }

int grGridBoundary(int layer, int *col1, int *row1, int *col2, int *row2) {
  if (!rgridG) return 0;
  *col1 = 1, *row1 = 1;
  *col2 = rgridG[layer]->cols, *row2 = rgridG[layer]->rows;
  return 1;
}

int rgridLegal(const UGRL *u, int verbose) {
  const char *failure = nullptr;
  int value = 0;
  // The layer is tested first because the row and column tests index rgridG with it.
  if (!rgridG || u->layer < 1 || u->layer > tech()->nrouting)
    failure = "layer index ( %d ) out of bounds\n", value = u->layer;
  else if (u->row < 1 || u->row > rgridG[u->layer]->rows)
    failure = "row index ( %d ) out of bounds\n", value = u->row;
  else if (u->col < 1 || u->col > rgridG[u->layer]->cols)
    failure = "col index ( %d ) out of bounds\n", value = u->col;
  if (!failure) return 1;
  if (verbose) Ymessage_print2(YMSG_ERROR, "rgridLegal", failure, value);
  return 0;
}

UGRL rgrl2ugrl_op(RGRL r, int rounding) {
  YGRID *g = layer_grid(r.layer);
  // Row and column 0 lie outside every plane, so rgridExists answers null for a layer whose steps
  // are unset. Other results are not clipped to the plane either.
  if (!(g->xpitch > 0) || !(g->ypitch > 0)) return {r.layer, 0, 0};
  double x = rounding == 1 ? _Ygridx_up(g, r.x) : rounding == 2 ? _Ygridx_down(g, r.x) : _Ygridx(g, r.x);
  double y = rounding == 1 ? _Ygridy_up(g, r.y) : rounding == 2 ? _Ygridy_down(g, r.y) : _Ygridy(g, r.y);
  return {r.layer, snap_index(y, g->yoffset, g->ypitch), snap_index(x, g->xoffset, g->xpitch)};
}

UGRL rgrl2ugrl(RGRL r) { return rgrl2ugrl_op(r, 0); }

UGRL serial2ugrl(long s) {
  int n = tech()->nrouting, l = 1;
  while (l < n && s > rgridG[l]->count) s -= static_cast<long>(rgridG[l]->count), l++;
  // With 4 columns, serial 8 within its layer gives row (8 + 3) / 4 = 2 and remainder 0, which
  // stands for column 4; serial 9 gives row 3, column 1. The minimum of 1 avoids dividing by zero
  // on an empty layer.
  int cols = std::max(rgridG[l]->cols, 1);
  long row = (s + cols - 1) / cols;
  long col = s % cols;
  return {l, static_cast<int>(row), static_cast<int>(col ? col : cols)};
}

UGRL rgrid2ugrl(const RGRIDPOINT *p) { return serial2ugrl(p->serial); }
int rgrid2layer(const RGRIDPOINT *p) { return serial2ugrl(p->serial).layer; }

UGRL *rgridLayerUp(UGRL *u) {
  // Goes through the real location to the nearest point above, as the two grids may differ. The
  // caller must make sure a layer above exists, as rgridAdjUgrl does.
  RGRL r = ugrl2rgrl(u);
  r.layer++;
  *u = rgrl2ugrl(r);
  return u;
}

UGRL *rgridLayerDown(UGRL *u) {
  // Rounding to the nearest point both ways need not lead back to the start. The map instead gives
  // a lower point whose step up lands here, or row and column 0 when there is none.
  const std::vector<int32_t> *map = ginfoG ? &ginfoG->down_maps[u->layer] : nullptr;
  if (map && !map->empty()) {
    RGRIDPOINT *p = rgridExists(u);
    int32_t below = p ? (*map)[p->serial - static_cast<long>(ginfoG->serial_base[u->layer])] : 0;
    *u = below ? serial2ugrl(below) : UGRL{u->layer - 1, 0, 0};
    return u;
  }
  RGRL r = ugrl2rgrl(u);
  r.layer--;
  *u = rgrl2ugrl(r);
  return u;
}

// Null means the step leaves the grid, but dest may already have been changed by then. A layer
// change can also answer non-null with a location outside the plane, so the result still needs
// rgridExists or rgridLegal.
UGRL *rgridAdjUgrl(const UGRL *source, UGRL *dest, int direction) {
  if (!rgridLegal(source, 0)) return nullptr;
  *dest = *source;
  RGRID *g = rgridG[source->layer];
  switch (direction) {
    case GR_NORTH: return ++dest->row > g->rows ? nullptr : dest;
    case GR_SOUTH: return --dest->row < 1 ? nullptr : dest;
    case GR_EAST: return ++dest->col > g->cols ? nullptr : dest;
    case GR_WEST: return --dest->col < 1 ? nullptr : dest;
    case GR_UP: return source->layer + 1 > tech()->nrouting ? nullptr : rgridLayerUp(dest);
    case GR_DOWN: return source->layer - 1 < 1 ? nullptr : rgridLayerDown(dest);
    default: return nullptr;
  }
}

RGRIDPOINT *rgrid_rect_find_grid(const YRECT *rect, int layer) {
  // Rounding outwards makes the scan reach at least the rectangle's edges; the test against the
  // real location then drops points beyond them.
  UGRL lo = rgrl2ugrl_op({layer, rect->x1, rect->y1}, 2);
  UGRL hi = rgrl2ugrl_op({layer, rect->x2, rect->y2}, 1);
  for (int c = lo.col; c <= hi.col; c++)
    for (int r = lo.row; r <= hi.row; r++) {
      UGRL u{layer, r, c};
      RGRIDPOINT *p = rgridExists(&u);
      if (!p) continue;
      RGRL at = ugrl2rgrl(&u);
      if (at.x >= rect->x1 - kEps && at.x <= rect->x2 + kEps && at.y >= rect->y1 - kEps && at.y <= rect->y2 + kEps)
        return p;
    }
  // A rectangle that covers no point falls back to the point midway between its corners' nearest
  // indices, or null if that is outside the grid.
  UGRL a = rgrl2ugrl({layer, rect->x1, rect->y1}), b = rgrl2ugrl({layer, rect->x2, rect->y2});
  UGRL mid{layer, (a.row + b.row) / 2, (a.col + b.col) / 2};
  return rgridExists(&mid);
}

void rgridEnumerate(RGRID_ENUM_FUNC func, void *data) {
  for (int l = 1; rgridG && l <= tech()->nrouting; l++)
    for (int r = 1; r <= rgridG[l]->rows; r++)
      for (int c = 1; c <= rgridG[l]->cols; c++) {
        UGRL u{l, r, c};
        RGRIDPOINT *p = rgridGetGrid(&u);
        func(p, p->serial, &u, data);
      }
}

// Pass null to start and then the last point returned; after the last row rgridExists ends the
// walk with null. The previous point must be on the same layer, since its own layer is carried on
// while wrapping uses this layer's columns.
RGRIDPOINT *rgrid_enumerate(int layer, RGRIDPOINT *previous) {
  if (!rgridG || layer < 1 || layer > tech()->nrouting) return nullptr;
  UGRL u{layer, 1, 1};
  if (previous) {
    u = rgrid2ugrl(previous);
    if (++u.col > rgridG[layer]->cols) u.col = 1, u.row++;
  }
  return rgridExists(&u);
}

long rgridCountMarks(const int *net) {
  struct Count {
    int net;
    long count;
  } c{*net, 0};
  // The callback is a plain function pointer and cannot capture, so the net and the running count
  // travel through data.
  rgridEnumerate(
      [](RGRIDPOINT *p, long, const UGRL *, void *data) {
        auto *c = static_cast<Count *>(data);
        for (int e = 1, n = rgridPointCount(p); e <= n; e++)
          if (rgridPointGetNet(p, e) == c->net) c->count++;
      },
      &c);
  return c.count;
}

double rgridBytes() {
  if (!ginfoG) return 0;
  double bytes = sizeof(GRIDINFO);
  for (int l = 1; rgridG && l <= tech()->nrouting; l++) {
    RGRID *g = rgridG[l];
    bytes += sizeof(RGRID);
    if (g->pages)
      bytes += static_cast<double>(g->page_rows) * g->page_cols *
               (GRID_PAGE * GRID_PAGE * sizeof(RGRIDPOINT) + sizeof(RGRIDPOINT *));
    // Counts the map's reserved capacity, which can exceed the entries in use.
    bytes += 4.0 * ginfoG->down_maps[l].capacity();
  }
  return bytes + ginfoG->lists.bytes() + ginfoG->records.bytes();
}
