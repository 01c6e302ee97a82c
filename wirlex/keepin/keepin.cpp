// The keepin list and what its entries put into the tile planes.
#include "keepin.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pads.h"
#include "rules.h"
#include "ybuster.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

// Keeps fences and keepouts in one linked list and turns their outlines into rectangles for the
// router's tile planes. keepin_add checks an outline and puts it at the head of the list, and the
// find and remove functions walk that same list. add_keepins_op handles the ordinary entries and
// passes each rectangle to keepin_tile_op, while virtual_keepin_database does the same work for
// one entry that its caller names. Removing an entry from the list leaves its tiles in place, so
// tiles have to be taken out while the entry still exists.
KEEPIN *keepinsG;

namespace {

constexpr double kTiny = 0.00001;
// Serves both as the half side of a search box meant to span the whole plane and as the starting
// value when looking for a smallest distance.
constexpr double kPlane = 8796093022208.0;  // 2^43
bool keepins_addedS = false;

// Both vectors run from 1 to n, and keepin_free has to release them with the same lower bound. The
// points are left for the caller to fill.
KeepinOutline *outline_new(int n) {
  auto *o = static_cast<KeepinOutline *>(Ymalloc_malloc(sizeof(KeepinOutline)));
  o->x = static_cast<double *>(Yvector_alloc(1, n, sizeof(double)));
  o->y = static_cast<double *>(Yvector_alloc(1, n, sizeof(double)));
  o->n = n;
  return o;
}

void keepin_free(KEEPIN *k) {
  Yvector_free(k->outline->x, 1, sizeof(double));
  Yvector_free(k->outline->y, 1, sizeof(double));
  Ymalloc_free(k->outline);
  Ymalloc_free(k);
}

// The edge from point i to the next one, the last closing on the first.
void edge_points(const KeepinOutline *o, int i, double a[2], double b[2]) {
  int j = i == o->n ? 1 : i + 1;
  a[0] = o->x[i], a[1] = o->y[i];
  b[0] = o->x[j], b[1] = o->y[j];
}

// The layers an entry applies to: every routing layer for 0.
std::vector<int> entry_layers(const KEEPIN *k) {
  std::vector<int> layers;
  if (k->layer == 0)
    for (int l = 1; l <= router_tech()->nrouting; l++) layers.push_back(l);
  else
    layers.push_back(k->layer);
  return layers;
}

// Virtual entries are refused even when named by given; they go through virtual_keepin_database
// instead. A null given accepts every other entry of the wanted shape.
bool selected(const KEEPIN *k, const KEEPIN *given, int shape) {
  if (k->is_virtual) return false;
  if (given && k != given) return false;
  return shape == KEEPIN_BOTH || k->shape == shape;
}

// A non-null mark for covered tiles in the scratch planes. Only its being non-null matters; it
// points at nothing and must not be dereferenced.
void *const kBlocked = reinterpret_cast<void *>(static_cast<intptr_t>(0x40));

}  // namespace

// The rectangles of a keepout's outline; empty (after the cutter's report)
// when the outline is no rectilinear polygon.
std::vector<YRECT> keepin_area_rects(const KEEPIN *k) {
  std::vector<YRECT> rects;
  Ybuster_init();
  for (int i = 1; i <= k->outline->n; i++) Ybuster_addpt(k->outline->x[i], k->outline->y[i]);
  if (!Ybuster_verify("keepin_add")) return rects;
  while (YBUSTBOX *b = Ybuster()) {
    // Corners 1 and 3 of a cut box are opposite each other, lower left and upper right.
    YRECT r{b->pt[1].x, b->pt[1].y, b->pt[3].x, b->pt[3].y};
    if (r.x2 - r.x1 != 0 && r.y2 - r.y1 != 0) rects.push_back(r);
  }
  return rects;
}

// The walls of a fence's edges.
std::vector<YRECT> keepin_fence_walls(const KEEPIN *k) {
  std::vector<YRECT> walls;
  const KeepinOutline *o = k->outline;
  Ybuster_check_rect_init("Keepin");
  for (int i = 1; i <= o->n; i++) {
    double a[2], b[2];
    edge_points(o, i, a, b);
    // The checker carries state from edge to edge, so edges must be passed in outline order, and
    // the state read below belongs to the edge just checked. An edge it rejects gets no wall.
    if (Ybuster_check_rect(a[0], a[1], b[0], b[1])) continue;
    YRECT wall;
    if (keepin_edge_wall(&wall, a, b, Ybuster_get_rect_state(), o->n == 4)) walls.push_back(wall);
  }
  return walls;
}

// Coordinates are 1-based. Two points are opposite corners of a box: (0,0) and (4,2) are stored as
// (0,0), (0,2), (4,2), (4,0). Returns null if an edge fails the check, with the list unchanged;
// otherwise the list owns the new entry.
KEEPIN *keepin_add(double *x, double *y, int n, int layer, int shape, const char *context) {
  KeepinOutline *o;
  if (n == 2) {
    o = outline_new(4);
    o->x[1] = x[1], o->y[1] = y[1];
    o->x[2] = x[1], o->y[2] = y[2];
    o->x[3] = x[2], o->y[3] = y[2];
    o->x[4] = x[2], o->y[4] = y[1];
  } else {
    o = outline_new(n);
    for (int i = 1; i <= n; i++) o->x[i] = x[i], o->y[i] = y[i];
  }
  auto *k = static_cast<KEEPIN *>(Ymalloc_calloc(1, sizeof(KEEPIN)));
  k->outline = o;
  Ybuster_check_rect_init(context);
  for (int i = 1; i <= o->n; i++) {
    double a[2], b[2];
    edge_points(o, i, a, b);
    if (Ybuster_check_rect(a[0], a[1], b[0], b[1])) {
      keepin_free(k);
      return nullptr;
    }
  }
  k->layer = static_cast<short>(layer);
  k->options = KEEPIN_MADE;
  k->shape = shape;
  // Newest first, which decides the entry keepin_find returns when several fit equally well.
  k->next = keepinsG;
  keepinsG = k;
  return k;
}

// Horizontal plus vertical gap to the nearest edge, not to the area, so a point inside the outline
// also gets a distance above zero. For the edge (0,0)-(0,2) and the point (3,5) the gaps are 3 and
// 3, giving 6.
double keepin_dist(double x, double y, KEEPIN *keepin) {
  double best = kPlane;
  for (int i = 1; i <= keepin->outline->n; i++) {
    double a[2], b[2];
    edge_points(keepin->outline, i, a, b);
    double xlo = std::min(a[0], b[0]), xhi = std::max(a[0], b[0]);
    double ylo = std::min(a[1], b[1]), yhi = std::max(a[1], b[1]);
    double d = std::max(0.0, std::max(xlo, x) - std::min(xhi, x)) + std::max(0.0, std::max(ylo, y) - std::min(yhi, y));
    best = std::min(best, d);
  }
  return best;
}

// The first word is a layer name, a layer number or "all", and the rest are coordinates. Mode 4
// wants an entry whose leading corners equal them; other modes take the entry with the edge
// nearest to the first two, and return null if there are fewer than two.
KEEPIN *keepin_find(int n, const char *const *words, int shape, int mode) {
  int layer = 0;
  if (Ystricmp(words[0], "all") != 0) {
    layer = _Yreadpar_layer2id(words[0], 0);
    if (layer == -1) layer = atoi(words[0]);
    if (layer < 0 || layer > Yreadpar_numlayers()) {
      Ymessage_print2(YMSG_ERROR, "keepin_find", "Layer out of bounds:%d\n", layer);
      return nullptr;
    }
    // Entries hold router layer indexes, not parameter layer ids, so the id is translated before
    // comparing. Zero stays zero and matches entries on any layer.
    if (layer) layer = router_tech()->layer_index[layer];
  }
  std::vector<double> values;
  for (int i = 1; i < n; i++) values.push_back(Yscale_in(atof(words[i])));
  KEEPIN *best = nullptr;
  double best_distance = 0;
  for (KEEPIN *k = keepinsG; k; k = k->next) {
    if (k->is_virtual || k->shape != shape || (layer && k->layer != layer)) continue;
    const KeepinOutline *o = k->outline;
    if (mode == 4) {
      if (values.size() > 2 * static_cast<size_t>(o->n)) continue;
      bool same = true;
      for (size_t c = 0; c < values.size() && same; c++) {
        // Values alternate x and y over 1-based points: c = 0 is x[1], c = 1 is y[1], c = 2 is
        // x[2].
        double v = c % 2 ? o->y[c / 2 + 1] : o->x[c / 2 + 1];
        same = std::fabs(v - values[c]) < kTiny;
      }
      if (same) return k;
    } else if (values.size() >= 2) {
      double d = keepin_dist(values[0], values[1], k);
      if (!best || d < best_distance) best = k, best_distance = d;
    }
  }
  return best;
}

// Null removes all but the virtual entries. Walking by the address of the link lets the head be
// unlinked like any other entry.
void remove_keepins(KEEPIN *keepin) {
  for (KEEPIN **link = &keepinsG; *link;) {
    KEEPIN *k = *link;
    if (!k->is_virtual && (!keepin || k == keepin)) {
      *link = k->next;
      keepin_free(k);
    } else {
      link = &k->next;
    }
  }
}

void free_virtual_keepins() {
  for (KEEPIN **link = &keepinsG; *link;) {
    KEEPIN *k = *link;
    if (k->is_virtual) {
      *link = k->next;
      keepin_free(k);
    } else {
      link = &k->next;
    }
  }
}

// A negative value only asks; zero or above sets the flag first.
int keepins_added(int value) {
  if (value >= 0) keepins_addedS = value != 0;
  return keepins_addedS ? 1 : 0;
}

// Fences and plain keepouts are applied at once. Inverse keepouts are first gathered in one
// scratch plane per layer, because the open area is what none of them covers; handled singly, each
// would block the inside of the others.
void add_keepins_op(int op, KEEPIN *keepin, int shape) {
  RouterTech *t = router_tech();
  std::vector<YTILEPLANE *> scratch(t->nlayers + 1, nullptr);
  std::vector<bool> adjust(t->nlayers + 1, false);
  for (KEEPIN *k = keepinsG; k; k = k->next) {
    if (!selected(k, keepin, shape)) continue;
    keepins_addedS = true;
    std::vector<int> layers = entry_layers(k);
    if (k->shape == KEEPIN_FENCE) {
      for (YRECT wall : keepin_fence_walls(k))
        for (int l : layers) {
          YRECT r = wall;
          keepin_tile_op(op, l, &r, 0, TD_KEEPIN);
        }
      continue;
    }
    std::vector<YRECT> rects = keepin_area_rects(k);
    for (int l : layers) {
      if (l < 1 || l > t->nlayers) continue;
      if (!(k->options & KEEPIN_INVERSE)) {
        for (YRECT r : rects) keepin_tile_op(op, l, &r, 0, TD_OBS);
        continue;
      }
      if (!scratch[l]) scratch[l] = _Ytile_init(nullptr, 0, 20, 0);
      for (YRECT r : rects) Ytile_add(scratch[l], &r, kBlocked);
      if (k->options & KEEPIN_ADJUST_PINS) adjust[l] = true;
    }
  }
  // Inverse keepouts: everything of the die that no outline covered.
  YRECT die{SAdieG[0], SAdieG[2], SAdieG[1], SAdieG[3]};
  for (int l = 1; l <= t->nlayers; l++) {
    if (!scratch[l]) continue;
    if (adjust[l]) {
      // Pins are widened by the reach of the vias on this layer and marked as covered, so the
      // inverse keepout leaves them room. With margins of -2 and 2, a pin from 10 to 14 keeps 8 to
      // 16 free.
      YRECT margins;
      pin_bloat_margins(l, &margins);
      YRECT all{-kPlane, -kPlane, kPlane, kPlane};
      YTILEPLANE *real = rtilesG[l];
      std::vector<YRECT> pins;
      for (YTILE *tile = Ytile_enumerate(real, &all, nullptr); tile; tile = Ytile_enumerate(real, &all, tile)) {
        auto *d = static_cast<TILEDATA *>(tile->data);
        if (!d || !(d->flags & TD_PIN)) continue;
        YRECT r;
        Ytile_rect_orient(real, tile, &r);
        pins.push_back({r.x1 + margins.x1, r.y1 + margins.y1, r.x2 + margins.x2, r.y2 + margins.y2});
      }
      for (YRECT r : pins) Ytile_add(scratch[l], &r, kBlocked);
    }
    std::vector<YRECT> open;
    for (YTILE *tile = Ytile_enumerate(scratch[l], &die, nullptr); tile; tile = Ytile_enumerate(scratch[l], &die, tile)) {
      if (tile->data) continue;
      YRECT r;
      Ytile_rect(tile, &r);
      // Empty tiles can reach beyond the die, so each is cut to it.
      r = {std::max(r.x1, die.x1), std::max(r.y1, die.y1), std::min(r.x2, die.x2), std::min(r.y2, die.y2)};
      if (r.x2 - r.x1 > 0 && r.y2 - r.y1 > 0) open.push_back(r);
    }
    Ytile_free(scratch[l]);
    for (YRECT r : open) keepin_tile_op(op, l, &r, 0, TD_OBS);
  }
}

void add_keepins() { add_keepins_op(KEEPIN_OP_ADD, nullptr, KEEPIN_BOTH); }

void keepin_tile_op(int op, int layer, YRECT *rect, int net, int flags) {
  switch (op) {
    case KEEPIN_OP_ADD: {
      // Copied before the first call, which gets a modifiable pointer, so that both planes start
      // from the same rectangle.
      YRECT contour = *rect;
      epstile_create(PLANE_REAL, layer, rect, net, flags);
      if (routerG == 1 && layer >= 1 && layer <= router_tech()->nrouting)
        epstile_create(PLANE_CONTOUR, layer, &contour, net, flags);
      break;
    }
    case KEEPIN_OP_REMOVE:
      tile_delete_area(PLANE_REAL, layer, rect, net, flags, 0);
      break;
    case KEEPIN_OP_CONTOURS:
      convert_single_contour(rect, layer, 0);
      break;
    default:
      break;
  }
}

// The wall lies left of code 1 edges, below code 2, above code 3 and right of code 4, which is
// outside an outline running clockwise. With four points the side walls also stretch by w at both
// ends to close the corners: for the box (0,0)-(4,2) and w = 50, the left wall is (-50,-50)-(0,52)
// and the top one (0,2)-(4,52).
int keepin_edge_wall(YRECT *wall, const double a[2], const double b[2], int code, int four_points) {
  double w = 50 * router_tech()->spacing[1];
  double ax = a[0], ay = a[1], bx = b[0], by = b[1];
  switch (code) {
    case 1:
      *wall = four_points ? YRECT{ax - w, ay - w, bx, by + w} : YRECT{ax - w, ay, bx, by};
      return 1;
    case 2:
      *wall = {bx, by - w, ax, ay};
      return 1;
    case 3:
      *wall = {ax, ay, bx, by + w};
      return 1;
    case 4:
      *wall = four_points ? YRECT{bx, by - w, ax + w, ay + w} : YRECT{bx, by, ax + w, ay};
      return 1;
    default:
      return 0;
  }
}

// The union of the via rectangles on this layer, started from zero so that the low margins are
// never positive and the high ones never negative. Rectangles (-2,-1,2,1) and (-1,-3,1,3) give
// (-2,-3,2,3); without a via all four stay zero.
void pin_bloat_margins(int layer, YRECT *margins) {
  *margins = {0, 0, 0, 0};
  RouterTech *t = router_tech();
  for (int v = 1; v <= t->nvias; v++) {
    const RouterVia *via = t->vias[v];
    if (!via) continue;
    const ViaRectangle *r = via->lower == layer ? &via->lower_rect : via->upper == layer ? &via->upper_rect : nullptr;
    if (!r) continue;
    margins->x1 = std::min(margins->x1, r->x1);
    margins->y1 = std::min(margins->y1, r->y1);
    margins->x2 = std::max(margins->x2, r->x2);
    margins->y2 = std::max(margins->y2, r->y2);
  }
}

void epstile_create_back_all(int mode, int layer, YRECT *rect, int net, int flags) {
  YRECT r{Yscale_remove_epsilon(rect->x1), Yscale_remove_epsilon(rect->y1), Yscale_remove_epsilon(rect->x2),
          Yscale_remove_epsilon(rect->y2)};
  // Rounding can close up a thin rectangle, and such a one is dropped.
  if (r.x2 - r.x1 > 0 && r.y2 - r.y1 > 0) tile_create_back(mode, PLANE_REAL, layer, &r, net, flags, 0);
}

// Works on the given entry whether or not it is virtual or listed. Both shapes are tagged
// TD_KEEPIN here, unlike add_keepins_op, which tags keepouts TD_OBS, so tiles should be removed
// through the function that added them.
void virtual_keepin_database(KEEPIN *keepin, int op) {
  if (op != KEEPIN_OP_ADD && op != KEEPIN_OP_REMOVE && op != KEEPIN_OP_CONTOURS) {
    Ymessage_print(YMSG_ERROR, "virtual_keepin_database", "Unknown operation.\n");
    return;
  }
  bool fence = keepin->shape == KEEPIN_FENCE;
  std::vector<YRECT> rects = fence ? keepin_fence_walls(keepin) : keepin_area_rects(keepin);
  for (int l : entry_layers(keepin))
    for (YRECT r : rects) {
      if (fence && op == KEEPIN_OP_ADD) {
        epstile_create_back_all(1, l, &r, 0, TD_KEEPIN);
        continue;
      }
      r = {Yscale_remove_epsilon(r.x1), Yscale_remove_epsilon(r.y1), Yscale_remove_epsilon(r.x2),
           Yscale_remove_epsilon(r.y2)};
      if (r.x2 - r.x1 < kTiny || r.y2 - r.y1 < kTiny) continue;
      if (op == KEEPIN_OP_ADD)
        tile_create(PLANE_REAL, l, &r, 0, TD_KEEPIN);
      else if (op == KEEPIN_OP_REMOVE)
        tile_delete_area(PLANE_REAL, l, &r, 0, TD_KEEPIN, 0);
      else
        convert_single_contour(&r, l, 0);
    }
}
