// Switchboxes routed one at a time in real planes that hold their own pins
// and the design's shapes inside them, the routed plane sets put aside and
// copied back under the nets' base nets; and the mirrored route of the
// partner of a symmetrical net pair.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "pins.h"
#include "route.h"
#include "rules.h"
#include "timing.h"
#include "ymessage.h"

namespace {

constexpr double kTol = 0.00001;

YINST *currentS;
bool initialisedS;
int firstS;                                   // instance index of the first switchbox
std::vector<std::vector<YTILEPLANE *>> savedS;  // by instance index - firstS; 1..layers

// The design as read, before the first switchbox emptied the planes: the
// cells' pins and obstructions and the fixed wiring a switchbox's routing
// must keep clear of.
struct Shape {
  int layer;
  YRECT rect;
  int net;
  int flags;
};
std::vector<Shape> designS;

// The design's shapes filed by the bins of a grid over the switchboxes, so
// that a switchbox finds the shapes inside it without walking them all.
struct ShapeBins {
  double x0 = 0, y0 = 0, step = 1;
  int nx = 0, ny = 0;
  std::vector<std::vector<int>> bins;  // shape indices, ascending
  std::vector<int> seen;               // by shape: the last query that took it
  int query = 0;
};
ShapeBins binsS;

int bin_of(double v, double origin, int count) {
  return std::clamp(static_cast<int>(std::floor((v - origin) / binsS.step)), 0, count - 1);
}

// The bins cover the switchboxes, the only areas asked for; a shape beyond
// them (a keep-in round the design) is filed in the edge bins.
void file_design_shapes() {
  binsS = {};
  double x1 = YTILE_MAX, y1 = YTILE_MAX, x2 = -YTILE_MAX, y2 = -YTILE_MAX;
  for (int i = 1; i <= numinstsG; i++)
    if (is_switchbox(instarrayG[i])) {
      double l, b, r, t;
      Ystructure_inst_boundary(instarrayG[i], &l, &b, &r, &t);
      x1 = std::min(x1, l), y1 = std::min(y1, b), x2 = std::max(x2, r), y2 = std::max(y2, t);
    }
  if (designS.empty() || x1 >= x2 || y1 >= y2) return;
  // About as many bins as shapes, at most 512 a side.
  const double side = std::max({x2 - x1, y2 - y1, kTol});
  const int per_side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(designS.size()))), 1, 512);
  binsS.x0 = x1, binsS.y0 = y1, binsS.step = side / per_side;
  binsS.nx = std::max(1, static_cast<int>(std::ceil((x2 - x1) / binsS.step)));
  binsS.ny = std::max(1, static_cast<int>(std::ceil((y2 - y1) / binsS.step)));
  binsS.bins.assign(static_cast<size_t>(binsS.nx) * static_cast<size_t>(binsS.ny), {});
  binsS.seen.assign(designS.size(), 0);
  for (size_t i = 0; i < designS.size(); i++) {
    const YRECT &r = designS[i].rect;
    for (int bx = bin_of(r.x1, binsS.x0, binsS.nx); bx <= bin_of(r.x2, binsS.x0, binsS.nx); bx++)
      for (int by = bin_of(r.y1, binsS.y0, binsS.ny); by <= bin_of(r.y2, binsS.y0, binsS.ny); by++)
        binsS.bins[static_cast<size_t>(by) * binsS.nx + bx].push_back(static_cast<int>(i));
  }
}

// The indices of the design's shapes that may meet the box, in the order
// they were kept (the order they are drawn in).
std::vector<int> shapes_near(double l, double b, double r, double t) {
  std::vector<int> out;
  if (binsS.bins.empty()) return out;
  binsS.query++;
  for (int bx = bin_of(l, binsS.x0, binsS.nx); bx <= bin_of(r, binsS.x0, binsS.nx); bx++)
    for (int by = bin_of(b, binsS.y0, binsS.ny); by <= bin_of(t, binsS.y0, binsS.ny); by++)
      for (int i : binsS.bins[static_cast<size_t>(by) * binsS.nx + bx])
        if (binsS.seen[static_cast<size_t>(i)] != binsS.query) {
          binsS.seen[static_cast<size_t>(i)] = binsS.query;
          out.push_back(i);
        }
  std::sort(out.begin(), out.end());
  return out;
}

int layers() { return Yreadpar_numlayers(); }

// Empties a plane with its history off, or makes it.
void fresh(YTILEPLANE **&vector, int layer) {
  if (!vector) return;
  if (vector[layer]) {
    Ytile_history_disable(vector[layer]);
    Ytile_empty(vector[layer]);
  } else {
    vector[layer] = _Ytile_init(nullptr, 0, 0, 0);
  }
  // An undo reads the layer of the space it puts back from its plane: on a
  // plane without one the contours over a removed wire are not made again.
  vector[layer]->layer = layer;
}

// The name of a piece net "base:k" without its ":k".
std::string base_name(const char *name) {
  std::string n = name ? name : "";
  size_t colon = n.rfind(':');
  return colon == std::string::npos ? n : n.substr(0, colon);
}

// The base net of every net name: the net of the name with the lowest group
// number (pieces share their base name once the input has grouped them).
std::unordered_map<std::string, int> base_nets() {
  std::unordered_map<std::string, int> base;
  for (int i = 1; i <= numnetsG; i++) {
    if (!netarrayG[i] || !netarrayG[i]->name) continue;
    auto [it, fresh] = base.emplace(netarrayG[i]->name, i);
    if (!fresh && netarrayG[i]->group < netarrayG[it->second]->group) it->second = i;
  }
  return base;
}

// The nets bound to a switchbox pin: the ones the switchboxes route.
std::vector<bool> switchbox_nets() {
  std::vector<bool> on(static_cast<size_t>(numnetsG) + 1);
  for (int i = 1; i <= numinstsG; i++)
    if (is_switchbox(instarrayG[i]))
      for (YGPIN *p = instarrayG[i]->pins; p; p = p->next)
        if (p->net >= 1 && p->net <= numnetsG) on[static_cast<size_t>(p->net)] = true;
  return on;
}

// The net a piece net's tiles go back to: the base of a name "base:k", else
// the base of its own name; -1 drops the tile (an invalid net, or a net no
// switchbox routes: the surroundings drawn into the box).
int base_net(const std::unordered_map<std::string, int> &base, const std::vector<bool> &routed, int net) {
  if (net == 0) return 0;
  if (net < 1 || net > numnetsG || !netarrayG[net] || !netarrayG[net]->name || !routed[static_cast<size_t>(net)])
    return -1;
  auto it = base.find(base_name(netarrayG[net]->name));
  return it == base.end() ? net : it->second;
}

void copy_back(const std::vector<YTILEPLANE *> &set, const std::unordered_map<std::string, int> &base,
               const std::vector<bool> &routed) {
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int layer = 1; layer < static_cast<int>(set.size()); layer++) {
    YTILEPLANE *saved = set[static_cast<size_t>(layer)];
    if (!saved || !rtilesG[layer]) continue;
    Ytile_history_disable(saved);
    Ytile_history_disable(rtilesG[layer]);
    std::vector<std::pair<YRECT, TILEDATA *>> tiles;
    for (YTILE *t = Ytile_enumerate(saved, &all, nullptr); t; t = Ytile_enumerate(saved, &all, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      if (!d || d->flags == TD_KEEPIN) continue;
      YRECT r;
      Ytile_rect_orient(saved, t, &r);
      tiles.emplace_back(r, d);
    }
    for (auto &[r, d] : tiles) {
      int net = base_net(base, routed, d->net);
      if (net < 0) continue;
      tile_create(PLANE_REAL, layer, &r, net, (d->flags & TD_PIN) ? TD_METAL : d->flags);
    }
  }
}

void keep_design_shapes() {
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int layer = 1; layer <= router_tech()->nlayers; layer++) {
    if (!rtilesG || !rtilesG[layer]) continue;
    for (YTILE *t = Ytile_enumerate(rtilesG[layer], &all, nullptr); t; t = Ytile_enumerate(rtilesG[layer], &all, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      if (!d) continue;
      YRECT r;
      Ytile_rect_orient(rtilesG[layer], t, &r);
      designS.push_back({layer, r, d->net, d->flags});
    }
  }
  file_design_shapes();
}

// The switchbox's pins by the base name of their nets.
using PinsByBase = std::unordered_map<std::string, std::vector<RouterGpin *>>;

PinsByBase pins_by_base(YINST *inst) {
  PinsByBase out;
  for (YGPIN *g = inst->pins; g; g = g->next)
    if (g->net >= 1 && g->net <= numnetsG && netarrayG[g->net])
      out[base_name(netarrayG[g->net]->name)].push_back(rpin(g));
  return out;
}

// The net a design shape is drawn under in the switchbox: for a net the box
// routes, the piece whose pin meets the shape on its layer, else its first
// piece there; any other shape keeps its own net.
int piece_for(const PinsByBase &pins, const Shape &s) {
  if (s.net < 1 || s.net > numnetsG || !netarrayG[s.net]) return s.net;
  auto it = pins.find(base_name(netarrayG[s.net]->name));
  if (it == pins.end()) return s.net;
  for (const RouterGpin *p : it->second)
    for (int i = 1; i <= p->ntiles; i++) {
      const PinTile &t = p->tiles[i];
      if (t.data && t.data->layer == s.layer && pin_rect_gap(t.rect, s.rect) == 0) return p->net;
    }
  return it->second.front()->net;
}

// Calls f with each of the design's shapes that meets the box and its part
// inside the box.
template <typename F>
void for_shapes_inside(double l, double b, double r, double t, F f) {
  for (int i : shapes_near(l, b, r, t)) {
    const Shape &s = designS[static_cast<size_t>(i)];
    const YRECT c = {std::max(s.rect.x1, l), std::max(s.rect.y1, b), std::min(s.rect.x2, r), std::min(s.rect.y2, t)};
    if (c.x1 < c.x2 && c.y1 < c.y2) f(s, c);
  }
}

// How far the keep-ins round a switchbox reach beyond its sides.
double keepin_band() { return 10 * router_tech()->pitch[1]; }

// The switchbox's surroundings: the design's shapes inside it, as the
// routing of the whole design would find them, and keep-ins all round
// outside it, so that no route leaves the box, through a side pin's gap in
// its frame either.  A shape of a net the box routes is drawn under the
// piece the box routes of it: the other nets keep clear of it and the
// piece reaches its pin through it.
void draw_surroundings(YINST *inst) {
  const PinsByBase pins = pins_by_base(inst);
  double l, b, r, t;
  Ystructure_inst_boundary(inst, &l, &b, &r, &t);
  for_shapes_inside(l, b, r, t, [&](const Shape &s, YRECT c) {
    tile_create(PLANE_REAL, s.layer, &c, piece_for(pins, s), s.flags);
  });
  const double w = keepin_band();
  const YRECT outside[4] = {{l - w, b - w, l, t + w}, {r, b - w, r + w, t + w}, {l, b - w, r, b}, {l, t, r, t + w}};
  for (int layer = 1; layer <= router_tech()->nrouting; layer++)
    for (YRECT o : outside) tile_create(PLANE_REAL, layer, &o, 0, TD_KEEPIN);
}

// Whether a box routes a design shape's net (as pieces of it).
bool routed_in(const PinsByBase &pins, const Shape &s) {
  return s.net >= 1 && s.net <= numnetsG && netarrayG[s.net] && pins.count(base_name(netarrayG[s.net]->name));
}

// The box's own drawing lays a keep-in frame a wire's width wide inside and
// outside its sides over the surroundings, and the keep-ins round the box
// cover what lies beyond it; a keep-in asks no spacing.  The shapes of the
// nets the box does not route come back over the keep-ins, whole, where
// they lie under the frame or outside the box within the spacing they ask
// of its sides, so that the routing keeps that spacing from them (the box's
// pins stay).  The nets the box routes get their metal under the frame back
// too, inside the box only and under their pieces: a feed port at the side,
// or one of the row beyond reaching in across it, left keep-in would let
// another net's route come closer to it than the spacing.
void redraw_framed_shapes(YINST *inst) {
  const PinsByBase pins = pins_by_base(inst);
  double l, b, r, t;
  Ystructure_inst_boundary(inst, &l, &b, &r, &t);
  const double band = keepin_band();
  for (int i : shapes_near(l - band, b - band, r + band, t + band)) {
    const Shape &s = designS[static_cast<size_t>(i)];
    if (s.layer > router_tech()->nrouting || s.flags == TD_KEEPIN || !rtilesG[s.layer]) continue;
    const double w = router_tech()->width[s.layer];
    if (s.rect.x1 >= l + w && s.rect.x2 <= r - w && s.rect.y1 >= b + w && s.rect.y2 <= t - w) continue;
    const bool routed = routed_in(pins, s);
    const int net = routed ? piece_for(pins, s) : s.net;
    YRECT shape = s.rect;
    double side[4];
    spacing_table_rect(&shape, s.layer, s.net, side, 0);
    // A shape of no net (an unused pin) is the box's only inside it, and so
    // is the box's own nets' metal.
    const double reach = s.net >= 1 && !routed ? std::min(band, *std::max_element(side, side + 4)) : 0;
    if (shape.x2 <= l - reach || shape.x1 >= r + reach || shape.y2 <= b - reach || shape.y1 >= t + reach) continue;
    if (s.net < 1 || routed) shape = {std::max(shape.x1, l), std::max(shape.y1, b), std::min(shape.x2, r), std::min(shape.y2, t)};
    YTILEPLANE *plane = rtilesG[s.layer];
    std::vector<YRECT> kept;
    for (YTILE *k = Ytile_enumerate(plane, &shape, nullptr); k; k = Ytile_enumerate(plane, &shape, k)) {
      const auto *d = static_cast<const TILEDATA *>(k->data);
      if (!d || d->flags != TD_KEEPIN) continue;
      YRECT o;
      Ytile_rect_orient(plane, k, &o);
      o = {std::max(o.x1, shape.x1), std::max(o.y1, shape.y1), std::min(o.x2, shape.x2), std::min(o.y2, shape.y2)};
      if (o.x1 < o.x2 && o.y1 < o.y2) kept.push_back(o);
    }
    for (YRECT &o : kept) tile_create(PLANE_REAL, s.layer, &o, net, s.flags);
  }
}

// The end of a side pin's run into the box along x (dir 1 from the left
// side, -1 from the right) or along y (1 from the bottom, -1 from the top),
// cut back to stay the layer's spacing clear of another net's shape or an
// obstacle in its way or beyond its end (another side's run among them),
// and ending where it meets the net's own metal: the route reaches the pin
// there, and metal run on past it would widen that metal beside its
// neighbours.
double clear_run(int layer, int net, const YRECT &run, bool along_x, int dir) {
  const double base = router_tech()->spacing[layer];
  // The spacing table may ask more of a wide shape than the layer's own.
  const double reach = std::max(base, spacing_table_lookup(layer, 1e30, 1e30));
  const double before = dir > 0 ? 0 : reach, after = dir > 0 ? reach : 0;
  YRECT area = along_x ? YRECT{run.x1 - before, run.y1 - reach, run.x2 + after, run.y2 + reach}
                       : YRECT{run.x1 - reach, run.y1 - before, run.x2 + reach, run.y2 + after};
  double end = along_x ? (dir > 0 ? run.x2 : run.x1) : (dir > 0 ? run.y2 : run.y1);
  const double start = along_x ? (dir > 0 ? run.x1 : run.x2) : (dir > 0 ? run.y1 : run.y2);
  YTILEPLANE *plane = rtilesG[layer];
  for (YTILE *t = plane ? Ytile_enumerate(plane, &area, nullptr) : nullptr; t; t = Ytile_enumerate(plane, &area, t)) {
    const auto *d = static_cast<const TILEDATA *>(t->data);
    if (!d || d->flags == TD_KEEPIN) continue;
    YRECT o;
    Ytile_rect_orient(plane, t, &o);
    if (o.x2 <= area.x1 + kTol || o.x1 >= area.x2 - kTol || o.y2 <= area.y1 + kTol || o.y1 >= area.y2 - kTol) continue;
    // Beside the run, within its spacing, only what lies ahead of the pin:
    // the side's other pins lie beside it, a separation away.
    const bool on_it = along_x ? o.y2 > run.y1 + kTol && o.y1 < run.y2 - kTol : o.x2 > run.x1 + kTol && o.x1 < run.x2 - kTol;
    if (d->net == net) {
      const bool into = along_x ? (dir > 0 ? o.x2 > start + kTol : o.x1 < start - kTol)
                                : (dir > 0 ? o.y2 > start + kTol : o.y1 < start - kTol);
      if (!on_it || !into) continue;
      // The near side of the net's metal, at the pin where it reaches the pin.
      const double met = along_x ? (dir > 0 ? o.x1 : o.x2) : (dir > 0 ? o.y1 : o.y2);
      end = dir > 0 ? std::min(end, std::max(met, start)) : std::max(end, std::min(met, start));
      continue;
    }
    const double ahead = along_x ? (dir > 0 ? o.x1 - run.x1 : run.x2 - o.x2) : (dir > 0 ? o.y1 - run.y1 : run.y2 - o.y2);
    if (!on_it && ahead < -kTol) continue;
    // What the wider of the run and the shape asks over the run they share.
    const double wide = std::max(std::min(run.x2 - run.x1, run.y2 - run.y1), std::min(o.x2 - o.x1, o.y2 - o.y1));
    const double shared = std::max(std::min(run.x2, o.x2) - std::max(run.x1, o.x1), std::min(run.y2, o.y2) - std::max(run.y1, o.y1));
    const double s = std::max(base, spacing_table_lookup(layer, wide, std::max(0.0, shared)));
    if (!on_it && (along_x ? o.y2 <= run.y1 - s + kTol || o.y1 >= run.y2 + s - kTol
                           : o.x2 <= run.x1 - s + kTol || o.x1 >= run.x2 + s - kTol))
      continue;
    const double near = along_x ? (dir > 0 ? o.x1 - s : o.x2 + s) : (dir > 0 ? o.y1 - s : o.y2 + s);
    end = dir > 0 ? std::min(end, near) : std::max(end, near);
  }
  return end;
}

// A pin on a side of the switchbox lies in the keep-in frame along the
// sides: its net's metal runs on from it into the box, beyond the frame and
// the spacing the frame keeps, for the route to reach, but not into the
// way of another net's shape, nor past the far side of a box narrower than
// the run (the box beyond routes there without seeing it).
void reach_side_pins(YINST *inst) {
  double l, b, r, t;
  Ystructure_inst_boundary(inst, &l, &b, &r, &t);
  RouterTech *tech = router_tech();
  for (YGPIN *g = inst->pins; g; g = g->next) {
    RouterGpin *p = rpin(g);
    for (int i = 1; i <= p->ntiles; i++) {
      const TILEDATA *d = p->tiles[i].data;
      if (!d || d->layer < 1 || d->layer > tech->nrouting) continue;
      const double run = 2.5 * tech->width[d->layer] + tech->spacing[d->layer];
      YRECT s = p->tiles[i].rect;
      const YRECT pin = s;
      if (s.x1 <= l + kTol)
        s.x2 = std::max(pin.x2, clear_run(d->layer, d->net, {pin.x2, s.y1, std::max(pin.x2, std::min(l + run, r)), s.y2}, true, 1));
      else if (s.x2 >= r - kTol)
        s.x1 = std::min(pin.x1, clear_run(d->layer, d->net, {std::min(pin.x1, std::max(r - run, l)), s.y1, pin.x1, s.y2}, true, -1));
      else if (s.y1 <= b + kTol)
        s.y2 = std::max(pin.y2, clear_run(d->layer, d->net, {s.x1, pin.y2, s.x2, std::max(pin.y2, std::min(b + run, t))}, false, 1));
      else if (s.y2 >= t - kTol)
        s.y1 = std::min(pin.y1, clear_run(d->layer, d->net, {s.x1, std::min(pin.y1, std::max(t - run, b)), s.x2, pin.y1}, false, -1));
      else
        continue;
      tile_create(PLANE_REAL, d->layer, &s, d->net, TD_METAL);
    }
  }
}

void free_set(std::vector<YTILEPLANE *> &set) {
  for (YTILEPLANE *p : set)
    if (p) Ytile_free(p);
  set.clear();
}

// Mirrors a point about the record's axis (vertical or horizontal only).
void mirror(const SASYMNET *r, double *x, double *y) {
  bool vertical = std::fabs(r->x1 - r->x2) < kTol && std::fabs(r->y1 - r->y2) >= kTol;
  bool horizontal = std::fabs(r->y1 - r->y2) < kTol && std::fabs(r->x1 - r->x2) >= kTol;
  if (vertical) *x = 2 * r->x1 - *x;
  if (horizontal) *y = 2 * r->y1 - *y;
}

}  // namespace

void switchbox_init() {
  if (initialisedS) return;
  initialisedS = true;
  int count = 0;
  firstS = 0;
  for (int i = 1; i <= numinstsG; i++)
    if (is_switchbox(instarrayG[i])) {
      if (!firstS) firstS = i;
      count++;
    }
  savedS.assign(static_cast<size_t>(count), {});
  keep_design_shapes();
}

int switchbox_prep(YINST *inst) {
  currentS = inst;
  RouterTech *t = router_tech();
  for (int layer = 1; layer <= layers() && layer <= t->nlayers; layer++) {
    fresh(rtilesG, layer);
    fresh(wiresG, layer);
    if (layer <= t->nrouting) fresh(ctilesG, layer);
  }
  if (inst) draw_surroundings(inst);
  // The design reader draws no switchbox, so its pins have no tiles until
  // it is drawn here; the router pins are built from those tiles.
  if (inst && draw_instG) draw_instG(PLANE_REAL, inst, 0, 0);
  if (inst) redraw_framed_shapes(inst);
  if (inst) reach_side_pins(inst);
  // The wide pin areas go with the planes: those found before are another
  // set's, under the whole nets, and would paint their contours over this
  // one's pieces.
  vmodeG |= VMODE_PIN_FAT_STALE;
  if (route_neighboursG.add_pins_to_array && route_neighboursG.add_pins_to_array(inst)) return 1;
  if (route_neighboursG.clean_tmp_database) route_neighboursG.clean_tmp_database(16);
  return 0;
}

void switchbox_save(YINST *inst) {
  int at = inst ? rinst(inst)->index - firstS : -1;
  // A switchbox beyond the counted range widens the saved sets.
  if (at >= static_cast<int>(savedS.size())) savedS.resize(static_cast<size_t>(at) + 1);
  RouterTech *t = router_tech();
  if (at >= 0) {
    std::vector<YTILEPLANE *> &set = savedS[static_cast<size_t>(at)];
    free_set(set);
    set.assign(static_cast<size_t>(t->nlayers) + 1, nullptr);
    for (int layer = 1; layer <= t->nlayers; layer++) {
      set[static_cast<size_t>(layer)] = rtilesG[layer];
      rtilesG[layer] = nullptr;
    }
  }
  currentS = nullptr;
}

YINST *switchbox_inst() { return currentS; }

void switchbox_restore(int single) {
  switchbox_prep(nullptr);
  if (single) return;
  auto base = base_nets();
  const std::vector<bool> routed = switchbox_nets();
  for (std::vector<YTILEPLANE *> &set : savedS) copy_back(set, base, routed);
  if (route_neighboursG.tiledata_routing_init) route_neighboursG.tiledata_routing_init(1, 1);
}

SASYMNET *symmetry_net(int net, int *partner) {
  if (!SAsymnetsG || net < 1 || net > numnetsG) return nullptr;
  SASYMNET *r = SAsymnetsG[net];
  if (!r || !partner) return r;
  if (r->lower == net) {
    *partner = r->higher;
  } else if (r->higher == net) {
    *partner = r->lower;
  } else {
    Ymessage_print2(YMSG_ERROR, "symmetry_net", "multiple symmetric constraints not supported yet. Net:%d\n", net);
    return nullptr;
  }
  return r;
}

ClSegment *clone_path(const ClSegment *path) {
  ClSegment *head = nullptr, *tail = nullptr;
  for (const ClSegment *s = path; s; s = s->next) {
    ClSegment *c = clseg_new();
    *c = *s;
    c->xtree = c->ytree = nullptr;  // the trees stay with the original
    c->next = nullptr;
    c->prev = tail;
    if (tail)
      tail->next = c;
    else
      head = c;
    tail = c;
  }
  return head;
}

ClSegment *symmetrically_mirror_path(ClSegment *path, const SASYMNET *r) {
  for (ClSegment *s = path; s; s = s->next) {
    mirror(r, &s->x1, &s->y1);
    mirror(r, &s->x2, &s->y2);
    if (!(s->state & CL_VIA)) continue;
    mirror(r, &s->via_x, &s->via_y);
    mirror(r, &s->via_area.x1, &s->via_area.y1);
    mirror(r, &s->via_area.x2, &s->via_area.y2);
    if (s->via_area.x1 > s->via_area.x2) std::swap(s->via_area.x1, s->via_area.x2);
    if (s->via_area.y1 > s->via_area.y2) std::swap(s->via_area.y1, s->via_area.y2);
  }
  return path;
}

ClSegment *construct_symmetric_route(ClSegment *path, int net, ClSegment **conflict) {
  if (conflict) *conflict = nullptr;
  int partner = 0;
  SASYMNET *r = symmetry_net(net, &partner);
  if (!r) {
    Ymessage_print2(YMSG_ERROR, "construct_symmetric_route", "No symmetrical information for net:%d\n", net);
    return nullptr;
  }
  ClSegment *mirrored = symmetrically_mirror_path(clone_path(path), r);
  bool conflicts = false;
  for (ClSegment *s = mirrored; s; s = s->next) {
    YRECT shapes[2];
    int count = clf_tile_dimensions(s, &shapes[0], &shapes[1]);
    double h = net_half_width(net, s->layer);
    for (int i = 0; i < count; i++) {
      YRECT g = {shapes[i].x1 - h, shapes[i].y1 - h, shapes[i].x2 + h, shapes[i].y2 + h};
      if (route_neighboursG.notch_check_dsn_rule && !route_neighboursG.notch_check_dsn_rule(s->layer, &g, partner)) {
        s->state |= CL_OVER_NET;
        conflicts = true;
      }
    }
  }
  for (ClSegment *s = mirrored; s; s = s->next)
    if ((s->state & CL_VIA) && !(s->state2 & CL_COPY)) {
      double x, y;
      calc_via_placement(s, &x, &y, 3);
    }
  if (conflicts && conflict) *conflict = mirrored;
  return mirrored;
}

int add_symmetrical_segments(ClSegment *path, int net) {
  int partner = 0;
  if (!symmetry_net(net, &partner)) {
    Ymessage_print2(YMSG_ERROR, "add_symmetrical_segments", "No symmetrical information for net:%d\n", net);
    return 1;
  }
  if (!path) return 1;
  int result = add_centerline_segments((umodeG & UMODE_FULL_REPAINT) ? PLANE_REAL : PLANE_REALROUTE, path, partner, 0);
  if (route_neighboursG.bloat_net) route_neighboursG.bloat_net(partner, 0, 0);
  return result;
}
