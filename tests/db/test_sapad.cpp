/*
 * Checks the functions that store pad placement settings, without placing a pad. Each test calls a
 * setter and then reads the globals it writes, so results pass through shared state that outlives
 * a test. Messages arrive through a hook that appends to the string returned by said(), which the
 * rectangle test clears before each call it examines. Bad input is covered too: some of it is
 * reported yet still stored, some falls back to a default and some leaves the old value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pads.h"
#include "ymessage.h"

namespace {

std::string &said() {
  // The hook is installed by the first call, so said() has to run before the code whose messages
  // are wanted. The callback itself calls said(), which is why hooked is set before registering.
  static std::string text;
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    Ymessage_func([](const char *t, int, void *) { said() += t; }, YMSGHOOK_OTHER, nullptr, 0);
  }
  return text;
}

TEST(SApadSettings, MethodWordsMatchOnThreeLettersInAnyCase) {
  struct Case {
    const char *word;
    int result, method;
  };
  const Case cases[] = {
      {"UNIform", 0, SAPAD_SPACING_UNIFORM}, {"abutment", 0, SAPAD_SPACING_ABUT},
      {"none", 0, SAPAD_SPACING_NONE},       {"VAR", 0, SAPAD_SPACING_VARIABLE},
      {"Exact", 0, SAPAD_SPACING_EXACT},     {"rel", 0, SAPAD_SPACING_RELATIVE},
      {"adjust_side", 0, SAPAD_SPACING_ADJUST_SIDE},
      {"bogus", 1, SAPAD_SPACING_UNIFORM},   {"no", 1, SAPAD_SPACING_UNIFORM},
      {nullptr, 1, SAPAD_SPACING_UNIFORM},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word ? c.word : "(null)");
    // The -1 shows that a rejected word also writes the global: "no", one letter short, must leave
    // uniform spacing behind.
    SApadspacingG = -1;
    EXPECT_EQ(SApad_method(c.word), c.result);
    EXPECT_EQ(SApadspacingG, c.method);
  }
}

TEST(SApadSettings, RectanglesSetTheirModeBits) {
  struct Case {
    double l, b, r, t;
    int which;
    double *rect;
    int bit;
    const char *text;
  };
  const Case cases[] = {
      {1, 2, 3, 4, SAPAD_CORE, SAcoreG, SAPAD_CORE_GIVEN, ""},
      {0, 0, 50, 60, SAPAD_RING, SApadringG, SAPAD_RING_GIVEN, ""},
      {-5, -5, 70, 80, SAPAD_DIE, SAdieG, SAPAD_DIE_GIVEN, ""},
      {3, 3, 3, 3, SAPAD_CORE, SAcoreG, SAPAD_CORE_GIVEN, "Invalid core specified:(3.00,3.00) (3.00,3.00)\n"},
      {0, 0, 10, 0, SAPAD_DIE, SAdieG, SAPAD_DIE_GIVEN, "Invalid core specified:(0.00,0.00) (10.00,0.00)\n"},
      {5, 0, 1, 10, SAPAD_CORE, SAcoreG, SAPAD_CORE_GIVEN,
       "Invalid core specified:(5.00,0.00) (1.00,10.00)\n"},
      {0, 9, 1, 2, SAPAD_RING, SApadringG, SAPAD_RING_GIVEN,
       "Invalid core specified:(0.00,9.00) (1.00,2.00)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.which);
    // A bit set beforehand shows that SApad_core adds its own bit and keeps the others.
    SApad_modeG = SAPAD_NO_CORNERS;
    said().clear();
    SApad_core(c.l, c.b, c.r, c.t, c.which);
    // Stored left, right, bottom, top, even when reported.
    EXPECT_EQ(std::vector<double>(c.rect, c.rect + 4), (std::vector<double>{c.l, c.r, c.b, c.t}));
    EXPECT_EQ(SApad_modeG, SAPAD_NO_CORNERS | c.bit);
    if (*c.text) {
      EXPECT_NE(said().find(c.text), std::string::npos) << said();
    } else {
      EXPECT_EQ(said(), "");
    }
  }
  SApad_modeG = 0;
  said().clear();
  const std::vector<double> core(SAcoreG, SAcoreG + 4);
  // An unsupported selector must leave both the mode bits and the stored core as they were.
  SApad_core(0, 0, 9, 9, 3);
  EXPECT_NE(said().find("Unsupported mode:3\n"), std::string::npos);
  EXPECT_EQ(SApad_modeG, 0);
  EXPECT_EQ(std::vector<double>(SAcoreG, SAcoreG + 4), core);
}

TEST(SApadSettings, SpacingAspectAndAlignment) {
  // Holds only while nothing earlier in the process has set the spacing.
  EXPECT_LT(SAmin_pad_spacingG, 0);  // derived unless given
  EXPECT_DOUBLE_EQ(SApad_min_padspace(-3), SAmin_pad_spacingG);
  EXPECT_DOUBLE_EQ(SApad_min_padspace(12.5), 12.5);
  EXPECT_DOUBLE_EQ(SApad_min_padspace(-1), 12.5);  // a negative value is not stored
  EXPECT_DOUBLE_EQ(SApad_min_padspace(0), 0);
  SApad_aspect(1.5);
  EXPECT_DOUBLE_EQ(SAchipaspectG, 1.5);
  SApadalignG = 2;
  // Resets the alignment from 2 to its default, 0.
  SApad_init_cons();
  EXPECT_EQ(SApadalignG, 0);
}

}  // namespace
