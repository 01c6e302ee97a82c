// Feedthroughs, rows and compaction, as the driver and the model call them.
#pragma once

extern double total_row_heightG;  // the summed heights of the rows
extern int print_pinG;            // the pin-print switch

// Reads and checks the placement and sets up the rows and costs.
void findcost();
void set_print_pin(int n);
// Builds the site rows of a gate-array design with sites.
void build_row_sites();
// Non-zero when the macro instance is an exception of a row (its area
// belongs to the row).
int check_for_except(struct YINST *inst);
// Builds the compaction graphs of the new region plane; its result is the
// region set-up's.
int build_compact_graphs(int mode);
// Non-zero when something the feedthrough code placed blocks a feed at
// (x, y) on the layer.
int check_feed_obstacle(double x, double y, int layer);
// Legalises the rows (mode 12 after the placement was edited).
int findunlap(int unused, int mode);
// Writes the placement: mode 0 to the named file; non-zero when the rows
// show excessive bowing.
int output(int mode, const char *file);
