// The placement snapshot's cells drawn inside row instances, and the
// commands icread_placement and icdraw_dinsts.
#include <cstdlib>
#include <cstring>

#include "graphics.h"
#include "pictrel.h"
#include "yhash.h"
#include "ymessage.h"
#include "ystructure.h"

void draw_snapshot_cells(YINST *row_inst) {
  const char *model = row_inst->model->name;
  const char *colon = model ? strrchr(model, ':') : nullptr;
  const int row = colon ? atoi(colon + 1) : 0;
  if (!row) return;
  double left, bottom, right, top;
  Ystructure_inst_boundary(row_inst, &left, &bottom, &right, &top);
  for (void *d = Yhash_enumerate(placement_snapshot, 1); d; d = Yhash_enumerate(placement_snapshot, 0)) {
    const auto *c = static_cast<SnapshotCell *>(d);
    if (c->row != row) continue;
    const double x1 = left + c->offset, x2 = x1 + (c->urx - c->llx);
    _ICdrawLine(x1, bottom, x2, bottom, instance_detail_color, nullptr);
    _ICdrawLine(x2, bottom, x2, top, instance_detail_color, nullptr);
    _ICdrawLine(x2, top, x1, top, instance_detail_color, nullptr);
    _ICdrawLine(x1, top, x1, bottom, instance_detail_color, nullptr);
    if (gmodeG & GM_LABELS) {
      int w = 0, h = 0;
      ICstringSize(c->model, &w, &h);
      _ICdrawString(x1, bottom + h / 2.0, 2, c->model);
    }
  }
}

int icread_placement_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 2 && strcmp(argv[1], "-help") == 0)
    return print_help("icread_placement", {"Wrong # of args!\n", "icread_placement [placementFileName].\n"});
  Tcl_ResetResult(interp);
  return read_placement_file(argc == 2 ? argv[1] : nullptr, 1) ? TCL_OK : TCL_ERROR;
}

int icdraw_dinsts_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc != 2) return print_help("icdraw_dinsts", {"Wrong # of args!\n", "icdraw_dinsts {on|off}\n"});
  int on;
  if (Tcl_GetBoolean(interp, argv[1], &on) != TCL_OK) return TCL_ERROR;
  Tcl_ResetResult(interp);
  if (!on) {
    gmodeG &= ~GM_SNAPSHOT;
    return TCL_OK;
  }
  gmodeG |= GM_SNAPSHOT;
  if (!placement_snapshot && !read_placement_file(nullptr, 0)) return TCL_ERROR;
  return TCL_OK;
}
