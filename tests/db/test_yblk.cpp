// The block file reader and the row writer: what each construct sets in the
// row database, the lines written back, the read-write round trip and the
// syntax-error reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>

#include "native.h"
#include "rules.h"
#include "structure.h"
#include "testsupport.h"

namespace {

using ztest::TempDir;

// TEST_DATA_DIR must be a string literal supplied by the build, since it is joined here into the
// folder of the sample block files.
const std::string kNative = std::string(TEST_DATA_DIR) + "/native/";

// What a writer put on a stream.
using ztest::written;

// Reads a block file; answers the status and the messages.
int read_blk(const std::string &path, std::string *messages = nullptr) {
  // Starting at -1 keeps an unset status from looking like 0, the value for success.
  int status = -1;
  std::string out = ztest::captured([&] { status = Yblk_read(path.c_str()); });
  if (messages) *messages = out;
  return status;
}

// Rows, masks, scale and the abort flag are process-wide, so each test begins with them reset and
// clears them again afterwards. Site definitions and tracks are not cleared here, which is why the
// tests that read them do so in a child process.
class BlockFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ystructure_max_class(64);
    Yblk_free();
    Yblk_mask_free();
    Yblk_mask_exceptions(0);
    // A scale of 1 lets the tests compare coordinates with the numbers in the file directly.
    Yscale_set(1, -1);
    Ystructure_abortG = 0;
  }
  void TearDown() override {
    Yblk_free();
    Yblk_mask_free();
    Ystructure_abortG = 0;
  }
};

// The classes are a bit set in 32-bit words: class 35 is bit 3 of word 1. A row without
// alternative classes has a null pointer and answers false.
bool has_class(const YBLOCK *b, int c) { return b->altclass && (b->altclass[c / 32] >> (c % 32) & 1); }

}  // namespace

TEST_F(BlockFileTest, RowOptionsReachTheRows) {
  std::string messages;
  ASSERT_EQ(read_blk(kNative + "rows.blk", &messages), 0);
  // The number 5 after ALIGN_SUPPLY_PINS is looked up as the layer "5".
  EXPECT_NE(messages.find("Can't find alignment layer:5."), std::string::npos) << messages;
  ASSERT_EQ(numRowsG, 2);
  const YBLOCK *low = barrayG[1], *high = barrayG[2];  // sorted by bottom
  EXPECT_EQ(low->bottom, 0);
  EXPECT_EQ(low->cls, 2);
  // The row's main class 2 is in the bit set as well as in cls, so a test of the set alone covers
  // both.
  EXPECT_TRUE(has_class(low, 2) && has_class(low, 3) && has_class(low, 4));
  EXPECT_FALSE(has_class(low, 1));
  EXPECT_EQ(low->orient & YBLK_MIRRORED, YBLK_MIRRORED);
  EXPECT_EQ(low->cap_below, 5);
  EXPECT_EQ(low->cap_above, 5);
  EXPECT_EQ(low->channel_below, -1);
  EXPECT_EQ(low->channel_above, -1);
  ASSERT_NE(low->except, nullptr);
  EXPECT_EQ(low->except->low, 20);
  EXPECT_EQ(low->except->high, 30);
  EXPECT_STREQ(low->supply, "VDD");
  // The alignment is a value of several bits inside flags, so it must be masked out and compared
  // whole; testing a single bit could confuse two alignments.
  EXPECT_EQ(low->flags & YBLK_ALIGN_MASK, (unsigned)YBLK_ALIGN_BOTTOM);
  EXPECT_TRUE(low->flags & YBLK_LENGTH_FIXED);

  EXPECT_EQ(high->cls, 1);  // from the mask over the whole row
  EXPECT_TRUE(high->flags & YBLK_HALF_HEIGHT);
  EXPECT_TRUE(high->flags & YBLK_IGNORE_LENGTH);
  EXPECT_EQ(high->flags & YBLK_ALIGN_MASK, (unsigned)YBLK_ALIGN_SUPPLY_PINS);
  EXPECT_EQ(high->cap_below, 3);
  EXPECT_EQ(high->channel_above, 7);

  // Capacities, alternative classes and masks are not written.
  EXPECT_EQ(written(Yblk_output_rows),
            "ROWS 2\n"
            "ROW 0 0 100 10 MIRROR CLASS 2 ALIGN_BOTTOM EXCEPT 20 30 LEN_FIXED SUPPLY VDD\n"
            "ROW 0 20 100 30 HALF_HEIGHT CLASS 1 ALIGN_SUPPLY_PINS IGNORE_LENGTH\n"
            "ENDROWS\n");
}

TEST_F(BlockFileTest, CompressedFileReadsTheSame) {
  ASSERT_EQ(read_blk(kNative + "rows.blk"), 0);
  std::string plain = written(Yblk_output_rows);
  TempDir dir;
  std::string gz = dir.file("rows.blk.gz");
  // Needs a shell with gzip on the path; a failure there stops the test before anything is
  // compared.
  ASSERT_EQ(std::system(("gzip -c " + kNative + "rows.blk > " + gz).c_str()), 0);
  // The rows of the plain file are dropped first, so the text compared below can only come from
  // the compressed one.
  Yblk_free();
  Yblk_mask_free();
  ASSERT_EQ(read_blk(gz), 0);
  EXPECT_EQ(written(Yblk_output_rows), plain);
}

TEST_F(BlockFileTest, WriterLines) {
  std::string text = written([](FILE *fp) {
    Yblk_init();
    // The announced count covers pedestals as well as rows: two pedestals and one row make the 3
    // in the header.
    Yblk_rows(3);
    Yblk_pedestal(0, 100, 500, 100);
    // Options apply to the row or pedestal added last, so this alignment belongs to the first
    // pedestal, and the double height below belongs to the row.
    Yblk_align(YBLK_ALIGN_OFFSET);
    Yblk_newrow(0, 0, 10, 50, 1);
    Yblk_set_doubleheight();
    Yblk_mirror();
    Yblk_mirror();  // toggles back
    Yblk_pedestal(600, 0, 600, 40);
    Yblk_end();
    // This switch adds the MAINTAIN_FIRST_PEDESTAL line. It is not part of a row, so it is turned
    // off again after writing.
    Yblk_pedestal_maintain(1);
    Yblk_output_rows(fp);
    Yblk_pedestal_maintain(0);
  });
  EXPECT_EQ(text,
            "ROWS 3\n"
            "PEDESTAL 0 100 500 100 ALIGN_OFFSET 100\n"
            "ROW 0 0 10 50 VERTICAL DOUBLE_HEIGHT\n"
            "PEDESTAL 600 0 600 40\n"
            "MAINTAIN_FIRST_PEDESTAL\n"
            "ENDROWS\n");

  // With no rows left the writer puts out a single comment line whose ending varies, so only its
  // form is checked.
  Yblk_free();
  EXPECT_TRUE(std::regex_match(written(Yblk_output_rows), std::regex("# No rows found : [^\n]+\n")));
}

// Sites and tracks live for the whole process, so each round runs in a
// child of its own and leaves its text in a file.
TEST_F(BlockFileTest, RoundTripIsStable) {
  TempDir dir;
  // Reads one file and writes it back in a child process. The exit code is 0 only if the read
  // succeeded and the abort flag stayed clear, which is how a failure in the child reaches the
  // test.
  auto round = [&](const std::string &in, const std::string &out) {
    EXPECT_EXIT(
        {
          Yscale_set(10, -1);
          int status = Yblk_read(in.c_str());
          FILE *fp = fopen(out.c_str(), "w");
          Yblk_output(fp);
          fclose(fp);
          std::exit(status == 0 && Ystructure_abortG == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  };
  std::string a = dir.file("a.blk"), b = dir.file("b.blk");
  // The second round reads what the first one wrote, so equal texts mean the writer's output is
  // accepted by the reader and loses nothing more.
  round(kNative + "sites.blk", a);
  round(a, b);
  std::string first = ztest::read_file(a), second = ztest::read_file(b);
  // The end of this line changes between runs, so it is replaced by a fixed word before the texts
  // are compared.
  const std::regex banner("# No rows found : [^\n]+\n");
  EXPECT_TRUE(std::regex_search(first, banner)) << first;
  first = std::regex_replace(first, banner, "# No rows found : TIME\n");
  second = std::regex_replace(second, banner, "# No rows found : TIME\n");
  EXPECT_EQ(first, second);
  // "CORE" comes back as "STANDARD"; allowed orientations are not written.
  EXPECT_EQ(first,
            "# No rows found : TIME\n"
            "SITEDEF block TYPE HARDCELL (5 5)\n"
            "SITEDEF core TYPE STANDARD (1 10)\n"
            "SITEDEF pad TYPE PAD (20 30)\n"
            "SITE core 0 0 ORIENT 1 DO 100 BY 1 STEP 1 10\n"
            // Fractions keep the length formatter's field width.
            "TRACKS 0  0.5 100  0.5 DO 20 STEP  0.5 LAYER 1 3\n");
}

TEST_F(BlockFileTest, SiteDefinitionFields) {
  TempDir dir;
  std::string path = dir.file("core.blk");
  ztest::write_file(path, "SITEDEF core TYPE CORE (1.0 10.0)\nSITEDEF pad TYPE PAD (2 3) ORIENT 0 2\n");
  // The checks run in a child, so their result is gathered in one flag and passed on as the exit
  // code. A site without ORIENT allows all eight orientations, while ORIENT 0 2 allows just those
  // two.
  EXPECT_EXIT(
      {
        bool ok = Yblk_read(path.c_str()) == 0 && numRowsG == 0;
        YSITEDEF *core = Yblk_sitedef_find("core");
        YSITEDEF *pad = Yblk_sitedef_find("pad");
        ok = ok && core && core->type == 2 && core->width == 1 && core->height == 10;
        for (int o = 0; ok && o < 8; o++) ok = core->orient[o] == 1 && pad->orient[o] == (o == 0 || o == 2);
        ok = ok && pad->type == 8192;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(BlockFileTest, SyntaxErrors) {
  // Each case gives the line and the token where reading should stop, along with the kinds of
  // token that would have been accepted there. ALTCLASS is missing from the first list because it
  // may only follow CLASS.
  struct Case {
    const char *name;
    const char *text;
    int line;
    const char *report;  // after "near "
  } cases[] = {
      {"ALTCLASS without CLASS", "ROWS 1\nROW 0 0 10 10 ALTCLASS 3\n", 2,
       "'ALTCLASS' : Found ALTCLASS.\nExpected end-of-file | ALIGN_BOTTOM | ALIGN_CENTER | ALIGN_TOP | CAPACITY | "
       "EXCEPT | IGNORE_LENGTH | LEN_FIXED | ROW | MIRROR | VERTICAL | HALF_HEIGHT | CLASS | MASK | ALIGN_OFFSET | "
       "ALIGN_SUPPLY | TRACKS | SITE | SITEDEF | DOUBLE_HEIGHT | SUPPLY\n"},
      {"mixed-case keyword", "ROWS 1\nRow 0 0 10 10\n", 2, "'Row' : Found STRING.\nExpected ROW\n"},
      {"number as site name", "SITEDEF 7 TYPE CORE (1 1)\n", 1, "'7' : Found INTEGER.\nExpected STRING\n"},
      {"count not an integer", "ROWS 1.5\n", 1, "'1.5' : Found FLOAT.\nExpected INTEGER\n"},
      {"empty file", "# nothing\n", 1, "'' : Found end-of-file.\nExpected ROWS | TRACKS | SITE | SITEDEF\n"},
  };
  TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file("bad.blk");
    ztest::write_file(path, c.text);
    // The flag is still 1 from the case before, and without this reset the check below would pass
    // even if the reader did not raise it.
    Ystructure_abortG = 0;
    std::string messages;
    EXPECT_EQ(read_blk(path, &messages), 1);
    EXPECT_EQ(Ystructure_abortG, 1);
    EXPECT_NE(messages.find("ERROR[readblk]:problem reading " + path + ":"), std::string::npos) << messages;
    std::string report = "  line " + std::to_string(c.line) + " near " + c.report;
    EXPECT_NE(messages.find(report), std::string::npos) << messages;
    // The line counter returns to 0 after a failed read as well, so the next file is counted from
    // its own start.
    EXPECT_EQ(Yblk_line(), 0);
  }
}

TEST_F(BlockFileTest, MissingFileFailsTheRead) {
  // Starts at the success value, so the 1 expected below has to come from the read itself.
  int status = 0;
  std::string out = ztest::captured([&] { status = Yblk_read("/nonexistent/x.blk"); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("could not open file /nonexistent/x.blk for reading."), std::string::npos) << out;
}
