// Pins of different nets whose rectangles overlap.
#include <algorithm>
#include <set>
#include <vector>

#include "checks.h"
#include "ymessage.h"

using namespace verify_detail;

namespace {

// Finds overlaps between pin rectangles of different nets on the same layer. The rectangles of all
// nets are first gathered by layer and sorted by left side; each net asked for then walks its own
// rectangles and scans just the stretch of the layer's list that can overlap each one. A finding
// counts in the answer, puts the walking net in the net set and goes to the store or, with neither
// store nor net set, to the printed messages.
struct PinRect {
  YRECT rect;
  RouterGpin *pin;
  int layer;
};

// Bit i of the packed words belongs to tile i, counted from 1 like the tiles, so tile 33 is bit 1
// of word 1. Without any words no tile is a cover.
bool cover_rect(const RouterGpin *p, int i) { return p->cover_bits && (p->cover_bits[i / 32] >> (i % 32) & 1); }

// The pin rectangles of a net that take part.
template <typename F>
void for_pin_rects(int net, F fn) {
  const int layers = router_tech()->nlayers;
  const bool covers = output_cover_pins(-1) != 0;
  for (YGPIN *g = netarrayG[net]->pins; g; g = g->netnext) {
    RouterGpin *p = rpin(g);
    for (int i = 1; i <= p->ntiles; i++) {
      const PinTile &t = p->tiles[i];
      if (!t.data || (t.data->flags & TD_INSULATOR) == TD_INSULATOR) continue;
      if (t.data->layer < 1 || t.data->layer > layers || (!covers && cover_rect(p, i))) continue;
      fn(PinRect{t.rect, p, t.data->layer});
    }
  }
}

bool overlap(const YRECT &a, const YRECT &b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

// The overlap put in order, an axis thinner than 1e-5 widened by epsilon.
YRECT short_area(const YRECT &a, const YRECT &b) {
  const double eps = router_tech()->eps;
  auto axis = [eps](double p, double q, double &lo, double &hi) {
    lo = std::min(p, q), hi = std::max(p, q);
    if (hi - lo < kTie) hi = lo + eps;
  };
  YRECT r;
  axis(std::max(a.x1, b.x1), std::min(a.x2, b.x2), r.x1, r.x2);
  axis(std::max(a.y1, b.y1), std::min(a.y2, b.y2), r.y1, r.y2);
  return r;
}

}  // namespace

int verify_pin_shorts(YTILEPLANE **, drc_database *store, NetSet *nets, int net) {
  if (!(emodeG & EMODE_SHORTS)) return 0;
  std::vector<std::vector<PinRect>> by_layer(router_tech()->nlayers + 1);
  // Every net goes in even when one net is asked for, since the other side of its shorts can be
  // any net.
  for (int n = 1; n <= numnetsG; n++) for_pin_rects(n, [&](const PinRect &r) { by_layer[r.layer].push_back(r); });
  // By left side, with each layer's widest rectangle: the rectangles that
  // can reach over a rectangle's left side start less than that far left
  // of it.
  std::vector<double> widest(by_layer.size(), 0.0);
  for (size_t l = 0; l < by_layer.size(); l++) {
    std::vector<PinRect> &v = by_layer[l];
    std::sort(v.begin(), v.end(), [](const PinRect &a, const PinRect &b) { return a.rect.x1 < b.rect.x1; });
    for (const PinRect &r : v) widest[l] = std::max(widest[l], r.rect.x2 - r.rect.x1);
  }
  const bool once = emodeG & EMODE_REDUCTION;
  std::set<std::pair<int, int>> reported;
  int found = 0;
  for (int i = 1; i <= numnetsG; i++) {
    if (net && i != net) continue;
    for_pin_rects(i, [&](const PinRect &r) {
      const std::vector<PinRect> &all = by_layer[r.layer];
      // With a widest of 5, a rectangle from 20 to 24 scans from the first left side at or beyond
      // 15 and stops at the first at or beyond 24.
      const double from = r.rect.x1 - widest[r.layer];
      auto first = std::lower_bound(all.begin(), all.end(), from,
                                    [](const PinRect &a, double x) { return a.rect.x1 < x; });
      for (auto h_at = first; h_at != all.end(); ++h_at) {
        const PinRect &h = *h_at;
        if (h.rect.x1 >= r.rect.x2) break;
        const int j = h.pin->net;
        if (j == i || !overlap(r.rect, h.rect)) continue;
        if ((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(i, j)) continue;
        // Without the reduction mode a walk over all nets meets each overlap from both sides and
        // counts it twice; with it a net pair counts once, at its first overlap, whichever net
        // comes first.
        if (once && !reported.insert({std::min(i, j), std::max(i, j)}).second) continue;
        found++;
        verify_add_net(nets, i);
        if (store) {
          RouterViolation *v = verify_new_violation(store, VIO_PIN_SHORT);
          v->x1 = r.rect.x1, v->y1 = r.rect.y1, v->x2 = r.rect.x2, v->y2 = r.rect.y2;
          v->data1 = r.pin, v->shape2 = h.rect, v->data2 = h.pin, v->rlayer1 = r.layer;
          YRECT area = short_area(r.rect, h.rect);
          verify_store_add(store, &area, v);
        } else if (!nets) {
          Ymessage_print2(YMSG_ERROR, "verify_pin_shorts", "net:%s (%d) short to net:%s (%d) on layer:%s\n",
                          full_netname(i), i, full_netname(j), j, router_layer_name(r.layer));
          verify_print_position(r.rect, false);
          verify_print_position(h.rect, true);
        }
      }
    });
  }
  return found;
}
