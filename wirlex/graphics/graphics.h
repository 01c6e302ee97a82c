// The router's window: its display state, the drawing pass, the wait loop,
// and the window commands (display settings, tile and object queries,
// placement snapshots, instance picking and violation browsing).  The
// driver opens it and calls the entry points declared in its own header;
// this header is what the window's own files share.
#pragma once
#include <tcl.h>

#include <string>
#include <vector>

#include "driver.h"
#include "ystructure.h"
#include "ytile.h"

struct YINST;
struct YPORT;
struct YQUADRECT;
struct YHASH;

// gmodeG bits.
constexpr unsigned GM_GRID = 0x2;
constexpr unsigned GM_LABELS = 0x4;
constexpr unsigned GM_OUTLINES = 0x8;
constexpr unsigned GM_ALL_NETS = 0x10;
constexpr unsigned GM_SINGLE_NET = 0x20;
constexpr unsigned GM_PINS = 0x40;
constexpr unsigned GM_FILL_PINS = 0x80;
constexpr unsigned GM_UNCONNECTED = 0x100;
constexpr unsigned GM_FILL_UNCONNECTED = 0x200;
constexpr unsigned GM_KEEPINS = 0x400;
constexpr unsigned GM_KEEPOUTS = 0x800;
constexpr unsigned GM_ROUTING_ONLY = 0x1000;
constexpr unsigned GM_QUICK = 0x4000;
constexpr unsigned GM_LONGEST_PATH = 0x8000;
constexpr unsigned GM_DENSITY = 0x10000;
constexpr unsigned GM_MAX_DENSITY = 0x20000;
constexpr unsigned GM_SNAPSHOT = 0x80000;
constexpr unsigned GM_ENABLED = 0x400000;
constexpr unsigned GM_FULL_VIEW = 0x800000;
constexpr unsigned GM_DRC = 0x1000000;
constexpr unsigned GM_UNDERSIZED = 0x2000000;
constexpr unsigned GM_COST_AREAS = 0x4000000;
constexpr unsigned GM_FAT = 0x8000000;
constexpr unsigned GM_NOJOG = 0x10000000;
constexpr unsigned GM_FQUAD = 0x20000000;
constexpr unsigned GM_WQUAD = 0x40000000;
constexpr unsigned GM_DEFAULTS = 0x1b000028;
// gmode2G bits.
constexpr unsigned GM2_INST_KEEPOUTS = 0x1;
constexpr unsigned GM2_AXES = 0x4;
constexpr unsigned GM2_CORE = 0x8;
// The bit of vmodeG set while the driver runs its script.
constexpr int VMODE_SCRIPT_PLANES = 0x80000;
// The bit of vmodeG that makes ictell_tile list space tiles.
constexpr int VMODE_SPACE_TILES = 0x4;

// Model types the window tests.
constexpr int MT_FEED = 0x4;
constexpr int MT_HARDCELL = 0x80;
constexpr int MT_COVERCELL = 0x10000;
constexpr int MT_SWITCHBOX = 0x40000;
constexpr int MT_MASKED = 0x100000 | 0x200000;

enum { ROUTING_MST = -1, ROUTING_OFF = 0, ROUTING_ZERO = 1, ROUTING_EXPAND = 2, ROUTING_3D = 3 };
enum { DRAW_PLANE_OFF = 0, DRAW_CONTOUR = 2, DRAW_TEMPORARY = 3, DRAW_VERIFY = 4, DRAW_GTILES = 5,
       DRAW_VTEMP = 6, DRAW_SPECIAL = 7, DRAW_TEMP2 = 8, DRAW_VTEMP2 = 9,
       DRAW_REALROUTE = 10, DRAW_WIRES = 11, DRAW_OUTPUT = 12 };
enum { SPACE_OFF = 0, SPACE_SOLID = 1, SPACE_CONTOUR = 2 };

// The display state; one window per process.
extern unsigned gmodeG, gmode2G;
extern int routing_draw_mode, plane_draw_mode, space_draw_mode;
extern unsigned drawn_celltypes;
extern int instance_detail_color;
extern YINST *selected_inst;
extern YQUADRECT *inst_quadtree;
extern std::vector<double> layer_width, layer_zbase, layer_ztop;
extern std::vector<char> layer_visibleG;  // by layer id: 1 drawn

// Placement snapshot cells.
struct SnapshotCell {
  double llx, lly, urx, ury;
  double offset;  // llx less the llx of the first cell of its row run
  const char *name, *model;  // owned by the table; no name once a later line took it
  int orientation, row;
};
// The snapshot's table: its cells keyed by instance name.
struct SnapshotTable;
extern SnapshotTable *placement_snapshot;
SnapshotTable *read_placement_file(const char *name, int verbose);
// The cells of the table, one per name.
size_t snapshot_size(const SnapshotTable *table);
// Visits each of them, in the order of the file.
void snapshot_each(const SnapshotTable *table, void (*visit)(const SnapshotCell *, void *), void *data);
// Draws the snapshot cells of a row instance.
void draw_snapshot_cells(YINST *row_inst);
// The snapshot cell of the name, or null.
const SnapshotCell *snapshot_cell(const char *name);

// The orientation transform of a model point of an instance at (x, y).
void orient_point(double x, double y, int orient, double bx, double by, double *px, double *py);
// The instance's index in instarrayG, 0 for none.
int inst_index(const YINST *inst);
// What the entry points of the driver and the engines call: the window's
// own functions, installed when the window is part of the program.
struct WindowCalls {
  void (*open)(int argc, char **argv, long window_id, Tcl_Interp *interp);
  void (*close)(Tcl_Interp *interp);
  void (*enable_drawing)();
  void (*draw_state)();
  void (*wait)();
  void (*status)(int busy);
  void (*events)();
  void (*add_inst)(YINST *inst);
  void (*remove_inst)(YINST *inst);
};
extern WindowCalls window_callsG;
// The window's own functions behind the entry points.
void open_window(int argc, char **argv, long window_id, Tcl_Interp *interp);
void close_window(Tcl_Interp *interp);
void enable_drawing();
void draw_state();
void wait_for_user();
// The layer id's drawing flag, 0 outside the vector.
bool layer_visible(int id);
// Rebuilds the instance index from every instance.
void graphics_rebuild_instances();
// The instances meeting the area, from the instance index (empty without one).
std::vector<YINST *> instances_in(const YRECT &area);
// The net's display bit (asked for each tile a redraw draws).
inline bool net_displayed(int net) { return net >= 1 && net <= numnetsG && (netarrayG[net]->display & 0x4); }
void set_net_displayed(int net, bool on);
// The main planes a pass draws (the script's own or the verifier's).
YTILEPLANE **drawn_planes();

// Drawers of one pass.
void draw_instance(YINST *inst, int color);
// `whole`: the area is the full view.
void draw_layer_tiles(int id, const YRECT &area, bool whole);
void draw_instance_layer(YINST *inst, int id);
void draw_cost_areas();
void draw_mst();
void draw_longest_path();
void draw_max_density();
void draw_current_violation();
void draw_density();
void draw_grid_lines(const YRECT &area);
// The density level's colour: max == min gives colour 1.
int density_color(double value, double min, double max);

// The window's Tcl commands.
void register_window_commands(Tcl_Interp *interp);
int icdraw_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icdensity_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icset_3d_camera_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icgraph_overlay_func(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]);
int icread_placement_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icdraw_dinsts_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icpick_tile_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int ictell_tile_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icobject_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icmove_inst_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icmacro_func(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]);
int icdrc_error_func(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
// The port index moved with an instance (dropped; rebuilt at the next query).
void port_index_forget();
// Sets icmenuG(<name>).
void set_menu(const char *name, const char *value);
// The user-unit text of a length.
std::string user_text(double x);
