// Row legalisation on small rows: left_justify, compact, allow_space,
// macros and double-height cells, shared boundaries, fixed cells.
#include "rules.h"
#include "unlap_testkit.h"
#include "yinterval.h"

namespace {

using unlaptest::Unlap;

TEST_F(Unlap, LeftJustifyAbutsFromTheRowStartOnTheSiteGrid) {
  rows({{0, 0, 1000, 10, 0}});
  FHunlap_grid_init(5, 0, 5, 0);
  const double widths[] = {10, 15, 20, 12, 10};
  const double at[] = {300, 305, 290, 500, 301};  // overlapping, out of order
  std::vector<YINST *> cells;
  for (int k = 0; k < 5; ++k) cells.push_back(cell(widths[k], at[k], 1));
  EXPECT_EQ(FHunlap(0), 0);
  EXPECT_EQ(heard(), "");
  // Tree order: 290 (20), 300 (10), 301 (10), 305 (15), 500 (12).
  EXPECT_DOUBLE_EQ(lo(cells[2]), 0);
  EXPECT_DOUBLE_EQ(lo(cells[0]), 20);
  EXPECT_DOUBLE_EQ(lo(cells[4]), 30);
  EXPECT_DOUBLE_EQ(lo(cells[1]), 40);
  EXPECT_DOUBLE_EQ(lo(cells[3]), 55);  // 40 + 15, on the grid
}

TEST_F(Unlap, CompactCentresTheBlockOnTheWeightedCentre) {
  rows({{0, 0, 1000, 10, 0}});
  YINST *a = cell(10, 100, 1), *b = cell(30, 400, 1), *c = cell(20, 401, 1);
  FHunlap_modeG = FHUNLAP_COMPACT;
  FHunlap(0);
  // Weighted centre (10*100 + 30*400 + 20*401) / 60 = 350.33; block of 60.
  EXPECT_DOUBLE_EQ(lo(a), 320);
  EXPECT_DOUBLE_EQ(lo(b), 330);
  EXPECT_DOUBLE_EQ(lo(c), 360);
}

TEST_F(Unlap, NoRowsTouchesNothing) {
  rows({});
  YINST *a = cell(10, 5, 0);
  EXPECT_EQ(FHunlap(0), 0);
  EXPECT_DOUBLE_EQ(a->x, 5);
}

TEST_F(Unlap, OffModeAndModeNames) {
  rows({{0, 0, 1000, 10, 0}});
  YINST *a = cell(10, 500, 1);
  FHunlap_modeG = FHUNLAP_OFF;
  FHunlap(0);
  EXPECT_DOUBLE_EQ(a->x, 500);
  EXPECT_STREQ(FHunlap_mode(), "off");
  FHunlap_modeG = FHUNLAP_LEFT_JUSTIFY | FHUNLAP_ALLOW_SPACE;
  EXPECT_STREQ(FHunlap_mode(), "allow_space");
  EXPECT_NE(heard().find("Invalid overlap mode.\n"), std::string::npos);
  FHunlap_modeG = 0;
  EXPECT_STREQ(FHunlap_mode(), "unknown");
}

TEST_F(Unlap, CellWithoutARowIsReportedAndLeft) {
  rows({{0, 0, 1000, 10, 0}});
  YINST *a = cell(10, 500, 0);
  FHunlap(0);
  EXPECT_NE(heard().find("Instance:" + std::string(a->name) + " does not have a block assignment.\n\n"),
            std::string::npos);
  EXPECT_DOUBLE_EQ(a->x, 500);
}

// A macro over two rows blocks its span in both; allow_space moves the
// cells off it, keeping them near where they were.
TEST_F(Unlap, AllowSpaceAvoidsAMacro) {
  rows({{0, 0, 1000, 10, 0}, {0, 10, 1000, 20, 0}});
  YINST *m = cell(100, 450, 1, 20, YMODEL_HARDCELL);
  m->cls = FHKIND_HARDCELL;
  m->y = 10;  // covers both rows, x 400..500
  YINST *a = cell(20, 420, 1), *b = cell(20, 300, 2), *c = cell(20, 495, 2);
  FHunlap_modeG = FHUNLAP_ALLOW_SPACE;
  FHunlap(0);
  EXPECT_DOUBLE_EQ(lo(a), 500);  // pushed right past the macro
  EXPECT_DOUBLE_EQ(lo(b), 290);  // free: stays
  EXPECT_DOUBLE_EQ(lo(c), 500);
  EXPECT_DOUBLE_EQ(m->x, 450);
}

// A double-height cell blocks its span in the row above.
TEST_F(Unlap, DoubleHeightBlocksTheNextRow) {
  rows({{0, 0, 1000, 10, 0}, {0, 10, 1000, 20, 0}});
  YINST *d = cell(30, 100, 1, 20);
  d->double_height = 1;
  YINST *a = cell(20, 105, 2);
  FHunlap_modeG = FHUNLAP_ALLOW_SPACE;
  FHunlap(0);
  EXPECT_DOUBLE_EQ(lo(d), 85);
  EXPECT_DOUBLE_EQ(lo(a), 115);  // past the double-height cell's span 85..115
}

// Rigidly fixed cells stay; the others fill the free spans around them.
TEST_F(Unlap, RigidCellsAreObstacles) {
  rows({{0, 0, 1000, 10, 0}});
  YINST *f = rigid(40, 60, 1);  // 40..80
  YINST *a = cell(30, 10, 1), *b = cell(30, 20, 1), *c = cell(30, 30, 1);
  EXPECT_EQ(FHunlap(4), 1);
  EXPECT_DOUBLE_EQ(f->x, 60);
  EXPECT_DOUBLE_EQ(lo(a), 0);
  EXPECT_DOUBLE_EQ(lo(b), 80);
  EXPECT_DOUBLE_EQ(lo(c), 110);
}

// A macro that covers only part of a row's height counts in the row but
// does not block it, unless the blockage allowance says it covers enough.
TEST_F(Unlap, PartlyCoveredRowsAreNotBlocked) {
  for (double allowance : {0.0, 0.5}) {
    SCOPED_TRACE(allowance);
    insts_.clear();
    rows({{0, 0, 1000, 10, 0}, {0, 10, 1000, 20, 0}});
    FHunlap_row_blockageG = allowance;
    YINST *m = cell(100, 450, 1, 14, YMODEL_HARDCELL);  // y 3..17: 7 of each row's 10
    m->cls = FHKIND_HARDCELL;
    m->y = 10;
    UNLAPINFO *info = FHunlap_build_row_trees(0);
    for (int row = 1; row <= 2; ++row) {
      EXPECT_EQ(num_in_rowG[row], 1);
      const auto spans = FHunlap_spans(info->blocked ? info->blocked[row] : nullptr);
      EXPECT_EQ(spans.size(), allowance > 0 ? 1u : 0u);
    }
    FHunlap_free_info(info);
    FHunlap_free_row_trees();
  }
}

// With snapshots a run that moves a cell sets the sticky changed bit; one
// that moves nothing does not.
TEST_F(Unlap, SnapshotsNoteChangedRows) {
  rows({{0, 0, 1000, 10, 0}});
  cell(10, 5, 1);
  FHunlap(0x800);
  EXPECT_FALSE(FHunlap_modeG & FHUNLAP_CHANGED);
  cell(10, 7, 1);
  FHunlap(0x800);
  EXPECT_TRUE(FHunlap_modeG & FHUNLAP_CHANGED);
}

// Spacer names count on past the names that are taken.
TEST_F(Unlap, SpacerNamesSkipTakenOnes) {
  rows({{0, 0, 1000, 10, 0}, {0, 10, 1000, 20, 0}, {0, 20, 1000, 30, 0}, {0, 30, 1000, 40, 0}});
  YMODEL *spacer = padtest::model("SPC5", 5, 10, YMODEL_SPACER);
  static YSTRUCTURE_FUNCS hooks{};
  Ystructure_init(nullptr, &hooks);
  for (const char *name : {"S4:0", "S4:1"}) {
    Ystructure_inst_init(name, "SPC5", 0);
    Ystructure_inst_end();
  }
  int count = 0;
  YINST *s = FHunlap_add_spacer(nullptr, spacer, 4, &count, 100, FHFIX_RIGIDLY);
  EXPECT_STREQ(s->name, "S4:2");
  EXPECT_EQ(count, 3);
  EXPECT_DOUBLE_EQ(s->x, 102);  // left + 5/2 by integer halving
  EXPECT_DOUBLE_EQ(s->y, barrayG[4]->cy);
  EXPECT_EQ(s->cls, FHKIND_RIGIDLY);
  ASSERT_NE(s->fixcons, nullptr);
  EXPECT_EQ(s->fixcons->locs->yref, FHREF_BLOCK);
  EXPECT_DOUBLE_EQ(s->fixcons->locs->y1, 4);
  EXPECT_TRUE(unlap_is_spacer(s));
  EXPECT_EQ(Ystructure_inst_find("S4:2"), s);
}

// A keepout gap in a forbidden zone moves the cell on until the gap is
// allowed: keepouts 1 inside cells 12 wide leave a gap of 2 in the zone
// [1, 4], so the cell moves by 4 - 2 + the manufacturing grid 1.
TEST_F(Unlap, ForbiddenZonesShiftCells) {
  static YSTRUCTURE_FUNCS hooks{};
  Ystructure_init(nullptr, &hooks);
  if (!Ystructure_model_find("KO12")) {
    Ystructure_add_model("KO12", YMODEL_STANDARD, 0);
    Ystructure_version_init("KO12");
    Ystructure_boundary_init();
    Ystructure_boundary_add(-6, -5);
    Ystructure_boundary_add(6, 5);
    Ystructure_boundary_end();
    Ystructure_keepout_init(0);
    Ystructure_keepout_add(-5, -5);
    Ystructure_keepout_add(5, 5);
    Ystructure_keepout_end(1);
    Ystructure_version_end();
    Ystructure_end_model();
  }
  TechZone zone{};
  zone.upper_index = zone.lower_index = 1;
  zone.max_upper = 10;
  zone.zones = Yinterval_init(nullptr, nullptr);
  Yinterval_insert2(zone.zones, 1, 4, &zone);
  TechZone *zones[2] = {nullptr, &zone};
  int layer_of_index[2] = {0, 1};
  TechSummary tech{};
  tech.num_layers = 1;
  tech.mgrid = 1;
  tech.zones = zones;
  tech.layer_of_index = layer_of_index;
  techG = &tech;
  rows({{0, 0, 1000, 10, 0}});
  YINST *a = cell(12, 10, 1), *b = cell(12, 30, 1), *c = cell(12, 50, 1);
  for (YINST *i : {a, b, c}) i->model = Ystructure_model_find("KO12");
  FHunlap(0);
  techG = nullptr;
  Yinterval_free(zone.zones, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(lo(a), 0);
  EXPECT_DOUBLE_EQ(lo(b), 15);
  EXPECT_DOUBLE_EQ(lo(c), 30);
}

}  // namespace
