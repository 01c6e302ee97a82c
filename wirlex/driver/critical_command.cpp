// Nets routed in a particular way: the ordered critical nets and the mark
// of nets not to be ripped up (iccritical), the connection rule of global
// nets (icglobal), and the lookup of an instance's pin by its model pin.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "records.h"
#include "route.h"
#include "timing.h"
#include "yhash.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// The routine's name in its messages is spelled so.
constexpr const char *kCritical = "iccritcal";
constexpr const char *kGlobal = "icglobal";

// A net word, {name [group]} or a decimal net number; 0 when it names
// neither (a number is not checked against the nets).
int net_or_number(Tcl_Interp *interp, const char *word, bool *is_number) {
  *is_number = false;
  // The name is tried first, so a net whose name is all digits is found by that name and not by
  // its index.
  if (int net = tcl_parse_net(interp, word)) return net;
  // A failed name lookup can leave a list error in the result, which must not linger when the word
  // turns out to be a number.
  Tcl_ResetResult(interp);
  // Returning 0 with is_number still false means the word is unknown. The word "0" also returns 0
  // but sets is_number, and callers use the flag to tell the two apart.
  if (!Ystr_isa_integer(word)) return 0;
  *is_number = true;
  long n = strtol(word, nullptr, 10);
  // Values that do not fit an int become -1 before the narrowing, so 3000000000 cannot wrap round
  // to some other net's index. in_bounds then rejects the -1.
  return n < 0 || n > INT32_MAX ? -1 : static_cast<int>(n);
}

// Nets are numbered from 1, so this rejects both the 0 and the -1 of net_or_number. It must hold
// before netarrayG is indexed.
bool in_bounds(int net) { return net >= 1 && net <= numnetsG; }

// Leaves the names in the interpreter's result as a proper Tcl list, quoted where needed. The
// result is empty when no table exists.
void list_critical(Tcl_Interp *interp) {
  Tcl_ResetResult(interp);
  if (!ICnet_priorityG) return;
  char *name = nullptr;
  // The last argument is 1 to start the walk and 0 to go on. The loop ends at the first null data
  // pointer, so an entry must hold non-null data to be listed.
  for (void *d = Yhash_enumeratek(ICnet_priorityG, &name, 1); d; d = Yhash_enumeratek(ICnet_priorityG, &name, 0))
    Tcl_AppendElement(interp, name);
}

// The table is used as a set of names, so the data only has to be non-null. With a null here, the
// walk in list_critical would stop at the first entry.
void *const kCriticalEntry = reinterpret_cast<void *>(static_cast<intptr_t>(1));

// Adds to the nets already in the table instead of replacing them, and answers the whole list.
// Words that name no net are warned about and skipped, and the command still succeeds.
int add_critical(Tcl_Interp *interp, const char *list) {
  int count;
  const char **words;
  // On a malformed list nothing has been allocated, and Tcl's own error text stays in the result.
  if (Tcl_SplitList(interp, list, &count, &words) != TCL_OK) return TCL_ERROR;
  if (!ICnet_priorityG) ICnet_priorityG = Yhash_init(4);
  for (int i = 0; i < count; i++) {
    bool number;
    int net = net_or_number(interp, words[i], &number);
    if (!in_bounds(net)) {
      Ymessage_print2(YMSG_WARNING, kCritical, "Could not find net:%s\n", words[i]);
      // The loop goes on instead of returning, so the good words of the list still count and the
      // word array is freed below.
      continue;
    }
    // The key is the net's stored name, not the word given, so a net listed once by name and once
    // by index makes a single entry.
    const char *name = netarrayG[net]->name;
    int found = 0;
    _Yhash_find(ICnet_priorityG, name, &found);
    // A net already present keeps its first entry, so naming it again does not insert it a second
    // time.
    if (!found) Yhash_insert(ICnet_priorityG, name, kCriticalEntry);
  }
  // Tcl_SplitList puts the pointers and the strings in one block, so this one call frees them all.
  // No element of words may be used after it.
  Tcl_Free(reinterpret_cast<char *>(words));
  list_critical(interp);
  return TCL_OK;
}

// Handles the noripup form: argv[2] is the net and argv[3], when present, the new state. The
// caller has checked that argv[2] exists.
int noripup(Tcl_Interp *interp, int argc, const char *argv[]) {
  bool number;
  int net = net_or_number(interp, argv[2], &number);
  // Catches only words that are neither a name nor a number. The word "0" passes this test and
  // gets the out-of-bounds message below.
  if (!net && !number) {
    Ymessage_print2(YMSG_WARNING, kCritical, "Could not find net:%s\n", argv[2]);
    return TCL_ERROR;
  }
  if (!in_bounds(net)) {
    Ymessage_print2(YMSG_ERROR, kCritical, "net out of bounds:%s\n", argv[2]);
    return TCL_ERROR;
  }
  if (argc >= 4) {
    int off;
    // Tcl_GetBoolean takes words such as 1, on, yes or true and leaves its own error text
    // otherwise. The mark is unchanged in that case.
    if (Tcl_GetBoolean(interp, argv[3], &off) != TCL_OK) return TCL_ERROR;
    set_net_ripup_off(net, off);
  }
  // The mark is read back after any change, so the answer is the state now in force. TCL_STATIC
  // fits because both strings are literals that outlive the call.
  Tcl_SetResult(interp, const_cast<char *>(net_ripup_off(rnet(net)) ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

// icglobal's errors go into the result, after the routine's mark.
int global_error(Tcl_Interp *interp, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a fixed buffer, cutting the text at 1023 characters, and returns TCL_ERROR so that
// callers can return the call itself.
int global_error(Tcl_Interp *interp, const char *format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("ERROR[%s]:%s", kGlobal, buffer));
  return TCL_ERROR;
}

}  // namespace

// Keeps the norip field and the SANET2_NORIP bit in step, leaving the other bits of flags2 alone.
// The index is not checked here, so callers must pass one in 1..numnetsG.
void set_net_ripup_off(int net, bool off) {
  YNET *n = netarrayG[net];
  n->norip = off;
  n->flags2 = static_cast<unsigned short>(off ? n->flags2 | SANET2_NORIP : n->flags2 & ~SANET2_NORIP);
}

// Tells the forms apart by the word count as well as the first word. Several nets must come as one
// braced argument: {a b} makes argc 2 and is read as a list, while a b makes argc 3 and ends in
// the unknown-option error.
int iccritical_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 1) {
    list_critical(interp);
    return TCL_OK;
  }
  const char *w = argv[1];
  if (strcmp(w, "-help") == 0) {
    print_help(kCritical, {"Wrong # of args!\n"});
    return print_help(nullptr, {"iccritcal\n", "returns the list of critical nets and their order of routing.\n",
                                "iccritcal {net1 net2 ...}\n",
                                "This command defines the list of critical nets.  Order is important as the first "
                                "in the list will be routed first.\n",
                                "iccritcal noripup <net> [0|1]\n",
                                "This command sets/returns whether a critical net can be ripped up\n"});
  }
  if (strcmp(w, "free") == 0) {
    if (ICnet_priorityG) Yhash_free(ICnet_priorityG);
    // Without the null, list_critical would walk the freed table and add_critical would insert
    // into it. With it, the next list given starts a new table.
    ICnet_priorityG = nullptr;
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  if (argc >= 3 && strcmp(w, "noripup") == 0) return noripup(interp, argc, argv);
  if (argc >= 3) {
    Ymessage_print2(YMSG_ERROR, kCritical, "Unknown option: %s\n", w);
    return TCL_ERROR;
  }
  return add_critical(interp, w);
}

int icglobal_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) {
    Ymessage_print2(YMSG_ERROR, kGlobal, "Wrong # of args!\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "icglobal <net> [on | off]\n");
    Ymessage_print3(YMSG_ERROR, nullptr, "%s",
                    " enables and disables the global net properties.  When enabled the global net acts as a "
                    "connected net, non global pins may validly connect to the closest global pin.  A global pin is "
                    "a pin which has type POWER, GROUND, or SPECIAL and belongs to a net which has been constrained "
                    "to be GLOBAL.  Non global pins are pins which do not have pin type POWER, GROUND, or SPECIAL "
                    "and thus a member of the set {INPUT OUTPUT BIDIRECTIONAL FEED UNKNOWN}.  The global pins are "
                    "not required to be connected while the global property is enabled.  When disabled this "
                    "special property is not enforced, that is, all global pins must be connected.   Disabling "
                    "this global property allows the global net to be connected among themselves.");
    Ymessage_print3(YMSG_ERROR, nullptr, "%s",
                    "This routine returns ERROR if the net is not a global net or is not a valid net.  Otherwise "
                    "the routine returns the current state.  If the third argument is supplied, the current state "
                    "is modified.");
    return TCL_ERROR;
  }
  bool number;
  int net = net_or_number(interp, argv[1], &number);
  if (!net && !number) return global_error(interp, "Could not find net:%s\n", argv[1]);
  if (!in_bounds(net)) return global_error(interp, "Net:%d is invalid or out of bounds\n", net);
  YNET *n = netarrayG[net];
  // Either flag is enough, so a net whose global property is switched off at the moment can still
  // be queried and switched on again.
  if (!(n->flags & (SANET_GLOBAL | SANET_GLOBAL_CAPABLE)))
    return global_error(interp, "Net:%d is not a global signal.\n", net);
  if (argc == 3) {
    int on;
    if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
    // Records that the net may be global before SANET_GLOBAL can be cleared. A net holding only
    // SANET_GLOBAL and switched off would otherwise fail the test above on the next call and could
    // never be switched back on.
    n->flags |= SANET_GLOBAL_CAPABLE;
    n->flags = on ? n->flags | SANET_GLOBAL : n->flags & ~SANET_GLOBAL;
  }
  Tcl_SetResult(interp, const_cast<char *>((n->flags & SANET_GLOBAL) ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

// Walks the instance's pin list and compares names exactly, case included. A null instance gives
// null, and pins without a model pin or a model pin name are passed over.
YGPIN *find_inst_pin(YINST *instance, const char *name) {
  for (YGPIN *p = instance ? instance->pins : nullptr; p; p = p->next)
    if (p->mpin && p->mpin->name && strcmp(p->mpin->name, name) == 0) return p;
  return nullptr;
}
