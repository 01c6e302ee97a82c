// Small commands of the native package that set switches read by the
// readers and writers (port checking, row alignment, the instance filter,
// covered obstruction layers), answer questions about the loaded design
// (site types, the nets of a model pin) or patch it (virtual rows under
// fixed cells that lie outside every row).
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quaddle.h"
#include "rules.h"
#include "shell.h"
#include "structure.h"
#include "rows.h"
#include "ymalloc.h"
#include "ystring.h"
#include "ytile.h"
#include "ytrans.h"

// Each handler checks its words, then stores a setting, answers from the loaded design or changes
// it; register_design_switches binds the handlers to their command names. Settings outlive the
// call in globals such as alignG, defined here, or inside the block and structure code. The
// handlers that walk instances, nets or rows use the design's shared arrays, which are indexed
// from 1, so the design must be loaded before they can find anything. Wrong usage goes through one
// helper that also supplies the failure code.
int alignG = 0;

namespace {

using Argv = const char **;

// Taking the array by reference lets the compiler deduce N, so a caller can pass a braced list
// without counting its lines. The fixed TCL_ERROR lets a handler print its help and fail in one
// return statement.
template <size_t N>
int usage(const char *routine, const char *const (&lines)[N]) {
  usage_lines(routine, lines, N);
  return TCL_ERROR;
}

// TCL_VOLATILE makes Tcl copy the text before this returns, so callers may pass the buffer of a
// local string. The cast only serves the non-const parameter of Tcl_SetResult.
void set_result(Tcl_Interp *interp, const char *text) { Tcl_SetResult(interp, const_cast<char *>(text), TCL_VOLATILE); }

int check_ports_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  // Asking for help changes nothing.
  if (argc != 2 || strcmp(argv[1], "-help") == 0)
    return usage("iccheck_ports", {"Wrong # of args!\n", "iccheck_ports <on|off>\n", "   Default: off\n"});
  // Only the lower-case word turns checking off: scripts of old releases
  // rely on any other word turning it on.
  check_portsG = strcmp(argv[1], "off") != 0;
  // The setting is kept twice, in check_portsG and in the structure code, so both must be updated
  // together.
  Ystructure_check_ports(check_portsG);
  Ymessage_print(YMSG_PLAIN, "check_ports", check_portsG ? "Port checking turned on.\n" : "Port checking turned off.\n");
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int block_align_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc != 2)
    return usage("icblock_align", {"Wrong # of args!\n", "icblock_align [center | top | bottom | supply_pins]\n",
                                   "icblock_align information will appear in the .blk file\n",
                                   "if the write_par file command is issued\n"});
  static const struct {
    const char *word;
    int code;
  } kAlignments[] = {{"center", YALIGN_CENTER}, {"top", YALIGN_TOP}, {"bottom", YALIGN_BOTTOM},
                     {"supply_pins", YALIGN_SUPPLY}};
  // The word must match a table entry whole and in lower case. An unknown word falls out of the
  // loop and leaves alignG as it was.
  for (const auto &a : kAlignments)
    if (strcmp(argv[1], a.word) == 0) {
      alignG = a.code;
      Ymessage_print2(YMSG_PLAIN, "icblock_align_func", "Block alignment set to %s\n", Yblk_align_type(alignG));
      Tcl_ResetResult(interp);
      return TCL_OK;
    }
  Ymessage_print2(YMSG_ERROR, "icblock_align_func", "Unknown alignment option:%s\n", argv[1]);
  return TCL_ERROR;
}

int inst_filter_func_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc != 2 || strcmp(argv[1], "-help") == 0)
    return usage("icinst_filter_func",
                 {"Wrong # of args!\n", "icinst_filter_func <string>\n", "where string specifies a user supplied TCL proc\n",
                  "which takes a single argument instance name and\n",
                  "returns either 1 (include) or 0 (exclude) from output.\n"});
  // The global owns its string: the old copy is freed before a new one replaces it. A copy is
  // needed because argv belongs to the caller and need not last beyond this call. Whether a
  // procedure of that name exists is not checked here.
  Ymalloc_free(inst_filter_funcG);
  inst_filter_funcG = Ystrclone(argv[1]);
  Ymessage_print2(YMSG_PLAIN, "icinst_filter_func", "Instance filter function set to %s\n", argv[1]);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Compares the whole type value, so a type with further flag bits set, or one never assigned,
// answers UNKNOWN MODEL.
const char *site_type_word(int type) {
  switch (type) {
    case YMODEL_STANDARD: return "STANDARD";
    case YMODEL_FEED: return "FEEDCELL";
    case YMODEL_FPGA: return "FPGA";
    case YMODEL_HARDCELL: return "HARDCELL";
    case YMODEL_SOFTCELL: return "SOFTCELL";
    case YMODEL_PAD: return "PAD";
    default: return "UNKNOWN MODEL";
  }
}

// Looks a site up by its exact name, changes its type when a third word is given, and answers with
// the type it then has. A bad type word fails before the site is touched.
int site_type_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  const char *const lines[] = {"Wrong # of args!\n", "icsite_type <string> [type]\n"};
  if (argc < 2 || argc > 3) return usage("icsite_type", lines);
  // An argument of 1 restarts the enumeration and 0 continues it. This first call only tests that
  // there is a site at all; the search below restarts from the beginning.
  if (!Yblk_sitedef_enum(1)) {
    Ymessage_print(YMSG_ERROR, "icsite_type", "No site information available.\n");
    return usage("icsite_type", lines);
  }
  YSITEDEF *site = nullptr;
  for (YSITEDEF *s = Yblk_sitedef_enum(1); s && !site; s = Yblk_sitedef_enum(0))
    if (strcmp(s->name, argv[1]) == 0) site = s;
  if (!site) {
    Ymessage_print2(YMSG_ERROR, "icsite_type", "Could not find site definition:%s\n", argv[1]);
    return TCL_ERROR;
  }
  if (argc == 3) {
    const char *w = argv[2];
    // Zero stands for a word that matched nothing. FEED is compared on four letters without regard
    // to case, so both "feedthru" and the answer word "FEEDCELL" select YMODEL_FEED; the other
    // words must match exactly.
    int type = 0;
    if (strcmp(w, "STANDARD") == 0) type = YMODEL_STANDARD;
    else if (strncasecmp(w, "FEED", 4) == 0) type = YMODEL_FEED;
    else if (strcmp(w, "FPGA") == 0) type = YMODEL_FPGA;
    else if (strcmp(w, "HARDCELL") == 0) type = YMODEL_HARDCELL;
    else if (strcmp(w, "SOFTCELL") == 0) type = YMODEL_SOFTCELL;
    else if (strcmp(w, "PAD") == 0) type = YMODEL_PAD;
    if (!type) {
      Tcl_SetObjResult(interp, Tcl_ObjPrintf("ERROR[site_type]:unknown site definition:%s", w));
      return TCL_ERROR;
    }
    site->type = type;
  }
  set_result(interp, site_type_word(site->type));
  return TCL_OK;
}

// Works in three steps: collect the model's pins of the given name over its versions, mark the
// nets on which an instance has one of those pins, then list the marked nets. A pin with no
// connected net gives an empty answer, not an error.
int find_model_nets_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  const char *const lines[] = {"Wrong # of args!\n", "find_model_nets <model_name> <pin>\n",
                               "This function finds the nets associated with a model pin\n"};
  if (argc < 3) return usage("icfind_net", lines);
  if (!model_treeG || Yrbtree_size(model_treeG) == 0) {
    Ymessage_print(YMSG_ERROR, "model_type", "No model information available.\n");
    return usage("icfind_net", lines);
  }
  YMODEL *model = Ystructure_model_find(argv[1]);
  if (!model) {
    Ymessage_print2(YMSG_ERROR, "model_type", "Could not find model:%s\n", argv[1]);
    return TCL_ERROR;
  }
  // The model pins of that name, one per version at most: instance pins
  // are told by their model pin, with no text compared.
  std::vector<const YMPIN *> pins;
  for (int v = 0; v < model->numversions; v++)
    for (YMPIN *p = Ystructure_version(model, v)->pins; p; p = p->next)
      if (strcmp(p->name, argv[2]) == 0 && std::find(pins.begin(), pins.end(), p) == pins.end()) pins.push_back(p);
  if (pins.empty()) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("ERROR[find_scan]:could not find model pin:%s", argv[2]));
    return TCL_ERROR;
  }
  // One mark per net, then the nets in index order: the answer needs no sort.
  std::vector<char> found(static_cast<size_t>(numnetsG) + 1, 0);
  for (int i = 1; i <= ICinstance_array_count(); i++) {
    YINST *inst = instarrayG[i];
    // Names are compared as pointers, not as text, so this relies on an instance's model sharing
    // the name string of the model found above.
    if (!inst || !inst->model || inst->model->name != model->name) continue;
    for (YGPIN *g = inst->pins; g; g = g->next)
      if (g->net >= 1 && g->net <= numnetsG && std::find(pins.begin(), pins.end(), g->mpin) != pins.end())
        found[g->net] = 1;
  }
  // Every name is preceded by a space, the first included: marked nets A and B give " A B".
  std::string answer;
  for (int n = 1; n <= numnetsG; n++)
    if (found[n] && netarrayG[n]) answer.append(" ").append(netarrayG[n]->name);
  set_result(interp, answer.c_str());
  return TCL_OK;
}

// Serves two forms: a first word starting with "except" sets or reads the exceptions switch, and
// any other word names a layer to be covered.
int cover_obs_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc < 2 || argc > 3)
    return usage("iccover_obs", {"Wrong # of args!\n", "iccover_obs <layerName|layerNumber>\n",
                                 "iccover_obs excepts [{on|off}]\n"});
  if (strncmp(argv[1], "except", 6) == 0) {
    if (argc == 3) {
      int on = 0;
      if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
      Yblk_mask_exceptions(on);
    }
    set_result(interp, Yblk_mask_exceptions(-1) ? "1" : "0");
    return TCL_OK;
  }
  int layers = Yreadpar_numlayers();
  // A number within 1..layers is taken as the layer itself. Anything else is looked up by name,
  // even a number out of range: with 6 layers, "9" is tried as a layer name before it is rejected.
  int id = Ystr_isa_integer(argv[1]) ? atoi(argv[1]) : 0;
  if (id < 1 || id > layers) id = _Yreadpar_layer2id(argv[1], 0);
  Tcl_ResetResult(interp);
  if (id < 1 || id > layers) {
    // The script goes on: an unknown layer only misses its cover.
    Ymessage_print2(YMSG_ERROR, "iccover_obs", "Invalid layer:%s\n", argv[1]);
    return TCL_OK;
  }
  cover_obs_add(id);
  return TCL_OK;
}

// The outline of an instance: its model's bounding box turned and moved.
YRECT instance_outline(YINST *inst) {
  double l, b, r, t;
  Ystructure_model_bound(inst->model, &l, &b, &r, &t);
  YRECT box{l, b, r, t}, out;
  ICbase_global_port_rect(&box, inst->x, inst->y, inst->orient, &out);
  return out;
}

// The tags are stored directly in a tile's data pointer, so tiles own no memory and freeing the
// plane is enough. Code that reads a tile must compare the tag and never follow it as a pointer.
constexpr intptr_t kRowTile = 2, kVirtualRow = 3, kVirtualMirrored = 4;

// The group and virtual flags are masked off first, since they would otherwise push a row cell's
// type above 64.
bool row_cell_or_cover(YINST *inst) {
  int base = inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL);
  return base <= 64 || base == YMODEL_COVERCELL;
}

int add_virtual_rows_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc == 2 && strcmp(argv[1], "-help") == 0) {
    Ymessage_print(YMSG_ERROR, "icadd_virtual_rows", "Deprecated function.\n");
    return TCL_ERROR;
  }
  // The plane serves as scratch space: real rows go in first, then the outlines of fixed cells
  // that meet none of them, and the new rows are read back from it.
  YTILEPLANE *plane = _Ytile_init(nullptr, 1, 0, 0);
  for (int i = 1; i <= numRowsG; i++) {
    YBLOCK *b = barrayG[i];
    YRECT r{b->left, b->bottom, b->right, b->top};
    Ytile_add(plane, &r, reinterpret_cast<void *>(kRowTile));
  }
  for (int i = 1; i <= ICinstance_array_count(); i++) {
    YINST *inst = instarrayG[i];
    // The null tests must stay in front, because row_cell_or_cover follows inst->model without a
    // check.
    if (!inst || !inst->model || !inst->fixcons || inst->fixcons->type != 4 || !row_cell_or_cover(inst)) continue;
    YRECT outline = instance_outline(inst);
    bool on_row = false;
    // Only a real row tile disqualifies the cell. Virtual tiles left by earlier cells may be found
    // here too and do not count.
    for (YTILE *t = Ytile_enumerate(plane, &outline, nullptr); t && !on_row; t = Ytile_enumerate(plane, &outline, t))
      on_row = reinterpret_cast<intptr_t>(t->data) == kRowTile;
    if (on_row) continue;
    intptr_t kind = inst->orient == 1 || inst->orient == 3 ? kVirtualMirrored : kVirtualRow;
    Ytile_add(plane, &outline, reinterpret_cast<void *>(kind));
  }
  YRECT everywhere{-1073741823.5, -1073741823.5, 1073741823.5, 1073741823.5};
  // The rectangles are copied out so that the plane can be freed before any row is added. They
  // come from the tiles, not from the instances, so the plane settles their final shape.
  std::vector<std::pair<YRECT, bool>> rows;
  for (YTILE *t = Ytile_enumerate(plane, &everywhere, nullptr); t; t = Ytile_enumerate(plane, &everywhere, t)) {
    intptr_t kind = reinterpret_cast<intptr_t>(t->data);
    if (kind != kVirtualRow && kind != kVirtualMirrored) continue;
    YRECT r;
    Ytile_rect(t, &r);
    rows.push_back({r, kind == kVirtualMirrored});
  }
  Ytile_free(plane);
  // Yblk_mirror takes no row argument, so it has to follow the Yblk_addrow of its own row at once.
  // Yblk_end closes the whole batch and is skipped when no row was added.
  for (const auto &[r, mirrored] : rows) {
    Yblk_addrow(r.x1, r.y1, r.x2, r.y2, 0);
    if (mirrored) Yblk_mirror();
  }
  if (!rows.empty()) Yblk_end();
  Tcl_ResetResult(interp);
  return TCL_OK;
}

}  // namespace

// The handlers are local to this source file, so a new one can be reached from a script only after
// it gets a line here.
void register_design_switches(Tcl_Interp *interp) {
  create_cmd(interp, "icadd_virtual_rows", add_virtual_rows_cmd, nullptr, nullptr);
  create_cmd(interp, "icblock_align", block_align_cmd, nullptr, nullptr);
  create_cmd(interp, "iccheck_ports", check_ports_cmd, nullptr, nullptr);
  create_cmd(interp, "iccover_obs", cover_obs_cmd, nullptr, nullptr);
  create_cmd(interp, "icfind_model_nets", find_model_nets_cmd, nullptr, nullptr);
  create_cmd(interp, "icinst_filter_func", inst_filter_func_cmd, nullptr, nullptr);
  create_cmd(interp, "icsite_type", site_type_cmd, nullptr, nullptr);
}
