// A probe the program tests load into a running router (Tcl's load): the
// pin-assignment driver run the way the routing commands and the library
// prerouting run it, the mode bits those commands set, and questions about
// the virtual pins and net boxes it leaves.  Its symbols come from the
// router program itself.
#include <tcl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "pins.h"

namespace {

int text(Tcl_Interp *interp, const std::string &s) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(s.c_str(), -1));
  return TCL_OK;
}

// probe_modes <rmode bits> <umode bits> [<rmode bits cleared>]: the bits
// are set (the router starts with virtual-pin assignment off).
int modes_cmd(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (argc != 3 && argc != 4) return TCL_ERROR;
  rmodeG |= static_cast<int>(std::strtoul(argv[1], nullptr, 0));
  umodeG |= static_cast<int>(std::strtoul(argv[2], nullptr, 0));
  if (argc == 4) rmodeG &= ~static_cast<int>(std::strtoul(argv[3], nullptr, 0));
  return TCL_OK;
}

// probe_align [<layer>]: the -pin_align layer of the library prerouting,
// set when given; answers it.
int align_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc > 1) preroute_align_layerG = std::atoi(argv[1]);
  return text(interp, std::to_string(preroute_align_layerG));
}

bool own_tile(YGPIN *p, const PinTile *t) {
  RouterGpin *g = rpin(p);
  return t && t >= g->tiles + 1 && t <= g->tiles + g->ntiles;
}

// probe_assign [instance]: the driver for the design or one cell; answers
// "assigned <0|1> subnets <S> vpins <V> reached <R> own <O>": the router
// pins with a virtual pin, those reached there, and those reached at one of
// their own tiles.
int assign_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  YINST *inst = argc > 1 ? Ystructure_inst_find(argv[1]) : nullptr;
  if (argc > 1 && !inst) return text(interp, "no such instance"), TCL_ERROR;
  tiledata_routing_init(0, 1);
  virtual_pin_assignment(inst);
  int vpins = 0, reached = 0, own = 0;
  for (int i = 1; i <= numpinsG; i++) {
    ROUTERPIN *r = router_pin(garrayG[i]);
    if (!r || !r->vpin) continue;
    vpins++;
    if (r->vpin->assigned) reached++;
    if (r->vpin->assigned && own_tile(garrayG[i], r->vpin->tile)) own++;
  }
  return text(interp, "assigned " + std::to_string(vpins_assigned()) + " subnets " + std::to_string(numsubnetsG) +
                          " vpins " + std::to_string(vpins) + " reached " + std::to_string(reached) + " own " + std::to_string(own));
}

// probe_netbox <net name>: how far the net's box reaches past its pins'
// tiles on the left, bottom, right and top, in largest pitches.
int netbox_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  int net = argc == 2 ? tcl_parse_net(interp, argv[1]) : 0;
  if (!net) return TCL_ERROR;
  YRECT box = {1e30, 1e30, -1e30, -1e30};
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
    for (int i = 1; i <= rpin(p)->ntiles; i++) {
      const YRECT &r = rpin(p)->tiles[i].rect;
      box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
    }
  RouterNet *n = rnet(net);
  double pitch = router_tech()->max_pitch;
  char out[128];
  snprintf(out, sizeof out, "%g %g %g %g", (box.x1 - n->xmin) / pitch, (box.y1 - n->ymin) / pitch,
           (n->xmax - box.x2) / pitch, (n->ymax - box.y2) / pitch);
  return text(interp, out);
}

// probe_wall <instance> <pin> <margin>: an obstacle ring round the pin's
// first tile on layer 1, `margin` microns wide and as far from it, and the
// ring's whole box blocked on the layers above.
int wall_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  YINST *inst = argc == 4 ? Ystructure_inst_find(argv[1]) : nullptr;
  if (!inst) return TCL_ERROR;
  YGPIN *pin = inst->pins;
  while (pin && std::string(pin->mpin->name) != argv[2]) pin = pin->next;
  if (!pin || rpin(pin)->ntiles < 1) return text(interp, "no such pin"), TCL_ERROR;
  YRECT in = rpin(pin)->tiles[1].rect;
  double m = Yscale_in(std::atof(argv[3]));
  in = {in.x1 - m, in.y1 - m, in.x2 + m, in.y2 + m};
  YRECT out = {in.x1 - m, in.y1 - m, in.x2 + m, in.y2 + m};
  YRECT walls[4] = {{out.x1, out.y1, in.x1, out.y2},
                    {in.x2, out.y1, out.x2, out.y2},
                    {in.x1, out.y1, in.x2, in.y1},
                    {in.x1, in.y2, in.x2, out.y2}};
  for (YRECT &w : walls) tile_create(PLANE_REAL, 1, &w, 0, TD_OBS);
  for (int l = 2; l <= router_tech()->nrouting; l++) tile_create(PLANE_REAL, l, &out, 0, TD_OBS);
  convert_to_contours(nullptr);
  return TCL_OK;
}

}  // namespace

extern "C" int Pinprobe_Init(Tcl_Interp *interp) {
  Tcl_CreateCommand(interp, "probe_modes", modes_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_assign", assign_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_align", align_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_netbox", netbox_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_wall", wall_cmd, nullptr, nullptr);
  return TCL_OK;
}
