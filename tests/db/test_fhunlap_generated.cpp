// Legalisation of generated designs (10^3 to 10^5 cells, 10% rigidly
// fixed) in every mode, checked cell by cell; the displacement is printed
// so that a regression shows.
#include <random>

#include "unlap_testkit.h"

namespace {

using unlaptest::Unlap;

class Generated : public Unlap {
 protected:
  // Rows 10000 long and 10 high, filled to about 70%.
  void generate(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> width(1, 4);
    const int rows_needed = std::max(1, n * 25 / 7000);
    std::vector<unlaptest::Row> list;
    for (int r = 0; r < rows_needed; ++r) list.push_back({0, 10.0 * r, 10000, 10.0 * r + 10, 0});
    rows(list);
    std::uniform_int_distribution<int> row(1, rows_needed);
    std::uniform_real_distribution<double> along(0, 9960);
    // The fixed cells first, without overlaps: one every so often per row.
    std::vector<double> next(rows_needed + 1, 0);
    const int fixed = n / 10;
    for (int k = 0; k < fixed; ++k) {
      const int r = k % rows_needed + 1;
      const double w = 10 * width(random);
      const double at = next[r] + std::uniform_int_distribution<int>(0, 600)(random);
      if (at + w > 10000) continue;
      rigid(w, at + w / 2, r);
      next[r] = at + w;
    }
    while (static_cast<int>(insts_.size()) < n) cell(10 * width(random), along(random), row(random));
  }
};

TEST_F(Generated, EveryModeGivesLegalRows) {
  const int modes[] = {FHUNLAP_LEFT_JUSTIFY, FHUNLAP_COMPACT, FHUNLAP_ALLOW_SPACE};
  for (int n : {1000, 10000, 100000}) {
    for (int mode : modes) {
      SCOPED_TRACE(std::to_string(n) + " cells, mode " + std::to_string(mode));
      insts_.clear();
      names_.clear();
      generate(n, 17);
      FHunlap_grid_init(5, 0, 5, 0);
      FHunlap_modeG = mode;
      const std::vector<double> before = xs();
      FHunlap(4);
      const auto l = check(before, 5, true);
      EXPECT_EQ(l.outside, 0);
      EXPECT_EQ(l.off_grid, 0);
      EXPECT_EQ(l.overlaps, 0);
      EXPECT_EQ(l.fixed_moved, 0);
      EXPECT_EQ(heard(), "");
      // Every cell is in exactly one row tree.
      long filed = 0;
      for (int r = 1; r <= numRowsG; ++r) filed += Yrbtree_size(row_treesG[r]);
      EXPECT_EQ(filed, n);
      printf("%6d cells %-12s total displacement %.0f, largest %.0f\n", n, FHunlap_mode(), l.total, l.largest);
    }
  }
}

}  // namespace
