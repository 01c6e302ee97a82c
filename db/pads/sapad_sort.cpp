// Pad ordering: the pads in the order the spacing lays them out, side by
// side and along each side by position, keeping groups together where they
// must stay together and fixed-position pads in their slots.
#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_set>
#include <vector>

#include "sapad.h"
#include "structure.h"

namespace {

constexpr double kEps = 0.00001;

bool is_pad(const YPAD *p) { return p->kind == YPAD_PAD; }
bool fixed_position(const YPAD *p) { return p->order != 0; }
// A group whose members keep their order (no permuting).
bool ordered_group(const YPAD *g) { return g->kind == YPAD_GROUP && !g->group_value; }

// A stable insertion sort, for a comparison that is no strict weak order
// (positions less than a unit apart compare equal, but their chains do not):
// what it makes of such runs is the order the groups' members keep.
template <class Less>
void insertion_sort(std::vector<YPAD *> &v, Less less) {
  for (size_t i = 1; i < v.size(); ++i) {
    YPAD *item = v[i];
    size_t j = i;
    while (j > 0 && less(item, v[j - 1])) {
      v[j] = v[j - 1];
      --j;
    }
    v[j] = item;
  }
}

int compare_position(const YPAD *a, const YPAD *b) {
  if (std::fabs(a->pos - b->pos) >= kEps) return a->pos < b->pos ? -1 : 1;
  return a->ipos < b->ipos ? -1 : a->ipos > b->ipos ? 1 : 0;
}

// Puts the movable entries back by position into the slots they held,
// around the others.
template <class Movable>
void reorder_around(std::vector<YPAD *> &v, Movable movable) {
  std::vector<size_t> slots;
  std::vector<YPAD *> moving;
  for (size_t i = 0; i < v.size(); ++i)
    if (movable(v[i])) slots.push_back(i), moving.push_back(v[i]);
  std::stable_sort(moving.begin(), moving.end(), [](const YPAD *a, const YPAD *b) { return a->pos < b->pos; });
  for (size_t k = 0; k < slots.size(); ++k) v[slots[k]] = moving[k];
}

void reverse_if_descending(YPAD *g) {
  const int n = g->nummembers;
  if (n < 2) return;
  double lo = 0, hi = 0;
  for (int i = 1; i <= n; ++i) {
    const double p = g->members[i]->pos;
    if (i == 1 || p < lo) lo = p;
    if (i == 1 || p > hi) hi = p;
  }
  double ascending = 0, descending = 0;
  for (int i = 1; i <= n; ++i) {
    const double k = std::round((i - 1) * (hi - lo) / (n - 1));
    ascending += std::fabs(g->members[i]->pos - (lo + k));
    descending += std::fabs(g->members[i]->pos - (hi - k));
  }
  if (descending < ascending) std::reverse(g->members + 1, g->members + n + 1);
}

// Every ordered group of the group's tree, the group itself included, takes
// the direction of its members.
void fix_directions(YPAD *g) {
  if (ordered_group(g)) reverse_if_descending(g);
  for (int i = 1; i <= g->nummembers; ++i)
    if (!is_pad(g->members[i])) fix_directions(g->members[i]);
}

// True when the group, a member or a subgroup (not searched below a member
// with a fixed position) has a fixed position.
bool has_fixed(YPAD *g) {
  std::deque<YPAD *> queue{g};
  while (!queue.empty()) {
    YPAD *p = queue.front();
    queue.pop_front();
    if (fixed_position(p)) return true;
    if (!is_pad(p))
      for (int i = 1; i <= p->nummembers; ++i) queue.push_back(p->members[i]);
  }
  return false;
}

void mark_pads(YPAD *g) {
  for (int i = 1; i <= g->nummembers; ++i) {
    YPAD *m = g->members[i];
    if (is_pad(m))
      m->flags |= SAPAD_UNIT;
    else
      mark_pads(m);
  }
}

void append_group(YPAD *g, std::vector<YPAD *> *out) {
  std::vector<YPAD *> members(g->members + 1, g->members + g->nummembers + 1);
  if (!ordered_group(g)) {
    insertion_sort(members, [](const YPAD *a, const YPAD *b) {
      if (fixed_position(a) || fixed_position(b)) return false;
      if (a->side != b->side) return a->side < b->side;
      if (std::fabs(a->pos - b->pos) < kEps) return a->ipos < b->ipos;
      return std::trunc(a->pos - b->pos) < 0;
    });
    bool fixed = false, free = false;
    for (const YPAD *m : members) (fixed_position(m) ? fixed : free) = true;
    if (fixed && free) reorder_around(members, [](const YPAD *m) { return is_pad(m) && !fixed_position(m); });
  }
  for (YPAD *m : members) {
    if (is_pad(m))
      out->push_back(m);
    else
      append_group(m, out);
  }
}

}  // namespace

void SApad_sort() {
  if (!SAplacearrayG || !SAsortarrayG) return;
  if (SApad_modeG & SAPAD_ORDER_BY_POSITION) {
    std::vector<YPAD *> v(SAplacearrayG + 1, SAplacearrayG + numpadsG + 1);
    std::stable_sort(v.begin(), v.end(), [](const YPAD *a, const YPAD *b) {
      if (a->side != b->side) return a->side < b->side;
      const double pa = SApad_horizontal(a->side) ? a->x : a->y, pb = SApad_horizontal(b->side) ? b->x : b->y;
      return std::fabs(pa - pb) >= kEps && pa < pb;
    });
    std::copy(v.begin(), v.end(), SAplacearrayG + 1);
    return;
  }
  // Side by side, then along a side by position.  With contiguous groups a
  // member never passes a neighbour of another kind: along a side each run
  // of one kind (members, subgroups, or the rest) is sorted on its own.
  const bool contiguous = SApad_modeG & SAPAD_CONTIGUOUS_GROUPS;
  auto kind = [contiguous](const YPAD *p) {
    return contiguous && (p->membership == SAPAD_MEMBER || p->membership == SAPAD_SUBGROUP) ? p->membership : -1;
  };
  std::vector<YPAD *> all(SAsortarrayG + 1, SAsortarrayG + SAtotalpadsG + 1);
  std::stable_sort(all.begin(), all.end(), [](const YPAD *a, const YPAD *b) { return a->side < b->side; });
  for (auto run = all.begin(); run != all.end();) {
    const YPAD *first = *run;
    auto end = std::find_if(run, all.end(),
                            [&](const YPAD *p) { return p->side != first->side || kind(p) != kind(first); });
    std::stable_sort(run, end, [](const YPAD *a, const YPAD *b) { return compare_position(a, b) < 0; });
    run = end;
  }
  std::copy(all.begin(), all.end(), SAsortarrayG + 1);

  for (YPAD *p : all) p->flags &= ~SAPAD_UNIT;
  for (YPAD *p : all) {
    if (is_pad(p) && p->membership == SAPAD_FREE) p->flags |= SAPAD_UNIT;
    if (p->membership != SAPAD_TOPGROUP || is_pad(p)) continue;
    if (contiguous || ordered_group(p) || has_fixed(p))
      p->flags |= SAPAD_UNIT;
    else
      mark_pads(p);
  }
  for (YPAD *p : all)
    if (!is_pad(p) && p->membership == SAPAD_TOPGROUP) fix_directions(p);

  std::vector<YPAD *> order;
  for (YPAD *p : all) {
    if (!(p->flags & SAPAD_UNIT)) continue;
    if (is_pad(p))
      order.push_back(p);
    else
      append_group(p, &order);
  }
  // A pad that no entry brought in (a member of a group that lost its
  // side, say) keeps a place at the end rather than being lost.
  const std::unordered_set<const YPAD *> brought(order.begin(), order.end());
  for (int i = 1; i <= numpadsG; ++i)
    if (!brought.count(SAplacearrayG[i])) order.push_back(SAplacearrayG[i]);
  if (!contiguous) {
    for (int side = 1; side <= 4; ++side) {
      std::vector<size_t> at;
      bool fixed = false, free = false;
      for (size_t i = 0; i < order.size(); ++i)
        if (order[i]->side == side) {
          at.push_back(i);
          (fixed_position(order[i]) ? fixed : free) = true;
        }
      if (!fixed || !free) continue;
      std::vector<YPAD *> pads;
      for (size_t i : at) pads.push_back(order[i]);
      reorder_around(pads, [](const YPAD *m) { return !fixed_position(m); });
      for (size_t k = 0; k < at.size(); ++k) order[at[k]] = pads[k];
    }
  }
  std::copy(order.begin(), order.begin() + std::min<size_t>(order.size(), numpadsG), SAplacearrayG + 1);
}
