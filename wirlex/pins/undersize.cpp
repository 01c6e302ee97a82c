// Undersize pins: a pin on whose shape no wire of its net fits cannot be
// reached without breaking the width rule.  The check merges the pin's
// tiles per layer in the temporary planes and marks what no wire covers
// UNDERSIZED; the correction adds a wire-sized PIN|CORRECTED tile at the
// free point nearest the pin.
#include <algorithm>
#include <cmath>
#include <vector>

#include "pins.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// Slack for comparing widths, so that a shape short of the wire width by rounding alone still
// counts as wide enough.
constexpr double kTol = 0.00001;
// Stands in for infinity: it bounds the window over a whole plane, starts an inverted box and
// starts the search for a smallest distance.
constexpr double kFar = 8796093022208.0;  // 2^43

RouterTech *T() { return router_tech(); }
bool routing_layer(int layer) { return layer >= 1 && layer <= T()->nrouting; }
bool has_direction(int layer) { return routing_layer(layer) && T()->direction[layer] != 0; }
bool vertical_capable(int layer) { return T()->direction[layer] == 2 || T()->direction[layer] == 3; }

// Tiles are numbered from 1 but bits from 0: tile 32 is bit 31 of word 0 and tile 33 is bit 0 of
// word 1. A pin without cover_bits has no marked tile.
bool marked(const RouterGpin *g, int j) {
  return g->cover_bits && (g->cover_bits[(j - 1) / 32] >> ((j - 1) % 32) & 1u);
}
void set_mark(unsigned *bits, int j) { bits[(j - 1) / 32] |= 1u << ((j - 1) % 32); }
// Words needed to hold one bit per tile: 0 for no tiles, 1 for 32 tiles, 2 for 33.
int mark_words(int tiles) { return tiles > 0 ? (tiles - 1) / 32 + 1 : 0; }

// w is held against the x extent and wv against the y extent, so a rectangle has to be passed in
// real, not transposed, coordinates.
bool fits(const YRECT &r, double w, double wv) { return r.x2 - r.x1 >= w - kTol && r.y2 - r.y1 >= wv - kTol; }

// The net's wire sizes on a layer: its own when it has own widths.
void wire_sizes(int net, int layer, double *w, double *wv) { pin_net_widths(net, layer, 0x10, w, wv); }

void missing_tile(int net, bool data) {
  Ymessage_print2(YMSG_ERROR, "pin_tile_check",
                  data ? "No tile data information found for net:%d.\n" : "No tile information found for net:%d.\n", net);
}

// Every routing-layer tile of the pin, with the errors for those missing.
bool tiles_valid(YGPIN *pin) {
  RouterGpin *g = rpin(pin);
  if (!g->tiles) {
    missing_tile(pin->net, false);
    return false;
  }
  // The loop goes on after a missing record so that each one is reported. Callers may dereference
  // the data of tiles 1 to ntiles only after this returned true.
  bool ok = true;
  for (int j = 1; j <= g->ntiles; j++)
    if (!g->tiles[j].data) missing_tile(pin->net, true), ok = false;
  return ok;
}

// Switches the pin's tiles on a layer to the shared record with UNDERSIZED
// set or cleared: the record itself is shared by tiles of other pins.
void mark_layer(RouterGpin *g, int layer, bool undersized) {
  for (int j = 1; j <= g->ntiles; j++) {
    TILEDATA *d = g->tiles[j].data;
    if (d->layer != layer) continue;
    int flags = undersized ? d->flags | TD_UNDERSIZED : d->flags & ~TD_UNDERSIZED;
    g->tiles[j].data = tiledata(flags, layer, d->net);
  }
}

// The pointers belong to the plane, so they are to be used up before it is painted or emptied.
std::vector<YTILE *> non_space_tiles(YTILEPLANE *plane) {
  YRECT all = {-kFar, -kFar, kFar, kFar};
  std::vector<YTILE *> out;
  for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t))
    if (t->data) out.push_back(t);
  return out;
}

// A transposed plane stores x and y swapped; swapping them back lets widths be compared along the
// right axis.
YRECT caller_rect(YTILEPLANE *plane, const YRECT &stored) {
  return plane->transposed ? YRECT{stored.y1, stored.x1, stored.y2, stored.x2} : stored;
}

// Mixed: the pin's tiles on the layer give way to the pieces of temp2, the
// fitting ones clear and the rest UNDERSIZED, marks carried by RIPUP.
void rebuild_tiles(RouterGpin *g, int layer, YTILEPLANE *pieces) {
  // The pieces go in where the first removed tile stood, which keeps the first ntiles entries the
  // routing ones. With tiles on layers 1, 2, 3 and layer 2 cut into three pieces, the order
  // becomes 1, 2, 2, 2, 3 and ntiles goes from 3 to 5.
  struct Entry {
    PinTile tile;
    bool mark;
  };
  std::vector<Entry> before, after, fresh;
  bool released = false;
  for (int j = 1; j <= g->ntiles2; j++) {
    Entry e = {g->tiles[j], marked(g, j)};
    bool routing = j <= g->ntiles;
    // Testing `routing` first matters: tiles_valid vouches for the data of the first ntiles
    // entries only.
    if (routing && e.tile.data->layer == layer) {
      released = true;
      continue;
    }
    (released ? after : before).push_back(e);
  }
  int kept_routing = 0;
  for (int j = 1; j <= g->ntiles; j++) kept_routing += g->tiles[j].data->layer != layer;
  for (YTILE *t : non_space_tiles(pieces)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    YRECT r;
    Ytile_rect_orient(pieces, t, &r);
    // In the temporary planes TD_RIPUP only carries the cover mark, so it is taken off the record
    // here and turned back into a bit.
    fresh.push_back({{r, tiledata(d->flags & ~TD_RIPUP, layer, d->net)}, (d->flags & TD_RIPUP) != 0});
  }
  std::vector<Entry> all(before);
  all.insert(all.end(), fresh.begin(), fresh.end());
  all.insert(all.end(), after.begin(), after.end());
  int n = static_cast<int>(all.size());
  Ymalloc_free(g->tiles);
  Ymalloc_free(g->cover_bits);
  // One entry more than n, because index 0 is unused. The old table may be freed before this since
  // its entries were copied to the vectors and kept_routing is already counted.
  g->tiles = static_cast<PinTile *>(Ymalloc_malloc((n + 1) * static_cast<long>(sizeof(PinTile))));
  int words = std::max(mark_words(n), 1);
  g->cover_bits = static_cast<unsigned *>(Ymalloc_malloc(words * static_cast<long>(sizeof(unsigned))));
  std::fill(g->cover_bits, g->cover_bits + words, 0u);
  for (int j = 1; j <= n; j++) {
    g->tiles[j] = all[static_cast<size_t>(j - 1)].tile;
    if (all[static_cast<size_t>(j - 1)].mark) set_mark(g->cover_bits, j);
  }
  g->ntiles = kept_routing + static_cast<int>(fresh.size());
  g->ntiles2 = n;
}

// One layer of the pin in temp (the merged shape) and temp2 (the shape,
// then the wire-fitting rectangles cleared of UNDERSIZED).
void check_layer(RouterGpin *g, int layer, double w, double wv) {
  // Both planes start with the same shape, all of it UNDERSIZED. Fitting rectangles found in the
  // first are painted clear over the second, so what stays UNDERSIZED there is what no wire
  // covers. With w = wv = 2, a 10 by 2 rectangle fits and a 1 by 3 one does not.
  YTILEPLANE *shape = tile_plane(PLANE_TEMP, layer), *pieces = tile_plane(PLANE_TEMP2, layer);
  for (YTILE *t : non_space_tiles(shape)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    FatEnumContext context = {};
    YRECT out;
    std::vector<YRECT> wires;
    for (YRECT *r = nullptr; (r = fat_tile_enum2(t, &out, r, &context));) {
      YRECT c = caller_rect(shape, *r);
      if (fits(c, w, wv)) wires.push_back(c);
    }
    // A rectangle keeps the other flags of the tile it was enumerated from, the cover mark in
    // TD_RIPUP among them.
    for (YRECT &c : wires) tile_create(PLANE_TEMP2, layer, &c, d->net, d->flags & ~TD_UNDERSIZED);
  }
  // When all pieces agree, the pin keeps its rectangles and only switches records; the table is
  // rebuilt only when both kinds occur.
  int under = 0, clear = 0;
  for (YTILE *t : non_space_tiles(pieces))
    (static_cast<TILEDATA *>(t->data)->flags & TD_UNDERSIZED ? under : clear)++;
  if (!under)
    mark_layer(g, layer, false);
  else if (!clear)
    mark_layer(g, layer, true);
  else
    rebuild_tiles(g, layer, pieces);
  Ytile_empty(shape);
  Ytile_empty(pieces);
}

// The layer to correct an undersize pin on: the lowest vertical-capable
// layer with UNDERSIZED tiles, else the lowest such layer; 0 for none.
int undersize_layer(const RouterGpin *g) {
  // With UNDERSIZED tiles on layer 1 of direction 1 and layer 2 of direction 2 the answer is 2;
  // without the tile on layer 2 it is 1. The order of the tiles does not matter.
  int lowest = 0, vertical = 0;
  for (int j = 1; j <= g->ntiles; j++) {
    const TILEDATA *d = g->tiles[j].data;
    if (!(d->flags & TD_UNDERSIZED) || !has_direction(d->layer)) continue;
    if (!lowest || d->layer < lowest) lowest = d->layer;
    if (vertical_capable(d->layer) && (!vertical || d->layer < vertical)) vertical = d->layer;
  }
  return vertical ? vertical : lowest;
}

int net_pin_count(int net) {
  int n = 0;
  for (YGPIN *p = netarrayG[net] ? netarrayG[net]->pins : nullptr; p; p = p->netnext) n++;
  return n;
}

struct Counts {
  int undersize = 0, corrected = 0;
};

// A pin counts as undersize even when no free place for a correction is found.
void check_and_correct(YGPIN *pin, Counts *counts) {
  int layer = pin_tile_check(pin);
  if (!layer) return;
  counts->undersize++;
  if (pin_tile_correct(pin, layer) == 1) counts->corrected++;
}

void report(const char *routine, const Counts &c) {
  if (c.undersize)
    Ymessage_print2(YMSG_PLAIN, routine, "There were %d undersize pins of which %d were corrected.\n", c.undersize,
                    c.corrected);
  else
    Ymessage_print(YMSG_PLAIN, routine, "No undersize pins detected.\n");
}

// The contours of the other nets' tiles and the obstacles that reach into
// the area: where the net's wire may not be centred.  (The contour plane
// holds the net's own pin contours over them.)
std::vector<YRECT> other_contours(int layer, int net, const YRECT &area) {
  RouterTech *t = T();
  // The walk meets the tiles before they are bloated, so the window is wider than the area to
  // catch those lying outside whose contours reach in. With spacing2 = 2 and width2 = 3 it grows
  // by 10 on each side.
  double m = 2 * (t->spacing2[layer] + t->width2[layer]);
  YRECT near = {area.x1 - m, area.y1 - m, area.x2 + m, area.y2 + m};
  std::vector<YRECT> out;
  YTILEPLANE *plane = rtilesG[layer];
  for (YTILE *o = Ytile_enumerate(plane, &near, nullptr); o; o = Ytile_enumerate(plane, &near, o)) {
    auto *d = static_cast<TILEDATA *>(o->data);
    if (!d || d->net == net) continue;
    YRECT r;
    tile_bloat(o, &r);
    // The comparisons are strict: a contour that only touches the area's edge blocks nothing.
    if (r.x1 < area.x2 && r.x2 > area.x1 && r.y1 < area.y2 && r.y2 > area.y1) out.push_back(r);
  }
  return out;
}

bool net_has_own_rules(int net) {
  return net >= 1 && net <= numnetsG && netarrayG[net] && (netarrayG[net]->flags & (NETF_OWN_WIDTH | 0x4));
}

}  // namespace

void pin_width_check() {
  if (!(rmodeG & RMODE_FIX_UNDERSIZE_PINS)) return;
  // The pins are counted once per net, so that the walk over the instances need not follow a net's
  // list again for each of its pins. Slot 0 is unused.
  std::vector<int> pins(static_cast<size_t>(numnetsG) + 1, 0);
  for (int n = 1; n <= numnetsG; n++) pins[static_cast<size_t>(n)] = net_pin_count(n);
  Counts counts;
  for (int i = 1; i <= numinstsG; i++)
    for (YGPIN *p = instarrayG[i]->pins; p; p = p->next)
      if (p->net >= 1 && p->net <= numnetsG && pins[static_cast<size_t>(p->net)] > 1) check_and_correct(p, &counts);
  report("pin_width_check", counts);
}

void pin_width_net_check(int net) {
  // The range test must come before net_pin_count, which indexes netarrayG; a count of at least 2
  // in turn proves that the net's entry is not null for the loop below.
  if (!(rmodeG & RMODE_FIX_UNDERSIZE_PINS) || net < 1 || net > numnetsG || net_pin_count(net) < 2) return;
  Counts counts;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) check_and_correct(p, &counts);
  report("pin_width_net_check", counts);
}

// Returns the layer to hand to pin_tile_correct, or 0 when there is nothing to correct. A lone
// tile is measured directly and its flags stay as they are; several tiles are merged first, since
// together they may hold a wire that none holds alone.
int pin_tile_check(YGPIN *pin) {
  RouterGpin *g = rpin(pin);
  int net = pin->net;
  if (g->ntiles == 1) {
    if (!tiles_valid(pin)) return 0;
    const PinTile &t = g->tiles[1];
    int layer = t.data->layer;
    if (!routing_layer(layer)) return 0;
    double w, wv;
    wire_sizes(net, layer, &w, &wv);
    return fits(t.rect, w, wv) ? 0 : layer;
  }
  if (!tiles_valid(pin)) return 0;
  // Both sets of planes must be empty here, or leftovers would be taken for part of this pin's
  // shape.
  clean_tmp_database(PLANE_TEMP);
  for (int l = 1; l <= T()->nrouting; l++) Ytile_empty(tile_plane(PLANE_TEMP2, l));
  std::vector<int> layers;
  for (int j = 1; j <= g->ntiles; j++) {
    TILEDATA *d = g->tiles[j].data;
    if (!has_direction(d->layer)) continue;
    if (std::find(layers.begin(), layers.end(), d->layer) == layers.end()) layers.push_back(d->layer);
    // Each tile starts out UNDERSIZED whatever an earlier check found, and check_layer clears what
    // fits.
    int flags = d->flags | TD_UNDERSIZED | (marked(g, j) ? TD_RIPUP : 0);
    YRECT r = g->tiles[j].rect;
    tile_create(PLANE_TEMP, d->layer, &r, net, flags);
    tile_create(PLANE_TEMP2, d->layer, &r, net, flags);
  }
  std::sort(layers.begin(), layers.end());
  // The layers were gathered beforehand because check_layer may replace the tile table and change
  // ntiles.
  for (int layer : layers) {
    double w, wv;
    wire_sizes(net, layer, &w, &wv);
    check_layer(g, layer, w, wv);
  }
  return undersize_layer(g);
}

int pin_tile_correct(YGPIN *pin, int layer) {
  RouterGpin *g = rpin(pin);
  int net = pin->net;
  RouterTech *t = T();
  bool lazy = !t->via_array && net_has_own_rules(net) && pin_slotsG.lazy_init;
  if (lazy) pin_slotsG.lazy_init(net);
  // Inverted, so that the first tile found on the layer sets all four sides.
  YRECT box = {kFar, kFar, -kFar, -kFar};
  for (int j = 1; j <= g->ntiles; j++) {
    const PinTile &pt = g->tiles[j];
    if (!pt.data || pt.data->layer != layer) continue;
    box = {std::min(box.x1, pt.rect.x1), std::min(box.y1, pt.rect.y1), std::max(box.x2, pt.rect.x2),
           std::max(box.y2, pt.rect.y2)};
  }
  int mode = routerG;
  // convert_single_contour does nothing unless routerG is 1, so the mode is switched for this call
  // and put back.
  routerG = 1;
  convert_single_contour(&box, layer, net);
  routerG = mode;
  double w, wv;
  wire_sizes(net, layer, &w, &wv);
  YTILEPLANE *free_area = tile_plane(PLANE_TEMP, layer);
  int added = 0;
  if (!g->tiles) missing_tile(net, false);
  // Only the tiles there are now: the corrections are appended behind them.
  for (int j = 1, n = g->tiles ? g->ntiles : 0; j <= n; j++) {
    // A copy, not a reference: add_corrected_pin_tile reallocates the table during this loop.
    PinTile pt = g->tiles[j];
    if (!pt.data) {
      missing_tile(net, true);
      continue;
    }
    if (pt.data->layer != layer) continue;
    YTILE *best = tile_get_best(PLANE_REAL, layer, &pt.rect, pt.data);
    if (!best) continue;
    YRECT area;
    Ytile_rect_orient(rtilesG[layer], best, &area);
    // Growing both sides alike leaves the centre in place, so the search below still starts from
    // the middle of the tile. An x range of 0 to 4 with w = 2 becomes -2 to 6.
    area = {area.x1 - w, area.y1 - wv, area.x2 + w, area.y2 + wv};
    free_area->flag = 0;
    Ytile_empty(free_area);
    // The whole area is painted free first and the other nets' contours are then cut out as space;
    // the reverse order would cover them again.
    Ytile_add(free_area, &area, pt.data);
    for (YRECT &r : other_contours(layer, net, area)) Ytile_add(free_area, &r, nullptr);
    added += place_correction_tile(free_area, pin, &area, layer, pt.data);
  }
  Ytile_empty(free_area);
  if (lazy && pin_slotsG.lazy_restore) pin_slotsG.lazy_restore();
  if (!added) return 0;
  rearrange_tiles(pin);
  // Paints the contours again with the new tiles among them. Net 0 makes obstacles grow by the
  // layer's default half widths, where the first conversion used the net's own if it has them.
  if (routerG == 1) convert_single_contour(&box, layer, 0);
  return 1;
}

int place_correction_tile(YTILEPLANE *plane, YGPIN *pin, YRECT *area, int layer, TILEDATA *data) {
  double px = (area->x1 + area->x2) / 2, py = (area->y1 + area->y2) / 2;
  double best = kFar, tx = 0, ty = 0;
  bool found = false;
  double e = T()->eps;
  YRECT wide = {area->x1 - e, area->y1 - e, area->x2 + e, area->y2 + e};
  auto nearer = [](double p, double lo, double hi) { return std::fabs(lo - p) <= std::fabs(hi - p) ? lo : hi; };
  for (YTILE *t = Ytile_enumerate(plane, &wide, nullptr); t; t = Ytile_enumerate(plane, &wide, t)) {
    // Free space is recognised by the very record the caller painted it with; the parts cut out
    // hold null.
    if (t->data != data) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    // The gap between the centre and the rectangle along x, 0 when the centre lies within its
    // range. For px = 2 and a range of 5 to 8 it is 5 - 2 = 3, and tx becomes the nearer edge, 5.
    double dx = std::max(0.0, std::max(px, r.x1) - std::min(px, r.x2));
    double dy = std::max(0.0, std::max(py, r.y1) - std::min(py, r.y2));
    double d = std::sqrt(dx * dx + dy * dy);
    // On equal distances the rectangle met first stays.
    if (d >= best) continue;
    best = d, found = true;
    tx = dx == 0 ? px : nearer(px, r.x1, r.x2);
    ty = dy == 0 ? py : nearer(py, r.y1, r.y2);
  }
  if (!found) return 0;
  tx = Yscale_remove_epsilon(tx), ty = Yscale_remove_epsilon(ty);
  double h, hv;
  pin_net_half_widths(pin->net, layer, 0x10, &h, &hv);
  // The point found is the centre, so half a wire width on each side gives a tile exactly one wire
  // wide.
  YRECT tile = {tx - h, ty - hv, tx + h, ty + hv};
  add_corrected_pin_tile(pin, &tile, layer);
  return 1;
}

void add_corrected_pin_tile(YGPIN *pin, YRECT *rect, int layer) {
  RouterGpin *g = rpin(pin);
  YTILE *tile = tile_create_get(PLANE_REAL, layer, rect, pin->net, TD_PIN | TD_CORRECTED);
  // Without a tile from the plane the entry still gets a record with the same flags, layer and
  // net, so its data is not left unset.
  TILEDATA *data = tile && tile->data ? static_cast<TILEDATA *>(tile->data)
                                      : tiledata(TD_PIN | TD_CORRECTED, layer, pin->net);
  int n = g->ntiles2 + 1;
  g->tiles = static_cast<PinTile *>(Ymalloc_realloc(g->tiles, (n + 1) * static_cast<long>(sizeof(PinTile))));
  g->tiles[n] = {*rect, data};
  int words = mark_words(n), had = mark_words(n - 1);
  // The bits move to a larger array only when the new tile starts a word, as tile 33 does.
  // Otherwise its bit is already 0, so a correction starts unmarked either way.
  if (words != had) {
    auto *bits = static_cast<unsigned *>(Ymalloc_malloc(words * static_cast<long>(sizeof(unsigned))));
    std::fill(bits, bits + words, 0u);
    if (g->cover_bits) std::copy(g->cover_bits, g->cover_bits + had, bits);
    Ymalloc_free(g->cover_bits);
    g->cover_bits = bits;
  }
  // Both counts now end at the new tile, which is why pin_tile_correct fixes its loop bound before
  // adding any.
  g->ntiles2 = n;
  g->ntiles = n;
}
