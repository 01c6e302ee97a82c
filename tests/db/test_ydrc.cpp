/*
 * Exercises the store of design-rule violations through its C interface: adding with or without
 * repeat removal, importing, sorting, moving a cursor and calling with no store at all. Tests
 * build a Store, fill it through add() or the import call, and read the result back as a list of
 * codes or as single records. Records sit in a list counted from 1, and both the cursor and the
 * sorts work on that list, so the order of adds, sorts and moves decides what each check sees.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules.h"
#include "testsupport.h"

namespace {

// Each entry's id equals its index, so a test can name a layer by number. add() turns 0 into a
// null layer, which leaves entry 0 unused and 1 to 3 as the valid numbers.
drc_layer layersG[] = {{nullptr, 0}, {nullptr, 1}, {nullptr, 2}, {nullptr, 3}};

// A store made with or without the quad tree.
struct Store {
  // The mode is a global that matters while the store is being made, so it is set just around the
  // init call and then put back. Stores of both sorts can thus be made in turn.
  explicit Store(bool tree) {
    const int saved = emodeG;
    emodeG = tree ? EMODE_DRC_QUADTREE : 0;
    db = verify_drc_database_init();
    emodeG = saved;
  }
  ~Store() { verify_drc_database_free(db); }
  // Adds a violation of this kind between two layers (0: none) at a rectangle.
  void add(int code, int l1, int l2, YRECT r) {
    // The record comes from the store and is filled in before it is added, because the add
    // compares its kind, layers and box with those already held.
    drc_violation *v = verify_drc_database_vio(db);
    v->code = code;
    v->layer1 = l1 ? &layersG[l1] : nullptr;
    v->layer2 = l2 ? &layersG[l2] : nullptr;
    v->x1 = r.x1, v->y1 = r.y1, v->x2 = r.x2, v->y2 = r.y2;
    verify_drc_database_add(db, &r, v);
  }
  // The element array is counted from 1, so the loop runs from 1 up to and including the size.
  std::vector<int> codes() const {
    std::vector<int> out;
    for (int i = 1; i <= verify_drc_database_size(db); ++i)
      out.push_back(static_cast<drc_violation *>(db->violations->elements[i])->code);
    return out;
  }
  // Moves the cursor and returns the index that the current-record call reports. The result is 0
  // when the cursor stands before the first record or after the last.
  int cursor_after(int move) {
    verify_drc_database_position(db, move);
    int index = -1;
    verify_drc_database_current(db, &index);
    return index;
  }
  drc_database *db;
};

TEST(DrcStore, QuadTreeDropsARepeatOfTheSameKindAndLayerPair) {
  struct Case {
    const char *what;
    int code, l1, l2;
    YRECT r;
    bool stored;
  };
  const YRECT first{0, 0, 10, 10};
  // The stored column holds for the tree only. Without it both violations are kept in every case,
  // so the expected size is 2. The corner case shows that boxes sharing just the point (10, 10)
  // count as overlapping.
  const Case cases[] = {
      {"same kind and layers, overlapping", 3, 1, 2, {5, 5, 15, 15}, false},
      {"layers in the other order", 3, 2, 1, {5, 5, 15, 15}, false},
      {"touching corner", 3, 1, 2, {10, 10, 20, 20}, false},
      {"another kind", 4, 1, 2, {5, 5, 15, 15}, true},
      {"another layer pair", 3, 1, 3, {5, 5, 15, 15}, true},
      {"a missing layer is not layer 1", 3, 0, 2, {5, 5, 15, 15}, true},
      {"apart", 3, 1, 2, {20, 20, 30, 30}, true},
  };
  for (const Case &c : cases) {
    for (bool tree : {true, false}) {
      Store s(tree);
      s.add(3, 1, 2, first);
      s.add(c.code, c.l1, c.l2, c.r);
      EXPECT_EQ(verify_drc_database_size(s.db), (c.stored || !tree) ? 2 : 1) << c.what << " tree " << tree;
    }
  }
  // A missing layer counts as id 0 on both sides; codes above 23 are never repeats.
  Store s(true);
  // The pairs (none, 2) and (2, none) are the same pair in either order, so the second violation
  // of kind 5 is dropped. The two of kind 30 are identical and both stay, giving 5, 30, 30.
  s.add(5, 0, 2, first);
  s.add(5, 2, 0, first);
  s.add(30, 1, 2, first);
  s.add(30, 1, 2, first);
  EXPECT_EQ(s.codes(), (std::vector<int>{5, 30, 30}));
  EXPECT_EQ(verify_drc_geom(static_cast<drc_violation *>(s.db->violations->elements[1]))->x2, 10);
}

TEST(DrcStore, ImportsGetCodesFrom24AndKeepTheirText) {
  Store s(true);
  const YRECT r{1, 2, 3, 4};
  // The code is 24 plus the size of the number given: -3 and 3 both give 27, and 0 gives 24. Being
  // above 23, the second import is kept although its box and text equal the first's.
  verify_drc_database_import(s.db, &r, -3, "M1.S.1 spacing");
  verify_drc_database_import(s.db, &r, 3, "M1.S.1 spacing");
  verify_drc_database_import(s.db, &r, 0, nullptr);
  EXPECT_EQ(s.codes(), (std::vector<int>{27, 27, 24}));
  auto *v = static_cast<drc_violation *>(s.db->violations->elements[1]);
  EXPECT_STREQ(v->message.text, "M1.S.1 spacing");
  EXPECT_EQ(verify_drc_geom(v)->y2, 4);
  EXPECT_EQ(verify_drc_database(s.db), 1);
}

TEST(DrcStore, CursorStepsOneByOneAndRunByRun) {
  Store s(false);
  // The records form three runs: 5 at 1 to 2, 7 at 3 to 5 and 9 at 6. A move of 2 or -2 goes
  // between the starts of these runs, 1 or -1 between neighbours, and 0 to the first record.
  for (int code : {5, 5, 7, 7, 7, 9}) s.add(code, 1, 1, {0, 0, 1, 1});
  EXPECT_EQ(s.cursor_after(0), 1);
  EXPECT_EQ(s.cursor_after(2), 3);
  EXPECT_EQ(s.cursor_after(2), 6);
  EXPECT_EQ(s.cursor_after(2), 6);  // no later kind
  EXPECT_EQ(s.cursor_after(-2), 3);
  EXPECT_EQ(s.cursor_after(-2), 1);
  EXPECT_EQ(s.cursor_after(-2), 1);  // the first run
  EXPECT_EQ(s.cursor_after(-1), 0);
  EXPECT_EQ(s.cursor_after(-1), 0);
  EXPECT_EQ(s.cursor_after(2), 0);  // outside 1..count: unchanged
  for (int i = 0; i < 10; ++i) verify_drc_database_position(s.db, 1);
  EXPECT_EQ(s.db->cursor, 7);  // count + 1 at most
  // Starting from -1 shows that the call itself writes 0 when the cursor is off the list.
  int index = -1;
  EXPECT_EQ(verify_drc_database_current(s.db, &index), nullptr);
  EXPECT_EQ(index, 0);
  // From the middle of a run, -2 goes to the start of the run before.
  s.db->cursor = 5;
  // Record 5 lies in the run 3 to 5, so the move gives 1, not 3.
  EXPECT_EQ(s.cursor_after(-2), 1);
  const std::string err = ztest::captured([&] { verify_drc_database_position(s.db, 3); });
  EXPECT_NE(err.find("Unknown position"), std::string::npos) << err;
}

TEST(DrcStore, SortsByKindAndPlaceOrLayer) {
  Store s(false);
  s.add(7, 2, 1, {5, 1, 6, 2});
  s.add(3, 3, 1, {5, 9, 6, 10});
  s.add(7, 1, 1, {1, 8, 2, 9});
  s.add(3, 1, 1, {5.000001, 2, 6, 3});  // x1 equal to 5 within the tolerance
  // Order 1 compares the kind, then x1, then y1. The two records of kind 3 tie on x1 within the
  // tolerance, so y1 decides and 2 comes before 9.
  verify_drc_database_sort(s.db, 1);
  EXPECT_EQ(s.codes(), (std::vector<int>{3, 3, 7, 7}));
  auto at = [&](int i) { return static_cast<drc_violation *>(s.db->violations->elements[i]); };
  EXPECT_EQ(at(1)->y1, 2);
  EXPECT_EQ(at(3)->x1, 1);
  // Order 2 puts y1 ahead of x1 within a kind: of the two records of kind 7, the one at y1 = 1 now
  // leads although its x1 is larger.
  verify_drc_database_sort(s.db, 2);
  EXPECT_EQ(at(3)->y1, 1);
  // Order 3 takes the first layer before the kind, giving layer and kind 1/3, 1/7, 2/7, 3/3.
  verify_drc_database_sort(s.db, 3);
  EXPECT_EQ(at(1)->layer1->id, 1);
  EXPECT_EQ(at(1)->code, 3);
  EXPECT_EQ(at(2)->code, 7);
  EXPECT_EQ(at(4)->layer1->id, 3);

  // The same kind again does nothing: a violation added since stays last.
  s.add(1, 0, 0, {0, 0, 1, 1});
  verify_drc_database_sort(s.db, 3);
  EXPECT_EQ(at(5)->code, 1);
  // Asking for another order in between makes the next request for order 3 sort again.
  verify_drc_database_sort(s.db, 0);
  verify_drc_database_sort(s.db, 3);
  EXPECT_EQ(at(1)->code, 1);  // no layer sorts first
}

TEST(DrcStore, WithoutAStore) {
  const std::string err = ztest::captured([] { EXPECT_EQ(verify_drc_database_vio(nullptr), nullptr); });
  EXPECT_NE(err.find("DRC database not given."), std::string::npos) << err;
  EXPECT_EQ(verify_drc_database_size(nullptr), 0);
  EXPECT_EQ(verify_drc_database(nullptr), 0);
  int index = -1;
  EXPECT_EQ(verify_drc_database_current(nullptr, &index), nullptr);
  verify_drc_database_add(nullptr, nullptr, nullptr);
  verify_drc_database_position(nullptr, 1);
  verify_drc_database_free(nullptr);
  EXPECT_EQ(verify_drc_geom(nullptr), nullptr);
}

// A check's output as a script would make it: every rule kind on a grid of
// places, each violation found twice and some also on the swapped layers.
TEST(DrcStore, ThousandsOfViolationsFromAScriptedCheck) {
  Store s(true);
  int made = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 0; k < 3000; ++k) {
      // Boxes 5 wide stand 20 apart in 60 columns and 50 rows, so no two places touch and only the
      // second pass can produce repeats. For example, k = 61 lies at (20, 20).
      const double x = (k % 60) * 20.0, y = (k / 60) * 20.0;
      const int code = k % 24, l1 = 1 + k % 3, l2 = 1 + (k / 3) % 3;
      s.add(code, pass ? l2 : l1, pass ? l1 : l2, {x, y, x + 5, y + 5});
      ++made;
    }
  ASSERT_EQ(made, 6000);
  EXPECT_EQ(verify_drc_database_size(s.db), 3000);
  verify_drc_database_sort(s.db, 1);
  auto at = [&](int i) { return static_cast<drc_violation *>(s.db->violations->elements[i]); };
  for (int i = 2; i <= 3000; ++i) {
    ASSERT_LE(at(i - 1)->code, at(i)->code);
    if (at(i - 1)->code == at(i)->code) {
      ASSERT_TRUE(at(i - 1)->x1 < at(i)->x1 || (at(i - 1)->x1 == at(i)->x1 && at(i - 1)->y1 <= at(i)->y1));
    }
  }
  int runs = 1;
  verify_drc_database_position(s.db, 0);
  // Each move that changes the cursor finds one more run. On the last run the cursor stays, and
  // the break skips the increment, so 23 moves give 24 runs.
  for (int before = 1;; ++runs) {
    verify_drc_database_position(s.db, 2);
    if (s.db->cursor == before) break;
    before = s.db->cursor;
  }
  EXPECT_EQ(runs, 24);
}

}  // namespace
