// The sizer's engine: the eight operations over tile planes (or, in
// tile-map mode, over the mapped files of their operands), the evaluation
// of every rule layer once, and the emptying between executions.
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "sizer.h"
#include "ymessage.h"
#include "ytile.h"
#include "ytilemap.h"
#include "ytrans.h"

namespace {

void *const kSolid = reinterpret_cast<void *>(1);
YRECT everywhereS = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

// Calls f(rect, solid) for every tile of a plane or a mapped map that
// overlaps the area (null: all), in the order of the area walk.
template <class F>
void each_enumerated(void *source, const YRECT *area, F &&f) {
  YRECT r;
  int solid = 0;
  YRECT *a = const_cast<YRECT *>(area);
  for (void *t = sizer_enumerate(source, a, nullptr, &r, &solid); t; t = sizer_enumerate(source, a, t, &r, &solid))
    f(r, solid != 0);
}

// Calls f(rect) for every solid tile that overlaps the area (null: all).
template <class F>
void each_solid(void *source, const YRECT *area, F &&f) {
  each_enumerated(source, area, [&](const YRECT &r, bool solid) {
    if (solid) f(r);
  });
}

// Calls f(rect, solid) for every tile of a whole plane or mapped map, in no
// particular order: a plane in memory is read in the order of its memory,
// not tile by tile across it.
template <class F>
void each_tile(void *source, F &&f) {
  if (sizer_tilemap_mode()) {
    each_enumerated(source, nullptr, f);
    return;
  }
  using Visit = std::remove_reference_t<F>;
  auto visit = [](YTILE *t, void *user) {
    YRECT rect;
    Ytile_rect(t, &rect);
    (*static_cast<Visit *>(user))(rect, t->data != nullptr);
  };
  Ytile_each_in_memory(static_cast<YTILEPLANE *>(source), &everywhereS, 0, visit, &f);
}

// A new plane holding the solid wherever a `paint` rectangle lies and no
// `clear` one does, built in one sweep.
YTILEPLANE *built(const std::vector<YRECT> &paint, const std::vector<YRECT> &clear = {}) {
  YTILEPLANE *out = sizer_new_plane();
  Ytile_build(out, paint.data(), static_cast<long>(paint.size()), clear.data(), static_cast<long>(clear.size()),
              kSolid);
  return out;
}

// A new plane holding the solid where between least and most of the
// rectangles lie.
YTILEPLANE *covered(const std::vector<YRECT> &rects, int least, int most) {
  YTILEPLANE *out = sizer_new_plane();
  Ytile_build_covered(out, rects.data(), static_cast<long>(rects.size()), least, most, kSolid);
  return out;
}

// The tiles of a plane or a mapped map (an upper bound of its solid ones).
long tiles_of(void *source) {
  return sizer_tilemap_mode() ? static_cast<TileMap *>(source)->count : static_cast<YTILEPLANE *>(source)->tiles;
}

// The solid rectangles of one operand, or of two one after the other.
std::vector<YRECT> solids(void *a, void *b = nullptr) {
  std::vector<YRECT> out;
  out.reserve(static_cast<size_t>(tiles_of(a) + (b ? tiles_of(b) : 0)));
  for (void *source : {a, b})
    if (source) each_solid(source, nullptr, [&](const YRECT &r) { out.push_back(r); });
  return out;
}

bool positive(const YRECT &r) { return r.x1 < r.x2 && r.y1 < r.y2; }

bool missing(void *plane, const char *routine) {
  if (plane) return false;
  Ymessage_print2(YMSG_ERROR, routine, "Plane is NULL.\n");
  return true;
}

}  // namespace

int sizer_tilemap_mode() { return (bmodeG & SIZER_BMODE_TILEMAP) != 0; }

YTILEPLANE *sizer_new_plane() { return _Ytile_init(nullptr, 0, 10000, 0); }

void *sizer_enumerate(void *source, YRECT *area, void *previous, YRECT *rect, int *solid) {
  if (sizer_tilemap_mode()) {
    auto *map = static_cast<TileMap *>(source);
    auto *prev = static_cast<YTILEMAP_TILE *>(previous);
    YTILEMAP_TILE *t = area ? Ytilemap_enumerate(map, area, prev) : Ytilemap_enum_all(map, prev);
    if (t) {
      Ytilemap_rect(t, rect);
      *solid = t->data != 0;
    }
    return t;
  }
  auto *plane = static_cast<YTILEPLANE *>(source);
  YTILE *t = _Ytile_enumerate(plane, area ? area : &everywhereS, static_cast<YTILE *>(previous));
  if (t) {
    Ytile_rect(t, rect);
    *solid = t->data != nullptr;
  }
  return t;
}

YTILEPLANE *sizer_or(void *a, void *b) {
  if (!a || !b) {
    Ymessage_print2(YMSG_ERROR, "sizer_or", "Planes are in error.\n");
    return nullptr;
  }
  return built(solids(a, b));
}

YTILEPLANE *sizer_sub(void *a, void *b) {
  if (!a || !b) return nullptr;
  return built(solids(a), solids(b));
}

// The tiles of each plane lie apart: where a tile of each lies, both hold
// solid; where just one does, one holds solid.
YTILEPLANE *sizer_and(void *a, void *b) {
  if (!a || !b) return nullptr;
  return covered(solids(a, b), 2, 2);
}

// A missing operand is reported as OR reports it.
YTILEPLANE *sizer_xor(void *a, void *b) {
  if (!a || !b) return sizer_or(a, b);
  return covered(solids(a, b), 1, 1);
}

YTILEPLANE *sizer_not(void *a) {
  if (missing(a, "sizer_not")) return nullptr;
  std::vector<YRECT> rects;
  each_enumerated(a, nullptr, [&](const YRECT &r, bool solid) {
    if (!solid) rects.push_back(r);
  });
  return built(rects);
}

YTILEPLANE *sizer_mcr(void *a) {
  if (missing(a, "sizer_mcr")) return nullptr;
  YTILEPLANE *out = sizer_new_plane();
  bool any = false;
  YRECT box{};
  each_solid(a, nullptr, [&](const YRECT &r) {
    if (!any) box = r;
    box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
    any = true;
  });
  if (any) Ytile_add(out, &box, kSolid);
  return out;
}

// Growing each strip and merging grows the shapes by the box from -left to
// +right in the selected directions.
YTILEPLANE *sizer_oversized(void *a, double left, double right, int mask) {
  if (missing(a, "sizer_oversized")) return nullptr;
  double l = zorvex_rint(left), r = zorvex_rint(right);
  std::vector<YRECT> rects;
  rects.reserve(static_cast<size_t>(tiles_of(a)));
  each_solid(a, nullptr, [&](YRECT g) {
    if (mask & SIZER_X) g.x1 -= l, g.x2 += r;
    if (mask & SIZER_Y) g.y1 -= l, g.y2 += r;
    if (positive(g)) rects.push_back(g);
  });
  return built(rects);
}

// Erosion by k: the points whose surroundings of half-size k (in the
// selected directions) lie inside the shapes.  The space around the shapes
// grown by k covers exactly the points that erosion takes away; so a shape
// of width 2k or less is gone there.  The operand's own space tiles are that
// space: one walk gives them and the shapes' box, with no plane built for
// the space.
YTILEPLANE *sizer_undersized(void *a, double amount, int mask) {
  if (missing(a, "sizer_undersized")) return nullptr;
  double k = zorvex_rint(amount);
  if (k < 0) return sizer_oversized(a, -k, -k, mask);
  if (k == 0) return sizer_oversized(a, 0, 0, mask);
  std::vector<YRECT> grown;
  grown.reserve(static_cast<size_t>(tiles_of(a)));
  bool any = false;
  YRECT box{};
  each_tile(a, [&](YRECT r, bool solid) {
    if (solid) {
      if (!any) box = r;
      box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
      any = true;
      return;
    }
    if (mask & SIZER_X) r.x1 -= k, r.x2 += k;
    if (mask & SIZER_Y) r.y1 -= k, r.y2 += k;
    grown.push_back(r);
  });
  // The shapes lie in their box: the box less the grown space is the erosion.
  if (!any) return sizer_new_plane();
  return built({box}, grown);
}

void sizer_map_path(const sizer_layer *layer, char *buffer, int size) {
  std::string name;
  if (layer->name) {
    for (const char *c = layer->name; *c; ++c) {
      unsigned char u = static_cast<unsigned char>(*c);
      bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                   strchr("_.:+-", u);
      if (plain && !(u == '.' && c == layer->name)) {
        name += *c;
      } else {
        char hex[4];
        snprintf(hex, sizeof hex, "%%%02X", u);
        name += hex;
      }
    }
    snprintf(buffer, size, "%s/%s:%d", "sizer", name.c_str(), layer->version);
  } else {
    snprintf(buffer, size, "%s/IC%d:%d", "sizer", layer->id, layer->version);
  }
}

void sizer_write_layer_map(sizer_layer *layer, int free_plane) {
  if (!layer->plane) return;
  char path[1200];
  sizer_map_path(layer, path, sizeof path);
  if (layer->map) Ytilemap_free(layer->map);
  layer->map = Ytilemap_init(layer->plane, path);
  if (free_plane) {
    Ytile_free(layer->plane);
    layer->plane = nullptr;
  }
}

YTILEPLANE *sizer_process_op(sizer_op *op, void *first, void *second) {
  bool mapped = sizer_tilemap_mode();
  bool own_first = false, own_second = false;
  if (mapped) {
    own_first = first && !Ytilemap_map(static_cast<TileMap *>(first), "r", 0);
    own_second = second && second != first && !Ytilemap_map(static_cast<TileMap *>(second), "r", 0);
  }
  void *a = first, *b = second;
  YTILEPLANE *out = nullptr;
  switch (op->code) {
    case SIZER_AND: out = sizer_and(a, b); break;
    case SIZER_OR: out = sizer_or(a, b); break;
    case SIZER_XOR: out = sizer_xor(a, b); break;
    case SIZER_SUB: out = sizer_sub(a, b); break;
    case SIZER_NOT: out = sizer_not(a); break;
    case SIZER_UNDERSIZED: out = sizer_undersized(a, op->a, op->mask); break;
    case SIZER_OVERSIZED: out = sizer_oversized(a, op->a, op->b, op->mask); break;
    case SIZER_MCR: out = sizer_mcr(a); break;
    default: Ymessage_print2(YMSG_ERROR, "sizer_process_op", "Unknown operation:%d\n", op->code);
  }
  if (own_first) Ytilemap_unmap(static_cast<TileMap *>(first));
  if (own_second) Ytilemap_unmap(static_cast<TileMap *>(second));
  return out;
}

namespace {

// Keeps an evaluated result as the layer's own: in tile-map mode a fresh
// plane goes to its file and the handle is the result.
void *keep_result(sizer_layer *layer, void *result, int is_map) {
  if (!result) return nullptr;
  if (!sizer_tilemap_mode()) {
    layer->plane = static_cast<YTILEPLANE *>(result);
    return result;
  }
  if (is_map) {
    layer->map = static_cast<TileMap *>(result);
    return result;
  }
  layer->plane = static_cast<YTILEPLANE *>(result);
  sizer_write_layer_map(layer, 1);
  return layer->map;
}

}  // namespace

void *sizer_evaluate_layer(sizer_layer *layer, int *is_map) {
  bool mapped = sizer_tilemap_mode();
  *is_map = mapped;
  void *own = mapped ? static_cast<void *>(layer->map) : static_cast<void *>(layer->plane);
  if (own || !layer->expression) return own;
  sizer_op *op = layer->expression;
  auto operand = [](sizer_layer *l) -> void * {
    if (!l) return nullptr;
    int result_is_map = 0;
    void *result = sizer_evaluate_layer(l, &result_is_map);
    return keep_result(l, result, result_is_map);
  };
  void *first = operand(op->first);
  void *second = operand(op->second);
  *is_map = 0;
  return sizer_process_op(op, first, second);
}

void sizer_evaluate() {
  sizer_state *s = sizer_stateG;
  if (!s) return;
  for (int i = 1; i <= s->layer_count; ++i) sizer_write_layer_map(s->layers[i], 0);
  for (int i = 1; i <= s->rule_count; ++i) {
    sizer_layer *layer = s->rules[i];
    int is_map = 0;
    void *result = sizer_evaluate_layer(layer, &is_map);
    if (result != (sizer_tilemap_mode() ? static_cast<void *>(layer->map) : static_cast<void *>(layer->plane)))
      keep_result(layer, result, is_map);
  }
}

void sizer_empty() {
  sizer_state *s = sizer_stateG;
  if (!s) return;
  for (int i = 1; i <= s->layer_count; ++i) {
    sizer_layer *layer = s->layers[i];
    if (layer->expression) {
      Ytile_free(layer->plane);
      layer->plane = nullptr;
    } else if (layer->plane) {
      Ytile_empty(layer->plane);
    }
    if (layer->map) Ytilemap_free(layer->map);
    layer->map = nullptr;
  }
}
