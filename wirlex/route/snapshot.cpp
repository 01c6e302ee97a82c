// Routing snapshots: the connected routing of every net, traced from its
// pins, copied into planes of its own so that the real planes can be rebuilt
// and the routing put back.  Pin tiles are not copied (the rebuild makes
// them again).
#include "route.h"
#include "yhash.h"
#include "ymalloc.h"

namespace {

// Frees the layer planes, then the array itself, so the caller's pointer is dead afterwards. Slot
// 0 is never looked at, as layers count from 1.
void free_planes(YTILEPLANE **snapshot) {
  RouterTech *t = router_tech();
  for (int layer = 1; layer <= t->nlayers; layer++)
    if (snapshot[layer]) {
      Ytile_free(snapshot[layer]);
      snapshot[layer] = nullptr;
    }
  Ymalloc_free(snapshot);
}

const YRECT kAll = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

}  // namespace

YTILEPLANE **routing_save() {
  RouterTech *t = router_tech();
  auto **snapshot = YCALLOC(t->nlayers + 1, YTILEPLANE *);
  for (int layer = 1; layer <= t->nlayers; layer++) {
    snapshot[layer] = _Ytile_init(nullptr, 0, 20, 0);
    Ytile_history_disable(snapshot[layer]);
  }
  const RouteNeighbours &n = route_neighboursG;
  if (n.tiledata_routing_init) n.tiledata_routing_init(0, 0);
  if (n.virtual_pin_assignment) n.virtual_pin_assignment();
  // With no tracer bound the loop never runs, and the snapshot comes back with a plane per layer
  // but no tiles.
  for (int net = 1; net <= numnetsG && n.trace_net_routes; net++) {
    RouterNet *r = rnet(net);
    // A net with fewer than two pins is passed over, so metal it has is not in the snapshot.
    if (!r || r->npins < 2 || !r->pins) continue;
    YHASH **groups = nullptr;
    int count = n.trace_net_routes(net, &groups);
    for (int g = 0; g < count; g++) {
      void *key;
      for (void *v = Yhash_enumeratek(groups[g], &key, 1); v; v = Yhash_enumeratek(groups[g], &key, 0)) {
        auto *tile = static_cast<YTILE *>(v);
        auto *d = static_cast<TILEDATA *>(tile->data);
        // The layer indexes both plane arrays below, so a tile with a layer outside 1..nlayers is
        // dropped first.
        if (!d || (d->flags & TD_PIN) || d->layer < 1 || d->layer > t->nlayers) continue;
        YRECT r2;
        Ytile_rect_orient(rtilesG[d->layer], tile, &r2);
        Ytile_add(snapshot[d->layer], &r2, d);
      }
      Yhash_free(groups[g]);
    }
    if (groups) Ymalloc_free(groups);
  }
  return snapshot;
}

// Adds the saved tiles to whatever the real planes hold, without emptying them or touching the
// contour planes. It uses the snapshot up: passing it on to routing_discard would free it twice.
void routing_restore(YTILEPLANE **snapshot) {
  if (!snapshot) return;
  RouterTech *t = router_tech();
  for (int layer = 1; layer <= t->nlayers; layer++) {
    YTILEPLANE *plane = snapshot[layer];
    if (!plane) continue;
    YRECT all = kAll, r;
    for (YTILE *tile = Ytile_enumerate(plane, &all, nullptr); tile; tile = Ytile_enumerate(plane, &all, tile))
      if (tile->data) {
        Ytile_rect(tile, &r);
        Ytile_add(rtilesG[layer], &r, tile->data);
      }
  }
  free_planes(snapshot);
}

// For a snapshot that will not be restored; null is accepted.
void routing_discard(YTILEPLANE **snapshot) {
  if (snapshot) free_planes(snapshot);
}
