// An X server of its own for the window tests: Xvfb picks a free display
// number itself (-displayfd), so parallel tests never share one.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport.h"

namespace ztest {

class Xvfb {
 public:
  // screen: Xvfb's "WIDTHxHEIGHTxDEPTH".
  explicit Xvfb(const char *screen = "640x480x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
             static_cast<char *>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb &) = delete;
  Xvfb &operator=(const Xvfb &) = delete;
  // Empty when no server could be started.
  const std::string &display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// An RGB screenshot of the whole screen (ImageMagick's import).
class Screenshot {
 public:
  Screenshot(const std::string &display, const std::string &path) {
    RunResult r = run({"/usr/bin/import", "-display", display, "-window", "root", "-depth", "8", "ppm:" + path});
    if (r.status == 0) load(path);
  }
  bool ok() const { return width_ > 0; }
  // "r,g,b" of a pixel.
  std::string pixel(int x, int y) const {
    size_t at = (static_cast<size_t>(y) * width_ + x) * 3;
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return "outside";
    return std::to_string(data_[at]) + "," + std::to_string(data_[at + 1]) + "," + std::to_string(data_[at + 2]);
  }

  // The smallest box {x1, y1, x2, y2} holding every pixel of the colour
  // "r,g,b" in the region; x1 > x2 when there is none.
  std::vector<int> bbox_of(const std::string &rgb, int x1, int y1, int x2, int y2) const {
    std::vector<int> box = {x2 + 1, y2 + 1, x1 - 1, y1 - 1};
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++)
        if (pixel(x, y) == rgb) box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    return box;
  }

  // Reads a binary PPM (P6) with 8-bit samples.
  void load(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic;
    auto number = [&in](int &n) {
      while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
      in >> n;
    };
    number(width_);
    number(height_);
    number(maxval);
    in.get();
    if (magic != "P6" || maxval != 255) {
      width_ = 0;
      return;
    }
    data_.resize(static_cast<size_t>(width_) * height_ * 3);
    in.read(reinterpret_cast<char *>(data_.data()), static_cast<std::streamsize>(data_.size()));
  }
  Screenshot() = default;

 private:
  int width_ = 0, height_ = 0;
  std::vector<unsigned char> data_;
};

// Tcl procedures of a window script under test: a design point as a screen
// point (screen_of), its "at NAME X Y" line (at), a screenshot after a
// full redraw (shot), and the world box the canvas shows, "box NAME W H X1
// Y1 X2 Y2" in user units (view_box).
inline constexpr const char *kScreenHelpers = R"(
proc screen_of {x y} {
  lassign [icposition screen $x $y] px py
  list [expr {$px + [winfo rootx .c]}] [expr {$py + [winfo rooty .c]}]
}
proc at {name x y} { puts "at $name [screen_of $x $y]" }
proc shot {path} { update; icredraw; update; exec import -window root -depth 8 ppm:$path }
proc view_box {name} {
  set w [winfo width .c]; set h [winfo height .c]
  lassign [icposition screen 0 0] ax ay; lassign [icposition screen 10 10] bx by
  set span [expr {20000.0 / (($bx - $ax) / 10.0)}]
  lassign [icposition screen $span $span] bx by
  set s [expr {double($bx - $ax) / $span}]
  set x1 [expr {-$ax / $s}]; set y2 [expr {$ay / $s}]
  puts "box $name $w $h $x1 [expr {$y2 - $h / $s}] [expr {$x1 + $w / $s}] $y2"
}
)";

// KLayout's image of one layer of a DEF over its LEF files for a "box NAME
// W H X1 Y1 X2 Y2" line (tests/tools/klayout_layer_image.py: solid on
// black), as a PPM beside the PNG; with a probe point its output names the
// nets there.  A plain KLayout batch start, so that a test run's job
// server takes it without KLayout's start-up; the test's own time limit
// bounds it.
inline RunResult klayout_layer_image(const std::string &tools, const std::string &lefs, const std::string &def,
                                     const std::string &gds_layer, const std::string &box_line,
                                     const std::string &png, const std::string &home, const std::string &probe = "") {
  std::istringstream words(box_line);
  std::string word, name, w, h, x1, y1, x2, y2;
  words >> word >> name >> w >> h >> x1 >> y1 >> x2 >> y2;
  std::vector<std::string> argv = {"/usr/bin/klayout", "-b", "-r", tools + "/klayout_layer_image.py",
                                   "-rd", "lefs=" + lefs, "-rd", "design=" + def, "-rd", "layer=" + gds_layer,
                                   "-rd", "box=" + x1 + "," + y1 + "," + x2 + "," + y2,
                                   "-rd", "width=" + w, "-rd", "height=" + h, "-rd", "out=" + png};
  if (!probe.empty()) argv.insert(argv.end(), {"-rd", "probe=" + probe});
  RunResult r = run(argv, {{"HOME", home}});
  run({"/usr/bin/convert", png, "-depth", "8", "ppm:" + png.substr(0, png.rfind('.')) + ".ppm"});
  return r;
}

// Pixels of the canvas (at cx, cy on the screen) whose painting (not
// black) differs from the other image's, among those whose 3 x 3
// neighbourhood is all painted or all bare in both images (within one
// pixel of an edge the rounding of either may fall either way); and how
// many of those the screen painted.
inline std::pair<int, int> painting_differences(const Screenshot &screen, int cx, int cy, const Screenshot &other,
                                                int w, int h) {
  const std::string black = "0,0,0";
  // Each image's painting of the canvas, read once: the neighbourhoods
  // below look at every pixel nine times.
  std::vector<bool> ours(w * h), theirs(w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      ours[y * w + x] = screen.pixel(cx + x, cy + y) != black;
      theirs[y * w + x] = other.pixel(x, y) != black;
    }
  int differ = 0, painted_count = 0;
  for (int y = 1; y < h - 1; y++)
    for (int x = 1; x < w - 1; x++) {
      bool uniform = true;
      const bool a = ours[y * w + x], b = theirs[y * w + x];
      for (int dy = -1; dy <= 1 && uniform; dy++)
        for (int dx = -1; dx <= 1 && uniform; dx++)
          uniform = ours[(y + dy) * w + x + dx] == a && theirs[(y + dy) * w + x + dx] == b;
      if (!uniform) continue;
      differ += a != b;
      painted_count += a;
    }
  return {differ, painted_count};
}

// A run that printed "canvas X Y" and shot each layer alone, in full view
// and zoomed (NAME.ppm in the folder for each "box NAME W H X1 Y1 X2 Y2"
// line, NAME being LAYER_full or LAYER_zoom): each shot paints what KLayout
// paints of the same layer (its GDS layer/datatype given beside its name)
// of the DEF over the LEF files, or of the GDS stream without LEF files.
inline void expect_layer_shots_match_klayout(
    const std::string &out, const TempDir &dir, const std::string &tools, const std::string &lefs,
    const std::string &def,
    const std::vector<std::pair<std::string, std::string>> &layers = {{"metal2", "5/0"}, {"metal3", "7/0"}}) {
  int cx = 0, cy = 0;
  ASSERT_EQ(sscanf(out.substr(out.find("\ncanvas ") + 8).c_str(), "%d %d", &cx, &cy), 2) << out;
  for (const auto &[layer, gds_layer] : layers)
    for (const char *view : {"full", "zoom"}) {
      const std::string name = layer + "_" + view;
      SCOPED_TRACE(name);
      const size_t at = out.find("box " + name + " ");
      ASSERT_NE(at, std::string::npos) << out;
      const std::string line = out.substr(at, out.find('\n', at) - at);
      int w = 0, h = 0;
      sscanf(line.c_str() + 5 + name.size(), "%d %d", &w, &h);
      RunResult k = klayout_layer_image(tools, lefs, def, gds_layer, line,
                                        dir.file("k_" + name + ".png"), dir.path());
      Screenshot screen, theirs;
      screen.load(dir.file(name + ".ppm"));
      theirs.load(dir.file("k_" + name + ".ppm"));
      ASSERT_TRUE(screen.ok() && theirs.ok()) << k.out << k.err;
      auto [differ, painted] = painting_differences(screen, cx, cy, theirs, w, h);
      EXPECT_EQ(differ, 0) << line;
      EXPECT_GT(painted, 50) << line;  // the layer is there to compare
    }
}

// The screen points of the "at NAME X Y" lines of a run's output.
inline std::map<std::string, std::pair<int, int>> at_points(const std::string &out) {
  std::map<std::string, std::pair<int, int>> points;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string at, name;
    int x, y;
    if (words >> at >> name >> x >> y && at == "at") points[name] = {x, y};
  }
  return points;
}

}  // namespace ztest
