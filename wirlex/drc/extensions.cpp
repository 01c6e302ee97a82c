// Wire extensions at vias: on a layer with an extension rule the metal
// about a via's centre must run on by the extension in the direction the
// wire leaves the via.
#include "checks.h"
#include "output.h"
#include "ymessage.h"

using namespace verify_detail;

namespace {

// Walks the cut tiles of the given planes, finds each one's via type and tests its lower and upper
// layers where these have an extension rule. A test lays one horizontal and one vertical probe
// over the via's centre on the routed plane; both covered passes, neither covered is a finding,
// and with one covered the net's metal about the via decides. That last step cuts shapes up in a
// scratch plane per layer, which has to be empty on entry and is emptied again before the answer.
bool covered(YTILEPLANE *plane, const YRECT &r) {
  bool all = true;
  for_tiles(plane, r, [&](YTILE *t, const YRECT &) { return all = t->data != nullptr; });
  return all;
}

// Whether the net's metal inside the window goes on beyond the probe and
// the via's own metal.
bool extension_connected(int layer, int net, const YRECT &window, const YRECT &probe, const YRECT &metal) {
  YTILEPLANE *scratch = vtmp2_tilesG[layer];
  TILEDATA *mark = tiledata(TD_METAL, layer, net);
  for_tiles(rtilesG[layer], window, [&](YTILE *t, const YRECT &r) {
    if (t->data && data_of(t)->net == net) {
      YRECT c{std::max(r.x1, window.x1), std::max(r.y1, window.y1), std::min(r.x2, window.x2),
              std::min(r.y2, window.y2)};
      if (c.x1 < c.x2 && c.y1 < c.y2) Ytile_add(scratch, &c, mark);
    }
    return true;
  });
  // Adding a rectangle with null data clears it, so what stays in the scratch plane is the net's
  // metal that neither the probe nor the via accounts for.
  for (YRECT r : {probe, metal}) Ytile_add(scratch, &r, nullptr);
  bool left = false;
  for_tiles(scratch, window, [&](YTILE *t, const YRECT &) { return !(left = t->data != nullptr); });
  Ytile_empty(scratch);
  return left;
}

// The test of one side of a via; 1 for a finding.
int verify_wire_extensions(drc_database *store, NetSet *nets, YTILE *cut, const YRECT &cr, RouterVia *v, int a,
                           const ViaRectangle &m) {
  RouterTech *t = router_tech();
  TILEDATA *d = data_of(cut);
  double cx, cy;
  if (!find_via_center(cut, v, &cx, &cy)) return 0;
  const double f = t->wire_extension[a], w = t->half_width[a], eps = t->eps;
  // With an extension of 0.3 and a half width of 0.1 the probes are 0.6 by 0.2 along x and 0.2 by
  // 0.6 along y.
  YRECT r1{cx - f, cy - w, cx + f, cy + w}, r2{cx - w, cy - f, cx + w, cy + f};
  const bool c1 = covered(rtilesG[a], r1), c2 = covered(rtilesG[a], r2);
  if (c1 && c2) return 0;
  const char *what = "No wire extension found for via at\n    (%s %s) (%s %s) on layer:%s";
  if (c1 || c2) {
    if (rmodeG & RMODE_MODEL_PREROUTE) r1.x1 += eps, r1.x2 -= eps, r2.y1 += eps, r2.y2 -= eps;
    const YRECT M{cx + m.x1, cy + m.y1, cx + m.x2, cy + m.y2};
    // The windows reach five eps past the extension, so metal that runs on beyond the probe leaves
    // a strip after the clearing, while metal that ends where the probe does leaves none.
    const YRECT e1{cx - f - 5 * eps, M.y1, cx + f + 5 * eps, M.y2}, e2{M.x1, cy - f - 5 * eps, M.x2, cy + f + 5 * eps};
    const bool along_x = extension_connected(a, d->net, e1, r1, M), along_y = extension_connected(a, d->net, e2, r2, M);
    // One covered probe is a finding when the metal runs on along the other axis alone; running on
    // both ways, or neither, passes.
    if (!((c1 && !along_x && along_y) || (c2 && !along_y && along_x))) return 0;
    what = "Incorrect wire extension connection found for via at\n    (%s %s) (%s %s) on layer:%s";
  }
  verify_add_net(nets, d->net);
  if (store) {
    store_one(store, VIO_EXTENSION, cr, d, a, v);
  } else if (!nets) {
    Ymessage_print2(YMSG_ERROR, "verify_wire_extensions", what, verify_length(cr.x1).c_str(),
                    verify_length(cr.y1).c_str(), verify_length(cr.x2).c_str(), verify_length(cr.y2).c_str(),
                    router_layer_name(a));
    if (d->net)
      Ymessage_print2(YMSG_ERROR, nullptr, " net:%s (%d)\n", full_netname(d->net), d->net);
    else
      Ymessage_print(YMSG_ERROR, nullptr, "\n");
  }
  return 1;
}

}  // namespace

int verify_extension_layers(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  RouterTech *t = router_tech();
  if (!t->has_wire_extension || !t->wire_extension) return 0;
  auto extends = [&](int l) { return l >= 1 && l <= t->nrouting && t->wire_extension[l] > 0; };
  int count = 0;
  for (int cut = t->nrouting + 1; cut <= t->nlayers; cut++) {
    bool any = false;
    for (int i = 1; i <= t->cut_via_count[cut]; i++)
      any |= extends(t->cut_vias[cut][i]->lower) || extends(t->cut_vias[cut][i]->upper);
    if (!any) continue;
    for_data_tiles(planes, cut, cut, net, [&](int, YTILE *tile, const YRECT &r) {
      RouterVia *v = via_type(cut, data_of(tile)->flags, 1);
      if (!v) return;
      if (extends(v->lower)) count += verify_wire_extensions(store, nets, tile, r, v, v->lower, v->lower_rect);
      if (extends(v->upper)) count += verify_wire_extensions(store, nets, tile, r, v, v->upper, v->upper_rect);
    });
  }
  return count;
}
