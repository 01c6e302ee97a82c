// What the tile plane's own source files share beyond ytile.h.
#pragma once

#include "ytile.h"

// A new tile record of the plane (from its recycled tiles or its blocks),
// counted among its tiles; its stitches are the caller's to set.
YTILE *Ytile_new_tile(YTILEPLANE *plane, double x, double y, void *data);
