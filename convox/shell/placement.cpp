// The placement file commands icread_placement and icwrite_placement.
#include <cstring>
#include <string>
#include <vector>

#include "rows.h"
#include "shell.h"
#include "yhash.h"
#include "ymessage.h"

// Turns the arguments of the two placement commands into calls of read_placement and
// write_placement, which are handed the file name. Both commands answer help first, then walk the
// words once, and the last file name given wins. Reading falls back to a default file, while
// writing insists on a name. The writer also collects an order list, a sort mode and a
// substitution table, which have to stay alive until write_placement returns. A non-zero answer
// from either call becomes TCL_ERROR.
int icread_placement_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc == 2 && strcmp(argv[1], "-help") == 0) {
    const char *lines[] = {"Wrong # of args!\n", "icread_placement <filename> [-ignore_extra_cells] [-list]\n",
                           "If -ignore_extra_cells is specified, instances which are not\n", "in the .ckt file are ignored.\n",
                           "If -list is specified this routine returns a list of instances in the placement file.\n"};
    // The count has to match the number of entries in lines.
    usage_lines("icread_placement", lines, 5);
    Ymessage_print2(YMSG_ERROR, nullptr, "Default file: %s\n", default_file("pl1"));
    return TCL_ERROR;
  }
  std::string file = default_file("pl1");
  int add_missing = 1, list = 0;
  for (int i = 1; i < argc; i++) {
    if (strncmp(argv[i], "-igno", 5) == 0) add_missing = 0;
    else if (strcmp(argv[i], "-list") == 0) list = 1;
    else if (unknown_option("icread_placement", argv[i]))
      return command_usage(icread_placement_cmd, interp, "icread_placement");
    else file = argv[i];
  }
  // Cleared before the call, because with -list read_placement gets the interpreter; otherwise it
  // gets null.
  Tcl_ResetResult(interp);
  if (read_placement(file.c_str(), add_missing, list ? interp : nullptr)) return TCL_ERROR;
  return TCL_OK;
}

int icwrite_placement_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  auto fail = [](const char *text) {
    Ymessage_print(YMSG_ERROR, "icwrite_placement", text);
    return TCL_ERROR;
  };
  if (argc == 1 || (argc == 2 && strcmp(argv[1], "-help") == 0)) {
    const char *lines[] = {
        "Wrong # of args!",
        "icwrite_placement [-order {list}] [-sort_by_pos] [-sort_by_rows] [-substitute {struct_old1 struct_new1 "
        "struct_old2 struct_new2...}] <filename>",
        "The file name must be given. There is no default. The optional -order allows the user to specify output "
        "order.  Note that only instances in the list will be output. The two optional sorted options allow the "
        "output of row based cells to be sorted by xy position (-sort_by_pos ) or sorted by row than position in the "
        "row (-sort_by_rows).  The default is the order found in the netlist."};
    usage_wrapped("icwrite_placement", lines, 3);
    return TCL_ERROR;
  }
  const char *file = nullptr;
  int sort = 0;
  const char **order = nullptr;
  int order_count = 0;
  YHASH *substitutes = nullptr;
  const char **pairs = nullptr;
  // The split lists and the substitution table go on every way out.
  struct Release {
    // These point at the variables, not at their present null values, so the destructor sees
    // whatever was allocated by the time of return.
    const char ***order, ***pairs;
    YHASH **substitutes;
    ~Release() {
      // Tcl_SplitList puts the pointers and their strings in one block, so one Tcl_Free releases
      // both.
      if (*order) Tcl_Free(reinterpret_cast<char *>(*order));
      if (*pairs) Tcl_Free(reinterpret_cast<char *>(*pairs));
      if (*substitutes) Yhash_free(*substitutes, nullptr, nullptr);
    }
  } release{&order, &pairs, &substitutes};
  for (int i = 1; i < argc; i++) {
    const char *word = argv[i];
    if (strcmp(word, "-order") == 0) {
      if (i + 1 >= argc) return fail("Missing argument to -order option\n");
      // The increment steps past the list so that it is not taken for an option or file name. An
      // empty list is refused.
      if (Tcl_SplitList(interp, argv[++i], &order_count, &order) != TCL_OK || order_count == 0)
        return fail("Incorrectly supplied list for -order option.\n");
    } else if (strcasecmp(word, "-sort_by_rows") == 0) {
      // The full word must be tested before the "-sort" prefix below, which would otherwise catch
      // it and choose mode 1. With several sort options the last one counts.
      sort = 2;
    } else if (strncasecmp(word, "-sort", 5) == 0) {
      sort = 1;
    } else if (strncmp(word, "-sub", 4) == 0) {
      if (i + 1 >= argc) return fail("Missing argument to -substitute option\n");
      int count;
      if (Tcl_SplitList(interp, argv[++i], &count, &pairs) != TCL_OK || count == 0)
        return fail("Incorrectly supplied list for -substitute option.\n");
      if (count % 2) return fail("Number of substitute models must be even.\n");
      if (!substitutes) substitutes = Yhash_init(2 * count + 1);
      // For {A B C D} the count is 4, and the loop inserts A with B, then C with D. The strings
      // lie in the pairs block, which is therefore held until the function returns.
      for (int k = 0; k < count; k += 2) Yhash_insert(substitutes, const_cast<char *>(pairs[k]), const_cast<char *>(pairs[k + 1]));
    } else if (unknown_option("icwrite_placement", word)) {
      return command_usage(icwrite_placement_cmd, interp, "icwrite_placement");
    } else {
      file = word;
    }
  }
  if (!file) return fail("No output filename specified.\n");
  std::vector<const char *> names;
  if (order) {
    names.assign(order, order + order_count);
    // write_placement gets no count, so a null pointer marks the end of the list. Only pointers
    // are copied; the names stay in the order block.
    names.push_back(nullptr);
  }
  Tcl_ResetResult(interp);
  // The call finishes before release runs its destructor, so the names and substitutes are still
  // valid while the file is written.
  return write_placement(file, order ? names.data() : nullptr, sort, substitutes) ? TCL_ERROR : TCL_OK;
}
