// The timing graph: every instance pin on a net becomes a node; net edges run
// from each driver to the other pins of its net, weighted with the driver's
// resistance times the net's load, cell edges follow the delay arcs of the
// models (cut at flip-flops); external drivers and loads, false edges and
// I/O groups are applied, cycles are broken and the nodes are sorted.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "native.h"
#include "rules.h"
#include "satime_graph.h"
#include "structure.h"
#include "ydeck.h"
#include "ydset.h"
#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// Turns the nets, pins and delay arcs of the design into a weighted directed graph that can be put
// in topological order. _SAtime_graph takes a Builder through fixed steps, and the steps that
// remove edges come after those that make them. A full build then sorts the graph, cutting cycles
// first when the sort fails; a single-net rebuild edits the graph it is given and stops before
// that. graphS and orderS hold the current result: SAtime_graph replaces both together, and
// SAtime_free_graph clears both.
YGRAPH *graphS = nullptr;
YGRAPHNODE **orderS = nullptr;
int clusterS = 0;

const char *inst_name(const YGPIN *p) { return p && p->inst ? p->inst->name : ""; }
const char *pin_name(const YGPIN *p) { return p && p->mpin ? p->mpin->name : ""; }

// The pin must stay in the record's first word, because the compare and pin_of read node data as a
// pointer to a pin pointer.
void *make_timing_node(YGPIN *pin) {
  auto *node = YCALLOC(1, SATIMENODE);
  node->pin = pin;
  return node;
}
void *make_timing_edge() { return YCALLOC(1, long); }

// The nodes of the pins met so far, by address: every edge of the build
// asks for its two nodes, which the graph's ordered index answers slowly.
class PinNodes {
 public:
  YGRAPHNODE *find(const YGPIN *pin) const {
    // With no slots the mask in slot() would wrap to all ones, so an empty table has to answer
    // before any probing.
    if (slots_.empty()) return nullptr;
    // Linear probing: the search runs on from the hashed slot, wraps at the end and stops at the
    // first empty slot. It ends for an unknown pin only because add() always leaves some slots
    // empty.
    for (size_t i = slot(pin);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].first == pin) return slots_[i].second;
      if (!slots_[i].first) return nullptr;
    }
  }
  void reserve(size_t pins) {
    // The size stays a power of two, since slot() and the probing use size - 1 as a bit mask. For
    // 1000 pins, 2 * 1024 is below 3000, so the table gets 2048 slots.
    size_t size = 1024;
    while (2 * size < 3 * pins) size *= 2;
    if (size > slots_.size()) rehash(size);
  }
  // Does not look for the pin first, so the caller must have had no answer from find(); a second
  // add would take another slot.
  void add(YGPIN *pin, YGRAPHNODE *node) {
    // On an empty table 3 > 0 holds, so the first add makes the 1024 slots. With 1024 slots, 682
    // pins fit and the 683rd doubles the table.
    if (3 * (count_ + 1) > 2 * slots_.size()) rehash(std::max<size_t>(1024, 2 * slots_.size()));
    size_t i = slot(pin);
    while (slots_[i].first) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {pin, node};
    ++count_;
  }

 private:
  size_t slot(const YGPIN *pin) const {
    // Drops the low address bits, which differ little between aligned records, then multiplies to
    // spread the rest and takes the index from higher bits of the product.
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(pin) >> 4) * 0x9e3779b97f4a7c15ULL >> 20) &
           (slots_.size() - 1);
  }
  // At most two thirds of the slots are taken.
  void rehash(size_t size) {
    // After the swap the old entries sit in the local vector and slots_ is empty at the new size.
    // Each pin is added afresh because its slot depends on the size; the count restarts at 0 as
    // add() raises it again.
    std::vector<std::pair<YGPIN *, YGRAPHNODE *>> old(size);
    old.swap(slots_);
    count_ = 0;
    for (const auto &[pin, node] : old)
      if (pin) add(pin, node);
  }
  std::vector<std::pair<YGPIN *, YGRAPHNODE *>> slots_;
  size_t count_ = 0;
};

// Builds one graph: the makers give the node and edge records.
struct Builder {
  YGRAPH *g;
  SATIME_NODEMAKER node_maker;
  SATIME_EDGEMAKER edge_maker;
  bool rebuild;  // edges that exist already are not made again
  PinNodes known;

  // Answers the pin's one node, making it on first request. Only a rebuild searches the graph
  // itself, since there nodes may exist that this builder has not met; in a full build known holds
  // every node made so far.
  YGRAPHNODE *node(YGPIN *pin) {
    YGRAPHNODE *n = known.find(pin);
    if (n) return n;
    n = rebuild ? SAtime_pin_node(g, pin) : nullptr;
    if (!n) n = Ygraph_nodeInsert(g, node_maker(pin));
    known.add(pin, n);
    return n;
  }
  void edge(YGRAPHNODE *tail, YGRAPHNODE *head, double weight) {
    // In a rebuild an edge that is found keeps its record and its old weight. A full build skips
    // this search and inserts whatever it is given.
    if (rebuild && Ygraph_edgeFindByNodes(g, tail, head)) return;
    Ygraph_edgeInsertByNodes(g, edge_maker(), weight, tail, head);
  }

  // From every driver to every other sink of the net.
  void net_edges(int n) {
    YNET *net = netarrayG[n];
    SANETTIME *t = SAtime_net_time(n);
    // The load is the wire capacitance, each direction's length times its factor and path weight,
    // plus the gate capacitance of the net. It is the same for every pin pair, so it is worked out
    // once per net.
    const double load = SAvertical_path_weightG * t->yfactor * t->ylen +
                        SAhorizontal_path_weightG * t->xfactor * t->xlen + SAtime_gate_cap(n);
    // A bidirectional pin counts as driver and as sink, so two of them on one net get an edge each
    // way. That is a cycle, which break_cycle later treats as a wired OR.
    for (YGPIN *d = net->pins; d; d = d->netnext) {
      if (!SAtime_is_driver(d)) continue;
      for (YGPIN *l = net->pins; l; l = l->netnext)
        if (l != d && SAtime_is_sink(l))
          edge(node(d), node(l), SAtime_drv_res(l, d, 2) * load);
    }
  }

  // Along the delay arcs of each input's model pin, except D to Q.
  void cell_edges(int n) {
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      if (!SAtime_is_sink(p) || !p->inst) continue;
      for (YDELAY *arc = p->mpin->delays; arc; arc = arc->next) {
        YGPIN *to = find_global_pin(arc->to, p->inst);
        // The instance may have no pin for the arc's target, and an arc back to its own pin would
        // be a cycle of one node.
        if (!to || to == p) continue;
        // Leaving out this arc ends a path at the flip-flop's D and lets the next one start at Q,
        // so loops through registers do not become cycles.
        if (Ystricmp(p->mpin->name, "D") == 0 && Ystricmp(arc->to->name, "Q") == 0) continue;
        // The weight is the mean of both delays: a rise of 2 and a fall of 4 give 3.
        edge(node(p), node(to), (arc->rise + arc->fall) / 2);
      }
    }
  }

  static bool port_instance(const YGPIN *p) {
    if (!p->inst || !p->inst->model) return false;
    const YMODEL *m = p->inst->model;
    return strncmp(m->name, "ICPORT", 6) == 0 || (m->type & YMODEL_PORT);
  }

  // A model pin of the port instance's model other than the pin itself with
  // an arc towards it.
  static YMPIN *arc_source(const YGPIN *p) {
    // Arcs are stored at the pin they leave, so finding what leads into p means going through the
    // arcs of all the other pins of the model.
    for (YMPIN *m = p->inst->model->pins; m; m = m->next) {
      if (m == p->mpin) continue;
      for (YDELAY *arc = m->delays; arc; arc = arc->next)
        if (arc->to == p->mpin) return m;
    }
    return nullptr;
  }

  // The pseudo pins of a tree whose nets are valid (and the one net when given).
  template <class Fn>
  static void pseudo_pins(YRBTREE *tree, int only, Fn fn) {
    if (!tree) return;
    // An argument of 1 starts the walk of the tree and 0 continues it.
    for (void *d = Yrbtree_enumerate(tree, 1); d; d = Yrbtree_enumerate(tree, 0)) {
      auto *p = static_cast<YGPIN *>(d);
      if (p->net >= 1 && p->net <= numnetsG && (!only || p->net == only)) fn(p);
    }
  }

  // An external driver feeds the port pin whose cell has an arc into it,
  // taking over that pin's arcs, or else every sink of its net.
  void sources(int only) {
    pseudo_pins(SAtime_sourcesG, only, [this](YGPIN *src) {
      YGRAPHNODE *s = node(src);
      YGPIN *port = nullptr;
      YMPIN *from = nullptr;
      // The loop stops at the first match, so from still belongs to port afterwards.
      for (YGPIN *p = netarrayG[src->net]->pins; p && !port; p = p->netnext)
        if (port_instance(p) && (from = arc_source(p))) port = p;
      if (port) {
        // The arc list is shared, not copied: both model pins now point to the same YDELAY
        // records.
        src->mpin->delays = from->delays;
        edge(s, node(port), 0);
        return;
      }
      // No port cell was found, so the source is tied straight to the sinks with zero weight and
      // adds no delay of its own.
      for (YGPIN *p = netarrayG[src->net]->pins; p; p = p->netnext)
        if (SAtime_is_sink(p)) edge(s, node(p), 0);
    });
  }

  // The mirror image of sources: each driver of the net gets a zero-weight edge to the load's
  // node, which gives paths an end point outside the design.
  void loads(int only) {
    pseudo_pins(SAtime_loadsG, only, [this](YGPIN *load) {
      YGRAPHNODE *l = node(load);
      for (YGPIN *p = netarrayG[load->net]->pins; p; p = p->netnext)
        if (SAtime_is_driver(p)) edge(node(p), l, 0);
    });
  }

  // Must run after all edges are made. In a rebuild it goes through the whole list again, because
  // net_edges and cell_edges may just have put a false edge back.
  void false_edges() {
    for (SAFALSEEDGE *f = SAfalse_edgesG; f; f = f->next) {
      YGPIN *a = FHfind_tpin(f->from_inst, f->from_pin);
      YGPIN *b = FHfind_tpin(f->to_inst, f->to_pin);
      if (!a || !b) continue;
      if (YGRAPHEDGE *e = Ygraph_edgeFindByNodes(g, SAtime_pin_node(g, a), SAtime_pin_node(g, b)))
        Ygraph_edgeDelete(g, e, SAtime_free_edge);
    }
  }

  // The nodes of a net's pins on I/O-port instances form one set; every
  // member but the representative loses its edges.
  void io_groups(int n, YDSET *&sets) {
    std::vector<YGRAPHNODE *> members;
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext)
      if (p->inst && FHisa_zorvex_io(p->inst, nullptr))
        if (YGRAPHNODE *v = SAtime_pin_node(g, p)) members.push_back(v);
    // A lone I/O pin needs no group and keeps its edges.
    if (members.size() < 2) return;
    // Made only when the first group turns up, so sets stays null when no net has two such pins.
    // Elements are ordered by node number.
    if (!sets) sets = Ydset_init(
                   [](const void *a, const void *b) {
                     const int x = static_cast<const YGRAPHNODE *>(static_cast<const YDSETELEM *>(a)->data)->number;
                     const int y = static_cast<const YGRAPHNODE *>(static_cast<const YDSETELEM *>(b)->data)->number;
                     return x < y ? -1 : x > y ? 1 : 0;
                   },
                   nullptr);
    for (YGRAPHNODE *v : members) Ydset_union(sets, members.front(), v);
    void *rep = Ydset_find(sets, members.front());
    // Deleting an edge lowers the node's count, so taking entry 1 again and again empties each
    // list. The node itself stays in the graph without edges.
    for (YGRAPHNODE *v : members) {
      if (v == rep) continue;
      while (v->nadj > 0) Ygraph_edgeDelete(g, v->adj[1], SAtime_free_edge);
      while (v->nback > 0) Ygraph_edgeDelete(g, v->back[1], SAtime_free_edge);
    }
  }
};

bool drives(const YGRAPHNODE *v) { return SAtime_is_driver(*static_cast<YGPIN **>(v->data)); }
YGPIN *pin_of(const YGRAPHNODE *v) { return *static_cast<YGPIN **>(v->data); }

void delete_edge(YGRAPH *g, YGRAPHNODE *a, YGRAPHNODE *b) {
  Ygraph_edgeDelete(g, Ygraph_edgeFindByNodes(g, a, b), SAtime_free_edge);
}

// Breaks one cycle; false when no edge could be chosen.
bool break_cycle(YGRAPH *g, YDECK *cycle, int pass) {
  std::vector<YGRAPHNODE *> nodes;
  for (YCARD *c = cycle->top; c != Ydeck_sentinel(); c = c->down) nodes.push_back(static_cast<YGRAPHNODE *>(c->data));
  // A single node is a cycle through an edge to itself, and that edge is the only one to cut.
  if (nodes.size() < 2) {
    delete_edge(g, nodes.front(), nodes.front());
    return true;
  }
  // When every pin on the cycle drives, the drivers are tied together. The first edge is as good
  // as any other here, and the warning is given in the first pass only.
  if (std::all_of(nodes.begin(), nodes.end(), drives)) {
    if (pass == 0) {
      const int net = pin_of(nodes.back())->net;
      Ymessage_print2(YMSG_WARNING, "break_time_cycles", "Found wired OR connection for net#:%d netname:%s\n",
                      net, net >= 1 && net <= numnetsG ? netarrayG[net]->name : "");
    }
    delete_edge(g, nodes[0], nodes[1]);
    return true;
  }
  int best = -1;
  long best_d = 0;
  bool positive = false;
  for (size_t i = 0; i < nodes.size(); ++i) {
    YGRAPHNODE *f = nodes[i], *p = nodes[(i + 1) % nodes.size()];
    // Only an edge from a driver to a pin that does not drive may be cut, which leaves arcs from a
    // cell's input to its output alone.
    if (!drives(f) || drives(p) || !Ygraph_edgeFindByNodes(g, f, p)) continue;
    const long d = static_cast<long>(f->start) - p->start;
    // A positive difference of start numbers beats any other, and the largest positive one wins;
    // with none positive the smallest wins. Differences of -3, 5 and 8 choose 8, while -3 and -7
    // choose -7.
    if (d > 0 ? (!positive || d > best_d) : (!positive && (best < 0 || d < best_d))) {
      best = static_cast<int>(i);
      best_d = d;
      positive = d > 0;
    }
  }
  // A mixed cycle has a step from a driving to a non-driving pin somewhere, so this is reached
  // when no pin of the cycle drives.
  if (best < 0) return false;
  YGRAPHNODE *f = nodes[static_cast<size_t>(best)], *p = nodes[(static_cast<size_t>(best) + 1) % nodes.size()];
  Ymessage_print2(YMSG_WARNING, "break_time_cycles", "Breaking cycle in timing graph\n");
  Ymessage_print2(YMSG_WARNING, nullptr, "\tby deleting edge %s:%s ", inst_name(pin_of(f)), pin_name(pin_of(f)));
  Ymessage_print2(YMSG_WARNING, nullptr, "=> %s:%s\n", inst_name(pin_of(p)), pin_name(pin_of(p)));
  delete_edge(g, f, p);
  return true;
}

void no_cycles() { Ymessage_print2(YMSG_PLAIN, nullptr, "\nNo cycles found in timing graph.\n\n"); }

void break_cycles(YGRAPH *g) {
  // One deletion can cut several cycles, so the search is repeated after each round of cuts until
  // it finds none, for at most eleven passes.
  for (int pass = 0; pass <= 10; ++pass) {
    YDECK *cycles = Ygraph_cycles(g, nullptr);
    // Noted now because the deck is freed before the answer is used.
    const bool none = cycles->size == 0;
    for (YCARD *c = cycles->top; c != Ydeck_sentinel(); c = c->down) {
      auto *cycle = static_cast<YDECK *>(c->data);
      // A cycle already cut by an earlier deletion of this pass is skipped.
      bool whole = true;
      for (YCARD *k = cycle->top; k != Ydeck_sentinel() && whole; k = k->down) {
        auto *a = static_cast<YGRAPHNODE *>(k->data);
        // The last card pairs with the top one, which closes the ring.
        auto *b = static_cast<YGRAPHNODE *>(k->down != Ydeck_sentinel() ? k->down->data : cycle->top->data);
        whole = Ygraph_edgeFindByNodes(g, a, b) != nullptr;
      }
      // A cycle that cannot be cut is left for the next pass; only in the last one does it become
      // an error that sets the abort flag.
      if (whole && !break_cycle(g, cycle, pass) && pass > 9) {
        Ymessage_print2(YMSG_ERROR, "break_time_cycles", "Could not break cycle in timing graph\n");
        Ystructure_abortG = 1;
        for (YCARD *k = cycle->top; k != Ydeck_sentinel(); k = k->down) {
          auto *v = static_cast<YGRAPHNODE *>(k->data);
          Ymessage_print2(YMSG_ERROR, nullptr, "node %s:%s\n", inst_name(pin_of(v)), pin_name(pin_of(v)));
          Ymessage_print2(YMSG_ERROR, nullptr, "\tstart:%d finish:%d\n", v->start, v->finish);
        }
      }
      Ydeck_free(cycle);
    }
    Ydeck_free(cycles);
    if (none) {
      if (pass == 0) no_cycles();
      return;
    }
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nUse FALSEPATH option in .net file to break cycle\n\n");
}

}  // namespace

// Orders by pin address, which serves lookup only: the order says nothing about the design and can
// differ between runs.
int SAtime_node_compare(const void *a, const void *b) {
  const YGPIN *x = *static_cast<YGPIN *const *>(a), *y = *static_cast<YGPIN *const *>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

int SAtime_pin_type(const YGPIN *pin) { return pin && pin->mpin ? pin->mpin->type & 0xf : 0; }
bool SAtime_is_driver(const YGPIN *pin) {
  const int t = SAtime_pin_type(pin);
  return t == YPIN_OUTPUT || t == YPIN_BIDIRECTIONAL;
}
bool SAtime_is_sink(const YGPIN *pin) {
  const int t = SAtime_pin_type(pin);
  return t == YPIN_INPUT || t == YPIN_BIDIRECTIONAL;
}

YGRAPHNODE *SAtime_pin_node(YGRAPH *graph, YGPIN *pin) {
  if (!graph || !pin) return nullptr;
  // The address of this local stands in for a node record, since the compare reads only the first
  // word.
  YGPIN *key = pin;
  return Ygraph_nodeFind(graph, &key);
}

YGPIN *find_global_pin(YMPIN *mpin, YINST *inst) {
  if (!inst) return nullptr;
  for (YGPIN *p = inst->pins; p; p = p->next)
    if (p->mpin == mpin) return p;
  return nullptr;
}

void SAtime_free_edge(void *data) { YFREE(data); }

YGRAPH *_SAtime_graph(const char *, SATIME_NODECMP compare, SATIME_NODEMAKER node_maker,
                      SATIME_EDGEMAKER edge_maker, YGRAPHNODE ***order, YGRAPH *existing,
                      YDSET **io_groups, int net) {
  const bool one = net > 0;
  // Nothing can be rebuilt without a graph or a valid net, so the caller gets its graph back
  // untouched and order is not written.
  if (one && (!existing || net > numnetsG || !netarrayG[net])) return existing;
  Builder b{one ? existing : Ygraph_init(compare, nullptr, nullptr, 1), node_maker, edge_maker, one, {}};
  const int first = one ? net : 1, last = one ? net : numnetsG;
  if (!one) {
    size_t pins = 0;
    for (int n = 1; n <= numnetsG; ++n)
      for (YGPIN *p = netarrayG[n] ? netarrayG[n]->pins : nullptr; p; p = p->netnext) ++pins;
    b.known.reserve(pins);
    // Every pin gets its node before any edge is made, so pins that end up without edges are in
    // the graph too.
    for (int n = 1; n <= numnetsG; ++n)
      for (YGPIN *p = netarrayG[n] ? netarrayG[n]->pins : nullptr; p; p = p->netnext) b.node(p);
  }
  for (int n = first; n <= last; ++n)
    if (netarrayG[n]) b.net_edges(n);
  for (int n = first; n <= last; ++n)
    if (netarrayG[n]) b.cell_edges(n);
  b.sources(one ? net : 0);
  b.loads(one ? net : 0);
  b.false_edges();
  if (!one && (Ymessage_get_mode() & 0xf) == YMSGMODE_VERBOSE)
    Ymessage_print2(YMSG_PLAIN, nullptr, "The timing graph has %d node and %d edges\n", b.g->num_nodes,
                    b.g->num_edges);
  YDSET *sets = nullptr;
  for (int n = first; n <= last; ++n)
    if (netarrayG[n]) b.io_groups(n, sets);
  // The caller takes over the sets when it asks for them, and gets null if there were none.
  // Otherwise they are freed here, though the edges removed for the groups stay removed.
  if (io_groups)
    *io_groups = sets;
  else if (sets)
    Ydset_free(sets, nullptr);
  // A single-net rebuild ends here, with no search for cycles and no new order.
  if (one) return b.g;
  // A graph that sorts has no cycle to search for.
  if (order && (*order = Ygraph_topsort(b.g))) {
    no_cycles();
    return b.g;
  }
  break_cycles(b.g);
  if (order) *order = Ygraph_topsort(b.g);
  return b.g;
}

// The order is a separate array and is freed on its own. Clearing both pointers makes a second
// call do nothing.
void SAtime_free_graph() {
  if (graphS) Ygraph_free(graphS, Ymalloc_free, SAtime_free_edge);
  if (orderS) YFREE(orderS);
  graphS = nullptr;
  orderS = nullptr;
}

YGRAPH *SAtime_graph(const char *design) {
  SAtime_free_graph();
  graphS = _SAtime_graph(design, SAtime_node_compare, make_timing_node, make_timing_edge, &orderS, nullptr,
                         nullptr, 0);
  return graphS;
}

// For one net the builder changes graphS in place, so the result need not be stored; without a
// graph the answer is null.
YGRAPH *SAtime_rebuild_graph(int net) {
  if (net > 0)
    return _SAtime_graph(nullptr, SAtime_node_compare, make_timing_node, make_timing_edge, nullptr, graphS,
                         nullptr, net);
  return SAtime_graph(nullptr);
}

YGRAPH *SAtime_timing_graph() { return graphS; }
YGRAPHNODE **SAtime_topological_order() { return orderS; }
int SAtime_cluster(int flag) { return clusterS = flag; }

void SAtime_gdump(const char *design) {
  if (!graphS || !design) return;
  std::string name = std::string(design) + ".tgrph";
  FILE *fp = Yfile_open(name.c_str(), "Zw", YFILE_REPORT);
  if (!fp) return;
  fprintf(fp, "%d %d\n", graphS->num_nodes, graphS->num_edges);
  for (int i = 1; i <= graphS->num_nodes; ++i) {
    YGPIN *p = pin_of(graphS->nodes[i]);
    const char *net = p->net >= 1 && p->net <= numnetsG ? netarrayG[p->net]->name : "";
    fprintf(fp, "N %s %s %s\n", p->inst ? p->inst->name : "", pin_name(p), net);
  }
  for (int i = 1; i <= graphS->num_edges; ++i) {
    YGRAPHEDGE *e = graphS->edges[i];
    // Only edges between different nets, such as cell arcs, carry their weight: "E 1.50e+00 3 7"
    // against "E 3 7" for an edge within one net.
    if (pin_of(e->node1)->net != pin_of(e->node2)->net)
      fprintf(fp, "E %.2e", e->weight);
    else
      fputs("E", fp);
    fprintf(fp, " %d %d\n", e->node1->number, e->node2->number);
  }
  Yfile_close(fp);
}
