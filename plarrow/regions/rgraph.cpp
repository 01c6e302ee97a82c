// The region graph: one node per region and routing layer, edges between
// adjacent layers of a region and between abutting regions where the
// layer's direction crosses their common side; the stamps, multi nodes and
// restore records of one net's search over it.
#include <cstdint>
#include <deque>

#include "regions.h"
#include "sapad.h"
#include "ygraph.h"
#include "ymessage.h"
#include "ytechno.h"

// Keeps a routing graph that outlives single nets and lends it to one net's search at a time.
// build_rgraph makes the lasting nodes and edges from the region plane. A search begins with
// rgraph_new_search, then adds multi nodes from a fixed pool and adds or detaches edges, noting
// the edits on a restore deck. rgraph_restore plays that deck backwards and must run before the
// next rgraph_new_search, which empties the deck and reuses the pool's slots.
RGRAPH *rgraphG;

namespace {

struct {
  // The slots available and the slots taken by the current search; slot 0 stays unused.
  int capacity = 0, count = 0;
  std::deque<RNODE> nodes;  // 1-based; growing keeps the records in place
  bool made = false;
} poolG;

// Edits of the current search, oldest first; rgraph_restore takes them from the back.
std::vector<RESTORE> restoreG;
int area_costG;
double cost_scaleG;
// A node's stamp counts only while it equals the current one, so advancing these invalidates the
// marks without visiting the nodes.
unsigned short search_stampG, pin_stampG;

void *code_word(int code) { return reinterpret_cast<void *>(intptr_t(code)); }

// Called by the graph to record a path step, translated here from graph nodes to the RNODE records
// they carry.
void copy_predecessor(YGRAPH *, YGRAPHNODE *pred, YGRAPHNODE *node) {
  static_cast<RNODE *>(node->data)->predecessor = pred ? static_cast<RNODE *>(pred->data) : nullptr;
}

int layers() { return region_layers(); }

bool blocked(int region) { return regionsG[region]->type == REGION_BLOCKED; }

// Blocked regions are returned too, so each caller has to filter them.
RREGION *tile_region(YTILE *t) {
  return tile_tag(region_planeG, t) ? reinterpret_cast<RREGION *>(t->data) : nullptr;
}

// The non-blocked regions along one side of a region (direction codes).
std::vector<RREGION *> abutting(int region, int direction) {
  static const TileSide kSide[] = {SIDE_TOP, SIDE_TOP, SIDE_BOTTOM, SIDE_RIGHT, SIDE_LEFT};
  std::vector<RREGION *> out;
  // A code outside the four sides, such as a layer direction, yields an empty list.
  if (direction < DIR_ABOVE || direction > DIR_LEFT || !regionsG[region]->tile) return out;
  for (YTILE *t : side_tiles(region_planeG, regionsG[region]->tile, kSide[direction]))
    if (RREGION *n = tile_region(t); n && n->type != REGION_BLOCKED) out.push_back(n);
  return out;
}

// One stamp advanced; on the wrap the stamps of the region nodes clear.
unsigned short advance(unsigned short stamp, unsigned short RNODE::*field) {
  // 65535 is never handed out: after 65534 the region nodes are cleared and counting resumes at 1,
  // since old marks could match again. 0 stays the value of an unmarked node. Pool nodes need no
  // clearing because they are reset when taken.
  if (++stamp != 65535) return stamp;
  if (rgraphG)
    for (RNODE &n : rgraphG->nodes) n.*field = 0;
  return 1;
}

}  // namespace

// Gives the graph its node identity. A multi node has a nonzero sequence, so it stays distinct
// from the region node of the same region and layer.
int compare_nlayer_nodes(const void *a, const void *b) {
  const auto *x = static_cast<const RNODE *>(a), *y = static_cast<const RNODE *>(b);
  if (x->region != y->region) return x->region - y->region;
  if (x->layer != y->layer) return int(x->layer) - int(y->layer);
  return x->sequence - y->sequence;
}

// With 3 layers, layer 1 of region 2 is at 1 + 3 * 1 = 4. A blocked region has a record here too,
// but its gnode is null.
RNODE *region_node(int region, int layer) { return &rgraphG->nodes[layer + layers() * (region - 1)]; }

std::vector<RESTORE> &restore_deck() { return restoreG; }
unsigned short search_stamp() { return search_stampG; }
unsigned short pin_stamp() { return pin_stampG; }

void free_rgraph() {
  if (!rgraphG) return;
  Ygraph_free(rgraphG->graph, nullptr, nullptr);
  delete rgraphG;
  rgraphG = nullptr;
  // Also clears `made`, which lets build_rgraph set up a new pool.
  poolG = {};  // the multi nodes were nodes of that graph
}

void rgraph_create_edge(RGRAPH *graph, int, int first, int second, int, int code) {
  YGRAPHNODE *a = graph->nodes[first].gnode, *b = graph->nodes[second].gnode;
  if (!a || !b) {
    Ymessage_print(YMSG_ERROR, "rgraph_create_edge", "Could not find nodes of edge\n");
    return;
  }
  // A pair of abutting regions comes up twice, once from each region's sides; an edge that is
  // found keeps the code it was made with.
  if (Ygraph_edgeFindByNodes(graph->graph, a, b)) return;
  if (!Ygraph_edgeInsertByNodes(graph->graph, code_word(code), 0.0, a, b))
    Ymessage_print(YMSG_ERROR, "rgraph_create_edge", "Couldn't add edge\n");
}

void build_rgraph() {
  for (int i = 1; i <= num_regsG; i++) {
    // The boxes are copied so that later changes to a region's box leave the graph's view of it
    // intact.
    RREGION *r = regionsG[i];
    r->gx1 = r->x1, r->gy1 = r->y1, r->gx2 = r->x2, r->gy2 = r->y2;
  }
  free_rgraph();
  const int L = layers();
  rgraphG = new RGRAPH{};
  rgraphG->graph = Ygraph_init(compare_nlayer_nodes, nullptr, nullptr, 0);
  Ygraph_pred_func(rgraphG->graph, copy_predecessor);
  rgraphG->count = L * num_regsG;
  // Sized once and for all: the graph holds pointers to these records, and a reallocation would
  // leave them dangling.
  rgraphG->nodes.assign(rgraphG->count + 1, RNODE{});
  for (int r = 1; r <= num_regsG; r++) {
    if (blocked(r)) continue;
    for (int l = 1; l <= L; l++) {
      RNODE *n = region_node(r, l);
      // The keys must be set before the insertion, because the graph orders nodes by them.
      n->region = r, n->layer = static_cast<unsigned short>(l), n->sequence = 0;
      n->gnode = Ygraph_nodeInsert(rgraphG->graph, n);
    }
  }
  auto at = [L](int r, int l) { return l + L * (r - 1); };
  for (int r = 1; r <= num_regsG; r++)
    if (!blocked(r))
      for (int l = 1; l < L; l++) rgraph_create_edge(rgraphG, r, at(r, l), at(r, l + 1), 1, EDGE_LAYER);
  struct Walk {
    TileSide side;
    int bit, code;
  };
  // A layer whose direction has bit 2 crosses bottom and top sides, one with bit 1 left and right
  // sides. A layer with direction 2 therefore gets no edge to a region beside it.
  static const Walk kWalks[] = {
      {SIDE_BOTTOM, 2, EDGE_BELOW}, {SIDE_TOP, 2, EDGE_ABOVE}, {SIDE_LEFT, 1, EDGE_LEFT}, {SIDE_RIGHT, 1, EDGE_RIGHT}};
  for (int r = 1; r <= num_regsG; r++) {
    if (blocked(r) || !regionsG[r]->tile) continue;
    for (const Walk &w : kWalks)
      for (YTILE *t : side_tiles(region_planeG, regionsG[r]->tile, w.side)) {
        const RREGION *n = tile_region(t);
        if (!n || n->type == REGION_BLOCKED) continue;
        for (int l = 1; l <= L; l++)
          if (techG->direction[l] & w.bit) rgraph_create_edge(rgraphG, r, at(r, l), at(n->index, l), 0, w.code);
      }
  }
  // A pool sized before the first build is kept, since free_rgraph returns early when there is no
  // graph.
  if (!poolG.made) rgraph_grow_pool(1);
}

// Only mode 1 switches on the charge of graph_cost. The charge is ten times the core's width plus
// height: a core of 1000 by 800 gives 18000.
int route_init(int mode) {
  area_costG = mode == 1;
  cost_scaleG = ((SAcoreG[3] - SAcoreG[2]) + (SAcoreG[1] - SAcoreG[0])) * 10;
  return mode;
}

void route_finish() { area_costG = 0; }

// Charges a move between regions when either one carries the flag for the target's layer and the
// move has length along that layer's direction. Layer changes inside a region are free, and so are
// layers whose direction is neither 1 nor 2.
double graph_cost(const RNODE *from, const RNODE *to, double dx, double dy) {
  if (!area_costG || from->region == to->region) return 0.0;
  const int l = to->layer;
  const RREGION *a = regionsG[to->region], *b = regionsG[from->region];
  switch (techG->direction[l]) {
    case 2: return dy > 0 && ((a->layer_flags[l] | b->layer_flags[l]) & 0x04) ? cost_scaleG : 0.0;
    case 1: return dx > 0 && ((a->layer_flags[l] | b->layer_flags[l]) & 0x20) ? cost_scaleG : 0.0;
    default: return 0.0;
  }
}

bool mcr_valid(const RNODE *node) { return node->search_stamp == search_stampG; }

// The corner comparison only picks candidates; the side walk confirms them. If a is at x 0..100, y
// 0..10 and b at x 50..150, y 10..20, the right side is tried first, fails, and the answer is
// DIR_ABOVE. Regions that do not abut give -1.
int node_direction(const RNODE *a, const RNODE *b) {
  if (a->region == b->region) return a->layer < b->layer ? DIR_UP_LAYER : DIR_DOWN_LAYER;
  const RREGION *ra = regionsG[a->region], *rb = regionsG[b->region];
  auto among = [&](int direction) {
    for (const RREGION *n : abutting(a->region, direction))
      if (n == rb) return true;
    return false;
  };
  if (ra->x1 < rb->x1 && among(DIR_RIGHT)) return DIR_RIGHT;
  if (ra->x1 > rb->x1 && among(DIR_LEFT)) return DIR_LEFT;
  if (ra->y1 < rb->y1 && among(DIR_ABOVE)) return DIR_ABOVE;
  if (ra->y1 > rb->y1 && among(DIR_BELOW)) return DIR_BELOW;
  return -1;
}

// The pool never shrinks. Growing a deque at its end leaves existing records in place, so graph
// nodes pointing to them stay valid.
void rgraph_grow_pool(int capacity) {
  poolG.made = true;
  if (capacity <= poolG.capacity) return;
  poolG.capacity = capacity;
  poolG.nodes.resize(capacity + 1);
}

RNODE *rgraph_create_multi_node(RGRAPH *graph, int region, int layer, YGPIN *pin, int port) {
  // A full pool is an error, not a reason to grow, so rgraph_grow_pool must have provided enough
  // slots before the search.
  if (poolG.count + 1 > poolG.capacity) {
    Ymessage_print(YMSG_ERROR, "rgraph_create_multi_node", "Allocation problem\n");
    return nullptr;
  }
  const int slot = ++poolG.count;
  RNODE *n = &poolG.nodes[slot];
  // The top three flag bits survive the reuse of a slot; the split bit and the old port do not.
  const unsigned char keep = n->flags & 0xe0;
  *n = RNODE{};
  n->region = region, n->layer = static_cast<unsigned short>(layer), n->sequence = slot;
  n->pin = pin;
  n->flags = static_cast<unsigned char>(keep | (port & RNODE_PORT));
  n->pin_stamp = pin_stampG;
  n->gnode = Ygraph_nodeInsert(graph->graph, n);
  return n;
}

void rgraph_create_multi_edge(RGRAPH *graph, YGRAPHNODE *first, YGRAPHNODE *second, std::vector<RESTORE> *deck) {
  // An edge that already exists is not recorded, so the restore will not delete something this
  // call did not add.
  if (Ygraph_edgeFindByNodes(graph->graph, first, second)) return;
  if (!Ygraph_edgeInsertByNodes(graph->graph, code_word(EDGE_MULTI), 0.0, first, second)) {
    Ymessage_print(YMSG_ERROR, "rgraph_create_multi_edge", "Couldn't add edge\n");
    return;
  }
  if (deck) deck->push_back(RESTORE{first, second, EDGE_MULTI, 0});
}

// Ties the multi node to the neighbours' region nodes on the port's own layer; the edges always go
// on the shared restore deck.
void rgraph_link_port_side(RGRAPH *graph, RNODE *node, int side, RNODE *multi) {
  for (const RREGION *n : abutting(node->region, side))
    rgraph_create_multi_edge(graph, region_node(n->index, node->layer)->gnode, multi->gnode, &restoreG);
}

void rgraph_link_adjacent_layers(RGRAPH *graph, RNODE *multi, std::vector<RESTORE> *deck) {
  for (int l : {multi->layer - 1, multi->layer + 1}) {
    if (l < 1 || l > layers()) continue;
    RNODE *n = region_node(multi->region, l);
    // Split nodes are passed over, as are nodes without a place in the graph.
    if (n->flags & RNODE_SPLIT || !n->gnode) continue;
    rgraph_create_multi_edge(graph, n->gnode, multi->gnode, deck);
  }
}

void rgraph_detach_edges(RGRAPH *graph, std::vector<YGRAPHEDGE *> *edges, std::vector<RESTORE> *deck) {
  for (YGRAPHEDGE *e : *edges) {
    // The end nodes are noted before the delete because the edge cannot be read afterwards; the
    // list is then emptied of its dead pointers.
    deck->push_back(RESTORE{e->node1, e->node2, EDGE_MULTI, 1});
    Ygraph_edgeDelete(graph->graph, e, nullptr);
  }
  edges->clear();
}

void rgraph_new_search() {
  search_stampG = advance(search_stampG, &RNODE::search_stamp);
  pin_stampG = advance(pin_stampG, &RNODE::pin_stamp);
  poolG.count = 0;
  restoreG.clear();
}

void rgraph_restore() {
  YGRAPH *graph = rgraphG->graph;
  while (!restoreG.empty()) {
    const RESTORE r = restoreG.back();
    // Newest first, so each edit is undone against the graph as it stood just after that edit.
    restoreG.pop_back();
    if (r.operation == 0) {
      if (YGRAPHEDGE *e = Ygraph_edgeFindByNodes(graph, r.first, r.second)) Ygraph_edgeDelete(graph, e, nullptr);
      for (YGRAPHNODE *g : {r.first, r.second}) {
        auto *n = static_cast<RNODE *>(g->data);
        // A multi node leaves with its last edge: one with three added edges goes when the third
        // is undone. Region nodes have sequence 0 and stay. Clearing gnode marks the record as out
        // of the graph.
        if (n->sequence && n->gnode && !Ygraph_nodeDegree(g)) {
          n->gnode = nullptr;
          Ygraph_nodeDelete(graph, g, nullptr, nullptr);
        }
      }
    } else if (r.operation == 1) {
      Ygraph_edgeInsertByNodes(graph, code_word(EDGE_MULTI), 0.0, r.first, r.second);
      // With the detached edge back, neither end counts as split, so rgraph_link_adjacent_layers
      // accepts them again.
      static_cast<RNODE *>(r.first->data)->flags &= ~RNODE_SPLIT;
      static_cast<RNODE *>(r.second->data)->flags &= ~RNODE_SPLIT;
    } else {
      Ymessage_print(YMSG_ERROR, "complex_route", "Unknown restore operation.\n");
    }
  }
}
