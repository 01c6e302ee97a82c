// The dependency test and the file names of a flow, on files with chosen
// modification times.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include "testsupport.h"
#include "walk.h"

namespace {

// A file with the given modification time (seconds since the epoch), or none for 0.
void make_file(const std::string &path, long time) {
  if (!time) return;
  ztest::write_file(path, "x");
  struct timeval tv[2] = {{time, 0}, {time, 0}};
  utimes(path.c_str(), tv);
}

struct File {
  const char *name;
  long time;        // 0: missing
  int optional = 0;
};

TEST(Dependencies, AnObjectRunsWhenAnOutputIsMissingOrOlderThanTheNewestInput) {
  struct Case {
    const char *what;
    std::vector<File> inputs, outputs;
    const char *force;
    int expected;
  } cases[] = {
      {"outputs newer", {{"a", 100}, {"b", 200}}, {{"o", 300}}, "", 0},
      {"equal times are up to date", {{"a", 300}}, {{"o", 300}}, "", 0},
      {"one output older than the newest input", {{"a", 100}, {"b", 400}}, {{"o", 500}, {"p", 300}}, "", 1},
      {"a missing output", {{"a", 100}}, {{"o", 300}, {"p", 0}}, "", 1},
      {"a missing optional output", {{"a", 100}}, {{"o", 300}, {"p", 0, 1}}, "", 0},
      {"no output files at all", {{"a", 100}}, {}, "", 1},
      {"missing inputs are ignored", {{"a", 0}}, {{"o", 300}}, "", 0},
      {"force true", {{"a", 100}}, {{"o", 300}}, "true", 1},
      {"any other force text", {{"a", 100}}, {{"o", 300}}, "yes", 0},
  };
  for (const Case &c : cases) {
    ztest::TempDir dir;
    FlowEdge arc;
    arc.other = 0;
    arc.force = c.force;
    for (const File &f : c.inputs) {
      make_file(dir.file(f.name), f.time);
      arc.inputs.push_back({dir.file(f.name), 0, f.optional});
    }
    for (const File &f : c.outputs) {
      make_file(dir.file(f.name), f.time);
      arc.outputs.push_back({dir.file(f.name), 0, f.optional});
    }
    EXPECT_EQ(check_dependencies(arc), c.expected) << c.what;
  }
}

TEST(Dependencies, LinkFilesCountTheirOwnTime) {
  ztest::TempDir dir;
  make_file(dir.file("target"), 500);
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
  struct timeval tv[2] = {{100, 0}, {100, 0}};
  lutimes(dir.file("link").c_str(), tv);
  make_file(dir.file("o"), 300);
  FlowEdge arc;
  arc.outputs.push_back({dir.file("o"), 0, 0});
  arc.inputs.push_back({dir.file("link"), 1, 0});
  EXPECT_EQ(check_dependencies(arc), 0);
  arc.inputs[0].link = 0;
  EXPECT_EQ(check_dependencies(arc), 1);
}

TEST(Dependencies, TheArcsDirectoryBecomesTheWorkingDirectory) {
  ztest::TempDir dir;
  char here[4096];
  ASSERT_TRUE(getcwd(here, sizeof here));
  FlowEdge arc;
  arc.directory = dir.path();
  make_file(dir.file("o"), 300);
  arc.outputs.push_back({"o", 0, 0});
  EXPECT_EQ(check_dependencies(arc), 0);
  char now[4096];
  EXPECT_EQ(std::string(getcwd(now, sizeof now)), std::string(realpath(dir.path().c_str(), here)));
  ASSERT_EQ(chdir("/"), 0);
}

TEST(Dependencies, FileNamesTakeTheDesignNameAndTheEnvironment) {
  cktNameG = "chip";
  setenv("DEPTEST_DIR", "/data", 1);
  unsetenv("DEPTEST_UNSET");
  struct Case {
    const char *text, *expected;
  } cases[] = {
      {"$.ckt", "chip.ckt"},
      {"groute/$.gout", "groute/chip.gout"},
      {"${DEPTEST_DIR}/$.lib", "/data/chip.lib"},
      {"${DEPTEST_UNSET}x", "x"},
      {"a$", "achip"},
      {"plain", "plain"},
  };
  for (const Case &c : cases) EXPECT_EQ(resolve_name(c.text), c.expected) << c.text;
}

}  // namespace
