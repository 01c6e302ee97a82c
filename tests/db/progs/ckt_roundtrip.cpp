// Reads a library and a circuit, as a program does, and writes the circuit
// back: ckt_roundtrip [-n name] [-w write-bits] [-s select-bits] lib ckt out.
// Standard output gets the connectivity, one "instance model pin=net ..."
// line per instance in name order, pins in name order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "netlist.h"
#include "structure.h"
#include "ymessage.h"
#include "yprogram.h"

int main(int argc, char **argv) {
  Ymessage_mode(YMSGMODE_NORMAL | YMSGMODE_FLUSH);
  int write = 0, select = YNETLIST_SEL_ALL_TYPES, arg = 1;
  for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2) {
    if (!strcmp(argv[arg], "-n")) Yprogram_setName(argv[arg + 1]);
    if (!strcmp(argv[arg], "-w")) write = static_cast<int>(strtol(argv[arg + 1], nullptr, 0));
    if (!strcmp(argv[arg], "-s")) select = static_cast<int>(strtol(argv[arg + 1], nullptr, 0));
  }
  if (argc - arg != 3) {
    fprintf(stderr, "usage: ckt_roundtrip [-n name] [-w bits] [-s bits] lib ckt out\n");
    return 2;
  }
  static YSTRUCTURE_FUNCS hooks{};
  if (Ystructure_build(argv[arg], argv[arg + 1], &hooks) != 0) return 1;
  FILE *out = fopen(argv[arg + 2], "w");
  if (!out) return 3;
  Ynetlist_ckt(out, Ystructure_get_stat()->design, select, write, 1, nullptr);
  fclose(out);

  std::vector<std::string> lines;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    std::vector<std::string> pins;
    for (YGPIN *g = inst->pins; g; g = g->next)
      pins.push_back(std::string(g->mpin->name) + "=" + netarrayG[g->net]->name);
    std::sort(pins.begin(), pins.end());
    std::string line = std::string(inst->name) + " " + inst->model->name;
    for (const std::string &p : pins) line += " " + p;
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  for (const std::string &l : lines) printf("conn %s\n", l.c_str());
  return 0;
}
