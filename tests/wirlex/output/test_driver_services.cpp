// The driver's services on the router program's fixture: lengths in tracks,
// net words, routing objects, the engine slots, the pin-assignment driver
// and the keep areas in the planes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "driver.h"
#include "keepin.h"
#include "pads.h"
#include "pins.h"
#include "program_fixture.h"
#include "rules.h"
#include "timing.h"
#include "yhash.h"
#include "ymalloc.h"

namespace test_driver_services {

using ::testing::HasSubstr;

namespace {

using program_fixture::net_named;
using program_fixture::U;
Tcl_Interp *interp;

class Driver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fixture::dir) return;
    program_fixture::load();
    interp = Tcl_CreateInterp();
  }
  void TearDown() override { remove_keepins(nullptr); }
  static TILEDATA *at(int layer, double x, double y) {
    YTILE *t = Ytile_find(rtilesG[layer], U(x), U(y));
    return t ? static_cast<TILEDATA *>(t->data) : nullptr;
  }
};

TEST_F(Driver, LengthsInTracks) {
  // Pitches 0.5, 0.6 and 1 (all three layers have a direction).
  struct Case {
    const char *text;
    double microns;
  } cases[] = {{"2t", 2}, {"2.5t", 2.5}, {"3", 3}, {"3T", 3}, {"", 0}, {"0.25t", 0.25}, {"0.000015t", 0.000015}};
  // (The last is 1.5 internal units, kept fractional.)
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(parse_track_length(c.text), c.microns * U(1)) << c.text;
  // A layer without a direction gives no track.
  RouterTech *t = router_tech();
  int direction = t->direction[3];
  t->direction[3] = 0;
  EXPECT_DOUBLE_EQ(max_track_pitch(), U(0.6));
  t->direction[3] = direction;
}

TEST_F(Driver, NetWords) {
  int c = net_named("c");
  ASSERT_GT(c, 0);
  struct Case {
    const char *word;
    int net;
  } cases[] = {{"c", c}, {"{c}", c}, {"c x", c}, {"c 0", c}, {"c 2", 0}, {"nosuch", 0},
               {"", ICnet_index(nullptr, 0)}};  // no name: the constraint store's current net
  for (const Case &k : cases) EXPECT_EQ(tcl_parse_net(interp, k.word), k.net) << k.word;
  EXPECT_EQ(tcl_parse_net(interp, "{c"), 0);
  EXPECT_THAT(Tcl_GetStringResult(interp), HasSubstr("unmatched open brace"));
}

// A routing object over one rectangle of M1 and one of M2.
YTILEPLANE **make_object(const char *name) {
  RouterTech *t = router_tech();
  auto **planes = static_cast<YTILEPLANE **>(Yvector_calloc(1, t->nlayers, sizeof(YTILEPLANE *)));
  planes[1] = _Ytile_init(nullptr, 0, 20, 0);
  planes[2] = _Ytile_init(nullptr, 0, 20, 0);
  YRECT a{U(0), U(0), U(1), U(0.2)}, b{U(2), U(0), U(2.2), U(3)};
  Ytile_add(planes[1], &a, tiledata(TD_METAL, 1, 1));
  Ytile_add(planes[2], &b, tiledata(TD_METAL, 2, 1));
  Tcl_CreateCommand(interp, name, routing_object_func, planes, nullptr);
  return planes;
}

TEST_F(Driver, RoutingObjects) {
  make_object("icnet#1:1");
  make_object("icnet#1:2");
  ASSERT_EQ(Tcl_Eval(interp, "icnet#1:1 dump"), TCL_OK);
  EXPECT_STREQ(Tcl_GetStringResult(interp), "{0 0 1 0.20000 M1} {2 0 2.20000 3 M2}");
  ASSERT_EQ(Tcl_Eval(interp, "icnet#1:1 -= icnet#1:2"), TCL_OK);
  ASSERT_EQ(Tcl_Eval(interp, "icnet#1:1 dump"), TCL_OK);
  EXPECT_STREQ(Tcl_GetStringResult(interp), "");
  ASSERT_EQ(Tcl_Eval(interp, "icnet#1:2 free"), TCL_OK);
  EXPECT_EQ(Tcl_Eval(interp, "icnet#1:2 free"), TCL_ERROR);
  EXPECT_THAT(Tcl_GetStringResult(interp), HasSubstr("invalid command name"));
  std::string said = ztest::captured([] {
    EXPECT_EQ(Tcl_Eval(interp, "icnet#1:1 -= set"), TCL_ERROR);
    EXPECT_EQ(Tcl_Eval(interp, "icnet#1:1 dump x"), TCL_ERROR);
    EXPECT_EQ(Tcl_Eval(interp, "icnet#1:1 frob"), TCL_ERROR);
    EXPECT_EQ(Tcl_Eval(interp, "icnet#1:1"), TCL_ERROR);
  });
  EXPECT_THAT(said, HasSubstr("ERROR[icnet#1:1]:Could not find routing object: set\n"));
  EXPECT_THAT(said, HasSubstr("Wrong # of args to the icnet#1:1 dump!\n"));
  EXPECT_THAT(said, HasSubstr("Unknown/unsupported option to the icnet#1:1 command!\n"));
  EXPECT_THAT(said, HasSubstr("icnet#1:1 -= <routing_object> - subtract given routing object fom the first object.\n"));
}

TEST_F(Driver, EngineSlotsFollowTheRouterMode) {
  int saved_umode = umodeG, saved_limit = expansion_limitG;
  EXPECT_EQ(bind_router_engine(3), 3);
  EXPECT_EQ(net_routeG, &grNetRoute);
  EXPECT_EQ(backtrace_setG, &grBackTraceSet);
  EXPECT_EQ(ripup_netG, &grRipupNet);
  EXPECT_TRUE(umodeG & UMODE_GRID_IN_USE);
  EXPECT_EQ(expansion_limitG, -1);
  expansion_limitG = 7;
  bind_router_engine(9);  // any other value: contour
  EXPECT_EQ(net_routeG, &net_route);
  EXPECT_EQ(backtrace_setG, &backtrace_set);
  EXPECT_TRUE(umodeG & UMODE_GRID_IN_USE);  // stays
  EXPECT_EQ(expansion_limitG, 7);
  umodeG = saved_umode, expansion_limitG = saved_limit;
}

TEST_F(Driver, ANetsOwnRouterModeIsInstalledAndRestored) {
  routerG = bind_router_engine(1);
  EXPECT_EQ(install_router(1), 0);  // no table
  router_htableG = Yhash_init_integer(4);
  auto key = [](int n) { return reinterpret_cast<void *>(static_cast<intptr_t>(n)); };
  Yhash_insert(router_htableG, key(1), key(2));
  Yhash_insert(router_htableG, key(2), key(1));
  Yhash_insert(router_htableG, key(3), key(4));
  EXPECT_EQ(install_router(2), 1);  // the current mode: nothing changes
  EXPECT_EQ(install_router(3), 4);  // automatic: nothing changes
  EXPECT_EQ(routerG, 1);
  EXPECT_EQ(install_router(1), 2);
  EXPECT_EQ(routerG, 2);
  EXPECT_EQ(net_routeG, &grNetRoute);
  install_default_router();
  EXPECT_EQ(routerG, 1);
  EXPECT_EQ(net_routeG, &net_route);
  install_default_router();  // nothing saved: nothing happens
  EXPECT_EQ(routerG, 1);
  Yhash_free(router_htableG);
  router_htableG = nullptr;
}

TEST_F(Driver, PinAssignmentBuildsTheSubnetsOnceWithTheDefaultMargin) {
  ASSERT_EQ(vpins_assigned(), 0);
  ASSERT_EQ(bbox_pruneG, -2.0);  // as the router starts: no margin chosen
  rmodeG |= RMODE_START;         // and no virtual pins
  fixture::heard.clear();
  Ymessage_func(fixture::hear, YMSGHOOK_OTHER, nullptr, 0);
  virtual_pin_assignment(nullptr);
  EXPECT_EQ(vpins_assigned(), 1);
  // 15 tracks of the largest pitch (M3, 1 micron); every net box is its
  // pins' box widened by it.
  EXPECT_DOUBLE_EQ(bbox_pruneG, U(15));
  int b = net_named("b");
  YRECT box = {1e300, 1e300, -1e300, -1e300};
  for (YGPIN *p = netarrayG[b]->pins; p; p = p->netnext) {
    YRECT r;
    find_gpin_boundary(p, &r);
    box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
  }
  EXPECT_DOUBLE_EQ(rnet(b)->xmin, box.x1 - U(15));
  EXPECT_DOUBLE_EQ(rnet(b)->ymax, box.y2 + U(15));
  ASSERT_EQ(rnet(b)->nsubnets, 1);
  EXPECT_EQ(subnetsG[rnet(b)->subnets[1]]->net, b);
  // The second call does nothing: no margin chosen again, no second note.
  bbox_pruneG = -2.0;
  int subnets = numsubnetsG;
  virtual_pin_assignment(nullptr);
  EXPECT_EQ(bbox_pruneG, -2.0);
  EXPECT_EQ(numsubnetsG, subnets);
  Ymessage_func_delete(fixture::hear);
  EXPECT_EQ(fixture::count("Net routing constrained to be within bounding of the net's pins expanded by 15"), 1)
      << fixture::heard;
  bbox_pruneG = U(15);
}

TEST_F(Driver, CanonicalDesignNames) {
  struct Case {
    const char *name, *canonical;
  } cases[] = {{"a_b_12", "a_b"}, {"a_entire", "a"}, {"a_12x", "a_12x"}, {"a_b", "a_b"}, {"chip", "chip"}, {"a_", "a_"}};
  char *saved = cktNameG;
  for (const Case &c : cases) {
    cktNameG = const_cast<char *>(c.name);
    char buffer[64];
    EXPECT_STREQ(cannonical_design_name(buffer), c.canonical) << c.name;
  }
  cktNameG = saved;
  EXPECT_EQ(transcript_name("chip", 0, "host", 3), "chip.out");
  EXPECT_EQ(transcript_name("chip", 1, "host", 2), "chip@host_2.out");
  EXPECT_EQ(transcript_name("chip", 1, "host", -1), "chip@host.out");
}

TEST_F(Driver, KeepinOutlines) {
  double x[] = {0, U(1), U(3)}, y[] = {0, U(2), U(5)};
  KEEPIN *k = keepin_add(x, y, 2, 0, KEEPIN_KEEPOUT);
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(k->outline->n, 4);
  EXPECT_EQ(k->outline->x[2], U(1));
  EXPECT_EQ(k->outline->y[2], U(5));
  EXPECT_EQ(k->outline->x[4], U(3));
  EXPECT_EQ(k->options, KEEPIN_MADE);
  EXPECT_EQ(keepin_dist(U(1), U(3), k), 0);
  EXPECT_EQ(keepin_dist(U(0), U(0), k), U(1) + U(2));
  // A diagonal edge is refused and the list is unchanged.
  double dx[] = {0, U(0), U(1), U(2)}, dy[] = {0, U(0), U(1), U(0)};
  std::string said = ztest::captured([&] { EXPECT_EQ(keepin_add(dx, dy, 3, 0, KEEPIN_KEEPOUT), nullptr); });
  EXPECT_THAT(said, HasSubstr("keepin_add"));
  EXPECT_EQ(keepinsG, k);
  // Found by its first point, by its points, by the nearest one.
  double x2[] = {0, U(1), U(4)}, y2[] = {0, U(2), U(6)};
  KEEPIN *newer = keepin_add(x2, y2, 2, 2, KEEPIN_KEEPOUT);
  const char *first[] = {"all", "1", "2"};
  EXPECT_EQ(keepin_find(3, first, KEEPIN_KEEPOUT, 4), newer);
  const char *exact[] = {"all", "1", "2", "1", "5"};
  EXPECT_EQ(keepin_find(5, exact, KEEPIN_KEEPOUT, 4), k);
  const char *too_many[] = {"all", "1", "2", "1", "5", "3", "5", "3", "2", "9", "9"};
  EXPECT_EQ(keepin_find(11, too_many, KEEPIN_KEEPOUT, 4), nullptr);
  const char *on_m1[] = {"M1", "1", "2"};
  EXPECT_EQ(keepin_find(3, on_m1, KEEPIN_KEEPOUT, 4), nullptr);  // one is on every layer, one on M2
  const char *near[] = {"M2", "3.9", "5.9"};
  EXPECT_EQ(keepin_find(3, near, KEEPIN_KEEPOUT, 0), newer);
  const char *fence[] = {"all", "1", "2"};
  EXPECT_EQ(keepin_find(3, fence, KEEPIN_FENCE, 4), nullptr);
  said = ztest::captured([] {
    const char *bad[] = {"9", "1", "2"};
    EXPECT_EQ(keepin_find(3, bad, KEEPIN_KEEPOUT, 4), nullptr);
  });
  EXPECT_THAT(said, HasSubstr("ERROR[keepin_find]:Layer out of bounds:9\n"));
  // Removing all leaves the virtual channel's entries.
  newer->is_virtual = 1;
  remove_keepins(nullptr);
  EXPECT_EQ(keepinsG, newer);
  newer->is_virtual = 0;
}

TEST_F(Driver, FenceWallsLieOutsideAClockwiseOutline) {
  double w = 50 * router_tech()->spacing[1];
  double a[2] = {0, 0}, b[2] = {0, 100};
  YRECT r;
  ASSERT_TRUE(keepin_edge_wall(&r, a, b, 1, 1));  // up the left side, corners closed
  EXPECT_EQ(r.x1, -w);
  EXPECT_EQ(r.y1, -w);
  EXPECT_EQ(r.x2, 0);
  EXPECT_EQ(r.y2, 100 + w);
  ASSERT_TRUE(keepin_edge_wall(&r, a, b, 1, 0));
  EXPECT_EQ(r.y1, 0);
  double c[2] = {0, 100}, d[2] = {50, 100};
  ASSERT_TRUE(keepin_edge_wall(&r, c, d, 3, 1));  // right along the top
  EXPECT_EQ(r.y1, 100);
  EXPECT_EQ(r.y2, 100 + w);
  EXPECT_FALSE(keepin_edge_wall(&r, c, d, 0, 1));
}

TEST_F(Driver, KeepAreasInThePlanes) {
  // A fence round the free area right of the cells (6..9, 5..8), a
  // keepout inside it on M3 and an inverse keepout on M2.
  double fx[] = {0, U(6), U(9)}, fy[] = {0, U(5), U(8)};
  KEEPIN *fence = keepin_add(fx, fy, 2, 3, KEEPIN_FENCE);
  double kx[] = {0, U(7), U(8)}, ky[] = {0, U(6), U(7)};
  keepin_add(kx, ky, 2, 3, KEEPIN_KEEPOUT);
  double ix[] = {0, U(-1), U(20)}, iy[] = {0, U(-10), U(8)};
  KEEPIN *inverse = keepin_add(ix, iy, 2, 2, KEEPIN_KEEPOUT);
  inverse->options |= KEEPIN_INVERSE;
  double die[4];
  std::copy(SAdieG, SAdieG + 4, die);
  SAdieG[0] = U(-5), SAdieG[1] = U(25), SAdieG[2] = U(-15), SAdieG[3] = U(15);
  add_keepins();
  EXPECT_TRUE(keepins_added(-1));
  double w = 50 * router_tech()->spacing[1] / U(1);
  ASSERT_NE(at(3, 5.9, 6), nullptr);  // the left wall, outside the fence
  EXPECT_EQ(at(3, 5.9, 6)->flags, TD_KEEPIN);
  EXPECT_NE(at(3, 6 - w + 0.01, 5 - w + 0.01), nullptr);  // the corner is closed
  EXPECT_EQ(at(3, 6.5, 5.5), nullptr);  // inside the fence
  EXPECT_EQ(at(3, 7.5, 6.5)->flags, TD_OBS);
  EXPECT_EQ(at(2, 0, 0), nullptr);  // inside the inverse keepout (the cells' M2 obstacles are elsewhere)
  ASSERT_NE(at(2, 22, 0), nullptr);  // outside it, inside the die
  EXPECT_EQ(at(2, 22, 0)->flags, TD_OBS);
  EXPECT_EQ(at(2, 30, 0), nullptr);  // outside the die
  // Taken out of the planes again.
  add_keepins_op(KEEPIN_OP_REMOVE, fence, KEEPIN_BOTH);
  EXPECT_EQ(at(3, 5.9, 6), nullptr);
  EXPECT_EQ(at(3, 7.5, 6.5)->flags, TD_OBS);
  add_keepins_op(KEEPIN_OP_REMOVE, nullptr, KEEPIN_KEEPOUT);
  EXPECT_EQ(at(3, 7.5, 6.5), nullptr);
  EXPECT_EQ(at(2, 22, 0), nullptr);
  std::copy(die, die + 4, SAdieG);
}

}  // namespace

}  // namespace test_driver_services
