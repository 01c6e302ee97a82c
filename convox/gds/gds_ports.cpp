// Pins of an extracted model from the labels of its structure: a label on
// a port text layer names the merged shape area under it.  Label mode makes
// one port per labelled area and grows ports through the inferred-port
// layers afterwards; connected mode makes one port per group of areas that
// touching shapes and inferred-port layers join to a name's labels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gds.h"
#include "gds_extract.h"
#include "rules.h"
#include "ygeometry.h"
#include "yhash.h"
#include "yquad.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yscale.h"
#include "ystructure.h"
#include "ytechno.h"

// Turns text labels into pins and ports by finding the merged areas under each label's window and
// passing their shapes to the Ystructure_port calls, which build up a current pin and port. Label
// mode runs in order: gds_label_ports fills labelS, gds_inferred_ports reads and extends it, and
// gds_free_inferred_trees empties it. Connected mode needs no such state: it sorts labels by name,
// collects each name's areas in a Groups and writes the pin when the name changes. Both modes mark
// the areas they use through the client word.
extern unsigned bmodeG, umodeG;

namespace {

constexpr unsigned kVerbose = 0x20000, kNoSubstitution = 0x800000;
constexpr int kMaxOutlinePoints = 20;
// Its address is what gets stored; the tests here only ask whether client is non-null, so the
// value of the variable is irrelevant.
char kUsed;  // the used mark of an area (its client word)

gds_layer_entry *entry(int index) { return gds_index2gds(index); }

bool meets(const YRECT &a, const YRECT &b) { return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2; }

std::vector<gds_inferred_definition *> inferred_definitions() {
  std::vector<gds_inferred_definition *> out;
  YRBTREE *t = gdS ? gdS->inferred_port_definitions : nullptr;
  if (!t) return out;
  for (void *d = Yrbtree_enumerate(t, 1); d; d = Yrbtree_enumerate(t, 0))
    out.push_back(static_cast<gds_inferred_definition *>(d));
  return out;
}

// The range test comes first, so a layer beyond the geometry's count is not passed on.
bool holds_objects(YGEOMETRY *g, int layer) { return layer <= g->layers && Ygeometry_objects(g, layer, 1); }

YMPIN *find_pin(YMODEL *version, const char *name) {
  for (YMPIN *p = version->pins; p; p = p->next)
    if (p->name && !strcmp(p->name, name)) return p;
  return nullptr;
}

YMPIN *last_pin(YMODEL *version) {
  YMPIN *last = nullptr;
  for (YMPIN *p = version->pins; p; p = p->next) last = p;
  return last;
}

// A missing or empty label names the pin "_ICDUMMY", with an error.
YMPIN *gds_pin_name(YMODEL *version, const char *name, int flag) {
  const char *model = version && version->name ? version->name : "unknown";
  if (!name) {
    Ymessage_print2(YMSG_ERROR, "gds_pin_name", "Pin name in model:%s is null\n", model);
    name = "_ICDUMMY";
  } else if (!*name) {
    Ymessage_print2(YMSG_ERROR, "gds_pin_name", "Pin name in model:%s is zero length\n", model);
    name = "_ICDUMMY";
  }
  return Ystructure_pin_name(name, flag);
}

// The pin of a label made current: an existing one at its last port, else a
// new one after the model's last pin, typed from the pin-type table.
YMPIN *current_pin(YMODEL *version, const char *label, int *ports) {
  // Looks up the same substitute name that gds_pin_name would give, so unnamed labels share one
  // pin instead of making a new one each time.
  YMPIN *pin = find_pin(version, label && *label ? label : "_ICDUMMY");
  *ports = 0;
  if (pin) {
    Ystructure_port_setup(pin, nullptr, 1);
    for (YPORT *p = pin->ports; p; p = p->next) ++*ports;
    return pin;
  }
  // Setting up at the model's last pin first makes the new pin follow it in the list.
  Ystructure_port_setup(last_pin(version), nullptr, 0);
  pin = gds_pin_name(version, label, 0);
  int type = pin_label_type(label ? label : "");
  Ystructure_pin_type(type == YPIN_GROUND ? "G" : type == YPIN_POWER ? "P" : "U");
  return pin;
}

// The area's shape added to the current port (or secondary geometry):
// rectangles for a large outline or one with holes, else its outline.
void add_area_shape(YGEOM_OBJ *o, bool first_rect) {
  // An outline of 20 points is still added point by point, one of 21 as rectangles. A shape that
  // is not a plain outline goes to rectangles whatever its size.
  if (o->n > kMaxOutlinePoints || !gds_area_is_outline(o)) {
    for (int i = 0; i < o->nrects; ++i) {
      // The flag is true just for the first rectangle of a port's first shape; later rectangles
      // and secondary shapes pass false.
      Ystructure_port_rect(first_rect && i == 0);
      Ystructure_port_add_rect(o->rects[i].x1, o->rects[i].y1);
      Ystructure_port_add_rect(o->rects[i].x2, o->rects[i].y2);
    }
    Ystructure_port_rect_end();
    return;
  }
  for (int i = 1; i <= o->n; ++i) Ystructure_port_add(o->x[i], o->y[i]);
}

}  // namespace

// The search window of a label: its points' box widened by 1, or by 2 in a
// direction where it has no extent; truncated to integers in label mode.
YRECT gds_label_window(const gds_element *e, bool truncate) {
  YRECT w{};
  gds_points p(e);
  for (int i = 1; i <= e->count; ++i) {
    // Truncation is toward zero, so 10.7 becomes 10 and -10.7 becomes -10. It happens before the
    // extent is measured, so points less than a unit apart can collapse to no extent and get the
    // wider margin.
    double x = truncate ? std::trunc(p.x[i]) : p.x[i], y = truncate ? std::trunc(p.y[i]) : p.y[i];
    if (i == 1) w = {x, y, x, y};
    w = {std::min(w.x1, x), std::min(w.y1, y), std::max(w.x2, x), std::max(w.y2, y)};
  }
  // A one-point label at (100, 200) searches (98, 198) to (102, 202). Points spanning (100, 200)
  // to (110, 200) have no height, so they search (99, 198) to (111, 202).
  double gx = w.x1 == w.x2 ? 2 : 1, gy = w.y1 == w.y2 ? 2 : 1;
  return {w.x1 - gx, w.y1 - gy, w.x2 + gx, w.y2 + gy};
}

void gds_trace_label(const gds_element *e) {
  if (!(bmodeG & kVerbose)) return;
  gds_layer_entry *en = entry(e->entry);
  if (en)
    Ymessage_print2(YMSG_PLAIN, nullptr, "TEXT:%s LAYER:%d:%d (%s)\n", gds_element_string(e), en->layer, en->datatype,
                    gds_layer_name(e->entry));
  else
    Ymessage_print2(YMSG_PLAIN, nullptr, "TEXT:%s LAYER:%d (%s)\n", gds_element_string(e), e->entry, "undefined");
}

namespace {

void verbose_found(const char *label, YGEOM_OBJ *o, int layer, bool with_texts) {
  if (!(bmodeG & kVerbose)) return;
  gds_layer_entry *en = entry(layer);
  Ymessage_print2(YMSG_PLAIN, nullptr, "found port named:%s with %d points on layer:%d:%d (%s)\n", label, o->n,
                  en->layer, en->datatype, gds_layer_name(layer));
  char bx[64], by[64];
  for (int i = 1; i <= o->n; ++i) {
    if (with_texts)
      Ymessage_print2(YMSG_PLAIN, nullptr, "%4.2f %4.2f (%s %s)\n", o->x[i], o->y[i],
                      Yscale_out_string(bx, o->x[i], 0), Yscale_out_string(by, o->y[i], 0));
    else
      Ymessage_print2(YMSG_PLAIN, nullptr, "%4.2f %4.2f\n", o->x[i], o->y[i]);
  }
}

// ---- label mode state: the rectangles of the ports made so far, per layer
struct PortRect {
  YRECT rect;
  YPORT *port;
};
struct LabelState {
  YMODEL *version = nullptr;
  std::vector<std::vector<PortRect>> trees;  // by store layer; empty without inferred definitions
} labelS;

// Does nothing unless gds_label_ports sized the table, which it does only when inferred
// definitions exist. A port with several rectangles is filed once per rectangle, so readers must
// drop duplicate ports.
void file_port_rects(int layer, YGEOM_OBJ *o, YPORT *port) {
  if (labelS.trees.empty()) return;
  if (layer >= static_cast<int>(labelS.trees.size())) labelS.trees.resize(layer + 1);
  for (int i = 0; i < o->nrects; ++i) labelS.trees[layer].push_back({o->rects[i], port});
}

void port_from_area(const char *label, int layer, YGEOM_OBJ *o) {
  int ports = 0;
  current_pin(labelS.version, label, &ports);
  char name[1100];
  // The suffix continues from the ports the pin already has: a third area labelled A becomes A_3.
  snprintf(name, sizeof name, "%s_%d", label && *label ? label : "_ICDUMMY", ports + 1);
  YPORT *port = Ystructure_port_name(name);
  Ystructure_port_init(YPORTKIND_PORT);
  add_area_shape(o, true);
  Ystructure_port_layer(entry(layer)->design_layer);
  Ystructure_port_end();
  entry(layer)->has_ports = 1;
  if (port) file_port_rects(layer, o, port);
  // Marks the area as taken, so neither a later label nor the inferred pass makes another port
  // from it.
  o->client = &kUsed;
}

}  // namespace

void gds_label_ports(gds_structure *structure, YGEOMETRY *geometry, YMODEL *version) {
  labelS.version = version;
  labelS.trees.clear();
  // Layers count from 1, hence the extra slot. An empty table also tells gds_inferred_ports that
  // there is nothing to do.
  if (!inferred_definitions().empty()) labelS.trees.resize(geometry->layers + 1);
  if (!labelS.version) return;
  for (gds_element *e = structure->first; e; e = e->next) {
    if (e->kind != GDS_TEXT || e->count < 1) continue;
    gds_trace_label(e);
    if (!gds_is_port_text_layer(e->entry)) continue;
    YRECT window = gds_label_window(e, true);
    const char *label = gds_element_string(e);
    // The layer index must be valid both in the geometry and in the layer table, so the smaller
    // count ends the loop.
    for (int q = 1; q <= geometry->layers && q <= gds_num_layers(); ++q) {
      if (!gds_port_pair(e->entry, q) || !holds_objects(geometry, q)) continue;
      for (YGEOM_OBJ *o : gds_store_areas_in(geometry, q, window)) {
        if (o->client) continue;  // another label's port
        verbose_found(label, o, q, false);
        port_from_area(label, q, o);
      }
    }
  }
}

// Attaches unused areas on a definition's first layer to ports that already have rectangles on its
// second layer. Returns 1 when at least one area was attached. The attached rectangles are filed
// too, so a later definition, or another call, can grow from them; a chain whose definitions come
// in the wrong order needs more than one call.
int gds_inferred_ports(YGEOMETRY *geometry) {
  constexpr const char *kRoutine = "find_inferred_ports";
  std::vector<gds_inferred_definition *> definitions = inferred_definitions();
  if (definitions.empty() || labelS.trees.empty() || !labelS.version) return 0;
  // Ports carry no link used here to their pin, so the reverse map is built once; no ports are
  // created below, and it stays complete throughout the loop.
  std::map<YPORT *, YMPIN *> pin_of;
  for (YMPIN *pin = labelS.version->pins; pin; pin = pin->next)
    for (YPORT *p = pin->ports; p; p = p->next) pin_of[p] = pin;
  int progress = 0;
  for (const gds_inferred_definition *d : definitions) {
    if (d->first > gds_num_layers() || d->first > geometry->layers) continue;
    gds_layer_entry *first = entry(d->first);
    for (YGEOM_OBJ *o : gds_store_areas(geometry, d->first)) {
      if (o->client) continue;
      // The test sits inside the area loop, so the message appears only if the layer has an unused
      // area. A negative design layer ends the definition silently.
      if (first->design_layer == 0) {
        gds_output_not_requested(first, kRoutine);
        break;
      }
      if (first->design_layer < 0) break;
      // Collected in full before anything is attached, because file_port_rects can grow the very
      // vectors being read here.
      std::vector<YPORT *> met;
      if (d->second < static_cast<int>(labelS.trees.size()))
        for (int i = 0; i < o->nrects; ++i)
          for (const PortRect &pr : labelS.trees[d->second])
            if (meets(o->rects[i], pr.rect) && std::find(met.begin(), met.end(), pr.port) == met.end())
              met.push_back(pr.port);
      // The first port with a known pin takes the area and ends the loop, so an area touching two
      // ports joins only one. A port without a pin is reported and the next is tried.
      for (YPORT *port : met) {
        auto known = pin_of.find(port);
        if (known == pin_of.end()) {
          Ymessage_print2(YMSG_ERROR, kRoutine, "Could not find matching pin.\n");
          continue;
        }
        Ystructure_port_setup(known->second, port, 0);
        // A port that already has a layer keeps its shape and gains this one as secondary
        // geometry. With layer 0 its points are dropped and this shape becomes the main one.
        bool secondary = port->layer != 0;
        if (secondary) Ystructure_port_secondary();
        else port->numpts = 0;
        add_area_shape(o, !secondary);
        Ystructure_port_layer(first->design_layer);
        Ystructure_port_end();
        if (bmodeG & kVerbose) {
          Ymessage_print2(YMSG_PLAIN, nullptr, "found%sinferred port named:%s with %d points on layer:%d:%d (%s)\n",
                          secondary ? " " : " and replaced ", known->second->name, o->n, first->layer,
                          first->datatype, gds_layer_name(d->first));
          for (int i = 1; i <= o->n; ++i) Ymessage_print2(YMSG_PLAIN, nullptr, "%4.2f %4.2f\n", o->x[i], o->y[i]);
        }
        file_port_rects(d->first, o, port);
        progress = 1;
        break;
      }
      // The mark is set even when no pin was found, so the area and its error do not come back in
      // a later call.
      if (!met.empty()) o->client = &kUsed;
    }
  }
  return progress;
}

void gds_free_inferred_trees() {
  // Afterwards gds_inferred_ports returns 0 until gds_label_ports has filled the table again.
  labelS.trees.clear();
  labelS.trees.shrink_to_fit();
}

// ---------------------------------------------------------------- connected mode

namespace {

// Areas joined into groups: a union-find over the areas met for one name,
// in the order they were first met.
struct Groups {
  std::vector<YGEOM_OBJ *> areas;
  std::map<YGEOM_OBJ *, int> index;
  std::vector<int> parent;
  int insert(YGEOM_OBJ *o, bool *fresh) {
    auto [it, added] = index.emplace(o, static_cast<int>(areas.size()));
    if (added) {
      areas.push_back(o);
      parent.push_back(it->second);
    }
    *fresh = added;
    return it->second;
  }
  // Halves the path while walking it, so repeated lookups stay short; the result is the set's
  // root.
  int find(int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void unite(int a, int b) {
    a = find(a), b = find(b);
    // The lower index becomes the root, so a group is represented by its first-met area: uniting 4
    // and 2 makes 2 the parent of 4. make_pins relies on this for a stable port order.
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

// Adds everything reachable from one area to its group. An area is queued only when new to the
// Groups, so cycles of touching shapes end; areas already known are still united.
void grow_group(Groups &g, int start, YGEOMETRY *geometry, const std::vector<gds_inferred_definition *> &definitions) {
  constexpr const char *kRoutine = "find_connected_routing";
  std::vector<int> queue{start};
  auto meet = [&](int from, int layer) {
    // The pointer is copied out because insert() below may reallocate the areas vector.
    YGEOM_OBJ *o = g.areas[from];
    for (int i = 0; i < o->nrects; ++i) {
      YRECT r = o->rects[i];
      // On the same layer a gap of one unit still connects: a rectangle ending at x = 10 joins one
      // starting at 11. Between layers the rectangles must overlap or share an edge.
      if (layer == o->layer) r = {r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1};
      for (YGEOM_OBJ *other : gds_store_areas_in(geometry, layer, r)) {
        bool touches = false;
        // An area counts only if one of its own rectangles meets the window, so an L-shaped area
        // is not joined through its empty corner.
        for (int k = 0; k < other->nrects && !touches; ++k) touches = meets(r, other->rects[k]);
        if (!touches || other == o) continue;
        bool fresh = false;
        int j = g.insert(other, &fresh);
        other->client = &kUsed;
        g.unite(from, j);
        if (fresh) queue.push_back(j);
      }
    }
  };
  while (!queue.empty()) {
    int at = queue.back();
    queue.pop_back();
    int layer = g.areas[at]->layer;
    meet(at, layer);
    for (const gds_inferred_definition *d : definitions) {
      // Growth runs from a definition's second layer to its first, not back; the return direction
      // needs a definition of its own.
      if (d->second != layer || d->first > geometry->layers || d->first > gds_num_layers()) continue;
      gds_layer_entry *first = entry(d->first);
      if (first->design_layer == 0) gds_output_not_requested(first, kRoutine);
      if (first->design_layer > 0) meet(at, d->first);
    }
  }
}

// Gives the design layer of the layer that this one replaced, unless the no-substitution bit is
// set, the layer replaces nothing, or the replaced layer has no entry.
int port_layer_of(int layer) {
  gds_layer_entry *e = entry(layer);
  int replaced = gds_replaced_of(layer);
  if (!(umodeG & kNoSubstitution) && replaced != layer && entry(replaced)) return entry(replaced)->design_layer;
  return e->design_layer;
}

struct Tagged {
  YRECT box;
  int design_layer;
};

// The wire-tagged shapes within one step of a group's areas whose element
// is also tagged square-flush, each once, in the order met.
std::vector<Tagged> square_flush_wires(Groups &g, const std::vector<int> &members) {
  std::vector<Tagged> out;
  std::set<YQUADITEM *> seen;
  // Falls back to one unit when the technology is absent or gives no positive step.
  double step = techG && techG->probe_step > 0 ? techG->probe_step : 1.0;
  for (int i : members) {
    YGEOM_OBJ *o = g.areas[i];
    YQUAD *tree = gds_wire_tagged_tree(o->layer);
    if (!tree) continue;
    for (int k = 0; k < o->nrects; ++k) {
      YRECT r = o->rects[k];
      YRECT window{r.x1 - step, r.y1 - step, r.x2 + step, r.y2 + step};
      for (YQUADITEM *item = Yquad_enumerate(tree, &window, nullptr); item; item = Yquad_enumerate(tree, &window, item)) {
        auto *e = static_cast<gds_element *>(item->data);
        // The set of seen items drops repeats when a wire lies near several rectangles or areas of
        // the group. It is local to the call, so a wire beside two groups is returned for both.
        if (!gds_element_carries(e, GDS_PROP_SQUARE_FLUSH) || !seen.insert(item).second) continue;
        out.push_back({item->box, entry(o->layer)->design_layer});
      }
    }
  }
  return out;
}

void make_pins(YMODEL *version, const std::string &label, Groups &g) {
  // A name whose labels met no area makes no pin at all.
  if (g.areas.empty()) return;
  int ports = 0;
  current_pin(version, label.c_str(), &ports);
  std::vector<std::vector<int>> groups;
  std::map<int, int> group_of_root;
  // Areas are visited in the order they were met, so groups, and the areas within each, are
  // numbered in that order too.
  for (int i = 0; i < static_cast<int>(g.areas.size()); ++i) {
    auto [it, added] = group_of_root.emplace(g.find(i), static_cast<int>(groups.size()));
    if (added) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  // Ports and insulators share one counter. With two groups, the first beside one square-flush
  // wire, label A gives A_1, A_i2 and A_3.
  int counter = 0;
  for (const std::vector<int> &members : groups) {
    char name[1100];
    snprintf(name, sizeof name, "%s_%d", label.empty() ? "_ICDUMMY" : label.c_str(), ++counter);
    for (size_t k = 0; k < members.size(); ++k) {
      YGEOM_OBJ *o = g.areas[members[k]];
      entry(o->layer)->has_ports = 1;
      // The group's first area opens the port; the others are added to the same port as secondary
      // shapes, each with its own layer.
      if (k == 0) {
        Ystructure_port_name(name);
        Ystructure_port_init(YPORTKIND_PORT);
      } else {
        Ystructure_port_secondary();
      }
      add_area_shape(o, k == 0);
      Ystructure_port_layer(port_layer_of(o->layer));
      Ystructure_port_end();
    }
    // Square-flush wires touching the group insulate its port: each becomes
    // a port of its own, flagged as an insulator.
    for (const Tagged &t : square_flush_wires(g, members)) {
      snprintf(name, sizeof name, "%s_i%d", label.empty() ? "_ICDUMMY" : label.c_str(), ++counter);
      Ystructure_port_name(name);
      Ystructure_port_init(YPORTKIND_PORT);
      Ystructure_port_add(t.box.x1, t.box.y1);
      Ystructure_port_add(t.box.x2, t.box.y1);
      Ystructure_port_add(t.box.x2, t.box.y2);
      Ystructure_port_add(t.box.x1, t.box.y2);
      Ystructure_port_layer(t.design_layer);
      Ystructure_port_insulator(1);
      Ystructure_port_end();
    }
  }
}

}  // namespace

void gds_connected_ports(gds_structure *structure, YGEOMETRY *geometry, YMODEL *version) {
  if (!version) return;
  YHASH *ignored = gdS->pin_ignore;
  std::vector<gds_element *> labels;
  for (gds_element *e = structure->first; e; e = e->next) {
    if (e->kind != GDS_TEXT || e->count < 1) continue;
    const char *s = gds_element_string(e);
    // Ignored names are dropped before tracing and sorting, so they produce neither output nor a
    // pin.
    if (ignored && s && Yhash_find(ignored, s)) continue;
    gds_trace_label(e);
    if (gds_is_port_text_layer(e->entry)) labels.push_back(e);
  }
  // Sorting brings equal names together, which the single pass below depends on; the stable sort
  // keeps their order in the structure. A null string sorts, and is later treated, as an empty
  // one.
  std::stable_sort(labels.begin(), labels.end(), [](gds_element *a, gds_element *b) {
    const char *x = gds_element_string(a), *y = gds_element_string(b);
    return strcmp(x ? x : "", y ? y : "") < 0;
  });
  std::vector<gds_inferred_definition *> definitions = inferred_definitions();
  Groups groups;
  std::string current;
  bool started = false;
  int previous = -1;  // every area of a name's labels joins one group
  for (gds_element *e : labels) {
    const char *s = gds_element_string(e);
    std::string label = s ? s : "";
    // A change of name closes the previous pin. Groups and previous are reset together, since
    // previous is an index into the old groups.
    if (started && label != current) {
      make_pins(version, current, groups);
      groups = Groups{};
      previous = -1;
    }
    current = label;
    started = true;
    YRECT window = gds_label_window(e, false);
    for (int q = 1; q <= geometry->layers && q <= gds_num_layers(); ++q) {
      if (entry(q)->substituted || !gds_port_pair(e->entry, q) || !holds_objects(geometry, q)) continue;
      for (YGEOM_OBJ *o : gds_store_areas_in(geometry, q, window)) {
        verbose_found(label.c_str(), o, q, true);
        // Unlike in label mode the mark is not tested here, so an area lying under two different
        // names is given to both pins.
        o->client = &kUsed;
        bool fresh = false;
        int i = groups.insert(o, &fresh);
        // Chaining each area to the one before joins all labelled areas of a name, even when they
        // don't touch, so they end up in one port.
        if (previous >= 0) groups.unite(previous, i);
        previous = i;
        // An area that is not new was already grown by an earlier flood. Without definitions
        // nothing is grown, not even through touching shapes on the same layer.
        if (fresh && !definitions.empty()) grow_group(groups, i, geometry, definitions);
      }
    }
  }
  // The loop writes a pin only when the name changes, so the last name is still pending here.
  if (started) make_pins(version, current, groups);
}
