// The merge step: where several segments leave a node on one side, a
// Steiner point on the median of the node and two of the neighbours lets
// them share wire.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "yrow.h"

namespace {

// Indices into listsG. mergeseg clears and fills the four lists for one node, and hand_on may
// still append to a list that merge_list has yet to take.
enum { ABOVE, BELOW, LEFT, RIGHT };
std::vector<YGPIN *> listsG[4];

int median3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

SEGMENT *segment_between(YGPIN *node, YGPIN *other) {
  for (ADJ *a = pgpin(node)->adj; a; a = a->next)
    if ((a->seg->node1 == other && a->seg->node2 == node) || (a->seg->node2 == other && a->seg->node1 == node))
      return a->seg;
  return nullptr;
}

// The low four bits hold node1's port and the high four node2's: with ports 0x21, node1 is at port
// 1 and node2 at port 2.
int port_at(const SEGMENT *seg, const YGPIN *node) { return seg->node1 == node ? seg->ports & 0xf : seg->ports >> 4; }

bool far_end_unequiv(YGPIN *far) {
  if (!far->inst || is_steiner(far)) return false;
  for (YPORT *p : usable_ports(far->mpin))
    if (p->flags & YPORT_UNEQUIV) return true;
  return false;
}

// The end `from` of the segment is replaced by `to`.
void move_segment_end(SEGMENT *seg, YGPIN *from, YGPIN *to, int mode) {
  YGPIN *far = seg->node1 == from ? seg->node2 : seg->node1;
  // With mode zero the adjacency lists are left untouched here; otherwise the old end's entry goes
  // before the segment is rewritten.
  if (mode) delete_adj(from, seg);
  if (seg->node1 == from) {
    seg->node1 = to;
    seg->ports = static_cast<unsigned char>((seg->ports & 0xf0) | 0x1);
  } else {
    seg->node2 = to;
    seg->ports = static_cast<unsigned char>((seg->ports & 0x0f) | 0x10);
  }
  if (mode) add_adj(to, seg);
  // A far pin with a port flagged unequivalent keeps the port it has, since a fresh choice might
  // land on another one.
  if (!far_end_unequiv(far)) find_closest_ports(seg);
  order_segment_ends(seg);
  seg->flags = static_cast<unsigned char>((seg->flags & ~SEG_MARK) | SEG_MERGED);
}

// An existing Steiner point of the net near (x, y), or null.
YGPIN *near_steiner(int net, int x, int y, const YGPIN *except) {
  // Takes the first match in list order, not the nearest; a gap of exactly average_feed_sepG still
  // counts.
  for (STEINERCELL *c = steinerHeadG[net]; c; c = c->next) {
    YGPIN *s = c->node;
    if (s == except || !is_steiner(s)) continue;
    if (std::abs(pgpin(s)->x - x) <= average_feed_sepG && std::abs(pgpin(s)->y - y) <= average_feed_sepG) return s;
  }
  return nullptr;
}

// A single entry (or a merged list's last point) handed to the crossing
// lists: by x for a vertical list, by y for a horizontal one.
void hand_on(YGPIN *node, YGPIN *entry, bool vertical_list) {
  // An entry level with the node on the crossing axis is dropped, as it has no offset left to
  // share there.
  const PGPIN *n = pgpin(node), *e = pgpin(entry);
  if (vertical_list) {
    if (e->x < n->x) listsG[LEFT].push_back(entry);
    else if (e->x > n->x) listsG[RIGHT].push_back(entry);
  } else {
    if (e->y > n->y) listsG[ABOVE].push_back(entry);
    else if (e->y < n->y) listsG[BELOW].push_back(entry);
  }
}

// Folds the list inward from its furthest neighbour: F and the next nearer N are joined through S,
// which then stands for both. With the node at (0,0), F at (10,2) and N at (6,5), S falls at
// (6,2), and the wire drops from 12 + 11 = 23 to 8 + 4 + 3 = 15.
void merge_list(YGPIN *node, int which, bool y_first, int mode) {
  std::vector<YGPIN *> &list = listsG[which];
  bool vertical_list = which == ABOVE || which == BELOW;
  bool crossing = vertical_list == y_first;  // the list whose last point is handed on
  auto key = [which](YGPIN *p) {
    const PGPIN *q = pgpin(p);
    return which == ABOVE ? q->y : which == BELOW ? -q->y : which == RIGHT ? q->x : -q->x;
  };
  std::stable_sort(list.begin(), list.end(), [&](YGPIN *a, YGPIN *b) { return key(a) < key(b); });
  if (list.empty()) return;
  if (list.size() == 1) {
    if (crossing) hand_on(node, list[0], vertical_list);
    return;
  }
  int net = node->net;
  const PGPIN *n = pgpin(node);
  YGPIN *F = list.back();
  for (int k = static_cast<int>(list.size()) - 2; k >= 0; k--) {
    YGPIN *N = list[k];
    SEGMENT *sf = segment_between(node, F), *sn = segment_between(node, N);
    if (!sf || !sn) continue;
    const PGPIN *f = pgpin(F), *q = pgpin(N);
    int x = median3(f->x, q->x, n->x), y = median3(f->y, q->y, n->y);
    YGPIN *S = near_steiner(net, x, y, node);
    if (S) {
      if (pgpin(S)->state != NODE_STEINER_KEPT) pgpin(S)->state = NODE_STEINER_NEW;
    } else {
      S = make_merge_stpin(net, x, y);
      if (!mode) add_steiner_ports(S);
    }
    // Read before the moves, which overwrite the node's half of ports with 1.
    int node_port = port_at(sf, node);
    if (!node_port) node_port = port_at(sn, node);
    // S can be F or N itself when that neighbour is the Steiner point found nearby; its segment
    // then already links node and S and must stay.
    if (S != F) move_segment_end(sf, node, S, mode);
    if (S != N) move_segment_end(sn, node, S, mode);
    if (!segment_between(node, S)) {
      SEGMENT *joined = make_seg(node, S, mode);
      // For node port 3 this gives 0x13 when the node is node1 and 0x31 when it is node2.
      joined->ports = static_cast<unsigned char>(joined->node1 == node ? (node_port & 0xf) | 0x10 : 0x1 | node_port << 4);
      joined->flags |= SEG_MERGED;
    }
    F = S;
  }
  if (crossing) hand_on(node, F, vertical_list);
}

}  // namespace

void init_merge_vectors() {
  for (std::vector<YGPIN *> &v : listsG) v.reserve(30);
}

void mergeseg(YGPIN *node, int mode) {
  std::vector<YGPIN *> neighbours;
  for (ADJ *a = pgpin(node)->adj; a; a = a->next)
    neighbours.push_back(a->seg->node1 == node ? a->seg->node2 : a->seg->node1);
  if (neighbours.size() < 2) return;
  for (YGPIN *o : neighbours)
    if (freeway_pin(o)) return;
  const PGPIN *n = pgpin(node);
  long sx = 0, sy = 0, left = 0, right = 0, below = 0, above = 0;
  for (YGPIN *o : neighbours) {
    long dx = pgpin(o)->x - n->x, dy = pgpin(o)->y - n->y;
    sx += std::labs(dx), sy += std::labs(dy);
    if (dx < 0) left = std::max(left, -dx);
    else right = std::max(right, dx);
    if (dy < 0) below = std::max(below, -dy);
    else above = std::max(above, dy);
  }
  // The wire that one trunk per side would save: offsets of 10, 6 and -4 sum to 20, and taking off
  // 10 for the right and 4 for the left leaves 6.
  long ex = sx - left - right, ey = sy - below - above;
  if (ex >= ey && ex <= average_feed_sepG) return;
  const PNET *net = pnet(node->net);
  int half = static_cast<int>((net->right - net->left) + (net->top - net->bottom));
  // A tenth of the net's half perimeter: a 400 by 200 net needs a saving above 60.
  int threshold = static_cast<int>(0.1 * half);
  if (std::max(ex, ey) <= threshold) return;
  for (std::vector<YGPIN *> &v : listsG) v.clear();
  bool y_first = !(ey < ex);
  for (YGPIN *o : neighbours) {
    const PGPIN *p = pgpin(o);
    if (!y_first) {
      if (p->x < n->x) listsG[LEFT].push_back(o);
      else if (p->x > n->x) listsG[RIGHT].push_back(o);
      else listsG[p->y > n->y ? ABOVE : BELOW].push_back(o);
    } else {
      if (p->y > n->y) listsG[ABOVE].push_back(o);
      else if (p->y < n->y) listsG[BELOW].push_back(o);
      else listsG[p->x > n->x ? RIGHT : LEFT].push_back(o);
    }
  }
  // The axis with the larger saving goes first (y on a tie), so what hand_on appends lands in
  // lists still to come.
  const int order_x[] = {LEFT, RIGHT, ABOVE, BELOW}, order_y[] = {ABOVE, BELOW, LEFT, RIGHT};
  for (int which : y_first ? order_y : order_x) merge_list(node, which, y_first, mode);
}

int add_steiner_pts(int net, int mode) {
  // Gathered first, so Steiner points made by mergeseg are not visited in turn.
  std::vector<YGPIN *> pins;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
    if (!p->mpin || !(p->mpin->type & (YPIN_HIGHWAY | YPIN_FREEWAY | YPIN_ALTERNATIVE))) pins.push_back(p);
  for (YGPIN *p : pins) mergeseg(p, mode);
  return init_steiner_pt(net);
}

YGPIN *make_merge_stpin(int net, int x, int y) {
  int px = x, py = y;
  if (nummacrosG > 0 && !(rmodeG & RMODE_OVER_THE_CELL)) {
    int moves = 0;
    bool moved = true;
    while (moved && moves < 10) {
      moved = false;
      for (int m; moves < 10 && (m = overlap_macro(px, px, py, py, 0));) {
        const YRECT box = instance_box(instarrayG[m]);
        // Steps past the nearer vertical side: in a box from 100 to 200, x 170 goes to 201, and a
        // tie goes left.
        px = box.x2 - px < px - box.x1 ? static_cast<int>(box.x2) + 1 : static_cast<int>(box.x1) - 1;
        moves++, moved = true;
      }
      for (int r = 1; r <= numRowsG && moves < 10; r++) {
        const YBLOCK *b = barrayG[r];
        if (py >= b->bottom && py <= b->top) {
          py = static_cast<int>(b->bottom) - 1;
          moves++, moved = true;
          r = 0;
        }
      }
    }
    // Ten moves count as failure, and the point returns to where it was asked for.
    if (moves >= 10) px = x, py = y;
  }
  YGPIN *node = make_new_stpin(px, py, net);
  pgpin(node)->row = find_closest_row(px, py);
  pgpin(node)->state = NODE_STEINER_NEW;
  return node;
}
