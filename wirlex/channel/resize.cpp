// The channel's height changed in place: a band of the channel removed
// with everything above it moved down (shrink), or opened with everything
// above it moved up (expand): the shapes of every layer, the standard
// cells of the upper row with their pins, keepouts and keepins, and the
// region and cut-line globals.
#include <climits>
#include <cmath>
#include <cstdio>

#include "channel.h"
#include "keepin.h"
#include "planes.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

RouterTech *tech() { return router_tech(); }

bool standard_cell(const YINST *inst) {
  return inst && inst->model && real_instance(inst) && base_model_type(inst->model) <= 64;
}

YRECT inst_box(YINST *inst) {
  YRECT r;
  Ystructure_inst_boundary(inst, &r.x1, &r.y1, &r.x2, &r.y2);
  return r;
}

YRECT join(const YRECT &a, const YRECT &b) {
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}
bool inside(double x, double y, const YRECT &b) { return x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2; }

YRECT channel_core_box() {
  YRECT box{2147483647.0, 2147483647.0, -2147483648.0, -2147483648.0};
  for (int i = 1; i <= numinstsG; i++)
    if (standard_cell(instarrayG[i])) box = join(box, inst_box(instarrayG[i]));
  return box;
}

// The area around the core up to the nearest macros and pads.
YRECT free_box(const YRECT &core) {
  if (umodeG & UMODE_CORE_PROCESSING) return core;
  YRECT f{-kChannelFar, -kChannelFar, kChannelFar, kChannelFar};
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || !real_instance(inst) || base_model_type(inst->model) <= 64) continue;
    YRECT m = inst_box(inst);
    if (std::min(m.x2, core.x2) > std::max(m.x1, core.x1)) {
      if (m.y1 > core.y2) f.y2 = std::min(f.y2, m.y1);
      if (m.y2 < core.y1) f.y1 = std::max(f.y1, m.y2);
    }
    if (std::min(m.y2, core.y2) > std::max(m.y1, core.y1)) {
      if (m.x1 > core.x2) f.x2 = std::min(f.x2, m.x1);
      if (m.x2 < core.x1) f.x1 = std::max(f.x1, m.x2);
    }
  }
  return f;
}

struct Piece {
  YRECT rect;
  TILEDATA *data;
};

std::vector<Piece> data_tiles(YTILEPLANE *plane, YRECT area) {
  std::vector<Piece> out;
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t))
    if (t->data) {
      Piece p{{}, static_cast<TILEDATA *>(t->data)};
      Ytile_rect_orient(plane, t, &p.rect);
      out.push_back(p);
    }
  return out;
}

bool thin(const YRECT &r) {
  return Yscale_remove_epsilon(r.x2 - r.x1) < kChannelEqual || Yscale_remove_epsilon(r.y2 - r.y1) < kChannelEqual;
}

// How high the shapes above the core move on a layer.
double layer_limit(int L, const YRECT &core, const YRECT &free) {
  YRECT area{core.x1, core.y2, core.x2, free.y2};
  if (area.y1 >= area.y2) return free.y2;
  double keepin = kChannelFar, other = -kChannelFar;
  for (const Piece &p : data_tiles(rtilesG[L], area)) {
    if (p.data->flags == TD_KEEPIN)
      keepin = std::min(keepin, p.rect.y1);
    else
      other = std::max(other, p.rect.y2);
  }
  if (keepin < kChannelFar) return keepin;
  if (other > -kChannelFar) return std::max(other, core.y2);
  return free.y2;
}

void lower_pin(YGPIN *gpin, double dy) {
  RouterGpin *g = rpin(gpin);
  for (int k = 1; k <= g->ntiles; k++) g->tiles[k].rect.y1 += dy, g->tiles[k].rect.y2 += dy;
  g->y += dy;
  if (ROUTERPIN *p = g->router) {
    p->top += dy, p->bottom += dy;
    if (p->vpin) p->vpin->y += dy, p->vpin->y1 += dy, p->vpin->y2 += dy;
  }
}

// The upper row moved by dy: its cells, their pins and keepouts, and the
// keepins at or above the cut line.
void move_upper_row(double dy) {
  std::vector<YINST *> moved;
  YRECT box{kChannelFar, kChannelFar, -kChannelFar, -kChannelFar};
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!standard_cell(inst) || inst->y < cut_lineG) continue;
    box = join(box, inst_box(inst));
    inst->y += dy;
    box = join(box, inst_box(inst));
    for (YGPIN *p = inst->pins; p; p = p->next)
      if (!router_pin(p) || router_pin(p)->end != 3) lower_pin(p, dy);
    moved.push_back(inst);
  }
  // The keepouts, unused pins and keepins go into the planes again over
  // what lies there: the nets' wires and vias under them are kept aside
  // and put back, or a re-added keepout would cut a routed net open.
  std::vector<Piece> routed;
  const YRECT all{-kChannelFar, -kChannelFar, kChannelFar, kChannelFar};
  for (int L = 1; L <= tech()->nlayers; L++)
    for (const Piece &p : data_tiles(rtilesG[L], all))
      if (p.data->net >= 1 && (p.data->flags & (TD_METAL | TD_VIA)) && !(p.data->flags & (TD_PIN | TD_OBS | TD_KEEPIN)))
        routed.push_back(p);
  if (channel_slotsG.add_inst_shapes)
    for (int i = 1; i <= numinstsG; i++)
      if (instarrayG[i] && real_instance(instarrayG[i])) channel_slotsG.add_inst_shapes(instarrayG[i]);
  KEEPIN **link = &keepinsG;
  while (KEEPIN *k = *link) {
    KeepinOutline *o = k->outline;
    bool any = k->is_virtual != 0;
    if (o && o->n == 2) {
      int lo = o->y[1] <= o->y[2] ? 1 : 2, hi = 3 - lo;
      int left = o->x[1] <= o->x[2] ? 1 : 2, right = 3 - left;
      if (o->y[lo] >= cut_lineG && (any || inside(o->x[left], o->y[lo], box))) o->y[lo] += dy;
      if (o->y[hi] >= cut_lineG && (any || inside(o->x[right], o->y[hi], box))) o->y[hi] += dy;
    } else if (o) {
      for (int v = 1; v <= o->n; v++) {
        if (o->y[v] < cut_lineG || !(any || inside(o->x[v], o->y[v], box))) continue;
        o->y[v] += dy;
        if (!any && dy < 0 && o->y[v] - dy >= SApadringG[3] && o->y[v] < SApadringG[3] && SApadringG[3] > cut_lineG)
          o->y[v] = SApadringG[3];
      }
    }
    if (k->is_virtual && o) {
      double ylo = kChannelFar, yhi = -kChannelFar;
      for (int v = 1; v <= o->n; v++) ylo = std::min(ylo, o->y[v]), yhi = std::max(yhi, o->y[v]);
      if ((o->n == 2 || o->n == 4) && ylo >= yhi) {
        *link = k->next;  // collapsed
        continue;
      }
    } else if (!k->is_virtual) {
      add_keepins_op(KEEPIN_OP_ADD, k, KEEPIN_BOTH);
    }
    link = &k->next;
  }
  // The cut keepouts along the row's centre line are made at its new place:
  // made before the keepins move, they would move down a second time and
  // lie across the channel over its vias.
  if (channel_slotsG.add_diffnet_cut_layer_keepouts) channel_slotsG.add_diffnet_cut_layer_keepouts();
  for (Piece &p : routed) Ytile_add(rtilesG[p.data->layer], &p.rect, p.data);
  if (channel_slotsG.add_virtual_keepins) channel_slotsG.add_virtual_keepins(0);
}

// The pins, contours and net extents again after a move.
void after_move() {
  if (channel_slotsG.restore_pin)
    for (int i = 1; i <= numpinsG; i++) channel_slotsG.restore_pin(garrayG[i]);
  RouterTech *t = tech();
  double s = 0;
  for (int L = 1; L <= t->nrouting; L++) s = std::max(s, t->spacing[L]);
  YRECT area{regionLG - s, regionBG - s, regionRG + s, regionTG + s};
  // The wide-wire records were taken from the tiles before they moved; the
  // contours are rebuilt from the moved tiles, which record them anew.
  fat_wires_delete_area(area);
  convert_to_contours(&area);
  for (int net = 1; net <= numnetsG; net++) {
    RouterNet *n = rnet(net);
    n->ymin = INT_MAX, n->ymax = INT_MIN;
    n->contour_state = 2;
  }
  if (channel_slotsG.virtual_keepin_contours) channel_slotsG.virtual_keepin_contours();
  for (int i = 1; i <= numpinsG; i++) {
    RouterGpin *g = rpin(garrayG[i]);
    if (g->net < 1 || g->net > numnetsG) continue;
    RouterNet *n = rnet(g->net);
    for (int k = 1; k <= g->ntiles; k++)
      n->ymin = std::min(n->ymin, g->tiles[k].rect.y1), n->ymax = std::max(n->ymax, g->tiles[k].rect.y2);
  }
  if (channel_slotsG.recalc_cut_line) cut_lineG = channel_slotsG.recalc_cut_line();
}

void shifting(double to) {
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nShifting top boundary of core from :%.0f to %.0f\n", regionTG, to);
  regionTG = to;
}

double largest_spacing() {
  RouterTech *t = tech();
  double s = 0;
  for (int L = 1; L <= t->nrouting; L++) s = std::max(s, t->spacing[L]);
  return s;
}

}  // namespace

void shrink_channel(const YRECT &band) {
  const double h = band.y2 - band.y1;
  if (h <= 0) return;
  if (channel_slotsG.recompute_boundary) channel_slotsG.recompute_boundary();
  const YRECT core = channel_core_box(), free = free_box(core);
  if (channel_slotsG.remove_virtual_keepins) channel_slotsG.remove_virtual_keepins();
  RouterTech *t = tech();
  for (int L = 1; L <= t->nlayers; L++) {
    YRECT top{}, bot{};
    if (channel_slotsG.get_boundary && L <= t->nrouting) {
      channel_slotsG.get_boundary(L, &top, 1);
      channel_slotsG.get_boundary(L, &bot, 0);
    } else {
      top = bot = core;
    }
    YRECT move{std::min({top.x1, bot.x1, free.x1}), band.y2, std::max({top.x2, bot.x2, free.x2}),
               std::max({top.y2, bot.y2, layer_limit(L, core, free)})};
    YRECT reach{std::min(move.x1, band.x1), band.y1, std::max(move.x2, band.x2), std::max(move.y2, band.y2)};
    std::vector<Piece> kept;
    for (const Piece &p : data_tiles(rtilesG[L], reach)) {
      const YRECT &r = p.rect;
      auto keep = [&](YRECT piece, double dy) {
        piece.y1 += dy, piece.y2 += dy;
        if (!thin(piece)) kept.push_back({piece, p.data});
      };
      // Outside the reach in x the tile stays as it is.
      if (r.x1 < reach.x1) keep({r.x1, r.y1, reach.x1, r.y2}, 0);
      if (r.x2 > reach.x2) keep({reach.x2, r.y1, r.x2, r.y2}, 0);
      const double x1 = std::max(r.x1, reach.x1), x2 = std::min(r.x2, reach.x2);
      if (x1 >= x2) continue;
      if (r.y1 < band.y1) keep({x1, r.y1, x2, std::min(r.y2, band.y1)}, 0);
      if (r.y2 > move.y2) keep({x1, std::max(r.y1, move.y2), x2, r.y2}, 0);
      YRECT up{x1, std::max(r.y1, band.y2), x2, std::min(r.y2, move.y2)};
      if (up.y1 < up.y2) keep(up, (p.data->flags & TD_NONCORECELL) ? 0 : -h);
    }
    Ytile_delete_area(rtilesG[L], &reach);
    for (Piece &p : kept)
      if (!(p.data->flags & TD_OBS)) Ytile_add(rtilesG[L], &p.rect, p.data);
  }
  shifting(regionTG - h);
  move_upper_row(-h);
  after_move();
}

void expand_channel(const YRECT &band, double h) {
  if (h <= 0) return;
  if (channel_slotsG.remove_virtual_keepins) channel_slotsG.remove_virtual_keepins();
  RouterTech *t = tech();
  for (int L = 1; L <= t->nlayers; L++) {
    std::vector<Piece> kept;
    YRECT area = band;
    for (const Piece &p : data_tiles(rtilesG[L], area)) {
      YRECT r = p.rect;
      if (r.y2 <= band.y1) continue;
      if (r.x1 >= band.x1 && r.x2 <= band.x2 && r.y1 >= band.y1 && r.y2 <= band.y2) {
        kept.push_back({{r.x1, r.y1 + h, r.x2, r.y2 + h}, p.data});
      } else if (p.data->flags == TD_METAL || (p.data->flags & TD_VIA)) {
        kept.push_back({{r.x1, r.y1, r.x2, r.y2 + h}, p.data});
      } else {
        YRECT above{r.x1, band.y2, r.x2, r.y2};
        if (above.y1 < above.y2) Ytile_delete_area(rtilesG[L], &above);
        kept.push_back({{r.x1, r.y1 + h, r.x2, r.y2 + h}, p.data});
      }
    }
    Ytile_delete_area(rtilesG[L], &area);
    for (Piece &p : kept) Ytile_add(rtilesG[L], &p.rect, p.data);
  }
  shifting(regionTG + h);
  move_upper_row(h);
  after_move();
}

void fit_channel_height() {
  CGRAPHNODE *bottom = nodesG[bottom_nodeG];
  bottom->anc_w = Yscale_remove_epsilon(bottom->anc_w);
  const double d = bottom->anc_w - (regionTG - regionBG);
  if (std::fabs(d) < kChannelEqual) return;
  if (d > 0) {
    RouterTech *t = tech();
    const double a = std::max(shrink_margin(), largest_spacing());
    YRECT band{regionLG, cut_lineG, regionRG, regionTG};
    YRECT strip{regionLG, regionTG - a, regionRG, regionTG};
    for (int L = 1; L <= t->nlayers; L++)
      for (const Piece &p : data_tiles(rtilesG[L], strip)) band.y2 = std::max(band.y2, p.rect.y2);
    expand_channel(band, d);
  } else {
    shrink_channel({regionLG, cut_lineG + d / 2, regionRG, cut_lineG - d / 2});
  }
}

int check_prerouter_row_spacing(double s, int shrink, int move) {
  // The rows' facing edges from every cell of each row: the present
  // spacing must not depend on the order of the instances.
  double T = kChannelFar, B = -kChannelFar;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!standard_cell(inst)) continue;
    YRECT r = inst_box(inst);
    if (inst->y >= cut_lineG)
      T = std::min(T, r.y1);
    else
      B = std::max(B, r.y2);
  }
  if (T >= kChannelFar || B <= -kChannelFar) return 0;
  const double l = T - B;
  double h = s >= 0 ? s : shrink_margin();
  if (!shrink) h = std::max(h, largest_spacing());
  if (std::fabs(l - h) < kChannelEqual) return 0;
  if (move) {
    if (!shrink && l >= h) return 0;
    if (h > l) remove_keepins(nullptr);
    for (int i = 1; i <= numinstsG; i++)
      if (standard_cell(instarrayG[i]) && instarrayG[i]->y >= cut_lineG) instarrayG[i]->y += h - l;
    if (channel_slotsG.rebuild_database) channel_slotsG.rebuild_database();
    return 0;
  }
  if (shrink && h - l <= 0)
    shrink_channel({regionLG, cut_lineG + (h - l) / 2, regionRG, cut_lineG - (h - l) / 2});
  else if (shrink || l < h)
    expand_channel({regionLG, cut_lineG, regionRG, regionTG}, h - l);
  return 0;
}
