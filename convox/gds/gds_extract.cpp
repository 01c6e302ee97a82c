// Conversion of GDS structures into design models: the end of a library
// read with conversion, and for each structure its model with boundary,
// shared boundary, pins and keepouts, all read from the merged areas of the
// structure's flattened shapes in a geometry store of one layer per layer-map
// entry.
#include <tcl.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gds.h"
#include "gds_extract.h"
#include "rules.h"
#include "sizer.h"
#include "ygeometry.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yquad.h"
#include "yrbtree.h"
#include "yscale.h"
#include "ystructure.h"

// Turns flattened layout shapes into design models: each structure is tiled into one geometry
// store, and the boundary, ports and keepouts are then read from that store's merged areas and
// handed to the structure builder. The steps share the store and one Extraction record, and each
// step changes what the next one sees. Simplifying keepouts erase shapes before ports are sought,
// ports mark the areas they claim through the client pointer, and the final keepout pass takes
// what is still unmarked. Keepouts may push a computed boundary outwards, in which case it is
// written a second time. The library end chooses which structures go through this and in what
// order.
extern unsigned bmodeG, umodeG;
extern char *cktNameG;
extern YSTRUCTURE_FUNCS *init_functionG;
extern YHASH *dummy_cellsG;
extern Tcl_Interp *interpreterG;

namespace {

// The four bits on this line are tested in bmodeG, those on the next two in umodeG. The words must
// not be mixed: 0x800000 is kTopLevel in bmodeG but kNoSubstitution in umodeG.
constexpr unsigned kTopLevel = 0x800000, kCell = 0x1000000, kVerbose = 0x20000, kConnectedPins = 0x40000000;
constexpr unsigned kQuietBoundary = 0x200, kHierarchicalBoundary = 0x2000, kIncludeOrigin = 0x4000;
constexpr unsigned kBloatedMode = 0x20, kWireMode = 0x40, kNoSubstitution = 0x800000;
constexpr double kEmpty = 8796093022208.0;  // 2^43
// Serves both as the least number of layers in a role store and as the exclusive end of the search
// in first_area, which therefore looks at layers 1 to 255 at most.
constexpr int kBoundaryLayers = 256;

int bloat_errorsS = 0;  // "first 19 then quiet" over the whole process

// Shapes of elements tagged as unequivalent wires, per layer-map entry, for
// the insulator ports of the connected port extraction: filed by the
// extraction store's callback while gds_tile makes the element's objects.
std::vector<YQUAD *> wire_taggedS;
gds_element *tagged_elementS = nullptr;  // the element gds_tile is making, when tagged

void file_wire_tagged(YGEOM_OBJ *o, double xmin, double ymin, double xmax, double ymax) {
  // Outside tile_tagged the pointer is null, so an object made by any other step, such as the
  // sizer output, is not filed. Layers count from 1, which is why the vector gets one slot more
  // than there are layers.
  if (!tagged_elementS || o->layer < 1) return;
  if (wire_taggedS.empty()) wire_taggedS.assign(gds_num_layers() + 1, nullptr);
  if (o->layer >= static_cast<int>(wire_taggedS.size())) wire_taggedS.resize(o->layer + 1, nullptr);
  YQUAD *&tree = wire_taggedS[o->layer];
  if (!tree) tree = Yquad_init(4096, 17592186044416.0);  // 2^44
  // Only the bounding box is filed, with the element as its payload, so a hit in the tree says
  // that the boxes meet and not that the shapes do.
  YRECT extent{xmin, ymin, xmax, ymax};
  Yquad_add(tree, &extent, tagged_elementS);
}

void tile_tagged(void *store, gds_structure *s, gds_element *e, double *x, double *y, int n, int depth) {
  // The store's callback receives no element, so the element is passed through this variable. It
  // has to be reset after the tiling, or later objects would be filed under the wrong element.
  tagged_elementS = gds_element_carries(e, GDS_PROP_UNEQUIV_WIRE) ? e : nullptr;
  gds_tile(store, s, e, x, y, n, depth);
  tagged_elementS = nullptr;
}

void free_wire_tagged() {
  for (YQUAD *tree : wire_taggedS)
    if (tree) Yquad_free(tree, nullptr);
  wire_taggedS.clear();
}

gds_layer_entry *entry(int index) { return gds_index2gds(index); }

// A box that grows by points; empty while xmin > xmax.
struct Box {
  // The inverted start values let the first add set all four sides: adding (3, 5) to a fresh box
  // gives 3..3 by 5..5. A box of a single point already counts as not empty.
  double xmin = kEmpty, ymin = kEmpty, xmax = -kEmpty, ymax = -kEmpty;
  void add(double x, double y) {
    xmin = std::min(xmin, x);
    ymin = std::min(ymin, y);
    xmax = std::max(xmax, x);
    ymax = std::max(ymax, y);
  }
  bool empty() const { return xmin > xmax; }
};

void verbose_points(const YGEOM_OBJ *o) {
  for (int i = 1; i <= o->n; ++i) Ymessage_print2(YMSG_PLAIN, nullptr, "%4.2f %4.2f\n", o->x[i], o->y[i]);
}

// The first merged area of the store's layers that pass the role test
// becomes the outline given to add; further areas are disjoint errors.
template <class Role, class Add>
bool first_area(YGEOMETRY *store, Role role, const char *routine, const char *structure, Add add) {
  // One flag covers all layers, so a second area on another layer is reported just like one on the
  // same layer. The area found first on the lowest matching layer wins.
  bool found = false;
  for (int layer = 1; layer < std::min(store->layers + 1, kBoundaryLayers); ++layer) {
    if (!role(layer)) continue;
    for (YGEOM_OBJ *o : gds_store_areas(store, layer)) {
      if (found) {
        Ymessage_print2(YMSG_ERROR, routine, "Boundary for cell:%s is disjoint. Must form one figure.\n", structure);
        continue;
      }
      add(o);
      found = true;
    }
  }
  return found;
}

// The structure's own elements (or, hierarchically, all it places) that
// carry a role, tiled into a store of their own.
YGEOMETRY *role_store(gds_structure *s, bool hierarchical, int gds_layer_entry::*role) {
  // The caller owns the returned store and must free it. It may have more layers than the layer
  // map has entries, so role tests on it check the index before looking up an entry.
  YGEOMETRY *store = Ygeometry_start(nullptr, std::max(kBoundaryLayers, gds_num_layers() + 1), 0);
  struct Context {
    YGEOMETRY *store;
    int gds_layer_entry::*role;
  } context{store, role};
  // The lambda captures nothing so that it can be passed as a plain function pointer; the store
  // and the role member travel in the context instead.
  auto filter = [](void *c, gds_structure *st, gds_element *e, double *x, double *y, int n, int depth) {
    auto *ctx = static_cast<Context *>(c);
    gds_layer_entry *en = entry(e->entry);
    if (en && en->*(ctx->role)) gds_tile(ctx->store, st, e, x, y, n, depth);
  };
  if (hierarchical) {
    gds_traverse_struct(s, &context, filter, nullptr, 0);
  } else {
    // Without hierarchy only the structure's own boundaries and paths are tiled, so shapes of
    // placed structures do not count here.
    gds_double_points points;
    for (gds_element *e = s->first; e; e = e->next)
      if (e->kind == GDS_BOUNDARY || e->kind == GDS_PATH) {
        points.load(e);
        filter(&context, s, e, points.xs(), points.ys(), e->count, 0);
      }
  }
  return store;
}

struct Extraction {
  gds_structure *structure;
  const char *name;  // the structure's name
  YMODEL *model;
  YGEOMETRY *geometry;
  Box bound;
  bool minimum_rectangle = false;  // the boundary is the minimum containing rectangle
  // Set by extend_bound when a keepout point lies outside a minimum rectangle; gds_extract_model
  // then writes the boundary, the foreign point and the size again.
  bool bound_changed = false;
};

// The foreign point is the lower left corner, or the middle in centre mode: a bound of 0..10 by
// 0..4 gives (0, 0) or (5, 2). The model's size is left alone when an existing boundary is
// retained. This runs again if keepouts enlarge the bound.
void set_foreign_and_size(Extraction &x) {
  const Box &b = x.bound;
  double fx = b.xmin, fy = b.ymin;
  if (bmodeG & GDS_BMODE_CENTRE) fx = (b.xmin + b.xmax) / 2, fy = (b.ymin + b.ymax) / 2;
  Ystructure_foreign(x.name, fx, fy, 0);
  if (!Ystructure_retain_boundary()) {
    x.model->extent[0] = gds_to_int(b.xmax - b.xmin);
    x.model->extent[1] = gds_to_int(b.ymax - b.ymin);
  }
}

void boundary_polygon(const Box &b) {
  Ystructure_boundary_init();
  Ystructure_boundary_add(b.xmin, b.ymin);
  Ystructure_boundary_add(b.xmin, b.ymax);
  Ystructure_boundary_add(b.xmax, b.ymax);
  Ystructure_boundary_add(b.xmax, b.ymin);
  Ystructure_boundary_end();
}

bool any_boundary_role() {
  for (int i = 1; i <= gds_num_layers(); ++i)
    if (entry(i) && entry(i)->boundary_role) return true;
  return false;
}

// Tries sources in order: elements with a boundary role, then boxes of boundary-role areas in the
// extraction store, then the rectangle around all output layers, and last a 100 by 100 square.
// Whichever source serves, x.bound is filled, because the foreign point and size are derived from
// it at the end.
void find_boundary(Extraction &x) {
  constexpr const char *kRoutine = "find_boundary";
  YGEOMETRY *store = role_store(x.structure, umodeG & kHierarchicalBoundary, &gds_layer_entry::boundary_role);
  bool has_shapes = false;
  for (int l = 1; l <= store->layers && !has_shapes; ++l) has_shapes = Ygeometry_objects(store, l, 1) != nullptr;
  if (!has_shapes) {
    // The boxes of the boundary-role areas the extraction itself holds.
    for (int l = 1; l <= x.geometry->layers && l <= gds_num_layers(); ++l) {
      if (!entry(l)->boundary_role) continue;
      for (YGEOM_OBJ *o : gds_store_areas(x.geometry, l)) {
        // Each area is reduced to its bounding box here, so an L-shaped area gives a full
        // rectangle as boundary rather than its outline.
        Box b;
        for (int i = 1; i <= o->n; ++i) b.add(o->x[i], o->y[i]);
        Ygeometry_layer(store, l);
        Ygeometry_rect(store, b.xmin, b.ymin, b.xmax, b.ymax);
        has_shapes = true;
      }
    }
  }
  bool found = has_shapes && first_area(
      store, [](int l) { return l <= gds_num_layers() && entry(l)->boundary_role; }, kRoutine, x.name,
      [&](YGEOM_OBJ *o) {
        Ystructure_boundary_init();
        if (bmodeG & kVerbose) Ymessage_print2(YMSG_PLAIN, nullptr, "BOUNDARY:\n");
        for (int i = 1; i <= o->n; ++i) {
          Ystructure_boundary_add(o->x[i], o->y[i]);
          x.bound.add(o->x[i], o->y[i]);
        }
        if (bmodeG & kVerbose) verbose_points(o);
        Ystructure_boundary_end();
      });
  Ygeometry_free(store);
  if (!found) {
    bool quiet = umodeG & kQuietBoundary;
    if (!quiet) Ymessage_print2(YMSG_WARNING, kRoutine, "Couldn't find boundary on given layers for cell:%s\n", x.name);
    if (any_boundary_role()) {
      // The origin joins the box before any shape does, so shapes spanning 10..50 in x give a
      // bound of 0..50.
      if (umodeG & kIncludeOrigin) x.bound.add(0, 0);
      for (int l = 1; l <= x.geometry->layers && l <= gds_num_layers(); ++l) {
        if (!entry(l)->output) continue;
        for (YGEOM_OBJ *o : gds_store_areas(x.geometry, l))
          for (int i = 1; i <= o->n; ++i) x.bound.add(o->x[i], o->y[i]);
      }
      if (x.bound.empty()) {
        x.bound = Box{};
        x.bound.add(0, 0);
        x.bound.add(100, 100);
        // The table of models that got the placeholder square is created on first use, and the
        // lookup before the insert keeps a model from being entered twice.
        if (!dummy_cellsG) dummy_cellsG = Yhash_init(10);
        if (!Yhash_find(dummy_cellsG, x.model->name)) Yhash_insert(dummy_cellsG, x.model->name, x.model);
      } else {
        if (!quiet) Ymessage_print2(YMSG_WARNING, kRoutine, "Using minimum containing rectangle\n");
        // This flag is what allows keepouts to grow the bound later. It stays false for a drawn
        // boundary, for the placeholder square and for a retained boundary, so those keep their
        // size.
        x.minimum_rectangle = !Ystructure_retain_boundary();
      }
    } else {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Reason:no boundary layer defined.\n");
      x.bound = Box{};
      x.bound.add(0, 0);
      x.bound.add(100, 100);
    }
    boundary_polygon(x.bound);
  }
  set_foreign_and_size(x);
}

// Unlike the main boundary, this one looks only at the structure's own elements, has no fallback
// when nothing is found, and leaves x.bound untouched.
void find_shared_boundary(Extraction &x) {
  if (gds_shared_boundary_layer(0) == -1) return;
  YGEOMETRY *store = role_store(x.structure, false, &gds_layer_entry::shared_boundary_role);
  first_area(
      store, [](int l) { return l <= gds_num_layers() && entry(l)->shared_boundary_role; }, "find_shared_boundary",
      x.name, [&](YGEOM_OBJ *o) {
        Ystructure_shared_boundary_init();
        if (bmodeG & kVerbose) Ymessage_print2(YMSG_PLAIN, nullptr, "SHARED BOUNDARY:\n");
        for (int i = 1; i <= o->n; ++i) Ystructure_shared_boundary_add(o->x[i], o->y[i]);
        if (bmodeG & kVerbose) verbose_points(o);
        Ystructure_shared_boundary_end();
      });
  Ygeometry_free(store);
}

// ---- keepouts

}  // namespace

// Adds to layer 1 of the target without clearing it, so calls for several definitions accumulate
// there. With spacing 2, a rectangle from (10, 10) to (20, 14) grows to (8, 8) to (22, 16).
void gds_keepout_shapes(YGEOMETRY *geometry, const gds_keepout_definition *d, YGEOMETRY *target) {
  if (d->overhang || d->due_to > geometry->layers) return;  // overhangs grow nothing (warned at definition)
  std::vector<YRECT> shapes, grown;
  for (YGEOM_OBJ *o : gds_store_areas(geometry, d->due_to))
    for (int i = 0; i < o->nrects; ++i) {
      YRECT r = o->rects[i];
      YRECT g{r.x1 - d->spacing, r.y1 - d->spacing, r.x2 + d->spacing, r.y2 + d->spacing};
      // A negative spacing can shrink a rectangle to nothing: a width of 10 with spacing -5 leaves
      // 0. Such a shape is dropped from both lists, so it is neither drawn nor used for a hole.
      if (g.x2 > g.x1 && g.y2 > g.y1) shapes.push_back(r), grown.push_back(g);
    }
  if (d->hollow <= 0) {
    Ygeometry_layer(target, 1);
    for (const YRECT &r : grown) Ygeometry_rect(target, r.x1, r.y1, r.x2, r.y2);
    return;
  }
  // A ring around each shape: the grown rectangles less the shapes shrunk.
  YGEOMETRY *ring = Ygeometry_start(nullptr, 1, 0);
  // The ring is built in a store of its own because erasing in the target would also cut into
  // keepouts that earlier definitions put there.
  Ygeometry_layer(ring, 1);
  for (const YRECT &r : grown) Ygeometry_rect(ring, r.x1, r.y1, r.x2, r.y2);
  Ygeometry_layer(ring, 1);
  // Erasing starts only after all grown rectangles are in, otherwise a neighbour drawn later could
  // fill a hole already made. With hollow 1, the shape (10, 10) to (20, 14) erases (11, 11) to
  // (19, 13). With hollow 2 its height shrinks to 0, nothing is erased and the keepout stays
  // solid.
  for (const YRECT &r : shapes) {
    YRECT s{r.x1 + d->hollow, r.y1 + d->hollow, r.x2 - d->hollow, r.y2 - d->hollow};
    if (s.x2 > s.x1 && s.y2 > s.y1) Ygeometry_erase_rect(ring, s.x1, s.y1, s.x2, s.y2);
  }
  Ygeometry_layer(target, 1);
  for (YGEOM_OBJ *o = Ygeometry_rectangles(ring, 1, 1); o; o = Ygeometry_rectangles(ring, 1, 0))
    Ygeometry_rect(target, o->rects[0].x1, o->rects[0].y1, o->rects[0].x2, o->rects[0].y2);
  Ygeometry_free(ring);
}

namespace {

void extend_bound(Extraction &x, double px, double py) {
  if (!x.minimum_rectangle) return;
  // The test must come before the add, since afterwards every point lies inside. A point exactly
  // on the edge does not count as a change.
  if (px < x.bound.xmin || px > x.bound.xmax || py < x.bound.ymin || py > x.bound.ymax) x.bound_changed = true;
  x.bound.add(px, py);
}

// Both checks precede Ystructure_keepout_init, so a rejected rectangle never leaves a keepout half
// begun. The caller goes on with the area's other rectangles whatever the result.
bool rect_keepout(Extraction &x, const YRECT &r, int flags, int layer, const char *routine) {
  if (r.x2 <= r.x1 || r.y2 <= r.y1) {
    Ymessage_print2(YMSG_ERROR, routine, "Zero width keepout.\n");
    return false;
  }
  if (gds_off_grid(r.x1) || gds_off_grid(r.y1) || gds_off_grid(r.x2) || gds_off_grid(r.y2)) {
    Ymessage_print2(YMSG_ERROR, "find_keepouts", "off manufacturing grid.\n");
    return false;
  }
  Ystructure_keepout_init(flags);
  Ystructure_keepout_add(r.x1, r.y1);
  Ystructure_keepout_add(r.x2, r.y2);
  Ystructure_keepout_end(layer);
  extend_bound(x, r.x1, r.y1);
  extend_bound(x, r.x2, r.y2);
  return true;
}

// Every merged area of the store's layer 1 as keepouts on the design layer:
// rectangles for a 4-point area, one of more than 19 points or one with
// holes, else the outline as one polygon.
void store_keepouts(Extraction &x, YGEOMETRY *store, int flags, int layer, const char *routine) {
  for (YGEOM_OBJ *o : gds_store_areas(store, 1)) {
    // An outline polygon would also cover the holes of an area, so an area whose outline and
    // rectangles differ in size is given as rectangles.
    if (o->n == 4 || o->n > 19 || !gds_area_is_outline(o)) {
      for (int i = 0; i < o->nrects; ++i) rect_keepout(x, o->rects[i], flags, layer, routine);
      continue;
    }
    // All points are checked before the keepout is begun. One point off the grid drops the whole
    // area, while on the rectangle path only the offending rectangle is lost.
    bool on_grid = true;
    for (int i = 1; i <= o->n; ++i) on_grid = on_grid && !gds_off_grid(o->x[i]) && !gds_off_grid(o->y[i]);
    if (!on_grid) {
      Ymessage_print2(YMSG_ERROR, "find_keepouts", "off manufacturing grid.\n");
      continue;
    }
    Ystructure_keepout_init(flags);
    for (int i = 1; i <= o->n; ++i) {
      Ystructure_keepout_add(o->x[i], o->y[i]);
      extend_bound(x, o->x[i], o->y[i]);
    }
    Ystructure_keepout_end(layer);
  }
}

template <class F>
void each_keepout_definition(F &&f) {
  YRBTREE *t = gdS->keepout_definitions;
  if (!t) return;
  // The definitions are gathered first because the tree's enumeration keeps its position between
  // calls; f can then enumerate the same tree without upsetting this loop.
  std::vector<gds_keepout_definition *> all;
  for (void *d = Yrbtree_enumerate(t, 1); d; d = Yrbtree_enumerate(t, 0))
    all.push_back(static_cast<gds_keepout_definition *>(d));
  for (gds_keepout_definition *d : all) f(d);
}

// Has to run before the ports are extracted, as it removes shapes from the extraction store.
// Layers are handled in ascending order, so a definition on a later layer that is due to an
// earlier one measures from what is left there.
void find_simplifying_keepouts(Extraction &x) {
  for (int l = 1; l <= gds_num_layers() && l <= x.geometry->layers; ++l) {
    gds_layer_entry *e = entry(l);
    if (!e->output) continue;
    YGEOMETRY *store = Ygeometry_start(nullptr, 1, 0);
    bool any = false;
    each_keepout_definition([&](const gds_keepout_definition *d) {
      if (d->on != l || !d->simplify) return;
      gds_keepout_shapes(x.geometry, d, store);
      any = true;
    });
    if (any && e->design_layer > 0) {
      store_keepouts(x, store, 1, e->design_layer, "find_simplifying_keepouts");
      // Shapes under these keepouts give no ports.
      Ygeometry_layer(x.geometry, l);
      for (YGEOM_OBJ *o = Ygeometry_rectangles(store, 1, 1); o; o = Ygeometry_rectangles(store, 1, 0))
        Ygeometry_erase_rect(x.geometry, o->rects[0].x1, o->rects[0].y1, o->rects[0].x2, o->rects[0].y2);
      // The areas left after erasing must start out unclaimed, since find_keepouts takes a set
      // client pointer as the mark of a port and would pass over the area.
      gds_clear_used(x.geometry, l);
    }
    Ygeometry_free(store);
  }
}

// The grown amount of an unclaimed shape on a layer.
double keepout_bloat(int design_layer) {
  // True only for bloated mode without wire mode: 0x20 alone goes on to the spacing lookup, while
  // 0x60, 0x40 or 0 returns no growth.
  if ((umodeG & (kBloatedMode | kWireMode)) != kBloatedMode) return 0;
  if (!(Yreadpar_id2type(design_layer) & 0x40)) return 0;
  const char *name = Yreadpar_id2layer(design_layer);
  // A layer without a name gets -1 and so takes the error path together with a missing rule. A
  // spacing of 0 is a valid answer and reports nothing.
  double spacing = name ? _Yreadpar_spacing(name, name, 0) : -1;
  if (spacing >= 0) return spacing;
  ++bloat_errorsS;
  if (bloat_errorsS < 20) {
    Ymessage_print2(YMSG_ERROR, "find_keepouts",
                    "No spacing rule for layer:%s. Unable to properly construct keepout.\n", name ? name : "");
  } else if (bloat_errorsS == 20) {
    Ymessage_print2(YMSG_ERROR, "find_keepouts", "Too many keepout bloating errors. Now quiet.\n");
    Ymessage_print2(YMSG_PLAIN, nullptr, "Either read in a parameter file first or use icgds_define to define \n");
    Ymessage_print2(YMSG_PLAIN, nullptr, "the spacing rule for layer:%s\n", name ? name : "");
  }
  return 0;
}

// Must follow port extraction, because it relies on the ports having marked their areas. Unclaimed
// shapes and spacing-induced keepouts are collected in separate stores, since the two may be
// written with different flags.
void find_keepouts(Extraction &x) {
  constexpr const char *kRoutine = "find_keepouts";
  for (int l = 1; l <= gds_num_layers() && l <= x.geometry->layers; ++l) {
    gds_layer_entry *e = entry(l);
    if (!e->output || e->substituted) continue;
    YGEOMETRY *unclaimed = Ygeometry_start(nullptr, 1, 0);
    YGEOMETRY *induced = Ygeometry_start(nullptr, 1, 0);
    for (YGEOM_OBJ *o : gds_store_areas(x.geometry, l)) {
      if (o->client) continue;  // a port's
      if (e->design_layer > 0) {
        if (!Yreadpar_id2layer(e->design_layer)) {
          Ymessage_print2(YMSG_ERROR, kRoutine, "Can't find layer:%d\n", e->design_layer);
          continue;
        }
        double bloat = keepout_bloat(e->design_layer);
        Ygeometry_layer(unclaimed, 1);
        for (int i = 0; i < o->nrects; ++i) {
          const YRECT &r = o->rects[i];
          YRECT g{r.x1 - bloat, r.y1 - bloat, r.x2 + bloat, r.y2 + bloat};
          // This only reports; the rectangle still goes into the store, and the merged result is
          // tested against the grid again when the keepouts are written.
          if (gds_off_grid(g.x1) || gds_off_grid(g.y1) || gds_off_grid(g.x2) || gds_off_grid(g.y2))
            Ymessage_print2(YMSG_ERROR, kRoutine, "input geom off manufacturing grid.\n");
          Ygeometry_rect(unclaimed, g.x1, g.y1, g.x2, g.y2);
        }
      } else if (e->design_layer == 0 && !e->boundary_role && !e->shared_boundary_role) {
        gds_output_not_requested(e, kRoutine);
      }
    }
    each_keepout_definition([&](const gds_keepout_definition *d) {
      if (d->on == l && !d->simplify) gds_keepout_shapes(x.geometry, d, induced);
    });
    if (e->design_layer > 0) {
      int target = e->design_layer;
      int replaced = gds_replaced_of(l);
      // The keepout moves to the design layer of the replaced entry only if substitution is on,
      // the entry differs from this one and it has a design layer; otherwise the layer's own is
      // kept.
      if (!(umodeG & kNoSubstitution) && replaced != l && entry(replaced) && entry(replaced)->design_layer > 0)
        target = entry(replaced)->design_layer;
      // Both mode bits must be set to add flag 2, and it goes to the unclaimed shapes alone;
      // induced keepouts are written with flag 1.
      int wire = (umodeG & (kBloatedMode | kWireMode)) == (kBloatedMode | kWireMode) ? 2 : 0;
      store_keepouts(x, unclaimed, 1 | wire, target, kRoutine);
      store_keepouts(x, induced, 1, target, kRoutine);
    }
    Ygeometry_free(unclaimed);
    Ygeometry_free(induced);
  }
}

// The command is split as a Tcl list and run as one command with the structure's name appended, so
// "prep -fast" for cell a[b] calls prep with the arguments -fast and a[b]. Variables, brackets and
// semicolons in the command are not interpreted either. A failure is reported and extraction goes
// on.
void evaluate_preprocess(const char *command, const char *structure) {
  if (!command || !*command || !interpreterG) return;
  // The structure's name is one more list element: never evaluated as script.
  Tcl_Obj *line = Tcl_NewStringObj(command, -1);
  Tcl_IncrRefCount(line);
  int n = 0;
  Tcl_Obj **words = nullptr;
  if (Tcl_ListObjGetElements(interpreterG, line, &n, &words) == TCL_OK) {
    // The word array belongs to the list object, whose internal form may change while the command
    // runs. Hence the copy, and a reference held on each word, including the new name object that
    // starts with none.
    std::vector<Tcl_Obj *> argv(words, words + n);
    argv.push_back(Tcl_NewStringObj(structure, -1));
    for (Tcl_Obj *o : argv) Tcl_IncrRefCount(o);
    if (Tcl_EvalObjv(interpreterG, static_cast<int>(argv.size()), argv.data(), TCL_EVAL_GLOBAL) != TCL_OK)
      Ymessage_print2(YMSG_ERROR, "gds_extract_model", "%s\n", Tcl_GetStringResult(interpreterG));
    for (Tcl_Obj *o : argv) Tcl_DecrRefCount(o);
  } else {
    Ymessage_print2(YMSG_ERROR, "gds_extract_model", "%s\n", Tcl_GetStringResult(interpreterG));
  }
  Tcl_DecrRefCount(line);
}

}  // namespace

// ---------------------------------------------------------------- store helpers

std::vector<YGEOM_OBJ *> gds_store_areas(YGEOMETRY *store, int layer) {
  std::vector<YGEOM_OBJ *> out;
  // A missing store or a layer out of range gives an empty list, so callers can loop over the
  // result without checking first.
  if (!store || layer < 1 || layer > store->layers) return out;
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  // The last argument restarts the enumeration with 1 and continues it with 0. Collecting the
  // areas up front frees callers to start other enumerations inside their loops.
  for (YGEOM_OBJ *o = Ygeometry_enum_area(store, layer, &all, 1); o; o = Ygeometry_enum_area(store, layer, &all, 0))
    out.push_back(o);
  return out;
}

std::vector<YGEOM_OBJ *> gds_store_areas_in(YGEOMETRY *store, int layer, const YRECT &window) {
  std::vector<YGEOM_OBJ *> out;
  if (!store || layer < 1 || layer > store->layers) return out;
  YRECT w = window;
  for (YGEOM_OBJ *o = Ygeometry_enum_area(store, layer, &w, 1); o; o = Ygeometry_enum_area(store, layer, &w, 0))
    out.push_back(o);
  return out;
}

void gds_clear_used(YGEOMETRY *store, int layer) {
  for (YGEOM_OBJ *o : gds_store_areas(store, layer)) o->client = nullptr;
}

// Compares the area inside the outline with the sum of the rectangles. If the points trace a 10 by
// 10 square and the rectangles leave out a 4 by 4 hole, 100 against 84 gives 0. The cross products
// sum to twice the area, with a sign that depends on direction, hence the halving and the absolute
// value. Points count from 1, rectangles from 0.
int gds_area_is_outline(const YGEOM_OBJ *o) {
  double outline = 0, rects = 0;
  for (int i = 1; i <= o->n; ++i) {
    int j = i == o->n ? 1 : i + 1;
    outline += o->x[i] * o->y[j] - o->x[j] * o->y[i];
  }
  for (int i = 0; i < o->nrects; ++i)
    rects += (o->rects[i].x2 - o->rects[i].x1) * (o->rects[i].y2 - o->rects[i].y1);
  return std::fabs(std::fabs(outline) / 2 - rects) < 1e-6 * std::max(1.0, rects);
}

int gds_element_carries(const gds_element *e, int attribute) {
  for (const gds_property *p = gds_element_properties(e); p; p = p->next)
    if (p->attribute == attribute) return 1;
  return 0;
}

// Returns null for a layer out of range or one with no tagged shape. The tree stays owned here and
// is freed once the ports are extracted, so callers must not keep it.
YQUAD *gds_wire_tagged_tree(int layer) {
  return layer >= 0 && layer < static_cast<int>(wire_taggedS.size()) ? wire_taggedS[layer] : nullptr;
}

// Setting the design layer to -1 makes the entry fail both the "greater than 0" and the "equal to
// 0" test in find_keepouts, so its further areas, in later structures too, are passed over
// silently.
void gds_output_not_requested(gds_layer_entry *e, const char *routine) {
  Ymessage_print2(YMSG_WARNING, routine, "Data exists on gds layer:%d:%d but output not requested.\n", e->layer,
                  e->datatype);
  Ymessage_print2(YMSG_PLAIN, nullptr, "Use icgds_define LAYER to define this layer for output.\n");
  e->design_layer = -1;  // said once
}

// ---------------------------------------------------------------- conversion

void gds_infer_ports_from_vias() {
  // Both the rules and the layer map must be in place, since vias come from the one and layer
  // pairs from the other; without either nothing is inferred.
  if (!Yrules_exist() || gds_num_layers() == 0) return;
  for (int v = 1; v <= Yreadpar_numvias(); ++v) {
    const char *via = Yreadpar_viaId2name(v);
    if (!via || Yreadpar_via_pseudo(via, -1)) continue;
    int l1 = 0, l2 = 0;
    if (!Yreadpar_vianame2layers(via, &l1, &l2) || l1 <= 0 || l2 <= 0) continue;
    int cut = 0;
    double x1, y1, x2, y2;
    for (const char *layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1); layer;
         layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0)) {
      int id = _Yreadpar_layer2id(layer, 0);
      // The cut is the first layer in the via's geometry that is neither of the two it joins: with
      // layers 1 and 2 and geometry on 1, 5, 2 it is 5.
      if (id >= 0 && id != l1 && id != l2) {
        cut = id;
        break;
      }
    }
    int cl = 0, cd = 0;
    if (cut <= 0 || IC2GDS_layertype(cut, &cl, &cd) != 0) continue;
    std::string cut_pair = std::to_string(cl) + ":" + std::to_string(cd);
    // Each routing layer is linked with the cut in both directions, so a via with all layers
    // mapped yields four definitions. An unmapped routing layer is skipped alone, while an
    // unmapped cut drops the whole via.
    for (int routing : {l1, l2}) {
      int rl = 0, rd = 0;
      if (IC2GDS_layertype(routing, &rl, &rd) != 0) continue;
      std::string pair = std::to_string(rl) + ":" + std::to_string(rd);
      gds_def_infer_port(cut_pair.c_str(), pair.c_str());
      gds_def_infer_port(pair.c_str(), cut_pair.c_str());
    }
  }
}

// The rules are set up first because the port inference at the end returns at once when none
// exist.
void gds_conversion_init() {
  if (!Yrules_exist()) Yrules_init();
  Ystructure_init(cktNameG, init_functionG);
  gds_infer_ports_from_vias();
}

void gds_process_start() {
  if (bmodeG & GDS_BMODE_CONVERT) gds_conversion_init();
}

void gds_process_end() {
  if (!(bmodeG & GDS_BMODE_CONVERT)) return;
  gds_mark_skipped_layers();
  gds_library *lib = gds_init();
  lib->reference = nullptr;
}

int gds_extract_single_model(gds_structure *structure, int no_hook) {
  YSTRUCTURE_FUNCS *hooks = init_functionG;
  YSTRUCTURE_FUNCS none{};
  // An all-null hook table is installed for this one extraction and the regular one put back
  // afterwards, so later models call their hooks again. The global pointer itself is not changed.
  if (no_hook) Ystructure_init(cktNameG, &none);
  gds_extract_model(structure);
  if (no_hook) Ystructure_init(cktNameG, hooks);
  return 0;
}

// The order of steps is binding: tile, clear the claims, find boundaries, cut simplifying
// keepouts, extract ports, then turn the rest into keepouts.
void gds_extract_model(gds_structure *structure) {
  gds_library *lib = gds_init();
  const char *name = structure->name;
  if (bmodeG & kVerbose) Ymessage_print2(YMSG_PLAIN, nullptr, "Analyzing %s...\n", name);
  if (Yrules_exist()) {
    int diagonals = Yreadpar_allow_diagonals();
    if (diagonals != -1 && diagonals != 0) lib->diagonals_allowed = 1;
  }
  evaluate_preprocess(lib->preprocess.c_str(), name);
  // An existing model is reopened: the database keeps or replaces each of
  // its parts by the replacement policy.
  Extraction x{structure, name, nullptr, nullptr, {}};
  Ystructure_add_model(name, YMODEL_STANDARD, 0);
  x.model = Ystructure_version_init("1");
  int layers = gds_num_layers();
  x.geometry = Ygeometry_start(nullptr, std::max(layers, 1), 0);
  // The callback must be in place before the traversal, as it sees tagged shapes only while they
  // are being made.
  Ygeometry_callback(x.geometry, file_wire_tagged, 0);
  lib->depth_limit = -1;
  // Evaluated once and reused, so that loading, output and emptying of the sizer stay matched
  // within one extraction.
  bool rules = lib->rule_layers_defined && sizer_stateG;
  if (rules) {
    sizer_load_gds(name, -1, 0);
    sizer_evaluate();
  }
  gds_traverse_struct(structure, x.geometry, tile_tagged, nullptr, 0);
  if (rules) sizer_output(x.geometry, 0);
  // From here on a null client pointer means that no port has claimed the area.
  for (int l = 1; l <= x.geometry->layers; ++l) gds_clear_used(x.geometry, l);
  find_boundary(x);
  find_shared_boundary(x);
  find_simplifying_keepouts(x);
  if (bmodeG & kConnectedPins) {
    gds_connected_ports(structure, x.geometry, x.model);
  } else {
    gds_label_ports(structure, x.geometry, x.model);
    // Repeats until a pass reports nothing more, so ports found in one pass can lead to others in
    // the next.
    while (gds_inferred_ports(x.geometry)) {
    }
    gds_free_inferred_trees();
  }
  free_wire_tagged();
  find_keepouts(x);
  // If the rectangle spanned 0..10 and a keepout reached 12, the boundary is written again as
  // 0..12 and the size follows.
  if (x.bound_changed) {
    // The keepouts grew the minimum containing rectangle.
    Ystructure_boundary_init();
    boundary_polygon(x.bound);
    set_foreign_and_size(x);
  }
  Ystructure_version_end();
  Ystructure_end_model();
  Ygeometry_free(x.geometry);
  if (rules) sizer_empty();
}

void gds_end() {
  gds_order_layers();
  gds_library *lib = gds_init();
  if (bmodeG & GDS_BMODE_CONVERT) {
    gds_extract_gds_layers_from_ic();
    gds_process_start();
  }
  gds_structure *cell = nullptr;
  if (lib->selected_cell) {
    cell = gds_find_struct(lib->selected_cell);
    if (!cell) {
      Ymessage_print2(YMSG_ERROR, "gds_end", "Could not file cell:%s\n", lib->selected_cell);
      return;
    }
  }
  if (bmodeG & GDS_BMODE_CONVERT) {
    // Structures are listed completely before any is extracted, so the tree enumeration or
    // traversal is finished by the time extraction starts its own.
    std::vector<gds_structure *> order;
    YRBTREE *all = gds_struct_tree();
    if (lib->reference) {
      Ymessage_print2(YMSG_ERROR, "gds_end",
                      "Converting only the structures of a reference object is not available; nothing converted.\n");
    } else if (!cell) {
      for (void *s = all ? Yrbtree_enumerate(all, 1) : nullptr; s; s = Yrbtree_enumerate(all, 0))
        order.push_back(static_cast<gds_structure *>(s));
    } else if (bmodeG & kTopLevel) {
      struct Walk {
        int depth;
        std::set<std::string> seen;
        std::vector<gds_structure *> *order;
      } walk{lib->depth_limit, {}, &order};
      // A structure placed many times is listed once, at its first appearance. A limit of 1
      // accepts references at depths 0 and 1, and a negative limit accepts all depths. References
      // whose name finds no structure are skipped.
      auto on_reference = [](void *c, gds_structure *, gds_element *e, double *, double *, int, int depth) {
        auto *w = static_cast<Walk *>(c);
        if (w->depth >= 0 && depth > w->depth) return;
        gds_structure *s = gds_find_struct(e->reference->name);
        if (s && w->seen.insert(s->name).second) w->order->push_back(s);
      };
      gds_traverse_struct_enter(cell, &walk, nullptr, nullptr, on_reference, 0);
    } else if (bmodeG & kCell) {
      order.push_back(cell);
    } else {
      if (bmodeG & kVerbose) Ymessage_print2(YMSG_PLAIN, nullptr, "Extract placement in %s...\n", cell->name);
      gds_extract_placement(cell);
    }
    for (gds_structure *s : order) gds_extract_model(s);
    gds_mark_skipped_layers();
  } else if (cell && !(bmodeG & (kTopLevel | kCell))) {
    gds_extract_placement(cell);
  }
  if (bmodeG & GDS_BMODE_CONVERT_ONLY) gds_free_all();
}
