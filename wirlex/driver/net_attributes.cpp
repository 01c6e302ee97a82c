// The net command's small attribute and query subcommands: whether a net is
// routed and may be ripped up, its box, half perimeter, pin count, primary
// pins and kind, the nets in an area, the longest net name and the mega net
// of a net.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "input.h"
#include "pins.h"
#include "repair.h"
#include "quaddle.h"
#include "records.h"
#include "route.h"
#include "rules.h"
#include "satime.h"
#include "timing.h"
#include "ydset.h"
#include "yhash.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "ystructure.h"

namespace {

constexpr const char *kRoutine = "icnet";

// The message goes through "%s", so a percent sign in it is printed rather than read as a format,
// and the TCL_ERROR result lets a check reject a call in one return statement.
int fail(const char *message) {
  Ymessage_print2(YMSG_ERROR, kRoutine, "%s", message);
  return TCL_ERROR;
}

Tcl_Obj *result(Tcl_Interp *interp) { return ICbase_result(interp); }

}  // namespace

// A missing instance, model pin or name becomes an empty string, and the space between the two
// stays. A pin without an instance whose model pin is "A" gives " A".
std::string pin_name_pair(const YGPIN *p) {
  return std::string(p->inst && p->inst->name ? p->inst->name : "") + " " +
         (p->mpin && p->mpin->name ? p->mpin->name : "");
}

// The two flags sit in different words of the router's pin record, and either one set rules the
// pin out. The record is read without a test, so rpin must already have one for p.
bool primary_pin(YGPIN *p) {
  return !(rpin(p)->rflags1 & RPIN_NOT_CONNECTION) && !(rpin(p)->rflags2 & RPIN_PORT_INITIAL);
}

// Three words ask for the state and a fourth sets it first. Both forms end in the same answer,
// read from the record.
int net_active_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3 && objc != 4) return fail("Improper arguments to icnet active command.\n");
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  RouterNet *n = rnet(net);
  if (objc == 4) {
    int on;
    if (Tcl_GetBooleanFromObj(interp, objv[3], &on) != TCL_OK) return TCL_ERROR;
    // The two flags run in opposite directions: on clears NETF_INACTIVE and sets NET_ROUTE, off
    // does the reverse. Change them together, or the record says two different things about the
    // net.
    n->flags = on ? n->flags & ~NETF_INACTIVE : n->flags | NETF_INACTIVE;
    n->rflags = static_cast<unsigned char>(on ? n->rflags | NET_ROUTE : n->rflags & ~NET_ROUTE);
  }
  Tcl_SetBooleanObj(result(interp), net_active(n));
  return TCL_OK;
}

int net_ripup_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3 && objc != 4) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong number of arguments to %s ripup command.\n", kRoutine);
    return TCL_ERROR;
  }
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  if (objc == 4) {
    int allowed;
    if (Tcl_GetBooleanFromObj(interp, objv[3], &allowed) != TCL_OK) return TCL_ERROR;
    // The script's word says whether ripup is allowed, while the store keeps whether it is off, so
    // the value is negated here and once more for the result. A word of 0 passes 1 to
    // set_net_ripup_off.
    set_net_ripup_off(net, !allowed);
  }
  Tcl_SetBooleanObj(result(interp), !net_ripup_off(rnet(net)));
  return TCL_OK;
}

// Takes x1 y1 x2 y2 in the script's units and lists the nets that have a tile in that box on some
// layer.
int net_area_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 6) return fail("Improper arguments to icnet area command.\n");
  double c[4];
  for (int i = 0; i < 4; i++)
    if (Tcl_GetDoubleFromObj(interp, objv[2 + i], &c[i]) != TCL_OK) return TCL_ERROR;
  // The first corner must lie strictly below the second on both axes, so a box without width such
  // as 5 0 5 10 is refused.
  if (!(c[0] < c[2])) return fail("invalid search area - x coordinates are invalid.\n");
  if (!(c[1] < c[3])) return fail("invalid search area - y coordinates are invalid.\n");
  YRECT area = {Yscale_in(c[0]), Yscale_in(c[1]), Yscale_in(c[2]), Yscale_in(c[3])};
  // One mark for each net number, with slot 0 left idle, hence the extra element. Marking instead
  // of appending lists a net once however many tiles or layers it has in the box.
  std::vector<char> found(static_cast<size_t>(numnetsG) + 1, 0);
  const int layers = router_tech()->nlayers;
  for (int l = 1; l <= layers; l++) {
    // Planes are indexed by layer from 1, and a layer without a plane is passed over.
    if (!rtilesG || !rtilesG[l]) continue;
    for (YTILE *t = Ytile_enumerate(rtilesG[l], &area, nullptr); t; t = Ytile_enumerate(rtilesG[l], &area, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      // Tiles without data, or with a net number outside 1 to numnetsG, belong to no listed net.
      // The range test also keeps the index inside found.
      if (d && d->net >= 1 && d->net <= numnetsG) found[static_cast<size_t>(d->net)] = 1;
    }
  }
  // The list is filled after the whole scan, which puts the nets in ascending number order rather
  // than in the order the tiles were met.
  Tcl_Obj *list = result(interp);
  for (int n = 1; n <= numnetsG; n++)
    if (found[static_cast<size_t>(n)]) Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(n));
  return TCL_OK;
}

int net_bbox_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("Improper arguments to icnet bbox command.\n");
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  const RouterNet *n = rnet(net);
  // The box is the one stored in the router record, given as lower x, lower y, upper x, upper y;
  // no pin or tile is visited to work it out.
  Tcl_SetStringObj(result(interp), user_lengths({n->xmin, n->ymin, n->xmax, n->ymax}).c_str(), -1);
  return TCL_OK;
}

int net_halfperimeter_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("Improper arguments to icnet halfperimeter command.\n");
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  const RouterNet *n = rnet(net);
  // Width plus height of the stored box: from (10, 20) to (50, 35) this is 40 + 15 = 55.
  Tcl_SetObjResult(interp, Tcl_NewCoordinateObj((n->xmax - n->xmin) + (n->ymax - n->ymin)));
  return TCL_OK;
}

int net_setnumpins_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3 && objc != 4) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong number of arguments to %s setnumpins command.\n", kRoutine);
    return TCL_ERROR;
  }
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  RouterNet *n = rnet(net);
  if (objc == 4) {
    int count;
    if (Tcl_GetIntFromObj(interp, objv[3], &count) != TCL_OK) return TCL_ERROR;
    // Only the count in the router record changes; the chain of pins stays as it is. The count
    // matters elsewhere: net_routing_command returns an empty result for a net whose npins is 1 or
    // less, and net_isolated_pins treats such a net as having a single pin.
    n->npins = count;
  }
  Tcl_SetIntObj(result(interp), n->npins);
  return TCL_OK;
}

int net_numactivenets_command(Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  int count = 0;
  // The sum is a number of nets only as long as net_active yields 1 for an active net and 0 for
  // another.
  for (int n = 1; n <= numnetsG; n++) count += net_active(rnet(n));
  Tcl_SetIntObj(result(interp), count);
  return TCL_OK;
}

int net_numprimary_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("Wrong number of argument to icnet numprimary command\n");
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  int count = 0;
  // Uses the same test and the same chain as net_primary_command, so the count equals the length
  // of that command's list.
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) count += primary_pin(p);
  Tcl_SetIntObj(result(interp), count);
  return TCL_OK;
}

int net_primary_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("Wrong number of argument to icnet primary command\n");
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  Tcl_Obj *list = result(interp);
  // The pins come in the order of the net's chain, and each is one list element holding the
  // "instance pin" string.
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
    if (primary_pin(p)) {
      Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(pin_name_pair(p).c_str(), -1));
    }
  return TCL_OK;
}

// The kinds of the net's model pins: power (type 5), ground (6) and
// special (7), in that order; signal when none.
int net_type_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("Not enough arguments to icnet type command.\n");
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  // One flag for each kind, so a kind shared by many pins is named once, and a net with mixed pins
  // gets several names.
  bool kinds[3] = {false, false, false};
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    // The type is in the low four bits, and the higher bits must be masked off before comparing:
    // 0x26 & 0xf is 6. A pin without a model pin counts as 0, which is none of the three kinds.
    int type = p->mpin ? p->mpin->type & 0xf : 0;
    // Types 5, 6 and 7 map to slots 0, 1 and 2, the same order as kNames below; type 6 sets
    // kinds[1], which prints "ground".
    if (type >= 5 && type <= 7) kinds[type - 5] = true;
  }
  Tcl_Obj *list = result(interp);
  static const char *const kNames[] = {"power", "ground", "special"};
  bool any = false;
  for (int k = 0; k < 3; k++)
    if (kinds[k]) {
      Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(kNames[k], -1));
      any = true;
    }
  if (!any) Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj("signal", -1));
  return TCL_OK;
}

// With a third word each name is measured up to its last ":".
int net_stringlen_command(Tcl_Interp *interp, int objc, Tcl_Obj *const[]) {
  size_t longest = 0;
  for (int n = 1; n <= numnetsG; n++) {
    // A net without a name counts as length 0, and with no nets the result is 0 as well.
    const char *name = netarrayG[n]->name ? netarrayG[n]->name : "";
    size_t length = strlen(name);
    // For "bus:3" the length is 5 without the third word and 3 with it. The last colon is the one
    // that counts, so "a:b:2" gives 3, and a name without a colon keeps its full length.
    if (objc == 3)
      if (const char *colon = strrchr(name, ':')) length = static_cast<size_t>(colon - name);
    longest = std::max(longest, length);
  }
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d", static_cast<int>(longest)));
  return TCL_OK;
}

namespace {

// The net's mega index, checked against the mega nets; 0 after the message.
int mega_of(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], const char *sub) {
  if (objc < 3) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong number of argument to icnet %s command\n", sub);
    return 0;
  }
  int net = net_word(interp, objv[2]);
  if (!net) return 0;
  int mega = rnet(net)->mega;
  // nummegaG can carry a sign, so its magnitude is the upper bound: with -4, indexes 1 to 4 pass.
  // As 0 fails this test, it is free to mean failure to the callers.
  if (mega < 1 || mega > std::abs(nummegaG)) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Mega index is out of bounds:%d [1 %d]\n", mega, nummegaG);
    return 0;
  }
  return mega;
}

}  // namespace

int net_megaindex_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  int mega = mega_of(interp, objc, objv, "megaindex");
  // mega_of has already posted its message, so the 0 only has to become TCL_ERROR.
  if (!mega) return TCL_ERROR;
  Tcl_SetIntObj(result(interp), mega);
  return TCL_OK;
}

int net_meganame_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  int mega = mega_of(interp, objc, objv, "meganame");
  if (!mega) return TCL_ERROR;
  // A mega net is named after the net recorded for it here. Without the array the number is 0,
  // which fails the range test below and gives an empty name.
  int representative = mega_netarrayG ? mega_netarrayG[mega] : 0;
  // The representative is an input net number, so its bound depends on the netlist in use. With
  // orig_numnetsG 120 and numnetsG 100, net 110 is accepted in contracted mode and gives an empty
  // name otherwise.
  const int inputs = orig_numnetsG && (umodeG & UMODE_CONTRACTED) ? orig_numnetsG : numnetsG;
  const char *name = representative >= 1 && representative <= inputs ? input_net(representative)->name : "";
  Tcl_SetStringObj(result(interp), name ? name : "", -1);
  return TCL_OK;
}

// Three words ask for the shielding, five set the count, and seven also name the shield. The
// values are read from objv[3] and objv[6], the places they take in "net 2 conductor using name",
// which is also the shape of the reply.
int net_shield_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3 && objc != 5 && objc != 7) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Not enough arguments to %s shield command.\n", kRoutine);
    return TCL_ERROR;
  }
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  if (objc >= 5) {
    int count;
    if (Tcl_GetIntFromObj(interp, objv[3], &count) != TCL_OK) return TCL_ERROR;
    SAtime_shield_net(net, count, objc == 7 ? Tcl_GetString(objv[6]) : nullptr);
  }
  // The count is unpacked from a bit field of the net's flag word after any change, so the reply
  // shows what was stored and not what was asked for.
  const int count = (*SAtime_net_flag_word(net) & SANET2_SHIELD_MASK) >> SANET2_SHIELD_SHIFT;
  Tcl_Obj *list = result(interp);
  // A stored count outside 1 to 4 means no shielding here, and the reply is then a plain 0 instead
  // of a list.
  if (count < 1 || count > 4) {
    Tcl_SetIntObj(list, 0);
    return TCL_OK;
  }
  Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(count));
  Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj("conductor", -1));
  const char *name = netarrayG[net]->name;
  // The shield's name is kept in a table keyed by net name, so a net without a name, or one with
  // no entry, is reported without the "using" part.
  if (auto *shield = static_cast<const char *>(SAshieldsG && name ? Yhash_find(SAshieldsG, name) : nullptr)) {
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj("using", -1));
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(shield, -1));
  }
  return TCL_OK;
}

// The net and the -source option may come in either order; if several net words are given, the
// last one counts.
int net_trunk_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  int net = 0;
  YGPIN *source = nullptr;
  for (int i = 2; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    if (strncmp(w, "-so", 3) == 0) {
      if (++i >= objc) return fail("Not enough arguments to the -source option.\n");
      // instance_pin_word fills source; without the option it stays null when handed to
      // trunk_route_pins.
      if (instance_pin_word(interp, kRoutine, Tcl_GetString(objv[i]), true, &source) != TCL_OK) return TCL_ERROR;
    } else {
      net = net_word(interp, objv[i]);
      if (!net) return TCL_ERROR;
    }
  }
  if (!net) return fail("Net not supplied.\n");
  YGPIN *second = nullptr;
  YGPIN *first = trunk_route_pins(net, source, &second);
  // Both ends are needed for an answer. If either is missing, nothing is appended and the call
  // still succeeds, so a script has to test for an empty result.
  if (!first || !second) return TCL_OK;
  Tcl_Obj *list = result(interp);
  for (const YGPIN *p : {first, second})
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(pin_name_pair(p).c_str(), -1));
  return TCL_OK;
}

// One more model pin of an instance bound to a net while the router runs:
// the new pin takes its model pin's shapes as pin tiles and is drawn.
int net_bind_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 5) return fail("Not enough arguments to icnet bind command.\n");
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  const char *inst_word = Tcl_GetString(objv[3]);
  // The word is tried as a name before it is read as an index, so an instance named "12" wins over
  // instance number 12. A word that is neither converts to 0 and ends in the out of bounds
  // message.
  YINST *inst = Ystructure_inst_find(inst_word);
  if (!inst) {
    const long index = std::strtol(inst_word, nullptr, 10);
    if (index < 1 || index > numinstsG) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Instance index is out of bounds:%ld\n", index);
      return TCL_ERROR;
    }
    inst = instarrayG ? instarrayG[index] : nullptr;
    if (!inst) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Could not find instance:%s\n", inst_word);
      return TCL_ERROR;
    }
  }
  const char *pin_word = Tcl_GetString(objv[4]);
  // Model pins without a name are stepped over, and the match is exact and case sensitive.
  YMPIN *mpin = inst->model->pins;
  while (mpin && (!mpin->name || strcmp(mpin->name, pin_word) != 0)) mpin = mpin->next;
  if (!mpin) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Could not find model pin:%s\n", pin_word);
    return TCL_ERROR;
  }
  YGPIN *made;
  {
    // The inner braces end the life of call before the router's own work on the pin begins. The
    // pin search is switched on only around the bind and switched back with 0 whether or not a pin
    // was made.
    ICBUILDER_CALL call;
    Ystructure_sigbind_setup(inst, inst->model);
    Ystructure_inst_lpin_search(1);
    // By index: a net in pieces shares its name with its other pieces.
    made = Ystructure_signal_bind_net(net, pin_word);
    Ystructure_inst_lpin_search(0);
  }
  // When the bind makes no pin, the router's records are left alone and the command succeeds with
  // nothing appended.
  if (!made) return TCL_OK;
  // From here a new pin exists: the generation moves on, gpin_init prepares the pin, and only then
  // does restore_pin work on it. Keep this order.
  ++pin_generationG;
  gpin_init(made);
  restore_pin(made, 6, nullptr);
  // The model pin is bound now, so it leaves the instance's tree of unused pins, if the instance
  // has one.
  if (YRBTREE *unused = rinst(inst)->unused_pins) Yrbtree_deleteItem(unused, mpin, nullptr);
  Tcl_Obj *list = result(interp);
  Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(inst->name, -1));
  Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(mpin->name, -1));
  return TCL_OK;
}

// The members of a mega net, found by the name its nets share up to their
// last ":", else by its index.
int net_mega_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("Wrong number of argument to icnet mega command\n");
  bool names = false;
  const char *word = nullptr;
  // "-names" may stand anywhere; of the other words the last one is taken as the mega net.
  for (int i = 2; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    if (strcmp(w, "-names") == 0)
      names = true;
    else
      word = w;
  }
  if (!word) return fail("No netname supplied to icnet mega command\n");
  const int count = std::abs(nummegaG);
  int mega = 0;
  // The name search comes first and stops at the first match. A mega net represented by "clk:1" is
  // found by "clk" but not by "clk:1", because the part from the last colon on is cut before
  // comparing.
  for (int m = 1; m <= count && mega_netarrayG && !mega; m++) {
    const char *name = input_net(mega_netarrayG[m])->name;
    const char *colon = name ? strrchr(name, ':') : nullptr;
    if (name && std::string_view(name, colon ? static_cast<size_t>(colon - name) : strlen(name)) == word) mega = m;
  }
  if (!mega) {
    char *end = nullptr;
    const long n = strtol(word, &end, 10);
    // As an index the word must be a number to its very end: "3x" stops at the x and is refused,
    // and an empty word leaves end at its start.
    if (end == word || *end || n < 1 || n > count || !mega_netarrayG) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Mega index is out of bounds:%s [1 %d]\n", word, nummegaG);
      return TCL_ERROR;
    }
    mega = static_cast<int>(n);
  }
  // The disjoint sets hold net numbers cast to pointers, not addresses. The representative's
  // number picks the subset, and the members are cast back the same way below.
  void *set = reinterpret_cast<void *>(static_cast<intptr_t>(mega_netarrayG[mega]));
  std::string text;
  // The last argument is 1 to start the walk and 0 to go on with it. Null ends the loop, which
  // works because net numbers start at 1.
  for (void *m = Ydset_enumerate_subset(equiv_net_setG, set, 1); m;
       m = Ydset_enumerate_subset(equiv_net_setG, set, 0)) {
    const int net = static_cast<int>(reinterpret_cast<intptr_t>(m));
    if (!text.empty()) text += ' ';
    const char *name = input_net(net)->name;
    text += names ? std::string(name ? name : "") : std::to_string(net);
  }
  Tcl_AppendResult(interp, text.c_str(), nullptr);
  return TCL_OK;
}
