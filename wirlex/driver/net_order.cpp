// The net subcommands that attach multi-pin information: a net's order of
// connections (each from a source pin to a target pin with its own width,
// via cost and search area), which the maze router follows piece by piece,
// and matched-length sets of nets and pins, kept by the timing store.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver.h"
#include "pins.h"
#include "quaddle.h"
#include "satime.h"
#include "yarray.h"

namespace {

constexpr const char *kRoutine = "icnet";

// A connection of the order: the router's segment with its search area,
// which is kept for the scripts (no search reads it).
struct ConnectRecord : RouteSegment {
  int has_search_area;    // 1: given
  double search_area[4];  // x1, y1, x2, y2
};

// The attribute has the compiler check each call's arguments against its format. It stands on a
// separate declaration because GCC does not accept it in this position on a definition.
int fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
int fail(const char *format, ...) {
  va_list args;
  va_start(args, format);
  ICbase_verror(kRoutine, format, args);
  va_end(args);
  return TCL_ERROR;
}

// Unlinks each record before deleting it, since the next pointer lives inside the record, and so
// ends with an empty list. The cast gives delete the type that read_connect created; put no other
// kind of segment in this list.
void free_order(RouterNet *net) {
  while (RouteSegment *s = net->segments) {
    net->segments = s->next;
    delete static_cast<ConnectRecord *>(s);
  }
}

// A pin word {instance modelpin [port]} of the net; null after the message
// (`which` is "source" or "target").
YGPIN *order_pin(Tcl_Interp *interp, Tcl_Obj *word, int net, const char *which, const char *split) {
  Tcl_Obj **w;
  int n;
  if (Tcl_ListObjGetElements(interp, word, &n, &w) != TCL_OK) {
    fail("%s", split);
    return nullptr;
  }
  if (n != 2 && n != 3) {
    fail("improperly specified %s pin.\n", which);
    return nullptr;
  }
  const char *inst = Tcl_GetString(w[0]), *mpin = Tcl_GetString(w[1]);
  // The port is optional: {u1 A} passes null for it, {u1 A p2} passes "p2".
  YGPIN *pin = pin_find_pin_port(inst, mpin, n == 3 ? Tcl_GetString(w[2]) : nullptr, 1);
  if (!pin) {
    fail("Could not find %s pin.\n", which);
    return nullptr;
  }
  // Finding the pin is not enough. The order is stored on one net's record, so a pin of another
  // net is refused.
  if (pin->net != net) {
    fail("pin:(%s %s) is not a member of net:%s %d\n", inst, mpin, netarrayG[net]->name, net);
    return nullptr;
  }
  return pin;
}

// One connect {source target [option value ...]} appended to the net's
// order; TCL_ERROR after the message.
int read_connect(Tcl_Interp *interp, Tcl_Obj *connect, int net, RouteSegment ***tail) {
  Tcl_Obj **w;
  int n;
  if (Tcl_ListObjGetElements(interp, connect, &n, &w) != TCL_OK) return fail("trouble splitting list of connects.\n");
  if (n < 2) return fail("inccorect number of items in connect list.\n");
  // The connect is built in a local record and copied to the heap only once every option has been
  // read, so a bad option leaves nothing linked and nothing to free. The braces zero the pointers
  // and has_search_area.
  ConnectRecord s{};
  // -1 marks a value as not given; report_order prints only values above 0.
  s.width = s.via_cost = -1.0;
  if (!(s.source = order_pin(interp, w[0], net, "source", "trouble splitting pin1 list.\n"))) return TCL_ERROR;
  if (!(s.target = order_pin(interp, w[1], net, "target", "trouble splitting pin2 list.\n"))) return TCL_ERROR;
  for (int i = 2; i < n; i++) {
    const char *option = Tcl_GetString(w[i]);
    // Each option takes the word after it, so this is tested before i moves on to that word.
    bool last = i + 1 >= n;
    if (strcmp(option, "-width") == 0) {
      if (last) return fail("Missing width parameter for -width option\n");
      if (Tcl_GetCoordinateFromObj(interp, w[++i], &s.width) != TCL_OK) return TCL_ERROR;
    } else if (strcmp(option, "-via_cost") == 0) {
      if (last) return fail("Missing via cost parameter for -via_cost option\n");
      if (Tcl_GetDoubleFromObj(interp, w[++i], &s.via_cost) != TCL_OK) return TCL_ERROR;
    } else if (strcmp(option, "-search_area") == 0) {
      if (last) return fail("Missing coordinates for -search_area option.\n");
      Tcl_Obj **c;
      int count;
      if (Tcl_ListObjGetElements(interp, w[++i], &count, &c) != TCL_OK) return fail("trouble splitting points.\n");
      if (count != 4) return fail("number of coordinates specified:%d does not equal 4.\n", count);
      for (int k = 0; k < 4; k++)
        if (Tcl_GetCoordinateFromObj(interp, c[k], &s.search_area[k]) != TCL_OK) return TCL_ERROR;
      // As with the net area command, the corners must be strictly increasing on both axes; a line
      // or a point is refused.
      if (!(s.search_area[0] < s.search_area[2]) || !(s.search_area[1] < s.search_area[3]))
        return fail("Improperly specified area.\n");
      s.has_search_area = 1;
    } else {
      return fail("Unknown option: %s\n", option);
    }
  }
  **tail = new ConnectRecord(s);
  *tail = &(**tail)->next;
  return TCL_OK;
}

// {instance modelpin [first port of the model pin]}.
Tcl_Obj *pin_words(const YGPIN *pin) {
  // The new list is handed out without a reference of its own; the caller's list takes it over on
  // append. The port word is left out when the model pin has no ports.
  Tcl_Obj *words = Tcl_NewListObj(0, nullptr);
  Tcl_ListObjAppendElement(nullptr, words, Tcl_NewStringObj(pin->inst->name, -1));
  Tcl_ListObjAppendElement(nullptr, words, Tcl_NewStringObj(pin->mpin->name, -1));
  if (const YPORT *port = pin->mpin->ports) Tcl_ListObjAppendElement(nullptr, words, Tcl_NewStringObj(port->name, -1));
  return words;
}

// Each item has the form read_connect accepts, {source target options}, in stored order. The
// search area is not printed.
void report_order(Tcl_Interp *interp, const RouterNet *net) {
  Tcl_Obj *result = ICbase_result(interp);
  for (const RouteSegment *s = net->segments; s; s = s->next) {
    Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, item, pin_words(s->source));
    Tcl_ListObjAppendElement(nullptr, item, pin_words(s->target));
    // Drops the -1 default, and a given width of 0 along with it; a width of 2 comes back as
    // "-width 2" in user terms of the coordinate object.
    if (s->width > 0) {
      Tcl_ListObjAppendElement(nullptr, item, Tcl_NewStringObj("-width", -1));
      Tcl_ListObjAppendElement(nullptr, item, Tcl_NewCoordinateObj(s->width));
    }
    if (s->via_cost > 0) {
      Tcl_ListObjAppendElement(nullptr, item, Tcl_NewStringObj("-via_cost", -1));
      Tcl_ListObjAppendElement(nullptr, item, Tcl_NewDoubleObj(s->via_cost));
    }
    Tcl_ListObjAppendElement(nullptr, result, item);
  }
}

// {{instance modelpin} {net} ...} tolerance <%4.3e>: every member in
// braces of its own.
void report_set(Tcl_Interp *interp, const SAMATCHSET *set) {
  std::string text = "{";
  // The member array is indexed from 1 up to and including count.
  for (int i = 1; i <= set->members->count; i++) {
    auto *m = static_cast<const YMATCHOBJ *>(set->members->elements[i]);
    text += i > 1 ? " {" : "{";
    // Kind 1 is a net held by number; any other kind is taken as a pin. Pin u1 A and net n5 at
    // tolerance 0.5 print as {{u1 A} {n5}} tolerance 5.000e-01.
    text += m->kind == 1 ? std::string(netarrayG[m->net]->name) : std::string(m->pin->inst->name) + " " + m->pin->mpin->name;
    text += "}";
  }
  char tolerance[64];
  snprintf(tolerance, sizeof tolerance, "%4.3e", set->tolerance);
  text += std::string("} tolerance ") + tolerance;
  Tcl_AppendResult(interp, text.c_str(), nullptr);
}

}  // namespace

// Three words report the order and a fourth replaces it, then reports the new one. An empty list
// as fourth word clears the order.
int net_order_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("Wrong number of argument to icnet order command\n");
  if (objc > 4) return fail("Wrong format for command.  Check braces.\n");
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  RouterNet *record = rnet(net);
  if (objc == 4) {
    // The old order goes first: a connect that fails leaves those before it.
    free_order(record);
    Tcl_Obj **connects;
    int n;
    if (Tcl_ListObjGetElements(interp, objv[3], &n, &connects) != TCL_OK)
      return fail("trouble splitting list of connects.\n");
    // The tail starts at the list head, which free_order left null. read_connect moves it to the
    // next field of each record it adds, so the connects keep their given order without walking
    // the list.
    RouteSegment **tail = &record->segments;
    for (int i = 0; i < n; i++)
      if (read_connect(interp, connects[i], net, &tail) != TCL_OK) return TCL_ERROR;
  }
  report_order(interp, record);
  return TCL_OK;
}

// Five words define a matched set from the members and a tolerance; three words look up the set
// that one of the members already belongs to.
int net_match_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3 && objc != 5) return fail("Wrong number of argument to icnet match command\n");
  Tcl_Obj **members;
  int n;
  if (Tcl_ListObjGetElements(interp, objv[2], &n, &members) != TCL_OK) return TCL_ERROR;
  if (objc == 5) {
    const char *keyword = Tcl_GetString(objv[3]);
    if (strncmp(keyword, "tol", 3) != 0) return fail("unexpected keyword:%s found. Command aborted.\n", keyword);
    double tolerance;
    if (Tcl_GetDoubleFromObj(interp, objv[4], &tolerance) != TCL_OK) return TCL_ERROR;
    if (tolerance < 0) return fail("tolerance may not be negative.\n");
    // A set is made in three steps that must stay in this order: init, then the members one by
    // one, then the tolerance, which returns the finished set.
    SAtime_match_nets_init();
    for (int i = 0; i < n; i++) {
      Tcl_Obj **w;
      int count;
      // The null interpreter keeps a split error out of the result; a member that is malformed or
      // empty is skipped and the rest still count.
      if (Tcl_ListObjGetElements(nullptr, members[i], &count, &w) != TCL_OK || count < 1) continue;
      // Two words are an instance and a pin. With any other count the first word is taken as a net
      // name.
      if (count == 2)
        SAtime_match_pins(Tcl_GetString(w[0]), Tcl_GetString(w[1]));
      else
        SAtime_match_nets(Tcl_GetString(w[0]));
    }
    if (SAMATCHSET *set = SAtime_match_nets_tolerance(tolerance)) report_set(interp, set);
    return TCL_OK;
  }
  if (!SAmatchnetsG) return TCL_OK;
  for (int i = 0; i < n; i++) {
    Tcl_Obj **w;
    int count;
    if (Tcl_ListObjGetElements(nullptr, members[i], &count, &w) != TCL_OK || count < 1) continue;
    int net = 0;
    if (count >= 2) {
      YGPIN *pin = SAtime_ppp_to_pin(Tcl_GetString(w[0]), Tcl_GetString(w[1]), count > 2 ? Tcl_GetString(w[2]) : nullptr);
      net = pin ? pin->net : 0;
    } else {
      // A member that does not parse as a net must not spoil the lookup, so the result is cleared
      // and the loop goes on to the next member.
      net = ICnet_tcl_parse(interp, members[i], 0);
      Tcl_ResetResult(interp);
    }
    // The range test comes before the index and also filters the 0 of a failed lookup. The first
    // member with a set answers for the whole query.
    if (net >= 1 && net <= numnetsG && SAmatchnetsG[net]) {
      report_set(interp, SAmatchnetsG[net]);
      return TCL_OK;
    }
  }
  return TCL_OK;
}
