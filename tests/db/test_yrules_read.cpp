// The RULES section reader: statements into the rule store, names that spell
// keywords, the scale forms, delayed rules, includes, syntax errors and the
// parser trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "native.h"
#include "rules.h"
#include "testsupport.h"
#include "ylex.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Reads one RULES text from a fresh rule store at scale 1.
struct Reading {
  // Stays -1 when no lexer comes back, so a failed read cannot pass for the 0 of a clean one.
  int error = -1;
  bool delayed = false;
  std::string messages;
};

// Writes the text to a file, clears what an earlier read left behind, reads, and copies the
// results out before the lexer is ended. The rule store stays in place, so a test can query it
// until the next call.
Reading read_rules(const std::string &text, const std::string &name = "t.par") {
  ztest::TempDir dir;
  std::string path = dir.file(name);
  ztest::write_file(path, text);
  // The store, the delayed flag and the scale are global. Without these three resets, rules and
  // units from an earlier test would show in this one.
  Yrules_free();
  Yrules_delayed(0);
  Yscale_set(1.0, 0);
  Reading r;
  FILE *fp = fopen(path.c_str(), "r");
  YLEX *lexer = nullptr;
  r.messages = ztest::captured([&] { lexer = Yrules_read(fp, path.c_str(), 0); });
  EXPECT_NE(lexer, nullptr);
  // EXPECT does not stop the function, so this return keeps the null lexer from being used below.
  if (!lexer) return r;
  r.error = lexer->error;
  // The argument -1 asks for the flag without changing it.
  r.delayed = Yrules_delayed(-1);
  Ylex_end(lexer, 1 | 2);
  return r;
}

std::string section(const std::string &body) { return "RULES\n" + body + "\nENDRULES\n"; }

}  // namespace

// The technology the end-to-end tests route on, read as a program reads it.
TEST(RulesRead, Nangate45Technology) {
  Yrules_free();
  std::string path = std::string(TEST_DATA_DIR) + "/nangate45/nangate45.par";
  YLEX *handle = nullptr;
  // The whole technology must load without a single message, since any captured text fails the
  // comparison.
  EXPECT_EQ(ztest::captured([&] { handle = Yreadpar_init(path.c_str(), 5, YREADPAR_WHOLE_NAME); }), "");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->error, 0);
  // Nothing follows the rules in this file, so the first request for a further entry gives null.
  EXPECT_EQ(Yreadpar_next(handle, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);

  // Grid 0.005 micron: 200 internal units per micron, three decimals.
  EXPECT_EQ(Yscale_get(), 200.0);
  EXPECT_EQ(Yscale_power(), 3);
  EXPECT_STREQ(Yscale_manufacturing_grid(nullptr), "0.005000");
  // One grid step is one internal unit: 0.005 * 200 = 1.
  EXPECT_EQ(Yscale_mgrid_value(1), 1.0);

  EXPECT_EQ(Yreadpar_numlayers(), 22);
  EXPECT_EQ(Yreadpar_layer2id("metal1"), 3);
  EXPECT_EQ(Yreadpar_layer2id("via9"), 20);
  EXPECT_STREQ(Yreadpar_id2layer(21), "metal10");
  EXPECT_EQ(Yreadpar_id2type(3), YLAYER_METAL);
  EXPECT_EQ(Yreadpar_id2type(4), YLAYER_CUT);
  EXPECT_EQ(Yreadpar_id2type(1), YLAYER_BASE);
  EXPECT_EQ(Yreadpar_layer_direction("metal1"), YDIR_HORIZONTAL);
  EXPECT_EQ(Yreadpar_layer_direction("metal10"), YDIR_VERTICAL);

  struct Metal {
    const char *name;
    double width, spacing, pitch, offset;
  };
  // Lengths are in internal units of 1/200 micron, so a width of 14 is 0.07 micron.
  const Metal metals[] = {
      {"metal1", 14, 13, 28, 14}, {"metal2", 14, 14, 38, 19},  {"metal4", 28, 28, 56, 19},
      {"metal7", 80, 80, 160, 14}, {"metal10", 160, 160, 320, 19},
  };
  for (const Metal &m : metals) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(Yreadpar_width(m.name), m.width);
    EXPECT_EQ(Yreadpar_spacing(m.name, m.name), m.spacing);
    EXPECT_EQ(Yreadpar_pitch(m.name), m.pitch);
    EXPECT_EQ(Yreadpar_offset(m.name), m.offset);
  }
  EXPECT_EQ(Yreadpar_width("via4"), 28);
  EXPECT_EQ(Yreadpar_spacing("via9", "via9"), 176);
  EXPECT_EQ(Yreadpar_thickness("metal9"), 400);
  EXPECT_DOUBLE_EQ(Yreadpar_layer_res("metal1"), 0.38);
  EXPECT_DOUBLE_EQ(Yreadpar_layer_cap("metal1"), 7.7161e-05);
  EXPECT_DOUBLE_EQ(Yreadpar_edge_capacitance("metal2"), 2.5157e-05);
  EXPECT_EQ(Yreadpar_spacing_samenet("metal3", "metal3"), 14);
  EXPECT_EQ(Yreadpar_stack_samenet("via2", "via1"), 1);

  EXPECT_EQ(Yreadpar_numvias(), 27);
  EXPECT_STREQ(Yreadpar_viaId2name(1), "via1_4");
  int lower = 0, upper = 0;
  ASSERT_EQ(Yreadpar_vianame2layers("via8_0", &lower, &upper), 1);
  EXPECT_EQ(lower, Yreadpar_layer2id("metal8"));
  EXPECT_EQ(upper, Yreadpar_layer2id("metal9"));
  // With -1 the call asks for the property and does not set it.
  EXPECT_EQ(Yreadpar_via_default("via1_4", -1), 1);
  EXPECT_DOUBLE_EQ(Yreadpar_via_resistance("via9_0"), 0.5);
  double x1, y1, x2, y2;
  // The last argument starts the walk over the via's rectangles with 1 and goes on with 0. The
  // result is the layer name, and the corners come back through the pointers. The cut comes first,
  // then metal1 with twice the reach.
  const char *layer = Yreadpar_via_geometry("via1_0", &x1, &y1, &x2, &y2, 1);
  ASSERT_NE(layer, nullptr);
  EXPECT_STREQ(layer, "via1");
  EXPECT_EQ(x1, -7);
  EXPECT_EQ(y2, 7);
  layer = Yreadpar_via_geometry("via1_0", &x1, &y1, &x2, &y2, 0);
  EXPECT_STREQ(layer, "metal1");
  EXPECT_EQ(x1, -14);
}

// Every name position that may spell a keyword takes one.
TEST(RulesRead, KeywordsAsNames) {
  // Keywords serve here as layer names, as a via name and as both names of a pair. The first text
  // ends in an order naming WIDTH, which is still read as the keyword and stops the parse.
  Reading r = read_rules(section(
      "LAYER via 0 0 HORIZONTAL ROUTING\n"
      "LAYER WIDTH 0 0 VERTICAL ROUTING\n"
      "LAYER LAYER 0 0 VERTICAL CUT\n"
      "WIDTH via 2\n"
      "WIDTH WIDTH 3\n"
      "SPACING via WIDTH 4\n"
      "EDGE LAYER via 5\n"
      "PITCH LAYER 6\n"
      "VIA VIA via WIDTH GEOMETRY RECT LAYER -1 -1 1 1\n"
      "OVERHANG VIA via 7\n"
      "LAYER_ORDER WIDTH\n"));
  EXPECT_EQ(r.error, 1);  // keywords stay on inside LAYER_ORDER ...
  // The same statements again, except that the order now names via and is closed by END_ORDER.
  // This time the read must succeed.
  r = read_rules(section(
      "LAYER via 0 0 HORIZONTAL ROUTING\n"
      "LAYER WIDTH 0 0 VERTICAL ROUTING\n"
      "LAYER LAYER 0 0 VERTICAL CUT\n"
      "WIDTH via 2\n"
      "WIDTH WIDTH 3\n"
      "SPACING via WIDTH 4\n"
      "EDGE LAYER via 5\n"
      "PITCH LAYER 6\n"
      "VIA VIA via WIDTH GEOMETRY RECT LAYER -1 -1 1 1\n"
      "OVERHANG VIA via 7\n"
      "LAYER_ORDER via END_ORDER"));  // ... where VIA names the layer via
  EXPECT_EQ(r.error, 0);
  EXPECT_THAT(r.messages, Not(HasSubstr("ERROR[")));
  EXPECT_EQ(Yreadpar_layer2id("via"), 1);
  EXPECT_EQ(Yreadpar_layer2id("WIDTH"), 2);
  EXPECT_EQ(Yreadpar_id2type(3), YLAYER_CUT);
  EXPECT_EQ(Yreadpar_width("via"), 2);
  EXPECT_EQ(Yreadpar_width("WIDTH"), 3);
  EXPECT_EQ(Yreadpar_spacing("WIDTH", "via"), 4);
  EXPECT_EQ(Yreadpar_edge("via", "LAYER"), 5);
  EXPECT_EQ(Yreadpar_pitch("LAYER"), 6);
  EXPECT_EQ(Yreadpar_vianame2id("VIA"), 1);
  EXPECT_EQ(Yreadpar_overhang("VIA", "via"), 7);
  int *order = Yreadpar_layer_order();
  ASSERT_NE(order, nullptr);
  // The order counts from index 1, and via was the first layer defined, so its id is 1.
  EXPECT_EQ(order[1], 1);
}

// The statements reach their builders with lengths and areas converted.
TEST(RulesRead, StatementsAndUnits) {
  // With SCALE 100 as the first statement, lengths are multiplied by 100 and areas by 10000.
  // Resistances, ratios and the GDS2 text keep their values.
  Reading r = read_rules(
      "# a comment line before the section\n"
      "RULES\n"
      "SCALE 100\n"
      "/* a block comment\n   over two lines */\n"
      "LAYER m1 GDS2 11 COLOR red STIPPLE dots 0.5 0 HORIZONTAL METAL\n"
      "LAYER m2 0 0 \"hori vert\" METAL\n"
      "LAYER cut12 0 0 none CUT\n"
      "TIME max\n"
      "WIDTH m1 0.2 VERTICAL 0.3\n"
      "SPACING m2 m1 0.25\n"
      "SPACING m1 m1 0.3 LENGTHTHRESHOLD 2\n"
      "SPACING m2 m2 0.3 0.4 LENGTHTHRESHOLD 2\n"
      "SPACING m1 m1 0.3 RANGE 1\n"
      "SPACING m2 m2 0.4 RANGE 1 2 PARALLELRUNLENGTH 0.9\n"
      "SPACING m1 m2 SAMENET STACK 0.1\n"
      "SPACING m2 m2 STACK 0.15\n"
      "SPACINGTABLE m1 m2 PARALLELRUNLENGTH 3\n"
      "MINAREA m1 0.5\n"
      "MINENCLOSEDAREA m1 0.5\n"
      "MINENCLOSEDAREA m1 0.8 0.2\n"
      "MINJOG m1 0.1\n"
      "WIRE_EXTENSION m1 0.05\n"
      "ANTENNAAREARATIO m1 400\n"
      "ANTENNACUMAREARATIO m1 5000\n"
      "VIA v12 m1 m2 DEFAULT TOPOFSTACKONLY PSEUDO PATTERN GEOMETRY\n"
      "  RECT cut12 -0.05 -0.05 0.05 0.05 RESISTANCE 2.5\n"
      "ALLOW_DIAGONALS\n"
      "VIARULE arr SPACING 0.3 0.4\n"
      "VIARULE gen GENERATE LAYER m1 HORIZONTAL OVERHANG 0.05 WIDTH RANGE 0.1 2\n"
      "  LAYER m2 VERTICAL METALOVERHANG 0.02 LAYER cut12 GEOMETRY -0.05 -0.05 0.05 0.05\n"
      "  SPACING 0.2 0.2 RESISTANCE 4 END_VIARULE\n"
      "FORBIDDEN_ZONES m1 m2 (1.0 2.0) ( 3 4 )\n"
      "ENDRULES\n");
  ASSERT_EQ(r.error, 0) << r.messages;
  EXPECT_EQ(Yscale_get(), 100.0);
  EXPECT_STREQ(Yreadpar_idlayer_gds2(1), "11");
  EXPECT_STREQ(Yreadpar_layer_color(1), "red");
  EXPECT_STREQ(Yreadpar_layer_stipple(1), "dots");
  EXPECT_EQ(Yreadpar_layer_color(2), nullptr);
  EXPECT_STREQ(Yreadpar_layer_stipple(2), "gray50");
  EXPECT_EQ(Yreadpar_layer_direction("m2"), YDIR_ORTHOGONAL);
  // TIME max selects the last of the three values in "1:2:3".
  EXPECT_DOUBLE_EQ(Yreadpar_time("1:2:3"), 3.0);
  // One statement sets two rules: 0.2 * 100 = 20 for the width and 0.3 * 100 = 30 for the vertical
  // width.
  EXPECT_EQ(Yreadpar_width("m1"), 20);
  EXPECT_EQ(_Yreadpar_width_vert("m1", 1), 30);
  EXPECT_EQ(Yreadpar_spacing("m1", "m2"), 25);
  SpacingThreshold *t = Yreadpar_spacing_threshold("m2", "m2");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->spacing, 30);
  // This statement gave two spacings, 0.3 and 0.4, which become 30 and 40. The one for m1 gave a
  // single 0.3, which serves as both, so its second value is 30.
  EXPECT_EQ(t->second, 40);
  EXPECT_EQ(t->threshold, 200);
  EXPECT_EQ(Yreadpar_spacing_threshold("m1", "m1")->second, 30);
  EXPECT_EQ(Yreadpar_stack_samenet("m2", "m1"), 1);
  EXPECT_EQ(Yreadpar_spacing_stack("m2", "m2"), 15);
  EXPECT_EQ(Yreadpar_minarea("m1"), 5000);  // an area: times the scale twice
  EnclosedAreaEntry *e = Yreadpar_minenclosedarea("m1");
  ASSERT_NE(e, nullptr);
  // The missing width stays at the mark -1.0 and is not multiplied by the scale.
  EXPECT_EQ(e->width, -1.0);
  ASSERT_NE(e->next, nullptr);
  // The area is 0.8 * 100 * 100 = 8000, while the width beside it is a length, 0.2 * 100 = 20.
  EXPECT_EQ(e->next->area, 8000);
  EXPECT_EQ(e->next->width, 20);
  EXPECT_EQ(Yreadpar_minjog("m1"), 10);
  EXPECT_EQ(Yreadpar_wire_extension("m1"), 5);
  EXPECT_EQ(Yreadpar_antenna_area_ratio("m1"), 400);  // a plain number
  EXPECT_EQ(Yreadpar_antenna_cumarea_ratio("m1"), 5000);
  EXPECT_EQ(Yreadpar_via_default("v12", -1), 1);
  EXPECT_EQ(Yreadpar_via_topofstackonly("v12", -1), 1);
  EXPECT_EQ(Yreadpar_via_pseudo("v12", -1), 1);
  EXPECT_EQ(Yreadpar_via_pattern("v12", -1), 1);
  EXPECT_DOUBLE_EQ(Yreadpar_via_resistance("v12"), 2.5);
  EXPECT_EQ(Yreadpar_allow_diagonals(), 1);
  ViaRuleSpacing *vs = Yreadpar_viarule_spacing("arr");
  ASSERT_NE(vs, nullptr);
  EXPECT_EQ(vs->x, 30);
  EXPECT_EQ(vs->y, 40);
  // Asked in the opposite order to the statement. The spans keep their order: 1.0 to 2.0 gives 100
  // to 200, then 3 to 4 gives 300 to 400.
  ZoneSpan *z = Yreadpar_forbidden_zones("m2", "m1");
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->lower, 100);
  ASSERT_NE(z->next, nullptr);
  EXPECT_EQ(z->next->upper, 400);
  // The via-generation rule is found by walking the store.
  int id1, id2;
  char kind;
  ViaRuleRec *gen = nullptr;
  std::vector<SpacingRange> ranges;
  // The loop runs on the kind, which is 0 at the end. The kind also says what the pointer refers
  // to, so it must be tested before either cast. Ranges are copied, while the via rule is kept as
  // a pointer into the store.
  for (void *v = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind; v = Yreadpar_design_rules(&id1, &id2, &kind, 0)) {
    if (kind == 'G') gen = static_cast<ViaRuleRec *>(v);
    if (kind == 'R') ranges.push_back(*static_cast<SpacingRange *>(v));
  }
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].lower, 100);
  // A range without an upper end gets the unbounded mark unscaled, and a missing run length is 0.
  // The second range gives all three: 200, and 0.9 * 100 = 90.
  EXPECT_EQ(ranges[0].upper, YRULES_RANGE_UNBOUNDED);
  EXPECT_EQ(ranges[0].run_length, 0);
  EXPECT_EQ(ranges[1].spacing, 40);
  EXPECT_EQ(ranges[1].upper, 200);
  EXPECT_EQ(ranges[1].run_length, 90);
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->first.overhang, 5);
  EXPECT_EQ(gen->first.width_high, 200);
  // The LAYER parts fill the record in the order written, so m2 is the second, and VERTICAL is 2.
  EXPECT_EQ(gen->second.direction, 2);
  EXPECT_EQ(gen->cut_spacing_x, 20);
  EXPECT_EQ(gen->resistance, 4);
}

// The forms of the scale statement and the electrical factors.
TEST(RulesRead, ScaleForms) {
  // The leading newline ends the scale statement it is appended to. The resistance of 5 is there
  // for the RESISTANCE case, where 5 * 2 = 10 is expected.
  const std::string layer = "\nLAYER m1 5 0 HORIZONTAL METAL";
  Reading r = read_rules(section("SCALE 1000" + layer));
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(Yscale_get(), 1000.0);
  EXPECT_EQ(Yscale_power(), 3);

  r = read_rules(section("SCALE 100 FIXEDPOINT 2" + layer));
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(Yscale_get(), 100.0);
  EXPECT_EQ(Yscale_power(), 2);

  // Turns the range check on first, so that ALLOW_LARGE has something to lift: 3e6 * 1000 = 3e9
  // must come through whole.
  Yscale_error_check(1);
  r = read_rules(section("SCALE 1000 ALLOW_LARGE" + layer));
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(Yscale_in(3e6), 3e9);  // no longer clamped

  // The factor words are accepted in either case of letters. They must precede the layer, whose
  // resistance is multiplied as it is built.
  r = read_rules(section("SCALE RESISTANCE 2\nSCALE capacitance 3e-3" + layer));
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(Yscale_resG, 2.0);
  EXPECT_EQ(Yscale_capG, 3e-3);
  EXPECT_EQ(Yreadpar_layer_res("m1"), 10.0);

  r = read_rules(section("SCALE bogus 2" + layer));
  // An unknown scale word is reported but is no syntax error, so the read still ends with error 0.
  EXPECT_EQ(r.error, 0);
  EXPECT_THAT(r.messages, HasSubstr("Unknown scale keyword at line:2 in parameter file"));

  r = read_rules(section("MANUFACTURING_GRID 0.005" + layer));
  ASSERT_EQ(r.error, 0);
  EXPECT_STREQ(Yscale_manufacturing_grid(nullptr), "0.005000");
  // The scale follows from the grid, 1 / 0.005 = 200, and the power of 3 matches its three
  // decimals.
  EXPECT_EQ(Yscale_get(), 200.0);
  EXPECT_EQ(Yscale_power(), 3);
}

// Syntax errors report the file, line, token and what was expected, and
// stop the parse there.
TEST(RulesRead, SyntaxErrors) {
  // One faulty body with the parts of the report it must cause. The hint flag is compared both
  // ways, so a hint that appears where none belongs fails as well.
  struct Case {
    const char *body;
    const char *near;            // "  line N near 'X' : Found T."
    const char *expected;        // a token name the report must list
    bool hint;
  };
  const Case cases[] = {
      {"LAYER m1 0 0 HORIZONTAL METAL\nWIDTH m1 WIDTH", "  line 3 near 'WIDTH' : Found WIDTH.\nExpected ",
       "INTEGER", false},
      {"LAYER m1 0 0 HORIZONTAL METAL\nTIME VIA", "  line 3 near 'VIA' : Found VIA.\nExpected ", "STRING", false},
      {"LAYER m1 0 0 HORIZONTAL METAL\nLAYER m2 0 0 HORIZONTAL METAL\n"
       "VIA v m1 m2 PSEUDO DEFAULT",
       "  line 4 near 'DEFAULT' : Found DEFAULT.\nExpected ", "PATTERN", false},
      {"LAYER m1 0 0 HORIZONTAL METAL\nSCALE 1000", "  line 3 near '1000' : Found INTEGER.\nExpected ", "STRING",
       true},
      {"SCALE 1000 FIXEDPOINT x", "  line 2 near 'x' : Found STRING.\nExpected ", "FLOAT", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    // A correct layer is added behind the fault, so that a parser which recovered and went on
    // would be noticed.
    Reading r = read_rules(section(std::string(c.body) + "\nLAYER after 0 0 HORIZONTAL METAL"));
    EXPECT_EQ(r.error, 1);
    EXPECT_THAT(r.messages, HasSubstr("problem reading "));
    EXPECT_THAT(r.messages, HasSubstr("t.par:"));
    EXPECT_THAT(r.messages, HasSubstr(c.near));
    EXPECT_THAT(r.messages, HasSubstr(c.expected));
    EXPECT_EQ(r.messages.find("Hint:is the scale rule the first line in the rules section?") != std::string::npos,
              c.hint);
    EXPECT_EQ(_Yreadpar_layer2id("after", 0), -1);  // nothing after the error is applied
  }
  // The expected tokens come in token order, joined by " | ".
  Reading r = read_rules(section("LAYER m1 0 0 HORIZONTAL METAL\nWIDTH m1 WIDTH"));
  EXPECT_THAT(r.messages, HasSubstr("Expected FLOAT | INTEGER"));
  // An error inside a statement leaves the keywords on for the next section.
  r = read_rules("RULES\nLAYER\n");
  // The text ends in the middle of a LAYER statement. The clean read that follows shows that no
  // lexer state is carried over.
  EXPECT_EQ(r.error, 1);
  r = read_rules(section("LAYER m1 0 0 HORIZONTAL METAL"));
  EXPECT_EQ(r.error, 0);
  EXPECT_FALSE(r.delayed);
}

// A file that does not begin with RULES leaves the rules to another source
// and is handed back from its start.
TEST(RulesRead, DelayedRules) {
  // Three ways of not beginning with RULES: other content first, a comment alone, and an empty
  // file. The RULES further down in the first text does not count.
  const char *texts[] = {"*scale : 1000\nRULES\nENDRULES\n", "# only a comment\n", ""};
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    Reading r = read_rules(text);
    // A delayed read is a success. It is recognised by the flag and by the absence of a store, not
    // by the error field.
    EXPECT_EQ(r.error, 0);
    EXPECT_TRUE(r.delayed);
    EXPECT_FALSE(Yrules_exist());
  }
  ztest::TempDir dir;
  ztest::write_file(dir.file("d.par"), "  *key : v\n");
  FILE *fp = fopen(dir.file("d.par").c_str(), "r");
  YLEX *lexer = Yrules_read(fp, "d.par", 0);
  int length;
  // The line comes back with its leading blanks, so what the reader consumed to find the missing
  // RULES has been returned.
  EXPECT_STREQ(Ylex_get_next_line(lexer, &length), "  *key : v\n");
  Ylex_end(lexer, 1 | 2);
}

// %INCLUDE reads the section from a file beside the including one; nothing
// after ENDRULES is parsed.
TEST(RulesRead, IncludeAndEnd) {
  ztest::TempDir dir;
  ztest::write_file(dir.file("tech.rules"), "RULES\nLAYER m1 0 0 HORIZONTAL METAL\nENDRULES\n");
  // The include gives a bare file name, while the including file is opened by its full path. The
  // name must therefore be resolved against that file's directory.
  ztest::write_file(dir.file("d.par"), "%INCLUDE tech.rules\n*key : v\n");
  Yrules_free();
  FILE *fp = fopen(dir.file("d.par").c_str(), "r");
  YLEX *lexer = nullptr;
  ztest::captured([&] { lexer = Yrules_read(fp, dir.file("d.par").c_str(), 0); });
  ASSERT_NE(lexer, nullptr);
  EXPECT_EQ(lexer->error, 0);
  EXPECT_EQ(Yreadpar_layer2id("m1"), 1);
  Ylex_end(lexer, 1 | 2);

  // The rest of the ENDRULES line and the line after it would be syntax errors if they were
  // parsed.
  Reading r = read_rules("RULES\nLAYER m1 0 0 HORIZONTAL METAL\nENDRULES WIDTH ( garbage\nmore garbage\n");
  EXPECT_EQ(r.error, 0);
}

// Numbers in name positions keep their spelling, so that distinct names
// stay distinct; a fraction is printed with six decimals.
TEST(RulesRead, NumericNames) {
  // Taken as numbers, 8 and 08 would be the same name, and 010 would become 10 or, read as octal,
  // 8. Four separate layers show that the spelling is kept.
  Reading r = read_rules(section(
      "LAYER 010 0 0 HORIZONTAL METAL\nLAYER 8 0 0 VERTICAL METAL\nLAYER 08 0 0 VERTICAL METAL\n"
      "LAYER 1.5 0 0 VERTICAL METAL\nWIDTH 010 3"));
  ASSERT_EQ(r.error, 0) << r.messages;
  EXPECT_EQ(Yreadpar_numlayers(), 4);
  EXPECT_EQ(Yreadpar_layer2id("010"), 1);
  EXPECT_EQ(Yreadpar_layer2id("8"), 2);
  EXPECT_EQ(Yreadpar_layer2id("08"), 3);
  EXPECT_EQ(Yreadpar_layer2id("1.500000"), 4);
  EXPECT_EQ(Yreadpar_width("010"), 3);
  // The width stated for 010 must not have reached layer 8.
  EXPECT_EQ(_Yreadpar_width("8", 0), -1);
}

// A library reader hands over its lexer standing on the word RULES; the
// section's lines continue its count and the lexer goes on after ENDRULES.
TEST(RulesRead, CallersLexer) {
  ztest::TempDir dir;
  std::string path = dir.file("x.lib");
  ztest::write_file(path, "RULES\nLAYER m1 0 0 HORIZONTAL METAL\nWIDTH m1 1\nWIDTH m1 2\nENDRULES\nafter\n");
  // The caller's own token table. With it, a plain word such as RULES or "after" is token 3.
  YRESERVED table[] = {{"FLOAT", 1, YLEX_RESERVED_TOKEN}, {"INTEGER", 2, YLEX_RESERVED_TOKEN}};
  char *value[2];
  FILE *fp = fopen(path.c_str(), "r");
  YLEX *lexer = Ylex_init(fp, YLEX_STREAM, path.c_str(), &table[0], &table[1], 3, value, 0, nullptr);
  ASSERT_EQ(Ylex_yylex(lexer), 3);
  EXPECT_STREQ(yytext, "RULES");
  Yrules_free();
  YLEX *read = nullptr;
  std::string messages = ztest::captured([&] { read = Yrules_read(lexer, path.c_str(), 40); });
  ASSERT_EQ(read, lexer);
  EXPECT_EQ(lexer->error, 0);
  EXPECT_EQ(Yreadpar_width("m1"), 1);
  EXPECT_THAT(messages, HasSubstr("Rule on line:43 already exists. Ignored."));
  // The caller sets its own table again before reading on, since the section was read with the
  // rules keywords. The next word then comes back as token 3.
  _Ylex_init(lexer, &table[0], &table[1], 3, value, 0, nullptr);
  EXPECT_EQ(Ylex_yylex(lexer), 3);
  EXPECT_STREQ(yytext, "after");
  Ylex_end(lexer, 1 | 2);
}

// YYDEBUG set to a digit traces every step on standard output.
TEST(RulesRead, Trace) {
  ztest::TempDir dir;
  ztest::write_file(dir.file("t.par"), section("LAYER m1 0 0 HORIZONTAL METAL"));
  // Runs as a separate program so that YYDEBUG is set in its environment alone and its standard
  // output can be examined.
  ztest::RunResult traced = ztest::run({ztest::prog("rules_read"), dir.file("t.par")}, {{"YYDEBUG", "1"}});
  EXPECT_EQ(traced.status, 0) << traced.err;
  // The state, token and rule numbers come from the parser's tables, so a change to the grammar
  // can alter them and this text must then be updated.
  EXPECT_THAT(traced.out, HasSubstr("\nyydebug: state 0, reading 302 (RULES)\n"
                                     "yydebug: state 0, reducing by rule 4 (include_opt :)\n"
                                     "yydebug: after reduction, shifting from state 0 to state 3\n"));
  EXPECT_THAT(traced.out, HasSubstr("yydebug: state 0, reducing by rule "));
  EXPECT_THAT(traced.out, HasSubstr(", shifting to state "));
  // An empty value counts as off, so setting the variable is not enough to start the trace.
  ztest::RunResult quiet = ztest::run({ztest::prog("rules_read"), dir.file("t.par")}, {{"YYDEBUG", ""}});
  EXPECT_THAT(quiet.out, Not(HasSubstr("yydebug")));
}
