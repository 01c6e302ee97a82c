// Point, box and typed-line commands and the coordinate conversion of the
// position label.  A pick the user aborts fails with an empty result.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "icinternal.h"
#include "ymessage.h"

namespace {

// Implements Tcl commands on top of the picking routines. Each command checks its arguments, shows
// a prompt, blocks in ICGetPt, ICpickRect or ICgetString, and turns the outcome into a Tcl result,
// a message or a transcript line. Coordinates are held in world units inside; numbers from scripts
// are multiplied by user_scale on the way in, and picked points are divided by it on the way out.
// Window pixels are the exception and are converted with scale and the offsets.
constexpr const char *kPointPrompt = "Pick or enter a point:";

// Replaces each "%.*f" in turn by the next number, so the format must hold at least as many of
// them as there are numbers. With precision 2 and user_scale 1000, "(%.*f %.*f)" and {1500, 2500}
// give "(1.50 2.50)".
std::string user_text(const char *format, std::initializer_list<double> world) {
  const ICgraphicsState *s = ICgraphicsState_get();
  std::string out;
  char piece[96];
  const char *f = format;
  for (double w : world) {
    const char *directive = strstr(f, "%.*f");
    out.append(f, directive - f);
    snprintf(piece, sizeof piece, "%.*f", s->precision, w / s->user_scale);
    out += piece;
    // Steps over the four characters of the directive; text after the last one is appended on
    // return.
    f = directive + 4;
  }
  return out + f;
}

// The script sees an error with an empty message, which sets an abort apart from a failure that
// explains itself.
int aborted(Tcl_Interp *interp) {
  Tcl_ResetResult(interp);
  return TCL_ERROR;
}

// Design coordinates of a window pixel, truncated as the position label has them.
void window_to_design(const ICgraphicsState *s, int x, int y, double *dx, double *dy) {
  *dx = trunc(trunc(x / s->scale) - s->x_offset);
  *dy = trunc(trunc((s->height - y) / s->scale) - s->y_offset);
}

void help_icposition() {
  Ymessage_print3(YMSG_ERROR, "icposition", "Wrong # of arguments\n");
  for (const char *line : {"icposition <x> <y> : Used internally\n",
                           "icposition translate <x> <y> : Returns design coordinate system give screen coordinate "
                           "system\n",
                           "icposition screen <x> <y> : Returns screen coordinate given design coordinates\n"})
    Ymessage_print3(YMSG_ERROR, "icposition", "%s", line);
}

}  // namespace

int ICshow_position(Tcl_Interp *interp, double x, double y) {
  const ICgraphicsState *s = ICgraphicsState_get();
  if (!s->position_widget) return TCL_OK;
  char label[128];
  // Left-justified fields at least eight wide keep the Y part from shifting while short X values
  // change.
  snprintf(label, sizeof label, "X:%-8.*f Y:%-8.*f", s->precision, x / s->user_scale, s->precision,
           y / s->user_scale);
  // The braces make Tcl take the label, blanks included, as one word.
  const std::string script = std::string(s->position_widget) + " configure -text {" + label + "}\n";
  return Tcl_Eval(interp, script.c_str());
}

// The argument count chooses the form: two numbers update the position label from a window pixel,
// while a keyword and two numbers convert and return coordinates.
int icposition(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (argc == 3) {
    // window_to_design divides by scale, so a zero scale ends quietly here.
    if (!s->position_widget || !s->scale) return TCL_OK;
    double x, y;
    window_to_design(s, atoi(argv[1]), atoi(argv[2]), &x, &y);
    if (ICshow_position(interp, x, y) != TCL_OK) {
      Ymessage_print2(YMSG_ERROR, "icposition", "%s\n", Tcl_GetStringResult(interp));
      return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  if (argc != 4) {
    help_icposition();
    return TCL_ERROR;
  }
  // Five letters are compared, so a longer word that starts with "scree" is accepted too.
  if (strncmp(argv[1], "screen", 5) == 0) {
    short wx, wy;
    ICworld_to_window(atof(argv[2]) * s->user_scale, atof(argv[3]) * s->user_scale, &wx, &wy);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%ld %ld", static_cast<long>(wx), static_cast<long>(wy)));
    return TCL_OK;
  }
  if (strncmp(argv[1], "translate", 5) == 0) {
    if (!s->scale) return TCL_OK;
    double x, y;
    window_to_design(s, atoi(argv[2]), atoi(argv[3]), &x, &y);
    // Both numbers go in as a single list element, so an otherwise empty result reads {1.50 2.50},
    // braces included.
    Tcl_AppendElement(interp, user_text("%.*f %.*f", {x, y}).c_str());
    return TCL_OK;
  }
  Ymessage_print2(YMSG_ERROR, "icposition", "Unknown argument to %s routine:%s\n", "icposition", argv[1]);
  return TCL_ERROR;
}

int ictell_point(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "ictell_point", "Returns the point in the graphics window when the mouse is clicked.\n");
    return TCL_ERROR;
  }
  const ICgraphicsState *s = ICgraphicsState_get();
  ICmessage("Pick a point");
  double x, y;
  if (ICGetPt(&x, &y) != 0) return aborted(interp);
  // The casts drop the fraction: 1999 with a user_scale of 1000 is shown as 1.
  Tk_transcript("The point is (%d,%d)", static_cast<int>(x / s->user_scale), static_cast<int>(y / s->user_scale));
  return TCL_OK;
}

int icpickpt(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    Ymessage_print3(YMSG_ERROR, "icpickpt", "Wrong # of args!\n");
    Ymessage_print3(YMSG_ERROR, "icpickpt",
                    "icpickpt [-quiet] [-validatecmd <command>] [-rect {x1 y1 x2 y2} <color>] [message string] : "
                    "returns the point under the mouse. The -quiet option turns off echo of point coordinates to "
                    "window.\n");
    return TCL_ERROR;
  }
  bool echo = true;
  const char *prompt = kPointPrompt;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-quiet") == 0)
      echo = false;
    else if (strncmp(argv[i], "-valid", 6) != 0 && strcmp(argv[i], "-rect") != 0)
      prompt = argv[i];  // also the words after those two options
  }
  ICmessage(prompt);
  double x, y;
  if (ICGetPt(&x, &y) != 0) return aborted(interp);
  // -quiet silences just this message; the result is set either way.
  if (echo) ICmessage(user_text("(%.*f %.*f)", {x, y}).c_str());
  Tcl_SetObjResult(interp, Tcl_NewStringObj(user_text("%.*f %.*f", {x, y}).c_str(), -1));
  return TCL_OK;
}

int icpickbox(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "icpickbox", "This routine allows one to pick a rectangle with the mouse\n");
    return TCL_ERROR;
  }
  const ICgraphicsState *s = ICgraphicsState_get();
  if (argc == 2 && strcmp(argv[1], "clear") == 0) return TCL_OK;
  if (argc == 3 && strcmp(argv[1], "test") == 0) {
    int n = 0;
    const char **words = nullptr;
    // A wrong count still leaves an allocated word array, which must be freed before returning;
    // words stays null if the split itself failed.
    if (Tcl_SplitList(interp, argv[2], &n, &words) != TCL_OK || n != 4) {
      if (words) Tcl_Free(reinterpret_cast<char *>(words));
      Ymessage_print(YMSG_ERROR, "icpickbox", "Improperly specified test rectangle.\n");
      return TCL_ERROR;
    }
    double r[4];
    for (int i = 0; i < 4; ++i) r[i] = atof(words[i]) * s->user_scale;
    Tcl_Free(reinterpret_cast<char *>(words));
    // Holding the rectangle at (x1, y2) makes both offsets zero, so its upper left corner follows
    // the pointer. The moved corners are dropped.
    ICmoveRect(&r[0], &r[1], &r[2], &r[3], r[0], r[3]);
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  const char *prompt = argc == 2 ? argv[1] : kPointPrompt;
  ICmessage(prompt);
  double x1, y1, x2, y2;
  if (ICGetPt(&x1, &y1) != 0) return aborted(interp);
  ICmessage(prompt);
  if (ICpickRect(0, x1, y1, &x2, &y2) != 0) return aborted(interp);
  ICmessage(user_text("(%.*f %.*f) (%.*f %.*f)", {x1, y1, x2, y2}).c_str());
  // The corners are returned in the order picked, not sorted, so x2 may be smaller than x1.
  Tcl_SetObjResult(interp, Tcl_NewStringObj(user_text("%.*f %.*f %.*f %.*f", {x1, y1, x2, y2}).c_str(), -1));
  return TCL_OK;
}

int icquery(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "icquery", "icquery : ask the user to enter data on the command line.\n");
    Ymessage_print(YMSG_ERROR, "icquery",
                   "icquery {msg} : output specified message and wait for user to enter data on the command line.\n");
    return TCL_ERROR;
  }
  // The three-word form asks nothing: it sets pick_result, and a true value ends a pick that is
  // waiting in pick_wait. It has to arrive during the wait, because pick_wait clears the flag when
  // it starts.
  if (argc == 3) {
    int value = 0;
    if (Tcl_GetBoolean(interp, argv[2], &value) != TCL_OK) return TCL_ERROR;
    ICgraphicsState_get()->pick_result = value;
    return TCL_OK;
  }
  const char *line = ICgetString(argc == 2 ? argv[1] : "Enter data:");
  // A null line becomes an empty result, still with TCL_OK. TCL_VOLATILE makes Tcl copy the text,
  // which the next ICgetString would overwrite.
  Tcl_SetResult(interp, const_cast<char *>(line ? line : ""), TCL_VOLATILE);
  return TCL_OK;
}
