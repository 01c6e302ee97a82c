// Zero-slack budgets: the slack of the design is shared out over its nets
// along paths of equal slack, with incremental re-timing after each share,
// and the delay budgets become upper bounds on the nets' wire lengths, filed
// as length constraints.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "ictable.h"
#include "pads.h"
#include "rules.h"
#include "structure.h"
#include "yheap.h"
#include "ymessage.h"
#include "zsa.h"

namespace {

// Slack is popped from a min-heap, least first, and spread as extra net delay over the drivers on
// that node's path of equal slack; the new times then flow outward before the next pop. Once the
// heap is empty, each net's wire delay plus budget is turned into a capacitance, then a length,
// then a constraint. All of it works on the one state in zsa_stateG, whose budgets, node times and
// heap keys must stay in step, so a share must be followed by a re-timing. A separate mode only
// tests whether the design has negative slack before budgeting.
ZSATIMES &times_of(YGRAPHNODE *v) { return *zsa_node(v)->times; }
const ZSAEDGE &edge_of(const YGRAPHEDGE *e) { return *static_cast<const ZSAEDGE *>(e->data); }

// Pushes arrivals forward and pulls required times back from the path's
// nodes through the timed edges with their stored delays, in rank order;
// the nodes whose times changed get their new slack as heap key.
void retime(const std::vector<YGRAPHNODE *> &path) {
  // Arrivals are only raised and required times only lowered here. The ranks make a node's times
  // final before it is popped, so one visit per sweep is enough.
  ZSASTATE *s = zsa_stateG;
  std::vector<YGRAPHNODE *> changed, queued;
  // Answers true on the first insertion only, which keeps a node from entering the rank heap twice
  // in one sweep.
  auto mark = [&](std::vector<char> &set, std::vector<YGRAPHNODE *> &list, YGRAPHNODE *v) {
    if (set[static_cast<size_t>(v->number)]) return false;
    set[static_cast<size_t>(v->number)] = 1;
    list.push_back(v);
    return true;
  };
  for (YGRAPHNODE *v : path)
    if (mark(s->set1, queued, v)) Yheapsimp_insert(s->rank_heap, s->forward_rank[static_cast<size_t>(v->number)], v);
  while (auto *v = static_cast<YGRAPHNODE *>(Yheapsimp_deletemin(s->rank_heap))) {
    const ZSATIMES &t = times_of(v);
    const YGPIN *pin = zsa_node(v)->pin;
    // The net delay belongs to edges leaving a real driver. It already contains the budget just
    // shared out.
    const double d = zsa_real_driver(pin) ? zsa_net_delay(pin->net) : 0;
    for (int j = 1; j <= v->nadj; ++j) {
      YGRAPHEDGE *e = v->adj[j];
      if (!edge_of(e).timed || zsa_node(e->node2)->excluded) continue;
      ZSATIMES &h = times_of(e->node2);
      const double rise = t.arr_rise + d + edge_of(e).rise, fall = t.arr_fall + d + edge_of(e).fall;
      // With an arrival of 5, net delay 2 and edge delay 1 the head is offered 8: a head at 7
      // moves to 8 and is queued, a head at 9 stops the spread when the other transition does not
      // improve either.
      if (rise <= h.arr_rise && fall <= h.arr_fall) continue;
      h.arr_rise = std::max(h.arr_rise, rise);
      h.arr_fall = std::max(h.arr_fall, fall);
      mark(s->set2, changed, e->node2);
      if (mark(s->set1, queued, e->node2))
        Yheapsimp_insert(s->rank_heap, s->forward_rank[static_cast<size_t>(e->node2->number)], e->node2);
    }
  }
  // The scratch sets must be all zero between sweeps; clearing by list costs only the nodes
  // touched.
  for (YGRAPHNODE *v : queued) s->set1[static_cast<size_t>(v->number)] = 0;
  queued.clear();
  // Heads whose arrivals moved are seeds too, since their incoming edges may carry the raised net
  // delays.
  for (const std::vector<YGRAPHNODE *> *list : {&path, const_cast<const std::vector<YGRAPHNODE *> *>(&changed)})
    for (YGRAPHNODE *v : *list)
      if (mark(s->set1, queued, v)) Yheapsimp_insert(s->rank_heap, s->backward_rank[static_cast<size_t>(v->number)], v);
  while (auto *v = static_cast<YGRAPHNODE *>(Yheapsimp_deletemin(s->rank_heap))) {
    const ZSATIMES &t = times_of(v);
    for (int j = 1; j <= v->nback; ++j) {
      YGRAPHEDGE *e = v->back[j];
      if (!edge_of(e).timed || zsa_node(e->node1)->excluded) continue;
      const YGPIN *pin = zsa_node(e->node1)->pin;
      // Uses the tail's net, so an edge costs the same here as in the forward sweep.
      const double d = zsa_real_driver(pin) ? zsa_net_delay(pin->net) : 0;
      ZSATIMES &u = times_of(e->node1);
      const double rise = t.req_rise - d - edge_of(e).rise, fall = t.req_fall - d - edge_of(e).fall;
      if (rise >= u.req_rise && fall >= u.req_fall) continue;
      u.req_rise = std::min(u.req_rise, rise);
      u.req_fall = std::min(u.req_fall, fall);
      mark(s->set2, changed, e->node1);
      if (mark(s->set1, queued, e->node1))
        Yheapsimp_insert(s->rank_heap, s->backward_rank[static_cast<size_t>(e->node1->number)], e->node1);
    }
  }
  for (YGRAPHNODE *v : queued) s->set1[static_cast<size_t>(v->number)] = 0;
  for (YGRAPHNODE *v : changed) {
    s->set2[static_cast<size_t>(v->number)] = 0;
    ZSANODE *n = zsa_node(v);
    n->rise_slack = n->times->req_rise - n->times->arr_rise;
    n->fall_slack = n->times->req_fall - n->times->arr_fall;
    // A popped node has heap position 0 and must not be re-keyed; a handled node's key no longer
    // matters.
    if (n->heapflag && n->heap > 0) Yheapsimpd_modify_key(s->slack_heap, n->heap, zsa_node_slack(n));
  }
}

// Shares slack s among the nets driven along the path.
void share(const std::vector<YGRAPHNODE *> &path, double s) {
  ZSASTATE *st = zsa_stateG;
  std::vector<int> nets;
  // Cleared before the early return below, so a path without a usable net still counts as handled.
  for (YGRAPHNODE *v : path) {
    ZSANODE *n = zsa_node(v);
    n->heapflag = 0;
  }
  for (YGRAPHNODE *v : path) {
    ZSANODE *n = zsa_node(v);
    // A driver with a user-given required time gets no share.
    if (!zsa_real_driver(n->pin) || st->user_required.count(n->pin)) continue;
    const int net = n->pin->net;
    if (net < 1 || net > st->nets) continue;
    nets.push_back(net);
    // The net's sinks are settled with it, including those off the path, and will not start a path
    // of their own.
    for (int j = 1; j <= v->nadj; ++j)
      if (zsa_node(v->adj[j]->node2)->pin->net == net) zsa_node(v->adj[j]->node2)->heapflag = 0;
  }
  if (nets.empty()) return;
  std::vector<double> w;
  for (int net : nets) {
    const SANETTIME *t = SAtime_net_time(net);
    w.push_back((t ? t->xlen + t->ylen : 0) - st->feasible[static_cast<size_t>(net)]);
  }
  // Shifting by the minimum less one gives the shortest net weight 1, so it still gets a share.
  // Lengths 10 and 12 give weights 1 and 3; a slack of 8 splits into 2 and 6.
  const double m = *std::min_element(w.begin(), w.end()) - 1;
  double W = 0;
  for (double x : w) W += x - m;
  for (size_t i = 0; i < nets.size(); ++i) {
    const double part = W <= 1e-7 || nets.size() == 1 ? s / static_cast<double>(nets.size()) : s * (w[i] - m) / W;
    st->budget[static_cast<size_t>(nets[i])] += part;
  }
}

double largest_port_res(const YGPIN *p) {
  // Stays 0 without a pin, a library pin or a positive resistance, which sends the caller to the
  // design's largest.
  double r = 0;
  if (p && p->mpin)
    for (YPORT *port = p->mpin->ports; port; port = port->next) r = std::max<double>(r, port->res_lh);
  return r;
}

// The length budget of a net from its delay budget.
int length_budget(int n) {
  ZSASTATE *s = zsa_stateG;
  int pins = 0;
  for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) ++pins;
  // INT_MAX means no length limit throughout.
  if (pins < 2 || (netarrayG[n]->flags & SANET_GLOBAL)) return INT_MAX;
  const double D = zsa_net_delay(n);
  YGPIN *driver = s->driver[static_cast<size_t>(n)];
  double cap = -1;  // no limit
  // Without a driving instance the delay is taken as resistance times capacitance, so the
  // capacitance limit is the quotient.
  if (!driver || !driver->inst) {
    double r = largest_port_res(driver);
    if (r <= 0) r = s->max_res;
    if (r > 0) cap = D / r;
  } else if (D < 3.4028235e37) {
    YGRAPHNODE *v = zsa_pin_node(driver);
    const double upper =
        (SAhorizontal_path_weightG + SAvertical_path_weightG) * (SAperdimG[0] + SAperdimG[1]) * 1000;
    // Each table arc from an input of the driving instance is asked for the load at its stored
    // rise delay plus the net's allowance; the smallest answer limits the net.
    for (int j = 1; v && j <= v->nback; ++j) {
      YGRAPHEDGE *e = v->back[j];
      ZSANODE *u = zsa_node(e->node1);
      if (u->pin->inst != driver->inst || !u->pin->mpin) continue;
      for (YDELAY *arc = u->pin->mpin->delays; arc; arc = arc->next) {
        if (arc->to != driver->mpin || !arc->table[0] || !arc->table[2]) continue;
        const double c = ICtable_calc_cap(arc->table[0], D + edge_of(e).rise, u->times->rise_slew, upper, 1, n);
        if (cap < 0 || c < cap) cap = c;
      }
    }
  }
  if (cap < 0) return INT_MAX;
  const SANETTIME *t = SAtime_net_time(n);
  // The costlier direction is used, so the length holds however the wire runs: a capacitance of 6
  // at 2 per unit allows 3.
  const double per = std::max(SAhorizontal_path_weightG * (t ? t->xfactor : 1), SAvertical_path_weightG * (t ? t->yfactor : 1));
  if (per <= 0) return INT_MAX;
  double len = cap / per;
  len = std::max(len, 0.8 * s->feasible[static_cast<size_t>(n)]);
  // Converting a double beyond the int range is undefined, hence the clamp.
  return len >= 2147483647.0 ? INT_MAX : static_cast<int>(len);
}

// Budget constraints filed before are lowered; the other nets below the pad
// ring's width plus height get new ones.
bool file_constraints() {
  ZSASTATE *s = zsa_stateG;
  const double g = (SApadringG[1] - SApadringG[0]) + (SApadringG[3] - SApadringG[2]);
  std::vector<char> done(static_cast<size_t>(s->nets) + 1, 0);
  auto timed = [](int net) { return net >= 1 && net <= numnetsG && !(netarrayG[net]->flags & SANET_IGNORE_TIME); };
  if (YRBTREE *tree = SAtime_path_tree())
    for (void *d = Yrbtree_enumerate(tree, 1); d; d = Yrbtree_enumerate(tree, 0)) {
      auto *p = static_cast<SAPATH *>(d);
      // Only budget constraints on a single net qualify; multi-net paths are left alone.
      if (p->kind != SAPATH_LENGTH || !(p->flags & SAPATH_BUDGET) || !p->nodes || p->nodes->next) continue;
      const int net = p->nodes->net;
      if (!timed(net) || net > s->nets) continue;
      int &budget = s->length_budget[static_cast<size_t>(net)];
      p->upper = std::min<double>(budget, g);
      budget = static_cast<int>(std::min<double>(budget, g));
      // Keeps the second loop from filing another constraint for this net.
      done[static_cast<size_t>(net)] = 1;
    }
  bool added = false;
  for (int n = 1; n <= s->nets; ++n) {
    const int budget = s->length_budget[static_cast<size_t>(n)];
    if (done[static_cast<size_t>(n)] || !timed(n) || budget >= g) continue;
    if (budget <= 0) {
      // A bound of zero or less cannot be met: it is reported, not filed.
      if (budget < 0) Ymessage_print2(YMSG_ERROR, "add_new_net_cons", "Constraint less than zero for net:%d.\n", n);
      Ymessage_print2(YMSG_ERROR, "add_new_net_cons", "Net boundary is zero.\n");
      continue;
    }
    SAtime_start_path();
    SAtime_add_net_to_path(netarrayG[n]->name);
    if (SAPATH *p = SAtime_end_path(0, budget, 1, SAPATH_LENGTH, 0)) {
      p->flags |= 0x10;
      added = true;
    }
  }
  // True only for new paths; bounds updated in place do not make the caller rebuild its path
  // array.
  return added;
}

}  // namespace

// Mode 1 times the design without extra loads and, on negative slack, reports and drops the state;
// other modes share out the slack and file constraints.
void zsa_execute(int mode) {
  ZSASTATE *s = zsa_stateG;
  if (!s) return;
  if (mode == 1) {
    zsa_time_init(1, 1, 1);
    zsa_loads(1, 0);
    zsa_forward();
    zsa_backward();
    YGRAPHNODE *least = zsa_slack_heap(1);
    if (!least || zsa_node_slack(zsa_node(least)) >= 0) return;
    Ymessage_print2(YMSG_WARNING, "zsa_execute", "Overconstrainted timing.  The timing is not feasible even\n");
    Ymessage_print2(YMSG_WARNING, nullptr, "with 0 length wires.  Ignoring timing constraints.\n");
    Ymessage_print2(YMSG_WARNING, nullptr, "ZSA timimg graph will be dumped:%s.zsa\n\n", zsa_design());
    // The report and the trace read the graph, so both come before the state is freed.
    zsa_write_report(0, 1);
    zsa_path_trace(least, 1, "zsa", nullptr);
    zsa_free_state();
    return;
  }
  zsa_time_init(1, 0, 1);
  zsa_loads(1, 1);
  zsa_forward();
  zsa_backward();
  zsa_slack_heap(0);
  double slack;
  while (auto *n = static_cast<ZSANODE *>(Yheapsimpd_deletemink(s->slack_heap, &slack))) {
    // The node has left the heap, and retime relies on position 0 to know it.
    n->heap = 0;
    if (!n->heapflag) continue;
    YGRAPHNODE *v = zsa_pin_node(n->pin);
    // The path must be collected before share clears the flags it follows.
    const std::vector<YGRAPHNODE *> path = zsa_slack_path(v, 1);
    share(path, slack);
    retime(path);
  }
  // Lengths wait until the heap is empty, because later shares can still add to a net's budget.
  for (int n = 1; n <= s->nets; ++n) s->length_budget[static_cast<size_t>(n)] = length_budget(n);
  if (file_constraints()) {
    SAtime_build_path_array();
    SAtime_add_paths_to_cells();
  }
}
