// The replacement policy: its word, its printed line and how a repeated
// model definition merges into the existing one.
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;

class DbPolicy : public DbTest {
 protected:
  // White space runs collapsed to single blanks.
  static std::string words(const std::string &text) {
    std::string out;
    for (char ch : text) {
      bool blank = ch == ' ' || ch == '\n' || ch == '\t';
      if (!blank)
        out += ch;
      else if (!out.empty() && out.back() != ' ')
        out += ' ';
    }
    return out;
  }
  // The word is passed by address because a null pointer asks for the current policy without
  // changing it.
  static void set_policy(int word) { Ystructure_model_retain_flags(&word); }
  // Defines (or repeats) a one-version model with a boundary box and pins,
  // each pin with one port named after it.
  static void define(const char *name, double size, std::vector<const char *> pins) {
    Ystructure_add_model(name, YMODEL_STANDARD, 0);
    Ystructure_version_init("v0");
    Ystructure_boundary_init();
    Ystructure_add_pt(0, 0);
    Ystructure_add_pt(size, size);
    Ystructure_boundary_end();
    Ystructure_aspect(size, size);
    Ystructure_keepout_init(1);
    Ystructure_add_pt(0, 0);
    Ystructure_add_pt(size, 1);
    Ystructure_keepout_end(1);
    for (const char *pin : pins) {
      Ystructure_pin_name(pin, 0);
      Ystructure_port_name(pin);
      Ystructure_add_pt(size / 2, size / 2);
      Ystructure_port_end();
      Ystructure_pin_end();
    }
    Ystructure_version_end();
    Ystructure_end_model();
  }
  static int keepouts(YMODEL *v) {
    int n = 0;
    for (YKEEPOUT *k = v->keepouts; k; k = k->next) n++;
    return n;
  }
};

TEST_F(DbPolicy, WordKeepsBitZeroAndHighBits) {
  int all = -1;
  int before = Ystructure_model_retain_flags(nullptr);
  EXPECT_EQ(before, 0);
  // Of the given bits only 1 to 14 are taken, so -1 becomes 0x7ffe.
  EXPECT_EQ(Ystructure_model_retain_flags(&all), 0x7ffe);
  int none = 0;
  EXPECT_EQ(Ystructure_model_retain_flags(&none), 0);
  // The instance policy depends on 0x800 and 0x1000: the first alone means retain, both together
  // replace, neither unique. The word 0x4aae contains 0x800 but not 0x1000, so it reads retain.
  struct Case {
    int word;
    const char *instance;
  } cases[] = {{0, "unique"}, {0x800, "retain"}, {0x1800, "replace"}, {0x4aae, "retain"}};
  for (const Case &c : cases) {
    set_policy(c.word);
    EXPECT_STREQ(Ystructure_policy_word(YPOLICY_INSTANCE), c.instance) << std::hex << c.word;
  }
}

TEST_F(DbPolicy, PrintedLine) {
  struct Case {
    int word;
    const char *line;
  } cases[] = {
      {0x4aae,
       "replacement policy: aspect:retain boundary:retain delay:retain foreign:retain "
       "keepouts:retain "
       "pins:retain ports:retain \n"},
      {0x1800,
       "replacement policy: aspect:replace boundary:replace delay:replace foreign:replace "
       "keepouts:replace pins:replace ports:replace \n"},
      {0x0010 | 0x0040 | 0x0100 | 0x0400,
       "replacement policy: aspect:replace boundary:replace delay:merge foreign:replace "
       "keepouts:merge "
       "pins:merge ports:merge \n"},
      // Both bits: pins and ports print "error", delay prints "merge".
      {0x0060 | 0x0180 | 0x0600 | 0x0018,
       "replacement policy: aspect:replace boundary:replace delay:merge foreign:replace "
       "keepouts:merge "
       "pins:error ports:error \n"},
  };
  // The model has to exist first, since the policy line is printed when a definition repeats. Each
  // pass below then adds it again and ends it at once, without a version.
  define("PRINTED", 10, {"a"});
  for (const Case &c : cases) {
    set_policy(c.word);
    heard();
    Ystructure_add_model("PRINTED", YMODEL_STANDARD, 0);
    Ystructure_end_model();
    // The line is wrapped by the message channel: compare the words.
    std::string text = words(heard());
    EXPECT_NE(text.find("encountered duplicate model PRINTED..."), std::string::npos) << text;
    EXPECT_NE(text.find(words(c.line)), std::string::npos) << std::hex << c.word << "\n" << text;
  }
}

TEST_F(DbPolicy, ReplaceTakesTheSecondDefinition) {
  static int created;
  created = 0;
  hooks_.func[YHOOK_MODEL_CREATED] = [](void *, void *) { return ++created; };
  Ystructure_init(nullptr, &hooks_);
  // Models of earlier tests may still be counted, so the test compares against the number before
  // it starts.
  int models = Ystructure_get_stat()->models;
  define("REPL", 10, {"a", "b"});
  define("REPL", 20, {"c", "b"});
  EXPECT_EQ(created, 1);  // the repeat is no new model
  EXPECT_EQ(Ystructure_get_stat()->models, models + 1);
  YMODEL *m = Ystructure_model_find("REPL");
  ASSERT_EQ(m->numversions, 1);
  double l, b, r, t;
  Ystructure_model_bound(m, &l, &b, &r, &t);
  EXPECT_EQ(r, 20);
  EXPECT_EQ(m->aspect->r1, 20);
  // The list follows the second definition: its order, with c first, and without pin a.
  EXPECT_EQ(pin_names(m), (std::vector<std::string>{"c", "b"}));
  // The second definition's port replaced the first's.
  YMPIN *pb = m->pins->next;
  ASSERT_NE(pb->ports, nullptr);
  EXPECT_EQ(pb->ports->next, nullptr);
  // The point lies at half the size: 20 / 2 = 10 from the second definition, where the first would
  // have left 5.
  EXPECT_EQ(pb->ports->x[1], 10);
  // Keepouts went with the old boundary.
  EXPECT_EQ(keepouts(m), 1);
  // A pin the second definition does not name stays reachable by name.
  YMPIN key{};
  key.name = const_cast<char *>("a");
  EXPECT_NE(Yrbtree_search(m->pintree, &key), nullptr);
}

// Each model is defined first with pins a and b at size 10, then with b and c at size 20, so pins,
// box, keepouts and the ports of b show what was kept, added or replaced.
TEST_F(DbPolicy, MergeAndRetain) {
  struct Case {
    const char *name;
    int word;
    std::vector<std::string> pins;
    double right;
    int keepouts;
    int ports_of_b;
  } cases[] = {
      {"MERGEP", 0x40 | 0x10 | 0x100, {"a", "b", "c"}, 20, 2, 2},
      {"RETAINALL", 0x4aae, {"a", "b"}, 10, 1, 1},
      {"RETAINBOUND", 0x2 | 0x40, {"a", "b", "c"}, 10, 2, 1},  // old keepouts stay without a new
                                                               // boundary
  };
  for (const Case &c : cases) {
    // The policy word lasts beyond a case, so the first definition is made under a reset word.
    set_policy(0);
    define(c.name, 10, {"a", "b"});
    set_policy(c.word);
    define(c.name, 20, {"b", "c"});
    YMODEL *m = Ystructure_model_find(c.name);
    EXPECT_EQ(pin_names(m), c.pins) << c.name;
    double l, b, r, t;
    Ystructure_model_bound(m, &l, &b, &r, &t);
    EXPECT_EQ(r, c.right) << c.name;
    EXPECT_EQ(keepouts(m), c.keepouts) << c.name;
    int ports = 0;
    // Pin b is second in the list in every case, since the merged list keeps a and b in front.
    for (YPORT *p = m->pins->next->ports; p; p = p->next) ports++;
    EXPECT_EQ(ports, c.ports_of_b) << c.name;
  }
}

TEST_F(DbPolicy, DuplicateWithMoreVersionsStaysInsideTheArray) {
  Ystructure_add_model("FEWV", YMODEL_STANDARD, 0);
  Ystructure_version_init("v0");
  Ystructure_pin_name("a", 0);
  Ystructure_version_end();
  Ystructure_end_model();
  // The repeat is matched version by version with the existing array, which has room for one. The
  // first version fits; the second has no record to go to and gets null.
  Ystructure_add_model("FEWV", YMODEL_STANDARD, 0);
  EXPECT_NE(Ystructure_version_init("n0"), nullptr);
  Ystructure_version_end();
  heard();
  EXPECT_EQ(Ystructure_version_init("n1"), nullptr);
  EXPECT_NE(
      heard().find(
          "duplicate model FEWV has more versions than the existing one: version n1 ignored.\n"),
      std::string::npos);
  // The extra version's builders do nothing.
  Ystructure_boundary_init();
  Ystructure_add_pt(0, 0);
  Ystructure_add_pt(5, 5);
  Ystructure_boundary_end();
  EXPECT_EQ(Ystructure_pin_name("z", 0), nullptr);
  Ystructure_version_end();
  Ystructure_end_model();
  YMODEL *m = Ystructure_model_find("FEWV");
  EXPECT_EQ(m->numversions, 1);
  EXPECT_EQ(m->boundary, nullptr);
  EXPECT_EQ(pin_names(m), (std::vector<std::string>{"a"}));
}

TEST_F(DbPolicy, DelayPolicy) {
  // Under 0 the new record takes the place of the old one, and under 0x400 it is added to it.
  // Under 0x200 the call answers null and the first arc stays; 0x600, with both bits, does the
  // same here.
  struct Case {
    int word;
    bool arc;  // a repeated delay record is built
    int arcs;  // arcs of pin a afterwards
  } cases[] = {{0, true, 1}, {0x200, false, 1}, {0x600, false, 1}, {0x400, true, 2}};
  int n = 0;
  for (const Case &c : cases) {
    std::string name = "DELAYP" + std::to_string(n++);
    set_policy(0);
    define(name.c_str(), 10, {"a", "z"});
    // This first repeat, under policy 0, supplies the arc that the second one meets. It names no
    // pins itself: a and z come from the definition above.
    Ystructure_add_model(name.c_str(), YMODEL_STANDARD, 0);
    Ystructure_version_init("v0");
    Ystructure_delay_init("a", "z", 1);
    Ystructure_end_model();
    set_policy(c.word);
    Ystructure_add_model(name.c_str(), YMODEL_STANDARD, 0);
    Ystructure_version_init("v0");
    // Naming a first keeps it at the head of the pin list, where the count of arcs below looks for
    // it.
    Ystructure_pin_name("a", 0);
    Ystructure_pin_name("z", 0);
    EXPECT_EQ(Ystructure_delay_init("a", "z", 2) != nullptr, c.arc) << std::hex << c.word;
    Ystructure_end_model();
    int arcs = 0;
    for (YDELAY *d = Ystructure_model_find(name.c_str())->pins->delays; d; d = d->next) arcs++;
    EXPECT_EQ(arcs, c.arcs) << std::hex << c.word;
  }
}

}  // namespace
