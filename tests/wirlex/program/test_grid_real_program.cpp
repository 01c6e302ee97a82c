// The grid router's grid on real designs: gcd (Nangate 45; the native files
// hold no routing) and the ISPD 2018 sample (made native by the
// translator), every routing layer's grid set from the DEF's TRACKS before
// `icgrid create`.  Each layer keeps the tracks' step, its columns and rows
// run through every track (the origin moved to the line just outside the
// grown routing boundary), and on gcd qrouter's grid over the same LEF/DEF
// (its pitch, the grid positions it reports for ports over obstructions,
// its channel counts) is made of the same lines.  On metal1 and metal2 the
// obstacle and pin-area marks agree point by point with KLayout applying the
// rule to the LEF/DEF shapes (tests/wirlex/grid/grid_marks.rb).  qrouter,
// KLayout and the translator are skipped where missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "../maze/klayout_checks.h"
#include "gcd_files.h"
#include "klayout_runs.h"
#include "testsupport.h"

namespace {

struct Axis {
  double start = 0, step = 0;
  int count = 0;
};
struct LayerTracks {
  Axis x, y;
};

// The TRACKS of a DEF by layer, in microns.
std::map<std::string, LayerTracks> def_tracks(const std::string &def) {
  std::smatch m;
  double dbu = std::regex_search(def, m, std::regex("UNITS DISTANCE MICRONS (\\d+)")) ? std::stod(m[1]) : 1000;
  std::map<std::string, LayerTracks> out;
  std::regex tracks("TRACKS ([XY]) (-?\\d+) DO (\\d+) STEP (\\d+) LAYER (\\S+)");
  for (auto it = std::sregex_iterator(def.begin(), def.end(), tracks); it != std::sregex_iterator(); ++it) {
    Axis a{std::stod((*it)[2]) / dbu, std::stod((*it)[4]) / dbu, std::stoi((*it)[3])};
    ((*it)[1] == "X" ? out[(*it)[5]].x : out[(*it)[5]].y) = a;
  }
  return out;
}

struct Grid {
  Axis x, y;  // start: the origin; count: columns or rows
};

bool whole(double v) { return std::fabs(v - std::round(v)) < 1e-6; }

// Whether lines from `start` by `step` are lines of the grid axis: the same
// step, the first at a whole number of steps from the origin.  The extents
// differ and are printed: the grid spans the routing boundary grown by ten
// metal1 pitches, the tracks the die, qrouter's channels the die and beyond.
void expect_lines_of(const Axis &grid, double start, double step, int count, const std::string &what) {
  EXPECT_NEAR(grid.step, step, 1e-6) << what;
  double k = (start - grid.start) / grid.step;
  EXPECT_TRUE(whole(k)) << what << ": the first line lies " << k << " steps from the origin";
  std::cout << what << ": grid lines " << grid.start + grid.step << " .. " << grid.start + grid.count * grid.step
            << " (" << grid.count << "), others " << start << " .. " << start + (count - 1) * step << " (" << count
            << ")\n";
}

// The start of a script: the grid probe, the grid mode (gridded unless
// said) and each layer's grid from its tracks.
std::string grid_mode_script(const std::map<std::string, LayerTracks> &tracks, const std::string &mode = "grid") {
  std::string s = std::string("load ") + GRID_PROBE + " Gridprobe\nicrouter " + mode + "\n";
  for (const auto &[layer, t] : tracks)
    s += "icgrid layer " + layer + " {" + std::to_string(t.x.step) + " " + std::to_string(t.x.start) + " " +
         std::to_string(t.y.step) + " " + std::to_string(t.y.start) + "}\n";
  return s;
}

class GridRealProgram : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  std::string icdir = dir.file("icdir");
  std::map<std::string, Grid> grids;
  std::string out;

  void SetUp() override {
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/routing", icdir + "/tcl/translate"});
    ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
  }

  // Runs the router on the native files NAME.* with each layer's grid from
  // the tracks, builds the grid, and reads back every layer's grid and the
  // marks of the layers named (into marks_LAYER.txt).
  void build(const std::string &name, const std::map<std::string, LayerTracks> &tracks,
             const std::vector<std::string> &marked) {
    std::string s = grid_mode_script(tracks);
    s += "icgrid create\n";
    for (const auto &[layer, t] : tracks) s += "puts \"grid " + layer + " [probe_grid layer " + layer + "]\"\n";
    for (const std::string &layer : marked)
      s += "probe_grid marks " + layer + " marks_" + layer + ".txt\nputs \"bloat " + layer + " [probe_grid bloat " +
           layer + "]\"\n";
    // Then the offsets extracted from the pins on the tracks' steps, and
    // the pitches and offsets extracted on the technology's pitches.
    s += "puts offsets\nicgrid offset -all_layers\nputs extracted\nicgrid extract\n";
    ztest::write_file(dir.file("s.tcl"), s);
    ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "s.tcl", name}, {{"ICDIR", icdir}}, dir.path());
    out = r.out + r.err;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      std::istringstream w(line);
      std::string word, layer;
      Grid g;
      if (w >> word >> layer >> g.x.start >> g.x.step >> g.x.count >> g.y.start >> g.y.step >> g.y.count &&
          word == "grid")
        grids[layer] = g;
    }
  }

  // Every layer's grid against its tracks.
  void expect_tracks(const std::map<std::string, LayerTracks> &tracks) {
    ASSERT_EQ(grids.size(), tracks.size()) << out;
    for (const auto &[layer, t] : tracks) {
      const Grid &g = grids[layer];
      expect_lines_of(g.x, t.x.start, t.x.step, t.x.count, layer + " x");
      expect_lines_of(g.y, t.y.start, t.y.step, t.y.count, layer + " y");
    }
  }

  // The marks of each layer against KLayout's by the rule, all judged by
  // KLayout; the differences as "O+ row col" (ours only) and "O- row
  // col" (KLayout's only) lines, a string per layer.
  std::vector<std::string> mark_differences(const std::string &klayout, const std::string &lefs,
                                            const std::string &def, const std::vector<std::string> &layers,
                                            bool keepouts) {
    std::vector<ztest::KlayoutRun> runs;
    for (const std::string &layer : layers) {
      const Grid &g = grids[layer];
      std::smatch m;
      std::regex_search(out, m, std::regex("bloat " + layer + " (\\S+ \\S+ \\S+ \\S+)"));
      std::ostringstream grid;
      grid.precision(10);
      grid << g.x.start << ' ' << g.x.step << ' ' << g.x.count << ' ' << g.y.start << ' ' << g.y.step << ' '
           << g.y.count;
      runs.push_back({std::string(TEST_SOURCE_DIR) + "/wirlex/grid/grid_marks.rb",
                      {{"lef", lefs},
                       {"def", def},
                       {"layer", layer},
                       {"grid", grid.str()},
                       {"grow", std::string(m[1])},
                       {"obs", keepouts ? "1" : "0"}}});
    }
    const std::vector<ztest::RunResult> judged =
        ztest::klayout_runs(klayout, runs);
    std::vector<std::string> diffs;
    for (size_t k = 0; k < layers.size(); k++) {
      if (judged[k].out.find("done") == std::string::npos) {
        diffs.push_back("KLayout failed: " + judged[k].out + judged[k].err);
        continue;
      }
      std::set<std::string> ours, theirs;
      std::istringstream a(file("marks_" + layers[k] + ".txt")), b(judged[k].out);
      for (std::string line; std::getline(a, line);) ours.insert(line);
      for (std::string line; std::getline(b, line);)
        if (line[0] == 'O' || line[0] == 'P') theirs.insert(line);
      std::string diff;
      for (const std::string &l : ours)
        if (!theirs.count(l)) diff += l.substr(0, 1) + "+" + l.substr(1) + "\n";
      for (const std::string &l : theirs)
        if (!ours.count(l)) diff += l.substr(0, 1) + "-" + l.substr(1) + "\n";
      diffs.push_back(diff);
    }
    return diffs;
  }
  std::string file(const std::string &name) { return ztest::read_file(dir.file(name)); }

  // The grid of an axis of a layer printed by the extraction after the
  // line `section`: {step, offset} in microns.
  std::pair<double, double> extracted(const std::string &section, const std::string &layer, const char *axis) {
    std::smatch m;
    std::string after = out.substr(out.find("\n" + section + "\n"));
    if (!std::regex_search(after, m, std::regex("layer " + layer + " " + axis + "grid:(\\S+) offset:(\\S+)\n")))
      return {-1, -1};
    return {std::stod(m[1]), std::stod(m[2])};
  }
  // The offset of the tracks of an axis, reduced by their step.
  static double track_offset(const Axis &a) { return a.start - std::floor(a.start / a.step + 1e-9) * a.step; }

  // The routing file read back by the translator over the LEF and DEF and
  // written as a routed DEF: its path, or "" when it was not written.
  std::string routed_def(const std::string &lef, const std::string &def, const std::string &rte) {
    const std::string routed = dir.file("routed.def");
    ztest::write_file(dir.file("back.tcl"), "icread_lef " + lef + "\nicread_def " + def + "\nicread_routing " + rte +
                                                "\nicwrite_def -routing " + routed + "\n");
    ztest::RunResult r = ztest::run({CONVOX, "-Q", "-d", "back.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path());
    if (r.out.find("[write_def]:" + routed + " written.") != std::string::npos) return routed;
    ADD_FAILURE() << r.out << r.err;
    return "";
  }
  // Whether KLayout finds the DEF's 11 nets each in one piece touching no other.
  static void expect_whole_nets(const std::string &lef, const std::string &routed) {
    judge::Judged nets = judge::check_nets(lef, routed);
    EXPECT_EQ(nets.nets.size(), 11u) << nets.log;
    for (const auto &[net, n] : nets.nets) EXPECT_TRUE(n.parts == 1 && n.shorts == 0) << net << "\n" << nets.log;
  }
  // Makes the ISPD sample's native files from its LEF and DEF.
  void translate_ispd(const std::string &lef, const std::string &def) {
    ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
    ztest::write_file(dir.file("t.tcl"), "icread_lef " + lef + "\nicread_def " + def +
                                             "\nicwrite_ic ispd\nicwrite_placement ispd.pl1\n");
    ASSERT_EQ(ztest::run({CONVOX, "-Q", "-d", "t.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path()).status, 0);
  }
};

// qrouter's grid: one pitch per axis for every layer, its first line (from
// the ports it reports over obstructions) and its channel counts.
struct QrouterGrid {
  Axis x, y;
  bool placed = false;
};

QrouterGrid qrouter_grid(const std::string &qrouter, const ztest::TempDir &dir, const std::vector<std::string> &lefs,
                         const std::string &def) {
  std::string s = "verbose 4\n";
  for (const std::string &l : lefs) s += "read_lef " + l + "\n";
  s += "read_def " + def + "\nquit\n";
  ztest::write_file(dir.file("q.tcl"), s);
  ztest::RunResult r = ztest::run({qrouter, "-nog", "-noc", "-s", "q.tcl"}, {}, dir.path());
  std::string text = r.out + r.err;
  QrouterGrid q;
  std::smatch m;
  if (std::regex_search(text, m, std::regex("Number of x channels is (\\d+)"))) q.x.count = std::stoi(m[1]);
  if (std::regex_search(text, m, std::regex("Number of y channels is (\\d+)"))) q.y.count = std::stoi(m[1]);
  // "Port overlaps obstruction at grid I J, position X Y": two different
  // columns and rows give the pitch, one the first line.
  std::regex port("at grid (\\d+) (\\d+), position (\\S+) (\\S+)");
  std::vector<std::array<double, 4>> seen;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), port); it != std::sregex_iterator(); ++it)
    seen.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  for (const auto &a : seen)
    for (const auto &b : seen) {
      if (a[0] != b[0] && !q.x.step) q.x.step = (a[2] - b[2]) / (a[0] - b[0]);
      if (a[1] != b[1] && !q.y.step) q.y.step = (a[3] - b[3]) / (a[1] - b[1]);
    }
  if (!seen.empty() && q.x.step && q.y.step) {
    q.x.start = seen[0][2] - seen[0][0] * q.x.step;
    q.y.start = seen[0][3] - seen[0][1] * q.y.step;
    q.placed = true;
  }
  // Without ports to place the grid, the pitch it says it routes layers at.
  std::regex pitch("(Vertical|Horizontal) route layer at non-minimum pitch \\S+  Using smaller pitch ([0-9.]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pitch); it != std::sregex_iterator(); ++it)
    ((*it)[1] == "Vertical" ? q.x : q.y).step = q.placed ? ((*it)[1] == "Vertical" ? q.x : q.y).step : std::stod((*it)[2]);
  return q;
}

TEST_F(GridRealProgram, GcdLayersFollowTheTracksQrouterAndKlayout) {
  write_gcd_files(dir);
  const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
  const std::string def = ztest::read_file(dir.file("gcd.def"));
  auto tracks = def_tracks(def);
  ASSERT_EQ(tracks.size(), 10u);
  build("gcd", tracks, {"metal1", "metal2"});
  EXPECT_THAT(out, ::testing::HasSubstr("Determining routing grid...\n"));
  expect_tracks(tracks);
  // Extracted from the pins (all on metal1): on the tracks' steps metal1's
  // columns fall on its tracks.  Its pins are mostly bars taller than the
  // 0.14 row step, which vote by their middles alone: the rows' offset is
  // 0.055, not the tracks' 0.07.  On the technology's pitches metal1 takes
  // 0.14 both ways (the x tracks are metal2's 0.19 apart); the layers above
  // have no pins, and with a pitch other than the layer below's their
  // offsets are 0.
  EXPECT_NEAR(extracted("offsets", "metal1", "x").second, track_offset(tracks["metal1"].x), 1e-6);
  EXPECT_NEAR(extracted("offsets", "metal1", "y").second, 0.055, 1e-6);
  EXPECT_EQ(extracted("extracted", "metal1", "x"), std::make_pair(0.14, 0.105));
  EXPECT_EQ(extracted("extracted", "metal1", "y"), std::make_pair(0.14, 0.055));
  EXPECT_EQ(extracted("extracted", "metal2", "y"), std::make_pair(0.19, 0.0));

  if (std::string qrouter = ztest::installed("qrouter"); !qrouter.empty()) {
    QrouterGrid q = qrouter_grid(qrouter, dir, {data + "Nangate45_tech.lef", data + "Nangate45_stdcell.lef"},
                                 dir.file("gcd.def"));
    ASSERT_TRUE(q.placed) << "qrouter reported no port positions";
    // qrouter routes every layer on the grid of the smallest pitches, which
    // are metal1's to metal3's tracks: its channels are lines of their grids.
    for (const char *layer : {"metal1", "metal2", "metal3"}) {
      expect_lines_of(grids[layer].x, q.x.start, q.x.step, q.x.count, std::string(layer) + " x against qrouter");
      expect_lines_of(grids[layer].y, q.y.start, q.y.step, q.y.count, std::string(layer) + " y against qrouter");
    }
  }
  std::string klayout = ztest::installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  const std::vector<std::string> layers = {"metal1", "metal2"};
  const std::vector<std::string> diffs = mark_differences(
      klayout, data + "Nangate45_tech.lef," + data + "Nangate45_stdcell.lef", dir.file("gcd.def"), layers, true);
  for (size_t k = 0; k < layers.size(); k++) EXPECT_EQ(diffs[k], "") << layers[k];
}

#ifdef CONVOX
TEST_F(GridRealProgram, Ispd18LayersFollowTheTracksQrouterAndKlayout) {
  const std::string data = std::string(TEST_DATA_DIR) + "/ispd18/";
  const std::string lef = data + "ispd18_sample.input.lef", def = data + "ispd18_sample.input.def";
  translate_ispd(lef, def);
  auto tracks = def_tracks(ztest::read_file(def));
  ASSERT_EQ(tracks.size(), 9u);
  build("ispd", tracks, {"Metal1", "Metal2"});
  expect_tracks(tracks);
  // The pins lie on Metal1's rows: both extractions give the tracks' 0.19
  // step and 0.095 offset.  In x the pins' ranges give 55 votes to 0.09
  // and 54 to the tracks' 0.1, and the offset is the one with the most.
  for (const char *section : {"offsets", "extracted"}) {
    auto [step, offset] = extracted(section, "Metal1", "y");
    EXPECT_NEAR(step, 0.19, 1e-6) << section;
    EXPECT_NEAR(offset, track_offset(tracks["Metal1"].y), 1e-6) << section;
  }
  EXPECT_EQ(extracted("offsets", "Metal1", "x"), std::make_pair(0.2, 0.09));

  if (std::string qrouter = ztest::installed("qrouter"); !qrouter.empty()) {
    QrouterGrid q = qrouter_grid(qrouter, dir, {lef}, def);
    // qrouter takes the smallest pitch, Metal1's 0.19, for both axes: the
    // rows agree with the tracks' y step; the tracks' columns are 0.2 apart.
    EXPECT_NEAR(q.y.step, grids["Metal1"].y.step, 1e-6);
    EXPECT_NEAR(q.x.step, 0.19, 1e-6);
    EXPECT_NEAR(grids["Metal1"].x.step, 0.2, 1e-6);
    EXPECT_GT(q.x.count, 0);
  }
  std::string klayout = ztest::installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  const std::vector<std::string> layers = {"Metal1", "Metal2"};
  const std::vector<std::string> diffs = mark_differences(klayout, lef, def, layers, false);
  for (size_t k = 0; k < layers.size(); k++) EXPECT_EQ(diffs[k], "") << layers[k];
}

// Every connection of every net of the sample searched once in net order,
// each path written into the grid before the next, nothing ripped up; the
// grid's routing made tiles, traced by the router in the planes: no net is
// left open and no routing touches another net's tile.  Written out and
// made a routed DEF by the translator, KLayout finds no short and no open.
// Its rule deck finds the via pads of Metal2 below the minimum area (the
// search does not yet grow them); the via checks keep every pad its
// spacing from the pins.
TEST_F(GridRealProgram, Ispd18ConnectionsSearchedOnceInNetOrder) {
  const std::string data = std::string(TEST_DATA_DIR) + "/ispd18/";
  translate_ispd(data + "ispd18_sample.input.lef", data + "ispd18_sample.input.def");
  auto tracks = def_tracks(ztest::read_file(data + "ispd18_sample.input.def"));
  build("ispd", tracks, {});
  std::string s = grid_mode_script(tracks);
  s += "icgrid create\nputs \"workload <[probe_grid connect]>\"\nprobe_grid convert\n"
       "puts \"open <[probe_grid open]> touching <[probe_grid touching]>\"\nicoutput ispd.rte\n";
  ztest::write_file(dir.file("w.tcl"), s);
  ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "w.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("workload <connections (\\d+) found (\\d+) failed (\\d+) vias (\\d+)")))
      << r.out << r.err;
  std::cout << m[0] << "\n";
  EXPECT_GT(std::stoi(m[1]), 10);
  EXPECT_EQ(m[1], m[2]) << r.out;
  EXPECT_GT(std::stoi(m[4]), 0);
  EXPECT_THAT(r.out, ::testing::HasSubstr("open <> touching <>")) << r.out << r.err;

  const std::string lef = data + "ispd18_sample.input.lef";
  const std::string routed = routed_def(lef, data + "ispd18_sample.input.def", "ispd.rte");
  ASSERT_FALSE(routed.empty());
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  expect_whole_nets(lef, routed);
  EXPECT_EQ(judge::violated(judge::check_rules(lef, routed)), "Metal2.area 5 ");
}

// The verifier's errors on the sample's routing: `count` via pads of
// Metal2 below the minimum area (the search does not yet grow them), as
// KLayout's deck finds, and nothing else.
void expect_only_small_metal2_pads(const std::string &err, size_t count) {
  std::vector<std::string> errors;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ERROR[", 0) == 0) errors.push_back(line);
  ASSERT_EQ(errors.size(), count) << err;
  for (const std::string &e : errors) {
    EXPECT_THAT(e, ::testing::StartsWith("ERROR[verify_minarea]:net:")) << err;
    EXPECT_THAT(e, ::testing::EndsWith("layer:Metal2")) << err;
  }
}

// The sample routed by the grid router, net by net behind icroutenet and
// by negotiation behind icmaze_prerouter: the nets left open are listed
// through the grid's own connectivity before (all 11) and after (none), the
// verifier checks the grid's routing (the real planes rebuilt from the
// grid) and finds what KLayout's deck finds of Metal2, a second run writes
// the same routing file, and that file read back by the translator gives a
// DEF in which KLayout finds each net in one piece touching no other.
TEST_F(GridRealProgram, Ispd18NetsRoutedByTheGridRouter) {
  const std::string data = std::string(TEST_DATA_DIR) + "/ispd18/";
  const std::string lef = data + "ispd18_sample.input.lef", def = data + "ispd18_sample.input.def";
  translate_ispd(lef, def);
  const struct {
    const char *name, *routing, *said, *deck;
    size_t small_pads;
  } cases[] = {
      {"icroutenet", "foreach n $open { puts \"route $n [icroutenet $n]\" }\n", "route net1239 1\n",
       "Metal1.spacing.w0.1.prl0.0 1 Metal2.area 4 ", 4},
      {"icmaze_prerouter", "icmaze_prerouter\n", "Routing converged in 1 iterations.\n", "Metal2.area 7 ", 7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string s = grid_mode_script(def_tracks(ztest::read_file(def)));
    s += std::string("icgrid create\nset open [icnet status -names]\nputs \"before <[llength $open]>\"\n") + c.routing +
         "puts \"after <[icnet status -names]>\"\nicverify\nicoutput ispd.rte\n";
    ztest::write_file(dir.file("n.tcl"), s);
    ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "n.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path());
    EXPECT_THAT(r.out, ::testing::HasSubstr("before <11>")) << r.out << r.err;
    EXPECT_THAT(r.out, ::testing::HasSubstr(c.said)) << r.out << r.err;
    EXPECT_THAT(r.out, ::testing::Not(::testing::ContainsRegex("route \\S+ 0\n"))) << r.out << r.err;
    EXPECT_THAT(r.out, ::testing::HasSubstr("after <>")) << r.out << r.err;
    expect_only_small_metal2_pads(r.err, c.small_pads);
    // A second run with the same seed writes the same file.
    const std::string written = file("ispd.rte");
    ztest::run({WIRLEX, "-n", "-d", "n.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path());
    EXPECT_TRUE(file("ispd.rte") == written);
    const std::string routed = routed_def(lef, def, "ispd.rte");
    ASSERT_FALSE(routed.empty());
    if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
    expect_whole_nets(lef, routed);
    // The deck's findings, pinned: small Metal2 pads of stacked vias (the
    // search grows no pads to the minimum area) and, net by net, a notch of
    // net1235's own metal: its wire comes down beside its own pin, the gap
    // filled makes metal 0.16 wide, 0.095 below its wire along the next
    // row.  No wire comes within 0.1 of the 0.11-wide arm of the unused pin
    // inst4132 A where it ends in the pin's thin bar.  The notches between a
    // via's Metal1 pad and the net's own L-shaped pin are filled: icoutput's
    // notch fill runs on the real planes rebuilt from the grid.
    EXPECT_EQ(judge::violated(judge::check_rules(lef, routed)), c.deck);
  }
}

// In the semi-gridless mode a path goes into the grid only as gridless
// pieces, which the search does not make: every connection fails with a
// warning, nothing is marked in the grid and all 11 nets stay open, net by
// net and by negotiation: no route is reported made that the grid lacks.
TEST_F(GridRealProgram, Ispd18SemiModeRoutesNothingItCannotWrite) {
  const std::string data = std::string(TEST_DATA_DIR) + "/ispd18/";
  const std::string def = data + "ispd18_sample.input.def";
  translate_ispd(data + "ispd18_sample.input.lef", def);
  const struct {
    const char *name, *routing, *routine;
  } cases[] = {
      {"icroutenet", "foreach n $open { puts \"route $n [icroutenet $n]\" }\n", "grRoute"},
      {"icmaze_prerouter", "icmaze_prerouter\n", "grGroute"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string s = grid_mode_script(def_tracks(ztest::read_file(def)), "semi");
    s += std::string("icgrid create\nset open [icnet status -names]\n") + c.routing +
         "puts \"after <[llength [icnet status -names]]>\"\nputs \"marks <[probe_grid netmarks]>\"\n";
    ztest::write_file(dir.file("s.tcl"), s);
    ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "s.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path());
    const std::string text = r.out + r.err;
    EXPECT_THAT(r.out, ::testing::Not(::testing::ContainsRegex("route \\S+ 1\n"))) << text;
    EXPECT_THAT(r.out, ::testing::HasSubstr("after <11>")) << text;
    EXPECT_THAT(r.err, ::testing::ContainsRegex(std::string("WARNING\\[") + c.routine +
                                                "\\]:Path of net:11 has no gridless pieces to write; net not routed\\.\n"))
        << text;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("marks <([^>]*)>"))) << text;
    std::istringstream counts(m[1].str());
    std::string net;
    int nets = 0;
    for (int n; counts >> net >> n; nets++) EXPECT_EQ(n, 0) << net;
    EXPECT_EQ(nets, 11) << text;
  }
}

// The sample's connections written into the grid, then taken out again by
// the deletion commands in the grid mode: one net by name, or every net in
// an area over the whole design.  What the grid keeps is made tiles and
// traced: the deleted nets are open, the others are not.
TEST_F(GridRealProgram, Ispd18DeletedNetsLeaveTheGrid) {
  const std::string data = std::string(TEST_DATA_DIR) + "/ispd18/";
  translate_ispd(data + "ispd18_sample.input.lef", data + "ispd18_sample.input.def");
  auto tracks = def_tracks(ztest::read_file(data + "ispd18_sample.input.def"));
  std::string start = grid_mode_script(tracks);
  start += "icgrid create\nputs \"workload <[probe_grid connect]>\"\n";
  const struct {
    const char *deletion, *open;
  } cases[] = {
      {"icdelete_net net1240", "net1240 "},
      {"icdelete_routing -1000 -1000 1000 1000", "net1240 net1236 net1238 net1232 net1235 net1233 net1234 "
                                                  "net1237 net1230 net1231 net1239 "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.deletion);
    ztest::write_file(dir.file("d.tcl"), start + c.deletion +
                                             "\nprobe_grid convert\nputs \"open <[probe_grid open]>\"\n");
    ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "d.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path());
    ASSERT_THAT(r.out, ::testing::HasSubstr("failed 0 ")) << r.out << r.err;
    EXPECT_THAT(r.out, ::testing::HasSubstr(std::string("open <") + c.open + ">")) << r.out << r.err;
  }
}

// The sample's connections written into the grid, then made tiles by
// icgrid convert, which frees the grid; the verifier finds only the small
// Metal2 pads.
TEST_F(GridRealProgram, Ispd18ConvertedGridVerifiesClean) {
  const std::string data = std::string(TEST_DATA_DIR) + "/ispd18/";
  translate_ispd(data + "ispd18_sample.input.lef", data + "ispd18_sample.input.def");
  std::string s = grid_mode_script(def_tracks(ztest::read_file(data + "ispd18_sample.input.def")));
  s += "icgrid create\nputs \"workload <[probe_grid connect]>\"\nicgrid convert\n"
       "puts \"probe [catch {probe_grid size}]\"\nicverify\n";
  ztest::write_file(dir.file("v.tcl"), s);
  ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "v.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path());
  EXPECT_THAT(r.out, ::testing::HasSubstr("failed 0 ")) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("probe 1\n")) << r.out;  // no grid left
  expect_only_small_metal2_pads(r.err, 5);
}

// The sample's connections written into the grid and out to a routing
// file; the file restored in the grid mode goes back into a grid built
// again (each net's entries counted), and written out once more it keeps
// every net whole: KLayout finds each in one piece and touching no other.
TEST_F(GridRealProgram, Ispd18RoutingFileRestoredIntoTheGrid) {
  const std::string data = std::string(TEST_DATA_DIR) + "/ispd18/";
  const std::string lef = data + "ispd18_sample.input.lef", def = data + "ispd18_sample.input.def";
  translate_ispd(lef, def);
  auto tracks = def_tracks(ztest::read_file(def));
  std::string s = grid_mode_script(tracks);
  s += "icgrid create\nputs \"workload <[probe_grid connect]>\"\nprobe_grid convert\nicoutput a.rte\n"
       "icrestore a.rte\nputs \"restored <[probe_grid netmarks]>\"\nicoutput b.rte\n";
  ztest::write_file(dir.file("r.tcl"), s);
  ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "r.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path());
  // The grid is built by icgrid create and again by the restore.
  size_t builds = 0;
  for (size_t at = r.out.find("Determining routing grid..."); at != std::string::npos;
       at = r.out.find("Determining routing grid...", at + 1))
    builds++;
  EXPECT_EQ(builds, 2u) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("restored <([^>]*)>"))) << r.out << r.err;
  std::cout << m[0] << "\n";
  std::istringstream counts(m[1].str());
  std::string net;
  int n, nets = 0;
  while (counts >> net >> n) {
    nets++;
    EXPECT_GT(n, 10) << net;
  }
  EXPECT_EQ(nets, 11);
  // Restored alone into a fresh grid, the real planes keep the whole
  // routing: the verifier finds only the five small Metal2 pads.
  ztest::write_file(dir.file("v.tcl"), grid_mode_script(tracks) + "icgrid create\nicrestore a.rte\nicverify\n");
  r = ztest::run({WIRLEX, "-n", "-d", "v.tcl", "ispd"}, {{"ICDIR", icdir}}, dir.path());
  expect_only_small_metal2_pads(r.err, 5);
  const std::string routed = routed_def(lef, def, "b.rte");
  ASSERT_FALSE(routed.empty());
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  expect_whole_nets(lef, routed);
}
#endif

}  // namespace
