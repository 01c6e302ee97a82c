// Ports and keepouts cut into axis-parallel rectangles on layers, placed at
// an instance position and orientation, collected in a reusable buffer.
#pragma once
#include "structure.h"
#include "ytrans.h"

struct ICRECT {
  double x1, y1, x2, y2;
  int layer;  // ports: layer id; keepouts: routing index of the layer
};

// The shape offered to a filter before it is cut.
struct ICRECTS_SHAPE {
  double *x;  // polygon: 1-based point vectors
  double *y;
  int count;
  YRECT *rect;  // rectangle
  int is_rect;  // 1 rectangle, 0 polygon
};

// Non-zero skips the shape.
typedef int (*ICRECTS_FILTER)(ICRECTS_SHAPE *shape, int layer, void *user);

struct ICRECTS {
  int pool;         // block pool of the rectangle records
  int capacity;
  int count;        // records in use
  ICRECT **rects;   // 1..capacity
  void *user;       // passed to the filter
  ICRECTS_FILTER filter;
};

ICRECTS *ICrects_init(int capacity, void *user);
void ICrects_empty(ICRECTS *buffer);
void ICrects_free(ICRECTS *buffer);
void ICrects_filter_func(ICRECTS *buffer, ICRECTS_FILTER filter);
// placed bit 0 clear: the port's own points stay in model coordinates.
// Answer the new count.
int ICrects_port(ICRECTS *buffer, YPORT *port, double x, double y, YORIENT orient, int placed);
int ICrects_keepout(ICRECTS *buffer, YKEEPOUT *keepout, double x, double y, YORIENT orient,
                    int placed);
// 1 when the geometry is empty, else 0 with its box and layer.
int ICrects_pgeom_bbox(YPGEOM *geom, YRECT *box, int *layer);
// 1 when nothing counted.  *layer > 0 selects a layer; 0 or less takes the
// port's layer (0: else the first non-empty secondary layer) and receives it.
int ICrects_port_bbox(YPORT *port, YRECT *box, int *layer);
