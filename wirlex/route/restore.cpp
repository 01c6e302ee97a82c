// Restoring placement, routing and keep-out regions from a DEF-syntax
// routing file into the router's planes, through the core DEF reader's
// callback slots; and the removal of routing that no pin reaches.
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "def.h"
#include "keepin.h"
#include "pins.h"
#include "route.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ybuster.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

constexpr double kTol = 0.00001;

// A keep-in or keep-out region of the file that passed its checks.
struct FiledRegion {
  std::vector<double> xs, ys;
  int layer, kind;
};

// The state of one restore; every installed slot's user word points to it.
struct RestoreState {
  int net = 0;
  int layer = 0;  // wires: routing layer; regions: layer, -1 all; 0 none
  int fence = 1;
  int ignore_keepouts = 0;
  double factor = 1.0;
  std::vector<double> xs, ys;
  bool names_warned = false;
  std::map<std::pair<std::string, int>, int> name_tree;  // (name, group) -> net
  std::unordered_map<std::string, struct ViaEntry> vias;
  YINST *inst = nullptr;
  int planes = PLANE_REAL;
  std::vector<FiledRegion> regions;  // filed once the file is read
};

// A via of the file: its router record (null when the rules lack one) and
// its two layer indices.
struct ViaEntry {
  RouterVia *via;
  int a, b;
};

RestoreState *state_of(void *user) { return static_cast<RestoreState *>(user); }

bool is_routing(int layer) { return layer >= 1 && layer <= router_tech()->nrouting; }

// The layer index of a rule layer id, 0 outside the rules.
int index_of_id(int id) {
  RouterTech *t = router_tech();
  return id >= 1 && id <= t->nlayers ? t->layer_index[id] : 0;
}

void via_layers(const char *name, int *a, int *b) {
  int id1 = 0, id2 = 0;
  _Yreadpar_vianame2layers(name, &id1, &id2, 0);
  *a = index_of_id(id1), *b = index_of_id(id2);
}

const ViaEntry &file_via(RestoreState *s, const char *name) {
  auto it = s->vias.find(name);
  if (it != s->vias.end()) return it->second;
  ViaEntry e = {nullptr, 0, 0};
  RouterTech *t = router_tech();
  for (int i = 1; i <= t->nvias && !e.via; i++)
    if (t->vias[i] && t->vias[i]->name && strcmp(t->vias[i]->name, name) == 0) e.via = t->vias[i];
  via_layers(name, &e.a, &e.b);
  return s->vias.emplace(name, e).first->second;
}

// The other layer of a via, or 0 after the error.
int other_layer(const char *name, int a, int b, int layer) {
  if (layer && a == layer) return b;
  if (layer && b == layer) return a;
  Ymessage_print2(YMSG_ERROR, "wire_change_layer", "Incorrect def layer for via:%s on layer:%d\n", name, layer);
  return 0;
}

void shift(const RouterVia *via, double *x, double *y) {
  if (via->flags & RVIA_X_CENTRED) *x += via->x_shift;
  if (via->flags & RVIA_Y_CENTRED) *y += via->y_shift;
}

// Lays the collected points of the current wire as metal of the net.
// Only the net's own tiles keep the file's routing behind them: routing
// the file puts over an obstruction or another net's pin is restored where
// it lies, so that the checks find it there instead of never seeing it.
void flush_wire_points(RestoreState *s) {
  if (s->net && s->layer > 0 && is_routing(s->layer)) {
    double h = techG->half_width[s->layer];
    for (size_t i = 1; i < s->xs.size(); i++) {
      double x1 = std::fmin(s->xs[i - 1], s->xs[i]) - h, x2 = std::fmax(s->xs[i - 1], s->xs[i]) + h;
      double y1 = std::fmin(s->ys[i - 1], s->ys[i]) - h, y2 = std::fmax(s->ys[i - 1], s->ys[i]) + h;
      YRECT box;
      box.x1 = Yscale_remove_epsilon(x1), box.y1 = Yscale_remove_epsilon(y1);
      box.x2 = Yscale_remove_epsilon(box.x1 + (x2 - x1)), box.y2 = Yscale_remove_epsilon(box.y1 + (y2 - y1));
      if (box.x2 - box.x1 < kTol || box.y2 - box.y1 < kTol) continue;
      tile_create_back(2 | TILE_BACK_OWN_NET, s->planes, s->layer, &box, s->net, TD_METAL, 0);
    }
  }
  s->xs.clear(), s->ys.clear();
}

void collect(RestoreState *s, double x, double y) { s->xs.push_back(x), s->ys.push_back(y); }

// The three layer checks of a rectangle or region: the layer index, or 0
// after the error.
int checked_layer(const char *name, const char *routine) {
  int id = Yreadpar_layer2id(name);
  RouterTech *t = router_tech();
  if (id <= 0) {
    Ymessage_print2(YMSG_ERROR, routine, "Undefined layer:%s\n", name);
    return 0;
  }
  if (id > t->nlayers) {
    Ymessage_print2(YMSG_ERROR, routine, "Layer out of bounds:%d\n", id);
    return 0;
  }
  int layer = t->layer_index[id];
  if (!is_routing(layer)) {
    Ymessage_print2(YMSG_ERROR, routine, "Layer is not a routing layer:%d\n", id);
    return 0;
  }
  return layer;
}

// The nets' wiring is painted in one batch, a plane at a time, which is far
// faster than painting the planes in turn; the batch closes before anything
// else of the file touches the planes.  The global router's slots may look
// at the planes while they paint, so its restore paints as it reads.
void open_wiring_batch() {
  if (routerG == 1) tile_batch_open();
}

// ---- slots

void on_design(void *user, char *) {
  tile_batch_close();
  RestoreState *s = state_of(user);
  s->factor = Yscale_in(1) / 1000.0;
  RouterTech *t = router_tech();
  for (int i = 1; i <= t->nlayers; i++) {
    if (verify_planesG && verify_planesG[i]) Ytile_empty(verify_planesG[i]);
    if (wiresG && wiresG[i]) Ytile_empty(wiresG[i]);
  }
  s->xs.reserve(2), s->ys.reserve(2);
  if (routerG != 1 && route_neighboursG.gr_restore_free) route_neighboursG.gr_restore_free(0);
}

void on_units(void *user, double microns) {
  if (microns > 0) state_of(user)->factor = Yscale_in(1) / microns;
}

double on_real(void *user, double raw) { return zorvex_rint(state_of(user)->factor * raw); }

void on_component(void *user, char *name, char *) {
  tile_batch_close();
  RestoreState *s = state_of(user);
  s->inst = Ystructure_inst_find(name);
  if (s->inst) Ystructure_sigbind_setup(s->inst, s->inst->model);
}

void on_component_place(void *user, int, double x, double y, YORIENT orient) {
  tile_batch_close();
  YINST *inst = state_of(user)->inst;
  if (!inst) return;
  double l, b, r, t;
  Ystructure_model_bound(inst->model, &l, &b, &r, &t);
  double w = r - l, h = t - b;
  if (orient >= 4 && orient <= 7) std::swap(w, h);
  double old_x = inst->x, old_y = inst->y;
  int old_orient = inst->orient;
  inst->x = Yscale_remove_epsilon(x) + w / 2;
  inst->y = Yscale_remove_epsilon(y) + h / 2;
  inst->orient = static_cast<unsigned char>(orient);
  // The real planes are not emptied before a restore: a cell the file puts
  // elsewhere is cleared from its old place, or its pins and obstructions
  // would stay there; one already in place is redrawn where it is.
  bool moved = std::fabs(inst->x - old_x) >= kTol || std::fabs(inst->y - old_y) >= kTol || inst->orient != old_orient;
  if (!redraw_instG) return;
  if (moved)
    redraw_instG(inst, old_x, old_y, old_orient, 1, 1);
  else
    redraw_instG(inst, inst->x, inst->y, orient, 1, 0);
}

void on_components_end(void *) {
  tile_batch_close();
  if (routerG != 1 && route_neighboursG.gr_restore_init) route_neighboursG.gr_restore_init();
}

// The net of a name the design does not have: "base:number" approximated
// by the base net's groups.
int approximate_net(RestoreState *s, const char *name) {
  if (!s->names_warned) {
    s->names_warned = true;
    Ymessage_print2(YMSG_WARNING, "routing_start_net", "Restore file does not have the same net names.  Probably\n");
    Ymessage_print2(YMSG_WARNING, "routing_start_net", "the result of different global routing.  Approximating net groups.\n");
    Ymessage_print2(YMSG_WARNING, "routing_start_net",
                    "Unconnected nets should be reconnected using\nthe command 'icroute_unconnected_meganets'\n\n");
    for (int i = 1; i <= numnetsG; i++)
      if (netarrayG[i] && netarrayG[i]->name) s->name_tree.emplace(std::make_pair(std::string(netarrayG[i]->name), netarrayG[i]->group), i);
  }
  const char *colon = strrchr(name, ':');
  if (!colon) return 0;
  std::string base(name, static_cast<size_t>(colon - name));
  int number = atoi(colon + 1);
  auto exact = s->name_tree.find({base, number});
  if (exact != s->name_tree.end()) return exact->second;
  auto first = s->name_tree.lower_bound({base, 0});
  if (first != s->name_tree.end() && first->first.first == base) return first->second;
  Ymessage_print2(YMSG_ERROR, "routing_start_net", "could not find net:%s in design.  Ignored.\n", name);
  return 0;
}

void on_net(void *user, char *name, int group) {
  open_wiring_batch();
  RestoreState *s = state_of(user);
  s->net = ICnet_index(name, group);
  if (!s->net) s->net = approximate_net(s, name);
}

void on_wire_start(void *user, char *layer, double x, double y, double) {
  RestoreState *s = state_of(user);
  flush_wire_points(s);
  s->layer = layer_index_of(layer);
  collect(s, x, y);
}

void on_special_wire_start(void *user, char *layer, double, double x, double y, double extension) {
  on_wire_start(user, layer, x, y, extension);
}

void on_wire_point(void *user, double x, double y, double) { collect(state_of(user), x, y); }

void on_wire_via(void *user, char *name, double x, double y, double) {
  RestoreState *s = state_of(user);
  if (!s->net) return;
  flush_wire_points(s);
  const ViaEntry &e = file_via(s, name);
  int other = other_layer(name, e.a, e.b, s->layer);
  if (other) {
    if (RouterVia *via = e.via) {
      shift(via, &x, &y);
      _create_via(s->planes, via, x, y, s->net, 0);
    } else {
      Ymessage_print2(YMSG_ERROR, "routing_vianame", "Could not find via:%s in the design rules.\n", name);
      create_via(s->planes, s->layer, other, x, y, s->net);
    }
  }
  s->layer = other;
  collect(s, x, y);
}

void on_net_via(void *user, char *name, double x, double y, double) {
  RestoreState *s = state_of(user);
  if (!s->net) return;
  flush_wire_points(s);
  if (RouterVia *via = file_via(s, name).via) {
    shift(via, &x, &y);
    _create_via(s->planes, via, x, y, s->net, 0);
    if (routerG != 1 && route_neighboursG.gr_restore_via) route_neighboursG.gr_restore_via(via, x, y, s->net);
  } else {
    Ymessage_print2(YMSG_ERROR, "routing_vianame", "Could not find via:%s in the design rules.\n", name);
  }
  s->layer = 0;
}

void on_wire_rect(void *user, char *name, double x1, double y1, double x2, double y2) {
  RestoreState *s = state_of(user);
  if (!s->net) return;
  // A rectangle without a layer name ("RECT ( dx1 dy1 dx2 dy2 )", taken
  // from the point before it) lies on the layer of the wire it follows.
  int layer = name ? checked_layer(name, "routing_wire_rect") : s->layer;
  if (!name && !is_routing(layer)) {
    Ymessage_print(YMSG_ERROR, "routing_wire_rect", "Rectangle without a routing layer before it.\n");
    return;
  }
  if (!layer) return;
  YRECT r = {std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2)};
  YRECT g = r;
  for (double *v : {&r.x1, &r.y1, &r.x2, &r.y2}) *v = Yscale_remove_epsilon(*v);
  if (r.x2 - r.x1 < kTol || r.y2 - r.y1 < kTol) return;
  tile_create_back(TILE_BACK_OWN_NET, s->planes, layer, &r, s->net, TD_METAL, 0);
  if (routerG != 1 && route_neighboursG.gr_convert_geom) route_neighboursG.gr_convert_geom(&g, layer, s->net, 1);
}

void on_net_end(void *user) {
  RestoreState *s = state_of(user);
  flush_wire_points(s);
  s->layer = 0;
}

bool region_ignored(const RestoreState *s) { return s->ignore_keepouts && !s->fence; }

void on_fence(void *user, char *name, int fence) {
  RestoreState *s = state_of(user);
  s->fence = fence;
  s->layer = 0;
  s->xs.clear(), s->ys.clear();
  if (region_ignored(s)) return;
  std::string lower(name ? name : "");
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  s->layer = lower == "all" ? -1 : checked_layer(name, "routing_fence_start");
  s->xs.reserve(4), s->ys.reserve(4);
}

void on_fence_point(void *user, double x, double y) {
  RestoreState *s = state_of(user);
  if (region_ignored(s) || !s->layer) return;
  collect(s, Yscale_remove_epsilon(x), Yscale_remove_epsilon(y));
}

void on_fence_end(void *user) {
  RestoreState *s = state_of(user);
  int n = static_cast<int>(s->xs.size());
  if (region_ignored(s) || !s->layer) return;
  if (n < 2 || n % 2) {
    Ymessage_print2(YMSG_ERROR, "routing_fence_end",
                    n < 2 ? "keepin does not have enough points:%d\n" : "keepin has odd number of points:%d\n", n);
  } else {
    if (n == 2) {
      double x1 = std::fmin(s->xs[0], s->xs[1]), x2 = std::fmax(s->xs[0], s->xs[1]);
      double y1 = std::fmin(s->ys[0], s->ys[1]), y2 = std::fmax(s->ys[0], s->ys[1]);
      s->xs = {x1, x1, x2, x2}, s->ys = {y1, y2, y2, y1};
      n = 4;
    }
    // The record is only filed when every edge, the closing one included, is
    // horizontal or vertical.
    Ybuster_check_rect_init("fence");
    bool good = true;
    for (int i = 0; i < n && good; i++)
      good = !Ybuster_check_rect(s->xs[i], s->ys[i], s->xs[(i + 1) % n], s->ys[(i + 1) % n]);
    if (good) s->regions.push_back({s->xs, s->ys, s->layer & 0xffff, s->fence ? 0 : 1});
  }
  s->xs.clear(), s->ys.clear();
  s->layer = 0;
}

void on_icnetlist(void *, int contracted, int feeds) {
  tile_batch_close();
  bool netlist = (umodeG & UMODE_CONTRACTED) != 0, netlist_feeds = (umodeG & UMODE_FEEDS_RETAINED) != 0;
  const char *routine = "routing_contract";
  if (contracted && !netlist) {
    if (nummegaG > 0 && route_neighboursG.contract_netlist) route_neighboursG.contract_netlist(feeds);
  } else if (!contracted && netlist) {
    Ymessage_print2(YMSG_WARNING, routine, "Netlist is already contracted yet restore file is not.\n");
  } else if (contracted && netlist && netlist_feeds && !feeds) {
    Ymessage_print2(YMSG_WARNING, routine, "Netlist is contracted with feeds retained but\n");
    Ymessage_print2(YMSG_WARNING, routine, "restore file is contracted without retaining feeds.\n");
  } else if (contracted && netlist && !netlist_feeds && feeds) {
    Ymessage_print2(YMSG_WARNING, routine, "Netlist is contracted without retaining feeds but\n");
    Ymessage_print2(YMSG_WARNING, routine, "restore file is contracted with retaining feeds.\n");
  }
}

void on_iccover_pins(void *, int on) {
  tile_batch_close();
  output_cover_pins(on ? 1 : 0);
}

void install(DefReaderCallbacks *c, RestoreState *s) {
  c->design = on_design;
  c->units = on_units;
  c->real = on_real;
  c->component = on_component;
  c->component_place = on_component_place;
  c->components_end = on_components_end;
  c->net = on_net;
  c->wire_start = on_wire_start;
  c->special_wire_start = on_special_wire_start;
  c->wire_point = on_wire_point;
  c->wire_via = on_wire_via;
  c->net_via = on_net_via;
  c->wire_rect = on_wire_rect;
  c->net_end = on_net_end;
  c->fence = on_fence;
  c->fence_point = on_fence_point;
  c->fence_end = on_fence_end;
  c->icnetlist = on_icnetlist;
  c->iccover_pins = on_iccover_pins;
  for (int slot : {YDEF_DESIGN, YDEF_UNITS, YDEF_REAL, YDEF_COMPONENT, YDEF_COMPONENT_PLACE, YDEF_COMPONENTS_END,
                   YDEF_NET, YDEF_WIRE_START, YDEF_SPECIAL_WIRE_START, YDEF_WIRE_POINT, YDEF_WIRE_VIA, YDEF_NET_VIA,
                   YDEF_WIRE_RECT, YDEF_NET_END, YDEF_FENCE, YDEF_FENCE_POINT, YDEF_FENCE_END, YDEF_ICNETLIST,
                   YDEF_ICCOVER_PINS})
    c->userdata[slot] = s;
}

bool routable(int net) {
  RouterNet *n = rnet(net);
  return n && (n->rflags & NET_ROUTE);
}

}  // namespace

int layer_index_of(const char *name) { return index_of_id(Yreadpar_layer2id(name)); }

int via_other_layer(const char *via, int layer) {
  int a, b;
  via_layers(via, &a, &b);
  return other_layer(via, a, b, layer);
}

int restore_routing(const char *file, int ignore_keepouts) {
  umodeG &= ~UMODE_GRID_IN_USE;
  RestoreState state;
  state.ignore_keepouts = ignore_keepouts;
  state.planes = router_planes(routerG);
  install(Ydef_read_callback_funcs(1), &state);
  if (route_neighboursG.remove_keepins) route_neighboursG.remove_keepins();
  int result = Ydef_read(file, 0, 1);
  tile_batch_close();
  const RouteNeighbours &n = route_neighboursG;
  // Each record goes to the head of the keep-in list: filed last to first,
  // the list keeps the file's order, so that the routing file written from
  // it lists the regions as the restored file did.
  if (n.add_keepin)
    for (auto r = state.regions.rbegin(); r != state.regions.rend(); ++r)
      n.add_keepin(r->xs.data(), r->ys.data(), static_cast<int>(r->xs.size()), r->layer, r->kind);
  add_max_keepins();
  add_keepins();
  if (n.virtual_pin_assignment) n.virtual_pin_assignment();
  if (n.verify_keepouts) n.verify_keepouts();
  if (n.pin_width_check) n.pin_width_check();
  for (int net = 1; net <= numnetsG; net++)
    if (routable(net)) restore_net_pins(net, 2, nullptr);
  if (routerG == 1)
    convert_to_contours(nullptr);
  else if (n.gr_convert_to_grid)
    n.gr_convert_to_grid();
  if (n.update_net_bbox) n.update_net_bbox();
  if (n.drc_database_clean) n.drc_database_clean();
  return result;
}

void restore_routing_pin(int net) {
  if (!route_neighboursG.net_pins || !route_neighboursG.restore_pin) return;
  int count = route_neighboursG.net_pins(net, nullptr, 0);
  for (int pin = 1; pin <= count; pin++) route_neighboursG.restore_pin(net, pin, 6);
}

