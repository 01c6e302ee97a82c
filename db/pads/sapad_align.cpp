// Side balancing and pad spacing: pads move between sides until each side's
// pads fit, then each side is spaced by the chosen method.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sapad.h"
#include "structure.h"
#include "ymessage.h"

namespace {

// Distance beyond the corner for the next pad that changes sides. It grows with each move, so pads
// sent to the same end of a side get distinct positions, the later one farther out, and resort()
// can order them.
int corner_counterG = 100000;

bool fixed_position(const YPAD *p) { return p->order != 0; }
// With free_only set, pads that belong to a group stay put as well.
bool movable(const YPAD *p, bool free_only) {
  return !SApad_fixed_place(p) && (!free_only || p->membership == SAPAD_FREE);
}

int next_side(int s) { return s % 4 + 1; }
int prev_side(int s) { return (s + 2) % 4 + 1; }

// A pad's share of its side's length: width plus spacing, raised to the grid.
double share(const YPAD *p, int side) {
  double w = p->width + SAmin_pad_spacingG;
  const double step = SApad_grid_step(side);
  // The tolerance keeps a width that is already a multiple of the step from gaining another step
  // through rounding error. With step 10, width 52 and spacing 5, 57 becomes 60.
  if (step > 0) w = std::ceil(w / step - 0.00001) * step;
  return w;
}

double usable(int side) { return SApad_horizontal(side) ? SAperdimG[0] : SAperdimG[1]; }

std::vector<std::vector<YPAD *>> by_side() {
  // Slot 0 stays empty so that side numbers index directly, and pads without a side are dropped.
  // Each list keeps the order of SAplacearrayG.
  std::vector<std::vector<YPAD *>> sides(5);
  for (int i = 1; i <= numpadsG; ++i) {
    YPAD *p = SAplacearrayG[i];
    if (p->side >= 1 && p->side <= 4) sides[p->side].push_back(p);
  }
  return sides;
}

double needed(const std::vector<YPAD *> &pads, int side) {
  if (pads.empty()) return 0;
  double total = 0;
  for (const YPAD *p : pads) total += share(p, side);
  // Each share holds one spacing, but n pads have n - 1 gaps between them: without a grid, three
  // pads of 50 at spacing 10 need 180 - 10 = 170.
  return total - SAmin_pad_spacingG;
}

// Re-sorts the pads after a pass moved some: by side, then position (the
// difference truncated), then integer position.
void resort() {
  const bool contiguous = SApad_modeG & SAPAD_CONTIGUOUS_GROUPS;
  std::vector<YPAD *> v(SAplacearrayG + 1, SAplacearrayG + numpadsG + 1);
  // Not a strict weak ordering: a pad with a set order can tie with two pads that differ from each
  // other. The standard sorts require one, hence the insertion sort below.
  auto less = [contiguous](const YPAD *a, const YPAD *b) {
    if (a->side != b->side) return a->side < b->side;
    if (contiguous) {
      if (fixed_position(a)) return false;
      if (fixed_position(b)) return false;  // the first pad goes after it
    } else if (fixed_position(a) && fixed_position(b)) {
      return false;
    }
    // Positions less than one unit apart are settled by ipos: 100.4 and 101.2 truncate to a
    // difference of 0, then 100 against 101 decides.
    const double d = std::trunc(a->pos - b->pos);
    if (d != 0) return d < 0;
    return a->ipos < b->ipos;
  };
  for (size_t i = 1; i < v.size(); ++i) {
    YPAD *item = v[i];
    size_t j = i;
    while (j > 0 && less(item, v[j - 1])) v[j] = v[j - 1], --j;
    v[j] = item;
  }
  std::copy(v.begin(), v.end(), SAplacearrayG + 1);
}

// Grows the ring (the core without corner pads) along the side's axis, half
// at each end.
void grow(int side, double by) {
  double *r = (SApad_modeG & SAPAD_NO_CORNERS) ? SAcoreG : SApadringG;
  const double half = by / 2;
  if (SApad_horizontal(side))
    r[0] -= half, r[1] += half;
  else
    r[2] -= half, r[3] += half;
  // usable() reads these lengths, so they must follow the rectangle.
  SAperdimG[0] = r[1] - r[0];
  SAperdimG[1] = r[3] - r[2];
}

// One balancing pass: false when no side overflows; *moved when a pad
// changed sides.
bool balance_pass(bool free_only, bool *moved) {
  *moved = false;
  auto sides = by_side();
  double overflow[5] = {0, 0, 0, 0, 0};
  bool any = false;
  for (int s = 1; s <= 4; ++s) {
    overflow[s] = sides[s].empty() ? -usable(s) : needed(sides[s], s) - usable(s);
    any |= overflow[s] > 0;
  }
  if (!any) return false;
  int order[4] = {1, 2, 3, 4};
  // The fullest side is relieved first. The order is fixed here, so overflow handed to a side
  // later in it is treated in this pass, and overflow handed to an earlier one waits for the next.
  std::stable_sort(order, order + 4, [&](int a, int b) { return overflow[a] > overflow[b]; });
  for (int f : order) {
    while (overflow[f] > 0) {
      const int to_next = next_side(f), to_prev = prev_side(f);
      YPAD *last = nullptr, *first = nullptr;
      for (auto it = sides[f].rbegin(); it != sides[f].rend() && !last; ++it)
        if (movable(*it, free_only) && SApad_allowed(*it, to_next)) last = *it;
      for (auto it = sides[f].begin(); it != sides[f].end() && !first; ++it)
        if (movable(*it, free_only) && SApad_allowed(*it, to_prev)) first = *it;
      if (!last && !first) {
        // No pad can leave, so the side is lengthened by what it lacks. This also changes the
        // opposite side, so the pass ends and the next one measures all sides again.
        grow(f, overflow[f] > 0 ? overflow[f] : 1);
        return true;
      }
      YPAD *p;
      int to;
      // The side left less overfull gets the pad, and a tie goes to the next side. With overflows
      // of -100 and -30 and shares of 60, -40 beats 30.
      if (last && first)
        to = overflow[to_next] + share(last, to_next) <= overflow[to_prev] + share(first, to_prev) ? to_next : to_prev;
      else
        to = last ? to_next : to_prev;
      p = to == to_next ? last : first;
      const double s = share(p, f);
      sides[f].erase(std::find(sides[f].begin(), sides[f].end(), p));
      double lo, hi;
      SApad_side_extent(to, &lo, &hi);
      // Left and bottom pads enter either neighbour at its low end, top and right pads at its high
      // end.
      p->pos = (f == SAPAD_LEFT || f == SAPAD_BOTTOM) ? lo - corner_counterG : hi + corner_counterG;
      p->ipos = static_cast<int>(p->pos);
      ++corner_counterG;
      p->side = to;
      // Appended whatever its position, so this list is out of order until resort() has run and
      // by_side() rebuilds it.
      sides[to].push_back(p);
      overflow[f] -= s;
      overflow[to] += share(p, to);
      *moved = true;
    }
  }
  return true;
}

void set_pos(YPAD *p, double pos) {
  p->pos = pos;
  p->ipos = static_cast<int>(pos);
}

// The range arguments are copies, so a group's narrowed range reaches its members but not its
// siblings. A group at 0.2 to 0.8 limits a member at 0.5 to 1.0 to 0.5 to 0.8.
void constraints_down(YPAD *p, int side, double from, double to, int has) {
  double start, end;
  SApad_constraints(p, side, &from, &to, &has, &start, &end);
  p->range_lo = start, p->range_hi = end;
  if (p->kind == YPAD_GROUP)
    for (int i = 1; i <= p->nummembers; ++i)
      if (p->members[i]) constraints_down(p->members[i], side, from, to, has);
}

// Uniform spacing on the pad grid: the largest whole-unit gap by bisection.
void uniform_grid(const std::vector<YPAD *> &pads, int side, double lo, double hi, double slack) {
  const int n = static_cast<int>(pads.size());
  auto lay = [&](double start, double gap, int how) {
    double cursor = start;
    for (YPAD *p : pads) {
      cursor += gap;
      set_pos(p, SApad_snap(p, side, cursor + p->width / 2, how));
      cursor = p->pos - p->width / 2 + p->width + SAmin_pad_spacingG;
    }
    return pads.back()->pos + pads.back()->width / 2;  // the end of the last pad
  };
  // There is a gap before each pad and one after the last, so slack / (n + 1) is the upper bound.
  // Slack 100 with 4 pads searches 0 to 20, trying 10 first.
  long low = 0, high = static_cast<long>(std::floor(slack / (n + 1)));
  long gap = 0;
  bool overflowed = false;
  while (low <= high) {
    gap = (low + high) / 2;
    const double end = lay(lo, gap, SAPAD_SNAP_UP);
    if (std::fabs(end - hi) <= 1) return;
    overflowed = end > hi;
    if (overflowed)
      high = gap - 1;
    else
      low = gap + 1;
  }
  // If the last try fitted, the pads already stand at the largest gap that fits.
  if (!overflowed) return;
  // The row goes back to a gap one smaller, and half of the room then left shifts it towards the
  // middle.
  const double end = lay(lo, gap - 1, SAPAD_SNAP_UP);
  lay(lo + std::floor((hi - end) / 2), gap - 1, SAPAD_SNAP_DOWN);
}

void uniform(const std::vector<YPAD *> &pads, int side, double lo, double hi, double slack) {
  if (SApad_grid()) return uniform_grid(pads, side, lo, hi, slack);
  // Slack 90 with 3 pads gives gaps of 22 on top of the minimum spacing; the remainder stays
  // behind the last pad, which ends 24 before hi.
  const double gap = std::trunc(slack / (pads.size() + 1));
  double cursor = lo;
  for (YPAD *p : pads) {
    cursor += gap;
    set_pos(p, cursor + p->width / 2);
    cursor += p->width + SAmin_pad_spacingG;
  }
}

// Pushes the pads before index `at` back so that each ends one spacing
// before its successor.
void fix_pad_overlap(const std::vector<YPAD *> &pads, size_t at) {
  for (size_t i = at; i-- > 0;) {
    YPAD *p = pads[i], *next = pads[i + 1];
    const double end = next->pos - next->width / 2 - SAmin_pad_spacingG;
    // A pad that fits does not move, so those before it need not move either.
    if (!(p->pos + p->width / 2 > end)) return;
    if (SApad_fixed_place(p)) {
      Ymessage_print2(YMSG_ERROR, "fix_pad_overlap", "Exact constraints cannot be satisfied for pad:%s\n", SApad_name(p));
      return;
    }
    double pos = end - p->width / 2;
    // Snapping down leads away from the successor; snapping up could restore the overlap.
    if (SApad_grid()) pos = SApad_snap(p, p->side, pos, SAPAD_SNAP_DOWN);
    set_pos(p, pos);
  }
}

// Pads move only as far as they must: the first sweep lifts them past their predecessor and
// range_lo, the second pulls them back below hi and range_hi. The list must not be empty, and
// constraints_down() must have set the ranges.
void push(const std::vector<YPAD *> &pads, int side, double lo, double hi) {
  double cursor = SApad_grid() ? SApad_snap(pads.front(), side, lo, SAPAD_SNAP_UP) : lo;
  for (size_t i = 0; i < pads.size(); ++i) {
    YPAD *p = pads[i];
    if (SApad_fixed_place(p)) {  // stays; the pads before give way, the next go after it
      set_pos(p, SApad_horizontal(side) ? p->x : p->y);
      fix_pad_overlap(pads, i);
      cursor = p->pos + p->width / 2 + SAmin_pad_spacingG;
      continue;
    }
    const double floor_at = std::max(cursor, p->range_lo);
    if (p->pos - p->width / 2 < floor_at) {
      double pos = floor_at + p->width / 2;
      if (SApad_grid()) pos = SApad_snap(p, side, pos, SAPAD_SNAP_UP);
      set_pos(p, pos);
    }
    cursor = p->pos + p->width / 2 + SAmin_pad_spacingG;
  }
  double limit = hi;
  for (auto it = pads.rbegin(); it != pads.rend(); ++it) {
    YPAD *p = *it;
    if (SApad_fixed_place(p)) break;
    const double top = std::min(limit, p->range_hi);
    if (!(p->pos + p->width / 2 > top)) break;
    double pos = top - p->width / 2;
    if (SApad_grid()) pos = SApad_snap(p, side, pos, SAPAD_SNAP_DOWN);
    set_pos(p, pos);
    limit = p->pos - p->width / 2 - SAmin_pad_spacingG;
  }
}

void abut(const std::vector<YPAD *> &pads, int side, double lo, double slack) {
  // Negative slack starts the row before lo, so that it overhangs both ends about evenly: lo 0 and
  // slack -50 start it at -25.
  double cursor = lo + std::trunc(slack / 2);
  for (size_t i = 0; i < pads.size(); ++i) {
    YPAD *p = pads[i];
    if (SApad_fixed_place(p)) {
      set_pos(p, SApad_horizontal(side) ? p->x : p->y);
      if (i > 0) fix_pad_overlap(pads, i);
      cursor = p->pos + p->width / 2 + SAmin_pad_spacingG;
      continue;
    }
    const double left = SApad_grid() ? SApad_snap(p, side, cursor + p->width / 2, SAPAD_SNAP_UP) - p->width / 2 : cursor;
    set_pos(p, left + p->width / 2);
    cursor = left + p->width + SAmin_pad_spacingG;
  }
}

}  // namespace

// Intersects the incoming range with the pad's own and turns the fractions into coordinates along
// the core, not the ring. On a core side from 1000 to 5000, 0.25 to 0.75 gives 2000 to 4000. The
// range is updated in place so that it can be handed down to members.
void SApad_constraints(YPAD *pad, int side, double *from, double *to, int *has_range, double *start, double *end) {
  if (pad->space_given) {
    if (*has_range) {
      *from = std::max<double>(*from, pad->low);
      *to = std::min<double>(*to, pad->high);
    } else {
      *from = pad->low, *to = pad->high;
      *has_range = 1;
    }
  }
  const bool h = SApad_horizontal(side);
  const double low = h ? SAcoreG[0] : SAcoreG[2], high = h ? SAcoreG[1] : SAcoreG[3];
  if (*has_range) {
    *start = low + std::rint((*from) * (high - low));
    *end = low + std::rint((*to) * (high - low));
  } else {
    *start = low, *end = high;
  }
}

void SApad_align(SAPAD_PINFUNC, int mode) {
  if (!SAplacearrayG) return;
  if (SApadspacingG == SAPAD_SPACING_EXACT || SApadspacingG == SAPAD_SPACING_RELATIVE) return;
  corner_counterG = 100000;
  // The first three passes move ungrouped pads only; later ones may also move group members.
  for (int pass = 0; pass < 11; ++pass) {
    bool moved;
    if (!balance_pass(pass < 3, &moved)) break;
    if (moved) resort();
  }
  if (SApadspacingG == SAPAD_SPACING_VARIABLE)
    for (int i = 1; i <= SAtotalpadsG; ++i) {
      YPAD *p = SApadarrayG[i];
      // Group members are reached through their top group.
      if (p->membership == SAPAD_FREE || p->membership == SAPAD_TOPGROUP) constraints_down(p, p->side, 0, 1, 0);
    }
  auto sides = by_side();
  for (int side = 1; side <= 4; ++side) {
    const auto &pads = sides[side];
    if (pads.empty()) continue;
    double lo, hi;
    SApad_side_extent(side, &lo, &hi);
    const double slack = usable(side) - needed(pads, side);
    // A side that is still too full is abutted whatever method was chosen.
    const int method = slack < 0 ? SAPAD_SPACING_ABUT : SApadspacingG;
    switch (method) {
      case SAPAD_SPACING_UNIFORM: uniform(pads, side, lo, hi, slack); break;
      case SAPAD_SPACING_VARIABLE: {
        int first = 0, last = 0;
        for (int i = 1; i <= numpadsG; ++i)
          if (SAplacearrayG[i]->side == side) {
            if (!first) first = i;
            last = i;
          }
        // first and last bound the side's pads only while the array is sorted by side. A non-zero
        // answer means no slots were set, and push() takes over.
        if (!SApad_grid() || !(SApad_modeG & SAPAD_OPTIMAL_SLOTS) || SApad_slot_assignment(side, first, last, mode))
          push(pads, side, lo, hi);
        break;
      }
      case SAPAD_SPACING_ABUT: abut(pads, side, lo, slack); break;
      default: break;
    }
  }
}
