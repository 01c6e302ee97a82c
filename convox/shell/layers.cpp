// iclayers (also iclayer): the technology's layers: listed, created,
// deleted, ordered, and each layer's attributes read and changed through
// the rule store.  The command keeps no state of its own.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foreign_workers.h"
#include "pictrel.h"
#include "rules.h"
#include "shell.h"
#include "ystring.h"

namespace {

using Argv = const char **;
// The routine name put on printed messages, whichever of the two command names, iclayers or
// iclayer, was typed.
constexpr const char *kRoutine = "iclayers";

// Channel (A): a counted message; channel (B): the text in the result.
template <class... A>
int error_a(const char *format, A... args) {
  // The text goes to the message channel alone. layer_cmd empties the interpreter's result before
  // it dispatches, so a script that catches this error finds an empty result.
  Ymessage_print2(YMSG_ERROR, kRoutine, format, args...);
  return TCL_ERROR;
}
// Nothing is printed on this channel: the formatted text becomes the command's result, where a
// script's catch can read it.
template <class... A>
int error_b(Tcl_Interp *interp, const char *format, A... args) {
  Tcl_SetObjResult(interp, Tcl_ObjPrintf(format, args...));
  return TCL_ERROR;
}

// Serves words no branch of layer_cmd knows, and known words given without the layer they need.
int syntax_error(Tcl_Interp *interp) { return error_b(interp, "ERROR[iclayers]:syntax error.\n"); }

// TCL_VOLATILE makes Tcl copy the text before the call returns, which is why callers may pass a
// temporary string. The cast only drops const for the signature.
void set_result(Tcl_Interp *interp, const std::string &text) {
  Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
}

// A layer word: a name, else a number 1..count; 0 when neither.
int resolve(const char *word) {
  // The name is tried before the number, so a layer whose name consists of digits is found by that
  // name and not by its position.
  int id = _Yreadpar_layer2id(word, 0);
  if (id >= 1) return id;
  int layers = Yreadpar_numlayers();
  // With 6 layers and no layers named by digits, "6" gives 6, while "7", "0" and "m1x" give 0.
  // Callers therefore test for zero alone.
  id = Ystr_isa_integer(word) ? atoi(word) : 0;
  return id >= 1 && id <= layers ? id : 0;
}

// The count in the text shows the range of numbers that resolve accepts.
int not_found(Tcl_Interp *interp, const char *word) {
  return error_b(interp, "ERROR:layer not found:%s #layers:%d\n", word, Yreadpar_numlayers());
}

// Rows that report a number out of range by its id.
int out_of_bounds(Tcl_Interp *interp, const char *word) {
  // Called after resolve has failed, so a whole number that is no name must lie outside 1..count:
  // with 6 layers, "9" is reported as id 9 of 6. Other words get the usual text.
  if (_Yreadpar_layer2id(word, 0) < 1 && Ystr_isa_integer(word))
    return error_b(interp, "ERROR:layer id is out of bounds:%d #layers:%d\n", atoi(word), Yreadpar_numlayers());
  return not_found(interp, word);
}

// Takes a value in internal units. The local buffer is copied into the returned string before it
// goes out of scope.
std::string length_text(double value) {
  char text[64];
  return value > 0 ? Yscale_out_string(text, value, 0) : "-";
}

// A type word matches when its first `chars` characters agree, without regard to case: "meta" and
// "Metallic" both mean METAL, "met" does not. The rows are tried from the top and the first match
// is taken.
const struct {
  const char *word;
  unsigned chars;
  int code;
} kTypes[] = {{"METAL", 4, YLAYER_METAL},       {"POLY", 4, YLAYER_POLY},         {"PDIFF", 4, YLAYER_PDIFF},
              {"NDIFF", 4, YLAYER_NDIFF},       {"CUT", 3, YLAYER_CUT},           {"ROUTING", 4, YLAYER_ROUTING},
              {"BASE", 4, YLAYER_BASE},         {"BOUNDARY", 4, YLAYER_BOUNDARY}, {"NWELL", 4, YLAYER_NWELL},
              {"PWELL", 4, YLAYER_PWELL},       {"NIMPLANT", 4, YLAYER_NIMPLANT}, {"PIMPLANT", 4, YLAYER_PIMPLANT}};

// The type word of a code: the first bit found in the order METAL's bit,
// POLY's, then the others; implants print nothing.
const char *type_word(int code) {
  // A code may carry several bits but gets one word: with 0x02 set it prints METAL whatever else
  // is set. To learn whether a layer routes, the "routing" subcommand tests that bit itself.
  static const struct {
    int bit;
    const char *word;
  } kPrinted[] = {{0x02, "METAL"},   {0x04, "POLY"},     {YLAYER_PDIFF, "PDIFF"}, {YLAYER_NDIFF, "NDIFF"},
                  {YLAYER_CUT, "CUT"}, {YLAYER_ROUTING, "ROUTING"}, {YLAYER_BASE, "BASE"},
                  {YLAYER_BOUNDARY, "BOUNDARY"}, {YLAYER_NWELL, "NWELL"}, {YLAYER_PWELL, "PWELL"}};
  // In two's complement a negative number has high bits set, and -1 has every bit, so without this
  // test an unknown type could print as METAL.
  if (code < 0) return "";
  for (const auto &p : kPrinted)
    if (code & p.bit) return p.word;
  return "";
}

// Matched on the first four letters, without regard to case. "none" carries the valid code 0, so
// the lookup in layer_cmd needs -1 for a word it does not find.
const struct {
  const char *word;
  int code;
} kDirections[] = {{"hori", YDIR_HORIZONTAL}, {"vert", YDIR_VERTICAL}, {"orth", YDIR_ORTHOGONAL}, {"none", 0},
                   {"mini", YDIR_MINIMAL}};

// Each word returned here starts with a four-letter key of kDirections, so an answer can be given
// back to the command as a setting. Codes outside the four cases read as "none".
const char *direction_word(int code) {
  switch (code) {
    case YDIR_HORIZONTAL: return "horizontal";
    case YDIR_VERTICAL: return "vertical";
    case YDIR_ORTHOGONAL: return "orthogonal";
    case YDIR_MINIMAL: return "minimal";
    default: return "none";
  }
}

// The colour actually allotted for drawing comes first; without one, or when it has no name, the
// rule's colour is given, and "default" when the rule has none.
std::string color_of(int id) {
  if (Yreadpar_layer_gc(id) > 0)
    if (const char *name = ICcolor_name(static_cast<int>(Yreadpar_layer_gc(id)))) return name;
  const char *rule = Yreadpar_layer_color(id);
  return rule && *rule ? rule : "default";
}

// Answers with the path of the stipple when ICstipple_path yields one, else with the stored word.
// The path may lie in the local buffer, so it is returned as a string copy.
std::string stipple_of(int id) {
  const char *stipple = Yreadpar_layer_stipple(id);
  if (!stipple || !*stipple) return "none";
  char buffer[1024];
  const char *path = ICstipple_path(stipple, buffer);
  return path ? path : stipple;
}

// A new colour or stipple reaches the window's drawing colours.
void recolour(int id) {
  // Call this after the rule store holds the new value, since IClayer_color is handed just the id.
  // Before the graphics have started the rule change stands alone.
  if (graphics_startedG) IClayer_color(id);
}

// Appends one element with Tcl's own quoting, borrowed from a list object of a single element:
// "met 1" is added as {met 1}, so a script still reads it as one element.
void add_element(std::string &list, const char *element) {
  Tcl_Obj *obj = Tcl_NewListObj(0, nullptr);
  Tcl_ListObjAppendElement(nullptr, obj, Tcl_NewStringObj(element, -1));
  if (!list.empty()) list += ' ';
  list += Tcl_GetString(obj);
  // The object was made with no references, so this drop releases it. The string from
  // Tcl_GetString belongs to it and must have been copied by now.
  Tcl_DecrRefCount(obj);
}

// Creates a layer from a name, a type and options. A name already in use answers "0" and changes
// nothing, not even checking the options; a layer handed to the store leaves the result empty.
int add_layer(Tcl_Interp *interp, int argc, Argv argv) {
  if (argc < 4) return error_a("Not enough arguments to the iclayers add command.\n");
  if (_Yreadpar_layer2id(argv[2], 0) >= 1) {
    set_result(interp, "0");
    return TCL_OK;
  }
  // The slots follow the order of kText, and a null slot tells the store that the option was not
  // given.
  const char *text[4] = {};  // gds, colour, stipple, direction
  double value[2] = {0.0, 0.0};  // resistance, capacitance
  static const char *const kText[] = {"-gds", "-color", "-stipple", "-direction"};
  static const char *const kNumber[] = {"-resistance", "-capacitance"};
  // Options start after the name in argv[2] and the type in argv[3].
  for (int i = 4; i < argc; i++) {
    const char *w = argv[i];
    bool taken = false;
    // "-gds" must match whole, the others by five characters, so "-colour" works as "-color". An
    // option at the end of the line has no value and is refused.
    for (int k = 0; k < 4 && !taken; k++)
      if (k == 0 ? strcmp(w, kText[k]) == 0 : strncmp(w, kText[k], 5) == 0) {
        if (i + 1 >= argc) return error_a("Not enough argument to %s option.\n", kText[k]);
        text[k] = argv[++i];
        taken = true;
      }
    for (int k = 0; k < 2 && !taken; k++)
      if (strncmp(w, kNumber[k], 5) == 0) {
        if (i + 1 >= argc) return error_a("Not enough argument to %s option.\n", kNumber[k]);
        // A word that is no number reads as 0, the same as leaving the option out.
        value[k] = strtod(argv[++i], nullptr);
        taken = true;
      }
    if (!taken) return error_a("Unknown option: %s\n", w);
  }
  // The store is created on demand, for a first layer added before any technology was read.
  // Options have been parsed by now, so a bad one has created neither store nor layer.
  if (!Yrules_exist()) Yrules_init();
  Yrules_layer(argv[2], text[0], text[1], text[2], value[0], value[1], text[3], argv[3]);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// With a list, sets the layer order; with or without one, answers with the order in force. The
// list is checked completely before the old order is dropped, so a refused list leaves the order
// as it was.
int order_layers(Tcl_Interp *interp, int argc, Argv argv) {
  int layers = Yreadpar_numlayers();
  if (argc == 3) {
    int count;
    const char **words;
    if (Tcl_SplitList(nullptr, argv[2], &count, &words) != TCL_OK) return error_a("Incorrect format for layer list.\n");
    std::vector<int> ids;
    // Layer ids start at 1, hence the extra element; element 0 is unused.
    std::vector<char> marked(static_cast<size_t>(layers) + 1, 0);
    for (int k = 0; k < count; k++) {
      int id = resolve(words[k]);
      if (!id) {
        error_a("layer not found:%s #layers:%d\n", words[k], layers);
        // Tcl_SplitList returns the words in one block, so a single Tcl_Free releases them, and
        // each way out after the split needs it.
        Tcl_Free(reinterpret_cast<char *>(words));
        return TCL_ERROR;
      }
      ids.push_back(id);
      marked[id] = 1;
    }
    Tcl_Free(reinterpret_cast<char *>(words));
    bool missing = false;
    // The order must name every layer. The heading is printed once, before the first missing name,
    // and the loop runs on so that all missing layers are listed together.
    for (int id = 1; id <= layers; id++)
      if (!marked[id]) {
        if (!missing)
          Ymessage_print2(YMSG_ERROR, "Ywriterules", "Not all layers present in LAYER_ORDER rule.  Ordering ignored...\n");
        missing = true;
        Ymessage_print2(YMSG_ERROR, nullptr, "Missing %s\n", Yreadpar_id2layer(id));
      }
    if (missing) return TCL_ERROR;
    // The null call comes before the names, which are then handed over one at a time in their new
    // order; "reverse" uses the same sequence.
    Yrules_layer_order(nullptr);
    for (int id : ids) Yrules_layer_order(Yreadpar_id2layer(id));
  }
  std::string list;
  // The order array is read from element 1 up to the first 0. Ids without a name are left out of
  // the answer.
  if (const int *order = Yreadpar_layer_order())
    for (int k = 1; order[k]; k++)
      if (const char *name = Yreadpar_id2layer(order[k])) add_element(list, name);
  set_result(interp, list);
  return TCL_OK;
}

// Steps through routing indexes, not layer ids, so the cut layers between two routing layers are
// passed over. The step is +1 for "up" and -1 for "down".
int routing_neighbour(Tcl_Interp *interp, const char *word, int step) {
  int id = resolve(word);
  if (!id) return error_a("Unknown layer:%s\n", word);
  // The technology tables may not have been built yet. If they still do not exist afterwards,
  // index and routing stay 0 and the layer is reported as not routing.
  if (!techG) process_technology(0);
  int index = techG ? techG->index_of_layer[id] : 0;
  int routing = techG ? techG->num_routing : 0;
  if (index < 1 || index > routing) return error_a("Layer:%s is not a routing layer.\n", word);
  int next = index + step;
  // Past either end the answer is empty and not an error: with 6 routing layers, "up" from index 6
  // gives 7 and "down" from index 1 gives 0, both outside the range.
  set_result(interp, next >= 1 && next <= routing ? Yreadpar_id2layer(techG->layer_of_index[next]) : "");
  return TCL_OK;
}

// The capacitance unit and value words of "cap" and "edge".
struct CapWords {
  // A unit of exactly 1.0 also means that no unit word was given; cap_text chooses its number
  // format by it.
  double unit = 1.0;
  const char *value = nullptr;
};
// Unit and value may come in either order after the layer: "0.5 -ff" and "-ff 0.5" both give value
// 0.5 and unit 1e-15. Of several values the last counts.
CapWords cap_words(int argc, Argv argv) {
  CapWords w;
  for (int i = 3; i < argc; i++) {
    if (strcasecmp(argv[i], "-pf") == 0) w.unit = 1e-12;
    else if (strcasecmp(argv[i], "-ff") == 0) w.unit = 1e-15;
    else w.value = argv[i];
  }
  return w;
}

// Answers in the unit the user named: 1.2e-16 prints as "0.120" with -ff and as "1.200e-16"
// without a unit.
std::string cap_text(double value, double unit) {
  char text[64];
  if (unit == 1.0) snprintf(text, sizeof text, "%4.3e", value);
  else snprintf(text, sizeof text, "%.3f", value / unit);
  return text;
}

// Both pointers must be set, although each of draw, ignore and state uses just one of them.
// Otherwise the comma expression prints the message and yields false.
bool graphics_built() {
  return (foreign_workersG.graphics_layer_control && foreign_workersG.graphics_layer_state) ||
         (Ymessage_print2(YMSG_ERROR, kRoutine, "The %s is not built yet: nothing was done.\n",
                          "translator's window (graphics_layer_control, graphics_layer_state)"),
          false);
}

// A length attribute: set from the fourth word in user units, answered in
// them, "-" when not above 0.
struct LengthRow {
  // One row drives both directions: `code` selects the attribute to change by layer id, `get`
  // reads it back by layer name.
  const char *word;
  int code;
  double (*get)(const char *name);
};
// A layer's own spacing is asked for as the spacing between the layer and itself. These wrappers
// fix the extra arguments so that the four readers share one signature.
double get_spacing(const char *n) { return _Yreadpar_spacing(n, n, 0); }
double get_width(const char *n) { return _Yreadpar_width(n, 0); }
double get_minjog(const char *n) { return _Yreadpar_minjog(n, 0); }
double get_pitch(const char *n) { return Yreadpar_pitch(n); }
const LengthRow kLengths[] = {{"pitch", YLAYER_MOD_PITCH, get_pitch},
                              {"spacing", YLAYER_MOD_SPACING, get_spacing},
                              {"width", YLAYER_MOD_WIDTH, get_width},
                              {"minjog", YLAYER_MOD_MINJOG, get_minjog}};

// Looks through the design rules for the 'S' entry whose two layers are both this one. Without
// such a rule the result is empty, not the "-" of the other lengths.
int samenet_spacing(Tcl_Interp *interp, int id) {
  int id1, id2;
  char kind;
  // The last argument 1 starts the walk and 0 moves it on; `kind` is filled by each call and
  // becomes 0 at the end, so it, and not the pointer, ends the loop.
  for (void *e = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind; e = Yreadpar_design_rules(&id1, &id2, &kind, 0))
    if (kind == 'S' && id1 == id && id2 == id && e) {
      char text[64];
      set_result(interp, Yscale_out_string(text, static_cast<RuleEntry *>(e)->value, 0));
      return TCL_OK;
    }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Sets one enclosed-area rule when a list is given, then answers with the layer's rules as a list
// of {area} or {area width} elements.
int enclosed_area(Tcl_Interp *interp, int id, const char *name, int argc, Argv argv) {
  if (argc >= 4) {
    int count;
    const char **words;
    if (Tcl_SplitList(nullptr, argv[3], &count, &words) != TCL_OK) return error_a("Incorrect format for enclosed area.\n");
    if (count < 1) {
      Tcl_Free(reinterpret_cast<char *>(words));
      return error_a("Incorrect format for enclosed area.\n");
    }
    // The area and the width need different scalings. A width of -1 marks a list of one number:
    // {0.2} gives the scaled area and -1, {0.2 0.1} gives both scaled.
    double v[2] = {Yscale_area_in(strtod(words[0], nullptr)), count > 1 ? Yscale_in(strtod(words[1], nullptr)) : -1.0};
    // The words must stay until both numbers have been read from them.
    Tcl_Free(reinterpret_cast<char *>(words));
    Yrules_modify_idlayer(id, YLAYER_MOD_MINENCLOSEDAREA, v);
  }
  std::string list;
  // The rules are read back from the store, so the answer shows what it now holds, including
  // earlier entries it has kept.
  for (const EnclosedAreaEntry *e = _Yreadpar_minenclosedarea(name, 0); e; e = e->next) {
    char a[64], w[64];
    std::string element = Yscale_out_area(a, e->area, 0);
    if (e->width > 0) element += std::string(" ") + Yscale_out_string(w, e->width, 0);
    // Area and width are joined by a blank first, so add_element wraps the pair in braces and it
    // stays one element.
    add_element(list, element.c_str());
  }
  set_result(interp, list);
  return TCL_OK;
}

// Sets the edge capacitance when a value is given, then reads it back; -1 from the reader means
// that the layer has none.
int edge_capacitance(Tcl_Interp *interp, const char *name, int argc, Argv argv) {
  CapWords w = cap_words(argc, argv);
  if (w.value) {
    // With -ff, 0.5 becomes 5e-16 here, before the division by the capacitance scale, which is
    // skipped unless that scale is above 0.
    double value = strtod(w.value, nullptr) * w.unit;
    if (Yscale_capG > 0) value /= Yscale_capG;
    if (_Yreadpar_edge_capacitance(name, 0) != -1) {
      int id1, id2, own = _Yreadpar_layer2id(name, 0);
      char kind;
      // An existing 'C' rule of the layer is removed before the new one is written. The deletion
      // acts on the rule where the walk stands, so it must come before the next step, and the walk
      // ends there.
      for (void *e = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind; e = Yreadpar_design_rules(&id1, &id2, &kind, 0))
        if (kind == 'C' && id1 == own && e) {
          Yreadpar_delete_current_rule();
          break;
        }
    }
    Yrules_edge_capacitance(name, value);
  }
  double edge = _Yreadpar_edge_capacitance(name, 0);
  set_result(interp, edge == -1 ? "" : cap_text(edge, w.unit));
  return TCL_OK;
}

// Tries the subcommands from the top, and the first branch that matches returns. Words tested with
// `starts` match by prefix, so "capacitance" works as "cap"; a new subcommand must not begin with
// a prefix that is tested above it.
int layer_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc < 2 || (argc == 2 && strcmp(argv[1], "-help") == 0)) {
    static const char *const kUsage[] = {
        "iclayers add <name> <type> [-gds <gds:number>] [-color <color>] [-stipple <stipple_name>] [-resistance "
        "<float>] [-capacitance >float>] [-direction <direction>] - add a layer to the list of layers.",
        "iclayers antenna_area_ratio <layer> [<value>] - returns/sets the antenna area ratio.",
        "iclayers antenna_cumarea_ratio <layer> [<value>] - returns/sets the cumulative antenna area ratio.",
        "iclayers cap <layer> [-pf|-ff] [<value>] - returns/sets the layer capacitance.",
        "iclayers color <layer> [<color>] - returns/sets the layer color.",
        "iclayers colorstipple <layer> [<color> <stipple>] - returns/sets the layer color and stipple.",
        "iclayers delete <layer> - deletes a layer.",
        "iclayers direction <layer> [<direction>] - returns/sets the layer direction.",
        "iclayers down <layer> - returns the routing layer below.",
        "iclayers draw <layer> - draws the layer.",
        "iclayers edge <layer> [-pf|-ff] [<value>] - returns/sets the edge capacitance.",
        "iclayers exists <layer> - returns true if the layer exists.",
        "iclayers gds <layer> [<gds:number>] - returns/sets the gds layer.",
        "iclayers get - returns the layer names.",
        "iclayers id <name> - returns the layer id.",
        "iclayers ignore <layer> - does not draw the layer.",
        "iclayers manufacturing_grid [{round|round_up|round_down} <value>] - returns the grid or a value on it.",
        "iclayers minarea <layer> [<value>] - returns/sets the minimum area.",
        "iclayers minenclosedarea <layer> [{area [width]}] - returns/sets the minimum enclosed areas.",
        "iclayers minjog <layer> [<value>] - returns/sets the minimum jog.",
        "iclayers name <number> - returns the layer name.",
        "iclayers number - returns the number of layers.",
        "iclayers offset <layer> [<value>] - returns/sets the layer offset.",
        "iclayers order {layer1 layer2...} - set layer order.",
        "iclayers pitch <layer> [<value>] - returns/sets the layer pitch.",
        "iclayers res <layer> [<value>] - returns/sets the layer resistance.",
        "iclayers reverse - reverses the layer order.",
        "iclayers routing [<layer>] - returns the routing layers or whether a layer is one.",
        "iclayers spacing <layer> [<value>|samenet] - returns/sets the layer spacing.",
        "iclayers state <layer> - returns whether the layer is drawn.",
        "iclayers stipple <layer> [<stipple>] - returns/sets the layer stipple.",
        "iclayers type <layer> [<type>] - returns/sets the layer type.",
        "iclayers up <layer> - returns the routing layer above.",
        "iclayers width <layer> [<value>] - returns/sets the layer width."};
    Ymessage_print3(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
    for (const char *line : kUsage) Ymessage_print3(YMSG_ERROR, nullptr, "%s\n", line);
    Ymessage_print3(YMSG_ERROR, nullptr, "This routine returns information about layers.\n");
    return TCL_ERROR;
  }
  const char *w = argv[1];
  const int layers = Yreadpar_numlayers();
  // Both stay null when absent. Many branches test L as part of their match, so a missing layer
  // falls through to the syntax error at the end.
  const char *L = argc >= 3 ? argv[2] : nullptr;
  const char *value = argc >= 4 ? argv[3] : nullptr;
  // Clears what an earlier command left, so branches that print their error, or set nothing,
  // return an empty result.
  Tcl_ResetResult(interp);
  char text[64];
  auto is = [w](const char *word) { return strcmp(w, word) == 0; };
  auto starts = [w](const char *word, size_t n) { return strncmp(w, word, n) == 0; };

  if (is("add")) return add_layer(interp, argc, argv);
  // set_result returns nothing; the comma lets one return statement set the answer and yield
  // TCL_OK. The branches below use the same form.
  if (is("number")) return set_result(interp, std::to_string(layers)), TCL_OK;
  if (is("get")) {
    std::string list;
    for (int id = 1; id <= layers; id++) add_element(list, Yreadpar_id2layer(id));
    return set_result(interp, list), TCL_OK;
  }
  if (starts("reverse", 7)) {
    // The names are copied before the order is touched. They are taken by id, not from the order
    // rule in force: ids 1 m1, 2 v1, 3 m2 give the order m2 v1 m1.
    std::vector<std::string> names;
    for (int id = 1; id <= layers; id++) names.push_back(Yreadpar_id2layer(id));
    Yrules_layer_order(nullptr);
    for (auto n = names.rbegin(); n != names.rend(); ++n) Yrules_layer_order(n->c_str());
    return TCL_OK;
  }
  if (starts("manufacturing_grid", 5)) {
    // A mode and a value are both needed for rounding. With fewer words the grid itself is the
    // answer, or nothing when none is set.
    if (argc > 3) {
      static const struct {
        const char *word;
        int mode;
      } kModes[] = {{"round", 3}, {"round_up", 1}, {"round_down", 2}};
      // The value is scaled to internal units, rounded there, and scaled back for the answer.
      for (const auto &m : kModes)
        if (strcmp(argv[2], m.word) == 0)
          return set_result(interp, Yscale_out_string(text, Yscale_round_to_mgrid(strtod(argv[3], nullptr) * Yscale_get(), m.mode), 0)),
                 TCL_OK;
      return error_a("Unknown rounding mode to %s manufacturing_grid:%s\n", kRoutine, argv[2]);
    }
    const char *grid = Yscale_manufacturing_grid(nullptr);
    return set_result(interp, grid ? grid : ""), TCL_OK;
  }
  // The new order must be a single word, a braced list; names given as separate words end in the
  // syntax error.
  if (is("order") && argc <= 3) return order_layers(interp, argc, argv);
  if (is("name") && argc == 3) {
    // A number is required here: a layer's name gives 0 and is reported as not found.
    int id = Ystr_isa_integer(L) ? atoi(L) : 0;
    if (id < 1 || id > layers) return not_found(interp, L);
    return set_result(interp, Yreadpar_id2layer(id)), TCL_OK;
  }
  if (is("gds")) {
    if (!L) return error_b(interp, "ERROR:No layer supplied to iclayers gds command.\n");
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    // The setting branches change first and read back after. The code fixes what the last argument
    // must be: text for gds, colour and stipple, an integer for type and direction, and the
    // address of doubles for measures.
    if (value) Yrules_modify_idlayer(id, YLAYER_MOD_GDS2, value);
    const char *gds = Yreadpar_idlayer_gds2(id);
    return set_result(interp, gds ? gds : ""), TCL_OK;
  }
  if (is("down") || is("up")) {
    if (!L) return error_a(is("up") ? "ERROR:No layer supplied to iclayers up command.\n"
                                    : "ERROR:No layer supplied to iclayers down command.\n");
    return routing_neighbour(interp, L, is("up") ? 1 : -1);
  }
  if (starts("exist", 5)) {
    if (!L) return error_b(interp, "ERROR:No layer supplied to iclayers exists command.\n");
    // An unknown layer is a normal answer here, "0", not an error.
    return set_result(interp, resolve(L) ? "1" : "0"), TCL_OK;
  }
  // Asks for the name alone, without resolve's fall back to a number.
  if (is("id") && argc == 3) return set_result(interp, std::to_string(Yreadpar_layer2id(L))), TCL_OK;
  if ((starts("antenna_area_ratio", 10) || starts("antenna_cumarea_ratio", 10)) && L) {
    // Ten characters are needed to tell the two ratios apart, as "antenna_" is common to both:
    // "antenna_ar" against "antenna_cu".
    bool cumulative = starts("antenna_cumarea_ratio", 10);
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    const char *name = Yreadpar_id2layer(id);
    if (value) {
      double v = strtod(value, nullptr);
      Yrules_modify_idlayer(id, cumulative ? YLAYER_MOD_ANTENNA_CUMAREA : YLAYER_MOD_ANTENNA_AREA, &v);
    }
    double ratio = cumulative ? _Yreadpar_antenna_cumarea_ratio(name, 0) : _Yreadpar_antenna_area_ratio(name, 0);
    if (ratio > 0) snprintf(text, sizeof text, "%4.4f", ratio);
    return set_result(interp, ratio > 0 ? text : "-"), TCL_OK;
  }
  if (is("color") && L) {
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    // The rule is stored first, then the window's colour is refreshed from it.
    if (value) Yrules_modify_idlayer(id, YLAYER_MOD_COLOR, value), recolour(id);
    return set_result(interp, color_of(id)), TCL_OK;
  }
  if ((is("colorstipple") || is("stipple")) && L) {
    int id = resolve(L);
    if (!id) return out_of_bounds(interp, L);
    bool both = is("colorstipple");
    // The pair changes only when both words are given; with a colour alone nothing is changed and
    // the current pair is the answer. One recolouring after both changes is enough.
    if (both && argc >= 5) {
      Yrules_modify_idlayer(id, YLAYER_MOD_COLOR, argv[3]);
      Yrules_modify_idlayer(id, YLAYER_MOD_STIPPLE, argv[4]);
      recolour(id);
    } else if (!both && value) {
      Yrules_modify_idlayer(id, YLAYER_MOD_STIPPLE, value);
      recolour(id);
    }
    return set_result(interp, both ? color_of(id) + " " + stipple_of(id) : stipple_of(id)), TCL_OK;
  }
  if (is("delete") && L) {
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    // A refused deletion is "0" with TCL_OK, so a script must look at the result and not rely on
    // catch.
    return set_result(interp, Yrules_layer_delete(id) != -1 ? "1" : "0"), TCL_OK;
  }
  if (is("offset") && L) {
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    if (value) {
      double v = Yscale_in(strtod(value, nullptr));
      Yrules_modify_idlayer(id, YLAYER_MOD_OFFSET, &v);
    }
    // Printed without length_text, since an offset of 0 is a real value and must not turn into
    // "-".
    return set_result(interp, Yscale_out_string(text, Yreadpar_offset(Yreadpar_id2layer(id)), 0)), TCL_OK;
  }
  if (is("type") && L) {
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    if (value) {
      int code = -1;
      for (const auto &t : kTypes)
        if (strncasecmp(value, t.word, t.chars) == 0) {
          code = t.code;
          break;
        }
      // An unknown word is refused before the store is touched, so the old type stays.
      if (code < 0) return error_b(interp, "ERROR:layer:%s type:%s is not valid\n", L, value);
      Yrules_modify_idlayer(id, YLAYER_MOD_TYPE, code);
    }
    return set_result(interp, type_word(Yreadpar_id2type(id))), TCL_OK;
  }
  if (is("routing")) {
    if (!L) {
      std::string list;
      // The test above 0 comes first because a negative type could show the routing bit.
      for (int id = 1; id <= layers; id++)
        if (Yreadpar_id2type(id) > 0 && (Yreadpar_id2type(id) & YLAYER_ROUTING)) add_element(list, Yreadpar_id2layer(id));
      return set_result(interp, list), TCL_OK;
    }
    int id = resolve(L);
    if (!id) return out_of_bounds(interp, L);
    int type = Yreadpar_id2type(id);
    return set_result(interp, type > 0 && (type & YLAYER_ROUTING) ? "1" : "0"), TCL_OK;
  }
  // The four lengths share this body. Rows are passed over until the word matches, and then each
  // path returns.
  for (const LengthRow &row : kLengths) {
    if (!is(row.word)) continue;
    if (!L) {
      if (row.code == YLAYER_MOD_PITCH) return error_b(interp, "ERROR:No layer supplied to iclayers pitch command.\n");
      return syntax_error(interp);
    }
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    const char *name = Yreadpar_id2layer(id);
    if (!name) return set_result(interp, "-"), TCL_ERROR;
    // Must come before the value is read as a number: strtod turns "samenet" into 0, which would
    // be stored as the spacing.
    if (value && row.code == YLAYER_MOD_SPACING && strncasecmp(value, "same", 4) == 0) return samenet_spacing(interp, id);
    if (value) {
      double v = Yscale_in(strtod(value, nullptr));
      Yrules_modify_idlayer(id, row.code, &v);
    }
    return set_result(interp, length_text(row.get(name))), TCL_OK;
  }
  if (is("minarea") && L) {
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    const char *name = Yreadpar_id2layer(id);
    if (value) {
      // Areas have their own scaling, in and out; the length functions do not apply here.
      double v = Yscale_area_in(strtod(value, nullptr));
      Yrules_modify_idlayer(id, YLAYER_MOD_MINAREA, &v);
    }
    double area = _Yreadpar_minarea(name, 0);
    return set_result(interp, area > 0 ? Yscale_out_area(text, area, 0) : "-"), TCL_OK;
  }
  if (starts("minenclosedarea", 6) && L) {
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    return enclosed_area(interp, id, Yreadpar_id2layer(id), argc, argv);
  }
  if (is("direction") && L) {
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    if (value) {
      // No break is needed, as the four-letter keys differ. The check is below 0 because "none"
      // has code 0.
      int code = -1;
      for (const auto &d : kDirections)
        if (strncasecmp(value, d.word, 4) == 0) code = d.code;
      if (code < 0) return error_b(interp, "ERROR:layer:%s direction:%s is not valid\n", L, value);
      Yrules_modify_idlayer(id, YLAYER_MOD_DIRECTION, code);
    }
    return set_result(interp, direction_word(Yreadpar_idlayer_direction(id))), TCL_OK;
  }
  if ((is("draw") || is("ignore") || is("state")) && argc == 3) {
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    // The layer is checked first, so an unknown name is reported even without a window.
    if (!graphics_built()) return TCL_ERROR;
    if (is("state")) return set_result(interp, foreign_workersG.graphics_layer_state(id) ? "1" : "0"), TCL_OK;
    // "draw" passes true and "ignore" false.
    foreign_workersG.graphics_layer_control(id, is("draw"));
    return TCL_OK;
  }
  if (starts("cap", 3) && L) {
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    // The unit serves both ways: it scales a given value and is the unit of the answer. "iclayers
    // cap m1 -ff" therefore changes nothing and answers in that unit.
    CapWords cw = cap_words(argc, argv);
    if (cw.value) {
      double v = strtod(cw.value, nullptr) * cw.unit;
      Yrules_modify_idlayer(id, YLAYER_MOD_CAPACITANCE, &v);
    }
    return set_result(interp, cap_text(Yreadpar_idlayer_cap(id), cw.unit)), TCL_OK;
  }
  if (starts("res", 3) && L) {
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    if (value) {
      double v = strtod(value, nullptr);
      Yrules_modify_idlayer(id, YLAYER_MOD_RESISTANCE, &v);
    }
    snprintf(text, sizeof text, "%4.3e", Yreadpar_idlayer_res(id));
    return set_result(interp, text), TCL_OK;
  }
  if (starts("edge", 4) && L) {
    int id = resolve(L);
    if (!id) return not_found(interp, L);
    const char *name = Yreadpar_id2layer(id);
    if (!name) return TCL_ERROR;
    return edge_capacitance(interp, name, argc, argv);
  }
  return syntax_error(interp);
}

}  // namespace

// The entry point with external linkage; layer_cmd lies in the unnamed namespace and cannot be
// named from other sources.
int layer_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv) {
  return layer_cmd(data, interp, argc, argv);
}

void register_layer_command(Tcl_Interp *interp) {
  // Both names run the same handler with no client data, so they cannot behave differently.
  create_cmd(interp, "iclayers", layer_func, nullptr, nullptr);
  create_cmd(interp, "iclayer", layer_func, nullptr, nullptr);
}
