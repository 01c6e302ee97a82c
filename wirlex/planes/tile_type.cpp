// Tile access for the maze search, the names of tile flag words, and the
// order of goal records.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "planes.h"

namespace {
// Holds the text tell_tile_type returns, so each call overwrites the previous result; copy it to
// keep it.
char tile_type_textG[64];

// Orders by x, then y, then layer. Coordinates closer than 0.00001 count as equal, so rounding
// noise falls through to the next key.
int compare_corners(YTILE *a, YTILE *b, unsigned short la, unsigned short lb) {
  if (std::fabs(a->x - b->x) >= 0.00001) return a->x < b->x ? -1 : 1;
  if (std::fabs(a->y - b->y) >= 0.00001) return a->y < b->y ? -1 : 1;
  return la < lb ? -1 : la > lb ? 1 : 0;
}
}  // namespace

// Returns 1 as soon as a tile without data borders one of the four sides, 0 when all neighbours
// hold data. The right and upper neighbours must exist, since their corners give this tile's far
// edges.
int check_tile_access(YTILE *tile) {
  if (rmodeG & RMODE_GLOBAL_DETAIL) return 1;
  double x1 = tile->x, y1 = tile->y, x2 = tile->tr->x, y2 = tile->rt->y;
  // A tile stores only its lower left corner, so n's right edge is read from n->tr.
  for (YTILE *n = tile->rt; n && n->tr && n->tr->x > x1; n = n->bl)  // top side, right to left
    if (!n->data) return 1;
  for (YTILE *n = tile->lb; n && n->x < x2; n = n->tr)  // bottom side, left to right
    if (!n->data) return 1;
  for (YTILE *n = tile->tr; n && n->rt && n->rt->y > y1; n = n->lb)  // right side, top down
    if (!n->data) return 1;
  for (YTILE *n = tile->bl; n && n->y < y2; n = n->rt)  // left side, bottom up
    if (!n->data) return 1;
  return 0;
}

const char *tell_tile_type(unsigned flags) {
  char *b = tile_type_textG;
  b[0] = 0;
  if (flags == 0) return std::strcpy(b, "SPACE");
  struct Name {
    unsigned test, clear;
    const char *text;
  };
  static const Name names[] = {
      {0x4000, 0x4000, "FAT_WIRE "}, {0x2000, 0x2000, "NONCORECELL "}, {0x1000, 0x1000, "UNDERSIZED "},
      {0x800, 0x800, "CORRECTED "}};
  unsigned f = flags;
  if ((f & 0x8000) && !(f & 0x4)) std::strcat(b, "NO_JOG H "), f &= ~0x8000u;
  // Bit 0x4 goes too, or the via test would take it for a number: 0x8024 gives "NO_JOG V VIA", not
  // ALTVIA4.
  if ((f & 0x8000) && (f & 0x4)) std::strcat(b, "NO_JOG V "), f &= ~0x8004u;
  for (const Name &n : names)
    if (f & n.test) std::strcat(b, n.text), f &= ~n.clear;
  if (f & 0x400) std::strcat(b, f == 0x401 ? "RIPUPV " : "RIPUPH "), f &= ~0x400u;
  if (f & 0x200) std::strcat(b, "FEED "), f &= ~0x200u;
  if (f & 0x100) std::strcat(b, "PIN "), f &= ~0x100u;
  if (f & 0x80) std::strcat(b, "KEEPIN "), f &= ~0x80u;
  // Both bits together are one name, so this must precede the single tests of 0x40 and 0x10.
  if ((f & 0x50) == 0x50)
    std::strcat(b, "INSULATOR "), f &= ~0x50u;
  else if (f & 0x40)
    std::strcat(b, "OBS "), f &= ~0x40u;
  if (f & 0x10) std::strcat(b, "METAL "), f &= ~0x10u;
  // Named bits are gone by now: 0x123 has become 0x23 and gives "PIN ALTVIA3".
  if (f & 0x20) {
    if (f == 0x20)
      std::strcat(b, "VIA");
    else if (f <= 0x2f)
      std::snprintf(b + std::strlen(b), 16, "ALTVIA%u", f - 0x20);
    else
      std::snprintf(b, sizeof tile_type_textG, "ERROR:UNKNOWN TYPE:%d", static_cast<int>(f));
  }
  return b;
}

int compare_goals(void *a, void *b) {
  auto *ga = static_cast<GOAL *>(a), *gb = static_cast<GOAL *>(b);
  return compare_corners(ga->tile, gb->tile, ga->layer, gb->layer);
}

// Same order as compare_goals, for contour goal records.
int compare_cntr_goals(void *a, void *b) {
  auto *ga = static_cast<ContourGoal *>(a), *gb = static_cast<ContourGoal *>(b);
  return compare_corners(ga->tile, gb->tile, ga->layer, gb->layer);
}
