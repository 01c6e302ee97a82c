// The site and macro statements: model types by CLASS, orientations by
// SYMMETRY, the boundary in swap mode, the origin shift of pin shapes (and
// its reset at every macro), pin typing by name, lines refused as shapes,
// the from-to pairing of delay arcs, macro sites, names in name position.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lef_testkit.h"
#include "rows.h"

namespace {

using leftest::LefTest;
using leftest::kTech;

// The body goes in between the MACRO line and END as it stands, so it brings its own line ends and
// a ';' after each statement.
std::string macro(const std::string &name, const std::string &body) {
  return "MACRO " + name + "\n" + body + "END " + name + "\n";
}

// The line is the text between CLASS and its ';', a subclass word included, and the type is the
// YMODEL value the finished model must carry.
struct ClassCase {
  const char *line;
  int type;
};

class LefClass : public LefTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(LefClass, ModelType) {
  read(kTech + macro("M", std::string("  CLASS ") + GetParam().line + " ;\n  SIZE 1 BY 1 ;\n"));
  EXPECT_EQ(result_, 0);
  ASSERT_NE(Ystructure_model_find("M"), nullptr);
  EXPECT_EQ(Ystructure_model_find("M")->type, GetParam().type) << GetParam().line;
}

// A subclass changes the type only in some cases: CORE with FEEDTHRU, SPACER or ANTENNACELL gets a
// type of its own, while TIEHIGH and WELLTAP stay standard like plain CORE. RING is standard too,
// and CORNER and ENDCAP TOPLEFT count as pads.
INSTANTIATE_TEST_SUITE_P(Classes, LefClass,
                         ::testing::Values(ClassCase{"COVER", YMODEL_COVERCELL}, ClassCase{"BLOCK", YMODEL_HARDCELL},
                                           ClassCase{"PAD INOUT", YMODEL_PAD}, ClassCase{"CORNER", YMODEL_PAD},
                                           ClassCase{"ENDCAP TOPLEFT", YMODEL_PAD}, ClassCase{"CORE", YMODEL_STANDARD},
                                           ClassCase{"CORE FEEDTHRU", YMODEL_FEED},
                                           ClassCase{"CORE SPACER", YMODEL_SPACER},
                                           ClassCase{"CORE ANTENNACELL", YMODEL_ANTENNA},
                                           ClassCase{"CORE TIEHIGH", YMODEL_STANDARD},
                                           ClassCase{"RING", YMODEL_STANDARD},
                                           ClassCase{"CORE WELLTAP", YMODEL_STANDARD}));

TEST_F(LefTest, OrientationsBoundaryAndSwap) {
  read(kTech + macro("S", "  SYMMETRY X R90 ;\n  SIZE 10 BY 5 ;\n"));
  YMODEL *s = Ystructure_model_find("S");
  ASSERT_NE(s, nullptr);
  std::vector<int> allowed;
  // The orient array is indexed by orientation code, 0 to 7, and a nonzero entry allows that code.
  // X and R90 together leave 2, 4 and 5 off, so the two symmetries are not multiplied out to all
  // eight.
  for (int o = 0; o < 8; ++o)
    if (s->orient[o]) allowed.push_back(o);
  EXPECT_EQ(allowed, (std::vector<int>{0, 1, 3, 6, 7}));
  // Sizes are kept in database units, 1000 to the micron here: 10 BY 5 becomes 10000 by 5000.
  EXPECT_EQ(s->extent[0], 10000);
  EXPECT_EQ(s->extent[1], 5000);

  // Swap mode is switched on only after S was read, so the extents above are unswapped and just T
  // and sw are read with width and height exchanged.
  bmodeG |= BMODE_SWAP;
  read(macro("T", "  SIZE 10 BY 5 ;\n") + "SITE sw\n  SIZE 2 BY 8 ;\nEND sw\n");
  YMODEL *t = Ystructure_model_find("T");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->boundary, nullptr);
  // Points count from 1, and point 3 is the corner opposite the origin. 10 BY 5 swapped is 5 wide
  // and 10 high, hence (5000, 10000); likewise the 2 BY 8 site gets width 8000.
  EXPECT_EQ(t->boundary->x[3], 5000);
  EXPECT_EQ(t->boundary->y[3], 10000);
  ASSERT_NE(Yblk_sitedef_find("sw"), nullptr);
  EXPECT_EQ(Yblk_sitedef_find("sw")->width, 8000);
}

TEST_F(LefTest, OriginShiftsPinShapesOfItsOwnMacroOnly) {
  std::string pin = "  PIN A\n    PORT\n      LAYER metal1 ;\n        RECT 1 1 2 2 ;\n    END\n  END A\n";
  // The macro with the ORIGIN comes first and both share the same pin text, so a shift left over
  // from O1 would show in O2.
  read(kTech + macro("O1", "  ORIGIN 3 4 ;\n  SIZE 5 BY 5 ;\n" + pin) + macro("O2", "  SIZE 5 BY 5 ;\n" + pin));
  YMODEL *o1 = Ystructure_model_find("O1"), *o2 = Ystructure_model_find("O2");
  ASSERT_TRUE(o1 && o2 && o1->pins && o2->pins && o1->pins->ports && o2->pins->ports);
  // The origin is added to the shape: the corner (1, 1) with ORIGIN 3 4 lands on (4, 5), while in
  // O2 it stays at (1, 1).
  EXPECT_EQ(o1->pins->ports->x[1], 4000);
  EXPECT_EQ(o1->pins->ports->y[1], 5000);
  EXPECT_EQ(o2->pins->ports->x[1], 1000) << "a macro without ORIGIN sits at (0, 0)";
}

TEST_F(LefTest, PinTypes) {
  // Each pin sets one rule against another: gnd! is ground by name despite its OUTPUT, s is power
  // by USE despite its INPUT, x! has a '!' name that is not known and keeps its direction, and a
  // pin may be called INPUT although that is a keyword.
  std::string heard = read(kTech + macro("P", R"(  SIZE 5 BY 5 ;
  PIN gnd!
    DIRECTION OUTPUT ;
  END gnd!
  PIN x!
    DIRECTION INOUT ;
  END x!
  PIN q!
  END q!
  PIN INPUT
    USE CLOCK ;
    DIRECTION INPUT ;
  END INPUT
  PIN en
    DIRECTION OUTPUT TRISTATE ;
  END en
  PIN ft
    DIRECTION FEEDTHRU ;
  END ft
  PIN s
    DIRECTION INPUT ;
    USE POWER ;
  END s
)"));
  EXPECT_EQ(result_, 0) << heard;
  YMODEL *p = Ystructure_model_find("P");
  ASSERT_NE(p, nullptr);
  std::vector<std::pair<std::string, int>> types;
  // Only the low four bits hold the kind of pin compared here; the mask drops whatever other flags
  // the type carries.
  for (YMPIN *pin = p->pins; pin; pin = pin->next) types.emplace_back(pin->name, pin->type & 0xf);
  EXPECT_EQ(types, (std::vector<std::pair<std::string, int>>{{"gnd!", YPIN_GROUND},
                                                             {"x!", YPIN_BIDIRECTIONAL},
                                                             {"q!", YPIN_NONE},
                                                             {"INPUT", YPIN_INPUT},
                                                             {"en", YPIN_BIDIRECTIONAL},
                                                             {"ft", YPIN_FEED},
                                                             {"s", YPIN_POWER}}));
  EXPECT_NE(heard.find("WARNING[end_pin]:Unknown global pin name:x!"), std::string::npos) << heard;
}

TEST_F(LefTest, ShapesThatAreRefused) {
  std::string heard = read(kTech + macro("L", R"(  SIZE 5 BY 5 ;
  PIN A
    PORT
      LAYER metal1 ;
        RECT 1 1 1 5 ;
        POLYGON 0 0 1 1 2 0 1 -1 ;
        RECT 2 2 3 3 ;
      LAYER metal1;
        RECT 0 0 1 1 ;
      VIA 1 1 nosuchvia ;
    END
  END A
)"));
  // Refused shapes and the unknown via are reported but do not fail the read, unlike the undefined
  // layers tested further down.
  EXPECT_EQ(result_, 0);
  EXPECT_NE(heard.find("ERROR[lef_check_points]:Geometry is a line @ (1 1) (1 5) around line:"), std::string::npos)
      << heard;
  EXPECT_NE(heard.find("ERROR[lef_geom_problem]:current model:L around line:"), std::string::npos);
  // The lexer takes "metal1;" as one name, so the statement still lacks its ';' when RECT arrives,
  // and the complaint names RECT rather than the layer.
  EXPECT_NE(heard.find("near 'RECT'"), std::string::npos) << "a name glued to its ';'";
  EXPECT_NE(heard.find("ERROR[lef_via_port]:No via named:nosuchvia defined."), std::string::npos);
  YMODEL *l = Ystructure_model_find("L");
  ASSERT_TRUE(l && l->pins && l->pins->ports);
  EXPECT_EQ(l->pins->ports->x[1], 2000) << "only the good rectangle makes the port";
  EXPECT_EQ(l->pins->ports->pgeom, nullptr);
}

// The lists have different lengths on purpose. Matching runs backwards from the last names: c goes
// with z, b with y, and a, with no TOPIN name left, with y again. Pairing from the front would
// have joined b to z.
TEST_F(LefTest, DelayArcsPairTheListsFromTheirEnds) {
  read(kTech + macro("D", R"(  SIZE 5 BY 5 ;
  PIN a END a PIN b END b PIN c END c PIN y END y PIN z END z
  TIMING
    FROMPIN a b c ;
    TOPIN y z ;
    RISE INTRINSIC 1 2 VARIABLE 3 4 ;
    UNATENESS NONINVERT ;
  END TIMING
)"));
  YMODEL *d = Ystructure_model_find("D");
  ASSERT_NE(d, nullptr);
  std::vector<std::string> arcs;
  // Arcs hang on their FROMPIN pin and point to the TOPIN one, so walking the pins in file order
  // gives "ay", "by", "cz".
  for (YMPIN *pin = d->pins; pin; pin = pin->next)
    for (YDELAY *arc = pin->delays; arc; arc = arc->next) arcs.push_back(std::string(pin->name) + arc->to->name);
  EXPECT_EQ(arcs, (std::vector<std::string>{"ay", "by", "cz"}));
}

TEST_F(LefTest, SitesAndMacroSites) {
  // The second io has another size, so an overwrite would show as width 1000. The macro's site
  // asks for two rows (BY 2), which is more than is supported.
  std::string heard = read(kTech + "SITE io\n  CLASS PAD ;\n  SIZE 10 BY 100 ;\nEND io\nSITE io\n  SIZE 1 BY 1 ;\nEND io\n" +
                           macro("BUF", "  SIZE 1 BY 1 ;\n  SITE io 0 0 N DO 1 BY 2 STEP 1 1 ;\n"));
  YSITEDEF *io = Yblk_sitedef_find("io");
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->width, 10000) << "a second SITE of one name changes nothing";
  EXPECT_NE(heard.find("io is not unique."), std::string::npos) << heard;
  EXPECT_NE(heard.find("ERROR[add_model_site]:Site:io has a ynum of greater than 1.\n"
                       "This is currently not supported."),
            std::string::npos)
      << heard;
  YMODEL *buf = Ystructure_model_find("BUF");
  ASSERT_TRUE(buf && buf->msites);
  // The site is still recorded on the model after the error, and its names count from 1.
  EXPECT_STREQ(buf->msites->names[1], "io");
}

TEST_F(LefTest, UndefinedLayersAreReportedOnceAndFailTheRead) {
  auto undefined = [](const std::string &layer) {
    return "ERROR[read_lef]:Layer " + layer + " not defined in the given design rules; its shapes are left out.\n";
  };
  // Two rectangles on the unknown layer come before a good one on metal1, so the reader has to
  // pick up again at the next LAYER.
  const std::string shapes = "      LAYER metal9 ;\n        RECT 0 0 1 1 ;\n        RECT 1 1 2 2 ;\n"
                             "      LAYER metal1 ;\n        RECT 3 3 4 4 ;\n";
  auto obstructed = [&](const std::string &name) { return macro(name, "  SIZE 5 BY 5 ;\n  OBS\n" + shapes + "  END\n"); };
  std::string heard = read(kTech + macro("U", "  SIZE 5 BY 5 ;\n  PIN A\n    PORT\n" + shapes +
                                                  "    END\n  END A\n  OBS\n" + shapes + "  END\n") + obstructed("V"));
  // Six metal9 rectangles in one pin and two OBS blocks give a single line. Comparing the whole
  // text also proves that nothing else was reported.
  EXPECT_EQ(heard, undefined("metal9"));
  EXPECT_EQ(result_, 1);
  // The shapes on known layers stay.
  YMODEL *u = Ystructure_model_find("U");
  ASSERT_TRUE(u && u->pins && u->pins->ports);
  EXPECT_EQ(u->pins->ports->x[1], 3000);
  // Each read reports for itself.
  EXPECT_EQ(read(obstructed("W")), undefined("metal9"));
  EXPECT_EQ(result_, 1);
  // A whole cell library without its technology: one report per layer.
  Yrules_free();
  // The layers from kTech are gone now, so even metal1, known a moment ago, counts as undefined in
  // the next read.
  Yrules_init();
  EXPECT_EQ(read_file(std::string(TEST_DATA_DIR) + "/nangate45/Nangate45_stdcell.lef"), undefined("metal1"));
  EXPECT_EQ(result_, 1);
}

TEST_F(LefTest, SectionBitsGateTheActions) {
  // A plain assignment, not |=, clears the bits of the other sections. Their text is still read
  // past, as M after them is found, but it leaves no layer or site behind.
  bmodeG = BMODE_MACROS | BMODE_QUIET;
  read(kTech + "SITE core\n  SIZE 1 BY 1 ;\nEND core\n" + macro("M", "  SIZE 1 BY 1 ;\n"));
  EXPECT_EQ(Yreadpar_numlayers(), 0);
  EXPECT_EQ(Yblk_sitedef_find("core"), nullptr);
  EXPECT_NE(Ystructure_model_find("M"), nullptr);
}

}  // namespace
