// Lookup-table delays: the bracketing search, interpolation and
// extrapolation in one and two dimensions, gate delays by unateness and the
// capacitance at which a delay reaches a target.
#include <algorithm>
#include <random>

#include "satime_timing_testkit.h"
#include "timing.h"

namespace {

constexpr int CAP = ICTABLE_OUTPUT_CAP, SLEW = ICTABLE_INPUT_TRANSITION;

double at(YDELAYTABLE *t, double x, double y) {
  short h1 = 0, h2 = 0;
  return ICtable_calc_delay(t, x, y, &h1, &h2);
}

TEST(Table, HuntAgreesWithALinearScanFromAnyHint) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> xs(-2, 12);
  for (bool descending : {false, true}) {
    std::vector<float> v = {0, 1, 2.5, 3, 7, 10};  // 1-based below
    if (descending) std::reverse(v.begin(), v.end());
    const int n = static_cast<int>(v.size());
    v.insert(v.begin(), 0.0f);
    for (int trial = 0; trial < 2000; ++trial) {
      const double x = trial % 50 == 0 ? v[static_cast<size_t>(1 + trial % n)] : xs(rng);
      int expect = 0;  // the last j whose value x has reached in the table's direction
      for (int j = 1; j <= n; ++j)
        if (descending ? x <= v[static_cast<size_t>(j)] : x >= v[static_cast<size_t>(j)]) expect = j;
      const int hint = static_cast<int>(rng() % static_cast<unsigned>(n + 3)) - 1;
      ASSERT_EQ(ICtable_hunt(v.data(), n, x, hint), expect) << "x=" << x << " hint=" << hint << " desc=" << descending;
    }
  }
}

// V[i][k] = x_i^2 + y_k over x {1, 2, 4}, y {10, 20, 40}: not bilinear, so
// the cell chosen matters.
YDELAYTABLE *square_table(bool descending, bool transposed) {
  std::vector<float> x = {1, 2, 4}, y = {10, 20, 40};
  if (descending) {
    std::reverse(x.begin(), x.end());
    std::reverse(y.begin(), y.end());
  }
  const std::vector<float> &i1 = transposed ? y : x, &i2 = transposed ? x : y;
  std::vector<float> values;
  for (float a : i1)
    for (float b : i2) values.push_back(transposed ? b * b + a : a * a + b);
  return tk::table(transposed ? SLEW : CAP, transposed ? CAP : SLEW, i1, i2, values);
}

TEST(Table, TwoDimensionsInterpolateInsideAndExtrapolateAlongTheBorderCell) {
  const struct {
    double x, y, value;
  } points[] = {
      {3, 15, 25},     // inside: the mean of the four corners of cell (2..4, 10..20)
      {1.5, 30, 32.5}, // inside, another cell
      {6, 10, 38},     // beyond the last x along the border cell
      {0, 5, 3},       // below both firsts
      {4, 40, 56},     // the last corner itself
      {2, 20, 24},     // a grid point
  };
  for (bool descending : {false, true})
    for (bool transposed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "descending " << descending << " transposed " << transposed);
      YDELAYTABLE *t = square_table(descending, transposed);
      for (const auto &p : points) EXPECT_NEAR(at(t, p.x, p.y), p.value, 1e-4) << p.x << "," << p.y;
    }
}

TEST(Table, OneDimensionAndUnusableTemplates) {
  YDELAYTABLE *line = tk::table(CAP, 0, {1, 3}, {}, {10, 30});
  EXPECT_NEAR(at(line, 2, 0), 20, 1e-5);
  EXPECT_NEAR(at(line, 0, 0), 0, 1e-5);   // extrapolated through the first two points
  EXPECT_NEAR(at(line, 5, 0), 50, 1e-5);  // through the last two
  YDELAYTABLE *single = tk::table(CAP, 0, {2}, {}, {7});
  for (double x : {-5.0, 2.0, 100.0}) EXPECT_FLOAT_EQ(at(single, x, 0), 7);
  // Neither variable a load or a constrained transition: 0.
  YDELAYTABLE *other = tk::table(SLEW, 3, {1, 2}, {1, 2}, {5, 6, 7, 8});
  EXPECT_EQ(at(other, 1.5, 1.5), 0);
  // A load on either axis wins over a constrained transition.
  YDELAYTABLE *check = tk::table(ICTABLE_CONSTRAINED_TRANSITION, CAP, {1, 2}, {10, 20}, {1, 2, 3, 4});
  EXPECT_NEAR(at(check, 15, 1), 1.5, 1e-5);
}

struct Arc {
  YDELAY arc{};
  Arc(int unate, float rise, float fall, int kind = 1) {
    arc.unate = static_cast<short>(unate);
    arc.rise = rise;
    arc.fall = fall;
    arc.kind12 = static_cast<unsigned char>(0x20 | kind);
    arc.kind34 = 0x43;
  }
};

// delay = 10 * load + slew table and transition = load + 2 * slew.
YDELAYTABLE *delay_table(float base) {
  return tk::table(CAP, SLEW, {0, 1}, {0, 1}, {base, base + 1, base + 10, base + 11});
}
YDELAYTABLE *slew_table() { return tk::table(CAP, SLEW, {0, 1}, {0, 1}, {0, 2, 1, 3}); }

TEST(Table, GateDelayFollowsTheUnateness) {
  Yscale_slewinG = 0.25;
  struct Case {
    const char *what;
    int unate, kind;
    bool tables;
    float rise_delay, fall_delay, rise_slew, fall_slew;
  } cases[] = {
      // load 0.5, rise slew in 0.1, fall slew in 0.3; R = 10L + s, F = 100 + 10L + s
      {"positive without tables", 1, 1, false, 4, 6, 0.25f, 0.25f},
      {"positive", 1, 1, true, 5.1f, 105.3f, 0.7f, 1.1f},
      {"negative unate", 2, 1, true, 105.3f, 5.1f, 1.1f, 0.7f},
      {"inverting", 3, 1, true, 105.3f, 5.1f, 1.1f, 0.7f},
      {"non-unate takes the later edge", 4, 1, true, 105.3f, 105.3f, 1.1f, 1.1f},
      {"a delay-only reading for other kinds", 1, 2, true, 5.1f, 105.3f, 0.1f, 0.3f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Arc a(c.unate, 4, 6, c.kind);
    if (c.tables) {
      a.arc.table[0] = delay_table(0);
      a.arc.table[1] = delay_table(100);
      a.arc.table[2] = slew_table();
      a.arc.table[3] = slew_table();
    }
    float rs, fs, rd, fd;
    ICtable_gate_delay(&a.arc, 0.5, 0.1, 0.3, &rs, &fs, &rd, &fd);
    EXPECT_NEAR(rd, c.rise_delay, 1e-4);
    EXPECT_NEAR(fd, c.fall_delay, 1e-4);
    EXPECT_NEAR(rs, c.rise_slew, 1e-4);
    EXPECT_NEAR(fs, c.fall_slew, 1e-4);
  }
  Arc negative(1, -3, -1);
  float rs, fs, rd, fd;
  ICtable_gate_delay(&negative.arc, 0, 0, 0, &rs, &fs, &rd, &fd);
  EXPECT_EQ(rd, 0);
  EXPECT_EQ(fd, 0);
}

TEST(Table, CapacitanceForATargetDelay) {
  tk::reset();
  YDELAYTABLE *t = delay_table(0);  // 10 * c + slew
  EXPECT_NEAR(ICtable_calc_cap(t, 25, 0.5, 10, 1, 0), 2.45, 1e-4);
  EXPECT_EQ(ICtable_calc_cap(t, 0.1, 0.5, 10, 1, 0), 0) << "already exceeded at the gate capacitance";
  EXPECT_EQ(ICtable_calc_cap(t, 500, 0.5, 10, 1, 0), 0) << "not reached below the upper cap";
}

}  // namespace
