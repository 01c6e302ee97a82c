// The window's transcript and the drawing layer's messages in it.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "icinternal.h"
#include "ictk.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// Formats printf-style text into one shared buffer and appends it to the transcript widget. The
// widget's path is read from the Tcl array icsymbolicNameG at first use and then cached in the
// graphics state. Output runs Tk's update, so other handlers may run before a call returns.
char *bufferG = nullptr;  // the format buffer: only grows
long buffer_sizeG = 0;
constexpr int DEBUG_HOOKS_ONLY = YMSG_ERROR | YMSG_REENTRY;

// Keeps the heap's usage display from redrawing while the transcript is
// written, on every way out.
struct UsageDisplayOff {
  // Member initializers run before the constructor body, so this holds the state from before the
  // switch-off.
  int saved = Ymalloc_info_state(-1);
  UsageDisplayOff() { Ymalloc_info_state(0); }
  ~UsageDisplayOff() { Ymalloc_info_state(saved); }
};

void insert_line(ICgraphicsState *s) {
  Tcl_Interp *interp = s->interp;
  if (!s->transcript) {
    const char *name = Tcl_GetVar2(interp, "icsymbolicNameG", "ictranscript", TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    // Without a name the text is dropped; no_script also silences the report.
    if (!name) {
      if (!s->no_script) {
        Ymessage_print(DEBUG_HOOKS_ONLY, "Tk_transcript", "Could not find ictranscript widget.\n");
        Ymessage_print2(DEBUG_HOOKS_ONLY, nullptr, "%s\n", Tcl_GetStringResult(interp));
      }
      Tcl_ResetResult(interp);
      return;
    }
    s->transcript = Ystrnclone(name, static_cast<long>(strlen(name)));
  }
  if (ICsymbolic_none(s->transcript)) return;
  auto report = [interp] {
    Ymessage_print(DEBUG_HOOKS_ONLY, "Tk_transcript", "Could not set insert in ictranscript.\n");
    Ymessage_print2(DEBUG_HOOKS_ONLY, nullptr, "%s\n", Tcl_GetStringResult(interp));
  };
  if (ICeval_words(interp, {s->transcript, "insert", "end", bufferG}) != TCL_OK) report();
  Tk_update(interp);
  if (Tcl_EvalEx(interp, "[set icsymbolicNameG(ictranscript)] see end", -1, TCL_EVAL_GLOBAL) != TCL_OK) report();
}

}  // namespace

void Tk_transcript(const char *format, ...) {
  {
    UsageDisplayOff quiet;
    if (!bufferG) {
      buffer_sizeG = 8192;
      bufferG = YMALLOC(buffer_sizeG, char);
    }
    va_list args;
    va_start(args, format);
    long length = Ymessage_format_length(args, format);
    va_end(args);
    if (length > buffer_sizeG) {
      // Doubling leaves room to spare: a length of 10000 gives 20000 characters.
      buffer_sizeG = 2 * length;
      bufferG = YREALLOC(bufferG, buffer_sizeG, char);
    }
    // Measuring used up the argument list, so it is started afresh for the formatting.
    va_start(args, format);
    vsnprintf(bufferG, static_cast<size_t>(buffer_sizeG), format, args);
    va_end(args);
    ICgraphicsState *s = ICgraphicsState_get();
    if (!s->interp) return;
    insert_line(s);
  }
  // Outside the block, so the usage display is already restored when this update runs.
  Tk_update(ICgraphicsState_get()->interp);
}

void ICmessage(const char *text) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->window_open) return;
  if (text)
    Tk_transcript("# %s\n%% ", text);
  else
    Tk_transcript("# ERROR in ICmessage passing NULL pointer\n%% ");
}
