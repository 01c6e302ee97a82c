/*
 * Tests a red-black tree that stores pointers to caller-owned records, with small fixed cases and
 * with random operations mirrored in a std::multimap. Records carry an identity beside the key, so
 * a test can tell which of several equal elements came back or went. Helpers walk a tree into
 * lists of keys or identities, and a separate checker reads the boxes directly before it asks the
 * tree's own verify. The tree holds one cursor each for searching, enumerating and intervals,
 * while the RE functions work on a cursor kept by the caller. The fixture's tests run once with
 * heap nodes and once with pooled nodes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ymalloc.h"
#include "testsupport.h"
#include "yrbtree.h"

using ztest::stderr_of;

namespace {

// Elements: a key and an identity, so that equal keys stay distinguishable.
struct Rec {
  int key;
  int id;
};

int by_key(const void *a, const void *b) {
  // Only the sign matters to the order. The subtraction needs keys whose difference fits an int,
  // as the small keys here do.
  return ((const Rec *)a)->key - ((const Rec *)b)->key;
}
int by_key_descending(const void *a, const void *b) { return by_key(b, a); }
int by_key_cd(const void *a, const void *b, void *client_data) {
  // The int behind client_data scales the result: 1 keeps the order of by_key and -1 reverses it.
  // Changing that int changes the order under a tree that already holds elements, so such a tree
  // needs a resort.
  return by_key(a, b) * *(int *)client_data;
}
double key_distance(const void *a, const void *b, void *) {
  // Signed distance, positive when a lies above b, so a floor search can tell the side as well as
  // the amount.
  return ((const Rec *)a)->key - ((const Rec *)b)->key;
}

// Owns the records a test files in its trees.
struct Records {
  // Each record has its own allocation, so the pointers held by a tree stay valid when this vector
  // grows.
  std::vector<std::unique_ptr<Rec>> all;
  Rec *make(int key) {
    // The size is read before the record is added, so ids run 0, 1, 2 and so on in order of
    // creation.
    all.push_back(std::make_unique<Rec>(Rec{key, (int)all.size()}));
    return all.back().get();
  }
};

std::vector<int> keys_of(YRBTREE *tree) {
  std::vector<int> keys;
  // A null cursor starts a walk at the smallest element. The position is kept in this local
  // variable from step to step, and a null answer ends the loop.
  YTREEBOX *cursor = nullptr;
  while (auto *r = (Rec *)Yrbtree_enumerateRE(tree, &cursor)) keys.push_back(r->key);
  return keys;
}

std::vector<int> ids_of(YRBTREE *tree) {
  std::vector<int> ids;
  YTREEBOX *cursor = nullptr;
  while (auto *r = (Rec *)Yrbtree_enumerateRE(tree, &cursor)) ids.push_back(r->id);
  return ids;
}

// -1 stands for "no element", which works because the tests file no negative keys.
int key_of(void *p) { return p ? ((Rec *)p)->key : -1; }

// Removes that very record from the multimap standing for a tree.
bool erase_record(std::multimap<int, Rec *> &model, Rec *r) {
  // Erasing by key would drop every equal entry, so the range of equal keys is searched for the
  // one pointer.
  auto [lo, hi] = model.equal_range(r->key);
  for (auto it = lo; it != hi; ++it)
    if (it->second == r) return model.erase(it), true;
  return false;
}

// Independent check of the red-black rules, the links and the order;
// returns the black height or -1.
int black_height(const YTREEBOX *x, const YTREEBOX *nil, const YTREEBOX *parent, long *count,
                 const Rec **previous, YRBTREE_COMPARE compare, std::string *why) {
  // The sentinel counts as one black level, so a lone black root has height 1 + 1 = 2.
  if (x == nil) return 1;
  if (x->parent != parent) return *why = "broken parent link", -1;
  // Color 1 is red and 0 is black. The children may be the sentinel, so its color is read here too
  // and must not be 1.
  if (x->color == 1 && (x->left->color == 1 || x->right->color == 1))
    return *why = "red node with a red child", -1;
  int left = black_height(x->left, nil, x, count, previous, compare, why);
  if (left < 0) return -1;
  // This runs between the two recursive calls, so *previous is the in-order predecessor. Comparing
  // with it checks the order across whole subtrees and not just between parent and child. Equal
  // keys pass, as only a result above 0 fails.
  auto *r = (const Rec *)x->data;
  if (*previous && compare(*previous, r) > 0) return *why = "out of order", -1;
  *previous = r;
  ++*count;
  int right = black_height(x->right, nil, x, count, previous, compare, why);
  if (right < 0) return -1;
  if (left != right) return *why = "unequal black heights", -1;
  // Both sides agree at this point, so either height will do; only a black box adds a level.
  return left + (x->color == 0);
}

testing::AssertionResult IsRedBlack(YRBTREE *tree, YRBTREE_COMPARE compare = by_key) {
  // An empty tree still has a root box, whose left link points to itself. It has no elements to
  // count or compare, so the check ends here.
  if (tree->size == 0)
    return tree->root->left == tree->root ? testing::AssertionSuccess()
                                          : testing::AssertionFailure() << "empty tree with a root";
  // The root's parent link leads to the same sentinel that ends the branches, so it serves both as
  // the end mark and as the parent expected of the root.
  const YTREEBOX *nil = tree->root->parent;
  if (tree->root->color != 0) return testing::AssertionFailure() << "red root";
  long count = 0;
  const Rec *previous = nullptr;
  std::string why;
  if (black_height(tree->root, nil, nil, &count, &previous, compare, &why) < 0)
    return testing::AssertionFailure() << why;
  if (count != tree->size) return testing::AssertionFailure() << "count " << count;
  // The tree's own check is asked last, so a fault seen by the independent check is reported with
  // its precise reason.
  if (Yrbtree_verify(tree) != 1) return testing::AssertionFailure() << "Yrbtree_verify";
  return testing::AssertionSuccess();
}


// Every test runs with nodes from the heap and with pooled nodes.
class RbTree : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Must come before the test body makes its first tree, as the setting decides where nodes come
    // from. TearDown undoes it under the same condition, so the next test starts with the setting
    // off.
    if (GetParam()) Ymalloc_blk_enable(1);
  }
  void TearDown() override {
    if (GetParam()) Ymalloc_blk_disable();
  }
  // A tree of the given keys, inserted in that order.
  YRBTREE *tree_of(std::initializer_list<int> keys, YRBTREE_COMPARE compare = by_key) {
    YRBTREE *tree = Yrbtree_init(compare);
    // In the first tree of a test the ids equal the positions in the list; records made later
    // continue the numbering.
    for (int k : keys) EXPECT_EQ(Yrbtree_insert(tree, recs.make(k)), 1);
    return tree;
  }
  Records recs;
};

INSTANTIATE_TEST_SUITE_P(Nodes, RbTree, testing::Values(false, true),
                         [](const auto &info) { return info.param ? "pooled" : "heap"; });

TEST_P(RbTree, EqualKeysGoAfterTheEarlierOnesUnlessUnique) {
  YRBTREE *tree = tree_of({5, 3, 5});
  EXPECT_EQ(keys_of(tree), (std::vector<int>{3, 5, 5}));
  EXPECT_EQ(ids_of(tree), (std::vector<int>{1, 0, 2})) << "the second 5 is the later insert";
  // A refused insert answers 0 and files nothing; the record stays with recs. So only the 4
  // counts, and the size goes from 3 to 4.
  EXPECT_EQ(Yrbtree_insertIfUnique(tree, recs.make(5)), 0);
  EXPECT_EQ(Yrbtree_insertIfUnique(tree, recs.make(4)), 1);
  EXPECT_EQ(Yrbtree_size(tree), 4);

  YRBTREE *unique = Yrbtree_init(by_key);
  // With this flag set, the plain insert refuses equal keys as well.
  Yrbtree_unique(unique, 1);
  EXPECT_EQ(Yrbtree_insert(unique, recs.make(5)), 1);
  EXPECT_EQ(Yrbtree_insert(unique, recs.make(3)), 1);
  EXPECT_EQ(Yrbtree_insert(unique, recs.make(5)), 0);
  EXPECT_EQ(keys_of(unique), (std::vector<int>{3, 5}));

  std::string err = stderr_of([&] { EXPECT_EQ(Yrbtree_insert(tree, nullptr), 0); });
  EXPECT_NE(err.find("[Yrbtree_insert]:No data given\n"), std::string::npos) << err;
  err = stderr_of([&] { EXPECT_EQ(Yrbtree_insertIfUnique(tree, nullptr), 0); });
  EXPECT_NE(err.find("[Yrbtree_insertIfUnique]:No data given\n"), std::string::npos) << err;
  EXPECT_TRUE(IsRedBlack(tree));
  Yrbtree_free(tree);
  Yrbtree_free(unique);
}

TEST_P(RbTree, NullCompareOrdersByAddress) {
  YRBTREE *tree = Yrbtree_init(nullptr);
  // Addresses within one array have a defined order, so the walk must give block[0] to block[3]
  // although they are inserted as 2, 0, 3, 1.
  char block[4];
  for (int i : {2, 0, 3, 1}) Yrbtree_insert(tree, &block[i]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Yrbtree_enumerate(tree, i == 0), &block[i]);
  EXPECT_EQ(Yrbtree_search(tree, &block[3]), &block[3]);
  Yrbtree_free(tree);
}

TEST_P(RbTree, ClosestSearches) {
  YRBTREE *tree = tree_of({10, 20, 30});
  Rec *second20 = recs.make(20);
  Yrbtree_insert(tree, second20);
  // Compares equal to both filed 20s but is not in the tree itself.
  Rec stranger20{20, -1};
  struct Case {
    int key;
    int mode;
    int want;  // key of the answer, -1 for none
  } cases[] = {
      {25, YRBTREE_FLOOR, 20},   {25, YRBTREE_CEILING, 30}, {24, YRBTREE_NEAREST, 20},
      {26, YRBTREE_NEAREST, 30}, {5, YRBTREE_FLOOR, -1},    {5, YRBTREE_CEILING, 10},
      {35, YRBTREE_CEILING, -1}, {35, YRBTREE_FLOOR, 30},   {5, YRBTREE_NEAREST, 10},
      {35, YRBTREE_NEAREST, 30}, {30, YRBTREE_FLOOR, 30},   {10, YRBTREE_CEILING, 10},
      {20, YRBTREE_NEAREST, 20}, {25, 0, -2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " mode " << c.mode);
    Rec key{c.key, -1};
    void *got = Yrbtree_search_closest(tree, &key, c.mode);
    // -2 marks the case whose mode is none of the named ones. The search then answers the last box
    // on its path, which for 25 must be one of its two neighbours.
    if (c.want == -2) {
      EXPECT_TRUE(key_of(got) == 20 || key_of(got) == 30) << "another mode: the path node";
      continue;
    }
    EXPECT_EQ(key_of(got), c.want);
    // This holds for a missing answer too: the cursor then rests on a box whose data is null.
    EXPECT_EQ(tree->searchCursor->data, got) << "the search cursor is the answer";
  }
  // Mode 3 on a tie: the path node (what another mode answers) wins over
  // its equally near neighbour.
  for (int k : {15, 25}) {
    // 15 is 5 away from both 10 and 20, and 25 is 5 away from both 20 and 30. Which neighbour is
    // on the path depends on the shape of the tree, so mode 0 is asked first instead of naming a
    // key.
    Rec tie{k, -1};
    void *path = Yrbtree_search_closest(tree, &tie, 0);
    EXPECT_EQ(Yrbtree_search_closest(tree, &tie, YRBTREE_NEAREST), path) << k;
  }

  // Mode 4 finds the very data word among the equal elements.
  EXPECT_EQ(Yrbtree_search_closest(tree, second20, YRBTREE_ITEM), second20);
  // An equal key is not enough in this mode; the pointer itself must be filed.
  EXPECT_EQ(Yrbtree_search_closest(tree, &stranger20, YRBTREE_ITEM), nullptr);

  // The floating-point floor.
  Rec k{29, -1};
  // 30 is nearer to 29 but lies above it, so the floor is 20.
  EXPECT_EQ(key_of(Yrbtree_search_floor(tree, &k, key_distance, nullptr)), 20);
  EXPECT_EQ(key_of(Yrbtree_suc(tree)), 30) << "the search cursor moves on from the floor";

  YRBTREE *empty = Yrbtree_init(by_key);
  EXPECT_EQ(Yrbtree_search_closest(empty, &k, YRBTREE_FLOOR), nullptr);
  Yrbtree_free(empty);
  Yrbtree_free(tree);
}

TEST_P(RbTree, SearchCursorSteps) {
  YRBTREE *tree = tree_of({40, 10, 30, 20});
  EXPECT_EQ(key_of(Yrbtree_min(tree)), 10);
  EXPECT_EQ(key_of(Yrbtree_suc(tree)), 20);
  EXPECT_EQ(key_of(Yrbtree_suc(tree)), 30);
  EXPECT_EQ(key_of(Yrbtree_pred(tree)), 20);
  EXPECT_EQ(key_of(Yrbtree_max(tree)), 40);
  EXPECT_EQ(Yrbtree_suc(tree), nullptr);
  EXPECT_EQ(Yrbtree_suc(tree), nullptr) << "stays at the end";
  Rec k30{30, -1}, k25{25, -1};
  EXPECT_EQ(key_of(Yrbtree_search(tree, &k30)), 30);
  EXPECT_EQ(Yrbtree_search(tree, &k25), nullptr);
  EXPECT_EQ(key_of(Yrbtree_search_suc(tree, &k30)), 40);
  // The order of these two calls matters: search_pred moves the search cursor to 20, and the plain
  // pred then steps on to 10.
  EXPECT_EQ(key_of(Yrbtree_search_pred(tree, &k30)), 20);
  EXPECT_EQ(key_of(Yrbtree_pred(tree)), 10) << "search_pred set the search cursor";
  // The key must be present for this call. 25 has 30 above it, yet the answer is null because no
  // element equals 25.
  EXPECT_EQ(Yrbtree_search_suc(tree, &k25), nullptr);
  // The failed search_suc for 25 left the cursor where the last pred had put it, on 10, so 10 is
  // the element that goes.
  EXPECT_EQ(Yrbtree_deleteCurrentSearch(tree, nullptr), 1);
  EXPECT_EQ(keys_of(tree), (std::vector<int>{20, 30, 40}));
  EXPECT_EQ(Yrbtree_deleteCurrentSearch(tree, nullptr), 0) << "the cursor was cleared";
  Yrbtree_free(tree);
}

// The callback gets nothing but the data, so the count has to be global. Each test sets it to 0
// before it relies on it.
int freedG;
void count_free(void *) { ++freedG; }

// Deletion through the cursor functions during a walk: every element is
// visited once, and exactly the chosen ones go.
TEST_P(RbTree, DeletingDuringWalks) {
  struct Walk {
    const char *name;
    void *(*step)(YRBTREE *, int);
    bool backward;
  } walks[] = {{"enumerate", Yrbtree_enumerate, false}, {"revlist", Yrbtree_revlist, true}};
  struct Pattern {
    const char *name;
    bool (*doomed)(int position, int n);
  } patterns[] = {
      {"all", [](int, int) { return true; }},
      {"first", [](int p, int) { return p == 0; }},
      {"last", [](int p, int n) { return p == n - 1; }},
      {"alternate", [](int p, int) { return p % 2 == 0; }},
      {"runs of three", [](int p, int) { return p % 7 < 3; }},
  };
  for (const Walk &w : walks)
    for (const Pattern &p : patterns) {
      SCOPED_TRACE(testing::Message() << w.name << " deleting " << p.name);
      YRBTREE *tree = Yrbtree_init(by_key);
      const int n = 60;
      // Gives the keys 0, 0, 1, 1 up to 29, 29, so deletions also fall between equal elements.
      for (int i = 0; i < n; ++i) Yrbtree_insert(tree, recs.make(i / 2));  // pairs of keys
      std::vector<int> before = ids_of(tree);
      if (w.backward) std::reverse(before.begin(), before.end());
      std::vector<int> visited, kept;
      // Reset for each combination, as the count is compared with the deletions of this walk
      // alone.
      freedG = 0;
      int position = 0;
      // After a deletion the step must go on to the neighbour of the removed element, without
      // skipping or repeating one. Position counts visited elements, deleted ones included, so the
      // patterns refer to the original order.
      for (auto *r = (Rec *)w.step(tree, 1); r; r = (Rec *)w.step(tree, 0), ++position) {
        visited.push_back(r->id);
        if (p.doomed(position, n))
          ASSERT_EQ(Yrbtree_deleteCurrentEnumerate(tree, count_free), 1);
        else
          kept.push_back(r->id);
        // The rules must hold after each single step, not just at the end of the walk.
        ASSERT_TRUE(IsRedBlack(tree));
      }
      EXPECT_EQ(visited, before);
      EXPECT_EQ(freedG, n - (int)kept.size());
      // The kept ids were gathered in walk order, while ids_of always lists them forwards.
      if (w.backward) std::reverse(kept.begin(), kept.end());
      EXPECT_EQ(ids_of(tree), kept);
      EXPECT_EQ(Yrbtree_deleteCurrentEnumerate(tree, nullptr), 0) << "the walk has ended";
      Yrbtree_free(tree);
    }
}

TEST_P(RbTree, CallerCursorWalksAndDeletes) {
  YRBTREE *tree = tree_of({1, 2, 3, 4, 5, 6});
  YTREEBOX *cursor = nullptr;
  std::vector<int> visited;
  while (auto *r = (Rec *)Yrbtree_enumerateRE(tree, &cursor)) {
    visited.push_back(r->key);
    if (r->key % 2) {
      // The deletion must leave the cursor where the next step still finds the successor: after 1
      // goes, the walk gives 2 and does not skip to 3.
      EXPECT_EQ(Yrbtree_deleteCurrentRE(tree, &cursor, nullptr), 1);
    }
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(keys_of(tree), (std::vector<int>{2, 4, 6}));
  // The finished cursor cannot be null, since a null cursor would start again at 2.
  EXPECT_EQ(Yrbtree_enumerateRE(tree, &cursor), nullptr) << "a finished cursor stays finished";
  std::string err = stderr_of([&] { EXPECT_EQ(Yrbtree_enumerateRE(tree, nullptr), nullptr); });
  EXPECT_NE(err.find("[Yrbtree_enumerateRE]:Null iteration pointer.\n"), std::string::npos);
  Yrbtree_free(tree);
}

// Removing an element by key or identity while a walk stands on it keeps the
// walk going, like the cursor deletions do.
TEST_P(RbTree, DeletingTheWalkedElementByItemKeepsTheWalk) {
  YRBTREE *tree = tree_of({1, 2, 3, 4});
  std::vector<int> visited;
  for (auto *r = (Rec *)Yrbtree_enumerate(tree, 1); r; r = (Rec *)Yrbtree_enumerate(tree, 0)) {
    visited.push_back(r->key);
    if (r->key == 2) {
      // r points to the filed record, so it serves as the identity here and as the key in the
      // delete below. Only one element has key 3, so deletion by key is sure to hit the one the
      // walk stands on.
      EXPECT_EQ(Yrbtree_deleteItem(tree, r, nullptr), 1);
    } else if (r->key == 3) {
      EXPECT_EQ(Yrbtree_delete(tree, r, nullptr), 1);
    }
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(keys_of(tree), (std::vector<int>{1, 4}));
  Yrbtree_free(tree);
}

TEST_P(RbTree, DeleteByKeyAndByIdentity) {
  YRBTREE *tree = tree_of({7, 7, 7, 8});
  // The smallest element is the earliest of the equal 7s, the record with id 0.
  Rec *first7 = (Rec *)Yrbtree_min(tree);
  Rec stranger{7, -1};
  EXPECT_EQ(Yrbtree_deleteItem(tree, &stranger, nullptr), 0) << "equal but not the same word";
  EXPECT_EQ(Yrbtree_deleteItem(tree, first7, nullptr), 1);
  // Two other 7s are still filed, but deletion by identity must not fall back on them.
  EXPECT_EQ(Yrbtree_deleteItem(tree, first7, nullptr), 0);
  EXPECT_EQ(ids_of(tree), (std::vector<int>{1, 2, 3}));
  // Which of the two remaining 7s goes is left open, so only the keys are compared afterwards.
  EXPECT_EQ(Yrbtree_delete(tree, &stranger, nullptr), 1) << "any equal element";
  Rec nine{9, -1};
  EXPECT_EQ(Yrbtree_delete(tree, &nine, nullptr), 0);
  EXPECT_EQ(keys_of(tree), (std::vector<int>{7, 8}));
  Yrbtree_free(tree);
}

TEST_P(RbTree, IntervalWalks) {
  YRBTREE *tree = tree_of({10, 20, 20, 30, 40, 50});
  auto interval = [&](int lo, int hi) {
    Rec low{lo, -1}, high{hi, -1};
    std::vector<int> keys;
    for (void *r = Yrbtree_interval(tree, &low, &high, 1); r;
         r = Yrbtree_interval(tree, &low, &high, 0))
      keys.push_back(key_of(r));
    // Every interval walked is also counted, so the size function must agree with the walk,
    // including for empty intervals.
    EXPECT_EQ(Yrbtree_interval_size(tree, &low, &high), (long)keys.size());
    return keys;
  };
  // Both bounds belong to the interval: 20 to 20 gives both 20s. A low bound above the high one,
  // as in 30 to 20, gives nothing.
  struct Case {
    int lo, hi;
    std::vector<int> want;
  } cases[] = {
      {15, 35, {20, 20, 30}}, {20, 20, {20, 20}}, {10, 50, {10, 20, 20, 30, 40, 50}},
      {21, 29, {}},           {0, 5, {}},         {55, 60, {}},
      {0, 10, {10}},          {50, 99, {50}},     {30, 20, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.lo << ", " << c.hi << "]");
    EXPECT_EQ(interval(c.lo, c.hi), c.want);
  }

  // Deleting during an interval walk, with an enumeration saved around it.
  Rec low{20, -1}, high{40, -1};
  // Puts the enumerate cursor on 10. The two 20s right after it are deleted below through the
  // interval cursor, so its next step must lead to 30 and not to a removed box.
  Yrbtree_enumerate(tree, 1);
  Yrbtree_intervalPush(tree);
  std::vector<int> visited;
  for (void *r = Yrbtree_interval(tree, &low, &high, 1); r;
       r = Yrbtree_interval(tree, &low, &high, 0)) {
    visited.push_back(key_of(r));
    // Keeps 30 and deletes 20, 20 and 40, which covers the first and the last element of the
    // interval.
    if (key_of(r) != 30) {
      EXPECT_EQ(Yrbtree_deleteCurrentInterval(tree, nullptr), 1);
    }
  }
  EXPECT_EQ(visited, (std::vector<int>{20, 20, 30, 40}));
  EXPECT_EQ(keys_of(tree), (std::vector<int>{10, 30, 50}));
  EXPECT_EQ(Yrbtree_intervalPop(tree), nullptr) << "the saved interval cursor was empty";
  EXPECT_EQ(key_of(Yrbtree_enumerate(tree, 0)), 30) << "the enumeration was not disturbed";

  // Unbounded steps and bulk removal.
  Rec k10{10, -1}, k50{50, -1};
  // The interval from 10 to 10 serves only to place the interval cursor on 10 for the steps that
  // follow.
  EXPECT_EQ(key_of(Yrbtree_interval(tree, &k10, &k10, 1)), 10);
  EXPECT_EQ(key_of(Yrbtree_interval_suc(tree)), 30) << "no bound check";
  EXPECT_EQ(key_of(Yrbtree_interval_suc(tree)), 50);
  EXPECT_EQ(key_of(Yrbtree_interval_pred(tree)), 30);
  freedG = 0;
  // high is still 40, so the range covers 10 and 30 and the callback runs twice.
  Yrbtree_interval_free(tree, &k10, &high, count_free);
  EXPECT_EQ(freedG, 2);
  EXPECT_EQ(keys_of(tree), (std::vector<int>{50}));
  Yrbtree_interval_free(tree, &k50, &k50, nullptr);
  EXPECT_EQ(Yrbtree_size(tree), 0);
  Yrbtree_free(tree);
}

TEST_P(RbTree, NestedWalksThroughPushAndPop) {
  YRBTREE *tree = tree_of({1, 2, 3});
  std::vector<std::pair<int, int>> pairs;
  for (void *a = Yrbtree_enumerate(tree, 1); a; a = Yrbtree_enumerate(tree, 0)) {
    // Both loops use the tree's single enumerate cursor. Without the push, the inner walk would
    // run it to the end and the outer loop would stop after its first element.
    Yrbtree_enumeratePush(tree);
    for (void *b = Yrbtree_enumerate(tree, 1); b; b = Yrbtree_enumerate(tree, 0))
      if (key_of(b) > key_of(a)) pairs.emplace_back(key_of(a), key_of(b));
    // The pop puts the outer position back and answers the element there, which must be a for the
    // outer step to go on correctly.
    EXPECT_EQ(Yrbtree_enumeratePop(tree), a);
  }
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {2, 3}}));

  struct Case {
    void (*push)(YRBTREE *);
    void *(*pop)(YRBTREE *);
    const char *routine;
  } cases[] = {{Yrbtree_enumeratePush, Yrbtree_enumeratePop, "Yrbtree_enumeratePop"},
               {Yrbtree_intervalPush, Yrbtree_intervalPop, "Yrbtree_intervalPop"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.routine);
    YRBTREE *fresh = tree_of({1});
    std::string err = stderr_of([&] { EXPECT_EQ(c.pop(fresh), nullptr); });
    EXPECT_NE(err.find(std::string("[") + c.routine + "]:There has been no push\n"),
              std::string::npos)
        << err;
    // A pop before the first push and a pop beyond a balanced pair give different messages, so a
    // matched pair comes before the second attempt.
    c.push(fresh);
    c.pop(fresh);
    err = stderr_of([&] { EXPECT_EQ(c.pop(fresh), nullptr); });
    EXPECT_NE(err.find(std::string("[") + c.routine + "]:Imbalance of push/pop\n"),
              std::string::npos)
        << err;
    Yrbtree_free(fresh);
  }
  Yrbtree_free(tree);
}

// The keys are added into the argument, so the sum shows both that the argument arrived and that
// each element was handed over once.
void add_to(void *data, void *sum) { *(int *)sum += ((Rec *)data)->key; }

TEST_P(RbTree, WholeTreeOperations) {
  // Empty keeps the tree usable; the _with_arg forms pass the argument.
  YRBTREE *tree = tree_of({1, 2, 3, 4});
  freedG = 0;
  Yrbtree_empty(tree, count_free);
  EXPECT_EQ(freedG, 4);
  EXPECT_EQ(Yrbtree_size(tree), 0);
  EXPECT_EQ(Yrbtree_enumerate(tree, 1), nullptr);
  Yrbtree_insert(tree, recs.make(5));
  Yrbtree_insert(tree, recs.make(6));
  int sum = 0;
  Yrbtree_empty_with_arg(tree, add_to, &sum);
  // The two elements filed after the first emptying, 5 + 6.
  EXPECT_EQ(sum, 11);
  Yrbtree_insert(tree, recs.make(7));
  sum = 0;
  Yrbtree_free_with_arg(tree, add_to, &sum);
  EXPECT_EQ(sum, 7);

  // Resort under a new order; a unique tree hands refused elements over.
  tree = tree_of({3, 1, 2, 2});
  Yrbtree_resort(tree, by_key_descending, nullptr);
  EXPECT_EQ(keys_of(tree), (std::vector<int>{3, 2, 2, 1}));
  EXPECT_EQ(ids_of(tree), (std::vector<int>{7, 9, 10, 8})) << "equal keys keep their order";
  EXPECT_TRUE(IsRedBlack(tree, by_key_descending));
  // Setting the flag does not remove the second 2 that is already filed; the resort that follows
  // refuses it and hands it to the callback.
  Yrbtree_unique(tree, 1);
  freedG = 0;
  Yrbtree_resort(tree, by_key, count_free);
  EXPECT_EQ(freedG, 1);
  EXPECT_EQ(keys_of(tree), (std::vector<int>{1, 2, 3}));
  // Keys changed in place: resort under the same order.
  for (void *r = Yrbtree_enumerate(tree, 1); r; r = Yrbtree_enumerate(tree, 0))
    ((Rec *)r)->key = 10 - ((Rec *)r)->key;
  // 10 - key turned 1, 2, 3 into 9, 8, 7, so the links contradict the order until this call; no
  // search or insert may come in between.
  Yrbtree_resort(tree);
  EXPECT_EQ(keys_of(tree), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(Yrbtree_enumerate(tree, 0), nullptr) << "cursors are cleared";
  EXPECT_TRUE(IsRedBlack(tree));

  // Copy and intersect.
  YRBTREE *copy = Yrbtree_copy(tree);
  EXPECT_EQ(keys_of(copy), keys_of(tree));
  YRBTREE *reversed = Yrbtree_copy(tree, by_key_descending);
  EXPECT_EQ(keys_of(reversed), (std::vector<int>{9, 8, 7}));
  // This tree is the larger one, 7 elements against 3, and holds 8 twice. The result has a single
  // 8 because it comes from the smaller tree, whichever argument that is.
  YRBTREE *other = tree_of({8, 8, 9, 11, 12, 13, 14});
  YRBTREE *both = Yrbtree_intersect(tree, other);
  EXPECT_EQ(keys_of(both), (std::vector<int>{8, 9})) << "elements of the smaller tree";
  Yrbtree_free(both);
  both = Yrbtree_intersect(other, tree);
  EXPECT_EQ(keys_of(both), (std::vector<int>{8, 9}));
  std::string err = stderr_of([&] { EXPECT_EQ(Yrbtree_intersect(tree, reversed), nullptr); });
  EXPECT_NE(err.find("[Yrbtree_intersect]:trees do not have same comparison function\n"),
            std::string::npos)
      << err;
  Yrbtree_free(both);
  Yrbtree_free(other);
  Yrbtree_free(reversed);
  Yrbtree_free(copy);
  Yrbtree_free(tree);
}

TEST_P(RbTree, ClientDataCompare) {
  int sign = -1;
  YRBTREE *tree = Yrbtree_init_with_clientData(by_key_cd, &sign);
  for (int k : {1, 3, 2}) Yrbtree_insert(tree, recs.make(k));
  EXPECT_EQ(keys_of(tree), (std::vector<int>{3, 2, 1}));
  int flag = 0;
  EXPECT_NE(Yrbtree_get_compare_func(tree, &flag), nullptr);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(Yrbtree_get_clientData(tree), &sign);
  YRBTREE *copy = Yrbtree_copy(tree);
  EXPECT_EQ(keys_of(copy), (std::vector<int>{3, 2, 1}));
  // Holds the same value as sign at another address. The intersection is still refused, so it is
  // the clientData pointers that must match.
  int other_sign = -1;
  YRBTREE *other = Yrbtree_init_with_clientData(by_key_cd, &other_sign);
  std::string err = stderr_of([&] { EXPECT_EQ(Yrbtree_intersect(tree, other), nullptr); });
  EXPECT_NE(err.find("[Yrbtree_intersect]:trees do not have same clientData\n"),
            std::string::npos)
      << err;
  // Changing the int does not move any element; the tree is in order again only after the resort.
  sign = 1;
  Yrbtree_resort(tree);
  EXPECT_EQ(keys_of(tree), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Yrbtree_set_compare_func(tree, by_key, nullptr), 0);
  err = stderr_of([&] {
    EXPECT_EQ(Yrbtree_init_with_clientData(nullptr, &sign), nullptr);
  });
  EXPECT_NE(err.find("[Yrbtree_init_with_clientData]:Routine may not be called without a "
                     "comparison function.\n"),
            std::string::npos)
      << err;
  Yrbtree_free(other);
  Yrbtree_free(copy);
  Yrbtree_free(tree);
}

TEST_P(RbTree, TreesSharingAPool) {
  YRBTREE *a = tree_of({1, 2, 3});
  // The second tree is given the pool id of the first, so both draw their nodes from the same
  // place.
  YRBTREE *b = _Yrbtree_init(by_key, Yrbtree_poolid(a));
  for (int k : {4, 5, 6}) Yrbtree_insert(b, recs.make(k));
  EXPECT_EQ(Yrbtree_poolid(b), Yrbtree_poolid(a));
  Yrbtree_free(b);  // must leave a's nodes alone
  // Inserting once more after b is gone shows that a can still get nodes, besides keeping those it
  // had.
  Yrbtree_insert(a, recs.make(7));
  EXPECT_EQ(keys_of(a), (std::vector<int>{1, 2, 3, 7}));
  EXPECT_TRUE(IsRedBlack(a));
  Yrbtree_free(a);
}

TEST_P(RbTree, SizeVerifyAndDump) {
  std::string err = stderr_of([] { EXPECT_EQ(Yrbtree_size(nullptr), -1); });
  EXPECT_NE(err.find("[Yrbtree_size]:NULL rbTree pointer\n"), std::string::npos) << err;

  // These inserts give a black 2 with the red children 1 and 3. The damage cases and the expected
  // dump rely on that shape.
  YRBTREE *tree = tree_of({2, 1, 3});
  EXPECT_EQ(Yrbtree_verify(tree), 1);
  tree->size = -2;
  err = stderr_of([&] { EXPECT_EQ(Yrbtree_size(tree), -1); });
  EXPECT_NE(err.find("[Yrbtree_size]:Bogus rbTree size\n"), std::string::npos) << err;
  // Each repair undoes its damage before the next case. The size is still -2 here; the first case
  // overwrites it with 4 and its repair sets the correct 3.
  struct Case {
    const char *name;
    void (*damage)(YRBTREE *);
    void (*repair)(YRBTREE *);
  } cases[] = {
      {"count", [](YRBTREE *t) { t->size = 4; }, [](YRBTREE *t) { t->size = 3; }},
      {"colour", [](YRBTREE *t) { t->root->color = 1; }, [](YRBTREE *t) { t->root->color = 0; }},
      {"order", [](YRBTREE *t) { std::swap(t->root->left->data, t->root->right->data); },
       [](YRBTREE *t) { std::swap(t->root->left->data, t->root->right->data); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.damage(tree);
    err = stderr_of([&] { EXPECT_EQ(Yrbtree_verify(tree), 0); });
    EXPECT_NE(err.find("[Yrbtree_verify]:Bogus rbTree. Data structure is corrupt\n"),
              std::string::npos)
        << err;
    c.repair(tree);
  }
  EXPECT_EQ(Yrbtree_verify(tree), 1);
  if (!GetParam()) {
    // Heap nodes are checked as heap blocks: a node outside the heap is caught.
    alignas(16) char outside[64] = {};
    // Leaves 16 bytes of the array in front of the box, so bytes just before it can be read within
    // the array.
    auto *fake = (YTREEBOX *)(outside + 16);
    YTREEBOX *left = tree->root->left;
    *fake = *left;
    // The copy has the same links, color and data as the real box, so only its address can give it
    // away.
    tree->root->left = fake;
    err = stderr_of([&] { EXPECT_EQ(Yrbtree_verify(tree), 0); });
    EXPECT_NE(err.find("[Yrbtree_verify]:tree node memory is corrupt\n"), std::string::npos)
        << err;
    // Has to be restored before the tree is freed, or the free would reach a box in a local array
    // and miss the real one.
    tree->root->left = left;
  }

  // Sideways: the right subtree first, deeper nodes further right.
  err = stderr_of([&] {
    Yrbtree_dump(tree, [](void *data) { fprintf(stderr, "%d", ((Rec *)data)->key); });
  });
  EXPECT_EQ(err, "    3:red\n2:black\n    1:red\n");
  Yrbtree_free(tree);
}

// Random operations against std::multimap, which also files equal keys after
// the earlier ones; the red-black rules are checked as the tree changes.
TEST_P(RbTree, MatchesMultimapUnderRandomOperations) {
  for (unsigned seed : {11u, 12u, 13u, 14u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    // About three of eight steps insert, some 1100 in all, so a range of 50 repeats keys heavily
    // while 2000 seldom does.
    const int key_range = seed % 2 ? 50 : 2000;  // many duplicates, or few
    YRBTREE *tree = Yrbtree_init(by_key);
    std::multimap<int, Rec *> model;
    auto model_erase = [&](Rec *r) { return erase_record(model, r); };
    auto model_ids = [&] {
      std::vector<int> ids;
      for (auto &[k, r] : model) ids.push_back(r->id);
      return ids;
    };
    for (int step = 0; step < 3000; ++step) {
      Rec key{(int)(rng() % key_range), -1};
      switch (rng() % 8) {
        case 0:
        case 1:
        case 2: {
          Rec *r = recs.make(key.key);
          ASSERT_EQ(Yrbtree_insert(tree, r), 1);
          model.emplace(r->key, r);
          break;
        }
        case 3: {
          auto *found = (Rec *)Yrbtree_search(tree, &key);
          // Search may answer any of several equal elements, so the model checks only that one
          // exists and then erases the very record found.
          ASSERT_EQ(found != nullptr, model.count(key.key) > 0);
          if (found) {
            ASSERT_EQ(found->key, key.key);
            ASSERT_EQ(Yrbtree_deleteCurrentSearch(tree, nullptr), 1);
            ASSERT_TRUE(model_erase(found));
          }
          break;
        }
        case 4: {
          // Also needed for the remainder below, which has no value for a size of 0.
          if (model.empty()) break;
          auto it = model.begin();
          std::advance(it, rng() % model.size());
          Rec *victim = it->second;
          ASSERT_EQ(Yrbtree_deleteItem(tree, victim, nullptr), 1);
          model.erase(it);
          break;
        }
        case 5: {
          // The width is 0 to 19, so some intervals cover just one key.
          Rec high{key.key + (int)(rng() % 20), -1};
          std::vector<int> got, want;
          for (void *r = Yrbtree_interval(tree, &key, &high, 1); r;
               r = Yrbtree_interval(tree, &key, &high, 0))
            got.push_back(((Rec *)r)->id);
          // From lower_bound to upper_bound takes in both end keys, like the tree's interval.
          for (auto it = model.lower_bound(key.key); it != model.upper_bound(high.key); ++it)
            want.push_back(it->second->id);
          ASSERT_EQ(got, want);
          break;
        }
        case 6: {
          // upper_bound gives the first key above the one sought, so the entry before it is the
          // floor. With 10, 20, 30 and key 20 it gives 30, and the step back gives 20; if it is
          // the first entry, there is no floor.
          auto it = model.upper_bound(key.key);
          int floor_key = it == model.begin() ? -1 : std::prev(it)->first;
          auto ceil = model.lower_bound(key.key);
          int ceil_key = ceil == model.end() ? -1 : ceil->first;
          ASSERT_EQ(key_of(Yrbtree_search_closest(tree, &key, YRBTREE_FLOOR)), floor_key);
          ASSERT_EQ(key_of(Yrbtree_search_closest(tree, &key, YRBTREE_CEILING)), ceil_key);
          break;
        }
        case 7:
          // Happens about once in 8 * 20 = 160 steps and removes the records whose id is a
          // multiple of mod, which is 2, 3 or 4.
          if (rng() % 20 == 0) {
            // Thin the tree out through the enumerate cursor.
            int mod = 2 + rng() % 3;
            for (void *r = Yrbtree_enumerate(tree, 1); r; r = Yrbtree_enumerate(tree, 0))
              if (((Rec *)r)->id % mod == 0) {
                // The model entry is erased first, but the order does not matter: recs owns the
                // record, so r stays valid through both removals.
                ASSERT_TRUE(model_erase((Rec *)r));
                ASSERT_EQ(Yrbtree_deleteCurrentEnumerate(tree, nullptr), 1);
              }
          }
          break;
      }
      ASSERT_EQ(Yrbtree_size(tree), (long)model.size());
      // The full check visits every box, so it runs only at intervals, while the size is compared
      // after each step.
      if (step % 100 == 0) {
        ASSERT_TRUE(IsRedBlack(tree));
      }
    }
    ASSERT_TRUE(IsRedBlack(tree));
    // Comparing ids instead of keys also checks the order among equal elements.
    EXPECT_EQ(ids_of(tree), model_ids());
    std::vector<int> reverse_ids;
    for (void *r = Yrbtree_revlist(tree, 1); r; r = Yrbtree_revlist(tree, 0))
      reverse_ids.push_back(((Rec *)r)->id);
    std::vector<int> want = model_ids();
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(reverse_ids, want);
    Yrbtree_free(tree);
  }
}

// Keys given in runs, as readers give names in file order: mostly just after
// the element inserted last, with equal keys, jumps back, and removals of the
// element inserted last or of its neighbour between the inserts.
TEST_P(RbTree, InsertsInRunsMatchMultimap) {
  for (unsigned seed : {21u, 22u, 23u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    YRBTREE *tree = Yrbtree_init(by_key);
    std::multimap<int, Rec *> model;
    auto model_erase = [&](Rec *r) { return erase_record(model, r); };
    int key = 0;
    // When set, last is a filed record whose key equals the variable key, because each change of
    // key is followed at once by an insert that renews it.
    Rec *last = nullptr;
    for (int step = 0; step < 4000; ++step) {
      unsigned choice = rng() % 16;
      // A choice of 1 while last is null matches none of the special branches and ends in the
      // final else, so it inserts like the ordinary steps.
      if (choice == 0) {
        key = (int)(rng() % 3000);  // a jump, often backwards
      } else if (choice == 1 && last) {
        ASSERT_EQ(Yrbtree_deleteItem(tree, last, nullptr), 1);
        ASSERT_TRUE(model_erase(last));
        // The removed record must not be deleted a second time, so last stays null until the next
        // accepted insert.
        last = nullptr;
        continue;
      } else if (choice == 2) {
        // Removes an element with key + 1, the neighbour above. It cannot be last, whose key is
        // key itself, so last stays valid.
        Rec next{key + 1, -1};
        if (auto *r = (Rec *)Yrbtree_search(tree, &next)) {
          ASSERT_EQ(Yrbtree_deleteCurrentSearch(tree, nullptr), 1);
          ASSERT_TRUE(model_erase(r));
        }
        continue;
      } else if (choice == 3) {
        Rec *r = recs.make(key);
        const bool fresh = model.count(key) == 0;
        ASSERT_EQ(Yrbtree_insertIfUnique(tree, r), fresh ? 1 : 0);
        // A refused record is not in the tree, so neither the model nor last may take it up.
        if (fresh) {
          model.emplace(key, r);
          last = r;
        }
        continue;
      } else {
        key += (int)(rng() % 3);  // the same key again, or a little higher
      }
      last = recs.make(key);
      ASSERT_EQ(Yrbtree_insert(tree, last), 1);
      model.emplace(key, last);
      // Reached only by steps that insert, since the other branches continue the loop; some
      // multiples of 200 pass without a check.
      if (step % 200 == 0) {
        ASSERT_TRUE(IsRedBlack(tree));
      }
    }
    ASSERT_TRUE(IsRedBlack(tree));
    std::vector<int> want;
    for (auto &[k, r] : model) want.push_back(r->id);
    EXPECT_EQ(ids_of(tree), want);
    // Two passes, there and back: each must keep equal elements in their order for the ids to
    // match again at the end.
    Yrbtree_resort(tree, by_key_descending);
    Yrbtree_resort(tree, by_key);
    EXPECT_TRUE(IsRedBlack(tree));
    EXPECT_EQ(ids_of(tree), want) << "resorting keeps equal elements in their order";
    Yrbtree_free(tree);
  }
}

// The generation stays while elements only come and changes whenever one
// may have left, to a value no other tree had.
TEST(RbTreeGeneration, ChangesWhenElementsMayHaveLeft) {
  Records recs;
  YRBTREE *tree = Yrbtree_init(by_key);
  YRBTREE *other = Yrbtree_init(by_key);
  // Even two new, empty trees differ, so the value can tell one tree from another.
  EXPECT_NE(tree->generation, other->generation);
  for (int k : {5, 1, 9, 3}) Yrbtree_insert(tree, recs.make(k));
  // The order of the steps matters: the 9 must still be there for the first, and the emptying
  // comes last because it removes what the others work on.
  const std::vector<std::pair<const char *, std::function<void()>>> steps = {
      {"delete", [&] { Rec key{9, 0}; EXPECT_EQ(Yrbtree_delete(tree, &key, nullptr), 1); }},
      {"delete at the enumerate cursor",
       [&] {
         Yrbtree_enumerate(tree, 1);
         EXPECT_EQ(Yrbtree_deleteCurrentEnumerate(tree, nullptr), 1);
       }},
      {"resort", [&] { Yrbtree_resort(tree, by_key_descending); }},
      {"empty", [&] { Yrbtree_empty(tree); }},
  };
  for (const auto &[what, step] : steps) {
    unsigned long before = tree->generation;
    // An insert must not change the generation, so the value read before it still serves for
    // comparison after the step.
    Yrbtree_insert(tree, recs.make(7));
    EXPECT_EQ(tree->generation, before) << what;
    step();
    EXPECT_NE(tree->generation, before) << what;
    EXPECT_NE(tree->generation, other->generation) << what;
  }
  Rec missing{42, 0};
  unsigned long before = tree->generation;
  EXPECT_EQ(Yrbtree_delete(tree, &missing, nullptr), 0);
  EXPECT_EQ(tree->generation, before) << "a delete that finds nothing";
  Yrbtree_free(tree);
  Yrbtree_free(other);
}

}  // namespace
