#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "yscan.h"

namespace {

std::map<double, int> sums(YSCAN *scan) {
  std::map<double, int> out;
  void *pc = nullptr;
  for (YSCANPOS *p = Yscan_enumerate(scan, &pc); p; p = Yscan_enumerate(scan, &pc)) {
    int s = 0;
    void *wc = nullptr;
    for (int w = Yscan_data_enum(p, &wc); w; w = Yscan_data_enum(p, &wc)) s += w;
    out[p->pos] = s;
  }
  return out;
}

TEST(Scan, PositionsAndWeightsMatchBruteForce) {
  std::mt19937 rng(89);
  struct Iv {
    double lo, hi;
    int w;
  };
  std::vector<Iv> ivs;
  YSCAN *scan = Yscan_init();
  for (int i = 0; i < 200; i++) {
    double lo = static_cast<double>(rng() % 100), hi = lo + static_cast<double>(rng() % 10);
    int w = static_cast<int>(rng() % 7) - 3;  // zero weights included
    ivs.push_back({lo, hi, w});
    Yscan_add(scan, lo, hi, w);
  }
  Yscan_build(scan, 1);
  std::map<double, int> want;
  for (auto &iv : ivs) want[iv.lo], want[iv.hi];
  for (auto &[pos, s] : want)
    for (auto &iv : ivs)
      if (iv.lo <= pos && pos <= iv.hi) s += iv.w;
  EXPECT_EQ(sums(scan), want);  // ascending positions, weights of the intervals containing each
  Yscan_free(scan, nullptr);
}

TEST(Scan, CompactedScanKeepsTheSums) {
  // The grid offset vote: compacting turns the sums at the positions into
  // [p, q] with weight s and [q, q] with -s; the new scan has the same sums.
  YSCAN *scan = Yscan_init();
  Yscan_add(scan, 0, 4, 1);
  Yscan_add(scan, 2, 2, 1);
  Yscan_add(scan, 2, 6, 1);
  auto before = sums(scan);
  EXPECT_EQ(before, (std::map<double, int>{{0, 1}, {2, 3}, {4, 2}, {6, 1}}));
  YSCAN *compact = Yscan_init();
  auto it = before.begin();
  for (auto next = std::next(it); next != before.end(); ++it, ++next) {
    Yscan_add(compact, it->first, next->first, it->second);
    Yscan_add(compact, next->first, next->first, -it->second);
  }
  Yscan_add(compact, it->first, it->first, it->second);
  EXPECT_EQ(sums(compact), before);
  Yscan_free(compact, nullptr);
  Yscan_add(scan, 9, 9, 5);  // adding after a build unbuilds; the next walk sees it
  EXPECT_EQ(sums(scan).at(9), 5);
  Yscan_free(scan, nullptr);
}

}  // namespace

namespace {

// Offset votes modulo a pitch of 10 (unit 1): an interval a pitch wide or
// more votes for nothing; one crossing a multiple wraps; the offset is the
// first start of the segments with the most votes, after any number of
// compactions.
TEST(Scan, OffsetVotesWrapAndTheFirstMostVotedStartWins) {
  YSCANVOTES votes;
  Yscan_vote(&votes, 3, 13, 10, 1);
  EXPECT_EQ(votes.scan, nullptr);  // no vote taken
  EXPECT_EQ(Yscan_vote_best(&votes), 0);
  Yscan_vote(&votes, 8, 13, 10, 1);  // [8, 9] and [0, 3]
  EXPECT_EQ(sums(votes.scan), (std::map<double, int>{{0, 1}, {3, 1}, {8, 1}, {9, 1}}));
  Yscan_vote(&votes, 22, 22, 10, 1);  // the point 2 joins [0, 3]
  Yscan_vote(&votes, 38, 38, 10, 1);  // 8 joins [8, 9]
  EXPECT_EQ(Yscan_vote_best(&votes), 2);  // 2 and 8 have two votes each; 2 comes first
  for (int i = 0; i < 250; i++) Yscan_vote(&votes, 10 * i + 6.5, 10 * i + 7, 10, 1);
  EXPECT_EQ(Yscan_vote_best(&votes), 6.5);
  Yscan_vote_free(&votes);
  EXPECT_EQ(votes.scan, nullptr);
  Yscan_vote(&votes, -4, -4, 0, 1);  // no pitch, no vote
  EXPECT_EQ(votes.scan, nullptr);
}

}  // namespace
