// The cell abstraction: models rewritten in place for placement and
// routing.  Each answers 0 (the footprint and abstraction) or nothing.
#pragma once

struct YMODEL;

// The pins of a row cell cut into access ports on its routing tracks (the
// middle track and one track above and below), the rest of each port kept
// as conductor ports "<port>_C<n>"; with marked_feeds a feedthrough pin
// gets one band across the middle.  A pin across the whole cell is kept.
int create_abstraction(YMODEL *model, int marked_feeds);
// A hard cell's keepouts replaced per layer by their closing: grown by the
// layer's spacing and shrunk back, so gaps no wire fits in are filled;
// blocked_layers (by layer id, or null) get one keepout over the boundary.
int extract_footprint(YMODEL *model, int *blocked_layers);
// The design as one hard cell: named name, or "<design>_abstract" when name
// is empty; its boundary the design's bounding rectangle, one pin per net of
// the design's I/O ports with their ports "<net>_P<n>" where the ports sit.
// 1 when there is no design to abstract.
int create_design_abstraction(const char *name, int *blocked_layers);
// Keepout ports "<port>_PK<layer>.<n>" (or, with keep, keepouts) around the
// parts of ports wider than the layer's feature size, grown by the bloat;
// both vectors are by layer id and stay the caller's.
void extract_port_keepouts(YMODEL *model, double *feature_sizes, double *bloat_sizes, int keep);
// Keepouts merged per layer (via keepouts under a keepout of one of the
// via's metals dropped; with remove_overlapping the keepouts under ports
// cleared) and ports cut back to what keepouts leave ("<pin>_<n>"); a pin a
// keepout covers completely is reported and kept.  A keepout polygon the
// cutter refuses is reported and passed over; a refused port shape fails
// the simplification (non-zero) before anything changed.
int simplify_model(YMODEL *model, int ports, int keepouts, int remove_overlapping);
// Feedthrough channels: the cell cut every interval (internal units) from
// its left edge; at each cut it grows by the widest pitch of the cut layers
// (selected_layers by layer id, or null for the vertical routing layers),
// shapes across the cut on the other layers stretch and those on the cut
// layers split, their right parts new ports "<port>r" ("<port>_<n>s" for
// the further pieces of a polygon).  Non-zero when it cannot cut: an
// interval below one database unit or no layer to cut.
int abstract_expand_model(YMODEL *model, int *selected_layers, double interval);
