/*
 * Checks one matrix from creation to release: element [i][j] gets 10 * i + j, so the copy must
 * still hold 34 at [3][4] after its source is zeroed.
 */
#include <gtest/gtest.h>

#include "ymatrix.h"

TEST(Matrix, OneBasedZeroFilledCopyAndSizes) {
  EXPECT_EQ(Ymatrix_create(0, 3), nullptr);
  YMATRIX *a = Ymatrix_create(3, 4);
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 4; j++) {
      EXPECT_EQ(a->m[i][j], 0.0);
      a->m[i][j] = 10 * i + j;
    }
  YMATRIX *c = Ymatrix_copy(a);
  Ymatrix_zero(a);
  EXPECT_EQ(a->m[3][4], 0.0);
  EXPECT_EQ(c->m[3][4], 34.0);
  EXPECT_EQ(c->m[2][1], 21.0);
  EXPECT_EQ(c->rows, 3);
  EXPECT_EQ(c->columns, 4);
  Ymatrix_free(a);
  Ymatrix_free(c);
}
