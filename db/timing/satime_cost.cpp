// Path values and the timing cost: the array of the most critical paths, the
// path lists of nets and instances, gate capacitances and path overheads, and
// the incremental evaluation of moves over only the paths through the moved
// cells, with stamps in place of cleared arrays.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "rules.h"
#include "satime_graph.h"
#include "satime_state.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"

// Keeps a whole-number value on each path and prices a move by the change in how far those values
// lie outside their bounds. A build ranks the paths, keeps the most critical and lists their
// indices on the nets and then on the instances. For a move, the changed nets are stamped and
// given trial lengths; an evaluation then writes trial values on the affected paths and returns
// the cost change, and the matching update copies the trials into the values. The index lists and
// path stamps refer to the current array, so they last only until the next build.
SAPATH **SApatharrayG = nullptr;
int SAnumpathsG = 0;
float SAtimingcostG = 0;
int SAnet_set_countG = 1;
int SAtime_updateG = 1;

namespace {

std::vector<SANETTIME> netsS;  // 0..numnetsG
std::unordered_map<YINST *, std::vector<int>> instPathsS;
std::vector<int> pathStampS;  // 0..SAnumpathsG
// Starts equal to the cleared stamps, so touch adds nothing until new_path_stamp has raised it
// once.
int pathStampNowS = 0;
std::vector<int> touchedS;  // paths touched under the current stamp
int errorBoundS = 0;

SANETTIME fresh_net() {
  SANETTIME t{};
  t.xfactor = t.yfactor = 1.0f;
  return t;
}

// Membership is equality with the current count, so changing the count empties the set without
// visiting any net.
bool in_set(int net) {
  SANETTIME *t = SAtime_net_time(net);
  return t && t->stamp == SAnet_set_countG;
}

// The lengths of a net under a move (trial lengths for nets in the set).
void lengths(int net, bool trial, double &x, double &y) {
  SANETTIME *t = SAtime_net_time(net);
  if (!t) {
    x = y = 0;
    return;
  }
  const bool use = trial && t->stamp == SAnet_set_countG;
  x = use ? t->xtrial : t->xlen;
  y = use ? t->ytrial : t->ylen;
}

// Each net's term is cut to a whole number by itself, so evaluate can exchange one net's term and
// still agree with the full sum: terms of 2.7 and 2.7 count as 4, not 5.
double wire_term(const SAPATHNODE *e, double x, double y) {
  SANETTIME *t = SAtime_net_time(e->net);
  if (!t) return 0;
  return std::trunc(e->weight * (SAhorizontal_path_weightG * t->xfactor * x +
                                 SAvertical_path_weightG * t->yfactor * y));
}

bool delay_kind(int kind) {
  return kind == SAPATH_RISE || kind == SAPATH_FALL || kind == SAPATH_WORST || kind == SAPATH_CRITICAL;
}

// Whether two intervals lie within `space` of each other.
bool projects(double lo1, double hi1, double lo2, double hi2, double space) {
  return lo1 - space <= hi2 && lo2 - space <= hi1;
}

// Only the first two nets count. With an upper bound of -10 the space is 10: spans 0..20 and
// 25..40 on one axis give -5, spans 0..10 and 0..10 on the other give 10, so the value is 5 and
// the excess 15. Boxes further apart on either axis return the bound itself, which costs nothing.
double proximity(const SAPATH *p, bool trial) {
  const SAPATHNODE *a = p->nodes, *b = a ? a->next : nullptr;
  if (!b) return std::trunc(p->upper);
  auto box = [trial](int net) -> const double * {
    SANETTIME *t = SAtime_net_time(net);
    static const double none[4] = {0, 0, 0, 0};
    if (!t) return none;
    return trial && t->stamp == SAnet_set_countG ? t->tbox : t->box;
  };
  const double *ba = box(a->net), *bb = box(b->net);
  const double space = -p->upper;
  if (projects(ba[0], ba[1], bb[0], bb[1], space) && projects(ba[2], ba[3], bb[2], bb[3], space))
    return std::trunc((std::min(ba[1], bb[1]) - std::max(ba[0], bb[0])) +
                      (std::min(ba[3], bb[3]) - std::max(ba[2], bb[2])));
  return std::trunc(p->upper);
}

double value_of(const SAPATH *p, bool trial) {
  double v = 0;
  if (p->kind == SAPATH_LENGTH || delay_kind(p->kind)) {
    for (const SAPATHNODE *e = p->nodes; e; e = e->next) {
      double x, y;
      lengths(e->net, trial, x, y);
      v += p->kind == SAPATH_LENGTH ? x + y : wire_term(e, x, y);
    }
    if (delay_kind(p->kind)) v += p->overhead;
  } else if (p->kind == SAPATH_CROSSTALK) {
    v = proximity(p, trial);
  }
  return v;
}

double excess(const SAPATH *p, double v) {
  if (v > p->upper) return v - p->upper;
  if (v < p->lower) return p->lower - v;
  return 0;
}

// Criticality: the excess above or below the bounds, else minus the slack.
double criticality(const SAPATH *p) {
  const double v = p->value;
  if (v > p->upper) return v - p->upper;
  if (v < p->lower) return p->lower - v;
  // Inside the bounds the result is zero or negative, so paths that meet their bounds are still
  // ranked: 95 against an upper bound of 100 gives -5 and comes before 60, which gives -40.
  return v - p->upper;
}

int path_elements(const SAPATH *p) {
  int n = 0;
  for (const SAPATHNODE *e = p->nodes; e; e = e->next) ++n;
  return n;
}

// The trial value of path i and the change of its excess.
double evaluate(int i) {
  SAPATH *p = SApatharrayG[i];
  // The stored value must belong to the lengths before the move, since only differences are added
  // to it. With bounds 0 to 100, a value of 90 and a delta of 25, the trial is 115 and the
  // returned change 15.
  const double cur = p->value;
  double delta = 0;
  if (p->kind == SAPATH_LENGTH || delay_kind(p->kind)) {
    for (const SAPATHNODE *e = p->nodes; e; e = e->next) {
      if (!in_set(e->net)) continue;
      double x, y, xt, yt;
      lengths(e->net, false, x, y);
      lengths(e->net, true, xt, yt);
      delta += p->kind == SAPATH_LENGTH ? (xt + yt) - (x + y) : wire_term(e, xt, yt) - wire_term(e, x, y);
    }
  } else if (p->kind == SAPATH_CROSSTALK) {
    const SAPATHNODE *a = p->nodes;
    // Proximity is not a sum over nets, so the pair is measured again and the old value
    // subtracted, which makes now equal the new measure.
    if (a && a->next && (in_set(a->net) || in_set(a->next->net))) delta = proximity(p, true) - cur;
  }
  const double now = cur + delta;
  p->trial = static_cast<int>(now);
  return excess(p, now) - excess(p, cur);
}

void new_path_stamp() {
  ++pathStampNowS;
  touchedS.clear();
}

// Adds path i to the touched list the first time it is met under the stamp.
void touch(int i) {
  if (i < 1 || i > SAnumpathsG) return;
  // A path met through several moved cells must be listed once, or its change would be summed more
  // than once.
  if (pathStampS[static_cast<size_t>(i)] == pathStampNowS) return;
  pathStampS[static_cast<size_t>(i)] = pathStampNowS;
  touchedS.push_back(i);
}

double evaluate_touched() {
  double change = 0;
  for (int i : touchedS) change += evaluate(i);
  return change;
}

// Expects the same paths to have been evaluated for this move; otherwise a trial value left by an
// earlier evaluation becomes the value.
void commit(const std::vector<int> &paths) {
  for (int i : paths) SApatharrayG[i]->value = SApatharrayG[i]->trial;
}

const std::vector<int> &inst_list(YINST *inst) {
  static const std::vector<int> none;
  auto it = instPathsS.find(inst);
  return it == instPathsS.end() ? none : it->second;
}

void touch_insts(YINST **insts, int n) {
  for (int k = 0; k < n; ++k)
    for (int i : inst_list(insts[k])) touch(i);
}

YDELAY *arc_between(const YGPIN *from, const YGPIN *to) {
  if (!from || !to || !from->mpin || !to->mpin) return nullptr;
  for (YDELAY *arc = from->mpin->delays; arc; arc = arc->next)
    if (arc->to == to->mpin) return arc;
  return nullptr;
}

}  // namespace

SANETTIME *SAtime_net_time(int n) {
  if (n < 1 || n > numnetsG) return nullptr;
  // Grows to the full net count at once, so returned pointers hold until numnetsG grows or
  // SAtime_reinit_netset clears the table.
  if (netsS.size() <= static_cast<size_t>(n)) netsS.resize(static_cast<size_t>(numnetsG) + 1, fresh_net());
  return &netsS[static_cast<size_t>(n)];
}

// ---------------------------------------------------------------- gate capacitance and overhead

double SAtime_gate_cap(int net) {
  YNET *record = SAtime_net(net);
  if (!record) return 0;
  double sum = 0;
  for (YGPIN *p = record->pins; p; p = p->netnext) {
    if (!p->mpin) continue;
    double cap = 0;
    int n = 0;
    for (YPORT *port = p->mpin->ports; port; port = port->next, ++n) cap += port->cap;
    // A pin adds the mean of its ports, not their sum: ports of 2 and 4 add 3.
    if (n) sum += cap / n;
  }
  return sum;
}

void SAtime_calc_overhead(SAPATH *path) {
  if (!path || !delay_kind(path->kind)) return;
  // The nodes run from the last net back to the first, so t starts as the edge wanted at the
  // path's end (0 rise, 1 fall, 2 the worse) and is carried backwards through each cell.
  int t = path->kind == SAPATH_RISE ? 0 : path->kind == SAPATH_FALL ? 1 : 2;
  double overhead = 0, res = 0;
  for (SAPATHNODE *e = path->nodes; e; e = e->next) {
    if (!e->driver) {
      path->overhead = 0;
      return;
    }
    SANETTIME *nt = SAtime_net_time(e->net);
    const double cap = nt ? nt->gatecap : 0;
    double time = 0;
    SAPATHNODE *f = e->next;
    if (!f) {
      res = SAtime_drv_res(nullptr, e->driver, 2);
    } else if (const YDELAY *arc = arc_between(f->load, e->driver)) {
      const double rt = arc->rise, rr = SAtime_drv_res(f->load, e->driver, 0);
      const double ft = arc->fall, fr = SAtime_drv_res(f->load, e->driver, 1);
      // For the worse edge, cell time and load delay are compared together: rise 3 + 2 * 5 = 13
      // beats fall 4 + 1 * 5 = 9, so 13 is added.
      const bool fall = t == 1 || (t == 2 && ft + fr * cap > rt + rr * cap);
      time = fall ? ft : rt;
      res = fall ? fr : rr;
      // Values 2 and 3 swap rise and fall for the cell before, 1 keeps the edge, and any other
      // value leaves it open, so the worse one is taken from there on.
      if (arc->unate == 2 || arc->unate == 3)
        t = t == 0 ? 1 : t == 1 ? 0 : 2;
      else if (arc->unate != 1)
        t = 2;
    }
    overhead += time + res * cap;
  }
  path->overhead = overhead;
}

void SAtime_init_overhead() {
  for (int n = 1; n <= numnetsG; ++n)
    if (SANETTIME *t = SAtime_net_time(n)) t->gatecap = SAtime_gate_cap(n);
  if (YRBTREE *tree = SAtime_path_tree())
    for (void *d = Yrbtree_enumerate(tree, 1); d; d = Yrbtree_enumerate(tree, 0))
      SAtime_calc_overhead(static_cast<SAPATH *>(d));
}

// ---------------------------------------------------------------- the path array

void SAtime_free_path_array() {
  for (SANETTIME &t : netsS) t.paths.clear();
  instPathsS.clear();
  if (SApatharrayG) Yvector_free(SApatharrayG, 1, sizeof(SAPATH *));
  SApatharrayG = nullptr;
  SAnumpathsG = 0;
}

int SAtime_build_path_array() {
  SAtime_free_path_array();
  // A budget of 0 stands for the net count, and -1 for no limit.
  int budget = SAtime_prune_budget();
  if (budget == 0) budget = numnetsG;
  YRBTREE *tree = SAtime_path_tree();
  const long size = tree ? Yrbtree_size(tree) : 0;
  SApatharrayG = YVECTOR_CALLOC(1, size + 1, SAPATH *);
  std::vector<SAPATH *> all;
  if (tree)
    for (void *d = Yrbtree_enumerate(tree, 1); d; d = Yrbtree_enumerate(tree, 0)) {
      auto *p = static_cast<SAPATH *>(d);
      if (p->kind != SAPATH_PINPAIR && p->kind != SAPATH_PINPAIR9) all.push_back(p);
    }
  for (size_t i = 0; i < all.size(); ++i) SApatharrayG[i + 1] = all[i];
  SAnumpathsG = static_cast<int>(all.size());
  // Ranking needs current values, so the array first holds all candidates; the cost computed here
  // therefore covers the paths dropped below too.
  SAtime_compute();
  std::stable_sort(all.begin(), all.end(), [](const SAPATH *a, const SAPATH *b) {
    return criticality(a) > criticality(b) + 0.00001;
  });
  int taken = 0;
  long elements = 0;
  for (SAPATH *p : all) {
    // Tested before the path is added, so the one that crosses the budget is kept: with a budget
    // of 10 and paths of 6, 6 and 3 elements, the first two stay.
    if (budget != -1 && elements > budget) break;
    elements += path_elements(p);
    SApatharrayG[++taken] = p;
  }
  for (int i = taken + 1; i <= size; ++i) SApatharrayG[i] = nullptr;
  SAnumpathsG = taken;
  for (int i = 1; i <= taken; ++i) {
    const SAPATH *p = SApatharrayG[i];
    // Paths without attach stay in the array and in the full cost, but no net lists them, so moves
    // never evaluate them.
    if (!p->attach) continue;
    for (const SAPATHNODE *e = p->nodes; e; e = e->next)
      if (SANETTIME *t = SAtime_net_time(e->net)) t->paths.push_back(i);
  }
  SAtime_init_path_set();
  return SAnumpathsG + 1;
}

void SAtime_add_paths_to_cells() {
  instPathsS.clear();
  for (int k = 1; k <= numinstsG; ++k) {
    YINST *inst = instarrayG[k];
    if (!inst) continue;
    new_path_stamp();
    for (YGPIN *p = inst->pins; p; p = p->next)
      if (SANETTIME *t = SAtime_net_time(p->net))
        for (int i : t->paths) touch(i);
    if (!touchedS.empty()) instPathsS[inst] = touchedS;
  }
  // Drops the last cell's paths, which SAtime_update2 would otherwise commit.
  touchedS.clear();
}

const std::vector<int> *SAtime_inst_paths(YINST *inst) {
  auto it = instPathsS.find(inst);
  return it == instPathsS.end() ? nullptr : &it->second;
}

void SAtime_compute() {
  double cost = 0;
  for (int i = 1; i <= SAnumpathsG; ++i) {
    SAPATH *p = SApatharrayG[i];
    const double v = value_of(p, false);
    p->value = static_cast<int>(v);
    cost += excess(p, v);
  }
  SAtimingcostG = static_cast<float>(cost);
}

double SAtime_calc(int i) {
  if (i < 1 || i > SAnumpathsG) return 0;
  return value_of(SApatharrayG[i], true);
}

void SAtime_initialize() {
  // Must come first, because filing a critical path computes its overhead from gatecap at once.
  for (int n = 1; n <= numnetsG; ++n)
    if (SANETTIME *t = SAtime_net_time(n)) t->gatecap = SAtime_gate_cap(n);
  SAtime_clusterpp(SAtime_path_tree());
  SAtime_paths_from_pin_pairs();
  // Overheads before the array, so that the first values and the cost hold them.
  SAtime_init_overhead();
  SAtime_build_path_array();
  SAtime_add_paths_to_cells();
}

// ---------------------------------------------------------------- net and path sets

void SAtime_init_net_set() {
  for (SANETTIME &t : netsS) t.stamp = 0;
  SAtime_net_time(numnetsG);
  SAnet_set_countG = 1;
}

void SAtime_reinit_netset() {
  // Lengths, factors and path lists go along with the stamps, and pointers from SAtime_net_time
  // become invalid.
  netsS.clear();
  SAtime_init_net_set();
}

void SAtime_set_add(int net) {
  if (SANETTIME *t = SAtime_net_time(net)) t->stamp = SAnet_set_countG;
}

int SAtime_member_net_set(int net) { return in_set(net) ? 1 : 0; }

void SAtime_init_path_set() {
  pathStampS.assign(static_cast<size_t>(SAnumpathsG) + 1, 0);
  pathStampNowS = 0;
  touchedS.clear();
}

void SAtime_clear_path_set() { new_path_stamp(); }

// ---------------------------------------------------------------- incremental evaluation

double SAtime_calc_incr(YINST *inst) {
  double change = 0;
  // The instance's list has no duplicates, so no stamp is needed and the touched list is left
  // alone; the move is accepted with SAtime_update on the same instance.
  for (int i : inst_list(inst)) change += evaluate(i);
  return change;
}

void SAtime_update(YINST *inst) { commit(inst_list(inst)); }

double SAtime_calc_incr2(YINST *a, YINST *b) {
  YINST *both[2] = {a, b};
  new_path_stamp();
  touch_insts(both, 2);
  return evaluate_touched();
}

double SAtime_calc_incrm(YINST **first, int nfirst, YINST **second, int nsecond) {
  new_path_stamp();
  touch_insts(first, nfirst);
  touch_insts(second, nsecond);
  return evaluate_touched();
}

// Commits whatever the last stamped evaluation touched, so no other one may run between that
// evaluation and this call.
void SAtime_update2() { commit(touchedS); }

double SAtime_calc_net(int net) {
  new_path_stamp();
  if (SANETTIME *t = SAtime_net_time(net))
    for (int i : t->paths) touch(i);
  return evaluate_touched();
}

void SAtime_net_update(int net) {
  if (SANETTIME *t = SAtime_net_time(net)) commit(t->paths);
}

// ---------------------------------------------------------------- consistency checks

int SAtime_dcalc_full(double cost) {
  double full = 0;
  for (int i = 1; i <= SAnumpathsG; ++i) full += excess(SApatharrayG[i], SAtime_calc(i));
  const double diff = std::fabs(full - cost);
  // The bound rises only when exceeded, and is cut to a whole number: a difference of 7.6 returns
  // 0 and sets 7, after which 5 passes but 7.6 fails again.
  if (diff <= errorBoundS) return 1;
  errorBoundS = static_cast<int>(diff);
  return 0;
}

int SAtime_dcalc_time(int i, double value) {
  const double diff = std::fabs(SAtime_calc(i) - value);
  if (diff <= errorBoundS) return 1;
  errorBoundS = static_cast<int>(diff);
  return 0;
}

int SAtime_dprint_error() {
  if (SAnumpathsG == 0) return 1;
  Ymessage_print2(YMSG_PLAIN, "dprint_error", "\n\nWe found that the timing error was bound by :%d\n\n",
                  errorBoundS);
  return 0;
}
