#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "testsupport.h"
#include "yfile.h"
#include "ylex.h"
#include "ymalloc.h"
#include "ystring.h"

namespace {

enum Tok { T_END = 0, T_LPAREN = 300, T_RPAREN, T_LBRACK, T_RBRACK, T_FLOAT, T_INTEGER, T_MODULE, T_PIN,
           T_STRING, T_HIDDEN, T_END_KW };

// Sorted in strcmp order, as the readers keep their tables.
YRESERVED kTable[] = {
    {"(", T_LPAREN, 2},  {")", T_RPAREN, 2}, {"END", T_END_KW, 6},   {"FLOAT", T_FLOAT, 2},
    {"HIDDEN", T_HIDDEN, 4}, {"INTEGER", T_INTEGER, 2}, {"MODULE", T_MODULE, 6}, {"PIN", T_PIN, 6},
    {"[", T_LBRACK, 2},  {"]", T_RBRACK, 2},
};
constexpr int kTableSize = sizeof kTable / sizeof kTable[0];

union Value {
  int i;
  double d;
  char *s;
};

struct Token {
  int token;
  std::string text;  // the string value, or the yytext of a number
  int i = 0;
  double d = 0;
};

// A lexer over a text buffer with the test table.
struct Lexer {
  Value value{};
  YLEX *lex = nullptr;
  std::string text;
  Lexer(const std::string &t, int style, YRESERVED *first = kTable, YRESERVED *last = kTable + kTableSize - 1)
      : text(t) {
    lex = Ylex_init(text.data(), YLEX_BUFFER, "buffer.txt", first, last, T_STRING, &value, style, nullptr);
  }
  ~Lexer() { Ylex_end(lex, 3); }
  Token next() { return take(lex, value); }
  static Token take(YLEX *lex, Value &value) {
    Token t{Ylex_yylex(lex), ""};
    if (t.token == T_INTEGER) {
      t.i = value.i;
      t.text = yytext;
    } else if (t.token == T_FLOAT) {
      t.d = value.d;
      t.text = yytext;
    } else if (t.token == T_STRING) {
      t.text = value.s;
      if (!(Ylex_getstyle(lex) & YLEX_STRING_LENT)) Ymalloc_free(value.s);
    } else if (t.token) {
      t.text = value.s;
    }
    return t;
  }
  // Token numbers and texts of everything left, as "tok:text" words.
  std::vector<std::string> all() {
    std::vector<std::string> out;
    for (Token t = next(); t.token; t = next()) out.push_back(std::to_string(t.token) + ":" + t.text);
    return out;
  }
};

std::string S(const std::string &text) { return std::to_string(T_STRING) + ":" + text; }
std::string K(int tok, const std::string &text) { return std::to_string(tok) + ":" + text; }
using Words = std::vector<std::string>;

TEST(LexerWords, NumbersAndStrings) {
  struct Case {
    const char *word;
    int token;
    int i;
    double d;
  } cases[] = {
      {"12", T_INTEGER, 12, 0},       {"-3", T_INTEGER, -3, 0},        {"+7", T_INTEGER, 7, 0},
      {"0x1F", T_INTEGER, 31, 0},     {"-0x10", T_INTEGER, -16, 0},    {"017", T_INTEGER, 15, 0},
      {"0", T_INTEGER, 0, 0},         {"0xFFFFFFFF", T_INTEGER, -1, 0},
      {"1.5", T_FLOAT, 0, 1.5},       {".5", T_FLOAT, 0, 0.5},         {"1.", T_FLOAT, 0, 1.0},
      {"2e10", T_FLOAT, 0, 2e10},     {"1.0E-3", T_FLOAT, 0, 1e-3},    {"-.25e+2", T_FLOAT, 0, -25.0},
      // Beyond an int: the value is kept as a float, never wrapped.
      {"3000000000", T_FLOAT, 0, 3e9},
      {".", T_STRING, 0, 0},          {"e", T_STRING, 0, 0},           {"1e", T_STRING, 0, 0},
      {"1.2.3", T_STRING, 0, 0},      {"-", T_STRING, 0, 0},           {"0x", T_STRING, 0, 0},
      {"0x1G", T_STRING, 0, 0},       {"12ab", T_STRING, 0, 0},        {"1e+", T_STRING, 0, 0},
      // Not octal: a name such as 08 stays a name instead of becoming 0.
      {"08", T_STRING, 0, 0},         {"019", T_STRING, 0, 0},
  };
  for (const Case &c : cases) {
    Lexer l(c.word, 0);
    Token t = l.next();
    EXPECT_EQ(t.token, c.token) << c.word;
    if (c.token == T_INTEGER) {
      EXPECT_EQ(t.i, c.i) << c.word;
    }
    if (c.token == T_FLOAT) {
      EXPECT_DOUBLE_EQ(t.d, c.d) << c.word;
    }
    EXPECT_EQ(t.text, c.word);  // a string's value, or the yytext of a number
    EXPECT_EQ(l.next().token, 0) << c.word;
  }
  // Without number recognition digits are strings.
  Lexer plain("12 1.5", YLEX_NO_NUMBERS);
  EXPECT_EQ(plain.all(), (Words{S("12"), S("1.5")}));
}

TEST(LexerWords, ReservedWordsAndTheirFlags) {
  Lexer l("MODULE m1 PIN HIDDEN END module", 0);
  // HIDDEN lacks the token flag: it comes back as a string; a word is never
  // matched in another case in the exact mode.
  EXPECT_EQ(l.all(), (Words{K(T_MODULE, "MODULE"), S("m1"), K(T_PIN, "PIN"), S("HIDDEN"), K(T_END_KW, "END"),
                            S("module")}));
  // The entry's name is the value of a reserved word, and switching its flag
  // at any time takes effect on the next word.
  Value v{};
  std::string text = "MODULE MODULE";
  YLEX *lex = Ylex_init(text.data(), YLEX_BUFFER, nullptr, kTable, kTable + kTableSize - 1, T_STRING, &v, 0, nullptr);
  EXPECT_EQ(Ylex_yylex(lex), T_MODULE);
  EXPECT_EQ(v.s, kTable[6].name);
  kTable[6].flags &= ~2;
  EXPECT_EQ(Ylex_yylex(lex), T_STRING);
  Ymalloc_free(v.s);
  kTable[6].flags |= 2;
  Ylex_end(lex, 3);
}

TEST(LexerWords, CaseModes) {
  struct Case {
    int style;
    const char *input;
    Words want;
  } cases[] = {
      {0, "module MODULE", {S("module"), K(T_MODULE, "MODULE")}},
      {YLEX_LOOKUP_NOCASE, "module Module", {K(T_MODULE, "MODULE"), K(T_MODULE, "MODULE")}},
      {YLEX_LOOKUP_UPPER, "module pin", {K(T_MODULE, "MODULE"), K(T_PIN, "PIN")}},
      // Folding to lower case finds nothing in an upper-case table.
      {YLEX_LOOKUP_LOWER, "MODULE", {S("MODULE")}},
      {YLEX_STRING_LOWER, "AbC", {S("abc")}},
      {YLEX_STRING_UPPER, "AbC \"AbC\"", {S("ABC"), S("\"ABC\"")}},
      {YLEX_STRING_UPPER | YLEX_DQUOTES, "AbC \"AbC\"", {S("ABC"), S("\"AbC\"")}},
  };
  for (const Case &c : cases) {
    Lexer l(c.input, c.style);
    EXPECT_EQ(l.all(), c.want) << c.input << " style " << std::hex << c.style;
  }
  // Switching the mode on a running lexer re-sorts its index.
  Lexer running("module module module", 0);
  EXPECT_EQ(running.next().token, T_STRING);
  EXPECT_EQ(Ylex_style(running.lex, YLEX_LOOKUP_NOCASE), 0);
  EXPECT_EQ(running.next().token, T_MODULE);
  Ylex_style(running.lex, YLEX_LOOKUP_UPPER);
  EXPECT_EQ(running.next().token, T_MODULE);
  // A table out of order (as built from a script's list) and one ending in a
  // zeroed entry are still searched correctly.
  YRESERVED unsorted[] = {{"PIN", T_PIN, 2}, {"INTEGER", T_INTEGER, 2}, {"MODULE", T_MODULE, 2},
                          {"FLOAT", T_FLOAT, 2}, {nullptr, 0, 0}};
  Lexer l("MODULE PIN 3", 0, unsorted, unsorted + 4);
  EXPECT_EQ(l.all(), (Words{K(T_MODULE, "MODULE"), K(T_PIN, "PIN"), K(T_INTEGER, "3")}));
}

TEST(LexerWords, GenstringBypassesTheTableButNotNumbers) {
  Lexer l("MODULE 5 PIN PIN", 0);
  EXPECT_EQ(Ylex_genstring(l.lex, 3), 3);
  EXPECT_EQ(l.all(), (Words{S("MODULE"), K(T_INTEGER, "5"), S("PIN"), K(T_PIN, "PIN")}));
  EXPECT_EQ(Ylex_genstring(l.lex, -1), 0);
}

TEST(LexerSetup, NecessaryTokensAndInputKinds) {
  YRESERVED no_float[] = {{"INTEGER", T_INTEGER, 2}, {"PIN", T_PIN, 2}};
  Value v{};
  std::string text = "1.5 2";
  testing::internal::CaptureStderr();
  YLEX *lex = Ylex_init(text.data(), YLEX_BUFFER, nullptr, no_float, no_float + 1, T_STRING, &v, 0, nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(lex, nullptr);
  EXPECT_EQ(lex->error, 1);
  EXPECT_NE(err.find("Necessary token:FLOAT not specified in reserved word table.\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("INTEGER"), std::string::npos);
  // A float cannot come back as a token the table lacks (0 would end the parse).
  EXPECT_EQ(Ylex_yylex(lex), T_STRING);
  EXPECT_STREQ(v.s, "1.5");
  Ymalloc_free(v.s);
  EXPECT_EQ(Ylex_yylex(lex), T_INTEGER);
  Ylex_end(lex, 3);

  testing::internal::CaptureStderr();
  EXPECT_EQ(Ylex_init(nullptr, 7, nullptr, kTable, kTable + kTableSize - 1, T_STRING, &v, 0, nullptr), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unknown input type. Please report.\n"), std::string::npos);
}

TEST(LexerSetup, StreamMappingAndBufferGiveTheSameTokens) {
  ztest::TempDir dir;
  std::string input = "MODULE a 1\n\n  PIN b 2.5\nEND";  // no final newline
  std::string path = dir.file("in.txt");
  ztest::write_file(path, input);
  Words want{K(T_MODULE, "MODULE"), S("a"), K(T_INTEGER, "1"), K(T_PIN, "PIN"), S("b"), K(T_FLOAT, "2.5"),
             K(T_END_KW, "END")};
  auto collect = [&](YLEX *lex, Value &v) {
    Words out;
    for (Token t = Lexer::take(lex, v); t.token; t = Lexer::take(lex, v))
      out.push_back(std::to_string(t.token) + ":" + t.text);
    return out;
  };
  Value v{};
  FILE *fp = fopen(path.c_str(), "r");
  YLEX *lex = Ylex_init(fp, YLEX_STREAM, path.c_str(), kTable, kTable + kTableSize - 1, T_STRING, &v, 0, nullptr);
  EXPECT_EQ(collect(lex, v), want);
  EXPECT_EQ(lex->line_number, 4);
  Ylex_rewind(lex);
  EXPECT_EQ(collect(lex, v), want);
  Ylex_end(lex, 3);

  YMMAP *map = Ymmap_open(path.c_str(), "r", YFILE_REPORT);
  ASSERT_NE(map, nullptr);
  lex = Ylex_init(map, YLEX_MMAP, path.c_str(), kTable, kTable + kTableSize - 1, T_STRING, &v, 0, nullptr);
  EXPECT_EQ(collect(lex, v), want);
  EXPECT_EQ(lex->line_number, 4);
  Ylex_end(lex, 3);

  Lexer buffer(input, 0);
  EXPECT_EQ(buffer.all(), want);
}

TEST(LexerStyles, QuotesCommentsBracketsColons) {
  struct Case {
    int style;
    const char *input;
    Words want;
  } cases[] = {
      // The quoted text keeps its quotes and inner blanks; a tab after a word becomes a blank.
      {YLEX_DQUOTES, "PIN \"a  b\" x", {K(T_PIN, "PIN"), S("\"a  b\""), S("x")}},
      {YLEX_DQUOTES, "\"a\tb c\"d", {S("\"a b c\""), S("d")}},
      {YLEX_DQUOTES, "\"PIN\" '1'", {S("\"PIN\""), S("'1'")}},
      {YLEX_SQUOTES, "'a b' \"c", {S("'a b'"), S("\"c")}},
      {YLEX_DQUOTES | YLEX_SQUOTES, "'a \"b' \"c 'd\"", {S("'a \"b'"), S("\"c 'd\"")}},
      {YLEX_C_COMMENTS, "a /* b\nc\n d */ e\n/*x*/ f", {S("a"), S("e"), S("/*x*/"), S("f")}},
      {YLEX_HASH_LINES, "a\n  # b c\nd # e", {S("a"), S("d"), S("#"), S("e")}},
      {YLEX_HASH_WORDS, "a #b c\n#d\ne", {S("a"), S("e")}},
      {YLEX_SEMI_COMMENTS, "a ;b c\n ; d\n;e f\ng", {S("a"), S("g")}},
      {YLEX_SEMI_COMMENTS, "; x\ny; z", {S("y;"), S("z")}},
      {YLEX_PARENS, "(a f(x) g(x)) (b", {K(T_LPAREN, "("), S("a"), S("f(x)"), S("g(x)"), K(T_RPAREN, ")"),
                                          K(T_LPAREN, "("), S("b")}},
      {YLEX_PARENS, "x) h(y ()", {S("x"), K(T_RPAREN, ")"), S("h(y"), K(T_LPAREN, "("), K(T_RPAREN, ")")}},
      {YLEX_PARENS_SPLIT, "f(x)) (", {S("f"), K(T_LPAREN, "("), S("x"), K(T_RPAREN, ")"), K(T_RPAREN, ")"),
                                      K(T_LPAREN, "(")}},
      {YLEX_BRACKETS, "[a b[1]] (c)", {K(T_LBRACK, "["), S("a"), S("b[1]"), K(T_RBRACK, "]"), S("(c)")}},
      {YLEX_PARENS | YLEX_BRACKETS, "(a[2]))", {K(T_LPAREN, "("), S("a[2]"), K(T_RPAREN, ")"), K(T_RPAREN, ")")}},
      {YLEX_COLONS, "a:b ::c d:", {S("a"), S(":"), S("b"), S(":"), S(":"), S("c"), S("d"), S(":")}},
      {YLEX_COLONS | YLEX_DQUOTES, "\"x: y\":z w", {S("\"x: y\""), S(":"), S("z"), S("w")}},
      {YLEX_WHOLE_LINE | YLEX_HASH_LINES, "MODULE a  b\n# c\n\nd", {S("MODULE a  b"), S(""), S("d")}},
  };
  for (const Case &c : cases) {
    Lexer l(c.input, c.style);
    EXPECT_EQ(l.all(), c.want) << c.input;
  }
}

// A lent string is the lexer's own buffer, reused by the next string: the
// texts are those of the heap copies, whatever the style, and a long word
// after short ones grows the buffer.
TEST(LexerStyles, LentStringsReadAsTheHeapCopies) {
  const std::string long_word(5000, 'w');
  struct Case {
    int style;
    std::string input;
  } cases[] = {
      {YLEX_DQUOTES, "PIN \"a  b\" x \"c\"d"},
      {YLEX_PARENS_SPLIT | YLEX_DQUOTES, "(a \"b c\") f(x)) " + long_word + " y"},
      {YLEX_STRING_LOWER, "AbC pin DEF"},
      {YLEX_STRING_UPPER | YLEX_LOOKUP_NOCASE, "abc pin def 12 x1"},
      {YLEX_COLONS | YLEX_DQUOTES, "\"x: y\":z w \"open"},
      {YLEX_WHOLE_LINE, "MODULE a  b\n\nd"},
  };
  for (const Case &c : cases) {
    Lexer owned(c.input, c.style), lent(c.input, c.style | YLEX_STRING_LENT);
    EXPECT_EQ(lent.all(), owned.all()) << c.input;
  }
}

TEST(LexerStyles, LongLinesGrowTheWordVectors) {
  std::string line;
  for (int i = 0; i < 700; ++i) line += "a:" + std::to_string(i) + " ";
  Lexer l(line + "\nend", YLEX_COLONS);
  Words got = l.all();
  ASSERT_EQ(got.size(), 3u * 700 + 1);
  EXPECT_EQ(got[3 * 699 + 2], K(T_INTEGER, "699"));
  EXPECT_EQ(got.back(), S("end"));
}

TEST(LexerStyles, QuoteMismatchGivesTheRestOfTheLine) {
  Lexer l("a \"b c\nd", YLEX_DQUOTES);
  testing::internal::CaptureStderr();
  Words got = l.all();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, (Words{S("a"), S("\"b c"), S("d")}));
  EXPECT_NE(err.find("ERROR[Ylex_yylex]:double quote mismatch on line:1 filename:buffer.txt\n"), std::string::npos)
      << err;
}

TEST(LexerStyles, LineNumbersCountCommentLines) {
  Lexer l("# one\n/* two\nthree */\nfour\n", YLEX_HASH_LINES | YLEX_C_COMMENTS);
  Token t = l.next();
  EXPECT_EQ(t.text, "four");
  EXPECT_EQ(l.lex->line_number, 4);
  EXPECT_EQ(Ylex_getstyle(l.lex), YLEX_HASH_LINES | YLEX_C_COMMENTS);
}

// Inserts a blank before every ";", lengthening the line.
void split_semicolons(YDSTRING *line) {
  if (!line) return;
  std::string s;
  for (long i = 0; i < line->length; ++i) {
    if (line->text[i] == ';') s += ' ';
    s += line->text[i];
  }
  Ymessage_dstring_setlength(line, 0);
  Ymessage_dstring_append(line, s.data(), static_cast<long>(s.size()));
}

int filter_ends = 0;
void count_ends(YDSTRING *line) {
  if (!line) ++filter_ends;
  else split_semicolons(line);
}

TEST(LexerLines, FilterAndLineReader) {
  Lexer l("END;\nPIN p;", 0);
  filter_ends = 0;
  Ylex_filter_func(l.lex, count_ends);
  EXPECT_EQ(l.all(), (Words{K(T_END_KW, "END"), S(";"), K(T_PIN, "PIN"), S("p"), S(";")}));
  EXPECT_EQ(filter_ends, 1);

  ztest::TempDir dir;
  std::string path = dir.file("lines.txt");
  ztest::write_file(path, "a b\n\nlast");
  FILE *fp = fopen(path.c_str(), "r");
  YLEX *reader = Ylex_get_next_line_init(fp, path.c_str());
  char **words = nullptr;
  char *line = Ylex_get_next_line(reader, &words);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "a b\n");  // a stream line keeps its newline
  int count = 0;
  Ystrparser2(line, " \t\n", words, &count);
  EXPECT_EQ(count, 2);
  int length = -1;
  EXPECT_STREQ(Ylex_get_next_line(reader, &length), "\n");
  EXPECT_EQ(length, 1);
  EXPECT_STREQ(Ylex_get_next_line(reader, &length), "last");
  EXPECT_EQ(Ylex_get_next_line(reader, &length), nullptr);
  EXPECT_EQ(reader->line_number, 3);
  Ylex_end(reader, 3);
}

TEST(LexerLines, ReinitReadsTheLastWordAgain) {
  // A reader hands its lexer to another grammar: the word that made it do so
  // is read again under the new table, and the line count is kept.
  YRESERVED rules[] = {{"FLOAT", T_FLOAT, 2}, {"INTEGER", T_INTEGER, 2}, {"RULES", T_HIDDEN, 2}};
  Lexer l("x\nMODULE RULES a", 0);
  EXPECT_EQ(l.next().text, "x");
  EXPECT_EQ(l.next().token, T_MODULE);
  EXPECT_EQ(l.next().text, "RULES");
  ASSERT_EQ(Ylex_init(l.lex, YLEX_REINIT, nullptr, rules, rules + 2, T_STRING, &l.value,
                      YLEX_KEEP_LINE | YLEX_KEEP_WORD, nullptr), l.lex);
  EXPECT_EQ(l.lex->line_number, 2);
  EXPECT_EQ(l.all(), (Words{K(T_HIDDEN, "RULES"), S("a")}));
  EXPECT_EQ(std::string(l.lex->filename), "buffer.txt");
}

struct IncludeFiles {
  ztest::TempDir dir;
  IncludeFiles() {
    ztest::write_file(dir.file("main.txt"), "a INCLUDE\nb\nc\n");
    ztest::write_file(dir.file("inc.txt"), "i1\ni2\n");
    ztest::write_file(dir.file("later.txt"), "l1\n");
  }
};

// Reads main.txt and, at each word named in the map, includes its files with their flags.
using Includes = std::map<std::string, std::vector<std::pair<std::string, int>>>;
Words read_with_includes(IncludeFiles &f, int kind, const Includes &includes, std::string *err = nullptr) {
  Value v{};
  std::string path = f.dir.file("main.txt");
  YLEX *lex;
  if (kind == YLEX_MMAP)
    lex = Ylex_init(Ymmap_open(path.c_str(), "r", YFILE_REPORT), YLEX_MMAP, path.c_str(), kTable,
                    kTable + kTableSize - 1, T_STRING, &v, 0, nullptr);
  else
    lex = Ylex_init(fopen(path.c_str(), "r"), YLEX_STREAM, path.c_str(), kTable, kTable + kTableSize - 1,
                    T_STRING, &v, 0, nullptr);
  Words out;
  if (err) testing::internal::CaptureStderr();
  for (Token t = Lexer::take(lex, v); t.token; t = Lexer::take(lex, v)) {
    out.push_back(t.text + "@" + std::to_string(lex->line_number));
    if (auto it = includes.find(t.text); it != includes.end())
      for (const auto &[name, flags] : it->second) Ylex_nested_file(lex, f.dir.file(name).c_str(), flags);
  }
  if (err) *err = testing::internal::GetCapturedStderr();
  Ylex_end(lex, 3);
  return out;
}

TEST(LexerIncludes, NowAndLater) {
  IncludeFiles f;
  for (int kind : {YLEX_STREAM, YLEX_MMAP}) {
    // Now: the included file comes before the rest of the including file,
    // which goes on with its own line count.
    EXPECT_EQ(read_with_includes(f, kind, {{"INCLUDE", {{"inc.txt", 1}}}}),
              (Words{"a@1", "INCLUDE@1", "i1@1", "i2@2", "b@2", "c@3"}));
    // Later: queued files follow everything else, in the order queued; flag 4
    // opens a file only when its turn comes.
    EXPECT_EQ(read_with_includes(f, kind, {{"INCLUDE", {{"later.txt", 0}, {"inc.txt", 4}}}}),
              (Words{"a@1", "INCLUDE@1", "b@2", "c@3", "l1@1", "i1@1", "i2@2"}));
    EXPECT_EQ(read_with_includes(f, kind, {{"INCLUDE", {{"inc.txt", 1 | 4}}}}),
              (Words{"a@1", "INCLUDE@1", "i1@1", "i2@2", "b@2", "c@3"}));
  }
  // A nested include inside an included file returns to the file that included it.
  ztest::write_file(f.dir.file("inc.txt"), "i1 INNER\ni2\n");
  EXPECT_EQ(read_with_includes(f, YLEX_STREAM, {{"INCLUDE", {{"inc.txt", 1}}}, {"INNER", {{"later.txt", 1}}}}),
            (Words{"a@1", "INCLUDE@1", "i1@1", "INNER@1", "l1@1", "i2@2", "b@2", "c@3"}));
}

TEST(LexerIncludes, FailuresAreReportedAndIgnored) {
  IncludeFiles f;
  std::string err;
  EXPECT_EQ(read_with_includes(f, YLEX_STREAM, {{"INCLUDE", {{"missing.txt", 1}}}}, &err),
            (Words{"a@1", "INCLUDE@1", "b@2", "c@3"}));
  EXPECT_NE(err.find("ERROR[Ylex_nested_file]:Could not open:" + f.dir.file("missing.txt") + ".  Ignored\n"),
            std::string::npos)
      << err;
  // A file queued for reopening that has gone when its turn comes.
  Value v{};
  std::string path = f.dir.file("main.txt");
  YLEX *lex = Ylex_init(fopen(path.c_str(), "r"), YLEX_STREAM, path.c_str(), kTable, kTable + kTableSize - 1,
                        T_STRING, &v, 0, nullptr);
  ASSERT_EQ(Ylex_nested_file(lex, f.dir.file("later.txt").c_str(), 4), 1);
  remove(f.dir.file("later.txt").c_str());
  testing::internal::CaptureStderr();
  int n = 0;
  while (Lexer::take(lex, v).token) ++n;
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(n, 4);
  EXPECT_NE(err.find("ERROR[Ylex_open_input]:Could not open:"), std::string::npos) << err;
  Ylex_end(lex, 3);

  Lexer buffer("a", 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Ylex_nested_file(buffer.lex, path.c_str(), 1), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Include file is not supported for buffer option\n"),
            std::string::npos);
}

TEST(LexerIncludes, AdjustedNamesResolveBesideTheIncludingFile) {
  IncludeFiles f;
  Value v{};
  std::string path = f.dir.file("main.txt");
  YLEX *lex = Ylex_init(fopen(path.c_str(), "r"), YLEX_STREAM, path.c_str(), kTable, kTable + kTableSize - 1,
                        T_STRING, &v, 0, nullptr);
  EXPECT_EQ(Lexer::take(lex, v).text, "a");
  ASSERT_EQ(Ylex_adjust_nested_file(lex, "\"inc.txt\"", lex->filename), 1);
  EXPECT_EQ(std::string(lex->filename), f.dir.file("inc.txt"));
  EXPECT_EQ(Lexer::take(lex, v).text, "i1");
  // A compressed neighbour is found and read through its decompression.
  ztest::write_file(f.dir.file("packed.txt"), "p1 p2\n");
  ASSERT_EQ(system(("gzip -q " + f.dir.file("packed.txt")).c_str()), 0);
  ASSERT_EQ(Ylex_adjust_nested_file(lex, "packed.txt", lex->filename), 1);
  EXPECT_EQ(Lexer::take(lex, v).text, "p1");
  EXPECT_EQ(Lexer::take(lex, v).text, "p2");
  EXPECT_EQ(Lexer::take(lex, v).text, "i2");
  Ylex_end(lex, 3);
}

TEST(LexerStrings, StringTableRecordsAndFrees) {
  Lexer l("a b \"c d\" MODULE 1", YLEX_STRINGTABLE | YLEX_DQUOTES);
  Value &v = l.value;
  std::vector<char *> kept;
  for (int t = Ylex_yylex(l.lex); t; t = Ylex_yylex(l.lex))
    if (t == T_STRING) kept.push_back(v.s);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_TRUE(Ylex_exceeds_stringtable(l.lex, 2));
  EXPECT_FALSE(Ylex_exceeds_stringtable(l.lex, 3));
  Ylex_removefrom_stringtable(l.lex, kept[0]);  // claimed by the parser
  Ylex_freefrom_stringtable(l.lex, kept[1]);
  EXPECT_FALSE(Ylex_exceeds_stringtable(l.lex, 1));
  Ymalloc_free(kept[0]);
  // The rest is freed with the lexer.
}

}  // namespace
