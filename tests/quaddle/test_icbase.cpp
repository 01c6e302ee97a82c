// The functions every object command shares: help words, abbreviations,
// instance lookup, number formatting, port rectangles, model offsets, rows
// for points and the string form of the registration calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quaddle.h"
#include "rows.h"
#include "structure.h"
#include "ymessage.h"

namespace {

// Tcl values need Tcl's subsystems, made ready before any test runs.
const bool tcl_readyG = (Tcl_FindExecutable(nullptr), true);

// Text is only ever appended by hear, so a test that compares the whole string needs it empty
// beforehand.
std::string heardG;
void hear(const char *text, int, void *) { heardG += text; }

// Words as a handler receives them.
class Words {
 public:
  // Each word gets one reference of its own, given back in the destructor. A handler that takes
  // and drops a reference therefore cannot free a word the test still uses.
  Words(std::initializer_list<const char *> words) {
    for (const char *w : words) {
      objs_.push_back(Tcl_NewStringObj(w, -1));
      Tcl_IncrRefCount(objs_.back());
    }
  }
  ~Words() {
    for (Tcl_Obj *o : objs_) Tcl_DecrRefCount(o);
  }
  int count() const { return static_cast<int>(objs_.size()); }
  // The pointers stay valid only while this object lives.
  Tcl_Obj *const *v() const { return objs_.data(); }

 private:
  std::vector<Tcl_Obj *> objs_;
};

TEST(IcBase, HelpIsAWholeWordAfterTheCommandName) {
  struct Case {
    std::initializer_list<const char *> words;
    int help;
  };
  const Case cases[] = {
      {{"icmodel", "--help"}, 1},         {{"icmodel", "exists", "-help"}, 1},
      {{"icmodel", "-Help"}, 0},          {{"icmodel", "-helpme"}, 0},
      {{"-help"}, 0},                     {{"icmodel", "exists", "m"}, 0},
  };
  for (const Case &c : cases) {
    Words w(c.words);
    EXPECT_EQ(ICbase_help(w.count(), w.v()), c.help) << *c.words.begin() << " " << c.words.size();
  }
}

TEST(IcBase, NotExactMatchTellsAnAbbreviation) {
  const char *const table[] = {"delete", "deletefast", nullptr};
  Words w{"del", "delete"};
  // The last argument is the table index the word was resolved to. Entry 0 is "delete", so "del"
  // counts as an abbreviation of it (1) and the full word does not (0).
  EXPECT_EQ(ICbase_notExactMatch(w.v()[0], table, 0), 1);
  EXPECT_EQ(ICbase_notExactMatch(w.v()[1], table, 0), 0);
  char buffer[16];
  EXPECT_STREQ(ICbase_adjust_tcl_name("{a b}", buffer), "a b");
  // A word without braces gives an empty string, not a copy of the word, so callers have to fall
  // back on the word itself.
  EXPECT_STREQ(ICbase_adjust_tcl_name("x", buffer), "");
}

TEST(IcBase, TemplateFormatUsesFixedDecimalsOnlyInItsRange) {
  struct Case {
    double value;
    const char *text;
  };
  // Both ends of the range, 0.0001 and 100000, still print with four decimals, while 100000.01 and
  // 0.00005 just outside switch to an exponent. Zero is fixed too, but negative values take the
  // exponent form even at -0.5.
  const Case cases[] = {{0, "0.0000"},           {0.0001, "0.0001"},      {1.5, "1.5000"},
                        {100000, "100000.0000"}, {100000.01, "1.000e+05"}, {0.00005, "5.000e-05"},
                        {-1, "-1.000e+00"},      {-0.5, "-5.000e-01"}};
  char buffer[64];
  for (const Case &c : cases) EXPECT_STREQ(ICbase_template_format(buffer, c.value), c.text) << c.value;
}

TEST(IcBase, GlobalPortRectTurnsAboutTheOriginThenMoves) {
  const YRECT port{1, 2, 3, 5};
  struct Case {
    int orientation;
    YRECT expected;
  };
  // Orientation 1 negates y, 2 negates x and 3 negates both, after which the corners are put back
  // in ascending order. For orientation 1, y 2..5 becomes -5..-2, and adding 20 gives 15..18.
  const Case cases[] = {{0, {11, 22, 13, 25}}, {1, {11, 15, 13, 18}}, {2, {7, 22, 9, 25}},
                        {3, {7, 15, 9, 18}}};
  for (const Case &c : cases) {
    YRECT out;
    ICbase_global_port_rect(&port, 10, 20, c.orientation, &out);
    SCOPED_TRACE(c.orientation);
    EXPECT_EQ(out.x1, c.expected.x1);
    EXPECT_EQ(out.y1, c.expected.y1);
    EXPECT_EQ(out.x2, c.expected.x2);
    EXPECT_EQ(out.y2, c.expected.y2);
  }
}

TEST(IcBase, ModelOffsetIsTheLowestXAndYOfTheBoundary) {
  // Points are counted from 1, so slot 0 is filler. Were it read, the lowest x and y would come
  // out as 0 instead of 2 and 1. The two minima come from different points, the second and the
  // third.
  double bx[] = {0, 5, 2, 9, 4}, by[] = {0, 3, 8, 1, 6};
  YBOUN boundary{bx, by, 4, 4};
  YMODEL model{};
  double x, y;
  // The zeroed model has no boundary, which gives offset 0, 0.
  ICbase_calc_model_offset(&model, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  model.boundary = &boundary;
  ICbase_calc_model_offset(&model, &x, &y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1);
  boundary.count = 0;  // a boundary still being built
  ICbase_calc_model_offset(&model, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// Rows 1 and 2 share the border y = 10; row 3 lies apart to the right.
TEST(IcBase, FindRowTakesTheFirstContainingRowElseTheNearest) {
  YBLOCK r1{}, r2{}, r3{};
  r1.left = 0, r1.right = 100, r1.bottom = 0, r1.top = 10;
  r2.left = 0, r2.right = 100, r2.bottom = 10, r2.top = 20;
  r3.left = 200, r3.right = 300, r3.bottom = 0, r3.top = 10;
  // Rows are numbered from 1, so slot 0 stays null and numRowsG is 3 although the array has four
  // entries.
  YBLOCK *rows[] = {nullptr, &r1, &r2, &r3};
  YBLOCK **saved_rows = barrayG;
  int saved_count = numRowsG;
  barrayG = rows;
  numRowsG = 3;
  struct Case {
    double x, y;
    int row;
  };
  // The point (50, 10) lies on the shared border and goes to row 1, the first that contains it.
  // The point (150, 5) is 50 away from both row 1 and row 3, and the tie also goes to the lower
  // number, while (180, 5) is only 20 from row 3.
  const Case cases[] = {{50, 5, 1},   {50, 10, 1},  {50, 15, 2}, {250, 5, 3},  {100, 10, 1},
                        {50, 30, 2},  {150, 5, 1},  {180, 5, 3}, {50, -3, 1}, {400, 50, 3}};
  for (const Case &c : cases) EXPECT_EQ(ICbase_find_row(c.x, c.y), c.row) << c.x << "," << c.y;
  numRowsG = 0;
  EXPECT_EQ(ICbase_find_row(50, 5), 0);
  // The array is local to this test, so the global pointer must be put back before it goes out of
  // scope.
  barrayG = saved_rows;
  numRowsG = saved_count;
}

// The registration call of handlers that take plain string words.
int string_handler(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]) {
  // The argument count is tested before argv[2] is read, since that slot is the null terminator
  // only when there are exactly two words. Assigning rather than appending lets the second
  // registration be compared without clearing.
  heardG = std::string(argv[0]) + " " + argv[1] + (interp ? " interp" : " none") +
           (argc == 2 && !argv[2] && data ? " data" : "");
  return TCL_OK;
}
int other_handler(ClientData, Tcl_Interp *, int, const char *[]) { return TCL_OK; }

TEST(IcBase, StringRegistrationPassesTheTwoWordsAndTheExtension) {
  EXPECT_EQ(ICregister_extension(string_handler, other_handler), TCL_OK);
  EXPECT_EQ(heardG, "icregister register_extension none data");
  EXPECT_EQ(ICregister_extendSubCmd(string_handler, other_handler), TCL_OK);
  EXPECT_EQ(heardG, "icregister extend_function none data");
}

class InstanceLookup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static YSTRUCTURE_FUNCS hooks{};
    Ymessage_func(hear, YMSGHOOK_OTHER, nullptr, 0);
    std::string dir = std::string(TEST_DATA_DIR) + "/quaddle/";
    ASSERT_EQ(Ystructure_build((dir + "cells.lib").c_str(), (dir + "cells.ckt").c_str(), &hooks), 0);
    // Messages from reading the design are dropped, so the lookup test can expect silence at
    // first.
    heardG.clear();
  }
  static void TearDownTestSuite() { Ymessage_func_delete(hear); }
  static YINST *find(const char *word, int report = 0) {
    Words w{"icinstance", "get", word};
    return ICinstance_find_objinst(w.count(), w.v(), report);
  }
};

TEST_F(InstanceLookup, ANameWinsOverANumberAndBracesAreStripped) {
  ASSERT_EQ(numinstsG, 3);
  // With three instances, 7 is out of range as a number and can be found only as a name.
  EXPECT_EQ(find("7"), Ystructure_inst_find("7"));
  EXPECT_EQ(find("u1"), Ystructure_inst_find("u1"));
  EXPECT_EQ(find("{u1}"), Ystructure_inst_find("u1"));
  EXPECT_EQ(find("2"), instarrayG[2]);
  EXPECT_EQ(find("3x"), instarrayG[3]);  // leading digits
  // Numbers run from 1 to numinstsG, so 0, -3 and 4 all miss, and without the report flag a miss
  // says nothing.
  for (const char *none : {"0", "-3", "4", "nosuch", "{nosuch}"}) EXPECT_EQ(find(none), nullptr) << none;
  EXPECT_EQ(heardG, "");
  EXPECT_EQ(find("nosuch", 1), nullptr);
  EXPECT_EQ(heardG, "ERROR[ICinstance_find_objinst]:Could not find instance:nosuch\n");
  Words two{"icinstance", "get"};
  // With no instance word after the subcommand the lookup returns null instead of reading past the
  // words.
  EXPECT_EQ(ICinstance_find_objinst(two.count(), two.v(), 1), nullptr);
}

}  // namespace
