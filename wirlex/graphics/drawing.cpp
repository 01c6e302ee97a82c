// How each kind of object is drawn in the router window: instance
// outlines, the tiles of a layer, pins and keepouts of instances, cost
// areas, spanning trees, the channel-graph overlays, the current
// violation, the density display and grid lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "channel.h"
#include "graphics.h"
#include "icboxgrid.h"
#include "maze.h"
#include "pictrel.h"
#include "pins.h"
#include "records.h"
#include "route.h"
#include "verify.h"
#include "yhash.h"
#include "ymessage.h"
#include "ymst.h"
#include "yrules.h"
#include "yscale.h"
#include "ystructure.h"
#include "ytrans.h"

namespace {

constexpr double kEps = 0.00001;

int layer_color(int id) { return static_cast<int>(Yreadpar_layer_gc(id)); }

int router_index(int id) {
  RouterTech *t = router_tech();
  if (!t || id < 1 || id > t->num_layers) return 0;
  const int r = t->index_of_layer ? t->index_of_layer[id] : 0;
  return r >= 1 && r <= t->nlayers ? r : 0;
}

constexpr unsigned kOverTheCell = 0x40;  // model pin flag

bool skipped_model(YINST *inst) {
  const int type = inst->model->type & ~MT_MASKED;
  if (type == MT_COVERCELL || type == MT_SWITCHBOX) return true;
  YINST *routed = switchbox_inst();
  return routed && routed != inst;
}

// One polygon of model points placed on an instance (truncated position).
void draw_placed(const YINST *inst, const double *x, const double *y, int n, int color, const char *label, int id) {
  const double ix = std::trunc(inst->x), iy = std::trunc(inst->y);
  if (n < 4) {
    double px, py;
    orient_point(ix, iy, inst->orient, x[1], y[1], &px, &py);
    px = std::trunc(px) + (Ytrans_xflagG ? 1 : 0), py = std::trunc(py) + (Ytrans_yflagG ? 1 : 0);
    _ICdrawRect(px - 1, py - 1, px + 1, py + 1, color, label);
    return;
  }
  ICarb_init();
  for (int k = 1; k <= n; k++) {
    double px, py;
    orient_point(ix, iy, inst->orient, x[k], y[k], &px, &py);
    px = std::trunc(px) + (Ytrans_xflagG ? 1 : 0), py = std::trunc(py) + (Ytrans_yflagG ? 1 : 0);
    if (routing_draw_mode == ROUTING_3D) IC3Dperspective(px, py, layer_zbase[static_cast<size_t>(id)], &px, &py);
    ICarb_addpt(px, py);
  }
  _ICdrawArb(color, label);
}

void draw_port(const YINST *inst, YPORT *port, int id, bool fill) {
  if (port->layer != id || port->numpts < 1) return;
  const int color = layer_color(id);
  const char *label = (gmodeG & GM_LABELS) ? port->name : nullptr;
  const int saved = ICarb_fill(fill ? 1 : 0);
  draw_placed(inst, port->x, port->y, port->numpts, color, label, id);
  for (YPGEOM *g = port->pgeom; g; g = g->next) {
    if (g->layer != id) continue;
    if (g->kind == 1) {
      for (int k = 0; k < g->count; k++) {
        YRECT r = g->rect[k];
        double xs[5] = {0, r.x1, r.x2, r.x2, r.x1}, ys[5] = {0, r.y1, r.y1, r.y2, r.y2};
        draw_placed(inst, xs, ys, 4, color, nullptr, id);
      }
    } else {
      draw_placed(inst, g->x, g->y, g->count, color, nullptr, id);
    }
  }
  ICarb_fill(saved);
}

bool has_pin(const YINST *inst, const YMPIN *mpin) {
  for (YGPIN *p = inst->pins; p; p = p->next)
    if (p->mpin == mpin) return true;
  return false;
}

void draw_band(int net, double x1, double x2, double y0, double h) {
  YTILEPLANE **planes = rtilesG;
  RouterTech *t = router_tech();
  if (!planes || !t) return;
  YRECT band{std::min(x1, x2), y0, std::max(x1, x2), y0 + 2 * h}, rect;
  for (int k = 1; k <= t->nrouting; k++)
    for (YTILE *tile = Ytile_enumerate(planes[k], &band, nullptr); tile; tile = Ytile_enumerate(planes[k], &band, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d || d->net != net) continue;
      Ytile_rect_orient(planes[k], tile, &rect);
      _ICdrawRect(std::trunc(rect.x1), std::trunc(rect.y1), std::trunc(rect.x2), std::trunc(rect.y2), 6, nullptr);
    }
}

// A node's trunk: its subnet's net on its trunk layer, from the subnet's
// x extent, in the band of the layer's wire about the height the channel
// router gives the trunk (its offset below the channel's top).
void draw_node(CGRAPHNODE *node) {
  SUBNET *s = node->subnet;
  RouterTech *t = router_tech();
  if (!s || !t) return;
  const int r = s->trunk_layer;
  double h = r >= 1 && r <= t->nrouting ? t->half_width[r] : 0;
  if (s->net >= 1 && s->net <= numnetsG && (netarrayG[s->net]->flags & NETF_OWN_WIDTH))
    h = special_net_width(s->net, r) / 2;
  draw_band(s->net, s->xmin, s->xmax, node_position(node->index) - h, h);
}

}  // namespace

void draw_instance(YINST *inst, int color) {
  if (!inst || !inst->model || skipped_model(inst)) return;
  const int type = inst->model->type & ~MT_MASKED;
  if (!(static_cast<unsigned>(type) & drawn_celltypes)) return;
  if (!color) color = inst == selected_inst ? 8 : (type & (MT_FEED | MT_HARDCELL)) ? 10 : 7;
  // The label names the instance by its place in the instance array, a
  // search: only made when labels are shown.
  char label[512];
  const bool labelled = gmodeG & GM_LABELS;
  if (labelled) snprintf(label, sizeof label, "C%d:%s", inst_index(inst), inst->name ? inst->name : "");
  const YBOUN *b = inst->model->boundary;
  if (b && b->count > 0) {
    ICarb_init();
    for (int k = 1; k <= b->count; k++) {
      double px, py;
      orient_point(inst->x, inst->y, inst->orient, b->x[k], b->y[k], &px, &py);
      if (routing_draw_mode == ROUTING_3D) IC3Dperspective(px, py, 1.0, &px, &py);
      ICarb_addpt(px, py);
    }
    _ICdrawArb(color, labelled ? label : nullptr);
  }
  if ((gmodeG & GM_SNAPSHOT) && placement_snapshot && inst->model->name && strncmp(inst->model->name, "ICROW", 5) == 0)
    draw_snapshot_cells(inst);
}

namespace {

// Tiles' boxes waiting to be drawn in one colour: a plane's tiles mostly
// share one, and the drawing layer takes a run of boxes at one look-up of
// its state.  The run is drawn before anything else is, so the order of
// the frame's requests is kept.
// Held back, the run takes only boxes of one colour that may be drawn in
// any order: any other box marks it mixed.  A box may go in any order when
// its shorter and longer sides are under two bounds of the drawing layer,
// so one no larger either way than a box it took is taken without asking.
struct BoxRun {
  int color = 0;
  std::vector<double> boxes;  // x1 y1 x2 y2 each
  bool held_back = false, mixed = false;
  double shorter = -1, longer = -1;  // the largest sides of the boxes held back
};
BoxRun box_runG;

void draw_run() {
  if (box_runG.boxes.empty()) return;
  ICdrawRects(box_runG.boxes.data(), static_cast<int>(box_runG.boxes.size() / 4), box_runG.color);
  box_runG.boxes.clear();
}

void run_box(const YRECT &r, int color) {
  BoxRun &run = box_runG;
  if (run.held_back) {
    if (run.boxes.empty()) run.color = color, run.shorter = run.longer = -1;
    const double w = std::fabs(r.x2 - r.x1), h = std::fabs(r.y2 - r.y1);
    const double shorter = std::min(w, h), longer = std::max(w, h);
    const double box[4] = {r.x1, r.y1, r.x2, r.y2};
    if (color != run.color || ((shorter > run.shorter || longer > run.longer) && !ICrects_any_order(box, 1, color))) {
      run.mixed = true;
      return;
    }
    run.shorter = std::max(run.shorter, shorter), run.longer = std::max(run.longer, longer);
  } else if (color != run.color) {
    draw_run();
    run.color = color;
  }
  std::vector<double> &b = run.boxes;
  b.push_back(r.x1), b.push_back(r.y1), b.push_back(r.x2), b.push_back(r.y2);
}

// Whether the tile rule only hands boxes to the run (no labels, no cubes).
bool boxes_only() {
  return routing_draw_mode == ROUTING_OFF || routing_draw_mode == ROUTING_ZERO ||
         (routing_draw_mode == ROUTING_EXPAND && !(gmodeG & GM_LABELS));
}

// The tile rule: whether and how one tile of layer `id` is drawn, given its
// box (the caller's coordinates) and data word; `color` is the layer's.
void draw_tile(YRECT rect, TILEDATA *d, int id, int r, int color, bool swapped, bool overlay, bool space_allowed) {
  const char *stipple = nullptr;
  if (!d) {
    if (!space_allowed) return;
    color = ICcolor_add_stipple(color, "gray25");
  } else {
    const unsigned f = d->flags;
    if (!(gmodeG & GM_UNDERSIZED) && (f & TD_PIN) && (f & TD_UNDERSIZED)) return;
    if (!(gmodeG & GM_FAT) && (f & TD_FAT_WIRE)) return;
    if (!(gmodeG & GM_NOJOG) && (f & TD_NO_JOG)) return;
    if ((gmodeG & GM_ROUTING_ONLY) && (f & (TD_OBS | TD_KEEPIN | TD_PIN))) return;
    if (f & TD_KEEPIN) {
      if (!(gmodeG & GM_KEEPINS)) return;
      stipple = "gray25";
    } else if (f & TD_OBS) {
      if (!(gmodeG & GM_KEEPOUTS)) return;
      stipple = "gray25";
    } else if (f < 0x10) {
      if (!space_allowed) return;
    } else if (d->net == 0) {
      if (!(gmodeG & GM_UNCONNECTED)) return;
    } else if (d->net < 0) {
      return;
    } else if (d->net > numnetsG) {
      if (!(gmodeG & GM_ALL_NETS)) return;
      stipple = "gray75";
    } else if (!net_displayed(d->net)) {
      return;
    }
    if (stipple) color = ICcolor_add_stipple(color, stipple);
    if (overlay) color = ICcolor_add_stipple(color, stipple ? "gray50" : "gray75");
  }
  if (swapped) rect = {rect.y1, rect.x1, rect.y2, rect.x2};
  char label[32];
  switch (routing_draw_mode) {
    case ROUTING_OFF:
      run_box(rect, color);
      break;
    case ROUTING_ZERO: {
      double w = router_tech()->width[r];
      if (d && d->net >= 1 && d->net <= numnetsG && (netarrayG[d->net]->flags & NETF_OWN_WIDTH))
        w = special_net_width(d->net, r);
      const double dx = rect.x2 - rect.x1, dy = rect.y2 - rect.y1;
      if (d && d->flags == TD_METAL && std::fabs(dx - w) < kEps && dy > w) rect.x1 = rect.x2 = (rect.x1 + rect.x2) / 2;
      else if (d && d->flags == TD_METAL && std::fabs(dy - w) < kEps && dx > w) rect.y1 = rect.y2 = (rect.y1 + rect.y2) / 2;
      run_box(rect, color);
      break;
    }
    case ROUTING_EXPAND: {
      if (!(gmodeG & GM_LABELS) || !d || d->flags != TD_METAL) {
        run_box(rect, color);
        break;
      }
      snprintf(label, sizeof label, "N:%d", d->net);
      draw_run();
      _ICdrawRect(rect.x1, rect.y1, rect.x2, rect.y2, color, label);
      break;
    }
    case ROUTING_3D: {
      draw_run();
      const int saved = ICget_border_color();
      ICborder_color(0);
      IC3DdrawCube(rect.x1, rect.y1, std::trunc(layer_zbase[static_cast<size_t>(id)]), rect.x2, rect.y2,
                   std::trunc(layer_ztop[static_cast<size_t>(id)]), color, nullptr);
      ICborder_color(saved);
      break;
    }
    default:
      break;
  }
}

// The tile below `t` at x.
YTILE *below_at(YTILE *t, double x) {
  YTILE *u = t->lb;
  while (u->tr->x <= x) u = u->tr;
  return u;
}

// Every tile of a plane that overlaps the area (caller's coordinates), each
// once: down the area's left edge, and from each tile to the tiles on its
// right whose bottom (clipped to the area) lies beside it, in the plane's
// stored coordinates.  Only stitches are followed after the first point
// search, so a pass over a large view costs a step per tile.
template <class F>
void each_tile(YTILEPLANE *plane, const YRECT &area, F visit) {
  const YRECT a = plane->transposed ? YRECT{area.y1, area.x1, area.y2, area.x2} : area;
  if (a.x1 >= a.x2 || a.y1 >= a.y2) return;
  YTILE *t = plane->transposed ? Ytile_find(plane, a.y2, a.x1) : Ytile_find(plane, a.x1, a.y2);
  if (!t) return;
  if (t->y >= a.y2) t = below_at(t, a.x1);
  std::vector<YTILE *> stack;
  for (;;) {
    stack.push_back(t);
    while (!stack.empty()) {
      YTILE *u = stack.back();
      stack.pop_back();
      visit(u);
      const double right = u->tr->x;
      if (right >= a.x2) continue;
      for (YTILE *v = u->tr; v->rt->y > u->y; v = v->lb) {
        if (v->y < a.y2 && v->rt->y > a.y1 && std::max(v->y, a.y1) >= u->y) stack.push_back(v);
        if (v->y <= u->y) break;
      }
    }
    if (t->y <= a.y1) break;
    t = below_at(t, a.x1);
  }
}

// A plane's tiles with data as a list of their boxes (the caller's
// coordinates) and data words in the order of the plane's memory, made
// again whenever the plane has changed.  A redraw reads the list in turn,
// or through its grid for a view of part of it: a walk over the tiles
// would read their neighbours' corners, scattered in memory, for each.
struct PlaneTile {
  YRECT box;
  TILEDATA *data;
};
struct PlaneBoxes {
  const YTILEPLANE *plane = nullptr;
  long stamp = 0;
  std::vector<PlaneTile> tiles;
  YRECT extent{0, 0, 0, 0};
  ICboxGrid<PlaneTile> grid;  // built at the first view of part of the plane
};
std::vector<PlaneBoxes> plane_boxesS;  // the planes drawn last, the latest at the end

// As many lists as one pass can draw (a main and an extra plane a layer):
// kept fewer, a pass would drop every list before it came to read it again.
size_t planes_kept() {
  RouterTech *t = router_tech();
  return std::max<size_t>(16, t ? 2 * static_cast<size_t>(t->nlayers) : 0);
}

PlaneBoxes &boxes_of(YTILEPLANE *plane) {
  auto kept = std::find_if(plane_boxesS.begin(), plane_boxesS.end(), [plane](const PlaneBoxes &b) { return b.plane == plane; });
  if (kept == plane_boxesS.end()) {
    if (plane_boxesS.size() >= planes_kept()) plane_boxesS.erase(plane_boxesS.begin());
    plane_boxesS.emplace_back();
  } else if (kept->stamp == Ytile_stamp(plane)) {
    return *kept;
  } else {
    std::rotate(kept, kept + 1, plane_boxesS.end());
  }
  PlaneBoxes &b = plane_boxesS.back();
  b.plane = plane;
  b.stamp = Ytile_stamp(plane);
  b.tiles.clear();
  b.grid.cells.clear();
  b.extent = {YTILE_MAX, YTILE_MAX, -YTILE_MAX, -YTILE_MAX};
  const YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  Ytile_each_in_memory(
      plane, &all, 1,
      [](YTILE *t, void *data) {
        auto &boxes = *static_cast<PlaneBoxes *>(data);
        YRECT r;
        Ytile_rect_orient(const_cast<YTILEPLANE *>(boxes.plane), t, &r);
        boxes.tiles.push_back({r, static_cast<TILEDATA *>(t->data)});
        // A side out in the plane's far region (where the area around a
        // design is painted out to) stays out of the extent: the grid
        // files such a tile in the cells at the extent's edge.
        YRECT &x = boxes.extent;
        auto near = [](double v) { return std::fabs(v) < YTILE_MAX / 2; };
        if (near(r.x1)) x.x1 = std::min(x.x1, r.x1);
        if (near(r.y1)) x.y1 = std::min(x.y1, r.y1);
        if (near(r.x2)) x.x2 = std::max(x.x2, r.x2);
        if (near(r.y2)) x.y2 = std::max(x.y2, r.y2);
      },
      &b);
  return b;
}

bool meets(const YRECT &box, const YRECT &a) { return box.x1 < a.x2 && box.y1 < a.y2 && box.x2 > a.x1 && box.y2 > a.y1; }

// Puts a plane's tiles meeting the area through the tile rule.  Without
// space tiles they come from the plane's list: all of it over a quarter of
// the plane or more (the whole view, `whole`), those of the grid cells the
// view meets over a hundredth.  Else a pass over the whole view takes the
// tiles in the order of the plane's memory, and a smaller one walks from
// tile to tile.
void each_plane_tile(YTILEPLANE *plane, const YRECT &area, int id, int r, bool swapped, bool overlay, bool space,
                     bool whole) {
  if (!plane) return;
  YRECT a = area;
  if (swapped) a = {area.y1, area.x1, area.y2, area.x2};
  const int color = layer_color(id);
  auto draw = [&](YTILE *tile) {
    YRECT box;
    Ytile_rect_orient(plane, tile, &box);
    draw_tile(box, static_cast<TILEDATA *>(tile->data), id, r, color, swapped, overlay, space);
  };
  if (!space) {
    PlaneBoxes &b = boxes_of(plane);
    const double window[4] = {a.x1, a.y1, a.x2, a.y2};
    const double part = whole ? 1 : ICbox_grid_share(window, b.extent);
    // The data words lie apart in memory: each is asked for some reads ahead.
    constexpr size_t kAhead = 16;
    if (part > 0.25) {
      const std::vector<PlaneTile> &tiles = b.tiles;
      for (size_t i = 0; i < tiles.size(); i++) {
        if (i + kAhead < tiles.size()) __builtin_prefetch(tiles[i + kAhead].data);
        if (meets(tiles[i].box, a)) draw_tile(tiles[i].box, tiles[i].data, id, r, color, swapped, overlay, space);
      }
      return;
    }
    if (part > 0.01) {
      if (b.grid.cells.empty()) ICbox_grid_build(&b.grid, b.extent, b.tiles);
      std::vector<ICboxCopy<PlaneTile>> &found = ICbox_grid_gather(&b.grid, window);
      auto draw_found = [&] {
        for (size_t j = 0; j < found.size() && !box_runG.mixed; j++) {
          if (j + kAhead < found.size()) __builtin_prefetch(found[j + kAhead].entry.data);
          const PlaneTile &t = found[j].entry;
          if (meets(t.box, a)) draw_tile(t.box, t.data, id, r, color, swapped, overlay, space);
        }
      };
      // Boxes in one colour that may be drawn in any order are drawn in the
      // cells' order, without the sort into the list's.
      if (boxes_only()) {
        box_runG.held_back = true;
        draw_found();
        box_runG.held_back = false;
        if (!box_runG.mixed) return;
        box_runG.boxes.clear();
        box_runG.mixed = false;
      }
      ICbox_sort_by_position(found, b.grid.room, b.grid.count);
      draw_found();
      return;
    }
  }
  if (whole)
    Ytile_each_in_memory(plane, &a, 0, [](YTILE *t, void *d) { (*static_cast<decltype(draw) *>(d))(t); }, &draw);
  else
    each_tile(plane, a, draw);
}

// Draws a plane's tiles meeting the area.
void draw_plane(YTILEPLANE *plane, const YRECT &area, int id, int r, bool swapped, bool overlay, bool space,
                bool whole) {
  each_plane_tile(plane, area, id, r, swapped, overlay, space, whole);
  draw_run();
}

}  // namespace

void draw_layer_tiles(int id, const YRECT &area, bool whole) {
  const int r = router_index(id);
  RouterTech *t = router_tech();
  if (!r || !rtilesG) return;
  const int color = layer_color(id);
  YRECT a = area, rect;
  if (plane_draw_mode == DRAW_GTILES && gtilesG && r <= t->nrouting && gtilesG[r])
    for (YTILE *tile = Ytile_enumerate(gtilesG[r], &a, nullptr); tile; tile = Ytile_enumerate(gtilesG[r], &a, tile)) {
      if (!tile->data) continue;
      Ytile_rect_orient(gtilesG[r], tile, &rect);
      char label[32];
      snprintf(label, sizeof label, "%ld", reinterpret_cast<long>(tile->data));
      _ICdrawRect(rect.x1, rect.y1, rect.x2, rect.y2, ICcolor_add_stipple(color, "gray50"),
                  (gmodeG & GM_LABELS) ? label : nullptr);
    }
  YTILEPLANE **extra = nullptr;
  bool swapped = false, overlay = true;
  switch (plane_draw_mode) {
    case DRAW_CONTOUR:
      if (r <= t->nrouting && ctilesG) extra = ctilesG, swapped = ctilesG[r] && ctilesG[r]->transposed;
      break;
    case DRAW_TEMPORARY: extra = tmp_tilesG; break;
    case DRAW_VERIFY: extra = verify_planesG, overlay = false; break;
    case DRAW_VTEMP: extra = vtmp_tilesG, swapped = true; break;
    case DRAW_TEMP2: extra = tmp2_tilesG; break;
    case DRAW_VTEMP2: extra = vtmp2_tilesG, swapped = true; break;
    case DRAW_REALROUTE: extra = ntilesG; break;
    case DRAW_WIRES: extra = wiresG; break;
    case DRAW_OUTPUT: extra = otiles1G; break;
    default: break;
  }
  if (extra) {
    const unsigned saved = gmodeG;
    if (plane_draw_mode == DRAW_WIRES) gmodeG |= GM_UNCONNECTED;
    // A swapped plane's tiles come in the plane's own axes: the transposed
    // flag already exchanges them, so only planes stored plainly but
    // holding exchanged axes are turned here.
    draw_plane(extra[r], area, id, r, swapped && !(extra[r] && extra[r]->transposed), overlay,
               space_draw_mode == SPACE_CONTOUR, whole);
    gmodeG = saved;
  }
  if (routing_draw_mode >= ROUTING_ZERO) {
    YTILEPLANE **planes = drawn_planes();
    if (planes)
      draw_plane(planes[r], area, id, r, false, false,
                 space_draw_mode == SPACE_SOLID && routing_draw_mode != ROUTING_ZERO, whole);
  }
}

void draw_instance_layer(YINST *inst, int id) {
  if (!inst || !inst->model) return;
  YINST *routed = switchbox_inst();
  if ((inst->model->type & ~MT_MASKED) == MT_SWITCHBOX || (routed && routed != inst)) return;
  YMODEL *m = inst->model;
  if (gmodeG & GM_UNCONNECTED)
    for (YMPIN *mp = m->pins; mp; mp = mp->next) {
      if (has_pin(inst, mp) || (mp->flags & kOverTheCell)) continue;
      for (YPORT *port = mp->ports; port; port = port->next) draw_port(inst, port, id, gmodeG & GM_FILL_UNCONNECTED);
    }
  if (gmodeG & GM_PINS)
    for (YGPIN *p = inst->pins; p; p = p->next) {
      if (!net_displayed(p->net) || !p->mpin) continue;
      // An over-the-cell pin stands where the global router put it: the
      // instance is drawn from there.
      YINST placed = *inst;
      if (p->mpin->flags & kOverTheCell) {
        auto *pos = otc_posG ? static_cast<OtcPosition *>(Yhash_find(otc_posG, p)) : nullptr;
        if (pos)
          placed.x = pos->x, placed.y = pos->y;
        else
          Ymessage_print(YMSG_ERROR, "draw_pins", "Couldn't lookup otc pin position.\n");
      }
      for (YPORT *port = p->mpin->ports; port; port = port->next) draw_port(&placed, port, id, gmodeG & GM_FILL_PINS);
    }
  if ((gmodeG & GM_KEEPOUTS) && (gmode2G & GM2_INST_KEEPOUTS)) {
    int color = layer_color(id);
    if (color <= 0) color = 4;
    color = ICcolor_add_stipple(color, "gray25");
    const double ix = std::trunc(inst->x), iy = std::trunc(inst->y);
    for (YKEEPOUT *k = m->keepouts; k; k = k->next) {
      if (k->layer != id) continue;
      if (k->flags & YKEEPOUT_POLYGON) {
        if (!k->poly) continue;
        ICarb_init();
        for (int i = 1; i <= k->poly->count; i++) {
          double px, py;
          orient_point(ix, iy, inst->orient, k->poly->x[i], k->poly->y[i], &px, &py);
          ICarb_addpt(std::trunc(px), std::trunc(py));
        }
        _ICdrawArb(color, nullptr);
      } else if (k->rect) {
        YRECT r = *k->rect;
        Ytranslatef2(&r.x1, &r.y1, &r.x2, &r.y2, inst->orient);
        _ICdrawRect(r.x1 + ix, r.y1 + iy, r.x2 + ix, r.y2 + iy, color, nullptr);
      }
    }
  }
}

void draw_cost_areas() {
  if (!cost_areasG) return;
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, rect;
  const int color = ICcolor_add_stipple(4, "gray25");
  for (YTILE *t = Ytile_enumerate(cost_areasG, &all, nullptr); t; t = Ytile_enumerate(cost_areasG, &all, t)) {
    if (!t->data) continue;
    Ytile_rect_orient(cost_areasG, t, &rect);
    _ICdrawRect(rect.x1, rect.y1, rect.x2, rect.y2, color, nullptr);
  }
}

void draw_mst() {
  for (int n = 1; n <= numnetsG; n++) {
    if (!net_displayed(n)) continue;
    Ymst_clear();
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      YRECT box;
      if (!pin_pos(p, &box)) continue;
      Ymst_addpt((box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2);
    }
    Ymst_draw();
  }
}

void draw_longest_path() {
  if (!nodesG || top_nodeG < 1 || top_nodeG > numnodesG) return;
  int seen = 0;
  for (int n = top_nodeG; n >= 1 && n <= numnodesG && seen++ <= numnodesG; n = nodesG[n]->dec_pred)
    draw_node(nodesG[n]);
}

void draw_max_density() {
  if (!nodesG) return;
  double most = -1;
  for (int n = 1; n <= numnodesG; n++) most = std::max(most, nodesG[n]->local_density);
  for (int n = 1; n <= numnodesG; n++)
    if (std::fabs(nodesG[n]->local_density - most) < kEps) draw_node(nodesG[n]);
}

void draw_current_violation() {
  if (!drcG) return;
  int index = 0;
  auto *v = static_cast<RouterViolation *>(verify_drc_database_current(drcG, &index));
  if (!v) return;
  auto first = [&] { _ICdrawRect(v->x1, v->y1, v->x2, v->y2, 6, nullptr); };
  auto second = [&] { _ICdrawRect(v->shape2.x1, v->shape2.y1, v->shape2.x2, v->shape2.y2, 6, nullptr); };
  switch (v->code) {
    case 2: case 3: case 6: case 9: case 12: case 13: case 19:
      first();
      second();
      break;
    case 11: case 18:
      first();
      if (v->layer2) second();
      break;
    default:
      if (v->code > 23) {
        const YRECT *e = verify_drc_geom(v);
        if (e) _ICdrawRect(e->x1, e->y1, e->x2, e->y2, 6, nullptr);
      } else {
        first();
      }
  }
}

void draw_density() {
  RouterTech *t = router_tech();
  if (!dtilesG || !t) return;
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, rect;
  double most = 0, least = 0;
  bool any = false;
  for (int pass = 0; pass < 2; pass++)
    for (int i = 1; i <= t->nlayers; i++) {
      if (!dtilesG[i]) continue;
      for (YTILE *tile = Ytile_enumerate(dtilesG[i], &all, nullptr); tile; tile = Ytile_enumerate(dtilesG[i], &all, tile)) {
        const double v = static_cast<double>(reinterpret_cast<long>(tile->data));
        if (v <= 0) continue;
        if (pass == 0) {
          most = any ? std::max(most, v) : v;
          least = any ? std::min(least, v) : v;
          any = true;
          continue;
        }
        Ytile_rect_orient(dtilesG[i], tile, &rect);
        _ICdrawRect(rect.x1, rect.y1, rect.x2, rect.y2, density_color(v, least, most), nullptr);
      }
    }
}

void draw_grid_lines(const YRECT &area) {
  RouterTech *t = router_tech();
  if (!t || !t->layer_grids) return;
  const double step = std::max(1.0, t->pitch[1] / 100);
  for (int r = 1; r <= t->nrouting; r++) {
    const YGRID &g = t->layer_grids[r];
    const int id = t->layer_of_index[r];
    if (t->no_direction[r] || g.xpitch <= 0 || g.ypitch <= 0 || !layer_visible(id)) continue;
    const int color = layer_color(id);
    const double c1 = std::ceil((area.x1 - g.xoffset) / g.xpitch), c2 = std::floor((area.x2 - g.xoffset) / g.xpitch);
    const double r1 = std::ceil((area.y1 - g.yoffset) / g.ypitch), r2 = std::floor((area.y2 - g.yoffset) / g.ypitch);
    if (c2 - c1 > 4000 || r2 - r1 > 4000) continue;  // denser than the screen's pixels
    const double xa = g.xoffset + c1 * g.xpitch, xb = g.xoffset + c2 * g.xpitch;
    const double ya = g.yoffset + r1 * g.ypitch, yb = g.yoffset + r2 * g.ypitch;
    for (double j = r1; j <= r2; j++) {
      const double y = g.yoffset + j * g.ypitch;
      _ICdrawRect(xa, y - step, xb, y + step, color, nullptr);
    }
    for (double i = c1; i <= c2; i++) {
      const double x = g.xoffset + i * g.xpitch;
      _ICdrawRect(x - step, ya, x + step, yb, color, nullptr);
    }
  }
}

void draw_temp_plane(YTILEPLANE *plane, YRECT *area) {
  if (!plane || !area) return;
  YRECT rect;
  char label[32];
  for (YTILE *t = Ytile_enumerate(plane, area, nullptr); t; t = Ytile_enumerate(plane, area, t)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    if (!d) continue;
    Ytile_rect_orient(plane, t, &rect);
    snprintf(label, sizeof label, "N:%d", d->net);
    _ICdrawRect(rect.x1, rect.y1, rect.x2, rect.y2, 4, (gmodeG & GM_LABELS) ? label : nullptr);
  }
}

void draw_grid_segment(YRECT *rect, int layer, int stipple, int color, const char *label) {
  RouterTech *t = router_tech();
  if (!rect || !t || layer < 1 || layer > t->nlayers) return;
  const int id = t->layer_of_index[layer];
  if (!layer_visible(id)) return;
  if (color < 0) color = layer_color(id);
  if (stipple > 0) color = ICcolor_add_stipple(color, "gray25");
  _ICdrawRect(rect->x1, rect->y1, rect->x2, rect->y2, color, label);
}
