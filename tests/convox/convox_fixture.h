// Running the translator in a temporary folder with its own install root
// and the gcd example design (gcd.par with the technology, gcd.lib with the
// cells, gcd.ckt).
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

class ConvoxTest : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  std::string icdir = dir.file("icdir");

  void SetUp() override {
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate"});
    ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  }

  // gcd's native files in the folder.
  void add_gcd() {
    std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
    ztest::run({"/bin/cp", data + "nangate45.par", dir.file("gcd.par")});
    ztest::run({"/bin/cp", data + "gcd_nangate45.ckt", dir.file("gcd.ckt")});
    std::string lib = ztest::read_file(data + "nangate45.lib");
    size_t from = lib.find("RULES"), to = lib.find("ENDRULES");
    ztest::write_file(dir.file("gcd.lib"), lib.substr(0, from) + lib.substr(lib.find('\n', to) + 1));
  }

  ztest::RunResult convox(const std::vector<std::string> &args, const std::string &input = "",
                          bool with_icdir = true) {
    std::vector<std::string> argv{CONVOX, "-Q"};
    argv.insert(argv.end(), args.begin(), args.end());
    return ztest::run(argv, {{"ICDIR", with_icdir ? icdir : ""}}, dir.path(), input);
  }

  // A do file in the folder, run on the design.
  ztest::RunResult script(const std::string &text, const std::string &design = "gcd",
                          const std::string &input = "") {
    ztest::write_file(dir.file("run.tcl"), text);
    return convox({"-d", "run.tcl", design}, input);
  }

  // Files of one folder of the test data, copied into the folder under their names.
  void copy_data(const std::string &folder, std::initializer_list<const char *> files) {
    for (const char *f : files)
      ztest::run({"/bin/cp", std::string(TEST_DATA_DIR) + "/" + folder + "/" + f, dir.file(f)});
  }

  std::string file(const std::string &name) { return ztest::read_file(dir.file(name)); }
  bool exists(const std::string &name) { return ztest::file_exists(dir.file(name)); }
};

// Every instance of the design as "I <name> <model> <pins>".
inline constexpr char kInstanceListing[] =
    "foreach i [icinstance tree] { puts \"I [lindex $i 1] [icinstance model $i] [icinstance pins $i]\" }\n";

// A file of the test data.
inline std::string data(const std::string &name) { return std::string(TEST_DATA_DIR) + "/" + name; }

// The lines of a text that contain a word.
inline std::vector<std::string> lines_with(const std::string &text, const std::string &word) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(word) != std::string::npos) found.push_back(line);
  return found;
}
