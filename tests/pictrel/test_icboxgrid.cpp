// The grid of cells over a list of boxes: a find gives every entry whose
// box meets the window, once, in the list's order, whatever cells the
// window and the boxes span.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "icboxgrid.h"

namespace {

struct Entry {
  YRECT box;
  int id;
};

bool meets(const YRECT &b, const double *w) { return b.x2 >= w[0] && b.x1 <= w[2] && b.y2 >= w[1] && b.y1 <= w[3]; }

// 5000 entries (positions need two passes of the sort): small boxes, long
// wires over many cells, boxes out past the extent and points on the
// cells' edges.
std::vector<Entry> entries() {
  std::mt19937 random(81);
  std::uniform_real_distribution<double> at(0, 1000), size(0, 8), long_side(0, 600);
  std::vector<Entry> v;
  for (int i = 0; i < 5000; i++) {
    const double x = at(random), y = at(random);
    YRECT b{x, y, x + size(random), y + size(random)};
    if (i % 7 == 0) b.x2 = x + long_side(random);
    if (i % 11 == 0) b.y1 = y - long_side(random);
    if (i % 13 == 0) b.x1 = -5000;
    if (i % 17 == 0) b = {31.25 * (i % 32), 31.25 * (i % 29), 31.25 * (i % 32), 31.25 * (i % 29)};
    v.push_back({b, i});
  }
  return v;
}

TEST(IcboxGrid, FindsEachEntryMeetingTheWindowOnceInTheListsOrder) {
  const std::vector<Entry> list = entries();
  ICboxGrid<Entry> grid;
  ICbox_grid_build(&grid, YRECT{0, 0, 1000, 1000}, list);
  const double windows[][4] = {
      {100, 100, 350, 350},      // many cells
      {500, 500, 530, 530},      // within one cell
      {31.25, 62.5, 93.75, 125},  // sides on the cells' edges
      {-9000, -9000, 20, 20},    // from far outside the extent
      {990, 990, 5000, 5000},    // to far outside it
      {0, 0, 1000, 1000},        // the whole extent
      {400, 400, 400, 400},      // a point
      {2000, 2000, 3000, 3000},  // beside the extent
  };
  for (const auto &w : windows) {
    std::vector<int> want, got;
    for (const Entry &e : list)
      if (meets(e.box, w)) want.push_back(e.id);
    for (const ICboxCopy<Entry> &c : ICbox_grid_find(&grid, w)) {
      EXPECT_EQ(list[c.position].id, c.entry.id);
      got.push_back(c.entry.id);
    }
    EXPECT_EQ(got, want) << "window " << w[0] << " " << w[1] << " " << w[2] << " " << w[3];
  }
}

TEST(IcboxGrid, AnExtentWithoutAreaFilesEveryEntryInOneCell) {
  const std::vector<Entry> list = {{{5, 5, 5, 5}, 0}, {{5, 0, 5, 9}, 1}, {{5, 5, 5, 5}, 2}};
  ICboxGrid<Entry> grid;
  ICbox_grid_build(&grid, YRECT{5, 0, 5, 9}, list);
  const double w[4] = {5, 4, 5, 6};
  std::vector<int> got;
  for (const ICboxCopy<Entry> &c : ICbox_grid_find(&grid, w)) got.push_back(c.entry.id);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2}));
}

}  // namespace
