// STAND-IN: the global router's passes, its iteration loop and the
// detail-routing hand-off are not part of this version; each entry says so
// and leaves the design as read.
#include "groute.h"
#include "ymessage.h"

namespace {

void not_yet(const char *routine, const char *what) {
  Ymessage_print2(YMSG_PLAIN, routine, "%s is not available in this version.\n", what);
}

}  // namespace

void global_route_loop() { not_yet("icglobal_route", "Global routing"); }
void detail_route() { not_yet("icdetail_route", "The detail-routing hand-off"); }
void output_switchboxes() { not_yet("icdetail_route", "Switchbox output"); }
void exec_detail_route() { not_yet("icdetail_route", "The detail router run"); }
