// Feed pins and feedthrough cells: an assigned feed becomes a two-port pin
// of the net on a cell of the row (one already there, or a feedthrough
// cell added for it), and the crossing segment is cut at that pin.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "driver.h"
#include "fhfixcons.h"
#include "groute.h"
#include "regions.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ynetlist.h"
#include "yrbtree.h"
#include "yrow.h"
#include "ystring.h"

// Turns a chosen feed candidate into a two-port pin of the crossing segment's net and splits the
// segment there. assign_feed_to_crossing drives the work: feed_assign makes the pin, on the
// candidate's own cell or on one from explicit_feed_cell; then the old segment is shortened to the
// lower end and a new one runs on to the upper end. Added cells are kept in explicit_fd_treeG,
// keyed by name, and also in the row's tree when there is one. free_feedthrus drops feed pins from
// the nets and, on request, the added cells.
int actual_feed_thru_cells_addedG;
int feed_priority_classG;

namespace {

int compare_names(const void *a, const void *b) {
  return std::strcmp(static_cast<const YINST *>(a)->name, static_cast<const YINST *>(b)->name);
}

// The key record needs nothing but a name, because compare_names reads no other field. A missing
// tree counts as not found.
YINST *tree_find(const char *name) {
  if (!explicit_fd_treeG) return nullptr;
  YINST key{};
  key.name = const_cast<char *>(name);
  return static_cast<YINST *>(Yrbtree_search(explicit_fd_treeG, &key));
}

bool name_taken(const std::string &name) { return Ystructure_inst_find(name.c_str()) || tree_find(name.c_str()); }

bool vertical(int row) { return row_vertical(barrayG[row]); }

}  // namespace

// Returns the tree to the call that creates it and null when it exists already, so callers should
// read explicit_fd_treeG instead of the result.
YRBTREE *init_feed_tree() {
  if (explicit_fd_treeG) return nullptr;
  return explicit_fd_treeG = Yrbtree_init(compare_names);
}

YINST *add_extra_feed(const char *name, YMODEL *model, int row, int pos) {
  init_feed_tree();
  // The design's instance records may be larger than YINST, so the larger size is allocated and
  // cleared.
  const long size = std::max<long>(Ystructure_get_record_sizes()->inst, sizeof(YINST));
  auto *inst = static_cast<YINST *>(Ymalloc_blk(Ystructure_inst_pool(), size));
  std::memset(inst, 0, size);
  inst->name = Ystrclone(name);
  inst->model = model;
  const YBLOCK *b = barrayG[row];
  inst->x = vertical(row) ? b->cx : pos;
  inst->y = vertical(row) ? pos : b->cy;
  // Keeps bits 0 and 2 of the row's orientation: 7 becomes 5, 2 becomes 0.
  inst->orient = static_cast<unsigned char>(b->orient & 5);
  inst->row = row;
  ICfixcons_rotations(inst);
  Yrbtree_insert(explicit_fd_treeG, inst);
  if (row_treesG && row_treesG[row]) Yrbtree_insert(row_treesG[row], inst);
  actual_feed_thru_cells_addedG++;
  return inst;
}

// Model FD, group 3, region 2 and priority -4 give ICFD_FD_3.2(4), with an E appended under
// even_placementG. Priority 0 leaves out the brackets.
std::string feed_cell_name(const char *model, int group, int region, int priority) {
  char name[512];
  if (priority)
    snprintf(name, sizeof name, "ICFD_%s_%d.%d(%d)", model, group, region, std::abs(priority));
  else
    snprintf(name, sizeof name, "ICFD_%s_%d.%d", model, group, region);
  std::string s = name;
  if (even_placementG) s += "E";
  return s;
}

// The feedthrough cell of an explicit group: the group's cell when one was
// made, else a new cell under the first free form of the name.
YINST *explicit_feed_cell(const FEEDCAND &c, int region, int row) {
  const std::string base = feed_cell_name(c.model->name, c.group, region, feed_priority_classG);
  if (YINST *made = tree_find(base.c_str())) return made;
  std::string name = base;
  for (int k = 1; name_taken(name); k++) name = base + "." + std::to_string(k);
  YINST *inst = add_extra_feed(name.c_str(), c.model, row, c.pos);
  const double across = vertical(row) ? pmodel(c.model).width : pmodel(c.model).height;
  // Checked once, when the cell is made. The error is reported but the cell is still used; the
  // small margin absorbs rounding.
  if (across > barrayG[row]->height + 0.00001)
    Ymessage_print2(YMSG_ERROR, "feed_assign", "Trouble: feedthru:%s is larger than row:%d.\n", c.model->name, row);
  return inst;
}

// Side 1 asks for the port farther up across the rows, side 2 for the other one; another side
// gives 0. With ports at y 100 and 140 in a horizontal row, side 1 gives 2 and side 2 gives 1. At
// equal positions port 1 counts as the upper.
int find_feed_port(YGPIN *node, int side) {
  if (side != 1 && side != 2) return 0;
  int x1, y1, x2, y2;
  find_port_pos(node, 1, &x1, &y1);
  find_port_pos(node, 2, &x2, &y2);
  const int row = pgpin(node)->row;
  const bool v = row >= 1 && row <= numRowsG && vertical(row);
  const int a = v ? x1 : y1, b = v ? x2 : y2;
  const int upper = b > a ? 2 : 1;
  return side == 1 ? upper : 3 - upper;
}

YGPIN *feed_assign(const FEEDCAND &c, const FEEDCROSS &x, int region) {
  const RREGION *g = regionsG[region];
  const int row = static_cast<int>(g->row);
  const bool v = vertical(row);
  auto *node = YCALLOC(1, PGPIN);
  node->mpin = c.mpin;
  node->net = x.seg->node1->net;
  node->row = row;
  // Across the row the pin sits midway through the region; along the row it takes the candidate's
  // position.
  const int across = static_cast<int>(v ? (g->x1 + g->x2) / 2 : (g->y1 + g->y2) / 2);
  node->x = v ? across : c.pos;
  node->y = v ? c.pos : across;
  add_to_steiner(node->net, node);
  YINST *inst = c.inst;
  // Group 0 means that the feed already exists inside c.inst, so it is counted and no cell is
  // added.
  if (c.group == 0)
    implicit_feed_countG++;
  else
    inst = explicit_feed_cell(c, region, row);
  node->inst = inst;
  if (feed_priority_classG) used_feed_pin(inst, c.mpin, c.pos);
  node->numports = 2;
  node->ports = YVECTOR_CALLOC(1, 2, PINPORT);
  calc_pin_ports(node, 0);
  Ynetlist_add_to_inst(node);
  Ynetlist_add_to_net(node->net, node);
  return node;
}

// A segment whose ends changed is judged again, and a complex one routed
// again: its old route ran to the old ends, and a cut segment would carry
// the crossings beyond the cut a second time.
void reset_segment_value(SEGMENT *seg, int pa, int pb) {
  int xa, ya, xb, yb;
  // Both calls also fill the end coordinates that the tests below rely on.
  if (find_port_pos(seg->node1, pa, &xa, &ya) == find_port_pos(seg->node2, pb, &xb, &yb))
    seg->flags |= SEG_ONE_ROW;
  else
    seg->flags &= ~SEG_ONE_ROW;
  if (core_route(seg->node1, seg->node2, 1)) {
    if (!adj_rows(seg->node1, seg->node2, xa, ya, xb, yb)) seg->flags &= ~SEG_ONE_ROW;
  } else {
    determine_complex_seg(seg);
  }
  if (overlaps_rows(xa, ya, xb, yb, rmodeG & 0x400000)) seg->flags &= ~SEG_COMPLEX;
  if (!(seg->flags & SEG_COMPLEX)) {
    if (seg->cseg) free_complex_routes(seg->cseg);
    seg->cseg = nullptr;
    return;
  }
  // A complex segment does not keep SEG_ONE_ROW, whatever the row comparison above found.
  seg->flags &= ~SEG_ONE_ROW;
  rebuild_complex(seg);
  if (rmodeG & 0x400000) max_core_overlap(seg);
}

void assign_feed_to_crossing(FEEDCROSS *x, FEEDCAND *c, int region) {
  // Done before feed_assign, which builds the pin on this instance.
  if (c->inst && c->inst->model != c->model) c->inst->model = c->model;
  YGPIN *feed = feed_assign(*c, *x, region);
  SEGMENT *seg = x->seg;
  const int row = static_cast<int>(regionsG[region]->row);
  const bool v = vertical(row);
  int p1, p2, ax, ay, bx, by;
  segment_ports(seg, &p1, &p2);
  find_port_pos(seg->node1, p1, &ax, &ay);
  find_port_pos(seg->node2, p2, &bx, &by);
  // On a tie node1 counts as the lower end.
  const bool first_lower = (v ? ax : ay) <= (v ? bx : by);
  YGPIN *upper = first_lower ? seg->node2 : seg->node1;
  const int upper_port = first_lower ? p2 : p1;
  YGPIN *lower = first_lower ? seg->node1 : seg->node2;
  const int lower_port = first_lower ? p1 : p2;
  // Saved now because the old segment is rewritten before the new one is set up from these values.
  const unsigned char old_flags = seg->flags, old_bits = seg->route_bits;
  const int old_rung = seg_rung(seg);
  // The old segment keeps the lower end and ends at the feed's lower port.
  delete_adj(upper, seg);
  // The lower end stays attached to the segment, so its adjacency needs no change.
  add_adj(feed, seg);
  const int feed_low = find_feed_port(feed, 2), feed_high = find_feed_port(feed, 1);
  seg->node1 = lower, seg->node2 = feed;
  // The low four bits hold node1's port and the next four node2's: lower port 1 with feed port 2
  // packs to 0x21.
  seg->ports = static_cast<unsigned char>((lower_port & 0xf) | (feed_low & 0xf) << 4);
  seg->flags = static_cast<unsigned char>((seg->flags & ~SEG_LADDER) | SEG_SOLID);
  set_seg_rung(seg, 0);
  reset_segment_value(seg, lower_port, feed_low);
  // A new segment joins the feed's upper port to the upper end.
  SEGMENT *up = make_segment(feed, feed_high, upper, upper_port);
  up->flags |= old_flags & SEG_ALONG_ROWS;
  if ((up->flags & SEG_LADDER) || !(up->flags & (SEG_LADDER | SEG_ONE_ROW))) {
    if (old_flags & SEG_LADDER) {
      // The upper part stays a ladder only if the old rung is not below the feed's region and its
      // end lies two or more rows up. From row 4 to row 5 the difference is 1, so the ladder is
      // dropped.
      if (old_rung < region || pgpin(upper)->row - row < 2)
        up->flags &= ~(SEG_LADDER | SEG_ONE_ROW | SEG_SOLID);
      else
        up->flags |= SEG_LADDER, set_seg_rung(up, old_rung);
    } else {
      up->flags &= ~(SEG_LADDER | SEG_SOLID);
      up->route_bits = static_cast<unsigned char>((up->route_bits & ~ROUTE_FIRST_REGION) | (old_bits & ROUTE_FIRST_REGION));
    }
  } else if ((up->flags & (SEG_LADDER | SEG_ONE_ROW)) == SEG_ONE_ROW) {
    up->route_bits = static_cast<unsigned char>((up->route_bits & ~0x1c) | (old_bits & 0x1c));
  } else {
    up->flags |= SEG_SOLID;
  }
  reset_segment_value(up, feed_high, upper_port);
}

// Feed pins are taken from the front of each net's list, up to the first pin of another type. With
// all at 0 the added cells stay.
void free_feedthrus(int all) {
  for (int net = 1; net <= numnetsG; net++) {
    YGPIN *&head = netarrayG[net]->pins;
    while (head && head->mpin && ((head->mpin->type & 0xf) == 8 || (head->mpin->type & 0xf) == 10))
      head = head->netnext;
  }
  if (!all || !explicit_fd_treeG) return;
  // The cells are listed first, since the tree that holds them is freed before they are.
  std::vector<YINST *> cells;
  for (auto *f = static_cast<YINST *>(Yrbtree_enumerate(explicit_fd_treeG, 1)); f;
       f = static_cast<YINST *>(Yrbtree_enumerate(explicit_fd_treeG, 0)))
    cells.push_back(f);
  Yrbtree_free(explicit_fd_treeG, nullptr);
  explicit_fd_treeG = nullptr;
  for (YINST *f : cells) {
    // Leaving the cell in the row's tree would keep a pointer to freed memory there.
    if (row_treesG && f->row >= 1 && f->row <= numRowsG && row_treesG[f->row]) Yrbtree_deleteItem(row_treesG[f->row], f, nullptr);
    // A spacer the spacing adjustment made an instance of the design
    // belongs to the design's records.
    if (Ystructure_inst_find(f->name) == f) continue;
    YFREE(f->name);
    Yfree_blk(Ystructure_inst_pool(), f);
  }
}
