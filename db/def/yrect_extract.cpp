// Cutting ports and keepouts into placed rectangles.
#include "yrect_extract.h"

#include <algorithm>
#include <cmath>

#include "rules.h"
#include "ybuster.h"
#include "ymalloc.h"
#include "ytile.h"

namespace {

constexpr int kDefaultCapacity = 10;

// The placement transform of the orientation table; codes outside 0..7
// leave the point unturned.
void place_point(double px, double py, double x, double y, YORIENT o, double *rx, double *ry) {
  switch (o) {
    case 1: *rx = x + px; *ry = y - py; break;
    case 2: *rx = x - px; *ry = y + py; break;
    case 3: *rx = x - px; *ry = y - py; break;
    case 4: *rx = x - py; *ry = y - px; break;
    case 5: *rx = x + py; *ry = y + px; break;
    case 6: *rx = x - py; *ry = y + px; break;
    case 7: *rx = x + py; *ry = y - px; break;
    default: *rx = x + px; *ry = y + py; break;
  }
}

// A port's own points also take the outside library's mirror adjustment.
void place_port_point(double px, double py, double x, double y, YORIENT o, double *rx,
                      double *ry) {
  place_point(px, py, x, y, o, rx, ry);
  if (Ytrans_xflagG) *rx += 1;
  if (Ytrans_yflagG) *ry += 1;
}

// A rectangle turned about the origin and moved to (x, y), corners ordered.
YRECT place_rect(const YRECT &r, double x, double y, YORIENT o) {
  double ax, ay, bx, by;
  place_point(r.x1, r.y1, x, y, o, &ax, &ay);
  place_point(r.x2, r.y2, x, y, o, &bx, &by);
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

void append(ICRECTS *b, double x1, double y1, double x2, double y2, int layer) {
  if (b->count >= b->capacity) {
    int grown = b->capacity * 2;
    b->rects = YVECTOR_REALLOC(b->rects, 1, grown, ICRECT *);
    for (int i = b->capacity + 1; i <= grown; i++)
      b->rects[i] = static_cast<ICRECT *>(Ymalloc_blk(b->pool, sizeof(ICRECT)));
    b->capacity = grown;
  }
  *b->rects[++b->count] = {x1, y1, x2, y2, layer};
}

int filtered(ICRECTS *b, ICRECTS_SHAPE *shape, int layer) {
  return b->filter && b->filter(shape, layer, b->user);
}

int filtered_rect(ICRECTS *b, YRECT *rect, int layer) {
  ICRECTS_SHAPE shape{nullptr, nullptr, 0, rect, 1};
  return filtered(b, &shape, layer);
}

int filtered_polygon(ICRECTS *b, double *x, double *y, int count, int layer) {
  ICRECTS_SHAPE shape{x, y, count, nullptr, 0};
  return filtered(b, &shape, layer);
}

// Loads the cutter with the polygon's points (placed when asked); 0 when
// the cutter rejects it.
using PlaceFn = void (*)(double, double, double, double, YORIENT, double *, double *);
int load_cutter(const double *px, const double *py, int count, double x, double y, YORIENT o,
                int placed, PlaceFn place) {
  Ybuster_init();
  for (int i = 1; i <= count; i++) {
    double qx = px[i], qy = py[i];
    if (placed & 1) place(px[i], py[i], x, y, o, &qx, &qy);
    Ybuster_addpt(qx, qy);
  }
  Ybuster_reorder();
  return Ybuster_verify(" ");
}

// An outline of four corners (a closing copy of the first aside) whose
// edges turn between horizontal and vertical at every corner, placed when
// asked, is the one rectangle the cutter would answer: appended without
// loading the cutter (most ports are single rectangles).  False, with
// nothing appended, for any other outline, and for corners off the finite
// values or at minus zero, which the cutter takes as it has them.
bool append_rectangle(ICRECTS *b, const double *px, const double *py, int count, double x, double y, YORIENT o,
                      int placed, PlaceFn place, int layer) {
  if (count == 5 && px[5] == px[1] && py[5] == py[1]) count = 4;
  if (count != 4) return false;
  double qx[4], qy[4];
  for (int i = 0; i < 4; i++) {
    qx[i] = px[i + 1], qy[i] = py[i + 1];
    if (placed & 1) place(px[i + 1], py[i + 1], x, y, o, &qx[i], &qy[i]);
    for (double v : {qx[i], qy[i]})
      if (!std::isfinite(v) || (v == 0 && std::signbit(v))) return false;
  }
  // Edges 0 and 2 run one way, 1 and 3 the other, none of zero length.
  bool first_across = qy[0] == qy[1];
  for (int i = 0; i < 4; i++) {
    int j = (i + 1) % 4;
    bool across = (i % 2 == 0) == first_across;
    if (across ? (qy[i] != qy[j] || qx[i] == qx[j]) : (qx[i] != qx[j] || qy[i] == qy[j])) return false;
  }
  append(b, std::min(qx[0], qx[2]), std::min(qy[0], qy[2]), std::max(qx[0], qx[2]), std::max(qy[0], qy[2]), layer);
  return true;
}

// Corner 1 lower left, 2 upper left, 4 lower right.
void cut_into(ICRECTS *b, int layer) {
  while (YBUSTBOX *box = Ybuster()) {
    double x1 = box->pt[1].x, y1 = box->pt[1].y, x2 = box->pt[4].x, y2 = box->pt[2].y;
    if (x1 == x2 || y1 == y2) continue;
    append(b, x1, y1, x2, y2, layer);
  }
}

// Routing index of a layer id in the summary; 0 when there is none.
int routing_index(int layer) {
  if (!techG || layer < 1 || layer > techG->num_layers) return 0;
  return techG->index_of_layer[layer];
}

double half_width_of(int layer) {
  if (!techG || techG->num_routing < 1) return 0;
  int r = routing_index(layer);
  if (r < 1 || r > techG->num_routing) r = 1;
  return techG->half_width[r];
}

void box_add(YRECT *box, int *empty, double x1, double y1, double x2, double y2) {
  if (*empty) {
    *box = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    *empty = 0;
    return;
  }
  box->x1 = std::min({box->x1, x1, x2});
  box->y1 = std::min({box->y1, y1, y2});
  box->x2 = std::max({box->x2, x1, x2});
  box->y2 = std::max({box->y2, y1, y2});
}

// Snaps a rectangle's corner off the epsilon and keeps its size.
void remove_epsilon(double *x1, double *y1, double *x2, double *y2) {
  double w = *x2 - *x1, h = *y2 - *y1;
  *x1 = Yscale_remove_epsilon(*x1);
  *y1 = Yscale_remove_epsilon(*y1);
  *x2 = Yscale_remove_epsilon(*x1 + w);
  *y2 = Yscale_remove_epsilon(*y1 + h);
}

}  // namespace

ICRECTS *ICrects_init(int capacity, void *user) {
  if (capacity <= 0) capacity = kDefaultCapacity;
  ICRECTS *b = YCALLOC(1, ICRECTS);
  b->pool = Ymalloc_blk_init(capacity, sizeof(ICRECT));
  b->capacity = capacity;
  b->rects = YVECTOR_MALLOC(1, capacity, ICRECT *);
  for (int i = 1; i <= capacity; i++)
    b->rects[i] = static_cast<ICRECT *>(Ymalloc_blk(b->pool, sizeof(ICRECT)));
  b->user = user;
  return b;
}

void ICrects_empty(ICRECTS *buffer) {
  if (buffer) buffer->count = 0;
}

void ICrects_free(ICRECTS *buffer) {
  if (!buffer) return;
  Yfree_blk_fin(buffer->pool);
  YVECTOR_FREE(buffer->rects, 1);
  YFREE(buffer);
}

void ICrects_filter_func(ICRECTS *buffer, ICRECTS_FILTER filter) { buffer->filter = filter; }

int ICrects_port(ICRECTS *b, YPORT *port, double x, double y, YORIENT o, int placed) {
  if (!b || !port) return b ? b->count : 0;
  if (port->numpts == 1) {
    double cx = port->x[1], cy = port->y[1];
    if (placed & 1) place_port_point(port->x[1], port->y[1], x, y, o, &cx, &cy);
    double w = half_width_of(port->layer);
    YRECT square{cx - w, cy - w, cx + w, cy + w};
    if (!filtered_rect(b, &square, port->layer))
      append(b, square.x1, square.y1, square.x2, square.y2, port->layer);
  } else if (port->numpts >= 4 && !filtered_polygon(b, port->x, port->y, port->numpts, port->layer) &&
             !append_rectangle(b, port->x, port->y, port->numpts, x, y, o, placed, place_port_point, port->layer) &&
             load_cutter(port->x, port->y, port->numpts, x, y, o, placed, place_port_point)) {
    cut_into(b, port->layer);
  }
  for (YPGEOM *g = port->pgeom; g; g = g->next) {
    if (g->kind == 1) {
      for (int i = 1; i <= g->count; i++) {
        YRECT r = place_rect(g->rect[i], x, y, o);
        if (!filtered_rect(b, &r, g->layer)) append(b, r.x1, r.y1, r.x2, r.y2, g->layer);
      }
    } else if (g->count >= 4 && !filtered_polygon(b, g->x, g->y, g->count, g->layer) &&
               !append_rectangle(b, g->x, g->y, g->count, x, y, o, placed, place_point, g->layer) &&
               load_cutter(g->x, g->y, g->count, x, y, o, placed, place_point)) {
      // Fewer than four points make no area: nothing is appended for them.
      cut_into(b, g->layer);
    }
  }
  return b->count;
}

int ICrects_keepout(ICRECTS *b, YKEEPOUT *k, double x, double y, YORIENT o, int placed) {
  if (!b || !k) return b ? b->count : 0;
  int r = routing_index(k->layer);
  int wire = (k->flags & YKEEPOUT_WIRE) && r >= 1 && r <= techG->num_routing;
  double space = wire ? techG->spacing[r] : 0;
  if (k->flags & YKEEPOUT_POLYGON) {
    YBOUN *p = k->poly;
    if (!p || !load_cutter(p->x, p->y, p->count, x, y, o, placed, place_point)) return b->count;
    while (YBUSTBOX *box = Ybuster()) {
      double x1 = box->pt[1].x, y1 = box->pt[1].y, x2 = box->pt[4].x, y2 = box->pt[2].y;
      remove_epsilon(&x1, &y1, &x2, &y2);
      if (x1 == x2 || y1 == y2) continue;
      append(b, x1 - space, y1 - space, x2 + space, y2 + space, r);
    }
    return b->count;
  }
  if (!k->rect) return b->count;
  YRECT q = place_rect(*k->rect, x, y, o);
  remove_epsilon(&q.x1, &q.y1, &q.x2, &q.y2);
  if (wire) {
    // Square-flush ends keep their length: only the long sides move.
    int ends_flush = k->flags & YKEEPOUT_SQUAREFLUSH;
    int wide = q.x2 - q.x1 > q.y2 - q.y1;
    if (!ends_flush || wide) { q.y1 -= space; q.y2 += space; }
    if (!ends_flush || !wide) { q.x1 -= space; q.x2 += space; }
  }
  append(b, q.x1, q.y1, q.x2, q.y2, r);
  return b->count;
}

int ICrects_pgeom_bbox(YPGEOM *g, YRECT *box, int *layer) {
  if (!g || g->count < 1) return 1;
  *layer = g->layer;
  int empty = 1;
  for (int i = 1; i <= g->count; i++) {
    if (g->kind == 1)
      box_add(box, &empty, g->rect[i].x1, g->rect[i].y1, g->rect[i].x2, g->rect[i].y2);
    else
      box_add(box, &empty, g->x[i], g->y[i], g->x[i], g->y[i]);
  }
  return empty;
}

int ICrects_port_bbox(YPORT *port, YRECT *box, int *layer) {
  if (!port) return 1;
  int chosen = layer && *layer > 0 ? *layer : port->layer;
  int empty = 1;
  if (port->layer == chosen || !(layer && *layer > 0))
    for (int i = 1; i <= port->numpts; i++)
      box_add(box, &empty, port->x[i], port->y[i], port->x[i], port->y[i]);
  for (YPGEOM *g = port->pgeom; g; g = g->next) {
    YRECT gb;
    int gl;
    if (ICrects_pgeom_bbox(g, &gb, &gl)) continue;
    if (chosen == 0) chosen = gl;
    if (gl != chosen) continue;
    box_add(box, &empty, gb.x1, gb.y1, gb.x2, gb.y2);
  }
  if (layer && *layer <= 0) *layer = chosen;
  return empty;
}
