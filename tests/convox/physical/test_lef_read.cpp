// A technology and cell library read end to end: the grid, layers with their
// rules, a via between its metals, a via rule, the site, and a macro with its
// type, boundary, typed pins, one port per pin and its delay arcs; then the
// syntax errors: the two-line report, the later one-line reports, recovery at
// the next statement and the reader's results.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "lef_testkit.h"
#include "rows.h"

namespace {

using leftest::LefTest;
using leftest::kTech;

const std::string kCells = std::string(TEST_DATA_DIR) + "/lef/tech_and_cells.lef";

YMPIN *pin_of(YMODEL *version, const char *name) {
  for (YMPIN *p = version->pins; p; p = p->next)
    if (!strcmp(p->name, name)) return p;
  return nullptr;
}

std::vector<std::pair<double, double>> points(const double *x, const double *y, int n) {
  std::vector<std::pair<double, double>> out;
  for (int i = 1; i <= n; ++i) out.emplace_back(x[i], y[i]);
  return out;
}

using Points = std::vector<std::pair<double, double>>;

TEST_F(LefTest, TechnologyAndCellsLandInTheStores) {
  std::string heard = read_file(kCells);
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(heard, "");
  EXPECT_EQ(Yscale_get(), 1000);
  EXPECT_EQ(Yreadpar_numlayers(), 4);
  EXPECT_EQ(_Yreadpar_width("metal1", 0), 200);
  EXPECT_EQ(_Yreadpar_spacing("metal1", "metal1", 0), 300);
  EXPECT_EQ(Yreadpar_pitch("metal1"), 600);
  EXPECT_EQ(Yreadpar_layer_direction("metal2"), YDIR_VERTICAL);
  EXPECT_EQ(Yreadpar_id2type(Yreadpar_layer2id("poly")), YLAYER_BASE);
  EXPECT_EQ(Yreadpar_id2type(Yreadpar_layer2id("cut12")), YLAYER_CUT);

  int lower = 0, upper = 0;
  ASSERT_TRUE(Yreadpar_vianame2layers("via12", &lower, &upper));
  EXPECT_EQ(lower, Yreadpar_layer2id("metal1"));
  EXPECT_EQ(upper, Yreadpar_layer2id("metal2"));
  EXPECT_TRUE(Yreadpar_via_default("via12", -1));
  EXPECT_DOUBLE_EQ(Yreadpar_via_resistance("via12"), 1.5);
  double x1, y1, x2, y2;
  int shapes = 0;
  for (const char *l = Yreadpar_via_geometry("via12", &x1, &y1, &x2, &y2, 1); l;
       l = Yreadpar_via_geometry("via12", &x1, &y1, &x2, &y2, 0))
    ++shapes;
  EXPECT_EQ(shapes, 3);
  ViaRuleRec *rule = viarule("turn12");
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->cut_layer, Yreadpar_layer2id("cut12"));
  EXPECT_EQ(rule->cut_spacing_x, 500);
  EXPECT_EQ(_Yreadpar_spacing_samenet("metal1", "metal1", 0), 250);
  EXPECT_EQ(_Yreadpar_stack_samenet("metal1", "metal2", 0), 1);

  YSITEDEF *site = Yblk_sitedef_find("core");
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->width, 600);
  EXPECT_EQ(site->height, 4200);

  YMODEL *inv = Ystructure_model_find("INV");
  ASSERT_NE(inv, nullptr);
  EXPECT_STREQ(inv->version_name, "1");
  EXPECT_EQ(inv->type, YMODEL_STANDARD);
  ASSERT_NE(inv->boundary, nullptr);
  EXPECT_EQ(points(inv->boundary->x, inv->boundary->y, inv->boundary->count),
            (Points{{0, 0}, {0, 4200}, {1200, 4200}, {1200, 0}}));
  EXPECT_STREQ(inv->foreign, "INV");

  // Pin A: one port A_1 whose first shape is the metal1 rectangle, the
  // metal2 and cut rectangles after it as secondary shapes.
  YMPIN *a = pin_of(inv, "A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->type & 0xf, YPIN_INPUT);
  ASSERT_NE(a->ports, nullptr);
  EXPECT_EQ(a->ports->next, nullptr);
  EXPECT_STREQ(a->ports->name, "A_1");
  EXPECT_EQ(a->ports->layer, Yreadpar_layer2id("metal1"));
  EXPECT_EQ(points(a->ports->x, a->ports->y, a->ports->numpts),
            (Points{{100, 1000}, {100, 1400}, {500, 1400}, {500, 1000}}));
  std::vector<int> secondary;
  for (YPGEOM *g = a->ports->pgeom; g; g = g->next) secondary.push_back(g->layer);
  EXPECT_EQ(secondary, (std::vector<int>{Yreadpar_layer2id("metal2"), Yreadpar_layer2id("cut12")}));

  // A path becomes the rectangle it covers, ends extended by half the width.
  YMPIN *z = pin_of(inv, "Z");
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->type & 0xf, YPIN_OUTPUT);
  ASSERT_NE(z->ports, nullptr);
  EXPECT_EQ(points(z->ports->x, z->ports->y, z->ports->numpts),
            (Points{{800, 400}, {800, 3600}, {1000, 3600}, {1000, 400}}));

  // The "!" name makes VDD! power whatever DIRECTION and USE say.
  YMPIN *vdd = pin_of(inv, "VDD!");
  ASSERT_NE(vdd, nullptr);
  EXPECT_EQ(vdd->type & 0xf, YPIN_POWER);

  ASSERT_NE(a->delays, nullptr);
  EXPECT_EQ(a->delays->to, z);
  EXPECT_EQ(a->delays->next, nullptr);
  EXPECT_FLOAT_EQ(a->delays->fall, 2 * a->delays->rise);
  EXPECT_FLOAT_EQ(a->delays->fallvar / a->delays->risevar, 4.5f / 2.5f);
}

TEST_F(LefTest, ABadStatementIsReportedOnceAndTheRestIsRead) {
  std::string heard = read(kTech + R"(
LAYER metal4
  TYPE ROUTING ;
  WIDTH abc ;
  PITCH 1.0 ;
END metal4
MACRO BUF
  ANTENNAINPUTGATEAREA 1.0 ;
  SIZE 1 BY 2 ;
END BUF
)");
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(heard,
            "ERROR[readlef]:problem reading file \"" + path_ +
                "\": line 38 near 'abc' : Found STRING.\nExpected NUMBER\n"
                "ERROR[readlef]:problem:line 42 near 'ANTENNAINPUTGATEAREA' : Found ANTENNAINPUTGATEAREA.\n"
                "Expected STRING | CLASS | EEQ | END | FOREIGN | GENERATE | GENERATOR | LEQ | OBS | ORIGIN | PIN | "
                "POWER | PROPERTY | SITE | SIZE | SOURCE | SYMMETRY | TIMING\n")
      << heard;
  EXPECT_EQ(Yreadpar_pitch("metal4"), 1000);
  YMODEL *buf = Ystructure_model_find("BUF");
  ASSERT_NE(buf, nullptr);
  ASSERT_NE(buf->boundary, nullptr);
  EXPECT_EQ(buf->boundary->y[2], 2000);
}

TEST_F(LefTest, ResultsOfTheRead) {
  read("");
  EXPECT_EQ(result_, 0) << "an empty file";
  read(kTech);
  EXPECT_EQ(result_, 0) << "no END LIBRARY";
  read(kTech + "LAYER metal9\n  TYPE ROUTING ;\n  WIDTH");
  EXPECT_EQ(result_, 1) << "recovery reaches the end of the file";
  EXPECT_EQ(read_file(dir_.file("none.lef")).find("none.lef") != std::string::npos, true);
  EXPECT_EQ(result_, -1);
  EXPECT_EQ(lefG, nullptr);
}

}  // namespace

namespace {

// The tokenizer's names are freed at every macro's END and at the end of the
// read: whatever the stores kept must be their own, which the memory checker
// sees when the names are printed afterwards.
TEST(LefNames, KeptNamesOutliveTheTokenizer) {
  std::string two = std::string(TEST_DATA_DIR) + "/lef/tech_and_cells.lef";
  std::vector<std::string> argv = {ztest::prog("lef_names"), two};
  bool checked = access("/usr/bin/valgrind", X_OK) == 0;
  if (checked) argv.insert(argv.begin(), {"/usr/bin/valgrind", "-q", "--error-exitcode=9", "--leak-check=no"});
  ztest::RunResult r = ztest::run(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char *line : {"layer cut12\n", "via via12\n", "site core\n", "model INV 1 INV\n", "  site core\n",
                           "  pin A port A_1\n", "  pin VDD! port VDD!_1\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  if (!checked) GTEST_SKIP() << "valgrind is not installed: names printed without a memory check";
}

}  // namespace
