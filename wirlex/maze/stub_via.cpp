// Stand-ins for via expansion until it lands: the search stays on its layer.
#include "maze.h"

void via_expander(MAZECTX *, EXPAND *, int) {}
int check_oversize_via(EXPAND *, YRECT *, int, int, RouterVia *, double *, YDECK *, int, YTILE *, int) { return 0; }
int via_length_limits(YRECT *, YRECT *, double, double, int) { return 0; }
bool samenet_expansion_check(int, EXPAND *, int, YRECT *, double *, int, YRECT *, RouterVia *, int) { return true; }
bool diffnet_stack_check(SpacingRule *, YRECT *, double *, RouterVia *) { return true; }
void check_illegal_via(ClSegment *, int) {}
