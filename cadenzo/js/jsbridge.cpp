// The JavaScript engine (SpiderMonkey) with the page functions, the debug
// shell's functions and the "it" object.
#include <jsapi.h>
#include <jsfriendapi.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Initialization.h>
#include <js/PropertyAndElement.h>
#include <js/SourceText.h>
#include <js/Warnings.h>

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "html.h"
#include "jsbridge.h"

// Runs page JavaScript in a SpiderMonkey context and lets the scripts call back into Tcl and the
// renderer. FHJS_Init builds the context, its global object and the native functions, and returns
// the same bridge until FHJS_destroy; the native functions find it through bridgeS. JS_TK and
// JS_COND take their input from global page variables, not from arguments, and empty them after
// use so that the next call does not pick them up. Script text goes through eval_text, which
// reports errors on stderr and hands back the value as text.
struct FHJS {
  JSContext *cx = nullptr;
  JS::PersistentRootedObject *global = nullptr;
  Tcl_Interp *interp = nullptr;
};

namespace {

FHJS *bridgeS;  // the engine of the window (one per process)
// Stays true after FHJS_destroy, since JS_Init may run only once in a process; a later FHJS_Init
// then makes just a new context.
bool engine_startedS;

std::string to_text(JSContext *cx, JS::HandleValue value) {
  // The conversion can run the value's own toString and can throw, as it does for a symbol. The
  // exception is dropped, so the caller goes on with an empty text.
  JS::RootedString s(cx, JS::ToString(cx, value));
  if (!s) {
    JS_ClearPendingException(cx);
    return "";
  }
  JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, s);
  return chars ? chars.get() : "";
}

// "js: [file, ][line N: ]message" with the source line and a caret under
// the error's place.
void report_error(FILE *out, const JSErrorReport *report, const char *message) {
  fputs("js: ", out);
  if (!report) {
    fprintf(out, "%s\n", message);
    return;
  }
  if (report->filename) fprintf(out, "%s, ", report->filename);
  if (report->lineno) fprintf(out, "line %u: ", report->lineno);
  fputs(message, out);
  if (!report->linebuf()) {
    fputc('\n', out);
    return;
  }
  std::string line;
  // One byte per UTF-16 unit keeps the positions in line equal to those tokenOffset counts.
  for (size_t i = 0; i < report->linebufLength(); i++) line += static_cast<char>(report->linebuf()[i]);
  fprintf(out, ":\n%s\n", line.c_str());
  size_t column = 0;
  for (size_t i = 0; i < report->tokenOffset() && i < line.size(); i++) {
    // A tab moves to the next multiple of 8, as on a terminal: from column 3, (3 + 8) & ~7 gives
    // 8, and from column 8 it gives 16. The dots fill that width so the caret stands under the
    // token.
    size_t next = line[i] == '\t' ? (column + 8) & ~static_cast<size_t>(7) : column + 1;
    for (; column < next; column++) fputc('.', out);
  }
  fputs("^\n", out);
}

// Reports and clears the pending exception.
void report_pending(JSContext *cx) {
  if (!JS_IsExceptionPending(cx)) return;
  JS::ExceptionStack stack(cx);
  // Stealing takes the exception off the context, so the next evaluation does not start with it
  // pending.
  if (!JS::StealPendingExceptionStack(cx, &stack)) return;
  JS::ErrorReportBuilder builder(cx);
  // NoSideEffects keeps the builder from running script code, such as a thrown object's toString,
  // while the error is being reported.
  if (!builder.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects)) {
    JS_ClearPendingException(cx);
    return;
  }
  report_error(stderr, builder.report(), builder.toStringResult().c_str());
}

// The value's text, or none when the script fails or its value is void.
bool eval_text(FHJS *js, const char *text, std::string *out, const char *file = nullptr) {
  JSContext *cx = js->cx;
  // The bridge is also called from outside any script, where no realm is entered; evaluation needs
  // the one of the global object.
  JSAutoRealm realm(cx, *js->global);
  JS::CompileOptions options(cx);
  options.setFileAndLine(file ? file : "", file ? 1 : 0);
  JS::SourceText<mozilla::Utf8Unit> source;
  // Borrowed means the engine neither copies nor frees the text, so the caller's buffer must last
  // until the evaluation is over.
  if (!source.init(cx, text, strlen(text), JS::SourceOwnership::Borrowed)) {
    report_pending(cx);
    return false;
  }
  JS::RootedValue value(cx);
  if (!JS::Evaluate(cx, options, source, &value)) {
    report_pending(cx);
    return false;
  }
  if (value.isUndefined()) return false;
  *out = to_text(cx, value);
  return true;
}

std::string eval_or_empty(FHJS *js, const char *text) {
  std::string out;
  return eval_text(js, text, &out) ? out : "";
}

// A page variable: the lower-case name, or when that is empty the upper-case one.
std::string page_variable(FHJS *js, const std::string &name) {
  // The typeof test keeps an undeclared variable from throwing a ReferenceError. The name becomes
  // part of the script, so it must be a plain identifier; the callers here pass fixed ones.
  std::string value = eval_or_empty(js, ("typeof " + name + " === 'undefined' ? '' : " + name).c_str());
  if (!value.empty()) return value;
  std::string upper;
  for (char c : name) upper += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return eval_or_empty(js, ("typeof " + upper + " === 'undefined' ? '' : " + upper).c_str());
}

// Only the value is dropped: errors in the text are still reported on stderr.
void run_quietly(FHJS *js, const std::string &text) {
  std::string ignored;
  eval_text(js, text.c_str(), &ignored);
}

// Used on the error paths, so that half a set of options does not leak into the next call.
// tkwindow_fake is not in the list: the window stays known to later calls.
void clear_variables(FHJS *js) {
  std::string text;
  for (const char *name : {"procedure", "args", "width", "height", "align", "padx", "pady", "alt", "altw", "alth",
                           "expr", "html", "logic"})
    text += js_clearing_pair(name);
  run_quietly(js, text);
}

// Ends the running script with the text as its error.
bool fail(JSContext *cx, const std::string &text) {
  // The text goes through "%s" because it can hold page text, in which a percent sign would
  // otherwise be read as a format. Returning false with the error pending is how a native function
  // ends the script.
  JS_ReportErrorUTF8(cx, "%s", text.c_str());
  return false;
}

// An empty or null text becomes true, so a script never gets an empty string from here.
bool set_result(JSContext *cx, JS::CallArgs &args, const char *text) {
  if (text && *text) {
    JSString *s = JS_NewStringCopyZ(cx, text);
    if (!s) return false;
    args.rval().setString(s);
  } else {
    args.rval().setBoolean(true);
  }
  return true;
}

// Runs the script in the interpreter html_page_interp gives, not directly in the bridge's own. The
// Tcl return code is not looked at: a Tcl error reaches the script as an ordinary value, its
// message.
bool js_eval_tcl(JSContext *cx, unsigned argc, JS::Value *vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  FHJS *js = bridgeS;
  if (!js || !js->interp) return fail(cx, "ERROR[JSevalTcl]: no Tcl interpreter.\n");
  if (args.length() < 1) return set_result(cx, args, nullptr);
  std::string text = to_text(cx, args[0]);
  Tcl_Interp *page = html_page_interp(js->interp);
  Tcl_Eval(page, text.c_str());
  return set_result(cx, args, Tcl_GetStringResult(page));
}

// Embeds the frame of the page's procedure in the window.
bool run_tk(JSContext *cx, JS::CallArgs &args, FHJS *js) {
  std::string procedure = page_variable(js, "procedure");
  if (procedure.empty()) {
    clear_variables(js);
    return fail(cx, "ERROR[js_eval_tk]: missing procedure.\n");
  }
  std::string window = page_variable(js, "tkwindow_fake");
  if (window.empty()) {
    clear_variables(js);
    return fail(cx, "ERROR[js_eval_tk]: missing tkwindow. proc=" + procedure + "\n");
  }
  // The options travel as one list of name and value words: page text is
  // never pasted into a command.
  Tcl_Obj *options = Tcl_NewListObj(0, nullptr);
  // This function keeps its own reference to the list, as the command list takes another; both are
  // released at the end.
  Tcl_IncrRefCount(options);
  auto option = [options](const char *name, const std::string &value) {
    Tcl_ListObjAppendElement(nullptr, options, Tcl_NewStringObj(name, -1));
    Tcl_ListObjAppendElement(nullptr, options, Tcl_NewStringObj(value.c_str(), -1));
  };
  option("procedure", procedure);
  // Collects assignments only for the variables that had a value; the rest are empty already.
  std::string clearing = js_clearing_pair("procedure");
  for (const char *name : {"args", "width", "height", "altw", "alth", "align", "padx", "pady", "alt"}) {
    std::string value = page_variable(js, name);
    if (value.empty()) continue;
    option(name, value);
    clearing += js_clearing_pair(name);
  }
  Tcl_Obj *words[3] = {Tcl_NewStringObj("kiboeval_tk", -1), Tcl_NewStringObj(window.c_str(), -1), options};
  Tcl_Obj *command = Tcl_NewListObj(3, words);
  Tcl_IncrRefCount(command);
  // The values are in the option list by now. Emptying the variables before the command means that
  // a script run from within it does not find these options again.
  run_quietly(js, clearing);
  Tcl_EvalObjEx(js->interp, command, TCL_EVAL_GLOBAL);
  Tcl_DecrRefCount(command);
  Tcl_DecrRefCount(options);
  // As in js_eval_tcl, a failed command shows up as the returned text and not as an exception.
  return set_result(cx, args, Tcl_GetStringResult(js->interp));
}

bool js_tk(JSContext *cx, unsigned argc, JS::Value *vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!bridgeS || !bridgeS->interp) return fail(cx, "ERROR[js_eval_tk]: no Tcl interpreter.\n");
  return run_tk(cx, args, bridgeS);
}

// Needs expr, html and tkwindow_fake; logic and tkplacement are optional. html_cond decides
// whether the part is shown, and the frame of a procedure and deferred html are drawn here only if
// it is.
bool js_cond(JSContext *cx, unsigned argc, JS::Value *vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  FHJS *js = bridgeS;
  if (!js || !js->interp) return fail(cx, "ERROR[js_cond]: no Tcl interpreter.\n");
  std::string expr = page_variable(js, "expr");
  if (expr.empty()) {
    clear_variables(js);
    return fail(cx, "ERROR[js_cond]: missing expression.\n");
  }
  std::string html = page_variable(js, "html");
  if (html.empty()) {
    clear_variables(js);
    return fail(cx, "ERROR[js_cond]: missing html. expr=" + expr + "\n");
  }
  std::string window = page_variable(js, "tkwindow_fake");
  if (window.empty()) {
    clear_variables(js);
    return fail(cx, "ERROR[js_eval_tk]: missing tkwindow. expr=" + expr + " html=" + html + "\n");
  }
  // Only gathered here and run at the end, once html_cond and run_tk are done.
  std::string clearing = js_clearing_pair("expr") + js_clearing_pair("html");
  std::string logic = page_variable(js, "logic"), placement = page_variable(js, "tkplacement");
  if (!logic.empty()) clearing += js_clearing_pair("logic");
  if (!placement.empty()) clearing += js_clearing_pair("tkplacement");
  HtmlCondition condition{window, expr, html, logic, placement};
  int shown = 0, deferred = 0;
  std::string procedure_out;
  std::string result;
  bool answered = html_cond(js->interp, condition, &shown, &deferred, &procedure_out, &result);
  std::string procedure = page_variable(js, "procedure");
  if (shown) {
    // run_tk reads the procedure and its options from the page variables again and empties them
    // itself.
    if (!procedure.empty() && !run_tk(cx, args, js)) return false;
    // The last argument, 0, leaves out the hmstart calls, so the text joins the page being drawn
    // instead of starting a new one. It follows the procedure's frame.
    if (deferred) html_render(js->interp, window.c_str(), procedure_out.c_str(), html.c_str(),
                              static_cast<long>(html.size()), 0);
  } else if (!procedure.empty()) {
    // The frame is not drawn, but its options must still go, or the next JS_TK would take them for
    // its own.
    for (const char *name : {"procedure", "args", "width", "height", "altw", "alth", "align", "padx", "pady",
                             "alt", "placement"})
      clearing += js_clearing_pair(name);
  }
  run_quietly(js, clearing);
  // Replaces the value run_tk may have set. Without an answer, or with an empty one, the script
  // gets true.
  return set_result(cx, args, answered ? result.c_str() : nullptr);
}

bool js_html(JSContext *cx, unsigned argc, JS::Value *vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  FHJS *js = bridgeS;
  if (!js || !js->interp) return fail(cx, "ERROR[js_html]: no Tcl interpreter.\n");
  if (args.length() < 1) return fail(cx, "ERROR[js_html]: wrong number of arguments to JS_HTML.\n");
  // The window comes from the page variable, not from the arguments; of those only the first, the
  // html text, is read.
  std::string window = page_variable(js, "tkwindow_fake");
  if (window.empty()) {
    clear_variables(js);
    return fail(cx, "ERROR[js_html]: missing tkwindow.\n");
  }
  std::string text = to_text(cx, args[0]);
  if (!text.empty())
    html_render(js->interp, window.c_str(), html_render_proc(nullptr), text.c_str(), static_cast<long>(text.size()), 0);
  args.rval().setBoolean(true);
  return true;
}

// The debug shell's functions, in the order help lists them.
struct ShellFunction {
  const char *name, *usage, *help;
};
// js_usage_only picks its entry by position, so moving or inserting an entry means changing the
// numbers in kFunctions too.
const ShellFunction kShell[] = {
    {"load", "load ['foo.js' ...]", "Load files named by string arguments"},
    {"print", "print [expr ...]", "Evaluate and print expressions"},
    {"help", "help [name ...]", "Display usage and help messages"},
    {"gc", "gc", "Run the garbage collector"},
    {"trap", "trap [fun] [pc] expr", "Trap bytecode execution"},
    {"untrap", "untrap [fun] [pc]", "Remove a trap"},
    {"line2pc", "line2pc [fun] line", "Map line number to PC"},
    {"pc2line", "pc2line [fun] [pc]", "Map PC to line number"},
};

void help_line(const ShellFunction &f) {
  char usage[64];
  // The buffer cuts the text at 63 characters: with the usage padded to 22 and one blank, 40 are
  // left for the help.
  snprintf(usage, sizeof usage, "%-22s %s", f.usage, f.help);
  printf("%-9.9s %s\n", f.name, usage);
}

void help_header() {
  printf("%-9s %-22s %s\n", "Command", "Usage", "Description");
  printf("%-9s %-22s %s\n", "=======", "=====", "===========");
}

bool js_print(JSContext *cx, unsigned argc, JS::Value *vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  for (unsigned i = 0; i < args.length(); i++) printf("%s%s", i ? " " : "", to_text(cx, args[i]).c_str());
  if (args.length()) printf("\n");
  fflush(stdout);
  args.rval().setUndefined();
  return true;
}

bool js_help(JSContext *cx, unsigned argc, JS::Value *vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (args.length() == 0) {
    help_header();
    for (const ShellFunction &f : kShell) help_line(f);
  }
  bool header = false;
  for (unsigned i = 0; i < args.length(); i++) {
    std::string name;
    // A function is looked up by its own name, so help(print) works like help('print'). One
    // without a name leaves the text empty and ends in the "no help" message.
    if (args[i].isObject() && JS_ObjectIsFunction(&args[i].toObject())) {
      JS::RootedObject fun_object(cx, &args[i].toObject());
      JSFunction *fun = JS_GetObjectFunction(fun_object);
      JSString *id = fun ? JS_GetFunctionId(fun) : nullptr;
      if (id) {
        JS::RootedValue v(cx, JS::StringValue(id));
        name = to_text(cx, v);
      }
    } else {
      name = to_text(cx, args[i]);
    }
    const ShellFunction *found = nullptr;
    for (const ShellFunction &f : kShell)
      if (name == f.name) found = &f;
    if (!found) {
      fprintf(stderr, "Sorry, no help for %s\n", name.c_str());
      continue;
    }
    // The header is printed once, before the first name that is found, and not at all when none
    // is.
    if (!header) help_header();
    header = true;
    help_line(*found);
  }
  fflush(stdout);
  args.rval().setUndefined();
  return true;
}

bool js_gc(JSContext *cx, unsigned argc, JS::Value *vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  unsigned long before = JS_GetGCParameter(cx, JSGC_BYTES);
  JS_GC(cx);
  unsigned long after = JS_GetGCParameter(cx, JSGC_BYTES);
  // The third figure is a constant and prints as 00000000.
  printf("before %lu, after %lu, break %08lx\n", before, after, 0UL);
  fflush(stdout);
  args.rval().setUndefined();
  return true;
}

// Page scripts may not read files or trap the engine: these shell
// functions only tell their usage.
template <int N>
bool js_usage_only(JSContext *, unsigned argc, JS::Value *vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  printf("usage: %s\n", kShell[N].usage);
  fflush(stdout);
  args.rval().setUndefined();
  return true;
}

// The numbers after the functions only set their length property in JavaScript; the engine does
// not enforce them, so each function checks its own arguments. JS_TK states 9 and reads none.
const JSFunctionSpec kFunctions[] = {
    JS_FN("JSevalTcl", js_eval_tcl, 2, 0), JS_FN("JS_TK", js_tk, 9, 0),
    JS_FN("JS_COND", js_cond, 4, 0),       JS_FN("JS_HTML", js_html, 2, 0),
    JS_FN("load", js_usage_only<0>, 1, 0), JS_FN("print", js_print, 0, 0),
    JS_FN("help", js_help, 0, 0),          JS_FN("gc", js_gc, 0, 0),
    JS_FN("trap", js_usage_only<4>, 3, 0), JS_FN("untrap", js_usage_only<5>, 2, 0),
    JS_FN("line2pc", js_usage_only<6>, 0, 0), JS_FN("pc2line", js_usage_only<7>, 0, 0),
    JS_FS_END};

// The "it" object: a plain object of class "It" whose property changes are
// traced when its noisy property is true.
bool it_noisy(JSContext *cx, JS::HandleObject obj) {
  JS::RootedValue v(cx);
  return JS_GetProperty(cx, obj, "noisy", &v) && JS::ToBoolean(v);
}

std::string id_text(JSContext *cx, JS::HandleId id) {
  JS::RootedValue v(cx);
  if (!JS_IdToValue(cx, id, &v)) return "";
  return to_text(cx, v);
}

// Only traces: returning true lets the addition go ahead, noisy or not.
bool it_add(JSContext *cx, JS::HandleObject obj, JS::HandleId id, JS::HandleValue v) {
  if (it_noisy(cx, obj)) printf("adding its property %s, initial value %s\n", id_text(cx, id).c_str(), to_text(cx, v).c_str());
  return true;
}

bool it_delete(JSContext *cx, JS::HandleObject obj, JS::HandleId id, JS::ObjectOpResult &result) {
  if (it_noisy(cx, obj)) printf("deleting its property %s,\n", id_text(cx, id).c_str());
  // The engine wants the outcome stated in result as well as the return value; succeed() sets it
  // and returns true.
  return result.succeed();
}

bool it_enumerate(JSContext *cx, JS::HandleObject obj) {
  if (it_noisy(cx, obj)) printf("enumerate its properties\n");
  return true;
}

// The hooks are matched by position, the first three being add, delete and enumerate.
const JSClassOps kItOps = {it_add, it_delete, it_enumerate, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr};
const JSClass kItClass = {"It", 0, &kItOps};
const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

// A failure here is not passed on: the bridge then works without the "it" object.
void define_it(JSContext *cx, JS::HandleObject global) {
  JS::RootedObject it(cx, JS_NewObject(cx, &kItClass));
  if (!it) return;
  JS::RootedValue empty(cx, JS::UndefinedValue());
  for (const char *name : {"color", "height", "width", "funny", "array"})
    JS_DefineProperty(cx, it, name, empty, JSPROP_ENUMERATE);
  // Without JSPROP_ENUMERATE this property does not turn up in a for-in loop, unlike the five
  // above.
  JS_DefineProperty(cx, it, "rdonly", empty, JSPROP_READONLY);
  JS_DefineProperty(cx, global, "it", it, JSPROP_ENUMERATE);
}

// The engine must be down before the process's static objects go: its
// own locks are among them.
void shut_down_engine() {
  if (bridgeS) {
    // The persistent root is registered with the context's runtime, so it must go before the
    // context does.
    delete bridgeS->global;
    JS_DestroyContext(bridgeS->cx);
    delete bridgeS;
    bridgeS = nullptr;
  }
  JS_ShutDown();
}

// Warnings are printed in the form of errors, but the script goes on.
void warning_reporter(JSContext *, JSErrorReport *report) { report_error(stderr, report, report->message().c_str()); }

}  // namespace

// For "alt" this gives alt="";ALT=""; because page_variable falls back to the upper-case name:
// emptying only one of them would let the other's old value through.
std::string js_clearing_pair(const char *name) {
  std::string upper;
  for (const char *p = name; *p; p++) upper += static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  return std::string(name) + "=\"\";" + upper + "=\"\";";
}

FHJS *FHJS_Init(Tcl_Interp *interp) {
  if (bridgeS) {
    // A null interpreter leaves the one already set in place.
    if (interp) bridgeS->interp = interp;
    return bridgeS;
  }
  if (!engine_startedS) {
    if (!JS_Init()) return nullptr;
    engine_startedS = true;
    atexit(shut_down_engine);
  }
  // The argument is the limit of the garbage-collected heap in bytes, 8 * 1024 * 1024.
  JSContext *cx = JS_NewContext(8388608);
  if (!cx) return nullptr;
  JS::SetWarningReporter(cx, warning_reporter);
  // Must come before the first global object is made, as the built-in functions partly rest on
  // this code.
  if (!JS::InitSelfHostedCode(cx)) {
    JS_DestroyContext(cx);
    return nullptr;
  }
  JS::RealmOptions options;
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
  if (!global) {
    JS_DestroyContext(cx);
    return nullptr;
  }
  {
    // Classes and functions are defined in the realm entered here; the block leaves it again
    // before the bridge is put together.
    JSAutoRealm realm(cx, global);
    if (!JS::InitRealmStandardClasses(cx) || !JS_DefineFunctions(cx, global, kFunctions)) {
      JS_DestroyContext(cx);
      return nullptr;
    }
    define_it(cx, global);
  }
  auto *js = new FHJS;
  js->cx = cx;
  // Keeps the global object alive after this function's own root is gone, and follows it if the
  // collector moves it.
  js->global = new JS::PersistentRootedObject(cx, global);
  js->interp = interp;
  bridgeS = js;
  return js;
}

// Null input, a failed script and an undefined value all give an empty text; only a failed script
// also prints a report.
std::string FHJS_process_script(FHJS *js, const char *text) {
  std::string out;
  if (!js || !text) return out;
  eval_text(js, text, &out);
  return out;
}

std::string FHJS_process_scriptFile(FHJS *js, const char *path) {
  std::ifstream in(path, std::ios::binary);
  if (!js || !in) return "";
  std::stringstream text;
  text << in.rdbuf();
  std::string out;
  // The path lets error reports name the file and count its lines from 1.
  eval_text(js, text.str().c_str(), &out, path);
  return out;
}

// The value is handed over as a string and not as script text, so quotes or line breaks in it need
// no escaping. Scripts see it as a global variable.
void js_set_string(FHJS *js, const char *name, const char *value) {
  if (!js) return;
  JSContext *cx = js->cx;
  JSAutoRealm realm(cx, *js->global);
  JS::RootedValue v(cx, JS::StringValue(JS_NewStringCopyZ(cx, value)));
  JS_SetProperty(cx, *js->global, name, v);
}

void FHJS_destroy(FHJS *js) {
  if (!js) return;
  delete js->global;
  JS_DestroyContext(js->cx);
  // With the pointer cleared, the native functions report a missing interpreter and the next
  // FHJS_Init builds a new bridge.
  if (js == bridgeS) bridgeS = nullptr;
  delete js;
  // The engine itself stays up: it cannot be started a second time.
}
