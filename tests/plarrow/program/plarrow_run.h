// The global router run as a program in a temporary folder holding the
// fixture design (tests/data/plarrow, its placement included) and an
// install root.
#pragma once
#include <string>
#include <vector>

#include "testsupport.h"

class PlarrowRun {
 public:
  ztest::TempDir dir;
  std::string icdir = dir.file("icdir");

  PlarrowRun() {
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/global_route"});
    for (const char *e : {"par", "lib", "ckt", "con", "pl1"})
      ztest::run({"/bin/cp", std::string(TEST_DATA_DIR) + "/plarrow/chip." + e, dir.file(std::string("chip.") + e)});
  }
  ztest::RunResult plarrow(const std::vector<std::string> &args, bool with_icdir = true) {
    std::vector<std::string> argv{PLARROW};
    argv.insert(argv.end(), args.begin(), args.end());
    return ztest::run(argv, {{"ICDIR", with_icdir ? icdir : ""}}, dir.path());
  }
  std::string file(const std::string &name) { return ztest::read_file(dir.file(name)); }
  void write(const std::string &name, const std::string &text) { ztest::write_file(dir.file(name), text); }
  // Adds lines to the fixture's parameter file.
  void add_parameters(const std::string &lines) { write("chip.par", file("chip.par") + lines); }
  bool exists(const std::string &name) { return ztest::file_exists(dir.file(name)); }
};
