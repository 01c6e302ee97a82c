// What the drawing layer's own files share and no program calls.
#pragma once
#include <string>
#include <vector>

#include "pictrel.h"
#include "ymalloc.h"

// Puts the 3-D camera back to the plain top view, without a redraw.
void IC3Dreset();

// Shows "X:... Y:..." of a world point in user units on the position
// widget (nothing without one); the script's code.
int ICshow_position(Tcl_Interp *interp, double x, double y);

// Registers the window commands in their fixed order.
void ICregister_commands(Tcl_Interp *interp, ICREDRAWFUNC redraw);

// The user's directory "~/.zorvex" as an absolute path; empty when the
// home directory is unknown.
std::string ICuser_directory();

// Tk bitmap specifications ("@path") to try, in order, for a stipple that
// is not a Tk bitmap name: <user directory>/stipple/<name>.bmp, then (with
// `bare`) .../stipple/<name>, then <install>/tcl/stipple/<name>.bmp and
// (with `bare`) .../tcl/stipple/<name>.
std::vector<std::string> ICstipple_candidates(const char *name, bool bare);

// The Tk bitmap of a stipple: the name itself as a Tk bitmap, then the
// candidates above; 0 when none is found.
Pixmap ICfind_stipple(const char *name, bool bare);

// The colour check of the primitives: 1 when the index names a defined
// colour; otherwise "Color number:%d is out of range" under `routine` (on
// standard error while no window is open) and 0.
int ICcolor_check(int color, const char *routine);

// 1 between ICframe_begin and ICflushFrame on the screen.
int ICframe_in_progress();

// Empties the command entry (the variable icinputG); a failure is reported
// under `routine`.
void ICclear_command_entry(Tcl_Interp *interp, const char *routine);

// The help convention: a string command whose only argument is "-help";
// an object command with "-help" or "--help" anywhere.
bool ICis_help(int argc, const char **argv);
bool ICis_help(int objc, Tcl_Obj *const objv[]);

// Recomputes the scrollbars' visible fractions from the current and the full
// window (each side left alone when the full window has no extent there).
void ICscroll_fractions(ICgraphicsState *s);

// Window coordinates of world points under the current transform.
inline double ICwindow_x(const ICgraphicsState *s, double x) { return (x + s->x_offset) * s->scale; }
inline double ICwindow_height(const ICgraphicsState *s, double y) { return (y + s->y_offset) * s->scale; }

// Frees a heap block when there is one and forgets it.
template <class T>
void ICrelease(T *&block) {
  if (block) Ymalloc_free(block);
  block = nullptr;
}
