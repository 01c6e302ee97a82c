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
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../../pictrel/xvfb.h"
#include "../maze/klayout_checks.h"
#include "../maze/magic_checks.h"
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

// The fixture's model with its cells kept off M1 and M3: by plain keepouts,
// which metal may touch, or by wire keepouts, which keep their spacing as
// a LEF obstruction does.
std::string kept_off_lib(const std::string &kind = "KEEPOUT") {
  const std::string lib = two_row_channel::kLib, boundary = "BOUNDARY (0 0) (0 4) (20 4) (20 0)\n";
  return std::string(lib).insert(lib.find(boundary) + boundary.size(),
                                 kind + " LAYER M1 RECT (0 0) (20 4)\n" + kind + " LAYER M3 RECT (0 0) (20 4)\n");
}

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

TEST_F(ChannelGraphProgram, ThePipelineReportsTheGraphAndItsHeight) {
  for (const char *ckt : {kGraphChain, kGraphCycles}) {
    SCOPED_TRACE(ckt);
    design(two_row_channel::kLib, ckt, two_row_channel::kPl1);
    std::string said = script(kGraphRoute + "puts \"summary <[probe_channel summary]>\"\n");
    EXPECT_THAT(said, HasSubstr("[assign_jogs]:jogs:0  perfect jogs:0  candidate horizontal jogs:0  horizontal jogs:0\n"));
    EXPECT_THAT(said, HasSubstr("[layer_assignment_report]:Horizontal layer M1 has a maximum density of "));
    EXPECT_THAT(said, HasSubstr("Horizontal layer M3 has a maximum density of "));
    EXPECT_THAT(said, HasSubstr("VCG ancestor   height is "));
    EXPECT_THAT(said, HasSubstr("VCG descendent height is "));
    EXPECT_THAT(said, HasSubstr("pausing for user inspection\n"));
    EXPECT_THAT(said, HasSubstr("code <0>"));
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
    EXPECT_GE(height + 100, std::stod(v[1]));  // before the minimisation; the height is rounded to the scale since
    // Orienting the horizontal constraints can only add to the height.
    std::smatch i, o;
    ASSERT_TRUE(std::regex_search(said, i, std::regex("Initial Channel height:([-0-9.]+)\n"))) << said;
    ASSERT_TRUE(std::regex_search(said, o, std::regex("\nOptimized channel height:([-0-9.]+)\n\n"))) << said;
    EXPECT_GE(std::stod(o[1]) + 1e-9, std::stod(i[1]));
  }
}

// Reserved layers are the ones the layer assignment may use.  None
// reserved, every layer serves and the four trunks fit on M1 (routing
// layer 1); with M1 and M2 reserved they stay there, with M2 and M3 they
// go on M3 (3).  The layer word alone takes a reservation back.
TEST_F(ChannelGraphProgram, ReservedLayersAreTheOnesTheTrunksTake) {
  struct Case {
    const char *reserve, *trunks;
  };
  const Case kCases[] = {
      {"", "1"},
      {"icreserve_layer M1 on\nicreserve_layer m2 ON\n", "1"},
      {"icreserve_layer 3 on\nicreserve_layer m3 on\n", "3"},
      {"icreserve_layer m1 on\nicreserve_layer m2 on\nicreserve_layer m3 on\nicreserve_layer m1\n", "3"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.reserve);
    design(two_row_channel::kLib, kGraphCycles, two_row_channel::kPl1);
    std::string said = script(c.reserve + kGraphRoute + "puts \"trunks <[probe_channel trunks]>\"\n");
    EXPECT_THAT(said, HasSubstr(std::string("trunks <") + c.trunks + ">"));
    EXPECT_THAT(said, HasSubstr("code <0>"));
    EXPECT_THAT(said, Not(HasSubstr("is not assigned")));
  }
}

// One run: the channel routed to its least height, verified, then
// compacted track by track; the routing stays clean throughout.
TEST_F(ChannelGraphProgram, TheChannelIsRoutedToItsLeastHeightThenCompacted) {
  // Rows kept 3 apart: the graph routes over the cells, and compaction
  // then takes the empty band out of the channel.
  design(two_row_channel::kLib, kGraphChain, two_row_channel::kPl1, kGraphTech + "*row_separation : 3\n");
  std::string said = script(
      "puts \"code <[catch {icgraph_route -top center -bottom center -nomaze}]>\"\n"
      "puts \"routing <[probe_channel routing]>\"\nputs \"verify <[icverify]>\"\n"
      "puts \"gap <[probe_channel rowgap]>\"\n"
      "puts \"compact <[iccompact_channel]>\"\nputs \"after <[icverify]>\"\nputs \"gap2 <[probe_channel rowgap]>\"\n");
  for (const char *line : {"\n\nInitial number of nodes to process:", "\nInitial Number of edges to process:",
                           "\nInitial Channel height:", "\nFinal channel height:", "\nOptimized channel height:11",
                           "\nShifting top boundary of core from :1400000 to 1100000\n", "pausing for user inspection\n",
                           "code <0>", "verify <No design rule violations were detected.>", "gap <3>",
                           "The density of channel      :", "The initial number of tracks:",
                           "ripup and reroute track:1\n", "Rerouting nets in track:1 at level:0\n",
                           "[compact_channel]:tracks reduced to:", "compact <1>",
                           "after <No design rule violations were detected.>", "gap2 <0>"})
    EXPECT_THAT(said, HasSubstr(line));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(said, m, std::regex("routing <metal ([0-9]+) via ([0-9]+)>"))) << said;
  EXPECT_GE(std::stoi(m[1]), 6) << "trunks and verticals";
  EXPECT_GE(std::stoi(m[2]), 6) << "vias where trunks meet pins";
  EXPECT_THAT(said, Not(HasSubstr("We have created an DRC error")));
  EXPECT_THAT(said, Not(HasSubstr("Slack < 0")));
}

#ifdef CONVOX
// The model of the two-row fixture as LEF, over the LEF of the fixture's
// rules (tests/data/wirlex/tech3.lef), for the outside judges.
const char *const kRowLef =
    "VERSION 5.7 ;\nBUSBITCHARS \"[]\" ;\nDIVIDERCHAR \"/\" ;\n"
    "MACRO ROW\n  CLASS CORE ;\n  ORIGIN 0 0 ;\n  SIZE 20 BY 4 ;\n"
    "  PIN A\n    DIRECTION INPUT ;\n    PORT\n      LAYER M2 ;\n        RECT 2 1 2.2 3 ;\n    END\n  END A\n"
    "  PIN B\n    DIRECTION INPUT ;\n    PORT\n      LAYER M2 ;\n        RECT 6 1 6.2 3 ;\n    END\n  END B\n"
    "  PIN C\n    DIRECTION INPUT ;\n    PORT\n      LAYER M2 ;\n        RECT 10 1 10.2 3 ;\n    END\n  END C\n"
    "  PIN D\n    DIRECTION INPUT ;\n    PORT\n      LAYER M2 ;\n        RECT 14 1 14.2 3 ;\n    END\n  END D\n"
    "END ROW\nEND LIBRARY\n";

// KLayout's picture of the channel (the rows' first extent, 10 pixels a
// micron) shows every trunk of M1 and M3 and every vertical of M2 that the
// router's routing file holds, painted at its middle, and nothing right of
// the last pin.
void picture_shows_the_routing(const std::string &lefs, const std::string &def) {
  const std::string dir = def.substr(0, def.rfind('/'));
  std::map<std::string, ztest::Screenshot> image;
  for (const auto &[layer, number] : {std::pair{"M1", "1/0"}, std::pair{"M2", "3/0"}, std::pair{"M3", "5/0"}}) {
    const std::string png = dir + "/" + layer + ".png", ppm = dir + "/" + layer + ".ppm";
    ztest::RunResult r = ztest::run({judge::installed("klayout"), "-b", "-r",
                                     std::string(TEST_SOURCE_DIR) + "/tools/klayout_layer_image.py", "-rd",
                                     "lefs=" + lefs, "-rd", "design=" + def, "-rd", std::string("layer=") + number,
                                     "-rd", "box=0,0,20,14", "-rd", "width=200", "-rd", "height=140", "-rd", "out=" + png},
                                    {{"HOME", dir}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ztest::run({"/usr/bin/convert", png, "-depth", "8", "ppm:" + ppm});
    image[layer].load(ppm);
    ASSERT_TRUE(image[layer].ok()) << layer;
  }
  const std::string red = "255,0,0", black = "0,0,0";
  auto at = [&](const std::string &layer, double x, double y) {
    return image[layer].pixel(static_cast<int>(x * 10), static_cast<int>((14 - y) * 10));
  };
  int trunks = 0, verticals = 0;
  const std::string routing = ztest::read_file(dir + "/d.rte");
  const std::regex rect(R"(RECT (M[123]) \( (-?\d+) (-?\d+) \) \( (-?\d+) (-?\d+) \))");
  for (std::sregex_iterator it(routing.begin(), routing.end(), rect), end; it != end; ++it) {
    const std::string layer = (*it)[1];
    const double x1 = std::stod((*it)[2]) / 1000, y1 = std::stod((*it)[3]) / 1000;
    const double x2 = std::stod((*it)[4]) / 1000, y2 = std::stod((*it)[5]) / 1000;
    const bool trunk = layer != "M2" && x2 - x1 > 1, vertical = layer == "M2" && y2 - y1 > 1;
    if (!trunk && !vertical) continue;
    (trunk ? trunks : verticals)++;
    EXPECT_EQ(at(layer, (x1 + x2) / 2, (y1 + y2) / 2), red) << (*it)[0];
  }
  EXPECT_GE(trunks, 3);
  EXPECT_GE(verticals, 3);
  for (const char *layer : {"M1", "M2", "M3"}) EXPECT_EQ(at(layer, 18, 4), black) << layer;
}

// The routed and compacted channel, its routing file made DEF by the
// translator, judged from outside: KLayout's net check and its deck of the
// LEF rules, Magic's extraction with netgen's comparison against the DEF's
// nets, and KLayout's picture of the channel.  The chain, rows 3 apart,
// loses its empty band to compaction.  The crossing pairs (whose cycles take
// doglegs, one drawn as a jog on the pins' layer) over cells kept off M1
// and M3 by wire keepouts, as the LEF's obstructions keep them, lose band
// after band until two tracks are left; the next track cannot be rerouted
// and is put back from the undo history, and every net is whole after (a
// and c then cross over the lower row on M2 alone, without vias).  Skipped
// without KLayout.  The density compaction reports is the least height of
// the trunks and the cells' reach into the channel, less the rows' reach,
// in tracks: the chain's trunks fit beside the cells' pins over open M1
// (-1, no track is needed); over the kept-off cells three tracks are.
TEST_F(ChannelGraphProgram, TheRoutedChannelPassesTheOutsideJudges) {
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  const std::string lefs = std::string(TEST_DATA_DIR) + "/wirlex/tech3.lef," + dir.file("cells.lef");
  ztest::run({"/bin/mkdir", "-p", dir.file("cv/tcl/translate")});
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, dir.file("cv/tcl/translate/init.tcl")});
  const std::string lib = two_row_channel::kLib, kept_off = kept_off_lib("WIRE");
  const std::string lef = kRowLef, end = "END ROW\n";
  const std::string lef_kept_off = std::string(lef).insert(
      lef.find(end), "  OBS\n    LAYER M1 ;\n      RECT 0 0 20 4 ;\n    LAYER M3 ;\n      RECT 0 0 20 4 ;\n  END\n");
  struct Case {
    const char *ckt, *nets, *with_vias;
    std::string lib, lef, tech;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {kGraphChain, "a b c", "a b c", lib, lef, "*row_separation : 3\n",
       {"The density of channel      :-1\n", "ripup and reroute track:1\n", "[compact_channel]:tracks reduced to:",
        "compact <1>"}},
      {kGraphCycles, "a b c d", "b d", kept_off, lef_kept_off, "*row_separation : 3\n",
       {"The density of channel      :3\n", "ripup and reroute track:2\nRerouting nets in track:2 at level:0\n",
        "[compact_channel]:tracks reduced to:3...\n", "[compact_channel]:tracks reduced to:2...\n",
        "Rerouting nets in track:1 at level:0\nFailed 0 level ripup.  Trying level 1 ripup.\n",
        "Shifting top boundary of core from :870000 to 890000\nUnable to route channel without tracks.\n",
        "compact <1>"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ckt);
    design(c.lib, c.ckt, two_row_channel::kPl1, kGraphTech + c.tech);
    ztest::write_file(dir.file("cells.lef"), c.lef);
    std::string said = script(
        "puts \"code <[catch {icgraph_route -top center -bottom center -nomaze}]>\"\n"
        "puts \"compact <[iccompact_channel]>\"\nputs \"verify <[icverify]>\"\nicoutput\n");
    ASSERT_THAT(said, HasSubstr("code <0>"));
    for (const std::string &line : c.said) EXPECT_THAT(said, HasSubstr(line));
    EXPECT_THAT(said, HasSubstr("verify <No design rule violations were detected.>"));
    ztest::write_file(dir.file("c.tcl"), "icread_par\nicread_lib\nicread_ckt\nicread_placement\nicread_routing d.rte\n"
                                         "icwrite_def -routing routed.def\n");
    ztest::RunResult cv = ztest::run({CONVOX, "-Q", "-d", "c.tcl", "d"}, {{"ICDIR", dir.file("cv")}}, dir.path());
    ASSERT_THAT(cv.out, HasSubstr("[write_def]:routed.def written.")) << cv.out << cv.err;
    const std::string def = dir.file("routed.def");
    const std::vector<ztest::RunResult> both = judge::klayout({judge::nets_run(lefs, def), judge::rules_run(lefs, def)});
    judge::Judged nets = judge::nets_judged(both[0]);
    EXPECT_EQ(nets.status, 0) << nets.log;
    std::istringstream routed(c.nets);
    for (std::string name; routed >> name;) {
      ASSERT_EQ(nets.nets.count(name), 1u) << name << "\n" << nets.log;
      EXPECT_EQ(nets.nets[name].pins, 2) << name;
      EXPECT_EQ(nets.nets[name].parts, 1) << name << "\n" << ztest::read_file(def);
      EXPECT_EQ(nets.nets[name].shorts, 0) << name << " " << nets.nets[name].touches;
    }
    std::istringstream trunked(c.with_vias);
    for (std::string name; trunked >> name;) EXPECT_GE(nets.nets[name].vias, 2) << name;
    judge::Judged rules = judge::rules_judged(both[1]);
    EXPECT_EQ(rules.status, 0) << rules.log;
    EXPECT_EQ(judge::violated(rules), "") << ztest::read_file(def);
    if (c.ckt == kGraphChain) picture_shows_the_routing(lefs, def);
    if (!judge::installed("magic").empty()) {
      judge::MagicJudged m = judge::check_magic(lefs, def);
      EXPECT_EQ(m.drc, 0) << m.log;
      EXPECT_EQ(m.lvs_opens, 0) << m.log;
      EXPECT_EQ(m.lvs_shorts, 0) << m.log;
      if (!judge::installed("netgen-lvs").empty() || !judge::installed("netgen").empty()) {
        EXPECT_EQ(m.netgen, "match") << m.log;
      }
    }
  }
}
#endif

// Lowering the upper row to the channel's least height keeps what its
// cells hold in the planes: their keepouts on M1 and M3 come back with them
// (a maze reroute would lay trunks over them otherwise), as much as the
// unmoved lower row of the same cells holds, and the cut layers' keepouts
// along the row's centre line end on its new centre line, not moved down a
// second time across the channel's vias.
TEST_F(ChannelGraphProgram, TheShrinkKeepsTheRowsShapes) {
  design(kept_off_lib(), kGraphChain, two_row_channel::kPl1, kGraphTech + "*row_separation : 3\n");
  std::string said = script("puts \"before <[probe_channel rowshapes]>\"\n"
                            "puts \"code <[catch {icgraph_route -top center -bottom center -nomaze}]>\"\n"
                            "puts \"after <[probe_channel rowshapes]>\"\n");
  ASSERT_THAT(said, HasSubstr("code <0>"));
  ASSERT_THAT(said, HasSubstr("\nShifting top boundary of core from :1400000 to 1100000\n"));
  EXPECT_THAT(said, HasSubstr("before <obstacles 80.00 0.00 80.00 80.00 0.00 80.00 "));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(said, m, std::regex("after <obstacles (\\S+ \\S+ \\S+) (\\S+ \\S+ \\S+) ([^>]*)>"))) << said;
  EXPECT_EQ(m[1].str(), m[2].str()) << "the upper row's keepouts against the lower row's";
  EXPECT_NE(m[2].str(), "0.00 0.00 0.00");
  EXPECT_EQ(m[3].str(), "cut keepouts off the centre lines 0 stale wide-wire records 0");
}

// The crossing pairs over cells kept off M1 and M3 by plain keepouts lose
// band after band; the last band removed cannot be rerouted after its
// removal and is opened again.  Everything it changed is put back: every
// net connected, no piece a failed reroute left (on the way a victim
// rerouted elsewhere left its old stub, cut into slivers when the band
// reopened), and no wide-wire record without its wire.
TEST_F(ChannelGraphProgram, ABandFailingAfterItsRemovalIsPutBackAsItWas) {
  design(kept_off_lib(), kGraphCycles, two_row_channel::kPl1, kGraphTech + "*row_separation : 3\n");
  std::string said = script("load " PASSES_PROBE " Passesprobe\n"
                            "puts \"code <[catch {icgraph_route -top center -bottom center -nomaze}]>\"\n"
                            "puts \"compact <[iccompact_channel]>\"\nputs \"open <[probe_unconnected]>\"\n"
                            "puts \"verify <[icverify]>\"\nputs \"shapes <[probe_channel rowshapes]>\"\n");
  ASSERT_THAT(said, HasSubstr("code <0>"));
  EXPECT_THAT(said, HasSubstr("\nShifting top boundary of core from :845000 to 825000\n"
                              "\nShifting top boundary of core from :825000 to 845000\n"
                              "Unable to route channel without tracks.\n"));
  EXPECT_THAT(said, HasSubstr("open <>"));
  EXPECT_THAT(said, HasSubstr("verify <No design rule violations were detected.>"));
  EXPECT_THAT(said, HasSubstr(" stale wide-wire records 0>"));
}

// A pad net routed above the upper row and right of the channel's columns
// is ripped up in each of those areas, not only in the first it is found in
// (on the left, where it has nothing); the pseudo pins put at the channel's
// ends for pad pins take it away the same way where it leaves the rows'
// columns.
TEST_F(ChannelGraphProgram, APadNetIsRippedUpInEveryAreaItReaches) {
  struct Case {
    const char *probe, *before;
  };
  for (const Case &c : {Case{"padripup 0 16", "before 0 [1-9][0-9]* 0 [1-9][0-9]*"},
                        Case{"pseudopins 0 20", "before 0 0 0 [1-9][0-9]*"}}) {
    SCOPED_TRACE(c.probe);
    std::string lib = two_row_channel::kLib;
    lib.insert(lib.find("ENDLIBRARY"), "MODEL PD TYPE PAD\nVERSION v0\nBOUNDARY (0 0) (0 2) (2 2) (2 0)\n"
                                       "PIN P I\n  PORT P RECT (0.9 0.9) (1.1 1.1) LAYER M2\nENDVERSION\nENDMODEL\n");
    design(lib,
           "CIRCUIT d\nINSTANCE T ROW ( a A ) ( b B ) ( c C ) ( d D )\n"
           "INSTANCE B ROW ( a A ) ( b B ) ( c C ) ( e D )\nINSTANCE P PD ( d P )\nENDCIRCUIT\n",
           std::string(two_row_channel::kPl1) + "P 17 20 19 22 0 0\n");
    std::string said = script(std::string("puts \"route <[icroutenet d]>\"\nputs \"pads <[probe_channel ") + c.probe +
                              "]>\"\n");
    ASSERT_THAT(said, HasSubstr("route <1>"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(said, m, std::regex(std::string("pads <") + c.before + " after ([^>]*)>"))) << said;
    EXPECT_EQ(m[1].str(), "0 0 0 0") << said;
  }
}

// The faults of the channel's routing stage, built soundly.
TEST_F(ChannelGraphProgram, FaultsOfTheRoutingStageAreBuiltSoundly) {
  // A jog across another net's metal is not drawn: its subnet is left to
  // the maze router with a warning naming the conflict.
  design(two_row_channel::kLib, kGraphChain, two_row_channel::kPl1);
  std::string said = script(kGraphRoute + "puts \"jog <[probe_channel jogshort]>\"\n");
  EXPECT_THAT(said, HasSubstr("WARNING[ccg2tile]:We have created an DRC error @ ("));
  EXPECT_THAT(said, HasSubstr(" conflicting geometry:("));
  EXPECT_THAT(said, HasSubstr("jog <maze 1 own 0>"));
  // The rows' spacing is taken over every cell of a row: a lower cell in
  // the upper row sets it whatever the order of the instances.
  const std::string lib = std::string(two_row_channel::kLib).replace(
      std::string(two_row_channel::kLib).find("ENDLIBRARY"), 10,
      "MODEL LOW TYPE STANDARD\nVERSION v0\nBOUNDARY (0 -0.3) (0 4) (4 4) (4 -0.3)\nENDVERSION\nENDMODEL\nENDLIBRARY");
  for (const char *order : {"T 0 4.2 20 8.2 0 1\nL 20 4.2 24 8.2 0 1\nB 0 0 20 4 0 0\n",
                            "L 20 4.2 24 8.2 0 1\nT 0 4.2 20 8.2 0 1\nB 0 0 20 4 0 0\n"}) {
    SCOPED_TRACE(order);
    std::string ckt = std::string(kGraphChain).replace(std::string(kGraphChain).find("ENDCIRCUIT"), 10,
                                                       "INSTANCE L LOW\nENDCIRCUIT");
    design(lib, ckt, order);
    said = script("puts \"gap <[probe_channel rowspacing 4.05 0.5]>\"\n");
    EXPECT_THAT(said, HasSubstr("gap <0.50000>"));
  }
}

// Core processing keeps what lies outside the rows aside while they move,
// and puts it back; an update without a saved periphery changes nothing,
// and a second init keeps the first one's periphery.
TEST_F(ChannelGraphProgram, CoreProcessingKeepsThePeripheryAside) {
  const std::string lib = std::string(two_row_channel::kLib).replace(
      std::string(two_row_channel::kLib).find("ENDLIBRARY"), 10,
      "MODEL ICROW TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (20 4) (20 0)\nENDVERSION\nENDMODEL\nENDLIBRARY");
  const char *ckt =
      "CIRCUIT d\nINSTANCE T ROW ( a A ) ( b B ) ( c C ) ( x D )\nINSTANCE B ROW ( y A ) ( a B ) ( b C ) ( c D )\n"
      "INSTANCE ICRT ICROW\nINSTANCE ICRB ICROW\nINSTANCE P ROW ( x A ) ( y B )\nENDCIRCUIT\n";
  design(lib, ckt, "T 0 10 20 14 0 1\nB 0 0 20 4 0 0\nICRT 0 10 20 14 0 1\nICRB 0 0 20 4 0 0\nP 40 0 60 4 0 0\n");
  const std::string count = "puts \"out <[probe_channel outside -1 -1 21 15]>\"\n";
  std::string said = script(count + "iccore_processing on\n" + count + "iccore_processing off -noinit\n" +
                            "iccore_processing on\n" + count + "iccore_processing off\n" + count +
                            "iccore_processing on -noinit\niccore_processing off\n" + count);
  std::vector<int> outs;
  const std::regex out("out <([0-9]+)>");
  for (std::sregex_iterator it(said.begin(), said.end(), out), end; it != end; ++it)
    outs.push_back(std::stoi((*it)[1]));
  ASSERT_EQ(outs.size(), 5u) << said;
  EXPECT_GT(outs[0], 0) << "the cell outside the rows";
  EXPECT_EQ(outs[1], 0);
  EXPECT_EQ(outs[2], 0);
  EXPECT_EQ(outs[3], outs[0]) << "back after the update, the first init's periphery";
  EXPECT_EQ(outs[4], outs[0]) << "an update without saved planes changes nothing";
  EXPECT_THAT(said, HasSubstr("WARNING[core_processing_init]:The periphery is already kept aside; it is kept as it was.\n"));
  EXPECT_THAT(said, HasSubstr("WARNING[core_processing_update]:No periphery was kept aside; the planes are left as they are.\n"));
}

// The zone factors weigh the nodes' costs.
TEST_F(ChannelGraphProgram, ZoneFactorsWeighTheNodeCosts) {
  design(two_row_channel::kLib, kGraphChain, two_row_channel::kPl1);
  std::string plain = script(kGraphRoute + "puts \"zones <[probe_channel zonecost]>\"\n");
  ztest::write_file(dir.file("zone_factors"), "# density tracks edges zones\n3 3 3\n2 1 1 0.5\n");
  std::string weighed = script(kGraphRoute + "puts \"zones <[probe_channel zonecost]>\"\n");
  std::smatch a, b;
  ASSERT_TRUE(std::regex_search(plain, a, std::regex("zones <1 1 1 1 cost ([-0-9.e+]+)>"))) << plain;
  ASSERT_TRUE(std::regex_search(weighed, b, std::regex("zones <2 1 1 0.5 cost ([-0-9.e+]+)>"))) << weighed;
  EXPECT_NE(std::stod(a[1]), std::stod(b[1]));
}

// The diagnostic analysis splits a trunk of the longest path, or says no
// split was possible; the graph's weights stay those of a fresh computation.
TEST_F(ChannelGraphProgram, TheGraphAnalysisLeavesAConsistentGraph) {
  design(two_row_channel::kLib, kGraphChain, two_row_channel::kPl1);
  std::string said = script(kGraphRoute + "probe_channel weights\nputs \"analyze <[probe_channel analyze]>\"\n");
  EXPECT_TRUE(std::regex_search(said, std::regex("analyze <[0-9]+ weights 0>"))) << said;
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
    // The slack distribution moved the trunks inside their ranges: the
    // weights are computed afresh first.
    std::string said = script(kGraphRoute + "probe_channel weights\n" +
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
  // The pins on a layer no graph layer reaches get no slot: no subnets.
  EXPECT_THAT(said, HasSubstr("ERROR[graph_prerouter]:No subnets found.  Please check data especially virtual regions "
                              "and keepouts.\n"));
  EXPECT_THAT(said, HasSubstr("code <1>"));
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
