// The drawing state record, access to the graphics interpreter and the
// event pump.
#include <pwd.h>
#include <unistd.h>

#include <cstring>

#include "icinternal.h"
#include "ictk.h"
#include "pictrel.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "ystring.h"

namespace {

// Keeps one shared state record and runs scripts and events on behalf of the code that uses it.
// The record is made with its defaults at the first request, and the functions here reach it, and
// the interpreter stored in it, through ICgraphicsState_get. The script helpers cope with a
// missing interpreter by doing nothing or answering with an error or null, so they can be called
// before one is set.
ICgraphicsState *stateG = nullptr;


}  // namespace

// The same pointer comes back until ICgraphicsState_free; the next call after that starts over
// with fresh defaults, so no caller may keep the pointer across the free.
ICgraphicsState *ICgraphicsState_get() {
  if (stateG) return stateG;
  stateG = YCALLOC(1, ICgraphicsState);
  stateG->border_color = 2;
  stateG->label_length = 20;
  stateG->timeout = 120;
  stateG->polygon_fill = 1;
  stateG->rectangle_fill = 1;
  stateG->recording = 1;
  stateG->user_scale = 1.0;
  stateG->scale = 1.0;
  return stateG;
}

void ICgraphicsState_free() {
  ICgraphicsState *state = stateG;
  if (!state) return;
  ICrelease(state->color_enabled);
  ICrelease(state->color_gc);
  ICrelease(state->points);
  ICrelease(state->centre);
  ICrelease(state->box_bits);
  ICrelease(state->box_row_run);
  ICrelease(state->pause_widget);
  ICrelease(state->status_widget);
  ICrelease(state->position_widget);
  ICrelease(state->buttonr_widget);
  ICrelease(state->transcript);
  // The memory hook reads memory_button, so it is taken out before that name is released.
  if (state->memory_button) Ymalloc_info_func(nullptr);
  ICrelease(reinterpret_cast<char *&>(state->memory_button));
  if (state->dialog_tree) Yrbtree_free(static_cast<YRBTREE *>(state->dialog_tree));
  if (state->color_table) Yhash_free(state->color_table);
  // Entries run from 0 to color_count inclusive: a count of 3 means four strings. They go before
  // the array that holds them.
  if (state->color_stipple)
    for (int i = 0; i <= state->color_count; i++) ICrelease(state->color_stipple[i]);
  ICrelease(state->color_stipple);
  if (state->color_name)
    for (int i = 0; i <= state->color_count; i++) ICrelease(state->color_name[i]);
  ICrelease(state->color_name);
  ICrelease(state->color_value);
  ICrelease(state->color_attribute);
  ICrelease(state->install_dir);
  ICrelease(state->display_override);
  ICrelease(state->geometry_override);
  ICrelease(state->background_name);
  ICrelease(state);
  // Lets a later request build a new record instead of returning the freed one.
  stateG = nullptr;
}

// The record owns its strings. The old ones are released first, so the arguments must not point at
// them.
ICgraphicsState *ICinitOverride(const char *display, const char *geometry) {
  ICgraphicsState *state = ICgraphicsState_get();
  ICrelease(state->display_override);
  ICrelease(state->geometry_override);
  state->display_override = Ystrclone(display);
  state->geometry_override = Ystrclone(geometry);
  return state;
}

// The program name is left out of both argv and argc: "prog a b" gives argv "a b", argc 2 and
// argv0 "prog". Tcl passes a change of env on to the process environment, where ICcheckServer
// looks.
void ICarg_vars(Tcl_Interp *interp, int argc, char **argv, const char *display) {
  char *args = Tcl_Merge(argc > 1 ? argc - 1 : 0, argv + 1);
  Tcl_SetVar(interp, "argv", args, TCL_GLOBAL_ONLY);
  Tcl_Free(args);
  Tcl_SetVar2Ex(interp, "argc", nullptr, Tcl_NewIntObj(argc > 0 ? argc - 1 : 0), TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "argv0", argc > 0 ? argv[0] : "", TCL_GLOBAL_ONLY);
  if (display) Tcl_SetVar2(interp, "env", "DISPLAY", display, TCL_GLOBAL_ONLY);
}

// A negative value only asks; any other is stored first.
int ICgraphics_tty(int value) {
  ICgraphicsState *state = ICgraphicsState_get();
  if (value >= 0) state->terminal = value;
  return state->terminal;
}

// Tests by really opening a connection and closing it again, so the answer holds for that moment
// only.
int ICcheckServer() {
  const char *name = getenv("DISPLAY");
  if (!name) {
    Ymessage_print(YMSG_WARNING, "ICcheckServer", "Cannot get DISPLAY environment variable\n");
    return 0;
  }
  Display *display = XOpenDisplay(name);
  if (!display) {
    Ymessage_print(YMSG_WARNING, "ICcheckServer", "Cannot connect to X server\n");
    return 0;
  }
  XCloseDisplay(display);
  return 1;
}

void ICSetVar(const char *name, const char *value) {
  ICgraphicsState *state = ICgraphicsState_get();
  if (state->interp) Tcl_SetVar(state->interp, name, value, TCL_GLOBAL_ONLY);
}

// The text belongs to the interpreter and lasts only until its result changes. Without an
// interpreter the code is TCL_ERROR and the text is empty.
const char *ICEval(const char *script, int *code) {
  Tcl_Interp *interp = ICgraphicsState_get()->interp;
  if (!interp) {
    if (code) *code = TCL_ERROR;
    return "";
  }
  int result = Tcl_EvalEx(interp, script, -1, 0);
  if (code) *code = result;
  return Tcl_GetStringResult(interp);
}

const char *_ICexec_tcl(const char *script, int *code, int flags) {
  // A local code lets errors be reported even when the caller passed no place for one.
  int result;
  const char *text = ICEval(script, &result);
  if (code) *code = result;
  if (result != TCL_OK) {
    Tcl_Interp *interp = ICgraphicsState_get()->interp;
    // errorInfo also holds the call trace; the plain result stands in when it is not set.
    const char *info = interp ? Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY) : nullptr;
    Ymessage_print2(flags, nullptr, "%s\n", info ? info : text);
  }
  return text;
}

const char *ICexec_tcl(const char *script, int *code) {
  return _ICexec_tcl(script, code, YMSG_ERROR | YMSG_WORD);
}

void ICserviceEvents(int flags) {
  ICgraphicsState *state = ICgraphicsState_get();
  for (;;) {
    // Only the first event may be waited for.
    while (Tcl_DoOneEvent(flags)) flags = TCL_DONT_WAIT;
    // The sync makes the server handle what the callbacks just drew, which may bring new events.
    // The loop ends only when none follow it.
    if (state->display) XSync(state->display, False);
    if (!Tcl_DoOneEvent(TCL_DONT_WAIT)) break;
    flags = TCL_DONT_WAIT;
  }
  // Callbacks may leave results behind, which must not pass for the result of the command that
  // called here.
  if (state->interp) Tcl_ResetResult(state->interp);
}

int ICgetWindowId() { return 0; }

int ICcheckExposure() { return 0; }

void ICmessagePersistence() {}

int ICsymbolic_none(const char *name) { return name && Ystricmp(name, "FHNONE") == 0; }

// The caller gets its own copy to release, or null when there is no interpreter or no such entry.
// A null routine keeps a missing entry silent.
char *ICsymbolic_name(const char *entry, const char *routine) {
  Tcl_Interp *interp = ICgraphicsState_get()->interp;
  if (!interp) return nullptr;
  const char *value = Tcl_GetVar2(interp, "icsymbolicNameG", entry, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (!value) {
    if (routine) Ymessage_print2(YMSG_ERROR, routine, "%s\n", Tcl_GetStringResult(interp));
    Tcl_ResetResult(interp);
    return nullptr;
  }
  return Ystrnclone(value, static_cast<long>(strlen(value)));
}

std::string ICuser_directory() {
  const char *home = getenv("HOME");
  if (!home || !*home) {
    // The password entry serves only when HOME is unset or empty.
    const passwd *user = getpwuid(getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (!home || !*home) return "";
  // Trailing slashes go first, so "/home/u//" is joined as "/home/u" with a single slash.
  std::string path = home;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path + "/.zorvex";
}
