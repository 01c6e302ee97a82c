// Row positions: where instances sit across their rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rows.h"
#include "structure.h"
#include "yrbtree.h"
#include "ystructure_testkit.h"

namespace {

using Box = std::vector<double>;

class RowPosition : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Ystructure_max_class(64);
    Yblk_free();
    Yblk_mask_free();
  }
  void TearDown() override {
    Yblk_free();
    DbTest::TearDown();
  }
  // A model of the given width and height with its own alignment code.
  static YMODEL *model(const char *name, double w, double h, int align = 0, int type = YMODEL_STANDARD) {
    Ystructure_add_model(name, type, 0);
    YMODEL *v = Ystructure_version_init("v0");
    Ystructure_boundary_init();
    Ystructure_add_pt(0, 0);
    Ystructure_add_pt(w, h);
    Ystructure_boundary_end();
    v->align = (unsigned char)align;
    return v;
  }
  // Rows 1 (0..12) and 2 (12..20) horizontal from x 0 to 100, row 3
  // vertical from x 200 to 212; rows 1 and 3 take the code.
  static void rows(int code) {
    Yblk_init();
    Yblk_rows(3);
    Yblk_newrow(0, 0, 100, 12, 0);
    Yblk_align(code);
    Yblk_newrow(0, 12, 100, 20, 0);
    Yblk_align(code);
    Yblk_newrow(200, 0, 212, 100, 1);
    Yblk_align(code);
    Yblk_end();
  }
  static int row_at(double left, double bottom) {
    for (int i = 1; i <= numRowsG; i++)
      if (barrayG[i]->left == left && barrayG[i]->bottom == bottom) return i;
    return 0;
  }
  static Box get(YINST *inst, int shared = 0) {
    double b[4] = {0, 0, 0, 0};
    (shared ? Yposition_get_shared : Yposition_get)(inst, &b[0], &b[1], &b[2], &b[3]);
    return {b[0], b[1], b[2], b[3]};
  }
  static Box extent(YINST *inst) {
    double b[4];
    Ystructure_inst_boundary(inst, &b[0], &b[1], &b[2], &b[3]);
    return {b[0], b[1], b[2], b[3]};
  }
  static YINST inst(YMODEL *m, double x, double y, int row, int orient = 0) {
    YINST i{};
    i.name = const_cast<char *>("u1");
    i.model = m;
    i.x = x;
    i.y = y;
    i.row = row;
    i.orient = (unsigned char)orient;
    return i;
  }
};

TEST_F(RowPosition, AlignmentCodesPlaceAcrossTheRow) {
  YMODEL *plain = model("C10", 4, 10);
  YMODEL *own_top = model("C10TOP", 4, 10, YALIGN_TOP);
  YMODEL *macro = model("M10", 4, 10, 0, YMODEL_HARDCELL);
  // The row is 0..12 across (x 200..212 for the vertical row).  Offset and
  // supply-pin rows have no reference line yet and centre.
  struct Case {
    int code;
    double low, high;  // of the plain cell across the row
  } cases[] = {{YBLK_ALIGN_BOTTOM, 0, 10}, {YBLK_ALIGN_TOP, 2, 12}, {YBLK_ALIGN_CENTER, 1, 11},
               {YBLK_ALIGN_NONE, 1, 11},   {YBLK_ALIGN_OFFSET, 1, 11}, {YBLK_ALIGN_SUPPLY_PINS, 1, 11}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    Yblk_free();
    rows(c.code);
    int r = row_at(0, 0), v = row_at(200, 0);
    ASSERT_TRUE(r && v);
    YINST a = inst(plain, 30, 50, r);
    Box e = extent(&a);
    EXPECT_EQ(get(&a), (Box{e[0], c.low, e[2], c.high}));
    // Rotated into the vertical row: across is x.
    YINST b = inst(plain, 205, 40, v, 4);
    e = extent(&b);
    EXPECT_EQ(get(&b), (Box{200 + c.low, e[1], 200 + c.high, e[3]}));
    // The model's own alignment wins over the row's.
    YINST t = inst(own_top, 30, 50, r);
    EXPECT_EQ(get(&t)[1], 2);
    // Cells that follow no row, or are not row cells, keep their extent.
    YINST m = inst(macro, 30, 50, r);
    EXPECT_EQ(get(&m), extent(&m));
    YINST n = inst(plain, 30, 50, 0);
    EXPECT_EQ(get(&n), extent(&n));
  }
}

TEST_F(RowPosition, FixedCellsSpacersAndDoubleHeight) {
  rows(YBLK_ALIGN_BOTTOM);
  int r = row_at(0, 0);
  YMODEL *plain = model("C10", 4, 10);
  YMODEL *spacer = model("~FHSPACER", 4, 10, 0, YMODEL_SPACER);
  for (int cls : {-9, -8}) {
    YINST a = inst(plain, 30, 50, r);
    a.cls = (short)cls;
    EXPECT_EQ(get(&a), extent(&a)) << cls;
    EXPECT_EQ(get(&a, 1), extent(&a)) << cls;
  }
  YINST s = inst(spacer, 30, 50, r);
  EXPECT_EQ(get(&s), extent(&s));
  // An exception pseudo instance centres whatever the row says.
  YINST x = inst(plain, 30, 50, r);
  x.name = const_cast<char *>("FHEXCEPT_7");
  EXPECT_EQ(get(&x)[1], 1);
  // Double height: rows 1 and 2 merged (0..20), centred 5..15.
  YMODEL *tall = model("C10C", 4, 10, YALIGN_CENTER);
  YINST d = inst(tall, 30, 50, r);
  d.double_height = 1;
  EXPECT_EQ(get(&d)[1], 5);
}

TEST_F(RowPosition, SharedEdgesReplaceTheFlaggedEnds) {
  rows(YBLK_ALIGN_BOTTOM);
  int r = row_at(0, 0);
  YMODEL *m = model("CSH", 10, 10);
  Ystructure_shared_boundary_init();
  Ystructure_add_pt(1, 0);
  Ystructure_add_pt(9, 10);
  Ystructure_shared_boundary_end();
  YINST a = inst(m, 30, 50, r);
  double s[4];
  Ystructure_inst_shared_boundary(&a, &s[0], &s[1], &s[2], &s[3]);
  Box e = extent(&a);
  ASSERT_NE(s[0], e[0]);
  struct Case {
    int flags;
    Box want;
  } cases[] = {{0, {e[0], 0, e[2], 10}},
               {0x10, {s[0], 0, e[2], 10}},
               {0x20, {e[0], 0, s[2], 10}},
               {0x30, {s[0], 0, s[2], 10}}};
  for (const Case &c : cases) {
    a.edge_flags = (unsigned char)c.flags;
    EXPECT_EQ(get(&a, 1), c.want) << c.flags;
    EXPECT_EQ(get(&a), (Box{e[0], 0, e[2], 10})) << c.flags;
  }
}

// Hand-made pins and ports hung on a built model.
struct Supply {
  std::vector<std::vector<double>> xs, ys;
  std::vector<YPORT> ports;
  YMPIN pin{};
  // Rectangles x1, y1, x2, y2 as four-point ports on the layer.
  Supply(const char *name, int type, std::vector<YRECT> rects, int layer = 1) {
    xs.reserve(rects.size());
    ys.reserve(rects.size());
    ports.resize(rects.size());
    for (size_t i = 0; i < rects.size(); i++) {
      const YRECT &r = rects[i];
      xs.push_back({0, r.x1, r.x1, r.x2, r.x2});
      ys.push_back({0, r.y1, r.y2, r.y2, r.y1});
      ports[i] = YPORT{};
      ports[i].x = xs[i].data();
      ports[i].y = ys[i].data();
      ports[i].numpts = 4;
      ports[i].layer = layer;
      if (i) ports[i - 1].next = &ports[i];
    }
    pin.name = const_cast<char *>(name);
    pin.type = (unsigned short)type;
    pin.ports = rects.empty() ? nullptr : &ports[0];
  }
};

TEST_F(RowPosition, RailsOfAModel) {
  YMODEL *m = model("RAILS", 10, 10);
  // Power: a short piece at the left edge, a taller one at the right; the
  // taller run wins.  Ground: one rectangle, kept as it is.
  Supply vdd("vdd", YPIN_POWER, {{0, 9, 3, 10}, {7, 7, 10, 10}});
  Supply gnd("gnd", YPIN_GROUND, {{0, 0, 10, 1}});
  Supply other("vdd2", YPIN_POWER, {{0, 0, 10, 10}}, 2);  // another layer
  vdd.pin.next = &gnd.pin;
  gnd.pin.next = &other.pin;
  m->pins = &vdd.pin;
  YRECT rails[2];
  ASSERT_EQ(Yposition_find_power_pins(m, rails, 1, nullptr), 0);
  EXPECT_EQ((Box{rails[0].x1, rails[0].y1, rails[0].x2, rails[0].y2}), (Box{7, 7, 10, 10}));
  EXPECT_EQ((Box{rails[1].x1, rails[1].y1, rails[1].x2, rails[1].y2}), (Box{0, 0, 10, 1}));
  // Without a ground rail on the layer the search fails.
  EXPECT_EQ(Yposition_find_power_pins(m, rails, 2, nullptr), 1);
  m->pins = nullptr;
}

TEST_F(RowPosition, FeedModelBestMatchingTheRow) {
  Yblk_init();
  Yblk_rows(1);
  Yblk_newrow(0, 0, 100, 12, 0);
  Yblk_end();
  YBLOCK *row = barrayG[1];
  struct Feed {
    const char *name;
    int height;
    int ports;  // of its feed pin; -1: no feed pin
  } feeds[] = {{"FD10", 10, 2}, {"FD13", 13, 2}, {"IC_OTC", 12, 2}, {"FDNONE", 12, -1},
               {"FD1PORT", 30, 1}};
  std::vector<YMPIN> pins(5);
  YPORT ports[2] = {};
  ports[0].next = &ports[1];
  std::vector<YMODEL *> models;
  for (int i = 0; i < 5; i++) {
    YMODEL *m = model(feeds[i].name, 2, feeds[i].height, 0, YMODEL_FEED);
    m->row_height = feeds[i].height;
    pins[i].name = const_cast<char *>("f");
    pins[i].type = YPIN_FEED;
    pins[i].ports = feeds[i].ports == 2 ? &ports[0] : &ports[1];
    if (feeds[i].ports > 0) m->pins = &pins[i];
    models.push_back(m);
  }
  heard();
  // 13 is one off the row's 12, 10 two; IC_OTC never counts.
  EXPECT_EQ(Yposition_find_feed(row), models[1]);
  std::string said = heard();
  EXPECT_NE(said.find("No feed pins for feedthru model:FDNONE\n"), std::string::npos);
  EXPECT_NE(said.find("Feed:FD1PORT has less than two ports\n"), std::string::npos);
  EXPECT_EQ(Ystructure_abortG, 1);
  // An exact height is taken at once.
  models[0]->row_height = 12;
  EXPECT_EQ(Yposition_find_feed(row), models[0]);
  for (YMODEL *m : models) m->pins = nullptr;
}

int by_x(const void *a, const void *b) {
  double xa = static_cast<const YINST *>(a)->x, xb = static_cast<const YINST *>(b)->x;
  return xa < xb ? -1 : xa > xb;
}

// Legalisation's row trees over the given instances of one row, for the
// span of a test.
struct RowTrees {
  std::vector<YRBTREE *> trees;
  RowTrees(int row, std::vector<YINST *> insts) : trees(numRowsG + 1, nullptr) {
    trees[row] = Yrbtree_init(by_x);
    for (YINST *i : insts) Yrbtree_insert(trees[row], i);
    row_treesG = trees.data();
  }
  ~RowTrees() {
    row_treesG = nullptr;
    for (YRBTREE *t : trees)
      if (t) Yrbtree_free(t, nullptr);
  }
};

// Cells of height 10 whose rails (ground low, power high) are hand-made.
class SupplyRows : public RowPosition {
 protected:
  YMODEL *railed(const char *name, double g1, double g2, double p1, double p2) {
    YMODEL *m = model(name, 4, 10);
    m->row_height = 10;
    supplies_.emplace_back(new Supply("vdd", YPIN_POWER, {{0, p1, 4, p2}}));
    supplies_.emplace_back(new Supply("gnd", YPIN_GROUND, {{0, g1, 4, g2}}));
    size_t n = supplies_.size();
    supplies_[n - 2]->pin.next = &supplies_[n - 1]->pin;
    m->pins = &supplies_[n - 2]->pin;
    models_.push_back(m);
    return m;
  }
  void TearDown() override {
    for (YMODEL *m : models_) m->pins = nullptr;
    RowPosition::TearDown();
  }
  std::vector<std::unique_ptr<Supply>> supplies_;
  std::vector<YMODEL *> models_;
};

TEST_F(SupplyRows, ReferenceFromTheFirstTallestCellInRowOrder) {
  // a: rails 0..1 and 9..10 (inner gap 8); b: 0..1 and 7..8 (outer span 8).
  YMODEL *a = railed("RAILA", 0, 1, 9, 10);
  YMODEL *b = railed("RAILB", 0, 1, 7, 8);
  struct Case {
    double ax, bx;     // positions along the row: the tree visits by x
    double reference;  // from the first of the equally tall cells
    double a_low, b_low;
  } cases[] = {{50, 10, 1, 0, 1}, {10, 50, 2, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ax);
    Yblk_free();
    rows(YBLK_ALIGN_SUPPLY_PINS);
    int r = row_at(0, 0);
    YINST ia = inst(a, c.ax, 50, r), ib = inst(b, c.bx, 50, r);
    ia.name = const_cast<char *>("ia");
    ib.name = const_cast<char *>("ib");
    // Inserted a first either way.
    RowTrees trees(r, {&ia, &ib});
    Yposition_reference();
    const YBLOCK *row = barrayG[r];
    EXPECT_TRUE(row->flags & YBLK_REFERENCE_VALID);
    EXPECT_EQ(row->flags & YBLK_ALIGN_MASK, YBLK_ALIGN_SUPPLY_PINS);
    EXPECT_EQ(row->rail_gap, 8);
    EXPECT_EQ(row->reference, c.reference);
    // Each cell's lower rail, centred on the gap, on the reference line.
    EXPECT_EQ(get(&ia)[1], c.a_low + c.reference - 1);
    EXPECT_EQ(get(&ib)[1], c.b_low + c.reference - 1);
  }
  EXPECT_EQ(heard(), "");
}

TEST_F(SupplyRows, InconsistentRailsFallBackToCentre) {
  YMODEL *a = railed("RAILC", 0, 1, 9, 10);
  YMODEL *narrow = railed("RAILN", 3, 4, 6, 7);  // outer span 4 < a's gap 8
  rows(YBLK_ALIGN_SUPPLY_PINS);
  int r = row_at(0, 0);
  YINST ia = inst(a, 10, 50, r), in = inst(narrow, 30, 50, r);
  ia.name = const_cast<char *>("wide1");
  in.name = const_cast<char *>("narrow1");
  RowTrees trees(r, {&ia, &in});
  Yposition_reference();
  std::string said = heard();
  EXPECT_NE(said.find("There is an inconsistency with power supply pins in row:" + std::to_string(r) + "."),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("Perhaps there is a conflict with insts : wide1 and narrow1"), std::string::npos) << said;
  EXPECT_NE(said.find("Block alignment set to BLOCK_CENTER.\n"), std::string::npos) << said;
  EXPECT_EQ(barrayG[r]->flags & YBLK_ALIGN_MASK, YBLK_ALIGN_CENTER);
  EXPECT_EQ(barrayG[r]->reference, 0);
  EXPECT_EQ(get(&ia)[1], 1);  // centred in 0..12
}

TEST_F(SupplyRows, CellsWithoutRailsAndCellsOutsideTheRow) {
  YMODEL *a = railed("RAILD", 0, 1, 9, 10);
  YMODEL *bare = model("NORAILS", 4, 10);
  rows(YBLK_ALIGN_SUPPLY_PINS);
  int r = row_at(0, 0);
  YINST ia = inst(a, 10, 50, r), ibare = inst(bare, 30, 50, r);
  ibare.name = const_cast<char *>("bare1");
  {
    RowTrees only_bare(r, {&ibare});
    Yposition_reference();
  }
  std::string said = heard();
  EXPECT_NE(said.find("Could not find power/gnd ports for:NORAILS\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Instance:bare1 model:NORAILS will be aligned to BLOCK_CENTER.\n"), std::string::npos);
  EXPECT_NE(said.find("No cells in row:" + std::to_string(r) + "\n"), std::string::npos) << said;
  EXPECT_EQ(barrayG[r]->flags & YBLK_ALIGN_MASK, YBLK_ALIGN_CENTER);

  Yblk_free();
  rows(YBLK_ALIGN_SUPPLY_PINS);
  r = row_at(0, 0);
  RowTrees trees(r, {&ia});
  Yposition_reference();
  ASSERT_EQ(barrayG[r]->reference, 2);
  // A cell whose rails sit high would start below the row: clamped, warned.
  YMODEL *high = railed("RAILH", 8, 9, 9.5, 10);
  YINST ih = inst(high, 40, 50, r);
  ih.name = const_cast<char *>("high1");
  heard();
  EXPECT_EQ(get(&ih)[1], 0);
  EXPECT_NE(heard().find("Could not align instance:high1 within bounds of row:" + std::to_string(r) + "\n"),
            std::string::npos);
  EXPECT_EQ(get(&ih, 1)[1], 0);
  EXPECT_EQ(heard(), "");  // the shared form clamps silently
  // Without rails the cell centres, after a warning.
  EXPECT_EQ(get(&ibare)[1], 1);
  EXPECT_NE(heard().find("Block alignment defaults to BLOCK_CENTER.\n"), std::string::npos);
}

TEST_F(RowPosition, OffsetRowsTakeTheSmallestModelOffset) {
  YMODEL *o2 = model("OFF2", 4, 8);
  YMODEL *o3 = model("OFF3", 4, 8);
  YMODEL *none = model("OFFNONE", 4, 8);
  o2->offset_given = o3->offset_given = 1;
  o2->offset = 2;
  o3->offset = 3;
  struct Case {
    bool mirror, explicit_offset;
    double reference, o3_low;
  } cases[] = {{false, false, -2, 1}, {true, false, 14, 3}, {false, true, 5, 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reference);
    Yblk_free();
    Yblk_init();
    Yblk_rows(1);
    Yblk_newrow(0, 0, 100, 12, 0);
    Yblk_align(YBLK_ALIGN_OFFSET);
    if (c.mirror) Yblk_mirror();
    if (c.explicit_offset) Yblk_pedestal_offset(5);
    Yblk_end();
    YINST a = inst(o3, 10, 50, 1), b = inst(o2, 20, 50, 1), n = inst(none, 30, 50, 1);
    RowTrees trees(1, {&a, &b, &n});
    Yposition_reference();
    EXPECT_EQ(barrayG[1]->reference, c.reference);
    EXPECT_EQ(get(&a)[1], c.o3_low);
    EXPECT_EQ(get(&n)[1], 2);  // no offset of its own: centred
  }
  // No cell with an offset: centre alignment from then on.
  Yblk_free();
  rows(YBLK_ALIGN_OFFSET);
  int r = row_at(0, 0);
  YINST n = inst(none, 30, 50, r);
  RowTrees trees(r, {&n});
  Yposition_reference();
  EXPECT_NE(heard().find("No cells with offsets in row:" + std::to_string(r) + "\n"), std::string::npos);
  EXPECT_EQ(barrayG[r]->flags & YBLK_ALIGN_MASK, YBLK_ALIGN_CENTER);
}

TEST_F(RowPosition, NoReferenceWithoutRowTrees) {
  rows(YBLK_ALIGN_OFFSET);
  ASSERT_EQ(row_treesG, nullptr);
  Yposition_reference();
  for (int i = 1; i <= numRowsG; i++) {
    EXPECT_FALSE(barrayG[i]->flags & YBLK_REFERENCE_VALID);
    EXPECT_EQ(barrayG[i]->flags & YBLK_ALIGN_MASK, YBLK_ALIGN_OFFSET);
  }
  EXPECT_EQ(heard(), "");
}

TEST(RowTolerance, SetAndRead) {
  EXPECT_EQ(Yposition_tolerance(-1), 0);
  EXPECT_EQ(Yposition_tolerance(0.5), 0.5);
  EXPECT_EQ(Yposition_tolerance(-1), 0.5);
  Yposition_tolerance(0);
}

}  // namespace
