// Commands that steer the run rather than the routing: the window switch,
// waiting for interactive input, the running script, the autosave switch
// and the design name.
#include <cstring>
#include <initializer_list>
#include <string>

#include "driver.h"
#include "pictrel.h"
#include "quaddle.h"
#include "ymessage.h"

// Lets Tcl scripts read and change process-wide state: the graphics switch, waiting, the autosave
// bit and the design name. The switch commands alter a global when given a value, then answer 1 or
// 0 from the state that results. Waiting ties several together: icwait enters wait_loop, which
// without a window serves events until iccontinue, run from one of those events, clears
// wait_loopG. icscript instead reads the SCRIPTSTATE that run_script registers for the length of
// one script.
int wait_loopG = 1;

// Only the first line carries the routine name; the rest pass null. The TCL_ERROR return lets a
// caller write "return print_help(...)", so asking for help ends the command as a failure.
int print_help(const char *routine, std::initializer_list<const char *> lines) {
  for (const char *line : lines) {
    Ymessage_print2(YMSG_ERROR, routine, "%s", line);
    routine = nullptr;
  }
  return TCL_ERROR;
}

// Each line is itself the format and name its argument, so a line may hold one %s or none, and a
// literal percent sign must be doubled.
int print_named_help(const char *routine, const char *name, std::initializer_list<const char *> lines) {
  for (const char *line : lines) {
    Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, routine, line, name);
    routine = nullptr;
  }
  return TCL_ERROR;
}

// The margin and indent are set for these lines only; the values the two setters returned are put
// back before leaving.
int print_wrapped_help(const char *routine, int margin, int indent, std::initializer_list<const char *> lines) {
  const int old_margin = Ymessage_margin(margin), old_indent = Ymessage_indent(indent);
  for (const char *line : lines) {
    Ymessage_print3(YMSG_ERROR, routine, "%s", line);
    routine = nullptr;
  }
  Ymessage_margin(old_margin);
  Ymessage_indent(old_indent);
  return TCL_ERROR;
}

namespace {

// TCL_STATIC makes Tcl keep the pointer without copying or freeing it, which fits string literals
// only.
void answer(Tcl_Interp *interp, bool on) { Tcl_SetResult(interp, const_cast<char *>(on ? "1" : "0"), TCL_STATIC); }

const char *background() { return ICcolors_reverse(-1) ? "black" : "white"; }

// With no marker set, wait_markerG is null and no name matches.
bool marker_is(const char *name) { return wait_markerG && strcmp(wait_markerG, name) == 0; }

}  // namespace

// Without a window, events are served while an interactive input exists
// and until iccontinue; a run with none goes straight on.
void wait_loop(Tcl_Interp *interp) {
  if (graphicsG) {
    process_graphics();
    return;
  }
  // The flag is set afresh here, so an iccontinue given before the wait does not cancel it. A zero
  // from the check skips the loop.
  wait_loopG = ICcheck_wait_state(interp);
  while (wait_loopG) Tcl_DoOneEvent(TCL_ALL_EVENTS);
  // Raised again for nested waits: when an event handler ran this wait inside another one, the
  // outer loop reads 1 and goes on waiting for its own iccontinue.
  wait_loopG = 1;
}

int icgraphics_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 1) {
    answer(interp, graphicsG != 0);
    return TCL_OK;
  }
  const char *w = argv[1];
  if (strcmp(w, "-help") == 0)
    return print_help("icgraphics", {"Wrong # of args!\n", "icgraphics [1 | 0 | -help] \n", "     1:   Starts a graphics window\n",
                               "     0:   Closes graphics window\n", "returns the current graphics state.\n",
                               "icgraphics background {white|black}\n",
                               "     sets the background color for the display\n"});
  // Four letters are enough, so "back" and "background" both match. Without a colour the command
  // only reads the setting.
  if (strncmp(w, "back", 4) == 0) {
    if (argc >= 3) {
      if (strcmp(argv[2], "black") == 0)
        ICcolors_reverse(1);
      else if (strcmp(argv[2], "white") == 0)
        ICcolors_reverse(0);
      else
        Ymessage_print2(YMSG_ERROR, "icgraphics", "Only white and black backgrounds are currently supported.\n");
    }
    Tcl_SetResult(interp, const_cast<char *>(background()), TCL_STATIC);
    return TCL_OK;
  }
  if (argc > 2) {
    Ymessage_print2(YMSG_ERROR, "icgraphics", "Unknown option: %s\n", w);
    return TCL_ERROR;
  }
  int on;
  if (Tcl_GetBoolean(interp, w, &on) != TCL_OK) return TCL_ERROR;
  // Asking for the state that already holds does nothing. When opening, graphicsG is raised before
  // init_graphics and tested again after it, so the mode bit and the first drawing depend on what
  // that call left there.
  if (on && !graphicsG) {
    graphicsG = 1;
    static char program[] = "wirlex";
    char *args[] = {program, nullptr};
    init_graphics(1, args, 0, interp);
    if (graphicsG) {
      rmodeG |= RMODE_GRAPHICS;
      init_draw();
      draw_current_state();
    }
  } else if (!on && graphicsG) {
    graphics_end(interp);
    rmodeG &= ~RMODE_GRAPHICS;
  }
  // Answers the state reached, not the one requested.
  answer(interp, graphicsG != 0);
  return TCL_OK;
}

int icredraw_func(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int icwait_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  // The empty word stands for a missing argument, so the comparisons below need no check of argc
  // and a bare icwait falls through to the plain wait.
  const char *w = argc >= 2 ? argv[1] : "";
  if (strcmp(w, "-help") == 0) {
    print_help("icwait", {"icwait - enter a wait loop for processing commands\n",
                    "icwait always - enter a wait loop for processing commands whether graphics is open or not\n",
                    "icwait marker <markerName> - see if a wait marker has been defined\n",
                    "       returns true if wait marker has been enabled\n", "       returns false otherwise\n",
                    "icwait markerwait <markerName> - enter a graphics loop wait when marker is enabled\n"});
    return print_help(nullptr, {"Markers may be enable thru the -W command line option or parameter file.\n",
                          "Note without the always option, the icwait command will be ignored in nongraphics mode\n"});
  }
  if (strcmp(w, "marker") == 0) {
    if (argc != 3) {
      Ymessage_print2(YMSG_ERROR, "icwait", "Wrong number of arguments to %s marker command\n", "icwait");
      return TCL_ERROR;
    }
    answer(interp, marker_is(argv[2]));
    return TCL_OK;
  }
  if (strcmp(w, "markerwait") == 0) {
    // A missing marker name counts as no match and answers 0 without waiting.
    bool match = argc >= 3 && marker_is(argv[2]);
    if (match) wait_loop(interp);
    // Set after the wait, because commands served during it can overwrite the interpreter's
    // result.
    answer(interp, match);
    return TCL_OK;
  }
  // Waits for nothing now: it sets or clears RMODE_WAIT_AT_END, or just reads it when no value is
  // given.
  if (strcmp(w, "atend") == 0) {
    if (argc >= 3) {
      int on;
      if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
      rmodeG = on ? rmodeG | RMODE_WAIT_AT_END : rmodeG & ~RMODE_WAIT_AT_END;
    }
    answer(interp, (rmodeG & RMODE_WAIT_AT_END) != 0);
    return TCL_OK;
  }
  // Any other word, "always" included, waits just as no argument does. The reset afterwards drops
  // results left by commands that ran meanwhile.
  wait_loop(interp);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int iccontinue_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (argc == 2 && strcmp(argv[1], "-help") == 0)
    return print_help("iccontinue", {"Help:\n", "iccontinue : exit a Tcl wait loop and continue program execution.\n"});
  // The loop in wait_loop tests the flag between events, so it ends once the event that ran this
  // command has returned.
  wait_loopG = 0;
  return TCL_OK;
}

// The data points at a local variable of run_script, which deletes the command before returning;
// the pointer must not be kept beyond that.
int icscript_func(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) {
    Ymessage_print3(YMSG_ERROR, "icscript", "%s get", "icscript");
    Ymessage_print3(YMSG_ERROR, nullptr, "   returns the current routing script");
    return TCL_ERROR;
  }
  // The order must match the enum below, since the index found is used as the case. Unique
  // abbreviations are accepted, so "f" selects future.
  static const char *const kWords[] = {"current", "future", "get", "line", "numlines", nullptr};
  enum { CURRENT, FUTURE, GET, LINE, NUMLINES };
  int which;
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &which) != TCL_OK) return TCL_ERROR;
  const auto *s = static_cast<const SCRIPTSTATE *>(data);
  Tcl_Obj *result = ICbase_result(interp);
  auto add = [&](Tcl_Obj *element) { Tcl_ListObjAppendElement(nullptr, result, element); };
  switch (which) {
    case CURRENT:
      if (s->current < s->count) add(Tcl_NewStringObj(s->lines[s->current], -1));
      break;
    case FUTURE:
      for (int i = s->current + 1; i < s->count; i++) add(Tcl_NewStringObj(s->lines[i], -1));
      break;
    case GET:
      if (objc == 2) {
        // The whole text comes from the copy made before splitting, as the split cuts its own
        // buffer in place.
        add(Tcl_NewStringObj(s->text, -1));
        break;
      }
      int n;
      if (Tcl_GetIntFromObj(interp, objv[2], &n) != TCL_OK) return TCL_ERROR;
      // Lines count from 1 for the caller: in a script of 5 lines, 1 reads lines[0], while 0 and 6
      // are refused.
      if (n < 1 || n > s->count) {
        Ymessage_print2(YMSG_ERROR, "icscript", "line %d out of bounds of script:[1:%d]\n", n, s->count);
        return TCL_ERROR;
      }
      add(Tcl_NewStringObj(s->lines[n - 1], -1));
      break;
    case LINE:
      add(Tcl_NewIntObj(s->current + 1));
      break;
    case NUMLINES:
      add(Tcl_NewIntObj(s->count));
      break;
  }
  return TCL_OK;
}

int icautosave_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc >= 2 && strcmp(argv[1], "-help") == 0)
    return print_help("icautosave", {"icautosave [on|off]\n", "   sets the autosave mode to either on or off\n",
                               "   returns current state\n"});
  // Only a single argument sets the mode; any other count just reads it.
  if (argc == 2) {
    int on;
    if (Tcl_GetBoolean(interp, argv[1], &on) != TCL_OK) return TCL_ERROR;
    umodeG = on ? umodeG | UMODE_AUTOSAVE : umodeG & ~UMODE_AUTOSAVE;
  }
  answer(interp, (umodeG & UMODE_AUTOSAVE) != 0);
  return TCL_OK;
}

int icdesign_name_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  std::string name = cktNameG ? cktNameG : "";
  // The last underscore divides the name: "a_b_R3" gives the place name "a_b" and the region "3",
  // with one leading R dropped. Without an underscore the place name is the whole name and the
  // region is empty.
  size_t cut = name.rfind('_');
  std::string answer_text;
  if (argc == 1) {
    answer_text = name;
  } else if (argc == 2 && strncmp(argv[1], "-place", 6) == 0) {
    answer_text = cut == std::string::npos ? name : name.substr(0, cut);
  } else if (argc == 2 && strncmp(argv[1], "-reg", 4) == 0) {
    if (cut != std::string::npos) {
      answer_text = name.substr(cut + 1);
      if (!answer_text.empty() && answer_text[0] == 'R') answer_text.erase(0, 1);
    }
  } else {
    return print_help("icdesign_name", {"Wrong # of args!\n", "icdesign_name [-place_name] [-region]\n",
                                  "Returns the name of the design\n",
                                  "Option: -place_name returns the placement name.\n",
                                  "        -region returns the region name.\n"});
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj(answer_text.c_str(), -1));
  return TCL_OK;
}
