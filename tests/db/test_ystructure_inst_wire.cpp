// Per-net wire widths and spacings, and buffered-net records.
#include <gtest/gtest.h>

#include <string>

#include "rules.h"
#include "structure.h"
#include "testsupport.h"
#include "timing.h"
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;

class WireTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // The rules stay loaded from one test to the next, so the file is read once per process. The
    // flag is set after the assertion, which lets the next test try again if the read failed.
    static bool loaded = false;
    if (loaded) return;
    ztest::TempDir dir;
    std::string path = dir.file("w.lib");
    ztest::write_file(path,
                      "RULES\nLAYER poly 0 0 none BASE\nLAYER metal1 0 0 HORIZONTAL METAL\n"
                      "LAYER metal2 0 0 VERTICAL METAL\nWIDTH metal1 7\nWIDTH metal2 9\n"
                      "SPACING metal1 metal1 5\nENDRULES\nLIBRARY\nMODEL W TYPE STANDARD\nVERSION v\nENDVERSION\n"
                      "ENDMODEL\nENDLIBRARY\n");
    ASSERT_EQ(Zaze_read(path.c_str(), &hooks_), 0) << heard();
    loaded = true;
  }
  // A new net made current in the constraint store.
  static int net(const char *name) {
    // A known name gives back its existing index, so the tests call net() again to look one up.
    // Each call also changes the current net, to which the width and spacing calls apply.
    int index = Ystructure_add_signal(name);
    SAtime_set_netidx(index);
    return index;
  }
};

TEST_F(WireTest, WidthOfOneLayerStartsTheOthersAtTheirDefault) {
  int n = net("wa");
  int poly = Yreadpar_layer2id("poly"), m1 = Yreadpar_layer2id("metal1"), m2 = Yreadpar_layer2id("metal2");
  Ystructure_net_width(3, 4, m2);
  YNETSIZE *size = Ystructure_net_size(n, 0);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->width[m2], 3);
  EXPECT_EQ(size->width2[m2], 4);
  // Layers not named in the call start from the rules: metal1 has a WIDTH line, poly has none and
  // gets 0.
  EXPECT_EQ(size->width[m1], Yreadpar_width("metal1"));
  EXPECT_EQ(size->width[poly], 0);
  EXPECT_TRUE(netarrayG[n]->flags & 0x2);

  int all = net("wb");
  // Layer 0 stands for all layers here, so poly, which started at 0 above, gets 11 as well.
  Ystructure_net_width(11, 12, 0);
  for (int id : {poly, m1, m2}) EXPECT_EQ(Ystructure_net_size(all, 0)->width[id], 11) << id;

  net("wc");
  Ystructure_net_spacing(-1, 0, m1);
  EXPECT_NE(heard().find("Net spacing for net:wc (" + std::to_string(net("wc")) + ") is less than zero."),
            std::string::npos);
  // The refused spacing left no size record behind.
  EXPECT_EQ(Ystructure_net_size(net("wc"), 0), nullptr);
  // Asking with 2 answers null and also drops the record, so the plain lookup that found it
  // earlier now answers null.
  EXPECT_EQ(Ystructure_net_size(n, 2), nullptr);
  EXPECT_EQ(Ystructure_net_size(n, 0), nullptr);
}

TEST_F(WireTest, BufferedNets) {
  int n = net("ba");
  YBUFNET *b = Ystructure_buffered_net_start(n);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->radius, -1.0);
  EXPECT_EQ(b->alg, 2);
  Ystructure_buffered_numlevels(n, 3);
  EXPECT_EQ(Ystructure_buffered_net_start(n), b);
  EXPECT_EQ(b->levels, 3);
  Ystructure_buffered_net_skew(n, 2);
  // The repeater distance shares its field with the skew: 500 overwrites the 2 set just before.
  Ystructure_buffered_net_repeater_dist(n, 500);
  EXPECT_EQ(b->skew, 500);
  EXPECT_EQ(b->alg, 5);
  // Net bb was never started as a buffered net, so both setters report it, the first by index and
  // the second by name.
  Ystructure_buffered_net_slew(net("bb"), 1);
  EXPECT_NE(heard().find("Could not find buffered net:" + std::to_string(net("bb"))), std::string::npos);
  Ystructure_buffered_state(net("bb"), "x");
  EXPECT_NE(heard().find("Could not find buffered net:bb"), std::string::npos);
}

}  // namespace
