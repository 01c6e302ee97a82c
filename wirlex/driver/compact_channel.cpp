// Channel compaction: the channel is made lower one track at a time.  A
// band one track high is chosen, the routing crossing it ripped up and
// rerouted around the blocked band, the band removed and what is still open
// rerouted; when a net cannot be rerouted the band is opened again.
#include <cmath>
#include <map>

#include "channel.h"
#include "driver.h"
#include "input.h"
#include "keepin.h"
#include "pins.h"
#include "route.h"
#include "trace.h"
#include "yinterval.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yscale.h"

namespace {

// Lowers a row-to-row channel by repeatedly taking out one horizontal band. Each pass lists
// candidate bands, sorts them by cost, and tries them in turn: the routing in the band is ripped
// up, its nets are rerouted with the band blocked, the band is cut out, and the marked nets are
// routed again. The rerouted mark on each net links these steps, since it decides what is routed
// after the cut and what is cleared if that fails. Before the cut the backtrace history undoes a
// failure; after it only the saved planes can.
RouterTech *tech() { return router_tech(); }

// Rounds away from zero unless the excess is below about 0.0001: 3.2 gives 4, 3.00005 gives 3, and
// -2.5 gives -3.
int round_tracks(double x) { return x > 0 ? static_cast<int>(x + 0.9999) : -static_cast<int>(0.9999 - x); }

YRECT row_box(bool top) { return channel_row_box(top); }

int row_tracks(double pitch) {
  // The height counted is the open space from the top edge of the bottom row to the bottom edge of
  // the top row.
  YRECT t = row_box(true), b = row_box(false);
  return round_tracks((t.y1 - b.y2) / pitch);
}

bool forbidden_spacing(YINTERVAL *forbidden, double t, double *s1, double *s2) {
  if (!forbidden) return false;
  double lo, hi;
  // The first interval that meets t settles the answer. When none does, s1 and s2 are left unset,
  // so they may be read only after a true result.
  for (void *d = Yinterval_intersects2(forbidden, t, t, 1, 1, &lo, &hi); d;
       d = Yinterval_intersects2(forbidden, t, t, 0, 1, &lo, &hi)) {
    *s1 = lo, *s2 = hi;
    return true;
  }
  return false;
}

// A candidate band. The index is its number before sorting and serves the messages; a lower cost
// is tried sooner. The ripups tree belongs to the track and is released at the end of
// level_RR_channel.
struct Track {
  int index;
  YRECT rect;
  YRBTREE *ripups;
  double cost;
};

// The open space between the rows: a and b are its lower and upper edges and H its height. S is
// the largest common spacing over the routing layers, and R is the height that may still be
// removed before the minimum row spacing is reached. The forbidden tree is borrowed and must not
// be freed here.
struct Channel {
  double a, b, H, x1, x2, S, R;
  YINTERVAL *forbidden;
};

double wire_y(int L) {
  RouterTech *t = tech();
  return t->alt_width_on && t->alt_width_on[L] ? t->alt_width_vert[L] : t->width_vert[L];
}
double wire_x(int L, int net) {
  RouterTech *t = tech();
  // A net with its own width takes priority over the technology's widths. The range test comes
  // first, so net 0 can be passed safely without indexing netarrayG.
  if (net >= 1 && net <= numnetsG && (netarrayG[net]->flags & NETF_OWN_WIDTH)) return special_net_width(net, L);
  return t->alt_width_on && t->alt_width_on[L] ? t->alt_width[L] : t->width[L];
}

// A band clamped into the channel, and resized when the row spacing it
// would leave is forbidden.
YRECT clamp_band(const Channel &c, double y1, double y2) {
  bool moved = false;
  // A band that sticks out is shifted in with its height kept where possible. In a channel from 0
  // to 100, -5..10 becomes 0..15 and 95..110 becomes 85..100.
  if (y1 < c.a) y2 += c.a - y1, y1 = c.a, moved = true;
  if (y2 > c.b) {
    if (!moved) y1 = std::max(c.a, y1 - (y2 - c.b));
    y2 = c.b;
  }
  double s1, s2, t = c.H - (y2 - y1);
  if (forbidden_spacing(c.forbidden, t, &s1, &s2)) {
    // The remaining spacing moves to just outside the forbidden interval, on the nearer side,
    // unless the upper side would leave nothing to remove. With H 100, a band of 20, a forbidden
    // range 70..84 and a margin of 1, the spacing 80 becomes 85 and the band shrinks to 15.
    double left = s1 - shrink_margin();
    if (std::fabs(t - s2) < std::fabs(t - s1) && std::fabs(s2 + shrink_margin() - c.H) >= kChannelEqual)
      left = s2 + shrink_margin();
    y2 = std::min(c.b, y1 + c.H - left);
  }
  return {c.x1, y1, c.x2, y2};
}

bool both_sides(int net) {
  bool top = false, bottom = false;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
    (rpin(p)->rflags1 & RPIN_TOP ? top : bottom) = true;
  return top && bottom;
}

// Whether a tile of a net takes part in the rip-up of the search area.
bool crossing(const YRECT &r, const TILEDATA *d, const YRECT &area, YRECT *part) {
  // Empty flags, pure keepins and obstructions are not wires that can be rerouted.
  if (!d->flags || d->flags == TD_KEEPIN || (d->flags & TD_OBS)) return false;
  if (d->flags == TD_METAL) {
    double w = wire_x(d->layer, d->net);
    // Metal of exactly the wire width and taller than it is wide is a vertical wire.
    if (std::fabs((r.x2 - r.x1) - w) < kChannelEqual && r.y2 - r.y1 > w) {
      double s = common_spacing(d->layer, d->net, 0x10);
      // A vertical wire stays in place if its net has pins on both rows or if it runs past the
      // search area at both ends by the spacing. Any other one is recorded with the whole area.
      if (both_sides(d->net) || (r.y1 <= area.y1 - s && r.y2 >= area.y2 + s)) return false;
      *part = area;
      return true;
    }
  }
  // Shapes that merely touch the area do not count. An overlapping shape is recorded at its full
  // size and not just its common part.
  if (std::min(r.x2, area.x2) - std::max(r.x1, area.x1) <= 0 || std::min(r.y2, area.y2) - std::max(r.y1, area.y1) <= 0)
    return false;
  *part = r;
  return true;
}

void add_record(YRBTREE *set, TILEDATA *data, const YRECT &r) {
  RIPUPAREA key{{}, data};
  // The tree holds one record per key, so a further shape widens the existing area to cover both.
  // Data that is not plain metal takes the place of metal data, which raises the record's cost in
  // make_candidate.
  if (auto *e = static_cast<RIPUPAREA *>(Yrbtree_search(set, &key))) {
    e->area = {std::min(e->area.x1, r.x1), std::min(e->area.y1, r.y1), std::max(e->area.x2, r.x2), std::max(e->area.y2, r.y2)};
    if (e->data->flags == TD_METAL && data->flags != TD_METAL) e->data = data;
    return;
  }
  Yrbtree_insert(set, new RIPUPAREA{r, data});
}

Track make_candidate(const Channel &c, int index, YRECT band, double found_height, double counted) {
  Track t{index, band, ripup_init(), 0};
  // The search reaches one spacing beyond the band, since shapes that close can conflict with it.
  YRECT area{band.x1 - c.S, band.y1 - c.S, band.x2 + c.S, band.y2 + c.S};
  for (int L = 1; L <= tech()->nrouting; L++)
    for (YTILE *tile = Ytile_enumerate(rtilesG[L], &area, nullptr); tile; tile = Ytile_enumerate(rtilesG[L], &area, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      // Nets with fewer than two pins or with their own width are not ripped up for a band, so
      // they add nothing to its cost.
      if (!d || d->net < 1 || d->net > numnetsG || rnet(d->net)->npins < 2 || (netarrayG[d->net]->flags & NETF_OWN_WIDTH))
        continue;
      YRECT r, part;
      Ytile_rect_orient(rtilesG[L], tile, &r);
      if (crossing(r, d, area, &part)) add_record(t.ripups, d, part);
    }
  for (void *e = Yrbtree_enumerate(t.ripups, 1); e; e = Yrbtree_enumerate(t.ripups, 0)) {
    auto *rec = static_cast<RIPUPAREA *>(e);
    double w = rnet(rec->data->net)->priority, len = rec->area.x2 - rec->area.x1;
    // Anything but plain metal costs four times as much. With priority 5 and length 10, metal adds
    // 2 + 10 = 12 and another shape 8 + 40 = 48.
    t.cost += rec->data->flags == TD_METAL ? (w + 5) / 5 + len : 4 * ((w + 5) / 5) + 4 * len;
  }
  // A band that was found thinner than half a wire gets a huge cost, so it is tried late.
  // Otherwise the shapes counted in it add to the cost, and an empty band adds nothing here.
  t.cost += found_height < tech()->half_width[1] ? c.H * 1000000 : (c.H - found_height) * counted;
  return t;
}

std::vector<Track> find_compaction_tracks(double pitch) {
  std::vector<Track> out;
  RouterTech *t = tech();
  YRECT top = row_box(true), bot = row_box(false);
  Channel c{bot.y2, top.y1, top.y1 - bot.y2, std::min(top.x1, bot.x1), std::max(top.x2, bot.x2), 0, 0, nullptr};
  for (int L = 1; L <= t->nrouting; L++) c.S = std::max(c.S, common_spacing(L, 0, 0x10));
  c.R = c.H - find_min_row_spacing(0, 1);
  c.forbidden = find_illegal_spacing();
  // With the rows already at their minimum spacing there is nothing to remove, and the empty list
  // makes the caller stop.
  if (c.R <= 0) return out;
  // A negative threshold is a multiple of the first layer's pitch: -2 with a pitch of 5 means 10.
  // Layers with a pitch up to the threshold are the ones counted.
  const double dom = dominator_thresholdG < 0 ? -dominator_thresholdG * t->pitch[1] : dominator_thresholdG;
  std::vector<int> counted;
  for (int L = 1; L <= t->nrouting; L++)
    if (t->pitch[L] <= dom + kChannelEqual) counted.push_back(L);
  verification_database(routerG);
  // Per y extent of the horizontal shapes, a count per counted layer.
  std::map<std::pair<double, double>, std::vector<double>> ranges;
  YRECT chan{c.x1, c.a, c.x2, c.b};
  for (size_t k = 0; k < counted.size(); k++) {
    int L = counted[k];
    for (YTILE *tile = Ytile_enumerate(rtilesG[L], &chan, nullptr); tile; tile = Ytile_enumerate(rtilesG[L], &chan, tile)) {
      if (!tile->data) continue;
      YRECT r;
      Ytile_rect_orient(rtilesG[L], tile, &r);
      // Keeps shapes at least as wide as they are tall that lie wholly between the rows.
      if (r.x2 - r.x1 < r.y2 - r.y1 || r.y1 < c.a || r.y2 > c.b) continue;
      auto &v = ranges[{r.y1, r.y2}];
      // A new y extent starts with an empty vector and gets its zeros here; for a known extent the
      // size is already right and its counts survive.
      v.resize(counted.size(), 0);
      v[k] += 1;
    }
  }
  struct Band {
    double y1, y2, counts;
  };
  std::vector<Band> bands;
  auto sum = [](const std::vector<double> &v) {
    double s = 0;
    for (double x : v) s += std::max(0.0, x);
    return s;
  };
  if (pitch > 0) {
    double s1, s2;
    // If removing one pitch would leave a forbidden spacing, a single band of the full channel
    // height is used instead, which is cut to the removable height further down.
    if (forbidden_spacing(c.forbidden, c.H - pitch, &s1, &s2)) pitch = c.H;
    // The tolerance keeps rounding from losing the last band. A remainder smaller than the pitch
    // at the top gets no band.
    for (double y = c.a; y + pitch <= c.b + kChannelEqual; y += pitch) {
      double n = 0;
      for (auto &[yr, v] : ranges)
        if (yr.first < y + pitch && yr.second > y) n += sum(v);
      bands.push_back({y, y + pitch, n});
    }
  } else {
    double Sp = 0;
    // The distance from a wire's centre line within which another shape is too close: the spacing
    // plus half the wire width.
    auto reach = [&](int L) { return common_spacing(L, 0, 0x10) + wire_y(L) / 2; };
    for (int L : counted) Sp = std::max({Sp, t->spacing[L], common_spacing(L, 0, 0x10)});
    struct Range {
      double lo, hi, score;
      int layer;
      std::vector<double> counts;
      bool present = true;
    };
    std::vector<Range> list;
    for (auto &[yr, v] : ranges) list.push_back({yr.first, yr.second, 0, 0, v});
    // Each y extent is scored by the number of shapes within reach of its middle, and it takes the
    // layer with the highest score. On a tie the first counted layer stays.
    for (Range &r : list) {
      double y0 = (r.lo + r.hi) / 2, best = -1;
      for (int L : counted) {
        double score = 0;
        for (const Range &o : list)
          if (o.lo <= y0 + reach(L) && o.hi >= y0 - reach(L)) score += sum(o.counts);
        if (score > best) best = score, r.layer = L;
      }
      r.score = best;
    }
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    // The most crowded extents claim their neighbours first. Equal scores keep the map's order,
    // from low y to high.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return list[x].score > list[y].score; });
    for (size_t i : order) {
      Range &r = list[i];
      if (!r.present || !r.layer) continue;
      double w = wire_y(r.layer), y0 = (r.lo + r.hi) / 2, lo = r.lo, hi = r.hi;
      // An extent thinner than a wire is widened about its middle: 10..12 with a width of 4
      // becomes 9..13.
      if (hi - lo < w) lo = Yscale_remove_epsilon(y0 - w / 2), hi = lo + w;
      YRECT b = clamp_band(c, lo, hi);
      double m = (b.y1 + b.y2) / 2, n = 0;
      // Each extent within reach is marked as taken, so its shapes are counted in one band only
      // and it starts no band of its own.
      for (Range &o : list)
        if (o.present && o.lo <= m + reach(r.layer) && o.hi >= m - reach(r.layer)) n += sum(o.counts), o.present = false;
      bands.push_back({b.y1, b.y2, n});
    }
    // The copy is needed because gap() appends to bands while the loop below walks the accepted
    // ones.
    std::vector<Band> accepted = bands;
    std::sort(accepted.begin(), accepted.end(), [](const Band &x, const Band &y) { return x.y1 < y.y1; });
    double from = c.a;
    auto gap = [&](double g1, double g2) {
      if (g2 - g1 < 2 * Sp) return;
      // Gaps next to occupied bands are drawn in by the spacing on both sides: with a spacing of
      // 3, 10..20 becomes 13..17. With no accepted band the whole channel is one gap and keeps its
      // size.
      if (!accepted.empty()) g1 += Sp, g2 -= Sp;
      YRECT b = clamp_band(c, g1, g2);
      bands.push_back({b.y1, b.y2, 0});
    };
    for (const Band &b : accepted) {
      gap(from, b.y1);
      // Bands may overlap, so the start of the next gap never moves back down.
      from = std::max(from, b.y2);
    }
    gap(from, c.b);
  }
  if (bands.empty()) bands.push_back({c.a, c.b, 0});
  int index = 0;
  for (const Band &b : bands) {
    double y1 = b.y1, y2 = b.y2;
    // No band may take more than the removable height. With R 20 and a channel from 0 to 100, a
    // band 70..100 is cut about its middle to 75..95, while one that covers the whole channel is
    // cut from the bottom edge up.
    if (y2 - y1 > c.R) {
      if (y1 <= c.a && y2 >= c.b) {
        y2 = c.a + c.R;
      } else {
        double m = (y1 + y2) / 2;
        y1 = m - c.R / 2, y2 = m + c.R / 2;
        if (y1 < c.a) y1 = c.a, y2 = c.a + c.R;
        if (y2 > c.b) y2 = c.b, y1 = c.b - c.R;
      }
    }
    y1 = std::max(y1, c.a), y2 = std::min(y2, c.b);
    if (y2 - y1 < kChannelEqual) continue;
    // The cost uses the height before cutting. Numbers are given only to bands that survive,
    // starting from 1.
    out.push_back(make_candidate(c, ++index, {c.x1, y1, c.x2, y2}, b.y2 - b.y1, b.counts));
  }
  // The forbidden spacings are the input store's cached tree: it outlives
  // this search, and the next round of compaction reads it again.
  std::stable_sort(out.begin(), out.end(), [](const Track &x, const Track &y) { return x.cost < y.cost - kChannelEqual; });
  return out;
}

}  // namespace

// The nets of pads and macros outside the channel ripped up and their pins
// restored, so that they are routed again around the changed channel.
void ripup_pad_nets(const YRECT &track) {
  if (!target_arrayG) return;
  const double F = kChannelFar;
  YRECT top = row_box(true), bot = row_box(false);
  // The four areas lie left and right of the track, below the bottom row and above the top row;
  // they overlap in the corners.
  YRECT areas[4] = {{-F, -F, track.x1, F}, {track.x2, -F, F, F}, {-F, -F, F, bot.y1}, {-F, top.y2, F, F}};
  std::vector<int> nets;  // each pad net once, in the order first met
  for (int i = 1; i <= numpinsG; i++) {
    YGPIN *p = garrayG[i];
    if (!p->inst || !p->inst->model || base_model_type(p->inst->model) <= 64 || p->net < 1) continue;
    if (std::find(nets.begin(), nets.end(), p->net) == nets.end()) nets.push_back(p->net);
  }
  // A net may reach several areas: it is ripped up in each.
  for (YRECT &area : areas)
    for (int net : nets) ripup_net(net, net, 0, 0, 0x18, &area);
  // This waits until the net is ripped up in all four areas. The mark makes reroute_after_shrink
  // route these nets again.
  for (int net : nets) {
    rnet(net)->rerouted = 1;
    restore_net_pins(net, 6, nullptr);
  }
}

namespace {

// Reroutes the nets at a level with the band blocked; 1 when a net failed.
int reroute_track_nets(int level, const int *nets, int count, const YRECT &track) {
  // The list of banned nets is needed only when other nets may be ripped up, that is, above level
  // 0.
  unsigned *banned = level > 0 ? alloc_banned_nets(nullptr) : nullptr;
  // These two global settings hold for the whole loop and are cleared after it, so a failure must
  // leave by break and not by return.
  multi_ripup_in_progressG = 1;
  umodeG |= UMODE_QUIET_PASSES;
  ILLEGAL *illegal = illegal_init();
  int failed = 0;
  // The nets array is numbered from 1.
  for (int k = 1; k <= count; k++) {
    int net = nets[k];
    if (net_routeG(net, level, nullptr, banned, illegal, 1, 0, nullptr, nullptr)) {
      Ymessage_print2(YMSG_PLAIN, nullptr, "Net:%4d rerouted successfully.\n", net);
      rnet(net)->rerouted = 1;
    } else {
      // The first failure ends the attempt, because one open net already rules out the band at
      // this level.
      realroute_clean(net);
      failed = 1;
      break;
    }
  }
  illegal_free(illegal);
  if (banned) free_banned_nets(banned);
  multi_ripup_in_progressG = 0;
  umodeG &= ~UMODE_QUIET_PASSES;
  // The pad nets are disturbed only once all the band's nets are routed, and not during core
  // processing.
  if (!failed && !(umodeG & UMODE_CORE_PROCESSING)) ripup_pad_nets(track);
  return failed;
}

// After the band is gone: every net rerouted in this pass routed again;
// false when one could not be.
bool reroute_after_shrink() {
  // Tile verification is off while these nets are rerouted, and the former setting is put back
  // whatever the result.
  const int verify = verify_tilesG;
  verify_tilesG = 0;
  vmodeG |= VMODE_QUIET_GRID_SHORTS;  // quiet grid trace and deletion while compaction reroutes
  bool ok = true;
  for (int net = 1; net <= numnetsG && ok; net++) {
    RouterNet *rn = rnet(net);
    if (!rn->rerouted || (netarrayG[net]->flags & NETF_GLOBAL)) continue;
    int result = 0;
    // Each net is tried at rip-up level 0 and then 1. In relax mode a failed try is repeated under
    // loosened limits before the level rises.
    for (int k = 0; k <= 1 && !result; k++) {
      result = reroute_net(net, k, REROUTE_RIPUP_FIRST, nullptr, nullptr);
      if (result || !(vmodeG & VMODE_RELAX)) continue;
      // The state runs through 1, 2, 3 and back to 1, and it carries on from one net to the next.
      // Bit 1 relaxes the vias and bit 2 the wrong-way limits, so state 3 does both.
      relax_stateG = relax_stateG % 3 + 1;
      std::vector<double> vias;
      double *wrongways = nullptr;
      if (relax_stateG & 1) vias = relax_vias();
      if (relax_stateG & 2) wrongways = limit_wrongways(0);
      vmodeG |= VMODE_RELAXED_RETRY;
      result = reroute_net(net, k, REROUTE_RIPUP_FIRST, nullptr, nullptr);
      vmodeG &= ~VMODE_RELAXED_RETRY;
      // The same bits decide what is restored, so relax_stateG has to stay unchanged between the
      // relaxing and this point.
      if (relax_stateG & 1) restore_vias(vias);
      if (relax_stateG & 2) restore_wrongways(wrongways, 0);
    }
    ok = result != 0;
  }
  vmodeG &= ~VMODE_QUIET_GRID_SHORTS;
  verify_tilesG = verify;
  return ok;
}

// The routing of the nets a band rerouted, islands and stubs included,
// taken out of the real planes: the snapshot puts back what they had.
void clear_rerouted_routing() {
  YRECT all{-kChannelFar, -kChannelFar, kChannelFar, kChannelFar};
  for (int L = 1; L <= tech()->nlayers; L++) {
    // The rectangles are collected first because deleting areas would alter the plane during its
    // enumeration.
    std::vector<YRECT> routed;
    for (YTILE *tile = Ytile_enumerate(rtilesG[L], &all, nullptr); tile; tile = Ytile_enumerate(rtilesG[L], &all, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      // Pins, obstructions and keepins stay even when they belong to a marked net.
      if (!d || d->net < 1 || d->net > numnetsG || !rnet(d->net)->rerouted || !(d->flags & (TD_METAL | TD_VIA)) ||
          (d->flags & (TD_PIN | TD_OBS | TD_KEEPIN)))
        continue;
      YRECT r;
      Ytile_rect_orient(rtilesG[L], tile, &r);
      routed.push_back(r);
    }
    for (YRECT &r : routed) Ytile_delete_area(rtilesG[L], &r);
  }
}

void update_bboxes() {
  if (bbox_pruneG >= 0)
    for (int net = 1; net <= numnetsG; net++) _update_net_bbox(net, 1);
}

// One track removed: 1 on success; `count` gets the number of candidates.
int level_RR_channel(int depth, int *count, double pitch) {
  // The candidates come cheapest first. One that fails before the cut gives way to the next, while
  // the first to reach the cut ends the search whether it succeeds or not.
  std::vector<Track> tracks = find_compaction_tracks(pitch);
  *count = static_cast<int>(tracks.size());
  RouterTech *t = tech();
  int result = 0;
  for (Track &tr : tracks) {
    if (tr.rect.y2 < tr.rect.y1) continue;
    set_active_track(&tr.rect);
    // Marks the place in the history to which a failed reroute returns.
    const int level = backtrace_setG();
    Ymessage_print2(YMSG_PLAIN, nullptr, "ripup and reroute track:%d\n", tr.index);
    // Marks left by an earlier candidate would otherwise cause unrelated nets to be rerouted or
    // cleared.
    for (int net = 1; net <= numnetsG; net++) rnet(net)->rerouted = 0;
    // The routing as it was before the band: a band that fails after its
    // removal is put back from it exactly, whatever the reroutes left.
    YTILEPLANE **snapshot = routing_save();
    for (void *e = Yrbtree_enumerate(tr.ripups, 1); e; e = Yrbtree_enumerate(tr.ripups, 0)) {
      auto *rec = static_cast<RIPUPAREA *>(e);
      int net = rec->data->net;
      if (netarrayG[net]->flags & NETF_OWN_WIDTH) continue;
      // The ripped-up area is the record's area joined with the entire band, so the net's routing
      // across the full band width is included.
      YRECT area{std::min(rec->area.x1, tr.rect.x1), std::min(rec->area.y1, tr.rect.y1),
                 std::max(rec->area.x2, tr.rect.x2), std::max(rec->area.y2, tr.rect.y2)};
      ripup_netG(net, net, 0, 2, 0x18, &area);
      if (routerG == 1) restore_net_pins(net, 6, nullptr);
    }
    int n = 0;
    int *nets = prioritize_subnets(tr.ripups, &n);
    Ymessage_print2(YMSG_PLAIN, nullptr, "Rerouting nets in track:%d at level:%d\n", tr.index, 0);
    repaint_compaction();
    int failed = reroute_track_nets(0, nets, n, tr.rect);
    int at = 0;
    // The rip-up level rises in at most three steps: a depth of 3 tries 0, 1 and 3, and a depth of
    // 0 tries only level 0.
    if (failed && depth > 0) {
      Ymessage_print2(YMSG_PLAIN, nullptr, "Failed 0 level ripup.  Trying level 1 ripup.\n");
      failed = reroute_track_nets(at = 1, nets, n, tr.rect);
      if (failed && depth > 1) {
        Ymessage_print2(YMSG_PLAIN, nullptr, "Failed 1 level ripup.  Trying level %d ripup.\n", depth);
        failed = reroute_track_nets(at = depth, nets, n, tr.rect);
      }
    }
    if (nets) Yvector_free(nets, 1, sizeof(int));
    set_active_track(nullptr);
    if (failed) {
      Ymessage_print2(YMSG_PLAIN, nullptr, "Failed to ripup-route track:%3d at level:%d\n", tr.index, at);
      // Nothing has been cut yet, so the history is enough and the snapshot is dropped unused.
      backtrace_restoreG(level);
      if (snapshot) routing_discard(snapshot);
      continue;
    }
    // The cut below is not undone through the history, so the history is emptied and switched off
    // first.
    backtrace_flushG(level);
    if (level != 0)
      Ymessage_print2(YMSG_ERROR, "level_RR_channel", "All history should be flushed before shrink");
    backtrace_disable();
    // The contour plane is cleared beyond the band by half a wire plus half the spacing, less the
    // margin, taking the largest value over the layers. A width of 4, a spacing of 2 and a margin
    // of 0.5 give 2.5.
    const double gy = [&] {
      double g = 0;
      for (int L = 1; L <= t->nrouting; L++)
        g = std::max(g, (wire_y(L) + common_spacing(L, 0, 0x10)) / 2 - shrink_margin());
      return g;
    }();
    for (int L = 1; L <= t->nlayers; L++) {
      YRECT r = tr.rect;
      Ytile_delete_area(rtilesG[L], &r);
      if (L <= t->nrouting) {
        YRECT c{r.x1, r.y1 - gy, r.x2, r.y2 + gy};
        Ytile_delete_area(ctilesG[L], &c);
      }
    }
    // The channel closes only after the band has been emptied on each layer.
    shrink_channel(tr.rect);
    update_bboxes();
    if (!reroute_after_shrink()) {
      // The channel is opened by the same height first, so that the snapshot goes back onto rows
      // in their old places.
      expand_channel({tr.rect.x1, tr.rect.y1, tr.rect.x2, kChannelFar}, tr.rect.y2 - tr.rect.y1);
      update_bboxes();
      clear_rerouted_routing();
      routing_restore(snapshot);
      // The restored snapshot must not be discarded again at the end of the loop.
      snapshot = nullptr;
      // Instances, prerouting, keepins and pins are entered again after the planes are back, and
      // the contours are rebuilt last, from the completed planes.
      add_insts_to_database(PLANE_REAL, 1, 1);
      add_prerouting_to_database(router_interpG);
      add_keepins();
      for (int net = 1; net <= numnetsG; net++)
        if (rnet(net)->rerouted) restore_net_pins(net, 6, nullptr);
      const YRECT all{-kChannelFar, -kChannelFar, kChannelFar, kChannelFar};
      fat_wires_delete_area(all);
      convert_to_contours(nullptr);
      // Fixed texts: nothing of the design goes into the commands.
      if (router_interpG) {
        Tcl_Eval(router_interpG, "icroute_unconnected 0");
        Tcl_Eval(router_interpG, "icroute_unconnected 1");
      }
      // Returning 0 makes compact_using_ripup stop instead of trying another track.
      result = 0;
    } else {
      result = 1;
    }
    if (snapshot) routing_discard(snapshot);
    break;
  }
  // The trees are released for all candidates, including those that were never tried.
  for (Track &tr : tracks) ripup_free(tr.ripups);
  return result;
}

}  // namespace

// A failed band is always put back from its snapshot, so the conservative
// mode asks nothing more.
int compact_using_ripup(int depth, double pitch, int /*conservative*/) {
  if (!top_row_instG || !bot_row_instG) {
    Ymessage_print2(YMSG_PLAIN, "compact_channel", "No standard cell rows present.  Aborted.\n");
    return 0;
  }
  drc_database_clean();
  // The given pitch is kept because a value of 0 or less makes the search choose bands by shape
  // density; the calculated pitch serves only to count tracks.
  const double given = pitch;
  if (pitch <= 0) pitch = calc_track_width();
  int tracks = round_tracks((regionTG - regionBG - max_top_row_height() - max_bot_row_height()) / pitch);
  // The density is measured once, before any track is removed, and stays the yardstick for the
  // whole run.
  const int D = calc_density(0, 0);
  Ymessage_print2(YMSG_PLAIN, nullptr, "The density of channel      :%d\n", D);
  Ymessage_print2(YMSG_PLAIN, nullptr, "The initial number of tracks:%d\n", tracks);
  // Rows that leave no track between them have no channel to compact: a
  // pass would move whole rows of cells and leave their nets open.
  if (tracks < 1) {
    Ymessage_print2(YMSG_PLAIN, "compact_channel", "No tracks between the rows to remove.  Aborted.\n");
    return 0;
  }
  int removed = 0;
  while (!channel_less_solution()) {
    for (int net = 1; net <= numnetsG; net++) rnet(net)->successes = rnet(net)->failures = 0;
    int count = tracks;
    if (!level_RR_channel(depth, &count, given)) {
      char b[64];
      YRECT top = row_box(true), bot = row_box(false);
      Ymessage_print2(YMSG_PLAIN, nullptr, "Unable to route channel without tracks.\n");
      Ymessage_print2(YMSG_PLAIN, nullptr, "Final result:%d\n", count);
      Ymessage_print2(YMSG_PLAIN, nullptr, "Total row height:%s\n", Yscale_out_string(b, top.y2 - bot.y1, 0));
      break;
    }
    tracks = row_tracks(pitch);
    Ymessage_print2(YMSG_PLAIN, "compact_channel", "tracks reduced to:%d...\n", tracks);
    // A flag that at least one track went, not a count.
    removed = 1;
    // Stops once the tracks are down to the density plus the allowance: with a density of 10 and a
    // target of 2, compaction ends at 12 tracks.
    if (D + target_densityG >= tracks || tracks < 1) break;
  }
  return removed;
}

// icroute_unconnected <level>: every routed net with unconnected pins
// rerouted at the rip-up level.  Channel compaction runs it with 0 and 1
// after a track it could not remove.
int icroute_unconnected_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  int level = 0;
  if (argc != 2 || Tcl_GetInt(interp, argv[1], &level) != TCL_OK || level < 0) {
    // Clears the message that Tcl_GetInt may have left, so that only the usage text is seen.
    Tcl_ResetResult(interp);
    Ymessage_print2(YMSG_ERROR, "icroute_unconnected", "Usage: icroute_unconnected <ripup level, 0 or more>\n");
    return TCL_ERROR;
  }
  int routed = 0;
  for (int net = 1; net <= numnetsG; net++) {
    RouterNet *rn = rnet(net);
    // Inactive nets, nets with fewer than two pins and fully connected nets are passed over.
    if (!net_active(rn) || rn->npins < 2 || !net_unconnected_pinsG(net, 0)) continue;
    // Only successes are counted. A net that stays open does not make the command fail, so the
    // caller has to judge by the number returned.
    routed += reroute_net(net, level, 0, nullptr, nullptr) != 0;
  }
  Tcl_SetObjResult(interp, Tcl_NewIntObj(routed));
  return TCL_OK;
}
