// Inside the translator's window: the mode bits, the graphics context
// record and the window's commands.
#pragma once
#include <tcl.h>

#include <string>
#include <vector>

// gmodeG bits.
enum : unsigned {
  GMODE_OPEN = 0x1,
  GMODE_SINGLE_NET = 0x4,
  GMODE_NETS = 0x8,
  GMODE_GDS_NETS = 0x10,
  GMODE_GDS_LAYERS = 0x20,
  GMODE_GDS_BOUNDARY = 0x40,
  GMODE_ORIENT = 0x80,
  GMODE_SPACE_TILES = 0x100,
  GMODE_GRIDS = 0x200,
  GMODE_FAST = 0x400,
  GMODE_DIE = 0x800,
  GMODE_ROWS = 0x1000,
  GMODE_PORTS = 0x4000,      // then filled 0x8000, bordered 0x10000
  GMODE_PINS = 0x20000,      // then filled 0x40000
  GMODE_KEEPOUTS = 0x100000, // then filled 0x200000, bordered 0x400000
  GMODE_EDIT = 0x800000,
  GMODE_BOUNDARY = 0x1000000,
  GMODE_SBOUNDARY = 0x2000000,
  GMODE_BORDER = 0x4000000,
  GMODE_ROUTING = 0x8000000, // then filled 0x10000000, bordered 0x20000000
  GMODE_AXIS = 0x40000000,
  GMODE_CORE = 0x80000000,
};
extern unsigned gmodeG, gmode2G;  // gmode2G: the parasitics view's PARA_SHOW_* bits
extern int draw_labelG;
extern int routing_draw_mode;     // -1 mst, 0 off, 1 zero, 2 expand, 3 3d

// Context codes.
enum {
  GC_UNSET, GC_DESIGN, GC_MODEL, GC_GDS2, GC_SIZER, GC_TILEMAP, GC_IOEDITOR, GC_GEOMETRY, GC_PARASITICS, GC_VIA
};

struct GraphicsContext {
  int context = GC_UNSET;
  void *object = nullptr;
  int polygon_paths = 0;
  int depth = -1;
  int celltypes = -1;
  int die_color = 0;
  struct YINST *highlight_inst = nullptr;
  // The GDS view's structure, found again by name at each use: a structure
  // released or renamed meanwhile is then simply not drawn.
  std::string structure;
  // The label nets of the shown structure, from the first icnet that needs
  // them until the view is left.
  struct gds_net_context *gds_nets = nullptr;
};

GraphicsContext *gc_object_init();
// The mode bits the window sets before it opens (fast drawing and
// boundaries on; ports, keepouts, edit mode and shared boundaries off;
// labels off, full-width routing), and once it is open (open, single-net
// drawing, GDS layers); other bits are kept.
void graphics_default_modes();
void graphics_open_modes();
// The abort callback of the open window: the drawing layer asks the user;
// 76 (continue) keeps the window open, 77 (exit all) and 0 close it.
int graphics_abort(int code);
void draw_the_data(double *window);
// Draws now and waits for the window to show it (a dialogue's highlight).
void redraw_now();
// Ends a typed dialogue whose prompt cannot be asked (no command entry):
// asking again would never end.
int dialogue_cannot_ask(Tcl_Interp *interp);
// The design view.
void calc_design_window();
void draw_design(const double *view);
// Names the instances and the routing objects' nets meeting the area.
void report_area(const double *area);
// The indices of the instances whose boxes meet the area {x1 y1 x2 y2}, in
// index order, through the instance quad tree; a positive min_size leaves
// out those whose longer side is below it.
void instances_in_area(const double *area, double min_size, std::vector<int> &found);
// The routing quad trees: per routing area one tree per layer, of the
// objects of the area's nets on that layer (a via in the tree of every
// layer of its geometry).  Loading an area frees its old trees first.
struct RoutingArea;
struct RoutingObject;
struct YRECT;
void load_quad_net_routing(RoutingArea *area);
void quad_routing_delete(RoutingArea *area);
// The box of a routing object on a layer, moved by its area's origin.
void obj_get_boundary(YRECT *rect, RoutingObject *object, const RoutingArea *area, int layer);
// The routing of the shown nets on the layer meeting the window (all of it
// without one), leaving out what is smaller than min_size.
void draw_layer_routing(const double *window, double min_size, int layer);
// The objects of an area's tree of a layer, once per entry.
void routing_tree_objects(RoutingArea *area, int layer, std::vector<RoutingObject *> &objects);
// The only instance or model drawn, when not empty.
extern std::string draw_instG, draw_modelG;
int draw_celltype_option(Tcl_Interp *interp, int argc, const char **argv);
int draw_single_option(Tcl_Interp *interp, std::string &name, int argc, const char **argv);
int draw_select_inst(Tcl_Interp *interp);
// A list {x1 y1 x2 y2} in user units read into internal units; another
// count prints count_message.
int read_area_list(Tcl_Interp *interp, const char *text, double *v, const char *count_message);
int draw_info_option(Tcl_Interp *interp, int argc, const char **argv);
int draw_editmode_option(Tcl_Interp *interp, int argc, const char **argv);
// icdrc_error, and the drawing of its current violation.
void register_violation_commands(Tcl_Interp *interp);
void draw_current_violation();
// icmove_inst.
void register_instance_commands(Tcl_Interp *interp);
// ictell_tile and icpick_tile.
void register_tile_commands(Tcl_Interp *interp);
int draw_buffer_option(Tcl_Interp *interp, int argc, const char **argv);
int draw_datapath_option(Tcl_Interp *interp, int argc, const char **argv);
// The tile-map view: the map drawn with x and y exchanged when swapped;
// its window frames the solid tiles.  A map the view no longer shows is
// unmapped and freed.
struct TileMap;
extern int tilemap_swapped;
void tilemap_window(TileMap *map, int swapped);
void draw_tilemap(TileMap *map, int swapped);
void free_tilemap(TileMap *map);
// The world window set to a box, with a tenth of its larger side (each
// step truncated) around it.
void frame_world_window(double x1, double y1, double x2, double y2);
// The GDS view: the world window framing what a structure draws through
// its hierarchy (a tenth of the larger side around it), and the drawing of
// the structure element by element; gds_draw_func draws one placed element
// as the walk hands it over.
struct gds_structure;
struct gds_element;
void calc_gds_window(gds_structure *structure);
void gds_draw_func(void *context, gds_structure *structure, gds_element *element, double *x, double *y, int count,
                   int depth);
void gds_draw(gds_structure *structure, int outlines);
// The GDS view's redraw: each layer entry without a colour gets one, then
// the structure of that name (none: nothing) is drawn.
void draw_gds_view(const GraphicsContext &gc);
// icgds_view: the library's structures and the view's depth, stipple and
// single-level settings.
int gds_view_func(ClientData client, Tcl_Interp *interp, int argc, const char **argv);
// The colour slot of a layer entry of the GDS library or of the sizer:
// without a stipple it is drawn "gray50", and a stipple "none" draws it
// plain.  An entry without a colour name takes its default colour, or its
// technology layer's colour when it maps to one (refreshed first when
// update is set).  gds_set_layer_colors gives a slot to every entry that
// has none.
struct gds_layer_entry;
int gds_colour_slot(const char *colour, const char *stipple);
// The answer for a stipple: its bitmap's path, or "none" for none.
std::string stipple_path(const char *stipple);
void gds_set_layer_color(gds_layer_entry *entry, int update);
void gds_set_layer_colors();
// The gds2 view's iclayers (the layer-map entries, numbered in
// layer:datatype order) and icnet (the shown structure's label nets, with
// the view's record as client data); leaving the view releases the nets.
int gds_layer_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int gds_net_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
void gds_leave_view(GraphicsContext *gc);
// The sizer view: its layers drawn in full-width drawing only, the window
// fitted to their shapes (new layers then get their colours and are
// shown), and the view's iclayers.  A layer's colour index holds its
// visible flag in the top bit.
struct sizer_layer;
void sizer_draw(int mode);
void sizer_calc_window();
void sizer_show_new_layers();
void sizer_assign_colour(sizer_layer *layer);
int sizer_layer_colour(int id);
int sizer_layer_state(int id);
void sizer_layer_control(int id, int on);
int sizer_layer_func(ClientData, Tcl_Interp *interp, int argc, const char **argv);
// "Wrong # of args!" and the usage of the views' iclayers; fails.
int iclayers_usage();
// icgraphics_context and icdraw.
void register_window_commands(Tcl_Interp *interp);
