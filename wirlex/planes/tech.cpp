// The router's technology record: its creation, the width and spacing a
// net needs on a layer, the spacing-table lookups and the via sizes.
#include <algorithm>
#include <cmath>

#include "planes.h"
#include "structure.h"
#include "yarray.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// The vectors are used from index 1 to n, and a count of zero still asks for one element.
template <class T>
T *vec(int n) {
  return YVECTOR_CALLOC(1, std::max(n, 1), T);
}

// False while no technology record exists, so code behind this test may use router_tech() without
// a null check of its own.
bool routing_layer(int layer) { return router_tech() && layer >= 1 && layer <= router_tech()->nrouting; }

bool out_of_bounds(int layer, const char *routine) {
  if (routing_layer(layer)) return false;
  Ymessage_print2(YMSG_ERROR, routine, "Layer out of bounds.  Please report.\n");
  return true;
}

// Net 0 and negative nets fail here, so passing net 0 is a way to ask for values without any net's
// own settings.
bool valid_net(int net) { return net >= 1 && net <= numnetsG && netarrayG && netarrayG[net]; }

// The net's own value on a routing layer from one of its size vectors, or
// none.  The vectors are by routing index once the design input has
// remapped them (remap_net_widths, remap_net_spacings).
const double *own_value(int net, int layer, double *YNETSIZE::*field) {
  // The layer is not checked here; the special_net functions test it with out_of_bounds first.
  // Null means the net has nothing of its own.
  if (!valid_net(net)) return nullptr;
  YNETSIZE *size = Ystructure_net_size(net, 0);
  if (!size || !(size->*field)) return nullptr;
  return &(size->*field)[layer];
}

// Only a missing vector brings in the fallback. A zero stored in the net's vector counts as its
// own value and is returned.
double own_or(int net, int layer, double *YNETSIZE::*field, double fallback) {
  const double *v = own_value(net, layer, field);
  return v ? *v : fallback;
}

// Steps 1-2 of the single spacing: the fixed spacing, then the net's own.
bool forced_spacing(int layer, int net, int flags, double *out) {
  // Callers must have passed routing_layer first, since the layer indexes the vectors directly.
  // When the result is false, *out is left unset.
  RouterTech *t = router_tech();
  bool vertical = flags & 0x10;
  // The layer's fixed spacing is tested first, so it wins even over a net that carries its own
  // spacing.
  if (t->fixed_spacing_on[layer]) {
    *out = vertical ? t->fixed_spacing_vert[layer] : t->fixed_spacing[layer];
    return true;
  }
  if (valid_net(net) && (netarrayG[net]->flags & 0x4)) {
    *out = vertical ? special_net_spacing(net, layer) : special_net_spacing_vert(net, layer);
    return true;
  }
  return false;
}

// Halving comes first, so eps is taken off in full. With eps at 1, a spacing of 200 and flags 0x21
// gives 100 - 1 = 99. The result is not held at zero: a spacing of 0 with flag 0x1 gives -eps.
double adjust(double v, int flags) {
  double eps = router_tech()->eps;
  if (flags & 0x20) v *= 0.5;
  if (flags & 0x1) v -= eps;
  if (flags & 0x2) v -= 2 * eps;
  return v;
}

// The width row of a wire width w (the interval hunt).
int table_hunt_interval(const LayerSpacing *s, double w) {
  int rows = s->rows;
  const double *lo = s->row_width, *hi = s->row_high;
  // The search answers the last row whose lower width is strictly below w, so a width equal to a
  // lower bound lands one row early. The tests that follow settle which neighbour really holds it.
  int r = binary_search(lo, rows, w);
  // A width below the first row's lower bound also ends here, and so does one on a shared
  // boundary: with rows 0-100 and 100-300, a width of 100 takes row 1.
  if (r == 1 && w <= hi[1]) return 1;
  // The last row is open upwards; its upper width is not consulted.
  if (r == rows && w >= lo[r]) return r;
  if (lo[r] < w && w <= hi[r]) return r;
  // Rows may overlap: a width past the end of row r can still lie inside the row before it.
  if (r >= 2 && lo[r - 1] <= w && w <= hi[r - 1]) return r - 1;
  // With rows 0-99 and 100-300, a width of 100 is found at row 1 but belongs to row 2, and this
  // test moves it there.
  if (r + 1 <= rows && lo[r + 1] <= w && w <= hi[r + 1]) return r + 1;
  if (lo[r] <= w && w <= hi[r]) return r;
  // Only a width in a gap between two rows gets this far. It is reported, and the row below the
  // gap still serves.
  Ymessage_print2(YMSG_ERROR, "table_hunt_interval", "Unexpected outcome.\n");
  return r;
}

// The table of a routing layer, or a negative code: -1 no spacing records,
// -2 none for this layer.
int table_code(int layer, LayerSpacing **out) {
  // Zero means success and is the only case in which *out is set, so callers must look at the code
  // before they use the record.
  RouterTech *t = router_tech();
  if (!t || !t->spacing_rec) return -1;
  if (!routing_layer(layer) || !t->spacing_rec[layer] || !t->spacing_rec[layer]->table) return -2;
  *out = t->spacing_rec[layer];
  return 0;
}

}  // namespace

RouterTech *init_routing_layers(int nrouting, int nlayers) {
  auto *t = YCALLOC(1, RouterTech);
  int r = nrouting, n = nlayers;
  t->nrouting = t->num_routing = r;
  t->nlayers = t->num_layers = n;
  t->eps = 1.0;
  t->direction = vec<int>(n);
  t->layer_index = vec<int>(n);
  t->layer_id = vec<int>(n);
  t->layer_type = vec<int>(n);
  t->cut_via_count = vec<int>(n);
  t->cut_has_keepouts = vec<int>(n);
  t->cut_vias = vec<RouterVia **>(n);
  // A square table of routing layer pairs: each row is allocated in the loop below and is indexed
  // by the second layer of the pair.
  t->cut_between = vec<int *>(r);
  t->scratch = vec<void *>(r);
  t->layer_grids = vec<YGRID>(r);
  for (int i = 1; i <= r; i++) t->cut_between[i] = vec<int>(r);
  for (double **v : {&t->width, &t->width2, &t->half_width, &t->spacing, &t->spacing2, &t->pitch, &t->alt_width,
                     &t->alt_width_vert, &t->alt_half_width, &t->alt_half_width_vert, &t->fixed_spacing,
                     &t->fixed_spacing_vert, &t->width_vert, &t->half_width_vert, &t->wrongway_cost, &t->layer_cost})
    *v = vec<double>(r);
  for (int **v : {&t->horizontal_layers, &t->vertical_pos, &t->vertical_layers, &t->horizontal_pos,
                  &t->half_width_off_grid, &t->no_direction, &t->alt_width_on, &t->fixed_spacing_on,
                  &t->up_via_count, &t->down_via_count, &t->assignable, &t->hori_only_layers, &t->hori_only_pos,
                  &t->other_layers, &t->other_pos, &t->layer_disabled, &t->marks, &t->forbidden})
    *v = vec<int>(r);
  // There is one entry fewer than there are routing layers: with three layers, entries 1 and 2
  // exist and get the starting cost below.
  t->pair_via_cost = vec<double>(std::max(r - 1, 1));
  for (int i = 1; i < r; i++) t->pair_via_cost[i] = 8796093022208.0;
  t->clearances = vec<RouterTech::Clearance *>(r);
  t->tries = 5;
  t->pin_wrongway_distance = -1.0;
  t->spacing_rec = vec<LayerSpacing *>(r);
  // The via lists start out null with counts of zero, so readers must test the count before they
  // touch a list, as via_w2 and via_layer_below do.
  t->up_vias = vec<RouterVia **>(r);
  t->down_vias = vec<RouterVia **>(r);
  t->layer_set = Yset_init(1, std::max(n, 1));
  // The summary's names for the shared maps.
  t->index_of_layer = t->layer_index;
  // These are the same pointers, not copies: a write through one name shows through the other, and
  // each block may be freed only once.
  t->layer_of_index = t->layer_id;
  t->pair_cut = t->cut_between;
  techG = t;
  return t;
}

double special_net_width(int net, int layer) {
  if (out_of_bounds(layer, "special_net_width")) return 0;
  return own_or(net, layer, &YNETSIZE::width, router_tech()->width[layer]);
}

double special_net_width_vert(int net, int layer) {
  if (out_of_bounds(layer, "special_net_width_vert")) return 0;
  return own_or(net, layer, &YNETSIZE::width2, router_tech()->width_vert[layer]);
}

double special_net_spacing(int net, int layer) {
  if (out_of_bounds(layer, "special_net_spacing")) return 0;
  LayerSpacing *s = router_tech()->spacing_rec[layer];
  // Only the layer's fallback is made positive; a spacing of the net's own is returned as stored.
  return own_or(net, layer, &YNETSIZE::spacing, s ? std::fabs(s->spacing) : 0);
}

double special_net_spacing_vert(int net, int layer) {
  if (out_of_bounds(layer, "special_net_spacing_vert")) return 0;
  LayerSpacing *s = router_tech()->spacing_rec[layer];
  return own_or(net, layer, &YNETSIZE::spacing2, s ? std::fabs(s->vertical_spacing) : 0);
}

double common_spacing(int layer, int net, int flags) {
  if (!routing_layer(layer)) return 0;
  double v;
  if (!forced_spacing(layer, net, flags, &v)) {
    // Flag 0x40 asks for a forced spacing only. The plain 0 returned here skips adjust, so it
    // never turns into -eps.
    if (flags & 0x40) return 0;
    LayerSpacing *s = router_tech()->spacing_rec[layer];
    v = s ? std::fabs(flags & 0x10 ? s->vertical_spacing : s->spacing) : 0;
  }
  return adjust(v, flags);
}

// Finds the last of values[1..n], sorted ascending, that is strictly below x. Between steps,
// values[lo] < x <= values[hi], where 0 and n + 1 stand for the ends and are not read. For {0,
// 100, 300}, x = 100 gives 1 and x = 101 gives 2. The clamp turns "none below x" and an empty
// table into 1; n must not be negative, or the loop does not end.
int binary_search(const double *values, int n, double x) {
  int lo = 0, hi = n + 1;
  while (hi - lo != 1) {
    int mid = (lo + hi) / 2;
    if (x > values[mid])
      lo = mid;
    else
      hi = mid;
  }
  return std::clamp(lo, 1, std::max(n, 1));
}

// The table's column of a run: the last whose length it reaches.  A run
// exactly as long as a column's length takes that column, as the tables of
// the LEF rules read.
namespace {
// Adding eps turns the strict search into one that includes equality. With eps at 1 and columns at
// 0 and 400, a run of 400 is searched as 401 and takes column 2; without it the answer would be 1.
int run_column(const LayerSpacing *s, double run) {
  return binary_search(s->run_lengths, s->columns, run + router_tech()->eps);
}
}  // namespace

double *spacing_table_rect(YRECT *rect, int layer, int net, double *out, int flags) {
  // On a layer that is not a routing layer, out stays exactly as the caller left it.
  if (!routing_layer(layer)) return out;
  LayerSpacing *s = router_tech()->spacing_rec[layer];
  double sx, sy;
  // A forced spacing gives one value for both axes; flag 0x10 decides which of the two directions
  // it comes from.
  if (forced_spacing(layer, net, flags, &sx)) {
    sy = sx;
  } else if (s && s->table) {
    double dx = rect->x2 - rect->x1, dy = rect->y2 - rect->y1;
    // The shorter side is the wire width and picks the row for both axes. Each axis then takes its
    // column from the edge that faces it: a shape 100 wide and 1000 tall uses the run of 1000 for
    // its x spacing and the run of 100 for its y spacing.
    double w = std::min(dx, dy), l = std::max(dx, dy);
    int row = s->rows < 2 ? 1 : table_hunt_interval(s, w);
    int cl = s->columns < 2 ? 1 : run_column(s, l);
    int cw = s->columns < 2 ? 1 : run_column(s, w);
    if (dx < dy)
      sx = s->table[row][cl], sy = s->table[row][cw];
    else
      sx = s->table[row][cw], sy = s->table[row][cl];
  } else {
    sx = sy = s ? (flags & 0x10 ? s->vertical_spacing : s->spacing) : 0;
  }
  sx = adjust(sx, flags);
  sy = adjust(sy, flags);
  const double side[4] = {sx, sy, sx, sy};
  // If several of the mode flags are set, the first one tested wins: add, then grow, then maximum.
  // With none of them the four sides are overwritten.
  if (flags & 0x4) {
    for (int i = 0; i < 4; i++) out[i] += side[i];
  } else if (flags & 0x8) {
    // Here out is a rectangle and is grown outwards: {0, 0, 100, 100} with spacings of 70 becomes
    // {-70, -70, 170, 170}.
    out[0] -= sx, out[1] -= sy, out[2] += sx, out[3] += sy;
  } else if (flags & 0x80) {
    for (int i = 0; i < 4; i++) out[i] = std::max(out[i], side[i]);
  } else {
    for (int i = 0; i < 4; i++) out[i] = side[i];
  }
  return out;
}

// The interval hunt never answers a row past the last one whose lower width
// it reaches, and it only complains of a width between two rows; so when no
// such gap lies below `width` and none of the rows reached holds a spacing
// above the ordinary one, no rectangle that narrow gets more than the
// ordinary spacing from spacing_table_rect.
bool spacing_ordinary_up_to(int layer, int net, double width) {
  // False means only that the promise cannot be made, not that some rectangle surely needs more.
  if (!routing_layer(layer)) return false;
  LayerSpacing *s = router_tech()->spacing_rec[layer];
  // Net 0 has no settings of its own, so these are the layer's values, though a fixed spacing on
  // the layer still counts.
  double ordinary_x = common_spacing(layer, 0, 0), ordinary_y = common_spacing(layer, 0, 0x10), v;
  bool forced = forced_spacing(layer, net, 0, &v);
  if (forced || !s || !s->table) {
    if (!forced) v = s ? s->spacing : 0;
    return v <= ordinary_x && v <= ordinary_y;
  }
  int last = 1;
  if (s->rows >= 2) {
    const double *lo = s->row_width, *hi = s->row_high;
    if (!lo || !hi) return false;
    // Rows out of order or a gap starting below the width defeat the argument. With rows 0-100 and
    // 150-300, a width of 120 is refused, while a width of 100 passes because the gap starts only
    // there.
    for (int r = 1; r <= s->rows; r++)
      if (lo[r] > hi[r] || (r < s->rows && (lo[r] > lo[r + 1] || (hi[r] < lo[r + 1] && hi[r] < width)))) return false;
    while (last < s->rows && lo[last + 1] <= width) last++;
  }
  // The test is written as "not at most" rather than "greater", so an entry that is not a number
  // refuses too.
  for (int r = 1; r <= last; r++)
    for (int c = 1; c <= std::max(s->columns, 1); c++)
      if (!(s->table[r][c] <= std::min(ordinary_x, ordinary_y))) return false;
  return true;
}

// The tile's wire is measured over its widest uniform area.  A transposed
// plane holds its areas with x and y exchanged, so they are turned back
// into the caller's coordinates before they are measured.
void spacing_table_tp(YTILEPLANE *plane, YTILE *tile, YRECT *rect_out, int layer, int net, double *out,
                      int flags) {
  RouterTech *t = router_tech();
  YRECT rect;
  Ytile_rect_orient(plane, tile, &rect);
  auto *d = static_cast<TILEDATA *>(tile->data);
  // The walk over uniform areas is needed only where the table decides. With a fixed spacing, a
  // net's own spacing or no table, the size of the wire would not change the result.
  bool applies = routing_layer(layer) && !(d && (d->flags & 0xff) >= 64) && !t->fixed_spacing_on[layer] &&
                 t->spacing_rec[layer] && t->spacing_rec[layer]->table &&
                 !(valid_net(net) && (netarrayG[net]->flags & 0x4));
  if (applies) {
    // The tile's own narrow side is the mark to beat, so the tile's rectangle stays unless some
    // area is strictly wider.
    double m = std::min(rect.x2 - rect.x1, rect.y2 - rect.y1);
    YTILE_LUASTATE state = {nullptr};
    YRECT area, *r = nullptr;
    // Handing back the previous area together with the same state continues the enumeration.
    // fat_tile_cmp decides which tiles count as one piece of wire.
    while ((r = Ytile_LUA_enum(tile, &area, r, &state, nullptr, fat_tile_cmp))) {
      YRECT a = *r;
      if (plane && plane->transposed) a = {r->y1, r->x1, r->y2, r->x2};
      double w = std::min(a.x2 - a.x1, a.y2 - a.y1);
      if (w > m) m = w, rect = a;
    }
  }
  spacing_table_rect(&rect, layer, net, out, flags);
  if (rect_out) *rect_out = rect;
}

double spacing_table_lookup(int layer, double width, double length) {
  LayerSpacing *s = nullptr;
  // A missing table gives 0 here, where the raw lookups below pass the negative code on to their
  // caller.
  if (table_code(layer, &s) < 0) return 0;
  int row = s->rows < 2 ? 1 : table_hunt_interval(s, width);
  int column = s->columns < 2 ? 1 : run_column(s, length);
  return s->table[row][column];
}

double spacing_table_raw_lookup(int layer, int row, int column) {
  LayerSpacing *s = nullptr;
  if (int code = table_code(layer, &s)) return code;
  // The table has a usable entry [1][1] even with no rows or columns counted, hence the lower
  // limit of 1. Errors share the return value with spacings, as negative numbers.
  if (row < 1 || row > std::max(s->rows, 1)) return -3;
  if (column < 1 || column > std::max(s->columns, 1)) return -4;
  return s->table[row][column];
}

double spacing_table_raw_width_index(int layer, int row) {
  LayerSpacing *s = nullptr;
  if (int code = table_code(layer, &s)) return code;
  // Stricter than the raw lookup: with no rows counted, or no upper widths, even row 1 answers -3.
  if (row < 1 || row > s->rows || !s->row_high) return -3;
  return s->row_high[row];
}

double spacing_table_max_width_index(int layer) {
  LayerSpacing *s = nullptr;
  if (int code = table_code(layer, &s)) return code;
  return s->row_width && s->rows >= 1 ? s->row_width[s->rows] : 0;
}

// Uses the side order of spacing_table_rect, x at 0 and 2 and y at 1 and 3. Sides are only ever
// raised, so the caller must fill out beforehand.
void spacing_max_rect(double *out, double x, double y) {
  out[0] = std::max(out[0], x);
  out[2] = std::max(out[2], x);
  out[1] = std::max(out[1], y);
  out[3] = std::max(out[3], y);
}

double via_w2(int layer_a, int layer_b, int, int flags) {
  RouterTech *t = router_tech();
  bool metal_a = flags & 0x10, metal_b = flags & 0x20;
  // Naming neither metal means both of them.
  if (!metal_a && !metal_b) metal_a = metal_b = true;
  int lower = layer_a, upper = layer_b;
  bool sel_lower = metal_a, sel_upper = metal_b;
  // The selections are swapped with the layers, so 0x10 keeps meaning the caller's layer_a: for
  // layers 3 and 2 it selects the upper metal.
  if (lower > upper) std::swap(lower, upper), std::swap(sel_lower, sel_upper);
  if (!(flags & 0x3)) {
    Ymessage_print2(YMSG_ERROR, "via_w2", "No vias meet criteria for layers:%d,%d.\n", layer_a, layer_b);
    return 0;
  }
  double mx = 0, my = 0;
  bool have_x = false, have_y = false, smaller = flags & 0x4;
  auto take = [smaller](double v, double &m, bool &have) {
    // The first value is taken whatever it is; otherwise the search for the smallest would stay at
    // the initial 0.
    if (!have || (smaller ? v < m : v > m)) m = v;
    have = true;
  };
  if (lower >= 1 && lower <= t->nrouting)
    for (int i = 1; i <= t->up_via_count[lower]; i++) {
      RouterVia *v = t->up_vias[lower][i];
      // Vias with flags2 bit 0x1 are passed over unless flag 0x8 admits them. If no via remains,
      // the result is 0 without a message.
      if (v->upper != upper || via_not_default(v) || (!(flags & 0x8) && (v->flags2 & 0x1))) continue;
      for (const ViaRectangle *r : {sel_lower ? &v->lower_rect : nullptr, sel_upper ? &v->upper_rect : nullptr}) {
        if (!r) continue;
        // The reach is measured from the via's origin to its farther side, so an off-centre metal
        // from -50 to 70 counts as 70, not as half its width.
        if (flags & 0x1) take(std::max(std::fabs(r->x1), std::fabs(r->x2)), mx, have_x);
        if (flags & 0x2) take(std::max(std::fabs(r->y1), std::fabs(r->y2)), my, have_y);
      }
    }
  // With both axes asked for, the larger one is returned even when flag 0x4 picked the smallest
  // via on each.
  if ((flags & 0x3) == 0x3) return std::max(mx, my);
  return flags & 0x1 ? mx : my;
}

double multi_via_w2(int layer_a, int layer_b, int ignored, int flags) {
  int lower = std::min(layer_a, layer_b), upper = std::max(layer_a, layer_b);
  if (upper - lower <= 1) return via_w2(layer_a, layer_b, ignored, flags);
  double m = 0;
  // Each pair is passed in ascending order, so across several layers 0x10 means the lower metal of
  // each pair, whichever way round the caller gave the layers.
  for (int l = lower; l < upper; l++) m = std::max(m, via_w2(l, l + 1, ignored, flags));
  return m;
}

double max_via_w2(int layer, int with_width, int flags) {
  RouterTech *t = router_tech();
  double w = 0;
  // The vias from below are preferred, measured on their upper metal (0x20). Only layer 1 looks at
  // the vias above it, on their lower metal (0x10).
  if (layer > 1)
    w = via_w2(layer - 1, layer, 0, (flags & 7) | 0x20);
  else if (layer < t->nrouting)
    w = via_w2(layer, layer + 1, 0, (flags & 7) | 0x10);
  // The half width is used because via_w2 also measures from the centre outwards.
  if (with_width && routing_layer(layer)) w = std::max(w, t->half_width[layer]);
  return w;
}

// The result encloses the cuts of all vias on the layer, so it can be larger than any single one:
// {-50, -20, 50, 20} and {-20, -50, 20, 50} give {-50, -50, 50, 50}. Without vias it returns null
// and leaves out alone.
ViaRectangle *max_via_cut2(int cut, ViaRectangle *out) {
  RouterTech *t = router_tech();
  if (cut < 1 || cut > t->nlayers || !t->cut_vias[cut] || t->cut_via_count[cut] < 1) return nullptr;
  ViaRectangle box = t->cut_vias[cut][1]->cut_rect;
  for (int i = 2; i <= t->cut_via_count[cut]; i++) {
    const ViaRectangle &c = t->cut_vias[cut][i]->cut_rect;
    box = {std::min(box.x1, c.x1), std::min(box.y1, c.y1), std::max(box.x2, c.x2), std::max(box.y2, c.y2)};
  }
  *out = box;
  return out;
}

// The first via listed below the layer stands for all of them; 0 means there is none.
int via_layer_below(int layer) {
  RouterTech *t = router_tech();
  if (!routing_layer(layer) || t->down_via_count[layer] < 1) return 0;
  return t->down_vias[layer][1]->cut;
}

int via_keepouts_exist(int layer_a, int layer_b) {
  RouterTech *t = router_tech();
  // Until the keepouts have been worked out the answer is 0, the same as for none.
  if (!t->cut_keepouts_known) return 0;
  int lower = std::min(layer_a, layer_b);
  if (!routing_layer(lower) || t->up_via_count[lower] < 1) return 0;
  return t->cut_has_keepouts[t->up_vias[lower][1]->cut];
}

int via_oversized(int, int) { return 1; }

// Keeps two maps that undo each other: the list gives the layer at a position, and the position
// vector gives a layer's place in the list. Each call appends, even for a layer already listed,
// and the lists have room for nrouting entries, so call it once per layer.
int set_restricted(int layer, int direction) {
  RouterTech *t = router_tech();
  t->direction[layer] = direction;
  if (direction & 0x1) {
    int n = ++t->restricted_horizontal_count;
    t->horizontal_layers[n] = layer;
    t->horizontal_pos[layer] = n;
    return n;
  }
  // Any direction without bit 0x1 counts as vertical, including 0.
  int n = ++t->restricted_vertical_count;
  t->vertical_layers[n] = layer;
  t->vertical_pos[layer] = n;
  return n;
}

// Space, obstacles, keepins, rip-up and no-jog tiles are clear; metal, vias
// and pins are wire.  While insulators count as wire, an insulator of a net
// other than the one being routed joins a wire area.
int fat_tile_cmp(void *a, void *b) {
  // Nonzero means the two tiles belong together, the reverse of an ordering comparison. Equal
  // records, two nulls included, need no further look.
  if (a == b) return 1;
  auto *da = static_cast<TILEDATA *>(a), *db = static_cast<TILEDATA *>(b);
  auto routed = [](TILEDATA *d) { return d && routing_netG && d->net == routing_netG; };
  // One tile of the routed net is enough to switch the insulator rule off for the pair. With no
  // net being routed, the rule holds for every pair while the mode is on.
  bool insulators = (emodeG & EMODE_FAT_INSULATORS) && !routed(da) && !routed(db);
  auto wire = [insulators](TILEDATA *d) {
    if (!d) return false;
    // All bits of TD_INSULATOR must be set; sharing some of them is not enough.
    if (insulators && (d->flags & TD_INSULATOR) == TD_INSULATOR) return true;
    return !(d->flags & 0x84c0);
  };
  return wire(da) == wire(db);
}
