// The router program run headless on the generated design
// (tests/tools/maze_fixture.py) in a temporary folder, with the test probes
// a script names loaded first.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maze_design.h"
#include "testsupport.h"

class GeneratedDesignProgram : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  std::string probes;  // "load" lines put before every script

  void SetUp() override {
    std::string icdir = dir.file("icdir");
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/routing"});
    ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
  }
  void generate(const std::vector<std::string> &options = {}) {
    ztest::RunResult r = ztest::maze_design(dir.path(), options);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  // The messages of both streams.
  std::string script(const std::string &text) {
    ztest::write_file(dir.file("s.tcl"), probes + text);
    ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "s.tcl", "d"}, {{"ICDIR", dir.file("icdir")}}, dir.path());
    return r.out + r.err;
  }
  std::string file(const std::string &name) { return ztest::read_file(dir.file(name)); }
};
