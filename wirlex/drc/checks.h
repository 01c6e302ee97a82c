// What the verifier's checks share: walking a plane's tiles in a window.
#pragma once
#include <vector>

#include "planes.h"
#include "verify.h"

namespace verify_detail {

constexpr double kTie = 0.00001;
constexpr YRECT kWholePlane{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

inline TILEDATA *data_of(YTILE *t) { return static_cast<TILEDATA *>(t->data); }
inline bool pin_errors() { return (emodeG & EMODE_PIN_ERRORS) != 0; }

// Calls fn(tile, rectangle) for every tile of the plane with a positive
// overlap with the area, space included; fn answers false to stop.
template <typename F>
void for_tiles(YTILEPLANE *plane, YRECT area, F fn) {
  if (!plane) return;
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    if (!fn(t, r)) return;
  }
}

// The tiles with data of the routing layers (or of every layer) that match
// the net filter.
template <typename F>
void for_data_tiles(YTILEPLANE **planes, int first, int last, int net, F fn) {
  for (int l = first; l <= last; l++)
    for_tiles(planes[l], kWholePlane, [&](YTILE *t, const YRECT &r) {
      if (t->data && (!net || data_of(t)->net == net)) fn(l, t, r);
      return true;
    });
}

// A finding of one shape, stored over the shape.
inline void store_one(drc_database *store, int kind, const YRECT &r, TILEDATA *d, int layer, void *ref = nullptr) {
  RouterViolation *v = verify_new_violation(store, kind);
  v->x1 = r.x1, v->y1 = r.y1, v->x2 = r.x2, v->y2 = r.y2;
  v->data1 = d, v->rlayer1 = layer, v->ref = ref;
  verify_store_add(store, &r, v);
}

inline bool cut_layer(int layer) { return router_tech()->layer_type[layer] & YLAYER_CUT; }

inline bool flags_skip_spacing(int flags) { return (flags & (TD_RIPUP | TD_KEEPIN | TD_OBS)) != 0; }

}  // namespace verify_detail

