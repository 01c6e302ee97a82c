// The rows by band of height answer which row holds a point as find_block
// does: the first row of the array holding it, else the nearest by height.
#include <gtest/gtest.h>

#include <vector>

#include "native.h"

namespace {

struct Row {
  double x1, y1, x2, y2;
};

// Rows set straight into the row array, so that overlapping rows and rows of
// no height, which the row builders refuse, can be asked about too.
class RowBandsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    barrayG = nullptr;
    numRowsG = 0;
  }
  void make_rows(const std::vector<Row> &rows) {
    blocks_.assign(rows.size(), YBLOCK{});
    array_.assign(rows.size() + 1, nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
      YBLOCK &b = blocks_[i];
      b.left = rows[i].x1, b.bottom = rows[i].y1, b.right = rows[i].x2, b.top = rows[i].y2;
      b.cx = (b.left + b.right) / 2, b.cy = (b.bottom + b.top) / 2;
      b.row = static_cast<int>(i + 1);
      array_[i + 1] = &b;
    }
    barrayG = array_.data();
    numRowsG = static_cast<int>(rows.size());
  }
  // Every point of a grid over and around the rows, edges included.
  static void expect_as_find_block(const YROWBANDS &bands, int low, int high, int step) {
    for (int y = low; y <= high; y += step)
      for (int x = low; x <= high; x += step) ASSERT_EQ(Yrow_bands_find(&bands, x, y), find_block(x, y)) << x << "," << y;
  }
  std::vector<YBLOCK> blocks_;
  std::vector<YBLOCK *> array_;
};

}  // namespace

TEST_F(RowBandsTest, AnswersAsFindBlock) {
  struct Case {
    const char *name;
    std::vector<Row> rows;
  } cases[] = {
      {"stacked rows, two a line, out of order",
       {{0, 20, 50, 30}, {0, 0, 50, 10}, {50, 0, 100, 10}, {0, 10, 100, 20}, {60, 20, 100, 30}}},
      {"overlapping rows of two heights",
       {{0, 0, 100, 10}, {20, 5, 80, 25}, {0, 10, 100, 20}, {40, 0, 60, 40}, {0, 30, 100, 40}}},
      {"a tall row first holds the rows after it", {{0, 0, 100, 100}, {0, 0, 100, 10}, {0, 50, 100, 60}}},
      {"a row of no height", {{0, 0, 100, 10}, {0, 15, 100, 15}, {0, 20, 100, 30}}},
      {"rows far apart", {{0, 0, 10, 10}, {0, 90, 10, 100}, {90, 40, 100, 50}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    make_rows(c.rows);
    YROWBANDS bands;
    Yrow_bands_make(&bands);
    EXPECT_GT(bands.count, 0);
    expect_as_find_block(bands, -20, 120, 5);
  }
}

TEST_F(RowBandsTest, ChangedRowsAreAskedOfFindBlock) {
  make_rows({{0, 0, 100, 10}, {0, 10, 100, 20}});
  YROWBANDS bands;
  Yrow_bands_make(&bands);
  EXPECT_EQ(Yrow_bands_find(&bands, 50, 15), 2);
  make_rows({{0, 10, 100, 20}, {0, 0, 100, 10}, {0, 20, 100, 30}});
  expect_as_find_block(bands, -10, 110, 5);
  TearDown();
  EXPECT_EQ(Yrow_bands_find(&bands, 50, 15), 0);
  Yrow_bands_make(&bands);
  EXPECT_EQ(bands.count, 0);
  EXPECT_EQ(Yrow_bands_find(&bands, 50, 15), 0);
}
