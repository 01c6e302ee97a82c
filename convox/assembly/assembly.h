// The translator's chip-assembly files: the region file, which names a
// routing area of the routing store and gives its origin and frame, and
// PDEF cluster files.
#pragma once
#include <tcl.h>

// Reads a region file: its area becomes the current routing area (emptied
// of its numbered groups when it existed).  0 when the file matched the
// grammar, -1 when it could not be opened, 1 otherwise.
int read_region(const char *path);

// Checks a clock-tree specification file against the grammar (nothing is
// built): 0 when it matched, -1 when it could not be opened, 1 after the
// first syntax error.
int read_ctgen(const char *path);

// Checks a PDEF file against the grammar (nothing is built): 0 when it
// matched, -1 when it could not be opened, 1 after the first syntax error.
int read_pdef(const char *path);
// The placed design as one cluster of its instances and their locations.
// 0 after the file was written, 1 when it could not be opened or written.
int write_pdef(const char *path);

// ---- The parameter file the translator writes ----
// Sets a line of the parameter tree: words[0] is the key, words[1..count-1]
// its values.  The first line of the key for the program (any program when
// 0) is the match; without one a line is added, with one and replace set
// its values become the words, else it stays as it is.
void outpar_update_parameter(int program, const char *key, int count, const char **words, int replace);
// Appends the values of a line to the interpreter's result list: the first
// line of the program whose key is the key, or, with a match length above
// 0, whose key begins with the key's first characters in any case.
void outpar_get_param(Tcl_Interp *interp, int program, const char *key, int match_length);

// ---- Pads, the pad ring and the core ----
// icpad, icpadgroup and icpad_ring, registered at start-up.
Tcl_CmdProc pad_func, padgroup_func, padring_func;
// icplace_pads (and icplacepads) and iccore, registered by the I/O editor
// context; iccore's client data is the context's record.
Tcl_CmdProc placepad_func, core_func;
struct IoEditorContext {
  double placeable_area = 0;  // bounding boxes of the placeable cells
};
// The summed bounding-box areas of the instances of single-bit model types
// 2..1024.
double placeable_area();
// icplace_pads, icplacepads and iccore (with the context as client data, or
// none: then iccore takes the netlist's area when asked).
void register_pad_placement(Tcl_Interp *interp, IoEditorContext *context);
// Opens the I/O editor context: sums the placeable cells' area, registers
// its commands and, unless the core is given or a span fixed, sizes the
// core from the chip aspect ratio.  1 without instances.
int open_ioeditor(Tcl_Interp *interp, IoEditorContext *context);
// The core at the origin with the aspect ratio (height over width) for the
// area: s = rint(sqrt(area) + 0.5), top rint(sqrt(a) s + 0.5), right
// rint(s / sqrt(a) + 0.5).
void core_from_aspect(double area, double aspect);

// ---- Cell merging ----
// Replaces every cluster of overlapping instances (overlap with area) by one
// instance of a new model made of them.  1 when a boundary fails the
// polygon check before anything was merged, else 0.
int merge_cells();

// ---- Model prerouting ----
struct YMODEL;
// Writes the router's design of one instance of the model into the folder
// "preroute", runs the detail router there (unless flag 0x08) and reads the
// routing back: 0 when it was read without errors.  A model name that
// cannot name a file there, or a file that cannot be created, gives 1.
int preroute_model(YMODEL *model, const char *script, double grid, double offset, const char *ignore,
                   int *blocked_layers, double ycenter, int flags, int pin_align, const char *exact_order);
// Reads "preroute/<model>.rte" into the cover model "<model>_COVER": 1 with
// flag 0x80 when the file is missing, else the DEF reader's result.
int read_preroute_routing(YMODEL *model, int flags);
