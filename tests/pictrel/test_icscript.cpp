// The lexer command and the scrambler command in a plain interpreter.
#include <gtest/gtest.h>

#include <string>

#include "pictrel.h"
#include "testsupport.h"
#include "ymessage.h"

namespace {

// Runs the commands inside the test process, without a window or the demo program. State that
// outlives an interpreter, such as the message mode and the error count, therefore carries over
// from one test to the next.
class ScriptCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    interp_ = Tcl_CreateInterp();
    Tcl_CreateCommand(interp_, "iclex", iclex, nullptr, nullptr);
    Tcl_CreateObjCommand(interp_, "icmangle", icmangle, nullptr, nullptr);
    Tcl_CreateCommand(interp_, "icnroff", icnroff, nullptr, nullptr);
    Tcl_CreateObjCommand(interp_, "icmessage", icmessage, nullptr, nullptr);
  }
  void TearDown() override {
    // Closes a lexer the test may have left open while the interpreter still exists. It must also
    // work with none open, since some tests end it themselves.
    eval("iclex -end");
    Tcl_DeleteInterp(interp_);
  }
  // "<code> <result>", and what was printed meanwhile in printed_.
  std::string eval(const std::string &script) {
    int code = 0;
    // Tcl_Eval runs inside the capture, so code is set before it is read. The result is copied
    // into the returned string, because the interpreter's own buffer changes with the next script.
    printed_ = ztest::captured([&] { code = Tcl_Eval(interp_, script.c_str()); });
    return std::to_string(code) + " " + Tcl_GetStringResult(interp_);
  }
  // Writes the file and returns its path. Callers paste the path into scripts unquoted, so it must
  // contain no blanks or Tcl special characters.
  std::string file(const std::string &name, const std::string &text) {
    ztest::write_file(dir_.file(name), text);
    return dir_.file(name);
  }
  Tcl_Interp *interp_ = nullptr;
  std::string printed_;
  ztest::TempDir dir_;
};

// An entry is a flag, a word and a token number. Flag 1 marks a reserved word, matched by its
// text; flag 0 names a kind of token, such as INTEGER for 12. The entry {0 bad} lacks its number:
// it is reported, and the rest of the table still works.
constexpr const char *kTable =
    "set rw {{1 MODULE 300} {1 END 301} {0 INTEGER 302} {0 FLOAT 303} {0 string 304} {0 bad}}";

TEST_F(ScriptCommands, LexerWalksTheTokensOfAFile) {
  EXPECT_EQ(eval("iclex"), "0 ");  // no lexer open
  const std::string f = file("f.txt", "MODULE top 12 3.5\n# a comment line\nEND\n");
  eval(kTable);
  EXPECT_EQ(eval("iclex -init " + f + " rw {zorvex}"), "0 ");
  EXPECT_NE(printed_.find("Invalid rw table entry:"), std::string::npos) << printed_;
  EXPECT_NE(printed_.find("argv[1]: bad"), std::string::npos) << printed_;
  EXPECT_EQ(eval("iclex"), "0 MODULE 300");
  EXPECT_EQ(eval("iclex"), "0 top 304");
  EXPECT_EQ(eval("iclex"), "0 12 302");
  EXPECT_EQ(eval("iclex -yytext"), "0 12");
  EXPECT_EQ(eval("iclex"), "0 3.5 303");
  EXPECT_EQ(eval("iclex"), "0 END 301");
  EXPECT_EQ(eval("iclex -line"), "0 3");
  // At the end of the file the answer is an empty pair of braces with code 0, which a caller can
  // tell from the empty answer given when no lexer is open.
  EXPECT_EQ(eval("iclex"), "0 {}");
  EXPECT_EQ(eval("iclex -rewind"), "0 ");
  EXPECT_EQ(eval("iclex"), "0 MODULE 300");
  // Keywords off: reserved words come back as strings.
  EXPECT_EQ(eval("iclex -keywords 0"), "0 ");
  EXPECT_EQ(eval("iclex -key 1 2"), "1 ");
  EXPECT_EQ(eval("iclex -key maybe").substr(0, 2), "1 ");
  // An empty style is a query: it returns the current style and changes nothing. A style name sets
  // it, and an unknown one is an error.
  EXPECT_EQ(eval("iclex -init {}"), "0 normal");
  EXPECT_EQ(eval("iclex -init wholeline"), "0 ");
  EXPECT_EQ(eval("iclex -init {}"), "0 wholeline");
  EXPECT_EQ(eval("iclex -init sideways"), "1 ");
  EXPECT_NE(printed_.find("unknown style:sideways"), std::string::npos) << printed_;
  EXPECT_EQ(eval("iclex -end"), "0 ");
  // After -end the line number falls back to 0, but rewinding needs an open file and fails.
  EXPECT_EQ(eval("iclex -line"), "0 0");
  EXPECT_EQ(eval("iclex -rewind"), "1 ");
  EXPECT_NE(printed_.find("file not open."), std::string::npos) << printed_;
}

TEST_F(ScriptCommands, LexerErrors) {
  const std::string f = file("f.txt", "END\n");
  eval(kTable);
  struct Case {
    std::string script, code, printed;
  };
  // The order matters. The row "-nested x push" expects "file not open.", so no earlier row may
  // open a file successfully. The row with {old} reports the style yet returns 0, and the next
  // -nested row then gets as far as complaining about its own option.
  const Case cases[] = {
      {"iclex -init " + f + " rw", "1", "syntax error:"},
      {"iclex -init /no/such/file rw {}", "1", "Could not open file:/no/such/file for reading."},
      {"iclex -init " + f + " norw {}", "1", "could not process rwtable variable."},
      {"iclex -nested x push", "1", "file not open."},
      {"iclex -nest x", "1", "Wrong # of arguments to iclex -nest command."},
      {"iclex -bogus", "1", "Unknown option:-bogus"},
      {"iclex -help", "0", "iclex -init <style> : change parsing style"},
      {"iclex -init " + f + " rw {old}", "0", "unknown style:old"},  // listed by the help, refused here
      {"iclex -nested " + f + " sideways", "1", "iclex -nest:unknown option:"},
      {"iclex -strip_comments", "1", "No file name given"},
      {"iclex -strip_comments " + f + " -type", "1", "type list not furnished."},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(eval(c.script).substr(0, 1), c.code) << c.script;
    EXPECT_NE(printed_.find(c.printed), std::string::npos) << c.script << ": " << printed_;
  }
}

TEST_F(ScriptCommands, StripComments) {
  const std::string f = file("f.c",
                             "# shell\n"
                             "int a; /* one */ int b;\n"
                             "/* begins\n"
                             "   inside */ int c;\n"
                             "  // whole line\n"
                             "x = 1; // trailing\n"
                             "\n"
                             "plain\r\n");
  struct Case {
    const char *type;
    const char *expected;
  };
  const Case cases[] = {
      {"", "int a; /* one */ int b;\n/* begins\n   inside */ int c;\n  // whole line\nx = 1; // trailing\n\nplain\n"},
      {"-type C", "# shell\nint a;  int b;\n\n int c;\n  // whole line\nx = 1; // trailing\n\nplain\n"},
      {"-type C++", "# shell\nint a; /* one */ int b;\n/* begins\n   inside */ int c;\nx = 1; // trailing\n\nplain\n"},
      {"-type {shell C C++}", "int a;  int b;\n\n int c;\nx = 1; // trailing\n\nplain\n"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(eval(std::string("iclex -strip_comments ") + f + " " + c.type).substr(0, 2), "0 ") << c.type;
    // The answer is a list with the text as its first element; lindex also removes the list
    // quoting, so the text can be compared as it is.
    EXPECT_EQ(eval("lindex [iclex -strip_comments " + f + " " + c.type + "] 0"), std::string("0 ") + c.expected)
        << c.type;
  }
  eval("iclex -strip_comments " + f + " -type {C fortran}");
  EXPECT_NE(printed_.find("unknown type:fortran"), std::string::npos) << printed_;
}

TEST_F(ScriptCommands, MangleRoundTrips) {
  // Drops the "0 " that eval puts in front, leaving the scrambled text for the comparisons and for
  // decoding.
  const std::string scrambled = eval("icmangle encode abc").substr(2);
  EXPECT_EQ(eval("icmangle enc abc"), "0 " + scrambled);
  EXPECT_EQ(eval("icmangle encode abc tulip_marvine"), "0 " + scrambled);
  EXPECT_NE(eval("icmangle encode abc other"), "0 " + scrambled);
  EXPECT_EQ(eval("icmangle decode " + scrambled), "0 abc");
  EXPECT_EQ(eval("icmangle decode [icmangle encode {a longer text} k] k"), "0 a longer text");
  // Far longer than any fixed buffer.
  EXPECT_EQ(eval("set t [string repeat {0123456789 } 400]; expr {[icmangle decode [icmangle encode $t]] eq $t}"),
            "0 1");
  // After C++ and Tcl have each halved the backslashes, the search is for a single one. The answer
  // -1 means the scrambled form of the 300 special characters contains none.
  EXPECT_EQ(eval("string first \\\\ [icmangle encode [string repeat {\\/[]{}} 50]]"), "0 -1");
  // A missing string prints the usage and still returns 0, unlike an unknown option, which is an
  // error.
  EXPECT_EQ(eval("icmangle encode"), "0 ");
  EXPECT_NE(printed_.find("icmangle encode <string> [salt] : returns simple encoded string"), std::string::npos);
  EXPECT_EQ(eval("icmangle -h abc"), "0 ");
  EXPECT_EQ(eval("icmangle scramble abc"), "1 bad option \"scramble\": must be decode or encode");
}

// A character struck over itself is bold, and one struck over an underscore is underlined. A run
// ends where the kind changes, and the text closes with a normal run even when that is empty:
// "x\bx\bx" gives a bold x and then {}.
TEST_F(ScriptCommands, NroffRuns) {
  struct Case {
    const char *text, *expected;
  };
  const Case cases[] = {
      {"a\ba b", "{{a} ic_bold} {{ b} ic_normal} "},
      {"a\bab", "{{a} ic_bold} {{b} ic_normal} "},
      {"plain", "{{plain} ic_normal} "},
      {"", "{{} ic_normal} "},
      {"x\bx\bx", "{{x} ic_bold} {{} ic_normal} "},  // repeated bold counts once
      {"see _\bu_\bs here", "{{see } ic_normal} {{us} ic_underline} {{ here} ic_normal} "},
      {"b\bbo\bo_\bu", "{{bo} ic_bold} {{u} ic_underline} {{} ic_normal} "},  // a change of kind
      {"ab\bcd", "{{a} ic_normal} {{d} ic_normal} "},  // two different characters: skipped
      {"{\b{ }", "{\\{ ic_bold} {\\ \\} ic_normal} "},  // unbalanced braces: quoted
  };
  for (const Case &c : cases) {
    // Passing the text through a variable keeps its braces and blanks out of the script's own
    // parsing; subst is limited to backslashes, so brackets and dollar signs would stay as they
    // are.
    Tcl_SetVar(interp_, "text", c.text, 0);
    EXPECT_EQ(eval("icnroff [subst -nocommands -novariables $text]"), std::string("0 ") + c.expected) << c.text;
  }
  EXPECT_EQ(eval("icnroff a b"), "1 ERROR[icnroff]: syntax - icnroff <string>\n");
}

TEST_F(ScriptCommands, MessagesAndModes) {
  // The count belongs to the process and earlier tests may have raised it, so the checks below
  // compare with this start value. A message under the name null is printed bare and not counted;
  // one under a real name gets a heading and adds 1.
  const int errors = Ymessage_get_errorcount();
  EXPECT_EQ(eval("icmessage errmsg null hello"), "0 ");
  EXPECT_EQ(printed_, "hello");
  EXPECT_EQ(Ymessage_get_errorcount(), errors);
  EXPECT_EQ(eval("icmessage errmsg myproc hello"), "0 ");
  EXPECT_NE(printed_.find("ERROR[myproc]:"), std::string::npos) << printed_;
  EXPECT_NE(printed_.find("hello"), std::string::npos) << printed_;
  EXPECT_EQ(Ymessage_get_errorcount(), errors + 1);
  EXPECT_EQ(eval("icmessage WARNMSG null careful"), "0 ");
  EXPECT_EQ(printed_, "careful");
  EXPECT_EQ(eval("icmessage mode"), "0 normal");
  EXPECT_EQ(eval("icmessage mode silent"), "0 silent");
  EXPECT_EQ(eval("icmessage Mode"), "0 silent");
  // Mode names are accepted in either case. Going back to normal matters beyond this line, because
  // silent mode would stay on for the checks below and for later tests.
  EXPECT_EQ(eval("icmessage mode NORMAL"), "0 normal");
  EXPECT_EQ(eval("icmessage mode loud"), "1 ");
  EXPECT_NE(printed_.find("unknown mode:loud"), std::string::npos) << printed_;
  EXPECT_EQ(eval("icmessage"), "0 ");
  EXPECT_NE(printed_.find("the string \"null\"."), std::string::npos)
      << printed_;
  // A channel registered receives the later messages, until unregistered.
  const std::string log = dir_.file("messages.log");
  EXPECT_EQ(eval("set ch [open " + log + " w]; fconfigure $ch -buffering none; icmessage register $ch"), "0 ");
  eval("icmessage msg null logged");
  EXPECT_EQ(eval("icmessage unregister $ch"), "0 ");
  // Sent after unregistering and before the close, so the file must still hold just "logged" when
  // it is read.
  eval("icmessage msg null dropped; close $ch");
  EXPECT_EQ(ztest::read_file(log), "logged");
  EXPECT_EQ(eval("icmessage register nosuchchannel").substr(0, 2), "1 ");
  EXPECT_NE(printed_.find("Could not find channel:nosuchchannel"), std::string::npos) << printed_;
}

}  // namespace
