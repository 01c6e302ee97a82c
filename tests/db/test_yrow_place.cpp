// Rows derived from placed cells and from site rows, rows merged along a
// line, and the row of a point.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "native.h"
#include "rules.h"
#include "structure.h"
#include "testsupport.h"

namespace {

// A placed cell: lower-left corner, size, orientation, fixed or not.
struct Cell {
  // The instance's origin, with the model's size before any turning. It is the lower-left corner
  // for orientation 0; with codes 1 and 4 the cell lies on other sides of it, as the cases below
  // show.
  double x, y, w, h;
  int orient;
  bool fixed;
};

// Instances over one model per cell, owned here and put in the instance array.
class Placement {
 public:
  explicit Placement(const std::vector<Cell> &cells) {
    // The model, instance, boundary and point vectors get their full length before the loop
    // because the loop keeps addresses of their elements; growing one later would leave those
    // pointers dangling.
    models_.resize(cells.size());
    insts_.resize(cells.size());
    bounds_.resize(cells.size());
    points_.resize(cells.size());
    array_.assign(cells.size() + 1, nullptr);
    for (size_t i = 0; i < cells.size(); ++i) {
      const Cell &c = cells[i];
      names_.push_back("u" + std::to_string(i + 1));
      // Point vectors are 1-based: slot 0 of each is unused.
      points_[i] = {0, 0, c.w, c.w, 0, 0, 0, 0, c.h, c.h};
      // One vector holds both coordinates: x from slot 0 and y from slot 5. A 10 by 20 cell reads
      // (0,0), (10,0), (10,20), (0,20) over slots 1 to 4.
      bounds_[i] = YBOUN{&points_[i][0], &points_[i][5], 4, 4};
      models_[i] = YMODEL{};
      models_[i].name = const_cast<char *>("cell");
      models_[i].type = 1;
      models_[i].boundary = &bounds_[i];
      insts_[i] = YINST{};
      insts_[i].name = names_[i].data();
      insts_[i].model = &models_[i];
      insts_[i].x = c.x;
      insts_[i].y = c.y;
      insts_[i].orient = (unsigned char)c.orient;
      // A null pointer is what marks a cell as not fixed. The fixed ones share a single record,
      // which lives inside this object.
      insts_[i].fixcons = c.fixed ? &fixed_ : nullptr;
      array_[i + 1] = &insts_[i];
    }
    // The global array borrows this object's storage. Its slot 0 stays null and is not counted, as
    // instances are numbered from 1.
    instarrayG = array_.data();
    numinstsG = (int)cells.size();
  }
  // Clears the globals before the storage goes, so nothing later follows them into freed memory.
  // Only one Placement should be alive at a time, since destroying any of them clears the globals.
  ~Placement() {
    instarrayG = nullptr;
    numinstsG = 0;
  }
  // Counts from 0, unlike the instance array: inst(2) is the cell named u3.
  YINST &inst(int i) { return insts_[i]; }

 private:
  std::vector<YMODEL> models_;
  std::vector<YINST> insts_;
  std::vector<YBOUN> bounds_;
  std::vector<std::vector<double>> points_;
  std::vector<std::string> names_;
  std::vector<YINST *> array_;
  YFIXCONS fixed_{};
};

using ztest::written;

// Rows and masks are global, so they are dropped before each test, and the rows again after it.
class RowPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ystructure_max_class(64);
    Yblk_free();
    Yblk_mask_free();
    Yscale_set(1, -1);
  }
  void TearDown() override { Yblk_free(); }
};

}  // namespace

// Cells whose y ranges overlap fall into one row that spans them all. The tall cell covers 5..25,
// which reaches into both 0..10 and 20..30, so three cells give a single row 0..30. A row is
// written as mirrored only when more than half its cells are: two of three is enough, one of two
// is not.
TEST_F(RowPlaceTest, RowsFromPlacedCells) {
  struct Case {
    const char *name;
    std::vector<Cell> cells;
    // Comparing cases shows what a bit changes. With 0x80 added, the 10 high row grows to the 30
    // of the largest cell; with 0x4, rows 0..10 and 50..60 on one line become 0..60; with 0x20, a
    // cell that is not fixed no longer stops the work.
    int bits;
    const char *text;     // what was written
    const char *message;  // printed, or null
  } cases[] = {
      {"two bands", {{0, 0, 10, 10, 0, true}, {10, 0, 20, 10, 0, true}, {0, 20, 10, 10, 0, true}}, 0x100,
       "ROWS 2\nROW 0 0 30 10\nROW 0 20 10 30\nENDROWS\n", "2 rows found."},
      {"a tall cell joins both bands",
       {{0, 0, 10, 10, 0, true}, {20, 5, 10, 20, 0, true}, {0, 20, 10, 10, 0, true}}, 0x100,
       "ROWS 1\nROW 0 0 30 30\nENDROWS\n", "1 rows found."},
      // Code 1 mirrors about the origin's x axis: the cell lies below its y.
      {"mostly mirrored", {{0, 10, 10, 10, 1, true}, {10, 10, 10, 10, 1, true}, {20, 0, 10, 10, 0, true}}, 0x100,
       "ROWS 1\nROW 0 0 30 10 MIRROR\nENDROWS\n", nullptr},
      {"even split stays unmirrored", {{0, 10, 10, 10, 1, true}, {10, 0, 10, 10, 0, true}}, 0x100,
       "ROWS 1\nROW 0 0 20 10\nENDROWS\n", nullptr},
      // Code 4 turns the cell a quarter about its origin: it spans its
      // height along x, to the left of and below the origin.
      {"rotated cells band along x, still as horizontal rows",
       {{20, 10, 10, 20, 4, true}, {20, 20, 10, 20, 4, true}, {70, 10, 10, 20, 4, true}}, 0x100,
       "ROWS 2\nROW 0 0 20 20\nROW 50 0 70 10\nENDROWS\n", nullptr},
      {"as high as the largest cell", {{0, 0, 10, 10, 0, true}, {20, 0, 10, 10, 0, true}, {0, 50, 10, 30, 0, true}},
       0x100 | 0x80, "ROWS 2\nROW 0 0 30 30\nROW 0 50 10 80\nENDROWS\n", nullptr},
      {"rows of one line merged", {{0, 0, 10, 10, 0, true}, {50, 0, 10, 10, 0, true}}, 0x100 | 0x4,
       "ROWS 1\nROW 0 0 60 10\nENDROWS\n", nullptr},
      {"an unfixed cell stops the derivation", {{0, 0, 10, 10, 0, true}, {10, 0, 10, 10, 0, false}}, 0x100, "",
       "For example, core instance : u2 (model : cell) is not fixed."},
      {"unless asked to go on", {{0, 0, 10, 10, 0, true}, {10, 0, 10, 10, 0, false}}, 0x100 | 0x20,
       "ROWS 1\nROW 0 0 20 10\nENDROWS\n", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so the rows of the previous case have to be dropped
    // here.
    Yblk_free();
    Placement placement(c.cells);
    std::string text;
    // One call yields both results: the inner wrapper collects what goes to the file, the outer
    // one what is printed.
    std::string messages = ztest::captured([&] { text = written([&](FILE *fp) { write_blk(fp, nullptr, c.bits); }); });
    EXPECT_EQ(text, c.text) << messages;
    if (c.message) {
      EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
  }
}

// The rows 0..100 and 200..300 share a line and become one row 0..300, with the gap 100..200 kept
// as an exception. The call returns the number of rows left.
TEST_F(RowPlaceTest, MergingRowsOnOneLine) {
  Yblk_init();
  Yblk_rows(3);
  Yblk_newrow(0, 0, 100, 10, 0);
  Yblk_newrow(200, 0, 300, 10, 0);
  Yblk_newrow(0, 20, 300, 30, 0);
  Yblk_end();
  std::string messages = ztest::captured([] { EXPECT_EQ(add_row_excepts(), 2); });
  EXPECT_NE(messages.find("Number of rows compacted from 3 to 2."), std::string::npos) << messages;
  ASSERT_EQ(numRowsG, 2);
  EXPECT_EQ(barrayG[1]->left, 0);
  EXPECT_EQ(barrayG[1]->right, 300);
  // The length is the full span; the excepted 100 is not taken off.
  EXPECT_EQ(barrayG[1]->length, 300);
  ASSERT_NE(barrayG[1]->except, nullptr);
  EXPECT_EQ(barrayG[1]->except->low, 100);
  EXPECT_EQ(barrayG[1]->except->high, 200);
  EXPECT_EQ(barrayG[1]->except->next, nullptr);

  // Points in a row, between rows and outside all of them.
  struct Probe {
    // Outside the rows the nearest by height wins, whatever the x. At y 14 row 1 ends 4 below and
    // row 2 starts 6 above, so the answer is 1; at 16 the distances swap and it is 2.
    int x, y, row;
  } probes[] = {{50, 5, 1}, {150, 25, 2}, {150, 14, 1}, {150, 16, 2}, {500, 100, 2}, {500, -50, 1}};
  for (const Probe &p : probes) EXPECT_EQ(find_block(p.x, p.y), p.row) << p.x << "," << p.y;

  Yblk_free();
  // With no rows there is no nearest one, and 0 is the answer, which is never a row number.
  EXPECT_EQ(find_block(0, 0), 0);
}

TEST_F(RowPlaceTest, CompactKeepsNoGaps) {
  Yblk_init();
  Yblk_rows(2);
  Yblk_newrow(0, 0, 100, 10, 0);
  Yblk_newrow(200, 0, 300, 10, 0);
  Yblk_end();
  // Starts from the same pair of rows as the merging test, but the gap 100..200 is simply
  // swallowed: the written row is a plain 0..300.
  ztest::captured([] { EXPECT_EQ(compact_rows(), 1); });
  EXPECT_EQ(written(Yblk_output_rows), "ROWS 1\nROW 0 0 300 10\nENDROWS\n");
}

TEST_F(RowPlaceTest, DeriveOnlyStoresRows) {
  Placement placement({{0, 0, 10, 10, 0, true}, {0, 20, 10, 10, 0, true}, {30, 20, 10, 10, 0, true}});
  std::string text;
  // Without the 0x100 that the writing cases pass, nothing reaches the file. The rows go into the
  // row array instead, and the instances learn their row numbers.
  std::string messages = ztest::captured([&] { text = written([](FILE *fp) { write_blk(fp, nullptr, 0x8 | 0x40); }); });
  EXPECT_EQ(text, "");
  EXPECT_NE(messages.find("Row separation:0.90"), std::string::npos) << messages;
  EXPECT_NEAR(rowSepG, 0.9, 1e-9);
  EXPECT_EQ(numRowsG, 2);
  EXPECT_EQ(placement.inst(0).row, 1);
  // The third cell spans y 20..30 and so belongs to the upper of the two rows.
  EXPECT_EQ(placement.inst(2).row, 2);
}

// Site rows live for the whole process: each conversion runs in a child.
TEST_F(RowPlaceTest, SitesToRowsAndBack) {
  // The child reports through its exit code, since a failed expectation inside it would not reach
  // the parent. Of the three site rows only the first converts: 50 sites at a step of 2 give the
  // right edge of 100.
  EXPECT_EXIT(
      {
        Yblk_sitedef_init("core");
        Yblk_sitedef_type("CORE");
        Yblk_sitedef_boundary(2, 10);
        Yblk_site("core", 0, 0, 1, 50, 1, 2, 10);   // a row of 50 sites, mirrored
        Yblk_site("core", 0, 10, 0, 1, 1, 2, 10);   // a single site: no row
        Yblk_site("core", 0, 20, 0, 10, 2, 2, 10);  // two high: no row
        convert_sites_to_rows();
        bool ok = numRowsG == 1 && barrayG[1]->left == 0 && barrayG[1]->right == 100 && barrayG[1]->top == 10 &&
                  (barrayG[1]->orient & YBLK_MIRRORED);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");

  // The standard cells are 4 and 6 wide, and the site comes out 2 wide, which divides both; the
  // row of 100 then holds 50 sites. The third cell, given another model type, gets its own
  // definition of 30 by 40 and a single site where it stands.
  EXPECT_EXIT(
      {
        Placement placement({{0, 0, 4, 10, 0, true}, {4, 0, 6, 10, 0, true}, {100, 100, 30, 40, 0, true}});
        YMODEL *macro = placement.inst(2).model;
        macro->type = 128;
        Yblk_init();
        Yblk_rows(1);
        Yblk_newrow(0, 0, 100, 10, 0);
        Yblk_end();
        convert_rows_to_sites();
        std::string text = written([](FILE *fp) {
          // Definitions are written first, then the sites that refer to them, and the expected
          // text follows that order.
          Yblk_output_sitedefs(fp, nullptr);
          Yblk_output_sites(fp, nullptr);
        });
        std::exit(text == "SITEDEF macro1 TYPE PAD (30 40)\n"
                          "SITEDEF standard1 TYPE STANDARD (2 10)\n"
                          "SITE standard1 0 0 ORIENT 0 DO 50 BY 1 STEP 2 10\n"
                          "SITE macro1 100 100 ORIENT 0 DO 1 BY 1 STEP 30 40\n"
                      ? 0
                      : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RowPlaceTest, WritesToANamedFile) {
  // With a null stream the path says where to write. No Placement is alive yet, so the call stops
  // for want of instances.
  std::string messages = ztest::captured([] { write_blk(nullptr, "unused", 0x100); });
  EXPECT_NE(messages.find("No valid instance information.  Aborted."), std::string::npos) << messages;

  Placement placement({{0, 0, 10, 10, 0, true}});
  ztest::TempDir dir;
  std::string path = dir.file("rows.con");
  // Cleared so that the 1 checked at the end can only come from the call below.
  block_writtenG = 0;
  messages = ztest::captured([&] { write_blk(nullptr, path.c_str(), 0x100); });
  EXPECT_NE(messages.find(path + " written."), std::string::npos) << messages;
  EXPECT_EQ(ztest::read_file(path), "ROWS 1\nROW 0 0 10 10\nENDROWS\n");
  EXPECT_EQ(block_writtenG, 1);
}
