// pictrel: the drawing layer.  One drawing window per process: a Tk main
// window built by the installation's GUI script, a drawing canvas inside it,
// an off-screen frame pixmap the program draws on through exchangeable back
// ends (screen or PostScript), colours, and the program's Tcl interpreter.
//
// The library links nothing but the standard library: the Tcl, Tk, Tix,
// BLT, Xlib and Zaze functions it calls are resolved in the program that
// loads it.
#pragma once
#include <tcl.h>
#include <tk.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct YHASH;
struct ICCANVAS;
struct YPOINT;

// The program's redraw function: draws the world rectangle x1 y1 x2 y2.
typedef void (*ICREDRAWFUNC)(double *window);
// Called with the interpreter before the drawing layer registers its commands.
typedef void (*ICCOMMANDHOOK)(Tcl_Interp *interp);

// Drawing back ends.
enum { IC_MODE_SCREEN = 0, IC_MODE_POSTSCRIPT = 1, IC_MODE_RECORD = 2 };

// The process-wide drawing state.
struct ICgraphicsState {
  int terminal;             // standard input is a terminal
  int mode;                 // IC_MODE_SCREEN, IC_MODE_POSTSCRIPT or IC_MODE_RECORD
  int screen;               // X default screen number
  int color_count;          // highest defined colour index
  int color_capacity;       // allocated entries of the per-colour arrays
  int border_color;         // outline colour of filled shapes; 0 = the fill colour
  int default_border_color; // 2 on a light background, 1 on a dark one
  int waiting_for_point;    // a pick loop waits
  int label_length;         // characters of a command on the last-command label
  int timeout;              // start-up wait limit, in attempts
  int *color_attribute;     // per colour: the attribute it was created with
  long saved_window_mask;   // event masks of a handed-over window
  long saved_parent_mask;
  int last_event_time;
  int window_open;          // the drawing window exists
  int color_display;        // more than 2 colour cells and not "bw"
  int interrupt;
  int ready;
  int no_script;            // no GUI script, or one given as "=..."
  int polygon_fill;
  int reverse;
  int full_view;            // the view shows the full world window
  int parasite;             // the main window lives in a parent program's window
  int *color_enabled;       // per colour: 1 drawn, 0 skipped
  int rectangle_fill;
  int pick_result;
  volatile int frame_refresh_due;  // set once a second while a frame is drawn
  int display_open;
  int redraw_needed;
  int scripted_redraw;      // redraws run "icqueue_redraw"
  int releasing;            // the display is being handed back: no redraw runs
  int recording;
  int saved_status;
  int key_pressed;
  int state_saved;
  int print_area_set;
  char *pause_widget, *status_widget, *position_widget, *buttonr_widget;
  char *transcript;         // cached name of the transcript widget
  char **color_stipple;     // per colour: stipple name or null
  char **color_name;        // per colour of the recording table: the name asked for
  Tk_Window main_window;
  Tk_Window canvas_window;
  Tcl_Interp *interp;
  void *memory_button;
  GC *color_gc;             // per colour; index 0 is the highlight GC
  GC plain_gc;              // the GC last asked whether it draws plain lines,
  int plain_gc_lines;       // and its answer
  // The run of filled boxes now going to the frame in one GC with nothing
  // else sent between them: its GC, the request number after its last box,
  // its number, a bit per frame pixel that the run's boxes covered
  // (`box_row_words` words a row), and per row the number of the run its
  // bits belong to (a row of an older run counts as clear).
  GC box_run_gc;
  unsigned long box_run_next;
  unsigned short box_run;
  unsigned long long *box_bits;
  unsigned short *box_row_run;
  int box_row_words, box_stamp_width, box_stamp_height;
  GC background_gc;
  Display *display;
  Window handed_window, handed_parent;
  Window drawing_window;
  XColor **color_value;     // per colour
  ICCANVAS *canvas;
  Pixmap frame, overlay;
  char *install_dir;
  char *input_buffer;
  int prompt_failed;  // the last ICgetString could not ask at all (no command entry)
  char *display_override, *geometry_override;
  char *background_name;
  Font font_id;
  XFontStruct *font;
  int window_x, window_y;
  double current[4];        // world x1 y1 x2 y2 now visible
  double full[4];           // world x1 y1 x2 y2 of the full view
  double polygon_box[4];
  double print_area[4];     // internal units
  double x_offset, y_offset;
  double saved_x_offset, saved_y_offset;
  double user_scale;        // internal units per user unit
  double scale;             // pixels per world unit
  double saved_scale;
  double x_first, x_last, y_first, y_last;
  ICREDRAWFUNC redraw;
  int precision;
  int flushed_width, flushed_height;
  int width, height;
  unsigned long background_pixel;
  YHASH *color_table;
  void *dialog_tree;
  Cursor normal_cursor, busy_cursor;
  int perspective;
  double elevation, azimuth, distance, degree_to_radian;
  double projection[6];
  int point_count, point_capacity;
  int centre_capacity;
  XPoint *points;           // window points of the polygon being built; [0] is a sentinel
  YPOINT *centre;           // the polygon's points for its centre of mass
};

// State and start-up.
ICgraphicsState *ICgraphicsState_get();
void ICgraphicsState_free();
int ICinitGraphics(int argc, char **argv, const char *script, ICREDRAWFUNC redraw,
                   Tcl_Interp *interp, ICCOMMANDHOOK hook, Window parent, int logo);
Tcl_Interp *ICinitKiboGraphics(Display *display, Window parent, int argc, char **argv);
ICgraphicsState *ICinitOverride(const char *display, const char *geometry);
// The installation's start-up script <icdir>/<relative>, and Tcl's standard
// output flushed (an exit function).
void ICsource_install_script(Tcl_Interp *interp, const char *icdir, const char *relative, int syserr_level);
void ICflush_tcl_stdout(int);
void ICarg_vars(Tcl_Interp *interp, int argc, char **argv, const char *display);
int ICgraphics_tty(int value);
int ICcheckServer();
void ICSetVar(const char *name, const char *value);
const char *ICEval(const char *script, int *code);
const char *_ICexec_tcl(const char *script, int *code, int flags);
const char *ICexec_tcl(const char *script, int *code);
void ICserviceEvents(int flags);
void ICcloseGraphics();
int ICgraphics_close_temporarily(Tcl_Interp *interp);
int ICgetWindowId();
// Whether the id names a window of the display: a parent window from the
// command line must, since drawing into anything else fails in the toolkit.
bool ICwindow_exists(Window window);
int ICcheckExposure();
void ICmessagePersistence();
// Reads icsymbolicNameG(<entry>): null when missing; an evaluation error is
// reported under `routine` when one is given.
char *ICsymbolic_name(const char *entry, const char *routine);
int ICsymbolic_none(const char *name);  // the name is "FHNONE" in any case

// Canvas callbacks (installed by ICinitGraphics).
void ICcanvas_display_proc(ICCANVAS *canvas, Drawable drawable, int x, int y);
void ICcanvas_scroll_proc(ICCANVAS *canvas);
void ICcanvas_configure_event(ClientData data, XEvent *event);
void ICparasite_event(ClientData data, XEvent *event);

// View window and frames.
void ICsetMode(int mode);
void ICsetwindow(double x1, double y1, double x2, double y2, double user_scale, int precision);
void _ICzoom(double x1, double y1, double x2, double y2);
void _ICzoom_factor(double factor);
void ICfullView();
void ICzoom();
// With a prompt the point is picked (or typed); without one x and y are used.
void ICtranslate(const char *prompt, double x, double y, int flags);
void ICwindow_from_origin(double x1, double y1, double scale);
double ICmin_feature();
void ICframe_begin();
void ICflushFrame();
void ICdraw_frame_update();
void ICforceRedraw();
void ICsync();
void ICframe_alarm(int signal);
int ICborder_color(int index);
int ICget_border_color();
int ICdefault_border_color();
int ICarb_fill(int flag);
int ICget_arb_fill();
int ICrect_fill(int flag);
int ICget_rect_fill();

// ICtranslate flag bits.
enum {
  IC_TRANSLATE_CENTRE = 0,
  IC_TRANSLATE_PLAIN = 1,
  IC_TRANSLATE_EDGE = 2,
  IC_TRANSLATE_SET_X = 0x04,
  IC_TRANSLATE_SET_Y = 0x08,
  IC_TRANSLATE_SUB_X = 0x10,
  IC_TRANSLATE_ADD_Y = 0x20,
};

// Drawing back ends.
typedef void (*ICLINEFUNC)(double x1, double y1, double x2, double y2, int color, const char *label);
typedef void (*ICARBFUNC)(int color, const char *label);
typedef void (*ICSTRINGFUNC)(double x, double y, int color, const char *text);
typedef void (*ICSTRINGORIENTFUNC)(double x, double y, int orientation, int color, const char *text);
extern ICLINEFUNC _ICdrawLine;
extern ICLINEFUNC _ICdrawRect;
extern ICARBFUNC _ICdrawArb;
extern ICSTRINGFUNC _ICdrawString;
extern ICSTRINGORIENTFUNC _ICdrawStringOrient;

// Screen primitives.
void drawDLine(double x1, double y1, double x2, double y2, int color, const char *label);
void drawDRect(double x1, double y1, double x2, double y2, int color, const char *label);
// Unlabelled boxes in one colour, each as x1 y1 x2 y2, drawn as _ICdrawRect
// draws them one after another; on the screen through one look-up of the
// drawing state and, for the boxes sent as fills, one request.
void ICdrawRects(const double *boxes, int count, int color);
// Whether such boxes paint the same pixels in whatever order they are
// drawn: on the screen, each goes as one fill in one GC that copies.
bool ICrects_any_order(const double *boxes, int count, int color);
void drawDArb(int color, const char *label);
void drawDString(double x, double y, int color, const char *text);
void drawDStringOrient(double x, double y, int orientation, int color, const char *text);
void ICarb_init();
void ICarb_addpt(double x, double y);
void ICdrawTrap(double *t, int color, int border, const char *label);
void ICdrawRotTrap(double *t, int color, int border, const char *label);
void ICdrawArc(double x1, double y1, double x2, double y2, int angle1, int angle2, int color, int fill);
void ICdrawCircle(double x, double y, double r, int color, int fill);
void IChighLightRect(double x1, double y1, double x2, double y2);

// Rotated text.
void ICdrawRotString(int x, int y, int orientation, GC gc, const char *text);
void ICbitmap_flip(XImage *image, int flag);
XImage *ICbitmap_rotate(XImage *source);
unsigned char ICbyte_reverse(unsigned char byte);
void block_copy(const char *source, char *destination, long length);

// PostScript output.
struct PSinfo {
  Tcl_Interp *interp;
  Tk_Canvas canvas;
  Pixmap *stipple;  // per colour 0..count: the stipple bitmap or 0
  int prepass;
  double scale;
};
PSinfo *PSinfo_get();
int zorvex_postscript_set_print_area(Tcl_Interp *interp, const char *list);
void zorvex_postscript_print_area(Tcl_Interp *interp);
void zorvex_redraw_postscript(PSinfo *info);
void PSdrawLine(double x1, double y1, double x2, double y2, int color, const char *label);
void PSdrawRect(double x1, double y1, double x2, double y2, int color, const char *label);
void PSdrawArb(int color, const char *label);
void PSdrawString(double x, double y, int color, const char *text);

// The recording back end: needs no window; every primitive of a frame is
// kept, in world coordinates, until the next frame starts.
enum { IC_PRIM_LINE, IC_PRIM_RECT, IC_PRIM_ARB, IC_PRIM_STRING };
struct ICprimitive {
  int kind;
  double x1, y1, x2, y2;        // ends, corners, a polygon's box, a text's place
  int color;
  int orientation;              // of a text drawn turned, else 0
  std::string stipple;          // the colour's stipple, "" for none or no table
  std::string text;             // the label or the text
  std::vector<double> points;   // a polygon's corners, x y in turn
};
extern std::vector<ICprimitive> ICrecordedG;
void RECdrawLine(double x1, double y1, double x2, double y2, int color, const char *label);
void RECdrawRect(double x1, double y1, double x2, double y2, int color, const char *label);
void RECdrawArb(int color, const char *label);
void RECdrawString(double x, double y, int color, const char *text);
void RECdrawStringOrient(double x, double y, int orientation, int color, const char *text);
int icpostscript(ClientData data, Tcl_Interp *interp, int argc, const char **argv);

// Colours, stipples and fonts.
void initcolors(Tk_Window canvas);
int ICcolor_add(const char *name, const char *stipple, int attribute, int create);
void ICinit_recorded_colors();
int ICcolor_add_stipple(int index, const char *stipple);
int ICcolor_number();
int ICcolor_numstd();
const char *ICcolor_std(int index);
const char *ICcolor_name(int index);
const char *ICcolor_stipple(int index);
int ICcolor_unique(int index);
char *ICstipple_path(const char *name, char *buffer);
void ICcolorXOR(int index, int on);
XFontStruct *_ICsetFont(const char *name, Font *id);
void ICsetfont(const char *name);
int _ICfont_bound(int *width, int *height);
void ICstringSize(const char *text, int *width, int *height);

// Window entry points, the X error handler and the exit hook.
int ICstartFrame();
int Tk_end();
Tcl_Interp *ICinterpreter();
void ICsetInterpreter(Tcl_Interp *interp);
int ICready_func(int value);
int ICisFullView(double *window);
int ICx_error_handler(Display *display, XErrorEvent *error);
void ICexit_hook(ClientData data);
int icredraw(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int icscrollbar(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int icfullview(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int ictranslate(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int iczoom(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int icwin(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int iclogo(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int ictools_version(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int icready(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int icprogram(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
// Copies the text with a backslash before every "$"; answers the end of
// `out`, which holds twice the text's length plus one.
char *Tcl_adj_name(const char *text, char *out);

// Status and pause buttons, menus, the memory display, dialogs and the
// answer to an abort request.
int ICset_status(int value);
int ICset_pause(int kind);
void ICmenuEnable();
void ICmenuDisable();
int icmenu(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
// A program's own "icmenu": "continue" ends the innermost wait of the loop
// whose flag (an int) is the client data; every other word does nothing.
int ICmenu_continue_cmd(ClientData wait_loop, Tcl_Interp *interp, int argc, const char **argv);
void initialize_mem_use();
// "%4ld%cB": megabytes from 10 MiB on, else kilobytes; `text` holds 32 bytes.
void ICmemory_text(long bytes, char *text);
struct ICdialogRecord;
typedef int (*ICDIALOGCHANGE)(ICdialogRecord *dialog, int entry);
struct ICdialogEntry {
  const char *name;  // the Tcl variable; null ends the entries
  char *value;       // the caller's buffer
  int size;          // its capacity: longer values are cut
  int changed;
};
struct ICdialogRecord {
  const char *name;  // ".name": the dialog window; the script is tcl/name.tcl
  ICDIALOGCHANGE change;
  int answer;        // 0 open, 1 accepted, -1 cancelled
  ICdialogEntry *entries;
};
ICdialogRecord *FHdialog(ICdialogRecord *dialog, const char *name, ICDIALOGCHANGE change);
int icdialog(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
// Answers 76 (go on), 77 (end everything) or 0 (graphics closed).
int ICabort_graphics(int code);
// Interrupt signals reach ICabort_graphics from the event loop.
void ICinterrupt_watch();
// Transcript.
void Tk_transcript(const char *format, ...) __attribute__((format(printf, 1, 2)));
void ICmessage(const char *text);

// Picking, prompting and handing the window over.  The picks answer 0 for
// a picked or typed point, non-zero when the wait was aborted, 1 without a
// drawing canvas.
void ICwindow_to_world(double *x, double *y);
void ICworld_to_window(double x, double y, short *wx, short *wy);
int ICGetPt(double *x, double *y);
int ICmoveRect(double *x1, double *y1, double *x2, double *y2, double rx, double ry);
int ICpickRect(int color, double ax, double ay, double *x, double *y);
char *ICgetString(const char *prompt);
// Whether the last ICgetString's null meant it could not ask, not an empty line:
// a dialogue that asks again on an empty line must end on this instead.
int ICgetString_failed();
// The one of `count` candidates (count > 0) the user takes: a single one is
// shown and taken; of several, `several` is printed and each is shown in
// turn, then the prompt; a typed word goes on to the next, an empty answer
// (or none possible) takes the one shown.
int ICchoose_in_turn(int count, const char *several, const char *prompt, const std::function<void(int)> &show);
int ICinterupt();
void ICcheckMouse(int flag);
void menu_input(int flag);
int set_edit_focus();
Window ICsaveState();
void ICrestoreState();

// The recording evaluator and the commands that feed it.
int IC_RecordAndEval(Tcl_Interp *interp, const char *command, int flags);
int ickey_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int icrecord(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int icselection(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
// Room of a typed line (the pick's and the prompt's line buffers).
constexpr int IC_LINE_SIZE = 1024;

// Console input: commands read from standard input.
enum {
  IC_STDIN_ECHO = 1,         // each complete command is printed
  IC_STDIN_EXIT_AT_END = 2,  // end of input ends the program
  IC_STDIN_RAW = 4,          // results are printed with printf
};
void ICtcl_stdin(Tcl_Interp *interp, FILE *copy, int options);
int ICtcl_stdinExists();
// Whether the end of the console's input ends the program (the reader's
// IC_STDIN_EXIT_AT_END); nothing without a reader.
void ICtcl_stdinExitAtEnd(int on);
void ICtcl_stdinDelete(Tcl_Interp *interp);
void ICtcl_stdinPrompt(Tcl_Interp *interp, int partial);
int ICtcl_socket_present(Tcl_Interp *interp);
int ICcheck_wait_state(Tcl_Interp *interp);

// Script commands that need no window: the lexer command and the string
// scrambler.  The programs that offer them register them themselves.
int iclex(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int IClex_strip_comments(Tcl_Interp *interp, const char *filename, int flags);
int icmangle(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

// Spanning trees drawn in the window (the tree itself: ymst.h).
void Ymst_draw();

// The 3-D view: a camera maps 3-D points to world points.
void IC3Dcamera(double azimuth, double elevation, double distance);
void IC3DperspectiveOn();
void IC3DperspectiveOff();
void IC3Dnormal_view();
void IC3Dupdate_matrix();
void IC3Dperspective(double x, double y, double z, double *u, double *v);
void _IC3DdrawAxis(int flag);
void IC3DsetCamera();
void IC3DdrawCube(double x1, double y1, double z1, double x2, double y2, double z2, int color, const char *label);

// Colours and line attributes from Tcl and for the programs.
int iccolors(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int ICcolors_reverse(int value);                 // value >= 0 sets the flag; answers it
const char *ICcolors_background(const char *name);  // before the window opens
int ICcolor_state(int id, int value);            // value 0 or 1 sets the enabled flag
int ICcolor_line_width(int id, int width);       // width >= 0 sets it; -1 for a bad id
int ICcolor_line_style(int id, int style);

// Point, box, typed-line, coordinate and text commands.
int icposition(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int ictell_point(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int icpickpt(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int icpickbox(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int icquery(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int icnroff(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int icmessage(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

// Paths and boundaries picked with the mouse; the record keeps the settings.
int icpickpath(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
ClientData ICpickpath_record();
