// Inside the parasitic graph and its display: the context of tile planes
// that holds the shapes of the nets, and the RC graph of each net reported.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "ytile.h"

struct YGPIN;
struct TechVia;

// Tile kinds (bit sets: 8 marks connection nodes, 32 pin nodes).
enum : int {
  PARA_PORT = 4,         // a wire or routing rectangle; in the work and graph planes, a port
  PARA_ROUTING = 5,      // work and graph planes: every other shape
  PARA_CONNECTION = 8,   // where two pieces of a wire's centre line touch
  PARA_LANDING = 9,      // a via's landing on a routing layer
  PARA_VIA = 16,         // one rectangle of a via
  PARA_PIN = 32,         // a pin's port rectangle
  PARA_CONDUCTOR = 64,   // a conductor port's rectangle
};

// Plane kinds, as the display's switches select them.
enum : int { PARA_DISPLAY = 1, PARA_WORK = 2, PARA_GRAPH = 4 };

// The data word of a solid tile, one record per kind, layer, net and object.
struct ParaTileData {
  YGPIN *pin;           // a port's instance pin (routing layers)
  const TechVia *via;   // a via's record (its shapes, or a port on a cut layer)
  int net;
  int kind;
  short layer;
};

// Node types.
enum : int { PARA_NODE_OTHER = 0, PARA_NODE_PIN = 1, PARA_NODE_CONNECTION = 2 };

struct ParaNode {
  double x, y;    // plane units: the centre of its tile
  double cap;     // farads, on a numbered representative
  YRECT rect;     // its tile (plane units)
  YGPIN *pin;     // pin nodes
  int layer;
  int number;     // 0 unnumbered, > 0 numbered, -1 capacitance taken by a neighbour
  int type;       // PARA_NODE_*
};

struct ParaEdge {
  int a, b;               // nodes
  double weight;          // the path search's length
  double res;             // ohms, once computed
  YRECT rect;             // the routing or cut tile it runs through (has_tile)
  const TechVia *via;     // that tile's via record
  int layer, kind;        // that tile's layer and kind
  bool has_tile, used;
};

struct ParaGraph {
  std::vector<ParaNode> nodes;
  std::vector<ParaEdge> edges;
  std::vector<std::vector<int>> around;  // per node: its edges
  std::vector<int> parent;               // the node partition (union-find)
  uint64_t shapes = 0;                   // fingerprint of the routing and pins it was built from
  double total = 0;                      // the net's capacitance
  int find(int n);
  void join(int a, int b);
};

struct ParasiticsContext {
  int layers = 0;
  double scale = 100.0;
  std::vector<std::unique_ptr<ParaGraph>> graphs;  // 1-based by net
  std::vector<double> capacitances;               // 1-based by net
  std::vector<uint64_t> loaded;                   // 1-based: fingerprint of the shapes in the display planes, 0 none
  std::vector<YTILEPLANE *> planes[3];            // display, work, graph; 1-based by layer
  std::map<std::tuple<int, int, int, const void *>, std::unique_ptr<ParaTileData>> data;
  std::vector<char> used;                         // layers with shapes of the current net
  bool rebuild = false;
  long resistors = 0, capacitors = 0;
};

extern ParasiticsContext *parasiticsG;

// The plane of a kind (PARA_DISPLAY, PARA_WORK, PARA_GRAPH) and layer, or none.
YTILEPLANE *para_plane(int kind, int layer);
// The context, made on first use (none without a technology).
ParasiticsContext *para_init();
// A tile's rectangle and its data (null for space).
YRECT para_rect(YTILE *tile);
inline ParaTileData *para_data(YTILE *tile) { return static_cast<ParaTileData *>(tile->data); }
