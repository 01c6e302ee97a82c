// Horizontal constraints (trunks on one layer whose spans overlap, via
// stacks side by side, trunks against obstacles in their range) and the
// channel density along x: the trunks' track widths plus the height by
// which the rows' obstacles reach into the channel.
#include <algorithm>
#include <cmath>

#include "channel.h"
#include "planes.h"
#include "yarray.h"
#include "yinterval.h"
#include "ymessage.h"

namespace {

// Finds which trunks and via stacks may not share a height and estimates how high the channel must
// be. For the edges, overlapping_pairs proposes neighbours from widened x spans, and a weight
// function then decides, with -1 for no constraint. For the density, calc_horz_effective_density
// stores the obstacle pieces of a layer, and density_events joins them with the trunks as steps up
// and down along x. horizontal_density and calc_maxd sweep those steps. Until the pieces of a
// layer are computed, its obstacles add nothing to the density.
RouterTech *tech() { return router_tech(); }

// A boundary piece: [x1, x2] where the rows' obstacles reach `value` into
// the channel.
struct Piece {
  double x1, x2, value;
};
// Indexed by routing layer and filled one layer at a time.
std::vector<std::vector<Piece>> top_piecesS, bottom_piecesS;

// A pin without a layer of its own counts as lying on the first vertical layer.
int layer_of(const ROUTERPIN *p) { return p->layer > 0 ? p->layer : tech()->vertical_layers[1]; }

// One span per item, sorted by low end; `take` marks the items whose turn
// comes (every item when null); each pair is seen once.
struct Span {
  double lo, hi;
  int item;
};
template <class Take, class Pair>
void overlapping_pairs(std::vector<Span> spans, Take take, Pair pair) {
  std::stable_sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.lo < b.lo; });
  // A span is marked once it has been compared with the rest, which keeps a pair from coming up
  // again from its other side.
  std::vector<char> removed(spans.size(), 0);
  for (size_t i = 0; i < spans.size(); i++) {
    if (!take(spans[i].item)) continue;
    // Starts at 0 because an earlier span that was not taken may still overlap this one. The sort
    // by low end allows the stop at the first span beginning past hi.
    for (size_t j = 0; j < spans.size() && spans[j].lo <= spans[i].hi; j++)
      if (j != i && !removed[j] && spans[j].hi >= spans[i].lo) pair(spans[i].item, spans[j].item);
    removed[i] = 1;
  }
}

// The x extents of a subnet's trunk with the vias at its ends.
struct TrunkExtent {
  double left, right, via, spacing;
};
TrunkExtent trunk_extent(SUBNET *s) {
  ROUTERPIN *l = left_pin(s), *r = right_pin(s);
  int L = s->trunk_layer;
  // Each end is widened by the via that its own pin needs, so the two sides may differ.
  double vl = via_w2(layer_of(l), L, s->net, 1), vr = via_w2(layer_of(r), L, s->net, 1);
  return {l->x - vl, r->x + vr, std::max({vl, vr, tech()->half_width[L]}), common_spacing(L, s->net, 0)};
}

bool counts(const SUBNET *s) { return s->a && s->b && (s->state[0] || s->state[1]); }

// The via box between a pin's layer and its subnets' trunk layers.
bool pin_via_box(ROUTERPIN *p, double *half) {
  // Stays -1 for a pin without subnets, which the return value reports as no box.
  double best = -1;
  if (p->in_subnet) {
    SUBNET *s = subnetsG[p->in_subnet];
    best = via_w2(layer_of(p), s->trunk_layer > 0 ? s->trunk_layer : 1, s->net, 1);
  }
  if (p->out_subnet) {
    SUBNET *s = subnetsG[p->out_subnet];
    best = std::max(best, via_w2(layer_of(p), s->trunk_layer > 0 ? s->trunk_layer : 1, s->net, 1));
  }
  *half = best;
  return best >= 0;
}

void pin_stack_hcg_edges(ROUTERPIN *p, ROUTERPIN *q, double w) {
  // A pin can join two subnets, so up to four pairs arise. An index of 0 means no subnet, and a
  // subnet shared by both pins gets no edge to itself.
  for (int a : {p->in_subnet, p->out_subnet})
    for (int b : {q->in_subnet, q->out_subnet})
      if (a && b && a != b) add_horizontal_pair(subnetsG[a]->node, subnetsG[b]->node, w, 1, 2, 0);
}

double pin_stack_hcg_weight(ROUTERPIN *p, ROUTERPIN *q) {
  int np = pin_net(p), nq = pin_net(q);
  if (np == nq) return -1;
  double bp, bq;
  if (!pin_via_box(p, &bp) || !pin_via_box(q, &bq)) return -1;
  double sp = std::max(common_spacing(layer_of(p), np, 0), common_spacing(layer_of(q), nq, 0));
  // The boxes conflict when their gap is below the spacing. With pins at 10 and 17, half widths of
  // 2 and a spacing of 4, the gap is 3, so the weight is 2 + 4 + 2 = 8.
  if (std::min(p->x + bp, q->x + bq) - std::max(p->x - bp, q->x - bq) > -sp) return bp + sp + bq;
  return -1;
}

}  // namespace

double hcg_weight(SUBNET *s, SUBNET *t) {
  TrunkExtent a = trunk_extent(s), b = trunk_extent(t);
  double sp = std::max(a.spacing, b.spacing);
  // A negative overlap is a gap, and a gap of exactly the spacing is enough: at a spacing of 3,
  // trunks 3 apart get no edge and trunks 2 apart do.
  if (std::min(a.right, b.right) - std::max(a.left, b.left) <= -sp) return -1;
  return ruvedir_mode() ? 2 * tech()->pitch[t->trunk_layer] : a.via + b.via + sp;
}

void hcg_add_edge(SUBNET *s, SUBNET *t, double w) {
  // Two subnets that meet end to start at a shared pin get no edge.
  if (s == t || (s->a && s->a == t->b) || (s->b && s->b == t->a)) return;
  add_horizontal_pair(s->node, t->node, w, 1, 2, 0);
}

// With a set, only pairs with at least one member in it are examined; null means all subnets.
void construct_hcg(YSET *set) {
  RouterTech *t = tech();
  for (int hi = 1; hi <= t->nhorizontal; hi++) {
    int L = t->horizontal_layers[hi];
    std::vector<Span> spans;
    for (int i = 1; i <= numsubnetsG; i++) {
      SUBNET *s = subnetsG[i];
      if (s->trunk_layer != L || !counts(s) || s->jog == 1 || (nodesG[s->node]->flags[0] & NA_CYCLIC)) continue;
      double sp = t->spacing[L];
      double va = via_w2(layer_of(left_pin(s)), L, s->net, 1), vb = via_w2(layer_of(right_pin(s)), L, s->net, 1);
      // The widened span is a coarse filter that proposes candidates; hcg_weight decides with the
      // exact extents.
      spans.push_back({s->xmin - (sp + 2 * va), s->xmax + (sp + 2 * vb), i});
    }
    overlapping_pairs(
        spans, [&](int i) { return !set || Yset_member(set, i); },
        [](int i, int j) {
          double w = hcg_weight(subnetsG[i], subnetsG[j]);
          if (w >= 0) hcg_add_edge(subnetsG[i], subnetsG[j], w);
        });
  }
  // Runs for all pins whatever the set holds. Edges go in with mode 2, so a pair found both ways
  // keeps the larger weight.
  hcg_pin_stacks();
}

void hcg_pin_stacks() {
  RouterTech *t = tech();
  for (int vi = 1; vi <= t->nvertical; vi++) {
    int V = t->vertical_layers[vi];
    if (t->up_via_count[V] < 1 && t->down_via_count[V] < 1) continue;
    std::vector<Span> spans;
    std::vector<ROUTERPIN *> pins;
    for (int i = 1; i <= numpinsG; i++) {
      ROUTERPIN *p = router_pin(garrayG[i]);
      double b;
      if (!p || p->layer != V || !pin_via_box(p, &b)) continue;
      pins.push_back(p);
      // The item is the place in pins, not the pin's index in garrayG, because some pins were
      // skipped.
      spans.push_back({p->x - 2 * b - t->spacing[V], p->x + 2 * b + t->spacing[V], static_cast<int>(pins.size()) - 1});
    }
    overlapping_pairs(
        spans, [](int) { return true; },
        [&](int i, int j) {
          double w = pin_stack_hcg_weight(pins[i], pins[j]);
          if (w >= 0) pin_stack_hcg_edges(pins[i], pins[j], w);
        });
  }
}

void HC_fixnode() {
  if (ruvedir_mode()) return;
  RouterTech *t = tech();
  for (int hi = 1; hi <= t->nhorizontal; hi++) {
    int L = t->horizontal_layers[hi];
    YTILEPLANE *plane = rtilesG ? rtilesG[L] : nullptr;
    if (!plane) continue;
    struct Obstacle {
      YRECT r;
      TILEDATA *data;
    };
    std::vector<Obstacle> obstacles;
    YRECT region{regionLG, regionBG, regionRG, regionTG};
    for (YTILE *k = Ytile_enumerate(plane, &region, nullptr); k; k = Ytile_enumerate(plane, &region, k)) {
      // Tiles without data are free space.
      if (!k->data) continue;
      Obstacle o{};
      Ytile_rect_orient(plane, k, &o.r);
      o.data = static_cast<TILEDATA *>(k->data);
      obstacles.push_back(o);
    }
    std::stable_sort(obstacles.begin(), obstacles.end(), [](const Obstacle &a, const Obstacle &b) { return a.r.x1 < b.r.x1; });
    for (int i = 1; i <= numsubnetsG; i++) {
      SUBNET *s = subnetsG[i];
      if (s->trunk_layer != L || s->jog || !counts(s)) continue;
      CGRAPHNODE *n = nodesG[s->node];
      ROUTERPIN *l = left_pin(s), *r = right_pin(s);
      double sp = common_spacing(L, s->net, 0);
      double va = via_w2(layer_of(l), L, s->net, 1), vb = via_w2(layer_of(r), L, s->net, 1);
      double x1 = l->x - (sp + va), x2 = r->x + (sp + vb);
      for (const Obstacle &o : obstacles) {
        // The obstacles are sorted by left edge, so nothing further on can reach this trunk. Their
        // right edges are in no order, hence just a skip in the next test.
        if (o.r.x1 > x2) break;
        if (o.r.x2 < x1) continue;
        // Overlap in height below one unit counts as none: 0.8 is cut to 0 and the obstacle is
        // skipped.
        if (std::trunc(std::min(o.r.y2, n->high) - std::max(o.r.y1, n->low)) <= 0) continue;
        CGRAPHNODE *f = nullptr;
        // The search goes by x span and may return other obstacles, so the heights are compared
        // too. A match is reused, which lets several trunks share one node for the same obstacle.
        for (CGRAPHNODE *c = find_fixed_node(o.r.x1, o.r.x2, L, 0, -1, 1); c; c = find_fixed_node(o.r.x1, o.r.x2, L, 0, -1, 0))
          if (c->fixed->x1 == o.r.x1 && c->fixed->y1 == o.r.y1 && c->fixed->y2 == o.r.y2) {
            f = c;
            break;
          }
        if (!f)
          f = create_fixed_node({o.r.x1, o.r.y1, o.r.x2, o.r.y2, o.data}, L,
                                o.r.y2 < cut_lineG ? NODE_FIX_BOTTOM : NODE_FIX_TOP, 1);
        if (!f) continue;
        double v = std::max({via_w2(layer_of(l), L, s->net, 2), via_w2(layer_of(r), L, s->net, 2),
                             t->half_width[layer_of(l)], t->half_width[layer_of(r)]});
        // Measured from centre to centre: with v 3, an obstacle 10 high and a spacing of 4, it is
        // 3 + 5 + 4 + 1 = 13.
        double w = Yscale_remove_epsilon(v + (o.r.y2 - o.r.y1) / 2 + common_spacing(L, s->net, 0) + 1.0);
        add_horizontal_pair(f->index, s->node, w, 1, 2, 0);
      }
    }
  }
}

// ---------------------------------------------------------------- density

void initialize_boundary_intervals() {
  size_t n = static_cast<size_t>(tech()->nrouting) + 1;
  top_piecesS.assign(n, {});
  bottom_piecesS.assign(n, {});
}

void calc_horz_effective_density(int L) {
  // Sizing the lists empties those of every layer, so it happens only when L does not fit.
  if (static_cast<size_t>(L) >= top_piecesS.size()) initialize_boundary_intervals();
  // Stored with x and y exchanged, the plane's maximal strips are columns.
  YTILEPLANE *plane = _Ytile_init(nullptr, 0, 0, 1);
  TILEDATA *metal = tiledata(TD_METAL, L, 0);
  YRECT region{regionLG, regionBG, regionRG, regionTG};
  if (rtilesG && rtilesG[L])
    for (YTILE *k = Ytile_enumerate(rtilesG[L], &region, nullptr); k; k = Ytile_enumerate(rtilesG[L], &region, k)) {
      if (!k->data) continue;
      YRECT r;
      Ytile_rect_orient(rtilesG[L], k, &r);
      r = {std::max(r.x1, region.x1), std::max(r.y1, region.y1), std::min(r.x2, region.x2), std::min(r.y2, region.y2)};
      if (r.x2 > r.x1 && r.y2 > r.y1) Ytile_add(plane, &r, metal);
    }
  auto side = [&](YRECT box, std::vector<Piece> &pieces) {
    pieces.clear();
    auto clipped = [&](YTILE *k) {
      YRECT r;
      Ytile_rect_orient(plane, k, &r);
      return YRECT{std::max(r.x1, box.x1), std::max(r.y1, box.y1), std::min(r.x2, box.x2), std::min(r.y2, box.y2)};
    };
    // Vertical gaps narrower than a wire count as obstacle.
    std::vector<YRECT> gaps;
    // The gaps are gathered first and filled afterwards, so the plane does not change under its
    // own enumeration.
    for (YTILE *k = Ytile_enumerate(plane, &box, nullptr); k; k = Ytile_enumerate(plane, &box, k))
      if (YRECT c = clipped(k); !k->data && c.y2 - c.y1 < tech()->width[L] && c.x2 > c.x1) gaps.push_back(c);
    for (YRECT &g : gaps) Ytile_add(plane, &g, metal);
    std::vector<Piece> columns;
    std::vector<double> breaks;
    for (YTILE *k = Ytile_enumerate(plane, &box, nullptr); k; k = Ytile_enumerate(plane, &box, k)) {
      YRECT c = clipped(k);
      if (!k->data || c.y2 - c.y1 <= 0 || c.x2 <= c.x1) continue;
      columns.push_back({c.x1, c.x2, c.y2 - c.y1});
      breaks.push_back(c.x1), breaks.push_back(c.x2);
    }
    std::sort(breaks.begin(), breaks.end());
    std::vector<double> unique;
    // Breaks closer than kChannelEqual become one, which avoids slivers between columns that
    // nearly line up.
    for (double b : breaks)
      if (unique.empty() || b - unique.back() >= kChannelEqual) unique.push_back(b);
    // Between two neighbouring breaks the covering columns are summed. A column 3 high over 0 to
    // 10 and one 2 high over 4 to 10 give 3 up to 4 and 5 from there on.
    for (size_t i = 0; i + 1 < unique.size(); i++) {
      double p = unique[i], q = unique[i + 1], sum = 0;
      for (const Piece &c : columns)
        if (c.x1 <= p + kChannelEqual && c.x2 >= q - kChannelEqual) sum += c.value;
      if (sum > 0) pieces.push_back({p, q, sum});
    }
  };
  // The cut line divides the obstacles, those above it counting for the top row and those below
  // for the bottom row.
  side({regionLG, cut_lineG, regionRG, regionTG}, top_piecesS[L]);
  side({regionLG, regionBG, regionRG, cut_lineG}, bottom_piecesS[L]);
  Ytile_free(plane);
}

// Ties are not transitive here: 0 ties with 0.6 and 0.6 with 1.2, yet 0 sorts before 1.2.
int compare_event_x(const void *a, const void *b) {
  return static_cast<int>(static_cast<const DensityEvent *>(a)->x - static_cast<const DensityEvent *>(b)->x);
}

std::vector<DensityEvent> density_events(double x1, double x2, int L) {
  std::vector<DensityEvent> events;
  for (int net = 1; net <= numnetsG; net++) {
    RouterNet *n = rnet(net);
    std::vector<SUBNET *> on;
    for (int k = 1; k <= n->nsubnets; k++) {
      int i = n->subnets[k];
      if (i < 1 || i > numsubnetsG) continue;
      SUBNET *s = subnetsG[i];
      if (s->trunk_layer == L && s->length != 0 && counts(s) && s->xmin <= x2 && s->xmax > x1) on.push_back(s);
    }
    if (on.size() == 1) {
      SUBNET *s = on[0];
      events.push_back({s->xmin, s->trunk_width, s->node});
      events.push_back({s->xmax, -s->trunk_width, s->node});
      continue;
    }
    if (on.empty()) continue;
    double w = on.back()->trunk_width;
    // Trunks of one net that overlap are merged into common spans, so that the net is not counted
    // once per trunk.
    std::vector<std::pair<double, double>> spans;
    {
      std::vector<std::pair<double, double>> ext;
      for (SUBNET *s : on) ext.emplace_back(s->xmin, s->xmax);
      std::sort(ext.begin(), ext.end());
      for (auto &e : ext)
        if (!spans.empty() && e.first <= spans.back().second)
          spans.back().second = std::max(spans.back().second, e.second);
        else
          spans.push_back(e);
    }
    // Contour ends are used at the outer ends of a merged span and pin positions inside it. Trunks
    // with pins 10 to 30 and 30 to 50 and contours 8 to 32 and 28 to 52 step up at 8, hand over at
    // 30 and step down at 52, so their overlap counts once.
    for (SUBNET *s : on)
      for (auto &sp : spans) {
        if (s->xmin < sp.first - kChannelEqual || s->xmax > sp.second + kChannelEqual) continue;
        if (std::fabs(s->xmin - sp.first) < kChannelEqual) {
          events.push_back({sp.first, w, s->node});
          events.push_back({right_pin(s)->x, -w, s->node});
        } else if (std::fabs(s->xmax - sp.second) < kChannelEqual) {
          events.push_back({left_pin(s)->x, w, s->node});
          events.push_back({sp.second, -w, s->node});
        } else {
          events.push_back({left_pin(s)->x, w, s->node});
          events.push_back({right_pin(s)->x, -w, s->node});
        }
        break;
      }
  }
  if (static_cast<size_t>(L) < top_piecesS.size()) {
    // Obstacle steps carry -1 for the top and -2 for the bottom in place of a node, which tells
    // them from trunks in calc_maxd.
    for (const Piece &p : top_piecesS[L])
      if (p.x1 <= x2 && p.x2 >= x1) events.push_back({p.x1, p.value, -1}), events.push_back({p.x2, -p.value, -1});
    for (const Piece &p : bottom_piecesS[L])
      if (p.x1 <= x2 && p.x2 >= x1) events.push_back({p.x1, p.value, -2}), events.push_back({p.x2, -p.value, -2});
  }
  // The order compares x truncated: events less than a unit apart may come
  // either way, which only the tolerant sort accepts.
  if (events.size() > 1) Yquicksort(events.data(), static_cast<long>(events.size()), sizeof(DensityEvent), compare_event_x);
  return events;
}

double horizontal_density(double x1, double x2, int L) {
  double sum = 0, best = 0, last = -kChannelFar;
  for (const DensityEvent &e : density_events(x1, x2, L)) {
    // The sum is compared only when x moves on, after all steps at one place are in. A trunk that
    // ends where another begins therefore does not add to it, whichever comes first.
    if (std::fabs(e.x - last) >= kChannelEqual) {
      best = std::max(best, sum);
      if (e.x > x2) return best;
      last = e.x;
    }
    sum += e.delta;
  }
  return std::max(best, sum);
}

// Null asks for the whole region on the given layer. A subnet is measured over its own extent on
// its own trunk layer, and a jog of 1 gives 0.
double net_maxd(SUBNET *s, int layer) {
  if (!s) return horizontal_density(regionLG, regionRG, layer);
  if (s->jog == 1 || (s->jog == 2 && s->trunk_layer != layer)) return 0;
  return horizontal_density(s->xmin, s->xmax, s->trunk_layer);
}

double calc_maxd(int verbose) {
  RouterTech *t = tech();
  double best = 0;
  for (int hi = 1; hi <= t->nhorizontal; hi++) {
    std::vector<DensityEvent> events = density_events(regionLG, regionRG, t->horizontal_layers[hi]);
    NodeSet active, ended;
    double sum = 0, last = -kChannelFar;
    auto raise_active = [&] {
      // Each trunk open at this point keeps the highest sum seen along its span.
      active.each([&](int n) { nodesG[n]->local_density = std::max(nodesG[n]->local_density, sum); });
    };
    for (const DensityEvent &e : events) {
      // The order matters: the sum up to this x is credited while trunks ending at the previous
      // place are still active, and only then do they leave.
      if (std::fabs(e.x - last) >= kChannelEqual) {
        raise_active();
        ended.each([&](int n) { active.remove(n); });
        ended.clear();
        best = std::max(best, sum);
        last = e.x;
      }
      sum += e.delta;
      if (e.node > 0) (e.delta > 0 ? active : ended).add(e.node);
    }
    raise_active();
  }
  if (verbose) Ymessage_print2(YMSG_PLAIN, "calc_maxd", "\nApproximate minimum channel height is :%.0f\n", best);
  // Either callback may be unset and then adds 0. The sum of the row heights is a lower bound for
  // the result.
  double rows = (channel_slotsG.max_top_row_height ? channel_slotsG.max_top_row_height() : 0) +
                (channel_slotsG.max_bot_row_height ? channel_slotsG.max_bot_row_height() : 0);
  if (verbose) Ymessage_print2(YMSG_PLAIN, "calc_maxd", "\nThe height of the channel-less solution is %.0f\n", rows);
  if (best < rows) {
    best = rows;
    if (verbose) Ymessage_print2(YMSG_PLAIN, "calc_maxd", "Adjusting the channel height to the channel-less solution.\n");
  }
  if (channel_slotsG.calc_density) channel_slotsG.calc_density(1, best);
  return best;
}
