// The pin order of a global net: a power, ground or special pin moves to the
// head of the net's pin list, the others keep their order, and a global net
// without such a pin is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pins.h"
#include "testsupport.h"

namespace test_global_net {

namespace {

// Pin types as letters: I input, O output, P power, G ground, S special.
std::string reorder(const std::string &types) {
  static const std::string letters = "..IO.PGS";  // index = pin type code
  std::vector<YMPIN> mpins(types.size());
  std::vector<YGPIN> pins(types.size());
  std::vector<std::string> names(types.size());
  for (size_t i = 0; i < types.size(); i++) {
    names[i] = std::string(1, types[i]) + std::to_string(i);
    mpins[i].name = names[i].data();
    mpins[i].type = static_cast<unsigned short>(letters.find(types[i]));
    pins[i].mpin = &mpins[i];
    pins[i].netnext = i + 1 < types.size() ? &pins[i + 1] : nullptr;
  }
  YNET net{};
  net.name = const_cast<char *>("vdd");
  net.pins = types.empty() ? nullptr : pins.data();
  YNET *nets[2] = {nullptr, &net};
  YNET **saved = netarrayG;
  netarrayG = nets;
  std::string out = ztest::captured([] { preprocess_global_net(1); });
  netarrayG = saved;
  std::string order;
  for (YGPIN *p = net.pins; p; p = p->netnext) order += (order.empty() ? "" : " ") + std::string(p->mpin->name);
  return order + (out.find("Global net: vdd has no global type pins") != std::string::npos ? " !" : "");
}

TEST(GlobalNet, SupplyPinLeadsTheList) {
  struct Case {
    const char *types, *order;
  } cases[] = {
      {"IIP", "P2 I0 I1"},     // the supply pin moves to the head
      {"IGOP", "G1 I0 O2 P3"}, // only the first one moves
      {"PIS", "P0 I1 S2"},     // already at the head: left alone
      {"IO", "I0 O1 !"},       // none: reported, order kept
      {"", ""},                // no pins: nothing to do
  };
  for (const Case &c : cases) EXPECT_EQ(reorder(c.types), c.order) << c.types;
}

}  // namespace

}  // namespace test_global_net
