// Simplification of a design on the three-metal rules: every pin of the
// hard macros moves to a pad of one generated model, on the side of the
// core centre it lies on; the grid ceiling that sizes the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design_fixture.h"
#include "input_seams.h"

namespace test_virtual_simplify {

namespace {

// Core x from 0 to 26, centre 13.  h1.I lies left of it, h2.I and h2.J
// right, h3.I on it.  A model already bears the first dummy name.
const char *kLib =
    "LIBRARY\n"
    "MODEL C TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (2 4) (2 0)\n"
    "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M1\n"
    "ENDVERSION\nENDMODEL\n"
    "MODEL H TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 6) (6 6) (6 0)\n"
    "PIN I I\n  PORT I RECT (0 5.5) (0.4 5.9) LAYER M2\n"
    "PIN J O\n  PORT J RECT (5.6 0) (6 0.4) LAYER M2\n"
    "ENDVERSION\nENDMODEL\n"
    "MODEL _ICDUMMY::1 TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 1) (1 1) (1 0)\n"
    "ENDVERSION\nENDMODEL\n"
    "ENDLIBRARY\n";
const char *kCkt =
    "CIRCUIT d\n"
    "INSTANCE c1 C ( a A )\n"
    "INSTANCE h1 H ( a I )\n"
    "INSTANCE h2 H ( b I ) ( c J )\n"
    "INSTANCE h3 H ( b I )\n"
    "ENDCIRCUIT\n";
const char *kPl1 = "c1 0 0 2 4 0 1\nh1 4 0 10 6 0 0\nh2 20 0 26 6 0 0\nh3 12.8 10 18.8 16 0 0\n";

double U(double microns) { return Yscale_in(microns); }

std::string simplify() {
  fixture::heard.clear();
  Ymessage_func(fixture::hear, YMSGHOOK_OTHER, nullptr, 0);
  virtual_simplify();
  Ymessage_func_delete(fixture::hear);
  return fixture::heard;
}

class Simplify : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fixture::dir) return;
    ztest::TempDir src;
    ztest::write_file(src.file("d.lib"), kLib);
    ztest::write_file(src.file("d.ckt"), kCkt);
    ztest::write_file(src.file("d.pl1"), kPl1);
    fixture::load(std::string(TEST_DATA_DIR) + "/wirlex/tech3.par",
                  {{src.file("d.lib"), "lib"}, {src.file("d.ckt"), "ckt"}, {src.file("d.pl1"), "pl1"}}, [] {});
    // The name h2.I would get is taken.
    Ystructure_inst_init("h2::I", "C", 1);
    Ystructure_inst_end();
    Ystructure_instance_end();
    first = simplify();
  }
  static inline std::string first;
};

TEST_F(Simplify, EveryMacroPinBecomesAPadOnItsSide) {
  EXPECT_NE(first.find("There were 4 pins converted to pads during simplification.\n"), std::string::npos) << first;
  EXPECT_TRUE(vmodeG & VMODE_SIMPLIFIED);
  struct Case {
    const char *pad, *macro, *net;
    bool left;
  };
  const Case cases[] = {
      {"h1::I", "h1", "a", true},
      {"h2::I:1", "h2", "b", false},  // "h2::I" was taken
      {"h2::J", "h2", "c", false},
      {"h3::I", "h3", "b", true},  // on the centre
  };
  for (const Case &c : cases) {
    YINST *pad = Ystructure_inst_find(c.pad);
    ASSERT_TRUE(pad) << c.pad;
    EXPECT_STREQ(pad->model->name, "_ICDUMMY::2");
    ASSERT_TRUE(pad->pins && !pad->pins->next) << c.pad;
    YGPIN *pin = pad->pins;
    EXPECT_EQ(pin->inst, pad);
    EXPECT_STREQ(pin->mpin->name, "generic");
    EXPECT_STREQ(netarrayG[pin->net]->name, c.net) << c.pad;
    EXPECT_EQ(rpin(pin)->ntiles, 1) << c.pad;
    YPAD *record = _Ystructure_io(c.pad);
    ASSERT_TRUE(record) << c.pad;
    EXPECT_EQ(record->any_side, 0);
    EXPECT_EQ(record->left, c.left ? 1 : 0) << c.pad;
    EXPECT_EQ(record->right, c.left ? 0 : 1) << c.pad;
    YINST *macro = Ystructure_inst_find(c.macro);
    EXPECT_FALSE(macro->pins);
    EXPECT_TRUE(macro->flags2 & 0x80);
  }
  EXPECT_EQ(Ystructure_inst_find("c1")->flags2 & 0x80, 0);
  EXPECT_TRUE(Ystructure_inst_find("c1")->pins);
}

// M1, the first horizontal layer: width 0.2, spacing 0.2, pitch 0.5, no
// minimum area and no manufacturing grid: half sizes max(0.5, 0.4) / 2 and
// 0.5 / 2, a port 0.2 wide.
TEST_F(Simplify, TheDummyModelIsSizedByTheFirstHorizontalLayer) {
  YMODEL *dummy = Ystructure_model_find("_ICDUMMY::2");
  ASSERT_TRUE(dummy);
  EXPECT_EQ(base_model_type(dummy), YMODEL_PAD);
  EXPECT_STREQ(dummy->version_name, "v1");
  double l, b, r, t;
  Ystructure_model_bound(dummy, &l, &b, &r, &t);
  EXPECT_EQ((std::vector<double>{l, b, r, t}), (std::vector<double>{-U(0.25), -U(0.25), U(0.25), U(0.25)}));
  ASSERT_TRUE(dummy->pins && dummy->pins->ports);
  YPORT *port = dummy->pins->ports;
  EXPECT_STREQ(port->name, "generic_1");
  EXPECT_EQ(port->layer, Yreadpar_layer2id("M1"));
  double x1 = 1e18, x2 = -1e18, y1 = 1e18, y2 = -1e18;
  for (int i = 1; i <= port->numpts; i++) {
    x1 = std::min(x1, port->x[i]), x2 = std::max(x2, port->x[i]);
    y1 = std::min(y1, port->y[i]), y2 = std::max(y2, port->y[i]);
  }
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{-U(0.1), -U(0.25), U(0.1), U(0.25)}));
}

// Simplification is once per run: a second one finds no macro pins.
TEST_F(Simplify, ASecondSimplificationConvertsNothing) {
  const int instances = numinstsG;
  std::string again = simplify();
  EXPECT_NE(again.find("There were 0 pins converted to pads during simplification.\n"), std::string::npos) << again;
  EXPECT_EQ(numinstsG, instances);
  EXPECT_FALSE(Ystructure_model_find("_ICDUMMY::3"));
}

TEST_F(Simplify, GridCeilingIsAMultipleOfTwiceTheGrid) {
  const double saved = router_tech()->mgrid;
  struct Case {
    double grid, value, want;  // microns
  };
  const Case cases[] = {
      {0.005, 0.013, 0.02},
      {0.005, 0.02, 0.02},
      {0.005, -0.013, -0.01},
      {0, 0.013, 0.013},
  };
  for (const Case &c : cases) {
    router_tech()->mgrid = U(c.grid);
    EXPECT_DOUBLE_EQ(grid_even_ceiling(U(c.value)), U(c.want)) << c.grid << " " << c.value;
  }
  router_tech()->mgrid = saved;
}

// Without a horizontal routing layer (and with no manufacturing grid) the
// model takes the default sizes on layer 1: half sizes max(4, 2 + 2) / 2
// and max(4, 2) / 2, a port 2 wide, in internal units.  Runs after the
// tests above: it adds a macro and converts its pin.
TEST_F(Simplify, WithoutAHorizontalLayerTheDefaultsAreTaken) {
  YINST *macro = Ystructure_inst_init("h9", "H", 1);
  ASSERT_TRUE(macro);
  macro->x = U(40), macro->y = U(3);
  Ystructure_inst_end();
  Ystructure_sigbind_setup(macro, macro->model);
  ASSERT_TRUE(Ystructure_signal_bind("a", "I"));
  Ystructure_instance_end();
  RouterTech *t = router_tech();
  std::vector<int> saved(t->direction + 1, t->direction + t->nrouting + 1);
  for (int i = 1; i <= t->nrouting; i++) t->direction[i] = 2;
  std::string heard = simplify();
  for (int i = 1; i <= t->nrouting; i++) t->direction[i] = saved[static_cast<size_t>(i - 1)];
  EXPECT_NE(heard.find("There were 1 pins converted to pads during simplification.\n"), std::string::npos) << heard;
  EXPECT_NE(heard.find("No layer information given.\n"), std::string::npos) << heard;
  EXPECT_NE(heard.find("Portcell layer defaulting to 1.\n"), std::string::npos) << heard;
  YMODEL *dummy = Ystructure_model_find("_ICDUMMY::3");
  ASSERT_TRUE(dummy);
  double l, b, r, top;
  Ystructure_model_bound(dummy, &l, &b, &r, &top);
  EXPECT_EQ((std::vector<double>{l, b, r, top}), (std::vector<double>{-2, -2, 2, 2}));
  YPORT *port = dummy->pins->ports;
  EXPECT_EQ(port->layer, 1);
  double x1 = 1e18, x2 = -1e18;
  for (int i = 1; i <= port->numpts; i++) x1 = std::min(x1, port->x[i]), x2 = std::max(x2, port->x[i]);
  EXPECT_EQ(x2 - x1, 2);
  YINST *pad = Ystructure_inst_find("h9::I");
  ASSERT_TRUE(pad && pad->pins);
  EXPECT_STREQ(pad->model->name, "_ICDUMMY::3");
}

}  // namespace

}  // namespace test_virtual_simplify
