// The translator's second set of editing commands: the coordinate swap and
// reorigin, rules, parameter options and the sizer, the library and model
// utilities, the geometry command, rows and scan paths.  Each family keeps
// its own source file; Zorvex_Init registers them all through
// register_editing_commands.
#pragma once
#include <tcl.h>

struct YMODEL;
struct YINST;
struct YGRAPH;

// The workers of other parts of the suite that these commands call.  A
// null slot is a worker not built yet: its command parses its words and
// then fails with one error that names what is missing.
struct EditingWorkers {
  // the parameter-file writer's entries (icpar_option)
  void (*outpar_update_parameter)(int program, const char *key, int count, const char **words, int replace) = nullptr;
  void (*outpar_get_param)(Tcl_Interp *interp, int program, const char *key, int match_length) = nullptr;
  // cell abstraction and model prerouting (iccreate_abstractions)
  int (*create_abstraction)(YMODEL *model, int marked_feeds) = nullptr;
  int (*extract_footprint)(YMODEL *model, int *blocked_layers) = nullptr;
  int (*create_design_abstraction)(const char *name, int *blocked_layers) = nullptr;
  int (*preroute_model)(YMODEL *model, const char *script, double grid, double offset, const char *ignore,
                        int *blocked_layers, double ycenter, int flags, int pin_align, const char *exact_order) = nullptr;
  // cell merging (icmerge_cells)
  int (*merge_cells)() = nullptr;
  // the default feedthrough cell (icmake_default_feedthru)
  int (*add_feedthru)(const char *name, int use_existing, int with_pins, int feed_layer, int *extra_layers) = nullptr;
};
extern EditingWorkers editing_workersG;

// The orientation code after the swap of x and y: FS and FN exchange, W and E.
int Ytrans_swap_orient(int code);
void swap_model(YMODEL *version);
void swap_instance(YINST *inst);

void register_editing_commands(Tcl_Interp *interp);

// A Tcl list split into words, freed when it goes; `ok` false when the text
// is no list.
struct SplitList {
  int count = 0;
  const char **words = nullptr;
  bool ok = false;
  SplitList(Tcl_Interp *interp, const char *text) { ok = Tcl_SplitList(interp, text, &count, &words) == TCL_OK; }
  SplitList(Tcl_Interp *interp, Tcl_Obj *obj) : SplitList(interp, Tcl_GetString(obj)) {}
  SplitList(const SplitList &) = delete;
  SplitList &operator=(const SplitList &) = delete;
  ~SplitList() {
    if (words) Tcl_Free(reinterpret_cast<char *>(words));
  }
  const char *operator[](int i) const { return words[i]; }
};

// The element kinds of a -filter list ("bo", "pa", "sr", "ar", "te" by
// their first two letters) added to *mask as bits 1 << kind; the first word
// that names no kind, or null.
const char *element_filter_mask(const SplitList &words, unsigned *mask);

// A layer word: a technology layer name or a number 1..layers; 0 when it is none.
int layer_of_word(const char *word);

// The handlers, one file per family.
Tcl_ObjCmdProc swap_coordinates_cmd, par_option_cmd, scanpath_cmd;
Tcl_CmdProc reorigin_cmd, rule_cmd, sizer_cmd, abstraction_cmd, replacement_policy_cmd, merge_cells_cmd,
    template_cmd, default_feedthru_cmd, alias_cmd, rows_to_sites_cmd, geometry_cmd, row_cmd;
