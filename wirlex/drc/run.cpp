// The verifier's runs: the full check under the switches and the
// collection of offending nets for the routers.
#include "checks.h"
#include "ymessage.h"

using namespace verify_detail;

YTILEPLANE **verification_database(int) { return rtilesG; }

namespace {

// Per-tile spacing over the routing layers.
int spacing_pass(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net, bool print) {
  int found = 0;
  for_data_tiles(planes, 1, router_tech()->nrouting, net, [&](int, YTILE *t, const YRECT &) {
    if (verify_spacing(planes, store, t, print, nets)) found = 1;
  });
  return found;
}

}  // namespace

int verify_bloat(YTILEPLANE **planes, drc_database *store, int net) {
  if (!verify_tilesG) return 0;
  if ((emodeG & EMODE_BLOAT) && !(umodeG & UMODE_CONTOURS_BUILT) && routerG == 1)
    Ymessage_print2(YMSG_WARNING, "verify_bloat", "Initial bloating operation not performed.  Avoiding check...\n");
  int found = 0;
  if (emodeG & EMODE_SPACING) found |= spacing_pass(planes, store, nullptr, net, !store);
  if (emodeG & (EMODE_SAMENET | EMODE_CUTSIZE)) found |= verify_samenet_cutsizes(planes, store, nullptr, net) != 0;
  if (emodeG & EMODE_WIDTH) found |= verify_widths(planes, store, nullptr, net) != 0;
  if (emodeG & EMODE_KEEPOUT) found |= verify_keepouts(planes, store, nullptr) != 0;
  if (emodeG & EMODE_OFFGRID) verify_grid(planes, store, 0, net);
  if (emodeG & EMODE_VIA) found |= verify_vias(planes, store, nullptr, net) != 0;
  if (emodeG & EMODE_SHORTS) found |= verify_pin_shorts(planes, store, nullptr, net) != 0;
  if (emodeG & EMODE_ANTENNA) found |= verify_antenna(planes, store, nullptr, net);
  if (emodeG & EMODE_MINAREA) found |= verify_minarea(planes, store, nullptr, net) != 0;
  if (emodeG & EMODE_MINJOG) found |= verify_minjog(planes, store, nullptr, net) != 0;
  return found;
}

int verify_routes(YTILEPLANE **planes, NetSet *nets, int net) {
  spacing_pass(planes, nullptr, nets, net, false);
  verify_samenet_cutsizes(planes, nullptr, nets, net);
  verify_widths(planes, nullptr, nets, net);
  verify_pin_shorts(planes, nullptr, nets, net);
  return verify_vias(planes, nullptr, nets, net);
}

