// Tk entry points the drawing layer needs beyond the standard Tk release,
// built over the public interface of Tk 8.6: the busy indicator, windows
// embedded in a parent program's window, the drawing canvas's display and
// scrollbar hooks, and the exit hook.
#pragma once
#include <tcl.h>
#include <tk.h>
#include <X11/Xlib.h>

#include <initializer_list>
#include <span>
#include <vector>

struct ICCANVAS;
// Called whenever the canvas redisplays: `drawable` is where the canvas
// draws, (x, y) the position in it of the window's top left pixel.
typedef void (*ICCANVASDISPLAYFUNC)(ICCANVAS *canvas, Drawable drawable, int x, int y);
typedef void (*ICCANVASSCROLLFUNC)(ICCANVAS *canvas);

// The drawing canvas as the drawing layer sees it.  The hooks run from a
// canvas item of the type "pictrelview" that covers the whole canvas.
struct ICCANVAS {
  Tcl_Interp *interp;
  Tk_Window tkwin;        // the canvas widget
  Tk_Canvas canvas;       // the canvas, known once the item exists
  int item;               // id of the display item
  int flags;              // ICCANVAS_UPDATE_SCROLLBARS
  ICCANVASDISPLAYFUNC display;
  ICCANVASSCROLLFUNC scroll;
};
// The scrollbar hook runs at the next redisplay.
constexpr int ICCANVAS_UPDATE_SCROLLBARS = 0x20;

// Busy indicator: 1 on (the watch cursor on the main window), 0 off, -1
// only asks; answers whether it is on.
int Tk_XBusy(int on);

// Embedding: the main window is built inside the given X window, on the
// given display, by Tk_InitParasite (which then runs Tk_Init).
void Tk_ParasiteWindow(Window parent);
void Tk_ParasiteDisplay(Display *display);
int Tk_InitParasite(Tcl_Interp *interp);
// Re-adopt the parent window's size.
void TkWmParasiteConfigNotify(Tk_Window main);
void Tk_ParasiteRestore(Tk_Window main);

// Installs (or, with a null function, removes) the display hook of the
// canvas widget and returns the canvas record; null when the item cannot be
// created.  The record lives until the canvas is destroyed.
ICCANVAS *Tk_CanvasDispFunc(Tcl_Interp *interp, Tk_Window canvas, ICCANVASDISPLAYFUNC func);
void Tk_CanvasScrollbarFunc(ICCANVAS *canvas, ICCANVASSCROLLFUNC func);
// The child windows of a window, in stacking order.
std::vector<Tk_Window> Tk_WindowChildren(Tcl_Interp *interp, Tk_Window window);
// Unmaps an embedded child window.
void Tk_UnmapParasite(Tk_Window child);

// A button's text set without running a script, and its redisplay (the
// button is named by its path).
void Tk_DisplayButtonText(Tcl_Interp *interp, const char *button, const char *text);
void Tk_DisplayButton(Tcl_Interp *interp, const char *button);

// Schedules the canvas's redisplay.
void Tk_CanvasDispUpdate(ICCANVAS *canvas);
// Runs the canvas widget command with the words after the first ("canvas").
int Tk_CanvasWidgetCmd(ICCANVAS *canvas, int argc, const char **argv);
// Runs `func` when Tk (the process) exits.
void TkinstallUserExit(Tcl_ExitProc *func);
// Tk's "update" in the interpreter.
int Tk_update(Tcl_Interp *interp);
// Runs one command given as words (each word one argument, never parsed
// as script) globally in the interpreter; answers the Tcl code.
int ICeval_words(Tcl_Interp *interp, std::span<const char *const> words);
int ICeval_words(Tcl_Interp *interp, std::initializer_list<const char *> words);
