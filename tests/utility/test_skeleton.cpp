/*
 * Checks that a vector made for indices 1 to 10 holds a value at its last index, and frees it by
 * the same lower bound.
 */
#include <gtest/gtest.h>

#include "ymalloc.h"

TEST(Skeleton, VectorIsOneBased) {
  auto *v = YVECTOR_CALLOC(1, 10, double);
  v[1] = 1.0;
  v[10] = 10.0;
  EXPECT_EQ(v[10], 10.0);
  YVECTOR_FREE(v, 1);
}
