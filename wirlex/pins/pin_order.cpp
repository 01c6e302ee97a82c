// The left-to-right order of a side's pins: slots one pitch apart in the
// side's free spans, every pin costed against every slot by its distance
// (and a penalty for a slot outside its candidate spans), the cheapest
// one-to-one match, and the pins listed in slot order.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

#include "pins.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yscale.h"
#include "ytrans.h"

namespace {

constexpr double kFar = 2147483647.0;

struct Span {
  FREESPAN *span;
  int first = 0, last = -1;  // its slots
};

double snapped(double x) { return _Ygridx(&Ygrid0G, Yscale_remove_epsilon(x)); }

// The slot x values of a span at the pitch: on the user grid, or plain steps.
template <class Take>
void span_slots(const FREESPAN *s, double pitch, Take take) {
  if (rmodeG & RMODE_USER_GRID) {
    for (double x = snapped(s->lo); x <= s->hi;) {
      take(x);
      double next = snapped(x + pitch);
      x = next > x ? next : x + pitch;
    }
    return;
  }
  auto count = pitch > 0 ? static_cast<long>((s->hi - s->lo) / pitch) + 1 : 1;
  for (long k = 0; k < count; k++) take(s->lo + static_cast<double>(k) * pitch);
}

// The spans of the merged tree, layer by layer in list order, each layer's in tree order.
std::vector<Span> side_spans(VPINSIDE *side) {
  RouterTech *t = router_tech();
  std::vector<Span> spans;
  for (int i = 1; i <= t->nvertical; i++) {
    double lo, hi;
    for (void *d = Yinterval_enumerate2(side->free, 1, &lo, &hi); d; d = Yinterval_enumerate2(side->free, 0, &lo, &hi))
      if (static_cast<FREESPAN *>(d)->layer == t->vertical_layers[i]) spans.push_back({static_cast<FREESPAN *>(d)});
  }
  return spans;
}

long count_slots(const std::vector<Span> &spans, bool wide) {
  RouterTech *t = router_tech();
  long n = 0;
  for (const Span &s : spans) {
    int l = s.span->layer;
    double v = via_half_width_min(l), sp = common_spacing(l, 0, 16), w = t->half_width[l];
    span_slots(s.span, wide ? sp + 2 * v : sp + w + v, [&](double) { n++; });
  }
  return n;
}

// The tiles a pin's distances are taken over: with -pin_align those on the
// alignment layer when it has any.
std::vector<const PinTile *> distance_tiles(YGPIN *pin) {
  RouterGpin *g = rpin(pin);
  std::vector<const PinTile *> all, aligned;
  for (int k = 1; k <= g->ntiles; k++) {
    all.push_back(&g->tiles[k]);
    if (preroute_align_layerG && g->tiles[k].data->layer == preroute_align_layerG) aligned.push_back(&g->tiles[k]);
  }
  return aligned.empty() ? all : aligned;
}

double gap(double v, double lo, double hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0.0); }

// Whether slot j lies in one of the sorted, disjoint index ranges.
bool in_ranges(const std::vector<std::pair<int, int>> &ranges, int j) {
  auto after = std::upper_bound(ranges.begin(), ranges.end(), j, [](int x, const auto &r) { return x < r.first; });
  return after != ranges.begin() && j <= std::prev(after)->second;
}

}  // namespace

// A pin without placement state (no slot candidate: reported by the free
// space) stays out of the matrix; it is reported here again.
int side_slots(VPINSIDE *side, SideSlots *out) {
  RouterTech *t = router_tech();
  out->pins.assign(1, nullptr);
  out->left_out.clear();
  for (int i = 1; i <= side->npins; i++) {
    YGPIN *p = side->pins[i];
    if (router_pin(p) && router_pin(p)->place) {
      out->pins.push_back(p);
    } else {
      out->left_out.push_back(p);
      Ymessage_print2(YMSG_WARNING, "determine_pin_order", "Pin (%s %s) on net:%d has no slot candidates; it gets no slot.\n",
                      p->inst ? p->inst->name : "", p->mpin ? p->mpin->name : "", p->net);
    }
  }
  std::vector<Span> spans = side_spans(side);
  auto npins = static_cast<long>(out->pins.size()) - 1;
  bool wide = true;
  long counted = count_slots(spans, true);
  if (counted < npins) wide = false, counted = count_slots(spans, false);
  if (counted < npins) {
    Ymessage_print2(YMSG_ERROR, "determine_pin_order", "Not enough pin slots(%d) for the number of pins(%d)\n",
                    static_cast<int>(counted), static_cast<int>(npins));
    Ymessage_print(YMSG_ERROR, "determine_pin_order", "No hope of proper assignment.  Aborting...\n");
    return 0;
  }
  if (npins == 0) return 0;

  double ymid = (side->y1 + side->y2) / 2;
  std::vector<PINSLOT> &slots = out->slots;
  slots.assign(1, PINSLOT{});
  std::map<std::tuple<int, double, double>, size_t> span_index;
  for (size_t k = 0; k < spans.size(); k++) {
    Span &s = spans[k];
    int l = s.span->layer;
    double v = via_half_width_min(l), sp = common_spacing(l, 0, 16), w = t->half_width[l];
    s.first = static_cast<int>(slots.size());
    span_slots(s.span, wide ? sp + 2 * v : sp + w + v, [&](double x) { slots.push_back({x, ymid, s.span}); });
    s.last = static_cast<int>(slots.size()) - 1;
    span_index.emplace(std::make_tuple(l, s.span->lo, s.span->hi), k);
  }
  int nslots = static_cast<int>(slots.size()) - 1;
  if (nslots != counted) Ymessage_print(YMSG_ERROR, "determine_pin_order", "Logic error.  Please report.\n");
  if (nslots < npins) return 0;

  SlotProblem &problem = out->problem;
  problem = SlotProblem{};
  problem.npins = static_cast<int>(npins);
  problem.nslots = nslots;
  problem.slot_x.resize(static_cast<size_t>(nslots) + 1);
  problem.penalty.resize(static_cast<size_t>(nslots) + 1);
  for (int j = 1; j <= nslots; j++) {
    problem.slot_x[static_cast<size_t>(j)] = slots[static_cast<size_t>(j)].x;
    problem.penalty[static_cast<size_t>(j)] = t->pitch[slots[static_cast<size_t>(j)].span->layer] * nslots;
  }
  problem.pin_lo.resize(static_cast<size_t>(npins) + 1);
  problem.pin_hi.resize(static_cast<size_t>(npins) + 1);
  problem.cand.resize(static_cast<size_t>(npins) + 1);
  out->tiles.assign(static_cast<size_t>(npins) + 1, {});
  for (int i = 1; i <= npins; i++) {
    auto si = static_cast<size_t>(i);
    YGPIN *p = out->pins[si];
    out->tiles[si] = distance_tiles(p);
    double lo = YTILE_MAX, hi = -YTILE_MAX;
    for (const PinTile *pt : out->tiles[si]) lo = std::min(lo, pt->rect.x1), hi = std::max(hi, pt->rect.x2);
    if (out->tiles[si].empty()) lo = -YTILE_MAX, hi = YTILE_MAX;
    problem.pin_lo[si] = lo, problem.pin_hi[si] = hi;
    // Only the pin's own spans are listed: a side holds thousands of
    // spans, a pin reaches a few of them.
    std::vector<std::pair<int, int>> &ranges = problem.cand[si];
    VPINPLACE *place = router_pin(p)->place;
    for (int c = 1; c <= place->ncand; c++) {
      const FREESPAN &f = place->cand[c];
      if (f.pin) continue;
      auto found = span_index.find(std::make_tuple(f.layer, f.lo, f.hi));
      if (found == span_index.end()) continue;
      const Span &s = spans[found->second];
      if (s.last >= s.first) ranges.emplace_back(s.first, s.last);
    }
    std::sort(ranges.begin(), ranges.end());
    ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
  }
  problem.cost = [out, t](int i, int j) {
    auto si = static_cast<size_t>(i), sj = static_cast<size_t>(j);
    const PINSLOT &s = out->slots[sj];
    int l = s.span->layer;
    double p = t->pitch[l];
    double d = kFar;
    for (const PinTile *pt : out->tiles[si])
      d = std::min(d, gap(s.x, pt->rect.x1, pt->rect.x2) + gap(s.y, pt->rect.y1, pt->rect.y2) +
                          p * std::abs(pt->data->layer - l));
    return in_ranges(out->problem.cand[si], j) ? d : d + out->problem.penalty[sj];
  };
  return 1;
}

void determine_pin_order(VPINSIDE *side) {
  if (preroute_pin_orderG) {
    int n = 0;
    while (preroute_pin_orderG[n + 1]) n++;
    if (n == side->npins) {
      std::copy(preroute_pin_orderG + 1, preroute_pin_orderG + n + 1, side->pins + 1);
      return;
    }
  }
  SideSlots ss;
  if (!side_slots(side, &ss)) return;
  double total = 0;
  int *chosen = assign_pin_slots(ss.problem, &total);
  if (!chosen) return;
  std::vector<std::pair<int, YGPIN *>> order;
  for (int i = 1; i <= ss.problem.npins; i++) {
    YGPIN *p = ss.pins[static_cast<size_t>(i)];
    router_pin(p)->place->preferred_x = ss.slots[static_cast<size_t>(chosen[i])].x;
    order.emplace_back(chosen[i], p);
  }
  Yvector_free(chosen, 1, sizeof(int));
  // Pins without a slot go after the others.
  std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  int k = 0;
  for (auto &[slot, p] : order) side->pins[++k] = p;
  for (YGPIN *p : ss.left_out) side->pins[++k] = p;
}
