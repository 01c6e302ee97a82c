// A larger ring, written out as a golden file: 48 pads drawn by cells all
// over the core, two pad groups, two placed pads, variable spacing on a
// grid with optimal slots.
#include <fstream>
#include <random>
#include <sstream>

#include "sapad_testkit.h"
#include "testsupport.h"
#include "ymalloc.h"

namespace {

using padtest::Ring;

TEST_F(Ring, GoldenRingOf48Pads) {
  SApad_method("variable");
  SApad_modeG |= SAPAD_OPTIMAL_SLOTS | SAPAD_NO_CORNERS;
  SApad_grid_init(10, 0, 10, 0);
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> coordinate(0, 1000);
  for (int k = 0; k < 44; ++k) {
    YPAD *p = pad("io" + std::to_string(100 + k));
    // Cells close to one side of the core, so that the sides fill unevenly.
    const int x = coordinate(random), y = coordinate(random);
    switch (k % 3) {
      case 0: connect(p, x / 8, y); break;
      case 1: connect(p, x, 1000 - y / 10); break;
      default: connect(p, x, y); break;
    }
  }
  placed("fixed_l", SAPAD_LEFT, -240, 505);
  placed("fixed_b", SAPAD_BOTTOM, 605, -240);
  // A group kept in order and one whose members may be permuted.
  auto make_group = [&](const char *name, bool permute, std::vector<YPAD *> members) {
    YPAD *g = Ystructure_add_pad(YPAD_GROUP);
    names_.push_back(name);
    g->name = const_cast<char *>(names_.back().c_str());
    g->membership = SAPAD_TOPGROUP;
    g->group_value = permute;
    g->any_side = 1;
    g->members = YVECTOR_CALLOC(1, static_cast<int>(members.size()), YPAD *);
    g->nummembers = static_cast<int>(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
      g->members[i + 1] = members[i];
      members[i]->membership = SAPAD_MEMBER;
      members[i]->flags |= SAPAD_DP;
    }
    Yrbtree_insert(pad_treeG, g);
  };
  YPAD *g1 = pad("grp_a"), *g2 = pad("grp_b");
  connect(g1, 990, 300);
  connect(g2, 980, 320);
  make_group("ordered", false, {g1, g2});
  pads_[3]->order = 1;  // io103 is FIXED in its group
  make_group("loose", true, {pads_[3], pads_[6], pads_[9]});
  std::string out = ztest::captured([&] { ASSERT_EQ(place(), 0); });

  std::ostringstream text;
  for (const YPAD *p : pads_)
    text << p->inst->name << ' ' << p->side << ' ' << p->inst->x << ' ' << p->inst->y << ' '
         << static_cast<int>(p->inst->orient) << '\n';
  const std::string golden = std::string(TEST_DATA_DIR) + "/pads/ring48.txt";
  std::ifstream in(golden);
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text.str(), expected.str()) << "golden file " << golden;

  // Whatever the golden file says: no two pads overlap, every pad has a side.
  for (size_t i = 0; i < pads_.size(); ++i) {
    EXPECT_GE(pads_[i]->side, 1) << pads_[i]->inst->name;
    double l1, b1, r1, t1;
    Ystructure_inst_boundary(pads_[i]->inst, &l1, &b1, &r1, &t1);
    for (size_t j = 0; j < i; ++j) {
      double l2, b2, r2, t2;
      Ystructure_inst_boundary(pads_[j]->inst, &l2, &b2, &r2, &t2);
      EXPECT_FALSE(l1 < r2 && l2 < r1 && b1 < t2 && b2 < t1)
          << pads_[i]->inst->name << " overlaps " << pads_[j]->inst->name;
    }
  }
}

}  // namespace
