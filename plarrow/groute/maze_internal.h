// The maze search's own records, shared by the search and the path it
// hands on.
#pragma once
#include <vector>

#include "groute.h"

constexpr double kMazeInf = 8796093022208.0;  // 2^43
constexpr double kMazeEps = 1e-5;

struct MAZESEARCH;

// One search node.
struct ASTARNODE {
  MAZESEARCH *search;
  RNODE *node;
  ASTARNODE *parent;
  int direction;  // 0 north, 1 south, 2 east, 3 west, 4 up, 5 down, 6 start, 7 target, 8 undetermined
  double g, b, h;
  double reach[4];  // x1 y1 x2 y2
  double tbox[4];   // the chosen target's box in the node's region; a target's own box
  ASTARNODE *target;
  ASTARNODE *ring;  // the next node at the same region-graph node
  ASTARNODE *list;  // the node made before it
  double *hrun, *vrun;  // per routing layer, while a limit is enabled
};

// The state of one search.
struct MAZESEARCH {
  int net;
  RNODE *path;
  std::vector<RNODE *> sources, targets;
  long limit, count;
  double cost;  // the goal's key, the found path's cost; -1 for none
  std::vector<ASTARNODE *> open;  // a binary heap
  std::vector<ASTARNODE *> starts;
  ASTARNODE *expanding;
  ASTARNODE *list;
  unsigned id;  // stamps the region-graph nodes this search files at
  bool trees;   // targets found through the per-layer trees
};

// Lays the path of a search node's parent chain through the region-graph
// nodes; answers its head (the goal end).
RNODE *determine_routing_path(ASTARNODE *goal, MAZESEARCH *search);
