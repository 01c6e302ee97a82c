// Uniform spacing on a pad grid, orientations, side retention, the
// adjust_side method and the derived minimum spacing.
#include "rules.h"
#include "sapad_testkit.h"
#include "ymalloc.h"

namespace {

using padtest::Ring;

// Slack 1260 over four gaps of at most 315; the bisection settles on the
// largest gap whose snapped layout does not overflow: centres 140, 510, 880.
TEST_F(Ring, UniformSpacingOnThePadGrid) {
  SApad_grid_init(10, 0, 10, 0);
  const double cells[] = {100, 500, 900};
  for (double x : cells) connect(pad("u" + std::to_string(static_cast<int>(x)), "B"), x, 10);
  ASSERT_EQ(place(), 0);
  EXPECT_DOUBLE_EQ(pads_[0]->inst->x, 140);
  EXPECT_DOUBLE_EQ(pads_[1]->inst->x, 510);
  EXPECT_DOUBLE_EQ(pads_[2]->inst->x, 880);
  EXPECT_DOUBLE_EQ(pads_[0]->inst->y, -240);
}

TEST_F(Ring, OrientationsFromSideBaseAndExact) {
  YPAD *plain = pad("o_plain", "R"), *fixed = pad("o_fixed", "R"), *based = pad("o_based", "B");
  connect(plain, 900, 100);
  connect(fixed, 900, 500);
  connect(based, 500, 100);
  fixed->exact_orient = 2;
  based->base_orient = 1;  // mirrored in y, then the bottom side's 0
  ASSERT_EQ(place(), 0);
  EXPECT_EQ(plain->inst->orient, 6);
  EXPECT_EQ(fixed->inst->orient, 2);
  EXPECT_EQ(based->inst->orient, 1);
}

TEST_F(Ring, RetainedSidesAndAdjustSide) {
  YPAD *a = pad("r_a"), *b = pad("r_b");
  connect(a, 10, 500);   // left
  connect(b, 500, 990);  // top
  YPAD *g = Ystructure_add_pad(YPAD_GROUP);
  names_.push_back("r_g");
  g->name = const_cast<char *>(names_.back().c_str());
  g->membership = SAPAD_TOPGROUP;
  g->members = YVECTOR_CALLOC(1, 2, YPAD *);
  g->members[1] = a, g->members[2] = b, g->nummembers = 2;
  Yrbtree_insert(pad_treeG, g);
  SApad_init(nullptr, padtest::pin_at_instance);
  a->side = SAPAD_LEFT, b->side = SAPAD_TOP;
  SApad_retain_side(1);
  EXPECT_TRUE(SApad_modeG & SAPAD_RETAIN_SIDES);
  EXPECT_EQ(a->any_side, 0);
  EXPECT_EQ(a->left + a->top + a->right + a->bottom, 1);
  EXPECT_EQ(a->left, 1);
  EXPECT_EQ(b->top, 1);
  // The group may go where any member may.
  EXPECT_EQ(g->any_side, 0);
  EXPECT_EQ(g->left + g->top + g->right + g->bottom, 2);
  SApad_retain_side(0);
  EXPECT_FALSE(SApad_modeG & SAPAD_RETAIN_SIDES);

  Yrbtree_empty(pad_treeG);
  pads_.clear();
  YPAD *l = placed("adj_l", SAPAD_LEFT, -240, 300), *t = pad("adj_t", "T");
  connect(t, 400, 990);
  SApad_method("adjust_side");
  ASSERT_EQ(place(), 0);
  EXPECT_FALSE(l->flags & SAPAD_PLACED);
  EXPECT_EQ(l->any_side, 0);
  EXPECT_EQ(l->left, 1);
  EXPECT_TRUE(t->flags & SAPAD_PLACED);
}

// The gap between pads covers a pin's overhang beyond the pad's boundary,
// the layer's spacing and half its width.
TEST_F(Ring, MinimumSpacingFromThePinsAndTheRules) {
  Yrules_free();
  Yscale_set(1.0, -1);
  Yrules_init();
  Yrules_layer("m1", nullptr, nullptr, nullptr, 0, 0, "HORIZONTAL", "METAL");
  Yrules_width("m1", 10);
  Yrules_spacing("m1", "m1", 6);
  static YSTRUCTURE_FUNCS hooks{};
  Ystructure_init(nullptr, &hooks);
  Ystructure_add_model("SPADM", YMODEL_PAD, 0);
  Ystructure_version_init("SPADM");
  Ystructure_boundary_init();
  Ystructure_boundary_add(-20, -40);
  Ystructure_boundary_add(20, 40);
  Ystructure_boundary_end();
  Ystructure_pin_name("io", 0);
  Ystructure_pin_type("B");
  Ystructure_port_name("io");
  Ystructure_port_init(2);
  Ystructure_add_pt(15, -5);
  Ystructure_add_pt(25, 5);  // 5 beyond the right edge
  Ystructure_port_layer(Yreadpar_layer2id("m1"));
  Ystructure_port_end();
  Ystructure_pin_end();
  Ystructure_version_end();
  Ystructure_end_model();
  connect(pad("sp", "B", "SPADM"), 500, 10);
  SAmin_pad_spacingG = -1;
  ASSERT_EQ(place(), 0);
  EXPECT_DOUBLE_EQ(SAmin_pad_spacingG, 5 + 6 + 5);
  Yrules_free();
}

}  // namespace
