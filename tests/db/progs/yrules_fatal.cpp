// Rule-store situations that end the program: "parasitics" (capacitances
// that cannot be normalised), "viageometry" (a via shape on an undefined
// layer while the exit-on-error flag is set).  Exits 0 when they do not.
#include <cstring>

#include "rules.h"

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  Yrules_init();
  Yrules_layer("m1", nullptr, nullptr, nullptr, 0, 1.0, "HORIZONTAL", "METAL");
  Yrules_layer("m2", nullptr, nullptr, nullptr, 0, 0.0, "VERTICAL", "METAL");
  Yrules_width("m1", 1);
  Yrules_width("m2", 1);
  if (strcmp(argv[1], "parasitics") == 0) {
    Yrules_end(1);
  } else if (strcmp(argv[1], "viageometry") == 0) {
    Yrules_via_geometry("m9", 0, 0, 1, 1);
    Yrules_via("v12", "m1", "m2", 0, 0, -1);
  }
  return 0;
}
