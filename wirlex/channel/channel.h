// The channel router's services to the router database: the wire width of
// a net on a layer, the re-blocking of the channel after a repaint, the
// node store of the channel constraint graph, and the channel's two rows
// with the cut line between them.
#pragma once

struct YINST;

// The row instances above and below the channel, and the y of the cut line
// between them (router pins at or above it are on the top side).
extern YINST *top_row_instG, *bot_row_instG;
extern double cut_lineG;
// The ends of the channel region (left, right) and its bottom and top.
extern double regionLG, regionRG, regionBG, regionTG;
// A row instance's boundary; 0 (reported unless in switchbox mode) without
// the row.
int top_row_position(double *x1, double *y1, double *x2, double *y2);
int bot_row_position(double *x1, double *y1, double *x2, double *y2);

// A net's wire width on a routing layer: its own width when it has one,
// else the layer's.
double net_width(int net, int layer);
// Re-creates the channel's blocking tiles after a repaint.
void repaint_compaction();
// The channel prerouter's row spacing: a positive separation with flags 1, 1
// sets the initial spacing; a negative one with flags 0, 0 widens a channel
// narrower than its layers need.  Not in this version: it says so.
int check_prerouter_row_spacing(double separation, int flag, int flag2);

// A node of the channel constraint graph.
struct CGRAPHNODE {
  int kind;   // 0 subnet, 1 fixed to the top, 2 fixed to the bottom, 4 top, 8 bottom, -1 free slot
  int index;  // its own index in nodesG
  unsigned char flags[2];  // flags[1] 2: the subnet's pseudo pins were put back
};
extern CGRAPHNODE **nodesG;  // 1..numnodesG
extern int numnodesG;
extern int top_nodeG, bottom_nodeG;
// Room for `count` nodes: when that is more than were ever made, the vector
// grows to it (made on the first call, with the top and bottom nodes 1 and
// 2) and `count` is returned; otherwise the lowest free slot from 3 up, or
// -1.  numnodesG is the callers'.
int node_allocate(int count);
