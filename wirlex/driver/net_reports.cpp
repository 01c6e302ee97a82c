// The net command's reports on the routing of nets: a net's routing tile by
// tile, in centerline form or copied into a routing object; routing objects
// made into prerouting pins and created pins made back into routing or
// deleted; the nets and pins still unconnected and the pins cut off from
// the rest of their net.
#include <strings.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "net_groups.h"
#include "output.h"
#include "pins.h"
#include "quaddle.h"
#include "records.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

constexpr const char *kRoutine = "icnet";
// The mode bit that keeps the tracers quiet about shorted nets.
constexpr int kQuietShorts = 0x400;

int fail(const char *message) {
  Ymessage_print2(YMSG_ERROR, kRoutine, "%s", message);
  return TCL_ERROR;
}

// The queries read tile data and pin places, so both are set up before any tracing.
// net_status_command makes the first call itself because it skips the second in one mode.
void prepare_queries() {
  tiledata_routing_init(0, 0);
  virtual_pin_assignment(nullptr);
}

// The connected groups of a net, freed with the holder.
struct Groups {
  YHASH *groups;
  // The trace runs on construction and may give null, which tiles() turns into an empty vector.
  Groups(int net, int use_equivs) : groups(trace_net_routesG(netarrayG[net], net, nullptr, use_equivs)) {}
  ~Groups() { free_groups(groups); }
  // The destructor frees the table, so a copy would free it twice.
  Groups(const Groups &) = delete;
  Groups &operator=(const Groups &) = delete;
  // Every group's tiles, group by group.
  std::vector<std::vector<YTILE *>> tiles() const {
    std::vector<std::vector<YTILE *>> all;
    if (!groups) return all;
    // Each walk keeps its place in its own entry variable, which lets the inner one run inside the
    // outer.
    YHASHENTRY *outer = nullptr;
    for (void *g = Yhash_enumerateRE(groups, &outer); g; g = Yhash_enumerateRE(groups, &outer)) {
      // The reference stays valid while the group fills, because all itself does not grow until
      // the next round.
      std::vector<YTILE *> &group = all.emplace_back();
      YHASHENTRY *inner = nullptr;
      auto *members = static_cast<YHASH *>(g);
      for (void *t = Yhash_enumerateRE(members, &inner); t; t = Yhash_enumerateRE(members, &inner))
        group.push_back(static_cast<YTILE *>(t));
    }
    return all;
  }
};

// Serial numbers of routing objects, over the whole run.
int routing_objectsG;

// A new routing object named after `net` (0 when not known yet).
std::string new_routing_object(Tcl_Interp *interp, int net, YTILEPLANE ***planes) {
  const int layers = router_tech()->nlayers;
  *planes = YVECTOR_MALLOC(1, layers, YTILEPLANE *);
  // The vector starts at 1, so planes are indexed by layer number just like rtilesG.
  for (int l = 1; l <= layers; l++) (*planes)[l] = _Ytile_init(nullptr, 0, 20, 0);
  // The serial keeps names apart even for one net: the first object might be icnet#12:1 and the
  // next for the same net icnet#12:2.
  const std::string name = "icnet#" + std::to_string(net) + ":" + std::to_string(++routing_objectsG);
  // The planes become the new command's client data, so they must outlive this function.
  Tcl_CreateCommand(interp, name.c_str(), routing_object_func, *planes, nullptr);
  return name;
}

}  // namespace

int net_routing_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("Wrong number of arguments to icnet routing command.\n");
  int net = 0, use_equivs = 0, centerline_flags = 0;
  bool centerline = false, nopins = false, verbose = false;
  std::string object;
  YTILEPLANE **planes = nullptr;
  for (int i = 2; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    if (word_prefix(w, "-object", 4)) {
      // The name is made as the option is read, so it carries the net number only if the net word
      // came earlier; "-object 12" gives a name with 0. A repeated option makes no second object.
      if (object.empty()) object = new_routing_object(interp, net, &planes);
    } else if (word_prefix(w, "-verbose", 4)) {
      // Bit 1 of the flags is verbose and bit 2 is via. Only the centerline trace reads the flags;
      // the tile listing uses the verbose variable.
      verbose = true, centerline_flags |= 1;
    } else if (word_prefix(w, "-via", 4)) {
      centerline_flags |= 2;
    } else if (word_prefix(w, "-centerline", 4)) {
      centerline = true;
    } else if (word_prefix(w, "-nopins", 4)) {
      nopins = true;
    } else if (word_prefix(w, "-use_equivs", 4)) {
      use_equivs = 1;
    } else {
      net = net_index_word(interp, kRoutine, w);
      if (!net) return TCL_ERROR;
    }
  }
  if (!net) return fail("Net not supplied.\n");
  prepare_queries();
  // Elements are appended from here on, so whatever parsing or the setup left in the result has to
  // go first.
  Tcl_ResetResult(interp);
  if (rnet(net)->npins <= 1 || !netarrayG[net]->pins) return TCL_OK;
  if (centerline) {
    if (planes) return fail("Centerline may not be specified for a route object at this time.\n");
    return centerline_trace(interp, net, nullptr, centerline_flags) == 0 ? TCL_OK : TCL_ERROR;
  }
  Groups groups(net, use_equivs);
  for (const std::vector<YTILE *> &group : groups.tiles())
    for (YTILE *t : group) {
      auto *d = static_cast<TILEDATA *>(t->data);
      if (!d) continue;
      const bool pin = (d->flags & TD_PIN) != 0;
      YRECT r;
      Ytile_rect_orient(rtilesG[d->layer], t, &r);
      if (planes) {
        // An object receives only routing, so pin tiles are left out even without -nopins, and no
        // tile is printed.
        if (!pin) Ytile_add(planes[d->layer], &r, d);
        continue;
      }
      if (pin && nopins) continue;
      // Four buffers, because the four strings are used in one expression and a shared one would
      // be overwritten.
      char x1[64], y1[64], x2[64], y2[64];
      std::string element = std::string(Yscale_out_string(x1, r.x1, 0)) + " " + Yscale_out_string(y1, r.y1, 0) +
                            " " + Yscale_out_string(x2, r.x2, 0) + " " + Yscale_out_string(y2, r.y2, 0) + " " +
                            router_layer_name(d->layer);
      if (verbose) element += std::string(" ") + tell_tile_type(d->flags);
      Tcl_AppendElement(interp, element.c_str());
    }
  if (planes) Tcl_AppendResult(interp, object.c_str(), nullptr);
  return TCL_OK;
}

int net_prerouting_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 5) return fail("Improper arguments to icnet prerouting command.\n");
  const int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  YTILEPLANE **planes = routing_object_planes(interp, kRoutine, Tcl_GetString(objv[4]));
  if (!planes) return TCL_ERROR;
  // Here objv[4] names the routing object whose planes, one for each layer, become the net's pins.
  pins_from_prerouting(net, planes, interp);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Created pins back into routing (keep 1) or deleted with their shapes.
int created_pins_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int keep) {
  if (objc < 3)
    return fail(keep ? "Wrong number of argument to icnet convertprerouting command\n"
                     : "Wrong number of argument to icnet deleteprerouting command\n");
  const int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  // The created pins are gathered before any is deleted, since pin_delete would otherwise take
  // away the pin whose netnext the walk still needs.
  std::vector<YGPIN *> created;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
    if (rpin(p)->rflags2 & RPIN_CREATED) created.push_back(p);
  for (YGPIN *p : created) pin_delete(p, keep);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int net_convertprerouting_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return created_pins_command(interp, objc, objv, 1);
}
int net_deleteprerouting_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return created_pins_command(interp, objc, objv, 0);
}

int net_status_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  bool no_ripup = false, names = false, quiet = false;
  int use_equivs = 0;
  for (int i = 2; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    if (word_prefix(w, "-no_ripup_nets", 3))
      no_ripup = true;
    else if (word_prefix(w, "-names", 3))
      names = true;
    else if (word_prefix(w, "-quiet", 3))
      quiet = true;
    else if (word_prefix(w, "-use_equivs", 3))
      use_equivs = 1;
  }
  tiledata_routing_init(0, 0);
  // In this mode the virtual pins are not reassigned, which is why prepare_queries is not called
  // here.
  if (!(rmodeG & RMODE_MODEL_PREROUTE)) virtual_pin_assignment(nullptr);
  // The old bit is saved and put back after the loop, leaving the other bits as they then are. If
  // it was clear, -quiet sets it for the loop and the restore clears it again. Do not add a return
  // in between.
  const int quiet_bit = vmodeG & kQuietShorts;
  if (quiet) vmodeG |= kQuietShorts;
  for (int l = 1; l <= router_tech()->nlayers; l++)
    if (rtilesG[l]) Ytile_build_lookup(rtilesG[l]);
  std::string text;
  for (int net = 1; net <= numnetsG; net++) {
    // The cheap tests come first, so a net without a record, or one excluded by -no_ripup_nets,
    // costs no count of its pins.
    if (!netarrayG[net] || (no_ripup && net_ripup_off(rnet(net)))) continue;
    if (!net_unconnected_pinsG(net, use_equivs)) continue;
    if (!text.empty()) text += ' ';
    text += names ? std::string(netarrayG[net]->name ? netarrayG[net]->name : "") : std::to_string(net);
  }
  vmodeG = (vmodeG & ~kQuietShorts) | quiet_bit;
  Tcl_ResetResult(interp);
  Tcl_AppendResult(interp, text.c_str(), nullptr);
  return TCL_OK;
}

int net_unconnected_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("Improper arguments to icnet unconnected command.\n");
  prepare_queries();
  int net = 0, use_equivs = 0;
  bool native = false;
  for (int i = 2; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    // Only the first four characters are compared, without regard to case, so "-NAT" works too.
    // Any word that matches neither option is read as the net.
    if (strncasecmp(w, "-native", 4) == 0) {
      native = true;
    } else if (strncasecmp(w, "-use_equivs", 4) == 0) {
      use_equivs = 1;
    } else {
      net = net_word(interp, objv[i]);
      if (!net) return TCL_ERROR;
    }
  }
  if (!net) return fail("Net not supplied.\n");
  // With -native the count comes from the same function net_status_command relies on.
  const int count = native ? net_unconnected_pinsG(net, use_equivs) : net_unconnected_pins(net, use_equivs);
  Tcl_SetObjResult(interp, Tcl_NewIntObj(count));
  return TCL_OK;
}

int net_isolated_pins(Tcl_Interp *interp, int net, int use_equivs) {
  Tcl_ResetResult(interp);
  YNET *record = netarrayG[net];
  // A net with a single pin reports that pin as isolated at once, even when the net is not active.
  if (rnet(net)->npins <= 1 && record->pins) {
    Tcl_AppendElement(interp, pin_name_pair(record->pins).c_str());
    return 0;
  }
  if (!record->pins || !net_active(rnet(net))) return 0;
  // The pins are restored before the trace, so the groups below are built from the restored state.
  restore_net_pins(net, 2, nullptr);
  Groups groups(net, use_equivs);
  std::vector<std::vector<YTILE *>> all = groups.tiles();
  if (all.empty()) return 0;
  // Maps each real tile to the pin it belongs to, so that groups of tiles can be turned into
  // groups of pins. If two pins share a tile, emplace keeps the first in the chain.
  std::map<YTILE *, YGPIN *> owner;
  for (YGPIN *p = record->pins; p; p = p->netnext) {
    RouterGpin *g = rpin(p);
    for (int i = 1; i <= g->ntiles; i++) {
      PinTile &pt = g->tiles[i];
      if (!pt.data) continue;
      YTILE *t = tile_get(PLANE_REAL, pt.data->layer, &pt.rect, pt.data);
      auto *d = t ? static_cast<TILEDATA *>(t->data) : nullptr;
      // The tile found at the pin's place may carry another net's data; such a tile says nothing
      // about this net.
      if (d && d->net == net) owner.emplace(t, p);
    }
  }
  std::vector<std::vector<YGPIN *>> pins(all.size());
  bool isolated = false;
  for (size_t i = 0; i < all.size(); i++) {
    // A pin may have several tiles in a group. Without this set a lone pin with two tiles would
    // count as two pins and not be seen as isolated.
    std::set<YGPIN *> seen;
    for (YTILE *t : all[i])
      if (auto o = owner.find(t); o != owner.end() && seen.insert(o->second).second) pins[i].push_back(o->second);
    // Groups {A B} and {C} report only C.
    if (pins[i].size() == 1) {
      Tcl_AppendElement(interp, pin_name_pair(pins[i][0]).c_str());
      isolated = true;
    }
  }
  // The groups are listed only when no pin stands alone: {A B} and {C D} give two lists, and a
  // fully connected net gives one.
  if (isolated) return 0;
  for (const std::vector<YGPIN *> &group : pins) {
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    // A new object has no references, so one is taken here to keep the list alive until its string
    // has been appended; the matching release frees it.
    Tcl_IncrRefCount(list);
    for (YGPIN *p : group) {
      Tcl_Obj *pair[2] = {Tcl_NewStringObj(p->inst && p->inst->name ? p->inst->name : "", -1),
                          Tcl_NewStringObj(p->mpin && p->mpin->name ? p->mpin->name : "", -1)};
      Tcl_ListObjAppendElement(interp, list, Tcl_NewListObj(2, pair));
    }
    Tcl_AppendElement(interp, Tcl_GetString(list));
    Tcl_DecrRefCount(list);
  }
  return 0;
}

int net_isolated_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3 && objc != 4) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong number of arguments to %s isolated command.\n", kRoutine);
    return TCL_ERROR;
  }
  const int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  // Any fourth word turns on the equivalents, whatever it says. The function returns 0, which is
  // TCL_OK.
  return net_isolated_pins(interp, net, objc == 4);
}
