// Tile operations on the router's planes: creating (merging, without
// merging, behind existing tiles, epsilon-cleaned), finding, deleting by
// area, net and flag class, and vias as tiles.
#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>
#include <vector>

#include "planes.h"
#include "rules.h"
#include "ymalloc.h"

extern YTILEPLANE *scratch_planeG;
SavedTile *save_tileG;
int save_tile_allocG;

namespace {

constexpr double kTiny = 0.00001;
void *const kMarker = reinterpret_cast<void *>(1);

// The plane of a kind and the rectangle as that plane takes it: the
// exchanged kinds get x and y swapped.
YTILEPLANE *select_plane(int kind, int layer, const YRECT *in, YRECT *out) {
  *out = *in;
  if (kind == PLANE_VTEMP || kind == PLANE_VTEMP2) *out = {in->y1, in->x1, in->y2, in->x2};
  return tile_plane(kind, layer);
}

TILEDATA *data_of(YTILE *t) { return static_cast<TILEDATA *>(t->data); }

TILEDATA *record_or_space(int flags, int layer, int net) {
  return flags ? tiledata(flags, layer, net) : nullptr;
}

using TilePredicate = std::function<bool(TILEDATA *)>;

// The first non-space tile in the area that the predicate accepts.
YTILE *first_match(YTILEPLANE *plane, YRECT *area, const TilePredicate &accept) {
  for (YTILE *t = Ytile_enumerate(plane, area, nullptr); t; t = Ytile_enumerate(plane, area, t))
    if (t->data && accept(data_of(t))) return t;
  return nullptr;
}

void save_tile(int n, const YRECT &rect, TILEDATA *data) {
  if (n >= save_tile_allocG) {
    int capacity = save_tile_allocG ? 2 * save_tile_allocG : 1;
    while (capacity <= n) capacity *= 2;
    auto *grown = YCALLOC(capacity, SavedTile);
    for (int i = 0; i < save_tile_allocG; i++) grown[i] = save_tileG[i];
    if (save_tileG) Ymalloc_free(save_tileG);
    save_tileG = grown;
    save_tile_allocG = capacity;
  }
  save_tileG[n] = {rect, data};
}

// Deletes the matching tiles overlapping the area, whole tiles, restarting
// the walk after each deletion.  After `batch_after` deletions (0: never,
// kAtOnce: from the start) the remaining matches are collected in one walk
// (at most `limit` of them, 0: no limit) and deleted by their centre points;
// a full batch resumes the one-by-one loop.  A whole tile deleted leaves
// every other tile as it was, so the matches are the same either way.
constexpr int kAtOnce = -1;
void delete_matching(YTILEPLANE *plane, YRECT *area, const TilePredicate &accept, int batch_after, int limit) {
  for (int count = 0;;) {
    YTILE *t;
    if (batch_after != kAtOnce) {
      t = first_match(plane, area, accept);
      if (!t) return;
      Ytile_delete(plane, t);
      if (!batch_after || ++count < batch_after) continue;
    }
    int n = 0;
    YRECT r;
    for (t = Ytile_enumerate(plane, area, nullptr); t && !(limit && n >= limit); t = Ytile_enumerate(plane, area, t))
      if (t->data && accept(data_of(t))) {
        Ytile_rect_orient(plane, t, &r);
        save_tile(n++, r, data_of(t));
      }
    for (int i = 0; i < n; i++) {
      const YRECT &s = save_tileG[i].rect;
      YTILE *at = Ytile_find(plane, (s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2);
      if (at && at->data == save_tileG[i].data) Ytile_delete(plane, at);
    }
    if (!(limit && n >= limit)) return;
    count = 0;
  }
}

// A via part placed at (x, y): only the corner is snapped, the size stays exact.
YRECT place_part(const ViaRectangle &r, double x, double y) {
  double x1 = Yscale_remove_epsilon(x + r.x1), y1 = Yscale_remove_epsilon(y + r.y1);
  return {x1, y1, x1 + (r.x2 - r.x1), y1 + (r.y2 - r.y1)};
}

void create_part(int kind, int layer, YRECT rect, int net, int flags, int behind) {
  if (behind)
    epstile_create_back(kind, layer, &rect, net, flags, TD_METAL);
  else
    epstile_create(kind, layer, &rect, net, flags);
}

// Snaps the four sides in place; false when the result is degenerate.
bool snap_rect(YRECT *rect) {
  rect->x1 = Yscale_remove_epsilon(rect->x1);
  rect->y1 = Yscale_remove_epsilon(rect->y1);
  rect->x2 = Yscale_remove_epsilon(rect->x2);
  rect->y2 = Yscale_remove_epsilon(rect->y2);
  return rect->x2 - rect->x1 >= kTiny && rect->y2 - rect->y1 >= kTiny;
}

// Paints the rectangle (in the plane's terms) with the record wherever the
// plane holds no tile that keeps it behind; 1 when anything was painted.
int paint_behind(YTILEPLANE *plane, YRECT &r, TILEDATA *record, int mode, int net, int ignore) {
  YRECT tr;
  bool blocked = false;
  for (YTILE *t = Ytile_enumerate(plane, &r, nullptr); t; t = Ytile_enumerate(plane, &r, t)) {
    TILEDATA *d = data_of(t);
    if (!d || (d->flags & ignore)) continue;
    bool blocks = (mode & 0x1) || d->net == net || (!(mode & TILE_BACK_OWN_NET) && (d->flags & TD_BLOCKS_BEHIND)) ||
                  ((mode & 0x2) && (umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(d->net, net));
    if (!blocks) continue;
    if (!blocked) Ytile_add(scratch_planeG, &r, kMarker);
    blocked = true;
    Ytile_rect_orient(plane, t, &tr);
    Ytile_add(scratch_planeG, &tr, nullptr);
  }
  // Nothing in the way of a proper rectangle: the free part is all of it.
  if (!blocked && r.x1 < r.x2 && r.y1 < r.y2) {
    Ytile_add(plane, &r, record);
    return 1;
  }
  if (!blocked) Ytile_add(scratch_planeG, &r, kMarker);
  int added = 0;
  std::vector<YRECT> free_parts;
  for (YTILE *t = Ytile_enumerate(scratch_planeG, &r, nullptr); t; t = Ytile_enumerate(scratch_planeG, &r, t))
    if (t->data) {
      Ytile_rect(t, &tr);
      free_parts.push_back(tr);
    }
  for (YRECT &part : free_parts) {
    Ytile_add(plane, &part, record);
    added = 1;
  }
  Ytile_empty(scratch_planeG);
  return added;
}

// A paint held back by an open batch: behind others when `behind`.
struct QueuedPaint {
  YRECT rect;  // in the plane's terms
  TILEDATA *record;
  bool behind;
  int mode, net, ignore;
};
// The open batch, or null: each plane's paints in their order.
using PlanePaints = std::vector<std::pair<YTILEPLANE *, std::vector<QueuedPaint>>>;
PlanePaints *batchG;
size_t batch_lastG;  // the batch's entry of the plane painted last
bool batch_dropsG;   // the open batch drops overpaints
size_t batch_heldG;  // the paints it holds
// One that drops overpaints is made as far as it goes at this many paints:
// held whole, the contours of a wide area would take more memory than the
// plane.
constexpr size_t kMostHeld = 1 << 14;

void play_batch();

void queue_paint(YTILEPLANE *plane, const QueuedPaint &paint) {
  PlanePaints &b = *batchG;
  if (batch_lastG >= b.size() || b[batch_lastG].first != plane) {
    batch_lastG = 0;
    while (batch_lastG < b.size() && b[batch_lastG].first != plane) batch_lastG++;
    if (batch_lastG == b.size()) b.emplace_back(plane, std::vector<QueuedPaint>());
  }
  b[batch_lastG].second.push_back(paint);
  if (++batch_heldG == kMostHeld && batch_dropsG) play_batch();
}

// Makes the open batch's paints, leaving the batch open and empty.  Each
// plane's paints keep their order, so every plane ends as if they had been
// made one by one; a plane at a time keeps its tiles in the cache.  Whatever
// reads or changes the planes otherwise comes after it.
void play_batch() {
  if (!batchG || batchG->empty()) return;
  PlanePaints batch;
  batch.swap(*batchG);
  batch_lastG = 0;
  batch_heldG = 0;
  struct Rect {
    size_t operator()(const YRECT &r) const {
      size_t h = 0;
      for (double v : {r.x1, r.y1, r.x2, r.y2}) h = h * 1000003u ^ std::hash<double>()(v);
      return h;
    }
    bool operator()(const YRECT &a, const YRECT &b) const {
      return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    }
  };
  std::unordered_set<YRECT, Rect, Rect> later;
  std::vector<char> dropped;
  for (auto &[plane, paints] : batch) {
    // Whatever a paint leaves under a later paint of the same rectangle,
    // that paint replaces.
    dropped.assign(paints.size(), 0);
    if (batch_dropsG) {
      later.clear();
      for (size_t i = paints.size(); i-- > 0;)
        if (!paints[i].behind && !later.insert(paints[i].rect).second) dropped[i] = 1;
    }
    for (size_t i = 0; i < paints.size(); i++) {
      if (dropped[i]) continue;
      QueuedPaint &q = paints[i];
      if (q.behind)
        paint_behind(plane, q.rect, q.record, q.mode, q.net, q.ignore);
      else
        Ytile_add(plane, &q.rect, q.record);
    }
  }
}

}  // namespace

int tile_batch_open(int drop_overpaints) {
  if (batchG) return 0;
  batchG = new PlanePaints;
  batch_dropsG = drop_overpaints != 0;
  return 1;
}

void tile_batch_close() {
  play_batch();
  delete batchG;
  batchG = nullptr;
  batch_dropsG = false;
}

int tile_create(int kind, int layer, YRECT *rect, int net, int flags) {
  YRECT r;
  YTILEPLANE *plane = select_plane(kind, layer, rect, &r);
  if (batchG && plane) {
    queue_paint(plane, {r, record_or_space(flags, layer, net), false, 0, 0, 0});
    return 0;
  }
  return Ytile_add(plane, &r, record_or_space(flags, layer, net));
}

int tile_fast_create(int kind, int layer, YRECT *rect, int net, int flags) {
  play_batch();
  YRECT r;
  YTILEPLANE *plane = select_plane(kind, layer, rect, &r);
  return Ytile_add_no_merge(plane, &r, record_or_space(flags, layer, net));
}

int tile_create_many(int kind, int layer, const YRECT *rects, long count, int net, int flags) {
  play_batch();
  YTILEPLANE *plane = tile_plane(kind, layer);
  if (!plane) return 1;
  void *record = record_or_space(flags, layer, net);
  if (kind != PLANE_VTEMP && kind != PLANE_VTEMP2) return Ytile_add_many(plane, rects, count, record);
  std::vector<YRECT> swapped(static_cast<size_t>(std::max(count, 0L)));
  for (long i = 0; i < count; i++) select_plane(kind, layer, &rects[i], &swapped[static_cast<size_t>(i)]);
  return Ytile_add_many(plane, swapped.data(), count, record);
}

YTILE *tile_create_get(int kind, int layer, YRECT *rect, int net, int flags) {
  tile_create(kind, layer, rect, net, flags);
  play_batch();
  if (!flags) return nullptr;
  YRECT r;
  YTILEPLANE *plane = select_plane(kind, layer, rect, &r);
  TILEDATA *d = tiledata(flags, layer, net);
  return first_match(plane, &r, [d](TILEDATA *t) { return t == d; });
}

int tile_create_back(int mode, int kind, int layer, YRECT *rect, int net, int flags, int ignore) {
  YRECT r;
  YTILEPLANE *plane = select_plane(kind, layer, rect, &r);
  if (!plane) return 0;
  TILEDATA *record = record_or_space(flags, layer, net);
  if (batchG) {
    queue_paint(plane, {r, record, true, mode, net, ignore});
    return 0;
  }
  return paint_behind(plane, r, record, mode, net, ignore);
}

void tile_send_back(YTILEPLANE *plane, int, YRECT *rect, int, int marker) {
  play_batch();
  if (!plane) return;
  void *word = marker ? kMarker : nullptr;
  bool occupied = false;
  YRECT tr;
  for (YTILE *t = Ytile_enumerate(plane, rect, nullptr); t; t = Ytile_enumerate(plane, rect, t)) {
    if (!t->data) continue;
    if (!occupied) Ytile_add(scratch_planeG, rect, kMarker);
    occupied = true;
    Ytile_rect_orient(plane, t, &tr);
    Ytile_add(scratch_planeG, &tr, nullptr);
  }
  if (!occupied) {
    Ytile_add(plane, rect, word);
    return;
  }
  std::vector<YRECT> free_parts;
  for (YTILE *t = Ytile_enumerate(scratch_planeG, rect, nullptr); t; t = Ytile_enumerate(scratch_planeG, rect, t))
    if (t->data) {
      Ytile_rect(t, &tr);
      free_parts.push_back(tr);
    }
  for (YRECT &part : free_parts) Ytile_add(plane, &part, word);
  Ytile_empty(scratch_planeG);
}

YTILE *tile_get(int kind, int layer, YRECT *rect, TILEDATA *data) {
  play_batch();
  YRECT r;
  YTILEPLANE *plane = select_plane(kind, layer, rect, &r);
  if (!plane || !data) return nullptr;
  return first_match(plane, &r, [data](TILEDATA *d) { return d->net == data->net; });
}

YTILE *tile_get_equiv(int kind, int layer, YRECT *rect, int net) {
  play_batch();
  YRECT r;
  YTILEPLANE *plane = select_plane(kind, layer, rect, &r);
  if (!plane) return nullptr;
  return first_match(plane, &r, [net](TILEDATA *d) {
    return d->net != 0 && (d->net == net || ((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(d->net, net)));
  });
}

YTILE *tile_get_best(int kind, int layer, YRECT *rect, TILEDATA *data) {
  play_batch();
  YRECT r;
  YTILEPLANE *plane = select_plane(kind, layer, rect, &r);
  if (!plane || !data) return nullptr;
  // Tiles that only touch the rectangle count too: walk a slightly larger area.
  YRECT walk = {r.x1 - kTiny, r.y1 - kTiny, r.x2 + kTiny, r.y2 + kTiny}, tr;
  double best = -YTILE_MAX;
  YTILE *found = nullptr;
  for (YTILE *t = Ytile_enumerate(plane, &walk, nullptr); t; t = Ytile_enumerate(plane, &walk, t)) {
    if (!t->data || data_of(t)->net != data->net) continue;
    Ytile_rect_orient(plane, t, &tr);
    double w = std::min(tr.x2, r.x2) - std::max(tr.x1, r.x1);
    if (w < 0) continue;
    double h = std::min(tr.y2, r.y2) - std::max(tr.y1, r.y1);
    if (h < 0) continue;
    double score = std::fabs(w) < kTiny ? h : w * h;
    if (score > best) best = score, found = t;
  }
  return found;
}

void tile_delete_area(int kind, int layer, YRECT *rect, int net, int flags, int mode) {
  play_batch();
  YRECT r;
  YTILEPLANE *plane = select_plane(kind, layer, rect, &r);
  if (!plane || !flags) return;
  if (flags == -1)
    delete_matching(plane, &r, [net](TILEDATA *d) { return net == -1 ? d->net != 0 : d->net == net; }, 40, 0);
  else if (net != -1) {
    TILEDATA *record = tiledata(flags, layer, net);
    delete_matching(plane, &r, [record](TILEDATA *d) { return d == record; }, 0, 0);
  } else if (mode)
    delete_matching(plane, &r, [flags](TILEDATA *d) { return (d->flags & flags) != 0; }, 40, 0x80000);
  else
    delete_matching(plane, &r, [flags](TILEDATA *d) { return d->flags == flags; }, 0, 0);
}

int tile_delete_area_bounds(int kind, int layer, YRECT *rect, int net, int flags, YTILEPLANE **planes) {
  play_batch();
  YRECT r, tr;
  YTILEPLANE *plane = select_plane(kind, layer, rect, &r);
  if (!plane || !planes) return 0;
  unsigned char option = plane->flag;
  plane->flag = 0;
  TILEDATA *record = flags == -1 || net == -1 ? nullptr : tiledata(flags, layer, net);
  auto accept = [&](TILEDATA *d) {
    if (flags == -1) return (net == -1 ? d->net != 0 : d->net == net) && !(d->flags & TD_OBS);
    if (net == -1) return d->flags == flags;
    return d == record;
  };
  bool matched = false;
  for (YTILE *t = Ytile_enumerate(plane, &r, nullptr); t; t = Ytile_enumerate(plane, &r, t)) {
    if (!t->data || !accept(data_of(t))) continue;
    if (!planes[layer]) {
      planes[layer] = _Ytile_init(nullptr, 0, 20, 0);
      planes[layer]->layer = layer;
    }
    Ytile_rect_orient(plane, t, &tr);
    Ytile_add(planes[layer], &tr, kMarker);
    matched = true;
  }
  if (matched) {
    std::vector<YRECT> cleared;
    for (YTILE *t = Ytile_enumerate(planes[layer], &r, nullptr); t; t = Ytile_enumerate(planes[layer], &r, t))
      if (t->data) {
        Ytile_rect(t, &tr);
        cleared.push_back(tr);
      }
    for (YRECT &c : cleared) Ytile_add(plane, &c, nullptr);
  }
  plane->flag = option;
  return matched ? 1 : 0;
}

// The net's routing (every net's for net 0) and its tiles of the flags in
// `mask`.
static auto routing_of(int mask, int net) {
  return [mask, net](const TILEDATA *d) { return (net == 0 || d->net == net) && ((d->flags & TD_ROUTING) || (d->flags & mask)); };
}

void tile_delete_routing(YTILEPLANE *plane, YRECT *rect, int mask, int net) {
  play_batch();
  if (!plane) return;
  delete_matching(plane, rect, routing_of(mask, net), kAtOnce, 0);
}

void tile_clip_routing(YTILEPLANE *plane, const YRECT &rect, int mask, int net) {
  tile_clear_area(plane, rect, true, routing_of(mask, net));
}

int epstile_create(int kind, int layer, YRECT *rect, int net, int flags) {
  if (!snap_rect(rect)) return 0;
  return tile_create(kind, layer, rect, net, flags);
}

int epstile_create_back(int kind, int layer, YRECT *rect, int net, int flags, int ignore) {
  if (!snap_rect(rect)) return 0;
  return tile_create_back(0, kind, layer, rect, net, flags, ignore);
}

void _create_via(int kind, RouterVia *via, double x, double y, int net, int behind) {
  if (!via) return;
  create_part(kind, via->lower, place_part(via->lower_rect, x, y), net, TD_VIA, behind);
  create_part(kind, via->upper, place_part(via->upper_rect, x, y), net, TD_VIA, behind);
  RouterTech *t = router_tech();
  if (via->flags & RVIA_PATTERN) {
    ViaRectangle part;
    for (const char *name = Yreadpar_via_geometry(via->name, &part.x1, &part.y1, &part.x2, &part.y2, 1); name;
         name = Yreadpar_via_geometry(via->name, &part.x1, &part.y1, &part.x2, &part.y2, 0)) {
      int id = Yreadpar_layer2id(name);
      if (id < 1 || id > t->nlayers) continue;
      int layer = t->layer_index[id];
      int flags = (t->layer_type[layer] & YLAYER_CUT) ? ((TD_VIA + via->ordinal) | TD_UNDERSIZED) : TD_VIA;
      create_part(kind, layer, place_part(part, x, y), net, flags, behind);
    }
    return;
  }
  YRECT cut = place_part(via->cut_rect, x, y);
  epstile_create(kind, via->cut, &cut, net, TD_VIA + via->ordinal);
}

void create_via(int kind, int layer_a, int layer_b, double x, double y, int net) {
  RouterTech *t = router_tech();
  int lower = std::min(layer_a, layer_b);
  if (!t || lower < 1 || lower > t->nrouting || t->up_via_count[lower] < 1) return;
  _create_via(kind, t->up_vias[lower][1], x, y, net, 0);
}

int remove_rect_epsilon(YRECT *rect) {
  double x1 = Yscale_remove_epsilon(rect->x1), y1 = Yscale_remove_epsilon(rect->y1);
  double x2 = Yscale_remove_epsilon(x1 + (rect->x2 - rect->x1));
  double y2 = Yscale_remove_epsilon(y1 + (rect->y2 - rect->y1));
  *rect = {x1, y1, x2, y2};
  return (x2 - x1 < 0.00001 || y2 - y1 < 0.00001) ? 1 : 0;
}

namespace {

bool overlaps(const YRECT &a, const YRECT &b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

// The parts of r outside the area, as up to four rectangles.
void outside_parts(const YRECT &r, const YRECT &a, std::vector<YRECT> &out) {
  const double y1 = std::max(r.y1, a.y1), y2 = std::min(r.y2, a.y2);
  if (r.y2 > a.y2) out.push_back({r.x1, a.y2, r.x2, r.y2});
  if (r.y1 < a.y1) out.push_back({r.x1, r.y1, r.x2, a.y1});
  if (r.x1 < a.x1) out.push_back({r.x1, y1, a.x1, y2});
  if (r.x2 > a.x2) out.push_back({a.x2, y1, r.x2, y2});
}

}  // namespace

bool tile_clear_area(YTILEPLANE *plane, const YRECT &area, bool truncate, const std::function<bool(const TILEDATA *)> &take) {
  play_batch();
  if (!plane) return false;
  YRECT a = area;
  // The tiles that go, and, for painting the plane again, the tiles under
  // the area that stay (or the parts of them outside it).  The tiles that
  // go are kept only while they may yet be painted as space: once they
  // reach a quarter of the plane it is painted again from what stays, and
  // only their count is wanted.
  const bool logged = plane->history_on && plane->history;
  long doomed_count = 0;
  std::vector<YRECT> doomed, kept;
  std::vector<void *> kept_data;
  std::vector<YRECT> outside;
  // What of a tile stays: all of it, unless it is taken and lies in the
  // area; then, truncating, its parts outside the area.
  auto stays = [&](YTILE *t, const YRECT &r, bool taken) {
    if (!taken || !overlaps(r, area)) {
      kept.push_back(r), kept_data.push_back(t->data);
    } else if (truncate) {
      outside.clear();
      outside_parts(r, area, outside);
      for (const YRECT &o : outside) kept.push_back(o), kept_data.push_back(t->data);
    }
  };
  for (YTILE *t = Ytile_enumerate(plane, &a, nullptr); t; t = Ytile_enumerate(plane, &a, t)) {
    if (!t->data) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    const bool taken = take(data_of(t));
    stays(t, r, taken);
    if (!taken) continue;
    if (truncate) {
      r = {std::max(r.x1, area.x1), std::max(r.y1, area.y1), std::min(r.x2, area.x2), std::min(r.y2, area.y2)};
      if (r.x2 <= r.x1 || r.y2 <= r.y1) continue;
    }
    doomed_count++;
    if (logged || doomed_count * 4 < plane->tiles)
      doomed.push_back(r);
    else if (!doomed.empty())
      std::vector<YRECT>().swap(doomed);
  }
  if (!doomed_count) return false;
  if (logged || doomed_count * 4 < plane->tiles) {
    Ytile_add_many(plane, doomed.data(), static_cast<long>(doomed.size()), nullptr);
    return true;
  }
  // Most of the plane goes: it is painted again from what stays, which
  // gives the same tiles (a colouring has one cut into maximal strips), in
  // one pass along the curve whatever the tiles' data.  Where tiles with
  // data lie outside the area too, the whole plane is walked again for
  // what stays; an area over all of them (a whole-die delete) needs no
  // second walk.
  const double m = YTILE_MAX;
  const YRECT bands[] = {{-m, area.y2, m, m}, {-m, -m, m, area.y1}, {-m, area.y1, area.x1, area.y2},
                         {area.x2, area.y1, m, area.y2}};
  bool data_outside = false;
  for (YRECT band : bands) {
    if (!(band.x1 < band.x2 && band.y1 < band.y2)) continue;
    for (YTILE *t = Ytile_enumerate(plane, &band, nullptr); t && !data_outside; t = Ytile_enumerate(plane, &band, t))
      data_outside = t->data != nullptr;
  }
  if (data_outside) {
    kept.clear(), kept_data.clear();
    YRECT all = {-m, -m, m, m};
    for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
      if (!t->data) continue;
      YRECT r;
      Ytile_rect_orient(plane, t, &r);
      stays(t, r, take(data_of(t)));
    }
  }
  Ytile_empty(plane);
  // The point-search grid laid out once over what comes back, not again
  // each time the painted extent grows.
  YRECT extent = {YTILE_MAX, YTILE_MAX, -YTILE_MAX, -YTILE_MAX};
  for (const YRECT &r : kept)
    extent = {std::min(extent.x1, r.x1), std::min(extent.y1, r.y1), std::max(extent.x2, r.x2),
              std::max(extent.y2, r.y2)};
  Ytile_expect_area(plane, &extent);
  Ytile_add_many_each(plane, kept.data(), kept_data.data(), static_cast<long>(kept.size()));
  Ytile_build_lookup(plane);
  return true;
}
