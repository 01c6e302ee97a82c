// Path constraints of the constraint store: building the current path from
// nets or pin pairs, closing it (bound conversion, pin-pair expansion through
// synthesised cells, drive resistances) and filing it in the path tree; pin
// lookups by names; false edges; the store's set-up.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "rules.h"
#include "satime_state.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// The path under construction lives in this shared state from SAtime_start_path to
// SAtime_end_path. Elements added in between, by net, by pin names or by pins, go in at the head,
// so the list runs from the path's end back to its start. Closing converts the bounds, bridges
// gaps between nets, sets the drive resistances and hands the path to the tree, which owns it from
// then on. A failed pin lookup sets SAMODE_ERROR, and closing then drops the path instead of
// filing it.
SATIME_STATE &S = SAstateG;

constexpr int INST_SYNTHESISED = 0x04;  // second instance flag byte

bool is_pseudo(const char *inst) {
  return inst && (strcmp(inst, "FH_LOAD") == 0 || strcmp(inst, "FH_SOURCE") == 0);
}

// Paths are ordered by kind; within a kind, paths with elements are grouped by
// the driver of their head element, paths by names by their first driver
// instance name; others compare equal.
int compare_paths(const void *a, const void *b) {
  auto *x = static_cast<const SAPATH *>(a);
  auto *y = static_cast<const SAPATH *>(b);
  if (x->kind != y->kind) return x->kind < y->kind ? -1 : 1;
  if (x->nodes && y->nodes) {
    // The built-in < gives no guaranteed order for pointers into unrelated objects; std::less
    // does, and the tree needs a consistent one.
    std::less<const YGPIN *> before;
    if (before(x->nodes->driver, y->nodes->driver)) return -1;
    return before(y->nodes->driver, x->nodes->driver) ? 1 : 0;
  }
  if ((x->flags & SAPATH_BYNAMES) && (y->flags & SAPATH_BYNAMES) && x->pinpairs && y->pinpairs)
    return strcmp(x->pinpairs->drv_inst ? x->pinpairs->drv_inst : "",
                  y->pinpairs->drv_inst ? y->pinpairs->drv_inst : "");
  return 0;
}

YRBTREE *path_tree() {
  if (!S.paths) S.paths = Yrbtree_init(compare_paths);
  return S.paths;
}

// The weight starts at 1 and keeps that value unless drive_resistances replaces it when the path
// closes.
SAPATHNODE *new_node(YGPIN *driver, YGPIN *load, int net) {
  auto *node = YMALLOC(1, SAPATHNODE);
  *node = SAPATHNODE{driver, load, nullptr, 1.0f, net};
  return node;
}

// Puts an element at the head of the current path.
SAPATHNODE *push_node(YGPIN *driver, YGPIN *load, int net) {
  SAPATHNODE *node = new_node(driver, load, net);
  node->next = S.path->nodes;
  S.path->nodes = node;
  S.element = node;
  return node;
}

// The zeroed record has null lists and clear flags, so SAtime_free_pathinfo can take it even
// before the first element is added.
SAPATH *new_path() {
  auto *path = YCALLOC(1, SAPATH);
  return path;
}

// Turns a bound in user delay units into a count of precision steps. With a delay scale of 1e-9
// and a precision of 1e-12, a bound of 2 becomes 2 * 1e-9 / 1e-12 = 2000.
double convert_bound(double v) {
  // A precision not yet given (zero or negative) must not flip the bounds.
  const double precision = Yscale_precisionG > 0 ? Yscale_precisionG : 1.0;
  return v * Yscale_delayG / precision;
}

bool converted_kind(int kind) {
  return kind != SAPATH_LENGTH && kind != SAPATH_KEPT4 && kind != SAPATH_CROSSTALK;
}

void set_fields(SAPATH *path, double lower, double upper, int attach, int kind, int limit,
                bool convert) {
  path->lower = convert ? convert_bound(lower) : lower;
  path->upper = convert ? convert_bound(upper) : upper;
  path->attach = static_cast<unsigned char>(attach);
  path->kind = kind;
  path->limit = static_cast<short>(limit);
}

const char *inst_name(const YGPIN *p) { return p && p->inst ? p->inst->name : ""; }
const char *pin_name(const YGPIN *p) { return p && p->mpin ? p->mpin->name : ""; }

// Elements made from a net name have neither driver nor load, so one of them is enough to keep the
// path out of expansion and drive resistance work. An empty list also answers false.
bool carries_pins(const SAPATH *path) {
  if (!path->nodes) return false;
  for (const SAPATHNODE *e = path->nodes; e; e = e->next)
    if (!e->driver || !e->load) return false;
  return true;
}

// Depth-first search from the pins of `net` through synthesised instances to
// the load; `chain` gets the elements in path order.
bool bridge(YGPIN *from, int net, YGPIN *load, std::vector<std::pair<YGPIN *, YGPIN *>> &chain,
            std::set<const YINST *> &visited) {
  // Example: the driver A is on net 5, the load B on net 7, and a synthesised instance has pin p
  // on net 5 and pin q on net 7. The chain becomes (A p), (q B), and both elements now stay within
  // one net.
  YNET *record = SAtime_net(net);
  if (!record) return false;
  for (YGPIN *p = record->pins; p; p = p->netnext) {
    YINST *inst = p->inst;
    // The flag is tested before the insert, so ordinary instances are not recorded. A visited
    // instance stays recorded after a dead end, which bounds the search and stops it from circling
    // through loops.
    if (!inst || !(inst->flags2 & INST_SYNTHESISED) || !visited.insert(inst).second) continue;
    for (YGPIN *q = inst->pins; q; q = q->next) {
      if (q == p || q->net == net || !SAtime_net(q->net)) continue;
      chain.emplace_back(from, p);
      if (q->net == load->net) {
        chain.emplace_back(q, load);
        return true;
      }
      if (bridge(q, q->net, load, chain, visited)) return true;
      // Undoes the element of the branch that failed, so the chain is back to its earlier length
      // before the next pin is tried.
      chain.pop_back();
    }
  }
  return false;
}

// Pin-pair expansion of a closing path of kinds 1..3.
void expand_pin_pairs(SAPATH *path) {
  // A path kept by names has no pins to expand here; it is just refiled as a pin-pair path.
  if (!path->nodes) {
    if (path->pinpairs) path->kind = SAPATH_PINPAIR;
    return;
  }
  if (!carries_pins(path)) return;
  // Compacting keeps the first driver and the last load. Pairs (A B), (C D) are stored as (C D),
  // (A B); the head takes over driver A and becomes (A D), and the other elements are freed.
  if ((S.mode & SAMODE_COMPACT) && path->nodes->next) {
    SAPATHNODE *head = path->nodes, *last = head;
    while (last->next) last = last->next;
    head->driver = last->driver;  // the first pair given
    head->net = last->driver->net;
    for (SAPATHNODE *e = head->next, *next; e; e = next) {
      next = e->next;
      YFREE(e);
    }
    head->next = nullptr;
  }
  // A single pair across two nets is not bridged: it changes kind to SAPATH_PINPAIR, and
  // SAtime_end_path then computes no drive resistance for it.
  if (!path->nodes->next) {
    if (path->nodes->load->net != path->nodes->driver->net) path->kind = SAPATH_PINPAIR;
    return;
  }
  // Bridge every element whose driver and load lie on different nets.
  SAPATHNODE **link = &path->nodes;
  // Working on the link rather than the element lets a chain replace the head of the list in the
  // same way as an element further down.
  while (SAPATHNODE *e = *link) {
    if (e->driver->net == e->load->net) {
      link = &e->next;
      continue;
    }
    std::vector<std::pair<YGPIN *, YGPIN *>> chain;
    std::set<const YINST *> visited;
    if (!bridge(e->driver, e->driver->net, e->load, chain, visited)) {
      if (!(S.mode & SAMODE_QUIET))
        Ymessage_print2(YMSG_ERROR, "SAtime_add_pinpair_to_path",
                        "Pin pair (%s %s) is not connected to pin pair (%s %s)\n",
                        inst_name(e->driver), pin_name(e->driver), inst_name(e->load),
                        pin_name(e->load));
      // The error is recorded even when the message is suppressed. Elements bridged before this
      // one stay in the list, and SAtime_end_path frees the whole path when it sees the bit.
      S.mode |= SAMODE_ERROR;
      return;
    }
    // The head of the list is the path's end: the chain goes in reversed.
    SAPATHNODE *after = e->next;
    YFREE(e);
    // Prepending turns the chain (A p), (q B) into the list (q B), (A p), followed by the elements
    // that came after the replaced one.
    for (auto &[drv, ld] : chain) {
      SAPATHNODE *node = new_node(drv, ld, drv->net);
      node->next = after;
      after = node;
    }
    *link = after;
    // Steps over the new elements, which already lie within single nets, to the link that holds
    // the next original element.
    for (size_t i = 0; i < chain.size(); ++i) link = &(*link)->next;
  }
}

// Arcs hang on the model pins, so the match is on model pins and the caller must make sure that
// both pins sit on the same instance. The first matching arc wins.
YDELAY *arc_between(const YGPIN *from, const YGPIN *to) {
  if (!from || !to || !from->mpin || !to->mpin) return nullptr;
  for (YDELAY *arc = from->mpin->delays; arc; arc = arc->next)
    if (arc->to == to->mpin) return arc;
  return nullptr;
}

// Drive resistances along a closing path, from its end towards its start.
void drive_resistances(SAPATH *path) {
  // The edge at the path's end: 0 for rise, 1 for fall, 2 for the worse of both. It is translated
  // backwards through each arc as the walk goes on.
  int t = path->kind == SAPATH_RISE ? 0 : path->kind == SAPATH_FALL ? 1 : 2;
  for (SAPATHNODE *e = path->nodes, *f; e; e = f) {
    f = e->next;
    // The element at the path's start has no input pin before it, so its resistance comes from the
    // driver's ports alone.
    if (!f) {
      e->weight = static_cast<float>(SAtime_drv_res(nullptr, e->driver, t));
      break;
    }
    // The previous element's load must be an input of the instance that drives this one. If not,
    // the element keeps its weight and the edge is carried on unchanged.
    if (f->load->inst != e->driver->inst) {
      Ymessage_print2(YMSG_WARNING, "SAtime_calc_drv_res",
                      "Inconsistent path for input pair (%s %s) is not connected to output pair "
                      "(%s %s)\n",
                      inst_name(f->load), pin_name(f->load), inst_name(e->driver),
                      pin_name(e->driver));
      continue;
    }
    e->weight = static_cast<float>(SAtime_drv_res(f->load, e->driver, t));
    const YDELAY *arc = arc_between(f->load, e->driver);
    const int unate = arc ? arc->unate : 0;
    // These arcs invert, so a rising output comes from a falling input: 0 becomes 1 and 1 becomes
    // 0. Value 1 keeps the edge; other values, or a missing arc, make it 2, and from there it
    // stays 2.
    if (unate == 2 || unate == 3)
      t = t == 0 ? 1 : t == 1 ? 0 : 2;
    else if (unate != 1)
      t = 2;
  }
}

void free_nodes(SAPATHNODE *node) {
  while (node) {
    SAPATHNODE *next = node->next;
    YFREE(node);
    node = next;
  }
}

void discard_current() {
  if (S.path) SAtime_free_pathinfo(S.path);
  S.path = nullptr;
  S.element = nullptr;
}

YGPIN *pin_of(YINST *inst, const char *pin, const char *port) {
  if (!inst || !pin) return nullptr;
  for (YGPIN *p = inst->pins; p; p = p->next) {
    // With a port name given, a pin of the right name but without that port is passed over and the
    // search goes on.
    if (!p->mpin || strcmp(p->mpin->name, pin) != 0) continue;
    if (!port) return p;
    for (YPORT *q = p->mpin->ports; q; q = q->next)
      if (q->name && strcmp(q->name, port) == 0) return p;
  }
  return nullptr;
}

int compare_tpin(const void *a, const void *b) {
  return strcmp(static_cast<const YGPIN *>(a)->mpin->name, static_cast<const YGPIN *>(b)->mpin->name);
}

}  // namespace

// ---------------------------------------------------------------- building paths

void SAtime_start_path() {
  discard_current();  // only one path can be under construction
  // Without this, SAtime_copy_path could still fall back on the path filed before this one.
  S.filed = nullptr;
  S.path = new_path();
  S.mode &= ~SAMODE_ERROR;
}

SAPATH *SAtime_current_path() { return S.path; }

void SAtime_add_net_to_path(const char *name) {
  // An unknown name leaves the current net at 0 and adds no element; a path closed in that state
  // is dropped.
  SAtime_set_netname(name);
  if (S.net > 0 && S.path) push_node(nullptr, nullptr, S.net);
}

void SAtime_add_pp_to_path(const char *drv_inst, const char *drv_pin, const char *load_inst,
                           const char *load_pin) {
  if (!S.path) return;
  if (S.mode & SAMODE_DEFER) {
    S.path->flags = (S.path->flags & ~SAPATH_BYNAMES) | 1;
    // The record holds the caller's pointers, not copies of the text, and freeing the path leaves
    // the strings alone. They must outlive the path.
    auto *names = YMALLOC(1, SAPPNAMES);
    *names = SAPPNAMES{drv_inst, drv_pin, load_inst, load_pin, nullptr};
    // Names are appended, unlike elements, so the first record is the first pair given.
    // compare_paths orders by that record's driver instance.
    SAPPNAMES **tail = &S.path->pinpairs;
    while (*tail) tail = &(*tail)->next;
    *tail = names;
    // A value of 0 would make SAtime_end_path drop the path, while -1 passes that test and still
    // selects no net for the attribute calls.
    S.net = -1;
    // The pseudo pins must exist when the timing graph is built.
    if (drv_inst && strcmp(drv_inst, "FH_LOAD") == 0) SAtime_add_load(drv_pin, -1, -1);
    // Negative values leave the resistance and capacitance of an existing pseudo pin as they are;
    // a new pin gets 0 for both.
    if (drv_inst && strcmp(drv_inst, "FH_SOURCE") == 0) SAtime_add_source(drv_pin, -1, -1);
    if (load_inst && strcmp(load_inst, "FH_LOAD") == 0) SAtime_add_load(load_pin, -1, -1);
    if (load_inst && strcmp(load_inst, "FH_SOURCE") == 0) SAtime_add_source(load_pin, -1, -1);
    return;
  }
  // The element is linked in before the lookups. If one fails it stays behind half filled, and the
  // error bit makes SAtime_end_path free it with the path.
  SAPATHNODE *node = push_node(nullptr, nullptr, 0);
  // A pin that cannot be found invalidates the path.
  auto find = [](const char *role, const char *inst, const char *pin) {
    YGPIN *found = SAtime_pp_to_pin(inst, pin);
    if (!found) {
      Ymessage_print2(YMSG_ERROR, "SAtime_add_pinpair_to_path", "Could not find %s pin pair (%s %s)\n", role,
                      inst ? inst : "", pin ? pin : "");
      S.mode |= SAMODE_ERROR;
      S.net = 0;
    }
    return found;
  };
  YGPIN *driver = find("driver", drv_inst, drv_pin);
  if (!driver) return;
  node->driver = driver;
  node->net = driver->net;
  SAtime_set_netidx(driver->net);
  YGPIN *load = find("load", load_inst, load_pin);
  if (!load) return;
  node->load = load;
  // The element ends up on the load's net, while the current net remains the driver's.
  node->net = load->net;
}

void SAtime_pinpair_add(YGPIN *driver, YGPIN *load) {
  if (!S.path || !driver) return;
  push_node(driver, load, driver->net);
  SAtime_set_netidx(driver->net);
}

SAPATH *SAtime_end_path(double lower, double upper, int attach, int kind, int limit) {
  SAPATH *path = S.path;
  if (!path) return nullptr;
  // An invalid path is dropped, not filed (nothing else refers to it).
  if (S.net == 0 || (!path->nodes && !path->pinpairs) || (S.mode & SAMODE_ERROR)) {
    discard_current();
    return nullptr;
  }
  set_fields(path, lower, upper, attach, kind, limit, converted_kind(kind));
  if (kind >= SAPATH_RISE && kind <= SAPATH_WORST) expand_pin_pairs(path);
  if (S.mode & SAMODE_ERROR) {
    discard_current();
    return nullptr;
  }
  // The kind is read again because the expansion may have changed it to SAPATH_PINPAIR.
  const int k = path->kind;
  if (((k >= SAPATH_RISE && k <= SAPATH_WORST) || k == SAPATH_CRITICAL) && carries_pins(path))
    drive_resistances(path);
  // Filing comes last: the tree orders by kind and by the head element's driver, and neither may
  // change once the path is in it.
  Yrbtree_insert(path_tree(), path);
  S.path = nullptr;
  S.element = nullptr;
  S.filed = path;
  return path;
}

// The copy is of the path under construction, or, once it has been filed,
// of the filed path (a rise path is filed before its fall copy is made).
SAPATH *SAtime_copy_path(double lower, double upper, int attach, int kind, int limit) {
  const SAPATH *source = S.path ? S.path : S.filed;
  if (!source) return nullptr;
  SAPATH *copy = new_path();
  set_fields(copy, lower, upper, attach, kind, limit, true);
  if (source->flags & SAPATH_BYNAMES) {
    copy->flags = 1;
    SAPPNAMES **tail = &copy->pinpairs;
    for (const SAPPNAMES *p = source->pinpairs; p; p = p->next) {
      *tail = YMALLOC(1, SAPPNAMES);
      **tail = SAPPNAMES{p->drv_inst, p->drv_pin, p->load_inst, p->load_pin, nullptr};
      tail = &(*tail)->next;
    }
  } else {
    // Appending at the tail keeps the element order of the source. The pins are shared and the
    // weights carried over as they stand.
    SAPATHNODE **tail = &copy->nodes;
    for (const SAPATHNODE *e = source->nodes; e; e = e->next) {
      *tail = new_node(e->driver, e->load, e->net);
      (*tail)->weight = e->weight;
      tail = &(*tail)->next;
    }
  }
  Yrbtree_insert(path_tree(), copy);
  return copy;
}

// ---------------------------------------------------------------- pin lookups

namespace {

// The instance of a path pin, the pseudo instances made on first use.
YINST *path_instance(const char *inst, const char *pin, const char *routine, int report) {
  if (YINST *record = Ystructure_inst_find(inst)) return record;
  if (is_pseudo(inst))
    return strcmp(inst, "FH_LOAD") == 0 ? SAtime_add_load(pin, -1, -1) : SAtime_add_source(pin, -1, -1);
  if (report) Ymessage_print2(YMSG_ERROR, routine, "instance %s not found for path constraint\n", inst);
  // The bit is set even when no message is wanted, so a path under construction is still
  // invalidated.
  S.mode |= SAMODE_ERROR;
  return nullptr;
}

}  // namespace

YGPIN *_SAtime_ppp_to_pin(const char *inst, const char *pin, const char *port, int report) {
  if (!inst || !pin) return nullptr;
  YINST *record = path_instance(inst, pin, "SAtime_ppp_to_pin", report);
  return record ? pin_of(record, pin, port) : nullptr;
}

YGPIN *SAtime_ppp_to_pin(const char *inst, const char *pin, const char *port) {
  return _SAtime_ppp_to_pin(inst, pin, port, 1);
}

YGPIN *_SAtime_pp_to_pin(const char *inst, const char *pin, int report) {
  if (!inst || !pin) return nullptr;
  YINST *record = path_instance(inst, pin, "SAtime_pp_to_pin", report);
  return record ? pin_of(record, pin, nullptr) : nullptr;
}

YGPIN *SAtime_pp_to_pin(const char *inst, const char *pin) { return _SAtime_pp_to_pin(inst, pin, 1); }

// Unlike the SAtime lookups above, this one does not create pseudo pins and does not touch the
// error bit.
YGPIN *FHfind_tpin(const char *inst, const char *pin) {
  if (!inst || !pin) return nullptr;
  if (is_pseudo(inst)) {
    YRBTREE *tree = strcmp(inst, "FH_SOURCE") == 0 ? SAtime_sourcesG : SAtime_loadsG;
    if (!tree) return nullptr;
    // The tree compares model pin names and nothing else, so a zeroed key with just the name
    // filled in is enough.
    YMPIN key_pin{};
    key_pin.name = const_cast<char *>(pin);
    YGPIN key{};
    key.mpin = &key_pin;
    return static_cast<YGPIN *>(Yrbtree_search(tree, &key));
  }
  YINST *record = Ystructure_inst_find(inst);
  if (!record) {
    Ymessage_print2(YMSG_ERROR, "FHfind_tpin", "instance %s not found for path constraint\n", inst);
    return nullptr;
  }
  return pin_of(record, pin, nullptr);
}

YRBTREE *SAtime_pseudo_pin_tree(YRBTREE *&tree) {
  if (!tree) tree = Yrbtree_init(compare_tpin);
  return tree;
}

// ---------------------------------------------------------------- drive resistance

double SAtime_drv_res(YGPIN *from, YGPIN *driver, int transition) {
  // A negative arc value counts as not given. If one of the two is given it serves for both edges;
  // if neither is, the ports decide.
  if (const YDELAY *arc = arc_between(from, driver)) {
    const double rise = arc->risevar, fall = arc->fallvar;
    if (rise >= 0 && fall >= 0)
      return transition == 0 ? rise : transition == 1 ? fall : std::max(rise, fall);
    if (rise >= 0) return rise;
    if (fall >= 0) return fall;
  }
  if (!driver || !driver->mpin || !driver->mpin->ports) return 0;
  double sum = 0;
  int n = 0;
  // Averages over the driver's ports. For transition 2 the larger value is taken per port first:
  // ports with 100/200 and 300/100 give (200 + 300) / 2 = 250.
  for (const YPORT *port = driver->mpin->ports; port; port = port->next, ++n) {
    const double lh = port->res_lh, hl = port->res_hl;
    sum += transition == 0 ? lh : transition == 1 ? hl : std::max(lh, hl);
  }
  return sum / n;
}

// ---------------------------------------------------------------- the path tree

int SAtime_pp_exist() {
  if (!S.paths) return 0;
  YTREEBOX *cursor = nullptr;
  for (void *d = Yrbtree_enumerateRE(S.paths, &cursor); d; d = Yrbtree_enumerateRE(S.paths, &cursor)) {
    const int k = static_cast<SAPATH *>(d)->kind;
    if (k == SAPATH_WORST || k == SAPATH_PINPAIR || k == SAPATH_PINPAIR9) return 1;
  }
  return 0;
}

void SAtime_false_edge(const char *from_inst, const char *from_pin, const char *to_inst,
                       const char *to_pin) {
  // The edge keeps the caller's string pointers, which must stay valid until SAtime_init_nets
  // frees the record. New edges go to the front of the list.
  auto *edge = YMALLOC(1, SAFALSEEDGE);
  *edge = SAFALSEEDGE{from_inst, from_pin, to_inst, to_pin, SAfalse_edgesG};
  SAfalse_edgesG = edge;
}

YRBTREE *SAtime_path_tree() { return S.paths; }

void SAtime_free_pathinfo(SAPATH *path) {
  if (!path) return;
  free_nodes(path->nodes);
  // Frees the name records but not their strings, and leaves the pins of the elements alone. A
  // path that is still in the tree must not be passed here.
  if (path->flags & SAPATH_BYNAMES) {
    for (SAPPNAMES *p = path->pinpairs, *next; p; p = next) {
      next = p->next;
      YFREE(p);
    }
  }
  YFREE(path);
}

void SAtime_free_marked() {}

void SAtime_init_nets() {
  SAtime_reset_match_groups();
  for (SAFALSEEDGE *e = SAfalse_edgesG, *next; e; e = next) {
    next = e->next;
    YFREE(e);
  }
  SAfalse_edgesG = nullptr;
  // The tree frees its paths through this callback, so pointers obtained earlier from
  // SAtime_end_path or SAtime_copy_path are dead afterwards.
  if (S.paths) Yrbtree_free(S.paths, [](void *p) { SAtime_free_pathinfo(static_cast<SAPATH *>(p)); });
  S.paths = Yrbtree_init(compare_paths);
  SAtime_arrival_minG = -1e200;
  SAtime_required_maxG = 1e200;
}
