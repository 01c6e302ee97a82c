// The JavaScript of the window's HTML pages: one embedded engine whose
// global functions reach back into the window (Tcl, embedded Tk frames,
// conditional blocks, HTML text).  Page scripts pass their parameters in
// global variables with agreed names.  Page code reaches Tcl only through
// the page interpreter, a safe one.
#pragma once
#include <tcl.h>

#include <string>

struct FHJS;

// Null when the engine cannot start.
FHJS *FHJS_Init(Tcl_Interp *interp);
// The text of the script's value; empty when it does not compile, fails or
// has no value (undefined).
std::string FHJS_process_script(FHJS *js, const char *text);
std::string FHJS_process_scriptFile(FHJS *js, const char *path);
void FHJS_destroy(FHJS *js);

// Sets a global variable of the engine to a string, without any parsing.
void js_set_string(FHJS *js, const char *name, const char *value);
// `name="";NAME="";`
std::string js_clearing_pair(const char *name);
