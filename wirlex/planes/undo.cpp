// Undo levels of the contour router: every change of the real planes is
// recorded by the tile library into one shared history; a level is the
// history's card count when it was opened.  Beside it the fat-wire log (the
// wire areas a level added or deleted) and the route save list.
#include <algorithm>
#include <vector>

#include "planes.h"
#include "structure.h"
#include "ydeck.h"
#include "ymalloc.h"
#include "ymessage.h"

int routerG = 1;
int (*backtrace_setG)() = backtrace_set;
void (*backtrace_restoreG)(int) = backtrace_restore;
void (*backtrace_flushG)(int) = backtrace_flush;
void (*backtrace_disableG)() = backtrace_disable;
void (*backtrace_enableG)() = backtrace_enable;

namespace {

struct FatLog {
  YDECK *deck;
  int pool;
};

struct FatChange {
  YRECT rect;
  int net;
  unsigned layer_kind;  // layer in the low 31 bits; top bit: deleted
};
constexpr unsigned kDeleted = 0x80000000u;

int levelG = -1;
YDECK *plane_historyG;
std::vector<int> level_marksG;
std::vector<FatLog> fat_logG;
bool fat_log_onG;

int nlayers() { return router_tech()->nlayers; }

void recording(bool on) {
  for (int l = 1; l <= nlayers(); l++) {
    if (on)
      Ytile_history_enable(rtilesG[l], plane_historyG);
    else
      Ytile_history_disable(rtilesG[l]);
  }
}

void empty_plane_vector(YTILEPLANE **planes, int last) {
  for (int l = 1; l <= last; l++) Ytile_empty(planes[l]);
}

void drop_fat_log(FatLog &log) {
  if (log.deck) Ydeck_free(log.deck);
  if (log.pool) Yfree_blk_fin(log.pool);
  log = {nullptr, 0};
}

// Undone newest first: an area added and then deleted within the level
// must end absent, one deleted and then added again present.
void replay_fat_log(FatLog &log) {
  while (auto *c = log.deck ? static_cast<FatChange *>(Ydeck_dequeue(log.deck)) : nullptr) {
    int layer = static_cast<int>(c->layer_kind & ~kDeleted);
    if (c->layer_kind & kDeleted)
      fatwire_tile_add(&c->rect, tiledata(TD_METAL, layer, c->net));
    else
      fat_single_tile_delete(c->net, layer, &c->rect);
  }
}

// Puts back the saved tiles of one change, last to first; with `restored`
// the areas of the routing layers go there (indexed by layer) for their
// contours to be made again once the whole undo is done.
void undo_change(YTILE_CHANGE *c, std::vector<std::vector<YRECT>> *restored) {
  YTILEPLANE *plane = c->plane;
  for (int i = c->count; i >= 1; i--) {
    YTILE_SAVED &s = c->saved[i];
    YRECT r = plane->transposed ? YRECT{s.rect.y1, s.rect.x1, s.rect.y2, s.rect.x2} : s.rect;
    if (Ytile_add(plane, &r, s.data))
      Ymessage_print2(2, "backtrace", "Could not restore last operation.\n");
    auto *d = static_cast<TILEDATA *>(s.data);
    int layer = d ? d->layer : plane->layer;
    if (restored && layer >= 1 && layer < static_cast<int>(restored->size())) (*restored)[layer].push_back(r);
  }
}

// The contours over the restored areas made once from the planes as the
// undo left them.  Successive changes save the same wide space tiles again
// and again; making the contours per saved tile read every shape under
// each of them each time.  The contours of an area depend only on the
// shapes near it, so one pass over the union of the areas gives the same.
void remake_contours(std::vector<std::vector<YRECT>> &restored) {
  static int covered;  // the data word of the union's tiles
  std::vector<LayerArea> parts;
  for (int layer = 1; layer < static_cast<int>(restored.size()); layer++) {
    std::vector<YRECT> &areas = restored[layer];
    if (areas.empty()) continue;
    YTILEPLANE *cover = _Ytile_init(nullptr, 0, 20, 0);
    Ytile_build(cover, areas.data(), static_cast<long>(areas.size()), nullptr, 0, &covered);
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (YTILE *t = Ytile_enumerate(cover, &all, nullptr); t; t = Ytile_enumerate(cover, &all, t))
      if (t->data) {
        YRECT r;
        Ytile_rect_orient(cover, t, &r);
        parts.push_back({layer, r});
      }
    Ytile_free(cover);
  }
  convert_contours_of(parts, 0);
}

// Level 0 of the full repaint mechanism: the realroute planes hold a copy of
// the real planes.
void copy_real_planes() {
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int l = 1; l <= nlayers(); l++) {
    YTILEPLANE *real = rtilesG[l], *copy = ntilesG[l];
    Ytile_empty(copy);
    for (YTILE *t = Ytile_enumerate(real, &all, nullptr); t; t = Ytile_enumerate(real, &all, t)) {
      if (!t->data) continue;
      YRECT r;
      Ytile_rect_orient(real, t, &r);
      Ytile_add(copy, &r, t->data);
    }
    Ytile_history_disable(real);
  }
}

// The wide-area logs of the level and of every level still open above it,
// whose metal the plane history undoes or keeps alike: undone deepest
// first with `apply`, else dropped with the history.
void close_fat_logs(int level, int apply) {
  const int top = std::min(std::max(level, levelG), static_cast<int>(fat_logG.size()) - 1);
  for (int l = top; l >= level; l--) {
    if (apply == 1) replay_fat_log(fat_logG[l]);
    drop_fat_log(fat_logG[l]);
  }
}

}  // namespace

int backtrace_level() { return levelG; }

int backtrace_set() {
  int level = ++levelG;
  if (level < 0) {
    Ymessage_print2(2, "backtrace_set", "Trying to set negative level. Contact Halcyra.\n");
    return level;
  }
  if (level == 0 && full_repaint()) {
    copy_real_planes();
    return 0;
  }
  if (!plane_historyG) plane_historyG = Ydeck_init();
  recording(true);
  int cards = plane_historyG->size;
  fat_log_onG = true;
  level_marksG.resize(level + 1);
  if (static_cast<int>(fat_logG.size()) < level + 1) fat_logG.resize(level + 1, FatLog{nullptr, 0});
  drop_fat_log(fat_logG[level]);
  level_marksG[level] = cards;
  return level;
}

void backtrace(int level, int apply) {
  if (!plane_historyG || level < 0) return;
  // While a level stays open its changes are still logged.
  const bool logging = fat_log_onG;
  fat_log_onG = false;
  close_fat_logs(level, apply);
  int mark = level < static_cast<int>(level_marksG.size()) ? level_marksG[level] : 0;
  int count = plane_historyG->size;
  std::vector<std::vector<YRECT>> restored;
  if (apply == 1 && !(rmodeG & RMODE_DIRECT_CONTOURS) && !full_repaint())
    restored.resize(static_cast<size_t>(router_tech()->nrouting) + 1);
  while (count > 0 && count > mark) {
    YTILEPLANE *first = rtilesG[1];
    if (!first->history) {
      Ymessage_print2(2, "backtrace", "Missing plane history.\n");
      break;
    }
    auto *c = static_cast<YTILE_CHANGE *>(Ydeck_pop(first->history));
    if (!c) {
      count = full_repaint() ? plane_historyG->size : 0;
      continue;
    }
    YTILEPLANE *plane = c->plane;
    if (apply == 1) {
      YDECK *history = plane->history;
      plane->history = nullptr;
      Ytile_history_disable(plane);
      undo_change(c, restored.empty() ? nullptr : &restored);
      Ytile_history_enable(plane, history);
    }
    Ytile_history_free(c);
    count = plane_historyG->size;
  }
  remake_contours(restored);
  levelG = level - 1;
  fat_log_onG = logging && levelG >= 0;
}

void backtrace_restore(int level) {
  if (level < 0) {
    Ymessage_print2(2, "backtrace_restore", "Called with negative level. Contact Halcyra.\n");
    return;
  }
  if (level == 0 && full_repaint()) {
    for (int l = 1; l <= nlayers(); l++) {
      Ytile_free(rtilesG[l]);
      rtilesG[l] = ntilesG[l];
      ntilesG[l] = _Ytile_init(nullptr, 0, 20, 0);
      ntilesG[l]->layer = l;
    }
    levelG = -1;
  } else {
    backtrace(level, 1);
  }
  if (full_repaint() && !(rmodeG & RMODE_DIRECT_CONTOURS)) convert_to_contours(nullptr);
}

void backtrace_flush(int level) {
  if (level < 0) {
    Ymessage_print2(2, "backtrace_flush", "Called with negative level. Contact Halcyra.\n");
    return;
  }
  if (level == 0 && full_repaint()) {
    empty_plane_vector(ntilesG, nlayers());
    levelG = -1;
    if (plane_historyG && plane_historyG->size > 0) {
      // The planes may have let go of the deck; pop through one that holds it.
      YDECK *held = rtilesG[1]->history;
      rtilesG[1]->history = plane_historyG;
      while (Ytile_history_pop(rtilesG[1], 0) > 0) {
      }
      rtilesG[1]->history = held;
    }
    return;
  }
  backtrace(level, 0);
}

void backtrace_disable() {
  recording(false);
  fat_log_onG = false;
}

void backtrace_enable() {
  if (!plane_historyG) plane_historyG = Ydeck_init();
  recording(true);
  fat_log_onG = true;
}

void fat_add_history(YRECT *rect, int layer, int net, int deleted) {
  if (!fat_log_onG || levelG < 0 || levelG >= static_cast<int>(fat_logG.size())) return;
  FatLog &log = fat_logG[levelG];
  if (!log.deck) {
    log.deck = Ydeck_init();
    log.pool = Ymalloc_blk_init(0, sizeof(FatChange));
  }
  auto *c = static_cast<FatChange *>(Ymalloc_blk(log.pool, sizeof(FatChange)));
  c->rect = *rect;
  c->net = net;
  c->layer_kind = (static_cast<unsigned>(layer) & ~kDeleted) | (deleted ? kDeleted : 0);
  Ydeck_enqueue(log.deck, c);
}

// ---------------------------------------------------------------- route save list

RouteList *realroute_set(RouteList *list) {
  if (full_repaint()) return nullptr;
  if (!list) {
    list = YCALLOC(1, RouteList);
    list->capacity = 100;
    list->entries = YVECTOR_CALLOC(1, list->capacity, SavedTile);
  }
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int l = 1; l <= nlayers(); l++) {
    YTILEPLANE *p = ntilesG[l];
    for (YTILE *t = Ytile_enumerate(p, &all, nullptr); t; t = Ytile_enumerate(p, &all, t)) {
      if (!t->data) continue;
      if (list->count + 1 >= list->capacity) {
        int grown = list->capacity * 2;
        auto *v = YVECTOR_CALLOC(1, grown, SavedTile);
        for (int i = 1; i <= list->count; i++) v[i] = list->entries[i];
        YVECTOR_FREE(list->entries, 1);
        list->entries = v;
        list->capacity = grown;
      }
      SavedTile &e = list->entries[++list->count];
      Ytile_rect_orient(p, t, &e.rect);
      e.data = static_cast<TILEDATA *>(t->data);
    }
  }
  return list;
}

void realroute_restore(RouteList *list) {
  if (!list || full_repaint()) return;
  for (int i = 1; i <= list->count; i++) {
    SavedTile &e = list->entries[i];
    tile_create(PLANE_REALROUTE, e.data->layer, &e.rect, e.data->net, e.data->flags);
  }
  list->count = 0;
}

void realroute_flush(RouteList *list) {
  if (list && !full_repaint()) list->count = 0;
}

void realroute_free(RouteList *list) {
  if (!list || full_repaint()) return;
  if (list->capacity > 0) YVECTOR_FREE(list->entries, 1);
  YFREE(list);
}
