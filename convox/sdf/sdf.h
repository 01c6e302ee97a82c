// The translator's timing exchange: SDF delay files read into the library's
// delay arcs and the timing engine's path constraints, the resistance and
// capacitance of routed nets, and interconnect delays written as SDF.
#pragma once
#include <tcl.h>

#include <cstdio>

// ---- SDF reader

// Reads an SDF file (compressed files too): IOPATH delays strengthen or make
// delay arcs of the cell types' models, PATHCONSTRAINT checks become path
// constraints.  0 for a complete file, 1 after a syntax error (what was read
// before it stays), -1 when the file cannot be opened.
int read_sdf(const char *path);
// The Tcl command that translates each name read, or none (canonical or
// literal names by the translator's mode word).
void sdf_trans_cmd(Tcl_Interp *interp, const char *name);
// The line the reader stands on.
int sdf_line();
// Seconds per unit of a time-scale text such as "1ns" or "100p"; -1 when the
// text names no unit the reader knows.
double calc_time_scale(const char *text);
// Writes the path store as constraints-file text.
void sdf_write_paths(FILE *fp);

// The translator's mode-word bit: names are taken as written (backslashes kept).
constexpr unsigned SDF_BMODE_LITERAL = 0x1000;

// ---- Routing SDF and RC writer

// Flag word of sdf_output_routes and of the extraction.
enum : int {
  SDF_OUT_FILE = 0x1,        // target: an open FILE
  SDF_OUT_TCL = 0x2,         // target: a Tcl interpreter (list elements in its result)
  SDF_PER_PATH = 0x4,        // one result per driver and load pin (else per layer)
  SDF_VERBOSE = 0x8,         // labelled per-layer fields
  SDF_DRIVER_SHAPES = 0x10,  // driver pins' shapes are part of the geometry
  SDF_LOAD_SHAPES = 0x20,    // load pins' shapes are part of the geometry
  SDF_CAP_ONLY = 0x40,       // no resistance along a path
  SDF_LIB_RES = 0x80,        // paths start at the library drive resistance
  SDF_LIB_CAP = 0x100,       // library pin capacitances join the branches
  SDF_LUMPED = 0x200,        // drive resistance times the lumped capacitance
  SDF_SPICE_DECK = 0x400,    // accepted, unused
  SDF_DETAIL = 0x800,        // writes <design>.para_detail
  SDF_LUMPED_ARRAY = 0x1000, // target: 1-based doubles per net, added to
  SDF_STA = 0x2000,          // the SDF body comes from the timing engine
};

// Extracts every net (net 0) or one net and writes it by the flags: SDF
// INTERCONNECT entries, Tcl report elements or lumped capacitances.
void sdf_output_routes(void *target, int flags, int net, double time_scale, double scale, const char *filter);
// The lumped capacitance of a net in farads: pins (the timing data) and
// routing (area and edge capacitance of the layers), each when asked.
double sdf_lumped_capacitance(int net, int with_pins, int with_routing);
// A name with a backslash before each SDF special character.
const char *sdf_escape_name(const char *name);

// ---- Time corners of the library delay arcs

// Corner 1 (slow) or -1 (fast): the corner's stored arc lists change places
// with the current ones, after being freed when discard is set.  Corner 0
// frees the current lists when discard is set.
void sdf_time_mode(int corner, int discard);
// 1 when any model pin has an arc in the corner's list (the current list
// for any corner but 1 and -1), else 0.
int sdf_time_data_exists(int corner);

// ---- Parasitic RC graph of a routed net and its display

struct YRECT;
// Leaves the net's RC graph in the interpreter's result: {NET name
// CAPACITANCE c} {PIN ...} {NODE ...} {RESISTOR ... CAPACITOR ...}.  The graph
// is kept and made again only when the net's routing or pin places change.
// Always 0; problems are reported as messages.
int parasitics_graph(Tcl_Interp *interp, int net);
// Every net's routing and pin shapes in the display planes.
void parasitics_load();
// Drops a net's graph.
void para_free_graph(int net);
// A tile's resistance and capacitance (plane units, layer id).
double para_calc_res(const YRECT &rect, int layer);
double para_calc_cap(const YRECT &rect, int layer);
// The window around the shapes of the display planes.
void calc_parasitics_window();
// What the window shows: the switches of icdraw and the layer states.
enum : unsigned {
  PARA_SHOW_DISPLAY = 0x1,     // "para_real": the display planes
  PARA_SHOW_WORK = 0x2,        // "para_temp": the centre-line planes
  PARA_SHOW_GRAPH = 0x4,       // "para": the graph planes
  PARA_SHOW_USED_EDGES = 0x8,  // "para_edge_used": only the edges on a reported path
  PARA_SHOW_RC_GRAPHS = 0x10,  // "para_graph": the graphs of the nets drawn
};
enum { PARA_DRAW_OFF, PARA_DRAW_OUTLINE, PARA_DRAW_SOLID, PARA_DRAW_BORDER };
struct ParaDrawSettings {
  unsigned switches;               // PARA_SHOW_*
  int routing, keepouts, ports;    // PARA_DRAW_* of the routing, connection and port tiles
  int (*layer_state)(int layer);   // 1 when the layer is shown
};
// Draws what the settings ask for; area: the world rectangle shown
// (x1 y1 x2 y2), or null for the full view.
void draw_parasitics(const ParaDrawSettings &settings, const double *area);
