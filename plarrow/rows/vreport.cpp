// Detour feeds (feed pins whose net has to run sideways to reach them)
// and the route detour report groute/<design>.vreport, which lists them
// longest first with the cells between the feed and where it should be,
// how often each cell and model causes a detour, and the nets whose feeds
// leave the box of their pins.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "driver.h"
#include "fhunlap.h"
#include "groute.h"
#include "structure.h"
#include "yfile.h"
#include "ymessage.h"
#include "yrow.h"
#include "yscale.h"
#include "ysystem.h"
#include "ytechno.h"

namespace {

constexpr int PIN_GLOBAL_BITS = 0x70;

bool feed_pin(const YGPIN *p) { return p->mpin && (p->mpin->type & 0xf) == YPIN_FEED; }

// Starts inverted, so the first add sets both bounds. While count is 0 the bounds mean nothing and
// must not be compared.
struct RANGE {
  double lo = 1e300, hi = -1e300;
  int count = 0;
  void add(double a, double b) { lo = std::min(lo, a), hi = std::max(hi, b), count++; }
};

// The node must be one of the segment's two ends: whatever is not node1 is answered with the port
// of node2.
int port_at(const SEGMENT *s, const YGPIN *node) {
  int p1, p2;
  segment_ports(s, &p1, &p2);
  return s->node1 == node ? p1 : p2;
}

const char *user(char *buffer, double v) { return Yscale_out_string(buffer, v, 0); }

// Text already as long as the column is returned whole, not cut.
std::string padded(std::string text, size_t column) {
  if (text.size() < column) text.append(column - text.size(), ' ');
  return text;
}

}  // namespace

// A fixed over-the-cell pin counts as usable without a check, and so does a pin for which no port
// is found. Otherwise a nonzero result of check_feed_port makes the pin unusable.
bool usable_feed_pin(YGPIN *pin) {
  if (otc_fixed_pin(pin)) return true;
  YPORT *port = pin->port ? pin->port : Ypin_to_port(pin, 1);
  return !port || !check_feed_port(pin->inst, pin->mpin, port);
}

// The row tree's cells come first, then the row's over-the-cell instance if it has one. A row
// without a tree can still yield that instance.
std::vector<YINST *> row_feed_instances(int row) {
  std::vector<YINST *> cells;
  if (row_treesG && row_treesG[row]) cells = FHunlap_row_cells(row_treesG[row]);
  if (YINST *otc = otc_instance(row)) cells.push_back(otc);
  return cells;
}

namespace {

YGPIN *far_end(const SEGMENT *s, const YGPIN *node) { return s->node1 == node ? s->node2 : s->node1; }

// A walk along stacked feeds (feed pins with two segments, one back and
// one on in the walk's direction) from the far end of one of a pin's
// segments: their count, x sum and x range, and the chain's end.
struct CHAIN {
  int count = 0;
  double sum = 0, lo = 1e300, hi = -1e300;
  // Stays false when the walk runs into a marked node; end_x is then not valid.
  bool ended = false;
  int end_x = 0;
};

// Enters node through via and moves on while the node is a stacked feed. The first node that is
// not one ends the chain and is not counted in the sums.
void walk_chain(YGPIN *node, SEGMENT *via, bool up, CHAIN *c) {
  for (;;) {
    if (pgpin(node)->mark) return;  // came round to a feed already walked
    SEGMENT *on = nullptr;
    int segments = 0;
    // With exactly two segments, the one that is not via leads onward. With more, on is just the
    // last one seen, and the segment count rules the node out.
    for (ADJ *a = pgpin(node)->adj; a; a = a->next, segments++)
      if (a->seg != via) on = a->seg;
    int ny = 0, nx;
    if (on) find_port_pos(far_end(on, node), port_at(on, far_end(on, node)), &nx, &ny);
    const bool stacked = feed_pin(node) && segments == 2 && on && (up ? ny > pgpin(node)->y : ny < pgpin(node)->y);
    if (!stacked) {
      int y;
      // The end's x is that of the port the chain arrives at, which need not be the pin's stored
      // position.
      find_port_pos(node, port_at(via, node), &c->end_x, &y);
      c->ended = true;
      return;
    }
    pgpin(node)->mark = 1;
    const double x = pgpin(node)->x;
    c->count++, c->sum += x, c->lo = std::min(c->lo, x), c->hi = std::max(c->hi, x);
    via = on;
    node = far_end(on, node);
  }
}

// The chain test of a feed pin with one segment above and one below:
// whether the stacked feeds on both sides wander out of the span between
// the chain's two ends, and the end it should move to.
bool chain_detour(YGPIN *pin, SEGMENT *up, SEGMENT *down, double *desired) {
  // walk_chain stops at marks, so those left from an earlier walk are cleared on the net's pins
  // and Steiner nodes. The pin itself is then marked to keep either walk from passing through it.
  for (YGPIN *p = netarrayG[pin->net]->pins; p; p = p->netnext) pgpin(p)->mark = 0;
  for (STEINERCELL *c = steinerHeadG ? steinerHeadG[pin->net] : nullptr; c; c = c->next) pgpin(c->node)->mark = 0;
  pgpin(pin)->mark = 1;
  CHAIN c;
  walk_chain(far_end(up, pin), up, true, &c);
  CHAIN below;
  walk_chain(far_end(down, pin), down, false, &below);
  // Without a stacked feed on either side there is nothing to average and n would be 0; the
  // caller's plain range test then decides.
  if (!c.ended || !below.ended || c.count + below.count == 0) return false;
  const double lo = std::min(c.end_x, below.end_x), hi = std::max(c.end_x, below.end_x);
  const int n = c.count + below.count;
  // Tests the average, the rightmost and the leftmost x in that order, leaving out the pin's own
  // x. With ends at 100 and 200 and stacked feeds at 120 and 260, the average 190 is inside but
  // 260 is not, so the feed should move to the nearer end, 200.
  for (double v : {(c.sum + below.sum) / n, std::max(c.hi, below.hi), std::min(c.lo, below.lo)})
    if (v < lo || v > hi) {
      *desired = v - lo <= hi - v ? lo : hi;
      return true;
    }
  return false;
}

}  // namespace

// Gathers the x ranges the net reaches above and below the feed and compares the feed's x with
// both. The value behind desired is written only when the result is not FEED_IN_LINE.
int detour_feed(YGPIN *pin, double *desired, int comb) {
  const double x = pgpin(pin)->x, y = pgpin(pin)->y;
  RANGE above, below;
  SEGMENT *up = nullptr, *down = nullptr;
  for (ADJ *a = pgpin(pin)->adj; a; a = a->next) {
    YGPIN *far = far_end(a->seg, pin);
    const int port = port_at(a->seg, far);
    int fx, fy;
    find_port_pos(far, port, &fx, &fy);
    // A far end at the feed's own height belongs to neither side.
    if (fy == y) continue;
    RANGE &side = fy > y ? above : below;
    (fy > y ? up : down) = a->seg;
    if (far->mpin && (far->mpin->type & PIN_GLOBAL_BITS) && far->inst && Ypin_to_port(far, port)) {
      YRECT r;
      global_port_pos(far->inst, Ypin_to_port(far, port), &r);
      // Such a pin can be met anywhere along its port, so one straight above or below the feed
      // adds no range and by itself causes no detour.
      if (x < r.x1 || x > r.x2) side.add(r.x1, r.x2);
    } else {
      side.add(fx, fx);
    }
  }
  const bool use = usable_feed_pin(pin);
  if (use && !(above.count && below.count)) return FEED_IN_LINE;
  if (above.count && below.count) {
    if (comb && above.count == 1 && below.count == 1 && chain_detour(pin, up, down, desired)) return FEED_DETOUR;
    // A detour needs the feed to lie beyond both ranges on the same side. With x = 50, above 80 to
    // 90 and below 70 to 95, the feed should move to 70; from x = 120 it should move to 95. A feed
    // between the two ranges is in line, since the net has to cross there anyway.
    if (x < above.lo && x < below.lo) return *desired = std::min(above.lo, below.lo), FEED_DETOUR;
    if (x > above.hi && x > below.hi) return *desired = std::max(above.hi, below.hi), FEED_DETOUR;
  }
  // A pin that cannot be used but makes no detour is reported as blocked, with its present x as
  // the desired one.
  if (!use) return *desired = x, FEED_BLOCKED;
  return FEED_IN_LINE;
}

// Feeds come back sorted by desired x, from left to right. The cost is added to what old_cost
// already holds, so the caller must set its start value.
std::vector<DETOURFEED> row_detour_feeds(int row, int comb, double *old_cost) {
  std::vector<DETOURFEED> feeds;
  for (YINST *inst : row_feed_instances(row)) {
    if (inst->cls == -8) continue;
    for (YGPIN *pin = inst->pins; pin; pin = pin->next) {
      double desired;
      const int kind = feed_pin(pin) ? detour_feed(pin, &desired, comb) : FEED_IN_LINE;
      if (kind == FEED_IN_LINE) continue;
      feeds.push_back({pin, pgpin(pin)->x, static_cast<int>(desired)});
      // A detour costs its sideways distance; a blocked feed costs a flat 100 track pitches, as
      // its distance would be 0.
      if (old_cost) *old_cost += kind == FEED_DETOUR ? std::fabs(desired - pgpin(pin)->x) : 100.0 * track_pitchG;
    }
  }
  std::stable_sort(feeds.begin(), feeds.end(),
                   [](const DETOURFEED &a, const DETOURFEED &b) { return a.desired < b.desired; });
  return feeds;
}

// Compares the box of all pins with the box of the pins that are not feeds and returns the largest
// overshoot on one side, not the sum. With other pins from x = 100 to 200 and a feed at 230 within
// their height, the result is 30. A net lacking either kind gives 0.
double feed_box_excess(int net) {
  double al = 1e300, ar = -1e300, ab = 1e300, at = -1e300;
  double pl = 1e300, pr = -1e300, pb = 1e300, pt = -1e300;
  bool feeds = false, others = false;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    const double x = pgpin(p)->x, y = pgpin(p)->y;
    al = std::min(al, x), ar = std::max(ar, x), ab = std::min(ab, y), at = std::max(at, y);
    if (feed_pin(p)) {
      feeds = true;
      continue;
    }
    others = true;
    pl = std::min(pl, x), pr = std::max(pr, x), pb = std::min(pb, y), pt = std::max(pt, y);
  }
  if (!feeds || !others) return 0;
  return std::max({pl - al, ar - pr, pb - ab, at - pt, 0.0});
}

void vertical_resource_report() {
  char path[4096];
  std::snprintf(path, sizeof path, "%s/%s.vreport", "groute", cktNameG);
  FILE *out = Yfile_open(path, "w", 0);
  if (!out) {
    Ymessage_print2(YMSG_ERROR, "vertical_resource_report", "Could not open %s for writing...\n", path);
    return;
  }
  // Three buffers, because one print call formats up to three lengths.
  char a[64], b[64], c[64];
  std::fprintf(out, "# Route Detour Report #\n");
  std::fprintf(out, "# Date : %s\n", YcurTime(nullptr));
  std::fprintf(out, "#\n\n");
  double largest = 0;
  for (int l = 1; techG && l <= techG->num_routing; l++) largest = std::max(largest, techG->pitch[l]);
  // Without a technology the threshold is 0, and each feed with a nonzero detour is listed.
  const double threshold = 3 * largest;
  std::fprintf(out, "# Routes which have to make detours over %s length:\n", user(a, threshold));
  std::fprintf(out, "Length  Row  #Insts Desired  Actual  Net                Instances\n");
  struct LISTED {
    DETOURFEED feed;
    int row;
    double length;
  };
  std::vector<LISTED> all;
  // The chain test is off here. Blocked feeds are collected too, but their length is 0, so they
  // never exceed the threshold.
  for (int r = 1; r <= numRowsG; r++)
    for (const DETOURFEED &f : row_detour_feeds(r, 0, nullptr)) all.push_back({f, r, std::fabs(f.x - f.desired)});
  std::stable_sort(all.begin(), all.end(), [](const LISTED &p, const LISTED &q) { return p.length > q.length; });
  std::map<std::string, std::pair<std::string, double>> by_inst;
  std::map<std::string, double> by_model;
  for (const LISTED &d : all) {
    // The list is sorted longest first, so the first short entry ends it.
    if (d.length <= threshold) break;
    const YBLOCK *row = barrayG[d.row];
    const double lo = std::min(d.feed.x, d.feed.desired), hi = std::max(d.feed.x, d.feed.desired);
    std::vector<YINST *> between;
    double widths = 0;
    for (YINST *inst : row_feed_instances(d.row)) {
      if ((inst->model->type & ~0x300000) == YMODEL_FEED) continue;
      double l, bt, r, t;
      Ystructure_inst_boundary(inst, &l, &bt, &r, &t);
      // Cells that merely touch the span or the row's edge count as between.
      if (r < lo || l > hi || t < row->bottom || bt > row->top) continue;
      between.push_back(inst);
      widths += pmodel(inst->model).width;
    }
    const int net = d.feed.pin->net;
    std::fprintf(out, "%5s %5d %5d %8s %8s %s (%d)\n", user(a, d.length), d.row, static_cast<int>(between.size()),
                 user(b, d.feed.desired), user(c, d.feed.x), netarrayG[net]->name, net);
    for (YINST *inst : between) {
      std::fprintf(out, "%60s%s %s\n", "", inst->name, inst->model->name);
      // Each detour hands out a total of 1 over its cells in proportion to width: widths 2, 3 and
      // 5 get 0.2, 0.3 and 0.5. The frequencies are therefore sums of shares, not counts.
      const double share = widths > 0 ? pmodel(inst->model).width / widths : 0;
      auto &entry = by_inst[inst->name];
      entry.first = inst->model->name, entry.second += share;
      by_model[inst->model->name] += share;
    }
  }
  std::vector<std::pair<std::string, std::pair<std::string, double>>> insts(by_inst.begin(), by_inst.end());
  // The map delivers names in order and the sort is stable, so equal shares stay alphabetical.
  std::stable_sort(insts.begin(), insts.end(), [](auto &p, auto &q) { return p.second.second > q.second.second; });
  std::fprintf(out, "\nFrequency of instances causing detours:\n");
  std::fprintf(out, "Instance  Model                                                     Frequency\n");
  for (auto &[name, model] : insts)
    std::fprintf(out, "%s%.2f\n", padded(name + " " + model.first, 71).c_str(), model.second);
  std::vector<std::pair<std::string, double>> models(by_model.begin(), by_model.end());
  std::stable_sort(models.begin(), models.end(), [](auto &p, auto &q) { return p.second > q.second; });
  std::fprintf(out, "\nFrequency of models causing detours:\n");
  std::fprintf(out, "Model                                                               Frequency\n");
  for (auto &[name, share] : models) std::fprintf(out, "%s%.2f\n", padded(name, 71).c_str(), share);
  std::fprintf(out, "\nNets whose feeds exceed the bounding box of their pins\n");
  std::vector<std::pair<int, double>> nets;
  for (int n = 1; n <= numnetsG; n++)
    if (double e = feed_box_excess(n); e > 0) nets.push_back({n, e});
  std::stable_sort(nets.begin(), nets.end(), [](auto &p, auto &q) { return p.second > q.second; });
  // Falls back to 1 so that the division below never has a zero divisor.
  const double pitch = techG && techG->num_routing >= 1 && techG->pitch[1] > 0 ? techG->pitch[1] : 1;
  for (auto [n, e] : nets) {
    const std::string head = std::string(netarrayG[n]->name) + " " + std::to_string(n);
    // The excess is also given in tracks of the first layer, rounded up: 25 at a pitch of 10
    // prints 3t.
    std::fprintf(out, "%s%s %.0ft\n", padded(head, 71).c_str(), user(a, e), std::ceil(e / pitch));
  }
  if (nets.empty()) std::fprintf(out, "All feedthrus are within the nets bounding box.\n");
  std::fclose(out);
}
