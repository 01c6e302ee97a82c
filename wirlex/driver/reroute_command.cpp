// Rerouting single nets on demand: icreroute (also icroutenet), the
// window's icinteractive and the rip-up depth limit icmax_ripup_level.  A
// net that fails gets a second, relaxed try when relaxation is on.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver.h"
#include "pins.h"
#include "quaddle.h"
#include "records.h"
#include "rules.h"
#include "verify.h"
#include "ymessage.h"
#include "ystructure.h"

namespace {

// Rerouting flags beyond the maze router's own.
constexpr unsigned kTrunkOnly = 0x10;
constexpr unsigned kTrunk = 0x20;
// The interactive command passes this as its only flag, without REROUTE_RIPUP_FIRST.
constexpr unsigned kInteractive = 0x4000;

// The work is done on an unsigned copy, so the complement of the mask clears just the named bits
// and leaves the others of the word alone.
void set_mode_bits(int &word, unsigned bits, bool on) {
  const unsigned w = static_cast<unsigned>(word);
  word = static_cast<int>(on ? w | bits : w & ~bits);
}

// True when at least one of the bits is set, not only when all are.
bool mode_bits(int word, unsigned bits) { return (static_cast<unsigned>(word) & bits) != 0; }

// The switches of one command that allow routing with errors, saved when
// it starts and put back as they were when it ends.
class AllowErrors {
 public:
  // The two bits are saved even when on is false, because the destructor puts them back in either
  // case.
  explicit AllowErrors(bool on)
      : umode_(static_cast<unsigned>(umodeG) & UMODE_ALLOW_ERRORS),
        vmode_(static_cast<unsigned>(vmodeG) & VMODE_CROSS_OBSTACLES) {
    if (!on) return;
    umodeG |= UMODE_ALLOW_ERRORS;
    vmodeG |= VMODE_CROSS_OBSTACLES;
  }
  // Only the two saved bits are rewritten, so changes made to other mode bits during routing
  // survive. A bit that was already set before the command stays set after it.
  ~AllowErrors() {
    umodeG = static_cast<int>((static_cast<unsigned>(umodeG) & ~UMODE_ALLOW_ERRORS) | umode_);
    vmodeG = static_cast<int>((static_cast<unsigned>(vmodeG) & ~VMODE_CROSS_OBSTACLES) | vmode_);
  }
  // A copy would restore the bits a second time, at the end of its own life.
  AllowErrors(const AllowErrors &) = delete;
  AllowErrors &operator=(const AllowErrors &) = delete;

 private:
  unsigned umode_, vmode_;
};

// Busy while the command routes, unless silent.
class Busy {
 public:
  // The status is tied to the scope, so each way out of the routing block clears it again.
  explicit Busy(bool silent) : silent_(silent) {
    if (!silent_) tell_user_status(1);
  }
  ~Busy() {
    if (!silent_) tell_user_status(0);
  }
  Busy(const Busy &) = delete;
  Busy &operator=(const Busy &) = delete;

 private:
  bool silent_;
};

// One relaxed attempt: via costs flattened (state bit 1), wrong-way runs
// limited (state bit 2), the routers told through VMODE_RELAXED_RETRY.
// With `minjog_switches` the minimum-jog rules are dropped for it when the
// relax-minjog switch asks so.
int relaxed_reroute(int net, int depth, unsigned flags, YGPIN *source, YGPIN *target, bool minjog_switches) {
  // The state steps through 1, 2, 3 and back to 1 with each relaxed try, whatever the net: 1
  // flattens vias, 2 limits wrong-way runs, 3 does both. A net that keeps failing therefore meets
  // a different mix on its next try.
  const int state = next_relax_state();
  // Read before the next line may clear the bit, so the end of the function knows whether to set
  // it again.
  const bool minjog = mode_bits(vmodeG, VMODE_MIN_JOG);
  if (minjog_switches && mode_bits(vmodeG, VMODE_RELAX_MINJOG)) set_mode_bits(vmodeG, VMODE_MIN_JOG, false);
  std::vector<double> vias;
  double *wrongways = nullptr;
  if (state & 1) vias = relax_vias();
  // Null is a valid result here, meaning no limit vector was in force. That is why the state bit,
  // not this pointer, decides later whether to restore.
  if (state & 2) wrongways = limit_wrongways(0);
  // Set only around this one call, so the ordinary first attempt of the next net does not see it.
  set_mode_bits(vmodeG, VMODE_RELAXED_RETRY, true);
  const int routed = reroute_net(net, depth, flags, source, target);
  set_mode_bits(vmodeG, VMODE_RELAXED_RETRY, false);
  if (state & 1) restore_vias(vias);
  // Frees the temporary vector and puts the earlier one back in its place. The index must be the
  // same 0 that limit_wrongways was given.
  if (state & 2) restore_wrongways(wrongways, 0);
  // The bit is set again only if it was on at entry; a retry must not switch minimum-jog rules on
  // for a user who had them off.
  if (minjog_switches && minjog) set_mode_bits(vmodeG, VMODE_MIN_JOG, true);
  return routed;
}

// An attempt, then a relaxed one when it failed and relaxation is on.
int reroute_relaxed(int net, int depth, unsigned flags, YGPIN *source, YGPIN *target, bool minjog_switches) {
  // The relaxed attempt repeats the same depth, flags and pins, so only the global costs and modes
  // differ between the two.
  if (reroute_net(net, depth, flags, source, target)) return 1;
  if (!mode_bits(vmodeG, VMODE_RELAX)) return 0;
  return relaxed_reroute(net, depth, flags, source, target, minjog_switches);
}

// The source or target pin must be on the net being routed.
bool pin_on_net(const char *routine, const YGPIN *pin, int net) {
  // A pin that was not given passes. The caller must have checked net already, because the message
  // below indexes netarrayG with it.
  if (!pin || pin->net == net) return true;
  Ymessage_print2(YMSG_ERROR, routine, "Source specified is not on the proper net.\n");
  if (pin->inst && pin->inst->name) {
    // The pin's own net number has not been checked, so it is tested against the bounds before it
    // is used as an index; a pin on no valid net is shown as "unknown".
    const char *pin_net = pin->net >= 1 && pin->net <= numnetsG && netarrayG[pin->net] && netarrayG[pin->net]->name
                              ? netarrayG[pin->net]->name
                              : "unknown";
    Ymessage_print2(YMSG_ERROR, routine, "Source:{%s %s} source net:%s net to be routed:%s\n", pin->inst->name,
                    pin->mpin && pin->mpin->name ? pin->mpin->name : "", pin_net,
                    netarrayG[net]->name ? netarrayG[net]->name : "");
  }
  return false;
}

// The words of one reroute.
struct Request {
  // Zero stands for no net given and is turned down by pins_fit.
  int net = 0;
  int depth = 0;
  // By default the whole net is ripped up before it is routed; -partial takes this bit out.
  unsigned flags = REROUTE_RIPUP_FIRST;
  bool exhaustive = false, allow_errors = false, silent = false;
  YGPIN *source = nullptr, *target = nullptr;
};

// A net word: the net parser's, else a decimal index; 0 after the message.
int reroute_net_word(Tcl_Interp *interp, const char *routine, const char *word, bool tcl_integer) {
  int net = tcl_parse_net(interp, word);
  // Clears whatever the net parser left in the interpreter, since a name it does not know may
  // still be a valid index.
  Tcl_ResetResult(interp);
  if (net) return net;
  if (tcl_integer) {
    // Tcl_GetInt accepts Tcl's integer forms, such as 0x1f, and leaves its own error text in the
    // interpreter, so this path prints no message.
    if (Tcl_GetInt(interp, word, &net) != TCL_OK) return 0;
  } else {
    char *end = nullptr;
    long n = strtol(word, &end, 10);
    // The whole word must be a number: 12 gives 12, while 12a stops at the a and gives 0. Whether
    // such a net exists is checked later, in pins_fit.
    net = end != word && !*end ? static_cast<int>(n) : 0;
  }
  if (!net) Ymessage_print2(YMSG_ERROR, routine, "Could not find net:%s\n", word);
  return net;
}

// Usage lines, laid out from column 0 with continuations indented by 16.
int reroute_usage(const char *routine, std::initializer_list<const char *> lines) {
  return print_wrapped_help(routine, 0, 16, lines);
}

// Shared by the usage texts of both routing commands, so an edit here changes both.
constexpr const char *kAllowErrorsLine =
    "-allow_errors : Normally no drc violations are allowed to be created during a rerouting operation.  By "
    "allowing_errors, a route may be completed at the expense of creating design rule violations.  These may be "
    "eliminated by the application of rerouting without allowing errors.";
constexpr const char *kSourceLine =
    "-source       : This allows the user to specify the starting pin of the expansion.  The pin must be specified "
    "as a Tcl list, that is, it must be enclosed by curly braces.  This allows finer control over rerouting "
    "operations and aids in finding pins which have no escape path.  The optional index allow one to specify the "
    "kth model pin of a instance in the case where the model has multiple pins with the same name.  By default, "
    "index is set to the first model pin with the specified name.";

int routenet_usage() {
  return reroute_usage(
      "icroutenet",
      {"Wrong # of args!\n",
       "icroutenet [-partial] [-depth <depth>] [-source {<instance> <model_pin> [index] }] [-allow_errors] "
       "<netname>\n",
       kAllowErrorsLine,
       "-depth        : Depth is the ripup depth and nonnegative integer.  The larger the number, the more levels of "
       "ripup are permitted.",
       "-partial      : If the partial flag is not specified, the entire net is ripped up before rerouting.  "
       "Otherwise, only the unconnected portions are routed.",
       kSourceLine, "Note: the default ripup depth is 0 (none).\n"});
}

// The words of icreroute; TCL_ERROR after the message.
int read_reroute_words(Tcl_Interp *interp, int argc, const char *argv[], Request &r) {
  // Messages carry this name whichever of its names the command was called by.
  constexpr const char *kRoutine = "icroutenet";
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (word_prefix(w, "-partial", 4)) {
      // Partial routing keeps the connected parts, so the rip-up bit goes out as the
      // bloat-on-failure bit comes in. Flags set by earlier words are kept.
      r.flags = (r.flags | REROUTE_BLOAT_ON_FAILURE) & ~REROUTE_RIPUP_FIRST;
    } else if (word_prefix(w, "-exhaustive", 4)) {
      r.exhaustive = true;
    } else if (word_prefix(w, "-all", 4)) {
      r.allow_errors = true;
    } else if (word_prefix(w, "-silent", 4)) {
      r.silent = true;
    } else if (word_prefix(w, "-graphics", 4)) {
      // Undoes -silent; when both are given, the later word wins.
      r.silent = false;
    } else if (strcmp(w, "-trunkonly") == 0) {
      r.flags |= kTrunkOnly;
    } else if (word_prefix(w, "-trunk", 4)) {
      r.flags |= kTrunk;
    } else if (word_prefix(w, "-depth", 4)) {
      // Steps on to the value, so the loop does not read it as a net name.
      if (++i >= argc) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "Not enough arguments to the -depth option.\n");
        return TCL_ERROR;
      }
      r.depth = atoi(argv[i]);
      if (r.depth < 0) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "Ripup depth may not be negative.\n");
        // A negative depth is reported but does not stop the command, which goes on without
        // rip-up. A word with no leading number also reads as 0.
        r.depth = 0;
      }
    } else if (word_prefix(w, "-source", 3) || word_prefix(w, "-target", 3)) {
      // One branch serves both switches, so the word is tested again to pick the pin to fill and
      // the message to print.
      const bool source = word_prefix(w, "-source", 3);
      if (++i >= argc) {
        Ymessage_print2(YMSG_ERROR, kRoutine, source ? "Not enough arguments to the -source option.\n"
                                                     : "Not enough arguments to the -target option.\n");
        return TCL_ERROR;
      }
      if (instance_pin_word(interp, kRoutine, argv[i], false, source ? &r.source : &r.target) != TCL_OK)
        return TCL_ERROR;
    } else {
      // A word that matches no switch is taken as the net, so a mistyped switch ends in the error
      // for an unknown net. With several net words the last one counts.
      r.net = reroute_net_word(interp, kRoutine, w, false);
      if (!r.net) return TCL_ERROR;
    }
  }
  return TCL_OK;
}

// The pins on the net being routed, the target only with a source.
bool pins_fit(const char *routine, Request &r) {
  // This test must come first: pin_on_net and the routing commands index netarrayG with the
  // number. It also catches the 0 left when no net was named and the negative indexes that
  // reroute_net_word lets through.
  if (r.net < 1 || r.net > numnetsG || !netarrayG[r.net]) {
    Ymessage_print2(YMSG_ERROR, "icreroute", "Net:%d is out of bounds\n", r.net);
    return false;
  }
  if (!pin_on_net(routine, r.source, r.net) || !pin_on_net(routine, r.target, r.net)) return false;
  // A target without a source is dropped silently, after it has passed the net check.
  if (!r.source) r.target = nullptr;
  return true;
}

// Both commands call this once, after their words have been checked and before the first attempt,
// so a rejected command does not touch the routing data.
void prepare_routing() {
  tiledata_routing_init(0, 1);
  virtual_pin_assignment(nullptr);
}

}  // namespace

// Reads a list such as {u1 A 2}, the second pin named A on instance u1; without an index the first
// is taken. The pin is written only on success, so on an error the caller's pointer keeps its
// value.
int instance_pin_word(Tcl_Interp *interp, const char *routine, const char *word, bool tcl_index, YGPIN **pin) {
  int count = 0;
  const char **elements = nullptr;
  // On failure Tcl leaves its message in the interpreter and allocates no list, so the guard that
  // frees it is set up only after this line.
  if (Tcl_SplitList(interp, word, &count, &elements) != TCL_OK) return TCL_ERROR;
  struct Free {
    const char **e;
    // Tcl_SplitList returns the array and its strings as one block, so a single free releases all
    // of it. Error messages that print the elements must come before the guard goes out of scope.
    ~Free() { Tcl_Free(reinterpret_cast<char *>(e)); }
  } release{elements};
  if (count != 2 && count != 3) {
    Ymessage_print2(YMSG_ERROR, routine, "Incorrectly specified instance model pin pair.\n");
    return TCL_ERROR;
  }
  YINST *instance = Ystructure_inst_find(elements[0]);
  if (!instance) {
    Ymessage_print2(YMSG_ERROR, routine, "Could not find instance:%s\n", elements[0]);
    return TCL_ERROR;
  }
  int k = 1;
  if (count == 3) {
    if (tcl_index) {
      if (Tcl_GetInt(interp, elements[2], &k) != TCL_OK) return TCL_ERROR;
    } else {
      char *end = nullptr;
      long n = strtol(elements[2], &end, 10);
      // Text that is not wholly a number becomes 0 and falls to the range check below, together
      // with zero and negative indexes.
      k = end != elements[2] && !*end ? static_cast<int>(n) : 0;
    }
    if (k < 1) {
      Ymessage_print2(YMSG_ERROR, routine, "Invalidly specified model pin index:%s\n", elements[2]);
      return TCL_ERROR;
    }
  }
  // The counter drops only when the name matches, because the conditions before it stop the test
  // early. For pins A, B, A and k = 2, the first A leaves 1, B is not counted and the second A
  // reaches 0 and is chosen.
  for (YGPIN *p = instance->pins; p; p = p->next)
    if (p->mpin && p->mpin->name && strcmp(p->mpin->name, elements[1]) == 0 && --k == 0) {
      *pin = p;
      return TCL_OK;
    }
  Ymessage_print2(YMSG_ERROR, routine, "Could not find pin%s in instance:%s\n", elements[1], elements[0]);
  return TCL_ERROR;
}

// Bad words give TCL_ERROR, but a net that could not be routed gives TCL_OK with the result 0, so
// a script has to read the result to learn the outcome.
int icreroute_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  constexpr const char *kRoutine = "icroutenet";
  if (argc < 2 || strcmp(argv[1], "-help") == 0) return routenet_usage();
  Request r;
  if (read_reroute_words(interp, argc, argv, r) != TCL_OK) return TCL_ERROR;
  if (!pins_fit(kRoutine, r)) return TCL_ERROR;
  int routed = 0;
  {
    // The objects in this block are destroyed in reverse order: the error switches go back first,
    // then the busy status ends, both before the result is set.
    Busy busy(r.silent);
    prepare_routing();
    AllowErrors errors(r.allow_errors);
    if (!r.exhaustive) {
      routed = reroute_relaxed(r.net, r.depth, r.flags, r.source, r.target, true);
    } else {
      // Tries each primary pin of the net as the source and stops at the first success. Every
      // failed pin may use a relaxed try as well, which moves the relaxation state on each time.
      for (YGPIN *p = netarrayG[r.net]->pins; p && !routed; p = p->netnext)
        if (primary_pin(p)) routed = reroute_relaxed(r.net, r.depth, r.flags, p, r.target, true);
    }
  }
  // The result points to a string literal, so TCL_STATIC tells Tcl that it need not copy or free
  // it.
  Tcl_SetResult(interp, const_cast<char *>(routed ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

// The words fill the same Request as icreroute, but its depth and flags are not used here: the
// call below passes its own.
int icinteractive_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  constexpr const char *kRoutine = "icinteractive";
  if (objc < 2 || ICbase_help(objc, objv))
    return reroute_usage(kRoutine, {"Wrong # of args!\n",
                                    "icinteractive [-source {<instance> <model_pin> [index] }] [-allow_errors] "
                                    "<netname>\n",
                                    kAllowErrorsLine, kSourceLine});
  Request r;
  for (int i = 1; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    if (word_prefix(w, "-allow_drc", 4)) {
      r.allow_errors = true;
    } else if (word_prefix(w, "-silent", 4)) {
      r.silent = true;
    } else if (word_prefix(w, "-graphics", 4)) {
      r.silent = false;
    } else if (word_prefix(w, "-source", 3) || word_prefix(w, "-target", 3)) {
      const bool source = word_prefix(w, "-source", 3);
      if (++i >= objc) {
        Ymessage_print2(YMSG_ERROR, kRoutine, source ? "Not enough arguments to the -source option.\n"
                                                     : "Not enough arguments to the -target option.\n");
        return TCL_ERROR;
      }
      // Here the index is read by Tcl_GetInt, so a bad one leaves Tcl's message in the interpreter
      // instead of a printed one.
      if (instance_pin_word(interp, kRoutine, Tcl_GetString(objv[i]), true, source ? &r.source : &r.target) !=
          TCL_OK)
        return TCL_ERROR;
    } else {
      r.net = reroute_net_word(interp, kRoutine, w, true);
      if (!r.net) return TCL_ERROR;
    }
  }
  if (!pins_fit(kRoutine, r)) return TCL_ERROR;
  int routed = 0;
  {
    Busy busy(r.silent);
    prepare_routing();
    AllowErrors errors(r.allow_errors);
    // Depth 0 allows no rip-up levels, and the final false keeps the minimum-jog rules in force
    // during the relaxed try too.
    routed = reroute_relaxed(r.net, 0, kInteractive, r.source, r.target, false);
  }
  Tcl_SetObjResult(interp, Tcl_NewBooleanObj(routed));
  return TCL_OK;
}

// Without an argument the command only reports the level. A new level is stored first and then
// returned, so the result is the value now in force.
int icmax_ripup_level_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  constexpr const char *kRoutine = "icmax_ripup_level";
  if (argc >= 2 && strcmp(argv[1], "-help") == 0)
    return print_help(kRoutine,
                      {"Wrong # of args!\n", "icmax_ripup_level [0..10]\n", "  sets the maximum ripup level.\n"});
  if (argc == 2) {
    const int level = atoi(argv[1]);
    // A negative level is refused and the old one stays, unlike -depth of icreroute, which goes on
    // with 0.
    if (level < 0) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Level specified is less than zero!\n");
      return TCL_ERROR;
    }
    max_RR_levelG = level;
  }
  Tcl_SetObjResult(interp, Tcl_NewIntObj(max_RR_levelG));
  return TCL_OK;
}
