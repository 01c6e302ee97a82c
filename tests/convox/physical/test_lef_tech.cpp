// The technology statements: spacing and range rules, the type carried to an
// untyped LAYER, repeated layers with and without merging, which vias are
// filed and between which layers, via rules, same-net spacings, the grid and
// the capacitance scale, and layer aliases.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "lef_testkit.h"

namespace {

using leftest::LefTest;
using leftest::kTech;
using Range = std::tuple<double, double, double, double>;  // spacing, low, high, run length

std::vector<Range> ranges(const char *layer) {
  std::vector<Range> out;
  int id1, id2, want = Yreadpar_layer2id(layer);
  char kind;
  for (void *r = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind; r = Yreadpar_design_rules(&id1, &id2, &kind, 0))
    if (kind == 'R' && id1 == want) {
      auto *range = static_cast<SpacingRange *>(r);
      out.emplace_back(range->spacing, range->lower, range->upper, range->run_length);
    }
  return out;
}

struct SpacingCase {
  const char *options;
  double spacing;
  std::vector<Range> ranges;
};

class LefSpacing : public LefTest, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(LefSpacing, SpacingAndRanges) {
  std::string heard = read(kTech + "LAYER metal4\n  TYPE ROUTING ;\n" + GetParam().options + "END metal4\n");
  EXPECT_EQ(result_, 0) << heard;
  EXPECT_EQ(_Yreadpar_spacing("metal4", "metal4", 0), GetParam().spacing);
  EXPECT_EQ(ranges("metal4"), GetParam().ranges);
}

constexpr double kUnbounded = YRULES_RANGE_UNBOUNDED;

INSTANTIATE_TEST_SUITE_P(
    Rules, LefSpacing,
    ::testing::Values(
        SpacingCase{"SPACING 0.3 ;\nSPACING 0.5 RANGE 1.0 10.0 ;\n", 300, {{500, 1000, 10000, 0}}},
        // The range first: it becomes the spacing, no range is kept.
        SpacingCase{"SPACING 0.5 RANGE 1.0 10.0 ;\nSPACING 0.3 ;\n", 300, {}},
        SpacingCase{"SPACING 0.5 RANGE 1.0 10.0 ;\n", 500, {}},
        // A range from 0 is not kept; the smaller spacing stays.
        SpacingCase{"SPACING 0.3 ;\nSPACING 0.4 RANGE 0 2 ;\n", 300, {}},
        // One bound, or an upper bound of 100000 microns or more: unbounded.
        SpacingCase{"SPACING 0.3 ;\nSPACING 0.6 RANGE 2 ;\n", 300, {{600, 2000, kUnbounded, 0}}},
        SpacingCase{"SPACING 0.3 ;\nSPACING 0.6 RANGE 2 100000 USELENGTHTHRESHOLD ;\n", 300,
                    {{600, 2000, kUnbounded, 0}}},
        // A length threshold is a range of its own; the spacing stays.
        SpacingCase{"SPACING 0.3 ;\nSPACING 0.5 LENGTHTHRESHOLD 1.5 ;\n", 300, {{500, 500, 1500, 0}}},
        // A later dialect's spacing form is read and has no effect.
        SpacingCase{"SPACING 0.3 ;\nSPACING 0.09 ENDOFLINE 0.09 WITHIN 0.025 ;\n", 300, {}},
        // A spacing table's first entry is the minimum spacing; each wider
        // row is a range up to the next row's width, and where a row asks
        // more along longer runs, that spacing holds from that run on.
        SpacingCase{"SPACINGTABLE PARALLELRUNLENGTH 0\n  WIDTH 0 0.06\n  WIDTH 0.1 0.1\n  WIDTH 0.75 0.25 ;\n", 60,
                    {{100, 100, 749, 0}, {250, 750, kUnbounded, 0}}},
        SpacingCase{"SPACINGTABLE PARALLELRUNLENGTH 0 1\n  WIDTH 0 0.25 0.25\n  WIDTH 1 0.4 0.4 ;\n", 250,
                    {{400, 1000, kUnbounded, 0}}},
        SpacingCase{"SPACINGTABLE PARALLELRUNLENGTH 0 1\n  WIDTH 0 0.25 0.4\n  WIDTH 1 0.4 0.6 ;\n", 250,
                    {{400, 1000, kUnbounded, 0}, {400, 0, 999, 1000}, {600, 1000, kUnbounded, 1000}}},
        SpacingCase{"SPACINGTABLE PARALLELRUNLENGTH 0 0.3 0.9\n  WIDTH 0 0.07 0.07 0.07\n"
                    "  WIDTH 0.09 0.07 0.09 0.09\n  WIDTH 0.27 0.07 0.09 0.27 ;\n",
                    70,
                    {{70, 90, 269, 0}, {70, 270, kUnbounded, 0}, {90, 90, 269, 300}, {90, 270, kUnbounded, 300},
                     {270, 270, kUnbounded, 900}}},
        SpacingCase{"SPACING 0.2 ;\nSPACINGTABLE PARALLELRUNLENGTH 0\n  WIDTH 0 0.25 ;\n", 200, {}},
        // A table of two widths keeps no ranges.
        SpacingCase{"SPACING 0.2 ;\nSPACINGTABLE TWOWIDTHS\n  WIDTH 0 0.25 0.4\n  WIDTH 1 0.4 0.6 ;\n", 200, {}}));

TEST_F(LefTest, SpacingTableWidthsThatDoNotRiseGiveNoRanges) {
  std::string heard = read(kTech + "LAYER metal4\n  TYPE ROUTING ;\nSPACING 0.2 ;\nSPACINGTABLE PARALLELRUNLENGTH 0\n"
                                   "  WIDTH 0 0.25\n  WIDTH 1 0.4\n  WIDTH 1 0.5 ;\nEND metal4\n");
  EXPECT_NE(heard.find("the widths of a spacing table must rise; its ranges are ignored."), std::string::npos) << heard;
  EXPECT_EQ(ranges("metal4"), std::vector<Range>{});
}

TEST_F(LefTest, UntypedAndRepeatedLayers) {
  // Without any TYPE in the file an untyped LAYER only updates an existing layer.
  read("UNITS DATABASE MICRONS 1000 ; END UNITS\nLAYER m9\n  WIDTH 1 ;\nEND m9\n");
  EXPECT_EQ(Yreadpar_numlayers(), 0);
  // After a typed one it takes that layer's type.
  read(kTech + "LAYER m9\n  WIDTH 1 ;\nEND m9\n");
  EXPECT_EQ(Yreadpar_id2type(Yreadpar_layer2id("m9")), YLAYER_ROUTING);
  EXPECT_EQ(_Yreadpar_width("m9", 0), 1000);

  std::string again = "LAYER metal1\n  TYPE ROUTING ;\n  DIRECTION VERTICAL ;\n  WIDTH 0.5 ;\nEND metal1\n";
  std::string heard = read(kTech + again);
  EXPECT_NE(heard.find("WARNING[lef_end_layer]:Layer metal1 already defined.  Ignored."), std::string::npos) << heard;
  EXPECT_EQ(_Yreadpar_width("metal1", 0), 200);
  EXPECT_EQ(Yreadpar_layer_direction("metal1"), YDIR_HORIZONTAL);

  umodeG |= UMODE_MERGE_LAYERS;
  heard = read(again);
  EXPECT_EQ(heard, "");
  EXPECT_EQ(Yreadpar_layer_direction("metal1"), YDIR_VERTICAL);
  EXPECT_EQ(_Yreadpar_width("metal1", 0), 500);
}

TEST_F(LefTest, ViasFiledBetweenTheirRoutingLayers) {
  std::string heard = read(kTech + R"(
VIA v12
  LAYER metal1 ; RECT -0.2 -0.2 0.2 0.2 ;
  LAYER cut1 ; RECT -0.1 -0.1 0.1 0.1 ;
  LAYER metal2 ; RECT -0.2 -0.2 0.2 0.2 ; RECT 0.1 -0.2 0.4 0.2 ;
END v12
VIA v12
  LAYER metal2 ; RECT 0 0 1 1 ;
  LAYER metal3 ; RECT 0 0 1 1 ;
END v12
VIA stack
  LAYER metal1 ; RECT 0 0 1 1 ;
  LAYER cut1 ; RECT 0 0 1 1 ;
  LAYER metal2 ; RECT 0 0 1 1 ;
  LAYER cut2 ; RECT 0 0 1 1 ;
  LAYER metal3 ; RECT 0 0 1 1 ;
END stack
VIA half
  LAYER metal1 ; RECT 0 0 1 1 ;
  LAYER cut1 ; RECT 0 0 1 1 ;
END half
VIA contact
  LAYER poly ; RECT 0 0 1 1 ;
  LAYER metal1 ; RECT 0 0 1 1 ;
END contact
VIA lost
  LAYER metal7 ; RECT 0 0 1 1 ;
END lost
)");
  EXPECT_EQ(result_, 0);
  int l1, l2;
  ASSERT_TRUE(Yreadpar_vianame2layers("v12", &l1, &l2));
  EXPECT_EQ(l1, Yreadpar_layer2id("metal1")) << "the first definition stays";
  EXPECT_EQ(l2, Yreadpar_layer2id("metal2"));
  // Overlapping rectangles of one layer merge.
  std::vector<std::string> shapes;
  double x1, y1, x2, y2;
  for (const char *l = Yreadpar_via_geometry("v12", &x1, &y1, &x2, &y2, 1); l;
       l = Yreadpar_via_geometry("v12", &x1, &y1, &x2, &y2, 0))
    shapes.push_back(std::string(l) + " " + std::to_string((int)x1) + " " + std::to_string((int)x2));
  EXPECT_EQ(shapes, (std::vector<std::string>{"metal1 -200 200", "cut1 -100 100", "metal2 -200 400"}));

  ASSERT_TRUE(Yreadpar_vianame2layers("stack", &l1, &l2));
  EXPECT_EQ(l1, Yreadpar_layer2id("metal1"));
  EXPECT_EQ(l2, Yreadpar_layer2id("metal2"));
  EXPECT_TRUE(Yreadpar_via_pattern("stack", -1));
  EXPECT_FALSE(Yreadpar_via_pattern("v12", -1));

  EXPECT_NE(heard.find("ERROR[end_via]:Could not find routing layers of via:half"), std::string::npos) << heard;
  EXPECT_NE(heard.find("WARNING[end_via]:Not enough routing layers for via:contact.  Ignored."), std::string::npos);
  EXPECT_NE(heard.find("metal7"), std::string::npos) << "an undefined via layer is reported";
  for (const char *dropped : {"half", "contact", "lost"})
    EXPECT_FALSE(_Yreadpar_vianame2layers(dropped, &l1, &l2, 0)) << dropped;
}

TEST_F(LefTest, ViaRulesAndSameNetSpacing) {
  std::string heard = read(kTech + R"(
VIARULE plain
  LAYER metal1 ; DIRECTION HORIZONTAL ;
  LAYER metal2 ; DIRECTION VERTICAL ;
  VIA v12 ;
END plain
VIARULE gen GENERATE
  LAYER metal1 ; ENCLOSURE 0.05 0.05 ; WIDTH 0.2 TO 2.0 ;
  LAYER metal2 ; METALOVERHANG 0.1 ;
  LAYER cut1 ; RECT -0.1 -0.1 0.1 0.1 ; SPACING 0.4 BY 0.5 ;
END gen
SPACING
  SAMENET metal1 metal2 0.3 ;
  SAMENET metal1 metal2 0.4 STACK ;
  SAMENET metal2 metal2 0.3 ;
  SAMENET metal2 metal2 0.3 STACK ;
END SPACING
)");
  EXPECT_EQ(viarule("plain"), nullptr);
  ViaRuleRec *gen = viarule("gen");
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->cut_spacing_y, 500);
  EXPECT_EQ(gen->first.width_high, 2000);
  EXPECT_EQ(_Yreadpar_spacing_samenet("metal1", "metal2", 0), 300) << "the first rule stays";
  EXPECT_NE(heard.find("WARNING[lef_samenet_rules]:rule inconsistency 0.400 vs 0.300"), std::string::npos) << heard;
  EXPECT_EQ(heard.find("inconsistency 0.300"), std::string::npos) << "equal values are no inconsistency";
}

TEST_F(LefTest, GridAndScales) {
  // MANUFACTURINGGRID sets the grid; a later DATABASE MICRONS leaves it.
  read("MANUFACTURINGGRID 0.005 ;\nUNITS DATABASE MICRONS 2000 ; END UNITS\n");
  EXPECT_EQ(Yscale_get(), 200);
  // No-scaling keeps the grid; MINFEATURE takes the smaller value.
  umodeG |= UMODE_NO_SCALING;
  read("UNITS DATABASE MICRONS 100 ; END UNITS\n");
  EXPECT_EQ(Yscale_get(), 200);
  read("MINFEATURE 0.01 0.002 ;\n");
  EXPECT_EQ(Yscale_get(), 500);

  // Capacitance per square is divided by 1e12 unless UNITS gives picofarads.
  umodeG = 0;
  read(kTech + "LAYER c1\n  TYPE ROUTING ;\n  CAPACITANCE CPERSQDIST 0.0001 ;\nEND c1\n"
               "UNITS CAPACITANCE PICOFARADS 1 ; END UNITS\n"
               "LAYER c2\n  TYPE ROUTING ;\n  CAPACITANCE CPERSQDIST 0.0001 ;\nEND c2\n");
  EXPECT_DOUBLE_EQ(Yreadpar_layer_cap("c2") / Yreadpar_layer_cap("c1"), 1e12);
}

TEST_F(LefTest, SecondCutLayerMustExist) {
  std::string heard = read(kTech + "LAYER cut3\n  TYPE CUT ;\n  SPACING 0.2 LAYER cut2 ;\n  SPACING 0.3 LAYER cut9 ;\nEND cut3\n");
  EXPECT_EQ(_Yreadpar_spacing("cut3", "cut2", 0), 200);
  EXPECT_NE(heard.find("ERROR[lef_cut_spacing]:second cut layer:cut9 must already be defined."), std::string::npos)
      << heard;
}

TEST_F(LefTest, LayerAliases) {
  // The table: kinds apart, names with case, a later target replacing.
  alias_add(ALIAS_LAYER, "M1", "metal1");
  alias_add(ALIAS_PIN, "M1", "A");
  EXPECT_STREQ(alias_find(ALIAS_LAYER, "M1"), "metal1");
  EXPECT_STREQ(alias_find(ALIAS_PIN, "M1"), "A");
  EXPECT_EQ(alias_find(ALIAS_LAYER, "m1"), nullptr);
  EXPECT_STREQ(alias_exists(ALIAS_LAYER, "metal1"), "M1");
  alias_add(ALIAS_LAYER, "M2", "metal2");
  alias_add(ALIAS_LAYER, "M2", "metal3");
  EXPECT_STREQ(alias_find(ALIAS_LAYER, "M2"), "metal3");
  EXPECT_EQ(alias_exists(ALIAS_LAYER, "metal2"), nullptr);

  // A layer named by an alias of an existing layer is dropped; vias and
  // shapes name layers through the table.
  read(kTech + "LAYER M1\n  TYPE ROUTING ;\n  WIDTH 5 ;\nEND M1\n"
               "VIA v\n  LAYER M1 ; RECT 0 0 1 1 ;\n  LAYER M2 ; RECT 0 0 1 1 ;\nEND v\n");
  EXPECT_EQ(_Yreadpar_layer2id("M1", 0), -1);
  EXPECT_EQ(_Yreadpar_width("metal1", 0), 200);
  int l1, l2;
  ASSERT_TRUE(Yreadpar_vianame2layers("v", &l1, &l2));
  EXPECT_EQ(l2, Yreadpar_layer2id("metal3"));
}

}  // namespace
