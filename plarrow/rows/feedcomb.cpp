// Feed combing: the detour feeds of a row (feed pins the net has to reach
// sideways) move onto better free feed pins of the same row, again by a
// sliced linear assignment of the detour feeds' desired places to the free
// feeds' places.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ynetlist.h"
#include "yrow.h"

namespace {

bool feed_model_pin(const YMPIN *mp) { return (mp->type & 0xf) == YPIN_FEED && mp->ports; }

bool row_is_vertical(int row) { return row_vertical(barrayG[row]); }

// The centre line of a row across it, and a point's place across the row.
double row_centre(int row) { return row_is_vertical(row) ? barrayG[row]->cx : barrayG[row]->cy; }
int across(int row, int x, int y) { return row_is_vertical(row) ? x : y; }

// The free feeds of the rows' cells of a row (its over-the-cell instance
// aside), unsorted.
void cell_free_feeds(int row, std::vector<FREEFEED> *out) {
  for (YINST *inst : row_feed_instances(row)) {
    if (inst->cls == -8 || inst == otc_instance(row)) continue;
    for (YMPIN *mp = inst->model->pins; mp; mp = mp->next) {
      if (!feed_model_pin(mp) || check_feed_port(inst, mp, mp->ports)) continue;
      bool taken = false;
      for (YGPIN *p = inst->pins; p && !taken; p = p->next) taken = p->mpin == mp;
      if (taken) continue;
      int x, y;
      trans_init(inst);
      port_global_pos(mp->ports, static_cast<int>(inst->x), static_cast<int>(inst->y), inst->orient, &x, &y);
      out->push_back({inst, mp, x});
    }
  }
}

struct OTCFREE {
  int layer;
  std::vector<FREEFEED> *out;
};

// An over-the-cell feed position of a row not taken by a pin of the row's
// over-the-cell instance on that layer.
void otc_free_feed(int pos, int layer, int row, void *data) {
  auto &g = *static_cast<OTCFREE *>(data);
  YINST *inst = otc_instance(row);
  YMPIN *mpin = otc_feedpin(row, layer);
  if (!inst || !mpin) return;
  for (YGPIN *p = inst->pins; p; p = p->next)
    if (otc_pin_layer(p->mpin) == layer && otc_along(p) == pos) return;
  // The search clears the row's centre line; the pin's ports reach out to
  // the row's edges, where a feed there may still be blocked.
  YINST placed = *inst;
  (row_is_vertical(row) ? placed.y : placed.x) = pos;
  for (YPORT *port = mpin->ports; port; port = port->next) {
    YRECT where;
    int index;
    if (port_usable(port) && verify_fdport_obstacles(&placed, mpin, port, &where, &index)) return;
  }
  g.out->push_back({inst, mpin, pos});
}

void otc_free_feeds(int row, const OTCROWCELLS &otc_cells, std::vector<FREEFEED> *out) {
  int region = 0;
  for (int i = 1; i <= num_regsG && !region; i++)
    if (regionsG[i]->type == REGION_ROW && static_cast<int>(regionsG[i]->row) == row) region = i;
  if (!region) return;
  for (const OTCLAYER &l : otc_feed_layersG)
    if (otc_layer_usable(l)) {
      OTCFREE g{l.layer, out};
      add_otc_feeds(region, l.layer, otc_cells, &g, otc_free_feed);
    }
}

void by_x(std::vector<FREEFEED> *feeds) {
  std::stable_sort(feeds->begin(), feeds->end(), [](const FREEFEED &a, const FREEFEED &b) { return a.x < b.x; });
}

// With many more free feeds than detour feeds only those nearest each
// detour feed's desired place survive: the nearest, two below and two
// above (one each in quick mode).
void prune_free_feeds(const std::vector<DETOURFEED> &detours, std::vector<FREEFEED> *free) {
  std::multimap<int, size_t> left;
  for (size_t i = 0; i < free->size(); i++) left.emplace((*free)[i].x, i);
  std::vector<size_t> kept;
  auto keep = [&](std::multimap<int, size_t>::iterator it) {
    kept.push_back(it->second);
    left.erase(it);
  };
  const bool quick = rmodeG & 0x100;
  for (const DETOURFEED &d : detours) {
    if (left.empty()) break;
    // The nearest: the first at or above the desired place or the one
    // before it, the lower on a tie.
    auto up = left.lower_bound(d.desired);
    if (up == left.end() || (up != left.begin() && d.desired - std::prev(up)->first <= up->first - d.desired)) --up;
    keep(up);
    for (int k = 0; k < (quick ? 1 : 2); k++) {
      auto below = left.upper_bound(d.desired);
      if (below != left.begin()) keep(std::prev(below));
    }
    for (int k = 0; k < (quick ? 1 : 2); k++) {
      auto above = left.lower_bound(d.desired);
      if (above != left.end()) keep(above);
    }
  }
  std::sort(kept.begin(), kept.end());
  std::vector<FREEFEED> survivors;
  for (size_t i : kept) survivors.push_back((*free)[i]);
  *free = std::move(survivors);
  by_x(free);
}

// The first usable port of a model pin, on no reserved layer, on the given
// side of the row's centre line (at or above it when `upper`, else at or
// below it); 0 when there is none.
int side_port(YINST *inst, YMPIN *mpin, int row, bool upper) {
  const std::vector<YPORT *> &ports = usable_ports(mpin);
  const double centre = row_centre(row);
  trans_init(inst);
  for (size_t i = 0; i < ports.size(); i++) {
    if (reserved_layer(ports[i]->layer)) continue;
    int x, y;
    port_global_pos(ports[i], static_cast<int>(inst->x), static_cast<int>(inst->y), inst->orient, &x, &y);
    const int a = across(row, x, y);
    if (upper ? a >= centre : a <= centre) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Moves a detour feed onto a free feed: its segments take the new pin's
// ports on the sides of the row they had, the pin its new model pin,
// instance, place and port table.  Answers the distance to the desired
// place.
double assign_cfeed(const DETOURFEED &d, const FREEFEED &f, int row) {
  YGPIN *pin = d.pin;
  PGPIN *p = pgpin(pin);
  const double centre = row_centre(row);
  for (ADJ *a = p->adj; a; a = a->next) {
    SEGMENT *s = a->seg;
    int p1, p2;
    segment_ports(s, &p1, &p2);
    const bool first = s->node1 == pin;
    int x, y;
    find_port_pos(pin, first ? p1 : p2, &x, &y);
    const int port = side_port(f.inst, f.mpin, row, across(row, x, y) >= centre);
    if (first) p1 = port; else p2 = port;
    s->ports = static_cast<unsigned char>((p1 & 0xf) | (p2 & 0xf) << 4);
    if (!p1 || !p2) Ymessage_print(YMSG_ERROR, "assign_Cfeed", "port assigned is zero.   Please report.\n");
  }
  Ynetlist_remove_from_inst(pin);
  pin->mpin = f.mpin;
  pin->inst = f.inst;
  Ynetlist_add_to_inst(pin);
  const bool otc = otc_fixed_pin(pin);
  if (otc) {
    (row_is_vertical(row) ? p->y : p->x) = f.x;
  } else {
    calc_pin_pos(pin);
  }
  const int count = mpin_num_ports(f.mpin);
  if (otc && count > 2) {
    Ymessage_print(YMSG_ERROR, "assign_Cfeed", "Too many ports for feed pin\n");
    return std::fabs(d.desired - f.x);
  }
  if (p->numports != count || !p->ports) {
    if (p->ports) Yvector_free(p->ports, 1, sizeof(PINPORT));
    p->ports = count ? YVECTOR_CALLOC(1, count, PINPORT) : nullptr;
    p->numports = count;
  }
  if (!otc) {
    calc_pin_ports(pin, 0);
    return std::fabs(d.desired - f.x);
  }
  // An over-the-cell pin's ports stand at its own place on the row's
  // edges, each in the region found there.
  trans_init(pin->inst);
  for (int i = 1; i <= count; i++) {
    PINPORT &e = p->ports[i];
    channel_port_pos(pin, i, &e.x, &e.y);
    e.layer = static_cast<unsigned short>(std::max(port_layer(f.mpin, i), 1));
    e.region = find_region(e.x, e.y, 0);
  }
  return std::fabs(d.desired - f.x);
}

// The column a net's pin holds, as held_otc_columns finds it, taken out
// of the held columns before the pin moves and put in after.
void release_column(OTCCOLUMNS *held, YGPIN *pin) {
  if (!pin->inst || !pin->mpin || !otc_fixed_pin(pin)) return;
  const std::optional<OTCCOLUMN> c = otc_column(pin->inst, pin->mpin, otc_along(pin), pin->net);
  if (!c) return;
  auto [it, end] = held->equal_range(c->along);
  for (; it != end; ++it) {
    const OTCCOLUMN &h = it->second;
    if (h.net == c->net && h.row == c->row && h.layer == c->layer && h.lo == c->lo && h.hi == c->hi) {
      held->erase(it);
      return;
    }
  }
}

void hold_column(OTCCOLUMNS *held, YGPIN *pin) {
  if (!pin->inst || !pin->mpin || !otc_fixed_pin(pin)) return;
  if (const std::optional<OTCCOLUMN> c = otc_column(pin->inst, pin->mpin, otc_along(pin), pin->net)) held->emplace(c->along, *c);
}

// The linear assignment of a row's detour feeds (by desired place) to its
// free feeds (by place); answers the summed new distances, 0 when a slice
// fails.
double reassign_feeds(int row, const std::vector<DETOURFEED> &detours, const std::vector<FREEFEED> &free,
                      OTCCOLUMNS *held) {
  const int s = feed_subdivisions(static_cast<int>(free.size()));
  Ymessage_print2(YMSG_PLAIN, nullptr, " reassign divide-and-conquer subdivisions in LA:%d in row:%d\n", s, row);
  Ymessage_print(YMSG_PLAIN, nullptr, " ");
  SLICEDASSIGN a;
  for (const DETOURFEED &d : detours) a.rows.push_back(d.desired);
  for (const FREEFEED &f : free) a.cols.push_back(f.x);
  a.slices = s;
  a.routine = "reassign_feeds", a.unit = "fcomb", a.line = 1;
  // An over-the-cell place whose column meets another net's over-the-cell
  // feed of an abutting row would short the two.
  std::vector<std::vector<int>> meeting;
  for (const FREEFEED &f : free) {
    const std::optional<OTCCOLUMN> column = otc_column(f.inst, f.mpin, f.x, 0);
    meeting.push_back(column ? otc_column_nets(*held, *column) : std::vector<int>{});
  }
  a.cost = [&](int i, int j, bool) {
    const double cost = reduce_scale(std::abs(free[j].x - detours[i].desired));
    for (int net : meeting[j])
      if (net != detours[i].pin->net) return cost + kShortingFeed;
    return cost;
  };
  double total = 0;
  a.take = [&](int i, int j) {
    YGPIN *pin = detours[i].pin;
    release_column(held, pin);
    total += assign_cfeed(detours[i], free[j], row);
    hold_column(held, pin);
  };
  if (sliced_assignment(a) != static_cast<int>(detours.size())) return 0;
  Ymessage_print(YMSG_PLAIN, nullptr, "\n");
  return total;
}

}  // namespace

std::vector<FREEFEED> find_used_row_feeds(int row) {
  std::vector<FREEFEED> feeds;
  if (!row_treesG) return feeds;
  cell_free_feeds(row, &feeds);
  by_x(&feeds);
  return feeds;
}

COMBRUN comb_run() {
  return {rmodeG & RMODE_OVER_THE_CELL ? otc_row_cells() : OTCROWCELLS{}, held_otc_columns()};
}

void comb_a_row(int row, COMBRUN &run) {
  double old_cost = 0;
  const std::vector<DETOURFEED> detours = row_detour_feeds(row, 1, &old_cost);
  if (detours.empty()) return;
  std::vector<FREEFEED> free;
  cell_free_feeds(row, &free);
  if (rmodeG & RMODE_OVER_THE_CELL) otc_free_feeds(row, run.cells, &free);
  // A detour feed's own place is free to it too.
  for (const DETOURFEED &d : detours)
    if (!otc_fixed_pin(d.pin) && usable_feed_pin(d.pin)) free.push_back({d.pin->inst, d.pin->mpin, pgpin(d.pin)->x});
  by_x(&free);
  if (free.size() > 3 * detours.size()) prune_free_feeds(detours, &free);
  // The shortage is known before any pin leaves its instance, so a row
  // that cannot be combed keeps every pin where it was.
  if (free.size() < detours.size()) {
    Ymessage_print2(YMSG_WARNING, "comb_a_row",
                    "Can't reassign feeds in row:%d because of feed shortage (%d vs needed %d).\n", row,
                    static_cast<int>(free.size()), static_cast<int>(detours.size()));
    return;
  }
  const double new_cost = reassign_feeds(row, detours, free, &run.held);
  Ymessage_print2(YMSG_PLAIN, "reassign_feeds", "old cost:%.0f new cost:%.0f\n", old_cost, new_cost);
}

void feed_comb() {
  build_feed_obstacles();
  COMBRUN run = comb_run();
  for (int row = 1; row <= numRowsG; row++) comb_a_row(row, run);
  free_feed_obstacles();
}
