// Obstructions at the end of a macro: the three keepout modes with the macro
// origin, the holes over narrow pins in bloated mode, the clearance cut
// around pins, obstructions touching pins moved into the pins, obstructions
// given before a pin.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout.h"
#include "lef_testkit.h"
#include "rules.h"

namespace {

using leftest::kTech;
using leftest::LefTest;

// The fixture's technology with a DEFAULT via whose metal1 landing is 0.4 by 0.4.
const std::string kTechVia = kTech + R"(VIA via1 DEFAULT
  LAYER metal1 ;
    RECT -0.2 -0.2 0.2 0.2 ;
  LAYER cut1 ;
    RECT -0.1 -0.1 0.1 0.1 ;
  LAYER metal2 ;
    RECT -0.2 -0.2 0.2 0.2 ;
END via1
)";

std::string macro(const std::string &body) { return "MACRO M\n  CLASS CORE ;\n  SIZE 5 BY 5 ;\n" + body + "END M\n"; }

std::string pin(const std::string &name, const std::string &use, const std::string &rect) {
  return "  PIN " + name + "\n    " + use + " ;\n    PORT\n      LAYER metal1 ;\n      RECT " + rect +
         " ;\n    END\n  END " + name + "\n";
}

struct Keepout {
  std::string layer;
  int flags;
  int points;  // 2 for a rectangle keepout
  YRECT box;   // microns
};

class LefObstruction : public LefTest {
 protected:
  void SetUp() override {
    LefTest::SetUp();
    ICtechno_free();
  }
  void TearDown() override {
    ICtechno_free();
    LefTest::TearDown();
  }

  // The keepouts of M in the order they were made.
  std::vector<Keepout> keepouts() {
    std::vector<Keepout> out;
    YMODEL *m = Ystructure_model_find("M");
    if (!m) return out;
    for (YKEEPOUT *k = m->keepouts; k; k = k->next) {
      Keepout e{Yreadpar_id2layer(k->layer), k->flags, 2, {}};
      if (k->flags & YKEEPOUT_POLYGON) {
        e.points = k->poly->count;
        e.box = {1e30, 1e30, -1e30, -1e30};
        for (int i = 1; i <= k->poly->count; ++i)
          e.box = {std::min(e.box.x1, k->poly->x[i]), std::min(e.box.y1, k->poly->y[i]),
                   std::max(e.box.x2, k->poly->x[i]), std::max(e.box.y2, k->poly->y[i])};
      } else {
        e.box = *k->rect;
      }
      e.box = {e.box.x1 / um(1), e.box.y1 / um(1), e.box.x2 / um(1), e.box.y2 / um(1)};
      out.insert(out.begin(), e);
    }
    return out;
  }

  // The kind of tile M's keepouts and ports give at a point (microns) of a layer.
  int tile_at(const char *layer, double x, double y) {
    free_tile_database();
    convert_to_tiledata(Ystructure_model_find("M"), 0, 0, 0, 0, 1);
    YTILE *t = Ytile_find(tilesG->planes[Yreadpar_layer2id(layer)], um(x), um(y));
    int kind = t && t->data ? static_cast<tile_data *>(t->data)->kind : TILE_SPACE;
    free_tile_database();
    return kind;
  }

  // The keepout area (square microns) on a layer.
  double keepout_area(const char *layer) {
    double area = 0;
    for (const Keepout &k : keepouts())
      if (k.layer == layer) area += (k.box.x2 - k.box.x1) * (k.box.y2 - k.box.y1);
    return area;
  }
};

void expect_box(const YRECT &box, YRECT want) {
  EXPECT_NEAR(box.x1, want.x1, 1e-9);
  EXPECT_NEAR(box.y1, want.y1, 1e-9);
  EXPECT_NEAR(box.x2, want.x2, 1e-9);
  EXPECT_NEAR(box.y2, want.y2, 1e-9);
}

const std::string kThreeLayers = macro(R"(  ORIGIN 1 1 ;
  OBS
    LAYER metal1 ;
      RECT 0 0 2 1 ;
    LAYER cut1 ;
      RECT 0 0 0.5 0.5 ;
    LAYER poly ;
      RECT 0 0 1 1 ;
  END
)");

TEST_F(LefObstruction, KeepoutAndWireModesConvertEveryLayerShiftedByTheOrigin) {
  for (unsigned mode : {0u, UMODE_OBS_MODES}) {
    Ystructure_free_models();
    umodeG = mode;
    read(kTech + kThreeLayers);
    ASSERT_EQ(result_, 0);
    std::vector<Keepout> k = keepouts();
    ASSERT_EQ(k.size(), 3u) << mode;
    int flags = mode ? YKEEPOUT_WIRE : 0;
    // Layer order: poly, metal1, cut1 are ids 1, 2, 3.
    EXPECT_EQ(k[0].layer, "poly");
    expect_box(k[0].box, {1, 1, 2, 2});
    EXPECT_EQ(k[1].layer, "metal1");
    expect_box(k[1].box, {1, 1, 3, 2});
    EXPECT_EQ(k[2].layer, "cut1");
    expect_box(k[2].box, {1, 1, 1.5, 1.5});
    for (const Keepout &e : k) {
      EXPECT_EQ(e.flags, flags) << e.layer;
      EXPECT_EQ(e.points, 2);
    }
    EXPECT_EQ(tile_at("metal1", 2, 1.5), mode ? TILE_METAL : TILE_KEEPOUT);
  }
}

TEST_F(LefObstruction, BloatedModeGrowsRoutingLayersOnly) {
  umodeG = UMODE_OBS_MODEL;
  read(kTech + kThreeLayers);
  ASSERT_EQ(result_, 0);
  std::vector<Keepout> k = keepouts();
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].layer, "metal1");
  EXPECT_EQ(k[0].flags, YKEEPOUT_POLYGON);
  EXPECT_EQ(k[0].points, 4);
  expect_box(k[0].box, {0.7, 0.7, 3.3, 2.3});
}

TEST_F(LefObstruction, BloatedModeLeavesAViaLandingOverNarrowSignalPins) {
  umodeG = UMODE_OBS_MODEL;
  read(kTechVia + macro(pin("A", "DIRECTION INPUT", "1.9 1.0 2.1 3.0") + pin("VDD", "USE POWER", "0.5 0.5 0.7 3.5") +
                        "  OBS\n    LAYER metal1 ;\n      RECT 0 0 4 4 ;\n  END\n"));
  ASSERT_EQ(result_, 0);
  // Grown by 0.3 on every side, less the 0.4 by 0.4 landing centred on A.
  EXPECT_NEAR(keepout_area("metal1"), 4.6 * 4.6 - 0.16, 1e-6);
  EXPECT_EQ(tile_at("metal1", 2.0, 2.0), TILE_PORT);
  EXPECT_EQ(tile_at("metal1", 2.15, 2.0), TILE_SPACE);
  EXPECT_EQ(tile_at("metal1", 2.25, 2.0), TILE_KEEPOUT);
  // Outside the landing the obstruction still covers A, and all of VDD.
  EXPECT_EQ(tile_at("metal1", 2.0, 1.2), TILE_KEEPOUT);
  EXPECT_EQ(tile_at("metal1", 0.6, 2.0), TILE_KEEPOUT);
  EXPECT_EQ(tile_at("metal1", -0.25, -0.25), TILE_KEEPOUT);
}

TEST_F(LefObstruction, PinClearanceCutsOnlyObstructionsTouchingThePin) {
  umodeG = UMODE_REMOVE_PIN_OBS;
  // metal1: width 0.2 and spacing 0.3, so the clearance is 0.5.
  read(kTech + macro("  ORIGIN 0.5 0.5 ;\n" + pin("A", "DIRECTION INPUT", "1.0 1.0 1.2 1.2") +
                     "  OBS\n    LAYER metal1 ;\n      RECT 1.2 0.0 5.0 2.0 ;\n      RECT 0.0 1.5 0.9 1.6 ;\n  END\n"));
  ASSERT_EQ(result_, 0);
  EXPECT_NEAR(keepout_area("metal1"), 3.8 * 2 - 0.5 * 1.2 + 0.9 * 0.1, 1e-6);
  // Coordinates with the origin applied.
  EXPECT_EQ(tile_at("metal1", 2.1, 1.5), TILE_SPACE);
  EXPECT_EQ(tile_at("metal1", 2.3, 1.5), TILE_KEEPOUT);
  EXPECT_EQ(tile_at("metal1", 2.1, 0.9), TILE_KEEPOUT);
  EXPECT_EQ(tile_at("metal1", 2.1, 2.3), TILE_KEEPOUT);
  EXPECT_EQ(tile_at("metal1", 1.0, 2.05), TILE_KEEPOUT);  // near, not touching: stays
}

TEST_F(LefObstruction, ShapesConnectedToAPinMoveIntoItsPort) {
  umodeG = UMODE_OBS_MODES | UMODE_WIRES_TOUCHING_PINS;
  read(kTechVia + macro(pin("A", "DIRECTION INPUT", "1 1 2 2") + R"(  OBS
    LAYER metal1 ;
      RECT 1.5 1.5 3 3 ;
      RECT 1 4 2 5 ;
    LAYER cut1 ;
      RECT 2.5 2.5 2.8 2.8 ;
    LAYER metal2 ;
      RECT 2.6 2.6 4 4 ;
  END
)"));
  ASSERT_EQ(result_, 0);
  // Only the far metal1 shape stays an obstruction.
  std::vector<Keepout> k = keepouts();
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].layer, "metal1");
  expect_box(k[0].box, {1, 4, 2, 5});
  EXPECT_EQ(k[0].flags, YKEEPOUT_WIRE);
  // The moved shapes are A's: metal1 first, then metal2, then the cut.
  YMPIN *a = Ystructure_model_find("M")->pins;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->ports, nullptr);
  std::vector<std::string> layers;
  for (YPGEOM *g = a->ports->pgeom; g; g = g->next) layers.push_back(Yreadpar_id2layer(g->layer));
  EXPECT_EQ(layers, (std::vector<std::string>{"metal1", "metal2", "cut1"}));
  EXPECT_EQ(tile_at("metal1", 2.8, 2.8), TILE_PORT);
  EXPECT_EQ(tile_at("cut1", 2.6, 2.6), TILE_PORT);
  EXPECT_EQ(tile_at("metal2", 3.5, 3.5), TILE_PORT);
  EXPECT_EQ(tilesG, nullptr);
}

TEST_F(LefObstruction, ObstructionsBeforeAndBetweenPinsAreKept) {
  read(kTech + macro("  OBS\n    LAYER metal1 ;\n      RECT 0 0 1 1 ;\n  END\n" + pin("A", "DIRECTION INPUT", "2 2 3 3") +
                     "  OBS\n    LAYER metal2 ;\n      RECT 0 0 1 1 ;\n  END\n" + pin("B", "DIRECTION INPUT", "4 4 5 5")) +
       "MACRO N\n  SIZE 1 BY 1 ;\nEND N\n");
  ASSERT_EQ(result_, 0);
  std::vector<Keepout> k = keepouts();
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[0].layer, "metal1");
  EXPECT_EQ(k[1].layer, "metal2");
  // The pins keep only their own shapes.
  for (YMPIN *p = Ystructure_model_find("M")->pins; p; p = p->next) {
    ASSERT_NE(p->ports, nullptr);
    EXPECT_EQ(p->ports->pgeom, nullptr) << p->name;
    EXPECT_EQ(p->ports->numpts, 4) << p->name;
  }
  // The next macro starts without them.
  EXPECT_EQ(Ystructure_model_find("N")->keepouts, nullptr);
}

}  // namespace
