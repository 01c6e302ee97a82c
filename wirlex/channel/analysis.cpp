// A diagnostic of the channel graph: the trunks on the longest path of the
// vertical constraints ranked by how crowded their track is, reported, and
// the least crowded one split by a dogleg at a free column.
#include <cstdio>

#include "channel.h"
#include "planes.h"
#include "ydeck.h"
#include "yarray.h"

namespace {

// Looks for a trunk on the longest vertical path that can be split. The path is walked from the
// top node, each trunk on it is ranked by the number of trunks near its track, and the least
// crowded is tried first. A try paints the places closed to the trunk's centre line into a scratch
// plane and, if a free stretch is left, restores the caller's saved graph, adds the dogleg and
// assigns layers again. The first dogleg made ends the search, and its subnet index is the result.
struct Trunk {
  SUBNET *subnet;
  double x1, x2, y1, y2;  // its span, and its track band (distance below the top)
};

double half(const SUBNET *s) { return net_width(s->net, s->trunk_layer) / 2; }

bool horizontal(int L) {
  RouterTech *t = router_tech();
  return L >= 1 && L <= t->nrouting && (t->direction[L] & 1);
}

// Per routing layer the trunks of the graph.
std::vector<std::vector<Trunk>> trunks_by_layer() {
  std::vector<std::vector<Trunk>> out(static_cast<size_t>(router_tech()->nrouting) + 1);
  for (int i = 3; i <= numnodesG; i++) {
    CGRAPHNODE *n = nodesG[i];
    SUBNET *s = n->subnet;
    if (n->kind != NODE_SUBNET || !s || !horizontal(s->trunk_layer)) continue;
    double w = half(s);
    out[s->trunk_layer].push_back({s, s->xmin, s->xmax, n->anc_w - w, n->anc_w + w});
  }
  return out;
}

void block(YTILEPLANE *plane, int layer, int flags, YRECT r) {
  if (r.x1 < r.x2 && r.y1 < r.y2) Ytile_add(plane, &r, tiledata(flags, layer, 0));
}

}  // namespace

int try_analysis_dogleg(SUBNET *subnet, const std::vector<Trunk> &spans, GRAPHSTATE *state) {
  const int L = subnet->trunk_layer;
  CGRAPHNODE *N = nodesG[subnet->node];
  const double x1 = subnet->xmin, x2 = subnet->xmax, w = half(subnet), s = common_spacing(L, subnet->net, 0);
  const double g = router_tech()->mgrid > 0 ? router_tech()->mgrid : 0;
  const double H = nodesG[bottom_nodeG]->anc_w;
  YTILEPLANE *plane = tmp_tilesG[L];
  Ytile_empty(plane);
  for (const Trunk &t : spans) {
    // The subnet's own trunk does block, so the search finds room away from its present track;
    // other trunks of the same net do not.
    if (t.x2 < x1 || t.x1 > x2 || (t.subnet->net == subnet->net && t.subnet != subnet)) continue;
    double a = nodesG[t.subnet->node]->anc_w;
    // Clearance between centre lines less one grid step: spacings 4 and 6, half widths 3 and 5 and
    // grid 1 give 6 + 3 + 5 - 1 = 13.
    double e = std::max(common_spacing(L, t.subnet->net, 0), s) + w + half(t.subnet) - g;
    block(plane, L, TD_METAL, {t.x1, regionTG - a - e, t.x2, regionTG - a + e});
  }
  const double d = s + w - g, base = regionTG - H;
  block(plane, L, TD_METAL, {x1 - d, regionBG - d, x2 + d, base + (N->low - regionBG) + s - g});
  block(plane, L, TD_VIA, {x1 - d, regionBG - d, x2 + d, base + N->bot_edge_w});
  block(plane, L, TD_METAL, {x1 - d, regionTG - ((regionTG - N->high) + s - g), x2 + d, regionTG + d});
  block(plane, L, TD_VIA, {x1 - d, regionTG - N->top_edge_w, x2 + d, regionTG + d});
  YRECT area{x1, regionBG, x2, regionTG};
  double p = -kChannelFar;
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t && p <= -kChannelFar; t = Ytile_enumerate(plane, &area, t)) {
    if (t->data) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    // The free tile must end inside the span on both sides: in a span of 0 to 100, 30 to 60 will
    // do, 0 to 60 will not. It only shows that there is room; dogleg_position picks the column.
    if (r.x1 > x1 && r.x2 < x2) p = dogleg_position(x1, x2, subnet, 1);
  }
  Ytile_empty(plane);
  if (p <= -kChannelFar) return 0;
  graph_state_free(nullptr, 0);
  graph_state_restore(state);
  dogleg_delete_subnet_edges(subnet, nullptr, nullptr);
  int made = dogleg_add(subnet, 8, 0, p);
  YSET *set = Yset_init(1, numsubnetsG + 1);
  if (made) {
    layer_assignment(subnetsG[made], 0);
    Yset_add(set, made);
  }
  // Also needed when no dogleg was made, since the subnet's edges were deleted above.
  layer_assignment(subnet, 0);
  Yset_add(set, subnet->index);
  construct_hcg(set);
  Yset_free(set);
  graph_cost();
  return made;
}

int analyze_graph(GRAPHSTATE *state) {
  std::vector<std::vector<Trunk>> layers = trunks_by_layer();
  struct Candidate {
    SUBNET *subnet;
    int count;
  };
  std::vector<Candidate> heap;
  for (int i = nodesG[top_nodeG]->dec_pred, guard = numnodesG; i && i != bottom_nodeG && guard-- > 0; i = nodesG[i]->dec_pred) {
    CGRAPHNODE *n = nodesG[i];
    SUBNET *s = n->subnet;
    if (n->kind != NODE_SUBNET || !s || !horizontal(s->trunk_layer)) continue;
    double w = half(s), sp = common_spacing(s->trunk_layer, s->net, 0);
    int count = 0;
    // Only the distance across the channel counts, not the spans in x, and the trunk counts
    // itself.
    for (const Trunk &t : layers[s->trunk_layer])
      if (t.y2 >= n->anc_w - w - sp && t.y1 <= n->anc_w + w + sp) count++;
    heap.push_back({s, count});
  }
  // Equal counts keep their order along the path.
  std::stable_sort(heap.begin(), heap.end(), [](const Candidate &a, const Candidate &b) { return a.count < b.count; });
  int result = 0;
  for (const Candidate &c : heap) {
    fprintf(stderr, "subnet:%d net:%d count:%d\n", c.subnet->index, c.subnet->net, c.count);
    result = try_analysis_dogleg(c.subnet, layers[c.subnet->trunk_layer], state);
    if (result) break;
  }
  return result;
}
