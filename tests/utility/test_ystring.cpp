/*
 * Exercises the string helpers: copies, splitting, joining, trimming, case, searching, descriptor
 * words, column output and the growable string. Most tests walk a table of cases, and helpers that
 * edit in place get a writable copy of each input. Cloned and joined results go back through
 * Ymalloc_free, while a growable string has its own free call, which leaves it empty and usable
 * again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ymalloc.h"
#include "ystring.h"

namespace {

// Copies the n words and checks the null that must follow them, so a vector needs n + 1 slots.
std::vector<std::string> words_of(char **v, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(v[i]);
  EXPECT_EQ(v[n], nullptr);
  return out;
}

using Words = std::vector<std::string>;

// ---------------------------------------------------------------- copies and splitting

TEST(YstrCopy, CloneAndNclone) {
  // Empty text clones to null, just as null does. Ystrnclone differs: with a count of 0 it returns
  // an empty string that has to be freed.
  EXPECT_EQ(Ystrclone(""), nullptr);
  EXPECT_EQ(Ystrclone(nullptr), nullptr);
  const char *src = "abc";
  char *c = Ystrclone(src);
  EXPECT_STREQ(c, "abc");
  EXPECT_NE(c, src);
  Ymalloc_free(c);
  char *n = Ystrnclone("abcdef", 3);
  EXPECT_STREQ(n, "abc");
  Ymalloc_free(n);
  n = Ystrnclone("ab", 5);  // shorter than n: no read past its end
  EXPECT_STREQ(n, "ab");
  Ymalloc_free(n);
  n = Ystrnclone("ab", 0);
  EXPECT_STREQ(n, "");
  Ymalloc_free(n);
}

// Each row runs twice: with the caller's vector, which must come back as the result, and with
// null, which selects the shared vector.
TEST(YstrSplit, Parser2Table) {
  struct Case {
    const char *text, *delims;
    Words words;
  } cases[] = {
      {"  a  b\n", " \t\n", {"a", "b"}},
      {"", " ", {}},
      {"   ", " ", {}},
      {",,a,,b,,", ",", {"a", "b"}},
      {"one", " ", {"one"}},
      {"a\tb c", " ", {"a\tb", "c"}},  // only the given delimiters split
      {"x=1;y = 2", "=; ", {"x", "1", "y", "2"}},
  };
  for (const auto &c : cases) {
    std::string buf = c.text;
    // Starts at a count no split can give, so a count left unwritten would show.
    int n = -1;
    char *vec[16];
    char **v = Ystrparser2(buf.data(), c.delims, vec, &n);
    EXPECT_EQ(v, vec);
    EXPECT_EQ(words_of(v, n), c.words) << c.text;
    // The splitter works on writable text, so the second run starts from a fresh copy.
    buf = c.text;
    v = Ystrparser2(buf.data(), c.delims, nullptr, &n);
    EXPECT_EQ(words_of(v, n), c.words) << c.text;
  }
  int n = -1;
  char **v = Ystrparser2(nullptr, " ", nullptr, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(v[0], nullptr);
}

TEST(YstrSplit, LongLinesAndBoundedVectors) {
  // The shared vector takes more than its 1022 initial words without overrun.
  std::string line;
  for (int i = 0; i < 3000; ++i) line += "w" + std::to_string(i) + " ";
  int n = 0;
  char **v = Ystrparser2(line.data(), " ", nullptr, &n);
  ASSERT_EQ(n, 3000);
  // Index 1021 is the last of the 1022 initial words and 2999 the last of all, so words on both
  // sides of the growth are checked.
  EXPECT_STREQ(v[1021], "w1021");
  EXPECT_STREQ(v[2999], "w2999");
  EXPECT_EQ(v[3000], nullptr);

  // A caller's vector with its capacity given keeps capacity - 1 words.
  char text[] = "a b c d";
  // Capacity 3 holds two words and the closing null. The last slot starts non-null, so the null
  // check in words_of proves that the terminator was written there and "c" was not.
  char *vec[3] = {nullptr, nullptr, (char *)"sentinel"};
  Ystrparser2(text, " ", vec, &n, 3);
  EXPECT_EQ(words_of(vec, n), (Words{"a", "b"}));
}

TEST(YstrSplit, StrtokContinuesInTheSameText) {
  char text[] = "::a:b::c";
  // The first call names the text, and later calls pass null to go on from the kept position.
  // Leading and doubled colons yield no empty words, and once the text is used up the answer stays
  // null.
  EXPECT_STREQ(Ystrtok(text, ":"), "a");
  EXPECT_STREQ(Ystrtok(nullptr, ":"), "b");
  EXPECT_STREQ(Ystrtok(nullptr, ":"), "c");
  EXPECT_EQ(Ystrtok(nullptr, ":"), nullptr);
  EXPECT_EQ(Ystrtok(nullptr, ":"), nullptr);
}

TEST(YstrJoin, Table) {
  struct Case {
    std::vector<const char *> words;
    // A null separator joins with one blank. An empty word is dropped together with its separator,
    // so "a", "", "b" gives "a,b" and not "a,,b".
    const char *sep, *expect;
  } cases[] = {
      {{"a", "b", "c"}, nullptr, "a b c"},
      {{"a", "", "b"}, ",", "a,b"},
      {{"solo"}, "--", "solo"},
      {{}, nullptr, ""},
  };
  for (auto &c : cases) {
    // The joiner gets no count, so the list must end in null. With no words before it the result
    // is still an allocated empty string; only a null list gives null.
    c.words.push_back(nullptr);
    char *j = Ystrjoin(c.words.data(), c.sep);
    EXPECT_STREQ(j, c.expect);
    Ymalloc_free(j);
  }
  EXPECT_EQ(Ystrjoin(nullptr, nullptr), nullptr);
}

// ---------------------------------------------------------------- stripping and trimming

TEST(YstrStrip, QuotesTable) {
  struct Case {
    // One pointer type covers all rows; the lambda captures nothing, so it converts to this type
    // while supplying the extra character argument.
    char *(*fn)(char *);
    const char *in, *out;
  } cases[] = {
      {Ystr_remove_dquotes, "\"abc\"", "abc"},
      {Ystr_remove_dquotes, "abc", "abc"},
      {Ystr_remove_dquotes, "\"abc", "abc"},  // unterminated: the c stays
      {Ystr_remove_dquotes, "\"", ""},
      {Ystr_remove_dquotes, "\"\"", ""},
      {Ystr_remove_dquotes, "'a'", "'a'"},
      {Ystr_remove_squotes, "'a b'", "a b"},
      {[](char *b) { return Ystr_remove_char(b, '|'); }, "|x|", "x"},
  };
  for (const auto &c : cases) {
    std::string buf = c.in;
    EXPECT_STREQ(c.fn(buf.data()), c.out) << c.in;
  }
  char plain[] = "abc";
  // Text without quotes comes back at its own address, and null passes through.
  EXPECT_EQ(Ystr_remove_dquotes(plain), plain);
  EXPECT_EQ(Ystr_remove_dquotes(nullptr), nullptr);
}

TEST(YstrStrip, TrimTable) {
  struct Case {
    char *(*fn)(char *, const char *);
    // A null set means white space, which includes \r, \v and \f as well as blank, tab and
    // newline.
    const char *in, *set, *out;
  } cases[] = {
      {Ystrltrim, " \t\n x y \r\n", nullptr, "x y \r\n"},
      {Ystrrtrim, " \t\n x y \r\n\v\f", nullptr, " \t\n x y"},
      {Ystrtrim, " \t x y \n", nullptr, "x y"},
      {Ystrtrim, "  \t\n ", nullptr, ""},
      {Ystrtrim, "", nullptr, ""},
      {Ystrtrim, "--a-b--", "-", "a-b"},
      {Ystrltrim, "xxyx", "xy", ""},
  };
  for (const auto &c : cases) {
    std::string buf = c.in;
    // The result is the start of the buffer, even for a left trim, so the kept text has to move to
    // the front: "--a-b--" leaves "a-b" at offset 0. The pointer the caller passed in stays the
    // one to use.
    EXPECT_EQ(c.fn(buf.data(), c.set), buf.data());
    EXPECT_STREQ(buf.c_str(), c.out) << '[' << c.in << ']';
  }
  // Here only blanks and tabs are skipped; a leading newline stops it.
  EXPECT_STREQ(Yremove_lblanks(" \t x "), "x ");
  EXPECT_STREQ(Yremove_lblanks("\nx"), "\nx");
}

// ---------------------------------------------------------------- case

TEST(YstrCase, ConversionsLeaveOtherBytesAlone) {
  char dst[16];
  // In Latin-1, 0xE9 and 0xC9 are the two cases of one letter, so a conversion that went beyond
  // ASCII would change them.
  EXPECT_STREQ(Ystrucpy(dst, "aZ9_\xe9"), "AZ9_\xe9");
  EXPECT_STREQ(Ystrlcpy(dst, "AbC\xc9"), "abc\xc9");
  EXPECT_EQ(Ystrucpy(dst, nullptr), nullptr);
  EXPECT_EQ(Ystrlcpy(dst, nullptr), nullptr);
  char t[] = "Mixed Case 1\xc9";
  EXPECT_STREQ(Ystrupr(t), "MIXED CASE 1\xc9");
  EXPECT_STREQ(Ystrlwr(t), "mixed case 1\xc9");
}

TEST(YstrCase, CaseInsensitiveCompareTable) {
  // Passed on both sides to cover two equal pointers. In the table null equals null and sorts
  // before any text.
  const char *same = "x";
  struct Case {
    const char *a, *b;
    long n;  // -1: Ystricmp
    int sign;
  } cases[] = {
      {"Abc", "aBC", -1, 0},      {nullptr, "a", -1, -1}, {"a", nullptr, -1, 1},
      {nullptr, nullptr, -1, 0},  {same, same, -1, 0},    {"abc", "abd", -1, -1},
      {"B", "a", -1, 1},  // by lower case, unlike strcmp
      {"ab", "abc", -1, -1},      {"abc", "ab", -1, 1},   {"", "", -1, 0},
      {"abcX", "ABCy", 3, 0},     {"abcX", "ABCy", 4, -1}, {"a", "b", 0, 0},
      {"ab", "ABC", 2, 0},        {"ab", "ABC", 3, -1},
  };
  for (const auto &c : cases) {
    int r = c.n < 0 ? Ystricmp(c.a, c.b) : Ystrnicmp(c.a, c.b, c.n);
    // Only the sign is compared, reduced to -1, 0 or 1: a raw result of -99 becomes -1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign)
        << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null") << " n=" << c.n;
  }
  // The NUL that ends "ab" is compared with 'c', giving 0 - 99 = -99.
  EXPECT_EQ(Ystricmp("ab", "abc"), -'c');  // raw difference where one ends
}

// ---------------------------------------------------------------- searching

TEST(YstrSearch, Table) {
  // The repeats make each kind of search land elsewhere: "bc" is first at 1 and last at 7, while
  // the set "CB" first hits the B at 4.
  const char *text = "abcABCabc";
  struct Case {
    char *(*fn)(const char *, const char *);
    const char *text, *pattern;
    long at;  // -1: none
  } cases[] = {
      {Ystrsub, text, "bc", 1},       {Ystrlsub, text, "bc", 7},
      {Ystrisub, text, "BC", 1},      {Ystrisub, "x &alias y", "&ALIAS", 2},
      {Ystrsub, text, "BCa", 4},      {Ystrsub, text, "zz", -1},
      {Ystrsub, text, "", -1},        {Ystrsub, "", "a", -1},
      {Ystrlsub, text, "abcd", -1},   {Ystrisub, nullptr, "a", -1},
      {Ystrpbrk, text, "CB", 4},      {Ystrpbrk, text, "", -1},
  };
  for (const auto &c : cases) {
    char *r = c.fn(c.text, c.pattern);
    // A hit becomes an offset into the text and a null result becomes -1.
    EXPECT_EQ(r ? r - c.text : -1, c.at) << (c.text ? c.text : "null") << " / " << c.pattern;
  }
  EXPECT_EQ(Ystrspn("aab", "a"), 2);
  EXPECT_EQ(Ystrcspn("aab", "b"), 2);
  // An empty set gives 0 here, unlike the standard strcspn, which would return the full length, 3.
  EXPECT_EQ(Ystrcspn("aab", ""), 0);
  EXPECT_EQ(Ystrspn(nullptr, "a"), 0);
  EXPECT_STREQ(Ystr_basename("a/b/c.lib"), "c.lib");
  EXPECT_STREQ(Ystr_basename("c.lib"), "c.lib");
  // The name is what follows the last slash, which may be nothing.
  EXPECT_STREQ(Ystr_basename("dir/"), "");
}

// Digits alone qualify: a sign, a trailing blank, a letter or empty text all give 0.
TEST(YstrSearch, IsaIntegerTable) {
  struct Case {
    const char *text;
    int is;
  } cases[] = {{"0", 1}, {"12345", 1}, {"", 0}, {nullptr, 0}, {"-3", 0}, {"+3", 0},
               {"1a", 0}, {"1 ", 0}};
  for (const auto &c : cases) EXPECT_EQ(Ystr_isa_integer(c.text), c.is) << (c.text ? c.text : "null");
}

// ---------------------------------------------------------------- descriptor words

TEST(YstrDescriptor, WordKeyValueAndRest) {
  // The word ends at a blank, tab or bracket. Its key is the part before '='; without '=' it is
  // the capitals, so "NoGraphics" gives "ng", or the whole word if it has none. The value is the
  // part after '=' or the whole word, in lower case. The rest loses its outer brackets or leading
  // dashes.
  struct Case {
    const char *text;
    long len;
    const char *key, *value, *rest;  // rest null: none
  } cases[] = {
      {"d=dofile {do file name}", 8, "d", "dofile", "do file name"},
      {"NoGraphics {no window}", 10, "ng", "nographics", "no window"},
      {"do {do file name               (none)}", 2, "do", "do", "do file name               (none)"},
      {"circuit (design name)", 7, "circuit", "circuit", "design name"},
      {"Q=Quiet\t-- be quiet", 7, "q", "quiet", "be quiet"},
      {"loop(count)", 4, "loop", "loop", "count"},
      {"alone", 5, "alone", "alone", nullptr},
  };
  for (const auto &c : cases) {
    char buf[64];
    EXPECT_EQ(Ystr_wordlen(c.text), c.len) << c.text;
    EXPECT_STREQ(Ystr_word_key(c.text, buf), c.key) << c.text;
    EXPECT_STREQ(Ystr_word_value(c.text, buf), c.value) << c.text;
    long n = -1;
    // The rest is compared by its count and not up to a NUL, so n must leave out the closing
    // bracket: 12 for "do file name".
    char *rest = Ystr_word_rest(c.text, &n);
    if (c.rest)
      EXPECT_EQ(std::string(rest, (size_t)n), c.rest) << c.text;
    else
      EXPECT_TRUE(rest == nullptr && n == 0) << c.text;
  }
}

TEST(YstrDescriptor, MatchTable) {
  struct Case {
    const char *typed, *descriptor;
    bool match;
  } cases[] = {
      {"dof", "d=dofile {do file}", true},   {"DOFILE", "d=dofile {do file}", true},
      {"d", "d=dofile {do file}", true},      // one-letter key
      {"x", "d=dofile {do file}", false},     {"dofilex", "d=dofile {do file}", false},
      {"ng", "NoGraphics {no window}", true}, {"nog", "NoGraphics {no window}", true},
      {"n", "NoGraphics {no window}", false},  // one letter needs a one-letter word
      {"", "NoGraphics", false},              {"do", "do {do file}", true},
  };
  // The matcher answers like a compare function, with 0 for a match. The typed text may be the key
  // or a beginning of the value in any case, but a single letter matches only a one-letter key.
  for (const auto &c : cases)
    EXPECT_EQ(Ystr_word_match(c.typed, c.descriptor) == 0, c.match)
        << c.typed << " vs " << c.descriptor;
}

// ---------------------------------------------------------------- column printer

TEST(YstrColumn, WrapsAtWhiteSpace) {
  // Text starts at indent + label_width and may fill the line up to width. In the first row that
  // is column 8 with 12 places: "alpha beta" takes 10, and " gamma" would make 16, so it wraps.
  // Blanks at a break vanish, blanks inside a line stay, and a word too long for the line is cut.
  // A length of 0 means the whole text.
  struct Case {
    int width, indent, label_width;
    const char *label, *text;
    long length;
    const char *out;
  } cases[] = {
      {20, 2, 6, "-x", "alpha beta gamma delta", 0, "  -x    alpha beta\n        gamma delta\n"},
      {20, 2, 6, "-x", "short", 0, "  -x    short\n"},
      {20, 0, 4, "L", "abcdefghijklmnopqrstu", 0, "L   abcdefghijklmnop\n    qrstu\n"},
      {16, 0, 0, "", "one two   three", 0, "one two   three\n"},
      {10, 0, 0, "", "one two   three", 0, "one two\nthree\n"},
      {20, 1, 2, "a", "cut here and not further", 8, " a cut here\n"},
      {20, 0, 3, "e", "", 0, "e  \n"},
  };
  for (const auto &c : cases) {
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    Ystr_print_column(f, c.width, c.indent, c.label, c.label_width, c.text, c.length);
    // The memory stream sets buf and size reliably only on a flush or close, so the close must
    // come before the comparison. The buffer then belongs to the caller.
    fclose(f);
    EXPECT_EQ(std::string(buf, size), c.out) << c.text;
    free(buf);
  }
}

// ---------------------------------------------------------------- dynamic strings

TEST(YdstringGrowth, InlineUntilFullThenDoubling) {
  // Capacity counts the closing NUL and doubles from 200 until everything fits. After 199 and 1 it
  // is 400; another 199 makes 399 + 1 and still fits, while another 200 needs 401 and moves to
  // 800.
  struct Case {
    std::vector<long> appends;  // lengths of successive appends of 'x'
    long capacity;
    bool inline_text;
  } cases[] = {
      {{}, 200, true},
      {{199}, 200, true},
      {{199, 1}, 400, false},
      {{200}, 400, false},  // exactly the inline size
      {{100, 99}, 200, true},
      {{100, 100}, 400, false},
      {{199, 1, 199}, 400, false},
      {{199, 1, 200}, 800, false},
  };
  for (const auto &c : cases) {
    YDSTRING ds;
    Ymessage_dstring_init(&ds);
    std::string expect;
    for (long n : c.appends) {
      std::string chunk((size_t)n, 'x');
      // An append may move the text from the inline buffer to the heap, so pointers taken earlier
      // cannot be kept; the returned one is current.
      EXPECT_EQ(Ymessage_dstring_append(&ds, chunk.c_str(), -1), ds.text);
      expect += chunk;
    }
    EXPECT_EQ(ds.capacity, c.capacity);
    EXPECT_EQ(ds.text == ds.buffer, c.inline_text);
    EXPECT_EQ(ds.length, (long)expect.size());
    EXPECT_EQ(std::string(ds.text), expect);
    Ymessage_dstring_free(&ds);
    // Freeing returns the string to its inline, empty state, ready for reuse.
    EXPECT_EQ(ds.text, ds.buffer);
    EXPECT_EQ(ds.capacity, 200);
    EXPECT_STREQ(ds.text, "");
  }
}

TEST(YdstringGrowth, LengthsEmbeddedBytesAndSelfAppend) {
  YDSTRING ds;
  EXPECT_EQ(ds.text, ds.buffer);  // a fresh string is already empty and inline
  Ymessage_dstring_append(&ds, "abc", 2);
  Ymessage_dstring_append(&ds, "a\0b", 3);  // counted bytes, NUL included
  EXPECT_EQ(ds.length, 5);
  EXPECT_EQ(std::string(ds.text, 5), std::string("aba\0b", 5));
  // A null source adds nothing, whatever count comes with it.
  Ymessage_dstring_append(&ds, nullptr, 4);
  EXPECT_EQ(ds.length, 5);

  // Appending the string to itself across the move to the heap.
  Ymessage_dstring_setlength(&ds, 0);
  Ymessage_dstring_append(&ds, std::string(150, 'y').c_str(), -1);
  // The source is the string's own inline text. 150 + 150 bytes outgrow the 200 there, so the
  // bytes must be copied before the old place is given up.
  Ymessage_dstring_append(&ds, ds.text, -1);
  EXPECT_EQ(std::string(ds.text), std::string(300, 'y'));
  Ymessage_dstring_free(&ds);
}

TEST(YdstringGrowth, SetlengthAndPrint) {
  YDSTRING ds;
  Ymessage_dstring_init(&ds);
  Ymessage_dstring_append(&ds, "keep", -1);
  EXPECT_EQ(Ymessage_dstring_setlength(&ds, 500), ds.text);
  // Setting a length allocates just that length plus the NUL, without doubling. The old text is
  // kept at the front and a NUL is put at the new end.
  EXPECT_EQ(ds.capacity, 501);
  EXPECT_EQ(ds.length, 500);
  EXPECT_EQ(ds.text[500], '\0');
  EXPECT_EQ(std::string(ds.text, 4), "keep");
  Ymessage_dstring_setlength(&ds, 2);
  EXPECT_STREQ(ds.text, "ke");
  // A negative length counts as 0.
  Ymessage_dstring_setlength(&ds, -7);
  EXPECT_EQ(ds.length, 0);
  EXPECT_STREQ(ds.text, "");
  Ymessage_dstring_free(&ds);

  EXPECT_EQ(Ymessage_dstring_print(&ds, nullptr), nullptr);
  Ymessage_dstring_print(&ds, "%s:%d", "row", 3);
  std::string wide(300, 'w');
  // Printing appends after "row:3", and the 300 letters force growth here too. 2.25 is exact in
  // binary, so %5.1f rounds the tie to even and pads: "  2.2".
  Ymessage_dstring_print(&ds, "[%s]%5.1f", wide.c_str(), 2.25);
  std::string expect = "row:3[" + wide + "]  2.2";
  EXPECT_EQ(std::string(ds.text), expect);
  EXPECT_EQ(ds.length, (long)expect.size());
  EXPECT_GT(ds.capacity, ds.length);
  Ymessage_dstring_free(&ds);
}

}  // namespace
