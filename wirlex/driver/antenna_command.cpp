// The icantenna command: the default gate and diffusion areas, the antenna
// constraint of a pin, the pin statistics of a net, the highest layer on
// each gate's path from a driver, and the repairs by rerouting.
#include <tcl.h>

#include <cstdlib>
#include <cstring>

#include "verify.h"
#include "driver.h"
#include "maze.h"
#include "pins.h"
#include "repair.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

// Runs the icantenna Tcl command. The entry point at the bottom matches the first word against a
// table and passes the whole word list to one handler, which checks its own argument count, turns
// words into nets, pins or layers, and either reads or sets antenna data or starts a repair.
// Failures are printed through Ymessage and end in TCL_ERROR, while answers go back as the
// interpreter result. The handlers share the default areas and the net array, with areas held in
// internal units and scaled only where words come in or text goes out.
constexpr const char *kAntenna = "icantenna";

// Returns TCL_ERROR even when the user asked for help, so a script that passes -help sees a failed
// command.
int usage() {
  static const char *const kLines[] = {
      "icantenna constraint <instance> <modelPinName> [constraint] : set and/or return the area constraint for pin.",
      "icantenna default_gate_area [value] : sets/returns the gate area of a pin when no data has been specified.\n",
      "icantenna default_diffusion_area [value] : sets/returns the diffusion area of a pin when no data has been "
      "specified.\n",
      "icantenna fix <netName> <layer> {geom} : fix antenna rule problems.",
      "icantenna input <net> : verify that the input requirements are met.",
      "icantenna max_layer <net> : returns the maximum layer for each pin of the net.",
      "icantenna max_layer <instance> <modelPinName> : returns the maximum layer from pin to driver for current route. "
      "Returns 0 if pin is an output.",
      "icantenna route <instance> <modelPinName> <layer> <constraint> : reroutes connection from pin such that "
      "constraint is not violated.",
      "icantenna update_defaults [<net>] : updates any pin which has missing gate or diffusion area values with the "
      "default values.  By default, all nets are processed.  If the net option is specified, only the net supplied "
      "will be updated.",
      "icantenna verify [-all] <net> : returns the pins which have antenna rule violations. The -all option returns "
      "the current state of all pins."};
  Ymessage_print(YMSG_ERROR, kAntenna, "Wrong # of args!\n");
  for (const char *line : kLines) Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
  return TCL_ERROR;
}

// The text is copied into the returned string before the local buffer goes out of scope, so
// callers may keep it.
std::string area_text(double v) {
  char buffer[64];
  return Yscale_out_area(buffer, v, 0);
}

// A net word: a net name, else a decimal index; 0 after the error message.
int net_word(Tcl_Interp *interp, const char *word) {
  // The name lookup comes first and its leftover interpreter result is cleared, because a failed
  // lookup here may still be a valid index.
  int net = tcl_parse_net(interp, word);
  Tcl_ResetResult(interp);
  if (!net) {
    char *end = nullptr;
    long n = strtol(word, &end, 10);
    // The number must take up the whole word: "12" gives 12, while "12a" stops at the "a" and
    // gives 0, which is reported as not found. "-3" parses, and is then refused by the range check
    // below.
    net = end != word && !*end ? static_cast<int>(n) : 0;
  }
  if (!net) {
    Ymessage_print2(YMSG_ERROR, kAntenna, "Could not find net:%s\n", word);
    return 0;
  }
  if (net < 1 || net > numnetsG) {
    Ymessage_print2(YMSG_ERROR, kAntenna, "Net:%s does not exist.\n", word);
    return 0;
  }
  return net;
}

// The nets a subcommand works on: the net word's set, else every net.
bool subcommand_nets(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], std::vector<int> &nets) {
  // Any word count other than three selects every net. The indices start at 1, as net 0 stands for
  // "no net" throughout this file.
  if (objc == 3) {
    int net = net_word(interp, Tcl_GetString(objv[2]));
    if (!net) return false;
    nets = antenna_build_net_set(net, nullptr);
  } else {
    for (int n = 1; n <= numnetsG; n++) nets.push_back(n);
  }
  return true;
}

// Needs at least three words, since the instance name is read without a check. A missing pin word
// ends in the same error and null return as an unknown pin.
YGPIN *instance_pin(int objc, Tcl_Obj *const objv[]) {
  const char *name = Tcl_GetString(objv[2]);
  YINST *inst = Ystructure_inst_find(name);
  if (!inst) {
    Ymessage_print2(YMSG_ERROR, kAntenna, "Could not find instance specified:%s\n", name);
    return nullptr;
  }
  YGPIN *pin = objc > 3 ? find_inst_pin(inst, Tcl_GetString(objv[3])) : nullptr;
  if (!pin) Ymessage_print2(YMSG_ERROR, kAntenna, "Could not find instance pin:%s\n", objc > 3 ? Tcl_GetString(objv[3]) : "");
  return pin;
}

// A default that may not be negative: a negative value is refused and the
// default kept.
int set_default(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], double &value, const char *negative) {
  // With no value word the default is only read. The sign is tested before scaling and before the
  // assignment, so a refused or unparsable value leaves the old default in place; zero is
  // accepted.
  if (objc > 2) {
    double v = 0;
    if (Tcl_GetDoubleFromObj(interp, objv[2], &v) != TCL_OK) return TCL_ERROR;
    if (v < 0) {
      Ymessage_print(YMSG_ERROR, kAntenna, negative);
      Tcl_SetObjResult(interp, Tcl_NewStringObj(negative, -1));
      return TCL_ERROR;
    }
    value = Yscale_area_in(v);
  }
  // The answer is scaled back from the stored value, so a set returns what was actually kept and
  // not an echo of the word typed.
  Tcl_SetObjResult(interp, Tcl_NewStringObj(area_text(value).c_str(), -1));
  return TCL_OK;
}

// The constraint lives on the ports of the pin's mpin, not on the pin itself, so pins that share
// an mpin share the value too.
int constraint(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 4) {
    Ymessage_print2(YMSG_ERROR, kAntenna, "Not enough arguments for the %s constraint command.\n", kAntenna);
    return TCL_ERROR;
  }
  YGPIN *pin = instance_pin(objc, objv);
  if (!pin) return TCL_ERROR;
  if (objc == 5) {
    double v = 0;
    if (Tcl_GetDoubleFromObj(interp, objv[4], &v) != TCL_OK) return TCL_ERROR;
    const double area = Yscale_area_in(v);
    RouterTech *t = router_tech();
    // Turns the area into the length of minimum-width wire on layer 1 that would cover it. With
    // width 0.2 and pitch 0.5, an area of 0.4 is a length of 2, below the limit of 2.5, so it
    // warns; an area of 1 is a length of 5 and passes. A zero width counts as length 0. The
    // warning does not stop the value from being set.
    const double length = t->width[1] > 0 ? area / t->width[1] : 0;
    if (length < 5 * t->pitch[1]) {
      Ymessage_print(YMSG_WARNING, kAntenna, "Unreasonably small constraint for antenna routing.\n");
      Ymessage_print2(YMSG_WARNING, nullptr, "Distance %s is less than 5 grid units (%s) of layer:%s\n",
                      verify_length(length).c_str(), verify_length(5 * t->pitch[1]).c_str(), router_layer_name(1));
    }
    for (YPORT *p = pin->mpin->ports; p; p = p->next)
      if (!p->cover && !(p->flags & YPORT_KEEPOUT)) rport(p)->antenna_constraint = area;
  }
  // Built after any set, so the list shows the new values. It skips the same cover and keepout
  // ports as the loop above, giving one name and area pair per remaining port, with an empty name
  // for an unnamed one.
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  for (YPORT *p = pin->mpin->ports; p; p = p->next) {
    if (p->cover || (p->flags & YPORT_KEEPOUT)) continue;
    Tcl_Obj *pair[2] = {Tcl_NewStringObj(p->name ? p->name : "", -1),
                        Tcl_NewStringObj(area_text(rport(p)->antenna_constraint).c_str(), -1)};
    Tcl_ListObjAppendElement(interp, list, Tcl_NewListObj(2, pair));
  }
  Tcl_SetObjResult(interp, list);
  return TCL_OK;
}

// The four counts are independent: one pin can add to several of them, or to none. The result
// alternates names and numbers, so a script can read it as a Tcl dict.
int input(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  std::vector<int> nets;
  if (!subcommand_nets(interp, objc, objv, nets)) return TCL_ERROR;
  int unknown = 0, drivers = 0, gates = 0, diffusions = 0;
  for (int n : nets)
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      // Just the low four bits of the type are compared, so 0x11 counts here as well as 0x01.
      if ((p->mpin->type & 0xf) == 1) unknown++;
      if (antenna_driver_pin(p) && !antenna_design_port_pin(p)) drivers++;
      bool gate = false, diffusion = false;
      for (YPORT *q = p->mpin->ports; q; q = q->next) {
        if (q->cover || (q->flags & YPORT_KEEPOUT)) continue;
        gate |= q->gate_area > 0;
        diffusion |= q->diff_area > 0;
      }
      // Added once per pin after its ports are scanned, so a pin with three gate ports still
      // counts as one.
      gates += gate, diffusions += diffusion;
    }
  std::string out = "unknown_pins " + std::to_string(unknown) + " driver_pins " + std::to_string(drivers) +
                    " pins_with_gate_area " + std::to_string(gates) + " pins_with_diffusion_area " +
                    std::to_string(diffusions);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

int max_layer(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc == 3) {
    int net = net_word(interp, Tcl_GetString(objv[2]));
    if (!net) return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(antenna_max_layer(antenna_build_net_set(net, nullptr), net)));
    return TCL_OK;
  }
  if (objc == 4) {
    YGPIN *pin = instance_pin(objc, objv);
    if (!pin) return TCL_ERROR;
    // Reads the layer already stored on the pin, whereas the net form above works its answer out
    // on the spot. This value is only as current as the last step that set it.
    Tcl_SetObjResult(interp, Tcl_NewIntObj(rpin(pin)->antenna_layer));
    return TCL_OK;
  }
  Ymessage_print(YMSG_ERROR, kAntenna, "wrong number of arguments to the max_layer subcommand.\n");
  return TCL_ERROR;
}

// Fills gaps only: an area above zero is kept, so running it again with the same defaults changes
// nothing. Drivers receive a diffusion area and other pins a gate area; design port pins are left
// alone.
int update_defaults(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  std::vector<int> nets;
  if (!subcommand_nets(interp, objc, objv, nets)) return TCL_ERROR;
  for (int n : nets)
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      if (antenna_design_port_pin(p)) continue;
      const bool driver = antenna_driver_pin(p);
      for (YPORT *q = p->mpin->ports; q; q = q->next) {
        if (q->cover || (q->flags & YPORT_KEEPOUT)) continue;
        if (driver && q->diff_area <= 0) q->diff_area = static_cast<float>(antenna_default_diffusion_areaG);
        if (!driver && q->gate_area <= 0) q->gate_area = static_cast<float>(antenna_default_gate_areaG);
      }
    }
  return TCL_OK;
}

// The router's pins and planes made ready for a repair.
void prepare_repair() {
  virtual_pin_assignment(nullptr);
  tiledata_routing_init(0, 1);
}

// icantenna fix <net> <layer> {x1 y1 x2 y2}
int fix(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 5) {
    Ymessage_print2(YMSG_ERROR, kAntenna, "Wrong number of arguments to %s fix command\n", kAntenna);
    return TCL_ERROR;
  }
  const int net = net_word(interp, Tcl_GetString(objv[2]));
  if (!net) return TCL_ERROR;
  const char *word = Tcl_GetString(objv[3]);
  // The word is tried as a layer name first and as a whole decimal number second, as for nets.
  int id = _Yreadpar_layer2id(word, 0);
  if (id < 1) {
    char *end = nullptr;
    long n = strtol(word, &end, 10);
    id = end != word && !*end ? static_cast<int>(n) : 0;
  }
  if (id < 1 || id > Yreadpar_numlayers()) {
    Ymessage_print2(YMSG_ERROR, kAntenna, "layer [%s] is invalid or out of bounds #layers:%d\n", word,
                    Yreadpar_numlayers());
    return TCL_ERROR;
  }
  // The id counts all layers, while the repair wants a routing index. An id can therefore pass the
  // range check above and still be refused by the one against nrouting below.
  const int layer = layer_routing_index(id);
  int count = 0;
  Tcl_Obj **words = nullptr;
  if (Tcl_ListObjGetElements(interp, objv[4], &count, &words) != TCL_OK) {
    Ymessage_print(YMSG_ERROR, kAntenna, "trouble splitting points.\n");
    return TCL_ERROR;
  }
  if (count != 4) {
    Ymessage_print2(YMSG_ERROR, kAntenna, "number of coordinates specified:%d does not equal 4.\n", count);
    return TCL_ERROR;
  }
  double c[4];
  for (int i = 0; i < 4; i++) {
    if (Tcl_GetDoubleFromObj(interp, words[i], &c[i]) != TCL_OK) return TCL_ERROR;
    c[i] = Yscale_in(c[i]);
  }
  // Both sides must be strictly positive. "0 0 5 0" fails because 0 < 0 is false, and swapped
  // corners are refused, not reordered.
  if (!(c[0] < c[2] && c[1] < c[3])) {
    Ymessage_print(YMSG_ERROR, kAntenna, "Improperly specified area.\n");
    return TCL_ERROR;
  }
  if (layer < 1 || layer > router_tech()->nrouting) {
    Ymessage_print2(YMSG_ERROR, kAntenna, "layer [%s] is invalid or out of bounds #layers:%d\n", word,
                    Yreadpar_numlayers());
    return TCL_ERROR;
  }
  // Comes after the last argument check, so a mistyped command returns before the pins and planes
  // are touched.
  prepare_repair();
  // A hand-made record takes the place of one found by a check. The braces zero the fields not set
  // here, and rlayer2 carries the net number, not a second layer.
  RouterViolation v{};
  v.x1 = c[0], v.y1 = c[1], v.x2 = c[2], v.y2 = c[3];
  v.rlayer1 = layer, v.rlayer2 = net;
  antenna_route_violation(&v);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// icantenna route: every violation of a fresh check repaired in store order.
int route(Tcl_Interp *interp) {
  drc_database *store = verify_store_init();
  const int found = verify_antenna(rtilesG, store, nullptr, 0);
  if (found) {
    // The repairs change the planes the records point into: the places are
    // taken first.
    std::vector<RouterViolation> places;
    // The store's elements are numbered from 1, so the loop runs up to and including the size.
    for (int i = 1; i <= verify_drc_database_size(store); i++)
      places.push_back(*static_cast<RouterViolation *>(store->violations->elements[i]));
    prepare_repair();
    for (const RouterViolation &v : places) antenna_route_violation(&v);
  }
  // Freed only after the repairs, since the copied places are shallow and still hold the pointers
  // of the original records.
  verify_drc_database_free(store);
  // Tells whether the check before the repairs found anything, as 0 or 1: seven violations give 1,
  // even if all of them were then repaired.
  Tcl_SetObjResult(interp, Tcl_NewBooleanObj(found));
  return TCL_OK;
}

int graph(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) {
    Ymessage_print2(YMSG_ERROR, kAntenna, "Wrong number of arguments to %s graph command\n", kAntenna);
    return TCL_ERROR;
  }
  const int net = net_word(interp, Tcl_GetString(objv[2]));
  if (!net) return TCL_ERROR;
  antenna_keep_graph(net);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

}  // namespace

int antenna_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2) return usage();
  // Scanned before any dispatch, so a help word in any position prints the usage and nothing is
  // run.
  for (int i = 1; i < objc; i++)
    if (!strcmp(Tcl_GetString(objv[i]), "-help") || !strcmp(Tcl_GetString(objv[i]), "--help")) return usage();
  // The order must match the case numbers below, so a new word needs its case renumbered with it.
  // The table is static because Tcl may cache its address in the word object, and the null entry
  // ends the search.
  static const char *const kWords[] = {"constraint", "default_gate_area", "default_diffusion_area", "fix",
                                       "graph",      "input",             "max_layer",              "route",
                                       "update_defaults", "verify",       nullptr};
  int which = 0;
  // Flag 0 lets Tcl accept unique abbreviations: "max" selects case 6, while "default" fits two
  // entries and is an error, with the message left in the interpreter.
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &which) != TCL_OK) return TCL_ERROR;
  switch (which) {
    case 0: return constraint(interp, objc, objv);
    case 1:
      return set_default(interp, objc, objv, antenna_default_gate_areaG, "Default gate area may not be negative.\n");
    case 2:
      return set_default(interp, objc, objv, antenna_default_diffusion_areaG,
                         "Default diffusion area may not be negative.\n");
    case 3: return fix(interp, objc, objv);
    case 4: return graph(interp, objc, objv);
    case 5: return input(interp, objc, objv);
    case 6: return max_layer(interp, objc, objv);
    case 7: return route(interp);
    case 8: return update_defaults(interp, objc, objv);
    default: return TCL_OK;
  }
}
