// The sizer's operations on exact cases, in memory and in tile-map mode;
// successive executions; the map files' names; output into the GDS library
// and into a model's keepouts.
#include <dirent.h>

#include <set>

#include "sizer_testkit.h"
#include "ystructure.h"

using namespace sizerkit;
using testing::HasSubstr;

namespace {

// Runs each test twice; the parameter chooses between planes in memory (false) and tile-map files
// (true), and the expected results are the same.
class SizerEngine : public SizerTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    SizerTest::SetUp();
    // The bit is cleared as well as set, because bmodeG is a global that would otherwise carry the
    // mode of an earlier test.
    if (GetParam()) bmodeG |= SIZER_BMODE_TILEMAP;
    else bmodeG &= ~SIZER_BMODE_TILEMAP;
  }
  // Reads the rules, paints the inputs, evaluates and answers each named
  // layer's result as canonical strips.
  Rects run(const char *rules, const std::vector<std::pair<const char *, Rects>> &inputs, const char *result) {
    EXPECT_EQ(sizerules_read(rules, 1), 0) << rules;
    for (auto &[name, rects] : inputs) paint(name, rects);
    // The folder for the map files must exist before the evaluation. The result of mkdir is
    // ignored, so a folder left by the case before does no harm.
    mkdir("sizer", 0755);
    sizer_evaluate();
    return strips(sizer_plane(layer(result)->id));
  }
};

// The complement of an empty plane covers the whole tile range, from -YTILE_MAX to YTILE_MAX in
// both directions.
const double kBig = YTILE_MAX;

TEST_P(SizerEngine, ExactCasesOfEveryOperation) {
  // The two rectangles of the L meet at y = 400 and count as one shape, so the seam is not eroded:
  // UNDERSIZED 1 leaves the bar 100 to 900 by 100 to 300 and the column 100 to 300 by 100 to 900.
  // NOT binds tighter than AND, which makes the last case the frame of diff around poly.
  struct Case {
    const char *rule;
    Rects poly, diff, expected;
  } cases[] = {
      // OVERSIZED WIDTH ( 1 2 ) of a 10 square (amounts in user units, 100 to one).
      {"x = poly OVERSIZED WIDTH ( 1 2 )", {{0, 0, 1000, 1000}}, {}, {{-100, 0, 1200, 1000}}},
      {"x = poly OVERSIZED HEIGHT ( 1 2 )", {{0, 0, 1000, 1000}}, {}, {{0, -100, 1000, 1200}}},
      {"x = poly OVERSIZED -1", {{0, 0, 1000, 1000}}, {}, {{100, 100, 900, 900}}},
      // The L-shape eroded in both directions and in x only.
      {"x = poly UNDERSIZED 1", {{0, 0, 1000, 400}, {0, 400, 400, 1000}}, {},
       canonical({{100, 100, 900, 300}, {100, 100, 300, 900}})},
      {"x = poly UNDERSIZED WIDTH 1", {{0, 0, 1000, 400}, {0, 400, 400, 1000}}, {},
       canonical({{100, 0, 900, 400}, {100, 400, 300, 1000}})},
      {"x = poly UNDERSIZED HEIGHT 1", {{0, 0, 1000, 400}, {0, 400, 400, 1000}}, {},
       canonical({{0, 100, 1000, 300}, {0, 100, 400, 900}})},
      // A strip 2 wide is gone; one a hair wider leaves a sliver.
      {"x = poly UNDERSIZED 1", {{0, 0, 200, 1000}}, {}, {}},
      {"x = poly UNDERSIZED 1", {{0, 0, 201, 1000}}, {}, {{100, 100, 101, 900}}},
      {"x = poly AND diff", {{0, 0, 10, 10}}, {{5, 5, 20, 20}}, {{5, 5, 10, 10}}},
      {"x = poly OR diff", {{0, 0, 10, 10}}, {{10, 0, 20, 10}}, {{0, 0, 20, 10}}},
      {"x = poly XOR diff", {{0, 0, 10, 10}}, {{5, 0, 20, 10}}, {{0, 0, 5, 10}, {10, 0, 20, 10}}},
      {"x = poly SUB diff", {{0, 0, 10, 10}}, {{5, 0, 20, 10}}, {{0, 0, 5, 10}}},
      {"x = MCR poly", {{0, 0, 10, 10}, {30, 40, 50, 60}}, {}, {{0, 0, 50, 60}}},
      {"x = MCR poly", {}, {}, {}},
      {"x = NOT poly", {}, {}, {{-kBig, -kBig, kBig, kBig}}},
      {"x = NOT poly AND diff", {{0, 0, 10, 10}}, {{-10, -10, 20, 20}},
       canonical({{-10, -10, 20, 0}, {-10, 0, 0, 10}, {10, 0, 20, 10}, {-10, 10, 20, 20}})},
  };
  for (const Case &c : cases) {
    // Drops the rules and planes of the case before, since each case defines the layer x again.
    sizer_free();
    EXPECT_EQ(run(c.rule, {{"poly", c.poly}, {"diff", c.diff}}, "x"), c.expected) << c.rule;
  }
}

TEST_P(SizerEngine, ExecutionsStartFromTheirOwnInputsAndShareResults) {
  // Layer u grows the input by 1 user unit, which is 100 units here: a box from 0 to 100 becomes
  // -100 to 200. Both a and b then reproduce u, so their outputs must be equal.
  ASSERT_EQ(sizerules_read("LAYERIN 1:0 ENDLAYERS u = 1:0 OVERSIZED 1\n"
                           "a = u OR u b = u AND u\n"
                           "LAYEROUT ( b 7:0 ) ( a 6:0 ) ENDLAYERS\n",
                           1),
            0);
  gds_structure *top = gdskit::structure("TOP");
  gdskit::box(top, 1, 0, 0, 100, 100);
  sizer_exec("TOP", "OUT", SIZER_LOAD_GDS, SIZER_OUT_GDS, 0);
  gds_structure *second = gdskit::structure("SECOND");
  gdskit::box(second, 1, 1000, 1000, 1100, 1100);
  // Runs on the rules read once above. If inputs of the first execution were left over, its box
  // would turn up in OUT2 too.
  sizer_exec("SECOND", "OUT2", SIZER_LOAD_GDS, SIZER_OUT_GDS, 0);
  auto boxes = [](const char *name) {
    std::vector<std::string> out;
    // Points 1 and 3 of a box are opposite corners, which is enough to describe it.
    for (gds_element *e = gds_find_struct(name)->first; e; e = e->next) {
      gds_points p(e);
      out.push_back(std::to_string(gds_index2gds(e->entry)->layer) + " " + std::to_string(p.x[1]) + " " +
                    std::to_string(p.y[1]) + " " + std::to_string(p.x[3]) + " " + std::to_string(p.y[3]));
    }
    return out;
  };
  // Outputs go in name order; each execution sees only its own load.
  EXPECT_EQ(boxes("OUT"), (std::vector<std::string>{"6 -100 -100 200 200", "7 -100 -100 200 200"}));
  EXPECT_EQ(boxes("OUT2"), (std::vector<std::string>{"6 900 900 1200 1200", "7 900 900 1200 1200"}));
  // Two loads before an evaluation: the second joins the shapes of the first.
  sizer_load_gds("TOP", -1, 0);
  sizer_load_gds("SECOND", -1, 0);
  EXPECT_EQ(plane_strips(sizer_stateG->layers[sizer_layer2id("1:0")]->plane),
            canonical({{0, 0, 100, 100}, {1000, 1000, 1100, 1100}}));
  // Clears the inputs gathered by the two loads, which no execution has consumed.
  sizer_empty();
  // The shared layer u was one result, not one per use.
  EXPECT_EQ(layer("a")->expression->first, layer("b")->expression->first);
  // Emptied after the execution: inputs empty, results gone.
  EXPECT_EQ(plane_strips(sizer_stateG->layers[sizer_layer2id("1:0")]->plane), Rects{});
  // A result layer loses its plane altogether, whereas the input above keeps one that is merely
  // empty.
  EXPECT_EQ(layer("a")->plane, nullptr);
}

TEST_P(SizerEngine, MapFilesStayInTheSizerFolder) {
  // Names from rules and GDS pairs that would leave the folder.
  ASSERT_EQ(sizerules_read("LAYERIN poly ENDLAYERS \"../up\" = poly OVERSIZED 1\n"
                           "\"a/b\" = poly OVERSIZED 1 \".hidden\" = poly OVERSIZED 1\n",
                           1),
            0);
  paint("poly", {{0, 0, 10, 10}});
  // The link's target is relative to the sizer folder and so names this file. If the map of poly
  // were written through the link, "keep" would be overwritten.
  ztest::write_file("planted", "keep");
  mkdir("sizer", 0755);
  symlink("../planted", "sizer/poly:0");
  sizer_evaluate();
  std::set<std::string> names;
  if (DIR *d = opendir("sizer")) {
    // Skips "." and ".." but lets through a name starting with ".h", so that an unescaped
    // ".hidden" would show up in the comparison.
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.' || e->d_name[1] == 'h') names.insert(e->d_name);
    closedir(d);
  }
  // A leading dot becomes %2E and a slash %2F, while the second dot of "../up" stays as it is. The
  // names are compared in tile-map mode only.
  if (GetParam())
    EXPECT_EQ(names, (std::set<std::string>{"%2E.%2Fup:0", "a%2Fb:0", "%2Ehidden:0", "poly:0"}));
  EXPECT_EQ(ztest::read_file("planted"), "keep");
  // This is where "sizer/../up:0" would have landed without the escaping.
  EXPECT_FALSE(ztest::file_exists("up:0"));
  EXPECT_EQ(strips(sizer_plane(layer("../up")->id)), Rects({{-100, -100, 110, 110}}));
}

TEST_P(SizerEngine, MissingOperandsAndStatesAreReported) {
  // Gathers the messages of the whole test, which is why the checks look for substrings.
  gdskit::Messages m;
  sizer_exec("TOP", nullptr, SIZER_LOAD_GDS, SIZER_OUT_GDS, 0);
  EXPECT_THAT(m.text, HasSubstr("Sizer initialization was not performed.\n"));
  EXPECT_EQ(sizer_load_gds("TOP", -1, 0), 1);
  EXPECT_THAT(m.text, HasSubstr("Rules have not be read.\n"));
  ASSERT_EQ(sizerules_read("LAYERIN poly ENDLAYERS x = poly OVERSIZED 1 LAYEROUT ( nosuch 5:0 ) ENDLAYERS\n", 1), 0);
  // The missing cell does not end the execution: the output step still runs and reports the
  // unknown layer, so both messages come from this one call.
  sizer_exec("NOSUCH", "OUT", SIZER_LOAD_GDS, SIZER_OUT_GDS, 0);
  EXPECT_THAT(m.text, HasSubstr("Failed to load gds2 cell:NOSUCH\n"));
  EXPECT_THAT(m.text, HasSubstr("Could not find layer:nosuch to output.\n"));
  // Missing operands give a null plane and a message, for the one-operand and the two-operand form
  // alike.
  EXPECT_EQ(sizer_not(nullptr), nullptr);
  EXPECT_EQ(sizer_or(nullptr, nullptr), nullptr);
  EXPECT_THAT(m.text, HasSubstr("Plane is NULL.\n"));
  EXPECT_THAT(m.text, HasSubstr("Planes are in error.\n"));
}

TEST_P(SizerEngine, ModelOutputMakesKeepoutsOnRoutingLayers) {
  // A spacing of 1 is 100 units, so the poly box 1000 to 1100 by 0 to 100 makes a keepout on
  // metal1 from (900, -100) to (1200, 200).
  ASSERT_EQ(sizerules_read("LAYERIN 1:0 4:0 ENDLAYERS metal1 = 4:0 OR 4:0\n"
                           "poly = 1:0 OVERSIZED 0\n"
                           "KEEPOUT ON metal1 DUETO poly SPACING 1\n"
                           "LAYEROUT ( metal1 4:0 ) ( poly 1:0 ) ENDLAYERS\n",
                           1),
            0);
  gds_structure *top = gdskit::structure("CELL");
  gdskit::box(top, 4, 0, 0, 100, 100);
  gdskit::box(top, 1, 1000, 0, 1100, 100);
  // The model library is set up before the execution that adds the model CELLK to it.
  Ystructure_init("design", nullptr);
  sizer_exec("CELL", "CELLK", SIZER_LOAD_GDS, SIZER_OUT_MODEL, 0);
  YMODEL *model = Ystructure_model_find("CELLK");
  ASSERT_NE(model, nullptr);
  // A multiset leaves the order of the keepouts open but still catches one that is made twice.
  std::multiset<std::string> keepouts;
  for (YKEEPOUT *k = model->keepouts; k; k = k->next) {
    // Polygons and rectangles are both reduced to a bounding box. The inverted start values let
    // the first point set all four limits.
    double x1 = 1e30, y1 = 1e30, x2 = -1e30, y2 = -1e30;
    if (k->flags & YKEEPOUT_POLYGON) {
      for (int i = 1; i <= k->poly->count; ++i)
        x1 = std::min(x1, k->poly->x[i]), y1 = std::min(y1, k->poly->y[i]), x2 = std::max(x2, k->poly->x[i]),
        y2 = std::max(y2, k->poly->y[i]);
    } else {
      x1 = k->rect->x1, y1 = k->rect->y1, x2 = k->rect->x2, y2 = k->rect->y2;
    }
    keepouts.insert(std::to_string(k->layer) + " " + std::to_string(int(x1)) + " " + std::to_string(int(y1)) + " " +
                    std::to_string(int(x2)) + " " + std::to_string(int(y2)));
  }
  // The metal itself and the poly grown by the spacing, both on metal1 (4);
  // poly is no routing layer and gets none of its own.
  EXPECT_EQ(keepouts, (std::multiset<std::string>{"4 0 0 100 100", "4 900 -100 1200 200"}));
}

TEST_P(SizerEngine, ModelsLoadTheirPortsAndKeepoutsGrownByTheBloat) {
  Ystructure_init("design", nullptr);
  Ystructure_add_model("CELL", 2, 0);
  Ystructure_version_init("1");
  Ystructure_pin_name("A", 0);
  Ystructure_port_name("A_1");
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_layer(4);
  // An L of metal1, closed.
  for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {0, 100}, {50, 100}, {50, 50}, {100, 50},
                                                            {100, 0}, {0, 0}})
    Ystructure_add_pt(x, y);
  Ystructure_port_end();
  Ystructure_pin_end();
  Ystructure_keepout_init(0);
  // Two opposite corners describe the rectangle from (200, 0) to (300, 100).
  Ystructure_keepout_add(200, 0);
  Ystructure_keepout_add(300, 100);
  Ystructure_keepout_end(1);
  Ystructure_version_end();
  Ystructure_end_model();
  ASSERT_EQ(sizerules_read("LAYERIN poly metal1 ENDLAYERS x = metal1 OR poly\n", 1), 0);
  // Indexed by layer number, with slot 0 unused by the two layers here: poly is layer 1 and metal1
  // layer 4.
  double bloat[5] = {0, 10, 0, 0, 5};  // poly 10, metal1 5
  // The rules must have been read by now, as they declare the layers poly and metal1 that receive
  // the shapes.
  sizer_model_load(Ystructure_model_find("CELL"), 1 | 2, bloat);
  mkdir("sizer", 0755);
  sizer_evaluate();
  // The L's bars, 0 to 100 by 0 to 50 and 0 to 50 by 50 to 100, grow by 5 for metal1. The keepout
  // grows by poly's 10, from 200 to 190 and from 300 to 310.
  EXPECT_EQ(strips(sizer_plane(layer("x")->id)),
            canonical({{-5, -5, 105, 55}, {-5, 45, 55, 105}, {190, -10, 310, 110}}));
}

// Names the two runs of each test TileMaps and Memory, so that a failure shows its mode.
INSTANTIATE_TEST_SUITE_P(Modes, SizerEngine, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &p) { return p.param ? "TileMaps" : "Memory"; });

}  // namespace
