// The end of a DEF design: the pads' sides from four pad site rows, or from
// where the pads lie around the core (pad groups per side, a corner pad by
// its orientation, exact positions when a pad fits no side), cover cells
// as pad pseudo instances, and -multiple deferring it all to the last file.
#include <gtest/gtest.h>

#include <string>

#include "def_testkit.h"
#include "structure.h"
#include "timing.h"
#include "ymessage.h"

namespace {

using deftest::DefTest;

std::string data(const std::string &name) { return std::string(TEST_DATA_DIR) + "/def/" + name; }

class DefEnd : public DefTest {
 protected:
  void SetUp() override {
    DefTest::SetUp();
    read_file(data("pads.lef"));
    ASSERT_EQ(result_, 0);
    // As the translator does at start-up: models centred on their origin.
    Ystructure_center_models(nullptr);
  }
  static YPAD *pad(const char *name) { return _Ystructure_io(name); }
  static int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(DefEnd, PadSitesGiveEachPadItsSide) {
  std::string out = read_fixture("pad_sites.def");
  EXPECT_EQ(out.find("does not match"), std::string::npos) << out;
  EXPECT_EQ(out.find("Did not find"), std::string::npos) << out;
  // left 1, top 2, right 3, bottom 4; exact and restricted to that side.
  const std::pair<const char *, int> kSides[] = {{"lower_left", 1}, {"bottom", 4}, {"top", 2}, {"right", 3}};
  for (const auto &[name, side] : kSides) {
    YPAD *p = pad(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->side, side) << name;
    EXPECT_EQ(p->any_side, 0) << name;
    EXPECT_TRUE(p->flags & 0x01) << name;
    EXPECT_EQ(p->left + p->top + p->right + p->bottom, 1) << name;
  }
  EXPECT_EQ(pad("lower_left")->left, 1);
}

TEST_F(DefEnd, WithoutPadSitesThePadsFormAGroupPerSide) {
  std::string out = read_fixture("pad_ring.def");
  EXPECT_EQ(out.find("pad sites"), std::string::npos) << out;
  EXPECT_EQ(out.find("inconsistent"), std::string::npos) << out;
  const std::pair<const char *, std::vector<std::string>> kGroups[] = {
      {"PADGRP_L", {"l1"}},
      {"PADGRP_T", {"above_left", "t1", "t2"}},
      {"PADGRP_R", {"r1"}},
      {"PADGRP_B", {"corner", "b1", "b2"}}};
  for (const auto &[group, members] : kGroups) {
    YPAD *g = _Ystructure_io_pg(group);
    ASSERT_NE(g, nullptr) << group;
    EXPECT_EQ(g->any_side, 0);
    EXPECT_EQ(g->left + g->top + g->right + g->bottom, 1) << group;
    std::vector<std::string> names;
    for (int m = 1; m <= g->nummembers; ++m) names.push_back(g->members[m]->inst->name);
    EXPECT_EQ(names, members) << group;
    // The group carries the side; its members are free of their own, and
    // of their DEF constraint.
    for (const std::string &name : members) {
      EXPECT_EQ(pad(name.c_str())->any_side, 1) << name;
      EXPECT_FALSE(pad(name.c_str())->flags & 0x01) << name;
      EXPECT_EQ(Ystructure_inst_find(name.c_str())->fixcons, nullptr) << name;
    }
  }
  EXPECT_EQ(_Ystructure_io_pg("PADGRP_B")->bottom, 1);
  EXPECT_EQ(_Ystructure_io_pg("PADGRP_T")->top, 1);
  // The pad ring is the box of the core rows.
  EXPECT_DOUBLE_EQ(SApadringG[0], um(100.0));
  EXPECT_DOUBLE_EQ(SApadringG[1], um(300.0));
}

// Pins the DEF fixed on the die's edge stay there: the pad placement puts
// a pad outside the ring, so on each side with such pins the ring lies at
// their innermost inner edge (the deepest pin's); a side whose pads lie off
// the die's edge, or a design without a die, keeps the rows' box.
TEST_F(DefEnd, PinsOnTheDieEdgePutTheRingAtTheirInnerEdges) {
  const std::string rows =
      "ROW core_0 core 100000 100000 N DO 2000 BY 1 STEP 100 0 ;\n"
      "ROW core_1 core 100000 300000 N DO 2000 BY 1 STEP 100 0 ;\n";
  auto pin = [](const char *name, int half_x, int half_y, int x, int y) {
    const std::string hx = std::to_string(half_x), hy = std::to_string(half_y);
    return std::string("- ") + name + " + NET " + name + " + DIRECTION INPUT + LAYER metal1 ( -" + hx + " -" + hy +
           " ) ( " + hx + " " + hy + " ) + FIXED ( " + std::to_string(x) + " " + std::to_string(y) + " ) N ;\n";
  };
  const std::string pins = "PINS 5 ;\n" + pin("l_thin", 1000, 1000, 1000, 150000) +
                           pin("l_deep", 2000, 1000, 2000, 200000) + pin("b", 1000, 1000, 150000, 1000) +
                           pin("r", 1000, 1000, 399000, 150000) + pin("t_off_edge", 1000, 1000, 150000, 350000) +
                           "END PINS\n";
  struct Case {
    bool die;
    double left, bottom, right, top;  // the ring, microns
  };
  for (const Case &c : {Case{true, 4, 2, 398, 300}, Case{false, 100, 100, 300, 300}}) {
    SCOPED_TRACE(c.die ? "with a die" : "without a die");
    def_fresh_design();
    SApad_modeG &= ~(SAPAD_DIE_GIVEN | SAPAD_RING_GIVEN);
    const std::string out = read_design((c.die ? "DIEAREA ( 0 0 ) ( 400000 400000 ) ;\n" : "") + rows + pins);
    EXPECT_EQ(def_result_, 0) << out;
    EXPECT_EQ(out.find("inconsistent"), std::string::npos) << out;
    EXPECT_TRUE(SApad_modeG & SAPAD_RING_GIVEN);
    EXPECT_DOUBLE_EQ(SApadringG[0], um(c.left));
    EXPECT_DOUBLE_EQ(SApadringG[2], um(c.bottom));
    EXPECT_DOUBLE_EQ(SApadringG[1], um(c.right));
    EXPECT_DOUBLE_EQ(SApadringG[3], um(c.top));
    // The pins are free in their side's group, to be placed against the ring.
    EXPECT_EQ(pad("l_deep")->side, 1);
    EXPECT_FALSE(pad("l_deep")->flags & 0x01);
    EXPECT_NE(_Ystructure_io_pg("PADGRP_L"), nullptr);
  }
}

TEST_F(DefEnd, PadsInsideTheCoreKeepTheirExactPositions) {
  std::string text =
      "DESIGN chip ;\nUNITS DISTANCE MICRONS 1000 ;\nDIEAREA ( 0 0 ) ( 400000 400000 ) ;\n"
      "ROW core_0 core 100000 100000 N DO 2000 BY 1 STEP 100 0 ;\n"
      "ROW core_1 core 100000 300000 N DO 2000 BY 1 STEP 100 0 ;\nCOMPONENTS 150 ;\n";
  for (int i = 0; i < 150; ++i)
    text += "- p" + std::to_string(i) + " PAD + FIXED ( " + std::to_string(120000 + 1000 * i) + " 150000 ) N ;\n";
  text += "END COMPONENTS\nEND DESIGN\n";
  std::string out = read_def_text(text);
  EXPECT_EQ(count(out, "is inconsistent with any side of the chip.\n"), 99);
  EXPECT_NE(out.find("WARNING[read_def_end]:pad instance:p0 position (160 170 )\n"), std::string::npos) << out;
  for (const char *closing : {"Now using exact pin positions.\n", "Some flexibility will be lost.\n",
                              "Alternatively, you can manually add constraint to the .con file.\n\n"})
    EXPECT_EQ(count(out, closing), 1) << closing;
  int exact = 0;
  for (int i = 0; i < 150; ++i) {
    YPAD *p = pad(("p" + std::to_string(i)).c_str());
    exact += p && (p->flags & 0x01) && p->exact_orient == 0;
  }
  EXPECT_EQ(exact, 150);
}

std::string &channel_text() {
  static std::string text;
  return text;
}
void channel_record(const char *text, int, void *) { channel_text() += text; }

TEST_F(DefEnd, CoverCellPinsBecomePads) {
  cover_obs_add(Yreadpar_layer2id("metal1"));
  // The count goes through the message channel, not straight to stderr.
  channel_text().clear();
  Ymessage_func(channel_record, YMSGHOOK_OTHER, nullptr, 0);
  read_fixture("cover_cells.def");
  Ymessage_func_delete(channel_record);
  const std::string out = channel_text();
  EXPECT_NE(out.find("we found 2 cover cells\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("pad sites"), std::string::npos) << out;
  EXPECT_EQ(count(out, "ERROR[add_pad_inst]:instance:fhpad1 is not unique.\n"), 1) << out;
  const std::pair<const char *, const char *> kPads[] = {{"fhpad1", "na"}, {"fhpad2", "nb"}, {"fhpad3", "nc"}};
  for (const auto &[name, net] : kPads) {
    YINST *p = Ystructure_inst_find(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->model->type, YMODEL_PAD);
    ASSERT_NE(p->pins, nullptr) << name;
    EXPECT_EQ(p->pins->net, SAtime_net_index(net)) << name;
    EXPECT_NE(pad(name), nullptr) << name;
  }
  // Pin A's port (10 10)-(30 20) of the 400 by 400 cell at (0 0): its centre.
  YINST *a = Ystructure_inst_find("fhpad1");
  EXPECT_DOUBLE_EQ(a->x, um(20.0));
  EXPECT_DOUBLE_EQ(a->y, um(15.0));
  EXPECT_STREQ(a->model->name, "fhpadA");
  double l, b, r, t;
  model_bbox(a->model, &l, &b, &r, &t, 0);
  EXPECT_DOUBLE_EQ(r - l, um(20.0));
  EXPECT_DOUBLE_EQ(t - b, um(40.0));
}

TEST_F(DefEnd, MultipleDefersTheEndToTheLastFile) {
  bmodeG |= BMODE_MULTIPLE;
  std::string out = read_fixture("pad_ring.def");
  EXPECT_EQ(out.find("cover cells"), std::string::npos) << out;
  EXPECT_EQ(pad("b1")->side, 0);
  bmodeG &= ~BMODE_MULTIPLE;
  out = read_fixture("cover_cells.def");
  EXPECT_NE(out.find("we found 2 cover cells\n"), std::string::npos) << out;
  // The end of the second file gives the pads of the first their sides.
  EXPECT_EQ(pad("b1")->side, 4);
}

// Some pad site rows but not four are reported; a design without any pad
// site row is simply placed without them.
TEST_F(DefEnd, PadSitesOnSomeSidesOnlyAreReported) {
  std::string text = ztest::read_file(std::string(TEST_DATA_DIR) + "/def/pad_sites.def");
  text.erase(text.find("ROW io_top"), text.find('\n', text.find("ROW io_top")) + 1 - text.find("ROW io_top"));
  std::string out = read_def_text(text);
  EXPECT_NE(out.find("WARNING[sites_available]:Did not find 4 pad sites.\n"), std::string::npos) << out;
}

}  // namespace
