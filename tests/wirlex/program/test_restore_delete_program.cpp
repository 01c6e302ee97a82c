// Restoring and deleting routing in the router program, on the generated
// design (tests/tools/maze_fixture.py) routed by the maze prerouter: the
// routing written, deleted and read back gives the same file; deletions
// inside a box take only what lies there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "generated_design.h"
#include "testsupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A wire of a routing file: layer, then x1 y1 x2 y2 in database units.
using Rect = std::tuple<std::string, long, long, long, long>;

bool inside_overlap(const Rect &r, long x1, long y1, long x2, long y2) {
  return std::get<1>(r) < x2 && x1 < std::get<3>(r) && std::get<2>(r) < y2 && y1 < std::get<4>(r);
}

// The metal the rectangles cover, layer by layer, as vertical slabs with
// the y intervals covered in each: the same for any rectangles of the same
// union (a file may cut one area into rectangles in several ways).
using Slab = std::tuple<std::string, long, long, std::vector<std::pair<long, long>>>;
std::vector<Slab> metal(const std::vector<Rect> &rects) {
  std::vector<Slab> out;
  std::vector<std::string> layers;
  for (const Rect &r : rects) layers.push_back(std::get<0>(r));
  std::sort(layers.begin(), layers.end());
  layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
  for (const std::string &layer : layers) {
    std::vector<long> xs;
    for (const Rect &r : rects)
      if (std::get<0>(r) == layer) xs.push_back(std::get<1>(r)), xs.push_back(std::get<3>(r));
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i++) {
      std::vector<std::pair<long, long>> spans, merged;
      for (const Rect &r : rects)
        if (std::get<0>(r) == layer && std::get<1>(r) <= xs[i] && xs[i + 1] <= std::get<3>(r))
          spans.emplace_back(std::get<2>(r), std::get<4>(r));
      std::sort(spans.begin(), spans.end());
      for (auto s : spans)
        if (!merged.empty() && s.first <= merged.back().second)
          merged.back().second = std::max(merged.back().second, s.second);
        else
          merged.push_back(s);
      if (merged.empty()) continue;
      if (!out.empty() && std::get<0>(out.back()) == layer && std::get<2>(out.back()) == xs[i] &&
          std::get<3>(out.back()) == merged)
        std::get<2>(out.back()) = xs[i + 1];
      else
        out.emplace_back(layer, xs[i], xs[i + 1], merged);
    }
  }
  return out;
}

class RestoreDeleteProgram : public GeneratedDesignProgram {
 protected:
  // The RECT lines of a routing file, in order.
  std::vector<Rect> rects(const std::string &name) {
    std::istringstream in(file(name));
    std::vector<Rect> out;
    std::string line;
    while (std::getline(in, line)) {
      size_t at = line.find("RECT ");
      if (at == std::string::npos) continue;
      std::istringstream words(line.substr(at + 5));
      Rect r;
      std::string open, close;
      words >> std::get<0>(r) >> open >> std::get<1>(r) >> std::get<2>(r) >> close >> open >> std::get<3>(r) >>
          std::get<4>(r);
      out.push_back(r);
    }
    return out;
  }
  // The routing file of the generated design routed by the maze prerouter.
  void route(const std::string &name) {
    generate({"--nets", "4", "--layers", "3"});
    std::string out = script("icmaze_prerouter\nicoutput -nonotch " + name + "\n");
    ASSERT_FALSE(rects(name).empty()) << out;
  }
  // The routed entries of a routing file: the text after its NETS line.
  std::string nets(const std::string &name) {
    std::string text = file(name);
    size_t at = text.find("\nNETS ");
    return at == std::string::npos ? std::string() : text.substr(at);
  }
};

TEST_F(RestoreDeleteProgram, WrittenRoutingDeletedAndRestoredIsTheSameFile) {
  generate({"--nets", "4", "--layers", "3"});
  std::string out = script(
      "icmaze_prerouter\nicoutput -nonotch a.rte\nicdelete_net -all\nicoutput -nonotch empty.rte\n"
      "icrestore a.rte\nicoutput -nonotch b.rte\n"
      // The default file is the one icoutput writes.
      "icoutput -nonotch\nicdelete_net -all\nicrestore\nicoutput -nonotch c.rte\n"
      // All of the die's routing, truncated, then read back.
      "icdelete_routing -truncate -1 -1 31 31\nicoutput -nonotch cut.rte\nicrestore a.rte\nicoutput -nonotch e.rte\n");
  ASSERT_THAT(nets("a.rte"), HasSubstr("+ ROUTED")) << out;
  EXPECT_THAT(nets("empty.rte"), Not(HasSubstr("+ ROUTED"))) << out;
  EXPECT_EQ(file("a.rte"), file("b.rte")) << out;
  EXPECT_EQ(file("a.rte"), file("c.rte")) << out;
  EXPECT_THAT(nets("cut.rte"), Not(HasSubstr("RECT"))) << out;
  EXPECT_EQ(file("a.rte"), file("e.rte")) << out;
  EXPECT_THAT(out, HasSubstr("[icrestore]:Restoring routing from d.rte...\n"));
}

// A net of many shapes (gcd's net36 as the fast router routes it, on the
// Nangate 45 library): written, deleted and restored in one run, its
// routing comes back in the same order, though the restore's tiles lie
// elsewhere in memory than the first ones.
TEST_F(RestoreDeleteProgram, ANetOfManyShapesComesBackInTheSameOrder) {
  const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
  for (const auto &[from, to] : {std::pair{"nangate45.par", "d.par"}, {"nangate45.lib", "d.lib"},
                                 {"gcd_nangate45.ckt", "d.ckt"}, {"gcd_nangate45.pl1", "d.pl1"},
                                 {"gcd_net36_fast.rte", "net36.rte"}})
    ztest::write_file(dir.file(to), ztest::read_file(data + from));
  std::string out = script("icrestore net36.rte\nicoutput -nonotch a.rte\nicdelete_net -all\nicrestore a.rte\n"
                           "icoutput -nonotch b.rte\n");
  ASSERT_GT(rects("a.rte").size(), 300u) << out;
  EXPECT_EQ(file("a.rte"), file("b.rte"));
}

// A box across the middle of the die, 10 to 20 microns in x: truncation
// on M2 cuts the M2 wires at its sides; deletion on every layer then takes
// every wire that reaches into it, whole.
TEST_F(RestoreDeleteProgram, DeletionsInABoxTakeOnlyWhatLiesThere) {
  route("a.rte");
  std::string out = script(
      "icrestore a.rte\nicdelete_routing -truncate 10 0 20 30 M2\nicoutput -nonotch t.rte\n"
      "icdelete_routing 10 0 20 30\nicoutput -nonotch w.rte\n");
  const long x1 = 10000, y1 = 0, x2 = 20000, y2 = 30000;
  std::vector<Rect> before = rects("a.rte"), cut = rects("t.rte"), gone = rects("w.rte");
  std::vector<Rect> expect_cut;
  for (const Rect &r : before) {
    if (std::get<0>(r) != "M2" || !inside_overlap(r, x1, y1, x2, y2)) {
      expect_cut.push_back(r);
      continue;
    }
    auto [layer, a, b, c, d] = r;
    if (a < x1) expect_cut.push_back({layer, a, b, x1, d});
    if (c > x2) expect_cut.push_back({layer, x2, b, c, d});
  }
  std::vector<Rect> expect_gone;
  for (const Rect &r : cut)
    if (!inside_overlap(r, x1, y1, x2, y2)) expect_gone.push_back(r);
  ASSERT_NE(expect_cut, before) << "the box holds no M2 wire";
  ASSERT_NE(expect_gone, cut) << "the box holds no wire";
  EXPECT_EQ(metal(cut), metal(expect_cut)) << out;
  EXPECT_EQ(metal(gone), metal(expect_gone)) << out;
}

// Each command refused for its words fails and leaves the routing as it
// was: the routing file written after it is the one written before.
TEST_F(RestoreDeleteProgram, RefusedCommandsLeaveTheRoutingAsItWas) {
  route("a.rte");
  const char *const kRefused[] = {
      "icrestore [string repeat x 1100]",
      "icrestore missing.rte",
      "icdelete_routing 0 0 10 10 -noupdate",
      "icdelete_routing -truncate 0 0 10",
      "icdelete_routing -truncate",
      "icdelete_net nosuch",
      "icdelete_net 99",
      "icreport_errors Antenna",
      "iccompact_channel -depth 11",
      "icpreroute_lib -feeds",
  };
  std::string script = "icrestore a.rte\n";
  for (size_t i = 0; i < std::size(kRefused); i++)
    script += "puts \"refused " + std::to_string(i) + " [catch {" + kRefused[i] + "}]\"\nicoutput -nonotch after" +
              std::to_string(i) + ".rte\n";
  const std::string out = this->script(script);
  for (size_t i = 0; i < std::size(kRefused); i++) {
    SCOPED_TRACE(kRefused[i]);
    EXPECT_THAT(out, HasSubstr("refused " + std::to_string(i) + " 1\n"));
    EXPECT_EQ(file("after" + std::to_string(i) + ".rte"), file("a.rte"));
  }
}

// A piece of n1 laid next to the M2 trunks of n0 and n2, reached by no pin
// of n1: the verifier's words find it, the deletion of unreached routing
// takes it.
TEST_F(RestoreDeleteProgram, VerifierWordsFindADanglingPieceThatIsThenDeleted) {
  route("a.rte");
  std::string routing = file("a.rte");
  routing.replace(routing.find(" - n1\n  + ROUTED\t"), 16, " - n1\n  + ROUTED\tRECT M2 ( 27650 5000 ) ( 27850 5200 )\n\t");
  ztest::write_file(dir.file("seeded.rte"), routing);
  std::string out = script(
      "icrestore seeded.rte\n"
      "foreach w {-routes -route {-routes -noroutes} routes -bool -quiet {clean x} {-net n2 -routes} -net "
      "{-net nosuch}} {\n"
      "  set c [catch {eval icverify $w} r]\n  puts \"$w:$c<$r>\"\n}\n"
      "puts \"notch:<[icverify notchlist]> clean:<[icverify clean]>\"\n"
      "icdelete_routing -unconnected\nputs \"after:<[icverify -routes]> [icverify]\"\n");
  const char *const kAnswers[] = {
      "-routes:0<1 2 3>\n",  // n1 beside n0 and n2
      "-route:0<1 2 3>\n",
      "-routes -noroutes:0<ERROR:design rule violations were detected.>\n",
      "routes:0<ERROR:design rule violations were detected.>\n",  // no option: the full check
      "-bool:0<1>\n",
      "-quiet:0<>\n",
      "clean x:0<ERROR:design rule violations were detected.>\n",
      "-net n2 -routes:0<2 3>\n",
      "-net:0<ERROR:design rule violations were detected.>\n",
      "-net nosuch:1<>\n",
      // The errors' stream.
      "ERROR[icverify]:Not enough arguments for the icverify -net option.\n",
      "ERROR[icverify]:Could not find net:nosuch\n",
      "notch:<> clean:<>\n",
      "after:<> No design rule violations were detected.\n",
  };
  for (const char *answer : kAnswers) EXPECT_THAT(out, HasSubstr(answer));
}

}  // namespace
