// The relaxation of a net that failed to reroute: for its second try the
// via costs are flattened and wrong-way runs on one-direction layers are
// forbidden, and both are put back after it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "driver.h"
#include "ymalloc.h"

int relax_stateG;

namespace {

RouterTech *T() { return router_tech(); }

// The design's limit vector a wrong-way limit works on: the horizontal
// extents (which 0) or the vertical ones (which 1); make_limits_current
// puts it in force.
double *&limit_storage(int which) { return which ? T()->design_y_limit : T()->design_x_limit; }
void make_limits_current(int which) {
  if (which)
    net_remove_ylimit_restrictions();
  else
    net_remove_xlimit_restrictions();
}

}  // namespace

int next_relax_state() {
  relax_stateG = relax_stateG % 3 + 1;
  return relax_stateG;
}

std::vector<double> relax_vias() {
  RouterTech *t = T();
  std::vector<double> saved(static_cast<size_t>(t->nvias) + 1, 0.0);
  saved[0] = via_costG;
  double max = 0;
  for (int v = 1; v <= t->nvias; v++) {
    const RouterVia *via = t->vias[v];
    if (!via) continue;
    saved[static_cast<size_t>(v)] = via->cost;
    if (!via_not_default(via)) max = std::max(max, via->cost);
  }
  if (max > 0) {
    via_costG = 1.0;
    for (int v = 1; v <= t->nvias; v++) {
      RouterVia *via = t->vias[v];
      if (!via || via_not_default(via)) continue;
      const double q = 10 * via->cost / max;
      via->cost = q > 0 ? std::log10(q) : 0;
    }
  }
  calc_via_costing();
  return saved;
}

void restore_vias(const std::vector<double> &saved) {
  if (saved.empty()) return;
  RouterTech *t = T();
  for (int v = 1; v <= t->nvias && static_cast<size_t>(v) < saved.size(); v++)
    if (RouterVia *via = t->vias[v]) via->cost = saved[static_cast<size_t>(v)];
  via_costG = saved[0];
  calc_via_costing();
}

double *limit_wrongways(int which) {
  RouterTech *t = T();
  double *&storage = limit_storage(which);
  double *previous = storage;
  double *limits = YVECTOR_MALLOC(1, t->nrouting, double);
  const int across = which ? YDIR_HORIZONTAL : YDIR_VERTICAL;
  for (int l = 1; l <= t->nrouting; l++) {
    limits[l] = previous ? previous[l] : -1.0;
    if ((t->direction[l] & 0xf) == across) limits[l] = 0;
  }
  storage = limits;
  make_limits_current(which);
  return previous;
}

void restore_wrongways(double *previous, int which) {
  double *&storage = limit_storage(which);
  if (storage) YVECTOR_FREE(storage, 1);
  storage = previous;
  make_limits_current(which);
}
