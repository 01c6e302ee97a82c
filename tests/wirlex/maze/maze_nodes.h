// Search nodes built by hand over the small three-metal design: the
// technology's search settings saved and restored around each test, nodes
// chained by hand, and contour tiles painted into emptied planes.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "../route/small_design.h"
#include "maze.h"
#include "pins.h"
#include "yhash.h"
#include "ymalloc.h"

// The neighbours the router library calls that these programs do not link:
// the row command's instances and the drawing layer's colours.
YINST *ICrow_find_instance(const char *text, int) { return Ystructure_inst_find(text); }
const char *ICcolors_background(const char *) { return "white"; }
int ICcolors_reverse(int) { return 0; }

namespace maze_test {

// The search settings a test may change, as they were.
struct Saved {
  std::vector<int> direction, disabled;
  std::vector<double> wrongway, layer_cost, pitch, width;
  RouterTech tech;
  double bend, via, stack, attractor, bbox;
  int ripup_function, rmode, umode, vmode;
  void save() {
    RouterTech *t = router_tech();
    tech = *t;
    int n = t->nrouting;
    direction.assign(t->direction, t->direction + n + 1);
    disabled.assign(t->layer_disabled, t->layer_disabled + n + 1);
    wrongway.assign(t->wrongway_cost, t->wrongway_cost + n + 1);
    layer_cost.assign(t->layer_cost, t->layer_cost + n + 1);
    pitch.assign(t->pitch, t->pitch + n + 1);
    width.assign(t->width, t->width + n + 1);
    bend = bend_costG, via = via_costG, stack = stack_costG, attractor = attractor_costG, bbox = bbox_pruneG;
    ripup_function = ripup_cost_functionG, rmode = rmodeG, umode = umodeG, vmode = vmodeG;
  }
  void restore() {
    RouterTech *t = router_tech();
    *t = tech;
    std::copy(direction.begin(), direction.end(), t->direction);
    std::copy(disabled.begin(), disabled.end(), t->layer_disabled);
    std::copy(wrongway.begin(), wrongway.end(), t->wrongway_cost);
    std::copy(layer_cost.begin(), layer_cost.end(), t->layer_cost);
    std::copy(pitch.begin(), pitch.end(), t->pitch);
    std::copy(width.begin(), width.end(), t->width);
    bend_costG = bend, via_costG = via, stack_costG = stack, attractor_costG = attractor, bbox_pruneG = bbox;
    ripup_cost_functionG = ripup_function, rmodeG = rmode, umodeG = umode, vmodeG = vmode;
    global_routeG = nullptr;
    cost_areasG = nullptr;
  }
};

// A node owned by the test (freed by Fixture::TearDown).
class Fixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_small_design(); }
  void SetUp() override {
    saved.save();
    ctx = {};
    ctx.net = 1;
    mz_searchG = {};
    mz_searchG.ctx = &ctx;
    mz_searchG.targets = Yhash_init_pointer(16);
    for (int l = 1; l <= router_tech()->nrouting; l++) {
      Ytile_empty(tile_plane(PLANE_CONTOUR, l));
      Ytile_empty(tile_plane(PLANE_REALROUTE, l));
    }
    for (int n = 1; n <= numnetsG; n++) {
      RouterNet *r = rnet(n);
      r->norip = 0;
      r->length = 0, r->successes = r->failures = 0;
    }
  }
  void TearDown() override {
    saved.restore();
    for (EXPAND *n : owned) {
      for (double *v : {n->acc_x, n->acc_y})
        if (v) YVECTOR_FREE(v, 1);
      YFREE(n);
    }
    for (EXPAND *n : kept) free_expand(n);
    Yhash_free(mz_searchG.targets, nullptr, 0);
    mz_searchG = {};
  }
  // A node made by hand: its layer, entry code, tile rectangle, entry box
  // (the rectangle when not given) and parent.
  EXPAND *node(int layer, int direction, YRECT rect, EXPAND *parent = nullptr) {
    return node(layer, direction, rect, parent, rect);
  }
  EXPAND *node(int layer, int direction, YRECT rect, EXPAND *parent, YRECT entry) {
    EXPAND *n = YCALLOC(1, EXPAND);
    n->layer = layer, n->direction = direction, n->rect = rect, n->parent = parent;
    n->entry = entry;
    n->ring = n;
    if (parent && parent->layer != layer) n->flags |= EXP_BY_VIA;
    owned.push_back(n);
    return n;
  }
  // Keeps a node the code under test made.
  EXPAND *own(EXPAND *n) {
    if (n) kept.push_back(n);
    return n;
  }
  // Paints a contour tile of `layer` and answers the tile now at its centre.
  static YTILE *paint(int layer, YRECT r, int flags, int net) {
    YTILEPLANE *plane = tile_plane(PLANE_CONTOUR, layer);
    Ytile_add(plane, &r, flags || net ? tiledata(flags, layer, net) : nullptr);
    return Ytile_find(plane, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
  }
  static YTILE *at(int layer, double x, double y) { return Ytile_find(tile_plane(PLANE_CONTOUR, layer), x, y); }
  // A node on the contour tile at a point, its rectangle read from the plane.
  EXPAND *on_tile(int layer, int direction, double x, double y, EXPAND *parent = nullptr) {
    YTILE *tile = at(layer, x, y);
    YRECT r;
    Ytile_rect_orient(tile_plane(PLANE_CONTOUR, layer), tile, &r);
    EXPAND *n = node(layer, direction, r, parent);
    n->tile = tile;
    n->type = find_tile_type(tile);
    return n;
  }

  Saved saved;
  MAZECTX ctx;
  std::vector<EXPAND *> owned;  // made here
  std::vector<EXPAND *> kept;   // made by the code under test
};

}  // namespace maze_test
