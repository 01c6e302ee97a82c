// A probe the program tests load into a running router (Tcl's load): small
// forms of the routing commands that call the maze router's passes the way
// the router's own commands will, the maze pass by itself, and a few
// questions about the nets.  Its
// symbols come from the router program itself.
#include <tcl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "pins.h"
#include "satime.h"
#include "yhash.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

int answer(Tcl_Interp *interp, int value) {
  Tcl_SetObjResult(interp, Tcl_NewIntObj(value));
  return TCL_OK;
}

// A net word: a name, else a decimal index; 0 with the result set when neither.
int net_word(Tcl_Interp *interp, const char *word) {
  int net = tcl_parse_net(interp, word);
  if (!net) {
    char *end = nullptr;
    long n = std::strtol(word, &end, 10);
    if (end != word && *end == '\0') net = static_cast<int>(n);
  }
  if (net < 1 || net > numnetsG) {
    Tcl_SetResult(interp, const_cast<char *>("no such net"), TCL_STATIC);
    return 0;
  }
  return net;
}

void prepare() {
  tiledata_routing_init(0, 1);
  virtual_pin_assignment(nullptr);
}

// icreroute / icroutenet <net> [depth]: the net ripped up and routed again.
int reroute_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2) return TCL_ERROR;
  int net = net_word(interp, argv[1]);
  if (!net) return TCL_ERROR;
  int depth = argc > 2 ? std::atoi(argv[2]) : 0;
  prepare();
  return answer(interp, reroute_net(net, depth, 0x8, nullptr, nullptr));
}

// icrouteable <net>: 1 when the net cannot be routed.
int routeable_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2) return TCL_ERROR;
  int net = net_word(interp, argv[1]);
  if (!net) return TCL_ERROR;
  prepare();
  return answer(interp, non_routeable(net, nullptr));
}

// icdelete_net <net>|-1 [-thorough]
int delete_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2) return TCL_ERROR;
  int net = std::strcmp(argv[1], "-1") == 0 ? -1 : net_word(interp, argv[1]);
  if (!net) return TCL_ERROR;
  delete_net(net, argc > 2 && std::strncmp(argv[2], "-tho", 4) == 0);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// icstrap <net> <x1> <y1> <x2> <y2> <layer> <other layer>: the area (user
// units) filled with vias between the two layers; answers whether any fits.
int strap_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc != 8) return TCL_ERROR;
  int net = net_word(interp, argv[1]);
  if (!net) return TCL_ERROR;
  YRECT area = {Yscale_in(std::atof(argv[2])), Yscale_in(std::atof(argv[3])), Yscale_in(std::atof(argv[4])),
                Yscale_in(std::atof(argv[5]))};
  prepare();
  return answer(interp, strap_router(&area, std::atoi(argv[6]), std::atoi(argv[7]), net, nullptr, 0));
}

// probe_critical <name>...: the names put into the critical-net table.
int critical_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (!ICnet_priorityG) ICnet_priorityG = Yhash_init(4);
  for (int i = 1; i < argc; i++) Yhash_insert(ICnet_priorityG, strdup(argv[i]), reinterpret_cast<void *>(1));
  return answer(interp, argc - 1);
}

// probe_maze_router <max unconnected depth>: the maze pass; answers the
// nets left unconnected.
int maze_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc > 1) max_unc_levelG = std::atoi(argv[1]);
  maze_router();
  int open = 0;
  for (int n = 1; n <= numnetsG; n++) open += rnet(n)->npins >= 2 && net_unconnected_pinsG(n, 0) != 0;
  return answer(interp, open);
}

// probe_unconnected: the names of the nets of two or more pins not connected.
int unconnected_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  for (int n = 1; n <= numnetsG; n++)
    if (rnet(n)->npins >= 2 && net_unconnected_pinsG(n, 0) != 0)
      Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(netarrayG[n]->name, -1));
  Tcl_SetObjResult(interp, list);
  return TCL_OK;
}

}  // namespace

extern "C" int Passesprobe_Init(Tcl_Interp *interp) {
  Tcl_CreateCommand(interp, "icreroute", reroute_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icroutenet", reroute_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icrouteable", routeable_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icdelete_net", delete_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icstrap", strap_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_critical", critical_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_maze_router", maze_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_unconnected", unconnected_cmd, nullptr, nullptr);
  return TCL_OK;
}
