// Pins made while the router runs: the pseudo instance they hang on, making,
// naming, finding and deleting them, their pin tiles and ports, the marks
// of a primary pin, and the design-rule check of a rectangle that is to
// become a pin.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pins.h"
#include "ygeometry.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yreadpar.h"
#include "yscale.h"
#include "ystring.h"
#include "ytrans.h"

// Makes pins on one shared pseudo instance, gives them tiles, and takes them out of the design
// again. pin_new creates the instance on first use, and pin_create_add_tile then fills the pin's
// 1-based tile array, with a PINTILECTX carrying growth and port state from one call to the next.
// pin_delete runs the other way: it unlinks the pin, clears or converts its tiles, repaints what
// other pins of the net had there, and drops router references before pin_release frees the
// memory. check_pin_design_rule stands apart and compares a candidate rectangle with the tiles of
// the real plane.
YINST *pin_pseudoG = nullptr;
int pin_pseudo_changedG = 0;
unsigned pin_generationG = 0;
int pin_object_countG = 0;

namespace {

constexpr const char *kPseudoName = "ICPSEUDOxxx1";
constexpr const char *kPseudoModel = "ICPSEUDOxxx1_model";
constexpr int kCoverCell = 0x10000;

bool routing_index(int layer) { return layer >= 1 && layer <= router_tech()->nrouting; }
bool cut_index(int layer) {
  RouterTech *t = router_tech();
  return layer >= 1 && layer <= t->nlayers && (t->layer_type[layer] & 0x20);
}

// Returns null when the model or the instance cannot be made. Ystructure_abortG is put back on
// both paths, so the attempt leaves the caller's setting as it was.
YINST *make_pseudo_instance() {
  int saved = Ystructure_abortG;
  YMODEL *model = pin_pseudo_model(kPseudoModel, kCoverCell);
  YINST *inst = model ? Ystructure_inst_init(kPseudoName, model->name, 1) : nullptr;
  if (inst) Ystructure_inst_end();
  Ystructure_abortG = saved;
  if (!inst) return nullptr;
  Ystructure_instance_end();
  inst->flags2 |= INST_PSEUDO;
  // The new instance has joined instarrayG, so every router record gets its index written again to
  // match its position there.
  for (int i = 1; i <= numinstsG; i++) rinst(instarrayG[i])->index = i;
  return inst;
}

char *copy_text(const char *text) {
  size_t n = strlen(text) + 1;
  char *copy = static_cast<char *>(Ymalloc_malloc(static_cast<long>(n)));
  memcpy(copy, text, n);
  return copy;
}

// A pin is threaded on two lists at once, its net's through netnext and its instance's through
// next; net_list picks which one is walked, here and in unlink.
YGPIN *on_list(YGPIN *head, YGPIN *pin, bool net_list) {
  for (YGPIN *p = head; p; p = net_list ? p->netnext : p->next)
    if (p == pin) return p;
  return nullptr;
}

// Walks the links rather than the pins, so removing the head needs no special case. The pin's own
// link is left as it was.
void unlink(YGPIN **head, YGPIN *pin, bool net_list) {
  for (YGPIN **at = head; *at; at = net_list ? &(*at)->netnext : &(*at)->next)
    if (*at == pin) {
      *at = net_list ? pin->netnext : pin->next;
      return;
    }
}

// Gives enough 32-bit words for bits 0 to length: 31 needs one word, 32 needs two.
int mark_words(int length) { return (length >> 5) + 1; }

// The planes know a tile's net and kind, not its pin: a pin's tile given up
// also takes whatever of another pin of the net lay in the same kind of
// tile on the layer (a removal clears whole merged tiles, routing metal
// paints over the overlap).  Those parts, within the areas given up, are
// painted again as the other pin's.
void restore_other_pins(const YGPIN *pin, const TILEDATA *data, const std::vector<YRECT> &given_up) {
  for (YGPIN *p = netarrayG[pin->net]->pins; p; p = p->netnext) {
    RouterGpin *g = rpin(p);
    if (p == pin || !g) continue;
    for (int i = 1; i <= g->ntiles2; i++) {
      const PinTile &o = g->tiles[i];
      // Records are compared by address, so only tiles sharing the very same TILEDATA count as the
      // same kind.
      if (o.data != data) continue;
      for (const YRECT &a : given_up) {
        YRECT common{std::max(o.rect.x1, a.x1), std::max(o.rect.y1, a.y1), std::min(o.rect.x2, a.x2),
                     std::min(o.rect.y2, a.y2)};
        // The strict comparison drops areas that merely share an edge, which would paint a tile of
        // no width or height.
        if (common.x1 < common.x2 && common.y1 < common.y2)
          tile_create(PLANE_REAL, data->layer, &common, data->net, data->flags);
      }
    }
  }
}

// Removes the pin's tile from the real plane: the tiles of its kind that it
// overlaps go whole.  Answers the areas cleared.
std::vector<YRECT> remove_pin_tile(PinTile &t) {
  const int layer = t.data->layer;
  // The plane array is indexed by layer number, so it needs layer + 1 entries; only the entry for
  // this layer is read afterwards.
  std::vector<YTILEPLANE *> cleared(static_cast<size_t>(layer) + 1, nullptr);
  std::vector<YRECT> areas;
  if (!tile_delete_area_bounds(PLANE_REAL, layer, &t.rect, t.data->net, t.data->flags, cleared.data())) return areas;
  YTILEPLANE *plane = cleared[static_cast<size_t>(layer)];
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  for (YTILE *tile = Ytile_enumerate(plane, &all, nullptr); tile; tile = Ytile_enumerate(plane, &all, tile))
    if (tile->data) {
      Ytile_rect(tile, &r);
      areas.push_back(r);
    }
  // The plane of cleared tiles belongs to this function; the rectangles were copied out first, so
  // they outlive it.
  Ytile_free(plane);
  return areas;
}

}  // namespace

YINST *pin_pseudo_inst() { return pin_pseudoG; }

YINST *pin_pseudo_instance_made() {
  if (!pin_pseudoG) pin_pseudoG = make_pseudo_instance();
  return pin_pseudoG;
}

// The pin is not yet on any net or instance list; the caller has to link it. Its inst is null if
// the pseudo instance could not be made.
YGPIN *pin_new(const char *name) {
  YINST *pseudo = pin_pseudo_instance_made();
  auto *pin = static_cast<YGPIN *>(Ystructure_alloc(YPOOL_GPIN));
  auto *mpin = static_cast<YMPIN *>(Ystructure_alloc(YPOOL_MPIN));
  mpin->name = copy_text(name);
  pin->mpin = mpin;
  pin->inst = pseudo;
  return pin;
}

// Frees the pin with its tiles, marks, router record, ports and name. Nothing is unlinked here, so
// lists and subnets must have let go of the pin beforehand, as pin_delete ensures.
void pin_release(YGPIN *pin) {
  RouterGpin *g = rpin(pin);
  if (g->tiles) Ymalloc_free(g->tiles);
  if (g->cover_bits) Ymalloc_free(g->cover_bits);
  if (g->router) {
    if (g->router->vpin) Ymalloc_free(g->router->vpin);
    Ymalloc_free(g->router);
  }
  if (YMPIN *m = pin->mpin) {
    Ystructure_free_ports(m->ports);
    if (m->name) Ymalloc_free(m->name);
    Yfree_blk(Ystructure_mpin_pool(), m);
  }
  Yfree_blk(Ystructure_gpin_pool(), pin);
}

YGPIN *pin_create_global(const char *name) {
  note_pin_change();
  return pin_new(name);
}

// The buffer must hold at least 32 bytes. The counter is raised before use, so with a count of 0
// the first name is icpin1.
char *pin_create_name(char *buffer) {
  snprintf(buffer, 32, "icpin%d", ++pin_object_countG);
  return buffer;
}

YGPIN *pin_find_pin_port(const char *inst_name, const char *mpin_name, const char *port_name, int k) {
  YINST *inst = pin_pseudoG && strcmp(inst_name, kPseudoName) == 0 ? pin_pseudoG : Ystructure_inst_find(inst_name);
  if (!inst) return nullptr;
  int count = 0;
  for (YGPIN *p = inst->pins; p; p = p->next) {
    if (!p->mpin || strcmp(p->mpin->name, mpin_name) != 0) continue;
    // Counts only pins with a matching name. With k = 2 the second match is returned, unless the
    // first one already has the requested port; without a port name only the count decides.
    if (++count == k) return p;
    if (port_name && Ystructure_port_find(p->mpin, port_name)) return p;
  }
  return nullptr;
}

int pin_delete(YGPIN *pin, int keep) {
  note_pin_change();
  int net = pin->net;
  // A pin that is not on the list of a valid net is refused with 0, and nothing is unlinked or
  // freed.
  if (net < 1 || net > numnetsG || !on_list(netarrayG[net]->pins, pin, true)) return 0;
  unlink(&netarrayG[net]->pins, pin, true);
  if (pin->inst && on_list(pin->inst->pins, pin, false)) unlink(&pin->inst->pins, pin, false);
  RouterGpin *g = rpin(pin);
  for (int i = 1; i <= g->ntiles2; i++) {
    PinTile &t = g->tiles[i];
    if (!t.data) continue;
    if (keep) {
      // With keep, the pin's shape stays on the net as plain via or metal instead of pin; the
      // overlaps are then repainted for the other pins.
      epstile_create(PLANE_REAL, t.data->layer, &t.rect, t.data->net, cut_index(t.data->layer) ? TD_VIA : TD_METAL);
      restore_other_pins(pin, t.data, {t.rect});
    } else {
      restore_other_pins(pin, t.data, remove_pin_tile(t));
    }
  }
  // Contours are converted in a second pass, after all tiles have been changed, so none is worked
  // out while the pin's other tiles are still in place.
  for (int i = 1; i <= g->ntiles2; i++)
    if (g->tiles[i].data && routing_index(g->tiles[i].data->layer))
      convert_single_contour(&g->tiles[i].rect, g->tiles[i].data->layer, net);
  // Router pins and subnets that named the pin go with it.
  if (g->router) {
    // pin_release frees g->router, so a subnet end still pointing to it would dangle.
    for (int s = 1; s <= numsubnetsG; s++) {
      if (subnetsG[s]->a == g->router) subnetsG[s]->a = nullptr;
      if (subnetsG[s]->b == g->router) subnetsG[s]->b = nullptr;
    }
    for (int i = 1; i <= numpinsG; i++)
      if (garrayG[i] == pin) garrayG[i] = nullptr;
  }
  // Only pins flagged RPIN_CREATED are freed; others are detached but their memory stays.
  if (g->rflags2 & RPIN_CREATED) pin_release(pin);
  return 1;
}

// ---- pin tiles and ports

void pin_create_add_tile(YGPIN *pin, YRECT *rect, int layer, int net, PINTILECTX *ctx) {
  RouterGpin *g = rpin(pin);
  int n = g->ntiles2 + 1;
  int old_length = ctx->compact ? ctx->capacity : g->ntiles2;
  int length = n;
  // In compact mode the capacity doubles as soon as n reaches it: for n = 1, 2, 3, 4 it becomes 1,
  // 2, 4, 8, and stays 8 up to n = 7. The caller must therefore keep the same ctx for all tiles of
  // a pin.
  if (ctx->compact) {
    if (n == 1) ctx->capacity = 1;
    else if (n >= ctx->capacity) ctx->capacity *= 2;
    length = ctx->capacity;
  }
  if (n == 1 || length != old_length)
    g->tiles = static_cast<PinTile *>(Ymalloc_realloc(g->tiles, (length + 1) * static_cast<long>(sizeof(PinTile))));
  // The marks grow only when the word count changes. Old words are copied and new ones zeroed; a
  // first tile starts with all marks clear.
  if (n == 1 || mark_words(length) != mark_words(old_length)) {
    int words = mark_words(length), old_words = n == 1 ? 0 : mark_words(old_length);
    auto *marks = static_cast<unsigned *>(Ymalloc_malloc(words * static_cast<long>(sizeof(unsigned))));
    for (int w = 0; w < words; w++) marks[w] = w < old_words && g->cover_bits ? g->cover_bits[w] : 0;
    if (g->cover_bits) Ymalloc_free(g->cover_bits);
    g->cover_bits = marks;
  }
  g->ntiles = g->ntiles2 = n;
  int flags = TD_PIN;
  if (!routing_index(layer)) {
    flags = TD_PIN | TD_VIA;
    if (cut_index(layer)) {
      // The via comes straight from ctx or from its lookup callback; with neither, the tile
      // carries no via ordinal.
      const RouterVia *via = ctx->via_given ? static_cast<const RouterVia *>(ctx->via_or_object)
                                            : ctx->find_via ? ctx->find_via(ctx->via_or_object, rect, layer) : nullptr;
      if (via) flags += via->ordinal;
    }
  }
  g->tiles[n] = {*rect, tiledata(flags, layer, net)};
  if (ctx->compact) {
    // Must come before the rectangle is added, because pin_port_add_rect updates the two counters
    // this test reads.
    if (ctx->port_count > 0 && ctx->layer_rects == 0) Ystructure_port_secondary();
    ctx->port_count = pin_port_add_rect(pin, rect, ctx->port_count, &ctx->layer_rects);
  }
}

// Flags the net's other pins that touch this pin on a routing layer. Flags are only set here,
// never cleared, and a pin without a valid net marks nothing.
void pin_mark_primary(YGPIN *pin) {
  RouterGpin *g = rpin(pin);
  for (YGPIN *other = pin->net >= 1 && pin->net <= numnetsG ? netarrayG[pin->net]->pins : nullptr; other;
       other = other->netnext) {
    if (other == pin) continue;
    RouterGpin *o = rpin(other);
    bool touched = false;
    for (int j = 1; j <= o->ntiles2 && !touched; j++) {
      const PinTile &b = o->tiles[j];
      if (!b.data || !routing_index(b.data->layer)) continue;
      for (int i = 1; i <= g->ntiles2 && !touched; i++) {
        const PinTile &a = g->tiles[i];
        // Shared edges count as touching: 0 to 10 meets 10 to 20.
        touched = a.data && a.data->layer == b.data->layer && a.rect.x1 <= b.rect.x2 && b.rect.x1 <= a.rect.x2 &&
                  a.rect.y1 <= b.rect.y2 && b.rect.y1 <= a.rect.y2;
      }
    }
    if (touched) o->rflags1 |= RPIN_NOT_CONNECTION;
  }
}

// ---- the design-rule check of a pin rectangle

int check_pin_design_rule(int layer, YRECT *rect, int net, int quiet, int *unconnected, int *obstacles,
                          int global_pins, int limit) {
  // Returns the number of spacing violations. Overlapped obstacles and unconnected pins are
  // counted only through the two pointers, which must not be null.
  RouterTech *t = router_tech();
  double eps = t->eps;
  double sp[4] = {0, 0, 0, 0};
  spacing_table_rect(rect, layer, net, sp, 2);
  // Taking 2 * eps off keeps a tile at exactly the common spacing outside the window, where that
  // term is the largest.
  double sx = std::max({sp[0], sp[2], common_spacing(layer, net, 0) - 2 * eps});
  double sy = std::max({sp[1], sp[3], common_spacing(layer, net, 0x10) - 2 * eps});
  YRECT window = {rect->x1 - sx, rect->y1 - sy, rect->x2 + sx, rect->y2 + sy};
  const char *layer_name = router_layer_name(layer);
  int violations = 0;
  *unconnected = *obstacles = 0;
  YRECT obstacle_example{}, pin_example{};
  char b[4][64];
  YTILEPLANE *plane = rtilesG[layer];
  bool table = t->spacing_rec && t->spacing_rec[layer] && t->spacing_rec[layer]->table;
  for (YTILE *tile = plane ? Ytile_enumerate(plane, &window, nullptr) : nullptr; tile;
       tile = Ytile_enumerate(plane, &window, tile)) {
    auto *d = static_cast<TILEDATA *>(tile->data);
    if (!d) continue;
    if (d->flags == 0x400 || d->flags == TD_KEEPIN || d->net == net) continue;
    if ((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(net, d->net)) continue;
    if (!global_pins && (d->flags & TD_PIN) && d->net >= 1 && d->net <= numnetsG &&
        (netarrayG[d->net]->flags & (0x400 | 0x800)))
      continue;
    YRECT r;
    Ytile_rect(tile, &r);
    // Positive values are gaps, negative ones overlaps: for a rectangle from 0 to 10, a tile from
    // 14 to 20 gives 4 and one from 6 to 20 gives -4.
    double dx = std::max(r.x1, rect->x1) - std::min(r.x2, rect->x2);
    double dy = std::max(r.y1, rect->y1) - std::min(r.y2, rect->y2);
    if (table) {
      double w = std::max(std::min(rect->x2 - rect->x1, rect->y2 - rect->y1), std::min(r.x2 - r.x1, r.y2 - r.y1));
      // The table is asked with the wider shape's width and the length the two run side by side:
      // dx = 4 and dy = -6 give 6, a diagonal neighbour gives 0.
      double s = spacing_table_lookup(layer, w, std::max(0.0, -std::min(dx, dy)));
      if (dx >= s || dy >= s) continue;
    }
    if ((d->flags & TD_PIN) && d->net == 0) {
      ++*unconnected;
      pin_example = r;
    } else if (d->flags & TD_OBS) {
      // Being near an obstacle is not counted; the two must really overlap in both directions.
      if (dx < 0 && dy < 0) ++*obstacles, obstacle_example = r;
    } else if ((emodeG & EMODE_EUCLIDEAN) && dx > 0 && dy > 0 && dx * dx + dy * dy >= sp[0] * sp[1]) {
      continue;
    } else {
      // limit caps the messages, not the count, and a quiet value above 1 silences them.
      if (quiet <= 1 && limit >= 0 && violations < limit) {
        Ymessage_print2(YMSG_ERROR, "check_pin_design_rule", "nets:%s (%d) & %s (%d) xdist:%.0f ydist:%.0f layer:%s\n",
                        full_netname(net), net, full_netname(d->net), d->net, dx, dy, layer_name);
        Ymessage_print2(YMSG_ERROR, nullptr, "           position:(%s,%s) (%s %s)\n", Yscale_out_string(b[0], rect->x1, 0),
                       Yscale_out_string(b[1], rect->y1, 0), Yscale_out_string(b[2], rect->x2, 0),
                       Yscale_out_string(b[3], rect->y2, 0));
        Ymessage_print2(YMSG_ERROR, nullptr, "  conflict position:(%s,%s) (%s %s)\n", Yscale_out_string(b[0], r.x1, 0),
                       Yscale_out_string(b[1], r.y1, 0), Yscale_out_string(b[2], r.x2, 0),
                       Yscale_out_string(b[3], r.y2, 0));
      }
      violations++;
    }
  }
  // Only quiet 0 prints the summaries, whose example is the last tile found of each kind.
  if (quiet == 0) {
    auto summary = [&](int count, const char *what, const YRECT &r) {
      if (!count) return;
      Ymessage_print2(YMSG_WARNING, "check_pin_design_rule",
                      "Pin overlaps %d %s.  For example:\n   (%s,%s) (%s %s) on layer:%s\n", count, what,
                      Yscale_out_string(b[0], r.x1, 0), Yscale_out_string(b[1], r.y1, 0),
                      Yscale_out_string(b[2], r.x2, 0), Yscale_out_string(b[3], r.y2, 0), layer_name);
      Ymessage_print2(YMSG_WARNING, "check_pin_design_rule", "This may constitute a design rule violation.\n");
    };
    summary(*obstacles, "obstacles", obstacle_example);
    summary(*unconnected, "unconnected pins", pin_example);
    if ((*obstacles || *unconnected) && !violations) Ymessage_print2(YMSG_WARNING, "check_pin_design_rule", "\n");
  }
  return violations;
}
