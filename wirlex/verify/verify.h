// Verification, rule repair and the router's window: what the other areas
// of the router call.
#pragma once

// 1 when the value is not a whole multiple of the grid, else 0.
int off_grid(double value, double grid);
// The plane kind that holds the real routing planes (always the real kind).
int router_planes(int engine);

struct YTILEPLANE;
// Paints the shapes of `from`, shrunk by the half widths, into `to` (which
// is emptied first).
void width_process_shrink(YTILEPLANE *from, YTILEPLANE *to, double hx, double hy);
