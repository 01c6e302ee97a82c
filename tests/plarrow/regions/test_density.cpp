// Region densities, the density lists, the switch rules and the
// switchable-segment optimisation on three rows of random nets.
#include <gtest/gtest.h>

#include <cstdio>

#include <random>
#include <string>

#include "density_fixture.h"
#include "yrandom.h"

namespace {

// The list of (region, layer) from its head: entry indices in order.
std::vector<int> list_order(int region, int layer) {
  const auto &g = routing_gridG[region][layer];
  std::vector<int> out;
  for (int e = g[0].next; e != int(g.size()) - 1; e = g[e].next) out.push_back(e);
  return out;
}

std::vector<int> densities(int region, int layer) {
  std::vector<int> out;
  for (const GRIDENTRY &e : routing_gridG[region][layer]) out.push_back(e.density);
  return out;
}

int sum_of_region_tracks() {
  int sum = 0;
  for (int i = 1; i <= num_regsG; i++) sum += calc_region_density(i);
  return sum;
}

// Moves kept by the density runs give the list the literal walk gives,
// state by state: each entry ends first (falling) or last (rising) of its
// new density run.
TEST(DensityList, RunsKeepTheOrderOfTheLiteralWalk) {
  for (unsigned seed : {1u, 7u, 2024u}) {
    auto run = [&](int literal) {
      routing_gridG.assign(2, std::vector<std::vector<GRIDENTRY>>(2));
      auto &g = routing_gridG[1][1];
      g.assign(62, GRIDENTRY{});
      for (int k = 0; k < 62; k++) g[k].coord = 10 * k;
      sort_density_lists();
      literal_density_listG = literal;
      std::mt19937 gen(seed);
      std::vector<std::vector<int>> states;
      for (int step = 0; step < 600; step++) {
        int a = gen() % 61 + 1, b = gen() % 61 + 1;
        if (a > b) std::swap(a, b);
        const bool add = gen() % 3 != 0;
        for (int k = a; k <= b; k++) g[k].mark = add ? 0 : 1;
        (add ? add_segment : subtract_segment)(1, 1, a, b + 1);
        for (GRIDENTRY &e : g) e.mark = 0;
        std::vector<int> state = list_order(1, 1);
        for (size_t k = 1; k < state.size(); k++)
          EXPECT_GE(g[state[k - 1]].density, g[state[k]].density) << "step " << step;
        for (int k = 1; k <= 60; k++) state.push_back(g[k].density);
        // The head run as the predicates count it: the literal walk or
        // the run's size.
        for (int k = a; k <= b; k++) g[k].mark = 1;
        state.push_back(outside_max_density(1, 1, g[a].coord, g[b].coord));
        for (GRIDENTRY &e : g) e.mark = 0;
        states.push_back(state);
      }
      literal_density_listG = 0;
      return states;
    };
    EXPECT_EQ(run(1), run(0)) << "seed " << seed;
  }
  routing_gridG.clear();
}

// A net counts once per position however many of its pieces cross it; a
// piece whose ends coincide counts nothing; a recount gives the same
// counts and width sums.
TEST(Density, EachNetCountsOncePerPositionAndRecountsAgree) {
  DensityFixture f;
  f.make_nets(2);
  YGPIN *a = f.pin(1, 1, 20), *b = f.pin(1, 1, 60), *c = f.pin(1, 1, 40);
  make_segment(a, 1, b, 1);
  make_segment(c, 1, b, 1);
  YGPIN *d = f.pin(2, 1, 40), *e = f.pin(2, 1, 40);
  make_segment(d, 1, e, 1);
  ztest::captured([] { initialize_gr_cost(); });
  const int L = 1;
  const auto &g = routing_gridG[1][L];
  auto at = [&](int x) { return g[find_grid_min(1, L, x)]; };
  EXPECT_EQ(at(40).density, 1);
  EXPECT_EQ(at(24).density, 1);
  EXPECT_EQ(at(60).density, 1);
  EXPECT_EQ(at(64).density, 0);
  EXPECT_EQ(at(40).width, 4);
  EXPECT_EQ(regionsG[1]->tracks[L], 1);
  EXPECT_EQ(tracksG, 1);
  const auto before = densities(1, L);
  for (int i = 0; i < 3; i++) ztest::captured([] { routing_cost(0); });
  EXPECT_EQ(densities(1, L), before);
  EXPECT_EQ(at(40).width, 4);
  EXPECT_EQ(tracksG, 1);
  // A channel counts its horizontal layers only, a row the larger of both.
  for (int r : {1, 2}) {
    auto &v = routing_gridG[r][2];
    v = {GRIDENTRY{0, 0, 0, 0, 0, 0}, GRIDENTRY{5, 0, 0, 3, 0, 0}, GRIDENTRY{9, 0, 0, 0, 0, 0}};
  }
  routing_gridG[2][1] = {GRIDENTRY{0, 0, 0, 0, 0, 0}, GRIDENTRY{5, 0, 0, 1, 0, 0}, GRIDENTRY{9, 0, 0, 0, 0, 0}};
  EXPECT_EQ(calc_region_density(1), 1);
  EXPECT_EQ(regionsG[1]->vdensity, 3);
  EXPECT_EQ(calc_region_density(2), 3);
}

// The decision rules of the track-count and the capacity switch.
TEST(SwitchRule, TrackAndCapacityDecisions) {
  struct Case {
    int rule, up, down, t0, t1, E, G;
    double k0, k1, F;
    int accept;
  } cases[] = {
      {0, 1, 0, 3, 3, 3, 2, -1, -1, 0, 0},  // raises the target only
      {0, 0, 1, 3, 3, 3, 2, -1, -1, 0, 1},  // lowers the source only
      {0, 1, 1, 5, 2, 0, 0, -1, -1, 0, 1},  // D = 3: |1| - |3| < 0
      {0, 1, 1, 1, 2, 0, 0, -1, -1, 0, 0},  // D = -1: |-3| - |-1| > 0
      {0, 1, 1, 1, 0, 0, 0, -1, -1, 5, 0},  // D = 1: |-1| - |1| = 0, the feed cost rejects
      {0, 0, 0, 4, 4, 2, 1, -1, -1, 0, 1},  // H = -1: |1| - |-1| = 0, tie, no feed rise
      {0, 0, 0, 4, 4, 2, 1, -1, -1, 1, 0},  // the same tie with a feed rise
      {0, 0, 0, 4, 4, 2, 3, -1, -1, 0, 0},  // H = 1: 3 - 1 > 0
      {0, 0, 0, 4, 2, 4, 1, -1, -1, 0, 1},  // H = -1: tie
      {0, 0, 0, 2, 4, 1, 4, -1, -1, 0, 0},  // H = 1
      {0, 0, 0, 6, 2, 5, 1, -1, -1, 0, 0},  // H = 0: |2| - |0| > 0
      {0, 0, 0, 4, 4, 3, 1, -1, -1, 9, 1},  // H = -2: |0| - |-2| < 0, no feed tie-break
      {1, 1, 0, 0, 0, 0, 0, 5, 5, 0, 0},    // capacity: raises only
      {1, 0, 0, 3, 3, 0, 0, 5, 2, 0, 0},    // target over its capacity: 1 - (-2) > 0
      {1, 0, 0, 3, 3, 0, 0, 2, 5, 0, 1},    // source over: -2 - 1 < 0
      {1, 0, 0, 3, 3, 0, 0, 3, 3, 9, 1},    // tie accepted, no feed tie-break
      {1, 0, 0, 3, 3, 0, 0, -1, -1, 0, 1},  // no capacities: tie
      {1, 1, 1, 3, 3, 0, 0, 3, 3, 0, 0},    // both: (3-3+1) - (3-3-1) = 2
      {1, 1, 1, 3, 1, 0, 0, 0, 3, 0, 1},    // both: (1-3+1) - (3-0-1) < 0
  };
  int row = 0;
  for (const Case &c : cases) {
    SWITCHCASE k{c.up, c.down, c.t0, c.t1, c.E, c.G, c.k0, c.k1, c.F};
    EXPECT_EQ(switch_decision(&k, c.rule), c.accept) << "case " << row;
    row++;
  }
}

// A ladder whose only candidate is its own rung keeps it and reports the
// loop once per run; a one-row segment cannot be put into a region it has
// no port in, and keeps its state.
TEST(SwitchMoves, LadderLoopAndUnreachableRegion) {
  DensityFixture f;
  f.make_nets(1);
  YGPIN *a = f.pin(1, 1, 20), *b = f.pin(1, 1, 60);
  SEGMENT *s = make_segment(a, 1, b, 1);
  ztest::captured([] { initialize_gr_cost(); });
  ASSERT_TRUE(seg_is_one_row(s));
  ASSERT_TRUE(s->route_bits & ROUTE_ALT_PORTS);
  const uint32_t state = seg_state(s);
  std::string out = ztest::captured([&] { EXPECT_EQ(region_switch_move(s, 5), state); });
  EXPECT_NE(out.find("Could not find desired region\n"), std::string::npos) << out;
  EXPECT_NE(out.find("region_switch_move"), std::string::npos) << out;
  EXPECT_EQ(region_switch_move(s, 3) & (ROUTE_ALT_IN_USE << 24), ROUTE_ALT_IN_USE << 24);
  s->flags |= SEG_LADDER;
  set_seg_rung(s, 1);
  std::string loops = ztest::captured([&] {
    EXPECT_EQ(new_segment_state(s, 0), seg_state(s));
    EXPECT_EQ(new_segment_state(s, 0), seg_state(s));
  });
  const std::string message = "We detected and avoided an infinite loop.  Please report.\n";
  EXPECT_NE(loops.find(message), std::string::npos) << loops;
  EXPECT_EQ(loops.find(message), loops.rfind(message)) << loops;
  s->flags &= ~SEG_LADDER;
  s->alt_ports = s->route_bits = 0;
}

// An accepted switch moves the track total by what the two regions' counts
// move, and a region counts its busiest layer: the switch below lowers its
// layer's maximum in channel 1 and raises it in channel 3, which changes
// nothing where a second layer along the channels holds a larger count.
TEST(SwitchMoves, TheTrackTotalFollowsTheRegionsCounts) {
  for (int held : {0, 1, 3}) {
    SCOPED_TRACE(held);
    DensityFixture f;
    f.make_nets(2);
    SEGMENT *s = make_segment(f.pin(1, 1, 20), 1, f.pin(1, 1, 60), 1);
    make_segment(f.pin(2, 1, 30), 1, f.pin(2, 1, 50), 1);
    ztest::captured([] { initialize_gr_cost(); });
    techG->direction[2] = 1;
    if (held) {
      auto &g = routing_gridG[held][2];
      g.insert(g.begin() + 1, GRIDENTRY{g.front().coord + 1, 0, 0, 5, 0, 0});
    }
    tracksG = calc_density(0);
    sort_density_lists();
    ASSERT_EQ(regionsG[1]->tracks[1], 2);
    int lo, hi, layer;
    ASSERT_EQ(find_segment_region(s, &lo, &hi, &layer, 1), 1);
    process_net_crossings(1, CROSS_BLOCK);
    EXPECT_EQ(urcost(s, 1, lo, hi, 0), 1);
    process_net_crossings(1, CROSS_CLEAR);
    EXPECT_EQ(find_segment_region(s, &lo, &hi, &layer, 1), 3);
    EXPECT_EQ(regionsG[1]->tracks[1], 1);
    EXPECT_EQ(regionsG[3]->tracks[1], 1);
    const int incremental = tracksG;
    EXPECT_EQ(incremental, calc_density(0));
    EXPECT_EQ(incremental, held ? 6 : 2);
  }
}

// Between abutting rows the channel is a sliver that meets neither row's
// box: a one-row segment from the channel below to the channel above still
// finds the side its first port faces, takes the second end's port on that
// side, and keeps the pair on the other side as its alternative.  So does
// one from a pin whose ports lie beyond the slivers, in the rows' regions
// below and above (an over-the-cell feed pin's): its ports then lie in
// other regions than the second end's, and the segment is complex.
TEST(SegmentKinds, AOneRowSegmentBetweenAbuttingRowsFindsItsPinSide) {
  DensityFixture f(true);
  std::vector<double> widths{0, 5, 5};  // the slivers (4 high) are flat, the rows' regions not
  techG->width = widths.data();
  f.make_nets(2);
  for (bool beyond : {false, true}) {
    SCOPED_TRACE(beyond);
    YGPIN *a = f.pin(beyond ? 2 : 1, 2, 20);
    if (beyond) {
      pgpin(a)->ports[1].region = 2, pgpin(a)->ports[1].y = 15;
      pgpin(a)->ports[2].region = 6, pgpin(a)->ports[2].y = 35;
    }
    SEGMENT *s = make_segment(a, 1, f.pin(beyond ? 2 : 1, 2, 60), 2);
    std::string out = ztest::captured([&] { initialize_switch(s); });
    EXPECT_EQ(out.find("Can't find pin side."), std::string::npos) << out;
    ASSERT_TRUE(seg_is_one_row(s));
    int p1, p2;
    segment_ports(s, &p1, &p2);
    EXPECT_EQ(p1, 1);
    EXPECT_EQ(p2, 1);
    EXPECT_TRUE(s->route_bits & ROUTE_ALT_PORTS);
    EXPECT_EQ(s->alt_ports, 2 | 2 << 4);
    EXPECT_EQ(bool(s->flags & SEG_COMPLEX), beyond);
    s->alt_ports = s->route_bits = 0;
  }
  techG->width = nullptr;
}

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The optimisation's incremental counts equal a full recount for every
// seed, strategy and mode, with the capacity loop as well; attempts are 25
// per active net, a tenth of that (rounded) in quick mode.  The trees of
// nets of more than three pins are rebuilt around their dense regions
// (kept or put back, the counts stay exact) and still join their pins.
TEST(SwitchableSegmentOpt, TracksAreVerifiedForEverySeed) {
  long rebuilds = 0, kept = 0;
  struct Case {
    unsigned seed;
    int nets, pins, strategy, quick, capacity;
  } cases[] = {
      {1, 50, 3, 0, 0, 0}, {2, 50, 4, 1, 0, 0}, {3, 50, 2, 0, 0, 1}, {4, 50, 5, 1, 0, 1},
      {5, 80, 2, 0, 1, 0}, {6, 80, 3, 1, 1, 0}, {7, 120, 4, 1, 0, 0},
  };
  for (const Case &c : cases) {
    DensityFixture f;
    Yset_random_seed(c.seed);
    f.random_nets(c.seed, c.nets, c.pins, true);
    strategyG = c.strategy;
    rmodeG = c.quick ? 0x100 : 0;
    std::string out = ztest::captured([] { initialize_gr_cost(); });
    EXPECT_EQ(out.find("Unable to restore state"), std::string::npos) << out;
    if (c.capacity) regionsG[3]->capacity[1] = 2.0;
    const int first = tracksG;
    out = ztest::captured([] { switchable_segment_opt(); });
    const std::string label = "seed " + std::to_string(c.seed);
    EXPECT_EQ(count_of(out, "Number of tracks verified.\n"), 1) << label << out;
    EXPECT_EQ(out.find("Problem counting tracks"), std::string::npos) << label;
    EXPECT_NE(out.find(" area minimimization:\n"), std::string::npos) << label;
    const int attempts = c.quick ? int(0.1 * 25 * c.nets + 0.5) : 25 * c.nets;
    EXPECT_NE(out.find("active_nets:" + std::to_string(c.nets) + "\n"), std::string::npos) << label << out;
    EXPECT_NE(out.find(" total attempts = " + std::to_string(attempts) + "\n"), std::string::npos) << label << out;
    EXPECT_EQ(out.find(" capacity constraint minimimization:\n") != std::string::npos, bool(c.capacity)) << label;
    EXPECT_LE(tracksG, first) << label;
    const int now = tracksG;
    ztest::captured([] { routing_cost(1); });
    EXPECT_EQ(tracksG, now) << label;
    EXPECT_EQ(sum_of_region_tracks(), tracksG) << label;
    void *where = nullptr;
    for (int net = 1; net <= numnetsG; net++) EXPECT_EQ(check_net_connectivity(net, &where, 0), 0) << label << net;
    long a = 0, b = 0;
    if (const size_t at = out.find("steiner flips :");
        at != std::string::npos && std::sscanf(out.c_str() + at, "steiner flips : %ld / %ld", &a, &b) == 2)
      kept += a, rebuilds += b;
    rmodeG = 0;
  }
  std::printf("tree rebuilds kept: %ld of %ld\n", kept, rebuilds);
  EXPECT_GT(rebuilds, 100);
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, rebuilds);
}

}  // namespace
