// The icunlap command: row legalisation from a script.
#include <tcl.h>

#include <cstring>

#include "fhfixcons.h"
#include "fhunlap.h"
#include "structure.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// Script front end of row legalisation. A call either recounts the standard cells into numstdG,
// sets the site grid and runs FHunlap, or changes and reports the overlap mode held in the global
// FHunlap_modeG, which stays in force between calls. The word table serves both directions,
// turning a word into its bit and the bit back into a word.
struct ModeWord {
  const char *word;
  int bit;
};
const ModeWord kModes[] = {
    {"off", FHUNLAP_OFF}, {"left_justify", FHUNLAP_LEFT_JUSTIFY}, {"compact", FHUNLAP_COMPACT}, {"allow_space", FHUNLAP_ALLOW_SPACE}};

int usage(const char *name) {
  Ymessage_print2(YMSG_ERROR, "icunlap", "Wrong # of args!\n");
  Ymessage_print2(YMSG_ERROR, nullptr, "%s exec\n", name);
  Ymessage_print2(YMSG_ERROR, nullptr, "%s mode [off | left_justify | compact | allow_space]\n", name);
  return TCL_ERROR;
}

}  // namespace

int unlap_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  const char *name = argc > 0 ? argv[0] : "icunlap";
  if (argc < 2 || !strcmp(argv[1], "-help")) return usage(name);
  if (argv[1][0] == '-') {
    Ymessage_print2(YMSG_ERROR, "icunlap", "Unknown option:%s\n", argv[1]);
    return usage(name);
  }
  if (!strcmp(argv[1], "exec")) {
    numstdG = 0;
    for (int i = 1; i <= numinstsG && instarrayG; ++i)
      if (instarrayG[i] && FHfixcons_standard_kind(instarrayG[i]->model)) ++numstdG;
    FHunlap_grid_init(1.0, 0, 1.0, 0);
    FHunlap(0xe000);
    return TCL_OK;
  }
  if (!strcmp(argv[1], "mode")) {
    if (argc == 3) {
      bool known = false;
      for (const ModeWord &m : kModes)
        if (!Ystricmp(argv[2], m.word)) {
          // Only the four mode bits are replaced and the option bits survive: 0x82 (left_justify
          // with shared) becomes 0x84 on compact.
          FHunlap_modeG = (FHunlap_modeG & ~FHUNLAP_MODES) | m.bit;
          known = true;
          break;
        }
      if (!known) Ymessage_print2(YMSG_ERROR, "icunlap", "Unknown option to overlap mode:%s\n", argv[2]);
    }
    // Also reached without a mode word and after an unknown one; the script then gets the
    // unchanged mode as its result.
    for (const ModeWord &m : kModes)
      if (FHunlap_modeG & m.bit) {
        Tcl_AppendResult(interp, m.word, nullptr);
        break;
      }
  }
  return TCL_OK;
}

int FHunlap_create_command(Tcl_Interp *interp) {
  return Tcl_CreateCommand(interp, "icunlap", unlap_func, nullptr, nullptr) ? 0 : 1;
}
