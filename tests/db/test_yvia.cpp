// Vias, via flags, overhangs, via-generation rules, via-array spacings and
// forbidden zones in the rule store.
#include <string>
#include <vector>

#include "testsupport.h"
#include "yrules_testkit.h"

namespace {

using rulestest::RulesTest;

// One shape of a via as the store hands it back. Doubles are compared exactly, which works because
// the tests expect the very values they put in.
struct Rect {
  std::string layer;
  double x1, y1, x2, y2;
  bool operator==(const Rect &) const = default;
};

// Collects the shapes of a via in stored order. The last argument 1 starts the walk and 0
// continues it, and null ends it. The caller holds no position, so a walk has to be finished
// before another is started.
std::vector<Rect> geometry(const char *via) {
  std::vector<Rect> out;
  double x1, y1, x2, y2;
  for (const char *l = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1); l;
       l = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0))
    out.push_back({l, x1, y1, x2, y2});
  return out;
}

// Walks the vias of a layer pair with the same start and continue argument as geometry(), in the
// order they were defined.
std::vector<std::string> vias_between(const char *a, const char *b) {
  std::vector<std::string> out;
  for (const char *v = Yreadpar_vianame(a, b, 1); v; v = Yreadpar_vianame(a, b, 0)) out.push_back(v);
  return out;
}

TEST_F(RulesTest, ViasAndTheirIds) {
  technology();
  // Shapes are gathered before their via is named; the next Yrules_via takes all that are pending.
  // So v12 owns both of these and v12b none.
  Yrules_via_geometry("m1", -1, -2, 1, 2);
  Yrules_via_geometry("cut12", -0.5, -0.5, 0.5, 0.5);
  EXPECT_EQ(Yrules_via("v12", "m1", "m2", 1, 0, 2.5), 1);
  // The answer is the new via's id, counted from 1. The pair is given the other way round here on
  // purpose, and -1 stands for no resistance.
  EXPECT_EQ(Yrules_via("v12b", "m2", "m1", 0, 1, -1), 2);
  // heard() hands over the messages since its last call, so each check sees just what the calls in
  // between have said.
  EXPECT_EQ(heard(), "");
  EXPECT_EQ(Yreadpar_numvias(), 2);
  EXPECT_EQ(Yreadpar_vianame2id("v12b"), 2);
  EXPECT_EQ(Yreadpar_vianame2id("v99"), 0);
  EXPECT_STREQ(Yreadpar_viaId2name(2), "v12b");
  EXPECT_STREQ(Yreadpar_viaId2name(Yreadpar_numlayers() + 2), "v12b");  // numbered after the layers
  // An id out of range is reported and then answered with the first via rather than null.
  EXPECT_STREQ(Yreadpar_viaId2name(0), "v12");
  EXPECT_EQ(heard(),
            "ERROR[Yreadpar_viaId2name]:Via id:0 is out of bounds. Numvias = 2\n\tDefaulting to via id 1.\n\n");

  int l1 = 0, l2 = 0;
  EXPECT_EQ(Yreadpar_vianame2layers("v12b", &l1, &l2), 1);
  EXPECT_EQ(l1, 2);  // as the statement names them
  EXPECT_EQ(l2, 1);
  EXPECT_EQ(Yreadpar_vianame2layers("v99", &l1, &l2), 0);
  EXPECT_EQ(heard(), "ERROR[Yreadpar_vianame2layers]:Via:v99 not found.\n");
  // The underscore form with a last argument of 0 answers the same but stays silent; the next
  // heard() would show a message otherwise.
  EXPECT_EQ(_Yreadpar_vianame2layers("v99", &l1, &l2, 0), 0);

  EXPECT_EQ(geometry("v12"), (std::vector<Rect>{{"m1", -1, -2, 1, 2}, {"cut12", -0.5, -0.5, 0.5, 0.5}}));
  EXPECT_EQ(geometry("v12b"), std::vector<Rect>{});
  EXPECT_EQ(heard(), "ERROR[Yreadpar_via_geometry]:Could not find via geometry for via:v12b.\n");

  // The pair lookup ignores order: one via was stated as m1 m2, the other as m2 m1, and both are
  // found.
  EXPECT_EQ(vias_between("m2", "m1"), (std::vector<std::string>{"v12", "v12b"}));
  EXPECT_EQ(vias_between("m1", "poly"), std::vector<std::string>{});
  EXPECT_EQ(heard(), "ERROR[Yreadpar_vianame]:Could not find a via between layers m1 and poly.\n");

  EXPECT_EQ(Yreadpar_via_resistance("v12"), 2.5);
  EXPECT_EQ(Yreadpar_via_resistance("v12b"), -1.0);
  const double r = 4.0;
  // The letter 'y' selects the resistance. It is set where none was given and replaced where 2.5
  // stood; the letter 'x' is refused without a message.
  EXPECT_EQ(Yrules_modify_via("v12b", 'y', &r), 1);
  EXPECT_EQ(Yrules_modify_via("v12", 'y', &r), 1);
  EXPECT_EQ(Yrules_modify_via("v12", 'x', &r), 0);
  EXPECT_EQ(Yreadpar_via_resistance("v12b"), 4.0);
  EXPECT_EQ(Yreadpar_via_resistance("v12"), 4.0);
  EXPECT_EQ(heard(), "");
}

TEST_F(RulesTest, ViaOnAnUndefinedLayerIsDroppedWithItsGeometry) {
  technology();
  // This shape belongs to the via refused next and must not pass to v12, which follows it.
  Yrules_via_geometry("m1", 0, 0, 1, 1);
  EXPECT_EQ(Yrules_via("vx", "m1", "m7", 0, 0, -1), 0);
  EXPECT_EQ(heard(),
            "ERROR[check_layer]:Layer or via:m7 on line:7 has not been defined.  Rule ignored.\n");
  EXPECT_EQ(Yreadpar_numvias(), 0);
  EXPECT_EQ(Yrules_via("v12", "m1", "m2", 0, 0, -1), 1);
  EXPECT_EQ(_Yreadpar_vianame2layers("vx", nullptr, nullptr, 0), 0);
  // v12 has no geometry, and asking for it would add a message that this check is not about.
  Yreadpar_verbose(0);
  EXPECT_EQ(geometry("v12"), std::vector<Rect>{});  // the next via starts with no geometry

  // Without the exit-on-error flag a shape on an undefined layer is kept.
  Yreadpar_verbose(1);
  Yreadpar_exit_on_error(0);
  Yrules_via_geometry("m9", 0, 0, 1, 1);
  EXPECT_EQ(heard(), "ERROR[Yreadpar_layer2id]:Layer m9 not defined in the given design rules.\n");
  // The id is 2, so the refused vx used up no number. The shape keeps the layer name as it was
  // given, although m9 has no id.
  EXPECT_EQ(Yrules_via("v12c", "m1", "m2", 0, 0, -1), 2);
  EXPECT_EQ(geometry("v12c"), (std::vector<Rect>{{"m9", 0, 0, 1, 1}}));
}

TEST(ViaGeometry, UndefinedLayerEndsTheProgramWhenAsked) {
  // Runs in a program of its own because the error ends the process, which would take the test
  // runner with it.
  ztest::RunResult r = ztest::run({ztest::prog("yrules_fatal"), "viageometry"});
  EXPECT_EQ(r.status, 1);
  const std::string said = r.out + r.err;
  EXPECT_NE(said.find("Layer or via:m9 on line:0 has not been defined."), std::string::npos) << said;
}

// A second via of a name gets an id and a pair entry; the rest is refused.
TEST_F(RulesTest, SecondViaOfAName) {
  technology();
  Yrules_via("v12", "m1", "m2", 0, 0, -1);
  Yrules_via_geometry("m2", 0, 0, 1, 1);
  // The name already has its layers, so that part is refused. Geometry, default flag and
  // resistance had not been set by the first statement and are taken from this one.
  EXPECT_EQ(Yrules_via("v12", "m2", "poly", 1, 0, 3.0), 2);
  EXPECT_EQ(heard(),
            "ERROR[Yrules_make_data]:Rule on line:7 already exists. Ignored.\n"
            "ERROR[Yrules_via]:Problem with via:v12 layers\n");
  EXPECT_EQ(Yreadpar_numvias(), 2);
  EXPECT_EQ(vias_between("poly", "m2"), std::vector<std::string>{"v12"});
  int l1, l2;
  Yreadpar_vianame2layers("v12", &l1, &l2);
  // Still the upper layer of the first statement, m2; the second one would have put poly here.
  EXPECT_EQ(l2, 2);
  EXPECT_EQ(Yreadpar_via_default("v12", -1), 1);  // there was no first one to refuse it

  Yrules_via_geometry("m1", 0, 0, 2, 2);
  // By now the name has geometry, a default flag and a resistance as well, so nothing is replaced:
  // the shape on m2 and the 3.0 stay.
  Yrules_via("v12", "m1", "m2", 1, 1, 5.0);
  EXPECT_EQ(heard(),
            "ERROR[Yrules_make_data]:Rule on line:7 already exists. Ignored.\n"
            "ERROR[Yrules_via]:Problem with via:v12 layers\n"
            "ERROR[Yrules_make_data]:Rule on line:7 already exists. Ignored.\n"
            "ERROR[Yrules_via]:Problem with via:v12 geometry\n"
            "ERROR[Yrules_make_data]:Rule on line:7 already exists. Ignored.\n"
            "ERROR[Yrules_via]:Problem with via:v12 default\n"
            "ERROR[Yrules_make_data]:Rule on line:7 already exists. Ignored.\n"
            "ERROR[Yrules_via]:Problem with via:v12 default\n");
  EXPECT_EQ(geometry("v12"), (std::vector<Rect>{{"m2", 0, 0, 1, 1}}));
  EXPECT_EQ(Yreadpar_via_resistance("v12"), 3.0);
}

// The four flags share one calling rule: -1 asks, 1 sets, 0 clears, and the answer is the state
// after the call. The first two start at 1 because the via statement sets them.
TEST_F(RulesTest, ViaFlags) {
  technology();
  Yrules_via("v12", "m1", "m2", 1, 1, -1);
  struct Flag {
    const char *what;
    int (*flag)(const char *, int);
    int initially;
  } flags[] = {
      {"default", Yreadpar_via_default, 1},
      {"top of stack only", Yreadpar_via_topofstackonly, 1},
      {"pseudo", Yreadpar_via_pseudo, 0},
      {"pattern", Yreadpar_via_pattern, 0},
  };
  for (const Flag &f : flags) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(f.flag("v12", -1), f.initially);
    EXPECT_EQ(f.flag("v12", 1), 1);
    // Setting a flag twice must neither fail nor toggle it.
    EXPECT_EQ(f.flag("v12", 1), 1);
    EXPECT_EQ(f.flag("v12", -1), 1);
    EXPECT_EQ(f.flag("v12", 0), 0);
    EXPECT_EQ(f.flag("v12", -1), 0);
    Yrules_stop_build(1);  // only asks
    // The flag was cleared just above and the build is stopped, so the 1 is ignored and the answer
    // remains 0.
    EXPECT_EQ(f.flag("v12", 1), 0);
    // Lets the next round set its flag again.
    Yrules_stop_build(0);
  }
  EXPECT_EQ(heard(), "");
}

TEST_F(RulesTest, Overhangs) {
  technology();
  Yrules_via("v12", "m1", "m2", 0, 0, -1);
  EXPECT_EQ(Yrules_overhang("v12", "m1", 0.05), 1);
  // Overhangs are looked up by via first and layer second. The reverse order is a different key
  // and answers -1.0, the value for an undefined overhang.
  EXPECT_EQ(Yreadpar_overhang("v12", "m1"), 0.05);
  EXPECT_EQ(_Yreadpar_overhang("m1", "v12", 0), -1.0);  // the given order is kept
  EXPECT_EQ(Yreadpar_overhang("m1", "v12"), -1.0);
  EXPECT_EQ(heard(), "ERROR[Yreadpar_overhang]:Overhang for m1 to v12 not defined in the given design rules.\n");
  // A repeated pair is refused with 0 and a message.
  EXPECT_EQ(Yrules_overhang("v12", "m1", 0.07), 0);
  EXPECT_EQ(heard(), "ERROR[Yrules_make_data2]:Rule on line:7 already exists. Ignored.\n");
  EXPECT_EQ(Yrules_overhang("v99", "m1", 0.07), 0);
  EXPECT_EQ(heard(),
            "ERROR[check_layer]:Layer or via:v99 on line:7 has not been defined.  Rule ignored.\n");
  int a, b;
  char kind;
  ASSERT_NE(Yreadpar_design_rules(&a, &b, &kind, 1), nullptr);
  EXPECT_EQ(kind, 'O');
  // The key keeps the stated order, via before layer, followed by the kind.
  EXPECT_STREQ(Yreadpar_current_rule_key(), "v12/m1:O");
}

// A rule is gathered between init and end, and end stores it if two routing layers and a cut layer
// were named. In the last case m8 is skipped, which leaves m1 and m2 without a cut.
TEST_F(RulesTest, ViaGenerationRules) {
  technology();
  struct Case {
    const char *what;
    std::vector<const char *> layers;
    bool stored;
  } cases[] = {
      {"two routing layers and a cut", {"m1", "cut12", "m2"}, true},
      {"one routing layer", {"m1", "cut12"}, false},
      {"no cut layer", {"m1", "m2"}, false},
      {"undefined layers are ignored", {"m1", "m8", "m2"}, false},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own name, since a second rule of a name is refused and would hide the
    // result.
    std::string name = "VR" + std::to_string(++n);
    Yrules_viarule_init(name.c_str());
    for (const char *l : c.layers) Yrules_viarule_layer(l);
    Yrules_viarule_end(name.c_str());
    int a, b, found = 0;
    char kind;
    // The walk passes rules of all kinds, so the record may be read as a ViaRuleRec only after the
    // kind is known to be 'G'.
    for (void *r = Yreadpar_design_rules(&a, &b, &kind, 1); r; r = Yreadpar_design_rules(&a, &b, &kind, 0))
      found += kind == 'G' && name == static_cast<ViaRuleRec *>(r)->name;
    EXPECT_EQ(found, c.stored ? 1 : 0);
  }
  // Discards the messages of the cases above, so that the exact text expected at the end of this
  // test stands alone.
  heard();

  // Options go to the routing layer named last.
  Yrules_viarule_init("GEN");
  Yrules_viarule_overhang(9);  // no layer named yet: ignored
  Yrules_viarule_layer("m1");
  Yrules_viarule_direction(1);
  Yrules_viarule_range(0.1, 2);
  Yrules_viarule_overhang(0.3);
  Yrules_viarule_layer("cut12");
  Yrules_viarule_cut_rect(-0.1, -0.1, 0.1, 0.1);
  Yrules_viarule_cut_spacing(0.4, 0.5);
  Yrules_viarule_metal_overhang(0.2);  // still m1
  Yrules_viarule_layer("m2");
  Yrules_viarule_direction(2);
  Yrules_viarule_metal_overhang(0.6);
  Yrules_viarule_resistance(1.5);
  EXPECT_EQ(Yrules_viarule_end("GEN"), 1);
  int a, b;
  char kind;
  ViaRuleRec *rule = nullptr;
  for (void *r = Yreadpar_design_rules(&a, &b, &kind, 1); r; r = Yreadpar_design_rules(&a, &b, &kind, 0))
    if (kind == 'G' && std::string("GEN") == static_cast<ViaRuleRec *>(r)->name) {
      rule = static_cast<ViaRuleRec *>(r);
      // The rule is filed under the ids of its two routing layers, m1 and m2; the cut layer is
      // kept inside the record.
      EXPECT_EQ(a, 1);
      EXPECT_EQ(b, 2);
    }
  ASSERT_NE(rule, nullptr);
  // An exact match: the mask marks the layers, range and overhangs that were given. Direction, cut
  // and resistance leave no bit, and the overhang of 9 given too early left none either.
  EXPECT_EQ(rule->present, YVIARULE_LAYER1 | YVIARULE_LAYER2 | YVIARULE_RANGE1 | YVIARULE_OVERHANG1 |
                               YVIARULE_METALOVERHANG1 | YVIARULE_METALOVERHANG2);
  EXPECT_EQ((std::vector<double>{(double)rule->first.direction, rule->first.width_low, rule->first.width_high,
                                 rule->first.overhang, rule->first.metal_overhang}),
            (std::vector<double>{1, 0.1, 2, 0.3, 0.2}));
  EXPECT_EQ(rule->second.direction, 2);
  EXPECT_EQ(rule->second.metal_overhang, 0.6);
  // The id of cut12.
  EXPECT_EQ(rule->cut_layer, 3);
  EXPECT_EQ((std::vector<double>{rule->cut_x1, rule->cut_y1, rule->cut_x2, rule->cut_y2,
                                 rule->cut_spacing_x, rule->cut_spacing_y, rule->resistance}),
            (std::vector<double>{-0.1, -0.1, 0.1, 0.1, 0.4, 0.5, 1.5}));

  Yrules_viarule_init("GEN");
  for (const char *l : {"m1", "cut12", "m2"}) Yrules_viarule_layer(l);
  // The duplicate shows up at the end of the rule, not at its start: init and the layers are
  // accepted first.
  EXPECT_EQ(Yrules_viarule_end("GEN"), 0);
  EXPECT_EQ(heard(),
            "ERROR[Yrules_make_data]:Rule on line:7 already exists. Ignored.\n"
            "ERROR[Yrules_viarule_end]:Problem with via:GEN generate rule\n");
  // The refused end has also dropped the rule being built, so a layer has nothing to join.
  EXPECT_EQ(Yrules_viarule_layer("m1"), 0);  // nothing pending
}

TEST_F(RulesTest, ViaArraySpacing) {
  // Works without technology(): an array spacing is stored by name and names no layers.
  EXPECT_EQ(Yrules_viarule_spacing("ARR", 0.4, 0.6), 1);
  const ViaRuleSpacing *s = Yreadpar_viarule_spacing("ARR");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->x, 0.4);
  EXPECT_EQ(s->y, 0.6);
  EXPECT_STREQ(s->name, "ARR");
  EXPECT_EQ(Yrules_viarule_spacing("ARR", 1, 1), 0);
  EXPECT_EQ(heard(),
            "ERROR[Yrules_make_data]:Rule on line:7 already exists. Ignored.\n"
            "ERROR[Yreadpar_viarule_spacing]:Problem with via:ARR viarule spacing\n");
  EXPECT_EQ(Yreadpar_viarule_spacing("NONE"), nullptr);
  EXPECT_EQ(heard(), "ERROR[Yreadpar_viarule_spacing]:Spacing for NONE array spacing is not defined "
                     "in the given design rules.\n");
  EXPECT_EQ(_Yreadpar_viarule_spacing("NONE", 0), nullptr);
  EXPECT_EQ(heard(), "");
}

TEST_F(RulesTest, ForbiddenZones) {
  technology();
  // Reads the spans of a pair as low and high ends. A span added without a value carries -1.0.
  auto spans = [](const char *a, const char *b) {
    std::vector<std::pair<double, double>> out;
    for (const ZoneSpan *z = Yreadpar_forbidden_zones(a, b); z; z = z->next) {
      EXPECT_EQ(z->value, -1.0);
      out.emplace_back(z->lower, z->upper);
    }
    return out;
  };
  Yrules_forbidden_zone("m2", "m1");
  // The zone statement opens an entry and each call adds a span to it, in order. The pair was
  // stated as m2 m1 and is read as m1 m2.
  for (double low : {1.0, 5.0, 9.0}) Yrules_add_zone(low, low + 1);
  EXPECT_EQ(spans("m1", "m2"), (std::vector<std::pair<double, double>>{{1, 2}, {5, 6}, {9, 10}}));

  // A second statement for the pair is a second entry.
  Yrules_forbidden_zone("m1", "m2");
  Yrules_add_zone(20, 30);
  int a, b, entries = 0;
  char kind;
  for (void *r = Yreadpar_design_rules(&a, &b, &kind, 1); r; r = Yreadpar_design_rules(&a, &b, &kind, 0))
    if (kind == 'z') {
      entries++;
      // The ids 1 and 2 in either order, as the two statements name the pair both ways round.
      EXPECT_EQ(a + b, 3);
    }
  EXPECT_EQ(entries, 2);

  // An undefined layer leaves nothing pending; the end of the rules drops it too.
  heard();
  EXPECT_EQ(Yrules_forbidden_zone("m1", "mz"), 0);
  EXPECT_NE(heard(), "");
  EXPECT_EQ(Yrules_add_zone(1, 2), 0);
  // The pair is valid but gets no span before the rules end, so no entry for it is found
  // afterwards.
  Yrules_forbidden_zone("poly", "m1");
  Yrules_end(0);
  EXPECT_EQ(Yrules_add_zone(1, 2), 0);
  EXPECT_EQ(Yreadpar_forbidden_zones("m1", "poly"), nullptr);
  Yrules_free();
  EXPECT_EQ(Yreadpar_forbidden_zones("m1", "m2"), nullptr);
}

// Deleting moves the last via into the freed id: va, vb and vc are 1, 2 and 3, and without va vc
// becomes 1 while vb keeps 2. An id held across a deletion may therefore name another via.
TEST_F(RulesTest, DeleteVia) {
  technology();
  Yrules_via_geometry("m1", 0, 0, 1, 1);
  Yrules_via("va", "m1", "m2", 1, 1, 2.0);
  Yreadpar_via_pseudo("va", 1);
  Yrules_via_geometry("m1", 0, 0, 1, 1);
  Yrules_via("vb", "m1", "m2", 0, 0, -1);
  Yrules_via_geometry("m2", 0, 0, 1, 1);
  Yrules_via("vc", "m2", "poly", 0, 0, -1);
  EXPECT_EQ(Yreadpar_delete_via("va"), 1);
  EXPECT_EQ(Yreadpar_numvias(), 2);
  EXPECT_STREQ(Yreadpar_viaId2name(1), "vc");  // the last via took its id
  EXPECT_EQ(vias_between("m1", "m2"), std::vector<std::string>{"vb"});
  EXPECT_EQ(_Yreadpar_vianame2layers("va", nullptr, nullptr, 0), 0);
  // The geometry of va is gone and asking for it would be reported; messages come back on before
  // the second deletion is checked.
  Yreadpar_verbose(0);
  EXPECT_EQ(geometry("va"), std::vector<Rect>{});
  EXPECT_EQ(Yreadpar_via_default("va", -1), 0);
  // These stay with the name.
  EXPECT_EQ(Yreadpar_via_topofstackonly("va", -1), 1);
  EXPECT_EQ(Yreadpar_via_pseudo("va", -1), 1);
  EXPECT_EQ(Yreadpar_via_resistance("va"), 2.0);
  Yreadpar_verbose(1);
  heard();
  EXPECT_EQ(Yreadpar_delete_via("va"), 0);
  EXPECT_EQ(heard(), "ERROR[Yreadpar_vianame2layers]:Via:va not found.\n");
  // The same move again: vc leaves id 1, and vb, the last one, takes it.
  EXPECT_EQ(Yreadpar_delete_via("vc"), 1);
  EXPECT_EQ(Yreadpar_numvias(), 1);
  EXPECT_STREQ(Yreadpar_viaId2name(1), "vb");
}

TEST_F(RulesTest, ViaGettersWithoutStore) {
  // With the store gone, the getters must answer a neutral value and say so, instead of reading
  // freed rules.
  Yrules_free();
  const std::string no_rules = "ERROR[Yreadpar_errorcheck]:No rules found in parameter file\n";
  EXPECT_EQ(Yreadpar_numvias(), 0);
  EXPECT_EQ(heard(), no_rules);
  EXPECT_EQ(Yreadpar_viaId2name(1), nullptr);
  EXPECT_EQ(heard(), no_rules);
  EXPECT_EQ(Yreadpar_via_pseudo("v", 1), 0);
  EXPECT_EQ(heard(), no_rules);
  // Without a store the answer is 0.0, not the -1.0 of an overhang that is merely undefined.
  EXPECT_EQ(_Yreadpar_overhang("v", "m1", 0), 0.0);
  EXPECT_EQ(_Yreadpar_vianame2layers("v", nullptr, nullptr, 0), 0);
  EXPECT_EQ(Yreadpar_forbidden_zones("m1", "m2"), nullptr);
  EXPECT_EQ(heard(), "");
  // A via statement does not create a store by itself; it is refused with 0.
  EXPECT_EQ(Yrules_via("v", "m1", "m2", 0, 0, -1), 0);
}

}  // namespace
