// A net's own restrictions installed into the technology record around a
// search and taken out again, and the route timer with its time option, on
// the generated maze design.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "maze.h"
#include "maze_fixture.h"
#include "pins.h"
#include "yhash.h"
#include "ymalloc.h"

namespace test_restrict {

using ::testing::HasSubstr;

namespace {

const void *key(int net) { return reinterpret_cast<const void *>(static_cast<intptr_t>(net)); }

// Everything of the technology record and the attractor list that a
// restriction may touch.
struct TechState {
  std::vector<int> disabled, via_flags, direction;
  const void *path, *x, *y, *jumper, *direction_table, *saved;
  int counts[4];
  const void *attractors;
  static TechState now() {
    RouterTech *t = router_tech();
    TechState s;
    for (int l = 1; l <= t->nrouting; l++) s.disabled.push_back(t->layer_disabled[l]);
    for (int v = 1; v <= t->nvias; v++) s.via_flags.push_back(t->vias[v]->flags);
    for (int l = 1; l <= t->nlayers; l++) s.direction.push_back(t->direction[l]);
    s.path = t->path_limit, s.x = t->x_limit, s.y = t->y_limit, s.jumper = t->jumper_limit;
    s.direction_table = t->direction, s.saved = t->saved_direction;
    s.counts[0] = t->path_limit_count, s.counts[1] = t->x_limit_count, s.counts[2] = t->y_limit_count;
    s.counts[3] = t->jumper_limit_count;
    s.attractors = net_attractorsG;
    return s;
  }
  bool operator==(const TechState &o) const {
    return disabled == o.disabled && via_flags == o.via_flags && direction == o.direction && path == o.path &&
           x == o.x && y == o.y && jumper == o.jumper && direction_table == o.direction_table && saved == o.saved &&
           std::equal(counts, counts + 4, o.counts) && attractors == o.attractors;
  }
};

class Restrict : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    maze_fixture::load();
    route_neighbours_program();
    convert_to_contours(nullptr);
  }
  void SetUp() override {
    ripup_all();
    net_remove_layer_restrictions();  // the design's disabled layers
  }
  void TearDown() override {
    clear_tables();
    umodeG &= ~(UMODE_ROUTE_TIMER | UMODE_TIMER_EXPIRED);
    route_timer_uninstall();
  }
  static void clear_tables() {
    for (YHASH **table : {&restrict_htableG, &pathlimit_htableG, &xlimit_htableG, &ylimit_htableG, &jumper_htableG,
                          &via_htableG, &direction_htableG, &attractor_htableG})
      if (*table) {
        Yhash_free(*table, nullptr, 0);
        *table = nullptr;
      }
  }
  static void ripup_all() { maze_fixture::ripup_all(); }
  static int route(int net, std::string *said = nullptr) { return maze_fixture::route(net, said); }
  static void file(YHASH *&table, int net, void *entry) {
    if (!table) table = Yhash_init_integer(8);
    Yhash_insert(table, key(net), entry);
  }
  // 1-based vectors kept for the test's length.
  std::vector<std::vector<int>> ints_;
  std::vector<std::vector<double>> doubles_;
  int *ints(std::vector<int> v) { return ints_.emplace_back(std::move(v)).data() - 1; }
  double *doubles(std::vector<double> v) { return doubles_.emplace_back(std::move(v)).data() - 1; }
};

// Each restriction alone and all of them, installed for a search and
// removed: the technology record is as it was, the attractor list empty;
// a net without entries changes nothing.
TEST_F(Restrict, InstallAndRemoveLeaveEveryTableAsBefore) {
  RouterTech *t = router_tech();
  const int r = t->nrouting, net = maze_fixture::net_named("n0");
  ASSERT_GE(r, 2);
  ASSERT_GE(t->nvias, 1);
  std::vector<double> limits(r, -1.0);
  limits[0] = 5000;
  MazeAttractor a1{{0, 0, 10, 10}, nullptr, nullptr}, a2{{20, 20, 30, 30}, nullptr, nullptr};
  // Bits: layers, path, x, y, jumper, vias, attractors, direction.
  const auto fill = [&](int tables) {
    clear_tables();
    if (tables & 0x01) file(restrict_htableG, net, ints({1, 0}));
    if (tables & 0x02) file(pathlimit_htableG, net, doubles(limits));
    if (tables & 0x04) file(xlimit_htableG, net, doubles(limits));
    if (tables & 0x08) file(ylimit_htableG, net, doubles(limits));
    if (tables & 0x10) file(jumper_htableG, net, ints({2, -1}));
    if (tables & 0x20) file(via_htableG, net, ints(std::vector<int>(t->nvias, 3)));  // every via excluded
    if (tables & 0x40) {
      file(attractor_htableG, net, &a1);
      attractor_htableG->flags &= ~YHASH_UNIQUE;
      file(attractor_htableG, net, &a2);
    }
    if (tables & 0x80) file(direction_htableG, net, ints(std::vector<int>(t->nlayers, 3)));
  };
  const TechState before = TechState::now();
  for (int tables : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xff}) {
    fill(tables);
    net_install_restrictions(net);
    EXPECT_FALSE(TechState::now() == before) << tables;
    net_remove_restrictions(net);
    EXPECT_TRUE(TechState::now() == before) << tables;
  }
  net_install_restrictions(net);
  EXPECT_EQ(t->layer_disabled[1], 1);
  EXPECT_EQ(t->path_limit_count, 1);
  EXPECT_EQ(t->x_limit_count, 1);
  EXPECT_EQ(t->y_limit_count, 1);
  EXPECT_EQ(t->jumper_limit_count, 1);
  for (int v = 1; v <= t->nvias; v++) EXPECT_EQ(t->vias[v]->flags & RVIA_NOT_DEFAULT, 0x30);
  EXPECT_EQ(t->direction[1], 3);
  int attractors = 0;
  for (MazeAttractor *a = net_attractorsG; a; a = a->next) attractors++;
  EXPECT_EQ(attractors, 2);
  net_remove_restrictions(net);

  const int other = maze_fixture::net_named("n1");
  net_install_restrictions(other);
  EXPECT_TRUE(TechState::now() == before);
  net_remove_restrictions(other);
  EXPECT_TRUE(TechState::now() == before);
}

// The edges: a layer's disabled flag comes back from the design's
// directions (not from a net's direction still in force); a limit table of
// negative values only counts no layer; a second direction install keeps
// the design's table as the saved one.
TEST_F(Restrict, RemoveRederivesDisabledLayersAndDirectionKeepsTheFirstSaved) {
  RouterTech *t = router_tech();
  int *design = t->direction;
  std::vector<int> saved_design(design + 1, design + 1 + t->nlayers);
  design[2] = 0;  // layer 2 without a direction in the design
  net_install_layer_restrictions(ints({0, 0}));
  EXPECT_EQ(t->layer_disabled[2], 0);
  std::vector<int> both(t->nlayers, 3);
  net_install_direction(ints(both));
  net_remove_layer_restrictions();
  EXPECT_EQ(t->layer_disabled[1], 0);
  EXPECT_EQ(t->layer_disabled[2], 1) << "layer 2 has no direction in the design";
  net_install_direction(ints(both));
  EXPECT_EQ(t->saved_direction, design);
  net_remove_direction();
  EXPECT_EQ(t->direction, design);
  EXPECT_EQ(t->saved_direction, nullptr);
  std::copy(saved_design.begin(), saved_design.end(), design + 1);
  net_remove_layer_restrictions();
  EXPECT_EQ(t->layer_disabled[2], 0);

  net_install_pathlimit_restrictions(doubles(std::vector<double>(t->nrouting, -1.0)));
  EXPECT_EQ(t->path_limit_count, 0);
  EXPECT_FALSE(mz_limits_in_force());
  net_remove_pathlimit_restrictions();
  EXPECT_EQ(t->path_limit, t->design_path_limit);
}

// A net restricted to its pins' layer routes without a tile on the other.
TEST_F(Restrict, NetRestrictedToOneLayerNeverUsesTheOther) {
  RouterTech *t = router_tech();
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  auto tiles_on = [&](int net, int layer) {
    int count = 0;
    for (YTILE *a = Ytile_enumerate(rtilesG[layer], &all, nullptr); a; a = Ytile_enumerate(rtilesG[layer], &all, a))
      if (auto *d = static_cast<TILEDATA *>(a->data); d && d->net == net && (d->flags & (TD_METAL | TD_VIA))) count++;
    return count;
  };
  const int net = maze_fixture::net_named("n0");
  ASSERT_EQ(route(net), 1);
  ASSERT_GT(tiles_on(net, 2), 0) << "unrestricted, the net uses layer 2";
  ripup_all();
  file(restrict_htableG, net, ints({0, 1}));
  std::string said;
  ASSERT_EQ(route(net, &said), 1) << said;
  EXPECT_EQ(tiles_on(net, 2), 0);
  EXPECT_GT(tiles_on(net, 1), 0);
  EXPECT_EQ(net_unconnected_pinsG(net, 0), 0);
  EXPECT_EQ(t->layer_disabled[2], 0) << "removed after the search";
}

// The time option: counts with their units, "inf" for no timer; counts
// below 1 and bad text refused, the setting unchanged.
TEST_F(Restrict, TimeOptionParsesCountsAndSuffixes) {
  struct Case {
    const char *value;
    int result, ms;
    bool on;
  };
  const Case cases[] = {{"250", 0, 250, true},      {"3s", 0, 3000, true},       {"2m", 0, 120000, true},
                        {"1h", 0, 3600000, true},   {"1d", 0, 86400000, true},   {"inf", 0, 86400000, false},
                        {"25d", 1, 86400000, false}, {"1d", 0, 86400000, true},    {"infinite", 0, 86400000, false},
                        {"0", 1, 86400000, false},  {"-4s", 1, 86400000, false}, {"5x", 1, 86400000, false},
                        {"", 1, 86400000, false},   {"30d", 1, 86400000, false}, {"7", 0, 7, true}};
  for (const Case &c : cases) {
    int result = -1;
    std::string said = ztest::captured([&] { result = route_timer_set(c.value); });
    EXPECT_EQ(result, c.result) << c.value;
    EXPECT_EQ(route_timerG, c.ms) << c.value;
    EXPECT_EQ((umodeG & UMODE_ROUTE_TIMER) != 0, c.on) << c.value;
    EXPECT_EQ(said.empty(), c.result == 0) << c.value << ": " << said;
  }
  std::string said = ztest::captured([] { route_timer_set("0"); });
  EXPECT_THAT(said, HasSubstr("Route timer must be positive:0\n"));
}

// The deadline runs on the clock: one message and the expired bit, which
// stays until the uninstall; with the timer off nothing happens.
TEST_F(Restrict, TimerExpiresOnceAndOnlyWhenOn) {
  auto later = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
  std::string said;
  umodeG &= ~UMODE_ROUTE_TIMER;
  route_timerG = 1;
  route_timer_install();
  later();
  said = ztest::captured([] { route_timer_update(); });
  EXPECT_EQ(said, "");
  EXPECT_FALSE(umodeG & UMODE_TIMER_EXPIRED);

  ASSERT_EQ(route_timer_set("1"), 0);
  route_timer_install();
  later();
  said = ztest::captured([] {
    route_timer_update();
    route_timer_update();
  });
  EXPECT_EQ(said, "The route timer has expired after 1 milliseconds.\n");
  EXPECT_TRUE(umodeG & UMODE_TIMER_EXPIRED);
  route_timer_uninstall();
  EXPECT_FALSE(umodeG & UMODE_TIMER_EXPIRED);

  // A long deadline does not expire at once.
  ASSERT_EQ(route_timer_set("1h"), 0);
  route_timer_install();
  said = ztest::captured([] { route_timer_update(); });
  EXPECT_EQ(said, "");
  EXPECT_FALSE(umodeG & UMODE_TIMER_EXPIRED);
}

// An expired timer ends the net's routing as a failure; the design stays
// usable and the net routes once the timer is gone.
TEST_F(Restrict, ExpiredTimerFailsTheNetCleanly) {
  const int net = maze_fixture::net_named("n1");
  ASSERT_EQ(route_timer_set("1"), 0);
  route_timer_install();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::string said;
  EXPECT_EQ(route(net, &said), 0);
  EXPECT_THAT(said, HasSubstr("The route timer has expired after 1 milliseconds.\n"));
  route_timer_uninstall();
  umodeG &= ~UMODE_ROUTE_TIMER;
  ripup_all();
  EXPECT_EQ(route(net, &said), 1) << said;
  EXPECT_EQ(net_unconnected_pinsG(net, 0), 0);
}

}  // namespace

}  // namespace test_restrict
