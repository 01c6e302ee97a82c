// The global router's window: its display state, its start-up and
// shut-down, the drawing pass the drawing layer calls, the wait loop
// between phases, and the Tcl commands that change what is drawn.
#pragma once
#include <tcl.h>

#include <vector>

struct YINST;

// Bits of draw_switches.
constexpr unsigned DRAW_ABORTED = 0x1;
constexpr unsigned DRAW_ROWS = 0x2;
constexpr unsigned DRAW_COMPLEX = 0x10;
constexpr unsigned DRAW_CYCLES = 0x20;
constexpr unsigned DRAW_DENSITY = 0x40;
constexpr unsigned DRAW_DENSITY_ALL = 0x80;
constexpr unsigned DRAW_FEEDTHRUS = 0x100;
constexpr unsigned DRAW_KEEPOUTS = 0x400;
constexpr unsigned DRAW_MAZE = 0x1000;
constexpr unsigned DRAW_NETS = 0x2000;
constexpr unsigned DRAW_NEW_ROUTE = 0x4000;
constexpr unsigned DRAW_ORIENT = 0x8000;
constexpr unsigned DRAW_PINS = 0x10000;
constexpr unsigned DRAW_CLUSTERS = 0x20000;
constexpr unsigned DRAW_REGIONS = 0x80000;
constexpr unsigned DRAW_STEINER = 0x200000;
constexpr unsigned DRAW_TILES = 0x400000;
constexpr unsigned DRAW_ROW_FEEDS = 0x800000;
constexpr unsigned DRAW_CELL_MOVED = 0x4000000;
constexpr unsigned DRAW_SINGLE_NET = 0x10000000;
constexpr unsigned DRAW_FEED_OBSTACLES = 0x20000000;
constexpr unsigned DRAW_READY = 0x40000000;
constexpr unsigned DRAW_UPDATE = 0x80000000;

// Model-type bits the window tests (less the two group bits).
constexpr int CELL_TYPE_GROUP_BITS = 0x100000 | 0x200000;

enum { ROUTING_MST = -1, ROUTING_OFF = 0, ROUTING_ZERO = 1, ROUTING_EXPAND = 2, ROUTING_3D = 3 };

// The display state; one window per process.
extern unsigned draw_switches;
extern int draw_celltypes;
extern int draw_routing_mode;
extern int quick_draw;
extern YINST *selected_inst;
extern int draw_detail;
extern int pin_mark_size;
extern int draw_numnets;
extern std::vector<double> layer_width, layer_z_low, layer_z_high;  // by layer id
extern std::vector<char> layer_drawnG;                              // by layer id: 1 drawn
extern Tcl_Interp *window_interpG;

// Entry points.
// The window opens on the program's interpreter, whose scripts use its
// commands.
void initgraphics(int argc, char **argv, long parent_window, Tcl_Interp *interp);
int init_draw();
void setGraphicWindow();
void draw_the_data(double *window);
void idle_msg();
void busy_msg();
void set_update(int on);
int closegraphics(int code);

// The global-routing segments of a net (layer 0: all layers).
void draw_steiner(int net, int layer);
// The layer's draw switch (0 outside the layers).
bool layer_drawn(int id);
// The net's draw flag.
bool net_drawn(int net);
void set_net_drawn(int net, bool on);
// The instance drawn highlighted (colour 8) or in its own colour.
void draw_cell(YINST *inst, int number, bool highlight);
// The layer's graphics colour.
int layer_color(int id);
// A model point of a cell at (x, y) by the cell's orientation.
void place_point(double x, double y, int orient, double px, double py, double *ox, double *oy);
// A model pin's port with its secondary geometry, the cell at (x, y) in
// the orientation.
struct YPORT;
void draw_port(const YPORT *port, double x, double y, int orient);
// The pins of the drawn nets, the feedthrough and freeway pins, the feeds
// each row uses, and the cells' ports and keepouts.
void draw_pins();
void draw_feed_pins();
void draw_row_feeds();
void draw_keepouts();
// Standard cells snapped to the centres of their rows.
void snap_cells_to_rows();

// Cell picking: by a click (`mouse`) or at the point (x, y); the cell
// chosen becomes selected_inst, none gives null.
YINST *pick_cell(bool mouse, double x, double y);
// icdraw move-cell: a cell picked, a reference point and the cell dragged;
// the wait loop then snaps and legalises the rows.
int move_cell();
// The cell editor's callback (its tell, moves, fixing and unselect).
int edit_inst_func(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]);

// The window's Tcl commands.
void register_window_commands(Tcl_Interp *interp);
// Sets icmenuG(<name>).
void set_menu(const char *name, const char *value);
