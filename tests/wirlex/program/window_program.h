// The router program with its window on a test X server: a design in a
// temporary folder, an install root with the window scripts, and a script
// whose "at NAME X Y" lines name screen points that the test reads from
// the screenshots the script takes.  Every run is bounded in time.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../pictrel/xvfb.h"
#include "maze_design.h"
#include "testsupport.h"

class WindowProgram : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  std::unique_ptr<ztest::Xvfb> xvfb;
  std::map<std::string, std::pair<int, int>> points;  // "at" lines of the last run
  std::string design = "d";

  // The script's helpers beside the screen helpers: clicks at design
  // points (run in the background while the router waits for them).
  static constexpr const char *kHelpers = R"(
proc clicks {args} {
  set words {sleep 0.8}
  foreach {x y} $args {
    lassign [screen_of $x $y] px py
    append words "; xdotool mousemove $px $py click 1; sleep 0.4"
  }
  exec sh -c $words &
}
)";

  void SetUp() override {
    std::string icdir = dir.file("icdir");
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/routing", icdir + "/tcl/gui", icdir + "/tcl/common"});
    ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
    for (const char *f : {"gui/wirlex.tcl", "gui/window.tcl", "common/exit.tcl"})
      ztest::run({"/bin/cp", std::string(WIRLEX_GUI_DIR) + "/" + f, icdir + "/tcl/" + f});
    xvfb = std::make_unique<ztest::Xvfb>("1024x768x24");
    if (xvfb->display().empty()) GTEST_SKIP() << "no X display: Xvfb could not be started";
  }
  void generate(const std::vector<std::string> &options = {}) {
    ztest::RunResult r = ztest::maze_design(dir.path(), options);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  // Runs the router on the design with the script, in the window unless
  // `display` is empty; at most 120 seconds.
  std::string script(const std::string &text, const std::vector<std::string> &options = {},
                     bool with_display = true) {
    ztest::write_file(dir.file("s.tcl"), ztest::kScreenHelpers + (kHelpers + text));
    std::vector<std::string> argv = {"/usr/bin/timeout", "120", WIRLEX, "-d", "s.tcl"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(design);
    std::map<std::string, std::string> env = {{"ICDIR", dir.file("icdir")}, {"HOME", dir.path()}};
    env["DISPLAY"] = with_display ? xvfb->display() : "";
    ztest::RunResult r = ztest::run(argv, env, dir.path());
    points = ztest::at_points(r.out);
    return r.out + r.err;
  }
  // The colour at a named point of a screenshot (or "missing").
  std::string colour(const ztest::Screenshot &shot, const std::string &name, int dx = 0, int dy = 0) {
    auto it = points.find(name);
    if (it == points.end()) return "missing " + name;
    return shot.pixel(it->second.first + dx, it->second.second + dy);
  }
  ztest::Screenshot shot(const std::string &name) {
    ztest::Screenshot s;
    s.load(dir.file(name));
    return s;
  }
  // The value of a "key=..." line (the router's own messages may stand
  // before it on the line: they are flushed apart from the script's).
  static std::string value(const std::string &out, const std::string &key) {
    size_t at = out.find("\n" + key + "=");
    if (at == std::string::npos) at = out.find(key + "=");
    else at++;
    if (at == std::string::npos) return "missing " + key;
    at += key.size() + 1;
    return out.substr(at, out.find('\n', at) - at);
  }
};
