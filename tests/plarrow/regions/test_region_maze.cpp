// The maze search over region graphs built by hand: a grid of square
// regions on alternating horizontal and vertical layers, pins in corner
// regions, and the paths with their entry and exit points.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "regions.h"
#include "testsupport.h"
#include "ydset.h"
#include "ygraph.h"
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
  }
  ~MazeGrid() {
    Ygraph_free(rgraphG->graph, nullptr, nullptr);
    delete rgraphG;
    rgraphG = nullptr;
    regionsG = nullptr;
    num_regsG = 0;
    netarrayG = nullptr;
    numnetsG = 0;
    techG = nullptr;
    maze_force_target_treesG = 0;
  }
  RNODE *node(int region, int layer) { return &rgraphG->nodes[layer + layers_ * (region - 1)]; }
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

// Searches that stop: the expansion limit (regions x layers) on a grid
// whose target has no edges, and the iteration guard (twice the pins, here
// none); each leaves the groups and the pins' links as they were, and the
// guard's second message has no routine.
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

}  // namespace
