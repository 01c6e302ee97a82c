// Routing drawn in a GDS structure as net routing text: the shapes a label
// names, grown through the inferred-port layer pairs, become the rectangles
// of that net; every other shape on an output layer, and the keepouts the
// keepout definitions derive, become obstacles of one pseudo net.
#include <tcl.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gds.h"
#include "gds_extract.h"
#include "rules.h"
#include "sizer.h"
#include "ygeometry.h"
#include "yhash.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yscale.h"
#include "ystructure.h"

// One geometry, a set of nets and a walk switch are carried through two traversals of the
// structure. The first tiles the chosen shapes into the geometry, to which sizer results may be
// added. The second lets each port label claim the shapes near it and grow its net, marking them
// through their client field. What is still unmarked afterwards becomes obstacles, so the marks
// must be cleared before the labels run and the obstacles gathered after them. The nets are then
// written to the Tcl result, while the geometry their items point into is still alive.
extern unsigned bmodeG;
extern YRBTREE *model_treeG;

namespace {

constexpr unsigned kVerbose = 0x20000;
constexpr unsigned char kReferenced = 0x40;  // the design's mark of the models its instances use
// Key of the pseudo net in the net map; the writer compares names with it to choose FEED or
// KEEPOUT instead of RECT.
constexpr const char *kObstacles = "ICWIRES_OR_KEEPOUTS";

gds_layer_entry *entry(int index) { return gds_index2gds(index); }

// The layer an object was filed under, 0 while no net claims it.
int assigned(const YGEOM_OBJ *o) { return static_cast<int>(reinterpret_cast<intptr_t>(o->client)); }
// The mark is a number cast into a pointer field, so it must not be dereferenced or freed.
void assign(YGEOM_OBJ *o, int layer) { o->client = reinterpret_cast<void *>(static_cast<intptr_t>(layer)); }

// The box starts inside out, so an object without rectangles keeps an inverted box that meets no
// ordinary one.
YRECT extent(const YGEOM_OBJ *o) {
  YRECT e{YTILE_MAX, YTILE_MAX, -YTILE_MAX, -YTILE_MAX};
  for (int i = 0; i < o->nrects; ++i) {
    e.x1 = std::min(e.x1, o->rects[i].x1), e.y1 = std::min(e.y1, o->rects[i].y1);
    e.x2 = std::max(e.x2, o->rects[i].x2), e.y2 = std::max(e.y2, o->rects[i].y2);
  }
  return e;
}
// Boxes are closed: one ending at x = 10 meets one beginning at x = 10.
bool meets(const YRECT &a, const YRECT &b) { return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2; }

// One item of a net: a shape of the store, or an obstacle rectangle.
struct Item {
  // Index of a layer-map entry, not a design layer; the writer looks the design layer up from it.
  int layer;
  YGEOM_OBJ *object;  // null for an obstacle
  YRECT rect;
};
using Net = std::vector<Item>;
using NetMap = std::map<std::string, Net>;

struct Collection {
  YGEOMETRY *geometry = nullptr;
  YHASH *cells = nullptr;
  int max_depth = -1, default_off = 0, skip_referenced = 0;
  int walk = 0;  // shapes are tiled while 1
  NetMap nets;
  // Shapes whose partners were already searched for. The set spans all nets, so a shape is
  // expanded once.
  std::set<YGEOM_OBJ *> visited;
};

bool in_cells(const Collection &c, gds_structure *s) { return Yhash_find(c.cells, s) != nullptr; }

// Called on entering and on leaving a structure. A listed cell switches tiling on at entry and off
// at exit, a referenced model does the reverse, and with default_off other structures switch it
// off. In the remaining case the switch is left alone, so a child goes on as its parent was.
void entry_step(void *context, gds_structure *s, gds_element *, int, int entering) {
  auto *c = static_cast<Collection *>(context);
  if (in_cells(*c, s)) {
    c->walk = entering;
  } else if (c->skip_referenced && model_treeG) {
    YMODEL *m = Ystructure_model_find(s->name);
    if (m && (m->align & kReferenced)) c->walk = !entering;
  } else if (c->default_off) {
    c->walk = 0;
  }
}

void element_step(void *context, gds_structure *s, gds_element *e, double *x, double *y, int n, int depth) {
  auto *c = static_cast<Collection *>(context);
  if (!c->walk) return;
  gds_init()->depth_limit = c->max_depth;
  // A negative limit means every depth. Otherwise the limit itself is included: 0 keeps the
  // elements at depth 0.
  if (c->max_depth < 0 || depth <= c->max_depth) gds_tile(c->geometry, s, e, x, y, n, depth);
}

// The enumeration keeps its place between calls (1 starts it, 0 continues), so it is run to its
// end here and callers loop over a copy of the list. A layer outside the geometry gives an empty
// list.
std::vector<YGEOM_OBJ *> objects(YGEOMETRY *g, int layer) {
  std::vector<YGEOM_OBJ *> out;
  if (layer < 1 || layer > g->layers) return out;
  for (YGEOM_OBJ *o = Ygeometry_objects(g, layer, 1); o; o = Ygeometry_objects(g, layer, 0)) out.push_back(o);
  return out;
}

void trace_points(const YGEOM_OBJ *o) {
  for (int i = 1; i <= o->n; ++i) Ymessage_print2(YMSG_PLAIN, nullptr, "%4.2f %4.2f\n", o->x[i], o->y[i]);
}

// Objects of the net's shapes' partner layers grown into the net; 1 when any came.
int connect(Collection &c, Net &net) {
  YRBTREE *t = gdS->inferred_port_definitions;
  if (!t) return 0;
  std::vector<gds_inferred_definition *> definitions;
  for (void *d = Yrbtree_enumerate(t, 1); d; d = Yrbtree_enumerate(t, 0))
    definitions.push_back(static_cast<gds_inferred_definition *>(d));
  // Finds are held back until the loops end, so one call expands just the shapes the net had at
  // its start; the new ones wait for the next call.
  std::vector<std::pair<int, YGEOM_OBJ *>> gathered;
  std::vector<Item> items = net;
  for (const Item &item : items) {
    YGEOM_OBJ *o = item.object;
    if (!o || !c.visited.insert(o).second) continue;
    for (const gds_inferred_definition *d : definitions) {
      // Growth runs from a definition's second layer to its first, not back.
      if (d->second != assigned(o) || d->first > gds_num_layers()) continue;
      gds_layer_entry *first = entry(d->first);
      for (int i = 0; i < o->nrects; ++i)
        for (YGEOM_OBJ *p : objects(c.geometry, d->first)) {
          // A shape that already has a mark is passed over, which keeps it from being gathered
          // twice. The candidate is tested by its whole extent, against the rectangles of the
          // net's shape one at a time.
          if (assigned(p) || !meets(extent(p), o->rects[i])) continue;
          // A positive design layer joins the net, zero is reported as not requested, and a
          // negative one is passed over silently.
          if (first->design_layer > 0) {
            assign(p, d->first);
            gathered.emplace_back(d->first, p);
          } else if (first->design_layer == 0) {
            gds_output_not_requested(first, "find_connected_routing");
          }
        }
    }
  }
  for (auto [layer, p] : gathered) net.push_back({layer, p, {}});
  return !gathered.empty();
}

void label_step(void *context, gds_structure *s, gds_element *e, double *x, double *y, int n, int depth) {
  auto *c = static_cast<Collection *>(context);
  if (e->kind != GDS_TEXT || n < 1) return;
  if ((c->max_depth >= 0 && depth > c->max_depth) || !in_cells(*c, s)) return;
  gds_layer_entry *en = entry(e->entry);
  const char *text = gds_element_string(e);
  if (bmodeG & kVerbose) {
    if (en)
      Ymessage_print2(YMSG_PLAIN, nullptr, "TEXT:%s LAYER:%d:%d (%s)\n", text, en->layer, en->datatype,
                      gds_layer_name(e->entry));
    else
      Ymessage_print2(YMSG_PLAIN, nullptr, "TEXT:%s LAYER:%d (%s)\n", text, e->entry, "undefined");
  }
  if (!gds_is_port_text_layer(e->entry)) return;
  // The net is created before any shape is found, so a label over nothing still yields a NET with
  // no rectangles. Labels of equal text share one net.
  Net &net = c->nets[text ? text : ""];
  double xmin = YTILE_MAX, xmax = -YTILE_MAX, ymin = YTILE_MAX, ymax = -YTILE_MAX;
  for (int i = 1; i <= n; ++i) {
    xmin = std::min(xmin, std::trunc(x[i])), xmax = std::max(xmax, std::trunc(x[i]));
    ymin = std::min(ymin, std::trunc(y[i])), ymax = std::max(ymax, std::trunc(y[i]));
  }
  // The truncated points are widened by 1 on each side, or by 2 along an axis where they coincide.
  // A single point at (10.7, 5) gives x 8 to 12 and y 3 to 7; points at x 10 and 20 give 9 to 21.
  YRECT window{xmin == xmax ? xmax - 2 : xmin - 1, ymin == ymax ? ymax - 2 : ymin - 1,
               xmin == xmax ? xmax + 2 : xmax + 1, ymin == ymax ? ymax + 2 : ymax + 1};
  for (int i = 1; i <= c->geometry->layers && i <= gds_num_layers(); ++i) {
    if (!gds_port_pair(e->entry, i)) continue;
    for (YGEOM_OBJ *o : objects(c->geometry, i)) {
      if (!meets(extent(o), window)) continue;
      // No mark is checked here, so a shape under two labels of the same text is listed twice; the
      // writer drops the repeated lines.
      net.push_back({i, o, {}});
      assign(o, i);
      if (bmodeG & kVerbose) {
        gds_layer_entry *le = entry(i);
        Ymessage_print2(YMSG_PLAIN, nullptr, "found prerouting named:%s with %d points on layer:%d:%d (%s)\n", text,
                        o->n, le->layer, le->datatype, gds_layer_name(i));
        trace_points(o);
      }
    }
  }
  // Each successful pass marks at least one unmarked shape, so the loop ends when no partner is
  // left.
  while (connect(*c, net)) {
  }
}

void obstacles(Collection &c) {
  for (int i = 1; i <= c.geometry->layers && i <= gds_num_layers(); ++i) {
    gds_layer_entry *e = entry(i);
    if (!e->output || e->substituted) continue;
    YGEOMETRY *scratch = nullptr;
    // The scratch geometry is made on first use, so a layer with neither loose shapes nor keepouts
    // needs none.
    auto store = [&]() {
      if (!scratch) scratch = Ygeometry_start(nullptr, 1, 0);
      return scratch;
    };
    for (YGEOM_OBJ *o : objects(c.geometry, i)) {
      // Marked shapes belong to a net and must not block it as obstacles, which is why this runs
      // after the label walk.
      if (assigned(o)) continue;
      if (e->design_layer > 0) {
        if (!_Yreadpar_id2layer(e->design_layer, 0)) {
          Ymessage_print2(YMSG_ERROR, "find_keepouts", "Can't find layer:%d\n", e->design_layer);
          continue;
        }
        for (int k = 0; k < o->nrects; ++k) {
          Ygeometry_layer(store(), 1);
          Ygeometry_new_obj(store(), YGEOM_RECT);
          Ygeometry_rect(store(), o->rects[k].x1, o->rects[k].y1, o->rects[k].x2, o->rects[k].y2);
        }
      } else if (e->design_layer == 0 && !e->boundary_role && !e->shared_boundary_role) {
        gds_output_not_requested(e, "find_keepouts");
      }
    }
    if (YRBTREE *t = gdS->keepout_definitions)
      for (void *d = Yrbtree_enumerate(t, 1); d; d = Yrbtree_enumerate(t, 0)) {
        auto *k = static_cast<gds_keepout_definition *>(d);
        if (k->on == i) gds_keepout_shapes(c.geometry, k, store());
      }
    if (scratch && e->design_layer > 0) {
      for (YGEOM_OBJ *o : objects(scratch, 1))
        for (int k = 0; k < o->nrects; ++k) {
          const YRECT &r = o->rects[k];
          // The rectangle is copied into the item because the scratch geometry is freed at the end
          // of this pass.
          c.nets[kObstacles].push_back({i, nullptr, r});
          if (bmodeG & kVerbose) {
            Ymessage_print2(YMSG_PLAIN, nullptr, "found obstacle with %d points on layer:%d:%d (%s)\n", 4, e->layer,
                            e->datatype, gds_layer_name(i));
            char bx[64], by[64];
            for (auto [px, py] : {std::pair{r.x1, r.y1}, {r.x1, r.y2}, {r.x2, r.y2}, {r.x2, r.y1}})
              Ymessage_print2(YMSG_PLAIN, nullptr, "%4.2f %4.2f (%s %s)\n", px, py, Yscale_out_string(bx, px, 0),
                              Yscale_out_string(by, py, 0));
          }
        }
    }
    if (scratch) Ygeometry_free(scratch);
  }
}

}  // namespace

void gds_extract_prerouting(Tcl_Interp *interp, gds_structure *structure, YHASH *cells, int max_depth,
                            int default_off, int wire, int skip_referenced) {
  gds_library *lib = gds_init();
  if (bmodeG & kVerbose) Ymessage_print2(YMSG_PLAIN, nullptr, "Analyzing %s...\n", structure->name);
  Collection c;
  // Each collection starts with the walk switch off: two calls in a row
  // answer the same.
  c.walk = 0;
  c.max_depth = max_depth;
  c.default_off = default_off;
  c.skip_referenced = skip_referenced;
  c.geometry = Ygeometry_start(nullptr, std::max(gds_num_layers(), 1), 1);
  c.cells = cells;
  // Without a cell list the structure itself is the one listed cell. The table made here is freed
  // at the end, while a caller's table is left to the caller.
  if (!cells) {
    c.cells = Yhash_init_pointer(1);
    Yhash_insert(c.cells, structure, structure);
  }
  bool rules = lib->rule_layers_defined && sizer_stateG;
  if (rules) {
    lib->depth_limit = 0;
    sizer_load_gds(structure->name, 0, 0);
    sizer_evaluate();
  }
  // Set again because the sizer load above changed the limit to 0.
  lib->depth_limit = max_depth;
  gds_traverse_struct_enter(structure, &c, element_step, entry_step, nullptr, 0);
  if (rules) sizer_output(c.geometry, 0);
  // Zero has to mean unclaimed before the labels are read. The sizer output comes first so that
  // its shapes are cleared too.
  for (int l = 1; l <= c.geometry->layers; ++l)
    for (YGEOM_OBJ *o : objects(c.geometry, l)) assign(o, 0);
  gds_traverse_struct(structure, &c, label_step, nullptr, 0);
  obstacles(c);

  bool first = true;
  for (auto &[name, net] : c.nets) {
    Tcl_DString quoted;  // the name as a list element
    Tcl_DStringInit(&quoted);
    Tcl_DStringAppendElement(&quoted, name.c_str());
    Tcl_AppendResult(interp, first ? "{NET " : " {NET ", Tcl_DStringValue(&quoted), " ROUTING", nullptr);
    Tcl_DStringFree(&quoted);
    first = false;
    const char *kind = name == kObstacles ? (wire ? "FEED" : "KEEPOUT") : "RECT";
    std::set<std::string> written;
    for (const Item &item : net) {
      gds_layer_entry *e = entry(item.layer);
      if (!e || e->design_layer <= 0) continue;
      const char *layer = _Yreadpar_id2layer(e->design_layer, 0);
      if (!layer) continue;
      // Only keepouts on layers whose type has this bit grow, by the layer's spacing to itself.
      // With a spacing of 3, a side from 10 to 20 becomes 7 to 23.
      double bloat = 0;
      if (!strcmp(kind, "KEEPOUT") && (Yreadpar_id2type(e->design_layer) & 0x40)) {
        double spacing = _Yreadpar_spacing(layer, layer, 0);
        bloat = spacing > 0 ? spacing : 0;
      }
      std::vector<YRECT> rects;
      if (item.object)
        for (int k = 0; k < item.object->nrects; ++k) rects.push_back(item.object->rects[k]);
      else
        rects.push_back(item.rect);
      for (YRECT r : rects) {
        if (bloat > 0) r = {r.x1 - bloat, r.y1 - bloat, r.x2 + bloat, r.y2 + bloat};
        char a[64], b[64], cc[64], d[64];
        std::string line = std::string(kind) + " " + layer + " " + Yscale_out_string(a, r.x1, 0) + " " +
                           Yscale_out_string(b, r.y1, 0) + " " + Yscale_out_string(cc, r.x2, 0) + " " +
                           Yscale_out_string(d, r.y2, 0);
        // Repeats are judged by the finished text, after bloating and scaling, and separately for
        // each net.
        if (!written.insert(line).second) continue;
        Tcl_AppendElement(interp, line.c_str());
      }
    }
    Tcl_AppendResult(interp, "}", nullptr);
  }
  if (!cells) Yhash_free(c.cells);
  if (rules) sizer_empty();
  // Must follow the writing loop, since items hold pointers to this geometry's objects.
  Ygeometry_free(c.geometry);
}
