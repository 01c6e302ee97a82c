// The dependency test and the file names of a flow, on files with chosen
// modification times; the run of one chosen object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include "testsupport.h"
#include "walk.h"
#include "ymessage.h"

using ::testing::HasSubstr;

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

// A time of -1 (a time that could not be read, or one second before 1970)
// counts an error; as an output's time it is older than any input.
TEST(Dependencies, ATimeOfMinusOneCountsAnError) {
  ztest::TempDir dir;
  make_file(dir.file("a"), 100);
  ztest::write_file(dir.file("o"), "x");
  struct timeval tv[2] = {{-1, 0}, {-1, 0}};
  ASSERT_EQ(utimes(dir.file("o").c_str(), tv), 0);
  FlowEdge arc;
  arc.inputs.push_back({dir.file("a"), 0, 0});
  arc.outputs.push_back({dir.file("o"), 0, 0});
  int errors = Ymessage_get_errorcount();
  EXPECT_EQ(check_dependencies(arc), 1);
  EXPECT_EQ(Ymessage_get_errorcount(), errors + 1);
  // As an input it never makes an output look old.
  std::swap(arc.inputs, arc.outputs);
  EXPECT_EQ(check_dependencies(arc), 0);
  EXPECT_EQ(Ymessage_get_errorcount(), errors + 2);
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

// One chosen object run by itself: object 1 runs "/bin/sh -c LINE" and is
// reached from the start object through an arc with the given input and
// force text.
class SingleRun : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  void SetUp() override {
    cktNameG = "chip";
    graphicsG = 0;
    problemsG = 0;
    numobjectsG = 1;
    proGraphG.assign(4, FlowObject());
    for (int i = 0; i < 4; i++) proGraphG[i].number = i;
    proGraphG[1].name = "p";
    proGraphG[1].path = "/bin/sh";
    autoflow_set_object(1);
  }
  void arc(const std::string &line, const FlowFile &input, const std::string &force = "") {
    FlowEdge in;
    in.other = 1;
    in.args = {"-c", line};
    in.inputs = {input};
    in.force = force;
    proGraphG[0].succ = {in};
    FlowEdge back = in;
    back.other = 0;
    proGraphG[1].pred = {back};
  }
  std::string run() { return ztest::captured([] { exec_single_prog(); }); }
};

TEST_F(SingleRun, TheInputsMustExistUnlessOptional) {
  std::string ran = dir.file("ran");
  arc("echo > " + ran, {dir.file("$.in"), 0, 0});
  EXPECT_THAT(run(), HasSubstr("ERROR:input file " + dir.file("chip.in") + " does not exist"));
  EXPECT_FALSE(ztest::file_exists(ran));
  arc("echo > " + ran, {dir.file("$.in"), 0, 1});
  run();
  EXPECT_TRUE(ztest::file_exists(ran));
  // No dependency test: it runs although nothing is out of date.
  ztest::run({"/bin/rm", ran});
  ztest::write_file(dir.file("chip.in"), "x");
  arc("echo > " + ran, {dir.file("$.in"), 0, 0});
  run();
  EXPECT_TRUE(ztest::file_exists(ran));
  // A decision object is not run this way.
  ztest::run({"/bin/rm", ran});
  proGraphG[1].kind = FLOW_DECISION;
  run();
  EXPECT_FALSE(ztest::file_exists(ran));
}

TEST_F(SingleRun, TheForceTextRunsFirstAsWordsWithoutAShell) {
  ztest::write_file(dir.file("chip.in"), "x");
  std::string order = dir.file("order");
  std::string forced = dir.file("chip.forced");
  arc("test -e " + forced + " && echo run >> " + order, {dir.file("$.in"), 0, 0},
      "\"/usr/bin/touch " + dir.file("$.forced") + "\"");
  run();
  EXPECT_EQ(ztest::read_file(order), "run\n");
  // A redirection or a command separator is a word like any other.
  arc("exit 3", {dir.file("$.in"), 0, 0}, "\"/bin/echo x > " + dir.file("redirected") + " ; touch " + forced + "2\"");
  EXPECT_THAT(run(), HasSubstr("Trouble executing p"));
  EXPECT_FALSE(ztest::file_exists(dir.file("redirected")));
  EXPECT_FALSE(ztest::file_exists(forced + "2"));
  EXPECT_EQ(problemsG, 1);
}

}  // namespace
