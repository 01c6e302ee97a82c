// The exhaustive search of a prerouted cell's virtual pin positions: the
// cell's free spans are cut into grid positions, every pin is offered the
// positions it can reach, and the combinations of choices are stepped
// through like an odometer; each valid one is routed and the one whose
// routing covers the least area wins.  The search stops after ten minutes
// or 50 routed combinations without improvement.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <vector>

#include <unistd.h>

#include "pins.h"
#include "yinterval.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yscale.h"
#include "ytrans.h"

namespace {

constexpr const char *kRoutine = "preroute_enum_states";
constexpr unsigned kTimeLimit = 600;  // seconds
constexpr int kMaxMisses = 50;

struct ENUMCHOICE {
  YGPIN *pin;
  int use;  // 1 the pin takes the position; 0 it may leave it to others
};

struct ENUMPOS {
  double x;
  int layer;
  std::vector<ENUMCHOICE> choices;  // in the order offered, taking before leaving
  size_t current = 0, saved = 0;
};

volatile sig_atomic_t timer_runningS = 0;

void enum_timer_expired(int) {
  alarm(0);
  timer_runningS = 0;
}

// The search's state over one side.
struct EnumSearch {
  VPINSIDE *side;
  std::vector<ENUMPOS> positions;  // by layer, then x
  double step = 0;
  int placeable = 0;
  std::vector<int> saved_feeds;    // nets of the feed pins active in the saved state

  ENUMPOS *find(int layer, double x) {
    auto at = std::lower_bound(positions.begin(), positions.end(), std::pair{layer, x},
                               [](const ENUMPOS &p, const std::pair<int, double> &k) {
                                 return p.layer != k.first ? p.layer < k.first : p.x < k.second - 0.00001;
                               });
    return at != positions.end() && at->layer == layer && std::fabs(at->x - x) < 0.00001 ? &*at : nullptr;
  }
};

RouterTech *T() { return router_tech(); }

bool feed_pin(YGPIN *p) { return rpin(p)->rflags1 & RPIN_FEED; }

// The spans of the side's merged tree in its enumeration order.
std::vector<FREESPAN *> spans(VPINSIDE *side) {
  std::vector<FREESPAN *> out;
  if (!side->free) return out;
  double lo, hi;
  for (void *d = Yinterval_enumerate2(side->free, 1, &lo, &hi); d; d = Yinterval_enumerate2(side->free, 0, &lo, &hi))
    out.push_back(static_cast<FREESPAN *>(d));
  return out;
}

bool set_grid(EnumSearch *s) {
  std::vector<FREESPAN *> all = spans(s->side);
  if (!(rmodeG & RMODE_USER_GRID)) {
    if (all.empty() || T()->nvertical < 1) return false;
    const int layer = T()->vertical_layers[1];
    const double lo = Yscale_remove_epsilon(all.back()->lo), hi = Yscale_remove_epsilon(all.back()->hi);
    const double pitch = T()->pitch[layer];
    long n = pitch > 0 ? static_cast<long>((hi - lo) / pitch) : 0;
    if (n < 1) n = 1;
    const double step = std::floor((hi - lo) / static_cast<double>(n));
    _Ygrid_setx(&Ygrid0G, step, lo);
    char a[64], b[64];
    Ymessage_print2(YMSG_IMMEDIATE, kRoutine, "Grid auto set to %s offset:%s\n", Yscale_out_string(a, step, 0),
                    Yscale_out_string(b, lo, 0));
  }
  double offset;
  _Ygrid_getx(&Ygrid0G, &s->step, &offset);
  if (s->step <= 0) return false;
  for (int v = 1; v <= T()->nvertical; v++) {
    const int layer = T()->vertical_layers[v];
    for (FREESPAN *f : all) {
      if (f->layer != layer) continue;
      const double last = _Ygridx_down(&Ygrid0G, zorvex_rint(f->hi));
      for (double x = _Ygridx_up(&Ygrid0G, zorvex_rint(f->lo)); x <= last + 0.00001; x += s->step)
        s->positions.push_back({x, layer, {}});
    }
  }
  std::sort(s->positions.begin(), s->positions.end(),
            [](const ENUMPOS &a, const ENUMPOS &b) { return a.layer != b.layer ? a.layer < b.layer : a.x < b.x; });
  s->positions.erase(std::unique(s->positions.begin(), s->positions.end(),
                                 [](const ENUMPOS &a, const ENUMPOS &b) {
                                   return a.layer == b.layer && std::fabs(a.x - b.x) < 0.00001;
                                 }),
                     s->positions.end());
  return !s->positions.empty();
}

bool vertical_capable(int layer) { return vgraph_layer(layer); }

// Pins that cross the centre line at a grid position need no virtual pin.
void mark_reaching_pins(EnumSearch *s) {
  VPINSIDE *side = s->side;
  for (int i = 1; i <= side->npins; i++) {
    RouterGpin *g = rpin(side->pins[i]);
    for (int j = 1; j <= g->ntiles; j++) {
      const PinTile &t = g->tiles[j];
      if (!t.data || !vertical_capable(t.data->layer)) continue;
      const double w = T()->half_width[t.data->layer];
      const double x = Ygridx((t.rect.x1 + t.rect.x2) / 2);
      if (t.rect.y1 <= side->ycenter + w && t.rect.y2 >= side->ycenter - w && t.rect.x1 <= x && x <= t.rect.x2) {
        g->rflags1 |= RPIN_NO_VPIN;
        break;
      }
    }
  }
}

bool add_position_choice(EnumSearch *s, YGPIN *pin, double x, bool several) {
  bool found = false;
  for (int v = 1; v <= T()->nvertical; v++) {
    ENUMPOS *p = s->find(T()->vertical_layers[v], x);
    if (!p) continue;
    found = true;
    for (const ENUMCHOICE &c : p->choices)
      if (c.pin == pin) return true;
    p->choices.push_back({pin, 1});
    if (several) p->choices.push_back({pin, 0});
  }
  return found;
}

void offer_positions(EnumSearch *s, YGPIN *pin, bool wide) {
  RouterGpin *g = rpin(pin);
  const double first = s->positions.front().x, last = s->positions.back().x;
  struct Range {
    double a, b;
  };
  std::vector<Range> ranges;
  for (int j = 1; j <= g->ntiles; j++) {
    if (!g->tiles[j].data) continue;
    const YRECT &r = g->tiles[j].rect;
    ranges.push_back({std::clamp(Ygridx(zorvex_rint(r.x1)), first, last), std::clamp(Ygridx(zorvex_rint(r.x2)), first, last)});
  }
  bool several = false;
  for (const Range &r : ranges)
    several = several || r.b - r.a > s->step + 0.00001 || std::fabs(r.a - ranges.front().a) > 0.00001;
  bool accepted = false;
  for (const Range &r : ranges) {
    accepted = add_position_choice(s, pin, r.a, several) || accepted;
    if (std::fabs(r.b - r.a) < 0.00001) continue;
    if (!wide) {
      accepted = add_position_choice(s, pin, r.b, several) || accepted;
    } else {
      for (double x = r.a + s->step; x <= r.b + 0.00001; x += s->step)
        accepted = add_position_choice(s, pin, x, several) || accepted;
    }
  }
  for (size_t k = 0; k < ranges.size() && !accepted; k++) {
    const double a = std::clamp(ranges[k].a - s->step, first, last), b = std::clamp(ranges[k].b + s->step, first, last);
    accepted = add_position_choice(s, pin, a, several);
    accepted = add_position_choice(s, pin, b, several) || accepted;
  }
  if (!accepted)
    Ymessage_print2(YMSG_ERROR, "preroute_enum_pin", "Could not find slot for pin %s\n", pin->mpin ? pin->mpin->name : "");
}

void append_side_pin(VPINSIDE *side, YGPIN *pin) {
  side->pins = YVECTOR_REALLOC(side->pins, 1, side->npins + 1, YGPIN *);
  side->pins[++side->npins] = pin;
}

// A feed pin of the side standing at the position already, made by an
// earlier search of the cell: a second one there would short it.
YGPIN *standing_feed(const VPINSIDE *side, const ENUMPOS &p) {
  for (int i = 1; i <= side->npins; i++) {
    YGPIN *pin = side->pins[i];
    if (!feed_pin(pin)) continue;
    const RouterGpin *g = rpin(pin);
    for (int j = 1; j <= g->ntiles; j++)
      if (const PinTile &t = g->tiles[j]; t.data && t.data->layer == p.layer &&
                                          std::fabs((t.rect.x1 + t.rect.x2) / 2 - p.x) < 0.00001)
        return pin;
  }
  return nullptr;
}

void init_enum_positions(EnumSearch *s) {
  VPINSIDE *side = s->side;
  if (rmodeG & RMODE_FEEDS) {
    for (ENUMPOS &p : s->positions) {
      const size_t before = p.choices.size();
      std::erase_if(p.choices, [](const ENUMCHOICE &c) { return c.use == 0; });
      if ((before && p.choices.size() == before) || numnetsG < 1 || !netarrayG[1]->pins) continue;
      if (YGPIN *feed = standing_feed(side, p)) {
        p.choices.push_back({feed, 1});
      } else if ((feed = make_feed_pin(p.x, p.layer))) {
        p.choices.push_back({feed, 1});
        append_side_pin(side, feed);
      }
    }
  }
  for (ENUMPOS &p : s->positions) p.current = 0;
  int number = 0;
  for (int i = 1; i <= side->npins; i++) {
    YGPIN *pin = side->pins[i];
    ROUTERPIN *r = routing_record(pin);
    assignment_record(pin);
    if (pin->net >= 1 && pin->net <= numnetsG) rnet(pin->net)->flags &= ~NETF_INACTIVE;
    if (!(rpin(pin)->rflags1 & RPIN_NO_VPIN)) r->vpin_number = feed_pin(pin) ? 0 : ++number;
  }
  s->placeable = number;
}

bool apply_enum_state(EnumSearch *s) {
  std::vector<char> taken(static_cast<size_t>(s->placeable) + 1, 0);
  bool conflict = false;
  int count = 0;
  if (rmodeG & RMODE_FEEDS)
    for (int i = 1; i <= s->side->npins; i++)
      if (YGPIN *p = s->side->pins[i]; feed_pin(p)) {
        rnet(p->net)->flags |= NETF_INACTIVE;
        assignment_record(p)->x_fixed = 0;
      }
  for (ENUMPOS &p : s->positions) {
    if (p.choices.empty() || p.choices[p.current].use != 1) continue;
    YGPIN *pin = p.choices[p.current].pin;
    ROUTERPIN *r = routing_record(pin);
    if (feed_pin(pin)) {
      rnet(pin->net)->flags &= ~NETF_INACTIVE;
    } else if (r->vpin_number >= 1 && r->vpin_number <= s->placeable) {
      conflict = conflict || taken[r->vpin_number];
      count += !taken[r->vpin_number];
      taken[r->vpin_number] = 1;
    }
    VIRTUALPIN *v = assignment_record(pin);
    v->assigned = 1;
    v->x_fixed = 1;
    v->x = p.x;
    v->layer = p.layer;
  }
  return !conflict && count == s->placeable;
}

// Advances the odometer over the positions with a choice to make.
bool next_enum_state(EnumSearch *s) {
  for (size_t i = 0; i < s->positions.size(); i++) {
    ENUMPOS &p = s->positions[i];
    if (p.choices.size() < 2) continue;
    if (p.current + 1 < p.choices.size()) {
      p.current++;
      return true;
    }
    if (i + 1 == s->positions.size()) return false;
    p.current = 0;
  }
  return false;
}

void save_enum_state(EnumSearch *s, bool restore) {
  if (!restore) s->saved_feeds.clear();
  for (ENUMPOS &p : s->positions) {
    if (restore) p.current = p.saved;
    else p.saved = p.current;
  }
  for (int i = 1; i <= s->side->npins; i++) {
    YGPIN *p = s->side->pins[i];
    if (!feed_pin(p)) continue;
    RouterNet *n = rnet(p->net);
    if (!restore && !(n->flags & NETF_INACTIVE)) s->saved_feeds.push_back(p->net);
    if (restore) {
      const bool on = std::find(s->saved_feeds.begin(), s->saved_feeds.end(), p->net) != s->saved_feeds.end();
      n->flags = on ? n->flags & ~NETF_INACTIVE : n->flags | NETF_INACTIVE;
    }
  }
}

// The routed area of the pins' nets, a net counted once for each of its pins.
double routed_area(EnumSearch *s) {
  double sum = 0;
  for (int i = 1; i <= s->side->npins; i++) {
    YGPIN *p = s->side->pins[i];
    if (!feed_pin(p) && pin_slotsG.routed_area) sum += pin_slotsG.routed_area(p->net);
  }
  return sum;
}

// Every net's routing goes, and with the real planes painted again from
// the design the pin patches and cell keepins of the last state's routing.
void ripup_all() {
  if (pin_slotsG.delete_net) pin_slotsG.delete_net(-1, 1);
  reset_real_planes();
}

bool route_side(VPINSIDE *side) { return pin_slotsG.route_pins && pin_slotsG.route_pins(side) == 0; }

// The ten-minute alarm while the search runs; the handler and alarm that
// were there before come back when it ends.
struct SearchTimer {
  struct sigaction previous {};
  unsigned pending;
  SearchTimer() {
    timer_runningS = 1;
    struct sigaction mine {};
    mine.sa_handler = enum_timer_expired;
    sigemptyset(&mine.sa_mask);
    sigaction(SIGALRM, &mine, &previous);
    pending = alarm(kTimeLimit);
  }
  ~SearchTimer() {
    alarm(0);
    sigaction(SIGALRM, &previous, nullptr);
    if (pending) alarm(pending);
  }
};

}  // namespace

int preroute_enum_states(VPINSIDE *side, int wide) {
  EnumSearch s{side};
  if (!set_grid(&s)) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Failure to find grid.  Must abort.\n");
    return 0;
  }
  mark_reaching_pins(&s);
  for (int i = 1; i <= side->npins; i++)
    if (!(rpin(side->pins[i])->rflags1 & RPIN_NO_VPIN)) offer_positions(&s, side->pins[i], wide);
  init_enum_positions(&s);
  bool valid_seen = false, best_found = false;
  {
    SearchTimer timer;
    double best = DBL_MAX;
    int misses = 0;
    for (;;) {
      if (apply_enum_state(&s)) {
        ripup_all();
        valid_seen = true;
        if (route_side(side)) {
          const double a = routed_area(&s);
          if (a < best) {
            best = a, misses = 0, best_found = true;
            save_enum_state(&s, false);
          } else if (++misses > kMaxMisses) {
            break;
          }
        }
      }
      if (!timer_runningS) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "Timer expired.  Ending exploration of states.\n");
        break;
      }
      if (!next_enum_state(&s)) break;
    }
  }
  if (!valid_seen) Ymessage_print2(YMSG_ERROR, kRoutine, "No valid states.  Try changing grid size.\n");
  if (best_found) {
    save_enum_state(&s, true);
    apply_enum_state(&s);
    ripup_all();
    if (!route_side(side)) Ymessage_print2(YMSG_ERROR, kRoutine, "Failed routing.  Logic problem.\n");
  } else {
    Ymessage_print2(YMSG_ERROR, kRoutine, "No valid routing.\n");
    // A failure must reach the caller as one: the exit status is never 0.
    if (wide && (umodeG & UMODE_EXIT_ON_FAIL)) Yprogram_exit(1);
  }
  return best_found ? 1 : 0;
}
