// The geometry store: objects (rectangles, polygons, paths) on layers, each
// cut into rectangles, and per layer a tile plane of their merged area.
#pragma once

#include "ytile.h"

enum {
  YGEOM_PATH = 1,
  YGEOM_POLYGON = 2,
  YGEOM_RECT = 3,
};

// One object, as callers read it.
struct YGEOM_OBJ {
  int n;          // point count
  double *x, *y;  // points 1..n
  int id;         // the object's number within the store, from 1
  void *client;   // free for the caller
  int kind;       // YGEOM_*
  int layer;
  YRECT *rects;   // rectangles 0..nrects-1 the object covers
  int nrects;
};

struct YGEOMSTATE;
struct YGEOMETRY {
  int layers;  // layers 1..layers
  YGEOMSTATE *state;
};

// A new store (store null) or the given one emptied and set to `layers`.
YGEOMETRY *Ygeometry_start(YGEOMETRY *store, int layers, int flag);
void Ygeometry_free(YGEOMETRY *store);
void Ygeometry_new_obj(YGEOMETRY *store, int kind);
void Ygeometry_layer(YGEOMETRY *store, int layer);  // for the next objects
void Ygeometry_width(YGEOMETRY *store, double width);
// Path ends: 0 flush with the end points, 2 extended by half the width,
// 4 extended by the start and end extensions.
void Ygeometry_pathstyle(YGEOMETRY *store, int style);
void Ygeometry_start_extension(YGEOMETRY *store, double value);
void Ygeometry_end_extension(YGEOMETRY *store, double value);
void Ygeometry_add_pt(YGEOMETRY *store, double x, double y);
// A rectangle object (whole: it need not be started or ended).
void Ygeometry_rect(YGEOMETRY *store, double x1, double y1, double x2, double y2);
void Ygeometry_rect2(YGEOMETRY *store, YRECT *rect);
// mode 1 keeps the object; 0 takes its area out of the layer again (as
// Ygeometry_erase_rect of each of its rectangles) without keeping it.
// Non-zero when the object is refused (a polygon that is not rectilinear, a
// path with a diagonal step, a layer out of range, no points).
int Ygeometry_obj_end(YGEOMETRY *store, int mode);
// Called with each object kept and its extent.
typedef void (*YGEOM_CALLBACK)(YGEOM_OBJ *object, double xmin, double ymin, double xmax, double ymax);
void Ygeometry_callback(YGEOMETRY *store, YGEOM_CALLBACK callback, int unused);
// The points (1-based) of the object kept last; answers their count, 0 when none.
int Ygeometry_point_info(YGEOMETRY *store, double **x, double **y);
// Takes a rectangle out of the current layer's merged area: later queries
// of the layer's area (its plane, rectangles and areas) see it erased, until
// objects are added over it again or the layer is re-initialised.  The
// objects themselves are kept as they are.
void Ygeometry_erase_rect(YGEOMETRY *store, double x1, double y1, double x2, double y2);
void Ygeometry_erase_rect2(YGEOMETRY *store, YRECT *rect);
// Forgets the layer's erasures: its area is its objects' again.
void Ygeometry_reinit_layer(YGEOMETRY *store, int layer);
// Grows the store to `layers` layers (never shrinks it); 0 when layers is negative.
int Ygeometry_realloc(YGEOMETRY *store, int layers);
// The layer's objects in the order they were added (start 1, then 0).
YGEOM_OBJ *Ygeometry_objects(YGEOMETRY *store, int layer, int start);
// The rectangles of one object, one per call (start 1, then 0).
YRECT *Ygeometry_enum_rects(YGEOMETRY *store, int layer, YGEOM_OBJ *object, int start);
// A plane whose solid tiles (data word 1) cover exactly the layer's objects;
// built on demand and owned by the store (callers may replace data words).
YTILEPLANE *Ygeometry_layer_plane(YGEOMETRY *store, int layer);
// The solid tiles of the layer plane under one object (each once), one per
// call (start 1, then 0).
YTILE *Ygeometry_enum_tiles(YGEOMETRY *store, int layer, YGEOM_OBJ *object, int start);
// The layer's merged area as rectangle objects, one per solid tile of its
// plane: four corners in the standard order (lower left first, upper right
// third), the rectangle in rects, ids from 1 (start 1, then 0).
YGEOM_OBJ *Ygeometry_rectangles(YGEOMETRY *store, int layer, int start);
// The merged areas of the layer (regions of its plane, as Yunbust_enum
// makes them, holes left out of the outline but not of the rectangles)
// that meet the window, touching included, lowest first; client is free
// for the caller and kept until the layer changes (start 1, then 0).
YGEOM_OBJ *Ygeometry_enum_area(YGEOMETRY *store, int layer, YRECT *window, int start);
// Builds the merged areas of a layer ahead of Ygeometry_enum_area.
void Yunbust_init_store(YGEOMETRY *store, int layer);

// Walks for drawing.  The function gets every solid tile of the layers that
// are drawn (all, until Ygeometry_draw_layer_state turns one off) in the box.
typedef void (*YGEOM_TILE_FUNC)(YTILE *tile, int layer, void *client);
void Ygeometry_draw(YGEOMETRY *store, YRECT *box, YGEOM_TILE_FUNC func, void *client);
// The box of all objects; 0 (and box unchanged) when there are none.
int Ygeometry_draw_bbox(YGEOMETRY *store, YRECT *box);
void Ygeometry_draw_layer_state(YGEOMETRY *store, int layer, int state);

// Rectangles joined back into outline polygons.  Yunbust_enum gives, per
// region of the union (rectangles that share an edge or overlap are one
// region; corner contact does not join), first its outline: clockwise, in
// the standard vertex order, with the region's rectangles (maximal
// horizontal strips) in rects; then the outline of each hole in it:
// counter-clockwise, no rectangles.  By the even-odd rule the outlines
// together cover exactly the union.  Regions come in the order of their
// first rectangle; ids count the outlines from 1.  start 1 begins the walk
// (recomputed after more rectangles were added), 0 goes on; null at the
// end.  The records belong to the un-buster.
struct YUNBUST;
YUNBUST *Yunbust_init(int unused);
void Yunbust_add_rect(YUNBUST *unbust, double x1, double y1, double x2, double y2);  // either corner order
YGEOM_OBJ *Yunbust_enum(YUNBUST *unbust, int start);
void Yunbust_free(YUNBUST *unbust);
