// Freeway assignment: a feed pin of a macro whose ports lie in different
// routing regions (below and above the macro) is a reserved vertical path
// through it.  Group by group from the bottom of the chip upward, the
// vertical route pieces that span a group's height are assigned to its
// freeways by a sliced linear assignment, and every assigned segment is
// rewired through the freeway's node.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ynetlist.h"

int freeways_usedG;

namespace {

constexpr double kNoFit = 100000;  // a crossing the freeway does not span, and the filler rows

bool macro_model(const YMODEL *m) {
  const int type = m->type & ~0x300000;
  return type == YMODEL_HARDCELL || type == YMODEL_SOFTCELL;
}

// The part of a freeway's height that the span [lo, hi] does not cover,
// or -1 when they overlap by less than 1.
int uncovered(const FREEWAY &f, int lo, int hi) {
  const int overlap = std::min(hi, f.y2) - std::max(lo, f.y1);
  if (overlap < 1) return -1;
  return std::max(0, f.y2 - f.y1 - overlap);
}

// The freeway ports of the node (1 the lower end, 2 the upper), made on
// first use; answers the port an end of a segment joins, its region in
// *region.
int build_freeway_port(YGPIN *end, int port, FREEWAY *f, int *region, int first) {
  int x, y;
  *region = find_port_pos(end, port, &x, &y);
  PGPIN *node = pgpin(f->node);
  if (!node->ports) {
    node->numports = 2;
    node->ports = YVECTOR_CALLOC(1, 2, PINPORT);
    node->ports[1] = {find_region(f->x1, f->y1, 0), static_cast<unsigned short>(f->layer1), 0, f->x1, f->y1};
    node->ports[2] = {find_region(f->x2, f->y2, 0), static_cast<unsigned short>(f->layer2), 0, f->x2, f->y2};
  }
  return first ? 1 : 2;
}

void set_port(SEGMENT *s, const YGPIN *node, int port) {
  const int shift = s->node1 == node ? 0 : 4;
  s->ports = static_cast<unsigned char>((s->ports & ~(0xf << shift)) | (port & 0xf) << shift);
}

}  // namespace

std::vector<FREEWAY> collect_freeways() {
  std::vector<FREEWAY> found;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || (inst->flags & 3) == 2 || !macro_model(inst->model)) continue;
    for (YMPIN *mp = inst->model->pins; mp; mp = mp->next) {
      if ((mp->type & 0xf) != YPIN_FEED) continue;
      const YPORT *low = nullptr, *high = nullptr;
      int lx = 0, ly = 0, hx = 0, hy = 0;
      trans_init(inst);
      for (YPORT *port : usable_ports(mp)) {
        if (reserved_layer(port->layer)) continue;
        int x, y;
        port_global_pos(port, static_cast<int>(inst->x), static_cast<int>(inst->y), inst->orient, &x, &y);
        if (!low || y < ly) low = port, lx = x, ly = y;
        if (!high || y > hy) high = port, hx = x, hy = y;
      }
      if (!low || find_region(lx, ly, 0) == find_region(hx, hy, 0)) continue;
      auto *node = YCALLOC(1, PGPIN);
      node->mpin = mp, node->inst = inst;
      node->x = (lx + hx) / 2, node->y = (ly + hy) / 2;
      found.push_back({lx, ly, hx, hy, std::max(routing_index(low->layer), 1), std::max(routing_index(high->layer), 1),
                       node, 0});
    }
  }
  return found;
}

int next_freeway_group(std::vector<FREEWAY> &f, int *k, const FREEWAY *previous) {
  int best = -1;
  for (size_t i = 0; i < f.size(); i++) {
    if (f[i].used || (previous && f[i].y1 <= previous->y2)) continue;
    if (best < 0 || f[i].y1 < f[best].y1 ||
        (f[i].y1 == f[best].y1 && f[i].y2 - f[i].y1 < f[best].y2 - f[best].y1))
      best = static_cast<int>(i);
  }
  *k = 0;
  if (best < 0) return -1;
  const FREEWAY chosen = f[best];
  auto in_group = [&](const FREEWAY &w) {
    return !w.used && std::min(w.y2, chosen.y2) - std::max(w.y1, chosen.y1) > 0;
  };
  std::stable_partition(f.begin(), f.end(), in_group);
  while (*k < static_cast<int>(f.size()) && in_group(f[*k])) ++*k;
  // The chosen one stays the first of its group.
  for (int i = 0; i < *k; i++)
    if (f[i].node == chosen.node) std::swap(f[0], f[i]);
  return 0;
}

std::vector<FWCROSS> collect_freeway_crosses(const FREEWAY &group) {
  std::vector<FWCROSS> crosses;
  for (int net = 1; net <= numnetsG; net++)
    for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
      if ((s->flags & SEG_ONE_ROW) && !(s->flags & (SEG_LADDER | SEG_COMPLEX))) continue;
      int x1, y1, x2, y2, layer;
      for (int first = 1; segment_pos(s, &x1, &y1, &x2, &y2, &layer, first); first = 0) {
        if (y1 == y2 || std::min(y1, y2) > group.y1 || std::max(y1, y2) < group.y2) continue;
        crosses.push_back({(x1 + x2) / 2, std::min(y1, y2), std::max(y1, y2), {s}});
        break;
      }
    }
  return crosses;
}

int relax_crosses(const std::vector<FREEWAY> &f, std::vector<FWCROSS> *crosses, int k) {
  std::vector<std::pair<long, size_t>> ranks;
  for (size_t i = 0; i < crosses->size(); i++) {
    const FWCROSS &c = (*crosses)[i];
    long rank = INT_MAX;
    for (int j = 0; j < k; j++) {
      const int rest = uncovered(f[j], c.lo, c.hi);
      if (rest >= 0) rank = std::min<long>(rank, std::abs(c.x - f[j].x1) + rest);
    }
    ranks.push_back({rank, i});
  }
  std::stable_sort(ranks.begin(), ranks.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  std::vector<FWCROSS> ordered;
  for (const auto &r : ranks) ordered.push_back((*crosses)[r.second]);
  *crosses = std::move(ordered);
  return std::min<int>(k, static_cast<int>(crosses->size()));
}

double freeway_cost(const FREEWAY &f, const FWCROSS &c) {
  SEGMENT *s = c.segs.front();
  int p1, p2, x, ya, yb;
  segment_ports(s, &p1, &p2);
  find_port_pos(s->node1, p1, &x, &ya);
  find_port_pos(s->node2, p2, &x, &yb);
  const int rest = uncovered(f, std::min(ya, yb), std::max(ya, yb));
  return std::abs((f.x1 + f.x2) / 2 - c.x) + (rest >= 0 ? rest : kNoFit);
}

void assign_freeway_pin(FWCROSS &c, FREEWAY &f) {
  if (f.used) {
    Ymessage_print(YMSG_ERROR, "assign_freeway_pin", "freeway already in use\n");
    return;
  }
  f.used = 1;
  YGPIN *node = f.node;
  for (SEGMENT *s : c.segs) {
    node->net = s->node1->net;
    YGPIN *first = s->node1, *second = s->node2;
    int p1, p2, region;
    segment_ports(s, &p1, &p2);
    const unsigned char old_flags = s->flags, old_bits = s->route_bits;
    const int old_rung = seg_rung(s);
    // The segment now ends at the freeway's lower end ...
    delete_adj(second, s);
    add_adj(node, s);
    s->node2 = node;
    const int low = build_freeway_port(first, p1, &f, &region, 1);
    set_port(s, node, low);
    s->flags |= SEG_SOLID;
    reset_segment_value(s, p1, low);
    // ... and a new one runs from its upper end to the old second end.
    int far_region;
    const int high = build_freeway_port(second, p2, &f, &far_region, 0);
    SEGMENT *up = make_seg(node, second, 1);
    set_port(up, node, high);
    set_port(up, second, p2);
    if (up->flags & SEG_LADDER) {
      // As at a feed pin's cut: the old ladder's rung is kept unless it
      // lies below the far end's region; a segment that was no ladder
      // leaves no ladder.
      if (!(old_flags & SEG_LADDER))
        up->flags &= ~SEG_LADDER;
      else if (old_rung < far_region)
        std::fprintf(stderr, "recalc here\n");
      else
        set_seg_rung(up, old_rung);
    } else if (up->flags & SEG_ONE_ROW) {
      up->flags |= SEG_SOLID;
    } else {
      up->route_bits = static_cast<unsigned char>((up->route_bits & ~ROUTE_FIRST_REGION) | (old_bits & ROUTE_FIRST_REGION));
    }
    reset_segment_value(up, up->node1 == node ? high : p2, up->node1 == node ? p2 : high);
  }
  add_to_steiner(node->net, node);
  Ynetlist_add_to_net(node->net, node);
}

void assign_freeways(std::vector<FREEWAY> &f, std::vector<FWCROSS> &c, int k, int count) {
  const int s = feed_subdivisions(k);
  Ymessage_print2(YMSG_PLAIN, nullptr, "Freeway divide and conquer subdivisions:%d\n", s);
  std::stable_sort(c.begin(), c.begin() + count, [](const FWCROSS &a, const FWCROSS &b) { return a.x < b.x; });
  std::stable_sort(f.begin(), f.begin() + k, [](const FREEWAY &a, const FREEWAY &b) { return a.x1 < b.x1; });
  SLICEDASSIGN a;
  for (int i = 0; i < count; i++) a.rows.push_back(c[i].x);
  for (int j = 0; j < k; j++) a.cols.push_back(f[j].x1);
  a.slices = s;
  a.filler = kNoFit;
  a.dots = false;
  a.routine = "freeway", a.unit = "freeway", a.line = 1;
  a.cost = [&](int i, int j, bool) { return freeway_cost(f[j], c[i]); };
  a.take = [&](int i, int j) {
    assign_freeway_pin(c[i], f[j]);
    freeways_usedG++;
  };
  sliced_assignment(a);
}

void freeway_assign() {
  freeways_usedG = 0;
  std::vector<FREEWAY> f = collect_freeways();
  if (f.empty()) return;
  FREEWAY previous{};
  bool first = true;
  for (;;) {
    int k;
    if (next_freeway_group(f, &k, first ? nullptr : &previous) < 0) break;
    previous = f[0];
    first = false;
    std::vector<FWCROSS> c = collect_freeway_crosses(previous);
    if (c.empty()) continue;
    if (k == 0) {
      Ymessage_print2(YMSG_ERROR, "freeway_assign", "Not enough freeways! Remaining crosses:%d\n",
                      static_cast<int>(c.size()));
      break;
    }
    int count = static_cast<int>(c.size());
    if (count > k) count = relax_crosses(f, &c, k);
    assign_freeways(f, c, k, count);
  }
  for (FREEWAY &w : f)
    if (!w.used) YFREE(w.node);
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nNumber of freeways used : %d\n\n", freeways_usedG);
}
