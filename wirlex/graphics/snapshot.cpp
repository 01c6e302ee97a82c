// The placement snapshot's cells drawn inside row instances, and the
// commands icread_placement and icdraw_dinsts.
#include <cstdlib>
#include <cstring>

#include "graphics.h"
#include "pictrel.h"
#include "ymessage.h"
#include "ystructure.h"

void draw_snapshot_cells(YINST *row_inst) {
  const char *model = row_inst->model->name;
  const char *colon = model ? strrchr(model, ':') : nullptr;
  // The row number follows the model name's last colon: "row:12" gives 12. Without a colon or a
  // number it is 0, and nothing is drawn.
  const int row = colon ? atoi(colon + 1) : 0;
  if (!row) return;
  // snapshot_each takes a plain function pointer, so the lambda cannot capture; the row and its
  // box travel through `data`.
  struct Row {
    int row;
    double left, bottom, right, top;
  } r{row, 0, 0, 0, 0};
  Ystructure_inst_boundary(row_inst, &r.left, &r.bottom, &r.right, &r.top);
  snapshot_each(
      placement_snapshot,
      [](const SnapshotCell *c, void *data) {
        const Row &r = *static_cast<Row *>(data);
        if (c->row != r.row) return;
        // The offset counts from the first cell of the row's run: left 100, offset 30 and a cell
        // from 530 to 550 give 130 to 150. The height is the whole row's.
        const double x1 = r.left + c->offset, x2 = x1 + (c->urx - c->llx);
        _ICdrawLine(x1, r.bottom, x2, r.bottom, instance_detail_color, nullptr);
        _ICdrawLine(x2, r.bottom, x2, r.top, instance_detail_color, nullptr);
        _ICdrawLine(x2, r.top, x1, r.top, instance_detail_color, nullptr);
        _ICdrawLine(x1, r.top, x1, r.bottom, instance_detail_color, nullptr);
        if (gmodeG & GM_LABELS) {
          int w = 0, h = 0;
          ICstringSize(c->model, &w, &h);
          _ICdrawString(x1, r.bottom + h / 2.0, 2, c->model);
        }
      },
      &r);
}

int icread_placement_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 2 && strcmp(argv[1], "-help") == 0)
    return print_help("icread_placement", {"Wrong # of args!\n", "icread_placement [placementFileName].\n"});
  Tcl_ResetResult(interp);
  // Without a name the file is searched for by the design's name.
  return read_placement_file(argc == 2 ? argv[1] : nullptr, 1) ? TCL_OK : TCL_ERROR;
}

int icdraw_dinsts_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc != 2) return print_help("icdraw_dinsts", {"Wrong # of args!\n", "icdraw_dinsts {on|off}\n"});
  int on;
  if (Tcl_GetBoolean(interp, argv[1], &on) != TCL_OK) return TCL_ERROR;
  Tcl_ResetResult(interp);
  // Switching off keeps the snapshot in memory, so switching on again reads no file.
  if (!on) {
    gmodeG &= ~GM_SNAPSHOT;
    return TCL_OK;
  }
  gmodeG |= GM_SNAPSHOT;
  if (!placement_snapshot && !read_placement_file(nullptr, 0)) return TCL_ERROR;
  return TCL_OK;
}
