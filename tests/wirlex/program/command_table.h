// The router program run on the small designs of tests/data/wirlex (chip:
// three inverters and a macro; pads: the same with pads) in a temporary
// folder: one script of rows, each row's messages and its code and result
// compared byte for byte, in order.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport.h"

inline const std::string kData = std::string(TEST_DATA_DIR) + "/wirlex/";

// A script line and what it prints: its messages, then "=<code><<result>>".
struct Row {
  const char *line;
  const char *said;
};

class CommandTable : public ::testing::Test {
 protected:
  ztest::TempDir dir;

  void SetUp() override {
    const std::string icdir = dir.file("icdir");
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/routing"});
    ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
    for (const char *e : {"par", "lib", "ckt", "pl1", "con"})
      ztest::run({"/bin/cp", kData + "program/chip." + e, dir.file(std::string("chip.") + e)});
    for (const char *e : {"lib", "ckt", "pl1", "con"})
      ztest::run({"/bin/cp", kData + "pads/pads." + e, dir.file(std::string("pads.") + e)});
    ztest::run({"/bin/cp", kData + "program/chip.par", dir.file("pads.par")});
  }

  // Runs the rows in one script on the design (messages and output in the
  // order they were made) and compares each row's share.
  void run_rows(const std::string &design, const std::vector<Row> &rows) {
    std::string script;
    for (const Row &r : rows) script += "puts @@\nset c [catch {" + std::string(r.line) + "} r]\nputs \"=$c<$r>\"\n";
    ztest::write_file(dir.file("s.tcl"), script);
    const std::string command = "ICDIR=icdir '" + std::string(WIRLEX) + "' -n -d s.tcl " + design + " 2>&1";
    auto run = ztest::run({"/bin/sh", "-c", command}, {}, dir.path());
    std::vector<std::string> parts;
    const std::string &out = run.out;
    size_t at = out.find("@@\n");
    ASSERT_NE(at, std::string::npos) << out;
    while (at != std::string::npos) {
      size_t next = out.find("@@\n", at + 3);
      parts.push_back(out.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3));
      at = next;
    }
    // The end of the run follows the last row.
    std::string &last = parts.back();
    last = last.substr(0, last.find("Resources:"));
    ASSERT_EQ(parts.size(), rows.size());
    for (size_t i = 0; i < rows.size(); i++) EXPECT_EQ(parts[i], rows[i].said) << rows[i].line;
  }
};
