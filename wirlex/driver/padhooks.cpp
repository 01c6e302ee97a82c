// The router's answers to the pad placement: the core and pad-ring areas,
// where a pad should meet its net (on the pin or on the net's routing
// inside the core), and taking the pad pins out of routing and back.
#include <algorithm>
#include <cmath>
#include <vector>

#include "driver.h"
#include "pads.h"
#include "ydeck.h"
#include "yquad.h"

namespace {

constexpr double kNoCost = 8796093022208.0;  // 2^43
// Meeting points along the side at or beyond the threshold cost the
// threshold times (1 + multiplier) more.
constexpr double kThreshold = 100.0, kMultiplier = 1.0;

// A piece of the current net's routing inside the core.
struct Candidate {
  double x1, y1, x2, y2;  // first: the quad tree reads them
  int layer;
};

// The routing of the net the pad placement asked about last.
struct PadHookState {
  int net = 0;
  std::vector<Candidate> candidates;
  YQUADRECT *tree = nullptr;
} stateS;

bool is_pad_inst(const YINST *inst) {
  return inst && inst->model && base_model_type(inst->model) == YMODEL_PAD;
}

// Costs one rectangle; the cheapest so far gives the point.
struct Best {
  double cost = kNoCost, x = 0, y = 0;
  void offer(double c, double px, double py) {
    if (c < cost) cost = c, x = px, y = py;
  }
};

// Against a target (x1, y1, x2, y2): the gap plus the threshold penalty.
void cost_to_target(const YRECT &r, const double *t, int side, Best *best) {
  double gap = 0, p[2];
  const double lo[2] = {r.x1, r.y1}, hi[2] = {r.x2, r.y2}, tlo[2] = {t[0], t[1]}, thi[2] = {t[2], t[3]};
  for (int a = 0; a < 2; a++) {
    const double apart = std::max(lo[a], tlo[a]) - std::min(hi[a], thi[a]);
    if (apart > 0) {
      gap += apart;
      p[a] = (thi[a] - lo[a] >= hi[a] - tlo[a]) ? hi[a] : lo[a];
    } else {
      p[a] = std::max(lo[a], tlo[a]);
    }
  }
  const double along = SApad_horizontal(side) ? p[0] : p[1];
  best->offer(gap + (along >= kThreshold ? kThreshold * (1 + kMultiplier) : 0), p[0], p[1]);
}

// Against the core edge of the side: the distance to the edge line.
void cost_to_side(const YRECT &r, int side, Best *best) {
  const double *core = SAcoreG;  // left, right, bottom, top
  const double mx = (r.x1 + r.x2) / 2, my = (r.y1 + r.y2) / 2;
  double line, lo, hi;
  switch (side) {
    case SAPAD_LEFT: line = core[0], lo = r.x1, hi = r.x2; break;
    case SAPAD_RIGHT: line = core[1], lo = r.x1, hi = r.x2; break;
    case SAPAD_TOP: line = core[3], lo = r.y1, hi = r.y2; break;
    default: line = core[2], lo = r.y1, hi = r.y2; break;
  }
  const double cost = std::max(0.0, std::max(line, lo) - std::min(line, hi));
  const bool crosses = cost == 0;
  switch (side) {
    case SAPAD_LEFT: best->offer(cost, crosses ? core[0] : r.x1, my); break;
    case SAPAD_RIGHT: best->offer(cost, crosses ? core[1] : r.x2, my); break;
    case SAPAD_TOP: best->offer(cost, mx, crosses ? core[3] : r.y2); break;
    default: best->offer(cost, mx, crosses ? core[2] : r.y1); break;
  }
}

void forget_routing() {
  if (stateS.tree) Yquadrect_free(stateS.tree);
  stateS.tree = nullptr;
  stateS.candidates.clear();
  stateS.net = 0;
}

// The net's routed tiles that overlap the core, clipped to it.
void trace_routing(int net) {
  forget_routing();
  stateS.net = net;
  for (const RoutedTile &t : net_routed_tiles(net)) {
    Candidate c{std::max(t.rect.x1, SAcoreG[0]), std::max(t.rect.y1, SAcoreG[2]), std::min(t.rect.x2, SAcoreG[1]),
                std::min(t.rect.y2, SAcoreG[3]), t.layer};
    if (c.x2 - c.x1 > 0 && c.y2 - c.y1 > 0) stateS.candidates.push_back(c);
  }
  if (stateS.candidates.empty()) return;
  stateS.tree = Yquadrect_init(nullptr, nullptr);
  for (Candidate &c : stateS.candidates) Yquadrect_add(stateS.tree, &c);
}

}  // namespace

int pad_area_hook(int kind, double *left, double *bottom, double *right, double *top, int) {
  double box[4];
  if (SApad_modeG & SAPAD_CORE_GIVEN) {
    std::copy(SAcoreG, SAcoreG + 4, box);
  } else {
    empty_box(box);
    for (int i = 1; instarrayG && i <= numinstsG; i++) {
      YINST *inst = instarrayG[i];
      if (!inst || !inst->model || !real_instance(inst)) continue;
      const int type = base_model_type(inst->model);
      if (type == YMODEL_SWITCHBOX || (kind != 2 && type == YMODEL_PAD)) continue;
      YRECT r;
      Ystructure_inst_boundary(inst, &r.x1, &r.y1, &r.x2, &r.y2);
      extend_box(box, r);
    }
  }
  if (kind == SAPAD_RING) {
    box[0] -= SAcore_to_padspaceG[0], box[1] += SAcore_to_padspaceG[1];
    box[2] -= SAcore_to_padspaceG[2], box[3] += SAcore_to_padspaceG[3];
  }
  *left = box[0], *right = box[1], *bottom = box[2], *top = box[3];
  return 1;
}

void pad_pin_position(YGPIN *pin, const double *target, double *x, double *y, int side) {
  Best best;
  const RouterGpin *p = rpin(pin);
  for (int t = 1; t <= p->ntiles; t++) {
    if (target)
      cost_to_target(p->tiles[t].rect, target, side, &best);
    else
      cost_to_side(p->tiles[t].rect, side, &best);
  }
  if (pin->net >= 1 && pin->net <= numnetsG && pin->net != stateS.net) trace_routing(pin->net);
  if (pin->net == stateS.net && stateS.tree) {
    if (target) {
      auto *c = static_cast<Candidate *>(
          Yquadrect_find_closest(stateS.tree, (target[0] + target[2]) / 2, (target[1] + target[3]) / 2));
      if (c) cost_to_target(YRECT{c->x1, c->y1, c->x2, c->y2}, target, side, &best);
    } else {
      for (const Candidate &c : stateS.candidates) cost_to_side(YRECT{c.x1, c.y1, c.x2, c.y2}, side, &best);
    }
  }
  *x = std::round(best.x), *y = std::round(best.y);
  SApad_grid_closest(nullptr, x, y, side);
}

// The placement asks for the point of a pin without naming the pad's side:
// the pin is met on the side of the core it comes nearest.  Pins move with
// their pads when the router moves the pad instances.
void pad_pin_position_hook(YGPIN *pin, double *x, double *y, int move, int) {
  if (move) return;
  double best = kNoCost;
  for (int side = SAPAD_LEFT; side <= SAPAD_BOTTOM; side++) {
    double px, py;
    pad_pin_position(pin, nullptr, &px, &py, side);
    const double *core = SAcoreG;
    const double d = side == SAPAD_LEFT    ? std::fabs(px - core[0])
                     : side == SAPAD_RIGHT ? std::fabs(px - core[1])
                     : side == SAPAD_TOP   ? std::fabs(py - core[3])
                                           : std::fabs(py - core[2]);
    if (d < best) best = d, *x = px, *y = py;
  }
}

void pad_hook_state_free() { forget_routing(); }

YDECK *detach_pad_pins() {
  YDECK *deck = Ydeck_init();
  std::vector<int> nets;
  for (int i = 1; instarrayG && i <= numinstsG; i++)
    if (is_pad_inst(instarrayG[i]))
      for (YGPIN *pin = instarrayG[i]->pins; pin; pin = pin->next)
        if (pin->net >= 1 && pin->net <= numnetsG && netarrayG[pin->net]) nets.push_back(pin->net);
  std::sort(nets.begin(), nets.end());
  nets.erase(std::unique(nets.begin(), nets.end()), nets.end());
  for (int n : nets) {
    YGPIN **link = &netarrayG[n]->pins;
    while (YGPIN *pin = *link) {
      if (!is_pad_inst(pin->inst)) {
        link = &pin->netnext;
        continue;
      }
      *link = pin->netnext;
      pin->netnext = nullptr;
      Ydeck_enqueue(deck, pin);
      rnet(n)->npins--;
    }
  }
  return deck;
}

void reattach_pad_pins(YDECK *deck) {
  while (auto *pin = static_cast<YGPIN *>(Ydeck_pop(deck))) {
    YNET *net = netarrayG[pin->net];
    pin->netnext = net->pins;
    net->pins = pin;
    rnet(pin->net)->npins++;
  }
  Ydeck_free(deck);
}
