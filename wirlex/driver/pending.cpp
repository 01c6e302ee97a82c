// Stand-ins for the areas of the router that are still to come: the lazy
// router, rip-up, the rest of the verifier and core processing.  The
// routing engines report that they are not there; the services the design
// input and the routing-file writer call leave the planes as they are.
// Each goes when its area lands.
#include <cstring>

#include "driver.h"
#include "input.h"
#include "yhash.h"
#include "ymessage.h"

int wide_wire_keepouts(Tcl_Interp *, YTILEPLANE **, int, int) {
  not_available("wide_wire_keepouts", "wide-wire keepout extraction");
  return TCL_ERROR;
}
