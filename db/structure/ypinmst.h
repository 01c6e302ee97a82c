// Spanning trees over the pins of a net, shared by the detail and the
// global router.
//
// One spanning-tree object per process: mst_init once, then per net
// mst_clear, mst_add_pin for every pin and mst_create, which reports each
// tree edge to `edge`; mst_free at the end.  Up to kMstDenseMax pins the
// tree is Prim's over the caller's distances (a Prim-Dijkstra trade-off
// when the trade-off function gives a weight above 0); above, the caller's
// distance is not used: the rectilinear tree over the pins' locations (the
// location callback's) from the nearest pin in each of the eight octants
// around every pin, joined by Kruskal.  The callbacks must not call the
// object.
#pragma once

struct YGPIN;

constexpr int kMstDenseMax = 600;
// Cost of joining a and b; may name the shapes that join in the two tags.
using MstDistance = double (*)(YGPIN *a, YGPIN *b, int *tag_a, int *tag_b, void *client);
// A tree edge: the dense method gives the pin in the tree first, the
// sparse one a pin and its nearest neighbour.
using MstEdge = void (*)(YGPIN *a, YGPIN *b, void *client);
// The weight of the trade-off; may reorder pins[1..count] (pin 1 is the root).
using MstTradeoff = double (*)(YGPIN **pins, int count);
// Where a pin lies, for the sparse method.
using MstLocation = void (*)(YGPIN *pin, double *x, double *y);
using MstPrint = void (*)(YGPIN *a, YGPIN *b, int tag_a, int tag_b, void *client);
void mst_init(int capacity, MstTradeoff tradeoff, MstLocation locate);
void mst_clear();
void mst_add_pin(YGPIN *pin);
void mst_create(MstDistance distance, MstEdge edge, void *client);
// The dense method's stored distances against fresh ones, then the matrix
// (standard error).
void mst_print_cost(MstDistance distance, MstPrint print, void *client);
void mst_free();
