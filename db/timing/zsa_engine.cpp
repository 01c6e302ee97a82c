// The zero-slack timing engine: its state over the timing graph, the time
// initialisation, per-net loads, forward and backward passes, slacks, the
// values of the timing checks and the full analysis of one corner.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "ictable.h"
#include "rules.h"
#include "structure.h"
#include "ydset.h"
#include "yheap.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "zsa.h"

// The single state of the engine. It is null until zsa_create_state builds it and again after
// zsa_free_state; zsa_forward, zsa_backward and zsa_slack_heap use it without a test, so their
// callers must check it first.
ZSASTATE *zsa_stateG = nullptr;

namespace {

// times points at tmax from the start, so code that reads a node before zsa_time_init has chosen a
// corner still finds a zeroed record instead of a null pointer.
void *make_node(YGPIN *pin) {
  auto *n = YCALLOC(1, ZSANODE);
  n->pin = pin;
  n->times = &n->tmax;
  return n;
}
void *make_edge() { return YCALLOC(1, ZSAEDGE); }

ZSAEDGE *edge_data(const YGRAPHEDGE *e) { return static_cast<ZSAEDGE *>(e->data); }

bool same_instance(const YGPIN *a, const YGPIN *b) { return a->inst && a->inst == b->inst; }

// A scale of zero counts as 1, which keeps the divisions in converted and default_slew finite.
double safe(double v) { return v == 0 ? 1 : v; }

// Turns a user time into engine units. With a delay scale of 2, a resistance norm of 3 and a
// capacitance norm of 0, the value 6 becomes 6 * 2 / 3 / 1 = 4.
double converted(double v) { return v * Yscale_delayG / safe(Yscale_norm_resG) / safe(Yscale_norm_capG); }

// Each kind byte holds two slots, the even one in the low half. For kind12 = 0x51, slot 0 gives 1
// and slot 1 gives 5; slots 2 and 3 read kind34 in the same way.
int nibble(const YDELAY *arc, int slot) {
  const unsigned char b = slot < 2 ? arc->kind12 : arc->kind34;
  return slot % 2 == 0 ? b & 0xf : b >> 4;
}

ZSATIMES &times(YGRAPHNODE *v) { return *zsa_node(v)->times; }

// Nets are numbered from 1, hence the extra element. The resized vectors keep old values and get
// zeros for new nets, while the drivers are cleared and must be found again by resistances.
void size_vectors(ZSASTATE *s) {
  const size_t nets = static_cast<size_t>(numnetsG) + 1;
  s->wire_delay.resize(nets, 0);
  s->load.resize(nets, 0);
  s->budget.resize(nets, 0);
  s->feasible.resize(nets, 0);
  s->length_budget.resize(nets, 0);
  s->driver.assign(nets, nullptr);
  s->nets = numnetsG;
}

// Everything sized by the node count is made anew, so this must run after the graph is built or
// changed. Old ranks and heap contents are lost.
void size_node_vectors(ZSASTATE *s) {
  const size_t nodes = static_cast<size_t>(s->graph->num_nodes) + 1;
  s->forward_rank.assign(nodes, 0);
  s->backward_rank.assign(nodes, 0);
  s->set1.assign(nodes, 0);
  s->set2.assign(nodes, 0);
  if (s->rank_heap) Yheapsimp_destroy(s->rank_heap);
  if (s->slack_heap) Yheapsimpd_free(s->slack_heap);
  s->rank_heap = Yheapsimp_make_heap(std::max(100, s->graph->num_nodes / 10));
  // The slack heap is told the offset of the heap field because its entries are whole ZSANODE
  // records.
  s->slack_heap = Yheapsimpd_init(64, static_cast<int>(offsetof(ZSANODE, heap)));
}

// Port resistances raised to the arcs' drive resistances, the design's
// largest drive resistance and each net's driver.
void resistances(ZSASTATE *s) {
  if (model_treeG)
    for (void *d = Yrbtree_enumerate(model_treeG, 1); d; d = Yrbtree_enumerate(model_treeG, 0)) {
      auto *first = static_cast<YMODEL *>(d);
      // A model with no or one version stands for itself; Ystructure_version is asked only when
      // there are several.
      for (int v = 0; v < std::max(first->numversions, 1); ++v) {
        YMODEL *version = first->numversions > 1 ? Ystructure_version(first, v) : first;
        for (YMPIN *p = version->pins; p; p = p->next)
          for (YDELAY *arc = p->delays; arc; arc = arc->next) {
            // A check arc describes a constraint and drives nothing, so it must not raise the
            // resistance of the pin it ends at.
            if (zsa_check_arc(arc) || !arc->to) continue;
            // The larger of the two resistances goes to res_lh and the smaller to res_hl,
            // whichever edge they came from: risevar 3 and fallvar 5 give res_lh 5 and res_hl 3.
            const float hi = std::max(arc->risevar, arc->fallvar), lo = std::min(arc->risevar, arc->fallvar);
            for (YPORT *port = arc->to->ports; port; port = port->next) {
              // Taking the maximum keeps a larger resistance the port already had and makes a
              // second run over the same models harmless.
              port->res_lh = std::max(port->res_lh, hi);
              port->res_hl = std::max(port->res_hl, lo);
            }
          }
      }
    }
  // The maximum is rebuilt from the ports of connected pins. zsa_net_load falls back on it for a
  // net whose own ports have no resistance.
  s->max_res = 0;
  for (int n = 1; n <= numnetsG; ++n) {
    if (!netarrayG[n]) continue;
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      if (p->mpin)
        for (YPORT *port = p->mpin->ports; port; port = port->next) s->max_res = std::max<double>(s->max_res, port->res_lh);
      // If several pins of a net are drivers, the last one in the pin list stays recorded.
      if (SAtime_is_driver(p)) s->driver[static_cast<size_t>(n)] = p;
    }
  }
}

// Marks a node as sequential when a check arc from another pin of the same instance ends at its
// pin. Such arcs are looked up through the incoming edges, so a check arc without an edge in the
// graph has no effect.
void mark_sequential(ZSASTATE *s) {
  for (int i = 1; i <= s->graph->num_nodes; ++i) {
    YGRAPHNODE *v = s->graph->nodes[i];
    ZSANODE *n = zsa_node(v);
    for (int j = 1; j <= v->nback && !(n->marks & ZSA_SEQUENTIAL); ++j) {
      YGPIN *u = zsa_node(v->back[j]->node1)->pin;
      if (!same_instance(u, n->pin) || !u->mpin) continue;
      for (YDELAY *arc = u->mpin->delays; arc; arc = arc->next)
        if (arc->to == n->pin->mpin && zsa_check_arc(arc)) n->marks |= ZSA_SEQUENTIAL;
    }
  }
}

// The non-representative members of the I/O groups are left out of timing.
void mark_io_groups(ZSASTATE *s) {
  if (!s->io_groups) return;
  for (void *d = Ydset_enumerate(s->io_groups, 1); d; d = Ydset_enumerate(s->io_groups, 0)) {
    auto *v = static_cast<YGRAPHNODE *>(d);
    ZSANODE *n = zsa_node(v);
    n->iomember = 1;
    // Ydset_find answers the representative of a group. That one node stays in the timing passes,
    // and zsa_timing_analysis later copies its times to the excluded members.
    n->excluded = Ydset_find(s->io_groups, v) != v;
  }
}

// Two arrivals count as one within 0.00001, relative for small times, so
// that a later arrival in seconds still replaces an earlier one.
double arrival_margin(double a, double b) { return zsa_tolerance(0.00001, std::max(std::fabs(a), std::fabs(b))); }

// Merges one arrival into the head, rise and fall apart. A clearly later arrival brings its own
// slew; one within the margin leaves the time alone and can only raise the slew. With a head at 5,
// the margin is 0.00001, so 5.000004 counts as equal and 5.1 replaces it.
void receive(ZSATIMES &head, double rise, double rslew, double fall, double fslew) {
  const double mr = arrival_margin(rise, head.arr_rise), mf = arrival_margin(fall, head.arr_fall);
  if (rise >= head.arr_rise + mr) {
    head.arr_rise = rise;
    head.rise_slew = rslew;
  } else if (std::fabs(rise - head.arr_rise) < mr) {
    head.rise_slew = std::max(head.rise_slew, rslew);
  }
  if (fall >= head.arr_fall + mf) {
    head.arr_fall = fall;
    head.fall_slew = fslew;
  } else if (std::fabs(fall - head.arr_fall) < mf) {
    head.fall_slew = std::max(head.fall_slew, fslew);
  }
}

// A pin whose net number lies outside the range the vectors were sized for has load 0, which also
// keeps the index valid.
double net_load(const YGPIN *pin) {
  ZSASTATE *s = zsa_stateG;
  return pin->net >= 1 && pin->net <= s->nets ? s->load[static_cast<size_t>(pin->net)] : 0;
}

// The delays of a cell edge from its arcs (stored in the edge), and the
// arrivals they give the head.
void time_cell_edge(YGRAPHEDGE *e, double ar, double af, const ZSATIMES &tail) {
  // The caller has already added any net delay to ar and af. Several arcs between the two pins are
  // merged by receive, while the edge keeps the delays of the last one.
  YGPIN *from = zsa_node(e->node1)->pin, *to = zsa_node(e->node2)->pin;
  ZSAEDGE *ed = edge_data(e);
  for (YDELAY *arc = from->mpin->delays; arc; arc = arc->next) {
    if (arc->to != to->mpin) continue;
    float rs, fs, rd, fd;
    // The load is that of the net at the output pin. The hints live in the edge and are handed to
    // the table lookup again on the next pass.
    _ICtable_gate_delay(arc, net_load(to), tail.rise_slew, tail.fall_slew, &rs, &fs, &rd, &fd, ed->hints);
    ed->rise = rd;
    ed->fall = fd;
    // An arc that is not a delay arc gives the head no arrival, so a check value never travels on
    // as a path delay.
    if (!zsa_delay_arc(arc)) continue;
    ed->timed = 1;
    // On an inverting arc the output rises when the input falls. With ar 2, af 3, rd 1 and fd 0.5,
    // the head receives rise 3 + 1 = 4 and fall 2 + 0.5 = 2.5; otherwise it would be 3 and 3.5.
    if (arc->unate == 2 || arc->unate == 3)
      receive(times(e->node2), af + rd, rs, ar + fd, fs);
    else
      receive(times(e->node2), ar + rd, rs, af + fd, fs);
  }
}

// Moves a required time from the head of an edge to its tail. Each step takes a minimum, so the
// tightest demand of all outgoing edges remains.
void pull_required(YGRAPHEDGE *e, double rr, double rf) {
  ZSATIMES &u = times(e->node1);
  YGPIN *from = zsa_node(e->node1)->pin, *to = zsa_node(e->node2)->pin;
  // On a net edge nothing is subtracted here, since zsa_backward has already taken off the delay
  // of the net.
  if (!same_instance(from, to)) {
    u.req_rise = std::min(u.req_rise, rr);
    u.req_fall = std::min(u.req_fall, rf);
    return;
  }
  const ZSAEDGE *ed = edge_data(e);
  for (YDELAY *arc = from->mpin->delays; arc; arc = arc->next) {
    if (arc->to != to->mpin || !zsa_delay_arc(arc)) continue;
    // The delays the forward pass gave the edge, so that rise and fall of
    // inverting arcs pair as they did going forward.
    const double rd = ed->timed ? ed->rise : std::max<double>(arc->rise, 0);
    const double fd = ed->timed ? ed->fall : std::max<double>(arc->fall, 0);
    if (arc->unate == 1) {
      u.req_rise = std::min(u.req_rise, rr - rd);
      u.req_fall = std::min(u.req_fall, rf - fd);
    } else if (arc->unate == 2 || arc->unate == 3) {
      // The tail's rise causes the head's fall, so it answers to rf and fd. With rr 10, rf 9, rd 1
      // and fd 2, the tail must rise by 9 - 2 = 7 and fall by 10 - 1 = 9.
      u.req_rise = std::min(u.req_rise, rf - fd);
      u.req_fall = std::min(u.req_fall, rr - rd);
    } else {
      // Without a known direction one delay serves both edges: for delays 1 and 2, corner -1 takes
      // 1 and the other corner takes 2.
      const double d = zsa_stateG->corner == -1 ? std::min(rd, fd) : std::max(rd, fd);
      u.req_rise = std::min(u.req_rise, rr - d);
      u.req_fall = std::min(u.req_fall, rf - d);
    }
  }
}

// User times onto their nodes; a time on a pin inside the graph (required
// times on pins with edges out, the others on pins with edges in) is reported.
void apply_user_times(ZSASTATE *s, bool report) {
  using Field = double ZSATIMES::*;
  // One row for each kind of user value. The slew rows name the same field twice so that the
  // double assignment at the end of the loop fits them as well.
  const struct {
    std::unordered_map<YGPIN *, double> *values;
    const char *text;
    Field first, second;
    bool outgoing;
  } kinds[] = {
      {&s->user_required, "Required time furnished for intermediate pin:(%s %s)\n", &ZSATIMES::req_rise,
       &ZSATIMES::req_fall, true},
      {&s->user_arrival, "Arrival time furnished for intermediate pin:(%s %s)\n", &ZSATIMES::arr_rise,
       &ZSATIMES::arr_fall, false},
      {&s->user_rise_slew, "Input rise transition value furnished for intermediate pin:(%s %s)\n",
       &ZSATIMES::rise_slew, &ZSATIMES::rise_slew, false},
      {&s->user_fall_slew, "Input fall transition value furnished for intermediate pin:(%s %s)\n",
       &ZSATIMES::fall_slew, &ZSATIMES::fall_slew, false},
  };
  for (const auto &kind : kinds)
    for (auto &[p, value] : *kind.values) {
      YGRAPHNODE *v = zsa_pin_node(p);
      // A pin may have no node in the graph; its value then stays in the map without any effect
      // here.
      if (!v) continue;
      if (report && (kind.outgoing ? v->nadj : v->nback) > 0)
        Ymessage_print2(YMSG_WARNING, "timing_init", kind.text, p->inst ? p->inst->name : "",
                        p->mpin ? p->mpin->name : "");
      // This replaces the start value of the node. It is not final on an inner pin: the forward
      // pass may still bring a later arrival and the backward pass an earlier required time.
      times(v).*kind.first = times(v).*kind.second = value;
    }
}

double default_slew() {
  // The default is worked out once and then kept in the global, where zsa_user_slew reads it too.
  // A delay scale of 10, a resistance norm of 3 and a capacitance scale of 0 give 10 * 0.3 / 3 / 1
  // = 1.
  if (Yscale_slewinG <= 0) Yscale_slewinG = Yscale_delayG * 0.3 / safe(Yscale_norm_resG) / safe(Yscale_capG);
  return Yscale_slewinG;
}

// The timing-check values of every check arc at its constrained pin.
void check_values(ZSASTATE *s) {
  for (YGRAPHNODE **pv = s->order; pv && *pv; ++pv) {
    YGRAPHNODE *u = *pv;
    ZSANODE *ref = zsa_node(u);
    if (!ref->pin->mpin) continue;
    for (YDELAY *arc = ref->pin->mpin->delays; arc; arc = arc->next) {
      if (!zsa_check_arc(arc)) continue;
      for (int j = 1; j <= u->nadj; ++j) {
        YGRAPHNODE *w = u->adj[j]->node2;
        ZSANODE *con = zsa_node(w);
        if (con->pin->mpin != arc->to || !same_instance(ref->pin, con->pin)) continue;
        // The map is keyed by the constrained pin, and its list holds one record for each
        // reference pin. A first access creates an empty list; the reference lets the new record
        // become its head.
        ZSACHECK *&list = s->checks[con->pin];
        ZSACHECK *rec = list;
        while (rec && rec->ref != ref->pin) rec = rec->next;
        // A record found here is used again, so several arcs from one reference pin, and analyses
        // of different corners, fill the same record.
        if (!rec) {
          rec = YCALLOC(1, ZSACHECK);
          rec->ref = ref->pin;
          rec->next = list;
          list = rec;
        }
        zsa_check_groups(arc, ref, con, rec);
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- small services

ZSANODE *zsa_node(const YGRAPHNODE *v) { return static_cast<ZSANODE *>(v->data); }

YGRAPHNODE *zsa_pin_node(YGPIN *pin) { return zsa_stateG ? SAtime_pin_node(zsa_stateG->graph, pin) : nullptr; }

// Kinds 5 to 12 are the timing checks, and one such slot is enough. With kind12 = 0x51 the arc
// counts as a check although slot 0 is a plain 1.
bool zsa_check_arc(const YDELAY *arc) {
  for (int g = 0; g < 4; ++g) {
    const int k = nibble(arc, g);
    if (k >= 5 && k <= 12) return true;
  }
  return false;
}

void zsa_check_groups(const YDELAY *arc, const ZSANODE *ref, const ZSANODE *con, ZSACHECK *rec) {
  // Corner -1 goes to column 0 and corner 1 to column 2, so the results of one do not overwrite
  // those of the other.
  const int c = zsa_stateG->corner + 1;
  for (int g = 0; g < 4; ++g) {
    const int kind = nibble(arc, g);
    if (kind < 5 || kind > 12) continue;
    rec->kinds[g] = static_cast<unsigned char>(kind);
    // The falling reference edge for the negative-edge kinds.
    const double ref_slew = kind % 2 == 0 ? ref->times->fall_slew : ref->times->rise_slew;
    // These hints start at zero and are thrown away after the lookup, unlike those the delay arcs
    // keep in their edges.
    short h1 = 0, h2 = 0;
    rec->value[g][c] = ICtable_calc_delay(arc->table[g], con->times->rise_slew, ref_slew, &h1, &h2);
  }
}

// A delay arc has kind 1 in slot 0 and no check in any slot.
bool zsa_delay_arc(const YDELAY *arc) { return (arc->kind12 & 0xf) == 1 && !zsa_check_arc(arc); }

// A driver without an instance, or on one flagged as pseudo, is not real, and its net then adds no
// delay in the forward and backward passes.
bool zsa_real_driver(const YGPIN *pin) {
  return SAtime_is_driver(pin) && pin->inst && !(pin->inst->flags2 & SAINST_PSEUDO);
}

// The delay of a net is its wire delay plus its budget. The budget may be negative and shorten it;
// an unknown net or a missing state gives 0.
double zsa_net_delay(int net) {
  ZSASTATE *s = zsa_stateG;
  if (!s || net < 1 || net > s->nets) return 0;
  return s->wire_delay[static_cast<size_t>(net)] + s->budget[static_cast<size_t>(net)];
}

// The tolerance is relative below size 1 and absolute from there on: 0.001 gives 0.0002 for size
// 0.2 but stays 0.001 for size 50.
double zsa_tolerance(double tolerance, double size) {
  size = std::fabs(size);
  return tolerance * (size < 1 ? size : 1.0);
}

// The largest of the four times sets the size, so a node with an unset time far above 1 gets the
// full tolerance.
double zsa_node_tolerance(const ZSANODE *n, double tolerance) {
  const ZSATIMES &t = *n->times;
  return zsa_tolerance(tolerance, std::max({std::fabs(t.arr_rise), std::fabs(t.req_rise), std::fabs(t.arr_fall),
                                            std::fabs(t.req_fall)}));
}

// The worse of the two edges, with rounding noise set to zero. For times around 5, a slack of
// -0.0004 becomes 0, which keeps the feasibility tests against zero from failing on it.
double zsa_node_slack(const ZSANODE *n) {
  double slack = std::min(n->rise_slack, n->fall_slack);
  return std::fabs(slack) < zsa_node_tolerance(n, 0.001) ? 0 : slack;
}

const char *zsa_design() {
  const char *d = Ystructure_get_stat()->design;
  return d ? d : "";
}

YGRAPH *zsa_timing_graph() { return zsa_stateG ? zsa_stateG->graph : nullptr; }

// Returns the load stored by the last load step and computes nothing itself, so zsa_loads or
// zsa_set_net_loads must have run for it to be current.
double zsa_net_cap(int net) {
  ZSASTATE *s = zsa_stateG;
  if (!s || net < 1 || net > s->nets) return 0;
  return s->load[static_cast<size_t>(net)];
}

// A net is reported from 101 pins on. A null entry in the net array counts as no pins.
void zsa_large_net_init() {
  for (int n = 1; n <= numnetsG; ++n) {
    int pins = 0;
    for (YGPIN *p = netarrayG[n] ? netarrayG[n]->pins : nullptr; p; p = p->netnext) ++pins;
    if (pins > 100) fprintf(stderr, "large net:%d\n", n);
  }
}

// ---------------------------------------------------------------- state

ZSASTATE *zsa_create_state() {
  ZSASTATE *s = zsa_stateG;
  // The graph and the net vectors are built on the first call only. A later call keeps them and
  // drops the user times and check records, so it is a reset and not a rebuild.
  if (!s) {
    s = new ZSASTATE();
    size_vectors(s);
    s->graph = _SAtime_graph(zsa_design(), SAtime_node_compare, make_node, make_edge, &s->order, nullptr,
                             &s->io_groups, 0);
    s->corner = 1;
    zsa_stateG = s;
  } else {
    s->user_required.clear();
    s->user_arrival.clear();
    s->user_rise_slew.clear();
    s->user_fall_slew.clear();
    for (auto &[pin, list] : s->checks)
      for (ZSACHECK *c = list, *next; c; c = next) {
        next = c->next;
        YFREE(c);
      }
    s->checks.clear();
  }
  // In table mode the load steps treat each net's load as a plain capacitance, whether or not its
  // pins have delay tables.
  s->table_mode = 1;
  // These steps need the finished graph: the vectors are sized by its nodes, and the marks are
  // read from its groups and edges.
  size_node_vectors(s);
  mark_io_groups(s);
  mark_sequential(s);
  resistances(s);
  return s;
}

// The check records go first, since the map in the state holds their only links. The graph frees
// the node and edge records itself through Ymalloc_free.
void zsa_free_state() {
  ZSASTATE *s = zsa_stateG;
  if (!s) return;
  for (auto &[pin, list] : s->checks)
    for (ZSACHECK *c = list, *next; c; c = next) {
      next = c->next;
      YFREE(c);
    }
  if (s->rank_heap) Yheapsimp_destroy(s->rank_heap);
  if (s->slack_heap) Yheapsimpd_free(s->slack_heap);
  if (s->io_groups) Ydset_free(s->io_groups, nullptr);
  if (s->order) YFREE(s->order);
  if (s->graph) Ygraph_free(s->graph, Ymalloc_free, Ymalloc_free);
  delete s;
  zsa_stateG = nullptr;
}

void zsa_general_init() {
  // The state is built here only once both global limits are set; -1e200 and 1e200 mean that they
  // are not.
  if (!zsa_stateG && SAtime_arrival_minG > -1e200 && SAtime_required_maxG < 1e200) zsa_create_state();
}

void zsa_enable() { SAtime_zsa_func(zsa_process_pin_times); }

int zsa_process_pin_times(const char *inst, const char *pin, double a, double b, int flags) {
  // The state is created even if the instance or pin then turns out to be unknown and the answer
  // is 0.
  ZSASTATE *s = zsa_stateG ? zsa_stateG : zsa_create_state();
  YINST *record = inst ? Ystructure_inst_find(inst) : nullptr;
  if (!record || !pin) return 0;
  for (YGPIN *p = record->pins; p; p = p->next)
    if (p->mpin && strcmp(p->mpin->name, pin) == 0) {
      // Flags 2 and 3 pass through as rise and fall slew. With other flags, a nonzero b makes the
      // value a required time and a zero b an arrival.
      const int kind = flags == 2 || flags == 3 ? flags : b != 0 ? 1 : 0;
      zsa_process_pin(s, p, a, kind, 1);
      return 1;
    }
  return 0;
}

// Stores a user value for the next zsa_time_init; the node itself is not touched. Repeated slews
// replace each other, while times keep the strictest value.
void zsa_process_pin(ZSASTATE *state, YGPIN *pin, double value, int kind, int convert) {
  if (!state || !pin) return;
  if (convert) value = converted(value);
  switch (kind) {
    case 0: {
      auto [it, fresh] = state->user_arrival.emplace(pin, value);
      // The latest arrival wins: 3 followed by 5 leaves 5. For required times below, the same pair
      // leaves 3.
      if (!fresh) it->second = std::max(it->second, value);
      break;
    }
    case 1: {
      auto [it, fresh] = state->user_required.emplace(pin, value);
      if (!fresh) it->second = std::min(it->second, value);
      break;
    }
    case 2: state->user_rise_slew[pin] = value; break;
    case 3: state->user_fall_slew[pin] = value; break;
  }
}

int zsa_user_slew(YGPIN *pin, double *rise, double *fall) {
  ZSASTATE *s = zsa_stateG;
  if (!s) return 1;
  auto given = [&](std::unordered_map<YGPIN *, double> &slews, double *value) {
    // Each argument works both ways: a value of 0 or more is stored for the pin, a negative one is
    // replaced by the stored slew or the default.
    if (*value >= 0) {
      slews[pin] = *value;
      return;
    }
    auto it = slews.find(pin);
    *value = it != slews.end() ? it->second : Yscale_slewinG;
  };
  given(s->user_rise_slew, rise);
  given(s->user_fall_slew, fall);
  return 0;
}

// ---------------------------------------------------------------- analysis steps

void zsa_time_init(int corner, int warn, int reset_slews) {
  // Prepares each node for one corner and must come before zsa_forward, which relies on the start
  // values set here.
  ZSASTATE *s = zsa_stateG;
  if (!s) return;
  const double slew = default_slew();
  s->corner = corner;
  if (corner == 1) s->max_done = 1;
  if (corner == -1) s->min_done = 1;
  const double arrival = SAtime_arrival_minG > -1e200 ? converted(SAtime_arrival_minG) : -1e200;
  const double required = SAtime_required_maxG >= 1e200 ? 1e200 : converted(SAtime_required_maxG);
  // Remembers the nets already reported, so that a large net does not give one warning for each of
  // its pins.
  std::vector<char> warned(static_cast<size_t>(s->nets) + 1, 0);
  for (int i = 1; i <= s->graph->num_nodes; ++i) {
    YGRAPHNODE *v = s->graph->nodes[i];
    ZSANODE *n = zsa_node(v);
    n->times = corner == 1 ? &n->tmax : &n->tmin;
    ZSATIMES &t = *n->times;
    if (v->nback > 0) {
      // The lowest possible start lets the first real arrival replace it in receive. A node
      // without incoming edges gets the global arrival instead, as nothing will reach it.
      t.arr_rise = t.arr_fall = -ZSA_UNSET;
      if (reset_slews) t.rise_slew = t.fall_slew = 0;
    } else {
      t.arr_rise = t.arr_fall = arrival;
      if (reset_slews) t.rise_slew = t.fall_slew = slew;
    }
    // Inner nodes start at the upper bound and are lowered by the backward pass; nodes without
    // outgoing edges take the global required time.
    t.req_rise = t.req_fall = v->nadj > 0 ? ZSA_UNSET : required;
    if (!warn) continue;
    const int net = n->pin->net;
    if (v->nadj + v->nback > 100 && net >= 1 && net <= s->nets && !warned[static_cast<size_t>(net)]) {
      warned[static_cast<size_t>(net)] = 1;
      Ymessage_print2(YMSG_WARNING, "init_timing_graph", "Node (net:%d %s) has degree:%d. Shouldn't you buffer this net?\n",
                      net, netarrayG[net]->name, v->nadj + v->nback);
    }
  }
  // Clearing the edges drops old delays, hints and timed flags. Without warn they survive from the
  // previous pass.
  if (warn)
    for (int i = 1; i <= s->graph->num_edges; ++i) *edge_data(s->graph->edges[i]) = ZSAEDGE{};
  // This must follow the loop above, which would otherwise overwrite the user values. Inner pins
  // are reported on the first initialisation alone.
  apply_user_times(s, !s->initialised);
  s->initialised = 1;
  if (SAclocksG)
    for (void *d = Yhash_enumerate(SAclocksG, 1); d; d = Yhash_enumerate(SAclocksG, 0))
      if (YGRAPHNODE *v = zsa_pin_node(static_cast<SACLOCK *>(d)->pin)) zsa_node(v)->marks |= ZSA_CLOCK;
}

namespace {
// Whether the first arc of any pin of the net has a delay table.
bool net_has_tables(int n) {
  for (YGPIN *p = netarrayG[n] ? netarrayG[n]->pins : nullptr; p; p = p->netnext)
    if (p->mpin && p->mpin->delays && (p->mpin->delays->table[0] || p->mpin->delays->table[1])) return true;
  return false;
}
}  // namespace

// The load step can be exchanged through this pointer; zsa_loads calls it whenever a state exists.
ZSA_LOADS zsa_load_stepG = zsa_net_loads;

void zsa_loads(int reset, int extras) {
  if (zsa_stateG) zsa_load_stepG(reset, extras);
}

void zsa_net_loads(int reset, int extras) {
  ZSASTATE *s = zsa_stateG;
  if (!s) return;
  for (int n = 1; n <= s->nets; ++n) {
    const size_t k = static_cast<size_t>(n);
    if (reset) s->budget[k] = 0;
    const double extra = extras && s->extra ? s->extra[n] : 0;
    // The condition covers both tests joined by the or. A net without tables, with table mode off,
    // gets just the extra capacitance; otherwise its gate capacitance is added.
    s->load[k] = net_has_tables(n) || s->table_mode ? SAtime_gate_cap(n) + extra : extra;
  }
}

// The result is a capacitance if *plain is set and a delay R * C if not. A gate load of 2, weights
// 0.5, factors 1 and lengths 10 and 4 give 2 + 5 + 2 = 9; with a resistance of 3 the delay is 27.
double zsa_net_load(const ZSASTATE *s, int net, int without_wire, int *plain) {
  double load = SAtime_gate_cap(net);
  if (!without_wire)
    if (const SANETTIME *t = SAtime_net_time(net))
      load += SAhorizontal_path_weightG * t->xfactor * t->xlen + SAvertical_path_weightG * t->yfactor * t->ylen;
  *plain = s->table_mode || net_has_tables(net);
  if (*plain) return load;
  // Only a delay needs the resistance: the ports are walked for it alone.
  double r = 0;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
    for (YPORT *port = p->mpin ? p->mpin->ports : nullptr; port; port = port->next) r = std::max<double>(r, port->res_lh);
  return (r > 0 ? r : s->max_res) * load;
}

// Unlike zsa_net_loads, this takes the wire load from the net lengths. Each result goes to one
// vector, and the other keeps its value for that net.
void zsa_set_net_loads(int reset, int extras) {
  ZSASTATE *s = zsa_stateG;
  if (!s) return;
  for (int n = 1; n <= s->nets; ++n) {
    const size_t k = static_cast<size_t>(n);
    if (reset) s->budget[k] = 0;
    int plain;
    const double v = zsa_net_load(s, n, !extras, &plain);
    (plain ? s->load : s->wire_delay)[k] = v;
  }
}

// Walks the nodes in topological order, so the times of a node are final before they are passed on
// to its heads.
void zsa_forward() {
  ZSASTATE *s = zsa_stateG;
  int rank = 0;
  for (YGRAPHNODE **pv = s->order; pv && *pv; ++pv) {
    YGRAPHNODE *v = *pv;
    ZSANODE *n = zsa_node(v);
    if (n->excluded) continue;
    // Excluded nodes take no rank, so the ranks of the others run on without gaps.
    s->forward_rank[static_cast<size_t>(v->number)] = rank++;
    const ZSATIMES &t = *n->times;
    double ar = t.arr_rise, af = t.arr_fall;
    // The net delay is added at the driving pin, so a net edge needs no delay of its own.
    if (zsa_real_driver(n->pin)) {
      ar += zsa_net_delay(n->pin->net);
      af += zsa_net_delay(n->pin->net);
    }
    for (int j = 1; j <= v->nadj; ++j) {
      YGRAPHEDGE *e = v->adj[j];
      ZSANODE *head = zsa_node(e->node2);
      if (head->excluded) continue;
      if (same_instance(n->pin, head->pin)) {
        time_cell_edge(e, ar, af, t);
      } else {
        // A net edge hands the slews on unchanged.
        edge_data(e)->timed = 1;
        receive(*head->times, ar, t.rise_slew, af, t.fall_slew);
      }
    }
  }
}

// The mirror of zsa_forward. It must run after it, because pull_required uses the delays that pass
// stored in the edges.
void zsa_backward() {
  ZSASTATE *s = zsa_stateG;
  int count = 0;
  for (YGRAPHNODE **pv = s->order; pv && *pv; ++pv) ++count;
  int rank = 0;
  for (int i = count - 1; i >= 0; --i) {
    YGRAPHNODE *v = s->order[i];
    ZSANODE *n = zsa_node(v);
    if (n->excluded) continue;
    s->backward_rank[static_cast<size_t>(v->number)] = rank++;
    for (int j = 1; j <= v->nback; ++j) {
      YGRAPHEDGE *e = v->back[j];
      ZSANODE *u = zsa_node(e->node1);
      if (u->excluded) continue;
      // The values are read afresh for each edge, since the subtraction depends on the tail: a
      // required time of 10 behind a net delay of 2 asks the driver for 8.
      double rr = n->times->req_rise, rf = n->times->req_fall;
      if (zsa_real_driver(u->pin)) {
        rr -= zsa_net_delay(u->pin->net);
        rf -= zsa_net_delay(u->pin->net);
      }
      pull_required(e, rr, rf);
    }
  }
}

// Computes the slacks of both edges for each node, fills the heap and answers the node of least
// slack, or null if there is none. On a tie the first node stays.
YGRAPHNODE *zsa_slack_heap(int all) {
  ZSASTATE *s = zsa_stateG;
  Yheapsimpd_empty(s->slack_heap);
  YGRAPHNODE *least = nullptr;
  double least_slack = 0;
  for (int i = 1; i <= s->graph->num_nodes; ++i) {
    YGRAPHNODE *v = s->graph->nodes[i];
    ZSANODE *n = zsa_node(v);
    n->rise_slack = n->times->req_rise - n->times->arr_rise;
    n->fall_slack = n->times->req_fall - n->times->arr_fall;
    n->heapflag = 0;
    n->heap = 0;
    if (n->excluded) continue;
    const double slack = zsa_node_slack(n);
    // Without all, nodes with a practically infinite slack, which no required time reaches, stay
    // out of the heap and keep heapflag 0.
    if (!all && slack > 1e100) continue;
    n->heapflag = 1;
    Yheapsimpd_insert(s->slack_heap, slack, n);
    if (!least || slack < least_slack) {
      least = v;
      least_slack = slack;
    }
  }
  return least;
}

void zsa_timing_analysis(const double *extra, int zero_length, int corner) {
  ZSASTATE *s = zsa_stateG;
  if (!s) return;
  zsa_time_init(corner, zero_length != 0, 1);
  // Only the pointer is kept. The array must stay alive as long as load steps or reports may read
  // it, and is indexed by net number from 1.
  if (!zero_length) s->extra = extra;
  zsa_loads(1, zero_length == 0);
  zsa_forward();
  double latest = -ZSA_UNSET;
  for (int i = 1; i <= s->graph->num_nodes; ++i) {
    ZSANODE *n = zsa_node(s->graph->nodes[i]);
    if (!n->excluded) latest = std::max({latest, n->times->arr_rise, n->times->arr_fall});
  }
  for (int i = 1; i <= s->graph->num_nodes; ++i) {
    YGRAPHNODE *v = s->graph->nodes[i];
    ZSANODE *n = zsa_node(v);
    // Outputs without a user time must meet the latest arrival. If two arrive at 7 and 9, both are
    // required at 9 and have slacks 2 and 0, so negative slack can come only from user required
    // times.
    if (v->nadj == 0 && !n->excluded && !s->user_required.count(n->pin))
      n->times->req_rise = n->times->req_fall = latest;
  }
  zsa_backward();
  YGRAPHNODE *least = zsa_slack_heap(1);
  check_values(s);
  if (s->io_groups)
    for (void *d = Ydset_enumerate(s->io_groups, 1); d; d = Ydset_enumerate(s->io_groups, 0)) {
      auto *v = static_cast<YGRAPHNODE *>(d);
      ZSANODE *n = zsa_node(v), *rep = zsa_node(static_cast<YGRAPHNODE *>(Ydset_find(s->io_groups, v)));
      // Excluded members took no part in the passes; they get the times and slacks of their
      // representative so that the report shows meaningful values.
      if (!n->excluded) continue;
      *n->times = *rep->times;
      n->rise_slack = rep->rise_slack;
      n->fall_slack = rep->fall_slack;
    }
  const bool infeasible = least && zsa_node_slack(zsa_node(least)) < 0;
  zsa_write_report(zero_length != 0, infeasible);
  // The trace is appended to the file the report has just written, so the two calls cannot change
  // places.
  if (infeasible) zsa_path_trace(least, 1, zero_length ? "zs0" : "zsa", nullptr);
}

// ---------------------------------------------------------------- partial rebuilds

void zsa_delete_timing_edges(int net) {
  ZSASTATE *s = zsa_stateG;
  if (!s || net < 1 || net > numnetsG) return;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    YGRAPHNODE *v = zsa_pin_node(p);
    if (!v) continue;
    // The loop counts down because the deletions shrink the edge list while it is being walked.
    // Cell edges to pins on other nets stay.
    for (int j = v->nadj; j >= 1; --j) {
      YGRAPHEDGE *e = v->adj[j];
      if (zsa_node(e->node2)->pin->net == net) Ygraph_edgeDelete(s->graph, e, Ymalloc_free);
    }
  }
}

// Adds the edges of one net to the existing graph. The topological order is not renewed here;
// zsa_rebuild_timing_graph does that after its last net.
void zsa_rebuild_graph(int net) {
  ZSASTATE *s = zsa_stateG;
  if (!s) return;
  _SAtime_graph(zsa_design(), SAtime_node_compare, make_node, make_edge, nullptr, s->graph, nullptr, net);
}

void zsa_rebuild_timing_graph(const std::vector<int> &nets) {
  ZSASTATE *s = zsa_stateG;
  // An unchanged net count means there is nothing to do, even if nets are listed.
  if (!s || s->nets == numnetsG) return;
  // The old size must be read before size_vectors changes s->nets.
  const size_t old = static_cast<size_t>(s->nets) + 1;
  std::vector<double> wire = s->wire_delay, budget = s->budget;
  size_vectors(s);
  std::copy(wire.begin(), wire.begin() + static_cast<long>(std::min(old, wire.size())), s->wire_delay.begin());
  std::copy(budget.begin(), budget.begin() + static_cast<long>(std::min(old, budget.size())), s->budget.begin());
  for (int n : nets) zsa_rebuild_graph(n);
  if (s->order) YFREE(s->order);
  // New nodes and edges make the old order useless, and both passes depend on it. The node vectors
  // and the net drivers are then renewed for the same reason.
  s->order = Ygraph_topsort(s->graph);
  size_node_vectors(s);
  resistances(s);
}
