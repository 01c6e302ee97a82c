// Round trips of a constraints file through the constraints writer: read,
// write, read what was written, write again. Each read and write runs the
// current test again in a fresh process (the stores have no full reset),
// which finds the file to read in its environment: the test's own set-up
// builds the design, and its body takes the child's part
// (if (const char *in = constest::child_input()) { read in; child_write(); }).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "constraints.h"
#include "netlist.h"
#include "testsupport.h"

namespace constest {

inline constexpr const char *kInputVar = "CONS_ROUND_TRIP_IN";
inline constexpr const char *kOutputVar = "CONS_ROUND_TRIP_OUT";

// In a child: the constraints file to read; null in the test itself.
inline const char *child_input() { return getenv(kInputVar); }

// The child's last part: every section with every filter written.
inline void child_write() {
  FILE *fp = fopen(getenv(kOutputVar), "w");
  ASSERT_NE(fp, nullptr) << getenv(kOutputVar);
  Ynetlist_constraints(fp, CONS_ALL_KINDS, YNETLIST_ALL_FILTERS);
  fclose(fp);
}

// The current test run in a fresh process as a child reading in, writing out.
inline ztest::RunResult write_after_read(const std::string &in, const std::string &out) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  exe[n] = '\0';
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  return ztest::run({exe, filter}, {{kInputVar, in}, {kOutputVar, out}});
}

struct RoundTrip {
  ztest::RunResult first, second;  // the two children
  std::string text, again;         // the first and the second write
};

// in -> dir/o1.con -> dir/o2.con.
inline RoundTrip round_trip(const std::string &in, const ztest::TempDir &dir) {
  RoundTrip r;
  std::string o1 = dir.file("o1.con"), o2 = dir.file("o2.con");
  r.first = write_after_read(in, o1);
  if (r.first.status == 0) r.text = ztest::read_file(o1);
  r.second = write_after_read(o1, o2);
  if (r.second.status == 0) r.again = ztest::read_file(o2);
  return r;
}

}  // namespace constest
