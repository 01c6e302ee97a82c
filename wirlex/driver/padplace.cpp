// icplace_pads / icplacepads: pad placement round the core from inside the
// router, the pad grid and spacings, and the pad pins taken out of routing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver.h"
#include "input.h"
#include "pads.h"
#include "pins.h"
#include "rules.h"
#include "yarray.h"
#include "yrbtree.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

constexpr const char *kRoutine = "icplace_pads";

// Doubles as the on/off state: null means the pad pins take part in routing. The pins stay in this
// deck until pins_form hands it to reattach_pad_pins, so overwriting a non-null value would lose
// them.
YDECK *detached_pinsS;   // the pad pins while they are out of routing
double given_ringS[4];   // x1, y1, x2, y2 of -pad_ring

// Stands in for pad_area_hook once -pad_ring is given. The kind is ignored, so the core and the
// pad ring get the same rectangle, and no SAcore_to_padspaceG is added to it.
int pad_ring_hook(int, double *left, double *bottom, double *right, double *top, int) {
  *left = given_ringS[0], *bottom = given_ringS[1], *right = given_ringS[2], *top = given_ringS[3];
  return 1;
}

const char *const kUsage[] = {
    "icplace_pads [uniform | variable | abut | relative | exact]",
    "             [-pad_ring <x1 y1> <x2 y2>]",
    "             [-min_pad_to_padspace <float>]",
    "             [-core_to_padspace <float>]",
    "             [-core_to_padspace {<float> <float>}]",
    "             [-core_to_padspace {<float> <float> <float> <float>}]",
    "             [-free_side] [-unordered]",
    "             [-gridto <layerName>]",
    "             [-setgrid {xgrid xoffset ygrid yoffset}]",
    "             [-nogrid]",
    "             [-override_exact]",
    "The -pad_ring option allow one to specify the core area.",
    "The -pad_to_core_space set the spacing between the pad and the core when the pad ring is NOT specified "
    "(Default 0).",
    "The -free_side allows the pad to change side.  By default, the pad will remain on the current side.",
    "The -unordered option allows the pad to order within a side.  This option only has meaning when the pads are "
    "retained on a side.",
    "The -gridto option grids the pad center to the specified layer grid.  The grid must be specified previously "
    "using the icgrid layer command.  By default, pad placement is gridless.  The -gridto option is a convenient "
    "version of the -setgrid command.",
    "The -setgrid option allows the user to specify a grid for placing the pads.",
    "The -nogrid option removes any previously defined pad gridding operation.\n",
    "icplace_pads pins [on|off]",
    " With the pins off, the pins connected to pads will be ommitted from routing.  This allows one to do all routing "
    "except routing to the I/O cells.\n",
    "icplace_pads spacing_pad_to_pad [<float>]",
    " Sets and returns the minimum pad to pad spacing.  By default it is set to zero.\n",
    "icplace_pads grid",
    " Returns the current status of the pad gridding.\n",
};

// Returns TCL_ERROR even for -help, so a caller can return its result directly.
int usage() {
  Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  for (const char *line : kUsage) Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s", line);
  return TCL_ERROR;
}

// The text is itself the format: a value fills its one %s, and without a value the text must hold
// no conversion. The fixed TCL_ERROR lets callers report and set their code in one expression.
int fail(const char *text, const char *value = nullptr) {
  Ymessage_print2(YMSG_ERROR, kRoutine, text, value);
  return TCL_ERROR;
}

// Leaves the list "xgrid xoffset ygrid yoffset" in user units, the order that set_grid reads, or
// an empty result when SApad_grid_values reports no grid.
void set_grid_result(Tcl_Interp *interp) {
  double xs, xo, ys, yo;
  Tcl_ResetResult(interp);
  if (!SApad_grid_values(&xs, &xo, &ys, &yo)) return;
  std::string text = user_lengths({xs, xo, ys, yo});
  // TCL_VOLATILE makes Tcl copy the string, which is needed because the text is a local that ends
  // with this function.
  Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
}

// The pad grid from a routing layer's grid.  The router keeps no grid per
// layer yet, so a sound layer is refused too.
int grid_to_layer(const char *word) {
  RouterTech *t = router_tech();
  // The word is tried as a layer name first and as a plain number second. A word that is neither
  // gives id 0, and an id outside 1 to the layer count gives index 0, which the next test refuses,
  // so layer_index is not read out of range.
  int id = _Yreadpar_layer2id(word, 0);
  if (id == -1) id = Ystr_isa_integer(word) ? atoi(word) : 0;
  const int index = id >= 1 && id <= Yreadpar_numlayers() ? t->layer_index[id] : 0;
  if (index < 1 || index > t->nrouting) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "layer [%s] is invalid or out of bounds #layers:%d\n", word, t->nrouting);
    return TCL_ERROR;
  }
  return fail("The routing layer grids are not available in this version.\n");
}

// The pad grid from "xgrid xoffset ygrid yoffset" in user units.
int set_grid(Tcl_Interp *interp, const char *list) {
  int count;
  const char **words;
  if (Tcl_SplitList(interp, list, &count, &words) != TCL_OK) return TCL_ERROR;
  double v[4];
  int code = TCL_OK;
  // A wrong count sets the code before the loop starts, so the loop does not run and a list of
  // five words cannot write past v[3].
  if (count != 4) code = fail("Wrong number of arguments to -setgrid option");
  for (int i = 0; i < count && code == TCL_OK; i++) code = Tcl_GetDouble(interp, words[i], &v[i]);
  // Tcl_SplitList puts the pointers and the words in one block, so it is freed once, after the
  // last word has been converted and on the error paths too.
  Tcl_Free(reinterpret_cast<char *>(words));
  // The grid changes only when all four words were numbers; a bad word leaves the previous grid in
  // force.
  if (code == TCL_OK) SApad_grid_init(Yscale_in(v[0]), Yscale_in(v[1]), Yscale_in(v[2]), Yscale_in(v[3]));
  return code;
}

// Switches the pad pins when there is exactly one argument after "pins", and in every successful
// case answers with the state that results: "1" while the pins are routed, "0" while they are
// detached.
int pins_form(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 3) {
    int on;
    if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
    // Both branches test the deck first, so repeating "on" or "off" changes nothing. A second
    // detach would find no pad pins left in the nets and replace the full deck with an empty one.
    if (on && detached_pinsS) {
      reattach_pad_pins(detached_pinsS);
      detached_pinsS = nullptr;
    } else if (!on && !detached_pinsS) {
      detached_pinsS = detach_pad_pins();
    }
  }
  Tcl_SetResult(interp, const_cast<char *>(detached_pinsS ? "0" : "1"), TCL_STATIC);
  return TCL_OK;
}

// The options here have no leading dash, and gridto and setgrid are matched by their first four
// letters. After a change, or with no option at all, the grid now in force is the result; on an
// error the function returns before that.
int grid_form(Tcl_Interp *interp, int argc, const char *argv[]) {
  Tcl_ResetResult(interp);
  if (argc >= 3) {
    const char *w = argv[2];
    int code = TCL_OK;
    if (strcmp(w, "nogrid") == 0)
      SApad_grid_init(0, 0, 0, 0);
    else if (strncmp(w, "gridto", 4) == 0)
      code = argc < 4 ? fail("Missing layer argument to gridto option.\n") : grid_to_layer(argv[3]);
    else if (strncmp(w, "setgrid", 4) == 0)
      code = argc < 4 ? fail("Missing layer argument to setgrid option.\n") : set_grid(interp, argv[3]);
    else
      code = fail("unknown option to grid subcommand.\n");
    if (code != TCL_OK) return code;
  }
  set_grid_result(interp);
  return TCL_OK;
}

// A number in user units, or with a trailing t in tracks; false for a word
// that is neither.
bool track_length_word(const char *word, double *value) {
  // strtod serves only to check the form; parse_track_length works out the value. "3" and "3t"
  // pass, while "t" (no number) and "3tt" (more than the one suffix) are refused and leave *value
  // untouched.
  char *end;
  strtod(word, &end);
  if (end == word || (*end && strcmp(end, "t") != 0)) return false;
  *value = parse_track_length(word);
  return true;
}

// Takes one, two or four lengths and converts the whole list before storing, so a bad or negative
// word leaves the spacings as they were.
int core_to_padspace(Tcl_Interp *interp, const char *list) {
  int count;
  const char **words;
  if (Tcl_SplitList(interp, list, &count, &words) != TCL_OK) return TCL_ERROR;
  std::vector<double> v(count);
  int code = TCL_OK;
  for (int i = 0; i < count && code == TCL_OK; i++) {
    if (!track_length_word(words[i], &v[i]))
      code = fail("Improperly specified core to padspace list\n");
    else if (v[i] < 0)
      code = fail("core_to_padspace must be non-negative.\n");
  }
  Tcl_Free(reinterpret_cast<char *>(words));
  if (code != TCL_OK) return code;
  double *s = SAcore_to_padspaceG;  // left, right, bottom, top
  if (count == 1) {
    s[0] = s[1] = s[2] = s[3] = v[0];
  } else if (count == 2) {
    // Two values are the horizontal and the vertical spacing: {5 8} gives 5 to left and right, 8
    // to bottom and top.
    s[0] = s[1] = v[0];
    s[2] = s[3] = v[1];
  } else if (count == 4) {
    // The user's order is left, bottom, right, top, but the array holds left, right, bottom, top.
    // {1 2 3 4} is therefore stored as 1, 3, 2, 4; the core_to_padspace query swaps the middle two
    // back.
    s[0] = v[0], s[2] = v[1], s[1] = v[2], s[3] = v[3];
  } else {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Improperly specified core to padspace list\n");
  }
  return TCL_OK;
}

// A non-negative length in user units into SAmin_pad_spacingG.
int min_spacing(Tcl_Interp *interp, const char *word, const char *negative) {
  // The spacing_pad_to_pad form and the -min_pad_to_padspace option both end here and set the same
  // global, so the later one wins. Zero is accepted. The parameter negative is a format whose %s
  // receives the word as typed.
  double v;
  if (Tcl_GetDouble(interp, word, &v) != TCL_OK) return TCL_ERROR;
  if (v < 0) return fail(negative, word);
  SAmin_pad_spacingG = Yscale_in(v);
  return TCL_OK;
}

// Reads words[0] to words[3] without a count, so the caller must have checked that four words
// follow the option.
int pad_ring(Tcl_Interp *interp, const char *const *words) {
  double v[4];
  for (int i = 0; i < 4; i++)
    if (Tcl_GetDouble(interp, words[i], &v[i]) != TCL_OK) return TCL_ERROR;
  for (double &x : v) x = Yscale_in(x);
  // An inverted ring has no sides to put pads on, in either direction.
  if (v[0] > v[2] || v[1] > v[3]) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Improperly specified pad_ring coordinates:\n");
    Ymessage_print2(YMSG_ERROR, nullptr, " (%s) (%s)\n", user_lengths({v[0], v[1]}).c_str(),
                    user_lengths({v[2], v[3]}).c_str());
    return TCL_ERROR;
  }
  // Stored only after the checks, so a refused ring leaves the previous one in place. A ring of
  // zero width or height passes the test above.
  std::copy(v, v + 4, given_ringS);
  return TCL_OK;
}

// The side of a pad from its instance's position against the core.
int side_of(const YINST *inst, const double core[4]) {
  // x is tested before y, so a pad beyond a corner belongs to the left or right side. With a core
  // of 0 to 100 by 0 to 50, (0, 60) is left, (40, 60) is top and (40, 0) is bottom. Between the
  // left and right edges, any y above the core's bottom edge counts as top.
  const double x = inst->x, y = inst->y;
  // Comparisons with NaN are false, so without this test such a pad would reach a side with no
  // message.
  if (std::isnan(x) || std::isnan(y)) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Too complex for this simple routine.\n");
    Ymessage_print2(YMSG_ERROR, kRoutine, "Contact support.\n");
    return SAPAD_BOTTOM;
  }
  if (x <= core[0]) return SAPAD_LEFT;
  if (x >= core[1]) return SAPAD_RIGHT;
  return y > core[2] ? SAPAD_TOP : SAPAD_BOTTOM;
}

// Where a pad instance stood before the placement. place() fills it ahead of SApad_place and hands
// the values to update_cell_info afterwards.
struct Moved {
  YPAD *pad;
  double x, y;
  int orient;
};

// Runs one placement: set up the hooks, load the pads from their instances, place them, then bring
// the router's cells, contours and net boxes up to date. The order matters, since the old
// positions must be recorded before SApad_place and the nets are refreshed after the last cell
// update.
int place(SAPAD_AREAFUNC area, bool keep_sides, bool keep_order, bool exact, bool override_exact) {
  SApad_init(area, pad_pin_position_hook);
  double core[4] = {0, 0, 0, 0};
  if (keep_sides) {
    // The core is measured only when sides are kept, because side_of is its sole user here. The
    // hook takes left, bottom, right, top while core is left, right, bottom, top, hence the
    // crossed indexes.
    pad_area_hook(SAPAD_CORE, &core[0], &core[2], &core[1], &core[3], 0);
    if (keep_order) SApad_modeG |= SAPAD_ORDER_BY_POSITION;
  }
  std::vector<Moved> moved;
  // An argument of 1 starts the walk through the tree and 0 continues it until null comes back.
  for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0)) {
    auto *pad = static_cast<YPAD *>(d);
    if (pad->kind != YPAD_PAD || !pad->inst) continue;
    // Exact placement marks each pad as placed and any other method removes the mark; without
    // -override_exact the flags stay as they were.
    if (override_exact) pad->flags = exact ? (pad->flags | SAPAD_PLACED) : (pad->flags & ~SAPAD_PLACED);
    // Only a pad that may go on any side takes the side it now stands on; a pad with a side of its
    // own keeps it.
    if (keep_sides && !exact && pad->any_side) pad->side = side_of(pad->inst, core);
    pad->x = pad->inst->x, pad->y = pad->inst->y;
    moved.push_back({pad, pad->inst->x, pad->inst->y, pad->inst->orient});
  }
  SApad_retain_side(keep_sides);
  SApad_place(0);
  // pad_pin_position keeps the routing of the last net it asked about, keyed by net number alone.
  // It is dropped here so that a later placement cannot reuse tiles from before a reroute.
  pad_hook_state_free();
  // The mode bit is set just for the update_cell_info calls below and must be cleared again before
  // the contours are converted.
  umodeG |= UMODE_PAD_PLACEMENT;
  // The upper bound is at least 1, so a design without nets still gives a valid range.
  YSET *nets = Yset_init(1, std::max(1, numnetsG));
  for (const Moved &m : moved) {
    update_cell_info(m.pad->inst, m.x, m.y, m.orient, 0, 1);
    // Collects the nets that touch a moved pad, so that update_net_bbox is limited to them.
    for (YGPIN *pin = m.pad->inst->pins; pin; pin = pin->next) Yset_add(nets, pin->net);
  }
  umodeG &= ~UMODE_PAD_PLACEMENT;
  convert_to_contours(nullptr);
  update_net_bbox(nets, 1);
  Yset_free(nets);
  return TCL_OK;
}

}  // namespace

// The query and switch forms (pins, grid, spacing_pad_to_pad, core_to_padspace) return early;
// everything else is read as placement options. Those take effect as they are read, so an error in
// a later word leaves the earlier spacing and grid settings changed and places nothing.
int icplace_pads_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) return usage();
  const char *w = argv[1];
  if (strcmp(w, "pins") == 0) return pins_form(interp, argc, argv);
  if (strcmp(w, "grid") == 0) return grid_form(interp, argc, argv);
  if (strncmp(w, "spacing_pad_to_pad", 7) == 0) {
    if (argc == 3 && min_spacing(interp, argv[2], "pad to pad spacing must not be negative:%s\n") != TCL_OK)
      return TCL_ERROR;
    std::string text = user_lengths({SAmin_pad_spacingG});
    Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
    return TCL_OK;
  }
  if (strncmp(w, "core_to_padspace", 7) == 0) {
    const double *s = SAcore_to_padspaceG;
    std::string text = user_lengths({s[0], s[2], s[1], s[3]});
    Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
    return TCL_OK;
  }
  // The placement: every run starts uniform, keeping sides and order.
  SApadspacingG = SAPAD_SPACING_UNIFORM;
  // place() sets this bit again when both sides and order are kept; without the reset a bit from
  // an earlier run would survive -unordered or -free_side.
  SApad_modeG &= ~SAPAD_ORDER_BY_POSITION;
  SAPAD_AREAFUNC area = pad_area_hook;
  bool keep_sides = true, keep_order = true, exact = false, override_exact = false;
  static const struct {
    const char *word;
    int method;
  } kMethods[] = {{"uni", SAPAD_SPACING_UNIFORM},
                  {"rel", SAPAD_SPACING_RELATIVE},
                  {"var", SAPAD_SPACING_VARIABLE},
                  {"abu", SAPAD_SPACING_ABUT},
                  {"exa", SAPAD_SPACING_EXACT}};
  for (int i = 1; i < argc; i++) {
    w = argv[i];
    const bool more = i + 1 < argc;
    int method = 0;
    // Methods are matched by three letters, so "uni" and "uniform" are the same. A method of 0
    // means no match, which requires the spacing constants to be nonzero.
    for (const auto &m : kMethods)
      if (strncmp(w, m.word, 3) == 0) {
        method = m.method;
        break;
      }
    int code = TCL_OK;
    if (method) {
      SApadspacingG = method;
      // Follows the last method given: "exact uniform" ends with exact false.
      exact = method == SAPAD_SPACING_EXACT;
    } else if (strncmp(w, "-free_side", 4) == 0) {
      keep_sides = false;
    } else if (strncmp(w, "-unordered", 4) == 0) {
      keep_order = false;
    } else if (strncmp(w, "-override_exact", 5) == 0) {
      override_exact = true;
    } else if (strncmp(w, "-nogrid", 5) == 0) {
      SApad_grid_init(0, 0, 0, 0);
    } else if (strncmp(w, "-gridto", 5) == 0) {
      code = more ? grid_to_layer(argv[++i]) : fail("Missing layer argument to -gridto option.\n");
    } else if (strncmp(w, "-setgrid", 5) == 0) {
      code = more ? set_grid(interp, argv[++i]) : fail("Missing layer argument to -setgrid option.\n");
    } else if (strncmp(w, "-pad_ring", 4) == 0) {
      // Four more words must exist: with -pad_ring at index 1 the last coordinate is argv[5], so
      // argc must be at least 6.
      if (i + 4 >= argc) return fail("Missing boundary arguments to -pad_ring option.\n");
      code = pad_ring(interp, argv + i + 1);
      // Skips the four coordinates; the loop's own increment then steps to the next option.
      i += 4;
      area = pad_ring_hook;
    } else if (strncmp(w, "-core_to_padspace", 4) == 0) {
      code = more ? core_to_padspace(interp, argv[++i]) : fail("Missing argument to -core_to_padspace option.\n");
    } else if (strncmp(w, "-min_pad_to_padspace", 4) == 0) {
      code = more ? min_spacing(interp, argv[++i], "minimum pad to pad spacing must not be negative:%s\n")
                  : fail("Missing argument to -min_pad_to_padspace option.\n");
    } else {
      code = fail("Unknown pad option:%s\n", w);
    }
    if (code != TCL_OK) return code;
  }
  // A design without pads is no error, and the settings made by the options above still hold.
  if (!pad_treeG || Yrbtree_size(pad_treeG) == 0) return TCL_OK;
  return place(area, keep_sides, keep_order, exact, override_exact);
}
