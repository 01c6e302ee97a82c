// The window's Tcl commands: what icdraw switches on and off, how global
// routing is drawn, the 3-D camera, and the layer queries and settings.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "graphics.h"
#include "groute.h"
#include "iclayer_color.h"
#include "pictrel.h"
#include "yhash.h"
#include "ymessage.h"
#include "yrules.h"
#include "yscale.h"
#include "ysystem.h"
#include "quaddle.h"
#include "ystructure.h"

namespace {

// Returns TCL_ERROR so that a handler can end with this call; the routing, detail and camera
// commands call it first and then print their own usage lines.
int wrong_args(const char *routine) {
  Ymessage_print2(YMSG_ERROR, routine, "Wrong # of args!\n");
  return TCL_ERROR;
}

// TCL_VOLATILE makes Tcl copy the text, so the caller may pass a buffer that dies on return.
int answer(Tcl_Interp *interp, const char *text) {
  Tcl_SetResult(interp, const_cast<char *>(text), TCL_VOLATILE);
  return TCL_OK;
}

// The switch options: a bit of draw_switches (inverted: the state is "1"
// while the bit is clear), the messages for set and cleared, and how the
// word is compared (0 exact, n the first n characters).
struct SwitchOption {
  const char *name;
  int prefix;
  unsigned bit;
  bool inverted;
  const char *on, *off;
};
// The first matching row wins, so a prefix must be long enough to tell its neighbours apart: six
// characters separate "feed_o" from "feedth". A null message pair, as for multi_net_draw, changes
// the switch without a message.
const SwitchOption kSwitches[] = {
    {"blocks", 4, DRAW_ROWS, false, "Standard cell rows will be drawn.", "Standard cell rows will be omitted from drawing."},
    {"clusters", 5, DRAW_CLUSTERS, false, "Pin clusters will be drawn if DRAW PINS is on.",
     "Pin ports will be drawn if DRAW PINS is on."},
    {"cycles", 4, DRAW_CYCLES, false, "Cycles in the vertical constraint graph will be drawn.",
     "Cycles in the vertical constraint graph will be omitted from drawing."},
    {"feed_obstacles", 6, DRAW_FEED_OBSTACLES, false, "Feed obstacles will be drawn.",
     "Feed obstacles will be omitted from drawing."},
    {"feedthrus", 6, DRAW_FEEDTHRUS, false, "Feed thrus will be drawn.", "Feed thrus will be omitted from drawing."},
    {"keepouts", 0, DRAW_KEEPOUTS, false, "Keepouts will be drawn.", "Keepouts will be omitted from drawing."},
    {"multi_net_draw", 0, DRAW_SINGLE_NET, true, nullptr, nullptr},
    {"new_route", 0, DRAW_NEW_ROUTE, false, "New maze routing paths will be drawn.",
     "New maze routing paths will NOT be drawn."},
    {"orient", 0, DRAW_ORIENT, false, "Orientation markers will be drawn.",
     "Orientation markers will be omitted from drawing."},
    {"pins", 0, DRAW_PINS, false, "Pins will be drawn.", "Pins will be omitted from drawing."},
    {"regions", 0, DRAW_REGIONS, false, "Routing regions will be drawn.", "Routing regions will be ignored."},
    {"simple_segments", 5, DRAW_COMPLEX, true, "Simple segments will be drawn", "Complex segments will be drawn"},
    {"steiner", 0, DRAW_STEINER, false, "Steiner points will be drawn.", "Steiner points will be omitted."},
    {"tiles", 0, DRAW_TILES, false, "Tile region graph will be drawn", "Tile region graph will be omitted"},
    {"unconnected_feed_thrus", 4, DRAW_ROW_FEEDS, false, "Unconnected feed thrus will be drawn.",
     "Unconnected Feed thrus will be omitted from drawing."},
};

// A word shorter than the prefix fails, since its terminator is compared too: "feed" matches
// neither feed_obstacles nor feedthrus. A longer word with the right start passes, so "blocks" and
// "bloc" are the same option.
bool matches(const char *word, const char *name, int prefix) {
  return prefix ? strncmp(word, name, static_cast<size_t>(prefix)) == 0 : strcmp(word, name) == 0;
}

// Parses the value of a switch option, tells the new state and sets the
// menu variable; answers -1 after a parse error.
int switch_value(Tcl_Interp *interp, const char *option, const char *value, const char *on, const char *off,
                 bool *state) {
  int b;
  // On a bad value Tcl leaves its error text in the interpreter, and neither the state nor the
  // menu has been touched. The -1 keeps this case apart from the valid results 0 and 1.
  if (Tcl_GetBoolean(interp, value, &b) != TCL_OK) return -1;
  *state = b != 0;
  if (on && off) ICmessage(b ? on : off);
  // The menu entry is keyed by the option name passed in. For the switch table that is the full
  // table name, so an abbreviated word still updates the right entry.
  set_menu(option, b ? "1" : "0");
  return b;
}

// Turns a net name or number into an index, with 0 for no match, which works because nets count
// from 1. The name table is asked first, so a net named "12" wins over net number 12.
int find_net(const char *word) {
  int found = 0;
  if (net_hash_tableG)
    if (void *data = _Yhash_find(net_hash_tableG, word, &found); found)
      return static_cast<int>(reinterpret_cast<intptr_t>(data));
  char *end;
  const long n = strtol(word, &end, 10);
  // The whole word must be a number in range: "12a" stops before its end and an empty word has no
  // first character, so both give 0.
  return *word && !*end && n >= 1 && n <= numnetsG ? static_cast<int>(n) : 0;
}

void all_nets(bool on) {
  for (int n = 1; n <= numnetsG; n++) set_net_drawn(n, on);
}

// With just a net it reports whether that net is drawn; with a further boolean it changes the
// state. No redraw is requested here, so the change shows at the next paint.
int net_option(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 3) {
    Ymessage_print2(YMSG_ERROR, "icdraw", "Not enough arguments to icdraw net command.\n");
    return TCL_ERROR;
  }
  const int net = find_net(argv[2]);
  if (!net) {
    Ymessage_print2(YMSG_ERROR, "icdraw", "Net out of bounds:%s\n", argv[2]);
    return TCL_ERROR;
  }
  if (argc < 4) return answer(interp, net_drawn(net) ? "1" : "0");
  int b;
  if (Tcl_GetBoolean(interp, argv[3], &b) != TCL_OK) return TCL_ERROR;
  // In single-net mode the previous choice is wiped first. DRAW_NETS is dropped as well and comes
  // back below if the net is being switched on, so switching a net off here leaves no net drawn.
  if (draw_switches & DRAW_SINGLE_NET) {
    all_nets(false);
    draw_switches &= ~DRAW_NETS;
  }
  set_net_drawn(net, b);
  if (b) draw_switches |= DRAW_NETS;
  return answer(interp, b ? "1" : "0");
}

int single_net_option(Tcl_Interp *interp, int argc, const char *argv[]) {
  int net = 0;
  while (!net) {
    // A net given on the command line gets one try, because asking again would read the same word
    // for ever. Without one the prompt repeats until a net is found or ICgetString returns null.
    const char *word = argc >= 3 ? argv[2] : ICgetString("Enter net name or number:");
    if (!word) return TCL_OK;
    net = find_net(word);
    if (!net) {
      ICmessage("ERROR:could not find net!");
      Ysleep(2);
      if (argc >= 3) return TCL_OK;
    }
  }
  draw_switches |= DRAW_NETS;
  // Outside single-net mode the nets already drawn stay, and the chosen one is added to them.
  if (draw_switches & DRAW_SINGLE_NET) all_nets(false);
  set_net_drawn(net, true);
  // Nets numbered above draw_numnets are matched to the chosen net by name, without the part from
  // the last colon on. With draw_numnets at 100, choosing "clk" also draws net 101 if it is called
  // "clk:2"; "a:b:3" is compared as "a:b".
  if (net <= draw_numnets && numnetsG > draw_numnets) {
    const std::string name = netarrayG[net]->name;
    for (int n = draw_numnets + 1; n <= numnetsG; n++) {
      // This is a copy because the suffix is cut off in place; the net's own name must stay whole.
      std::string other = netarrayG[n]->name;
      const size_t colon = other.rfind(':');
      if (colon != std::string::npos) other.resize(colon);
      if (other == name) set_net_drawn(n, true);
    }
  }
  ICforceRedraw();
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Two bits hold three states: DRAW_DENSITY turns the annotation on and DRAW_DENSITY_ALL picks
// "all" over "max". Hence "max" has to clear the second bit, and a false value clears both.
int density_option(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc >= 3) {
    if (!strcmp(argv[2], "all")) {
      draw_switches |= DRAW_DENSITY | DRAW_DENSITY_ALL;
      ICmessage("Channels with be annotated with density values.");
      set_menu("density", "all");
    } else if (!strcmp(argv[2], "max")) {
      draw_switches = (draw_switches | DRAW_DENSITY) & ~DRAW_DENSITY_ALL;
      ICmessage("Channels with be annotated with maximum density values.");
      set_menu("density", "max");
    } else {
      int b;
      if (Tcl_GetBoolean(interp, argv[2], &b) != TCL_OK) return TCL_ERROR;
      if (!b) {
        draw_switches &= ~(DRAW_DENSITY | DRAW_DENSITY_ALL);
        ICmessage("Channel density will be omitted from drawing.");
        set_menu("density", "0");
      }
    }
    ICforceRedraw();
  }
  return answer(interp, !(draw_switches & DRAW_DENSITY) ? "0" : (draw_switches & DRAW_DENSITY_ALL) ? "all" : "max");
}

// The cell types, in the order the result lists them.
const struct {
  const char *name;
  int bit;
} kCellTypes[] = {{"STANDARD", 0x2},   {"FEED", 0x4},       {"PAD", 0x2000},        {"HARDCELL", 0x80},
                  {"SOFTCELL", 0x100}, {"NMOS", 0x200},     {"PMOS", 0x400},        {"GROUP", 0x100000},
                  {"SPACER", 0x10},    {"ANTENNA", 0x20},   {"COVERCELL", 0x10000}, {"SOFTCOVERCELL", 0x20000},
                  {"FPGA", 0x40},      {"PORT", 0x4000}};

// Tcl_AppendElement builds a proper Tcl list, so a mask of 0x6 gives "STANDARD FEED". After
// "stdcells 1" the mask is -1 and the full table is listed.
void celltype_result(Tcl_Interp *interp) {
  Tcl_ResetResult(interp);
  for (const auto &t : kCellTypes)
    if (draw_celltypes & t.bit) Tcl_AppendElement(interp, t.name);
}

// The mask changes only when both a list of types and a boolean are given; with other argument
// counts the current types are just reported.
int celltype_option(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 4) {
    int count, b;
    const char **words;
    // Tcl_SplitList allocates the word array as one block that belongs to this function, so each
    // return after it succeeds must free the block once.
    if (Tcl_SplitList(interp, argv[2], &count, &words) != TCL_OK) {
      Ymessage_print2(YMSG_ERROR, "icdraw", "trouble splitting list of cells.\n");
      return TCL_ERROR;
    }
    if (Tcl_GetBoolean(interp, argv[3], &b) != TCL_OK) {
      Tcl_Free(reinterpret_cast<char *>(words));
      return TCL_ERROR;
    }
    // Six characters are needed to tell SOFTCELL from SOFTCOVERCELL, which share "SOFTC". Where a
    // prefix length is given it equals the length of the name stored here; a larger number would
    // compare the terminator and reject the full word.
    static const struct {
      const char *name;
      int prefix, bit;
    } kWords[] = {{"STANDARD", 0, 0x2}, {"FEED", 4, 0x4},   {"FPGA", 0, 0x40},      {"HARD", 4, 0x80},
                  {"SOFTCE", 6, 0x100}, {"SOFTCO", 6, 0x20000}, {"COVER", 5, 0x10000}, {"PAD", 0, 0x2000},
                  {"ANTENNA", 0, 0x20}, {"SPACER", 0, 0x10}, {"PORT", 0, 0x4000}};
    for (int i = 0; i < count; i++) {
      int bit = 0;
      for (const auto &w : kWords)
        if (matches(words[i], w.name, w.prefix)) {
          bit = w.bit;
          break;
        }
      if (!bit) {
        Ymessage_print2(YMSG_ERROR, "icdraw", "unknown model type:%s\n", words[i]);
        Tcl_Free(reinterpret_cast<char *>(words));
        return TCL_ERROR;
      }
      // Words take effect one at a time, so when a later word is unknown the types before it keep
      // their new state.
      draw_celltypes = b ? draw_celltypes | bit : draw_celltypes & ~bit;
    }
    Tcl_Free(reinterpret_cast<char *>(words));
  }
  celltype_result(interp);
  return TCL_OK;
}

// Asks for an instance until one is found and draws it highlighted.
int highlight_option() {
  for (;;) {
    const char *word = ICgetString("Enter instance name or number: (? for help)");
    // A null word ends the command only if ICgetString_failed confirms a failure; otherwise the
    // question is put again.
    if (!word) {
      if (ICgetString_failed()) return TCL_OK;
      continue;
    }
    if (!strcmp(word, "?") || !strcmp(word, "help")) {
      for (const char *line : {"Help :", "   Enter \"cancel\" to cancel command", "   Enter \"fh-clear\" to turn highlite off", " "})
        ICmessage(line);
      continue;
    }
    if (!strcmp(word, "cancel")) return TCL_OK;
    if (!strcmp(word, "fh-clear")) {
      // The highlight is painted over the current frame and not remembered anywhere here, so a
      // plain repaint of the whole frame is enough to remove it.
      draw_the_data(nullptr);
      ICflushFrame();
      ICcheckExposure();
      return TCL_OK;
    }
    YINST *inst = Ystructure_inst_find(word);
    char *end;
    const long n = strtol(word, &end, 10);
    // The number is a fallback: an instance whose name looks like a number is found by name first.
    if (!inst && *word && !*end && n >= 1 && n <= numinstsG) inst = instarrayG[n];
    if (!inst) {
      ICmessage("ERROR:could not find instance!");
      Ysleep(2);
      continue;
    }
    // The lookup by name yields a pointer, but the message and the cell label need the index, so
    // the array is searched for it. It stays 0 if the instance is not in the array.
    int index = 0;
    for (int i = 1; i <= numinstsG && !index; i++)
      if (instarrayG[i] == inst) index = i;
    // Each coordinate has its own buffer because both strings must exist together when the line is
    // formatted.
    char x[64], y[64], text[1024];
    snprintf(text, sizeof text, "instance:%s [#:%d] is at (%s,%s) row:%d", inst->name, index,
             Yscale_out_string(x, inst->x, 0), Yscale_out_string(y, inst->y, 0), inst->row);
    ICmessage(text);
    draw_cell(inst, index, true);
    ICflushFrame();
    return TCL_OK;
  }
}

// The switch table is tried first, then the remaining options one by one. For the table's
// switches, a call without a value reports the state, and a call with one sets it and reports the
// result.
int icdraw_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || (argc == 2 && !strcmp(argv[1], "-help"))) return wrong_args("icdraw");
  const char *w = argv[1];
  Tcl_ResetResult(interp);
  for (const SwitchOption &o : kSwitches) {
    if (!matches(w, o.name, o.prefix)) continue;
    if (argc >= 3) {
      bool on;
      const int b = switch_value(interp, o.name, argv[2], o.on, o.off, &on);
      if (b < 0) return TCL_ERROR;
      // For an inverted option the bit is the opposite of the value: "multi_net_draw 1" clears
      // DRAW_SINGLE_NET, and the answer below turns the clear bit back into "1".
      const bool set = o.inverted ? !on : on;
      draw_switches = set ? draw_switches | o.bit : draw_switches & ~o.bit;
      // A change to the clusters switch forces a redraw only while pins are drawn; the other
      // switches in the table force one at once.
      if (o.bit != DRAW_CLUSTERS || (draw_switches & DRAW_PINS)) ICforceRedraw();
    }
    const bool bit = draw_switches & o.bit;
    return answer(interp, (o.inverted ? !bit : bit) ? "1" : "0");
  }
  // The options whose state is not a bit of draw_switches alone.
  auto plain = [&](bool state, const char *on, const char *off, auto apply) {
    // The state was read before the call, so after apply has run it must be replaced by the new
    // value, or the answer would report the old one. A value that does not parse returns before
    // apply.
    if (argc >= 3) {
      bool value;
      if (switch_value(interp, w, argv[2], on, off, &value) < 0) return TCL_ERROR;
      apply(value);
      ICforceRedraw();
      state = value;
    }
    return answer(interp, state ? "1" : "0");
  };
  if (!strcasecmp(w, "celltype")) return celltype_option(interp, argc, argv);
  if (!strncmp(w, "close", 5)) {
    closegraphics(0);
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  if (!strncmp(w, "dens", 4)) return density_option(interp, argc, argv);
  if (!strncmp(w, "highlite-cell", 6)) return highlight_option();
  if (!strcmp(w, "labels"))
    return plain(drawLabelG != 0, "Labels will be drawn.", "Labels will be omitted from drawing.",
                 [](bool v) { drawLabelG = v; });
  if (!strcmp(w, "maze")) {
    // No option sets the maze switch: the message and the menu follow it.
    const bool maze = draw_switches & DRAW_MAZE;
    int b;
    if (argc >= 3 && Tcl_GetBoolean(interp, argv[2], &b) != TCL_OK) return TCL_ERROR;
    if (argc >= 3) {
      ICmessage(maze ? "Maze routing will be drawn." : "Maze routing will NOT be drawn.");
      set_menu("maze", maze ? "1" : "0");
    }
    return answer(interp, maze ? "1" : "0");
  }
  if (!strcmp(w, "move-cell")) return move_cell();
  if (!strcmp(w, "nets")) {
    if (argc >= 3) {
      int b;
      if (Tcl_GetBoolean(interp, argv[2], &b) != TCL_OK) return TCL_ERROR;
      draw_switches = b ? draw_switches | DRAW_NETS : draw_switches & ~DRAW_NETS;
      // The drawn mark of each net is set along with the general bit. After "nets 0", a later "net
      // 5 1" therefore brings back net 5 alone.
      all_nets(b);
      // Any further argument after the value suppresses the message.
      if (argc == 3) ICmessage(b ? "All nets will be drawn." : "All nets will be omitted from drawing.");
      set_menu("nets", b ? "1" : "0");
      ICforceRedraw();
    }
    return answer(interp, (draw_switches & DRAW_NETS) ? "1" : "0");
  }
  if (!strcmp(w, "net")) return net_option(interp, argc, argv);
  if (!strcmp(w, "region_est")) return TCL_OK;
  if (!strcmp(w, "remove-overlap")) {
    // The order matters: findunlap runs on what snap_cells_to_rows leaves behind, and
    // DRAW_CELL_MOVED is cleared after both have returned.
    snap_cells_to_rows();
    findunlap(0, 12);
    draw_switches &= ~DRAW_CELL_MOVED;
    ICforceRedraw();
    return TCL_OK;
  }
  if (!strcmp(w, "single_net")) return single_net_option(interp, argc, argv);
  // This option works on the whole cell type mask: true sets all bits, false clears them, and a
  // selection made with celltype is lost. The state reads "1" as soon as one type is on.
  if (!strcmp(w, "stdcells"))
    return plain(draw_celltypes != 0, "Standard cells will be drawn.", "Standard cells will be omitted from drawing.",
                 [](bool v) { draw_celltypes = v ? -1 : 0; });
  if (!strcmp(w, "wait"))
    return plain((rmodeG & RMODE_GRAPHICS_WAIT) != 0, "Global router will wait at end of execution.",
                 "Global router will not wait at end of execution.",
                 [](bool v) { rmodeG = v ? rmodeG | RMODE_GRAPHICS_WAIT : rmodeG & ~RMODE_GRAPHICS_WAIT; });
  Ymessage_print2(YMSG_ERROR, "icdraw", "Unknown option:%s\n", w);
  return wrong_args("icdraw");
}

// Accepts exactly one word from the table. Anything else, "-help" included, falls through to the
// usage text and returns TCL_ERROR.
int icdraw_routing_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  static const struct {
    const char *word;
    int mode;
    const char *message;
  } kModes[] = {{"off", ROUTING_OFF, "Global-routing will not be drawn."},
                {"mst", ROUTING_MST, "Only routing connections will be draw using MST."},
                {"zero", ROUTING_ZERO, "Global-routing will be drawn as zero-width figures."},
                {"expand", ROUTING_EXPAND, "Global-routing will be drawn as full width figures."},
                {"3d", ROUTING_3D, "Global-routing will be drawn in three dimensions."}};
  for (const auto &m : kModes)
    if (argc == 2 && !strcmp(argv[1], m.word)) {
      draw_routing_mode = m.mode;
      ICmessage(m.message);
      // Choosing 3d resets the camera each time, so a view set with icset_3d_camera has to be set
      // again afterwards.
      if (m.mode == ROUTING_3D) IC3Dcamera(65.0, -65.0, 1.0);
      draw_the_data(nullptr);
      return TCL_OK;
    }
  wrong_args("draw_routing");
  Ymessage_print2(YMSG_ERROR, nullptr, "draw_routing [off|mst|zero|expand|3d|-help]\n");
  Ymessage_print2(YMSG_ERROR, nullptr, "This routine controls the drawing of the routing info.\n");
  return TCL_ERROR;
}

int icdraw_detail_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (argc != 2 || !strcmp(argv[1], "-help")) {
    wrong_args("draw_routing");
    Ymessage_print2(YMSG_ERROR, nullptr, "draw_routing [off|on]\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "This routine controls the drawing of the detail routing.\n");
    return TCL_ERROR;
  }
  // Any word other than "on" switches the detail off, including "1" and "yes".
  draw_detail = !strcmp(argv[1], "on");
  ICmessage(draw_detail ? "Global route detail planning on." : "Global route detail planning will not be drawn.");
  draw_the_data(nullptr);
  return TCL_OK;
}

int icset_3d_camera_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (argc != 7) {
    wrong_args("set_3d_camera");
    Ymessage_print2(YMSG_ERROR, nullptr,
                    "set_3d_camera <theta> <phi> <rho> <layer_sep> <layer_thickness> <quick_draw>\n");
    return TCL_ERROR;
  }
  double v[6];
  // atof yields 0 for text that is not a number, so a mistyped argument counts as 0 and raises no
  // error.
  for (int i = 0; i < 6; i++) v[i] = atof(argv[i + 1]);
  // The third value is a percentage: 100 becomes 1.0, the same value that the 3d routing mode
  // passes.
  IC3Dcamera(v[0], v[1], v[2] / 100);
  // A nonzero value makes draw_the_data skip its loop over the layers, which also draws the nets
  // of the 3-D view.
  quick_draw = atoi(argv[6]);
  const double s = Yscale_get();
  const int layers = Yreadpar_numlayers();
  const int *order = Yreadpar_layer_order();
  for (int k = 1; k <= layers && k < static_cast<int>(layer_width.size()); k++) {
    if (Yreadpar_id2type(k) & YLAYER_ROUTING) layer_width[k] = Yreadpar_width(Yreadpar_id2layer(k));
    // Heights follow the drawing order: the k-th layer in the order gets the k-th height. Without
    // an order, or with an entry out of range, layer k takes its own slot.
    const int slot = order && order[k] >= 1 && order[k] <= layers ? order[k] : k;
    // With scale 10, separation 4 and thickness 2, the third layer starts at 10 * 0.5 * 4 * 3 = 60
    // and ends at 60 + 10 = 70. A thickness above the separation makes neighbouring bands overlap.
    layer_z_low[slot] = s * 0.5 * v[3] * k;
    layer_z_high[slot] = layer_z_low[slot] + s * 0.5 * v[4];
  }
  draw_the_data(nullptr);
  return TCL_OK;
}

}  // namespace

// Without a window interpreter this does nothing, so callers need not check for one. The value
// goes into an element of the global Tcl array, whatever procedure is running.
void set_menu(const char *name, const char *value) {
  if (window_interpG) Tcl_SetVar2(window_interpG, "icmenuG", name, value, TCL_GLOBAL_ONLY);
}

// Declared outside the unnamed namespace, since inside it the name would have internal linkage and
// could not refer to a definition elsewhere.
int iclayers_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);

// No client data or delete procedure is attached, so the handlers work on global state. iceditobj
// takes Tcl objects instead of strings and therefore needs the other registration call.
void register_window_commands(Tcl_Interp *interp) {
  Tcl_CreateCommand(interp, "icdraw", icdraw_func, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icdraw_routing", icdraw_routing_func, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icdraw_detail", icdraw_detail_func, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icset_3d_camera", icset_3d_camera_func, nullptr, nullptr);
  Tcl_CreateCommand(interp, "iclayers", iclayers_func, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "iceditobj", ICeditobj_objfunc, nullptr, nullptr);
}
