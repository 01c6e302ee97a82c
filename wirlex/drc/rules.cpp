// The rule lists of the technology that relate two layers: same-net and
// stack rules of cuts (with the cut size), edge rules, different-net rules
// of cut layers, interlayer rules and forbidden distances.
#include <cmath>
#include <set>

#include "checks.h"
#include "yinterval.h"
#include "ymessage.h"

using namespace verify_detail;

namespace {

bool is_pin(const TILEDATA *d) { return d->flags & TD_PIN; }
// A filter of 0 lets every net through; any other value must equal the tile's net.
bool matches(int tile_net, int filter) { return !filter || tile_net == filter; }

// Moves each side outward by dx or dy. A negative amount shrinks the rectangle: 0..10 grown by -1
// becomes 1..9, which is what a rule spacing of 0 less epsilon does to a search window.
YRECT grown(const YRECT &r, double dx, double dy) { return {r.x1 - dx, r.y1 - dy, r.x2 + dx, r.y2 + dy}; }

// The distance between two shapes in one axis, 0 where they overlap.
double clipped(double a1, double a2, double b1, double b2) { return std::max(0.0, std::max(a1, b1) - std::min(a2, b2)); }

// Each pair of one plane is looked at from one of its tiles only.
bool pair_once(const YRECT &n, const YRECT &t) { return std::fabs(n.x1 - t.x1) < kTie ? n.y1 >= t.y1 : n.x1 >= t.x1; }

// A two-shape finding of a rule, stored with the rule, the first shape's
// layer and the second's.
void store_rule_pair(drc_database *store, int kind, const YRECT &a, TILEDATA *da, int la, const YRECT &b,
                     TILEDATA *db, int lb, void *rule, const YRECT &area) {
  // The type behind `ref` depends on the kind: samenet and interlayer findings pass a SpacingRule,
  // forbidden ones a ZoneSet. Code that reads `ref` back must look at the kind before casting.
  RouterViolation *v = verify_new_violation(store, kind);
  v->x1 = a.x1, v->y1 = a.y1, v->x2 = a.x2, v->y2 = a.y2;
  v->data1 = da, v->shape2 = b, v->data2 = db, v->ref = rule;
  v->rlayer1 = la, v->rlayer2 = lb;
  verify_store_add(store, &area, v);
}

// "nets: a (1) & b (2) xdist:.. ydist:.. layer:.." with the two positions.
void print_pair(const char *routine, const TILEDATA *a, const TILEDATA *b, double dx, double dy, const char *layers,
                const YRECT &ra, const YRECT &rb) {
  Ymessage_print2(YMSG_ERROR, routine, "nets: %s (%d) & %s (%d) xdist:%s ydist:%s %s\n", full_netname(a->net), a->net,
                  full_netname(b->net), b->net, verify_length(dx).c_str(), verify_length(dy).c_str(), layers);
  verify_print_position(ra, false);
  verify_print_position(rb, true);
}

// Layer 0 as the second argument means there is no second layer, so rules that report a single
// layer pass 0.
std::string layer_words(int a, int b) {
  std::string s = std::string("layer:") + router_layer_name(a);
  if (b) s += std::string(" layer:") + router_layer_name(b);
  return s;
}

// A two-shape finding: its nets go into `nets`; it is stored when there is
// a store, else printed unless only the nets are asked for.
void rule_pair_finding(drc_database *store, NetSet *nets, int kind, void *rule, const char *routine, const YRECT &a,
                       TILEDATA *da, int la, const YRECT &b, TILEDATA *db, int lb, double dx, double dy,
                       const std::string &layers) {
  verify_add_net(nets, da->net);
  verify_add_net(nets, db->net);
  if (store) {
    YRECT area;
    // The violation is filed under the area computed from both shapes, not under the first shape's
    // rectangle, which it carries separately in x1 to y2.
    calc_error_area(&a, &b, &area);
    store_rule_pair(store, kind, a, da, la, b, db, lb, rule, area);
  } else if (!nets) {
    print_pair(routine, da, db, dx, dy, layers.c_str(), a, b);
  }
}

// One same-net or stack rule (kind 3); the number of findings.
int verify_samenet(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net, SpacingRule *rule) {
  const int B = rule->layer, A = rule->other;
  const double sx = rule->values[0], sy = rule->values[1];
  // A negative spacing in either axis switches the rule off, and a rule of a layer with itself is
  // checked for cut layers only.
  if (sx < 0 || sy < 0 || (A == B && !cut_layer(A))) return 0;
  const bool samenet = rule->samenet, print = !store && !nets;
  int found = 0;
  for_tiles(planes[B], kWholePlane, [&](YTILE *t, const YRECT &tr) {
    TILEDATA *d = data_of(t);
    // The net filter applies to same-net rules only. A stack rule looks at every tile of the
    // layer, including those with net 0, whatever net was asked for.
    if (!d || (samenet && (!d->net || !matches(d->net, net)))) return true;
    // The window is grown by the full spacing with no epsilon taken off, and whatever data tile
    // the search returns is a finding unless one of the tests below dismisses it.
    for_tiles(planes[A], grown(tr, sx, sy), [&](YTILE *n, const YRECT &nr) {
      TILEDATA *e = data_of(n);
      if (!e || (samenet && e->net != d->net)) return true;
      if (!pin_errors() && is_pin(d) && is_pin(e)) return true;
      if (A == B) {
        // On a single layer the search also meets the tile it started from, which is recognised by
        // its four equal sides.
        if (std::fabs(nr.x1 - tr.x1) < kTie && std::fabs(nr.y1 - tr.y1) < kTie && std::fabs(nr.x2 - tr.x2) < kTie &&
            std::fabs(nr.y2 - tr.y2) < kTie)
          return true;
        // Each pair is kept only from the tile with the larger x1, or the larger y1 where the x1
        // tie. For cuts starting at 0 and 5, the visit from 0 is dropped (0 < 5) and the visit
        // from 5 counts.
        if (std::fabs(nr.x1 - tr.x1) < kTie ? tr.y1 < nr.y1 : tr.x1 < nr.x1) return true;
      }
      // A stack rule allows cuts that sit centred on each other, whatever their sizes. Cuts
      // spanning 2..4 and 1..5 both sum to 6, so their centres agree; the same must hold in y.
      if (rule->stack && std::fabs((nr.x1 + nr.x2) - (tr.x1 + tr.x2)) / 2 < kTie &&
          std::fabs((nr.y1 + nr.y2) - (tr.y1 + tr.y2)) / 2 < kTie)
        return true;
      found++;
      verify_add_net(nets, d->net);
      // The nets can differ only under a stack rule, since a same-net rule has already dismissed
      // such pairs.
      if (e->net != d->net) verify_add_net(nets, e->net);
      if (store) {
        // The finding is filed under the box around both shapes, unlike the other pair rules,
        // which use calc_error_area.
        YRECT box{std::min(nr.x1, tr.x1), std::min(nr.y1, tr.y1), std::max(nr.x2, tr.x2), std::max(nr.y2, tr.y2)};
        store_rule_pair(store, VIO_SAMENET, nr, e, A, tr, d, B, rule, box);
      } else if (print) {
        // A positive value is the length of the overlap and a negative one the gap: 0..2 against
        // 5..7 gives 2 - 5 = -3.
        const double ox = std::min(tr.x2, nr.x2) - std::max(tr.x1, nr.x1);
        const double oy = std::min(tr.y2, nr.y2) - std::max(tr.y1, nr.y1);
        Ymessage_print2(YMSG_ERROR, "verify_samenet", "net:%s (%d) overlapx:%.0f overlapy:%.0f layer1:%s layer2:%s\n",
                        full_netname(d->net), d->net, ox, oy, router_layer_name(B), router_layer_name(A));
        verify_print_position(nr, false);
        verify_print_position(tr, true);
      }
      return true;
    });
    return true;
  });
  return found;
}

// The cuts of one cut layer whose size is none of its vias' (kind 4).
int verify_samenet_cutsize(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net, int layer) {
  int found = 0;
  for_data_tiles(planes, layer, layer, net, [&](int, YTILE *tile, const YRECT &r) {
    TILEDATA *d = data_of(tile);
    if ((d->flags & TD_OBS) || !d->net || (is_pin(d) && !pin_errors())) return;
    if (!(d->flags & TD_VIA)) {
      verify_add_net(nets, d->net);
      if (!store && !nets) Ymessage_print2(YMSG_ERROR, "verify_samenet_cutsize", "Unexpected tile type in via plane\n");
      return;
    }
    RouterVia *v = via_type(layer, d->flags, 1);
    // Without a via type for these flags there is no size to compare with, so the cut is passed
    // over.
    if (!v) return;
    const double w = r.x2 - r.x1, h = r.y2 - r.y1;
    const double cw = v->cut_rect.x2 - v->cut_rect.x1, ch = v->cut_rect.y2 - v->cut_rect.y1;
    // Width and height are compared separately and not swapped, so a 2 x 4 cut does not match a
    // via whose cut is 4 x 2.
    if (std::fabs(w - cw) < kTie && std::fabs(h - ch) < kTie) return;
    // A pin's cut may have another shape as long as its area is no smaller than the via's: 3 x 3 =
    // 9 passes against 2 x 4 = 8.
    if (is_pin(d) && w * h >= cw * ch) return;
    // A flag rather than a count, so a layer adds at most 1 to the caller's total.
    found = 1;
    verify_add_net(nets, d->net);
    if (store) {
      store_one(store, VIO_CUTSIZE, r, d, layer, v);
      return;
    }
    if (nets) return;
    Ymessage_print2(YMSG_ERROR, "verify_samenet_cutsize", "net: %s (%d) via cut size mismatch on layer:%s\n",
                    full_netname(d->net), d->net, router_layer_name(layer));
    Ymessage_print2(YMSG_ERROR, nullptr, "           (%s x %s) found versus (%s x %s) required\n",
                    verify_length(w).c_str(), verify_length(h).c_str(), verify_length(cw).c_str(),
                    verify_length(ch).c_str());
    verify_print_position(r, false);
  });
  return found;
}

// Calls fn(cut layer, rule, other layer, tile, rectangle, data, window) for
// every cut of a net (matching the filter) of the cut layers above the
// routing layers that have rules of the list; the window is the cut grown
// by the rule's spacing less epsilon.
template <typename F>
void for_cut_rule_tiles(SpacingRule **lists, YTILEPLANE **planes, int net, F fn) {
  RouterTech *t = router_tech();
  if (!lists) return;
  for (int x = t->nrouting + 1; x <= t->nlayers; x++)
    for (SpacingRule *r = lists[x]; r; r = r->next) {
      // Taking off epsilon keeps a shape exactly at the rule's distance out of the window. With
      // spacing 3 and epsilon 0.01 the search reaches 2.99. The first value serves both axes.
      const double s = r->values[0] - t->eps;
      for_data_tiles(planes, x, x, net, [&](int, YTILE *tile, const YRECT &tr) {
        TILEDATA *d = data_of(tile);
        if (d->net) fn(x, r, r->other, tile, tr, d, grown(tr, s, s));
      });
    }
}

// One mode of three acts for a finding of a cut-layer rule: the net set,
// the store (over the cut's rectangle), else print.
template <typename P>
void cut_rule_finding(drc_database *store, NetSet *nets, int kind, SpacingRule *rule, int x, const YRECT &tr,
                      TILEDATA *d, YTILE *other, const YRECT &orr, int o, P print) {
  TILEDATA *e = other ? data_of(other) : nullptr;
  // A net set takes precedence here: when both are given, nothing is stored. This differs from
  // rule_pair_finding, which fills the set and the store together.
  if (nets) {
    verify_add_net(nets, d->net);
    if (e) verify_add_net(nets, e->net);
  } else if (store) {
    RouterViolation *v = verify_new_violation(store, kind);
    v->x1 = tr.x1, v->y1 = tr.y1, v->x2 = tr.x2, v->y2 = tr.y2;
    v->data1 = d, v->ref = rule, v->rlayer1 = x;
    // The second shape is filled in only when the neighbour has data, so `data2` must not be
    // relied on for every finding of these kinds.
    if (e) v->shape2 = orr, v->data2 = e, v->rlayer2 = o;
    verify_store_add(store, &tr, v);
  } else {
    print();
  }
}

}  // namespace

// Returns the number of rules with at least one finding plus the number of cut layers with a wrong
// cut size, not the number of shapes. The two halves have separate switches, so either can run
// alone.
int verify_samenets(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  RouterTech *t = router_tech();
  std::set<int> cuts;
  int count = 0;
  for (int i = 1; t->samenet_rules && i <= t->nlayers; i++)
    for (SpacingRule *r = t->samenet_rules[i]; r; r = r->next) {
      if (r->top_of_stack_only) continue;
      if ((emodeG & EMODE_SAMENET) && verify_samenet(planes, store, nets, net, r)) count++;
      // Layers are collected even while the same-net switch is off, because the cut size check
      // depends on this list. Only cut layers with a rule to themselves get in, and the set keeps
      // a layer with several such rules from being checked twice.
      if (r->layer == r->other && cut_layer(r->layer)) cuts.insert(r->layer);
    }
  if (emodeG & EMODE_CUTSIZE)
    for (int layer : cuts) count += verify_samenet_cutsize(planes, store, nets, net, layer);
  return count;
}

int verify_edge_rules(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  int found = 0;
  for_cut_rule_tiles(router_tech()->edge_rules, planes, net,
                     [&](int x, SpacingRule *rule, int o, YTILE *, const YRECT &tr, TILEDATA *d, const YRECT &window) {
      if (is_pin(d)) return;
      int data = 0, space = 0;
      YTILE *last = nullptr;
      YRECT lr{};
      for_tiles(planes[o], window, [&](YTILE *n, const YRECT &nr) {
        if (n->data)
          data++, last = n, lr = nr;
        else
          space++;
        return true;
      });
      if (!data || !space) return;
      found++;
      cut_rule_finding(store, nets, VIO_EDGE, rule, x, tr, d, last, lr, o, [&] {
        TILEDATA *e = data_of(last);
        // A neighbour without a net cannot be named as the second of a pair, so only the cut's net
        // and layer are printed.
        if (e && e->net) {
          print_pair("verify_edge_spacing", d, e, clipped(tr.x1, tr.x2, lr.x1, lr.x2),
                     clipped(tr.y1, tr.y2, lr.y1, lr.y2), layer_words(d->layer, e->layer).c_str(), tr, lr);
        } else {
          Ymessage_print2(YMSG_ERROR, "verify_edge_spacing", "net: %s (%d) layer:%s\n", full_netname(d->net), d->net,
                          router_layer_name(x));
          verify_print_position(tr, false);
          if (last) verify_print_position(lr, true);
        }
      });
  });
  return found;
}

// Takes the cuts from `planes` but looks for neighbours in rtilesG, so the given planes are
// checked against the routed database. Each cut and neighbour within the window count as one
// finding, unless their nets are the same or equivalent.
int verify_diffnet_rules(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  int found = 0;
  for_cut_rule_tiles(router_tech()->diffnet_rules, planes, net,
                     [&](int x, SpacingRule *rule, int o, YTILE *t, const YRECT &tr, TILEDATA *d, const YRECT &window) {
      if (is_pin(d) && !pin_errors()) return;
      for_tiles(rtilesG[o], window, [&](YTILE *n, const YRECT &nr) {
        TILEDATA *e = data_of(n);
        if (n == t || !e || same_or_equivalent_net(d->net, e->net)) return true;
        // The comparisons are strict, so shapes that merely touch do not overlap: 0..2 and 2..4
        // fail at 2 < 2.
        const bool overlaps = nr.x1 < tr.x2 && tr.x1 < nr.x2 && nr.y1 < tr.y2 && tr.y1 < nr.y2;
        // An obstruction that is not a pin matters only when the cut overlaps it; mere nearness is
        // accepted.
        if ((e->flags & TD_OBS) && !is_pin(e) && !overlaps) return true;
        found++;
        cut_rule_finding(store, nets, VIO_DIFFNET, rule, x, tr, d, n, nr, o, [&] {
          print_pair("verify_diffnet_spacing", d, e, clipped(tr.x1, tr.x2, nr.x1, nr.x2),
                     clipped(tr.y1, tr.y2, nr.y1, nr.y2), layer_words(x, 0).c_str(), tr, nr);
        });
        return true;
      });
  });
  return found;
}

namespace {

// Walks the tiles of the rule's other layer and searches its first layer around each. The nets of
// the two shapes are not compared, so shapes of one net count too. Returns the number of pairs
// found.
int interlayer_layers(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net, SpacingRule *rule) {
  const int A = rule->layer, B = rule->other;
  const double eps = router_tech()->eps, sx = rule->values[0], sy = rule->values[1];
  const bool pins_only = rule->flags & SRULE_PINS_ONLY, euclidean = emodeG & EMODE_EUCLIDEAN_CHECK;
  int found = 0;
  for_data_tiles(planes, B, B, net, [&](int, YTILE *t, const YRECT &tr) {
    TILEDATA *d = data_of(t);
    if ((d->flags & TD_OBS) || d->flags == TD_KEEPIN || d->flags == TD_RIPUP) return;
    // A pins-only rule examines pins even when pin errors are off; line by line the same exception
    // is made for the neighbour, and then both shapes must be pins.
    if (is_pin(d) && !pin_errors() && !pins_only) return;
    for_tiles(planes[A], grown(tr, sx - eps, sy - eps), [&](YTILE *n, const YRECT &nr) {
      TILEDATA *e = data_of(n);
      if (!e || (e->flags & TD_OBS) || e->flags == TD_KEEPIN) return true;
      if (is_pin(e) && !pin_errors() && !pins_only) return true;
      if (pins_only && !(is_pin(d) && is_pin(e))) return true;
      const double dx = clipped(tr.x1, tr.x2, nr.x1, nr.x2), dy = clipped(tr.y1, tr.y2, nr.y1, nr.y2);
      // Applies to diagonal neighbours only. With both spacings 5, gaps of 4 and 3 give 16 + 9 =
      // 25 and pass, while 3 and 3 give 18 and are reported.
      if (euclidean && dx > 0 && dy > 0 && dx * dx + dy * dy >= sx * sy) return true;
      found++;
      rule_pair_finding(store, nets, VIO_INTERLAYER, rule, "verify_interlayer_spacing_layers", tr, d, B, nr, e, A, dx,
                        dy, layer_words(B, A));
      return true;
    });
  });
  return found;
}

}  // namespace

// Adds up the pairs found over all rules, in the given planes and again in wiresG.
int verify_interlayer_spacing(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  RouterTech *t = router_tech();
  if (!t->interlayer_rules) return 0;
  int found = 0;
  for (int l = 1; l <= t->nlayers; l++)
    for (SpacingRule *r = t->interlayer_rules[l]; r; r = r->next) {
      // Only rules whose first layer is not below the other are used, so a pair of layers listed
      // in both orders is checked in one of them.
      if (r->layer < r->other) continue;
      found += interlayer_layers(planes, store, nets, net, r);
      found += interlayer_layers(wiresG, store, nets, net, r);
    }
  return found;
}

// Returns the number of zone sets with a finding, not of pairs. The net argument is ignored: the
// whole plane is always searched, and the nets of the two shapes are not compared.
int verify_forbidden(YTILEPLANE **planes, drc_database *store, NetSet *nets, int) {
  RouterTech *t = router_tech();
  if (!t->forbidden_zones || !(emodeG & EMODE_FORBIDDEN)) return 0;
  int rules = 0;
  for (int i = 1; i <= t->nlayers; i++)
    for (ZoneSet *z = t->forbidden_zones[i]; z; z = z->next) {
      const int o = z->lower;
      // Epsilon is added here, not taken off, so that a shape exactly at the largest distance
      // still falls within the window.
      const double reach = z->largest + t->eps;
      int found = 0;
      auto usable = [](const TILEDATA *d) { return d && d->flags != TD_RIPUP && d->flags != TD_KEEPIN; };
      auto forbidden = [&](double d) {
        double lo, hi;
        // The distance is tested as an interval of zero length, from d to d.
        return Yinterval_intersects2(z->zones, d, d, 1, 1, &lo, &hi) != nullptr;
      };
      for_tiles(planes[i], kWholePlane, [&](YTILE *tile, const YRECT &tr) {
        TILEDATA *d = data_of(tile);
        if (!usable(d)) return true;
        for_tiles(planes[o], grown(tr, reach, reach), [&](YTILE *n, const YRECT &nr) {
          TILEDATA *e = data_of(n);
          // Within one layer a pair would be met from both of its tiles, so one visit is dropped,
          // except while report_netG is set.
          if (n == tile || !usable(e) || (!report_netG && o == i && !pair_once(nr, tr))) return true;
          const double dx = clipped(nr.x1, nr.x2, tr.x1, tr.x2), dy = clipped(nr.y1, nr.y2, tr.y1, tr.y2);
          // One axis in a zone is enough. Overlap in an axis gives the distance 0, which is looked
          // up like any other.
          if (!forbidden(dx) && !forbidden(dy)) return true;
          found++;
          rule_pair_finding(store, nets, VIO_FORBIDDEN, z, "verify_forbidden", tr, d, i, nr, e, o, dx, dy,
                            layer_words(i, 0));
          return true;
        });
        return true;
      });
      if (found) rules++;
    }
  return rules;
}
