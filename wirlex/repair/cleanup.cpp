// Clean-up of unconnected routing: for every net the routers may change,
// the routing that its tracing does not reach from its pins is deleted.
// The connected sets are held in memory, or one mapped hash file per net in
// a scratch directory with the least recently used files unmapped; both
// stores answer the same question, so both modes delete the same routing.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "repair.h"
#include "route.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

constexpr const char *kRoutine = "clean_unconnected";
const YRECT kAll{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

// The routing the clean-up judges: metal and via tiles of a net, not pins,
// obstacles or keep-ins.
bool judged(const TILEDATA *d) {
  return d && d->net > 0 && (d->flags & TD_ROUTING) && !(d->flags & (TD_OBS | TD_PIN)) && d->flags != TD_KEEPIN;
}

// The routing tiles of the net that its pins reach; false when nothing is
// traced (then it keeps everything).
bool connected_set(int net, std::vector<const YTILE *> &out) {
  out.clear();
  YHASH **groups = nullptr;
  const int count = route_neighboursG.trace_net_routes(net, &groups);
  for (int g = 0; g < count; g++) {
    void *key;
    for (void *v = Yhash_enumeratek(groups[g], &key, 1); v; v = Yhash_enumeratek(groups[g], &key, 0))
      if (static_cast<YTILE *>(v)->data) out.push_back(static_cast<YTILE *>(v));
    Yhash_free(groups[g]);
  }
  if (groups) Ymalloc_free(groups);
  return count > 0;
}

// The mapped files' cache: at most `limit` mapped at once, the least
// recently used unmapped first.
struct FileStore {
  std::string dir;
  std::vector<std::string> files;  // made by us, removed one by one
  std::vector<YHASHMAP *> maps;    // by net, null without a file
  std::list<int> used;             // mapped nets, most recent first
  std::vector<std::list<int>::iterator> where;
  size_t limit = 2;

  bool contains(int net, const YTILE *tile) {
    YHASHMAP *m = maps[net];
    if (!Yhashmap_mapped(m)) {
      if (used.size() >= limit) {
        Yhashmap_unmap(maps[used.back()]);
        used.pop_back();
      }
      // A file that cannot be mapped keeps the tile.
      if (Yhashmap_map(m)) return true;
      used.push_front(net);
      where[net] = used.begin();
    } else if (where[net] != used.begin()) {
      used.splice(used.begin(), used, where[net]);
    }
    return Yhashmap_find(m, tile) != nullptr;
  }

  void release() {
    for (YHASHMAP *m : maps) Yhashmap_free(m);
    for (const std::string &f : files)
      if (unlink(f.c_str()) != 0) Ymessage_print2(YMSG_ERROR, kRoutine, "problems deleting: %s on try:%d\n", f.c_str(), 1);
    if (!dir.empty() && rmdir(dir.c_str()) != 0)
      Ymessage_print2(YMSG_ERROR, kRoutine, "problems deleting: %s on try:%d\n", dir.c_str(), 1);
  }
};

}  // namespace

int clean_unconnected_cache_limit(long open_files) {
  long limit = open_files - 10;
  if (limit > 100) limit = 100;
  return limit <= 1 ? 2 : static_cast<int>(limit);
}

int clean_unconnected(int use_files) {
  if (numnetsG < 1 || !route_neighboursG.trace_net_routes) return 0;
  // In memory: the connected sets by tile.  In files: one map per net.
  std::unordered_map<const YTILE *, int> in_memory;
  std::vector<char> has_set(numnetsG + 1, 0);
  FileStore files;
  if (use_files) {
    // A fresh directory of our own, named unpredictably.
    std::string templ = "cleanmap." + std::to_string(getpid()) + ".XXXXXX";
    if (!mkdtemp(templ.data())) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Could not create a scratch directory: %s\n", strerror(errno));
      return 1;
    }
    files.dir = templ;
    files.maps.assign(numnetsG + 1, nullptr);
    files.where.resize(numnetsG + 1);
    struct rlimit rl;
    files.limit = static_cast<size_t>(clean_unconnected_cache_limit(getrlimit(RLIMIT_NOFILE, &rl) == 0 ? static_cast<long>(rl.rlim_cur) : 0));
  }
  std::vector<const YTILE *> set;
  std::vector<std::pair<const void *, const void *>> entries;
  for (int net = 1; net <= numnetsG; net++) {
    if (!(rnet(net)->rflags & NET_ROUTE) || !connected_set(net, set)) continue;
    if (!use_files) {
      for (const YTILE *t : set) in_memory.emplace(t, net);
      has_set[net] = 1;
      continue;
    }
    entries.clear();
    for (const YTILE *t : set) entries.push_back({t, t});
    const std::string path = files.dir + "/" + std::to_string(net);
    // A net whose file cannot be written keeps its routing.
    if (YHASHMAP *m = Yhashmap_init(entries, path.c_str())) {
      files.maps[net] = m;
      files.files.push_back(path);
      has_set[net] = 1;
    }
  }
  auto reached = [&](int net, const YTILE *tile) {
    if (!use_files) {
      auto it = in_memory.find(tile);
      return it != in_memory.end() && it->second == net;
    }
    return files.contains(net, tile);
  };
  RouterTech *t = router_tech();
  // A layer's routing tiles by net, so that each net's file is mapped once
  // per layer however the nets interleave (both modes take this order);
  // among a net's tiles the order of the plane's enumeration.  Sorted in
  // place: the lists of the largest layer are the clean-up's peak.
  struct Judged {
    int net;
    uint32_t seq;
    YTILE *tile;
  };
  bool changed = false;
  // The planes are apart, so each layer's doomed routing goes before the
  // next layer is scanned: only one layer's lists are held at a time.
  for (int layer = 1; layer <= t->nlayers; layer++) {
    YTILEPLANE *plane = rtilesG[layer];
    if (!plane) continue;
    std::vector<Judged> judged_tiles;
    uint32_t seq = 0;
    YRECT all = kAll;
    for (YTILE *tile = Ytile_enumerate(plane, &all, nullptr); tile; tile = Ytile_enumerate(plane, &all, tile))
      if (judged(static_cast<TILEDATA *>(tile->data)))
        judged_tiles.push_back({static_cast<TILEDATA *>(tile->data)->net, seq++, tile});
    std::sort(judged_tiles.begin(), judged_tiles.end(),
              [](const Judged &a, const Judged &b) { return a.net != b.net ? a.net < b.net : a.seq < b.seq; });
    // The kept tiles drop out of the list, which then sizes the deletions.
    auto kept = [&](const Judged &j) { return j.net <= numnetsG && (!has_set[j.net] || reached(j.net, j.tile)); };
    judged_tiles.erase(std::remove_if(judged_tiles.begin(), judged_tiles.end(), kept), judged_tiles.end());
    std::vector<SavedTile> doomed;
    doomed.reserve(judged_tiles.size());
    for (const Judged &j : judged_tiles) {
      SavedTile s;
      Ytile_rect_orient(plane, j.tile, &s.rect);
      s.data = static_cast<TILEDATA *>(j.tile->data);
      doomed.push_back(s);
    }
    std::vector<Judged>().swap(judged_tiles);
    for (SavedTile &s : doomed) Ytile_delete_area(rtilesG[s.data->layer], &s.rect);
    changed = changed || !doomed.empty();
  }
  if (use_files) files.release();
  if (changed) umodeG |= UMODE_CHANGED;
  return 0;
}
