// Required pin areas: for every pin of every routed net, the short path from
// the pin's tiles to free space in the bands just above and below its cell,
// kept per routing layer in a quad tree that the contour build fills behind
// the existing tiles and the rip-up repaints.
#include <set>
#include <vector>

#include "route.h"
#include "structure.h"
#include "ymalloc.h"
#include "yquad.h"
#include "yrbtree.h"

namespace {

// Searches, pin by pin, a path from the pin's tiles to the free bands and collects the paths'
// rectangles in one quad tree per layer. The tmp2 planes hold the bands and the verify planes the
// path found; both are scratch space, reused from pin to pin. The trees are gathered in a local
// array and handed to pin_requiredG only after the last net.
constexpr double kQuadSize = 4096, kQuadExtent = 17592186044416.0;  // 2^44

using Trees = YQUAD **;  // 1..nrouting, or null

// Creates the array and the layer's tree on first use, so both stay null where no path was
// recorded; layer must lie in 1..nrouting, the size of the array.
YQUAD *required_layer_tree(Trees *trees, int layer) {
  RouterTech *t = router_tech();
  if (!*trees) *trees = YCALLOC(t->nrouting + 1, YQUAD *);
  if (!(*trees)[layer]) (*trees)[layer] = Yquad_init(kQuadSize, kQuadExtent);
  return (*trees)[layer];
}

Trees optimize_required_trees(Trees trees) {
  for (int layer = 1; trees && layer <= router_tech()->nrouting; layer++)
    if (trees[layer]) Yquad_optimize(trees[layer]);
  return trees;
}

int goal_order(const void *a, const void *b) { return compare_goals(const_cast<void *>(a), const_cast<void *>(b)); }

// The tree owns the goals it accepts; one that compares equal to an earlier goal is freed at once.
void insert_goal(YRBTREE *tree, int layer, YTILE *tile, const YRECT &rect, TILEDATA *data) {
  auto *g = YCALLOC(1, GOAL);
  *g = {static_cast<unsigned short>(layer), 0, tile, rect, data, false};
  if (!Yrbtree_insertIfUnique(tree, g)) Ymalloc_free(g);
}

void free_goals(YRBTREE *tree) {
  Yrbtree_free(tree, [](void *g) { Ymalloc_free(g); });
}

bool horizontal_capable(int layer) {
  int d = techG->direction[layer] & 0xf;
  return d == 1 || d == 3;
}

// Clears from the band plane every tile of the layer's real plane inside
// the big box, grown by what the pin's wire must keep from it.
void carve_band_obstacles(YTILEPLANE *band, int layer, const YRECT &box, int net) {
  RouterTech *t = router_tech();
  YRECT area = box;
  std::vector<YRECT> carved;
  for (YTILE *tile = Ytile_enumerate(rtilesG[layer], &area, nullptr); tile;
       tile = Ytile_enumerate(rtilesG[layer], &area, tile)) {
    auto *d = static_cast<TILEDATA *>(tile->data);
    if (!d) continue;
    YRECT r;
    Ytile_rect_orient(rtilesG[layer], tile, &r);
    double w, wv;
    bool own = d->net == net && net >= 1 && net <= numnetsG && (netarrayG[net]->flags & 0x2);
    if (own) {
      w = special_net_width(net, layer), wv = special_net_width_vert(net, layer);
    } else {
      // Net 0 has no width of its own, so this yields the layer's alternate or normal widths.
      net_wire_widths(0, layer, &w, &wv);
    }
    if (d->flags & (TD_OBS | TD_KEEPIN)) {
      double hw, hv;
      net_half_widths(0, layer, &hw, &hv);
      // Obstructions and keep-ins grow by half a wire only, without any spacing.
      r.x1 -= hw - t->eps, r.x2 += hw - t->eps, r.y1 -= hv - t->eps, r.y2 += hv - t->eps;
    } else {
      double s[4] = {0, 0, 0, 0};
      YRECT shape = r;
      spacing_table_rect(&shape, layer, net, s, 0);
      // Other tiles grow by half the width plus the spacing, less eps. A tile 10..12 with width 2
      // and spacing 3 clears from 6 to 16, short of eps at each end, so a wire centre at exactly 6
      // remains possible.
      r.x1 -= 0.5 * w + s[0] - t->eps, r.x2 += 0.5 * w + s[2] - t->eps;
      r.y1 -= 0.5 * wv + s[1] - t->eps, r.y2 += 0.5 * wv + s[3] - t->eps;
    }
    carved.push_back(r);
  }
  for (YRECT &r : carved) Ytile_add(band, &r, nullptr);
}

// Every free contour tile inside a band tile is a target.
void add_band_targets(YRBTREE *targets, YTILEPLANE *band, int net, int layer) {
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (YTILE *b = Ytile_enumerate(band, &all, nullptr); b; b = Ytile_enumerate(band, &all, b)) {
    if (!b->data) continue;
    YRECT r;
    Ytile_rect_orient(band, b, &r);
    for (YTILE *c = Ytile_enumerate(ctilesG[layer], &r, nullptr); c; c = Ytile_enumerate(ctilesG[layer], &r, c)) {
      auto *d = static_cast<TILEDATA *>(c->data);
      // The goal pairs the contour tile with the band's rectangle, which confines the target to
      // the band even where the contour tile reaches beyond it.
      if (!d || !(d->flags & (TD_OBS | TD_KEEPIN | TD_PIN))) insert_goal(targets, layer, c, r, tiledata(TD_METAL, layer, net));
    }
  }
}

void record_required_path(Trees *trees, ClSegment *path, int net) {
  // This call frees the path, so from here on its shape is read back from the verify planes.
  if (add_centerline_segments(PLANE_VERIFY, path, net, 0)) return;
  RouterTech *t = router_tech();
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int layer = 1; layer <= t->nlayers; layer++) {
    YTILEPLANE *plane = verify_planesG[layer];
    if (!plane) continue;
    bool found = false;
    for (YTILE *tile = Ytile_enumerate(plane, &all, nullptr); tile; tile = Ytile_enumerate(plane, &all, tile)) {
      if (!tile->data || layer > t->nrouting) continue;
      YRECT r;
      Ytile_rect_orient(plane, tile, &r);
      Yquad_add(required_layer_tree(trees, layer), &r, tiledata(8, layer, net));
      found = true;
    }
    // Emptied so that the next pin's path does not pick up the rectangles of this one.
    if (found) Ytile_empty(plane);
  }
}

void required_pin_path(Trees *trees, std::set<int> *layers, int net, YGPIN *pin) {
  // A pin without an instance has no cell to lay the bands around.
  if (!pin->inst) return;
  RouterTech *t = router_tech();
  YRBTREE *sources = Yrbtree_init(goal_order), *targets = Yrbtree_init(goal_order);
  RouterGpin *p = rpin(pin);
  for (int k = 1; k <= p->ntiles; k++) {
    YRECT r = p->tiles[k].rect;
    // Only pin tiles actually present in the real plane can start the search.
    if (YTILE *tile = tile_get(PLANE_REAL, p->tiles[k].data->layer, &r, p->tiles[k].data))
      insert_goal(sources, p->tiles[k].data->layer, tile, r, p->tiles[k].data);
  }
  YRECT cell;
  Ystructure_inst_boundary(pin->inst, &cell.x1, &cell.y1, &cell.x2, &cell.y2);
  double m = 100 * t->max_pitch;
  YRECT big = {cell.x1 - m, cell.y1 - m, cell.x2 + m, cell.y2 + m};
  std::vector<int> banded;
  for (int layer = 1; layer <= t->nrouting; layer++) {
    if (!horizontal_capable(layer) || !tmp2_tilesG[layer]) continue;
    YTILEPLANE *band = tmp2_tilesG[layer];
    Ytile_empty(band);
    layers->insert(layer);
    banded.push_back(layer);
    // Two bands remain: above and below the cell, as wide as the cell.
    YRECT b = big, left = {big.x1, big.y1, cell.x1, big.y2}, right = {cell.x2, big.y1, big.x2, big.y2};
    // The 1 is only a mark for filled space and is never dereferenced; the calls that follow clear
    // parts of it with null, so the big box has to go in first.
    Ytile_add(band, &b, reinterpret_cast<void *>(1));
    Ytile_add(band, &cell, nullptr);
    Ytile_add(band, &left, nullptr);
    Ytile_add(band, &right, nullptr);
    carve_band_obstacles(band, layer, big, net);
    add_band_targets(targets, band, net, layer);
  }
  if (route_neighboursG.mz_search) {
    // Both mode bits are raised for this one search and cleared right after it, before the path is
    // recorded.
    umodeG |= UMODE_REQUIRED_SEARCH;
    vmodeG |= VMODE_REQUIRED_SEARCH;
    ClSegment *path = route_neighboursG.mz_search(net, sources, targets, 0x1000);
    umodeG &= ~UMODE_REQUIRED_SEARCH;
    vmodeG &= ~VMODE_REQUIRED_SEARCH;
    if (path) record_required_path(trees, path, net);
  }
  // The targets point at contour tiles, not at band tiles, so the bands can be emptied before the
  // goals are freed.
  for (int layer : banded) Ytile_empty(tmp2_tilesG[layer]);
  free_goals(sources);
  free_goals(targets);
}

void required_net_pins(Trees *trees, std::set<int> *layers, int net) {
  for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext) required_pin_path(trees, layers, net, pin);
}

}  // namespace

// The pointer is reset, so a second call does nothing.
void free_required_database() {
  if (!pin_requiredG) return;
  for (int layer = 1; layer <= router_tech()->nrouting; layer++)
    if (pin_requiredG[layer]) Yquad_free(pin_requiredG[layer], nullptr);
  Ymalloc_free(pin_requiredG);
  pin_requiredG = nullptr;
}

void find_required_pin_areas() {
  // Done before the mode check, so that switching the areas off also drops the old ones.
  free_required_database();
  if (!(vmodeG & VMODE_REQUIRED_AREAS)) return;
  Trees trees = nullptr;
  std::set<int> layers;
  for (int net = 1; net <= numnetsG; net++) {
    RouterNet *n = rnet(net);
    if (!n || n->npins < 2 || !(n->rflags & NET_ROUTE) || (n->flags & 0x400)) continue;
    repaint_net(net, 0x209, nullptr);
    required_net_pins(&trees, &layers, net);
  }
  // Set before the contours are rebuilt below, because that build is what reads the areas.
  pin_requiredG = optimize_required_trees(trees);
  vmodeG &= ~VMODE_REQUIRED_PENDING;
  convert_to_contours(nullptr);
}
