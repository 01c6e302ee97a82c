// The CIF reader and writer without the program: CIF texts read into the
// GDS library over a small technology, the writer's primitives into memory,
// and a routing store of a few objects written as CIF.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cif_magic.h"
#include "gds.h"
#include "rules.h"
#include "testsupport.h"
#include "yrbtree.h"
#include "yscale.h"

using ::testing::HasSubstr;
using ::testing::Not;

// While this is null the reader names its structure cif.default, the name most tests look up.
extern char *cktNameG;

namespace {

// A boundary or text as read: its layer, its points.
struct Element {
  int layer;
  int kind;
  std::vector<std::pair<double, double>> points;
  // Empty unless kind is GDS_TEXT.
  std::string text;
};

class Cif : public ::testing::Test {
 protected:
  ztest::TempDir dir;

  void SetUp() override {
    gds_free_all();
    // gdS can still be null here. With no current entry the next read opens a structure of its own
    // instead of adding to an earlier one.
    if (gdS) gdS->current_entry = nullptr;
    // metal1 on 1:0, metal2 on 2:0, poly on 3:0; the CIF name CMF maps metal1.
    if (!Yrules_exist() || _Yreadpar_layer2id("metal1", 0) <= 0) {
      // The layer tables outlive a single test, so the condition above lets the definitions run
      // only when they are not there yet.
      gds_def_layer("1:0", "metal1", GDS_ORIENT_HORIZONTAL, GDS_TYPE_METAL, "DEFAULT_COLOR", -1, -1, 1, 0);
      gds_def_layer("2:0", "metal2", GDS_ORIENT_VERTICAL, GDS_TYPE_METAL, "DEFAULT_COLOR", -1, -1, 1, 0);
      gds_def_layer("3:0", "poly", GDS_ORIENT_ORTHOGONAL, GDS_TYPE_POLY, "DEFAULT_COLOR", -1, -1, 1, 0);
      // A layer the technology knows but that has no GDS number; the test of bad commands needs it
      // for the "No gds info" message.
      Yrules_layer("nogds", nullptr, nullptr, nullptr, 0, 0, "HORIZONTAL", "METAL");
      Yrules_end(0);
    }
    cif_def_layer("CMF", "metal1");
    // At 1000 units per micron a hundredth of a micron, the CIF unit, is 10 internal units: B 10
    // 10 5 5 covers 0 to 100 both ways.
    Yscale_set(1000, -1);
  }

  // Reads a CIF text; the messages.
  std::string read(const std::string &text, int *result = nullptr) {
    std::string path = dir.file("in.cif");
    std::ofstream(path) << text;
    int r = -1;
    std::string said = ztest::captured([&] { r = read_cif(path.c_str()); });
    if (result) *result = r;
    return said;
  }

  static std::vector<Element> elements(const char *name) {
    std::vector<Element> out;
    gds_structure *s = gds_find_struct(name);
    // A structure that was never made gives an empty list, so a test can expect no boxes without
    // asking whether the structure exists.
    if (!s) return out;
    for (gds_element *e = s->first; e; e = e->next) {
      Element el{e->layer, e->kind, {}, e->kind == GDS_TEXT ? gds_element_string(e) : ""};
      gds_points p(e);
      // The point arrays count from 1, so the last point is at index count itself.
      for (int i = 1; i <= e->count; ++i) el.points.emplace_back(p.x[i], p.y[i]);
      out.push_back(el);
    }
    return out;
  }

  // The boxes of a structure as "layer x1 y1 x2 y2" (from the boundaries' corners).
  static std::vector<std::string> boxes(const char *name) {
    std::vector<std::string> out;
    for (const Element &e : elements(name)) {
      if (e.kind != GDS_BOUNDARY) continue;
      // Limits beyond any coordinate used here, so the first point replaces all four.
      double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
      // Only the extent is kept: a polygon such as P 0 0 0 2 3 2 shows up as 0 0 30 20, the same
      // as a full box, and the order of its points is not checked.
      for (auto [x, y] : e.points) x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      char text[200];
      snprintf(text, sizeof text, "%d %g %g %g %g", e.layer, x1, y1, x2, y2);
      out.push_back(text);
    }
    return out;
  }
};

using Boxes = std::vector<std::string>;

// Units, scales, calls and the command splitting, each on a small file.
TEST_F(Cif, CommandsUnitsAndCallsPlaceTheirBoxes) {
  // Two scales worked through: DS 1 5 2 multiplies by 5/2, so B 4 4 2 2 becomes 10 by 10 at (5,
  // 5), or 0 to 100 units. In DS 2 2 1 the call's offset T 10 0 doubles to 20, but symbol 1's box
  // keeps its own scale; with T 100 100 on top it starts at (120, 100) and stays 2 wide, so 1200
  // to 1220.
  struct Case {
    const char *name;
    // At 100 units per micron a CIF unit is one internal unit, which brings out the rounding: B 3
    // 3 0 0 has its lower corner at -1.5, rounded to -2, and the width of 3 is added to that,
    // giving 1 and not 2.
    double units;  // internal units per micron
    const char *text;
    // Compared in order, so the boxes must also come out in the sequence in which the text draws
    // or calls them.
    Boxes want;
  } cases[] = {
      // 10 by 20 hundredths at (5, 5): 0.1 by 0.2 microns.
      {"a box in hundredths of a micron", 1000, "L metal1; B 10 20 5 5;", {"1 0 -50 100 150"}},
      {"the corner rounds half away from zero", 100, "L metal1; B 3 3 0 0;", {"1 -2 -2 1 1"}},
      {"two commands on one line both count", 1000, "L metal1; B 10 10 5 5; L metal2; B 2 2 1 1;",
       {"1 0 0 100 100", "2 0 0 20 20"}},
      {"a command across lines", 1000, "L\nmetal1;\nB 10\n10\n5 5\n;", {"1 0 0 100 100"}},
      {"a comment of several lines, nested, is skipped", 1000,
       "(first line\nL metal2; B 99 99 0 0;\n(inner) still comment);\nL metal1; B 10 10 5 5;", {"1 0 0 100 100"}},
      {"the CIF layer map names layers too", 1000, "L CMF; B 10 10 5 5;", {"1 0 0 100 100"}},
      {"a direction turns the box", 1000, "L metal1; B 20 10 0 0 0 1;", {"1 -50 -100 50 100"}},
      {"a symbol keeps each box's own direction", 1000,
       "DS 4; L metal1; B 20 10 0 0 0 1; B 20 10 0 0; B 20 10 0 0 1 0; DF; C 4;",
       {"1 -50 -100 50 100", "1 -100 -50 100 50", "1 -100 -50 100 50"}},
      {"DS scales the symbol; a call places it", 1000, "DS 1 5 2; L metal1; B 4 4 2 2; DF; C 1;",
       {"1 0 0 100 100"}},
      {"a symbol keeps a box's fractions", 1000, "DS 1; L metal1; B 2.5 2 1.25 1; DF; C 1;", {"1 1 0 26 20"}},
      {"a symbol keeps numbers past 32 bits", 1000,
       "DS 1 1 1000000000; L metal1; B 2000000000 2000000000 3000000000 1000000000; DF; C 1;", {"1 20 0 40 20"}},
      {"a symbol's shapes take the layer current at its start", 1000,
       "L metal2; DS 1; B 2 2 1 1; P 0 0 0 2 3 2; DF; L metal1; C 1 T 10 0;", {"2 100 0 120 20", "2 100 0 130 20"}},
      {"a symbol is placed only by a call", 1000, "DS 1; L metal1; B 4 4 2 2; DF;", {}},
      {"translation, mirror and rotation in order", 1000,
       "DS 3; L metal1; B 10 2 5 1; DF; C 3 T 100 0; C 3 MX; C 3 R 0 1 T 0 -100; C 3 MY;",
       {"1 1000 0 1100 20", "1 -100 0 0 20", "1 -20 -1000 0 -900", "1 0 -20 100 0"}},
      {"calls inside symbols in their symbol's scale", 1000,
       "DS 1; L metal1; B 2 2 1 1; DF; DS 2 2 1; C 1 T 10 0; C 1 T 20 0; DF; C 2 T 100 100;",
       {"1 1200 1000 1220 1020", "1 1400 1000 1420 1020"}},
      {"DD deletes the symbols from its number up", 1000,
       "DS 1; L metal1; B 2 2 1 1; DF; DS 2; L metal2; B 2 2 1 1; DF; DD 2; C 1; C 2;", {"1 0 0 20 20"}},
      {"a polygon closes at its first point", 1000, "L metal1; P 0 0 0 2 3 2 3 0;", {"1 0 0 30 20"}},
      {"E ends the file", 1000, "L metal1; B 2 2 1 1;\nE\nB 4 4 2 2;", {"1 0 0 20 20"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // All cases read into cif.default, so the boxes of the case before must be gone first.
    gds_free_all();
    if (gdS) gdS->current_entry = nullptr;
    // Set before the read, since the reader turns CIF numbers into internal units as it places the
    // shapes.
    Yscale_set(c.units, -1);
    read(c.text);
    EXPECT_EQ(boxes("cif.default"), c.want);
  }
}

TEST_F(Cif, NodeLabelsBecomeTexts) {
  // The name runs up to the position, so it may hold blanks and parentheses, and the layer after
  // the position is optional.
  read("L metal1; B 10 10 5 5; 94 vdd 5 5 metal2; 94 gnd 1 2;\n94 two (words) -1 2 CMF;");
  auto e = elements("cif.default");
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[1].kind, GDS_TEXT);
  EXPECT_EQ(e[1].text, "vdd");
  EXPECT_EQ(e[1].layer, 2);
  EXPECT_EQ(e[1].points, (std::vector<std::pair<double, double>>{{50, 50}}));
  EXPECT_EQ(e[2].layer, 1) << "without a layer the current one";
  EXPECT_EQ(e[3].text, "two (words)");
  EXPECT_EQ(e[3].points, (std::vector<std::pair<double, double>>{{-10, 20}}));
  // A text in a symbol keeps its fraction until a call places it.
  read("DS 5; 94 in 1.5 2 metal2; DF; C 5 T 10 0;");
  e = elements("cif.default");
  // The structure of the first read is still current, so the new text joins the four elements
  // already there.
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[4].text, "in");
  EXPECT_EQ(e[4].layer, 2);
  // (1.5 + 10) times 10 is 115; a position rounded to whole hundredths inside the symbol would
  // have given 110 or 120.
  EXPECT_EQ(e[4].points, (std::vector<std::pair<double, double>>{{115, 20}}));
}

// The structure is named after the design, or "cif.default" when that
// name is taken; it stays current, so a second read adds to it.
TEST_F(Cif, TheStructureIsNamedAfterTheDesign) {
  char name[] = "chip";
  cktNameG = name;
  read("L metal1; B 2 2 1 1;");
  EXPECT_EQ(boxes("chip").size(), 1u);
  read("L metal1; B 4 4 2 2;");
  EXPECT_EQ(boxes("chip").size(), 2u);
  // Once chip is closed it is no longer added to, and since its name is taken the next read goes
  // to cif.default.
  gds_end_struct();
  read("L metal1; B 2 2 1 1;");
  EXPECT_EQ(boxes("cif.default").size(), 1u);
  // The name is a local array, so the global must not point to it after the test; later tests also
  // count on cif.default.
  cktNameG = nullptr;
}

// Bad input: the file named once, each problem with its line, the rest read.
TEST_F(Cif, BadCommandsAreReportedWithFileAndLine) {
  struct Case {
    const char *name;
    const char *text;
    std::vector<std::string> said;
    // The boxes left after the errors. When symbol 1 calls itself by way of symbol 2, its box is
    // placed once and only the inner call is dropped, so 1 is kept.
    size_t kept;
  } cases[] = {
      {"a box with too few numbers", "L metal1;\nB 10 10 5;\nB 2 2 1 1;",
       {"problem reading ", "in.cif:", "Not enough argument for box command on line:2\n"}, 1},
      {"a box with a word for a number", "L metal1;\nB 10 x 5 5;", {"Bad number x in box command on line:2\n"}, 0},
      {"an unknown layer leaves the last one", "L metal1;\nL nosuch; B 2 2 1 1;",
       {"Layer nosuch has not been defined on line:2.\n"}, 1},
      {"a layer without a GDS2 number", "L nogds;", {"No gds info has be defined for layer nogds on line:1\n"}, 0},
      {"unsupported and unknown commands", "P 0 0 1 1;\nW 1 0 0 1 1;\nR 1 0 0;\n5 x;\nQ;\nDX;",
       {"Not enough arguments for polygon command on line:1\n", "Unsupported command: W\n", "Unsupported command: R\n",
        "Unsupported command: 5\n", "Unknown command: Q\n", "Unknown command: DX\n"},
       0},
      {"a truncated file", "L metal1; B 2 2 1 1;\nB 4 4", {"Command not ended by \";\" at the end of the file, line:2\n"}, 1},
      {"a comment left open", "L metal1; B 2 2 1 1;\n(no end\n", {"Comment not closed at the end of the file; it opened on line:2\n"}, 1},
      {"a symbol that calls itself", "DS 1; L metal1; B 2 2 1 1; C 2; DF;\nDS 2; C 1; DF;\nC 1;",
       {"Symbol 1 calls itself; the call on line:3 is not placed.\n"}, 1},
      {"a call of no symbol", "C 9;", {"Symbol 9 is not defined; the call on line:1 is not placed.\n"}, 0},
      {"a definition left open", "DS 1; L metal1;", {"Definition of symbol 1 not ended by DF.\n"}, 0},
      {"a symbol number no long holds", "DS 1e300; DF;", {"Bad definition start on line:1\n"}, 0},
      {"a bad transformation", "DS 1; DF; C 1 T 1;", {"Bad transformation in call on line:1\n"}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    gds_free_all();
    int result = -1;
    std::string said = read(c.text, &result);
    // Faulty commands do not change the result; of the cases here only the file that does not
    // exist, below, gives 1.
    EXPECT_EQ(result, 0);
    // Substrings, so neither the order of the messages nor extra ones matter.
    for (const std::string &s : c.said) EXPECT_THAT(said, HasSubstr(s));
    EXPECT_EQ(boxes("cif.default").size(), c.kept) << said;
  }
  EXPECT_EQ(read_cif(dir.file("none.cif").c_str()), 1);
}

TEST_F(Cif, UndefinedLayersAreReportedAHundredTimes) {
  std::string text;
  // Each name is different, so a repeated name plays no part in the count.
  for (int i = 0; i < 150; ++i) text += "L no" + std::to_string(i) + ";\n";
  std::string said = read(text);
  size_t n = 0;
  for (size_t at = said.find("has not been defined"); at != std::string::npos; at = said.find("has not been defined", at + 1)) ++n;
  // The other 50 layers share the one closing message, whose wording differs from the text
  // counted.
  EXPECT_EQ(n, 100u);
  EXPECT_THAT(said, HasSubstr("Further layers without a definition are not reported.\n"));
}

TEST_F(Cif, CallsThatDoubleAtEveryLevelStopAtTheLimit) {
  std::string text = "DS 1; L metal1; B 2 2 1 1; DF;\n";
  for (int i = 2; i <= 40; ++i)
    text += "DS " + std::to_string(i) + "; C " + std::to_string(i - 1) + "; C " + std::to_string(i - 1) + "; DF;\n";
  text += "C 40;\n";
  // The limit is a global shared with the other tests, so it is put back right after the read.
  long keep = cif_place_limitG;
  cif_place_limitG = 1000;
  std::string said = read(text);
  cif_place_limitG = keep;
  EXPECT_THAT(said, HasSubstr("Calls place more than 1000 shapes and calls; the rest of the call on line:41 is not placed.\n"));
  // Calls use up the limit as well as shapes, so fewer than 1000 boxes may be there.
  EXPECT_LE(boxes("cif.default").size(), 1000u);
}

// ---- the writer's primitives

class CifWrite : public Cif {
 protected:
  // open_memstream sets the buffer and its length, and both are only up to date after a flush or
  // close; the buffer may also move as it grows, so written() flushes before it reads them.
  char *text = nullptr;
  size_t length = 0;
  FILE *out = nullptr;
  void SetUp() override {
    Cif::SetUp();
    out = open_memstream(&text, &length);
    Cif_WriteStream(out, "mem");
  }
  std::string written() {
    fflush(out);
    return std::string(text, length);
  }
  void TearDown() override {
    // The writer lets go of the stream before it is closed, so it holds no pointer to a dead one.
    Cif_WriteStream(nullptr, nullptr);
    fclose(out);
    // The memory stream leaves its buffer to the caller, and it can be freed only once fclose is
    // done with it.
    free(text);
  }
};

TEST_F(CifWrite, PrimitivesWriteTheirCommands) {
  int m1 = Yreadpar_layer2id("metal1"), m2 = Yreadpar_layer2id("metal2");
  std::string said = ztest::captured([&] {
  Cif_WriteDefine(1, "top", 1, 2);
  Cif_WriteBox(m1, {0, 0, 10, 20});
  // The middle of a width of 11 is 5.5, no whole number, so this box is written as a polygon of
  // its four corners. The layer is the same as before, so no second L command appears.
  Cif_WriteBox(m1, {0, 0, 11, 20});
  Cif_WriteBox(m2, {0, 0, 2, 2});
  // A new definition forgets the current layer: L metal2 is written again although it was the last
  // one used. A null name leaves out the "9" line.
  Cif_WriteDefine(2, nullptr);
  Cif_WriteBox(m2, {0, 0, 2, 2});
  Cif_WriteRotatedBox(m2, 4, 2, {1, 1}, {0, 1});
  // A direction of (0, 0) is no direction, and the box is written without one.
  Cif_WriteRotatedBox(m2, 4, 2, {1, 1}, {0, 0});
  CifPoint ccw[4] = {{0, 0}, {10, 0}, {10, 6}, {0, 6}}, turned[4] = {{0, 5}, {5, 0}, {10, 5}, {5, 10}};
  // With sides along the axes the four points become a box, 10 by 6 around (5, 3); the turned ones
  // below stay a polygon.
  Cif_WriteQuad(m2, ccw);
  Cif_WriteQuad(m2, turned);
  CifPoint seven[7] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}};
  // Seven points are more than one line takes: the output breaks after the fifth pair.
  Cif_WriteWire(m2, 3, 7, seven);
  Cif_WriteFlash(m2, 5, {1, 2});
  Cif_WriteNode("a", {3, 4}, m1);
  Cif_WriteComment("NET x");
  Cif_WriteStartComment();
  Cif_WriteString("free text");
  Cif_WriteEndComment();
  Cif_WriteEndDef();
  Cif_WriteDefDelete(2);
  // A count of one without a list writes the neutral T 0 0, while a count of zero writes the bare
  // call.
  Cif_WriteCall(1, 1);
  Cif_WriteCall(2, 0);
  // The transformations are written in list order, which matters because CIF applies them from
  // left to right.
  CifTransform list[3] = {{CIF_MIRROR_X, 0, 0}, {CIF_ROTATE, 0, 1}, {CIF_TRANSLATE, 5, -5}};
  Cif_WriteCall(2, 3, list);
  Cif_WriteEnd();
  });
  // metal2 is not in the map: it keeps its technology name, with the warning.
  EXPECT_THAT(said, HasSubstr("Cif layer not defined.  Please use iccif_define to map layer.\n"));
  EXPECT_THAT(said, HasSubstr("Using zorvex layer:metal2\n\n"));
  EXPECT_EQ(written(),
            "DS 1 1 2;\n9 top;\nL CMF;\nB 10 20 5 10;\nP 0 0 0 20 11 20 11 0;\nL metal2;\nB 2 2 1 1;\n"
            "DS 2;\nL metal2;\nB 2 2 1 1;\nB 4 2 1 1 0 1;\nB 4 2 1 1;\nB 10 6 5 3;\nP 0 5 5 0 10 5 5 10;\n"
            "W 3 0 0 1 0 2 0 3 0 4 0\n 5 0 6 0;\nR 5 1 2;\n94 a 3 4 CMF;\n(NET x);\n(free text\n);\nDF;\nDD 2;\n"
            "C 1 T 0 0;\nC 2;\nC 2 MX R 0 1 T 5 -5;\nE\n");
}

TEST_F(CifWrite, ATrapezoidOfTwoPointsIsReportedAndWritten) {
  // Top and bottom edge each have length zero, so only the points (1, 0) and (3, 5) remain; the
  // polygon is written all the same.
  std::string said = ztest::captured([&] { Cif_WriteTrap(Yreadpar_layer2id("metal2"), {5, 0, 3, 3, 1, 1}); });
  EXPECT_THAT(said, HasSubstr("Assertion failure in Cif_WriteTrap"));
  EXPECT_EQ(written(), "L metal2;\nP 1 0 3 5;\n");
}

TEST_F(CifWrite, WithoutAStreamNothingIsWritten) {
  // TearDown still closes the memory stream through out, so taking it from the writer here loses
  // nothing.
  Cif_WriteStream(nullptr, nullptr);
  std::string said = ztest::captured([&] { EXPECT_EQ(Cif_WriteBox(1, {0, 0, 2, 2}), 1); });
  EXPECT_THAT(said, HasSubstr("Cif_WriteStream has not been called\n"));
}

}  // namespace
