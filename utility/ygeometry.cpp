// The geometry store.
#include "ygeometry.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "ybuster.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// A change of a layer's area, in order: an object added or a rectangle erased.
struct Change {
  // Borrowed from the layer's objects, which own the record; dropping a change frees nothing.
  YGEOM_OBJ *object;  // null: an erasure
  // Read only when object is null. erase sorts the corners before storing, so x1 <= x2 and y1 <=
  // y2 hold here.
  YRECT erased;
};

// The base 1 must match the one used in new_object, as both arrays are indexed from 1.
void drop_object(YGEOM_OBJ *o) {
  YVECTOR_FREE(o->x, 1);
  YVECTOR_FREE(o->y, 1);
  Ymalloc_free(o->rects);
  Ymalloc_free(o);
}

// Room for one point is allocated even when n is 0. The caller fills points 1..n and sets rects
// and nrects; drop_object later frees all of it together.
YGEOM_OBJ *new_object(int n, int kind, int layer, int id) {
  auto *o = YCALLOC(1, YGEOM_OBJ);
  o->n = n;
  o->x = YVECTOR_MALLOC(1, std::max(n, 1), double);
  o->y = YVECTOR_MALLOC(1, std::max(n, 1), double);
  o->kind = kind;
  o->layer = layer;
  o->id = id;
  return o;
}

}  // namespace

struct YGEOMSTATE {
  // Owns its objects, tiles, plane and areas through raw pointers but has no destructor, so
  // growing the layers vector moves the pointers without freeing anything. Release goes through
  // changed and clear.
  struct Layer {
    std::vector<YGEOM_OBJ *> objects;
    // The log from which the plane is rebuilt, so its order matters. On one strip, adding 0..10,
    // erasing 4..6 and adding 5..8 leaves 0..4 and 5..10 covered; replaying the erasure last would
    // lose 5..6.
    std::vector<Change> changes;
    YTILEPLANE *plane = nullptr;       // null until asked for, dropped on change
    std::vector<YGEOM_OBJ *> tiles;    // Ygeometry_rectangles' records, built on demand
    YUNBUST *areas = nullptr;          // the merged areas, built on demand
    bool drawn = true;
    // Each layer has its own cursors, so walks over different layers can interleave, while two
    // walks of the same kind on one layer disturb each other.
    size_t cursor = 0, tile_cursor = 0;
    // Drops what is derived from the layer's area; the plane may stay when
    // the caller brings it up to date itself.
    void changed(bool keep_plane = false) {
      if (plane && !keep_plane) Ytile_free(plane), plane = nullptr;
      for (YGEOM_OBJ *o : tiles) drop_object(o);
      tiles.clear();
      Yunbust_free(areas);
      areas = nullptr;
    }
  };
  std::vector<Layer> layers;  // 1..count (0 unused)
  int next_id = 1;
  int layer = 1;
  double width = 0, start_ext = 0, end_ext = 0;
  int style = 0;
  int kind = 0;  // of the object being built, 0 when none
  std::vector<YPOINT> pts;
  YGEOM_OBJ *rect_cursor_obj = nullptr;
  int rect_cursor = 0;
  YGEOM_CALLBACK callback = nullptr;
  YGEOM_OBJ *last = nullptr;  // kept last
  // Ygeometry_enum_tiles' walk: the tiles of one object
  std::vector<YTILE *> under;
  // One walk for the whole store, unlike the cursors in Layer: starting on another object or layer
  // replaces it.
  size_t under_cursor = 0;
  YRECT window = {0, 0, 0, 0};  // Ygeometry_enum_area's
};

// Frees the objects through the objects lists alone, since changes and last point at the same
// records. The remembered pointers are reset because a later object could be allocated at an old
// address and be taken for the one being walked. Width, path style, extensions and callback
// survive.
static void clear(YGEOMSTATE *s) {
  for (auto &l : s->layers) {
    l.changed();
    for (YGEOM_OBJ *o : l.objects) drop_object(o);
  }
  s->layers.clear();
  s->next_id = 1;
  s->kind = 0;
  s->pts.clear();
  s->last = s->rect_cursor_obj = nullptr;
  s->under.clear();
}

// The range check for layer numbers coming from callers. Slot 0 exists but is refused, as is a
// null store.
static YGEOMSTATE::Layer *layer_of(YGEOMETRY *store, int layer) {
  if (!store || layer < 1 || layer > store->layers) return nullptr;
  return &store->state->layers[layer];
}

YGEOMETRY *Ygeometry_start(YGEOMETRY *store, int layers, int) {
  if (!store) {
    store = YCALLOC(1, YGEOMETRY);
    store->state = new YGEOMSTATE;
  }
  clear(store->state);
  store->layers = std::max(layers, 0);
  // One slot more than the layer count, so that layer numbers index the vector directly.
  store->state->layers.resize(static_cast<size_t>(store->layers) + 1);
  store->state->layer = 1;
  return store;
}

// Growing may relocate the Layer structs, so a Layer pointer or reference must not be held across
// this call. Object records are separate allocations and stay where they are.
int Ygeometry_realloc(YGEOMETRY *store, int layers) {
  if (!store || layers < 0) return 0;
  if (layers > store->layers) {
    store->layers = layers;
    store->state->layers.resize(static_cast<size_t>(layers) + 1);
  }
  return 1;
}

void Ygeometry_free(YGEOMETRY *store) {
  if (!store) return;
  clear(store->state);
  delete store->state;
  Ymalloc_free(store);
}

void Ygeometry_new_obj(YGEOMETRY *store, int kind) {
  store->state->kind = kind;
  store->state->pts.clear();
}
void Ygeometry_layer(YGEOMETRY *store, int layer) { store->state->layer = layer; }
void Ygeometry_width(YGEOMETRY *store, double width) { store->state->width = width; }
void Ygeometry_pathstyle(YGEOMETRY *store, int style) { store->state->style = style; }
void Ygeometry_start_extension(YGEOMETRY *store, double value) { store->state->start_ext = value; }
void Ygeometry_end_extension(YGEOMETRY *store, double value) { store->state->end_ext = value; }
void Ygeometry_add_pt(YGEOMETRY *store, double x, double y) { store->state->pts.push_back({x, y}); }
void Ygeometry_callback(YGEOMETRY *store, YGEOM_CALLBACK callback, int) { store->state->callback = callback; }

// Borrows the building state to run a two-point object through Ygeometry_obj_end, which clears
// kind and points at its end. Both are therefore put aside first and restored afterwards. The
// current layer applies, and a refusal is not passed on.
void Ygeometry_rect(YGEOMETRY *store, double x1, double y1, double x2, double y2) {
  YGEOMSTATE *s = store->state;
  int kind = s->kind;
  std::vector<YPOINT> pts;
  pts.swap(s->pts);
  s->kind = YGEOM_RECT;
  s->pts = {{x1, y1}, {x2, y2}};
  Ygeometry_obj_end(store, 1);
  s->kind = kind;  // an object under construction goes on
  s->pts.swap(pts);
}

void Ygeometry_rect2(YGEOMETRY *store, YRECT *r) { Ygeometry_rect(store, r->x1, r->y1, r->x2, r->y2); }

// The rectangles an object covers; false when it cannot be cut.
static bool cut(const YGEOMSTATE *s, std::vector<YRECT> &out) {
  const std::vector<YPOINT> &p = s->pts;
  out.clear();
  if (s->kind == YGEOM_RECT) {
    if (p.size() < 2) return false;
    // The two points may be any opposite corners: (5,1) and (2,4) give 2,1 to 5,4. Further points
    // are ignored.
    out.push_back({std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                   std::max(p[0].y, p[1].y)});
    return true;
  }
  if (s->kind == YGEOM_POLYGON) {
    // The buster calls take no handle, so one polygon must be fed and drained before the next
    // begins.
    Ybuster_init();
    for (const YPOINT &v : p) Ybuster_addpt(v.x, v.y);
    Ybuster_reorder();
    if (!Ybuster_verify("geometry store")) return false;
    // Corner 1 is the lower left, corner 2 gives the top and corner 4 the right side.
    for (YBUSTBOX *b; (b = Ybuster());) out.push_back({b->pt[1].x, b->pt[1].y, b->pt[4].x, b->pt[2].y});
    return true;
  }
  if (s->kind == YGEOM_PATH) {
    if (p.empty()) return false;
    double h = s->width / 2;
    // Styles other than 2 and 4 leave the ends flush.
    double es = s->style == 2 ? h : s->style == 4 ? s->start_ext : 0;
    double ee = s->style == 2 ? h : s->style == 4 ? s->end_ext : 0;
    // A lone point becomes a square with the path's width as its side, whatever the style.
    if (p.size() == 1) {
      out.push_back({p[0].x - h, p[0].y - h, p[0].x + h, p[0].y + h});
      return true;
    }
    for (size_t i = 0; i + 1 < p.size(); i++) {
      const YPOINT &a = p[i], &b = p[i + 1];
      if (a.x != b.x && a.y != b.y) return false;
      // Inner joints are always extended so that consecutive pieces meet.
      double ea = i == 0 ? es : h, eb = i + 2 == p.size() ? ee : h;
      if (a.y == b.y) {
        // ea belongs to a and eb to b whichever way the step runs. Going left from x 10 to 0 with
        // ea 1 and eb 2 gives -2 to 11. A step of zero length also takes this branch.
        bool right = b.x >= a.x;
        double x1 = right ? a.x - ea : b.x - eb, x2 = right ? b.x + eb : a.x + ea;
        out.push_back({x1, a.y - h, x2, a.y + h});
      } else {
        bool up = b.y >= a.y;
        double y1 = up ? a.y - ea : b.y - eb, y2 = up ? b.y + eb : a.y + ea;
        out.push_back({a.x - h, y1, a.x + h, y2});
      }
    }
    return true;
  }
  return false;
}

// Drops the derived tiles and areas but keeps the plane, which is cut in place. The erasure is
// logged even when no plane exists yet, so that a later build replays it.
static void erase(YGEOMSTATE::Layer &l, const YRECT &r) {
  YRECT e = {std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
  l.changed(true);
  l.changes.push_back({nullptr, e});
  if (l.plane) Ytile_delete_area(l.plane, &e);
}

// Cuts the points into rectangles, then keeps them as an object or erases them from the layer.
// Kind and points are cleared on every outcome, so the next object needs Ygeometry_new_obj again;
// layer, width, style and extensions carry over.
int Ygeometry_obj_end(YGEOMETRY *store, int mode) {
  YGEOMSTATE *s = store->state;
  int refused = 0;
  std::vector<YRECT> rects;
  YGEOMSTATE::Layer *l = layer_of(store, s->layer);
  if (!l) {
    if (mode == 1) Ymessage_print2(YMSG_ERROR, "Ygeometry_obj_end", "Layer %d is not in the geometry store.\n", s->layer);
    refused = 1;
  } else if (!cut(s, rects)) {
    refused = 1;
  } else if (mode == 1) {
    // Ids are used up by kept objects alone, in one sequence across the layers.
    YGEOM_OBJ *o = new_object(static_cast<int>(s->pts.size()), s->kind, s->layer, s->next_id++);
    for (int i = 0; i < o->n; i++) o->x[i + 1] = s->pts[i].x, o->y[i + 1] = s->pts[i].y;
    o->nrects = static_cast<int>(rects.size());
    o->rects = YMALLOC(std::max(o->nrects, 1), YRECT);
    std::copy(rects.begin(), rects.end(), o->rects);
    // Unlike an erasure, an addition drops the plane too; the next query rebuilds it from the log.
    l->changed();
    l->objects.push_back(o);
    l->changes.push_back({o, {}});
    s->last = o;
    // Called after the object is recorded, with the extent of its rectangles rather than of its
    // points, so a path's width is included.
    if (s->callback && o->nrects) {
      YRECT b = rects[0];
      for (const YRECT &r : rects)
        b = {std::min(b.x1, r.x1), std::min(b.y1, r.y1), std::max(b.x2, r.x2), std::max(b.y2, r.y2)};
      s->callback(o, b.x1, b.y1, b.x2, b.y2);
    }
  } else {
    for (const YRECT &r : rects) erase(*l, r);
  }
  s->kind = 0;
  s->pts.clear();
  return refused;
}

// Hands out the object's own arrays, not copies; they last until the store is emptied or freed.
int Ygeometry_point_info(YGEOMETRY *store, double **x, double **y) {
  YGEOM_OBJ *o = store ? store->state->last : nullptr;
  if (!o) return 0;
  if (x) *x = o->x;
  if (y) *y = o->y;
  return o->n;
}

void Ygeometry_erase_rect(YGEOMETRY *store, double x1, double y1, double x2, double y2) {
  YGEOMSTATE::Layer *l = store ? layer_of(store, store->state->layer) : nullptr;
  if (l) erase(*l, {x1, y1, x2, y2});
}

void Ygeometry_erase_rect2(YGEOMETRY *store, YRECT *r) {
  if (r) Ygeometry_erase_rect(store, r->x1, r->y1, r->x2, r->y2);
}

void Ygeometry_reinit_layer(YGEOMETRY *store, int layer) {
  YGEOMSTATE::Layer *l = layer_of(store, layer);
  if (!l) return;
  // The plane must go as well: it holds the result of the erasures and cannot give the lost area
  // back.
  l->changed();
  std::erase_if(l->changes, [](const Change &c) { return !c.object; });
}

YGEOM_OBJ *Ygeometry_objects(YGEOMETRY *store, int layer, int start) {
  YGEOMSTATE::Layer *l = layer_of(store, layer);
  if (!l) return nullptr;
  if (start) l->cursor = 0;
  return l->cursor < l->objects.size() ? l->objects[l->cursor++] : nullptr;
}

YRECT *Ygeometry_enum_rects(YGEOMETRY *store, int, YGEOM_OBJ *object, int start) {
  if (!store || !object) return nullptr;
  YGEOMSTATE *s = store->state;
  // A different object restarts the walk even when start is 0.
  if (start || s->rect_cursor_obj != object) s->rect_cursor_obj = object, s->rect_cursor = 0;
  return s->rect_cursor < object->nrects ? &object->rects[s->rect_cursor++] : nullptr;
}

// Replays the change log into a fresh plane on the first query after a drop. Later calls return
// the same plane, so data words set by callers last until an object is added or the layer is
// re-initialised.
YTILEPLANE *Ygeometry_layer_plane(YGEOMETRY *store, int layer) {
  YGEOMSTATE::Layer *l = layer_of(store, layer);
  if (!l) return nullptr;
  if (!l->plane) {
    l->plane = _Ytile_init(nullptr, 0, 0, 0);
    l->plane->layer = layer;
    std::vector<YRECT> up;
    for (Change &c : l->changes)
      if (c.object) {
        // Bottom to top, each piece meets the plane's tiles along its lower
        // side only: a long staircase then never walks a tall tile's side
        // once per step.
        up.assign(c.object->rects, c.object->rects + c.object->nrects);
        std::sort(up.begin(), up.end(), [](const YRECT &a, const YRECT &b) { return std::tie(a.y1, a.x1) < std::tie(b.y1, b.x1); });
        for (YRECT &r : up) Ytile_add(l->plane, &r, reinterpret_cast<void *>(1));
      } else
        Ytile_delete_area(l->plane, &c.erased);
  }
  return l->plane;
}

// Solid means a non-null data word, so a tile whose word a caller sets to null is passed over
// here.
static void solid_tiles(YTILEPLANE *plane, YRECT *area, std::vector<YTILE *> &out) {
  for (YTILE *t = _Ytile_enumerate(plane, area, nullptr); t; t = _Ytile_enumerate(plane, area, t))
    if (t->data) out.push_back(t);
}

YTILE *Ygeometry_enum_tiles(YGEOMETRY *store, int layer, YGEOM_OBJ *object, int start) {
  YTILEPLANE *plane = Ygeometry_layer_plane(store, layer);
  if (!plane) return nullptr;
  YGEOMSTATE *s = store->state;
  if (start) {
    s->under.clear();
    s->under_cursor = 0;
    // A merged tile can lie under several rectangles of the object, so repeats are filtered while
    // the order of first meeting is kept.
    std::unordered_set<YTILE *> seen;
    std::vector<YTILE *> found;
    for (int i = 0; object && i < object->nrects; i++) {
      found.clear();
      solid_tiles(plane, &object->rects[i], found);
      for (YTILE *t : found)
        if (seen.insert(t).second) s->under.push_back(t);
    }
  }
  return s->under_cursor < s->under.size() ? s->under[s->under_cursor++] : nullptr;
}

YGEOM_OBJ *Ygeometry_rectangles(YGEOMETRY *store, int layer, int start) {
  YTILEPLANE *plane = Ygeometry_layer_plane(store, layer);
  if (!plane) return nullptr;
  YGEOMSTATE::Layer &l = store->state->layers[layer];
  if (start) {
    // The records are reused by later walks until the layer's area changes; a start then merely
    // rewinds the cursor.
    if (l.tiles.empty()) {
      YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
      std::vector<YTILE *> found;
      solid_tiles(plane, &all, found);
      for (YTILE *t : found) {
        Ytile_rect(t, &r);
        YGEOM_OBJ *o = new_object(4, YGEOM_RECT, layer, static_cast<int>(l.tiles.size()) + 1);
        o->x[1] = o->x[2] = r.x1, o->x[3] = o->x[4] = r.x2;
        o->y[1] = o->y[4] = r.y1, o->y[2] = o->y[3] = r.y2;
        o->nrects = 1;
        o->rects = YMALLOC(1, YRECT);
        o->rects[0] = r;
        l.tiles.push_back(o);
      }
    }
    l.tile_cursor = 0;
  }
  return l.tile_cursor < l.tiles.size() ? l.tiles[l.tile_cursor++] : nullptr;
}

void Yunbust_init_store(YGEOMETRY *store, int layer) {
  YTILEPLANE *plane = Ygeometry_layer_plane(store, layer);
  YGEOMSTATE::Layer &l = store->state->layers[layer];
  if (!plane || l.areas) return;
  l.areas = Yunbust_init(0);
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  std::vector<YTILE *> found;
  solid_tiles(plane, &all, found);
  // Bottom up, then left to right: the areas come in the order of their lowest tile.
  std::sort(found.begin(), found.end(), [](YTILE *a, YTILE *b) { return a->y < b->y || (a->y == b->y && a->x < b->x); });
  for (YTILE *t : found) {
    Ytile_rect(t, &r);
    Yunbust_add_rect(l.areas, r.x1, r.y1, r.x2, r.y2);
  }
  // The un-buster receives coordinates alone, so the layer is stamped on its outlines here. This
  // also runs its walk to the end, and a reader must begin again with start 1.
  for (YGEOM_OBJ *o = Yunbust_enum(l.areas, 1); o; o = Yunbust_enum(l.areas, 0)) o->layer = layer;
}

// Holes (outlines without rectangles) are skipped; areas come bottom up.
YGEOM_OBJ *Ygeometry_enum_area(YGEOMETRY *store, int layer, YRECT *window, int start) {
  if (!layer_of(store, layer)) return nullptr;
  YGEOMSTATE *s = store->state;
  YGEOMSTATE::Layer &l = s->layers[layer];
  if (start) {
    if (!window) return nullptr;
    Yunbust_init_store(store, layer);
    // Remembered for the calls with start 0, whose window argument is not read. There is one
    // window per store, so a start on another layer replaces it.
    s->window = {std::min(window->x1, window->x2), std::min(window->y1, window->y2), std::max(window->x1, window->x2),
                 std::max(window->y1, window->y2)};
  }
  // Also ends a walk when the layer changed after its start, since the areas were dropped with the
  // change.
  if (!l.areas) return nullptr;
  const YRECT &w = s->window;
  for (YGEOM_OBJ *o = Yunbust_enum(l.areas, start); o; o = Yunbust_enum(l.areas, 0)) {
    start = 0;
    for (int i = 0; i < o->nrects; i++) {
      const YRECT &r = o->rects[i];
      // The comparisons include equality: a rectangle ending at x 10 meets a window beginning at x
      // 10.
      if (r.x1 <= w.x2 && w.x1 <= r.x2 && r.y1 <= w.y2 && w.y1 <= r.y2) return o;
    }
  }
  return nullptr;
}

void Ygeometry_draw(YGEOMETRY *store, YRECT *box, YGEOM_TILE_FUNC func, void *client) {
  if (!store || !box || !func) return;
  // Each layer's tiles are gathered before the first call of func, so the plane is not being
  // walked while func runs.
  std::vector<YTILE *> found;
  for (int layer = 1; layer <= store->layers; layer++) {
    if (!store->state->layers[layer].drawn) continue;
    found.clear();
    solid_tiles(Ygeometry_layer_plane(store, layer), box, found);
    for (YTILE *t : found) func(t, layer, client);
  }
}

// Works from the objects' own rectangles, so erasures do not shrink the box and layers switched
// off still count.
int Ygeometry_draw_bbox(YGEOMETRY *store, YRECT *box) {
  if (!store || !box) return 0;
  bool any = false;
  YRECT b = {0, 0, 0, 0};
  for (int layer = 1; layer <= store->layers; layer++)
    for (YGEOM_OBJ *o : store->state->layers[layer].objects)
      for (int i = 0; i < o->nrects; i++) {
        const YRECT &r = o->rects[i];
        b = any ? YRECT{std::min(b.x1, r.x1), std::min(b.y1, r.y1), std::max(b.x2, r.x2), std::max(b.y2, r.y2)} : r;
        any = true;
      }
  if (any) *box = b;
  return any;
}

// A layer out of range is ignored. Emptying the store with Ygeometry_start turns the layers on
// again.
void Ygeometry_draw_layer_state(YGEOMETRY *store, int layer, int state) {
  if (YGEOMSTATE::Layer *l = layer_of(store, layer)) l->drawn = state != 0;
}
