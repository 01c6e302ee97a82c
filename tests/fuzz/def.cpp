// libFuzzer target of the DEF reader: each input is read as a DEF file into
// a fresh design over a small technology and cell library (three metals, a
// via, a core site, an inverter and a pad; messages discarded).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "physical.h"
#include "sapad.h"
#include "ymessage.h"
#include "yrouting.h"
#include "yrow.h"
#include "yrules.h"
#include "yscale.h"

namespace {

const char kLibrary[] = R"(
VERSION 5.3 ;
UNITS
  DATABASE MICRONS 1000 ;
END UNITS
LAYER poly
  TYPE MASTERSLICE ;
END poly
LAYER metal1
  TYPE ROUTING ;
  DIRECTION HORIZONTAL ;
  WIDTH 0.2 ;
  SPACING 0.3 ;
  PITCH 0.6 ;
END metal1
LAYER cut1
  TYPE CUT ;
END cut1
LAYER metal2
  TYPE ROUTING ;
  DIRECTION VERTICAL ;
  WIDTH 0.25 ;
  SPACING 0.35 ;
  PITCH 0.7 ;
END metal2
LAYER cut2
  TYPE CUT ;
END cut2
LAYER metal3
  TYPE ROUTING ;
  DIRECTION HORIZONTAL ;
  WIDTH 0.3 ;
  SPACING 0.4 ;
  PITCH 0.8 ;
END metal3
VIA VIA12 DEFAULT
  LAYER metal1 ;
    RECT -0.1 -0.1 0.1 0.1 ;
  LAYER cut1 ;
    RECT -0.05 -0.05 0.05 0.05 ;
  LAYER metal2 ;
    RECT -0.1 -0.1 0.1 0.1 ;
END VIA12
SITE core
  CLASS CORE ;
  SIZE 0.1 BY 0.8 ;
END core
MACRO INV
  CLASS CORE ;
  SIZE 0.3 BY 0.8 ;
  SITE core ;
  PIN A
    DIRECTION INPUT ;
    PORT
      LAYER metal1 ;
        RECT 0 0 0.1 0.1 ;
    END
  END A
  PIN Z
    DIRECTION OUTPUT ;
    PORT
      LAYER metal1 ;
        RECT 0.2 0 0.3 0.1 ;
    END
  END Z
END INV
MACRO IOPAD
  CLASS PAD ;
  SIZE 50 BY 80 ;
  PIN P
    DIRECTION INOUT ;
    PORT
      LAYER metal2 ;
        RECT 0 0 1 1 ;
    END
  END P
END IOPAD
END LIBRARY
)";

void discard(const char *, int, void *) {}

int memory_file(const char *name, const void *data, size_t size, std::string *path) {
  static int fds[2] = {-1, -1};
  int &fd = fds[name[0] == 'l'];
  if (fd < 0) {
    fd = memfd_create(name, 0);
    *path = "/proc/self/fd/" + std::to_string(fd);
  }
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size) return 0;
  return 1;
}

// The design of the previous input goes; what the store keeps no handle to
// stays allocated.
void fresh_design(const std::string &lef) {
  Ystructure_free_models();
  Ystructure_abortG = 0;
  Yrules_free();
  Yscale_set(1.0, 0);
  Start_Scale();
  Yrules_init();
  Yrouting_delete_areas(nullptr);
  Yblk_free();
  Yblk_mask_free();
  Yblk_init();
  Ysite_listG = nullptr;
  Ytrack_listG = nullptr;
  numinstsG = 0;
  instarrayG = nullptr;
  for (double &d : SAdieG) d = 0;
  comp_net_flagG = 0;
  read_lef(lef.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::string lef, def;
  if (lef.empty()) {
    Ymessage_func(discard, YMSGHOOK_OTHER, nullptr, 0);
    Ymessage_mode(YMSGMODE_MUTE);
    bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | BMODE_QUIET;
    umodeG = UMODE_ROUTED_FIXED;
    memory_file("lef", kLibrary, sizeof kLibrary - 1, &lef);
  }
  if (!memory_file("def", data, size, &def)) return 0;
  fresh_design(lef);
  read_def(def.c_str(), 0);
  return 0;
}
