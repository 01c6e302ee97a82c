// Stand-ins for the pin-assignment services still to come: the undersize-pin
// check, the barrier along a two-row channel's cut line and the rebuild of
// the real planes.  Each goes when its service lands.
#include "pins.h"
#include "ymessage.h"

void pin_width_check() {
  if (rmodeG & RMODE_FIX_UNDERSIZE_PINS)
    Ymessage_print(YMSG_WARNING, "pin_width_check", "The undersize-pin check is not available in this version.\n");
}
void add_cut_line_barrier() {}
void reset_real_planes() {}
