// The maze search over region graphs built by hand: a grid of square
// regions on alternating horizontal and vertical layers, pins in corner
// regions, and the paths with their entry and exit points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "density_fixture.h"
#include "driver.h"
#include "groute.h"
#include "regions.h"
#include "testsupport.h"
#include "ydset.h"
#include "ygraph.h"
#include "ymalloc.h"
#include "ytechno.h"

namespace {

// nx x ny regions of 100 x 100 on `layers` layers (odd horizontal, even
// vertical), region r at column (r-1) % nx, row (r-1) / nx; edges between
// a region's layers and between neighbours along each layer's direction.
class MazeGrid {
 public:
  MazeGrid(int nx, int ny, int layers, bool cut_middle = false) : nx_(nx), ny_(ny), layers_(layers) {
    dirs_.resize(layers);
    pitches_.assign(layers, 4.0);
    for (int l = 0; l < layers; l++) dirs_[l] = l % 2 ? 2 : 1;
    tech_.num_routing = tech_.num_layers = layers;
    tech_.direction = dirs_.data() - 1;
    tech_.pitch = pitches_.data() - 1;
    techG = &tech_;
    via_costG = 50;
    rmodeG = umodeG = 0;
    num_regsG = nx * ny;
    regions_.resize(num_regsG + 1);
    ptrs_.assign(num_regsG + 1, nullptr);
    for (int r = 1; r <= num_regsG; r++) {
      RREGION &g = regions_[r];
      g.type = REGION_HCHANNEL;
      g.index = r;
      g.x1 = 100.0 * ((r - 1) % nx), g.y1 = 100.0 * ((r - 1) / nx), g.x2 = g.x1 + 100, g.y2 = g.y1 + 100;
      g.capacity.assign(layers + 1, -1.0);
      g.layer_flags.assign(layers + 1, 0);
      ptrs_[r] = &g;
    }
    regionsG = ptrs_.data();
    rgraphG = new RGRAPH{};
    rgraphG->graph = Ygraph_init(compare_nlayer_nodes, nullptr, nullptr, 0);
    rgraphG->count = layers * num_regsG;
    rgraphG->nodes.assign(rgraphG->count + 1, RNODE{});
    rgraph_new_search();
    for (int r = 1; r <= num_regsG; r++)
      for (int l = 1; l <= layers; l++) {
        RNODE *n = node(r, l);
        n->region = r, n->layer = static_cast<unsigned short>(l);
        const RREGION &g = regions_[r];
        n->box[0] = g.x1, n->box[1] = g.y1, n->box[2] = g.x2, n->box[3] = g.y2;
        n->gnode = Ygraph_nodeInsert(rgraphG->graph, n);
      }
    for (int r = 1; r <= num_regsG; r++) {
      const int c = (r - 1) % nx, w = (r - 1) / nx;
      for (int l = 1; l <= layers; l++) {
        if (l < layers) edge(node(r, l), node(r, l + 1), EDGE_LAYER);
        if (cut_middle && c == nx / 2) continue;
        if (dirs_[l - 1] == 1 && c + 1 < nx && !(cut_middle && c + 1 == nx / 2)) edge(node(r, l), node(r + 1, l), EDGE_RIGHT);
        if (dirs_[l - 1] == 2 && w + 1 < ny) edge(node(r, l), node(r + nx, l), EDGE_ABOVE);
      }
    }
    pnets_.push_back(std::make_unique<PNET>());
    pnets_.push_back(std::make_unique<PNET>());
    *pnets_[1] = PNET{};
    pnets_[1]->numpins = 2;
    nets_ = {nullptr, pnets_[1].get()};
    netarrayG = nets_.data();
    numnetsG = 1;
    // The trees the paths become.
    init_steiner_model();
    make_steiner_store(1, 64);
    pinports_validG = 1;
  }
  ~MazeGrid() {
    free_steiner_trees();
    pinports_validG = 0;
    free_rgraph();
    regionsG = nullptr;
    num_regsG = 0;
    netarrayG = nullptr;
    numnetsG = 0;
    techG = nullptr;
    maze_force_target_treesG = 0;
  }
  RNODE *node(int region, int layer) { return &rgraphG->nodes[layer + layers_ * (region - 1)]; }
  RREGION &region(int r) { return regions_[r]; }
  // Region r as a pad ring strip, in over-the-cell mode (no layer
  // enforcing its direction), the layer costs to be taken anew.
  void pad_strip(int r) {
    strip_.name = const_cast<char *>("ICPADB");
    regions_[r].type = REGION_PAD;
    regions_[r].object = &strip_;
    rmodeG = 0x200;
    maze_costsG.clear();
  }
  void edge(RNODE *a, RNODE *b, int code) {
    Ygraph_edgeInsertByNodes(rgraphG->graph, reinterpret_cast<void *>(intptr_t(code)), 0.0, a->gnode, b->gnode);
  }
  // A pin of net 1 at (x, y) on a layer of the region holding it: a
  // required node of a group of its own, marked as the current call's.
  RNODE *pin(double x, double y, int layer) {
    const int r = 1 + int(x / 100) + nx_ * int(y / 100);
    RNODE *n = node(r, layer);
    pins_.push_back(std::make_unique<PGPIN>());
    PGPIN *p = pins_.back().get();
    *p = PGPIN{};
    p->net = 1, p->x = int(x), p->y = int(y);
    ports_.push_back(std::vector<PINPORT>(2));
    ports_.back()[1] = PINPORT{r, static_cast<unsigned short>(layer), 0, int(x), int(y)};
    p->ports = ports_.back().data(), p->numports = 1;
    p->netnext = pnets_[1]->pins, pnets_[1]->pins = p;
    pnets_[1]->numpins = static_cast<unsigned short>(std::max<int>(2, pins_.size()));
    n->pin = p;
    n->flags = 1;
    n->pin_stamp = pin_stamp();
    n->search_stamp = search_stamp();
    n->box[0] = x - 1, n->box[1] = y - 1, n->box[2] = x + 1, n->box[3] = y + 1;
    Ygraph_nodeRequired(rgraphG->graph, n->gnode, nullptr, nullptr);
    return n;
  }
  int route(std::string *out = nullptr) {
    int ok = 0;
    std::string text = ztest::captured([&] { ok = maze_steiner_route(rgraphG->graph, 1, nullptr, nullptr); });
    if (out) *out = text;
    return ok;
  }

 private:
  int nx_, ny_, layers_;
  TechSummary tech_{};
  std::vector<int> dirs_;
  std::vector<double> pitches_;
  std::vector<RREGION> regions_;
  std::vector<RREGION *> ptrs_;
  std::vector<std::unique_ptr<PNET>> pnets_;
  std::vector<YNET *> nets_;
  std::vector<std::unique_ptr<PGPIN>> pins_;
  std::vector<std::vector<PINPORT>> ports_;
  YINST strip_{};
};

// The path from the head: "region.layer" per node, with a "*" where the
// via flag is set.
std::string path_text(RNODE *head) {
  std::string out;
  for (RNODE *n = head; n; n = n->next)
    out += std::to_string(n->region) + "." + std::to_string(n->layer) + (n->via ? "*" : "") + " ";
  return out;
}

// Pins in opposite corners of a 3 x 3 grid on a horizontal and a vertical
// layer: the path turns by one via, every piece lies inside its region and
// ends on the pins.
TEST(RegionMaze, OppositeCornersOfAThreeByThreeGrid) {
  MazeGrid g(3, 3, 2);
  RNODE *a = g.pin(20, 30, 1);
  RNODE *b = g.pin(270, 250, 1);
  std::string out;
  ASSERT_EQ(g.route(&out), 1) << out;
  EXPECT_EQ(out.find("segment out of"), std::string::npos) << out;
  EXPECT_EQ(out.find("expansion F"), std::string::npos) << out;
  // The source is the first group in order (a), so the head, the goal
  // end, is b.
  RNODE *head = b, *tail = a;
  int vias = 0, nodes = 0;
  RNODE *last = nullptr;
  for (RNODE *n = head; n; n = n->next) {
    nodes++;
    EXPECT_EQ(bool(n->via), last && last->layer != n->layer) << path_text(head);
    vias += n->via;
    const RREGION *r = regionsG[n->region];
    for (double v : {n->entry_x, n->exit_x}) EXPECT_TRUE(v >= r->x1 && v <= r->x2) << path_text(head);
    for (double v : {n->entry_y, n->exit_y}) EXPECT_TRUE(v >= r->y1 && v <= r->y2) << path_text(head);
    if (last && last->layer == n->layer) {
      EXPECT_DOUBLE_EQ(n->entry_x, last->exit_x);
      EXPECT_DOUBLE_EQ(n->entry_y, last->exit_y);
    }
    last = n;
  }
  EXPECT_EQ(last, tail) << path_text(head);
  EXPECT_EQ(vias, 2) << path_text(head);  // up to the vertical layer and back
  EXPECT_EQ(nodes, 7) << path_text(head);
  EXPECT_DOUBLE_EQ(head->entry_x, 270);
  EXPECT_DOUBLE_EQ(head->entry_y, 250);
  EXPECT_DOUBLE_EQ(tail->exit_x, 20);
  EXPECT_DOUBLE_EQ(tail->exit_y, 30);
}

// Without a way between the two halves the search fails with the
// expansion report and no path.
TEST(RegionMaze, DisconnectedGraphFailsWithTheExpansionReport) {
  MazeGrid g(3, 1, 1, true);
  g.pin(20, 50, 1);
  g.pin(250, 50, 1);
  std::string out;
  EXPECT_EQ(g.route(&out), 0);
  EXPECT_NE(out.find("expansion F count:"), std::string::npos) << out;
  EXPECT_NE(out.find(" net:1 numpins:2\n"), std::string::npos) << out;
  EXPECT_EQ(Ydset_parent_size(rgraphG->graph->required), 2);
}

// A pad region holding none of the net's pins lies straight between its
// two pins. With preferred directions enforced the route goes round it;
// in over-the-cell mode no layer enforces them and the route crosses it.
TEST(RegionMaze, PadRegionIsCrossedOnlyInOverTheCellMode) {
  for (const int otc : {0, 0x200}) {
    MazeGrid g(3, 3, 2);
    g.region(2).type = REGION_PAD;
    rmodeG = otc;
    maze_costsG.clear();  // the layer costs take the mode on the next route
    RNODE *a = g.pin(20, 50, 1);
    RNODE *b = g.pin(250, 50, 1);
    std::string out;
    ASSERT_EQ(g.route(&out), 1) << out;
    bool through_pad = false;
    for (RNODE *n = b; n; n = n->next) through_pad |= n->region == 2;
    EXPECT_EQ(through_pad, otc != 0) << path_text(b);
    if (otc) EXPECT_EQ(path_text(b), "3.1 2.1 1.1 ");
    EXPECT_EQ(a->next, nullptr) << path_text(b);
  }
  maze_costsG.clear();
}

// A pad ring strip between a net's two pins: over the cells, where no
// layer enforces its direction, the route still goes round it unless the
// net has a pin in it, and then reaches that pin through it.
TEST(RegionMaze, PadRingStripIsEnteredOnlyForAPinInIt) {
  for (const bool pad_pin : {false, true}) {
    SCOPED_TRACE(pad_pin);
    MazeGrid g(3, 3, 2);
    g.pad_strip(2);
    RNODE *a = g.pin(20, 50, 1);
    RNODE *b = g.pin(250, 50, 1);
    if (pad_pin) g.pin(150, 50, 1);
    std::string out;
    ASSERT_EQ(g.route(&out), 1) << out;
    EXPECT_EQ(out.find("expansion F"), std::string::npos) << out;
    EXPECT_EQ(Ydset_parent_size(rgraphG->graph->required), 1);
    if (!pad_pin) {
      bool through_strip = false;
      for (RNODE *n = b; n; n = n->next) through_strip |= n->region == 2;
      EXPECT_FALSE(through_strip) << path_text(b);
      EXPECT_EQ(a->next, nullptr) << path_text(b);
    }
  }
  rmodeG = 0;
  maze_costsG.clear();
}

// A pad in a strip, on the vertical layer, and a pin beside the strip on
// the horizontal one: the strip has no room to turn or change layers, so
// the route leaves it from the pad's node straight into the region beside
// the pad, though the pin lies one step sideways.
TEST(RegionMaze, PadRingStripIsLeftFromThePadOnItsLayer) {
  MazeGrid g(3, 3, 2);
  g.pad_strip(2);
  RNODE *pad = g.pin(150, 50, 2);
  RNODE *b = g.pin(250, 50, 1);
  std::string out;
  ASSERT_EQ(g.route(&out), 1) << out;
  // The head is b, the goal end; the path runs to the pad.
  std::vector<const RNODE *> path;
  for (RNODE *n = b; n; n = n->next) path.push_back(n);
  ASSERT_GE(path.size(), 2u) << path_text(b);
  EXPECT_EQ(path.back(), pad) << path_text(b);
  EXPECT_EQ(std::count_if(path.begin(), path.end(), [](const RNODE *n) { return n->region == 2; }), 1) << path_text(b);
  EXPECT_EQ(path[path.size() - 2], g.node(5, 2)) << path_text(b);
  rmodeG = 0;
  maze_costsG.clear();
}

// Searches that stop: the expansion limit (regions x layers) on a grid
// whose target has no edges leaves the groups and the pins' links as they
// were; the iteration guard (twice the pins, here none) is asked after an
// iteration's route is made and joined, so that one join stays, and its
// second message has no routine.
TEST(RegionMaze, LimitAndGuardStopTheRoute) {
  {
    MazeGrid g(8, 8, 2);
    RNODE *a = g.pin(20, 30, 1);
    RNODE *b = g.pin(750, 750, 2);
    Ygraph_edgeDelete(rgraphG->graph, Ygraph_listAdjEdges(b->gnode, 1), nullptr);
    while (YGRAPHEDGE *e = Ygraph_listAdjEdges(b->gnode, 1)) Ygraph_edgeDelete(rgraphG->graph, e, nullptr);
    std::string out;
    EXPECT_EQ(g.route(&out), 0);
    EXPECT_EQ(maze_last_expansions(), 8 * 8 * 2 + 1);
    EXPECT_NE(out.find("expansion F count:129 net:1 numpins:2\n"), std::string::npos) << out;
    EXPECT_EQ(Ydset_parent_size(rgraphG->graph->required), 2);
    EXPECT_EQ(a->next, nullptr);
  }
  {
    MazeGrid g(3, 3, 2);
    g.pin(20, 30, 1);
    g.pin(270, 250, 1);
    g.pin(150, 250, 2);
    pnet(1)->numpins = 0;
    std::string out;
    EXPECT_EQ(g.route(&out), 0);
    EXPECT_NE(out.find("[maze_steiner_route]:Ran into an infinite loop.  Please report.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nSometimes this occurs because of bad via definitions.\nPlease check vias to make sure cut "
                       "layers are correct.\n\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("]:Sometimes"), std::string::npos) << out;
    EXPECT_EQ(Ydset_parent_size(rgraphG->graph->required), 2);
  }
}

// One group is already whole: no search.
TEST(RegionMaze, OneGroupNeedsNoSearch) {
  MazeGrid g(2, 2, 2);
  RNODE *a = g.pin(20, 30, 1);
  RNODE *b = g.pin(120, 130, 1);
  Ygraph_nodeRequired(rgraphG->graph, a->gnode, b->gnode, nullptr);
  std::string out;
  EXPECT_EQ(g.route(&out), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(a->next, nullptr);
}

// The targets found by the per-layer trees are those of the linear scan:
// the same paths for pins spread over a grid, one search per pin.
TEST(RegionMaze, TargetTreesGiveTheLinearScansPaths) {
  for (int pins : {4, 10, 14}) {
    std::vector<std::string> paths[2];
    for (int forced : {0, 1}) {
      MazeGrid g(6, 6, 3);
      maze_force_target_treesG = forced;
      pnet(1)->numpins = static_cast<unsigned short>(pins);
      std::vector<RNODE *> made;
      for (int i = 0; made.size() < size_t(pins); i++) {
        const double x = 15 + 41 * i % 580, y = 25 + 67 * i % 570;
        const int layer = 1 + i % 3;
        if (!g.node(1 + int(x / 100) + 6 * int(y / 100), layer)->pin) made.push_back(g.pin(x, y, layer));
      }
      std::string out;
      ASSERT_EQ(g.route(&out), 1) << out;
      EXPECT_EQ(out.find("segment out of"), std::string::npos) << out;
      for (RNODE *n : made) paths[forced].push_back(path_text(n) + std::to_string(maze_last_expansions()));
    }
    EXPECT_EQ(paths[0], paths[1]) << pins << " pins";
  }
}

// The step cost's layer terms.
TEST(RegionMazeCosts, LayerRunCost) {
  MazeGrid g(1, 1, 2);
  maze_costsG.assign(3, MAZELAYERCOST{2.0, 0.0, -1.0, -1.0, -1.0, 1});
  EXPECT_EQ(layer_run_cost(1, 10, 3), 6);   // horizontal: dy x k
  EXPECT_EQ(layer_run_cost(2, 10, 3), 20);  // vertical: dx x k
  maze_costsG[1].m = 1.5;
  EXPECT_EQ(layer_run_cost(1, 10, 3), 6 + 26);  // m x (dx + dy + pitch) = 25.5, rounded to even
  maze_costsG[1].path_limit = 12;
  maze_limitsG.path = 1;
  EXPECT_EQ(layer_run_cost(1, 10, 3), 8796093022208.0);
  maze_limitsG = MAZELIMITS{};
  maze_costsG.clear();
  const RSEG piece{0, 0, 0, 10, 0};
  const YRECT box{13, 4, 20, 8};
  EXPECT_DOUBLE_EQ(seg_distance(&piece, &box), 5.0);
}

// ---------------------------------------------------------------- complex routes

// The pieces of a segment's route as "region.layer:x1,y1-x2,y2".
std::string route_text(const SEGMENT *s) {
  std::string out;
  const std::vector<RSEG *> *route = cseg_route(s->cseg);
  if (!route) return "none";
  for (const RSEG *p : *route)
    out += std::to_string(rseg_region(*p)) + "." + std::to_string(rseg_layer(*p)) + ":" + std::to_string(p->x1) + "," +
           std::to_string(p->y1) + "-" + std::to_string(p->x2) + "," + std::to_string(p->y2) + " ";
  return out;
}

std::vector<SEGMENT *> net_segments(int net) {
  std::vector<SEGMENT *> out;
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) out.push_back(s);
  return out;
}

// Pieces added one after another: ordered along their layer, and merged
// into the last piece when collinear in its region and layer and touching
// or overlapping.
TEST(ComplexRoutes, PiecesMergeWhenCollinearAndTouching) {
  struct Case {
    const char *name;
    int r1, l1, a[4];
    int r2, l2, b[4];
    const char *route;
  };
  const Case cases[] = {
      {"touching, horizontal", 1, 1, {10, 5, 40, 5}, 1, 1, {40, 5, 70, 5}, "1.1:10,5-70,5 "},
      {"overlapping, given backwards", 1, 1, {40, 5, 10, 5}, 1, 1, {80, 5, 30, 5}, "1.1:10,5-80,5 "},
      {"a gap", 1, 1, {10, 5, 40, 5}, 1, 1, {41, 5, 70, 5}, "1.1:10,5-40,5 1.1:41,5-70,5 "},
      {"another row", 1, 1, {10, 5, 40, 5}, 1, 1, {40, 6, 70, 6}, "1.1:10,5-40,5 1.1:40,6-70,6 "},
      {"another region", 1, 1, {10, 5, 40, 5}, 2, 1, {40, 5, 70, 5}, "1.1:10,5-40,5 2.1:40,5-70,5 "},
      {"another layer", 1, 1, {10, 5, 40, 5}, 1, 2, {40, 5, 40, 9}, "1.1:10,5-40,5 1.2:40,5-40,9 "},
      {"vertical, given downwards", 1, 2, {7, 50, 7, 20}, 1, 2, {7, 90, 7, 50}, "1.2:7,20-7,90 "},
  };
  MazeGrid g(2, 1, 2);
  for (const Case &c : cases) {
    SEGMENT seg{};
    init_cseg(&seg, 0);
    EXPECT_EQ(seg.flags & (SEG_COMPLEX | SEG_SWITCHABLE), SEG_COMPLEX | SEG_SWITCHABLE);
    cseg_add_piece(&seg, 0, c.r1, c.l1, c.a[0], c.a[1], c.a[2], c.a[3]);
    cseg_add_piece(&seg, 0, c.r2, c.l2, c.b[0], c.b[1], c.b[2], c.b[3]);
    EXPECT_EQ(route_text(&seg), c.route) << c.name;
    SEGMENT copy{};
    clone_cseg(&seg, &copy);
    EXPECT_EQ(route_text(&copy), c.route) << c.name;
    free_complex_routes(seg.cseg);
    free_complex_routes(copy.cseg);
  }
  // Routes are made again after others with more alternatives and another
  // selection were freed: each starts as one empty route.
  for (int round = 0; round < 2; round++) {
    SEGMENT seg{};
    init_cseg(&seg, round ? 0 : 3);
    ASSERT_EQ(seg.cseg->routes.size(), round ? 1u : 3u);
    EXPECT_EQ(seg.cseg->selected, 0);
    EXPECT_EQ(route_text(&seg), "");
    for (int alt = 1; alt <= 3; alt++) cseg_add_piece(&seg, alt, 1, 1, 10, 5, 40, 5);
    seg.cseg->selected = 2;
    free_complex_routes(seg.cseg);
  }
  std::string out = ztest::captured([] { free_complex_routes(nullptr); });
  EXPECT_NE(out.find("No complex data to free"), std::string::npos) << out;
}

// A channel's plain segment made complex on the channel's first layer of
// its direction; without such a layer it stays plain.
TEST(ComplexRoutes, ConvertSegmentToComplex) {
  MazeGrid g(3, 1, 2);
  int hori[] = {0, 1}, vert[] = {0, 2};
  techG->hori_list = hori, techG->vert_list = vert;
  techG->num_horizontal = techG->num_vertical = 1;
  g.region(1).type = REGION_HCHANNEL;
  g.region(2).type = REGION_VCHANNEL;
  g.region(3).type = REGION_ROW;
  const struct {
    int region;
    const char *route;
  } cases[] = {{1, "1.1:10,50-90,50 "}, {2, "2.2:150,10-150,90 "}, {3, "3.0:290,50-210,50 "}};
  for (const auto &c : cases) {
    SEGMENT seg{};
    const int x = 100 * (c.region - 1);
    if (c.region == 2) convert_segment_to_complex(&seg, 2, x + 50, 90, x + 50, 10);
    else convert_segment_to_complex(&seg, c.region, x + 90, 50, x + 10, 50);
    EXPECT_EQ(route_text(&seg), c.route);
    free_complex_routes(seg.cseg);
  }
  techG->num_vertical = 0;
  SEGMENT seg{};
  std::string out = ztest::captured([&] { convert_segment_to_complex(&seg, 2, 150, 10, 150, 90); });
  EXPECT_NE(out.find("Could not find first vertical layer"), std::string::npos) << out;
  EXPECT_EQ(seg.cseg, nullptr);
  EXPECT_FALSE(seg.flags & SEG_COMPLEX);
}

// A plain segment whose two ports lie in a channel beside rows on one side
// only (below the first row, above the last) gets one piece there from
// port to port on the channel's layer; one in a channel between rows, or
// with its ports in two regions, stays plain.
TEST(ComplexRoutes, SegmentsInAChannelBesideOneRowBecomeComplex) {
  DensityFixture f;
  int hori[] = {0, 1}, vert[] = {0, 2};
  techG->hori_list = hori, techG->vert_list = vert;
  techG->num_horizontal = techG->num_vertical = 1;
  const struct {
    int row1, port1, row2, port2;
    const char *route;
  } cases[] = {{1, 1, 1, 1, "1.1:20,10-60,10 "},
               {3, 2, 3, 2, "7.1:20,60-60,60 "},
               {2, 1, 2, 1, "none"},
               {1, 2, 2, 2, "none"}};
  f.make_nets(4);
  std::vector<SEGMENT *> segs;
  for (int i = 0; i < 4; i++)
    segs.push_back(make_segment(f.pin(i + 1, cases[i].row1, 60), cases[i].port1, f.pin(i + 1, cases[i].row2, 20),
                                cases[i].port2));
  route_in_lone_channels();
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(route_text(segs[i]), cases[i].route) << i;
    EXPECT_EQ(!!(segs[i]->flags & SEG_COMPLEX), cases[i].route[0] != 'n') << i;
  }
}

// The maze's path between two pins becomes a new segment of the net whose
// route has one piece per path node, on the node's region and layer, from
// pin to pin and ordered along each layer.
TEST(ComplexRoutes, RouteFromAMazePath) {
  MazeGrid g(3, 3, 2);
  RNODE *a = g.pin(20, 30, 1);
  RNODE *b = g.pin(270, 250, 1);
  ASSERT_EQ(g.route(), 1);
  ASSERT_EQ(net_segments(1).size(), 1u);
  SEGMENT *s = netsegHeadG[1];
  EXPECT_TRUE((s->node1 == a->pin && s->node2 == b->pin) || (s->node1 == b->pin && s->node2 == a->pin));
  ASSERT_NE(s->cseg, nullptr);
  EXPECT_TRUE(s->flags & SEG_COMPLEX);
  std::vector<std::pair<int, int>> walked;
  for (RNODE *n = b; n; n = n->next) walked.push_back({n->region, n->layer});
  std::vector<std::pair<int, int>> pieces;
  bool at_a = false, at_b = false;
  for (const RSEG *p : *cseg_route(s->cseg)) {
    pieces.push_back({rseg_region(*p), rseg_layer(*p)});
    if (rseg_layer(*p) == 1) EXPECT_LE(p->x1, p->x2) << route_text(s);
    else EXPECT_LE(p->y1, p->y2) << route_text(s);
    const RREGION *r = regionsG[rseg_region(*p)];
    EXPECT_TRUE(p->x1 >= r->x1 && p->x2 <= r->x2 && p->y1 >= r->y1 && p->y2 <= r->y2) << route_text(s);
    at_a |= (p->x1 == 20 && p->y1 == 30) || (p->x2 == 20 && p->y2 == 30);
    at_b |= (p->x1 == 270 && p->y1 == 250) || (p->x2 == 270 && p->y2 == 250);
  }
  EXPECT_EQ(pieces, walked) << route_text(s);
  EXPECT_TRUE(at_a && at_b) << route_text(s);
  double x, y;
  steiner_wire_length(1, &x, &y);
  EXPECT_DOUBLE_EQ(x + y, 250 + 220) << route_text(s);
}

// A complex segment between pins of two rows with a channel between them
// is routed alone across the channel; one whose ports share a region turns
// plain instead.
TEST(ComplexRoutes, SegmentAcrossAChannelAndARow) {
  MazeGrid g(1, 3, 2);
  g.region(1).type = g.region(3).type = REGION_ROW;
  YGPIN *a = g.pin(20, 30, 1)->pin, *b = g.pin(60, 250, 1)->pin, *c = g.pin(80, 40, 1)->pin;
  pgpin(a)->row = 1, pgpin(c)->row = 1, pgpin(b)->row = 2;
  SEGMENT *across = make_segment(a, 1, b, 1);
  SEGMENT *inside = make_segment(a, 1, c, 1);
  across->flags |= SEG_COMPLEX, inside->flags |= SEG_COMPLEX;
  std::string out;
  int ok = 0;
  out = ztest::captured([&] { ok = route_complex_net(1, nullptr); });
  EXPECT_EQ(ok, 1) << out;
  EXPECT_EQ(net_segments(1).size(), 2u);
  EXPECT_EQ(inside->cseg, nullptr);
  EXPECT_EQ(inside->flags & (SEG_COMPLEX | SEG_SOLID), SEG_SOLID);
  ASSERT_NE(across->cseg, nullptr) << out;
  std::vector<int> regions;
  std::vector<std::pair<int, int>> ends;
  for (const RSEG *p : *cseg_route(across->cseg)) {
    if (regions.empty() || regions.back() != rseg_region(*p)) regions.push_back(rseg_region(*p));
    ends.push_back({p->x1, p->y1}), ends.push_back({p->x2, p->y2});
  }
  std::sort(regions.begin(), regions.end());
  EXPECT_EQ(regions, (std::vector<int>{1, 2, 3})) << route_text(across);
  EXPECT_NE(std::find(ends.begin(), ends.end(), std::pair{20, 30}), ends.end()) << route_text(across);
  EXPECT_NE(std::find(ends.begin(), ends.end(), std::pair{60, 250}), ends.end()) << route_text(across);
  double x, y;
  steiner_wire_length(1, &x, &y);
  EXPECT_DOUBLE_EQ(x + y, 40 + 220 + 70) << route_text(across);  // and the plain segment's 70
}

// A complex segment cut short (a feed pin takes its far end, as a row
// crossing is given a feed) is routed again to its new end: the old route
// beyond the cut would cross the rows past it a second time.
TEST(ComplexRoutes, ASegmentGivenANewEndIsRoutedToIt) {
  MazeGrid g(1, 5, 2);
  for (int r : {1, 3, 5}) g.region(r).type = REGION_ROW;
  YGPIN *a = g.pin(20, 30, 1)->pin, *b = g.pin(60, 450, 1)->pin;
  pgpin(a)->row = 1, pgpin(b)->row = 3;
  SEGMENT *seg = make_segment(a, 1, b, 1);
  seg->flags |= SEG_COMPLEX;
  std::string out = ztest::captured([&] { EXPECT_EQ(route_complex_net(1, nullptr), 1); });
  ASSERT_NE(seg->cseg, nullptr) << out;
  auto regions = [&] {
    std::vector<int> r;
    for (const RSEG *p : *cseg_route(seg->cseg)) r.push_back(rseg_region(*p));
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
  };
  ASSERT_EQ(regions(), (std::vector<int>{1, 2, 3, 4, 5})) << route_text(seg);
  YGPIN *cut = g.pin(60, 250, 1)->pin;
  pgpin(cut)->row = 2;
  delete_adj(b, seg);
  add_adj(cut, seg);
  seg->node2 = cut;
  out = ztest::captured([&] { reset_segment_value(seg, 1, 1); });
  ASSERT_NE(seg->cseg, nullptr) << out;
  EXPECT_TRUE(seg->flags & SEG_COMPLEX);
  EXPECT_EQ(regions(), (std::vector<int>{1, 2, 3})) << route_text(seg);
}

// Two pins of a net on one region node: the node is split into multi nodes
// for the search, the net's old complex segments give way to new routes
// that join all three pins in one tree, the graph is as before afterwards
// and the net's shared-node mark is set.
TEST(ComplexRoutes, MultiNodeNetSplit) {
  MazeGrid g(3, 3, 2);
  RNODE *shared = g.pin(20, 30, 1);
  YGPIN *p = shared->pin, *q = g.pin(70, 60, 1)->pin, *r = g.pin(270, 250, 1)->pin;
  ASSERT_EQ(g.node(1, 1), shared);
  for (YGPIN *end : {p, q}) make_segment(end, 1, r, 1)->flags |= SEG_COMPLEX;
  const int nodes = rgraphG->graph->num_nodes, edges = rgraphG->graph->num_edges;
  std::string out;
  int ok = 0;
  out = ztest::captured([&] { ok = route_complex_net(1, nullptr); });
  EXPECT_EQ(ok, 1) << out;
  EXPECT_EQ(pnet(1)->complex, 1);
  EXPECT_EQ(rgraphG->graph->num_nodes, nodes);
  EXPECT_EQ(rgraphG->graph->num_edges, edges);
  EXPECT_FALSE(shared->flags & RNODE_SPLIT);
  EXPECT_EQ(net_segments(1).size(), 2u) << out;
  for (SEGMENT *s = netsegHeadG[1]; s; s = s->next) EXPECT_NE(cseg_route(s->cseg), nullptr) << out;
  for (YGPIN *end : {p, q, r}) EXPECT_NE(pgpin(end)->adj, nullptr);
  void *where = nullptr;
  EXPECT_EQ(check_net_connectivity(1, &where, 0), 0) << out;
  EXPECT_EQ(out.find("Could"), std::string::npos) << out;
}

// A route cut where a new branch joins it: the end nearer the first piece
// keeps the pieces up to the split point, a new segment from the new node
// takes the rest, and the records of the moved pieces follow them.
TEST(ComplexRoutes, SplitSegmentAtANewNode) {
  MazeGrid g(3, 1, 2);
  YGPIN *a = g.pin(20, 50, 1)->pin, *b = g.pin(250, 50, 1)->pin;
  SEGMENT *s = make_segment(b, 1, a, 1);
  init_cseg(s, 0);
  RSEG *first = cseg_add_piece(s, 0, 1, 1, 20, 50, 100, 50);
  RSEG *cut = cseg_add_piece(s, 0, 2, 2, 100, 50, 100, 50);
  cut = cseg_add_piece(s, 0, 2, 1, 100, 50, 200, 50);
  RSEG *last = cseg_add_piece(s, 0, 3, 1, 200, 50, 250, 50);
  maze_add_rseg(g.node(3, 1), s, last);
  maze_add_rseg(g.node(1, 1), s, first);
  YGPIN *mid = make_new_cstpin(150, 50, 1, 1);
  PORTPAIR pair{mid, 1};
  split_segment(s, cut, &pair, nullptr);
  ASSERT_EQ(net_segments(1).size(), 2u);
  SEGMENT *tail = netsegHeadG[1] == s ? s->next : netsegHeadG[1];
  EXPECT_EQ(route_text(s), "1.1:20,50-100,50 2.2:100,50-100,50 2.1:100,50-150,50 ");
  EXPECT_EQ(route_text(tail), "2.1:150,50-200,50 3.1:200,50-250,50 ");
  EXPECT_TRUE((s->node1 == a && s->node2 == mid) || (s->node1 == mid && s->node2 == a));
  EXPECT_TRUE((tail->node1 == b && tail->node2 == mid) || (tail->node1 == mid && tail->node2 == b));
  int adj = 0;
  for (ADJ *c = pgpin(mid)->adj; c; c = c->next) adj++;
  EXPECT_EQ(adj, 2);
  EXPECT_EQ(pgpin(b)->adj->seg, tail);
  EXPECT_EQ(pgpin(b)->adj->next, nullptr);
  SEGMENT *owner = nullptr;
  EXPECT_EQ(find_closest_rsegment(g.node(3, 1), &owner), last);
  EXPECT_EQ(owner, tail);
  EXPECT_EQ(find_closest_rsegment(g.node(1, 1), &owner), first);
  EXPECT_EQ(owner, s);
  void *where = nullptr;
  EXPECT_EQ(check_net_connectivity(1, &where, 0), 0);
  SEGMENT plain{};
  std::string out = ztest::captured([&] { split_segment(&plain, cut, &pair, nullptr); });
  EXPECT_NE(out.find("Missing complex segment for route."), std::string::npos) << out;
}

}  // namespace
