// The compactor on small constraint graphs and on scipy's longest paths,
// the trees' segments (ends, flags, pieces), and the compaction of the
// region plane: routing areas, their lines, the core area and the forced
// removal of overlaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "fhfixcons.h"
#include "groute.h"
#include "region_fixture.h"
#include "ygraph.h"
#include "ymessage.h"
#include "ymalloc.h"
#include "ytile.h"
#include "ytrans.h"

namespace {

// ---------------------------------------------------------------- the compactor

struct Plane {
  YTILEPLANE *plane = _Ytile_init(nullptr, 0, 0, 0);
  std::vector<std::unique_ptr<int>> ids;
  ~Plane() { Ytile_free(plane); }
  void add(double x1, double y1, double x2, double y2) {
    ids.push_back(std::make_unique<int>(int(ids.size()) + 1));
    YRECT r{x1, y1, x2, y2};
    Ytile_add(plane, &r, ids.back().get());
  }
  // The node of the k-th tile added.
  static YGRAPHNODE *node(ICCOMPACT *c, int dir, int k) {
    YGRAPH *g = c->graph[dir];
    for (int i = 1; i <= g->num_nodes; i++) {
      auto *t = static_cast<YTILE *>(g->nodes[i]->data);
      if (t && t->data && *static_cast<int *>(t->data) == k && g->nodes[i] != c->source[dir] &&
          g->nodes[i] != c->sink[dir])
        return g->nodes[i];
    }
    return nullptr;
  }
};

TEST(Compactor, OneTileGivesThreeNodesAndItsWeightSetsTheExtent) {
  Plane p;
  p.add(0, 0, 10, 10);
  ICCOMPACT *c = ICcompact_build_fixed(p.plane, nullptr, nullptr, nullptr, 5, 0);
  YGRAPH *g = c->graph[DIR_X];
  ASSERT_EQ(g->num_nodes, 3);
  ASSERT_EQ(g->num_edges, 2);
  for (int i = 1; i <= g->num_edges; i++) EXPECT_EQ(g->edges[i]->weight, 0.0);
  ICcompact_nodeWeight(Plane::node(c, DIR_X, 1), 7);
  EXPECT_EQ(ICcompact_x(c, 1), 12.0);
  EXPECT_EQ(ICcompact_ValueByNode(c, Plane::node(c, DIR_X, 1), DIR_X), 5.0);
  ICcompact_free(c);
}

// A chain of n tiles of weight a under one tile of weight w: the chain's
// slack s = w - n a moves its k-th node by k floor(s / (n + 1)), or by
// s / 2 rounded for a single node.
TEST(Compactor, SlackMovesAChainInEqualSteps) {
  struct Case {
    int n;
    double a, w;
  };
  for (Case k : {Case{3, 10, 50}, Case{4, 5, 47}, Case{1, 3, 10}}) {
    Plane p;
    for (int i = 0; i < k.n; i++) p.add(10 * i, 0, 10 * i + 10, 10);
    p.add(0, 10, 10 * k.n, 20);
    ICCOMPACT *c = ICcompact_build_fixed(p.plane, nullptr, nullptr, nullptr, 0, 0);
    for (int i = 1; i <= k.n; i++) ICcompact_nodeWeight(Plane::node(c, DIR_X, i), k.a);
    ICcompact_nodeWeight(Plane::node(c, DIR_X, k.n + 1), k.w);
    EXPECT_EQ(ICcompact_x(c, 1), k.w);
    double s = k.w - k.n * k.a;
    double step = k.n > 1 ? std::floor(s / (k.n + 1)) : s * 0.5;
    for (int i = 1; i <= k.n; i++)
      EXPECT_EQ(ICcompact_ValueByNode(c, Plane::node(c, DIR_X, i), DIR_X), zorvex_rint((i - 1) * k.a + i * step))
          << "n " << k.n << " node " << i;
    ICcompact_free(c);
  }
}

// The solver reads the ends of edges and left edges from the numbers they
// were made with; once a node is deleted those are out of date, and the
// positions still follow the edges as they now are.
TEST(Compactor, PositionsFollowTheEdgesAfterANodeIsDeleted) {
  Plane p;
  for (int i = 0; i < 3; i++) p.add(10 * i, 0, 10 * i + 10, 10);
  ICCOMPACT *c = ICcompact_build_fixed(p.plane, nullptr, nullptr, nullptr, 2, 0);
  YGRAPH *g = c->graph[DIR_X];
  YGRAPHNODE *a = Plane::node(c, DIR_X, 1), *b = Plane::node(c, DIR_X, 2), *z = Plane::node(c, DIR_X, 3);
  ICcompact_addLeftEdge(c, z, a, DIR_X, -5);  // a no more than 5 left of z
  Ygraph_nodeDelete(g, b, nullptr, nullptr);
  Ygraph_edgeInsertByNodes(g, nullptr, 0, a, z);
  Ygraph_edgeInsertByNodes(g, nullptr, 20, c->source[DIR_X], z);
  ICcompact_nodeWeight(a, 5);
  ICcompact_nodeWeight(z, 3);
  EXPECT_EQ(ICcompact_x(c, 0), 25.0);
  EXPECT_EQ(ICcompact_ValueByNode(c, a, DIR_X), 17.0);
  EXPECT_EQ(ICcompact_ValueByNode(c, z, DIR_X), 22.0);
  ICcompact_free(c);
}

// A node deleted once its edges are gone moves no edge, but the later
// nodes' numbers still shift under the numbers the edges were made with.
TEST(Compactor, PositionsFollowTheEdgesAfterANodeWithoutEdgesIsDeleted) {
  Plane p;
  for (int i = 0; i < 3; i++) p.add(0, 10 * i, 10, 10 * i + 10);
  ICCOMPACT *c = ICcompact_build_fixed(p.plane, nullptr, nullptr, nullptr, 0, 0);
  YGRAPH *g = c->graph[DIR_X];
  YGRAPHNODE *last = g->nodes[g->num_nodes - 2];  // the tiles' nodes come before the source and sink
  ASSERT_EQ(Ygraph_nodeDegree(last), 2);
  for (int k = 0; k < 2; k++) {
    YGRAPHEDGE *e = g->edges[g->num_edges];
    ASSERT_TRUE(e->node1 == last || e->node2 == last);
    Ygraph_edgeDelete(g, e, nullptr);
  }
  Ygraph_nodeDelete(g, last, nullptr, nullptr);
  ICcompact_nodeWeight(g->nodes[1], 4);
  ICcompact_nodeWeight(g->nodes[2], 9);
  EXPECT_EQ(ICcompact_x(c, 0), 9.0);
  EXPECT_EQ(ICcompact_ValueByNode(c, g->nodes[1], DIR_X), 0.0);
  EXPECT_EQ(ICcompact_ValueByNode(c, c->sink[DIR_X], DIR_X), 9.0);
  ICcompact_free(c);
}

// Of two equal paths the solver keeps the one its lists give last, in the
// order the edges were made at each node; deleting an edge gives the
// graph's last edge its number, so edge numbers no longer follow that
// order.
TEST(Compactor, EqualPathsFollowTheListsAfterADeletionRenumbersAnEdge) {
  Plane p;
  p.add(0, 0, 10, 10);
  p.add(0, 10, 10, 20);
  ICCOMPACT *c = ICcompact_build_fixed(p.plane, nullptr, nullptr, nullptr, 0, 0);
  YGRAPH *g = c->graph[DIR_X];
  YGRAPHNODE *s = c->source[DIR_X], *t = c->sink[DIR_X];
  ASSERT_EQ(g->num_edges, 4);  // source to each tile, each tile to the sink
  YGRAPHNODE *first = s->adj[1]->node2;
  ICcompact_nodeWeight(Plane::node(c, DIR_X, 1), 10);
  ICcompact_nodeWeight(Plane::node(c, DIR_X, 2), 10);
  Ygraph_edgeDelete(g, s->adj[1], nullptr);  // the last edge, into the sink, takes its number
  Ygraph_edgeInsertByNodes(g, nullptr, 0, s, first);
  EXPECT_EQ(ICcompact_x(c, 0), 10.0);
  EXPECT_EQ(c->succ[DIR_X][s->number], t->back[t->nback]->node1->number);
  ICcompact_free(c);
}

struct GraphCase {
  std::string name;
  int n = 0;
  double origin = 0;
  std::vector<std::tuple<int, int, double>> edges, ledges;
  bool cycle = false;
  std::vector<double> want;
};

std::vector<GraphCase> read_graph_cases(const std::string &path) {
  std::vector<GraphCase> cases;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "case") {
      cases.emplace_back();
      words >> cases.back().name >> cases.back().n >> cases.back().origin;
    } else if (tag == "edge" || tag == "ledge") {
      int a, b;
      double w;
      words >> a >> b >> w;
      (tag == "edge" ? cases.back().edges : cases.back().ledges).emplace_back(a, b, w);
    } else if (tag == "expect") {
      std::string first;
      words >> first;
      if (first == "cycle") {
        cases.back().cycle = true;
      } else {
        cases.back().want.push_back(std::stod(first));
        for (double v; words >> v;) cases.back().want.push_back(v);
      }
    }
  }
  return cases;
}

// Longest paths before any slack is spread equal scipy's Bellman-Ford
// distances on the negated weights, and the compactor finds its
// constraints inconsistent exactly when scipy finds a negative cycle.
TEST(Compactor, PositionsAndInconsistencyMatchScipyBellmanFord) {
  ztest::TempDir dir;
  std::string file = dir.file("graphs.txt");
  ztest::RunResult made = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/compact_cases.py", file});
  ASSERT_EQ(made.status, 0) << made.err;
  std::vector<GraphCase> cases = read_graph_cases(file);
  ASSERT_EQ(cases.size(), 32u);
  int cycles = 0;
  for (const GraphCase &k : cases) {
    Plane p;
    for (int i = 0; i < k.n; i++) p.add(0, 10 * i, 10, 10 * i + 10);  // a column: no x edges of its own
    ICCOMPACT *c = ICcompact_build_fixed(p.plane, nullptr, nullptr, nullptr, k.origin, 0);
    std::vector<YGRAPHNODE *> nodes(k.n + 1);
    for (int i = 1; i <= k.n; i++) nodes[i] = Plane::node(c, DIR_X, i);
    for (auto [a, b, w] : k.edges) Ygraph_edgeInsertByNodes(c->graph[DIR_X], nullptr, w, nodes[a], nodes[b]);
    for (auto [a, b, w] : k.ledges) ICcompact_addLeftEdge(c, nodes[a], nodes[b], DIR_X, w);
    std::string out = ztest::captured([&] { ICcompact_x(c, 0); });
    bool inconsistent = out.find("Inconsistent constraints") != std::string::npos;
    EXPECT_EQ(inconsistent, k.cycle) << k.name << "\n" << out;
    cycles += k.cycle;
    if (!k.cycle) {
      for (int i = 1; i <= k.n; i++)
        EXPECT_EQ(ICcompact_ValueByNode(c, nodes[i], DIR_X), k.want[i - 1]) << k.name << " node " << i;
    }
    ICcompact_free(c);
  }
  EXPECT_GT(cycles, 5);
  EXPECT_LT(cycles, 27);
}

// ---------------------------------------------------------------- segments

struct Trees {
  YMPIN mpin{};
  std::vector<std::unique_ptr<PGPIN>> pins;
  std::vector<std::unique_ptr<PINPORT[]>> ports;
  std::vector<SEGMENT *> heads = std::vector<SEGMENT *>(3);
  std::vector<STEINERCELL *> steiners = std::vector<STEINERCELL *>(3);
  Trees() {
    init_steiner_model();
    netsegHeadG = heads.data();
    steinerHeadG = steiners.data();
    pinports_validG = 1;
  }
  ~Trees() {
    for (SEGMENT *s = heads[1]; s;) {
      SEGMENT *next = s->next;
      delete_seg(s, 1);
      s = next;
    }
    while (steiners[1]) {
      YGPIN *node = steiners[1]->node;
      remove_from_steiner(1, node);
      YFREE(node);
    }
    netsegHeadG = nullptr;
    steinerHeadG = nullptr;
    pinports_validG = 0;
  }
  // A pin with one port at (x, y) in the region, on the row.
  YGPIN *pin(int x, int y, int row, int region) {
    pins.push_back(std::make_unique<PGPIN>());
    PGPIN *p = pins.back().get();
    *p = PGPIN{};
    p->mpin = &mpin;
    p->net = 1;
    p->x = x, p->y = y, p->row = row;
    ports.push_back(std::make_unique<PINPORT[]>(2));
    ports.back()[1] = PINPORT{region, 1, 0, x, y};
    p->ports = ports.back().get();
    p->numports = 1;
    return p;
  }
};

int pieces(SEGMENT *seg) {
  int n = 0, x1, y1, x2, y2, layer;
  for (int first = 1; segment_pos(seg, &x1, &y1, &x2, &y2, &layer, first); first = 0) n++;
  return n;
}

int region_of_type(int type, int nth) {
  for (int i = 1; i <= num_regsG; i++)
    if (regionsG[i]->type == type && --nth == 0) return i;
  return 0;
}

// A direction's left edges are kept by from number and, among equal
// numbers, in the order they were added, whether an edge lands right
// after the last one added or anywhere else, and whether the set is
// first read by a lookup of one number or by a walk over all of them,
// before or after more edges come.
TEST(Compactor, LeftEdgesKeepTheOrderTheyWereAddedInAmongEqualFromNodes) {
  const std::vector<std::vector<int>> orders = {
      {1, 1, 2, 2, 3},           // each right after the last
      {3, 2, 1, 2, 3, 1},        // falling, then into runs already there
      {2, 4, 3, 4, 3, 2, 5, 1},  // between runs, behind the last run
      {5, 5, 1, 5, 1, 1},
  };
  for (const auto &from : orders) {
    LEDGESET set;
    std::vector<std::pair<int, size_t>> want;
    auto add = [&](int n) {
      want.emplace_back(n, want.size() + 1);
      set.add(n, LEFTEDGE{reinterpret_cast<void *>(want.size()), nullptr, nullptr, 0});
    };
    auto expect_lookups = [&] {
      for (int n = 0; n <= 6; n++) {
        std::vector<size_t> in_order, got;
        for (auto [m, i] : want)
          if (m == n) in_order.push_back(i);
        auto [lo, hi] = set.equal_range(n);
        for (auto it = lo; it != hi; ++it) got.push_back(reinterpret_cast<size_t>(it->second.data));
        EXPECT_EQ(got, in_order) << "from number " << n;
      }
    };
    auto expect_walk = [&] {
      std::vector<std::pair<int, size_t>> sorted = want, got;
      std::stable_sort(sorted.begin(), sorted.end(), [](auto &a, auto &b) { return a.first < b.first; });
      for (const auto &[n, e] : set) got.emplace_back(n, reinterpret_cast<size_t>(e.data));
      EXPECT_EQ(got, sorted);
    };
    for (int n : from) add(n);
    expect_lookups();
    add(from.back() - 1), add(from.front());
    expect_walk();
    add(2);
    expect_lookups();
    expect_walk();
  }
}

TEST(Segments, FlagsEndsAndPiecesOfEachKind) {
  RegionFixture f;
  f.row(10, 10, 150, 20);
  f.row(10, 30, 150, 40);
  ztest::captured([] { setup_routing_regions(); });
  int row1 = region_of_type(REGION_ROW, 1), row2 = region_of_type(REGION_ROW, 2);
  int channel = find_region(80, 25, 0);
  ASSERT_TRUE(row1 && row2 && channel);
  Trees t;
  YGPIN *a = t.pin(100, 15, 1, row1), *b = t.pin(20, 15, 1, row1), *c = t.pin(60, 35, 2, row2);
  // Two pins of one row: one-row, the lower x first with its port nibble.
  SEGMENT *ab = make_segment(a, 1, b, 1);
  EXPECT_TRUE(ab->flags & SEG_ONE_ROW);
  EXPECT_EQ(ab->node1, b);
  EXPECT_EQ(make_segment(a, 1, b, 1), ab);
  EXPECT_EQ(make_segment(b, 1, a, 1), ab);
  EXPECT_EQ(pieces(ab), 1);
  // A Steiner point in the same row prevents the flag.
  YGPIN *st = make_new_stpin(50, 15, 1);
  pgpin(st)->row = 1;
  SEGMENT *sa = make_segment(st, 1, a, 1);
  EXPECT_FALSE(sa->flags & SEG_ONE_ROW);
  // Different rows: the lower row first; an L is two pieces, a ladder three.
  SEGMENT *cb = make_segment(c, 1, b, 1);
  EXPECT_EQ(cb->node1, b);
  EXPECT_FALSE(cb->flags & SEG_ONE_ROW);
  EXPECT_EQ(pieces(cb), 2);
  cb->flags |= SEG_LADDER;
  set_seg_rung(cb, channel);
  EXPECT_EQ(seg_rung(cb), channel);
  EXPECT_EQ(pieces(cb), 3);
  int x1, y1, x2, y2, layer;
  EXPECT_EQ(segment_pos(cb, &x1, &y1, &x2, &y2, &layer, 1), channel);
  EXPECT_EQ(y1, 25);
  EXPECT_EQ(y2, 25);
  // A complex segment is its selected route.
  cb->flags = (cb->flags & ~SEG_LADDER) | SEG_COMPLEX;
  init_cseg(cb, 0);
  cseg_add_piece(cb, 0, row1, 2, 20, 15, 20, 25);
  cseg_add_piece(cb, 0, channel, 1, 20, 25, 60, 25);
  cseg_add_piece(cb, 0, row2, 2, 60, 25, 60, 35);
  EXPECT_EQ(pieces(cb), 3);
  int lo, hi;
  EXPECT_EQ(find_segment_region(cb, &lo, &hi, &layer, 1), row1);
  EXPECT_EQ(find_segment_region(cb, &lo, &hi, &layer, 0), channel);
  EXPECT_EQ(lo, 20);
  EXPECT_EQ(hi, 60);
  // One-row segments whose ports lie in two regions, or in none.
  YGPIN *d = t.pin(120, 15, 1, row2), *e = t.pin(30, 15, 1, 0), *g = t.pin(40, 15, 1, 0);
  SEGMENT *ad = make_segment(a, 1, d, 1), *eg = make_segment(e, 1, g, 1);
  EXPECT_EQ(ztest::captured([&] { EXPECT_EQ(find_segment_region(ad, &lo, &hi, &layer, 1), 0); }),
            "ERROR[find_segment_region]:Switchable segments may not exist in different regions. Net:1\n");
  EXPECT_EQ(ztest::captured([&] { EXPECT_EQ(pieces(eg), 0); }),
            "ERROR[find_segment_region]:Switchable segments may not exist in IO regions. Net:1\n");
  // The state word holds ports, flags, alternates and route bits from the low byte up.
  uint32_t word = seg_state(ab);
  EXPECT_EQ(word & 0xff, ab->ports);
  EXPECT_EQ(word >> 8 & 0xff, ab->flags);
  set_seg_state(ab, 0x01020311);
  EXPECT_EQ(ab->ports, 0x11);
  EXPECT_EQ(ab->route_bits, 0x01);
  set_seg_state(ab, word);
}

TEST(Segments, DeletingFillsTheRecordWithOnes) {
  Ymalloc_blk_enable(1);
  seg_poolG = Ymalloc_blk_init(8, sizeof(SEGMENT));
  {
    Trees t;
    YGPIN *a = t.pin(0, 0, 0, 0), *b = t.pin(10, 0, 0, 0);
    SEGMENT *s = make_segment(a, 1, b, 1);
    delete_seg(s, 1);
    EXPECT_EQ(t.heads[1], nullptr);
    EXPECT_EQ(pgpin(a)->adj, nullptr);
    auto *again = static_cast<unsigned char *>(Ymalloc_blk(seg_poolG, sizeof(SEGMENT)));
    ASSERT_EQ(static_cast<void *>(again), static_cast<void *>(s));
    for (size_t i = 0; i < sizeof(SEGMENT); i++) ASSERT_EQ(again[i], 0xff) << i;
    Yfree_blk(seg_poolG, again);
  }
  Yfree_blk_fin(seg_poolG);
  seg_poolG = -1;
  Ymalloc_blk_disable();
}

// ---------------------------------------------------------------- region compaction

std::string areas_of(int region) {
  const ROUTEAREAS *a = regionsG[region]->areas;
  if (!a) return "none";
  std::string out;
  char b[96];
  for (int j = 1; j <= a->nh; j++) {
    const YRECT &r = a->h[j];
    std::snprintf(b, sizeof b, "h%d %g %g %g %g nb %d%s\n", j, r.x1, r.y1, r.x2, r.y2, a->hnb[j],
                  area_shared(a->hshared, j) ? " shared" : "");
    out += b;
  }
  for (int j = 1; j <= a->nv; j++) {
    const YRECT &r = a->v[j];
    std::snprintf(b, sizeof b, "v%d %g %g %g %g nb %d%s\n", j, r.x1, r.y1, r.x2, r.y2, a->vnb[j],
                  area_shared(a->vshared, j) ? " shared" : "");
    out += b;
  }
  return out;
}

// Two rows with a channel 9 high between them: each row keeps 5 of it (9 x
// 0.5 + 0.5), the areas relative to the centre of the row's box; the io
// regions beside the rows and the channels between a row and the pad ring
// are the row's alone.  The tile lines size the areas by the channels'
// requirements: none here, so 2 units each, a shared channel's half too.
TEST(RegionCompaction, RoutingAreasShareAChannelAndGiveTheTileLines) {
  RegionFixture f;
  f.row(10, 10, 150, 20);
  f.row(10, 29, 150, 40);
  ztest::captured([] { setup_routing_regions(); });
  int row1 = region_of_type(REGION_ROW, 1), row2 = region_of_type(REGION_ROW, 2);
  EXPECT_EQ(areas_of(row1),
            "h1 -82 -17 -70 87 nb 9\nh2 70 -17 122 87 nb 10\nv1 -70 5 70 10 nb 3 shared\nv2 -70 -17 70 -5 nb 1\n");
  // The centre of 29..40 rounds to 35.
  EXPECT_EQ(areas_of(row2),
            "h1 -82 -37 -70 67 nb 9\nh2 70 -37 122 67 nb 10\nv1 -70 5 70 67 nb 5\nv2 -70 -11 70 -6 nb 3 shared\n");
  EXPECT_EQ(ztest::written([](std::FILE *fp) { output_routing_areas(fp); }),
            "row 1 xc 80 yc 15 l -72 b -17 r -70 t 87 side W\n"
            "row 1 xc 80 yc 15 l 70 b -17 r 72 t 87 side E\n"
            "row 1 xc 80 yc 15 l -70 b 5 r 70 t 7 side N\n"
            "row 1 xc 80 yc 15 l -70 b -7 r 70 t -5 side S\n"
            "row 2 xc 80 yc 35 l -72 b -37 r -70 t 68 side W\n"
            "row 2 xc 80 yc 35 l 70 b -37 r 72 t 68 side E\n"
            "row 2 xc 80 yc 35 l -70 b 6 r 70 t 8 side N\n"
            "row 2 xc 80 yc 35 l -70 b -8 r 70 t -6 side S\n");
  // A requirement of 9 in the shared channel gives each row 5 of it.
  regionsG[find_region(80, 25, 0)]->chan_height = 9;
  std::string lines = ztest::written([](std::FILE *fp) { output_routing_areas(fp); });
  EXPECT_NE(lines.find("row 1 xc 80 yc 15 l -70 b 5 r 70 t 10 side N\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("row 2 xc 80 yc 35 l -70 b -11 r 70 t -6 side S\n"), std::string::npos) << lines;
}

// The core: x the left io, a row, the io and the macro and the io beside
// it (2 + 140 + 2 + 20 + 2), both rows' paths the longest; y the macro
// between the io regions below and above it (2 + 50 + 2).  The longest x
// paths mark their regions on the vertical layer (4), the y path on the
// horizontal one (0x20); the bottom channel's path (10) is not critical.
TEST(RegionCompaction, CoreAreaMarksTheCriticalRegions) {
  RegionFixture f;
  f.row(10, 10, 150, 20);
  f.row(10, 30, 150, 40);
  f.macro(170, 10, 190, 60);
  ztest::captured([] { setup_routing_regions(); });
  COREPATHS paths{};
  EXPECT_EQ(ztest::captured([&] { calc_core_area(&paths); }), "");
  EXPECT_EQ(paths.xextent, 166);
  EXPECT_EQ(paths.yextent, 54);
  EXPECT_EQ(paths.ncritx, 2);
  EXPECT_EQ(paths.ncrity, 1);
  EXPECT_GE(paths.nx, 3);
  std::string marks;
  for (int i = 1; i <= num_regsG; i++)
    marks += std::to_string(i) + ":" + std::to_string(regionsG[i]->layer_flags[1]) + "," +
             std::to_string(regionsG[i]->layer_flags[2]) + " ";
  EXPECT_EQ(marks, "1:0,0 2:0,4 3:0,0 4:0,4 5:0,0 6:0,0 7:0,0 8:0,0 9:0,4 10:0,0 11:32,0 12:0,0 13:0,4 14:32,4 15:0,4 "
                   "16:0,0 17:32,0 18:0,0 19:0,0 ");
  // Sizes unchanged: no smaller area.  A channel required 12 high in the
  // x paths' way makes no difference to x but one on the y path does.
  EXPECT_EQ(chip_area_reduction(&paths), 0);
  EXPECT_EQ(paths.xextent, 166);
  regionsG[11]->chan_height = 12;
  EXPECT_EQ(chip_area_reduction(&paths), 0);
  EXPECT_EQ(paths.yextent, 64);
  free_core_paths(&paths);
}

// Overlapping rows and a macro pushed apart by the area graphs: no two
// overlap, each keeps 2 units of every channel beside it plus the spacing
// of 2, and the macro's instance sits at the centre of its region; a
// macro fixed (plainly or rigidly) stays where it was put.
TEST(RegionCompaction, ForcedCompactionCentresTheMacroOnItsRegions) {
  for (int fix : {FHFIX_NONE, FHFIX_INITIALLY, FHFIX_FIXED, FHFIX_RIGIDLY}) {
    SCOPED_TRACE(fix);
    RegionFixture f;
    f.row(10, 10, 150, 20);
    f.row(10, 30, 150, 40);
    YINST *m = f.macro(170, 10, 190, 60);
    YFIXCONS cons{nullptr, fix, 0, 0, 0};
    if (fix != FHFIX_NONE) m->fixcons = &cons;
    ztest::captured([] { setup_routing_regions(); });
    compact_init();
    EXPECT_EQ(ztest::captured([] { compact_variable_area(); }), "");
    const RREGION *r1 = regionsG[region_of_type(REGION_ROW, 1)], *r2 = regionsG[region_of_type(REGION_ROW, 2)];
    const RREGION *mr = regionsG[region_of_type(REGION_MACRO, 1)];
    const bool fixed = fix == FHFIX_FIXED || fix == FHFIX_RIGIDLY;
    EXPECT_EQ(m->x, fixed ? 180 : (mr->x1 + mr->x2) / 2);
    EXPECT_EQ(m->y, fixed ? 35 : (mr->y1 + mr->y2) / 2);
    m->fixcons = nullptr;
    // Origin 0, the left io area 2: the rows start at 2.
    EXPECT_EQ(r1->x1, 2);
    EXPECT_EQ(r2->x1, 2);
    EXPECT_EQ(r1->x2 - r1->x1, 140);
    // Between the rows: row 1's half (2), the spacing (2), row 2's half (2).
    EXPECT_EQ(r2->y1 - r1->y2, 6);
    // Between the rows and the macro: the rows' east area, the spacing, the
    // macro's west area.
    EXPECT_EQ(mr->x1 - r1->x2, 6);
    EXPECT_EQ(mr->x2 - mr->x1, 20);
    EXPECT_NE((mr->x1 + mr->x2) / 2, 180);  // the region did move
  }
}

// A run that only compacts ends in compact_end: the regions are rebuilt and
// the program ends, with status 0 unless errors were counted, then 1.
TEST(RegionCompactionDeathTest, CompactEndEndsWithTheStatusOfTheErrorsCounted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int errors : {0, 1}) {
    SCOPED_TRACE(errors);
    EXPECT_EXIT(
        {
          RegionFixture f;
          f.row(10, 10, 150, 20);
          if (errors) Ymessage_print(YMSG_ERROR, "test", "An error counted.\n");
          compact_end();
        },
        ::testing::ExitedWithCode(errors), "");
  }
}

}  // namespace
