// The routing store: prewiring and routing as shapes per net (vias, wire
// paths, rectangles and via arrays), grouped by net and net-group number,
// inside routing areas (the whole design, its top level, its pads or one
// numbered region).  The head of the area list is the current area.  The
// store is written as a DEF-like routing file by Yrouting_write, and its
// objects in DEF wiring form by Yrouting_output_objects for the DEF writer.
#pragma once
#include <cstdio>

struct YHASH;

// Shape codes, the low 6 bits of RoutingObject::flags.  The bits 0x08, 0x10
// and 0x20 of a wire or rectangle are its route attributes; a feed or
// keepout rectangle is the attribute bit alone.
enum {
  YROUTING_VIA = 1,
  YROUTING_WIRE = 2,
  YROUTING_RECT = 3,
  YROUTING_EXTENSION = 4,  // wire ends extended ("+")
  YROUTING_VIA_ARRAY = 5,
  YROUTING_WIRE_EXT = 6,   // YROUTING_WIRE | YROUTING_EXTENSION
  YROUTING_FEED = 0x08,
  YROUTING_KEEPOUT = 0x10,
  YROUTING_FLEXIBLE = 0x20,
  YROUTING_ATTRIBUTES = 0x38,
  YROUTING_SHAPE_MASK = 0x3f,
};

// Area modes; n >= 1 is region n.
enum {
  YROUTING_AREA_ENTIRE = 0,
  YROUTING_AREA_TOP = -1,
  YROUTING_AREA_UNDETERMINED = -2,
  YROUTING_AREA_PADS = -4,
};

// Origin modes of Yrouting_origin.
enum {
  YROUTING_ORIGIN_REGION = 0,   // set by the region reader
  YROUTING_ORIGIN_PROGRAM = 2,  // set by the programs
};

// Flags of Yrouting_write and Yrouting_output_objects.
enum {
  YROUTING_WR_RELATIVE = 0x2,  // coordinates relative to each area's origin
  YROUTING_WR_FIRST = 0x4,     // only the current area's die area and the first net
  YROUTING_WR_GLOBAL = 0x8,    // coordinates plus the origin
  YROUTING_WR_DEF = 0x20,      // DEF wiring form (Yrouting_output_objects)
  YROUTING_WR_ROWS = 0x80,     // write the rows
  YROUTING_WR_SNAP = 0x800,    // snap coordinates with Yscale_remove_epsilon
  // With YROUTING_WR_DEF: the special-wiring form, where every wire carries
  // its width (the layer's when it has none of its own) and an extended
  // wire gives half of it as the extension of each point.
  YROUTING_WR_SPECIAL = 0x1000,
};

// Wire path, rectangle, feed or keepout rectangle.
struct RoutingWire {
  double width;  // -1.0: the layer's default
  int count;     // points
  double *x;     // 1-based, x[1..count]
  double *y;
  int layer;     // layer id
  // Null while every point ends as the wire's shape says (flush, or half
  // the width with YROUTING_EXTENSION); else each point's own extension,
  // 1-based like the points, for a path whose points differ.
  double *ext;
};

// Via or via array.
struct RoutingVia {
  double x, y;
  int orient;   // orientation code 0..7
  char *name;   // the store's one copy of the name, shared by every via of that name
  int columns;  // via array only, in the via's unrotated frame
  int rows;
};

struct RoutingObject {
  RoutingObject *next;  // creation order within the group
  unsigned char flags;  // shape code in the low 6 bits
  union {
    RoutingWire wire;  // shapes 2, 3, 6, 8, 16 (with attribute bits)
    RoutingVia via;    // shapes 1, 5
  };
};

// One net group: the objects of one net with one group number and fixed flag.
struct RoutingGroup {
  char *name;               // deferred groups only (own copy), else null
  RoutingObject *objects;   // creation order
  RoutingGroup *next;       // next group of the same net
  unsigned int net : 31;    // design net index
  unsigned int fixed : 1;   // FIXED wiring
  int group;                // group number
  RoutingObject *last;      // the store's own: the last object appended, while
  unsigned long last_epoch; //   last_epoch is the store's (else the list is walked)
};

struct RoutingArea {
  double origin_x, origin_y;
  double frame_x1, frame_y1, frame_x2, frame_y2;
  char *name;                  // own copy
  int num_nets;                // size of the net-group vector
  RoutingGroup **nets;         // 1-based by design net index: each net's list of groups
  int mode;                    // YROUTING_AREA_* or a region number
  unsigned char origin_mode;   // YROUTING_ORIGIN_*
  unsigned char relative;      // frame relative to the origin (no operation sets it)
  YHASH *deferred;             // net name -> RoutingGroup, for nets not yet in the design
  void *graphics;              // what a window keeps over the area (Yrouting_graphics_freeG frees it)
  RoutingArea *next;
};

extern RoutingArea *YroutingG;
// Rises with every object made, changed or freed, every origin set and every
// area made or deleted: what was built over the store holds while it stays.
extern unsigned long Yrouting_changesG;
// Called for each area deleted whose graphics slot is set, before it goes.
extern void (*Yrouting_graphics_freeG)(RoutingArea *area);

// Rectangle callback of Yrouting_decompose_via_array: {x1, y1, x2, y2}.
typedef void (*YROUTING_RECT_FUNC)(const double rect[4], int layer, void *data);

// ---- Areas ----
// whence 0: always a new area; 1: reuse an area of that name and mode with
// its numbered groups deleted; 2: reuse it as it is.  Answers the current
// area, or null on a bad whence.
RoutingArea *Yrouting_init(const char *name, int mode, int whence);
// The mode Yrouting_init gives a name with mode -2: from the part after its
// last '_' ("top", "entire", "pads", or a number n > 0 after an optional 'R').
int Yrouting_name_mode(const char *name);
void Yrouting_origin(double x, double y, int origin_mode);
void Yrouting_frame(double x1, double y1, double x2, double y2);
// Null deletes every area; otherwise that area is unlinked and deleted.
void Yrouting_delete_areas(RoutingArea *area);
// all 0: only the groups with a non-zero group number.
void Yrouting_delete_nets(RoutingArea *area, int all);
void Yrouting_free_group(RoutingGroup *group);
void Yrouting_free_obj(RoutingObject *object);

// ---- Settings: a value that is not negative sets; each answers the setting ----
int Yrouting_net_create(int flag);
int Yrouting_net_nogroups(int flag);
double Yrouting_def_scale(double units);
int Yrouting_defer_routing(int flag);  // always sets

// ---- Groups and objects ----
// Selects (creating when needed) the current net group; null when refused.
RoutingGroup *Yrouting_net_group(const char *net, int group, int fixed);
// Appending restarts with object as the group's last one (null: the group's
// list is walked to its end on the first append).
void Yrouting_group_init(RoutingGroup *group, RoutingObject *object);
void Yrouting_group_cleanup();
// A new wire in the current group (null without one); it becomes the current wire.
RoutingObject *Yrouting_wire_init(const char *layer, int shape);
RoutingObject *Yrouting_wire_addto_group(RoutingGroup *group, int layer, int shape);
// A null wire means the current wire.  Each answers 1 when done, 0 without a wire.
int Yrouting_wire_width(RoutingObject *wire, double width);
int Yrouting_wire_layer(RoutingObject *wire, const char *layer);
// mode 3 (x, y); 1 x with the previous y; 2 y with the previous x.
int Yrouting_wire_pt(RoutingObject *wire, double x, double y, int mode);
// A point (x, y) with its own extension: YROUTING_HALF_WIDTH or an amount.
// The wire keeps each point's extension once one differs from its shape's.
constexpr double YROUTING_HALF_WIDTH = -1.0;
int Yrouting_wire_pt_ext(RoutingObject *wire, double x, double y, double extension);
// The extension of the wire's point i (1-based).
double Yrouting_wire_point_ext(const RoutingObject *wire, int i);
int Yrouting_wire_rect(RoutingObject *wire, double x1, double y1, double x2, double y2);
int Yrouting_wire_feed_rect(RoutingObject *wire, double x1, double y1, double x2, double y2);
int Yrouting_wire_keepout(RoutingObject *wire, double x1, double y1, double x2, double y2);
// A rectangle as the routing files write it, with its attribute bits: FEED
// alone makes a feed rectangle, KEEPOUT alone a keepout, anything else a
// plain rectangle; the other attribute bits stay on the object.
int Yrouting_wire_marked_rect(RoutingObject *wire, double x1, double y1, double x2, double y2, int bits);
// Add to the current group; null without one.
RoutingObject *Yrouting_via(const char *name, double x, double y, int orient);
RoutingObject *Yrouting_via_array(const char *name, double x, double y, int orient, int columns,
                                  int rows);
RoutingObject *Yrouting_object();
// Reports the cut and metal rectangles of a via array, offset by (dx, dy).
void Yrouting_decompose_via_array(RoutingObject *object, double dx, double dy,
                                  YROUTING_RECT_FUNC callback, void *data);

// ---- Output ----
// Writes the group's objects (header before the first one, when first is
// set); answers the updated first flag.
int Yrouting_output_objects(FILE *file, int net, RoutingGroup *group, int flags, double offset_x,
                            double offset_y, int first, const char *header);
// Writes the whole store as a routing file.  Answers 1, or 0 after a message
// (bad units, a file that cannot be opened).
int Yrouting_write(const char *file, double units, int flags);

// ---- Store state, shared by the store's own units ----
struct RoutingStoreState {
  RoutingGroup *group = nullptr;      // current net group
  RoutingObject *object = nullptr;    // current object
  RoutingObject *wire = nullptr;      // current wire
  YHASH *via_names = nullptr;         // via name -> its one copy, until the last area goes
  int indexed = 0;      // groups found by design net index (the area was made with nets)
  int create = 0;       // nets missing from the design are created
  int defer = 0;        // nets missing from the design are kept by name
  int nogroups = 0;     // net names carry their ":n" group suffix
  double def_units = 0; // DEF units of the last Yrouting_write
};
extern RoutingStoreState Yrouting_storeG;
