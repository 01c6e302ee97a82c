// Pins of the loaded design: icpin finds an instance pin from instance, pin
// and port names and answers its net or sets the type of its model pin;
// icpin_type keeps labels with pin types and applies them to every model
// pin of the library.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "netlist.h"
#include "quaddle.h"
#include "shell.h"
#include "structure.h"
#include "timing.h"

namespace {

using Argv = const char **;

// Prints the message through Ymessage_print2 and answers TCL_ERROR, so a caller can report and
// leave in one return statement.
template <class... A>
int error(const char *routine, const char *format, A... args) {
  Ymessage_print2(YMSG_ERROR, routine, format, args...);
  return TCL_ERROR;
}

// ---- icpin ----

int pin_help() {
  const char *const lines[] = {
      "icpin net {instName modelPinName [portName]} : returns the netname",
      "icpin netindex {instName modelPinName [portName]} : returns the net index",
      "icpin type {instName modelPinName [portName]} [{input | output | bidirectional | feed | power | ground | "
      "shield}] : set/returns the global pins type"};
  for (const char *line : lines) Ymessage_print3(YMSG_ERROR, nullptr, "%s\n", line);
  // Asking for help ends as a Tcl error too, so a script stops here unless it catches it.
  return TCL_ERROR;
}

int pin_objcmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) return pin_help();
  // Tcl keeps a pointer to this table in the word's object, so the table has to be static. Unique
  // abbreviations pass: neti selects netindex, while ne fits two words and is refused. The order
  // matters because the index picks the case below.
  static const char *const kWords[] = {"net", "netindex", "type", nullptr};
  int index;
  // A word that is none of them is not this command's: code 2, as the
  // database object commands answer for a word their extension may know.
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &index) != TCL_OK) return 2;
  if (!netarrayG) return error("icpin", "No netarray information available.\n");
  // net and netindex take exactly the pin list; type may carry a fourth word, the new type.
  if (index < 2 ? objc != 3 : objc < 3 || objc > 4)
    return error("icpin", "Wrong number of arguments to %s net function.\n", "icpin");
  int count;
  Tcl_Obj **words;
  // The elements belong to the list object and must not be freed here. Words after the third are
  // ignored.
  if (Tcl_ListObjGetElements(interp, objv[2], &count, &words) != TCL_OK)
    return error("icpin", "Incorrect input pin format in lookup command.\n");
  if (count < 2) return error("icpin", "Incorrect input instance pin pair.\n");
  YGPIN *pin = SAtime_ppp_to_pin(Tcl_GetString(words[0]), Tcl_GetString(words[1]),
                                 count > 2 ? Tcl_GetString(words[2]) : nullptr);
  if (!pin) return TCL_ERROR;
  Tcl_ResetResult(interp);
  switch (index) {
    case 0:
      // A net number outside 1 to numnetsG answers an empty string, so netarrayG is not indexed
      // with it.
      Tcl_SetResult(interp, pin->net >= 1 && pin->net <= numnetsG ? netarrayG[pin->net]->name : const_cast<char *>(""),
                    TCL_VOLATILE);
      return TCL_OK;
    case 1:
      Tcl_SetObjResult(interp, Tcl_NewIntObj(pin->net));
      return TCL_OK;
    default:
      break;
  }
  // The type sits on the model pin, so an instance pin without one is left alone and answers UKN
  // below. Setting comes before reading, so the answer shows the type after the change.
  if (objc == 4 && pin->mpin) {
    std::string upper = Tcl_GetString(objv[3]);
    // toupper is undefined for negative values other than EOF, which a plain char can hold beyond
    // ASCII; hence the cast.
    for (char &c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // An unknown word leaves the type as it is.
    if (int code = Ystructure_check_pin_type(upper.c_str())) pin->mpin->type = static_cast<unsigned short>(code);
  }
  char buffer[64];
  Tcl_SetResult(interp, pin->mpin ? Ynetlist_mpin_type(pin->mpin, buffer) : const_cast<char *>("UKN"), TCL_VOLATILE);
  return TCL_OK;
}

// ---- icpin_type ----

constexpr int kWire = 11;

struct PinLabel {
  std::string label;
  int type;
};
// Kept in type order, then by label.
std::vector<PinLabel> pin_typesG;

// pin_type_cmd inserts by this order and table_text depends on it, so changing it would split the
// groups of the listing.
bool type_order(const PinLabel &a, const PinLabel &b) {
  return std::tie(a.type, a.label) < std::tie(b.type, b.label);
}

// Each word ends in a blank so that table_text can append the first label directly.
const char *group_word(int type) {
  switch (type) {
    case YPIN_INPUT: return "INPUT ";
    case YPIN_OUTPUT: return "OUTPUT ";
    case YPIN_BIDIRECTIONAL: return "BIDIRECTIONAL ";
    case YPIN_POWER: return "POWER ";
    case YPIN_GROUND: return "GROUND ";
    case YPIN_SPECIAL: return "SPECIAL ";
    case YPIN_FEED: return "FEEDTHRU ";
    case YPIN_SHIELD: return "SHIELD ";
    case kWire: return "WIRE ";
    default: return "UNKNOWN ";
  }
}

// {INPUT x y} {OUTPUT z}, or {} for an empty table.
std::string table_text() {
  if (pin_typesG.empty()) return "{}";
  std::string text;
  for (size_t k = 0; k < pin_typesG.size(); k++) {
    const PinLabel &p = pin_typesG[k];
    // Equal types are adjacent, so a change of type marks a new group. For INPUT x, INPUT y,
    // OUTPUT z in that order, the steps add "{INPUT x", " y" and "} {OUTPUT z", and the return
    // closes the last brace.
    if (k == 0 || pin_typesG[k - 1].type != p.type) {
      if (k) text += "} ";
      text += std::string("{") + group_word(p.type) + p.label;
    } else {
      text += " " + p.label;
    }
  }
  return text + "}";
}

// Compares only the first letters, ignoring case, so input, IN and inp all match "in", while "p"
// is too short for "pow". 0 means no match, and the caller reports it.
int type_code(const char *word) {
  static const struct {
    const char *word;
    size_t chars;
    int code;
  } kTypes[] = {{"in", 2, YPIN_INPUT},   {"out", 3, YPIN_OUTPUT},  {"bi", 2, YPIN_BIDIRECTIONAL},
                {"pow", 3, YPIN_POWER},  {"gr", 2, YPIN_GROUND},   {"feed", 4, YPIN_FEED},
                {"sp", 2, YPIN_SPECIAL}, {"sh", 2, YPIN_SHIELD},   {"wi", 2, kWire}};
  for (const auto &t : kTypes)
    if (strncasecmp(word, t.word, t.chars) == 0) return t.code;
  return 0;
}

int update_pins(int argc, Argv argv) {
  if (!model_treeG) return error("icpin_type", "No library information present.\n");
  // An empty table is no failure: the command warns, changes no pin and goes on to return the
  // table as {}.
  if (pin_typesG.empty()) {
    Ymessage_print(YMSG_WARNING, "icpin_type", "No pin type definitions.\n");
    return TCL_OK;
  }
  bool nocase = false;
  for (int i = 2; i < argc; i++) {
    if (strncmp(argv[i], "-case", 5) != 0) return error("icpin_type", "Unknown option to %s update: %s\n", "icpin_type", argv[i]);
    nocase = true;
  }
  // The sort and both lookups below must share this comparison; with different ones the binary
  // search could miss labels.
  auto compare = [nocase](const std::string &a, const char *b) {
    return nocase ? strcasecmp(a.c_str(), b) : strcmp(a.c_str(), b);
  };
  // By label, then by type: the first match of a label is its lowest type.
  std::vector<PinLabel> by_label = pin_typesG;
  std::stable_sort(by_label.begin(), by_label.end(), [&](const PinLabel &a, const PinLabel &b) {
    int c = compare(a.label, b.label.c_str());
    return c != 0 ? c < 0 : a.type < b.type;
  });
  // The argument 1 starts the walk over the models and 0 continues it until null comes back.
  for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0)) {
    auto *model = static_cast<YMODEL *>(m);
    for (int v = 0; v < model->numversions; v++)
      for (YMPIN *pin = Ystructure_version(model, v)->pins; pin; pin = pin->next) {
        // Finds the first label not below the pin name. If it differs from the name, the loop
        // below ends at once and the pin keeps its type.
        auto first = std::lower_bound(by_label.begin(), by_label.end(), pin->name,
                                      [&](const PinLabel &p, const char *name) { return compare(p.label, name) < 0; });
        bool matched = false;
        for (auto it = first; it != by_label.end() && compare(it->label, pin->name) == 0; ++it) {
          // kWire is 11, so WIRE labels appear in the listing but are not applied to pins.
          if (it->type < 0 || it->type > 10) continue;
          // The first usable entry has set the type; each further one for the same name is only
          // reported, and the command still succeeds.
          if (matched) {
            Ymessage_print2(YMSG_ERROR, "update_model_pins", "Multiple matching pin type for label:%s\n", pin->name);
            continue;
          }
          // Replaces the low four bits and keeps the rest: 0x23 with type 1 becomes 0x21. The
          // range check above keeps the new type within those bits.
          pin->type = static_cast<unsigned short>((pin->type & ~0xf) | it->type);
          matched = true;
        }
      }
  }
  return TCL_OK;
}

int pin_type_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) {
    const char *const lines[] = {"icpin_type <type> label1 label2...\n",
                                 "icpin_type update_library\n",
                                 " where type is {INPUT OUTPUT BIDIRECTIONAL POWER GROUND FEEDTHRU}\n",
                                 "This routine assigns a pin type based on a pin label.\n",
                                 " The first form of the command defines the label associations.\n",
                                 "The second form of the command searches the model library\n",
                                 "and updates the pin types based on the associations.\n"};
    Ymessage_print2(YMSG_ERROR, "icpin_type", "Wrong # of args!\n");
    for (const char *line : lines) Ymessage_print2(YMSG_ERROR, nullptr, "%s", line);
    return TCL_ERROR;
  }
  // Tested before the type words, none of which starts with "up". Any other single word falls
  // through both branches and just returns the table.
  if (strncasecmp(argv[1], "up", 2) == 0) {
    if (int code = update_pins(argc, argv); code != TCL_OK) return code;
  } else if (argc >= 3) {
    int type = type_code(argv[1]);
    // The type is checked before the loop, so a bad word adds no labels at all.
    if (!type) return error("icpin_type", "Unsupported pin type:%s\n", argv[1]);
    for (int i = 2; i < argc; i++) {
      PinLabel p{argv[i], type};
      // Inserting at the upper bound keeps the table sorted without a later sort. Repeated labels
      // are kept, and entries add up over successive calls.
      pin_typesG.insert(std::upper_bound(pin_typesG.begin(), pin_typesG.end(), p, type_order), p);
    }
  }
  // The temporary string lives until the call ends, and TCL_VOLATILE makes Tcl copy it before
  // then.
  Tcl_SetResult(interp, const_cast<char *>(table_text().c_str()), TCL_VOLATILE);
  return TCL_OK;
}

}  // namespace

// Answers YPIN_GROUND, YPIN_POWER or 0 for a label, matching case exactly. Ground wins if a label
// has both types, whichever comes first in the table: it overwrites power, and power is taken only
// while nothing is found. The label must not be null.
int pin_label_type(const char *label) {
  int found = 0;
  for (const PinLabel &p : pin_typesG)
    if (p.label == label && (p.type == YPIN_GROUND || (p.type == YPIN_POWER && !found))) found = p.type;
  return found;
}


// icpin receives Tcl objects and icpin_type plain strings, so each goes through the matching
// create call.
void register_pin_commands(Tcl_Interp *interp) {
  create_objcmd(interp, "icpin", pin_objcmd, nullptr, nullptr);
  create_cmd(interp, "icpin_type", pin_type_cmd, nullptr, nullptr);
}
