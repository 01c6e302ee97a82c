// The router reads the design-case fixture of tests/data/wirlex/cases with
// a boundary filter: what the input keeps of each case, and the services
// that then work on its nets (committing a route, degenerate-route guards,
// the channel's width and node store).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include <unistd.h>

#include "channel.h"
#include "design_fixture.h"
#include "input_seams.h"
#include "route.h"
#include "rules.h"
#include "timing.h"
#include "yarray.h"
#include "yfile.h"

// The router pins' tile lookup: the pin's first tile, of its net, in the
// planes of the kind given (for find_tile the realroute planes, the real ones
// in full repaint mode).
YTILE *find_gpin_tile(int plane, YGPIN *pin, int *layer) {
  RouterGpin *p = rpin(pin);
  const int l = p->ntiles ? p->tiles[1].data->layer : 65535;
  if (layer) *layer = l;
  if (l < 1 || l > router_tech()->nrouting) return nullptr;
  YRECT r = p->tiles[1].rect;
  return tile_get(plane, l, &r, tiledata(TD_PIN, l, pin->net));
}
YTILE *find_tile(YGPIN *pin, int *layer) {
  return find_gpin_tile((umodeG & UMODE_FULL_REPAINT) ? PLANE_REAL : PLANE_REALROUTE, pin, layer);
}

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/wirlex/";

double U(double microns) { return Yscale_in(microns); }

class DesignCases : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fixture::dir) return;
    std::vector<std::pair<std::string, std::string>> files;
    for (const char *e : {"lib", "ckt", "pl1", "con"}) files.emplace_back(kData + "cases/d." + e, e);
    // An earlier run's prerouting copy, which this design's constraints do not have.
    files.emplace_back(kData + "input/d.con", "precon");
    fixture::load(kData + "tech3.par", files, [] { filter_boun_stringG = const_cast<char *>("{-100 -100 100 inf}"); });
  }
  static int net(const char *name) { return SAtime_net_index(name); }
  static YGPIN *pin(const char *inst, const char *name) {
    for (YGPIN *g = Ystructure_inst_find(inst)->pins; g; g = g->next)
      if (strcmp(g->mpin->name, name) == 0) return g;
    return nullptr;
  }
  static TILEDATA *at(YTILEPLANE **planes, int layer, double x, double y) {
    YTILE *t = Ytile_find(planes[layer], U(x), U(y));
    return t ? static_cast<TILEDATA *>(t->data) : nullptr;
  }
  static int v1() { return router_tech()->layer_index[Yreadpar_layer2id("V1")]; }
};

TEST_F(DesignCases, OnlyInstancesInsideTheFilterAreKept) {
  EXPECT_EQ(numinstsG, 3);
  for (int i = 1; i <= numinstsG; i++) EXPECT_STRNE(instarrayG[i]->name, "x3");
  for (int i = 1; i <= numnetsG; i++) EXPECT_STRNE(netarrayG[i]->name, "q");
  EXPECT_EQ(fixture::count("no syntax errors in netlist description.\n"), 1) << fixture::heard;
}

TEST_F(DesignCases, ALoneSuffixedNetKeepsItsName) {
  int c = net("c:3");
  ASSERT_GT(c, 0);
  EXPECT_EQ(rnet(c)->group, 0);
}

TEST_F(DesignCases, NoPreroutingFileWithoutRoutingStatements) {
  EXPECT_FALSE(YfileExists("d.precon"));
  EXPECT_FALSE(YfileExists(("d.precon." + std::to_string(getpid())).c_str()));
}

TEST_F(DesignCases, PortAntennaSizeIsKept) {
  YPORT *a = pin("x1", "A")->mpin->ports;
  EXPECT_DOUBLE_EQ(rport(a)->antenna, Yscale_area_in(0.5));
  EXPECT_EQ(rport(pin("x1", "B")->mpin->ports)->antenna, 0);
}

// The names of the tiles drawn for the cell: pins, the insulator, the
// keepouts and the cut pin marked as the bar via.  (The other cut pin lies
// under a keepout that its own metal derives from the cut-to-metal rule.)
TEST_F(DesignCases, TileTypeNamesOfTheCell) {
  std::set<std::string> names;
  YRECT window{U(0), U(0), U(4), U(4)};
  for (int layer = 1; layer <= router_tech()->nlayers; layer++) {
    YTILEPLANE *p = rtilesG[layer];
    for (YTILE *t = Ytile_enumerate(p, &window, nullptr); t; t = Ytile_enumerate(p, &window, t))
      if (t->data) names.insert(tell_tile_type(static_cast<TILEDATA *>(t->data)->flags));
  }
  EXPECT_EQ(names, (std::set<std::string>{"PIN ", "INSULATOR ", "OBS ", "PIN ALTVIA1"}));
}

TEST_F(DesignCases, CutShapesAreMarkedAsTheViaThatFitsThem) {
  struct Case {
    const char *pin;
    int flags;
  } cases[] = {
      {"C", TD_PIN | TD_VIA | 1},  // the bar via's metal is all there
      {"D", TD_PIN | TD_VIA},      // the bar via's metal is not
  };
  for (const Case &c : cases) {
    RouterGpin *p = rpin(pin("x1", c.pin));
    int cuts = 0;
    for (int i = 1; i <= p->ntiles; i++)
      if (p->tiles[i].data->layer == v1()) {
        cuts++;
        EXPECT_EQ(p->tiles[i].data->flags, c.flags) << c.pin;
      }
    EXPECT_EQ(cuts, 1) << c.pin;
  }
  // The matched cut is drawn again as its via.
  TILEDATA *d = at(rtilesG, v1(), 1, 3);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->flags, TD_PIN | TD_VIA | 1);
}

// The constraints give widths and spacings by layer id; the router reads
// them by routing index, and its largest values follow.
TEST_F(DesignCases, OwnWidthsAndSpacingsByRoutingIndex) {
  RouterTech *t = router_tech();
  int n = net("n"), k = net("k");
  EXPECT_EQ(special_net_width(n, 2), U(0.3));
  EXPECT_EQ(special_net_width_vert(n, 2), U(0.5));
  EXPECT_EQ(special_net_width(n, 1), t->width[1]);
  EXPECT_EQ(special_net_width(n, 3), t->width[3]);
  EXPECT_GE(t->width2[2], U(0.5));
  EXPECT_EQ(special_net_spacing(k, 3), U(0.45));
  EXPECT_EQ(special_net_spacing(k, 2), std::fabs(t->spacing_rec[2]->spacing));
  EXPECT_GE(t->spacing2[3], U(0.45));
  EXPECT_EQ(net_width(n, 2), U(0.3));
  EXPECT_EQ(net_width(k, 2), t->width[2]);
}

TEST_F(DesignCases, SwitchboxGetsAKeepinFrameOnEveryRoutingLayer) {
  add_inst_to_database(PLANE_REAL, Ystructure_inst_find("sb"), 0, 1);
  for (int layer = 1; layer <= router_tech()->nrouting; layer++)
    for (auto [x, y] : {std::pair{20.0, 5.0}, {30.0, 5.0}, {25.0, 0.0}, {25.0, 10.0}}) {
      TILEDATA *d = at(rtilesG, layer, x, y);
      ASSERT_NE(d, nullptr) << layer << " " << x << " " << y;
      EXPECT_EQ(d->flags, TD_KEEPIN);
    }
  EXPECT_EQ(at(rtilesG, 1, 25, 5), nullptr);  // the inside stays free
}

// Net n routed on metal 1 from x1's pin A to x2's: committing the route puts
// it into the real plane behind the pins and into the contour plane grown by
// the bloat rule, and empties the realroute plane.
TEST_F(DesignCases, CommittingARouteFillsTheRealAndContourPlanes) {
  int n = net("n");
  YRECT wire{U(0.2), U(1), U(10.6), U(1.4)};
  tile_create(PLANE_REALROUTE, 1, &wire, n, TD_METAL);
  set_net_contour_state(n, 0);
  int restored = seams::restore_net_pins_calls;
  bloat_net(n, 1, 1);
  EXPECT_EQ(seams::restore_net_pins_calls, restored + 1);
  EXPECT_EQ(net_contour_state(n), 2);
  ASSERT_NE(at(rtilesG, 1, 5, 1.2), nullptr);
  EXPECT_EQ(at(rtilesG, 1, 5, 1.2)->flags, TD_METAL);
  EXPECT_EQ(at(rtilesG, 1, 0.4, 1.2)->flags, TD_PIN);  // the pin stays in front
  YRECT grown = wire;
  _tile_bloat(nullptr, tiledata(TD_METAL, 1, n), &grown);
  double inside = (grown.y2 + wire.y2) / 2;
  YTILE *c = Ytile_find(ctilesG[1], U(5), inside);
  ASSERT_NE(c->data, nullptr);
  EXPECT_EQ(static_cast<TILEDATA *>(c->data)->net, n);
  EXPECT_EQ(Ytile_find(ctilesG[1], U(5), grown.y2 + 1)->data, nullptr);
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (YTILE *t = Ytile_enumerate(ntilesG[1], &all, nullptr); t; t = Ytile_enumerate(ntilesG[1], &all, t))
    EXPECT_EQ(t->data, nullptr);
  EXPECT_TRUE(Yset_member(router_tech()->layer_set, 1));
}

TEST_F(DesignCases, ANetWhosePinHasNoTileIsNotCommitted) {
  int k = net("k");
  std::string out = ztest::captured([k] { bloat_net(k, 1, 1); });
  EXPECT_NE(out.find("Could not bloat net:" + std::to_string(k) + "\n"), std::string::npos) << out;
}

// A keepin that ends at a pin's left edge gets a 2 eps square beside it on
// each layer where it lies; a layer without the keepin gets none.
TEST_F(DesignCases, DegenerateRouteGuardsBesideKeepins) {
  RouterTech *t = router_tech();
  for (int l = 1; l <= t->nrouting; l++) Ytile_empty(ctilesG[l]);
  for (int l : {1, 3}) {
    YRECT keepin{U(-1), U(0), U(0.2), U(4)};
    tile_create(PLANE_CONTOUR, l, &keepin, 0, TD_KEEPIN);
  }
  int n = net("n");
  prevent_degenerate_routing(n);
  double u = t->eps, cy = zorvex_rint(U(1.2));
  for (int l = 1; l <= t->nrouting; l++) {
    YTILE *square = Ytile_find(ctilesG[l], U(0.2) + u, cy);
    TILEDATA *d = static_cast<TILEDATA *>(square->data);
    if (l == 2) {
      EXPECT_EQ(d, nullptr);
      continue;
    }
    ASSERT_NE(d, nullptr) << l;
    EXPECT_EQ(d->flags, TD_OBS);
    EXPECT_EQ(d->net, n);
    YRECT r;
    Ytile_rect_orient(ctilesG[l], square, &r);
    EXPECT_EQ(r.x2 - r.x1, 2 * u);
    EXPECT_EQ(r.y2 - r.y1, 2 * u);
  }
  EXPECT_EQ(Ytile_find(ctilesG[1], U(10.2) + u, cy)->data, nullptr);  // none beside x2's pin
  // Pins marked never to be restored get none.
  YRECT square{U(0.2), cy - u, U(0.2) + 2 * u, cy + u};
  tile_create(PLANE_CONTOUR, 1, &square, 0, 0);
  for (YGPIN *g = netarrayG[n]->pins; g; g = g->netnext) rpin(g)->rflags2 |= 0x04;
  prevent_degenerate_routing(n);
  for (YGPIN *g = netarrayG[n]->pins; g; g = g->netnext) rpin(g)->rflags2 &= static_cast<unsigned char>(~0x04);
  EXPECT_EQ(Ytile_find(ctilesG[1], U(0.2) + u, cy)->data, nullptr);
}

TEST(ChannelNodes, AllocationGrowsOrReusesFreeSlots) {
  EXPECT_EQ(node_allocate(4), 4);
  EXPECT_EQ(top_nodeG, 1);
  EXPECT_EQ(bottom_nodeG, 2);
  EXPECT_EQ(node_allocate(3), -1);  // no free slot
  nodesG[4]->kind = -1;
  nodesG[3]->kind = -1;
  EXPECT_EQ(node_allocate(2), 3);  // the lowest free one from 3 up
  EXPECT_EQ(node_allocate(6), 6);
  for (int i = 1; i <= 6; i++) EXPECT_EQ(nodesG[i]->index, i);
  EXPECT_EQ(numnodesG, 0);  // the callers keep it
}

}  // namespace
