// The density display's colours by level, and the equal densities that
// have no level.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics.h"

namespace test_density_levels {

TEST(DensityLevels, TenLevelsBetweenTheSmallestAndTheLargestValue) {
  const struct {
    double value;
    int colour;
  } kCases[] = {{1, 4}, {2, 10}, {3, 13}, {4, 6}, {5, 14}, {6, 12}, {7, 9}, {8, 5}, {9, 17}, {10, 11}, {11, 11},
                {1.4, 4}, {1.5, 10}};  // levels round half away from zero
  for (const auto &c : kCases) EXPECT_EQ(density_color(c.value, 1, 11), c.colour) << c.value;
}

TEST(DensityLevels, EqualOrUnorderedBoundsGiveColourOne) {
  EXPECT_EQ(density_color(3, 3, 3), 1);
  EXPECT_EQ(density_color(5, 7, 3), 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(density_color(nan, 1, 11), 1);
  EXPECT_EQ(density_color(20, 1, 11), 1);  // beyond the largest: no level
}

}  // namespace test_density_levels
