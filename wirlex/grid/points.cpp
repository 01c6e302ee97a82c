// The nets of a grid point: its net list (32-bit entries, pool indices for
// records), the seven slot bits of the first three nets in the point's flag
// word, the gridless rectangles and vias of a net's record with the rings
// that join the nodes sharing one rectangle or via, and the queries.
#include <algorithm>
#include <cmath>

#include "grid.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// Rectangles and vias are matched by geometry within this tolerance, both to refuse duplicates and
// to find what is to be removed.
constexpr double kEps = 0.00001;

// The point holds an index into one shared word array. The returned pointer is good only until the
// next lists.take, which may resize that array.
uint32_t *list_of(const RGRIDPOINT *p) { return &ginfoG->lists.words[p->nets]; }
// The header word holds the count in its low 16 bits, log2 of the capacity in the next 8, and from
// bit 25 on the record marks of entries 1 to 3. For example, 0x02010002 means two entries, room
// for two, and entry 1 kept as a record.
int count_of(const RGRIDPOINT *p) { return p->nets ? static_cast<int>(list_of(p)[0] & 0xffff) : 0; }
int cap_log2(const RGRIDPOINT *p) { return static_cast<int>((list_of(p)[0] >> 16) & 0xff); }
// Entries beyond the third are records by rule, so they need no mark in the header.
bool is_record(const RGRIDPOINT *p, int e) { return e > 3 || ((list_of(p)[0] >> 24) & (1u << e)); }
void set_record_bit(RGRIDPOINT *p, int e, bool on) {
  if (e > 3) return;
  uint32_t &h = list_of(p)[0];
  h = on ? h | (1u << (24 + e)) : h & ~(1u << (24 + e));
}
RGRIDNET &record_at(const RGRIDPOINT *p, int e) { return ginfoG->records[list_of(p)[e]]; }
// Reads the net word wherever it lives, in the list itself or in the record the list points to.
uint32_t word_at(const RGRIDPOINT *p, int e) { return is_record(p, e) ? record_at(p, e).word : list_of(p)[e]; }
// The net number sits above four bits of via position: 0x52 is net 5 with position 2.
int net_of(uint32_t word) { return static_cast<int>(word >> 4); }
// Entries 1, 2 and 3 use shifts 0, 7 and 14 in the flag word. Callers must not pass a later entry,
// which has no slot.
int shift_of(int e) { return 7 * (e - 1); }
unsigned slot_bits(const RGRIDPOINT *p, int e) { return (p->flags >> shift_of(e)) & GRID_SLOT; }

bool same_rect(const YRECT &a, const YRECT &b) {
  return std::fabs(a.x1 - b.x1) < kEps && std::fabs(a.y1 - b.y1) < kEps && std::fabs(a.x2 - b.x2) < kEps &&
         std::fabs(a.y2 - b.y2) < kEps;
}
// Adding compares the place alone, so a second via at the same spot is refused whatever its kind.
// Removal goes through same_via, which also wants the same via.
bool same_place(const GridVia &a, const GridVia &b) {
  return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps;
}
bool same_via(const GridVia &a, const GridVia &b) { return same_place(a, b) && a.via == b.via; }

// Entries count from 1, which leaves 0 free to mean that the net is not here.
int find_entry(const RGRIDPOINT *p, int net) {
  for (int e = 1, n = count_of(p); e <= n; e++)
    if (net_of(word_at(p, e)) == net) return e;
  return 0;
}

uint32_t new_record(uint32_t word) {
  uint32_t r = ginfoG->records.take();
  ginfoG->records[r] = {word, nullptr, nullptr};
  return r;
}

// The net's entry, added when missing (as a record when `as_record` or
// beyond the third); `added` tells whether it is new.
int net_slot(RGRIDPOINT *p, int net, bool as_record, bool *added) {
  *added = false;
  if (int e = find_entry(p, net)) {
    if (as_record && !is_record(p, e)) {
      // The plain word moves into the record and its cell in the list takes the record index. The
      // slot bits in the flag word stay as they are.
      uint32_t r = new_record(list_of(p)[e]);
      list_of(p)[e] = r;
      set_record_bit(p, e, true);
    }
    return e;
  }
  *added = true;
  GridNetLists &lists = ginfoG->lists;
  if (!p->nets) {
    p->nets = lists.take(0);
  } else if (count_of(p) == (1 << cap_log2(p))) {
    int log = cap_log2(p);
    uint32_t old = p->nets;
    uint32_t grown = lists.take(log + 1);
    // Both pointers are taken after lists.take, because growing the word array may move it.
    uint32_t *from = &lists.words[old], *to = &lists.words[grown];
    // The mask keeps the count and the record marks and replaces the capacity alone. Growing from
    // log 1 to log 2 then copies two entries into a list with room for four.
    to[0] = (from[0] & 0xff00ffff) | (static_cast<uint32_t>(log + 1) << 16);
    std::copy(from + 1, from + 1 + (1 << log), to + 1);
    lists.give(old);
    p->nets = grown;
  }
  int e = count_of(p) + 1;
  list_of(p)[0] = (list_of(p)[0] & ~0xffffu) | static_cast<uint32_t>(e);
  uint32_t word = static_cast<uint32_t>(net) << 4;
  if (as_record || e > 3) {
    uint32_t r = new_record(word);
    list_of(p)[e] = r;
    set_record_bit(p, e, true);
  } else {
    list_of(p)[e] = word;
    // Removing an entry lowers the count but can leave its record mark behind, so a plain entry
    // clears the mark of the place it takes.
    set_record_bit(p, e, false);
  }
  return e;
}

// Fills the gap with the last entry, so indices held by a caller may change meaning. The caller
// must have cleared the slot bits of `e` and given back its record first.
void remove_entry(RGRIDPOINT *p, int e) {
  int n = count_of(p);
  if (e != n) {
    bool moved_record = is_record(p, n);
    if (e <= 3) {
      // The bits are merged in, not assigned, which is why slot `e` has to be empty beforehand.
      if (n <= 3) p->flags |= slot_bits(p, n) << shift_of(e);
      // A record coming from beyond the third entry brings no slot bits, so the gridless bit is
      // set for its new slot.
      if (moved_record) p->flags |= GRID_GRIDLESS << shift_of(e);
    }
    set_record_bit(p, e, moved_record);
    list_of(p)[e] = list_of(p)[n];
  }
  if (n == 1) {
    ginfoG->lists.give(p->nets);
    p->nets = 0;
    return;
  }
  // The count is in the low bits and is at least 2 here, so the decrement cannot reach the other
  // header fields.
  list_of(p)[0]--;
}

// The nodes of a ring starting at `start` through `link`, `start` first; false
// when the ring does not come back to it within the grid's longest line x 10.
template <class Node>
bool ring_members(Node *start, Node *Node::*link, std::vector<Node *> *members) {
  // The limit stops a walk that runs into a loop not containing `start`, which would otherwise go
  // on forever.
  long limit = 0;
  for (int l = 1; l <= router_tech()->nrouting; l++) limit = std::max<long>(limit, std::max(rgridG[l]->rows, rgridG[l]->cols));
  limit *= 10;
  members->assign(1, start);
  for (Node *q = start->*link; q && q != start; q = q->*link) {
    if (static_cast<long>(members->size()) > limit) {
      Ymessage_print2(YMSG_ERROR, "free_metal_from_grid", "Detected an infinite loop.\n");
      return false;
    }
    members->push_back(q);
  }
  // A null link is a node alone. Otherwise the walk must have come back to `start`; ending on a
  // null link means the ring is broken.
  return start->*link == nullptr || members->back()->*link == start;
}

// Takes a node out of its ring; false when the ring is broken.
template <class Node>
bool unlink_ring(Node *node, Node *Node::*link) {
  // A node linked to itself is left so, as remove_node uses that state to mark a copy that someone
  // else will release.
  if (!(node->*link) || node->*link == node) return true;
  std::vector<Node *> members;
  if (!ring_members(node, link, &members)) return false;
  Node *before = members.back();
  // The last member found is the one before `node`. From a ring of two, the remaining node gets a
  // null link rather than a link to itself, so it counts as the sole user of its copy.
  before->*link = members.size() == 2 ? nullptr : node->*link;
  if (members.size() == 2) node->*link->*link = nullptr;
  node->*link = nullptr;
  return true;
}

// Removes a gridless rectangle (equal to `rect`) or via (same place and
// via) from the record; with `propagate` the same geometry goes from every
// other point of its ring and the shared copy is released.  A ring that is
// broken leaves the shared copy and the node allocated, with the error.
template <class Node, class Object>
void remove_node(RGRIDNET &rec, Node *RGRIDNET::*head, Node *Node::*link, Object *Node::*object, int pool,
                 int object_pool, const Object &value, bool (*same)(const Object &, const Object &), unsigned bits,
                 int net, bool propagate) {
  // Walking the address of the link lets the head and a later node be taken out in the same way.
  Node **at = &(rec.*head);
  while (*at && !same(*((*at)->*object), value)) at = &(*at)->next;
  if (!*at) return;
  Node *node = *at;
  if (!propagate) {
    // A node linked to itself shares its copy with a ring being released.
    bool alone = !(node->*link);
    if (!unlink_ring(node, link)) {
      UGRL u = rgrid2ugrl(node->point);
      Ymessage_print2(YMSG_WARNING, "rgridPointFree", "Grid is problematic at (%d,%d,%d)\n", u.row, u.col, u.layer);
      return;
    }
    *at = node->next;
    // Other ring members still point to the shared copy, so it is released only by a node that had
    // no ring.
    if (alone) Yfree_blk(object_pool, node->*object);
    Yfree_blk(pool, node);
    return;
  }
  std::vector<Node *> members;
  if (!ring_members(node, link, &members)) return;  // left in place, still linked
  *at = node->next;
  int layer = rgrid2layer(node->point);
  for (size_t i = 1; i < members.size(); i++) {
    Node *q = members[i];
    // The self link makes the nested removal at the other point free its node but leave the shared
    // copy, which is released once after the loop.
    q->*link = q;
    unsigned b = bits;
    // The two ends of a via carry opposite bits. When this point is cleared with GRID_UP, the twin
    // on the other layer is cleared with GRID_DOWN.
    if (rgrid2layer(q->point) != layer && (b & GRID_VIAS) && (b & GRID_VIAS) != GRID_VIAS) b ^= GRID_VIAS;
    rgridPointClrBits(q->point, b, net, q->*object, 0);
  }
  Yfree_blk(object_pool, node->*object);
  Yfree_blk(pool, node);
}

// The wire bits of a net beyond the third as rectangles of its record.
void bits_to_rects(RGRIDPOINT *p, RGRIDNET &rec, unsigned bits) {
  UGRL u = rgrid2ugrl(p);
  RGRL at = ugrl2rgrl(&u);
  double w = router_tech()->half_width[u.layer];
  // The half width is taken off the reach because it is added back below. With half cell 5 and
  // half width 1, an east wire runs from x to x+4 and grows to x-1 to x+5, ending at the cell
  // border.
  double hx = ginfoG->half_x[u.layer] - w, hy = ginfoG->half_y[u.layer] - w;
  double x = at.x, y = at.y;
  std::vector<YRECT> rects;
  // Opposite bits together give one rectangle through the cell instead of two halves.
  if ((bits & (GRID_NORTH | GRID_SOUTH)) == (GRID_NORTH | GRID_SOUTH))
    rects.push_back({x, y - hy, x, y + hy});
  else if (bits & GRID_NORTH)
    rects.push_back({x, y, x, y + hy});
  else if (bits & GRID_SOUTH)
    rects.push_back({x, y - hy, x, y});
  if ((bits & (GRID_EAST | GRID_WEST)) == (GRID_EAST | GRID_WEST))
    rects.push_back({x - hx, y, x + hx, y});
  else if (bits & GRID_EAST)
    rects.push_back({x, y, x + hx, y});
  else if (bits & GRID_WEST)
    rects.push_back({x - hx, y, x, y});
  for (YRECT r : rects) {
    r = {r.x1 - w, r.y1 - w, r.x2 + w, r.y2 + w};
    bool listed = false;
    for (RGRIDRECTNODE *n = rec.rects; n && !listed; n = n->next) listed = same_rect(*n->rect, r);
    // Writing the same bits again must not list the rectangle twice.
    if (listed) continue;
    auto *node = static_cast<RGRIDRECTNODE *>(Ycalloc_blk(ginfoG->rect_node_pool, sizeof(RGRIDRECTNODE)));
    *node = {grid_rect_copy(r), p, nullptr, nullptr};
    RGRIDRECTNODE **end = &rec.rects;
    while (*end) end = &(*end)->next;
    *end = node;
  }
}

template <class Node>
void append(Node **head, Node *node) {
  while (*head) head = &(*head)->next;
  *head = node;
}

}  // namespace

// ---------------------------------------------------------------- pools

uint32_t GridRecordPool::take() {
  // Returned indices are used up before new ones. A reused record still has its old content, which
  // new_record overwrites.
  if (!free.empty()) {
    uint32_t i = free.back();
    free.pop_back();
    return i;
  }
  uint32_t i = ++used;
  // Chunks hold 4096 records, so index 4096 opens the second one. Existing chunks stay where they
  // are, and references to their records survive growth.
  if ((i >> 12) >= chunks.size()) chunks.push_back(new RGRIDNET[4096]());
  return i;
}
void GridRecordPool::give(uint32_t i) { free.push_back(i); }
void GridRecordPool::clear() {
  // Record indices still held in net lists mean nothing after this, so the lists have to be
  // dropped as well.
  for (RGRIDNET *c : chunks) delete[] c;
  chunks.clear();
  free.clear();
  used = 0;
}
long GridRecordPool::bytes() const {
  return static_cast<long>(chunks.size() * 4096 * sizeof(RGRIDNET) + free.capacity() * 4);
}

// Spare lists are kept by size. A new one takes the header plus 2^log words, for instance 5 words
// for log 2, and its index stays valid when the array moves.
uint32_t GridNetLists::take(int log) {
  std::vector<uint32_t> &spare = free[log];
  uint32_t at;
  if (!spare.empty()) {
    at = spare.back();
    spare.pop_back();
  } else {
    at = static_cast<uint32_t>(words.size());
    words.resize(words.size() + 1 + (size_t{1} << log));
  }
  words[at] = static_cast<uint32_t>(log) << 16;
  return at;
}
// The size class is read from the list's own header, so that word must still be intact when the
// list comes back.
void GridNetLists::give(uint32_t at) { free[(words[at] >> 16) & 0xff].push_back(at); }
void GridNetLists::clear() {
  // One word stays at index 0, so lists start at 1 and a point's 0 can mean that it has no list.
  words.assign(1, 0);
  for (auto &f : free) f.clear();
}
long GridNetLists::bytes() const {
  long b = static_cast<long>(words.capacity() * 4);
  for (const auto &f : free) b += static_cast<long>(f.capacity() * 4);
  return b;
}

// The copy comes from the pool that remove_node frees to, so rectangles handed to
// rgridPointSetBits should be made here.
YRECT *grid_rect_copy(const YRECT &r) {
  auto *c = static_cast<YRECT *>(Ymalloc_blk(ginfoG->rect_pool, sizeof(YRECT)));
  *c = r;
  return c;
}
GridVia *grid_via_copy(const GridVia &v) {
  auto *c = static_cast<GridVia *>(Ymalloc_blk(ginfoG->via_pool, sizeof(GridVia)));
  *c = v;
  return c;
}

// ---------------------------------------------------------------- bits

void *rgridPointSetBits(RGRIDPOINT *p, unsigned bits, int net, void *object) {
  // Bits outside the slot belong to the point itself; the net is then ignored and no entry is
  // made.
  if (!(bits & GRID_SLOT)) {
    p->flags |= bits;
    return nullptr;
  }
  bool gridless = (bits & GRID_GRIDLESS) && object;
  bool added;
  int e = net_slot(p, net, gridless, &added);
  // What `object` points to depends on the bits: a RouterVia for a gridded up bit, a GridVia for
  // gridless via bits, and a YRECT for other gridless bits.
  if (!(bits & GRID_GRIDLESS) && object && (bits & GRID_UP)) {
    auto *via = static_cast<RouterVia *>(object);
    if (e <= 3) {
      rgridPointSetVia(p, e, via);
    } else {
      // Without a slot for the net, the via is kept as a placement at the centre of the grid
      // point.
      UGRL u = rgrid2ugrl(p);
      RGRL at = ugrl2rgrl(&u);
      auto *node = static_cast<RGRIDVIANODE *>(Ycalloc_blk(ginfoG->via_node_pool, sizeof(RGRIDVIANODE)));
      *node = {grid_via_copy({at.x, at.y, via}), p, nullptr, nullptr};
      append(&record_at(p, e).vias, node);
    }
  } else if (!(bits & GRID_GRIDLESS) && !object && e > 3) {
    bits_to_rects(p, record_at(p, e), bits);
  }
  if (e <= 3) {
    // The slot may still show the bits of a net that was here before, so a new entry starts from
    // zero.
    if (added) p->flags &= ~(GRID_SLOT << shift_of(e));
    p->flags |= static_cast<uint32_t>(static_cast<uint64_t>(bits) << shift_of(e));
  }
  if (!gridless) return nullptr;
  RGRIDNET &rec = record_at(p, e);
  if (bits & GRID_VIAS) {
    auto *place = static_cast<GridVia *>(object);
    // On a duplicate the result is null and the caller's object was not taken over. Otherwise the
    // node keeps the pointer itself, and the returned node lets the caller join it into a ring.
    for (RGRIDVIANODE *n = rec.vias; n; n = n->next)
      if (same_place(*n->placement, *place)) return nullptr;
    auto *node = static_cast<RGRIDVIANODE *>(Ycalloc_blk(ginfoG->via_node_pool, sizeof(RGRIDVIANODE)));
    *node = {place, p, nullptr, nullptr};
    append(&rec.vias, node);
    return node;
  }
  auto *rect = static_cast<YRECT *>(object);
  for (RGRIDRECTNODE *n = rec.rects; n; n = n->next)
    if (same_rect(*n->rect, *rect)) return nullptr;
  auto *node = static_cast<RGRIDRECTNODE *>(Ycalloc_blk(ginfoG->rect_node_pool, sizeof(RGRIDRECTNODE)));
  *node = {rect, p, nullptr, nullptr};
  append(&rec.rects, node);
  return node;
}

int rgridPointClrBits(RGRIDPOINT *p, unsigned bits, int net, void *object, int propagate) {
  if (!(bits & GRID_SLOT)) return 0;
  // With no net listed, the bits are taken straight out of the flag word. The result is 1 only
  // when the net's entry has left the point.
  if (!p->nets) {
    p->flags &= ~bits;
    return 0;
  }
  int e = find_entry(p, net);
  if (!e) return 0;
  if (is_record(p, e)) {
    RGRIDNET &rec = record_at(p, e);
    if (object && (bits & GRID_VIAS))
      remove_node(rec, &RGRIDNET::vias, &RGRIDVIANODE::twin, &RGRIDVIANODE::placement, ginfoG->via_node_pool,
                  ginfoG->via_pool, *static_cast<GridVia *>(object), same_via, bits, net, propagate);
    else if (object)
      remove_node(rec, &RGRIDNET::rects, &RGRIDRECTNODE::ring, &RGRIDRECTNODE::rect, ginfoG->rect_node_pool,
                  ginfoG->rect_pool, *static_cast<YRECT *>(object), same_rect, bits, net, propagate);
    else if (bits & GRID_GRIDLESS)
      while (rec.rects) {
        // Clearing the gridless bit without an object removes the net's rectangles one by one from
        // the head of the list.
        YRECT r = *rec.rects->rect;
        RGRIDRECTNODE *first = rec.rects;
        remove_node(rec, &RGRIDNET::rects, &RGRIDRECTNODE::ring, &RGRIDRECTNODE::rect, ginfoG->rect_node_pool,
                    ginfoG->rect_pool, r, same_rect, bits, net, propagate);
        if (rec.rects == first) break;  // a broken ring keeps its node
      }
    // Geometry still listed keeps the entry, its record and its slot bits.
    if (rec.rects || rec.vias) return 0;
    // The word and the index are saved before the record is given back, since both are needed
    // afterwards.
    uint32_t word = rec.word;
    uint32_t index = list_of(p)[e];
    if (e <= 3) {
      p->flags &= ~((bits | GRID_GRIDLESS) << shift_of(e));
      // Wire bits are left although the geometry is gone, so the entry goes back to a plain word
      // and its record is reused.
      if (slot_bits(p, e)) {
        ginfoG->records.give(index);
        list_of(p)[e] = word;
        set_record_bit(p, e, false);
        return 0;
      }
    }
    ginfoG->records.give(index);
    remove_entry(p, e);
    return 1;
  }
  // Only bits that were really set are followed to the neighbours.
  unsigned cleared = slot_bits(p, e) & bits;
  p->flags &= ~((bits & GRID_SLOT) << shift_of(e));
  if (propagate) {
    UGRL u = rgrid2ugrl(p), v;
    // A step has a bit at both ends: clearing GRID_NORTH here clears GRID_SOUTH at the point to
    // the north. The nested call does not propagate, so the clearing stops there.
    for (const GridSide &s : kGridSides)
      if (cleared & s.bit)
        if (rgridAdjUgrl(&u, &v, s.direction))
          if (RGRIDPOINT *q = rgridExists(&v)) rgridPointClrBits(q, s.opposite, net, nullptr, 0);
  }
  if (slot_bits(p, e)) return 0;
  remove_entry(p, e);
  return 1;
}

// Lists the net again without giving it wire or via bits. A net already listed keeps its entry,
// and the point is marked as restored in both cases.
void rgridPointRestoreBits(RGRIDPOINT *p, int net) {
  bool added;
  int e = net_slot(p, net, false, &added);
  if (added && e <= 3) p->flags &= ~(GRID_SLOT << shift_of(e));
  p->flags |= GRID_RESTORED;
}

int rgridPointCount(const RGRIDPOINT *p) { return count_of(p); }
int rgridPointCapacity(const RGRIDPOINT *p) { return p->nets ? 1 << cap_log2(p) : 0; }

int rgridPointGetNet(const RGRIDPOINT *p, int e) {
  if (e < 1 || e > count_of(p)) return 0;
  return net_of(word_at(p, e));
}

// Entries past the third have no slot, so they get one fixed nonzero word that tells nothing about
// their directions.
unsigned rgridPointGetNetBits(const RGRIDPOINT *p, int e) { return e <= 3 ? slot_bits(p, e) : 0x40000000; }

RGRIDNET *rgridPointGetGridless(const RGRIDPOINT *p, int e) {
  if (e < 1 || e > count_of(p) || !is_record(p, e)) return nullptr;
  return &record_at(p, e);
}

// `record` is written only when the net has one, so the caller must set it to null first. A net
// listed without slot bits gives 0 as well; rgridPointContainsNetIndex tells the two apart.
unsigned rgridPointContainsNet(const RGRIDPOINT *p, int net, RGRIDNET **record) {
  int e = find_entry(p, net);
  if (!e) return 0;
  if (record && is_record(p, e)) *record = &record_at(p, e);
  return rgridPointGetNetBits(p, e);
}

int rgridPointContainsNetIndex(const RGRIDPOINT *p, int net) { return find_entry(p, net); }

// Layer is compared before column and column before row, so a diagonal pair gives east or west.
// The points are not checked for being neighbours, and the same point twice gives GR_SOUTH.
int rgridDirection(const RGRIDPOINT *p, const RGRIDPOINT *q) {
  UGRL a = rgrid2ugrl(p), b = rgrid2ugrl(q);
  if (a.layer != b.layer) return b.layer > a.layer ? GR_UP : GR_DOWN;
  if (a.col != b.col) return b.col > a.col ? GR_EAST : GR_WEST;
  return b.row > a.row ? GR_NORTH : GR_SOUTH;
}

// Takes the point's nets out of the grid structures; a flag other than 1 does nothing. The flag
// word is not changed here.
void rgridPointFree(RGRIDPOINT *p, int flag) {
  if (flag != 1 || !p->nets) return;
  UGRL u = rgrid2ugrl(p);
  RGRL at = ugrl2rgrl(&u);
  YRECT box{at.x - ginfoG->half_x[u.layer], at.y - ginfoG->half_y[u.layer], at.x + ginfoG->half_x[u.layer],
            at.y + ginfoG->half_y[u.layer]};
  for (int e = 1, n = count_of(p); e <= n; e++) {
    if (!is_record(p, e)) continue;
    RGRIDNET &rec = record_at(p, e);
    int net = net_of(rec.word);
    for (RGRIDRECTNODE *node = rec.rects, *next; node; node = next) {
      next = node->next;
      // Rectangles touching this cell are removed from the whole ring. The rest lose just their
      // node here and stay at the other points.
      if (!utilTouching(node->rect, &box)) continue;
      YRECT r = *node->rect;
      remove_node(rec, &RGRIDNET::rects, &RGRIDRECTNODE::ring, &RGRIDRECTNODE::rect, ginfoG->rect_node_pool,
                  ginfoG->rect_pool, r, same_rect, GRID_GRIDLESS | GRID_WIRES, net, true);
    }
    for (RGRIDRECTNODE *node = rec.rects, *next; node; node = next) {
      next = node->next;
      // Read before unlinking, which sets the link to null and would make a ring member look
      // alone.
      bool alone = !node->ring;
      if (!unlink_ring(node, &RGRIDRECTNODE::ring)) {
        Ymessage_print2(YMSG_WARNING, "rgridPointFree", "Grid is problematic at (%d,%d,%d)\n", u.row, u.col, u.layer);
        continue;  // still linked: left allocated
      }
      if (alone) Yfree_blk(ginfoG->rect_pool, node->rect);
      Yfree_blk(ginfoG->rect_node_pool, node);
    }
    // Vias are taken out of their twin ring at this point alone; the twin on the other layer keeps
    // its node.
    for (RGRIDVIANODE *node = rec.vias, *next; node; node = next) {
      next = node->next;
      if (!unlink_ring(node, &RGRIDVIANODE::twin)) {
        Ymessage_print2(YMSG_WARNING, "rgridPointFree", "Grid is problematic at (%d,%d,%d)\n", u.row, u.col, u.layer);
        continue;
      }
      Yfree_blk(ginfoG->via_node_pool, node);
    }
    rec.rects = nullptr;
    rec.vias = nullptr;
    ginfoG->records.give(list_of(p)[e]);
  }
  ginfoG->lists.give(p->nets);
  p->nets = 0;
}

int utilTouching(const YRECT *a, const YRECT *b) {
  // On each axis, the box that starts later must start no later than the other one ends. Shared
  // edges count, so 0..2 touches 2..5.
  bool x = a->x1 >= b->x1 ? a->x1 <= b->x2 : b->x1 <= a->x2;
  bool y = a->y1 >= b->y1 ? a->y1 <= b->y2 : b->y1 <= a->y2;
  return x && y;
}

// Positions 1 to 16 are stored as 0 to 15 in the low four bits of the net word. Outside that range
// an error is printed and the word stays unchanged.
void rgridPointSetVia(RGRIDPOINT *p, int e, RouterVia *via) {
  if (via->up_pos < 1 || via->up_pos > 16) {
    Ymessage_print2(YMSG_ERROR, "rgridPointSetVia",
                    "Via:%s between layers %s and %s is via %d of its layer pair; a grid point holds 16 at most.\n",
                    via->name ? via->name : "", router_layer_name(via->lower), router_layer_name(via->upper),
                    via->up_pos);
    return;
  }
  uint32_t position = static_cast<uint32_t>(via->up_pos - 1);
  uint32_t &word = is_record(p, e) ? record_at(p, e).word : list_of(p)[e];
  word = (word & ~0xfu) | position;
}

// Undoes the shift by one from rgridPointSetVia. An entry for which no via was set reads as 1, so
// the result has meaning only together with an up bit.
int rgridViaIndex(const RGRIDPOINT *p, int e) { return static_cast<int>(word_at(p, e) & 0xf) + 1; }
