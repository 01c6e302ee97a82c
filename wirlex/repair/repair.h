// Rule repair of finished routing: notch filling (closing each net's metal
// so that gaps narrower than its spacing fill) with the patches that mend
// what the closing left, and the rule test the patches pass.
#pragma once
#include "planes.h"

// Fill flags.
constexpr int NOTCH_ROUTING_ONLY = 0x8;  // gaps between routing, not between two pins
constexpr int NOTCH_SINGLE_NETS = 0x10;  // each net by itself, not by mega net

// Fills the notches of a net (0: every net; a mega index while mega nets
// are taken whole) on a routing layer (0: every layer the nets use).  dx, dy
// are the amounts each shape grows by, negative for half the net's spacing;
// mode is 0.  A fill of every layer by the default amounts is followed by
// up to five repair passes.  Answers 0.
int notch_fill(int net, int layer, double dx, double dy, int mode, int flags);
// The shrink and write-back of one layer: the second temporary plane, eroded
// where the temporary plane has space, becomes metal of its nets in the
// real plane wherever that is free.  `plane` is the real plane kind;
// `flags` the fill's (NOTCH_ROUTING_ONLY leaves gaps between pins open).
void notch_undersize_process(int plane, int layer, double dx, double dy, int flags);
// 1 when the rectangle can be metal of `net` on the routing layer without
// coming closer than the net's spacing to another net's tile, else 0.
int notch_check_dsn_rule(int layer, YRECT *rect, int net);
// The repair passes' two patchers: each answers 1 when the verifier found a
// violation of its kind (patched or not).
int notch_repair_spacing(int net);
int notch_repair_widths(int net);
