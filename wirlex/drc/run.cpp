// The verifier's runs: the full check under the switches and the
// collection of offending nets for the routers.
#include "checks.h"
#include "ymessage.h"

using namespace verify_detail;

// Optional hook, null until something sets it; verification_database then goes without the
// rebuild.
void (*grid_planes_rebuildG)(int);

// Returns rtilesG for every mode. Modes 2 to 4 first call the rebuild hook, provided the grid is
// in use and the hook is set.
YTILEPLANE **verification_database(int mode) {
  if (mode >= 2 && mode <= 4 && (umodeG & UMODE_GRID_IN_USE) && grid_planes_rebuildG) grid_planes_rebuildG(0);
  return rtilesG;
}

namespace {

// The bloat test and the different-net spacing of every tile of the
// routing layers.
int tile_pass(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net, bool bloat, bool spacing) {
  int found = 0;
  for_data_tiles(planes, 1, router_tech()->nrouting, net, [&](int layer, YTILE *t, const YRECT &r) {
    if (bloat && verify_bloat_tile(store, planes[layer], t)) {
      found = 1;
      // Messages appear only when the caller wants neither a store nor a net set; verify_spacing
      // gets the same condition as its print flag.
      if (!store && !nets) {
        TILEDATA *d = data_of(t);
        Ymessage_print2(YMSG_ERROR, "verify_bloat", "Net:%s (%d) is not bloated correctly\n", full_netname(d->net),
                        d->net);
        verify_print_position(r, false);
      }
    }
    if (spacing && verify_spacing(planes, store, t, !store && !nets, nets)) found = 1;
  });
  return found;
}

}  // namespace

// Spacing alone, without the bloat test. The result is 0 or 1, not a count.
int verify_spacings(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  return tile_pass(planes, store, nets, net, false, true);
}

// Runs the checks chosen in emodeG and returns 1 if one of those that count found something, else
// 0. No net set is passed on, so findings go to the store or, without one, are printed. With
// verify_tilesG unset nothing is checked and the result is 0.
int verify_bloat(YTILEPLANE **planes, drc_database *store, int net) {
  if (!verify_tilesG) return 0;
  const bool bloat = emodeG & EMODE_BLOAT;
  if (bloat && !(umodeG & UMODE_CONTOURS_BUILT) && routerG == 1)
    Ymessage_print2(YMSG_WARNING, "verify_bloat", "Initial bloating operation not performed.  Avoiding check...\n");
  int found = tile_pass(planes, store, nullptr, net, bloat, emodeG & EMODE_SPACING);
  // Each check under its switch, in this order; the grid check does not
  // count toward the result.
  auto check = [&](int bits, auto fn) {
    // The switch is tested first, so a disabled check is not run at all, and the differing counts
    // of the checks are reduced to 1.
    if ((emodeG & bits) && fn()) found = 1;
  };
  // Either switch is enough to enter; verify_samenets tests each of them again for its own half.
  check(EMODE_SAMENET | EMODE_CUTSIZE, [&] { return verify_samenets(planes, store, nullptr, net); });
  check(EMODE_INTERLAYER, [&] { return verify_interlayer_spacing(planes, store, nullptr, net); });
  check(EMODE_EDGE, [&] { return verify_edge_rules(planes, store, nullptr, net); });
  check(EMODE_FORBIDDEN, [&] { return verify_forbidden(planes, store, nullptr, net); });
  check(EMODE_DIFFNET, [&] { return verify_diffnet_rules(planes, store, nullptr, net); });
  check(EMODE_WIDE, [&] { return verify_wide_wires(planes, store, nullptr, net); });
  check(EMODE_WIDTH, [&] { return verify_widths(planes, store, nullptr, net); });
  // This one is called whatever the switches say.
  if (verify_extension_layers(planes, store, nullptr, net)) found = 1;
  check(EMODE_KEEPOUT, [&] { return verify_keepouts(planes, store, 1, nullptr); });
  check(EMODE_UNUSED, [&] { return verify_unused_pins(planes, store, nullptr, umodeG & UMODE_CONTRACT_FEEDS); });
  if (emodeG & EMODE_OFFGRID) verify_grid(planes, store, 0, net);
  check(EMODE_VIA, [&] { return verify_vias(planes, store, nullptr, net); });
  check(EMODE_MINAREA, [&] { return verify_minarea(planes, store, nullptr, net); });
  check(EMODE_MINENCLOSED, [&] { return verify_minenclosedarea(planes, store, nullptr, net); });
  check(EMODE_MINJOG, [&] { return verify_minjog(planes, store, nullptr, net); });
  check(EMODE_SHORTS, [&] { return verify_pin_shorts(planes, store, nullptr, net); });
  check(EMODE_ANTENNA, [&] { return verify_antenna(planes, store, nullptr, net); });
  return found;
}

// The answer is the net set: only the last check's result is returned, so callers must look in
// `nets`. With no store, a null `nets` would make the rule checks print instead. No switches are
// tested here, yet verify_samenets and verify_vias still obey their own.
int verify_routes(YTILEPLANE **planes, NetSet *nets, int net) {
  verify_spacings(planes, nullptr, nets, net);
  verify_samenets(planes, nullptr, nets, net);
  verify_edge_rules(planes, nullptr, nets, net);
  verify_diffnet_rules(planes, nullptr, nets, net);
  verify_interlayer_spacing(planes, nullptr, nets, net);
  verify_wide_wires(planes, nullptr, nets, net);
  verify_widths(planes, nullptr, nets, net);
  verify_minarea(planes, nullptr, nets, net);
  verify_minjog(planes, nullptr, nets, net);
  verify_pin_shorts(planes, nullptr, nets, net);
  verify_vias(planes, nullptr, nets, net);
  return verify_extension_layers(planes, nullptr, nets, net);
}
