// The rule store's lookups after the store changes: each answer, found or
// missing, asked once before the change, must follow the change.
#include "yrules_testkit.h"

namespace {

using rulestest::RulesTest;

TEST_F(RulesTest, LookupsFollowNewAndDeletedRules) {
  technology();
  // Missing first, then defined.
  EXPECT_EQ(_Yreadpar_layer2id("m3", 0), -1);
  EXPECT_EQ(Yrules_layer("m3", nullptr, nullptr, nullptr, 0, 0, "HORIZONTAL", "METAL"), 5);
  EXPECT_EQ(_Yreadpar_layer2id("m3", 0), 5);

  // A via's layers, then the via deleted.
  ASSERT_GT(Yrules_via("v12", "m1", "m2", 1, 0, 2.0), 0);
  int l1 = 0, l2 = 0;
  EXPECT_EQ(_Yreadpar_vianame2layers("v12", &l1, &l2, 0), 1);
  EXPECT_EQ(l1 + l2, 3);
  Yreadpar_delete_via("v12");  // reported as incomplete: it has no geometry
  EXPECT_EQ(_Yreadpar_vianame2layers("v12", &l1, &l2, 0), 0);
  heard();

  // A rule asked, then deleted by the store walk.
  Yrules_spacing("m1", "m2", 0.4);
  EXPECT_EQ(_Yreadpar_spacing("m1", "m2", 0), 0.4);
  int a, b;
  char kind;
  for (void *r = Yreadpar_design_rules(&a, &b, &kind, 1); r; r = Yreadpar_design_rules(&a, &b, &kind, 0))
    if (kind == 's') {
      EXPECT_EQ(Yreadpar_delete_current_rule(), 1);
    }
  EXPECT_EQ(_Yreadpar_spacing("m1", "m2", 0), -1);

  // A new store numbers the same names anew.
  Yrules_free();
  Yrules_init();
  EXPECT_EQ(_Yreadpar_layer2id("m2", 0), -1);
  Yrules_layer("m2", nullptr, nullptr, nullptr, 0, 0, "VERTICAL", "METAL");
  EXPECT_EQ(_Yreadpar_layer2id("m2", 0), 1);
  EXPECT_EQ(heard(), "");
}

}  // namespace
