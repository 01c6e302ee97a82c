// The router's output: the routing file (design, die, rows, placed
// instances, the routed shapes of the nets and the keep areas, in a DEF-like
// text that the routing restore reads back) and centerline wiring, the
// routed rectangles of a net turned into paths along their middle.
#pragma once
#include <tcl.h>

#include <cstdio>

#include "planes.h"

struct YHASH;

// Option bits of output_routing (icoutput starts from OUTPUT_DEFAULT).
constexpr int OUTPUT_NOTCH = 0x01;
constexpr int OUTPUT_PREPROCESS = 0x04;
constexpr int OUTPUT_CENTERLINE = 0x08;
constexpr int OUTPUT_KEEPOUTS = 0x10;
constexpr int OUTPUT_EXCLUDE = 0x20;
constexpr int OUTPUT_MAGIC = 0x40;
constexpr int OUTPUT_DEFAULT = 0x15;

// Writes the routing file; `nets` (keys: net records) selects the nets, or
// with OUTPUT_EXCLUDE the nets left out; null: every net.  0 when written,
// 1 when the file could not be opened (reported; nothing else changes).
int output_routing(const char *file, int options, YHASH *nets);
void output_via(FILE *fp, YTILE *tile);
// The centre of a via tile in the file's axis order; 0 when it has none.
int find_via_center(YTILE *tile, RouterVia *via, double *x, double *y);
const char *fh2def_orient(int code);
// A number of the routing file: the internal value in file units and a blank.
void output_number(FILE *fp, double value);

// Option bits of centerline_trace.
constexpr int CENTERLINE_TCL_SHORT_VIAS = 0x02;
constexpr int CENTERLINE_MAGIC = 0x04;
constexpr int CENTERLINE_PLANES_ONLY = 0x08;
constexpr int CENTERLINE_PIN_METAL = 0x10;
constexpr int CENTERLINE_KEEP_FULL = 0x20;
// With a tile set, `output` is a FILE and the set's tiles of the net are
// written as DEF wiring; without one it is a Tcl interpreter and each path
// and via is appended to its result.  Always 0.
int centerline_trace(void *output, int net, YHASH *tiles, int options);

