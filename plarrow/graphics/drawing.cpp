// One frame of the global router's window: rows, cells, regions, nets,
// pins and the region graph, in the order the drawing layer expects
// whenever the window must be painted.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "driver.h"
#include "graphics.h"
#include "groute.h"
#include "model.h"
#include "pictrel.h"
#include "quaddle.h"
#include "regions.h"
#include "ygraph.h"
#include "ymessage.h"
#include "ymst.h"
#include "yrow.h"
#include "yrules.h"
#include "ystructure.h"
#include "ystructure_net.h"
#include "ytechno.h"
#include "ytrans.h"
#include "yscale.h"

// Paints the router's window from the placement, region and net data. draw_the_data is the entry
// for a whole frame: it opens the frame, paints from the rows up to the pins and Steiner points,
// then goes through the layers for whatever depends on one, and flushes at the end. What appears
// is decided by draw_switches and draw_routing_mode, which the helpers read directly. In the 3-D
// mode, cells and routed pieces are projected or drawn as boxes, using the height range stored for
// each layer. draw_cell and draw_steiner neither open nor flush a frame, so their caller must do
// that.
int layer_color(int id) { return static_cast<int>(Yreadpar_layer_gc(id)); }

// The point is turned about the cell's origin first and shifted to the cell's position afterwards;
// the other order would turn the position as well.
void place_point(double x, double y, int orient, double px, double py, double *ox, double *oy) {
  Ytrans_point(px, py, orient, ox, oy);
  *ox += x, *oy += y;
}

namespace {

double rint_of(double v) { return std::rint(v); }

// Removing the group bits lets callers compare the type with == against a single value.
int cell_type(const YINST *inst) { return inst->model->type & ~CELL_TYPE_GROUP_BITS; }

void draw_rows() {
  const int stippled = ICcolor_add_stipple(1, "icbitmap05");
  // If no stipple could be added, the rows fall back to plain colour 1.
  const int color = stippled > 0 ? stippled : 1;
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *r = barrayG[i];
    _ICdrawRect(rint_of(r->left), rint_of(r->bottom), rint_of(r->right), rint_of(r->top), color, nullptr);
  }
}

// Each pedestal row's alignment line, in red.
void draw_pedestals() {
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *r = barrayG[i];
    if (!(r->flags & YBLK_PEDESTAL)) continue;
    // The offset is used directly as a coordinate, x for a vertical row and y for a horizontal
    // one; it is not added to the row's edge.
    const double p = r->pedestal_offset;
    if (row_vertical(r))
      _ICdrawLine(p, r->bottom, p, r->top, 4, nullptr);
    else
      _ICdrawLine(r->left, p, r->right, p, 4, nullptr);
  }
}

// Draws an outline shaped like the letter F. The shape has no symmetry, so each rotation or
// mirroring of the cell looks different.
void draw_orientation_marker(const YINST *inst) {
  const YBOUN *b = inst->model->boundary;
  if (!b || b->count < 1) return;
  // The extremes start beyond any real coordinate so that the first point replaces them; the count
  // check above ensures there is at least one point.
  double l = 1e300, r = -1e300, bo = 1e300, t = -1e300;
  for (int k = 1; k <= b->count; k++) {
    l = std::min(l, rint_of(b->x[k])), r = std::max(r, rint_of(b->x[k]));
    bo = std::min(bo, rint_of(b->y[k])), t = std::max(t, rint_of(b->y[k]));
  }
  // One stroke is a quarter of the shorter side. A 40 by 80 cell gives 10: the top bar spans the
  // full 40, and the short bar reaches x = 20 between heights 50 and 60.
  const double d = rint_of(0.25 * std::min(r - l, t - bo));
  const double pts[10][2] = {{l, bo},         {l, t},         {r, t},         {r, t - d},     {l + d, t - d},
                             {l + d, t - 2 * d}, {l + 2 * d, t - 2 * d}, {l + 2 * d, t - 3 * d}, {l + d, t - 3 * d}, {l + d, bo}};
  ICarb_init();
  for (const auto &p : pts) {
    double x, y;
    place_point(inst->x, inst->y, inst->orient, p[0], p[1], &x, &y);
    ICarb_addpt(rint_of(x), rint_of(y));
  }
  _ICdrawArb(6, nullptr);
}

void draw_regions() {
  if (!region_planeG) return;
  // A rectangle over the full 32-bit coordinate range is laid down before the regions, as their
  // background.
  _ICdrawRect(-2147483648.0, -2147483648.0, 2147483647.0, 2147483647.0, 1, nullptr);
  for (int i = 1; i <= num_regsG; i++) {
    const RREGION *r = regionsG[i];
    int color;
    switch (r->type) {
      case 'H': case 'V': color = 9; break;
      case 'I': color = 12; break;
      case 'K': color = 17; break;
      case 'M': color = 5; break;
      case 'P': color = 13; break;
      case 'R': color = 8; break;
      case 'T': color = 3; break;
      case 0: color = 4; break;
      default: color = 6; break;
    }
    char label[32];
    // Regions of type 0 get no label. The buffer is filled only when this holds, and the call
    // below passes it under the same condition.
    const bool labelled = drawLabelG && !ic_region_infoG && r->type;
    if (labelled) snprintf(label, sizeof label, "R%d", r->index);
    _ICdrawRect(r->x1, r->y1, r->x2, r->y2, color, labelled ? label : nullptr);
  }
}

// The mean of a pin's port points, or the pin's own point.
void pin_point(YGPIN *pin, double *x, double *y) {
  const int ports = mpin_num_ports(pin->mpin);
  double sx = 0, sy = 0;
  for (int p = 1; p <= ports; p++) {
    int px, py;
    find_port_pos(pin, p, &px, &py);
    sx += px, sy += py;
  }
  // The check avoids a division by zero for a pin without ports. Ports at (0,0) and (10,4) give
  // (5,2).
  if (ports > 0) {
    *x = sx / ports, *y = sy / ports;
  } else {
    *x = pgpin(pin)->x, *y = pgpin(pin)->y;
  }
}

void draw_net_trees() {
  for (int n = 1; n <= numnetsG; n++) {
    if (!net_drawn(n)) continue;
    // The tree builder collects points between calls, so it must be emptied here or the pins of
    // the previous net would join this net's tree.
    Ymst_clear();
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      double x, y;
      pin_point(p, &x, &y);
      Ymst_addpt(x, y);
    }
    Ymst_draw();
  }
}

// The drawn nets' segments; in the 3-D view those on `layer`.
void draw_steiner_nets(int layer) {
  // Both limits apply: nets numbered above draw_numnets are not drawn here, although
  // draw_net_trees does include them.
  for (int n = 1; n <= draw_numnets && n <= numnetsG; n++)
    if (net_drawn(n)) draw_steiner(n, layer);
}

// The region graph's nodes and edges on one layer.
void draw_region_graph(int layer) {
  if (!rgraphG || (draw_routing_mode != ROUTING_ZERO && draw_routing_mode != ROUTING_3D)) return;
  const int color = layer_color(layer), index = routing_index(layer);
  // An index of 0 means there is no routing index for this layer, so there is nothing to draw.
  if (!index) return;
  auto centre = [](const RNODE *n, double *x, double *y) {
    const RREGION *r = regionsG[n->region];
    *x = rint_of(0.5 * (r->x1 + r->x2)), *y = rint_of(0.5 * (r->y1 + r->y2));
  };
  // This is half the side of a node's square: a layer width of 40 gives 10, a square of 20. A
  // layer beyond the width table gives 0.
  const double half = rint_of(0.25 * (layer < static_cast<int>(layer_width.size()) ? layer_width[layer] : 0));
  // The argument 1 starts the enumeration and 0 continues it.
  for (YGRAPHNODE *g = Ygraph_nodeEnumerate(rgraphG->graph, 1); g; g = Ygraph_nodeEnumerate(rgraphG->graph, 0)) {
    const RNODE *n = static_cast<const RNODE *>(g->data);
    if (!n || n->layer != index || n->region < 1 || n->region > num_regsG) continue;
    double x, y;
    centre(n, &x, &y);
    _ICdrawRect(x - half, y - half, x + half, y + half, color, nullptr);
    for (int i = 1; i <= g->nadj; i++) {
      // An edge does not say which end is the current node, so the other end is found by comparing
      // node1 with it. An edge to another layer passes the test below from either end, and so is
      // drawn in the pass of each layer shown.
      const RNODE *m = static_cast<const RNODE *>(g->adj[i]->node1 == g ? g->adj[i]->node2->data : g->adj[i]->node1->data);
      if (!m || m->region < 1 || m->region > num_regsG) continue;
      if (m->layer == index && g->adj[i]->node1 != g) continue;  // each edge of the layer once
      double mx, my;
      centre(m, &mx, &my);
      _ICdrawLine(x, y, mx, my, color, nullptr);
    }
  }
}

// Steiner points: a square around each point of a drawn net, green while
// the point stays in the tree, red otherwise.
void draw_steiner_points() {
  for (int n = 1; n <= draw_numnets && n <= numnetsG; n++) {
    // With net drawing off, the per-net marks are ignored and the points of all nets in range are
    // shown.
    if ((draw_switches & DRAW_NETS) && !net_drawn(n)) continue;
    for (STEINERCELL *c = steinerHeadG[n]; c; c = c->next) {
      if (!c->node || !is_steiner(c->node)) continue;
      const PGPIN *p = pgpin(c->node);
      const int color = p->state == NODE_STEINER_KEPT || p->state == NODE_STEINER_NEW ? 7 : 4;
      const int m = pin_mark_size;
      _ICdrawRect(p->x - m, p->y - m, p->x + m, p->y + m, color, drawLabelG ? netarrayG[n]->name : nullptr);
    }
  }
}

// The densities of one layer: runs of grid entries whose usage equals the
// target, a line across the region labelled with the value.  The target
// is the region's largest density on the layer, or with `all` the usage
// that starts each run.
void draw_densities(int layer, bool all) {
  const int r = routing_index(layer);
  if (routing_gridG.empty() || !r) return;
  // Without bit 0x2 in the layer's direction the grid coordinates are x values and the runs are
  // horizontal; with it they are y values.
  const bool along_x = !(techG->direction[r] & 0x2);
  for (int i = 1; i <= num_regsG && i < static_cast<int>(routing_gridG.size()); i++) {
    const RREGION *region = regionsG[i];
    if (r >= static_cast<int>(routing_gridG[i].size()) || r >= static_cast<int>(region->grid_count.size())) continue;
    const std::vector<GRIDENTRY> &grid = routing_gridG[i][r];
    // Entries count from 1 and one slot at each end of the array is left alone: an array of 12
    // allows at most entries 1 to 10.
    const int n = std::min(region->grid_count[r], static_cast<int>(grid.size()) - 2);
    if (n < 1) continue;
    const double cx = rint_of(0.5 * (region->x1 + region->x2)), cy = rint_of(0.5 * (region->y1 + region->y2));
    auto draw_run = [&](int first, int last, int value) {
      char label[16];
      snprintf(label, sizeof label, "%d", value);
      if (along_x)
        _ICdrawLine(grid[first].coord, cy, grid[last].coord, cy, 8, label);
      else
        _ICdrawLine(cx, grid[first].coord, cx, grid[last].coord, 8, label);
    };
    // Without a tracks entry for this layer the target is 0.
    int target = all ? grid[1].density : (r < static_cast<int>(region->tracks.size()) ? region->tracks[r] : 0);
    int start = 0;
    // Take densities 2, 2, 3, 3, 3. With all set, the change at entry 3 closes the run 1 to 2
    // labelled 2 and starts a new one with target 3. With a fixed target of 3, entries 1 and 2 are
    // passed over and just the run 3 to 5 is drawn.
    for (int k = 1; k <= n; k++) {
      if (grid[k].density == target) {
        if (!start) start = k;
        continue;
      }
      if (start) draw_run(start, k - 1, target);
      start = 0;
      if (all) target = grid[k].density, start = k;
    }
    // A run that reaches the last entry meets no differing value, so it has to be closed here.
    if (start) draw_run(start, n, target);
  }
}

// The pieces of a complex segment's route in their layers' colours; in
// the 3-D view only those on `layer`, as lines at the bottom of a thin
// band or as boxes through a thick one, widened across the piece.
void draw_complex_pieces(const std::vector<RSEG *> &route, int layer) {
  for (const RSEG *piece : route) {
    const int r = rseg_layer(*piece);
    // The index must be checked before it is used to look up the layer and its direction; pieces
    // outside the range are skipped.
    if (r < 1 || r > techG->num_routing) continue;
    const int id = techG->layer_of_index[r];
    const int color = layer_color(id);
    // The flat view ignores the layer argument and draws all pieces in one go.
    if (draw_routing_mode != ROUTING_3D) {
      _ICdrawLine(piece->x1, piece->y1, piece->x2, piece->y2, color, nullptr);
      continue;
    }
    if (id != layer || !layer_drawn(id)) continue;
    const double low = layer_z_low[id], high = layer_z_high[id];
    if (rint_of(high) - rint_of(low) <= Yscale_in(1.0)) {
      double u1, v1, u2, v2;
      IC3Dperspective(piece->x1, piece->y1, low, &u1, &v1);
      IC3Dperspective(piece->x2, piece->y2, low, &u2, &v2);
      _ICdrawLine(u1, v1, u2, v2, color, nullptr);
      continue;
    }
    // The corners are sorted first because the widening below moves the lower one down and the
    // upper one up; on a reversed piece it would shrink the box instead.
    double x1 = std::min(piece->x1, piece->x2), x2 = std::max(piece->x1, piece->x2);
    double y1 = std::min(piece->y1, piece->y2), y2 = std::max(piece->y1, piece->y2);
    const double w = layer_width[id];
    // The width is added on both sides, across the direction of the layer. With width 3, a piece
    // from (0,10) to (50,10) on a layer with bit 0x1 becomes a box from y = 7 to y = 13.
    if (techG->direction[r] & 0x1)
      y1 -= w, y2 += w;
    else
      x1 -= w, x2 += w;
    IC3DdrawCube(x1, y1, low, x2, y2, high, color, nullptr);
  }
}

}  // namespace

void draw_steiner(int net, int layer) {
  char label[32];
  snprintf(label, sizeof label, "N%d", net);
  const char *text = drawLabelG ? label : nullptr;
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
    if ((s->flags & SEG_COMPLEX) && (draw_switches & DRAW_COMPLEX)) {
      // A complex segment for which cseg_route returns null is not lost: it goes on to the
      // ordinary drawing below.
      if (const std::vector<RSEG *> *route = cseg_route(s->cseg)) {
        draw_complex_pieces(*route, layer);
        continue;
      }
    }
    int x1, y1, x2, y2, p1, p2;
    segment_ports(s, &p1, &p2);
    // With clusters on, the ends are the positions of the chosen ports; otherwise the pins' own
    // points are used.
    if (draw_switches & DRAW_CLUSTERS) {
      find_port_pos(s->node1, p1, &x1, &y1);
      find_port_pos(s->node2, p2, &x2, &y2);
    } else {
      x1 = pgpin(s->node1)->x, y1 = pgpin(s->node1)->y;
      x2 = pgpin(s->node2)->x, y2 = pgpin(s->node2)->y;
    }
    // A freeway end goes to its freeway port nearest the other end; when
    // both ends are freeways only the first moves.
    if (freeway_pin(s->node1))
      find_closest_freeway(s->node1, p1, x2, y2, &x1, &y1);
    else if (freeway_pin(s->node2))
      find_closest_freeway(s->node2, p2, x1, y1, &x2, &y2);
    if (!(draw_switches & DRAW_CLUSTERS)) {
      _ICdrawLine(x1, y1, x2, y2, 5, text);
      continue;
    }
    const int color = (s->flags & SEG_ONE_ROW) && !(s->flags & SEG_LADDER) ? 4 : 5;
    int a, b, c, d, l;
    // segment_pos hands out the pieces one by one: 1 asks for the first, 0 for the next, and a
    // zero result ends the loop.
    for (int first = 1; segment_pos(s, &a, &b, &c, &d, &l, first); first = 0) {
      // The ends are put in order, left to right and then bottom to top, so a piece is drawn the
      // same way whichever end comes first.
      if (a > c || (a == c && b > d)) std::swap(a, c), std::swap(b, d);
      _ICdrawLine(a, b, c, d, color, text);
    }
  }
}

void draw_cell(YINST *inst, int number, bool highlight) {
  if (!inst || !inst->model || !(cell_type(inst) & draw_celltypes) || rint_of(inst->y) == -1000001) return;
  char label[512];
  // The label is filled only when labels are on, so each use below tests drawLabelG again and
  // passes null otherwise.
  if (drawLabelG) snprintf(label, sizeof label, "C%d:%s", number, inst->name);
  const int type = cell_type(inst);
  int color = type == 0x4 ? 6 : type == 0x80 ? 10 : type == 0x40000 ? 9
              : (inst->model->name && !strncmp(inst->model->name, "FHEXCEPT", 8)) ? 4 : 7;
  // This comes after the choice by type so that a highlighted cell has colour 8 whatever its kind.
  if (highlight) color = 8;
  // These types are drawn as the rectangle of the instance's boundary. For the others the model's
  // outline is placed point by point, so a cell that is not rectangular keeps its shape.
  if (type & (0x2 | 0x40 | 0x4 | 0x10 | 0x40000)) {
    double l, b, r, t;
    Ystructure_inst_boundary(inst, &l, &b, &r, &t);
    if (draw_routing_mode == ROUTING_3D)
      IC3DdrawCube(l, b, 0, r, t, 0, color, drawLabelG ? label : nullptr);
    else
      _ICdrawRect(l, b, r, t, color, drawLabelG ? label : nullptr);
  } else if (const YBOUN *bound = inst->model->boundary) {
    ICarb_init();
    for (int k = 1; k <= bound->count; k++) {
      double x, y;
      place_point(rint_of(inst->x), rint_of(inst->y), inst->orient, rint_of(bound->x[k]), rint_of(bound->y[k]), &x, &y);
      if (draw_routing_mode == ROUTING_3D) IC3Dperspective(x, y, 0, &x, &y);
      ICarb_addpt(x, y);
    }
    _ICdrawArb(color, drawLabelG ? label : nullptr);
  }
  if (draw_switches & DRAW_ORIENT) draw_orientation_marker(inst);
}

void draw_the_data(double *) {
  // Nothing is painted after an abort, without graphics, or before DRAW_READY is set, so commands
  // can call this at any time.
  if ((draw_switches & DRAW_ABORTED) || !dographicsG || !(draw_switches & DRAW_READY)) return;
  ICstartFrame();
  if (draw_switches & DRAW_ROWS) draw_rows();
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || (inst->flags & 3) == 2) continue;
    const int type = cell_type(inst);
    // These two types are left out of the loop; the pin pseudo instance is drawn separately
    // afterwards, with number 0.
    if (type == 0x10000 || type == 0x40000) continue;
    draw_cell(inst, i, false);
  }
  if (YINST *pseudo = pin_pseudo_inst()) draw_cell(pseudo, 0, false);
  if (draw_switches & DRAW_REGIONS) draw_regions();
  // The pedestal lines come after the regions, whose background covers the whole plane and would
  // otherwise be painted over them.
  if (draw_switches & DRAW_ROWS) draw_pedestals();
  if (draw_switches & DRAW_NETS) {
    // Segments are drawn here only in the zero-width mode with Steiner drawing on and segments
    // present. If one of these is missing, or in the other flat modes, the nets appear as spanning
    // trees. The 3-D view leaves its nets to the layer loop below.
    if (draw_routing_mode == ROUTING_ZERO && netsegHeadG && (draw_switches & DRAW_STEINER))
      draw_steiner_nets(0);
    else if (draw_routing_mode != ROUTING_OFF && draw_routing_mode != ROUTING_3D)
      draw_net_trees();
  }
  if (draw_switches & DRAW_PINS) draw_pins();
  if (draw_switches & DRAW_FEEDTHRUS) draw_feed_pins();
  if (draw_switches & DRAW_ROW_FEEDS) draw_row_feeds();
  if (draw_switches & DRAW_KEEPOUTS) draw_keepouts();
  if ((draw_switches & DRAW_STEINER) && netsegHeadG && draw_routing_mode != ROUTING_3D) draw_steiner_points();
  if (!quick_draw) {
    const int layers = Yreadpar_numlayers();
    const int *order = Yreadpar_layer_order();
    for (int k = 1; k <= layers; k++) {
      const int l = order ? order[k] : k;
      // A bad entry in the order is reported and skipped, and the remaining layers are still
      // drawn.
      if (l < 1 || l > layers) {
        Ymessage_print(YMSG_ERROR, "draw_the_data", "Invalid layer order in .par file.\n");
        continue;
      }
      if (!layer_drawn(l)) continue;
      // The region graph gives way to the nets: it appears only while net drawing is off.
      if ((draw_switches & DRAW_TILES) && !(draw_switches & DRAW_NETS)) draw_region_graph(l);
      if (draw_routing_mode == ROUTING_3D && (draw_switches & DRAW_NETS) && netsegHeadG && (draw_switches & DRAW_STEINER))
        draw_steiner_nets(l);
      if (draw_switches & DRAW_DENSITY) draw_densities(l, draw_switches & DRAW_DENSITY_ALL);
    }
  }
  // The object being edited is drawn last, after all other parts of the frame.
  ICedit_obj_draw(nullptr);
  ICflushFrame();
}
