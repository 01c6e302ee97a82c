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

struct RANGE {
  double lo = 1e300, hi = -1e300;
  int count = 0;
  void add(double a, double b) { lo = std::min(lo, a), hi = std::max(hi, b), count++; }
};

int port_at(const SEGMENT *s, const YGPIN *node) {
  int p1, p2;
  segment_ports(s, &p1, &p2);
  return s->node1 == node ? p1 : p2;
}

bool usable(YGPIN *pin) {
  if (otc_fixed_pin(pin)) return true;
  YPORT *port = pin->port ? pin->port : Ypin_to_port(pin, 1);
  return !port || !check_feed_port(pin->inst, pin->mpin, port);
}

// The row's instances, its over-the-cell instance included.
std::vector<YINST *> row_instances(int row) {
  std::vector<YINST *> cells;
  if (row_treesG && row_treesG[row]) cells = FHunlap_row_cells(row_treesG[row]);
  if (YINST *otc = otc_instance(row)) cells.push_back(otc);
  return cells;
}

const char *user(char *buffer, double v) { return Yscale_out_string(buffer, v, 0); }

std::string padded(std::string text, size_t column) {
  if (text.size() < column) text.append(column - text.size(), ' ');
  return text;
}

}  // namespace

bool detour_feed(YGPIN *pin, double *desired) {
  const double x = pgpin(pin)->x, y = pgpin(pin)->y;
  RANGE above, below;
  for (ADJ *a = pgpin(pin)->adj; a; a = a->next) {
    YGPIN *far = a->seg->node1 == pin ? a->seg->node2 : a->seg->node1;
    const int port = port_at(a->seg, far);
    int fx, fy;
    find_port_pos(far, port, &fx, &fy);
    if (fy == y) continue;
    RANGE &side = fy > y ? above : below;
    if (far->mpin && (far->mpin->type & PIN_GLOBAL_BITS) && far->inst && Ypin_to_port(far, port)) {
      YRECT r;
      global_port_pos(far->inst, Ypin_to_port(far, port), &r);
      if (x < r.x1 || x > r.x2) side.add(r.x1, r.x2);
    } else {
      side.add(fx, fx);
    }
  }
  const bool use = usable(pin);
  if (use && !(above.count && below.count)) return false;
  if (above.count && below.count) {
    if (x < above.lo && x < below.lo) return *desired = std::min(above.lo, below.lo), true;
    if (x > above.hi && x > below.hi) return *desired = std::max(above.hi, below.hi), true;
  }
  if (!use) return *desired = x, true;
  return false;
}

std::vector<DETOURFEED> row_detour_feeds(int row) {
  std::vector<DETOURFEED> feeds;
  for (YINST *inst : row_instances(row)) {
    if (inst->cls == -8) continue;
    for (YGPIN *pin = inst->pins; pin; pin = pin->next) {
      double desired;
      if (feed_pin(pin) && detour_feed(pin, &desired)) feeds.push_back({pin, pgpin(pin)->x, static_cast<int>(desired)});
    }
  }
  std::sort(feeds.begin(), feeds.end(), [](const DETOURFEED &a, const DETOURFEED &b) { return a.desired < b.desired; });
  return feeds;
}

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
  char a[64], b[64], c[64];
  std::fprintf(out, "# Route Detour Report #\n");
  std::fprintf(out, "# Date : %s\n", YcurTime(nullptr));
  std::fprintf(out, "#\n\n");
  double largest = 0;
  for (int l = 1; techG && l <= techG->num_routing; l++) largest = std::max(largest, techG->pitch[l]);
  const double threshold = 3 * largest;
  std::fprintf(out, "# Routes which have to make detours over %s length:\n", user(a, threshold));
  std::fprintf(out, "Length  Row  #Insts Desired  Actual  Net                Instances\n");
  struct LISTED {
    DETOURFEED feed;
    int row;
    double length;
  };
  std::vector<LISTED> all;
  for (int r = 1; r <= numRowsG; r++)
    for (const DETOURFEED &f : row_detour_feeds(r)) all.push_back({f, r, std::fabs(f.x - f.desired)});
  std::stable_sort(all.begin(), all.end(), [](const LISTED &p, const LISTED &q) { return p.length > q.length; });
  std::map<std::string, std::pair<std::string, double>> by_inst;
  std::map<std::string, double> by_model;
  for (const LISTED &d : all) {
    if (d.length <= threshold) break;
    const YBLOCK *row = barrayG[d.row];
    const double lo = std::min(d.feed.x, d.feed.desired), hi = std::max(d.feed.x, d.feed.desired);
    std::vector<YINST *> between;
    double widths = 0;
    for (YINST *inst : row_instances(d.row)) {
      if ((inst->model->type & ~0x300000) == YMODEL_FEED) continue;
      double l, bt, r, t;
      Ystructure_inst_boundary(inst, &l, &bt, &r, &t);
      if (r < lo || l > hi || t < row->bottom || bt > row->top) continue;
      between.push_back(inst);
      widths += pmodel(inst->model).width;
    }
    const int net = d.feed.pin->net;
    std::fprintf(out, "%5s %5d %5d %8s %8s %s (%d)\n", user(a, d.length), d.row, static_cast<int>(between.size()),
                 user(b, d.feed.desired), user(c, d.feed.x), netarrayG[net]->name, net);
    for (YINST *inst : between) {
      std::fprintf(out, "%60s%s %s\n", "", inst->name, inst->model->name);
      const double share = widths > 0 ? pmodel(inst->model).width / widths : 0;
      auto &entry = by_inst[inst->name];
      entry.first = inst->model->name, entry.second += share;
      by_model[inst->model->name] += share;
    }
  }
  std::vector<std::pair<std::string, std::pair<std::string, double>>> insts(by_inst.begin(), by_inst.end());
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
  const double pitch = techG && techG->num_routing >= 1 && techG->pitch[1] > 0 ? techG->pitch[1] : 1;
  for (auto [n, e] : nets) {
    const std::string head = std::string(netarrayG[n]->name) + " " + std::to_string(n);
    std::fprintf(out, "%s%s %.0ft\n", padded(head, 71).c_str(), user(a, e), std::ceil(e / pitch));
  }
  if (nets.empty()) std::fprintf(out, "All feedthrus are within the nets bounding box.\n");
  std::fclose(out);
}
