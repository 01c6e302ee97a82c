// Models, versions, boundaries, keepouts, classes, boxes and centring.
#include <algorithm>

#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;
using dbtest::lineG;

// A program's own model record: the database must step through the version
// array by its size and keep its fields when the array grows.
struct ProgramModel : YMODEL {
  double own[5];
  int tag;
};

// The initializer runs before main, because the sizes can be registered only while no record
// exists yet. The result is kept for a test to check, as a failure here could not be reported
// through gtest.
const bool sizes_registered = [] {
  YSTRUCTURE_SIZES sizes{};
  sizes.model = sizeof(ProgramModel);
  return Ystructure_record_sizes(&sizes) == 1;
}();

using Points = std::vector<std::pair<double, double>>;

std::vector<int> hook_calls;
// Both hooks of the boundary test point here, so the list gives the total number of calls but not
// which hook made them.
int record_hook(void *, void *) {
  hook_calls.push_back(1);
  return 0;
}

class DbModel : public DbTest {};

TEST_F(DbModel, ProgramRecordSizeStepsVersionsAndSurvivesGrowth) {
  ASSERT_TRUE(sizes_registered);
  // Sizes are fixed once records exist.
  YSTRUCTURE_SIZES other{};
  EXPECT_EQ(Ystructure_record_sizes(&other), 0);
  heard();
  Ystructure_add_model("SIZED", YMODEL_STANDARD, 0);
  YMODEL *v0 = Ystructure_version_init("a");
  // The tag lies behind the YMODEL part of the record, so it survives only if growth copies the
  // full registered size. The test does not use v0 again after adding versions, since growing the
  // array may move the records; it finds them afresh by name.
  static_cast<ProgramModel *>(v0)->tag = 11;
  Ystructure_version_init("b");
  YMODEL *v2 = Ystructure_version_init("c");
  static_cast<ProgramModel *>(v2)->tag = 33;
  Ystructure_end_model();
  YMODEL *first = Ystructure_model_find("SIZED");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->numversions, 3);
  const char *names[] = {"a", "b", "c"};
  for (int i = 0; i < 3; i++) {
    YMODEL *v = Ystructure_version(first, i);
    EXPECT_EQ(v->version, i);
    EXPECT_EQ(v->numversions, 3);
    EXPECT_STREQ(v->version_name, names[i]);
    // This compares pointers, not text: the versions share one name string.
    EXPECT_EQ(v->name, first->name);
    // Stepping works from any version, not just the first: index 0 leads back to the head of the
    // array.
    EXPECT_EQ(Ystructure_version(v, 0), first);
  }
  EXPECT_EQ(static_cast<ProgramModel *>(Ystructure_version(first, 0))->tag, 11);
  EXPECT_EQ(static_cast<ProgramModel *>(Ystructure_version(first, 2))->tag, 33);
}

TEST_F(DbModel, LaterHookTableIsUsedAndRecordsStay) {
  // The counters are static because a lambda without captures, which a plain function pointer
  // needs, can reach no local variables. They are reset below so that a repeated run starts from
  // zero.
  static int first, second;
  first = second = 0;
  YSTRUCTURE_FUNCS one{}, two{};
  one.func[YHOOK_VERSION_END] = [](void *, void *) { return ++first; };
  two.func[YHOOK_VERSION_END] = [](void *, void *) { return ++second; };
  Ystructure_init(nullptr, &one);
  cell("HOOKED1");
  Ystructure_version_end();
  Ystructure_init(nullptr, &two);
  EXPECT_EQ(Ystructure_user_function(), &two);
  cell("HOOKED2");
  Ystructure_version_end();
  // One call each shows that the second table took over fully: the version ended after the switch
  // did not reach the first table.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_NE(Ystructure_model_find("HOOKED1"), nullptr);
  // The readers' parameter hook answers its result, 0 without one.
  EXPECT_EQ(Ystructure_readpar_user_func(), 0);
  // The library keeps the address of the table, not a copy, so a hook filled in now is seen
  // without another Ystructure_init.
  two.func[YHOOK_READPAR] = [](void *, void *) { return 7; };
  EXPECT_EQ(Ystructure_readpar_user_func(), 7);
  // Both tables are locals of this test. The fixture's table must be put back before they go out
  // of scope, or the library would hold a dangling pointer.
  Ystructure_init(nullptr, &hooks_);
}

TEST_F(DbModel, InvalidTypesCreateNothing) {
  // An answer of 1 means the type is refused. YMODEL_GROUP shows that a bit can be valid in
  // company only: alone it is refused, beside YMODEL_STANDARD it passes.
  struct Case {
    int type;
    int invalid;
  } cases[] = {
      {0, 1},
      {YMODEL_STANDARD, 0},
      {YMODEL_STANDARD | YMODEL_GROUP, 0},
      {YMODEL_STANDARD | YMODEL_PAD, 1},
      {YMODEL_GROUP, 1},
      {YMODEL_VIRTUALREGION, 0},
      {YMODEL_VIRTUAL, 1},  // bit 21 lies outside the base bits
      {0x1, 0},             // bit 0 is one of bits 0..20
  };
  for (const Case &c : cases) EXPECT_EQ(Ystructure_invalid_model_type(c.type), c.invalid) << c.type;
  YMODEL *before = cell("KEPT");
  EXPECT_EQ(Ystructure_add_model("BADTYPE", YMODEL_FEED | YMODEL_PAD, 0), nullptr);
  EXPECT_NE(heard().find("incompatible model types.\n"), std::string::npos);
  EXPECT_EQ(Ystructure_model_find("BADTYPE"), nullptr);
  // A refused type leaves the current model as it was, instead of clearing it.
  EXPECT_EQ(Ystructure_current_model(), before);
}

TEST_F(DbModel, VersionsEndWithTheSamePinsAndPlaceholders) {
  Ystructure_add_model("TWOV", YMODEL_STANDARD, 0);
  Ystructure_version_init("v0");
  Ystructure_pin_name("p2", 0);
  Ystructure_pin_name("p1", 0);
  Ystructure_version_end();
  Ystructure_version_init("v1");
  Ystructure_pin_name("p3", 0);
  Ystructure_pin_name("p2", 0);
  Ystructure_version_end();
  Ystructure_end_model();
  YMODEL *m = Ystructure_model_find("TWOV");
  ASSERT_EQ(m->numversions, 2);
  const std::vector<std::string> all = {"p1", "p2", "p3"};
  // Expected placeholder flags per version for p1, p2, p3.
  const bool placeholder[2][3] = {{false, false, true}, {true, false, false}};
  for (int v = 0; v < 2; v++) {
    YMODEL *version = Ystructure_version(m, v);
    EXPECT_EQ(pin_names(version), all) << v;
    int i = 0;
    for (YMPIN *p = version->pins; p; p = p->next, i++) {
      EXPECT_EQ((p->flags & YMPIN_PLACEHOLDER) != 0, placeholder[v][i]) << v << p->name;
      EXPECT_EQ(p->version, v);
    }
    // Placeholders are entered in the name tree too, so a lookup by name finds them in either
    // version.
    EXPECT_EQ(Yrbtree_size(version->pintree), 3);
  }
}

TEST_F(DbModel, OneVersionKeepsReadingOrder) {
  Ystructure_add_model("ONEV", YMODEL_STANDARD, 0);
  YMODEL *v = Ystructure_version_init("v0");
  // With a single version there is nothing to match up, so the pins are not sorted; sorting would
  // give a, m, z.
  for (const char *name : {"z", "a", "m"}) Ystructure_pin_name(name, 0);
  Ystructure_end_model();
  EXPECT_EQ(pin_names(v), (std::vector<std::string>{"z", "a", "m"}));
}

TEST_F(DbModel, TwoCornerBoundaryBecomesFourPointsAndHooks) {
  hook_calls.clear();
  hooks_.func[YHOOK_BOUNDARY_END] = record_hook;
  hooks_.func[YHOOK_MODEL_CREATED] = record_hook;
  Ystructure_init(nullptr, &hooks_);
  Ystructure_add_model("BOUND", YMODEL_STANDARD, 0);
  YMODEL *v = Ystructure_version_init("v0");
  Ystructure_boundary_init();
  Ystructure_add_pt(0, 0);
  Ystructure_add_pt(10, 20);
  Ystructure_boundary_end();
  ASSERT_NE(v->boundary, nullptr);
  Points got = points(v->boundary->x, v->boundary->y, v->boundary->count);
  Points want = {{0, 0}, {0, 20}, {10, 20}, {10, 0}};
  // Both lists are sorted because the test fixes the four corners but not the point at which the
  // ring starts or its direction.
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  // One call comes from the boundary end and one from the model creation. The model has not been
  // ended yet, so the creation hook does not wait for Ystructure_end_model.
  EXPECT_EQ(hook_calls.size(), 2u);
  double l, b, r, t;
  Ystructure_model_bound(v, &l, &b, &r, &t);
  EXPECT_EQ((std::vector<double>{l, b, r, t}), (std::vector<double>{0, 0, 10, 20}));
  // Without a shared boundary the shared box is the boundary's.
  Ystructure_model_shared(v, &l, &b, &r, &t);
  EXPECT_EQ((std::vector<double>{l, b, r, t}), (std::vector<double>{0, 0, 10, 20}));
}

TEST_F(DbModel, KeepoutPointCounts) {
  // In the first case the fifth point lies within 0.000001 of the first, so it counts as the
  // closing point and is dropped: five points become four and nothing is reported. Three points
  // without a closing one stay three and are reported. Two points stay a rectangle whose corners
  // are not put in order, so x1 is 5 and x2 is 1. The count is checked for polygons only.
  struct Case {
    const char *name;
    Points in;
    int flags;
    bool polygon;
    int count;
    bool message;
  } cases[] = {
      {"ring closes within tolerance",
       {{0, 0}, {0, 5}, {5, 5}, {5, 0}, {0.000001, -0.000001}},
       1,
       true,
       4,
       false},
      {"odd count stays", {{0, 0}, {0, 5}, {5, 5}}, 1, true, 3, true},
      {"two points are a rectangle in written order", {{5, 7}, {1, 2}}, 3, false, 0, false},
  };
  YMODEL *v = cell("KEEP");
  lineG() = 42;
  for (const Case &c : cases) {
    heard();
    YKEEPOUT *k = Ystructure_keepout_init(c.flags);
    ASSERT_NE(k, nullptr) << c.name;
    for (auto [x, y] : c.in) Ystructure_add_pt(x, y);
    Ystructure_keepout_end(2);
    // A new keepout goes to the head of the list, so the list runs from newest to oldest.
    EXPECT_EQ(v->keepouts, k) << c.name;
    EXPECT_EQ(k->layer, 2) << c.name;
    EXPECT_EQ((k->flags & YKEEPOUT_POLYGON) != 0, c.polygon) << c.name;
    EXPECT_EQ(k->flags & YKEEPOUT_WIRE, c.flags & YKEEPOUT_WIRE) << c.name;
    if (c.polygon) {
      EXPECT_EQ(k->poly->count, c.count) << c.name;
    } else {
      EXPECT_EQ((std::vector<double>{k->rect->x1, k->rect->y1, k->rect->x2, k->rect->y2}),
                (std::vector<double>{5, 7, 1, 2}));
    }
    std::string text = heard();
    EXPECT_EQ(text.find("Keepout on layer:2 of model:KEEP has an odd number of points:3.\n") !=
                  std::string::npos,
              c.message)
        << c.name << text;
    EXPECT_EQ(text.find("Probable line:42.") != std::string::npos, c.message) << c.name;
  }
  // A copy goes to the head of another version's list with its own points.
  YMODEL *w = cell("KEEPCOPY");
  // The rectangle was added last and is the head, so the next entry is the polygon with three
  // points.
  YKEEPOUT *copy = Ystructure_keepout_copy(w, v->keepouts->next);
  ASSERT_EQ(w->keepouts, copy);
  EXPECT_NE(copy->poly, v->keepouts->next->poly);
  EXPECT_EQ(copy->poly->count, 3);
  // The ignore setting builds nothing.
  Ystructure_keepout_ignore(1);
  EXPECT_EQ(Ystructure_keepout_init(1), nullptr);
}

TEST_F(DbModel, PropertiesOrientationsAndClasses) {
  YMODEL *v = cell("PROPS");
  for (int o : v->orient) EXPECT_EQ(o, 1);
  // Before this call the slots are all 1, meaning allowed. Naming one orientation clears the
  // others, and the refused index 8 leaves its slot at 0.
  EXPECT_EQ(Ystructure_orient_init(3), v);
  EXPECT_EQ(Ystructure_orient(8), nullptr);
  EXPECT_EQ((std::vector<int>(v->orient, v->orient + 9)),
            (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0, 0}));
  Ystructure_double_height();
  Ystructure_half_height();
  EXPECT_EQ(v->height, 0x11);
  Ystructure_model_alignment(0x23);
  Ystructure_model_routing_partition(2.5);
  // Of the 0x23 given above, 0x3 is left after both calls, and 0x80 has been added.
  EXPECT_EQ(v->align, 0x83);
  Ystructure_aspect(1.5, 2.5);
  EXPECT_EQ(v->aspect->r2, 2.5);
  EXPECT_EQ(v->aspect->r1, 1.5);

  Ystructure_legal_init();
  // Both ends of the range are accepted: 0 and 256 are members of the set afterwards, without an
  // abort.
  Ystructure_legal(0);
  Ystructure_legal(256);
  EXPECT_EQ(Ystructure_abortG, 0);
  EXPECT_TRUE(Ystructure_classset_has(v->legal, 0));
  EXPECT_TRUE(Ystructure_classset_has(v->legal, 256));
  EXPECT_FALSE(Ystructure_classset_has(v->legal, 5));
  Ystructure_legal(257);
  EXPECT_NE(heard().find("cannot handle more than 256 classes\n"), std::string::npos);
  EXPECT_EQ(Ystructure_abortG, 1);
  // The flag stays set once raised, so it is cleared by hand to show that the negative class
  // raises it on its own.
  Ystructure_abortG = 0;
  Ystructure_legal(-1);
  EXPECT_NE(heard().find("class must be > 0\n"), std::string::npos);
  EXPECT_EQ(Ystructure_abortG, 1);
}

TEST_F(DbModel, EmptyBoxAndCentring) {
  Ystructure_add_model("NOBOUND", YMODEL_STANDARD, 0);
  YMODEL *bare = Ystructure_version_init("v0");
  double l, b, r, t;
  Ystructure_model_bound(bare, &l, &b, &r, &t);
  // This is 2 to the power 51. Without a boundary the box is inside out, left and bottom at the
  // large value and right and top at its negative, so a caller can tell an empty box by left being
  // greater than right.
  const double big = 2251799813685248.0;
  EXPECT_EQ((std::vector<double>{l, b, r, t}), (std::vector<double>{big, big, -big, -big}));

  // Static for the callback, which is passed as a plain function and so cannot capture locals.
  static int calls;
  static double cx, cy;
  calls = 0;
  auto callback = [](YMODEL *, double x, double y) {
    calls++;
    cx = x;
    cy = y;
  };
  Ystructure_center_version(bare, callback);
  // There is no box to take a centre from, so the callback is not called.
  EXPECT_EQ(calls, 0);

  YMODEL *v = cell("CENTRE");  // 0..100 square: centre (50, 50)
  Ystructure_pin_name("a", 0);
  Ystructure_port_name("a");
  Ystructure_add_pt(60, 70);
  Ystructure_keepout_init(1);
  Ystructure_add_pt(10, 10);
  Ystructure_add_pt(20, 30);
  Ystructure_keepout_end(1);
  // Each coordinate moves by minus the centre, here (50, 50): the port point (60, 70) becomes (10,
  // 20), and the keepout corners (10, 10) and (20, 30) become (-40, -40) and (-30, -20). Boundary,
  // ports and keepouts must move together to keep their relative places.
  Ystructure_center_version(v, callback);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(cx, 50);
  EXPECT_EQ(cy, 50);
  Ystructure_model_bound(v, &l, &b, &r, &t);
  EXPECT_EQ((std::vector<double>{l, b, r, t}), (std::vector<double>{-50, -50, 50, 50}));
  // Point vectors count from 1, so x[1] is the first point.
  EXPECT_EQ(v->pins->ports->x[1], 10);
  EXPECT_EQ(v->pins->ports->y[1], 20);
  EXPECT_EQ(v->keepouts->rect->x1, -40);
  EXPECT_EQ(v->keepouts->rect->y2, -20);
  // Centred now: a second call changes nothing.
  Ystructure_center_version(v, callback);
  EXPECT_EQ(calls, 1);
}

TEST_F(DbModel, MacroSites) {
  YMODEL *v = cell("SITES");
  // A first argument of 1 opens a new site record at the head of the list, and 0 adds a name to
  // the open one. So "core" and "io" share a record with count 2, and "other" gets its own. The
  // names count from 1, and the last argument lands in positive.
  Ystructure_msite_simple(1, "core", 1);
  Ystructure_msite_simple(0, "io", 0);
  // The orientation applies to the record open at this moment, the one with "core" and "io"; the 2
  // given here is stored as 4.
  Ystructure_msite_orient(2);
  Ystructure_msite_simple(1, "other", 1);
  ASSERT_NE(v->msites, nullptr);
  EXPECT_STREQ(v->msites->names[1], "other");
  YMSITE *older = v->msites->next;
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->count, 2);
  EXPECT_STREQ(older->names[2], "io");
  EXPECT_EQ(older->positive[2], 0);
  EXPECT_EQ(older->restricted, 1);
  EXPECT_EQ(older->orient, 4);
  Ystructure_msite_complex();
  EXPECT_NE(heard().find("Not implemented yet.\n"), std::string::npos);
}

}  // namespace
