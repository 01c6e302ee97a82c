// A probe the program tests load into a running router (Tcl's load): the
// command probe_subnets runs the pin-assignment driver on the design the
// router read and checks the router pins and subnets it built.  Its symbols
// come from the router program itself.
#include <tcl.h>

#include <string>

#include "pins.h"

namespace {

// The chain of a net of n >= 2 pins that is not global: n - 1 subnets, the
// k-th from the net's k-th router pin to the next, with their end marks.
bool chained(int n) {
  RouterNet *net = rnet(n);
  if (net->nsubnets != net->npins - 1) return false;
  for (int i = 1; i <= net->nsubnets; i++) {
    SUBNET *s = subnetsG[net->subnets[i]];
    if (!s->a || !s->b || s->net != n || s->a->pin->net != n || s->b->pin->net != n) return false;
    if (s->a->out_subnet != s->index || s->b->in_subnet != s->index || s->b->position != s->a->position + 1)
      return false;
    if (s->a->end != (i == 1 ? -1 : 0) || s->b->end != (i == net->nsubnets ? 1 : 0)) return false;
  }
  return true;
}

// Answers "nets <N> pins <P> subnets <S> unchained {<names>}": the nets of two
// or more pins, their router pins, the subnets built and the nets of two or
// more pins whose chain is missing or wrong.
int probe_subnets(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  virtual_pin_assignment(nullptr);
  int nets = 0, pins = 0;
  Tcl_Obj *unchained = Tcl_NewListObj(0, nullptr);
  Tcl_IncrRefCount(unchained);
  for (int n = 1; n <= numnetsG; n++) {
    int count = 0;
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) count++;
    if (count < 2 || net_global(n)) continue;
    nets++;
    pins += rnet(n)->npins;
    if (rnet(n)->npins != count || !chained(n))
      Tcl_ListObjAppendElement(interp, unchained, Tcl_NewStringObj(netarrayG[n]->name, -1));
  }
  std::string text = "nets " + std::to_string(nets) + " pins " + std::to_string(pins) + " subnets " +
                     std::to_string(numsubnetsG) + " unchained {" + Tcl_GetString(unchained) + "}";
  Tcl_DecrRefCount(unchained);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1));
  return TCL_OK;
}

}  // namespace

extern "C" int Subnetprobe_Init(Tcl_Interp *interp) {
  Tcl_CreateObjCommand(interp, "probe_subnets", probe_subnets, nullptr, nullptr);
  return TCL_OK;
}
