#include <gtest/gtest.h>

#include "ymessage.h"
#include "ystat.h"

namespace {

TEST(Stat, PlainDoublesAndStridedRecords) {
  const double v[] = {4.0, -2.0, 7.5, 0.5};
  EXPECT_EQ(Ystat_min(v, 4, 8), -2.0);
  EXPECT_EQ(Ystat_max(v, 4, 8), 7.5);
  EXPECT_DOUBLE_EQ(Ystat_mean(v, 4, 8), 2.5);
  // (1.5^2 + 4.5^2 + 5^2 + 2^2) / 4
  EXPECT_DOUBLE_EQ(Ystat_var(v, 4, 8, 2.5), (2.25 + 20.25 + 25.0 + 4.0) / 4);
  EXPECT_DOUBLE_EQ(Ystat_var(v, 4, 8, 0.0), (16.0 + 4.0 + 56.25 + 0.25) / 4);  // about the given mean
  // Records beginning with their double; the other field must not be read as data.
  struct Rec {
    double value;
    long other;
  } recs[] = {{3.0, 99}, {-1.0, -99}, {5.0, 1000}};
  EXPECT_EQ(Ystat_min(recs, 3, sizeof(Rec)), -1.0);
  EXPECT_EQ(Ystat_max(recs, 3, sizeof(Rec)), 5.0);
  EXPECT_DOUBLE_EQ(Ystat_mean(recs, 3, sizeof(Rec)), 7.0 / 3);
  // A prefix of the array only.
  EXPECT_EQ(Ystat_max(v, 2, 8), 4.0);
  EXPECT_EQ(Ystat_min(v + 2, 1, 8), 7.5);
}

TEST(Stat, EmptyAndBadArguments) {
  const double v[] = {1.0, 2.0};
  struct Case {
    const double *array;
    int count;
  } cases[] = {{v, 0}, {v, -3}, {nullptr, 2}};
  for (const Case &c : cases) {
    EXPECT_EQ(Ystat_min(c.array, c.count, 8), 0.0);
    EXPECT_EQ(Ystat_max(c.array, c.count, 8), 0.0);
    EXPECT_EQ(Ystat_mean(c.array, c.count, 8), 0.0);
    EXPECT_EQ(Ystat_var(c.array, c.count, 8, 1.0), 0.0);
  }
  const int errors = Ymessage_get_errorcount();
  EXPECT_EQ(Ystat_mean(v, 2, 4), 0.0);  // an element cannot be smaller than a double
  EXPECT_EQ(Ymessage_get_errorcount(), errors + 1);
}

}  // namespace
