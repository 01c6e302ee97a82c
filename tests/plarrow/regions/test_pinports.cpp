// The pin-port tables on the three-row placement with a macro: where a
// row pin's ports go (onto the row's edge, into the channel there), the
// macro pin's region with and without over-the-cell routing, the side a
// port is entered from, a port outside every region, the region grid the
// ports give, and the tables' refresh and release.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "groute.h"
#include "region_fixture.h"
#include "ymalloc.h"
#include "ystructure_net.h"

namespace {

class PortTables : public ::testing::Test, public RegionFixture {
 protected:
  PortTables() {
    row(10, 10, 150, 20);
    row(10, 30, 150, 40);
    row(10, 50, 150, 60);
    macro_ = macro(170, 10, 190, 60);
    Yscale_set(1.0, 0);
    cell_blocked_layersG.assign(3, 1);  // over-the-cell routing off
    net_ = PNET{};
    nets_ = {nullptr, &net_};
    netarrayG = nets_.data();
    numnetsG = 1;
    steinerHeadG = nullptr;
    SAdieG[0] = -10, SAdieG[1] = 210, SAdieG[2] = -10, SAdieG[3] = 110;
  }
  ~PortTables() override {
    free_routing_ports(1);
    for (PGPIN *feed : feeds_) {
      Yvector_free(feed->ports, 1, sizeof(PINPORT));
      feed->ports = nullptr;
      edge_portsG.erase(feed->mpin->ports);
    }
    steinerHeadG = nullptr;
    netarrayG = nullptr;
    numnetsG = 0;
    cell_blocked_layersG.clear();
  }
  // A pin of the net on an instance, its usable ports at the offsets from
  // the instance's position.
  PGPIN *pin(YINST *inst, std::vector<std::pair<double, double>> offsets) {
    auto m = std::make_unique<YMPIN>();
    *m = YMPIN{};
    m->name = const_cast<char *>("A");
    YPORT **tail = &m->ports;
    for (auto [dx, dy] : offsets) {
      points_.push_back({0, dx});
      points_.push_back({0, dy});
      auto port = std::make_unique<YPORT>();
      *port = YPORT{};
      port->x = points_[points_.size() - 2].data(), port->y = points_.back().data();
      port->numpts = 1;
      port->name = const_cast<char *>("A");
      *tail = port.get();
      tail = &port->next;
      ports_.push_back(std::move(port));
    }
    auto p = std::make_unique<PGPIN>();
    *p = PGPIN{};
    p->inst = inst, p->mpin = m.get(), p->net = 1;
    p->row = base_type(inst->model) <= 64 ? inst->row : 0;
    p->netnext = net_.pins;
    net_.pins = p.get();
    mpins_.push_back(std::move(m));
    pins_.push_back(std::move(p));
    return pins_.back().get();
  }
  // A standard cell of 10 x 10 centred at (x, y) in a row.
  YINST *cell(double x, double y, int in_row) {
    auto model = std::make_unique<YMODEL>();
    *model = YMODEL{};
    model->type = YMODEL_STANDARD;
    auto boun = std::make_unique<YBOUN>();
    bx_ = {0, -5, -5, 5, 5}, by_ = {0, -5, 5, 5, -5};
    boun->x = bx_.data(), boun->y = by_.data(), boun->count = 4;
    model->boundary = boun.get();
    pmodel(model.get()).tiles = {CELLTILE{-5, 5, -5, 5}};
    auto inst = std::make_unique<YINST>();
    *inst = YINST{};
    inst->x = x, inst->y = y, inst->row = in_row;
    inst->name = const_cast<char *>("U1");
    inst->model = model.get();
    models_.push_back(std::move(model)), bouns_.push_back(std::move(boun)), insts_.push_back(std::move(inst));
    return insts_.back().get();
  }
  // An over-the-cell feed of the row at (x, y) on the net, held on the
  // net's tree as the feed code holds it: its one port on the row's edge
  // at dy from its position, its shape at dy_shape.
  PGPIN *otc_feed(double x, double y, int in_row, double dy, double dy_shape, int net = 1) {
    PGPIN *feed = pin(cell(x, y, in_row), {{0, dy}});
    net_.pins = feed->netnext;
    feed->netnext = nullptr;
    feed->net = net;
    while (numnetsG < net) nets_.push_back(&net_), numnetsG++;
    netarrayG = nets_.data();
    feed->inst->name = const_cast<char *>(in_row == 3 ? "IC_OTC.R3" : "IC_OTC.R4");
    feed->mpin->name = const_cast<char *>("IC_OTC.F1");
    feed->mpin->type = 8;
    feed->x = static_cast<int>(x), feed->y = static_cast<int>(y);
    feed->numports = 1;
    feed->ports = YVECTOR_CALLOC(1, 1, PINPORT);
    feed->ports[1] = PINPORT{99, 1, 0, 0, 0};
    heads_.resize(static_cast<size_t>(numnetsG) + 1);
    trees_.push_back(std::make_unique<STEINERCELL>(STEINERCELL{feed, heads_[static_cast<size_t>(net)]}));
    heads_[static_cast<size_t>(net)] = trees_.back().get();
    steinerHeadG = heads_.data();
    shapes_.push_back({0, 0}), shapes_.push_back({0, dy_shape});
    auto reach = std::make_unique<YPORT>();
    *reach = YPORT{};
    reach->x = shapes_[shapes_.size() - 2].data(), reach->y = shapes_.back().data(), reach->numpts = 1;
    edge_portsG[feed->mpin->ports] = reach.get();
    reaches_.push_back(std::move(reach));
    feeds_.push_back(feed);
    return feed;
  }
  static std::vector<int> grid(int region, int layer) {
    std::vector<int> out;
    for (const GRIDENTRY &e : routing_gridG[region][layer]) out.push_back(e.coord);
    return out;
  }
  YINST *macro_;
  PNET net_;
  std::vector<YNET *> nets_;
  std::vector<double> bx_, by_;
  std::vector<std::vector<double>> points_;
  std::vector<std::unique_ptr<YPORT>> ports_;
  std::vector<std::unique_ptr<YMPIN>> mpins_;
  std::vector<std::unique_ptr<PGPIN>> pins_;
  std::vector<std::unique_ptr<YMODEL>> models_;
  std::vector<std::unique_ptr<YBOUN>> bouns_;
  std::vector<std::unique_ptr<YINST>> insts_;
  std::vector<PGPIN *> feeds_;
  std::vector<std::unique_ptr<STEINERCELL>> trees_;
  std::vector<STEINERCELL *> heads_;
  std::vector<std::vector<double>> shapes_;
  std::vector<std::unique_ptr<YPORT>> reaches_;
};

// Region table (Regions.ThreeRowsAndAMacroGiveTheNumberedTable): rows 2,
// 4, 6 with channels 1, 3, 5, 7; the macro 16 between io regions 15 and 17.
TEST_F(PortTables, RowPortsGoToTheNearerRowEdgeInTheChannelAndMacroPortsFollowTheMode) {
  PGPIN *a = pin(cell(50, 35, 2), {{-2, -3}, {3, 4}, {0, 0}});
  PGPIN *m = pin(macro_, {{-10, 0}, {0, 25}});
  struct Case {
    int rmode;
    int macro_region;  // of the port on the macro's left edge
  };
  for (const Case &c : {Case{0, 15}, Case{RMODE_OVER_THE_CELL, 16}}) {
    SCOPED_TRACE(c.rmode);
    rmodeG = c.rmode;
    ztest::captured([] { setup_routing_regions(); });
    const std::string out = ztest::captured([] { setup_port_info(); });
    EXPECT_EQ(out, "");
    ASSERT_EQ(pinports_validG, 1);
    ASSERT_EQ(a->numports, 3);
    // (48, 32) to the bottom edge, (53, 39) to the top, the centre to the
    // bottom at equal distance; each in the channel on that side, entered
    // from it.
    const PINPORT want[] = {{3, 1, DIR_BELOW, 48, 30}, {5, 1, DIR_ABOVE, 53, 40}, {3, 1, DIR_BELOW, 50, 30}};
    for (int k = 1; k <= 3; k++) {
      SCOPED_TRACE(k);
      const PINPORT &e = a->ports[k], &w = want[k - 1];
      EXPECT_EQ(e.region, w.region);
      EXPECT_EQ(e.layer, w.layer);
      EXPECT_EQ(e.access, w.access);
      EXPECT_EQ(e.x, w.x);
      EXPECT_EQ(e.y, w.y);
      int x, y;
      EXPECT_EQ(find_port_pos(a, k, &x, &y), w.region);
      EXPECT_EQ(x, w.x);
    }
    // A macro's port keeps its place; the side by the box's diagonals.
    EXPECT_EQ(m->ports[1].region, c.macro_region);
    EXPECT_EQ(m->ports[1].x, 170);
    EXPECT_EQ(m->ports[1].access, DIR_LEFT);
    EXPECT_EQ(m->ports[2].y, 60);
    EXPECT_EQ(m->ports[2].access, DIR_ABOVE);
    free_routing_ports(0);
    EXPECT_EQ(pinports_validG, 0);
    EXPECT_EQ(a->ports, nullptr);
    free_regions();
  }
}

// A cell that moved: the tables follow it and keep their regions.  A pin
// outside every region is named and keeps region 0.
TEST_F(PortTables, MovedCellsKeepTheirRegionsAndAPortOutsideIsNamed) {
  YINST *u = cell(50, 35, 2);
  PGPIN *a = pin(u, {{-2, -3}});
  PGPIN *lost = pin(cell(500, 35, 0), {{0, 0}});
  ztest::captured([] { setup_routing_regions(); });
  const std::string out = ztest::captured([] { setup_port_info(); });
  EXPECT_NE(out.find("Couldn't find region for pin:A on net 1 port:A\n"), std::string::npos) << out;
  EXPECT_EQ(lost->ports[1].region, 0);
  EXPECT_EQ(lost->ports[1].x, 500);
  u->x = 80;
  recalc_pin_ports();
  EXPECT_EQ(a->x, 78);
  EXPECT_EQ(a->ports[1].x, 78);
  EXPECT_EQ(a->ports[1].y, 30);
  EXPECT_EQ(a->ports[1].region, 3);
}

// The region grid of a net between a row pin and the macro: the ports'
// lines, the lines across the net's box (widened by a pitch) through the
// regions that are no rows, and each region's corners; with
// minimize_memory the ports' lines alone.
TEST_F(PortTables, TheGridHoldsThePortsTheNetBoxLinesAndTheCorners) {
  pin(cell(50, 35, 2), {{-2, -3}, {3, 4}, {0, 0}});
  pin(macro_, {{-10, 0}});
  ztest::captured([] { setup_routing_regions(); });
  ztest::captured([] { setup_port_info(); });
  ztest::captured([] { setup_detail_gr(); });
  // Channel 3 (10..150 x 20..30): x of the ports at its top edge and of
  // the vertical lines through it, its corners; y of its corner, and of the
  // horizontal line at the ports' y.
  EXPECT_EQ(grid(3, 1), (std::vector<int>{10, 10, 48, 50, 53, 150, 150}));
  EXPECT_EQ(grid(3, 2), (std::vector<int>{20, 20, 30, 30}));
  // The horizontal line runs on to the io region and the macro beside it.
  EXPECT_EQ(grid(15, 1), (std::vector<int>{150, 150, 170, 170}));
  EXPECT_EQ(grid(16, 1), (std::vector<int>{170, 170, 190, 190}));
  // A row holds its ports' lines but no net-box line.
  EXPECT_EQ(grid(4, 2), (std::vector<int>{30, 30, 40}));
  free_changrid();
  umodeG = UMODE_MINIMIZE_MEMORY;
  ztest::captured([] { setup_detail_gr(); });
  EXPECT_EQ(grid(3, 1), (std::vector<int>{10, 48, 50, 150}));
  EXPECT_EQ(grid(3, 2), (std::vector<int>{20, 30}));
}

// A port with no region at its point ends the run once every such port
// of the nets is reported.
TEST_F(PortTables, AnUnmappedPortEndsTheGridBuild) {
  pin(cell(50, 35, 2), {{0, 0}});
  PGPIN *lost = pin(cell(50, 35, 2), {{0, 0}});
  ztest::captured([] { setup_routing_regions(); });
  ztest::captured([] { setup_port_info(); });
  lost->inst->x = 900;
  EXPECT_EXIT(setup_detail_gr(), ::testing::ExitedWithCode(1),
              "Could not find pin's region @\\(900.*We had pin mapping problems.\n.*Cannot continue");
}

// Feed pins the rebuilt trees hold (off the nets' pin lists) get their
// tables refilled with the regions: a feed cell's ports moved onto the
// row's edges, an over-the-cell pin's at its own place along the row, not
// at its instance's (the row's centre).
TEST_F(PortTables, FeedPinsOnTheTreesFollowTheRebuiltRegions) {
  PGPIN *feed = pin(cell(50, 35, 2), {{0, -4}, {0, 4}});
  PGPIN *otc = pin(cell(80, 35, 2), {{0, -4}, {0, 4}});
  net_.pins = nullptr;
  otc->inst->name = const_cast<char *>("IC_OTC.R2");
  otc->mpin->name = const_cast<char *>("IC_OTC.F1");
  otc->x = 40, otc->y = 35;
  STEINERCELL second{otc, nullptr}, first{feed, &second};
  std::vector<STEINERCELL *> heads = {nullptr, &first};
  steinerHeadG = heads.data();
  for (PGPIN *p : {feed, otc}) {
    p->mpin->type = 8;
    p->numports = 2;
    p->ports = YVECTOR_CALLOC(1, 2, PINPORT);
    p->ports[1] = p->ports[2] = PINPORT{99, 1, 0, 0, 0};
  }
  ztest::captured([] { setup_routing_regions(); });
  EXPECT_EQ(ztest::captured([] { setup_port_info(); }), "");
  struct Want {
    PGPIN *pin;
    int x;
  };
  for (const Want &w : {Want{feed, 50}, Want{otc, 40}}) {
    SCOPED_TRACE(w.x);
    EXPECT_EQ(w.pin->ports[1].region, 3);
    EXPECT_EQ(w.pin->ports[1].x, w.x);
    EXPECT_EQ(w.pin->ports[1].y, 30);
    EXPECT_EQ(w.pin->ports[2].region, 5);
    EXPECT_EQ(w.pin->ports[2].x, w.x);
    EXPECT_EQ(w.pin->ports[2].y, 40);
    Yvector_free(w.pin->ports, 1, sizeof(PINPORT));
    w.pin->ports = nullptr;
  }
  steinerHeadG = nullptr;
}


// A pin of row 1 (region 2) whose port lies on the row's bottom edge in
// channel 1 below, its shape at the cell's centre, and a pin in the
// channel, joined by a route along the edge on the horizontal layer that
// turns down to the second pin on the vertical one.  The row pin is a pin
// of the row's box at its shape, and its route crosses the edge on the
// vertical layer at the port's column: both boxes hold the route there,
// and each crosses into the other at it.  The pin in the channel stays
// the channel's.  So too where the two regions share their side a unit
// above the row's edge, as the region build may leave them.
TEST_F(PortTables, ARowPinOnItsRowsEdgeIsItsRowsBoxsPinReachedAcrossTheEdge) {
  PGPIN *a = pin(cell(50, 15, 1), {{0, -5}}), *b = pin(cell(100, 5, 0), {{0, 0}});
  std::vector<double> at{0, 0};
  YPORT shape{};
  shape.x = at.data(), shape.y = at.data(), shape.numpts = 1;
  edge_portsG[a->mpin->ports] = &shape;
  double width[2] = {2, 2};
  techG->width = width - 1;
  init_steiner_model();
  for (int shared : {10, 11}) {
    SCOPED_TRACE(shared);
    ztest::captured([] { setup_routing_regions(); });
    ztest::captured([] { setup_port_info(); });
    regionsG[1]->y2 = regionsG[2]->y1 = shared;
    SEGMENT seg{};
    seg.node1 = a, seg.node2 = b, seg.ports = 0x11;
    init_cseg(&seg, 0);
    cseg_add_piece(&seg, 0, 1, 1, 50, 10, 100, 10);
    cseg_add_piece(&seg, 0, 1, 2, 100, 10, 100, 5);
    std::vector<SEGMENT *> heads = {nullptr, &seg};
    netsegHeadG = heads.data();
    build_detail_structures();
    determine_passthrus(1);
    struct Want {
      PGPIN *pin;
      int port_region, box, x, y;
    };
    for (const Want &w : {Want{a, 1, 2, 50, 15}, Want{b, 1, 1, 100, 5}}) {
      SCOPED_TRACE(w.x);
      int x, y;
      EXPECT_EQ(find_port_pos(w.pin, 1, &x, &y), w.port_region);
      EXPECT_EQ(pin_box(w.pin, 1, &x, &y), w.box);
      EXPECT_EQ(x, w.x);
      EXPECT_EQ(y, w.y);
    }
    for (auto [region, side, next] : {std::tuple{2, 1, 1}, {1, 2, 2}}) {
      SCOPED_TRACE(region);
      const RDETAIL *e = find_detail_in_region(region, 2, 1);
      ASSERT_NE(e, nullptr);
      ASSERT_EQ(e->crossings.size(), 1u);
      EXPECT_EQ(e->crossings[0].side, side);
      EXPECT_EQ(e->crossings[0].region, next);
      EXPECT_EQ(e->crossings[0].middle, 50);
    }
    netsegHeadG = nullptr;
    free_complex_routes(seg.cseg);
    free_routing_ports(1);
    free_regions();
  }
  edge_portsG.erase(a->mpin->ports);
  techG->width = nullptr;
}

// Two row pins on the row's bottom edge, their route joining them along
// the channel: each crosses the edge at its own column, and each crossing
// has the one at its column as its partner, so the channel routes the
// stretch between them and the row's box neither.
TEST_F(PortTables, TwoRowPinsJoinedAlongTheChannelCrossTheEdgeEachAtItsColumn) {
  PGPIN *a = pin(cell(50, 15, 1), {{0, -5}}), *c = pin(cell(80, 15, 1), {{0, -5}});
  std::vector<double> at{0, 0};
  YPORT shape{};
  shape.x = at.data(), shape.y = at.data(), shape.numpts = 1;
  for (PGPIN *p : {a, c}) edge_portsG[p->mpin->ports] = &shape;
  double width[2] = {2, 2}, spacing[2] = {1, 1};
  techG->width = width - 1, techG->spacing = spacing - 1;
  init_steiner_model();
  ztest::captured([] { setup_routing_regions(); });
  ztest::captured([] { setup_port_info(); });
  SEGMENT seg{};
  seg.node1 = a, seg.node2 = c, seg.ports = 0x11;
  init_cseg(&seg, 0);
  cseg_add_piece(&seg, 0, 1, 1, 50, 10, 80, 10);
  std::vector<SEGMENT *> heads = {nullptr, &seg};
  netsegHeadG = heads.data();
  build_detail_structures();
  determine_passthrus(1);
  for (auto [region, side, next] : {std::tuple{2, 1, 1}, {1, 2, 2}}) {
    SCOPED_TRACE(region);
    const RDETAIL *e = find_detail_in_region(region, 2, 1);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->crossings.size(), 2u);
    for (size_t k = 0; k < 2; k++) {
      const RCROSSING &x = e->crossings[k];
      EXPECT_EQ(x.side, side);
      EXPECT_EQ(x.region, next);
      EXPECT_EQ(x.middle, k ? 80 : 50);
      ASSERT_GE(x.partner, 0);
      EXPECT_EQ(find_detail_in_region(next, 2, 1)->crossings[static_cast<size_t>(x.partner)].middle, x.middle);
    }
  }
  netsegHeadG = nullptr;
  free_complex_routes(seg.cseg);
  for (PGPIN *p : {a, c}) edge_portsG.erase(p->mpin->ports);
  techG->width = techG->spacing = nullptr;
}

// A fourth row abutting the third leaves a flat gap at y 60 (59..61).  An
// over-the-cell feed of row 4 (on the trees, as the feed code holds it)
// has its port on the row's bottom edge, in the gap, and its shape
// reaching down into row 3: the feed model's ports are longer than a low
// row is high.  The feed runs over row 4 alone: its pin is row 4's box's,
// at its column, half a wire and half a spacing inside the edge.  A cell
// pin of row 3 with its port in the gap stays the pin of the box that
// holds its shape, at the shape.
TEST_F(PortTables, AFeedsPinInTheGapBelowItsRowIsItsRowsBoxsNotTheBoxItsPortShapeReaches) {
  row(10, 60, 150, 70);
  PGPIN *feed = otc_feed(80, 65, 4, -5, -12);
  PGPIN *cellpin = pin(cell(100, 55, 3), {{0, 5}});
  std::vector<double> at{0, 0}, inside{0, 2};
  YPORT shape{};
  shape.x = at.data(), shape.y = inside.data(), shape.numpts = 1;
  edge_portsG[cellpin->mpin->ports] = &shape;
  // The region build leaves the rows a gap of 2 between them, thinner
  // than a wire.
  double width[2] = {3, 3}, half_width[2] = {1.5, 1.5}, spacing[2] = {1, 1};
  techG->width = width - 1, techG->half_width = half_width - 1, techG->spacing = spacing - 1;
  ztest::captured([] { setup_routing_regions(); });
  ztest::captured([] { setup_port_info(); });
  const int row3 = prow(3).region, row4 = prow(4).region;
  struct Want {
    PGPIN *pin;
    int box, x, y;
  };
  for (const Want &w : {Want{feed, row4, 80, 63}, Want{cellpin, row3, 100, 57}}) {
    SCOPED_TRACE(w.x);
    int x, y;
    const int gap = find_port_pos(w.pin, 1, &x, &y);
    ASSERT_GE(gap, 1);
    EXPECT_TRUE(flat_region(gap));
    EXPECT_EQ(pin_box(w.pin, 1, &x, &y), w.box);
    EXPECT_EQ(x, w.x);
    EXPECT_EQ(y, w.y);
  }
  edge_portsG.erase(cellpin->mpin->ports);
  techG->width = techG->half_width = techG->spacing = nullptr;
}

// Two nets' over-the-cell feeds in one column of the abutting rows 3 and 4
// meet end to end in the gap between them: row 3's feed ends at its top
// edge, row 4's at its bottom edge, each end of a segment of its net.
// Each end is a pin of its own row's box at the feed's column, and metal
// of its box there: a square a wire wide on the feed's layer.  The two
// squares keep the layer's spacing apart across the gap, else the two
// nets' feeds would touch there.
TEST_F(PortTables, FeedsOfTwoNetsMeetingEndToEndAcrossAGapKeepTheSpacingBetweenTheirEnds) {
  row(10, 60, 150, 70);
  PGPIN *below = otc_feed(80, 55, 3, 5, 12), *above = otc_feed(80, 65, 4, -5, -12, 2);
  SEGMENT ends[2]{};
  for (int k = 0; k < 2; k++) ends[k].node1 = ends[k].node2 = k ? above : below, ends[k].ports = 0x11;
  std::vector<SEGMENT *> segs = {nullptr, &ends[0], &ends[1]};
  netsegHeadG = segs.data();
  // Wires 3 wide and 5 apart: more than the gap and a wire.
  double width[2] = {3, 3}, half_width[2] = {1.5, 1.5}, spacing[2] = {5, 5};
  techG->width = width - 1, techG->half_width = half_width - 1, techG->spacing = spacing - 1;
  ztest::captured([] { setup_routing_regions(); });
  ztest::captured([] { setup_port_info(); });
  int x, y;
  EXPECT_EQ(pin_box(below, 1, &x, &y), prow(3).region);
  EXPECT_EQ(pin_box(above, 1, &x, &y), prow(4).region);
  int found = 0;
  double top_below = -1e9, bottom_above = 1e9;
  each_feed_end([&](int layer, const YRECT &r, int net) {
    found++;
    EXPECT_EQ(layer, 1);
    EXPECT_DOUBLE_EQ(r.x1, 78.5);
    EXPECT_DOUBLE_EQ(r.x2, 81.5);
    EXPECT_DOUBLE_EQ(r.y2 - r.y1, 3);
    (net == 1 ? top_below : bottom_above) = net == 1 ? std::max(top_below, r.y2) : std::min(bottom_above, r.y1);
  });
  EXPECT_EQ(found, 4);  // each segment ends at its feed twice
  EXPECT_GE(bottom_above - top_below, 5);
  netsegHeadG = nullptr;
  techG->width = techG->half_width = techG->spacing = nullptr;
}
}  // namespace
