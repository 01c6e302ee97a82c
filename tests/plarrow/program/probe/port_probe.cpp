// A probe the program tests load into a running global router (Tcl's
// load): the usable ports the design input left each model pin, for a
// comparison with the library's pin shapes outside the program, the port
// combinations its column selection scored, the over-the-cell feed
// positions of a row of cells the probe places, the mode words, the
// instances' positions as the placement left them, the first Steiner
// trees, the densities and region-graph searches over them, the feed
// pins and trees a pass leaves, and what the area minimisation changes.
// Its symbols come from the global router itself.
#include <tcl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "driver.h"
#include "fhunlap.h"
#include "graphics.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "ygraph.h"
#include "ymalloc.h"
#include "ynetlist.h"
#include "yrbtree.h"
#include "yrow.h"
#include "rules.h"
#include "yscale.h"
#include "ytechno.h"

namespace {

// probe_ports: one line per usable port of every used standard-kind model
// version, "MODEL PIN LAYER PINLAYER x y ...", the points in user units from
// the lower left corner of the version's boundary, PINLAYER 1 when the
// port's layer is a pin layer.  probe_port_origins: the same lines with the
// points of the shape each port stands for (an edge port's origin).
std::string port_lines(bool origins) {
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
        const YPORT *shape = origins ? real_port(port) : port;
        for (int i = 1; i <= shape->numpts; i++)
          out += " " + user_units(shape->x[i] - left) + " " + user_units(shape->y[i] - bottom);
        out += "\n";
      }
  }
  return out;
}

int ports_cmd(ClientData origins, Tcl_Interp *interp, int, const char *[]) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(port_lines(origins != nullptr).c_str(), -1));
  return TCL_OK;
}

// probe_prerouting: the prerouting pseudo instance and its model, then
// one line per pin, "PIN NET PORTS", and one per shape of its port,
// "  LAYER x1 y1 x2 y2" (the shape's box in user units, the port's own
// shape first).
std::string box_line(int layer, const double *x, const double *y, int n) {
  const char *name = layer > 0 ? Yreadpar_id2layer(layer) : nullptr;
  const auto [x1, x2] = std::minmax_element(x + 1, x + n + 1);
  const auto [y1, y2] = std::minmax_element(y + 1, y + n + 1);
  return std::string("  ") + (name ? name : "none") + " " + user_units(*x1) + " " + user_units(*y1) + " " +
         user_units(*x2) + " " + user_units(*y2) + "\n";
}

int prerouting_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  const YINST *inst = ICprerouting_inst();
  if (!inst) return Tcl_SetResult(interp, const_cast<char *>("none"), TCL_STATIC), TCL_OK;
  char head[160];
  std::snprintf(head, sizeof head, "%s %s %s 0x%x\n", inst->name, inst->model->name, inst->model->version_name,
                inst->model->type);
  std::string out = head;
  for (const YGPIN *pin = inst->pins; pin; pin = pin->next) {
    int ports = 0;
    for (const YPORT *port = pin->mpin->ports; port; port = port->next) ports++;
    out += std::string(pin->mpin->name) + " " + netarrayG[pin->net]->name + " " + std::to_string(ports) +
           (netarrayG[pin->net]->pins == pin ? " head" : "") + "\n";
    for (const YPORT *port = pin->mpin->ports; port; port = port->next) {
      out += box_line(port->layer, port->x, port->y, port->numpts);
      for (const YPGEOM *g = port->pgeom; g; g = g->next)
        if (g->kind == 0) out += box_line(g->layer, g->x, g->y, g->count);
    }
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

// probe_site_rows: one line per row, "ROW LEFT BOTTOM RIGHT TOP SITES X Y",
// the row's box, its site count and its first site's corner in user units.
int site_rows_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  std::string out;
  for (int m = 1; m <= numRowsG; m++) {
    const YBLOCK *b = barrayG[m];
    const bool sites = m < static_cast<int>(sitesG.size()) && sites_countG[m] > 0;
    out += std::to_string(m) + " " + user_units(b->left) + " " + user_units(b->bottom) + " " + user_units(b->right) +
           " " + user_units(b->top) + " " + std::to_string(sites ? sites_countG[m] : 0);
    if (sites) out += " " + user_units(sitesG[m][1]->x) + " " + user_units(sitesG[m][1]->y);
    out += "\n";
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

// probe_member_rows: the rows as cut, before side-by-side rows join into
// super rows: one line per member row, "SUPER LEFT BOTTOM RIGHT TOP", in
// user units.
int member_rows_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  std::string out;
  for (int s = 1; s <= superRowsG; s++)
    for (int i = 0; i < sarrayG[s].count; i++) {
      const YBLOCK *b = sarrayG[s].rows[i];
      out += std::to_string(s) + " " + user_units(b->left) + " " + user_units(b->bottom) + " " + user_units(b->right) +
             " " + user_units(b->top) + "\n";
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
// the row on the layer, in user units, its row as the one region there is,
// the feed obstacles built around the search as feed assignment builds them.
int otc_feeds_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc != 3) return TCL_ERROR;
  static RREGION region{};
  static RREGION *table[2] = {nullptr, &region};
  region.type = REGION_ROW;
  region.row = static_cast<unsigned>(std::atoi(argv[2]));
  regionsG = table;
  num_regsG = 1;
  std::string positions;
  build_feed_obstacles();
  add_otc_feeds(1, Yreadpar_layer2id(argv[1]), otc_row_cells(), &positions, [](int x, int, int, void *data) {
    *static_cast<std::string *>(data) += (static_cast<std::string *>(data)->empty() ? "" : " ") + user_units(x);
  });
  free_feed_obstacles();
  regionsG = nullptr;
  num_regsG = 0;
  Tcl_SetObjResult(interp, Tcl_NewStringObj(positions.c_str(), -1));
  return TCL_OK;
}

// probe_feed_slide <x>...: cells f1, f2, ... of row 1's feed model added
// with their centres at the x (user units) and their feed pins given to
// net 1, then the cells whose feeds lie on obstacles moved off them; "name
// x" per cell of the row in order, x its centre in user units.
int feed_slide_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  YMODEL *feed = argc >= 2 && numRowsG >= 1 ? find_feed(1) : nullptr;
  if (!feed) return TCL_ERROR;
  FHunlap_free_info(FHunlap_build_row_trees(0));
  for (int i = 1; i < argc; i++) {
    const std::string name = "f" + std::to_string(i);
    YINST *inst = add_extra_feed(name.c_str(), feed, 1, static_cast<int>(Yscale_in(std::atof(argv[i]))));
    auto *pin = YCALLOC(1, PGPIN);
    pin->mpin = feed->pins, pin->net = 1, pin->inst = inst, pin->row = 1;
    Ynetlist_add_to_inst(pin);
  }
  move_feed_cells_off_prerouting();
  std::string out;
  for (YINST *c : FHunlap_row_cells(row_treesG[1])) out += std::string(c->name) + " " + user_units(c->x) + "\n";
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

// probe_modes: the mode words, "rmode R umode U vmode V" in hex, and the
// window's update switch, "update 0|1".
int modes_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  char text[112];
  snprintf(text, sizeof text, "rmode %#x umode %#x vmode %#x update %d", unsigned(rmodeG), unsigned(umodeG),
           unsigned(vmodeG), (draw_switches & DRAW_UPDATE) ? 1 : 0);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
  return TCL_OK;
}

// probe_combinations: the port combinations the column selection scored.
int combinations_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  Tcl_SetObjResult(interp, Tcl_NewLongObj(multi_pin_combinationsG));
  return TCL_OK;
}

// probe_instances [placement]: "name x y" per instance, the position in
// internal units, after the line "scale S"; with a placement file, the
// positions as its lines place them (read again, before any legalising).
int instances_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 2) {
    FILE *in = fopen(argv[1], "r");
    if (!in) return Tcl_SetResult(interp, const_cast<char *>("probe_instances: no such file"), TCL_STATIC), TCL_ERROR;
    PLACEREAD state{};
    state.file = argv[1];
    read_placement_lines(in, &state);
    fclose(in);
  }
  std::string out = "scale " + std::to_string(Yscale_get()) + "\n";
  for (int i = 1; i <= numinstsG; i++) {
    const YINST *inst = instarrayG[i];
    char line[64];
    snprintf(line, sizeof line, " %.0f %.0f\n", inst->x, inst->y);
    out += std::string(inst->name) + line;
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

// probe_index: "N M", the instances and how many of them instnum_update
// filed at a position in instarrayG other than their own.
int index_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  int wrong = 0;
  for (int i = 1; i <= numinstsG; i++) wrong += inst_index(instarrayG[i]) != i;
  const std::string out = std::to_string(numinstsG) + " " + std::to_string(wrong);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

// probe_trees: the first Steiner tree of every net over the routing
// regions: "net NAME LENGTH" (the wire length the reports add up) and one
// line "seg x1 y1 x2 y2 K1 K2" per segment, the ends at their ports in
// internal units, K "p<n>" for a pin and "s<n>" for a Steiner point.
int trees_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  compact_init();
  setup_routing_regions();
  steiner();
  std::string out;
  std::vector<YGPIN *> seen;
  auto key = [&](YGPIN *node) {
    auto at = std::find(seen.begin(), seen.end(), node);
    if (at == seen.end()) at = seen.insert(seen.end(), node);
    return std::string(is_steiner(node) ? "s" : "p") + std::to_string(at - seen.begin());
  };
  for (int n = 1; n <= numnetsG; n++) {
    if (!netsegHeadG[n]) continue;
    double x = 0, y = 0;
    steiner_wire_length(n, &x, &y);
    char line[160];
    snprintf(line, sizeof line, "net %s %.0f\n", netarrayG[n]->name, x + y);
    out += line;
    for (SEGMENT *s = netsegHeadG[n]; s; s = s->next) {
      int p1, p2, x1, y1, x2, y2;
      segment_ports(s, &p1, &p2);
      find_port_pos(s->node1, p1, &x1, &y1);
      find_port_pos(s->node2, p2, &x2, &y2);
      snprintf(line, sizeof line, "seg %d %d %d %d ", x1, y1, x2, y2);
      out += line + key(s->node1) + " " + key(s->node2) + "\n";
    }
  }
  free_steiner_trees();
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

// The searches' random numbers: one sequence from 66 on.
struct Draws {
  unsigned seed = 66;
  unsigned operator()() { return (seed = seed * 1103515245u + 12345u) >> 8; }
};

// A region-graph node made one end of a search of net 1, a required node
// of a group of its own: it holds the pin `*pin` (then the next of the
// net's pins) with the port box given.
void search_end(YGRAPH *g, RNODE *n, YGPIN **pin, const double *box) {
  std::copy(box, box + 4, n->box);
  n->search_stamp = search_stamp();
  n->pin = *pin, n->pin_stamp = pin_stamp();
  n->flags = static_cast<unsigned char>((n->flags & ~RNODE_PORT) | 1);
  if ((*pin)->netnext) *pin = (*pin)->netnext;
  Ygraph_nodeRequired(g, n->gnode, nullptr, nullptr);
}

// Draws the two ends of the next search among the nodes and opens the
// search with no required node; false when both draws give one node.
bool next_pair(YGRAPH *g, const std::vector<RNODE *> &nodes, Draws &next, RNODE **a, RNODE **b) {
  *a = nodes[next() % nodes.size()], *b = nodes[next() % nodes.size()];
  if (*a == *b) return false;
  rgraph_new_search();
  Ygraph_clearRequired(g);
  return true;
}

// probe_engine PAIRS: the first trees counted into the region densities and
// optimised by switching (the program prints its track verification), then
// the region graph as "edge A B" lines of node numbers (layer + layers x
// (region - 1)), the region node of every pin's first port as "pin A",
// and PAIRS searches between random region nodes of net 1's
// two groups, "pair A B RESULT" each; the searches' path checks report
// pieces outside their regions.
int engine_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 0;
  compact_init();
  setup_routing_regions();
  steiner();
  setup_region_grid();
  initialize_gr_cost();
  switchable_segment_opt();
  std::string out;
  YGRAPH *g = rgraphG->graph;
  auto number = [](YGRAPHNODE *n) { return int(static_cast<RNODE *>(n->data) - rgraphG->nodes.data()); };
  for (int i = 1; i <= g->num_edges; i++)
    out += "edge " + std::to_string(number(g->edges[i]->node1)) + " " + std::to_string(number(g->edges[i]->node2)) + "\n";
  // The region node of every pin's first port ("pin A").
  for (int net = 1; net <= numnetsG; net++)
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
      int x, y;
      const int region = find_port_pos(p, 1, &x, &y), layer = p->mpin ? port_layer(p->mpin, 1) : -1;
      if (region > 0 && layer >= 1 && layer <= region_layers())
        out += "pin " + std::to_string(region_node(region, layer) - rgraphG->nodes.data()) + "\n";
    }
  std::vector<RNODE *> nodes;
  for (RNODE &n : rgraphG->nodes)
    if (n.gnode && n.region) nodes.push_back(&n);
  Draws next;
  for (int i = 0; i < pairs && nodes.size() > 1; i++) {
    RNODE *a, *b;
    if (!next_pair(g, nodes, next, &a, &b)) continue;
    // Each end holds one of net 1's first two pins, its region its port
    // box: the path found becomes a segment between them.
    YGPIN *pin = netarrayG[1]->pins;
    for (RNODE *n : {a, b}) {
      const RREGION *r = regionsG[n->region];
      const double box[4] = {r->x1, r->y1, r->x2, r->y2};
      search_end(g, n, &pin, box);
    }
    const int result = maze_steiner_route(g, 1, nullptr, nullptr);
    out += "pair " + std::to_string(a - rgraphG->nodes.data()) + " " + std::to_string(b - rgraphG->nodes.data()) + " " +
           std::to_string(result) + "\n";
  }
  free_steiner_trees();
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

// probe_maze_costs PAIRS [K M]...: the searches of two-pin nets on the
// region graph laid open for an outside shortest-path check.  The graph:
// "via V", "layer L DIRECTION PITCH FLAG" (FLAG: preferred direction
// enforced), "node N REGION LAYER x1 y1 x2 y2" (the region's box), "edge A
// B", and "barred A B" for every move the search may not make (into or out
// of a macro or pad region on an enforced layer, of a pad ring strip on
// any layer; the pairs' ends lie elsewhere, so the set is the same for
// all).  Then, for every cost
// setting (the wrong-way and extra factors K and M of every layer; 0 0
// when none is given), "costs K M" and PAIRS searches between random
// nodes, each end given a random port box in its region: "pair A B RESULT
// COST" (COST the search's path cost), "port N x1 y1 x2 y2" for both ends
// and the path from the goal end, "step N VIA ENTRYX ENTRYY EXITX EXITY".
int maze_costs_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 0;
  std::vector<std::pair<double, double>> settings;
  for (int i = 2; i + 1 < argc; i += 2) settings.push_back({std::atof(argv[i]), std::atof(argv[i + 1])});
  if (settings.empty()) settings.push_back({0, 0});
  compact_init();
  setup_routing_regions();
  steiner();
  setup_region_grid();
  initialize_gr_cost();
  YGRAPH *g = rgraphG->graph;
  auto number = [](const RNODE *n) { return std::to_string(n - rgraphG->nodes.data()); };
  auto text = [](double v) {
    char b[32];
    snprintf(b, sizeof b, " %.17g", v);
    return std::string(b);
  };
  auto hard = [](const RNODE *n) {
    const int type = regionsG[n->region]->type;
    return type == REGION_MACRO || type == REGION_PAD;
  };
  const int layers = region_layers();
  const bool enforced = !(rmodeG & 0x200);
  std::string out = "via" + text(via_costG) + "\n";
  for (int l = 1; l <= layers; l++)
    out += "layer " + std::to_string(l) + " " + std::to_string(techG->direction[l]) + text(techG->pitch[l]) + " " +
           std::to_string(enforced) + "\n";
  std::vector<RNODE *> nodes;
  for (RNODE &n : rgraphG->nodes) {
    if (!n.gnode || !n.region) continue;
    const RREGION *r = regionsG[n.region];
    out += "node " + number(&n) + " " + std::to_string(n.region) + " " + std::to_string(n.layer) + text(r->x1) +
           text(r->y1) + text(r->x2) + text(r->y2) + "\n";
    if (!hard(&n)) nodes.push_back(&n);
  }
  rgraph_new_search();
  maze_costsG.assign(layers + 1, MAZELAYERCOST{0, 0, -1.0, -1.0, -1.0, enforced});
  for (int i = 1; i <= g->num_edges; i++) {
    auto *a = static_cast<RNODE *>(g->edges[i]->node1->data), *b = static_cast<RNODE *>(g->edges[i]->node2->data);
    out += "edge " + number(a) + " " + number(b) + "\n";
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}})
      if (from->region != to->region && barred_step(from, to))
        out += "barred " + number(from) + " " + number(to) + "\n";
  }
  Draws next;
  auto within = [&](double lo, double hi) { return lo + double(next() % (1 + unsigned(hi - lo))); };
  for (auto [k, m] : settings) {
    maze_costsG.assign(layers + 1, MAZELAYERCOST{k, m, -1.0, -1.0, -1.0, enforced});
    out += "costs" + text(k) + text(m) + "\n";
    next = Draws{};  // the same pairs for every setting
    for (int i = 0; i < pairs && nodes.size() > 1; i++) {
      RNODE *a, *b;
      if (!next_pair(g, nodes, next, &a, &b)) continue;
      YGPIN *pin = netarrayG[1]->pins;
      std::string ports;
      for (RNODE *n : {a, b}) {
        const RREGION *r = regionsG[n->region];
        const double x[2] = {within(r->x1, r->x2), within(r->x1, r->x2)};
        const double y[2] = {within(r->y1, r->y2), within(r->y1, r->y2)};
        const double box[4] = {std::min(x[0], x[1]), std::min(y[0], y[1]), std::max(x[0], x[1]), std::max(y[0], y[1])};
        search_end(g, n, &pin, box);
        ports += "port " + number(n) + text(n->box[0]) + text(n->box[1]) + text(n->box[2]) + text(n->box[3]) + "\n";
      }
      const int result = maze_steiner_route(g, 1, nullptr, nullptr);
      out += "pair " + number(a) + " " + number(b) + " " + std::to_string(result) + text(maze_last_cost()) + "\n" + ports;
      if (result != 1) continue;
      // The source is the first end in node order; the path starts at the other.
      RNODE *head = compare_nlayer_nodes(a, b) < 0 ? b : a;
      for (RNODE *n = head; n; n = n->next)
        out += "step " + number(n) + " " + std::to_string(int(n->via)) + text(n->entry_x) + text(n->entry_y) +
               text(n->exit_x) + text(n->exit_y) + "\n";
    }
  }
  free_steiner_trees();
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

// probe_port_tables: the pins of the routed nets; how many of them have
// every port in a region on a routing layer and how many ports of pins in
// rows lie in a row's region (not in a channel a wire reaches them from),
// first as the positions read without tables give them, then from the
// tables; the table ports outside their region's box (edges included);
// the regions as "region INDEX TYPE X1 Y1 X2 Y2" lines in user units.  The
// grid build after the tables reports any port it cannot map and ends the
// run.
int port_tables_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  compact_init();
  setup_routing_regions();
  steiner();
  int in_rows = 0;
  auto placed = [&in_rows] {
    int n = 0;
    in_rows = 0;
    for (int net = 1; net <= numnetsG; net++)
      for (YGPIN *p = netarrayG[net]->pins; p && !(netarrayG[net]->flags & NET_NO_ROUTE); p = p->netnext) {
        if (!p->inst || !p->mpin || otc_fixed_pin(p)) continue;
        bool all = mpin_num_ports(p->mpin) > 0;
        for (int k = 1; k <= mpin_num_ports(p->mpin); k++) {
          int x, y;
          const int r = find_port_pos(p, k, &x, &y);
          const int l = pinports_validG ? pgpin(p)->ports[k].layer : port_layer(p->mpin, k);
          all = all && r > 0 && l >= 1 && l <= region_layers();
          in_rows += pgpin(p)->row && r > 0 && regionsG[r]->type == REGION_ROW;
        }
        n += all;
      }
    return n;
  };
  const int before = placed(), rows_before = in_rows;
  setup_port_info();
  const int after = placed(), rows_after = in_rows;
  setup_detail_gr();
  int pins = 0, outside = 0;
  for (int net = 1; net <= numnetsG; net++)
    for (YGPIN *p = netarrayG[net]->pins; p && !(netarrayG[net]->flags & NET_NO_ROUTE); p = p->netnext) {
      if (!p->inst || !p->mpin || otc_fixed_pin(p)) continue;
      pins++;
      for (int k = 1; k <= pgpin(p)->numports; k++) {
        const PINPORT &e = pgpin(p)->ports[k];
        const RREGION *g = e.region > 0 ? regionsG[e.region] : nullptr;
        outside += !g || e.x < g->x1 || e.x > g->x2 || e.y < g->y1 || e.y > g->y2;
      }
    }
  char line[160];
  std::snprintf(line, sizeof line, "pins %d before %d after %d in_rows %d %d outside %d\n", pins, before, after,
                rows_before, rows_after, outside);
  std::string out = line;
  const double scale = Yscale_get();
  for (int i = 1; i <= num_regsG; i++) {
    const RREGION *g = regionsG[i];
    std::snprintf(line, sizeof line, "region %d %c %.4f %.4f %.4f %.4f\n", i, g->type, g->x1 / scale,
                  g->y1 / scale, g->x2 / scale, g->y2 / scale);
    out += line;
  }
  free_changrid();
  free_routing_ports(1);
  free_globe_mem(1);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

// probe_pass: one pass as icglobal_route runs it and, before its memory is
// freed, the nets as it leaves them, a line each:
//   F net instance model-pin place  a feed pin (the place along the row for
//                                   an over-the-cell feed pin, the one pin
//                                   of a row's instance standing for every
//                                   place; else 0)
//   P net node                      a pin of the net
//   C net node                      a complex Steiner point of the net
//   S net node node                 a segment of the net's tree
// nodes numbered in the order they are met.
int pass_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  compact_init();
  rebuild_nextpin();
  globe();
  std::string out;
  std::map<const YGPIN *, int> ids;
  auto id = [&](const YGPIN *n) { return std::to_string(ids.try_emplace(n, static_cast<int>(ids.size()) + 1).first->second); };
  for (int net = 1; net <= numnetsG; net++) {
    const std::string name = netarrayG[net]->name;
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
      if (is_steiner(p)) continue;
      out += "P " + name + " " + id(p) + "\n";
      if (p->inst && p->mpin && (p->mpin->type & 0xf) == 8)
        out += "F " + name + " " + p->inst->name + " " + p->mpin->name + " " +
               std::to_string(otc_fixed_pin(p) ? otc_along(p) : 0) + "\n";
    }
    for (STEINERCELL *c = steinerHeadG ? steinerHeadG[net] : nullptr; c; c = c->next)
      if (c->node->mpin == &cstptG) out += "C " + name + " " + id(c->node) + "\n";
    for (SEGMENT *s = netsegHeadG ? netsegHeadG[net] : nullptr; s; s = s->next)
      out += "S " + name + " " + id(s->node1) + " " + id(s->node2) + "\n";
  }
  free_globe_mem(1);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

// The routes of every net: each segment's ends, ports, flags and pieces.
std::string route_text() {
  std::string out;
  for (int net = 1; net <= numnetsG; net++)
    for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
      int p1, p2, x1, y1, x2, y2;
      segment_ports(s, &p1, &p2);
      find_port_pos(s->node1, p1, &x1, &y1);
      find_port_pos(s->node2, p2, &x2, &y2);
      out += std::to_string(net) + ": " + std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) +
             "," + std::to_string(y2) + " " + std::to_string(seg_state(s));
      if (const std::vector<RSEG *> *route = cseg_route(s->cseg))
        for (const RSEG *p : *route)
          out += " " + std::to_string(p->word) + ":" + std::to_string(p->x1) + "," + std::to_string(p->y1) + "," +
                 std::to_string(p->x2) + "," + std::to_string(p->y2);
      out += "\n";
    }
  return out;
}

std::string density_text() {
  std::string out;
  for (const auto &layers : routing_gridG)
    for (const auto &g : layers)
      for (const GRIDENTRY &e : g) out += std::to_string(e.density) + "/" + std::to_string(e.width) + " ";
  return out;
}

double core_area() {
  COREPATHS p{};
  calc_core_area(&p);
  const double a = p.xextent * p.yextent;
  free_core_paths(&p);
  return a;
}

// probe_area_min: the first half of a pass up to the segment
// optimisation, then the area minimisation: "area BEFORE AFTER routes
// same|changed recount same|differs connected BEFORE AFTER", the areas of
// the core's fixed compaction, whether the routes changed, whether the
// densities it left equal a recount from the segments, and the nets whose
// trees join their pins before and after.
int area_min_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  compact_init();
  rebuild_nextpin();
  area_optimizeG = 1;
  setup_routing_regions();
  steiner();
  project_io_pins();
  setup_region_grid();
  initialize_gr_cost();
  switchable_segment_opt();
  auto connected = [] {
    int n = 0;
    void *where = nullptr;
    for (int net = 1; net <= numnetsG; net++) n += netsegHeadG[net] && !check_net_connectivity(net, &where, 0);
    return n;
  };
  const double area0 = core_area();
  const std::string routes0 = route_text();
  const int joined0 = connected();
  area_minimization();
  const double area1 = core_area();
  const std::string routes1 = route_text(), kept = density_text();
  const int joined1 = connected();
  routing_cost(0);
  char line[200];
  std::snprintf(line, sizeof line, "area %.0f %.0f routes %s recount %s connected %d %d", area0, area1,
                routes0 == routes1 ? "same" : "changed", kept == density_text() ? "same" : "differs", joined0, joined1);
  free_globe_mem(1);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(line, -1));
  return TCL_OK;
}

}  // namespace

// probe_feed_dump: every slice of the feedthrough assignment that follows
// appends its cost matrix and least total to feed_slices.txt.
int feed_dump_cmd(ClientData, Tcl_Interp *, int, const char *[]) {
  feed_dump_matricesG = 1;
  std::remove(feed_dump_fileG);
  return TCL_OK;
}

extern "C" int Portprobe_Init(Tcl_Interp *interp) {
  Tcl_CreateCommand(interp, "probe_feed_dump", feed_dump_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_ports", ports_cmd, nullptr, nullptr);
  static int origins = 1;
  Tcl_CreateCommand(interp, "probe_port_origins", ports_cmd, &origins, nullptr);
  Tcl_CreateCommand(interp, "probe_combinations", combinations_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_place", place_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_prerouting", prerouting_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_site_rows", site_rows_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_member_rows", member_rows_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_modes", modes_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_otc_feeds", otc_feeds_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_feed_slide", feed_slide_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_instances", instances_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_index", index_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_trees", trees_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_engine", engine_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_maze_costs", maze_costs_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_pass", pass_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_area_min", area_min_cmd, nullptr, nullptr);
  Tcl_CreateCommand(interp, "probe_port_tables", port_tables_cmd, nullptr, nullptr);
  return TCL_OK;
}
