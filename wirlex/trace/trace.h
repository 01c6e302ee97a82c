// Tracing a net through the planes: the tiles electrically connected to a
// start tile, over touching metal on a layer and through via cuts to the
// layers above and below.
#pragma once
#include "planes.h"

struct YHASH;

extern int report_netG;  // while verifying: only shorts that involve this net are reported

// flags 0x1: enter tiles of other nets; 0x2: every tile entered goes into
// the result; 0x4: the result holds only start.  The caller frees the hash.
YHASH *trace_net(YTILEPLANE **planes, YTILE *start, YTILE **targets, void *ignored, int net, int size, int flags);
