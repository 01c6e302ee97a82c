// DEF as today's tools write it, beyond the statements the reader acts on:
// names that spell keywords, sections and options that are passed over with
// one warning each, UNPLACED without a point, RECT patches of a path and
// vias the file generates in its own VIAS section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "def_testkit.h"
#include "timing.h"

namespace {

using deftest::DefTest;

std::string data(const std::string &name) { return std::string(TEST_DATA_DIR) + "/def/" + name; }

class DefDialect : public DefTest {
 protected:
  void SetUp() override {
    DefTest::SetUp();
    read_file(data("keywords.lef"));
    ASSERT_EQ(result_, 0);
  }
  // A fixture that reads without an error.
  std::string read_clean(const std::string &name) {
    std::string out = read_fixture(name);
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    return out;
  }
  static RoutingGroup *group(const char *net) {
    int n = SAtime_net_index(net);
    return YroutingG && n > 0 && n <= YroutingG->num_nets ? YroutingG->nets[n] : nullptr;
  }
  static std::vector<RoutingObject *> objects(const char *net, int shape) {
    std::vector<RoutingObject *> found;
    for (RoutingGroup *g = group(net); g; g = g->next)
      for (RoutingObject *o = g->objects; o; o = o->next)
        if ((o->flags & YROUTING_SHAPE_MASK) == shape) found.push_back(o);
    return found;
  }
};

TEST_F(DefDialect, NamesThatSpellKeywordsAreNames) {
  read_clean("keyword_names.def");
  ASSERT_NE(Ystructure_inst_find("u1"), nullptr);
  EXPECT_NE(Ystructure_inst_find("u1")->fixcons, nullptr);
  // The generated via over the cut layer called via: its metals around the
  // two cuts by their enclosures, and the path goes on on met2 after it.
  int l1 = 0, l2 = 0;
  ASSERT_TRUE(_Yreadpar_vianame2layers("via12gen", &l1, &l2, 0));
  EXPECT_STREQ(Yreadpar_id2layer(l1), "met1");
  EXPECT_STREQ(Yreadpar_id2layer(l2), "met2");
  std::vector<std::string> rects;
  double x1, y1, x2, y2;
  for (const char *layer = Yreadpar_via_geometry("via12gen", &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry("via12gen", &x1, &y1, &x2, &y2, 0))
    rects.push_back(std::string(layer) + " " + std::to_string((int)x1) + " " + std::to_string((int)y1) + " " +
                    std::to_string((int)x2) + " " + std::to_string((int)y2));
  std::sort(rects.begin(), rects.end());
  EXPECT_EQ(rects, (std::vector<std::string>{"met1 -200 -70 200 70", "met2 -170 -100 170 100",
                                             "via -150 -50 -50 50", "via 50 -50 150 50"}));
  auto wires = objects("n1", YROUTING_WIRE);
  ASSERT_EQ(wires.size(), 3u);
  EXPECT_STREQ(Yreadpar_id2layer(wires[0]->wire.layer), "met1");
  EXPECT_STREQ(Yreadpar_id2layer(wires[1]->wire.layer), "met2");
  ASSERT_EQ(objects("n1", YROUTING_VIA).size(), 1u);
  EXPECT_STREQ(objects("n1", YROUTING_VIA)[0]->via.name, "via12gen");
}

TEST_F(DefDialect, LaterSectionsAndOptionsArePassedOverWithOneWarningEach) {
  std::string out = read_clean("passed_over.def");
  for (const char *what : {"DIEAREA polygon", "NONDEFAULTRULES", "+ TYPE", "+ HALO", "BLOCKAGES", "+ MASK",
                           "+ NONDEFAULTRULE", "+ FIXEDBUMP", "FILLS", "SCANCHAINS", "+ PORT after a pin's first"}) {
    std::string warning = std::string("WARNING[readdef]:") + what + " (first at line ";
    size_t at = out.find(warning);
    EXPECT_NE(at, std::string::npos) << what << "\n" << out;
    EXPECT_EQ(out.find(warning, at + 1), std::string::npos) << what;
  }
  // The statements around them are read: the rectangle die, the three
  // components, the special wire with its width, both nets' wires.
  EXPECT_EQ(SAdieG[1], um(12.0));
  EXPECT_EQ(numRowsG, 1);
  for (const char *name : {"u1", "u2", "u3"}) {
    ASSERT_NE(Ystructure_inst_find(name), nullptr) << name;
    EXPECT_NE(Ystructure_inst_find(name)->fixcons, nullptr) << name;
  }
  // A pin's first port is its shape and place.
  YINST *pin = Ystructure_inst_find("a");
  ASSERT_NE(pin, nullptr);
  ASSERT_NE(pin->fixcons, nullptr);
  EXPECT_DOUBLE_EQ(pin->fixcons->locs->x1, um(1.0));
  EXPECT_DOUBLE_EQ(pin->fixcons->locs->y1, um(0.05));
  ASSERT_EQ(objects("VDD", YROUTING_WIRE).size(), 1u);
  EXPECT_DOUBLE_EQ(objects("VDD", YROUTING_WIRE)[0]->wire.width, um(0.4));
  EXPECT_EQ(objects("n1", YROUTING_WIRE).size(), 1u);
  EXPECT_EQ(objects("n2", YROUTING_WIRE).size(), 1u);
}

TEST_F(DefDialect, UnplacedWithoutAPointIsUnplaced) {
  read_clean("unplaced.def");
  for (const char *name : {"u1", "u2"}) {
    YINST *inst = Ystructure_inst_find(name);
    ASSERT_NE(inst, nullptr) << name;
    EXPECT_EQ(inst->fixcons, nullptr);
    EXPECT_EQ(inst->x, -2147483648.0);
  }
  // The pin is still a pseudo pad on its net, without a constraint.
  YINST *pin = Ystructure_inst_find("a");
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->fixcons, nullptr);
  EXPECT_EQ(pin->pins->net, SAtime_net_index("a"));
}

TEST_F(DefDialect, RectPatchesAreRectanglesOfTheNet) {
  read_clean("rect_patches.def");
  auto rects = objects("n1", YROUTING_RECT);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_STREQ(Yreadpar_id2layer(rects[0]->wire.layer), "met1");
  EXPECT_DOUBLE_EQ(rects[0]->wire.x[1], um(0.45));
  EXPECT_DOUBLE_EQ(rects[0]->wire.y[1], um(-0.01));
  EXPECT_DOUBLE_EQ(rects[0]->wire.x[2], um(0.65));
  EXPECT_DOUBLE_EQ(rects[0]->wire.y[2], um(0.11));
  EXPECT_STREQ(Yreadpar_id2layer(rects[1]->wire.layer), "met2");
  EXPECT_DOUBLE_EQ(rects[1]->wire.x[1], um(2.02));
  EXPECT_DOUBLE_EQ(rects[1]->wire.y[2], um(0.08));
  // The first path keeps both its points.
  auto wires = objects("n1", YROUTING_WIRE);
  ASSERT_FALSE(wires.empty());
  EXPECT_EQ(wires[0]->wire.count, 2);
}

}  // namespace
