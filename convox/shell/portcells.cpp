// icportcells: the I/O port-cell models made on request, sized from the
// first routing layer unless the sizes or layers are given.
#include <strings.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "rules.h"
#include "shell.h"
#include "verilog.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

// Serves one Tcl command, which turns its option words into a single call of verilog_port_cell.
// The words are read in pairs of option and value; layer lists go through layer_vector, which
// marks the listed layers in a vector indexed by layer id. Every refusal returns from inside the
// option loop, so the cells are requested only once all words have been accepted. Options not
// given reach the call as -1 for a size, null for the name or layers, and 0 for the pin type.
constexpr const char kRoutine[] = "icportcells";

int portcells_usage() {
  static const char *const kLines[] = {
      "Wrong # of args!",
      "icportcells create",
      "icportcells create [-pinlayers {layer_list}] [-width <float>] [-height <float>] [-portwidth <float>] "
      "[-portheight <float>] [-name <modelName>] [-type {input | output | bidirectional}] [-celltype {pad | port}]",
      " where",
      "   -pinlayers: the routing layers of the port pin (the first also of the world pin)",
      "   -width, -height: the size of the cell",
      "   -portwidth, -portheight: the size of the port pin",
      "   -name: the name of the model made (default the standard port cells)",
      "   -type: the pin type of a named cell",
      "   -celltype: a pad cell, or a port cell that may overlap others",
      "If no options are given, zorvex will calculate the size based on the first routing layer\n"};
  usage_lines(kRoutine, kLines, static_cast<int>(std::size(kLines)));
  return TCL_ERROR;
}

// The text is a print format: one that comes with a word needs a %s to place it. Returning
// TCL_ERROR lets a caller report and leave in one statement.
int error(const char *text, const char *word = nullptr) {
  if (word) Ymessage_print2(YMSG_ERROR, kRoutine, text, word);
  else Ymessage_print(YMSG_ERROR, kRoutine, text);
  return TCL_ERROR;
}

// The layers of a Tcl list marked in a vector indexed by layer id.
int layer_vector(Tcl_Interp *interp, const char *list, std::vector<int> *layers) {
  int count = 0;
  const char **words = nullptr;
  if (Tcl_SplitList(interp, list, &count, &words) != TCL_OK) return error("Incorrect format for pin layer list.\n");
  // Frees the split list on every return below. It is declared after the split has succeeded,
  // since a failed split hands back no list.
  struct Free {
    const char **w;
    ~Free() { Tcl_Free(reinterpret_cast<char *>(w)); }
  } release{words};
  int n = Yreadpar_numlayers();
  if (n <= 0) return error("No layers defined.\n");
  if (count == 0) return error("No layers defined in list.\n");
  // One slot more than there are layers, so that ids 1..n index the vector directly. The assign
  // also clears old marks: a second -pinlayers replaces the first.
  layers->assign(n + 1, 0);
  for (int i = 0; i < count; ++i) {
    int id = _Yreadpar_layer2id(words[i], 0);
    char *end = nullptr;
    long number = strtol(words[i], &end, 10);
    // A layer name wins over a number. With 6 layers "2" gives id 2 if no layer has that name,
    // while "2x" and "7" are refused.
    if (id <= 0 && end != words[i] && !*end && number >= 1 && number <= n) id = static_cast<int>(number);
    if (id <= 0) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "layer not found:%s #layers:%d\n", words[i], n);
      return TCL_ERROR;
    }
    (*layers)[id] = 1;
  }
  return TCL_OK;
}

}  // namespace

int portcells_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc == 1 || (argc == 2 && !strcmp(argv[1], "-help"))) return portcells_usage();
  // Another word is a mistake, not a request quietly dropped.
  if (strcmp(argv[1], "create")) return error("Unknown option:%s\n", argv[1]);
  double size[4] = {-1, -1, -1, -1};  // width, height, port width, port height
  const char *name = nullptr;
  int pin_type = 0, variants = 1;
  std::vector<int> layers;
  for (int i = 2; i < argc; i += 2) {
    const char *w = argv[i];
    static const struct {
      const char *option;
      size_t length;
      const char *missing;
    } kOptions[] = {
        {"-pinlayers", 4, "Not enough argument to the -pinlayers option.\n"},
        {"-width", 4, "Not enough argument to the -width option.\n"},
        {"-height", 4, "Not enough argument to the -height option.\n"},
        {"-portwidth", 6, "Not enough argument to the -portwidth option.\n"},
        {"-portheight", 6, "Not enough argument to the -portheight option.\n"},
        {"-name", 0, "Not enough argument to the -name option.\n"},
        {"-type", 0, "Not enough argument to the -type option.\n"},
        {"-celltype", 0, "Not enough argument to the -celltype option.\n"},
    };
    // The index found here is used below: 1 to 4 fill size[0] to size[3], so the table's order
    // must stay. A nonzero length compares only that many characters, so "-wid" is taken as
    // -width; zero asks for the whole word.
    int option = -1;
    for (int k = 0; k < static_cast<int>(std::size(kOptions)) && option < 0; ++k)
      if (kOptions[k].length ? !strncmp(w, kOptions[k].option, kOptions[k].length) : !strcmp(w, kOptions[k].option))
        option = k;
    if (option < 0) return error("unknown option:%s\n", w);
    if (i + 1 >= argc) return error(kOptions[option].missing);
    const char *value = argv[i + 1];
    if (option == 0) {
      if (layer_vector(interp, value, &layers) != TCL_OK) return TCL_ERROR;
    } else if (option <= 4) {
      double v = 0;
      if (Tcl_GetDouble(interp, value, &v) != TCL_OK) return TCL_ERROR;
      size[option - 1] = Yscale_in(v);
    } else if (option == 5) {
      name = value;
    } else if (option == 6) {
      // Pin types match in any case, cell types below only in lower case.
      if (!strncasecmp(value, "in", 2)) pin_type = 2;
      else if (!strncasecmp(value, "out", 3)) pin_type = 3;
      else if (!strncasecmp(value, "bi", 2)) pin_type = 4;
      else return error("unknown pin type:%s\n", value);
    } else {
      if (!strncmp(value, "pa", 2)) variants = 1;
      else if (!strncmp(value, "por", 3)) variants = 2;
      else if (!strncmp(value, "vir", 3)) variants = 6;
      else return error("unknown cell type:%s\n", value);
    }
  }
  // The layer vector and the name belong to this call's locals and arguments, so both pointers
  // hold only while the command runs.
  verilog_port_cell(1, name, pin_type, variants, layers.empty() ? nullptr : layers.data(), size[0], size[1], size[2],
                    size[3]);
  return TCL_OK;
}
