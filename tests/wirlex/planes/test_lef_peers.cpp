// Outside check of the router's technology: tech3.par is transcribed from
// the hand-written tech3.lef; the widths and pitches the router derives
// must agree with what qrouter reads from the LEF, and its via rectangles
// (moved back by the centring shift) with the via cells KLayout makes.
// Skipped where the peers are not installed (scripts/bootstrap --peers).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "testsupport.h"

namespace test_lef_peers {

namespace {

constexpr double kUnitsPerMicron = 100000;  // the router's database units in tech3.par

std::string data(const std::string &name) { return std::string(TEST_DATA_DIR) + "/wirlex/" + name; }

// The program's path, empty when it is not installed.
std::string installed(const char *program) {
  ztest::RunResult r = ztest::run({"/bin/sh", "-c", std::string("command -v ") + program});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

// What the router built: "name -> values" from its dump.
struct RouterView {
  std::map<std::string, std::pair<double, double>> layers;  // width, pitch in microns
  std::map<std::string, std::string> vias;                  // "layer x1 y1 x2 y2" lines in nanometres, sorted
};

RouterView router_view(const ztest::TempDir &dir) {
  ztest::write_file(dir.file("d.par"), ztest::read_file(data("tech3.par")));
  ztest::RunResult r = ztest::run({ztest::prog("wirlex_readpar"), "d", "dump"}, {}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  RouterView view;
  const char *names[] = {"", "M1", "M2", "M3", "V1", "V2"};
  std::smatch m;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, m, std::regex("^layer (\\d) .* width (\\d+) pitch (\\d+)")))
      view.layers[names[std::stoi(m[1])]] = {std::stod(m[2]) / kUnitsPerMicron, std::stod(m[3]) / kUnitsPerMicron};
    if (std::regex_search(line, m, std::regex("^via \\d+ (\\S+) (\\d)-(\\d) cut (\\d) .* shift (\\S+) (\\S+) (.*) cost"))) {
      double sx = std::stod(m[5]), sy = std::stod(m[6]);
      std::string rects = m[7];
      const char *layers[] = {names[std::stoi(m[2])], names[std::stoi(m[4])], names[std::stoi(m[3])]};
      std::map<std::string, std::string> parts;
      static const std::regex box("\\[(\\S+) (\\S+) (\\S+) (\\S+)\\]");
      int k = 0;
      for (auto it = std::sregex_iterator(rects.begin(), rects.end(), box);
           it != std::sregex_iterator() && k < 3; ++it, ++k) {
        auto nm = [](double v) { return std::to_string(std::lround(v / 100)); };
        parts[layers[k]] = std::string(layers[k]) + " " + nm(std::stod((*it)[1]) + sx) + " " + nm(std::stod((*it)[2]) + sy) +
                           " " + nm(std::stod((*it)[3]) + sx) + " " + nm(std::stod((*it)[4]) + sy);
      }
      for (auto &[layer, text] : parts) view.vias[m[1]] += text + "\n";
    }
  }
  return view;
}

TEST(LefPeers, WidthsAndPitchesAgreeWithQrouter) {
  std::string qrouter = installed("qrouter");
  if (qrouter.empty()) GTEST_SKIP() << "qrouter is not installed";
  ztest::TempDir dir;
  RouterView view = router_view(dir);
  ztest::write_file(dir.file("tech3.lef"), ztest::read_file(data("tech3.lef")));
  ztest::write_file(dir.file("route.cfg"), "lef tech3.lef\nnum_layers 3\n");
  ztest::RunResult q = ztest::run({qrouter, "-c", "route.cfg", "-i", "info.txt"}, {}, dir.path());
  std::string info = ztest::read_file(dir.file("info.txt"));
  ASSERT_FALSE(info.empty()) << q.out << q.err;
  // "<layer> <pitch> <offset> <width> <direction> [<pitch multiple>]"
  int seen = 0;
  std::smatch m;
  std::istringstream in(info);
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, std::regex("(M\\d) (\\S+) (\\S+) (\\S+) (horizontal|vertical)( (\\d+))?"))) {
      double pitch = std::stod(m[2]) * (m[7].matched ? std::stod(m[7]) : 1);
      ASSERT_TRUE(view.layers.count(m[1])) << line;
      EXPECT_DOUBLE_EQ(view.layers[m[1]].first, std::stod(m[4])) << line;
      EXPECT_DOUBLE_EQ(view.layers[m[1]].second, pitch) << line;
      seen++;
    }
  EXPECT_EQ(seen, 3) << info;
}

TEST(LefPeers, ViaRectanglesAgreeWithKlayout) {
  std::string klayout = installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  ztest::TempDir dir;
  RouterView view = router_view(dir);
  ztest::write_file(dir.file("vias.rb"), R"(
ly = RBA::Layout.new
opt = RBA::LoadLayoutOptions.new
cfg = opt.lefdef_config
cfg.lef_files = [$lef]
cfg.read_lef_with_def = false
opt.lefdef_config = cfg
ly.read($def, opt)
lines = []
ly.each_cell do |c|
  next unless c.name.start_with?("VIA_")
  ly.layer_indexes.each do |li|
    c.shapes(li).each do |s|
      b = s.bbox
      lines << "#{c.name.sub('VIA_', '')} #{ly.get_info(li).name} #{b.left} #{b.bottom} #{b.right} #{b.top}"
    end
  end
end
puts lines.sort
)");
  ztest::RunResult k = ztest::run({klayout, "-b", "-r", dir.file("vias.rb"), "-rd", "lef=" + data("tech3.lef"), "-rd",
                                   "def=" + data("tech3_vias.def")});
  ASSERT_EQ(k.status, 0) << k.err;
  std::map<std::string, std::string> peer;
  std::istringstream in(k.out);
  for (std::string via, rest; in >> via && std::getline(in, rest);) peer[via] += rest.substr(1) + "\n";
  ASSERT_EQ(peer.size(), 3u) << k.out;
  EXPECT_EQ(view.vias, peer);
}

}  // namespace

}  // namespace test_lef_peers
