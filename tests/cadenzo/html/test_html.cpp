// The HTML pages: the tag table, the token stream a render procedure
// receives, icparse_html's error page and autocreate, conditions and fonts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "html.h"
#include "testsupport.h"

using ::testing::HasSubstr;

namespace {

// A name's place in the array gives its number: names[0] is tag 1, TITLE, and names[104] is tag
// 105, BUILTIN. A nullptr marks a number without a name, here 92, 102 and 103, so a new entry must
// go exactly at its own number.
TEST(HtmlTags, TheTableHoldsItsHundredAndFiveNamesUnderTheirNumbers) {
  const char *names[] = {
      "TITLE",  "ISINDEX", "BASE",     "LINK",     "H1",       "H2",        "H3",          "H4",      "H5",
      "H6",     "A",       "P",        "ADDRESS",  "IMG",      "PLAINTEXT", "XMP",         "PRE",     "LISTING",
      "UL",     "OL",      "MENU",     "DIR",      "LI",       "DL",        "DT",          "DD",      "STRIKE",
      "TT",     "B",       "I",        "EM",       "STRONG",   "CODE",      "SAMP",        "KBD",     "VAR",
      "CITE",   "BLOCKQUOTE", "FORM",  "INPUT",    "SELECT",   "OPTION",    "TEXTAREA",    "HR",      "BR",
      "WBR",    "NOBR",    "BASEFONT", "FONT",     "BLINK",    "IMAGE",     "CENTER",      "SUBDOC",  "CELL",
      "TABLE",  "CAPTION", "TR",       "TH",       "TD",       "EMBED",     "BODY",        "META",    "COLORMAP",
      "HYPE",   "BIG",     "SMALL",    "SUP",      "SUB",      "FRAMESET",  "FRAME",       "NOFRAMES", "APPLET",
      "PARAM",  "MAP",     "AREA",     "DIV",      "KEYGEN",   "SCRIPT",    "NOSCRIPT",    "NOEMBED", "HEAD",
      "HTML",   "SERVER",  "CERTIFICATE", "ILAYER", "S",       "U",         "SPACER",      "MULTICOL", "NSCP_CLOSE",
      "NSCP_OPEN", nullptr, "LAYER",   "STYLE",    "MQUOTE",   "SPAN",      "SPELL",       "INLINEINPUT",
      "NSCP_REBLOCK", "OBJECT", "NSDT", nullptr,   nullptr,    "NOLAYER",   "BUILTIN"};
  // One name too many or too few would shift all the numbers after it, so the length is checked
  // before the loop relies on it.
  ASSERT_EQ(sizeof names / sizeof names[0], 105u);
  int entries = 0;
  for (int number = 1; number <= 105; number++) {
    const char *name = names[number - 1];
    if (!name) {
      // A gap in the table must answer as a number outside it does, and not with a null pointer.
      EXPECT_STREQ(token_name_lookup(number), "UNKNOWN") << number;
      continue;
    }
    entries++;
    // The lookup has to find a name in either case, while the way back from the number gives the
    // upper-case form.
    std::string lower;
    for (const char *p = name; *p; p++) lower += static_cast<char>(tolower(*p));
    EXPECT_EQ(html_tokenize_tag(name, static_cast<int>(strlen(name))), number) << name;
    EXPECT_EQ(html_tokenize_tag(lower.c_str(), static_cast<int>(lower.size())), number) << lower;
    EXPECT_STREQ(token_name_lookup(number), name);
  }
  // 105 numbers less the three gaps.
  EXPECT_EQ(entries, 102);
  for (int number : {0, -1, 106}) EXPECT_STREQ(token_name_lookup(number), "UNKNOWN");
  // Twelve characters is the length of the longest name, NSCP_REBLOCK, so this word passes any
  // test of length and has to fail on its letters.
  EXPECT_EQ(html_tokenize_tag("blockquotexx", 12), -1);
  // The word has twelve letters; the length 13 takes in its terminating NUL, so the lookup is
  // given a longer word without reading past the literal.
  EXPECT_EQ(html_tokenize_tag("certificatex", 13), -1) << "longer than twelve characters";
  EXPECT_EQ(html_tokenize_tag("", 0), -1);
  // The first letter of H1 to H6 is not enough for a match.
  EXPECT_EQ(html_tokenize_tag("hx", 2), -1);
}

// A plain interpreter whose render procedure records every call.
class HtmlRender : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  Tcl_Interp *interp = Tcl_CreateInterp();
  // rec keeps its five arguments as one list, so an empty argument shows up as {} in the expected
  // strings. HMset_state stands in for the library's procedure and collects its calls in states,
  // which calls() does not clear.
  void SetUp() override {
    Tcl_CreateCommand(interp, "icparse_html", parse_func, nullptr, nullptr);
    Tcl_Eval(interp,
             "proc rec {win tag slash param text} {lappend ::calls [list $win $tag $slash $param $text]}\n"
             "proc HMset_state {win args} {lappend ::states [list $win {*}$args]}\n"
             "set calls {}; set states {}");
  }
  void TearDown() override { Tcl_DeleteInterp(interp); }
  // A failure is marked in the text itself, so one string comparison covers both the return code
  // and the result.
  std::string eval(const std::string &script) {
    int code = Tcl_Eval(interp, script.c_str());
    return (code == TCL_OK ? "" : "ERROR ") + std::string(Tcl_GetStringResult(interp));
  }
  // The recorded calls since the last time, one per line.
  std::string calls() {
    // Tcl receives a backslash and an n here and turns them into the newline that separates the
    // calls.
    std::string out = eval("join $::calls \\n");
    eval("set ::calls {}");
    return out;
  }
  // Callers paste the returned path into a script without quoting, so the name must hold no blanks
  // and no characters special to Tcl.
  std::string page(const std::string &name, const std::string &text) {
    std::string path = dir.file(name);
    ztest::write_file(path, text);
    return path;
  }
};

// The text of a token is what follows its tag up to the next one: in the first case B gets bold,
// its closing mark gets the blank, and P gets para. Text in front of the first tag has no tag of
// its own and comes as a closing P. Braces arrive as character references, which keeps them from
// unbalancing a Tcl list or script.
TEST_F(HtmlRender, APageReachesTheRenderProcedureTagByTag) {
  struct Case {
    const char *what, *page, *expected;
  } cases[] = {
      {"tags upper-cased from the table, text after its tag", "<b>bold</B> <p class=x>para",
       ".t hmstart {} {} { }\n.t B {} {} bold\n.t B / {} { }\n.t P {} class=x para\n.t hmstart / {} {}"},
      {"a tag not in the table keeps its name and parameters", "<Blink2 a = b>x",
       ".t hmstart {} {} { }\n.t Blink2 {} {a = b} x\n.t hmstart / {} {}"},
      {"plain text is one closing P", "  just text\n",
       ".t hmstart {} {} {}\n.t hmstart / {} {}\n.t P / {} {  just text\n}"},
      {"blanks before the first tag are a closing P", "  <i>x",
       ".t hmstart {} {} { }\n.t P / {} {  }\n.t I {} {} x\n.t hmstart / {} {}"},
      {"braces in text", "<p>a{b}c", ".t hmstart {} {} { }\n.t P {} {} {a&#123;b&#125;c}\n.t hmstart / {} {}"},
      {"a script runs to its end tag", "<SCRIPT>if (a<b) x=\"</p>\";</ScRiPt>after",
       ".t hmstart {} {} { }\n.t SCRIPT {} {} {if (a<b) x=\"</p>\";}\n.t SCRIPT / {} after\n.t hmstart / {} {}"},
      {"a tag cut off by the end of the page", "<p>x<img src=a",
       ".t hmstart {} {} { }\n.t P {} {} x\n.t IMG {} src=a {}\n.t hmstart / {} {}"},
  };
  // calls() empties the record as it reads it, so a case sees nothing of the one before.
  for (const Case &c : cases) {
    eval("icparse_html " + page("p.html", c.page) + " .t rec");
    EXPECT_EQ(calls(), c.expected) << c.what;
  }
}

// A token's parameters and text are new values wherever the procedure
// kept the last ones; values it only read, changed or made lists of are
// set anew for the next token.
TEST_F(HtmlRender, ValuesTheProcedureKeepsStayAsTheyWere) {
  // The procedure does three things to its arguments: it keeps the parameters and text of an
  // opening B, it reads the text as a list with lindex, and it appends to both variables. Had the
  // parser written the next token into a value still held in kept, the first pair would change
  // under it.
  eval("proc some {win tag slash param text} {\n"
       "  if {$tag eq {B} && $slash eq {}} {lappend ::kept $param $text}\n"
       "  lappend ::first [lindex $text 0]; append text !; append param ?\n}\n"
       "set kept {}; set first {}");
  eval("icparse_html " + page("k.html", "<b x=1>one two</b>2<i y=3>four<b x=5>five six</B>7") + " .t some");
  // The kept values show neither the appended ! and ? nor the text of later tokens.
  EXPECT_EQ(eval("set kept"), "x=1 {one two} x=5 {five six}");
  // One entry for each of the seven calls: the blank text of the opening hmstart and the empty
  // text of the closing one have no first element and give {}, the others give their first word.
  EXPECT_EQ(eval("set first"), "{} one 2 four five 7 {}");
}

// A tag's name is a name, never a pattern: a page with "<*>" or "<b?>" is
// shown as text with unknown tags, where a pattern found the handlers of
// other tags and then failed calling one of its own name.
TEST_F(HtmlRender, TagNamesWithPatternCharactersAreUnknownTags) {
  // The real library is loaded here in place of rec, since the lookup of a tag's handler is done
  // by its HMrender.
  ASSERT_EQ(eval("source {" + std::string(TEST_SOURCE_DIR) + "/../cadenzo/html/html_library.tcl}"), "");
  // No widget exists, so a procedure named .t takes the window's place and notes the second
  // argument of an insert, the text that follows the position. The two elements of HM.t are set by
  // hand because no window is initialised.
  eval("proc .t {what args} {if {$what eq {insert}} {lappend ::inserted [lindex $args 1]}}\n"
       "set HM.t(ignore) 0\nset HM.t(styles) {}\nset inserted {}");
  for (const char *tag : {"*", "b?", "[a]", "h*"})
    EXPECT_THAT(eval(std::string("HMrender .t {") + tag + "} {} {} text"), Not(HasSubstr("ERROR"))) << tag;
  // Four tags, four texts: a tag that matched nothing still has its text inserted, once.
  EXPECT_EQ(eval("set inserted"), "text text text text");
}

// The command itself succeeds with an empty result when the file is missing. The failure is told
// to the reader through a substitute page, sent to the render procedure token by token like any
// other.
TEST_F(HtmlRender, APageThatCannotBeReadIsShownAsAnErrorPage) {
  std::string missing = dir.file("none.html");
  EXPECT_EQ(eval("icparse_html " + missing + " .t rec"), "");
  EXPECT_EQ(calls(), ".t hmstart {} {} { }\n.t TITLE {} {} {Bad file " + missing + "}\n.t TITLE / {} {}\n" +
                         ".t H1 {} {} {Error reading " + missing + "}\n.t H1 / {} {}\n" +
                         ".t P {} {} {File does not exist.}\n.t P {} {} {}\n.t hmstart / {} {}");
  EXPECT_THAT(eval("icparse_html a b"), HasSubstr("ERROR ERROR[icparse_html]:syntax:\n  icparse_html filename"));
  // The fifth word is checked as a boolean before the missing file matters: the result is an error
  // and no error page.
  EXPECT_THAT(eval("icparse_html a .t rec maybe"), HasSubstr("ERROR expected boolean"));
}

// The help folder is found through ICDIR, which is set in the environment of the test process and
// stays set after this test.
TEST_F(HtmlRender, AutocreateMakesPagesOnlyInTheHelpFolder) {
  ztest::run({"/bin/mkdir", "-p", dir.file("icdir/help")});
  setenv("ICDIR", dir.file("icdir").c_str(), 1);
  eval("icparse_html " + dir.file("outside.html") + " .t rec 1");
  EXPECT_FALSE(ztest::file_exists(dir.file("outside.html")));
  EXPECT_THAT(calls(), HasSubstr("File does not exist."));
  // The path begins with the help folder but its two .. steps lead out of it, to sneaky.html
  // beside icdir. A plain comparison of the beginning would accept it.
  eval("icparse_html " + dir.file("icdir/help/../../sneaky.html") + " .t rec yes");
  EXPECT_FALSE(ztest::file_exists(dir.file("sneaky.html")));
  // The error page of the refused path is thrown away so that the last check sees the new page
  // alone.
  calls();
  eval("icparse_html " + dir.file("icdir/help/new.html") + " .t rec true");
  EXPECT_TRUE(ztest::file_exists(dir.file("icdir/help/new.html")));
  // The created page is empty and is rendered at once: the two hmstart calls with nothing between
  // them, and no error page.
  EXPECT_EQ(calls(), ".t hmstart {} {} {}\n.t hmstart / {} {}");
}

// Quoting turns both sides of a comparison into strings for Tcl's expr, which rejects bare words
// such as joe. Operators, the ! and grouping parentheses stay outside the quotes, whereas the
// parentheses of f(a) belong to the operand. A command in brackets is left unquoted.
TEST(HtmlCondition, OperandsAreQuotedAndTheFlowsNamesPutIn) {
  struct Case {
    const char *expression, *quoted;
  } cases[] = {
      {"$ICUSER==joe", "\"$ICvarsG(S_user)\"==\"joe\""},
      {"$ICFOUNDRY==x&&!$ICMODE==y", "\"$ICvarsG(S_foundry)\"==\"x\"&&!\"$ICvarsG(S_mode)\"==\"y\""},
      {"($ICDESIGN==d)||$ICFLOWX==f", "(\"$ICvarsG(S_design)\"==\"d\")||\"$ICvarsG(S_flow)\"\"X\"==\"f\""},
      {"$other==1", "\"$other\"==\"1\""},
      {"f(a)==b", "\"f(a)\"==\"b\""},
      {"[string length x]==1", "[string length x]==\"1\""},
  };
  for (const Case &c : cases) EXPECT_EQ(html_quote_condition(c.expression), c.quoted) << c.expression;
}

// A block is rendered at once, left out, or deferred. NEGATE turns the false comparison with other
// into a shown block; the placement before reports shown and deferred together and renders nothing
// yet, leaving that to the caller.
TEST_F(HtmlRender, AConditionDecidesWhetherItsBlockIsShownInThePageInterpreter) {
  eval("array set ICvarsG {S_foundry acme S_user joe}");
  // html_cond takes the render procedure from here and hands its name back in procedure.
  html_render_proc("rec");
  struct Case {
    const char *expression, *logic, *placement;
    int shown, deferred;
    const char *rendered;
  } cases[] = {
      {"$ICFOUNDRY==acme", "", "", 1, 0, ".w P {} {} shown"},
      {"$ICFOUNDRY==other", "", "", 0, 0, ""},
      {"$ICFOUNDRY==other", "NEGATE", "", 1, 0, ".w P {} {} shown"},
      {"$ICUSER==joe", "", "before", 1, 1, ""},
  };
  for (const Case &c : cases) {
    // Neither result can be -1, so a value that html_cond failed to set would show.
    int shown = -1, deferred = -1;
    std::string procedure, result;
    HtmlCondition condition{".w", c.expression, "<p>shown", c.logic, c.placement};
    EXPECT_TRUE(html_cond(interp, condition, &shown, &deferred, &procedure, &result)) << c.expression;
    EXPECT_EQ(shown, c.shown) << c.expression;
    EXPECT_EQ(deferred, c.deferred) << c.expression;
    EXPECT_EQ(procedure, "rec");
    EXPECT_EQ(calls(), c.rendered) << c.expression;
  }
  // The states list runs on through the cases, so index 1 is the second HMset_state call since
  // SetUp.
  EXPECT_EQ(eval("lindex $::states 1"), ".w -ignore 1") << "a block not shown is ignored";
}

// The quoting leaves a bracketed command in place, so what stops it is the interpreter the
// condition is evaluated in: that one has no exec. The error text comes back in result and the
// block counts as not shown.
TEST_F(HtmlRender, APagesConditionRunsNoCommandOfTheProcess) {
  std::string touched = dir.file("x");
  int shown, deferred;
  std::string procedure, result;
  HtmlCondition condition{".w", "[exec touch " + touched + "]==1", "<p>x", "", ""};
  html_cond(interp, condition, &shown, &deferred, &procedure, &result);
  EXPECT_FALSE(ztest::file_exists(touched));
  EXPECT_THAT(result, HasSubstr("invalid command name \"exec\""));
  EXPECT_EQ(shown, 0);
}

// The eighth field is the point size in tenths of a point. A request for 130 lies between the 120
// and 140 of times medium and gets 140, and bold 100 gets 180. Where no listed font is as large,
// as for bold 200, or none fits, or the request is no full font name, it comes back unchanged.
TEST(HtmlFonts, TheFittingFontWithTheNearestLargerPointSizeWins) {
  const char list[] =
      "-adobe-times-medium-r-normal--12-120-75-75-p-64-iso8859-1\n"
      "-adobe-times-medium-r-normal--14-140-75-75-p-74-iso8859-1\n"
      "-b&h-times-medium-r-normal--14-140-75-75-p-74-iso8859-1\n"
      "-adobe-times-bold-r-normal--18-180-75-75-p-99-iso8859-1\n"
      "-adobe-courier-medium-r-normal--10-100-75-75-m-60-iso8859-1\n"
      "not a font name\n";
  // The size leaves out the literal's NUL, so the reader meets the end of the stream after the
  // last newline. The cast is harmless because the stream is opened for reading.
  FILE *stream = fmemopen(const_cast<char *>(list), sizeof list - 1, "r");
  // html_choose_font is given no list of its own, so the fonts must be read before the first
  // request.
  html_read_fonts(stream);
  fclose(stream);
  struct Case {
    const char *request, *chosen;
  } cases[] = {
      {"-*-times-medium-r-normal-*-*-130-*-*-*-*-*-*", "-*-times-medium-r-normal-*-*-140-*-*-*-*-*-*"},
      {"-*-times-medium-r-normal-*-*-120-*-*-*-*-*-*", "-*-times-medium-r-normal-*-*-120-*-*-*-*-*-*"},
      {"-*-times-bold-r-normal-*-*-100-*-*-*-*-*-*", "-*-times-bold-r-normal-*-*-180-*-*-*-*-*-*"},
      {"-*-times-bold-r-normal-*-*-200-*-*-*-*-*-*", "-*-times-bold-r-normal-*-*-200-*-*-*-*-*-*"},
      {"-*-helvetica-medium-r-normal-*-*-120-*-*-*-*-*-*", "-*-helvetica-medium-r-normal-*-*-120-*-*-*-*-*-*"},
      {"times", "times"},
  };
  for (const Case &c : cases) EXPECT_EQ(html_choose_font(c.request), c.chosen) << c.request;
  Tcl_Interp *interp = Tcl_CreateInterp();
  Tcl_CreateCommand(interp, "ichtml_xfont", html_xfont, nullptr, nullptr);
  EXPECT_EQ(Tcl_Eval(interp, "ichtml_xfont"), TCL_ERROR);
  EXPECT_STREQ(Tcl_GetStringResult(interp), "ERROR[ichtml_xfont]: syntax - ichtml_xfont <fontstring>\n");
  Tcl_DeleteInterp(interp);
}

}  // namespace
