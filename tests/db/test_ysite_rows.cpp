// Site spans: core site rows become rows, each with the table of its sites
// in ascending x; stacked upright rows are split, rows of one origin merge.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "rows.h"
#include "structure.h"
#include "testsupport.h"

namespace {

struct Site {
  const char *def;
  double x, y;
  int orient, count_x, count_y;
  double step_x, step_y;
};

// Fresh site rows over the definitions spanA (10 high), spanB (20 high),
// spanT (4 wide, 10 high) and the pad site spanP; answers the result of
// the build.
int build(std::initializer_list<Site> sites) {
  Ystructure_max_class(64);
  Yblk_free();
  Yblk_mask_free();
  Yblk_sites_free();
  static bool defined = false;
  if (!defined) {
    defined = true;
    for (auto [name, type, w, h] : {std::tuple{"spanA", "CORE", 2.0, 10.0}, {"spanB", "STANDARD", 2.0, 20.0},
                                    {"spanT", "CORE", 4.0, 10.0}, {"spanP", "PAD", 5.0, 5.0}}) {
      Yblk_sitedef_init(name);
      Yblk_sitedef_type(type);
      Yblk_sitedef_boundary(w, h);
    }
  }
  for (const Site &s : sites) Yblk_site(s.def, s.x, s.y, s.orient, s.count_x, s.count_y, s.step_x, s.step_y);
  return Ysites_build();
}

std::string rows() {
  std::string out;
  for (int m = 1; m <= numRowsG; m++) {
    const YBLOCK *b = barrayG[m];
    out += std::to_string(m) + ": " + std::to_string(int(b->left)) + " " + std::to_string(int(b->bottom)) + " " +
           std::to_string(int(b->right)) + " " + std::to_string(int(b->top)) + " sites " +
           std::to_string(sites_countG[m]) + "\n";
  }
  return out;
}

TEST(SiteSpans, StackedRowsSplitAndSameOriginRowsMerge) {
  // Three stacked upright rows; two rows at y 40 (10 and 20 high) make one.
  ASSERT_EQ(build({{"spanA", 0, 0, 0, 5, 3, 2, 10}, {"spanA", 10, 40, 0, 3, 1, 2, 10}, {"spanB", 0, 40, 0, 4, 1, 2, 20}}),
            0);
  EXPECT_EQ(rows(), "1: 0 0 10 10 sites 5\n2: 0 10 10 20 sites 5\n3: 0 20 10 30 sites 5\n4: 0 40 16 60 sites 7\n");
  // The merged row's table: ascending x, indexes in order, a null after
  // the last; the 20-high row came first, so its sites lead at equal x.
  const auto &table = sitesG[4];
  ASSERT_EQ(table.size(), 9u);
  EXPECT_EQ(table[0], nullptr);
  EXPECT_EQ(table[8], nullptr);
  for (int i = 1; i <= 7; i++) {
    EXPECT_EQ(table[i]->index, i);
    if (i > 1) EXPECT_LE(table[i - 1]->x, table[i]->x);
  }
  EXPECT_EQ(std::string(table[1]->def->name), "spanB");
  EXPECT_EQ(table[7]->x, 14);
  EXPECT_EQ(ubarrayG, barrayG);
}

TEST(SiteSpans, TurnedStackedRowsStayWholeAndPadSitesGoToTableZero) {
  // Orientation 5 is turned: the stacked row is not split, its row holds its
  // x count of sites, and a site's box has width and height exchanged.
  ASSERT_EQ(build({{"spanT", 0, 0, 5, 4, 3, 10, 4}, {"spanP", 100, 0, 0, 2, 3, 5, 5}}), 0);
  EXPECT_EQ(rows(), "1: 0 0 40 4 sites 4\n");
  double x, y, x_end, y_end;
  Ysites_bound(sitesG[1][2], &x, &y, &x_end, &y_end);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(x_end, 20);
  EXPECT_EQ(y_end, 4);
  ASSERT_EQ(sites_countG[0], 6);
  EXPECT_EQ(sitesG[0][6]->index, 6);
  EXPECT_EQ(sitesG[0][6]->x, 105);
  EXPECT_EQ(sitesG[0][6]->y, 10);
  Ysites_cspan(Ysite_listG, &x, &y, &x_end, &y_end);
  EXPECT_EQ(x_end - x, Ysite_listG->step_x * Ysite_listG->count_x);
}

TEST(SiteSpans, OnlyPadSitesBuildNothing) {
  Yblk_free();
  EXPECT_EQ(build({{"spanP", 0, 0, 0, 4, 1, 5, 5}}), 1);
  EXPECT_EQ(numRowsG, 0);
}

}  // namespace
