// Units: conversion in and out, the manufacturing grid, epsilon snapping,
// shape texts, electrical factors and timing corners.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "rules.h"
#include "testsupport.h"

using ::testing::HasSubstr;

namespace {

// The text is copied into the returned string before the local buffer goes away. It depends on the
// scale and power in force, so a caller sets these first.
std::string out(double x, int flags = 0) {
  char buffer[64];
  return Yscale_out_string(buffer, x, flags);
}

}  // namespace

// The scale is the inverse of the grid times the modifier, so one grid step becomes one internal
// unit: 1 / 0.005 = 200. The power is the number of decimals used for printing.
TEST(Scale, ManufacturingGrid) {
  struct Case {
    const char *text;
    int decimals;  // of the text; -1 without a point, -2 invalid
    double scale;
    int power;
  };
  // Trailing zeros do not count, so "0.01000" has 2 decimals. An exponent adds to the decimals
  // written: "1.5e-3" has one digit after the point and three from the exponent, which gives 4.
  // The last row must stay "0.0050", because the invalid grids below are checked against it.
  const Case cases[] = {
      {"0.005", 3, 200, 3},
      {"0.01000", 2, 100, 2},
      {"5e-3", -1, 200, 3},  // no decimal point: the power comes from the scale
      {"1.5e-3", 4, 1 / 1.5e-3, 4},
      {"0.0050", 3, 200, 3},
  };
  // Modifier and epsilon adjustment outlive a test, and either can change the scale that a grid
  // sets.
  Yscale_modifier(1.0);
  Yscale_adjust_for_epsilon(0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    double inverse;
    EXPECT_EQ(_Yscale_manufacturing_grid(c.text, &inverse), c.decimals);
    EXPECT_STREQ(Yscale_manufacturing_grid(c.text), c.text);
    EXPECT_DOUBLE_EQ(Yscale_get(), c.scale);
    EXPECT_EQ(Yscale_power(), c.power);
  }
  // Invalid grids are reported and change nothing.
  for (const char *bad : {"0.000001", "0", "-0.005", "0.005abc", "abc", ""}) {
    SCOPED_TRACE(bad);
    // Starting from 5 shows that a rejected text writes 0 to the inverse and does not just leave
    // it alone.
    double inverse = 5;
    EXPECT_EQ(_Yscale_manufacturing_grid(bad, &inverse), -2);
    EXPECT_EQ(inverse, 0);
    // Starting from a non-null pointer makes the null result below prove that the call ran and
    // refused the text.
    const char *set = bad;
    EXPECT_THAT(ztest::captured([&] { set = Yscale_manufacturing_grid(bad); }), HasSubstr("ERROR[manufacturing_grid]:Too small or invalid manufacturing grid:"));
    EXPECT_EQ(set, nullptr);
    // A null argument only asks for the grid text in force, here still the last valid one from the
    // table.
    EXPECT_STREQ(Yscale_manufacturing_grid(nullptr), "0.0050");
  }
  // The grid of 0.005 at its scale: one internal unit.
  EXPECT_EQ(Yscale_in(0.1), 20);
  // 20 / 200 = 0.1 prints with the 3 decimals of the power, while 200 / 200 is whole and prints
  // without a point.
  EXPECT_EQ(out(20), "0.100");
  EXPECT_EQ(out(200), "1");
  EXPECT_EQ(Yscale_mgrid_value(0), 1.0);
  Yscale_manufacturing_grid("0.01");  // 100 per user unit, grid 1 internal unit
  // The grid of 0.01 now spans 0.01 * 1000 = 10 internal units, the step for the rounding below.
  Yscale_set(1000, 3);                // a finer scale keeps the grid text
  EXPECT_EQ(Yscale_mgrid_value(0), 10.0);
  // Mode 1 rounds up to the grid, mode 2 down (toward minus infinity, so -21 gives -30), mode 3 to
  // the nearest step, and mode 0 leaves the value alone.
  EXPECT_EQ(Yscale_round_to_mgrid(21, 1), 30);
  EXPECT_EQ(Yscale_round_to_mgrid(20, 1), 20);
  EXPECT_EQ(Yscale_round_to_mgrid(29, 2), 20);
  EXPECT_EQ(Yscale_round_to_mgrid(-21, 2), -30);
  EXPECT_EQ(Yscale_round_to_mgrid(26, 3), 30);
  EXPECT_EQ(Yscale_round_to_mgrid(26, 0), 26);
}

// A large grid with the epsilon adjustment scales the modifier.
TEST(Scale, GridWithEpsilonAdjustment) {
  Yscale_modifier(1.0);
  Yscale_adjust_for_epsilon(1);
  Yscale_manufacturing_grid("200");
  // An argument of -1 reads the modifier without setting it. The scale then comes out as 20 / 200
  // = 0.1, where a modifier of 1 would give 0.005.
  EXPECT_DOUBLE_EQ(Yscale_epsilon_modifier(-1), 20.0);
  EXPECT_DOUBLE_EQ(Yscale_modifier(-1), 20.0);
  EXPECT_DOUBLE_EQ(Yscale_get(), 20.0 / 200);
  // These settings are shared by the whole program. A modifier left at 20 would multiply the
  // scales that later tests set.
  Yscale_adjust_for_epsilon(0);
  Yscale_modifier(1.0);
  Yscale_epsilon_modifier(1.0);
}

TEST(Scale, SetAndPower) {
  Yscale_modifier(2.0);
  // The modifier applies to the scale given, so 100 becomes 200. The power of -1 asks for one
  // worked out from that result, which is 3.
  Yscale_set(100, -1);
  EXPECT_EQ(Yscale_get(), 200);
  EXPECT_EQ(Yscale_power(), 3);
  Yscale_set(-1, 1);  // a negative scale keeps the scale
  EXPECT_EQ(Yscale_get(), 200);
  EXPECT_EQ(Yscale_power(), 1);
  Yscale_modifier(1.0);
  struct Case {
    double x;
    int power;
  };
  // The power is the base-ten logarithm rounded up, so 2000 (about 3.3) needs 4 decimals, and 1e12
  // is held to 8.
  for (Case c : {Case{1000, 3}, Case{1, 0}, Case{0.5, 0}, Case{1e12, 8}, Case{2000, 4}, Case{10, 1}})
    EXPECT_EQ(Yscale_determine_power(c.x), c.power) << c.x;
}

// Yscale_in rounds to the nearest integer, halves away from zero; with the
// range check on it clamps to the 32-bit range.
TEST(Scale, ConversionIn) {
  Yscale_set(1000, 3);
  Yscale_error_check(0);
  // With the check off, 3e6 * 1000 passes through as 3e9 although it does not fit in 32 bits.
  EXPECT_EQ(Yscale_in(3e6), 3e9);
  EXPECT_EQ(Yscale_in(0.0025), 3);
  EXPECT_EQ(Yscale_in(-0.0025), -3);
  EXPECT_EQ(Yscale_in(0.0004), 0);
  // Areas take the scale twice: 0.5 * 1000 * 1000.
  EXPECT_DOUBLE_EQ(Yscale_area_in(0.5), 500000);

  int line = 17;
  // The lambda captures nothing, so it repeats the 17 and must be changed together with line.
  Yscale_line_func([]() { return 17; }, "tech.par");
  Yscale_error_check(1);
  {
    std::string all = ztest::captured([] {
      EXPECT_EQ(Yscale_in(3e6), 2147483647.0);
      EXPECT_EQ(Yscale_in(-3e6), -2147483648.0);
      // 2e9 is still below 2147483647 and comes back unclamped.
      EXPECT_EQ(Yscale_in(2e6), 2e9);
    });
    EXPECT_THAT(all, HasSubstr("ERROR[Yscale_in]:data greater than INT_MAX.\n"));
    EXPECT_THAT(all, HasSubstr("ERROR[Yscale_in]:data less than INT_MIN.\n"));
    EXPECT_THAT(all, HasSubstr("Filename:tech.par.\n"));
    EXPECT_THAT(all, HasSubstr("Probable line:" + std::to_string(line) + ".\n"));
  }
  Yscale_line_func(nullptr, nullptr);
  Yscale_error_check(0);
}

TEST(Scale, NumberForms) {
  struct Case {
    double scale;
    int power;
    double x;
    // Flag 2 puts a space in front, 4 a space behind, and 8 a newline at the end.
    int flags;
    const char *text;
  };
  // A value close enough to a whole number takes the integer form: 1999.5 / 1000 = 1.9995 prints
  // as "2". Fractions are at least four characters wide, hence the space in " 0.5" but none in
  // "-0.5". Values beyond the int range, and the least int itself, print with an exponent.
  const Case cases[] = {
      {1, 0, 2.9995, 0, "3"},  {1, 0, 2.5, 0, "3"},     {1, 0, -2.5, 0, "-3"},
      {1, 0, 2.4, 0, "2"},     {1000, 3, 1500, 0, "1.500"}, {1000, 3, -1500, 0, "-1.500"},
      {1000, 3, 2000, 0, "2"}, {1000, 3, 1999.5, 0, "2"}, {1000, 0, 1500, 0, "2"},
      {1000, 3, 1500, 2 | 4 | 8, " 1.500 \n"},               {1, 0, 7, 2, " 7"},
      {1, 0, 3e9, 0, "3.000000e+09"}, {1, 0, -2147483648.0, 4, "-2.147484e+09 "},
      {200, 3, 7, 0, "0.035"},    {1, 0, std::nan(""), 0, " nan"},
      {10, 1, 5, 0, " 0.5"},      {10, 1, -5, 0, "-0.5"}, {100, 2, -1, 0, "-0.01"},
  };
  for (const Case &c : cases) {
    Yscale_set(c.scale, c.power);
    EXPECT_EQ(out(c.x, c.flags), c.text) << c.scale << " " << c.x;
  }
  // Areas print with twice the decimals.
  char buffer[64];
  // An area is divided by the scale squared, so 1500000 / 1000000 = 1.5 is printed with 6
  // decimals.
  Yscale_set(1000, 3);
  EXPECT_STREQ(Yscale_out_area(buffer, 1500000, 0), "1.500000");
  EXPECT_STREQ(Yscale_out_area(buffer, 2000000, 4), "2 ");
  // The stream form answers 0 for the integer forms.
  FILE *null = fopen("/dev/null", "w");
  EXPECT_EQ(Yscale_out_fp(null, 2000, 0), 0);
  EXPECT_EQ(Yscale_out_fp(null, 1500, 0), 1);
  fclose(null);
}

// The fraction form is printf's "%4.*f" to the digit, halves and the
// least and greatest lengths included, whatever precision came before.
TEST(Scale, FractionFormsArePrintfs) {
  for (int power : {1, 2, 3, 4, 6, 3}) {
    double scale = std::pow(10.0, power);
    Yscale_set(scale, power);
    // The half in the step makes the internal values alternate between whole numbers and halves.
    for (double internal = -2147483648.0; internal < 2147483648.0; internal += 7654321.5)
      for (double x : {internal, internal / 16, internal + 0.5, internal * 1e-4, internal * 1e-7}) {
        double user = x / scale;
        // The nearest whole number is sought by moving 0.009999 away from zero and truncating. At
        // power 3, 1.9997 reaches 2 and is skipped. At power 1, 1.97 only reaches 1, so it stays
        // in the fraction form and must print as " 2.0".
        if (std::fabs(user - std::trunc(user < 0 ? user - 0.009999 : user + 0.009999)) < 0.5 * std::pow(10.0, -power))
          continue;  // the integer form
        char expected[80];
        snprintf(expected, sizeof expected, "%4.*f", power, user);
        EXPECT_EQ(out(x), expected) << power << " " << x;
      }
  }
}

// Lengths on the internal grid come back from their text unchanged, at every
// scale and precision the readers set.
TEST(Scale, RoundTrip) {
  struct Setting {
    double scale;
    int power;
  };
  // Each power has enough decimals to write one internal unit exactly, such as 1 / 200 = 0.005
  // with 3. With fewer, neighbouring lengths would share a text and could not be told apart on the
  // way back.
  for (Setting s : {Setting{200, 3}, Setting{1000, 3}, Setting{2000, 4}, Setting{100, 2}, Setting{1, 0}}) {
    Yscale_set(s.scale, s.power);
    for (double internal : {0.0, 1.0, 7.0, 13.0, 199.0, 200.0, 201.0, 12345.0, -14.0, -999.0, 2147483.0}) {
      std::string text = out(internal);
      EXPECT_EQ(Yscale_in(atof(text.c_str())), internal) << s.scale << ": " << text;
    }
  }
}

TEST(Scale, IntegerAndEpsilon) {
  int n = 0;
  // The result tells whether the value is within a small tolerance of an integer: 4.005 is, 4.02
  // is not. The number stored is rounded with halves away from zero and clamped to the int range.
  EXPECT_EQ(Yscale_integer(4.005, &n), 1);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Yscale_integer(4.02, &n), 0);
  EXPECT_EQ(Yscale_integer(-3.5, &n), 0);
  EXPECT_EQ(n, -4);
  EXPECT_EQ(Yscale_integer(5e9, &n), 0);
  EXPECT_EQ(n, 2147483647);
  EXPECT_EQ(Yscale_integer(-5e9, &n), 0);
  EXPECT_EQ(n, -2147483647 - 1);

  Yscale_epsilon_modifier(0.01);  // effective epsilon 1
  EXPECT_DOUBLE_EQ(Yscale_effective_epsilon(), 1.0);
  EXPECT_EQ(Yscale_remove_epsilon(10.4), 10);
  struct Case {
    double x, y;
    int op;
    double result;
  };
  // x is rounded to the epsilon of 1 and then held against y: below it for op 1, at most y for 2,
  // above it for 3, at least y for 4. So 10.2 against 10 gives 9 under op 1. Op 7 only rounds
  // here.
  const Case cases[] = {
      {10.2, 10, 1, 9}, {9.6, 11, 1, 10}, {10, 10, 2, 10}, {11, 10, 2, 10},
      {10, 10, 3, 11},  {11, 10, 3, 11},  {10, 10, 4, 10}, {9, 10, 4, 10}, {10.2, 10, 7, 10},
  };
  for (const Case &c : cases) EXPECT_EQ(Yscale_remove_epsilon_op(c.x, c.y, c.op), c.result) << c.op;
  Yscale_epsilon_modifier(1.0);
}

TEST(Scale, ShapeText) {
  Yscale_set(100, 2);
  char buffer[256];
  ShapeRecord rect{};
  rect.kind = YSHAPE_RECT;
  double r[] = {0, 50, 150, 200};
  for (int i = 0; i < 4; ++i) rect.d[i] = r[i];
  EXPECT_STREQ(Yscale_obj_format(&rect, buffer, 0), "rect:(0 0.50) (1.50 2)");
  // Both flags drop the kind name and print internal units instead of dividing by the scale.
  EXPECT_STREQ(Yscale_obj_format(&rect, buffer, YSCALE_OBJ_FIXED), "(0.00 50.00) (150.00 200.00)");
  EXPECT_STREQ(Yscale_obj_format(&rect, buffer, YSCALE_OBJ_INTEGER), "(0 50) (150 200)");

  ShapeRecord trap{};
  trap.kind = YSHAPE_TRAP;
  double t[] = {0, 0, 400, 100, 100, 300};
  for (int i = 0; i < 6; ++i) trap.d[i] = t[i];
  EXPECT_STREQ(Yscale_obj_format(&trap, buffer, YSCALE_OBJ_INTEGER), "(0 0) (100 100) (400 100) (300 0)");
  // The same six numbers now give the corners with x and y exchanged and listed the other way
  // round: (300 0) of the trap becomes (0 3).
  trap.kind = YSHAPE_RTRAP;
  EXPECT_STREQ(Yscale_obj_format(&trap, buffer, 0), "rtrap:(0 0) (0 3) (1 4) (1 1)");

  ShapeRecord circle{};
  circle.kind = YSHAPE_CIRCLE;
  circle.d[0] = 100;
  circle.d[1] = 200;
  circle.d[2] = 50;
  EXPECT_STREQ(Yscale_obj_format(&circle, buffer, 0), "circle:(1 2) (0.50)");

  double x[] = {0, 0, 100, 100}, y[] = {0, 0, 0, 100};  // slot 0 unused
  ShapeRecord poly{};
  poly.kind = YSHAPE_POLYGON;
  poly.poly.x = x;
  poly.poly.y = y;
  // The count leaves out slot 0, so the corners are read from slots 1 to 3.
  poly.poly.count = 3;
  EXPECT_STREQ(Yscale_obj_format(&poly, buffer, YSCALE_OBJ_INTEGER), "(0 0)(100 0)(100 100)");
  EXPECT_STREQ(Yscale_obj_format(&poly, buffer, 0), "polygon:(0 0)(1 0)(1 1)");
  poly.kind = 3;
  EXPECT_STREQ(Yscale_obj_format(&poly, buffer, 0), "unknown type");
}

TEST(Scale, FactorsAndCorners) {
  Yrules_stop_build(0);
  // Keywords match in either case but must be complete: "resist" is reported, and the resistance
  // factor stays 2.
  std::string messages = ztest::captured([] {
    Yrules_scale("RESISTANCE", 2);
    Yrules_scale("capacitance", 3);
    Yrules_scale("Delay", 4);
    Yrules_scale("precise", 5);
    Yrules_scale("resist", 6);
  });
  EXPECT_EQ(Yscale_resG, 2);
  EXPECT_EQ(Yscale_capG, 3);
  EXPECT_EQ(Yscale_delayG, 4);
  EXPECT_EQ(Yscale_precisionG, 5);
  EXPECT_THAT(messages, HasSubstr("ERROR[Yrules_scale]:Unknown scale keyword at line:"));
  // While the build is stopped, the factor of 9 is ignored.
  Yrules_stop_build(1);
  Yrules_scale("resistance", 9);
  EXPECT_EQ(Yscale_resG, 2);
  Yrules_stop_build(0);

  struct Case {
    const char *corner;
    double a, b;
  };
  // A triple gives the field of the chosen corner, and a single number serves every corner. Two or
  // four fields give 0.
  for (Case c : {Case{"MIN", 1, 7}, Case{"nom", 2, 7}, Case{"Max", 3, 7}}) {
    Yrules_time(c.corner);
    EXPECT_EQ(Yreadpar_time("1:2:3"), c.a) << c.corner;
    EXPECT_EQ(Yreadpar_time("7"), c.b);
    EXPECT_EQ(Yreadpar_time("1:2"), 0.0);
    EXPECT_EQ(Yreadpar_time("1:2:3:4"), 0.0);
  }
  EXPECT_THAT(ztest::captured([] { Yrules_time("typ"); }), HasSubstr("ERROR[Yrules_time]:unknown time option:typ"));
  EXPECT_EQ(Yreadpar_time("1:2:3"), 3.0);  // the corner stays
  // The corner outlives the test and would otherwise stay at the maximum.
  Yrules_time("nom");
}
