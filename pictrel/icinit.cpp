// Start-up of the drawing window and its interpreter, and closing.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <X11/Xutil.h>

#include "icinternal.h"
#include "ictk.h"
#include "pictrel.h"
#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"
#include "ysystem.h"

// Brings up the drawing window on a Tk interpreter and gives its display resources back at the
// end. ICinitGraphics settles options, environment and script path, initialises the Tcl packages,
// sources the GUI script, waits for the canvas that the script names, and then makes colours,
// pixmaps and redraw hooks. ICinitKiboGraphics is a shorter start on a display its caller
// supplies, with no canvas or frame. The steps hand results on through the shared graphics state
// and the option variables, so their order matters. Both closing functions go through
// release_display, but only ICcloseGraphics frees the state.
extern "C" int Tix_Init(Tcl_Interp *interp);
extern "C" int Blt_BgexecInit(Tcl_Interp *interp);

namespace {

// Start-up options.
const char *geometry_optionG = nullptr;
const char *display_optionG = nullptr;
int sync_optionG = 0;
// Set by "-i" and also by ICinitGraphics when it is called without a script.
int stdin_interpreterG = 0;

// The start-up options, matched whole (no abbreviations: the programs have
// options of their own such as "-d"); the other arguments stay in argv in
// their order.  Tk's own parser cannot run before Tk is initialised.
struct StartupOption {
  // Each row fills either text or flag and leaves the other null; parse_options tells the two
  // kinds apart by flag.
  const char *key;
  const char **text;  // string options
  int *flag;          // flag options
};
const StartupOption option_tableG[] = {
    {"-geometry", &geometry_optionG, nullptr},  // "Initial geometry for window"
    {"-display", &display_optionG, nullptr},    // "Display to use"
    {"-sync", nullptr, &sync_optionG},          // "Use synchronous mode for display server"
    {"-i", nullptr, &stdin_interpreterG},       // "Add a stdin interpreter"
};

// Compacts argv in place and lowers *argc: "prog -d -sync x" becomes "prog -d x" with a count of
// 3. On an error *argc keeps its old value.
int parse_options(Tcl_Interp *interp, int *argc, char **argv) {
  int kept = 1;
  for (int i = 1; i < *argc; i++) {
    const StartupOption *option = nullptr;
    for (const StartupOption &o : option_tableG)
      if (strcmp(argv[i], o.key) == 0) option = &o;
    if (!option) {
      // kept never passes i, so an argument is not overwritten before it has been read.
      argv[kept++] = argv[i];
    } else if (option->flag) {
      *option->flag = 1;
    } else if (i + 1 >= *argc) {
      Tcl_SetObjResult(interp, Tcl_ObjPrintf("\"%s\" option requires an additional argument", argv[i]));
      return TCL_ERROR;
    } else {
      *option->text = argv[++i];
    }
  }
  // kept can equal the old count, so the array needs a slot after its last argument, as main's
  // argv has.
  argv[kept] = nullptr;
  *argc = kept;
  return TCL_OK;
}

// X resource of class "zorvex"; exactly "on" or "off" where the value is
// compared.
const char *resource(Display *display, const char *name) { return XGetDefault(display, "zorvex", name); }
// A resource that is not set matches neither "on" nor "off", so the caller's default stands.
bool resource_is(Display *display, const char *name, const char *value) {
  const char *text = resource(display, name);
  return text && strcmp(text, value) == 0;
}

// Ends the busy state begun by ICinitGraphics and supplies its failure answer, for use as "return
// fail()".
int fail() {
  Tk_XBusy(0);
  return 0;
}

// Prints "stack trace:%s\n" of errorInfo on standard error.
void print_stack_trace(Tcl_Interp *interp) {
  // This evaluation replaces the interpreter's result, so callers report their own error message
  // before they ask for the trace.
  if (Tcl_EvalEx(interp, "set errorInfo\n", -1, 0) == TCL_OK && *Tcl_GetStringResult(interp))
    fprintf(stderr, "stack trace:%s\n", Tcl_GetStringResult(interp));
}

void make_user_directory() {
  std::string dir = ICuser_directory();
  if (dir.empty()) return;
  // The directory comes before its DATA subdirectory, which cannot be made without it.
  for (const std::string &path : {dir, dir + "/DATA"})
    if (!YdirectoryExists(path.c_str())) Ymkdir(path.c_str());
}

// Sources ~/.zorvex/graphics.ini; answers 1 when it was sourced.
int ICsource_graphics_ini(Tcl_Interp *interp) {
  std::string dir = ICuser_directory();
  if (dir.empty()) return 0;
  std::string path = dir + "/graphics.ini";
  if (!YfileExists(path.c_str())) return 0;
  if (Tcl_EvalFile(interp, path.c_str()) != TCL_OK) {
    Ymessage_syserr(2, "ICinitGraphics", "%s", Tcl_GetStringResult(interp));
    print_stack_trace(interp);
  }
  // A script that stopped with an error also answers 1: its commands before the error have taken
  // effect, and callers still need to serve the events.
  return 1;
}

// Steps of the geometry: the override, "-geometry" or the resource.
void set_geometry(ICgraphicsState *state, const char *geometry) {
  if (!geometry) {
    state->width = state->height = 500;
    state->window_x = state->window_y = 1;
    return;
  }
  int x = 0, y = 0;
  unsigned width = 500, height = 500;
  // XParseGeometry writes only the parts present in the text, so "+10+20" keeps the 500 by 500
  // size.
  int mask = XParseGeometry(geometry, &x, &y, &width, &height);
  state->width = static_cast<int>(width);
  state->height = static_cast<int>(height);
  // A negative offset counts from the right or bottom edge. With "400x300-10+20" on a display 1280
  // wide, x becomes -10 + 1280 - 400 = 870.
  if (mask & XNegative) x += DisplayWidth(state->display, state->screen) - state->width;
  if (mask & YNegative) y += DisplayHeight(state->display, state->screen) - state->height;
  state->window_x = x == 0 ? 1 : x;
  state->window_y = y == 0 ? 1 : y;
  Tcl_SetVar(state->interp, "geometry", geometry, TCL_GLOBAL_ONLY);
}

void read_resources(ICgraphicsState *state, int *logo) {
  Display *display = state->display;
  // Synchronous mode makes each request wait for the server, so an X error shows up at the call
  // that caused it; it is slow.
  if (sync_optionG || resource_is(display, "sync", "on")) XSynchronize(display, True);
  state->color_display = XDisplayCells(display, state->screen) > 2 && !resource_is(display, "bw", "on");
  const char *font = resource(display, "font");
  state->font = _ICsetFont(font ? font : "9x15", &state->font_id);
  if (resource_is(display, "rectangle_fill", "off")) state->rectangle_fill = 0;
  if (resource_is(display, "arbitrary_fill", "off")) state->polygon_fill = 0;
  if (resource_is(display, "reverse", "on")) state->reverse = 1;
  if (const char *timeout = resource(display, "timeout")) {
    // atoi gives 0 for text that is not a number, so such a value ends as 5, like 0 or a negative
    // one. Without the resource the state's own timeout stays.
    state->timeout = atoi(timeout);
    if (state->timeout < 1) state->timeout = 5;
  }
  // The resource can only turn the logo off; it cannot bring back one the caller did not ask for.
  if (*logo && resource_is(display, "logo", "off")) *logo = 0;
}

// CANVAS_NONE: no drawing window; CANVAS_CONSOLE: no GUI script and no
// canvas entry, so the program is driven from its console.
enum CanvasWait { CANVAS_FAILED, CANVAS_FOUND, CANVAS_NONE, CANVAS_CONSOLE };

// Waits until the canvas named by icsymbolicNameG(iccanvas) has its X window.
CanvasWait wait_for_canvas(ICgraphicsState *state) {
  Tcl_Interp *interp = state->interp;
  // The first ten passes do not sleep; later ones sleep a second each. With a timeout of 30 the
  // 30th pass gives up, after 19 sleeps.
  int counter = 0, remaining = state->timeout;
  for (;;) {
    // The window appears only as Tk handles its pending events, so each pass serves them before it
    // looks.
    ICserviceEvents(TCL_DONT_WAIT);
    XSync(state->display, False);
    if (Tcl_EvalEx(interp, "set icsymbolicNameG(iccanvas)\n", -1, 0) != TCL_OK) {
      // Without a GUI script nobody need have set the variable, so its absence means console use
      // rather than an error. The window still counts as open, which lets ICcloseGraphics do its
      // work.
      if (state->no_script) {
        state->display_open = state->window_open = 1;
        return CANVAS_CONSOLE;
      }
      Ymessage_syserr(2, "ICinitGraphics", "%s", Tcl_GetStringResult(interp));
      return CANVAS_FAILED;
    }
    std::string name = Tcl_GetStringResult(interp);
    if (name.empty()) return CANVAS_FAILED;
    if (ICsymbolic_none(name.c_str())) return CANVAS_NONE;
    if (Tk_Window canvas = Tk_NameToWindow(interp, name.c_str(), state->main_window)) {
      state->canvas_window = canvas;
      // Tk knows a widget before its X window exists; until then the id is 0 and the loop goes
      // round again.
      state->drawing_window = Tk_WindowId(canvas);
    }
    // Clears the error message that Tk_NameToWindow leaves when the widget is not there yet.
    Tcl_ResetResult(interp);
    if (state->drawing_window) return CANVAS_FOUND;
    if (++counter >= state->timeout) {
      Ymessage_print2(YMSG_ERROR, "ICinitGraphics", "Cannot find window for symbolic name:%s\n",
                      name.c_str());
      return CANVAS_FAILED;
    }
    if (counter > 10) {
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "waiting for graphics until timeout=%d seconds...\n",
                      remaining);
      sleep(1);
      remaining--;
    }
  }
}

void create_frame(ICgraphicsState *state) {
  XWindowAttributes attributes;
  // The size is read back from the window, since the script or window manager may have given it
  // another one than set_geometry asked for. The pixmaps must match the real size.
  XGetWindowAttributes(state->display, state->drawing_window, &attributes);
  state->window_x = attributes.x;
  state->window_y = attributes.y;
  state->width = attributes.width;
  state->height = attributes.height;
  // The first view maps one unit to one pixel: a window 500 by 400 shows 0 0 500 400.
  state->full[0] = state->full[1] = 0;
  state->full[2] = state->width;
  state->full[3] = state->height;
  state->full_view = 1;
  // The pixmaps take the window's depth, because XCopyArea requires equal depths.
  state->frame = XCreatePixmap(state->display, state->drawing_window, state->width, state->height,
                               attributes.depth);
  state->overlay = XCreatePixmap(state->display, state->drawing_window, state->width, state->height,
                                 attributes.depth);
  Tk_CreateEventHandler(state->canvas_window, StructureNotifyMask, ICcanvas_configure_event, nullptr);
  // A new pixmap has undefined contents, so it is painted before anything is drawn. This needs the
  // colour GCs, hence initcolors must have run.
  XFillRectangle(state->display, state->frame, state->color_gc[1], 0, 0, state->width, state->height);
  state->normal_cursor = XCreateFontCursor(state->display, 68);
  state->busy_cursor = XCreateFontCursor(state->display, 150);
  XFlush(state->display);
}

char *widget_name(const char *entry) {
  char *name = ICsymbolic_name(entry, "ICinitGraphics");
  // A name that stands for no widget is released here, so the state does not hold on to it.
  if (name && ICsymbolic_none(name)) {
    ICrelease(name);
  }
  return name;
}

// Evaluates an installation script; an error is reported with its stack
// trace and answers 0.
int source_script(Tcl_Interp *interp, const std::string &path, const char *routine) {
  if (Tcl_EvalFile(interp, path.c_str()) == TCL_OK) return 1;
  Ymessage_syserr(2, routine, "%s", Tcl_GetStringResult(interp));
  print_stack_trace(interp);
  return 0;
}

}  // namespace

// Sources <icdir>/<relative> when that file exists; a script that fails is
// reported at `syserr_level` with its stack trace and the program goes on.
void ICsource_install_script(Tcl_Interp *interp, const char *icdir, const char *relative, int syserr_level) {
  std::string path = std::string(icdir) + "/" + relative;
  if (!YfileExists(path.c_str()) || Tcl_EvalFile(interp, path.c_str()) == TCL_OK) return;
  Ymessage_syserr(syserr_level, "main", "%s", Tcl_GetStringResult(interp));
  print_stack_trace(interp);
}

// What Tcl holds for standard output is written before the program ends.
void ICflush_tcl_stdout(int) {
  // Tcl buffers this channel itself, apart from stdio, so fflush would not write it out.
  if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) Tcl_Flush(out);
}

// Answers 1 on success, also when the script wants no drawing window, and 0 when start-up fails.
// Bad options, a missing DISPLAY or ICDIR and a missing script file end the process instead.
int ICinitGraphics(int argc, char **argv, const char *script, ICREDRAWFUNC redraw, Tcl_Interp *interp,
                   ICCOMMANDHOOK hook, Window parent, int logo) {
  ICgraphicsState *state = ICgraphicsState_get();
  Tk_XBusy(1);
  state->parasite = parent != 0;
  // Tk must know the foreign parent before Tk_InitParasite makes the main window.
  if (parent) Tk_ParasiteWindow(parent);
  Tcl_FindExecutable(argc > 0 ? argv[0] : nullptr);
  state->interp = interp = interp ? interp : Tcl_CreateInterp();
  make_user_directory();
  if (hook) hook(interp);
  ICregister_commands(interp, redraw);

  // Start-up options are taken out before ICarg_vars passes the arguments to Tcl. The caller's
  // argv array is compacted too, but its own count is not changed; the null pointer marks the new
  // end.
  if (argc > 0 && parse_options(interp, &argc, argv) != TCL_OK) {
    Ymessage_print2(YMSG_ERROR, "ICinitGraphics", "%s\n", Tcl_GetStringResult(interp));
    Yprogram_exit(2);
  }
  // An override set in the state beats "-display", which beats the environment.
  const char *display_name = state->display_override ? state->display_override
                             : display_optionG         ? display_optionG
                                                       : getenv("DISPLAY");
  if (!display_name) {
    Ymessage_print(YMSG_ERROR, "ICinitGraphics", "Could not get DISPLAY environment variable.\n");
    Yprogram_exit(2);
  }
  const char *install_dir = getenv("ICDIR");
  if (!install_dir) {
    Ymessage_print(YMSG_ERROR, "ICinitGraphics", "Could not get Zorvex environment variable.\n");
    Yprogram_exit(2);
  }
  // Frees the copy from an earlier start before a new one is stored.
  ICrelease(state->install_dir);
  state->install_dir = Ystrclone(install_dir);

  std::string path;
  // The script argument has three forms. Null means no script and commands from standard input;
  // "=/a/b.tcl" names a path as it stands, with "=null" for none; a plain "main.tcl" is looked up
  // under <ICDIR>/tcl/gui. The first two set no_script, which lets wait_for_canvas accept a
  // missing canvas entry.
  if (!script) {
    state->no_script = 1;
    stdin_interpreterG = 1;
  } else if (script[0] == '=') {
    state->no_script = 1;
    if (Ystricmp(script + 1, "null") != 0) path = script + 1;
  } else {
    state->no_script = 0;
    path = std::string(install_dir) + "/tcl/gui/" + script;
  }
  if (!path.empty()) {
    if (!YfileExists(path.c_str())) {
      if (argc > 0) Ymessage_print2(YMSG_ERROR, "ICinitGraphics", "Could not open script file:%s\n", path.c_str());
      Yprogram_exit(1);
    }
    Tcl_SetVar(interp, "tcl_rcFileName", path.c_str(), TCL_GLOBAL_ONLY);
  }
  ICarg_vars(interp, argc, argv, display_name);
  state->terminal = isatty(0);
  Tcl_SetVar(interp, "tcl_interactive", state->terminal ? "1" : "0", TCL_GLOBAL_ONLY);

  // Installed before Tk opens the display, so that errors from its first requests are covered.
  XSetErrorHandler(ICx_error_handler);
  struct {
    int (*init)(Tcl_Interp *);
    const char *routine;
  } packages[] = {{Tcl_Init, "ICinitGraphics-tcl"},
                  {Tk_InitParasite, "ICinitGraphics-tk"},
                  {Tix_Init, "ICinitGraphics-tix"},
                  {Blt_BgexecInit, "ICinitGraphics"}};
  // The order counts: Tk needs Tcl, and the extensions come after both.
  for (const auto &package : packages) {
    // A package that fails without leaving a message is passed over; only one with a message stops
    // the start.
    if (package.init(interp) != TCL_OK && *Tcl_GetStringResult(interp)) {
      Ymessage_print2(YMSG_ERROR, package.routine, "%s\n", Tcl_GetStringResult(interp));
      return fail();
    }
  }
  state->main_window = Tk_MainWindow(interp);
  if (!state->main_window) {
    Ymessage_syserr(2, "ICinitGraphics", "Can not create main window.\n");
    return fail();
  }
  // Tk's connection is used for all drawing. Resources and screen size can be asked for only from
  // here on, which is why the geometry is settled this late.
  state->display = Tk_Display(state->main_window);
  state->screen = DefaultScreen(state->display);

  const char *geometry = state->geometry_override ? state->geometry_override
                         : geometry_optionG        ? geometry_optionG
                                                   : resource(state->display, "geometry");
  set_geometry(state, geometry);
  read_resources(state, &logo);
  // An embedded window is not sent to the window manager.
  if (geometry && !state->parasite && ICeval_words(interp, {"wm", "geometry", ".", geometry}) != TCL_OK) {
    Ymessage_syserr(2, "ICinitGraphics", "%s", Tcl_GetStringResult(interp));
    return 0;
  }
  if (!path.empty()) {
    // Opened only to learn whether the file can be read; Tcl_EvalFile opens it again for itself.
    FILE *fp = Yfile_open(path.c_str(), "r", 0);
    if (fp) fclose(fp);
    if (!fp || !source_script(interp, path, "REVa")) return fail();
  }

  switch (wait_for_canvas(state)) {
    case CANVAS_FAILED:
      return fail();
    case CANVAS_CONSOLE:
      if (stdin_interpreterG) ICtcl_stdin(interp, nullptr, 0);
      [[fallthrough]];
    // Without a canvas the start succeeds here, and colours, frame and redraw hooks are never
    // made.
    case CANVAS_NONE:
      Tk_XBusy(0);
      return 1;
    case CANVAS_FOUND:
      break;
  }
  state->handed_window = Tk_WindowId(state->main_window);
  menu_input(0);
  if (stdin_interpreterG) ICtcl_stdin(interp, nullptr, 0);
  if (state->parasite) {
    Tk_update(interp);
    TkWmParasiteConfigNotify(state->main_window);
    Tk_update(interp);
    Tk_CreateEventHandler(state->main_window, StructureNotifyMask | SubstructureNotifyMask,
                          ICparasite_event, nullptr);
  }
  // Colours come before create_frame, which paints the new pixmap with one of their GCs.
  initcolors(state->canvas_window);
  if (state->color_count < 1) return fail();
  create_frame(state);
  state->display_open = state->window_open = 1;
  ICsetMode(IC_MODE_SCREEN);
  // acos(0) is half of pi, so this is pi / 180, about 0.01745; multiplying 90 degrees by it gives
  // 1.5708 radians.
  state->degree_to_radian = acos(0.0) / 90.0;
  IC3Dreset();

  initialize_mem_use();
  state->pause_widget = widget_name("icpause");
  state->status_widget = widget_name("icstatus");
  if (state->status_widget) ICset_status(2);
  state->position_widget = widget_name("icposition");
  state->buttonr_widget = widget_name("icbuttonr");
  Tk_XBusy(0);

  std::string logo_script = std::string(install_dir) + "/tcl/common/logo.tcl";
  // The logo is optional: a missing script is passed over, but one that fails ends the start with
  // 0.
  if (logo && YfileExists(logo_script.c_str())) {
    Tk_XBusy(1);
    if (!source_script(interp, logo_script, nullptr)) return 0;
    ICserviceEvents(TCL_DONT_WAIT);
    ICexec_tcl("::iclogo::display", nullptr);
    Tk_XBusy(0);
  }
  // Without a redraw function the canvas hooks and the icpostscript command are left out. The
  // command gets the canvas as its client data, so the canvas must be looked up first.
  if (redraw) {
    state->redraw = redraw;
    state->canvas = Tk_CanvasDispFunc(interp, state->canvas_window, ICcanvas_display_proc);
    Tk_CanvasScrollbarFunc(state->canvas, ICcanvas_scroll_proc);
    Tcl_CreateCommand(interp, "icpostscript", icpostscript, state->canvas, nullptr);
  }
  if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) Tcl_Flush(out);
  TkinstallUserExit(ICexit_hook);
  // The user's file runs after the GUI script, so its settings can override what start-up made.
  if (ICsource_graphics_ini(interp)) ICserviceEvents(TCL_DONT_WAIT);
  if (state->terminal || stdin_interpreterG) ICtcl_stdinPrompt(interp, 0);
  return 1;
}

// Answers the new interpreter, or null when a package or the main window fails; a missing DISPLAY
// ends the process.
Tcl_Interp *ICinitKiboGraphics(Display *display, Window parent, int argc, char **argv) {
  ICgraphicsState_get();
  // Given before Tk is initialised, so that Tk works on the caller's connection.
  Tk_ParasiteDisplay(display);
  if (parent) Tk_ParasiteWindow(parent);
  Tcl_FindExecutable(argc > 0 ? argv[0] : nullptr);
  Tcl_Interp *interp = Tcl_CreateInterp();
  Tcl_CreateCommand(interp, "icwin", icwin, nullptr, nullptr);
  const char *display_name = getenv("DISPLAY");
  if (!display_name) {
    Ymessage_print(YMSG_ERROR, "FHinitKiboGraphics", "Could not get DISPLAY environment variable.\n");
    Yprogram_exit(1);
  }
  ICarg_vars(interp, argc, argv, display_name);
  Tcl_SetVar(interp, "tcl_interactive", isatty(0) ? "1" : "0", TCL_GLOBAL_ONLY);
  // Tk's event source needs no switch: there is no Xt loop to serve.
  for (auto init : {Tcl_Init, Tk_InitParasite, Blt_BgexecInit, Tix_Init}) {
    if (init(interp) != TCL_OK && *Tcl_GetStringResult(interp)) {
      Ymessage_print2(YMSG_ERROR, "FHinitKiboGraphics", "%s\n", Tcl_GetStringResult(interp));
      return nullptr;
    }
  }
  Tk_Window main = Tk_MainWindow(interp);
  if (!main) return nullptr;
  // Lets Tk finish its pending work, then waits until the server has handled the requests. False
  // keeps the events that arrive meanwhile in the queue.
  auto settle = [interp, main] {
    Tk_update(interp);
    XSync(Tk_Display(main), False);
    XFlush(Tk_Display(main));
  };
  settle();
  Tcl_CreateCommand(interp, "icprogram", icprogram, nullptr, nullptr);
  Yprogram_setName("REVa");
  if (ICsource_graphics_ini(interp)) settle();
  return interp;
}

namespace {

// Hands the window back and releases the font before the display goes.
// A redraw still queued is not run while the events are served: the window
// is going, and with the display synchronous each of its boxes would wait
// for the server.
void release_display(ICgraphicsState *state) {
  XSynchronize(state->display, True);
  // True discards the X events still queued, so old input is not acted on during closing.
  XSync(state->display, True);
  ICsaveState();
  state->releasing = 1;
  ICserviceEvents(TCL_DONT_WAIT);
  state->releasing = 0;
  if (state->font) XFreeFont(state->display, state->font);
  // Cleared so that a second release does not free the font again.
  state->font = nullptr;
  state->font_id = 0;
}

}  // namespace

void ICcloseGraphics() {
  ICgraphicsState *state = ICgraphicsState_get();
  if (!state->window_open) return;
  if (state->display_open) {
    // The connection is Tk's: Tk closes it when the process ends.
    release_display(state);
    state->display_open = 0;
    // Only the pointer is dropped, so nothing can draw through it while the state is being freed.
    state->display = nullptr;
  }
  ICgraphicsState_free();
}

// Keeps the state, unlike ICcloseGraphics. Answers 0 when no display is open, otherwise the Tcl
// code of destroying the main window, where TCL_OK is also 0.
int ICgraphics_close_temporarily(Tcl_Interp *interp) {
  ICgraphicsState *state = ICgraphicsState_get();
  if (!state->display_open) return 0;
  release_display(state);
  return Tcl_EvalEx(interp, "destroy .", -1, 0);
}
