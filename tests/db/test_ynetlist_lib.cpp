// The library writer: whole libraries written, read back and written again
// through a child program, and the forms of single model entries.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "netlist.h"
#include "rules.h"
#include "structure.h"
#include "testsupport.h"
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;
using ztest::TempDir;
using ztest::written;

// Tests library output by comparing text. The round-trip cases require the write of a reread
// library to match the first write, banner aside. The fixture tests work in this process: read()
// passes text through a file to Zaze_read, entry() writes one model, and reread() frees the model
// between the two, so that the reader has to build it anew. The rules are read once and serve the
// later tests, so the tests give their models names of their own. A filter, used models or a
// required mark set for the writer are undone by the test that sets them.
const std::string kData = std::string(TEST_DATA_DIR) + "/";

// The text without its first line (the banner, which holds the time).
std::string body(const std::string &text) { return text.substr(text.find('\n') + 1); }

// Three layers and one via of 6 x 6 (half size 3) between the metals.
const char *const kRules =
    "RULES\nLAYER metal1 0 0 HORIZONTAL METAL\nLAYER via1 0 0 none CUT\nLAYER metal2 0 0 VERTICAL METAL\n"
    "WIDTH metal1 2\nWIDTH via1 2\nWIDTH metal2 2\nSPACING metal1 metal1 2\nSPACING metal2 metal2 2\n"
    "VIA v12 metal1 metal2 DEFAULT GEOMETRY\n  RECT via1 -1 -1 1 1\n  RECT metal1 -3 -1 3 1\n"
    "  RECT metal2 -1 -3 1 3\n  RESISTANCE 1\nENDRULES\n";

// A model with nearly every construct of a version, moved away from the
// origin, with a second version; and a hierarchical model using it.
const char *const kRich = R"(LIBRARY
TEMPLATE t2 VARIABLES INPUT_NET_TRANSITION INDEX_1 ( 0.5 200000 ) ENDTEMPLATE
TEMPLATE t1 VARIABLES INPUT_NET_TRANSITION TOTAL_OUTPUT_NET_CAPACITANCE
  INDEX_1 ( 1 2 ) INDEX_2 ( 3 4 ) ENDTEMPLATE
MODEL TOP TYPE HARDCELL
VERSION v0
BOUNDARY (0 0) (100 100)
IOPIN x I
INSTANCE s1 DFF ( x D )
ENDVERSION
ENDMODEL
MODEL DFF TYPE STANDARD _ICSYNTH_
VERSION v0
HALF_HEIGHT
SITE core * SITE core2 RESTRICT ORIENT 0 2 + ! SITE io
CLASS 1 3
FOREIGN dffcell 1 2 0
ROUTING_PARTITION 5
ALIGN_BOTTOM
BOUNDARY (100 200) (300 400)
SHAREDBOUNDARY (110 200) (290 400)
ASPECT 0.5 2
KEEPOUT LAYER metal1 BOUNDARY (100 200) (160 200) (160 230) (130 230) (130 260) (100 260)
WIRE LAYER metal2 RECT (120 220) (130 230)
WIRE SQUAREFLUSH LAYER metal2 RECT (140 220) (150 230)
ORIENT 0 1 2
PIN D I PORT D (110 210) LAYER metal1 UNEQUIV OPTIONAL CURRENT 0.5
  RESISTANCE HIGHLOW 2 RESISTANCE LOWHIGH 3 CAPACITANCE 0.02
PIN CK I ABUT PORT CK RECT (120 210) (130 215) RECT (131 210) (135 215) LAYER metal1
  BOUNDARY (100 300) (110 300) (110 310) (105 310) (105 305) (100 305) LAYER metal2
PIN Q O PORT Q BOUNDARY (200 300) (210 300) (210 310) (205 310) (205 315) (200 315) LAYER metal2
  FUNCTION D
DELAY CK Q POS RISETIME = 0.1 RESISTANCE = 2 FALLTIME = 0.2
DELAY D CK POS SETUP POSEDGE RISETIME = 0.3 HOLD NEGEDGE FALLTIME = 0.05
DELAY D Q NEG RISETIME t1 = INDEX_1 ( 5 6 ) VALUES ( ( 1 2 ) ( 3 4 ) ) RISE_TRANSITION t2 = VALUES ( 0.5 200000 )
ENDVERSION
VERSION v1
BOUNDARY (0 0) (20 10)
PIN D I PORT D (1 1) LAYER metal1
ENDVERSION
ENDMODEL
ENDLIBRARY
)";

// The expected coordinates of DFF follow from its corner (100 200), which the writer subtracts:
// SHAREDBOUNDARY (110 200) (290 400) becomes (10 0) (190 200), and the square flush wire at (140
// 220) becomes (40 20). The order of the texts counts too: TOP stands before DFF in the input,
// which it uses, but is expected after it in the output.
TEST(LibraryRoundTrip, SecondWriteEqualsTheFirst) {
  // Lives outside the loop because two cases read the same rich.lib; the outputs go to a directory
  // made anew for each case.
  TempDir fixtures;
  std::string rich = fixtures.file("rich.lib");
  ztest::write_file(rich, std::string(kRules) + kRich);
  struct Case {
    std::string lib;
    std::vector<std::string> options;
    std::vector<std::string> written;  // texts the first write holds, in this order
  } cases[] = {
      {kData + "native/basic.lib", {}, {" MODEL LATE TYPE STANDARD\n", " MODEL TOP TYPE HARDCELL GROUP\n", "      (x A)\n"}},
      {kData + "nangate45/nangate45.lib", {}, {" MODEL AND2_X1 ", " MODEL XOR2_X2 "}},
      {rich,
       {},
       {" TEMPLATE t1\n", "  INDEX_1 (0.500 2.000e+05)\n", " MODEL DFF TYPE STANDARD _ICSYNTH_\n",
        "   SITE core\n   * SITE core2\n    RESTRICT ORIENT 0 2\n   + ! SITE io\n    CLASS 1 3\n"
        "    FOREIGN dffcell 1 2 0\n    ROUTING_PARTITION 5\n    ALIGN_BOTTOM\n"
        "    BOUNDARY (0 0) (200 200)\n    SHAREDBOUNDARY (10 0) (190 200)\n    ASPECT 5.00e-01 2.00e+00\n",
        "    WIRE SQUAREFLUSH BOUNDARY (40 20) (50 30) LAYER metal2\n    ORIENT 0 1 2\n",
        "      RECT (31 10) (35 15) LAYER metal1\n",
        "     PORT D (10 10)  LAYER metal1\n      UNEQUIV OPTIONAL RESISTANCE HIGHLOW 2.00e+00 RESISTANCE "
        "LOWHIGH 3.00e+00 CAPACITANCE 2.00e-02 CURRENT 5.00e-01\n",
        "  DELAY CK Q POS RISETIME = 1.0000e-01 RESISTANCE = 2.0000e+00\n\t\tFALLTIME = 2.0000e-01\n"
        "  DELAY D CK POS HOLD NEGEDGE FALLTIME = 5.0000e-02\n SETUP POSEDGE RISETIME = 3.0000e-01\n",
        "   RISETIME t1 =\n    INDEX_1 (5.000 6.000)\n    VALUES (\n     (1.000 2.000)\n     (3.000 4.000)\n    )\n"
        "   RISE_TRANSITION t2 =\n    VALUES (0.500 2.000e+05)\n",
        " MODEL TOP "}},
      // One-point ports become squares of the via half size 3.
      {rich, {"-t", "-s", "0x800ff7fe"}, {"     PORT D \n      BOUNDARY (7 7) (13 13) LAYER metal1\n"}},
  };
  // In the case with options, port D at (110 210) moves to (10 10) and then grows by 3 on each
  // side, which gives the square (7 7) (13 13).
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lib + (c.options.empty() ? "" : " " + c.options.back()));
    TempDir dir;
    std::string o1 = dir.file("o1.lib"), o2 = dir.file("o2.lib");
    std::vector<std::string> argv{ztest::prog("lib_roundtrip")};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    // The program takes its options first, then the library to read, the first output and the
    // second output.
    argv.insert(argv.end(), {c.lib, o1, o2});
    auto r = ztest::run(argv);
    ASSERT_EQ(r.status, 0) << r.out;
    // Messages before the marker belong to the first read and are not judged, so an ERROR there
    // does not fail the case. If the marker is missing, find gives npos and substr throws, which
    // fails the test.
    std::string reread = r.out.substr(r.out.find("-- reread\n"));
    EXPECT_EQ(reread.find("ERROR"), std::string::npos) << reread;
    std::string t1 = ztest::read_file(o1), t2 = ztest::read_file(o2);
    // The banners may differ by the time they hold, so the comparison starts at the second line of
    // both files.
    EXPECT_EQ(body(t1), body(t2));
    EXPECT_TRUE(std::regex_search(t1, std::regex("^/\\* Generated by \\S+ \\S+ on [^\\n]+ \\*/\\nLIBRARY\\n\\n")))
        << t1.substr(0, 120);
    // The 12 is the length of the expected ending: ten letters and two newlines. It has to change
    // together with that text.
    EXPECT_EQ(t1.substr(t1.size() - 12), "\nENDLIBRARY\n");
    // The search for a text starts behind the end of the one found before it, which is what checks
    // the order. A text that is not found leaves the position alone, so the ones after it are
    // still looked for from the last good place.
    size_t at = 0;
    for (const std::string &w : c.written) {
      size_t found = t1.find(w, at);
      EXPECT_NE(found, std::string::npos) << w;
      if (found != std::string::npos) at = found + w.size();
    }
  }
}

// Fixture for tests that call the reader and writer directly. Its helpers share said_, which holds
// the messages of the latest read, and one input file that the next read overwrites.
class LibraryWriterTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Static, because the rules outlive the single test object: the first test to run reads them
    // together with the model BASE, and later tests rely on metal1 and metal2 being known. A
    // failed read leaves SetUp before the flag is set, so the next test tries again.
    static bool loaded = false;
    if (!loaded) {
      ASSERT_EQ(read(std::string(kRules) + "LIBRARY\nMODEL BASE TYPE STANDARD\nVERSION v0\nENDVERSION\nENDMODEL\n"), 0)
          << said_;
      loaded = true;
    }
  }
  // Reads library text (rules the first time); "ENDLIBRARY" is added.
  int read(const std::string &text) {
    // Callers pass text that is still open, without the closing keyword. The messages are fetched
    // right after the read, so said_ can be printed when the result is not 0.
    std::string path = dir_.file("in.lib");
    ztest::write_file(path, text + "ENDLIBRARY\n");
    int result = Zaze_read(path.c_str(), &hooks_);
    said_ = heard();
    return result;
  }
  std::string entry(const char *model, int select = YNETLIST_SEL_ALL_TYPES,
                    int write = YNETLIST_LIBWR_ALL_VERSIONS, int version = 0) {
    // Looks the model up by name at the time of writing, so it also works after the model was
    // freed and read again. The version number counts from 0 and matters when a single version is
    // asked for.
    return written([&](FILE *fp) { Ynetlist_write_model(fp, Ystructure_model_find(model), select, write, version); });
  }
  // The entry written, the model released and the entry read back.
  std::string reread(const char *model, int select = YNETLIST_SEL_ALL_TYPES) {
    // The text has to be taken before the model is freed. Pointers to the old model or its pins
    // are dead afterwards, so callers must look them up again. The entry carries no LIBRARY line
    // of its own, hence the one put in front. The returned text is that of the first write, which
    // a caller can compare with a new entry().
    std::string text = entry(model, select);
    Ystructure_free_model(Ystructure_model_find(model));
    EXPECT_EQ(read("LIBRARY\n" + text), 0) << said_;
    EXPECT_EQ(said_.find("ERROR"), std::string::npos) << said_;
    EXPECT_EQ(Ystructure_abortG, 0);
    return text;
  }
  TempDir dir_;
  std::string said_;
};

// Accepts a null model and gives null for it, as it does for a name that is not in the pin list.
static YMPIN *pin_of(YMODEL *m, const char *name) {
  for (YMPIN *p = m ? m->pins : nullptr; p; p = p->next)
    if (!strcmp(p->name, name)) return p;
  return nullptr;
}

// Soft ports with side options, a port group with ADDEQUIV: written as a
// soft cell with soft pins, and read back as one with the group's options,
// so that it writes the same again.  The hard form makes it a hard cell.
TEST_F(LibraryWriterTest, SoftCellAndItsPortGroupReadBack) {
  ASSERT_EQ(read("LIBRARY\nMODEL SC1 TYPE SOFTCELL\nVERSION v0\nBOUNDARY (0 0) (100 100)\n"
                 "SOFTPIN A I SOFTPORT A LAYER metal1 RESTRICT SIDE L T SIDESPACE 0.2 0.8 ADDEQUIV\n"
                 "SOFTPIN B O SOFTPORT B LAYER metal2\nSOFTPIN C I PORT C (5 5) LAYER metal1\n"
                 "PORTGROUP g PERMUTE A FIXED B NONFIXED RESTRICT SIDE 3 SIDESPACE 0.1 0.9 ADDEQUIV\n"
                 "ENDVERSION\nENDMODEL\n"),
            0)
      << said_;
  // The writer gives sides as numbers: L T in the input comes out as 1 2. Pin C shows that a soft
  // pin may keep a placed PORT, since the kind of pin and the kind of port are written separately.
  std::string text = reread("SC1");
  EXPECT_NE(text.find(" MODEL SC1 TYPE SOFTCELL\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    SOFTPIN A I\n     SOFTPORT A  LAYER metal1\n"
                      "       RESTRICT SIDE 1 2 SIDESPACE 2.00e-01 8.00e-01 ADDEQUIV\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("    SOFTPIN C I\n     PORT C (5 5)  LAYER metal1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    PORTGROUP g PERMUTE\n     A FIXED\n     B NONFIXED\n\t RESTRICT SIDE 3\n"
                      "\t SIDESPACE 1.00e-01 9.00e-01\n\t ADDEQUIV\n"),
            std::string::npos)
      << text;
  // Looked up after reread(), so this is the model built from the written text and the checks
  // below are about what the reader made of it.
  YMODEL *m = Ystructure_model_find("SC1");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->type, YMODEL_SOFTCELL);
  EXPECT_EQ(entry("SC1"), text);
  ASSERT_EQ(m->numportgroups, 1);
  // Port groups are counted from 1, so the single group is at index 1. The first side of the group
  // is likewise at index 1 of sides.
  const YSOFTPIN *group = m->portgroups[1]->softpin;
  // The mask compares the low four bits alone; whatever the higher bits hold does not matter here.
  EXPECT_EQ(group->addequiv & 0xf, 1);
  EXPECT_EQ(group->nummembers, 2);
  ASSERT_NE(group->sides, nullptr);
  EXPECT_EQ(group->sides[1], 3);
  const YSOFTPIN *a = pin_of(m, "A")->ports->softpin;
  EXPECT_EQ(a->addequiv & 0xf, 1);
  EXPECT_FLOAT_EQ(a->low, 0.2f);
  // The hard form has none of it.
  std::string hard = entry("SC1", YNETLIST_SEL_ALL_TYPES | YNETLIST_LIB_HARD);
  EXPECT_NE(hard.find(" MODEL SC1 TYPE HARDCELL\n"), std::string::npos) << hard;
  // Soft port A has no point of its own, and the hard form gives it (0 0) so that the PORT has a
  // position.
  EXPECT_NE(hard.find("    PIN A I\n     PORT A (0 0)  LAYER metal1\n"), std::string::npos) << hard;
  // SOFT also catches SOFTCELL, SOFTPIN and SOFTPORT, and SIDE also catches SIDESPACE.
  for (const char *word : {"SOFT", "PORTGROUP", "SIDE", "ADDEQUIV"})
    EXPECT_EQ(hard.find(word), std::string::npos) << word;
}

// Version v0 has its corner at (100 200), so the keepout corner (110 210) is written as (10 10)
// and pin A at (150 250) as (50 50). The shift belongs to the version: v1 starts at (0 0) and
// keeps its numbers. With YNETLIST_LIB_KEEP_ORIGIN the coordinates stay as read.
TEST_F(LibraryWriterTest, OneBoundaryCornerMovesEveryLaterCoordinate) {
  ASSERT_EQ(read("LIBRARY\nMODEL MOVED TYPE STANDARD\nVERSION v0\nBOUNDARY (100 200) (300 400)\n"
                 "KEEPOUT LAYER metal1 RECT (110 210) (120 220)\nPIN A I PORT A (150 250) LAYER metal1\n"
                 "ENDVERSION\nVERSION v1\nBOUNDARY (0 0) (10 10)\nPIN A I PORT A (5 5) LAYER metal1\n"
                 "ENDVERSION\nENDMODEL\n"),
            0)
      << said_;
  struct Case {
    int select, write, version;
    std::vector<std::string> has, lacks;
  } cases[] = {
      {YNETLIST_SEL_ALL_TYPES, YNETLIST_LIBWR_ALL_VERSIONS, 0,
       {"    BOUNDARY (0 0) (200 200)\n    KEEPOUT BOUNDARY (10 10) (20 20) LAYER metal1\n",
        "     PORT A (50 50)  LAYER metal1\n", "  VERSION v1\n    BOUNDARY (0 0) (10 10)\n"},
       {}},
      {YNETLIST_SEL_ALL_TYPES | YNETLIST_LIB_KEEP_ORIGIN | YNETLIST_LIB_PLAIN_KEEPOUTS, YNETLIST_LIBWR_ONE_VERSION, 0,
       {"    BOUNDARY (100 200) (300 400)\n    KEEPOUT LAYER 1\n     BOUNDARY (110 210) (120 220)\n",
        "     PORT A (150 250)  LAYER 1\n"},
       {"VERSION v1"}},
      {YNETLIST_SEL_ALL_TYPES, YNETLIST_LIBWR_ONE_VERSION, 1, {"  VERSION v1\n"}, {"VERSION v0"}},
      // Versions of used models only: MOVED is not used.
      {YNETLIST_SEL_ALL_TYPES, YNETLIST_LIBWR_USED_VERSIONS, 0, {}, {"MODEL"}},
  };
  // Clears the record of used models first, since the last case expects an empty entry and would
  // fail if MOVED counted as used.
  Ynetlist_free();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.select);
    std::string text = entry("MOVED", c.select, c.write, c.version);
    for (const std::string &h : c.has) EXPECT_NE(text.find(h), std::string::npos) << h << "\n" << text;
    for (const std::string &l : c.lacks) EXPECT_EQ(text.find(l), std::string::npos) << l << "\n" << text;
  }
}

// Hands the wanted names to by_name, which does not look at its second argument. It must point to
// a living vector as long as the filter is installed, because by_name reads it without a null
// check.
std::vector<std::string> *filter_namesS = nullptr;
// Returns 1 to have the model written and 0 to leave it out; names are compared whole.
int by_name(YMODEL *m, void *) {
  for (const std::string &n : *filter_namesS)
    if (n == m->name) return 1;
  return 0;
}

// FH_LOAD is of type STANDARD and that type is selected, so it is missing because of its name and
// not its type. IC_SOURCE, too, stays out of the selection by type although YNETLIST_SEL_PORT is
// in the mask, and appears once a filter asks for it.
TEST_F(LibraryWriterTest, LibrarySelectionAndFrame) {
  ASSERT_EQ(read("LIBRARY\nMODEL FH_LOAD TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (1 1)\nENDVERSION\nENDMODEL\n"
                 "MODEL IC_SOURCE TYPE PORT\nVERSION v0\nBOUNDARY (0 0) (1 1)\nENDVERSION\nENDMODEL\n"
                 "MODEL SELPAD TYPE PAD\nVERSION v0\nBOUNDARY (0 0) (1 1)\nENDVERSION\nENDMODEL\n"
                 "MODEL SELSOFT TYPE SOFTCELL\nVERSION v0\nBOUNDARY (0 0) (1 1)\nENDVERSION\nENDMODEL\n"),
            0)
      << said_;
  // Writes a whole library into a string. The name may be null, which is one of the ways to get no
  // frame.
  auto lib = [&](const char *name, int select) {
    return written([&](FILE *fp) { Ynetlist_lib(fp, name, select, YNETLIST_LIBWR_ALL_VERSIONS); });
  };
  auto has_model = [](const std::string &text, const char *m) {
    return text.find(std::string(" MODEL ") + m + " ") != std::string::npos;
  };
  // By type bits: pads yes, ports and soft cells not selected, FH_LOAD never.
  std::string text = lib("x", YNETLIST_SEL_PAD | YNETLIST_SEL_STANDARD | YNETLIST_SEL_PORT);
  EXPECT_TRUE(has_model(text, "SELPAD"));
  EXPECT_FALSE(has_model(text, "SELSOFT"));
  EXPECT_FALSE(has_model(text, "IC_SOURCE"));
  EXPECT_FALSE(has_model(text, "FH_LOAD"));
  // A model filter decides alone, except over FH_LOAD.
  std::vector<std::string> names{"FH_LOAD", "IC_SOURCE", "SELSOFT"};
  filter_namesS = &names;
  Ynetlist_model_filter(by_name, nullptr);
  text = lib("x", YNETLIST_SEL_ALL_TYPES | YNETLIST_LIB_NO_TEMPLATES | YNETLIST_LIB_INCLUDE);
  // The filter is taken off before the checks, so that the later calls in this test select by
  // their bits again and nothing calls by_name after names is gone.
  Ynetlist_model_filter(nullptr, nullptr);
  EXPECT_TRUE(has_model(text, "IC_SOURCE"));
  EXPECT_TRUE(has_model(text, "SELSOFT"));
  EXPECT_FALSE(has_model(text, "SELPAD"));
  EXPECT_FALSE(has_model(text, "FH_LOAD"));
  // The 29 characters are the empty line after LIBRARY, the include line made from the library
  // name x, and the start of the first model, which follows at once because templates are left
  // out.
  EXPECT_EQ(body(text).substr(0, 29), "LIBRARY\n\n%INCLUDE x.iclib\n MO");
  EXPECT_EQ(text.find("TEMPLATE"), std::string::npos);
  // No frame without a name or with bit 28; nothing at all for used models
  // when no circuit was written.
  EXPECT_EQ(lib(nullptr, YNETLIST_SEL_PAD).find("LIBRARY"), std::string::npos);
  EXPECT_EQ(lib("x", YNETLIST_SEL_PAD | YNETLIST_LIB_NO_LIBRARY).find("LIBRARY"), std::string::npos);
  // With the used models cleared the result is an empty string, so even the banner is missing.
  Ynetlist_free();
  EXPECT_EQ(lib("x", YNETLIST_SEL_ALL_TYPES | YNETLIST_LIB_USED_ONLY), "");
  // Used models and the required ones, with only their templates.
  Ynetlist_add_used_model(Ystructure_model_find("SELPAD"));
  // SELSOFT is not used by anything here; the required mark alone brings it into the output. The
  // mark and the used models are reset right after the write, and the checks work on the text
  // already taken.
  Ystructure_model_required("SELSOFT", 1);
  text = lib("x", YNETLIST_SEL_ALL_TYPES | YNETLIST_LIB_USED_ONLY | YNETLIST_LIB_USED_TEMPLATES);
  Ystructure_model_required("SELSOFT", 0);
  Ynetlist_free();
  EXPECT_TRUE(has_model(text, "SELPAD"));
  EXPECT_TRUE(has_model(text, "SELSOFT"));
  EXPECT_FALSE(has_model(text, "IC_SOURCE"));
}

// The first half builds its model by direct calls, nested as in library text: the pin inside the
// version, the version inside the model. This gives a pin that was ended without a port.
TEST_F(LibraryWriterTest, PinWithoutPortsAndSoftPortOutsideTheBoundary) {
  Ystructure_add_model("NOPORTS", YMODEL_STANDARD, 0);
  Ystructure_version_init("v0");
  Ystructure_pin_name("P", 0);
  Ystructure_pin_type("I");
  Ystructure_pin_end();
  Ystructure_version_end();
  Ystructure_end_model();
  // The result is dropped on purpose: messages from building the model should not be mixed with
  // those of the write checked below.
  heard();
  std::string text = entry("NOPORTS");
  EXPECT_NE(text.find("    PIN P I\n     SOFTPORT P\n LAYER 0\n"), std::string::npos) << text;
  std::string said = heard();
  EXPECT_NE(said.find("Pin:P of model:NOPORTS does not have port information.\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Converted to SOFTPORT.\n"), std::string::npos) << said;

  ASSERT_EQ(read("LIBRARY\nMODEL SCOUT TYPE SOFTCELL\nVERSION v0\nBOUNDARY (10 10) (100 100)\n"
                 "SOFTPIN A I PORT A (500 500) LAYER metal1\nSOFTPIN B I PORT B (10 10) LAYER metal1\n"
                 "ENDVERSION\nENDMODEL\n"),
            0)
      << said_;
  // Called for its messages, so the text is ignored. The boundary runs from (10 10) to (100 100):
  // port A at (500 500) is reported, while port B lies exactly on the corner and counts as inside.
  entry("SCOUT", YNETLIST_SEL_ALL_TYPES, YNETLIST_LIBWR_ALL_VERSIONS | YNETLIST_LIBWR_CHECK_SOFT);
  said = heard();
  EXPECT_NE(said.find("Model SCOUT version v0 has pin:A port:A out of boundary.\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("pin:B"), std::string::npos) << said;
}

// Every case writes its model twice, and the word must be in the full entry and missing from the
// reduced one. Without the first check a misspelt word would pass unnoticed.
TEST_F(LibraryWriterTest, OptionBitsLeaveOutParts) {
  ASSERT_EQ(read("LIBRARY\nTEMPLATE topt VARIABLES INPUT_NET_TRANSITION INDEX_1 ( 1 2 ) ENDTEMPLATE\n"
                 "MODEL OPTS TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (10 10)\nASPECT 1 2\n"
                 "PIN A I PORT A (1 1) LAYER metal1\nPIN F F PORT F (2 2) LAYER metal1\n"
                 "DELAY A F POS RISETIME = 1\nENDVERSION\nENDMODEL\n"
                 "MODEL OPTTOP TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (10 10)\nIOPIN y O\n"
                 "INSTANCE i1 OPTS ( y A )\nENDVERSION\nENDMODEL\n"),
            0)
      << said_;
  struct Case {
    const char *model;
    int select, write;
    const char *gone;
  } cases[] = {
      {"OPTS", YNETLIST_LIB_HARD, 0, "ASPECT"},
      {"OPTS", YNETLIST_LIB_NO_FEED_PINS, 0, "PIN F"},
      {"OPTS", YNETLIST_LIB_NO_FEED_PINS, 0, "DELAY A F"},  // no arc to a pin left out
      {"OPTS", YNETLIST_LIB_NO_DELAYS, 0, "DELAY"},
      {"OPTTOP", 0, YNETLIST_LIBWR_NO_IO, "IOPIN"},
      {"OPTTOP", 0, YNETLIST_LIBWR_NO_IO, "INSTANCE"},
      {"OPTTOP", 0, 0, "(y A)"},
      {"OPTTOP", 0, YNETLIST_LIBWR_BINDINGS | YNETLIST_LIBWR_MARKED_MINSTS, "INSTANCE"},
  };
  // The full entry asks for bindings explicitly, because without that bit an instance is written
  // without its (y A). In the last case no instance has been marked, so the whole INSTANCE goes
  // even though bindings are requested.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.gone);
    std::string full = entry(c.model, YNETLIST_SEL_ALL_TYPES, YNETLIST_LIBWR_BINDINGS);
    std::string part = entry(c.model, YNETLIST_SEL_ALL_TYPES | c.select, c.write);
    EXPECT_NE(full.find(c.gone), std::string::npos) << full;
    EXPECT_EQ(part.find(c.gone), std::string::npos) << part;
  }
}

// A model instance with both bindings and a fixed placement is written in a
// form the reader takes, and read back into the same instance.
TEST_F(LibraryWriterTest, ModelInstanceWithBindingsAndFixedPlacementReadsBack) {
  ASSERT_EQ(read("LIBRARY\nMODEL FXLEAF TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (10 10)\n"
                 "PIN A I PORT A (1 1) LAYER metal1\nENDVERSION\nENDMODEL\n"
                 "MODEL FXTOP TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (100 100)\nIOPIN x I\n"
                 "INSTANCE f1 FXLEAF ( x A ) FIXED ( 20 30 ) ORIENT 2\nENDVERSION\nENDMODEL\n"),
            0)
      << said_;
  // Turns the first instance of a model into a string, so the state before the model is freed can
  // be compared with the state after the reread. A binding without a resolved pin shows its stored
  // pin name instead, and a model without instances gives an empty string.
  auto shape = [](const char *model) {
    const YMINST *mi = Ystructure_model_find(model)->minsts;
    std::string text;
    for (const YMBIND *b = mi ? mi->bindings : nullptr; b; b = b->next)
      text += std::string("(") + b->mnet->name + " " + (b->mpin ? b->mpin->name : b->pin_name) + ") ";
    if (mi && mi->fixcons)
      text += "fixed " + std::to_string(mi->fixcons->orient) + " at " + std::to_string(mi->x) + " " +
              std::to_string(mi->y);
    return text;
  };
  const std::string before = shape("FXTOP");
  // Pins down the starting state, so that two empty shapes cannot pass as equal. std::to_string
  // writes 20.0 as 20.000000, which matches as long as the position is kept as a floating point
  // number.
  ASSERT_EQ(before, "(x A) fixed 2 at " + std::to_string(20.0) + " " + std::to_string(30.0));
  std::string text = entry("FXTOP", YNETLIST_SEL_ALL_TYPES, YNETLIST_LIBWR_ALL_VERSIONS | YNETLIST_LIBWR_BINDINGS);
  EXPECT_NE(text.find("INSTANCE f1 FXLEAF\n      (x A)\n     FIXED"), std::string::npos) << text;
  // FXTOP alone is freed. FXLEAF stays loaded, so the instance read back can find its model and
  // pin A.
  Ystructure_free_model(Ystructure_model_find("FXTOP"));
  // Must stop the test on failure, because shape() uses the model it looks up without checking for
  // null.
  ASSERT_EQ(read("LIBRARY\n" + text), 0) << said_ << text;
  EXPECT_EQ(said_.find("ERROR"), std::string::npos) << said_;
  EXPECT_EQ(shape("FXTOP"), before);
}

// Both tables are indexed by kind and include values just outside the valid range, 0 and 13 for
// variables, 0 and 15 for tables, which must give the unknown name and not a read past the end. A
// new kind needs its entry here and a larger loop bound.
TEST(LibraryKeywords, VariablesAndTableKinds) {
  const char *variables[] = {"unknown_variable",
                             "INPUT_NET_TRANSITION",
                             "TOTAL_OUTPUT_NET_CAPACITANCE",
                             "OUTPUT_NET_LENGTH",
                             "OUTPUT_NET_WIRE_CAP",
                             "OUTPUT_NET_PIN_CAP",
                             "CONSTRAINED_PIN_TRANSITION",
                             "RELATED_PIN_TRANSITION",
                             "RELATED_OUT_TOTAL_OUTPUT_NET_CAPACITANCE",
                             "RELATED_OUT_OUTPUT_NET_LENGTH",
                             "RELATED_OUT_OUTPUT_NET_WIRE_CAP",
                             "RELATED_OUT_OUTPUT_NET_PIN_CAP",
                             "EQUAL_OR_OPPOSITE_OUTPUT_NET_CAP",
                             "unknown_variable"};
  for (int kind = 0; kind <= 13; kind++) {
    EXPECT_STREQ(Ynetlist_write_variable(kind), variables[kind]) << kind;
    // Every written variable reads back as its own kind.
    if (kind >= 1 && kind <= 12) {
      EXPECT_EQ(Ystructure_lu_variable_kind(variables[kind]), kind);
    }
  }
  const char *kinds[] = {"UNKNOWN",
                         "RISETIME",
                         "FALLTIME",
                         "RISE_TRANSITION",
                         "FALL_TRANSITION",
                         "HOLD POSEDGE RISETIME",
                         "HOLD NEGEDGE RISETIME",
                         "HOLD POSEDGE FALLTIME",
                         "HOLD NEGEDGE FALLTIME",
                         "SETUP POSEDGE RISETIME",
                         "SETUP NEGEDGE RISETIME",
                         "SETUP POSEDGE FALLTIME",
                         "SETUP NEGEDGE FALLTIME",
                         "FALLTIME",
                         "RISETIME",
                         "UNKNOWN"};
  // Table names are not unique: 13 gives FALLTIME like 2, and 14 gives RISETIME like 1. A name
  // therefore does not lead back to one kind, and no reading back is tried here.
  for (int kind = 0; kind <= 15; kind++) EXPECT_STREQ(Ynetlist_write_table_type(kind), kinds[kind]) << kind;
}

}  // namespace
