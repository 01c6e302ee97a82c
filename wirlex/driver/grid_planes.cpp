// The real planes rebuilt for the grid router: in the grid modes the
// routing lives in the grid, while the checks, the routing output and the
// window read the real planes.  The rebuild puts back the design (all of it
// with the instances, else the unused pins and net pins over the deleted
// routing) and writes the whole grid's routing into the planes.
#include <cstring>

#include "driver.h"
#include "input.h"
#include "keepin.h"
#include "pins.h"
#include "search.h"

namespace {

void record_unused_port(YGPIN *, YRECT *rect, int layer, YINST *, YMPIN *, YPORT *) { grRecordPinSpacing(layer, *rect, 0); }

}  // namespace

void grid_record_unused_ports(YINST *inst) { add_unused_mpins(PLANE_REAL, inst, 0, 0, record_unused_port, nullptr); }

void grBuildVerifyDatabase(int with_instances) {
  if (!ginfoG) {
    umodeG &= ~UMODE_GRID_IN_USE;
    return;
  }
  RouterTech *t = router_tech();
  if (with_instances) {
    verification_database(routerG);
    for (int l = 1; l <= t->nlayers; l++)
      if (rtilesG[l]) Ytile_empty(rtilesG[l]);
    add_insts_to_database(PLANE_REAL, 1, 0);
    add_keepins();
    add_virtual_keepins(0);
  } else {
    YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (int l = 1; l <= t->nlayers; l++)
      if (rtilesG[l]) tile_delete_area(PLANE_REAL, l, &all, -1, TD_METAL | TD_VIA, 1);
    for (int i = 1; i <= numinstsG; i++) {
      YINST *inst = instarrayG[i];
      if (!inst || !inst->model || is_switchbox(inst)) continue;
      if (!real_instance(inst) && strcmp(inst->name, "ICPSEUDOxxx1") != 0) continue;
      add_unused_mpins(PLANE_REAL, inst, 1, 0, nullptr, nullptr);
    }
    for (int n = 1; n <= numnetsG; n++)
      if (net_active(rnet(n))) restore_net_pins(n, 2, nullptr);
  }
  grWriteGridToPlanes();
  umodeG &= ~UMODE_GRID_IN_USE;
}
