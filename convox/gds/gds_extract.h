// What the units of model extraction share: the port extraction the model
// extraction runs, and helpers over the merged areas of the extraction's geometry store.
#pragma once
#include <vector>

#include "gds.h"

struct YGEOMETRY;
struct YQUAD;
struct YGEOM_OBJ;
struct YMODEL;

// Inferred-port definitions both ways between each technology via's cut
// layer and its routing layers.
void gds_infer_ports_from_vias();
// The rules, the design database and the inferred ports of the vias made
// ready, as a conversion needs them.
void gds_conversion_init();
// With the verbose bit, a label traced with its layer.
void gds_trace_label(const gds_element *label);
// The search window of a label: its points' box widened by 1, or by 2 in a
// direction where it has no extent; its points truncated to integers first
// when `truncate`.
YRECT gds_label_window(const gds_element *label, bool truncate);

// Ports of the current model from the structure's labels: one per labelled
// area, grown afterwards by gds_inferred_ports until it answers 0.
void gds_label_ports(gds_structure *structure, YGEOMETRY *geometry, YMODEL *version);
int gds_inferred_ports(YGEOMETRY *geometry);
void gds_free_inferred_trees();
// One port per group of areas that touching shapes and inferred-port
// layers join to the labels of a name.
void gds_connected_ports(gds_structure *structure, YGEOMETRY *geometry, YMODEL *version);

// The merged areas of a layer (all, or those meeting the window), in the
// store's order; their client word is the extraction's used mark.
std::vector<YGEOM_OBJ *> gds_store_areas(YGEOMETRY *store, int layer);
std::vector<YGEOM_OBJ *> gds_store_areas_in(YGEOMETRY *store, int layer, const YRECT &window);
void gds_clear_used(YGEOMETRY *store, int layer);
// 1 when the area's outline covers exactly its rectangles (no holes).
int gds_area_is_outline(const YGEOM_OBJ *area);
// The keepout shapes of one definition from the merged areas of its due-to
// layer (grown by the spacing; with a hollow shrink a ring around each
// shape), added as rectangles to layer 1 of the target store.
void gds_keepout_shapes(YGEOMETRY *geometry, const gds_keepout_definition *definition, YGEOMETRY *target);
// Built-in property numbers the extraction reads.
constexpr int GDS_PROP_UNEQUIV_WIRE = 1, GDS_PROP_SQUARE_FLUSH = 2;
int gds_element_carries(const gds_element *element, int attribute);
// The extents of the shapes on a layer-map entry whose element carries the
// unequivalent-wire property, with the element as data; null when none.
YQUAD *gds_wire_tagged_tree(int layer);
// The warning for shapes on an entry without design layer; the entry's
// design layer becomes -1 so that it comes once.
void gds_output_not_requested(gds_layer_entry *entry, const char *routine);
