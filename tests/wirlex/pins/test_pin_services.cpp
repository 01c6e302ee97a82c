// Pins made while the router runs, on the small fixture design: the
// design-rule check of a rectangle that is to become a pin, and ports: a
// pin drawn on an instance keeps its port in the model's frame, so that the
// instance placed in any of the eight orientations puts the port back
// where it was drawn.
#include "pins_fixture.h"

#include <set>
#include <utility>
#include <vector>
#include "ygeometry.h"
#include "ytrans.h"

namespace test_pin_services {

namespace {

using namespace pins_fixture;

TEST(PinPorts, EveryOrientationPutsThePortBackWhereItWasDrawn) {
  load();
  YINST *inst = Ystructure_inst_find("c4");
  ASSERT_NE(inst, nullptr);
  const double xs[] = {U(12.2), U(12.2), U(12.9), U(12.9)}, ys[] = {U(1), U(1.5), U(1.5), U(1)};
  for (int o = 0; o < 8; o++) {
    SCOPED_TRACE(o);
    inst->orient = static_cast<unsigned char>(o);
    YGPIN *outline = pin_new("outline"), *box = pin_new("box");
    outline->inst = box->inst = inst;
    double x[5] = {0, xs[0], xs[1], xs[2], xs[3]}, y[5] = {0, ys[0], ys[1], ys[2], ys[3]};
    YGEOM_OBJ object{};
    object.n = 4, object.x = x, object.y = y;
    EXPECT_EQ(pin_port_add(outline, 1, &object, 0), 1);
    YPORT *p = outline->mpin->ports;
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->numpts, 4);
    EXPECT_STREQ(p->name, "outline_1");
    // The port keeps its outline in its own vertex order: compare the corners.
    std::multiset<std::pair<double, double>> drawn, placed;
    for (int i = 1; i <= 4; i++) {
      double cx, cy;
      Ytrans_point(p->x[i], p->y[i], o, &cx, &cy);
      placed.insert({cx + inst->x, cy + inst->y});
      drawn.insert({xs[i - 1], ys[i - 1]});
    }
    EXPECT_EQ(placed, drawn);
    // A rectangle port: its box turned by the orientation is the drawn one.
    YRECT r = {xs[0], ys[0], xs[2], ys[2]};
    int layer_rects = 0;
    EXPECT_EQ(pin_port_add_rect(box, &r, 0, &layer_rects), 1);
    EXPECT_EQ(layer_rects, 1);
    YPORT *q = box->mpin->ports;
    ASSERT_NE(q, nullptr);
    double bx1, by1, bx2, by2;
    if (q->pgeom && q->pgeom->kind == 1 && q->pgeom->count >= 1) {
      bx1 = q->pgeom->rect[1].x1, by1 = q->pgeom->rect[1].y1, bx2 = q->pgeom->rect[1].x2, by2 = q->pgeom->rect[1].y2;
    } else {
      ASSERT_GE(q->numpts, 2);
      bx1 = q->x[1], by1 = q->y[1], bx2 = q->x[2], by2 = q->y[2];
    }
    Ytranslatef2(&bx1, &by1, &bx2, &by2, o);
    EXPECT_DOUBLE_EQ(bx1 + inst->x, r.x1);
    EXPECT_DOUBLE_EQ(by1 + inst->y, r.y1);
    EXPECT_DOUBLE_EQ(bx2 + inst->x, r.x2);
    EXPECT_DOUBLE_EQ(by2 + inst->y, r.y2);
    pin_release(outline);
    pin_release(box);
  }
  inst->orient = 0;
}

TEST(PinTiles, CountsGrowthAndFlags) {
  load();
  static RouterVia via{};
  via.ordinal = 2;
  YGPIN *pin = pin_new("t");
  PINTILECTX ctx{0, 0, 0, 1, 0, nullptr, [](void *, const YRECT *, int) -> const RouterVia * { return &via; }};
  std::vector<int> capacities;
  for (int i = 0; i < 5; i++) {
    YRECT r = {U(i), 0, U(i + 0.5), U(0.5)};
    pin_create_add_tile(pin, &r, i == 4 ? 4 : 1, 0, &ctx);
    capacities.push_back(ctx.capacity);
  }
  RouterGpin *g = rpin(pin);
  EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 8, 8}));
  EXPECT_EQ(g->ntiles, 5);
  EXPECT_EQ(g->ntiles2, 5);
  EXPECT_EQ(g->tiles[1].data->flags, TD_PIN);
  EXPECT_EQ(g->tiles[5].data->flags, TD_PIN | TD_VIA | 2);  // a cut tile under a recorded via
  EXPECT_EQ(ctx.port_count, 5);  // compact: each tile a port rectangle at once
  pin_release(pin);
}

// Two made pins of one net whose rectangles overlap: the planes hold one
// merged area for both.  Deleting one takes away only what is its own; the
// other keeps all of its rectangle, as a pin.  Kept as routing, the deleted
// pin's own part becomes metal of the net and the other pin's stays pin.
TEST(PinDelete, TakesOnlyThePinsOwnShapes) {
  load();
  const int n3 = net("n3");
  YTILEPLANE *plane = tile_plane(PLANE_REAL, 1);
  // The data of the plane over every part of the area, as a set.
  auto kinds = [&](YRECT area) {
    std::set<const TILEDATA *> found;
    YRECT tr;
    for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
      Ytile_rect(t, &tr);
      if (tr.x1 < area.x2 && tr.x2 > area.x1 && tr.y1 < area.y2 && tr.y2 > area.y1)
        found.insert(static_cast<const TILEDATA *>(t->data));
    }
    return found;
  };
  YRECT own = {U(70), U(30), U(70.2), U(30.4)}, other = {U(70.2), U(30), U(70.6), U(30.4)};
  for (int keep : {0, 1}) {
    SCOPED_TRACE(keep ? "kept as routing" : "removed");
    auto made = [&](const char *name, YRECT a) {
      YGPIN *p = pin_new(name);
      PINTILECTX ctx{};
      pin_create_add_tile(p, &a, 1, n3, &ctx);
      rpin(p)->rflags2 |= RPIN_CREATED;
      p->net = n3;
      p->netnext = netarrayG[n3]->pins;
      netarrayG[n3]->pins = p;
      p->next = p->inst->pins;
      p->inst->pins = p;
      tile_create(PLANE_REAL, 1, &a, n3, TD_PIN);
      return p;
    };
    YGPIN *gone = made("gone", {U(70), U(30), U(70.4), U(30.4)});  // overlaps the other pin by 0.2
    YGPIN *stays = made("stays", other);
    const TILEDATA *pin_data = tiledata(TD_PIN, 1, n3);
    ASSERT_EQ(kinds({U(70), U(30), U(70.6), U(30.4)}), std::set<const TILEDATA *>{pin_data});
    EXPECT_EQ(pin_delete(gone, keep), 1);
    EXPECT_EQ(kinds(other), std::set<const TILEDATA *>{pin_data});
    EXPECT_EQ(kinds(own), std::set<const TILEDATA *>{keep ? tiledata(TD_METAL, 1, n3) : nullptr});
    EXPECT_EQ(pin_delete(stays, 0), 1);
    tile_delete_area(PLANE_REAL, 1, &own, n3, TD_METAL, 0);  // the routing the kept pin left
    EXPECT_EQ(kinds({U(70), U(30), U(70.6), U(30.4)}), std::set<const TILEDATA *>{nullptr});
  }
}

TEST(PinRule, WhatCountsAgainstARectangle) {
  load();
  int n3 = net("n3"), other = net("s");
  YRECT rect = {U(60), U(20), U(61), U(21)};
  struct Row {
    const char *what;
    YRECT tile;
    int net, flags;
    bool euclidean;
    int violations, obstacles, unconnected;
  };
  const Row rows[] = {
      {"another net's metal too close", {U(61.1), U(20), U(62), U(21)}, other, TD_METAL, false, 1, 0, 0},
      {"another net's metal far enough", {U(61.3), U(20), U(62), U(21)}, other, TD_METAL, false, 0, 0, 0},
      {"the same net", {U(60.5), U(20), U(62), U(21)}, n3, TD_METAL, false, 0, 0, 0},
      {"a rip-up mark", {U(60.5), U(20), U(62), U(21)}, other, 0x400, false, 0, 0, 0},
      {"a keepin", {U(60.5), U(20), U(62), U(21)}, 0, TD_KEEPIN, false, 0, 0, 0},
      {"an obstacle only touching", {U(61), U(20), U(62), U(21)}, 0, TD_OBS, false, 0, 0, 0},
      {"an obstacle overlapping", {U(60.5), U(20.5), U(62), U(22)}, 0, TD_OBS, false, 0, 1, 0},
      {"an unused pin", {U(60.5), U(20.5), U(62), U(22)}, 0, TD_PIN, false, 0, 0, 1},
      {"a diagonal neighbour, manhattan", {U(61.15), U(21.15), U(62), U(22)}, other, TD_METAL, false, 1, 0, 0},
      {"a diagonal neighbour, euclidean", {U(61.15), U(21.15), U(62), U(22)}, other, TD_METAL, true, 0, 0, 0},
  };
  int saved = emodeG;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    YRECT t = row.tile;
    epstile_create(PLANE_REAL, 1, &t, row.net, row.flags);
    emodeG = row.euclidean ? saved | EMODE_EUCLIDEAN : saved & ~EMODE_EUCLIDEAN;
    int unconnected = -1, obstacles = -1;
    EXPECT_EQ(check_pin_design_rule(1, &rect, n3, 2, &unconnected, &obstacles, 1, -1), row.violations);
    EXPECT_EQ(obstacles, row.obstacles);
    EXPECT_EQ(unconnected, row.unconnected);
    tile_delete_area(PLANE_REAL, 1, &t, row.net, row.flags, 0);
  }
  emodeG = saved;
  // Two conflicts: a limit of 1 prints one group of three lines, -1 none.
  YRECT a = {U(61.1), U(20), U(62), U(21)}, b = {U(58), U(20), U(59.9), U(21)};
  epstile_create(PLANE_REAL, 1, &a, other, TD_METAL);
  epstile_create(PLANE_REAL, 1, &b, other, TD_METAL);
  fixture::heard.clear();
  Ymessage_func(fixture::hear, YMSGHOOK_OTHER, nullptr, 0);
  int u, o;
  EXPECT_EQ(check_pin_design_rule(1, &rect, n3, 0, &u, &o, 1, -1), 2);
  EXPECT_EQ(fixture::count("conflict position"), 0);
  EXPECT_EQ(check_pin_design_rule(1, &rect, n3, 1, &u, &o, 1, 1), 2);
  EXPECT_EQ(fixture::count("nets:n3 ("), 1);
  EXPECT_EQ(fixture::count("conflict position"), 1);
  Ymessage_func_delete(fixture::hear);
  tile_delete_area(PLANE_REAL, 1, &a, other, TD_METAL, 0);
  tile_delete_area(PLANE_REAL, 1, &b, other, TD_METAL, 0);
}

TEST(PinRule, ALayerWhoseSpacingRecordHasNoTableKeepsItsSpacing) {
  load();
  // M1 with a spacing record of its plain spacings and no width table, as
  // a parameter file without spacing tables gives every layer.
  RouterTech *t = router_tech();
  ASSERT_NE(t->spacing_rec, nullptr);
  LayerSpacing *saved = t->spacing_rec[1];
  LayerSpacing plain{1, 1, 1, common_spacing(1, 0, 0), common_spacing(1, 0, 0x10), nullptr, nullptr, nullptr, nullptr};
  t->spacing_rec[1] = &plain;
  int n3 = net("n3"), other = net("s");
  YRECT rect = {U(60), U(20), U(61), U(21)};
  for (auto [x1, violations] : {std::pair{61.1, 1}, {61.3, 0}}) {
    SCOPED_TRACE(x1);
    YRECT tile = {U(x1), U(20), U(62), U(21)};
    epstile_create(PLANE_REAL, 1, &tile, other, TD_METAL);
    int unconnected, obstacles;
    EXPECT_EQ(check_pin_design_rule(1, &rect, n3, 2, &unconnected, &obstacles, 1, -1), violations);
    tile_delete_area(PLANE_REAL, 1, &tile, other, TD_METAL, 0);
  }
  t->spacing_rec[1] = saved;
}

}  // namespace

}  // namespace test_pin_services
