// Whether a subnet's targets lie in a small pocket of the contours that no
// move of the search can leave: a flood out from the targets over every
// tile that some move of the search could enter, given up after a hundred
// tiles.  The search proper explores all it can reach from the sources
// before it gives up, so a target walled in by the obstacles of a rerouting
// strategy costs a flood of all the sources reach; the flood from the
// target side stays in the pocket.
#include <array>
#include <cstdint>
#include <vector>

#include "maze.h"
#include "yrbtree.h"

namespace {

// Tiles met before the pocket counts as open: a target that is not walled
// in gives up here, at a small part of a search's cost.
constexpr int kMostPocketTiles = 100;
// Goal tiles beyond which no pocket is looked for (a global net's pins).
constexpr size_t kMostGoalTiles = 256;

struct Visit {
  int layer;
  YTILE *tile;
};

// The tiles met, each with its mark, open-addressed with room for all a
// flood within the limits meets.
class TileMarks {
 public:
  // The tile's mark, 0 when the tile is new.
  unsigned char &at(YTILE *t) {
    uint64_t a = reinterpret_cast<uintptr_t>(t);
    size_t i = static_cast<size_t>((a ^ (a >> 17)) * 0x9E3779B97F4A7C15ull >> 54);
    while (tiles_[i] && tiles_[i] != t) i = (i + 1) & (kSlots - 1);
    if (!tiles_[i]) tiles_[i] = t, marks_[i] = 0;
    return marks_[i];
  }

 private:
  static constexpr size_t kSlots = 1024;
  static_assert(kSlots > 2 * kMostGoalTiles + kMostPocketTiles + 1, "room for every tile a flood marks");
  std::array<YTILE *, kSlots> tiles_{};
  std::array<unsigned char, kSlots> marks_{};
};
constexpr unsigned char kSource = 1, kTarget = 2, kMet = 4;

// Every contour tile over the goals' rectangles (of which the search takes
// some as its start and end tiles); false when there are too many.
bool goal_tiles(YRBTREE *goals, std::vector<Visit> *out) {
  for (void *d = Yrbtree_enumerate(goals, 1); d; d = Yrbtree_enumerate(goals, 0)) {
    auto *g = static_cast<GOAL *>(d);
    YTILEPLANE *plane = tile_plane(PLANE_CONTOUR, g->layer);
    if (!plane) continue;
    YRECT area = g->rect;
    for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
      if (out->size() == kMostGoalTiles) return false;
      out->push_back({g->layer, t});
    }
  }
  return true;
}

bool frame_tile(const YTILEPLANE *plane, const YTILE *t) {
  return t == plane->left || t == plane->right || t == plane->bottom || t == plane->top;
}

}  // namespace

int fast_planes_hold_hop_strips(const std::vector<YTILEPLANE *> &contours) {
  const YRECT all = {-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF};
  auto holds = [&](YTILEPLANE *plane) {
    YRECT area = all;
    for (YTILE *t = plane ? Ytile_enumerate(plane, &area, nullptr) : nullptr; t; t = Ytile_enumerate(plane, &area, t))
      if (t->data && (static_cast<TILEDATA *>(t->data)->flags & TD_RIPUP)) return true;
    return false;
  };
  for (YTILEPLANE *plane : contours)
    if (holds(plane)) return 1;
  for (int l = 1; l <= router_tech()->nrouting; l++)
    if (holds(tile_plane(PLANE_REAL, l))) return 1;
  return 0;
}

int fast_targets_enclosed(MAZECTX *ctx) {
  RouterTech *tech = router_tech();
  std::vector<Visit> sources, open;
  if (!goal_tiles(ctx->sources, &sources) || !goal_tiles(ctx->targets, &open) || sources.empty() || open.empty())
    return 0;
  TileMarks marks;
  for (const Visit &v : sources) marks.at(v.tile) |= kSource;
  for (const Visit &v : open) {
    unsigned char &m = marks.at(v.tile);
    if (m & kSource) return 0;
    m |= kTarget | kMet;
  }
  const bool cross_obstacles =
      (rmodeG & RMODE_RELAXED_SEARCH) && (vmodeG & VMODE_CROSS_OBSTACLES) == VMODE_CROSS_OBSTACLES;
  // Whether some move of the search may enter the tile, by a wire or a via:
  // every refusal here is one that both make whatever the path.
  auto enterable = [&](YTILE *t, unsigned char mark) {
    auto *d = static_cast<TILEDATA *>(t->data);
    if (!d) return true;
    const int kind = d->flags;
    if (kind & TD_FAT_WIRE) return false;
    if (kind & TD_PIN) {
      if (!(kind & TD_NO_JOG) && !(mark & kTarget)) return false;
    } else if ((kind & (TD_OBS | TD_KEEPIN)) && !cross_obstacles) {
      return false;
    }
    return (tile_crossing_class(ctx, d) & 0x1) == 0;
  };
  int met = 0;
  bool open_pocket = false;
  // A tile met from the pocket: a source or a rip-up strip (which the search
  // hops over) ends the flood, an enterable tile joins the pocket.
  auto meet = [&](int layer, YTILE *t) {
    if (open_pocket || frame_tile(tile_plane(PLANE_CONTOUR, layer), t)) return;
    unsigned char &m = marks.at(t);
    if (m & kMet) return;
    m |= kMet;
    auto *d = static_cast<TILEDATA *>(t->data);
    if ((m & kSource) || (d && (d->flags & TD_RIPUP)) || ++met > kMostPocketTiles)
      open_pocket = true;
    else if (enterable(t, m))
      open.push_back({layer, t});
  };
  while (!open.empty() && !open_pocket) {
    const Visit v = open.back();
    open.pop_back();
    YTILEPLANE *plane = tile_plane(PLANE_CONTOUR, v.layer);
    YTILE *tile = v.tile;
    const double x1 = tile->x, y1 = tile->y, x2 = tile->tr->x, y2 = tile->rt->y;
    // The neighbours along the four sides, as the wire moves walk them.
    if (!frame_tile(plane, tile->bl))
      for (YTILE *n = tile->bl; n && n->y < y2; n = n->rt) meet(v.layer, n);
    if (!frame_tile(plane, tile->tr))
      for (YTILE *n = tile->tr; n && n->rt && n->rt->y > y1; n = n->lb) meet(v.layer, n);
    if (!frame_tile(plane, tile->lb))
      for (YTILE *n = tile->lb; n && n->x < x2; n = n->tr) meet(v.layer, n);
    if (!frame_tile(plane, tile->rt))
      for (YTILE *n = tile->rt; n && n->tr && n->tr->x > x1; n = n->bl) meet(v.layer, n);
    // The tiles a via from this one may land on, a layer up or down.
    YRECT r;
    Ytile_rect_orient(plane, tile, &r);
    r = {r.x1 - MAZE_EPS, r.y1 - MAZE_EPS, r.x2 + MAZE_EPS, r.y2 + MAZE_EPS};
    for (int z : {v.layer - 1, v.layer + 1}) {
      YTILEPLANE *other = z >= 1 && z <= tech->nrouting ? tile_plane(PLANE_CONTOUR, z) : nullptr;
      YRECT area = r;
      for (YTILE *u = other ? Ytile_enumerate(other, &area, nullptr) : nullptr; u && !open_pocket;
           u = Ytile_enumerate(other, &area, u))
        meet(z, u);
    }
  }
  return open_pocket ? 0 : 1;
}
