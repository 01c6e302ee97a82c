// icsta: prepares the timing engine for the loaded design, declares clocks,
// runs the analysis and answers about pins, paths, end points and slews.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "satime.h"
#include "satime_graph.h"
#include "sdf.h"
#include "shell.h"
#include "sta_frame.h"
#include "structure.h"
#include "quaddle.h"
#include "ydeck.h"
#include "yfile.h"
#include "ygraph.h"
#include "yhash.h"
#include "ymessage.h"
#include "yscale.h"
#include "zsa.h"

namespace sta {

// Sends the text to the message system and clears the interpreter's result, so a script that
// catches the error gets an empty string. The text goes in through %s, so a percent sign in it
// prints as it stands. TCL_ERROR is returned so that a handler can end with return fail(...).
int fail(Tcl_Interp *interp, const char *text) {
  Ymessage_print2(YMSG_ERROR, "icsta", "%s", text);
  Tcl_ResetResult(interp);
  return TCL_ERROR;
}

// Unlike in fail, the text is itself the format here and must hold exactly one %s for the word.
int fail_word(Tcl_Interp *interp, const char *format, const char *word) {
  Ymessage_print2(YMSG_ERROR, "icsta", format, word);
  Tcl_ResetResult(interp);
  return TCL_ERROR;
}

// The format must hold exactly one conversion for a double, such as %f.
int fail_number(Tcl_Interp *interp, const char *format, double value) {
  Ymessage_print2(YMSG_ERROR, "icsta", format, value);
  Tcl_ResetResult(interp);
  return TCL_ERROR;
}

// Compares the first four characters alone: -per, -period and -perhaps all match -period, but -pe
// does not. Options tested side by side must therefore differ within those four, as -period (-per)
// and -pulsewidth (-pul) do.
bool option(const char *word, const char *name) { return strncmp(word, name, 4) == 0; }

// Turns a Tcl list {inst pin ?port?} into a pin, or returns null once the error is dealt with, so
// callers just return TCL_ERROR. With exact set, the third item counts as a port only in a list of
// exactly three; otherwise longer lists use it too and their further items are ignored.
YGPIN *pin_argument(Tcl_Interp *interp, Tcl_Obj *word, const PinTexts &texts, bool exact) {
  int count = 0;
  Tcl_Obj **items = nullptr;
  // No interpreter is passed, so Tcl leaves no message of its own and the command's text is the
  // one reported.
  if (Tcl_ListObjGetElements(nullptr, word, &count, &items) != TCL_OK) {
    fail(interp, texts.format);
    return nullptr;
  }
  if (count < 2) {
    fail(interp, texts.pair);
    return nullptr;
  }
  const char *port = (exact ? count == 3 : count >= 3) ? Tcl_GetString(items[2]) : nullptr;
  YGPIN *pin = SAtime_ppp_to_pin(Tcl_GetString(items[0]), Tcl_GetString(items[1]), port);
  // An unknown pin ends with an empty result; no text from PinTexts is printed for it.
  if (!pin) Tcl_ResetResult(interp);
  return pin;
}

// Builds the same {inst pin ?port?} form that pin_argument reads. A missing instance or pin name
// becomes an empty string so that the positions hold, while the port, taken from the first entry
// of the pin's port list, is left out when it has no name.
Tcl_Obj *pin_object(const YGPIN *pin) {
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(pin->inst && pin->inst->name ? pin->inst->name : "", -1));
  Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(pin->mpin && pin->mpin->name ? pin->mpin->name : "", -1));
  if (pin->mpin && pin->mpin->ports && pin->mpin->ports->name)
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(pin->mpin->ports->name, -1));
  return list;
}

namespace {
// Lets a scale that is still zero divide as 1, so the conversions below never divide by zero.
double nonzero(double v) { return v != 0 ? v : 1.0; }
}  // namespace

// Divisor from the engine's capacitance units to the user's.
double cap_unit() { return nonzero(Yscale_capG); }
// User slew to engine slew. With a delay scale of 1000, a resistance scale of 2 and a capacitance
// scale of 5, 3 becomes 3 * 1000 / 2 / 5 = 300.
double slew_in(double value) { return value * Yscale_delayG / nonzero(Yscale_norm_resG) / nonzero(Yscale_capG); }
// Undoes slew_in while the three scales are non-zero: with the same scales, 300 / 1000 * 2 * 5
// gives 3 again.
double slew_out(double value) { return value / nonzero(Yscale_delayG) * Yscale_norm_resG * Yscale_capG; }

// Adds two elements to the list, the time as a plain number and then its text from SAtime_tunits.
// One pair of enclosing parentheses is taken off the text, so "(1.5)" is added as "1.5". The
// number is the unscaled t.
void append_time(Tcl_Obj *list, double t) {
  char text[80];
  SAtime_tunits(text, t);
  std::string inner = text;
  if (inner.size() >= 2 && inner.front() == '(' && inner.back() == ')') inner = inner.substr(1, inner.size() - 2);
  Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(t));
  Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(inner.c_str(), -1));
}

}  // namespace sta

namespace {

using namespace sta;

// The state of the latest icsta init; a later init drops it.
std::unique_ptr<StaState> stateG;

// Shared by exec, load and cap; node, slew and trace word the same refusal themselves.
const char kNeedsInit[] = "you must call icsta init before calling the execute function.\n";
// The first text is for a word that is not a Tcl list, the second for a list of fewer than two
// items. The clock and cap commands use this pair as well.
const PinTexts kLoadPin = {"Incorrect pin format in load command.\n", "Incorrect instance pin pair.\n"};
const PinTexts kNodePin = {"Incorrect input pin format in node command.\n", "Incorrect input instance pin pair.\n"};
const PinTexts kSlewPin = {"Incorrect input pin format in lookup command.\n", "Incorrect input instance pin pair.\n"};
// Also used by seq for its optional clock pin.
const PinTexts kSourcePin = {"Incorrect format for source pin in trace command.\n",
                             "Incorrect source instance pin pair.\n"};
const PinTexts kSinkPin = {"Incorrect format for sink pin in trace command.\n", "Incorrect sink instance pin pair.\n"};

int help() {
  static const char *const lines[] = {
      "Static Timing Analyzer",
      "Wrong # of args!",
      "icsta clock : returns a list of defined clocks.",
      "icsta clock {inst pin} [-period <val>] [-pulsewidth <val>] [-offset <val>] : define a clock driver for a pin.   "
      "The default period is 1000 units.  The default width is 50% of the period.   The default offset is 0 units.",
      "icsta dump [-nowire] : dump the timing graph to a file.",
      "icsta exec [-nowire] : execute the static timing analysis.",
      "icsta inputs : list the inputs to the timing graph.",
      "icsta init [-arrival_min <val>] [-required_max <val>] [-precision <val>] [-slewin <val> : initialize static "
      "timing analyzer.",
      "icsta outputs : list the outputs to the timing graph.",
      "icsta slew {inst pin [port]} [<value>] [-rise] [-fall] : sets/returns the input transistion for a pin or node in "
      "the timing graph.",
      "icsta trace {inst1 pin1} {inst2 pin2} [-filename <fileName>] [-numpaths <val>] [-min] [-max] : trace a timing "
      "path and dump to file (or stdout).",
  };
  // The first two lines carry the icsta tag and the rest have none. The return value is TCL_ERROR
  // even when help was asked for, so a caller can return it directly.
  int i = 0;
  for (const char *line : lines) Ymessage_print3(YMSG_ERROR, i++ < 2 ? "icsta" : nullptr, "%s\n", line);
  return TCL_ERROR;
}

// The one option a subcommand takes, present or not; false after an unknown word.
bool only_option(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], const char *name, int *given) {
  *given = 0;
  // Words 0 and 1 are the command and the subcommand, so options start at 2. Repeating the option
  // does no harm.
  for (int i = 2; i < objc; ++i) {
    const char *w = Tcl_GetString(objv[i]);
    if (!option(w, name)) {
      fail_word(interp, "Unknown option: %s\n", w);
      return false;
    }
    *given = 1;
  }
  return true;
}

// Reads the capacitance of a 1-based net and gives 0 for a number outside the array. With three
// nets the array has four entries, entry 0 is unused and nets 1 to 3 are valid.
double net_wire(const StaState *s, int net) {
  return net >= 1 && net < static_cast<int>(s->wire.size()) ? s->wire[static_cast<size_t>(net)] : 0.0;
}

// ---------------------------------------------------------------- clock

int clock_cmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // Negative numbers are refused below, so a width or offset of -1 reaches SAtiming_add_clock only
  // when its option was left out.
  double period = 1000, width = -1, offset = -1;
  YGPIN *pin = nullptr;
  struct Value {
    const char *name, *missing, *illegal;
    double *target;
    bool zero_allowed;
  } values[] = {
      {"-period", "missing value to -period option.\n", "illegal clock period: %f\n", &period, false},
      {"-pulsewidth", "missing value to -pulsewidth option.\n", "illegal clock pulse width: %f\n", &width, false},
      // An offset of 0 is the documented default and is accepted.
      {"-offset", "missing value to -offset option.\n", "illegal clock offset: %f\n", &offset, true},
  };
  // Options and the pin may come in any order, since a word that matches no option is read as the
  // pin. If several pins are given, the last one is used. A mistyped option such as -foo is
  // therefore reported as an incorrect instance pin pair.
  for (int i = 2; i < objc; ++i) {
    const char *w = Tcl_GetString(objv[i]);
    Value *v = nullptr;
    for (Value &candidate : values)
      if (option(w, candidate.name)) v = &candidate;
    if (!v) {
      pin = pin_argument(interp, objv[i], kLoadPin);
      if (!pin) return TCL_ERROR;
      continue;
    }
    if (++i >= objc) return fail(interp, v->missing);
    double number = 0;
    // Here Tcl's own message about the bad number stays in the result, unlike the errors that go
    // through fail.
    if (Tcl_GetDoubleFromObj(interp, objv[i], &number) != TCL_OK) return TCL_ERROR;
    if (number < 0 || (number == 0 && !v->zero_allowed)) return fail_number(interp, v->illegal, number);
    *v->target = static_cast<float>(number);
  }
  // Without a pin nothing is declared and the command just lists the clocks. The declaration comes
  // before the listing, so a new clock is already in the result.
  if (pin) SAtiming_add_clock(pin, period, width, offset);
  Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
  if (SAclocksG)
    for (void *d = Yhash_enumerate(SAclocksG, 1); d; d = Yhash_enumerate(SAclocksG, 0)) {
      // Each entry has the form CLOCK {inst pin} -period p -pulsewidth w -offset o, with the
      // values as the engine holds them.
      const auto *c = static_cast<const SACLOCK *>(d);
      Tcl_Obj *e = Tcl_NewListObj(0, nullptr);
      Tcl_ListObjAppendElement(nullptr, e, Tcl_NewStringObj("CLOCK", -1));
      Tcl_ListObjAppendElement(nullptr, e, pin_object(c->pin));
      Tcl_ListObjAppendElement(nullptr, e, Tcl_NewStringObj("-period", -1));
      Tcl_ListObjAppendElement(nullptr, e, Tcl_NewDoubleObj(c->period));
      Tcl_ListObjAppendElement(nullptr, e, Tcl_NewStringObj("-pulsewidth", -1));
      Tcl_ListObjAppendElement(nullptr, e, Tcl_NewDoubleObj(c->pulse_width));
      Tcl_ListObjAppendElement(nullptr, e, Tcl_NewStringObj("-offset", -1));
      Tcl_ListObjAppendElement(nullptr, e, Tcl_NewDoubleObj(c->offset));
      Tcl_ListObjAppendElement(nullptr, result, e);
    }
  Tcl_SetObjResult(interp, result);
  return TCL_OK;
}

// ---------------------------------------------------------------- init, exec, load, cap

int init_cmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // The minimum arrival goes back to 0 at every init, whereas the other three settings keep their
  // earlier value unless an option changes them.
  SAtime_arrival_minG = 0.0;
  // Options come in name and value pairs, hence the step of two. Each value goes straight into its
  // global, and only -slewin is converted to engine units.
  for (int i = 2; i < objc; i += 2) {
    const char *w = Tcl_GetString(objv[i]);
    double *target = nullptr;
    bool slew = false;
    const char *name = nullptr;
    if (option(w, "-arrival_min")) target = &SAtime_arrival_minG, name = "-arrival_min";
    else if (option(w, "-required_max")) target = &SAtime_required_maxG, name = "-required_max";
    else if (option(w, "-precision")) target = &Yscale_precision_outputG, name = "-precision";
    else if (option(w, "-slewin")) target = &Yscale_slewinG, name = "-slewin", slew = true;
    else return fail_word(interp, "Unknown option: %s\n", w);
    if (i + 1 >= objc) return fail_word(interp, "missing value to %s option.\n", name);
    double value = 0;
    if (Tcl_GetDoubleFromObj(interp, objv[i + 1], &value) != TCL_OK) return TCL_ERROR;
    *target = slew ? slew_in(value) : value;
  }
  // A circuit read from a foreign netlist has no name of its own: its
  // timing reports take the design's (not the hidden files .zsa and .zs0).
  if (!*zsa_design() && cktNameG) Ystructure_circuit_name(cktNameG);
  // Net numbers are 1-based. The gate capacitances are put into the nets' timing records before
  // the timing graphs are built; nets without a record are passed over.
  for (int n = 1; n <= numnetsG; ++n)
    if (SANETTIME *t = SAtime_net_time(n)) t->gatecap = SAtime_gate_cap(n);
  zsa_build_sdf_timing_graphs(1, 0);
  zsa_general_init();
  auto state = std::make_unique<StaState>();
  // One extra entry lets net numbers index the array directly, and the max keeps a negative net
  // count from becoming a huge size. The array must have its full size before the next call, which
  // gets only a raw pointer to it.
  state->wire.assign(static_cast<size_t>(std::max(numnetsG, 0)) + 1, 0.0);
  sdf_output_routes(state->wire.data(), 0x1000, 0, 1.0, 1.0, nullptr);
  // A plain pointer to the engine's graph: StaState does not free it.
  state->graph = zsa_timing_graph();
  // The command is made again with the new state; the old one goes after.
  std::unique_ptr<StaState> old = std::move(stateG);
  // Until the command is deleted its client data still points at the old state, which is why old
  // holds that state to the end of the function. stateG must own the new one before its address is
  // registered.
  stateG = std::move(state);
  Tcl_DeleteCommand(interp, "icsta");
  create_objcmd(interp, "icsta", sta_objfunc, stateG.get(), nullptr);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// The option word is checked before the state, so a bad option is reported even when init has not
// been run.
int exec_cmd(StaState *s, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  int nowire = 0;
  if (!only_option(interp, objc, objv, "-nowire", &nowire)) return TCL_ERROR;
  if (!s) return fail(interp, kNeedsInit);
  // A corner whose library arcs were read apart is analysed with them.
  for (int corner : {1, -1}) {
    // Corner 1 is always analysed, corner -1 only when it has arc data of its own. With no stored
    // data at all there is one analysis and no call to sdf_time_mode.
    const bool stored = sdf_time_data_exists(corner);
    if (corner == -1 && !stored) break;
    if (stored) sdf_time_mode(corner, 0);
    zsa_timing_analysis(s->wire.data(), nowire, corner);
    if (stored) sdf_time_mode(corner, 0);
  }
  // Anything the analysis left in the interpreter is dropped; exec returns an empty result.
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Sets the wire capacitance of the net on each listed pin, replacing the value from init. The last
// word is a list of pins, so even one pin needs its own braces: {{u1 A}}. Written as {u1 A} it
// would be read as two pins, u1 and A, and refused.
int load_cmd(StaState *s, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4) return fail(interp, "wrong number of arguments to the load command.\n");
  if (!s) return fail(interp, kNeedsInit);
  double value = 0;
  if (Tcl_GetDoubleFromObj(interp, objv[2], &value) != TCL_OK) return TCL_ERROR;
  // Converts to engine units; cap_cmd divides by the same scale. With a scale of 1000, a load of
  // 0.2 is stored as 200 and read back as 0.2.
  value *= Yscale_capG;
  int count = 0;
  Tcl_Obj **pins = nullptr;
  if (Tcl_ListObjGetElements(nullptr, objv[3], &count, &pins) != TCL_OK) return fail(interp, kLoadPin.format);
  for (int i = 0; i < count; ++i) {
    // Pins are handled in turn, so those ahead of a bad one have already been changed when the
    // error is returned.
    YGPIN *pin = pin_argument(interp, pins[i], kLoadPin);
    if (!pin) return TCL_ERROR;
    // The array keeps the size it got at init while numnetsG is a global that can move on, so both
    // limits are checked. A pin without a valid net is skipped silently.
    if (pin->net >= 1 && pin->net <= numnetsG && pin->net < static_cast<int>(s->wire.size()))
      s->wire[static_cast<size_t>(pin->net)] = value;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Returns the stored wire capacitance in user units, including any value set by load, and 0 for a
// pin without a valid net.
int cap_cmd(StaState *s, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail(interp, "wrong number of arguments to the cap command.\n");
  if (!s) return fail(interp, kNeedsInit);
  YGPIN *pin = pin_argument(interp, objv[2], kLoadPin);
  if (!pin) return TCL_ERROR;
  const double cap = pin->net >= 1 && pin->net <= numnetsG ? net_wire(s, pin->net) / cap_unit() : 0.0;
  Tcl_SetObjResult(interp, Tcl_NewDoubleObj(cap));
  return TCL_OK;
}

// ---------------------------------------------------------------- node, slew, seq

int node_cmd(StaState *s, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail(interp, "wrong number of arguments to the node command.\n");
  if (!s) return fail(interp, "you must call icsta init before calling the node function.\n");
  YGPIN *pin = pin_argument(interp, objv[2], kNodePin);
  if (!pin) return TCL_ERROR;
  double rise = 0, rise_slew = 0, fall = 0, fall_slew = 0;
  // A non-zero return means the engine has no answer for the pin, and the command fails with an
  // empty result. The graph is fetched from the engine here; the state serves only to prove that
  // init was run.
  if (zsa_node_info(zsa_timing_graph(), pin, &rise, &rise_slew, &fall, &fall_slew)) {
    Tcl_ResetResult(interp);
    return TCL_ERROR;
  }
  Tcl_Obj *r = Tcl_NewListObj(0, nullptr);
  // The pin is echoed as the caller wrote it, then come name and value pairs. Each arrival takes
  // two elements after its name, the number and its text from append_time.
  Tcl_ListObjAppendElement(nullptr, r, objv[2]);
  Tcl_ListObjAppendElement(nullptr, r, Tcl_NewStringObj("rise", -1));
  append_time(r, rise);
  Tcl_ListObjAppendElement(nullptr, r, Tcl_NewStringObj("rise_transition", -1));
  Tcl_ListObjAppendElement(nullptr, r, Tcl_NewDoubleObj(slew_out(rise_slew)));
  Tcl_ListObjAppendElement(nullptr, r, Tcl_NewStringObj("fall", -1));
  append_time(r, fall);
  Tcl_ListObjAppendElement(nullptr, r, Tcl_NewStringObj("fall_transition", -1));
  Tcl_ListObjAppendElement(nullptr, r, Tcl_NewDoubleObj(slew_out(fall_slew)));
  Tcl_ListObjAppendElement(nullptr, r, Tcl_NewStringObj("cap", -1));
  // This figure comes from the engine's zsa_net_cap, not from the wire array that load changes and
  // cap reads.
  Tcl_ListObjAppendElement(nullptr, r, Tcl_NewDoubleObj(zsa_net_cap(pin->net) / cap_unit()));
  Tcl_SetObjResult(interp, r);
  return TCL_OK;
}

// Sets the slew of a pin when a number is given, and in either case returns the rise and fall
// slews in user units.
int slew_cmd(StaState *s, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail(interp, "not enough arguments to the slew command.\n");
  if (!s) return fail(interp, "you must call icsta init before calling the slew function.\n");
  YGPIN *pin = pin_argument(interp, objv[2], kSlewPin);
  if (!pin) return TCL_ERROR;
  bool rise_flag = false, fall_flag = false, given = false;
  double value = 0;
  for (int i = 3; i < objc; ++i) {
    const char *w = Tcl_GetString(objv[i]);
    if (option(w, "-rise")) rise_flag = true;
    else if (option(w, "-fall")) fall_flag = true;
    else {
      if (Tcl_GetDoubleFromObj(interp, objv[i], &value) != TCL_OK) return TCL_ERROR;
      value = slew_in(value);
      given = true;
    }
  }
  // -1 stands for an edge that is not being set. A value with -rise alone sends the converted
  // value for rise and -1 for fall; a value without flags goes to both edges. Flags without a
  // value leave both at -1, a plain query.
  double rise = -1, fall = -1;
  if (given) {
    const bool both = !rise_flag && !fall_flag;
    if (both || rise_flag) rise = value;
    if (both || fall_flag) fall = value;
  }
  // Both numbers are passed by address because the call also hands back the slews that are
  // reported below.
  if (zsa_user_slew(pin, &rise, &fall))
    return fail(interp, "the timing engine has not started: icsta init needs a maximum required time.\n");
  Tcl_Obj *r = Tcl_NewListObj(0, nullptr);
  Tcl_ListObjAppendElement(nullptr, r, Tcl_NewStringObj("rise_transition", -1));
  Tcl_ListObjAppendElement(nullptr, r, Tcl_NewDoubleObj(slew_out(rise)));
  Tcl_ListObjAppendElement(nullptr, r, Tcl_NewStringObj("fall_transition", -1));
  Tcl_ListObjAppendElement(nullptr, r, Tcl_NewDoubleObj(slew_out(fall)));
  Tcl_SetObjResult(interp, r);
  return TCL_OK;
}

// Needs no icsta init: without a state it falls back on the engine's graph, and with no clock or
// no graph to list it succeeds with an empty result.
int seq_cmd(StaState *s, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  Tcl_ResetResult(interp);
  if (!SAclocksG || Yhash_get_size(SAclocksG) == 0) return TCL_OK;
  // Before init the engine's graph, when there is one, is walked.
  YGRAPH *graph = s && s->graph ? s->graph : zsa_timing_graph();
  if (objc < 3) {
    if (!graph) return TCL_OK;
    // No pin was named, so the end points of each declared clock are marked in turn, all with the
    // same interpreter.
    for (void *d = Yhash_enumerate(SAclocksG, 1); d; d = Yhash_enumerate(SAclocksG, 0))
      zsa_mark_sequential_endpoints(interp, graph, static_cast<SACLOCK *>(d)->pin);
    return TCL_OK;
  }
  YGPIN *pin = pin_argument(interp, objv[2], kSourcePin, true);
  if (!pin) return TCL_ERROR;
  YNET *net = pin->net >= 1 && pin->net <= numnetsG ? netarrayG[pin->net] : nullptr;
  // Clocks are looked up by net name, so another pin on a clock's net passes too. A miss brings
  // only a warning and the walk below still goes ahead.
  if (!net || !Yhash_find(SAclocksG, net->name))
    Ymessage_print2(YMSG_WARNING, "icsta", "{%s %s} is not defined as a clock\n", pin->inst ? pin->inst->name : "",
                    pin->mpin ? pin->mpin->name : "");
  if (graph) zsa_mark_sequential_endpoints(interp, graph, pin);
  return TCL_OK;
}

// ---------------------------------------------------------------- trace

// Two pins of one instance in a row without a delay arc from the first to
// the second: the path steps over a timing check.
bool crosses_check(const std::vector<YGRAPHNODE *> &nodes) {
  // Looks at neighbouring pairs, so a path of fewer than two nodes crosses nothing. Going from CK
  // to D of one flip-flop without a delay arc gives true, while CK to Q over a delay arc lets the
  // search go on.
  for (size_t i = 1; i < nodes.size(); ++i) {
    YGPIN *a = zsa_node_pin(nodes[i - 1]), *b = zsa_node_pin(nodes[i]);
    // A step between different instances is a wire, and pins without an instance have no cell arcs
    // to check.
    if (!a || !b || !a->inst || a->inst != b->inst || !a->mpin) continue;
    bool delay = false;
    // Both conditions must hold for the same arc: it ends at the second pin and zsa_delay_arc
    // accepts it. An arc of another kind between the two pins is not enough.
    for (YDELAY *arc = a->mpin->delays; arc && !delay; arc = arc->next)
      delay = arc->to == b->mpin && zsa_delay_arc(arc);
    if (!delay) return true;
  }
  return false;
}

// Writes a report when -filename names a file that can be opened; otherwise returns up to
// -numpaths paths, each a list of pins, sorted by delay.
int trace_cmd(StaState *s, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 4) return fail(interp, "wrong number of arguments.\n");
  if (!s) return fail(interp, "you must call icsta init before calling the trace function.\n");
  YGPIN *source = pin_argument(interp, objv[2], kSourcePin, true);
  if (!source) return TCL_ERROR;
  YGPIN *sink = pin_argument(interp, objv[3], kSinkPin, true);
  if (!sink) return TCL_ERROR;
  const char *file = nullptr;
  int paths = 10;
  // The last of -min and -max on the line decides.
  bool longest_first = true;
  for (int i = 4; i < objc; ++i) {
    const char *w = Tcl_GetString(objv[i]);
    if (option(w, "-filename")) {
      if (++i >= objc) return fail(interp, "missing value to -filename option.\n");
      file = Tcl_GetString(objv[i]);
    } else if (option(w, "-numpaths")) {
      if (++i >= objc) return fail(interp, "missing value to -numpaths option.\n");
      if (Tcl_GetIntFromObj(interp, objv[i], &paths) != TCL_OK) return TCL_ERROR;
    } else if (option(w, "-min")) {
      longest_first = false;
    } else if (option(w, "-max")) {
      longest_first = true;
    } else {
      return fail_word(interp, "Unknown option: %s\n", w);
    }
  }
  Tcl_ResetResult(interp);
  // The report gets neither the path count nor the sort order; those shape only the returned list.
  // If the file cannot be opened, control goes on to that list.
  if (file) {
    if (FILE *fp = Yfile_open(file, "w", YFILE_REPORT)) {
      zsa_timing_trace(source, sink, fp);
      Yfile_close(fp);
      return TCL_OK;
    }
  }
  struct Path {
    std::vector<YGRAPHNODE *> nodes;
    double delay;
  };
  std::vector<Path> list;
  // A timing path follows delay arcs: one that steps over a timing check
  // (a clock pin to the data pin of the same cell) is none.  Paths are asked
  // for again, more of them, until enough are left after those are dropped.
  for (int asked = paths;; asked *= 2) {
    // With 10 paths wanted, the engine is asked for 10, 20, 40 and so on up to 640, which is 64
    // times the request, unless a round before that is enough.
    YGRAPH_MLONGEST *found = zsa_trace_timing_path(s->graph, source, sink, asked);
    if (!found) return TCL_OK;
    // Each round returns its paths from the beginning, so keeping the previous ones would list
    // them twice.
    list.clear();
    for (int k = 1; k <= found->count; ++k) {
      Path p;
      // The deck ends at a sentinel card rather than at null, and the paths array is counted from
      // 1.
      for (YCARD *c = found->paths[k]->top; c != Ydeck_sentinel(); c = c->down)
        p.nodes.push_back(static_cast<YGRAPHNODE *>(c->data));
      if (crosses_check(p.nodes)) continue;
      ZSATIMES times{};
      zsa_calc_path_time(p.nodes, &times);
      // A path ranks by the later of its rise and fall arrivals, for -min as well as -max.
      p.delay = std::max(times.arr_rise, times.arr_fall);
      list.push_back(std::move(p));
    }
    // Fewer paths than asked for means the engine has no more, so a larger request would be
    // pointless. The count has to be read before found is freed.
    const bool all_found = found->count < asked;
    Ygraph_MLongestFree(found, 1);
    if (all_found || static_cast<int>(list.size()) >= paths || asked >= 64 * std::max(paths, 1)) break;
  }
  // Delays within 1e-5 of each other count as equal, relative for delays in seconds.
  auto margin = [](double a, double b) { return zsa_tolerance(1e-5, std::max(std::fabs(a), std::fabs(b))); };
  // The stable sort leaves paths whose delays tie within the margin in the order the engine gave
  // them.
  std::stable_sort(list.begin(), list.end(), [&](const Path &a, const Path &b) {
    const double m = margin(a.delay, b.delay);
    return longest_first ? a.delay > b.delay + m : a.delay + m < b.delay;
  });
  // A later round can leave more than were wanted: if 20 are asked for and 17 remain, a request
  // for 10 cuts the list to 10.
  if (paths >= 0 && static_cast<int>(list.size()) > paths) list.resize(static_cast<size_t>(paths));
  Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
  for (const Path &p : list) {
    Tcl_Obj *pins = Tcl_NewListObj(0, nullptr);
    for (YGRAPHNODE *v : p.nodes)
      if (YGPIN *pin = zsa_node_pin(v)) Tcl_ListObjAppendElement(nullptr, pins, pin_object(pin));
    Tcl_ListObjAppendElement(nullptr, result, pins);
  }
  Tcl_SetObjResult(interp, result);
  return TCL_OK;
}

}  // namespace

// Entry point for all subcommands. The state comes in as client data and is null until icsta init
// registers the command again, so handlers that depend on it check it themselves.
int sta_objfunc(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) return help();
  Tcl_ResetResult(interp);
  static const char *const kSubcommands[] = {"cap",  "clock",   "dump",    "exec", "init", "inputs", "load",
                                             "lookup", "matrix", "node", "outputs", "seq", "slew", "trace",
                                             nullptr};
  // The order must match kSubcommands, because the index found there is used as the enum value:
  // trace is entry 13 in both.
  enum { CAP, CLOCK, DUMP, EXEC, INIT, INPUTS, LOAD, LOOKUP, MATRIX, NODE, OUTPUTS, SEQ, SLEW, TRACE };
  int index = 0;
  // Unique abbreviations are accepted, so tr means trace, but lo fits both load and lookup and is
  // refused with Tcl's message.
  if (Tcl_GetIndexFromObj(interp, objv[1], kSubcommands, "option", 0, &index) != TCL_OK) return TCL_ERROR;
  // Library models and instances must be loaded before any subcommand runs, even clock or init.
  if (!model_treeG || !Yrbtree_enumerate(model_treeG, 1)) return fail(interp, "No model information available.\n");
  if (numinstsG < 1) return fail(interp, "No instance information available.\n");
  auto *s = static_cast<StaState *>(data);
  int flag = 0;
  switch (index) {
    case CAP: return cap_cmd(s, interp, objc, objv);
    case CLOCK: return clock_cmd(interp, objc, objv);
    case DUMP:
      if (!only_option(interp, objc, objv, "-nowire", &flag)) return TCL_ERROR;
      zsa_timing_dump(flag);
      Tcl_ResetResult(interp);
      return TCL_OK;
    case EXEC: return exec_cmd(s, interp, objc, objv);
    // init replaces the state that s points to, so s must not be used after this call; returning
    // at once ensures that.
    case INIT: return init_cmd(interp, objc, objv);
    case INPUTS:
    case OUTPUTS:
      if (!only_option(interp, objc, objv, "-netinfo", &flag)) return TCL_ERROR;
      // The listing is left in the interpreter by this call, so the result is not cleared
      // afterwards as it is for dump.
      zsa_dump_ios(interp, index == INPUTS, flag);
      return TCL_OK;
    case LOAD: return load_cmd(s, interp, objc, objv);
    case LOOKUP: return lookup(s, interp, objc, objv);
    case MATRIX: return matrix(interp, objc, objv);
    case NODE: return node_cmd(s, interp, objc, objv);
    case SEQ: return seq_cmd(s, interp, objc, objv);
    case SLEW: return slew_cmd(s, interp, objc, objv);
    case TRACE: return trace_cmd(s, interp, objc, objv);
  }
  return TCL_OK;
}
