// The connected groups of a net's routing, shared by net routing and the
// net tracing: disjoint sets of tiles (ordered by lower-left corner, then
// layer) joined by the pins' further tiles and by traces.
#pragma once
#include <vector>

#include "maze.h"

struct YDSET;

// compare_goals in the form the goal trees take.
int compare_goal_items(const void *a, const void *b);
// A pin that takes part in routing and tracing.
bool pin_routed(YGPIN *pin);
// The tiles of the pin's further shapes in the planes of `kind` (none for a
// pin whose shapes are not one conductor).
std::vector<YTILE *> pin_port_tiles(YGPIN *pin, int kind);
YDSET *new_tile_sets();
// Traces the net from start and the further seeds and joins every tile
// reached with start's set; the trace (tile -> tile) is the caller's.
YHASH *join_trace(YDSET *sets, YTILEPLANE **planes, YTILE *start, const std::vector<YTILE *> &more, int net,
                  int trace_flags);
// Traces from every tile of the sets that no trace has reached yet and
// gives the groups: representative tile -> hash of the group's tiles, the
// primary's group first.  Takes the primary trace over.
YHASH *collect_groups(YDSET *sets, YTILEPLANE **planes, YTILE *primary, YHASH *primary_trace, int net,
                      int trace_flags);
void free_groups(YHASH *groups);
// The "   Primary source pin" line of the primary-pin errors.
void print_primary_pin(YGPIN *pin);
