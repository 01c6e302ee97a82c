// Cutting the chip into regions: rows, macros, the pad ring, the channels
// between and beside the rows and the io space, on the build plane and its
// transposed twin.
#include <algorithm>
#include <cstring>

#include "driver.h"
#include "model.h"
#include "groute.h"
#include "regions.h"
#include "sapad.h"
#include "structure.h"
#include "ybuster.h"
#include "ymessage.h"
#include "yrow.h"
#include "yscale.h"
#include "ytechno.h"
#include "ytrans.h"

namespace {

// Start values for the pad ring's inner edges: the low ones for a maximum, the high ones for a
// minimum, so the first pad on a side replaces them.
constexpr int kFarLow = -1073741823, kFarHigh = 1073741823;

// One message prints four coordinates, so each needs a buffer of its own; returned by value, they
// live as long as the caller's copy.
struct Coords {
  char b[4][64];
};
Coords coords(double a, double b, double c, double d) {
  Coords s;
  Yscale_out_string(s.b[0], a, 0), Yscale_out_string(s.b[1], b, 0);
  Yscale_out_string(s.b[2], c, 0), Yscale_out_string(s.b[3], d, 0);
  return s;
}

void region_add_rows(REGIONBUILD *build) {
  const double s = Yscale_get();
  const double unit = techG && techG->probe_step > 0 ? techG->probe_step : 1.0;
  for (int i = 1; i <= numRowsG; i++) {
    YBLOCK *row = barrayG[i];
    row_integer_box(row);
    const PROW &p = prow(i);
    YRECT rect{double(p.left), double(p.bottom), double(p.right), double(p.top)};
    // Widens only the local rectangle by one track pitch so that an empty row still gets a region
    // with area. Unlike in ICregion_needs_compaction, the row itself keeps its size.
    if (row->length == 0.0 && p.left == p.right && !row_vertical(row))
      rect.x2 += vertical_track_pitchG;
    else if (row->length == 0.0 && p.bottom == p.top && row_vertical(row))
      rect.y2 += horizontal_track_pitchG;
    // Under scaling the row gives up one unit on each side across its direction: bottom 10 and top
    // 30 with unit 2 become 12 and 28.
    if (s > 1) {
      if (row_vertical(row))
        rect.x1 += unit, rect.x2 -= unit;
      else
        rect.y1 += unit, rect.y2 -= unit;
    }
    // An overlap is reported but does not stop the build; the row is still added below, and only a
    // failure there is fatal.
    if (region_overlaps(build->plane, rect)) {
      Coords c = coords(row->left, row->bottom, row->right, row->top);
      Ymessage_print2(YMSG_ERROR, "region_add_rows", "Row:%d @(%s,%s) (%s,%s) causes an overlap.\n", i, c.b[0],
                      c.b[1], c.b[2], c.b[3]);
    }
    if (add_region(build, rect, REGION_ROW, row)) region_fatal("region_add_rows");
  }
}

}  // namespace

// Turns the model's outline into chip-coordinate rectangles. The transform and the splitter keep
// their points between calls, so each must be initialised, filled and drained in this order, with
// no other use in between. An outline of fewer than four points gives an empty list, and callers
// then add nothing.
std::vector<YRECT> instance_rects(YINST *inst) {
  std::vector<YRECT> out;
  YBOUN *b = inst->model ? inst->model->boundary : nullptr;
  if (!b || b->count < 4) return out;
  Ytrans_boun_init();
  for (int k = 1; k <= b->count; k++) Ytrans_boun_add(b->x[k], b->y[k]);
  Ytrans_boun(inst->orient, inst->x, inst->y, 0);
  Ybuster_init();
  for (double x, y; Ytrans_boun_pt(&x, &y);) Ybuster_addpt(x, y);
  while (YBUSTBOX *box = Ybuster()) out.push_back(YRECT{box->pt[1].x, box->pt[1].y, box->pt[4].x, box->pt[2].y});
  return out;
}

namespace {

void region_add_macros(REGIONBUILD *build) {
  for (int i = numstdG + 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst->model) continue;
    const int type = base_type(inst->model);
    const bool macro = type & 0x1780, pad = type == YMODEL_PAD;
    // With io_mode set, single pads are left out because build_io covers the pad ring with four
    // strips; adding both would make them overlap.
    if (pad ? build->io_mode : !macro) continue;
    if (macro && check_for_except(inst)) continue;
    for (const YRECT &rect : instance_rects(inst)) {
      if (region_overlaps(build->plane, rect) && !build->quiet) {
        Coords c = coords(rect.x1, rect.y1, rect.x2, rect.y2);
        Ymessage_print2(YMSG_ERROR, "region_add_macros", "Instance:%s @(%s,%s) (%s,%s) causes an overlap.\n",
                        inst->name, c.b[0], c.b[1], c.b[2], c.b[3]);
      }
      if (add_region(build, rect, macro ? REGION_MACRO : REGION_PAD, inst)) region_fatal("setup_routing_regions");
    }
  }
}

// Gives a strip's region an instance to point at. Apart from the copied name it is
// value-initialised, so code that follows a pad region to its instance must not count on a model
// there.
YINST *pad_strip(const char *name) {
  auto *inst = new YINST{};
  inst->name = strdup(name);
  return inst;
}

// Finds the chip's outline and the inner edge of the pad ring, and stores the outline in
// build->chip for build_io_regions. The four strips are added only with io_mode set; otherwise
// region_add_macros has already added the pads one by one.
YRECT build_io(REGIONBUILD *build) {
  int left = int(SAcoreG[0]), right = int(SAcoreG[1]), bottom = int(SAcoreG[2]), top = int(SAcoreG[3]);
  int inner_left = kFarLow, inner_bottom = kFarLow, inner_top = kFarHigh, inner_right = kFarHigh;
  bool seen[5] = {};
  // No pads are scanned in this mode, so the outline stays equal to the core and each side below
  // takes its edge from the ring set here.
  if (SApad_modeG & 0x20) {
    SApadringG[0] = SAcoreG[0] - 2.0, SApadringG[1] = SAcoreG[1] + 2.0;
    SApadringG[2] = SAcoreG[2] - 2.0, SApadringG[3] = SAcoreG[3] + 2.0;
  } else {
    for (int i = 1; SApadarrayG && i <= numpadsG; i++) {
      YPAD *pad = SApadarrayG[i];
      if (!pad || pad->kind != YPAD_PAD || !pad->inst || !pad->inst->model) continue;
      YINST *inst = pad->inst;
      const PMODEL &m = pmodel(inst->model);
      if (m.tiles.empty()) continue;
      int x1 = m.tiles[0].left, y1 = m.tiles[0].bottom, x2 = m.tiles[0].right, y2 = m.tiles[0].top;
      YtranslateT(&x1, &y1, &x2, &y2, inst->orient);
      x1 = int(x1 + inst->x), x2 = int(x2 + inst->x), y1 = int(y1 + inst->y), y2 = int(y2 + inst->y);
      left = std::min(left, x1), right = std::max(right, x2);
      bottom = std::min(bottom, y1), top = std::max(top, y2);
      switch (pad->side) {
        // Keeps the pad edge that reaches furthest inward, so the strip covers the deepest pad on
        // its side.
        case SAPAD_LEFT: inner_left = std::max(inner_left, x2); break;
        case SAPAD_TOP: inner_top = std::min(inner_top, y1); break;
        case SAPAD_RIGHT: inner_right = std::min(inner_right, x1); break;
        case SAPAD_BOTTOM: inner_bottom = std::max(inner_bottom, y2); break;
        // Skips the write to seen, which keeps an unexpected side value from being used as an
        // index. The pad's extent has already widened the outline.
        default: continue;
      }
      seen[pad->side] = true;
    }
  }
  // A side without pads would otherwise keep its far start value, and pads of other sides can
  // still push the outline past the core there, so the ring test below may not replace it.
  if (!seen[SAPAD_LEFT]) inner_left = int(SAcoreG[0]);
  if (!seen[SAPAD_BOTTOM]) inner_bottom = int(SAcoreG[2]);
  if (!seen[SAPAD_RIGHT]) inner_right = int(SAcoreG[1]);
  if (!seen[SAPAD_TOP]) inner_top = int(SAcoreG[3]);
  // A side no pad reaches beyond the core ends at the pad ring.
  const double margin = 2.0 * track_pitchG;
  YRECT chip{double(left), double(bottom), double(right), double(top)};
  // With the core at 0, the ring at -2 and a track pitch of 4, the inner edge is -2, the margin 8
  // and the chip starts at -10.
  if (left == int(SAcoreG[0])) inner_left = int(SApadringG[0]), chip.x1 = inner_left - margin;
  if (right == int(SAcoreG[1])) inner_right = int(SApadringG[1]), chip.x2 = inner_right + margin;
  if (bottom == int(SAcoreG[2])) inner_bottom = int(SApadringG[2]), chip.y1 = inner_bottom - margin;
  if (top == int(SAcoreG[3])) inner_top = int(SApadringG[3]), chip.y2 = inner_top + margin;
  build->chip = chip;
  if (!build->io_mode) return chip;
  const struct {
    const char *name;
    YRECT rect;
  } strips[] = {
      {"ICPADT", {double(inner_left), double(inner_top), double(inner_right), chip.y2}},
      {"ICPADB", {double(inner_left), chip.y1, double(inner_right), double(inner_bottom)}},
      {"ICPADL", {chip.x1, chip.y1, double(inner_left), chip.y2}},
      {"ICPADR", {double(inner_right), chip.y1, chip.x2, chip.y2}},
  };
  // The left and right strips run the chip's full height and own the corners; the top and bottom
  // ones fit between them, so the four do not overlap each other.
  for (const auto &s : strips) {
    if (region_overlaps(build->plane, s.rect)) {
      Coords c = coords(s.rect.x1, s.rect.y1, s.rect.x2, s.rect.y2);
      Ymessage_print2(YMSG_ERROR, "build_io", "Pad macro:%s @(%s,%s) (%s,%s) causes an overlap.\n", s.name, c.b[0],
                      c.b[1], c.b[2], c.b[3]);
      Ymessage_print(YMSG_ERROR, "build_io", "Make sure all pads are placed on the proper side.\n");
    }
    if (add_region(build, s.rect, REGION_PAD, pad_strip(s.name))) region_fatal("build_io");
  }
  return chip;
}

// The current row's own tile: a vertical row in the plane, a horizontal one
// in the transposed plane, where its low side is the space below it.
YTILE *find_row_tile(REGIONBUILD *build, YTILEPLANE **plane, int *channel) {
  YBLOCK *row = build->row;
  const PROW &p = prow(row->row);
  // The middle of the integer box is a point inside the row. The transposed plane stores x and y
  // exchanged, so the horizontal case passes the probe the other way round.
  build->probe_x = (p.left + p.right) / 2;
  build->probe_y = (p.bottom + p.top) / 2;
  YTILE *tile;
  if (row_vertical(row)) {
    *plane = build->plane, *channel = REGION_VCHANNEL;
    tile = Ytile_find(build->plane, build->probe_x, build->probe_y);
    if (!tile) Ymessage_print2(YMSG_ERROR, "find_tile", "Can't find row:%d in htile database\n", row->row);
  } else {
    *plane = build->transposed, *channel = REGION_HCHANNEL;
    tile = Ytile_find(build->transposed, build->probe_y, build->probe_x);
    if (!tile) Ymessage_print2(YMSG_ERROR, "find_tile", "Can't find row:%d in vtile database\n", row->row);
  }
  return tile;
}

// The chip-coordinate rectangle of a tile of `plane`.
YRECT chip_box(REGIONBUILD *build, YTILEPLANE *plane, YTILE *tile) {
  YRECT r = tile_box(tile);
  return plane == build->transposed ? swap_xy(r) : r;
}

YBLOCK *tag_row(RDESC *tag) {
  return tag && tag->type == REGION_ROW ? static_cast<YBLOCK *>(tag->object) : nullptr;
}

// Whether a row of the other direction crosses the candidate channel.  In
// the other plane's stored coordinates both cases read alike: a crossing
// row lies below a tile of the candidate's area with an overlapping extent
// across it, or anywhere above one.
bool channel_crossed(REGIONBUILD *build, const YRECT &candidate, int channel) {
  YTILEPLANE *other = channel == REGION_HCHANNEL ? build->plane : build->transposed;
  YRECT area = other == build->transposed ? swap_xy(candidate) : candidate;
  const bool want_vertical = channel == REGION_HCHANNEL;
  for (YTILE *e = _Ytile_enumerate(other, &area, nullptr); e; e = _Ytile_enumerate(other, &area, e)) {
    for (YTILE *n : side_tiles(other, e, SIDE_BOTTOM)) {
      YBLOCK *row = tag_row(tile_tag(other, n));
      if (!row || row_vertical(row) != want_vertical) continue;
      YRECT b = tile_box(n);
      // Touching is not crossing. A candidate from 0 to 50 and a row from 50 to 60 give 0; a row
      // from 40 to 60 gives 10 and blocks the channel.
      if (std::min(b.x2, area.x2) - std::max(b.x1, area.x1) > 0) return true;
    }
    for (YTILE *n : side_tiles(other, e, SIDE_TOP)) {
      YBLOCK *row = tag_row(tile_tag(other, n));
      if (row && row_vertical(row) == want_vertical) return true;
    }
  }
  return false;
}

// Stretches the channel to the full reach of both rows: for rows at 0 to 100 and 20 to 140, a
// space from 20 to 100 becomes 0 to 140. If the wider box is inverted or meets an existing region,
// the rectangle stays as it was.
void widen_channel(REGIONBUILD *build, YRECT *rect, int channel, const YBLOCK *a, const YBLOCK *b) {
  YRECT wide = *rect;
  if (channel == REGION_HCHANNEL) {
    wide.x1 = std::min(a->left, b->left), wide.x2 = std::max(a->right, b->right);
    if (wide.x2 < wide.x1) return;
  } else {
    wide.y1 = std::min(a->bottom, b->bottom), wide.y2 = std::max(a->top, b->top);
    if (wide.y2 < wide.y1) return;
  }
  if (!region_overlaps(build->plane, wide)) *rect = wide;
}

// One side of the current row: the first space tile that reaches another
// row of the same direction becomes a channel; 1 when one was added.
int row_channel_on_side(REGIONBUILD *build, TileSide side) {
  // Returns after one channel, because adding it changes the planes and the tile lists read here
  // no longer hold; the caller calls again to search afresh. A return of -1 means the row's own
  // tile was not found.
  YTILEPLANE *plane;
  int channel;
  YTILE *tile = find_row_tile(build, &plane, &channel);
  if (!tile) return -1;
  const bool vertical = row_vertical(build->row);
  const TileSide far = side == SIDE_LEFT ? SIDE_LEFT : SIDE_RIGHT;
  for (YTILE *s : side_tiles(plane, tile, side)) {
    if (s->data) continue;
    for (YTILE *n : side_tiles(plane, s, far)) {
      YBLOCK *other = tag_row(tile_tag(plane, n));
      if (!other || row_vertical(other) != vertical) continue;
      YRECT rect = chip_box(build, plane, s);
      const double length = channel == REGION_HCHANNEL ? rect.x2 - rect.x1 : rect.y2 - rect.y1;
      // Crossing and length depend on the space tile, not on the neighbour behind it, so a failure
      // drops the tile and moves on to the next one.
      if (channel_crossed(build, rect, channel) || length <= 1.0) break;
      widen_channel(build, &rect, channel, build->row, other);
      add_channel(build, rect, channel);
      return 1;
    }
  }
  return 0;
}

void build_row_channels(REGIONBUILD *build) {
  for (int i = 1; i <= numRowsG; i++) {
    build->row = barrayG[i];
    int found = 0;
    // Repeats until the side offers no further channel. A row missing from its plane gives -1 and
    // is skipped before its other side is tried.
    while ((found = row_channel_on_side(build, SIDE_LEFT)) == 1) {}
    if (found < 0) continue;
    while (row_channel_on_side(build, SIDE_RIGHT) == 1) {}
  }
}

// Turns the space still touching a row into channels, with no test for a facing row, a crossing or
// a minimum length. It has to follow build_row_channels, or it would use up the space that should
// join two rows.
void fill_row_channels(REGIONBUILD *build) {
  for (int i = 1; i <= numRowsG; i++) {
    build->row = barrayG[i];
    for (TileSide side : {SIDE_LEFT, SIDE_RIGHT}) {
      for (;;) {
        YTILEPLANE *plane;
        int channel;
        // Looked up anew on every turn, since the channel just added may have changed the tiles
        // around the row.
        YTILE *tile = find_row_tile(build, &plane, &channel);
        if (!tile) break;
        YTILE *space = nullptr;
        for (YTILE *s : side_tiles(plane, tile, side))
          if (!s->data) {
            space = s;
            break;
          }
        if (!space) break;
        add_channel(build, chip_box(build, plane, space), channel);
      }
    }
  }
}

bool inside(const YRECT &r, const YRECT &box) {
  return r.x1 >= box.x1 && r.y1 >= box.y1 && r.x2 <= box.x2 && r.y2 <= box.y2;
}

void build_io_regions(REGIONBUILD *build) {
  // Tiles are collected first and added afterwards, because adding a channel alters the plane
  // being enumerated. Space that sticks out of the chip is passed over whole, even if part of it
  // lies inside.
  std::vector<YRECT> space;
  YRECT area = build->chip;
  for (YTILE *t = _Ytile_enumerate(build->plane, &area, nullptr); t; t = _Ytile_enumerate(build->plane, &area, t)) {
    if (t->data) continue;
    YRECT r = tile_box(t);
    if (inside(r, build->chip)) space.push_back(r);
  }
  for (const YRECT &r : space) add_channel(build, r, REGION_IO);
}

}  // namespace

// The order matters: rows are aligned before they are cut, obstacles go in before channels, and io
// regions take the space the channels left. The returned plane still belongs to ic_region_infoG
// and is valid until the next build or ICregion_build_free.
YTILEPLANE *ICregion_build(int io_mode, int quiet) {
  ICregion_build_free();
  auto *build = new REGIONBUILD{};
  build->plane = _Ytile_init(compare_words, 0, 0, 0);
  build->transposed = _Ytile_init(compare_words, 0, 0, 0);
  build->io_mode = io_mode;
  build->quiet = quiet;
  ic_region_infoG = build;
  double lo, hi;
  ICregion_align_rows(&lo, &hi);
  region_add_rows(build);
  region_add_macros(build);
  YRECT chip = build_io(build);
  build_row_channels(build);
  fill_row_channels(build);
  build_io_regions(build);
  split_io_regions(build, chip);
  remove_sliver_regions(build, chip);
  Ytile_free(build->transposed);
  // Cleared so that ICregion_build_free does not free the transposed plane a second time.
  build->transposed = nullptr;
  return build->plane;
}

// Can be called with no build present or twice in a row, since the pointer is null after the first
// call. Plane pointers handed out by ICregion_build dangle from here on.
void ICregion_build_free() {
  if (!ic_region_infoG) return;
  if (ic_region_infoG->plane) Ytile_free(ic_region_infoG->plane);
  if (ic_region_infoG->transposed) Ytile_free(ic_region_infoG->transposed);
  delete ic_region_infoG;
  ic_region_infoG = nullptr;
}
