// Pad placement: the pad arrays, the core, pad-ring and die rectangles, the
// sides the pads go to, the derived minimum spacing and the driver that
// orders, spaces and positions the pads.
#include <algorithm>
#include <cmath>
#include <vector>

#include "def.h"
#include "rules.h"
#include "sapad.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrandom.h"
#include "ytrans.h"

// Places pads through SApad_place: it settles the core and pad-ring rectangles from the given
// values and the area hook, picks a side and preferred position for free pads and groups by
// distance to the pins of their nets, passes them through the sort, align, orient and dimension
// steps, and ends with the die. The pad arrays are 1-based and come from SApad_init, which
// SApad_place calls again when they are missing or numpadsG has changed. Rectangles are stored
// left, right, bottom, top, so even indices are low edges and odd ones high. The hooks, keepouts
// and mode bits are state shared by these steps.
double SAcore_to_padspaceG[4];
double SAperdimG[2];
int SApad_pruneG = 0;
YPAD **SApadarrayG = nullptr;
YPAD **SAsortarrayG = nullptr;
int SAtotalpadsG = 0;
YPAD **SAplacearrayG = nullptr;

namespace {

SAPAD_AREAFUNC area_hookG = nullptr;
SAPAD_PINFUNC pin_hookG = nullptr;
// Indexed by side 1 to 4; entry 0 stays empty and is what an invalid side gets. Each list is
// sorted and free of overlaps because SApad_keepout_region merges on insertion.
std::vector<std::pair<double, double>> keepoutsG[5];
int arrays_numpadsG = 0;  // numpadsG when the arrays were made

// Tolerance within which a ring edge and a core edge count as the same line.
constexpr double kEps = 0.00001;

// Frees the pointer vectors, not the pads they point to. Nulling them afterwards makes a second
// call harmless and lets SApad_place see that the arrays must be rebuilt.
void free_arrays() {
  if (SApadarrayG) YVECTOR_FREE(SApadarrayG, 1);
  if (SAsortarrayG) YVECTOR_FREE(SAsortarrayG, 1);
  if (SAplacearrayG) YVECTOR_FREE(SAplacearrayG, 1);
  SApadarrayG = SAsortarrayG = SAplacearrayG = nullptr;
}

bool is_pad(const YPAD *p) { return p->kind == YPAD_PAD; }

// Extent of the model along the side, or across it when `along` is false. Base orientations from 4
// up count as turned, which swaps the two: a 40 by 100 model gives 40 along the side at
// orientation 0 and 100 at orientation 4.
double model_width(const YMODEL *m, int base_orient, bool along) {
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_bound(const_cast<YMODEL *>(m), &l, &b, &r, &t);
  const bool turned = base_orient >= 4;
  return (along != turned) ? r - l : t - b;
}

void set_widths() {
  for (int i = 1; i <= numpadsG; ++i) {
    YPAD *p = SAplacearrayG[i];
    // A pad without an instance or model gets width 0, so later sums need no special case.
    p->width = p->inst && p->inst->model ? model_width(p->inst->model, p->base_orient, true) : 0;
  }
}

// The pad's position along its side from its x or y.
void pos_from_position(YPAD *p) {
  p->pos = SApad_horizontal(p->side) ? p->x : p->y;
  p->ipos = static_cast<int>(p->pos);
}

// A rectangle left, right, bottom, top as text for the messages.
void print_rect(int level, const char *routine, const char *format, const double *r) {
  // All four strings are in use in the one call, so each needs its own buffer. The messages want
  // corner pairs, hence the order left, bottom, right, top.
  char t[4][64];
  Ymessage_print2(level, routine, format, Yscale_out_string(t[0], r[0], 0), Yscale_out_string(t[1], r[2], 0),
                  Yscale_out_string(t[2], r[1], 0), Yscale_out_string(t[3], r[3], 0));
}

// Asks the area hook for the core (kind 0) or the ring (kind 1). The hook fills left, bottom,
// right, top, which is reordered here to the storage order; on false `rect` is left as it was.
bool ask_area(int kind, double *rect, int mode) {
  if (!area_hookG) return false;
  double l = 0, b = 0, r = 0, t = 0;
  if (!area_hookG(kind, &l, &b, &r, &t, mode)) return false;
  rect[0] = l, rect[1] = r, rect[2] = b, rect[3] = t;
  return true;
}

// Widens `given` on each side where `wanted` reaches beyond it, except on the
// sides flagged in `keep`; true when it changed.
bool widen(double *given, const double *wanted, const bool keep[4] = nullptr) {
  bool changed = false;
  for (int s = 0; s < 4; ++s) {
    if (keep && keep[s]) continue;
    const bool low = s % 2 == 0;  // left and bottom grow down
    // A low edge grows by getting smaller and a high edge by getting larger. Given 0..100 and
    // wanted 10..120, the low edge stays at 0 and the high edge moves to 120.
    if (low ? wanted[s] < given[s] : wanted[s] > given[s]) {
      given[s] = wanted[s];
      changed = true;
    }
  }
  return changed;
}

// Nets of the pad instance and, per net, the pins not on pad instances.
template <class F>
void each_net_pins(const YPAD *pad, F &&f) {
  if (!pad->inst) return;
  // The callback runs once per pad pin with a usable net, so a net reached by two pins of the
  // instance counts twice in the costs.
  for (YGPIN *pin = pad->inst->pins; pin; pin = pin->next) {
    if (pin->net < 1 || pin->net > numnetsG || !netarrayG || !netarrayG[pin->net]) continue;
    std::vector<YGPIN *> others;
    for (YGPIN *q = netarrayG[pin->net]->pins; q; q = q->netnext)
      if (q->inst && !(q->inst->model && (q->inst->model->type & YMODEL_PAD))) others.push_back(q);
    // Nets that connect nothing but pads are dropped, so a callback can rely on a list with at
    // least one pin.
    if (!others.empty()) f(others);
  }
}

void pin_position(YGPIN *pin, double *x, double *y, int mode) {
  *x = *y = 0;
  // Without a pin hook every pin sits at 0,0, so costs still come out but no longer depend on the
  // pins.
  if (pin_hookG) pin_hookG(pin, x, y, 0, mode);
}

// The pad's range on a side as positions, when it has one.
bool side_range(const YPAD *p, int side, double *lo, double *hi) {
  if (!p->space_given) return false;
  const bool h = SApad_horizontal(side);
  // The range is kept as fractions of the core's side, so it follows the core when that changes.
  // With a core side from 100 to 1100, a low of 0.25 is an offset of 250 and thus position 350, if
  // zorvex_rint leaves 250 as it is.
  const double low = h ? SAcoreG[0] : SAcoreG[2], len = h ? SAcoreG[1] - SAcoreG[0] : SAcoreG[3] - SAcoreG[2];
  *lo = low + zorvex_rint(p->low * len);
  *hi = low + zorvex_rint(p->high * len);
  return true;
}

// The cost of a pad on a side and its preferred position there.
double side_cost(const YPAD *p, int side, double *preferred, int mode) {
  double rlo = 0, rhi = 0;
  const bool ranged = side_range(p, side, &rlo, &rhi);
  const auto &keepouts = SApad_side_keepouts(side);
  double cost = 0, sum = 0;
  int chosen = 0;
  // Each net contributes its cheapest pin: the distance from the core edge to the pin, plus any
  // detour along the side. The costs add up, while the preferred position is the mean over the
  // nets.
  each_net_pins(p, [&](const std::vector<YGPIN *> &pins) {
    double best = 0, best_proj = 0;
    bool any = false;
    for (YGPIN *q : pins) {
      double x, y;
      pin_position(q, &x, &y, mode);
      double d = side == SAPAD_LEFT    ? x - SAcoreG[0]
                 : side == SAPAD_TOP   ? SAcoreG[3] - y
                 : side == SAPAD_RIGHT ? SAcoreG[1] - x
                                       : y - SAcoreG[2];
      double proj = SApad_horizontal(side) ? x : y;
      // A pin beyond the pad's range pulls only as far as the range's end, and the part it cannot
      // reach is added to the cost.
      if (ranged) {
        const double clamped = std::clamp(proj, rlo, rhi);
        d += std::fabs(proj - clamped);
        proj = clamped;
      }
      // A position inside a keepout moves to one unit past its nearer end. For a keepout 100..200
      // and a position of 130, down is 31 and up is 71, so it becomes 99 and the cost grows by 31;
      // a tie goes down.
      for (const auto &k : keepouts) {
        if (proj < k.first || proj > k.second) continue;
        const double down = proj - (k.first - 1), up = (k.second + 1) - proj;
        d += std::min(down, up);
        proj = down <= up ? k.first - 1 : k.second + 1;
        break;
      }
      if (!any || d < best) best = d, best_proj = proj, any = true;
    }
    cost += best;
    sum += best_proj;
    ++chosen;
  });
  if (chosen) {
    *preferred = sum / chosen;
    return cost;
  }
  // Without nets to go by, a pad with a range takes the middle of it at no cost, so no side is
  // preferred over another.
  if (ranged) {
    *preferred = (rlo + rhi) / 2;
    return 0;
  }
  const bool h = SApad_horizontal(side);
  const double lo = h ? SAcoreG[0] : SAcoreG[2], hi = h ? SAcoreG[1] : SAcoreG[3];
  // With neither nets nor a range the choice is random. The span is at least 1 so that the modulo
  // below cannot divide by zero. Every call draws anew, so a repeated call for the same pad and
  // side may give another position.
  const long span = std::max(1L, static_cast<long>(hi - lo) + 1);
  const double c = Yacm_random() % 4;
  *preferred = std::floor(lo) + Yacm_random() % span;
  return c;
}

// Collects the pads below a group depth first, in member order; a plain pad yields just itself.
// Null members are skipped.
void pads_of(YPAD *g, std::vector<YPAD *> *out) {
  if (is_pad(g)) {
    out->push_back(g);
    return;
  }
  for (int i = 1; i <= g->nummembers; ++i)
    if (g->members[i]) pads_of(g->members[i], out);
}

// Sets the side of a group and its subgroups; pads take the side and their
// preferred position on it.
void group_side(YPAD *g, int side, int mode) {
  g->side = side;
  std::vector<double> positions;
  for (int i = 1; i <= g->nummembers; ++i) {
    YPAD *m = g->members[i];
    if (!m) continue;
    if (is_pad(m)) {
      // A fixed member keeps its own side and position, yet its position still counts in the
      // group's figures below.
      if (!SApad_fixed_place(m)) {
        m->side = side;
        side_cost(m, side, &m->pos, mode);
        m->ipos = static_cast<int>(m->pos);
      }
    } else {
      group_side(m, side, mode);
    }
    positions.push_back(m->pos);
  }
  if (positions.empty()) return;
  double sum = 0;
  for (double v : positions) sum += v;
  // The two positions differ on purpose of use: `pos` is the mean and `ipos` the middle between
  // the extremes. Members at 0, 0 and 90 give a pos of 30 and an ipos of 45. A subgroup counts as
  // one entry, whatever its size.
  g->pos = sum / positions.size();
  const auto [lo, hi] = std::minmax_element(positions.begin(), positions.end());
  g->ipos = static_cast<int>((*lo + *hi) / 2);
}

void choose_sides(int mode) {
  for (int i = 1; i <= SAtotalpadsG; ++i) {
    YPAD *p = SApadarrayG[i];
    // Fixed pads are handled before the membership test, so those inside groups get their position
    // from x or y too.
    if (is_pad(p) && SApad_fixed_place(p)) {
      pos_from_position(p);
      continue;
    }
    // Members of a group and subgroups are skipped here because group_side reaches them through
    // their top group.
    if (p->membership != SAPAD_FREE && p->membership != SAPAD_TOPGROUP) continue;
    if (SApadspacingG == SAPAD_SPACING_RELATIVE) {
      // Every pad keeps its side, a grouped one too: a group takes its
      // members' side when they share one.
      std::vector<YPAD *> members;
      pads_of(p, &members);
      for (YPAD *m : members) {
        if (SApad_fixed_place(m)) continue;
        side_cost(m, m->side, &m->pos, mode);
        m->ipos = static_cast<int>(m->pos);
      }
      // Members on different sides leave the group's own side and position untouched.
      if (!is_pad(p) && !members.empty() &&
          std::all_of(members.begin(), members.end(), [&](const YPAD *m) { return m->side == members[0]->side; }))
        group_side(p, members[0]->side, mode);
      continue;
    }
    std::vector<YPAD *> members;
    pads_of(p, &members);
    int best = 0;
    double best_cost = 0, best_pos = 0;
    // A group is judged as a whole by the summed cost of its pads. The strict comparison lets the
    // lower side number win a tie.
    for (int side = 1; side <= 4; ++side) {
      if (!SApad_allowed(p, side)) continue;
      double cost = 0, pos = 0;
      for (YPAD *m : members) {
        double at;
        cost += side_cost(m, side, &at, mode);
        pos += at;
      }
      if (!best || cost < best_cost) best = side, best_cost = cost, best_pos = pos / std::max<size_t>(1, members.size());
    }
    if (!best) continue;  // no side allowed: the pad stays without one
    if (is_pad(p)) {
      p->side = best;
      p->pos = best_pos;
      p->ipos = static_cast<int>(best_pos);
    } else {
      // The side costs are worked out again for each member, since only the sum and mean were kept
      // above.
      group_side(p, best, mode);
    }
  }
}

// The minimum gap between pads from the pins' overhang and the routing
// layers' rules.
double derived_spacing() {
  double spacing = 0;
  const int layers = Yreadpar_numlayers();
  for (int i = 1; i <= numpadsG; ++i) {
    const YMODEL *m = SAplacearrayG[i]->inst ? SAplacearrayG[i]->inst->model : nullptr;
    if (!m) continue;
    double l = 0, b = 0, r = 0, t = 0;
    Ystructure_model_bound(const_cast<YMODEL *>(m), &l, &b, &r, &t);
    // Each routing layer is checked on its own, and the largest demand of any model and layer
    // wins. Layers without a spacing or width rule are passed over; if nothing qualifies the
    // result is 0.
    for (int id = 1; id <= layers; ++id) {
      if (!(Yreadpar_id2type(id) & YLAYER_ROUTING)) continue;
      const char *name = Yreadpar_id2layer(id);
      const double s = name ? _Yreadpar_spacing(name, name, 0) : -1, w = name ? _Yreadpar_width(name, 0) : -1;
      if (s < 0 || w < 0) continue;
      bool any = false;
      YRECT box{};
      for (YMPIN *pin = m->pins; pin; pin = pin->next)
        for (YPORT *port = pin->ports; port; port = port->next) {
          int layer = id;
          YRECT pb;
          // A nonzero return means that the port gives no box to use for this layer.
          if (ICrects_port_bbox(port, &pb, &layer)) continue;
          if (!any) box = pb;
          box.x1 = std::min(box.x1, pb.x1), box.y1 = std::min(box.y1, pb.y1);
          box.x2 = std::max(box.x2, pb.x2), box.y2 = std::max(box.y2, pb.y2);
          any = true;
        }
      if (!any) continue;
      // Only the overhang beyond the model's left and right bounds matters, and it is never
      // negative. With bounds 0..100, pins over -2..101, a spacing of 3 and a width of 4, the gap
      // is 2 + 3 + 2 = 7.
      const double overhang = std::max({l - box.x1, box.x2 - r, 0.0});
      spacing = std::max(spacing, overhang + s + w / 2);
    }
  }
  return spacing;
}

// Where the pads of two sides collide in a corner, the ring's edge moves
// out so that they no longer do; true when it changed.
bool separate_corners() {
  double box[5][4];  // per side: left, right, bottom, top
  bool have[5] = {};
  for (int i = 1; i <= numpadsG; ++i) {
    YPAD *p = SAplacearrayG[i];
    if (!p->inst || p->side < 1 || p->side > 4) continue;
    double l, b, r, t;
    Ystructure_inst_boundary(p->inst, &l, &b, &r, &t);
    double *bx = box[p->side];
    // The box starts from the first pad of the side, as its array entry is not initialised; `have`
    // guards the reads further down.
    if (!have[p->side]) {
      bx[0] = l, bx[1] = r, bx[2] = b, bx[3] = t;
      have[p->side] = true;
    } else {
      bx[0] = std::min(bx[0], l), bx[1] = std::max(bx[1], r), bx[2] = std::min(bx[2], b), bx[3] = std::max(bx[3], t);
    }
  }
  // Boxes that merely touch do not overlap, because the comparisons are strict.
  auto overlap = [&](int a, int c) {
    return have[a] && have[c] && box[a][0] < box[c][1] && box[c][0] < box[a][1] && box[a][2] < box[c][3] &&
           box[c][2] < box[a][3];
  };
  bool changed = false;
  for (int vertical : {SAPAD_LEFT, SAPAD_RIGHT}) {
    if (overlap(vertical, SAPAD_BOTTOM)) {
      // The edge moves by the height of the overlap: if the bottom pads reach up to 120 and the
      // side pads start at 90, the ring's bottom drops by 30. The boxes are not updated, so the
      // caller has to run SApad_dimension again for the pads to follow.
      SApadringG[2] -= box[SAPAD_BOTTOM][3] - box[vertical][2];
      changed = true;
    }
    if (overlap(vertical, SAPAD_TOP)) {
      SApadringG[3] += box[vertical][3] - box[SAPAD_TOP][2];
      changed = true;
    }
  }
  if (overlap(SAPAD_TOP, SAPAD_BOTTOM)) {
    SApadringG[3] += box[SAPAD_BOTTOM][3] - box[SAPAD_TOP][2];
    changed = true;
  }
  return changed;
}

// The negated comparisons also catch NaN coordinates, which a plain `<=` would let through.
bool degenerate(const double *r) { return !(r[1] > r[0]) || !(r[3] > r[2]); }

}  // namespace

SAPAD_PINFUNC SApad_pin_hook() { return pin_hookG; }

const char *SApad_name(const YPAD *p) {
  if (!p) return "";
  if (p->kind == YPAD_GROUP) return p->name ? p->name : "";
  return p->inst && p->inst->name ? p->inst->name : "";
}

int SApad_side_orient(int side) {
  // The values 7, 3 and 6 are the ones that the corner test in SApad_determine_padside pairs with
  // left, top and right. A side out of range gets 0.
  static const int orient[5] = {0, 7, 3, 6, 0};
  return side >= 1 && side <= 4 ? orient[side] : 0;
}

int SApad_horizontal(int side) { return side == SAPAD_TOP || side == SAPAD_BOTTOM; }

void SApad_side_extent(int side, double *low, double *high) {
  // With SAPAD_NO_CORNERS the pads may use just the core's length, which leaves the ring's corners
  // empty.
  const double *r = (SApad_modeG & SAPAD_NO_CORNERS) ? SAcoreG : SApadringG;
  *low = SApad_horizontal(side) ? r[0] : r[2];
  *high = SApad_horizontal(side) ? r[1] : r[3];
}

int SApad_allowed(const YPAD *p, int side) {
  // `any_side` overrides the four single flags; when it is set they are not looked at.
  if (p->any_side) return 1;
  switch (side) {
    case SAPAD_LEFT: return p->left != 0;
    case SAPAD_TOP: return p->top != 0;
    case SAPAD_RIGHT: return p->right != 0;
    case SAPAD_BOTTOM: return p->bottom != 0;
  }
  return 0;
}

// Any one of the three flags is enough to stop the side choice and the slot assignment from moving
// the pad.
int SApad_fixed_place(const YPAD *p) { return (p->flags & (SAPAD_PLACED | SAPAD_FIXED | SAPAD_EXACT)) != 0; }

// Returns a reference to the stored list, so adding or clearing keepouts changes what the caller
// sees and ends its iterators.
const std::vector<std::pair<double, double>> &SApad_side_keepouts(int side) {
  return keepoutsG[side >= 1 && side <= 4 ? side : 0];
}

void SApad_keepout_region(int side, double from, double to) {
  if (side < 1 || side > 4) return;
  auto &set = keepoutsG[side];
  set.emplace_back(std::min(from, to), std::max(from, to));
  std::sort(set.begin(), set.end());
  std::vector<std::pair<double, double>> merged;
  for (const auto &k : set) {
    // After sorting, an interval can only join the last merged one. The ends count as touching:
    // 10..20, 20..30 and 40..50 become 10..30 and 40..50.
    if (!merged.empty() && k.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, k.second);
    else
      merged.push_back(k);
  }
  set.swap(merged);
}

void SApad_keepouts_clear() {
  for (auto &set : keepoutsG) set.clear();
}

// Builds the arrays afresh from the pad tree and recounts numpadsG, so the tree is what decides
// which pads exist. Groups go into the pad and sort arrays but not into the place array.
void SApad_init(SAPAD_AREAFUNC area, SAPAD_PINFUNC pin) {
  area_hookG = area;
  pin_hookG = pin;
  free_arrays();
  std::vector<YPAD *> all, pads;
  for (void *d = pad_treeG ? Yrbtree_enumerate(pad_treeG, 1) : nullptr; d; d = Yrbtree_enumerate(pad_treeG, 0)) {
    YPAD *p = static_cast<YPAD *>(d);
    all.push_back(p);
    if (is_pad(p)) pads.push_back(p);
  }
  SAtotalpadsG = static_cast<int>(all.size());
  numpadsG = arrays_numpadsG = static_cast<int>(pads.size());
  // At least one entry is allocated, so the pointers can be told from unbuilt ones even when there
  // are no pads.
  SApadarrayG = YVECTOR_CALLOC(1, std::max(1, SAtotalpadsG), YPAD *);
  SAsortarrayG = YVECTOR_CALLOC(1, std::max(1, SAtotalpadsG), YPAD *);
  SAplacearrayG = YVECTOR_CALLOC(1, std::max(1, numpadsG), YPAD *);
  for (int i = 0; i < SAtotalpadsG; ++i) SApadarrayG[i + 1] = SAsortarrayG[i + 1] = all[i];
  for (int i = 0; i < numpadsG; ++i) SAplacearrayG[i + 1] = pads[i];
  set_widths();
  for (YPAD *p : pads) {
    // Movable pads get a provisional side: bottom if any will do, otherwise the first allowed one.
    // A pad with no allowed side keeps the side it had.
    if (SApad_fixed_place(p)) continue;
    if (p->any_side)
      p->side = SAPAD_BOTTOM;
    else
      for (int side = 1; side <= 4; ++side)
        if (SApad_allowed(p, side)) {
          p->side = side;
          break;
        }
  }
}

// Turning this on narrows each pad's allowed sides to the side it has now. Turning it off clears
// just the mode bit; the narrowed flags stay as they are.
void SApad_retain_side(int on) {
  if (!on) {
    SApad_modeG &= ~SAPAD_RETAIN_SIDES;
    return;
  }
  SApad_modeG |= SAPAD_RETAIN_SIDES;
  bool loose = false;
  for (int i = 1; i <= SAtotalpadsG; ++i) {
    YPAD *p = SApadarrayG[i];
    if (!is_pad(p)) continue;
    p->any_side = 0;
    p->left = p->side == SAPAD_LEFT, p->top = p->side == SAPAD_TOP;
    p->right = p->side == SAPAD_RIGHT, p->bottom = p->side == SAPAD_BOTTOM;
    if (!SApad_fixed_place(p)) loose = true;
  }
  // When every pad is fixed no group will be moved, so the groups' flags can stay.
  if (!loose) return;
  for (int i = 1; i <= SAtotalpadsG; ++i) {
    YPAD *g = SApadarrayG[i];
    if (is_pad(g)) continue;
    std::vector<YPAD *> members;
    pads_of(g, &members);
    g->any_side = 0;
    g->left = g->top = g->right = g->bottom = 0;
    for (YPAD *m : members) {
      // A group may go wherever at least one of its pads may, so its flags are the union of
      // theirs.
      g->any_side |= m->any_side;
      g->left |= m->left, g->top |= m->top, g->right |= m->right, g->bottom |= m->bottom;
    }
  }
}

void SApad_determine_areas(int mode) {
  const bool overlap = SApad_modeG & SAPAD_ALLOW_OVERLAP;
  const bool core_given = SApad_modeG & SAPAD_CORE_GIVEN, ring_given = SApad_modeG & SAPAD_RING_GIVEN;
  double hook_core[4] = {0, 0, 0, 0}, hook_ring[4] = {0, 0, 0, 0};
  const bool have_core = ask_area(0, hook_core, mode);
  // A given core is only ever enlarged, and only if overlap is not allowed; the hook's core
  // replaces it outright when none was given.
  if (core_given && !overlap && have_core) {
    double given[4];
    std::copy(SAcoreG, SAcoreG + 4, given);
    if (widen(SAcoreG, hook_core)) {
      Ymessage_print2(YMSG_WARNING, "SApad_place", "Core given in error.\n");
      print_rect(YMSG_WARNING, "SApad_place", "Given core   : (%s,%s) (%s,%s).\n", given);
      print_rect(YMSG_WARNING, "SApad_place", "Adjusted core: (%s,%s) (%s,%s).\n\n", SAcoreG);
    }
  } else if (!core_given && have_core) {
    std::copy(hook_core, hook_core + 4, SAcoreG);
  }
  const bool have_ring = ask_area(1, hook_ring, mode);
  double given_ring[4];
  std::copy(SApadringG, SApadringG + 4, given_ring);
  bool ring_changed = false;
  if (ring_given && !overlap && have_ring) {
    bool keep[4] = {};
    // A given ring edge that lies on the given core edge is held there, so the hook's wider ring
    // does not push it out. Without a given core all four edges may move.
    for (int s = 0; s < 4 && core_given; ++s) keep[s] = std::fabs(SApadringG[s] - SAcoreG[s]) < kEps;
    ring_changed |= widen(SApadringG, hook_ring, keep);
  } else if (!ring_given && have_ring) {
    std::copy(hook_ring, hook_ring + 4, SApadringG);
  }
  if (core_given && !overlap) {
    if (ring_given) {
      for (int s = 0; s < 4; ++s) {
        // The core must not stick out of the ring. An offending edge goes outside the core by the
        // hook's own gap, or by the stored one if the hook did not supply both rectangles. With a
        // core left of 100, a ring left of 120 and a gap of 50, the ring's left becomes 50.
        const double gap = have_ring && have_core ? std::fabs(hook_ring[s] - hook_core[s]) : SAcore_to_padspaceG[s];
        const bool low = s % 2 == 0;
        if (low ? SAcoreG[s] < SApadringG[s] : SAcoreG[s] > SApadringG[s]) {
          SApadringG[s] = low ? SAcoreG[s] - gap : SAcoreG[s] + gap;
          ring_changed = true;
        }
      }
    } else {
      // Without a given ring, the ring follows from the core and the stored gaps, and this
      // replaces a ring the hook may have supplied above.
      for (int s = 0; s < 4; ++s)
        SApadringG[s] = s % 2 == 0 ? SAcoreG[s] - SAcore_to_padspaceG[s] : SAcoreG[s] + SAcore_to_padspaceG[s];
    }
  }
  if (ring_given && ring_changed) {
    Ymessage_print2(YMSG_WARNING, "SApad_place", "Pad ring given in error.\n");
    print_rect(YMSG_WARNING, "SApad_place", "Given padring   : (%s,%s) (%s,%s).\n", given_ring);
    print_rect(YMSG_WARNING, "SApad_place", "Adjusted padring: (%s,%s) (%s,%s).\n\n", SApadringG);
  }
  // The ring covers the placed pads along their sides: those of the arrays
  // as they were made (pads read since are not in them yet).
  for (int i = 1; i <= std::min(numpadsG, arrays_numpadsG) && SAplacearrayG; ++i) {
    const YPAD *p = SAplacearrayG[i];
    if (!(p->flags & SAPAD_PLACED) || p->side < 1 || p->side > 4) continue;
    const double half = zorvex_rint(p->width) / 2;
    if (SApad_horizontal(p->side)) {
      SApadringG[0] = std::min(SApadringG[0], p->x - half);
      SApadringG[1] = std::max(SApadringG[1], p->x + half);
    } else {
      SApadringG[2] = std::min(SApadringG[2], p->y - half);
      SApadringG[3] = std::max(SApadringG[3], p->y + half);
    }
  }
  // The usable lengths are taken last, after every adjustment to the core and ring.
  const double *usable = (SApad_modeG & SAPAD_NO_CORNERS) ? SAcoreG : SApadringG;
  SAperdimG[0] = usable[1] - usable[0];
  SAperdimG[1] = usable[3] - usable[2];
}

void SApad_determine_padside(int all) {
  for (int i = 1; i <= numpadsG && SAplacearrayG; ++i) {
    YPAD *p = SAplacearrayG[i];
    // With `all` zero only fixed pads that have no side yet get one, so sides chosen earlier
    // survive. The side comes from the pad's x and y relative to the core.
    if (!all && (p->side || !SApad_fixed_place(p))) continue;
    const double x = p->x, y = p->y;
    const bool within_y = y >= SAcoreG[2] && y <= SAcoreG[3], within_x = x >= SAcoreG[0] && x <= SAcoreG[1];
    const bool left = x <= SAcoreG[0], right = x >= SAcoreG[1], below = y <= SAcoreG[2], above = y >= SAcoreG[3];
    int side = 0;
    // Points on a core edge count as outside, and left and right are tested first: a pad exactly
    // on the core's lower left corner becomes a left pad.
    if (left && within_y)
      side = SAPAD_LEFT;
    else if (right && within_y)
      side = SAPAD_RIGHT;
    else if (below && within_x)
      side = SAPAD_BOTTOM;
    else if (above && within_x)
      side = SAPAD_TOP;
    else {
      // In a corner: the instance's orientation against the pad's own decides.
      const int o =
          p->inst ? Ytrans_mult_orient(Ytrans_inv_orient(std::max<int>(0, p->base_orient)), p->inst->orient) : 0;
      // The first three tests accept an orientation that agrees with where the pad lies; the rest
      // go by orientation alone. A pad strictly inside the core fails all the tests above and ends
      // up here as well.
      if (left && o == 7)
        side = SAPAD_LEFT;
      else if (right && o == 6)
        side = SAPAD_RIGHT;
      else if (above && o == 3)
        side = SAPAD_TOP;
      else if (o == 0 || o == 2)
        side = SAPAD_BOTTOM;
      else if (o == 1 || o == 3)
        side = SAPAD_TOP;
      else if (o == 4 || o == 6)
        side = SAPAD_RIGHT;
      else
        side = SAPAD_LEFT;
    }
    p->side = side;
  }
}

// The die is the smallest rectangle around core, ring and pad instances. It reads the instances'
// bounds, so it has to run after the pads are positioned. A given die is left alone.
void SApad_calc_die() {
  if (SApad_modeG & SAPAD_DIE_GIVEN) return;
  for (int s = 0; s < 4; ++s) SAdieG[s] = s % 2 == 0 ? std::min(SAcoreG[s], SApadringG[s]) : std::max(SAcoreG[s], SApadringG[s]);
  for (int i = 1; i <= numpadsG && SAplacearrayG; ++i) {
    YINST *inst = SAplacearrayG[i]->inst;
    if (!inst || !inst->model) continue;
    double l, b, r, t;
    Ystructure_inst_boundary(inst, &l, &b, &r, &t);
    SAdieG[0] = std::min(SAdieG[0], l), SAdieG[1] = std::max(SAdieG[1], r);
    SAdieG[2] = std::min(SAdieG[2], b), SAdieG[3] = std::max(SAdieG[3], t);
  }
}

int SApad_place(int mode) {
  // Passing the stored hooks back in keeps them across the rebuild.
  if (!SAplacearrayG || arrays_numpadsG != numpadsG) SApad_init(area_hookG, pin_hookG);
  SApad_determine_areas(mode);
  // A core or ring without extent has no sides to put pads on.
  for (const double *r : {SAcoreG, SApadringG}) {
    if (!degenerate(r)) continue;
    Ymessage_print2(YMSG_ERROR, "SApad_place", "Invalid core specified:(%4.2f,%4.2f) (%4.2f,%4.2f)\n", r[0], r[2], r[1],
                    r[3]);
    return 1;
  }
  if (numpadsG > 0) {
    SApad_determine_padside(0);
    // With no spacing method the pads are left where they are, and just the areas, the missing
    // sides of fixed pads and the die are worked out.
    if (SApadspacingG != SAPAD_SPACING_NONE) {
      set_widths();
      // A negative value means not given. The derived value is stored in the global, so later runs
      // reuse it instead of deriving it again.
      if (SAmin_pad_spacingG < 0) SAmin_pad_spacingG = derived_spacing();
      if (SApadspacingG == SAPAD_SPACING_ADJUST_SIDE) {
        for (int i = 1; i <= numpadsG; ++i) {
          YPAD *p = SAplacearrayG[i];
          // Left and right pads are released but tied to their present side, whereas top and
          // bottom pads are marked as placed. Only the former are then free to move in
          // choose_sides.
          if (p->side == SAPAD_LEFT || p->side == SAPAD_RIGHT) {
            p->any_side = 0;
            p->left = p->side == SAPAD_LEFT, p->right = p->side == SAPAD_RIGHT, p->top = p->bottom = 0;
            p->flags &= ~SAPAD_PLACED;
          } else if (p->side == SAPAD_TOP || p->side == SAPAD_BOTTOM) {
            p->flags |= SAPAD_PLACED;
          }
        }
      }
      choose_sides(mode);
      SApad_sort();
      SApad_align(pin_hookG, mode);
      SApad_orient();
      SApad_dimension(pin_hookG, mode);
      // The corner check needs positioned pads, so it follows the first SApad_dimension; a moved
      // ring edge takes effect through the second.
      if ((SApad_modeG & SAPAD_NO_CORNERS) && separate_corners()) SApad_dimension(pin_hookG, mode);
    }
  }
  SApad_calc_die();
  return 0;
}

// Cost of a pad centred at `pos`, or -1 if it may not be there; callers must test for a negative
// value before using it. The range limits the centre, while keepouts are held against the pad's
// full width.
double SApad_cost_at(YPAD *pad, int side, double pos, int mode) {
  double rlo, rhi;
  if (side_range(pad, side, &rlo, &rhi) && (pos < rlo || pos > rhi)) return -1;
  const double half = pad->width / 2;
  // A pad may touch a keepout: 40 wide at 120 it covers 100..140, which a keepout from 140 on
  // still permits.
  for (const auto &k : SApad_side_keepouts(side))
    if (pos + half > k.first && pos - half < k.second) return -1;
  double px, py;
  // Distances run from the ring edge here, not from the core edge as in side_cost, so the two
  // costs are not comparable.
  switch (side) {
    case SAPAD_LEFT: px = SApadringG[0], py = pos; break;
    case SAPAD_TOP: px = pos, py = SApadringG[3]; break;
    case SAPAD_RIGHT: px = SApadringG[1], py = pos; break;
    default: px = pos, py = SApadringG[2]; break;
  }
  double cost = 0;
  each_net_pins(pad, [&](const std::vector<YGPIN *> &pins) {
    // The -1 marks that no pin has been seen yet. Each net adds the Manhattan distance to its
    // nearest pin; a pad without such nets costs 0.
    double best = -1;
    for (YGPIN *q : pins) {
      double x, y;
      pin_position(q, &x, &y, mode);
      const double d = std::fabs(x - px) + std::fabs(y - py);
      if (best < 0 || d < best) best = d;
    }
    cost += best;
  });
  return cost;
}
