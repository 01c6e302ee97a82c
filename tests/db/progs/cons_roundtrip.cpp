// Reads a library, a circuit and a constraints file (every kind applied, the
// default callbacks installed), as a program does, and writes the
// constraints back: cons_roundtrip lib ckt in.con out.con [sections [filters]].
// Standard output gets the reader's messages and "read <result>".
#include <cstdio>
#include <cstdlib>

#include "constraints.h"
#include "netlist.h"
#include "ymessage.h"

int main(int argc, char **argv) {
  Ymessage_mode(YMSGMODE_NORMAL | YMSGMODE_FLUSH);
  if (argc < 5) {
    fprintf(stderr, "usage: cons_roundtrip lib ckt in.con out.con [sections [filters]]\n");
    return 2;
  }
  unsigned sections = argc > 5 ? static_cast<unsigned>(strtoul(argv[5], nullptr, 0)) : CONS_ALL_KINDS;
  int filters = argc > 6 ? static_cast<int>(strtol(argv[6], nullptr, 0)) : YNETLIST_ALL_FILTERS;
  static YSTRUCTURE_FUNCS hooks{};
  if (Ystructure_build(argv[1], argv[2], &hooks) != 0) return 1;
  ICreadcons_defaults(nullptr);
  int result = ICreadcons(argv[3], CONS_APPLY, CONS_ALL_KINDS, nullptr, 0);
  printf("read %d\n", result);
  FILE *out = fopen(argv[4], "w");
  if (!out) return 3;
  Ynetlist_constraints(out, sections, filters);
  fclose(out);
  return result;
}
