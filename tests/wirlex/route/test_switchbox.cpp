// Switchbox plane sets on the small three-metal design (its INV cells taken
// as switchboxes) and the mirrored routes of symmetrical net pairs.
#include <gtest/gtest.h>

#include "route_seams.h"
#include "rules.h"
#include "small_design.h"
#include "timing.h"
#include "ymalloc.h"

namespace test_switchbox {

namespace {

double U(double microns) { return Yscale_in(microns); }

class Switchbox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_small_design(); }
  void SetUp() override { route_neighbours_default(); }
  static TILEDATA *at(int layer, double x, double y) {
    YTILE *t = rtilesG[layer] ? Ytile_find(rtilesG[layer], x, y) : nullptr;
    return t ? static_cast<TILEDATA *>(t->data) : nullptr;
  }
  static long tiles(int layer) {
    long n = 0;
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (YTILE *t = Ytile_enumerate(rtilesG[layer], &all, nullptr); t; t = Ytile_enumerate(rtilesG[layer], &all, t))
      if (t->data) n++;
    return n;
  }
  // u1's model (the INV every instance shares) made a switchbox for one
  // test, its type put back however the test ends.
  struct AsSwitchbox {
    YINST *u1 = Ystructure_inst_find("u1");
    int saved_type = u1 ? u1->model->type : 0;
    AsSwitchbox() {
      if (u1) u1->model->type = YMODEL_SWITCHBOX;
    }
    ~AsSwitchbox() {
      if (u1) u1->model->type = saved_type;
    }
  };
};

// A box's pins are points; the metal of the cells' pins inside it stays
// there, under the box's piece of the pin's net, for the other nets to keep
// clear of, under the keep-in frame along its sides too (a keep-in asks no
// spacing), the box's own nets' metal there as well (a feed port at the
// side, one reaching in across it), and so does another net's metal outside
// the box within the spacing it asks of the box's side; the box's own nets'
// metal outside it, and metal farther out, stay keep-in.  (Runs before the
// next test: the box keeps the design's shapes as the first switchbox found
// them.)
TEST_F(Switchbox, ShapesOfTheNetsABoxRoutesStayInItUnderItsPieces) {
  AsSwitchbox boxed;
  YINST *u1 = boxed.u1;
  ASSERT_NE(u1, nullptr);
  int a1 = 0, a2 = 0;
  for (int i = 1; i <= numnetsG; i++)
    if (std::string(netarrayG[i]->name) == "a") (a1 ? a2 : a1) = i;
  ASSERT_NE(a2, 0);
  const int b = SAtime_net_index("b"), d = SAtime_net_index("d"), layer = rpin(u1->pins)->tiles[1].data->layer;
  // u1 (0 0) (2 4) routes a:1 and b; a shape of a:2 (the other piece of a),
  // one of b and one of d (which u1 does not route) inside u1, clear of its
  // pins; beyond its left side M1 asks 0.2 and a 1.2 wide M2 shape 0.5.
  struct Case {
    int layer, net, want;
    YRECT shape;
  } cases[] = {{layer, a2, a1, {U(0.9), U(2.0), U(1.1), U(2.3)}},
               {layer, b, b, {U(0.9), U(2.5), U(1.1), U(2.8)}},
               {layer, d, d, {U(0.9), U(3.0), U(1.1), U(3.3)}},
               {layer, d, d, {U(0.0), U(3.0), U(0.1), U(3.3)}},
               {layer, d, d, {U(-0.15), U(3.0), U(-0.05), U(3.3)}},
               {layer, b, 0, {U(-0.15), U(2.5), U(-0.05), U(2.8)}},
               {layer, b, b, {U(1.9), U(2.0), U(2.0), U(2.3)}},
               {layer, b, b, {U(1.9), U(3.4), U(2.02), U(3.6)}},
               {2, d, d, {U(-1.5), U(1.0), U(-0.3), U(2.2)}},
               {2, d, 0, {U(-1.5), U(-1.8), U(-0.3), U(-0.6)}}};
  for (Case &c : cases) tile_create(PLANE_REAL, c.layer, &c.shape, c.net, TD_PIN);
  switchbox_init();
  ASSERT_EQ(switchbox_prep(u1), 0);
  for (const Case &c : cases) {
    TILEDATA *at_middle = at(c.layer, (c.shape.x1 + c.shape.x2) / 2, (c.shape.y1 + c.shape.y2) / 2);
    ASSERT_NE(at_middle, nullptr) << c.net << " " << c.shape.x1;
    EXPECT_EQ(at_middle->net, c.want) << c.net << " " << c.shape.x1;
  }
  switchbox_save(u1);
}

// A pin on the box's left side runs on into the box, on M1 2.5 widths and
// a spacing from the side (to x 0.7), but keeps M1's spacing (0.2) from
// another net's shape in its way: u1's pin Z moved onto the side at y 2.6
// runs its whole way; moved beside u1's own pin A (net b, x 0.2..0.6,
// y 1..1.4) it does not run at all, and A keeps its net.  In a box
// narrowed to 0.5 the run ends at its right side.  Moved onto the right
// side of a box narrowed to 1.5, at y 2.15, it runs towards a shape of its
// own net (x 0.9..1.1, y 2..2.3) and ends there: the net's metal reaches
// to the shape's far side (0.9), not on to 0.8.  Under a width table that
// asks 0.4 of metal 0.25 wide, moved to y 3.4 on the left side, it keeps
// 0.4 from another net's wide shape in its way (x 0.6..0.9, y 3.2..3.6):
// it ends at 0.2, not at 0.4.  Moved to y 1.9 on the left side, it keeps
// 0.2 from another net's shape just beyond its end and below its line
// (x 0.75..0.95, y 1.5..1.8, corner to corner with a run to 0.7): it ends
// at 0.55.
TEST_F(Switchbox, ASidePinsRunIntoTheBoxKeepsClearOfAnotherNetsShape) {
  AsSwitchbox boxed;
  YINST *u1 = boxed.u1;
  ASSERT_NE(u1, nullptr);
  ASSERT_STREQ(u1->pins->mpin->name, "Z");
  YPORT *port = u1->pins->mpin->ports;
  const std::vector<double> xs(port->x, port->x + port->numpts + 1), ys(port->y, port->y + port->numpts + 1);
  YBOUN *outline = u1->model->boundary;
  const std::vector<double> outline_xs(outline->x, outline->x + outline->count + 1);
  const int b = SAtime_net_index("b");
  struct Case {
    double y, reach;  // the pin's middle; how far its metal reaches into the box
    double right;     // the box's right side
    bool on_left = true;
  } cases[] = {{2.6, 0.7, 2}, {1.2, 0.1, 2}, {2.6, 0.5, 0.5}, {2.15, 0.9, 1.5, false}, {3.4, 0.2, 2}, {1.9, 0.55, 2}};
  double high[] = {0, U(0.249), YTILE_MAX}, low[] = {0, 0, U(0.25)};
  double narrow[] = {0, U(0.2)}, wide_row[] = {0, U(0.4)}, *rows[] = {nullptr, narrow, wide_row};
  LayerSpacing table{1, 2, 1, U(0.2), U(0.2), high, low, nullptr, rows};
  RouterTech *tech = router_tech();
  ASSERT_NE(tech->spacing_rec, nullptr);
  LayerSpacing *saved_table = tech->spacing_rec[1];
  tech->spacing_rec[1] = &table;
  YRECT wide = {U(0.6), U(3.2), U(0.9), U(3.6)};
  tile_create(PLANE_REAL, 1, &wide, b, TD_PIN);
  YRECT beyond_end = {U(0.75), U(1.5), U(0.95), U(1.8)};
  tile_create(PLANE_REAL, 1, &beyond_end, b, TD_PIN);
  // The own net's shape, kept as a design shape when no box was drawn yet
  // (as the first test keeps it).
  int a1 = 0;
  for (int i = 1; i <= numnetsG && !a1; i++)
    if (std::string(netarrayG[i]->name) == "a") a1 = i;
  YRECT own = {U(0.9), U(2.0), U(1.1), U(2.3)};
  tile_create(PLANE_REAL, 1, &own, a1, TD_PIN);
  for (const Case &c : cases) {
    // The outline (0 0) (2 4) about the cell's centre (1 2).
    for (int i = 1; i <= outline->count; i++) outline->x[i] = outline_xs[i] > 0 ? U(c.right - 1) : outline_xs[i];
    // Z's port (1.4 1) (1.8 3), given about the cell's centre (1 2),
    // becomes (-0.1 y-0.1) (0.1 y+0.1) on the left side.
    const double side = c.on_left ? -1 : c.right - 1;
    for (int i = 1; i <= port->numpts; i++) {
      port->x[i] = U(xs[i] < U(0.6) ? side - 0.1 : side + 0.1);
      port->y[i] = U(ys[i] < 0 ? c.y - 2.1 : c.y - 1.9);
    }
    switchbox_init();
    ASSERT_EQ(switchbox_prep(u1), 0);
    const int net = rpin(u1->pins)->tiles[1].data->net;
    const double toward = c.on_left ? 0.05 : -0.05;
    TILEDATA *in = at(1, U(c.reach - toward), U(c.y)), *beyond = at(1, U(c.reach + toward), U(c.y));
    ASSERT_NE(in, nullptr) << c.y;
    EXPECT_EQ(in->net, net) << c.y;
    EXPECT_TRUE(!beyond || beyond->net != net) << c.y;
    TILEDATA *a = at(1, U(0.4), U(1.2));
    ASSERT_NE(a, nullptr) << c.y;
    EXPECT_EQ(a->net, b) << c.y;
    switchbox_save(u1);
  }
  switchbox_restore(1);
  tech->spacing_rec[1] = saved_table;
  std::copy(xs.begin(), xs.end(), port->x);
  std::copy(ys.begin(), ys.end(), port->y);
  std::copy(outline_xs.begin(), outline_xs.end(), outline->x);
}

// A box's contours come from its own planes: a wide pin area (1.2 square on
// M2, wide from 1) found in the planes before the box was drawn, under its
// whole net, paints nothing into the box's contours, where the box holds no
// such pin.
TEST_F(Switchbox, WidePinAreasOfOtherPlanesPaintNoContoursInABox) {
  AsSwitchbox boxed;
  YINST *u1 = boxed.u1;
  ASSERT_NE(u1, nullptr);
  const int d = SAtime_net_index("d");
  switchbox_init();
  YRECT wide = {U(0.5), U(0.5), U(1.7), U(1.7)};
  tile_create(PLANE_REAL, 2, &wide, d, TD_PIN);
  vmodeG |= VMODE_PIN_FAT_STALE;
  convert_to_contours(nullptr);
  ASSERT_NE(at(2, U(1.1), U(1.1)), nullptr);
  ASSERT_EQ(switchbox_prep(u1), 0);
  convert_to_contours(nullptr);
  YTILE *c = Ytile_find(ctilesG[2], U(1.1), U(1.1));
  ASSERT_NE(c, nullptr);
  const auto *contour = static_cast<TILEDATA *>(c->data);
  EXPECT_TRUE(!contour || contour->net != d) << contour->net << " " << contour->flags;
  switchbox_save(u1);
  switchbox_restore(1);
}

// A box after the first gets planes made anew.  An undo of a wire laid
// over space there (a failed rip-up's reroute) takes the wire's contour with
// it: a contour left behind hides the shapes beside it from the next search.
TEST_F(Switchbox, AnUndoInANewBoxsPlanesTakesTheWiresContour) {
  AsSwitchbox boxed;
  YINST *u1 = boxed.u1;
  ASSERT_NE(u1, nullptr);
  const int b = SAtime_net_index("b");
  switchbox_init();
  ASSERT_EQ(switchbox_prep(u1), 0);
  switchbox_save(u1);
  ASSERT_EQ(switchbox_prep(u1), 0);
  auto contour = [](double x, double y) {
    YTILE *t = Ytile_find(ctilesG[2], x, y);
    return t ? static_cast<TILEDATA *>(t->data) : nullptr;
  };
  const int level = backtrace_set();
  YRECT wire = {U(0.4), U(1.9), U(0.6), U(2.1)};
  tile_create(PLANE_REAL, 2, &wire, b, TD_METAL);
  convert_single_contour(&wire, 2, 0);
  ASSERT_NE(contour(U(0.5), U(2)), nullptr);
  EXPECT_EQ(contour(U(0.5), U(2))->net, b);
  backtrace_restore(level);
  EXPECT_EQ(at(2, U(0.5), U(2)), nullptr);
  EXPECT_EQ(contour(U(0.5), U(2)), nullptr);
  switchbox_save(u1);
  switchbox_restore(1);
}

TEST_F(Switchbox, RoutedSwitchboxesComeBackInOneSetOfPlanesUnderTheirBaseNets) {
  AsSwitchbox boxed;  // every INV instance is a switchbox now
  YINST *u1 = boxed.u1, *u3 = Ystructure_inst_find("u3");
  ASSERT_NE(u1, nullptr);
  ASSERT_NE(u3, nullptr);
  switchbox_init();
  // The pieces of net a (a:1 and a:2 read as two groups of "a") and net d.
  int a1 = 0, a2 = 0;
  for (int i = 1; i <= numnetsG; i++)
    if (std::string(netarrayG[i]->name) == "a") (a1 ? a2 : a1) = i;
  ASSERT_NE(a2, 0);
  int d = SAtime_net_index("d");
  struct Routed {
    YINST *inst;
    int net;
    YRECT wire;
  } routed[] = {{u1, a2, {U(300), U(300), U(301), U(301)}}, {u3, d, {U(310), U(300), U(311), U(301)}}};
  for (const Routed &r : routed) {
    ASSERT_EQ(switchbox_prep(r.inst), 0);
    EXPECT_EQ(switchbox_inst(), r.inst);
    // Of the other instances' pins only those inside the switchbox are in
    // the planes, under their own nets.
    double l, b, rt, t;
    Ystructure_inst_boundary(r.inst, &l, &b, &rt, &t);
    for (int i = 1; i <= numinstsG; i++)
      if (instarrayG[i] != r.inst && rpin(instarrayG[i]->pins) && rpin(instarrayG[i]->pins)->ntiles) {
        const PinTile &pin = rpin(instarrayG[i]->pins)->tiles[1];
        const double x = (pin.rect.x1 + pin.rect.x2) / 2, y = (pin.rect.y1 + pin.rect.y2) / 2;
        TILEDATA *d = at(pin.data->layer, x, y);
        if (x > l && x < rt && y > b && y < t) {
          ASSERT_NE(d, nullptr) << instarrayG[i]->name;
          EXPECT_EQ(d->net, pin.data->net) << instarrayG[i]->name;
        } else if (d) {
          EXPECT_EQ(d->flags & TD_PIN, 0) << instarrayG[i]->name;
        }
      }
    YRECT w = r.wire;
    tile_create(PLANE_REAL, 2, &w, r.net, TD_METAL);
    switchbox_save(r.inst);
    EXPECT_EQ(switchbox_inst(), nullptr);
  }
  switchbox_restore(0);
  ASSERT_NE(at(2, U(300.5), U(300.5)), nullptr);
  EXPECT_EQ(at(2, U(300.5), U(300.5))->net, a1);  // the piece under its base net
  ASSERT_NE(at(2, U(310.5), U(300.5)), nullptr);
  EXPECT_EQ(at(2, U(310.5), U(300.5))->net, d);  // a net that is no piece keeps its own
  // The switchboxes' pins came back as metal.
  const PinTile &pin = rpin(u1->pins)->tiles[1];
  TILEDATA *p = at(pin.data->layer, (pin.rect.x1 + pin.rect.x2) / 2, (pin.rect.y1 + pin.rect.y2) / 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->flags, TD_METAL);
  // Restoring after one named switchbox leaves the planes empty.
  switchbox_restore(1);
  for (int layer = 1; layer <= router_tech()->nlayers; layer++) EXPECT_EQ(tiles(layer), 0) << layer;
}

TEST(Symmetry, PointsAreMirroredAboutVerticalAndHorizontalAxesOnly) {
  struct Case {
    double x1, y1, x2, y2, want_x, want_y;
  } cases[] = {{5, 0, 5, 10, 8, 3}, {0, 4, 10, 4, 2, 5}, {0, 0, 10, 10, 2, 3}};
  for (const Case &c : cases) {
    SASYMNET r{};
    r.x1 = c.x1, r.y1 = c.y1, r.x2 = c.x2, r.y2 = c.y2;
    ClSegment *s = clseg_new();
    s->x1 = s->x2 = 2, s->y1 = s->y2 = 3;
    s->state = CL_VIA;
    s->via_area = {1, 2, 2, 4};
    ClSegment *copy = clone_path(s);
    symmetrically_mirror_path(copy, &r);
    EXPECT_EQ(copy->x1, c.want_x);
    EXPECT_EQ(copy->y1, c.want_y);
    EXPECT_LE(copy->via_area.x1, copy->via_area.x2);
    EXPECT_LE(copy->via_area.y1, copy->via_area.y2);
    EXPECT_EQ(s->x1, 2);  // the original is untouched
    free_clpath(s);
    free_clpath(copy);
  }
}

TEST_F(Switchbox, SymmetricRouteOfThePartnerNet) {
  int b = SAtime_net_index("b"), c = SAtime_net_index("c"), e = SAtime_net_index("e");
  SASYMNET **saved = SAsymnetsG;
  std::vector<SASYMNET *> table(static_cast<size_t>(numnetsG) + 1, nullptr);
  SAsymnetsG = table.data();
  SASYMNET r{};
  r.lower = b, r.higher = c, r.x1 = r.x2 = U(400), r.y1 = 0, r.y2 = U(10);
  table[static_cast<size_t>(b)] = table[static_cast<size_t>(c)] = table[static_cast<size_t>(e)] = &r;
  int partner = 0;
  EXPECT_EQ(symmetry_net(b, &partner), &r);
  EXPECT_EQ(partner, c);
  std::string out = ztest::captured([&] { EXPECT_EQ(symmetry_net(e, &partner), nullptr); });
  EXPECT_NE(out.find("multiple symmetric constraints not supported yet. Net:"), std::string::npos) << out;
  ClSegment *s = clseg_new();
  s->x1 = U(390), s->x2 = U(395), s->y1 = s->y2 = U(5), s->shape = 3, s->layer = 1;
  ClSegment *conflict = nullptr;
  ClSegment *mirrored = construct_symmetric_route(s, b, &conflict);
  ASSERT_NE(mirrored, nullptr);
  EXPECT_EQ(conflict, nullptr);
  EXPECT_EQ(mirrored->x1, U(410));
  EXPECT_EQ(add_symmetrical_segments(mirrored, b), 0);
  umodeG |= UMODE_FULL_REPAINT;  // full repaint: the real planes
  ClSegment *again = clone_path(s);
  EXPECT_EQ(add_symmetrical_segments(symmetrically_mirror_path(again, &r), b), 0);
  umodeG &= ~UMODE_FULL_REPAINT;
  ASSERT_NE(at(1, U(407), U(5)), nullptr);
  EXPECT_EQ(at(1, U(407), U(5))->net, c);
  out = ztest::captured([&] { EXPECT_EQ(add_symmetrical_segments(s, SAtime_net_index("d")), 1); });
  EXPECT_NE(out.find("No symmetrical information for net:"), std::string::npos) << out;
  free_clpath(s);
  SAsymnetsG = saved;
}

}  // namespace

}  // namespace test_switchbox
