// Every net of the routed gcd design (Nangate 45 nm) ripped up and routed
// again in turn: what each earlier reroute leaves in the planes must not
// make a later net's route seem connected when it is not.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../route/restore_peers.h"
#include "maze.h"
#include "route.h"

YINST *ICrow_find_instance(const char *text, int) { return Ystructure_inst_find(text); }
const char *ICcolors_background(const char *) { return "white"; }
int ICcolors_reverse(int) { return 0; }

namespace {

void set_up() {
  peers::load_gcd();
  flood_max_backtrackG = 1000000;
  flood_auto_startG = 20000;
  flood_thresholdG = -1.0;
  flood_toleranceG = 15.0 * router_tech()->pitch[1];
  expansion_limitG = -1;
  ztest::captured([] { restore_routing((peers::kData + "gcd_nangate45.def").c_str(), 0); });
}

// Rips the net up and routes it again; the result and the pins left apart.
std::pair<int, int> reroute(int net) {
  ripup_net(net, net, 0, 0, 0x18, nullptr);
  repaint_net(net, 0x19, nullptr);
  int result = 0;
  ILLEGAL illegal{};
  ztest::captured([&] { result = net_route(net, 0, nullptr, nullptr, &illegal, 0, 0, nullptr, nullptr); });
  return {result, net_unconnected_pins(net, 0)};
}

// The nets whose reroutes in this order once left _135_ cut by other pins.
constexpr const char *kInTurn[] = {"_047_", "_133_", "_135_"};

int net_named(const char *name) {
  for (int k = 1; k <= numnetsG; k++)
    if (std::string(netarrayG[k]->name) == name) return k;
  return 0;
}

// After _047_ and _133_ are routed again, _135_'s new wire runs on metal1
// through other nets' pins, which cut it: that is a failure, not a success.
TEST(GcdNetRoutingAll, ARouteCutByOtherPinsIsAFailure) {
  set_up();
  for (const char *name : kInTurn) {
    const int net = net_named(name);
    ASSERT_NE(net, 0) << name;
    auto [result, open] = reroute(net);
    EXPECT_EQ(result == 1, open == 0) << name << " result " << result << " open " << open;
  }
}

// _135_'s way ends in a stack of two vias after a run of via records on
// metal3: the stack's second via is placed by the run before the stack, not
// by the path's first piece far away, and the net routes connected.
TEST(GcdNetRoutingAll, AViaStackAfterViaRecordsStaysOnItsRun) {
  set_up();
  for (const char *name : kInTurn) {
    const int net = net_named(name);
    ASSERT_NE(net, 0) << name;
    auto [result, open] = reroute(net);
    EXPECT_EQ(result, 1) << name;
    EXPECT_EQ(open, 0) << name;
  }
}

// net_route says a net is connected only when its pins are one group.
TEST(GcdNetRoutingAll, EveryNetRoutedAgainInTurnIsConnectedWhenSaidSo) {
  set_up();
  int tried = 0, routed = 0;
  std::string false_successes;
  for (int net = 1; net <= numnetsG; net++) {
    if (rnet(net)->npins < 2 || net_unconnected_pins(net, 0) != 0) continue;
    tried++;
    auto [result, open] = reroute(net);
    if (result == 1) routed++;
    if (result == 1 && open != 0)
      false_successes += std::string(netarrayG[net]->name) + " (" + std::to_string(rnet(net)->npins) + " pins) ";
  }
  EXPECT_EQ(false_successes, "");
  EXPECT_GT(tried, 100);
  RecordProperty("routed", routed);
  std::printf("tried %d routed %d\n", tried, routed);
}

}  // namespace
