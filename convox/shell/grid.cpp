// icgrid: the routing grid of each routing layer: listed, set, or extracted
// from the design's data.  Each routing layer's grid starts from the
// design's track sets on that layer, else from the layer's pitch and offset
// rules.
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foreign_workers.h"
#include "rules.h"
#include "shell.h"
#include "ystring.h"
#include "rows.h"

namespace {

using Argv = const char **;
constexpr const char *kRoutine = "icgrid";

// The grid records, by routing index, of the technology summary they were
// made for.
struct LayerGrids {
  const TechSummary *tech = nullptr;
  // Slot 0 is unused, since routing indices start at 1. Pointers handed out by layer_grid point
  // into this vector and don't outlast a refill.
  std::vector<YGRID> grids;
} gridsG;

void start_grid(int index, YGRID *grid) {
  int id = techG->layer_of_index[index];
  const char *name = Yreadpar_id2layer(id);
  // A missing name or a negative rule value ends as 0, so the grid gets a defined start even with
  // no rules.
  double pitch = name ? Yreadpar_pitch(name) : -1.0;
  double offset = name ? _Yreadpar_offset(name, 0) : -1.0;
  if (pitch < 0) pitch = 0;
  if (offset < 0) offset = 0;
  _Ygrid_setx(grid, pitch, offset);
  _Ygrid_sety(grid, pitch, offset);
  // Every track set is looked at, so the last one on this layer wins, separately for x and y. An
  // axis with no track set keeps the values from the rules.
  for (const YTRACK *t = Ytrack_listG; t; t = t->next) {
    bool on_layer = false;
    // layers[0] holds the count and the ids follow from 1. A set without a layer list matches no
    // layer.
    for (int k = 1; t->layers && k <= t->layers[0] && !on_layer; k++) on_layer = t->layers[k] == id;
    if (!on_layer) continue;
    // Tracks along y (one x each) give the x grid, tracks along x the y grid.
    if (t->x1 == t->x2) _Ygrid_setx(grid, t->step, t->x1);
    else if (t->y1 == t->y2) _Ygrid_sety(grid, t->step, t->y1);
  }
}

std::string user(double value) {
  char text[64];
  return Yscale_out_string(text, value, 0);
}

// "<layer> <xgrid> <xoffset> <ygrid> <yoffset>"; with `raise` a negative
// offset goes up by whole pitches until it is not negative.
std::string grid_element(int index, bool raise) {
  // The index must lie within 1 to num_routing, as layer_grid gives null otherwise. Both callers
  // see to that.
  YGRID *grid = layer_grid(index);
  double px, ox, py, oy;
  _Ygrid_getx(grid, &px, &ox);
  _Ygrid_gety(grid, &py, &oy);
  px = std::fabs(px);
  py = std::fabs(py);
  if (raise) {
    // With pitch 10 and offset -25, ceil(2.5) is 3, so 30 is added and the offset becomes 5, on
    // the same grid lines. The test for a positive pitch keeps a zero pitch out of the division.
    if (ox < 0 && px > 0) ox += std::ceil(-ox / px) * px;
    if (oy < 0 && py > 0) oy += std::ceil(-oy / py) * py;
  }
  const char *name = Yreadpar_id2layer(techG->layer_of_index[index]);
  return std::string(name ? name : "") + " " + user(px) + " " + user(ox) + " " + user(py) + " " + user(oy);
}

// The routing index of a layer word (a name, else a number), 0 after the
// message.
int routing_layer(const char *word) {
  int layers = Yreadpar_numlayers();
  int id = _Yreadpar_layer2id(word, 0);
  // The name is looked up first, then a whole number is accepted. Anything else becomes 0 and
  // fails the bounds check, which must come before the id is used as an index.
  if (id < 1) id = Ystr_isa_integer(word) ? atoi(word) : 0;
  if (id < 1 || id > layers) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "layer id is out of bounds:%d #layers:%d\n", id, layers);
    return 0;
  }
  int index = techG->index_of_layer[id];
  if (index < 1 || index > techG->num_routing) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "layer:%s is not a routing layer.\n", word);
    return 0;
  }
  return index;
}

int help() {
  Ymessage_print(YMSG_ERROR, kRoutine, "Help!\n");
  const char *const lines[] = {
      "%s -help\n",
      "%s extract\n",
      "    extract the grid from the data.\n",
      "%s layer <layerName> [{xgrid xoffset ygrid yoffset}]\n",
      "    returns/sets a layers gridding information.\n",
      "%s offset [-all_layers] [-layer <layerName>]\n",
      "    extract the grid offset from the data.\n",
      "    the option -all_layers finds the offset for each layer whereas\n",
      "    the option -layer allows you to specify the layer to be used for the offset.\n"};
  for (const char *line : lines) Ymessage_print2(YMSG_ERROR, nullptr, line, kRoutine);
  return TCL_ERROR;
}

// Called before grid_extraction is used, since that hook may be unset. In that case the comma
// expression prints the message and yields false.
bool extraction_built() {
  return foreign_workersG.grid_extraction ||
         (Ymessage_print2(YMSG_ERROR, kRoutine, "The %s is not built yet: nothing was done.\n",
                          "grid extraction from the layout (grid_extraction)"),
          false);
}

// Index 0 stands for all layers and is the default. When -layer and -all_layers are both given,
// the later one decides; other words are passed over.
int offset(int argc, Argv argv) {
  int index = 0;
  for (int i = 2; i < argc; i++) {
    if (strncmp(argv[i], "-lay", 4) == 0) {
      if (i + 1 >= argc) {
        Ymessage_print(YMSG_ERROR, kRoutine, "Missing layer to the icgrid offset -layer command.\n");
        return TCL_ERROR;
      }
      if (!(index = routing_layer(argv[++i]))) return TCL_ERROR;
    } else if (strncmp(argv[i], "-all", 4) == 0) {
      index = 0;
    }
  }
  if (!extraction_built()) return TCL_ERROR;
  // The first argument is 1 for offsets alone, where the extract subcommand passes 0.
  foreign_workersG.grid_extraction(1, index);
  return TCL_OK;
}

// With a list of four numbers it sets the grid first. With or without one, it returns the layer's
// element as it now stands.
int layer(Tcl_Interp *interp, int argc, Argv argv) {
  if (argc < 3 || argc > 4) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "wrong number of arguments to %s layer command.\n", kRoutine);
    return TCL_ERROR;
  }
  int index = routing_layer(argv[2]);
  if (!index) return TCL_ERROR;
  if (argc == 4) {
    int count;
    const char **values;
    if (Tcl_SplitList(interp, argv[3], &count, &values) != TCL_OK) return TCL_ERROR;
    double v[4];
    bool ok = count == 4;
    // All four numbers are read before the grid is touched, so a bad list leaves the old values in
    // place.
    for (int k = 0; ok && k < 4; k++) ok = Tcl_GetDouble(interp, values[k], &v[k]) == TCL_OK;
    // The list is freed before the result is tested, so the error path releases it too.
    Tcl_Free(reinterpret_cast<char *>(values));
    if (!ok) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "wrong number of arguments to %s layer command.\n", kRoutine);
      return TCL_ERROR;
    }
    YGRID *grid = layer_grid(index);
    _Ygrid_setx(grid, Yscale_in(v[0]), Yscale_in(v[1]));
    _Ygrid_sety(grid, Yscale_in(v[2]), Yscale_in(v[3]));
  }
  // The offset is shown as stored, without the raising that list and get do. The temporary string
  // lasts until the call ends, and TCL_VOLATILE has Tcl copy it.
  Tcl_SetResult(interp, const_cast<char *>(grid_element(index, false).c_str()), TCL_VOLATILE);
  return TCL_OK;
}

int grid_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) return help();
  // Runs before techG is tested, so that the technology has had its chance to load. Help is
  // answered earlier and needs none.
  process_technology(1);
  if (!techG) {
    Ymessage_print(YMSG_ERROR, kRoutine, "No technology information available.\n");
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  const char *w = argv[1];
  if (strcmp(w, "extract") == 0) {
    if (!extraction_built()) return TCL_ERROR;
    foreign_workersG.grid_extraction(0, 0);
    return TCL_OK;
  }
  if (strcmp(w, "offset") == 0) return offset(argc, argv);
  if (strcmp(w, "list") == 0 || strcmp(w, "get") == 0) {
    for (int index = 1; index <= techG->num_routing; index++)
      Tcl_AppendElement(interp, grid_element(index, true).c_str());
    return TCL_OK;
  }
  if (strcmp(w, "layer") == 0) return layer(interp, argc, argv);
  Ymessage_print2(YMSG_ERROR, kRoutine, "unknown option to %s command:%s\n", kRoutine, w);
  return TCL_ERROR;
}

}  // namespace

YGRID *layer_grid(int index) {
  if (!techG || index < 1 || index > techG->num_routing) return nullptr;
  // Filled on first use, and again when techG points to another summary or the layer count
  // differs. A refill starts every layer anew, so grids set by the layer subcommand are lost with
  // it.
  if (gridsG.tech != techG || gridsG.grids.size() != static_cast<size_t>(techG->num_routing) + 1) {
    gridsG.tech = techG;
    gridsG.grids.assign(static_cast<size_t>(techG->num_routing) + 1, YGRID{});
    for (int k = 1; k <= techG->num_routing; k++) start_grid(k, &gridsG.grids[k]);
  }
  return &gridsG.grids[index];
}

void register_grid_command(Tcl_Interp *interp) { create_cmd(interp, "icgrid", grid_cmd, nullptr, nullptr); }
