// The node store of the channel constraint graph: the vector of node
// records, which only grows (freed records are marked and reused), the set
// of nodes that trials touched, and the node sets of the records.
#include <algorithm>
#include <iterator>
#include <utility>

#include "channel.h"
#include "yarray.h"
#include "ymalloc.h"

// Hands out graph nodes by index, counted from 1, with 1 and 2 set aside for top and bottom. A
// request either finds a freed record or enlarges the vector and the update set together, so each
// index made also fits in the set. Freeing wipes a record in place and leaves its index open for
// reuse. The node sets stay sorted without duplicates, as their binary searches and the merge
// require.
CGRAPHNODE **nodesG = nullptr;
int numnodesG = 0;
int top_nodeG = 0, bottom_nodeG = 0;
int n_fixTnodeG = 0, n_fixBnodeG = 0;
YINTERVAL **obstaclesG = nullptr;

namespace {
int nodes_madeS = 0;  // records ever made; only grows
YSET *to_updateS = nullptr;
}  // namespace

void empty_edge_tree(EdgeTree &tree) {
  for (CGRAPHEDGE *e : tree) delete e;
  tree.clear();
}

// ---------------------------------------------------------------- node sets

bool NodeSet::add(int i) {
  auto at = std::lower_bound(members.begin(), members.end(), i);
  if (at != members.end() && *at == i) return false;
  members.insert(at, i);
  count++;
  return true;
}

bool NodeSet::remove(int i) {
  auto at = std::lower_bound(members.begin(), members.end(), i);
  if (at == members.end() || *at != i) return false;
  members.erase(at);
  count--;
  return true;
}

void NodeSet::clear() {
  members.clear();
  count = 0;
}

void NodeSet::merge(const NodeSet &other) {
  if (other.members.empty()) return;
  std::vector<int> both;
  both.reserve(members.size() + other.members.size());
  std::set_union(members.begin(), members.end(), other.members.begin(), other.members.end(), std::back_inserter(both));
  members.swap(both);
  count = static_cast<int>(members.size());
}

// ---------------------------------------------------------------- node store

int node_allocate(int count) {
  // With 10 records made, a count of 10 returns the lowest free index from 3 up, or -1 if none is
  // free; a count of 15 makes 11 to 15 and returns 15.
  if (count <= nodes_madeS) {
    for (int i = 3; i <= nodes_madeS; i++)
      if (nodesG[i]->kind == NODE_FREE) return i;
    return -1;
  }
  if (!nodesG) {
    nodesG = YVECTOR_CALLOC(1, count, CGRAPHNODE *);
    top_nodeG = 1, bottom_nodeG = 2;
  } else {
    nodesG = YVECTOR_REALLOC(nodesG, 1, count, CGRAPHNODE *);
  }
  for (int i = nodes_madeS + 1; i <= count; i++) {
    nodesG[i] = new CGRAPHNODE{};
    nodesG[i]->index = i;
  }
  // The set grows in place: callers hold it across node allocations.
  YSET *grown = Yset_init(1, count);
  if (to_updateS) {
    for (int i = Yset_enumerate(to_updateS, 1); i; i = Yset_enumerate(to_updateS, 0)) Yset_add(grown, i);
    // Swapping the contents keeps pointers from nodes_to_update valid and leaves the old contents
    // in grown to be freed.
    std::swap(*to_updateS, *grown);
    Yset_free(grown);
  } else {
    to_updateS = grown;
  }
  nodes_madeS = count;
  return count;
}

int nodes_made() { return nodes_madeS; }

void node_deallocate(int index) {
  CGRAPHNODE *n = nodesG[index];
  // These counts bound the rounds in longest_paths and must be lowered before kind is overwritten.
  if (n->kind == NODE_FIX_TOP || n->kind == NODE_FIX_BOTTOM) {
    Ymalloc_free(n->fixed);
    n->fixed = nullptr;
    if (n->kind == NODE_FIX_TOP)
      n_fixTnodeG--;
    else
      n_fixBnodeG--;
  }
  n->kind = NODE_FREE;
  // Only this record's own trees are emptied; edges to it in other nodes' trees stay.
  for (EdgeTree &t : n->edges) empty_edge_tree(t);
  n->anc.clear(), n->dec.clear();
  n->flags[0] &= NA_SETTLED;
  n->flags[1] &= ~(NB_TRIAL_CYCLE | NB_MAZE);
  n->anc_w = n->dec_w = n->t_anc_w = n->t_dec_w = n->local_density = 0;
  n->low = n->high = n->bot_edge_w = n->top_edge_w = n->bot_edge_min = n->top_edge_min = 0;
  n->subnet = nullptr;
  n->anc_pred = n->dec_pred = n->t_anc_pred = n->t_dec_pred = n->visit = n->group = 0;
  // Steps down once only: if 6 is freed and then 7, the last, numnodesG ends at 6 and still covers
  // a free record.
  if (index == numnodesG) numnodesG--;
}

YSET *nodes_to_update() { return to_updateS; }

void reset_nodes_to_update() {
  if (to_updateS) Yset_empty(to_updateS);
}

