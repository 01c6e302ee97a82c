// Reading a library and a circuit through Ystructure_build: the order of the
// instance array, the net indices, binding by position and by name, skipped
// pins, assignments, compressed input and the circuit's syntax errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "structure.h"
#include "testsupport.h"
#include "ydset.h"
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;
using ztest::TempDir;

// Checks how a library and a circuit text become the global instance and net arrays. One test runs
// the whole build on a pair of files and looks at the arrays it leaves. The others load the basic
// library once per process, then pass small circuit texts to Yckt_read and check its return code,
// the messages heard and the abort flag. Since models and instances live in global stores, the
// texts use instance names that do not clash with one another.
const std::string kNative = std::string(TEST_DATA_DIR) + "/native/";

// The nets bound to an instance's pins, "pin=net" in pin-list order.
std::string bindings(const char *inst) {
  std::string text;
  YINST *i = Ystructure_inst_find(inst);
  // An unknown instance gives a null list and so an empty text, which fails the comparison instead
  // of crashing. g->net is an index into netarrayG, not a pointer.
  for (YGPIN *g = i ? i->pins : nullptr; g; g = g->next)
    text += std::string(text.empty() ? "" : " ") + g->mpin->name + "=" + netarrayG[g->net]->name;
  return text;
}

class CircuitTest : public DbTest {};

TEST_F(CircuitTest, BuildsLibraryAndCircuit) {
  std::string lib = kNative + "basic.lib", ckt = kNative + "basic.ckt";
  ASSERT_EQ(Ystructure_build(lib.c_str(), ckt.c_str(), &hooks_), 0);
  std::string out = heard();
  EXPECT_NE(out.find("no syntax errors in library:" + lib), std::string::npos) << out;
  EXPECT_NE(out.find("no syntax problem in circuit file."), std::string::npos) << out;
  EXPECT_EQ(Ystructure_abortG, 0);

  // Standard cells first, then macros, then pads, each in name order.
  std::vector<std::string> order;
  // Both arrays count from 1, so the loops run up to and including the count and leave slot 0
  // alone.
  for (int i = 1; i <= numinstsG; i++) order.push_back(instarrayG[i]->name);
  EXPECT_EQ(order, (std::vector<std::string>{"u1", "u2", "u3", "m1", "t1", "p1"}));
  for (int i = 1; i <= numnetsG; i++) EXPECT_EQ(netarrayG[i]->index, i);
  EXPECT_EQ(numnetsG, 5);

  EXPECT_EQ(bindings("u2"), "A=a Z=b");  // "_FH_NC_" skips B
  EXPECT_EQ(bindings("u1"), "A=a Z=c");  // so does "*"
  EXPECT_EQ(bindings("u3"), "A=n1 Z=n2");  // the repeated binding made no pin
  EXPECT_NE(out.find("multiple binds for signal pair(n1 A) for instance:u3"), std::string::npos);
  EXPECT_EQ(bindings("t1"), "A=c");  // pulled up from the sub-instance's model
  EXPECT_EQ(numpadsG, 1);
  ASSERT_NE(_Ystructure_io("p1"), nullptr);
  // Nets joined by an assignment share one representative, so equal results show that n1 and n2
  // are in the same set.
  EXPECT_EQ(Ydset_find(ICassign_setG, (void *)"n1"), Ydset_find(ICassign_setG, (void *)"n2"));
}

class CircuitFileTest : public DbTest {
 protected:
  // Reads a circuit text over the cells of the basic library.
  void SetUp() override {
    DbTest::SetUp();
    // The static lets only the first test of the process read the library; later tests depend on
    // the models it left behind.
    static bool loaded = false;
    if (!loaded) {
      std::string lib = kNative + "basic.lib";
      EXPECT_EQ(Zaze_read(lib.c_str(), &hooks_), 0);
      loaded = true;
    }
  }
  // Each call overwrites the same c.ckt and replaces out_, so check the messages before the next
  // read. The result is 1 for a syntax error and 0 when the text parsed, even if the builder
  // complained.
  int read(const std::string &text) {
    std::string path = dir_.file("c.ckt");
    ztest::write_file(path, text);
    int result = Yckt_read(path.c_str());
    out_ = heard();
    return result;
  }
  TempDir dir_;
  std::string out_;
};

TEST_F(CircuitFileTest, SyntaxErrorsAreReported) {
  struct Case {
    const char *text;
    const char *near;
  } cases[] = {
      {"CIRCUIT c1\nENDCIRCUIT\n", "line 2 near 'ENDCIRCUIT' : Found ENDCIRCUIT.\nExpected "},
      {"CIRCUIT c2\nINSTANCE INSTANCE NAND2\nENDCIRCUIT\n", "near 'INSTANCE' : Found INSTANCE."},
      {"CIRCUIT c3\nINSTANCE e3 NAND2 ( a )\nENDCIRCUIT\n", "near ')' : Found RIGHT_PAREN."},
      {"CIRCUIT c4\nINSTANCE e4 NAND2 ( a b c )\n", "Found end-of-file.\nExpected "},
  };
  for (const Case &c : cases) {
    // Cleared for each case, or the flag raised by the previous one would satisfy the check below.
    Ystructure_abortG = 0;
    EXPECT_EQ(read(c.text), 1) << c.text;
    EXPECT_NE(out_.find("problem reading " + dir_.file("c.ckt") + ":"), std::string::npos) << out_;
    EXPECT_NE(out_.find(c.near), std::string::npos) << out_;
    EXPECT_EQ(Ystructure_abortG, 1);
  }
}

// These texts are well formed, so Yckt_read returns 0 and only the message and the abort flag tell
// of the failure. In the first case NAND2 has the three pins A, B and Z, so the fourth net d has
// nowhere to go.
TEST_F(CircuitFileTest, BuilderErrorsSetTheAbortFlag) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"CIRCUIT d1\nINSTANCE f1 NAND2 a b c d\nENDCIRCUIT\n", "Not enough model pins for instance:f1"},
      {"CIRCUIT d2\nINSTANCE f2 NOSUCH\nENDCIRCUIT\n", "Could not find model:NOSUCH for instance:f2"},
      {"CIRCUIT d3\nINSTANCE f3 NAND2\nINSTANCE f3 NAND2\nENDCIRCUIT\n", "instance f3 is not unique line:3"},
      {"CIRCUIT d4\nINSTANCE f4 NAND2 ( a Q )\nENDCIRCUIT\n", "Could not find model pin:Q for inst:f4 model:NAND2"},
  };
  for (const Case &c : cases) {
    Ystructure_abortG = 0;
    EXPECT_EQ(read(c.text), 0) << c.text;
    EXPECT_NE(out_.find(c.message), std::string::npos) << out_;
    EXPECT_EQ(Ystructure_abortG, 1) << c.text;
  }
}

TEST_F(CircuitFileTest, NumbersAsNamesKeepTheirText) {
  // 010 must keep its leading zero: read as an octal number it would become 8 and fall together
  // with the net on Z. A fraction comes back with six decimals. Lower-case "instance" is a valid
  // name, while the upper-case keyword in that place is a syntax error.
  ASSERT_EQ(read("CIRCUIT n\nINSTANCE 12 NAND2 1.5 010 8\nINSTANCE instance NAND2\nENDCIRCUIT\n"), 0) << out_;
  ASSERT_NE(Ystructure_inst_find("12"), nullptr);
  EXPECT_NE(Ystructure_inst_find("instance"), nullptr);
  EXPECT_EQ(bindings("12"), "A=1.500000 B=010 Z=8");
}

TEST_F(CircuitFileTest, ModulesFillHierarchicalModels) {
  ASSERT_EQ(read("CIRCUIT h\n_MODULE_ TOP\n_PIN_ y O\n_INSTANCE_ s1 LATE\n_INSTANCE_ s2 LATE ( y A )\n"
                 "_ENDMODULE_\nINSTANCE h1 NAND2\nENDCIRCUIT\n"),
            0)
      << out_;
  YMODEL *top = Ystructure_model_find("TOP");
  ASSERT_NE(top->minsts, nullptr);
  // The module names s1 again, yet the library's entry stays first and s2 follows it directly, so
  // the repeat adds no second s1.
  YMINST *s1 = top->minsts, *s2 = s1->next;
  EXPECT_STREQ(s1->name, "s1");
  EXPECT_EQ(s1->netlist, 0);  // the library's own instance
  ASSERT_NE(s2, nullptr);
  EXPECT_STREQ(s2->name, "s2");
  EXPECT_EQ(s2->netlist, 1);
  ASSERT_NE(s2->bindings, nullptr);
  EXPECT_STREQ(s2->bindings->mnet->name, "y");
  EXPECT_TRUE(s2->bindings->mnet->flags & YMPIN_IO);

  Ystructure_abortG = 0;
  read("CIRCUIT h2\n_MODULE_ NOSUCH\n_ENDMODULE_\nINSTANCE h2 NAND2\nENDCIRCUIT\n");
  EXPECT_NE(out_.find("Could not find model:NOSUCH"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Please make sure models are defined"),
            std::string::npos);
}

TEST_F(CircuitFileTest, CompressedFilesReadTheSame) {
  for (const char *tool : {"gzip -f", "compress -f"}) {
    // The tool's first letter gives the instances zg and zc, so the second pass does not define a
    // name that already exists.
    std::string name = std::string("z") + tool[0];
    std::string path = dir_.file(name + ".ckt");
    ztest::write_file(path, "CIRCUIT z\nINSTANCE " + name + " NAND2 ( q Z )\nENDCIRCUIT\n");
    // The tool replaces the file with one that has a suffix added, yet the read below asks for the
    // plain name. With -f, compress also packs a text this short, which it would otherwise leave
    // alone when nothing is saved.
    ASSERT_EQ(std::system((std::string(tool) + " " + path).c_str()), 0);
    ASSERT_EQ(Yckt_read(path.c_str()), 0) << tool << heard();
    EXPECT_EQ(bindings(name.c_str()), "Z=q") << tool;
  }
}

}  // namespace
