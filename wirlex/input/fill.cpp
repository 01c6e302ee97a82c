// Filling the routing planes from the database, and the channel geometry
// kept on the way: layer extents of the two rows, row heights, the
// narrowest layer, the cut line and the queries of the channel router.
#include <cmath>
#include <cstdio>

#include "channel.h"
#include "input.h"
#include "keepin.h"
#include "rows.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"

YRECT *layer_extent_topG = nullptr, *layer_extent_botG = nullptr;
double *row_height_topG = nullptr, *row_height_botG = nullptr;
int narrowest_layerG = 1;

namespace {

constexpr double kTol = 0.00001;
constexpr double kInf = 8796093022208.0;  // 2^43
RouterTech *T() { return router_tech(); }

// Last result of calc_density, returned again when the caller does not ask for a new one.
int density_cacheG = 0;

// An inverted rectangle is the neutral start for the min and max in update_layer_extent: the first
// shape replaces all four sides. empty_extent recognises a layer that still has no shape by the
// same inversion.
void empty_extents() {
  for (int i = 1; i <= T()->nlayers; i++)
    layer_extent_topG[i] = layer_extent_botG[i] = {kInf, kInf, -kInf, -kInf};
}

bool empty_extent(const YRECT &r) { return r.x1 > r.x2 || r.y1 > r.y2; }

// Raises the top row out of an abutting virtual channel.
void lift_abutted_top_row() {
  // Goes on only with the virtual channel bit set, the gate array bit clear and both rows present.
  if ((rmodeG & (RMODE_GATE_ARRAY | RMODE_VIRTUAL_CHANNEL)) != RMODE_VIRTUAL_CHANNEL || !top_row_instG ||
      !bot_row_instG)
    return;
  double tx1, ty1, tx2, ty2, bx1, by1, bx2, by2;
  top_row_position(&tx1, &ty1, &tx2, &ty2);
  bot_row_position(&bx1, &by1, &bx2, &by2);
  if (std::fabs(ty1 - by2) >= kTol) return;
  // The region top moves by the same amount as the row, so the two stay in step. With a pitch of
  // 0.5 on layer 1 both go up by 1.0.
  double lift = 2 * T()->pitch[1];
  top_row_instG->y += lift;
  regionTG += lift;
}

// Grows one side's extents with the pin tiles, keepouts and unused pins of a
// row instance, drawing nothing.
void measure_row(YINST *inst, int top) {
  if (!inst) return;
  for (YGPIN *g = inst->pins; g; g = g->next) {
    auto *p = static_cast<RouterGpin *>(g);
    // Tiles count from 1, and those without data have no layer to be charged to.
    for (int i = 1; i <= p->ntiles; i++)
      if (p->tiles[i].data) update_layer_extent(&p->tiles[i].rect, p->tiles[i].data->layer, top);
  }
  add_keepouts(PLANE_REAL, inst, 0, 0);
  add_unused_mpins(PLANE_REAL, inst, 0, 0, nullptr, nullptr);
}

}  // namespace

// Does nothing for layers outside 1..nlayers or before the extent arrays exist, so callers need
// not check either.
void update_layer_extent(YRECT *rect, int layer, int top) {
  if (layer < 1 || !layer_extent_topG || layer > T()->nlayers) return;
  YRECT &e = top ? layer_extent_topG[layer] : layer_extent_botG[layer];
  e.x1 = std::min(e.x1, rect->x1), e.y1 = std::min(e.y1, rect->y1);
  e.x2 = std::max(e.x2, rect->x2), e.y2 = std::max(e.y2, rect->y2);
}

// Returns the layer's extent widened to the row's own box. A layer without shapes yields just the
// row box, since the infinities lose every comparison; if the row has no position either, the
// inverted rectangle comes back and the caller must expect it.
void get_boundary(int layer, YRECT *out, int top) {
  *out = top ? layer_extent_topG[layer] : layer_extent_botG[layer];
  double x1, y1, x2, y2;
  if (!(top ? top_row_position(&x1, &y1, &x2, &y2) : bot_row_position(&x1, &y1, &x2, &y2))) return;
  *out = {std::min(out->x1, x1), std::min(out->y1, y1), std::max(out->x2, x2), std::max(out->y2, y2)};
}

// The line halfway between the facing edges of the rows: a top row starting at 30 over a bottom
// row ending at 20 gives 25. It is 0 when either row is missing.
double recalc_cut_line() {
  if (!top_row_instG || !bot_row_instG) return 0;
  double tx1, ty1, tx2, ty2, bx1, by1, bx2, by2;
  Ystructure_inst_boundary(top_row_instG, &tx1, &ty1, &tx2, &ty2);
  Ystructure_inst_boundary(bot_row_instG, &bx1, &by1, &bx2, &by2);
  return (ty1 + by2) / 2;
}

// The instance with the larger y becomes the top row, and a wins a tie. A single instance is taken
// as the top row, whichever argument it came in, only if it is a; a lone b becomes the bottom.
void compact_channel_insts(YINST *a, YINST *b) {
  bool a_top = !b || (a && a->y >= b->y);
  top_row_instG = a_top ? a : b;
  bot_row_instG = a_top ? b : a;
  cut_lineG = recalc_cut_line();
}

// Looks the rows up by number. Unlike compact_channel_insts it leaves cut_lineG as it was.
void set_compact_insts(int top, int bottom) {
  char text[32];
  snprintf(text, sizeof text, "%d", top);
  top_row_instG = ICrow_find_instance(text, 0);
  snprintf(text, sizeof text, "%d", bottom);
  bot_row_instG = ICrow_find_instance(text, 0);
}

// True only when the facing edges meet within kTol; overlapping rows count as no solution just
// like separated ones.
int channel_less_solution() {
  if (!top_row_instG || !bot_row_instG) return 0;
  double tx1, ty1, tx2, ty2, bx1, by1, bx2, by2;
  Ystructure_inst_boundary(top_row_instG, &tx1, &ty1, &tx2, &ty2);
  Ystructure_inst_boundary(bot_row_instG, &bx1, &by1, &bx2, &by2);
  return std::fabs(ty1 - by2) < kTol ? 1 : 0;
}

// Measured on the first horizontal-only layer if there is one, otherwise on layer 1.
double calc_track_width() {
  int layer = T()->hori_only_count > 0 && T()->hori_only_layers ? T()->hori_only_layers[1] : 1;
  return common_spacing(layer, 0, 16) + 2 * via_w2(layer, layer + 1, 0, 2);
}

int calc_density(int recompute, double height) {
  if (recompute) {
    // The space left between the rows on the narrowest layer, less one spacing, is divided by the
    // track width and rounded away from zero. Height 20 with rows of 4 and 4, spacing 1 and track
    // width 2 gives 5.5 and so 6; adding 0.9999 instead of 1 keeps an exact 5 at 5.
    double d = (height - (max_top_row_height() + max_bot_row_height()) - common_spacing(narrowest_layerG, 0, 0)) /
               calc_track_width();
    density_cacheG = d > 0 ? static_cast<int>(d + 0.9999) : -static_cast<int>(0.9999 - d);
  }
  return density_cacheG;
}

double max_top_row_height() { return row_height_topG ? row_height_topG[narrowest_layerG] : 0; }
double max_bot_row_height() { return row_height_botG ? row_height_botG[narrowest_layerG] : 0; }

// Distance between two instances across their rows, along y for plain rows and along x when both
// have orientation bit 0x4. Spans 0 to 10 and 14 to 24 give 4, and an overlap gives 0. The result
// -1 means no answer: a missing instance, a row number out of range or rows of different
// direction.
double find_inst_spacing(YINST *a, YINST *b) {
  if (!a || !b || a->row < 1 || a->row > numRowsG || b->row < 1 || b->row > numRowsG) return -1;
  double ax1, ay1, ax2, ay2, bx1, by1, bx2, by2;
  Ystructure_inst_boundary(a, &ax1, &ay1, &ax2, &ay2);
  Ystructure_inst_boundary(b, &bx1, &by1, &bx2, &by2);
  bool va = barrayG[a->row]->orient & 0x4, vb = barrayG[b->row]->orient & 0x4;
  double gap;
  if (!va && !vb)
    gap = std::max(ay1, by1) - std::min(ay2, by2);
  else if (va && vb)
    gap = std::max(ax1, bx1) - std::min(ax2, bx2);
  else
    return -1;
  return gap < 0 ? 0 : gap;
}

// Depends on layer_index, which turns a keepout's layer id into an index; an id out of range
// becomes 0 and fails the test below. Routing layers hold the indices up to nrouting, so only
// higher ones with type bit 0x20 are recorded.
void mark_cut_layer_keepouts() {
  RouterTech *t = T();
  if (!t->cut_has_keepouts) t->cut_has_keepouts = static_cast<int *>(Ymalloc_calloc(t->nlayers + 1, sizeof(int)));
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || !real_instance(inst)) continue;
    for (YKEEPOUT *k = inst->model->keepouts; k; k = k->next) {
      int P = k->layer >= 1 && k->layer <= t->nlayers ? t->layer_index[k->layer] : 0;
      if (P > t->nrouting && (t->layer_type[P] & 0x20)) {
        t->cut_has_keepouts[P] = 1;
        t->cut_keepouts_known = 1;
      }
    }
  }
}

void fill_routing_planes(Tcl_Interp *interp) {
  // The order matters: drawing grows the extents, so they must be emptied first, and the top row
  // must be lifted before its shapes are drawn at their final place.
  empty_extents();
  add_max_keepins();
  lift_abutted_top_row();
  add_insts_to_database(PLANE_REAL, 0, 1);
  add_prerouting_to_database(interp);
  add_keepins();
  double core_height = SAcoreG[3] - SAcoreG[2];
  double narrowest = 0;
  for (int i = 1; i <= T()->nrouting; i++) {
    const YRECT &top = layer_extent_topG[i], &bot = layer_extent_botG[i];
    // Heights reach from the core edge to the innermost shape of the row. With a core from 0 to
    // 100, a top shape down to 88 and a bottom shape up to 10, they are 12 and 10, leaving 78
    // free.
    row_height_topG[i] = empty_extent(top) ? 0 : SAcoreG[3] - top.y1;
    row_height_botG[i] = empty_extent(bot) ? 0 : bot.y2 - SAcoreG[2];
    double free_height = core_height - row_height_topG[i] - row_height_botG[i];
    // Layer 1 seeds the search, and the strict comparison keeps the lower layer on a tie.
    if (i == 1 || free_height < narrowest) {
      narrowest = free_height;
      narrowest_layerG = i;
    }
  }
  cut_lineG = recalc_cut_line();
}

// The arrays are indexed from 1, hence the extra element. They must exist before the planes are
// filled, and the tile lookups are built last, when the planes hold their shapes.
void build_routing_database(Tcl_Interp *interp) {
  int n = T()->nlayers, r = T()->nrouting;
  layer_extent_topG = static_cast<YRECT *>(Ymalloc_calloc(n + 1, sizeof(YRECT)));
  layer_extent_botG = static_cast<YRECT *>(Ymalloc_calloc(n + 1, sizeof(YRECT)));
  row_height_topG = static_cast<double *>(Ymalloc_calloc(r + 1, sizeof(double)));
  row_height_botG = static_cast<double *>(Ymalloc_calloc(r + 1, sizeof(double)));
  output_cover_pins(1);
  fill_routing_planes(interp);
  mark_cut_layer_keepouts();
  for (int i = 1; i <= n; i++) Ytile_build_lookup(rtilesG[i]);
}

// Refreshes the layer extents only; the row heights, narrowest_layerG and the cut line keep their
// values. Does nothing during core processing or before the arrays are allocated.
void recompute_boundary() {
  if ((umodeG & UMODE_CORE_PROCESSING) || !layer_extent_topG) return;
  empty_extents();
  measure_row(top_row_instG, 1);
  measure_row(bot_row_instG, 0);
}
