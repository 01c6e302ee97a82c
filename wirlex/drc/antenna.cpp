// The antenna check: per routing layer, from the bottom up, the metal of a
// net joined on that layer and through the cuts below it, against the gate
// area it reaches while no driver's diffusion is reached; and the
// icantenna command's defaults and pin statistics.
#include <tcl.h>

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checks.h"
#include "ymessage.h"
#include "yscale.h"

using namespace verify_detail;

double antenna_default_gate_areaG = 0.0;
double antenna_default_diffusion_areaG = 0.0;

namespace {

// The working record of one tile while the check runs.  The records live
// beside the planes (keyed by tile), so the planes are never written.
struct AntTile {
  double gate = 0, metal = 0, diffusion = 0;
  int parent;  // disjoint-set parent (itself for a root)
  int layer;
  YTILE *tile;
  YRECT rect;
};

struct AntennaRun {
  std::vector<AntTile> elements;
  std::unordered_map<YTILE *, int> index;

  int find(int e) {
    while (elements[e].parent != e) e = elements[e].parent = elements[elements[e].parent].parent;
    return e;
  }
  void join(int a, int b) {
    a = find(a), b = find(b);
    if (a != b) elements[b].parent = a;
  }
  int of(YTILE *t) {
    auto it = index.find(t);
    return it == index.end() ? -1 : it->second;
  }
};

bool conducting(const YTILE *t) { return t->data && (static_cast<TILEDATA *>(t->data)->flags & 0xff) < 0x40; }

bool driver_pin(const YGPIN *p) {
  int type = p->mpin->type & 0xf;
  return type == 3 || type == 4;
}

// The first port that is neither a cover port nor excluded.
const YPORT *eligible_port(const YGPIN *p) {
  for (const YPORT *q = p->mpin->ports; q; q = q->next)
    if (!q->cover && !(q->flags & 0x10)) return q;
  return nullptr;
}

bool net_passes(int tile_net, int filter) { return !filter || tile_net == filter; }

void report(drc_database *store, const AntTile &root, int layer, double ratio, double required) {
  auto *d = static_cast<TILEDATA *>(root.tile->data);
  if (store) {
    RouterViolation *v = verify_new_violation(store, VIO_ANTENNA);
    v->x1 = root.rect.x1, v->y1 = root.rect.y1, v->x2 = root.rect.x2, v->y2 = root.rect.y2;
    v->data1 = d, v->rlayer1 = layer, v->rlayer2 = d->net, v->value = ratio;
    v->metal_area = static_cast<float>(root.metal), v->gate_area = static_cast<float>(root.gate);
    v->required = static_cast<float>(required);
    verify_store_add(store, &root.rect, v);
    return;
  }
  char metal[64], gate[64];
  Ymessage_print2(YMSG_ERROR, "verify_antenna",
                  "net:%s (%d) ratio:%.1f metal area:%s gate area:%s required:%1.f layer:%s\n", full_netname(d->net),
                  d->net, ratio, Yscale_out_area(metal, root.metal, 0), Yscale_out_area(gate, root.gate, 0), required,
                  router_layer_name(layer));
  Ymessage_print2(YMSG_ERROR, nullptr, "           position:(%s,%s) (%s %s)\n", verify_length(root.rect.x1).c_str(),
                  verify_length(root.rect.y1).c_str(), verify_length(root.rect.x2).c_str(),
                  verify_length(root.rect.y2).c_str());
}

// The lowest layer of a pin's tiles (0 without tiles).
int lowest_pin_layer(RouterGpin *p) {
  int lowest = 0;
  for (int i = 1; i <= p->ntiles; i++) {
    int l = p->tiles[i].data ? p->tiles[i].data->layer : 0;
    if (l && (!lowest || l < lowest)) lowest = l;
  }
  return lowest;
}

}  // namespace

int verify_antenna(YTILEPLANE **planes, drc_database *store, NetSet *, int net) {
  RouterTech *t = router_tech();
  if (!(emodeG & EMODE_ANTENNA) || (!t->antenna_area_ratio && !t->antenna_cumarea_ratio)) return 0;
  AntennaRun run;
  std::unordered_set<YGPIN *> taken;
  int found = 0;
  for (int layer = 1; layer <= t->nrouting; layer++) {
    YTILEPLANE *plane = planes[layer];
    const int first = static_cast<int>(run.elements.size());
    for_tiles(plane, kWholePlane, [&](YTILE *tile, const YRECT &r) {
      if (!conducting(tile)) return true;
      int e = static_cast<int>(run.elements.size());
      run.elements.push_back({0, (r.x2 - r.x1) * (r.y2 - r.y1), 0, e, layer, tile, r});
      run.index[tile] = e;
      return true;
    });
    const int last = static_cast<int>(run.elements.size());
    // Joined along the layer, whatever the neighbour's net.
    for (int e = first; e < last; e++) {
      AntTile &a = run.elements[e];
      if (!net_passes(static_cast<TILEDATA *>(a.tile->data)->net, net)) continue;
      const YRECT &r = a.rect;
      YRECT ring{r.x1 - 1e-3, r.y1 - 1e-3, r.x2 + 1e-3, r.y2 + 1e-3};
      for_tiles(plane, ring, [&](YTILE *n, const YRECT &nr) {
        bool side = (nr.x1 < r.x2 && nr.x2 > r.x1) || (nr.y1 < r.y2 && nr.y2 > r.y1);
        if (n != a.tile && side && conducting(n)) run.join(e, run.of(n));
        return true;
      });
    }
    // The pins whose lowest layer this is bring their gate or diffusion.
    for (int n = 1; n <= numnetsG; n++) {
      if (!net_passes(n, net)) continue;
      for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
        RouterGpin *rp = rpin(p);
        if (taken.count(p) || lowest_pin_layer(rp) != layer) continue;
        taken.insert(p);
        const YPORT *port = eligible_port(p);
        const bool driver = driver_pin(p);
        const double value = port ? (driver ? port->diff_area : port->gate_area) : 0;
        int owner = -1;
        for (int i = 1; i <= rp->ntiles; i++) {
          const PinTile &pt = rp->tiles[i];
          if (!pt.data || pt.data->layer != layer) continue;
          YTILE *under = Ytile_find(plane, (pt.rect.x1 + pt.rect.x2) / 2, (pt.rect.y1 + pt.rect.y2) / 2);
          int e = under ? run.of(under) : -1;
          if (e < 0) {
            Ymessage_print2(YMSG_ERROR, "antenna_process_pins", "Could not get tile data for pin on net:%d\n", n);
            continue;
          }
          if (owner < 0) {
            owner = e;
            (driver ? run.elements[e].diffusion : run.elements[e].gate) += value;
          } else {
            run.join(owner, e);
          }
        }
      }
    }
    // Through the cut below: the lower component hangs under the upper tile,
    // bringing its gate and diffusion but not its metal.
    int cut = layer > 1 ? t->cut_between[layer][layer - 1] : 0;
    if (cut > 0)
      for_tiles(planes[cut], kWholePlane, [&](YTILE *c, const YRECT &cr) {
        if (!c->data || !net_passes(static_cast<TILEDATA *>(c->data)->net, net)) return true;
        int upper = -1, lower = -1;
        auto first_in = [&](YTILEPLANE *p, int &out) {
          for_tiles(p, cr, [&](YTILE *x, const YRECT &) {
            if (conducting(x)) out = run.of(x);
            return out < 0;
          });
        };
        first_in(plane, upper);
        first_in(planes[layer - 1], lower);
        if (upper < 0 || lower < 0) return true;
        int root = run.find(lower);
        if (run.elements[root].layer == layer) {
          run.join(upper, root);
        } else {
          int top = run.find(upper);
          run.elements[top].gate += run.elements[root].gate;
          run.elements[top].diffusion += run.elements[root].diffusion;
          run.elements[root].gate = run.elements[root].diffusion = 0;
          run.elements[root].parent = top;
        }
        return true;
      });
    // Each component's figures gathered at its root.
    for (int e = first; e < last; e++) {
      AntTile &a = run.elements[e];
      int root = run.find(e);
      if (root == e || !net_passes(static_cast<TILEDATA *>(a.tile->data)->net, net)) continue;
      AntTile &r = run.elements[root];
      r.gate += a.gate, r.metal += a.metal, r.diffusion += a.diffusion;
      a.gate = a.metal = a.diffusion = 0;
    }
    const double q = t->antenna_area_ratio ? t->antenna_area_ratio[layer] : 0;
    if (q <= 0) continue;
    for (int e = first; e < last; e++) {
      const AntTile &a = run.elements[e];
      if (run.find(e) != e) continue;
      int n = static_cast<TILEDATA *>(a.tile->data)->net;
      if (net ? !(n == net || ((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(n, net)))
              : (n >= 1 && n <= numnetsG && verify_global_net(n)))
        continue;
      if (a.gate > 0 && a.diffusion <= 0 && a.metal / a.gate >= q) {
        report(store, a, layer, a.metal / a.gate, q);
        found = 1;
      }
    }
  }
  return found;
}

namespace {

constexpr const char *kAntenna = "icantenna";

int set_default(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], double &value, const char *negative) {
  if (objc > 2) {
    double v = 0;
    if (Tcl_GetDoubleFromObj(interp, objv[2], &v) != TCL_OK) return TCL_ERROR;
    if (v < 0) {
      Ymessage_print(YMSG_ERROR, kAntenna, negative);
      Tcl_ResetResult(interp);
      return TCL_OK;
    }
    value = Yscale_area_in(v);
  }
  char buffer[64];
  Tcl_SetObjResult(interp, Tcl_NewStringObj(Yscale_out_area(buffer, value, 0), -1));
  return TCL_OK;
}

}  // namespace

int antenna_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const char *const kWords[] = {"default_gate_area", "default_diffusion_area", nullptr};
  int which = 0;
  if (objc < 2) {
    Ymessage_print(YMSG_ERROR, kAntenna, "Wrong # of args!\n");
    return TCL_ERROR;
  }
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &which) != TCL_OK) return TCL_ERROR;
  if (which == 0)
    return set_default(interp, objc, objv, antenna_default_gate_areaG, "Default gate area may not be negative.\n");
  return set_default(interp, objc, objv, antenna_default_diffusion_areaG,
                     "Default diffusion area may not be negative.\n");
}
