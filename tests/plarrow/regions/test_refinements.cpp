// The refinements of a routing pass on trees built by hand: the
// connectivity walk and the cycle removal, the splitting of disconnected
// Steiner points, the removal of feed pins that no longer cross their row,
// and the acceptance rule and weak-pass allowance of the cell swaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "density_fixture.h"
#include "fhunlap.h"
#include "model.h"
#include "yrbtree.h"
#include "yrow.h"
#include "driver.h"
#include "groute.h"
#include "structure.h"
#include "ymalloc.h"
#include "satime.h"
#include "yhash.h"
#include "ymessage.h"
#include "ynetlist.h"

namespace {

bool joins(const SEGMENT *s, const YGPIN *a, const YGPIN *b) {
  return (s->node1 == a && s->node2 == b) || (s->node1 == b && s->node2 == a);
}

int segment_count(int net) {
  int n = 0;
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) n++;
  return n;
}

// A square of two pins and two Steiner points is a cycle: the walk names
// the segment that closed it, and the removal takes one of the two longest
// horizontal segments (the one that runs most horizontally); a repeated
// segment goes first.  A pin on a piece of its own is lost, named with
// "stpt" when it has no instance.
TEST(Connectivity, CyclesAndLostPinsAreFoundWhereTheWalkMeetsThem) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(2);
  YGPIN *a = d.pin(1, 1, 20), *b = d.pin(1, 1, 100);
  YGPIN *s1 = make_new_stpin(20, 40, 1), *s2 = make_new_stpin(100, 40, 1);
  make_segment(a, 1, b, 1);
  make_segment(b, 1, s2, 1);
  make_segment(s2, 1, s1, 1);
  make_segment(s1, 1, a, 1);
  void *where = nullptr;
  const std::string report = ztest::captured([&] { EXPECT_EQ(check_net_connectivity(1, &where, YMSG_ERROR), 1); });
  EXPECT_NE(report.find("there is a cycle in net 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("The cycle is detected at segment ("), std::string::npos) << report;
  EXPECT_NE(where, nullptr);
  // A repeated segment: the same two nodes by other ports.
  SEGMENT *again = make_segment(a, 2, b, 2);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(segment_count(1), 5);
  remove_cycles(1, 0);
  EXPECT_EQ(segment_count(1), 3);
  EXPECT_EQ(check_net_connectivity(1, &where, 0), 0);
  int horizontal = 0;
  for (SEGMENT *s = netsegHeadG[1]; s; s = s->next) horizontal += pgpin(s->node1)->y == pgpin(s->node2)->y;
  EXPECT_EQ(horizontal, 1);

  YGPIN *c = d.pin(2, 1, 20), *e = d.pin(2, 2, 60), *lost = d.pin(2, 3, 100);
  make_segment(c, 1, e, 1);
  (void)lost;
  where = nullptr;
  const std::string loss = ztest::captured([&] { EXPECT_EQ(check_net_connectivity(2, &where, YMSG_WARNING), 2); });
  EXPECT_NE(loss.find("the connectivity of net 2 has been lost\n"), std::string::npos) << loss;
  EXPECT_NE(loss.find("The loss was detected at pin (stpt "), std::string::npos) << loss;
  EXPECT_TRUE(where == c || where == e);
}

// The check of all nets reports a cycle, removes it and says so; a
// design whose nets are all joined gets the closing line.
TEST(Connectivity, TheCheckOfAllNetsCorrectsACycle) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(1);
  YGPIN *a = d.pin(1, 1, 20), *b = d.pin(1, 1, 60), *c = d.pin(1, 2, 60);
  make_segment(a, 1, b, 1);
  make_segment(b, 2, c, 1);
  make_segment(c, 1, a, 2);
  std::string out = ztest::captured([] { EXPECT_EQ(check_connectivity(), 0); });
  EXPECT_NE(out.find("there is a cycle in net 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Problem corrected.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("All requested nets are connected.\n"), std::string::npos) << out;
  EXPECT_EQ(segment_count(1), 2);
  out = ztest::captured([] { EXPECT_EQ(check_connectivity(), 0); });
  EXPECT_EQ(out.find("cycle"), std::string::npos) << out;
  EXPECT_NE(out.find("All requested nets are connected.\n"), std::string::npos) << out;
}

// A Steiner point whose first segment arrives at port 1 and two more at
// port 2 is split once: the copy takes the two segments at port 2, and a
// solid segment joins port 1 of the point to port 2 of the copy.  No
// point is reconnected without a split, and the report says 0.
// The walk passes a Steiner point only along the port it came in by: a
// point whose two segments use different ports joins nothing.
TEST(Connectivity, ASteinerPointIsPassedOnlyAlongThePortItWasEnteredBy) {
  struct Case {
    int port_a, port_b;  // the ports of the point's segments to a and to b
    bool closed;         // a and b also joined directly
    int expected;
  } cases[] = {{1, 1, false, 0}, {1, 2, false, 2}, {1, 1, true, 1}};
  for (const Case &c : cases) {
    DensityFixture d;
    init_steiner_model();
    d.make_nets(1);
    YGPIN *a = d.pin(1, 1, 20), *b = d.pin(1, 1, 100);
    YGPIN *s = make_new_stpin(60, 40, 1);
    make_segment(s, c.port_a, a, 1);
    make_segment(s, c.port_b, b, 1);
    if (c.closed) make_segment(a, 1, b, 1);
    void *where = nullptr;
    EXPECT_EQ(check_net_connectivity(1, &where, 0), c.expected) << c.port_a << c.port_b << c.closed;
    EXPECT_EQ(where != nullptr, c.expected != 0);
  }
}

TEST(Repairs, ADisconnectedSteinerPointIsSplitOnce) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(1);
  YGPIN *a = d.pin(1, 1, 20), *b = d.pin(1, 2, 60), *c = d.pin(1, 2, 100);
  YGPIN *s = make_new_stpin(60, 20, 1);
  pgpin(s)->numports = 2;
  // The table is the point's own, freed with it.
  pgpin(s)->ports = YVECTOR_CALLOC(1, 2, PINPORT);
  pgpin(s)->ports[1] = pgpin(s)->ports[2] = PINPORT{3, 1, 0, 60, 20};
  make_segment(s, 1, a, 1);
  SEGMENT *to_b = make_segment(s, 2, b, 1);
  SEGMENT *to_c = make_segment(s, 2, c, 1);
  EXPECT_EQ(steiner_disconnect(s, 0), 1);
  const std::string out = ztest::captured([] { add_steiner_feeds(); });
  EXPECT_NE(out.find("\nThere were 1 steiner disconnects.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("We were able to avoid adding 0 steiner feeds.\n\n"), std::string::npos) << out;
  EXPECT_EQ(steiner_disconnect(s, 0), 0);
  YGPIN *copy = to_b->node1 == b ? to_b->node2 : to_b->node1;
  ASSERT_NE(copy, s);
  EXPECT_TRUE(joins(to_c, copy, c));
  EXPECT_NE(to_b->flags & SEG_MARK, 0);
  SEGMENT *joint = nullptr;
  for (SEGMENT *g = netsegHeadG[1]; g; g = g->next)
    if (joins(g, s, copy)) joint = g;
  ASSERT_NE(joint, nullptr);
  int p1, p2;
  segment_ports(joint, &p1, &p2);
  EXPECT_EQ(joint->node1 == s ? p1 : p2, 1);
  EXPECT_EQ(joint->node1 == s ? p2 : p1, 2);
  EXPECT_EQ(joint->flags & (SEG_SOLID | SEG_LADDER), SEG_SOLID);
  void *where = nullptr;
  EXPECT_EQ(check_net_connectivity(1, &where, 0), 0);
}

// A feed pin whose two segments both use its lower port no longer crosses
// its row: it leaves the net and its neighbours are joined directly.
TEST(Repairs, AFeedPinThatCrossesNothingIsTakenOut) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(1);
  YMPIN feed{};
  feed.type = YPIN_FEED;
  YGPIN *a = d.pin(1, 1, 20), *c = d.pin(1, 1, 100);
  auto *f = static_cast<PGPIN *>(YCALLOC(1, PGPIN));
  f->mpin = &feed, f->net = 1, f->row = 2, f->x = 60, f->y = 35;
  f->ports = YVECTOR_CALLOC(1, 2, PINPORT);
  f->numports = 2;
  f->ports[1] = PINPORT{3, 1, 0, 60, 30};
  f->ports[2] = PINPORT{5, 1, 0, 60, 40};
  f->netnext = netarrayG[1]->pins;
  netarrayG[1]->pins = f;
  make_segment(a, 2, f, 1);
  make_segment(f, 1, c, 2);
  const std::string out = ztest::captured([] { remove_dangling_feedthrus(); });
  EXPECT_NE(out.find("1 dangling feedthrus were detected and removed.\n"), std::string::npos) << out;
  ASSERT_EQ(segment_count(1), 1);
  EXPECT_TRUE(joins(netsegHeadG[1], a, c));
  EXPECT_NE(netsegHeadG[1]->flags & SEG_SOLID, 0);
  int pins = 0;
  for (YGPIN *p = netarrayG[1]->pins; p; p = p->netnext) pins++;
  EXPECT_EQ(pins, 2);
  EXPECT_EQ(pnet(1)->changed, 1);
}

// The adjacency lists of a changed net are made again from its segments
// (a net not marked keeps its lists); a segment with a zero port is
// reported.
TEST(Repairs, AdjacencyListsOfChangedNetsAreMadeAgain) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(2);
  YGPIN *a = d.pin(1, 1, 20), *b = d.pin(1, 1, 60), *c = d.pin(2, 2, 20), *e = d.pin(2, 2, 60);
  YGPIN *s = make_new_stpin(40, 15, 1);
  SEGMENT *as = make_segment(a, 1, s, 1), *sb = make_segment(s, 1, b, 1);
  make_segment(c, 1, e, 1);
  free_adjacency(s);
  free_adjacency(c);
  pnet(1)->changed = 1;
  reset_adjacency_lists();
  int at_s = 0;
  for (ADJ *x = pgpin(s)->adj; x; x = x->next) at_s += x->seg == as || x->seg == sb;
  EXPECT_EQ(at_s, 2);
  ASSERT_NE(pgpin(a)->adj, nullptr);
  EXPECT_EQ(pgpin(a)->adj->next, nullptr);
  EXPECT_EQ(pgpin(c)->adj, nullptr);
  sb->ports = 0x01;
  const std::string out = ztest::captured([] { remove_overlapped_segments(); });
  EXPECT_NE(out.find("find_net_crossings"), std::string::npos) << out;
  EXPECT_NE(out.find("port is 0\n"), std::string::npos) << out;
}

// The swaps' acceptance: the timing gain decides when it is not zero, else
// the wire gain; a move that changes nothing is accepted.  Weak passes
// allowed by the number of standard cells.
TEST(CellSwap, AcceptanceAndWeakPassAllowance) {
  struct {
    long wire, timing;
    int accepted;
  } moves[] = {{0, 0, 1}, {5, 0, 1}, {-5, 0, 0}, {-50, 3, 1}, {50, -1, 0}};
  for (auto m : moves) EXPECT_EQ(accept_greedy(m.wire, m.timing, 0), m.accepted) << m.wire << " " << m.timing;
  struct {
    int cells, weak;
  } allowances[] = {{1, 3}, {2000, 3}, {2001, 2}, {4000, 2}, {4001, 1}};
  for (auto a : allowances) EXPECT_EQ(weak_pass_allowance(a.cells), a.weak) << a.cells;
}

// Strong passes go on until quick mode's limit: 21 passes at most; weak
// passes end the optimisation when the allowance is used up, and it is
// never given back.
TEST(CellSwap, QuickModeAndWeakPassesEndThePasses) {
  auto passes_until_end = [](int mode, std::vector<double> gains) {
    rmodeG = mode;
    int allowance = 3, passes = 0;
    for (double gain : gains)
      if (swap_passes_end(++passes, gain, -10, &allowance)) break;
    rmodeG = 0;
    return passes;
  };
  EXPECT_EQ(passes_until_end(0x100, std::vector<double>(100, -500)), 21);
  EXPECT_EQ(passes_until_end(0, std::vector<double>(100, -500)), 100);
  EXPECT_EQ(passes_until_end(0, {-500, -3, -500, 0, -500, -10, -500}), 6);
}

// The swaps' wire totals count the segments' horizontal extents only; the
// vertical ones are kept per net.
TEST(CellSwap, WireTotalsCountHorizontalExtentsOnly) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(1);
  YGPIN *a = d.pin(1, 1, 20), *b = d.pin(1, 1, 60), *c = d.pin(1, 3, 60);
  make_segment(a, 1, b, 1);
  make_segment(b, 2, c, 1);
  EXPECT_EQ(total_wire_length(), 40);
  EXPECT_EQ(pnet(1)->hwire, 40);
  EXPECT_EQ(pnet(1)->vwire, 30);
  EXPECT_EQ(pnet(1)->cur_vwire, 30);
}

// Freezing the cells of priority nets takes away their mirror permission
// for the swaps; thawing gives it back to the cells that had it.
TEST(CellSwap, ThawingAFrozenCellGivesBackItsMirrorPermission) {
  DensityFixture d;
  d.make_nets(2);
  netarrayG[1]->name = const_cast<char *>("hot");
  netarrayG[2]->name = const_cast<char *>("cold");
  YINST mirrored{}, plain{}, other{};
  mirrored.valid_orient = 0x40;
  other.valid_orient = 0x40;
  d.pin(1, 1, 20)->inst = &mirrored;
  d.pin(1, 1, 60)->inst = &plain;
  d.pin(2, 2, 60)->inst = &other;
  YHASH *kept = ICnet_priorityG;
  ICnet_priorityG = Yhash_init(4);
  Yhash_insert(ICnet_priorityG, "hot", reinterpret_cast<void *>(2));
  freeze_priority_cells();
  EXPECT_EQ(mirrored.cls, -5);
  EXPECT_EQ(plain.cls, -5);
  EXPECT_EQ(mirrored.valid_orient & 0x40, 0);
  EXPECT_EQ(other.cls, 0);
  thaw_priority_cells();
  EXPECT_EQ(mirrored.cls, 0);
  EXPECT_EQ(mirrored.valid_orient & 0x40, 0x40);
  EXPECT_EQ(plain.valid_orient & 0x40, 0);
  EXPECT_EQ(other.valid_orient & 0x40, 0x40);
  Yhash_free(ICnet_priorityG);
  ICnet_priorityG = kept;
}

// A feed pin at x = 50 whose segments end above at x = 80 and below at
// x = 90 is a detour feed that wants x = 80; between its far ends it is
// none.  Its net's pins that are no feeds span 80..90, so the feed leaves
// their box by 30.
TEST(DetourFeeds, AFeedBesideItsFarEndsWantsTheNearestOfThem) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(1);
  YMPIN feed{};
  feed.type = YPIN_FEED;
  YGPIN *above = d.pin(1, 3, 80), *below = d.pin(1, 1, 90), *f = d.pin(1, 2, 50);
  f->mpin = &feed;
  make_segment(f, 2, above, 1);
  make_segment(f, 1, below, 2);
  double desired = 0;
  EXPECT_TRUE(detour_feed(f, &desired));
  EXPECT_EQ(desired, 80);
  EXPECT_EQ(feed_box_excess(1), 30);
  pgpin(f)->x = 85;
  EXPECT_FALSE(detour_feed(f, &desired));
  EXPECT_EQ(feed_box_excess(1), 0);
}

// A feed at x = 70 between its far ends (90 above, 50 below) is in line,
// but the feed above it (x = 90) is stacked on it and the chain's ends are
// both at x = 50: combing finds the chain wandering out of [50, 50] and
// wants the feed at 50.
TEST(DetourFeeds, AWanderingChainOfStackedFeedsMakesADetourOnlyWhenCombing) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(1);
  YMPIN feed{};
  feed.type = YPIN_FEED;
  YGPIN *f = d.pin(1, 2, 70), *g = d.pin(1, 3, 90), *top = d.pin(1, 3, 50), *bottom = d.pin(1, 1, 50);
  f->mpin = g->mpin = &feed;
  pgpin(top)->y = 80;
  make_segment(f, 2, g, 1);
  make_segment(g, 2, top, 2);
  make_segment(f, 1, bottom, 2);
  double desired = 0;
  EXPECT_EQ(detour_feed(f, &desired, 0), FEED_IN_LINE);
  EXPECT_EQ(detour_feed(f, &desired, 1), FEED_DETOUR);
  EXPECT_EQ(desired, 50);
}

// Cells of the middle row (y 30..40) with one feed pin each, its ports 4
// below and 4 above the row's centre: the "open" cells' ports are on
// layer 2, the "shut" cells' on layer 3, which is reserved, so a feed on a
// shut cell is blocked and must move.  Each blocked feed joins a pin
// above and one below at its own x.
class CombFixture {
 public:
  CombFixture() {
    init_steiner_model();
    techG->index_of_layer = layer_index_ - 1;
    reserved_layer_flagsG.assign(4, 0);
    reserved_layer_flagsG[3] = 1;
    for (Model *m : {&open_, &shut_}) {
      for (int k = 0; k < 2; k++) {
        // Point vectors are 1-based: the port's one point is (0, -4) or (0, 4).
        m->ys[k][1] = k ? 4 : -4;
        m->ports[k].x = m->xs[k], m->ports[k].y = m->ys[k];
        m->ports[k].numpts = 1, m->ports[k].layer = m == &shut_ ? 3 : 2;
      }
      m->ports[0].next = &m->ports[1];
      m->pin.type = YPIN_FEED, m->pin.ports = &m->ports[0];
      m->pin.name = const_cast<char *>("F");
      m->model.pins = &m->pin;
    }
    trees_.assign(numRowsG + 1, nullptr);
    for (int r = 1; r <= numRowsG; r++) trees_[r] = Yrbtree_init(by_x);
    row_treesG = trees_.data();
  }
  ~CombFixture() {
    for (int r = 1; r <= numRowsG; r++) Yrbtree_free(trees_[r], nullptr);
    row_treesG = nullptr;
    reserved_layer_flagsG.clear();
    techG->index_of_layer = nullptr;
  }
  YINST *cell(int x, bool open) {
    cells_.push_back(std::make_unique<YINST>());
    YINST *c = cells_.back().get();
    *c = YINST{};
    c->name = const_cast<char *>(open ? "open" : "shut");
    c->model = open ? &open_.model : &shut_.model;
    c->x = x, c->y = 35, c->row = 2;
    Yrbtree_insert(trees_[2], c);
    return c;
  }
  // A feed of a net on a cell, joined to a pin above and one below.
  YGPIN *feed(int net, YINST *on) {
    YGPIN *f = d.pin(net, 2, static_cast<int>(on->x));
    f->inst = on, f->mpin = on->model->pins;
    Ynetlist_add_to_inst(f);
    make_segment(f, 2, d.pin(net, 3, static_cast<int>(on->x)), 1);
    make_segment(f, 1, d.pin(net, 1, static_cast<int>(on->x)), 2);
    return f;
  }
  // Every cell's pins, by cell.
  std::vector<std::vector<YGPIN *>> pin_lists() const {
    std::vector<std::vector<YGPIN *>> all;
    for (const auto &c : cells_) {
      all.emplace_back();
      for (YGPIN *p = c->pins; p; p = p->next) all.back().push_back(p);
    }
    return all;
  }
  DensityFixture d;

 private:
  struct Model {
    YMODEL model{};
    YMPIN pin{};
    YPORT ports[2]{};
    double xs[2][2]{}, ys[2][2]{};
  };
  static int by_x(const void *a, const void *b) {
    const double xa = static_cast<const YINST *>(a)->x, xb = static_cast<const YINST *>(b)->x;
    return xa < xb ? -1 : xa > xb;
  }
  Model open_, shut_;
  int layer_index_[2] = {1, 2};  // layer id -> routing index
  std::vector<YRBTREE *> trees_;
  std::vector<std::unique_ptr<YINST>> cells_;
};

// Three blocked feeds and two free feed pins: the shortage is reported and
// every pin stays on its cell.  With two more free pins the feeds move to
// the nearest places the assignment finds together (40 -> 30, 60 -> 62,
// 80 -> 100), each segment on the port of its side of the row; a blocked
// feed costs 100 pitches before.
TEST(FeedComb, AShortageKeepsEveryPinAndAFullRowMovesTheBlockedFeeds) {
  CombFixture c;
  c.d.make_nets(3);
  std::vector<YGPIN *> feeds;
  for (int n = 1; n <= 3; n++) feeds.push_back(c.feed(n, c.cell(20 + 20 * n, false)));
  c.cell(30, true), c.cell(62, true);
  const auto before = c.pin_lists();
  std::string out = ztest::captured([] {
    COMBRUN run = comb_run();
    comb_a_row(2, run);
  });
  EXPECT_NE(out.find("Can't reassign feeds in row:2 because of feed shortage (2 vs needed 3).\n"), std::string::npos)
      << out;
  EXPECT_EQ(c.pin_lists(), before);
  EXPECT_EQ(find_used_row_feeds(2).size(), 2u);

  YINST *far = c.cell(100, true);
  c.cell(120, true);
  out = ztest::captured([] {
    COMBRUN run = comb_run();
    comb_a_row(2, run);
  });
  EXPECT_NE(out.find("old cost:1200 new cost:32\n"), std::string::npos) << out;
  const int want[] = {30, 62, 100};
  for (int i = 0; i < 3; i++) {
    YGPIN *f = feeds[i];
    ASSERT_STREQ(f->inst->name, "open");
    EXPECT_EQ(f->inst->x, want[i]);
    EXPECT_EQ(pgpin(f)->x, want[i]);
    EXPECT_EQ(f->inst->pins, f);
    EXPECT_EQ(f->next, nullptr);
    for (ADJ *a = pgpin(f)->adj; a; a = a->next) {
      YGPIN *other = a->seg->node1 == f ? a->seg->node2 : a->seg->node1;
      int p1, p2;
      segment_ports(a->seg, &p1, &p2);
      EXPECT_EQ(a->seg->node1 == f ? p1 : p2, pgpin(other)->row == 3 ? 2 : 1);
    }
  }
  // The shut cells are left without pins; one free place is left over.
  size_t pins = 0;
  for (const auto &list : c.pin_lists()) pins += list.size();
  EXPECT_EQ(pins, 3u);
  const std::vector<FREEFEED> left = find_used_row_feeds(2);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].x, 120);
  EXPECT_NE(far->pins, nullptr);
}

// A freeway by hand: a node of a feed pin and its two ends at x.
FREEWAY freeway(int x, int y1, int y2) {
  static YMPIN feed{};
  feed.type = YPIN_FEED;
  auto *node = YCALLOC(1, PGPIN);
  node->mpin = &feed;
  node->x = x, node->y = (y1 + y2) / 2;
  return {x, y1, x, y2, 1, 1, node, 0};
}

// Groups start at the lowest lower y above the previous group's upper y,
// the shorter freeway on ties, and hold the unused freeways overlapping
// it; more crossings than freeways keep the best ranked in front.
TEST(Freeways, GroupsAndTheRelaxationOfTooManyCrossings) {
  std::vector<FREEWAY> f = {freeway(10, 120, 300), freeway(20, 100, 110), freeway(30, 120, 200),
                            freeway(40, 250, 260)};
  const FREEWAY below = freeway(0, 0, 110);
  FREEWAY previous = below;
  int k = 0;
  ASSERT_EQ(next_freeway_group(f, &k, &previous), 0);
  EXPECT_EQ(f[0].x1, 30);  // 120..200 before 120..300
  EXPECT_EQ(k, 2);         // with 120..300, not 250..260
  f[0].used = f[1].used = 1;
  previous = f[0];
  ASSERT_EQ(next_freeway_group(f, &k, &previous), 0);
  EXPECT_EQ(f[0].x1, 40);
  EXPECT_EQ(k, 1);
  f[0].used = 1;
  previous = f[0];
  EXPECT_EQ(next_freeway_group(f, &k, &previous), -1);

  // Ranks: the distance to the nearest fitting freeway plus its height
  // the crossing leaves uncovered; one that fits none goes last.
  std::vector<FREEWAY> two = {freeway(100, 50, 60), freeway(200, 50, 60)};
  std::vector<FWCROSS> c = {{150, 40, 70, {}}, {190, 55, 70, {}}, {104, 40, 70, {}}, {100, 0, 10, {}}};
  EXPECT_EQ(relax_crosses(two, &c, 2), 2);
  EXPECT_EQ(c[0].x, 104);
  EXPECT_EQ(c[1].x, 190);  // 10 + the 5 of the freeway below 55
  EXPECT_EQ(c[3].x, 100);
  for (FREEWAY &w : f) YFREE(w.node);
  for (FREEWAY &w : two) YFREE(w.node);
  YFREE(below.node);
}

// Three nets from the bottom row to the top one cross the middle row
// (y 30..40), where three freeways stand: each crossing gets the nearest
// one the assignment finds (the slice's costs agree with scipy's), and
// each segment is threaded through its freeway's node, the lower part on
// the freeway's lower end, the upper part on its upper end.
TEST(Freeways, CrossingsAreAssignedAndThreadedThroughTheirFreeways) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(3);
  std::vector<SEGMENT *> segs;
  std::vector<YGPIN *> tops;
  for (int n = 1; n <= 3; n++) {
    YGPIN *low = d.pin(n, 1, 20 + 40 * (n - 1)), *high = d.pin(n, 3, 20 + 40 * (n - 1));
    segs.push_back(make_segment(low, 2, high, 1));
    tops.push_back(high);
  }
  std::vector<FREEWAY> f = {freeway(140, 30, 40), freeway(24, 30, 40), freeway(58, 30, 40)};
  int k = 0;
  ASSERT_EQ(next_freeway_group(f, &k, nullptr), 0);
  ASSERT_EQ(k, 3);
  std::vector<FWCROSS> c = collect_freeway_crosses(f[0]);
  ASSERT_EQ(c.size(), 3u);
  ztest::TempDir dir;
  const std::string dump = dir.file("slices.txt");
  feed_dump_matricesG = 1, feed_dump_fileG = dump.c_str();
  freeways_usedG = 0;
  const std::string out = ztest::captured([&] { assign_freeways(f, c, k, 3); });
  feed_dump_matricesG = 0;
  EXPECT_NE(out.find("Freeway divide and conquer subdivisions:1\n"), std::string::npos) << out;
  EXPECT_EQ(freeways_usedG, 3);
  auto check = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/plarrow/program/assign_check.py", dump});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(ztest::read_file(dump).find("slice 3 3 46\n"), std::string::npos) << ztest::read_file(dump);
  const int want[] = {24, 58, 140};
  for (int n = 1; n <= 3; n++) {
    SEGMENT *s = segs[n - 1];
    YGPIN *node = s->node2;
    ASSERT_TRUE(node->mpin && (node->mpin->type & 0xf) == YPIN_FEED);
    EXPECT_EQ(pgpin(node)->x, want[n - 1]);
    EXPECT_EQ(node->net, n);
    EXPECT_EQ(netarrayG[n]->pins, node);
    int p1, p2;
    segment_ports(s, &p1, &p2);
    EXPECT_EQ(p2, 1);
    EXPECT_NE(s->flags & SEG_SOLID, 0);
    SEGMENT *up = nullptr;
    for (ADJ *a = pgpin(tops[n - 1])->adj; a; a = a->next) up = a->seg;
    ASSERT_NE(up, nullptr);
    EXPECT_NE(up, s);
    segment_ports(up, &p1, &p2);
    EXPECT_EQ(up->node1 == node ? p1 : p2, 2);
    EXPECT_EQ(up->node1 == node ? p2 : p1, 1);
  }
}

// A pin whose second port is not equivalent to its first, with segments
// to two pins below: port 1 is nearer both (10 + 50 against 20 + 60), so
// both segments end there; the check reports the pin before and not after.
TEST(Repairs, AnUnequivalentPinUsesItsPortNearestTheOtherEnds) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(1);
  YPORT ports[2]{};
  ports[0].next = &ports[1];
  ports[1].flags = YPORT_UNEQUIV;
  YMPIN mpin{};
  mpin.name = const_cast<char *>("Z");
  mpin.ports = &ports[0];
  YINST cell{};
  YGPIN *p = d.pin(1, 2, 60), *a = d.pin(1, 1, 60), *b = d.pin(1, 1, 100);
  p->inst = &cell, p->mpin = &mpin;
  SEGMENT *to_a = make_segment(p, 1, a, 2), *to_b = make_segment(p, 2, b, 2);
  EXPECT_EQ(unequiv_pin(p), 1);
  EXPECT_EQ(unequiv_pin(a), 0);
  const int kept = rmodeG;
  rmodeG |= 0x80;
  std::string out = ztest::captured([] { check_unequivs(); });
  EXPECT_NE(out.find("Pin:Z on net:1 has unequiv problem\n"), std::string::npos) << out;
  unequiv_pin_pre_processing();
  for (SEGMENT *s : {to_a, to_b}) {
    int p1, p2;
    segment_ports(s, &p1, &p2);
    EXPECT_EQ(s->node1 == p ? p1 : p2, 1);
    EXPECT_EQ(s->node1 == p ? p2 : p1, 2);
  }
  out = ztest::captured([] { check_unequivs(); });
  EXPECT_EQ(out.find("unequiv problem"), std::string::npos) << out;
  rmodeG = kept;
}

// End-around routes (a complex route on a segment between the bottom and
// the top row, x 10..150) become L segments: the vertical leg goes at the
// end whose line crosses fewer rows; as many at both ends keeps it
// switchable, none at either makes it solid.
TEST(Repairs, AnEndAroundRouteBecomesAnLSegment) {
  struct Case {
    int xa, xb;
    unsigned char bits;
    bool solid;
  };
  for (const Case &c : {Case{20, 100, 0, false}, Case{20, 160, 0, true}, Case{160, 20, ROUTE_FIRST_REGION, true},
                        Case{5, 160, 0, true}}) {
    DensityFixture d;
    init_steiner_model();
    d.make_nets(1);
    SEGMENT *s = make_segment(d.pin(1, 1, c.xa), 2, d.pin(1, 3, c.xb), 1);
    s->flags |= SEG_COMPLEX | SEG_LADDER;
    s->route_bits = 0xff;
    s->cseg = new CSEG{{}, 0};
    area_optimizeG = 1;
    remove_end_arounds();
    area_optimizeG = 0;
    EXPECT_EQ(s->cseg, nullptr);
    EXPECT_EQ(s->flags & (SEG_COMPLEX | SEG_LADDER | SEG_ONE_ROW), 0) << c.xa << " " << c.xb;
    EXPECT_EQ(s->route_bits, c.bits) << c.xa << " " << c.xb;
    EXPECT_EQ((s->flags & SEG_SOLID) != 0, c.solid) << c.xa << " " << c.xb;
  }
}

// A net in two pieces (a-b joined, c alone) and a Steiner point on a piece
// of its own: the reconnection joins c to the nearer piece by one segment
// and leaves the lone Steiner point out.
TEST(Repairs, TheReconnectionJoinsANetsPiecesWithOneSegment) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(1);
  YGPIN *a = d.pin(1, 1, 20), *b = d.pin(1, 1, 60), *c = d.pin(1, 2, 64);
  YGPIN *lone = make_new_stpin(140, 50, 1);
  pgpin(lone)->state = NODE_STEINER_KEPT;
  make_segment(a, 1, b, 1);
  void *where = nullptr;
  EXPECT_EQ(check_net_connectivity(1, &where, 0), 2);
  elim_rebuild(1);
  EXPECT_EQ(check_net_connectivity(1, &where, 0), 0);
  EXPECT_EQ(segment_count(1), 2);
  ASSERT_NE(pgpin(c)->adj, nullptr);
  SEGMENT *joint = pgpin(c)->adj->seg;
  EXPECT_TRUE(joins(joint, b, c));
  EXPECT_EQ(pgpin(lone)->adj, nullptr);
  EXPECT_EQ(pgpin(c)->state, NODE_ALONE);
  EXPECT_EQ(pgpin(a)->state, NODE_JOINED);
}

}  // namespace
