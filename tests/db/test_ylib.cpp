// Reading library files: the RULES section at the head, included files,
// names that spell keywords, pin functions, keepout layers, delay tables,
// late resolution of model instances and the syntax-error report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "rules.h"
#include "structure.h"
#include "testsupport.h"
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;
using ztest::TempDir;

const std::string kNative = std::string(TEST_DATA_DIR) + "/native/";

// Accepts a null model, so the result of a failed model lookup can be passed straight in and gives
// a null pin.
YMPIN *pin_of(YMODEL *m, const char *name) {
  for (YMPIN *p = m ? m->pins : nullptr; p; p = p->next)
    if (!strcmp(p->name, name)) return p;
  return nullptr;
}

class LibraryTest : public DbTest {
 protected:
  // Writes the text over the same t.lib on each call and reads it. The messages are kept in out_,
  // so that a test can search them several times after the read.
  int read(const std::string &text) {
    std::string path = dir_.file("t.lib");
    ztest::write_file(path, text);
    int result = Zaze_read(path.c_str(), &hooks_);
    out_ = heard();
    return result;
  }
  TempDir dir_;
  std::string out_;
};

TEST_F(LibraryTest, ReadsRulesIncludesAndModels) {
  std::string lib = kNative + "basic.lib";
  ASSERT_EQ(Zaze_read(lib.c_str(), &hooks_), 0) << heard();
  EXPECT_EQ(Ystructure_abortG, 0);
  int metal2 = Yreadpar_layer2id("metal2");
  EXPECT_GT(metal2, 0);
  EXPECT_NE(Ystructure_model_find("NAND2"), nullptr);  // from the included file
  YMODEL *inv = Ystructure_model_find("INV");
  ASSERT_NE(inv, nullptr);
  // A pin named PORT of type B with a port named MODEL.
  YMPIN *port = pin_of(inv, "PORT");
  ASSERT_NE(port, nullptr);
  // The low four bits of the type hold the direction; the mask keeps other bits from affecting the
  // comparison.
  EXPECT_EQ(port->type & 0xf, YPIN_BIDIRECTIONAL);
  ASSERT_NE(port->ports, nullptr);
  EXPECT_STREQ(port->ports->name, "MODEL");
  YMPIN *z = pin_of(inv, "Z");
  ASSERT_NE(z, nullptr);
  ASSERT_NE(z->function, nullptr);
  // The function is kept as tokens parted by single spaces, whatever the spacing in the file.
  EXPECT_STREQ(z->function, "! ( A + A ) * A");
  // Keepouts, newest first: the second takes the first one's layer.
  ASSERT_NE(inv->keepouts, nullptr);
  ASSERT_NE(inv->keepouts->next, nullptr);
  EXPECT_EQ(inv->keepouts->layer, metal2);
  EXPECT_EQ(inv->keepouts->next->layer, metal2);
  YMPIN *a = pin_of(inv, "A");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->delays, nullptr);
  // The delay points at the pin record itself, so the same pointer is expected, not just an equal
  // name.
  EXPECT_EQ(a->delays->to, z);
  EXPECT_EQ(a->delays->unate, 2);
  // LATE was defined after TOP used it.
  YMODEL *top = Ystructure_model_find("TOP");
  ASSERT_NE(top, nullptr);
  ASSERT_NE(top->minsts, nullptr);
  // Once the whole file is read, the instance must be marked resolved and point at the very model
  // that the lookup finds.
  EXPECT_EQ(top->minsts->unresolved, 0);
  EXPECT_EQ(top->minsts->model, Ystructure_model_find("LATE"));
  EXPECT_TRUE(top->type & YMODEL_GROUP);
  // Its binding, made before LATE existed, reaches LATE's pin.
  ASSERT_NE(top->minsts->bindings, nullptr);
  EXPECT_EQ(top->minsts->bindings->mpin, pin_of(Ystructure_model_find("LATE"), "A"));
  EXPECT_STREQ(top->minsts->bindings->mnet->name, "x");
  EXPECT_EQ(heard().find("Could not find model pin"), std::string::npos) << heard();
}

TEST_F(LibraryTest, PinMissingFromALaterModelIsReported) {
  // H1 binds its net n to pin Q of L, which is defined later and has only pin A. The read still
  // returns 0; the binding is reported and removed, which leaves the instance with none.
  ASSERT_EQ(read("LIBRARY\nMODEL H1 TYPE HARDCELL\nVERSION v\nIOPIN n I\nINSTANCE k1 L ( n Q )\nENDVERSION\n"
                 "ENDMODEL\nMODEL L TYPE STANDARD\nVERSION v\nBOUNDARY (0 0) (0 10) (10 10) (10 0)\n"
                 "PIN A I PORT A (1 1) LAYER 1\nENDVERSION\nENDMODEL\nENDLIBRARY\n"),
            0)
      << out_;
  EXPECT_NE(out_.find("Could not find model pin:Q in model:L"), std::string::npos) << out_;
  EXPECT_EQ(Ystructure_model_find("H1")->minsts->bindings, nullptr);
}

TEST_F(LibraryTest, UndefinedModelInstanceIsFatal) {
  // The file is correct in syntax, so the read returns 0. The missing model shows only in the
  // messages and in the abort flag, so a caller has to look at that flag as well as at the result.
  ASSERT_EQ(read("LIBRARY\nMODEL H1 TYPE HARDCELL\nVERSION v\nINSTANCE k1 GHOST\nENDVERSION\nENDMODEL\n"
                 "ENDLIBRARY\n"),
            0);
  EXPECT_NE(out_.find("Could not find model:GHOST for model instance:k1"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Fatal."), std::string::npos) << out_;
  EXPECT_EQ(Ystructure_abortG, 1);
}

TEST_F(LibraryTest, SyntaxErrorsAreReported) {
  struct Case {
    const char *text;
    const char *near;
  } cases[] = {
      // A port-group member is read with keywords on.
      {"LIBRARY\nMODEL G1 TYPE STANDARD\nVERSION v\nPIN a I PORT a (1 1) LAYER 1\n"
       "PORTGROUP g PERMUTE PIN FIXED\nENDVERSION\nENDMODEL\nENDLIBRARY\n",
       "line 5 near 'PIN' : Found PIN.\nExpected STRING | INTEGER | FLOAT"},
      {"LIBRARY\nMODEL G2 TYPE\nENDLIBRARY\n", "line 3 near 'ENDLIBRARY' : Found ENDLIBRARY."},
      {"LIBRARY\nENDLIBRARY\n", "Found ENDLIBRARY."},
  };
  for (const Case &c : cases) {
    // Each failing read sets the flag to 1, so it is cleared first; otherwise the check at the end
    // of a later case would pass on the earlier failure.
    Ystructure_abortG = 0;
    EXPECT_EQ(read(c.text), 1) << c.text;
    EXPECT_NE(out_.find("ERROR[readlib]:problem reading " + dir_.file("t.lib") + ":"), std::string::npos) << out_;
    EXPECT_NE(out_.find(c.near), std::string::npos) << out_;
    EXPECT_EQ(Ystructure_abortG, 1);
  }
}

TEST_F(LibraryTest, FailedRulesEndTheRead) {
  // The unknown word in RULES stops the read before the LIBRARY section, so R1 is not defined even
  // though its own text is correct.
  EXPECT_EQ(read("RULES\nBOGUS\nENDRULES\nLIBRARY\nMODEL R1 TYPE STANDARD\nVERSION v\nENDVERSION\n"
                 "ENDMODEL\nENDLIBRARY\n"),
            1);
  EXPECT_EQ(Ystructure_model_find("R1"), nullptr);
}

TEST_F(LibraryTest, NumbersAsNames) {
  ASSERT_EQ(read("LIBRARY\nMODEL 1.5 TYPE STANDARD\nVERSION v\nPIN 007 I PORT p (1 1) LAYER 1\n"
                 "ENDVERSION\nENDMODEL\nENDLIBRARY\n"),
            0)
      << out_;
  // A model name spelled as a decimal number is stored with six decimals, so 1.5 has to be looked
  // up as 1.500000.
  YMODEL *m = Ystructure_model_find("1.500000");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(pin_of(m, "007"), nullptr);  // the spelling is the name
}

TEST_F(LibraryTest, CompressedFilesReadTheSame) {
  for (const char *tool : {"gzip -f", "compress -f"}) {
    // The first letter of the tool makes the names Cg and Cc, so the second lookup cannot succeed
    // on the model that the first round read.
    std::string model = std::string("C") + tool[0];
    std::string path = dir_.file(model + ".lib");
    ztest::write_file(path, "LIBRARY\nMODEL " + model + " TYPE STANDARD\nVERSION v\nENDVERSION\nENDMODEL\nENDLIBRARY\n");
    // The tool replaces the file with one that has its own suffix, yet the read below is given the
    // plain name and has to find the compressed one. With -f, compress replaces even a short file
    // that would not shrink.
    ASSERT_EQ(std::system((std::string(tool) + " " + path).c_str()), 0);
    ASSERT_EQ(Zaze_read(path.c_str(), &hooks_), 0) << tool << heard();
    EXPECT_NE(Ystructure_model_find(model.c_str()), nullptr) << tool;
  }
}

}  // namespace
