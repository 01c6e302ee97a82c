// The rule language: precedence and the forms of every operation as one
// table of rule texts and the trees they build; versions bound at read
// time; the statements that are refused and their messages; the Dracula
// statement lister.
#include "sizer_testkit.h"

using namespace sizerkit;
using testing::HasSubstr;

namespace {

// tree() indexes this by op->code, so the order has to follow the numeric values of the operation
// codes. A code added in the middle would shift the names after it.
const char *const kCodes[] = {"?", "AND", "OR", "XOR", "SUB", "NOT", "UNDERSIZED", "OVERSIZED", "MCR"};

// A layer's expression as text: inputs by name, operations in prefix form.
std::string tree(const sizer_layer *l) {
  // A null layer becomes text too, so a missing operand shows up as a mismatch in the comparison
  // instead of a crash here.
  if (!l) return "none";
  if (!l->expression) {
    char buffer[300];
    // The result may point into buffer; it is copied into the returned std::string while buffer
    // still exists.
    return sizer_id2layer(l->id, buffer);
  }
  const sizer_op *op = l->expression;
  std::string text = std::string(kCodes[op->code]) + "(" + tree(op->first);
  if (op->second) text += "," + tree(op->second);
  // The casts drop any fraction of the two amounts. In the mask, 1 is WIDTH, 2 is HEIGHT and 3 is
  // both, as the cases below show.
  if (op->code == SIZER_UNDERSIZED || op->code == SIZER_OVERSIZED)
    text += " " + std::to_string(static_cast<int>(op->a)) + " " + std::to_string(static_cast<int>(op->b)) + " m" +
            std::to_string(op->mask);
  return text + ")";
}

class SizerRules : public SizerTest {};

// Read from the table: NOT and MCR bind tightest, then OR, then sizing, and AND comes last, so
// "poly AND diff OR well" groups the OR first. SUB groups from the left. Sizes are stored times
// 100: 1.5 becomes 150, and EPSILON takes one unit off, 2.5 giving 249. A single size fills both
// amounts, even when the mask selects one direction.
TEST_F(SizerRules, PrecedenceAndOperationFormsBuildTheirTrees) {
  struct Case {
    const char *rule, *tree;
  } cases[] = {
      {"poly AND diff OR well", "AND(poly,OR(diff,well))"},
      {"poly OR diff UNDERSIZED 2", "UNDERSIZED(OR(poly,diff) 200 200 m3)"},
      {"poly AND diff OVERSIZED 3", "AND(poly,OVERSIZED(diff 300 300 m3))"},
      {"NOT poly OR diff", "OR(NOT(poly),diff)"},
      {"! poly XOR diff", "XOR(NOT(poly),diff)"},
      {"poly SUB diff SUB well", "SUB(SUB(poly,diff),well)"},
      {"poly SUB ( diff SUB well )", "SUB(poly,SUB(diff,well))"},
      {"MCR poly AND diff", "AND(MCR(poly),diff)"},
      {"poly OVERSIZED WIDTH ( 1 2 )", "OVERSIZED(poly 100 200 m1)"},
      {"poly OVERSIZED HEIGHT ( 1 2 )", "OVERSIZED(poly 100 200 m2)"},
      {"poly OVERSIZED HEIGHT 1.5", "OVERSIZED(poly 150 150 m2)"},
      {"poly UNDERSIZED WIDTH 1", "UNDERSIZED(poly 100 100 m1)"},
      {"poly UNDERSIZED HEIGHT 1", "UNDERSIZED(poly 100 100 m2)"},
      {"poly OVERSIZED 2.5 EPSILON", "OVERSIZED(poly 249 249 m3)"},
      {"poly OR diff OVERSIZED 1 UNDERSIZED 1", "UNDERSIZED(OVERSIZED(OR(poly,diff) 100 100 m3) 100 100 m3)"},
  };
  for (const Case &c : cases) {
    // State is kept between the cases, so every pass adds another version of x, and the check
    // relies on layer("x") returning the newest one.
    std::string text = std::string("x = ") + c.rule + "\n";
    EXPECT_EQ(sizerules_read(text.c_str(), 1), 0) << c.rule;
    EXPECT_EQ(tree(layer("x")), c.tree) << c.rule;
  }
}

TEST_F(SizerRules, NamesAreBoundWhenReadAndLaterAssignmentsAreNewVersions) {
  gdskit::Messages m;
  ASSERT_EQ(sizerules_read("x = poly OR diff\ny = x AND well\nx = poly AND diff\n", 1), 0);
  // y still holds the OR although x has since been assigned an AND: the operand was bound to the
  // version that existed when y was read.
  EXPECT_EQ(tree(layer("y")), "AND(OR(poly,diff),well)");
  sizer_layer *second = layer("x");
  char buffer[300];
  EXPECT_STREQ(sizer_id2layer(second->id, buffer), "x:1");
  EXPECT_EQ(sizer_layer2id("x:1"), second->id);
  // The bare name resolves to version 0 here, while layer("x") above gave the newest version;
  // "x:1" is needed to reach the second by name.
  EXPECT_EQ(sizer_stateG->layers[sizer_layer2id("x")]->version, 0);
  EXPECT_STREQ(sizer_id2layer(0, buffer), "-");
  // A nested expression is an anonymous layer of its own.
  EXPECT_STREQ(sizer_id2layer(second->expression->first->id, buffer), "poly");
  ASSERT_EQ(sizerules_read("LAYERIN poly ENDLAYERS z = ( poly OR poly ) AND poly\n", 1), 0);
  EXPECT_STREQ(sizer_id2layer(layer("z")->expression->first->id, buffer), "L:0");
  // The rule layers in statement order.
  ASSERT_EQ(sizer_stateG->rule_count, 4);
  // The two reads add up to the statements x, y, x, z, and the nested expression of z is not
  // counted. Index 3 holds the second x, the third statement, so the list is counted from 1.
  EXPECT_STREQ(sizer_stateG->rules[3]->name, "x");
}

// Result 0 beside a message means the text parsed but a rule was rejected or a layer was unknown;
// result 1 means a syntax error stopped the read.
TEST_F(SizerRules, StatementsAndTheirMessages) {
  struct Case {
    const char *rules;
    int result;
    const char *message;  // in what was printed
  } cases[] = {
      {"x = poly\n", 0, "Invalid rule. Expected expression not layer:x\n"},
      {"x = ( poly )\n", 0, "Invalid rule. Expected expression not layer:x\n"},
      {"x = nosuch OR poly\n", 0, "Layer:nosuch is not defined on line:1.\n"},
      {"LAYERIN poly ICLAYERS ENDLAYERS x = poly OR diff\n", 1,
       "problem reading script: line 1 near 'ICLAYERS' : Found ICLAYERS.\n"
       "Expected FLOAT | INTEGER | STRING | ENDLAYERS\n"},
      {"LAYERIN poly ENDLAYERS\n", 1, "Found end-of-file.\nExpected FLOAT | INTEGER | STRING | CELLIN | CELLOUT | LAYEROUT\n"},
      {"", 1, "Found end-of-file.\nExpected "},
      {"KEEPOUT ON poly DUETO diff SPACING 1\n", 1, "Found KEEPOUT."},
      {"LAYERIN nosuch ENDLAYERS x = poly OR poly\n", 0, "Layer is not defined.\n"},
      {"x = poly AND\n", 1, "line 1 near '' : Found end-of-file.\nExpected FLOAT | INTEGER | STRING | NOT | LEFT_PAREN | MCR\n"},
  };
  for (const Case &c : cases) {
    // Layers left by the case before could define a name that this one expects to be missing, so
    // each case starts from empty state.
    sizer_free();
    gdskit::Messages m;
    EXPECT_EQ(sizerules_read(c.rules, 1), c.result) << c.rules;
    EXPECT_THAT(m.text, HasSubstr(c.message)) << c.rules;
  }
  // With 0 as the second argument the text is a file name, and a file that cannot be opened gives
  // -1, distinct from the 1 of a syntax error.
  EXPECT_EQ(sizerules_read("no/such/file.rules", 0), -1);
}

TEST_F(SizerRules, OutputsKeepoutsCellsAndTheKeepOption) {
  // LAYEROUT may name x before the rule that defines it.
  ASSERT_EQ(sizerules_read("# a comment line\n/* and a\n comment */\n"
                           "LAYEROUT ( x 31:0 ) ICLAYERS ENDLAYERS\n"
                           "x = poly OR diff\n"
                           "KEEPOUT ON metal1 DUETO poly SPACING 0.5\n"
                           "KEEPOUT ON metal1 DUETO poly SPACING 1\n"
                           "PORT metal1 TEXT poly PORT metal1 CONNECTS diff\n"
                           "CELLIN \"in cell\" CELLOUT 17 CELLOUT out\n",
                           1),
            0);
  sizer_state *s = sizer_stateG;
  std::vector<std::string> outputs;
  for (int i = 0; i < s->output_count; ++i)
    outputs.push_back(std::string(s->outputs[i]->name) + "=" + (s->outputs[i]->text ? s->outputs[i]->text : "-"));
  // The list is ordered by name, not by statement: ICLAYERS adds the four input layers around x.
  EXPECT_EQ(outputs, (std::vector<std::string>{"diff=2:0", "metal1=4:0", "poly=1:0", "well=3:0", "x=31:0"}));
  ASSERT_EQ(s->keepout_count, 1);
  // Both KEEPOUT statements name the same pair, so one definition remains, with the spacing 1
  // stored as 100 rather than the 50 of the first.
  EXPECT_EQ(s->keepout_defs[0]->spacing, 100);
  EXPECT_STREQ(s->cell_in, "in cell");
  // The second CELLOUT replaces the 17.
  EXPECT_STREQ(s->cell_out, "out");
  // A later LAYEROUT starts the list again, unless the list is kept.
  ASSERT_EQ(sizerules_read("LAYEROUT ( x 32:0 ) ENDLAYERS\n", 1), 0);
  EXPECT_EQ(s->output_count, 1);
  sizer_options(1);
  ASSERT_EQ(sizerules_read("LAYEROUT ( a 33:0 ) ENDLAYERS\n", 1), 0);
  EXPECT_EQ(s->output_count, 2);
  // a was added after x but sorts before it.
  EXPECT_STREQ(s->outputs[0]->name, "a");
}

TEST_F(SizerRules, DraculaDecksListTheirStatementNames) {
  ztest::write_file("deck", "LAYER poly 1\n  LAYER diff 2\n; AND not\n\n   \nAND poly diff x\n");
  std::string err = ztest::stderr_of([] { EXPECT_EQ(dracularules_read("deck"), 0); });
  // A name is listed once, at its first use, so the indented second LAYER adds nothing; comment
  // and blank lines are skipped.
  EXPECT_EQ(err, "LAYER\nAND\n");
  EXPECT_EQ(dracularules_read("missing"), 1);
}

}  // namespace
