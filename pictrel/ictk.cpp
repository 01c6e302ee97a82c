// Tk entry points beyond the standard release, over public Tk 8.6.
#include "ictk.h"

#include <cstdio>
#include <string>
#include <vector>

#include "pictrel.h"

namespace {

// Hooks a drawing layer into a Tk canvas, runs Tcl commands given as separate words, and embeds
// the main window in a foreign X window. Tk_CanvasDispFunc creates a canvas item whose display
// callback calls the record's display hook, while the scroll hook is put off to idle time. Item
// and record find each other through creatingG during creation, and the widget's DestroyNotify
// frees the record. The parent window and display have to be set before Tk_InitParasite, which
// hands them to Tk_Init as options in argv.
int busyG = 0;
// Zero means not embedded: no "-use" option is passed and adopt_parent_size does nothing.
Window parasite_windowG = 0;
// A copy of the display's name, so the Display it came from need not outlive the call. Empty means
// no "-display" option.
std::string parasite_displayG;

// The display item: one per drawing canvas, covering the whole canvas, so
// that every redisplay of the canvas reaches the drawing layer.
struct ICDISPLAYITEM {
  // Has to stay the first member: Tk allocates the whole struct but passes a Tk_Item pointer, and
  // the casts rely on both having the same address.
  Tk_Item header;
  // Null when the item was created while creatingG was unset, for example by a script; the
  // callbacks then leave it alone.
  ICCANVAS *owner;
};
ICCANVAS *creatingG = nullptr;  // the record whose item is being created

// Canvas coordinates of the item: far beyond any window, so that every
// redisplayed area meets it.
constexpr int ITEM_EXTENT = 16384;

void set_item_box(Tk_Item *item) {
  item->x1 = item->y1 = -ITEM_EXTENT;
  item->x2 = item->y2 = ITEM_EXTENT;
}

// Tk's create callback has no argument for private data, so the record arrives through creatingG.
// Filling in its canvas field is also how Tk_CanvasDispFunc learns that the item was really made.
int item_create(Tcl_Interp *, Tk_Canvas canvas, Tk_Item *item, int, Tcl_Obj *const[]) {
  auto *display = reinterpret_cast<ICDISPLAYITEM *>(item);
  display->owner = creatingG;
  if (creatingG) creatingG->canvas = canvas;
  set_item_box(item);
  return TCL_OK;
}

int item_configure(Tcl_Interp *, Tk_Canvas, Tk_Item *, int, Tcl_Obj *const[], int) { return TCL_OK; }

int item_coords(Tcl_Interp *, Tk_Canvas, Tk_Item *, int, Tcl_Obj *const[]) { return TCL_OK; }

// Cuts the record's links to the item, which turns Tk_CanvasDispUpdate into a no-op. The record
// itself stays until free_canvas_record runs.
void item_delete(Tk_Canvas, Tk_Item *item, Display *) {
  auto *display = reinterpret_cast<ICDISPLAYITEM *>(item);
  if (display->owner) {
    display->owner->canvas = nullptr;
    display->owner->item = 0;
  }
}

void run_scroll(ClientData data) {
  // The hook is looked up when the idle call runs, so one replaced or removed after scheduling is
  // respected.
  auto *canvas = static_cast<ICCANVAS *>(data);
  if (canvas->scroll) canvas->scroll(canvas);
}

void item_display(Tk_Canvas canvas, Tk_Item *item, Display *, Drawable drawable, int, int, int, int) {
  ICCANVAS *owner = reinterpret_cast<ICDISPLAYITEM *>(item)->owner;
  if (!owner) return;
  // Window pixel (0, 0) in canvas coordinates, then in the drawable.
  short wx, wy, dx, dy;
  // With the canvas scrolled 100 pixels right, wx is -100, so canvas coordinate 100 lies at the
  // window's left edge. If the drawable starts at canvas coordinate 130, dx becomes -30.
  Tk_CanvasWindowCoords(canvas, 0, 0, &wx, &wy);
  Tk_CanvasDrawableCoords(canvas, -wx, -wy, &dx, &dy);
  if (owner->display) owner->display(owner, drawable, dx, dy);
  if (owner->flags & ICCANVAS_UPDATE_SCROLLBARS) {
    // Cleared before scheduling, so later redisplays don't ask for the hook again until
    // update_scrollbars sets the flag once more.
    owner->flags &= ~ICCANVAS_UPDATE_SCROLLBARS;
    // Scripts do not run inside the canvas's own redisplay.
    Tcl_DoWhenIdle(run_scroll, owner);
  }
}

// The item is never the canvas's current item and never found in an area.
double item_point(Tk_Canvas, Tk_Item *, double *) { return 1.0e30; }
int item_area(Tk_Canvas, Tk_Item *, double *) { return -1; }
// Scaling and moving do nothing, so a script that moves all items can't shift this one off the
// window.
void item_scale(Tk_Canvas, Tk_Item *, double, double, double, double) {}
void item_translate(Tk_Canvas, Tk_Item *, double, double) {}

// Tk links this very struct into its list of item types, so it needs static lifetime.
// TK_CONFIG_OBJS makes Tk pass arguments as Tcl_Obj values, as the callbacks expect; with no
// PostScript callback, the item is left out of the canvas's PostScript output.
Tk_ItemType displayTypeG = {
    "pictrelview", sizeof(ICDISPLAYITEM), item_create, nullptr, item_configure, item_coords,
    item_delete, item_display, TK_CONFIG_OBJS, item_point, item_area, nullptr, item_scale,
    item_translate, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
    nullptr};

void free_canvas_record(ClientData data, XEvent *event) {
  if (event->type != DestroyNotify) return;
  auto *canvas = static_cast<ICCANVAS *>(data);
  // A scroll call still waiting would otherwise run on the deleted record.
  Tcl_CancelIdleCall(run_scroll, canvas);
  Tk_DeleteEventHandler(canvas->tkwin, StructureNotifyMask, free_canvas_record, canvas);
  ICgraphicsState *state = ICgraphicsState_get();
  // Tk_CanvasDispFunc compares against this pointer, so it must not outlast the record.
  if (state->canvas == canvas) state->canvas = nullptr;
  delete canvas;
}

// Asks for the size of the window the main window is embedded in (the
// GUI script's geometry management has the last word).
void adopt_parent_size(Tk_Window main) {
  if (!parasite_windowG || !main) return;
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  if (!XGetGeometry(Tk_Display(main), parasite_windowG, &root, &x, &y, &width, &height, &border, &depth)) return;
  Tk_GeometryRequest(main, static_cast<int>(width), static_cast<int>(height));
}

}  // namespace

// The state is a flag, not a count: one call with 0 ends it after several with 1. It is recorded
// even before a main window exists; only the cursor change is skipped then.
int Tk_XBusy(int on) {
  if (on < 0) return busyG;
  busyG = on != 0;
  ICgraphicsState *state = ICgraphicsState_get();
  if (!state->interp || !state->main_window) return busyG;
  if (busyG) {
    Tk_Cursor cursor = Tk_GetCursor(state->interp, state->main_window, "watch");
    if (cursor) Tk_DefineCursor(state->main_window, cursor);
  } else {
    Tk_UndefineCursor(state->main_window);
  }
  return busyG;
}

void Tk_ParasiteWindow(Window parent) { parasite_windowG = parent; }

void Tk_ParasiteDisplay(Display *display) {
  parasite_displayG = display ? DisplayString(display) : "";
}

int Tk_InitParasite(Tcl_Interp *interp) {
  // Tk_Init reads its options from argv and takes abbreviations, so the
  // program's own options ("-d" for "-display") are kept away from it: it
  // sees only the embedding options, and argv is put back afterwards.
  Tcl_Obj *program_args = Tcl_GetVar2Ex(interp, "argv", nullptr, TCL_GLOBAL_ONLY);
  // Setting argv below drops the variable's own reference, which could free the old value before
  // it is put back.
  if (program_args) Tcl_IncrRefCount(program_args);
  Tcl_Obj *args = Tcl_NewListObj(0, nullptr);
  if (parasite_windowG) {
    Tcl_ListObjAppendElement(nullptr, args, Tcl_NewStringObj("-use", -1));
    Tcl_ListObjAppendElement(nullptr, args,
                             Tcl_ObjPrintf("0x%lx", static_cast<unsigned long>(parasite_windowG)));
  }
  if (!parasite_displayG.empty()) {
    Tcl_ListObjAppendElement(nullptr, args, Tcl_NewStringObj("-display", -1));
    Tcl_ListObjAppendElement(nullptr, args, Tcl_NewStringObj(parasite_displayG.c_str(), -1));
  }
  // For window 0x2a00007 on display ":0" this is "-use 0x2a00007 -display :0". Without embedding
  // it is an empty list, which still hides the program's options.
  Tcl_SetVar2Ex(interp, "argv", nullptr, args, TCL_GLOBAL_ONLY);
  int code = Tk_Init(interp);
  if (program_args) {
    Tcl_SetVar2Ex(interp, "argv", nullptr, program_args, TCL_GLOBAL_ONLY);
    Tcl_DecrRefCount(program_args);
  } else {
    Tcl_UnsetVar(interp, "argv", TCL_GLOBAL_ONLY);
  }
  return code;
}

void TkWmParasiteConfigNotify(Tk_Window main) { adopt_parent_size(main); }

void Tk_ParasiteRestore(Tk_Window main) { adopt_parent_size(main); }

ICCANVAS *Tk_CanvasDispFunc(Tcl_Interp *interp, Tk_Window tkwin, ICCANVASDISPLAYFUNC func) {
  ICgraphicsState *state = ICgraphicsState_get();
  // A second call for the same widget only swaps the hook. This relies on the caller keeping the
  // returned record in state->canvas, as it isn't stored here.
  if (state->canvas && state->canvas->tkwin == tkwin) {
    state->canvas->display = func;
    Tk_CanvasDispUpdate(state->canvas);
    return state->canvas;
  }
  static bool registered = false;
  if (!registered) {
    Tk_CreateItemType(&displayTypeG);
    registered = true;
  }
  auto *canvas = new ICCANVAS{interp, tkwin, nullptr, 0, 0, func, nullptr};
  creatingG = canvas;
  int code = ICeval_words(interp, {Tk_PathName(tkwin), "create", "pictrelview", "0", "0"});
  creatingG = nullptr;
  // The canvas field is set by item_create, so the command's success alone is not enough.
  if (code != TCL_OK || !canvas->canvas) {
    delete canvas;
    return nullptr;
  }
  // The "create" command answers with the new item's id, which has to be read before the result is
  // reset.
  Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &canvas->item);
  Tcl_ResetResult(interp);
  Tk_CreateEventHandler(tkwin, StructureNotifyMask, free_canvas_record, canvas);
  return canvas;
}

void Tk_CanvasScrollbarFunc(ICCANVAS *canvas, ICCANVASSCROLLFUNC func) {
  if (canvas) canvas->scroll = func;
}

void Tk_CanvasDispUpdate(ICCANVAS *canvas) {
  if (canvas && canvas->canvas)
    Tk_CanvasEventuallyRedraw(canvas->canvas, -ITEM_EXTENT, -ITEM_EXTENT, ITEM_EXTENT, ITEM_EXTENT);
}

int Tk_CanvasWidgetCmd(ICCANVAS *canvas, int argc, const char **argv) {
  std::vector<const char *> words{Tk_PathName(canvas->tkwin)};
  // The first word gives way to the widget's path: "canvas xview moveto 0.5" for widget .c runs
  // ".c xview moveto 0.5". argc must be at least 1, or the range would run backwards.
  words.insert(words.end(), argv + 1, argv + argc);
  return ICeval_words(canvas->interp, words);
}

int ICeval_words(Tcl_Interp *interp, std::span<const char *const> words) {
  std::vector<Tcl_Obj *> objects;
  for (const char *word : words) {
    objects.push_back(Tcl_NewStringObj(word, -1));
    // Tcl_EvalObjv needs its words to hold references for the whole call; they are released on
    // success and failure alike.
    Tcl_IncrRefCount(objects.back());
  }
  int code = Tcl_EvalObjv(interp, static_cast<int>(objects.size()), objects.data(), TCL_EVAL_GLOBAL);
  for (Tcl_Obj *object : objects) Tcl_DecrRefCount(object);
  return code;
}

int ICeval_words(Tcl_Interp *interp, std::initializer_list<const char *> words) {
  return ICeval_words(interp, std::span<const char *const>(words.begin(), words.size()));
}

std::vector<Tk_Window> Tk_WindowChildren(Tcl_Interp *interp, Tk_Window window) {
  std::vector<Tk_Window> children;
  if (ICeval_words(interp, {"winfo", "children", Tk_PathName(window)}) != TCL_OK) {
    Tcl_ResetResult(interp);
    return children;
  }
  Tcl_Obj *list = Tcl_GetObjResult(interp);
  // A failing Tk_NameToWindow writes an error into the interpreter's result, which could free the
  // list while its names are still being read.
  Tcl_IncrRefCount(list);
  Tcl_Obj **names;
  int n = 0;
  Tcl_ListObjGetElements(nullptr, list, &n, &names);
  for (int i = 0; i < n; i++)
    if (Tk_Window child = Tk_NameToWindow(interp, Tcl_GetString(names[i]), window)) children.push_back(child);
  Tcl_DecrRefCount(list);
  Tcl_ResetResult(interp);
  return children;
}

void Tk_UnmapParasite(Tk_Window child) { Tk_UnmapWindow(child); }

void Tk_DisplayButtonText(Tcl_Interp *interp, const char *button, const char *text) {
  if (ICeval_words(interp, {button, "configure", "-text", text}) != TCL_OK) Tcl_ResetResult(interp);
}

void Tk_DisplayButton(Tcl_Interp *interp, const char *button) {
  // The button redraws at the next idle moment; the request goes out now.
  if (Tk_Window window = Tk_NameToWindow(interp, button, Tk_MainWindow(interp))) XFlush(Tk_Display(window));
  Tcl_ResetResult(interp);
}

void TkinstallUserExit(Tcl_ExitProc *func) { Tcl_CreateExitHandler(func, nullptr); }

// Handles pending events and idle calls, so bindings and scripts can run before it returns.
int Tk_update(Tcl_Interp *interp) { return Tcl_EvalEx(interp, "update", -1, TCL_EVAL_GLOBAL); }
