// The exhaustive search of a prerouted cell's virtual pin positions, which
// this version does not have: it says so and finds nothing.
#include "pins.h"
#include "ymessage.h"

int preroute_enum_states(VPINSIDE *, int wide) {
  if (!wide)
    Ymessage_print(YMSG_ERROR, "preroute_enum_states",
                   "The exhaustive search of pin positions is not available in this version.\n");
  return 0;
}
