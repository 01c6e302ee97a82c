// The rule store: layers, layer and pair rules, the store walk, layer
// changes and the path weights derived at the end of the rules.
#include <string>
#include <vector>

#include "testsupport.h"
#include "yrules_testkit.h"

namespace {

using rulestest::RulesTest;

// The complete report for an absent store. GettersWithoutStore compares it for equality, so a
// second message or a missing newline fails as well.
const std::string kNoRules = "ERROR[Yreadpar_errorcheck]:No rules found in parameter file\n";

// Puts an expected report together from its parts. The routine name is passed in because it need
// not match the function called: vertical spacing, for one, reports as Yreadpar_spacing.
std::string missing(const char *routine, const std::string &text) {
  return std::string("ERROR[") + routine + "]:" + text;
}

// ---------------------------------------------------------------- layers

TEST_F(RulesTest, LayerIdsFollowDefinitionWithPseudoLayers) {
  technology();
  EXPECT_EQ(Yreadpar_numlayers(), 4);
  const char *names[] = {"m1", "m2", "cut12", "poly"};
  // Ids start at 1 and the array at 0, hence names[id - 1]. Both directions are checked, so id 3
  // must give "cut12" and "cut12" must give 3.
  for (int id = 1; id <= 4; id++) {
    EXPECT_EQ(Yreadpar_layer2id(names[id - 1]), id);
    EXPECT_STREQ(Yreadpar_id2layer(id), names[id - 1]);
  }
  // The pseudo-layers have negative ids and are not part of the count of 4 above. They leave out
  // -1, which is the answer for an unknown name.
  EXPECT_EQ(Yreadpar_layer2id("ROW"), -3);
  EXPECT_EQ(Yreadpar_layer2id("DOUBLEBACKROW"), -2);
  EXPECT_STREQ(Yreadpar_id2layer(-3), "ROW");
  EXPECT_STREQ(Yreadpar_id2layer(-2), "DOUBLEBACKROW");
  EXPECT_EQ(heard(), "");

  // The plain form reports the unknown name. The underscore form takes a flag, and with 0 it gives
  // the same -1 silently.
  EXPECT_EQ(Yreadpar_layer2id("m9"), -1);
  EXPECT_EQ(heard(), missing("Yreadpar_layer2id", "Layer m9 not defined in the given design rules.\n"));
  EXPECT_EQ(_Yreadpar_layer2id("m9", 0), -1);
  EXPECT_EQ(heard(), "");

  // Ids -1, 0 and beyond n name no layer.
  for (int id : {-1, 0, 5}) {
    // The plain form reports and then falls back to layer 1, so its result alone does not show
    // that the id was bad. The underscore form with flag 0 answers null instead.
    EXPECT_STREQ(Yreadpar_id2layer(id), "m1") << id;
    EXPECT_EQ(heard(), "ERROR[Yreadpar_id2layer]:Layer id:" + std::to_string(id) +
                           " is out of bounds. Numlayers = 4\n\tDefaulting to layer 1.\n\n");
    EXPECT_EQ(_Yreadpar_id2layer(id, 0), nullptr);
    EXPECT_EQ(heard(), "");
  }
  EXPECT_EQ(Yreadpar_id2type(7), YLAYER_METAL);  // layer 1's, always reported
  EXPECT_NE(heard(), "");
  // These two getters do not fall back to layer 1 as Yreadpar_id2type does: ROW has no direction
  // and gives -1, and id 9 of 4 gives null.
  EXPECT_EQ(Yreadpar_idlayer_direction(-3), -1);
  EXPECT_EQ(Yreadpar_idlayer_gds2(9), nullptr);
}

TEST_F(RulesTest, LayerTypeWordsAreExact) {
  // The types are bit values. METAL is 0x42, which is ROUTING's 64 plus 2, and POLY is 0x44, which
  // is 64 plus 4. A null word gives plain ROUTING, while a word in the wrong case or with a suffix
  // gives -1.
  struct Case {
    const char *word;
    int type;
  } cases[] = {
      {"METAL", 0x42},  {"POLY", 0x44},     {"PDIFF", 8},        {"NDIFF", 16},
      {"CUT", 32},      {"ROUTING", 64},    {"BASE", 128},       {"NWELL", 256},
      {"PWELL", 512},   {"NIMPLANT", 1024}, {"PIMPLANT", 2048},  {"BOUNDARY", 4096},
      {"VIRTUAL", 8192}, {nullptr, 64},     {"metal", -1},       {"METAL2", -1},
  };
  // Counts in step with the table, so row n becomes layer "Ln" with id n. The lookups after the
  // loop rely on this: "metal" is row 15 and "METAL2" row 16.
  int id = 0;
  for (const Case &c : cases) {
    std::string name = "L" + std::to_string(++id);
    // An unknown type word is reported, yet the layer is still made and takes the next id. This is
    // an ASSERT because the names and ids of later rows depend on it.
    ASSERT_EQ(Yrules_layer(name.c_str(), nullptr, nullptr, nullptr, 0, 0, nullptr, c.word), id);
    EXPECT_EQ(Yreadpar_id2type(id), c.type) << (c.word ? c.word : "(none)");
    std::string said = heard();
    if (c.type == -1)
      EXPECT_EQ(said, std::string("ERROR[Yrules_layer]:Unknown layer type:") + c.word + " on line:7\n");
    else
      EXPECT_EQ(said, "");
  }
  // The second argument starts the search with 1 and continues it with 0. Types are compared
  // whole: POLY and ROUTING share bit 64 with METAL, but the continued search finds nothing after
  // L1.
  EXPECT_STREQ(Yreadpar_ltype(YLAYER_METAL, 1), "L1");
  EXPECT_EQ(Yreadpar_ltype(YLAYER_METAL, 0), nullptr);
  // Here -1 is looked up like any other stored type, so it finds the two layers whose type word
  // was refused and then ends with null.
  EXPECT_STREQ(Yreadpar_ltype(-1, 1), "L15");
  EXPECT_STREQ(Yreadpar_ltype(-1, 0), "L16");
  EXPECT_EQ(Yreadpar_ltype(-1, 0), nullptr);
}

TEST_F(RulesTest, DirectionWords) {
  // Directions are bits that a quoted list combines: "hori vert" is 1 | 2 = 3, the same as
  // Orthogonal, and "hori hori" stays 1. A null text and an unknown word both give -1, so the
  // reported column tells them apart.
  struct Case {
    const char *text;
    int direction;
    bool reported;
  } cases[] = {
      {nullptr, -1, false},
      {"HORIZONTAL", 1, false},
      {"vertical", 2, false},
      {"Orthogonal", 3, false},
      {"\"hori vert\"", 3, false},
      {"\"VERTICAL\tMINIMAL\"", 0x12, false},
      {"\"hori hori\"", 1, false},
      {"diagonal_increasing", 4, false},
      {"DIAGONAL_DECREASING", 8, false},
      {"diagonal", -1, true},
      {"pins_only", 0x20, false},
      {"never", 0x40, false},
      {"none", 0, false},
      {"ver", -1, true},
      {"bogus", -1, true},
      // Once a list holds an unknown word the direction stays invalid.
      {"\"bogus vert\"", -1, true},
      {"\"vert bogus hori\"", -1, true},
  };
  int id = 0;
  for (const Case &c : cases) {
    std::string name = "L" + std::to_string(++id);
    Yrules_layer(name.c_str(), nullptr, nullptr, nullptr, 0, 0, c.text, "METAL");
    // The layer exists even when its direction is refused, so it can be asked by name. The value
    // "none" gives 0, which is a valid answer and differs from -1.
    EXPECT_EQ(Yreadpar_layer_direction(name.c_str()), c.direction) << (c.text ? c.text : "(none)");
    // The report quotes the whole text as passed, quotation marks included, and not just the word
    // that failed.
    EXPECT_EQ(heard(), c.reported ? std::string("ERROR[Yrules_layer]:Unknown layer direction:") +
                                        c.text + " on line:7\n"
                                  : "");
  }
}

TEST_F(RulesTest, LayerAppearanceAndElectricalValues) {
  // The resistance factor is applied while the layer is built, so it must be set before the loop:
  // 1.5 * 2.0 is stored as 3.0.
  Yscale_resG = 2.0;
  Yscale_capG = 0.0;  // not positive: values kept as given
  // The wanted values have their own columns because default words are replaced: a default color
  // is stored as null and a default stipple as "gray50", in either case of letters. A null stipple
  // stays null and does not become "gray50".
  struct Case {
    const char *gds2, *color, *stipple;
    const char *want_color, *want_stipple;
  } cases[] = {
      {"17:0", "red", "dots.bmp", "red", "dots.bmp"},
      {nullptr, "DEFAULT_COLOR", "DEFAULT", nullptr, "gray50"},
      {nullptr, "default_color", "defaultStipple", nullptr, "gray50"},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  int id = 0;
  for (const Case &c : cases) {
    std::string name = "L" + std::to_string(++id);
    Yrules_layer(name.c_str(), c.gds2, c.color, c.stipple, 1.5, 0.25, nullptr, "METAL");
    EXPECT_EQ(Yreadpar_idlayer_res(id), 3.0);
    EXPECT_EQ(Yreadpar_layer_cap(name.c_str()), 0.25);
    EXPECT_STREQ(Yreadpar_idlayer_gds2(id), c.gds2);
    EXPECT_STREQ(Yreadpar_layer_color(id), c.want_color);
    EXPECT_STREQ(Yreadpar_layer_stipple(id), c.want_stipple);
  }
  EXPECT_STREQ(Yreadpar_layer_gds2("L1"), "17:0");
  // Setting the value answers 1 for a known layer. Id 9 is beyond the four layers built above, so
  // it answers 0.
  EXPECT_EQ(Yrules_layer_gc(2, 12), 1);
  EXPECT_EQ(Yreadpar_layer_gc(2), 12);
  EXPECT_EQ(Yrules_layer_gc(9, 12), 0);
}

// A second layer of an existing name is refused whole: no phantom layer.
TEST_F(RulesTest, SecondLayerOfANameIsRefused) {
  technology();
  // Drops whatever the setup reported, so that the exact comparison below sees the refusal alone.
  heard();
  // Type and direction differ from those m2 already has, so a partial overwrite would show in the
  // checks that follow.
  EXPECT_EQ(Yrules_layer("m2", "9", "blue", nullptr, 1, 1, "HORIZONTAL", "POLY"), 0);
  EXPECT_EQ(heard(), "ERROR[Yrules_make_data]:Rule on line:7 already exists. Ignored.\n");
  EXPECT_EQ(Yreadpar_numlayers(), 4);
  EXPECT_EQ(Yreadpar_layer2id("m2"), 2);
  EXPECT_EQ(Yreadpar_id2type(2), YLAYER_METAL);
  EXPECT_EQ(Yreadpar_idlayer_direction(2), YDIR_VERTICAL);
  // Id 5 is the one a phantom layer would have received after the four existing ones.
  EXPECT_EQ(_Yreadpar_id2layer(5, 0), nullptr);
}

// ---------------------------------------------------------------- rules

// One-name kinds: stored, found, refused a second time, reported when missing.
TEST_F(RulesTest, LayerRuleKinds) {
  technology();
  // Defined so that the loop can use "v12" where a layer name is expected. Without it those builds
  // would be refused like the ones for m9.
  Yrules_via("v12", "m1", "m2", 0, 0, -1);
  Yscale_capG = 1e-3;  // edge capacitances are scaled by it
  // One row per rule kind. The builders share one signature and so do the getters, which lets a
  // single loop run the same checks on each. A null plain marks the kind whose plain form is not
  // tested here.
  struct Kind {
    const char *what;
    int (*build)(const char *, double);
    double (*get)(const char *, int);
    double (*plain)(const char *);  // the form that follows Yreadpar_verbose
    const char *routine;
    const char *message;  // for layer m2
    double stored;        // the value 5 as stored
  } kinds[] = {
      {"width", Yrules_width, _Yreadpar_width, Yreadpar_width, "Yreadpar_width",
       "Width for m2 not defined in the given design rules.\n", 5},
      {"vertical width", Yrules_width_vert, _Yreadpar_width_vert, nullptr, "Yreadpar_width_vert",
       "Width for m2 not defined in the given design rules.\n", 5},
      {"offset", Yrules_offset, _Yreadpar_offset, Yreadpar_offset, "Yreadpar_offset",
       "Offset for m2 not defined in the given design rules.\n", 5},
      {"thickness", Yrules_thickness, _Yreadpar_thickness, Yreadpar_thickness, "Yreadpar_thickness",
       "Thickness for m2 not defined in the given design rules.\n", 5},
      {"minarea", Yrules_minarea, _Yreadpar_minarea, Yreadpar_minarea, "Yreadpar_minarea",
       "minarea for m2 not defined in the given design rules.\n", 5},
      {"minjog", Yrules_minjog, _Yreadpar_minjog, Yreadpar_minjog, "Yreadpar_minjog",
       "Minimum jog amount not defined for layer m2 in the given design rules.\n", 5},
      {"wire extension", Yrules_wire_extension, _Yreadpar_wire_extension, Yreadpar_wire_extension,
       "Yreadpar_wire_extension", "Wire extension for m2 not defined in the given design rules.\n", 5},
      {"edge capacitance", Yrules_edge_capacitance, _Yreadpar_edge_capacitance,
       Yreadpar_edge_capacitance, "Yreadpar_edge_capacitance",
       "Edge capacitance for m2 not defined in the given design rules.\n", 5e-3},
      {"antenna", Yrules_antenna_area_ratio, _Yreadpar_antenna_area_ratio,
       Yreadpar_antenna_area_ratio, "Yreadpar_antenna_area_ratio",
       "antenna area ratio for m2 not defined in the given design rules.\n", 5},
      {"cumulative antenna", Yrules_antenna_cumarea_ratio, _Yreadpar_antenna_cumarea_ratio,
       Yreadpar_antenna_cumarea_ratio, "Yreadpar_antenna_cumarea_ratio",
       "antenna cumulate area ratio for m2 not defined in the given design rules.\n", 5},
  };
  heard();
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.what);
    // The first statement wins: the repeat with 6 is refused with a report, and the getter below
    // still gives the value made from 5.
    EXPECT_EQ(k.build("m1", 5), 1);
    EXPECT_EQ(k.build("m1", 6), 0);
    EXPECT_EQ(heard(), "ERROR[Yrules_make_data]:Rule on line:7 already exists. Ignored.\n");
    // Compared with a tolerance because the edge capacitance is a product, 5 * 1e-3, while the
    // other rows store 5 unchanged.
    EXPECT_DOUBLE_EQ(k.get("m1", 1), k.stored);
    EXPECT_EQ(k.build("v12", 1), 1);  // a via name is a valid rule name
    EXPECT_EQ(k.build("m9", 1), 0);
    EXPECT_EQ(heard(),
              "ERROR[check_layer]:Layer or via:m9 on line:7 has not been defined.  Rule ignored.\n");
    // Layer m2 exists but gets no rule of these kinds in the loop, so -1 means "no such rule"
    // here. The flag decides whether that is reported.
    EXPECT_EQ(k.get("m2", 0), -1.0);
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(k.get("m2", 1), -1.0);
    EXPECT_EQ(heard(), missing(k.routine, k.message));
    if (k.plain) {
      // The plain form has no flag argument, so the global setting is switched instead. It ends at
      // 1, which leaves reporting on for the next row.
      Yreadpar_verbose(0);
      EXPECT_EQ(k.plain("m2"), -1.0);
      EXPECT_EQ(heard(), "");
      Yreadpar_verbose(1);
      EXPECT_EQ(k.plain("m2"), -1.0);
      EXPECT_EQ(heard(), missing(k.routine, k.message));
    }
  }
}

// Two-name kinds: one key whichever order the names come in.
TEST_F(RulesTest, PairRuleKinds) {
  technology();
  Yrules_via("v12", "m1", "m2", 0, 0, -1);
  // Shared by three of the kinds. The names appear in the order asked, m1 before poly.
  const std::string spacing_m1_poly = "Spacing for m1 to poly not defined in the given design rules.\n";
  // Like the table for one-name rules, but builders and getters take two names. Two rows expect
  // the same routine name, since vertical spacing reports under the plain one.
  struct Kind {
    const char *what;
    int (*build)(const char *, const char *, double);
    double (*get)(const char *, const char *, int);
    const char *routine;
    std::string message;  // for m1 and poly
  } kinds[] = {
      {"spacing", Yrules_spacing, _Yreadpar_spacing, "Yreadpar_spacing", spacing_m1_poly},
      {"vertical spacing", Yrules_spacing_vert, _Yreadpar_spacing_vert, "Yreadpar_spacing",
       spacing_m1_poly},
      {"stack spacing", Yrules_spacing_stack, _Yreadpar_spacing_stack, "Yreadpar_spacing_stack",
       spacing_m1_poly},
      {"edge", Yrules_edge, _Yreadpar_edge, "Yreadpar_edge",
       "Edge rule for m1 to poly not defined in the given design rules.\n"},
  };
  heard();
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.what);
    // Built as m2, m1 and then read in both orders. The repeat as m1, m2 is refused because it
    // meets the same key, so the value stays 3 and does not become 4.
    EXPECT_EQ(k.build("m2", "m1", 3), 1);
    EXPECT_EQ(k.get("m1", "m2", 1), 3);
    EXPECT_EQ(k.get("m2", "m1", 1), 3);
    EXPECT_EQ(k.build("m1", "m2", 4), 0);
    EXPECT_EQ(heard(), "ERROR[Yrules_make_data2]:Rule on line:7 already exists. Ignored.\n");
    // A pair may mix a via with a layer. If either name is unknown the rule is refused, and the
    // report gives the name that failed.
    EXPECT_EQ(k.build("v12", "m1", 2), 1);
    EXPECT_EQ(k.get("m1", "v12", 0), 2);
    EXPECT_EQ(k.build("m1", "zz", 2), 0);
    EXPECT_EQ(heard(),
              "ERROR[check_layer]:Layer or via:zz on line:7 has not been defined.  Rule ignored.\n");
    EXPECT_EQ(k.get("m1", "poly", 0), -1);
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(k.get("m1", "poly", 1), -1);
    EXPECT_EQ(heard(), missing(k.routine, k.message));
  }
  // The plain forms take no flag. They must see the 3 stored by the first build in the loop, with
  // the names in either order.
  EXPECT_EQ(Yreadpar_spacing("m2", "m1"), 3);
  EXPECT_EQ(Yreadpar_spacing_stack("m1", "m2"), 3);
  EXPECT_EQ(Yreadpar_edge("m1", "m2"), 3);
}

TEST_F(RulesTest, SameNetStackAndThresholdRules) {
  technology();
  heard();
  // The last argument says whether stacking is allowed and is read back through
  // Yreadpar_stack_samenet: 1 for m1 with m2, 0 for m2 with itself.
  EXPECT_EQ(Yrules_spacing_samenet("m2", "m1", 0.5, 1), 1);
  EXPECT_EQ(Yrules_spacing_samenet("m2", "m2", 0.7, 0), 1);
  EXPECT_EQ(Yreadpar_spacing_samenet("m1", "m2"), 0.5);
  EXPECT_EQ(Yreadpar_stack_samenet("m1", "m2"), 1);
  EXPECT_EQ(Yreadpar_stack_samenet("m2", "m2"), 0);
  // A missing rule gives -1, which keeps it apart from the 0 of a rule that exists but does not
  // allow stacking.
  EXPECT_EQ(_Yreadpar_stack_samenet("m1", "poly", 0), -1);
  EXPECT_EQ(_Yreadpar_spacing_samenet("m1", "poly", 0), -1);
  EXPECT_EQ(heard(), "");

  // Stack: 1 with a stack rule, 0 with only a plain spacing, else -1.
  Yrules_spacing_stack("m1", "m2", 1);
  Yrules_spacing("m1", "m1", 1);
  EXPECT_EQ(Yreadpar_stack("m2", "m1"), 1);
  EXPECT_EQ(Yreadpar_stack("m1", "m1"), 0);
  EXPECT_EQ(_Yreadpar_stack("m1", "poly", 0), -1);
  EXPECT_EQ(heard(), "");
  EXPECT_EQ(Yreadpar_stack("m1", "poly"), -1);
  EXPECT_EQ(heard(), missing("Yreadpar_stack",
                             "Spacing for m1 to poly not defined in the given design rules.\n"));

  // Ranges and thresholds keep every statement.
  EXPECT_EQ(Yrules_spacing_range("m1", "m1", 2, 0.1, YRULES_RANGE_UNBOUNDED), 1);
  // The same pair again is accepted and answers 1, whereas a second Yrules_spacing for a pair is
  // refused as a duplicate.
  EXPECT_EQ(Yrules_spacing_range("m1", "m1", 3, 0.5, 4), 1);
  EXPECT_EQ(Yrules_spacing_threshold("m2", "m1", 1, 1.5, 10), 1);
  EXPECT_EQ(Yrules_spacing_threshold("m1", "m2", 2, 2, 20), 1);
  EXPECT_EQ(heard(), "");
  // With two thresholds stored for the pair, the getter gives the first one stated: spacing 1 with
  // threshold 10, not 2 with 20. The later one is found by the walk below.
  SpacingThreshold *t = Yreadpar_spacing_threshold("m1", "m2");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->spacing, 1);
  EXPECT_EQ(t->second, 1.5);
  EXPECT_EQ(t->threshold, 10);
  EXPECT_EQ(_Yreadpar_spacing_threshold("m1", "poly", 0), nullptr);

  int a, b, ranges = 0, thresholds = 0;
  char kind;
  // The last argument starts the walk with 1 and moves it on with 0, and a null result ends it.
  // The kind letter is set at each step, so it can be counted in the loop body.
  for (void *r = Yreadpar_design_rules(&a, &b, &kind, 1); r; r = Yreadpar_design_rules(&a, &b, &kind, 0)) {
    ranges += kind == 'R';
    thresholds += kind == 'L';
  }
  EXPECT_EQ(ranges, 2);
  EXPECT_EQ(thresholds, 2);
}

TEST_F(RulesTest, EnclosedAreaListAndSwitches) {
  technology();
  // A width of -1.0 stands for an entry without a width. Entries are kept as a list in the order
  // stated, so area 4 comes before area 9.
  EXPECT_EQ(Yrules_minenclosedarea("m1", 4, -1.0), 1);
  EXPECT_EQ(Yrules_minenclosedarea("m1", 9, 0.5), 1);
  const EnclosedAreaEntry *a = Yreadpar_minenclosedarea("m1");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->next, nullptr);
  EXPECT_EQ(a->area, 4);
  EXPECT_EQ(a->width, -1.0);
  EXPECT_EQ(a->next->area, 9);
  EXPECT_EQ(a->next->next, nullptr);
  heard();
  EXPECT_EQ(Yreadpar_minenclosedarea("m2"), nullptr);
  EXPECT_EQ(heard(), missing("Yreadpar_minenclosedaread",
                             "Minimum enclosed area not defined for layer m2 in the given design rules.\n"));

  // Switches: absent -1; a 0 makes no entry, a later value overwrites.
  struct Switch {
    // Setter and getter of one on/off rule. The calls below depend on their order, because 0 has a
    // different effect before and after an entry exists.
    int (*set)(int);
    int (*get)();
  } switches[] = {{Yrules_allow_diagonals, Yreadpar_allow_diagonals},
                  {Yrules_allow_any_angle, Yreadpar_allow_all_angles},
                  {Yrules_via_obs_are_wires, Yreadpar_via_obs_are_wires}};
  for (const Switch &s : switches) {
    EXPECT_EQ(s.get(), -1);
    s.set(0);
    EXPECT_EQ(s.get(), -1);
    s.set(1);
    EXPECT_EQ(s.get(), 1);
    s.set(0);
    EXPECT_EQ(s.get(), 0);
  }
  // Asking for an absent switch gives -1 without a report, unlike the getters for layer rules.
  EXPECT_EQ(heard(), "");
}

// Without a store every getter answers 0 or null, reporting it when asked.
TEST_F(RulesTest, GettersWithoutStore) {
  // Removes the store so that the getters meet none at all, which is a different case from a store
  // that lacks the rule.
  Yrules_free();
  // Brings getters of different shapes to one signature. Pointer results become 1.0 or 0.0, and
  // getters without a flag first pass it to Yreadpar_verbose through the comma operator.
  struct Case {
    const char *what;
    double (*get)(int flag);
  } cases[] = {
      {"width", [](int f) { return _Yreadpar_width("m1", f); }},
      {"spacing", [](int f) { return _Yreadpar_spacing("m1", "m1", f); }},
      {"stack", [](int f) { return (double)_Yreadpar_stack("m1", "m1", f); }},
      {"stack samenet", [](int f) { return (double)_Yreadpar_stack_samenet("m1", "m1", f); }},
      {"threshold", [](int f) { return _Yreadpar_spacing_threshold("m1", "m1", f) ? 1.0 : 0.0; }},
      {"layer2id", [](int f) { return (double)_Yreadpar_layer2id("m1", f); }},
      {"id2layer", [](int f) { return _Yreadpar_id2layer(1, f) ? 1.0 : 0.0; }},
      {"numlayers", [](int f) { return Yreadpar_verbose(f), (double)Yreadpar_numlayers(); }},
      {"pitch", [](int f) { return Yreadpar_verbose(f), Yreadpar_pitch("m1"); }},
      {"diagonals", [](int f) { return Yreadpar_verbose(f), (double)Yreadpar_allow_diagonals(); }},
      {"layer cap", [](int f) { return Yreadpar_verbose(f), Yreadpar_layer_cap("m1"); }},
      {"id2type", [](int f) { return Yreadpar_verbose(f), (double)Yreadpar_id2type(1); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Without a store the answer is 0, not the -1 that a store gives for a missing rule. A caller
    // that tests just for -1 would take this 0 as a real value.
    EXPECT_EQ(c.get(0), 0.0);
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(c.get(1), 0.0);
    EXPECT_EQ(heard(), kNoRules);
  }
  EXPECT_EQ(Yrules_exist(), 0);
  // A builder also answers 0, since there is no store to add to.
  EXPECT_EQ(Yrules_width("m1", 1), 0);
}

TEST_F(RulesTest, StopBuildLeavesTheStoreAlone) {
  technology();
  // While this is set, builders and Yrules_end answer 0 and report nothing. A 0 from a builder
  // therefore does not by itself mean that the rule was faulty.
  Yrules_stop_build(1);
  EXPECT_EQ(Yrules_layer("m3", nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Yrules_width("m1", 1), 0);
  EXPECT_EQ(Yrules_spacing("m1", "m1", 1), 0);
  EXPECT_EQ(Yrules_allow_diagonals(1), 0);
  EXPECT_EQ(Yrules_end(1), 0);
  // The argument -1 asks for the current setting and leaves it as it is, so it still reads 1 here.
  EXPECT_EQ(Yrules_stop_build(-1), 1);
  Yrules_stop_build(0);
  // The refused calls must have left no trace: still four layers, no width for m1, and a switch
  // that reads as absent.
  EXPECT_EQ(Yreadpar_numlayers(), 4);
  EXPECT_EQ(_Yreadpar_width("m1", 0), -1);
  EXPECT_EQ(Yreadpar_allow_diagonals(), -1);
  EXPECT_EQ(heard(), "");
}

// ---------------------------------------------------------------- pitch

TEST_F(RulesTest, DefaultPitch) {
  technology();
  Yrules_width("m1", 0.2);
  Yrules_spacing("m1", "m1", 0.3);
  // The default pitch is width plus spacing, 0.2 + 0.3 = 0.5.
  EXPECT_DOUBLE_EQ(Yreadpar_pitch("m1"), 0.5);  // no via reaches beyond the wire
  // Rectangles carry no via name. They are stated first and belong to the Yrules_via call that
  // follows, so the order of these calls matters.
  Yrules_via_geometry("m1", -0.2, -0.1, 0.2, 0.1);
  // This larger rectangle is on m2 and must not widen the pitch of m1. Counted there, its reach
  // would give 0.1 + 0.3 + 0.9 = 1.3.
  Yrules_via_geometry("m2", -0.9, -0.9, 0.9, 0.9);
  Yrules_via("v12", "m1", "m2", 0, 0, -1);
  // Half the wire, the spacing and the reach of the via's m1 rectangle add up: 0.1 + 0.3 + 0.2 =
  // 0.6.
  EXPECT_DOUBLE_EQ(Yreadpar_pitch("m1"), 0.6);
  // Pattern vias do not count.
  Yrules_via_geometry("m1", -1.0, 0, 0.5, 0.1);
  Yrules_via("vpat", "m1", "m2", 0, 0, -1);
  // Marks the via as a pattern after it is built. Its reach of 1.0 on m1 would otherwise give 0.1
  // + 0.3 + 1.0 = 1.4.
  Yreadpar_via_pattern("vpat", 1);
  EXPECT_DOUBLE_EQ(Yreadpar_pitch("m1"), 0.6);
  // A stated pitch wins; without width or spacing there is none.
  Yrules_pitch("m2", 2.5);
  EXPECT_EQ(Yreadpar_pitch("m2"), 2.5);
  // A pitch that cannot be derived is -1, and so is the pitch of an unknown layer. Neither is
  // reported, as the check at the end shows.
  EXPECT_EQ(Yreadpar_pitch("poly"), -1.0);
  EXPECT_EQ(Yreadpar_pitch("nolayer"), -1.0);
  EXPECT_EQ(heard(), "");
}

// ---------------------------------------------------------------- walk

TEST_F(RulesTest, WalkInKeyOrderAndDeleteCurrent) {
  technology();
  Yrules_width("m2", 0.5);
  Yrules_spacing("m2", "m1", 0.4);
  Yrules_edge("poly", "m1", 0.1);
  Yrules_minarea("m1", 3);  // not walked
  Yrules_via("v12", "m1", "m2", 1, 0, 2.0);  // via kinds are not walked
  Yrules_allow_diagonals(1);
  Yrules_via_obs_are_wires(1);
  // A copy of what one step of the walk delivers. It is needed because the ids, the kind and the
  // current key change with the next step.
  struct Step {
    char kind;
    int id1, id2;
    std::string key;
    double value;
  };
  std::vector<Step> steps;
  int a, b;
  char kind;
  // The type behind the returned pointer depends on the kind. For 'q' it is a RuleEntry whose
  // integer is read, and the other kinds stored here point to a double. A new kind in this test
  // needs its own case.
  for (void *r = Yreadpar_design_rules(&a, &b, &kind, 1); r; r = Yreadpar_design_rules(&a, &b, &kind, 0))
    steps.push_back({kind, a, b, Yreadpar_current_rule_key(),
                     kind == 'q' ? (double)static_cast<RuleEntry *>(r)->integer : *static_cast<double *>(r)});
  // The kind is set to 0 when the walk ends, so a loop may test it instead of the pointer.
  EXPECT_EQ(kind, 0);
  ASSERT_EQ(steps.size(), 4u);  // "f", "m", "l" and the via kinds are not walked
  // A switch belongs to no layer and has a blank as its name, which sorts before the letters and
  // puts it first.
  EXPECT_EQ(steps[0].key, " :q");
  EXPECT_EQ(steps[0].value, 1);
  // The rule was stated as m2, m1, but the key holds m1 first. This single form of the key is what
  // makes lookups independent of the order of names.
  EXPECT_EQ(steps[1].key, "m1/m2:s");
  EXPECT_EQ((std::vector<double>{(double)steps[1].kind, (double)steps[1].id1, (double)steps[1].id2,
                                 steps[1].value}),
            (std::vector<double>{'s', 1, 2, 0.4}));
  EXPECT_EQ(steps[2].key, "m1/poly:E");
  EXPECT_EQ(steps[2].id2, 4);
  EXPECT_EQ(steps[3].key, "m2:w");
  EXPECT_EQ(steps[3].id1, 2);
  EXPECT_EQ(steps[3].value, 0.5);

  // Deleting at the walk's position removes that rule only.
  for (void *r = Yreadpar_design_rules(&a, &b, &kind, 1); r; r = Yreadpar_design_rules(&a, &b, &kind, 0))
    if (kind == 's') {
      // Deleting the current rule does not break the walk: the loop goes on with the 0 form and
      // still reaches its end.
      EXPECT_EQ(Yreadpar_delete_current_rule(), 1);
    }
  // The finished walk has no current rule, so there is nothing to delete and the answer is 0.
  EXPECT_EQ(Yreadpar_delete_current_rule(), 0);
  EXPECT_EQ(_Yreadpar_spacing("m1", "m2", 0), -1);
  EXPECT_EQ(_Yreadpar_edge("m1", "poly", 0), 0.1);
  EXPECT_EQ(Yreadpar_width("m2"), 0.5);
}

// ---------------------------------------------------------------- layer changes

TEST_F(RulesTest, LayerOrder) {
  technology();
  EXPECT_EQ(Yreadpar_layer_order(), nullptr);
  Yrules_layer_order(nullptr);
  // The repeated m1 at the end is ignored, so the order holds four ids although five names are
  // given.
  for (const char *name : {"poly", "m1", "m2", "cut12", "m1"}) Yrules_layer_order(name);
  const int *order = Yreadpar_layer_order();
  ASSERT_NE(order, nullptr);
  // Entries start at index 1 and a 0 ends them, so the range covers four ids and the end mark.
  // Starting at order[0] would read a slot that is not part of the order.
  EXPECT_EQ(std::vector<int>(order + 1, order + 6), (std::vector<int>{4, 1, 2, 3, 0}));
  Yrules_layer_order(nullptr);  // a new order forgets the old one
  Yrules_layer_order("m2");
  // The pointer is fetched again after the new order is stated. The earlier one is not used beyond
  // that point.
  order = Yreadpar_layer_order();
  EXPECT_EQ(std::vector<int>(order + 1, order + 3), (std::vector<int>{2, 0}));
}

TEST_F(RulesTest, ReorderRenumbersLayersAndVias) {
  technology();
  Yrules_width("m2", 0.5);
  Yrules_via("v12", "m1", "m2", 0, 0, -1);
  heard();
  // The array counts from 1 like the ids, so slot 0 is a filler. A count of 3 does not match the
  // four layers and the call is refused.
  const int bad_count[] = {0, 1, 2, 3};
  EXPECT_EQ(Yreadpar_layer_reorder(bad_count, 3), 0);
  EXPECT_EQ(heard(), "ERROR[layer_reorder]:number of layer mismatch\n");
  // Old id 1 appears twice and old id 2 is missing, so this is no permutation. It is refused
  // before any layer moves, as the check of id 1 shows.
  const int repeated[] = {0, 1, 1, 3, 4};
  EXPECT_EQ(Yreadpar_layer_reorder(repeated, 4), 0);
  EXPECT_EQ(heard(), "ERROR[layer_reorder]:layer order index not supplied correctly.\n");
  EXPECT_STREQ(Yreadpar_id2layer(1), "m1");

  const int permutation[] = {0, 4, 2, 1, 3};  // new id k was old id permutation[k]
  // Slot 1 holds 4, so poly gets id 1. Slot 3 holds 1, so m1 moves from id 1 to id 3.
  EXPECT_EQ(Yreadpar_layer_reorder(permutation, 4), 1);
  const char *names[] = {"poly", "m2", "m1", "cut12"};
  for (int id = 1; id <= 4; id++) {
    EXPECT_STREQ(Yreadpar_id2layer(id), names[id - 1]);
    EXPECT_EQ(Yreadpar_layer2id(names[id - 1]), id);
  }
  // Type and direction move with the layer, and rules stored by name, such as the width of m2, are
  // still found.
  EXPECT_EQ(Yreadpar_id2type(4), YLAYER_CUT);
  EXPECT_EQ(Yreadpar_layer_direction("m1"), YDIR_HORIZONTAL);
  EXPECT_EQ(Yreadpar_width("m2"), 0.5);
  int l1, l2;
  // The via must follow the new numbers: m1 is now 3 and m2 is 2. The first layer stays first even
  // though its id is now the larger one.
  ASSERT_EQ(Yreadpar_vianame2layers("v12", &l1, &l2), 1);
  EXPECT_EQ(l1, 3);
  EXPECT_EQ(l2, 2);
}

TEST_F(RulesTest, DeleteMovesTheLastLayer) {
  technology();
  Yrules_width("m1", 0.2);
  // The via uses poly, the last layer, so that the move of poly into the freed id can be checked
  // on the via as well.
  Yrules_via("v12", "m2", "poly", 0, 0, -1);
  EXPECT_EQ(Yrules_layer_delete(0), -1);
  EXPECT_EQ(Yrules_layer_delete(5), -1);
  // The answer is the id that was freed. Poly, the last layer with id 4, takes id 1 so that the
  // ids stay without a gap. Ids held from before the call may now name another layer.
  EXPECT_EQ(Yrules_layer_delete(1), 1);
  EXPECT_EQ(Yreadpar_numlayers(), 3);
  EXPECT_STREQ(Yreadpar_id2layer(1), "poly");
  EXPECT_EQ(Yreadpar_layer2id("poly"), 1);
  EXPECT_EQ(Yreadpar_id2type(1), YLAYER_POLY);
  EXPECT_EQ(_Yreadpar_layer2id("m1", 0), -1);
  EXPECT_EQ(Yreadpar_width("m1"), 0.2);  // its other rules stay
  EXPECT_EQ(Yreadpar_layer2id("ROW"), -3);
  int l1, l2;
  Yreadpar_vianame2layers("v12", &l1, &l2);
  // Layer m2 keeps id 2, while poly has gone from 4 to 1 in the via too.
  EXPECT_EQ(l1, 2);
  EXPECT_EQ(l2, 1);
  // The ids are now 1 poly, 2 m2 and 3 cut12. Deleting the highest id needs no move.
  EXPECT_EQ(Yrules_layer_delete(3), 3);  // the last one
  EXPECT_EQ(Yreadpar_numlayers(), 2);
  EXPECT_EQ(_Yreadpar_layer2id("cut12", 0), -1);
}

TEST_F(RulesTest, ModifyLayer) {
  technology();
  // Gives m1 a width in advance, so that the loop meets a rule to overwrite as well as rules that
  // it has to build.
  Yrules_width("m1", 0.2);
  const double v = 0.75;
  // The enclosed-area code takes two numbers, the area and then the width, where the other numeric
  // codes here read one.
  const double area_width[] = {6, -1.0};
  heard();
  struct Case {
    int code;
    double (*read)();
  } rules[] = {
      {YLAYER_MOD_SPACING, [] { return Yreadpar_spacing("m1", "m1"); }},
      {YLAYER_MOD_WIDTH, [] { return Yreadpar_width("m1"); }},
      {YLAYER_MOD_OFFSET, [] { return Yreadpar_offset("m1"); }},
      {YLAYER_MOD_PITCH, [] { return Yreadpar_pitch("m1"); }},
      {YLAYER_MOD_MINJOG, [] { return Yreadpar_minjog("m1"); }},
      {YLAYER_MOD_MINAREA, [] { return Yreadpar_minarea("m1"); }},
      {YLAYER_MOD_THICKNESS, [] { return Yreadpar_thickness("m1"); }},
      {YLAYER_MOD_ANTENNA_AREA, [] { return Yreadpar_antenna_area_ratio("m1"); }},
      {YLAYER_MOD_ANTENNA_CUMAREA, [] { return Yreadpar_antenna_cumarea_ratio("m1"); }},
      {YLAYER_MOD_CAPACITANCE, [] { return Yreadpar_idlayer_cap(1); }},
      {YLAYER_MOD_RESISTANCE, [] { return Yreadpar_idlayer_res(1); }},
  };
  for (const Case &c : rules) {
    EXPECT_EQ(Yrules_modify_idlayer(1, c.code, &v), 1) << c.code;  // built or overwritten
    // The pitch row follows spacing and width, both 0.75 by then. A derived pitch would be 1.5, so
    // reading 0.75 proves that a stated pitch was stored.
    EXPECT_EQ(c.read(), 0.75) << c.code;
  }
  // The kind of the third argument depends on the code: an integer for type and direction, text
  // for color, stipple and GDS2, and a pointer to double for the numeric rules.
  EXPECT_EQ(Yrules_modify_layer("m2", YLAYER_MOD_TYPE, YLAYER_CUT), 1);
  EXPECT_EQ(Yrules_modify_idlayer(2, YLAYER_MOD_DIRECTION, 0), 1);
  EXPECT_EQ(Yrules_modify_idlayer(2, YLAYER_MOD_COLOR, "green"), 1);
  EXPECT_EQ(Yrules_modify_idlayer(2, YLAYER_MOD_STIPPLE, "hatch"), 1);
  EXPECT_EQ(Yrules_modify_idlayer(2, YLAYER_MOD_GDS2, "31"), 1);
  EXPECT_EQ(Yreadpar_id2type(2), YLAYER_CUT);
  EXPECT_EQ(Yreadpar_idlayer_direction(2), 0);
  EXPECT_STREQ(Yreadpar_layer_color(2), "green");
  EXPECT_STREQ(Yreadpar_layer_stipple(2), "hatch");
  EXPECT_STREQ(Yreadpar_idlayer_gds2(2), "31");
  EXPECT_EQ(heard(), "");

  // The enclosed-area entry of an equal width gets the area, others append.
  Yrules_minenclosedarea("m1", 4, -1.0);
  // The existing entry has width -1.0 too, so its area changes from 4 to 6. The next call has
  // width 0.3, finds no equal entry and adds a second one with area 8.
  EXPECT_EQ(Yrules_modify_idlayer(1, YLAYER_MOD_MINENCLOSEDAREA, area_width), 1);
  const double other[] = {8, 0.3};
  EXPECT_EQ(Yrules_modify_idlayer(1, YLAYER_MOD_MINENCLOSEDAREA, other), 1);
  const EnclosedAreaEntry *a = Yreadpar_minenclosedarea("m1");
  EXPECT_EQ(a->area, 6);
  ASSERT_NE(a->next, nullptr);
  EXPECT_EQ(a->next->area, 8);

  EXPECT_EQ(Yrules_modify_idlayer(9, YLAYER_MOD_WIDTH, &v), 0);
  EXPECT_EQ(heard(), "ERROR[Yrules_modify_idlayer]:Unknown layerid:9\n");
  // The layer exists but 3 is not a parameter code, so the answer is 0 with a report that differs
  // from the one for a bad layer id.
  EXPECT_EQ(Yrules_modify_idlayer(1, 3, &v), 0);
  EXPECT_EQ(heard(), "ERROR[Yrules_modify_idlayer]:Unknown parameter:3\n");
}

// ---------------------------------------------------------------- end of rules

TEST_F(RulesTest, PathWeights) {
  Yscale_set(2.0, -1);
  Yrules_layer("m1", nullptr, nullptr, nullptr, 0, 2, "HORIZONTAL", "METAL");
  Yrules_layer("m2", nullptr, nullptr, nullptr, 0, 4, "VERTICAL", "METAL");
  // Its large capacitance would show at once in the weights below if cut layers were counted.
  Yrules_layer("cut12", nullptr, nullptr, nullptr, 0, 100, nullptr, "CUT");  // not routing
  Yrules_width("m1", 10);
  Yrules_width("m2", 10);
  Yrules_edge_capacitance("m2", 0.5);
  // Static, so that the lambda can count without a capture and still be passed as a plain
  // function. The first call gives 1 + 41 = 42, so a second call inside Yrules_end would be
  // noticed.
  static int called = 0;
  Yreadpar_install_user_func([] { return ++called + 41; });
  EXPECT_EQ(Yrules_end(1), 42);
  // Horizontal 2*10/2 = 10, vertical 4*10/2 + 2*0.5 = 21; normalised by 10.
  EXPECT_DOUBLE_EQ(Yscale_norm_capG, 10);
  // Divided by the norm of 10, the two sums are 1.0 and 2.1. The weights are half of that, 0.5 and
  // 1.05.
  EXPECT_DOUBLE_EQ(SAhorizontal_path_weightG, 0.5);
  EXPECT_DOUBLE_EQ(SAvertical_path_weightG, 1.05);
  EXPECT_DOUBLE_EQ(Yscale_precisionG, 0.5);  // the delay unit over the scale
  EXPECT_DOUBLE_EQ(Yscale_norm_resG, 0.05);
  EXPECT_EQ(heard(), "");
  // The scale is global and outlives this test, so it is set back to 1.
  Yscale_set(1.0, -1);
}

TEST_F(RulesTest, PathWeightsWithoutCapacitances) {
  technology();
  Yrules_width("m1", 1);
  Yrules_width("m2", 1);
  Yrules_width("poly", 1);
  // Missing capacitances lead to a warning, not a failure: Yrules_end still answers 1 and the norm
  // becomes 1.0.
  EXPECT_EQ(Yrules_end(1), 1);
  EXPECT_EQ(Yscale_norm_capG, 1.0);
  EXPECT_EQ(heard(),
            "WARNING[init_parasitics]:Capacitance values cannot be normalized.\n"
            "   Timing driven placement cannot be performed only wire length minimization.\n"
            "   If you intent to run timing driven placement, please check the .par\n"
            "   file for layer capacitances equal to 0.0.\n\n");
}

TEST(RulesEnd, CapacitancesThatCannotBeNormalisedEndTheProgram) {
  // Runs in a separate program because the case ends the process, which would take the other tests
  // with it.
  ztest::RunResult r = ztest::run({ztest::prog("yrules_fatal"), "parasitics"});
  EXPECT_EQ(r.status, 1);
  // Both streams are joined, so the checks do not depend on which one carries the message.
  const std::string said = r.out + r.err;
  EXPECT_NE(said.find("Capacitance values cannot be normalized.\n"), std::string::npos) << said;
  EXPECT_NE(said.find("FATAL. Must exit.\n"), std::string::npos) << said;
}

}  // namespace
