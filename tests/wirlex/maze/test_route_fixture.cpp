// The contour maze router end to end on the generated design: five two-pin
// nets in free space on two layers, each routed by the bound net router;
// the routes traced, compared between runs and judged by KLayout.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "klayout_checks.h"
#include "maze.h"
#include "maze_fixture.h"
#include "output.h"
#include "pins.h"
#include "yhash.h"

namespace test_route_fixture {

using ::testing::HasSubstr;

namespace {

class RouteFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = maze_fixture::load();
    route_neighbours_program();
    convert_to_contours(nullptr);
  }
  void SetUp() override { ripup_all(); }
  static int route(int net, std::string *said = nullptr) { return maze_fixture::route(net, said); }
  static void ripup_all() { maze_fixture::ripup_all(); }
  static void route_all() {
    for (int n = 1; n <= numnetsG; n++) {
      std::string said;
      EXPECT_EQ(route(n, &said), 1) << netarrayG[n]->name << "\n" << said;
    }
  }
  static std::string written(const std::string &name, int options) {
    std::string path = fixture::dir->file(name);
    EXPECT_EQ(output_routing(path.c_str(), options, nullptr), 0);
    return ztest::read_file(path);
  }
  static int groups(int net) {
    YHASH *g = trace_net_routes(netarrayG[net], net, nullptr, 0);
    int count = g ? static_cast<int>(Yhash_get_size(g)) : 0;
    if (g) {
      for (void *v = Yhash_enumerate(g, 1); v; v = Yhash_enumerate(g, 0)) Yhash_free(static_cast<YHASH *>(v), nullptr, 0);
      Yhash_free(g, nullptr, 0);
    }
    return count;
  }
  static std::string source_;
};
std::string RouteFixture::source_;

// Tiles of the real planes whose data belongs to a net.
TILEDATA *net_data(YTILE *t) {
  auto *d = static_cast<TILEDATA *>(t->data);
  return d && d->net >= 1 && d->net <= numnetsG ? d : nullptr;
}

TEST_F(RouteFixture, EveryNetRoutesIntoOneGroupTouchingNoOtherNet) {
  for (int n = 1; n <= numnetsG; n++) EXPECT_EQ(net_unconnected_pinsG(n, 0), 1) << "not ripped up";
  route_all();
  for (int n = 1; n <= numnetsG; n++) {
    EXPECT_EQ(net_unconnected_pinsG(n, 0), 0) << netarrayG[n]->name;
    EXPECT_EQ(groups(n), 1) << netarrayG[n]->name;
  }
  // No tile of a net meets a tile of another net, not even at an edge.
  RouterTech *t = router_tech();
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  int metal = 0;
  for (int l = 1; l <= t->nrouting; l++) {
    YTILEPLANE *plane = rtilesG[l];
    for (YTILE *a = Ytile_enumerate(plane, &all, nullptr); a; a = Ytile_enumerate(plane, &all, a)) {
      TILEDATA *da = net_data(a);
      if (!da) continue;
      if (da->flags & (TD_METAL | TD_VIA)) metal++;
      YRECT r;
      Ytile_rect(a, &r);
      YRECT grown = {r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1};
      for (YTILE *b = Ytile_enumerate(plane, &grown, nullptr); b; b = Ytile_enumerate(plane, &grown, b)) {
        TILEDATA *db = net_data(b);
        EXPECT_FALSE(db && db->net != da->net) << "layer " << l << " nets " << da->net << " and " << db->net;
      }
    }
  }
  EXPECT_GE(metal, 5);
}

TEST_F(RouteFixture, ExpansionLimitEndsTheSearchWithAWarning) {
  int saved = expansion_limitG;
  expansion_limitG = 5;
  std::string said;
  int result = route(maze_fixture::net_named("n0"), &said);
  expansion_limitG = saved;
  EXPECT_EQ(result, 0);
  EXPECT_THAT(said, HasSubstr("[mz_search]"));
  EXPECT_THAT(said, HasSubstr("Reached expansion limit without finding a route.\n"));
  EXPECT_EQ(net_unconnected_pinsG(maze_fixture::net_named("n0"), 0), 1);
  // Without the limit the same net routes.
  EXPECT_EQ(route(maze_fixture::net_named("n0")), 1);
}

// Two runs of the program on the same design write the same files.  The
// test runs itself twice as a child that routes the fresh design and writes
// its routing where the environment says.
TEST_F(RouteFixture, TwoRunsWriteTheSameRoutingFiles) {
  if (const char *out = getenv("MAZE_ROUTING_OUT")) {
    route_all();
    output_routing(out, OUTPUT_DEFAULT, nullptr);
    output_routing((std::string(out) + "c").c_str(), OUTPUT_DEFAULT | OUTPUT_CENTERLINE, nullptr);
    return;
  }
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  ztest::TempDir dir;
  std::vector<std::string> files;
  for (const char *name : {"first.rte", "second.rte"}) {
    files.push_back(dir.file(name));
    ztest::RunResult r = ztest::run({self, "--gtest_filter=RouteFixture.TwoRunsWriteTheSameRoutingFiles"},
                                    {{"MAZE_ROUTING_OUT", files.back()}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  std::string plain = ztest::read_file(files[0]);
  EXPECT_THAT(plain, HasSubstr("VIA via12"));
  EXPECT_EQ(ztest::read_file(files[1]), plain);
  EXPECT_EQ(ztest::read_file(files[1] + "c"), ztest::read_file(files[0] + "c"));
}

#ifdef CONVOX
TEST_F(RouteFixture, KlayoutFindsEachNetConnectedWithoutShortsOrRuleViolations) {
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  route_all();
  written("routed.rte", OUTPUT_DEFAULT | OUTPUT_CENTERLINE);
  std::string lef = source_ + "/d.lef", def = fixture::dir->file("routed.def");
  ASSERT_EQ(judge::routing_as_def({lef}, source_ + "/d.def", fixture::dir->file("routed.rte"), def), "");
  const std::vector<ztest::RunResult> both = judge::klayout({judge::nets_run(lef, def), judge::rules_run(lef, def)});
  judge::Judged nets = judge::nets_judged(both[0]);
  EXPECT_EQ(nets.status, 0) << nets.log;
  ASSERT_EQ(nets.nets.size(), 5u) << nets.log;
  for (const auto &[name, n] : nets.nets) {
    EXPECT_EQ(n.pins, 2) << name;
    EXPECT_EQ(n.parts, 1) << name << "\n" << ztest::read_file(def);
    EXPECT_EQ(n.shorts, 0) << name << " " << n.touches;
  }
  judge::Judged rules = judge::rules_judged(both[1]);
  EXPECT_EQ(rules.status, 0) << rules.log;
  EXPECT_EQ(judge::violated(rules), "") << ztest::read_file(def);
}
#endif

}  // namespace

}  // namespace test_route_fixture
