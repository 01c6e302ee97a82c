// The row and site section of the constraints file: what it builds in the
// row database, its echo, the round trip with the row writer, the read
// limited to the section, and its errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "constraints.h"
#include "native.h"
#include "rules.h"
#include "structure.h"
#include "testsupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Feeds short constraints texts, or a fixture file, to ICreadcons and checks the row globals, the
// recorded callbacks, the echo and the messages. Most tests go through read(), which writes the
// text to a file, and read_path(), which installs the recording callbacks and gathers the outcome
// in a Reading. Rows, scale and the abort flag are process-wide and reset by the fixture, but the
// site and track lists are not. The round-trip tests therefore run in child processes and hand
// their results back as files.
const std::string kCons = std::string(TEST_DATA_DIR) + "/cons/";

// Keeps the order of the calls. SetUp clears it, and a test that compares it after several reads
// must clear it in between.
std::vector<std::string> callsS;
// Shows that a statement behind the section was reached: CLASS m 1 is recorded as "class m 1".
int rec_class(void *, const char *model, int n) {
  callsS.push_back(std::string("class ") + model + " " + std::to_string(n));
  return 0;
}
// Shows that the read got to the end of the file; after a syntax error, or in a read limited to
// the section, "eof" is missing.
int rec_eof(void *) {
  callsS.push_back("eof");
  return 0;
}

// The result starts at -1, a value none of the tests expects, so a read that never set it cannot
// pass for 0 or 1.
struct Reading {
  int result = -1;
  std::string messages;
  std::string echo;  // without the banner line
};

// The classes are a bit set of 32 to a word: class 3 is bit 3 of word 0, class 40 is bit 8 of word
// 1. A null set means no classes; c is not checked against the size of the set.
bool has_class(const YBLOCK *b, int c) { return b->altclass && (b->altclass[c / 32] >> (c % 32) & 1); }

class ConsRows : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  void SetUp() override {
    // The limit that the CLASS 99 case of the error test runs into.
    Ystructure_max_class(64);
    Yblk_free();
    Yblk_mask_free();
    Yblk_pedestal_maintain(0);
    Yscale_set(1, -1);
    Yreadpar_context_free(0);
    // Errors may leave this flag set, and it would carry over into the next test; the tests that
    // loop over bad input reset it per case for the same reason.
    Ystructure_abortG = 0;
    callsS.clear();
  }
  void TearDown() override {
    Yblk_free();
    Yblk_mask_free();
    Yblk_pedestal_maintain(0);
    Yreadpar_context_free(0);
    Ystructure_abortG = 0;
    ICreadcons_free();
  }

  Reading read_path(const std::string &path, int flags, unsigned apply, bool echo = false) {
    // The two slots are filled before each read, so read_path does not depend on what an earlier
    // test installed.
    ConsReaderCallbacks *cb = ICreadcons_callback_funcs(1);
    cb->class_number = rec_class;
    cb->end_of_file = rec_eof;
    Reading r;
    std::string out_path = dir.file("echo.out");
    FILE *out = echo ? fopen(out_path.c_str(), "w") : nullptr;
    // The lambda stores the result while captured() collects what is printed. The echo mask is
    // CONS_BLOCK, so statements of other kinds stay out of the echo even when they are read.
    r.messages = ztest::captured([&] { r.result = ICreadcons(path.c_str(), flags, apply, out, CONS_BLOCK); });
    if (out) {
      // Closed before reading back, so that buffered text has reached the file.
      fclose(out);
      std::string all = ztest::read_file(out_path);
      r.echo = all.substr(all.find('\n') + 1);
    }
    return r;
  }
  Reading read(const std::string &body, int flags, unsigned apply, bool echo = false) {
    // The same file is overwritten by each call; a test that needs two inputs at once has to name
    // its own files.
    std::string path = dir.file("d.con");
    ztest::write_file(path, body);
    return read_path(path, flags, apply, echo);
  }
};

}  // namespace

TEST_F(ConsRows, SectionBuildsRowsSitesAndTracks) {
  Yscale_set(10, -1);
  Reading r = read_path(kCons + "rows_section.con", CONS_APPLY, CONS_BLOCK | CONS_CLASS);
  ASSERT_EQ(r.result, 0) << r.messages;
  EXPECT_EQ(callsS, (std::vector<std::string>{"class m 1", "eof"}));  // the statement after the section
  // SetUp set this to 0 and the -1 here serves as a query, so the 1 comes from the file.
  EXPECT_EQ(Yblk_pedestal_maintain(-1), 1);

  // An ASSERT, because the loop below dereferences barrayG[1] to barrayG[3]; the rows count from
  // 1.
  ASSERT_EQ(numRowsG, 3);
  struct Row {
    double left, bottom, right, top;
    int cls, orient;
    unsigned flags;  // without the alignment layer
    double cap_below, cap_above, channel_below, channel_above, offset;
  } want[] = {
      {0, 0, 1000, 100, 2, YBLK_MIRRORED, YBLK_LENGTH_FIXED | YBLK_MIRROR_GIVEN, 5, 5, -1, -1, 0},
      {0, 200, 1000, 300, 0, 0, YBLK_ALIGN_OFFSET | YBLK_PEDESTAL | YBLK_HALF_HEIGHT | YBLK_IGNORE_LENGTH, 0, 10,
       7, -1, 30},
      {2000, 0, 2000, 400, 0, YBLK_VERTICAL, YBLK_ALIGN_TOP | YBLK_PEDESTAL | YBLK_DOUBLE_HEIGHT, 1.5, 0, -1, 4,
       2000},
  };
  for (int i = 1; i <= 3; ++i) {
    const YBLOCK *b = barrayG[i];
    // The table counts from 0 and the rows from 1.
    const Row &w = want[i - 1];
    SCOPED_TRACE(i);
    EXPECT_EQ(b->left, w.left);
    EXPECT_EQ(b->bottom, w.bottom);
    EXPECT_EQ(b->right, w.right);
    EXPECT_EQ(b->top, w.top);
    EXPECT_EQ(b->cls, w.cls);
    EXPECT_EQ(b->orient, w.orient);
    // The alignment layer sits in the same word from bit YBLK_LAYER_SHIFT up. The mask keeps the
    // bits below it; a shift of 8, for example, would give 0xff.
    EXPECT_EQ(b->flags & ((1u << YBLK_LAYER_SHIFT) - 1), w.flags);
    EXPECT_EQ(b->cap_below, w.cap_below);
    EXPECT_EQ(b->cap_above, w.cap_above);
    EXPECT_EQ(b->channel_below, w.channel_below);
    EXPECT_EQ(b->channel_above, w.channel_above);
    EXPECT_EQ(b->pedestal_offset, w.offset);
  }
  const YBLOCK *low = barrayG[1];
  // The set holds the row's own class 2 as well as the alternative 3.
  EXPECT_TRUE(has_class(low, 2) && has_class(low, 3));
  ASSERT_NE(low->except, nullptr);
  EXPECT_EQ(low->except->low, 200);
  EXPECT_EQ(low->except->high, 300);
  EXPECT_STREQ(low->supply, "ROW");  // a keyword after SUPPLY is a name

  // A keyword as site name after SITEDEF, and as type (keywords are off).
  const YSITEDEF *pad = Yblk_sitedef_find("ROW"), *core = Yblk_sitedef_find("core");
  ASSERT_NE(pad, nullptr);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(pad->type, 8192);
  // One byte per orientation. The length 8 is given because a plain C string would end at the
  // first zero byte.
  EXPECT_EQ(std::string(pad->orient, 8), std::string(8, '\1'));  // no ORIENT: all
  EXPECT_EQ(core->type, 2);
  EXPECT_EQ(core->width, 10);
  EXPECT_EQ(core->height, 100);
  // Orientations 0 and 2 are allowed. Without the explicit length the literal would be cut to its
  // first byte.
  EXPECT_EQ(std::string(core->orient, 8), std::string("\1\0\1\0\0\0\0\0", 8));
  ASSERT_NE(Ysite_listG, nullptr);
  // The site points to the definition itself, the same object that the lookup by name returns.
  EXPECT_EQ(Ysite_listG->def, core);
  EXPECT_EQ(Ysite_listG->orient, 2);
  EXPECT_EQ(Ysite_listG->count_x, 100);
  EXPECT_EQ(Ysite_listG->count_y, 2);
  EXPECT_EQ(Ysite_listG->step_y, 100);
  ASSERT_NE(Ytrack_listG, nullptr);
  EXPECT_EQ(Ytrack_listG->count, 20);
  EXPECT_EQ(Ytrack_listG->y1, 5);
  EXPECT_EQ(Ytrack_listG->step, 5);
  // Element 0 is the number of layers and the layers follow it: 2, then 1 and 3. Asserted before
  // the entries are read.
  ASSERT_EQ(Ytrack_listG->layers[0], 2);
  EXPECT_EQ(Ytrack_listG->layers[1], 1);
  EXPECT_EQ(Ytrack_listG->layers[2], 3);
}

// Echoed without being applied; the statements after the section are
// echoed by their own kinds (not "block").
TEST_F(ConsRows, EchoWritesEachPart) {
  struct Case {
    const char *body;
    const char *echo;
  } cases[] = {
      {"ROWS 0 ENDROWS CLASS m 1\n", "ROWS 0\nENDROWS\n"},
      {"ROWS 2\nROW 0 0 100 10 VERTICAL MIRROR HALF_HEIGHT DOUBLE_HEIGHT CLASS 2 ALTCLASS 3 ALTCLASS 4\n"
       "PEDESTAL 0 50 100 50 ALIGN_OFFSET ALIGN_OFFSET 2.5 ALIGN_SUPPLY_PINS ALIGN_SUPPLY_PINS metal1\n"
       "MASK 0 0 50 10 CLASS 3 MASK 1 2 3 4 CLASS 0 ENDROWS\n",
       "ROWS 2\nROW 0 0 100 10 VERTICAL MIRROR HALF_HEIGHT DOUBLE_HEIGHT CLASS 2 ALTCLASS 3 ALTCLASS 4\n"
       "PEDESTAL 0 50 100 50  ALIGN_OFFSET ALIGN_OFFSET 2.500 ALIGN_SUPPLY_PINS ALIGN_SUPPLY_PINS metal1\n"
       "MASK 0 0 50 10 CLASS 3\nMASK 1 2 3 4 CLASS 0\nENDROWS\n"},
      {"ROWS 1 ROW 0 0 1 1 ALIGN_CENTER ALIGN_BOTTOM ALIGN_TOP EXCEPT 0.25 1 LEN_FIXED IGNORE_LENGTH\n"
       "CAPACITY 10 CAPACITY BELOW_CENTER 1 CAPACITY ABOVE_CENTER 2 CAPACITY CHANNEL BELOW_ROW 3\n"
       "CAPACITY CHANNEL ABOVE_ROW 4.125 SUPPLY 12 MAINTAIN_FIRST_PEDESTAL ENDROWS\n",
       "ROWS 1\nROW 0 0 1 1 ALIGN_CENTER ALIGN_BOTTOM ALIGN_TOP EXCEPT 0.250 1 LEN_FIXED IGNORE_LENGTH"
       " CAPACITY 10.00 CAPACITY BELOW_CENTER 1.00 CAPACITY ABOVE_CENTER 2.00 CAPACITY CHANNEL BELOW_ROW 3.00"
       " CAPACITY CHANNEL ABOVE_ROW 4.12 SUPPLY 12\nMAINTAIN_FIRST_PEDESTAL\n\nENDROWS\n"},
      {"SITEDEF s1 TYPE STANDARD (1.5 10) SITEDEF s2 TYPE HARDCELL (2 2) ORIENT 4 6\n"
       "SITE s1 0 -5 ORIENT 1 DO 10 BY 1 STEP 1.5 0 TRACKS 0 0 100 0 DO 5 STEP 2 LAYER 7\n",
       "SITEDEF s1 TYPE STANDARD (1.500 10)\nSITEDEF s2 TYPE HARDCELL (2 2) ORIENT 4 6\n"
       "SITE s1 0 -5 ORIENT 1 DO 10 BY 1 STEP 1.500 0\nTRACKS 0 0 100 0 DO 5 STEP 2 LAYER 7\n"},
  };
  // Set after SetUp, which had put the scale at 1. Whole coordinates are echoed bare and others
  // with three decimals: 10 stays "10", 1.5 becomes "1.500". Capacities get two decimals, and
  // 4.125, an exact tie, comes out as "4.12".
  Yscale_set(1000, -1);
  for (const Case &c : cases) {
    // Flags and kinds are 0, so nothing is built and the echo alone is checked.
    Reading r = read(c.body, 0, 0, true);
    EXPECT_EQ(r.result, 0) << r.messages;
    EXPECT_EQ(r.echo, c.echo) << c.body;
  }
  // In this mode the echo puts FH before the keywords, although the input has them without it.
  // TearDown switches it back.
  Yreadpar_context_free(1);
  EXPECT_EQ(read("ROWS 1 ROW 0 0 10 10 MIRROR ENDROWS\n", 0, 0, true).echo,
            "FHROWS 1\nFHROW 0 0 10 10 FHMIRROR\nFHENDROWS\n");
}

// The row writer's text is the row section: read back through the
// constraints reader and written again it is the same.  Sites and tracks
// live for the whole process, so each round runs in a child of its own.
TEST_F(ConsRows, WriterTextRoundTrips) {
  std::string blk = dir.file("d.blk"), first = dir.file("first.con"), second = dir.file("second.con");
  ztest::write_file(blk,
                    "ROWS 3\n"
                    "ROW 0 0 100 10 MIRROR CLASS 2 ALTCLASS 3 EXCEPT 20 30.5 SUPPLY VDD ALIGN_BOTTOM LEN_FIXED\n"
                    "ROW 0 20 100 30 HALF_HEIGHT ALIGN_TOP IGNORE_LENGTH CAPACITY 4\n"
                    "ROW 200 0 210 40 VERTICAL DOUBLE_HEIGHT ALIGN_SUPPLY_PINS\n"
                    "SITEDEF pad TYPE PAD ( 20 30 ) ORIENT 0 2\n"
                    "SITEDEF core TYPE CORE (1.0 10.0)\n"
                    "SITE core 0 0 ORIENT 1 DO 100 BY 1 STEP 1 10\n"
                    "TRACKS 0 0.5 100 0.5 DO 20 STEP 0.5 LAYER 1 3\n");
  // The reader is a parameter because the first round uses the row reader and the second the
  // constraints reader; the rest of the round must be the same for both.
  auto round = [&](const std::function<int()> &reader, const std::string &out) {
    // The block runs in a child process, so its changes to the globals are lost to the parent.
    // What it leaves is the file and the exit status, which is 0 if the read succeeded and the
    // abort flag stayed clear.
    EXPECT_EXIT(
        {
          Ysite_listG = nullptr;  // left by other tests of this process
          Ytrack_listG = nullptr;
          Yscale_set(10, -1);
          int status = reader();
          Yblk_pedestal_maintain(1);
          FILE *fp = fopen(out.c_str(), "w");
          Yblk_output(fp);
          fclose(fp);
          std::exit(status == 0 && Ystructure_abortG == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  };
  round([&] { return Yblk_read(blk.c_str()); }, first);
  // Must follow the first round, whose output is its input.
  round([&] { return ICreadcons(first.c_str(), CONS_APPLY, CONS_BLOCK, nullptr, 0); }, second);
  std::string text = ztest::read_file(first);
  EXPECT_EQ(ztest::read_file(second), text);
  // The writer orders a row's options its own way: the input has EXCEPT and SUPPLY before
  // ALIGN_BOTTOM, the output has them after it.
  EXPECT_THAT(text, HasSubstr("ROW 0 0 100 10 MIRROR CLASS 2 ALIGN_BOTTOM EXCEPT 20 30.5 LEN_FIXED SUPPLY VDD\n"));
  // The input has no such line; it appears because each round calls Yblk_pedestal_maintain(1)
  // before writing.
  EXPECT_THAT(text, HasSubstr("MAINTAIN_FIRST_PEDESTAL\nENDROWS\n"));
  // The two blanks before 0.5 belong to the writer's number format. The value itself went through
  // the scale, 0.5 to 5 and back.
  EXPECT_THAT(text, HasSubstr("SITE core 0 0 ORIENT 1 DO 100 BY 1 STEP 1 10\nTRACKS 0  0.5 100  0.5 DO 20"));
}

// Pedestals, several site rows and several track sets come back as they
// were: a pedestal stays a pedestal (as a ROW it would have height 0), and
// the lists keep the order of the file.
TEST_F(ConsRows, PedestalsAndListOrderRoundTrip) {
  std::string first = dir.file("first.con"), second = dir.file("second.con"), third = dir.file("third.con");
  ztest::write_file(first,
                    "ROWS 2\n"
                    "PEDESTAL 0 100 500 100\n"
                    "PEDESTAL 600 0 600 50 ALIGN_OFFSET\n"
                    "ENDROWS\n"
                    "SITEDEF core TYPE CORE ( 1 10 )\n"
                    "SITE core 0 0 ORIENT 0 DO 10 BY 1 STEP 1 10\n"
                    "SITE core 0 10 ORIENT 6 DO 10 BY 1 STEP 1 10\n"
                    "TRACKS 0 0.5 100 0.5 DO 20 STEP 0.5 LAYER 1\n"
                    "TRACKS 0.5 0 0.5 100 DO 20 STEP 0.5 LAYER 2\n");
  // Unlike the test above, both rounds use the constraints reader and leave the pedestal setting
  // as the file left it.
  auto round = [&](const std::string &in, const std::string &out) {
    EXPECT_EXIT(
        {
          Ysite_listG = nullptr;
          Ytrack_listG = nullptr;
          Yscale_set(10, -1);
          int status = ICreadcons(in.c_str(), CONS_APPLY, CONS_BLOCK, nullptr, 0);
          FILE *fp = fopen(out.c_str(), "w");
          Yblk_output(fp);
          fclose(fp);
          std::exit(status == 0 && Ystructure_abortG == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  };
  round(first, second);
  round(second, third);
  std::string text = ztest::read_file(second);
  // The first file is written by hand and may differ in spacing and defaults, so the two files
  // made by the writer are compared.
  EXPECT_EQ(ztest::read_file(third), text);
  // ALIGN_OFFSET without a number gets one on the way: the vertical pedestal at x 600 is written
  // with offset 600.
  EXPECT_THAT(text, HasSubstr("PEDESTAL 0 100 500 100\nPEDESTAL 600 0 600 50 ALIGN_OFFSET 600\n"));
  EXPECT_THAT(text, HasSubstr("SITE core 0 0 ORIENT 0 DO 10 BY 1 STEP 1 10\nSITE core 0 10 ORIENT 6"));
  EXPECT_THAT(text, HasSubstr("LAYER 1\nTRACKS  0.5 0  0.5 100 DO 20 STEP  0.5 LAYER 2\n"));
}

// With the read limited to the section nothing after it is read: not the
// statements, not a syntax error, not the end-of-file slot.
TEST_F(ConsRows, RowsOnlyReadStopsAfterTheSection) {
  struct Case {
    const char *body;
    // Each text is read twice, limited and in full. The full read is the control: it shows that
    // what follows the section would have been noticed.
    int rows_only_result, full_result;
    std::vector<std::string> full_calls;
  } cases[] = {
      {"ROWS 0 ENDROWS\nFALLTIME\n", 0, 1, {}},
      {"ROWS 0 ENDROWS\nCLASS m 1\n", 0, 0, {"class m 1", "eof"}},
      {"SITEDEF a TYPE CORE (1 10) ORIENT 1 SITE a 0 0 ORIENT 0 DO 1 BY 1 STEP 1 1\n"
       "TRACKS 0 0 100 0 DO 3 STEP 1 LAYER 1 2 ROWS 0 ENDROWS CLASS m 1 FALLTIME\n",
       0, 1, {"class m 1"}},
      {"SITEDEF a TYPE CORE (1 10) FALLTIME\n", 0, 1, {}},
      {"SITEDEF a TYPE CORE (1 10) ORIENT 1 2 FALLTIME\n", 0, 1, {}},
      {"TRACKS 0 0 100 0 DO 3 STEP 1 LAYER 1 FALLTIME\n", 0, 1, {}},
      {"SITE a 0 0 ORIENT 0 DO 1 BY 1 STEP 1 1 FALLTIME\n", 0, 1, {}},
      {"CLASS m 1\n", 0, 0, {"class m 1", "eof"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    // Sites are not applied here: they would outlive the test.
    callsS.clear();
    // The bare FALLTIME that makes the full read fail with 1 is not reached here, so the result is
    // 0.
    EXPECT_EQ(read(c.body, CONS_APPLY | CONS_ROWS_ONLY, CONS_CLASS).result, c.rows_only_result);
    // Neither the CLASS statement nor the end of the file may have been reported.
    EXPECT_TRUE(callsS.empty());
    callsS.clear();
    // Both traces of the limited read are removed, so the full read starts from the same state.
    Ystructure_abortG = 0;
    EXPECT_EQ(read(c.body, CONS_APPLY, CONS_CLASS).result, c.full_result);
    // In the third case the list holds the class but no "eof": the statement was handled before
    // the error behind it stopped the read.
    EXPECT_EQ(callsS, c.full_calls);
    Ystructure_abortG = 0;
  }
  // The rows themselves are applied, and the echo ends with the section.
  Reading r = read("ROWS 1 ROW 0 0 100 10 ENDROWS CLASS m 1\n", CONS_APPLY | CONS_ROWS_ONLY, CONS_BLOCK, true);
  EXPECT_EQ(r.result, 0);
  // The limit cuts off what follows the section and not the section itself.
  EXPECT_EQ(numRowsG, 1);
  EXPECT_EQ(r.echo, "ROWS 1\nROW 0 0 100 10\nENDROWS\n");
}

TEST_F(ConsRows, ErrorsAndBuilderMessages) {
  struct Case {
    const char *body;
    // 1 stands for a syntax error, which stops the read. The cases with 0 are complaints of the
    // builders about names or values that parse well.
    int result;
    const char *message;
  } cases[] = {
      // A second row part, and a site part between two row parts.
      {"ROWS 0 ENDROWS ROWS 0 ENDROWS\n", 1, "near 'ROWS' : Found ROWS."},
      {"ROWS 0 ENDROWS SITEDEF a TYPE CORE (1 1) ROWS 0 ENDROWS\n", 1, "near 'ROWS' : Found ROWS."},
      // The section stands before the statements.
      {"CLASS m 1\nROWS 0 ENDROWS\n", 1, "near 'ROWS' : Found ROWS."},
      {"ROWS 1 ROW 0 0 10 10 ALTCLASS 3 ENDROWS\n", 1, "near 'ALTCLASS' : Found ALTCLASS."},
      {"ROWS 1 ROW 0 0 10 10 CAPACITY CHANNEL 3 ENDROWS\n", 1,
       "Found INTEGER.\nExpected ABOVE_ROW | BELOW_ROW\n"},
      {"SITE 12 0 0 ORIENT 0 DO 1 BY 1 STEP 1 1\n", 1, "near '12' : Found INTEGER.\nExpected STRING\n"},
      {"SITEDEF b TYPE CORE (1 1) ORIENT\n", 1, "Found end-of-file.\nExpected INTEGER\n"},
      // Bad names and values: the builders' messages; the read goes on.
      {"ROWS 0 ENDROWS\n", 0, "No rows specified.\n"},
      {"ROWS 1 ROW 0 0 10 10 ALIGN_SUPPLY_PINS 5 ENDROWS\n", 0, "Can't find alignment layer:5.  Ignored.\n"},
      {"ROWS 1 ROW 0 0 10 10 CLASS 99 ENDROWS\n", 0, "or greater than the limit(64)\n"},
      {"ROWS 1 ROW 0 0 10 10 EXCEPT 8 2 ENDROWS\n", 0, "Invalid except in block 1 : [8 2]\n"},
      {"ROWS 1 PEDESTAL 0 0 10 10 ROW 0 0 10 10 ENDROWS\n", 0,
       "pedestal is not defined orthogonally.  Must be horizontal or vertical line. (0 0) (10 10)\n"},
      {"SITE nosuch 0 0 ORIENT 0 DO 1 BY 1 STEP 1 1\n", 0, "Could not find site:nosuch in data.\n"},
      {"SITEDEF odd TYPE ROW (1 1) ORIENT 9\n", 0, "Unknown site type:ROW\n"},
  };
  for (const Case &c : cases) {
    // A flag left by one case must not affect the next.
    Ystructure_abortG = 0;
    Reading r = read(c.body, CONS_APPLY, CONS_BLOCK);
    EXPECT_EQ(r.result, c.result) << c.body;
    EXPECT_THAT(r.messages, HasSubstr(c.message)) << c.body;
    // Drops the rows of this case, so that the next one starts without any and its row numbers
    // begin at 1 again.
    Yblk_free();
  }
  // A row count the rows do not match ends the program.
  std::string path = dir.file("short.con");
  ztest::write_file(path, "ROWS 2 ROW 0 0 10 10 ENDROWS\n");
  // Run in a child, since the exit would otherwise end the whole test program. The text is matched
  // against what the child wrote to stderr.
  EXPECT_EXIT(ICreadcons(path.c_str(), CONS_APPLY, CONS_BLOCK, nullptr, 0), ::testing::ExitedWithCode(1),
              "wrong number of rows specified");
}
