// The view, window and information commands of the drawing window.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "icinternal.h"
#include "ictk.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

#ifndef ZORVEX_VERSION
// Fallback for a build that defines no version. It has to be a string literal, because
// ictools_version hands Tcl the pointer itself with TCL_STATIC.
#define ZORVEX_VERSION "unknown"
#endif

namespace {

// Each step is the share of the visible window, from 0 to 1, that one scroll unit moves: at 0.5,
// two units make a whole window width or height.
double x_stepG = 0.5, y_stepG = 0.5;     // icscrollbar's scroll steps
// One pair serves all windows, so an "off" needs its "on" before another window is switched off,
// or the first masks are overwritten.
long saved_maskG = 0, saved_parent_maskG = 0;  // masks saved by "icwin ... off"

// Prints the help lines of a command under its routine name.
void help(const char *routine, std::initializer_list<const char *> lines) {
  for (const char *line : lines) Ymessage_print(YMSG_ERROR, routine, line);
}

// Appends an error to the result, prints the result and fails.
int fail_with(Tcl_Interp *interp, const std::string &text) {
  // Appending keeps whatever the result already holds, so icwin clears the messages left by Tk and
  // Tcl before it comes here.
  Tcl_AppendResult(interp, text.c_str(), nullptr);
  Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", Tcl_GetStringResult(interp));
  return TCL_ERROR;
}

void show(const char *format, double x, double y) {
  char text[128];
  snprintf(text, sizeof text, format, x, y);
  ICmessage(text);
}

// Without a third word the step is just reported; with one it is set first. A word that is no
// number, or lies outside 0 to 1 (both ends allowed), fails and leaves the step as it was.
int scroll_fraction(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], double *step, const char *message) {
  if (objc > 2) {
    double value;
    if (Tcl_GetDoubleFromObj(interp, objv[2], &value) != TCL_OK) return TCL_ERROR;
    if (value < 0 || value > 1) {
      Ymessage_print(YMSG_ERROR, "icscrollbar", message);
      return TCL_ERROR;
    }
    *step = value;
  }
  Tcl_SetObjResult(interp, Tcl_NewDoubleObj(*step));
  return TCL_OK;
}

// Handles the words a Tk scrollbar appends: four in all for "moveto fraction", five for "scroll
// count units". The number of words picks the case and objv[2] is not looked at; a "pages" scroll
// moves nothing.
void scroll_view(ICgraphicsState *s, bool horizontal, int objc, Tcl_Obj *const objv[]) {
  double W = s->full[2] - s->full[0], H = s->full[3] - s->full[1];
  double w = s->current[2] - s->current[0], h = s->current[3] - s->current[1];
  if (objc == 4) {
    double f = atof(Tcl_GetString(objv[3]));
    // With a full window from 0 to 1000, a fraction of 0.25 asks for x = 250. A full window
    // without width is left alone.
    if (horizontal && W > 0) ICtranslate(nullptr, s->full[0] + W * f, 0, IC_TRANSLATE_SET_X | IC_TRANSLATE_PLAIN);
    // The vertical slider counts from the top, so the fraction is taken off the upper bound: for 0
    // to 800, 0.25 gives 600.
    if (!horizontal && H > 0) ICtranslate(nullptr, 0, s->full[3] - H * f, IC_TRANSLATE_SET_Y | IC_TRANSLATE_EDGE);
  } else if (objc == 5 && strcmp(Tcl_GetString(objv[4]), "units") == 0) {
    double n = atof(Tcl_GetString(objv[3]));
    // The offset follows the visible width, so a unit is the same share of the view at every zoom:
    // width 200, count 1 and step 0.5 give 100.
    if (horizontal && w > 0) ICtranslate(nullptr, w * n * x_stepG, 0, IC_TRANSLATE_SUB_X | IC_TRANSLATE_PLAIN);
    if (!horizontal && h > 0) ICtranslate(nullptr, 0, h * n * y_stepG, IC_TRANSLATE_ADD_Y | IC_TRANSLATE_PLAIN);
  }
  // Runs even when no case above matched, so the fractions are brought in line with the view after
  // every call.
  ICscroll_fractions(s);
  if (s->canvas) {
    s->canvas->flags |= ICCANVAS_UPDATE_SCROLLBARS;
    Tk_CanvasDispUpdate(s->canvas);
  }
}

// Runs icrecord on the words, so that the command is recorded and executed.
int record(Tcl_Interp *interp, std::initializer_list<const char *> words) {
  // The closing null follows Tcl's argv convention and is left out of the count. The words go in
  // as bare pointers, so the caller's strings must live until icrecord returns.
  std::vector<const char *> argv{"icrecord"};
  argv.insert(argv.end(), words.begin(), words.end());
  argv.push_back(nullptr);
  return icrecord(nullptr, interp, static_cast<int>(argv.size()) - 1, argv.data());
}

// Picks two corners and records them as a plain "iczoom x1 y1 x2 y2", so a replay needs no mouse.
// An aborted pick is no error: it answers TCL_OK and records nothing.
int interactive_zoom(Tcl_Interp *interp) {
  ICgraphicsState *s = ICgraphicsState_get();
  double x1, y1, x2, y2;
  ICmessage("[zoom]:Pick or enter first point of bounding box:");
  if (ICGetPt(&x1, &y1)) {
    ICmessage("[zoom]:Aborting zoom");
    return TCL_OK;
  }
  show("(%.5f %.5f)", x1 / s->user_scale, y1 / s->user_scale);
  ICmessage("[zoom]:Pick or enter second point of bounding box:");
  if (ICpickRect(0, x1, y1, &x2, &y2)) {
    ICmessage("[zoom]:User aborted zoom.");
    return TCL_OK;
  }
  show("(%.5f %.5f)", x2 / s->user_scale, y2 / s->user_scale);
  char corners[4][64];
  const double values[4] = {x1, y1, x2, y2};
  // Picked points are in internal units, while the recorded command takes user units and iczoom
  // multiplies them back: at a user_scale of 1000, 2500 is written as "2.50000".
  for (int i = 0; i < 4; i++) snprintf(corners[i], sizeof corners[i], "%.5f", values[i] / s->user_scale);
  return record(interp, {"iczoom", corners[0], corners[1], corners[2], corners[3]});
}

// The whole word must be a number: "12" passes, "12um" fails on the rest, and an empty word fails
// because strtod consumed nothing. *value is written in either case.
bool is_number(const char *text, double *value) {
  char *end;
  *value = strtod(text, &end);
  return end != text && *end == '\0';
}

}  // namespace

int icfullview(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    help("icfullview", {"icfullview : returns the graphics to full view.\n",
                        "icfullview -current : returns the current coordinates of window.\n"});
    return TCL_ERROR;
  }
  ICgraphicsState *s = ICgraphicsState_get();
  if (argc > 1 && strcmp(argv[1], "-current") == 0) {
    // In full view the visible window is taken from full, otherwise from current; ICisFullView and
    // icredraw choose the same way. The answer is in user units.
    const double *w = s->full_view ? s->full : s->current;
    double u = s->user_scale;
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%f %f %f %f", w[0] / u, w[1] / u, w[2] / u, w[3] / u));
    return TCL_OK;
  }
  ICfullView();
  return TCL_OK;
}

int icscrollbar(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (ICis_help(objc, objv)) {
    Ymessage_print(YMSG_ERROR, "icscrollbar", "Internal command. Implements Tk scrollbar function for graphics window.\n");
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  // A bare call succeeds with an empty result.
  if (objc < 2) return TCL_OK;
  // The order is tied to the switch below, where index 2 means "xview". The table is static
  // because Tcl caches its address in the word's object.
  static const char *const options[] = {"xfraction", "yfraction", "xview", "yview", nullptr};
  int option;
  if (Tcl_GetIndexFromObj(interp, objv[1], options, "option", 0, &option) != TCL_OK) return TCL_ERROR;
  switch (option) {
    case 0:
      return scroll_fraction(interp, objc, objv, &x_stepG, "xfraction must be between 0 and 1.0\n");
    case 1:
      return scroll_fraction(interp, objc, objv, &y_stepG, "Yfraction must be between 0 and 1.0\n");
    default: {
      ICgraphicsState *s = ICgraphicsState_get();
      // The full view has nothing to scroll, and without further words there is no movement to
      // apply.
      if (objc > 2 && !s->full_view) scroll_view(s, option == 2, objc, objv);
      return TCL_OK;
    }
  }
}

int ictranslate(ClientData, Tcl_Interp *, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    help("ictranslate", {"Wrong # of args!\n"});
    for (const char *line : {"ictranslate - translate to the center of the screen.\n",
                             "ictranslate <x> <y> - translate center to specified points.\n",
                             "ictranslate [-origin] x y - translate lower left to specified points.\n",
                             "ictranslate [-center] x y - translate center left to specified points.\n"})
      Ymessage_print(YMSG_ERROR, nullptr, line);
    return TCL_ERROR;
  }
  ICgraphicsState *s = ICgraphicsState_get();
  // set stays 0 until coordinates are given; x and y cannot show this themselves, since 0 0 is a
  // valid point. Of several options the last one wins.
  int mode = IC_TRANSLATE_CENTRE, set = 0;
  const char *prompt = "[TRANSLATE]:Pick or enter center of view:";
  double x = 0, y = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "-origin") == 0) {
      mode = IC_TRANSLATE_PLAIN;
      prompt = "[TRANSLATE]:Pick or enter lower left origin of view:";
    } else if (strcmp(argv[i], "-center") == 0) {
      mode = IC_TRANSLATE_CENTRE;
      prompt = "[TRANSLATE]:Pick or enter center of view:";
    } else {
      // Any word that is not an option starts a coordinate pair, so a lone last number is an
      // error.
      if (i + 1 >= argc) {
        Ymessage_print2(YMSG_ERROR, "ictranslate", "Not enough argument to %s command.\n", "ictranslate");
        return TCL_ERROR;
      }
      // User units become whole internal units: "-origin 1.5 2" at a user_scale of 1000 gives 1500
      // and 2000.
      x = rint(atof(argv[i]) * s->user_scale);
      y = rint(atof(argv[i + 1]) * s->user_scale);
      set = IC_TRANSLATE_SET_X | IC_TRANSLATE_SET_Y;
      i++;
    }
  }
  // A null prompt makes ICtranslate use x and y; with the prompt it asks the user for the point.
  ICtranslate(set ? nullptr : prompt, x, y, mode | set);
  return TCL_OK;
}

int iczoom(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    help("iczoom", {"Help:\n"});
    for (const char *line :
         {"iczoom fit [x1 y1 x2 y2] : set graphics viewing window to fit a bounding box.\n",
          "   if bounding box is not specified, user is asked to give rectangle with mouse or keyboard.\n",
          "iczoom in [factor] : zoom in by given factor.  Default factor 0.5\n",
          "iczoom out [factor] : zoom out by given factor.  Default factor 2.0\n"})
      Ymessage_print(YMSG_ERROR, nullptr, line);
    return TCL_ERROR;
  }
  std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 1 || (argc == 2 && first == "fit")) return interactive_zoom(interp);
  // The default factor is spelled out in the recorded command. Run through icrecord, it arrives
  // here with three words and takes the branch below, so the call does not record itself again.
  if (argc == 2 && first == "in") return record(interp, {"iczoom", "in", "0.5"});
  if (argc == 2 && first == "out") return record(interp, {"iczoom", "out", "2.0"});
  if (argc == 3 && (first == "in" || first == "out")) {
    _ICzoom_factor(atof(argv[2]));
    return TCL_OK;
  }
  // The word "fit" is optional before a box, so the numbers start at word 2 or 1. Anything but
  // exactly four valid numbers changes nothing and still answers TCL_OK.
  int at = first == "fit" ? 2 : 1;
  double box[4];
  if (argc - at == 4 && is_number(argv[at], &box[0]) && is_number(argv[at + 1], &box[1]) &&
      is_number(argv[at + 2], &box[2]) && is_number(argv[at + 3], &box[3])) {
    double u = ICgraphicsState_get()->user_scale;
    _ICzoom(box[0] * u, box[1] * u, box[2] * u, box[3] * u);
  }
  return TCL_OK;
}

// Mutes or restores X events on a Tk window and its X parent by swapping their event masks. With
// -parasite, ICsaveState and ICrestoreState do the work instead and the window's masks are not
// touched here.
int icwin(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 3 && argc != 4) return fail_with(interp, "ERROR:wrong arguments. icwin window_path <on|off> [-parasite]\n");
  Tk_Window main = Tk_MainWindow(interp);
  Tcl_ResetResult(interp);
  if (!main) return fail_with(interp, "ERROR[icwin]:could not get main window\n");
  Display *display = Tk_Display(main);
  if (!display) return fail_with(interp, "ERROR[icwin]:could not get display for main window\n");
  Tk_Window window = Tk_NameToWindow(interp, argv[1], main);
  // Drops the message a failed look-up leaves, so that fail_with prints just its own text.
  Tcl_ResetResult(interp);
  if (!window) return fail_with(interp, std::string("ERROR[icwin]:incorrect window:") + argv[1] + "\n");
  int on;
  if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) {
    Tcl_ResetResult(interp);
    return fail_with(interp, std::string("ERROR[icwin]:invalid Boolean:") + argv[2] + "\n");
  }
  // Five characters are compared, so "-para" is enough; any other fourth word is ignored.
  bool parasite = argc == 4 && strncmp(argv[3], "-para", 5) == 0;
  if (parasite) {
    if (on)
      ICrestoreState();
    else
      ICsaveState();
    return TCL_OK;
  }
  // Tk creates X windows lazily; before this call the window may have no id to query.
  Tk_MakeWindowExist(window);
  Window x_window = Tk_WindowId(window), root, parent = 0, *children = nullptr;
  unsigned n = 0;
  // Only the parent is wanted, but Xlib allocates the child list too and it must be freed. If the
  // query fails, parent stays 0 and is skipped below.
  if (XQueryTree(display, x_window, &root, &parent, &children, &n) && children) XFree(children);
  if (on) {
    XSelectInput(display, x_window, saved_maskG);
    if (parent) XSelectInput(display, parent, saved_parent_maskG);
    Tk_update(interp);
  } else {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, x_window, &attributes);
    // The mask must be read before XSelectInput clears this client's selection, or there would be
    // nothing to restore.
    saved_maskG = attributes.all_event_masks;
    XSelectInput(display, x_window, 0);
    if (parent) {
      XGetWindowAttributes(display, parent, &attributes);
      saved_parent_maskG = attributes.all_event_masks;
      XSelectInput(display, parent, 0);
    }
  }
  Tk_update(interp);
  return TCL_OK;
}

int iclogo(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 2 || strcmp(argv[1], "-help") == 0)
    return fail_with(interp, "ERROR:wrong arguments.  iclogo [on|off]\n");
  ICgraphicsState *s = ICgraphicsState_get();
  // Exactly "on" removes the display procedure; any other word installs ICcanvas_display_proc.
  if (s->canvas_window)
    s->canvas = Tk_CanvasDispFunc(interp, s->canvas_window, strcmp(argv[1], "on") == 0 ? nullptr : ICcanvas_display_proc);
  return TCL_OK;
}

int ictools_version(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    help("ictools_version", {"Returns the current version of the program.\n"});
    return TCL_ERROR;
  }
  Tcl_SetResult(interp, const_cast<char *>(ZORVEX_VERSION), TCL_STATIC);
  return TCL_OK;
}

int icready(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    help("icready", {"Internal command used to signal graphics initialization is complete.\n"});
    return TCL_ERROR;
  }
  // Reads the flag that ICready_func sets; it does not change it.
  Tcl_SetResult(interp, const_cast<char *>(ICgraphicsState_get()->ready ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

int icprogram(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    help("icprogram", {"Returns the name of the current program.\n"});
    return TCL_ERROR;
  }
  std::string_view word = argc > 1 ? argv[1] : "";
  if (word == "status") {
    if (argc > 2) {
      std::string_view status = argv[2];
      if (status == "idle")
        ICset_status(0);
      else if (status == "busy")
        ICset_status(1);
      else if (status == "running")
        ICset_status(2);
      else {
        Ymessage_print(YMSG_ERROR, "icprogram", "Unknown status command\n");
        return TCL_ERROR;
      }
    }
    // -1 asks for the status without setting it, so the answer comes after any change above.
    // Values other than 0 and 1 read as "running".
    int status = ICset_status(-1);
    Tcl_SetResult(interp, const_cast<char *>(status == 0 ? "idle" : status == 1 ? "busy" : "running"), TCL_STATIC);
    return TCL_OK;
  }
  if (word == "inuse") {
    long bytes = Ymalloc_use();
    if (argc > 2) {
      char text[32];
      ICmemory_text(bytes, text);
      // text is on the stack, so TCL_VOLATILE is needed to make Tcl copy it.
      Tcl_SetResult(interp, text, TCL_VOLATILE);
    } else {
      Tcl_SetObjResult(interp, Tcl_ObjPrintf("%ldb", bytes));
    }
    return TCL_OK;
  }
  if (word.substr(0, 5) == "trans") {
    ICgraphicsState *s = ICgraphicsState_get();
    ICrelease(s->transcript);
    const char *name = Tcl_GetVar2(interp, "icsymbolicNameG", "ictranscript", TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    if (!name) {
      // Without a GUI script a missing widget name is expected, so Tcl's error text is cleared and
      // the call succeeds.
      if (s->no_script) {
        Tcl_ResetResult(interp);
        return TCL_OK;
      }
      Ymessage_print(YMSG_ERROR | YMSG_REENTRY, "icprogram", "Could not find ictranscript widget.\n");
      Ymessage_print2(YMSG_ERROR | YMSG_REENTRY, nullptr, "%s\n", Tcl_GetStringResult(interp));
      return TCL_ERROR;
    }
    // The string belongs to the Tcl variable and may vanish when that changes, so the state keeps
    // its own copy.
    s->transcript = Ystrnclone(name, static_cast<long>(strlen(name)));
    return TCL_OK;
  }
  // Reached without a word and with any unknown one.
  const char *name = Yprogram_getName();
  Tcl_SetResult(interp, const_cast<char *>(name ? name : ""), TCL_VOLATILE);
  return TCL_OK;
}

// A null text counts as empty. "a$b" becomes the four characters a\$b, and the answer points at
// the closing null, so a caller can go on writing there.
char *Tcl_adj_name(const char *text, char *out) {
  char *p = out;
  for (const char *t = text ? text : ""; *t; t++) {
    if (*t == '$') *p++ = '\\';
    *p++ = *t;
  }
  *p = '\0';
  return p;
}
