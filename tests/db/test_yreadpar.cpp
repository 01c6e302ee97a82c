// The parameter file: program codes, which lines reach which program, the
// parameter tree and the parameters the reader serves itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "native.h"
#include "rules.h"
#include "testsupport.h"
#include "ylex.h"
#include "ymalloc.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The numbers beside the entries are positions in the whole file, so the six lines up to the first
// ENDRULES count too, and so do the three of the later RULES section. The tests expect these
// numbers, so inserting or removing a line shifts every result after it.
const char *kParFile =
    "# a parameter file\n"
    "RULES\n"
    "SCALE 1000\n"
    "LAYER m1 0 0 HORIZONTAL METAL\n"
    "WIDTH m1 1\n"
    "ENDRULES\n"
    "*scale : 1000\n"              // 7
    "ULMA*key1 : a b\n"            // 8
    "FHDR*key2 : c\n"              // 9
    "FHMC*key3 : d\n"              // 10
    "PEWS*key4 : e\n"              // 11
    "ULMAX*key5 : f\n"             // 12
    "ULMA*key*more : g\n"          // 13
    "*flag off\n"                  // 14
    "*other : on\n"                // 15
    "*bare\n"                      // 16
    "*context_free on\n"           // 17
    "*ratio : a:b\n"               // 18
    "RULES\n"                      // 19
    "LAYER hidden 0 0 HORIZONTAL METAL\n"
    "ENDRULES\n"
    "   *indented : x\n"           // 22
    "\n"
    "plain line\n"                 // 24
    "*mode a b off\n"              // 25: the last word decides
    "*mode off b\n";               // 26

// The lines program `id` is handed, as "<line>|<words>|<on>|<all>", read in
// a fresh process (selection marks last for the life of a process).
std::vector<std::string> lines_for(const std::string &file, int id, std::string *err = nullptr) {
  // Status 0 is required here, so a run that is meant to fail has to call ztest::run itself, as
  // RulesErrorEndsProgram does.
  ztest::RunResult r = ztest::run({ztest::prog("rules_read"), "-par", file, std::to_string(id)});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  if (err) *err = r.out + r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  // Messages can share the output with the handed-over lines. Only text starting with digits and a
  // bar is kept, while err receives both streams unfiltered.
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, std::regex("[0-9]+\\|.*"))) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(ReadPar, ProgramCodes) {
  struct Case {
    const char *text;
    int id;
  };
  // Two spellings can share an id: OSKE and FHCG both give 4. Letters after the fourth make no
  // difference, so ULMAX*k gives 5 just as ULMA does, but three letters or lower case give 0. FHMC
  // also gives 0, and a leading star gives -1, meaning all programs.
  const Case cases[] = {
      {"KOLB", 1},  {"VARN", 2},  {"MIRT", 3},  {"OSKE", 4},  {"ULMA", 5},  {"PEWS", 6},
      {"DRAF", 7},  {"TOLK", 8},  {"BEXO", 9},  {"NURI", 10}, {"SAPH", 11}, {"GELO", 12},
      {"HUVA", 13}, {"YOTE", 14}, {"USER", 15}, {"FHCG", 4},  {"FHDR", 5},  {"FHFP", 6},
      {"FHGA", 7},  {"FHGR", 8},  {"FHRT", 9},  {"FHSC", 10}, {"FHMC", 0},  {"ULMAX*k", 5},
      {"ULM", 0},   {"ulma", 0},  {"*ULMA", -1}, {"", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(Yreadpar_prog2id(c.text), c.id) << c.text;
  // The reverse lookup has a name for -1 as well, but ids just outside 1 to 15 give null, so
  // callers must check before using the result.
  EXPECT_STREQ(Yreadpar_id2prog(-1), "ZORVX");
  EXPECT_STREQ(Yreadpar_id2prog(13), "HUVA");
  EXPECT_EQ(Yreadpar_id2prog(0), nullptr);
  EXPECT_EQ(Yreadpar_id2prog(16), nullptr);
  EXPECT_EQ(Yreadpar_match_program("FHGR", 1), 1);
  EXPECT_EQ(Yreadpar_match_program("TOLK", -1), 1);
  EXPECT_EQ(Yreadpar_match_program("FHXX", 1), 0);
}

// Each program sees its own lines and those for all programs, in file order.
TEST(ReadPar, LinesPerProgram) {
  ztest::TempDir dir;
  std::string file = dir.file("d.par");
  ztest::write_file(file, kParFile);
  std::string messages;
  EXPECT_THAT(lines_for(file, 5, &messages),
              ElementsAre("7|scale 1000|1|1", "8|key1 a b|1|0", "9|key2 c|1|0", "12|key5 f|1|0",
                          "14|flag off|0|1", "15|other on|1|1", "16|bare|1|1", "18|ratio a:b|1|1",
                          "22|indented x|1|1", "25|mode a b off|0|1", "26|mode off b|1|1"));
  // A line that cannot be parsed is reported with its number and original text, and reading goes
  // on, as the later lines above show.
  EXPECT_THAT(messages, HasSubstr("ERROR[Yreadpar_next]:Trouble parsing line:13 :\n\tULMA*key*more : g\n"));
  EXPECT_THAT(messages, HasSubstr("Trouble parsing line:24 :\n\tplain line\n"));
  EXPECT_THAT(lines_for(file, 6),
              ElementsAre("7|scale 1000|1|1", "11|key4 e|1|0", "14|flag off|0|1", "15|other on|1|1",
                          "16|bare|1|1", "18|ratio a:b|1|1", "22|indented x|1|1", "25|mode a b off|0|1",
                          "26|mode off b|1|1"));
  // All programs: every coded line, whatever its code.
  std::vector<std::string> all = lines_for(file, -1);
  // The 13 are the eight starred lines handed over to everyone plus the five coded ones, 8 to 12.
  // Index 3 is the FHMC line, whose code maps to id 0, so neither program 5 nor program 6 received
  // it.
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(all[3], "10|key3 d|1|0");
}

// A RULES syntax error at the head of the file ends the program.
TEST(ReadPar, RulesErrorEndsProgram) {
  ztest::TempDir dir;
  std::string file = dir.file("bad.par");
  ztest::write_file(file, "RULES\nLAYER m1 0 0 HORIZONTAL METAL\nWIDTH m1 x\nENDRULES\n*key : v\n");
  ztest::RunResult r = ztest::run({ztest::prog("rules_read"), "-par", file, "5"});
  EXPECT_EQ(r.status, 1);
  std::string out = r.out + r.err;
  EXPECT_THAT(out, HasSubstr("ERROR[readrules]:problem reading " + file + ":"));
  EXPECT_THAT(out, HasSubstr("  line 3 near 'x' : Found STRING.\nExpected FLOAT | INTEGER"));
  // The parameter after ENDRULES must not be handed out, which shows that the program stopped at
  // the error instead of skipping the section.
  EXPECT_THAT(out, ::testing::Not(HasSubstr("|key v|")));
}

// Without a RULES section at its head the rules are delayed and the file is
// read from its start; a later section is skipped, not parsed.
TEST(ReadPar, DelayedRulesAndTree) {
  ztest::TempDir dir;
  std::string file = dir.file("d.par");
  ztest::write_file(file,
                    "*a : 1\nULMA*b : 2 3\n*a : 4\nRULES\nLAYER x 0 0 HORIZONTAL METAL\nENDRULES\n"
                    "FHMC*c : 5\n*bare\n*context_free yes\n");
  // These settings are global to the process. They start out opposite to what is checked later, so
  // the delayed flag turning 1 and the context-free flag turning 0 must come from the reader.
  Yrules_free();
  Yrules_delayed(0);
  Yreadpar_context_free(1);
  YLEX *handle = Yreadpar_init(dir.file("d").c_str(), 5, 0);  // "<name>.par"
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(Yrules_delayed(-1), 1);
  EXPECT_FALSE(Yrules_exist());
  YRBTREE *tree = nullptr;
  std::string messages = ztest::captured([&] { tree = Yreadpar_file(handle); });
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Yreadpar_context_free(-1), 0);
  EXPECT_THAT(messages, HasSubstr("ERROR[Yreadpar_file]:Trouble parsing line:8 :\n\t*bare\n"));
  // The three entries are both a lines and b: duplicates are kept. The FHMC line belongs to
  // another program, *bare was rejected and context_free is not stored.
  EXPECT_EQ(Yrbtree_size(tree), 3);

  int count;
  // A last argument of 1 starts a search and 0 continues it. Duplicates come back in file order, 1
  // and then 4, until null with a count of 0 marks the end. The count leaves out the name itself.
  char **words = Yreadpar_lookup(tree, "a", 0, &count, 1);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(words[0], "1");
  words = Yreadpar_lookup(tree, "a", 0, &count, 0);
  ASSERT_NE(words, nullptr);
  EXPECT_STREQ(words[0], "4");
  EXPECT_EQ(Yreadpar_lookup(tree, "a", 0, &count, 0), nullptr);
  EXPECT_EQ(count, 0);
  words = Yreadpar_lookup(tree, "b", 0, &count, 1);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(words[1], "3");
  auto *line = static_cast<ParamLine *>(Yrbtree_min(tree));
  EXPECT_EQ(line->program, -1);
  line = static_cast<ParamLine *>(Yrbtree_max(tree));
  EXPECT_EQ(line->program, 5);

  char *extra[] = {const_cast<char *>("k"), const_cast<char *>("v")};
  // One word is a name without a value, so the tree is returned unchanged. With two words the
  // entry is added, and its lookup count is 1.
  EXPECT_EQ(Yreadpar_add_param(tree, 7, 1, extra), tree);
  EXPECT_EQ(Yrbtree_size(tree), 3);
  Yreadpar_add_param(tree, 7, 2, extra);
  words = Yreadpar_lookup(tree, "k", 0, &count, 1);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(words[0], "v");
  Yreadpar_free_tree(tree);
  // A null tree makes the call create one, which the caller then has to free.
  YRBTREE *fresh = Yreadpar_add_param(nullptr, 1, 2, extra);
  EXPECT_EQ(Yrbtree_size(fresh), 1);
  Yreadpar_free_tree(fresh);
}

TEST(ReadPar, OpenFailures) {
  ztest::TempDir dir;
  ztest::write_file(dir.file("d.par"), "*a : 1\n");
  YLEX *none = nullptr;
  // None of these failed opens may leave the reader marked as busy, or the valid open further down
  // would be refused.
  EXPECT_THAT(ztest::captured([&] { none = Yreadpar_init(dir.file("d").c_str(), 99, 0); }),
              HasSubstr("ERROR[Yreadpar_init]:Unknown program"));
  EXPECT_EQ(none, nullptr);
  char *line;
  EXPECT_EQ(Yreadpar_next(nullptr, &line, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(Yreadpar_init(dir.file("missing").c_str(), 5, 0), nullptr);

  YLEX *handle = Yreadpar_init(dir.file("d").c_str(), 5, 0);
  ASSERT_NE(handle, nullptr);
  EXPECT_THAT(ztest::captured([&] { none = Yreadpar_init(dir.file("d").c_str(), 5, 0); }),
              HasSubstr("Only one par file may be read at the same time."));
  EXPECT_EQ(none, nullptr);
  // Reading until null is what releases the single reader. Stopping early would make the next
  // Yreadpar_init fail like the one above.
  while (Yreadpar_next(handle, &line, nullptr, nullptr, nullptr, nullptr)) {
  }
  // Closed at its end: another file may be opened.
  handle = Yreadpar_init(dir.file("d").c_str(), 5, 0);
  ASSERT_NE(handle, nullptr);
  Yreadpar_free_tree(Yreadpar_file(handle));
}

TEST(ReadPar, ScaleOption) {
  struct Case {
    const char *lines;
    double scale;
    int power;
  };
  // The second number is the power, and -1 stands for a missing one. The last matching line
  // replaces both values: after 100 1, a plain 300 gives power -1, not 1. Without a scale
  // parameter the result is -1.0, and the SCALE 1000 inside RULES does not count.
  const Case cases[] = {
      {"*scale : 250 2\n", 250.0, 2},
      {"*scale 250\n", 250.0, -1},
      {"*scale : 100 1\nULMA*scale : 300\n", 300.0, -1},
      {"*other : 1\n", -1.0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    ztest::TempDir dir;
    ztest::write_file(dir.file("d.par"), std::string("RULES\nSCALE 1000\nLAYER m1 0 0 HORIZONTAL METAL\n"
                                                     "ENDRULES\n") + c.lines);
    Yrules_free();
    Yscale_set(1.0, 0);
    // Starting from 7, a value no case expects, shows that power is written even when no scale is
    // found.
    int power = 7;
    EXPECT_EQ(Yreadpar_scale_option(dir.file("d").c_str(), 5, &power), c.scale);
    EXPECT_EQ(power, c.power);
    // The scan builds nothing: no rules and no change of units.
    EXPECT_FALSE(Yrules_exist());
    EXPECT_EQ(Yscale_get(), 1.0);
    EXPECT_EQ(Yrules_stop_build(-1), 0);
  }
}

TEST(ReadPar, QuietMallocAndContextFree) {
  ztest::TempDir dir;
  // The scan has to get past a RULES section and an include of a file that is never created before
  // it reaches the starred parameter.
  ztest::write_file(dir.file("d.par"),
                    "RULES\nmemory_messages off\nENDRULES\n%include other\n*memory_messages : off\n");
  Ymalloc_quiet(0);
  Yreadpar_quiet_malloc(dir.file("d").c_str());
  // The sense is inverted: messages off means quiet 1. Passing -1 reads the setting without
  // changing it.
  EXPECT_EQ(Ymalloc_quiet(-1), 1);
  ztest::write_file(dir.file("d.par"), "*memory_messages : on\n");
  Yreadpar_quiet_malloc(dir.file("d").c_str());
  EXPECT_EQ(Ymalloc_quiet(-1), 0);

  char buffer[64];
  Yreadpar_context_free(1);
  EXPECT_STREQ(Yreadpar_cf_string("MODEL", buffer), "FHMODEL");
  Yreadpar_context_free(0);
  const char *name = "MODEL";
  // This compares pointers, not text: with the flag off the name itself comes back. Callers must
  // use the returned pointer and not assume that the buffer was filled.
  EXPECT_EQ(Yreadpar_cf_string(name, buffer), name);
  EXPECT_EQ(Yreadpar_rules_in_lib(1), 1);
  EXPECT_EQ(Yreadpar_rules_in_lib(-1), 1);
}
