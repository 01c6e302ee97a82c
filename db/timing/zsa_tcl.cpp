// Timing-engine queries that answer in an interpreter's result: the
// sequential end points a pin reaches, and the graph's inputs or outputs.
#include <tcl.h>

#include "structure.h"
#include "zsa.h"

namespace {

// A missing instance or model pin becomes an empty string, so the list has two elements in either
// case.
Tcl_Obj *pin_pair(const YGPIN *pin) {
  Tcl_Obj *pair = Tcl_NewListObj(0, nullptr);
  Tcl_ListObjAppendElement(nullptr, pair, Tcl_NewStringObj(pin->inst ? pin->inst->name : "", -1));
  Tcl_ListObjAppendElement(nullptr, pair, Tcl_NewStringObj(pin->mpin ? pin->mpin->name : "", -1));
  return pair;
}

}  // namespace

// Searches from the pin's node, then takes the nodes left with color 2 as reached. Each sequential
// one gives a pair of start pin and end pin. All pairs go into one list, which is added to the
// result as a single element, even when empty.
void zsa_mark_sequential_endpoints(Tcl_Interp *interp, YGRAPH *graph, YGPIN *pin) {
  YGRAPHNODE *start = SAtime_pin_node(graph, pin);
  if (!start || !interp) return;
  Ygraph_dijkstra(graph, start);
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  for (int i = 1; i <= graph->num_nodes; ++i) {
    YGRAPHNODE *v = graph->nodes[i];
    ZSANODE *n = zsa_node(v);
    if (v->color != 2 || !(n->marks & ZSA_SEQUENTIAL)) continue;
    Tcl_Obj *pair = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, pair, pin_pair(pin));
    Tcl_ListObjAppendElement(nullptr, pair, pin_pair(n->pin));
    Tcl_ListObjAppendElement(nullptr, list, pair);
  }
  // Tcl forbids appending to a shared object, so a fresh copy is extended and set as the result;
  // this also keeps what the result already held.
  Tcl_Obj *result = Tcl_DuplicateObj(Tcl_GetObjResult(interp));
  Tcl_ListObjAppendElement(interp, result, list);
  Tcl_SetObjResult(interp, result);
}

// Adds its entries directly to the interpreter's result, without a list around them. The graph is
// returned even when the interpreter is null.
YGRAPH *zsa_dump_ios(Tcl_Interp *interp, int inputs, int with_net) {
  YGRAPH *graph = zsa_timing_graph();
  if (!graph || !interp) return graph;
  Tcl_Obj *result = Tcl_DuplicateObj(Tcl_GetObjResult(interp));
  for (int i = 1; i <= graph->num_nodes; ++i) {
    YGRAPHNODE *v = graph->nodes[i];
    ZSANODE *n = zsa_node(v);
    // Inputs have only outgoing edges and outputs only incoming ones, so a node without edges is
    // neither.
    const bool wanted = inputs ? v->nback == 0 && v->nadj > 0
                               : v->nadj == 0 && v->nback > 0 && !(n->marks & ZSA_SEQUENTIAL);
    if (!wanted) continue;
    Tcl_Obj *entry = pin_pair(n->pin);
    // A net number outside 1 to numnetsG gives an empty name, so the entry still has three
    // elements.
    if (with_net)
      Tcl_ListObjAppendElement(nullptr, entry,
                               Tcl_NewStringObj(n->pin->net >= 1 && n->pin->net <= numnetsG ? netarrayG[n->pin->net]->name : "", -1));
    Tcl_ListObjAppendElement(interp, result, entry);
  }
  Tcl_SetObjResult(interp, result);
  return graph;
}
