// The JavaScript of the pages: values, the bridge functions and their page
// variables, errors, and the debug shell's functions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

#include "commands.h"
#include "html.h"
#include "jsbridge.h"
#include "testsupport.h"

using ::testing::HasSubstr;

namespace {

// Scripts run in an FHJS tied to a Tcl interpreter. The procedures of the real window are replaced
// by recorders in that interpreter, so a test acts through js_eval and then looks at what arrived
// through tcl.
class Bridge : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  Tcl_Interp *interp = Tcl_CreateInterp();
  FHJS *js = nullptr;
  void SetUp() override {
    js = FHJS_Init(interp);
    // A fatal failure in SetUp keeps the test body from running with a null js.
    ASSERT_NE(js, nullptr);
    // The window's procedures, recording what the bridge asks of them.
    Tcl_Eval(interp,
             "proc kiboeval_tk {win options} {lappend ::tk [list $win $options]; return framed}\n"
             "proc HMset_state {win args} {}\n"
             "proc rec {win tag slash param text} {lappend ::calls [list $tag $slash $text]}\n"
             "set tk {}; set calls {}");
    // JS_HTML and JS_COND render through the procedure set here, so without it the calls list
    // would stay empty.
    html_render_proc("rec");
  }
  void TearDown() override { Tcl_DeleteInterp(interp); }
  std::string js_eval(const std::string &script) { return FHJS_process_script(js, script.c_str()); }
  // The return code is dropped: a failing script gives its error message as the result.
  std::string tcl(const std::string &script) {
    Tcl_Eval(interp, script.c_str());
    return Tcl_GetStringResult(interp);
  }
};

// The cases share one page and depend on their order: x is set by one script and raised from 1 to
// 2 by the next. A Tcl result that is empty answers true, and a Tcl error becomes the value of the
// call, so the script isn't ended by it.
TEST_F(Bridge, ScriptsAnswerTheirValuesAndReachTclThroughThePageInterpreter) {
  struct Case {
    const char *script, *value;
  } cases[] = {
      {"1 + 2", "3"},
      {"'a' + 'b'", "ab"},
      {"var v = 5;", ""},
      {"undefined", ""},
      {"[1, 2].length", "2"},
      {"JSevalTcl('set x 1')", "1"},
      {"JSevalTcl('expr {$x + 1}')", "2"},
      {"JSevalTcl('set nothing {}')", "true"},
      {"JSevalTcl()", "true"},
      {"JSevalTcl('error boom')", "boom"},
  };
  for (const Case &c : cases) EXPECT_EQ(js_eval(c.script), c.value) << c.script;
}

// Two ways out are tried: calling a command directly, and hiding one in a value that a careless
// caller would paste into a script. The touched file would betray the first, the recorded words
// show the second.
TEST_F(Bridge, PageScriptsRunNothingOfTheProcess) {
  std::string touched = dir.file("touched");
  EXPECT_THAT(js_eval("JSevalTcl('exec touch " + touched + "')"), HasSubstr("invalid command name \"exec\""));
  EXPECT_EQ(js_eval("JSevalTcl('open " + touched + " w')"), "invalid command name \"open\"");
  // Page values reach kiboeval_tk as list words, never as script text.
  js_eval("procedure='p'; tkwindow_fake='.w'; args='[exec touch " + touched + "]'; width='1}; exec touch x; {';");
  js_eval("JS_TK()");
  EXPECT_EQ(tcl("dict get [lindex $::tk end 1] args"), "[exec touch " + touched + "]");
  EXPECT_EQ(tcl("dict get [lindex $::tk end 1] width"), "1}; exec touch x; {");
  // The window name of icjavascript is a value, not script text.
  js_set_string(js, "TKWINDOW_FAKE", "\"; JSevalTcl('set hacked 1'); \"");
  EXPECT_EQ(js_eval("TKWINDOW_FAKE"), "\"; JSevalTcl('set hacked 1'); \"");
  EXPECT_EQ(js_eval("JSevalTcl('info exists hacked')"), "0");
  EXPECT_FALSE(ztest::file_exists(touched));
}

// The command finds its page through the client data, hence js in the registration. The script
// stores the window name in the global seen because its own value isn't returned, and a later
// script of the same page can still read it.
TEST_F(Bridge, IcjavascriptRunsItsScriptWithTheWindowAsAValue) {
  Tcl_CreateObjCommand(interp, "icjavascript", javascript_cmd, js, nullptr);
  EXPECT_EQ(tcl("icjavascript {seen = TKWINDOW_FAKE;} {.w\"; JSevalTcl('set hacked 1'); \"}"), "")
      << "the script's value is not returned";
  EXPECT_EQ(js_eval("seen"), ".w\"; JSevalTcl('set hacked 1'); \"");
  EXPECT_EQ(js_eval("JSevalTcl('info exists hacked')"), "0");
  EXPECT_EQ(Tcl_Eval(interp, "icjavascript"), TCL_ERROR);
}

// PROCEDURE is set in upper case and the sizes in lower case, so one call goes through both
// spellings. The options passed on hold the variables that were set: no args were given, and none
// appear in the list.
TEST_F(Bridge, PageVariablesAreReadInLowerThenUpperCaseAndClearedAfterUse) {
  js_eval("PROCEDURE='up'; TKWINDOW_FAKE='.w'; width='10'; height='20';");
  // The value is what the kiboeval_tk recorder returned.
  EXPECT_EQ(js_eval("JS_TK()"), "framed");
  EXPECT_EQ(tcl("lindex $::tk end"), ".w {procedure up width 10 height 20}");
  // Cleared means set to the empty string in both spellings; an undefined variable would put the
  // word undefined into the sum.
  EXPECT_EQ(js_eval("procedure + PROCEDURE + width + WIDTH + height + HEIGHT"), "");
  EXPECT_EQ(js_eval("TKWINDOW_FAKE"), ".w") << "the window is not among the cleared variables";
}

// The window emptied by the first case stays empty for the later ones, which is why they find it
// missing without touching it. The procedure is asked for before the window, and the expression
// before the html, as the messages show.
TEST_F(Bridge, MissingPageVariablesEndTheScriptWithTheirErrors) {
  struct Case {
    const char *script, *error;
  } cases[] = {
      {"tkwindow_fake='';TKWINDOW_FAKE=''; JS_TK(); after = 1;", "ERROR[js_eval_tk]: missing procedure."},
      {"procedure='p'; JS_TK(); after = 1;", "ERROR[js_eval_tk]: missing tkwindow. proc=p"},
      {"JS_COND(); after = 1;", "ERROR[js_cond]: missing expression."},
      {"expr='1==1'; JS_COND(); after = 1;", "ERROR[js_cond]: missing html. expr=1==1"},
      {"expr='1==1'; html='<p>x'; JS_COND(); after = 1;", "ERROR[js_eval_tk]: missing tkwindow. expr=1==1 html=<p>x"},
      {"JS_HTML(); after = 1;", "ERROR[js_html]: wrong number of arguments to JS_HTML."},
      {"JS_HTML('<p>x'); after = 1;", "ERROR[js_html]: missing tkwindow."},
  };
  for (const Case &c : cases) {
    // after goes back to 0 here, so a 1 left at the end would mean that the script ran on past the
    // failed call.
    js_eval("var after = 0;");
    std::string err = ztest::stderr_of([&] { js_eval(c.script); });
    EXPECT_THAT(err, HasSubstr(c.error)) << c.script;
    EXPECT_EQ(js_eval("after"), "0") << c.script;
    // The values must go on the error path too, or the next call on the page would take up those
    // of the failed one.
    EXPECT_EQ(js_eval("procedure + expr + html"), "") << "cleared: " << c.script;
  }
}

// A true condition renders the block and then hands procedure and width to kiboeval_tk. A false
// one does neither but still clears them, so that the procedure can't be run by a later call. The
// window name is set once and serves all three calls.
TEST_F(Bridge, ConditionalBlocksAreShownOrTheirProcedureForgotten) {
  tcl("array set ICvarsG {S_user joe}");
  js_eval("tkwindow_fake='.w'; expr='$ICUSER==joe'; html='<b>yes'; procedure='p'; width='5';");
  js_eval("JS_COND()");
  EXPECT_EQ(tcl("join $::calls ,"), "B {} yes");
  EXPECT_EQ(tcl("lindex $::tk end"), ".w {procedure p width 5}");
  tcl("set ::calls {}; set ::tk {}");
  js_eval("expr='$ICUSER==ann'; html='<b>no'; procedure='p'; width='5';");
  js_eval("JS_COND()");
  EXPECT_EQ(tcl("join $::calls ,"), "");
  EXPECT_EQ(tcl("llength $::tk"), "0");
  EXPECT_EQ(js_eval("procedure + width + expr + html"), "");
  // A block that was left out must not keep later html from being rendered.
  js_eval("JS_HTML('<i>text')");
  EXPECT_EQ(tcl("join $::calls ,"), "I {} text");
}

// The message goes to stderr and the script's value is empty; the sum at the end shows that the
// same page still runs scripts after both kinds of error.
TEST_F(Bridge, ExceptionsAndSyntaxErrorsAreReportedWithoutEndingTheProcess) {
  std::string err = ztest::stderr_of([&] { EXPECT_EQ(js_eval("throw new Error('bad thing')"), ""); });
  EXPECT_THAT(err, HasSubstr("js: "));
  EXPECT_THAT(err, HasSubstr("bad thing"));
  err = ztest::stderr_of([&] { EXPECT_EQ(js_eval("var = ;"), ""); });
  EXPECT_THAT(err, HasSubstr("SyntaxError"));
  EXPECT_THAT(err, HasSubstr("^\n"));
  EXPECT_EQ(js_eval("6 * 7"), "42");
}

TEST_F(Bridge, TheShellFunctionsOfferTheirHelpAndNoFileOrTrapAccess) {
  std::string out = ztest::captured([&] { js_eval("help()"); });
  EXPECT_THAT(out, HasSubstr("Command   Usage                  Description\n"
                             "=======   =====                  ===========\n"
                             "load      load ['foo.js' ...]    Load files named by string arguments\n"));
  EXPECT_THAT(out, HasSubstr("pc2line   pc2line [fun] [pc]     Map PC to line number\n"));
  // help takes a function or its name.
  out = ztest::captured([&] { js_eval("help(gc, 'print')"); });
  EXPECT_EQ(out, "Command   Usage                  Description\n=======   =====                  ===========\n"
                 "gc        gc                     Run the garbage collector\n"
                 "print     print [expr ...]       Evaluate and print expressions\n");
  std::string err = ztest::stderr_of([&] { js_eval("help('JS_TK')"); });
  EXPECT_EQ(err, "Sorry, no help for JS_TK\n");
  ztest::write_file(dir.file("f.js"), "loaded = 1;");
  // load and trap answer with their usage line whatever they are given, and the script goes on to
  // print; the undefined loaded below shows that f.js wasn't run.
  out = ztest::captured([&] { js_eval("load('" + dir.file("f.js") + "'); trap(); print(1, 'a')"); });
  EXPECT_EQ(out, "usage: load ['foo.js' ...]\nusage: trap [fun] [pc] expr\n1 a\n");
  EXPECT_EQ(js_eval("typeof loaded"), "undefined");
  out = ztest::captured([&] { js_eval("gc()"); });
  // The byte counts differ from run to run, so only their form is checked.
  EXPECT_THAT(out, testing::MatchesRegex("before [0-9]+, after [0-9]+, break 00000000\n"));
  EXPECT_EQ(js_eval("typeof it + ' ' + Object.keys(it).join()"), "object color,height,width,funny,array");
}

}  // namespace
