// The maze search's tests of neighbour tiles on one layer: crossing
// classes, the kinds and modes that refuse a tile, the no-jog corridors,
// the hop over rip-up strips, the clearance split and the entry boxes.
#include <string>

#include "maze_nodes.h"
#include "ydeck.h"

namespace test_candidates {

namespace {

using maze_test::Fixture;

// Builds small hand-painted neighbourhoods for net 1 and asks the search's candidate functions
// whether a node may step onto a neighbour tile. Each test starts from the strict modes, empty
// real-route planes and a fresh deck, and a case turns on just the modes it needs. A whole tile
// comes back as the returned node, while the pieces of a split tile and the tiles beyond a hopped
// strip arrive in the deck. Planes, nets, modes and the target table are shared between the cases
// of a test, so each loop undoes its changes before the next case.
class Candidates : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    // The case loops clear these bits after use instead of restoring an earlier value, so the
    // baseline must have them off.
    rmodeG &= ~(RMODE_RELAXED_SEARCH | RMODE_DIRECT_CONTOURS);
    vmodeG &= ~VMODE_CROSS_OBSTACLES;
    // Pruning by the net's box stays out of the way at -1; the one test about it sets 0 and then
    // puts -1 back.
    bbox_pruneG = -1;
    // Shapes left on another layer could split a tile through a clearance rule, so each of these
    // planes starts empty.
    for (int l = 1; l <= router_tech()->nlayers; l++) Ytile_empty(tile_plane(PLANE_REALROUTE, l));
    deck = Ydeck_init();
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT can leave nodes in the deck; they are handed to the
    // test's keeping before the deck is freed.
    for (EXPAND *n; (n = static_cast<EXPAND *>(Ydeck_pop(deck)));) own(n);
    Ydeck_free(deck);
    // ClearanceSplit hangs rules from its own stack here. They are gone once its body returns,
    // also when an ASSERT ends it early, so the pointer is cleared before the base class tears
    // down.
    router_tech()->clearances[1] = nullptr;
    Fixture::TearDown();
  }
  // The nodes the deck holds in their order, kept by the test.
  std::vector<EXPAND *> dealt() {
    // Popping empties the deck, so each call gives just the nodes dealt since the last one, and a
    // second call without new work gives none.
    std::vector<EXPAND *> out;
    for (EXPAND *n; (n = static_cast<EXPAND *>(Ydeck_pop(deck)));) out.push_back(own(n));
    return out;
  }
  YDECK *deck;
};

TEST_F(Candidates, CrossingClassOfAnotherNetsTile) {
  // Nets 1 to 3 are used by number below: 1 is the net being routed, 2 a foreign net and 3 the
  // banned one.
  ASSERT_GE(numnetsG, 3);
  // One bit per net number: 1u << 3 bans net 3 alone, so net 2 under the same set still gets the
  // rip-up code 8.
  unsigned banned[1] = {1u << 3};
  // Flags of -1 stand for a tile without data. Code 0 means no crossing is charged; the others
  // tell a net with rip-up off (3), crossings not allowed (9), a banned net (13) and a crossing
  // that can be ripped up (8). The rip-up-off and banned rows allow crossings, so their codes
  // cannot come from a missing ROUTE_CROSSINGS.
  struct Case {
    const char *what;
    int flags, net;
    unsigned route_flags;
    bool relaxed, ripup_off;
    int code;
  } cases[] = {
      {"space", -1, 0, 0, false, false, 0},
      {"below metal", 0x1, 2, 0, false, false, 0},
      {"own", TD_METAL, 1, 0, false, false, 0},
      {"relaxed, crossing obstacles", TD_METAL, 2, 0, true, false, 0},
      {"ripup off", TD_METAL, 2, ROUTE_CROSSINGS, false, true, 3},
      {"crossings not allowed", TD_METAL, 2, 0, false, false, 9},
      {"banned", TD_METAL, 3, ROUTE_CROSSINGS, false, false, 13},
      {"rip up", TD_METAL, 2, ROUTE_CROSSINGS, false, false, 8},
      {"no net", TD_METAL, 0, ROUTE_CROSSINGS, false, false, 8},
  };
  ctx.banned = banned;
  for (const Case &c : cases) {
    ctx.route_flags = c.route_flags;
    // Both bits are set together, as relaxed crossing of obstacles takes the two of them;
    // InLayerRefusals has a row where one mode bit is missing and the tile is refused.
    if (c.relaxed) rmodeG |= RMODE_RELAXED_SEARCH, vmodeG |= VMODE_CROSS_OBSTACLES;
    // The mark sits on the shared net record, and later rows use net 2 again, so it is taken off
    // after the check.
    if (c.ripup_off) rnet(c.net)->norip = 1;
    TILEDATA *data = c.flags < 0 ? nullptr : tiledata(c.flags, 1, c.net);
    EXPECT_EQ(tile_crossing_class(&ctx, data), c.code) << c.what;
    rmodeG &= ~RMODE_RELAXED_SEARCH, vmodeG &= ~VMODE_CROSS_OBSTACLES;
    if (c.ripup_off) rnet(c.net)->norip = 0;
  }
  // The array is local to this test, so the context must not keep pointing at it.
  ctx.banned = nullptr;
}

// Neighbour T east of P, of each kind, under each mode.
TEST_F(Candidates, InLayerRefusals) {
  ASSERT_GE(numnetsG, 3);
  unsigned banned[1] = {1u << 2};
  // Here `code` is compared only when a node is made; in the refused rows its 0 has no meaning.
  // The relaxed row for another net expects class 0, where the same tile under ROUTE_CROSSINGS
  // gives 8.
  struct Case {
    const char *what;
    int flags, net;
    unsigned route_flags;
    int rmode, vmode;
    bool ban, ripup_off, target, pins_only_layer;
    bool made;
    int code;
  } cases[] = {
      {"space", 0, 0, 0, 0, 0, false, false, false, false, true, 0},
      {"own metal", TD_METAL, 1, 0, 0, 0, false, false, false, false, true, 0},
      {"fat wire", TD_FAT_WIRE | TD_METAL, 1, 0, 0, 0, false, false, false, false, false, 0},
      {"fat wire relaxed", TD_FAT_WIRE | TD_METAL, 1, 0, RMODE_RELAXED_SEARCH, 0x3, false, false, false, false, false,
       0},
      {"obstacle", TD_OBS, 0, 0, 0, 0, false, false, false, false, false, 0},
      {"obstacle relaxed", TD_OBS, 0, 0, RMODE_RELAXED_SEARCH, 0x3, false, false, false, false, true, 0},
      {"obstacle, one mode bit", TD_OBS, 0, 0, RMODE_RELAXED_SEARCH, 0x1, false, false, false, false, false, 0},
      {"obstacle, not relaxed", TD_OBS, 0, 0, 0, 0x3, false, false, false, false, false, 0},
      {"keepin", TD_KEEPIN, 0, 0, 0, 0, false, false, false, false, false, 0},
      {"keepin relaxed", TD_KEEPIN, 0, 0, RMODE_RELAXED_SEARCH, 0x3, false, false, false, false, true, 0},
      {"ripup", TD_RIPUP, 0, 0, 0, 0, false, false, false, false, false, 0},
      {"ripup relaxed", TD_RIPUP, 0, 0, RMODE_RELAXED_SEARCH, 0x3, false, false, false, false, true, 0},
      {"other net", TD_METAL, 2, 0, 0, 0, false, false, false, false, false, 0},
      {"other net, crossings", TD_METAL, 2, ROUTE_CROSSINGS, 0, 0, false, false, false, false, true, 8},
      {"other net, banned", TD_METAL, 2, ROUTE_CROSSINGS, 0, 0, true, false, false, false, false, 0},
      {"other net, ripup off", TD_METAL, 2, ROUTE_CROSSINGS, 0, 0, false, true, false, false, false, 0},
      {"other net, relaxed", TD_METAL, 2, 0, RMODE_RELAXED_SEARCH, 0x3, false, false, false, false, true, 0},
      {"own pin, not a target", TD_PIN | TD_METAL, 1, 0, 0, 0, false, false, false, false, false, 0},
      {"own pin, a target", TD_PIN | TD_METAL, 1, 0, 0, 0, false, false, true, false, true, 0},
      {"other pin, a target", TD_PIN | TD_METAL, 2, 0, 0, 0, false, false, true, false, false, 0},
      {"space, pins-only layer", 0, 0, 0, 0, 0, false, false, false, true, false, 0},
      {"pin, pins-only layer", TD_PIN | TD_METAL, 1, 0, 0, 0, false, false, true, true, true, 0},
      {"space, corridor search", 0, 0, 0, RMODE_DIRECT_CONTOURS, 0, false, false, false, false, false, 0},
      {"metal, corridor search", TD_METAL, 1, 0, RMODE_DIRECT_CONTOURS, 0, false, false, false, false, true, 0},
  };
  RouterTech *t = router_tech();
  // P's tile shares the edge x = 100 with the tile T that each case repaints, so T is a direct
  // neighbour to the east.
  paint(1, {0, 0, 100, 100}, 0x1, 0);
  for (const Case &c : cases) {
    YTILE *tile = paint(1, {100, 0, 200, 100}, c.flags, c.net);
    ctx.route_flags = c.route_flags;
    ctx.banned = c.ban ? banned : nullptr;
    rmodeG |= c.rmode, vmodeG |= c.vmode;
    if (c.ripup_off) rnet(c.net)->norip = 1;
    // The table is keyed by the tile itself. A pin is entered only when its tile is listed and
    // belongs to the routed net: net 2's pin is refused although it is listed.
    if (c.target) Yhash_insert(mz_searchG.targets, tile, tile);
    if (c.pins_only_layer) t->direction[1] |= YDIR_PINS_ONLY;
    EXPAND *p = on_tile(1, DIR_EAST, 50, 50);
    // No clearance rule is set on layer 1 here, so nothing may be split; the deck is passed to
    // show that it stays empty.
    EXPAND *n = own(expand_candidate(&ctx, p, tile, 1, DIR_EAST, deck));
    EXPECT_EQ(n != nullptr, c.made) << c.what;
    if (n) {
      EXPECT_EQ(n->flags & EXP_CLASS, c.code) << c.what;
      EXPECT_EQ((n->flags & EXP_PIN) != 0, (c.flags & TD_PIN) != 0) << c.what;
      EXPECT_EQ(n->tile, tile);
      EXPECT_EQ(n->parent, p);
    }
    EXPECT_EQ(deck->size, 0) << c.what;
    rmodeG &= ~c.rmode, vmodeG &= ~c.vmode;
    if (c.ripup_off) rnet(c.net)->norip = 0;
    // Done for each case, listed or not: a later case's tile at the same address would otherwise
    // count as a target.
    Yhash_delete(mz_searchG.targets, tile);
    t->direction[1] &= ~YDIR_PINS_ONLY;
  }
}

TEST_F(Candidates, ParentsTileBoxPruningAndThePlanesFrameAreRefused) {
  YTILE *back = paint(1, {0, 0, 100, 100}, 0x1, 0);
  YTILE *next = paint(1, {100, 0, 200, 100}, TD_METAL, 1);
  EXPAND *a = on_tile(1, DIR_START, 150, 50);
  // P was reached from a node on `next`, so stepping east would go straight back onto its parent's
  // tile.
  EXPAND *p = on_tile(1, DIR_WEST, 50, 50, a);
  EXPECT_EQ(expand_candidate(&ctx, p, next, 1, DIR_EAST, nullptr), nullptr);
  // The same step from the same place but without a parent is accepted, which shows that the
  // parent caused the refusal above.
  EXPAND *q = on_tile(1, DIR_START, 50, 50);
  EXPECT_NE(own(expand_candidate(&ctx, q, next, 1, DIR_EAST, nullptr)), nullptr);
  // Outside the net's box, touching included.
  bbox_pruneG = 0;
  RouterNet *net = rnet(1);
  double box[4] = {net->xmin, net->xmax, net->ymin, net->ymax};
  // T starts at x = 100, so a box ending at 100 only touches it and the step is refused; with 101
  // they overlap by one unit and the node is made.
  net->xmin = -50, net->xmax = 100, net->ymin = -50, net->ymax = 150;
  EXPECT_EQ(expand_candidate(&ctx, q, next, 1, DIR_EAST, nullptr), nullptr);
  net->xmax = 101;
  EXPECT_NE(own(expand_candidate(&ctx, q, next, 1, DIR_EAST, nullptr)), nullptr);
  // The box belongs to the net's shared record, not to this test, so its four sides go back before
  // anything else uses them.
  net->xmin = box[0], net->xmax = box[1], net->ymin = box[2], net->ymax = box[3];
  bbox_pruneG = -1;
  // Outside the routing boundary of a maze pass, touching included.
  const YRECT unbounded = maze_boundaryG;
  maze_boundaryG = {-50, -50, 100, 150};
  EXPECT_EQ(expand_candidate(&ctx, q, next, 1, DIR_EAST, nullptr), nullptr);
  // The same one-unit step as with the net's box: 100 touches T and refuses it, 101 overlaps and
  // lets it in.
  maze_boundaryG.x2 = 101;
  EXPECT_NE(own(expand_candidate(&ctx, q, next, 1, DIR_EAST, nullptr)), nullptr);
  maze_boundaryG = unbounded;
  // The frame around the plane is never a candidate (its data is no tile
  // data): from the one tile of an empty plane every neighbour is frame.
  Ytile_empty(tile_plane(PLANE_CONTOUR, 1));
  EXPAND *all = on_tile(1, DIR_START, 0, 0);
  // Confirms that the node lies on the single tile spanning the emptied plane; only then do its
  // four links all lead to the frame.
  ASSERT_EQ(all->rect.x1, -MAZE_INF);
  for (YTILE *frame : {all->tile->bl, all->tile->tr, all->tile->lb, all->tile->rt})
    EXPECT_EQ(expand_candidate(&ctx, all, frame, 1, DIR_EAST, deck), nullptr);
  (void)back;
}

TEST_F(Candidates, NoJogCorridors) {
  // H is a corridor running east-west; the extra 0x4 bit makes V the north-south kind.
  constexpr int H = TD_NO_JOG, V = TD_NO_JOG | 0x4;
  // T is always 0..100 in both axes. For a move east the y ranges decide whether corridors line
  // up: a parent of 50..150 overlaps T, 100..150 touches and still passes, 120..150 misses. The
  // grandparent narrows this further: 120..200 with 50..150 leaves 120..150, which misses T, while
  // 60..200 leaves 60..150, which meets T in 60..100.
  struct Case {
    const char *what;
    int target_flags;  // T's kind, east of P (0..100 x 0..100)
    bool target;       // T in the target table
    int parent_kind, parent_direction;
    YRECT parent_rect;
    int grand_kind;  // the kind of P's parent, -1 none
    YRECT grand_rect;
    int direction;
    bool made;
  } cases[] = {
      {"off a corridor, turning", 0, false, H, DIR_EAST, {-100, 0, 0, 100}, -1, {}, DIR_NORTH, false},
      {"off a corridor, straight", 0, false, H, DIR_EAST, {-100, 0, 0, 100}, -1, {}, DIR_EAST, true},
      {"from a start on a corridor, along", 0, false, H, DIR_START, {-100, 0, 0, 100}, -1, {}, DIR_WEST, true},
      {"from a start on a corridor, across", 0, false, H, DIR_START, {-100, 0, 0, 100}, -1, {}, DIR_SOUTH, false},
      {"from a start on a vertical corridor", 0, false, V, DIR_START, {-100, 0, 0, 100}, -1, {}, DIR_SOUTH, true},
      {"corridor pin across", H | TD_PIN, false, 0, DIR_EAST, {-100, 0, 0, 100}, -1, {}, DIR_NORTH, false},
      {"corridor pin along", H | TD_PIN, false, 0, DIR_EAST, {-100, 0, 0, 100}, -1, {}, DIR_EAST, true},
      {"vertical corridor pin along", V | TD_PIN, false, 0, DIR_NORTH, {0, -100, 100, 0}, -1, {}, DIR_NORTH, true},
      {"corridor to corridor pin", H | TD_PIN, false, H, DIR_EAST, {-100, 50, 0, 150}, -1, {}, DIR_EAST, true},
      {"corridor touching", H | TD_PIN, false, H, DIR_EAST, {-100, 100, 0, 150}, -1, {}, DIR_EAST, true},
      {"corridor beside", H | TD_PIN, false, H, DIR_EAST, {-100, 120, 0, 150}, -1, {}, DIR_EAST, false},
      {"corridor entered the other way", H | TD_PIN, false, H, DIR_WEST, {-100, 0, 0, 100}, -1, {}, DIR_EAST, false},
      {"corridor pin from a start on a corridor", H | TD_PIN, false, H, DIR_START, {-100, 0, 0, 100}, -1, {},
       DIR_EAST, true},
      {"corridor of the other orientation", H | TD_PIN, false, V, DIR_EAST, {-100, 0, 0, 100}, -1, {}, DIR_EAST,
       false},
      {"corridors narrowing to nothing", H | TD_PIN, false, H, DIR_EAST, {-100, 50, 0, 150}, H, {-200, 120, -100, 200},
       DIR_EAST, false},
      {"corridors overlapping", H | TD_PIN, false, H, DIR_EAST, {-100, 50, 0, 150}, H, {-200, 60, -100, 200},
       DIR_EAST, true},
      {"corridor from a pin beside", H | TD_PIN, false, TD_PIN, DIR_EAST, {-100, 120, 0, 150}, -1, {}, DIR_EAST, false},
      {"corridor from a pin in line", H | TD_PIN, false, TD_PIN, DIR_EAST, {-100, 50, 0, 150}, -1, {}, DIR_EAST, true},
      {"target pin off a corridor", TD_PIN | TD_METAL, true, H, DIR_EAST, {-100, 50, 0, 150}, -1, {}, DIR_EAST, true},
      {"target pin, turning off it", TD_PIN | TD_METAL, true, H, DIR_EAST, {-100, 50, 0, 150}, -1, {}, DIR_NORTH,
       false},
      {"target pin beside the corridor", TD_PIN | TD_METAL, true, H, DIR_EAST, {-100, 120, 0, 150}, -1, {}, DIR_EAST,
       false},
      {"pin off a corridor, not a target", TD_PIN | TD_METAL, false, H, DIR_EAST, {-100, 50, 0, 150}, -1, {},
       DIR_EAST, false},
  };
  for (const Case &c : cases) {
    YTILE *tile = paint(1, {0, 0, 100, 100}, c.target_flags, 1);
    if (c.target) Yhash_insert(mz_searchG.targets, tile, tile);
    // The grandparent shares the parent's direction, so the chain is one straight run and the
    // refusal can come only from the narrowed range.
    EXPAND *g = c.grand_kind < 0 ? nullptr : node(1, c.parent_direction, c.grand_rect);
    if (g) g->type = c.grand_kind;
    EXPAND *p = node(1, c.parent_direction, c.parent_rect, g);
    // The kind is set on the node by hand, so the tiles behind P and its parent need not be
    // painted.
    p->type = c.parent_kind;
    EXPAND *n = own(expand_candidate(&ctx, p, tile, 1, c.direction, nullptr));
    EXPECT_EQ(n != nullptr, c.made) << c.what;
    Yhash_delete(mz_searchG.targets, tile);
  }
}

TEST_F(Candidates, CommonEdgeRepairs) {
  // `box` is the expected edge after repair. Apart: T begins at 15 and the parent ends at 10, so
  // the inverted range 15..10 comes back ordered as 10..15. A via whose entry 20..30 misses the
  // tile 0..10 falls back on the parent's tile 5..30, giving 5..10. When that misses too, the gap
  // is returned in order and a message is expected.
  struct Case {
    const char *what;
    YRECT rect, parent_rect, parent_entry;
    bool via;
    YRECT box;
    const char *message;
  } cases[] = {
      {"touching", {10, 0, 20, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}, false, {10, 0, 10, 10}, ""},
      {"apart", {15, 0, 20, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}, false, {10, 0, 15, 10}, ""},
      {"via within the entry", {0, 0, 10, 10}, {0, 0, 30, 10}, {4, 2, 6, 8}, true, {4, 2, 6, 8}, ""},
      {"via off the entry, on the tiles", {0, 0, 10, 10}, {5, 0, 30, 10}, {20, 0, 30, 10}, true, {5, 0, 10, 10}, ""},
      {"via off both in x", {0, 0, 10, 10}, {20, 0, 30, 10}, {20, 0, 30, 10}, true, {10, 0, 20, 10},
       "Vias x coordinates are unexpected."},
      {"via off both in y", {0, 0, 10, 10}, {0, 20, 10, 30}, {0, 20, 10, 30}, true, {0, 10, 10, 20},
       "Vias y coordinates are unexpected."},
  };
  for (const Case &c : cases) {
    EXPAND *p = node(1, DIR_START, c.parent_rect, nullptr, c.parent_entry);
    // A via case puts the node on layer 2 above its parent; the others stay on layer 1 and move
    // east.
    EXPAND *n = node(c.via ? 2 : 1, c.via ? DIR_VIA_UP : DIR_EAST, c.rect, p);
    YRECT box;
    std::string said = ztest::captured([&] { find_common_edge(n, &box); });
    EXPECT_EQ(box.x1, c.box.x1) << c.what;
    EXPECT_EQ(box.y1, c.box.y1) << c.what;
    EXPECT_EQ(box.x2, c.box.x2) << c.what;
    EXPECT_EQ(box.y2, c.box.y2) << c.what;
    // An empty message means that the repair must be silent, so any output fails the case.
    if (*c.message) {
      EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ": " << said;
      EXPECT_NE(said.find("find_common_edge"), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "") << c.what;
    }
  }
  // A start node's box is its tile.
  EXPAND *s = node(1, DIR_START, {1, 2, 3, 4});
  YRECT box;
  find_common_edge(s, &box);
  EXPECT_EQ(box.x1, 1);
  EXPECT_EQ(box.y2, 4);
}

TEST_F(Candidates, MoveDifferenceCodes) {
  struct Case {
    double x1, y1, x2, y2;
    int code;
  } cases[] = {{1, 2, 1, 2, 0}, {1, 2, 1.000001, 2.000001, 0}, {1, 2, 3, 2, 1}, {1, 2, 1, 3, 2}, {1, 2, 3, 4, 3}};
  for (const Case &c : cases) EXPECT_EQ(expand_mcr(c.x1, c.y1, c.x2, c.y2), c.code);
}

// Up from P over a rip-up strip: the tiles beyond it within P's x range
// are tested as neighbours and enter at the strip's far edge.
TEST_F(Candidates, HopOverARipupStrip) {
  paint(1, {0, 0, 100, 100}, 0x1, 0);
  paint(1, {0, 100, 100, 101}, TD_RIPUP, 0);
  paint(1, {0, 101, 50, 200}, TD_METAL, 1);
  paint(1, {50, 101, 80, 200}, TD_METAL, 2);  // another net's: refused
  // The tiles are looked up after all the painting, since painting beside a tile can change how
  // the plane is divided. Beyond the strip lie own metal at x 0..50, net 2 at 50..80 and space at
  // 80..100.
  YTILE *strip = at(1, 50, 100.5), *own_metal = at(1, 25, 150), *space = at(1, 90, 150);
  EXPAND *p = on_tile(1, DIR_NORTH, 50, 50);
  // The entry spans x 20..60, narrower than P's tile, so the checks below can tell narrowing to
  // the entry from narrowing to the tile.
  p->entry = {20, 0, 60, 0};
  std::string said = ztest::captured([&] { process_ripup_tile(&ctx, p, strip, DIR_NORTH, deck); });
  EXPECT_EQ(said, "");
  std::vector<EXPAND *> made = dealt();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->tile, own_metal);
  EXPECT_EQ(made[1]->tile, space);
  for (EXPAND *n : made) {
    EXPECT_TRUE(n->flags & EXP_HOP);
    EXPECT_EQ(n->direction, DIR_NORTH);
    EXPECT_EQ(n->entry.y1, 101);
    EXPECT_EQ(n->entry.y2, 101);
  }
  // Own metal 0..50 cut by the entry 20..60 leaves 20..50. The space tile starts at 80, past the
  // entry's end, so its box shrinks to the single point 80.
  EXPECT_EQ(made[0]->entry.x1, 20);  // narrowed to P's entry
  EXPECT_EQ(made[0]->entry.x2, 50);
  EXPECT_EQ(made[1]->entry.x1, 80);  // its end nearer P's entry
  EXPECT_EQ(made[1]->entry.x2, 80);
  // An inverted entry box of P leaves an inverted box, which is reported
  // and put in order.
  p->entry = {40, 0, 30, 0};
  said = ztest::captured([&] { process_ripup_tile(&ctx, p, strip, DIR_NORTH, deck); });
  EXPECT_NE(said.find("Error in MCR calculation."), std::string::npos) << said;
  EXPECT_NE(said.find("process_ripup_tile"), std::string::npos) << said;
  made = dealt();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->entry.x1, 30);
  EXPECT_EQ(made[0]->entry.x2, 40);
  // Down from above the strip: the tile below it, within the parent's range.
  EXPAND *q = on_tile(1, DIR_SOUTH, 25, 150);
  process_ripup_tile(&ctx, q, strip, DIR_SOUTH, deck);
  made = dealt();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->tile, at(1, 50, 50));
  // Going down, the far edge of the strip is its lower side, y = 100, where going up it was 101.
  EXPECT_EQ(made[0]->entry.y1, 100);
}

// Neighbour T (1000..2000 x 0..1000) east of P, beside shapes of layer 2
// that layer 1 keeps a clearance from.
TEST_F(Candidates, ClearanceSplit) {
  RouterTech *t = router_tech();
  double hx, hy;
  net_half_widths(1, 1, &hx, &hy);
  // Clearances less the half widths: a shape is grown by 10 and 20 less the
  // shrink margin.
  RouterTech::Clearance rule = {2, 10 - hx, 20 - hy, nullptr};
  double gy = 20 - t->eps;
  paint(1, {0, 0, 1000, 1000}, 0x1, 0);
  YTILE *tile = paint(1, {1000, 0, 2000, 1000}, TD_METAL, 1);
  // `plain` means that T comes back whole as the returned node; otherwise nothing is returned and
  // `pieces` lists the y ranges dealt. A shape at 400..600 blocks about 380..620, leaving 0..380
  // and 620..1000. A parent reaching only to y = 300 meets just the lower one, and a shape taller
  // than T leaves neither. Without a deck there is nowhere to put pieces, so T is returned
  // unsplit.
  struct Case {
    const char *what;
    YRECT shape;  // on layer 2, or empty
    YRECT parent;
    bool use_deck;
    bool plain;
    std::vector<std::pair<double, double>> pieces;  // y ranges
  } cases[] = {
      {"nothing near", {0, 0, 0, 0}, {0, 0, 1000, 1000}, true, true, {}},
      {"far off", {5000, 400, 5100, 600}, {0, 0, 1000, 1000}, true, true, {}},
      {"in the middle", {1400, 400, 1600, 600}, {0, 0, 1000, 1000}, true, false, {{0, 400 - gy}, {600 + gy, 1000}}},
      {"the parent meets the lower piece only", {1400, 400, 1600, 600}, {0, 0, 1000, 300}, true, false,
       {{0, 400 - gy}}},
      {"across the whole height", {1400, -500, 1600, 1500}, {0, 0, 1000, 1000}, true, false, {}},
      {"without a deck", {1400, 400, 1600, 600}, {0, 0, 1000, 1000}, false, true, {}},
  };
  YTILEPLANE *other = tile_plane(PLANE_REALROUTE, 2);
  for (const Case &c : cases) {
    Ytile_empty(other);
    // The all-zero rectangle of the first case means no shape, so the plane stays empty.
    if (c.shape.x2 > c.shape.x1) {
      YRECT s = c.shape;
      Ytile_add(other, &s, tiledata(TD_METAL, 2, 2));
    }
    t->clearances[1] = &rule;
    EXPAND *p = node(1, DIR_EAST, c.parent);
    EXPAND *n = own(expand_candidate(&ctx, p, tile, 1, DIR_EAST, c.use_deck ? deck : nullptr));
    EXPECT_EQ(n != nullptr, c.plain) << c.what;
    if (n) {
      EXPECT_EQ(n->rect.y2, 1000) << c.what;
      EXPECT_FALSE(n->flags & EXP_SPLIT);
    }
    std::vector<EXPAND *> made = dealt();
    ASSERT_EQ(made.size(), c.pieces.size()) << c.what;
    for (size_t i = 0; i < made.size(); i++) {
      EXPAND *m = made[i];
      EXPECT_TRUE(m->flags & EXP_SPLIT);
      EXPECT_EQ(m->tile, tile);
      EXPECT_EQ(m->rect.x1, 1000) << c.what;  // across T along the move
      EXPECT_EQ(m->rect.x2, 2000) << c.what;
      EXPECT_DOUBLE_EQ(m->rect.y1, c.pieces[i].first) << c.what;
      EXPECT_DOUBLE_EQ(m->rect.y2, c.pieces[i].second) << c.what;
      EXPECT_EQ(m->via_box.y2, m->rect.y2);
      EXPECT_EQ(m->entry.x1, 1000);  // where it meets P
      EXPECT_EQ(m->entry.x2, 1000);
      // The entry is the stretch shared with P: with a parent ending at 300 the lower piece
      // reaches about 380, but its entry stops at 300.
      EXPECT_DOUBLE_EQ(m->entry.y2, std::min(m->rect.y2, c.parent.y2));
    }
  }
  // Moving up into T the pieces are columns that span T's height.
  Ytile_empty(other);
  YRECT s = {1400, 400, 1600, 600};
  Ytile_add(other, &s, tiledata(TD_METAL, 2, 2));
  // P lies below T and they share the edge y = 0, so the split now runs along x with the x
  // clearance: the columns end near 1390 and start again near 1610.
  EXPAND *from_below = node(1, DIR_NORTH, {1000, -1000, 2000, 0});
  EXPECT_EQ(expand_candidate(&ctx, from_below, tile, 1, DIR_NORTH, deck), nullptr);
  std::vector<EXPAND *> columns = dealt();
  ASSERT_EQ(columns.size(), 2u);
  double gx = 10 - t->eps;
  EXPECT_DOUBLE_EQ(columns[0]->rect.x2, 1400 - gx);
  EXPECT_DOUBLE_EQ(columns[1]->rect.x1, 1600 + gx);
  for (EXPAND *m : columns) {
    EXPECT_EQ(m->rect.y1, 0);
    EXPECT_EQ(m->rect.y2, 1000);
    EXPECT_EQ(m->entry.y1, 0);
    EXPECT_EQ(m->entry.y2, 0);
  }
  // A via of the path on the rule's cut blocks its cut grown by the clearance.
  Ytile_empty(other);
  RouterVia via{};
  via.cut = 4;
  via.cut_rect = {-5, -5, 5, 5};
  // The rule names the via's cut, 4, in place of a layer, so the path's own via does the blocking
  // and the emptied layer 2 plays no part.
  RouterTech::Clearance cut_rule = {4, 10 - hx, 20 - hy, nullptr};
  t->clearances[1] = &cut_rule;
  EXPAND *below = node(2, DIR_START, {0, 0, 1000, 1000});
  EXPAND *p = node(1, DIR_VIA_DOWN, {0, 0, 1000, 1000}, below);
  p->via = &via;
  // The via may sit anywhere in this box, so its cut of 5 each way sweeps y 490..510. Grown by the
  // clearance that blocks about 470..530, leaving T's pieces below and above.
  p->via_box = {1495, 495, 1505, 505};
  EXPECT_EQ(expand_candidate(&ctx, p, tile, 1, DIR_EAST, deck), nullptr);
  std::vector<EXPAND *> made = dealt();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_DOUBLE_EQ(made[0]->rect.y2, 490 - gy);
  EXPECT_DOUBLE_EQ(made[1]->rect.y1, 510 + gy);
}

}  // namespace

}  // namespace test_candidates
