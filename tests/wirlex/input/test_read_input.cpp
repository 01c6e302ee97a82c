// The router reads the fixture design of tests/data/wirlex/input: library
// with a cover model and a macro, circuit, placement and constraints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include <unistd.h>

#include "channel.h"
#include "design_fixture.h"
#include "input_seams.h"
#include "rules.h"
#include "timing.h"
#include "ybuster.h"
#include "yfile.h"
#include "yinterval.h"
#include "yrbtree.h"

namespace test_read_input {

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/wirlex";

// Microns in internal units.
double U(double microns) { return Yscale_in(microns); }

class ReadInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fixture::dir) return;
    std::vector<std::pair<std::string, std::string>> files;
    for (const char *e : {"lib", "ckt", "pl1", "con"}) files.emplace_back(kData + "/input/d." + e, e);
    fixture::load(kData + "/tech3.par", files, [] { emodeG |= EMODE_REPORT_PIN_ERRORS; });  // report_pin_errors
  }
  static YINST *inst(const char *name) { return Ystructure_inst_find(name); }
  static TILEDATA *at(int layer, double x, double y) {
    YTILE *t = Ytile_find(rtilesG[layer], x, y);
    return t ? static_cast<TILEDATA *>(t->data) : nullptr;
  }
};

TEST_F(ReadInput, ReportsEachStepOfTheRead) {
  const std::string &h = fixture::heard;
  size_t lib = h.find("no syntax errors in physical description.\n");
  size_t ckt = h.find("no syntax errors in netlist description.\n");
  size_t pl1 = h.find("d.pl1 read.\n");
  ASSERT_NE(lib, std::string::npos) << h;
  ASSERT_NE(ckt, std::string::npos) << h;
  ASSERT_NE(pl1, std::string::npos) << h;
  EXPECT_LT(lib, ckt);
  EXPECT_LT(ckt, pl1);
}

TEST_F(ReadInput, PlacementLinesCountFromTheEnd) {
  // 7, 8 and 9 fields: the centre of the box, truncated toward zero.
  EXPECT_EQ(inst("u1")->x, U(1));
  EXPECT_EQ(inst("u1")->y, U(2));
  EXPECT_EQ(inst("u2")->x, U(3));
  EXPECT_EQ(inst("u3")->x, U(5));
  EXPECT_EQ(inst("u4")->x, U(1.5));
  EXPECT_EQ(inst("m1")->y, U(-5));
  EXPECT_EQ(inst("u1")->row, 1);
  EXPECT_EQ(inst("m1")->row, 0);
  // Only the line of 6 fields is a syntax error; FHEXCEPT models are silent.
  EXPECT_EQ(fixture::count("Syntax error on line:10\n"), 1) << fixture::heard;
  EXPECT_EQ(fixture::count("Syntax error on line:"), 1);
  EXPECT_EQ(fixture::count("model:NOMODEL not in model infomration.\n"), 1);
  EXPECT_EQ(fixture::count("FHEXCEPT"), 0);
  // Core box of the standard cells and the hard cell; the first of the
  // cells reaching highest and lowest is the row instance.
  EXPECT_EQ(SAcoreG[0], -0.0);
  EXPECT_EQ(SAcoreG[1], U(16));
  EXPECT_EQ(SAcoreG[2], U(-8));
  EXPECT_EQ(SAcoreG[3], U(4));
  EXPECT_EQ(top_row_instG, inst("u1"));
  EXPECT_EQ(bot_row_instG, inst("u1"));
  EXPECT_EQ(regionRG, U(16));
}

TEST_F(ReadInput, SuffixedNetsBecomePiecesOfOneNet) {
  int a1 = 0, a2 = 0;
  for (int i = 1; i <= numnetsG; i++) {
    ASSERT_EQ(strchr(netarrayG[i]->name, ':'), nullptr) << netarrayG[i]->name;
    if (strcmp(netarrayG[i]->name, "a") == 0) (rnet(i)->group == 1 ? a1 : a2) = i;
  }
  ASSERT_NE(a1, 0);
  ASSERT_NE(a2, 0);
  EXPECT_EQ(rnet(a2)->group, 2);
  EXPECT_EQ(netarrayG[a1]->name, netarrayG[a2]->name);  // one shared text
  EXPECT_TRUE(same_net_group(a1, a2));
  EXPECT_TRUE(equivalent_net(a1, a2));
  // One mega net for the two pieces.
  EXPECT_EQ(rnet(a1)->mega, rnet(a2)->mega);
  EXPECT_EQ(nummegaG, numnetsG - 1);
  for (int i = 1; i <= numnetsG; i++) {
    EXPECT_EQ(rnet(i)->index, i);
    EXPECT_TRUE(rnet(i)->rflags & NET_ROUTE);
  }
}

TEST_F(ReadInput, CoverModelIsMergedIntoItsBase) {
  YMODEL *inv = Ystructure_model_find("INV");
  ASSERT_NE(inv, nullptr);
  YMPIN *a = nullptr, *last = nullptr;
  for (YMPIN *p = inv->pins; p; p = p->next) {
    if (strcmp(p->name, "A") == 0) a = p;
    last = p;
  }
  ASSERT_NE(a, nullptr);
  int cover = 0, own = 0;
  for (YPORT *p = a->ports; p; p = p->next) (p->cover ? cover : own)++;
  EXPECT_EQ(own, 1);
  EXPECT_EQ(cover, 1);
  EXPECT_STREQ(last->name, "Q");  // the pin the base lacks, appended
  EXPECT_EQ(last->ports->cover, 1);
  int on_m3 = 0;
  for (YKEEPOUT *k = inv->keepouts; k; k = k->next) on_m3 += k->layer == Yreadpar_layer2id("M3");
  EXPECT_EQ(on_m3, 1);
  // The cover model itself stays as read.
  YMODEL *cover_model = Ystructure_model_find("INV_COVER");
  ASSERT_NE(cover_model, nullptr);
  EXPECT_EQ(cover_model->pins->ports->cover, 0);
}

TEST_F(ReadInput, EveryConnectedPinLiesOnAPinTile) {
  int pins = 0;
  for (int i = 1; i <= numinstsG; i++)
    for (YGPIN *g = instarrayG[i]->pins; g; g = g->next) {
      RouterGpin *p = rpin(g);
      ASSERT_GT(p->ntiles, 0) << instarrayG[i]->name << " " << g->mpin->name;
      for (int k = 1; k <= p->ntiles; k++) {
        const PinTile &t = p->tiles[k];
        TILEDATA *d = at(t.data->layer, (t.rect.x1 + t.rect.x2) / 2, (t.rect.y1 + t.rect.y2) / 2);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->net, g->net);
        EXPECT_TRUE(d->flags & TD_PIN);
      }
      pins++;
    }
  EXPECT_EQ(pins, 10);
}

TEST_F(ReadInput, TileFlagsOfPinsKeepoutsAndPrerouting) {
  int v1 = router_tech()->layer_index[Yreadpar_layer2id("V1")];
  int c = SAtime_net_index("c");
  struct Case {
    const char *what;
    int layer;
    double x, y;  // microns
    int net;      // -1: no tile
    int flags;
  } cases[] = {
      {"supply pin of no net", 1, 0.1, 4, 0, TD_PIN},
      {"cell keepout", 2, 1, 2, 0, TD_OBS},
      {"keepout of the cover model", 3, 1, 0.4, 0, TD_OBS},
      {"macro pin", 2, 10.2, -2.3, c, TD_PIN | TD_NONCORECELL},
      {"macro pin on a cut", v1, 15.8, -2.3, SAtime_net_index("b"), TD_PIN | TD_NONCORECELL | TD_VIA},
      {"wire keepout bloated by the spacing", 3, 10.7, -6.5, 0, TD_OBS},
      {"prerouting rectangle", 2, 8.2, 3.2, c, TD_METAL},
      {"prerouting wire", 3, 8, 0, c, TD_METAL},
      {"prerouting wire end", 3, 7, 0.15, c, TD_METAL},
      {"beyond the wire", 3, 7, 0.25, -1, 0},
      {"prerouting via metal", 1, 8.5, 3.5, c, TD_VIA},
  };
  for (const Case &k : cases) {
    TILEDATA *d = at(k.layer, U(k.x), U(k.y));
    if (k.net < 0) {
      EXPECT_EQ(d, nullptr) << k.what;
      continue;
    }
    ASSERT_NE(d, nullptr) << k.what;
    EXPECT_EQ(d->net, k.net) << k.what;
    EXPECT_EQ(d->flags, k.flags) << k.what;
  }
  // The wire keepout's own metal is in the wire plane.
  YTILE *w = Ytile_find(wiresG[3], U(12), U(-6.5));
  ASSERT_NE(w->data, nullptr);
  EXPECT_EQ(static_cast<TILEDATA *>(w->data)->flags, TD_METAL);
  EXPECT_TRUE(YfileExists("d.precon"));
  // The copy is written under the process's own name and renamed into place.
  EXPECT_FALSE(YfileExists(("d.precon." + std::to_string(getpid())).c_str()));
}

TEST_F(ReadInput, InputSpacingViolationsAreReportedOncePerPair) {
  // u4 overlaps u1 and u2: its pins come too close to three pins of other nets.
  EXPECT_EQ(fixture::count("Design rule violation in input data\n"), 3) << fixture::heard;
  EXPECT_EQ(dsn_violationsG, 3);
  const char *expected =
      "Design rule violation in input data\n"
      "  Nets:d (";
  EXPECT_NE(fixture::heard.find(expected), std::string::npos) << fixture::heard;
  EXPECT_NE(fixture::heard.find("    xdist:"), std::string::npos);
  EXPECT_EQ(fixture::count(" required spacing:0.19999\n"), 2);
  EXPECT_EQ(fixture::count(" on layer:M3\n"), 1);  // the cover ports of the two A pins
}

TEST_F(ReadInput, WindowDumpMatchesTheGoldenFile) {
  std::string dump = fixture::dump_window({U(0), U(0), U(6), U(4)});
  std::string golden = ztest::read_file(kData + "/input/d.window");
  EXPECT_EQ(dump, golden) << dump;
}

TEST_F(ReadInput, RowOrientationFromTheSupplyPins) {
  YINST *u1 = inst("u1");
  EXPECT_EQ(determine_row_orient(u1), 1);  // power above ground
  u1->orient = 1;
  EXPECT_EQ(determine_row_orient(u1), 2);
  u1->orient = 0;
  EXPECT_EQ(determine_row_orient(inst("m1")), 0);
  EXPECT_EQ(determine_row_orient(nullptr), 0);
}

TEST_F(ReadInput, ChannelGeometryOfTheRows) {
  // The top and bottom row instance are the same cell: no channel.
  EXPECT_EQ(channel_less_solution(), 0);
  EXPECT_EQ(cut_lineG, U(2));
  EXPECT_EQ(find_inst_spacing(inst("u1"), inst("m1")), -1);  // m1 has no row
  EXPECT_EQ(narrowest_layerG, 1);
  EXPECT_EQ(row_height_topG[1], U(4.2));
}

// The row-to-row rules: the spacing is cached until forced; the forbidden
// spacings come from the ROW range rules only and are read once.
TEST_F(ReadInput, RowSpacingRules) {
  std::string out = ztest::captured([] { EXPECT_EQ(find_min_row_spacing(1, 1), 0); });
  EXPECT_NE(out.find("Found rows to be in normal configuration.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Looking for ROW-ROW spacing rule...none defined.\n"), std::string::npos) << out;
  ASSERT_TRUE(Yrules_spacing("ROW", "ROW", U(1.5)));
  ASSERT_TRUE(Yrules_spacing_range("ROW", "ROW", 0, U(2), U(3)));
  EXPECT_EQ(find_min_row_spacing(0, 0), 0);  // cached
  EXPECT_EQ(find_min_row_spacing(1, 0), U(1.5));
  // Without supply pins the orientation is unknown: said whatever verbose is.
  YINST *saved = bot_row_instG;
  bot_row_instG = inst("m1");
  out = ztest::captured([] { EXPECT_EQ(find_min_row_spacing(1, 0), U(1.5)); });
  bot_row_instG = saved;
  EXPECT_NE(out.find("Can not determine row orientation since power/gnd ports are not defined.\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("Looking for ROW-ROW spacing rule...found.\n"), std::string::npos) << out;

  YINTERVAL *tree = find_illegal_spacing();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Yinterval_size(tree), 1);  // the M2 range rule is no row rule
  double lo, hi, u = router_tech()->eps;
  EXPECT_EQ(Yinterval_enumerate2(tree, 1, &lo, &hi), reinterpret_cast<void *>(-1L));
  EXPECT_EQ(lo, U(2) + u);
  EXPECT_EQ(hi, U(3) - u);
  EXPECT_EQ(find_illegal_spacing(), tree);
}

// Measuring the rows again gives the top side the routing-layer extents the
// fill found; in core-processing mode nothing is measured.
TEST_F(ReadInput, RecomputedBoundaryMatchesTheFill) {
  int n = router_tech()->nlayers;
  std::vector<YRECT> filled(layer_extent_topG + 1, layer_extent_topG + n + 1);
  auto clobber = [n] {
    for (int i = 1; i <= n; i++) layer_extent_topG[i] = {1, 1, 2, 2};
  };
  clobber();
  umodeG |= UMODE_CORE_PROCESSING;
  recompute_boundary();
  umodeG &= ~UMODE_CORE_PROCESSING;
  EXPECT_EQ(layer_extent_topG[1].x1, 1);
  recompute_boundary();
  for (int i = 1; i <= router_tech()->nrouting; i++) {
    EXPECT_EQ(layer_extent_topG[i].x1, filled[i - 1].x1) << i;
    EXPECT_EQ(layer_extent_topG[i].y1, filled[i - 1].y1) << i;
    EXPECT_EQ(layer_extent_topG[i].x2, filled[i - 1].x2) << i;
    EXPECT_EQ(layer_extent_topG[i].y2, filled[i - 1].y2) << i;
  }
  EXPECT_LT(layer_extent_topG[1].x1, layer_extent_topG[1].x2);  // the row has metal-1 shapes
}

}  // namespace

TEST(Orientation, SwapPairsAndTheirInverse) {
  const int expected[] = {5, 6, 7, 4, 3, 0, 1, 2};
  for (int o = 0; o < 8; o++) {
    EXPECT_EQ(swap_orient(o), expected[o]);
    EXPECT_EQ(swap_orient(swap_orient(o)), o);
  }
  EXPECT_EQ(swap_orient(8), 0);
  EXPECT_EQ(swap_orient(-1), 0);
}

TEST(BoundaryFilter, TextBecomesARectangleOrNothing) {
  YPOLYGON *saved = boundary_filterG;
  struct Case {
    const char *text;
    int points;  // 0: no filter
  } cases[] = {{"{0 0 100 inf}", 4}, {"1 2 3", 0}, {"0 0 10 0 10 10 0 10", 4}, {"0 0 5 5 9", 4}};
  for (const Case &c : cases) {
    boundary_filterG = nullptr;
    filter_boun_stringG = const_cast<char *>(c.text);
    std::string out = ztest::captured([] { build_boundary_filter(); });
    if (!c.points) {
      EXPECT_EQ(boundary_filterG, nullptr) << c.text;
      EXPECT_NE(out.find("Wrong number of arguments to the filter string.\n"), std::string::npos) << out;
      continue;
    }
    ASSERT_NE(boundary_filterG, nullptr) << c.text;
    EXPECT_EQ(boundary_filterG->n, c.points) << c.text;
  }
  filter_boun_stringG = const_cast<char *>("{0 0 100 inf}");
  build_boundary_filter();
  double top = -1;
  for (int i = 1; i <= boundary_filterG->n; i++) top = std::max(top, boundary_filterG->pt[i].y);
  EXPECT_EQ(top, 8796093022208.0);
  filter_boun_stringG = nullptr;
  boundary_filterG = saved;
}

// Last: it moves a cell of the shared design.
TEST_F(ReadInput, MovedCellIsRedrawnAtItsNewPlace) {
  YINST *u3 = Ystructure_inst_find("u3");
  int drawn = seams::drawn;
  update_cell_info(u3, u3->x, u3->y, u3->orient, 0, 1);
  EXPECT_EQ(seams::drawn, drawn);  // in place: nothing to do
  int c = SAtime_net_index("c");
  ASSERT_EQ(at(1, U(5.6), U(2))->net, c);  // u3's output Z
  double x = u3->x, y = u3->y;
  u3->x += U(20);
  update_cell_info(u3, x, y, u3->orient, 0, 1);
  EXPECT_EQ(seams::drawn, drawn + 1);
  EXPECT_EQ(seams::removed, 1);
  EXPECT_EQ(at(1, U(5.6), U(2)), nullptr);  // the old place is cleared
  TILEDATA *moved = at(1, U(25.6), U(2));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->net, c);
  EXPECT_TRUE(vmodeG & VMODE_PIN_FAT_STALE);
}

}  // namespace test_read_input
