// The DEF writer on small designs over the three-metal LEF fixture: units
// and die, the placed corner of a turned cell, rows, sections, nets and
// their routing; and the preparation of routing rectangles for DEF.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "def_testkit.h"
#include "pads.h"
#include "timing.h"

namespace {

using deftest::DefTest;

const std::string kCells = std::string(TEST_DATA_DIR) + "/def/cells.lef";

class DefWrite : public DefTest {
 protected:
  void SetUp() override {
    DefTest::SetUp();
    read_file(kCells);
    ASSERT_EQ(result_, 0);
    // The translator centres every model on its box when the model is read.
    Ystructure_center_models(nullptr);
    SApad_modeG &= ~SAPAD_DIE_GIVEN;
    bmodeG = (bmodeG & ~(BMODE_ROUTING | BMODE_GATE_ARRAY)) | BMODE_ALL_FIXED | BMODE_SUBCHIP;
    cktNameG = name_;
  }
  void TearDown() override {
    cktNameG = nullptr;
    DefTest::TearDown();
  }
  void design(const std::string &body) {
    std::string out = read_def_text("VERSION 5.5 ;\nDESIGN chip ;\nUNITS DISTANCE MICRONS 1000 ;\n"
                                    "DIEAREA ( 0 0 ) ( 20000 20000 ) ;\n"
                                    "ROW r0 core 0 0 N DO 12 BY 1 STEP 105 0 ;\n" +
                                    body + "END DESIGN\n");
    ASSERT_EQ(def_result_, 0) << out;
  }
  std::string write(double units = 1000, int sections = DEF_ALL_SECTIONS) {
    std::string path = dir_.file("out.def");
    messages_ = ztest::captured([&] { write_result_ = write_def(path.c_str(), units, sections); });
    return ztest::file_exists(path) ? ztest::read_file(path) : "";
  }
  static bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
  std::string messages_;
  int write_result_ = -2;
  char name_[8] = "chip";
};

const std::string kOneCell = "COMPONENTS 1 ;\n- u1 INV + PLACED ( 0 0 ) N ;\nEND COMPONENTS\n";

TEST_F(DefWrite, UnitsScaleTheDieAndTheScaleComesBack) {
  design(kOneCell);
  SApad_modeG |= SAPAD_DIE_GIVEN;
  SAdieG[0] = SAdieG[2] = 0;
  SAdieG[1] = SAdieG[3] = 2000000;
  double scale = Yscale_get();
  int power = Yscale_power();
  EXPECT_TRUE(has(write(1000), "   DIEAREA ( 0 0 ) ( 2000000 2000000 ) ; \n"));
  EXPECT_TRUE(has(write(100), "   UNITS DISTANCE MICRONS 100 ; \n   DIEAREA ( 0 0 ) ( 200000 200000 ) ; \n"));
  EXPECT_EQ(Yscale_get(), scale);
  EXPECT_EQ(Yscale_power(), power);
}

TEST_F(DefWrite, ComponentsAreWrittenAtTheirTurnedLowerLeftCorner) {
  design("COMPONENTS 2 ;\n- u1 INV + PLACED ( 1000 2000 ) E ;\n- u0 INV + PLACED ( 0 0 ) FS ;\nEND COMPONENTS\n");
  // 300 by 800 turned to E: the centre (1400, 2150).
  ASSERT_DOUBLE_EQ(Ystructure_inst_find("u1")->x, 1400);
  std::string text = write();
  EXPECT_TRUE(has(text, "COMPONENTS 2 ;\n  - u0 INV + FIXED ( 0 0 ) FS ;\n  - u1 INV + FIXED ( 1000 2000 ) E ;\n"
                        "END COMPONENTS\n"))
      << text;
  // A row 11 steps of 105 and one site of 100 long holds 12.55 sites: 13.
  EXPECT_TRUE(has(text, "   ROW ROW_1 core 0 0 N DO 13 BY 1 STEP 100 800 ;\n")) << text;
  EXPECT_FALSE(has(text, "   SITE core")) << "the site row went out as its ROW";
}

TEST_F(DefWrite, OnlyTheSectionsAsked) {
  design("COMPONENTS 1 ;\n- u1 INV + PLACED ( 0 0 ) N ;\nEND COMPONENTS\nNETS 1 ;\n- n1 ( u1 A ) ( u1 A ) ( u1 Z ) ;\nEND NETS\n");
  std::string text = write(1000, DEF_NETS);
  // The die as the DEF gave it, not the box of the cell and the row.
  EXPECT_EQ(text,
            "DESIGN chip ;\n   TECHNOLOGY chip ;\n   UNITS DISTANCE MICRONS 1000 ; \n"
            "   DIEAREA ( 0 0 ) ( 20000 20000 ) ; \n"
            "\nNETS 1 ;\n   - n1\n      ( u1 A ) ( u1 Z ) \n ;\nEND NETS\nEND DESIGN\n");
}

TEST_F(DefWrite, RoutingModeWritesEveryNetAsSpecialWiring) {
  design("COMPONENTS 1 ;\n- u1 INV + PLACED ( 0 0 ) N ;\nEND COMPONENTS\n"
         "NETS 1 ;\n- n1 ( u1 A ) ( u1 Z )\n  + ROUTED metal1 ( 50 50 ) ( 250 * ) VIA12 NEW metal2 ( 250 50 ) ( * 600 ) ;\n"
         "END NETS\n");
  bmodeG |= BMODE_ROUTING;
  std::string text = write(1000, DEF_NETS);
  EXPECT_TRUE(has(text, "\nSPECIALNETS 1 ;\n   - n1\n      ( u1 A ) ( u1 Z ) \n"
                        "   + ROUTED\tmetal1 200 ( 50 50 0 ) ( 250 * 0 )\n"
                        "\tNEW metal1 200 ( 250 50 0 ) VIA12\n"
                        "\tNEW metal2 250 ( 250 50 0 ) ( * 600 0 )\n ;\nEND SPECIALNETS\n"))
      << text;
  EXPECT_FALSE(has(text, "\nNETS"));
}

TEST_F(DefWrite, AViaThePathCannotTakeDropsTheRestOfThePathWithItsLine) {
  // An unknown via, and a known one off the path's layer: the layer after
  // either is unknown, so the path goes on only at its next NEW.
  std::string read = read_def_text("VERSION 5.5 ;\nDESIGN chip ;\nUNITS DISTANCE MICRONS 1000 ;\n"
                                   "DIEAREA ( 0 0 ) ( 20000 20000 ) ;\n" + kOneCell +
                                   "NETS 1 ;\n- n1 ( u1 A ) ( u1 Z )\n"
                                   "  + ROUTED metal1 ( 50 50 ) ( 250 * ) NOVIA ( * 600 ) VIA12 ( 400 * )\n"
                                   "  NEW metal3 ( 100 100 ) ( 100 300 ) VIA12 ( 300 * )\n"
                                   "  NEW metal2 ( 250 50 ) ( * 600 ) ;\nEND NETS\nEND DESIGN\n");
  EXPECT_TRUE(has(read, "ERROR[def_path_via]:Unknown via:NOVIA at line 10: it and the rest of its path up to the "
                        "next NEW are dropped.\n"))
      << read;
  EXPECT_TRUE(has(read, "ERROR[def_change_layer]:Incorrect def layer for via:VIA12 on layer:6 at line 11: the rest "
                        "of its path up to the next NEW is dropped.\n"))
      << read;
  EXPECT_EQ(routing_objects(), (std::map<std::string, int>{{"metal1", 1}, {"metal2", 1}, {"metal3", 1}, {"via", 1}}));
  bmodeG |= BMODE_ROUTING;
  std::string text = write(1000, DEF_NETS);
  EXPECT_TRUE(has(text, "   + ROUTED\tmetal1 200 ( 50 50 0 ) ( 250 * 0 )\n"
                        "\tNEW metal3 300 ( 100 100 0 ) ( * 300 0 )\n"
                        "\tNEW metal1 200 ( 100 300 0 ) VIA12\n"
                        "\tNEW metal2 250 ( 250 50 0 ) ( * 600 0 )\n ;\n"))
      << text;
  EXPECT_FALSE(has(messages_, "ERROR")) << messages_;
}

TEST_F(DefWrite, TracksOfOtherThanOneDirectionAreReported) {
  design("TRACKS X 100 DO 10 STEP 700 LAYER metal2 ;\n" + kOneCell);
  YTRACK *t = Yblk_track_init();
  Yblk_track_layer(2);
  Yblk_track_data(t, 0, 0, 100, 100, 5, 10);
  std::string text = write(1000, DEF_SITES);
  EXPECT_TRUE(has(messages_, "ERROR[Ydef_sites]:DEF does not support non-orthogonal tracks\n")) << messages_;
  EXPECT_EQ(write_result_, 0);
  EXPECT_TRUE(has(text, "   TRACKS X 100 DO 10 STEP 700 LAYER metal2 ;\n")) << text;
  EXPECT_EQ(text.find("TRACKS", text.find("TRACKS") + 1), std::string::npos) << text;
}

TEST_F(DefWrite, NoDieAndNoInstancesFailWithoutAFile) {
  std::string text = write();
  EXPECT_EQ(write_result_, 1);
  EXPECT_TRUE(has(messages_, "ERROR[write_def]:No valid instance information.  Aborted.\n")) << messages_;
  EXPECT_EQ(text, "");
}

TEST_F(DefWrite, PinsAreCountedAsWrittenAndOneWithoutLayerKeepsItsNet) {
  design(kOneCell +
         "PINS 3 ;\n"
         "- a + NET n1 + DIRECTION INPUT + LAYER metal2 ( -50 0 ) ( 50 100 ) + FIXED ( 1000 0 ) N ;\n"
         "- b + NET n2 + DIRECTION OUTPUT + LAYER metal2 ( -50 0 ) ( 50 100 ) + FIXED ( 2000 0 ) N ;\n"
         "- c + NET n3 + DIRECTION OUTPUT + LAYER metal2 ( -50 0 ) ( 50 100 ) + FIXED ( 3000 0 ) N ;\n"
         "END PINS\n");
  // b's port loses its layer, c's pin its net.
  auto port_pin = [](const char *name) {
    YGPIN *pin = Ystructure_inst_find(name)->pins;
    while (pin && strcmp(pin->mpin->name, "port")) pin = pin->next;
    return pin;
  };
  ASSERT_NE(port_pin("b"), nullptr);
  ASSERT_NE(port_pin("c"), nullptr);
  port_pin("b")->mpin->ports->layer = 0;
  port_pin("c")->net = 0;
  std::string text = write(1000, DEF_PINS);
  EXPECT_EQ(write_result_, 0) << messages_;
  EXPECT_TRUE(has(text, "\nPINS 2 ;\n- a + NET n1 + DIRECTION INPUT + USE SIGNAL\n"
                        "  + LAYER metal2 ( -50 0 ) ( 50 100 )\n  + PLACED ( 1000 50 ) N ;\n"
                        "- b + NET n2 ;\nEND PINS\n"))
      << text;
  EXPECT_TRUE(has(messages_, "ERROR[def_pins]:No net for pin:c\n")) << messages_;
}

// ---------------------------------------------------------------- rectangles

// A macro whose pin comes in two PIN blocks has two instance pins of one
// name: the net names that pin once.  A net's pins fill lines of about 80
// columns.
TEST_F(DefWrite, EachPinOfANetOnceOnLinesOfAbout80Columns) {
  const std::string twice = "  PIN A\n    DIRECTION INPUT ;\n    PORT\n      LAYER metal1 ;\n        RECT 0 0 0.1 0.1 ;\n"
                            "    END\n  END A\n";
  read("VERSION 5.5 ;\nMACRO TWO\n  CLASS CORE ;\n  SIZE 0.3 BY 0.8 ;\n  SITE core ;\n" + twice + twice +
           "END TWO\nEND LIBRARY\n",
       "two.lef");
  Ystructure_center_models(nullptr);
  std::string components = "COMPONENTS 11 ;\n- t1 TWO + PLACED ( 0 0 ) N ;\n", pins = "- wide ( t1 A )";
  for (int i = 0; i < 10; ++i) {
    components += "- u" + std::to_string(i) + " INV + PLACED ( 0 0 ) N ;\n";
    pins += " ( u" + std::to_string(i) + " A )";
  }
  design(components + "END COMPONENTS\nNETS 1 ;\n" + pins + " ;\nEND NETS\n");
  EXPECT_TRUE(has(write(1000, DEF_NETS), "   - wide\n"
                                         "      ( t1 A ) ( u0 A ) ( u1 A ) ( u2 A ) ( u3 A ) ( u4 A ) ( u5 A ) ( u6 A ) ( u7 A ) \n"
                                         "      ( u8 A ) ( u9 A ) \n ;\n"))
      << ztest::read_file(dir_.file("out.def"));
}

class DefRects : public DefWrite {
 protected:
  // u1's pin A lies at 1000..1100 x 2000..2100 on metal1.
  void SetUp() override {
    DefWrite::SetUp();
    design("COMPONENTS 1 ;\n- u1 INV + PLACED ( 1000 2000 ) N ;\nEND COMPONENTS\nNETS 1 ;\n- n1 ( u1 A ) ;\nEND NETS\n");
    Yrouting_init("chip", YROUTING_AREA_ENTIRE, 0);
    group_ = Yrouting_net_group("n1", 0, 0);
    ASSERT_NE(group_, nullptr);
  }
  void rect(const char *layer, double x1, double y1, double x2, double y2) {
    RoutingObject *o = Yrouting_wire_init(layer, YROUTING_RECT);
    Yrouting_wire_rect(o, x1, y1, x2, y2);
  }
  // The rectangles of the group as {layer, x1, y1, x2, y2}.
  std::vector<std::vector<double>> rects() const {
    std::vector<std::vector<double>> found;
    for (RoutingObject *o = group_->objects; o; o = o->next)
      if ((o->flags & YROUTING_SHAPE_MASK) == YROUTING_RECT)
        found.push_back({(double)o->wire.layer, std::min(o->wire.x[1], o->wire.x[2]), std::min(o->wire.y[1], o->wire.y[2]),
                         std::max(o->wire.x[1], o->wire.x[2]), std::max(o->wire.y[1], o->wire.y[2])});
    return found;
  }
  RoutingGroup *group_ = nullptr;
};

TEST_F(DefRects, StretchedOverTheCoveringPinAlone) {
  rect("metal1", 900, 2020, 1050, 2060);
  def_prepare_rects(group_, SAtime_net_index("n1"), 0, 0);
  // Down to 2000 and up to 2100 the area beside the pin is bare.
  EXPECT_EQ(rects(), (std::vector<std::vector<double>>{{2, 900, 2020, 1100, 2060}}));
}

TEST_F(DefRects, RepeatedAndContainedRectanglesLeaveTheirLayer) {
  rect("metal2", 0, 0, 100, 10);
  rect("metal2", 0, 0, 100, 10);
  rect("metal2", 0, 0, 500, 50);
  rect("metal2", 10, 2, 90, 8);
  rect("metal3", 10, 2, 90, 8);
  def_prepare_rects(group_, SAtime_net_index("n1"), 0, 0);
  EXPECT_EQ(rects(), (std::vector<std::vector<double>>{{4, 0, 0, 500, 50}, {6, 10, 2, 90, 8}}));
}

TEST_F(DefRects, WiresAndViasStayAsTheyAre) {
  RoutingObject *w = Yrouting_wire_init("metal1", YROUTING_WIRE);
  Yrouting_wire_pt(w, 0, 0, 3);
  Yrouting_wire_pt(w, 500, 0, 3);
  Yrouting_via("VIA12", 500, 0, 0);
  def_prepare_rects(group_, SAtime_net_index("n1"), 0, 0);
  int count = 0;
  for (RoutingObject *o = group_->objects; o; o = o->next) ++count;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(group_->objects->wire.x[2], 500);
}

}  // namespace
