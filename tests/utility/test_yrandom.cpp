/*
 * Checks a seedable integer generator against known values of the minimal standard sequence, then
 * that its state can be read and restored in mid-sequence, and that seeds reducing to zero are
 * replaced. All calls share one generator state, so each test sets a seed before it draws.
 */
#include <gtest/gtest.h>

#include <vector>

#include "yrandom.h"

namespace {

std::vector<int> draws(int n) {
  std::vector<int> out;
  for (int i = 0; i < n; i++) out.push_back(Yacm_random());
  return out;
}

TEST(Random, MinimalStandardSequence) {
  // Published check values of the 16807 generator from seed 1.
  Yset_random_seed(1);
  EXPECT_EQ(Yacm_random(), 16807);
  EXPECT_EQ(Yacm_random(), 282475249);
  EXPECT_EQ(Yacm_random(), 1622650073);
  Yset_random_seed(1);
  int last = 0;
  for (int i = 0; i < 10000; i++) last = Yacm_random();
  EXPECT_EQ(last, 1043618065);
}

TEST(Random, SeedingRepeatsAndContinuesTheSequence) {
  Yset_random_seed(12345);
  EXPECT_EQ(Yrandom_seed(), 12345u);
  const std::vector<int> first = draws(50);
  for (int v : first) {
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 2147483646);
  }
  Yset_random_seed(12345);
  EXPECT_EQ(draws(50), first);
  // The current seed resumes from the middle.
  Yset_random_seed(12345);
  // These 20 draws are dropped, so tail begins with the draw that has index 20 in first.
  draws(20);
  const unsigned mid = Yrandom_seed();
  const std::vector<int> tail = draws(30);
  Yset_random_seed(mid);
  EXPECT_EQ(draws(30), tail);
  EXPECT_EQ(tail.front(), first[20]);
}

TEST(Random, SeedsThatWouldStickAtZeroAreReplaced) {
  // 2147483647 is the modulus m = 2^31 - 1, so it reduces to 0 just as seed 0 does, and a
  // multiplicative generator never leaves 0.
  struct Case {
    unsigned seed;
    unsigned state;
  } cases[] = {{0u, 1u}, {2147483647u, 1u}, {2147483648u, 1u}, {4294967295u, 1u}, {7u, 7u}};
  // 2^31 = m + 1 and 2^32 - 1 = 2m + 1 reduce to 1 as well.
  for (const Case &c : cases) {
    Yset_random_seed(c.seed);
    EXPECT_EQ(Yrandom_seed(), c.state) << c.seed;
    EXPECT_GT(Yacm_random(), 0);
  }
}

}  // namespace
