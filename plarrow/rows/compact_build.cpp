// Building the compactor's constraint graphs: fixed graphs of one node per
// tile of a plane, and area graphs of the rows and macros with their
// routing areas, held apart by gaps and abutments and tied together
// inside one macro.
#include <algorithm>
#include <cmath>
#include <vector>

#include "groute.h"
#include "ygraph.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrow.h"
#include "ytrans.h"

namespace {

constexpr double kEnumLow = -2147483648.0, kEnumHigh = 2147483647.0;

int compare_keys(const void *a, const void *b) {
  auto *p = static_cast<const AREAKEY *>(a), *q = static_cast<const AREAKEY *>(b);
  if (p->region != q->region) return p->region < q->region ? -1 : 1;
  return p->index < q->index ? -1 : p->index > q->index;
}

double tile_top(const YTILE *t) { return t->rt->y; }
double tile_right(const YTILE *t) { return t->tr->x; }

// The tiles touching a tile's right side (top down) and top side (right to left).
template <class F>
void right_neighbours(YTILE *t, F &&f) {
  for (YTILE *n = t->tr; n && tile_top(n) > t->y; n = n->lb) f(n);
}
template <class F>
void top_neighbours(YTILE *t, F &&f) {
  for (YTILE *n = t->rt; n && tile_right(n) > t->x; n = n->bl) f(n);
}

ICCOMPACT *new_compaction(int kind, int count, double xorigin, double yorigin) {
  auto *c = YCALLOC(1, ICCOMPACT);
  c->kind = kind;
  c->capacity = count + 4;
  c->scratch = YVECTOR_CALLOC(1, c->capacity, int);
  for (int d : {DIR_X, DIR_Y}) {
    c->pred[d] = YVECTOR_CALLOC(1, c->capacity, int);
    c->succ[d] = YVECTOR_CALLOC(1, c->capacity, int);
    c->V[d] = YVECTOR_CALLOC(1, c->capacity, double);
    c->B[d] = YVECTOR_CALLOC(1, c->capacity, double);
    c->ledges[d] = new LEDGESET;
  }
  c->origin[DIR_X] = xorigin, c->origin[DIR_Y] = yorigin;
  return c;
}

YGRAPHEDGE *make_edge(YGRAPH *graph, double weight, YGRAPHNODE *from, YGRAPHNODE *to) {
  return Ygraph_edgeInsertByNodes(graph, compact_edge_word(from->number, to->number), weight, from, to);
}

void terminal_edges(YGRAPH *g, YGRAPHNODE *source, YGRAPHNODE *sink) {
  int n = g->num_nodes - 2;
  for (int i = 1; i <= n; i++) {
    YGRAPHNODE *node = g->nodes[i];
    if (!node->nback) make_edge(g, 0, source, node);
    if (!node->nadj) make_edge(g, 0, node, sink);
  }
}

YRECT tile_rect(YTILE *t) { return YRECT{t->x, t->y, tile_right(t), tile_top(t)}; }

RREGION *tile_region(YTILE *t) { return t ? static_cast<RREGION *>(t->data) : nullptr; }

bool row_or_macro(const RREGION *r) { return r && (r->type == REGION_ROW || r->type == REGION_MACRO); }

// Overlap positive in one coordinate and at least 0 in the other.
bool meets(const YRECT &a, const YRECT &b) {
  double ox = std::min(a.x2, b.x2) - std::max(a.x1, b.x1), oy = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
  return (ox > 0 && oy >= 0) || (oy > 0 && ox >= 0);
}

// Boxes that do not overlap are painted top down, each band left to
// right: the part of the plane below the band being painted is still
// whole strips of space, so each point search steps down into the strip
// that holds its point.  Painted along a curve through the boxes, a search
// stepping up goes through a strip across the whole plane and comes out at
// its far end, then walks back along the band above.
std::vector<int> raster_order(const std::vector<YRECT> &rects) {
  std::vector<int> order(rects.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = static_cast<int>(i);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const YRECT &p = rects[a], &q = rects[b];
    return p.y2 != q.y2 ? p.y2 > q.y2 : p.x1 < q.x1;
  });
  return order;
}

void paint_in_order(YTILEPLANE *plane, const std::vector<YRECT> &rects, const std::vector<int> &order,
                    const std::vector<AREABOX *> &datas) {
  for (int i : order) {
    YRECT r = rects[i];
    Ytile_add(plane, &r, datas[i]);
  }
  if (!order.empty()) Ytile_build_lookup(plane);
}

AREABOX *box_of(YTILE *t) { return t ? static_cast<AREABOX *>(t->data) : nullptr; }

// Rows count as one instance.
bool same_instance(const AREABOX *a, const AREABOX *b) { return a->object == b->object; }

// The region's width (x) or height (y) as its areas' ties use it.
double tie_extent(const RREGION *r, int dir) {
  if (r->type == REGION_ROW && r->row >= 1 && r->row <= static_cast<unsigned>(numRowsG)) {
    const YBLOCK *b = barrayG[r->row];
    bool vertical = b->orient & YBLK_VERTICAL;
    return dir == DIR_X ? (vertical ? b->height : b->length) : (vertical ? b->length : b->height);
  }
  return dir == DIR_X ? r->x2 - r->x1 : r->y2 - r->y1;
}

// The boxes of the rows and macros found (in the order found), in painting
// order with their areas copied beside them, and painted into both planes.
void make_boxes(YTILEPLANE *plane, YTILEPLANE *tplane, const std::vector<RREGION *> &found, AREABOX **boxes_out,
                YRECT **areas_out) {
  const size_t n = found.size();
  std::vector<YRECT> rects(n), swapped(n);
  long areas = 0;
  for (size_t i = 0; i < n; i++) {
    if (i + 8 < n) __builtin_prefetch(found[i + 8]), __builtin_prefetch(&found[i + 8]->areas);
    const RREGION *r = found[i];
    rects[i] = {r->x1, r->y1, r->x2, r->y2};
    swapped[i] = {r->y1, r->x1, r->y2, r->x2};
    if (r->areas) areas += r->areas->nh + r->areas->nv;
  }
  std::vector<int> order = raster_order(rects);
  auto *boxes = YCALLOC(n + 1, AREABOX);
  auto *copied = YMALLOC(areas + 1, YRECT);
  std::vector<AREABOX *> datas(n);
  long next = 0;
  for (size_t k = 0; k < n; k++) {
    if (k + 8 < n) __builtin_prefetch(found[order[k + 8]]), __builtin_prefetch(&found[order[k + 8]]->areas);
    if (k + 4 < n)
      if (const ROUTEAREAS *a = found[order[k + 4]]->areas) __builtin_prefetch(a);
    const RREGION *r = found[order[k]];
    AREABOX *box = &boxes[k];
    *box = AREABOX{r->x1, r->y1, r->x2, r->y2, {0, tie_extent(r, DIR_X), tie_extent(r, DIR_Y)}, r->object,
                   nullptr, r->index, 0, 0, 0};
    if (const ROUTEAREAS *a = r->areas) {
      box->areas = copied + next, box->nh = a->nh, box->nv = a->nv;
      for (int i = 1; i <= a->nh; i++) copied[next++] = a->h[i];
      for (int i = 1; i <= a->nv; i++) copied[next++] = a->v[i];
    }
    datas[order[k]] = box;
  }
  paint_in_order(plane, rects, order, datas);
  paint_in_order(tplane, swapped, raster_order(swapped), datas);
  *boxes_out = boxes, *areas_out = copied;
}

struct AreaBuild {
  ICCOMPACT *c;

  // A box's own node (index 0) and its areas' nodes follow one another.
  YGRAPHNODE *node(int dir, const AREABOX *box, int index) {
    YGRAPH *g = c->graph[dir];
    if (box->node && index >= 0 && index <= box->nh + box->nv) return g->nodes[box->node + index];
    AREAKEY k{box->region, index};
    return Ygraph_nodeFind(g, &k);
  }
  void edge(int dir, const AREABOX *b1, int i1, const AREABOX *b2, int i2, double w) {
    YGRAPHNODE *n1 = node(dir, b1, i1), *n2 = node(dir, b2, i2);
    if (!n1 || !n2) {
      Ymessage_print(YMSG_ERROR, "ICcompact_add_area_edge", "Can't find nodes of graph.\n");
      return;
    }
    if (n1 != n2) defer({n1, n2, w, dir, false});
  }
  void ledge(int dir, const AREABOX *b1, int i1, const AREABOX *b2, int i2, double w) {
    YGRAPHNODE *a = node(dir, b1, i1), *b = node(dir, b2, i2);
    if (!a || !b) {
      Ymessage_print(YMSG_ERROR, "add_area_ledge", "Can't find nodes of graph.\n");
      return;
    }
    // One that is refused is refused at once, with its message.
    if (w > 0) ICcompact_addLeftEdge(c, a, b, dir, w);
    else defer({a, b, w, dir, true});
  }
  // The edges and left edges a walk finds are made a batch at a time, each
  // kind in the order it found them: their nodes and lists lie anywhere in
  // memory on a large graph, and are fetched a few edges ahead.  A batch
  // stays in the cache; the edges of a whole walk would not.
  struct Later {
    YGRAPHNODE *from, *to;
    double weight;
    int dir;
    bool left;
  };
  std::vector<Later> later;
  void defer(const Later &l) {
    later.push_back(l);
    if (later.size() == 1024) make();
  }
  void make() {
    constexpr size_t kNodes = 16, kLists = 8;
    for (size_t k = 0; k < later.size(); k++) {
      if (k + kNodes < later.size()) __builtin_prefetch(later[k + kNodes].from), __builtin_prefetch(later[k + kNodes].to);
      if (const Later *l = k + kLists < later.size() ? &later[k + kLists] : nullptr; l && !l->left) {
        if (l->from->adj) __builtin_prefetch(l->from->adj + l->from->nadj + 1);
        if (l->to->back) __builtin_prefetch(l->to->back + l->to->nback + 1);
      }
      const Later &e = later[k];
      if (e.left) ICcompact_addLeftEdge(c, e.from, e.to, e.dir, e.weight);
      else make_edge(c->graph[e.dir], e.weight, e.from, e.to);
    }
    later.clear();
  }
};

double centre(double a, double b) { return zorvex_rint((a + b) / 2); }

// Gap edges from T's east (north) areas to M's west (south) areas that
// both meet the gap and overlap across it.
void gap_edges(AreaBuild &b, int dir, const AREABOX *T, const AREABOX *M, const YRECT &gap, double space) {
  if (!T->areas || !M->areas) return;
  bool x = dir == DIR_X;
  double tcx = centre(T->x1, T->x2), tcy = centre(T->y1, T->y2);
  double mcx = centre(M->x1, M->x2), mcy = centre(M->y1, M->y2);
  int tn = x ? T->nh : T->nv, mn = x ? M->nh : M->nv;
  const YRECT *ta = T->areas + (x ? 0 : T->nh), *ma = M->areas + (x ? 0 : M->nh);
  for (int i = 1; i <= tn; i++) {
    const YRECT &r = ta[i - 1];
    if ((x ? r.x2 : r.y2) < 0) continue;
    YRECT abs{r.x1 + tcx, r.y1 + tcy, r.x2 + tcx, r.y2 + tcy};
    if (!meets(abs, gap)) continue;
    double w = std::max(0.0, x ? r.x2 - r.x1 : r.y2 - r.y1) + space;
    for (int j = 1; j <= mn; j++) {
      const YRECT &q = ma[j - 1];
      if ((x ? q.x2 : q.y2) > 0) continue;
      YRECT mabs{q.x1 + mcx, q.y1 + mcy, q.x2 + mcx, q.y2 + mcy};
      if (!meets(mabs, gap)) continue;
      double overlap = x ? std::min(abs.y2, mabs.y2) - std::max(abs.y1, mabs.y1)
                         : std::min(abs.x2, mabs.x2) - std::max(abs.x1, mabs.x1);
      if (overlap <= 0) continue;
      b.edge(dir, T, x ? i : T->nh + i, M, x ? j : M->nh + j, w);
    }
  }
}

}  // namespace

ICCOMPACT *ICcompact_build_fixed(YTILEPLANE *plane, COMPACT_NODE_FUNC node_fn, COMPACT_WEIGHT_FUNC weight_fn,
                                 COMPACT_SKIP_FUNC skip_fn, double xorigin, double yorigin) {
  YRECT area{kEnumLow, kEnumLow, kEnumHigh, kEnumHigh};
  std::vector<YTILE *> tiles;
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t))
    if (t->data && !(skip_fn && skip_fn(t))) tiles.push_back(t);
  ICCOMPACT *c = new_compaction(COMPACT_FIXED, static_cast<int>(tiles.size()), xorigin, yorigin);
  c->graph[DIR_X] = Ygraph_init(nullptr, nullptr, nullptr, 1);
  c->graph[DIR_Y] = Ygraph_init(nullptr, nullptr, nullptr, 1);
  for (YTILE *t : tiles) {
    YGRAPHNODE *xn = Ygraph_nodeInsert(c->graph[DIR_X], t);
    if (node_fn) node_fn(xn, t, DIR_X);
    YGRAPHNODE *yn = Ygraph_nodeInsert(c->graph[DIR_Y], t);
    if (node_fn) node_fn(yn, t, DIR_Y);
  }
  auto counted = [&](YTILE *n) { return n->data && !(skip_fn && skip_fn(n)); };
  auto link = [&](int dir, YTILE *t, YTILE *n) {
    YGRAPH *g = c->graph[dir];
    YGRAPHNODE *a = Ygraph_nodeFind(g, t), *b = Ygraph_nodeFind(g, n);
    if (!a || !b) {
      Ymessage_print(YMSG_ERROR, "add_edge", "Can't find nodes of graph.\n");
      return;
    }
    int out = 0;
    double w = weight_fn ? weight_fn(t, n, dir, &out) : 0;
    make_edge(g, w, a, b);
    if (out) ICcompact_addLeftEdge(c, b, a, dir, weight_fn(n, t, dir, &out));
  };
  for (YTILE *t : tiles) {
    right_neighbours(t, [&](YTILE *n) {
      if (counted(n)) link(DIR_X, t, n);
    });
    top_neighbours(t, [&](YTILE *n) {
      if (counted(n)) link(DIR_Y, t, n);
    });
  }
  c->source[DIR_X] = Ygraph_nodeInsert(c->graph[DIR_X], plane->left);
  c->sink[DIR_X] = Ygraph_nodeInsert(c->graph[DIR_X], plane->right);
  c->source[DIR_Y] = Ygraph_nodeInsert(c->graph[DIR_Y], plane->bottom);
  c->sink[DIR_Y] = Ygraph_nodeInsert(c->graph[DIR_Y], plane->top);
  for (int d : {DIR_X, DIR_Y}) terminal_edges(c->graph[d], c->source[d], c->sink[d]);
  return c;
}

namespace {

// The nodes of two area keys; false, with the message, when one is missing.
bool area_nodes(YGRAPH *graph, int r1, int i1, int r2, int i2, const char *routine, YGRAPHNODE **n1,
                YGRAPHNODE **n2) {
  AREAKEY a{r1, i1}, b{r2, i2};
  *n1 = Ygraph_nodeFind(graph, &a), *n2 = Ygraph_nodeFind(graph, &b);
  if (*n1 && *n2) return true;
  Ymessage_print(YMSG_ERROR, routine, "Can't find nodes of graph.\n");
  return false;
}

}  // namespace

YGRAPHEDGE *ICcompact_add_area_edge(YGRAPH *graph, int r1, int i1, int r2, int i2, double weight) {
  YGRAPHNODE *n1, *n2;
  if (!area_nodes(graph, r1, i1, r2, i2, "ICcompact_add_area_edge", &n1, &n2) || n1 == n2) return nullptr;
  return make_edge(graph, weight, n1, n2);
}

YGRAPHEDGE *ICcompact_find_area_edge(YGRAPH *graph, int r1, int i1, int r2, int i2) {
  YGRAPHNODE *n1, *n2;
  if (!area_nodes(graph, r1, i1, r2, i2, "ICcompact_find_area_edge", &n1, &n2)) return nullptr;
  return Ygraph_edgeFindByNodes(graph, n1, n2);
}

LEFTEDGE *ICcompact_find_area_ledge(YGRAPH *graph, LEDGESET *ledges, int r1, int i1, int r2, int i2) {
  YGRAPHNODE *n1, *n2;
  if (!area_nodes(graph, r1, i1, r2, i2, "ICcompact_find_area_ledge", &n1, &n2)) return nullptr;
  return find_left_edge(ledges, n1, n2);
}

ICCOMPACT *ICcompact_area(YTILEPLANE *regions, COMPACT_NODE_FUNC, double xorigin, double yorigin, double xspace,
                          double yspace) {
  // The row and macro boxes, and their transpose.
  YTILEPLANE *plane = _Ytile_init(nullptr, 0, 0, 0), *tplane = _Ytile_init(nullptr, 0, 0, 0);
  YRECT all{kEnumLow, kEnumLow, kEnumHigh, kEnumHigh};
  std::vector<RREGION *> found;
  YRECT extent{kEnumHigh, kEnumHigh, kEnumLow, kEnumLow};
  for (YTILE *t = Ytile_enumerate(regions, &all, nullptr); t; t = Ytile_enumerate(regions, &all, t)) {
    RREGION *r = tile_region(t);
    if (!row_or_macro(r)) continue;
    found.push_back(r);
    extent = {std::min(extent.x1, r->x1), std::min(extent.y1, r->y1), std::max(extent.x2, r->x2),
              std::max(extent.y2, r->y2)};
  }
  if (extent.x1 < extent.x2 && extent.y1 < extent.y2) {
    YRECT swapped{extent.y1, extent.x1, extent.y2, extent.x2};
    Ytile_expect_area(plane, &extent);
    Ytile_expect_area(tplane, &swapped);
  }
  // The boxes never overlap, so the order they are painted in changes
  // nothing but the length of the point searches.
  AREABOX *boxes;
  YRECT *box_areas;
  make_boxes(plane, tplane, found, &boxes, &box_areas);
  std::vector<YTILE *> tiles;
  int count = 0;
  for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
    AREABOX *box = box_of(t);
    if (!box) continue;
    tiles.push_back(t);
    if (!box->areas)
      Ymessage_print2(YMSG_WARNING, "count_new_area_nodes", "Region routing info is NULL for region:%d\n", box->region);
    count += 1 + box->nh + box->nv;
  }
  ICCOMPACT *c = new_compaction(COMPACT_AREA, count, xorigin, yorigin);
  c->plane = plane, c->tplane = tplane;
  c->boxes = boxes, c->box_areas = box_areas;
  c->space[DIR_X] = xspace, c->space[DIR_Y] = yspace;
  c->graph[DIR_X] = Ygraph_init(compare_keys, nullptr, nullptr, 1);
  c->graph[DIR_Y] = Ygraph_init(compare_keys, nullptr, nullptr, 1);
  c->keys = YVECTOR_CALLOC(1, c->capacity, AREAKEY);
  auto add_key = [&](int region, int index) {
    AREAKEY *k = &c->keys[++c->nkeys];
    *k = AREAKEY{region, index};
    return k;
  };
  AreaBuild b{c, {}};
  // A region is met again in another tile of its box, or (under one number)
  // in another box: its nodes are made once.
  int last_region = 0;
  for (YTILE *t : tiles) last_region = std::max(last_region, box_of(t)->region);
  std::vector<char> made(static_cast<size_t>(last_region) + 1, 0);
  for (YTILE *t : tiles) {
    AREABOX *box = box_of(t);
    int areas = box->nh + box->nv;
    bool fresh = box->region >= 0 && !made[box->region];
    for (int i = 0; i <= areas; i++) {
      AREAKEY *k = add_key(box->region, i);
      YGRAPHNODE *n = Ygraph_nodeInsert(c->graph[DIR_X], k);
      Ygraph_nodeInsert(c->graph[DIR_Y], k);
      if (i == 0 && fresh) box->node = n->number, made[box->region] = 1;
    }
  }
  // Gaps and abutments along x; along y on the transposed plane.
  for (int dir : {DIR_X, DIR_Y}) {
    bool x = dir == DIR_X;
    // The box plane's tiles were listed above.
    std::vector<YTILE *> transposed;
    if (!x)
      for (YTILE *wt = Ytile_enumerate(tplane, &all, nullptr); wt; wt = Ytile_enumerate(tplane, &all, wt))
        if (box_of(wt)) transposed.push_back(wt);
    const std::vector<YTILE *> &walked = x ? tiles : transposed;
    for (size_t k = 0; k < walked.size(); k++) {
      // The boxes a few tiles on, and then their areas, are fetched ahead:
      // the walk over the transposed plane meets the boxes out of order.
      if (k + 8 < walked.size()) __builtin_prefetch(box_of(walked[k + 8]));
      if (k + 4 < walked.size()) __builtin_prefetch(box_of(walked[k + 4])->areas);
      YTILE *wt = walked[k];
      AREABOX *T = box_of(wt);
      right_neighbours(wt, [&](YTILE *n) {
        if (AREABOX *N = box_of(n)) {
          if (!same_instance(T, N))
            b.edge(dir, T, 0, N, 0, (x ? T->x2 - T->x1 : T->y2 - T->y1) + c->space[dir]);
          return;
        }
        YRECT g = tile_rect(n);
        YRECT gap = x ? g : swap_xy(g);
        right_neighbours(n, [&](YTILE *m) {
          AREABOX *M = box_of(m);
          if (M && M != T) gap_edges(b, dir, T, M, gap, c->space[dir]);
        });
      });
    }
    b.make();
  }
  // Ties inside a region and between the parts of one macro.
  for (YTILE *t : tiles) {
    AREABOX *T = box_of(t);
    if (!T->areas) continue;
    top_neighbours(t, [&](YTILE *n) {
      AREABOX *N = box_of(n);
      if (!N || !same_instance(T, N)) return;
      double d = N->x1 - T->x1;
      if (d >= 0) {
        b.edge(DIR_X, T, 0, N, 0, d);
        b.ledge(DIR_X, N, 0, T, 0, -d);
      } else {
        b.edge(DIR_X, N, 0, T, 0, -d);
        b.ledge(DIR_X, T, 0, N, 0, d);
      }
      double h = T->y2 - T->y1;
      b.edge(DIR_Y, T, 0, N, 0, h);
      b.ledge(DIR_Y, N, 0, T, 0, -h);
    });
    // Each area hangs off its region's node: one left of or below the
    // centre by its own extent, one right of or above it by the region's.
    for (int d : {DIR_X, DIR_Y}) {
      const int n = d == DIR_X ? T->nh : T->nv, first = d == DIR_X ? 0 : T->nh;
      for (int i = 1; i <= n; i++) {
        const YRECT &r = T->areas[first + i - 1];
        const double lo = d == DIR_X ? r.x1 : r.y1, hi = d == DIR_X ? r.x2 : r.y2;
        const int k = first + i;
        if (hi <= 0) {
          b.edge(d, T, k, T, 0, hi - lo);
          b.ledge(d, T, 0, T, k, -(hi - lo));
        } else {
          b.edge(d, T, 0, T, k, T->extent[d]);
          b.ledge(d, T, k, T, 0, -T->extent[d]);
        }
      }
    }
  }
  b.make();
  for (int d : {DIR_X, DIR_Y}) {
    AREAKEY *s = add_key(0, c->nkeys + 1);
    c->source[d] = Ygraph_nodeInsert(c->graph[d], s);
    AREAKEY *t = add_key(0, c->nkeys + 1);
    c->sink[d] = Ygraph_nodeInsert(c->graph[d], t);
  }
  for (int d : {DIR_X, DIR_Y}) terminal_edges(c->graph[d], c->source[d], c->sink[d]);
  return c;
}
