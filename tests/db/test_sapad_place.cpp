// Pad placement end to end on small rings: sides, ordering, spacing by
// each method, alignment against the ring line and the refusals.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "sapad_testkit.h"
#include "testsupport.h"

namespace {

using padtest::Ring;

struct Where {
  double x, y;
  int orient;
};

Where at(const YPAD *p) { return {p->inst->x, p->inst->y, p->inst->orient}; }

// Twelve pads, three per side, each drawn along its side by a cell.
TEST_F(Ring, UniformSpacingOfTwelvePads) {
  const double along[3] = {200, 500, 800};
  const char *sides = "LTRB";
  std::map<std::string, Where> expected;
  // Ring 1400 long per side, pads 40 wide with spacing 10: the slack of
  // 1400 - 140 spreads as gaps of 315, centres 135, 500 and 865.
  const double centre[3] = {135, 500, 865};
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < 3; ++k) {
      const std::string name = std::string("p") + sides[s] + std::to_string(k);
      YPAD *p = pad(name, std::string(1, sides[s]).c_str());
      // Cells near the side, in reverse order to the pads' creation.
      const double a = along[2 - k];
      switch (sides[s]) {
        case 'L': connect(p, 50, a), expected[name] = {-240, centre[2 - k], 7}; break;
        case 'T': connect(p, a, 950), expected[name] = {centre[2 - k], 1240, 3}; break;
        case 'R': connect(p, 950, a), expected[name] = {1240, centre[2 - k], 6}; break;
        case 'B': connect(p, a, 50), expected[name] = {centre[2 - k], -240, 0}; break;
      }
    }
  ASSERT_EQ(place(), 0);
  EXPECT_EQ(heard(), "");
  for (const YPAD *p : pads_) {
    SCOPED_TRACE(p->inst->name);
    const Where w = at(p), e = expected[p->inst->name];
    EXPECT_DOUBLE_EQ(w.x, e.x);
    EXPECT_DOUBLE_EQ(w.y, e.y);
    EXPECT_EQ(w.orient, e.orient);
  }
  // The die holds the core, the ring and every pad.
  EXPECT_EQ(std::vector<double>(SAdieG, SAdieG + 4), (std::vector<double>{-280, 1280, -280, 1280}));
}

// The cross coordinate against the ring line for each alignment.
TEST_F(Ring, AlignmentAgainstTheRingLine) {
  padtest::model("TALL5", 40, 5);
  struct Case {
    int align, side;
    bool placed, retain;
    double x, y;  // expected instance position
  };
  // Ring line: left x -200, top y 1200, right x 1200, bottom y -200;
  // position along the side 300.  Height 5: inner edge on the line puts the
  // centre 5 - 5/2 = 3 outside it.
  const Case cases[] = {
      {0, 1, false, false, -203, 300}, {0, 2, false, false, 300, 1203}, {0, 3, false, false, 1203, 300},
      {0, 4, false, false, 300, -203}, {1, 1, false, false, -200, 300}, {1, 2, false, false, 300, 1200},
      {2, 1, false, false, -198, 300},  // outer edge on the line: 2.5 inward, floored
      {2, 2, false, false, 300, 1197},
      // A placed pad keeps its position; retaining sides takes the outermost.
      {0, 1, true, false, -150, 280},  {0, 1, true, true, -203, 280},  {0, 3, true, true, 1250, 280},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.align * 100 + c.side * 10 + c.placed + 2 * c.retain);
    YPAD *p = pad("al" + std::to_string(pads_.size()), nullptr, "TALL5");
    p->side = c.side;
    p->pos = 300;
    if (c.placed) {
      p->flags |= SAPAD_PLACED;
      p->x = c.side == 1 ? -150 : 1250;
      p->y = 280;
    }
    SApadalignG = c.align;
    SApad_modeG = c.retain ? SApad_modeG | SAPAD_RETAIN_SIDES : SApad_modeG & ~SAPAD_RETAIN_SIDES;
    const bool h = c.side == 2 || c.side == 4;
    SApad_dim_pad(p, h ? 300 : (c.side == 1 ? -200 : 1200), h ? (c.side == 2 ? 1200 : -200) : 300);
    EXPECT_DOUBLE_EQ(p->inst->x, c.x);
    EXPECT_DOUBLE_EQ(p->inst->y, c.y);
  }
  // On a pad grid an unplaced pad moves outward onto it.
  SApadalignG = 0;
  SApad_modeG &= ~SAPAD_RETAIN_SIDES;
  SApad_grid_init(10, 0, 10, 0);
  YPAD *p = pad("ongrid", nullptr, "TALL5");
  for (auto [side, x, y] : {std::tuple{1, -210.0, 300.0}, {2, 300, 1210}, {3, 1210, 300}, {4, 300, -210}}) {
    p->side = side;
    const bool h = side == 2 || side == 4;
    SApad_dim_pad(p, h ? 300 : (side == 1 ? -200 : 1200), h ? (side == 2 ? 1200 : -200) : 300);
    EXPECT_DOUBLE_EQ(p->inst->x, x) << side;
    EXPECT_DOUBLE_EQ(p->inst->y, y) << side;
  }
}

// Thirty pads drawn to the left side of a ring without corner pads, where
// 20 fit along the core: the last pads go to the top and the first to the
// bottom, in turn, each past the corner; pushed from the side's low end
// they line up in the order the corner counter gave them.
TEST_F(Ring, OverflowingSideMovesPadsRoundTheCorners) {
  SApad_method("variable");
  SApad_modeG |= SAPAD_NO_CORNERS;
  for (int k = 0; k < 30; ++k) connect(pad("v" + std::to_string(100 + k)), 5, 40 + 30 * k);
  ASSERT_EQ(place(), 0);
  auto on = [&](int side) {
    std::vector<std::pair<double, std::string>> v;
    for (const YPAD *p : pads_)
      if (p->side == side) v.emplace_back(SApad_horizontal(side) ? p->inst->x : p->inst->y, p->inst->name);
    std::sort(v.begin(), v.end());
    return v;
  };
  using Line = std::vector<std::pair<double, std::string>>;
  EXPECT_EQ(on(SAPAD_TOP), (Line{{20, "v125"}, {70, "v126"}, {120, "v127"}, {170, "v128"}, {220, "v129"}}));
  EXPECT_EQ(on(SAPAD_BOTTOM), (Line{{20, "v104"}, {70, "v103"}, {120, "v102"}, {170, "v101"}, {220, "v100"}}));
  // The left side's pads keep their order, 50 apart, pushed back from the
  // core's top.
  const Line left = on(SAPAD_LEFT);
  ASSERT_EQ(left.size(), 20u);
  for (size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(left[i].second, "v" + std::to_string(105 + i));
    EXPECT_DOUBLE_EQ(left[i].first, 30 + 50.0 * i);
  }
}

// Variable spacing on a grid with optimal slots: the dynamic programme
// (pads flagged for it) keeps the order and finds the least total distance,
// checked against every ordered choice of slots.
TEST_F(Ring, VariableSpacingThroughTheDynamicProgramme) {
  SApad_method("variable");
  SApad_modeG |= SAPAD_OPTIMAL_SLOTS;
  SApad_grid_init(10, 0, 10, 0);
  const double cells[] = {100, 103, 600, 610};
  for (double x : cells) {
    YPAD *p = pad("d" + std::to_string(static_cast<int>(x)), "B");
    p->flags |= SAPAD_DP;
    connect(p, x, 0);
  }
  std::string out = ztest::captured([&] { ASSERT_EQ(place(), 0); });
  EXPECT_NE(out.find("Solving block 0:d100\n"), std::string::npos) << out;
  // Slots: centres from -180 every 50 (pad 40 plus spacing 10) up to 1170.
  std::vector<double> slots;
  for (double s = -180; s + 20 <= 1200; s += 50) slots.push_back(s);
  auto cost = [](double slot, double cell) { return std::fabs(slot - cell) + std::fabs(-200 - 0.0); };
  double best = 1e18;
  std::vector<double> best_at;
  std::function<void(size_t, size_t, double, std::vector<double> &)> walk = [&](size_t i, size_t from, double sum,
                                                                                 std::vector<double> &chosen) {
    if (i == 4) {
      if (sum < best) best = sum, best_at = chosen;
      return;
    }
    for (size_t k = from; k < slots.size(); ++k) {
      chosen.push_back(slots[k]);
      walk(i + 1, k + 1, sum + cost(slots[k], cells[i]), chosen);
      chosen.pop_back();
    }
  };
  std::vector<double> chosen;
  walk(0, 0, 0, chosen);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(pads_[i]->inst->x, best_at[i]) << i;
}

// Degenerate areas and impossible constraints give their messages and
// leave the pads where they were.
TEST_F(Ring, RefusalsLeaveThePads) {
  YPAD *a = placed("fixa", SAPAD_BOTTOM, 500, -240);
  YPAD *b = placed("fixb", SAPAD_BOTTOM, 520, -240);  // overlaps fixa
  YPAD *loose = pad("loose", "");                     // may go to no side
  loose->inst->x = 77, loose->inst->y = 88;
  SApad_method("abut");
  ASSERT_EQ(place(), 0);
  const std::string said = heard();
  EXPECT_NE(said.find("Exact constraints cannot be satisfied for pad:fixa\n"), std::string::npos) << said;
  EXPECT_NE(said.find("pad w/o side not rotated\n"), std::string::npos) << said;
  EXPECT_DOUBLE_EQ(a->inst->x, 500);
  EXPECT_DOUBLE_EQ(b->inst->x, 520);
  EXPECT_DOUBLE_EQ(a->inst->y, -240);
  EXPECT_DOUBLE_EQ(loose->inst->x, 77);
  EXPECT_DOUBLE_EQ(loose->inst->y, 88);

  // A core without extent: nothing is placed.
  YPAD *c = pad("still", "L");
  c->inst->x = 11, c->inst->y = 12;
  SApad_core(300, 300, 300, 900, SAPAD_CORE);
  heard();
  EXPECT_EQ(place(), 1);
  EXPECT_NE(heard().find("Invalid core specified:(300.00,300.00) (300.00,900.00)\n"), std::string::npos);
  EXPECT_DOUBLE_EQ(c->inst->x, 11);
  EXPECT_DOUBLE_EQ(c->inst->y, 12);
  EXPECT_DOUBLE_EQ(a->inst->x, 500);
}

}  // namespace
