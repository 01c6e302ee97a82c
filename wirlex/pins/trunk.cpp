// Two pin services of the routers: the trunk of a net, the pair of its
// pins that lie farthest apart, and the preparation of unequivalent pins,
// whose tile that already reaches another pin through metal goes first.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "pins.h"
#include "trace.h"
#include "yhash.h"

namespace {

// Picks the two pins of a net with the widest gap between them, and moves a tile that metal
// already connects to another pin to the front of its pin's tiles. The two services meet in
// tiles[1]: pin_pos takes it as the pin's position, while unequiv_preprocess may exchange it, so a
// trunk found before that step can differ from one found after it.
constexpr double kBoxStart = 8796093022208.0;  // 2^43
constexpr double kTolerance = 0.00001;

// Also guards tile_under, which reads data and uses the layer as an index into the planes without
// a test of its own.
bool routing_tile_data(const RouterGpin *g, int i) {
  return g->tiles[i].data && g->tiles[i].data->layer >= 1 && g->tiles[i].data->layer <= router_tech()->nrouting;
}

// The plane tile under the centre of a pin tile, or null.
YTILE *tile_under(YTILEPLANE **planes, const PinTile &t) {
  YTILEPLANE *plane = planes[t.data->layer];
  if (!plane) return nullptr;
  YTILE *tile = Ytile_find(plane, (t.rect.x1 + t.rect.x2) / 2, (t.rect.y1 + t.rect.y2) / 2);
  return tile && tile->data ? tile : nullptr;
}

}  // namespace

// The returned pointer is the base of the 1-based array, so the tile copied to rect is element 1
// of it, not element 0.
PinTile *pin_pos(YGPIN *pin, YRECT *rect) {
  RouterGpin *g = rpin(pin);
  if (g->ntiles2 < 1 || !g->tiles) {
    *rect = {0, 0, 0, 0};
    return nullptr;
  }
  *rect = g->tiles[1].rect;
  return g->tiles;
}

double pin_rect_gap(const YRECT &a, const YRECT &b) {
  return std::max(0.0, std::max(a.x1, b.x1) - std::min(a.x2, b.x2)) +
         std::max(0.0, std::max(a.y1, b.y1) - std::min(a.y2, b.y2));
}

void trunk_bounding_box(YGPIN *a, YGPIN *b, YRECT *rect) {
  YRECT ra, rb;
  pin_pos(a, &ra);
  pin_pos(b, &rb);
  *rect = {std::min(ra.x1, rb.x1), std::min(ra.y1, rb.y1), std::max(ra.x2, rb.x2), std::max(ra.y2, rb.y2)};
}

// *pin_b is read as well as written, so the caller must set it first. With both pins given nothing
// is searched; with pin_a alone its farthest partner is sought; otherwise a whole pair is, and
// *pin_b is overwritten. Null comes back when no gap is above 0, even if pin_a was given.
YGPIN *trunk_route_pins(int net, YGPIN *pin_a, YGPIN **pin_b) {
  if (pin_a && *pin_b) return pin_a;
  YGPIN *second = nullptr;
  double best = 0;
  std::vector<std::pair<YGPIN *, YRECT>> pins;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    YRECT r;
    pin_pos(p, &r);
    pins.emplace_back(p, r);
  }
  if (pin_a) {
    YRECT ra;
    pin_pos(pin_a, &ra);
    for (auto &[p, r] : pins) {
      double gap = pin_rect_gap(ra, r);
      if (p != pin_a && gap > best) best = gap, second = p;
    }
  } else {
    YRECT box = {kBoxStart, kBoxStart, -kBoxStart, -kBoxStart};
    for (auto &[p, r] : pins) {
      box.x1 = std::min(box.x1, r.x1), box.y1 = std::min(box.y1, r.y1);
      box.x2 = std::max(box.x2, r.x2), box.y2 = std::max(box.y2, r.y2);
    }
    // Only pins touching a side of the net's box enter the pairwise search, whose cost grows with
    // the square of their number.
    std::vector<std::pair<YGPIN *, YRECT>> candidates;
    for (auto &c : pins) {
      const YRECT &r = c.second;
      if (std::fabs(r.x1 - box.x1) < kTolerance || std::fabs(r.y1 - box.y1) < kTolerance ||
          std::fabs(r.x2 - box.x2) < kTolerance || std::fabs(r.y2 - box.y2) < kTolerance)
        candidates.push_back(c);
    }
    // One pin can touch all four sides by itself, which leaves no pair to compare; then all pins
    // take part.
    if (candidates.size() <= 1) candidates = pins;
    for (size_t i = 0; i < candidates.size(); i++)
      for (size_t j = i + 1; j < candidates.size(); j++) {
        double gap = pin_rect_gap(candidates[i].second, candidates[j].second);
        if (gap > best) best = gap, pin_a = candidates[i].first, second = candidates[j].first;
      }
  }
  *pin_b = second;
  return second ? pin_a : nullptr;
}

void swap_first_pin_tile(YGPIN *pin, int i) {
  if (i == 1) return;
  RouterGpin *g = rpin(pin);
  std::swap(g->tiles[1], g->tiles[i]);
}

void unequiv_preprocess(int net, int use_real_planes) {
  // The owner map is keyed by tile address, so the lookups and the traces must use the same set of
  // planes.
  YTILEPLANE **planes = use_real_planes || full_repaint() ? rtilesG : ntilesG;
  RouterNet *rn = rnet(net);
  // Which pin each plane tile under a pin tile's centre belongs to.
  std::unordered_map<YTILE *, YGPIN *> owner;
  owner.reserve(4 * static_cast<size_t>(std::max(rn->npins, 1)));
  for (YGPIN *p = rn->pins; p; p = p->netnext) {
    RouterGpin *g = rpin(p);
    g->rflags1 &= ~RPIN_REORDERED;
    // Where tiles of two pins lie over one plane tile, the later pin in the list becomes its
    // owner.
    for (int i = 1; i <= g->ntiles2; i++)
      if (routing_tile_data(g, i))
        if (YTILE *t = tile_under(planes, g->tiles[i])) owner[t] = p;
  }
  // Needs a pass of its own: a trace can be judged only once the tiles of all pins have owners.
  for (YGPIN *p = rn->pins; p; p = p->netnext) {
    RouterGpin *g = rpin(p);
    if (!(g->rflags1 & RPIN_UNEQUIV)) continue;
    int chosen = 0;
    for (int i = 1; i <= g->ntiles2; i++) {
      if (!routing_tile_data(g, i)) continue;
      YTILE *start = tile_under(planes, g->tiles[i]);
      if (!start) continue;
      YHASH *traced = trace_net(planes, start, nullptr, nullptr, net, 0, 0);
      if (!traced) continue;
      // The break ends this trace only, and the remaining tiles are still tried: if tiles 2 and 4
      // both reach another pin, 4 is chosen.
      for (void *d = Yhash_enumerate(traced, 1); d; d = Yhash_enumerate(traced, 0)) {
        auto it = owner.find(static_cast<YTILE *>(d));
        if (it != owner.end() && it->second != p) {
          chosen = i;
          break;
        }
      }
      Yhash_free(traced);
    }
    if (chosen) {
      swap_first_pin_tile(p, chosen);
      // Set also when tile 1 was chosen and nothing moved.
      g->rflags1 |= RPIN_REORDERED;
    }
  }
  rn->rflags2 |= NET_UNEQUIV_PREPARED;
}
