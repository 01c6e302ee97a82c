#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ydset.h"

namespace {

// Element records begin with the data word: here a text.
int by_text(const void *a, const void *b) {
  return std::strcmp(static_cast<const char *>(static_cast<const YDSETELEM *>(a)->data),
                     static_cast<const char *>(static_cast<const YDSETELEM *>(b)->data));
}
int by_text_reversed(const void *a, const void *b) { return -by_text(a, b); }
// Set records reach the representative's element through their fourth word.
int parents_by_text_reversed(const void *a, const void *b) {
  const YDSETELEM *ra = *static_cast<const YDSETSET *>(a)->rep;
  const YDSETELEM *rb = *static_cast<const YDSETSET *>(b)->rep;
  return -by_text(ra, rb);
}

const char *text(void *p) { return static_cast<const char *>(p); }

std::vector<std::string> parents(YDSET *d) {
  std::vector<std::string> out;
  for (void *p = Ydset_enumerate_parents(d, 1); p; p = Ydset_enumerate_parents(d, 0)) out.push_back(text(p));
  return out;
}

std::vector<std::string> members(YDSET *d, const char *m) {
  std::vector<std::string> out;
  for (void *p = Ydset_enumerate_subset(d, const_cast<char *>(m), 1); p; p = Ydset_enumerate_subset(d, const_cast<char *>(m), 0))
    out.push_back(text(p));
  return out;
}

TEST(Dset, RandomUnionsMatchALabelling) {
  std::mt19937 rng(29);
  const int n = 300;
  std::vector<std::string> names;
  for (int i = 0; i < n; i++) names.push_back("e" + std::to_string(i));
  YDSET *d = Ydset_init(by_text, nullptr);
  std::vector<int> label(n);
  for (int i = 0; i < n; i++) label[static_cast<size_t>(i)] = i;
  for (int step = 0; step < 250; step++) {
    int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
    void *rep = Ydset_union(d, names[static_cast<size_t>(a)].data(), names[static_cast<size_t>(b)].data());
    int la = label[static_cast<size_t>(a)], lb = label[static_cast<size_t>(b)];
    for (int &l : label)
      if (l == lb) l = la;
    ASSERT_EQ(rep, Ydset_find(d, names[static_cast<size_t>(a)].data()));
  }
  // Every element union touched is held; same label <=> same representative.
  std::map<int, std::set<std::string>> groups;
  for (int i = 0; i < n; i++) {
    void *r = _Ydset_find_set(d, names[static_cast<size_t>(i)].data());
    if (!r) continue;
    groups[label[static_cast<size_t>(i)]].insert(names[static_cast<size_t>(i)]);
    for (int j = 0; j < i; j++) {
      void *rj = _Ydset_find_set(d, names[static_cast<size_t>(j)].data());
      if (rj) {
        ASSERT_EQ(r == rj, label[static_cast<size_t>(i)] == label[static_cast<size_t>(j)]);
      }
    }
  }
  EXPECT_EQ(Ydset_parent_size(d), static_cast<int>(groups.size()));
  int total = 0;
  for (auto &[l, g] : groups) {
    total += static_cast<int>(g.size());
    auto m = members(d, g.begin()->c_str());
    EXPECT_EQ(std::set<std::string>(m.begin(), m.end()), g);
    EXPECT_EQ(Ydset_subset_size(d, const_cast<char *>(g.begin()->c_str())), static_cast<int>(g.size()));
  }
  EXPECT_EQ(Ydset_superset_size(d), total);
  Ydset_free(d, nullptr);
}

TEST(Dset, LookupWithoutAddingAndFindWithAdding) {
  YDSET *d = Ydset_init(by_text, nullptr);
  char a[] = "a", a2[] = "a", b[] = "b";
  EXPECT_EQ(_Ydset_find_set(d, a), nullptr);
  EXPECT_EQ(Ydset_find_set(d, a), nullptr);
  EXPECT_EQ(Ydset_superset_size(d), 0);
  EXPECT_EQ(Ydset_find(d, a), a);
  EXPECT_EQ(Ydset_find(d, a2), a);  // equal under the compare: the same element
  EXPECT_EQ(Ydset_search(d, a2), a);
  EXPECT_EQ(Ydset_search(d, b), nullptr);
  EXPECT_EQ(Ydset_superset_size(d), 1);
  Ydset_union(d, b, a);
  EXPECT_EQ(Ydset_find_set(d, a)->data, _Ydset_find_set(d, b));  // the record's first word is the data
  Ydset_free(d, nullptr);
}

TEST(Dset, RepresentativesAndMembersComeInTheStatedOrders) {
  const char *words[] = {"pear", "apple", "fig", "kiwi", "lime", "date", "plum"};
  YDSET *d = Ydset_init(by_text, nullptr);
  for (const char *w : words) Ydset_find(d, const_cast<char *>(w));
  // Unions: the larger set's representative stays; on equal sizes the first argument's.
  EXPECT_STREQ(text(Ydset_union(d, const_cast<char *>("pear"), const_cast<char *>("apple"))), "pear");
  EXPECT_STREQ(text(Ydset_union(d, const_cast<char *>("fig"), const_cast<char *>("apple"))), "pear");
  EXPECT_STREQ(text(Ydset_union(d, const_cast<char *>("kiwi"), const_cast<char *>("lime"))), "kiwi");
  // Default parent order: element order of the representatives.
  EXPECT_EQ(parents(d), (std::vector<std::string>{"date", "kiwi", "pear", "plum"}));
  // Members in element order, the representative included.
  EXPECT_EQ(members(d, "fig"), (std::vector<std::string>{"apple", "fig", "pear"}));
  Ydset_compare_parent_func(d, parents_by_text_reversed);
  EXPECT_EQ(parents(d), (std::vector<std::string>{"plum", "pear", "kiwi", "date"}));
  Ydset_compare_subset_func(d, by_text_reversed);
  EXPECT_EQ(members(d, "pear"), (std::vector<std::string>{"pear", "fig", "apple"}));
  // A union after the order was set keeps the representatives in that order.
  Ydset_union(d, const_cast<char *>("plum"), const_cast<char *>("date"));
  EXPECT_EQ(parents(d), (std::vector<std::string>{"plum", "pear", "kiwi"}));
  // Continuing after a given member lets enumerations of two sets nest.
  std::vector<std::string> pairs;
  for (void *m = Ydset_enumerate_subset(d, const_cast<char *>("pear"), 1); m;
       m = Ydset_enumerate_subset(d, const_cast<char *>("pear"), 0, m)) {
    for (void *k = Ydset_enumerate_subset(d, const_cast<char *>("kiwi"), 1); k;
         k = Ydset_enumerate_subset(d, const_cast<char *>("kiwi"), 0, k))
      pairs.push_back(std::string(text(m)) + "/" + text(k));
  }
  EXPECT_EQ(pairs.size(), 6u);
  EXPECT_EQ(pairs.front(), "pear/lime");
  std::vector<std::string> all;
  for (void *p = Ydset_enumerate(d, 1); p; p = Ydset_enumerate(d, 0)) all.push_back(text(p));
  EXPECT_EQ(all, (std::vector<std::string>{"apple", "date", "fig", "kiwi", "lime", "pear", "plum"}));
  static int freed;
  freed = 0;
  Ydset_free(d, [](void *) { freed++; });
  EXPECT_EQ(freed, 7);
}

// Larger sets first; the set record's first word is its size.
int parents_by_size(const void *a, const void *b) {
  long x = static_cast<const YDSETSET *>(a)->size, y = static_cast<const YDSETSET *>(b)->size;
  return x > y ? -1 : x < y;
}

TEST(Dset, ParentOrderFollowsChangesOfTheSetsAndSurvivesUnionsDuringAWalk) {
  const char *words[] = {"a", "b", "c", "d", "e", "f"};
  YDSET *d = Ydset_init(by_text, nullptr);
  Ydset_compare_parent_func(d, parents_by_size);
  for (const char *w : words) Ydset_find(d, const_cast<char *>(w));
  Ydset_union(d, const_cast<char *>("e"), const_cast<char *>("f"));
  EXPECT_EQ(parents(d)[0], "e");
  Ydset_union(d, const_cast<char *>("b"), const_cast<char *>("c"));
  Ydset_union(d, const_cast<char *>("b"), const_cast<char *>("d"));
  EXPECT_EQ(parents(d), (std::vector<std::string>{"b", "e", "a"}));  // equal sizes: the older set first
  // Joining the set the walk would return next skips it, not the walk.
  std::vector<std::string> seen;
  for (void *p = Ydset_enumerate_parents(d, 1); p; p = Ydset_enumerate_parents(d, 0)) {
    seen.push_back(text(p));
    if (seen.size() == 1) Ydset_union(d, const_cast<char *>("b"), const_cast<char *>("e"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "a"}));
  Ydset_free(d, nullptr);
}

TEST(Dset, CallerHeldNodes) {
  YDSETNODE nodes[6] = {};
  YDSET_NODES *sets = Ydset_elem_create(0);
  int data[6] = {0, 1, 2, 3, 4, 5};
  for (int i = 0; i < 6; i++) Ydset_elem_set(sets, &nodes[i], &data[i]);
  EXPECT_EQ(Ydset_elem_union(sets, &nodes[0], &nodes[1]), &nodes[0]);
  EXPECT_EQ(Ydset_elem_union(sets, &nodes[2], &nodes[1]), &nodes[0]);  // the larger set's representative
  // As a child: the parent's representative stays even when its set is smaller.
  EXPECT_EQ(Ydset_elem_union_as_child(sets, &nodes[3], &nodes[2], nullptr), &nodes[3]);
  EXPECT_EQ(Ydset_el_find(sets, &nodes[0]), &nodes[3]);
  EXPECT_EQ(Ydset_elem_get(&nodes[1]), &data[3]);
  Ydset_elem_union_as_child(sets, &nodes[4], &nodes[0], &data[5]);  // the data replaces the representative's
  EXPECT_EQ(Ydset_elem_get(&nodes[2]), &data[5]);
  EXPECT_EQ(Ydset_el_find(sets, &nodes[5]), &nodes[5]);
  Ydset_elem_init(sets);
  for (auto &n : nodes) EXPECT_EQ(Ydset_el_find(sets, &n), &n);
  Ydset_elem_setfree(sets);
}

}  // namespace
