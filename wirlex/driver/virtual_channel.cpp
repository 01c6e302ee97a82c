// The virtual channel between the two rows of a channel design: the
// command icvirtual_channel sets the channel's bottom and top boundary per
// routing layer and fences everything of the rows outside it with virtual
// keepouts, but for access openings above and below the pins that are to be
// reached from the channel.  A command given before the pins are assigned
// is kept and run again once they are.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "channel.h"
#include "driver.h"
#include "keepin.h"
#include "pads.h"
#include "pins.h"
#include "rules.h"
#include "yrbtree.h"
#include "yrect_extract.h"
#include "ygeometry.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

// Boundary y per routing layer, indexed from 1. form_channel sets them for the layers 1 to
// nrouting each time it runs.
std::vector<double> virtual_botG, virtual_topG;

namespace {

constexpr const char *kRoutine = "icvirtual_channel";
constexpr double kPlane = 8796093022208.0;  // 2^43
constexpr int kPolygonPoints = 20;          // larger areas go in as rectangles

const char *const kUsage[] = {
    "icvirtual_channel -top [pin | <center_info> | <y-coordinate>]\n",
    "                  -bottom [pin | <center_info> | <y-coordinate>]\n",
    "                  [-prerouter] [-strict] [-classical]\n",
    " where <center_info> may take any of the following forms:\n",
    "       center\t: center of the row.\n",
    "       center+#\t: center of the row + floating-point number.\n",
    "       center-#\t: center of the row - floating-point number.\n",
    "       center+#t\t: center of the row + x tracks.\n",
    "       center-#t\t: center of the row - x tracks.\n",
    " the -prerouter option only looks at pins assigned for the graph prerouter.\n",
    " the -strict option does not cut out pins for access.\n",
    "Form a virtual channel\n",
    "icvirtual_channel update - update the virtual channel immediately.\n",
    "icvirtual_channel delete - delete the virtual channel keepins.\n",
};

enum EdgeMode { kPinMode, kCenterMode, kCoordinateMode };

// How one boundary of the channel is given.
struct Edge {
  // read_edge puts back these defaults before reading a value, so a repeated -top or -bottom
  // replaces the earlier one completely. A boundary that is not given stays in pin mode.
  EdgeMode mode = kPinMode;
  bool in_tracks = false;
  int tracks = 0;
  double offset = 0, y = 0;
};

struct ChannelCommand {
  Edge top, bottom;
  bool prerouter = false, strict = false, classical = false;
  std::vector<char> ignored;  // by layer index
};

// Words waiting here also tell add_virtual_keepins that the present keepins are provisional and
// must not go into the database yet.
std::vector<std::string> savedS;  // the words of a command given before assignment
// Set while replay_channel_command runs the saved words, so that form_channel does not save them a
// second time.
bool replayingS = false;

RouterTech *T() { return router_tech(); }

void usage() {
  Ymessage_print(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  for (const char *line : kUsage) Ymessage_print(YMSG_ERROR, nullptr, line);
}

void read_edge(const char *value, Edge *edge) {
  *edge = Edge{};
  if (strcmp(value, "pin") == 0) {
    // Without assigned pins there are no pin edges to measure, so the row's centre stands in.
    // form_channel then saves the command, and the replay reads "pin" again.
    edge->mode = vpins_assigned() ? kPinMode : kCenterMode;
  } else if (Ystrnicmp(value, "center", 6) == 0) {
    edge->mode = kCenterMode;
    size_t n = strlen(value);
    if (n > 6) {
      // A final t makes the number a count of tracks: "center+2t" gives tracks = 2 and "center-3t"
      // gives -3, as atoi stops at the t. Without it the rest is a distance, scaled to internal
      // units. Plain "center" leaves the offset at 0.
      edge->in_tracks = value[n - 1] == 't';
      if (edge->in_tracks)
        edge->tracks = atoi(value + 6);
      else
        edge->offset = Yscale_in(atof(value + 6));
    }
  } else {
    edge->mode = kCoordinateMode;
    edge->y = Yscale_in(atof(value));
  }
}

// 1 (after the message) when the list is malformed or names a layer out of range.
int read_ignored(Tcl_Interp *interp, const char *list, ChannelCommand *c) {
  int count;
  const char **words;
  if (Tcl_SplitList(interp, list, &count, &words) != TCL_OK) return 1;
  int n = Yreadpar_numlayers(), failed = 0;
  for (int i = 0; i < count && !failed; i++) {
    // A word is tried as a layer name first and then as a number. Text that is neither becomes 0
    // through atoi and fails the range test.
    int id = _Yreadpar_layer2id(words[i], 0);
    if (id == -1) id = atoi(words[i]);
    if (id < 1 || id > n) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "layer %s is out of bounds:%d #layers:%d\n", words[i], id, n);
      failed = 1;
    } else if (int index = T()->layer_index[id]; index >= 1 && index <= T()->nlayers) {
      c->ignored[static_cast<size_t>(index)] = 1;
    }
  }
  // Tcl_SplitList returns the words in one block, so this single call frees them, after a bad
  // layer as well.
  Tcl_Free(reinterpret_cast<char *>(words));
  return failed;
}

// The option words; 1 on an error (reported).
int read_options(Tcl_Interp *interp, int argc, const char *argv[], ChannelCommand *c) {
  // One entry per layer index, with entry 0 unused, so the index can be used without shifting.
  c->ignored.assign(static_cast<size_t>(T()->nlayers) + 1, 0);
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    // Steps i past the value it returns, so the loop does not read that value as an option. At the
    // end of the words it reports the option and returns null.
    auto value = [&](const char *option) -> const char * {
      if (i + 1 < argc) return argv[++i];
      Ymessage_print2(YMSG_ERROR, kRoutine, "Not enough argument to the %s option.\n", option);
      return nullptr;
    };
    if (strcmp(w, "-top") == 0) {
      const char *v = value("-top");
      if (!v) return 1;
      read_edge(v, &c->top);
    } else if (strncmp(w, "-bottom", 4) == 0) {
      const char *v = value("-bottom");
      if (!v) return 1;
      read_edge(v, &c->bottom);
    } else if (strncmp(w, "-prerouter", 4) == 0) {
      c->prerouter = true;
    } else if (strcmp(w, "-kibolib") == 0 || strcmp(w, "-nomaze") == 0) {
      // accepted for the graph prerouter's words; nothing here
    } else if (strncmp(w, "-max", 4) == 0) {
      i++;
    } else if (strncmp(w, "-classical", 4) == 0) {
      // The classical form implies strict and also widens the row keepouts by one pitch in
      // form_channel.
      c->classical = c->strict = true;
    } else if (strncmp(w, "-strict", 4) == 0) {
      c->strict = true;
    } else if (strncmp(w, "-ignore_layers", 4) == 0) {
      const char *v = value("-ignore_layers");
      if (!v || read_ignored(interp, v, c)) return 1;
    } else {
      // The usage text is for a command typed in an interpreter. A replay passes a null
      // interpreter and fails without printing it.
      if (interp) usage();
      return 1;
    }
  }
  return 0;
}

// A virtual entry of the keepin list: two points are a rectangle's corners.
void virtual_entry(double *x, double *y, int n, int layer, int shape) {
  // The is_virtual mark is how virtual_keepins_op later tells these entries from the other keepins
  // of the list. keepin_add may return null, and then there is nothing to mark.
  if (KEEPIN *k = keepin_add(x, y, n, layer, shape, kRoutine)) k->is_virtual = 1;
}

void virtual_rect(double x1, double y1, double x2, double y2, int layer, int shape) {
  // Point arrays count from 1, so element 0 is filler.
  double x[3] = {0, x1, x2}, y[3] = {0, y1, y2};
  virtual_entry(x, y, 2, layer, shape);
}

// The cut layers' self spacing, when the rules give one.
double cut_self_spacing(int cut) {
  if (!T()->diffnet_rules) return 0;
  // The first rule between the cut layer and itself decides. 0 means no rule, and
  // add_cut_layer_line_keepouts then leaves the layer out.
  for (SpacingRule *r = T()->diffnet_rules[cut]; r; r = r->next)
    if (r->layer == cut && r->other == cut) return r->values[0];
  return 0;
}

// Cell instances are the real instances that are not macros. Their pins set the boundaries, get
// openings and are kept clear of keepouts.
bool cell_instance(const YINST *inst) { return inst && inst->model && real_instance(inst) && !macro_instance(inst); }

bool macro_with_pins() {
  for (void *d = Yrbtree_enumerate(inst_treeG, 1); d; d = Yrbtree_enumerate(inst_treeG, 0)) {
    auto *inst = static_cast<YINST *>(d);
    if (inst->model && real_instance(inst) && macro_instance(inst) && inst->pins) return true;
  }
  return false;
}

// The x and layer a pin is reached at.
void pin_column_and_layer(YGPIN *pin, double *x, int *layer) {
  // Sources are tried in order: the virtual pin (its tile's centre, or its own x without a tile),
  // the router pin's position, and the centre of the first tile. A pin with none of them stays at
  // x 0 and layer 0.
  ROUTERPIN *r = router_pin(pin);
  RouterGpin *g = rpin(pin);
  *x = 0, *layer = 0;
  if (r && r->vpin) {
    const VIRTUALPIN *v = r->vpin;
    *x = v->tile ? (v->tile->rect.x1 + v->tile->rect.x2) / 2 : v->x;
    *layer = v->layer;
  } else if (r) {
    *x = r->x, *layer = r->layer;
  } else if (g->ntiles >= 1 && g->tiles[1].data) {
    *x = (g->tiles[1].rect.x1 + g->tiles[1].rect.x2) / 2;
    *layer = g->tiles[1].data->layer;
  }
}

bool tile_marked(const RouterGpin *g, int j) {
  // Tiles count from 1 but bits from 0, with 32 bits to a word. Tile 33 is therefore bit 0 of word
  // 1. Without a bit array no tile is marked.
  return g->cover_bits && (g->cover_bits[(j - 1) / 32] & (1u << ((j - 1) % 32)));
}

// The pin's tiles that get access openings.
std::vector<const PinTile *> qualifying_tiles(YGPIN *pin, const ChannelCommand &c) {
  std::vector<const PinTile *> tiles;
  RouterGpin *g = rpin(pin);
  for (int j = 1; j <= g->ntiles; j++) {
    const PinTile &t = g->tiles[j];
    if (!t.data) continue;
    bool marked = tile_marked(g, j);
    // With -prerouter the marked tiles are the ones kept. Otherwise marked tiles are dropped,
    // unless VMODE_COVER_PINS_OUT is set.
    if (c.prerouter ? !marked : marked && !(vmodeG & VMODE_COVER_PINS_OUT)) continue;
    int l = t.data->layer;
    if (l >= 1 && static_cast<size_t>(l) < c.ignored.size() && c.ignored[static_cast<size_t>(l)]) continue;
    if (l > T()->nrouting) {
      Ymessage_print(YMSG_ERROR, kRoutine, "Unexpected layer.\n");
      continue;
    }
    if (c.strict && !vgraph_layer(l)) continue;
    // The pointers lead into the pin's own tile array, so that array must not be rebuilt while
    // form_channel still uses the list.
    tiles.push_back(&t);
  }
  return tiles;
}

// The signal pins of cell instances that the channel must reach.
struct AccessPin {
  YGPIN *pin;
  double x;
  int layer;
  std::vector<const PinTile *> tiles;
};

// A negative layer is read as 0, and element 0 exists in the vectors used here. The upper end is
// not tested, so callers pass layers up to nrouting.
double &at(std::vector<double> &v, int layer) { return v[static_cast<size_t>(std::max(layer, 0))]; }

// Every area of a layer of the store as virtual keepouts.
void store_keepouts(YGEOMETRY *store, int layer) {
  YRECT window = {-kPlane, -kPlane, kPlane, kPlane};
  for (YGEOM_OBJ *o = Ygeometry_enum_area(store, layer, &window, 1); o; o = Ygeometry_enum_area(store, layer, &window, 0)) {
    if (o->nrects < 1) continue;
    // An outline drawn round a hole would close it: such areas go in by rectangles.
    double polygon = 0, rects = 0;
    // The cross products of successive corners add up to twice the signed area, with the last
    // corner joined to the first. Corners count from 1, while the rects array counts from 0.
    for (int i = 1; i <= o->n; i++) {
      int j = i == o->n ? 1 : i + 1;
      polygon += o->x[i] * o->y[j] - o->x[j] * o->y[i];
    }
    for (int i = 0; i < o->nrects; i++)
      rects += (o->rects[i].x2 - o->rects[i].x1) * (o->rects[i].y2 - o->rects[i].y1);
    // Half the sum must match the total of the rectangles. A 10 by 10 square gives 200 / 2 = 100,
    // equal to its rectangles, and goes in as a polygon. With a 4 by 4 hole the rectangles make
    // 84, so the area goes in piece by piece. The tolerance grows with the area.
    if (o->n < kPolygonPoints && std::fabs(std::fabs(polygon) / 2 - rects) <= 1e-6 * std::max(rects, 1.0)) {
      virtual_entry(o->x, o->y, o->n, layer, KEEPIN_KEEPOUT);
      continue;
    }
    for (int i = 0; i < o->nrects; i++)
      virtual_rect(o->rects[i].x1, o->rects[i].y1, o->rects[i].x2, o->rects[i].y2, layer, KEEPIN_KEEPOUT);
  }
}

// The pin ports of the cell instances are never fenced off.
void erase_cell_pin_ports(YGEOMETRY *store) {
  // One buffer serves all ports. It is emptied before each port, since rectangles left from the
  // last one would be erased again, and freed at the end.
  ICRECTS *buffer = ICrects_init(16, nullptr);
  for (void *d = Yrbtree_enumerate(inst_treeG, 1); d; d = Yrbtree_enumerate(inst_treeG, 0)) {
    auto *inst = static_cast<YINST *>(d);
    if (!cell_instance(inst)) continue;
    for (YMPIN *mpin = inst->model->pins; mpin; mpin = mpin->next) {
      if ((mpin->type & 0xf) > 4) continue;
      for (YPORT *port = mpin->ports; port; port = port->next) {
        ICrects_empty(buffer);
        ICrects_port(buffer, port, inst->x, inst->y, inst->orient, 1);
        for (int i = 1; i <= buffer->count; i++) {
          ICRECT *r = buffer->rects[i];
          if (r->layer < 1 || r->layer > Yreadpar_numlayers()) continue;
          // Port rectangles carry layer ids, the store is indexed by router layer. The id is
          // checked before the lookup and the index after it, so shapes off the routing layers are
          // passed over.
          int l = T()->layer_index[r->layer];
          if (l < 1 || l > T()->nrouting) continue;
          // Ygeometry_layer selects the layer that the next rectangle or erase call works on, so
          // it must come first.
          Ygeometry_layer(store, l);
          Ygeometry_erase_rect(store, r->x1, r->y1, r->x2, r->y2);
        }
      }
    }
  }
  ICrects_free(buffer);
}

int add_cut_layer_line_keepouts(double y, double x1, double x2) {
  int added = 0;
  // Cut layers are numbered after the routing layers, from nrouting + 1 to nlayers.
  for (int cut = T()->nrouting + 1; cut <= T()->nlayers; cut++) {
    double s = cut_self_spacing(cut);
    if (s <= 0) continue;
    // The keepout reaches one self spacing above and below the line: with y = 1000 and a spacing
    // of 80 it covers 920 to 1080. It is added without going through virtual_entry, so it is not
    // marked virtual here.
    double x[3] = {0, x1, x2}, ys[3] = {0, y - s, y + s};
    if (keepin_add(x, ys, 2, cut, KEEPIN_KEEPOUT, kRoutine)) added = 1;
  }
  return added;
}

// The channel's boundaries, openings and virtual keepouts (the command's
// words read); 0.
int form_channel(int argc, const char *argv[], const ChannelCommand &c) {
  // Works in stages that build on each other: boundary heights per layer, the fence, the channel
  // area with its pin openings, and last the rows minus that area as keepouts. The openings
  // compare pins with the boundaries, so these must be complete first.
  RouterTech *t = T();
  const int n = t->nrouting;
  virtual_botG.resize(static_cast<size_t>(n) + 1, 0.0);
  virtual_topG.resize(static_cast<size_t>(n) + 1, 0.0);
  YRECT B, Tr;
  bot_row_position(&B.x1, &B.y1, &B.x2, &B.y2);
  top_row_position(&Tr.x1, &Tr.y1, &Tr.x2, &Tr.y2);
  const double xl = std::min(B.x1, Tr.x1) - t->pitch[1], xr = std::max(B.x2, Tr.x2) + t->pitch[1];
  B.x1 = xl, B.x2 = xr;
  std::vector<double> bot_centre(static_cast<size_t>(n) + 1, 0.0), top_centre(static_cast<size_t>(n) + 1, 0.0);
  int line_keepouts = 0;
  // The offset is added for both edges, so a positive one moves the top and the bottom boundary up
  // alike.
  auto offset = [&](const Edge &e, int l) { return e.in_tracks ? e.tracks * t->pitch[l] : e.offset; };

  if (c.bottom.mode == kCenterMode) {
    bot_row_position(&B.x1, &B.y1, &B.x2, &B.y2);
    double e = (B.y1 + B.y2) / 2;
    line_keepouts |= add_cut_layer_line_keepouts(e, B.x1, B.x2);
    for (int l = 1; l <= n; l++) {
      // The boundary stands off the centre line by a spacing and a via's reach, then moves by the
      // offset. With centre 1000, spacing 100, reach 50, pitch 200 and "center+1t" it is 1000 +
      // 100 + 50 + 200 = 1350. The top boundary subtracts the first two instead.
      at(virtual_botG, l) = e + common_spacing(l, 0, 0x20) + max_via_w2(l, 1, 2) + offset(c.bottom, l);
      at(bot_centre, l) = e;
    }
  } else {
    double e = c.bottom.y;
    if (c.bottom.mode == kPinMode) {
      // Starts above any real coordinate so that the first bottom-row pin replaces it; the top
      // edge starts at -kPlane for the same reason.
      e = kPlane;
      for (int i = 1; i <= numpinsG; i++) {
        YGPIN *p = garrayG[i];
        if (!cell_instance(p->inst) || (rpin(p)->rflags1 & RPIN_TOP)) continue;
        YRECT box;
        find_gpin_boundary(p, &box);
        // The traditional form takes the pin edge that faces the channel, the other form the far
        // edge. The minimum then gives one height for all layers.
        e = std::min(e, traditionalG ? box.y2 : box.y1);
      }
    }
    for (int l = 1; l <= n; l++) at(virtual_botG, l) = e;
  }
  if (c.top.mode == kCenterMode) {
    top_row_position(&Tr.x1, &Tr.y1, &Tr.x2, &Tr.y2);
    double e = (Tr.y1 + Tr.y2) / 2;
    line_keepouts |= add_cut_layer_line_keepouts(e, Tr.x1, Tr.x2);
    for (int l = 1; l <= n; l++) {
      at(virtual_topG, l) = e - (common_spacing(l, 0, 0x20) + max_via_w2(l, 1, 2)) + offset(c.top, l);
      at(top_centre, l) = e;
    }
  } else {
    double e = c.top.y;
    if (c.top.mode == kPinMode) {
      e = -kPlane;
      for (int i = 1; i <= numpinsG; i++) {
        YGPIN *p = garrayG[i];
        if (!cell_instance(p->inst) || !(rpin(p)->rflags1 & RPIN_TOP)) continue;
        YRECT box;
        find_gpin_boundary(p, &box);
        e = std::max(e, traditionalG ? box.y1 : box.y2);
      }
    }
    for (int l = 1; l <= n; l++) at(virtual_topG, l) = e;
  }

  const bool macros = macro_with_pins();
  // Without macro pins the fence runs from the bottom row's lower edge to the top row's upper
  // edge. With them it would shut the macros out, so a wider one is made from the design's
  // boundary further down.
  if (!macros)
    for (int l = 1; l <= n; l++) {
      double x[5] = {0, xl, xl, xr, xr}, y[5] = {0, B.y1, Tr.y2, Tr.y2, B.y1};
      virtual_entry(x, y, 4, l, KEEPIN_FENCE);
    }
  // U and V start as the same channel area. The openings are added to U alone, and V stays plain
  // for the layers above those the pins are reached on.
  YGEOMETRY *U = Ygeometry_start(nullptr, n, 0), *V = Ygeometry_start(nullptr, n, 0);
  for (int l = 1; l <= n; l++)
    for (YGEOMETRY *s : {U, V}) {
      Ygeometry_layer(s, l);
      Ygeometry_rect(s, xl, at(virtual_botG, l), xr, at(virtual_topG, l));
    }
  double F = 0;
  for (int i = 1; i <= t->nvertical; i++) {
    int g = t->vertical_layers[i];
    // F is half the width of a prerouter opening: the largest via reach or half wire width over
    // the vertical layers, so that whichever of these is used fits.
    F = std::max({F, max_via_w2(g, 1, 1), t->half_width[g]});
  }

  std::vector<AccessPin> access;
  int G = 0;
  for (int i = 1; i <= numpinsG; i++) {
    YGPIN *p = garrayG[i];
    // Supply pins and pins of macros get no openings.
    if (supply_pin(p) || !cell_instance(p->inst)) continue;
    AccessPin a{p, 0, 0, qualifying_tiles(p, c)};
    pin_column_and_layer(p, &a.x, &a.layer);
    // G gathers the highest layer on which a pin or one of its tiles lies. It decides how many
    // layers get openings.
    G = std::max(G, a.layer);
    for (const PinTile *tile : a.tiles) G = std::max(G, static_cast<int>(tile->data->layer));
    access.push_back(std::move(a));
  }
  // One layer above the highest pin layer gets openings too, if there is one. Pins up to layer 2
  // of 5 give G = 3. G = 0, with no pin layer found, stays 0, and then no layer gets openings.
  if (G != 0 && G < n) G++;
  G = std::min(G, n);

  auto opening = [&](int l, double x1, double y1, double x2, double y2) {
    // An opening without height is dropped, which happens when the pin does not reach beyond the
    // boundary on that layer.
    if (y2 <= y1) return;
    Ygeometry_layer(U, l);
    Ygeometry_rect(U, x1, y1, x2, y2);
  };
  for (const AccessPin &a : access) {
    bool top = rpin(a.pin)->rflags1 & RPIN_TOP;
    if (c.prerouter) {
      YRECT box;
      find_gpin_boundary(a.pin, &box);
      double v = top ? (traditionalG ? box.y1 : box.y2) : (traditionalG ? box.y2 : box.y1);
      for (int l = 1; l <= G; l++) {
        // The opening runs from the pin's edge to the boundary, F to either side of the pin's x,
        // on the layers 1 to G.
        if (!top && v < at(virtual_botG, a.layer)) opening(l, a.x - F, v, a.x + F, at(virtual_botG, l));
        if (top && v > at(virtual_topG, a.layer)) opening(l, a.x - F, at(virtual_topG, l), a.x + F, v);
      }
    }
    for (const PinTile *tile : a.tiles) {
      const YRECT &r = tile->rect;
      int tl = tile->data->layer;
      double X = max_via_w2(tl, 1, 1), Y = max_via_w2(tl, 1, 2), cx = (r.x1 + r.x2) / 2;
      // The opening is as wide as the tile, or as the via centred on it where that is wider. A
      // tile from 100 to 120 with X = 30 gives 80 to 140.
      double lo = std::min(r.x1, cx - X), hi = std::max(r.x2, cx + X);
      if (!top && r.y1 < at(virtual_botG, tl)) {
        double ys = r.y1 - Y;
        for (int l = 1; l <= G; l++) {
          if (ys >= at(virtual_botG, l)) continue;
          // In strict mode with a centre boundary the opening goes at most one via reach past the
          // row's centre, even if the pin lies deeper in the row.
          double from = c.strict && c.bottom.mode == kCenterMode ? std::max(ys, at(bot_centre, l) - Y) : ys;
          opening(l, lo, from, hi, at(virtual_botG, l));
        }
      }
      if (top && r.y2 > at(virtual_topG, a.layer)) {
        double ye = r.y2 + Y;
        for (int l = 1; l <= G; l++) {
          if (ye <= at(virtual_topG, l)) continue;
          double to = c.strict && c.top.mode == kCenterMode ? std::min(ye, at(top_centre, l) + Y) : ye;
          opening(l, lo, at(virtual_topG, l), hi, to);
        }
      }
    }
  }

  YGEOMETRY *H = Ygeometry_start(nullptr, n, 0);
  const double lower = c.classical ? t->pitch[1] : 0;
  for (int l = 1; l <= n; l++) {
    Ygeometry_layer(H, l);
    Ygeometry_rect(H, B.x1, B.y1 - lower, B.x2, B.y2);
    Ygeometry_rect(H, Tr.x1, Tr.y1, Tr.x2, Tr.y2 + lower);
    // U holds the channel and the openings, so erasing it from the two row boxes leaves what has
    // to be fenced off.
    for (YGEOM_OBJ *o = Ygeometry_objects(U, l, 1); o; o = Ygeometry_objects(U, l, 0))
      for (int i = 0; i < o->nrects; i++) Ygeometry_erase_rect2(H, &o->rects[i]);
  }
  // Must follow the row boxes and come before store_keepouts, or the ports would already be part
  // of the keepouts that were added.
  erase_cell_pin_ports(H);
  for (int l = 1; l <= G; l++) store_keepouts(H, l);
  YGEOMETRY *K = Ygeometry_start(nullptr, n, 0);
  // Above G the rows are blocked without openings. These areas come from V and go into a store of
  // their own.
  for (int l = G + 1; l <= n; l++) {
    Ygeometry_layer(K, l);
    Ygeometry_rect(K, B.x1, B.y1, B.x2, B.y2);
    Ygeometry_rect(K, Tr.x1, Tr.y1, Tr.x2, Tr.y2);
    for (YGEOM_OBJ *o = Ygeometry_objects(V, l, 1); o; o = Ygeometry_objects(V, l, 0))
      for (int i = 0; i < o->nrects; i++) Ygeometry_erase_rect2(K, &o->rects[i]);
    store_keepouts(K, l);
  }
  // The keepin list has been filled from the stores by now and the four are not used again.
  for (YGEOMETRY *s : {U, V, H, K}) Ygeometry_free(s);

  double boundary[4];
  // The boundary array holds the x range in its first two elements and the y range in the last
  // two, as the lines below use it.
  if (macros && compute_boundary(1, 1, 0, boundary)) {
    const double d = std::trunc(10 * t->max_pitch), cx = (boundary[0] + boundary[1]) / 2;
    auto e = [](double v) { return Yscale_remove_epsilon(v); };
    for (int l = 1; l <= n; l++) {
      virtual_rect(e(cx - d), e(boundary[2] - d), e(cx + d), e(B.y1), l, KEEPIN_KEEPOUT);
      virtual_rect(e(cx - d), e(Tr.y2), e(cx + d), e(boundary[3] + d), l, KEEPIN_KEEPOUT);
      double x[5] = {0, e(boundary[0]), e(boundary[0]), e(boundary[1]), e(boundary[1])};
      double y[5] = {0, e(boundary[2] - d), e(boundary[3] + d), e(boundary[3] + d), e(boundary[2] - d)};
      virtual_entry(x, y, 4, l, KEEPIN_FENCE);
    }
  }
  if (!vpins_assigned()) {
    // The whole command is kept as words and not as the parsed options, since "pin" reads
    // differently once the pins are assigned.
    if (!replayingS) save_channel_command(argc, argv);
  } else if (line_keepouts) {
    add_keepins();
  }
  return 0;
}

// Applies one database operation to the entries marked virtual and passes over the others, whose
// state must not change with the channel.
void virtual_keepins_op(int op) {
  for (KEEPIN *k = keepinsG; k; k = k->next)
    if (k->is_virtual) virtual_keepin_database(k, op);
}

// Why a design has no channel to confine to, or null.
const char *no_channel_reason() {
  if (!(rmodeG & RMODE_VIRTUAL_CHANNEL)) return "the design is not a virtual channel design (no region_type virtual_channel)";
  if (!top_row_instG || !bot_row_instG || top_row_instG == bot_row_instG)
    return "the design has no top and bottom row instance";
  return nullptr;
}

}  // namespace

void save_channel_command(int argc, const char *argv[]) {
  // The old words are cleared before the new ones are copied, so argv must not point into savedS.
  // The replay keeps to this by moving the words out first.
  free_saved_channel_command();
  savedS.assign(argv, argv + argc);
}

void free_saved_channel_command() { savedS.clear(); }

void replay_channel_command(int force) {
  if (savedS.empty() || !(vpins_assigned() || force)) return;
  // The entries leave the database before they are freed, because the removal walks the list that
  // holds them.
  remove_virtual_keepins();
  free_virtual_keepins();
  std::vector<std::string> words;
  // Swapping empties savedS, so add_virtual_keepins no longer sees a waiting command after the
  // replay. The local words keep the strings of argv alive during the call.
  words.swap(savedS);
  std::vector<const char *> argv;
  for (const std::string &w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  replayingS = true;
  virtual_func(nullptr, nullptr, static_cast<int>(words.size()), argv.data());
  replayingS = false;
}

void add_virtual_keepins(int force) {
  replay_channel_command(force);
  // Keepins made before the pins were known fence the pins off: they wait
  // for the replay that replaces them.
  if (!savedS.empty()) return;
  virtual_keepins_op(KEEPIN_OP_ADD);
}

void channel_pins_assigned() {
  // Without a waiting command the keepins already fit the assigned pins, and adding them again
  // would repeat the work.
  if (!savedS.empty()) add_virtual_keepins(0);
}

void remove_virtual_keepins() { virtual_keepins_op(KEEPIN_OP_REMOVE); }

void virtual_keepin_contours() { virtual_keepins_op(KEEPIN_OP_CONTOURS); }

void add_diffnet_cut_layer_keepouts() {
  double x1, y1, x2, y2;
  if (!top_row_position(&x1, &y1, &x2, &y2)) return;
  if (add_cut_layer_line_keepouts((y1 + y2) / 2, x1, x2)) add_keepins();
}

void mark_via_keepout_layers() {
  RouterTech *t = T();
  // Looks for keepins on cut layers, numbered above nrouting, and sets the flags for them. Flags
  // set earlier are not cleared here.
  for (KEEPIN *k = keepinsG; k; k = k->next) {
    if (k->layer <= t->nrouting || k->layer > t->nlayers) continue;
    t->cut_has_keepouts[k->layer] = 1;
    t->cut_keepouts_known = 1;
  }
}

int virtual_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) {
    usage();
    return 1;
  }
  // Three letters are enough for either word, so "upd" and "delete" both work.
  const bool update = strncmp(argv[1], "upd", 3) == 0, remove = strncmp(argv[1], "del", 3) == 0;
  if (update || remove) {
    if (argc > 2) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown option to the %s update command.\n", kRoutine);
      return 1;
    }
    // The pins are assigned first, because the replay in add_virtual_keepins measures the
    // boundaries from them.
    virtual_pin_assignment(nullptr);
    if (remove) {
      remove_virtual_keepins();
      virtual_keepin_contours();
      return 0;
    }
    add_virtual_keepins(1);
    virtual_keepin_contours();
    mark_via_keepout_layers();
    double boundary[4];
    // SApadringG keeps its old four values when the boundary cannot be computed.
    if (compute_boundary(1, 1, 1, boundary)) std::copy(boundary, boundary + 4, SApadringG);
    return 0;
  }
  // The shortest full command has five words: the name, -top and -bottom, each with its value.
  if (argc < 5) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong number of arguments %s command.\n", kRoutine);
    return 1;
  }
  ChannelCommand c;
  if (read_options(interp, argc, argv, &c)) return 1;
  // Row boxes that are not there would fence the whole design off.
  if (const char *why = no_channel_reason()) {
    Ymessage_print2(YMSG_WARNING, kRoutine, "No virtual channel formed: %s.\n", why);
    return 0;
  }
  return form_channel(argc, argv, c);
}
