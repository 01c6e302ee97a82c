// Pad ordering, areas and sides on hand-set pads.
#include <algorithm>

#include "sapad_testkit.h"
#include "ymalloc.h"

namespace {

using padtest::Ring;

// Builds pads and groups with sides and positions set by hand, so that sorting can be tested
// without cells or nets. A test calls on() for the pads, then group() if needed, and compares the
// names that sorted() returns.
class Order : public Ring {
 protected:
  YPAD *on(const std::string &name, int side, double pos) {
    YPAD *p = pad(name);
    p->side = side;
    p->pos = pos;
    p->ipos = static_cast<int>(pos);
    return p;
  }
  // Members must not be empty, as the group's position is the mean of theirs: 300, 200 and 100
  // give 200. The group takes the side of its last member. Its member vector counts from 1, hence
  // the i + 1 below.
  YPAD *group(const std::string &name, bool permute, std::vector<YPAD *> members) {
    YPAD *g = Ystructure_add_pad(YPAD_GROUP);
    names_.push_back(name);
    g->name = const_cast<char *>(names_.back().c_str());
    g->membership = SAPAD_TOPGROUP;
    g->group_value = permute;
    g->members = YVECTOR_CALLOC(1, static_cast<int>(members.size()), YPAD *);
    g->nummembers = static_cast<int>(members.size());
    double sum = 0;
    for (size_t i = 0; i < members.size(); ++i) {
      g->members[i + 1] = members[i];
      members[i]->membership = SAPAD_MEMBER;
      members[i]->flags |= SAPAD_DP;
      sum += members[i]->pos;
      g->side = members[i]->side;
    }
    g->pos = sum / members.size();
    g->ipos = static_cast<int>(g->pos);
    Yrbtree_insert(pad_treeG, g);
    return g;
  }
  // SApad_init resets the sides of loose pads: keep the ones set here.
  std::string sorted() {
    std::vector<std::pair<YPAD *, std::pair<int, double>>> keep;
    for (YPAD *p : pads_) keep.push_back({p, {p->side, p->pos}});
    SApad_init(nullptr, nullptr);
    // Sides and positions go back after SApad_init and before SApad_sort, which orders by them.
    for (auto &[p, v] : keep) p->side = v.first, p->pos = v.second;
    SApad_sort();
    std::string text;
    // SAplacearrayG is filled from 1 to numpadsG.
    for (int i = 1; i <= numpadsG; ++i) text += std::string(text.empty() ? "" : " ") + SAplacearrayG[i]->inst->name;
    return text;
  }
};

// Sides come first, in the order left, top, bottom here, and position counts only within a side:
// t1 at 5 still follows l1 at 900.
TEST_F(Order, SidesThenPositions) {
  on("b2", SAPAD_BOTTOM, 300);
  on("l1", SAPAD_LEFT, 900);
  on("b1", SAPAD_BOTTOM, 100);
  on("t1", SAPAD_TOP, 5);
  on("l0", SAPAD_LEFT, 100);
  EXPECT_EQ(sorted(), "l0 l1 t1 b1 b2");
}

TEST_F(Order, OrderedGroupsTakeTheDirectionOfTheirMembers) {
  YPAD *f = on("f", SAPAD_BOTTOM, 50);
  YPAD *m1 = on("m1", SAPAD_BOTTOM, 300), *m2 = on("m2", SAPAD_BOTTOM, 200), *m3 = on("m3", SAPAD_BOTTOM, 100);
  group("g", false, {m1, m2, m3});
  // The members are listed from 300 down to 100, so the group is turned round as a whole to run
  // with rising positions.
  EXPECT_EQ(sorted(), "f m3 m2 m1");
  (void)f;
  // Members all at one position keep their order.
  m1->pos = m2->pos = m3->pos = 400;
  Yrbtree_empty(pad_treeG);
  pads_.clear();
  YPAD *a = on("a", SAPAD_BOTTOM, 400), *b = on("b", SAPAD_BOTTOM, 400), *c = on("c", SAPAD_BOTTOM, 400);
  group("h", false, {b, c, a});
  // With all three at 400 there is no direction to follow, and the listed order b, c, a stands.
  EXPECT_EQ(sorted(), "b c a");
}

TEST_F(Order, FixedMembersKeepTheirSlots) {
  YPAD *p1 = on("p1", SAPAD_BOTTOM, 500), *fx = on("fx", SAPAD_BOTTOM, 100), *p2 = on("p2", SAPAD_BOTTOM, 300);
  fx->order = 1;  // FIXED in its group
  group("g", true, {p1, fx, p2});
  // Being fixed, fx keeps the second slot although its position, 100, is the lowest. The other two
  // share the first and third slots by position: p2 at 300, then p1 at 500.
  EXPECT_EQ(sorted(), "p2 fx p1");
}

TEST_F(Order, ContiguousGroupsStayTogether) {
  YPAD *g1 = on("g1", SAPAD_BOTTOM, 100), *g2 = on("g2", SAPAD_BOTTOM, 300);
  on("f", SAPAD_BOTTOM, 200);
  group("g", true, {g1, g2});
  // Without the contiguous flag the members sort singly, at 100 and 300, and f at 200 falls
  // between them.
  EXPECT_EQ(sorted(), "g1 f g2");
  SApad_modeG |= SAPAD_CONTIGUOUS_GROUPS;
  // Now the group moves as one block at its mean of 200, level with f, and f comes first.
  EXPECT_EQ(sorted(), "f g1 g2");
}

// An ordered subgroup inside a permuting group takes the direction of its
// members there too, contiguous groups or not.
TEST_F(Order, AnOrderedSubgroupOfAPermutingGroupTakesTheDirectionOfItsMembers) {
  // The pass without the flag has to come first, because the loop sets the bit and does not clear
  // it.
  for (bool contiguous : {false, true}) {
    SCOPED_TRACE(contiguous ? "contiguous" : "not contiguous");
    Yrbtree_empty(pad_treeG);
    pads_.clear();
    if (contiguous) SApad_modeG |= SAPAD_CONTIGUOUS_GROUPS;
    YPAD *m1 = on("m1", SAPAD_BOTTOM, 300), *m2 = on("m2", SAPAD_BOTTOM, 200), *m3 = on("m3", SAPAD_BOTTOM, 100);
    YPAD *inner = group("s", false, {m1, m2, m3});
    group("g", true, {inner});
    // This must follow the outer group() call, which marks everything it is given as a plain
    // member.
    inner->membership = SAPAD_SUBGROUP;
    EXPECT_EQ(sorted(), "m3 m2 m1");
  }
}

TEST_F(Order, ByPositionOnly) {
  SApad_modeG |= SAPAD_ORDER_BY_POSITION;
  YPAD *a = on("a", SAPAD_LEFT, 0), *b = on("b", SAPAD_LEFT, 0), *c = on("c", SAPAD_TOP, 0);
  // All pos values are 0, so the order can come only from the coordinates: y along the left side,
  // x along the top. The side still ranks first, which puts c last in spite of its x of 10.
  a->y = 700, b->y = 300, c->x = 10;
  EXPECT_EQ(sorted(), "b a c");
}

// An area hook that answers for kind 0, the core, and kind 1, the pad ring. For another kind it
// returns 1 without touching the outputs.
int hook_area(int kind, double *l, double *b, double *r, double *t, int) {
  if (kind == 0) *l = -10, *b = 0, *r = 1000, *t = 1010;
  if (kind == 1) *l = -300, *b = -200, *r = 1200, *t = 1200;
  return 1;
}

TEST_F(Order, AreasFromTheHookAndTheGivenRectangles) {
  SApad_init(hook_area, nullptr);
  SApad_determine_areas(0);
  // The globals hold left, right, bottom, top, while the messages below print corner pairs.
  EXPECT_EQ(std::vector<double>(SAcoreG, SAcoreG + 4), (std::vector<double>{-10, 1000, 0, 1010}));
  EXPECT_EQ(std::vector<double>(SApadringG, SApadringG + 4), (std::vector<double>{-300, 1200, -200, 1200}));
  EXPECT_EQ(heard(),
            "WARNING[SApad_place]:Core given in error.\n"
            "WARNING[SApad_place]:Given core   : (0,0) (1000,1000).\n"
            "WARNING[SApad_place]:Adjusted core: (-10,0) (1000,1010).\n\n"
            "WARNING[SApad_place]:Pad ring given in error.\n"
            "WARNING[SApad_place]:Given padring   : (-200,-200) (1200,1200).\n"
            "WARNING[SApad_place]:Adjusted padring: (-300,-200) (1200,1200).\n\n");
  // The side lengths come from the adjusted ring: 1200 + 300 across and 1200 + 200 up.
  EXPECT_DOUBLE_EQ(SAperdimG[0], 1500);
  EXPECT_DOUBLE_EQ(SAperdimG[1], 1400);
  // Overlap allowed: the given rectangles stand.
  SApad_core(0, 0, 1000, 1000, SAPAD_CORE);
  SApad_core(-200, -200, 1200, 1200, SAPAD_RING);
  SApad_modeG |= SAPAD_ALLOW_OVERLAP | SAPAD_NO_CORNERS;
  SApad_determine_areas(0);
  EXPECT_EQ(std::vector<double>(SAcoreG, SAcoreG + 4), (std::vector<double>{0, 1000, 0, 1000}));
  EXPECT_EQ(heard(), "");
  // With SAPAD_NO_CORNERS the length is that of the core, 1000, and not the ring's 1400.
  EXPECT_DOUBLE_EQ(SAperdimG[0], 1000);
  // Without pads only the areas and the die.
  ASSERT_EQ(SApad_place(0), 0);
  EXPECT_EQ(std::vector<double>(SAdieG, SAdieG + 4), (std::vector<double>{-200, 1200, -200, 1200}));
}

TEST_F(Order, SidesFromPositions) {
  struct Case {
    double x, y;
    int orient, side;
  };
  const Case cases[] = {
      {0, 500, 0, SAPAD_LEFT},       // at the core's left edge
      {-50, 1000, 0, SAPAD_LEFT},    {1000, 20, 0, SAPAD_RIGHT}, {500, -30, 5, SAPAD_BOTTOM},
      {500, 1000, 0, SAPAD_TOP},     {-50, -50, 7, SAPAD_LEFT},  // corners: the orientation decides
      {1100, -50, 6, SAPAD_RIGHT},   {-50, 1100, 3, SAPAD_TOP},  {1100, 1100, 2, SAPAD_BOTTOM},
      {-50, -50, 5, SAPAD_LEFT},
  };
  for (const Case &c : cases) {
    Yrbtree_empty(pad_treeG);
    pads_.clear();
    YPAD *p = placed("s", SAPAD_LEFT, c.x, c.y);
    p->inst->orient = static_cast<unsigned char>(c.orient);
    SApad_init(nullptr, nullptr);
    SApad_determine_padside(1);
    // The pad was created as a left one, so any other answer shows that the side was worked out
    // anew. Away from the corners the orientation has no say: 5 gives bottom at (500,-30) but left
    // at (-50,-50).
    EXPECT_EQ(p->side, c.side) << c.x << "," << c.y;
  }
}

TEST_F(Order, PadGridFromTheManufacturingGrid) {
  double xs, xo, ys, yo;
  EXPECT_EQ(SApad_grid_values(&xs, &xo, &ys, &yo), 0);
  SApad_grid_init(1.0, 0, 1.0, 0);  // manufacturing grid 1: no change
  EXPECT_EQ(SApad_grid_values(&xs, &xo, &ys, &yo), 0);
  SApad_grid_init(20, 5, 30, 0);
  ASSERT_EQ(SApad_grid_values(&xs, &xo, &ys, &yo), 1);
  EXPECT_EQ(std::vector<double>({xs, xo, ys, yo}), (std::vector<double>{20, 5, 30, 0}));
  SApad_grid_init(1.0, 0, 1.0, 0);
  // Values equal to the manufacturing grid do not clear a pad grid already set; the zeros further
  // down do.
  EXPECT_EQ(SApad_grid_values(&xs, &xo, &ys, &yo), 1);
  YPAD *p = pad("gc");
  double x = 33, y = 44;
  SApad_grid_closest(p, &x, &y, SAPAD_BOTTOM);
  // The x grid runs 5, 25, 45, so 33 goes to 25. On the bottom side only x is snapped; on the left
  // only y, where 44 is nearer to 30 than to 60.
  EXPECT_DOUBLE_EQ(x, 25);
  EXPECT_DOUBLE_EQ(y, 44);
  SApad_grid_closest(p, &x, &y, SAPAD_LEFT);
  EXPECT_DOUBLE_EQ(y, 30);
  SApad_grid_init(0, 0, 0, 0);
  EXPECT_EQ(SApad_grid_values(&xs, &xo, &ys, &yo), 0);
}

// Ranges and keepouts shape the preferred positions, and a side that
// cannot shed pads grows by its overflow, half at each end.
TEST_F(Order, RangesKeepoutsAndGrowth) {
  SApad_method("variable");
  YPAD *r = pad("ranged", "B");
  r->space_given = 1, r->low = 0.5f, r->high = 0.75f;  // x 500 .. 750
  connect(r, 100, 0);
  YPAD *k = pad("kept", "T");
  connect(k, 300, 1000);
  SApad_keepout_region(SAPAD_TOP, 250, 320);
  SApad_keepout_region(SAPAD_TOP, 310, 400);  // merges into 250 .. 400
  ASSERT_EQ(place(), 0);
  // The range starts at 500 and the pad is 40 wide, so its centre stops at 520, with its left edge
  // on the limit.
  EXPECT_DOUBLE_EQ(r->inst->x, 520);  // pushed into its range
  // From 300 the low end of the merged keepout is 50 away and the high end 100.
  EXPECT_DOUBLE_EQ(k->pos, 249);      // just outside the keepout, the shorter way
  EXPECT_EQ(SApad_side_keepouts(SAPAD_TOP), (std::vector<std::pair<double, double>>{{250, 400}}));

  Yrbtree_empty(pad_treeG);
  pads_.clear();
  SApad_method("uniform");
  for (int i = 0; i < 29; ++i) connect(pad("w" + std::to_string(10 + i), "B"), 100 + 10 * i, 0);
  // Pads 40 wide with gaps of 10 take 29 * 50 - 10 = 1440. They are all bound to the bottom, so
  // none can move to another side.
  ASSERT_EQ(place(), 0);
  // 29 pads need 1440 of 1400: the ring grows by 40, 20 at each end.
  EXPECT_DOUBLE_EQ(SApadringG[0], -220);
  EXPECT_DOUBLE_EQ(SApadringG[1], 1220);
  EXPECT_DOUBLE_EQ(SAperdimG[0], 1440);
  // The first centre is half a pad in from the new left end, -220 + 20, and the last, at 1200,
  // ends exactly at 1220.
  for (int i = 0; i < 29; ++i) EXPECT_DOUBLE_EQ(pads_[i]->inst->x, -200 + 50 * i) << i;
}

}  // namespace
