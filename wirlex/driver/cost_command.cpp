// The routing cost settings: iccost reads and sets the multipliers, limits
// and switches the routers read when they route.  Multipliers of bends,
// stacks, required areas and vias are kept multiplied by the cost unit (the
// largest routing pitch), so that a multiplier of 1 costs one track of wire.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "maze.h"
#include "pins.h"
#include "records.h"
#include "route.h"
#include "rules.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

constexpr const char *kRoutine = "iccost";

// Fetched again by each command, so no handler keeps a pointer to the rules from one call to the
// next.
RouterTech *T() { return router_tech(); }

// Falls back to 1 while there is no positive routing pitch, so that dividing by it to report a
// cost is always defined.
double cost_unit() { return T()->max_pitch > 0 ? T()->max_pitch : 1.0; }

// Returns TCL_ERROR so that a handler can print and leave in one statement; the readers, which
// return bool or 0, drop the value.
template <class... A>
int refuse(const char *format, A... args) {
  Ymessage_print2(YMSG_ERROR, kRoutine, format, args...);
  return TCL_ERROR;
}

// Appends to the result rather than replacing it, which is why iccost_func clears the result
// before a handler runs.
void report(Tcl_Interp *interp, const char *text) { Tcl_AppendResult(interp, text, nullptr); }

// Only the answer is rounded to two decimals; the stored setting keeps its full precision, so
// 0.125 stays 0.125 in the router.
void report_double(Tcl_Interp *interp, double value) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%.2f", value);
  report(interp, buffer);
}

// A count, or "inf" when negative.
void report_count(Tcl_Interp *interp, int value) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%d", value);
  report(interp, value < 0 ? "inf" : buffer);
}

// A length in user units, or "inf" when negative.
void report_length(Tcl_Interp *interp, double value) {
  char buffer[64];
  report(interp, value < 0 ? "inf" : Yscale_out_string(buffer, value, 0));
}

// Used for the keyword inf, so longer words such as infinite count as well.
bool begins(const char *text, const char *prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// A finite number; otherwise the interpreter's message.
bool read_number(Tcl_Interp *interp, const char *text, double *value) {
  // On failure Tcl has already left its own message in the interpreter, and callers just return
  // TCL_ERROR.
  if (Tcl_GetDouble(interp, text, value) != TCL_OK) return false;
  // Tcl can read a word such as Inf as a valid double; a cost or length of that kind is turned
  // away here.
  if (std::isfinite(*value)) return true;
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("expected a finite number but got \"%s\"", text));
  return false;
}

// A multiplier word, refused when negative with `negative` (which may take
// the word).
bool read_multiplier(Tcl_Interp *interp, const char *text, const char *negative, double *value) {
  if (!read_number(interp, text, value)) return false;
  if (*value >= 0) return true;
  refuse(negative, text);
  return false;
}

// A number followed by t counts tracks of the largest routing pitch.
bool read_tracks(Tcl_Interp *interp, const char *text, double *value) {
  // Drops the last character, so the text must not be empty; the callers make sure of it with
  // ends_in_t. For a lone t the number is empty and read_number refuses it.
  std::string number(text, strlen(text) - 1);
  if (!read_number(interp, number.c_str(), value)) return false;
  // Without a pitch a track has no length, so this refuses where cost_unit would fall back to 1.
  if (T()->max_pitch <= 0) {
    refuse("No routing layers defined.\n");
    return false;
  }
  *value *= T()->max_pitch;
  // With a largest pitch of 560, the word 3t gives 1680.
  return true;
}

bool ends_in_t(const char *text) {
  size_t n = strlen(text);
  return n > 0 && text[n - 1] == 't';
}

// A length limit: tracks, "inf..." (stored as -1) or a length in user units.
bool read_length_limit(Tcl_Interp *interp, const char *text, double *value) {
  // The track form is tested first, so a word ending in t is never taken for the inf keyword.
  // Track values are already in internal units and skip the Yscale_in conversion applied to plain
  // lengths.
  if (ends_in_t(text)) return read_tracks(interp, text, value);
  if (begins(text, "inf")) {
    *value = -1;
    // The -1 stored here is what report_length prints as inf.
    return true;
  }
  if (!read_number(interp, text, value)) return false;
  *value = Yscale_in(*value);
  return true;
}

bool read_boolean(Tcl_Interp *interp, const char *text, int *on) { return Tcl_GetBoolean(interp, text, on) == TCL_OK; }

// Works on an unsigned copy so that the top bit can be set or cleared like the others. For
// example, clearing bit 4 in a word of 5 leaves 1.
void set_bit(int &word, unsigned bit, bool on) {
  unsigned w = static_cast<unsigned>(word);
  word = static_cast<int>(on ? w | bit : w & ~bit);
}

bool bit_set(int word, unsigned bit) { return (static_cast<unsigned>(word) & bit) != 0; }

// ---------------------------------------------------------------- the subcommands

// Each gets the whole command's words.
using Handler = int (*)(Tcl_Interp *interp, int argc, const char *argv[]);

// The cost unit scales the stored value.
int scaled_multiplier(Tcl_Interp *interp, int argc, const char *argv[], double &value, const char *negative) {
  if (argc == 3) {
    // Parsed into a local, so a refused word leaves the old setting untouched.
    double m;
    if (!read_multiplier(interp, argv[2], negative, &m)) return TCL_ERROR;
    // With a largest pitch of 560, a multiplier of 1.5 is stored as 840, and the division below
    // reports it as 1.50 again.
    value = m * cost_unit();
  }
  report_double(interp, value / cost_unit());
  return TCL_OK;
}

// Takes the offending word, unlike kNegativePlain, whose format has no place for it.
constexpr const char *kNegative = "costMultiplier may not be negative:%s\n";
constexpr const char *kNegativePlain = "costMultiplier may not be negative.\n";

// Answers with one list element per via, its name and its multiplier together, such as {via1
// 1.00}. Vias are numbered from 1 and empty slots are skipped.
int all_vias(Tcl_Interp *interp, int, const char *[]) {
  for (int v = 1; v <= T()->nvias; v++) {
    const RouterVia *via = T()->vias[v];
    if (!via) continue;
    char buffer[64];
    snprintf(buffer, sizeof buffer, " %.2f", via->cost / cost_unit());
    Tcl_AppendElement(interp, (std::string(via->name ? via->name : "") + buffer).c_str());
  }
  return TCL_OK;
}

// The routing index of the layer word of a per-layer subcommand; 0 after
// the message.
int layer_of(const char *sub, int argc, const char *argv[]) {
  if (argc < 3) {
    refuse("Not enough arguments to iccost %s command.\n", sub);
    return 0;
  }
  // The layer id, counted over all layers, must be in range before it is turned into a routing
  // index, which is what the per-layer arrays are indexed by.
  int id = layer_word_id(argv[2]);
  if (id < 1 || id > T()->nlayers) {
    refuse("Layer [%s] is invalid or out of bounds.\n", argv[2]);
    return 0;
  }
  int index = layer_routing_index(id);
  // Index 0 means the layer is no routing layer, so 0 serves as the failure value for every path
  // of this function.
  if (!index) refuse("Layer [%s] is not a routing layer.\n", argv[2]);
  return index;
}

// The member pointer picks which per-layer array is read or set. These costs are kept as typed,
// without the cost unit that scaled_multiplier applies: 2.5 is stored as 2.5.
int layer_multiplier(Tcl_Interp *interp, int argc, const char *argv[], const char *sub, double *RouterTech::*costs) {
  int layer = layer_of(sub, argc, argv);
  if (!layer) return TCL_ERROR;
  // A reference into the array, so the report at the end shows the new value after a set and the
  // current one otherwise.
  double &value = (T()->*costs)[layer];
  if (argc == 4) {
    double m;
    if (!read_multiplier(interp, argv[3], kNegative, &m)) return TCL_ERROR;
    value = m;
  }
  report_double(interp, value);
  return TCL_OK;
}

int layer_cost(Tcl_Interp *interp, int argc, const char *argv[]) {
  return layer_multiplier(interp, argc, argv, "layer", &RouterTech::layer_cost);
}
int wrongway_cost(Tcl_Interp *interp, int argc, const char *argv[]) {
  return layer_multiplier(interp, argc, argv, "wrongway", &RouterTech::wrongway_cost);
}

// A per-layer limit: the design's vector (made on the first value, every
// layer without a limit) becomes the one in force, and the layers with a
// limit are counted again.
template <class V>
struct LimitVectors {
  // The design's own vector, indexed from 1 to nrouting; null until the first value is stored.
  V *RouterTech::*storage;
  // The vector in force, which store_limit makes point at the same memory as storage, so the two
  // must not be freed separately after that.
  V *RouterTech::*active;
  // How many layers have a limit of 0 or more.
  int RouterTech::*count;
};

template <class V>
void store_limit(const LimitVectors<V> &vectors, int layer, V value) {
  RouterTech *t = T();
  // A reference to the member itself, so that the allocation below is kept in the RouterTech.
  V *&storage = t->*vectors.storage;
  if (!storage) {
    storage = YVECTOR_MALLOC(1, t->nrouting, V);
    // Every entry is filled with -1 because the count below reads all layers, not just the one
    // being set.
    for (int l = 1; l <= t->nrouting; l++) storage[l] = V(-1);
  }
  storage[layer] = value;
  t->*vectors.active = storage;
  int count = 0;
  // Counted afresh rather than adjusted, so setting a layer twice or turning its limit off stays
  // correct. A limit of 0 counts: with layers at -1, 0, 40 and -1 the count is 2.
  for (int l = 1; l <= t->nrouting; l++) count += storage[l] >= 0;
  t->*vectors.count = count;
}

template <class V>
V stored_limit(const LimitVectors<V> &vectors, int layer) {
  // Reads the design's vector, not the one in force, so a layer shows inf until a limit has been
  // stored through these commands.
  const V *storage = T()->*vectors.storage;
  return storage ? storage[layer] : V(-1);
}

// Shared by xlimit, ylimit and pathlimit. Four words set the limit, three only report it.
int length_limit(Tcl_Interp *interp, int argc, const char *argv[], const char *sub,
                 const LimitVectors<double> &vectors) {
  int layer = layer_of(sub, argc, argv);
  if (!layer) return TCL_ERROR;
  if (argc == 4) {
    double value;
    if (!read_length_limit(interp, argv[3], &value)) return TCL_ERROR;
    // The -1 that stands for inf must pass, so a negative value is refused only when the word was
    // not the keyword.
    if (value < 0 && !begins(argv[3], "inf")) return refuse("path limit may not be negative:%s\n", argv[3]);
    store_limit(vectors, layer, value);
  }
  report_length(interp, stored_limit(vectors, layer));
  return TCL_OK;
}

constexpr LimitVectors<double> kPathLimits{&RouterTech::design_path_limit, &RouterTech::path_limit,
                                           &RouterTech::path_limit_count};
constexpr LimitVectors<double> kXLimits{&RouterTech::design_x_limit, &RouterTech::x_limit,
                                        &RouterTech::x_limit_count};
constexpr LimitVectors<double> kYLimits{&RouterTech::design_y_limit, &RouterTech::y_limit,
                                        &RouterTech::y_limit_count};
constexpr LimitVectors<int> kJumperLimits{&RouterTech::design_jumper_limit, &RouterTech::jumper_limit,
                                          &RouterTech::jumper_limit_count};

int xlimit(Tcl_Interp *interp, int argc, const char *argv[]) {
  return length_limit(interp, argc, argv, "xlimit", kXLimits);
}
int ylimit(Tcl_Interp *interp, int argc, const char *argv[]) {
  return length_limit(interp, argc, argv, "ylimit", kYLimits);
}
int pathlimit(Tcl_Interp *interp, int argc, const char *argv[]) {
  return length_limit(interp, argc, argv, "pathlimit", kPathLimits);
}

int jumperlimit(Tcl_Interp *interp, int argc, const char *argv[]) {
  int layer = layer_of("jumperlimit", argc, argv);
  if (!layer) return TCL_ERROR;
  if (argc == 4) {
    // Keeps -1, no limit, when the word is the inf keyword; a typed negative number is refused, so
    // -1 cannot come from anywhere else.
    int value = -1;
    if (!begins(argv[3], "inf")) {
      if (Tcl_GetInt(interp, argv[3], &value) != TCL_OK) return TCL_ERROR;
      if (value < 0) return refuse("jumper limit may not be negative:%s\n", argv[3]);
    }
    store_limit(kJumperLimits, layer, value);
  }
  report_count(interp, stored_limit(kJumperLimits, layer));
  return TCL_OK;
}

int bend(Tcl_Interp *interp, int argc, const char *argv[]) {
  return scaled_multiplier(interp, argc, argv, bend_costG, kNegative);
}
int stack(Tcl_Interp *interp, int argc, const char *argv[]) {
  return scaled_multiplier(interp, argc, argv, stack_costG, kNegativePlain);
}
// The setting lives in the rules rather than in a global, so it is passed by reference from the
// current RouterTech.
int required(Tcl_Interp *interp, int argc, const char *argv[]) {
  return scaled_multiplier(interp, argc, argv, T()->required_cost, kNegativePlain);
}

int all_via_costs(Tcl_Interp *interp, int argc, const char *argv[]) {
  // Stores the new common cost in via_costG and writes the answer; the loop below then copies it
  // to the vias.
  if (scaled_multiplier(interp, argc, argv, via_costG, kNegativePlain) != TCL_OK) return TCL_ERROR;
  if (argc == 3) {
    for (int v = 1; v <= T()->nvias; v++)
      if (T()->vias[v]) T()->vias[v]->cost = via_costG;
    // Must follow the loop, since it is the costs of the single vias that have just changed.
    calc_via_costing();  // every via now costs the same
  }
  return TCL_OK;
}

// Sets or reports one via by its exact name. Setting it leaves via_costG alone, so the vias
// subcommand still reports the last common cost.
int via_cost(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 3) return refuse("not enough argument to %s via command.\n", kRoutine);
  RouterVia *via = nullptr;
  // Stops at the first via with that name; empty slots and vias without a name are passed over.
  for (int v = 1; v <= T()->nvias && !via; v++)
    if (T()->vias[v] && T()->vias[v]->name && strcmp(T()->vias[v]->name, argv[2]) == 0) via = T()->vias[v];
  if (!via) return refuse("could not find specified via:%s\n", argv[2]);
  if (argc == 4) {
    double m;
    if (!read_multiplier(interp, argv[3], kNegativePlain, &m)) return TCL_ERROR;
    via->cost = m * cost_unit();
    // Called after each change of a via's cost, as in all_via_costs, so that what is worked out
    // from the costs follows.
    calc_via_costing();
  }
  report_double(interp, via->cost / cost_unit());
  return TCL_OK;
}

// The attractor multiplier is kept and reported as typed, without the cost unit.
int attractor(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 3 &&
      !read_multiplier(interp, argv[2], "attractor multiplier may not be negative.\n", &attractor_costG))
    return TCL_ERROR;
  report_double(interp, attractor_costG);
  return TCL_OK;
}

// Zero is refused, while any negative number means no limit: -5 is stored as it is and reported as
// inf.
int expansion(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 3) {
    int value = -1;
    if (!begins(argv[2], "inf")) {
      if (Tcl_GetInt(interp, argv[2], &value) != TCL_OK) return TCL_ERROR;
      if (value == 0) return refuse("expansion limit may not be zero:%s\n", argv[2]);
    }
    expansion_limitG = value;
  }
  report_count(interp, expansion_limitG);
  return TCL_OK;
}

// Only "inf" itself turns the limit off; a word that is no integer reads
// as 0 and is refused.
int precision(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 3) {
    int value = -1;
    if (strcmp(argv[2], "inf") != 0) {
      // The null interpreter keeps Tcl from leaving its own message, so the only complaint is the
      // one about a positive limit.
      if (Tcl_GetInt(nullptr, argv[2], &value) != TCL_OK) value = 0;
      if (value <= 0) return refuse("precision limit must be positive:%s\n", argv[2]);
    }
    via_expand_limitG = value;
  }
  report_count(interp, via_expand_limitG);
  return TCL_OK;
}

// The switch is kept as a threshold: 0 for on and -1 for off, and any value of 0 or more reads
// back as on.
int flood(Tcl_Interp *interp, int argc, const char *argv[]) {
  int on;
  if (argc == 3) {
    if (!read_boolean(interp, argv[2], &on)) return TCL_ERROR;
    flood_thresholdG = on ? 0.0 : -1.0;
  }
  report(interp, flood_thresholdG >= 0 ? "1" : "0");
  return TCL_OK;
}

// A switch of a mode word, set with exactly one value (`any_count`: with
// any further words, the first of them).
int mode_switch(Tcl_Interp *interp, int argc, const char *argv[], int &word, unsigned bit, bool any_count) {
  if (argc == 3 || (any_count && argc > 3)) {
    int on;
    if (!read_boolean(interp, argv[2], &on)) return TCL_ERROR;
    // Changes only the given bit, as vmodeG and umodeG each hold many switches side by side.
    set_bit(word, bit, on);
  }
  report(interp, bit_set(word, bit) ? "1" : "0");
  return TCL_OK;
}

int minjog(Tcl_Interp *interp, int argc, const char *argv[]) {
  return mode_switch(interp, argc, argv, vmodeG, VMODE_MIN_JOG, false);
}
int samenet_vias(Tcl_Interp *interp, int argc, const char *argv[]) {
  return mode_switch(interp, argc, argv, vmodeG, VMODE_SAMENET_VIAS, false);
}
int targetpins(Tcl_Interp *interp, int argc, const char *argv[]) {
  return mode_switch(interp, argc, argv, umodeG, UMODE_TARGET_PINS, false);
}
int relax(Tcl_Interp *interp, int argc, const char *argv[]) {
  return mode_switch(interp, argc, argv, vmodeG, VMODE_RELAX, true);
}
int relax_minjog(Tcl_Interp *interp, int argc, const char *argv[]) {
  return mode_switch(interp, argc, argv, vmodeG, VMODE_RELAX_MINJOG, true);
}
int drc_errors(Tcl_Interp *interp, int argc, const char *argv[]) {
  return mode_switch(interp, argc, argv, umodeG, UMODE_ALLOW_ERRORS, true);
}
int lazy(Tcl_Interp *interp, int argc, const char *argv[]) {
  return mode_switch(interp, argc, argv, vmodeG, VMODE_DEFERRED_CHECK, true);
}
int prefilter(Tcl_Interp *interp, int argc, const char *argv[]) {
  return mode_switch(interp, argc, argv, vmodeG, VMODE_PREFILTER, true);
}

// Sets nothing. A single value must still be a valid boolean, otherwise the command fails; the
// answer is the same fixed word in every other case.
int quickvias(Tcl_Interp *interp, int argc, const char *argv[]) {
  int on;
  if (argc == 3 && !read_boolean(interp, argv[2], &on)) return TCL_ERROR;
  report(interp, "deprecated");
  return TCL_OK;
}

// A further word after the switch: the required pin areas are found (or
// freed) now rather than before the next routing.
int required_state(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc >= 3) {
    int on;
    if (!read_boolean(interp, argv[2], &on)) return TCL_ERROR;
    // Only the presence of the further word counts; its text is not looked at.
    const bool now = argc > 3;
    if (on && !now) {
      // The pending bit records that the areas are switched on but have not been found yet.
      vmodeG |= VMODE_REQUIRED_AREAS | VMODE_REQUIRED_PENDING;
    } else if (on) {
      vmodeG |= VMODE_REQUIRED_AREAS;
      find_required_pin_areas();
      // Cleared after the search, so a request left pending by an earlier plain on is settled too.
      vmodeG &= ~VMODE_REQUIRED_PENDING;
    } else {
      vmodeG &= ~VMODE_REQUIRED_AREAS;
      // A plain off only clears the mode and leaves the database in place; the further word is
      // needed to free it.
      if (now) free_required_database();
      // Switching off also cancels a search that was still pending.
      vmodeG &= ~VMODE_REQUIRED_PENDING;
    }
  }
  report(interp, (vmodeG & VMODE_REQUIRED_AREAS) ? "1" : "0");
  return TCL_OK;
}

// Selects one of four cost functions by number, 0 to 3; a number outside that range leaves the
// current choice as it was.
int ripup(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 3) {
    int value;
    if (Tcl_GetInt(interp, argv[2], &value) != TCL_OK) return TCL_ERROR;
    if (value < 0 || value > 3) return refuse("ripup function out of bounds [0..3]\n");
    ripup_cost_functionG = value;
  }
  report_count(interp, ripup_cost_functionG);
  return TCL_OK;
}

int tries(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 3) {
    int value;
    if (Tcl_GetInt(interp, argv[2], &value) != TCL_OK) return TCL_ERROR;
    if (value < 0) return refuse("tries per level must be a positive integer\n");
    T()->tries = value;
  }
  report_count(interp, T()->tries);
  return TCL_OK;
}

// The setting is a distance that the answer gives in tracks, dividing by the cost unit, whichever
// form was typed.
int pinwrongwaydist(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 3) {
    double value;
    if (ends_in_t(argv[2])) {
      std::string number(argv[2], strlen(argv[2]) - 1);
      if (!read_number(interp, number.c_str(), &value)) return TCL_ERROR;
      // With a largest pitch of 560, 2t is stored as 1120 and reported as 2.00. A number without
      // the t is stored as it stands, so 1120 gives the same answer.
      value *= cost_unit();
    } else if (!read_number(interp, argv[2], &value)) {
      return TCL_ERROR;
    }
    T()->pin_wrongway_distance = value;
  }
  report_double(interp, T()->pin_wrongway_distance / cost_unit());
  return TCL_OK;
}

// The search box of every net follows the new margin.
int bbox(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 3) {
    double value;
    if (!read_length_limit(interp, argv[2], &value)) return TCL_ERROR;
    bbox_pruneG = value;
    // Skipped while garrayG is null; the margin is still stored.
    if (garrayG) update_net_bbox(nullptr, 1);
  }
  report_length(interp, bbox_pruneG);
  return TCL_OK;
}

// The choice is one bit, clear for center and set for smallest. The words must match exactly, and
// any other is refused before the bit is touched.
int multipin(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc >= 3) {
    if (strcmp(argv[2], "center") == 0)
      umodeG &= ~UMODE_MULTIPIN_SMALLEST;
    else if (strcmp(argv[2], "smallest") == 0)
      umodeG |= UMODE_MULTIPIN_SMALLEST;
    else
      return refuse("Unknown option to %s multipin command: %s\n", kRoutine, argv[2]);
  }
  report(interp, (umodeG & UMODE_MULTIPIN_SMALLEST) ? "smallest" : "center");
  return TCL_OK;
}

int timer(Tcl_Interp *interp, int argc, const char *argv[]) {
  // Parsing and storing are left to route_timer_set, whose nonzero return means failure.
  if (argc == 3 && route_timer_set(argv[2])) return TCL_ERROR;
  // A number is reported only while the timer mode is on and the limit is not negative; otherwise
  // there is no limit in force.
  if ((umodeG & UMODE_ROUTE_TIMER) && route_timerG >= 0)
    report_count(interp, route_timerG);
  else
    report(interp, "inf");
  return TCL_OK;
}

int vertical_contours(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc >= 3) {
    int on;
    if (!read_boolean(interp, argv[2], &on)) return TCL_ERROR;
    set_bit(vmodeG, VMODE_VERTICAL_CONTOURS, on);
    // Only layers whose low four direction bits equal 2 are renewed; the other planes do not
    // depend on this switch here.
    for (int l = 1; l <= T()->nrouting; l++)
      if ((T()->direction[l] & 0xf) == 2) renew_contour_plane(l, on);
    // Comes after the loop, once the mode bit and all the affected planes are in their new state.
    convert_to_contours(nullptr);
  }
  report(interp, (vmodeG & VMODE_VERTICAL_CONTOURS) ? "1" : "0");
  return TCL_OK;
}

// How a subcommand's word is matched: the whole word, or its first
// `letters` letters (the word may go on), with or without case.
enum Match { kExact, kPrefix, kAnyCase };
// One row of the dispatch table. A new subcommand needs a row here and a handler taking the whole
// command, with its own word at argv[1] and its first value at argv[2].
struct Subcommand {
  const char *name;
  Match match;
  // Not used for kExact, where the rows hold 0.
  int letters;
  Handler run;
};

// Tried in this order; the first that matches runs.
const Subcommand kSubcommands[] = {
    {"allvias", kPrefix, 4, all_vias},
    {"layer", kExact, 0, layer_cost},
    {"xlimit", kExact, 0, xlimit},
    {"ylimit", kExact, 0, ylimit},
    {"wrongway", kPrefix, 5, wrongway_cost},
    {"bend", kExact, 0, bend},
    {"expansion", kPrefix, 3, expansion},
    {"flood", kPrefix, 3, flood},
    {"minjog", kPrefix, 5, minjog},
    {"precision", kPrefix, 4, precision},
    {"pinwrongwaydist", kPrefix, 4, pinwrongwaydist},
    {"quickvias", kPrefix, 5, quickvias},
    {"relax", kExact, 0, relax},
    {"relax_minjog", kExact, 0, relax_minjog},
    {"required_state", kExact, 0, required_state},
    {"required", kExact, 0, required},
    {"ripup", kExact, 0, ripup},
    {"samenet_vias", kPrefix, 5, samenet_vias},
    {"targetpins", kPrefix, 5, targetpins},
    {"tries", kPrefix, 5, tries},
    {"via", kExact, 0, via_cost},
    {"stack", kExact, 0, stack},
    {"vias", kExact, 0, all_via_costs},
    {"attractor", kAnyCase, 4, attractor},
    {"jumperlimit", kPrefix, 4, jumperlimit},
    {"pathlimit", kPrefix, 4, pathlimit},
    {"bbox", kAnyCase, 4, bbox},
    {"drc_errors", kAnyCase, 3, drc_errors},
    {"lazy", kAnyCase, 4, lazy},
    {"multipin", kAnyCase, 5, multipin},
    {"prefilter", kAnyCase, 4, prefilter},
    {"timer", kAnyCase, 4, timer},
    {"vertical_contours", kPrefix, 4, vertical_contours},
};

// With a prefix row only the first letters are compared: precision has 4, so prec, precise and
// precision all match but pre does not. That makes the row order matter if a new prefix overlaps
// another.
bool matches(const Subcommand &s, const char *word) {
  switch (s.match) {
    case kExact: return strcmp(word, s.name) == 0;
    case kPrefix: return strncmp(word, s.name, s.letters) == 0;
    case kAnyCase: return strncasecmp(word, s.name, s.letters) == 0;
  }
  return false;
}

// Usage entries: the form, then the sentences wrapped to the terminal (or
// lines that stand as they are).
struct Usage {
  // A format that is always given the command name; lines without %s simply ignore it.
  const char *form;
  // Null for a form without a description and for lines printed as they stand.
  const char *text;
};
// Printed from top to bottom, so the lines of one multi-line description must stay together, right
// after their form.
const Usage kUsage[] = {
    {"%s allvias\n", "This routine returns a list of the individual via costs."},
    {"%s bbox [{<limit>} | {<limit>t}]\n",
     "This routine forces maze router to stay within +/- limit of the bounding box of the pins of the net.  The "
     "limit may either be specied as a length or number of tracks.  The keyword inf may be used to turn off the "
     "limit."},
    {"%s bend [<costMultiplier>]\n", "This routine set and displays the cost multiplier for a bend in a layer."},
    {"%s drc_errors [on | off]\n", "This routine allows/disallows to route with design errors to finish routing."},
    {"%s expansion [<limit>]\n", "This routine set and displays the expansion limit."},
    {"%s jumperlimit <layerName> [{<limit>}]\n",
     "This routine set and displays the jumper limit for a layer.  The limit is the number of jumpers allow on the "
     "specified layer.  The keyword inf may be used to turn off the limit."},
    {"%s layer <layerName> [<costMultiplier>]\n", nullptr},
    {"  This routine set and displays the cost multiplier for a layer\n", nullptr},
    {"  The default cost is 0.  Normally, wire length, bend, via, and\n", nullptr},
    {"  wrong way costs determine the cost of a route.  The layer cost\n", nullptr},
    {"  is an addition user controlled cost.\n", nullptr},
    {"%s minjog [on | off]\n", "This routine set and resets the enforcement of minjog spacing rules."},
    {"%s pathlimit <layerName> [{<limit>} | {<limit>t}]\n",
     "This routine set and displays the path limit for a layer.  The limit may either be specied as a length or "
     "number of tracks.  The keyword inf may be used to turn off the limit."},
    {"%s precision [<limit>]\n", "This routine set and displays the amount of precision in placing vias"},
    {"%s required [<costMultiplier>]\n", nullptr},
    {"%s samenet_vias [on | off]\n",
     "This routine set and resets the enforcement of samenet via layer spacing rules or also known as intraspace "
     "layer rules for vias.  This is not to be confused with samenet via cut rules which are always enforced."},
    {"%s stack [<costMultiplier>]\n", nullptr},
    {"%s timer [<limit>]\n",
     "This routine set and displays a timer which limits the time spent on routing.  Time is given in milliseconds "
     "unless suffix is given.  Valid suffixes are s (second) m (minute) h (hour) d (day).  For example iccost timer "
     "30s sets a limit of 30 seconds."},
    {"%s tries [<limit>]\n", "This routine set and displays the number of tries per ripup level."},
    {"%s wrongway <layerName> [<costMultiplier>]\n", nullptr},
    {"  This routine set and displays the cost multiplier for a layer\n", nullptr},
    {"  traveling the wrong way or use of the layer when the layer is\n", nullptr},
    {"  defined as MINIMAL.  It should be noted that wrongway cost\n", nullptr},
    {"  is far more powerful than layer cost when combined with the\n", nullptr},
    {"  properly defined layer direction.\n", nullptr},
    {"%s via <viaName> [<costMultiplier>]\n",
     "This routine set and displays the cost multiplier for a specified via."},
    {"%s vias [<costMultiplier>]\n", nullptr},
    {"%s xlimit <layerName> [{<limit>} | {<limit>t}]\n",
     "This routine set and displays a x direction path limit for a layer.  The limit may either be specied as a "
     "length or number of tracks.  The keyword inf may be used to turn off the limit.  It is applicable to only "
     "horizontally and vertically defined layers."},
    {"%s ylimit <layerName> [{<limit>} | {<limit>t}]\n",
     "This routine set and displays a y direction path limit for a layer.  The limit may either be specied as a "
     "length or number of tracks.  The keyword inf may be used to turn off the limit.  It is applicable to only "
     "horizontally and vertically defined layers."},
};

// Also serves -help, so asking for help prints the same first line and returns TCL_ERROR.
int usage() {
  Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  for (const Usage &u : kUsage) {
    Ymessage_print2(YMSG_ERROR, nullptr, u.form, kRoutine);
    // The text goes in as an argument of %s, so a percent sign in a description would not be read
    // as a format.
    if (u.text) Ymessage_print3(YMSG_ERROR, nullptr, "%s", u.text);
  }
  return TCL_ERROR;
}

}  // namespace

int iccost_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  // Tested first because the loop below reads argv[1].
  if (argc < 2 || strcmp(argv[1], "-help") == 0) return usage();
  // Handlers append their answers, so whatever an earlier command left in the result would
  // otherwise come out in front of them.
  Tcl_ResetResult(interp);
  for (const Subcommand &s : kSubcommands)
    if (matches(s, argv[1])) return s.run(interp, argc, argv);
  // Reached only when no row matches, since a matching handler returns its own status directly.
  return refuse("Unknown option:%s\n", argv[1]);
}
