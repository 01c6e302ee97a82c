// The translator's static timing command: icsta over the timing engine of
// the design database, with the library table queries lookup and matrix.
#pragma once
#include <tcl.h>

#include <vector>

struct YGRAPH;

// What icsta init leaves: the wire capacitance of every net (1-based, in
// the engine's capacitance units) and the engine's timing graph.
struct StaState {
  std::vector<double> wire;
  YGRAPH *graph = nullptr;
};

// The handler of icsta: registered at start-up without state; icsta init
// registers it again with one.
int sta_objfunc(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
