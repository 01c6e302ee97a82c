// Nets of the placed and routed gcd design (Nangate 45 nm) ripped up and
// routed again by net_route through the real cells' pins and obstructions
// and the other nets' wires.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../route/restore_peers.h"
#include "maze.h"
#include "route.h"

YINST *ICrow_find_instance(const char *text, int) { return Ystructure_inst_find(text); }
const char *ICcolors_background(const char *) { return "white"; }
int ICcolors_reverse(int) { return 0; }

namespace {

// The tiles of other nets closer to the net's wires and vias than the
// layer's spacing, and the obstructions the wires overlap, as text.
std::vector<std::string> too_close(int net) {
  std::vector<std::string> out;
  RouterTech *t = router_tech();
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int l = 1; l <= t->nrouting; l++) {
    YTILEPLANE *p = rtilesG[l];
    std::vector<YRECT> wires;
    for (YTILE *a = Ytile_enumerate(p, &all, nullptr); a; a = Ytile_enumerate(p, &all, a))
      if (auto *d = static_cast<TILEDATA *>(a->data); d && d->net == net && (d->flags & TD_ROUTING) && !(d->flags & TD_PIN)) {
        YRECT r;
        Ytile_rect_orient(p, a, &r);
        wires.push_back(r);
      }
    const double s = t->spacing[l];
    for (const YRECT &w : wires) {
      YRECT near = {w.x1 - s, w.y1 - s, w.x2 + s, w.y2 + s};
      for (YTILE *b = Ytile_enumerate(p, &near, nullptr); b; b = Ytile_enumerate(p, &near, b)) {
        auto *d = static_cast<TILEDATA *>(b->data);
        if (!d || d->net == net) continue;
        YRECT o;
        Ytile_rect_orient(p, b, &o);
        double dx = std::max({0.0, o.x1 - w.x2, w.x1 - o.x2}), dy = std::max({0.0, o.y1 - w.y2, w.y1 - o.y2});
        bool overlap = o.x1 < w.x2 - t->eps && o.x2 > w.x1 + t->eps && o.y1 < w.y2 - t->eps && o.y2 > w.y1 + t->eps;
        if ((d->net && std::hypot(dx, dy) < s - t->eps) || (!d->net && overlap))
          out.push_back(std::string(router_layer_name(l)) + " net " + std::to_string(d->net) + " flags " +
                        std::to_string(d->flags) + " at " + std::to_string(std::hypot(dx, dy)));
      }
    }
  }
  return out;
}

// Thirty two-pin nets, each ripped up and routed again in turn by the
// program's default mode (the route of the net being routed in its own
// planes): each is connected again, keeps the spacing to the other nets'
// metal and stays off the cells' obstructions.
TEST(GcdNetRouting, RippedUpTwoPinNetsAreRoutedAgainClearOfTheOthers) {
  peers::load_gcd();
  // The search settings as the router program starts.
  flood_max_backtrackG = 1000000;
  flood_auto_startG = 20000;
  flood_thresholdG = -1.0;
  flood_toleranceG = 15.0 * router_tech()->pitch[1];
  expansion_limitG = -1;
  ASSERT_FALSE(umodeG & UMODE_FULL_REPAINT);
  ztest::captured([] { restore_routing((peers::kData + "gcd_nangate45.def").c_str(), 0); });
  int tried = 0;
  for (int net = 1; net <= numnetsG && tried < 30; net++) {
    if (rnet(net)->npins != 2 || net_unconnected_pins(net, 0) != 0) continue;
    tried++;
    ripup_net(net, net, 0, 0, 0x18, nullptr);
    ASSERT_EQ(net_unconnected_pins(net, 0), 1) << netarrayG[net]->name;
    repaint_net(net, 0x19, nullptr);
    int result = 0;
    ILLEGAL illegal{};  // no areas to keep out of yet
    std::string said = ztest::captured(
        [&] { result = net_route(net, 0, nullptr, nullptr, &illegal, 0, 0, nullptr, nullptr); });
    EXPECT_EQ(result, 1) << netarrayG[net]->name << said;
    EXPECT_EQ(net_unconnected_pins(net, 0), 0) << netarrayG[net]->name;
    EXPECT_EQ(too_close(net), std::vector<std::string>{}) << netarrayG[net]->name;
  }
  EXPECT_EQ(tried, 30);
}

}  // namespace
