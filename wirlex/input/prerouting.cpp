// The constraints file's routing information for the detail router: the
// global-routing guides (pin groups of a net, over-the-cell pins) read with
// the constraints, and the prerouting copied into <design>.precon and drawn
// into the real planes when they are filled.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "constraints.h"
#include "input.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "yfile.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "ystring.h"

// Supplies two sets of hooks for the constraints reader, which calls them back while it parses.
// The guide hooks keep a GrState: a net is looked up and reset, its groups and pins are recorded,
// and gr_end then spreads its pins over one net per group. The prerouting hooks keep a PreState
// and draw shapes as they are read; fixed rectangles are also remembered and lead to pins at the
// end. Hooks find their net and layer in the state, so they rely on the reader's order of calls.
// This table holds the centres of over-the-cell pins for create_pin_tiles.
YHASH *otc_posG = nullptr;

namespace {

constexpr double kTol = 0.00001;
RouterTech *T() { return router_tech(); }
// Small integers are kept directly in the hash tables' pointer slots, so nothing has to be
// allocated or freed for them.
void *word(int i) { return reinterpret_cast<void *>(static_cast<intptr_t>(i)); }
int unword(const void *w) { return static_cast<int>(reinterpret_cast<intptr_t>(w)); }
GrState *gr(void *u) { return static_cast<GrState *>(u); }
bool valid_net(int n) { return n >= 1 && n <= numnetsG; }

// ---- guide hooks

int gr_net_lookup(void *u, const char *name, int group) {
  GrState *s = gr(u);
  s->net = name ? SAtime_net_index(name) : 0;
  if (s->net_name) Ymalloc_free(s->net_name);
  s->net_name = name ? Ystrclone(name) : nullptr;
  s->group = group;
  // Each new net switches echoing off; gr_routing_start turns it on again for routing that is to
  // be copied.
  ICreadcons_output_state(0);
  return s->net;
}

int gr_net_init(void *u, const char *) {
  GrState *s = gr(u);
  if (!s->net) {
    if (s->net_name)
      Ymessage_print2(YMSG_WARNING, "gr_net_init", "Could not find net:%s.  Constraint ignored.\n", s->net_name);
    Ymalloc_free(s->net_name);
    s->net_name = nullptr;
    return 0;
  }
  // A null port marks the pin as not yet claimed by a group, which gr_pin tests.
  for (YGPIN *g = netarrayG[s->net]->pins; g; g = g->netnext) g->port = nullptr;
  if (s->pins) Yhash_empty(s->pins);
  if (s->groups) Yhash_empty(s->groups);
  return 1;
}

int gr_group(void *u, int n) {
  GrState *s = gr(u);
  s->group = n;
  if (!s->groups) s->groups = Yhash_init_integer(4);
  // Otherwise gr_end_obj would finish the previous group's over-the-cell pin once more, with stale
  // geometry.
  s->otc_pin = nullptr;
  s->position_given = s->layer_given = 0;
  Yhash_insert(s->groups, word(n), word(n));
  return 0;
}

// Maps the pin to its group; gr_end reads this both to find missing pins and to share them out.
void record_pin(GrState *s, YGPIN *pin) {
  if (!s->pins) s->pins = Yhash_init_pointer(4);
  Yhash_insert(s->pins, pin, word(s->group));
}

void link_to_net(GrState *s, YGPIN *pin) {
  pin->net = s->net;
  pin->netnext = netarrayG[s->net]->pins;
  netarrayG[s->net]->pins = pin;
}

// Binds a pin to the current net and group. It creates an over-the-cell pin, claims an existing
// pin by its port, or adds a second pin when another port of the same model pin is already
// claimed. The result is 0 in all cases.
int gr_pin(void *u, const char *inst_name, const char *pin_name, const char *port_name) {
  GrState *s = gr(u);
  if (!s->net) return 0;
  YINST *inst = Ystructure_inst_find(inst_name);
  if (!inst) {
    Ymessage_print2(YMSG_ERROR, "gr_pin", "Can't find instance:%s of net:%s group:%d\n", inst_name,
                    valid_net(s->net) ? netarrayG[s->net]->name : "unknown", s->group);
    return 0;
  }
  // For an over-the-cell pin the instance name is passed on as the name of the new pin, which
  // hangs on the pseudo instance. Its geometry arrives later and is completed in gr_end_obj.
  if (strncasecmp(pin_name, "IC_OTC", 6) == 0) {
    YGPIN *pin = pin_create_global(inst_name);
    if (!pin) return 0;
    s->otc_pin = pin;
    pin->mpin->type = static_cast<unsigned short>((pin->mpin->type & ~0xf) | YPIN_FEED);
    link_to_net(s, pin);
    YINST *pseudo = pin_pseudo_inst();
    pin->inst = pseudo;
    pin->next = pseudo->pins;
    pseudo->pins = pin;
    record_pin(s, pin);
    return 0;
  }
  bool conflict = false;
  for (YGPIN *g = inst->pins; g; g = g->next) {
    if (strcmp(g->mpin->name, pin_name) != 0) continue;
    if (!port_name) break;
    for (YPORT *p = g->mpin->ports; p; p = p->next) {
      if (!p->name || strcmp(p->name, port_name) != 0) continue;
      if (!g->port) {
        g->port = p;
        record_pin(s, g);
        return 0;
      }
      // If port A was claimed for group 1 and port B now comes for group 2, one pin record cannot
      // hold both, so the block below makes a second one on the same model pin.
      if (g->port != p) conflict = true;
    }
  }
  if (conflict) {
    for (YGPIN *g = inst->pins; g; g = g->next) {
      if (strcmp(g->mpin->name, pin_name) != 0) continue;
      YPORT *port = Ystructure_port_find(g->mpin, port_name);
      if (!port) continue;
      YGPIN *pin = pin_create_global(pin_name);
      if (!pin) return 0;
      pin->mpin = g->mpin;
      link_to_net(s, pin);
      pin->inst = inst;
      pin->next = inst->pins;
      inst->pins = pin;
      pin->port = port;
      record_pin(s, pin);
      return 0;
    }
  }
  Ymessage_print2(YMSG_ERROR, "gr_pin", "unbound port:(%s %s %s)\n", inst_name, pin_name, port_name ? port_name : "-");
  return 0;
}

int gr_point(void *, double, double) { return 0; }
int gr_side(void *, const char *) { return 0; }

int gr_box(void *u, double x1, double y1, double x2, double y2) {
  GrState *s = gr(u);
  s->position[0] = x1, s->position[1] = y1, s->position[2] = x2, s->position[3] = y2;
  s->position_given = 1;
  return 0;
}

int gr_layer(void *u, const char *name) {
  GrState *s = gr(u);
  s->layer = _Yreadpar_layer2id(name, 0);
  if (s->layer < 0) s->layer = 0;
  if (s->layer) s->layer_given = 1;
  return 0;
}

int gr_row(void *u, int n) {
  gr(u)->row = n;
  return 0;
}

// A port shape shared by over-the-cell pins of equal width, height and layer; the tree in GrState
// keeps one for each size.
struct OtcPort {
  double w, h;
  int layer;
  YPORT *port;
};

int otc_port_cmp(const void *a, const void *b) {
  auto *x = static_cast<const OtcPort *>(a), *y = static_cast<const OtcPort *>(b);
  if (std::fabs(x->w - y->w) >= kTol) return x->w < y->w ? -1 : 1;
  if (std::fabs(x->h - y->h) >= kTol) return x->h < y->h ? -1 : 1;
  return x->layer - y->layer;
}

int gr_end_obj(void *u) {
  GrState *s = gr(u);
  YGPIN *pin = s->otc_pin;
  if (!pin) return 0;
  if (!s->position_given) {
    Ymessage_print(YMSG_ERROR, "gr_end_obj", "otc geometry not supplied.\n");
    s->position[0] = s->position[1] = -1, s->position[2] = s->position[3] = 1;
  }
  if (!s->layer_given) {
    Ymessage_print(YMSG_ERROR, "gr_end_obj", "otc layer not supplied.\n");
    s->layer = T()->layer_id[1];
  }
  pin->mpin->flags |= 0x40;
  double w = s->position[2] - s->position[0], h = s->position[3] - s->position[1];
  if (!s->ports) s->ports = Yrbtree_init(otc_port_cmp);
  OtcPort key{w, h, s->layer, nullptr};
  auto *found = static_cast<OtcPort *>(Yrbtree_search(s->ports, &key));
  if (!found) {
    char bw[64], bh[64], name[200];
    snprintf(name, sizeof name, "%sx%sx%d", Yscale_out_string(bw, w, 0), Yscale_out_string(bh, h, 0), s->layer);
    Ystructure_port_setup(pin->mpin, nullptr, 1);
    YPORT *port = Ystructure_port_name(name);
    Ystructure_port_init(YPORTKIND_PORT);
    // The port is centred on the origin and the place is kept apart, which is what lets pins share
    // it. A box (10,20)-(30,26) gives w = 20, h = 6, a port of (-10,-3)-(10,3) and the centre
    // (20,23).
    Ystructure_port_add(-w / 2, -h / 2);
    Ystructure_port_add(-w / 2, h / 2);
    Ystructure_port_add(w / 2, h / 2);
    Ystructure_port_add(w / 2, -h / 2);
    Ystructure_port_layer(s->layer);
    Ystructure_port_end();
    found = static_cast<OtcPort *>(Ymalloc_malloc(sizeof(OtcPort)));
    *found = {w, h, s->layer, port};
    Yrbtree_insert(s->ports, found);
  }
  pin->mpin->ports = found->port;
  if (!otc_posG) otc_posG = Yhash_init_pointer(16);
  auto *pos = static_cast<OtcPosition *>(Ymalloc_malloc(sizeof(OtcPosition)));
  *pos = {(s->position[0] + s->position[2]) / 2, (s->position[1] + s->position[3]) / 2, s->row};
  Yhash_insert(otc_posG, pin, pos);
  return 0;
}

// Splits the net by group. If all its pins were recorded, the first group keeps the net itself and
// the others get new pieces; if some are missing, the net keeps those and each group gets a piece.
// Groups 1 and 2 thus give two nets when complete and three when not.
int gr_end(void *u) {
  GrState *s = gr(u);
  if (!s->net) return 0;
  YNET *net = netarrayG[s->net];
  YGPIN *pins = net->pins;
  net->pins = nullptr;
  if (!s->group_nets) s->group_nets = Yhash_init_integer(16);
  bool complete = true;
  for (YGPIN *g = pins; g; g = g->netnext) {
    int found = 0;
    if (s->pins) _Yhash_find(s->pins, g, &found);
    if (found) continue;
    Ymessage_print2(YMSG_WARNING, "gr_end", "Incomplete global routing for net:%s (%ld) pin:(%s %s).\n", net->name,
                    static_cast<long>(s->net), g->inst ? g->inst->name : "", g->mpin->name);
    complete = false;
  }
  bool first = true;
  if (s->groups)
    for (void *d = Yhash_enumerate(s->groups, 1); d; d = Yhash_enumerate(s->groups, 0)) {
      int group = unword(d);
      if (first && complete) {
        rnet(net)->group = group;
        Yhash_insert(s->group_nets, word(group), net);
      } else {
        auto *piece = static_cast<RouterNet *>(Ystructure_alloc(YPOOL_NET));
        // The piece borrows the net's name string; NET_SHARED_NAME marks that it is not the
        // piece's own.
        piece->name = net->name;
        piece->rflags |= NET_SHARED_NAME;
        piece->group = group;
        piece->flags = net->flags;
        piece->flags2 = net->flags2;
        Yhash_insert(s->group_nets, word(group), piece);
      }
      first = false;
    }
  while (pins) {
    YGPIN *g = pins;
    // Read before the pin is relinked, which overwrites netnext.
    pins = g->netnext;
    int found = 0;
    void *group = s->pins ? _Yhash_find(s->pins, g, &found) : nullptr;
    // Pins without a group go back to the net, whose list was emptied above.
    YNET *to = net;
    if (found) {
      to = static_cast<YNET *>(Yhash_find(s->group_nets, group));
      if (!to) {
        Ymessage_print(YMSG_ERROR, "gr_end", "Logic error.  Please report.\n");
        continue;
      }
    }
    g->netnext = to->pins;
    to->pins = g;
  }
  return 0;
}

// The routing of a named net is echoed into the precon file.  (Asking for
// the spare field as well would never echo: no hook sets it, and the
// prerouting would be lost.)
int gr_routing_start(void *u, const char *, int) {
  GrState *s = gr(u);
  if (s->net_name) ICreadcons_output_state(1);
  return 1;
}

// Looks for a net with both this name and this group and appends a new one at numnetsG + 1 if
// there is none; a negative group counts as 0.
int gr_global_net(void *, const char *name, int group, const char *key, const char *pin) {
  if (group < 0) group = 0;
  int found = 0;
  for (int i = 1; i <= numnetsG && !found; i++)
    if (strcmp(netarrayG[i]->name, name) == 0 && rnet(i)->group == group) found = i;
  if (!found) {
    found = numnetsG + 1;
    YNET *net = _Ystructure_add_signal(name, found);
    numnetsG = found;
    rnet(net)->group = group;
    if (net_hash_tableG) Yhash_insert(net_hash_tableG, net->name, word(found));
  }
  SAtime_set_netidx(found);
  SAtime_global_net(key, pin);
  return 0;
}

// ---- prerouting

struct PreRect {
  YRECT rect;
  TILEDATA *data;
};

// A non-null rects doubles as the mark that the current routing is fixed, and layer lasts until a
// hook names another one.
struct PreState {
  int net;
  int layer;
  YHASH *rects;  // fixed routing: PreRect entries
  std::vector<double> x, y;
  double width;
  int bits;
};

PreState *pre(void *u) { return static_cast<PreState *>(u); }

int layer_index_of(const char *name) {
  int id = _Yreadpar_layer2id(name, 0);
  return id >= 1 && id <= T()->nlayers ? T()->layer_index[id] : 0;
}

int prerouting_net(void *u, const char *name, int group) {
  PreState *s = pre(u);
  if (!name) return s->net = 0;
  s->net = ICnet_index(name, (umodeG & UMODE_CONTRACTED) ? -1 : group);
  // If the group has no net of that name, the name is tried again with group -1. A result of 0
  // makes the shape hooks skip what follows.
  if (!s->net) s->net = ICnet_index(name, -1);
  return s->net;
}

int prerouting_start(void *u, const char *, int fixed) {
  PreState *s = pre(u);
  if (fixed && !s->rects) s->rects = Yhash_init_pointer(100);
  if (!fixed && s->rects) {
    Yhash_free(s->rects, Ymalloc_free);
    s->rects = nullptr;
  }
  return 1;
}

// Puts the corners in order, rounds them and says whether an area is left: x1 = 5, x2 = 2 becomes
// 2..5, while a side shorter than kTol gives false.
bool snap(YRECT *r) {
  *r = {Yscale_remove_epsilon(std::min(r->x1, r->x2)), Yscale_remove_epsilon(std::min(r->y1, r->y2)),
        Yscale_remove_epsilon(std::max(r->x1, r->x2)), Yscale_remove_epsilon(std::max(r->y1, r->y2))};
  return r->x2 - r->x1 >= kTol && r->y2 - r->y1 >= kTol;
}

int prerouting_rect(void *u, const char *layer, double x1, double y1, double x2, double y2, int bits) {
  PreState *s = pre(u);
  if (layer) s->layer = layer_index_of(layer);
  if (!s->layer || !s->net) return 0;
  YRECT r{x1, y1, x2, y2};
  if (!snap(&r)) return 0;
  bool cut = s->layer > T()->nrouting;
  int flags;
  // The obstacle bit goes before fixed routing, so such a rectangle is not remembered for the
  // pins.
  if (bits & 0x10) {
    flags = TD_OBS;
  } else if (s->rects) {
    // TD_PIN here is what make_fixed_routing_pins looks for once the file has been read.
    flags = cut ? TD_VIA : TD_PIN;
    auto *e = static_cast<PreRect *>(Ymalloc_malloc(sizeof(PreRect)));
    *e = {r, tiledata(flags, s->layer, s->net)};
    // The entry is its own key, so equal rectangles are all kept.
    Yhash_insert(s->rects, e, e);
  } else {
    flags = cut ? TD_VIA : TD_METAL;
  }
  tile_create_back(2, PLANE_REAL, s->layer, &r, s->net, flags, 0);
  return 0;
}

int prerouting_path_start(void *u, const char *layer, double width, int, int bits) {
  PreState *s = pre(u);
  s->bits = bits;
  if (layer) s->layer = layer_index_of(layer);
  if (s->layer && s->net) {
    s->width = width;
    s->x.clear();
    s->y.clear();
  }
  return 0;
}

int prerouting_path_point(void *u, double x, double y) {
  pre(u)->x.push_back(x);
  pre(u)->y.push_back(y);
  return 0;
}

int prerouting_path_end(void *u) {
  PreState *s = pre(u);
  if (!s->layer || !s->net || s->x.empty()) return 0;
  // A negative width asks for the layer's default. With width 10, hw is 5, and a segment from
  // (0,0) to (100,0) becomes (0,-5)-(100,5), or (-5,-5)-(105,5) when bit 0x4 extends the ends.
  double hw = (s->width >= 0 ? s->width : T()->width[s->layer]) / 2;
  int flags = (s->bits & 0x8) ? (TD_FEED | TD_METAL) : (s->bits & 0x10) ? TD_OBS : TD_METAL;
  bool extend = (s->bits & 0x4) != 0;
  double px = s->x[0], py = s->y[0];
  for (size_t i = 1; i < s->x.size(); i++) {
    double x = s->x[i], y = s->y[i];
    YRECT r{std::min(px, x), std::min(py, y), std::max(px, x), std::max(py, y)};
    if (std::fabs(px - x) < kTol) {
      r.x1 -= hw, r.x2 += hw;
      if (extend) r.y1 -= hw, r.y2 += hw;
    } else if (std::fabs(py - y) < kTol) {
      r.y1 -= hw, r.y2 += hw;
      if (extend) r.x1 -= hw, r.x2 += hw;
    }
    // A repeated point without extension has no area; skipping it leaves px and py at the previous
    // point, from which the next segment starts.
    if (!snap(&r)) continue;
    tile_create_back(2, PLANE_REAL, s->layer, &r, s->net, flags, 0);
    px = x, py = y;
  }
  return 0;
}

int prerouting_via(void *u, const char *name, double x, double y, int, int, int) {
  PreState *s = pre(u);
  if (!s->net || !name) return 0;
  RouterVia *via = nullptr;
  for (int i = 1; i <= T()->nvias && !via; i++)
    if (T()->vias[i]->name && strcmp(T()->vias[i]->name, name) == 0) via = T()->vias[i];
  if (!via) return 0;
  x = Yscale_remove_epsilon(x), y = Yscale_remove_epsilon(y);
  // The point is the via's origin; its rectangles are kept about the cut's
  // centre, which lies the origin offset away.
  if (via->flags & RVIA_X_CENTRED) x += via->x_shift;
  if (via->flags & RVIA_Y_CENTRED) y += via->y_shift;
  auto place = [&](const ViaRectangle &v, int layer, int flags) {
    YRECT r{x + v.x1, y + v.y1, x + v.x2, y + v.y2};
    tile_create_back(2, PLANE_REAL, layer, &r, s->net, flags, 0);
  };
  place(via->lower_rect, via->lower, TD_VIA);
  place(via->upper_rect, via->upper, TD_VIA);
  // The cut carries the via's ordinal in its flags, the same form match_cut_vias gives to pin
  // cuts, apart from TD_PIN.
  place(via->cut_rect, via->cut, TD_VIA + via->ordinal);
  return 0;
}

// The pin tiles under the fixed-routing rectangles become router pins.
void make_fixed_routing_pins(PreState *s, Tcl_Interp *interp) {
  std::vector<std::pair<int, YHASH *>> nets;
  auto tiles_of = [&nets](int net) {
    for (auto &n : nets)
      if (n.first == net) return n.second;
    nets.emplace_back(net, Yhash_init_pointer(100));
    return nets.back().second;
  };
  for (void *d = Yhash_enumerate(s->rects, 1); d; d = Yhash_enumerate(s->rects, 0)) {
    auto *e = static_cast<PreRect *>(d);
    YTILEPLANE *plane = rtilesG[e->data->layer];
    // The tiles are looked up after the whole file has been read, so they are those of the
    // finished planes rather than of a half-drawn state.
    for (YTILE *t = Ytile_enumerate(plane, &e->rect, nullptr); t; t = Ytile_enumerate(plane, &e->rect, t)) {
      auto *td = static_cast<TILEDATA *>(t->data);
      // Keyed by the tile, so one that lies under two rectangles of the net is passed on once.
      if (td && (td->flags & TD_PIN)) Yhash_insert(tiles_of(e->data->net), t, t);
    }
  }
  for (auto &n : nets) {
    if (interp) create_prerouting_pins(n.first, n.second, interp);
    Yhash_free(n.second);
  }
}

}  // namespace

void install_guide_hooks(GrState *state) {
  ConsReaderCallbacks *c = ICreadcons_callback_funcs(1);
  c->net_apply = gr_net_lookup;
  c->groute_net = gr_net_init;
  c->groute_group = gr_group;
  c->groute_pin = gr_pin;
  c->groute_point = gr_point;
  c->groute_area = gr_box;
  c->groute_layer = gr_layer;
  c->groute_row = gr_row;
  c->groute_side = gr_side;
  c->groute_object_end = gr_end_obj;
  c->groute_end = gr_end;
  c->routing_begin = gr_routing_start;
  c->reserve_layer = ICreadcons_reserve_layer;
  c->global_net = gr_global_net;
  void **user = ICreadcons_userdata();
  // The hooks cast their user pointer to GrState unchecked, so a hook added above needs its slot
  // listed here.
  for (int slot : {0, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 24, 27}) user[slot] = state;
}

// Returns 0 when the design has no precon file and 1 once it has been read.
int add_prerouting_to_database(Tcl_Interp *interp) {
  std::string name = std::string(cktNameG ? cktNameG : "") + ".precon";
  if (!YfileExists(name.c_str())) return 0;
  ConsReaderCallbacks *c = ICreadcons_callback_funcs(1);
  c->net_apply = prerouting_net;
  c->routing_begin = prerouting_start;
  c->routing_rect = prerouting_rect;
  c->routing_wire = prerouting_path_start;
  c->routing_point = prerouting_path_point;
  c->routing_wire_end = prerouting_path_end;
  c->routing_via = prerouting_via;
  PreState state{};
  state.width = -1;
  void **user = ICreadcons_userdata();
  for (int slot : {0, 16, 17, 18, 19, 20, 21}) user[slot] = &state;
  ICreadcons(name.c_str(), 1, static_cast<unsigned>(-1), nullptr, 0);
  if (state.rects) {
    make_fixed_routing_pins(&state, interp);
    Yhash_free(state.rects, Ymalloc_free);
  }
  ICreadcons_callback_funcs(1);
  return 1;
}
