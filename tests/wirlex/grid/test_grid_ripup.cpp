// Taking routing out of the grid: a net whole or inside an area, every net
// of a layer's area, the nets that block a path through illegal points
// (on the point, on the neighbours its words blame, near its gridless
// pieces), and the illegal points recorded for the next search.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "maze.h"
#include "ymalloc.h"

namespace test_grid_ripup {

using namespace grid_fixture;

namespace {

using GridRipup = GridTest;

int marks(int net) { return static_cast<int>(rgridCountMarks(&net)); }

struct Placed {
  UGRL at;
  std::vector<int> nets;  // in entry order; a fourth and later net lives in a record
};

// Each net's wire from the point to the next column, at both ends.
void place(const std::vector<Placed> &where) {
  for (const Placed &p : where) {
    UGRL east{p.at.layer, p.at.row, p.at.col + 1};
    for (int net : p.nets) {
      grAddNet(rgridExists(&p.at), GRID_EAST, net, nullptr, nullptr);
      grAddNet(rgridExists(&east), GRID_WEST, net, nullptr, nullptr);
    }
  }
}

std::vector<int> nets_at(const UGRL &u, bool sorted = false) {
  std::vector<int> nets;
  RGRIDPOINT *p = rgridExists(&u);
  for (int e = 1; e <= rgridPointCount(p); e++) nets.push_back(rgridPointGetNet(p, e));
  if (sorted) std::sort(nets.begin(), nets.end());
  return nets;
}

TEST_F(GridRipup, AreasAndWholeNetsTakeEveryEntryOff) {
  // Five nets' wires from (1,2,2) (two of them in records), other wires
  // elsewhere on each layer.
  const std::vector<Placed> layout = {{{1, 2, 2}, {1, 2, 3, 4, 5}}, {{1, 3, 3}, {2}}, {{1, 4, 4}, {1}},
                                      {{2, 2, 2}, {1, 3}}, {{3, 2, 2}, {1}}};
  const std::map<int, int> before = {{1, 8}, {2, 4}, {3, 4}, {4, 2}, {5, 2}};
  // Layer 1's and 3's grid lines inside it: columns and rows 2 and 3; layer 2's: column and row 2.
  const YRECT inner = N(900, 900, 1600, 1600);
  struct Case {
    const char *name;
    void (*run)(const YRECT &);
    std::map<int, int> left;  // net -> marks left, where it differs from before
    std::vector<int> at_start;  // the nets left on (1,2,2)
  } cases[] = {
      // Entry 1 is looked at again after each removal, so all five go.
      {"every net of layer 1's area", [](const YRECT &r) { grDeleteArea(0, &r, 1); },
       {{1, 6}, {2, 0}, {3, 2}, {4, 0}, {5, 0}}, {}},
      {"one net of the area", [](const YRECT &r) { grDeleteArea(4, &r, 1); }, {{4, 0}}, {1, 2, 3, 5}},
      {"layer 0", [](const YRECT &r) { grDeleteArea(0, &r, 0); }, {}, {1, 2, 3, 4, 5}},
      {"above the routing layers", [](const YRECT &r) { grDeleteArea(0, &r, 4); }, {}, {1, 2, 3, 4, 5}},
      // Every layer's grid lines inside the area; the wire outside stays.
      {"a net inside an area", [](const YRECT &r) { grRipupNet(1, 0, 0, 0, 0, const_cast<YRECT *>(&r)); },
       {{1, 2}}, {2, 3, 4, 5}},
      {"a net beyond the third, whole", [](const YRECT &) { grRipupNet(5, 0, 0, 0, 0, nullptr); }, {{5, 0}},
       {1, 2, 3, 4}},
      {"the whole-plane box",
       [](const YRECT &) {
         YRECT all{-GR_UNREACHABLE + 0.000001, -GR_UNREACHABLE, GR_UNREACHABLE, GR_UNREACHABLE - 0.000001};
         grRipupNet(1, 0, 0, 0, 0, &all);
       },
       {{1, 0}}, {2, 3, 4, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    build(N(0, 0, 8000, 4000));
    grBackTraceInit();
    grBackTraceDisable();
    place(layout);
    grBackTraceSet();
    c.run(inner);
    for (auto [net, was] : before) {
      auto it = c.left.find(net);
      EXPECT_EQ(marks(net), it == c.left.end() ? was : it->second) << "net " << net;
    }
    EXPECT_EQ(nets_at({1, 2, 2}, true), c.at_start);
    // The removals are journalled: undoing them gives back every entry.
    grBackTraceRestore(0);
    EXPECT_EQ(nets_at({1, 2, 2}, true), (std::vector<int>{1, 2, 3, 4, 5}));
    for (auto [net, was] : before) EXPECT_EQ(marks(net), was) << "net " << net;
  }
  ztest::captured([] { rgridFree(); });
  EXPECT_EQ(grRipupNet(1, 0, 0, 0, 0, nullptr), 1);  // no grid
  YRECT r = inner;
  grDeleteArea(0, &r, 1);
}

// A path of one node on (1,3,3), with its illegal word and a gridless piece
// when `piece` is given.
struct OneNodePath {
  RPATH path{};
  RPATHNODE node{};
  GridPiece gp{};
  OneNodePath(uint32_t illegal, const YRECT *piece = nullptr) {
    node.loc = {1, 3, 3};
    node.point = rgridExists(&node.loc);
    node.illegal = illegal;
    if (piece) {
      gp.rect = *piece;
      node.rect = node.rect0 = *piece;
      node.piece = &gp;
    }
    path.first = path.last = &node;
    path.size = 1;
    path.used_illegal = 1;
  }
};

TEST_F(GridRipup, BlockingNetsAreTakenOffAndCollected) {
  constexpr int kRouted = 1;
  struct Case {
    const char *name;
    uint32_t illegal;
    std::vector<Placed> layout;
    std::map<int, int> ripped;  // net -> points entered in the set
    std::vector<int> left_here, left_above;
  } cases[] = {
      // Every other net of the point, the fourth and fifth in records too;
      // the routed net stays.
      {"on the point", 0x1, {{{1, 3, 3}, {kRouted, 6, 7, 8, 9}}, {{1, 4, 3}, {10}}},
       {{6, 1}, {7, 1}, {8, 1}, {9, 1}}, {kRouted}, {10}},
      // Exactly 0x880: every net of the next row's point, the routed one
      // included, and nothing of its own point.
      {"the next row", 0x880, {{{1, 3, 3}, {6}}, {{1, 4, 3}, {kRouted, 7, 8}}}, {{kRouted, 1}, {7, 1}, {8, 1}},
       {6}, {}},
      {"nothing blamed", 0x40000000, {{{1, 3, 3}, {6}}, {{1, 4, 3}, {7}}}, {}, {6}, {7}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    build(N(0, 0, 8000, 4000));
    place(c.layout);
    OneNodePath p(c.illegal);
    ROUTEREQ req;
    req.net = kRouted;
    GridRipupSet *set = grRipupInit();
    EXPECT_EQ(grRipupNets(&req, &p.path, set), 0);
    std::map<int, int> got;
    for (auto &[net, r] : *set) {
      EXPECT_EQ(r.net, net);
      EXPECT_EQ(r.count, static_cast<int>(r.points.size()));
      got[net] = r.count;
    }
    EXPECT_EQ(got, c.ripped);
    EXPECT_EQ(nets_at({1, 3, 3}), c.left_here);
    EXPECT_EQ(nets_at({1, 4, 3}), c.left_above);
    delete set;
  }
  // A path that went through no illegal point.
  build(N(0, 0, 8000, 4000));
  OneNodePath p(0x1);
  p.path.used_illegal = 0;
  ROUTEREQ req;
  GridRipupSet set;
  int status = 0;
  std::string out = ztest::captured([&] { status = grRipupNets(&req, &p.path, &set); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("grRipupNets"), std::string::npos) << out;
  EXPECT_NE(out.find("No illegal grid vector furnished.  Please report.\n"), std::string::npos) << out;
  EXPECT_EQ(grUsedIllegalGrids(&p.path), nullptr);
  p.path.used_illegal = 1;
  EXPECT_EQ(grUsedIllegalGrids(&p.path), &p.path);
}

TEST_F(GridRipup, GridlessGeometryNearAPieceIsTakenOffEveryNet) {
  build(N(0, 0, 8000, 4000));
  UGRL u{1, 3, 3};
  RGRL c = ugrl2rgrl(&u);
  // Two nets' small rectangles on the point, each on that point alone, and
  // a third net's far away.
  const YRECT dot{c.x - nm(5), c.y - nm(5), c.x + nm(5), c.y + nm(5)};
  grAddGridlessGrids(rgridExists(&u), GRID_GRIDLESS | GRID_EAST, 6, &dot);
  grAddGridlessGrids(rgridExists(&u), GRID_GRIDLESS | GRID_EAST, 7, &dot);
  UGRL far{1, 6, 12};
  RGRL fc = ugrl2rgrl(&far);
  const YRECT far_dot{fc.x - nm(5), fc.y - nm(5), fc.x + nm(5), fc.y + nm(5)};
  grAddGridlessGrids(rgridExists(&far), GRID_GRIDLESS | GRID_EAST, 8, &far_dot);
  ASSERT_EQ(nets_at(u), (std::vector<int>{6, 7}));
  ASSERT_EQ(marks(6), 1);
  // The routed net's illegal piece over the point: judged after the pass
  // over the points.
  const YRECT piece{c.x - nm(100), c.y - nm(35), c.x + nm(100), c.y + nm(35)};
  OneNodePath p(0x7f, &piece);
  ROUTEREQ req;
  req.net = 1;
  GridRipupSet set;
  EXPECT_EQ(grRipupNets(&req, &p.path, &set), 0);
  // The second net moved into the first one's entry when that was taken
  // off, and is taken off in its turn.
  EXPECT_EQ(marks(6), 0);
  EXPECT_EQ(marks(7), 0);
  EXPECT_EQ(marks(8), 1);
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set.at(7).points, std::vector<RGRIDPOINT *>{rgridExists(&u)});
}

TEST_F(GridRipup, IllegalPointsAreRecordedForTheNextSearch) {
  build(N(0, 0, 8000, 4000));
  RPATH path{};
  RPATHNODE nodes[3]{};
  const uint32_t words[3] = {0, 0x1, 0x880};
  for (int i = 0; i < 3; i++) {
    nodes[i].loc = {1, 3, 3 + i};
    nodes[i].point = rgridExists(&nodes[i].loc);
    nodes[i].illegal = words[i];
    nodes[i].next = i < 2 ? &nodes[i + 1] : nullptr;
  }
  path.first = &nodes[0];
  path.last = &nodes[2];
  path.used_illegal = 1;
  auto recorded = [&] {
    std::vector<int> cols;
    for (int col = 1; col <= 8; col++) {
      UGRL u{1, 3, col};
      if (ginfoG->illegal.size() > 1 && ginfoG->illegal[1].count(rgridExists(&u))) cols.push_back(col);
    }
    ginfoG->illegal.clear();
    return cols;
  };
  GridRipupSet set;
  set[9] = {9, 1, {nodes[2].point}};
  set[10] = {10, 1, {rgridExists(&nodes[0].loc)}};
  struct Case {
    const char *name;
    int mode, failed;
    std::vector<int> cols;
  } cases[] = {
      {"every point in mode 1", 1, 0, {3, 4, 5}},
      {"the illegal points", 0, 0, {4, 5}},
      {"where the failed net was ripped up", 0, 9, {5}},
      // Its entry names no illegal point of the path: every illegal point.
      {"the failed net elsewhere", 0, 10, {4, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    grIllegalUpdate(&path, nullptr, c.mode, &set, c.failed);
    EXPECT_EQ(recorded(), c.cols);
  }
  // A gridless piece goes into the record's plane, grown by the half width.
  ILLEGAL record{};
  GridPiece gp{};
  nodes[1].piece = &gp;
  nodes[1].rect = N(1400, 1480, 1600, 1520);
  grIllegalUpdate(&path, &record, 0, nullptr, 0);
  EXPECT_EQ(recorded(), std::vector<int>{5});
  ASSERT_NE(record.planes, nullptr);
  ASSERT_NE(record.planes[1], nullptr);
  YRECT inside = N(1391, 1501, 0, 0), outside = N(1201, 1501, 0, 0);
  EXPECT_NE(Ytile_find(record.planes[1], inside.x1, inside.y1)->data, nullptr);
  EXPECT_EQ(Ytile_find(record.planes[1], outside.x1, outside.y1)->data, nullptr);
  for (int l = 1; l <= 3; l++)
    if (record.planes[l]) Ytile_free(record.planes[l]);
  YVECTOR_FREE(record.planes, 1);
  std::string out = ztest::captured([&] {
    path.used_illegal = 0;
    grIllegalUpdate(&path, nullptr, 0, nullptr, 0);
  });
  EXPECT_NE(out.find("grIllegalUpdate"), std::string::npos) << out;
  EXPECT_NE(out.find("Illegal path doesnt contain illegal info. Please report.\n"), std::string::npos) << out;
  EXPECT_TRUE(recorded().empty());
}

}  // namespace

}  // namespace test_grid_ripup
