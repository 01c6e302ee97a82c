// Instances into the real planes: pin tiles of the connected pins, tiles of
// the unused model pins, keepouts as obstacles, wires and keepins, and the
// spacing check of the input pins against what is already drawn.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "channel.h"
#include "def.h"
#include "input.h"
#include "pins.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ybuster.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include <vector>

// Turns placed instances into tiles of the layer planes and into tile records on their pins.
// add_insts_to_database announces the total extent, then draws one instance after another:
// keepouts first, then unused model pins, then bound pins, whose shapes go through
// create_pin_tiles and add_rect_to_db. Bound pins keep their tiles in 1-based arrays, from which a
// later call with existing set redraws them without going back to the ports. build_unused_pin_tree
// has to run before drawing, since a missing tree means that no pin is unused. This count of
// spacing violations is shared by the instances and stops the checks at 100.
int dsn_violationsG = 0;

namespace {

constexpr double kTol = 0.00001;
RouterTech *T() { return router_tech(); }

bool routing_layer(int index) { return index >= 1 && index <= T()->nrouting; }
bool above_routing(int index) { return index > T()->nrouting; }
int layer_type(int index) { return index >= 1 && index <= T()->nlayers ? T()->layer_type[index] : 0; }
int index_of(int id) { return id >= 1 && id <= T()->nlayers ? T()->layer_index[id] : 0; }
bool standard_type(const YINST *inst) { return base_model_type(inst->model) <= 0x40; }

// Tile flags of a pin shape (the same for the tile and its record).
int pin_flags(YINST *inst, YGPIN *pin, YPORT *port, int index) {
  int flags;
  if (port->flags & YPORT_INSULATOR) {
    flags = TD_INSULATOR;
  } else {
    flags = TD_PIN;
    if ((pin->mpin->type & 0xf) == YPIN_FEED) flags |= TD_FEED;
  }
  if (port->flags & YPORT_GENERATE) flags |= TD_CORRECTED;
  int type = base_model_type(inst->model);
  if (type > 0x40 && !(inst->model->type & YMODEL_COREMACRO)) flags |= TD_NONCORECELL;
  if (above_routing(index)) flags |= TD_VIA;
  return flags;
}

// The rectangles of a port placed on its instance (layer ids), appended.
ICRECTS *shape_buffer() {
  // One buffer serves all callers and is emptied on each call, so its rectangles last only until
  // the next call. Code run inside a loop over them must not ask for the buffer again.
  static ICRECTS *buffer = ICrects_init(16, nullptr);
  ICrects_empty(buffer);
  return buffer;
}

// Identifies a reported violation. net1 is the smaller net number and r1 the rectangle of that
// net, so the pair has one form whichever side was being checked.
struct DsnKey {
  int net1, net2;
  YRECT r1, r2;
};

int cmp_double(double a, double b) { return std::fabs(a - b) < kTol ? 0 : (a < b ? -1 : 1); }

int dsn_key_cmp(const void *a, const void *b) {
  auto *x = static_cast<const DsnKey *>(a), *y = static_cast<const DsnKey *>(b);
  if (x->net1 != y->net1) return x->net1 < y->net1 ? -1 : 1;
  if (x->net2 != y->net2) return x->net2 < y->net2 ? -1 : 1;
  if (int c = cmp_double(x->r1.x1, y->r1.x1)) return c;
  return cmp_double(x->r2.x1, y->r2.x1);
}

void free_key(void *key) { Ymalloc_free(key); }

const char *out(char *buffer, double v) { return Yscale_out_string(buffer, v, 0); }

// A rectangle of model coordinates placed on the instance.
void place_rect(const YINST *inst, YRECT *r) {
  // The orientation acts about the model's origin, so it has to come before the shift to the
  // instance's position.
  Ytranslatef2(&r->x1, &r->y1, &r->x2, &r->y2, inst->orient);
  r->x1 += inst->x, r->x2 += inst->x;
  r->y1 += inst->y, r->y2 += inst->y;
}

SavedTile *save_tiles() { return save_tileG; }

}  // namespace

void inst_point(const YINST *inst, double px, double py, double *x, double *y) {
  double tx, ty;
  Ytrans_point(px, py, inst->orient, &tx, &ty);
  *x = inst->x + tx + (Ytrans_xflagG ? 1 : 0);
  *y = inst->y + ty + (Ytrans_yflagG ? 1 : 0);
}

// Stores a rectangle in slot count + 1 and returns the new count; slot 0 stays unused. With 64
// slots, a count of 62 fills slot 63, while a count of 63 first doubles the array to 128. Growing
// may move it, so no pointer into it may be kept across calls.
int add_to_save_tiles(YRECT *rect, TILEDATA *data, int count) {
  if (count + 1 >= save_tile_allocG) {
    int size = save_tile_allocG > 0 ? 2 * save_tile_allocG : 64;
    save_tileG = static_cast<SavedTile *>(Ymalloc_realloc(save_tileG, size * static_cast<long>(sizeof(SavedTile))));
    save_tile_allocG = size;
  }
  save_tiles()[count + 1] = {*rect, data};
  return count + 1;
}

YRBTREE *dsn_report_tree() { return Yrbtree_init(dsn_key_cmp); }
void free_dsn_report_tree(YRBTREE *tree) { Yrbtree_free(tree, free_key); }

// Counts and prints the tiles of other nets that lie too close to the rectangle. With a tree, a
// pair already reported is neither printed nor counted again; a null tree turns that filter off.
int check_dsn_rule(YRBTREE *tree, YRECT *rect, int index, int net) {
  if (!routing_layer(index)) return 0;
  // Taking eps off the spacing lets shapes that sit exactly at the required distance pass.
  double s = common_spacing(index, net, 0) - T()->eps;
  YRECT area{rect->x1 - s, rect->y1 - s, rect->x2 + s, rect->y2 + s};
  bool vchannel = (rmodeG & RMODE_VIRTUAL_CHANNEL) != 0;
  bool below = rect->y1 <= cut_lineG && rect->y2 <= cut_lineG;
  YTILEPLANE *plane = rtilesG[index];
  int found = 0;
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    if (!d || !d->net || d->net == net || (d->flags & TD_OBS)) continue;
    YRECT o;
    Ytile_rect_orient(plane, t, &o);
    // In virtual channel mode, shapes on opposite sides of the cut line are not compared; a shape
    // counts as below only when both its edges are at or under the line.
    if (vchannel && ((o.y1 <= cut_lineG && o.y2 <= cut_lineG) != below)) continue;
    // Gap between the facing edges, negative where the shapes overlap in x: with rect at 0..4 and
    // the tile at 7..9 this is 7 - 4 = 3.
    double dx = std::max(rect->x1, o.x1) - std::min(rect->x2, o.x2);
    double dy = std::max(rect->y1, o.y1) - std::min(rect->y2, o.y2);
    // The search area has square corners, so diagonal neighbours need the true corner distance.
    // With s = 9, dx = 6 and dy = 8, 81 <= 100 holds and the tile is far enough away, though both
    // gaps are below 9.
    if (dx > 0 && dy > 0 && s * s <= dx * dx + dy * dy) continue;
    if ((d->flags & TD_PIN) && !(emodeG & EMODE_REPORT_PIN_ERRORS)) continue;
    if ((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(d->net, net)) continue;
    if (tree) {
      DsnKey key = net < d->net ? DsnKey{net, d->net, *rect, o} : DsnKey{d->net, net, o, *rect};
      if (Yrbtree_search(tree, &key)) continue;
      auto *copy = static_cast<DsnKey *>(Ymalloc_malloc(sizeof(DsnKey)));
      *copy = key;
      Yrbtree_insert(tree, copy);
    }
    char b[8][64];
    Ymessage_print(YMSG_ERROR, "check_dsn_rule", "Design rule violation in input data\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "  Nets:%s (%d) and %s (%d) are too close @ (%s,%s) on layer:%s\n",
                    full_netname(net), net, full_netname(d->net), d->net, out(b[0], (rect->x1 + rect->x2) / 2),
                    out(b[1], (rect->y1 + rect->y2) / 2), router_layer_name(index));
    Ymessage_print2(YMSG_ERROR, nullptr, "    tile1:(%s,%s) (%s %s) net:%d\n", out(b[0], rect->x1), out(b[1], rect->y1),
                    out(b[2], rect->x2), out(b[3], rect->y2), net);
    Ymessage_print2(YMSG_ERROR, nullptr, "    tile2:(%s,%s) (%s %s) net:%d\n", out(b[0], o.x1), out(b[1], o.y1),
                    out(b[2], o.x2), out(b[3], o.y2), d->net);
    Ymessage_print2(YMSG_ERROR, nullptr, "    xdist:%s ydist:%s required spacing:%s\n", out(b[0], dx), out(b[1], dy),
                    out(b[2], s));
    found++;
  }
  return found;
}

// Appends a tile record to the pin. The array may move as it grows, so the returned pointer holds
// only until the next record is added to the same pin.
PinTile *add_pin_tile(YGPIN *gpin, YPORT *port, YRECT *rect, int index) {
  RouterGpin *p = rpin(gpin);
  int n = p->ntiles + 1;
  p->tiles = static_cast<PinTile *>(Ymalloc_realloc(p->tiles, (n + 1) * static_cast<long>(sizeof(PinTile))));
  // A new word of cover bits is needed at tiles 1, 33, 65 and so on; it starts at zero, so a tile
  // is not marked as cover until add_rect_to_db sets its bit.
  if ((n - 1) % 32 == 0) {
    int words = (n - 1) / 32 + 1;
    p->cover_bits = static_cast<unsigned *>(Ymalloc_realloc(p->cover_bits, words * static_cast<long>(sizeof(unsigned))));
    p->cover_bits[words - 1] = 0;
  }
  p->ntiles = n;
  p->ntiles2++;
  p->tiles[n] = {*rect, tiledata(pin_flags(gpin->inst, gpin, port, index), index, gpin->net)};
  return &p->tiles[n];
}

void add_rect_to_db(YINST *inst, YGPIN *pin, YPORT *port, YRECT *in, int id, int planes, YRBTREE *tree, int top,
                    int derive) {
  if (id < 1) {
    Ymessage_print2(YMSG_ERROR, "add_rect_to_db", "Instance:%s pin:%s port:%s is on an invalid layer.\n", inst->name,
                    pin->mpin->name, port->name ? port->name : "");
    return;
  }
  YRECT rect = *in;
  if (remove_rect_epsilon(&rect)) return;
  int index = index_of(id);
  if (index < 1) {
    Ymessage_print2(YMSG_ERROR, "add_rect_to_db", "Instance:%s pin:%s port:%s is on an invalid layer.\n", inst->name,
                    pin->mpin->name, port->name ? port->name : "");
    return;
  }
  if (standard_type(inst)) update_layer_extent(&rect, index, top);
  // The check is left out for switchboxes and pad placement, and once 100 violations have been
  // counted, which bounds the output on bad input.
  if (!(rmodeG & RMODE_SWITCHBOX) && !(umodeG & UMODE_PAD_PLACEMENT) && dsn_violationsG <= 99)
    dsn_violationsG += check_dsn_rule(tree, &rect, index, pin->net);
  if (above_routing(index) && !(layer_type(index) & 0x20)) return;
  RouterGpin *p = rpin(pin);
  PinTile *record = add_pin_tile(pin, port, &rect, index);
  if (port->cover) {
    // Tile n uses bit (n - 1) % 32 of word (n - 1) / 32, so tile 33 is bit 0 of word 1. The mark
    // is set even when cover pins are not output, because the redraw from records consults it.
    p->cover_bits[(p->ntiles - 1) / 32] |= 1u << ((p->ntiles - 1) % 32);
    if (!output_cover_pins(-1)) return;
  }
  int flags = record->data->flags;
  if ((port->flags & YPORT_INSULATOR) && pin->net >= 1 && pin->net <= numnetsG)
    rnet(pin->net)->kind = static_cast<unsigned char>((rnet(pin->net)->kind & 0x0f) | 0x10);
  if (!tile_create_get(planes, index, &rect, pin->net, flags))
    Ymessage_print2(YMSG_ERROR, "add_rect_to_db", "Trouble adding tile for instance:%s pin:%s port:%s net:%d layer:%d\n",
                    inst->name, pin->mpin->name, port->name ? port->name : "", pin->net, index);
  if (derive && T()->interlayer_rules) add_derived_keepouts(&rect, index, inst, 1);
}

namespace {

// True when every real tile of the layer under the via rectangle, placed at
// (x, y), carries metal: no space, keepin or obstacle.
bool metal_under(int layer, const ViaRectangle &v, double x, double y) {
  YTILEPLANE *plane = rtilesG[layer];
  YRECT area{x + v.x1, y + v.y1, x + v.x2, y + v.y2};
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    if (!d || (d->flags & (TD_KEEPIN | TD_OBS))) return false;
  }
  return true;
}

}  // namespace

// Gives a pin's cut tiles the ordinal of the via they match. The first via with a cut of the same
// size and metal under its lower and upper rectangles is taken, so the pin's tiles must already be
// in the planes; if none fits, the tile stays as it was.
void match_cut_vias(YGPIN *gpin) {
  RouterGpin *p = rpin(gpin);
  for (int i = 1; i <= p->ntiles2; i++) {
    PinTile &record = p->tiles[i];
    int cut = record.data ? record.data->layer : 0;
    if (!above_routing(cut) || !(record.data->flags & TD_VIA) || T()->cut_via_count[cut] < 2) continue;
    const YRECT &r = record.rect;
    double x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
    for (int k = 1; k <= T()->cut_via_count[cut]; k++) {
      RouterVia *via = T()->cut_vias[cut][k];
      const ViaRectangle &c = via->cut_rect;
      if (std::fabs((c.x2 - c.x1) - (r.x2 - r.x1)) >= kTol || std::fabs((c.y2 - c.y1) - (r.y2 - r.y1)) >= kTol)
        continue;
      // An ordinal of 0 would leave the flags at plain TD_VIA, so such a via adds nothing.
      if (via->ordinal == 0 || !metal_under(via->lower, via->lower_rect, x, y) ||
          !metal_under(via->upper, via->upper_rect, x, y))
        continue;
      YRECT rect = r;
      // The record takes over the data of the new tile, so a later redraw from the records keeps
      // the via's ordinal.
      if (YTILE *t = tile_create_get(PLANE_REAL, cut, &rect, gpin->net, (TD_VIA + via->ordinal) | TD_PIN))
        record.data = static_cast<TILEDATA *>(t->data);
      break;
    }
  }
}

// Rebuilds the pin's tile records from its ports and draws them. Old records are released first,
// but tiles already in the planes are not removed here.
void create_pin_tiles(int planes, YINST *inst, YGPIN *gpin, YRBTREE *tree, int derive) {
  RouterGpin *p = rpin(gpin);
  if (p->tiles) Ymalloc_free(p->tiles);
  if (p->cover_bits) Ymalloc_free(p->cover_bits);
  p->tiles = nullptr, p->cover_bits = nullptr;
  p->ntiles = p->ntiles2 = 0;
  int top = inst == top_row_instG;
  double x = inst->x, y = inst->y;
  // Over-the-cell pins do not take their place from the instance: gr_end_obj sets this flag on
  // them and stores their centre in otc_posG. If the lookup fails, the instance's position is used
  // after the error.
  if (gpin->mpin->flags & 0x40) {
    auto *pos = otc_posG ? static_cast<OtcPosition *>(Yhash_find(otc_posG, gpin)) : nullptr;
    if (pos) {
      x = pos->x, y = pos->y;
    } else {
      Ymessage_print(YMSG_ERROR, "create_pin_tiles", "Couldn't lookup otc pin position.\n");
    }
  }
  for (YPORT *port = gpin->mpin->ports; port; port = port->next) {
    if (port->flags & YPORT_KEEPOUT) continue;
    ICRECTS *b = shape_buffer();
    ICrects_port(b, port, x, y, inst->orient, 1);
    for (int i = 1; i <= b->count; i++) {
      ICRECT *r = b->rects[i];
      YRECT rect{r->x1, r->y1, r->x2, r->y2};
      add_rect_to_db(inst, gpin, port, &rect, r->layer, planes, tree, top, derive);
    }
  }
  // These steps work on the pin's complete tile list, so they wait until the last port is done.
  rearrange_tiles(gpin);
  match_cut_vias(gpin);
  if (!(netarrayG && gpin->net >= 1 && gpin->net <= numnetsG && (netarrayG[gpin->net]->flags & 0x400)))
    p->rflags2 &= static_cast<unsigned char>(~0x10);
  determine_equivalent_tiles(gpin);
}

void create_diffnet_bloat(int planes, int layer, YRECT *rect, int net) {
  if (net || !T()->diffnet_rules) return;
  for (SpacingRule *r = T()->diffnet_rules[layer]; r; r = r->next) {
    if (r->layer != layer || r->other != layer) continue;
    double u = T()->eps, sx = std::floor(r->values[0]) - u, sy = std::floor(r->values[1]) - u;
    YRECT b{rect->x1 - sx, rect->y1 - sy, rect->x2 + sx, rect->y2 + sy};
    tile_create_back(0, planes, layer, &b, 0, TD_OBS, 0);
    return;
  }
}

// Wire keepouts on routing layers go through two passes: first into the wire plane, then, grown by
// their spacing, as obstacles into the planes asked for. A polygon that cannot be cut into
// rectangles ends the work with 0; otherwise the result is 1.
int add_keepouts(int planes, YINST *inst, int draw, int derive) {
  YMODEL *version = inst->model;
  int saved = 0;
  bool standard = standard_type(inst);
  int top = inst == top_row_instG;
  for (YKEEPOUT *k = version->keepouts; k; k = k->next) {
    int P = index_of(k->layer);
    if (P < 1) continue;
    int type = layer_type(P);
    bool cut = above_routing(P);
    auto one = [&](YRECT rect, bool square) {
      if (remove_rect_epsilon(&rect)) return;
      int h = 0;
      if (k->flags & YKEEPOUT_WIRE) {
        if (type & 0x20) h = TD_PIN | TD_VIA;
        if (cut) {
          tile_create(planes, P, &rect, 0, h | TD_OBS);
          if ((vmodeG & VMODE_VIA_OBS_WIRES) && (rmodeG & RMODE_VIRTUAL_CHANNEL))
            create_diffnet_bloat(planes, P, &rect, 0);
        } else if (draw) {
          tile_create(PLANE_WIRES, P, &rect, 0, TD_METAL);
          saved = add_to_save_tiles(&rect, tiledata(h | TD_METAL | (square ? TD_FAT_WIRE : 0), P, 0), saved);
        }
        if (derive && T()->interlayer_rules) add_derived_keepouts(&rect, P, inst, draw);
      } else if (draw) {
        if ((vmodeG & VMODE_VIA_OBS_WIRES) && (type & 0x20)) h = TD_PIN | TD_VIA;
        tile_create(planes, P, &rect, 0, h | TD_OBS);
      }
      if (standard) update_layer_extent(&rect, P, top);
    };
    if (k->flags & YKEEPOUT_POLYGON) {
      char context[512];
      snprintf(context, sizeof context, " (model:%s version:%s keepout on layer:%s) ", version->name,
               version->version_name ? version->version_name : "", router_layer_name(P));
      if (!k->poly || !bust_placed(inst, k->poly->x, k->poly->y, k->poly->count, context,
                                   [&](YRECT r) { one(r, false); }))
        return 0;
    } else if (k->rect) {
      YRECT r = *k->rect;
      place_rect(inst, &r);
      one(r, (k->flags & YKEEPOUT_SQUAREFLUSH) != 0);
    }
  }
  if (draw) {
    // The second pass runs after the whole keepout list, because the spacing is read from the wire
    // plane, where all wires of the instance must already lie.
    for (int i = 1; i <= saved; i++) {
      SavedTile &s = save_tileG[i];
      int layer = s.data->layer;
      if (!routing_layer(layer)) continue;
      double c[2] = {(s.rect.x1 + s.rect.x2) / 2, (s.rect.y1 + s.rect.y2) / 2};
      YTILE *t = Ytile_find(wiresG[layer], c[0], c[1]);
      double sp[4] = {0, 0, 0, 0};
      spacing_table_tp(wiresG[layer], t, nullptr, layer, s.data->net, sp, 0);
      // Each side grows by its own spacing: with sp = {2, 3, 4, 5}, a wire at (10,10)-(20,20)
      // blocks (8,7)-(24,25).
      YRECT r{s.rect.x1 - sp[0], s.rect.y1 - sp[1], s.rect.x2 + sp[2], s.rect.y2 + sp[3]};
      tile_create(planes, layer, &r, s.data->net, (s.data->flags & TD_PIN) | TD_OBS);
    }
  }
  return 1;
}

// An entry for this very instance and pin name wins; failing that, one stored without an instance
// applies. 0 means that there is none.
int global_pin_net(YINST *inst, YMPIN *mpin) {
  if (!SAtime_global_netsG) return 0;
  SAGLOBALNET key{0, nullptr, mpin->name, inst->name};
  auto *g = static_cast<SAGLOBALNET *>(Yrbtree_search(SAtime_global_netsG, &key));
  if (!g) {
    key.inst = nullptr;
    g = static_cast<SAGLOBALNET *>(Yrbtree_search(SAtime_global_netsG, &key));
  }
  return g ? g->net : 0;
}

namespace {

void update_pin_tiles(YGPIN *pin, YRECT *rect, int layer, YINST *, YMPIN *, YPORT *port) {
  if (!pin) {
    Ymessage_print2(YMSG_ERROR, "update_pin_tiles", "Unexpected NULL gpin record\n");
    return;
  }
  add_pin_tile(pin, port, rect, layer);
}

}  // namespace

// Drawing, deriving keepouts and the callback are independent of each other, so gpin_init can use
// the same walk over the shapes to fill records while drawing nothing.
void add_unused_pin_tiles(int planes, YINST *inst, YMPIN *mpin, int draw, int derive, UNUSED_PIN_FUNC callback,
                          YGPIN *pin) {
  if (mpin->type & YPIN_LOGICALPINONLY) return;
  int type = base_model_type(inst->model);
  int x = (type <= 0x40 || (inst->model->type & YMODEL_COREMACRO)) ? 0 : TD_NONCORECELL;
  bool global = Ystructure_net_global_pin(mpin) != 0;
  bool vchannel = (rmodeG & RMODE_VIRTUAL_CHANNEL) != 0;
  int top = inst == top_row_instG;
  for (YPORT *port = mpin->ports; port; port = port->next) {
    if (port->flags & (YPORT_OPTIONAL | YPORT_KEEPOUT)) continue;
    if (port->cover && !output_cover_pins(-1)) continue;
    int f = (port->flags & YPORT_INSULATOR) ? TD_INSULATOR : TD_PIN;
    ICRECTS *b = shape_buffer();
    ICrects_port(b, port, inst->x, inst->y, inst->orient, 1);
    for (int i = 1; i <= b->count; i++) {
      ICRECT *r = b->rects[i];
      YRECT rect{r->x1, r->y1, r->x2, r->y2};
      int I = index_of(r->layer);
      if (I < 1 || remove_rect_epsilon(&rect)) continue;
      if (type <= 0x40) update_layer_extent(&rect, I, top);
      if (above_routing(I) && !(layer_type(I) & 0x20)) continue;
      if (draw) {
        int n = global ? global_pin_net(inst, mpin) : 0;
        if (above_routing(I)) {
          epstile_create(planes, I, &rect, n, f | x | TD_VIA);
          if (vchannel) create_diffnet_bloat(planes, I, &rect, n);
        } else {
          epstile_create(planes, I, &rect, n, f | x);
        }
      }
      if (derive && T()->interlayer_rules) add_derived_keepouts(&rect, I, inst, draw);
      if (callback) callback(pin, &rect, I, inst, mpin, port);
    }
  }
}

// A pin bound while the router runs takes the shapes its model pin had as
// an unused pin as its own pin tiles; nothing is drawn here.
void gpin_init(YGPIN *pin) {
  add_unused_pin_tiles(PLANE_REAL, pin->inst, pin->mpin, 0, 0, update_pin_tiles, pin);
}

void add_unused_mpins(int planes, YINST *inst, int draw, int derive, UNUSED_PIN_FUNC callback, YGPIN *pin) {
  YRBTREE *tree = rinst(inst)->unused_pins;
  if (!tree) return;
  for (void *m = Yrbtree_enumerate(tree, 1); m; m = Yrbtree_enumerate(tree, 0))
    add_unused_pin_tiles(planes, inst, static_cast<YMPIN *>(m), draw, derive, callback, pin);
}

// Blocks the related layers around a shape as the interlayer rules ask. The keepout is stored in
// the model, in model coordinates, and so is shared by all instances of that model; with draw it
// is also drawn for this instance.
void add_derived_keepouts(YRECT *rect, int index, YINST *inst, int draw) {
  if (!T()->interlayer_rules) return;
  for (SpacingRule *rule = T()->interlayer_rules[index]; rule; rule = rule->next) {
    int L = rule->other;
    if (L < 1 || L > T()->nlayers) continue;
    // Placing is undone in reverse: first the shift, then the orientation. With the instance at x
    // = 100 and no rotation, a shape at 100..110 becomes 0..10, and a rule value of 2 makes it
    // -2..12.
    YRECT m{rect->x1 - inst->x, rect->y1 - inst->y, rect->x2 - inst->x, rect->y2 - inst->y};
    Ytranslatef2(&m.x1, &m.y1, &m.x2, &m.y2, Ytrans_inv_orient(inst->orient));
    m = {m.x1 - rule->values[0], m.y1 - rule->values[1], m.x2 + rule->values[0], m.y2 + rule->values[1]};
    bool known = false;
    // Other instances of the model lead to the same keepout, so an equal one already in the list
    // is not added again; otherwise the list would grow with the number of instances.
    for (YKEEPOUT *k = inst->model->keepouts; k && !known; k = k->next)
      known = !(k->flags & YKEEPOUT_POLYGON) && k->rect && k->layer == T()->layer_id[L] &&
              cmp_double(k->rect->x1, m.x1) == 0 && cmp_double(k->rect->y1, m.y1) == 0 &&
              cmp_double(k->rect->x2, m.x2) == 0 && cmp_double(k->rect->y2, m.y2) == 0;
    if (!known) {
      Ystructure_model_setup(inst->model, inst->model, nullptr, nullptr);
      Ystructure_keepout_init(1);
      Ystructure_keepout_add(m.x1, m.y1);
      Ystructure_keepout_add(m.x2, m.y2);
      Ystructure_keepout_end(T()->layer_id[L]);
    }
    if (draw) {
      place_rect(inst, &m);
      if (!remove_rect_epsilon(&m)) tile_create(PLANE_REAL, L, &m, 0, TD_OBS);
    }
  }
}

// Collects the model pins that no pin of the instance is bound to. Global supply and special pins
// of models typed above 0x40 are then turned into bound pins. The pool argument is handed back
// unchanged.
int build_unused_pin_tree(YINST *inst, int pool) {
  RouterInst *ri = rinst(inst);
  static std::vector<YMPIN *> bound;  // kept between calls for its memory
  bound.clear();
  for (YGPIN *g = inst->pins; g; g = g->next) bound.push_back(g->mpin);
  std::sort(bound.begin(), bound.end());
  YRBTREE *tree = Yrbtree_init();
  for (YMPIN *m = inst->model->pins; m; m = m->next)
    if (!(m->type & YPIN_LOGICALPINONLY) && !std::binary_search(bound.begin(), bound.end(), m)) Yrbtree_insert(tree, m);
  if (base_model_type(inst->model) > 0x40) {
    // The pins are gathered first and removed afterwards, because deleting from the tree during
    // the walk would disturb the enumeration.
    std::vector<YMPIN *> globals;
    for (void *v = Yrbtree_enumerate(tree, 1); v; v = Yrbtree_enumerate(tree, 0)) {
      auto *m = static_cast<YMPIN *>(v);
      int type = m->type & 0xf;
      if ((type == YPIN_POWER || type == YPIN_GROUND || type == YPIN_SPECIAL) && global_pin_net(inst, m) > 0)
        globals.push_back(m);
    }
    for (YMPIN *m : globals) {
      int n = global_pin_net(inst, m);
      Yrbtree_delete(tree, m, nullptr);
      auto *g = static_cast<RouterGpin *>(Ystructure_alloc(YPOOL_GPIN));
      g->rflags1 |= 0x8;
      g->mpin = m;
      g->net = n;
      g->inst = inst;
      g->port = m->ports;
      // The new pin goes to the head of two lists, the net's and the instance's; both are needed,
      // since drawing follows the instance's list.
      g->netnext = netarrayG[n]->pins;
      netarrayG[n]->pins = g;
      g->next = inst->pins;
      inst->pins = g;
      rnet(n)->kind = static_cast<unsigned char>((rnet(n)->kind & 0xf0) | 1);
    }
  }
  // An empty tree is stored as null, the form that add_unused_mpins tests for.
  if (Yrbtree_size(tree) == 0) {
    Yrbtree_free(tree);
    tree = nullptr;
  }
  ri->unused_pins = tree;
  return pool;
}

// Keepouts and unused pins are drawn in either mode. With existing set, bound pins come from their
// records and are not checked again; without it, their records are built anew.
void add_inst_to_database(int planes, YINST *inst, int existing, int derive) {
  add_keepouts(planes, inst, 1, derive);
  add_unused_mpins(planes, inst, 1, derive, nullptr, nullptr);
  if (inst->model->type == YMODEL_SWITCHBOX) {
    double l, b, r, t;
    Ystructure_inst_boundary(inst, &l, &b, &r, &t);
    for (int i = 1; i <= T()->nrouting; i++) {
      // Each frame strip reaches one wire width to both sides of the boundary: with l = 0, b = 0,
      // r = 100 and w = 2, the bottom strip is (-2,-2)-(102,2).
      double w = T()->width[i];
      YRECT frame[4] = {{l - w, b - w, r + w, b + w}, {l - w, t - w, r + w, t + w}, {l - w, b - w, l + w, t + w},
                        {r - w, b - w, r + w, t + w}};
      for (YRECT &f : frame) tile_create(planes, i, &f, 0, TD_KEEPIN);
    }
  }
  if (existing) {
    bool cover = output_cover_pins(-1) != 0;
    for (YGPIN *g = inst->pins; g; g = g->next) {
      RouterGpin *p = rpin(g);
      if (p->rflags2 & 0x80) continue;
      for (int i = 1; i <= p->ntiles; i++) {
        TILEDATA *d = p->tiles[i].data;
        if (!d) continue;
        if (!cover && (p->cover_bits[(i - 1) / 32] >> ((i - 1) % 32) & 1)) continue;
        tile_create_get(planes, d->layer, &p->tiles[i].rect, d->net, d->flags);
      }
    }
    return;
  }
  YRBTREE *tree = dsn_report_tree();
  for (YGPIN *g = inst->pins; g; g = g->next)
    if (!(rpin(g)->rflags2 & 0x80)) create_pin_tiles(planes, inst, g, tree, derive);
  free_dsn_report_tree(tree);
}

namespace {

bool drawn_instance(const YINST *inst) {
  if (!inst || !inst->model) return false;
  if (!real_instance(inst) && strcmp(inst->name, "ICPSEUDOxxx1") != 0) return false;
  return inst->model->type != YMODEL_SWITCHBOX;
}

// The planes learn the extent of the instances before they are drawn, so
// that their point searches need not be set up again and again as the
// drawing spreads.
void expect_instances(int planes) {
  // Starts inside out, so the first instance replaces all four sides.
  YRECT box{YTILE_MAX, YTILE_MAX, -YTILE_MAX, -YTILE_MAX};
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!drawn_instance(inst)) continue;
    double l, b, r, t;
    Ystructure_inst_boundary(inst, &l, &b, &r, &t);
    box = {std::min({box.x1, l, r}), std::min({box.y1, b, t}), std::max({box.x2, l, r}), std::max({box.y2, b, t})};
  }
  // These two plane sets hold x and y exchanged, so the box has to be turned as well.
  if (planes == PLANE_VTEMP || planes == PLANE_VTEMP2) box = {box.y1, box.x1, box.y2, box.x2};
  for (int i = 1; i <= T()->nlayers; i++) Ytile_expect_area(tile_plane(planes, i), &box);
}

}  // namespace

void add_insts_to_database(int planes, int existing, int derive) {
  expect_instances(planes);
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!drawn_instance(inst)) continue;
    rinst(inst)->index = i;
    add_inst_to_database(planes, inst, existing, derive);
  }
}
