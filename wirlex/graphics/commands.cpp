// The window's display commands: icdraw, icdensity, icset_3d_camera, the
// two channel-graph overlays and icmenu; and the registration of every
// window command.
#include <strings.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "graphics.h"
#include "maze.h"
#include "pictrel.h"
#include "pins.h"
#include "quaddle.h"
#include "records.h"
#include "repair.h"
#include "satime_graph.h"
#include "ymessage.h"
#include "yrules.h"
#include "yscale.h"
#include "ymalloc.h"
#include "ytile.h"

namespace {

constexpr const char *kDraw = "icdraw";

// The length of -1 makes Tcl take the text up to its terminating NUL; any earlier result is
// replaced.
void result(Tcl_Interp *interp, const std::string &text) { Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1)); }
// Callers pass a masked word such as `gmodeG & GM_DENSITY`; the conversion to bool turns a bit at
// any position into "1".
const char *bit_text(bool on) { return on ? "1" : "0"; }

int draw_usage() {
  return print_help(kDraw, {"Wrong # of args!\n", "icdraw instance_detail <color> [<stipplename>]\n",
                            "   Changes the color of the instance detail dividers. It returns the graphics context id "
                            "which can be used to modify any of the attributes supported by the iccolors command\n",
                            "icdraw routing [off|mst|zero|expand|3d]\n",
                            "   This routine controls the drawing of the routing info.\n",
                            "icdraw stiles [off|solid|horizontal|vertical]\n",
                            "   This routine controls the drawing of the space tiles.\n"});
}

// A changed setting: its message, its menu element and a redraw.
void changed(const char *message, const char *menu, const char *value, bool redraw = true) {
  // A null message or menu name skips that step, so `axis` and `core` can change without a
  // message. Callers update the mode words first, so the menu value and the redraw reflect the new
  // state.
  if (message) ICmessage(message);
  if (menu) set_menu(menu, value);
  if (redraw) ICforceRedraw();
}

// One on/off option as a table row. The row points at its mode word because the bits are spread
// over gmodeG and gmode2G, and its name serves both as the word typed after icdraw and as the
// icmenuG element.
struct BitOption {
  const char *name;
  unsigned *word;
  unsigned bit;
  const char *on, *off;
};

const BitOption kBits[] = {
    {"drc", &gmodeG, GM_DRC, "Design Rule Violations will be drawn.", "Design Rule Violations will be omitted from drawing."},
    {"cost_areas", &gmodeG, GM_COST_AREAS, "Cost areas will be drawn.", "Cost areas will be omitted from drawing."},
    {"fat", &gmodeG, GM_FAT, "Fat tiles will be drawn.", "Fat tiles will be omitted from drawing."},
    {"fquad", &gmodeG, GM_FQUAD, "Fat quad tree will be drawn.", "Fat quad tree will be omitted from drawing."},
    {"wquad", &gmodeG, GM_WQUAD, "Fat wire quad tree will be drawn.", "Fat wire quad tree will be omitted from drawing."},
    {"grid", &gmodeG, GM_GRID, "Grid lines will be drawn.", "Grid lines will be omitted from drawing."},
};
const BitOption kBits2[] = {
    {"nojog", &gmodeG, GM_NOJOG, "No jog tiles will be drawn.", "No jog tiles will be omitted from drawing."},
};
const BitOption kBits3[] = {
    {"labels", &gmodeG, GM_LABELS, "Labels will be drawn.", "Labels will be omitted from drawing."},
    {"keepouts", &gmodeG, GM_KEEPOUTS, "Keepouts will be drawn.", "Keepouts will be omitted from drawing."},
    {"inst_keepouts", &gmode2G, GM2_INST_KEEPOUTS, "Instance keepouts will be drawn.",
     "Instance keepouts will be omitted from drawing."},
    {"keepins", &gmodeG, GM_KEEPINS, "Keepins will be drawn.", "Keepins will be omitted from drawing."},
};

// Sets the bit if a value is given, then reports it, so a query and a change end the same way. A
// value that Tcl can't read as a boolean returns before the word is touched, with Tcl's own
// message as the result.
int bit_option(Tcl_Interp *interp, int argc, const char *argv[], const BitOption &o) {
  if (argc >= 3) {
    int on;
    if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
    *o.word = on ? *o.word | o.bit : *o.word & ~o.bit;
    changed(on ? o.on : o.off, o.name, bit_text(on));
  }
  // Read back from the word rather than from the argument, which makes this line serve a plain
  // query too.
  result(interp, bit_text(*o.word & o.bit));
  return TCL_OK;
}

// The table of these rows is read both ways: ctiles goes from word to mode, and plane_name from
// mode back to word. A new plane needs only a row here to be settable and reportable, but drawing
// it takes a case in draw_layer_tiles.
struct PlaneName {
  const char *word;
  int mode;
  const char *message;
};
const PlaneName kPlanes[] = {
    {"off", DRAW_PLANE_OFF, "Contour tiles will not be drawn."},
    {"contour", DRAW_CONTOUR, "Tiles associated with the contour tile plane will be drawn."},
    {"temporary", DRAW_TEMPORARY, "Tiles associated with the temporary tile plane will be drawn."},
    {"temp2", DRAW_TEMP2, "Tiles associated with the second temporary tile plane will be drawn."},
    {"verify", DRAW_VERIFY, "Tiles associated with the verification tile plane will be drawn."},
    {"gtiles", DRAW_GTILES, "Tiles associated with the global tile plane will be drawn."},
    {"vtemp", DRAW_VTEMP, "Tiles associated with the temporary vertical plane will be drawn."},
    {"vtemp2", DRAW_VTEMP2, "Tiles associated with the second temporary vertical plane will be drawn."},
    {"special", DRAW_SPECIAL, "Tiles associated with the special route plane will be drawn."},
    {"realroute", DRAW_REALROUTE, "Tiles associated with the real route plane will be drawn."},
    {"wires", DRAW_WIRES, "Tiles associated with the wires tile plane will be drawn."},
    {"output", DRAW_OUTPUT, "Tiles associated with the output tile plane will be drawn."},
};

// The off state reads as "0" although the word that sets it is "off"; a mode without a table row
// also reads as "0".
const char *plane_name() {
  if (plane_draw_mode == DRAW_PLANE_OFF) return "0";
  for (const PlaneName &p : kPlanes)
    if (p.mode == plane_draw_mode) return p.word;
  return "0";
}

// Returns TCL_ERROR so that an option can refuse a word in one return statement. The text goes out
// through the message system and is not put in the interpreter's result.
int unknown_value(const char *option, const char *value) {
  Ymessage_print2(YMSG_ERROR, kDraw, "Unknown option to %s %s command:%s\n", kDraw, option, value);
  return TCL_ERROR;
}

int ctiles(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc >= 3) {
    const char *v = argv[2];
    // These two words are accepted but leave plane_draw_mode alone: the menu element is rewritten
    // with the current plane and the window is redrawn.
    if (strcmp(v, "horizontal") == 0 || strcmp(v, "vertical") == 0) {
      changed(nullptr, "ctiles", plane_name());
    } else {
      const PlaneName *found = nullptr;
      for (const PlaneName &p : kPlanes)
        if (strcmp(p.word, v) == 0) found = &p;
      // Refused before the assignment below, so an unknown word keeps the plane now shown.
      if (!found) return unknown_value("ctiles", v);
      plane_draw_mode = found->mode;
      changed(found->message, "ctiles", plane_name());
    }
  }
  result(interp, plane_name());
  return TCL_OK;
}

// Any mode other than the four listed reads as "expand", ROUTING_EXPAND included.
const char *routing_name() {
  switch (routing_draw_mode) {
    case ROUTING_MST: return "mst";
    case ROUTING_OFF: return "off";
    case ROUTING_ZERO: return "zero";
    case ROUTING_3D: return "3d";
    default: return "expand";
  }
}

int routing(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc >= 3) {
    static const struct {
      const char *word;
      int mode;
      const char *message;
    } kModes[] = {{"off", ROUTING_OFF, "Detailed-routing will not be drawn."},
                  {"mst", ROUTING_MST, "Only routing connections will be draw using MST."},
                  {"zero", ROUTING_ZERO, "Detailed-routing will be drawn as zero-width figures."},
                  {"expand", ROUTING_EXPAND, "Detailed-routing will be drawn as full width figures."},
                  {"3d", ROUTING_3D, "Detailed-routing will be drawn in three dimensions."}};
    const char *message = nullptr;
    // Mode and message are taken together from the matching row, so a message still null after the
    // loop means that no row matched and routing_draw_mode is unchanged.
    for (const auto &m : kModes)
      if (strcmp(m.word, argv[2]) == 0) routing_draw_mode = m.mode, message = m.message;
    if (!message) return unknown_value("routing", argv[2]);
    // The camera is placed before changed() asks for the redraw, so the first 3D frame already
    // uses this view. The last argument is a plain factor here, whereas icset_3d_camera divides
    // its rho by 100: a rho of 100 there equals the 1 here.
    if (routing_draw_mode == ROUTING_3D) IC3Dcamera(65, -65, 1);
    changed(message, "routing", routing_name());
  } else if (routing_draw_mode == ROUTING_3D) {
    // A plain query also puts the camera back to the standard view while the 3D mode is on,
    // undoing an earlier icset_3d_camera angle.
    IC3Dcamera(65, -65, 1);
  }
  result(interp, routing_name());
  return TCL_OK;
}

int stiles(Tcl_Interp *interp, int argc, const char *argv[]) {
  // A word's position is the value stored in space_draw_mode, so the names and the messages must
  // keep the same order: "contour" is stored as 2.
  static const char *const kNames[] = {"off", "solid", "contour"};
  static const char *const kMessages[] = {"Space tiles will not be drawn.",
                                          "Space tiles associated with the real routing will be drawn.",
                                          "Space tiles associated with the contour tile plane will be drawn."};
  if (argc >= 3) {
    int mode = -1;
    for (int i = 0; i < 3; i++)
      if (strcmp(argv[2], kNames[i]) == 0) mode = i;
    if (mode < 0) return unknown_value("stiles", argv[2]);
    space_draw_mode = mode;
    changed(kMessages[mode], "stiles", kNames[mode]);
  }
  // A stored mode outside 0 to 2 reads as "off" instead of indexing past the array.
  result(interp, kNames[space_draw_mode >= 0 && space_draw_mode <= 2 ? space_draw_mode : 0]);
  return TCL_OK;
}

// How one word of a cell type list is recognised. With a prefix length only that many leading
// characters count, so "FEED" with 4 also accepts "FEEDTHRU"; with 0 the whole word must match.
struct CellType {
  const char *word;
  size_t prefix;  // 0: the whole word
  unsigned bit;
};
// The prefixes must stay long enough to tell the types apart, since the search keeps the last
// match. "SOFTCELL" and "SOFTCOVERCELL" first differ at their sixth character, hence the 6; COVER
// can't catch "SOFTCOVERCELL" because the comparison starts at the beginning of the word.
const CellType kTypes[] = {{"STANDARD", 0, 0x2},    {"FEED", 4, 0x4},         {"FPGA", 0, 0x40},
                           {"HARD", 4, 0x80},       {"SOFTCE", 6, 0x100},     {"SOFTCO", 6, 0x20000},
                           {"COVER", 5, 0x10000},   {"PAD", 0, 0x2000},       {"ANTENNA", 0, 0x20},
                           {"SPACER", 0, 0x10},     {"PORT", 0, 0x4000},      {"NMOS", 0, 0x200},
                           {"PMOS", 0, 0x400},      {"SWITCHBOX", 0, 0x40000}, {"VIRTUAL", 0, 0x80000}};
// The names handed back to Tcl, in the order they are listed. Each one except GROUP is accepted
// again by kTypes, so a returned list can be fed back after GROUP is taken out.
const struct {
  const char *name;
  unsigned bit;
} kTypeNames[] = {{"STANDARD", 0x2},   {"FEED", 0x4},          {"PAD", 0x2000},     {"HARDCELL", 0x80},
                  {"SOFTCELL", 0x100}, {"NMOS", 0x200},        {"PMOS", 0x400},     {"GROUP", 0x100000},
                  {"SPACER", 0x10},    {"ANTENNA", 0x20},      {"COVERCELL", 0x10000}, {"SOFTCOVERCELL", 0x20000},
                  {"FPGA", 0x40},      {"PORT", 0x4000},       {"SWITCHBOX", 0x40000}, {"VIRTUAL", 0x80000}};

// Only the form with both a list and a boolean changes drawn_celltypes; other argument counts just
// report. With all_names the result is every name but GROUP, whether drawn or not; otherwise it is
// the types now drawn. No redraw is asked for here.
int celltype(Tcl_Interp *interp, int argc, const char *argv[], bool all_names) {
  if (argc == 4) {
    int on;
    int count;
    const char **words;
    // Tcl_SplitList returns the pointer array and the strings in one allocated block, so one
    // Tcl_Free releases it all. Each way out after this point has to make that call.
    if (Tcl_SplitList(interp, argv[2], &count, &words) != TCL_OK) {
      Ymessage_print(YMSG_ERROR, kDraw, "trouble splitting list of cells.\n");
      return TCL_ERROR;
    }
    if (Tcl_GetBoolean(interp, argv[3], &on) != TCL_OK) {
      Tcl_Free(reinterpret_cast<char *>(words));
      return TCL_ERROR;
    }
    for (int i = 0; i < count; i++) {
      const CellType *found = nullptr;
      for (const CellType &t : kTypes)
        if (t.prefix ? strncmp(words[i], t.word, t.prefix) == 0 : strcmp(words[i], t.word) == 0) found = &t;
      // Words are applied as they are read, so those before an unknown word have already taken
      // effect when the command fails.
      if (!found) {
        Ymessage_print2(YMSG_ERROR, kDraw, "unknown model type:%s\n", words[i]);
        Tcl_Free(reinterpret_cast<char *>(words));
        return TCL_ERROR;
      }
      // Turning FEED (0x4) off in a mask of 0x86 leaves 0x82; the other types keep their state.
      drawn_celltypes = on ? drawn_celltypes | found->bit : drawn_celltypes & ~found->bit;
    }
    Tcl_Free(reinterpret_cast<char *>(words));
  }
  // Tcl_AppendElement adds to whatever the result holds, so the list has to start from an empty
  // one.
  Tcl_ResetResult(interp);
  for (const auto &t : kTypeNames) {
    if (all_names ? t.bit == 0x100000 : !(drawn_celltypes & t.bit)) continue;
    Tcl_AppendElement(interp, t.name);
  }
  return TCL_OK;
}

// A net word: a name, a contracted mega net's name (its members) or a number.
bool net_members(const char *word, std::vector<int> &nets, bool *mega) {
  *mega = false;
  // The name is tried first, so a net whose name is "12" is found before net number 12. Zero means
  // that no net has the name.
  if (int n = ICnet_index(word, -1)) {
    nets.push_back(n);
    return true;
  }
  if (contract_find_mega_name(word) > 0 && equiv_net_setG) {
    // The members are all the nets whose `mega` field holds this number. The test after the loop
    // looks at the whole vector, so callers must pass it in empty. A mega net without members
    // falls through to the number test.
    const int m = contract_find_mega_name(word);
    for (int n = 1; n <= numnetsG; n++)
      if (rnet(n)->mega == m) nets.push_back(n);
    *mega = !nets.empty();
    if (*mega) return true;
  }
  char *end;
  const long n = strtol(word, &end, 10);
  // The whole word has to be a number: "12a" stops at the "a" and an empty word is refused. The
  // range is checked while the value is still a long, so a huge number can't wrap into a valid
  // index in the cast.
  if (*word && !*end && n >= 1 && n <= numnetsG) {
    nets.push_back(static_cast<int>(n));
    return true;
  }
  Ymessage_print2(YMSG_ERROR, kDraw, "Net out of bounds:%s\n", word);
  return false;
}

// Shows, hides or reports one net or the members of a mega net. Unlike `nets`, it neither updates
// the menu nor asks for a redraw, so a script can change several nets before one redraw.
int net_option(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 3) {
    Ymessage_print(YMSG_ERROR, kDraw, "Not enough arguments to icdraw net command.\n");
    return TCL_ERROR;
  }
  std::vector<int> nets;
  bool mega;
  if (!net_members(argv[2], nets, &mega)) return TCL_ERROR;
  if (argc >= 4) {
    int on;
    if (Tcl_GetBoolean(interp, argv[3], &on) != TCL_OK) return TCL_ERROR;
    // In single-net mode every net is hidden first, so turning a net on leaves just that net, or
    // that mega net's members, displayed. Turning one off in this mode leaves all nets hidden.
    if (gmodeG & GM_SINGLE_NET) {
      for (int n = 1; n <= numnetsG; n++) set_net_displayed(n, false);
      if (mega) gmodeG &= ~GM_ALL_NETS;
    }
    for (int n : nets) set_net_displayed(n, on);
    result(interp, bit_text(on));
    return TCL_OK;
  }
  // front() is valid because net_members returns true only after adding at least one net. For a
  // mega net the answer is the state of its lowest-numbered member.
  result(interp, bit_text(net_displayed(nets.front())));
  return TCL_OK;
}

int nets_option(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc >= 3) {
    int on;
    if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
    // The flags are parsed before any state changes, so an unknown one leaves the nets as they
    // were.
    bool quiet = false, redraw = true;
    for (int i = 3; i < argc; i++) {
      if (strcmp(argv[i], "-quiet") == 0) quiet = true;
      else if (strcmp(argv[i], "-noredraw") == 0) redraw = false;
      else {
        Ymessage_print2(YMSG_ERROR, kDraw, "Unknown option to icdraw nets command:%s\n", argv[i]);
        return TCL_ERROR;
      }
    }
    // Both records of "all nets" are set: the mode bit, which draw_tile consults for net numbers
    // above numnetsG, and the flag of each real net in the loop below.
    gmodeG = on ? gmodeG | GM_ALL_NETS : gmodeG & ~GM_ALL_NETS;
    for (int n = 1; n <= numnetsG; n++) set_net_displayed(n, on);
    // `-quiet` drops only the message and `-noredraw` only the redraw; the menu element is updated
    // in either case.
    changed(quiet ? nullptr : on ? "All nets will be drawn." : "All nets will be omitted from drawing.", "nets",
            bit_text(on), redraw);
  }
  result(interp, bit_text(gmodeG & GM_ALL_NETS));
  return TCL_OK;
}

// Pins and unconnected pins: outline, or a boolean.
int pin_option(Tcl_Interp *interp, int argc, const char *argv[], const char *name, unsigned show, unsigned fill,
               const char *as_outline, const char *drawn, const char *omitted) {
  // Two bits hold three states: without `show` the pins are off ("0"), with `show` alone they are
  // outlines ("outline"), and with both they are filled ("1"). The fill bit has no effect on its
  // own.
  if (argc >= 3) {
    const char *message;
    if (strcmp(argv[2], "outline") == 0) {
      gmodeG = (gmodeG | show) & ~fill;
      message = as_outline;
    } else {
      int on;
      if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
      // Off clears both bits, so no stale fill bit is left behind.
      gmodeG = on ? gmodeG | show | fill : gmodeG & ~(show | fill);
      message = on ? drawn : omitted;
    }
    const char *now = !(gmodeG & show) ? "0" : (gmodeG & fill) ? "1" : "outline";
    changed(message, name, now);
  }
  result(interp, !(gmodeG & show) ? "0" : (gmodeG & fill) ? "1" : "outline");
  return TCL_OK;
}

// The tests go from strongest to weakest: with routing off, a GM_ROUTING_ONLY bit still set
// doesn't matter. The outline form is recognised by GM_PINS alone, so `tiles routing` followed by
// `pins 1` reads as "routing_plus_outline".
const char *tiles_name() {
  if (routing_draw_mode == ROUTING_OFF) return "0";
  if ((gmodeG & GM_ROUTING_ONLY) && (gmodeG & GM_PINS)) return "routing_plus_outline";
  if (gmodeG & GM_ROUTING_ONLY) return "routing";
  return "1";
}

// One setting that moves the routing mode, the pin bits and GM_ROUTING_ONLY together. changed()
// updates only the `tiles` element, so each branch must set the other menu elements it affects, or
// the menu would disagree with the drawing.
int tiles_option(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc >= 3) {
    const char *v = argv[2];
    // Stays null for the two routing words, which therefore change the display without a message.
    const char *message = nullptr;
    if (strcmp(v, "routing") == 0) {
      routing_draw_mode = ROUTING_EXPAND;
      gmodeG = (gmodeG & ~(GM_UNCONNECTED | GM_FILL_UNCONNECTED | GM_PINS | GM_FILL_PINS)) | GM_ROUTING_ONLY;
      set_menu("routing", "expand");
      set_menu("unconnected", "0");
      set_menu("pins", "0");
    } else if (strcmp(v, "routing_plus_outline") == 0) {
      routing_draw_mode = ROUTING_EXPAND;
      gmodeG = (gmodeG & ~(GM_FILL_UNCONNECTED | GM_FILL_PINS)) | GM_ROUTING_ONLY | GM_UNCONNECTED | GM_PINS;
      set_menu("routing", "expand");
      set_menu("unconnected", "outline");
      set_menu("pins", "outline");
    } else {
      int on;
      if (Tcl_GetBoolean(interp, v, &on) != TCL_OK) return TCL_ERROR;
      // On restores full tiles but not the pin bits that an earlier `tiles off` or `tiles routing`
      // cleared; those come back through `pins` and `unconnected`.
      if (on) {
        routing_draw_mode = ROUTING_EXPAND;
        gmodeG &= ~GM_ROUTING_ONLY;
        set_menu("routing", "expand");
      } else {
        // GM_ROUTING_ONLY is left as it was, so a later `routing expand` returns to routing-only
        // tiles if that was the state before.
        routing_draw_mode = ROUTING_OFF;
        gmodeG &= ~(GM_UNCONNECTED | GM_FILL_UNCONNECTED | GM_PINS | GM_FILL_PINS);
        set_menu("routing", "off");
        set_menu("unconnected", "0");
        set_menu("pins", "0");
      }
      message = on ? "Tiles will be drawn." : "Tiles will be omitted from drawing.";
    }
    changed(message, "tiles", tiles_name());
  }
  result(interp, tiles_name());
  return TCL_OK;
}

// True if the first n characters agree; what follows is ignored, so with n of 5 both "space" and
// "spaces" match.
bool prefix(const char *word, const char *name, size_t n, bool any_case = false) {
  return strlen(word) >= n && (any_case ? strncasecmp(word, name, n) : strncmp(word, name, n)) == 0;
}

}  // namespace

// Writes one element of the global Tcl array icmenuG. TCL_GLOBAL_ONLY reaches the global array
// even when the command runs inside a Tcl procedure; without an interpreter nothing happens.
void set_menu(const char *name, const char *value) {
  if (Tcl_Interp *interp = ICinterpreter()) Tcl_SetVar2(interp, "icmenuG", name, value, TCL_GLOBAL_ONLY);
}

// The text is copied into the returned string before the local buffer goes out of scope.
std::string user_text(double x) {
  char buffer[64];
  return Yscale_out_string(buffer, x, 0);
}

// Tries the options in order and returns at the first match. Most take an optional value and leave
// the resulting state as the result, so a script can query with the same word it sets. Some words
// match by prefix, so a new option must be checked against the prefixes tested before it.
int icdraw_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || (argc == 2 && strcmp(argv[1], "-help") == 0)) return draw_usage();
  const char *o = argv[1];
  if (strcmp(o, "ctiles") == 0) return ctiles(interp, argc, argv);
  if (strcmp(o, "routing") == 0) return routing(interp, argc, argv);
  if (strcmp(o, "stiles") == 0) return stiles(interp, argc, argv);
  // Eight letters in any case let both "celltype" and "celltypes" through; only the plural asks
  // for all the names.
  if (prefix(o, "celltype", 8, true)) return celltype(interp, argc, argv, strcasecmp(o, "celltypes") == 0);
  if (strcmp(o, "fullview") == 0) {
    if (argc >= 3) {
      int on;
      if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
      gmodeG = on ? gmodeG | GM_FULL_VIEW : gmodeG & ~GM_FULL_VIEW;
      changed(on ? "Routing will be drawn for all views." : "Routing will be omitted from full view drawing.",
              "fullview", bit_text(on));
    }
    result(interp, bit_text(gmodeG & GM_FULL_VIEW));
    return TCL_OK;
  }
  // Three letters in any case are enough, such as "AXI" or "cor". The bit changes only with
  // exactly one value; with more arguments the state is just reported.
  for (auto [name, bit] : {std::pair{"axis", GM2_AXES}, std::pair{"core", GM2_CORE}}) {
    if (!prefix(o, name, 3, true)) continue;
    if (argc == 3) {
      int on;
      if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
      gmode2G = on ? gmode2G | bit : gmode2G & ~bit;
      changed(nullptr, name, bit_text(on));
    }
    result(interp, bit_text(gmode2G & bit));
    return TCL_OK;
  }
  for (const BitOption &b : kBits)
    if (strcmp(o, b.name) == 0) return bit_option(interp, argc, argv, b);
  // Six letters, "instan", are compared, so "inst_keepouts", which differs at the fifth, passes on
  // to its own table.
  if (prefix(o, "instance_detail", 6)) {
    if (argc >= 3 && argc <= 5) {
      // The optional fourth word is a number handed to ICcolor_add, 1 when left out; atoi makes a
      // non-numeric word 0.
      const int n = argc == 5 ? atoi(argv[4]) : 1;
      const int color = ICcolor_add(argv[2], argc >= 4 ? argv[3] : nullptr, n, 1);
      // A result of zero or less keeps the previous colour, whose id is then returned.
      if (color > 0) instance_detail_color = color;
    }
    result(interp, std::to_string(instance_detail_color));
    return TCL_OK;
  }
  for (const BitOption &b : kBits2)
    if (strcmp(o, b.name) == 0) return bit_option(interp, argc, argv, b);
  // These words are accepted and do nothing, returning an empty result rather than the usage text.
  if (prefix(o, "switchbox", 9) || strcmp(o, "stdcells") == 0) {
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  for (const BitOption &b : kBits3)
    if (strcmp(o, b.name) == 0) return bit_option(interp, argc, argv, b);
  if (strcmp(o, "unconnected") == 0)
    return pin_option(interp, argc, argv, "unconnected", GM_UNCONNECTED, GM_FILL_UNCONNECTED,
                      "Unconnected pins will be drawn as an outline.", "Unconnected pins will be drawn.",
                      "Unconnected pins will be omitted from drawing.");
  // The row is a temporary that lives until bit_option returns, which is long enough since
  // bit_option keeps no reference to it.
  if (strcmp(o, "undersized") == 0)
    return bit_option(interp, argc, argv,
                      {"undersized", &gmodeG, GM_UNDERSIZED, "Undersized pins will be drawn.",
                       "Undersized pins will be omitted from drawing."});
  if (strcmp(o, "pins") == 0)
    return pin_option(interp, argc, argv, "pins", GM_PINS, GM_FILL_PINS, "Pins will be drawn as an outline.",
                      "Pins will be drawn.", "Pins will be omitted from drawing.");
  if (strcmp(o, "tiles") == 0) return tiles_option(interp, argc, argv);
  if (strcmp(o, "net") == 0) return net_option(interp, argc, argv);
  if (strcmp(o, "nets") == 0) return nets_option(interp, argc, argv);
  if (strcmp(o, "multi_net_draw") == 0) {
    if (argc >= 3) {
      int on;
      if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
      // The stored bit has the opposite sense: turning multi-net drawing on clears GM_SINGLE_NET,
      // and the report below negates it again.
      gmodeG = on ? gmodeG & ~GM_SINGLE_NET : gmodeG | GM_SINGLE_NET;
      changed(nullptr, "multi_net_draw", bit_text(on));
    }
    result(interp, bit_text(!(gmodeG & GM_SINGLE_NET)));
    return TCL_OK;
  }
  if (prefix(o, "space", 5)) {
    if (argc >= 3) {
      int on;
      if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
      // This bit lives in vmodeG, apart from the space_draw_mode that `stiles` sets; changing one
      // doesn't change the other.
      vmodeG = on ? vmodeG | VMODE_SPACE_TILES : vmodeG & ~VMODE_SPACE_TILES;
      ICforceRedraw();
    }
    result(interp, bit_text(vmodeG & VMODE_SPACE_TILES));
    return TCL_OK;
  }
  if (strcmp(o, "update") == 0) {
    graphics_rebuild_instances();
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  if (strcmp(o, "close") == 0) {
    closegraphics(0);
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  return draw_usage();
}

int icdensity_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0)
    return print_help("icdensity", {"Wrong # of args!\n", "icdensity build [-total]\n",
                                    " - builds the density plane for display.\n", "icdensity display [on|off]\n",
                                    " - turn display of memory plane on and off\n", "icdensity free\n",
                                    " - free memory associated with density display\n"});
  const char *w = argv[1];
  // Clears the result first, so `build`, `free` and an unknown word return an empty one.
  Tcl_ResetResult(interp);
  if (strcmp(w, "build") == 0) {
    bool total = false, rip = false;
    // Flags may come in any order, and words other than these two are ignored.
    for (int i = 2; i < argc; i++) {
      if (strcmp(argv[i], "-total") == 0) total = true;
      if (strcmp(argv[i], "-rip") == 0) rip = true;
    }
    tell_user_status(1);
    tiledata_routing_init(0, 1);
    virtual_pin_assignment(nullptr);
    // A net with one pin or none has nothing to connect, so it adds no density.
    for (int n = 1; n <= numnetsG; n++)
      if (rnet(n)->npins > 1 && netarrayG[n]->pins) density_route(n, rip, total);
    tell_user_status(0);
  } else if (strcmp(w, "display") == 0) {
    if (argc >= 3) {
      int on;
      if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
      // Only the bit changes; the new setting shows at the next redraw.
      gmodeG = on ? gmodeG | GM_DENSITY : gmodeG & ~GM_DENSITY;
    }
    result(interp, bit_text(gmodeG & GM_DENSITY));
  } else if (strcmp(w, "free") == 0) {
    // Planes are freed before the array that holds them. The pointer is then cleared, which makes
    // a second `free` do nothing and draw_density return at once.
    if (dtilesG) {
      for (int i = 1; i <= router_tech()->nlayers; i++)
        if (dtilesG[i]) Ytile_free(dtilesG[i]);
      YFREE(dtilesG);
      dtilesG = nullptr;
    }
  }
  return TCL_OK;
}

int icset_3d_camera_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  double v[6];
  bool ok = argc == 7;
  // Stops at the first argument that isn't a number; a wrong count skips the loop. Both end in the
  // usage text, before any camera or layer setting changes.
  for (int i = 0; ok && i < 6; i++) ok = Tcl_GetDouble(interp, argv[i + 1], &v[i]) == TCL_OK;
  if (!ok)
    return print_help("set_3d_camera", {"Wrong # of args!\n",
                                        "set_3d_camera <theta> <phi> <rho> <layer_sep> <layer_thickness> <quick_draw>\n"});
  // Rho is given in percent: 100 becomes the factor 1.
  IC3Dcamera(v[0], v[1], v[2] / 100);
  gmodeG = v[5] != 0 ? gmodeG | GM_QUICK : gmodeG & ~GM_QUICK;
  const int n = Yreadpar_numlayers();
  const int *order = Yreadpar_layer_order();
  const double scale = Yscale_get();
  for (int i = 1; i <= n; i++) {
    // The layer order maps a place in the stack, counted from 1, to a layer id. Without an order,
    // or with an entry out of range, the place itself is taken as the id.
    int id = order ? order[i] : i;
    if (id < 1 || id > n) id = i;
    // Guards all three vectors by the size of layer_zbase, so layer_width and layer_ztop must be
    // at least as long.
    if (static_cast<size_t>(id) >= layer_zbase.size()) continue;
    if (Yreadpar_id2type(id) & YLAYER_ROUTING) layer_width[static_cast<size_t>(id)] = Yreadpar_width(Yreadpar_id2layer(id));
    // Height follows the place in the stack, not the layer id. With a scale of 100, a separation
    // of 4 and a thickness of 2, the third layer starts at 4 * 50 * 3 = 600 and ends at 600 + 2 *
    // 50 = 700.
    layer_zbase[static_cast<size_t>(id)] = v[3] * (scale / 2) * i;
    layer_ztop[static_cast<size_t>(id)] = layer_zbase[static_cast<size_t>(id)] + v[4] * scale / 2;
  }
  ICforceRedraw();
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int icgraph_overlay_func(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]) {
  // Both overlay commands share this function; the client data given at registration tells them
  // apart, non-null for the longest path and null for the maximum density.
  const bool longest = data != nullptr;
  if (argc != 2 || strcmp(argv[1], "-help") == 0)
    return print_help(longest ? "icgraph_longest_path" : "icgraph_max_density",
                      {"Wrong # of args!\n", longest ? "icgraph_longest_path [on|off]\n" : "icgraph_max_density [on|off]\n"});
  const unsigned bit = longest ? GM_LONGEST_PATH : GM_MAX_DENSITY;
  // Any word other than exactly "on" turns the overlay off. No redraw is requested.
  gmodeG = strcmp(argv[1], "on") == 0 ? gmodeG | bit : gmodeG & ~bit;
  Tcl_ResetResult(interp);
  return TCL_OK;
}

void register_window_commands(Tcl_Interp *interp) {
  static const struct {
    const char *name;
    Tcl_CmdProc *proc;
    ClientData data;
  } kCommands[] = {{"icdensity", icdensity_func, nullptr},
                   {"icdraw", icdraw_func, nullptr},
                   {"icdraw_dinsts", icdraw_dinsts_func, nullptr},
                   {"icset_3d_camera", icset_3d_camera_func, nullptr},
                   {"icpick_tile", icpick_tile_func, nullptr},
                   {"ictell_tile", ictell_tile_func, nullptr},
                   {"icgraph_longest_path", icgraph_overlay_func, reinterpret_cast<ClientData>(1)},
                   {"icgraph_max_density", icgraph_overlay_func, nullptr},
                   {"icmove_inst", icmove_inst_func, nullptr},
                   {"icobject", icobject_func, nullptr},
                   {"icread_placement", icread_placement_func, nullptr}};
  // No delete procedure is given: the client data is either null or the marker 1, never memory to
  // be released.
  for (const auto &c : kCommands) Tcl_CreateCommand(interp, c.name, c.proc, c.data, nullptr);
  // These two use Tcl's object interface, so their procedures take Tcl_Obj arguments and can't go
  // in the table of string commands.
  Tcl_CreateObjCommand(interp, "iceditobj", ICeditobj_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdrc_error", icdrc_error_func, nullptr, nullptr);
}
