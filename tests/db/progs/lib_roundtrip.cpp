// Reads a library, writes it, releases every model, reads the written file
// back into the emptied database and writes it again:
// lib_roundtrip [-t] [-s select-bits] [-w write-bits] lib out1 out2.
// The technology read with the first library stays for the second read;
// -t builds its summary (for the via-sized one-point ports).  "-- reread"
// on standard output separates the messages of the two reads.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "netlist.h"
#include "rules.h"
#include "structure.h"
#include "ymessage.h"

namespace {

bool write_library(const char *path, int select, int write) {
  FILE *out = fopen(path, "w");
  if (!out) return false;
  Ynetlist_lib(out, "rt", select, write);
  return fclose(out) == 0;
}

void release_models() {
  std::vector<YMODEL *> models;
  for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0))
    models.push_back(static_cast<YMODEL *>(m));
  for (YMODEL *m : models) Ystructure_free_model(m);
  Ystructure_trees_free();
}

}  // namespace

int main(int argc, char **argv) {
  Ymessage_mode(YMSGMODE_NORMAL | YMSGMODE_FLUSH);
  int select = YNETLIST_SEL_ALL_TYPES, write = YNETLIST_LIBWR_ALL_VERSIONS | YNETLIST_LIBWR_BINDINGS, arg = 1;
  bool summary = arg < argc && !strcmp(argv[arg], "-t");
  if (summary) arg++;
  for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2) {
    if (!strcmp(argv[arg], "-s")) select = static_cast<int>(strtoul(argv[arg + 1], nullptr, 0));
    if (!strcmp(argv[arg], "-w")) write = static_cast<int>(strtol(argv[arg + 1], nullptr, 0));
  }
  if (argc - arg != 3) {
    fprintf(stderr, "usage: lib_roundtrip [-t] [-s bits] [-w bits] lib out1 out2\n");
    return 2;
  }
  static YSTRUCTURE_FUNCS hooks{};
  if (Ystructure_build(argv[arg], nullptr, &hooks) != 0 || Ystructure_abortG) return 1;
  if (summary) ICtechno_init(sizeof(TechSummary), 0);
  if (!write_library(argv[arg + 1], select, write)) return 3;
  release_models();
  printf("-- reread\n");
  fflush(stdout);
  if (Zaze_read(argv[arg + 1], &hooks) != 0 || Ystructure_abortG) return 4;
  if (!write_library(argv[arg + 2], select, write)) return 3;
  return 0;
}
