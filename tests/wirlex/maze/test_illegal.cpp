// The areas a net keeps out of on its next try, on the router program's
// fixture design: what a found route adds (the whole path late in the
// tries, else the parts of its crossings), the routed net's pins kept
// reachable, the contours given back when a record is freed; and the sets
// of nets a reroute may not rip up, as the search reads them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "../output/program_fixture.h"
#include "maze.h"
#include "pins.h"

namespace test_illegal {

namespace {

using program_fixture::U;

YRECT window() { return {U(100), U(100), U(150), U(150)}; }

class Illegal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { program_fixture::load(); }
  void TearDown() override { routing_netG = 0, illegalG = nullptr; }
};

// A straight wire piece on metal1 from (x1, y1) to (x2, y2) microns.
ClSegment *wire(double x1, double y1, double x2, double y2, ClSegment *before = nullptr) {
  ClSegment *s = clseg_new();
  s->layer = 1;
  s->x1 = U(x1), s->y1 = U(y1), s->x2 = U(x2), s->y2 = U(y2);
  s->area = {std::min(s->x1, s->x2), std::min(s->y1, s->y2), std::max(s->x1, s->x2), std::max(s->y1, s->y2)};
  if (before) before->next = s, s->prev = before;
  return s;
}

bool kept_out(const ILLEGAL *record, int layer, double x, double y) {
  if (!record->planes || !record->planes[layer]) return false;
  return Ytile_find(record->planes[layer], U(x), U(y))->data != nullptr;
}

// Every contour tile of the window on every routing layer, as text.
std::string contours() {
  std::string out;
  YRECT area = window();
  for (int l = 1; l <= router_tech()->nrouting; l++)
    for (YTILE *t = Ytile_enumerate(ctilesG[l], &area, nullptr); t; t = Ytile_enumerate(ctilesG[l], &area, t)) {
      YRECT r;
      Ytile_rect(t, &r);
      auto *d = static_cast<TILEDATA *>(t->data);
      out += std::to_string(l) + " " + std::to_string(r.x1) + " " + std::to_string(r.y1) + " " +
             std::to_string(r.x2) + " " + std::to_string(r.y2) + " " + (d ? std::to_string(d->net) + "/" +
             std::to_string(d->flags) : std::string("-")) + "\n";
    }
  return out;
}

// Late tries enter their whole path: past max(2, (int)(0.45 tries)).
TEST_F(Illegal, TheWholePathIsEnteredOncePastTheTryThreshold) {
  const std::vector<std::tuple<int, int, bool>> cases = {
      {0, 2, false}, {0, 3, true}, {5, 2, false}, {5, 3, true}, {10, 4, false}, {10, 5, true}, {20, 9, false},
      {20, 10, true}};
  for (auto [tries, attempt, whole] : cases)
    EXPECT_EQ(illegal_whole_path(attempt, tries), whole) << tries << " " << attempt;
}

// Whole path: every piece, crossing or not.  Crossings only: nothing for a
// path that crosses nothing (not even a vector), and for a crossing piece
// only its own box widened, not its neighbours beyond it.
TEST_F(Illegal, AnUpdateEntersTheWholePathOrOnlyTheCrossingsParts) {
  ClSegment *first = wire(110, 120, 120, 120);
  ClSegment *second = wire(120, 120, 130, 120, first);
  for (int whole : {1, 0}) {
    ILLEGAL *record = illegal_init();
    illegal_update(first, nullptr, record, whole);
    EXPECT_EQ(record->planes != nullptr, whole == 1);
    EXPECT_EQ(kept_out(record, 1, 115, 120), whole == 1);
    EXPECT_EQ(kept_out(record, 1, 125, 120), whole == 1);
    illegal_free(record);
  }
  second->state = CL_OVER_NET;
  second->area = {U(124), U(120), U(126), U(120)};  // the part in the crossed tile
  ILLEGAL *record = illegal_init();
  illegal_update(first, nullptr, record, 0);
  EXPECT_TRUE(kept_out(record, 1, 125, 120));
  EXPECT_FALSE(kept_out(record, 1, 115, 120));
  EXPECT_FALSE(kept_out(record, 1, 128, 120));
  illegal_free(record);
  free_path(first);
}

// The routed net's own pins stay reachable: the areas around them are
// cleared from the record.
TEST_F(Illegal, TheAreasAroundTheRoutedNetsPinsAreCleared) {
  const int net = program_fixture::net_named("a");
  ASSERT_GT(net, 0);
  RouterGpin *g = rpin(netarrayG[net]->pins);
  ASSERT_TRUE(g && g->ntiles2 >= 1);
  const PinTile &pt = g->tiles[1];
  const int layer = pt.data->layer;
  ASSERT_LE(layer, router_tech()->nrouting);
  const double x = (pt.rect.x1 + pt.rect.x2) / 2, y = (pt.rect.y1 + pt.rect.y2) / 2;
  for (int routing : {0, net}) {
    ClSegment *s = clseg_new();
    s->layer = layer;
    s->x1 = x - U(2), s->x2 = x + U(2), s->y1 = s->y2 = y;
    ILLEGAL *record = illegal_init();
    routing_netG = routing;
    illegal_update(s, nullptr, record, 1);
    EXPECT_EQ(Ytile_find(record->planes[layer], x, y)->data != nullptr, routing == 0) << routing;
    routing_netG = 0;
    illegal_free(record);
    free_path(s);
  }
}

// Painted as obstacles and freed, a record leaves the contours as they
// were; freeing the record in force clears illegalG, another does not.
TEST_F(Illegal, FreeingARecordGivesTheContoursBack) {
  const std::string before = contours();
  ILLEGAL *record = illegal_init();
  ClSegment *s = wire(110, 120, 140, 120);
  illegal_update(s, nullptr, record, 1);
  free_path(s);
  illegal_paint_obstacles(record);
  ASSERT_NE(contours(), before);
  ILLEGAL *other = illegal_copy(record);
  ASSERT_TRUE(other->planes && other->planes[1]);
  EXPECT_TRUE(kept_out(other, 1, 125, 120));
  illegalG = record;
  illegal_free(other);
  EXPECT_EQ(illegalG, record);
  illegal_free(record);
  EXPECT_EQ(illegalG, nullptr);
  EXPECT_EQ(contours(), before);
}

// A union makes every layer's plane in the target and adds the source's areas.
TEST_F(Illegal, AUnionHoldsTheSourcesAreasOnEveryLayer) {
  ILLEGAL *source = illegal_init(), *target = illegal_init();
  ClSegment *s = wire(110, 120, 140, 120);
  illegal_update(s, nullptr, source, 1);
  free_path(s);
  illegal_union(target, source);
  for (int l = 1; l <= router_tech()->nrouting; l++) EXPECT_NE(target->planes[l], nullptr) << l;
  EXPECT_TRUE(kept_out(target, 1, 125, 120));
  EXPECT_FALSE(kept_out(target, 1, 125, 130));
  illegal_free(source);
  illegal_free(target);
}

// Net n is bit n % 32 of word n / 32, up to the last net; a copy holds the
// same bits; the search refuses exactly the banned nets.
TEST_F(Illegal, BannedNetsAreBitsTheSearchRefuses) {
  unsigned *set = alloc_banned_nets(nullptr);
  const int words = numnetsG / 32 + 1;
  for (int w = 0; w < words; w++) EXPECT_EQ(set[w], 0u);
  ASSERT_GE(numnetsG, 3);
  // The two highest nets with pins to connect (a net without is fixed
  // routing, never crossed).
  int last = numnetsG;
  while (last > 2 && (net_fixed(last) || net_fixed(last - 1))) last--;
  ban_net(set, last);
  EXPECT_EQ(set[last / 32], 1u << (last % 32));
  unsigned *copy = alloc_banned_nets(set);
  for (int w = 0; w < words; w++) EXPECT_EQ(copy[w], set[w]) << w;
  MAZECTX ctx{};
  ctx.banned = copy;
  ctx.route_flags = ROUTE_CROSSINGS;
  ctx.net = 1;
  EXPECT_EQ(tile_crossing_class(&ctx, tiledata(TD_METAL, 1, last)), CROSS_BANNED);
  EXPECT_EQ(tile_crossing_class(&ctx, tiledata(TD_METAL, 1, last - 1)), EXP_CLASS_RIPUP);
  free_banned_nets(set);
  free_banned_nets(copy);
  free_banned_nets(nullptr);
}

// With errors allowed a level-0 route reports no crossings; at level 1 it
// does; a path crossing nothing reports none.
TEST_F(Illegal, CrossingsAreReportedByLevelAndErrorMode) {
  ClSegment *s = wire(110, 120, 140, 120);
  EXPECT_EQ(used_illegal_contours(s, 1, 0, 1), nullptr);
  EXPECT_EQ(check_illegal_size(s), 0);
  s->state = CL_OVER_NET;
  EXPECT_EQ(check_illegal_size(s), 1);
  const int saved = vmodeG;
  vmodeG |= VMODE_ALLOW_ERRORS;
  EXPECT_EQ(used_illegal_contours(s, 1, 0, 0), nullptr);
  EXPECT_EQ(used_illegal_contours(s, 1, 0, 1), s);
  vmodeG = saved;
  free_path(s);
}

}  // namespace

}  // namespace test_illegal
