// Legalisation around fixed cells: shared boundaries, cells fixed from
// the right end, rigid spacers, neighbourhoods, gate-array repair and the
// refusals.
#include <map>

#include "unlap_testkit.h"

namespace {

using unlaptest::Unlap;

TEST_F(Unlap, SharedBoundariesAlternateAndOverlap) {
  rows({{0, 0, 1000, 10, 0}});
  YMODEL *m = unlaptest::shared_model("SHB", 20, 2);
  std::vector<YINST *> cells;
  for (double x : {100.0, 130.0, 170.0}) {
    YINST *c = cell(20, x, 1);
    c->model = m;
    cells.push_back(c);
  }
  FHunlap_modeG = FHUNLAP_LEFT_JUSTIFY | FHUNLAP_SHARED;
  FHunlap(0);
  EXPECT_EQ(cells[0]->orient, 0);
  EXPECT_EQ(cells[1]->orient, 2);
  EXPECT_EQ(cells[2]->orient, 0);
  // The shared boxes abut: each boundary overlaps the one before by 4.
  EXPECT_DOUBLE_EQ(lo(cells[0]), 0);
  EXPECT_DOUBLE_EQ(lo(cells[1]), 16);
  EXPECT_DOUBLE_EQ(lo(cells[2]), 32);
  EXPECT_FALSE(cells[0]->flags2 & FHINST_SHARED_LOW);
  EXPECT_TRUE(cells[1]->flags2 & FHINST_SHARED_LOW);
  EXPECT_TRUE(cells[0]->flags2 & FHINST_SHARED_HIGH);
  EXPECT_TRUE(cells[1]->flags2 & FHINST_SHARED_HIGH);
  EXPECT_EQ(check(xs(), 0, true).overlaps, 0);
}

TEST_F(Unlap, RigidSpacersFillTheGapsInFrontOfRigidCells) {
  rows({{0, 0, 1000, 10, 0}});
  YMODEL *spacer = padtest::model("SPC10", 10, 10, YMODEL_SPACER);
  std::vector<YMODEL *> models(2, spacer);
  fd_modelsG = models.data();
  rigid(20, 40, 1);  // 30..50: three spacer widths from the row start
  rigid(20, 85, 1);  // 75..95: a gap of 2.5 widths after 50
  UNLAPINFO *info = FHunlap_build_row_trees(0);
  FHunlap_add_rigid_row_spacers(1);
  std::vector<std::string> names;
  std::vector<double> at;
  YTREEBOX *cursor = nullptr;
  while (YINST *i = static_cast<YINST *>(Yrbtree_enumerateRE(row_treesG[1], &cursor)))
    if (unlap_is_spacer(i)) names.push_back(i->name), at.push_back(lo(i));
  EXPECT_EQ(names, (std::vector<std::string>{"S1:0", "S1:1", "S1:2", "S1:3", "S1:4"}));
  EXPECT_EQ(at, (std::vector<double>{0, 10, 20, 50, 60}));
  FHunlap_free_info(info);
  fd_modelsG = nullptr;
}

// A cell fixed 100 from the right end of a row stays 100 from the packed
// row's end; the movable cells pack from the left.
TEST_F(Unlap, RightSideFixedCellOnly) {
  rows({{0, 0, 1000, 10, 0}});
  YINST *a = cell(10, 500, 1), *b = cell(10, 600, 1);
  YINST *r = cell(20, 800, 1);
  r->cls = FHKIND_FIXED;
  YFIXCONS *fix = YCALLOC(1, YFIXCONS);
  fix->type = FHFIX_FIXED;
  fix->orient = -1;
  YFIXLOC *loc = YCALLOC(1, YFIXLOC);
  loc->x1 = loc->cx1 = 100;
  loc->y1 = loc->cy1 = 1;
  loc->xref = loc->xref_copy = FHREF_RIGHT;
  loc->yref = loc->yref_copy = FHREF_BLOCK;
  fix->locs = loc;
  r->fixcons = fix;
  const double right = barrayG[1]->right;
  FHunlap(0);
  EXPECT_DOUBLE_EQ(barrayG[1]->right, right);  // the row's end is put back
  EXPECT_DOUBLE_EQ(lo(a), 0);
  EXPECT_DOUBLE_EQ(lo(b), 10);
  EXPECT_EQ(check(xs(), 0, true).overlaps, 0);
}

// A RIGID_NEIGHBORHOOD cell inside its rectangle is frozen while the
// others move, and gets its kind back afterwards.
TEST_F(Unlap, RigidNeighbourhoodCellsGetTheirKindBack) {
  rows({{0, 0, 1000, 10, 0}, {0, 10, 1000, 20, 0}});
  YINST *n = cell(20, 700, 1);
  n->cls = FHKIND_NEIGHBORHOOD;
  YFIXCONS *fix = YCALLOC(1, YFIXCONS);
  fix->type = FHFIX_RIGID_NEIGHBORHOOD;
  fix->orient = -1;
  fix->flags = FHFIXCONS_NEI_SET;
  YFIXLOC *loc = YCALLOC(1, YFIXLOC);
  loc->cx1 = 100, loc->cx2 = 200, loc->cy1 = 1, loc->cy2 = 2;  // x 100..200 in rows 1 and 2
  fix->locs = loc;
  n->fixcons = fix;
  YINST *a = cell(30, 20, 1);
  FHunlap(0);
  EXPECT_EQ(n->cls, FHKIND_NEIGHBORHOOD);
  EXPECT_GE(n->x, 100);  // the rectangle bounds the centre
  EXPECT_LE(n->x, 200);
  EXPECT_EQ(check(xs(), 0, true).overlaps, 0);
  (void)a;
}

// Gate-array rows are bounded: a cell past the row's end moves into free
// row space.
TEST_F(Unlap, GateArrayCellsOutsideTheirRowMoveIntoFreeSpace) {
  rows({{0, 0, 100, 10, 0}, {0, 10, 100, 20, 0}});
  rmodeG = RMODE_GATE_ARRAY;
  std::vector<YINST *> full;
  for (int k = 0; k < 6; ++k) full.push_back(cell(20, 10 + 20 * k, 1));  // 120 of 100
  FHunlap(0);
  const auto l = check(xs(), 0, true);
  EXPECT_EQ(l.outside, 0);
  EXPECT_EQ(l.overlaps, 0);
  int moved = 0;
  for (YINST *c : full) moved += c->row == 2;
  EXPECT_EQ(moved, 1);
}

// A cell wider than every row, a row without free space and a fixed cell
// in no row: reported where the rows cannot take them, and no cell lost
// or filed twice.
TEST_F(Unlap, BadInputKeepsEveryCell) {
  rows({{0, 0, 100, 10, 0}, {0, 10, 100, 20, 0}});
  rmodeG = RMODE_GATE_ARRAY;
  YINST *wide = cell(150, 50, 1);
  rigid(100, 50, 2);
  YINST *c = cell(20, 30, 2);
  YINST *lost = rigid(20, 500, 0);
  FHunlap(4);
  EXPECT_NE(heard().find("Instance:" + std::string(lost->name) + " does not have a block assignment.\n\n"),
            std::string::npos);
  EXPECT_DOUBLE_EQ(lost->x, 500);
  EXPECT_EQ(wide->row, 1);
  EXPECT_DOUBLE_EQ(lo(wide), 0);
  std::map<YINST *, int> filed;
  for (int r = 1; r <= numRowsG; ++r) {
    YTREEBOX *cursor = nullptr;
    while (YINST *i = static_cast<YINST *>(Yrbtree_enumerateRE(row_treesG[r], &cursor))) ++filed[i];
  }
  EXPECT_EQ(filed.size(), 3u);
  for (auto [inst, times] : filed) EXPECT_EQ(times, 1) << inst->name;
  EXPECT_EQ(filed.count(c), 1u);
}

// A wide cell that fits in no free space takes the place of a run of
// narrower cells in its row; they find room elsewhere.
TEST_F(Unlap, GateArrayWideCellSwapsWithARunOfNarrowCells) {
  rows({{0, 0, 100, 10, 0}, {0, 10, 100, 20, 0}});
  rmodeG = RMODE_GATE_ARRAY;
  YINST *a = cell(30, 15, 1), *b = cell(30, 45, 1);
  YINST *wide = cell(55, 87.5, 1);  // 60..115: out of its row
  for (double x : {10.0, 30.0, 50.0}) cell(20, x, 2);  // 40 free in row 2: too little
  FHunlap(0);
  EXPECT_EQ(wide->row, 1);
  EXPECT_DOUBLE_EQ(lo(wide), 0);
  const auto l = check(xs(), 0, true);
  EXPECT_EQ(l.overlaps, 0);
  EXPECT_EQ(l.outside, 0);
  EXPECT_NE(a->row, b->row);  // one found room in each row
}

}  // namespace
