// Model pins and ports: points, rectangles, secondary geometry, one-point
// ports, the port-position check, electrical values, soft pins and groups.
#include <algorithm>

#include "rules.h"
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;
using dbtest::lineG;
using Points = std::vector<std::pair<double, double>>;

class DbPin : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // The rules are global and may still hold layers from an earlier test. Starting from an empty
    // table makes m1 layer 1, the number the tests below pass directly.
    Yrules_free();
    Yrules_init();
    Yrules_layer("m1", nullptr, nullptr, nullptr, 0, 0, "HORIZONTAL", "METAL");
    Yrules_width("m1", 20);  // internal units: 0.2 at scale 100
    // The scales are globals as well, and one test changes them, so they return to 1 before each
    // test of this fixture.
    Yscale_capG = Yscale_norm_capG = Yscale_resG = Yscale_norm_resG = 1.0;
  }
  void TearDown() override {
    Yrules_free();
    DbTest::TearDown();
  }
};

TEST_F(DbPin, PinsLinkInOrderAndTakeTypes) {
  YMODEL *v = cell("PINS");
  Ystructure_pin_name("a", 0);
  // The type call replaces the whole word, so an attribute set before it is lost. Attributes that
  // should last have to be set after the type.
  Ystructure_pin_attribute(YPIN_FREEWAY);
  Ystructure_pin_type("INPUT");
  EXPECT_EQ(v->pins->type, YPIN_INPUT);  // attributes set earlier are cleared
  Ystructure_pin_name("b", 0);
  Ystructure_pin_type("SHIELD");
  Ystructure_pin_name("c", 0);
  Ystructure_pin_type("XYZ");
  EXPECT_NE(heard().find("Unknown pin type:XYZ for pin:c model:PINS\n"), std::string::npos);
  Ystructure_pin_type("");
  EXPECT_NE(heard().find("No pin type specified for pin:c model:PINS\n"), std::string::npos);
  EXPECT_EQ(pin_names(v), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(v->pins->next->type, YPIN_SHIELD);
  // An unknown or empty type word is reported but does not raise the abort flag.
  EXPECT_EQ(Ystructure_abortG, 0);

  // The comparison respects case: "input" gives 0 just as an empty word does, while the word
  // UNKNOWN has a code of its own, 1.
  struct Case {
    const char *word;
    int code;
  } types[] = {{"BIDIR", 4},   {"FEED", 8},   {"GROUND", 6},  {"OUTPUT", 3}, {"POWER", 5},
               {"SPECIAL", 7}, {"SHIELD", 9}, {"UNKNOWN", 1}, {"input", 0},  {"", 0}};
  for (const Case &c : types) EXPECT_EQ(Ystructure_check_pin_type(c.word), c.code) << c.word;
  YMPIN global{};
  global.type = YPIN_POWER;
  EXPECT_TRUE(Ystructure_net_global_pin(&global));
  // The type word carries attribute bits beside the base type; a bidirectional highway pin is not
  // taken for a global one.
  global.type = YPIN_BIDIRECTIONAL | YPIN_HIGHWAY;
  EXPECT_FALSE(Ystructure_net_global_pin(&global));

  // Logical equivalence rings: two pins, then three, each ring closed.
  Ystructure_pin_lequiv("a", 1);
  Ystructure_pin_lequiv("b", 0);
  YMPIN *a = v->pins, *b = a->next, *c = b->next;
  EXPECT_EQ(a->equiv, b);
  EXPECT_EQ(b->equiv, a);
  // The links are cleared by hand so that the ring of three is not built on top of the ring of
  // two.
  a->equiv = b->equiv = nullptr;
  Ystructure_pin_lequiv("a", 1);
  Ystructure_pin_lequiv("b", 0);
  Ystructure_pin_lequiv("c", 0);
  std::vector<YMPIN *> ring{a};
  // The size limit ends the walk if the ring is closed wrongly and never comes back to a. The pins
  // are then compared as a set, because their order in the ring is not fixed.
  for (YMPIN *p = a->equiv; p && p != a && ring.size() < 4; p = p->equiv) ring.push_back(p);
  std::sort(ring.begin(), ring.end());
  std::vector<YMPIN *> all{a, b, c};
  std::sort(all.begin(), all.end());
  EXPECT_EQ(ring, all);
  // Three steps from c must lead back to c, which a shorter ring or an open chain would fail.
  EXPECT_EQ(c->equiv ? c->equiv->equiv->equiv : nullptr, c) << "the ring closes";
  Ystructure_pin_lequiv("nope", 0);
  EXPECT_NE(heard().find("Could not find modelpin:nope for logical equivalence\n"),
            std::string::npos);
  EXPECT_EQ(Ystructure_abortG, 1);
}

TEST_F(DbPin, LayerIdsFromTheRules) {
  lineG() = 4;
  EXPECT_EQ(Ystructure_layer_id("m1"), 1);
  EXPECT_EQ(heard(), "");
  // An unknown name falls back to layer 1, the same answer as for m1, so the message is the only
  // sign of the error.
  EXPECT_EQ(Ystructure_layer_id("nosuch"), 1);
  EXPECT_NE(heard().find("Probable line for error:4.\n"), std::string::npos);
}

TEST_F(DbPin, OnePointPortBecomesLayerWideSquare) {
  for (int setting : {1, 0}) {
    cell(setting ? "ONEPT_ON" : "ONEPT_OFF");
    Ystructure_port_1port(setting);
    Ystructure_pin_name("in", 0);
    Ystructure_pin_type("INPUT");
    YPORT *p = Ystructure_port_name("in");
    Ystructure_port_init(YPORTKIND_PORT);
    Ystructure_port_layer(1);
    Ystructure_add_pt(100, 200);
    Ystructure_port_end();
    if (setting) {
      // Half the layer width of 20 is added and subtracted on both axes: 100 becomes 90 and 110,
      // 200 becomes 190 and 210. With the setting off, the single point is kept.
      EXPECT_EQ(points(p->x, p->y, p->numpts),
                (Points{{90, 190}, {90, 210}, {110, 210}, {110, 190}}));
    } else {
      EXPECT_EQ(p->numpts, 1);
    }
  }
  // A layer the rules do not know is reported and the point stays.
  cell("ONEPT_BAD");
  Ystructure_port_1port(1);
  Ystructure_pin_name("in", 0);
  YPORT *p = Ystructure_port_name("in");
  // The rules of this fixture define layer 1 alone, so there is no width from which to build the
  // square.
  Ystructure_port_layer(5);
  Ystructure_add_pt(1, 1);
  Ystructure_port_end();
  EXPECT_EQ(p->numpts, 1);
  EXPECT_NE(heard().find("Model:ONEPT_BAD has pin:in port:in with invalid layer:5\n"),
            std::string::npos);
}

TEST_F(DbPin, RectanglesBecomePointsThenSecondaryGeometry) {
  cell("RECTS");
  Ystructure_pin_name("a", 0);
  YPORT *p = Ystructure_port_name("a");
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_rect(1);
  Ystructure_add_pt(0, 0);
  Ystructure_add_pt(5, 5);
  Ystructure_port_rect_end();
  // The port already has its own four points from the first rectangle, so this one and the next go
  // to secondary geometry.
  Ystructure_port_rect(1);
  Ystructure_add_pt(5, 5);
  Ystructure_add_pt(0, 0);
  // The 0 continues the open record, without a Ystructure_port_rect_end in between. That is why
  // one record ends up with two rectangles and has no successor.
  Ystructure_port_rect(0);
  Ystructure_add_pt(9, 1);
  Ystructure_add_pt(7, 3);
  Ystructure_port_rect_end();
  Ystructure_port_end();
  EXPECT_EQ(points(p->x, p->y, p->numpts), (Points{{0, 0}, {0, 5}, {5, 5}, {5, 0}}));
  ASSERT_NE(p->pgeom, nullptr);
  YPGEOM *g = p->pgeom;
  EXPECT_EQ(g->kind, 1);
  ASSERT_EQ(g->count, 2);
  // Rectangles count from 1, and their corners are put in order: (5, 5) and (0, 0) are stored as
  // 0, 0, 5, 5, and (9, 1) and (7, 3) as 7, 1, 9, 3.
  EXPECT_EQ((std::vector<double>{g->rect[1].x1, g->rect[1].y1, g->rect[1].x2, g->rect[1].y2}),
            (std::vector<double>{0, 0, 5, 5}));
  EXPECT_EQ((std::vector<double>{g->rect[2].x1, g->rect[2].y1, g->rect[2].x2, g->rect[2].y2}),
            (std::vector<double>{7, 1, 9, 3}));
  EXPECT_EQ(g->next, nullptr);

  // Copies own their vectors, share the soft pin, and go to the pin's head.
  YPORT *c = Ystructure_port_copy(Ystructure_current_pin(), p, 1);
  EXPECT_EQ(Ystructure_current_pin()->ports, c);
  EXPECT_NE(c->x, p->x);
  EXPECT_NE(c->pgeom->rect, g->rect);
  EXPECT_EQ(c->pgeom->count, 2);
  // Both ports are named a now. The search meets the copy first because it stands at the head.
  EXPECT_EQ(Ystructure_port_find(Ystructure_current_pin(), "a"), c);
  // Setup walks to the wanted port and its last secondary geometry.
  Ystructure_port_setup(Ystructure_current_pin(), p, 0);
  EXPECT_EQ(Ystructure_current_port(), p);

  // A polygon secondary geometry is finished as its port is: two corners
  // become the rectangle's four points.
  YPORT *q = Ystructure_port_name("b");
  Ystructure_add_pt(0, 0);
  Ystructure_add_pt(5, 5);
  // From here on, points go to the secondary polygon and no longer to q, until the port ends and
  // both are finished.
  YPGEOM *poly = Ystructure_port_secondary();
  ASSERT_NE(poly, nullptr);
  Ystructure_add_pt(7, 1);
  Ystructure_add_pt(9, 3);
  Ystructure_port_end();
  EXPECT_EQ(points(q->x, q->y, q->numpts), (Points{{0, 0}, {0, 5}, {5, 5}, {5, 0}}));
  EXPECT_EQ(poly->kind, 0);
  EXPECT_EQ(points(poly->x, poly->y, poly->count), (Points{{7, 1}, {7, 3}, {9, 3}, {9, 1}}));
}

TEST_F(DbPin, OddPortPointCountIsReported) {
  cell("ODDPORT");
  lineG() = 9;
  Ystructure_pin_name("a", 0);
  YPORT *p = Ystructure_port_name("pa");
  // No point repeats the first, so there is nothing to drop: the odd count stays and is reported
  // with the current line.
  for (auto [x, y] : Points{{0, 0}, {0, 5}, {5, 5}}) Ystructure_add_pt(x, y);
  Ystructure_port_end();
  std::string text = heard();
  EXPECT_NE(text.find("Port:pa of model:ODDPORT has an odd number of points:3.\n"),
            std::string::npos);
  EXPECT_NE(text.find("Probable line:9."), std::string::npos);
  EXPECT_EQ(p->numpts, 3);
}

TEST_F(DbPin, PortOutsideBoundarySetsAbortExceptFpga) {
  Ystructure_check_ports(1);
  struct Case {
    int type;
    double x, y;
    bool outside;
  } cases[] = {
      {YMODEL_STANDARD, 50, 50, false}, {YMODEL_STANDARD, 100, 0, false},  // on the edge
      {YMODEL_STANDARD, 101, 50, true}, {YMODEL_STANDARD, 50, -1, true},
      {YMODEL_FPGA, 150, 50, false},
  };
  int n = 0;
  for (const Case &c : cases) {
    // Every case gets a model name of its own, so that no case repeats, and merges into, the model
    // of the one before.
    std::string name = "CHECK" + std::to_string(n++);
    cell(name.c_str(), c.type);
    // The flag would otherwise carry over from an earlier case that lies outside.
    Ystructure_abortG = 0;
    lineG() = 12;
    heard();
    Ystructure_pin_name("a", 0);
    Ystructure_port_name("pa");
    // The check happens as the point is added: the message is expected without ending the port.
    // The model box is 0 to 100 on both axes, and a point on the edge counts as inside.
    Ystructure_add_pt(c.x, c.y);
    std::string text = heard();
    EXPECT_EQ(Ystructure_abortG, c.outside ? 1 : 0) << name;
    EXPECT_EQ(text.find("the port <pa> assigned to model <" + name + "> on line:12 is\n") !=
                  std::string::npos,
              c.outside)
        << text;
    if (c.outside) {
      EXPECT_NE(text.find("outside the models's bounding box:\n\tmodel l:0 r:100 b:0 t:100 pin x:"),
                std::string::npos)
          << text;
    }
  }
}

TEST_F(DbPin, ElectricalValuesAndFlags) {
  // Scale and norm differ here so that both show in the results. The numbers fit value times scale
  // over norm: a resistance of 3 gives 3 * 3 / 1 = 9, and a capacitance of 1 gives 1 * 4 / 2 = 2.
  Yscale_capG = 4.0;
  Yscale_norm_capG = 2.0;
  Yscale_resG = 3.0;
  Yscale_norm_resG = 1.0;
  cell("ELEC");
  Ystructure_pin_name("a", 0);
  YPORT *p = Ystructure_port_name("pa");
  // Without a word both directions are set, and a known word sets one of them whatever its case.
  // An unknown word sets neither and is reported.
  struct Case {
    const char *word;
    float lh, hl;
  } cases[] = {{nullptr, 9, 9}, {"HIGHLOW", 0, 9}, {"lowhigh", 9, 0}, {"sideways", 0, 0}};
  for (const Case &c : cases) {
    p->res_lh = p->res_hl = 0;
    Ystructure_port_resistance(3, c.word);
    EXPECT_EQ(p->res_lh, c.lh) << (c.word ? c.word : "none");
    EXPECT_EQ(p->res_hl, c.hl) << (c.word ? c.word : "none");
  }
  EXPECT_NE(heard().find("Unknown keyword:sideways on line:0\n"), std::string::npos);
  Ystructure_port_capacitance(1);
  EXPECT_EQ(p->cap, 2.0f);
  Ystructure_pin_capacitance(2);  // a port already has a capacitance
  EXPECT_EQ(p->cap, 2.0f);
  // Zero counts as not set, so the pin's value now reaches the port: 2 * 4 / 2 = 4.
  p->cap = 0;
  Ystructure_pin_capacitance(2);
  EXPECT_EQ(p->cap, 4.0f);

  Ystructure_port_unequiv(3);
  Ystructure_port_optional(0x100);  // low byte 0: clear
  Ystructure_port_generate(1);
  Ystructure_port_insulator(1);
  // A zero argument takes the flag away again, so the insulator bit is missing from the result
  // below.
  Ystructure_port_insulator(0);
  Ystructure_port_no_change();
  EXPECT_EQ(p->flags, YPORT_UNEQUIV | YPORT_GENERATE | YPORT_NO_CHANGE);

  // The port kind sets the conductor and keepout-port flags.
  struct Kind {
    int kind;
    int conductor, flags;
  } kinds[] = {{YPORTKIND_PORT, 0, 0}, {YPORTKIND_CONDUCTOR, 1, 0}, {YPORTKIND_KEEPOUT, 0, 0x10}};
  for (const Kind &k : kinds) {
    YPORT *port = Ystructure_port_name("pk");
    Ystructure_port_init(k.kind);
    EXPECT_EQ(port->conductor, k.conductor) << k.kind;
    EXPECT_EQ(port->flags, k.flags) << k.kind;
  }
}

TEST_F(DbPin, SoftPortsAndPortGroups) {
  Ystructure_add_model("SOFT", YMODEL_SOFTCELL, 0);
  YMODEL *v = Ystructure_version_init("v0");
  Ystructure_pin_name("a", 1);
  YPORT *pa = Ystructure_port_name("pa");
  Ystructure_port_init(YPORTKIND_SOFT);
  // Starting the port as soft creates its soft pin record, which the side, space and group calls
  // below work on.
  ASSERT_NE(pa->softpin, nullptr);
  EXPECT_EQ(pa->numpts, 1);  // the point (0, 0)
  Ystructure_side_restrict(Ystructure_side_index("left"));
  // The first slot of sides holds the count and the sides follow in the order given: two sides,
  // then 1 for "left" and 4 for "b".
  Ystructure_side_restrict(Ystructure_side_index("b"));
  EXPECT_EQ((std::vector<int>(pa->softpin->sides, pa->softpin->sides + 3)),
            (std::vector<int>{2, 1, 4}));
  Ystructure_portspace(0.2, 0.8);
  EXPECT_EQ(Ystructure_abortG, 0);
  Ystructure_pin_name("b", 1);
  Ystructure_port_name("pb");
  Ystructure_port_init(YPORTKIND_SOFT);

  // The group name is copied: the reader's text may be overwritten.
  char name[] = "g1";
  YPORT *g = Ystructure_port_group(name, 1);
  name[0] = 'x';
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->name, "g1");
  EXPECT_EQ(v->numportgroups, 1);
  // Port groups are ports themselves, kept in a vector that counts from 1.
  EXPECT_EQ(v->portgroups[1], g);
  // The role tells what a soft pin is: 3 for a group standing alone, 1 for a port taken into a
  // group, and 2 for a group taken into another group.
  EXPECT_EQ(g->softpin->role, 3);
  // Members are looked up by name and go to the group made last. The second argument is stored as
  // the member's fixed value.
  Ystructure_portg_add("pa", 1);
  Ystructure_portg_add("pb", 0);
  EXPECT_EQ(g->softpin->nummembers, 2);
  EXPECT_EQ(pa->softpin->role, 1);
  EXPECT_EQ(pa->softpin->fixed, 1);
  Ystructure_portg_add("nowhere", 0);
  EXPECT_NE(heard().find("cannot find port <nowhere> for port group <g1>\n"), std::string::npos);
  // A missing member is reported without an abort, unlike the double membership below.
  EXPECT_EQ(Ystructure_abortG, 0);
  // A group added to a group takes role 2, and only once.
  YPORT *g2 = Ystructure_port_group("g2", 0);
  Ystructure_portg_add("g1", 0);
  EXPECT_EQ(g->softpin->role, 2);
  ASSERT_EQ(g2->softpin->nummembers, 1);
  EXPECT_EQ(g2->softpin->members[1], g);
  Ystructure_port_group("g3", 0);
  // Group g1 already belongs to g2, so g3, now the latest group, may not take it.
  Ystructure_portg_add("g1", 0);
  EXPECT_NE(heard().find("port group g1 was included in more than 1 port group\n"), std::string::npos);
  EXPECT_EQ(Ystructure_abortG, 1);
  Ystructure_abortG = 0;
  Ystructure_portg_add("pa", 0);
  EXPECT_NE(heard().find("port pa was included in more than 1 port group\n"), std::string::npos);
  EXPECT_EQ(Ystructure_abortG, 1);
}

TEST_F(DbPin, SideSpaceErrorsAndNonSoftGroups) {
  // The bounds must satisfy 0 <= low <= high <= 1, and each case breaks one part of that rule.
  struct Case {
    double low, high;
    const char *message;
  } cases[] = {
      {0.5, 1.5, "side space must be less or equal to 1.0 for port: ps\n"},
      {-0.1, 0.5, "side space must be greater or equal to 0.0 for port: ps\n"},
      {0.6, 0.4, "side space upper bound must be greater or equal to lower bound for port:ps\n"},
  };
  Ystructure_add_model("SOFTSPACE", YMODEL_SOFTCELL, 0);
  Ystructure_version_init("v0");
  Ystructure_pin_name("a", 1);
  YPORT *p = Ystructure_port_name("ps");
  Ystructure_port_init(YPORTKIND_SOFT);
  for (const Case &c : cases) {
    Ystructure_abortG = 0;
    Ystructure_portspace(c.low, c.high);
    EXPECT_NE(heard().find(c.message), std::string::npos) << c.message;
    EXPECT_EQ(Ystructure_abortG, 1);
    // The bounds are stored even when they are reported. The cast is needed because the field is a
    // float: 0.4 as a double would not compare equal to it.
    EXPECT_EQ(p->softpin->high, (float)c.high);
  }
  Ystructure_abortG = 0;
  cell("HARDG");
  Ystructure_pin_name("a", 0);
  // Port groups need a soft cell. For another model type the call answers null, reports the group
  // and raises the abort flag.
  EXPECT_EQ(Ystructure_port_group("g", 0), nullptr);
  EXPECT_NE(heard().find("port group:g cannot be added to a non softcell\n"), std::string::npos);
  EXPECT_EQ(Ystructure_abortG, 1);
}

}  // namespace
