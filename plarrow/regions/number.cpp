// From the build plane to numbered region records: rows 2r, the channel
// below row 1 numbered 1, the channel above row r 2r + 1, the others from
// 2 x rows + 2 upwards (plain positions when the topology is too complex),
// and each region's one neighbour on every side.
#include <algorithm>
#include <cmath>

#include "driver.h"
#include "groute.h"
#include "regions.h"
#include "yarray.h"
#include "ymessage.h"
#include "yrow.h"

namespace {

constexpr int kUnnumbered = 100000;

RREGION *record(const void *p) { return *static_cast<RREGION *const *>(p); }

// Differences are truncated before they decide, as the numbering expects.
int by_index_y_x(const void *a, const void *b) {
  const RREGION *r = record(a), *s = record(b);
  if (r->index != s->index) return r->index - s->index;
  const double dy = r->y1 - s->y1;
  if (std::fabs(dy) < 0.00001) return int(r->x1 - s->x1);
  return int(dy);
}
int by_y(const void *a, const void *b) { return int(record(a)->y1 - record(b)->y1); }
int by_index(const void *a, const void *b) { return record(a)->index - record(b)->index; }

void sort_regions(int (*compare)(const void *, const void *)) {
  Yquicksort(regionsG + 1, num_regsG, sizeof(RREGION *), compare);
}

RREGION *new_region(const YRECT &r, const RDESC *tag) {
  auto *region = new RREGION{};
  region->type = tag->type;
  region->x1 = r.x1, region->y1 = r.y1, region->x2 = r.x2, region->y2 = r.y2;
  const int layers = region_layers();
  region->grid_count.assign(layers + 1, 0);
  region->layer_flags.assign(layers + 1, 0);
  region->tracks.assign(layers + 1, 0);
  region->max_width.assign(layers + 1, 0.0);
  if (tag->type == REGION_ROW) {
    region->row = static_cast<YBLOCK *>(tag->object)->row;
    region->index = region->row;
    region->capacity.assign(layers + 1, double(otc_capacityG));
  } else {
    region->object = tag->object;
    region->index = kUnnumbered;
    region->capacity.assign(layers + 1, -1.0);
  }
  return region;
}

RREGION *tile_region(YTILE *t) { return tile_tag(region_planeG, t) ? static_cast<RREGION *>(t->data) : nullptr; }

// The regions along one side of a region's tile that a channel may be:
// neither blocked nor rows.
std::vector<RREGION *> channel_candidates(const RREGION *r, TileSide side) {
  std::vector<RREGION *> out;
  for (YTILE *t : side_tiles(region_planeG, r->tile, side))
    if (RREGION *n = tile_region(t); n && n->type != REGION_BLOCKED && n->type != REGION_ROW) out.push_back(n);
  return out;
}

// The widest region of a list (the first of equal ones), or null.
RREGION *widest(const std::vector<RREGION *> &list, bool vertical) {
  RREGION *best = nullptr;
  int extent = 0;
  for (RREGION *n : list) {
    const int e = int(vertical ? n->y2 - n->y1 : n->x2 - n->x1);
    if (!best || e > extent) best = n, extent = e;
  }
  return best;
}

// Numbers the row regions and the channels around them; true when the
// topology needs plain numbering.
bool number_row_channels() {
  bool relabel = false;
  std::vector<const RREGION *> row_regions(numRowsG + 2, nullptr);
  for (int i = num_regsG; i >= 1; i--)
    if (regionsG[i]->type == REGION_ROW) row_regions[regionsG[i]->row] = regionsG[i];
  for (int i = 1; i <= num_regsG; i++) {
    RREGION *r = regionsG[i];
    if (r->type != REGION_ROW) continue;
    const int row = r->row;
    const bool vertical = row_vertical(barrayG[row]);
    const TileSide below = vertical ? SIDE_LEFT : SIDE_BOTTOM, above = vertical ? SIDE_RIGHT : SIDE_TOP;
    r->index = 2 * row;
    prow(row).region = 2 * row;
    r->flags |= 1;
    if (row == 1) {
      std::vector<RREGION *> list = channel_candidates(r, below);
      for (RREGION *n : list) n->flags |= 1;
      if (RREGION *n = widest(list, vertical))
        n->index = 1;
      else
        Ymessage_print(YMSG_ERROR, "build_regions", "Couldn't find row 1 channel\n");
    }
    std::vector<RREGION *> list = channel_candidates(r, above);
    if (row == numRowsG) {
      for (RREGION *n : list) n->flags |= 1;
      if (RREGION *n = widest(list, vertical))
        n->index = 2 * row + 1;
      else
        Ymessage_print(YMSG_ERROR, "build_regions", "Couldn't find top channel\n");
      continue;
    }
    // The channel shared with the next row.
    std::vector<RREGION *> shared;
    if (const RREGION *next = row_regions[row + 1]) {
      const std::vector<RREGION *> under_next = channel_candidates(next, vertical ? SIDE_LEFT : SIDE_BOTTOM);
      for (RREGION *n : list)
        if (std::find(under_next.begin(), under_next.end(), n) != under_next.end()) shared.push_back(n);
    }
    for (RREGION *n : shared) n->flags |= 1;
    if (RREGION *n = widest(shared, vertical)) {
      n->index = 2 * row + 1;
    } else if (RREGION *m = widest(list, vertical)) {
      m->index = 2 * row + 1;
      Ymessage_print2(YMSG_PLAIN, nullptr, "Could not find channel for row:%d\n", row);
      Ymessage_print(YMSG_WARNING, "build_regions", "Topology is too complex for simple density calculations.\n");
      Ymessage_print(YMSG_WARNING, "build_regions", "Relabeling regions.\n");
      relabel = true;
    } else {
      Ymessage_print2(YMSG_ERROR, "build_regions", "Could not find channel for row:%d\n", row);
    }
  }
  return relabel;
}

// Every region numbered by its position, as for a topology too complex
// for the row numbering.
void number_by_position() {
  for (int i = 1; i <= num_regsG; i++) {
    RREGION *r = regionsG[i];
    r->index = i;
    if (r->type == REGION_ROW) prow(r->row).region = i;
    if (r->type == REGION_HCHANNEL || r->type == REGION_VCHANNEL) r->flags |= 1;
  }
}

}  // namespace

void build_regions() {
  REGIONBUILD *build = ic_region_infoG;
  YTILEPLANE *plane = _Ytile_init(compare_words, 0, 0, 0);
  std::vector<RREGION *> made;
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (YTILE *t = _Ytile_enumerate(build->plane, &all, nullptr); t; t = _Ytile_enumerate(build->plane, &all, t)) {
    RDESC *tag = tile_tag(build->plane, t);
    if (!tag) continue;
    YRECT r = tile_box(t);
    made.push_back(new_region(r, tag));
  }
  // The regions go into the new plane after the walk: the build plane stays
  // unchanged while it is walked, and the new plane is another one.
  for (RREGION *region : made) {
    YRECT r{region->x1, region->y1, region->x2, region->y2};
    Ytile_add(plane, &r, region);
  }
  Ytile_free(build->plane);
  build->plane = nullptr;
  ICregion_build_free();
  region_planeG = plane;
  num_regsG = int(made.size());
  delete[] regionsG;
  regionsG = new RREGION *[num_regsG + 1];
  regionsG[0] = nullptr;
  for (int i = 0; i < num_regsG; i++) regionsG[i + 1] = made[i];
  sort_regions(by_index_y_x);
  for (int i = 1; i <= num_regsG; i++) {
    RREGION *r = regionsG[i];
    YRECT box{r->x1, r->y1, r->x2, r->y2};
    std::vector<YTILE *> tiles;
    for (YTILE *t = _Ytile_enumerate(plane, &box, nullptr); t; t = _Ytile_enumerate(plane, &box, t)) tiles.push_back(t);
    if (!tiles.empty()) r->tile = tiles.back();
    if (tiles.size() <= 1) continue;
    Ymessage_print2(YMSG_ERROR, "build_regions", "Incorrect region: %d @ (%d %d) (%d %d)\n", i, int(r->x1),
                    int(r->y1), int(r->x2), int(r->y2));
    Ymessage_print(YMSG_ERROR, nullptr, "Tiles:\n");
    for (YTILE *t : tiles) {
      YRECT b = tile_box(t);
      Ymessage_print2(YMSG_ERROR, nullptr, "   (%.1f %.1f) (%.1f %.1f)\n", b.x1, b.y1, b.x2, b.y2);
    }
  }
  if (number_row_channels()) {
    number_by_position();
  } else {
    sort_regions(by_y);
    int next = numRowsG > 0 ? 2 * numRowsG + 2 : 1;
    for (int i = 1; i <= num_regsG; i++)
      if (regionsG[i]->index >= kUnnumbered) regionsG[i]->index = next++;
  }
  sort_regions(by_index);
  bool misnumbered = false;
  for (int i = 1; numRowsG > 0 && i <= num_regsG; i++)
    if (regionsG[i]->index != i) {
      Ymessage_print2(YMSG_ERROR, "build_regions", "region index:%d != array index :%d\n", regionsG[i]->index, i);
      misnumbered = true;
    }
  // Two regions of one number (a row cut in two by the pad ring) would send
  // the neighbour fields and the region graph, which go by number, to
  // records elsewhere on the chip.
  if (misnumbered) number_by_position();
}

void build_rboxes() {
  for (int i = 1; i <= num_regsG; i++) {
    RREGION *r = regionsG[i];
    if (r->x2 - r->x1 < 2 || r->y2 - r->y1 < 2)
      Ymessage_print2(YMSG_WARNING, "build_rboxes", "Invalid sliver region:%d\n", i);
    int *fields[] = {&r->bottom, &r->top, &r->left, &r->right};
    const TileSide sides[] = {SIDE_BOTTOM, SIDE_TOP, SIDE_LEFT, SIDE_RIGHT};
    for (int k = 0; k < 4; k++) {
      *fields[k] = 0;
      if (!r->tile) continue;
      bool one = false;
      for (YTILE *t : side_tiles(region_planeG, r->tile, sides[k])) {
        RREGION *n = tile_region(t);
        if (!n || n->type == REGION_BLOCKED) continue;
        if (one) {
          *fields[k] = 0;
          break;
        }
        *fields[k] = n->index;
        one = true;
      }
    }
  }
}

int setup_routing_regions() {
  free_regions();  // a pass that did not reach its end leaves its regions
  pinports_validG = 0;
  num_regsG = 0;
  region_planeG = ICregion_build(1, umodeG & UMODE_OVERLAPPING_CELLS);
  build_regions();
  build_rboxes();
  build_rgraph();
  set_region_capacities();
  return build_compact_graphs(0);
}
