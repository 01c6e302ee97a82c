// gcd's routing restored into the planes, saved as a snapshot, ripped up net
// by net and put back: the real planes come back tile for tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "restore_peers.h"
#include "route_seams.h"

namespace test_snapshot_gcd {

namespace {

// Every non-space tile of the real planes, one sorted line each.
std::string real_planes() {
  std::vector<std::string> lines;
  RouterTech *t = router_tech();
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int layer = 1; layer <= t->nlayers; layer++)
    for (YTILE *tile = Ytile_enumerate(rtilesG[layer], &all, nullptr); tile; tile = Ytile_enumerate(rtilesG[layer], &all, tile))
      if (auto *d = static_cast<TILEDATA *>(tile->data)) {
        YRECT r;
        Ytile_rect_orient(rtilesG[layer], tile, &r);
        std::ostringstream s;
        s << layer << ' ' << r.x1 << ' ' << r.y1 << ' ' << r.x2 << ' ' << r.y2 << ' ' << d->net << ' ' << d->flags;
        lines.push_back(s.str());
      }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string &l : lines) out += l + "\n";
  return out;
}

long routed_tiles() {
  long n = 0;
  std::istringstream in(real_planes());
  for (std::string line; std::getline(in, line);) {
    int flags = std::stoi(line.substr(line.rfind(' ') + 1));
    if ((flags & TD_ROUTING) && !(flags & TD_PIN)) n++;
  }
  return n;
}

TEST(SnapshotGcd, RipupThenRestoreOfASnapshotGivesBackThePlanes) {
  peers::load_gcd();
  route_neighbours_default();
  ztest::captured([] { restore_routing((peers::kData + "gcd_nangate45.def").c_str(), 0); });
  std::string before = real_planes();
  long routed = routed_tiles();
  ASSERT_GT(routed, 5000);
  YTILEPLANE **snapshot = routing_save();
  int ripped = 0;
  for (int net = 1; net <= numnetsG; net++)
    if (rnet(net)->npins > 1 && ripup_net(net, net, 0, 0, 0x18, nullptr) == 0) ripped++;
  EXPECT_GT(ripped, 400);
  // What stays is routing that reaches no pin of its net (the power stripes).
  EXPECT_LT(routed_tiles(), routed / 10);
  routing_restore(snapshot);
  EXPECT_EQ(real_planes(), before);
}

}  // namespace

}  // namespace test_snapshot_gcd
