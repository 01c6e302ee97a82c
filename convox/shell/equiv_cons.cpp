// icequiv_cons: the equivalence constraints of the constraint store as one
// list, nets records with their member nets and pins records with their
// groups of (instance pin) pairs.
#include <cstring>
#include <string>

#include "netlist_tools.h"
#include "shell.h"
#include "ycons_equiv.h"

// Walks the constraint tree once and appends one braced record per constraint to a string, which
// becomes the result at the end. Pin records reach names through instance and model pins, net
// records through the net array. Without a tree the answer is the text "{}".
int equiv_cons_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc > 1 && !strcmp(argv[1], "-help")) {
    static const char *const kLines[] = {"Wrong # of args!\n", "icequiv_cons\n",
                                         "returns a list of equivalent constrains\n"};
    usage_lines("icequiv_cons", kLines, 3);
    return TCL_ERROR;
  }
  if (!equiv_treeG) {
    Tcl_SetResult(interp, const_cast<char *>("{}"), TCL_STATIC);
    return TCL_OK;
  }
  // The comparison replaced the records the constraints point at.
  if (compare_attempted()) {
    Tcl_SetResult(interp,
                  const_cast<char *>("\nERROR[icequiv_cons]:this function must precede iccompare_netlists because\n"
                                     "that function rewrites the data structures\n"),
                  TCL_STATIC);
    return TCL_ERROR;
  }
  std::string out;
  for (void *p = Yrbtree_enumerate(equiv_treeG, 1); p; p = Yrbtree_enumerate(equiv_treeG, 0)) {
    auto *g = static_cast<EquivGroup *>(p);
    out += out.empty() ? "{" : " {";
    const char *name = g->name ? g->name : "";
    if (g->kind == 1) {
      out += std::string("PINS ") + name;
      // Groups and their members are indexed from 1. Pins A of U1 and B of U2 in one group give "
      // {(U1 A) (U2 B)}"; a missing name is left empty so the pair keeps its brackets.
      for (int k = 1; k <= g->count; k++) {
        out += " {";
        const EquivPinGroup &group = g->groups[k];
        for (int m = 1; m <= group.count; m++) {
          YGPIN *pin = group.pins[m];
          if (m > 1) out += ' ';
          out += "(";
          out += pin && pin->inst && pin->inst->name ? pin->inst->name : "";
          out += ' ';
          out += pin && pin->mpin && pin->mpin->name ? pin->mpin->name : "";
          out += ")";
        }
        out += "}";
      }
    } else {
      out += std::string("NETS ") + name;
      for (int k = 1; k <= g->count; k++) {
        int n = g->nets[k];
        out += ' ';
        // A net number out of range or without a name adds only the space before it.
        out += n >= 1 && n <= numnetsG && netarrayG[n] && netarrayG[n]->name ? netarrayG[n]->name : "";
      }
    }
    out += "}";
  }
  // The string dies on return, so Tcl must take a copy.
  Tcl_SetResult(interp, const_cast<char *>(out.c_str()), TCL_VOLATILE);
  return TCL_OK;
}
