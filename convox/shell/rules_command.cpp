// icrule adds design rules to the rule store and answers them; icpar_option
// sets and reads the parameter lines that the parameter writer writes.
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editing.h"
#include "foreign_command.h"
#include "quaddle.h"
#include "rules.h"
#include "yreadpar.h"
#include "yscale.h"

// Runs two Tcl commands: one stores and reads design rules, the other parameter lines. rule_cmd
// sends add to add_rule, which writes through the Yrules_ calls, and other words to query_rule,
// which reads through the Yreadpar_ calls; values are converted to internal units on entry and
// back in answer. par_option_cmd works apart from these, through function pointers in
// editing_workersG. layer_of_word tries a word as a layer name first and then as a number from 1
// to the layer count, so a name made of digits wins over the number; 0 means neither fits.
int layer_of_word(const char *word) {
  int id = _Yreadpar_layer2id(word, 0);
  if (id > 0) return id;
  char *end = nullptr;
  long n = strtol(word, &end, 10);
  return end != word && !*end && n >= 1 && n <= Yreadpar_numlayers() ? static_cast<int>(n) : 0;
}

namespace {

constexpr const char *kRule = "icrule";

// kRule fills the format's %s, and the return value lets a caller print and fail in one statement.
int rule_error(const char *format) {
  Ymessage_print2(YMSG_ERROR, kRule, format, kRule);
  return TCL_ERROR;
}

// The layer of a word, or the lookup error in the result.
int layer_or_error(Tcl_Interp *interp, const char *word, int *id) {
  *id = layer_of_word(word);
  if (*id > 0) return TCL_OK;
  char text[512];
  // The word is cut at 400 characters so the count after it still fits: 22 for the opening, 400, 9
  // for the label, at most 11 for the number and a newline make 443 of the 512.
  snprintf(text, sizeof text, "ERROR:layer not found:%.400s #layers:%d\n", word, Yreadpar_numlayers());
  Tcl_SetResult(interp, text, TCL_VOLATILE);
  return TCL_ERROR;
}

// A value answered in user units; an undefined (negative) one answers
// nothing.  Areas are printed as areas, not as lengths.
int answer(Tcl_Interp *interp, double value, bool even_negative = false, bool area = false) {
  Tcl_ResetResult(interp);
  // An undefined value still returns TCL_OK, so a script sees an empty result and not an error.
  // With even_negative, which spacing_lookup passes, the negative number is printed instead.
  if (value < 0 && !even_negative) return TCL_OK;
  char buffer[64];
  Tcl_SetResult(interp, area ? Yscale_out_area(buffer, value, 0) : Yscale_out_string(buffer, value, 0), TCL_VOLATILE);
  return TCL_OK;
}

// Reads a length in user units and hands it back in internal units. On failure the message from
// Tcl_GetDouble stays in the result, so callers just return.
int length(Tcl_Interp *interp, const char *word, double *value) {
  if (Tcl_GetDouble(interp, word, value) != TCL_OK) return TCL_ERROR;
  *value = Yscale_in(*value);
  return TCL_OK;
}

int rule_usage() {
  Ymessage_print3(YMSG_ERROR, kRule, "Wrong # of args!\n");
  static const char *const kLines[] = {
      "%s add MINAREA <layer> <area> - adds a minimum area rule",
      "%s add MINJOG <layer> <length> - adds a minimum jog rule",
      "%s add ALLOW_DIAGONALS {on|off} - allows diagonal routing",
      "%s add VIA_OBS_ARE_WIRES {on|off} - treats via obstructions as wires",
      "%s add FORBIDDEN_ZONES <layer1> <layer2> {{lo hi} ...} - adds forbidden zones",
      "%s add OVERHANG <layer1> <layer2> <value> - adds an overhang rule",
      "%s add SPACING <layer1> <layer2> <spacing> - adds a spacing rule",
      "%s add SPACING <layer1> <layer2> SAMENET [STACK] <spacing> - adds a same-net spacing rule",
      "%s add SPACING <layer1> <layer2> STACK <spacing> - adds a stack spacing rule",
      "%s add SPACING <layer1> <layer2> <spacing> LENGTHTHRESHOLD <length> - adds a length threshold rule",
      "%s add SPACING <layer1> <layer2> <spacing> RANGE <lo> <hi> - adds a spacing range rule",
      "%s add WIDTH <layer> <value> - adds a width rule",
      "%s add WIRE_EXTENSION <layer> <value> - adds a wire extension rule",
      "%s add EDGE <layer1> <layer2> <value> - adds an edge rule",
      "%s MINAREA <layer> - returns the minimum area",
      "%s overhang <layer1> <layer2> - returns the overhang",
      "%s spacing <layer1> <layer2> [SAMENET|STACK|STACKDIST|RANGE|LENGTHTHRESHOLD|LOOKUP <width>] - returns spacing",
      "%s WIDTH <layer> - returns the width",
      "%s WIRE_EXTENSION <layer> - returns the wire extension",
      "%s ALLOW_DIAGONALS - returns whether diagonals are allowed",
      "%s EDGE <layer1> <layer2> - returns the edge rule",
      "%s VIA_OBS_ARE_WIRES - returns whether via obstructions are wires",
  };
  // The usage lines carry no newline of their own, so one is added here; kRule fills the %s at the
  // start of each.
  for (const char *line : kLines) Ymessage_print3(YMSG_ERROR, nullptr, (std::string(line) + "\n").c_str(), kRule);
  return TCL_ERROR;
}

// The word count picks the form of the rule, and the keywords then tell apart forms of equal
// length. The count includes the command itself: icrule add SPACING M1 M2 SAMENET 0.3 has 7 words,
// with the keyword at 5 and the value at 6.
int add_spacing(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 6) return rule_error("Not enough arguments to the %s add SPACING command.\n");
  const char *a = argv[3], *b = argv[4];
  auto is = [&](int i, const char *word) { return !strcasecmp(argv[i], word); };
  auto is_length = [&](int i) { return !strncasecmp(argv[i], "LENGTH", 6); };
  double value = 0, second = 0, third = 0;
  switch (argc) {
    case 6:
      if (length(interp, argv[5], &value) != TCL_OK) return TCL_ERROR;
      Yrules_spacing(a, b, value);
      break;
    case 7:
      // The keyword is checked before the number, so a wrong keyword is reported as an unknown
      // rule even when the number is bad too.
      if (!is(5, "SAMENET") && !is(5, "STACK")) return rule_error("Unknown spacing rule.\n");
      if (length(interp, argv[6], &value) != TCL_OK) return TCL_ERROR;
      if (is(5, "SAMENET")) Yrules_spacing_samenet(a, b, value, 0);
      else Yrules_spacing_stack(a, b, value);
      break;
    case 8:
      // Eight words cover two layouts: SAMENET STACK with the value last, or the value first at 5
      // followed by a keyword at 6 and its length at 7.
      if (is(5, "SAMENET") && is(6, "STACK")) {
        if (length(interp, argv[7], &value) != TCL_OK) return TCL_ERROR;
        Yrules_spacing_samenet(a, b, value, 1);
      } else if (is_length(6) || is(6, "RANGE")) {
        if (length(interp, argv[5], &value) != TCL_OK || length(interp, argv[7], &second) != TCL_OK) return TCL_ERROR;
        // A RANGE with one bound is a lower bound, so the upper one is passed as unbounded. The
        // nine-word form below supplies both.
        if (is(6, "RANGE")) Yrules_spacing_range(a, b, value, second, YRULES_RANGE_UNBOUNDED);
        else Yrules_spacing_threshold(a, b, value, value, second);
      } else {
        return rule_error("Unknown spacing rule.\n");
      }
      break;
    case 9:
      if (!is(6, "RANGE")) return rule_error("Unknown spacing rule.\n");
      if (length(interp, argv[5], &value) != TCL_OK || length(interp, argv[7], &second) != TCL_OK ||
          length(interp, argv[8], &third) != TCL_OK)
        return TCL_ERROR;
      Yrules_spacing_range(a, b, value, second, third);
      break;
    default:
      // Ten words or more: no form of the rule has them.
      return rule_error("Unknown spacing rule.\n");
  }
  // Clears the result so that a stored rule answers with an empty string.
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int add_rule(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 3) return rule_error("Not enough arguments to the %s add command.\n");
  // Runs ahead of the rule-storing calls below, and before the rule word is looked at, so an
  // unknown word reaches it as well.
  Yrules_init();
  const char *word = argv[2];
  // True when the word count is exact. Otherwise it prints the message, and negating TCL_ERROR
  // gives false.
  auto count = [&](int needed, const char *message) { return argc == needed || !rule_error(message); };
  double value = 0;
  int id = 0;
  if (!strcasecmp(word, "MINAREA") || !strcasecmp(word, "MINJOG")) {
    bool area = !strcasecmp(word, "MINAREA");
    if (!count(5, area ? "Not enough arguments to the %s add MINAREA command.\n"
                       : "Not enough arguments to the %s add MINJOG command.\n"))
      return TCL_ERROR;
    if (layer_or_error(interp, argv[3], &id) != TCL_OK) return TCL_ERROR;
    if (Tcl_GetDouble(interp, argv[4], &value) != TCL_OK) return TCL_ERROR;
    // An area needs its own conversion, because it scales with the square of the length unit.
    value = area ? Yscale_area_in(value) : Yscale_in(value);
    Yrules_modify_idlayer(id, area ? YLAYER_MOD_MINAREA : YLAYER_MOD_MINJOG, static_cast<const void *>(&value));
    // Reads the value back from the store, so the answer shows what is now held and not just an
    // echo of the argument.
    const char *name = Yreadpar_id2layer(id);
    return answer(interp, area ? _Yreadpar_minarea(name, 0) : _Yreadpar_minjog(name, 0), false, area);
  }
  if (!strcasecmp(word, "ALLOW_DIAGONALS") || !strcasecmp(word, "VIA_OBS_ARE_WIRES")) {
    bool diagonals = !strcasecmp(word, "ALLOW_DIAGONALS");
    if (!count(4, diagonals ? "Not enough arguments to the %s add ALLOW_DIAGONALS command.\n"
                            : "Not enough arguments to the %s add VIA_OBS_ARE_WIRES command.\n"))
      return TCL_ERROR;
    int flag = 0;
    if (Tcl_GetBoolean(interp, argv[3], &flag) != TCL_OK) return TCL_ERROR;
    if (diagonals) Yrules_allow_diagonals(flag);
    else Yrules_via_obs_are_wires(flag);
    Tcl_SetResult(interp, const_cast<char *>(flag ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
  }
  if (!strncasecmp(word, "FORB", 4)) {
    if (!count(6, "Not enough arguments to the %s add FORBIDDEN_ZONES command.\n")) return TCL_ERROR;
    int n = 0;
    const char **zones = nullptr;
    // The outer list is split before the layer pair is passed on, so a malformed list fails
    // without touching the rules.
    if (Tcl_SplitList(interp, argv[5], &n, &zones) != TCL_OK) return TCL_ERROR;
    // Must come before the loop: Yrules_add_zone is given no layers and relies on this call having
    // named the pair. A list {{1 2} {5 7}} then leads to two Yrules_add_zone calls.
    Yrules_forbidden_zone(argv[3], argv[4]);
    int status = TCL_OK;
    for (int i = 0; i < n && status == TCL_OK; ++i) {
      int m = 0;
      const char **pair = nullptr;
      // A failed split allocates nothing, so there is no pair to free here; leaving the loop still
      // reaches the release of zones.
      if (Tcl_SplitList(interp, zones[i], &m, &pair) != TCL_OK) {
        status = TCL_ERROR;
        break;
      }
      double low = 0, high = 0;
      // The count is tested first so that pair[0] and pair[1] are known to exist. The null
      // interpreter keeps Tcl_GetDouble from writing a message.
      if (m == 2 && Tcl_GetDouble(nullptr, pair[0], &low) == TCL_OK && Tcl_GetDouble(nullptr, pair[1], &high) == TCL_OK)
        Yrules_add_zone(Yscale_in(low), Yscale_in(high));
      Tcl_Free(reinterpret_cast<char *>(pair));
    }
    Tcl_Free(reinterpret_cast<char *>(zones));
    // On failure the result is kept, since it holds the list error from Tcl_SplitList.
    if (status == TCL_OK) Tcl_ResetResult(interp);
    return status;
  }
  // Describes a rule word whose value is its last argument. words is the exact argument count,
  // command included, and a null message marks the word that add_spacing handles on its own.
  struct Pair {
    const char *word;
    size_t chars;  // 0: the whole word
    int words;
    const char *message;
  };
  static const Pair kPairs[] = {
      {"OVERHANG", 0, 6, "Not enough arguments to the %s add OVERHANG command.\n"},
      {"SPACING", 0, 0, nullptr},
      {"WID", 3, 5, "Not enough arguments to the %s add WIDTH command.\n"},
      {"WIRE_E", 6, 5, "Not enough arguments to the %s add WIRE_EXTENSION command.\n"},
      {"EDGE", 0, 6, "Not enough arguments to the %s add EDGE command.\n"},
  };
  for (const Pair &p : kPairs) {
    // The compare functions return non-zero on a mismatch, so this skips to the next entry. With a
    // prefix length of 3, WID, width and WIDTH all match.
    if (p.chars ? strncasecmp(word, p.word, p.chars) : strcasecmp(word, p.word)) continue;
    if (!p.message) return add_spacing(interp, argc, argv);
    if (!count(p.words, p.message)) return TCL_ERROR;
    // The value is the last word, at index 4 for a one-layer rule and 5 for a two-layer rule; the
    // exact count above guarantees it is there.
    if (length(interp, argv[argc - 1], &value) != TCL_OK) return TCL_ERROR;
    // The target call is chosen from the entry's own fields: 5 words means one layer, a prefix of
    // 3 means width, and a first letter O means overhang. A new table entry needs a branch here
    // too, or it would be stored through one of these calls.
    if (p.words == 5) {
      if (p.chars == 3) Yrules_width(argv[3], value);
      else Yrules_wire_extension(argv[3], value);
    } else if (p.word[0] == 'O') {
      Yrules_overhang(argv[3], argv[4], value);
    } else {
      Yrules_edge(argv[3], argv[4], value);
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  // A rule word that names no rule is a mistake, not a rule quietly dropped.
  Ymessage_print2(YMSG_ERROR, kRule, "Unknown rule:%s\n", word);
  return TCL_ERROR;
}

// The smallest spacing of the range rules of the two layers that hold the width.
int spacing_lookup(Tcl_Interp *interp, const char *a, const char *b, const char *width_word) {
  double width = 0;
  if (length(interp, width_word, &width) != TCL_OK) return TCL_ERROR;
  int la = Yreadpar_layer2id(a), lb = Yreadpar_layer2id(b);
  double best = -1;
  int id1 = 0, id2 = 0;
  char kind = 0;
  // The last argument restarts the walk with 1 and continues it with 0. The end is told by kind
  // becoming 0, not by the returned pointer.
  for (void *r = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind; r = Yreadpar_design_rules(&id1, &id2, &kind, 0)) {
    // The kind must be tested before the cast below, as only R entries are read as a SpacingRange.
    // Requiring positive ids also keeps an unresolved layer from matching.
    if (kind != 'R' || id1 <= 0 || id2 <= 0) continue;
    if (!((id1 == la && id2 == lb) || (id1 == lb && id2 == la))) continue;
    auto *range = static_cast<SpacingRange *>(r);
    // Both bounds are inclusive, and best below 0 means nothing found yet. For width 3, a range 2
    // to 5 with spacing 4 and a range 0 to 10 with spacing 6 both hold it, and 4 is answered.
    if (range->lower <= width && width <= range->upper && (best < 0 || range->spacing < best)) best = range->spacing;
  }
  // When no range holds the width, the plain spacing of the two layers is answered instead. The
  // layers are resolved again through layer_or_error, so an unknown one becomes an error with a
  // message.
  if (best >= 0) return answer(interp, best, true);
  int ia = 0, ib = 0;
  if (layer_or_error(interp, a, &ia) != TCL_OK || layer_or_error(interp, b, &ib) != TCL_OK) return TCL_ERROR;
  return answer(interp, _Yreadpar_spacing(Yreadpar_id2layer(ia), Yreadpar_id2layer(ib), 0), true);
}

// Four words ask for the plain spacing, five add a keyword, and six are the LOOKUP form with a
// width.
int query_spacing(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 4 || argc > 6) return rule_error("Incorrect number of arguments to %s spacing command.\n");
  const char *a = argv[2], *b = argv[3];
  if (argc == 6) {
    if (strncmp(argv[4], "LOOK", 4)) return rule_error("Improperly formed icrule spacing lookup command.\n");
    return spacing_lookup(interp, a, b, argv[5]);
  }
  if (argc == 4) return answer(interp, _Yreadpar_spacing(a, b, 0));
  const char *w = argv[4];
  if (!strcasecmp(w, "SAMENET")) return answer(interp, _Yreadpar_spacing_samenet(a, b, 0));
  if (!strcasecmp(w, "STACK")) {
    int stack = _Yreadpar_stack(a, b, 0);
    // A negative answer means undefined, so the same-net rule is tried next. If that is negative
    // too, the result stays empty, which a script can tell apart from 0.
    if (stack < 0) stack = _Yreadpar_stack_samenet(a, b, 0);
    Tcl_ResetResult(interp);
    if (stack >= 0) Tcl_SetResult(interp, const_cast<char *>(stack ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
  }
  if (!strcasecmp(w, "STACKDIST")) return answer(interp, _Yreadpar_spacing_stack(a, b, 0));
  Tcl_ResetResult(interp);
  // One element joins up to three converted numbers in a single expression, so they need separate
  // buffers.
  char s[64], l[64], h[64];
  if (!strcasecmp(w, "RANGE")) {
    int la = Yreadpar_layer2id(a), lb = Yreadpar_layer2id(b), id1 = 0, id2 = 0;
    char kind = 0;
    for (void *r = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind;
         r = Yreadpar_design_rules(&id1, &id2, &kind, 0)) {
      // The layers match in either order, so asking for M1 M2 and for M2 M1 lists the same rules.
      if (kind != 'R' || !((id1 == la && id2 == lb) || (id1 == lb && id2 == la))) continue;
      auto *range = static_cast<SpacingRange *>(r);
      std::string element = std::string(Yscale_out_string(s, range->spacing, 0)) + " RANGE " +
                            Yscale_out_string(l, range->lower, 0) + " " + Yscale_out_string(h, range->upper, 0);
      Tcl_AppendElement(interp, element.c_str());
    }
    return TCL_OK;
  }
  if (!strncasecmp(w, "LENGTH", 6)) {
    // A null pointer means the pair has no threshold rule, and the answer is then an empty list.
    if (SpacingThreshold *t = _Yreadpar_spacing_threshold(a, b, 0)) {
      std::string element = std::string(Yscale_out_string(s, t->spacing, 0)) + " LENGTHTHRESHOLD " +
                            Yscale_out_string(l, t->threshold, 0);
      Tcl_AppendElement(interp, element.c_str());
    }
    return TCL_OK;
  }
  return rule_error("Unknown option to %s spacing command.\n");
}

int query_rule(Tcl_Interp *interp, int argc, const char **argv) {
  const char *w = argv[1];
  int id = 0;
  if (!strcasecmp(w, "MINAREA")) {
    if (argc != 3) return rule_error("Not enough arguments to the %s MINAREA command.\n");
    if (layer_or_error(interp, argv[2], &id) != TCL_OK) return TCL_ERROR;
    // The word is turned into an id and back into a name because the reader takes names; this lets
    // the user give a layer number as well.
    return answer(interp, _Yreadpar_minarea(Yreadpar_id2layer(id), 0), false, true);
  }
  if (!strcasecmp(w, "overhang")) {
    if (argc != 4) return rule_error("Not enough arguments to the %s OVERHANG command.\n");
    return answer(interp, _Yreadpar_overhang(argv[2], argv[3], 0));
  }
  if (!strcasecmp(w, "spacing")) return query_spacing(interp, argc, argv);
  if (!strncasecmp(w, "WID", 3) || !strncasecmp(w, "WIRE_E", 6)) {
    bool width = !strncasecmp(w, "WID", 3);
    if (argc != 3)
      return rule_error(width ? "Not enough arguments to the %s WIDTH command.\n"
                              : "Not enough arguments to the %s WIRE_EXTENSION command.\n");
    if (layer_or_error(interp, argv[2], &id) != TCL_OK) return TCL_ERROR;
    const char *name = Yreadpar_id2layer(id);
    return answer(interp, width ? _Yreadpar_width(name, 0) : _Yreadpar_wire_extension(name, 0));
  }
  if (!strcasecmp(w, "ALLOW_DIAGONALS") || !strcasecmp(w, "VIA_OBS_ARE_WIRES")) {
    // A reading of zero or less answers 0, so a negative setting looks the same to a script as one
    // switched off.
    int on = !strcasecmp(w, "ALLOW_DIAGONALS") ? Yreadpar_allow_diagonals() : Yreadpar_via_obs_are_wires();
    Tcl_SetResult(interp, const_cast<char *>(on > 0 ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
  }
  if (!strcasecmp(w, "EDGE")) {
    if (argc != 4) return rule_error("Not enough arguments to the %s EDGE command.\n");
    return answer(interp, _Yreadpar_edge(argv[2], argv[3], 0));
  }
  return rule_error("Unknown option to %s\n");
}

}  // namespace

int rule_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  // The count is tested first, so argv[1] exists for the comparisons here and in query_rule.
  if (argc < 2 || !strcmp(argv[1], "-help")) return rule_usage();
  if (!strcmp(argv[1], "add")) return add_rule(interp, argc, argv);
  return query_rule(interp, argc, argv);
}

// ---------------------------------------------------------------- icpar_option

int par_option_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  constexpr const char *kRoutine = "icpar_option";
  if (objc < 3 || ICbase_help(objc, objv)) {
    Ymessage_print3(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
    for (const char *line :
         {"icpar_option <program> <parameter> <parameterValues>\n",
          "where program is one of {* KOLB VARN MIRT OSKE ULMA PEWS DRAF TOLK BEXO NURI SAPH GELO HUVA YOTE}.  This "
          "function sets the parameter the given parameter values\n",
          "icpar_option [-matchlen integer] <program> <parameter> : returns information about a value. It returns the "
          "empty string is no parameter is defined.\n"})
      Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
    return TCL_ERROR;
  }
  const char *first = Tcl_GetString(objv[1]);
  // Program id 0 stands for an unknown name, and in that case the first word has to be -matchlen.
  // key_at is the index of the parameter word: 2 in the plain form and 4 after -matchlen.
  int program = Yreadpar_prog2id(first), match = -1, key_at = 2;
  if (program == 0) {
    if (strcmp(first, "-matchlen")) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown program name:%s\n", first);
      return TCL_ERROR;
    }
    if (Tcl_GetIntFromObj(interp, objv[2], &match) != TCL_OK) return TCL_ERROR;
    // The -matchlen form has exactly five words: command, option, integer, program and parameter.
    // This check is what makes objv[3] and objv[4] readable below.
    if (objc != 5) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong number of arguments.\n");
      return TCL_ERROR;
    }
    program = Yreadpar_prog2id(Tcl_GetString(objv[3]));
    if (program == 0) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown program name:%s\n", Tcl_GetString(objv[3]));
      return TCL_ERROR;
    }
    key_at = 4;
  }
  const char *key = Tcl_GetString(objv[key_at]);
  // Both function pointers are checked here, before either is called through.
  if (!foreign::built(kRoutine, "parameter-file writer (outpar_update_parameter, outpar_get_param)",
                      editing_workersG.outpar_update_parameter, editing_workersG.outpar_get_param))
    return TCL_ERROR;
  // Values after the parameter turn the plain form into a write; the -matchlen form can only read,
  // as key_at is 4 there.
  if (key_at == 2 && objc > 3) {
    // The parameter name goes in as the first word, followed by its values: a parameter with
    // values 1 and 2 is passed as three words.
    std::vector<const char *> words{key};
    for (int i = 3; i < objc; ++i) words.push_back(Tcl_GetString(objv[i]));
    editing_workersG.outpar_update_parameter(program, key, static_cast<int>(words.size()), words.data(), 1);
  }
  // A write falls through to the read as well, so the command answers with the parameter as it
  // stands after the update.
  Tcl_ResetResult(interp);
  editing_workersG.outpar_get_param(interp, program, key, match);
  return TCL_OK;
}
