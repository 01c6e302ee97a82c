// The row database: rows, masks, super rows, lookup, sites and tracks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rows.h"
#include "structure.h"
#include "testsupport.h"

namespace {

// One Yblk_newrow call: two opposite corners and the direction. In the first case below, the row
// with a nonzero vertical sorts after both horizontal ones although it was given first.
struct R {
  double x1, y1, x2, y2;
  int vertical;
};
// One Yblk_mask call. Where masks split rows, class -1 cuts the covered stretch out, while any
// other class used here keeps it as a separate row of that class.
struct M {
  int cls;
  double x1, y1, x2, y2;
};

// A fresh row set: rows, then masks, then the finishing call.  Answers the messages.
std::string build(const std::vector<R> &rows, const std::vector<M> &masks = {}, int exceptions = 0) {
  Ystructure_max_class(64);
  // Rows, masks and the two settings are global and outlast a build, so each is reset here;
  // otherwise one case would see what the case before it left.
  Yblk_free();
  Yblk_mask_free();
  Yblk_mask_exceptions(exceptions);
  Yblk_buildsuper_mtype(0);
  // The whole sequence runs inside the capture, so a message from the row separation counts as
  // well as one from Yblk_end.
  return ztest::captured([&] {
    Yblk_init();
    Yblk_rows((int)rows.size());
    for (const R &r : rows) Yblk_newrow(r.x1, r.y1, r.x2, r.y2, r.vertical);
    for (const M &m : masks) Yblk_mask(m.cls, m.x1, m.y1, m.x2, m.y2);
    Yblk_end();
    Yblk_calc_rowsep(1);
  });
}

// Writes each row as [left,right]@bottom, then c and its class, coordinates cut to whole numbers.
// Rows count from 1, and a space follows each row, the last included, so expected strings end in
// one.
std::string spans() {
  std::string s;
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *b = barrayG[i];
    s += "[" + std::to_string((int)b->left) + "," + std::to_string((int)b->right) + "]@" +
         std::to_string((int)b->bottom) + "c" + std::to_string(b->cls) + " ";
  }
  return s;
}

}  // namespace

TEST(Rows, OrderMasksAndSuperRows) {
  struct Case {
    const char *name;
    std::vector<R> rows;
    std::vector<M> masks;
    int exceptions;
    const char *spans;
    // In these cases two rows that share a band without overlapping make one super row. A row
    // alone in its band makes none, and an overlapping pair is reported and makes none either.
    int super_rows;
    const char *message;  // null: none
  } cases[] = {
      {"vertical after horizontal, then by bottom", {{0, 0, 10, 100, 1}, {0, 20, 100, 30, 0}, {0, 0, 100, 10, 0}},
       {}, 0, "[0,100]@0c0 [0,100]@20c0 [0,10]@0c0 ", 0, nullptr},
      {"same band by centre x", {{200, 0, 300, 10, 0}, {0, 0, 100, 10, 0}}, {}, 0, "[0,100]@0c0 [200,300]@0c0 ", 1,
       nullptr},
      {"overlapping in x", {{0, 0, 100, 10, 0}, {50, 0, 150, 10, 0}}, {}, 0, "[0,100]@0c0 [50,150]@0c0 ", 0,
       "ERROR[build_super_array]:Rows overlap row @ (50 0) (150 10)"},
      {"stacked rows", {{0, 0, 100, 10, 0}, {0, 15, 100, 25, 0}}, {}, 0, "[0,100]@0c0 [0,100]@15c0 ", 0, nullptr},
      {"mask removes the middle", {{0, 0, 100, 10, 0}}, {{-1, 40, 0, 60, 10}}, 0, "[0,40]@0c0 [60,100]@0c0 ", 1,
       nullptr},
      {"mask covers the right end", {{0, 0, 100, 10, 0}}, {{3, 40, 0, 200, 10}}, 0, "[0,40]@0c0 [40,100]@0c3 ", 1,
       nullptr},
      {"mask covers the left end", {{0, 0, 100, 10, 0}}, {{3, -5, 0, 30, 10}}, 0, "[0,30]@0c3 [30,100]@0c0 ", 1,
       nullptr},
      {"mask over a whole row", {{0, 0, 100, 10, 0}, {0, 20, 100, 30, 0}}, {{2, 0, 15, 100, 40}}, 0,
       "[0,100]@0c0 [0,100]@20c2 ", 0, nullptr},
      {"mask beside the row in y", {{0, 0, 100, 10, 0}}, {{-1, 40, 10, 60, 20}}, 0, "[0,100]@0c0 ", 0, nullptr},
      {"mask as exceptions", {{0, 0, 100, 10, 0}}, {{-1, 40, 0, 60, 10}, {-1, 55, 0, 120, 10}}, 1, "[0,100]@0c0 ",
       0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string heard = build(c.rows, c.masks, c.exceptions);
    EXPECT_EQ(spans(), c.spans);
    EXPECT_EQ(superRowsG, c.super_rows);
    if (c.message) {
      EXPECT_NE(heard.find(c.message), std::string::npos) << heard;
    } else {
      // A case without a message demands complete silence, so a stray warning fails it too.
      EXPECT_EQ(heard, "");
    }
    // Sorting and splitting move rows about, so each row's own number must still equal its place
    // in the array.
    for (int i = 1; i <= numRowsG; i++) EXPECT_EQ(barrayG[i]->row, i);
  }
  // The last case: one merged exception clipped to the row.
  ASSERT_NE(barrayG[1]->except, nullptr);
  // The masks 40..60 and 55..120 overlap, so they join into 40..120, and the row's right end cuts
  // that to 40..100. These checks read what the loop left behind, so the exceptions case has to
  // stay last in the table.
  EXPECT_EQ(barrayG[1]->except->low, 40);
  EXPECT_EQ(barrayG[1]->except->high, 100);
  EXPECT_EQ(barrayG[1]->except->next, nullptr);
  // Pieces get the truncated length; the rows as given stay in ubarrayG.
  build({{0, 0, 100.5, 10, 0}}, {{-1, 40, 0, 60, 10}});
  // The second piece runs from 60 to 100.5, which is 40.5 long and is stored as 40.
  EXPECT_EQ(barrayG[2]->length, 40);
  EXPECT_EQ(userRowsG, 1);
  EXPECT_EQ(ubarrayG[1]->right, 100.5);
  // Super-row members.
  build({{200, 0, 300, 10, 0}, {0, 0, 100, 10, 0}});
  ASSERT_EQ(sarrayG[1].count, 2);
  // Members count from 0 while super rows and rows count from 1. The first member is the row at
  // 0..100, although it was given second.
  EXPECT_EQ(sarrayG[1].rows[0], barrayG[1]);
  EXPECT_EQ(barrayG[2]->super, 1);
  // Overlaps as warnings.
  Ystructure_max_class(64);
  Yblk_free();
  std::string heard = ztest::captured([] {
    Yblk_init();
    Yblk_rows(2);
    Yblk_newrow(0, 0, 100, 10, 0);
    Yblk_newrow(50, 0, 150, 10, 0);
    // Set after the rows are given and still in time, because the overlap is looked for in
    // Yblk_end.
    Yblk_buildsuper_mtype(1);
    Yblk_end();
  });
  EXPECT_NE(heard.find("WARNING[build_super_array]:Rows overlap row @"), std::string::npos) << heard;
  // Put back because the setting would carry over to whatever builds rows next.
  Yblk_buildsuper_mtype(0);
}

TEST(Rows, FieldsSeparationAndLookup) {
  build({{0, 0, 100, 10, 0}, {0, 15, 100, 25, 0}, {0, 30, 100, 40, 0}});
  // The gaps are 5 and the rows 10 high, which gives 0.5.
  EXPECT_DOUBLE_EQ(Yblk_calc_rowsep(1), 0.5);
  const YBLOCK *b = barrayG[2];
  EXPECT_EQ(b->cap_below, 0);
  EXPECT_EQ(b->cap_above, 0);
  // With no Yblk_capacity call the capacities start at 0 but the channels at -1, which keeps an
  // unset channel apart from one set to 0.
  EXPECT_EQ(b->channel_below, -1);
  EXPECT_EQ(b->channel_above, -1);
  EXPECT_EQ(b->length, 100);
  EXPECT_EQ(b->height, 10);
  EXPECT_EQ(b->cy, 20);
  EXPECT_EQ(total_row_lengthG, 300);
  // With exact set, a point between rows gets 0; without it, the nearest row by height. At y 12
  // row 1 is 2 away and row 2 is 3 away, so row 1 wins; at 13 it is the other way round. An x of
  // 500, far off the rows, makes no difference.
  struct Find {
    double x, y;
    int exact, row;
  } finds[] = {{50, 20, 1, 2}, {50, 12, 1, 0}, {50, 12, 0, 1}, {50, 13, 0, 2}, {500, 36, 0, 3}, {50, 28, 0, 3}};
  for (const Find &f : finds) EXPECT_EQ(Yblk_find_row(f.x, f.y, f.exact), f.row) << f.x << "," << f.y;
  build({{0, 0, 100, 10, 0}});
  // A single row has no neighbour to measure a gap to, and the answer is then 1.0 for either
  // argument.
  EXPECT_EQ(Yblk_calc_rowsep(1), 1.0);
  EXPECT_EQ(Yblk_calc_rowsep(0), 1.0);

  // Pedestals.
  Yblk_free();
  std::string heard = ztest::captured([] {
    Yblk_init();
    Yblk_rows(1);
    // A point and a slanted line are both refused with null and add no row, so only the third
    // pedestal is counted below.
    EXPECT_EQ(Yblk_pedestal(0, 100, 0, 100), nullptr);
    EXPECT_EQ(Yblk_pedestal(0, 100, 10, 200), nullptr);
    Yblk_pedestal(0, 100, 500, 100);
    Yblk_end();
  });
  EXPECT_NE(heard.find("pedestal defined as a point: (0 100)"), std::string::npos) << heard;
  EXPECT_NE(heard.find("pedestal is not defined orthogonally."), std::string::npos) << heard;
  ASSERT_EQ(numRowsG, 1);
  EXPECT_EQ(barrayG[1]->bottom, 100);
  EXPECT_EQ(barrayG[1]->top, 100);
  // A pedestal is a line, so top equals bottom, yet its height is stored as 1 and not 0.
  EXPECT_EQ(barrayG[1]->height, 1);
  EXPECT_EQ(barrayG[1]->pedestal_offset, 100);
  EXPECT_TRUE(barrayG[1]->flags & YBLK_PEDESTAL);
}

// The option calls name no row: they act on the row added last, so their place between the two
// Yblk_newrow calls decides which row they change.
TEST(Rows, OptionsAndTheirErrors) {
  Ystructure_max_class(64);
  Yblk_free();
  Yblk_mask_free();
  std::string heard = ztest::captured([] {
    Yblk_init();
    Yblk_rows(2);
    Yblk_newrow(0, 0, 100, 10, 0);
    Yblk_class(2);
    Yblk_altclass(3);
    // The second argument picks the field: 1 sets cap_below and 4 sets channel_above. Type 5 is
    // unknown, so it is reported and the value 5 from the first call stays.
    Yblk_capacity(5, 1);
    Yblk_capacity(7, 4);
    Yblk_capacity(1, 5);
    Yblk_align(YBLK_ALIGN_TOP);
    Yblk_align_layerid(7);
    Yblk_supply("VDD");
    Yblk_mirror();
    Yblk_except(nullptr, 10, 20);
    // An exception from 30 to 30 has no length; it is reported and dropped, leaving 10..20 as the
    // only one.
    Yblk_except(nullptr, 30, 30);
    Yblk_newrow(0, 20, 100, 30, 0);
    Yblk_class(1000);
    Yblk_align_layerid(0);
    Yblk_end();
  });
  const YBLOCK *a = barrayG[1], *b = barrayG[2];
  EXPECT_EQ(a->cls, 2);
  ASSERT_NE(a->altclass, nullptr);
  // Class n is bit n. The row's own class 2 is in the mask beside the alternative 3, giving 4 + 8
  // = 12.
  EXPECT_EQ(a->altclass[0], (1u << 2) | (1u << 3));
  EXPECT_EQ(a->cap_below, 5);
  EXPECT_EQ(a->channel_above, 7);
  EXPECT_EQ(a->flags & YBLK_ALIGN_MASK, (unsigned)YBLK_ALIGN_TOP);
  // The flags word holds the alignment in its masked bits and the layer id from YBLK_LAYER_SHIFT
  // upwards, so setting one must leave the other alone.
  EXPECT_EQ(a->flags >> YBLK_LAYER_SHIFT, 7u);
  EXPECT_STREQ(a->supply, "VDD");
  EXPECT_EQ(a->orient, YBLK_MIRRORED);
  ASSERT_NE(a->except, nullptr);
  EXPECT_EQ(a->except->next, nullptr);
  // Class 1000 is over the limit of 64, and the row ends up with class 1.
  EXPECT_EQ(b->cls, 1);
  unsigned b2[3] = {1u << 1, 0, 0};
  // Two masks match when they share a class: class 1 against 2 and 3 fails, and adding class 3
  // makes it succeed.
  EXPECT_EQ(Yblk_match(a->altclass, b2), 0);
  b2[0] |= 1u << 3;
  EXPECT_EQ(Yblk_match(a->altclass, b2), 1);
  for (const char *m : {"ERROR[Yblk_capacity]:Unknown capacity type for row:1", "Invalid except in block 1 : [30 30]",
                        "or greater than the limit(64)", "Continuing with no constraint.", "Invalid id:0.  Ignored."})
    EXPECT_NE(heard.find(m), std::string::npos) << m << "\n" << heard;
  EXPECT_STREQ(Yblk_align_type(5), "ALIGN_SUPPLY_PINS");
  EXPECT_STREQ(Yblk_align_type(9), "ALIGN_UNKNOWN");

  // Deleting rows.
  heard = ztest::captured([] { EXPECT_EQ(Yblk_delete_row(3), 0); });
  EXPECT_NE(heard.find("row:3 is out of bounds (1..2)"), std::string::npos);
  EXPECT_EQ(Yblk_delete_row(1), 1);
  ASSERT_EQ(numRowsG, 1);
  // Deleting closes the gap: the old row 2 is now row 1. That is why deleting row 1 twice further
  // down empties the array.
  EXPECT_EQ(barrayG[1]->bottom, 20);
  Yblk_addrow(0, 40, 100, 50, 0);
  EXPECT_EQ(numRowsG, 2);
  EXPECT_EQ(barrayG[2]->bottom, 40);
  EXPECT_EQ(Yblk_delete_row(1), 1);
  EXPECT_EQ(Yblk_delete_row(1), 1);
  EXPECT_EQ(numRowsG, 0);
}

TEST(Rows, SitesAndTracks) {
  // Starts the track list empty, so that the checks on its head see the track made here.
  Ytrack_listG = nullptr;
  std::string heard = ztest::captured([] {
    Yblk_track_layer(1);
    YSITEDEF *core = Yblk_sitedef_init("core");
    ASSERT_NE(core, nullptr);
    Yblk_sitedef_type("CORE");
    Yblk_sitedef_boundary(38, 280);
    Yblk_sitedef_orient(2);
    // Orientation 9 is out of range and sets nothing, so core ends with one orientation; -1, used
    // for io, sets all eight.
    Yblk_sitedef_orient(9);
    EXPECT_EQ(Yblk_sitedef_init("core"), nullptr);
    Yblk_sitedef_type("PAD");  // no current definition: nothing changes
    ASSERT_NE(Yblk_sitedef_init("io"), nullptr);
    Yblk_sitedef_type("PAD");
    Yblk_sitedef_orient(-1);
    ASSERT_NE(Yblk_sitedef_init("block"), nullptr);
    Yblk_sitedef_type("MACRO");
    Yblk_site("core", 0, 0, 0, 10, 1, 38, 0);
    Yblk_site("nowhere", 0, 0, 0, 1, 1, 0, 0);
    YTRACK *t = Yblk_track_init();
    Yblk_track_layer(3);
    Yblk_track_layer(5);
    // The count of 12.7 is stored as 12.
    Yblk_track_data(t, 0, 10, 1000, 10, 12.7, 28);
  });
  struct Def {
    const char *name;
    // The unknown type MACRO leaves block at 2, the same value that CORE gives.
    int type;
    int orients;
  } defs[] = {{"block", 2, 0}, {"core", 2, 1}, {"io", 8192, 8}};
  // An argument of 1 starts the walk and 0 carries it on until null. Definitions come in name
  // order, not in the order they were made.
  YSITEDEF *d = Yblk_sitedef_enum(1);
  for (const Def &e : defs) {
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, e.name);
    EXPECT_EQ(d->type, e.type);
    int n = 0;
    for (char o : d->orient) n += o;
    EXPECT_EQ(n, e.orients) << e.name;
    d = Yblk_sitedef_enum(0);
  }
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(Yblk_sitedef_find("core")->width, 38);
  EXPECT_EQ(Yblk_sitedef_find("core")->orient[2], 1);
  ASSERT_NE(Ysite_listG, nullptr);
  EXPECT_EQ(Ysite_listG->def, Yblk_sitedef_find("core"));
  EXPECT_EQ(Ysite_listG->count_x, 10);
  EXPECT_EQ(Ysite_listG->next, nullptr);
  ASSERT_NE(Ytrack_listG, nullptr);
  // Entry 0 holds how many layers follow, so the second layer added, 5, is in entry 2.
  EXPECT_EQ(Ytrack_listG->layers[0], 2);
  EXPECT_EQ(Ytrack_listG->layers[2], 5);
  EXPECT_EQ(Ytrack_listG->count, 12);
  for (const char *m : {"No track data structure.", "core is not unique.", "Unknown site type:MACRO",
                        "Could not find site:nowhere in data."})
    EXPECT_NE(heard.find(m), std::string::npos) << m << "\n" << heard;
}
