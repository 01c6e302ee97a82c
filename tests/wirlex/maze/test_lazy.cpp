// Lazy contour planes on the generated design: a net with its own width and
// spacing routes on planes drawn for its sizes, and its metal keeps its
// wider spacing from the other nets; a net without own sizes never leaves
// the shared contours; putting the shared contours back when they were
// never replaced only drops the insulator table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "driver.h"
#include "maze.h"
#include "maze_fixture.h"
#include "pins.h"
#include "satime.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ystructure_net.h"

namespace test_lazy {

namespace {

YRECT all_area() { return {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}; }

long tiles_with_data(YTILEPLANE *p) {
  long n = 0;
  YRECT all = all_area();
  for (YTILE *k = Ytile_enumerate(p, &all, nullptr); k; k = Ytile_enumerate(p, &all, k)) n += k->data != nullptr;
  return n;
}

class LazyPlanes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    maze_fixture::load();
    route_neighbours_program();
    convert_to_contours(nullptr);
  }
  void SetUp() override { maze_fixture::ripup_all(); }
  static int route(int net, std::string *said = nullptr) { return maze_fixture::route(net, said); }
  // Empties the lazy planes and their marks.
  static void clear_lazy() {
    RouterTech *t = router_tech();
    for (int l = 1; l <= t->nlayers; l++) {
      if (l <= t->nrouting) Ytile_empty(ltilesG[l]);
      Ytile_empty(lazy_bounG[l]);
    }
    std::fill(lazy_layersG, lazy_layersG + t->nlayers / 32 + 1, 0u);
  }
  static long lazy_tiles() {
    long n = 0;
    for (int l = 1; l <= router_tech()->nrouting; l++) n += tiles_with_data(ltilesG[l]);
    return n;
  }
};

struct Shape {
  int net;
  unsigned flags;
  YRECT rect;
};

std::vector<Shape> shapes_on(int layer) {
  std::vector<Shape> out;
  YRECT all = all_area();
  YTILEPLANE *p = rtilesG[layer];
  for (YTILE *k = Ytile_enumerate(p, &all, nullptr); k; k = Ytile_enumerate(p, &all, k))
    if (auto *d = static_cast<TILEDATA *>(k->data); d && d->net >= 1 && d->net <= numnetsG) {
      YRECT r;
      Ytile_rect_orient(p, k, &r);
      out.push_back({d->net, d->flags, r});
    }
  return out;
}

// The net's own width and spacing on every layer, taken back on exit.
struct OwnSizes {
  int net;
  std::vector<double> width2;
  OwnSizes(int n, double width, double spacing) : net(n) {
    RouterTech *t = router_tech();
    width2.assign(t->width2, t->width2 + t->nrouting + 1);
    SAtime_set_net_width(net, width);
    YNETSIZE *s = Ystructure_net_size(net, 1);
    int length = std::max({t->nrouting, Yreadpar_numlayers(), 1});
    s->spacing = YVECTOR_CALLOC(1, length, double);
    s->spacing2 = YVECTOR_CALLOC(1, length, double);
    for (int l = 1; l <= length; l++) s->spacing[l] = s->spacing2[l] = spacing;
    netarrayG[net]->flags |= SANET_SPACING;
  }
  ~OwnSizes() {
    YNETSIZE *s = Ystructure_net_size(net, 0);
    for (double **v : {&s->spacing, &s->spacing2}) {
      YVECTOR_FREE(*v, 1);
      *v = nullptr;
    }
    netarrayG[net]->flags &= ~SANET_SPACING;
    SAtime_restore_default_net_width(net);
    std::copy(width2.begin(), width2.end(), router_tech()->width2);
  }
};

TEST_F(LazyPlanes, NetWithOwnSizesRoutesOnLazyPlanesAndKeepsItsSpacing) {
  RouterTech *t = router_tech();
  int special = maze_fixture::net_named("n2");
  ASSERT_GT(special, 0);
  // A wall of another net's metal on both layers right of the net's first
  // terminal (at 2, 14), which its route must pass round.
  int other = maze_fixture::net_named("n0");
  YRECT wall = {Yscale_in(3.6), Yscale_in(11), Yscale_in(3.8), Yscale_in(18)};
  for (int l = 1; l <= 2; l++) tile_create(PLANE_REAL, l, &wall, other, TD_METAL);
  YRECT around = {wall.x1 - Yscale_in(5), wall.y1 - Yscale_in(5), wall.x2 + Yscale_in(5), wall.y2 + Yscale_in(5)};
  convert_to_contours(&around);
  // An obstacle across the design on M1: every route changes layers.
  YRECT barrier = {Yscale_in(10), Yscale_in(-5), Yscale_in(10.5), Yscale_in(40)};
  tile_create(PLANE_REAL, 1, &barrier, 0, TD_OBS);
  YRECT beside = {barrier.x1 - Yscale_in(2), barrier.y1, barrier.x2 + Yscale_in(2), barrier.y2};
  convert_to_contours(&beside);
  // The others first, on the shared contours, which the lazy planes never
  // replace for them.
  clear_lazy();
  YTILEPLANE **shared = ctilesG;
  for (int n = 1; n <= numnetsG; n++) {
    if (n == special) continue;
    std::string said;
    EXPECT_EQ(route(n, &said), 1) << netarrayG[n]->name << said;
    EXPECT_EQ(ctilesG, shared);
  }
  EXPECT_EQ(lazy_tiles(), 0) << "no lazy planes were drawn";
  EXPECT_EQ(lazy_layersG[0], 0u);

  const double width = 2 * t->width[1], spacing = 3 * t->spacing[1];
  OwnSizes sizes(special, width, spacing);
  std::string said;
  ASSERT_EQ(route(special, &said), 1) << said;
  EXPECT_EQ(net_unconnected_pinsG(special, 0), 0);
  EXPECT_EQ(ctilesG, shared) << "the shared contours are back";
  EXPECT_GT(lazy_tiles(), 0) << "the net was routed on the lazy planes";
  for (int l = 1; l <= t->nrouting; l++) EXPECT_TRUE(lazy_layersG[l / 32] & (1u << (l % 32))) << l;

  // Its wires keep its spacing from every other net's shapes.
  int wires = 0;
  for (int l = 1; l <= t->nrouting; l++) {
    std::vector<Shape> shapes = shapes_on(l);
    for (const Shape &w : shapes) {
      if (w.net != special || (w.flags & TD_PIN) || !(w.flags & TD_ROUTING)) continue;
      wires++;
      for (const Shape &o : shapes) {
        if (o.net == special) continue;
        double dx = std::max({0.0, o.rect.x1 - w.rect.x2, w.rect.x1 - o.rect.x2});
        double dy = std::max({0.0, o.rect.y1 - w.rect.y2, w.rect.y1 - o.rect.y2});
        EXPECT_GE(std::max(dx, dy), spacing - 2 * t->eps)
            << "layer " << l << " net " << netarrayG[o.net]->name << " at " << std::max(dx, dy);
      }
    }
  }
  EXPECT_GT(wires, 0);
  // Its cuts, placed from the via verdict planes.
  int vias = 0;
  for (int l = t->nrouting + 1; l <= t->nlayers; l++)
    for (const Shape &w : shapes_on(l)) vias += w.net == special;
  EXPECT_GT(vias, 0);
  Ytile_add(rtilesG[1], &barrier, nullptr);
  convert_to_contours(&beside);
}

TEST_F(LazyPlanes, RestoreWithoutInitOnlyDropsTheInsulatorTable) {
  YTILEPLANE **shared = ctilesG, **saved = save_ctilesG;
  long lazy = lazy_tiles(), contours = 0;
  for (int l = 1; l <= router_tech()->nrouting; l++) contours += tiles_with_data(ctilesG[l]);
  fat_insulatorsG = Yhash_init_pointer(4);
  lazy_restore();
  EXPECT_EQ(fat_insulatorsG, nullptr);
  EXPECT_EQ(ctilesG, shared);
  EXPECT_EQ(save_ctilesG, saved);
  EXPECT_EQ(lazy_tiles(), lazy);
  long after = 0;
  for (int l = 1; l <= router_tech()->nrouting; l++) after += tiles_with_data(ctilesG[l]);
  EXPECT_EQ(after, contours);
}

}  // namespace

}  // namespace test_lazy
