// The DEF reader on small designs over the three-metal LEF fixture: the
// placement centre and constraint, pads, the connections NETS skips, the
// wiring of a path through a via, and bad input that is reported while the
// rest of the file is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "def_testkit.h"
#include "structure.h"
#include "timing.h"

namespace {

using deftest::DefTest;

// Three metals with a via, a core site, an inverter and a pad.
const std::string kCells = std::string(TEST_DATA_DIR) + "/def/cells.lef";

class DefRead : public DefTest {
 protected:
  void SetUp() override {
    DefTest::SetUp();
    read_file(kCells);
    ASSERT_EQ(result_, 0);
  }
  // A design of 1000 units per micron around the given sections.
  std::string design(const std::string &body, const std::string &name = "x.def") {
    return read_def_text("VERSION 5.5 ;\nDESIGN chip ;\nUNITS DISTANCE MICRONS 1000 ;\n"
                         "DIEAREA ( 0 0 ) ( 20000 20000 ) ;\n"
                         "ROW r0 core 0 0 N DO 100 BY 1 STEP 100 0 ;\n" +
                         body + "END DESIGN\n",
                         name);
  }
  static YGPIN *pin(const char *inst, const char *name) {
    YINST *i = Ystructure_inst_find(inst);
    if (!i) return nullptr;
    for (YGPIN *p = i->pins; p; p = p->next)
      if (!strcmp(p->mpin->name, name)) return p;
    return nullptr;
  }
};

TEST_F(DefRead, PlacementIsTheCentreWithAConstraint) {
  std::string out = design(R"(COMPONENTS 4 ;
- u1 INV + PLACED ( 1000 2000 ) E ;
- u2 INV + FIXED ( 300 0 ) N ;
- u3 INV + UNPLACED ( 0 0 ) N ;
- p1 IOPAD + FIXED ( 0 100000 ) S ;
END COMPONENTS
)");
  ASSERT_EQ(def_result_, 0) << out;
  EXPECT_NE(out.find("    components:4\n"), std::string::npos);
  YINST *u1 = Ystructure_inst_find("u1");
  ASSERT_NE(u1, nullptr);
  // 300 by 800 turned to E: 800 wide, 300 high.
  EXPECT_DOUBLE_EQ(u1->x, um(1.0) + um(0.4));
  EXPECT_DOUBLE_EQ(u1->y, um(2.0) + um(0.15));
  EXPECT_EQ(u1->orient, 7);
  EXPECT_NE(u1->fixcons, nullptr);
  YINST *u2 = Ystructure_inst_find("u2");
  EXPECT_DOUBLE_EQ(u2->x, um(0.3) + um(0.15));
  EXPECT_NE(u2->fixcons, nullptr);
  EXPECT_EQ(u2->row, 1);
  EXPECT_EQ(Ystructure_inst_find("u3")->fixcons, nullptr);
  // A pad gets its position but no constraint here.
  YINST *p1 = Ystructure_inst_find("p1");
  EXPECT_DOUBLE_EQ(p1->y, um(100.0) + um(40.0));
  EXPECT_EQ(p1->fixcons, nullptr);
  EXPECT_EQ(numRowsG, 1);
}

TEST_F(DefRead, TracksGiveOffsetsFromTheFirstCoreRow) {
  // metal1 is horizontal with pitch 0.6, metal2 vertical with pitch 0.7.
  std::string out = design(R"(TRACKS Y 3500 DO 10 STEP 600 LAYER metal1 ;
TRACKS X 100 DO 10 STEP 700 LAYER metal2 ;
)");
  ASSERT_EQ(def_result_, 0) << out;
  EXPECT_NEAR(Yreadpar_offset("metal1"), um(3.5) - 5 * um(0.6), 1e-9);
  EXPECT_NEAR(Yreadpar_offset("metal2"), um(0.1), 1e-9);
  EXPECT_EQ(_Yreadpar_offset("metal3", 0), -1);
  ASSERT_NE(Ytrack_listG, nullptr);
}

TEST_F(DefRead, PinsBecomePseudoPads) {
  std::string out = design(R"(COMPONENTS 1 ;
- u1 INV + PLACED ( 0 0 ) N ;
END COMPONENTS
PINS 4 ;
- a + NET n1 + DIRECTION INPUT + LAYER metal2 ( -50 0 ) ( 50 100 ) + FIXED ( 1000 0 ) S ;
- INV + NET n1 + DIRECTION OUTPUT + USE GROUND + LAYER metal1 ( 0 0 ) ( 10 10 ) ;
- f + NET n1 + DIRECTION FEEDTHRU + LAYER metal1 ( 0 0 ) ( 10 10 ) ;
- nolayer + NET n1 + DIRECTION INPUT ;
END PINS
NETS 1 ;
- n1 ( u1 A ) ( PIN a ) ;
END NETS
)");
  EXPECT_NE(out.find("Unknown pin type on line:"), std::string::npos) << out;
  YINST *a = Ystructure_inst_find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->model->type, YMODEL_PAD);
  ASSERT_NE(a->fixcons, nullptr);
  // The rectangle's centre (0, 50) turned by S.
  ASSERT_NE(a->fixcons->locs, nullptr);
  EXPECT_DOUBLE_EQ(a->fixcons->locs->x1, um(1.0));
  EXPECT_DOUBLE_EQ(a->fixcons->locs->y1, -um(0.05));
  ASSERT_NE(pin("a", "port"), nullptr);
  EXPECT_EQ(pin("a", "port")->net, SAtime_net_index("n1"));
  EXPECT_EQ(pin("a", "port")->mpin->type & 0xf, YPIN_INPUT);
  // A model INV exists: the pin's model and instance take the first free ".n".
  YINST *inv = Ystructure_inst_find("INV");
  ASSERT_NE(inv, nullptr);
  EXPECT_STREQ(inv->model->name, "INV.1");
  EXPECT_EQ(inv->fixcons, nullptr);
  EXPECT_EQ(pin("INV", "port")->mpin->type & 0xf, YPIN_INPUT);
  EXPECT_EQ(Ystructure_inst_find("f"), nullptr);
  EXPECT_EQ(Ystructure_inst_find("nolayer"), nullptr);
}

TEST_F(DefRead, SwapExchangesCoordinatesCountsAndTrackDirections) {
  bmodeG |= BMODE_SWAP;
  std::string out = read_def_text(R"(DESIGN chip ;
UNITS DISTANCE MICRONS 1000 ;
DIEAREA ( 0 0 ) ( 20000 30000 ) ;
TRACKS X 100 DO 10 STEP 700 LAYER metal2 ;
SITE core 1000 2000 N DO 10 BY 1 STEP 5 0 ;
)",
                                  "swap.def");
  ASSERT_EQ(def_result_, 0) << out;
  EXPECT_EQ(SAdieG[1], um(30.0));
  EXPECT_EQ(SAdieG[3], um(20.0));
  ASSERT_NE(Ysite_listG, nullptr);
  EXPECT_DOUBLE_EQ(Ysite_listG->x, um(2.0));
  EXPECT_DOUBLE_EQ(Ysite_listG->y, um(1.0));
  EXPECT_EQ(Ysite_listG->count_x, 1);
  EXPECT_EQ(Ysite_listG->count_y, 10);
  EXPECT_DOUBLE_EQ(Ysite_listG->step_x, 0);
  EXPECT_DOUBLE_EQ(Ysite_listG->step_y, um(0.005));
  // An X track set runs horizontally.
  ASSERT_NE(Ytrack_listG, nullptr);
  EXPECT_EQ(Ytrack_listG->y1, Ytrack_listG->y2);
  EXPECT_DOUBLE_EQ(Ytrack_listG->y1, um(0.1));
}

TEST_F(DefRead, NetsBindNamedPinsAndSkipTheRest) {
  std::string out = design(R"(COMPONENTS 2 ;
- u1 INV + PLACED ( 0 0 ) N ;
- u2 INV + PLACED ( 300 0 ) N ;
END COMPONENTS
NETS 3 ;
- n1 ( u1 Z ) ( u2 A ) ( * VDD ) ( PIN n1 ) ( u1 J12 ) ( u1 vdd! ) ;
- n2 ( ghost A ) ( IH12 A ) ( u1 A ) ;
- ROUTED ( u2 Z ) ;
END NETS
)");
  EXPECT_NE(out.find("    nets:3\n"), std::string::npos);
  EXPECT_NE(out.find("Can't find instance:ghost in the component section (around line:"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("IH12"), std::string::npos);
  ASSERT_NE(pin("u1", "Z"), nullptr);
  ASSERT_NE(pin("u1", "A"), nullptr);
  // The connection after the missing instance is still bound.
  EXPECT_EQ(pin("u1", "A")->net, SAtime_net_index("n2"));
  EXPECT_EQ(pin("u1", "Z")->net, SAtime_net_index("n1"));
  EXPECT_EQ(pin("u2", "A")->net, SAtime_net_index("n1"));
  // A net named like a keyword is a name.
  EXPECT_GT(SAtime_net_index("ROUTED"), 0);
  EXPECT_EQ(pin("u2", "Z")->net, SAtime_net_index("ROUTED"));
}

// Components are found by name for the net pins whatever their length, in
// a later COMPONENTS section, among the pads PINS makes and in a second
// read; the instance array NETS leaves is the one a rebuild makes.
TEST_F(DefRead, ComponentsAreFoundByNameAcrossSectionsAndReads) {
  std::string out = design(R"(COMPONENTS 5 ;
- a INV + PLACED ( 0 0 ) N ;
- abcdefg INV + PLACED ( 300 0 ) N ;
- abcdefgh INV + PLACED ( 600 0 ) N ;
- abcdefghijklmnopq INV + PLACED ( 900 0 ) N ;
- a INV + PLACED ( 1200 0 ) N ;
END COMPONENTS
PINS 1 ;
- p + NET n1 + DIRECTION INPUT + LAYER metal2 ( -50 0 ) ( 50 100 ) + FIXED ( 1000 0 ) S ;
END PINS
COMPONENTS 1 ;
- late INV + PLACED ( 1500 0 ) N ;
END COMPONENTS
NETS 2 ;
- n1 ( a A ) ( abcdefg Z ) ( PIN p ) ;
- n2 ( abcdefgh A ) ( abcdefghijklmnopq Z ) ( late A ) ( p port ) ;
END NETS
)");
  EXPECT_NE(out.find("instance a is not unique"), std::string::npos) << out;
  EXPECT_EQ(numinstsG, 6);
  EXPECT_DOUBLE_EQ(Ystructure_inst_find("a")->x, um(0.15));
  EXPECT_EQ(pin("a", "A")->net, SAtime_net_index("n1"));
  EXPECT_EQ(pin("abcdefg", "Z")->net, SAtime_net_index("n1"));
  EXPECT_EQ(pin("abcdefgh", "A")->net, SAtime_net_index("n2"));
  EXPECT_EQ(pin("abcdefghijklmnopq", "Z")->net, SAtime_net_index("n2"));
  ASSERT_NE(pin("late", "A"), nullptr);
  EXPECT_EQ(pin("late", "A")->net, SAtime_net_index("n2"));
  ASSERT_NE(pin("p", "port"), nullptr);
  std::vector<YINST *> kept(instarrayG + 1, instarrayG + 1 + numinstsG);
  Ystructure_instance_end();
  EXPECT_EQ(std::vector<YINST *>(instarrayG + 1, instarrayG + 1 + numinstsG), kept);

  // A second read places the design's own instance and adds its new one.
  out = design(R"(COMPONENTS 2 ;
- abcdefg INV + PLACED ( 3000 0 ) N ;
- b INV + PLACED ( 3300 0 ) N ;
END COMPONENTS
NETS 1 ;
- n3 ( abcdefg A ) ( b Z ) ;
END NETS
)",
               "second.def");
  EXPECT_EQ(out.find("not unique"), std::string::npos) << out;
  EXPECT_EQ(numinstsG, 7);
  EXPECT_DOUBLE_EQ(Ystructure_inst_find("abcdefg")->x, um(3.0) + um(0.15));
  EXPECT_EQ(pin("abcdefg", "A")->net, SAtime_net_index("n3"));
  EXPECT_EQ(pin("b", "Z")->net, SAtime_net_index("n3"));
}

// A read back into the design that made it: enough components for the
// reader to take the design's instances in, one named twice, a new one, and
// a net pin of an instance the read's COMPONENTS leave out.
TEST_F(DefRead, ComponentsReadBackFindTheDesignsInstances) {
  auto components = [](int count, int x0) {
    std::string text;
    for (int i = 0; i < count; i++)
      text += "- u" + std::to_string(i) + " INV + PLACED ( " + std::to_string(x0 + 300 * i) + " 0 ) N ;\n";
    return text;
  };
  design("COMPONENTS 40 ;\n" + components(40, 0) + "END COMPONENTS\n");
  ASSERT_EQ(numinstsG, 40);
  std::vector<YINST *> made;
  for (int i = 0; i < 40; i++) made.push_back(Ystructure_inst_find(("u" + std::to_string(i)).c_str()));
  std::string out = design("COMPONENTS 37 ;\n" + components(35, 6000) +
                               "- w INV + PLACED ( 100 0 ) N ;\n- u3 INV + PLACED ( 200 0 ) N ;\nEND COMPONENTS\n"
                               "NETS 1 ;\n- n9 ( u38 A ) ( w Z ) ( u34 A ) ;\nEND NETS\n",
                           "back.def");
  EXPECT_EQ(out.find("not unique"), std::string::npos) << out;
  EXPECT_EQ(out.find("Can't find"), std::string::npos) << out;
  EXPECT_EQ(numinstsG, 41);
  for (int i = 0; i < 40; i++) EXPECT_EQ(Ystructure_inst_find(("u" + std::to_string(i)).c_str()), made[i]) << i;
  EXPECT_DOUBLE_EQ(made[34]->x, um(6.0 + 0.3 * 34) + um(0.15));
  EXPECT_DOUBLE_EQ(made[3]->x, um(0.2) + um(0.15));
  EXPECT_DOUBLE_EQ(made[38]->x, um(0.3 * 38) + um(0.15));
  EXPECT_EQ(pin("u38", "A")->net, SAtime_net_index("n9"));
  EXPECT_EQ(pin("u34", "A")->net, SAtime_net_index("n9"));
  EXPECT_EQ(pin("w", "Z")->net, SAtime_net_index("n9"));
}

TEST_F(DefRead, PathThroughAViaContinuesOnTheOtherLayer) {
  std::string out = design(R"(COMPONENTS 2 ;
- u1 INV + PLACED ( 0 0 ) N ;
- u2 INV + PLACED ( 300 0 ) N ;
END COMPONENTS
NETS 1 ;
- n1 ( u1 Z ) ( u2 A )
  + ROUTED metal1 ( 0 0 ) ( 100 * ) VIA12 ( * 200 )
  NEW metal2 ( 0 0 5 ) ( 0 50 ) ;
END NETS
)",
                           "chip_top.def");
  ASSERT_EQ(def_result_, 0) << out;
  ASSERT_NE(YroutingG, nullptr);
  EXPECT_EQ(YroutingG->mode, YROUTING_AREA_TOP);
  RoutingGroup *g = YroutingG->nets[SAtime_net_index("n1")];
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->fixed);
  RoutingObject *o = g->objects;
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->flags & YROUTING_SHAPE_MASK, YROUTING_WIRE);
  EXPECT_STREQ(Yreadpar_id2layer(o->wire.layer), "metal1");
  ASSERT_EQ(o->wire.count, 2);
  EXPECT_DOUBLE_EQ(o->wire.x[2], um(0.1));
  EXPECT_DOUBLE_EQ(o->wire.y[2], 0);
  o = o->next;
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->flags & YROUTING_SHAPE_MASK, YROUTING_VIA);
  EXPECT_STREQ(o->via.name, "VIA12");
  EXPECT_DOUBLE_EQ(o->via.x, um(0.1));
  o = o->next;
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(Yreadpar_id2layer(o->wire.layer), "metal2");
  ASSERT_EQ(o->wire.count, 2);
  EXPECT_DOUBLE_EQ(o->wire.x[2], um(0.1));
  EXPECT_DOUBLE_EQ(o->wire.y[2], um(0.2));
  o = o->next;
  ASSERT_NE(o, nullptr);
  // An extension on the first point gives extended ends.
  EXPECT_EQ(o->flags & YROUTING_SHAPE_MASK, YROUTING_WIRE_EXT);
}

TEST_F(DefRead, SpecialNetsAreCreatedWithTheirGroupAndWidth) {
  std::string out = design(R"(SPECIALNETS 1 ;
- VDD:2 + ROUTED metal3 400 + SHAPE STRIPE ( 0 1000 ) ( 20000 1000 ) ;
END SPECIALNETS
)");
  ASSERT_EQ(def_result_, 0) << out;
  EXPECT_NE(out.find("1 special nets\n"), std::string::npos);
  int vdd = SAtime_net_index("VDD");
  ASSERT_GT(vdd, 0);
  RoutingGroup *g = YroutingG->nets[vdd];
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->group, 2);
  ASSERT_NE(g->objects, nullptr);
  EXPECT_DOUBLE_EQ(g->objects->wire.width, um(0.4));
}

TEST_F(DefRead, BadEntriesAreReportedAndTheRestIsRead) {
  std::string out = read_def_text(R"(DIEAREA ( 5000 5000 ) ( 7000 7000 ) ;
DESIGN chip ;
COMPONENTS 3 ;
- u1 NOSUCH + PLACED ( 0 0 ) N ;
- u2 INV + PLACED ( 300 0 ) N ;
- u3 INV + PLACED ( 600 0 ) N ;
END COMPONENTS
END DESIGN
)");
  EXPECT_NE(out.find("Could not find model:NOSUCH for instance:u1"), std::string::npos) << out;
  EXPECT_EQ(Ystructure_inst_find("u1"), nullptr);
  ASSERT_NE(Ystructure_inst_find("u3"), nullptr);
  // Before DESIGN every coordinate reads as 0; after it 100 units make a micron.
  EXPECT_EQ(SAdieG[1], 0);
  EXPECT_DOUBLE_EQ(Ystructure_inst_find("u3")->x, um(6.0) + um(0.15));
}

// Without a LEF file there are no layers, sites or macros to read a DEF over.
TEST_F(DefTest, DefBeforeAnyLefIsRefused) {
  std::string out = read_def_file(std::string(TEST_DATA_DIR) + "/nangate45/gcd_nangate45.def");
  EXPECT_EQ(def_result_, 1);
  EXPECT_EQ(out, "ERROR[read_def]:read_lef must preceed read_def.  Aborted.\n");
  EXPECT_EQ(numinstsG, 0);
  EXPECT_EQ(YroutingG, nullptr);
}

TEST_F(DefRead, PathConstraintsNeedEqualRiseAndFall) {
  std::string out = design(R"(COMPONENTS 2 ;
- u1 INV + PLACED ( 0 0 ) N ;
- u2 INV + PLACED ( 300 0 ) N ;
END COMPONENTS
NETS 1 ;
- n1 ( u1 Z ) ( u2 A ) ;
END NETS
CONSTRAINTS 3 ;
- PATH u1 Z u2 A + RISEMIN 1 + FALLMIN 1.00002 + RISEMAX 2 + FALLMAX 2 ;
- PATH u1 Z ghost A + RISEMIN 1 + FALLMIN 1 + RISEMAX 2 + FALLMAX 2 ;
- NET n1 + RISEMAX 2 ;
END CONSTRAINTS
)");
  EXPECT_NE(out.find("Could not find (ghost A) in netlist.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Fixme\n"), std::string::npos);
  EXPECT_EQ(out.find("(u1 Z)"), std::string::npos);
}

TEST_F(DefRead, MissingFileIsMinusOne) {
  read_def_file(dir_.file("none.def"));
  EXPECT_EQ(def_result_, -1);
}

// The fuzzing seeds and kept findings, over the same library as the target.
TEST_F(DefRead, FuzzSeedsAndFindingsAreRead) {
  int files = 0;
  for (const char *dir : {"corpus/def_design", "reproducers/def_design"}) {
    std::string path = std::string(TEST_SOURCE_DIR) + "/fuzz/" + dir;
    if (!std::filesystem::exists(path)) continue;
    for (const auto &entry : std::filesystem::directory_iterator(path)) {
      DefTest::SetUp();
      read_file(kCells);
      read_def_file(entry.path().string());
      EXPECT_TRUE(def_result_ == 0 || def_result_ == 1) << entry.path();
      ++files;
    }
  }
  EXPECT_GE(files, 4);
}

}  // namespace

namespace {

// Models with pins, delay arcs and shapes, table templates, sites, tracks,
// instances, nets and wiring: once released, a second read and release leaves the heap as
// the first did.
TEST_F(DefRead, AReadDesignIsReleasedWhole) {
  const std::string lef = kCells;
  const std::string body = "TRACKS X 50 DO 100 STEP 200 LAYER metal2 ;\n"
                           "SITE core 0 800 FS DO 10 BY 1 STEP 100 0 ;\n"
                           "COMPONENTS 2 ;\n- u1 INV + PLACED ( 0 0 ) N ;\n- u2 INV + PLACED ( 300 0 ) N ;\n"
                           "END COMPONENTS\nNETS 1 ;\n- n1 ( u1 Z ) ( u2 A )\n"
                           "  + ROUTED metal1 ( 0 0 ) ( 100 * ) VIA12 ( * 200 ) ;\nEND NETS\n";
  long used[3];
  for (long &use : used) {
    release_design();
    lef_fresh_technology();  // the rules ready for the next read
    read_file(lef);
    ASSERT_EQ(result_, 0);
    // A table template and a delay arc on the inverter, as a timing library
    // gives them.
    Ystructure_lu_init("delay_template");
    Ystructure_model_setup(Ystructure_model_find("INV"), Ystructure_model_find("INV"), nullptr, nullptr);
    ASSERT_NE(Ystructure_delay_init("A", "Z", 1), nullptr);
    design(body);
    ASSERT_EQ(def_result_, 0);
    EXPECT_GT(numinstsG, 0);
    ASSERT_NE(Ysite_listG, nullptr);
    ASSERT_NE(Ytrack_listG, nullptr);
    release_design();
    use = Ymalloc_use();
  }
  EXPECT_EQ(used[1], used[0]);
  EXPECT_EQ(used[2], used[1]);
}

}  // namespace
