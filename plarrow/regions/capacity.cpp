// Track capacities of the regions: a row region gets its row's two
// capacities, the regions along its edges the row's channel capacities,
// and the values set by icregion_capacity override them all.
#include <map>

#include "regions.h"
#include "yrow.h"

namespace {

std::map<int, int> &capacity_table() {
  static std::map<int, int> table;  // region number -> capacity, for the whole run
  return table;
}

// kind 3 and 4: a negative (unset) capacity is replaced, a set one grows.
void add_channel_capacity(RREGION *row_region, TileSide side, double value, int layer) {
  for (YTILE *t : side_tiles(region_planeG, row_region->tile, side)) {
    RDESC *data = tile_tag(region_planeG, t);
    if (!data) continue;
    auto *n = reinterpret_cast<RREGION *>(data);
    if (n->type == REGION_BLOCKED || n->row) continue;
    double &c = n->capacity[layer];
    c = c < 0 ? value : c + value;
  }
}

}  // namespace

void set_capacity_entry(int region, int capacity) { capacity_table()[region] = capacity; }

const int *capacity_entry(int region) {
  auto it = capacity_table().find(region);
  return it == capacity_table().end() ? nullptr : &it->second;
}

void set_region_capacities() {
  const int layers = region_layers();
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *row = barrayG[i];
    const int index = prow(i).region;
    if (index < 1 || index > num_regsG || !regionsG[index]->tile) continue;
    RREGION *r = regionsG[index];
    for (int l = 1; l <= layers; l++) {
      r->capacity[l] = row->cap_below + row->cap_above;
      if (row->channel_below >= 0) add_channel_capacity(r, SIDE_BOTTOM, row->channel_below, l);
      if (row->channel_above >= 0) add_channel_capacity(r, SIDE_TOP, row->channel_above, l);
    }
  }
  for (auto [region, capacity] : capacity_table())
    if (region >= 1 && region <= num_regsG)
      for (int l = 1; l <= layers; l++) regionsG[region]->capacity[l] = capacity;
}
