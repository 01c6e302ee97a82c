// Building the grid from the design: the planes over the routing boundary,
// the obstacles, blocked cuts and pin spacing areas read from the real
// planes, the ports of the instances' pins, and the journal.
#include <algorithm>
#include <cmath>

#include "grid.h"
#include "ymessage.h"

namespace {

constexpr double kInf = 8796093022208.0;

RouterTech *tech() { return router_tech(); }
bool has_direction(int layer) { return (tech()->direction[layer] & 0xf) != 0; }

// Sets `bits` on the points of the layer inside [x1, x2] x [y1, y2]
// (`open`: strictly inside), clipped to the grid.
void mark_range(int layer, double x1, double y1, double x2, double y2, bool open, unsigned bits) {
  const YGRID *g = layer_grid(layer);
  RGRID *plane = rgridG[layer];
  double e = open ? -1e-9 : 1e-9;
  double c1 = std::ceil((x1 - g->xoffset) / g->xpitch - e), c2 = std::floor((x2 - g->xoffset) / g->xpitch + e);
  double r1 = std::ceil((y1 - g->yoffset) / g->ypitch - e), r2 = std::floor((y2 - g->yoffset) / g->ypitch + e);
  if (open) {
    if (c1 * g->xpitch + g->xoffset <= x1) c1++;
    if (c2 * g->xpitch + g->xoffset >= x2) c2--;
    if (r1 * g->ypitch + g->yoffset <= y1) r1++;
    if (r2 * g->ypitch + g->yoffset >= y2) r2--;
  }
  int col1 = static_cast<int>(std::max(c1, 1.0)), col2 = static_cast<int>(std::min(c2, double(plane->cols)));
  int row1 = static_cast<int>(std::max(r1, 1.0)), row2 = static_cast<int>(std::min(r2, double(plane->rows)));
  for (int r = row1; r <= row2; r++)
    for (int c = col1; c <= col2; c++) {
      UGRL u{layer, r, c};
      rgridGetGrid(&u)->flags |= bits;
    }
}

// Marks the points of `layer` with `bits` for every grid point whose
// one-step box meets a tile of `plane` that `wanted` accepts.
template <class Wanted>
void mark_tiles(YTILEPLANE *plane, int layer, unsigned bits, Wanted wanted) {
  if (!plane) return;
  double sx = ginfoG->x_step[layer], sy = ginfoG->y_step[layer];
  YRECT all{-kInf, -kInf, kInf, kInf};
  for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    if (!d || !wanted(d)) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    mark_range(layer, r.x1 - sx, r.y1 - sy, r.x2 + sx, r.y2 + sy, true, bits);
  }
}

// The points of the grid inside a port rectangle on a layer; the warning
// names the instance and pin when some point of the range lies outside.
void mark_port(YINST *inst, YGPIN *pin, int layer, const YRECT &r, unsigned bits, bool snap_out, const char *message) {
  UGRL lo = snap_out ? rgrl2ugrl_op({layer, r.x1, r.y1}, 2) : rgrl2ugrl({layer, r.x1, r.y1});
  UGRL hi = snap_out ? rgrl2ugrl_op({layer, r.x2, r.y2}, 1) : rgrl2ugrl({layer, r.x2, r.y2});
  bool warned = false;
  for (int row = lo.row; row <= hi.row; row++)
    for (int c = lo.col; c <= hi.col; c++) {
      UGRL u{layer, row, c};
      RGRL at = ugrl2rgrl(&u);
      if (at.x < r.x1 - 1e-5 || at.x > r.x2 + 1e-5 || at.y < r.y1 - 1e-5 || at.y > r.y2 + 1e-5) continue;
      RGRIDPOINT *p = rgridExists(&u);
      if (!p) {
        if (!warned)
          Ymessage_print2(YMSG_WARNING, "grCreatePinGoals", message, inst && inst->name ? inst->name : "",
                          pin->mpin && pin->mpin->name ? pin->mpin->name : "");
        warned = true;
        continue;
      }
      p->flags |= bits;
    }
}

}  // namespace

void (*grid_unused_portsG)(YINST *inst) = nullptr;

void grRecordPinSpacing(int layer, const YRECT &port, int net) {
  if (layer < 1 || layer > tech()->nrouting || !has_direction(layer)) return;
  YRECT r = port;
  double s[4];
  spacing_table_rect(&r, layer, net, s, 0);
  double plain[2] = {common_spacing(layer, net, 0), common_spacing(layer, net, 0x10)};
  for (int i = 0; i < 4; i++) {
    tech()->max_pin_spacing[layer] = std::max(tech()->max_pin_spacing[layer], s[i]);
    if (s[i] > plain[i % 2]) vmodeG |= VMODE_WIDE_PINS;
  }
}

void rgridMapObstacles() {
  if (!ginfoG || !rtilesG) return;
  for (int l = 1; l <= tech()->nrouting; l++) {
    if (!has_direction(l)) continue;
    mark_tiles(rtilesG[l], l, GRID_OBSTACLE, grid_no_net);
    mark_tiles(rtilesG[l], l, GRID_PIN_AREA, [](const TILEDATA *d) { return (d->flags & TD_PIN) && d->net != 0; });
    if (int cut = via_layer_below(l)) mark_tiles(rtilesG[cut], l, GRID_VIA_BLOCKED, grid_no_net);
    YRECT all{-kInf, -kInf, kInf, kInf};
    for (YTILE *t = Ytile_enumerate(rtilesG[l], &all, nullptr); t; t = Ytile_enumerate(rtilesG[l], &all, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      if (!d || !(d->flags & TD_PIN) || d->net == 0) continue;
      YRECT r;
      Ytile_rect_orient(rtilesG[l], t, &r);
      double out[4] = {r.x1, r.y1, r.x2, r.y2};
      spacing_table_tp(rtilesG[l], t, nullptr, l, d->net, out, 9);
      UGRL lo = rgrl2ugrl_op({l, out[0], out[1]}, 2), hi = rgrl2ugrl_op({l, out[2], out[3]}, 1);
      RGRL a = ugrl2rgrl(&lo), b = ugrl2rgrl(&hi);
      mark_range(l, a.x, a.y, b.x, b.y, false, GRID_PIN_AREA);
    }
  }
}

void grCreateGoalPorts(YINST *inst, YGPIN *pin) {
  RouterGpin *rp = rpin(pin);
  for (int i = 1; i <= rp->ntiles; i++) {
    const PinTile &t = rp->tiles[i];
    int layer = t.data ? t.data->layer : 0;
    if (layer < 1 || layer > tech()->nrouting || !has_direction(layer)) continue;
    grRecordPinSpacing(layer, t.rect, pin->net);
    mark_port(inst, pin, layer, t.rect, GRID_PORT, false, "Port of (%s,%s) placed outside grid.\n");
  }
  for (int i = 1; i <= rp->ntiles; i++) {
    const PinTile &t = rp->tiles[i];
    int layer = t.data ? t.data->layer : 0;
    if (layer < 1 || layer > tech()->nrouting || !has_direction(layer)) continue;
    double bx, by;
    grLayerBloat(layer, &bx, &by, 1);
    YRECT grown{t.rect.x1 - bx, t.rect.y1 - by, t.rect.x2 + bx, t.rect.y2 + by};
    mark_port(inst, pin, layer, grown, GRID_PIN_AREA, true, "Port obstacle of (%s,%s) placed outside grid.\n");
  }
}

void grAddInstToGrid(YINST *inst) {
  if (!ginfoG || !inst) return;
  for (YGPIN *pin = inst->pins; pin; pin = pin->next) grCreateGoalPorts(inst, pin);
  if (grid_unused_portsG) grid_unused_portsG(inst);
}

int rgridInit(const YRECT &area) {
  Ymessage_print2(YMSG_PLAIN, nullptr, "Determining routing grid...\n");
  double grow = 10 * tech()->pitch[1];
  if (!rgridBuildPlanes({area.x1 - grow, area.y1 - grow, area.x2 + grow, area.y2 + grow})) return 0;
  rgridMapObstacles();
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (inst && inst->model && base_model_type(inst->model) != YMODEL_SWITCHBOX) grAddInstToGrid(inst);
  }
  grBackTraceInit();
  grBackTraceEnable();
  // The design's prerouting goes into the first grid of the run; later
  // grids are built for routing files, which bring their own.
  static bool prerouting_converted = false;
  if (!prerouting_converted) {
    prerouting_converted = true;
    convert_to_grid(0);
  }
  return 1;
}

// The boundary of the grid freed when a routing file started, for the grid
// built again before its routing arrives; none when no grid existed.
namespace {
bool rebuildS = false;
YRECT boundaryS{};
}  // namespace

void grRestoreFree(int) {
  rebuildS = ginfoG != nullptr;
  if (rebuildS) boundaryS = ginfoG->boundary;
  rgridFree();
}

void grRestoreInit() {
  if (!rebuildS) return;
  rebuildS = false;
  // rgridInit grows the area it is given by ten pitches of layer 1.
  const double grow = 10 * tech()->pitch[1];
  rgridInit({boundaryS.x1 + grow, boundaryS.y1 + grow, boundaryS.x2 - grow, boundaryS.y2 - grow});
}
