// The net command: dispatch, help, the lookup of net words and the
// subcommands over net records, their properties, priorities, global
// bindings, ignored pins, widths and spacings.  Prerouting and the routing
// text are in icnet_route.cpp.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>

#include "icnet.h"
#include "netlist.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// The slots of the command, filled by the program and kept for the life of
// the process.
Tcl_ObjCmdProc *extensionG = nullptr;
// Filled by the extend_function subcommand and called through ICnet_call_extend; null means that
// no function is registered.
Tcl_ObjCmdProc *extendG = nullptr;

// Bits of YNET::display.
constexpr unsigned char kDraw = 0x4;
// Tested and changed by the draw and create subcommands through net_flag, which leaves the other
// bits of the byte as they are.
constexpr unsigned char kCreate = 0x8;
// The global-inactive (supply) bit beside SANET_GLOBAL.
constexpr int kGlobalInactive = 0x800;

// An extension's answer for a word it does not handle.
constexpr int kNotHandled = 2;

// The string belongs to the Tcl object: it must not be freed, and it lasts only as long as the
// object keeps that string form.
const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }

// Gives back what ICbase_error returns, so a subcommand can report and leave in one statement.
template <class... A>
int fail(const char *format, A... args) {
  return ICbase_error("icnet", format, args...);
}

// Names the subcommand from objv[1], so it may be called only once a subcommand word is known to
// be there.
int wrong_number(Tcl_Obj *const objv[]) {
  return fail("Wrong number of argument to command:icnet %s\n", text(objv[1]));
}

// The net that objv[2] names, reported when missing.
YNET *net_arg(Tcl_Interp *interp, Tcl_Obj *const objv[]) {
  // The parser answers 0 for a word it cannot resolve and ICnet_record turns 0 into null, so
  // callers need test only the pointer.
  return ICnet_record(ICnet_tcl_parse(interp, objv[2], 1));
}

// The list takes its own reference to the element, so a freshly made object can be passed without
// further care. Tcl requires that the list itself be unshared.
void append(Tcl_Obj *list, Tcl_Obj *element) { Tcl_ListObjAppendElement(nullptr, list, element); }
// Tcl copies the characters, so callers may pass a stack buffer and reuse it right after.
void append(Tcl_Obj *list, const char *s) { append(list, Tcl_NewStringObj(s, -1)); }

void set_boolean(Tcl_Interp *interp, bool value) { Tcl_SetBooleanObj(ICbase_result(interp), value); }

// ---- Properties ----
struct Property {
  const char *word;
  // Long enough to tell the words apart: do_not_place, do_not_route, do_not_detail_route and
  // do_not_time first differ at their eighth character. The word global is compared whole, as it
  // is also the start of global_inactive.
  int compared;  // leading characters compared, 0 the whole word
  int bit;       // of the attribute word
  // Both global and global_inactive print as GLOBAL, so the listing does not tell the two bits
  // apart.
  const char *printed;
};
constexpr Property kProperties[] = {
    {"do_not_place", 8, 0x8, "DO_NOT_PLACE"},
    {"do_not_route", 8, 0x10, "DO_NOT_ROUTE"},
    {"do_not_detail_route", 8, 0x20, "DO_NOT_DETAIL_ROUTE"},
    {"incr_route", 8, 0x40, "INCR_ROUTE"},
    {"do_not_time", 8, 0x100, "DO_NOT_TIME"},
    {"same_region", 8, 0x200, "SAME_REGION"},
    {"global", 0, 0x400, "GLOBAL"},
    {"global_inactive", 8, 0x800, "GLOBAL"},
    {"scrapped", 5, 0x1000, "SCRAPPED"},
    {"dont_care", 7, 0x2000, "DONT_CARE"},
    {"trunk_route", 5, 0x4000, "TRUNK_ROUTE"},
    {"wired_or", 5, 0x8000, "WIRED_OR"},
};

// Returns the first entry that matches, or null. With 5 characters compared, "scrap" is enough for
// scrapped. The limit of 1 << 20 stands for the whole word, being longer than any word in the
// table.
const Property *find_property(const char *word) {
  for (const Property &p : kProperties)
    if (p.compared ? !Ystrnicmp(word, p.word, p.compared) : !Ystrnicmp(word, p.word, 1 << 20))
      return &p;
  return nullptr;
}

// Three words list the set properties, four read one property, and five set it and then answer
// with its new state.
int properties(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return wrong_number(objv);
  YNET *net = net_arg(interp, objv);
  if (!net) return TCL_ERROR;
  if (objc == 3) {
    Tcl_Obj *result = ICbase_result(interp);
    for (const Property &p : kProperties)
      if (net->flags & p.bit) append(result, p.printed);
    return TCL_OK;
  }
  // The word is looked up before the boolean is read, and both before the net is touched, so a bad
  // argument leaves the flags unchanged.
  const Property *p = find_property(text(objv[3]));
  if (!p) return fail("Unknown net property:%s\n", text(objv[3]));
  if (objc == 5) {
    int on;
    if (Tcl_GetBooleanFromObj(interp, objv[4], &on) != TCL_OK) return TCL_ERROR;
    net->flags = on ? (net->flags | p->bit) : (net->flags & ~p->bit);
  }
  // The conversion to bool turns any nonzero bit into true, so a high bit such as 0x8000 answers
  // the same as a low one.
  set_boolean(interp, net->flags & p->bit);
  return TCL_OK;
}

// create, draw and global: a bit read, or set from the boolean in objv[3].
template <class Field>
int net_flag(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], Field YNET::*field, int bit,
             int shown) {
  // The field is a pointer to member, so one body serves both the display byte and the attribute
  // word. The bit written and the mask shown are separate: global writes one bit but answers true
  // for either of two, so turning it off on a net that also has the global-inactive bit still
  // answers true.
  if (objc < 3) return wrong_number(objv);
  YNET *net = net_arg(interp, objv);
  if (!net) return TCL_ERROR;
  if (objc > 3) {
    int on;
    if (Tcl_GetBooleanFromObj(interp, objv[3], &on) != TCL_OK) return TCL_ERROR;
    // The bit arithmetic is done in a wider integer, so the result is cast back to the type of the
    // field.
    net->*field = static_cast<Field>(on ? (net->*field | bit) : (net->*field & ~bit));
  }
  set_boolean(interp, net->*field & shown);
  return TCL_OK;
}

// ---- Pins ----
struct PinOptions {
  bool ignore_feeds = false, model = false, pintype = false, pinattr = false, antenna = false;
  // Zero means that no net was given, which works because valid net indices start at 1.
  int net = 0;
};

// Reads the words of binding, pins and numpins from the third on.
int pin_options(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], PinOptions *o) {
  // Options and the net may come in any order. A word that is no known option is taken as a net,
  // so a mistyped option is reported as a net that was not found. When several nets are given, the
  // last one counts.
  for (int i = 2; i < objc; i++) {
    const char *w = text(objv[i]);
    if (!strncmp(w, "-igno", 5)) o->ignore_feeds = true;
    else if (!strcmp(w, "-model")) o->model = true;
    else if (!strcmp(w, "-pintype")) o->pintype = true;
    else if (!strcmp(w, "-pinattr")) o->pinattr = true;
    else if (!strcmp(w, "-antenna")) o->antenna = true;
    else if (!(o->net = ICnet_tcl_parse(interp, objv[i], 1)))
      return fail("Could not find net:%s\n", w);
  }
  if (!o->net) return fail("Net not supplied.\n");
  return TCL_OK;
}

// The pin kind is in the low four bits of the type, so the higher bits must be masked off before
// comparing. A pin with no model pin is not a feed.
bool is_feed(const YGPIN *pin) { return pin->mpin && (pin->mpin->type & 0xf) == YPIN_FEED; }

// Builds one sublist per pin: instance, model if asked for, pin, then the optional type,
// attributes and areas. Also serves the pins subcommand.
int binding(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return wrong_number(objv);
  PinOptions o;
  if (pin_options(interp, objc, objv, &o) != TCL_OK) return TCL_ERROR;
  Tcl_Obj *result = ICbase_result(interp);
  // The index needs no further check here, since pin_options succeeds only with a net that
  // ICnet_tcl_parse found to be in range.
  for (YGPIN *pin = netarrayG[o.net]->pins; pin; pin = pin->netnext) {
    if (o.ignore_feeds && is_feed(pin)) continue;
    Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
    // A missing instance, model or pin name is written as an empty string, so the places of these
    // leading elements stay fixed.
    append(item, pin->inst ? pin->inst->name : "");
    if (o.model) append(item, pin->inst && pin->inst->model ? pin->inst->model->name : "");
    append(item, pin->mpin ? pin->mpin->name : "");
    char buffer[256];
    // Type and attributes are left out, not written empty, when the pin has no model pin, so a
    // reader cannot count on a fixed position for what follows. Both may use the same buffer
    // because append copies the text before the next call.
    if (o.pintype && pin->mpin) append(item, Ynetlist_mpin_type(pin->mpin, buffer));
    if (o.pinattr && pin->mpin)
      if (const char *a = Ynetlist_mpin_attributes(pin->mpin, buffer); a && *a) append(item, a);
    if (o.antenna) {
      // Areas are summed over all ports of the model pin: two ports with gate areas 2 and 3 give
      // GATE_AREA 5. Without a model pin both sums stay 0, and the sublist is still added.
      double gate = 0, diffusion = 0;
      for (const YPORT *p = pin->mpin ? pin->mpin->ports : nullptr; p; p = p->next) {
        gate += p->gate_area;
        diffusion += p->diff_area;
      }
      Tcl_Obj *areas = Tcl_NewListObj(0, nullptr);
      append(areas, "GATE_AREA");
      append(areas, Tcl_NewAreaObj(gate));
      append(areas, "DIFFUSION_AREA");
      append(areas, Tcl_NewAreaObj(diffusion));
      append(item, areas);
    }
    append(result, item);
  }
  return TCL_OK;
}

// Takes the same words as binding, but only -ignore_feeds changes the count.
int numpins(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return wrong_number(objv);
  PinOptions o;
  if (pin_options(interp, objc, objv, &o) != TCL_OK) return TCL_ERROR;
  int count = 0;
  for (YGPIN *pin = netarrayG[o.net]->pins; pin; pin = pin->netnext)
    if (!o.ignore_feeds || !is_feed(pin)) count++;
  Tcl_SetIntObj(ICbase_result(interp), count);
  return TCL_OK;
}

int instances(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return wrong_number(objv);
  YNET *net = net_arg(interp, objv);
  if (!net) return TCL_ERROR;
  // Several pins of a net can sit on one instance. The set lets each instance through once, in the
  // order of its first pin: pins on u1, u1 and u2 give u1 u2. Pins without an instance are
  // skipped.
  std::unordered_set<const YINST *> seen;
  Tcl_Obj *result = ICbase_result(interp);
  for (YGPIN *pin = net->pins; pin; pin = pin->netnext)
    if (pin->inst && seen.insert(pin->inst).second) append(result, pin->inst->name);
  return TCL_OK;
}

// ---- Global nets and ignored pins ----
int globalbind(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // Four or more words add a binding; with fewer, the existing bindings are listed, for one net or
  // for all.
  if (objc >= 4) {
    YNET *net = net_arg(interp, objv);
    if (!net) return TCL_ERROR;
    // The net name must be set first, because the binding call below takes only the pin and the
    // optional instance.
    SAtime_set_netname(net->name);
    SAtime_global_net(text(objv[3]), objc > 4 ? text(objv[4]) : nullptr);
    return TCL_OK;
  }
  // Zero means no filter, so the plain form lists the records of every net.
  int only = 0;
  if (objc == 3 && !(only = ICnet_tcl_parse(interp, objv[2], 1))) return TCL_ERROR;
  if (!SAtime_global_netsG) return TCL_OK;
  Tcl_Obj *result = ICbase_result(interp);
  // The cursor holds the place of the walk between calls and must start as null.
  YTREEBOX *cursor = nullptr;
  for (void *d = Yrbtree_enumerateRE(SAtime_global_netsG, &cursor); d;
       d = Yrbtree_enumerateRE(SAtime_global_netsG, &cursor)) {
    auto *rec = static_cast<SAGLOBALNET *>(d);
    if (only && rec->net != only) continue;
    Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
    append(item, rec->netname ? rec->netname : "");
    // Pin and instance are added only when present, so an entry has from one to three elements.
    if (rec->pin) append(item, rec->pin);
    if (rec->inst) append(item, rec->inst);
    append(result, item);
  }
  return TCL_OK;
}

int ignore_pins(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // With no further words the ignored pins are listed, as instance and pin name pairs. If the
  // table was never made, the result is left empty and this is no error.
  if (objc == 2) {
    if (!ICpin_ignoredG) return TCL_OK;
    Tcl_Obj *result = ICbase_result(interp);
    // The last argument is 1 to start the walk and 0 to go on with it. No position is passed in,
    // so do not begin another walk of this table inside the loop.
    for (void *d = Yhash_enumerate(ICpin_ignoredG, 1); d; d = Yhash_enumerate(ICpin_ignoredG, 0)) {
      auto *pin = static_cast<YGPIN *>(d);
      Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
      append(item, pin->inst ? pin->inst->name : "");
      append(item, pin->mpin ? pin->mpin->name : "");
      append(result, item);
    }
    return TCL_OK;
  }
  if (objc < 5) return wrong_number(objv);
  const char *op = text(objv[2]);
  // The sixth word is optional; null tells the timing functions that no port was named.
  const char *port = objc > 5 ? text(objv[5]) : nullptr;
  if (!strcmp(op, "add")) SAtime_ignore_pin(text(objv[3]), text(objv[4]), port);
  else if (!strcmp(op, "remove")) SAtime_remove_ignore_pin(text(objv[3]), text(objv[4]), port);
  else return fail("Unknown op:%s in command icnet ignore_pins.\n", op);
  return TCL_OK;
}

// ---- Priorities ----
void *as_data(long n) { return reinterpret_cast<void *>(static_cast<intptr_t>(n)); }
// The priority table keeps the level in the data pointer itself, so its entries own no memory.
// as_data and as_long must stay inverses of each other.
long as_long(const void *p) { return static_cast<long>(reinterpret_cast<intptr_t>(p)); }

// Accepts null, since a key in the priority table may not resolve to a net record.
bool marked_norip(const YNET *net) { return net && net->norip; }

// Two words, or a third starting with -sor, list the whole table. Otherwise the third word is a
// net whose level is read or, with a fourth word, set.
int priority(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc == 2 || !Ystrnicmp(text(objv[2]), "-sor", 4)) {
    if (!ICnet_priorityG) return TCL_OK;
    if (objc == 3) SAtime_sort_priority();
    Tcl_Obj *result = ICbase_result(interp);
    char *key = nullptr;
    for (void *d = Yhash_enumeratek(ICnet_priorityG, &key, 1); d;
         d = Yhash_enumeratek(ICnet_priorityG, &key, 0)) {
      // The table holds only names and levels, so the no-rip mark is fetched from the net record
      // through the name.
      bool norip = marked_norip(ICnet_record(SAtime_net_index(key)));
      append(result, Tcl_ObjPrintf(norip ? "NET %s PRIORITY %ld NORIPUP" : "NET %s PRIORITY %ld", key,
                                   as_long(d)));
    }
    return TCL_OK;
  }
  YNET *net = net_arg(interp, objv);
  if (!net) return TCL_ERROR;
  if (objc >= 4) {
    long level;
    if (Tcl_GetLongFromObj(interp, objv[3], &level) != TCL_OK) return TCL_ERROR;
    // The mark follows the presence of the fifth word, so setting a level without it clears a mark
    // made earlier.
    bool norip = objc >= 5;
    // Checked before anything is stored, so an unknown word leaves both the mark and the level as
    // they were.
    if (norip && Ystrnicmp(text(objv[4]), "nori", 4))
      return fail("Unknown argument to icnet priority command:%s\n", text(objv[4]));
    net->norip = norip;
    // The mark is kept twice, in the net record and in a flag word that may be absent. Both are
    // written here so that they agree.
    if (unsigned short *w = SAtime_net_flag_word(net->index))
      *w = norip ? (*w | SANET2_NORIP) : (*w & ~SANET2_NORIP);
    if (!ICnet_priorityG) ICnet_priorityG = Yhash_init(4);
    // The old entry goes first, so that setting a level again replaces it and does not leave two
    // entries under one name.
    Yhash_delete(ICnet_priorityG, net->name);
    // Level 0 means no priority and is not stored. As data it would be a null pointer, which the
    // listing loop above takes as the end of the table.
    if (level) Yhash_insert(ICnet_priorityG, net->name, as_data(level));
  }
  int found = 0;
  long level = ICnet_priorityG ? as_long(_Yhash_find(ICnet_priorityG, net->name, &found)) : 0;
  // NORIPUP is shown only together with a stored level: after setting level 0 with noripup, the
  // answer is a plain 0.
  Tcl_SetObjResult(interp, Tcl_ObjPrintf(found && net->norip ? "%ld NORIPUP" : "%ld", found ? level : 0L));
  return TCL_OK;
}

// ---- Widths and spacings ----
struct SizeKind {
  const char *word;  // "width" or "spacing"
  int bit;           // own widths or own spacings
  // Both vectors are indexed by routing index from 1. The code here makes them together and writes
  // equal values to them.
  double *YNETSIZE::*first;
  double *YNETSIZE::*second;
  // Holds the value for each routing index that applies when a net has none of its own.
  double *TechSummary::*fallback;
  // Raised by set_layer_size when a net gets a larger value, and not lowered again when a net goes
  // back to its defaults.
  double *TechSummary::*largest;
};
// The code tells the kinds apart by the address of this object, so pass kWidth and kSpacing by
// reference and not as copies.
constexpr SizeKind kWidth{"width", SANET_WIDTH, &YNETSIZE::width, &YNETSIZE::width2,
                          &TechSummary::width, &TechSummary::width2};
constexpr SizeKind kSpacing{"spacing", SANET_SPACING, &YNETSIZE::spacing, &YNETSIZE::spacing2,
                            &TechSummary::spacing, &TechSummary::spacing2};

// The vectors of a size record cover every layer id as well as every
// routing index, as other writers index them by layer id.
int size_vector_length() { return std::max({techG->num_routing, Yreadpar_numlayers(), 1}); }

// Makes the kind's two vectors when missing, filled with the defaults.
void make_size_vectors(YNETSIZE *size, const SizeKind &k) {
  // The first vector stands for both, so a record that already has it keeps its values.
  if (size->*k.first) return;
  size->*k.first = YVECTOR_CALLOC(1, size_vector_length(), double);
  size->*k.second = YVECTOR_CALLOC(1, size_vector_length(), double);
  // Starting from the defaults means that setting one layer leaves the others at their rule
  // values: with defaults 2, 2, 3, setting index 2 to 5 gives 2, 5, 3.
  for (int i = 1; i <= techG->num_routing; i++) (size->*k.first)[i] = (size->*k.second)[i] = (techG->*k.fallback)[i];
}

void set_layer_size(YNET *net, const SizeKind &k, int index, double value) {
  // The last argument selects the mode: 1 here, where a record is needed for writing, and 0
  // elsewhere, where the caller accepts null.
  YNETSIZE *size = Ystructure_net_size(net->index, 1);
  make_size_vectors(size, k);
  (size->*k.first)[index] = (size->*k.second)[index] = value;
  if (techG->*k.largest && value > (techG->*k.largest)[index]) (techG->*k.largest)[index] = value;
  // Without this bit the sizes command ignores the vectors and shows the defaults.
  net->flags |= k.bit;
}

// Width and spacing share one size record, so only the spacing vectors are dropped while the net
// still has widths of its own.
void restore_default_spacing(YNET *net) {
  if (YNETSIZE *size = Ystructure_net_size(net->index, 0)) {
    for (double **v : {&size->spacing, &size->spacing2})
      if (*v) {
        // The 1 must match the one given when the vector was allocated. Clearing the pointer lets
        // make_size_vectors build it afresh later.
        YVECTOR_FREE(*v, 1);
        *v = nullptr;
      }
    // SANET_WIDTH tells whether the record is still in use. If it is not set, the record has
    // nothing left to hold and is given up with mode 2.
    if (!(net->flags & SANET_WIDTH)) Ystructure_net_size(net->index, 2);
  }
  net->flags &= ~SANET_SPACING;
}

// A layer word: a name or a leading number, 1..layer count, on a routing layer.
int routing_index_arg(Tcl_Obj *word, int *index) {
  // The word is tried as a layer name first and as a number only if that fails.
  const char *w = text(word);
  int id = _Yreadpar_layer2id(w, 0);
  if (id <= 0) id = static_cast<int>(ICbase_leading_number(w));
  // This range check must come before the id is used to index index_of_layer.
  if (id < 1 || id > techG->num_layers) return fail("Layer [%s] is invalid or out of bounds\n", w);
  // A layer id and a routing index are different numberings. The size vectors are written by
  // routing index, so the id is translated, and a layer outside 1..num_routing is refused.
  int r = techG->index_of_layer[id];
  if (r < 1 || r > techG->num_routing) return fail("Layer is not a routing layer:%d\n", id);
  *index = r;
  return TCL_OK;
}

int sizes(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], const SizeKind &k) {
  // Three words read the sizes, four set all layers or restore the defaults, and six set a single
  // layer.
  if (objc != 3 && objc != 4 && objc != 6)
    return fail("Not enough arguments to icnet %s command.\n", k.word);
  // Must come before the other steps, as they read the layer count and the default values through
  // techG.
  if (!techG) return fail("This command cannot be used without reading in design rules first.\n");
  YNET *net = net_arg(interp, objv);
  if (!net) return TCL_ERROR;
  if (objc == 4 && !Ystrnicmp(text(objv[3]), "default", 1 << 20)) {
    if (&k == &kWidth) SAtime_restore_default_net_width(net->index);
    else restore_default_spacing(net);
  } else if (objc == 4) {
    double value;
    if (Tcl_GetCoordinateFromObj(interp, objv[3], &value) != TCL_OK) return TCL_ERROR;
    char buffer[64];
    // The value is turned back into text with Yscale_out_string, so the message shows it in the
    // same form as the listing below.
    if (value <= 0)
      return fail(&k == &kWidth ? "Invalid width:%s\n" : "Invalid spacing:%s\n",
                  Yscale_out_string(buffer, value, 0));
    if (&k == &kWidth) {
      SAtime_set_net_width(net->index, value);
    } else {
      for (int i = 1; i <= techG->num_routing; i++) set_layer_size(net, k, i, value);
    }
  } else if (objc == 6) {
    int index = 0;
    double value;
    if (routing_index_arg(objv[4], &index) != TCL_OK) return TCL_ERROR;
    if (Tcl_GetCoordinateFromObj(interp, objv[5], &value) != TCL_OK) return TCL_ERROR;
    set_layer_size(net, k, index, value);
  }
  // Each form ends here, so a command that sets a size answers with the resulting values of all
  // routing layers. Own vectors are used only when the flag bit is set; otherwise the defaults are
  // shown.
  YNETSIZE *size = (net->flags & k.bit) ? Ystructure_net_size(net->index, 0) : nullptr;
  const double *own = size ? size->*k.first : nullptr;
  Tcl_Obj *result = ICbase_result(interp);
  for (int i = 1; i <= techG->num_routing; i++) {
    char buffer[64];
    const char *name = Yreadpar_id2layer(techG->layer_of_index[i]);
    double value = own ? own[i] : (techG->*k.fallback)[i];
    append(result, Tcl_ObjPrintf("%s %s", name ? name : "", Yscale_out_string(buffer, value, 0)));
  }
  return TCL_OK;
}

// ---- Listings ----
template <class Keep>
void list_nets(Tcl_Interp *interp, Keep keep) {
  // The keep argument decides which nets are listed. Slots are walked from 1 to numnetsG inclusive
  // and empty ones are skipped before keep sees them.
  Tcl_Obj *result = ICbase_result(interp);
  for (int i = 1; i <= numnetsG; i++)
    if (netarrayG[i] && keep(netarrayG[i])) append(result, netarrayG[i]->name);
}

int pin_count(const YNET *net) {
  int n = 0;
  for (const YGPIN *p = net->pins; p; p = p->netnext) n++;
  return n;
}

// A third word, whatever its text, makes each name count only up to its last colon: "bus:12" then
// has length 3 in place of 6. A name without a colon counts in full.
int longest_name(int objc) {
  size_t longest = 0;
  for (int i = 1; i <= numnetsG; i++) {
    const char *name = netarrayG[i] ? netarrayG[i]->name : nullptr;
    if (!name) continue;
    size_t n = strlen(name);
    if (objc == 3)
      if (const char *colon = strrchr(name, ':')) n = static_cast<size_t>(colon - name);
    longest = std::max(longest, n);
  }
  return static_cast<int>(longest);
}

// ---- Table ----
enum Sub {
  // The values index kSubCommands, so both lists must keep the same order and a new word must be
  // added at the same place in each.
  BINDING, CREATE, DRAW, EXISTS, EXTEND_FUNCTION, GET, GLOBAL, GLOBALBIND, GLOBALNETS, GROUPNAME,
  IGNORE_PIN, IGNORE_PINS, INDEX, INSTANCES, NAME, NUMBER, NUMNETS, NUMPINS, ONEPIN, PINS,
  PREROUTING, PRIORITY, PROPERTIES, QINDEX, REGISTER_EXTENSION, ROUTING, SPACING, STRLEN, WIDTH,
};
// The closing null marks the end of the table for the lookup.
const char *const kSubCommands[] = {
    "binding", "create", "draw", "exists", "extend_function", "get", "global", "globalbind",
    "globalnets", "groupname", "ignore_pin", "ignore_pins", "index", "instances", "name", "number",
    "numnets", "numpins", "onepin", "pins", "prerouting", "priority", "properties", "qindex",
    "register_extension", "routing", "spacing", "strlen", "width", nullptr,
};

const char *const kHelp[] = {
    "icnet binding <net_number> [-model] [-ignore_feeds] [-pintype] [-pinattr] : returns a list of "
    "instance pin bindings for net.  If the -model option is present, include the name of the model "
    "along with the instance and pin.  If the -ignore_feeds option is present, do not list the "
    "feedthru pins.  If the -pintype option is present, the type of model pin is output.  If the "
    "-pinattr option is present, any pin attributes are displayed as well.",
    "icnet create <net_name|net_number> [on|off] : returns/sets whether a net can be created.",
    "icnet draw <net_name|net_number> [on|off] : returns/sets drawing of a single net.",
    "icnet exists <netname|net_number> : returns true if net exists. Otherwise returns false",
    "icnet get : returns a list of all the nets",
    "icnet global <net_name|net_number [on|off] : returns/sets the global attribute of a net",
    "icnet globalbind <net> : returns a list of all the global net implicit bindings",
    "icnet globalbind <net> <model_pin>",
    "icnet globalbind <net> <model_pin> <instname> : adds a global implicit binding to a global net.",
    "icnet globalnets : returns a list of all the global nets",
    "icnet groupname <netname|index> : returns netname and group index.",
    "icnet index <net_name> : returns the net index given the net name",
    "icnet instances <net_name|net_number> : returns a list of all the instances which connect to "
    "given net.",
    "icnet name <net_number> : returns the name given the net index",
    "icnet number : returns the number of nets",
    "icnet numpins <net_number> [-ignore_feeds] : returns the number of pins for the given net.  If "
    "the -ignore_feeds options is given, ignore any feedthru pins which may be in the network.",
    "icnet onepin : returns all of the unconnected or one pin nets",
    "icnet pins <net_number> [-ignore_feeds] : alias for the icnet binding command.",
    "icnet prerouting <net_name|net_number> via <vianame> {x y} [-array x y] [-orient <val>] "
    "[-fixed] [-keepout] [-feed] [-region <type>] : add a via to the prerouting.",
    "icnet prerouting <net_name|net_number> clf layer {x1 y1...} [-width x] [-flush] [-plus] "
    "[-fixed] [-keepout] [-feed] [-flexible] [-region <type>] : add a centerline figure or path to "
    "the prerouting.",
    "icnet priority [-sort] : returns the priority nets with their priority.  The sort option sort "
    "the nets from highest to lowest priority.",
    "icnet priority <net_name|net_number> [level] [noripup] : sets/returns the priority level of a "
    "net.",
    "icnet properties <net_name|net_number> : returns the properties associated with a net.",
    "icnet properties <net_name|net_number> {do_not_place | do_not_route | do_not_detail_route | "
    "incr_route | do_not_time | same_region | global | global_inactive | scrapped | dont_care | "
    "trunk_route | wired_or} {on|off} : set the net property.",
    "icnet qindex <net_name|index> : returns the net index of a net.",
    "icnet routing exists <netname> : returns true if routing exists for a given net ; otherwise it "
    "returns false.",
    "icnet routing <netname> [-vialayers] [-magic] : returns the routing for a net.  If -vialayers "
    "is given decompose vias into individual geometries.",
    "icnet spacing <netname> : returns spacing of all layers for net.",
    "icnet spacing <netname> default : sets all layers to their default spacing.",
    "icnet spacing <netname> layer <layerid|layerName> <spacing> : sets layer of net to given "
    "spacing.",
    "icnet width <netname> : returns the widths of all layers.",
    "icnet width <netname> <width> : sets all layers to given width.",
    "icnet width <netname> default : resets all layers to their default width (minimum design "
    "rules).",
    "icnet width <netname> layer <layerid|layerName> <width> : sets layer of net to given width.",
};

// Holds the address of extensionG and not its value, so an extension registered later is still
// found.
const ICCOMMAND kCommand = {"icnet", kHelp, std::size(kHelp), kSubCommands, sizeof(kSubCommands[0]), &extensionG};

// Called only when netarrayG is set. The words that work without a netlist are answered earlier by
// ICnet_objfunc and have no case here.
int run(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int sub) {
  switch (sub) {
    case BINDING:
    case PINS:
      return binding(interp, objc, objv);
    case CREATE:
      return net_flag(interp, objc, objv, &YNET::display, kCreate, kCreate);
    case DRAW:
      return net_flag(interp, objc, objv, &YNET::display, kDraw, kDraw);
    case GET:
      list_nets(interp, [](const YNET *) { return true; });
      return TCL_OK;
    case GLOBAL:
      // Writes only SANET_GLOBAL, but answers true for a global-inactive net as well.
      return net_flag(interp, objc, objv, &YNET::flags, SANET_GLOBAL, SANET_GLOBAL | kGlobalInactive);
    case GLOBALBIND:
      return globalbind(interp, objc, objv);
    case GLOBALNETS:
      list_nets(interp, [](const YNET *n) { return (n->flags & SANET_GLOBAL) != 0; });
      return TCL_OK;
    // Answers with two elements, the net name and its group number.
    case GROUPNAME: {
      if (objc != 3) return wrong_number(objv);
      YNET *net = net_arg(interp, objv);
      if (!net) return TCL_ERROR;
      Tcl_Obj *result = ICbase_result(interp);
      append(result, net->name);
      append(result, Tcl_NewIntObj(net->group));
      return TCL_OK;
    }
    case IGNORE_PIN:
    case IGNORE_PINS:
      return ignore_pins(interp, objc, objv);
    case INDEX:
    case QINDEX: {
      if (objc < 3) return wrong_number(objv);
      int n = ICnet_tcl_parse(interp, objv[2], 1);
      // The two words differ only for a net that is not found: index fails, while qindex answers
      // 0.
      if (!n && sub == INDEX) return TCL_ERROR;
      Tcl_SetIntObj(ICbase_result(interp), n);
      return TCL_OK;
    }
    case INSTANCES:
      return instances(interp, objc, objv);
    case NAME: {
      if (objc < 3) return wrong_number(objv);
      int n;
      // Only an integer is accepted here; the usual net lookup, which would also take a name, is
      // not used.
      if (Tcl_GetIntFromObj(interp, objv[2], &n) != TCL_OK) return TCL_ERROR;
      if (n < 1 || n > numnetsG) return fail("Net index is out of bounds:%d\n", n);
      Tcl_SetStringObj(ICbase_result(interp), netarrayG[n]->name, -1);
      return TCL_OK;
    }
    case NUMPINS:
      return numpins(interp, objc, objv);
    case ONEPIN:
      list_nets(interp, [](const YNET *n) { return pin_count(n) == 1; });
      return TCL_OK;
    case PREROUTING:
      // Checked here, before the arguments are handed on to the prerouting code.
      if (objc < 6) return wrong_number(objv);
      return ICnet_prerouting(clientData, interp, objc, objv);
    case PRIORITY:
      return priority(interp, objc, objv);
    case PROPERTIES:
      return properties(interp, objc, objv);
    case ROUTING:
      // The word exists is special only with exactly four words. With three, as in "icnet routing
      // exists", it goes on to ICnet_routing_text like any other argument.
      if (objc == 4 && !strcmp(text(objv[2]), "exists")) {
        int n = ICnet_tcl_parse(interp, objv[3], 1);
        if (!n) return TCL_ERROR;
        set_boolean(interp, Ynetlist_routing_exists(n));
        return TCL_OK;
      }
      return ICnet_routing_text(interp, objc, objv);
    case SPACING:
      return sizes(interp, objc, objv, kSpacing);
    case STRLEN:
      Tcl_SetIntObj(ICbase_result(interp), longest_name(objc));
      return TCL_OK;
    case WIDTH:
      return sizes(interp, objc, objv, kWidth);
    default:
      return wrong_number(objv);
  }
}

}  // namespace

// Index 0, the parser's answer for failure, gives null, as do indices out of range and a netlist
// that is not there.
YNET *ICnet_record(int index) {
  return index >= 1 && index <= numnetsG && netarrayG ? netarrayG[index] : nullptr;
}

// Resolves a word to an index in 1..numnetsG, or 0. The word is read as a list of a name and an
// optional group, as in {clk 2}; a malformed list or group gives 0 with no message, even when
// report is set.
int ICnet_tcl_parse(Tcl_Interp *, Tcl_Obj *word, int report) {
  Tcl_Obj **parts;
  int count;
  if (Tcl_ListObjGetElements(nullptr, word, &count, &parts) != TCL_OK) return 0;
  const char *name = count > 0 ? Tcl_GetString(parts[0]) : "";
  // Stays at -1 when the word has no second element.
  int group = -1;
  if (count >= 2 && Tcl_GetIntFromObj(nullptr, parts[1], &group) != TCL_OK) return 0;
  long index = ICnet_index(name, group);
  // The number is tried only after the name lookup has failed, so a net whose name is itself a
  // number is found by name first.
  if (!index) index = ICbase_leading_number(name);
  if (index >= 1 && index <= numnetsG) return static_cast<int>(index);
  // A nonzero index here was a number outside the range, so with 40 nets the word 57 is reported
  // as out of bounds, while 0 is reported as not found.
  if (report)
    Ymessage_print2(YMSG_ERROR, "icnet", index ? "Net index is out of bounds:%s\n" : "Could not find net:%s\n",
                    name);
  return 0;
}

// With no function registered this counts as success, so callers need not test for one.
int ICnet_call_extend(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return extendG ? extendG(clientData, interp, objc, objv) : TCL_OK;
}

// The shared dispatcher goes first and gives a registered extension its chance. A code of 0 or
// more is the final answer; a negative one means that sub holds the word to handle here.
int ICnet_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  int sub;
  int code = ICbase_dispatch_extension_first(kCommand, kNotHandled, clientData, interp, objc, objv, &sub);
  if (code >= 0) return code;
  // These words need no netlist, so they are handled before the netarrayG check: functions can be
  // registered and nets asked for or counted before a netlist is read.
  switch (sub) {
    case EXISTS:
      if (objc != 3) return wrong_number(objv);
      set_boolean(interp, ICnet_tcl_parse(interp, objv[2], 0) != 0);
      return TCL_OK;
    case NUMBER:
    case NUMNETS:
      Tcl_SetIntObj(ICbase_result(interp), numnetsG);
      return TCL_OK;
    case REGISTER_EXTENSION:
      return ICbase_register_slot(clientData, &extensionG);
    case EXTEND_FUNCTION:
      return ICbase_register_slot(clientData, &extendG);
    default:
      break;
  }
  // Guards the subcommands in run, which index netarrayG directly.
  if (!netarrayG) return fail("No netarray information available.\n");
  return run(clientData, interp, objc, objv, sub);
}
