// The pin-port tables: where each usable port of a routed pin lies once
// the regions exist (moved onto its row's edge, in the region it is
// entered from) and the side it is entered from; the region grid built
// from those ports; and the tables' upkeep after cells move.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "driver.h"
#include "groute.h"
#include "regions.h"
#include "sapad.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yrow.h"
#include "yscale.h"
#include "ystructure.h"
#include "ystructure_net.h"
#include "ytechno.h"

namespace {

bool in_row(const YGPIN *pin) { return pgpin(const_cast<YGPIN *>(pin))->row != 0; }

// A pin of a routed net the port work looks at (`typed`: pins whose type
// word is exactly 0x20 are left out too).
bool port_pin(YGPIN *pin, bool typed) {
  if (!pin->inst || !pin->mpin || otc_fixed_pin(pin)) return false;
  return !typed || (pin->mpin->type & 0xffff) != 0x20;
}

// Only a node that already has its port table qualifies, because calc_pin_ports fills a table and
// does not allocate one.
bool feed_node(YGPIN *node) {
  return node->inst && node->mpin && (node->mpin->type & 0xf) == 8 && pgpin(node)->ports;
}

bool routed(int net) { return !(netarrayG[net]->flags & NET_NO_ROUTE); }

int region_type(int r) { return regionsG[r]->type; }
bool channel(int type) { return type == REGION_HCHANNEL || type == REGION_VCHANNEL; }

// Whether a row pin's port, in a region of type `current`, moves to the
// region of type `next` found at the same point.
bool take_region(YGPIN *pin, int current, int next) {
  // For a row pin a channel is always taken, an IO region replaces a channel, and anything
  // replaces a keepout. A row region gives way only when the model's base type is above 64.
  if (in_row(pin))
    return channel(next) || (next == REGION_IO && channel(current)) || current == REGION_KEEPOUT ||
           (current == REGION_ROW && base_type(pin->inst->model) > 64);
  // Other pins go into a macro or pad when routing over the cell, and otherwise out of one into an
  // IO region or channel.
  const bool solid = current == REGION_MACRO || current == REGION_PAD;
  if (rmodeG & RMODE_OVER_THE_CELL) return !solid && (next == REGION_MACRO || next == REGION_PAD);
  return solid && (next == REGION_IO || channel(next));
}

// A row pin's port left in a row or solid region goes to the nearest
// point of a neighbouring region that is not a channel.
int move_into_neighbour(YGPIN *pin, int k, PINPORT *entry) {
  const YPORT *port = Ypin_to_port(pin, k);
  const char *pname = port && port->name ? port->name : "";
  const YNET *net = netarrayG[pin->net];
  int best = 0, bx = 0, by = 0;
  // Distance is measured along x plus y, and only a smaller one replaces the best, so among equals
  // the first in the order left, below, right, above wins.
  long nearest = INT_MAX;
  for (int side : {DIR_LEFT, DIR_BELOW, DIR_RIGHT, DIR_ABOVE})
    for (int n : side_regions(entry->region, side)) {
      if (channel(region_type(n))) continue;
      const RREGION *r = regionsG[n];
      // Clamping gives the nearest point of the region: for a port at (50, 20) and a region
      // spanning x 60..100 and y 0..40 it is (60, 20), at distance 10.
      const int x = std::clamp(entry->x, int(r->x1), int(r->x2)), y = std::clamp(entry->y, int(r->y1), int(r->y2));
      const long d = std::labs(long(x) - entry->x) + std::labs(long(y) - entry->y);
      if (d < nearest) nearest = d, best = n, bx = x, by = y;
    }
  // The entry keeps its place and region here. The 1 returned is gathered by calc_pin_ports and
  // makes setup_port_info report the library.
  if (!best) {
    Ymessage_print2(YMSG_WARNING, "calc_pin_ports", "Port:%s on instance:%s net:%d (%s) cannot be moved to a channel\n",
                    pname, pin->inst->name, pin->net, net->name);
    return 1;
  }
  entry->x = bx, entry->y = by, entry->region = best;
  Ymessage_print2(YMSG_PLAIN, "calc_pin_ports", "Port:%s on instance:%s net:%d (%s) successfully moved to a channel\n",
                  pname, pin->inst->name, pin->net, net->name);
  return 0;
}

// The box a port's side is judged against, or false for none.
bool access_box(YINST *inst, int x, int y, double box[4]) {
  const YBOUN *b = inst->model->boundary;
  // A boundary without exactly four points does not describe a plain box, so the box of a region
  // at the point that carries an object is used instead.
  if (b && b->count != 4) {
    for (int r = enum_regions(x, y, 1); r; r = enum_regions(x, y, 0))
      if (regionsG[r]->object) {
        const RREGION *g = regionsG[r];
        box[0] = g->x1, box[1] = g->y1, box[2] = g->x2, box[3] = g->y2;
        // enum_regions continues a walk from call to call, so the walk is run to its end before
        // returning.
        while (enum_regions(x, y, 0)) {}
        return true;
      }
    return false;
  }
  Ystructure_inst_boundary(inst, &box[0], &box[1], &box[2], &box[3]);
  return true;
}

// Where the nets' boxes may reach: the die, and the regions (without pads
// the pad ring's strips lie well inside the die).
void box_limit(double limit[4]) {
  // The limit is ordered x1, y1, x2, y2, while SAdieG holds both x values before both y values. It
  // ends up as the overlap of the die and the regions' common box. At least one region must exist.
  limit[0] = SAdieG[0], limit[1] = SAdieG[2], limit[2] = SAdieG[1], limit[3] = SAdieG[3];
  double reach[4] = {regionsG[1]->x1, regionsG[1]->y1, regionsG[1]->x2, regionsG[1]->y2};
  for (int i = 2; i <= num_regsG; i++) {
    const RREGION *r = regionsG[i];
    reach[0] = std::min(reach[0], r->x1), reach[1] = std::min(reach[1], r->y1);
    reach[2] = std::max(reach[2], r->x2), reach[3] = std::max(reach[3], r->y2);
  }
  for (int k = 0; k < 2; k++) limit[k] = std::max(limit[k], reach[k]), limit[k + 2] = std::min(limit[k + 2], reach[k + 2]);
}

// The net's box widened by a pitch each way, kept within the limit.
void widen_box(double box[4], const double limit[4]) {
  // Vertical tracks are spaced along x, so their pitch widens the box sideways, and the horizontal
  // pitch widens it up and down.
  box[0] = std::max(box[0] - vertical_track_pitchG, limit[0]);
  box[1] = std::max(box[1] - horizontal_track_pitchG, limit[1]);
  box[2] = std::min(box[2] + vertical_track_pitchG, limit[2]);
  box[3] = std::min(box[3] + horizontal_track_pitchG, limit[3]);
}

bool open_region(int r, bool rows_excluded) {
  const int t = region_type(r);
  return !(rows_excluded && regionsG[r]->row) && t != REGION_KEEPOUT;
}

// add_grid_line keeps just x or y of the point, whichever the layer's crossings use.
void all_layers(int r, int x, int y) {
  for (int l = 1; l <= region_layers(); l++) add_grid_line(r, x, y, l);
}

// The grid lines of one port across its net's box: a vertical line from the
// box's bottom up and a horizontal one from its left to the right, in every
// open region they pass.  False when the start region is not found.
bool port_lines(int x, int y, const double box[4], bool pin) {
  // The walk starts at the box's bottom, not at the port, so the line covers the box's height and
  // not only the part beside the port.
  int r = find_region(x, box[1], 0);
  if (!r) return false;
  for (; r; r = find_adj_region(r, x, y, 4, 1)) {
    const RREGION *g = regionsG[r];
    // A pin's line ends before the first region that reaches past the box's top, a Steiner port's
    // only at one starting above it. With the top at 100, a region from 80 to 120 is marked for
    // the Steiner port but not for the pin.
    if (pin ? !(g->y1 <= box[3] && g->y2 <= box[3]) : g->y1 > box[3]) break;
    // The point marked is where the line enters the region, so layers with y crossings receive the
    // region's bottom edge.
    if (pin ? open_region(r, true) : !g->row) all_layers(r, x, int(g->y1));
  }
  r = find_region(box[0], y, 0);
  if (!r) return false;
  // Here the mark is at the region's left edge, and pins and Steiner ports stop alike, at the
  // first region starting right of the box.
  for (; r && regionsG[r]->x1 <= box[2]; r = find_adj_region(r, x, y, 3, 1))
    if (pin ? open_region(r, true) : !regionsG[r]->row) all_layers(r, int(regionsG[r]->x1), y);
  return true;
}

void complete_grid_tree() {
  if (num_regsG < 1) return;
  int unmapped = 0;
  double limit[4];
  box_limit(limit);
  for (int net = 1; net <= numnetsG; net++) {
    if (!routed(net)) continue;
    // The box starts inside out, at plus and minus 2 to the power 51, so the first port sets all
    // four sides.
    double box[4] = {2251799813685248.0, 2251799813685248.0, -2251799813685248.0, -2251799813685248.0};
    auto each_port = [net](auto f) {
      for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
        if (!port_pin(p, true)) continue;
        for (int k = 1; k <= pgpin(p)->numports; k++) {
          const PINPORT &e = pgpin(p)->ports[k];
          // On an FPGA, ports outside the core carry region -1 from calc_pin_ports and must not
          // stretch the box or draw lines.
          if (!fpga_infoG || e.region != -1) f(e.x, e.y);
        }
      }
    };
    // The ports are walked twice, because the lines need the finished box of the whole net.
    each_port([&](int x, int y) {
      box[0] = std::min(box[0], double(x)), box[1] = std::min(box[1], double(y));
      box[2] = std::max(box[2], double(x)), box[3] = std::max(box[3], double(y));
    });
    widen_box(box, limit);
    each_port([&](int x, int y) {
      if (port_lines(x, y, box, true)) return;
      char sx[64], sy[64];
      Ymessage_print2(YMSG_ERROR, "complete_grid_tree", "Could not find pin's region @(%s,%s)\n",
                      Yscale_out_string(sx, x, 0), Yscale_out_string(sy, y, 0));
      unmapped++;
    });
    // Steiner ports use the box of the pins without widening it, and a start region not found is
    // not counted as an error for them.
    for (STEINERCELL *c = steinerHeadG ? steinerHeadG[net] : nullptr; c; c = c->next)
      for (int j = 1; j <= node_port_count(c->node); j++) {
        int x, y;
        find_port_pos(c->node, j, &x, &y);
        port_lines(x, y, box, false);
      }
  }
  // The exit waits until all nets are done, so every unmapped port is reported in one run.
  if (!unmapped) return;
  Ymessage_print(YMSG_ERROR, nullptr, "We had pin mapping problems.\n");
  Ymessage_print(YMSG_ERROR, nullptr, "Data is probably incorrect.\n");
  Ymessage_print(YMSG_ERROR, nullptr, "Cannot continue.\n");
  Yprogram_exit(1);
}

}  // namespace

// Returns the one coordinate that lies across the row, with `is_x` telling which it is. For pins
// that are not moved it returns x with `is_x` set, so storing the result changes nothing.
int move_port_to_channel(YGPIN *pin, int x, int y, int *is_x, int row_box) {
  *is_x = 1;
  const int row = pgpin(pin)->row;
  if (!pin->inst || base_type(pin->inst->model) > 64 || row < 1 || row > numRowsG) return x;
  YBLOCK *b = barrayG[row];
  const PROW &p = prow(row);
  const bool vertical = row_vertical(b);
  *is_x = vertical;
  const int v = vertical ? x : y;
  // `row_box` picks the edges of the row block itself instead of those kept in its PROW.
  const int low = row_box ? int(vertical ? b->left : b->bottom) : vertical ? p.left : p.bottom;
  const int high = row_box ? int(vertical ? b->right : b->top) : vertical ? p.right : p.top;
  // A tie goes to the low edge: in a row from 100 to 140, y = 120 gives 100 and y = 125 gives 140.
  return std::abs(v - high) < std::abs(v - low) ? high : low;
}

// The move to the row's edge comes last, as it works on the place keep_otc_place leaves. Both
// callers here run trans_init on the instance first.
void channel_port_pos(YGPIN *pin, int k, int *x, int *y) {
  const YINST *inst = pin->inst;
  int is_x;
  port_global_pos(Ypin_to_port(pin, k), int(inst->x), int(inst->y), inst->orient, x, y);
  keep_otc_place(pin, x, y);
  const int m = move_port_to_channel(pin, *x, *y, &is_x, 0);
  *(is_x ? x : y) = m;
}

// Gives a DIR_ value, or -1 when access_box finds no box to judge by.
int find_port_access(YINST *inst, int x, int y) {
  const int type = base_type(inst->model);
  double box[4];
  if (type <= 64) {
    Ystructure_inst_boundary(inst, &box[0], &box[1], &box[2], &box[3]);
    const int row = inst->row;
    // For row cells only the two sides along the row's edges are possible, left or right in a
    // vertical row, and equal distances go to the left or bottom.
    if (row >= 1 && row <= numRowsG && row_vertical(barrayG[row]))
      return std::abs(box[0] - x) <= std::abs(box[2] - x) ? DIR_LEFT : DIR_RIGHT;
    return std::abs(box[1] - y) <= std::abs(box[3] - y) ? DIR_BELOW : DIR_ABOVE;
  }
  if (type == YMODEL_PAD) {
    if (const YPAD *pad = Ystructure_io(inst->name)) {
      // Indexed by the pad's side, 1 to 4. A pad that is not found or has another side is judged
      // by its box below.
      static const int kSideAccess[] = {0, DIR_RIGHT, DIR_BELOW, DIR_LEFT, DIR_ABOVE};
      if (pad->side >= 1 && pad->side <= 4) return kSideAccess[pad->side];
    }
    Ystructure_inst_boundary(inst, &box[0], &box[1], &box[2], &box[3]);
  } else if (!access_box(inst, x, y, box)) {
    return -1;
  }
  // The side is that of the box's quarter between its diagonals.
  const double w = box[2] - box[0], h = box[3] - box[1];
  // Products are compared, so a box without width causes no division by zero. For a box 100 wide
  // and 40 high at the origin, (50, 38) lies above both diagonals and gives DIR_ABOVE, while (90,
  // 20) lies below the rising one only and gives DIR_RIGHT.
  if ((y - box[3]) * w >= h * (x - box[2])) return (box[1] - y) * w < h * (x - box[2]) ? DIR_ABOVE : DIR_LEFT;
  return (box[1] - y) * w < h * (x - box[2]) ? DIR_RIGHT : DIR_BELOW;
}

// Fills the pin's existing table and returns 1 if some port could not be moved to a neighbour.
// With `grid` set it also adds grid lines, which needs start_region_grid to have run.
int calc_pin_ports(YGPIN *pin, int grid) {
  PGPIN *p = pgpin(pin);
  YINST *inst = pin->inst;
  int unmoved = 0;
  trans_init(inst);
  for (int k = 1; k <= p->numports; k++) {
    PINPORT &e = p->ports[k];
    int px, py;
    channel_port_pos(pin, k, &px, &py);
    e.layer = static_cast<unsigned short>(port_layer(pin->mpin, k));
    // The entry side matters only on layers marked as blocked in cells; on others, and on layers
    // past the end of that vector, access is 0.
    const bool blocked = e.layer < cell_blocked_layersG.size() && cell_blocked_layersG[e.layer];
    e.access = static_cast<short>(blocked ? find_port_access(inst, px, py) : 0);
    e.x = px, e.y = py;
    if (fpga_infoG && fpga_outside_core(px, py)) {
      e.region = -1;
      continue;
    }
    // A point on a shared edge lies in several regions. The 1 starts the walk over them, and the 0
    // in the loop below continues it.
    int chosen = enum_regions(px, py, 1);
    if (!chosen) {
      const YPORT *port = Ypin_to_port(pin, k);
      std::snprintf(YmsgG, sizeof YmsgG, "Couldn't find region for pin:%s on net %d port:%s\n", pin->mpin->name,
                    pin->net, port && port->name ? port->name : "");
      Ymessage_print(YMSG_ERROR, "calc_pin_ports", YmsgG);
      // Region 0 marks a port without a region, and the remaining ports are still handled.
      e.region = 0;
      continue;
    }
    // Each region met at the point gets the line, not just the chosen one, except for keepouts
    // after the first.
    if (grid) add_grid_line(chosen, px, py, e.layer);
    for (int r; (r = enum_regions(px, py, 0));) {
      if (region_type(r) == REGION_KEEPOUT) continue;
      if (take_region(pin, region_type(chosen), region_type(r))) chosen = r;
      if (grid) add_grid_line(r, px, py, e.layer);
    }
    e.region = chosen;
    const int t = region_type(chosen);
    // Without over-the-cell routing a row pin must end in a channel or IO region. A move changes
    // the entry only: grid lines added above stay at the old point.
    if (!(rmodeG & RMODE_OVER_THE_CELL) && in_row(pin) && t != REGION_IO && !channel(t))
      unmoved |= move_into_neighbour(pin, k, &e);
  }
  return unmoved;
}

// Clearing both the pointer and the count makes a second call harmless and lets loops over the
// ports run zero times.
void free_port_table(YGPIN *node) {
  PGPIN *p = pgpin(node);
  if (p->ports) Yvector_free(p->ports, 1, sizeof(PINPORT));
  p->ports = nullptr;
  p->numports = 0;
}

// The node's x and y must be set beforehand, since the port copies them. A region below 1 is
// looked up from that place.
PINPORT *add_single_steiner_port(YGPIN *node, int region) {
  PGPIN *p = pgpin(node);
  free_port_table(node);
  p->numports = 1;
  p->ports = YVECTOR_CALLOC(1, 1, PINPORT);
  PINPORT &e = p->ports[1];
  e.x = p->x, e.y = p->y;
  e.region = region >= 1 ? region : find_region(p->x, p->y, 1);
  e.layer = 1;
  e.access = -1;
  return &e;
}

void setup_port_info() {
  int unmoved = 0;
  for (int net = 1; net <= numnetsG; net++) {
    if (!routed(net)) continue;
    for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext) {
      if (!port_pin(pin, false)) continue;
      PGPIN *p = pgpin(pin);
      // The old table goes first, while numports still belongs to it. A pin without ports is left
      // with a null table, and calc_pin_ports then has nothing to fill.
      free_port_table(pin);
      p->numports = mpin_num_ports(pin->mpin);
      if (p->numports) p->ports = YVECTOR_CALLOC(1, p->numports, PINPORT);
      unmoved |= calc_pin_ports(pin, 0);
    }
    // Feed pins keep the two-port table their feed was given, out of the
    // pin lists once the trees are rebuilt: their places and regions follow
    // the rows and regions rebuilt.
    for (STEINERCELL *c = steinerHeadG ? steinerHeadG[net] : nullptr; c; c = c->next)
      if (feed_node(c->node)) unmoved |= calc_pin_ports(c->node, 0);
  }
  if (unmoved) Ymessage_print(YMSG_ERROR, "setup_port_info", "Please check library to make sure ports are on boundary\n");
  // From here on recalc_pin_ports updates the port places too, until free_routing_ports clears the
  // flag.
  pinports_validG = 1;
}

// Updates places only: each port keeps the region, layer and access that calc_pin_ports gave it,
// even if its cell has moved into another region.
void recalc_pin_ports() {
  for (int net = 1; net <= numnetsG; net++) {
    if (!routed(net)) continue;
    for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext) {
      if (!port_pin(pin, true)) continue;
      PGPIN *p = pgpin(pin);
      YINST *inst = pin->inst;
      trans_init(inst);
      int dx = 0, dy = 0;
      // The pin's own position follows its first port, or the instance's origin offset by 0 when
      // there is none. This is done even while the port tables are not valid.
      if (YPORT *first = Ypin_to_port(pin, 1)) port_offset(first, &dx, &dy);
      orient_offset(int(inst->x), int(inst->y), dx, dy, inst->orient, &p->x, &p->y);
      if (!pinports_validG || !p->ports) continue;
      for (int k = 1; k <= p->numports; k++) {
        PINPORT &e = p->ports[k];
        int px, py;
        channel_port_pos(pin, k, &px, &py);
        if (fpga_infoG && fpga_outside_core(px, py)) continue;
        e.x = px, e.y = py;
      }
    }
  }
}

// Without `all`, pins whose type word is 0x20 keep their tables.
void free_routing_ports(int all) {
  for (int net = 1; net <= numnetsG; net++) {
    if (!routed(net)) continue;
    for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext)
      if (pin->inst && !otc_fixed_pin(pin) && (all || !pin->mpin || (pin->mpin->type & 0xffff) != 0x20))
        free_port_table(pin);
    // Only nodes of type exactly 10 are freed here. The feed nodes that setup_port_info refreshes
    // have 8 in the low four bits, so they do not match and keep their tables.
    for (STEINERCELL *c = steinerHeadG ? steinerHeadG[net] : nullptr; c; c = c->next)
      if (c->node->mpin && c->node->mpin->type == 10) free_port_table(c->node);
  }
  pinports_validG = 0;
}

// Rebuilds the whole grid, with lines at pin ports first and then at Steiner ports in core
// regions. It needs the regions and the port tables to exist already.
void setup_detail_gr() {
  start_region_grid();
  for (int net = 1; net <= numnetsG; net++) {
    if (!routed(net)) continue;
    // Running calc_pin_ports again also rewrites the table entries, so places and regions are
    // brought up to date along with the grid.
    for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext)
      if (port_pin(pin, true) && pgpin(pin)->ports) calc_pin_ports(pin, 1);
    for (STEINERCELL *c = steinerHeadG ? steinerHeadG[net] : nullptr; c; c = c->next)
      for (int j = 1; j <= node_port_count(c->node); j++) {
        int x, y;
        const int r = find_port_pos(c->node, j, &x, &y);
        if (core_region(r)) all_layers(r, x, y);
      }
  }
  // The lines across the nets' boxes and the region corners are extra crossings, left out during
  // feed alignment or when memory is to be saved.
  if (!feed_alignG && !(umodeG & UMODE_MINIMIZE_MEMORY)) {
    complete_grid_tree();
    add_region_corners();
  }
  // Must come last: it turns the sets into the searchable table and empties them, after which
  // add_grid_line has no effect.
  finish_region_grid();
}
