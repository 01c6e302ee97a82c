// A probe the program tests load into a running global router (Tcl's
// load): the usable ports the design input left each model pin, for a
// comparison with the library's pin shapes outside the program, the port
// combinations its column selection scored, and the over-the-cell feed
// positions of a row of cells the probe places, and the mode words.  Its
// symbols come from the global router itself.
#include <tcl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "model.h"
#include "regions.h"
#include "yrbtree.h"
#include "rules.h"
#include "yscale.h"

namespace {

// probe_ports: one line per usable port of every used standard-kind model
// version, "MODEL PIN LAYER PINLAYER x y ...", the points in user units from
// the lower left corner of the version's boundary, PINLAYER 1 when the
// port's layer is a pin layer.
int ports_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  std::string out;
  for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
       m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0))) {
    if (base_type(m) > 64 || !pmodel(m).used || !m->boundary) continue;
    const YBOUN *b = m->boundary;
    double left = *std::min_element(b->x + 1, b->x + b->count + 1);
    double bottom = *std::min_element(b->y + 1, b->y + b->count + 1);
    for (const YMPIN *pin = m->pins; pin; pin = pin->next)
      for (const YPORT *port = pin->ports; port; port = port->next) {
        if (!port_usable(port)) continue;
        const char *layer = port->layer > 0 ? Yreadpar_id2layer(port->layer) : nullptr;
        out += std::string(m->name) + " " + pin->name + " " + (layer ? layer : "none") + " " +
               (is_pin_layer(port->layer) ? "1" : "0");
        for (int i = 1; i <= port->numpts; i++) out += " " + user_units(port->x[i] - left) + " " + user_units(port->y[i] - bottom);
        out += "\n";
      }
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

// probe_place <instance> <x> <y> <orient> <row>: puts the instance's centre
// at (x, y) in user units, in the orientation and the row.
int place_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  YINST *inst = argc == 6 ? Ystructure_inst_find(argv[1]) : nullptr;
  if (!inst) return Tcl_SetResult(interp, const_cast<char *>("probe_place: no such instance"), TCL_STATIC), TCL_ERROR;
  inst->x = Yscale_in(std::atof(argv[2]));
  inst->y = Yscale_in(std::atof(argv[3]));
  inst->orient = static_cast<unsigned char>(std::atoi(argv[4]));
  inst->row = std::atoi(argv[5]);
  return TCL_OK;
}

// probe_otc_feeds <layer> <row>: the free over-the-cell feed positions of
// the row on the layer, in user units, its row as the one region there is.
int otc_feeds_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc != 3) return TCL_ERROR;
  static RREGION region{};
  static RREGION *table[2] = {nullptr, &region};
  region.type = REGION_ROW;
  region.row = static_cast<unsigned>(std::atoi(argv[2]));
  regionsG = table;
  num_regsG = 1;
  std::string positions;
  add_otc_feeds(1, Yreadpar_layer2id(argv[1]), &positions, [](int x, int, int, void *data) {
    *static_cast<std::string *>(data) += (static_cast<std::string *>(data)->empty() ? "" : " ") + user_units(x);
  });
  regionsG = nullptr;
  num_regsG = 0;
  Tcl_SetObjResult(interp, Tcl_NewStringObj(positions.c_str(), -1));
  return TCL_OK;
}

// probe_modes: the mode words, "rmode R umode U vmode V" in hex.
int modes_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  char text[96];
  snprintf(text, sizeof text, "rmode %#x umode %#x vmode %#x", unsigned(rmodeG), unsigned(umodeG), unsigned(vmodeG));
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
  return TCL_OK;
}

// probe_combinations: the port combinations the column selection scored.
int combinations_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  Tcl_SetObjResult(interp, Tcl_NewLongObj(multi_pin_combinationsG));
  return TCL_OK;
}

}  // namespace

extern "C" int Portprobe_Init(Tcl_Interp *interp) {
  Tcl_CreateCommand(interp, "probe_ports", ports_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_combinations", combinations_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_place", place_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_modes", modes_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_otc_feeds", otc_feeds_cmd, nullptr, nullptr);
  return TCL_OK;
}
