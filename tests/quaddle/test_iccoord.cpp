// Coordinate and area values: text in user units, internal units inside,
// conversion errors, and the round trip through the text at two scales.
#include <gtest/gtest.h>

#include <string>

#include "quaddle.h"
#include "rules.h"

namespace {

class CoordinateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    interp_ = Tcl_CreateInterp();
    Coordinate_Init(interp_);
    Yscale_set(1000, -1);
  }
  void TearDown() override {
    Tcl_DeleteInterp(interp_);
    Yscale_set(1, -1);
  }
  // Converts a text; answers the code, the value in *out.
  int coordinate(const std::string &text, double *out) { return convert(text, out, Tcl_GetCoordinateFromObj); }
  int area(const std::string &text, double *out) { return convert(text, out, Tcl_GetAreaFromObj); }
  int convert(const std::string &text, double *out, int (*get)(Tcl_Interp *, Tcl_Obj *, double *)) {
    Tcl_ResetResult(interp_);
    Tcl_Obj *obj = Tcl_NewStringObj(text.c_str(), -1);
    Tcl_IncrRefCount(obj);
    int code = get(interp_, obj, out);
    Tcl_DecrRefCount(obj);
    return code;
  }
  std::string result() const { return Tcl_GetStringResult(interp_); }
  static std::string text_of(Tcl_Obj *obj) {
    Tcl_IncrRefCount(obj);
    std::string text = Tcl_GetString(obj);
    Tcl_DecrRefCount(obj);
    return text;
  }
  Tcl_Interp *interp_ = nullptr;
};

TEST_F(CoordinateTest, TextIsScaledOnceAtConversion) {
  struct Case {
    const char *text;
    double internal;
  };
  const Case cases[] = {{"1.5", 1500}, {" 2 ", 2000}, {"0.0004", 0}, {"-0.25", -250},
                        {"1e-3", 1}, {"\t7\n", 7000}};
  for (const Case &c : cases) {
    double v = -1;
    SCOPED_TRACE(c.text);
    ASSERT_EQ(coordinate(c.text, &v), TCL_OK) << result();
    EXPECT_EQ(v, c.internal);
  }
  double v;
  ASSERT_EQ(area("2", &v), TCL_OK);
  EXPECT_EQ(v, 2000000);
  ASSERT_EQ(area("0.0000005", &v), TCL_OK);  // areas are not snapped
  EXPECT_DOUBLE_EQ(v, 0.5);
}

TEST_F(CoordinateTest, BadTextIsRefusedWithTheInterpretersMessage) {
  struct Case {
    std::string text, message;
  };
  const std::string long_text(60, '9');
  const Case cases[] = {
      {"2um", "expected floating-point number but got \"2um\""},
      {"", "expected floating-point number but got \"\""},
      {"1.5 2", "expected floating-point number but got \"1.5 2\""},
      {long_text + "x", "expected floating-point number but got \"" + long_text.substr(0, 50) + "\""},
      {"1e999", "floating-point value too large to represent"},
  };
  for (const Case &c : cases) {
    double v = 42;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(coordinate(c.text, &v), TCL_ERROR);
    EXPECT_EQ(result(), c.message);
    EXPECT_EQ(v, 42);
  }
  // Without an interpreter nothing is said.
  Tcl_SetResult(interp_, const_cast<char *>("untouched"), TCL_STATIC);
  Tcl_Obj *bad = Tcl_NewStringObj("abc", -1);
  Tcl_IncrRefCount(bad);
  double v;
  EXPECT_EQ(Tcl_GetCoordinateFromObj(nullptr, bad, &v), TCL_ERROR);
  EXPECT_EQ(result(), "untouched");
  Tcl_DecrRefCount(bad);
}

// Every internal value prints in user units and reads back to itself.
TEST_F(CoordinateTest, ValuesRoundTripThroughTheirTextAtTwoScales) {
  struct Scale {
    double scale;
    std::vector<double> lengths;
    std::vector<std::pair<double, const char *>> printed;
  };
  const Scale scales[] = {
      {1000, {0, 1, 7, 1500, -250, 123456789, -999999}, {{1500, "1.500"}, {2000, "2"}, {1, "0.001"}}},
      {200, {0, 1, 3, 199, -401, 5000000}, {{1, "0.005"}, {200, "1"}, {-3, "-0.015"}}},
  };
  for (const Scale &s : scales) {
    SCOPED_TRACE(s.scale);
    Yscale_set(s.scale, -1);
    for (double v : s.lengths) {
      std::string text = text_of(Tcl_NewCoordinateObj(v));
      double back = -1;
      ASSERT_EQ(coordinate(text, &back), TCL_OK) << text;
      EXPECT_EQ(back, v) << text;
      double area_value = v * s.scale;  // one internal length times one user unit
      std::string area_text = text_of(Tcl_NewAreaObj(area_value));
      ASSERT_EQ(area(area_text, &back), TCL_OK) << area_text;
      EXPECT_NEAR(back, area_value, 1e-6 * (1 + std::abs(area_value))) << area_text;
    }
    for (const auto &[v, text] : s.printed) EXPECT_EQ(text_of(Tcl_NewCoordinateObj(v)), text);
  }
}

TEST_F(CoordinateTest, AreasPrintWithTwiceTheDecimals) {
  EXPECT_EQ(text_of(Tcl_NewAreaObj(2000000)), "2");
  EXPECT_EQ(text_of(Tcl_NewAreaObj(2500000)), "2.500000");
  EXPECT_EQ(text_of(Tcl_NewAreaObj(1)), "0.000001");
}

// A value of one type given where the other is expected is read again from
// its text, in the other's units.
TEST_F(CoordinateTest, TheTypesConvertThroughTheirText) {
  Tcl_Obj *length = Tcl_NewCoordinateObj(1500);
  Tcl_IncrRefCount(length);
  double v;
  ASSERT_EQ(Tcl_GetAreaFromObj(interp_, length, &v), TCL_OK);
  EXPECT_EQ(v, 1500000);
  EXPECT_EQ(length->typePtr, &icAreaType);
  ASSERT_EQ(Tcl_GetCoordinateFromObj(interp_, length, &v), TCL_OK);
  EXPECT_EQ(v, 1500);
  Tcl_DecrRefCount(length);
}

TEST_F(CoordinateTest, SettingAValueDropsItsText) {
  Tcl_Obj *obj = Tcl_NewStringObj("3", -1);
  Tcl_IncrRefCount(obj);
  double v;
  ASSERT_EQ(Tcl_GetCoordinateFromObj(interp_, obj, &v), TCL_OK);
  EXPECT_EQ(std::string(Tcl_GetString(obj)), "3");  // the text stays as typed
  Tcl_SetCoordinateObj(obj, 250);
  EXPECT_EQ(std::string(Tcl_GetString(obj)), "0.250");
  Tcl_SetAreaObj(obj, 3000000);
  EXPECT_EQ(std::string(Tcl_GetString(obj)), "3");
  EXPECT_EQ(obj->typePtr, &icAreaType);
  Tcl_DecrRefCount(obj);
}

// A value keeps its internal number when the scale changes; a new value's
// text uses the scale in force when the text is first made.
TEST_F(CoordinateTest, TextIsMadeWithTheScaleInForceWhenNeeded) {
  Tcl_Obj *obj = Tcl_NewCoordinateObj(2000);
  Tcl_IncrRefCount(obj);
  Yscale_set(100, -1);
  EXPECT_EQ(std::string(Tcl_GetString(obj)), "20");
  Tcl_DecrRefCount(obj);
}

}  // namespace
