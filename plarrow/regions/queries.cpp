// Region queries by position: the regions at a point, the region a point
// belongs to, the neighbour across a side, and the row of a point.
#include <algorithm>
#include <cmath>

#include "fhunlap.h"
#include "regions.h"
#include "ytechno.h"
#include "ystructure.h"
#include "yrow.h"
#include "ytrans.h"

namespace {

// The one cursor of enum_regions.
struct {
  // Region numbers gathered by the last start call. There is a single list, so a walk begun inside
  // another one replaces it.
  std::vector<int> found;
  size_t next;
} cursorG;

// Null covers space, the plane's frame, a blocked region and a missing plane, so callers need only
// one test.
RREGION *tile_region(YTILE *t) {
  auto *r = region_planeG ? reinterpret_cast<RREGION *>(tile_tag(region_planeG, t)) : nullptr;
  return r && r->type != REGION_BLOCKED ? r : nullptr;
}

}  // namespace

// The start call gathers the whole answer and later calls just hand it out, ignoring x and y.
// Regions are numbered from 1, which leaves 0 free as the end mark.
int enum_regions(double x, double y, int start) {
  if (start) {
    cursorG.found.clear();
    cursorG.next = 0;
    if (region_planeG) {
      YRECT box{x - 1, y - 1, x + 1, y + 1};
      for (YTILE *t = _Ytile_enumerate(region_planeG, &box, nullptr); t; t = _Ytile_enumerate(region_planeG, &box, t))
        if (RREGION *r = tile_region(t)) cursorG.found.push_back(r->index);
    }
  }
  // Resetting at the end means further continuing calls keep answering 0 until the next start.
  if (cursorG.next >= cursorG.found.size()) {
    cursorG.found.clear();
    cursorG.next = 0;
    return 0;
  }
  return cursorG.found[cursorG.next++];
}

// Takes the first region found unless a later one fits the row better. With region 5 (row 0) and
// then region 8 (row 3) at the point, row 3 gives 8, while row 7 falls back to 5.
int find_region(double x, double y, int row) {
  int first = enum_regions(x, y, 1);
  if (!first) return 0;
  const RREGION *f = regionsG[first];
  if (int(f->row) == row && (row || !f->object)) {
    // Runs the shared cursor out, so a later continuing call cannot pick up leftovers of this
    // query.
    while (enum_regions(x, y, 0)) {}
    return first;
  }
  for (int r; (r = enum_regions(x, y, 0));)
    if (int(regionsG[r]->row) == row) {
      while (enum_regions(x, y, 0)) {}
      return r;
    }
  return first;
}

int find_adj_region(int region, int x, int y, int side, int mode) {
  if (region < 1 || region > num_regsG || !regionsG[region]->tile) return 0;
  // Indexed by side code, entry 0 being a filler. The codes differ from those of side_regions: 4
  // is the top here but the left there.
  static const TileSide kSides[] = {SIDE_LEFT, SIDE_LEFT, SIDE_BOTTOM, SIDE_RIGHT, SIDE_TOP};
  if (side < 1 || side > 4) return 0;
  YTILE *found = find_side_tile(region_planeG, regionsG[region]->tile, kSides[side], [&](YTILE *t) {
    const RREGION *n = tile_region(t);
    if (!n) return false;
    // Both ends count, so a coordinate on a common corner fits two neighbours and the walk order
    // decides. With neighbours at y 0..10 and 10..20, y = 10 gives the lower one on the left side
    // and the upper one on the right.
    if (mode == 1) return side == 2 || side == 4 ? n->x1 <= x && x <= n->x2 : n->y1 <= y && y <= n->y2;
    return YprojectX(x, x, int(n->x1), int(n->x2)) && YprojectY(y, y, int(n->y1), int(n->y2)) != 0;
  });
  return found ? tile_region(found)->index : 0;
}

std::vector<int> side_regions(int region, int side) {
  std::vector<int> out;
  if (region < 1 || region > num_regsG || !regionsG[region]->tile || side < 1 || side > 4) return out;
  static const TileSide kSides[] = {SIDE_TOP, SIDE_TOP, SIDE_BOTTOM, SIDE_RIGHT, SIDE_LEFT};
  for (YTILE *t : side_tiles(region_planeG, regionsG[region]->tile, kSides[side]))
    if (const RREGION *n = tile_region(t)) out.push_back(n->index);
  return out;
}

// Compares with the thinnest routing layer, or with 1 when no layers are known. For widths 4, 6
// and 3, a region 2 high is flat and one 3 high is not.
bool flat_region(int region) {
  const RREGION *r = regionsG[region];
  double wire = 1;
  if (techG && techG->num_routing > 0) {
    wire = techG->width[1];
    for (int l = 2; l <= techG->num_routing; l++) wire = std::min(wire, techG->width[l]);
  }
  return r->x2 - r->x1 < wire || r->y2 - r->y1 < wire;
}

int find_virtual_area(int region, YRECT *area) {
  const RREGION *c = regionsG[region];
  const bool vertical = c->type == REGION_VCHANNEL;
  *area = YRECT{c->x1, c->y1, c->x2, c->y2};
  // The rows just across the channel on either side.
  YRECT around = *area;
  // One unit across the channel is enough to reach the rows abutting it.
  if (vertical)
    around.x1 -= 1, around.x2 += 1;
  else
    around.y1 -= 1, around.y2 += 1;
  // A row's low edge against the middle tells its side. For a channel at y 100..120 the middle is
  // 110, so a row at 60..100 counts as low and one at 120..160 as high.
  const double mid = vertical ? (c->x1 + c->x2) / 2 : (c->y1 + c->y2) / 2;
  bool low = false, high = false;
  YTILE *t = region_planeG ? Ytile_enumerate(region_planeG, &around, nullptr) : nullptr;
  for (; t; t = Ytile_enumerate(region_planeG, &around, t)) {
    const RREGION *r = tile_region(t);
    if (!r || r->type != REGION_ROW) continue;
    area->x1 = std::min(area->x1, r->x1), area->y1 = std::min(area->y1, r->y1);
    area->x2 = std::max(area->x2, r->x2), area->y2 = std::max(area->y2, r->y2);
    ((vertical ? r->x1 : r->y1) < mid ? low : high) = true;
  }
  return low && high;
}

int find_closest_row(double x, double y) {
  if (region_planeG) {
    for (int r = enum_regions(x, y, 1); r; r = enum_regions(x, y, 0))
      if (regionsG[r]->type == REGION_ROW) {
        const int row = regionsG[r]->row;
        while (enum_regions(x, y, 0)) {}
        return row;
      }
  }
  // Reached without a plane or when no row region meets the point; the row boxes then decide,
  // edges included.
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *b = barrayG[i];
    if (b->left <= x && x <= b->right && b->bottom <= y && y <= b->top) return i;
  }
  int best = 0;
  double gap = 0;
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *b = barrayG[i];
    // The gap is the x distance plus the y distance to the box, each 0 inside its span. At y = 55,
    // rows at 0..40 and 60..100 spanning x have gaps 15 and 5, so the second wins; ties keep the
    // lower number.
    const double g = std::max({b->left - x, x - b->right, 0.0}) + std::max({b->bottom - y, y - b->top, 0.0});
    if (!best || g < gap) best = i, gap = g;
  }
  return best;
}

YRECT instance_box(YINST *inst) {
  YRECT box{inst->x, inst->y, inst->x, inst->y};
  bool first = true;
  for (const YRECT &r : instance_rects(inst)) {
    // The first rectangle replaces the instance's position, which would otherwise stretch the box.
    // Without rectangles the result is a zero-size box at that position.
    if (first) box = r, first = false;
    box.x1 = std::min(box.x1, r.x1), box.y1 = std::min(box.y1, r.y1);
    box.x2 = std::max(box.x2, r.x2), box.y2 = std::max(box.y2, r.y2);
  }
  return box;
}

int overlap_macro(int x1, int x2, int y1, int y2, int skip) {
  for (int i = numstdG + 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    int type = inst->model->type & ~0x300000;
    // The first pad ends the search, so this relies on hard cells standing before the pads in
    // instarrayG.
    if (type == YMODEL_PAD) return 0;
    if (type != YMODEL_HARDCELL || i == skip) continue;
    for (const YRECT &r : instance_rects(inst))
      if (YprojectX(x1, x2, static_cast<int>(r.x1), static_cast<int>(r.x2)) > 0 &&
          YprojectY(y1, y2, static_cast<int>(r.y1), static_cast<int>(r.y2)) > 0)
        return i;
  }
  return 0;
}

int fpga_outside_core(int, int y) {
  if (numRowsG < 1) return 0;
  // Relies on row 1 being the lowest and the last row the highest. A point exactly on either edge
  // counts as inside.
  return y > barrayG[numRowsG]->top || y < barrayG[1]->bottom;
}

// STAND-IN: no pin-port tables in this version.
int init_steiner_pt(int) { return 1; }
void add_steiner_ports(YGPIN *) {}
