// The channel graph prerouter in the router program: icgraph_route builds
// the constraint graph of a two-row channel, assigns its layers with
// doglegs and reports it; the channel probe then checks the graph it left
// (weights against a fresh computation, snapshots, doglegs).  Each case
// runs a fresh process on the program fixture's three-metal rules (M1 and
// M3 horizontal, M2 vertical), rows T and B of one model whose pins A to D
// are M2 bars at x 2, 6, 10, 14.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "../pins/two_row_channel.h"
#include "generated_design.h"
#include "testsupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string kGraphTech = ztest::read_file(std::string(TEST_DATA_DIR) + "/wirlex/program/chip.par");
const std::string kGraphProbes = "load " CHANNEL_PROBE " Channelprobe\n";
const std::string kGraphRoute = "puts \"code <[catch {icgraph_route -top pin -bottom pin -nomaze}]>\"\n";

// Two crossing pairs (a, b and c, d): each pair's vertical constraints form
// a cycle that only a dogleg breaks.
const char *const kGraphCycles =
    "CIRCUIT d\n"
    "INSTANCE T ROW ( a A ) ( b B ) ( c C ) ( d D )\n"
    "INSTANCE B ROW ( b A ) ( a B ) ( d C ) ( c D )\n"
    "ENDCIRCUIT\n";
// A chain: c above b above a, no cycle.
const char *const kGraphChain =
    "CIRCUIT d\n"
    "INSTANCE T ROW ( a A ) ( b B ) ( c C ) ( x D )\n"
    "INSTANCE B ROW ( y A ) ( a B ) ( b C ) ( c D )\n"
    "ENDCIRCUIT\n";

class ChannelGraphProgram : public GeneratedDesignProgram {
 protected:
  ChannelGraphProgram() { probes = kGraphProbes; }
  void design(const std::string &lib, const std::string &ckt, const std::string &pl1, const std::string &tech = kGraphTech) {
    ztest::write_file(dir.file("d.lib"), lib);
    ztest::write_file(dir.file("d.ckt"), ckt);
    ztest::write_file(dir.file("d.pl1"), pl1);
    ztest::write_file(dir.file("d.par"), tech + "ULMA*region_type : virtual_channel\n");
  }
  // A number after `key ` in the text.
  static double figure(const std::string &text, const std::string &key) {
    size_t at = text.find(key + " ");
    return at == std::string::npos ? -1 : std::stod(text.substr(at + key.size() + 1));
  }
};

TEST_F(ChannelGraphProgram, TheFirstPartOfThePipelineReportsTheGraphAndItsHeight) {
  for (const char *ckt : {kGraphChain, kGraphCycles}) {
    SCOPED_TRACE(ckt);
    design(two_row_channel::kLib, ckt, two_row_channel::kPl1);
    std::string said = script(kGraphRoute + "puts \"summary <[probe_channel summary]>\"\n");
    EXPECT_THAT(said, HasSubstr("[assign_jogs]:jogs:0  perfect jogs:0  candidate horizontal jogs:0  horizontal jogs:0\n"));
    EXPECT_THAT(said, HasSubstr("[layer_assignment_report]:Horizontal layer M1 has a maximum density of "));
    EXPECT_THAT(said, HasSubstr("Horizontal layer M3 has a maximum density of "));
    EXPECT_THAT(said, HasSubstr("VCG ancestor   height is "));
    EXPECT_THAT(said, HasSubstr("VCG descendent height is "));
    // The routing stage after the graph is not there yet: the command says so.
    EXPECT_THAT(said, HasSubstr("ERROR[icgraph_route]:The channel graph to routing stage is not available in this version.\n"));
    EXPECT_THAT(said, HasSubstr("code <1>"));
    EXPECT_THAT(said, Not(HasSubstr("Fail to assign")));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(said, m, std::regex("summary <([^>]*)>"))) << said;
    std::string s = m[1];
    double height = figure(s, "height");
    EXPECT_GE(height, figure(s, "maxd")) << s;
    EXPECT_GE(height, figure(s, "rows") + figure(s, "sep")) << s;
    EXPECT_EQ(figure(s, "assigned"), figure(s, "subnets")) << s;
    std::smatch v;
    ASSERT_TRUE(std::regex_search(said, v, std::regex("VCG ancestor   height is ([0-9]+)\n")));
    EXPECT_NEAR(std::stod(v[1]), height, 0.5);  // printed to whole units
  }
}

TEST_F(ChannelGraphProgram, CyclesOfTheVerticalConstraintsAreBrokenByDoglegs) {
  design(two_row_channel::kLib, kGraphCycles, two_row_channel::kPl1);
  std::string said = script(kGraphRoute + "puts \"summary <[probe_channel summary]>\"\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(said, m, std::regex("summary <([^>]*)>"))) << said;
  std::string s = m[1];
  // Four nets of one subnet each; each cycle took a dogleg and no node
  // was left in a cycle or to the maze router by it.
  EXPECT_GE(figure(s, "doglegs"), 2) << s;
  EXPECT_EQ(figure(s, "subnets"), 4 + figure(s, "doglegs")) << s;
  EXPECT_EQ(figure(s, "cyclic"), 0) << s;
  EXPECT_THAT(said, Not(HasSubstr("causes a cycle in VCG")));
}

TEST_F(ChannelGraphProgram, TheGraphKeepsItsInvariants) {
  for (const char *ckt : {kGraphChain, kGraphCycles}) {
    SCOPED_TRACE(ckt);
    design(two_row_channel::kLib, ckt, two_row_channel::kPl1);
    std::string said = script(kGraphRoute +
                    "puts \"weights <[probe_channel weights]>\"\n"
                    "puts \"revcg <[probe_channel revcg]>\"\n"
                    "puts \"snapshot <[probe_channel snapshot]>\"\n"
                    "puts \"dogleg <[probe_channel dogleg]>\"\n"
                    "puts \"again <[probe_channel snapshot]>\"\n");
    // The committed weights are those of a fresh computation, also after
    // every subnet's constraints went in again with the incremental update.
    EXPECT_THAT(said, HasSubstr("weights <0>"));
    EXPECT_THAT(said, HasSubstr("revcg <0>"));
    // A dogleg taken after a snapshot is gone after its restore; one added
    // and deleted leaves the subnets, their pins and the nets' lists.
    EXPECT_THAT(said, HasSubstr("snapshot <split changed same>"));
    EXPECT_THAT(said, HasSubstr("dogleg <same>"));
    EXPECT_THAT(said, HasSubstr("again <split changed same>"));
  }
}

TEST_F(ChannelGraphProgram, TwoRunsSayTheSame) {
  design(two_row_channel::kLib, kGraphCycles, two_row_channel::kPl1);
  std::string first = script(kGraphRoute + "puts [probe_channel summary]\n");
  std::string second = script(kGraphRoute + "puts [probe_channel summary]\n");
  // All but the resources line, which times the run.
  std::regex resources("Resources:[^\n]*\n");
  EXPECT_EQ(std::regex_replace(first, resources, ""), std::regex_replace(second, resources, ""));
}

TEST_F(ChannelGraphProgram, BadInputIsRefusedWithAClearMessage) {
  // No vertical layer: the prerouter is switched off.
  std::string flat = std::regex_replace(kGraphTech, std::regex("LAYER M2 0 0 VERTICAL"), "LAYER M2 0 0 HORIZONTAL");
  design(two_row_channel::kLib, kGraphChain, two_row_channel::kPl1, flat);
  std::string said = script(kGraphRoute + "puts \"prerouter <[probe_channel prerouter]>\"\n");
  EXPECT_THAT(said, HasSubstr("ERROR[cgraph_init]:Need at least one vertical layer defined in order to use graph "
                              "prerouter.\n"));
  EXPECT_THAT(said, HasSubstr("ERROR[graph_prerouter]:Prerouting failure.\n"));
  EXPECT_THAT(said, HasSubstr("code <1>\nprerouter <0>"));
  // A second run in one process is refused; the graph stands.
  design(two_row_channel::kLib, kGraphChain, two_row_channel::kPl1);
  said = script(kGraphRoute + kGraphRoute + "puts \"summary <[probe_channel summary]>\"\n");
  EXPECT_THAT(said, HasSubstr("ERROR[graph_prerouter]:The channel graph is built once per run and already stands; "
                              "icgraph_route is refused.\n"));
  EXPECT_THAT(said, HasSubstr("summary <height "));
}

TEST_F(ChannelGraphProgram, ASubnetNoLayerTripleFitsIsLeftToTheMazeRouter) {
  design(two_row_channel::kLib, kGraphChain, two_row_channel::kPl1);
  std::string said = script(kGraphRoute + "puts \"fail <[probe_channel failone]>\"\n");
  EXPECT_THAT(said, HasSubstr("ERROR[assign_to_best_part]:Fail to assign subnet:1 of net:"));
  EXPECT_TRUE(std::regex_search(said, std::regex("fail <maze 1 assigned ([0-9]+)/\\1>"))) << said;
}

TEST_F(ChannelGraphProgram, OversizeViaWarningsStopAfterThirty) {
  // Forty nets whose pins stand 0.42 apart on each row, too close for
  // their vias but wider than a wire and its spacing: every neighbour pair
  // of a row is warned about, until the thirtieth warning silences them.
  std::string lib = "LIBRARY\nMODEL ROW TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (40 4) (40 0)\n";
  std::string top = "INSTANCE T ROW", bottom = "INSTANCE B ROW";
  for (int k = 1; k <= 40; k++) {
    char pin[160];
    double x = 1 + 0.42 * k;
    snprintf(pin, sizeof pin, "PIN P%d I\n  PORT P%d RECT (%.2f 1.9) (%.2f 2.1) LAYER M2\n", k, k, x - 0.1, x + 0.1);
    lib += pin;
    top += " ( n" + std::to_string(k) + " P" + std::to_string(k) + " )";
    bottom += " ( n" + std::to_string(k) + " P" + std::to_string(41 - k) + " )";
  }
  lib += "ENDVERSION\nENDMODEL\nENDLIBRARY\n";
  design(lib, "CIRCUIT d\n" + top + "\n" + bottom + "\nENDCIRCUIT\n", "T 0 10 40 14 0 1\nB 30 0 70 4 0 0\n");
  std::string said = script(kGraphRoute);
  auto count = [&](const std::string &what) {
    int n = 0;
    for (size_t at = said.find(what); at != std::string::npos; at = said.find(what, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(count("WARNING[is_vc]:Oversize via congestion problem between pins:\n  pin:"), 29) << said.substr(0, 4000);
  EXPECT_EQ(count("WARNING[is_vc]:Too many vc warnings.  Now silent\n"), 1);
  EXPECT_EQ(count("Intrinsic design rule problem"), 0);
}

}  // namespace
