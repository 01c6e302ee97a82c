// The window's commands: icgraphics_context chooses what the window shows,
// icdraw sets how.
#include <strings.h>

#include <cstring>
#include <string>

#include "assembly.h"
#include "pictrel.h"
#include "quaddle.h"
#include "sapad.h"
#include "satime.h"
#include "sdf.h"
#include "layout.h"
#include "shell.h"
#include "gds.h"
#include "window.h"
#include "yscale.h"
#include "ytilemap.h"

namespace {

// Indexed by the GC_ context codes, so the words must stay in the order of that enum: GC_GDS2 is 3
// and kContextNames[3] is "gds2". context_answer and the "not built yet" message both look names
// up this way.
const char *const kContextNames[] = {"unset", "design", "model", "gds2", "sizer",
                                     "tilemap", "ioeditor", "geometry", "parasitics", "via"};

// Sets or clears bit 0x4 of each net's display byte, the same bit net_option changes for one net,
// and keeps the other bits of the byte.
void show_net_flags(bool on) {
  // Nets are numbered from 1 to numnetsG inclusive. Without a net array the loop ends at once, so
  // a view can be chosen before a netlist exists.
  for (int n = 1; netarrayG && n <= numnetsG; n++)
    netarrayG[n]->display = static_cast<unsigned char>(on ? netarrayG[n]->display | 0x4 : netarrayG[n]->display & ~0x4);
}

// Runs one icshow_menu_ command per menu, with 1 for the shown one and 0 for the rest. A null name
// hides them all, as the sizer and unset views do. The GDS menu is called "gds" here, not "gds2"
// as in kContextNames.
void show_menus(const char *shown) {
  for (const char *menu : {"ioeditor", "design", "gds", "model", "parasitics"}) {
    // Receives the script's return code, which is not looked at: a menu command that fails does
    // not stop the change of view.
    int code;
    const std::string command = std::string("icshow_menu_") + menu + (shown && !strcmp(shown, menu) ? " 1" : " 0");
    ICEval(command.c_str(), &code);
  }
}

// iclayers and iclayer talk about the layers of the view.
void layer_commands(Tcl_Interp *interp, Tcl_CmdProc *proc) {
  // Both names get the same handler. The old command is deleted first, so the handler of the
  // previous view is gone before the new one is created.
  for (const char *name : {"iclayers", "iclayer"}) {
    Tcl_DeleteCommand(interp, name);
    create_cmd(interp, name, proc, nullptr, nullptr);
  }
}

// Both a wrong word count and -help end here, so asking for help also returns TCL_ERROR.
int context_usage() {
  Ymessage_print2(YMSG_ERROR, "icgraphics_context", "Wrong # of args!\n");
  Ymessage_print2(YMSG_ERROR | YMSG_NOMARGIN, nullptr,
                  "icgraphics_context [design | model | sizer | gds2 | ioeditor | parasitics] <modelName>\n");
  Ymessage_print2(YMSG_ERROR | YMSG_NOMARGIN, nullptr,
                  "icgraphics_context tilemap <filename> [swapped] - draw a mapped file.\n");
  return TCL_ERROR;
}

// The context of a first word, or -1.
int context_of(const char *w) {
  // Words are compared with their case. "gds" and "para" need only match as prefixes, so "gds2"
  // and "gds" both give GC_GDS2 and "parasitics" gives GC_PARASITICS; the others must match in
  // full.
  if (!strcmp(w, "design") || !strcmp(w, "netlist")) return GC_DESIGN;
  if (!strcmp(w, "model")) return GC_MODEL;
  if (!strncmp(w, "gds", 3)) return GC_GDS2;
  if (!strcmp(w, "sizer")) return GC_SIZER;
  if (!strcmp(w, "tilemap")) return GC_TILEMAP;
  if (!strcmp(w, "ioeditor")) return GC_IOEDITOR;
  if (!strcmp(w, "geometry")) return GC_GEOMETRY;
  if (!strncmp(w, "para", 4)) return GC_PARASITICS;
  if (!strcmp(w, "via")) return GC_VIA;
  if (!strcmp(w, "unset")) return GC_UNSET;
  // Unknown words need a negative value because GC_UNSET is 0 and is itself a valid choice.
  return -1;
}

// The context in force, with the model's name in the model view.
void context_answer(Tcl_Interp *interp, const GraphicsContext *gc) {
  std::string answer = kContextNames[gc->context];
  // In the model view the record's object is the YMODEL that graphics_context_cmd stored, so the
  // cast holds only while context is GC_MODEL. The answer then reads like "model nand2".
  if (gc->context == GC_MODEL) answer += std::string(" ") + static_cast<const YMODEL *>(gc->object)->name;
  if (gc->context == GC_GDS2) answer += " " + gc->structure;
  // TCL_VOLATILE makes Tcl copy the text, which is needed because the string dies when this
  // function returns.
  Tcl_SetResult(interp, const_cast<char *>(answer.c_str()), TCL_VOLATILE);
}

// Works in two steps: a first switch checks the wanted view and gathers what it needs, then the
// record is changed and a second switch sets up menus, commands and the world window. Without a
// view word both are skipped, and the call only reports the current context and redraws.
int graphics_context_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  GraphicsContext *gc = gc_object_init();
  if (argc > 4 || (argc == 2 && !strcmp(argv[1], "-help"))) return context_usage();
  if (argc >= 2) {
    const int wanted = context_of(argv[1]);
    if (wanted < 0) return context_usage();
    // The GDS view's nets go whatever comes next: they are built again
    // when asked for.
    if (gc->context == GC_GDS2) gds_leave_view(gc);
    // A switch that cannot be made keeps the view in force with its
    // commands and menus (nothing is changed before it is known to work),
    // and says it failed.
    auto refused = [&]() {
      // The result is the view still in force, not the wanted one; the reason for the refusal has
      // gone out through Ymessage_print2 or the function that failed.
      context_answer(interp, gc);
      return TCL_ERROR;
    };
    // Static, so the I/O editor's state keeps its address and contents after this command returns.
    static IoEditorContext ioeditor;
    TileMap *tilemap = nullptr;
    YMODEL *model = nullptr;
    // The checking step. Whatever can fail belongs here, before gc->object and gc->context are
    // overwritten; a failing case leaves through refused().
    switch (wanted) {
      case GC_IOEDITOR:
        // The pads and the core are edited through the commands; the view
        // itself draws nothing yet.
        if (open_ioeditor(interp, &ioeditor)) return refused();
        break;
      case GC_PARASITICS:
      case GC_DESIGN:
      case GC_UNSET:
        // iccore lives with the I/O editor; the pad placement stays registered.
        Tcl_DeleteCommand(interp, "iccore");
        break;
      case GC_MODEL:
        // The model view names its model; the model's drawing is not built
        // yet, so the window shows nothing of it.
        offgrid_messages.count = 0;
        // Exactly one name must follow "model"; the checks go from the word count to the model
        // tree to the name, each with its own message.
        if (argc != 3) {
          Ymessage_print2(YMSG_ERROR, "icgraphics_context", "Invalid # of arguments.\n");
          return refused();
        }
        if (!model_treeG) {
          Ymessage_print2(YMSG_ERROR, "icgraphics_context", "No model information found.\n");
          return refused();
        }
        if (!(model = Ystructure_model_find(argv[2]))) {
          Ymessage_print2(YMSG_ERROR, "icgraphics_context", "model:%s not found.\n", argv[2]);
          return refused();
        }
        // Removed only after the model has been found, so a refused switch leaves iccore in place.
        Tcl_DeleteCommand(interp, "iccore");
        break;
      case GC_TILEMAP:
        if (argc < 3) {
          Ymessage_print2(YMSG_ERROR, "icgraphics_context", "No tilemap file supplied.\n");
          return refused();
        }
        // The map belongs to this function until gc->object takes it over, so the failure path has
        // to free it here. Opening the new map before the old one is released lets a bad file name
        // leave the old map on show.
        tilemap = Ytilemap_setup(argv[2]);
        if (Ytilemap_map(tilemap, "r", 2)) {
          Ymessage_print2(YMSG_ERROR, "icgraphics_context", "mapfile:%s not found.\n", argv[2]);
          Ytilemap_free(tilemap);
          return refused();
        }
        break;
      case GC_SIZER:
        break;
      case GC_GDS2:
        if (argc != 3) {
          Ymessage_print2(YMSG_ERROR, "icgraphics_context", "Invalid # of arguments.\n");
          return refused();
        }
        // Only tests that the structure exists. The pointer is not kept: the record stores the
        // name, and the setup step looks the structure up again.
        if (!gds_find_struct(argv[2])) {
          Ymessage_print2(YMSG_ERROR, "icgraphics_context", "struct:%s not found.\n", argv[2]);
          return refused();
        }
        break;
      default:
        // The other views draw what the translator's layout area has not
        // built yet.
        Ymessage_print2(YMSG_ERROR, "icgraphics_context", "The %s view of the window is not built yet.\n",
                        kContextNames[wanted]);
        return refused();
    }
    // The tile map shown until now goes with its view: nothing else holds it.
    if (gc->context == GC_TILEMAP) free_tilemap(static_cast<TileMap *>(gc->object));
    // At most one of the two pointers is set, so each view other than the model and tile-map views
    // stores null here. This must follow the release of the old tile map, whose only pointer is
    // the one being overwritten.
    gc->object = wanted == GC_MODEL ? static_cast<void *>(model) : tilemap;
    // These four views share the netlist's layer and net commands. They are created anew at each
    // switch because the GDS view puts its own handlers under the same names, and the sizer view
    // does so for the layers.
    if (wanted == GC_DESIGN || wanted == GC_MODEL || wanted == GC_IOEDITOR || wanted == GC_PARASITICS) {
      layer_commands(interp, layer_func);
      Tcl_DeleteCommand(interp, "icnet");
      create_objcmd(interp, "icnet", ICnet_objfunc, nullptr, nullptr);
    }
    // Set before the menus' scripts and the window calculations run, so whatever they look up in
    // the record already shows the new view.
    gc->context = wanted;
    // The setup step: nothing from here on refuses the switch.
    switch (wanted) {
      case GC_IOEDITOR:
        show_menus("ioeditor");
        break;
      case GC_PARASITICS:
        ICeditCellInit(interp);
        show_menus("parasitics");
        graphics_layer_table_reset();
        parasitics_load();
        calc_parasitics_window();
        show_net_flags(true);
        break;
      case GC_DESIGN:
        ICeditCellInit(interp);
        show_menus("design");
        calc_design_window();
        show_net_flags(true);
        break;
      case GC_MODEL:
        show_menus("model");
        break;
      // A fourth word after the file name turns on swapping, whatever its text: "tilemap f.map
      // swapped" has argc 4, "tilemap f.map" has 3.
      case GC_TILEMAP:
        // Menus and commands stay as they are.
        tilemap_swapped = argc == 4;
        tilemap_window(tilemap, tilemap_swapped);
        break;
      case GC_SIZER:
        show_menus(nullptr);
        layer_commands(interp, sizer_layer_func);
        sizer_calc_window();
        break;
      case GC_GDS2:
        show_menus("gds");
        Tcl_DeleteCommand(interp, "iccore");
        layer_commands(interp, gds_layer_func);
        Tcl_DeleteCommand(interp, "icnet");
        // The record is passed as client data because the label nets that icnet works on are kept
        // in it.
        create_cmd(interp, "icnet", gds_net_func, gc, nullptr);
        // The name must be stored as a copy: argv is only valid during this call, while each later
        // redraw finds the structure by this name.
        gc->structure = argv[2];
        calc_gds_window(gds_find_struct(argv[2]));
        break;
      default:
        show_menus(nullptr);
        break;
    }
  }
  context_answer(interp, gc);
  ICforceRedraw();
  return TCL_OK;
}

// ---------------------------------------------------------------- icdraw

const char *const kDrawUsage[] = {
    "icdraw axis [on | off]", "icdraw bordercolor [off | on]", "icdraw buffer max_depth <index> [<number>]",
    "icdraw buffer loads <index> [on|off]", "icdraw buffer name <index>", "icdraw buffer nets <index> [on|off]",
    "icdraw buffer numlevels <index>", "icdraw buffer select <name|index>", "icdraw buffer stage <index> [<number>]",
    "icdraw buffer unselect <name|index>", "icdraw boundary [off | on]", "icdraw datapath bit [<bitIndex>]",
    "icdraw datapath index", "icdraw datapath multibits [on|off]", "icdraw datapath multistages [on|off]",
    "icdraw datapath name", "icdraw datapath nets [on|off]", "icdraw datapath numbits", "icdraw datapath numstages",
    "icdraw datapath select <name|index>", "icdraw datapath stage <stageIndex>", "icdraw datapath unselect",
    "icdraw core [on | off]", "icdraw die [on | off]", "icdraw editmode [<on | off>]", "icdraw labels [off | on]",
    "icdraw keepouts [off | outline | solid]", "icdraw mode [off|mst|zero|expand|3d] : controls drawing mode",
    "icdraw net <netName> [on | off]", "icdraw nets [on | off]", "icdraw orient [on | off]",
    "icdraw ports [off | outline | solid]", "icdraw routing [off | on]", "icdraw rows [off | on]",
    "icdraw fast [off | on]",
};

// Lists all the usage lines whichever option was mistyped, and returns TCL_ERROR even for -help.
// routing_mode_option also ends here on an unknown mode word.
int draw_usage() {
  Ymessage_print3(YMSG_ERROR, "icdraw", "wrong # of args!\n");
  for (const char *line : kDrawUsage) Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s", line);
  return TCL_ERROR;
}

// EXACT compares with case, ANY_CASE compares the whole word without case, and LETTERS compares
// only the first letters without case.
enum Match { EXACT, ANY_CASE, LETTERS };
// The kind picks the branch in draw_cmd. SWITCH works on a bit of gmodeG, SWITCH2 on one of
// gmode2G, and INVERSE on a gmodeG bit whose meaning is the opposite of the option's word.
enum Kind {
  SWITCH, SWITCH2, INVERSE, MODE, LABELS, POLYGONS, NET, NETS, ROUTING_MODE, DIE, DIEAREA, DIECOLOR,
  CELLTYPE, INFO, EDITMODE, BUFFER, DATAPATH, SELECT_INST, SINGLE_INSTANCE, SINGLE_MODEL, NOT_BUILT
};

// One row of the option table. draw_cmd takes the first row that matches, so a new word must not
// be caught by the prefix of a LETTERS row above it. The letters count matters for LETTERS rows
// only.
struct DrawOption {
  const char *word;
  Match match;
  int letters;
  Kind kind;
  unsigned bit;            // the switch's bit, or a display mode's shown bit
  bool menu;               // the switch is mirrored in icmenuG
  const char *message;     // a display mode's bad-word message; "border" not for pins when null
};

// In the order the words are tried.
const DrawOption kOptions[] = {
    {"buffer", ANY_CASE, 0, BUFFER, 0, false, nullptr},
    {"axis", LETTERS, 3, SWITCH, GMODE_AXIS, true, nullptr},
    {"celltype", ANY_CASE, 0, CELLTYPE, 0, false, nullptr},
    {"core", LETTERS, 3, SWITCH, GMODE_CORE, true, nullptr},
    {"datapath", ANY_CASE, 0, DATAPATH, 0, false, nullptr},
    {"die", EXACT, 0, DIE, GMODE_DIE, false, nullptr},
    {"diearea", EXACT, 0, DIEAREA, 0, false, nullptr},
    {"diecolor", EXACT, 0, DIECOLOR, 0, false, nullptr},
    {"editmode", EXACT, 0, EDITMODE, 0, false, nullptr},
    {"fast", LETTERS, 3, SWITCH, GMODE_FAST, false, nullptr},
    {"geometry", LETTERS, 4, NOT_BUILT, 0, false, nullptr},
    {"grids", LETTERS, 3, SWITCH, GMODE_GRIDS, false, nullptr},
    {"gdsboundary", LETTERS, 4, SWITCH, GMODE_GDS_BOUNDARY, false, nullptr},
    {"gdslayers", LETTERS, 4, SWITCH, GMODE_GDS_LAYERS, false, nullptr},
    {"gdsnets", LETTERS, 4, SWITCH, GMODE_GDS_NETS, false, nullptr},
    {"info", ANY_CASE, 0, INFO, 0, false, nullptr},
    {"labels", LETTERS, 3, LABELS, 0, false, nullptr},
    {"border", LETTERS, 4, SWITCH, GMODE_BORDER, true, nullptr},
    {"boundary", LETTERS, 4, SWITCH, GMODE_BOUNDARY, true, nullptr},
    {"net", ANY_CASE, 0, NET, 0, false, nullptr},
    {"mode", EXACT, 0, ROUTING_MODE, 0, false, nullptr},
    {"multi_net_draw", EXACT, 0, INVERSE, GMODE_SINGLE_NET, true, nullptr},
    {"nets", ANY_CASE, 0, NETS, 0, false, nullptr},
    {"orient", ANY_CASE, 0, SWITCH, GMODE_ORIENT, false, nullptr},
    {"para_real", ANY_CASE, 0, SWITCH2, PARA_SHOW_DISPLAY, true, nullptr},
    {"para_temp", ANY_CASE, 0, SWITCH2, PARA_SHOW_WORK, true, nullptr},
    {"para_edge_used", ANY_CASE, 0, SWITCH2, PARA_SHOW_USED_EDGES, true, nullptr},
    {"para_graph", ANY_CASE, 0, SWITCH2, PARA_SHOW_RC_GRAPHS, true, nullptr},
    {"para", ANY_CASE, 0, SWITCH2, PARA_SHOW_GRAPH, true, nullptr},
    {"polygon_paths", LETTERS, 4, POLYGONS, 0, true, nullptr},
    {"ports", LETTERS, 3, MODE, GMODE_PORTS, false, "Invalid arguments to port command.\n"},
    {"keepouts", LETTERS, 3, MODE, GMODE_KEEPOUTS, false, "Invalid arguments to keepouts command.\n"},
    {"pins", LETTERS, 3, MODE, GMODE_PINS, false, "Invalid arguments to pins command.\n"},
    {"routing", LETTERS, 3, MODE, GMODE_ROUTING, false, "Invalid arguments to routing command.\n"},
    {"rows", LETTERS, 3, SWITCH, GMODE_ROWS, false, nullptr},
    {"sboundary", LETTERS, 5, SWITCH, GMODE_SBOUNDARY, true, nullptr},
    {"select_inst", LETTERS, 8, SELECT_INST, 0, false, nullptr},
    {"single_instance", LETTERS, 8, SINGLE_INSTANCE, 0, false, nullptr},
    {"single_model", LETTERS, 8, SINGLE_MODEL, 0, false, nullptr},
    {"space_tiles", LETTERS, 6, SWITCH, GMODE_SPACE_TILES, false, nullptr},
    {"tilemode", LETTERS, 6, NOT_BUILT, 0, false, nullptr},
};

bool matches(const DrawOption &o, const char *w) {
  switch (o.match) {
    case EXACT: return !strcmp(w, o.word);
    case ANY_CASE: return !strcasecmp(w, o.word);
    // With "axis" and 3 letters, "axi", "AXIS" and "axial" all match and "ax" does not; what
    // follows the counted letters is not compared.
    default: return strlen(w) >= static_cast<size_t>(o.letters) && !strncasecmp(w, o.word, o.letters);
  }
}

// Mirrors a setting in the global Tcl array icmenuG, under the option's name. TCL_GLOBAL_ONLY is
// needed because icdraw may be called from inside a Tcl procedure, where a plain name would be
// local.
void set_menu(Tcl_Interp *interp, const char *option, const char *value) {
  Tcl_SetVar2(interp, "icmenuG", option, value, TCL_GLOBAL_ONLY);
}

// TCL_STATIC fits because both answers are string literals, which outlive the call.
int answer(Tcl_Interp *interp, bool on) {
  Tcl_SetResult(interp, const_cast<char *>(on ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

// A shown/filled/bordered triple of gmodeG.
int display_mode_option(Tcl_Interp *interp, const DrawOption &o, int argc, const char **argv) {
  // The three bits lie next to each other, so the row holds only the first. For ports 0x4000 is
  // shown, 0x8000 filled and 0x10000 bordered.
  const unsigned shown = o.bit, filled = o.bit << 1, bordered = o.bit << 2;
  // Pins have only the shown and filled bits. The next bit, 0x80000, is not theirs, so it stays
  // out of the mask and is never read for them.
  const bool pins = o.bit == GMODE_PINS;
  if (argc == 3) {
    const char *w = argv[2];
    const unsigned all = shown | filled | (pins ? 0 : bordered);
    // Each word clears or sets the whole group, so no bit of the previous mode remains. For ports,
    // "outline" gives 0x4000, "solid" 0xc000 and "border" 0x1c000.
    if (!strcasecmp(w, "off")) gmodeG &= ~all;
    else if (!strcasecmp(w, "outline")) gmodeG = (gmodeG & ~all) | shown;
    else if (!strcasecmp(w, "solid")) gmodeG = (gmodeG & ~all) | shown | filled;
    else if (!strcasecmp(w, "border") && !pins) gmodeG |= all;
    else {
      Ymessage_print2(YMSG_ERROR, "icdraw", "%s", o.message);
      return TCL_ERROR;
    }
    set_menu(interp, o.word, w);
    ICforceRedraw();
  }
  // Read back from the bits, so a call without a mode word gets the same kind of answer. The
  // filled bit is tested before the bordered one: ports at 0xc000 answer "solid", at 0x1c000
  // "border".
  const char *mode = !(gmodeG & shown) ? "off" : !(gmodeG & filled) ? "outline"
                     : (!pins && (gmodeG & bordered)) ? "border" : "solid";
  Tcl_SetResult(interp, const_cast<char *>(mode), TCL_STATIC);
  return TCL_OK;
}

// The views whose net display flags the net and nets options may change.
bool net_context(int context) { return context == GC_DESIGN || context == GC_IOEDITOR || context == GC_PARASITICS; }

int net_option(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 3) {
    Ymessage_print2(YMSG_ERROR, "icdraw", "Not enough arguments to %s net command.\n", "icdraw");
    return TCL_ERROR;
  }
  // In other views the option succeeds without doing anything and leaves the result empty.
  if (!net_context(gc_object_init()->context)) return TCL_OK;
  // A name is tried before a number, so a net actually called "17" wins over net index 17. Text
  // that is neither gives 0 from atoi and is reported as not found, while a number outside 1 to
  // numnetsG is reported as out of bounds.
  int net = SAtime_net_index(argv[2]);
  if (net <= 0) net = atoi(argv[2]);
  if (net == 0) return Ymessage_print2(YMSG_ERROR, "icdraw", "Could not find net:%s\n", argv[2]), TCL_ERROR;
  if (net < 1 || net > numnetsG)
    return Ymessage_print2(YMSG_ERROR, "icdraw", "Net index is out of bounds:%d\n", net), TCL_ERROR;
  if (argc >= 4) {
    int on;
    if (Tcl_GetBoolean(interp, argv[3], &on) != TCL_OK) return TCL_ERROR;
    // In single-net drawing the flags of all nets are cleared first, so turning one on leaves it
    // as the only net shown and turning one off leaves none. GMODE_NETS comes back below only when
    // a net is turned on.
    if (gmodeG & GMODE_SINGLE_NET) {
      show_net_flags(false);
      gmodeG &= ~GMODE_NETS;
    }
    YNET *n = netarrayG[net];
    n->display = static_cast<unsigned char>(on ? n->display | 0x4 : n->display & ~0x4);
    if (on) gmodeG |= GMODE_NETS;
    ICforceRedraw();
  }
  return answer(interp, netarrayG[net]->display & 0x4);
}

int nets_option(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 3) return TCL_OK;
  int on;
  if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
  ICmessage(on ? "All nets will be drawn." : "All nets will be omitted from drawing.");
  // The mode bit changes in any view, but the flags of the individual nets only in the views that
  // net_context accepts.
  gmodeG = on ? gmodeG | GMODE_NETS : gmodeG & ~GMODE_NETS;
  if (net_context(gc_object_init()->context)) show_net_flags(on);
  ICforceRedraw();
  return answer(interp, on);
}

int routing_mode_option(Tcl_Interp *interp, int argc, const char **argv) {
  static const struct {
    const char *word;
    int mode;
    const char *message;
  } kModes[] = {{"off", 0, "Detailed-routing will not be drawn."},
                {"mst", -1, "Only routing connections will be draw using MST."},
                {"zero", 1, "Detailed-routing will be drawn as zero-width figures."},
                {"expand", 2, "Detailed-routing will be drawn as full width figures."},
                {"3d", 3, "Detailed-routing will be drawn in three dimensions."}};
  if (argc >= 3) {
    bool found = false;
    // The words must match with their case. An unknown one leaves routing_draw_mode, the menu and
    // the window untouched.
    for (const auto &m : kModes)
      if (!strcmp(argv[2], m.word)) {
        routing_draw_mode = m.mode;
        ICmessage(m.message);
        // Three-dimensional drawing gets its camera as it is chosen, so choosing "3d" again puts
        // the view back to these angles and scale.
        if (m.mode == 3) IC3Dcamera(65.0, -65.0, 1.0);
        set_menu(interp, "mode", m.word);
        found = true;
      }
    if (!found) return draw_usage();
    ICforceRedraw();
  }
  // Answers from routing_draw_mode itself, so asking and setting share this path.
  for (const auto &m : kModes)
    if (m.mode == routing_draw_mode) Tcl_SetResult(interp, const_cast<char *>(m.word), TCL_STATIC);
  return TCL_OK;
}

// The die from the row cells' box and the pad ring, unless the user gave it.
void recompute_die() {
  SApad_determine_areas(0);
  SApad_calc_die();
}

int die_area_answer(Tcl_Interp *interp) {
  // One buffer per coordinate, because all four texts are needed together in a single format call.
  char l[64], b[64], r[64], t[64];
  // SAdieG holds left, right, bottom, top, while the answer runs left, bottom, right, top; hence
  // the index order 0, 2, 1, 3. The fifth word is 1 when the user gave the die and 0 when it is
  // computed.
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s %s %s %s %d", Yscale_out_string(l, SAdieG[0], 0), Yscale_out_string(b, SAdieG[2], 0),
                                         Yscale_out_string(r, SAdieG[1], 0), Yscale_out_string(t, SAdieG[3], 0),
                                         (SApad_modeG & SAPAD_DIE_GIVEN) ? 1 : 0));
  return TCL_OK;
}

// The corners are all read before the die or its user bit change, so a
// failed call leaves both as they were.
int die_area_option(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 3) return die_area_answer(interp);
  if (!strcmp(argv[2], "unset")) {
    // The bit has to go before the recompute, which leaves a die given by the user alone.
    SApad_modeG &= ~SAPAD_DIE_GIVEN;
    recompute_die();
    ICforceRedraw();
    return die_area_answer(interp);
  }
  double v[4];
  if (read_area_list(interp, argv[2], v, "wrong number of arguments to icdraw diearea command.\n") != TCL_OK) return TCL_ERROR;
  // Equal coordinates pass, so a die of zero width or height is accepted; only reversed corners
  // are refused.
  if (v[0] > v[2]) return Ymessage_print2(YMSG_ERROR, "icdraw", "invalid x coordinates.\n"), TCL_ERROR;
  if (v[1] > v[3]) return Ymessage_print2(YMSG_ERROR, "icdraw", "invalid y coordinates.\n"), TCL_ERROR;
  SApad_modeG |= SAPAD_DIE_GIVEN;
  // The list is x1 y1 x2 y2 and the die is x1 x2 y1 y2: in internal units, 0 10 200 110 is stored
  // as 0, 200, 10, 110.
  SAdieG[0] = v[0], SAdieG[1] = v[2], SAdieG[2] = v[1], SAdieG[3] = v[3];
  ICforceRedraw();
  return die_area_answer(interp);
}

int die_color_option(Tcl_Interp *interp, int argc, const char **argv) {
  GraphicsContext *gc = gc_object_init();
  if (argc == 3) {
    // The colour is tried plain first, then with each stipple in turn for as long as the answer is
    // -1.
    int index = ICcolor_add(argv[2], nullptr, 0, 0);
    for (const char *stipple : {"gray50", "gray25", "gray12"})
      if (index == -1) index = ICcolor_add(argv[2], stipple, 0, 0);
    // A result of 0 or less makes the word count as a slot number, so "3" can pick slot 3. Slots
    // from 0 to ICcolor_number() inclusive are accepted, and die_color changes only after that
    // check.
    if (index <= 0) index = atoi(argv[2]);
    if (index < 0 || index > ICcolor_number())
      return Ymessage_print2(YMSG_ERROR, "icdraw", "Invalid color: %s\n", argv[2]), TCL_ERROR;
    gc->die_color = index;
    ICforceRedraw();
  }
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d", gc->die_color));
  return TCL_OK;
}

int draw_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2 || argc > 5 || (argc == 2 && !strcmp(argv[1], "-help"))) return draw_usage();
  const DrawOption *option = nullptr;
  for (const DrawOption &o : kOptions)
    if (matches(o, argv[1])) {
      option = &o;
      break;
    }
  if (!option) return Ymessage_print2(YMSG_ERROR, "icdraw", "Unknown option:%s\n", argv[1]), TCL_ERROR;
  const DrawOption &o = *option;
  switch (o.kind) {
    case SWITCH:
    case SWITCH2:
    case INVERSE:
    case LABELS:
    case POLYGONS: {
      // The reference below must bind to something. Labels and polygon paths live in an int
      // reached through flag, so for them word refers to this dummy and is not used.
      unsigned dummy = 0;
      unsigned &word = o.kind == SWITCH2 ? gmode2G : (o.kind == SWITCH || o.kind == INVERSE) ? gmodeG : dummy;
      int *flag = o.kind == LABELS ? &draw_labelG : o.kind == POLYGONS ? &gc_object_init()->polygon_paths : nullptr;
      // Only a call with exactly one value changes anything; other counts fall through to the
      // answer and act as a query.
      if (argc == 3) {
        int on;
        if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
        if (flag) *flag = on;
        else if (o.kind == INVERSE) word = on ? word & ~o.bit : word | o.bit;
        else word = on ? word | o.bit : word & ~o.bit;
        // The GDS nets and the GDS layers are drawn one instead of the other.
        if (o.bit == GMODE_GDS_NETS && o.kind == SWITCH) gmodeG = on ? gmodeG & ~GMODE_GDS_LAYERS : gmodeG | GMODE_GDS_LAYERS;
        // Switching fast drawing also recalculates the design window, but only when the design
        // view is the one shown.
        if (o.bit == GMODE_FAST && o.kind == SWITCH && gc_object_init()->context == GC_DESIGN) calc_design_window();
        if (o.menu) set_menu(interp, o.word, on ? "1" : "0");
        ICforceRedraw();
      }
      if (flag) return answer(interp, *flag != 0);
      // An INVERSE option answers in the sense of its word: "multi_net_draw on" clears
      // GMODE_SINGLE_NET and answers 1.
      return answer(interp, o.kind == INVERSE ? !(word & o.bit) : (word & o.bit) != 0);
    }
    case MODE: return display_mode_option(interp, o, argc, argv);
    case NET: return net_option(interp, argc, argv);
    case NETS: return nets_option(interp, argc, argv);
    case ROUTING_MODE: return routing_mode_option(interp, argc, argv);
    case DIE:
      if (argc == 3) {
        int on;
        if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
        gmodeG = on ? gmodeG | GMODE_DIE : gmodeG & ~GMODE_DIE;
        // In the design view the die is worked out again on either value, not just when it is
        // turned on.
        if (gc_object_init()->context == GC_DESIGN) recompute_die();
        ICforceRedraw();
      }
      return answer(interp, gmodeG & GMODE_DIE);
    case DIEAREA: return die_area_option(interp, argc, argv);
    case DIECOLOR: return die_color_option(interp, argc, argv);
    case CELLTYPE: return draw_celltype_option(interp, argc, argv);
    case INFO: return draw_info_option(interp, argc, argv);
    case EDITMODE: return draw_editmode_option(interp, argc, argv);
    case BUFFER: return draw_buffer_option(interp, argc, argv);
    case DATAPATH: return draw_datapath_option(interp, argc, argv);
    case SELECT_INST: return draw_select_inst(interp);
    // Both single options share one function, which is handed the string to work on: the instance
    // name here, the model name below.
    case SINGLE_INSTANCE: return draw_single_option(interp, draw_instG, argc, argv);
    case SINGLE_MODEL: return draw_single_option(interp, draw_modelG, argc, argv);
    default:
      Ymessage_print2(YMSG_ERROR, "icdraw", "The %s option of the window is not built yet.\n", o.word);
      return TCL_ERROR;
  }
}

}  // namespace

// Makes the commands that exist in every view. iclayers, iclayer and icnet are not among them:
// graphics_context_cmd creates those, since their handlers depend on the view chosen.
void register_window_commands(Tcl_Interp *interp) {
  create_cmd(interp, "icgraphics_context", graphics_context_cmd, nullptr, nullptr);
  create_cmd(interp, "icdraw", draw_cmd, gc_object_init(), nullptr);
  register_tile_commands(interp);
  register_instance_commands(interp);
  register_violation_commands(interp);
}
