// The registration of the second set of editing commands, in the order of
// the native-file package.
#include "editing.h"
#include "shell.h"

// Binds each command name to its handler in the given interpreter. Handlers declared as
// Tcl_ObjCmdProc (icpar_option, icscanpath, icswap_coordinates) go through create_objcmd and the
// string-based ones through create_cmd, so changing a handler's kind in editing.h means changing
// its line here too. iccreate_abstraction and iccreate_abstractions share one handler, which can
// tell them apart only by the command word it receives.
void register_editing_commands(Tcl_Interp *interp) {
  create_cmd(interp, "icalias", alias_cmd, nullptr, nullptr);
  create_cmd(interp, "icconvert_rows_to_sites", rows_to_sites_cmd, nullptr, nullptr);
  create_cmd(interp, "iccreate_abstraction", abstraction_cmd, nullptr, nullptr);
  create_cmd(interp, "iccreate_abstractions", abstraction_cmd, nullptr, nullptr);
  create_cmd(interp, "icgeometry", geometry_cmd, nullptr, nullptr);
  create_cmd(interp, "icmake_default_feedthru", default_feedthru_cmd, nullptr, nullptr);
  create_cmd(interp, "icmerge_cells", merge_cells_cmd, nullptr, nullptr);
  create_objcmd(interp, "icpar_option", par_option_cmd, nullptr, nullptr);
  create_cmd(interp, "icreorigin", reorigin_cmd, nullptr, nullptr);
  create_cmd(interp, "icreplacement_policy", replacement_policy_cmd, nullptr, nullptr);
  create_cmd(interp, "icrow", row_cmd, nullptr, nullptr);
  create_cmd(interp, "icrule", rule_cmd, nullptr, nullptr);
  create_cmd(interp, "icsizer", sizer_cmd, nullptr, nullptr);
  create_objcmd(interp, "icscanpath", scanpath_cmd, nullptr, nullptr);
  create_objcmd(interp, "icswap_coordinates", swap_coordinates_cmd, nullptr, nullptr);
  create_cmd(interp, "ictemplate", template_cmd, nullptr, nullptr);
}
