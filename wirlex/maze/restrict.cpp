// Per-net restrictions and the route timer.  The search reads only the
// technology record, so a net's own layers, limits, vias, directions and
// attractors are installed into it (or into net_attractorsG) for one search
// and removed afterwards.  The route timer measures wall-clock time on a
// monotonic clock of its own: it is polled from the passes and never runs
// any event handler, so nothing can change the design during a search.
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "maze.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"

// Makes one net's rules current around its search and keeps the deadline that bounds routing time.
// The hash tables here map a net number to that net's vectors; net_install_restrictions looks the
// net up in each and net_remove_restrictions looks it up again to decide what to put back, so the
// two calls must bracket the search with the same net and unchanged tables. Limits and directions
// are swapped in by pointer, layer and via settings are overwritten in place, and attractors are
// copied into a list. For the timer, route_timer_set stores a duration, route_timer_install turns
// it into a deadline, route_timer_update raises the expired flag and route_timer_uninstall clears
// both.
YHASH *restrict_htableG, *pathlimit_htableG, *xlimit_htableG, *ylimit_htableG, *jumper_htableG, *via_htableG,
    *direction_htableG, *attractor_htableG;
MazeAttractor *net_attractorsG;

namespace {

RouterTech *T() { return router_tech(); }

// The net number itself becomes the key, carried as a pointer value, so entries must be stored
// under the same conversion to be found here.
const void *net_key(int net) { return reinterpret_cast<const void *>(static_cast<intptr_t>(net)); }

template <class V>
V *net_entry(YHASH *table, int net) {
  return table ? static_cast<V *>(Yhash_find(table, net_key(net))) : nullptr;
}

// The layers with a limit (0 or more) of a limit vector.
template <class V>
int limit_count(const V *limits) {
  // Index 0 is not read, and a limit of 0 counts while a negative one means no limit: -1, 0 and 5
  // on layers 1 to 3 give 2. A null vector gives 0.
  int count = 0;
  if (limits)
    for (int l = 1; l <= T()->nrouting; l++) count += limits[l] >= 0;
  return count;
}

// Pointer and count change together so that the count always describes the current vector. The
// vector is borrowed, not copied, and must stay alive until another one is made current.
template <class V>
void make_current(V *&current, int &count, V *limits) {
  current = limits;
  count = limit_count(limits);
}

}  // namespace

void net_install_layer_restrictions(const int *disabled) {
  RouterTech *t = T();
  if (!disabled || !t->layer_disabled) return;
  for (int l = 1; l <= t->nrouting; l++) t->layer_disabled[l] = disabled[l];
}

// A layer without a direction in the design's table is disabled; while a
// net's directions are current, the saved table is the design's.
void net_remove_layer_restrictions() {
  RouterTech *t = T();
  if (!t->layer_disabled) return;
  const int *design = t->saved_direction ? t->saved_direction : t->direction;
  // Only the low four bits count as a direction: 0x10 disables the layer, 0x12 leaves it enabled.
  // With no table at all, every layer is disabled.
  for (int l = 1; l <= t->nrouting; l++) t->layer_disabled[l] = design && (design[l] & 0xf) ? 0 : 1;
}

void net_install_pathlimit_restrictions(double *limits) { make_current(T()->path_limit, T()->path_limit_count, limits); }
void net_remove_pathlimit_restrictions() {
  make_current(T()->path_limit, T()->path_limit_count, T()->design_path_limit);
}
void net_install_xlimit_restrictions(double *limits) { make_current(T()->x_limit, T()->x_limit_count, limits); }
void net_remove_xlimit_restrictions() { make_current(T()->x_limit, T()->x_limit_count, T()->design_x_limit); }
void net_install_ylimit_restrictions(double *limits) { make_current(T()->y_limit, T()->y_limit_count, limits); }
void net_remove_ylimit_restrictions() { make_current(T()->y_limit, T()->y_limit_count, T()->design_y_limit); }
void net_install_jumperlimit_restrictions(int *limits) {
  make_current(T()->jumper_limit, T()->jumper_limit_count, limits);
}
void net_remove_jumperlimit_restrictions() {
  make_current(T()->jumper_limit, T()->jumper_limit_count, T()->design_jumper_limit);
}

// A via's exclusion field (RVIA_NOT_DEFAULT): its low bit is the design's
// default exclusion, the high bit only a net's.
void net_install_via_restrictions(const int *exclusions) {
  RouterTech *t = T();
  if (!exclusions) return;
  // The net's two bits land in bits 4 and 5, so an exclusion of 2 sets 0x20. The other flags of
  // the via are kept, and empty slots are skipped.
  for (int v = 1; v <= t->nvias; v++)
    if (RouterVia *via = t->vias ? t->vias[v] : nullptr)
      via->flags = static_cast<unsigned char>((via->flags & ~RVIA_NOT_DEFAULT) | ((exclusions[v] & 0x3) << 4));
}

void net_remove_via_restrictions() {
  RouterTech *t = T();
  // The design's default survives in flags2, which installing never touches, so the field is
  // rebuilt from there and needs no saved copy.
  for (int v = 1; v <= t->nvias; v++)
    if (RouterVia *via = t->vias ? t->vias[v] : nullptr)
      via->flags = static_cast<unsigned char>((via->flags & ~RVIA_NOT_DEFAULT) | ((via->flags2 & 0x1) ? 0x10 : 0));
}

void net_install_direction(int *directions) {
  RouterTech *t = T();
  if (!directions) return;
  // Saved only the first time: a second install before a removal would otherwise record a net's
  // table as the design's.
  if (!t->saved_direction) t->saved_direction = t->direction;
  t->direction = directions;
}

void net_remove_direction() {
  RouterTech *t = T();
  // Without a saved table no net's directions are current, so a repeated removal changes nothing.
  if (!t->saved_direction) return;
  t->direction = t->saved_direction;
  t->saved_direction = nullptr;
}

// Clears the list first, so installing twice replaces the attractors rather than doubling them.
void net_install_attractors(int net) {
  net_remove_attractors();
  if (!attractor_htableG) return;
  // Points at the link to fill next, which appends each copy at the end and keeps the order in
  // which the table returns the entries.
  MazeAttractor **tail = &net_attractorsG;
  for (auto *a = static_cast<MazeAttractor *>(Yhash_find(attractor_htableG, net_key(net))); a;
       a = static_cast<MazeAttractor *>(Yhash_find_again(attractor_htableG, net_key(net)))) {
    // The table's records stay untouched, because removal frees the list's nodes. Only the node is
    // new: the data pointer is shared with the table's record and is not freed with the copy.
    // Zeroed memory leaves the last node's next null.
    auto *copy = YCALLOC(1, MazeAttractor);
    copy->rect = a->rect;
    copy->data = a->data;
    *tail = copy;
    tail = &copy->next;
  }
}

void net_remove_attractors() {
  while (MazeAttractor *a = net_attractorsG) {
    // The head moves on before the node is freed, since its next link cannot be read afterwards.
    net_attractorsG = a->next;
    Ymalloc_free(a);
  }
}

void net_install_restrictions(int net) {
  if (int *v = net_entry<int>(restrict_htableG, net)) net_install_layer_restrictions(v);
  if (double *v = net_entry<double>(pathlimit_htableG, net)) net_install_pathlimit_restrictions(v);
  if (double *v = net_entry<double>(xlimit_htableG, net)) net_install_xlimit_restrictions(v);
  if (double *v = net_entry<double>(ylimit_htableG, net)) net_install_ylimit_restrictions(v);
  if (int *v = net_entry<int>(jumper_htableG, net)) net_install_jumperlimit_restrictions(v);
  if (int *v = net_entry<int>(via_htableG, net)) net_install_via_restrictions(v);
  if (attractor_htableG && Yhash_find(attractor_htableG, net_key(net))) net_install_attractors(net);
  if (int *v = net_entry<int>(direction_htableG, net)) net_install_direction(v);
}

// Tests the tables rather than what was installed, so an entry dropped between install and removal
// would leave that net's values current. Layers may be restored before directions because that
// step reads the saved table when there is one.
void net_remove_restrictions(int net) {
  if (net_entry<int>(restrict_htableG, net)) net_remove_layer_restrictions();
  if (net_entry<int>(jumper_htableG, net)) net_remove_jumperlimit_restrictions();
  if (net_entry<double>(pathlimit_htableG, net)) net_remove_pathlimit_restrictions();
  if (net_entry<double>(xlimit_htableG, net)) net_remove_xlimit_restrictions();
  if (net_entry<double>(ylimit_htableG, net)) net_remove_ylimit_restrictions();
  if (net_entry<int>(via_htableG, net)) net_remove_via_restrictions();
  // Goes by the list itself, so the copies are freed even if the net no longer has a table entry.
  if (net_attractorsG) net_remove_attractors();
  if (net_entry<int>(direction_htableG, net)) net_remove_direction();
}

// ---------------------------------------------------------------- the route timer

namespace {

// Empty means that no timer is running, which makes route_timer_update return at once.
std::optional<std::chrono::steady_clock::time_point> route_deadlineG;

}  // namespace

void route_timer_install() {
  // Drops a deadline left from an earlier run, so that a mode switched off since then leaves none
  // active.
  route_deadlineG.reset();
  if (!(umodeG & UMODE_ROUTE_TIMER)) return;
  route_deadlineG = std::chrono::steady_clock::now() + std::chrono::milliseconds(route_timerG);
}

void route_timer_uninstall() {
  route_deadlineG.reset();
  umodeG &= ~UMODE_TIMER_EXPIRED;
}

void route_timer_update() {
  // Once the flag is set, later polls return here, so the message is printed once until
  // route_timer_uninstall clears the flag.
  if (!route_deadlineG || (umodeG & UMODE_TIMER_EXPIRED)) return;
  if (std::chrono::steady_clock::now() < *route_deadlineG) return;
  Ymessage_print2(YMSG_IMMEDIATE, nullptr, "The route timer has expired after %d milliseconds.\n", route_timerG);
  umodeG |= UMODE_TIMER_EXPIRED;
}

// Returns 0 when the value is accepted and 1 after an error message, in which case the old setting
// stays. A running deadline is not moved; the new duration counts from the next
// route_timer_install.
int route_timer_set(const char *value) {
  std::string_view text = value ? value : "";
  // Any text starting with "inf" switches the timer off and leaves the stored duration alone.
  if (text.substr(0, 3) == "inf") {
    umodeG &= ~UMODE_ROUTE_TIMER;
    return 0;
  }
  // strtoll reports overflow through errno but never clears it, so an old error would reject a
  // good number.
  errno = 0;
  char *end = nullptr;
  long long count = std::strtoll(text.data(), &end, 10);
  bool parsed = !text.empty() && end != text.data() && errno == 0;
  long long unit = 1;
  // A bare number is in milliseconds. One unit letter may follow and nothing after it: "90s" gives
  // 90 * 1000 = 90000, while "90sec" is refused.
  if (parsed && *end) {
    switch (*end++) {
      case 's': unit = 1000; break;
      case 'm': unit = 60LL * 1000; break;
      case 'h': unit = 60LL * 60 * 1000; break;
      case 'd': unit = 24LL * 60 * 60 * 1000; break;
      default: parsed = false;
    }
    if (*end) parsed = false;
  }
  // Tested before the range, so "0" or "-5s" gets the message about positive values.
  if (parsed && count < 1) {
    Ymessage_print2(YMSG_ERROR, "iccost", "Route timer must be positive:%s\n", value);
    return 1;
  }
  // Dividing the limit avoids overflow in the product. For days INT_MAX / 86400000 is 24, so "24d"
  // is stored as 2073600000 and "25d" is refused.
  if (!parsed || count > INT_MAX / unit) {
    Ymessage_print2(YMSG_ERROR, "iccost",
                    "Route timer must be a count of milliseconds up to %d, or of s, m, h or d:%s\n", INT_MAX,
                    value ? value : "");
    return 1;
  }
  route_timerG = static_cast<int>(count * unit);
  umodeG |= UMODE_ROUTE_TIMER;
  return 0;
}

// Keeps the caller's pointer without a copy, so the record must outlive its use through
// global_routeG.
void gcost_global_cost_enable(void *record) { global_routeG = record; }
