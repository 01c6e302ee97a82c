// Tile pictures for the geometry objects of scripts: one placed model
// version, or the design's routing, as one plane per technology layer; and
// from a picture, a copy with every tile grown per layer, or the union of
// chosen layers on one plane.  The records are GDS query records whose quad
// trees stay empty; they are released as those are.
#include <vector>

#include "gds.h"
#include "layout.h"
#include "rules.h"
#include "ymalloc.h"

namespace {

gds_qtree *picture(tile_database *database, int routing) {
  auto *record = YCALLOC(1, gds_qtree);
  record->routing = routing;
  if (!database) return record;
  record->layer_count = database->layers;
  record->tiles = database->planes;
  YFREE(database);  // the planes now belong to the record
  return record;
}

// A new record like the source (model, structure, routing switch) with
// `layers` fresh planes.
gds_qtree *copy_of(const gds_qtree *source, int layers, int strips) {
  auto *record = YCALLOC(1, gds_qtree);
  record->model = source->model;
  record->structure = source->structure;
  record->routing = source->routing;
  record->layer_count = layers;
  auto **planes = YCALLOC(layers + 1, YTILEPLANE *);
  for (int i = 1; i <= layers; ++i) planes[i] = _Ytile_init(nullptr, 0, 1000, strips);
  record->tiles = planes;
  return record;
}

YTILEPLANE *plane_of(const gds_qtree *record, int layer) { return static_cast<YTILEPLANE **>(record->tiles)[layer]; }

YRECT kEverywhere{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

// Every solid tile of a plane: its rectangle and data word.
template <class F>
void each_solid(YTILEPLANE *plane, F f) {
  for (YTILE *t = Ytile_enumerate(plane, &kEverywhere, nullptr); t; t = Ytile_enumerate(plane, &kEverywhere, t)) {
    if (!t->data) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    f(r, t->data);
  }
}

}  // namespace

gds_qtree *gds_build_model(YMODEL *model, double x, double y, int orient) {
  tile_database *window = tilesG;
  tilesG = nullptr;
  convert_to_tiledata(model, 0, x, y, orient, 1);
  tile_database *built = tilesG;
  tilesG = window;
  gds_qtree *record = picture(built, 0);
  record->model = model;
  return record;
}

gds_qtree *gds_build_routing(int strips) { return picture(convert_routing_to_tiles(strips), 1); }

int geometry_num_layers(const gds_qtree *record) { return record ? record->layer_count : 0; }

gds_qtree *gds_layers_present(gds_qtree *record, int *flags, int count) {
  if (!record || !record->tiles) return nullptr;
  for (int i = 1; i <= record->layer_count && i <= count; ++i) {
    bool any = false;
    each_solid(plane_of(record, i), [&](const YRECT &, void *) { any = true; });
    if (any) flags[i] = 1;
  }
  return record;
}

gds_qtree *gds_bloat_tiles(const gds_qtree *record, const double *x_bloat, const double *y_bloat, int strips) {
  if (!record || !record->tiles) return nullptr;
  gds_qtree *copy = copy_of(record, record->layer_count, strips);
  std::vector<YRECT> grown;
  for (int i = 1; i <= record->layer_count; ++i) {
    YTILEPLANE *to = plane_of(copy, i);
    // Long runs of tiles of one data word go in together, the plane ordering
    // them; short runs one by one, the searches' grid laid out once at the end.
    constexpr size_t kRun = 64;
    void *word = nullptr;
    auto flush = [&] {
      if (grown.size() >= kRun) Ytile_add_many(to, grown.data(), static_cast<long>(grown.size()), word);
      else
        for (YRECT &r : grown) Ytile_add(to, &r, word);
      grown.clear();
    };
    each_solid(plane_of(record, i), [&](const YRECT &r, void *data) {
      if (data != word) flush(), word = data;
      grown.push_back({r.x1 - x_bloat[i], r.y1 - y_bloat[i], r.x2 + x_bloat[i], r.y2 + y_bloat[i]});
    });
    flush();
    Ytile_build_lookup(to);
  }
  return copy;
}

gds_qtree *gds_merge_tiles(const gds_qtree *record, const int *selected, int strips) {
  if (!record || !record->tiles) return nullptr;
  gds_qtree *copy = copy_of(record, 1, strips);
  YTILEPLANE *to = plane_of(copy, 1);
  for (int i = 1; i <= record->layer_count; ++i)
    if (selected[i]) each_solid(plane_of(record, i), [&](YRECT r, void *data) { Ytile_add(to, &r, data); });
  return copy;
}
