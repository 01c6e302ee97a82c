// A probe the program tests load into a running router (Tcl's load): a seed
// for the library's random sequence, and a check that no two nets' routing
// comes closer than the spacing rules allow.  Its symbols come from the
// router program itself.
#include <tcl.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "driver.h"
#include "yrandom.h"

namespace {

// probe_seed <n>
int seed_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc != 2) return TCL_ERROR;
  Yset_random_seed(static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)));
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// probe_spacing_conflicts: pairs of routing tiles of different nets on one
// routing layer closer than the layer's spacing (touching pins of their
// own net aside).
int conflicts_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  RouterTech *t = router_tech();
  int conflicts = 0;
  YRECT all = {-8796093022208.0, -8796093022208.0, 8796093022208.0, 8796093022208.0};
  for (int l = 1; l <= t->nrouting; l++) {
    struct Piece {
      YRECT r;
      int net;
      bool wire;
    };
    std::vector<Piece> pieces;
    for (YTILE *tile = Ytile_enumerate(rtilesG[l], &all, nullptr); tile; tile = Ytile_enumerate(rtilesG[l], &all, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d || d->net < 1 || !(d->flags & (TD_METAL | TD_VIA))) continue;
      Piece p{{}, d->net, true};
      Ytile_rect_orient(rtilesG[l], tile, &p.r);
      pieces.push_back(p);
    }
    const double s = common_spacing(l, 0, 0);
    for (size_t i = 0; i < pieces.size(); i++)
      for (size_t j = i + 1; j < pieces.size(); j++) {
        const Piece &a = pieces[i], &b = pieces[j];
        if (a.net == b.net) continue;
        double dx = std::max(0.0, std::max(a.r.x1, b.r.x1) - std::min(a.r.x2, b.r.x2));
        double dy = std::max(0.0, std::max(a.r.y1, b.r.y1) - std::min(a.r.y2, b.r.y2));
        if (dx * dx + dy * dy < s * s - 1e-5) conflicts++;
      }
  }
  Tcl_SetObjResult(interp, Tcl_NewIntObj(conflicts));
  return TCL_OK;
}

}  // namespace

extern "C" int Fastprobe_Init(Tcl_Interp *interp) {
  Tcl_CreateCommand(interp, "probe_seed", seed_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_spacing_conflicts", conflicts_cmd, nullptr, nullptr);
  return TCL_OK;
}
