// iccompact_channel: compacts the routing channel between standard-cell
// rows by rerouting.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "input.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

constexpr const char *kCompact = "iccompact_channel";
constexpr double kInternalPerDatabaseUnit = 100;  // the scale the router reads with is 100 times the rules'

int compact_help() {
  for (const char *line :
       {"iccompact_channel [-grid_tracks <float>] [-depth <integer>]\n", "iccompact_channel -insts <inst1> <inst2>\n",
        "  This routine performs channel compaction.\n", "iccompact_channel -simplify\n",
        "  This command will simplify dimensions of pads and macros to save space.\n"})
    Ymessage_print(YMSG_ERROR, nullptr, line);
  return TCL_ERROR;
}

// The word fills the %s of the format; messages without one leave it null.
int compact_error(const char *format, const char *word = nullptr) {
  Ymessage_print2(YMSG_ERROR, kCompact, format, word);
  return TCL_ERROR;
}

}  // namespace

// Options take effect in the order they are given: -insts acts as soon as it is read and -simplify
// ends the command, while the others only set values used after the loop.
int iccompact_channel_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 2 && strcmp(argv[1], "-help") == 0) return compact_help();
  // Stays -1 when -grid_tracks is absent, and goes to compact_using_ripup in that form.
  double grid = -1;
  int depth = max_RR_levelG;
  bool conservative = false, forced = false, insts = false;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (word_prefix_nocase(w, "-insts", 0)) {
      if (i + 2 >= argc) return compact_error("Not enough arguments to -insts option.\n");
      YINST *a = Ystructure_inst_find(argv[i + 1]);
      if (!a) return compact_error("Could not find instance:%s\n", argv[i + 1]);
      YINST *b = Ystructure_inst_find(argv[i + 2]);
      if (!b) return compact_error("Could not find instance:%s\n", argv[i + 2]);
      // Runs while the words are still being read, so -insts may be repeated, one pair of
      // instances each time.
      compact_channel_insts(a, b);
      insts = true;
      i += 2;
    } else if (word_prefix_nocase(w, "-conservative", 5)) {
      conservative = true;
    } else if (word_prefix_nocase(w, "-force", 5)) {
      forced = true;
    } else if (word_prefix_nocase(w, "-grid_tracks", 5)) {
      if (i + 1 >= argc) return compact_error("Not enough argument to -grid_tracks option.\n");
      char *end = nullptr;
      const double v = strtod(argv[++i], &end);
      // A word with no number, or with letters after it such as 12x, becomes 0, which the limit
      // below refuses with the same message.
      grid = end != argv[i] && !*end ? Yscale_in(v) : 0;
      if (grid < kInternalPerDatabaseUnit) return compact_error("Improperly specified grid_track value:%s\n", argv[i]);
    } else if (word_prefix_nocase(w, "-depth", 4)) {
      if (i + 1 >= argc) return compact_error("Not enough argument to -depth option.\n");
      char *end = nullptr;
      const long n = strtol(argv[++i], &end, 10);
      // The range is checked on the long, before the narrowing to int, so a huge number cannot
      // wrap into 1 to 10.
      if (end == argv[i] || *end || n < 1 || n > 10)
        return compact_error("Improperly specified -depth value:%s\n", argv[i]);
      depth = static_cast<int>(n);
    } else if (word_prefix_nocase(w, "-simplify", 4)) {
      // What follows is not read.
      virtual_simplify();
      Tcl_ResetResult(interp);
      return TCL_OK;
    } else {
      Ymessage_print2(YMSG_ERROR, kCompact, "Unknown option %s to %s.\n", w, kCompact);
      return TCL_ERROR;
    }
  }
  tell_user_status(1);
  int success = 0;
  // Without the virtual channel mode, compaction needs both -force and -insts; -force alone ends
  // in the message.
  if ((rmodeG & RMODE_VIRTUAL_CHANNEL) || (forced && insts))
    success = compact_using_ripup(depth, grid, conservative ? 1 : 0);
  else
    Ymessage_print(YMSG_PLAIN, kCompact, "No standard cell rows present.  Aborted.\n");
  tell_user_status(0);
  // The answer is a list of one boolean. In the aborted case it holds 0, and the command still
  // returns TCL_OK.
  Tcl_Obj *answer = Tcl_NewBooleanObj(success);
  Tcl_SetObjResult(interp, Tcl_NewListObj(1, &answer));
  return TCL_OK;
}
