// The contour maze router on the generated design with four-pin nets and
// obstacles: every net takes three passes, the later ones after a search
// met pins lying over several contour tiles (the net's own wire beside
// them) and ordered the goal trees by contour tiles.
#include <gtest/gtest.h>

#include <string>

#include "driver.h"
#include "maze.h"
#include "maze_fixture.h"

namespace {

TEST(RouteFixtureMultipin, EveryFourPinNetRoutesInThreePasses) {
  maze_fixture::load({"--pins", "4", "--obstacles", "4", "--seed", "3"});
  route_neighbours_program();
  convert_to_contours(nullptr);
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

}  // namespace
