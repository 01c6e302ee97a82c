// Subnets rebuilt from spanning trees: after pins moved or gained tiles,
// each net's subnets join the pins again along a minimum spanning tree of
// the net's pins.
#include <algorithm>
#include <cmath>

#include "pins.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// Gives existing subnet records new end pins and new boxes; no record is allocated or freed here.
// The pins of a net go to the spanning tree builder, which prices pairs through subnet_edge_cost
// and hands the chosen edges to add_subnet, and then each subnet's box is regrown from its two
// ends. All nets share one tree builder, so mst_init runs first, with the pin count of the largest
// net.
constexpr double kFar = 2251799813685248.0;  // 2^51

// The rebuild of one net: its index and the subnets filled so far.
struct EdgeCounter {
  int net;
  int filled;
};

// The count is tested before the tile is read, as i may lie past ntiles; tiles without layer data
// are passed over.
bool routing_tile(const RouterGpin *g, int i) { return i <= g->ntiles && g->tiles[i].data; }

double edge_cost(YGPIN *a, YGPIN *b, int *tile_a, int *tile_b, void *) { return subnet_edge_cost(a, b, tile_a, tile_b); }

void add_subnet(YGPIN *a, YGPIN *b, void *client) {
  auto *counter = static_cast<EdgeCounter *>(client);
  RouterNet *net = rnet(counter->net);
  // Raised before the test, so the first edge fills subnets[1]; an edge beyond nsubnets is
  // reported and dropped.
  if (++counter->filled > net->nsubnets) {
    Ymessage_print2(YMSG_ERROR, "add_subnet", "subcount out of bounds.\n");
    return;
  }
  int s = net->subnets[counter->filled];
  if (s < 1 || s > numsubnetsG) {
    Ymessage_print2(YMSG_ERROR, "add_subnet", "subnet index out of bounds.\n");
    return;
  }
  subnetsG[s]->a = routing_record(a);
  subnetsG[s]->b = routing_record(b);
}

// The most pins of any net.
int max_net_pins() {
  int most = 0;
  for (int n = 1; n <= numnetsG; n++) {
    int count = 0;
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) count++;
    most = std::max(most, count);
  }
  return most;
}

}  // namespace

// Uses the centre of the first usable tile, not of the whole pin. Without one the position stays
// at 0, 0 and the answer is 0.
int pin_location(YGPIN *pin) {
  RouterGpin *g = rpin(pin);
  g->x = g->y = 0;
  for (int i = 1; i <= g->ntiles; i++)
    if (routing_tile(g, i)) {
      const YRECT &r = g->tiles[i].rect;
      g->x = (r.x1 + r.x2) / 2, g->y = (r.y1 + r.y2) / 2;
      return 1;
    }
  return 0;
}

// Prices the cheapest tile pair: x gap plus y gap, each 0 on overlap, plus via_costG per layer
// between them. Tiles at x 0..2 and 5..6 with overlapping y, two layers apart, cost 3 + 2 *
// via_costG. Without a usable pair the result is kFar and tile_a and tile_b stay unset.
double subnet_edge_cost(YGPIN *a, YGPIN *b, int *tile_a, int *tile_b) {
  RouterGpin *ga = rpin(a), *gb = rpin(b);
  double best = kFar;
  for (int i = 1; i <= ga->ntiles; i++) {
    if (!routing_tile(ga, i)) continue;
    const YRECT &ra = ga->tiles[i].rect;
    for (int j = 1; j <= gb->ntiles; j++) {
      if (!routing_tile(gb, j)) continue;
      const YRECT &rb = gb->tiles[j].rect;
      double cost = std::max(0.0, std::max(ra.x1, rb.x1) - std::min(ra.x2, rb.x2)) +
                    std::max(0.0, std::max(ra.y1, rb.y1) - std::min(ra.y2, rb.y2)) +
                    std::abs(ga->tiles[i].data->layer - gb->tiles[j].data->layer) * via_costG;
      if (cost < best) best = cost, *tile_a = i, *tile_b = j;
    }
  }
  return best;
}

void extend_subnet_box(SUBNET *subnet, YGPIN *pin) {
  RouterGpin *g = rpin(pin);
  for (int i = 1; i <= g->ntiles; i++) {
    if (!routing_tile(g, i)) continue;
    const YRECT &r = g->tiles[i].rect;
    subnet->xmin = std::min(subnet->xmin, r.x1), subnet->ymin = std::min(subnet->ymin, r.y1);
    subnet->xmax = std::max(subnet->xmax, r.x2), subnet->ymax = std::max(subnet->ymax, r.y2);
  }
}

void recreate_net_subnets(int net) {
  if (net_global(net)) return;
  RouterNet *rn = rnet(net);
  int n = rn->nsubnets;
  EdgeCounter counter{net, 0};
  restore_net_pins(net, 2, nullptr);
  // One subnet means one edge, so the first two pins are joined without building a tree.
  if (n == 1 && rn->pins && rn->pins->netnext) {
    add_subnet(rn->pins, rn->pins->netnext, &counter);
  } else if (n >= 2) {
    mst_clear();
    for (YGPIN *p = rn->pins; p; p = p->netnext) {
      pin_location(p);
      mst_add_pin(p);
    }
    mst_create(edge_cost, add_subnet, &counter);
  }
  for (int i = 1; i <= n; i++) {
    int s = rn->subnets[i];
    if (s < 1 || s > numsubnetsG) continue;
    SUBNET *sub = subnetsG[s];
    // The box starts inside out, so the first tile sets all four sides; a subnet whose ends have
    // no usable tile keeps it that way.
    sub->xmin = sub->ymin = kFar;
    sub->xmax = sub->ymax = -kFar;
    if (sub->a) extend_subnet_box(sub, sub->a->pin);
    if (sub->b) extend_subnet_box(sub, sub->b->pin);
  }
}

void recreate_subnets() {
  mst_init(max_net_pins(), nullptr);
  for (int n = 1; n <= numnetsG; n++) recreate_net_subnets(n);
}
