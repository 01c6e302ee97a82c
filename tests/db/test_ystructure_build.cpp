// The build driver over the library lists and the circuit, with readers that
// only record what they were asked to read.
#include "ystructure_testkit.h"

namespace {

// Files in the order they were read, which is what the tests compare.
std::vector<std::string> readG;
std::string failG;  // the file the readers fail on
int abort_on_circuitG = 0;

}  // namespace

// Both readers stand outside the unnamed namespace because the build driver has to link to them. A
// result of 1 reports syntax errors in the file.
int Zaze_read(const char *file, YSTRUCTURE_FUNCS *) {
  readG.push_back(std::string(file) + (Ystructure_library_model() ? "*" : ""));
  return failG == file;
}

int Yckt_read(const char *file) {
  readG.push_back(file);
  // The flag is separate from the result, so a circuit can be read without a syntax error and
  // still abort the build.
  Ystructure_abortG = abort_on_circuitG;
  return failG == file;
}

namespace {

using dbtest::DbTest;

class DbBuild : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    readG.clear();
    failG.clear();
    abort_on_circuitG = 0;
    // The library lists live outside the fixture, and names left in them would be read by the next
    // build.
    Ystructure_delete_library(nullptr, 3);
  }
};

// List 1 is read before the main library and list 2 after it. A name added with 3 goes to neither.
TEST_F(DbBuild, ListsAroundTheMainLibraryThenTheCircuit) {
  Ystructure_add_library("b1", 1);
  Ystructure_add_library("a1", 2);
  Ystructure_add_library("b2", 1);
  Ystructure_add_library("ignored", 3);
  EXPECT_EQ(Ystructure_build("main", "ckt", &hooks_), 0);
  // Libraries of the lists are marked as library models (the '*').
  EXPECT_EQ(readG, (std::vector<std::string>{"b1*", "b2*", "main", "a1*", "ckt"}));
  std::string text = heard();
  EXPECT_NE(text.find("no syntax errors in library:b2\n"), std::string::npos);
  EXPECT_NE(text.find("no syntax problem in circuit file.\n"), std::string::npos);
  // The lists were read once and forgotten.
  readG.clear();
  EXPECT_EQ(Ystructure_build("main", nullptr, &hooks_), 0);
  EXPECT_EQ(readG, (std::vector<std::string>{"main"}));
}

TEST_F(DbBuild, Failures) {
  // Each build stops at the file that fails, so the expected reads end with it.
  struct Case {
    const char *fail;
    int abort;
    std::vector<std::string> read;
    const char *message;
  } cases[] = {
      {"b2", 0, {"b1*", "b2*"}, "syntax errors exist in library:b2\n"},
      {"main", 0, {"b1*", "b2*", "main"}, "syntax errors exist in library:main\n"},
      {"ckt", 0, {"b1*", "b2*", "main", "ckt"}, "syntax errors exist in circuit\n"},
      {"", 1, {"b1*", "b2*", "main", "ckt"}, nullptr},  // aborted circuit: silent failure
  };
  for (const Case &c : cases) {
    Ystructure_add_library("b1", 1);
    Ystructure_add_library("b2", 1);
    readG.clear();
    failG = c.fail;
    abort_on_circuitG = c.abort;
    EXPECT_EQ(Ystructure_build("main", "ckt", &hooks_), 1) << c.fail;
    EXPECT_EQ(readG, c.read) << c.fail;
    std::string text = heard();
    if (c.message) {
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("no syntax problem"), std::string::npos);
    // The last case leaves the flag at 1, and it would remain set after the test.
    Ystructure_abortG = 0;
    Ystructure_delete_library(nullptr, 3);
  }
}

TEST_F(DbBuild, CircuitOnlyAndDeletingLibraries) {
  Ystructure_add_library("x", 1);
  Ystructure_add_library("y", 1);
  Ystructure_add_library("x", 1);
  Ystructure_delete_library("x", 1);
  // Without a main library the lists are neither read nor used up, so "y" is still there for the
  // second build. Deleting "x" removed both of its entries.
  EXPECT_EQ(Ystructure_build(nullptr, "ckt", &hooks_), 0);
  EXPECT_EQ(readG, (std::vector<std::string>{"ckt"}));
  readG.clear();
  EXPECT_EQ(Ystructure_build("main", nullptr, &hooks_), 0);
  EXPECT_EQ(readG, (std::vector<std::string>{"y*", "main"}));
}

}  // namespace
