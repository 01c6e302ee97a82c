// The geometry store.
#include "ygeometry.h"

#include <algorithm>
#include <vector>

#include "ybuster.h"
#include "ymalloc.h"
#include "ymessage.h"

struct YGEOMSTATE {
  struct Layer {
    std::vector<YGEOM_OBJ *> objects;
    YTILEPLANE *plane = nullptr;  // null until asked for, dropped on change
    size_t cursor = 0;
  };
  std::vector<Layer> layers;  // 1..count (0 unused)
  int next_id = 1;
  int layer = 1;
  double width = 0;
  int style = 0;
  int kind = 0;  // of the object being built, 0 when none
  std::vector<YPOINT> pts;
  YGEOM_OBJ *rect_cursor_obj = nullptr;
  int rect_cursor = 0;
};

static void drop_object(YGEOM_OBJ *o) {
  YVECTOR_FREE(o->x, 1);
  YVECTOR_FREE(o->y, 1);
  Ymalloc_free(o->rects);
  Ymalloc_free(o);
}

static void clear(YGEOMSTATE *s) {
  for (auto &l : s->layers) {
    for (YGEOM_OBJ *o : l.objects) drop_object(o);
    if (l.plane) Ytile_free(l.plane);
  }
  s->layers.clear();
  s->next_id = 1;
  s->kind = 0;
  s->pts.clear();
}

YGEOMETRY *Ygeometry_start(YGEOMETRY *store, int layers, int) {
  if (!store) {
    store = YCALLOC(1, YGEOMETRY);
    store->state = new YGEOMSTATE;
  }
  clear(store->state);
  store->layers = std::max(layers, 0);
  store->state->layers.resize(static_cast<size_t>(store->layers) + 1);
  store->state->layer = 1;
  return store;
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
void Ygeometry_add_pt(YGEOMETRY *store, double x, double y) { store->state->pts.push_back({x, y}); }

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
    out.push_back({std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                   std::max(p[0].y, p[1].y)});
    return true;
  }
  if (s->kind == YGEOM_POLYGON) {
    Ybuster_init();
    for (const YPOINT &v : p) Ybuster_addpt(v.x, v.y);
    Ybuster_reorder();
    if (!Ybuster_verify("geometry store")) return false;
    for (YBUSTBOX *b; (b = Ybuster());) out.push_back({b->pt[1].x, b->pt[1].y, b->pt[4].x, b->pt[2].y});
    return true;
  }
  if (s->kind == YGEOM_PATH) {
    if (p.empty()) return false;
    double h = s->width / 2, e = s->style == 2 ? h : 0;
    if (p.size() == 1) {
      out.push_back({p[0].x - h, p[0].y - h, p[0].x + h, p[0].y + h});
      return true;
    }
    for (size_t i = 0; i + 1 < p.size(); i++) {
      const YPOINT &a = p[i], &b = p[i + 1];
      if (a.x != b.x && a.y != b.y) return false;
      // Inner joints are always extended so that consecutive pieces meet.
      double ea = i == 0 ? e : h, eb = i + 2 == p.size() ? e : h;
      if (a.y == b.y) {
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

int Ygeometry_obj_end(YGEOMETRY *store, int mode) {
  YGEOMSTATE *s = store->state;
  int refused = 0;
  std::vector<YRECT> rects;
  if (mode == 1) {
    if (s->layer < 1 || s->layer > store->layers) {
      Ymessage_print2(YMSG_ERROR, "Ygeometry_obj_end", "Layer %d is not in the geometry store.\n", s->layer);
      refused = 1;
    } else if (!cut(s, rects)) {
      refused = 1;
    } else {
      auto *o = YCALLOC(1, YGEOM_OBJ);
      o->n = static_cast<int>(s->pts.size());
      o->x = YVECTOR_MALLOC(1, std::max(o->n, 1), double);
      o->y = YVECTOR_MALLOC(1, std::max(o->n, 1), double);
      for (int i = 0; i < o->n; i++) o->x[i + 1] = s->pts[i].x, o->y[i + 1] = s->pts[i].y;
      o->id = s->next_id++;
      o->kind = s->kind;
      o->layer = s->layer;
      o->nrects = static_cast<int>(rects.size());
      o->rects = YMALLOC(std::max(o->nrects, 1), YRECT);
      std::copy(rects.begin(), rects.end(), o->rects);
      auto &l = s->layers[s->layer];
      l.objects.push_back(o);
      if (l.plane) {
        Ytile_free(l.plane);
        l.plane = nullptr;
      }
    }
  }
  s->kind = 0;
  s->pts.clear();
  return refused;
}

YGEOM_OBJ *Ygeometry_objects(YGEOMETRY *store, int layer, int start) {
  if (!store || layer < 1 || layer > store->layers) return nullptr;
  auto &l = store->state->layers[layer];
  if (start) l.cursor = 0;
  return l.cursor < l.objects.size() ? l.objects[l.cursor++] : nullptr;
}

YRECT *Ygeometry_enum_rects(YGEOMETRY *store, int, YGEOM_OBJ *object, int start) {
  if (!store || !object) return nullptr;
  YGEOMSTATE *s = store->state;
  if (start || s->rect_cursor_obj != object) s->rect_cursor_obj = object, s->rect_cursor = 0;
  return s->rect_cursor < object->nrects ? &object->rects[s->rect_cursor++] : nullptr;
}

YTILEPLANE *Ygeometry_layer_plane(YGEOMETRY *store, int layer) {
  if (!store || layer < 1 || layer > store->layers) return nullptr;
  auto &l = store->state->layers[layer];
  if (!l.plane) {
    l.plane = _Ytile_init(nullptr, 0, 0, 0);
    l.plane->layer = layer;
    for (YGEOM_OBJ *o : l.objects)
      for (int i = 0; i < o->nrects; i++) Ytile_add(l.plane, &o->rects[i], reinterpret_cast<void *>(1));
  }
  return l.plane;
}
