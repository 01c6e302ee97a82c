// A probe the program tests load into a running router (Tcl's load): the
// real planes as text, to tell that a repair left them exactly as they
// were, and an obstruction painted into the free space of a layer.  Its
// symbols come from the router program itself.
#include <tcl.h>

#include <cstdlib>
#include <string>

#include "driver.h"
#include "yscale.h"

namespace {

// probe_planes: every tile with data of every layer, in the planes' order.
int planes_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  RouterTech *t = router_tech();
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  std::string text;
  for (int l = 1; l <= t->nlayers; l++)
    for (YTILE *tile = Ytile_enumerate(rtilesG[l], &all, nullptr); tile; tile = Ytile_enumerate(rtilesG[l], &all, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d) continue;
      YRECT r;
      Ytile_rect_orient(rtilesG[l], tile, &r);
      char line[160];
      snprintf(line, sizeof line, "%d %d %x %.0f %.0f %.0f %.0f\n", l, d->net, d->flags, r.x1, r.y1, r.x2, r.y2);
      text += line;
    }
  Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
  return TCL_OK;
}

// probe_block <routing layer index> x1 y1 x2 y2: the layer's free space in
// the box (microns) an obstruction.
int block_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc != 6) return TCL_ERROR;
  double v[4];
  for (int i = 0; i < 4; i++) v[i] = Yscale_in(std::atof(argv[i + 2]));
  YRECT box = {v[0], v[1], v[2], v[3]};
  tile_create_back(0, PLANE_REAL, std::atoi(argv[1]), &box, 0, TD_OBS, 0);
  convert_to_contours(nullptr);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

}  // namespace

extern "C" int Planeprobe_Init(Tcl_Interp *interp) {
  Tcl_CreateCommand(interp, "probe_planes", planes_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_block", block_cmd, nullptr, nullptr);
  return TCL_OK;
}
