// The LEF/DEF lexer and its string tables: word classification, case modes,
// numbers, string mode, aliases, comments, raw text, punctuation, the limits
// of its buffers, words where a block of the file ends, and the tables'
// lookups, copies, tracked strings and their kept blocks.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "def.h"
#include "testsupport.h"
#include "ymalloc.h"

namespace {

using ztest::TempDir;

enum { STRING = 300, QSTRING, NUMBER, DESIGN, END, HISTORY, GE, NDR };
const std::map<int, std::string> kNames = {{DESIGN, "DESIGN"}, {END, "END"}, {HISTORY, "HISTORY"},
                                           {GE, "GE"}, {NDR, "NDR"}};

struct Lexed {
  std::vector<std::string> tokens;
  std::vector<double> numbers;  // the values of the NUMBER tokens
  std::string raw;   // the raw text of the last HISTORY
  int line = 0;      // the line counter at the end
  std::string messages;
};

// Called before each token is read (with its index), to set string mode and flags.
using Hook = std::function<void(LefDefLexer *, int)>;

Lexed lex(const std::string &text, const Hook &hook = nullptr, int case_mode = 1, bool operators = false) {
  TempDir dir;
  std::string path = dir.file("in.def");
  ztest::write_file(path, text);
  Lexed out;
  LDLEX_VALUE value;
  LefDefLexer *lx = ldlex_init(path.c_str(), &value);
  lx->file = fopen(path.c_str(), "r");
  for (const auto &[code, word] : kNames) STR_add_to_stringtab(lx->reserved, word.c_str(), code);
  lx->string_token = STRING;
  lx->qstring_token = QSTRING;
  lx->number_token = NUMBER;
  lx->raw_semicolon_token = HISTORY;
  if (operators) lx->ge_token = GE;
  ldlex_case_sensitive(lx, case_mode);
  out.messages = ztest::captured([&] {
    for (int i = 0;; ++i) {
      if (hook) hook(lx, i);
      int t = ldlex_yylex(lx);
      if (t <= 0) {
        if (t < 0) out.tokens.push_back("none");
        break;
      }
      char number[64];
      if (t == STRING) {
        out.tokens.push_back("S:" + std::string(value.text));
      } else if (t == QSTRING) {
        out.tokens.push_back("Q:" + std::string(value.text));
      } else if (t == NUMBER) {
        out.numbers.push_back(value.number);
        snprintf(number, sizeof number, "N:%g", value.number);
        out.tokens.push_back(number);
      } else if (kNames.count(t)) {
        out.tokens.push_back("K:" + kNames.at(t));
        if (t == HISTORY) out.raw = value.text;
      } else {
        out.tokens.push_back(std::string("C:") + (char)t);
      }
    }
  });
  out.line = lx->line;
  fclose(lx->file);
  ldlex_free(lx);
  EXPECT_EQ(Ymalloc_check(), 1);  // nothing written past a buffer
  return out;
}

using Tokens = std::vector<std::string>;

struct LexCase {
  const char *text;
  Tokens tokens;
  int case_mode = 1;
};

TEST(LdlexTest, WordsAreClassified) {
  const LexCase cases[] = {
      {"design DESIGN Design", {"K:DESIGN", "K:DESIGN", "K:DESIGN"}},
      {"Net1 \"Net1\" design", {"S:net1", "Q:\"Net1", "K:DESIGN"}, 0},
      {"Net1 \"Net1\"", {"S:Net1", "Q:\"Net1"}},
      {"123abc -5 1e3 - .5 -x 7", {"S:123abc", "N:-5", "N:1000", "C:-", "N:0.5", "S:-x", "N:7"}},
      {";END ;;END", {"C:;", "K:END", "C:;", "C:;", "K:END"}},
      {"# DESIGN is skipped\na#b #x\nEND", {"S:a#b", "K:END"}},
      {"\"a b\nc\\\" d\" END", {"Q:\"a b\nc\\\" d", "K:END"}},
      {"( ) * + &x", {"C:(", "C:)", "C:*", "C:+", "S:&x"}},
  };
  for (const LexCase &c : cases) EXPECT_EQ(lex(c.text, nullptr, c.case_mode).tokens, c.tokens) << c.text;
}

TEST(LdlexTest, OddPunctuationAndOperators) {
  Lexed odd = lex("+= ,");
  EXPECT_EQ(odd.tokens, (Tokens{"C:+", "C:,"}));
  EXPECT_NE(odd.messages.find("Odd punctuation at line 0, token +=, Token ignored.\n"), std::string::npos)
      << odd.messages;
  // An operator the reader left without a code reads as the end of the input.
  EXPECT_EQ(lex("a >= b").tokens, (Tokens{"S:a", "none"}));
  EXPECT_EQ(lex("a >= b", nullptr, 1, true).tokens, (Tokens{"S:a", "K:GE", "S:b"}));
}

TEST(LdlexTest, StringModeCountsUnquotedWords) {
  // Two names, numbers too: a quoted word does not use up a count.
  auto two = [](LefDefLexer *lx, int i) {
    if (i == 0) lx->name_count = lx->number_count = 2;
  };
  EXPECT_EQ(lex("12 \"q\" DESIGN 13 DESIGN", two).tokens, (Tokens{"S:12", "Q:\"q", "S:DESIGN", "N:13", "K:DESIGN"}));

  // Names only: numbers stay numbers; '+' and ';' end string mode.
  auto names = [](LefDefLexer *lx, int i) {
    if (i == 0) lx->name_count = 5;
  };
  EXPECT_EQ(lex("DESIGN 4 ( * + DESIGN", names).tokens, (Tokens{"S:DESIGN", "N:4", "C:(", "C:*", "C:+", "K:DESIGN"}));
  EXPECT_EQ(lex("DESIGN ; DESIGN", names).tokens, (Tokens{"S:DESIGN", "C:;", "K:DESIGN"}));

  // Without the separator flag '*', '+' and ';' are names as well.
  auto no_separators = [](LefDefLexer *lx, int i) {
    if (i == 0) lx->name_count = 3, lx->separator_flag = 0;
  };
  EXPECT_EQ(lex("* + ; ;", no_separators).tokens, (Tokens{"S:*", "S:+", "S:;", "C:;"}));

  auto nondefault = [](LefDefLexer *lx, int i) {
    if (i == 0) lx->name_count = 3, lx->nondefaultrule_flag = 1, lx->nondefaultrule_token = NDR;
  };
  EXPECT_EQ(lex("NONDEFAULTRULE nondefaultrule", nondefault).tokens, (Tokens{"K:NDR", "S:nondefaultrule"}));
}

TEST(LdlexTest, AliasesExpandToTheirText) {
  EXPECT_EQ(lex("&ALIAS &&w = 100 200 &ENDALIAS\n&&w END").tokens, (Tokens{"N:100", "N:200", "K:END"}));
  // Texts over several lines, aliases inside aliases, a redefinition, comments in the text.
  Lexed nested = lex("&alias &&a = 1 # one\n2\n&endalias\n&ALIAS &&b = &&a 3 &ENDALIAS\n&&b\n"
                     "&ALIAS &&a = 9 &ENDALIAS\n&&a\n");
  EXPECT_EQ(nested.tokens, (Tokens{"N:1", "N:2", "N:3", "N:9"}));
  EXPECT_EQ(nested.line, 7);

  // A semicolon glued to a word inside an alias text, and another outside
  // it: each remainder keeps its own text.
  EXPECT_EQ(lex("&ALIAS &&g = x ;Yvalue after &ENDALIAS\nfirst ;&&g last").tokens,
            (Tokens{"S:first", "C:;", "S:x", "C:;", "S:Yvalue", "S:after", "S:last"}));

  Lexed bad = lex("&ALIAS &&q : x &ENDALIAS\n&&q");
  EXPECT_NE(bad.messages.find("Expecting '=' on line::"), std::string::npos) << bad.messages;
  EXPECT_EQ(bad.tokens, (Tokens{"S:x"}));
}

TEST(LdlexTest, AliasNestingStopsAtTheStackDepth) {
  // Aliases that use themselves would nest for ever.
  for (const char *text : {"&ALIAS &&r = &&r 1 &ENDALIAS\n&&r END", "&ALIAS &&r = 1 &&r &ENDALIAS\n&&r END"}) {
    Lexed loop = lex(text);
    EXPECT_EQ(loop.tokens.size(), (size_t)LDLEX_PENDING_MAX + 1) << text;
    EXPECT_EQ(loop.tokens.back(), "K:END") << text;
    EXPECT_NE(loop.messages.find("nested more than 20 deep"), std::string::npos) << loop.messages;
  }
}

TEST(LdlexTest, AliasExpansionIsBoundedForTheWholeFile) {
  // Each use of a branching alias, or of a long one, stays small; a short
  // file with many uses of it would still expand for ever.
  std::string branching = "&ALIAS &&a = &&a &&a &&a &ENDALIAS\n", text_words;
  for (int i = 0; i < 480; ++i) branching += "&&a ";
  for (int i = 0; i < 2000; ++i) text_words += "w ";
  std::string long_text = "&ALIAS &&t = " + text_words + "&ENDALIAS\n";
  for (int i = 0; i < 5000; ++i) long_text += "&&t\n";
  for (const std::string &text : {branching, long_text}) {
    Lexed l = lex(text + "\nEND");
    EXPECT_EQ(l.tokens.back(), "K:END");
    EXPECT_LT(l.tokens.size(), 2100000u);  // a word and its space or more each
    size_t at = l.messages.find("Aliases expand more than 4194304 characters in ");
    ASSERT_NE(at, std::string::npos) << l.messages.substr(0, 500);
    EXPECT_EQ(l.messages.find("Aliases expand", at + 1), std::string::npos);  // once per file
    EXPECT_NE(l.messages.find("in.def at line "), std::string::npos);
  }
}

TEST(LdlexTest, RawTextRunsToASemicolonAfterWhiteSpace) {
  Lexed h = lex("HISTORY a;b\n c ; END");
  EXPECT_EQ(h.tokens, (Tokens{"K:HISTORY", "C:;", "K:END"}));
  EXPECT_EQ(h.raw, " a;b\n c ");
  EXPECT_EQ(h.line, 1);
  // Longer than the first buffer: it grows.
  std::string big(5000, 'x');
  EXPECT_EQ(lex("HISTORY " + big + " ;").raw, " " + big + " ");
}

TEST(LdlexTest, OverlongWordsAreCutNotOverrun) {
  Lexed l = lex(std::string(3000, 'x') + " END");
  ASSERT_EQ(l.tokens.size(), 2u);
  EXPECT_EQ(l.tokens[0], "S:" + std::string(LDLEX_TOKEN_SIZE - 1, 'x'));
  EXPECT_EQ(l.tokens[1], "K:END");
  EXPECT_NE(l.messages.find("longer than 2047"), std::string::npos) << l.messages;

  Lexed side = lex(";" + std::string(400, 'y'));
  ASSERT_EQ(side.tokens.size(), 2u);
  EXPECT_EQ(side.tokens[1], "S:" + std::string(LDLEX_SIDE_SIZE - 1, 'y'));
}

TEST(LdlexTest, LineCounterAndCaseMode) {
  EXPECT_EQ(lex("a\nb\n\nc").line, 3);
  LDLEX_VALUE value;
  LefDefLexer *lx = ldlex_init("x", &value);
  EXPECT_EQ(ldlex_case_sensitive(lx, -1), 1);
  EXPECT_EQ(ldlex_case_sensitive(lx, 0), 0);
  EXPECT_EQ(ldlex_case_sensitive(lx, -1), 0);
  EXPECT_EQ(ldlex_yylex(lx), 0);  // no file: the end of the input
  ldlex_free(lx);
}

TEST(LdlexTest, FatalCases) {
  TempDir dir;
  std::string path = dir.file("alias.def");
  ztest::write_file(path, "A &ALIAS &&x = 1\n2\n");
  // An &ALIAS without its end is reported and ends the input, not the program.
  ztest::RunResult alias = ztest::run({ztest::prog("ydef_lex_exit"), "alias", path});
  EXPECT_EQ(alias.status, 0);
  EXPECT_NE(alias.out.find("end of input"), std::string::npos);
  EXPECT_NE((alias.out + alias.err).find("End of file in &ALIAS"), std::string::npos) << alias.out << alias.err;

  ztest::RunResult longest = ztest::run({ztest::prog("ydef_lex_exit"), "long"});
  EXPECT_EQ(longest.status, 1);
  EXPECT_NE(longest.out.find("longest name stored"), std::string::npos);
  EXPECT_EQ(longest.out.find("too long a name stored"), std::string::npos);
  EXPECT_NE((longest.out + longest.err).find("Internal error: String too long! Please report.\n"),
            std::string::npos)
      << longest.out << longest.err;
}

TEST(StringTableTest, LookupsReplacementsAndCase) {
  StringTable *exact = STR_make_stringtab(1, "exact", 1, 0);
  StringTable *nocase = STR_make_stringtab(1, "nocase", 0, 0);
  char name[] = "Abc";
  STR_add_to_stringtab(exact, name, 0);
  STR_add_to_stringtab(nocase, name, 7);
  name[0] = 'X';  // copied into the table's blocks: the caller's buffer is free again
  int value = -1;
  EXPECT_EQ(STR_present_in_stringtab(exact, "Abc", &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(STR_present_in_stringtab(exact, "abc", &value), 0);
  EXPECT_EQ(STR_present_in_stringtab(exact, "Xbc", &value), 0);
  EXPECT_EQ(STR_present_in_stringtab(nocase, "aBC", &value), 1);
  EXPECT_EQ(value, 7);
  STR_add_to_stringtab(exact, "Abc", 5);
  EXPECT_EQ(STR_present_in_stringtab(exact, "Abc", &value), 1);
  EXPECT_EQ(value, 5);
  STR_delete_from_stringtab(exact, "Abc");
  EXPECT_EQ(STR_present_in_stringtab(exact, "Abc", &value), 0);

  // Many names fill several blocks.
  for (int i = 0; i < 3000; ++i) STR_add_to_stringtab(exact, (std::string(20, 'n') + std::to_string(i)).c_str(), i);
  EXPECT_EQ(STR_present_in_stringtab(exact, (std::string(20, 'n') + "2999").c_str(), &value), 1);
  EXPECT_EQ(value, 2999);
  STR_free_stringtab(exact);
  STR_free_stringtab(nocase);
}

// The lexer looks up only words whose first byte and length some name of the
// table has: every name, of any length and either case where case does not
// count, must pass that test.
TEST(StringTableTest, FirstByteAndLengthFilterPassesEveryName) {
  StringTable *exact = STR_make_stringtab(1, "exact", 1, 0);
  StringTable *nocase = STR_make_stringtab(1, "nocase", 0, 0);
  const std::string names[] = {"N", "Route", std::string(62, 'L'), std::string(63, 'M'), std::string(200, 'P')};
  for (const std::string &n : names) {
    STR_add_to_stringtab(exact, n.c_str(), 1);
    STR_add_to_stringtab(nocase, n.c_str(), 1);
  }
  for (const std::string &n : names) {
    const unsigned char first = (unsigned char)n[0], lower = (unsigned char)tolower(first);
    EXPECT_TRUE(STR_may_hold(exact, first, n.size())) << n;
    EXPECT_TRUE(STR_may_hold(nocase, first, n.size())) << n;
    EXPECT_TRUE(STR_may_hold(nocase, lower, n.size())) << n;
    EXPECT_FALSE(STR_may_hold(exact, lower, n.size())) << n;
  }
  EXPECT_FALSE(STR_may_hold(exact, 'R', 4));
  EXPECT_FALSE(STR_may_hold(exact, 'X', 5));
  EXPECT_TRUE(STR_may_hold(exact, 'P', 64));  // every length from 63 on shares a bit
  STR_free_stringtab(exact);
  STR_free_stringtab(nocase);
}

TEST(StringTableTest, TrackedStringsAndNativeKeywords) {
  StringTable *t = STR_make_stringtab(0, "tracked", 1, 1);
  EXPECT_EQ(STR_string_create(t, ""), nullptr);
  char *kept = STR_string_create(t, "kept");
  char *dropped = STR_string_create(t, "dropped");
  char *freed = STR_string_create(t, "freed");
  STR_release_string(t, kept);
  STR_free_string(t, freed);
  STR_empty_stringtable(t);  // frees "dropped" only
  EXPECT_STREQ(kept, "kept");
  (void)dropped;

  const std::pair<const char *, const char *> native[] = {
      {"MODEL", "model"}, {"INSTANCE", "instance"}, {"Model", "Model"}, {"NET", "NET"}, {"NO_LAYER_CHANGE", "no_layer_change"}};
  for (const auto &[in, out] : native) {
    char text[32];
    snprintf(text, sizeof text, "%s", in);
    char *copy = STR_check_fh_strings(t, text);
    EXPECT_STREQ(text, out);
    EXPECT_STREQ(copy, out);
  }
  STR_free_string(t, kept);
  STR_free_stringtab(t);
}

TEST(StringTableTest, RegistryListsUpToTenTables) {
  int before = 0;
  ztest::captured([&] { before = STR_active_hashtables(""); });
  StringTable *t = STR_make_stringtab(1, "listed here", 1, 0);
  int with = 0;
  std::string out = ztest::captured([&] { with = STR_active_hashtables(">"); });
  EXPECT_EQ(with, before + 1);
  EXPECT_NE(out.find(">{ Hash Tables !"), std::string::npos) << out;
  EXPECT_NE(out.find(">  listed here"), std::string::npos) << out;
  EXPECT_NE(out.find(">} Hash Tables"), std::string::npos) << out;

  std::vector<StringTable *> more;
  for (int i = 0; i < 12; ++i) more.push_back(STR_make_stringtab(1, "more", 1, 0));
  ztest::captured([&] { EXPECT_EQ(STR_active_hashtables(""), 10); });
  STR_add_to_stringtab(more.back(), "works", 1);  // unregistered tables still work
  EXPECT_EQ(STR_present_in_stringtab(more.back(), "works", nullptr), 1);
  for (StringTable *m : more) STR_free_stringtab(m);
  STR_free_stringtab(t);
  ztest::captured([&] { EXPECT_EQ(STR_active_hashtables(""), before); });
}

constexpr size_t kBlock = 1 << 16;  // the lexer's block size

// Filler of blanks and newlines that brings the text to the given length.
std::string pad_to(std::string text, size_t length, int *lines) {
  while (text.size() < length) {
    text += text.size() % 64 == 63 ? '\n' : ' ';
    if (text.back() == '\n') ++*lines;
  }
  return text;
}

TEST(LexerBlockTest, WordsAndLinesAcrossBlockEnds) {
  for (size_t offset : {kBlock - 3, kBlock - 1, kBlock, 2 * kBlock - 2}) {
    int lines = 0;
    std::string text = pad_to("first", offset, &lines);
    text += "straddling\nnext \"a quoted\nstring\" ( 12 -3.5 )\n";
    Lexed out = lex(text);
    const Tokens expected = {"S:first", "S:straddling", "S:next", "Q:\"a quoted\nstring", "C:(", "N:12", "N:-3.5", "C:)"};
    EXPECT_EQ(out.tokens, expected) << "offset " << offset;
    EXPECT_EQ(out.line, lines + 3) << "offset " << offset;
  }
}

TEST(LexerBlockTest, LongWordCutAcrossBlocksAndNulEndsInput) {
  int lines = 0;
  std::string text = pad_to("", kBlock - 100, &lines) + std::string(3000, 'w') + " after";
  Lexed out = lex(text);
  EXPECT_EQ(out.tokens, (Tokens{"S:" + std::string(LDLEX_TOKEN_SIZE - 1, 'w'), "S:after"}));
  EXPECT_NE(out.messages.find("cut to"), std::string::npos) << out.messages;

  // A NUL inside a word that runs into the next block.
  text = pad_to("", kBlock - 2, &lines) + std::string("ab\0cd more", 10);
  out = lex(text);
  EXPECT_EQ(out.tokens, Tokens{"S:ab"});
  EXPECT_NE(out.messages.find("NUL byte"), std::string::npos) << out.messages;
}

TEST(LexerNumberTest, EqualsStrtodBitForBit) {
  std::vector<std::string> words = {"0", "-0", "0.1", "-0.1", ".5", "-.25", "5.", "123456789012345",
                                    "0.000000000000001", "99999.9999999999", "1234567890123456",
                                    "12345678901234567890", "21111111111111111111111111.5", "1e3", "-2.5E-3", "0x10"};
  std::mt19937_64 random(7);
  for (int i = 0; i < 3000; ++i) {
    std::string w = random() % 2 ? "-" : "";
    w += std::to_string(random() % 100000000);
    if (random() % 4) w += "." + std::to_string(random() % 10000000);
    words.push_back(w);
  }
  std::string text;
  for (const std::string &w : words) text += w + "\n";
  Lexed out = lex(text);
  ASSERT_EQ(out.numbers.size(), words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    double expected = strtod(words[i].c_str(), nullptr);
    EXPECT_EQ(memcmp(&out.numbers[i], &expected, sizeof expected), 0) << words[i];
  }
}

TEST(StringTableTest, ManyNamesDeletedAndAddedAgain) {
  for (int exact : {1, 0}) {
    StringTable *t = STR_make_stringtab(1, "many", exact, 0);
    for (int i = 0; i < 5000; ++i) STR_add_to_stringtab(t, ("Name" + std::to_string(i)).c_str(), i);
    for (int i = 0; i < 5000; i += 2) STR_delete_from_stringtab(t, ("Name" + std::to_string(i)).c_str());
    for (int i = 0; i < 5000; i += 4) STR_add_to_stringtab(t, ("Name" + std::to_string(i)).c_str(), -i);
    for (int i = 0; i < 5000; ++i) {
      std::string name = (exact ? "Name" : "nAME") + std::to_string(i);
      int value = 12345;
      int present = STR_present_in_stringtab(t, name.c_str(), &value);
      if (i % 4 == 0) {
        EXPECT_EQ(present, 1) << name;
        EXPECT_EQ(value, -i) << name;
      } else {
        EXPECT_EQ(present, i % 2) << name;
        if (present) {
          EXPECT_EQ(value, i) << name;
        }
      }
    }
    if (exact) {
      EXPECT_EQ(STR_present_in_stringtab(t, "name1", nullptr), 0);
    }
    STR_free_stringtab(t);
  }
}

TEST(StringTableTest, ReleasedStringsOfAnyAgeSurviveTheEmptying) {
  StringTable *t = STR_make_stringtab(0, "tracked", 1, 1);
  std::vector<char *> made;
  for (int i = 0; i < 300; ++i) made.push_back(STR_string_create(t, ("s" + std::to_string(i)).c_str()));
  std::vector<char *> kept = {made[0], made[150], made[299]};
  for (char *k : kept) STR_release_string(t, k);
  STR_free_string(t, made[7]);
  STR_empty_stringtable(t);
  EXPECT_STREQ(kept[0], "s0");
  EXPECT_STREQ(kept[1], "s150");
  EXPECT_STREQ(kept[2], "s299");
  for (char *k : kept) YFREE(k);
  STR_free_stringtab(t);
  EXPECT_EQ(Ymalloc_check(), 1);
}

// Emptied strings' blocks serve the next strings, shortened texts included,
// and strings of every length keep their text.
TEST(StringTableTest, BlocksOfEmptiedStringsServeTheNextOnes) {
  StringTable *t = STR_make_stringtab(0, "tracked", 1, 1);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::pair<char *, std::string>> made;
    // 43 texts of 112 to 127 bytes, then texts of many lengths: the short
    // ones' blocks are kept last.
    for (size_t i = 0; i < 86; ++i) {
      size_t n = i < 43 ? 127 - i % 16 : 1 + 7 * (i - 43);
      std::string text(n, (char)('a' + n % 26));
      made.emplace_back(STR_string_create(t, text.c_str()), text);
    }
    for (auto &[copy, text] : made) {
      EXPECT_EQ(std::string(copy), text);
      EXPECT_GE(Ymalloc_block_size(copy), (long)text.size() + 1) << round;
    }
    made[20].first[3] = '\0';  // a caller cuts a text short in place
    STR_empty_stringtable(t);
    EXPECT_EQ(Ymalloc_check(), 1);
  }
  STR_free_stringtab(t);
}

}  // namespace
