// The first tree of every net: two pins joined directly, rows chained, or a
// radius-bounded spanning tree priced by port pairs, then the merge step
// (merge.cpp) for nets of few enough pins.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ypinmst.h"
#include "yrow.h"
#include "sapad.h"
#include "ytrans.h"

// Ports of a node the costs run over: its table, or its model pin's usable
// ports; a Steiner point (or a pin without ports) counts its own point once.
int node_port_count(YGPIN *node) {
  PGPIN *p = pgpin(node);
  // The count is at least 1 so that loops over the ports visit the node's own position even when
  // its table is empty.
  if (pinports_validG && p->ports) return std::max(1, p->numports);
  if (is_steiner(node) || !node->inst) return 1;
  return std::max(1, mpin_num_ports(node->mpin));
}

namespace {

constexpr double kStartCost = 2251799813685248.0;  // 2^51
// Above this many unrouted nets, steiner() prints one total instead of naming them.
constexpr int kListedIgnored = 100;

bool has_row(const YGPIN *n) { return pgpin(const_cast<YGPIN *>(n))->row != 0; }

// The position calc_cost prices for port i of a node.
void cost_port_pos(YGPIN *node, int i, int *x, int *y) {
  find_port_pos(node, i, x, y);
  // A pin with an instance but no row is priced at the y move_io_pin_to_channel gives; port_box
  // does not use this shift and sees the real position.
  if (move_ios_to_channelG && node->inst && !has_row(node) && !is_steiner(node)) *y = move_io_pin_to_channel(*y);
}

bool unequiv_port(YGPIN *node, int i) {
  if (is_steiner(node) || !node->inst) return false;
  YPORT *port = Ypin_to_port(node, i);
  return port && (port->flags & YPORT_UNEQUIV);
}

double row_penalty() {
  // Twice the first row's height, cut to a whole number, or four track pitches when there are no
  // rows.
  if (numRowsG >= 1) return static_cast<int>(2 * barrayG[1]->height);
  return 4.0 * track_pitchG;
}

}  // namespace

bool freeway_pin(const YGPIN *node) { return node->mpin && (node->mpin->type & 0x70); }

// Prices every pair of ports and answers the cheapest, with its port numbers in pu and pv. If the
// core test rejects all pairs, the ports stay 1 and 1 and the cost stays kStartCost.
double calc_cost(YGPIN *u, YGPIN *v, int *pu, int *pv) {
  double best = kStartCost;
  *pu = *pv = 1;
  int nu = node_port_count(u), nv = node_port_count(v);
  bool rows_differ = pgpin(u)->row != pgpin(v)->row;
  for (int i = 1; i <= nu; i++) {
    int ux, uy;
    cost_port_pos(u, i, &ux, &uy);
    if (fpga_infoG && fpga_outside_core(ux, uy)) continue;
    int ru = pinports_validG && pgpin(u)->ports ? pgpin(u)->ports[i].region : 0;
    for (int j = 1; j <= nv; j++) {
      int vx, vy;
      cost_port_pos(v, j, &vx, &vy);
      if (fpga_infoG && fpga_outside_core(vx, vy)) continue;
      double dx, dy;
      if (freeway_pin(u)) freeway_calc_dist(u, i, vx, vy, &dx, &dy);
      else if (freeway_pin(v)) freeway_calc_dist(v, j, ux, uy, &dx, &dy);
      else dx = std::abs(ux - vx), dy = std::abs(uy - vy);
      // With a vertical weight of 2, dx = 10 and dy = 3 cost 16.
      double cost = zorvex_rint(vertical_wire_weightG * dy + dx);
      // Where one side has a single port, a pair whose port regions differ pays both SAperdimG
      // entries on top; a side without a valid port table counts as region 0.
      if (fpga_infoG && (nu == 1 || nv == 1)) {
        int rv = pinports_validG && pgpin(v)->ports ? pgpin(v)->ports[j].region : 0;
        if (ru != rv) cost += SAperdimG[0] + SAperdimG[1];
      }
      // Charged once per pair, even when both ports are unequivalent, and not at all between pins
      // of the same row.
      if ((unequiv_port(u, i) || unequiv_port(v, j)) && rows_differ) cost += row_penalty();
      // The strict comparison keeps the first of equally cheap pairs, so the result depends on
      // port order.
      if (cost < best) best = cost, *pu = i, *pv = j;
    }
  }
  return best;
}

// Sets the ports for the ends as they are now ordered, so it must follow order_segment_ends. Two
// pins go through calc_cost; a Steiner end has port 1, and the pin facing it gets its nearest port
// by plain distance, without weight or penalties.
void find_closest_ports(SEGMENT *seg) {
  YGPIN *a = seg->node1, *b = seg->node2;
  bool sa = is_steiner(a), sb = is_steiner(b);
  if (sa && sb) {
    seg->ports = 0x11;
    return;
  }
  if (sa || sb) {
    YGPIN *pin = sa ? b : a, *st = sa ? a : b;
    // The pin's present port matters only for ties: with old port 4 and ports 2 and 5 equally
    // near, 5 wins because it is one step away rather than two.
    int old = sa ? seg->ports >> 4 : seg->ports & 0xf;
    const PGPIN *s = pgpin(st);
    // A pin without an instance has no ports to compare and stays at port 1.
    int best = 1;
    long best_d = -1;
    if (pin->inst) {
      const std::vector<YPORT *> &ports = usable_ports(pin->mpin);
      for (int k = 1; k <= static_cast<int>(ports.size()); k++) {
        int px, py;
        Ytrans_init(0, 0, 0, 0, pin->inst->orient);
        port_global_pos(ports[k - 1], static_cast<int>(pin->inst->x), static_cast<int>(pin->inst->y), pin->inst->orient,
                        &px, &py);
        long d = std::labs(static_cast<long>(px) - s->x) + std::labs(static_cast<long>(py) - s->y);
        if (best_d < 0 || d < best_d || (d == best_d && std::abs(k - old) < std::abs(best - old)))
          best = k, best_d = d;
      }
    }
    // The low nibble belongs to node1. A best port of 3 gives 0x31 when the Steiner point is node1
    // and 0x13 when it is node2.
    seg->ports = static_cast<unsigned char>(sa ? 0x1 | best << 4 : best | 0x10);
    return;
  }
  int pa, pb;
  calc_cost(a, b, &pa, &pb);
  seg->ports = static_cast<unsigned char>((pa & 0xf) | (pb & 0xf) << 4);
}

// Makes sure a net with a positive radius has its driver at pins[1], swapping it there if needed;
// the array counts from 1. Without a driver the net's radius becomes -1, and since that is not
// positive, later calls skip the search and the message.
double pin_radius_func(YGPIN **pins, int count) {
  if (count < 1) return 0;
  PNET *net = pnet(pins[1]->net);
  auto driver = [](const YGPIN *p) {
    int t = p->mpin ? p->mpin->type & 0xf : 0;
    return t == YPIN_OUTPUT || t == YPIN_BIDIRECTIONAL;
  };
  if (!(net->radius > 0) || driver(pins[1])) return net->radius;
  for (int i = 2; i <= count; i++)
    if (driver(pins[i])) {
      std::swap(pins[1], pins[i]);
      return net->radius;
    }
  Ymessage_print2(YMSG_ERROR, "pin_radius_func", "No driver found on net:%s (%d)\n", net->name, pins[1]->net);
  net->radius = -1.0f;
  return -1.0;
}

void mst_edge_to_segment(YGPIN *u, YGPIN *v, void *) {
  // make_seg may exchange u and v, so the ports are worked out from the finished segment rather
  // than from the arguments.
  SEGMENT *seg = make_seg(u, v, 1);
  find_closest_ports(seg);
}

namespace {

double mst_cost(YGPIN *a, YGPIN *b, int *ta, int *tb, void *) { return calc_cost(a, b, ta, tb); }

void mst_locate(YGPIN *pin, double *x, double *y) { *x = pgpin(pin)->x, *y = pgpin(pin)->y; }

// The net's box over every port of every pin.
void port_box(int net) {
  PNET *n = pnet(net);
  bool empty = true;
  for (YGPIN *p = n->pins; p; p = p->netnext)
    for (int i = 1, k = node_port_count(p); i <= k; i++) {
      int x, y;
      find_port_pos(p, i, &x, &y);
      // The first port seeds all four sides, so old box values do not leak in; a net without pins
      // keeps the box it had.
      if (empty) n->left = n->right = x, n->bottom = n->top = y, empty = false;
      n->left = std::min<double>(n->left, x), n->right = std::max<double>(n->right, x);
      n->bottom = std::min<double>(n->bottom, y), n->top = std::max<double>(n->top, y);
    }
}

// Nets that an ECO touched in incremental mode.
void print_eco_nets() {
  Ymessage_print(YMSG_PLAIN, nullptr, "Nets affected by incremental routing ECOs:\n");
  Ymessage_print(YMSG_PLAIN, nullptr, "------------------------------------------\n");
  for (int n = 1; n <= numnetsG; n++)
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext)
      if (p->inst && base_type(p->inst->model) <= 64 && (p->inst->flags & 0x3)) {
        Ymessage_print2(YMSG_PLAIN, nullptr, "%5d %s\n", n, netarrayG[n]->name);
        // One touched pin is enough, and leaving the loop here lists the net once.
        break;
      }
  Ymessage_print(YMSG_PLAIN, nullptr, "\n");
}

void repair_incremental_trees() {
  // Runs before the checks so that they see the trees without the dangling feeds. The repair then
  // goes in steps: a net that still fails after elim_rebuild goes on to remove_cycles, and the
  // last check asks for error messages.
  remove_dangling_feedthrus();
  for (int n = 1; n <= numnetsG; n++) {
    void *where = nullptr;
    if (!check_net_connectivity(n, &where, 0)) continue;
    elim_rebuild(n);
    if (!check_net_connectivity(n, &where, 0)) continue;
    remove_cycles(n, 0);
    check_net_connectivity(n, &where, YMSG_ERROR);
  }
}

void spanning_tree(int net) {
  // The tree builder keeps its pins between calls, so the previous net's must be cleared first.
  mst_clear();
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) mst_add_pin(p);
  mst_create(mst_cost, mst_edge_to_segment, nullptr);
}

}  // namespace

void assign_row_to_pin() {
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    // Row 0 stands for no row: cost_port_pos takes such pins for IO pins, and order_segment_ends
    // falls back to coordinates for them.
    int row = base_type(inst->model) <= 64 ? inst->row : 0;
    for (YGPIN *p = inst->pins; p; p = p->next) pgpin(p)->row = row;
  }
}

void project_io_pins() {
  // The window's expansion deck is not kept by this version: nothing to empty.
}

// The heads are indexed by net number from 1. The old pointers and pool numbers are overwritten,
// so earlier trees must be freed before this call.
void make_steiner_store(int nets, long blocks) {
  netsegHeadG = YVECTOR_CALLOC(1, nets, SEGMENT *);
  steinerHeadG = YVECTOR_CALLOC(1, nets, STEINERCELL *);
  seg_poolG = Ymalloc_blk_init(blocks, sizeof(SEGMENT));
  adj_poolG = Ymalloc_blk_init(blocks, sizeof(ADJ));
  rseg_poolG = Ymalloc_blk_init(blocks, sizeof(RSEG));
}

void steiner() {
  int max_pins = get_max_pin(0);
  if (max_pins == 0) {
    Ymessage_print(YMSG_ERROR, "steiner", "No active pins or nets. No need to global route!\n");
    Yprogram_exit(0);
  }
  Ymessage_print(YMSG_PLAIN, nullptr, " building the steiner trees\n");
  free_steiner_trees();
  // Ten blocks per net, and at least ten, for each of the three pools.
  make_steiner_store(numnetsG, 10L * std::max(numnetsG, 1));
  if (incrementalG) {
    read_pin_file();
    print_eco_nets();
  }
  mst_init(max_pins, pin_radius_func, mst_locate);
  // The rows must be known before the first edge, because both the pair costs and the order of a
  // segment's ends read them.
  assign_row_to_pin();
  int ignored = 0;
  for (int n = 1; n <= numnetsG; n++) ignored += (netarrayG[n]->flags & NET_NO_ROUTE) != 0;
  if (ignored > kListedIgnored) {
    Ymessage_print2(YMSG_WARNING, "steiner", "Ignoring %d nets during global route.\n", ignored);
    Ymessage_print2(YMSG_WARNING, "steiner", "Routing %ld nets.\n", static_cast<long>(numnetsG - ignored));
  }
  for (int n = 1; n <= numnetsG; n++) {
    PNET *net = pnet(n);
    if (!net->pins || (net->flags & 0xd0)) {
      if ((net->flags & NET_NO_ROUTE) && ignored <= kListedIgnored)
        Ymessage_print2(YMSG_WARNING, "steiner", "ignoring net %s for global route\n", net->name);
      continue;
    }
    // Done before the pin count is tested, so a net with a single pin gets its box too.
    port_box(n);
    if (net->numpins < 2) continue;
    if (net->numpins == 2) {
      // Two pins allow just one edge, so the tree builder and its radius function are not called.
      mst_edge_to_segment(net->pins, net->pins->netnext, nullptr);
    } else if (net->flags2b & NET2_ROW_CHAIN) {
      row_chain_tree(n);
    } else {
      spanning_tree(n);
    }
  }
  if (incrementalG) repair_incremental_trees();
  initial_wire_length("MST INFO");
  if (add_steiner_pointsG && !fpga_infoG) {
    for (int n = 1; n <= numnetsG; n++) {
      PNET *net = pnet(n);
      // Nets with a radius above 0.95 get no Steiner points; the -1 that pin_radius_func leaves on
      // a net without a driver passes this test.
      if (net->numpins > 1 && !(net->radius > 0.95f) && !(net->flags & 0x40d0)) add_steiner_pts(n, 1);
    }
  }
  buffer_nets();
  // Cleared after the merge and buffer steps, on the lists as those steps leave them, so later
  // passes start without old marks.
  for (int n = 1; n <= numnetsG; n++)
    for (SEGMENT *s = netsegHeadG[n]; s; s = s->next) s->flags &= ~(SEG_MARK | SEG_MERGED);
  mst_free();
}

void row_chain_tree(int net) {
  std::vector<YGPIN *> pins;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
    if (pgpin(p)->row >= 1 && pgpin(p)->row <= numRowsG) pins.push_back(p);
  std::stable_sort(pins.begin(), pins.end(), [](YGPIN *a, YGPIN *b) {
    const PGPIN *pa = pgpin(a), *pb = pgpin(b);
    if (pa->row != pb->row) return pa->row < pb->row;
    // A vertical row is sorted along y and a horizontal one along x; the stable sort keeps pins at
    // equal positions in net order.
    bool vertical = barrayG[pa->row]->orient & YBLK_VERTICAL;
    return vertical ? pa->y < pb->y : pa->x < pb->x;
  });
  YGPIN *prev_first = nullptr, *prev_last = nullptr;
  for (size_t i = 0; i < pins.size();) {
    size_t j = i;
    while (j < pins.size() && pgpin(pins[j])->row == pgpin(pins[i])->row) j++;
    YGPIN *first = pins[i], *last = pins[j - 1];
    if (j - i > 1) mst_edge_to_segment(first, last, nullptr);
    // Stops one pin short, because the last one already hangs on the direct edge from the first.
    // Pins A B C D get A-D, A-B and B-C.
    for (size_t k = i + 1; k + 1 < j; k++) mst_edge_to_segment(pins[k - 1], pins[k], nullptr);
    if (prev_first) {
      // Successive occupied rows are joined at both their first and last pins, even when empty
      // rows lie between them. With one pin in each row the two edges connect the same pair.
      mst_edge_to_segment(prev_first, first, nullptr);
      mst_edge_to_segment(prev_last, last, nullptr);
    }
    prev_first = first, prev_last = last;
    i = j;
  }
}
