// Building the channel graph: a node per subnet, fixed nodes for the
// obstacles and pins that reach into the channel from the rows, the edges
// that tie them to their boundary, the subnets routed as vertical jogs,
// and (after layer assignment) the row separation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "channel.h"
#include "keepin.h"
#include "planes.h"
#include "yarray.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "ystring.h"

YRBTREE *dogleg_pin_treeG = nullptr;
ROUTERPIN **vconspinsG = nullptr;
std::vector<double> horz_max_densityG;
// Filled by build_layer_tables and indexed from 1 by position among the layers of one direction,
// with -1 where there is no neighbour.
std::vector<int> v_belowG, v_aboveG, h_belowG, h_aboveG;
// Optional hooks. The code here tests each one before calling it, and does without it when it is
// not set.
ChannelSlots channel_slotsG;
// 0 means no upper limit on the layers that graph_layer accepts.
int graph_max_layerG = 0;

namespace {

RouterTech *tech() { return router_tech(); }

// The tiles of a plane meeting the area, in the caller's coordinates.
struct PlaneTile {
  YRECT rect;
  TILEDATA *data;
};
// Returns copies of the rectangles, so a caller can add tiles to a plane while going through the
// list, though the list then no longer shows the plane as it is. The data pointers still belong to
// the tiles. A missing plane gives an empty list, and empty tiles are left out unless with_space
// is set.
std::vector<PlaneTile> tiles_in(YTILEPLANE *plane, YRECT area, bool with_space) {
  std::vector<PlaneTile> out;
  if (!plane) return out;
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    if (!t->data && !with_space) continue;
    PlaneTile p{};
    Ytile_rect_orient(plane, t, &p.rect);
    p.data = static_cast<TILEDATA *>(t->data);
    out.push_back(p);
  }
  return out;
}

// If the two do not overlap, the result has x2 < x1 or y2 < y1, so callers must test its size
// before using it.
YRECT clip(const YRECT &r, const YRECT &box) {
  return {std::max(r.x1, box.x1), std::max(r.y1, box.y1), std::min(r.x2, box.x2), std::min(r.y2, box.y2)};
}

YRECT row_box(bool top) { return channel_row_box(top); }

// The y extent of the virtual channel's fence, when there is one (its
// keepouts block the rows' far ends, not the channel).
bool virtual_extent(double *lo, double *hi) {
  for (KEEPIN *k = keepinsG; k; k = k->next) {
    if (!k->is_virtual || k->shape != KEEPIN_FENCE || !k->outline || k->outline->n < 2) continue;
    double y1 = k->outline->y[1], y2 = y1;
    for (int i = 2; i <= k->outline->n; i++) y1 = std::min(y1, k->outline->y[i]), y2 = std::max(y2, k->outline->y[i]);
    *lo = y1, *hi = y2;
    return true;
  }
  return false;
}

double pin_layer_or_first(const ROUTERPIN *p) { return p->layer > 0 ? p->layer : tech()->vertical_layers[1]; }

// The layer of the pin's own shape, or the first vertical layer when the pin has none recorded.
// The layer assigned for routing is not looked at.
int pin_own_layer(const ROUTERPIN *p) {
  int l = p->pin ? rpin(p->pin)->base_layer : 0;
  return l > 0 ? l : tech()->vertical_layers[1];
}

}  // namespace

int ruvedir_mode() { return (umodeG & UMODE_TRUNK_BY_PITCH) != 0; }

int pin_net(const ROUTERPIN *p) { return p && p->pin ? p->pin->net : 0; }

int pin_on_top(const ROUTERPIN *p) { return p->pin && (rpin(p->pin)->rflags1 & RPIN_TOP) ? 1 : 0; }

// a_right_of_b decides which pin is left, not a comparison of x, so the flag has to agree with the
// pins' positions.
ROUTERPIN *left_pin(const SUBNET *s) { return s->a_right_of_b ? s->b : s->a; }
ROUTERPIN *right_pin(const SUBNET *s) { return s->a_right_of_b ? s->a : s->b; }

bool graph_layer(int layer) {
  RouterTech *t = tech();
  if (layer < 1 || layer > t->nrouting || (graph_max_layerG && layer > graph_max_layerG)) return false;
  // With no layer reserved, every layer serves the graph prerouter.
  for (int i = 1; i <= t->nrouting; i++)
    if (reserved_layer_mark(i)) return reserved_layer_mark(layer) != 0;
  return true;
}

// Does nothing unless both hooks are set. A pin without a layer is passed over, and the subnet's
// contour, which needs both pins to have layers, comes after those of its pins.
void recompute_contours(SUBNET *s) {
  if (!channel_slotsG.pin_contour || !channel_slotsG.subnet_contour) return;
  if (s->a && s->a->layer > 0) channel_slotsG.pin_contour(s->a);
  if (s->b && s->b->layer > 0) channel_slotsG.pin_contour(s->b);
  if (s->a && s->b && s->a->layer > 0 && s->b->layer > 0) channel_slotsG.subnet_contour(s);
}

double design_rule(int net1, int layer1, int net2, int layer2) {
  if (net1 > 0 && layer1 < 1) Ymessage_print2(YMSG_WARNING, "design_rule", "Layer 1 <= 0\n");
  if (net2 > 0 && layer2 < 1) Ymessage_print2(YMSG_WARNING, "design_rule", "Layer 2 <= 0\n");
  return 0.0;
}

// The array runs from 0 to size, so it has size + 1 entries, and those past count are null.
// Without clone the strings remain the caller's, and only the array itself may be freed.
const char **copy_word_list(int count, const char *words[], int clone, int size) {
  auto **out = YVECTOR_CALLOC(0, size, const char *);
  for (int i = 0; i < count && i <= size; i++) out[i] = clone ? Ystrclone(words[i]) : words[i];
  return out;
}

// ---------------------------------------------------------------- trunk ranges

void find_pin_UL_vbounds(ROUTERPIN *pin) {
  if (pin && pin->layer < 1) Ymessage_print2(YMSG_ERROR, "find_pin_UL_vbounds", "Pin layer not assigned.\n");
}

// Sets low and high of the subnet's node, the y range in which its trunk may lie. Both pins must
// exist. An obstacle between two usable gaps stays inside the range, and fix_trunk_obstacles turns
// it into a fixed node.
void trunk_y_range(SUBNET *s) {
  CGRAPHNODE *n = nodesG[s->node];
  int L = s->trunk_layer > 0 ? s->trunk_layer : 1;
  double low, high;
  if (ruvedir_mode()) {
    YRECT T = row_box(true), B = row_box(false);
    double p = tech()->pitch[L];
    // For a bottom row at 0 to 10, a top row at 30 to 40 and a pitch of 2, layer 1 gets the space
    // between the rows, 10 to 30. Layer 5 gets the row centres drawn in by one pitch, 7 to 33, and
    // layer 2 gets the plain centres, 5 to 35.
    if (L == 1)
      low = B.y2, high = T.y1;
    else if (L % 4 == 1)
      low = (B.y1 + B.y2) / 2 + p, high = (T.y1 + T.y2) / 2 - p;
    else
      low = (B.y1 + B.y2) / 2, high = (T.y1 + T.y2) / 2;
  } else {
    ROUTERPIN *l = left_pin(s), *r = right_pin(s);
    double sp = common_spacing(L, s->net, 0), w = tech()->width[L];
    double va = via_w2(static_cast<int>(pin_layer_or_first(l)), L, s->net, 1);
    double vb = via_w2(static_cast<int>(pin_layer_or_first(r)), L, s->net, 1);
    YINTERVAL *used = Yinterval_init(nullptr, nullptr);
    // The search reaches past both pins by the spacing and the via size, since the trunk's ends
    // need that room as well.
    YRECT area{l->x - (sp + va), regionBG, r->x + (sp + vb), regionTG};
    for (const PlaneTile &t : tiles_in(rtilesG ? rtilesG[L] : nullptr, area, false))
      if (t.data->net == 0) Yinterval_insert2(used, std::max(t.rect.y1, regionBG), std::min(t.rect.y2, regionTG), nullptr);
    YINTERVAL *merged = Yinterval_compact(used);
    YINTERVAL *free = Yinterval_complement(merged, regionBG, regionTG);
    // The whole extent is the default and stays in force when no gap is wide enough.
    double lo = regionBG, hi = regionTG;
    virtual_extent(&lo, &hi);
    low = lo, high = hi;
    bool any = false;
    double a, b;
    for (void *d = Yinterval_intersects2(free, lo, hi, 1, 1, &a, &b); d;
         d = Yinterval_intersects2(free, lo, hi, 0, 1, &a, &b)) {
      // A gap must be wider than a wire with spacing on both sides. With a spacing of 2 and a
      // width of 3, a gap of 7 is passed over and one of 8 counts. The first usable gap sets low
      // and the last sets high, so this relies on the gaps arriving in rising order.
      if (b - a <= 2 * sp + w) continue;
      if (!any) low = a;
      high = b;
      any = true;
    }
    low = std::max(low, lo), high = std::min(high, hi);
    Yinterval_free(free, nullptr, nullptr);
    Yinterval_free(merged, nullptr, nullptr);
    Yinterval_free(used, nullptr, nullptr);
    find_pin_UL_vbounds(l);
    find_pin_UL_vbounds(r);
  }
  n->low = low, n->high = high;
}

// ---------------------------------------------------------------- row obstacles

void clip_to_channel_row(YRECT *rect) {
  if (!ruvedir_mode()) return;
  YRECT box = row_box(rect->y2 > cut_lineG);
  rect->y1 = std::max(rect->y1, box.y1), rect->y2 = std::min(rect->y2, box.y2);
}

// Builds a coarser picture of layer L's obstacles in a scratch plane, fills gaps too small to use,
// and writes the part inside the channel back to the real plane as TD_OBS. It must run before
// fix_trunk_obstacles, which reads that plane.
void simplify_fixed_nodes(int L) {
  YTILEPLANE *tmp = vtmp_tilesG ? vtmp_tilesG[L] : nullptr;
  if (!tmp || !rtilesG) return;
  Ytile_empty(tmp);
  double w = tech()->width[L], m = tech()->pitch[L] * simplify_obstacle_factorG;
  YRECT T = row_box(true), B = row_box(false);
  YRECT work{std::min(T.x1, B.x1), B.y1, std::max(T.x2, B.x2), T.y2};
  // The two regions start as the row boxes and grow with the obstacles found, so that gaps beside
  // an obstacle reaching out of its row are looked at too.
  YRECT top = T, bottom = B;
  TILEDATA *metal = tiledata(TD_METAL, L, 0);
  // In ruvedir mode both rows count as solid on layer 1.
  if (ruvedir_mode() && L == 1) Ytile_add(tmp, &T, metal), Ytile_add(tmp, &B, metal);
  char b1[64], b2[64], b3[64], b4[64];
  for (PlaneTile &t : tiles_in(rtilesG[L], work, false)) {
    if (t.data->flags & TD_KEEPIN) continue;
    YRECT r = t.rect;
    if (r.y1 < cut_lineG && r.y2 > cut_lineG) {
      Ymessage_print2(YMSG_ERROR, "simplify_fixed_nodes", "Object on layer:%d @ (%s,%s) (%s,%s) spans cut line.\n", L,
                      Yscale_out_string(b1, r.x1, 0), Yscale_out_string(b2, r.y1, 0), Yscale_out_string(b3, r.x2, 0),
                      Yscale_out_string(b4, r.y2, 0));
      // An object on both sides of the cut line belongs to neither row, so it is reported and left
      // out.
      continue;
    }
    // Metal of a net is grown by its spacing, so a gap beside it is measured as the room that is
    // left for another wire. Tiles of net 0 keep their size.
    if (t.data->net != 0) {
      double s = common_spacing(L, t.data->net, 0);
      r.x1 -= s, r.y1 -= s, r.x2 += s, r.y2 += s;
    }
    YRECT &side = t.rect.y1 > cut_lineG ? top : bottom;
    side.y1 = std::min(side.y1, r.y1), side.y2 = std::max(side.y2, r.y2);
    Ytile_add(tmp, &r, metal);
  }
  // Gaps lower than a wire or narrower than the simplification margin
  // become obstacle too, one at a time (each fill changes the tiles).
  auto fill_gaps = [&](const YRECT &region, bool top_side) {
    for (bool filled = true; filled;) {
      filled = false;
      for (PlaneTile &t : tiles_in(tmp, region, true)) {
        if (t.data) continue;
        if (top_side ? t.rect.y2 < cut_lineG : t.rect.y1 > cut_lineG) continue;
        YRECT c = clip(t.rect, region);
        double cw = c.x2 - c.x1, ch = c.y2 - c.y1;
        // With a wire width of 3 and a margin of 10, a gap 20 wide and 2 high is filled for being
        // too low, and one 8 wide and 5 high for being too narrow. A gap 20 by 5 stays open.
        if (cw > 0 && ch > 0 && (ch < w || cw < m)) {
          Ytile_add(tmp, &c, metal);
          filled = true;
          // The tile list no longer matches the plane after a fill, so the search starts again. It
          // ends with a pass that fills nothing.
          break;
        }
      }
    }
  };
  fill_gaps(top, true);
  fill_gaps(bottom, false);
  YRECT channel{work.x1, regionBG, work.x2, regionTG};
  for (PlaneTile &t : tiles_in(tmp, channel, false)) {
    YRECT c = clip(t.rect, channel);
    clip_to_channel_row(&c);
    if (c.x2 > c.x1 && c.y2 > c.y1) tile_create(PLANE_REAL, L, &c, 0, TD_OBS);
  }
  Ytile_empty(tmp);
}

// ---------------------------------------------------------------- fixed nodes

CGRAPHNODE *find_fixed_node(double x1, double x2, int layer, int net, int kind, int first) {
  YINTERVAL *tree = obstaclesG ? obstaclesG[layer] : nullptr;
  if (!tree) return nullptr;
  double lo, hi;
  for (void *d = Yinterval_intersects2(tree, x1, x2, first, 1, &lo, &hi); d;
       d = Yinterval_intersects2(tree, x1, x2, 0, 1, &lo, &hi)) {
    auto *n = static_cast<CGRAPHNODE *>(d);
    // The low four bits of flags[0] hold the layer, as create_fixed_node stores it, and the bits
    // above are flags.
    if ((n->flags[0] & 0xf) != layer) continue;
    if (net && (!n->fixed->data || n->fixed->data->net != net)) continue;
    if (kind != -1 && n->kind != kind) continue;
    return n;
  }
  return nullptr;
}

// Makes a node for an obstacle, ties it to its own boundary node and enters it by x range in
// obstaclesG. The geometry is copied into the node, but its data pointer is shared with the tile.
// An unknown kind is reported and gives null.
CGRAPHNODE *create_fixed_node(const CFIXEDNODE &geometry, int layer, int kind, int committed) {
  if (kind != NODE_FIX_TOP && kind != NODE_FIX_BOTTOM) {
    Ymessage_print2(YMSG_ERROR, "created_fixed_node", "Unknown fixed type.\n");
    return nullptr;
  }
  int i = node_allocate(numnodesG + 1);
  // Records made beyond the node count but not free leave no slot: grow.
  if (i < 0) i = node_allocate(nodes_made() + 1);
  numnodesG = std::max(numnodesG, i);
  CGRAPHNODE *n = nodesG[i];
  n->kind = kind;
  n->subnet = nullptr;
  n->fixed = YCALLOC(1, CFIXEDNODE);
  *n->fixed = geometry;
  n->flags[0] = static_cast<unsigned char>((layer & 0xf) | NA_SETTLED);
  // A fixed node stands at the edge of its shape that faces the channel:
  // measured at the shape's middle, a tall obstacle (a pin bar of a row)
  // would let the verticals of other nets run into its near half.
  if (kind == NODE_FIX_TOP) {
    n_fixTnodeG++;
    // For a channel top at 100 and a shape whose lower edge is at 80, the weight is 20, and the
    // edge from the top node carries the same 20. A bottom node mirrors this with its upper edge
    // and the channel's lower bound.
    n->anc_w = n->high = regionTG - geometry.y1;
    add_vertical_pair(top_nodeG, i, n->anc_w, committed, 2, 1);
  } else {
    n_fixBnodeG++;
    n->dec_w = n->low = geometry.y2 - regionBG;
    add_vertical_pair(i, bottom_nodeG, n->dec_w, committed, 2, 1);
  }
  // The interval tree of a layer is made when its first fixed node arrives.
  if (!obstaclesG[layer]) obstaclesG[layer] = Yinterval_init(nullptr, nullptr);
  Yinterval_insert2(obstaclesG[layer], geometry.x1, geometry.x2, n);
  // A node made for a trial is put on record as such, while a committed one is not.
  if (!committed) push_trial_node(i);
  return n;
}

// Turns an obstacle tile into a committed fixed node. A tile starting below the cut line becomes a
// bottom node, the rest become top nodes.
void add_fixed_node(int layer, const YRECT &tile, TILEDATA *data) {
  if (!data) {
    Ymessage_print2(YMSG_ERROR, "add_fixed_node", "Data error.\n");
    return;
  }
  YRECT r = tile;
  if (ruvedir_mode()) {
    YRECT box = row_box(r.y1 >= cut_lineG);
    r.y1 = std::max(r.y1, box.y1), r.y2 = std::min(r.y2, box.y2);
    // Nothing of the shape lies inside its row, so there is nothing to hold a node.
    if (r.y2 - r.y1 < kChannelEqual) return;
  }
  // The same tile is met again for other subnets and pins, so a node with the same x1, y1 and y2
  // on this layer is not made twice.
  for (CGRAPHNODE *f = find_fixed_node(r.x1, r.x2, layer, data->net, -1, 1); f;
       f = find_fixed_node(r.x1, r.x2, layer, data->net, -1, 0))
    if (f->fixed->x1 == r.x1 && f->fixed->y1 == r.y1 && f->fixed->y2 == r.y2) return;
  create_fixed_node({r.x1, r.y1, r.x2, r.y2, data}, layer, r.y1 < cut_lineG ? NODE_FIX_BOTTOM : NODE_FIX_TOP, 1);
}

// Finds the obstacles that lie in the way of trunks on layer L and gives them fixed nodes. The
// subnets must already have their trunk layer, state and y range set, as form_irreg_boun_fixnodes
// does before calling.
void fix_trunk_obstacles(int L) {
  struct Piece {
    YRECT rect;
    TILEDATA *data;
  };
  // The virtual bounds apply on layers that have them, and the channel region's bounds on the
  // others.
  YRECT area{regionLG, virtual_botG.size() > static_cast<size_t>(L) ? virtual_botG[L] : regionBG, regionRG,
             virtual_topG.size() > static_cast<size_t>(L) ? virtual_topG[L] : regionTG};
  std::vector<PlaneTile> pieces = tiles_in(rtilesG ? rtilesG[L] : nullptr, area, false);
  YINTERVAL *tree = Yinterval_init(nullptr, nullptr);
  // The tree holds pointers into pieces, so the vector must not grow or shrink until the tree is
  // freed.
  for (PlaneTile &p : pieces) Yinterval_insert2(tree, p.rect.x1, p.rect.x2, &p);
  double row_top = channel_slotsG.max_top_row_height ? channel_slotsG.max_top_row_height() : 0;
  double row_bot = channel_slotsG.max_bot_row_height ? channel_slotsG.max_bot_row_height() : 0;
  for (int i = 1; i <= numsubnetsG; i++) {
    SUBNET *s = subnetsG[i];
    if (!s->a || !s->b || s->trunk_layer != L || !(s->state[0] || s->state[1]) || is_a_jog(s, 1)) continue;
    CGRAPHNODE *n = nodesG[s->node];
    // A range that spans exactly the space between the tallest rows has not been narrowed by an
    // obstacle, so the subnet is passed over.
    if (n->high == regionTG - row_top && n->low == regionBG + row_bot) continue;
    ROUTERPIN *l = left_pin(s), *r = right_pin(s);
    double sp = common_spacing(L, s->net, 0);
    double va = via_w2(static_cast<int>(pin_layer_or_first(l)), L, s->net, 1);
    double vb = via_w2(static_cast<int>(pin_layer_or_first(r)), L, s->net, 1);
    std::vector<PlaneTile *> hits;
    double lo, hi;
    for (void *d = Yinterval_intersects2(tree, l->x - (va + sp), r->x + vb + sp, 1, 1, &lo, &hi); d;
         d = Yinterval_intersects2(tree, l->x - (va + sp), r->x + vb + sp, 0, 1, &lo, &hi))
      hits.push_back(static_cast<PlaneTile *>(d));
    for (PlaneTile *p : hits) {
      YRECT t = p->rect;
      // An obstacle that crosses the end of the range is cut back to just inside it. With high at
      // 50, a tile from 45 to 60 is treated as 45 to 49. With low at 20, one from 10 to 30 starts
      // at 21.
      if (n->high > t.y1 && n->high < t.y2) t.y2 = n->high - 1.0;
      if (n->low > t.y1 && n->low < t.y2) t.y1 = n->low + 1.0;
      // After cutting, at least one whole unit must be left inside the range for the tile to
      // matter.
      if (std::trunc(std::min(t.y2, n->high) - std::max(t.y1, n->low)) > 0) add_fixed_node(L, t, p->data);
    }
  }
  Yinterval_free(tree, nullptr, nullptr);
}

// Looks along the column of a pin on vertical layer V and makes fixed nodes of the nearest
// obstacle on either side, since a vertical wire from the pin would meet those first.
void fix_pin_column_obstacles(int V) {
  RouterTech *t = tech();
  double hw = t->half_width[V], g = t->mgrid;
  double vb = virtual_botG.size() > static_cast<size_t>(V) ? virtual_botG[V] : regionBG;
  double vt = virtual_topG.size() > static_cast<size_t>(V) ? virtual_topG[V] : regionTG;
  for (int i = 1; i <= numpinsG; i++) {
    YGPIN *gp = garrayG[i];
    ROUTERPIN *p = router_pin(gp);
    // Supply pins of global nets and nets with a single pin are passed over.
    if (!p || (net_global(gp->net) && supply_pin(gp)) || rnet(gp->net)->npins <= 1) continue;
    double s = common_spacing(V, gp->net, 0);
    // The column is half a wire plus the spacing to either side, less one grid step, so a tile at
    // exactly the legal distance does not count as in the way.
    YRECT area{p->x - hw - s + g, vb, p->x + hw + s - g, vt};
    const PlaneTile *below = nullptr, *above = nullptr;
    std::vector<PlaneTile> found = tiles_in(rtilesG ? rtilesG[V] : nullptr, area, false);
    for (const PlaneTile &k : found) {
      if ((k.data->flags & TD_KEEPIN) || k.data->net == gp->net) continue;
      // Of tiles whose upper edges are at 20, 35 and 60 with the pin's top at 50, the one at 35 is
      // chosen. The test for the tile above works the same way with lower edges. Both pointers
      // refer into found, which stays alive until they are used.
      if (k.rect.y2 < p->top && k.rect.y2 > regionBG && (!below || k.rect.y2 > below->rect.y2)) below = &k;
      if (k.rect.y1 > p->bottom && k.rect.y1 < regionTG && (!above || k.rect.y1 < above->rect.y1)) above = &k;
    }
    if (below) add_fixed_node(V, below->rect, below->data);
    if (above) add_fixed_node(V, above->rect, above->data);
  }
}

// Treats the design as if routed wholly on one horizontal layer after another, to find the
// obstacles that matter on each. The layers it gives to pins and trunks are provisional, and
// cgraph_init clears them at the end.
void form_irreg_boun_fixnodes() {
  RouterTech *t = tech();
  initialize_boundary_intervals();
  for (int hi = 1; hi <= t->nhorizontal; hi++) {
    int h = t->horizontal_layers[hi];
    int v = 0;
    // The vertical layer nearest by number is used, and the earlier one wins a tie: for h = 2 with
    // vertical layers 1 and 3, it is 1.
    for (int vi = 1; vi <= t->nvertical; vi++)
      if (!v || std::abs(t->vertical_layers[vi] - h) < std::abs(v - h)) v = t->vertical_layers[vi];
    if (!v) {
      Ymessage_print2(YMSG_WARNING, "form_irreg_boun_fixnodes", "No vertical layer in design.\n");
      v = h;
    }
    // A pin whose layer was fixed by a jog keeps it.
    for (int i = 1; i <= numpinsG; i++)
      if (ROUTERPIN *p = router_pin(garrayG[i]); p && !(p->cflags & PINC_LAYER_FIXED)) p->layer = v;
    for (int i = 1; i <= numsubnetsG; i++) {
      SUBNET *s = subnetsG[i];
      s->trunk_layer = h;
      // fix_trunk_obstacles passes over subnets with neither state set, so the state is switched
      // on for this layer and off again at the end of the pass.
      s->state[1] = 1;
      recompute_contours(s);
    }
    // The ranges come before the obstacle steps because fix_trunk_obstacles compares tiles with
    // them, and before simplify_fixed_nodes adds its filled gaps to the plane that they are
    // measured on.
    for (int i = 1; i <= numsubnetsG; i++)
      if (subnetsG[i]->a && subnetsG[i]->b) trunk_y_range(subnetsG[i]);
    simplify_fixed_nodes(h);
    fix_trunk_obstacles(h);
    calc_horz_effective_density(h);
    for (int i = 1; i <= numsubnetsG; i++) subnetsG[i]->state[1] = 0;
  }
  if (!ruvedir_mode())
    for (int vi = 1; vi <= t->nvertical; vi++) fix_pin_column_obstacles(t->vertical_layers[vi]);
  n_fixTnodeG++;
  n_fixBnodeG++;
  if (ruvedir_mode()) return;
  YRECT T = row_box(true), B = row_box(false);
  double e = 0;
  auto reach = [&](int L) {
    if (static_cast<size_t>(L) >= virtual_topG.size() || static_cast<size_t>(L) >= virtual_botG.size()) return;
    // The largest extent over the vertical and horizontal layers counts, and layers without
    // virtual bounds are left out.
    e = std::max(e, (virtual_topG[L] - T.y1) + (B.y2 - virtual_botG[L]));
  };
  for (int vi = 1; vi <= t->nvertical; vi++) reach(t->vertical_layers[vi]);
  for (int hi = 1; hi <= t->nhorizontal; hi++) reach(t->horizontal_layers[hi]);
  // A second edge ties each fixed node to the far boundary, so that its two weights add up to e.
  // With e = 100, a top node at 20 gets a descendant weight of 80.
  for (int i = 3; i <= numnodesG; i++) {
    CGRAPHNODE *n = nodesG[i];
    if (n->kind == NODE_FIX_TOP) {
      n->dec_w = e - n->anc_w;
      add_vertical_pair(i, bottom_nodeG, n->dec_w, 1, 2, 0);
    } else if (n->kind == NODE_FIX_BOTTOM) {
      n->anc_w = e - n->dec_w;
      add_vertical_pair(top_nodeG, i, n->anc_w, 1, 2, 0);
    }
  }
  nodesG[top_nodeG]->dec_w = e;
  nodesG[bottom_nodeG]->anc_w = e;
  graph_cost();
}

// ---------------------------------------------------------------- jogs

int is_a_jog(SUBNET *s, int set_layers) {
  ROUTERPIN *a = s->a, *b = s->b;
  if (!a || !b) return 0;
  int la = a->layer, lb = b->layer;
  // With set_layers, the pins' own layers are put in for the test. They stay in place when a jog
  // is found and are put back when the answer is 0.
  if (set_layers) a->layer = pin_own_layer(a), b->layer = pin_own_layer(b);
  if (a->layer == b->layer && a->layer > 0) {
    int L = a->layer;
    if (std::fabs(b->x - a->x) < 2 * max_via_w2(L, 0, 1) + 2 * common_spacing(L, s->net, 0)) {
      if (a->x == b->x) return 1;
      if (!ruvedir_mode()) return 2;
    }
  }
  a->layer = la, b->layer = lb;
  return 0;
}

void assign_jogs() {
  int jogs = 0, perfect = 0, horizontal = 0;
  for (int i = 1; i <= numsubnetsG; i++) {
    SUBNET *s = subnetsG[i];
    int k = is_a_jog(s, 1);
    if (k > 0) jogs++;
    if (k == 1) {
      perfect++;
      // A perfect jog is only marked here. Its pins' layers are not fixed.
      s->jog = 1;
    } else if (k == 2) {
      int L = s->a->layer;
      RouterTech *t = tech();
      // The room kept free around the jog: half a wire or the via size, whichever is larger, plus
      // half a wire and the spacing.
      double g = std::max(max_via_w2(L, 1, 3), t->half_width[L]) + t->half_width[L] + common_spacing(L, s->net, 0);
      YRECT box{std::min(s->a->x, s->b->x) - g, regionBG - g, std::max(s->a->x, s->b->x) + g, regionTG + g};
      bool clear = true;
      // One tile of another net in the box is enough to rule the jog out, and obstacles of net 0
      // count as another net.
      for (const PlaneTile &p : tiles_in(rtilesG ? rtilesG[L] : nullptr, box, false))
        if (p.data->net != s->net) clear = false;
      if (clear && !(rmodeG & RMODE_NO_VERTICAL_JOGS)) {
        s->jog = 2;
        // The flags keep the pins on this layer while form_irreg_boun_fixnodes runs through its
        // trial layers.
        for (ROUTERPIN *p : {s->a, s->b}) p->layer = L, p->cflags |= PINC_LAYER_FIXED | PINC_LAYER_CHOSEN;
        s->state[0] = s->state[1] = 1;
        s->trunk_layer = L;
        recompute_contours(s);
        // The constraints go in once layers, state and contours are set, and the weights are
        // updated after the new edges exist.
        insert_subnet_constraints(s, 1);
        update_vcg(s);
        horizontal++;
      }
    }
  }
  Ymessage_print2(YMSG_PLAIN, "assign_jogs",
                  "jogs:%d  perfect jogs:%d  candidate horizontal jogs:%d  horizontal jogs:%d\n", jogs, perfect,
                  jogs - perfect, horizontal);
}

// ---------------------------------------------------------------- row separation

void add_row_sep_cons() {
  YRECT T = row_box(true), B = row_box(false);
  double a = T.y2 - T.y1, b = B.y2 - B.y1;
  int t = node_allocate(numnodesG + 1);
  if (t < 0) t = node_allocate(nodes_made() + 1);
  // The count has to advance before u is allocated, or the same number would be asked for twice.
  // Neither node is entered in obstaclesG, so searches by x range do not find them.
  numnodesG = std::max(numnodesG, t);
  nodesG[t]->kind = NODE_FIX_TOP;
  int u = node_allocate(numnodesG + 1);
  if (u < 0) u = node_allocate(nodes_made() + 1);
  numnodesG = std::max(numnodesG, u);
  nodesG[u]->kind = NODE_FIX_BOTTOM;
  double sep = row_sepG;
  // A negative row_sepG means that no separation was given, and the hook works out the smallest
  // one. Without the hook it is 0.
  if (sep < 0) sep = channel_slotsG.find_min_row_spacing ? channel_slotsG.find_min_row_spacing(0, 1) : 0;
  nodesG[t]->anc_w = 0;
  add_vertical_pair(top_nodeG, t, 0, 1, 2, 1);
  add_vertical_pair(t, u, a + b + sep, 1, 2, 0);
  nodesG[u]->dec_w = 0;
  add_vertical_pair(u, bottom_nodeG, 0, 1, 2, 1);
  graph_cost();
}

// ---------------------------------------------------------------- the graph from the design

namespace {

// Orders pins by x, and by position where the columns coincide within kChannelEqual.
int compare_vcons_x(const void *a, const void *b) {
  const ROUTERPIN *p = *static_cast<ROUTERPIN *const *>(a), *q = *static_cast<ROUTERPIN *const *>(b);
  if (std::fabs(p->x - q->x) < kChannelEqual) return p->position - q->position;
  return p->x < q->x ? -1 : 1;
}

void build_vcons_pins() {
  if (vconspinsG) Yvector_free(vconspinsG, 1, sizeof(ROUTERPIN *));
  // Indexed from 1 and never of length zero, even without pins. An array from an earlier call is
  // freed first.
  vconspinsG = YVECTOR_CALLOC(1, std::max(numpinsG, 1), ROUTERPIN *);
  numvpinsG = 0;
  for (int i = 1; i <= numpinsG; i++)
    if (ROUTERPIN *p = router_pin(garrayG[i])) vconspinsG[++numvpinsG] = p;
  if (numvpinsG > 1) Yquicksort(&vconspinsG[1], numvpinsG, sizeof(ROUTERPIN *), compare_vcons_x);
  // A pin remembers its place in the sorted array, so its neighbours by x can be reached from it.
  for (int i = 1; i <= numvpinsG; i++) vconspinsG[i]->vcons = i;
}

// The neighbours of every layer of one direction among the layers of the
// other: per index i of `layers` (count n), the index below and above in
// the other direction (`other_index` of a routing layer, 0 none; n_other
// of them), -1 for none.
void neighbour_table(int n, const int *layers, int n_other, int (*other_index)(int), std::vector<int> &below,
                     std::vector<int> &above) {
  RouterTech *t = tech();
  below.assign(static_cast<size_t>(n) + 1, -1);
  above = below;
  // An index of 0 means that the neighbouring layer does not run in the other direction, and it
  // becomes -1 like one out of range.
  auto valid = [&](int i) { return i >= 1 && i <= n_other ? i : -1; };
  for (int i = 1; i <= n; i++) {
    int L = layers[i], b = -1, a = -1;
    // The lowest layer has only a neighbour above and the topmost only one below. With vertical
    // layers 1 and 3 around horizontal layer 2, the first vertical layer gets 1 above and -1
    // below, and the second gets 1 below and -1 above.
    if (L == 1)
      a = 1;
    else if (L == t->nrouting)
      b = n_other;
    else if (L > 1)
      a = other_index(L + 1), b = other_index(L - 1);
    below[i] = valid(b), above[i] = valid(a);
  }
}

int horizontal_index(int L) {
  RouterTech *t = tech();
  // Bit 1 of the direction marks a horizontal layer and bit 2 a vertical one, tested separately so
  // that a layer may serve as both.
  return L >= 1 && L <= t->nrouting && (t->direction[L] & 1) ? t->horizontal_pos[L] : 0;
}

int vertical_graph_index(int L) {
  RouterTech *t = tech();
  // Layers closed to the graph prerouter give 0, and so end up as -1 in the table.
  return L >= 1 && L <= t->nrouting && (t->direction[L] & 2) && graph_layer(L) ? t->vertical_pos[L] : 0;
}

void build_layer_tables() {
  RouterTech *t = tech();
  neighbour_table(t->nvertical, t->vertical_layers, t->nhorizontal, horizontal_index, v_belowG, v_aboveG);
  neighbour_table(t->nhorizontal, t->horizontal_layers, t->nvertical, vertical_graph_index, h_belowG, h_aboveG);
}

// The top and bottom nodes and one node per subnet (node i + 2 for subnet i).
void tie_subnet_nodes() {
  numnodesG = node_allocate(numsubnetsG + 2);
  // A negative answer means that no free slot has that number, so the count is set to cover the
  // nodes already made.
  if (numnodesG < 0) numnodesG = std::max(numsubnetsG + 2, nodes_made());
  nodesG[top_nodeG]->kind = NODE_TOP;
  nodesG[bottom_nodeG]->kind = NODE_BOTTOM;
  for (int i = 1; i <= numsubnetsG; i++) {
    SUBNET *s = subnetsG[i];
    s->node = i + 2;
    nodesG[i + 2]->kind = NODE_SUBNET;
    nodesG[i + 2]->subnet = s;
  }
}

}  // namespace

// Makes the nodes but no obstacles or edges, and flags every subnet NB_MAZE.
void swgraph_init() {
  tie_subnet_nodes();
  for (int i = 1; i <= numsubnetsG; i++) nodesG[i + 2]->flags[1] |= NB_MAZE;
}

// Builds the whole graph from the design. Returns 0 on success, or 1 when there is no vertical or
// no horizontal layer, in which case the subnet nodes exist but no constraints do.
int cgraph_init(int argc, const char *argv[]) {
  tie_subnet_nodes();
  if (dogleg_pin_treeG) Yrbtree_free(dogleg_pin_treeG);
  dogleg_pin_treeG = Yrbtree_init(compare_dogleg_pins);
  for (int i = 1; i <= numsubnetsG; i++) {
    SUBNET *s = subnetsG[i];
    // A subnet lacking a pin, or with a pin marked no_vpin, is flagged NB_MAZE.
    if (!s->a || !s->b || s->a->no_vpin || s->b->no_vpin) nodesG[i + 2]->flags[1] |= NB_MAZE;
  }
  RouterTech *t = tech();
  if (t->nvertical < 1 || t->nhorizontal < 1) {
    Ymessage_print2(YMSG_ERROR, "cgraph_init",
                    t->nvertical < 1 ? "Need at least one vertical layer defined in order to use graph prerouter.\n"
                                     : "Need at least one horizontal layer defined in order to use graph prerouter.\n");
    rmodeG &= ~RMODE_PREROUTE_CLEANUP;
    return 1;
  }
  // One empty slot per routing layer. It must exist before the fixed nodes are made, which fill
  // the slots as needed.
  obstaclesG = YVECTOR_CALLOC(1, t->nrouting, YINTERVAL *);
  if (channel_slotsG.add_pseudo_pins) channel_slotsG.add_pseudo_pins();
  check_prerouter_row_spacing(-1.0, 0, 1);
  // The copy has room for one more word, so "-prerouter" can be appended without touching the
  // caller's array. The strings are shared, so only the array is freed afterwards.
  const char **words = copy_word_list(argc, argv, 0, argc + 1);
  words[argc] = "-prerouter";
  if (channel_slotsG.virtual_channel) channel_slotsG.virtual_channel(argc + 1, words);
  if (channel_slotsG.add_virtual_keepins) channel_slotsG.add_virtual_keepins(0);
  Yvector_free(words, 0, sizeof(const char *));
  build_vcons_pins();
  // Jogs come before the fixed nodes because they fix pin layers that the trial layers must
  // respect, and because fix_trunk_obstacles passes over jogs.
  assign_jogs();
  form_irreg_boun_fixnodes();
  build_layer_tables();
  horz_max_densityG.assign(static_cast<size_t>(t->nhorizontal) + 1, 0.0);
  for (int h = 1; h <= t->nhorizontal; h++) horz_max_densityG[h] = net_maxd(nullptr, t->horizontal_layers[h]);
  // The layers and states set so far served only to build the graph. Clearing them, the jogs'
  // fixed pins included, leaves the layers open again, while the jog marks and the edges stay.
  for (int i = 1; i <= numpinsG; i++)
    if (ROUTERPIN *p = router_pin(garrayG[i])) p->cflags &= ~(PINC_LAYER_FIXED | PINC_LAYER_CHOSEN), p->layer = 0;
  for (int i = 1; i <= numsubnetsG; i++) {
    SUBNET *s = subnetsG[i];
    s->state[0] = s->state[1] = 0;
    s->trunk_layer = 0;
  }
  // Without the cleanup mode every subnet is flagged NB_MAZE, although the graph itself has been
  // built.
  if (!(rmodeG & RMODE_PREROUTE_CLEANUP))
    for (int i = 1; i <= numsubnetsG; i++) nodesG[i + 2]->flags[1] |= NB_MAZE;
  return 0;
}
