// The transistor netlist of the loaded design: every instance's cell file
// "<directory>/<model>.net" is copied transistor by transistor, the nodes
// renamed after the nets of the matching pins.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "netlist_tools.h"
#include "structure.h"
#include "yfile.h"
#include "ymessage.h"

namespace {

constexpr int kLine = 1023;  // a longer line is read on as lines of its own
constexpr int kWord = 1023;

// A model pin named "vdd!", "gnd!" or "clk!" matches the node without "!".
const char *node_form(const char *pin) {
  if (!strcmp(pin, "vdd!")) return "vdd";
  if (!strcmp(pin, "gnd!")) return "gnd";
  if (!strcmp(pin, "clk!")) return "clk";
  return pin;
}

struct Instance {
  YINST *inst;
  std::vector<YGPIN *> pins;
  std::vector<char> found;
};

std::string node_name(Instance *in, const char *node) {
  if (!strcmp(node, "VSS") || !strcmp(node, "VDD")) return node;
  for (size_t k = 0; k < in->pins.size(); k++) {
    YGPIN *pin = in->pins[k];
    if (!pin->mpin || !pin->mpin->name || strcmp(node_form(pin->mpin->name), node) != 0) continue;
    in->found[k] = 1;
    if (pin->net > 0 && pin->net <= numnetsG && netarrayG[pin->net] && netarrayG[pin->net]->name)
      return netarrayG[pin->net]->name;
    break;  // an unconnected pin: the node stays the instance's own
  }
  return std::string(in->inst->name) + "." + node;
}

void copy_cell(FILE *out, FILE *cell, Instance *in) {
  char line[kLine];
  char kind[kWord + 1], nodes[4][kWord + 1];
  float numbers[4];
  while (fgets(line, sizeof line, cell)) {
    if (line[0] != 'e' && line[0] != 'p') continue;
    if (sscanf(line, "%1023s %1023s %1023s %1023s %1023s %f %f %f %f", kind, nodes[0], nodes[1], nodes[2], nodes[3],
               &numbers[0], &numbers[1], &numbers[2], &numbers[3]) < 7)
      continue;  // not a transistor: too few words to write
    std::string n[4];
    for (int k = 0; k < 4; k++) n[k] = node_name(in, nodes[k]);
    fprintf(out, "%s %s ", kind, n[0].c_str());
    fprintf(out, "%s ", n[1].c_str());
    fprintf(out, "%s ", n[2].c_str());
    fprintf(out, "%s %f %f\n", n[3].c_str(), numbers[0], numbers[1]);
  }
}

void check_pins(const Instance &in) {
  for (size_t k = 0; k < in.pins.size(); k++)
    if (!in.found[k])
      Ymessage_print2(YMSG_ERROR, "check_pins", "No pin %s found for cell %s\n",
                      in.pins[k]->mpin && in.pins[k]->mpin->name ? in.pins[k]->mpin->name : "",
                      in.inst->model ? in.inst->model->name : "");
}

}  // namespace

int write_cmos(const char *file, const char *directory) {
  FILE *out = Yfile_open(file, "w", YFILE_REPORT);
  if (!out) return 1;
  int missing = 0;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || !inst->name) continue;
    std::string path = std::string(directory) + "/" + inst->model->name + ".net";
    // A library cell without its file is reported and its instance left
    // out; the rest of the design is still written.  The cells the
    // translator made itself (port cells, placeholders) hold no transistors.
    bool made = inst->model->align & YMODEL_SYNTHESISED;
    FILE *cell = Yfile_open(path.c_str(), "r", made && access(path.c_str(), F_OK) != 0 ? 0 : YFILE_REPORT);
    if (!cell && made) continue;
    if (!cell) {
      Ymessage_print2(YMSG_ERROR, "write_cmos", "Instance %s left out: no cell file %s\n", inst->name, path.c_str());
      missing++;
      continue;
    }
    Instance in{inst, {}, {}};
    for (YGPIN *pin = inst->pins; pin; pin = pin->next) in.pins.push_back(pin);
    in.found.assign(in.pins.size(), 0);
    copy_cell(out, cell, &in);
    fclose(cell);
    check_pins(in);
  }
  if (Yfile_close(out) != 0) {
    Ymessage_print2(YMSG_ERROR, "write_cmos", "Could not write %s\n", file);
    return 1;
  }
  return missing ? 1 : 0;
}
