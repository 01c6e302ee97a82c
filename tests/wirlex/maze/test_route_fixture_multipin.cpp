// The contour maze router on the generated design with four-pin nets and
// obstacles: every net takes three passes, the later ones after a search
// met pins lying over several contour tiles (the net's own wire beside
// them) and ordered the goal trees by contour tiles; and a net rerouted
// that fails part way keeps its routing as it was.
#include <gtest/gtest.h>

#include <string>

#include "driver.h"
#include "maze.h"
#include "maze_fixture.h"
#include "output.h"

namespace test_route_fixture_multipin {

namespace {

// The contour planes as text: every tile with data, its rectangle and net.
std::string contours() {
  std::string out;
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int l = 1; l <= router_tech()->nrouting; l++)
    for (YTILE *t = Ytile_enumerate(ctilesG[l], &all, nullptr); t; t = Ytile_enumerate(ctilesG[l], &all, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      if (!d) continue;
      YRECT r;
      Ytile_rect_orient(ctilesG[l], t, &r);
      out += std::to_string(l) + " " + std::to_string(d->net) + " " + std::to_string(r.x1) + " " +
             std::to_string(r.y1) + " " + std::to_string(r.x2) + " " + std::to_string(r.y2) + "\n";
    }
  return out;
}

void load() {
  maze_fixture::load({"--pins", "4", "--obstacles", "4", "--seed", "3"});
  route_neighbours_program();
  convert_to_contours(nullptr);
}

TEST(RouteFixtureMultipin, EveryFourPinNetRoutesInThreePasses) {
  load();
  ASSERT_EQ(numnetsG, 5);
  for (int n = 1; n <= numnetsG; n++) {
    ASSERT_EQ(rnet(n)->npins, 4);
    ILLEGAL illegal{};
    int result = 0;
    std::string said = ztest::captured(
        [&] { result = net_routeG(n, 0, nullptr, nullptr, &illegal, 0, 0, nullptr, nullptr); });
    EXPECT_EQ(result, 1) << netarrayG[n]->name << "\n" << said;
    EXPECT_EQ(net_unconnected_pinsG(n, 0), 0) << netarrayG[n]->name;
  }
}

// A net ripped up and rerouted whose search fails after its first
// connection was made, with its old routing re-bloated on failure (as the
// whole-design passes reroute), is given back that routing alone: the
// connection the failed route made is not laid beside it (on gcd, nets
// that failed so ended with two sets of vias half over each other).  It is
// so inside a frame of several nets (beautify) and on its own (the final
// check's reroute), where each connection would otherwise be kept as it is
// made and the net left cut open (gcd's net36, 38 pins).
TEST(RouteFixtureMultipin, ANetWhoseRerouteFailsPartWayKeepsItsRoutingAlone) {
  load();
  const std::string file = fixture::dir->file("multipin.rte");
  auto written = [&file] {
    EXPECT_EQ(output_routing(file.c_str(), OUTPUT_DEFAULT, nullptr), 0);
    return ztest::read_file(file);
  };
  const int net = 1;
  // Routed from its last pin, so that a route from its first begins elsewhere.
  YGPIN *last = netarrayG[net]->pins;
  while (last->netnext) last = last->netnext;
  for (int several : {1, 0}) {
    ASSERT_EQ(reroute_net(net, 0, REROUTE_RIPUP_FIRST, last, nullptr), 1);
    const std::string routed = written();
    static int (*search)(MAZECTX *, int, int, int *);
    static int searches;
    search = net_route_searchG;
    searches = 0;
    net_route_searchG = [](MAZECTX *ctx, int level, int commit, int *ripped) {
      return ++searches == 1 ? search(ctx, level, commit, ripped) : 0;
    };
    const int multi = multi_ripup_in_progressG;
    multi_ripup_in_progressG = several;
    const std::string said = ztest::captured([&] {
      EXPECT_EQ(reroute_net(net, 0, REROUTE_RIPUP_FIRST | REROUTE_BLOAT_ON_FAILURE, nullptr, nullptr), 0);
    });
    multi_ripup_in_progressG = multi;
    net_route_searchG = search;
    EXPECT_EQ(searches, 2) << several;
    EXPECT_EQ(said.find("ERROR"), std::string::npos) << several << said;  // the re-bloat finds the net
    EXPECT_EQ(written(), routed) << several;
    EXPECT_EQ(net_unconnected_pinsG(net, 0), 0) << several;
    // Its contours are back as well: a whole rebuild paints the same.
    const std::string kept = contours();
    convert_to_contours(nullptr);
    EXPECT_EQ(kept, contours()) << several;
  }
}

}  // namespace

}  // namespace test_route_fixture_multipin
