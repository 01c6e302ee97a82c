// The translator's shell: its settings, the command registration pair, the
// do-file runner and wait loop, the general commands and the package of the
// suite's own design files (readers, placement file, writers).
#pragma once
#include <tcl.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "layout.h"
#include "physical.h"
#include "structure.h"
#include "yhash.h"
#include "ymessage.h"
#include "yrbtree.h"

// ---- Settings owned by the start-up ----
extern unsigned int bmodeG;  // behaviour bits, numbered from 0
extern unsigned int umodeG;  // user-mode bits, numbered from 0
extern int input_formatG;
extern int check_portsG;
extern int subchipG;
extern int compactG;
extern double stairstepG;
extern char *index_formatG;  // bus-bit suffix format, "[%d]"
extern char *cktNameG;       // the design name, base of every default file name
extern Tcl_Interp *interpreterG;
extern int wait_loopG;       // 1 while an event loop runs
extern FILE *command_logG;      // the command log <design>.tdid, or null
extern int exit_on_errorG;       // icexit_on_error
extern int exit_on_incompleteG;  // icexit_on_incomplete
extern int error_log_windowG;    // icexit_on_error graphics
extern int backwards_compatG;    // -B: "fh" aliases
extern int tty_modeG;            // -i
extern int graphics_startedG;    // -g
extern int kiboeditG;            // -E
extern char *inst_filter_funcG;  // procedure named by icinst_filter_func
extern int key_caseG, str_caseG; // iccase: 0 sensitive, 1 insensitive, 2 lower, 3 upper
extern int script_argcG;         // -a words
extern char **script_argvG;
extern YRBTREE *par_treeG;       // the parameter lines of the last .par read
extern YSTRUCTURE_FUNCS *init_functionG;  // hooks for the foreign-format readers
extern YHASH *dummy_cellsG;      // empty models made for referenced cells

// Bits of bmodeG and umodeG, one name each: the bits the LEF and DEF readers
// and writers read are named in physical.h, the transposed tile mode in
// layout.h, the translator's own here.
constexpr unsigned int BMODE_PRECISION_UNSET = 1u << 26;  // the user set no timing precision
constexpr unsigned int BMODE_GLOBAL_EXPLICIT = 1u << 27;
constexpr unsigned int BMODE_START = ~(BMODE_SWAP | BMODE_FOREIGN_CENTRE | BMODE_TILE_TRANSPOSED);
constexpr unsigned int UMODE_ALLOW_DUMMY = 1u << 0;
// DEF pad order: both bits relative, neither ordered, UMODE_PADS_UNORDERED
// alone unordered.
constexpr unsigned int UMODE_PADS_RELATIVE = 1u << 17;
constexpr unsigned int UMODE_PADS_UNORDERED = 1u << 18;
constexpr unsigned int UMODE_ORIENT_HINTS = 1u << 19;  // DEF pad orientation hints
constexpr unsigned int UMODE_START = UMODE_PAD_CONSTRAINTS;

constexpr const char *CONVOX_VERSION = "d2.0.0edu40d";

// ---- Registration ----
// Object commands (a string command gets its words as texts); with -B a name beginning "ic"
// also answers as "fh" and the rest of the name.  A command that fails
// without a result answers the error messages it printed.
Tcl_Command create_cmd(Tcl_Interp *interp, const char *name, Tcl_CmdProc *proc,
                       ClientData data, Tcl_CmdDeleteProc *deleteProc);
Tcl_Command create_objcmd(Tcl_Interp *interp, const char *name, Tcl_ObjCmdProc *proc,
                          ClientData data, Tcl_CmdDeleteProc *deleteProc);
// The object procedure and client data of a command (of the registration
// pair: the handler and data it was given); false when there is no such
// command.  A string command answers a null procedure.
bool command_procedure(Tcl_Interp *interp, const char *name, Tcl_ObjCmdProc **proc, ClientData *data);

// ---- Loop, do files, hooks ----
void process_do_file(Tcl_Interp *interp, const char *path);
// Runs event loops until wait_loopG is cleared.
void run_wait_loop();
int eval_filter_func(YINST *inst);
void show_log_file(Tcl_Interp *interp, const char *text);
void write_foreign_line(FILE *file, YMODEL *model);
// Opens the window (-g, icgraphics 1); 0 when it is open.
int open_graphics(Tcl_Interp *interp, int argc, char **argv);
// The window's services: each answers 0 or does nothing while no window is open.
int graphics_opened();
int graphics_layer_state(int layer);
void graphics_layer_control(int layer, int state);
void graphics_layer_table_reset();
void tell_user_status(int busy);
double *graphics_draw_area();  // x1 y1 x2 y2 of the world window

// ---- Packages ----
// The general commands (exit, help, the settings): 38 names in their order.
void register_general_commands(Tcl_Interp *interp);
int Zorvex_Init(Tcl_Interp *interp);
// icportcells create: port-cell models on request.
int portcells_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv);
int ForeignFormat_Init(Tcl_Interp *interp);
// A command of the foreign-format package whose worker is not built yet
// answers false; every other name true.
bool foreign_command_built(const char *name);
// iccrossref and icread_crossref: the name cross-reference table.
int crossref_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv);
char *check_case(char *text, int keyword);

// ---- Editing commands (a source file per family) ----
// icscale, icgrid, icboundary and icrename, among the general commands.
void register_scale_command(Tcl_Interp *interp);
void register_grid_command(Tcl_Interp *interp);
void register_boundary_command(Tcl_Interp *interp);
void register_rename_command(Tcl_Interp *interp);
// The switches and queries of the native package: iccheck_ports,
// icblock_align, icinst_filter_func, icsite_type, icfind_model_nets,
// iccover_obs, icadd_virtual_rows.
void register_design_switches(Tcl_Interp *interp);
// icmodel's addfeeds, addkeepout, addpin, addport, addportgroup, copy,
// extract_port_keepouts, foreign and simplify, with the icpin<N> and
// icportgroup<N> construction commands.
void register_model_extension(Tcl_Interp *interp);
// icpin and icpin_type.
void register_pin_commands(Tcl_Interp *interp);
// iclayers and iclayer.
void register_layer_command(Tcl_Interp *interp);
int layer_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv);

// The row alignment icblock_align sets (YALIGN_* code, 0 none).
extern int alignG;

// The rectangles compute_boundary can recompute.
enum { BOUNDARY_CORE = 1, BOUNDARY_PAD_RING = 2, BOUNDARY_DIE = 3 };
// With recompute set, the box {x1, y1, x2, y2} of the outlines of the
// placed instances (for the core only the row cells), answered; null
// otherwise.  With no instance counted the box is empty (x1 > x2).  The
// routing argument does not change the box.
double *compute_boundary(int recompute, int routing, int selection, double box[4]);
// The worker of icrename: 1 writes the cross-reference file and then
// simplifies every name; 0 restores the names from the file.  0 on success,
// 1 when nothing was renamed.
int rename_design(int simplify, const char *path);
// The grid record of a routing layer (routing index 1..r of techG), made
// from the layer's track sets, else its pitch and offset rules, the first
// time it is asked for; null without a technology summary.
struct YGRID;
YGRID *layer_grid(int index);
// Grid extraction from the pins of the model the window shows: mode 0 sets
// every layer's technology pitch and the voted offsets, mode 1 only the
// offsets, `layer` (a routing index, 0: every layer) alone sampled.
void grid_extraction(int mode, int layer);

// ---- Native files ----
void process_technology(int require_vias);
int readpar(const char *path);
int readlib(const char *path);
int readckt(const char *path);
int readcons(const char *path, int flags, int filter, FILE *out);
struct YSAFEFILE;
// The native writers; with a file of a set, the file is written under its
// temporary name and left for the set's commit (ysafefile.h).
int write_lib(const char *path, int flags, YRBTREE *models, YSAFEFILE *of_set = nullptr);
int write_ckt(const char *path, int flags, YSAFEFILE *of_set = nullptr);
int write_con(const char *path, int flags, YSAFEFILE *of_set = nullptr);
int write_par(const char *path, int rules, int pseudo_vias, YSAFEFILE *of_set = nullptr);
void determine_referenced_models(int cover, int nodummy, int clear);
// Makes sure a feedthrough cell exists: the model `name` made a FEED model
// (use_existing), or, when the library has no FEED model, a new one; with
// pins, a feed pin per pitch of the feed layer (`layer`, else the first
// vertical routing layer) and of the layers marked in `layer_mask` (indexed
// by layer id), else of the other vertical routing layers.  0, or 1 when
// the model is missing or the technology has no layers.
int add_feedthru(const char *name, int use_existing, int with_pins, int layer, int *layer_mask);
int is_not_global(YGPIN *pin, int value);

// Counting errors across a read: a read that counted errors failed, whatever
// its reader answered.
struct ErrorWatch {
  int before = Ymessage_get_errorcount();
  bool grew() const { return Ymessage_get_errorcount() > before; }
};

// ---- Usage printing shared by the commands ----
// Lines as errors: the first under the routine, the others without one.
void usage_lines(const char *routine, const char *const *lines, int count);
// The same through the wrapping printer (margin 0, indent 4).
void usage_wrapped(const char *routine, const char *const *lines, int count);
// The "Default files:" lines of a usage: the design's name with each extension.
void usage_default_files(std::initializer_list<const char *> extensions);
// A word that no option of the command took is a file name, unless it
// begins with "-": then it is an unknown option, reported under the routine
// (the caller prints its usage).
bool unknown_option(const char *routine, const char *word);
// The usage of a command of words: its handler asked for "-help".
int command_usage(Tcl_CmdProc *handler, Tcl_Interp *interp, const char *name);
// "<design>.<ext>" in a string that lives until the next call.
const char *default_file(const char *extension);
