// Trees of segments: the segment and adjacency records, the per-net lists,
// the order of a segment's ends, Steiner points, and the regions and
// geometry of a segment.
#include <algorithm>
#include <cstring>

#include "groute.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ytechno.h"

// Keeps the wires of a net as segments between two nodes. A segment is taken from a pool, its ends
// are put in order, and it is pushed on its net's list and hung in the adjacency lists of both
// nodes; make_temp_seg stops before the last two steps and link_segment does them later. The
// read-out side turns the flags, route bits and port nibbles into regions and wire pieces, handed
// out one per call until 0. The pools and the per-net heads must exist before a segment is made.
SEGMENT **netsegHeadG;
STEINERCELL **steinerHeadG;
int seg_poolG = -1, adj_poolG = -1, rseg_poolG = -1;
YMPIN stptG, cstptG;
int area_optimizeG;

namespace {

constexpr int kSteinerType = 10;

int node_row(const YGPIN *n) { return pgpin(const_cast<YGPIN *>(n))->row; }

// The ports of a segment's two ends and their regions.
struct Ends {
  int x1, y1, x2, y2, r1, r2;
};
Ends segment_ends(SEGMENT *seg) {
  Ends e{};
  int p1, p2;
  // segment_ports chooses between the normal and the alternative ports, so the positions and
  // regions follow the state the segment is in now.
  segment_ports(seg, &p1, &p2);
  e.r1 = find_port_pos(seg->node1, p1, &e.x1, &e.y1);
  e.r2 = find_port_pos(seg->node2, p2, &e.x2, &e.y2);
  return e;
}

int net_of(const SEGMENT *seg) { return seg->node1->net; }

// The region of a one-row segment: its ports' region plus its offset.
int one_row_region(SEGMENT *seg, const Ends &e) {
  // The offset is counted from one base region, so both ports must lie in the same one; the 0
  // answered after a message ends the caller's walk.
  if (e.r1 != e.r2) {
    Ymessage_print2(YMSG_ERROR, "find_segment_region", "Switchable segments may not exist in different regions. Net:%d\n",
                    net_of(seg));
    return 0;
  }
  if (!e.r1) {
    Ymessage_print2(YMSG_ERROR, "find_segment_region", "Switchable segments may not exist in IO regions. Net:%d\n",
                    net_of(seg));
    return 0;
  }
  // The offset sits in the route bits from bit 3 up: a masked value of 16 is offset 2, which turns
  // port region 7 into 9, or into 5 when ROUTE_FIRST_REGION is set.
  int offset = (seg->route_bits & ROUTE_OFFSET) >> 3;
  return e.r1 + (seg->route_bits & ROUTE_FIRST_REGION ? -offset : offset);
}

// The plain segment's one region.
int plain_region(SEGMENT *seg, const Ends &e) {
  if (seg->flags & SEG_LADDER) return seg_rung(seg);
  if ((seg->flags & SEG_ONE_ROW)) return one_row_region(seg, e);
  // While area_optimizeG is set, a solid segment skips this check and takes its region from the
  // route bits like an L.
  if ((seg->flags & SEG_SOLID) && !area_optimizeG) {
    if (e.r1 != e.r2) {
      Ymessage_print(YMSG_ERROR, "find_segment_region", "Solid segment may not exist in different regions.\n");
      return 0;
    }
    return e.r2;
  }
  return seg->route_bits & ROUTE_FIRST_REGION ? e.r1 : e.r2;
}

// The enumeration state of the two piece walks (one walk at a time each).
struct PieceWalk {
  int next = 0;
  int count = 0;
  // Three slots suffice because a ladder, the largest plain shape, has a rung and two legs;
  // add_piece checks no bound, so a walk must reset count before it is filled again.
  int region[3];
  int x1[3], y1[3], x2[3], y2[3], layer[3];
};
// With separate states a region walk and a position walk may overlap, but starting a second walk
// of the same kind discards the first one.
PieceWalk region_walkG, pos_walkG;

bool layer_horizontal(int layer) {
  return techG && layer >= 1 && layer <= techG->num_routing && (techG->direction[layer] & 1);
}

void add_piece(PieceWalk &w, int region, int x1, int y1, int x2, int y2, int layer) {
  int k = w.count++;
  w.region[k] = region, w.x1[k] = x1, w.y1[k] = y1, w.x2[k] = x2, w.y2[k] = y2, w.layer[k] = layer;
}

// The pieces of a plain segment (not complex) into the walk; false after a
// reported fault.
bool plain_pieces(SEGMENT *seg, PieceWalk &w) {
  Ends e = segment_ends(seg);
  bool along = seg->flags & SEG_ALONG_ROWS;
  int H = first_hlayer(), V = first_vlayer();
  w.count = 0;
  if (seg->flags & SEG_LADDER) {
    // The rung runs at the centre of its region and the two legs join it to the ports, each leg in
    // its own port's region.
    int rung = seg_rung(seg), c = region_center(rung, along);
    if (along) {
      add_piece(w, rung, e.x1, c, e.x2, c, H);
      add_piece(w, e.r1, e.x1, e.y1, e.x1, c, V);
      add_piece(w, e.r2, e.x2, c, e.x2, e.y2, V);
    } else {
      add_piece(w, rung, c, e.y1, c, e.y2, V);
      add_piece(w, e.r1, e.x1, e.y1, c, e.y1, H);
      add_piece(w, e.r2, c, e.y2, e.x2, e.y2, H);
    }
    return true;
  }
  if (seg->flags & SEG_ONE_ROW) {
    int r = one_row_region(seg, e);
    if (!r) return false;
    int c = region_center(r, along);
    if (along) add_piece(w, r, e.x1, c, e.x2, c, H);
    else add_piece(w, r, c, e.y1, c, e.y2, V);
    return true;
  }
  int r = plain_region(seg, e);
  if (!r && (seg->flags & SEG_SOLID) && !area_optimizeG) return false;
  bool first = seg->route_bits & ROUTE_FIRST_REGION;
  // The corner depends on ROUTE_FIRST_REGION. For ends (0,0) and (10,4) along the rows, the clear
  // bit runs the trunk at y=4 with the upright at x=0, and the set bit runs it at y=0 with the
  // upright at x=10. Both pieces carry the one region r.
  if (along) {
    if (!first) {
      add_piece(w, r, e.x1, e.y2, e.x2, e.y2, H);
      add_piece(w, r, e.x1, e.y1, e.x1, e.y2, V);
    } else {
      add_piece(w, r, e.x1, e.y1, e.x2, e.y1, H);
      add_piece(w, r, e.x2, e.y1, e.x2, e.y2, V);
    }
  } else if (!first) {
    add_piece(w, r, e.x2, e.y1, e.x2, e.y2, V);
    add_piece(w, r, e.x1, e.y1, e.x2, e.y1, H);
  } else {
    add_piece(w, r, e.x1, e.y1, e.x1, e.y2, V);
    add_piece(w, r, e.x1, e.y2, e.x2, e.y2, H);
  }
  return true;
}

bool no_complex_route(SEGMENT *seg) {
  if (seg->cseg) return false;
  Ymessage_print2(YMSG_ERROR, "find_segment_region", "No complex region for net:%d\n", net_of(seg));
  return true;
}

}  // namespace

// The layer lists are read from index 1; without a technology or a layer of that direction the
// answer falls back to layer 1.
int first_hlayer() { return techG && techG->num_horizontal > 0 ? techG->hori_list[1] : 1; }
int first_vlayer() { return techG && techG->num_vertical > 0 ? techG->vert_list[1] : 1; }

// Steiner points share these two model pins instead of owning one, so this must run before points
// are made. The names are string literals and must not be written to or freed.
void init_steiner_model() {
  stptG = YMPIN{};
  cstptG = YMPIN{};
  stptG.name = const_cast<char *>("stpt");
  cstptG.name = const_cast<char *>("cstpt");
  stptG.type = cstptG.type = kSteinerType;
  init_merge_vectors();
}

// Puts the end in the lower row first when both ends have different nonzero rows; otherwise the
// lower y, then the lower x, goes first. SEG_ONE_ROW is set when both ends share a nonzero row and
// neither is a Steiner point. The ladder and solid flags are cleared and not set again here, so a
// caller that wants them sets them afterwards.
void order_segment_ends(SEGMENT *seg) {
  seg->flags &= ~(SEG_LADDER | SEG_ONE_ROW | SEG_SOLID);
  YGPIN *a = seg->node1, *b = seg->node2;
  int ra = node_row(a), rb = node_row(b);
  bool swap = false;
  bool decided = false;
  if (ra && rb) {
    if (ra != rb) {
      swap = rb < ra;
      decided = true;
    } else if (!is_steiner(a) && !is_steiner(b)) {
      seg->flags |= SEG_ONE_ROW;
    }
  }
  if (!decided) {
    const PGPIN *pa = pgpin(a), *pb = pgpin(b);
    swap = pb->y < pa->y || (pb->y == pa->y && pb->x < pa->x);
  }
  if (!swap) return;
  std::swap(seg->node1, seg->node2);
  // The port nibbles must move with the nodes: ports 0x21 become 0x12.
  seg->ports = static_cast<unsigned char>((seg->ports >> 4) | (seg->ports << 4));
}

void add_adj(YGPIN *node, SEGMENT *seg) {
  auto *cell = static_cast<ADJ *>(Ycalloc_blk(adj_poolG, sizeof(ADJ)));
  cell->seg = seg;
  cell->next = pgpin(node)->adj;
  pgpin(node)->adj = cell;
}

// Walks the links rather than the cells, so the head needs no special case. It removes the first
// match and does nothing if the segment is absent.
void delete_adj(YGPIN *node, SEGMENT *seg) {
  for (ADJ **link = &pgpin(node)->adj; *link; link = &(*link)->next)
    if ((*link)->seg == seg) {
      ADJ *cell = *link;
      *link = cell->next;
      Yfree_blk(adj_poolG, cell);
      return;
    }
}

namespace {

SEGMENT *new_segment(YGPIN *u, YGPIN *v) {
  auto *seg = static_cast<SEGMENT *>(Ycalloc_blk(seg_poolG, sizeof(SEGMENT)));
  seg->node1 = u, seg->node2 = v;
  return seg;
}

void prepend(SEGMENT *seg) {
  // The list is chosen by node1's net, and delete_seg finds the head the same way, so both ends
  // must belong to one net.
  int net = seg->node1->net;
  seg->prev = nullptr;
  seg->next = netsegHeadG[net];
  if (seg->next) seg->next->prev = seg;
  netsegHeadG[net] = seg;
}

// The ports nibble with pu at u's place and pv at v's.
void set_ports(SEGMENT *seg, YGPIN *u, int pu, int pv) {
  // Must run before order_segment_ends, which swaps the nibbles along with the nodes. A port
  // number keeps its low four bits, so 15 is the highest that survives.
  seg->ports = static_cast<unsigned char>(seg->node1 == u ? (pu & 0xf) | (pv & 0xf) << 4 : (pv & 0xf) | (pu & 0xf) << 4);
}

}  // namespace

// With link 0 the segment is on the net's list but in neither node's adjacency. The ports are left
// for the caller to set.
SEGMENT *make_seg(YGPIN *u, YGPIN *v, int link) {
  SEGMENT *seg = new_segment(u, v);
  order_segment_ends(seg);
  prepend(seg);
  if (link) {
    add_adj(u, seg);
    add_adj(v, seg);
  }
  return seg;
}

SEGMENT *find_equal_segment(YGPIN *u, int pu, YGPIN *v, int pv) {
  for (ADJ *a = pgpin(u)->adj; a; a = a->next) {
    SEGMENT *s = a->seg;
    int p1 = s->ports & 0xf, p2 = s->ports >> 4;
    // Ordering may have exchanged the ends, so both orientations are compared, with the ports
    // crossed in the second. A segment missing from u's adjacency is not found.
    if ((s->node1 == u && s->node2 == v && p1 == pu && p2 == pv) ||
        (s->node1 == v && s->node2 == u && p1 == pv && p2 == pu))
      return s;
  }
  return nullptr;
}

// May answer a segment that already existed, unchanged, so the caller cannot take the result as
// new.
SEGMENT *make_segment(YGPIN *u, int pu, YGPIN *v, int pv) {
  if (SEGMENT *s = find_equal_segment(u, pu, v, pv)) return s;
  SEGMENT *seg = new_segment(u, v);
  set_ports(seg, u, pu, pv);
  order_segment_ends(seg);
  prepend(seg);
  add_adj(u, seg);
  add_adj(v, seg);
  seg->flags |= SEG_ALONG_ROWS;
  return seg;
}

// The segment belongs to the caller until link_segment puts it on the lists; delete_seg with
// unlink 0 also accepts it unlinked.
SEGMENT *make_temp_seg(YGPIN *u, int pu, YGPIN *v, int pv) {
  SEGMENT *seg = new_segment(u, v);
  set_ports(seg, u, pu, pv);
  order_segment_ends(seg);
  seg->flags |= SEG_ALONG_ROWS;
  return seg;
}

void link_segment(SEGMENT *seg) {
  prepend(seg);
  add_adj(seg->node1, seg);
  add_adj(seg->node2, seg);
}

// With unlink 0 the adjacency cells are left alone, so the caller must know that none still points
// at the segment.
void delete_seg(SEGMENT *seg, int unlink) {
  if (unlink) {
    delete_adj(seg->node1, seg);
    delete_adj(seg->node2, seg);
  }
  int net = seg->node1->net;
  // A null prev means either the head of the list or a temporary segment that was never listed;
  // comparing with the head tells them apart.
  if (seg->prev) seg->prev->next = seg->next;
  else if (netsegHeadG && netsegHeadG[net] == seg) netsegHeadG[net] = seg->next;
  if (seg->next) seg->next->prev = seg->prev;
  if (seg->cseg) free_complex_routes(seg->cseg);
  seg->cseg = nullptr;
  // From here the fields hold only one-bits, which is why the net, the links and the complex route
  // are dealt with first.
  std::memset(seg, 0xff, sizeof(SEGMENT));
  Yfree_blk(seg_poolG, seg);
}

void add_to_steiner(int net, YGPIN *node) {
  auto *cell = YCALLOC(1, STEINERCELL);
  cell->node = node;
  cell->next = steinerHeadG[net];
  steinerHeadG[net] = cell;
}

// Frees the list cell but not the node, which stays with the caller.
void remove_from_steiner(int net, YGPIN *node) {
  for (STEINERCELL **link = &steinerHeadG[net]; *link; link = &(*link)->next)
    if ((*link)->node == node) {
      STEINERCELL *cell = *link;
      *link = cell->next;
      YFREE(cell);
      return;
    }
}

namespace {

YGPIN *new_point(int x, int y, int net, YMPIN *mpin) {
  // Allocated as the full PGPIN, because row and adj are reached through pgpin() on any node.
  auto *node = YCALLOC(1, PGPIN);
  node->x = x, node->y = y;
  node->net = net;
  node->mpin = mpin;
  return node;
}

}  // namespace

YGPIN *make_new_stpin(int x, int y, int net) {
  YGPIN *node = new_point(x, y, net, &stptG);
  add_to_steiner(net, node);
  return node;
}

YGPIN *make_new_cstpin(int x, int y, int net, int add) {
  YGPIN *node = new_point(x, y, net, &cstptG);
  if (add) add_to_steiner(net, node);
  return node;
}

int segment_ports(const SEGMENT *seg, int *p1, int *p2) {
  unsigned char ports = seg->ports;
  // The alternative ports count when they exist and are in use, and not for a ladder. Ports 0x32
  // give p1 = 2 and p2 = 3.
  if ((seg->route_bits & (ROUTE_ALT_PORTS | ROUTE_ALT_IN_USE)) == (ROUTE_ALT_PORTS | ROUTE_ALT_IN_USE) &&
      !(seg->flags & SEG_LADDER))
    ports = seg->alt_ports;
  *p1 = ports & 0xf, *p2 = ports >> 4;
  return *p2;
}

// A nonzero first starts a walk, and later calls pass 0 until the answer is 0. A plain segment
// yields a single span in its main direction, even if it is an L or a ladder; a complex one yields
// each piece of its route.
int find_segment_region(SEGMENT *seg, int *lo, int *hi, int *layer, int first) {
  PieceWalk &w = region_walkG;
  if (first) {
    w.next = w.count = 0;
    if (seg->flags & SEG_COMPLEX) {
      if (no_complex_route(seg)) return 0;
    } else {
      Ends e = segment_ends(seg);
      int r = plain_region(seg, e);
      if (!r) return 0;
      bool along = seg->flags & SEG_ALONG_ROWS;
      // The x slots hold the span whichever way it runs, so a segment across the rows stores its y
      // values there; the zeros are not read back.
      add_piece(w, r, along ? e.x1 : e.y1, 0, along ? e.x2 : e.y2, 0, along ? first_hlayer() : first_vlayer());
    }
  }
  if (seg->flags & SEG_COMPLEX) {
    const std::vector<RSEG *> *route = cseg_route(seg->cseg);
    if (!route || w.next >= static_cast<int>(route->size())) return 0;
    const RSEG &p = *(*route)[w.next++];
    *layer = rseg_layer(p);
    // The layer's direction decides which coordinates form the span.
    bool x = layer_horizontal(*layer);
    *lo = std::min(x ? p.x1 : p.y1, x ? p.x2 : p.y2);
    *hi = std::max(x ? p.x1 : p.y1, x ? p.x2 : p.y2);
    return rseg_region(p);
  }
  if (w.next >= w.count) return 0;
  int k = w.next++;
  *lo = std::min(w.x1[k], w.x2[k]), *hi = std::max(w.x1[k], w.x2[k]);
  *layer = w.layer[k];
  return w.region[k];
}

// Walks like find_segment_region but gives real end points, so a plain L comes out as two pieces
// and a ladder as three.
int segment_pos(SEGMENT *seg, int *x1, int *y1, int *x2, int *y2, int *layer, int first) {
  PieceWalk &w = pos_walkG;
  if (first) {
    w.next = w.count = 0;
    if (seg->flags & SEG_COMPLEX) {
      if (no_complex_route(seg)) return 0;
    } else if (!plain_pieces(seg, w)) {
      return 0;
    }
  }
  if (seg->flags & SEG_COMPLEX) {
    const std::vector<RSEG *> *route = cseg_route(seg->cseg);
    if (!route || w.next >= static_cast<int>(route->size())) return 0;
    const RSEG &p = *(*route)[w.next++];
    *x1 = p.x1, *y1 = p.y1, *x2 = p.x2, *y2 = p.y2, *layer = rseg_layer(p);
    return rseg_region(p);
  }
  if (w.next >= w.count) return 0;
  int k = w.next++;
  *x1 = w.x1[k], *y1 = w.y1[k], *x2 = w.x2[k], *y2 = w.y2[k], *layer = w.layer[k];
  return w.region[k];
}
