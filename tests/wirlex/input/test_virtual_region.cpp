// A virtual region over two rows of cells in several orientations: the
// reader replaces the cells by the row instances ICrow_B and ICrow_T whose
// ports and keepouts, placed, are the cells' own, binds the region's nets
// to the row pins under the region's pins, reports the region pins left
// over (one outline malformed) and frees the cells, the region and the
// cells' nets.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "channel.h"
#include "design_fixture.h"
#include "input_seams.h"
#include "rules.h"
#include "satime_graph.h"
#include "yrect_extract.h"

namespace test_virtual_region {

namespace {

// Cell C (2 x 4): a rectangle pin, an L-shaped pin with a second shape on
// M2, a rectangle and an L-shaped keepout.  Region pins: P1 on b1.A, P2 on
// the M2 shape of b2.B (mirrored in x), P3 on the stem of t1.B (turned
// half round), P4 on nothing, P5 malformed.
const char *kLib =
    "LIBRARY\n"
    "MODEL C TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (2 4) (2 0)\n"
    "KEEPOUT LAYER M2 RECT (0.8 0.5) (1.2 2)\n"
    "KEEPOUT LAYER M1 BOUNDARY (0.2 2) (0.2 3) (0.6 3) (0.6 2.5) (1 2.5) (1 2)\n"
    "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M1\n"
    "PIN B O\n  PORT B BOUNDARY (1.2 0.2) (1.2 1.6) (1.8 1.6) (1.8 1.2) (1.5 1.2) (1.5 0.2) LAYER M1"
    " RECT (1.2 3) (1.8 3.4) LAYER M2\n"
    "ENDVERSION\nENDMODEL\n"
    "MODEL H TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 6) (6 6) (6 0)\n"
    "PIN I I\n  PORT I RECT (0 5.5) (0.4 5.9) LAYER M2\n"
    "ENDVERSION\nENDMODEL\n"
    "MODEL R TYPE VIRTUALREGION\nVERSION v0\nBOUNDARY (0 0) (0 14) (12 14) (12 0)\n"
    "PIN P1 I\n  PORT P1 RECT (0.3 1.1) (0.5 1.3) LAYER M1\n"
    "PIN P2 I\n  PORT P2 RECT (4.4 3.1) (4.6 3.3) LAYER M2\n"
    "PIN P3 I\n  PORT P3 RECT (0.6 13.5) (0.7 13.7) LAYER M1\n"
    "PIN P4 I\n  PORT P4 RECT (11 7) (11.2 7.2) LAYER M1\n"
    "PIN P5 I\n  PORT P5 BOUNDARY (3 7) (3 8) (4 8.5) (4 7) LAYER M1\n"
    "ENDVERSION\nENDMODEL\n"
    "ENDLIBRARY\n";
const char *kCkt =
    "CIRCUIT d\n"
    "INSTANCE b1 C ( c1 A ) ( c2 B )\n"
    "INSTANCE b2 C ( c1 A )\n"
    "INSTANCE b3 C ( c2 A )\n"
    "INSTANCE t1 C ( c3 A )\n"
    "INSTANCE t2 C ( c3 A )\n"
    "INSTANCE t3 C\n"
    "INSTANCE h1 H ( n1 I )\n"
    "INSTANCE r R ( n1 P1 ) ( n2 P2 ) ( n3 P3 ) ( n4 P4 ) ( n5 P5 )\n"
    "ENDCIRCUIT\n";
// Bottom row 1: N, FN (x mirrored), FS (y mirrored); top row 2: S (turned
// half round), a code above 7 (as N) and a quarter turn with mirror (5).
const char *kPl1 =
    "b1 0 0 2 4 0 1\nb2 4 0 6 4 2 1\nb3 8 0 10 4 1 1\n"
    "t1 0 10 2 14 3 2\nt2 10 10 12 14 9 2\nt3 4 10 8 12 5 2\n"
    "h1 20 0 26 6 0 0\nr 0 0 12 14 0 0\n";

double U(double microns) { return Yscale_in(microns); }
double M(double internal) { return internal / Yscale_in(1); }

// Reads the library with the circuit and placement given, once a program.
void load(const std::string &ckt, const std::string &pl1) {
  if (fixture::dir) return;
  ztest::TempDir src;
  ztest::write_file(src.file("d.lib"), kLib);
  ztest::write_file(src.file("d.ckt"), ckt);
  ztest::write_file(src.file("d.pl1"), pl1);
  fixture::load(std::string(TEST_DATA_DIR) + "/wirlex/tech3.par",
                {{src.file("d.lib"), "lib"}, {src.file("d.ckt"), "ckt"}, {src.file("d.pl1"), "pl1"}},
                // Mirror flags left set by some other transform: the rows
                // must not take them.
                [] { Ytrans_xflagG = Ytrans_yflagG = 1; });
  Ytrans_xflagG = Ytrans_yflagG = 0;
}

class VirtualRegion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load(kCkt, kPl1); }
  static YMPIN *row_pin(YINST *row, const std::string &name) {
    for (YMPIN *p = row->model->pins; p; p = p->next)
      if (name == p->name) return p;
    return nullptr;
  }
  // The placed rectangles of a row pin's ports on one layer id.
  static std::vector<YRECT> placed(YINST *row, const std::string &pin, int layer) {
    std::vector<YRECT> out;
    YMPIN *mpin = row_pin(row, pin);
    if (!mpin) return out;
    ICRECTS *b = ICrects_init(0, nullptr);
    for (YPORT *port = mpin->ports; port; port = port->next) {
      ICrects_empty(b);
      ICrects_port(b, port, row->x, row->y, row->orient, 1);
      for (int i = 1; i <= b->count; i++)
        if (b->rects[i]->layer == layer)
          out.push_back({b->rects[i]->x1, b->rects[i]->y1, b->rects[i]->x2, b->rects[i]->y2});
    }
    ICrects_free(b);
    return out;
  }
  static int id(const char *layer) { return Yreadpar_layer2id(layer); }
};

struct Extent {
  double x1, y1, x2, y2, area;  // microns
};

Extent extent(const std::vector<YRECT> &rects) {
  Extent e{1e9, 1e9, -1e9, -1e9, 0};
  for (const YRECT &r : rects) {
    e.x1 = std::min(e.x1, M(r.x1)), e.y1 = std::min(e.y1, M(r.y1));
    e.x2 = std::max(e.x2, M(r.x2)), e.y2 = std::max(e.y2, M(r.y2));
    e.area += M(r.x2 - r.x1) * M(r.y2 - r.y1);
  }
  return e;
}

void expect_extent(const Extent &got, const Extent &want, const std::string &what) {
  constexpr double tol = 1e-6;
  EXPECT_NEAR(got.x1, want.x1, tol) << what;
  EXPECT_NEAR(got.y1, want.y1, tol) << what;
  EXPECT_NEAR(got.x2, want.x2, tol) << what;
  EXPECT_NEAR(got.y2, want.y2, tol) << what;
  EXPECT_NEAR(got.area, want.area, tol) << what;
}

TEST_F(VirtualRegion, RowsReplaceTheCellsAndTheRegion) {
  YINST *top = Ystructure_inst_find("ICrow_T"), *bottom = Ystructure_inst_find("ICrow_B");
  ASSERT_TRUE(top && bottom);
  EXPECT_EQ(top_row_instG, top);
  EXPECT_EQ(bot_row_instG, bottom);
  for (const char *gone : {"b1", "b2", "b3", "t1", "t2", "t3", "r"}) EXPECT_FALSE(Ystructure_inst_find(gone)) << gone;
  EXPECT_TRUE(Ystructure_inst_find("h1"));
  // The rows' boxes are the unions of their cells' boxes.
  double l, b, r, t;
  Ystructure_inst_boundary(bottom, &l, &b, &r, &t);
  EXPECT_EQ((std::vector<double>{l, b, r, t}), (std::vector<double>{U(0), U(0), U(10), U(4)}));
  Ystructure_inst_boundary(top, &l, &b, &r, &t);
  EXPECT_EQ((std::vector<double>{l, b, r, t}), (std::vector<double>{U(0), U(10), U(12), U(14)}));
  EXPECT_EQ(top->orient, 0);
}

// Each row port, placed, lies where the cell's port lies in the cell's
// orientation (worked out by hand from the cell model).
TEST_F(VirtualRegion, RowPortsLieOnTheCellsPorts) {
  YINST *top = Ystructure_inst_find("ICrow_T"), *bottom = Ystructure_inst_find("ICrow_B");
  ASSERT_TRUE(top && bottom);
  const int m1 = id("M1"), m2 = id("M2");
  struct Case {
    YINST *row;
    const char *pin;
    int layer;
    Extent want;
  };
  const Case cases[] = {
      {bottom, "b1:A", m1, {0.2, 1, 0.6, 1.4, 0.16}},
      {bottom, "b1:B", m1, {1.2, 0.2, 1.8, 1.6, 0.54}},
      {bottom, "b1:B", m2, {1.2, 3, 1.8, 3.4, 0.24}},
      {bottom, "b2:B", m1, {4.2, 0.2, 4.8, 1.6, 0.54}},  // mirrored in x
      {bottom, "b2:B", m2, {4.2, 3, 4.8, 3.4, 0.24}},
      {bottom, "b3:A", m1, {8.2, 2.6, 8.6, 3, 0.16}},  // mirrored in y
      {bottom, "b3:B", m2, {9.2, 0.6, 9.8, 1, 0.24}},
      {top, "t1:B", m1, {0.2, 12.4, 0.8, 13.8, 0.54}},  // half turn
      {top, "t1:B", m2, {0.2, 10.6, 0.8, 11, 0.24}},
      {top, "t2:A", m1, {10.2, 11, 10.6, 11.4, 0.16}},  // a code above 7
      {top, "t3:A", m1, {5, 10.2, 5.4, 10.6, 0.16}},    // quarter turn and mirror
      {top, "t3:B", m2, {7, 11.2, 7.4, 11.8, 0.24}},
  };
  for (const Case &c : cases) expect_extent(extent(placed(c.row, c.pin, c.layer)), c.want, c.pin);
  // Ports and pins keep the cells' names.
  YMPIN *pin = row_pin(bottom, "b2:B");
  ASSERT_TRUE(pin && pin->ports);
  EXPECT_STREQ(pin->ports->name, "b2:B");
  EXPECT_EQ(pin->type & 0xf, YPIN_OUTPUT);
}

// Keepouts use the frame of the ports: placed, they are the cells' own
// (the cut-layer keepouts the reader derives from the cells' pins come
// along and are left out here).
TEST_F(VirtualRegion, RowKeepoutsLieOnTheCellsKeepouts) {
  YINST *bottom = Ystructure_inst_find("ICrow_B");
  ASSERT_TRUE(bottom);
  std::vector<YRECT> m1, m2;
  ICRECTS *b = ICrects_init(0, nullptr);
  for (YKEEPOUT *k = bottom->model->keepouts; k; k = k->next) {
    ICrects_empty(b);
    ICrects_keepout(b, k, bottom->x, bottom->y, bottom->orient, 1);
    for (int i = 1; i <= b->count; i++) {
      YRECT r{b->rects[i]->x1, b->rects[i]->y1, b->rects[i]->x2, b->rects[i]->y2};
      // Only b2's keepouts lie within x 4..6.
      if (r.x1 < U(4) || r.x2 > U(6)) continue;
      if (k->layer == id("M1")) m1.push_back(r);
      if (k->layer == id("M2")) m2.push_back(r);
    }
  }
  ICrects_free(b);
  expect_extent(extent(m1), {5, 2, 5.8, 3, 0.6}, "b2 M1 keepout");
  expect_extent(extent(m2), {4.8, 0.5, 5.2, 2, 0.6}, "b2 M2 keepout");
  int count = 0;
  for (YKEEPOUT *k = bottom->model->keepouts; k; k = k->next) count += k->layer == id("M1") || k->layer == id("M2");
  EXPECT_EQ(count, 6);
}

// The region's nets reach the row pins under the region's pins; the cells'
// nets are gone, a region net with another pin keeps it.
TEST_F(VirtualRegion, RegionNetsBindTheRowPinsUnderTheRegionPins) {
  auto pins_of = [](const char *net) {
    std::vector<std::string> out;
    for (int i = 1; i <= numnetsG; i++)
      if (std::string(netarrayG[i]->name) == net)
        for (YGPIN *g = netarrayG[i]->pins; g; g = g->netnext)
          out.push_back(std::string(g->inst->name) + "." + g->mpin->name);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(pins_of("n1"), (std::vector<std::string>{"ICrow_B.b1:A", "h1.I"}));
  EXPECT_EQ(pins_of("n2"), (std::vector<std::string>{"ICrow_B.b2:B"}));
  EXPECT_EQ(pins_of("n3"), (std::vector<std::string>{"ICrow_T.t1:B"}));
  EXPECT_TRUE(pins_of("n4").empty());
  for (int i = 1; i <= numnetsG; i++) {
    EXPECT_EQ(netarrayG[i]->index, i);
    EXPECT_NE(std::string(netarrayG[i]->name).rfind('c', 0), 0u) << netarrayG[i]->name;
    for (YGPIN *g = netarrayG[i]->pins; g; g = g->netnext) EXPECT_EQ(g->net, i);
  }
  // The bound row pin is drawn as the row port's tiles of its net.
  int n1 = 0;
  for (int i = 1; i <= numnetsG; i++)
    if (std::string(netarrayG[i]->name) == "n1") n1 = i;
  YTILE *t = Ytile_find(rtilesG[router_tech()->layer_index[id("M1")]], U(0.4), U(1.2));
  ASSERT_TRUE(t && t->data);
  EXPECT_EQ(static_cast<TILEDATA *>(t->data)->net, n1);
}

// The malformed outline is reported with its instance and port and left
// out; the region pins without a row pin are listed; reading goes on.
TEST_F(VirtualRegion, LeftoverAndMalformedRegionPinsAreReported) {
  EXPECT_EQ(fixture::count(" (instance:r model:R pin:P5 port:P5) "), 1) << fixture::heard;
  EXPECT_EQ(fixture::count("2 extractions error found.\n"), 1);
  EXPECT_EQ(fixture::count("Unextracted pins detected:\n"), 1);
  EXPECT_EQ(fixture::count("inst:r model:R mpin:P4 port:P4\n"), 1);
  EXPECT_EQ(fixture::count("inst:r model:R mpin:P5 port:P5\n"), 1);
  EXPECT_EQ(fixture::count("There were no virtual pin extraction errors detected.\n"), 0);
}

// The same region over nets in pieces, which share their net's name: c2:1
// and c2:2 both lose their pins with the cells, n4:1 with the region while
// n4:2 keeps h2's pin, and the region pin P1 is on n1:1 while h1 is on n1:2.
const char *kPieces =
    "CIRCUIT d\n"
    "INSTANCE b1 C ( c1 A ) ( c2:1 B )\n"
    "INSTANCE b2 C ( c1 A )\n"
    "INSTANCE b3 C ( c2:2 A )\n"
    "INSTANCE t1 C ( c3 A )\n"
    "INSTANCE t2 C ( c3 A )\n"
    "INSTANCE t3 C\n"
    "INSTANCE h1 H ( n1:2 I )\n"
    "INSTANCE h2 H ( n4:2 I )\n"
    "INSTANCE r R ( n1:1 P1 ) ( n2 P2 ) ( n3 P3 ) ( n4:1 P4 ) ( n5 P5 )\n"
    "ENDCIRCUIT\n";

class VirtualRegionPieces : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load(kPieces, std::string(kPl1) + "h2 30 0 36 6 0 0\n"); }
};

// The row pin goes to the region pin's own piece, drawn as that piece's
// tiles; the freed pieces take neither the name of the pieces left nor a
// place in the group table with them.
TEST_F(VirtualRegionPieces, TheRowPinJoinsTheRegionPinsPieceAndThePiecesLeftKeepTheirName) {
  auto net_of = [](const char *inst, const char *pin) -> YNET * {
    for (int i = 1; i <= numnetsG; i++)
      for (YGPIN *g = netarrayG[i]->pins; g; g = g->netnext)
        if (std::string(g->inst->name) == inst && std::string(g->mpin->name) == pin) return netarrayG[i];
    return nullptr;
  };
  YNET *row = net_of("ICrow_B", "b1:A"), *h1 = net_of("h1", "I"), *h2 = net_of("h2", "I");
  ASSERT_TRUE(row && h1 && h2);
  struct Case {
    YNET *net;
    const char *name;
    int group, pins;
  };
  for (const Case &c : {Case{row, "n1", 1, 1}, Case{h1, "n1", 2, 1}, Case{h2, "n4", 2, 1}}) {
    EXPECT_STREQ(c.net->name, c.name);
    EXPECT_EQ(rnet(c.net)->group, c.group) << c.name;
    int pins = 0;
    for (YGPIN *g = c.net->pins; g; g = g->netnext) pins++;
    EXPECT_EQ(pins, c.pins) << c.name;
  }
  int named_n1 = 0;
  for (int i = 1; i <= numnetsG; i++) {
    named_n1 += std::string(netarrayG[i]->name) == "n1";
    EXPECT_NE(netarrayG[i]->name[0], 'c') << netarrayG[i]->name;
  }
  EXPECT_EQ(named_n1, 2);
  YTILE *t = Ytile_find(rtilesG[router_tech()->layer_index[Yreadpar_layer2id("M1")]], U(0.4), U(1.2));
  ASSERT_TRUE(t && t->data);
  EXPECT_EQ(static_cast<TILEDATA *>(t->data)->net, row->index);
  std::set<YNET *> live(netarrayG + 1, netarrayG + numnetsG + 1), grouped;
  for (void *d = Yhash_enumerate(net_group_tableG, 1); d; d = Yhash_enumerate(net_group_tableG, 0))
    grouped.insert(static_cast<YNET *>(d));
  EXPECT_EQ(grouped, live);
}

}  // namespace

}  // namespace test_virtual_region
