// Stand-in for the pin-assignment service still to come: the undersize-pin
// check.  It goes when its service lands.
#include "pins.h"
#include "ymessage.h"

void pin_width_check() {
  if (rmodeG & RMODE_FIX_UNDERSIZE_PINS)
    Ymessage_print(YMSG_WARNING, "pin_width_check", "The undersize-pin check is not available in this version.\n");
}
