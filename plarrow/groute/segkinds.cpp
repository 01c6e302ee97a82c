// Segment kinds: what path each segment takes (one-row, ladder, L, complex
// or solid) and which alternative it has, then the first count of every
// segment into the region densities.
#include <algorithm>
#include <cstdlib>

#include "driver.h"
#include "groute.h"
#include "ymessage.h"
#include "yrow.h"

namespace {

int port_region(YGPIN *node, int port, int *x = nullptr, int *y = nullptr) {
  int px, py;
  const int r = find_port_pos(node, port, &px, &py);
  if (x) *x = px, *y = py;
  return r;
}

int node_row(YGPIN *node) { return pgpin(node)->row; }
int numports(YGPIN *node) { return pgpin(node)->numports; }

// Regions whose box meets the rectangle (each side at least 1 long).
template <class F>
void regions_under(int x1, int y1, int x2, int y2, F fn) {
  if (x2 - x1 < 1) x2 = x1 + 1;
  if (y2 - y1 < 1) y2 = y1 + 1;
  for (int i = 1; i <= num_regsG; i++) {
    const RREGION *r = regionsG[i];
    if (std::min<double>(x2, r->x2) - std::max<double>(x1, r->x1) > 0 &&
        std::min<double>(y2, r->y2) - std::max<double>(y1, r->y1) > 0)
      fn(i);
  }
}

void port_box(SEGMENT *seg, int *x1, int *y1, int *x2, int *y2) {
  int p1, p2, ax, ay, bx, by;
  segment_ports(seg, &p1, &p2);
  port_region(seg->node1, p1, &ax, &ay);
  port_region(seg->node2, p2, &bx, &by);
  *x1 = std::min(ax, bx), *x2 = std::max(ax, bx), *y1 = std::min(ay, by), *y2 = std::max(ay, by);
}

void make_complex(SEGMENT *seg) { seg->flags |= SEG_COMPLEX; }

// Area optimisation: a ladder when the regions under its ports run one way.
void ladder_decision(SEGMENT *seg, int a, int b) {
  seg->flags &= ~SEG_LADDER;
  if (!core_region(a) || !core_region(b)) return make_complex(seg);
  const int r1 = node_row(seg->node1), r2 = node_row(seg->node2);
  if (r1 && r2 && row_vertical(barrayG[r1]) != row_vertical(barrayG[r2])) return make_complex(seg);
  int x1, y1, x2, y2, h = 0, v = 0;
  port_box(seg, &x1, &y1, &x2, &y2);
  regions_under(x1, y1, x2, y2, [&](int i) {
    h += regionsG[i]->type == REGION_HCHANNEL;
    v += regionsG[i]->type == REGION_VCHANNEL;
  });
  if (h <= 2 && v < 3) return;
  if (h && v) return make_complex(seg);
  seg->flags |= SEG_LADDER;
  set_seg_rung(seg, a);
}

// The side (1 below or left, 2 above or right) of a row on which a region
// lies next to one of the row's own regions; 0 when it borders none.  The
// row's regions, not its box, are what the region plane joins: between
// abutting rows the channel is a sliver that meets neither row's box, and
// a region beyond it (the next row's, where an over-the-cell feed pin's
// ports lie) borders the row through it.
int row_side(int row, int region) {
  if (region < 1 || region > num_regsG || row < 1 || row > numRowsG) return 0;
  const bool vertical = row_vertical(barrayG[row]);
  auto of_row = [&](int n) { return regionsG[n]->type == REGION_ROW && static_cast<int>(regionsG[n]->row) == row; };
  // Whether a neighbour along the side (1 above, 2 below, 3 right, 4 left)
  // is one of the row's regions.
  auto row_beside = [&](int direction) {
    for (int n : side_regions(region, direction)) {
      if (of_row(n)) return true;
      if (flat_region(n))
        for (int m : side_regions(n, direction))
          if (of_row(m)) return true;
    }
    return false;
  };
  if (row_beside(vertical ? 3 : 1)) return 1;
  if (row_beside(vertical ? 4 : 2)) return 2;
  return 0;
}

// The first port of a node on a side of the row; 0 for none.
int port_on_side(YGPIN *node, int row, int side) {
  for (int i = 1; i <= numports(node); i++)
    if (row_side(row, port_region(node, i)) == side) return i;
  return 0;
}

void set_ports(SEGMENT *seg, int p1, int p2) { seg->ports = static_cast<unsigned char>((p1 & 0xf) | (p2 & 0xf) << 4); }

}  // namespace

int find_port_in_region(YGPIN *node, int region) {
  for (int i = 1; i <= numports(node); i++)
    if (port_region(node, i) == region) return i;
  return 0;
}

int overlaps_rows(int x1, int y1, int x2, int y2, int) {
  const int lo = std::min(y1, y2), hi = std::max(y1, y2);
  auto meets = [&](int x) {
    for (int r = 1; r <= numRowsG; r++) {
      const YBLOCK *b = barrayG[r];
      if (int(b->left) <= x && x <= int(b->right) && std::min<double>(hi, b->top) - std::max<double>(lo, b->bottom) > 0)
        return true;
    }
    return false;
  };
  return meets(std::min(x1, x2)) && meets(std::max(x1, x2));
}

int determine_complex_seg(SEGMENT *seg) {
  YGPIN *a = seg->node1, *b = seg->node2;
  bool complex = false;
  if (!node_row(a) && !node_row(b) && !is_steiner(a) && !is_steiner(b)) {
    complex = true;
  } else {
    int p1, p2;
    segment_ports(seg, &p1, &p2);
    if (port_region(a, p1) == port_region(b, p2)) return 0;
    if (!area_optimizeG) {
      complex = true;
    } else {
      int x1, y1, x2, y2;
      port_box(seg, &x1, &y1, &x2, &y2);
      regions_under(x1, y1, x2, y2, [&](int i) { complex |= !core_region(i); });
    }
  }
  if (!complex) return 0;
  make_complex(seg);
  return 1;
}

void determine_staple_value(SEGMENT *seg) {
  YGPIN *a = seg->node1, *b = seg->node2;
  if (numports(a) <= 1 || numports(b) < 2) {
    seg->flags = (seg->flags & ~SEG_ONE_ROW) | SEG_SOLID;
    return;
  }
  int p1, p2;
  segment_ports(seg, &p1, &p2);
  const int F = port_region(a, p1);
  if (F == port_region(b, p2)) {
    int best = -1, ai = 0, bj = 0;
    for (int i = 1; i <= numports(a); i++) {
      int xi, yi;
      const int ri = port_region(a, i, &xi, &yi);
      if (i == p1 || ri == F) continue;
      for (int j = 1; j <= numports(b); j++) {
        int xj, yj;
        if (j == p2 || port_region(b, j, &xj, &yj) != ri) continue;
        const int dist = std::abs(xi - xj) + std::abs(yi - yj);
        if (best < 0 || dist < best) best = dist, ai = i, bj = j;
      }
    }
    if (best >= 0) {
      seg->alt_ports = static_cast<unsigned char>(ai | bj << 4);
      seg->route_bits |= ROUTE_ALT_PORTS;
      return;
    }
  }
  const int row = node_row(a);
  // Ports over the row itself (so they lie while pins have no port tables,
  // feed pins' two ports too) face no side: the segment stays solid.
  if (F >= 1 && F <= num_regsG && regionsG[F]->type == REGION_ROW && static_cast<int>(regionsG[F]->row) == row) {
    seg->flags = (seg->flags & ~SEG_ONE_ROW) | SEG_SOLID;
    return;
  }
  const int side = row_side(row, F);
  if (!side) {
    Ymessage_print(YMSG_ERROR, "determine_staple_value", "Can't find pin side.\n");
    return;
  }
  const int near_b = port_on_side(b, row, side);
  const int far_a = port_on_side(a, row, 3 - side), far_b = port_on_side(b, row, 3 - side);
  if (!near_b || !far_a || !far_b) return;
  set_ports(seg, p1, near_b);
  seg->alt_ports = static_cast<unsigned char>(far_a | far_b << 4);
  seg->route_bits |= ROUTE_ALT_PORTS;
  if (F != port_region(b, near_b) || port_region(a, far_a) != port_region(b, far_b)) make_complex(seg);
}

void initialize_switch(SEGMENT *seg) {
  int p1, p2;
  segment_ports(seg, &p1, &p2);
  int A = port_region(seg->node1, p1), B = port_region(seg->node2, p2);
  auto steiner_end = [&](YGPIN *node, int other, int *region, int shift) {
    if (!is_steiner(node)) return;
    if (int p = find_port_in_region(node, other)) {
      seg->ports = static_cast<unsigned char>((seg->ports & ~(0xf << shift)) | p << shift);
      *region = other;
    }
    if (area_optimizeG && !seg_is_one_row(seg)) {
      const PGPIN *pp = pgpin(node);
      if (int own = find_region(pp->x, pp->y, 0))
        if (int p = find_port_in_region(node, own))
          seg->ports = static_cast<unsigned char>((seg->ports & ~(0xf << shift)) | p << shift);
    }
  };
  steiner_end(seg->node1, B, &A, 0);
  steiner_end(seg->node2, A, &B, 4);
  const int r1 = node_row(seg->node1), r2 = node_row(seg->node2);
  if (r1 && r2) {
    if (r1 <= numRowsG && row_vertical(barrayG[r1])) seg->flags &= ~SEG_ALONG_ROWS;
    else seg->flags |= SEG_ALONG_ROWS;
    if (r1 == r2) seg->flags |= SEG_ONE_ROW;
    else seg->flags &= ~SEG_ONE_ROW;
  } else {
    seg->flags &= ~SEG_ONE_ROW;
  }
  if (seg_is_one_row(seg)) {
    determine_staple_value(seg);
    return;
  }
  if (area_optimizeG) ladder_decision(seg, A, B);
  seg->flags |= SEG_ALONG_ROWS;
}

void initialize_segments() {
  int ladders = 0, complexes = 0;
  for (int net = 1; net <= numnetsG; net++)
    for (SEGMENT *seg = netsegHeadG[net]; seg; seg = seg->next) {
      seg->flags &= ~SEG_COMPLEX;
      int r0 = 0, lo, hi, layer;
      if (!area_optimizeG) {
        seg->flags &= ~SEG_SOLID;
        r0 = find_segment_region(seg, &lo, &hi, &layer, 1);
        if (!r0) Ymessage_print(YMSG_ERROR, "initialize_segments", "Save region = 0\n");
      }
      initialize_switch(seg);
      if (!seg_is_one_row(seg) && seg_rung(seg)) ladders++;
      determine_complex_seg(seg);
      if (!area_optimizeG && !seg_is_one_row(seg)) {
        int x1, y1, x2, y2;
        port_box(seg, &x1, &y1, &x2, &y2);
        if (overlaps_rows(x1, y1, x2, y2, 1)) make_complex(seg);
      }
      const bool complex = seg->flags & SEG_COMPLEX;
      if (!area_optimizeG && r0 > 0 && !(complex && seg_is_one_row(seg))) {
        set_seg_state(seg, region_switch_move(seg, r0));
        if (!(seg->flags & (SEG_COMPLEX | SEG_SOLID)) && find_segment_region(seg, &lo, &hi, &layer, 1) != r0)
          Ymessage_print(YMSG_ERROR, "initialize_segments", "Unable to restore state\n");
      }
      if (seg->flags & SEG_COMPLEX) complexes++;
    }
  Ymessage_print2(YMSG_PLAIN, nullptr, "Num switchable ladders:%d\n", ladders);
  Ymessage_print2(YMSG_PLAIN, nullptr, "Num complex region segments:%d\n\n", complexes);
}

void initialize_gr_cost() {
  if ((rmodeG & 0x80) && area_optimizeG) unequiv_pin_pre_processing();
  initialize_segments();
  route_complex_segments();
  if ((rmodeG & 0x400000) && area_optimizeG) remove_end_arounds();
  feedest_init();
  count_all_crossings();
  tracksG = calc_density(1);
  sort_density_lists();
}
