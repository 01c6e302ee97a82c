// The via distance tables of the three-metal technology on several grid
// pitches, and the result words of gridded steps.
#include <gtest/gtest.h>

#include <sstream>

#include "grid_fixture.h"

namespace test_vias_legality {

using namespace grid_fixture;

namespace {

using ViaTables = GridTest;
using Legality = GridTest;

std::string key(int a, int b, const char *kind) {
  return std::to_string(a) + "|" + std::to_string(b) + "|" + kind;
}

TEST_F(ViaTables, StepsAndTheComplexCheck) {
  int v12 = via_named("via12")->index, bar = via_named("via12_bar")->index;
  const double fine = 500.0 / 2.1;  // via12 beside via12 on M1 needs 500: 2.1 steps
  struct Case {
    double step;  // nm, every layer and axis
    int pair_l_x;  // via12 beside via12 on M1 in x
    int wire_m1_x;  // a wire on M1 beside via12
    int wire_m1_max;  // beside any via: via12_bar's wide pad
    bool complex;
  } cases[] = {
      {5000, 0, 0, 0, false},  // pads and spacings fit within one step: no entries
      {fine, 3, 2, 3, true},   // 2.1 steps give 3; the cuts need 450 > one step
  };
  for (const Case &c : cases) {
    LayerGrid g[3] = {{c.step, 0, c.step, 0}, {c.step, 0, c.step, 0}, {c.step, 0, c.step, 0}};
    std::string out = build(N(0, 0, 8000, 4000), g);
    EXPECT_EQ(grid_table(ginfoG->via_pair_steps, key(v12, v12, "L|x")), c.pair_l_x) << c.step;
    EXPECT_EQ(grid_table(ginfoG->wire_via_steps, key(1, v12, "x")), c.wire_m1_x) << c.step;
    EXPECT_EQ(grid_table(ginfoG->wire_via_max, "1|x"), c.wire_m1_max) << c.step;
    EXPECT_EQ(ginfoG->via_pair_steps.empty(), c.pair_l_x == 0);
    EXPECT_EQ(ginfoG->complex_needed, c.complex ? 1 : 0);
    EXPECT_EQ((via_named("via12")->flags & RVIA_PARANOID) != 0, c.complex);
    // The line that says no complex check is needed only when none is.
    EXPECT_EQ(count_of(out, "No need to invoke the complex design rule checker.  Good!\n\n"), c.complex ? 0 : 1)
        << out;
    EXPECT_EQ(count_of(out, "Complex via checks are active"), c.complex ? 1 : 0) << out;
    if (c.complex) {
      EXPECT_NEAR(grid_table(ginfoG->complex_pairs, key(v12, bar, "x")), nm(450), 1.0);
    }
  }
}

TEST_F(ViaTables, ViaNotForTheRouterTakesNoPart) {
  RouterVia *bar = via_named("via12_bar");
  bar->flags |= RVIA_PATTERN;
  const double step = 500.0 / 2.1;
  LayerGrid g[3] = {{step, 0, step, 0}, {step, 0, step, 0}, {step, 0, step, 0}};
  build(N(0, 0, 8000, 4000), g);
  bar->flags &= ~RVIA_PATTERN;
  // The fields of each table's keys that name vias.
  struct Table {
    const std::unordered_map<std::string, int> *entries;
    std::vector<int> via_fields;
  } tables[] = {{&ginfoG->via_pair_steps, {0, 1}},
                {&ginfoG->via_step_max, {0}},
                {&ginfoG->wire_via_steps, {1}},
                {&ginfoG->complex_pairs, {0, 1}}};
  int mentions = 0;
  for (const Table &table : tables)
    for (const auto &entry : *table.entries) {
      std::vector<std::string> fields;
      std::stringstream in(entry.first);
      for (std::string f; std::getline(in, f, '|');) fields.push_back(f);
      for (int i : table.via_fields)
        if (fields.at(i) == std::to_string(bar->index)) mentions++;
    }
  EXPECT_EQ(mentions, 0);
  EXPECT_FALSE(ginfoG->via_pair_steps.empty());
}

// A pin of the net on the point (1, 2, 3), with its mark.
void pin(int net) {
  YRECT r = N(1450, 950, 1550, 1050);
  tile_create(PLANE_REAL, 1, &r, net, TD_PIN);
  at(1, 2, 3)->flags |= GRID_PIN_AREA;
}

TEST_F(Legality, ResultWordsOfGriddedSteps) {
  build(N(0, 0, 8000, 4000));
  RouterTech *t = router_tech();
  ASTARNODE parent{{1, 2, 1}, nullptr}, node{{1, 2, 2}, &parent};
  unsigned banned[1] = {1u << 2};
  struct Case {
    const char *name;
    UGRL target;
    int ripup;
    void (*prepare)();
    unsigned expected;
  } cases[] = {
      {"free step", {1, 2, 3}, 0, [] {}, GRID_LEGAL},
      {"back to the parent", {1, 2, 1}, 0, [] {}, 0x8000000},
      {"pins-only layer", {1, 2, 3}, 0, [] { router_tech()->direction[1] |= 0x20; }, 0x2000000},
      {"obstacle", {1, 2, 3}, 0, [] { obstacle(1, 2, 3); }, 0x2000000},
      {"another net's pin on the point", {1, 2, 3}, 0, [] { pin(5); }, 0x1000000},
      {"the net's own pin on the point", {1, 2, 3}, 0, [] { pin(1); }, GRID_LEGAL},
      {"an obstacle's mark without a shape near", {1, 2, 3}, 0, [] { at(1, 2, 3)->flags |= GRID_OBSTACLE; }, GRID_LEGAL},
      {"another net's wire", {1, 2, 3}, 0,
       [] { rgridPointSetBits(at(1, 2, 3), GRID_EAST | GRID_WEST, 5, nullptr); }, GRID_EAST | GRID_WEST},
      {"another net's wire, rip-up", {1, 2, 3}, 1,
       [] { rgridPointSetBits(at(1, 2, 3), GRID_EAST | GRID_WEST, 5, nullptr); },
       GRID_LEGAL | GRID_EAST | GRID_WEST},
      {"banned net, rip-up", {1, 2, 3}, 1, [] { rgridPointSetBits(at(1, 2, 3), GRID_EAST, 2, nullptr); },
       0x10000000},
      {"own net's wire", {1, 2, 3}, 0, [] { rgridPointSetBits(at(1, 2, 3), GRID_EAST, 1, nullptr); }, GRID_LEGAL},
      {"via onto a pin cut", {2, 2, 2}, 0, [] { at(2, 2, 2)->flags |= GRID_PIN_CUT; }, 0x2000000},
      {"illegal point", {1, 2, 3}, 0,
       [] {
         ginfoG->illegal.resize(4);
         ginfoG->illegal[1].insert(at(1, 2, 3));
       },
       0x20000000},
  };
  for (const Case &c : cases) {
    clear_planes();
    build(N(0, 0, 8000, 4000));
    int saved = t->direction[1];
    c.prepare();
    ASTAR state{1, c.ripup, 0, banned, &node};
    unsigned result = rgridPointLegal(&state, &node.loc, &c.target);
    t->direction[1] = saved;
    EXPECT_EQ(result, c.expected) << c.name << ": 0x" << std::hex << result;
  }
}

TEST_F(Legality, WireBesideAnotherNetsVia) {
  build(N(0, 0, 8000, 4000));  // M3's wires keep two steps from via23
  int via23 = via_named("via23")->index;
  ASSERT_EQ(grid_table(ginfoG->wire_via_steps, key(3, via23, "x")), 2);
  UGRL with_via{3, 2, 4}, below = with_via;
  rgridLayerDown(&below);
  ASSERT_NE(rgridExists(&below), nullptr);
  rgridPointSetBits(rgridExists(&below), GRID_UP, 9, via_named("via23"));
  rgridPointSetBits(at(3, 2, 4), GRID_DOWN, 9, nullptr);
  ASTARNODE node{{3, 2, 2}, nullptr};
  UGRL target{3, 2, 3}, far{3, 3, 1};
  for (int ripup : {0, 1}) {
    ASTAR state{2, ripup, 0, nullptr, &node};
    EXPECT_EQ(rgridPointLegal(&state, &node.loc, &target), ripup ? GRID_LEGAL | 0x2000 : 0x2000u);
    EXPECT_EQ(rgridPointLegal(&state, &node.loc, &far), GRID_LEGAL);
    state.net = 9;  // its own via
    EXPECT_EQ(rgridPointLegal(&state, &node.loc, &target), GRID_LEGAL);
  }
}

}  // namespace

}  // namespace test_vias_legality
