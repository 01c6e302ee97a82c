// The grid journal: every change of a net's occupancy made through grAddNet
// and grRemoveNet while it is enabled is recorded, so that a trial can be
// undone back to a level mark or kept.  Also the marking of gridless
// rectangles and vias on the points they cover.
#include <vector>

#include "grid.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

constexpr unsigned kAdded = 0x80;
enum { DATA_NONE, DATA_RECT, DATA_VIA, DATA_LOCAL_RECT };

// One change: the point, the whole net index, the change byte (bit 7 added,
// low bits the slot bits changed) and a copy of the gridless data.
struct Entry {
  RGRIDPOINT *point;
  int net;
  unsigned char change;
  unsigned char kind;  // DATA_*
  YRECT rect;
  GridVia via;
  RouterVia *via_record;
};

}  // namespace

struct GRIDJOURNAL {
  // Slot 0 of entries stays unused, so a position of 0 means an empty journal and a capacity of 4
  // needs 5 elements.
  int capacity = 4;
  int position = 0;
  int level = -1;
  // marks[level] holds the position at the moment that level was opened; the entries above it
  // belong to that level and the ones opened after it.
  std::vector<int> marks;
  int enabled = 0;
  std::vector<Entry> entries = std::vector<Entry>(5);  // 1..capacity
};

namespace {

GRIDJOURNAL *journalS;

bool recording() { return journalS && journalS->enabled; }

// Appends an entry without data; the caller fills in kind and data afterwards. The fifth change
// makes position 5, which exceeds capacity 4, so capacity becomes 8 and the vector 9 long. That
// resize can move the entries, so the returned reference holds only until the next call. Needs a
// journal, which recording() checks.
Entry &record(RGRIDPOINT *p, int net, unsigned change) {
  GRIDJOURNAL &j = *journalS;
  if (++j.position > j.capacity) {
    j.capacity *= 2;
    j.entries.resize(j.capacity + 1);
  }
  Entry &e = j.entries[j.position];
  // Slots are reused after a restore or flush, so the whole entry is overwritten to leave no old
  // kind or data behind.
  e = Entry{p, net, static_cast<unsigned char>(change), DATA_NONE, {}, {}, nullptr};
  return e;
}

// Marks a gridless via placed at (x, y) on the points of both its layers
// that its enclosures (grown by the layer's bloat) cover.
void mark_gridless_via(RGRIDPOINT *p, unsigned bits, int net, const GridVia &place) {
  int layer = rgrid2layer(p);
  RouterVia *via = place.via;
  if (layer != via->lower && layer != via->upper) {
    Ymessage_print2(YMSG_WARNING, "grAddGridlessVia", "Can't find matching layer.\n");
    return;
  }
  // Made at the first point covered, so nothing is allocated when neither enclosure covers a
  // point; the points of both layers then share this one copy.
  GridVia *copy = nullptr;
  std::vector<RGRIDVIANODE *> nodes;
  auto mark = [&](int l, const ViaRectangle &r, unsigned b) {
    double bx, by;
    grLayerBloat(l, &bx, &by, 1);
    YRECT area{place.x + r.x1 - bx, place.y + r.y1 - by, place.x + r.x2 + bx, place.y + r.y2 + by};
    rgrid_points_in(l, area, [&](RGRIDPOINT *q) {
      if (!copy) copy = grid_via_copy(place);
      if (auto *n = static_cast<RGRIDVIANODE *>(rgridPointSetBits(q, b, net, copy))) nodes.push_back(n);
    });
  };
  bool lower = layer == via->lower;
  // The far end of the via sees it from the other side: GRID_UP here becomes GRID_DOWN there and
  // the reverse, while the remaining bits pass unchanged.
  unsigned other = (bits & ~GRID_VIAS) | ((bits & GRID_UP) ? GRID_DOWN : 0) | ((bits & GRID_DOWN) ? GRID_UP : 0);
  mark(layer, lower ? via->lower_rect : via->upper_rect, bits);
  mark(lower ? via->upper : via->lower, lower ? via->upper_rect : via->lower_rect, other);
  // Links the nodes of both layers into a closed ring, so each one leads to all the others: three
  // nodes go 0 to 1 to 2 to 0. A single node gets no twin.
  for (size_t i = 0; nodes.size() > 1 && i < nodes.size(); i++) nodes[i]->twin = nodes[(i + 1) % nodes.size()];
}

// Applies the inverse of one entry through the calls beneath grAddNet and grRemoveNet, so the undo
// adds no entries of its own. An addition is cleared, with a writable local copy of its geometry;
// a removal is set again according to its kind.
void undo(const Entry &e) {
  RGRIDPOINT *p = e.point;
  unsigned bits = e.change & GRID_SLOT;
  if (e.change & kAdded) {
    if (e.kind == DATA_VIA) {
      GridVia v = e.via;
      rgridPointClrBits(p, bits, e.net, &v, 1);
    } else if (e.kind != DATA_NONE) {
      YRECT r = e.rect;
      rgridPointClrBits(p, bits, e.net, &r, 1);
    } else {
      rgridPointClrBits(p, bits, e.net, nullptr, 0);
    }
    return;
  }
  switch (e.kind) {
    case DATA_VIA: mark_gridless_via(p, bits, e.net, e.via); return;
    case DATA_RECT: grAddGridlessGrids(p, bits, e.net, &e.rect); return;
    case DATA_LOCAL_RECT: rgridPointSetBits(p, bits | GRID_GRIDLESS, e.net, grid_rect_copy(e.rect)); return;
    default: break;
  }
  // Wires and vias go back in separate calls because only the via bits carry the via record.
  if (bits & GRID_WIRES) rgridPointSetBits(p, bits & GRID_WIRES, e.net, nullptr);
  if (bits & GRID_VIAS) rgridPointSetBits(p, bits & GRID_VIAS, e.net, e.via_record);
  // A step is marked at both its ends, so each side bit put back here also puts the opposite bit
  // on the neighbour in that direction, if that point exists.
  UGRL u = rgrid2ugrl(p), v;
  for (const GridSide &s : kGridSides)
    if ((bits & s.bit) && rgridAdjUgrl(&u, &v, s.direction))
      if (RGRIDPOINT *q = rgridExists(&v))
        rgridPointSetBits(q, s.opposite, e.net, (s.opposite & GRID_VIAS) ? e.via_record : nullptr);
}

// Whether the level may be restored or flushed: open, and not negative.
bool level_open(int level, const char *routine) {
  // Reads journalS unchecked, so callers test it first.
  if (level < 0) {
    Ymessage_print2(YMSG_WARNING, routine, "Called with negative level. Contact Halcyra.\n");
    return false;
  }
  if (level > journalS->level) {
    Ymessage_print2(YMSG_WARNING, routine, "Level %d is not open; the journal was emptied or never reached it.\n",
                    level);
    return false;
  }
  return true;
}

}  // namespace

// A second call returns the existing journal with its entries intact. A new one starts disabled
// until grBackTraceEnable or grBackTraceSet.
GRIDJOURNAL *grBackTraceInit() {
  if (!journalS) journalS = new GRIDJOURNAL;
  return journalS;
}

void grBackTraceFree() {
  delete journalS;
  journalS = nullptr;
}

void grBackTraceEnable() {
  if (journalS) journalS->enabled = 1;
}
void grBackTraceDisable() {
  if (journalS) journalS->enabled = 0;
}

// Opens the next level at the current position and turns recording on. If level 0 opens at
// position 0 and level 1 after three changes, the marks are 0 and 3, and restoring level 1 undoes
// entries from the newest down to entry 4.
int grBackTraceSet() {
  if (!journalS) return 0;
  GRIDJOURNAL &j = *journalS;
  int level = j.level + 1;
  if (level < 0) {
    Ymessage_print2(YMSG_WARNING, "grBacktraceSet", "Trying to set negative level. Contact Halcyra.\n");
    return level;
  }
  j.level = level;
  j.enabled = 1;
  j.marks.resize(level + 1);
  j.marks[level] = j.position;
  return level;
}

// Undoes newest first, since later changes were made on top of earlier ones, and closes this level
// together with those above it.
void grBackTraceRestore(int level) {
  if (!journalS || !level_open(level, "grBacktraceRestore")) return;
  GRIDJOURNAL &j = *journalS;
  if (j.position > j.marks[level]) umodeG |= UMODE_GRID_IN_USE;  // the real planes no longer show the grid
  int enabled = j.enabled;
  j.enabled = 0;  // the undo itself is not recorded
  while (j.position > j.marks[level] && j.position > 0) undo(j.entries[j.position--]);
  j.enabled = enabled;
  j.level = level - 1;
}

// Drops the entries but leaves the grid as it is, so a later restore of a lower level does not
// undo these changes either.
void grBackTraceFlush(int level) {
  if (!journalS || !level_open(level, "grBackTraceFlush")) return;
  journalS->position = journalS->marks[level];
  journalS->level = level - 1;
}

// Keeps the enabled state and the capacity; levels handed out earlier are then refused by
// level_open.
void grBackTraceForget() {
  if (!journalS) return;
  journalS->position = 0;
  journalS->level = -1;
  journalS->marks.clear();
}

int grBackTracePosition() { return journalS ? journalS->position : 0; }
int grBackTraceLevel() { return journalS ? journalS->level : -1; }
int grBackTraceCapacity() { return journalS ? journalS->capacity : 0; }

void *grAddNet(RGRIDPOINT *p, unsigned bits, int net, void *gridless, RouterVia *via) {
  if (recording()) {
    RGRIDNET *rec = nullptr;
    unsigned have = rgridPointContainsNet(p, net, &rec);
    if (have && !(have & GRID_GRIDLESS) && have != 0x40000000) {
      if ((have & GRID_SLOT) == (bits & GRID_SLOT) && !gridless) return nullptr;
      // Only the bits the net lacks are recorded and set; otherwise the undo would also clear
      // those it had before this call.
      if (!gridless) bits &= ~have;
      if (!(bits & GRID_SLOT)) return nullptr;
    }
    Entry &e = record(p, net, (bits & GRID_SLOT) | kAdded);
    if (gridless && (bits & GRID_VIAS))
      e.kind = DATA_VIA, e.via = *static_cast<GridVia *>(gridless);
    else if (gridless)
      e.kind = DATA_RECT, e.rect = *static_cast<YRECT *>(gridless);
    else
      e.via_record = via;
  }
  if (gridless && (bits & GRID_VIAS)) {
    mark_gridless_via(p, bits, net, *static_cast<GridVia *>(gridless));
    return nullptr;
  }
  if (gridless) {
    grAddGridlessGrids(p, bits, net, static_cast<YRECT *>(gridless));
    return nullptr;
  }
  return rgridPointSetBits(p, bits, net, via);
}

int grRemoveNet(RGRIDPOINT *p, unsigned bits, int net, void *gridless, RouterVia *via) {
  RGRIDNET *rec = nullptr;
  unsigned have = rgridPointContainsNet(p, net, &rec);
  // A net beyond the third has no slot bits: its geometry is its record's.
  unsigned removed = have == 0x40000000 ? (gridless ? bits & GRID_SLOT : 0) : bits & have;
  if (!removed) return 0;
  if ((removed & GRID_GRIDLESS) && !gridless)
    Ymessage_print2(YMSG_WARNING, "grRemoveNet", "Missing gridless data.\n");
  // Recorded before the clearing, while the net's record and the geometry can still be read.
  if (recording()) {
    Entry &e = record(p, net, removed);
    if (gridless && (removed & GRID_VIAS)) {
      e.kind = DATA_VIA, e.via = *static_cast<GridVia *>(gridless);
    } else if (gridless) {
      auto *r = static_cast<YRECT *>(gridless);
      e.kind = DATA_RECT, e.rect = *r;
      // A rectangle whose node has no ring marks this point alone, so the undo must put it back
      // here only and not on every point it covers. The match is by pointer, so it works only for
      // the rectangle held in the net's record.
      for (RGRIDRECTNODE *n = rec ? rec->rects : nullptr; n; n = n->next)
        if (n->rect == r && !n->ring) e.kind = DATA_LOCAL_RECT;
    } else if (removed & GRID_VIAS) {
      e.via_record = via;
    }
  }
  return rgridPointClrBits(p, removed, net, gridless, 1);
}

int grRemoveEntireGrid(RGRIDPOINT *p, unsigned, int net) {
  int gone = 0;
  RGRIDNET *rec = nullptr;
  unsigned have = rgridPointContainsNet(p, net, &rec);
  if (rec && ((have & GRID_GRIDLESS) || have == 0x40000000)) {
    // Pointers are gathered first because each removal changes the lists being walked.
    std::vector<YRECT *> rects;
    std::vector<GridVia *> vias;
    for (RGRIDRECTNODE *n = rec->rects; n; n = n->next) rects.push_back(n->rect);
    for (RGRIDVIANODE *n = rec->vias; n; n = n->next) vias.push_back(n->placement);
    // The removals release the shared copies: work on copies of them.
    for (YRECT *r : rects) {
      if (!rgridPointContainsNetIndex(p, net)) break;
      gone |= grRemoveNet(p, GRID_GRIDLESS | GRID_WIRES, net, r, nullptr);
    }
    for (GridVia *v : vias) {
      if (!rgridPointContainsNetIndex(p, net)) break;
      GridVia copy = *v;
      gone |= grRemoveNet(p, GRID_SLOT, net, &copy, copy.via);
    }
    // Read again, as the removals above changed the bits.
    have = rgridPointContainsNet(p, net, nullptr);
  }
  if (!rgridPointContainsNetIndex(p, net)) return gone;
  RouterVia *via = nullptr;
  if (have & GRID_UP) {
    int owner;
    via = rgridGetVia(p, nullptr, GRID_UP, &owner);
  }
  return gone | grRemoveNet(p, GRID_SLOT, net, nullptr, via);
}

// Marks every point inside the rectangle grown by the layer's bloat: x from 0 to 10 with a bloat
// of 2 reaches from -2 to 12. The points share one copy and their nodes form a ring. Nothing is
// journalled here; grAddNet does that before calling.
void grAddGridlessGrids(RGRIDPOINT *p, unsigned bits, int net, const YRECT *rect) {
  int layer = rgrid2layer(p);
  double bx, by;
  grLayerBloat(layer, &bx, &by, 1);
  YRECT area{rect->x1 - bx, rect->y1 - by, rect->x2 + bx, rect->y2 + by};
  YRECT *copy = nullptr;
  std::vector<RGRIDRECTNODE *> nodes;
  rgrid_points_in(layer, area, [&](RGRIDPOINT *q) {
    if (!copy) copy = grid_rect_copy(*rect);
    if (auto *n = static_cast<RGRIDRECTNODE *>(rgridPointSetBits(q, bits, net, copy))) nodes.push_back(n);
  });
  for (size_t i = 0; nodes.size() > 1 && i < nodes.size(); i++) nodes[i]->ring = nodes[(i + 1) % nodes.size()];
}

// Point p must lie on one of the via's two layers. It gets GRID_UP and the other layer GRID_DOWN,
// and the journal records nothing.
void grRestoreGridlessVia(RGRIDPOINT *p, RouterVia *via, int net, double x, double y) {
  mark_gridless_via(p, GRID_UP | GRID_GRIDLESS, net, {x, y, via});
}
