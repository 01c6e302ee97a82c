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

// The planes the checks run on for a router mode (the real planes).
YTILEPLANE **verification_database(int mode);
// Fills the notches between shapes of a net (0: every net) on a routing
// layer (0: every one); a negative amount takes the layer's spacing; the
// fifth argument is 0.
constexpr int NOTCH_ROUTING_ONLY = 0x8;  // gaps between routing, not between two pins
constexpr int NOTCH_SINGLE_NETS = 0x10;  // each net by itself, not by mega net
int notch_fill(int net, int layer, double amount, double amount2, int, int flags);
// Fills the short jogs of every routing layer with a minimum-jog rule.
int jog_fill(int flags);
// The window's busy (1) and idle (0) status.
void tell_user_status(int busy);
