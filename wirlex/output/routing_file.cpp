// The routing file: a DEF-like text of the design name, die, rows, placed
// instances, the routed shapes of the selected nets and the keep areas.
// Numbers are written in thousandths of a micron, each followed by a blank.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "def.h"
#include "channel.h"
#include "keepin.h"
#include "maze.h"
#include "output.h"
#include "pins.h"
#include "rows.h"
#include "rules.h"
#include "structure.h"
#include "trace.h"
#include "verify.h"
#include "yhash.h"
#include "ymessage.h"
#include "ysafefile.h"

namespace {

constexpr double kTiny = 0.00001;
constexpr double kPlane = 8796093022208.0;  // 2^43

bool vertical_region() { return (rmodeG & RMODE_VERTICAL_REGION) != 0; }

TILEDATA *data_of(YTILE *t) { return static_cast<TILEDATA *>(t->data); }

// A point, y first in a vertical region.
void output_point(FILE *fp, double x, double y) {
  if (vertical_region()) std::swap(x, y);
  output_number(fp, x);
  output_number(fp, y);
}

// The scale of the file for the length of a write.
struct FileScale {
  double scale = Yscale_get(), modifier = Yscale_modifier(-1);
  int power = Yscale_power();
  FileScale() { Yscale_set(scale / 100 / 1000 / modifier, 0); }
  ~FileScale() { Yscale_set(scale / modifier, power); }
};

bool written_instance(YINST *inst) {
  if (strcmp(inst->name, "ICPSEUDOxxx1") == 0) return false;
  if ((vmodeG & VMODE_SIMPLIFIED) && (inst->flags2 & (INST_PSEUDO | 0x04))) return false;
  return !is_switchbox(inst);
}

bool output_net_selected(int n, int options, YHASH *table) {
  YNET *net = netarrayG[n];
  if (rnet(n)->npins <= 1 && !(rmodeG & RMODE_MODEL_PREROUTE)) return false;
  if (net->flags & NETF_INACTIVE) return false;
  if (table) {
    bool listed = Yhash_find(table, net) != nullptr;
    if (listed == ((options & OUTPUT_EXCLUDE) != 0)) return false;
  }
  if (rmodeG & RMODE_NO_NETS_OUT) return false;
  if (rmodeG & RMODE_MODEL_PREROUTE) {
    YGPIN *first = net->pins;
    if (first && (rpin(first)->rflags1 & RPIN_FEED) && !(rpin(first)->rflags1 & RPIN_PLACED)) return false;
  }
  return true;
}

bool by_mega_net() { return (umodeG & UMODE_CONTRACTED) && nummegaG > 0; }

// The nets of a mega net, or the net alone.
std::vector<std::vector<int>> net_groups(int options, YHASH *table) {
  std::vector<std::vector<int>> groups;
  bool mega = by_mega_net();
  if (mega) groups.resize(nummegaG);
  for (int n = 1; n <= numnetsG; n++) {
    if (!output_net_selected(n, options, table)) continue;
    if (!mega)
      groups.push_back({n});
    else if (rnet(n)->mega >= 1 && rnet(n)->mega <= nummegaG)
      groups[rnet(n)->mega - 1].push_back(n);
  }
  return groups;
}

// Tiles in the order they were found.  A pointer table that grows files
// its entries anew in the order of their addresses, which differ from run
// to run; a table made at the size of its whole list never grows, so it
// keeps the list's order and the routing file lists a net's shapes alike
// in every run.
struct FoundTiles {
  YHASH *seen = Yhash_init_pointer(64);
  std::vector<YTILE *> order;
  ~FoundTiles() { Yhash_free(seen); }
  void add(YTILE *t) {
    if (!Yhash_insert(seen, t, t)) order.push_back(t);
  }
};

YHASH *tiles_in_order(const std::vector<YTILE *> &tiles) {
  YHASH *set = Yhash_init_pointer(static_cast<long>(tiles.size()) + 1);
  for (YTILE *t : tiles) Yhash_insert(set, t, t);
  return set;
}

// Adds every tile connected to `start` to the found tiles.
void add_traced(FoundTiles &found, YTILE *start, int net) {
  if (!start || Yhash_find(found.seen, start)) return;
  YHASH *traced = trace_net(verification_database(routerG), start, nullptr, nullptr, net, 0, 0);
  if (!traced) return;
  for (void *t = Yhash_enumerate(traced, 1); t; t = Yhash_enumerate(traced, 0)) found.add(static_cast<YTILE *>(t));
  Yhash_free(traced);
}

// The tiles of a net's routing: traced from its first pin's tile and from
// every pin rectangle on a routing layer.
void output_trace_net_tiles(FoundTiles &set, int net) {
  YNET *record = netarrayG[net];
  if (!record->pins) return;
  int layer;
  YTILE *first = find_gpin_tile(PLANE_REAL, record->pins, &layer);
  if (!first) return;
  add_traced(set, first, net);
  int nrouting = router_tech()->nrouting;
  bool covers = (vmodeG & VMODE_COVER_PINS_OUT) != 0;
  for (YGPIN *g = record->pins; g; g = g->netnext) {
    RouterGpin *p = rpin(g);
    for (int k = g == record->pins ? 2 : 1; k <= p->ntiles; k++) {
      PinTile &pt = p->tiles[k];
      if (!pt.data || pt.data->layer < 1 || pt.data->layer > nrouting) continue;
      bool cover = p->cover_bits && (p->cover_bits[(k - 1) / 32] >> ((k - 1) % 32) & 1);
      if (cover && !covers) continue;
      add_traced(set, tile_get(PLANE_REAL, pt.data->layer, &pt.rect, pt.data), net);
    }
  }
}

// Whether a pin shape touches routing metal or a via next to it.
bool pin_shape_touches_routing(const PinTile &pt) {
  RouterTech *t = router_tech();
  int layer = pt.data ? pt.data->layer : 0;
  if (layer < 1 || layer > t->nrouting) return false;
  double g = t->mgrid;
  YRECT r{pt.rect.x1 + g, pt.rect.y1 + g, pt.rect.x2 - g, pt.rect.y2 - g};
  if (r.x2 <= r.x1 || r.y2 <= r.y1) return false;
  YTILEPLANE *plane = rtilesG[layer];
  auto routing = [](YTILE *n) { return n && n->data && (data_of(n)->flags & TD_ROUTING); };
  for (YTILE *tile = Ytile_enumerate(plane, &r, nullptr); tile; tile = Ytile_enumerate(plane, &r, tile))
    if (tile->data && (routing(tile->lb) || routing(tile->bl) || routing(tile->tr) || routing(tile->rt))) return true;
  return false;
}

// A rectangle of a routing layer written for a net.
struct LayerRect {
  int layer;
  YRECT rect;
};

// The routing with the net's pin shapes cut out is read apart from the pins
// (by a checker, or by a translator that stretches a rectangle over the
// pin metal it touches), so each shape written should have the wire's width
// on its own; but a wire over a pin keeps only what sticks out of the pin,
// often a strip thinner than the wire, and the plane cuts any shape into
// strips.  So the routing of a layer (in the temporary plane) is written as
// the squares of the wire's size that fit in the net's metal there (its
// routing and pins, `metal`) and overlap the routing, merged along the
// plane's strips: the metal is unchanged, each rectangle is at least a
// wire wide, and what they leave of the routing (metal too narrow in any
// case) stays in the temporary plane.
std::vector<YRECT> routing_squares(int net, int layer, const std::vector<YRECT> &metal) {
  RouterTech *t = router_tech();
  double hx, hy;
  net_half_widths(net, layer, &hx, &hy);
  hx -= t->eps, hy -= t->eps;
  YTILEPLANE *centres = tmp2_tilesG[layer], *work = vtmp2_tilesG[layer], *routing = tmp_tilesG[layer];
  TILEDATA *mark = tiledata(0x11, layer, net);
  YRECT all{-kPlane, -kPlane, kPlane, kPlane};
  auto rects = [&](YTILEPLANE *plane) {
    std::vector<YRECT> found;
    for (YTILE *tile = Ytile_enumerate(plane, &all, nullptr); tile; tile = Ytile_enumerate(plane, &all, tile))
      if (tile->data) found.push_back(YRECT{}), Ytile_rect_orient(plane, tile, &found.back());
    return found;
  };
  // The centres of the squares inside the metal ...
  for (YRECT r : metal) {
    Ytile_add(centres, &r, mark);
    Ytile_add(work, &r, mark);
  }
  width_process_shrink(work, centres, hx, hy);
  Ytile_empty(work);
  // ... that overlap the routing.
  for (YRECT r : rects(routing)) {
    YRECT g{r.x1 - hx, r.y1 - hy, r.x2 + hx, r.y2 + hy};
    Ytile_add(work, &g, mark);
  }
  width_process_shrink(work, centres, 0, 0);
  Ytile_empty(work);
  std::vector<YRECT> squares;
  for (YRECT c : rects(centres)) {
    YRECT square{c.x1 - hx, c.y1 - hy, c.x2 + hx, c.y2 + hy};
    squares.push_back(square);
    Ytile_add(routing, &square, nullptr);
  }
  Ytile_empty(centres);
  return squares;
}

// Cuts the pin shapes of the net out of its collected tiles; the routing of
// each layer that loses pin metal goes to `squares` (above), and the set is
// replaced by the tiles left in the temporary planes.
void output_strip_pin_shapes(YHASH *&set, int net, bool magic, std::vector<int> &used,
                             std::vector<LayerRect> &squares) {
  bool painted = false;
  std::vector<int> cut;
  for (YGPIN *g = netarrayG[net]->pins; g; g = g->netnext) {
    RouterGpin *p = rpin(g);
    if ((p->rflags1 & RPIN_FEED) || (g->mpin && (g->mpin->type & 0xf) == 8) || (p->rflags2 & RPIN_CREATED) ||
        (g->inst && g->inst->model && (g->inst->model->type & YMODEL_VIRTUAL)))
      continue;
    if (!painted) {
      painted = true;
      for (void *v = Yhash_enumerate(set, 1); v; v = Yhash_enumerate(set, 0)) {
        auto *tile = static_cast<YTILE *>(v);
        TILEDATA *d = data_of(tile);
        YRECT r;
        Ytile_rect_orient(rtilesG[d->layer], tile, &r);
        Ytile_add(tmp_tilesG[d->layer], &r, d);
        if (std::find(used.begin(), used.end(), d->layer) == used.end()) used.push_back(d->layer);
      }
    }
    for (int k = 1; k <= p->ntiles; k++) {
      PinTile &pt = p->tiles[k];
      bool cover = p->cover_bits && (p->cover_bits[(k - 1) / 32] >> ((k - 1) % 32) & 1);
      if (cover || !pt.data || (pt.data->flags & TD_CORRECTED)) continue;
      if (std::find(used.begin(), used.end(), pt.data->layer) == used.end()) continue;
      if (magic && pin_shape_touches_routing(pt)) continue;
      YRECT r = pt.rect;
      Ytile_add(tmp_tilesG[pt.data->layer], &r, nullptr);
      if (std::find(cut.begin(), cut.end(), pt.data->layer) == cut.end()) cut.push_back(pt.data->layer);
    }
  }
  if (!painted) return;
  for (int l : cut) {
    if (l > router_tech()->nrouting) continue;
    std::vector<YRECT> metal;
    for (void *v = Yhash_enumerate(set, 1); v; v = Yhash_enumerate(set, 0)) {
      auto *tile = static_cast<YTILE *>(v);
      if (data_of(tile)->layer != l) continue;
      metal.push_back(YRECT{});
      Ytile_rect_orient(rtilesG[l], tile, &metal.back());
    }
    for (const YRECT &r : routing_squares(net, l, metal)) squares.push_back({l, r});
  }
  Yhash_free(set);
  std::vector<YTILE *> left;
  YRECT all{-kPlane, -kPlane, kPlane, kPlane};
  for (int l : used)
    for (YTILE *t = Ytile_enumerate(tmp_tilesG[l], &all, nullptr); t; t = Ytile_enumerate(tmp_tilesG[l], &all, t))
      if (t->data) left.push_back(t);
  set = tiles_in_order(left);
}

// The tile's plane: the temporary plane after the pin shapes were cut out.
YTILEPLANE *plane_of(YTILE *tile, bool cut_out) {
  return cut_out ? tmp_tilesG[data_of(tile)->layer] : rtilesG[data_of(tile)->layer];
}

void output_rect(FILE *fp, int layer, const YRECT &r) {
  double x1 = Yscale_remove_epsilon(r.x1), y1 = Yscale_remove_epsilon(r.y1);
  double x2 = Yscale_remove_epsilon(r.x2), y2 = Yscale_remove_epsilon(r.y2);
  if (vertical_region()) std::swap(x1, y1), std::swap(x2, y2);
  fprintf(fp, "\tRECT %s ( ", router_layer_name(layer));
  output_number(fp, x1);
  output_number(fp, y1);
  fputs(") ( ", fp);
  bool x_star = std::fabs(x2 - x1) < kTiny;
  if (x_star)
    fputs(" * ", fp);
  else
    output_number(fp, x2);
  if (!x_star && std::fabs(y2 - y1) < kTiny)
    fputs(" * ", fp);
  else
    output_number(fp, y2);
  fputs(")", fp);
}

void output_tile(FILE *fp, YTILE *tile, YTILEPLANE *plane) {
  YRECT r;
  Ytile_rect_orient(plane, tile, &r);
  output_rect(fp, data_of(tile)->layer, r);
}

void output_net(FILE *fp, int net, YHASH *set, int options, bool cut_out, const std::vector<LayerRect> &squares) {
  RouterNet *record = rnet(net);
  fprintf(fp, " - %s", record->name);
  if (record->group > 0)
    fprintf(fp, " GROUP %d\n", record->group);
  else
    fputs("\n", fp);
  if (options & OUTPUT_CENTERLINE) {
    centerline_trace(fp, net, set, (options & OUTPUT_MAGIC) ? CENTERLINE_MAGIC : 0);
  } else if (set) {
    int nrouting = router_tech()->nrouting;
    bool first = true;
    for (const LayerRect &s : squares) {
      if (first) fputs("  + ROUTED", fp);
      first = false;
      output_rect(fp, s.layer, s.rect);
      fputs("\n", fp);
    }
    for (void *v = Yhash_enumerate(set, 1); v; v = Yhash_enumerate(set, 0)) {
      auto *tile = static_cast<YTILE *>(v);
      TILEDATA *d = data_of(tile);
      if (d->net != net) continue;
      if (first) fputs("  + ROUTED", fp);
      first = false;
      if (d->layer <= nrouting)
        output_tile(fp, tile, plane_of(tile, cut_out));
      else
        output_via(fp, tile);
      fputs("\n", fp);
    }
  }
  fputs(" ;\n", fp);
}

void empty_temp_planes(std::vector<int> &used) {
  for (int l : used) Ytile_empty(tmp_tilesG[l]);
  used.clear();
}

// The nets of one group (a net, or the members of a mega net).  A member of
// a mega net without tiles of its own is left out; the NETS count holds it.
void output_group(FILE *fp, const std::vector<int> &members, int options, bool mega) {
  bool preprocess = (options & OUTPUT_PREPROCESS) && !(options & OUTPUT_CENTERLINE);
  for (int n : members) {
    restore_net_pins(n, 2, nullptr);
    if (routerG != 1)
      grRestoreGriddedNet(n);
    else if (preprocess)
      ripup_net(n, n, 2, 1, 0x11b8, nullptr);
  }
  FoundTiles shared;
  for (int n : members) output_trace_net_tiles(shared, n);
  std::vector<int> used;
  for (int n : members) {
    empty_temp_planes(used);
    // A member of a mega net gets its own tiles of the group's.
    std::vector<YTILE *> own;
    for (YTILE *t : shared.order)
      if (!mega || data_of(t)->net == n) own.push_back(t);
    if (mega && own.empty()) continue;
    YHASH *set = tiles_in_order(own);
    bool cut = false;
    std::vector<LayerRect> squares;
    // Centerline tracing works in the temporary planes itself, so its tiles
    // stay the real planes' ones.
    bool centerline = (options & OUTPUT_CENTERLINE) != 0;
    if (!centerline && Yhash_get_size(set) > 0 && ((rmodeG & RMODE_MODEL_PREROUTE) || preprocess)) {
      bool magic = !(rmodeG & RMODE_MODEL_PREROUTE) && (options & OUTPUT_MAGIC);
      output_strip_pin_shapes(set, n, magic, used, squares);
      cut = !used.empty();
    }
    output_net(fp, n, set, options, cut, squares);
    Yhash_free(set);
  }
  empty_temp_planes(used);
}

void output_keepins(FILE *fp, int options) {
  RouterTech *t = router_tech();
  for (KEEPIN *k = keepinsG; k; k = k->next) {
    const char *kind = k->shape == KEEPIN_FENCE ? "FENCE" : "KEEPOUT";
    if (k->shape != KEEPIN_FENCE && !(options & OUTPUT_KEEPOUTS)) continue;
    if (k->layer > 0) {
      const char *layer = k->layer <= t->nlayers ? _Yreadpar_id2layer(t->layer_id[k->layer], 0) : nullptr;
      if (!layer) continue;
      fprintf(fp, "  %s %s", kind, layer);
    } else {
      fprintf(fp, "  %s all", kind);
    }
    const KeepinOutline *o = k->outline;
    bool rectangle = o->n == 4 && std::fabs(o->x[1] - o->x[2]) < kTiny && std::fabs(o->x[3] - o->x[4]) < kTiny;
    for (int i = 1; i <= o->n; i += rectangle ? 2 : 1) {
      fputs(" ( ", fp);
      output_point(fp, Yscale_remove_epsilon(o->x[i]), Yscale_remove_epsilon(o->y[i]));
      fputs(")", fp);
    }
    fputs(" ;\n", fp);
  }
}

void output_die(FILE *fp) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (rmodeG & RMODE_VIRTUAL_CHANNEL) {
    double t[4], b[4];
    top_row_position(&t[0], &t[1], &t[2], &t[3]);
    bot_row_position(&b[0], &b[1], &b[2], &b[3]);
    x1 = std::min(t[0], b[0]);
    x2 = std::max({x1, t[2], b[2]});
    y1 = std::min(t[1], b[1]);
    y2 = std::max(t[3], b[3]);
  }
  fputs("   DIEAREA ( ", fp);
  output_point(fp, x1, y1);
  fputs(") ( ", fp);
  output_point(fp, x2, y2);
  fputs(") ; \n", fp);
}

}  // namespace

void output_number(FILE *fp, double value) { Yscale_out_fp(fp, value / 100, YSCALE_BLANK_AFTER); }

const char *fh2def_orient(int code) {
  static const char *const kNames[] = {"N", "FS", "FN", "S", "FE", "FW", "W", "E"};
  if (code >= 0 && code <= 7) return kNames[code];
  Ymessage_print2(YMSG_ERROR, "fh2def_orient", "Unknown zorvex orientation:%d\n", code);
  return "N";
}

namespace {

// The largest area under the via tile, walking the tiles below its bottom
// edge over the x range [lo, hi].
bool find_via_area(YTILE *tile, double lo, double hi, double top, double w, double h, double *x, double *y,
                   int depth) {
  if (depth > 64) return false;
  for (YTILE *t = tile->lb; t && t->x < hi; t = t->tr) {
    if (!t->data) continue;
    double l = std::max(lo, t->x), r = std::min(hi, t->tr->x);
    if (r - l < w) continue;
    if (top - t->y >= h) {
      *x = (l + r) / 2;
      *y = t->y + (top - t->y) / 2;
      return true;
    }
    if (find_via_area(t, l, r, top, w, h, x, y, depth + 1)) return true;
  }
  return false;
}

}  // namespace

int find_via_center(YTILE *tile, RouterVia *via, double *x, double *y) {
  double w = via->cut_rect.x2 - via->cut_rect.x1, h = via->cut_rect.y2 - via->cut_rect.y1;
  double x1 = tile->x, y1 = tile->y, x2 = tile->tr->x, y2 = tile->rt->y;
  bool found = false;
  if (x2 - x1 >= w - kTiny && y2 - y1 >= h - kTiny) {
    *x = (x1 + x2) / 2;
    *y = (y1 + y2) / 2;
    found = true;
  } else {
    found = find_via_area(tile, x1, x2, y2, w, h, x, y, 0);
  }
  if (found && vertical_region()) std::swap(*x, *y);
  return found ? 1 : 0;
}

void output_via(FILE *fp, YTILE *tile) {
  TILEDATA *d = data_of(tile);
  RouterVia *via = via_type(d->layer, d->flags, 0);
  RouterTech *t = router_tech();
  if (!via) {
    Ymessage_print2(YMSG_ERROR, "output_via", "Could not find via for cut layer:%d\n", d->layer);
    if (t->cut_via_count[d->layer] < 1) return;
    via = t->cut_vias[d->layer][1];
  }
  double x, y;
  if (!find_via_center(tile, via, &x, &y)) {
    // A via left out silently would be routing lost from the file.
    char a[64], b[64];
    Ymessage_print2(YMSG_ERROR, "output_via", "Could not find the centre of via:%s at (%s %s); not written.\n",
                    via->name, Yscale_out_string(a, tile->x / 100, 0), Yscale_out_string(b, tile->y / 100, 0));
    return;
  }
  if (via->flags & RVIA_X_CENTRED) x -= via->x_shift;
  if (via->flags & RVIA_Y_CENTRED) y -= via->y_shift;
  fprintf(fp, "\tVIA %s ( ", via->name);
  output_number(fp, x);
  output_number(fp, y);
  fputs(")", fp);
}

int output_routing(const char *file, int options, YHASH *nets) {
  YSAFEFILE out;
  FILE *fp = Ysafe_open(out, file, "output_routing");
  if (!fp) return 1;
  bool history = rtilesG[1] && rtilesG[1]->history_on;
  backtrace_disable();
  RouterTech *t = router_tech();
  for (int l = 1; l <= t->nlayers; l++) Ytile_empty(tmp_tilesG[l]);
  tiledata_routing_init(0, 1);
  {
    FileScale scale;
    fprintf(fp, "DESIGN %s ;\n", cktNameG);
    fprintf(fp, "   TECHNOLOGY %s ;\n", cktNameG);
    fprintf(fp, "   UNITS DISTANCE MICRONS %.0f ;\n", 1000.0);
    if (umodeG & UMODE_CONTRACTED)
      fprintf(fp, "   ICNETLIST_CONTRACTED%s ;\n", (umodeG & UMODE_FEEDS_RETAINED) ? " ICFEEDS_RETAINED" : "");
    else
      fputs("   ICNETLIST_CONTRACTED OFF ;\n", fp);
    fprintf(fp, "   ICCOVER_PINS %s ;\n", (vmodeG & VMODE_COVER_PINS_OUT) ? "ON" : "OFF");
    output_die(fp);
    if (!(rmodeG & RMODE_VIRTUAL_CHANNEL))
      for (int r = 1; r <= numRowsG; r++) {
        YBLOCK *row = barrayG[r];
        fprintf(fp, "   ROW %s%d %s%d ", "ICR", r, "ICR", r);
        output_number(fp, row->left);
        output_number(fp, row->bottom);
        fprintf(fp, "%s DO 1 BY 1 STEP ", Ydef_orient(row->orient));
        output_number(fp, row->right - row->left);
        output_number(fp, row->top - row->bottom);
        fputs(";\n", fp);
      }
    long count = 0;
    for (int i = 1; i <= numinstsG; i++) count += written_instance(instarrayG[i]);
    fprintf(fp, "COMPONENTS %ld ;\n", count);
    for (int i = 1; i <= numinstsG; i++) {
      YINST *inst = instarrayG[i];
      if (!written_instance(inst)) continue;
      double x1, y1, x2, y2;
      Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
      fprintf(fp, "  - %s %s + %s ( ", inst->name, inst->model ? inst->model->name : "", "PLACED");
      output_point(fp, Yscale_remove_epsilon(x1), Yscale_remove_epsilon(y1));
      fprintf(fp, ") %s ;\n", fh2def_orient(vertical_region() ? swap_orient(inst->orient) : inst->orient));
    }
    fputs("END COMPONENTS\n", fp);
    std::vector<std::vector<int>> groups = net_groups(options, nets);
    long selected = 0;
    for (const auto &g : groups) selected += static_cast<long>(g.size());
    fprintf(fp, "NETS %ld ;\n", selected);
    for (const auto &g : groups)
      if (!g.empty()) output_group(fp, g, options, by_mega_net());
    fputs("END NETS\n", fp);
    output_keepins(fp, options);
    fputs("END DESIGN\n", fp);
  }
  if ((options & OUTPUT_PREPROCESS) && !(options & OUTPUT_CENTERLINE)) convert_to_contours(nullptr);
  if (history) backtrace_enable();
  umodeG &= ~UMODE_CHANGED;
  return Ysafe_close(out, "output_routing");
}
