// The fast router's containers and decisions on hand-built candidates over
// the generated design, 2.2 mm wide (wider than 2^20 internal units), with
// three two-pin nets: the graph's dense renumbering with its route records
// and quad-tree items, the heap's ties, the solver's prices and its seeded
// starts, the overlap test, conflict pieces, the obstacle sets' keepin
// clearing, and route records received from other processes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "keepin.h"
#include "maze_fixture.h"
#include "yquad.h"
#include "yrandom.h"

namespace test_fast {

namespace {

using maze_fixture::U;

void *key(int v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

struct Rect {
  double x1, y1, x2, y2;  // microns
  int layer;
};

class Fast : public ::testing::Test {
 protected:
  FASTSTATE *st = nullptr;

  static void SetUpTestSuite() {
    maze_fixture::load({"--width", "2200", "--height", "30", "--nets", "3", "--layers", "3"});
    tiledata_routing_init(0, 1);
    virtual_pin_assignment(nullptr);
  }
  void SetUp() override {
    ASSERT_EQ(numsubnetsG, 3);
    st = fast_init(0, 0);
    st->overlap = fastgraph_init();
    st->route_history = fastgraph_init();
    st->subnet_history = fastgraph_init();
    for (int i = 0; i <= numsubnetsG; i++) fastgraph_addvert(st->subnet_history, i, 0);
    st->boundary = fast_routing_boundary();
    st->tree = Yquad_init(st->boundary.x1, st->boundary.x2, st->boundary.y1, st->boundary.y2);
    rebuild();
  }
  void TearDown() override {
    fast_free(st);
    illegalG = nullptr;
  }
  void rebuild() {
    if (st->vertex_set) Yset_free(st->vertex_set);
    st->vertex_set = Yset_init(1, std::max(1, fastgraph_vertex_count(st->overlap)));
  }
  // A candidate of subnet s from rectangles in microns, indexed; its route number.
  int add(int s, const std::vector<Rect> &rects) {
    const int r = fast_new_route(st, s, static_cast<int>(rects.size()));
    const int v = fastr_route(st->routes, s, r)->vertex;
    for (const Rect &q : rects) {
      YRECT box = {U(q.x1), U(q.y1), U(q.x2), U(q.y2)};
      fast_add_route_rect(st, &box, q.layer, v, s, TD_METAL);
    }
    Yquad_free(fast_route_tree(st, s, r), nullptr);
    fast_index_route(st, s, r);
    rebuild();
    return r;
  }
  int vertex(int s, int r) { return fastr_route(st->routes, s, r)->vertex; }
  void neighbours(int a, int b) {
    Yhash_insert(st->neighbours[a], key(b), key(b));
    Yhash_insert(st->neighbours[b], key(a), key(a));
  }
};

// ---------------------------------------------------------------- FASTGRAPH

TEST_F(Fast, GraphEdgesAreSharedByBothEndsAndIncrementsAccumulate) {
  FASTGRAPH *g = fastgraph_init();
  for (int i = 1; i <= 3; i++) EXPECT_EQ(fastgraph_addvert(g, i, 0), i);
  FASTEDGE *e = fastgraph_addedge_undirected(g, 1, 2, 0.5);
  EXPECT_EQ(fastgraph_findedge(g, 1, 2), e);
  EXPECT_EQ(fastgraph_findedge(g, 2, 1), e);
  EXPECT_EQ(fastgraph_findedge(g, 1, 3), nullptr);
  fastgraph_incedge_undirected(g, 3, 2, 1.5);  // missing: made with the amount
  fastgraph_incedge_undirected(g, 2, 3, 1.5);  // then doubled
  ASSERT_NE(fastgraph_findedge(g, 2, 3), nullptr);
  EXPECT_DOUBLE_EQ(fastgraph_findedge(g, 2, 3)->weight, 3.0);
  int seen = 0;
  for (FASTEDGE *x = fastgraph_enumerate_edges(g, 2, 1); x; x = fastgraph_enumerate_edges(g, 2, 0)) seen++;
  EXPECT_EQ(seen, 2);
  fastgraph_deledge_undirected(g, 1, 3);  // not there: nothing happens
  fastgraph_deledge_undirected(g, 2, 1);
  EXPECT_EQ(fastgraph_findedge(g, 1, 2), nullptr);
  EXPECT_EQ(fastgraph_vertex(g, 1)->edges, nullptr);
  EXPECT_EQ(fastgraph_sizeof(g), (12 + 16 * 3 + 24 * 1) / 1024);
  fastgraph_free(g);
}

TEST_F(Fast, DeletingAMiddleVertexMovesTheLastIntoItsNumberWithEdgesRecordAndTreeItem) {
  add(1, {{2100, 5, 2110, 5.2, 2}});
  add(2, {{2100, 6, 2110, 6.2, 2}});
  add(3, {{2100, 7, 2110, 7.2, 2}});
  add(3, {{2100, 8, 2110, 8.2, 2}});  // vertex 4, the last
  fastgraph_addedge_undirected(st->overlap, 4, 1, 1.0);
  fastgraph_addedge_undirected(st->overlap, 2, 4, 2.0);
  fastgraph_addedge_undirected(st->overlap, 2, 3, 3.0);
  const YRECT moved_box = fast_route_box(st->routes, 3, 2, nullptr);
  // Route 1 of subnet 3 (vertex 3) goes: route 2 moves into its slot and
  // its vertex 4 into number 3.
  YRECT doomed_box = fast_route_box(st->routes, 3, 1, nullptr);
  ASSERT_TRUE(Yquad_deleteItem(st->tree, &doomed_box, key(3)));
  st->chosen[3] = 2;
  fastr_delroute(st->routes, st->overlap, st->route_history, st->tree, st->chosen, &st->route_count[3],
                 st->rect_pool, 3, 1);
  EXPECT_EQ(st->route_count[3], 1);
  EXPECT_EQ(st->chosen[3], 1);
  EXPECT_EQ(fastgraph_vertex_count(st->overlap), 3);
  EXPECT_EQ(fastgraph_vertex_count(st->route_history), 3);
  FASTVERT *v = fastgraph_vertex(st->overlap, 3);
  EXPECT_EQ(v->value, 3);
  EXPECT_EQ(v->value2, 1);
  EXPECT_EQ(vertex(3, 1), 3);
  ASSERT_NE(fastgraph_findedge(st->overlap, 3, 1), nullptr);
  EXPECT_DOUBLE_EQ(fastgraph_findedge(st->overlap, 1, 3)->weight, 1.0);
  EXPECT_DOUBLE_EQ(fastgraph_findedge(st->overlap, 2, 3)->weight, 2.0);
  EXPECT_EQ(fastgraph_findedge(st->overlap, 2, 4), nullptr);
  for (FASTEDGE *e = fastgraph_vertex(st->overlap, 2)->edges; e; e = fastedge_next(e, 2))
    EXPECT_TRUE(fastedge_other(e, 2) == 3) << "the edge to the deleted vertex went, the moved one is renamed";
  // Its tree item: the same box under the new number, none under the old.
  EXPECT_EQ(Yquad_deleteItem(st->tree, &moved_box, key(4)), 0);
  EXPECT_EQ(Yquad_deleteItem(st->tree, &moved_box, key(3)), 1);
  EXPECT_EQ(Yquad_size(st->tree), 2);
}

TEST_F(Fast, DeletingTheLastVertexMovesNothing) {
  add(1, {{2100, 5, 2110, 5.2, 2}});
  add(2, {{2100, 6, 2110, 6.2, 2}});
  fastgraph_addedge_undirected(st->overlap, 1, 2, 1.0);
  fastgraph_deletevertex(st->overlap, st->routes, st->tree, 2);
  EXPECT_EQ(fastgraph_vertex_count(st->overlap), 1);
  EXPECT_EQ(fastgraph_vertex(st->overlap, 1)->edges, nullptr);
  EXPECT_EQ(vertex(1, 1), 1);
}

TEST_F(Fast, IterationLimitsAndAnEmptyDesign) {
  for (auto [given, limit] : {std::pair{0, 300}, {-4, 300}, {1, 1}, {57, 57}}) {
    FASTSTATE *s = fast_init(given, 0);
    EXPECT_EQ(s->max_iterations, limit) << given;
    fast_free(s);
  }
  const int subnets = numsubnetsG;
  numsubnetsG = 0;
  FASTSTATE *none = reinterpret_cast<FASTSTATE *>(1);
  std::string said = ztest::captured([&] { none = fast_init(0, 0); });
  numsubnetsG = subnets;
  EXPECT_EQ(none, nullptr);
  EXPECT_NE(said.find("No subnets defined.  Must abort fast command."), std::string::npos) << said;
}

// Wires cut differently normalise to the same maximal tiles.
TEST_F(Fast, RoutesCutDifferentlyAreTheSameAfterNormalising) {
  add(1, {{2100, 5, 2110, 5.2, 2}, {2110, 5, 2120, 5.2, 2}, {2119.8, 5, 2120, 9, 3}});
  add(1, {{2100, 5, 2105, 5.2, 2}, {2105, 5, 2120, 5.2, 2}, {2119.8, 5, 2120, 7, 3}, {2119.8, 7, 2120, 9, 3}});
  add(1, {{2100, 5, 2120, 5.2, 2}, {2119.8, 5, 2120, 9.2, 3}});
  for (int r = 1; r <= 3; r++) fast_normalize_route(st, 1, r);
  EXPECT_EQ(*fastr_count_cell(st->routes, 1, 1), 2);
  EXPECT_EQ(fast_same_route(st, 1, 1, 2), 1);
  EXPECT_EQ(fast_same_route(st, 1, 1, 3), 0);
  EXPECT_EQ(fastr_route(st->routes, 1, 1)->rects[1]->data->net, vertex(1, 1)) << "the net field holds the vertex";
}

// The prune keeps a settled subnet's chosen candidate only, as route 1;
// the tree keeps one item per live candidate under its current number.
TEST_F(Fast, PruningKeepsTheChosenCandidateAndReKeysTheTree) {
  add(1, {{2100, 5, 2110, 5.2, 2}});
  add(1, {{2100, 6, 2110, 6.2, 2}});
  add(1, {{2100, 7, 2110, 7.2, 2}});
  add(2, {{2100, 8, 2110, 8.2, 2}});  // vertex 4, moved by the deletions
  const YRECT kept_box = fast_route_box(st->routes, 1, 2, nullptr);
  st->chosen[1] = 2, st->chosen[2] = 1, st->chosen[3] = 0;
  st->settled[1] = st->conflict_free[1] = 1;
  std::string said = ztest::captured([&] { fast_prune_routes(st); });
  EXPECT_EQ(said, "");
  EXPECT_EQ(st->route_count[1], 1);
  EXPECT_EQ(st->chosen[1], 1);
  EXPECT_EQ(Yquad_size(st->tree), 2);
  EXPECT_EQ(fastgraph_vertex_count(st->overlap), 2);
  for (auto [s, r] : {std::pair{1, 1}, {2, 1}}) {
    const int v = vertex(s, r);
    FASTVERT *fv = fastgraph_vertex(st->overlap, v);
    EXPECT_EQ(fv->value, s);
    EXPECT_EQ(fv->value2, r);
    YRECT box = fast_route_box(st->routes, s, r, nullptr);
    EXPECT_EQ(Yquad_deleteItem(st->tree, &box, key(v)), 1) << s;
  }
  const YRECT now = fast_route_box(st->routes, 1, 1, nullptr);
  EXPECT_DOUBLE_EQ(now.y1, kept_box.y1) << "the chosen candidate is the one kept";
}

// A candidate made around its conflict neighbour's chosen route keeps its
// metal, not only its centre lines, the spacing away from that route: here
// the neighbour's route lies on the wires of the subnet's own first route,
// above its pins' layer.
TEST_F(Fast, ACandidateAroundItsNeighbourKeepsItsMetalTheSpacingAway) {
  std::string said = ztest::captured([&] { fast_initial_route(1, st); });
  ASSERT_EQ(st->route_count[1], 1) << said;
  FASTROUTEDATA *own = fastr_route(st->routes, 1, 1);
  std::vector<Rect> over;
  for (int i = 1; i <= *fastr_count_cell(st->routes, 1, 1); i++) {
    const FASTRECT *fr = own->rects[i];
    if (fr->data->layer >= 2 && fr->data->layer <= router_tech()->nrouting)
      over.push_back({fr->rect.x1 / U(1), fr->rect.y1 / U(1), fr->rect.x2 / U(1), fr->rect.y2 / U(1), fr->data->layer});
  }
  ASSERT_FALSE(over.empty());
  add(2, over);
  st->chosen[1] = st->chosen[2] = 1;
  neighbours(1, 2);
  said = ztest::captured([&] { EXPECT_EQ(fast_reroute_neighbours(st, 1, 0, 0), 1); });
  ASSERT_EQ(st->route_count[1], 2) << said;
  YQUAD *tree = fast_route_tree(st, 2, 1);
  double depth = 0;
  EXPECT_NE(determine_edge_type(st, 1, 2, tree, &depth), 2) << "closer than the spacing by " << depth / U(1);
  Yquad_free(tree, nullptr);
  EXPECT_EQ(illegalG, nullptr);
}

// Every contour tile of the routing layers, as text.
std::string contours() {
  std::string out;
  YRECT all = {-8796093022208.0, -8796093022208.0, 8796093022208.0, 8796093022208.0};
  for (int l = 1; l <= router_tech()->nrouting; l++)
    for (YTILE *t = Ytile_enumerate(ctilesG[l], &all, nullptr); t; t = Ytile_enumerate(ctilesG[l], &all, t)) {
      YRECT r;
      Ytile_rect(t, &r);
      auto *d = static_cast<TILEDATA *>(t->data);
      out += std::to_string(l) + " " + std::to_string(r.x1) + " " + std::to_string(r.y1) + " " +
             std::to_string(r.x2) + " " + std::to_string(r.y2) + " " +
             (d ? std::to_string(d->net) + "/" + std::to_string(d->flags) : std::string("-")) + "\n";
    }
  return out;
}

// Each search takes the obstacles it painted out of the planes again, so
// that a search under a smaller set (as the by-layer searches make, each
// clearing more) sees that set alone; and a search under a set the subnet
// met before gives what it gave then without searching again.
TEST_F(Fast, EachSearchSeesItsOwnObstacleSetAndASetMetBeforeIsNotSearchedAgain) {
  std::string said = ztest::captured([&] { fast_initial_route(1, st); });
  ASSERT_EQ(st->route_count[1], 1) << said;
  const std::string before = contours();
  ILLEGAL *wall = illegal_init();
  wall->metal = 1;
  const YRECT everything = {U(-10), U(-10), U(2210), U(40)};
  for (int l = 1; l <= router_tech()->nrouting; l++) illegal_add_rect(wall, &everything, l, 0, 0);
  ILLEGAL *none = illegal_init();
  none->metal = 1;
  auto search = [&](ILLEGAL *set) {
    illegalG = set;
    int found = -1;
    said += ztest::captured([&] { found = fast_add_candidate(1, st); });
    illegalG = nullptr;
    return found;
  };
  EXPECT_EQ(search(wall), 0) << "walled in";
  EXPECT_TRUE(contours() == before) << "the wall's obstacles are taken out after its search";
  EXPECT_EQ(search(none), 1) << "the free search finds its route again";
  EXPECT_EQ(st->route_count[1], 1) << "as a duplicate";
  EXPECT_EQ(st->searched[1].size(), 2u);
  EXPECT_EQ(search(wall), 0);
  EXPECT_EQ(search(none), 1);
  EXPECT_EQ(st->searched[1].size(), 2u) << "the sets met before are not searched again";
  EXPECT_TRUE(contours() == before);
  illegal_discard(wall);
  illegal_discard(none);
}

// A subnet whose pins are each walled in by obstacles on every layer finds
// no path, and that is known without searching; a wall that leaves the
// top layer open is crossed there by vias, and where a plane holds a rip-up
// strip (which the search hops over) the search always runs.
TEST_F(Fast, WalledInPinsAreKnownWithoutASearchAndAnOpenLayerIsUsed) {
  struct Case {
    int walled_layers;
    bool strip;
    int found;
    bool searched;
  };
  const int top = router_tech()->nrouting;
  for (const Case c : {Case{top, false, 0, false}, Case{top - 1, false, 1, true}, Case{top, true, 0, true}}) {
    fast_free(st);
    SetUp();
    std::string said;
    // What the strip covers, put back afterwards.
    std::vector<std::pair<YRECT, void *>> under;
    const YRECT strip = {U(1000), U(20), U(1010), U(21)};
    if (c.strip) {
      YRECT area = strip, r;
      for (YTILE *t = Ytile_enumerate(ctilesG[top], &area, nullptr); t; t = Ytile_enumerate(ctilesG[top], &area, t)) {
        Ytile_rect_orient(ctilesG[top], t, &r);
        under.push_back({{std::max(r.x1, strip.x1), std::max(r.y1, strip.y1), std::min(r.x2, strip.x2),
                          std::min(r.y2, strip.y2)},
                         t->data});
      }
      YRECT painted = strip;
      tile_create(PLANE_CONTOUR, top, &painted, 0, TD_RIPUP);
    }
    ILLEGAL *wall = illegal_init();
    wall->metal = 1;
    for (ROUTERPIN *p : {subnetsG[1]->a, subnetsG[1]->b}) {
      int n = 0;
      const PinTile *tiles = fast_pin_tiles(p->pin, &n);
      YRECT box = {1e30, 1e30, -1e30, -1e30};
      for (int i = 1; i <= n; i++)
        box = {std::min(box.x1, tiles[i].rect.x1), std::min(box.y1, tiles[i].rect.y1),
               std::max(box.x2, tiles[i].rect.x2), std::max(box.y2, tiles[i].rect.y2)};
      const double in = U(3), out = U(5);
      const YRECT ring[4] = {{box.x1 - out, box.y2 + in, box.x2 + out, box.y2 + out},
                             {box.x1 - out, box.y1 - out, box.x2 + out, box.y1 - in},
                             {box.x1 - out, box.y1 - out, box.x1 - in, box.y2 + out},
                             {box.x2 + in, box.y1 - out, box.x2 + out, box.y2 + out}};
      for (int l = 1; l <= c.walled_layers; l++)
        for (const YRECT &r : ring) illegal_add_rect(wall, &r, l, 0, 0);
    }
    illegalG = wall;
    mz_statisticsG.nodes = -1;
    int found = -1;
    // The verbose search reports its failures, and so always runs.
    const int umode = umodeG;
    umodeG &= ~UMODE_VERBOSE_ROUTING;
    said += ztest::captured([&] { found = fast_add_candidate(1, st); });
    umodeG = umode;
    illegalG = nullptr;
    illegal_discard(wall);
    EXPECT_EQ(found, c.found) << c.walled_layers << " " << c.strip << said;
    EXPECT_EQ(mz_statisticsG.nodes != -1, c.searched) << c.walled_layers << " " << c.strip << said;
    for (auto &[r, data] : under) Ytile_add(ctilesG[top], &r, data);
  }
}

// Two subnets of one net that reach a pin by vias side by side, their cuts
// overlapping or closer than the cut spacing: one cut is written, not a
// shape made of both, each via's metal is joined to the other's on both
// layers, and where their metal only touches in a step, its corners are
// filled.  Where the two vias' metal meets, it is nowhere narrower than the
// layer's width: also where it overlaps in a small corner only, faces the
// other along a short extent, or lies apart diagonally; and the join keeps
// off another net's metal beside it; where every way would come too near
// that metal, there is no join and the net is routed again.
TEST_F(Fast, ViasOfOneNetSideBySideWriteOneCut) {
  RouterVia *via = router_tech()->up_vias[1][1];
  ASSERT_NE(via, nullptr);
  const double width = via->cut_rect.x2 - via->cut_rect.x1;
  const ViaRectangle &low = via->lower_rect;
  const double touch = low.x2 - low.x1, step = (low.y2 - low.y1) / 10;
  // The design's cut layers have no spacing rule of their own: the cut
  // spacing rule of one net is the test's, reaching the touching vias.
  RouterTech *t = router_tech();
  SpacingRule rule{};
  rule.other = rule.layer = via->cut;
  rule.samenet = 1;
  rule.values[0] = rule.values[1] = touch;
  SpacingRule **lists = t->samenet_rules;
  std::vector<SpacingRule *> own(static_cast<size_t>(t->nlayers) + 1, nullptr);
  own[static_cast<size_t>(via->cut)] = &rule;
  t->samenet_rules = own.data();
  const double x = U(1000), y = U(15);
  struct Case {
    const char *name;
    double dx, dy;       // the second via from the first
    bool other = false;  // another net's metal lies above the first via, its spacing away
    bool crowded = false;  // another net's metal lies over the step, closer than its spacing to any join
    bool one_corner = false;  // another net's metal over the step leaves room for the second via stretched down
  };
  const double tall = low.y2 - low.y1, w = t->width[via->lower];
  const std::vector<Case> cases = {{"cuts overlapping", width / 2, 0},
                                   {"cuts apart", 1.5 * width, 0},
                                   {"metal touching in a step", touch, step},
                                   {"metal overlapping in a small corner", touch - w / 4, tall - w / 2},
                                   {"metal facing along a short extent", touch - w / 2, tall + w / 4},
                                   {"metal apart diagonally", touch + w / 4, tall + w / 4},
                                   {"another net above", touch - w / 4, tall - w / 2, true},
                                   {"another net over the step", touch, step, false, true},
                                   {"another net over the step, off the second via", touch, step, false, false, true}};
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    auto at = [&](const ViaRectangle &m, double dx, double dy) {
      return YRECT{x + dx + m.x1, y + dy + m.y1, x + dx + m.x2, y + dy + m.y2};
    };
    const int keep = subnetsG[2]->net;
    subnetsG[2]->net = subnetsG[1]->net;  // the two subnets of one net
    for (int s = 1; s <= 2; s++) {
      const double dx = s == 1 ? 0 : c.dx, dy = s == 1 ? 0 : c.dy;
      const int r = fast_new_route(st, s, 3);
      const int v = vertex(s, r);
      YRECT lower = at(via->lower_rect, dx, dy), upper = at(via->upper_rect, dx, dy), cut = at(via->cut_rect, dx, dy);
      fast_add_route_rect(st, &lower, via->lower, v, s, TD_VIA);
      fast_add_route_rect(st, &upper, via->upper, v, s, TD_VIA);
      fast_add_route_rect(st, &cut, via->cut, v, s, TD_VIA + via->ordinal);
      st->chosen[s] = r;
    }
    // Where the band centred on the overlap would come too near it.
    YRECT other = {x + low.x1, y + low.y2 + 1.1 * w, x + low.x1 + 2 * w, y + low.y2 + 2 * w};
    if (c.other) tile_create_back(1, PLANE_REAL, via->lower, &other, subnetsG[3]->net, TD_METAL, 0);
    // Half a width above the second via's top, left of where the band of the step would lie.
    YRECT over = {x + low.x2 - w / 2 - 2 * w, y + step + low.y2 + w / 2, x + low.x2 - w / 2, y + step + low.y2 + 2 * w};
    if (c.crowded)
      for (int layer : {via->lower, via->upper})
        tile_create_back(1, PLANE_REAL, layer, &over, subnetsG[3]->net, TD_METAL, 0);
    // Closer than the spacing above the band's top, a spacing from the second via's corner.
    const double s = common_spacing(via->lower, 0, 0), h = w / 2, g = (s + std::sqrt(std::max(0.0, s * s - h * h))) / 2;
    YRECT off = {over.x1, y + step + low.y2 + g, over.x2, y + step + low.y2 + g + w};
    if (c.one_corner) tile_create_back(1, PLANE_REAL, via->lower, &off, subnetsG[3]->net, TD_METAL, 0);
    fast_write_routes(st);
    const int net = subnetsG[1]->net;
    subnetsG[2]->net = keep;
    // A net left without its join is routed again by the maze router,
    // which connects its pins; one joined keeps the routes as written
    // (which here reach none of its pins).
    EXPECT_EQ(net_unconnected_pinsG(net, 0), c.crowded ? 0 : 1) << c.name;
    YRECT around = {x - U(2), y - U(2), x + U(2), y + U(2)};
    std::vector<YRECT> cuts;
    YTILEPLANE *p = tile_plane(PLANE_REAL, via->cut);
    for (YTILE *t = Ytile_enumerate(p, &around, nullptr); t; t = Ytile_enumerate(p, &around, t))
      if (t->data) {
        YRECT r;
        Ytile_rect_orient(p, t, &r);
        cuts.push_back(r);
      }
    ASSERT_EQ(cuts.size(), 1u) << c.name;
    const YRECT first = at(via->cut_rect, 0, 0);
    EXPECT_DOUBLE_EQ(cuts[0].x1, first.x1) << c.name;
    EXPECT_DOUBLE_EQ(cuts[0].x2, first.x2) << c.name;
    auto metal = [&](int layer, double px, double py) {
      auto *d = static_cast<TILEDATA *>(Ytile_find(tile_plane(PLANE_REAL, layer), px, py)->data);
      return d && d->net == net;
    };
    // On each layer the metal runs unbroken from one via's centre to the other's.
    for (int layer : {via->lower, via->upper})
      for (double f : {0.0, 0.25, 0.5, 0.75, 1.0})
        EXPECT_TRUE(metal(layer, x + f * c.dx, y + f * c.dy)) << c.name << ": layer " << layer << " at " << f;
    // The corner of the step above the first via's metal, beside the second's.
    if (c.dx == touch) {
      EXPECT_EQ(metal(via->lower, x + low.x2 - step / 2, y + low.y2 + step / 2), !c.crowded && !c.one_corner) << c.name;
    }
    // The second via stretched down along the first.
    if (c.one_corner) {
      EXPECT_TRUE(metal(via->lower, x + low.x2 + step / 2, y + low.y1 + step / 2)) << c.name;
    }
    // The join keeps off the other net's metal, on the far side of the overlap.
    if (c.other) {
      for (double f : {0.5, 1.5}) {
        EXPECT_FALSE(metal(via->lower, other.x1 + f * w, y + low.y2 + 0.1 * w)) << c.name << " at " << f;
      }
      EXPECT_TRUE(metal(via->lower, x + low.x2 + w, y + c.dy + low.y1 - 0.4 * w)) << c.name;
    }
    // Around the middle of where the two vias' metal meets (their overlap,
    // or the gap between them), a square as wide as the layer's wires is
    // all metal: the join nowhere necks below the width.
    for (int layer : {via->lower, via->upper}) {
      if (c.other || c.crowded || (c.one_corner && layer != via->lower)) break;
      const ViaRectangle &m = layer == via->lower ? via->lower_rect : via->upper_rect;
      const YRECT a = at(m, 0, 0), b = at(m, c.dx, c.dy);
      const double cx = (std::max(a.x1, b.x1) + std::min(a.x2, b.x2)) / 2;
      const double cy = (std::max(a.y1, b.y1) + std::min(a.y2, b.y2)) / 2;
      const double half = 0.49 * t->width[layer];
      for (int i = 0; i <= 4; i++)
        for (int j = 0; j <= 4; j++)
          EXPECT_TRUE(metal(layer, cx - half + i * half / 2, cy - half + j * half / 2))
              << c.name << ": layer " << layer << " square point " << i << "," << j;
    }
    delete_net(-1, 1);
    convert_to_contours(nullptr);
  }
  t->samenet_rules = lists;
}

// ---------------------------------------------------------------- FAST_HEAP

TEST_F(Fast, HeapTiesStayAndOnlyAStrictlySmallerKeyMoves) {
  struct Case {
    const char *name;
    std::vector<double> keys;  // by item, heapified
    std::vector<std::pair<int, double>> modify;
    int top;
  };
  const std::vector<Case> cases = {
      {"all equal: heapify moves nothing", {0, 0, 0, 0}, {}, 1},
      {"equal children: the left one wins", {0, -1, -1}, {}, 2},
      {"a right child needs a strictly smaller key than the left", {0, -1, -2}, {}, 3},
      {"a key equal to its parent's does not percolate", {-1, 0, 0}, {{3, -1}}, 1},
      {"a smaller key percolates to the top", {-1, 0, 0}, {{3, -2}}, 3},
      {"a raised key sifts down to the left on a tie", {-1, -2, -2}, {{2, 0}}, 3},
      {"one item stays in slot 1", {5}, {{1, -3}, {1, 7}}, 1},
  };
  for (const Case &c : cases) {
    FAST_HEAP *h = fast_heap_createsized(static_cast<int>(c.keys.size()));
    for (int i = 1; i <= h->size; i++) h->key[h->position[i]] = c.keys[static_cast<size_t>(i - 1)];
    fast_heap_heapify(h);
    for (auto [item, k] : c.modify) fast_heap_modify(h, item, k);
    EXPECT_EQ(h->item[1], c.top) << c.name;
    for (int s = 2; s <= h->size; s++) EXPECT_LE(h->key[s / 2], h->key[s]) << c.name;
    for (int i = 1; i <= h->size; i++) EXPECT_EQ(h->item[h->position[i]], i) << c.name;
    fast_heap_free(h);
  }
}

// ---------------------------------------------------------------- the solver

class FastSolver : public Fast {
 protected:
  // Two routes per subnet (three for none), no geometry: the overlap edges
  // are the test's.
  void candidates(int per_subnet_3) {
    for (int s = 1; s <= 3; s++)
      for (int r = 1; r <= (s == 3 ? per_subnet_3 : 2); r++) fast_new_route(st, s, 1);
    for (int a = 1; a <= 3; a++)
      for (int b = a + 1; b <= 3; b++) neighbours(a, b);
    rebuild();
  }
  void edge(int s, int r, int t, int q) { fastgraph_addedge_undirected(st->overlap, vertex(s, r), vertex(t, q), 1); }
  // The smallest price over all selections.
  double brute_minimum(double unit) {
    double best = 1e300;
    std::vector<int> keep(st->chosen, st->chosen + 4);
    for (int a = 1; a <= st->route_count[1]; a++)
      for (int b = 1; b <= st->route_count[2]; b++)
        for (int c = 1; c <= st->route_count[3]; c++) {
          double price = 0;
          int sel[4] = {0, a, b, c};
          for (int s = 1; s <= 3; s++)
            for (int t = 1; t <= 3; t++) {
              if (s == t) continue;
              if (fastgraph_findedge(st->overlap, vertex(s, sel[s]), vertex(t, sel[t]))) {
                FASTEDGE *h = fastgraph_findedge(st->subnet_history, s, t);
                price += unit + unit * (h ? h->weight : 0);
              }
            }
          best = std::min(best, price);
        }
    std::copy(keep.begin(), keep.end(), st->chosen);
    return best;
  }
};

TEST_F(FastSolver, ReachesTheKnownMinimumPrice) {
  struct Case {
    const char *name;
    int routes3;
    std::vector<std::array<int, 4>> edges;
    double history13;  // subnet history weight between subnets 1 and 3
    double minimum;
  };
  const std::vector<Case> cases = {
      {"a triangle of first routes is taken apart", 2, {{1, 1, 2, 1}, {2, 1, 3, 1}, {1, 1, 3, 1}, {1, 2, 2, 2}}, 0, 0},
      {"a forced conflict is paid once", 1, {{3, 1, 1, 1}, {3, 1, 1, 2}, {2, 1, 1, 1}}, 0, 2},
      {"history makes the forced conflict dearer", 1, {{3, 1, 1, 1}, {3, 1, 1, 2}, {2, 1, 1, 1}}, 2, 6},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    candidates(c.routes3);
    for (auto &e : c.edges) edge(e[0], e[1], e[2], e[3]);
    if (c.history13 > 0) fastgraph_incedge_undirected(st->subnet_history, 1, 3, c.history13);
    for (int s = 1; s <= 3; s++) st->chosen[s] = 1;
    EXPECT_DOUBLE_EQ(brute_minimum(1.0), c.minimum) << c.name;
    EXPECT_DOUBLE_EQ(setsolverfast(st, 1.0), c.minimum) << c.name;
  }
}

TEST_F(FastSolver, ASeededStartRepeatsItsSelectionAndABadChoiceIsRefused) {
  candidates(2);
  edge(1, 1, 2, 1);
  edge(1, 2, 2, 2);
  edge(2, 1, 3, 2);
  auto run = [&](unsigned seed) {
    for (int s = 1; s <= 3; s++) st->chosen[s] = 0;
    Yset_random_seed(seed);
    setsolverfast(st, 1.0);
    return std::vector<int>(st->chosen + 1, st->chosen + 4);
  };
  EXPECT_EQ(run(11), run(11));
  EXPECT_EQ(run(12345), run(12345));
  st->chosen[1] = 3;
  std::string said = ztest::captured([&] { EXPECT_DOUBLE_EQ(setsolverfast(st, 1.0), -1.0); });
  EXPECT_NE(said.find("Solution out of bounds"), std::string::npos) << said;
  EXPECT_EQ(st->chosen[1], 3);
}

// A pass starts from the prices the last one ended with, charged again
// where the choice changed: it selects as a pass from fresh prices does.
TEST_F(FastSolver, APassFromTheLastPricesSelectsAsOneFromFreshPrices) {
  candidates(3);
  edge(1, 1, 2, 1);
  edge(1, 2, 2, 2);
  edge(2, 1, 3, 2);
  edge(2, 2, 3, 3);
  edge(1, 1, 3, 1);
  fastgraph_incedge_undirected(st->subnet_history, 1, 2, 2);
  fastgraph_incedge_undirected(st->route_history, vertex(1, 2), vertex(3, 3), 1);
  auto pass = [&](bool fresh, unsigned seed, const std::array<int, 3> &start) {
    if (fresh) st->solver.graphs = {-1, -1, -1, -1};
    std::copy(start.begin(), start.end(), st->chosen + 1);
    Yset_random_seed(seed);
    const double cost = setsolverfast(st, 1.0);
    return std::pair{cost, std::vector<int>(st->chosen + 1, st->chosen + 4)};
  };
  const std::vector<std::array<int, 3>> starts = {{1, 1, 1}, {2, 0, 3}, {0, 0, 0}, {2, 2, 1}, {0, 2, 0}};
  for (const auto &start : starts)
    for (unsigned seed : {3u, 77u}) {
      pass(true, 5, {1, 1, 1});
      const auto kept = pass(false, seed, start);
      EXPECT_EQ(st->solver.graphs[3], fastgraph_vertex_count(st->overlap));
      const auto fresh = pass(true, seed, start);
      EXPECT_EQ(kept, fresh) << start[0] << start[1] << start[2] << " seed " << seed;
    }
}

// ---------------------------------------------------------------- the overlap test

TEST_F(Fast, OverlapEdgesComeOnlyCloserThanTheSpacingAndNearTheFarCorner) {
  const double s = common_spacing(2, 0, 0) / U(1);  // microns
  struct Case {
    const char *name;
    Rect other;
    int type;
  };
  // A wire of subnet 1 near the far corner, beyond 2^20 units.
  const Rect mine = {2150, 10, 2160, 10.2, 2};
  const std::vector<Case> cases = {
      {"apart by the spacing: near", {2150, 10.2 + s, 2160, 10.4 + s, 2}, 1},
      {"closer: a conflict", {2150, 10.2 + s / 2, 2160, 10.4 + s, 2}, 2},
      {"on another layer: nothing", {2150, 10, 2160, 10.2, 3}, 0},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    add(1, {mine});
    add(2, {c.other});
    YQUAD *tree = fast_route_tree(st, 1, 1);
    double depth = -1;
    EXPECT_EQ(determine_edge_type(st, 2, 1, tree, &depth), c.type) << c.name;
    EXPECT_EQ(depth > 0, c.type == 2) << c.name;
    Yquad_free(tree, nullptr);
    std::string said = ztest::captured([&] { build_overlap_graph(st); });
    EXPECT_EQ(fastgraph_findedge(st->overlap, 1, 2) != nullptr, c.type == 2) << c.name;
  }
  // The index covers the design out to its far pins, grown by the spacing.
  double far = -MAZE_INF;
  for (int k = 1; k <= numsubnetsG; k++) {
    int n = 0;
    const PinTile *tiles = fast_pin_tiles(subnetsG[k]->b->pin, &n);
    for (int i = 1; i <= n; i++) far = std::max(far, tiles[i].rect.x2);
  }
  EXPECT_GE(st->boundary.x2, far + common_spacing(1, 0, 0));
  EXPECT_GT(st->boundary.x2 - st->boundary.x1, 1048576.0);
}

// Cuts of two nets closer than their cut layer's spacing are in conflict
// too, though their metal may keep its spacing.
TEST_F(Fast, CutsCloserThanTheCutSpacingConflict) {
  RouterTech *t = router_tech();
  RouterVia *via = t->up_vias[1][1];
  ASSERT_NE(via, nullptr);
  const int cut = via->cut;
  const double w = (via->cut_rect.x2 - via->cut_rect.x1) / U(1);  // microns
  // The design's cut layers have no spacing rule: the test's.
  SpacingRule rule{};
  rule.other = rule.layer = cut;
  rule.values[0] = rule.values[1] = w * U(1);
  SpacingRule **lists = t->diffnet_rules;
  std::vector<SpacingRule *> diffnet(static_cast<size_t>(t->nlayers) + 1, nullptr);
  diffnet[static_cast<size_t>(cut)] = &rule;
  t->diffnet_rules = diffnet.data();
  struct Case {
    const char *name;
    double gap;  // microns between the cuts
    int type;
  };
  for (const Case &c : std::vector<Case>{{"closer than the spacing", w / 2, 2}, {"apart by more", 1.5 * w, 0}}) {
    TearDown();
    SetUp();
    add(1, {{1000, 15, 1000 + w, 15 + w, cut}});
    add(2, {{1000 + w + c.gap, 15, 1000 + 2 * w + c.gap, 15 + w, cut}});
    YQUAD *tree = fast_route_tree(st, 1, 1);
    double depth = 0;
    EXPECT_EQ(determine_edge_type(st, 2, 1, tree, &depth), c.type) << c.name;
    Yquad_free(tree, nullptr);
  }
  t->diffnet_rules = lists;
}

TEST_F(Fast, ConflictPiecesKeepToOneLayerAndGrowVerticalWiresInWholeMode) {
  auto fr = [](Rect r) {
    return FASTRECT{{U(r.x1), U(r.y1), U(r.x2), U(r.y2)}, tiledata(TD_METAL, r.layer, 1)};
  };
  FASTPIECE piece;
  FASTRECT a = fr({10, 10, 20, 10.2, 2}), b = fr({15, 10.3, 15.2, 20, 2}), c = fr({15, 10.3, 15.2, 20, 3});
  conflict_piece(&piece, &a, &c, 1, 0);
  EXPECT_FALSE(piece.found);
  conflict_piece(&piece, &a, &b, 1, 0);
  ASSERT_TRUE(piece.found);
  EXPECT_GE(piece.rect.x1, b.rect.x1);
  EXPECT_LE(piece.rect.x2, b.rect.x2);
  EXPECT_DOUBLE_EQ(piece.rect.y1, b.rect.y1);
  conflict_piece(&piece, &a, &b, 1, 1);
  ASSERT_TRUE(piece.found);
  double hx, hy;
  net_half_widths(0, 2, &hx, &hy);
  EXPECT_DOUBLE_EQ(piece.rect.y1, b.rect.y1 - 2 * hy);
  EXPECT_DOUBLE_EQ(piece.rect.y2, b.rect.y2 + 2 * hy);
  EXPECT_DOUBLE_EQ(piece.rect.x1, b.rect.x1);
}

// A malformed keepin outline is reported and left out; the rest is cleared
// and the run goes on.
TEST_F(Fast, AMalformedKeepinIsReportedAndSkipped) {
  double fx[] = {0, U(100), U(100), U(120), U(120)}, fy[] = {0, U(5), U(25), U(25), U(5)};
  KEEPIN *good = keepin_add(fx, fy, 4, 2, KEEPIN_KEEPOUT);
  ASSERT_NE(good, nullptr);
  // A diagonal edge: no rectilinear outline.  Put on the list by hand, as a
  // reader that checks less would leave it.
  auto *bad = static_cast<KEEPIN *>(Ymalloc_calloc(1, sizeof(KEEPIN)));
  auto *o = static_cast<KeepinOutline *>(Ymalloc_calloc(1, sizeof(KeepinOutline)));
  static double bx[] = {0, U(200), U(210), U(220)}, by[] = {0, U(5), U(15), U(5)};
  o->x = bx, o->y = by, o->n = 3;
  bad->outline = o, bad->layer = 2, bad->shape = KEEPIN_KEEPOUT;
  bad->next = keepinsG;
  keepinsG = bad;
  ILLEGAL *set = illegal_init();
  YRECT everywhere = {U(50), U(0), U(300), U(30)};
  illegal_add_rect(set, &everywhere, 2, 0, 0);
  std::string said = ztest::captured([&] { fast_clear_keepins(set, 0); });
  EXPECT_NE(said.find("fast_clear_keepins"), std::string::npos) << said;
  EXPECT_NE(said.find("skipped"), std::string::npos) << said;
  EXPECT_EQ(Ytile_find(set->planes[2], U(110), U(15))->data, nullptr) << "the sound keepin is cleared";
  EXPECT_NE(Ytile_find(set->planes[2], U(210), U(8))->data, nullptr) << "the malformed one is not";
  illegal_discard(set);
  keepinsG = bad->next;
  Ymalloc_free(o);
  Ymalloc_free(bad);
  remove_keepins(good);
}

// ---------------------------------------------------------------- received route records

std::vector<unsigned char> message(const std::vector<FASTRECORD> &records, int count_shift = 0, int extra = 0) {
  std::vector<unsigned char> bytes(4);
  int32_t count = static_cast<int32_t>(records.size()) + count_shift;
  std::memcpy(bytes.data(), &count, 4);
  for (const FASTRECORD &r : records) {
    int32_t head[3] = {r.net, r.layer, r.flags};
    double xy[4] = {r.x1, r.y1, r.x2, r.y2};
    const size_t at = bytes.size();
    bytes.resize(at + sizeof head + sizeof xy);
    std::memcpy(bytes.data() + at, head, sizeof head);
    std::memcpy(bytes.data() + at + sizeof head, xy, sizeof xy);
  }
  bytes.resize(bytes.size() + static_cast<size_t>(extra));
  return bytes;
}

// The real plane of every layer as text.
std::string real_planes() {
  std::string out;
  YRECT all = {-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF};
  for (int l = 1; l <= router_tech()->nlayers; l++)
    for (YTILE *t = Ytile_enumerate(rtilesG[l], &all, nullptr); t; t = Ytile_enumerate(rtilesG[l], &all, t)) {
      YRECT r;
      Ytile_rect_orient(rtilesG[l], t, &r);
      auto *d = static_cast<TILEDATA *>(t->data);
      out += std::to_string(l) + " " + std::to_string(r.x1) + " " + std::to_string(r.y1) + " " +
             std::to_string(d ? d->net : -1) + "\n";
    }
  return out;
}

TEST_F(Fast, MalformedRouteRecordsAreRefusedAndThePlanesStayUntouched) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const FASTRECORD good = {1, 2, TD_METAL, U(1000), U(10), U(1001), U(10.2)};
  struct Case {
    const char *name;
    FASTRECORD bad;
    int count_shift, extra;
    const char *reason;
  };
  const std::vector<Case> cases = {
      {"net 0", {0, 2, TD_METAL, 0, 0, 1, 1}, 0, 0, "net out of range"},
      {"net past the last", {numnetsG + 1, 2, TD_METAL, 0, 0, 1, 1}, 0, 0, "net out of range"},
      {"layer 0", {1, 0, TD_METAL, 0, 0, 1, 1}, 0, 0, "layer out of range"},
      {"layer past the last", {1, router_tech()->nlayers + 1, TD_METAL, 0, 0, 1, 1}, 0, 0, "layer out of range"},
      {"pin flags", {1, 2, TD_PIN, 0, 0, 1, 1}, 0, 0, "flags"},
      {"obstacle flags", {1, 2, TD_OBS, 0, 0, 1, 1}, 0, 0, "flags"},
      {"not finite", {1, 2, TD_METAL, nan, 0, 1, 1}, 0, 0, "not finite"},
      {"infinite", {1, 2, TD_METAL, 0, 0, inf, 1}, 0, 0, "not finite"},
      {"beyond the planes", {1, 2, TD_METAL, 0, 0, 2 * MAZE_INF, 1}, 0, 0, "outside the planes"},
      {"empty", {1, 2, TD_METAL, 5, 5, 5, 9}, 0, 0, "empty rectangle"},
      {"count above the bytes", good, 1, 0, "does not hold"},
      {"bytes beyond the count", good, 0, 7, "does not hold"},
      {"negative count", good, -3, 0, "out of range"},
  };
  const std::string before = real_planes();
  for (const Case &c : cases) {
    std::vector<unsigned char> bytes = message({good, c.bad}, c.count_shift, c.extra);
    FASTMESSAGE m{bytes.data(), static_cast<long>(bytes.size())};
    std::string said;
    int status = 0;
    said = ztest::captured([&] { status = fast_take_records(&m); });
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_NE(said.find(c.reason), std::string::npos) << c.name << ": " << said;
    EXPECT_EQ(real_planes(), before) << c.name;
  }
  FASTMESSAGE empty{nullptr, 0};
  EXPECT_EQ(ztest::captured([&] { EXPECT_EQ(fast_take_records(&empty), 1); }).empty(), false);
  // A sound message is taken.
  std::vector<unsigned char> bytes = message({good});
  FASTMESSAGE m{bytes.data(), static_cast<long>(bytes.size())};
  EXPECT_EQ(fast_take_records(&m), 0);
  EXPECT_NE(real_planes(), before);
  YRECT r = {good.x1, good.y1, good.x2, good.y2};
  tile_delete_area(PLANE_REAL, 2, &r, -1, -1, 0);
  convert_to_contours(nullptr);
}

}  // namespace

}  // namespace test_fast
