// icparse_html, the renderer's stored scripts and the page interpreter.
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "html.h"
#include "html_scripts.h"
#include "yfile.h"
#include "ymessage.h"

namespace {

// What a page may run, besides the safe interpreter's own commands: the
// condition evaluator.
const char kPageSetup[] =
    "proc kiboeval_expr {expression} {\n"
    "  if {[uplevel #0 [list expr $expression]]} {return true} else {return false}\n"
    "}\n";

// The child interpreter is found again by this name, so each parent has one that serves all its
// pages.
const char kPageInterpName[] = "zorvex_page";

// A page created on request must lie in the help folder.
bool inside_help_folder(const char *file) {
  std::string folder = html_help_folder();
  char root[PATH_MAX];
  // Without ICDIR, or with a help folder that does not resolve, no file counts as inside.
  if (folder.empty() || !realpath(folder.c_str(), root)) return false;
  std::string path = file;
  size_t slash = path.rfind('/');
  // Only the directory is resolved, as the file itself may not exist yet. "x.html" gives ".", and
  // "/x.html" gives "/" rather than an empty path.
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char real[PATH_MAX];
  if (base.empty() || base == "." || base == ".." || !realpath(dir.c_str(), real)) return false;
  std::string r = real, top = root;
  // The slash is part of the comparison: a root of "/a/help" admits "/a/help/sub" but not
  // "/a/help2".
  return r == top || r.compare(0, top.size() + 1, top + "/") == 0;
}

int eval_script(Tcl_Interp *interp, const char *text, const char *label) {
  if (Tcl_Eval(interp, text) == TCL_OK) return 0;
  Ymessage_print2(YMSG_ERROR, "Kiboengine", "%s : %s\n", label, Tcl_GetStringResult(interp));
  const char *info = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
  if (!info) return 0;
  Ymessage_print(YMSG_ERROR, "Kiboengine", "*** TCL TRACE ***\n");
  Ymessage_print2(YMSG_ERROR, "Kiboengine", "%s\n", info);
  return 1;
}

}  // namespace

std::string html_help_folder() {
  const char *icdir = getenv("ICDIR");
  return icdir ? std::string(icdir) + "/help" : std::string();
}

// The child is made as a safe interpreter on first use and then kept, so what one page defines is
// still there for the next; only ICvarsG is made anew on each call.
Tcl_Interp *html_page_interp(Tcl_Interp *interp) {
  Tcl_Interp *page = Tcl_GetSlave(interp, kPageInterpName);
  if (!page) {
    page = Tcl_CreateSlave(interp, kPageInterpName, 1);
    if (!page) return interp;
    Tcl_Eval(page, kPageSetup);
  }
  // The flow's values reach the page as data.
  Tcl_Eval(page, "array unset ICvarsG");
  // The page's array is unset first because "array set" only adds and overwrites: elements gone
  // from the flow would otherwise linger.
  if (Tcl_Eval(interp, "array get ::ICvarsG") == TCL_OK) {
    Tcl_Obj *list = Tcl_GetObjResult(interp);
    Tcl_Obj *words[3] = {Tcl_NewStringObj("array", -1), Tcl_NewStringObj("set", -1), Tcl_NewStringObj("ICvarsG", -1)};
    Tcl_Obj *command = Tcl_NewListObj(3, words);
    Tcl_IncrRefCount(command);
    // The values go in as a single word of a list command, so brackets or dollars in them are not
    // evaluated.
    Tcl_ListObjAppendElement(nullptr, command, list);
    Tcl_EvalObjEx(page, command, TCL_EVAL_GLOBAL);
    Tcl_DecrRefCount(command);
  }
  // Clears both results, so a caller that evaluates next reads only what its own script leaves.
  Tcl_ResetResult(interp);
  Tcl_ResetResult(page);
  return page;
}

// A file that is missing or cannot be mapped is shown as an error page and still gives TCL_OK;
// only bad arguments give TCL_ERROR.
int parse_func(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 4 || argc > 5) {
    Tcl_SetResult(interp,
                  const_cast<char *>("ERROR[icparse_html]:syntax:\n  icparse_html filename window render_func [autocreate]\n"),
                  TCL_STATIC);
    return TCL_ERROR;
  }
  const char *file = argv[1], *window = argv[2];
  // Stores the procedure for later too: JS_HTML asks for it again with a null name.
  html_render_proc(argv[3]);
  int create = 0;
  if (argc == 5 && Tcl_GetBoolean(interp, argv[4], &create) != TCL_OK) return TCL_ERROR;
  const char *reason = nullptr;
  YMMAP *map = nullptr;
  if (create && !YfileExists(file) && !inside_help_folder(file)) {
    reason = "File does not exist.";
  } else if (!create && !YfileExists(file)) {
    reason = "File does not exist.";
  } else if (!(map = Ymmap_open(file, create ? "a" : "r", 0)) && Yfile_size(file) != 0) {
    reason = "Cannot map file.  Check permissions.";
  }
  if (reason) {
    std::string page = std::string("<title>Bad file ") + file + "</title><h1>Error reading " + file + "</h1><p>" +
                       reason + "<p>";
    html_render(interp, window, html_render_proc(nullptr), page.c_str(), static_cast<long>(page.size()), 1);
  } else if (map) {
    // The tokens point into the mapped text, so the map is closed only after the rendering.
    html_render(interp, window, html_render_proc(nullptr), map->addr, map->length, 1);
    Ymmap_close(map);
  } else {
    html_render(interp, window, html_render_proc(nullptr), "", 0, 1);
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int Kiboeval_html(Tcl_Interp *interp) { return eval_script(interp, kHtmlScript, "html.tcl"); }
int Kiboeval_html_library(Tcl_Interp *interp) { return eval_script(interp, kHtmlLibraryScript, "html_library.tcl"); }
