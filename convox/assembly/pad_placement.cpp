// Pad placement and the core in the translator: icplace_pads sets the pad
// and core spacings and the die and runs the pad placer around the core;
// iccore sets the core, its aspect ratio and its fixed spans.  Both belong
// to the I/O editor context of the window.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assembly.h"
#include "editing.h"
#include "pads.h"
#include "pictrel.h"
#include "quaddle.h"
#include "shell.h"
#include "structure.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

// Serves two Tcl commands over shared globals: the core, the die, the spacings and the bits of
// SApad_modeG. The pad command reads or sets one of these values, or falls through to place_pads,
// which parses options, prepares the pads and runs the placer; the placer gets the core and pin
// positions through two hooks. The core command sets the core from corners, from an aspect ratio
// and an area, or as a span from 0. open_ioeditor needs a netlist; it records the placeable area,
// registers the commands and derives a core unless a mode bit holds the present one.
constexpr int SAPAD_X_FIXED = 0x100;
constexpr int SAPAD_Y_FIXED = 0x200;
constexpr int SAPAD_PLACED_ALL = 0x400;

// Returns a std::string so that the text outlives the local buffer it is formatted in.
std::string length(double value, int flags = 0) {
  char buffer[100];
  return Yscale_out_string(buffer, value, flags);
}

void set_result(Tcl_Interp *interp, const std::string &text) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1));
}

// The core, or with kind 1 the core grown by the core-to-pad spacing.
int area_hook(int kind, double *left, double *bottom, double *right, double *top, int) {
  const double *s = SAcore_to_padspaceG;  // left, right, bottom, top
  // Each side has its own spacing: a core from 0 to 100 in x with 5 on the left and 8 on the right
  // is reported as -5 to 108.
  const bool grown = kind == 1;
  *left = SAcoreG[0] - (grown ? s[0] : 0);
  *right = SAcoreG[1] + (grown ? s[1] : 0);
  *bottom = SAcoreG[2] - (grown ? s[2] : 0);
  *top = SAcoreG[3] + (grown ? s[3] : 0);
  return 1;
}

// Where the placer sees a pin of a pad's net: at its instance.
void pin_hook(YGPIN *pin, double *x, double *y, int move, int) {
  // A call with move set leaves x and y as the caller had them.
  if (move) return;
  // A pin without an instance has no position to report, so it counts as lying at the origin.
  if (!pin || !pin->inst) {
    *x = *y = 0;
    return;
  }
  *x = std::rint(pin->inst->x);
  *y = std::rint(pin->inst->y);
}

// Returns TCL_ERROR so that a caller can report and leave in one statement; word fills the %s of
// the formats that have one.
int placement_fail(const char *format, const char *word = nullptr) {
  Ymessage_print2(YMSG_ERROR, "icplace_pads", format, word);
  return TCL_ERROR;
}

// The -core_to_padspace list: 1, 2 or 4 values (left, bottom, right, top).
int core_to_padspace(Tcl_Interp *interp, const char *text) {
  SplitList list(interp, text);
  if (!list.ok) return TCL_ERROR;
  // Positions in SAcore_to_padspaceG (left, right, bottom, top) per value.
  static const int kOne[] = {0, 1, 2, 3}, kTwo[][2] = {{0, 1}, {2, 3}}, kFour[] = {0, 2, 1, 3};
  if (list.count != 1 && list.count != 2 && list.count != 4) {
    Ymessage_print2(YMSG_ERROR, "icplace_pads", "Improperly specified core to padspace list\n");
    return TCL_OK;
  }
  // The list order differs from the stored order, hence the index tables. {1 2 3 4} means left 1,
  // bottom 2, right 3, top 4 and is stored as 1, 3, 2, 4; {5 8} gives 5 to left and right and 8 to
  // bottom and top.
  for (int i = 0; i < list.count; ++i) {
    const double v = Yscale_in(atof(list[i]));
    if (v < 0) return placement_fail("core_to_padspace must be non-negative.\n");
    if (list.count == 1)
      for (int k : kOne) SAcore_to_padspaceG[k] = v;
    else if (list.count == 2)
      SAcore_to_padspaceG[kTwo[i][0]] = SAcore_to_padspaceG[kTwo[i][1]] = v;
    else
      SAcore_to_padspaceG[kFour[i]] = v;
  }
  return TCL_OK;
}

// Works in two stages: the words are parsed into the spacing settings first, then the pads are
// prepared and placed with them. Option values are stored as they are met, before any placement
// starts.
int place_pads(Tcl_Interp *interp, int argc, const char **argv) {
  int method = SAPAD_SPACING_UNIFORM;
  bool all_exact = false;
  SApad_modeG &= ~SAPAD_ORDER_BY_POSITION;
  static const struct {
    const char *prefix;
    int method;
  } kMethods[] = {{"uni", SAPAD_SPACING_UNIFORM},  {"rel", SAPAD_SPACING_RELATIVE}, {"var", SAPAD_SPACING_VARIABLE},
                  {"abu", SAPAD_SPACING_ABUT}, {"exa", SAPAD_SPACING_EXACT}};
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    bool named = false;
    // Three characters decide, so "uni" and "uniform" are the same. When several styles are given
    // the last one wins, and a later style also takes back all_exact.
    for (const auto &m : kMethods)
      if (!strncmp(w, m.prefix, 3)) {
        method = m.method;
        all_exact = m.method == SAPAD_SPACING_EXACT;
        named = true;
      }
    // The -free_side and -unordered words are accepted but change nothing here.
    if (named || !strncmp(w, "-fre", 4) || !strncmp(w, "-uno", 4)) continue;
    if (!strncmp(w, "-cor", 4)) {
      // The increment takes the option's value out of the loop, so it is not parsed as an option
      // itself.
      if (++i >= argc) return placement_fail("Missing argument to -core_to_padspace option.\n");
      if (core_to_padspace(interp, argv[i]) != TCL_OK) return TCL_ERROR;
    } else if (!strncmp(w, "-min", 4)) {
      if (++i >= argc) return placement_fail("Missing argument to -min_pad_to_padspace option.\n");
      const double v = Yscale_in(atof(argv[i]));
      if (v < 0) return placement_fail("minimum pad to pad spacing must not be negative:%s\n", argv[i]);
      SAmin_pad_spacingG = v;
    } else {
      return placement_fail("Unknown pad option:%s\n", w);
    }
  }
  SApadspacingG = method;
  // Without pads the command still succeeds: the spacing settings are kept, but SAPAD_PLACED_ALL
  // is not set. The null test must come first, as it guards the size call.
  if (!pad_treeG || Yrbtree_size(pad_treeG) == 0) return TCL_OK;
  SApad_init(area_hook, pin_hook);
  for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0)) {
    auto *pad = static_cast<YPAD *>(d);
    if (pad->kind != YPAD_PAD) continue;
    // With exact spacing every pad gets bit 0x01. Otherwise bit 0x01 is made to follow bit 0x04,
    // which wipes what an earlier exact run left: flags 0x01 become 0x00, and 0x04 become 0x05.
    if (all_exact) pad->flags |= 0x01;
    else pad->flags = static_cast<unsigned char>((pad->flags & ~0x01) | ((pad->flags & 0x04) ? 0x01 : 0));
    // The placer starts from where the instance is now, so this copy has to precede the calls
    // below.
    if (pad->inst) pad->x = pad->inst->x, pad->y = pad->inst->y;
  }
  SApad_retain_side(0);
  SApad_place(0);
  // Set only after the placer has run; the "placed" subcommand reports this bit.
  SApad_modeG |= SAPAD_PLACED_ALL;
  return TCL_OK;
}

// These lines are printed through "%s", so they are plain text and not formats.
const char *const kPlaceUsage[] = {
    "icplace_pads [uniform | variable | abut | relative | exact]\n",
    "             [-pad_ring <x1 y1> <x2 y2>]\n",
    "             [-min_pad_to_padspace <float>]\n",
    "             [-core_to_padspace <float>]\n",
    "             [-core_to_padspace {<float> <float>}]\n",
    "             [-core_to_padspace {<float> <float> <float> <float>}]\n",
    "             [-free_side] [-unordered]\n",
    " The -pad_ring option allow one to specify the core area.\n",
    " The -pad_to_core_space set the spacing between the pad and\n",
    " the core when the pad ring is NOT specified (Default 0).\n",
    "icplace_pads spacing_pad_to_pad [<float>]\n",
    " Sets and returns the minimum pad to pad spacing.  By\n",
    " default it is set to zero.\n",
    "icplace_pads drawwindow - updates the drawing window\n",
    "icplace_pads placed - returns whether pads have been placed\n",
};

// Each line is itself a format that takes the command name, so it needs exactly one %s, and a
// literal percent sign would have to be doubled.
const char *const kCoreUsage[] = {
    "%s aspect : returns specified aspect ratio of the core\n",
    "%s aspect <float> : sets the specified aspect ratio of the core\n",
    "%s core : returns coordinates of the core\n",
    "%s core llx lly urx ury : set the coordinates of the core\n",
    "%s reconfig : reconfigure the core.\n",
    "%s state : returns state of core. It true if fixed core; false otherwise\n",
    "%s state [true|false]: set fixed state.\n",
    "%s xstate : returns true if the max x coordinate is fixed\n",
    "%s xstate reset : resets the x fixed state\n",
    "%s xfixed : returns the max x coordinate of the core.\n",
    "%s xfixed <float> : sets the max x coordinate of the core.\n",
    "%s ystate : returns true if the max y coordinate is fixed\n",
    "%s ystate reset : resets the y fixed state\n",
    "%s yfixed : returns the max y coordinate of the core.\n",
    "%s yfixed <float> : sets the max y coordinate of the core.\n",
};

int core_fail(const char *format, const char *word = nullptr) {
  Ymessage_print2(YMSG_ERROR, "iccore", format, word);
  return TCL_ERROR;
}

// A fixed span: x (right edge) or y (top edge) from 0 to the value.
int fixed_span(Tcl_Interp *interp, int argc, const char **argv, bool x) {
  if (argc == 3) {
    const double v = Yscale_in(atof(argv[2]));
    // Text that atof cannot read gives 0 and is refused here along with negative values; the
    // negated test also refuses NaN.
    if (!(v > 0)) return core_fail(x ? "invalid value for fixed x span:%s\n" : "invalid value for fixed y span:%s\n", argv[2]);
    // Both bits are cleared before one is set, so fixing one span releases the other. The
    // coordinates of the other span stay as they are.
    SApad_modeG = (SApad_modeG & ~(SAPAD_X_FIXED | SAPAD_Y_FIXED)) | (x ? SAPAD_X_FIXED : SAPAD_Y_FIXED);
    if (x) SAcoreG[0] = 0, SAcoreG[1] = v;
    else SAcoreG[2] = 0, SAcoreG[3] = v;
  }
  set_result(interp, length(x ? SAcoreG[1] : SAcoreG[3]));
  return TCL_OK;
}

}  // namespace

void core_from_aspect(double area, double aspect) {
  SAchipaspectG = aspect;
  const double s = std::rint(std::sqrt(area) + 0.5);
  SAcoreG[0] = 0, SAcoreG[2] = 0;
  SAcoreG[3] = std::rint(std::sqrt(aspect) * s + 0.5);
  SAcoreG[1] = std::rint(s / std::sqrt(aspect) + 0.5);
}

int placepad_func(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  Tcl_ResetResult(interp);
  if (argc < 2 || !strcmp(argv[1], "-help")) {
    Ymessage_print2(YMSG_ERROR, "icplace_pads", "Wrong # of args!\n");
    for (const char *line : kPlaceUsage) Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
    return TCL_ERROR;
  }
  const char *sub = argv[1];
  // Matching on seven characters lets spacing_pad_to_pad through. With a value it sets the spacing
  // first; either way the current one is returned.
  if (!strncmp(sub, "spacing", 7)) {
    if (argc == 3) {
      const double v = Yscale_in(atof(argv[2]));
      if (v < 0) return placement_fail("pad to pad spacing must not be negative:%s\n", argv[2]);
      SAmin_pad_spacingG = v;
    }
    set_result(interp, length(SAmin_pad_spacingG));
  } else if (!strncmp(sub, "core_to", 7)) {
    const double *s = SAcore_to_padspaceG;
    // Indices 0, 2, 1, 3 turn the stored order back into left, bottom, right, top, the order in
    // which the option takes them.
    set_result(interp, length(s[0], 4) + length(s[2], 4) + length(s[1], 4) + length(s[3]));
  } else if (!strncmp(sub, "draw_wi", 7)) {
    ICforceRedraw();
  } else if (!strcmp(sub, "diearea")) {
    if (argc >= 3) {
      // The die comes as one list argument of four values, unlike "iccore core", which takes four
      // separate words.
      SplitList list(interp, argv[2]);
      if (!list.ok) return TCL_ERROR;
      if (list.count != 4) return placement_fail("wrong number of arguments to %s diearea command.\n", "icplace_pads");
      double v[4];
      for (int i = 0; i < 4; ++i) v[i] = Yscale_in(atof(list[i]));
      // Both checks precede the assignment, so a refused die leaves the old one whole. Equal
      // coordinates pass.
      if (v[0] > v[2]) return placement_fail("invalid x coordinates.\n");
      if (v[1] > v[3]) return placement_fail("invalid y coordinates.\n");
      SAdieG[0] = v[0], SAdieG[1] = v[2], SAdieG[2] = v[1], SAdieG[3] = v[3];
    }
    Tcl_AppendElement(interp, (length(SAdieG[0], 4) + length(SAdieG[2], 4) + length(SAdieG[1], 4) +
                               length(SAdieG[3])).c_str());
  } else if (!strcmp(sub, "placed")) {
    set_result(interp, (SApad_modeG & SAPAD_PLACED_ALL) ? "1" : "0");
  } else {
    // Any other first word is taken as a placement option; place_pads sees the full argv and
    // reports words it does not know.
    return place_pads(interp, argc, argv);
  }
  return TCL_OK;
}

int core_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv) {
  Tcl_ResetResult(interp);
  if (argc < 2 || !strcmp(argv[1], "-help")) {
    Ymessage_print2(YMSG_ERROR, "iccore", "Help!\n");
    for (const char *line : kCoreUsage) Ymessage_print3(YMSG_ERROR, nullptr, line, "iccore");
    return TCL_ERROR;
  }
  const char *sub = argv[1];
  auto bit = [&](int b) { set_result(interp, (SApad_modeG & b) ? "1" : "0"); };
  if (!strcmp(sub, "state")) {
    if (argc == 3) {
      int on;
      if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
      // This bit keeps open_ioeditor from replacing the core. The "core" subcommand sets
      // coordinates without touching it.
      SApad_modeG = on ? SApad_modeG | SAPAD_CORE_GIVEN : SApad_modeG & ~SAPAD_CORE_GIVEN;
    }
    bit(SAPAD_CORE_GIVEN);
  } else if (!strcmp(sub, "reconfig") || !strcmp(sub, "update")) {
    // Only "reconfig" redraws; "update" is accepted and does nothing.
    if (sub[0] == 'r') ICforceRedraw();
  } else if (!strcmp(sub, "core")) {
    if (argc == 6) {
      double v[4];
      for (int i = 0; i < 4; ++i) v[i] = Yscale_in(atof(argv[2 + i]));
      if (v[2] < v[0] || v[3] < v[1]) return core_fail("Incorrectly specified core.\n");
      SAcoreG[0] = v[0], SAcoreG[1] = v[2], SAcoreG[2] = v[1], SAcoreG[3] = v[3];
    }
    set_result(interp, length(SAcoreG[0], 4) + length(SAcoreG[2], 4) + length(SAcoreG[1], 4) + length(SAcoreG[3]));
  } else if (!strcmp(sub, "aspect")) {
    if (argc == 3) {
      const double a = atof(argv[2]);
      // The lower limit keeps core_from_aspect from dividing by zero, and the negated comparison
      // refuses NaN as well.
      if (!(a >= 0.01)) return core_fail("Aspect ratio is too small:%s\n", argv[2]);
      // Without the I/O editor's record the area is the netlist's now.
      core_from_aspect(data ? static_cast<const IoEditorContext *>(data)->placeable_area : placeable_area(), a);
    }
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%.3f", SAchipaspectG);
    set_result(interp, buffer);
  } else if (!strcmp(sub, "xfixed") || !strcmp(sub, "yfixed")) {
    return fixed_span(interp, argc, argv, sub[0] == 'x');
  } else if (!strcmp(sub, "xstate") || !strcmp(sub, "ystate")) {
    const int b = sub[0] == 'x' ? SAPAD_X_FIXED : SAPAD_Y_FIXED;
    // Releases the span only; the core keeps its coordinates.
    if (argc == 3) SApad_modeG &= ~b;
    bit(b);
  } else {
    return core_fail("Unknown option:%s\n", sub);
  }
  return TCL_OK;
}

// Sums width times height over the instances whose model type qualifies; a missing tree gives 0.
double placeable_area() {
  double area = 0;
  for (void *d = inst_treeG ? Yrbtree_enumerate(inst_treeG, 1) : nullptr; d; d = Yrbtree_enumerate(inst_treeG, 0)) {
    const auto *inst = static_cast<const YINST *>(d);
    const int type = inst->model ? inst->model->type : 0;
    // Accepts types that are a single bit from 2 to 1024: 8 & 7 is 0, so 8 counts, while 6 & 5 is
    // 4, so 6 does not. An instance without a model has type 0 and is left out.
    if (type >= 2 && type <= 1024 && !(type & (type - 1)))
      area += static_cast<double>(inst->model->extent[0]) * inst->model->extent[1];
  }
  return area;
}

// Only iccore receives the context, and it keeps the bare pointer, so the context must live as
// long as the command.
void register_pad_placement(Tcl_Interp *interp, IoEditorContext *context) {
  create_cmd(interp, "icplace_pads", placepad_func, nullptr, nullptr);
  create_cmd(interp, "icplacepads", placepad_func, nullptr, nullptr);
  create_cmd(interp, "iccore", core_func, context, nullptr);
}

int open_ioeditor(Tcl_Interp *interp, IoEditorContext *context) {
  if (!inst_treeG || Yrbtree_size(inst_treeG) == 0) {
    Ymessage_print2(YMSG_ERROR, "icgraphics_context", "Need a valid netlist.\n");
    return 1;
  }
  // Stored before the commands exist, because "iccore aspect" reads the area from the context.
  context->placeable_area = placeable_area();
  register_pad_placement(interp, context);
  // A core that was given or has a fixed span is kept; otherwise one is computed from the
  // netlist's area and the current aspect.
  if (!(SApad_modeG & (SAPAD_CORE_GIVEN | SAPAD_X_FIXED | SAPAD_Y_FIXED)))
    core_from_aspect(context->placeable_area, SAchipaspectG);
  return 0;
}
