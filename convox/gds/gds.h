// The translator's GDS area: the in-memory GDS library (structures of
// boundaries, paths, texts and references, the layer map from GDS
// layer:datatype pairs to design layers), the GDS2 stream reader with its
// text form, the roles the layer map gives layers, and the stream writer for
// the library, the design and its routing.  Coordinates inside the library
// are whole design units: elements hold them as 32-bit integers (a stream
// holds millions of them), walks and queries hand them on as doubles.
// Stream units appear only at the borders.
#pragma once
#include <tcl.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "foreign_workers.h"

struct YRBTREE;
struct YHASH;
struct YDECK;
struct YINST;
struct YLEX;
struct YRECT;
struct YQUAD;
struct YGEOMETRY;
struct gds_qtree;
struct gds_xform;

// Element kinds: the GDS2 record numbers.
enum { GDS_BOUNDARY = 8, GDS_PATH = 9, GDS_SREF = 10, GDS_AREF = 11, GDS_TEXT = 12 };

// A box's second point: its first edge runs along x (x3 y1) or along y
// (x1 y3); the fourth point is the other corner, the fifth the first.
enum { GDS_BOX_ALONG_X = 1, GDS_BOX_ALONG_Y = 2 };

// Element flag bits.
enum {
  GDS_PATHTYPE_MASK = 0x07,
  GDS_HAS_TEXT_ATTRIBUTES = 0x08,
  GDS_CLOSED = 0x10,
  GDS_MANHATTAN = 0x20,
  GDS_BEGIN_EXTENSION = 0x40,
  GDS_END_EXTENSION = 0x80,
};

// Mode bits of the command layer that the GDS area reads or sets.
constexpr unsigned GDS_UMODE_REPLACE = 0x2;
constexpr unsigned GDS_UMODE_IGNORE_STRUCT = 0x4;
constexpr unsigned GDS_UMODE_QUIET = 0x8;
constexpr unsigned GDS_BMODE_CONVERT = 0x400000;
constexpr unsigned GDS_BMODE_CONVERT_ONLY = 0x200000;
constexpr unsigned GDS_BMODE_CENTRE = 0x10000000;

struct gds_property {
  int attribute;
  char *value;  // null: the built-in name of the attribute
  gds_property *next;
};

struct gds_text_attributes {
  double angle;          // degrees
  double magnification;  // -1.0: none
  char *string;
  unsigned short strans;
  short presentation;  // -1: none
};

struct gds_reference {
  int columns, rows;
  unsigned strans;
  double angle;  // degrees
  double magnification;  // 0: none
  char *name;    // the referenced structure, resolved by name when followed
  char *instance;
};

struct gds_element;

struct gds_structure {
  char *name;  // owned by the structure
  time_t modified, created;
  gds_element *first, *last;
};

// An element: 48 bytes, as a stream holds millions of them.  What few
// elements have lives elsewhere: properties in the library's table, the
// element a placed copy was made from in the copy's longer record.
struct gds_element {
  gds_element *next;
  union {
    // Points 1..count in whole design units; with an extension flag slot 0
    // holds the begin (x) and end (y) extension.  One allocation: x, then y.
    struct {
      int *x, *y;
    } points;
    // A boundary that is an axis-parallel rectangle (box set): its first
    // point and the corner opposite, x1 y1 x3 y3.  The most of a stream is
    // such boxes, and this halves what one takes.  Read through gds_points.
    int corners[4];
  };
  union {
    int width;                    // PATH
    char *text;                   // TEXT without attributes
    gds_text_attributes *attributes;  // TEXT with GDS_HAS_TEXT_ATTRIBUTES
    gds_reference *reference;     // SREF, AREF
  };
  gds_structure *structure;
  short entry;                    // layer-map entry index; 0 for references
  unsigned char kind : 4;         // GDS_BOUNDARY ... GDS_TEXT
  unsigned char has_properties : 1;  // in the library's property table
  unsigned char copy : 1;         // a gds_copy
  unsigned char box : 2;          // GDS_BOX_ALONG_X or _Y: the points are a box
  unsigned char flags;            // GDS_* flag bits
  unsigned char layer;            // low 8 bits of the GDS layer
  unsigned char datatype;         // low 8 bits of the datatype or texttype
  unsigned short count;           // points
};

// A placed copy of an element (a query tree's, a flattened label): it
// knows the element it was made from.
struct gds_copy {
  gds_element element;
  gds_element *source;
};

struct gds_layer_entry {
  int index;         // 1, 2, ... in order of creation
  int design_layer;  // technology layer id; 0 not mapped
  int layer, datatype;
  int colour_slot;
  int order_position;
  short text_layer, text_datatype;  // 0: no text layer of its own
  float text_magnification;         // -1: none
  short text_presentation;          // -1: none
  int has_ports;
  int visible;
  int boundary_role;
  int shared_boundary_role;
  int output;
  int keepout_source;
  int skip_mark;
  int substituted;
  char *colour;
  char *stipple;
};

// A fixed-size record pool: records are handed out of blocks and come back
// through a free list; the blocks live as long as the library.
struct gds_pool {
  long size = 0;     // record size in bytes
  void *free = nullptr;
  char *block = nullptr, *block_end = nullptr;
};

// The library.  Derives from the command layer's view of it: conversion
// depth, boundary depth, reference object, ignored pins and the header
// record (version, GENERATIONS, units) that the commands set.
struct gds_library : GDSLIB {
  YRBTREE *structures = nullptr;  // by name, byte-wise
  YRBTREE *layer_map = nullptr;   // by layer, then datatype
  YRBTREE *port_definitions = nullptr;
  YRBTREE *keepout_definitions = nullptr;
  YRBTREE *inferred_port_definitions = nullptr;
  YRBTREE *substitutions_by_substitute = nullptr;
  YRBTREE *substitutions_by_replaced = nullptr;
  gds_structure *current_structure = nullptr;
  gds_element *current_element = nullptr;
  gds_property *current_property = nullptr;
  YHASH *property_names = nullptr;  // built-in name -> attribute number
  gds_layer_entry **entries = nullptr;  // 1-based by index
  gds_layer_entry **ordered = nullptr;  // 1-based, layer:datatype order
  // The entries by layer (high half) and datatype: every element asks.
  std::unordered_map<unsigned long long, gds_layer_entry *> entries_by_pair;
  gds_layer_entry *recent_entries[64] = {};  // entries asked lately, by a hash of the pair
  int entry_capacity = 0;
  gds_layer_entry *current_entry = nullptr;
  time_t pending_modified = 0, pending_created = 0;
  int rule_layers = 0;
  int points_read = 0;
  int entry_count = 0;
  int ordered_count = 0;
  int text_layer = 63, text_datatype = 0, text_presentation = -1;
  double text_magnification = -1.0;
  int view_depth = -1;
  // The window's view of a structure: only the level view_depth drawn
  // (single_level), and while one instance is chosen, whether the walk is
  // outside it (one_instance_hidden) so that nothing is drawn.
  int single_level = 0;
  int stipple = 1;  // layers drawn stippled
  int one_instance_hidden = 0;
  int path_outlines = 0;
  gds_pool element_pool, copy_pool, reference_pool, property_pool, text_pool;
  // The properties of the elements that have any (has_properties).
  std::unordered_map<const gds_element *, gds_property *> element_properties;
  double user_units = 0.001;
  double pending_begin_extension = 0, pending_end_extension = 0;
  char *selected_cell = nullptr;
  int rule_layers_defined = 0;
  int release = 600;
  time_t library_modified = -1, library_accessed = -1;  // BGNLIB as read
  // Work point vectors (1-based): the first pair for the tiler's copies, the
  // second for the points of placed elements during a walk.
  double *work_x = nullptr, *work_y = nullptr;
  int work_capacity = 0;
  double *work_x2 = nullptr, *work_y2 = nullptr;
  int work_capacity2 = 0;
  // The transform that placed the points a walk hands its element callback
  // (null: the points are the element's own).
  const gds_xform *walk_xform = nullptr;
  gds_qtree *query = nullptr;   // the structure of interest with its tree
  YHASH *object_ids = nullptr;  // elements whose identity a description handed out
  int diagonals_allowed = 0;
  std::string preprocess;  // run with each structure's name before it is converted
};

extern gds_library *gdS;

// Frees a heap text or vector of the library (null: nothing).
void gds_free(void *pointer);
// A heap copy of a text (also of an empty one).
char *gds_clone(const char *text);

// Copy records from the library's pools, for copies made outside the
// builder (of source, with its structure, entry, kind and layer); released
// as library elements are.  gds_element_points gives an element vectors for
// count points (slot 0 for the extensions).
gds_element *gds_copy_alloc(const gds_element *source);
gds_text_attributes *gds_text_attributes_alloc();
void gds_element_points(gds_element *element, int count);
// A boundary without extensions whose points (1-based, count of them) are
// a box keeps them as one, its point list released; false for any other.
bool gds_keep_as_box(gds_element *element, const int *x, const int *y, int count);
// 1 when the element has points (kept as a list or as a box).
inline bool gds_has_points(const gds_element *element) { return element->box || element->points.x; }
// An element's points to read, 1-based as an element holds them with slot
// 0 for the extensions, a box's made from its corners; x and y are null
// for an element without points.
struct gds_points {
  const int *x = nullptr, *y = nullptr;
  explicit gds_points(const gds_element *element);
  gds_points(const gds_points &) = delete;
  gds_points &operator=(const gds_points &) = delete;

 private:
  int corners_x[6], corners_y[6];
};
void gds_element_release(gds_element *element);
// The element a copy was made from (an element of the library is its own).
gds_element *gds_element_source(const gds_element *element);
// The properties of an element, in order (null: none).
gds_property *gds_element_properties(const gds_element *element);
// An element's points as doubles, for the code that works on double
// vectors: 1-based as the element's, slot 0 holding the extensions (none
// without points).  One holder serves element after element.
struct gds_double_points {
  std::vector<double> x, y;
  gds_double_points() = default;
  explicit gds_double_points(const gds_element *element) { load(element); }
  void load(const gds_element *element);
  double *xs() { return x.empty() ? nullptr : x.data(); }
  double *ys() { return y.empty() ? nullptr : y.data(); }
};
// A structure of the library is about to change or go: the query trees and
// element identities that could see it are dropped.
void gds_structure_edited(gds_structure *structure);
// A structure is being released: trees built from it no longer name it.
void gds_forget_structure(gds_structure *structure);

// ---- Library, units, structures and elements (the builder) ----
gds_library *gds_init();
void gds_version(int release);
void gds_lib_time(time_t first, time_t second);
void gds_struct_time(time_t first, time_t second);
void gds_scale_units(double user_units);
time_t gds_to_time(int year, int month, int day, int hour, int minute, int second);
double gds_scale_input(double value);
double IC2GDS(double value);
// A length cut toward zero to a 32-bit integer, held to its range.
int gds_to_int(double value);
// The nearest integer, halves up.  Inline: every placed point is rounded.
inline double gds_round_coordinate(double value) { return std::floor(value + 0.5); }
// A coordinate as an element holds it: the nearest whole unit (halves up),
// held to the 32-bit range.  Inline: readers store every point through it.
inline int gds_point_unit(double value) {
  // Inside the range: the cut toward zero, then a step for halves (up).
  if (value > -2147483648.5 && value < 2147483647.5) {
    int whole = static_cast<int>(value);
    double rest = value - whole;
    return rest >= 0.5 ? whole + 1 : rest < -0.5 ? whole - 1 : whole;
  }
  return gds_to_int(gds_round_coordinate(value));
}
gds_structure *gds_struct(char *name);
void gds_end_struct();
gds_structure *gds_find_struct(const char *name);
YRBTREE *gds_struct_tree();
const char *gds_struct_name(gds_structure *structure);
int gds_num_layers();
void gds_boundary();
void gds_path();
void gds_text();
void gds_sref(char *name);
void gds_aref(char *name);
gds_layer_entry *gds_layertype(int layer, int datatype);
void gds_pathtype(int type);
void gds_width(int width);
void gds_path_begin_ext(double value);
void gds_path_end_ext(double value);
void gds_pt_count(int n);
void gds_pt(double x, double y);
void gds_text_presentation(const char *text);
void gds_text_strans(int bits);
void gds_text_magnification(double value);
void gds_text_angle(double degrees);
void gds_string(char *text);
void gds_sref_trans(int bits);
void gds_sref_angle(double degrees);
void gds_sref_colrow(int columns, int rows);
void gds_sref_mag(double magnification);
void gds_property_attr(int number);
void gds_property_value(const char *text);
void gds_end_obj();
gds_layer_entry *gds_find_layertype(int layer, int datatype);
gds_layer_entry *gds_index2gds(int index);
// The colour a new entry takes: the next of 15 standard colours in turn.
const char *gds_layer_defcolor(int index);
int IC2GDS_layertype(int design_layer, int *layer, int *datatype);
const char *gds_layer_name(int index);
void gds_extract_gds_layers_from_ic();
void gds_order_layers();
const char *gds_property_name(int attribute);  // the built-in name, or null
void gds_free_struct(gds_structure *structure);
void gds_free_all();
// The text of a TEXT element.
const char *gds_element_string(const gds_element *element);
// The end of a library: the layer order, then (with the convert bit) the
// structures asked for converted into design models, or the placement of
// the selected cell extracted.
void gds_end();
// A series of single conversions (icgds begin_conversion ... end_conversion).
void gds_process_start();
void gds_process_end();
// One structure converted into a model; with no_hook the database's model
// hooks are off meanwhile.  0 when converted.
int gds_extract_single_model(gds_structure *structure, int no_hook);
void gds_extract_model(gds_structure *structure);
// The routing drawn in a structure as net routing text appended to the
// interpreter's result: {NET <name> ROUTING {RECT <layer> x1 y1 x2 y2} ...}
// per labelled net, and the other shapes as the net ICWIRES_OR_KEEPOUTS.
// cells: a pointer hash of the structures whose shapes count (null: the
// structure alone).
void gds_extract_prerouting(Tcl_Interp *interp, gds_structure *structure, YHASH *cells, int max_depth,
                            int default_off, int wire, int skip_referenced);
// The design pin type of a label in the translator's pin-type table
// (icpin_type): 6 ground (which wins), 5 power, else 0.
int pin_label_type(const char *label);

// ---- Transforms of references ----
// A point (x, y) goes to (m11 x + m21 y + m31, m12 x + m22 y + m32).
struct gds_xform {
  double m11, m12, m21, m22, m31, m32;
};
void gds_init_identity(gds_xform *xform);
int gds_is_indentity(const gds_xform *xform);
// result: first applied, then second (result may be either input).
void gds_multiply_xforms(const gds_xform *first, const gds_xform *second, gds_xform *result);
// The point placed, each coordinate rounded (halves up).  Inline: walks
// place every point of every placed element.
inline void gds_xform_point(const double point[2], const gds_xform *x, double result[2]) {
  double px = point[0], py = point[1];
  result[0] = gds_round_coordinate(x->m11 * px + x->m21 * py + x->m31);
  result[1] = gds_round_coordinate(x->m12 * px + x->m22 * py + x->m32);
}
// Reflection (0x8000) about the x axis, then rotation, then the origin
// (null: none).
void gds_calc_xform(unsigned strans, double angle, const double *origin, gds_xform *result);
void gds_xform_to_params(const gds_xform *xform, unsigned *strans, double *angle, double origin[2]);
void gds_invert_xform(unsigned strans, double angle, const double origin[2], unsigned *strans_out,
                      double *angle_out, double origin_out[2]);
// The design orientation code (0..7: N FS FN S FE FW W E) of a placement.
int gds_orient_code(unsigned strans, double angle);
int gds_translate_pt(double origin_x, double origin_y, unsigned strans, double angle, const gds_xform *parent,
                     double *x, double *y);

// ---- Element geometry ----
YRECT *gds_obj_bbox(const gds_element *element, YRECT *rect);
// 1 when the two boundaries, paths or texts share a point.
int gds_obj_intersect(const gds_element *first, const gds_element *second);

// ---- Walks through the hierarchy ----
// Callbacks get the caller's context first and the depth (0: the structure
// the walk began at) last.  Points are 1-based, in the frame of the walk's
// structure; those of placed elements live in the library's second work
// vectors until the next element.
typedef void (*gds_element_func)(void *context, gds_structure *structure, gds_element *element, double *x,
                                 double *y, int count, int depth);
// entering 1 on entry, 0 on leaving; reference null for the top structure.
typedef void (*gds_entry_func)(void *context, gds_structure *structure, gds_element *reference, int depth,
                               int entering);
void gds_traverse_struct(gds_structure *structure, void *context, gds_element_func element_callback,
                         gds_element_func reference_callback, int depth);
void gds_traverse_struct_enter(gds_structure *structure, void *context, gds_element_func element_callback,
                               gds_entry_func entry_callback, gds_element_func reference_callback, int depth);
// A walk whose element callback gets no placed points (x and y null below
// the walk's structure) but the transform that places them, in the
// library's walk_xform: for callers that keep elements and transforms.
void gds_traverse_struct_transforms(gds_structure *structure, void *context, gds_element_func element_callback);
int gds_traverse_generic(const char *name, gds_element_func element_callback, void *context);
void process_sref(void *context, gds_element *reference, gds_structure *structure, const gds_xform *parent,
                  gds_element_func element_callback, gds_entry_func entry_callback,
                  gds_element_func reference_callback, int depth);
void process_aref(void *context, gds_element *reference, gds_structure *structure, const gds_xform *parent,
                  gds_element_func element_callback, gds_entry_func entry_callback,
                  gds_element_func reference_callback, int depth);
// The column and row steps of an AREF in its own unrotated frame; 0 when it
// has no column or no row.
int gds_aref_steps(const gds_element *reference, double *column_step, double *row_step);

// ---- Layer services ----
void gds_mark_skipped_layers();
// The manufacturing grid in design units, 0 without one.
double gds_manufacturing_grid();
int gds_off_grid(double value);

// ---- Shape conversion ----
extern double stairstepG;  // design units; negative: not set (the shell holds it)
void gds_tile(void *store, gds_structure *structure, gds_element *element, double *x, double *y, int count,
              int depth);
// Replaces the 1-based point list (room for count + 1 points) by a new
// Manhattan one that the caller frees with gds_free; the old one is kept.
void manhattan_path(double **x, double **y, int *count, int closed);
// Sets GDS_CLOSED (first point equal to the last) and GDS_MANHATTAN (no step
// changes both x and y) from the element's points.
void gds_shape_flags(gds_element *element);

// ---- Placement extraction ----
void gds_extract_placement(gds_structure *cell);

// ---- Quad trees and queries ----
struct gds_placed_store;
struct gds_qtree {
  int depth;            // deepest level copied; negative: all
  int layer_count;      // layer-map entries when built
  YQUAD **quads;        // 1-based by entry index
  void *tiles;          // tile planes of model and routing objects
  YHASH **text_hashes;  // 1-based by entry index, built on first use
  gds_structure *structure;
  void *model;
  int routing;
  gds_placed_store *placed;  // the transforms of the shapes the quads hold, and the copies made
};
// Description flags.
enum {
  GDS_OUT_SHAPES = 0x1,
  GDS_OUT_VERBOSE = 0x2,
  GDS_OUT_RAW = 0x4,
  GDS_OUT_RECTANGLES = 0x20,
  GDS_OUT_VISIBLE = 0x80,
  GDS_OUT_STRUCT = 0x100,
  GDS_OUT_ID = 0x200,
};
gds_qtree *gds_build_qtree(gds_structure *structure, int depth);
void gds_free_qtree(gds_qtree *qtree);
void gds_free_edit_quadtree();
// filter: null, or kind bits (bit k keeps kind k) in 32-bit words.
void gds_find_objects(Tcl_Interp *interp, gds_structure *structure, const double area[4], const unsigned *filter,
                      int flags, int depth, int layer);
void gds_enumerate_qtree(Tcl_Interp *interp, gds_qtree *qtree, const char *layer_text, const double area[4],
                         int flags, const unsigned *filter);
void gds_dump_qtree(Tcl_Interp *interp, gds_qtree *qtree, const double area[4], int flags);
void gds_find_qtree(Tcl_Interp *interp, gds_qtree *qtree, const char *layer_text, const char *text, int flags);
void gds_intersect_qtree(Tcl_Interp *interp, gds_qtree *qtree, const char *layer_text1, const char *layer_text2,
                         int both, int flags);
void gds_out_obj(Tcl_Interp *interp, gds_element *element, Tcl_DString *work, int flags);
char *gds_scale_string(char *buffer, double value, int mode, int raw);
const char *gds_kind_name(int kind);
// The element of an identity handed out by a description; null and an
// error when it is none (or no longer valid).
gds_element *gds_object_of_id(long id);

// ---- Library maintenance ----
// Placements are matched by the referenced name, the first point (within
// 0.00001), the STRANS bits and the angle; labels by GDS layer and
// datatype, string and first point.  Each answers 1, or 0 when nothing
// matched.
int gds_label_inst(gds_structure *structure, const char *instance, const char *name, double x, double y, int strans,
                   double angle);
int gds_delete_placement(gds_structure *structure, const char *name, double x, double y, int strans, double angle);
// The structure filed again under the name, and every reference to it
// renamed with it.
int gds_modify_structname(gds_structure *structure, const char *name);
int gds_modify_placement(gds_structure *structure, const char *name, double x, double y, int strans, double angle,
                         double new_x, double new_y, int new_strans, double new_angle);
// layer and new_layer: "layer:datatype"; the new pair's entry is made when new.
int gds_modify_label(gds_structure *structure, const char *layer, const char *text, double x, double y,
                     const char *new_layer, double new_x, double new_y);

// ---- Label nets ----
// The shapes the labels of a structure name, grown through touching shapes
// of a layer and through the inferred-port layer pairs: one net per
// connected set, named "<label>:<k>" (k = 1, 2, ... per label string).
struct gds_net {
  char *name;                          // owned
  std::vector<gds_element *> members;  // copies of the context's tree, each once
  int shown;
};
struct gds_net_context {
  gds_qtree *gds_tree = nullptr;  // the tree whose copies the members are
  std::vector<gds_net *> list;    // net k at list[k - 1]
  std::unordered_map<std::string, int> names;  // net name -> k
};
// The nets of the tree's structure added to the context.
void gds_label_nets(gds_net_context *context, gds_qtree *qtree);
// The context's nets released, then the structure's tree built over all
// levels, its nets made and their members put in layer order; the tree is
// kept in the context and answered.  A tree the context held before is the
// caller's to release first.
gds_qtree *gds_build_nets(gds_net_context *context, gds_structure *structure);
void gds_sort_net_members(gds_net *net);
// The nets, their names and the tree released.
void gds_free_context(gds_net_context *context);
// icgds shortchecker: a sublist per net whose shapes other labels' nets
// share, its name and theirs, appended to the interpreter's result.
void gds_detect_shorts(Tcl_Interp *interp, gds_structure *structure);

// ---- Structure editing and listing ----
void gds_list_structs(Tcl_Interp *interp);
void gds_number_structs(Tcl_Interp *interp);
void gds_dump_struct(Tcl_Interp *interp, gds_structure *structure, int placements_only, int flags);
void gds_dump_struct_hierarchy(Tcl_Interp *interp, gds_structure *structure, int placements_only, int flags);
void gds_add_polygon(gds_structure *structure, int kind, int layer, int datatype, int count, const double *xs,
                     const double *ys, int property_count, const char *const *properties);
void gds_add_text(gds_structure *structure, int layer, int datatype, const char *text, double x, double y,
                  const char *presentation, int strans, double magnification, int property_count,
                  const char *const *properties);
void gds_add_placement(gds_structure *structure, const char *name, double x, double y, int strans, double angle);
int gds_delete_object(gds_structure *structure, int kind, int layer, int datatype, int count, const double *xs,
                      const double *ys, const char *text);
void gds_delete_layer(gds_structure *structure, gds_layer_entry *entry);
void gds_merge_layers(gds_structure *structure, gds_layer_entry *from_entry, gds_layer_entry *to_entry);
void gds_reorigin_struct(gds_structure *structure, double x, double y);
int gds_edit_object(Tcl_Interp *interp, gds_element *element, int argc, const char **argv);
void gds_sort_struct(gds_structure *structure);
int gds_flatten_labels(gds_structure *structure, YHASH *names, YHASH *layers, int verbose);
int gds_type2obj(const char *text);
char *gds_builtin_prop(int attribute, char *buffer);

// ---- Stream records ----
// Reals: eight-byte excess-64 base 16.
double calmaRealDecode(const unsigned char bytes[8]);
void CalmaOutReal(double value, unsigned char bytes[8]);
const char *calmaRecordName(int number);
// Token numbers of the grammar: FLOAT 257, INTEGER 258, STRING 259, the
// record names in alphabetical order from 260 (STRINGGDS for the STRING
// record), XY 316.  A stream's XY record gives XY, its point count and then
// its points in one token, XYPOINTS (317), whose value is the count.  A
// run of boundaries of one layer and points alone, five records each, is
// built by the token source as it reads them and comes as one token,
// WHOLEBOUNDARY (318); its value is the number of boundaries.
int gds_record_token(int record);

// The token source over a mapped stream.
struct gds_stream_source {
  const unsigned char *start = nullptr, *pos = nullptr, *end = nullptr;
  const char *file = nullptr;  // for messages
  int record = -1;             // record number being decoded
  long records = 0, bytes = 0; // records read, sum of their lengths
  const unsigned char *points = nullptr;  // those of the last XYPOINTS token or plain boundary
  int layer = 0, datatype = 0;            // those of the last plain boundary
  // Over a file's mapping: the pages before this are given back as the
  // read goes on (null: the data is no mapping).
  const unsigned char *released = nullptr;
};
// One token; its value in *integer, *number or *text (a new allocation the
// caller owns).
int gds_fast_lex(gds_stream_source *source, int *integer, double *number, char **text);
void gds_fast_free();
// The points of an XY record (count pairs of big-endian 32-bit stream
// units) given to the builder.
void gds_pt_run(const unsigned char *xy, int count);
// A plain boundary in one step, as BOUNDARY, LAYER, DATATYPE, XY and ENDEL
// build it: count points (1 to 8191) of the stream at xy.
void gds_plain_boundary(int layer, int datatype, const unsigned char *xy, int count);
// A stream converted to the text form (out may be null): 0 at ENDLIB, 1 on
// a read failure.
int CalmaReadFile(FILE *in, FILE *out);
int gds_read_units(FILE *in, double *user_units, double *meters);

// ---- Reading ----
int gds_read_ascii(const char *path, const char *cell, int binary);
int gds_line();
void gds_xtract_placement(const char *cell);

// ---- Layer map roles ----
// The definitions answer 0, or 1 after an error (a layer text that names no
// layer).
int parse_layer_datatype(const char *text, int *layer, int *datatype);
// 1 when the text names a pair (layer:datatype, a technology layer with a
// GDS2 number, or the design layer of an entry); 0 and an error otherwise.
int lookup_layer_datatype(const char *text, int *layer, int *datatype);
int gds_def_boundary(const char *layer, int hierarchical, int include_origin);
int gds_def_shared_boundary(const char *layer);
int gds_def_layer(const char *gdslayer, const char *name, int orient, int type, const char *colour, double spacing,
                   double width, int output, int merge);
int gds_def_rule(Tcl_Interp *interp, const char *name, const char *rule, const char *gdslayer, int output,
                 int substitute);
int gds_def_substitute(Tcl_Interp *interp, const char *replaced, const char *substitute);
int gds_def_port(const char *shape_layer, const char *text_layer);
int gds_undef_port(const char *shape_layer, const char *text_layer);
int gds_def_infer_port(const char *first, const char *second);
int gds_def_keepout(const char *due_to, const char *on, double spacing, double hollow, double overhang,
                     int simplify);
int gds_def_text(const char *text_layer, const char *presentation, const char *magnification, const char *assoc);
int gds_text_layer(int *layer, int *datatype, int *presentation, double *magnification, int use_assoc);
int gds_boundary_layer(int non_zero);
// Definition records of the layer map's trees.
struct gds_port_definition {
  int shape, text;  // entry indices
};
struct gds_inferred_definition {
  int first, second;  // shapes on first touching a port on second join it
};
struct gds_keepout_definition {
  int due_to, on;
  double spacing, hollow;  // design units; hollow -1: a full keepout
  int overhang, simplify;
};
// The entry a substitute stands for (the index itself when none).
int gds_replaced_of(int index);
// 1 when a port definition pairs the shape and text entries (both mapped
// through gds_replaced_of).
int gds_port_pair(int text_index, int shape_index);
// 1 when the layer-map entry is the text layer of some port definition.
int gds_is_port_text_layer(int index);
int gds_shared_boundary_layer(int non_zero);
int gds_layer_def_info_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv);

// ---- Writing ----
struct calma_property {
  int attribute;
  const char *text;
  calma_property *next;
};
void CalmaOutHeader(const char *library, gds_library *header, FILE *fp);
void Calma_WriteDefStruct(const char *name, gds_structure *structure, FILE *fp);
void Calma_WriteEndStruct(FILE *fp);
int CalmaWriteEnd(FILE *fp);
void Calma_WriteRefStruct(const char *name, FILE *fp, int strans, double angle, double x, double y,
                          calma_property *properties);
void CalmaOutStringRecord(int record, const char *text, FILE *fp, int maximum);
void calma_write_rect(int design_layer, double x1, double x2, double y1, double y2, calma_property *properties,
                      FILE *fp);
void calma_write_label(const char *text, int design_layer, double x, double y, FILE *fp, int vertical,
                       int must_associate, calma_property *properties);
void calma_write_placement(const char *name, const double box[4], double fx, double fy, int orientation, int centre,
                           FILE *fp);
void Calma_AddWriteProperty(int attribute, const char *text);
int CalmaWrite(const char *design, const char *library, const char *file, int flags, YDECK *references,
               YDECK *dummy_models, const char *assemble_dir, YHASH *include_set, YHASH *no_defs,
               YHASH *net_labels, int label_limit, double user_units, double meters, YHASH *substitutions);
int calma_write_top_struct(const char *top, const char *library, const char *file, int flags, YDECK *references,
                           YHASH *no_defs, YHASH *substitutions);

// ---- Routing ----
void output_gds_routes(FILE *fp, const char *base, int flags, YHASH *net_labels, int label_limit, YHASH *vias);
// A stream of the routed structures alone, into an open file (which the
// caller closes); nothing without routing.
void routing_write_gds(FILE *fp, int flags);
