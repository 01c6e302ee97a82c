// Cell swap and rotation on the routed trees: neighbouring cells of a row
// exchange places and single cells are mirrored when the timing penalty
// (or, with the penalty unchanged, the horizontal wire of the segments at
// the cells) does not get worse.  A move measures only the segments that
// touch the moved cells, each once.
#include <cstdio>

#include "driver.h"
#include "groute.h"
#include "satime_graph.h"
#include "ymessage.h"
#include "yrandom.h"
#include "yrow.h"
#include "yscale.h"
#include "ytrans.h"

long swap_segments_evaluatedG, swap_moves_evaluatedG;

namespace {

constexpr int RMODE_QUICK = 0x100;
constexpr unsigned char INST_NO_MOVE = 0x80;
constexpr unsigned char ORIENT_MIRROR_OK = 0x40;
constexpr int FIXCONS_NO_SWAP = 8;
constexpr short CLASS_FROZEN = -5;

double running_totalS;  // the running total of global wire

bool vertical_row(int row) { return barrayG[row]->orient & 0x4; }

int cell_width(const YINST *inst) { return pmodel(inst->model).width; }

// The wire of one pin's segments not yet counted in this move, counted
// now (mark 0x40) and taken out of the net's current wire.
double old_pin_wire(YGPIN *pin, bool vertical) {
  PNET *net = pnet(pin->net);
  if (!SAtime_member_net_set(pin->net)) {
    SAtime_set_add(pin->net);
    net->cur_hwire = net->hwire, net->cur_vwire = net->vwire;
  }
  double sum = 0;
  for (ADJ *a = pgpin(pin)->adj; a; a = a->next) {
    if (a->seg->flags & SEG_MARK) continue;
    a->seg->flags |= SEG_MARK;
    double dx, dy;
    find_wire_length(a->seg, &dx, &dy);
    sum += vertical ? dy : dx;
    swap_segments_evaluatedG++;
  }
  (vertical ? net->cur_vwire : net->cur_hwire) -= sum;
  return sum;
}

// The same segments measured again after the move, their marks cleared.
double new_pin_wire(YGPIN *pin, bool vertical) {
  double sum = 0;
  for (ADJ *a = pgpin(pin)->adj; a; a = a->next) {
    if (!(a->seg->flags & SEG_MARK)) continue;
    a->seg->flags &= ~(SEG_MARK | SEG_MERGED);
    double dx, dy;
    find_wire_length(a->seg, &dx, &dy);
    sum += vertical ? dy : dx;
  }
  PNET *net = pnet(pin->net);
  (vertical ? net->cur_vwire : net->cur_hwire) += sum;
  return sum;
}

double old_wire(YINST *inst, bool vertical) {
  double sum = 0;
  for (YGPIN *p = inst->pins; p; p = p->next)
    if (p->net > 0) sum += old_pin_wire(p, vertical);
  return sum;
}

double new_wire(YINST *inst, bool vertical) {
  double sum = 0;
  for (YGPIN *p = inst->pins; p; p = p->next)
    if (p->net > 0) sum += new_pin_wire(p, vertical);
  return sum;
}

// Moves a cell with its pins and their port tables along the row.
void shift_cell(YINST *inst, int d, bool vertical) {
  (vertical ? inst->y : inst->x) += d;
  for (YGPIN *p = inst->pins; p; p = p->next) {
    PGPIN *g = pgpin(p);
    (vertical ? g->y : g->x) += d;
    for (int i = 1; g->ports && i <= g->numports; i++) (vertical ? g->ports[i].y : g->ports[i].x) += d;
  }
}

// Mirrors a cell's pins and ports about its middle along the row.
void mirror_pins(YINST *inst, bool vertical) {
  const PMODEL &m = pmodel(inst->model);
  const int c = static_cast<int>(vertical ? inst->y : inst->x);
  const int axis2 = (c + m.box[0]) + (c + m.box[1]);
  for (YGPIN *p = inst->pins; p; p = p->next) {
    PGPIN *g = pgpin(p);
    int &v = vertical ? g->y : g->x;
    v = axis2 - v;
    for (int i = 1; g->ports && i <= g->numports; i++) {
      int &w = vertical ? g->ports[i].y : g->ports[i].x;
      w = axis2 - w;
    }
  }
}

// The orientation a mirror gives, or -1 when the row allows none.
int mirrored_orient(int orient, bool vertical) {
  static const int horizontal[8] = {2, 3, 0, 1, -1, -1, -1, -1};
  static const int upright[8] = {-1, -1, -1, -1, 6, 7, 4, 5};
  return orient >= 0 && orient < 8 ? (vertical ? upright : horizontal)[orient] : -1;
}

void commit_nets(YINST *inst) {
  for (YGPIN *p = inst->pins; p; p = p->next)
    if (p->net > 0) {
      PNET *n = pnet(p->net);
      n->hwire = n->cur_hwire, n->vwire = n->cur_vwire;
    }
}

void mark_changed(YINST *inst) {
  for (YGPIN *p = inst->pins; p; p = p->next)
    if (p->net > 0) pnet(p->net)->changed = 1;
}

// The result of an accepted move, with the timing and the wire committed.
double accepted(YINST *a, YINST *b, double old_w, double new_w, double t1) {
  running_totalS += new_w - old_w;
  const double result = (new_w - old_w) + (t1 - SAtimingcostG);
  if (SAnumpathsG > 0) {
    if (b)
      SAtime_update2();
    else
      SAtime_update(a);
    SAtimingcostG = static_cast<float>(t1);
    commit_nets(a);
    if (b) commit_nets(b);
  } else {
    mark_changed(a);
    if (b) mark_changed(b);
  }
  return result;
}

long truncated(double v) { return static_cast<long>(v); }

double swap_cells(std::vector<YINST *> &cells, int m, bool vertical) {
  YINST *a = cells[m], *b = cells[m + 1];
  SAnet_set_countG++;
  auto pinned = [](const YINST *c) {
    return (c->flags & INST_NO_MOVE) || (c->fixcons && c->fixcons->type == FIXCONS_NO_SWAP);
  };
  if (pinned(a) || pinned(b)) return 0;
  swap_moves_evaluatedG++;
  const double old_w = old_wire(a, vertical) + old_wire(b, vertical);
  std::swap(cells[m], cells[m + 1]);
  const int wa = cell_width(a), wb = cell_width(b);
  shift_cell(a, wb, vertical);
  shift_cell(b, -wa, vertical);
  const double new_w = new_wire(a, vertical) + new_wire(b, vertical);
  const double t1 = SAtimingcostG + SAtime_calc_incr2(a, b);
  if (accept_greedy(truncated(old_w - new_w), truncated(SAtimingcostG - t1), 0)) return accepted(a, b, old_w, new_w, t1);
  std::swap(cells[m], cells[m + 1]);
  shift_cell(a, -wb, vertical);
  shift_cell(b, wa, vertical);
  return 0;
}

double cell_rotate(YINST *cell, bool vertical) {
  if (!(cell->valid_orient & ORIENT_MIRROR_OK)) return 0;
  const int orient = mirrored_orient(cell->orient, vertical);
  if (orient < 0) {
    Ymessage_print2(YMSG_ERROR, "cell_rotate", "Invalid rotation for cell:%s\n", cell->name ? cell->name : "");
    return 0;
  }
  SAnet_set_countG++;
  swap_moves_evaluatedG++;
  const double old_w = old_wire(cell, vertical);
  mirror_pins(cell, vertical);
  // Ports placed from the instance follow its orientation during the trial.
  const int was = cell->orient;
  cell->orient = static_cast<unsigned char>(orient);
  const double new_w = new_wire(cell, vertical);
  const double t1 = SAtimingcostG + SAtime_calc_incr(cell);
  if (accept_greedy(truncated(old_w - new_w), truncated(SAtimingcostG - t1), 0))
    return accepted(cell, nullptr, old_w, new_w, t1);
  cell->orient = static_cast<unsigned char>(was);
  mirror_pins(cell, vertical);
  return 0;
}

const char *user(char *buffer, double v) { return Yscale_out_string(buffer, v, 0); }

}  // namespace

// Cells of priority nets stay where they are during the swaps; their
// mirror permission is kept aside and given back when they thaw.
namespace {
std::vector<std::pair<YINST *, unsigned char>> frozenS;
}  // namespace

void freeze_priority_cells() {
  frozenS.clear();
  for (int net = 1; net <= numnetsG; net++) {
    if (netPriority(net) < 1) continue;
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
      YINST *c = p->inst;
      if (!c || c->cls < 0) continue;
      frozenS.push_back({c, static_cast<unsigned char>(c->valid_orient & ORIENT_MIRROR_OK)});
      c->cls = CLASS_FROZEN;
      c->valid_orient &= ~ORIENT_MIRROR_OK;
    }
  }
}

void thaw_priority_cells() {
  for (auto [c, mirror] : frozenS) {
    if (c->cls != CLASS_FROZEN || c->fixcons) continue;
    c->cls = 0;
    c->valid_orient |= mirror;
  }
  frozenS.clear();
}


int accept_greedy(long wire, long timing, long extra) { return (timing ? timing : wire) + extra >= 0; }

int weak_pass_allowance(int standard_cells) { return standard_cells <= 2000 ? 3 : standard_cells <= 4000 ? 2 : 1; }

int swap_passes_end(int passes, double gain, double limit, int *allowance) {
  if ((rmodeG & RMODE_QUICK) && passes > 20) return 1;
  return gain >= limit && --*allowance <= 0;
}

double total_wire_length() {
  double total = 0;
  for (int net = 1; net <= numnetsG; net++) {
    double sx = 0, sy = 0;
    for (SEGMENT *s = netsegHeadG ? netsegHeadG[net] : nullptr; s; s = s->next) {
      s->flags &= ~(SEG_MARK | SEG_MERGED);
      double dx, dy;
      find_wire_length(s, &dx, &dy);
      sx += dx, sy += dy;
    }
    PNET *n = pnet(net);
    n->hwire = n->cur_hwire = sx;
    n->vwire = n->cur_vwire = sy;
    total += sx;
  }
  SAtime_compute();
  return total;
}

void cell_swap_optimize() {
  SAtime_add_paths_to_cells();
  SAtime_init_net_set();
  const double w0 = total_wire_length();
  running_totalS = w0;
  const double p0 = SAtimingcostG;
  char a[64], b[64];
  const double limit = -zorvex_rint(w0 * 0.00005);
  Ymessage_print(YMSG_PLAIN, nullptr, "\nSteiner cell swap and rotation optimization\n");
  Ymessage_print2(YMSG_PLAIN, nullptr, "swap_limit:%s\n", user(a, limit));
  Ymessage_print2(YMSG_PLAIN, nullptr, "initial total global wire   :\t%s\n", user(a, w0));
  Ymessage_print2(YMSG_PLAIN, nullptr, "initial total timing penalty:\t%s\n\n\n", user(a, p0));
  const long attempts = 4L * numstdG;
  int allowance = weak_pass_allowance(numstdG);
  convert_tree_to_array();
  freeze_priority_cells();
  std::printf(" cell swap optimization:\n");
  double total_reduction = 0;
  int passes = 0;
  while (numRowsG > 0) {
    double gain = 0;
    long skipped = 0;
    for (long k = 1; k <= attempts; k++) {
      const int row = numRowsG >= 2 ? Yacm_random() % numRowsG + 1 : 1;
      std::vector<YINST *> &cells = pair_arrayG[row];
      const int n = static_cast<int>(cells.size()) - 1;
      const bool vertical = vertical_row(row);
      if (n >= 2) {
        const int m = Yacm_random() % n + 1;
        if (m < n) {
          if (cells[m]->cls < 0 || cells[m + 1]->cls < 0) {
            k--;
            if (++skipped > attempts) break;
            continue;
          }
          gain += swap_cells(cells, m, vertical);
        }
        gain += cell_rotate(cells[m], vertical);
      } else if (n == 1) {
        gain += cell_rotate(cells[1], vertical);
      }
    }
    total_reduction += gain;
    passes++;
    if (passes == 1 || passes % 10 == 0) {
      std::printf(" reduction:\t%.0f\t\ttotal_red:%s\n", gain, user(a, total_reduction));
      findunlap_shared_rows();
      rebuild_steiner_trees(0, 1);
      // The rebuilt trees are measured again, so that the nets' committed
      // wire and the running total stay those of the trees.
      running_totalS = total_wire_length();
    }
    if (swap_passes_end(passes, gain, limit, &allowance)) break;
  }
  thaw_priority_cells();
  findunlap_shared_rows();
  Ymessage_print2(YMSG_PLAIN, nullptr, "iterations              :\t%d\n", passes);
  Ymessage_print2(YMSG_PLAIN, nullptr, "final total global wire :\t%s\n", user(a, running_totalS));
  Ymessage_print2(YMSG_PLAIN, nullptr, "final total time penalty:\t%s\n", user(b, SAtimingcostG));
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nTotal global wire reduced by:\t%5.3f%%\n",
                  w0 ? (1 - running_totalS / w0) * 100 : 0.0);
  if (p0 != 0) Ymessage_print2(YMSG_PLAIN, nullptr, "Total time penalty reduced by:\t%5.3f%%\n", (1 - SAtimingcostG / p0) * 100);
  Ymessage_print(YMSG_PLAIN, nullptr, "\nVERIFICATION\n");
  running_totalS = total_wire_length();
  Ymessage_print2(YMSG_PLAIN, nullptr, "final total global wire :\t%s\n", user(a, running_totalS));
  Ymessage_print2(YMSG_PLAIN, nullptr, "final total time penalty:\t%s\n\n\n", user(b, SAtimingcostG));
  convert_array_to_tree();
}
