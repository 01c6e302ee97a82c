// Runs the drawing-window demo program on a test X server.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "testsupport.h"
#include "xvfb.h"

namespace ztest {

inline const std::string TEST_ICDIR = std::string(TEST_SOURCE_DIR) + "/pictrel/icdir";

// The code and result of the demo's DEMO_EVAL script, as "<code> <result>".
inline std::string eval_answer(const RunResult &r) {
  size_t at = r.out.find("eval ");
  if (at == std::string::npos) return "failed: " + r.out + r.err;
  size_t end = r.out.find("\n\npictrel_demo terminated", at);
  return r.out.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

// A script that runs the calls in turn and joins their answers with "|".
inline std::string joined(std::initializer_list<const char *> calls) {
  std::string script = "join [list";
  for (const char *call : calls) script += std::string(" [") + call + "]";
  return script + "] |";
}

// One X server per test; a test skips (with the reason) only when no
// server can be started at all.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (xvfb_->display().empty()) GTEST_SKIP() << "no X display: Xvfb could not be started";
  }
  // The demo with the test install root, a fresh home directory and every
  // symbol bound at load time; `env` adds to or overrides that.
  RunResult demo(std::map<std::string, std::string> env) {
    env.emplace("DISPLAY", xvfb_->display());
    env.emplace("ICDIR", TEST_ICDIR);
    env.emplace("HOME", home_.path());
    env.emplace("LD_BIND_NOW", "1");
    env.emplace("DEMO_SCRIPT", "test.tcl");
    return run({prog("pictrel_demo")}, env, dir_.path());
  }
  std::string display() const { return xvfb_->display(); }
  // Runs the demo and takes a screenshot while its window is open, after
  // its DEMO_EVAL script (whose result stays the answer).
  Screenshot shot(std::map<std::string, std::string> env, RunResult *result = nullptr) {
    std::string path = dir_.file("shot.ppm");
    env["DEMO_EVAL"] = "set ::answer [eval {" + env["DEMO_EVAL"] + "}]; exec import -window root -depth 8 ppm:" +
                       path + "; set ::answer";
    RunResult r = demo(env);
    if (result) *result = r;
    Screenshot screen;
    screen.load(path);
    return screen;
  }
  // Runs `script` as DEMO_EVAL in a window of the GUI script; answers its
  // code and result (eval_answer) and keeps the run in last_.
  std::string eval(const std::string &script, const char *gui = "full.tcl",
                   std::map<std::string, std::string> env = {}) {
    env["DEMO_SCRIPT"] = gui;
    env["DEMO_EVAL"] = script;
    last_ = demo(env);
    return eval_answer(last_);
  }
  // The environment of a demo run that the test starts itself.
  std::map<std::string, std::string> demo_env(const std::string &script) const {
    return {{"DISPLAY", xvfb_->display()}, {"ICDIR", TEST_ICDIR}, {"HOME", home_.path()},
            {"DEMO_SCRIPT", "test.tcl"}, {"DEMO_EVAL", script}};
  }
  // X resources of the class "zorvex", read from ~/.Xdefaults.
  void resources(const std::string &lines) { write_file(home_.file(".Xdefaults"), lines); }

  TempDir home_, dir_;
  std::unique_ptr<Xvfb> xvfb_;
  RunResult last_;
};

}  // namespace ztest
