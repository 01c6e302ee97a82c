// The wide-wire store: per routing layer the uniform pin and wire areas
// whose spacing exceeds the layer's ordinary spacing, kept in rectangle quad
// trees so that the contour builder can bloat them again with the larger
// spacing.
#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "planes.h"
#include "structure.h"
#include "yhash.h"
#include "ymalloc.h"
#include "yquad.h"

FatStore *fatG;
YHASH *fat_insulatorsG;

namespace {

void entry_rect(YRECT *out, void *data, void *) { *out = static_cast<FatEntry *>(data)->rect; }

YQUADRECT **routing_trees() { return YVECTOR_CALLOC(1, router_tech()->nrouting, YQUADRECT *); }

// The store's part for pins or wires, made on first use.
YQUADRECT *fat_tree(bool pins, int layer) {
  if (!fatG) fatG = YCALLOC(1, FatStore);
  YQUADRECT **&trees = pins ? fatG->pins : fatG->wires;
  int &pool = pins ? fatG->pin_pool : fatG->wire_pool;
  if (!trees) {
    trees = routing_trees();
    pool = Ymalloc_blk_init(0, sizeof(FatEntry));
  }
  if (!trees[layer]) trees[layer] = Yquadrect_init(entry_rect, nullptr);
  return trees[layer];
}

FatEntry *fat_add(bool pins, const YRECT &rect, TILEDATA *data) {
  YQUADRECT *tree = fat_tree(pins, data->layer);
  auto *e = static_cast<FatEntry *>(Ymalloc_blk(pins ? fatG->pin_pool : fatG->wire_pool, sizeof(FatEntry)));
  e->rect = rect;
  e->data = data;
  Yquadrect_add(tree, e);
  return e;
}

void free_part(YQUADRECT **&trees, int &pool) {
  if (!trees) return;
  for (int l = 1; l <= router_tech()->nrouting; l++)
    if (trees[l]) Yquadrect_free(trees[l]);
  YVECTOR_FREE(trees, 1);
  trees = nullptr;
  Yfree_blk_fin(pool);
  pool = 0;
}

// A side of the area's spacing beyond the ordinary spacing of its direction.
bool wider_than_ordinary(YRECT *r, int layer, int net) {
  double sx = common_spacing(layer, 0, 0), sy = common_spacing(layer, 0, 0x10), s[4];
  spacing_table_rect(r, layer, net, s, 0);
  return s[0] > sx || s[1] > sy || s[2] > sx || s[3] > sy;
}

bool routed_net(TILEDATA *d) { return d && routing_netG && d->net == routing_netG; }

// Caller coordinates of an area the library gave in stored coordinates.
YRECT oriented(YTILEPLANE *plane, const YRECT &r) {
  return plane && plane->transposed ? YRECT{r.y1, r.x1, r.y2, r.x2} : r;
}

}  // namespace

int fat_pin_cmp(void *a, void *b) {
  if (a == b) return 1;
  auto *da = static_cast<TILEDATA *>(a), *db = static_cast<TILEDATA *>(b);
  bool insulators = !routed_net(da) && !routed_net(db);
  auto pin = [insulators](TILEDATA *d) {
    if (!d) return false;
    return (d->flags & TD_PIN) || (insulators && (d->flags & TD_INSULATOR) == TD_INSULATOR);
  };
  return pin(da) == pin(db);
}

int fat_metal_cmp(void *a, void *b) {
  if (a == b) return 1;
  auto metal = [](void *p) { return p && (static_cast<TILEDATA *>(p)->flags & TD_ROUTING); };
  return metal(a) == metal(b);
}

FatEntry *fatwire_tile_add(YRECT *rect, TILEDATA *data) { return fat_add(false, *rect, data); }

namespace {

// A bound on the narrower side of every uniform area that holds the tile:
// such an area only reaches past a side where every tile along that side is
// uniform with the tile, so where neither of two opposite sides lets it
// through, the tile's own extent across them bounds it.
double uniform_width_bound(YTILE *tile, YTILE_UNIFORM compare) {
  auto uniform = [&](YTILE *n) {
    return Ytile_in_plane(n) && (n->data == tile->data || compare(tile->data, n->data) == 1);
  };
  double right = tile->tr->x, top = tile->rt->y;
  bool open_top = true, open_right = true, open_bottom = true, open_left = true;
  for (YTILE *n = tile->rt;; n = n->bl) {
    open_top = open_top && uniform(n);
    if (n->x <= tile->x) break;
  }
  for (YTILE *n = tile->tr;; n = n->lb) {
    open_right = open_right && uniform(n);
    if (n->y <= tile->y) break;
  }
  for (YTILE *n = tile->lb; n->x < right; n = n->tr) open_bottom = open_bottom && uniform(n);
  for (YTILE *n = tile->bl; n->y < top; n = n->rt) open_left = open_left && uniform(n);
  double bound = INFINITY;
  if (!open_left && !open_right) bound = right - tile->x;
  if (!open_bottom && !open_top) bound = std::min(bound, top - tile->y);
  return bound;
}

}  // namespace

YHASH *fat_tile_process(YTILE *tile, YHASH *collection, int collect) {
  auto *d = static_cast<TILEDATA *>(tile->data);
  if (!d) return collection;
  int layer = d->layer;
  // Most wires are too narrow for any of their areas to be wide.
  if (spacing_ordinary_up_to(layer, d->net, uniform_width_bound(tile, fat_tile_cmp))) return collection;
  YTILEPLANE *plane = rtilesG[layer];
  YTILE_LUASTATE state = {nullptr};
  YRECT area, *r = nullptr;
  while ((r = Ytile_LUA_enum(tile, &area, r, &state, nullptr, fat_tile_cmp))) {
    YRECT a = oriented(plane, *r);
    if (!wider_than_ordinary(&a, layer, d->net)) continue;
    FatEntry *e = fatwire_tile_add(&a, d);
    fat_add_history(&a, layer, d->net, 0);
    if (collect) {
      if (!collection) collection = Yhash_init_pointer(4);
      Yhash_insert(collection, e, e);
    }
  }
  return collection;
}

namespace {

// Tiles whose data is wire to the uniformity test, and the tiles the whole
// rebuild asks for areas although the test takes them for clear.
bool wire_datum(void *d) { return d && fat_tile_cmp(d, nullptr) == 0; }
bool clear_but_asked(void *p) {
  auto *d = static_cast<TILEDATA *>(p);
  return d && !wire_datum(d) && !(d->flags & (TD_OBS | TD_KEEPIN | TD_RIPUP));
}

// The tiles that share a side with c, the plane's boundary tiles left out.
template <class Visit>
void tile_neighbours(YTILE *c, Visit visit) {
  YTILE *n;
  for (n = c->rt;; n = n->bl) {
    if (Ytile_in_plane(n)) visit(n);
    if (n->x <= c->x) break;
  }
  for (n = c->tr;; n = n->lb) {
    if (Ytile_in_plane(n)) visit(n);
    if (n->y <= c->y) break;
  }
  for (n = c->lb; n->x < c->tr->x; n = n->tr)
    if (Ytile_in_plane(n)) visit(n);
  for (n = c->bl; n->y < c->rt->y; n = n->rt)
    if (Ytile_in_plane(n)) visit(n);
}

// The largest uniform areas of the pin tiles that abut `start` and one
// another, in stored coordinates.  The plane cuts abutting pins into tiles
// as it likes, so such an area need not hold any one tile whole (the rails
// of two abutting rows, offset along the row, make one wider shape where
// both lie): the areas are found over the cells of the tiles' edges.
std::vector<YRECT> pin_group_areas(YTILE *start, std::unordered_set<YTILE *> &seen) {
  std::vector<YTILE *> group{start};
  seen.insert(start);
  for (size_t i = 0; i < group.size(); i++)
    tile_neighbours(group[i], [&](YTILE *n) {
      if (n->data && fat_pin_cmp(start->data, n->data) == 1 && seen.insert(n).second) group.push_back(n);
    });
  std::vector<double> xs, ys;
  for (YTILE *t : group) {
    xs.insert(xs.end(), {t->x, t->tr->x});
    ys.insert(ys.end(), {t->y, t->rt->y});
  }
  for (auto *v : {&xs, &ys}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  const size_t nx = xs.size() - 1, ny = ys.size() - 1;
  std::vector<char> in(nx * ny, 0);  // cell (i, j) lies in a tile of the group
  auto at = [](const std::vector<double> &v, double c) {
    return size_t(std::lower_bound(v.begin(), v.end(), c) - v.begin());
  };
  for (YTILE *t : group)
    for (size_t j = at(ys, t->y); j < at(ys, t->rt->y); j++)
      for (size_t i = at(xs, t->x); i < at(xs, t->tr->x); i++) in[j * nx + i] = 1;
  auto row_in = [&](size_t j, size_t i1, size_t i2) {
    for (size_t i = i1; i < i2; i++)
      if (!in[j * nx + i]) return false;
    return true;
  };
  // Every band of rows, and in it every run of columns filled from the
  // band's bottom to its top that the rows beside the band do not fill.
  std::vector<YRECT> areas;
  std::vector<char> column(nx);
  for (size_t j1 = 0; j1 < ny; j1++) {
    column.assign(nx, 1);
    for (size_t j2 = j1 + 1; j2 <= ny; j2++) {
      for (size_t i = 0; i < nx; i++) column[i] = column[i] && in[(j2 - 1) * nx + i];
      for (size_t i1 = 0; i1 < nx;) {
        if (!column[i1]) {
          i1++;
          continue;
        }
        size_t i2 = i1;
        while (i2 < nx && column[i2]) i2++;
        if (!(j1 > 0 && row_in(j1 - 1, i1, i2)) && !(j2 < ny && row_in(j2, i1, i2)))
          areas.push_back({xs[i1], ys[j1], xs[i2], ys[j2]});
        i1 = i2;
      }
    }
  }
  return areas;
}

}  // namespace

void fat_pin_lua() {
  if (fatG) free_fat_data(1, 1);
  RouterTech *t = router_tech();
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int l = 1; l <= t->nrouting; l++) {
    YTILEPLANE *plane = rtilesG[l];
    std::unordered_set<YTILE *> seen;
    for (YTILE *tile = Ytile_enumerate(plane, &all, nullptr); tile; tile = Ytile_enumerate(plane, &all, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d || !(d->flags & TD_PIN) || seen.count(tile)) continue;
      // Each area once for every pin datum of the tiles it meets.
      for (const YRECT &stored : pin_group_areas(tile, seen)) {
        YRECT a = oriented(plane, stored), q = a;
        std::set<TILEDATA *> data;
        for (YTILE *m = Ytile_enumerate(plane, &q, nullptr); m; m = Ytile_enumerate(plane, &q, m)) {
          auto *md = static_cast<TILEDATA *>(m->data);
          if (md && (md->flags & TD_PIN) && data.insert(md).second && wider_than_ordinary(&a, l, md->net))
            fat_add(true, a, tiledata(md->flags, l, md->net));
        }
      }
    }
  }
  vmodeG &= ~VMODE_PIN_FAT_STALE;
}

namespace {

using AreaKey = std::tuple<double, double, double, double, TILEDATA *>;
AreaKey key_of(const FatEntry &e) { return {e.rect.x1, e.rect.y1, e.rect.x2, e.rect.y2, e.data}; }

}  // namespace

bool fat_wires_update(int layer, const std::vector<YRECT> &changes, std::vector<FatEntry> &gone,
                      std::vector<FatEntry> &came) {
  YTILEPLANE *plane = rtilesG[layer];
  const double eps = router_tech()->eps;
  YQUADRECT *tree = fatG && fatG->wires ? fatG->wires[layer] : nullptr;
  // The tiles whose areas are found again: those the changes meet, those
  // of every area the changes meet (its maximality may have changed) and
  // those of every area found on the way; found as the whole rebuild finds
  // them.  The other areas meet no change: they stay.
  std::vector<YTILE *> tiles;
  std::unordered_set<YTILE *> seen;
  bool asked_clear = false;
  auto take = [&](YTILE *t) {
    if (clear_but_asked(t->data)) asked_clear = true;
    if (wire_datum(t->data) && seen.insert(t).second) tiles.push_back(t);
  };
  auto take_in = [&](YRECT w) {
    for (YTILE *t = Ytile_enumerate(plane, &w, nullptr); t; t = Ytile_enumerate(plane, &w, t)) take(t);
  };
  // A change also joins the tiles beside it into tiles that reach past it:
  // the areas that held the tiles joined meet those.
  std::vector<YRECT> windows;
  for (const YRECT &c : changes) {
    windows.push_back({c.x1 - eps, c.y1 - eps, c.x2 + eps, c.y2 + eps});
    take_in(windows.back());
  }
  // An area that meets a change may hold none of the tiles the change
  // meets, only tiles beside them.
  const size_t near = tiles.size();
  for (size_t i = 0; i < near; i++) {
    YRECT r;
    Ytile_rect_orient(plane, tiles[i], &r);
    windows.push_back(r);
    tile_neighbours(tiles[i], take);
  }
  std::unordered_set<FatEntry *> dropped;
  for (const YRECT &w : windows)
    for (void *v = tree ? Yquadrect_enumerate(tree, &w, 1) : nullptr; v; v = Yquadrect_enumerate(tree, &w, 0))
      if (dropped.insert(static_cast<FatEntry *>(v)).second) take_in(static_cast<FatEntry *>(v)->rect);
  // A clear tile's areas reach over space: only the whole rebuild finds them.
  if (asked_clear) return false;
  std::set<AreaKey> went, kept;
  for (FatEntry *e : dropped) {
    went.insert(key_of(*e));
    _Yquadrect_delete(tree, e);
    Yfree_blk(fatG->wire_pool, e);
  }
  // An area found again from a tile whose other areas stay is there
  // already; only an area not there yet brings its tiles in.
  std::unordered_set<FatEntry *> added;
  std::set<AreaKey> found;
  for (size_t i = 0; i < tiles.size() && !asked_clear; i++) {
    YHASH *collected = fat_tile_process(tiles[i], nullptr, 1);
    std::vector<FatEntry *> fresh;
    void *k = nullptr;
    for (void *v = collected ? Yhash_enumeratek(collected, &k, 1) : nullptr; v; v = Yhash_enumeratek(collected, &k, 0))
      fresh.push_back(static_cast<FatEntry *>(v));
    if (collected) Yhash_free(collected);
    // The store holds every entry found, so it exists once one is.
    tree = fresh.empty() ? nullptr : fatG->wires[layer];
    for (FatEntry *e : fresh) {
      const AreaKey key = key_of(*e);
      bool twice = found.count(key) > 0;
      for (void *v = twice ? nullptr : Yquadrect_enumerate(tree, &e->rect, 1); v && !twice;
           v = Yquadrect_enumerate(tree, &e->rect, 0))
        twice = v != e && !added.count(static_cast<FatEntry *>(v)) && key_of(*static_cast<FatEntry *>(v)) == key;
      if (twice) {
        if (!found.count(key)) kept.insert(key);
        _Yquadrect_delete(tree, e);
        Yfree_blk(fatG->wire_pool, e);
        continue;
      }
      added.insert(e);
      found.insert(key);
      take_in(e->rect);
    }
  }
  if (asked_clear) return false;
  auto entry = [](const AreaKey &a) {
    return FatEntry{{std::get<0>(a), std::get<1>(a), std::get<2>(a), std::get<3>(a)}, std::get<4>(a)};
  };
  for (const AreaKey &a : went)
    if (!found.count(a) && !kept.count(a)) gone.push_back(entry(a));
  for (const AreaKey &a : found)
    if (!went.count(a)) came.push_back(entry(a));
  return true;
}

void free_fat_data(int pins, int wires) {
  if (!fatG) return;
  if (pins) free_part(fatG->pins, fatG->pin_pool);
  if (wires) free_part(fatG->wires, fatG->wire_pool);
  if (!fatG->pins && !fatG->wires) {
    YFREE(fatG);
    fatG = nullptr;
  }
}

int fat_single_tile_delete(int net, int layer, YRECT *rect) {
  if (!fatG || !fatG->wires || layer < 1 || layer > router_tech()->nrouting || !fatG->wires[layer]) return 0;
  struct Match {
    int net;
    YRECT rect;
  } m = {net, *rect};
  auto match = [](void *data, void *context) {
    auto *e = static_cast<FatEntry *>(data);
    auto *c = static_cast<Match *>(context);
    bool same = e->data->net == c->net && e->rect.x1 == c->rect.x1 && e->rect.y1 == c->rect.y1 &&
                e->rect.x2 == c->rect.x2 && e->rect.y2 == c->rect.y2;
    return same ? 0 : 1;
  };
  auto release = [](void *data, void *) { Yfree_blk(fatG->wire_pool, data); };
  return _Yquadrect_delete(fatG->wires[layer], rect, 0, release, &m, match);
}

void fat_wires_take(int net, int layer, const YRECT &rect, std::vector<LayerArea> *taken) {
  YQUADRECT *tree = fatG && fatG->wires && layer >= 1 && layer <= router_tech()->nrouting ? fatG->wires[layer] : nullptr;
  if (!tree) return;
  auto overlaps = [](const YRECT &a, const YRECT &b) {
    return std::min(a.x2, b.x2) - std::max(a.x1, b.x1) > 0 && std::min(a.y2, b.y2) - std::max(a.y1, b.y1) > 0;
  };
  std::vector<YRECT> found;
  for (void *v = Yquadrect_enumerate(tree, &rect, 1); v; v = Yquadrect_enumerate(tree, &rect, 0)) {
    const auto *e = static_cast<FatEntry *>(v);
    if (e->data->net == net && overlaps(e->rect, rect)) found.push_back(e->rect);
  }
  for (YRECT a : found) {
    fat_single_tile_delete(net, layer, &a);
    fat_add_history(&a, layer, net, 1);
    taken->push_back({layer, a});
  }
}

void fat_wires_retake(int net, const LayerArea &taken) {
  YTILEPLANE *real = rtilesG[taken.layer];
  YRECT area = taken.area;
  std::vector<YTILE *> kept;
  for (YTILE *t = Ytile_enumerate(real, &area, nullptr); t; t = Ytile_enumerate(real, &area, t)) {
    const auto *d = static_cast<TILEDATA *>(t->data);
    if (d && d->net == net && !(d->flags & 0xff & (TD_OBS | TD_KEEPIN)) && !(d->flags & TD_RIPUP)) kept.push_back(t);
  }
  for (YTILE *t : kept) fat_tile_process(t, nullptr, 0);
}

void fat_wires_delete_area(const YRECT &area) {
  if (!fatG || !fatG->wires) return;
  auto release = [](void *data, void *) { Yfree_blk(fatG->wire_pool, data); };
  for (int layer = 1; layer <= router_tech()->nrouting; layer++)
    if (fatG->wires[layer]) _Yquadrect_delete(fatG->wires[layer], &area, 0, release, nullptr, nullptr);
}

YRECT *fat_tile_enum2(YTILE *tile, YRECT *out, YRECT *previous, FatEnumContext *context) {
  auto *d = static_cast<TILEDATA *>(tile->data);
  if (d && (d->flags & 0x6c0)) {
    if (previous) return nullptr;
    Ytile_rect(tile, out);
    return out;
  }
  if (context->whole) {  // the tile itself came last
    context->whole = 0;
    return nullptr;
  }
  YTILE_UNIFORM test = (context->mode & 0x2) ? fat_pin_cmp : (context->mode & 0x4) ? fat_metal_cmp : fat_tile_cmp;
  if (context->mode & 0x1)
    return Ytile_LUA_enum_overlapping(tile, out, previous, &context->state, &context->area, test);
  YRECT *r = Ytile_LUA_enum(tile, out, previous, &context->state, nullptr, test);
  if (!r && !previous) {
    Ytile_rect(tile, out);
    context->whole = 1;
    return out;
  }
  return r;
}
