// Tracing a net through the planes: the tiles electrically connected to a
// start tile, over touching metal on a layer and through via cuts to the
// layers above and below.
#pragma once
#include "planes.h"

struct YHASH;

// The target vectors handed to trace_net (and their sizes), made by the
// design input for the most pin tiles of a net.
extern void **target_arrayG, **area_arrayG;
extern int target_sizeG, area_sizeG;
// Appends an entry to one of the two arrays (target_arrayG or area_arrayG,
// with its size) holding `count` entries, and ends them with a null; the
// array doubles when full.
void target_array_append(void ***array, int *size, int *count, void *entry);

extern int report_netG;  // while verifying: only shorts that involve this net are reported

// flags 0x1: enter tiles of other nets; 0x2: every tile entered goes into
// the result; 0x4: the result holds only start.  The caller frees the hash.
YHASH *trace_net(YTILEPLANE **planes, YTILE *start, YTILE **targets, void *ignored, int net, int size, int flags);
// The older recursive tracer: a rip-up marker is crossed where the pieces on
// either side overlap it in x by at least a wire width.  flags 0x4 gives an
// empty result.  The caller frees the hash.
YHASH *trace_net_recursive(YTILEPLANE **planes, YTILE *start, YTILE **targets, void *ignored, int net, int size,
                           int flags);
// Takes out of `tiles` (a net's tiles, keyed by tile) every tile that stays
// connected to start or a target when everything inside `area` is cut away;
// what is left was cut off.  flags 0x10: the tiles lie in the real planes,
// else in the realroute planes (the real ones in full repaint mode).  Uses
// and empties the temp planes.
YHASH *trace_net_area(YTILE *start, YTILE **targets, int net, YRECT *area, YHASH *tiles, int flags);
