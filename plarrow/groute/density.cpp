// Region densities: per region and routing layer the nets crossing each
// grid position, the layers' track counts, and the density lists that keep
// the positions ordered by density, highest first, so that the positions of
// maximum density are the head of the list.
//
// A list is a doubly linked list through the grid entries (entry 0 its
// head, n + 1 its tail).  Moving an entry by one density makes it the first
// (when it falls) or the last (when it rises) of its new density run.  The
// runs of equal density are contiguous, so keeping the first and last entry
// of every run makes each move O(1); walking the list to find the place is
// kept behind literal_density_listG as the reference the runs are measured
// against.
#include <algorithm>
#include <numeric>

#include "driver.h"
#include "groute.h"
#include "ymessage.h"
#include "ytechno.h"

int tracksG;
int literal_density_listG;

namespace {

// The first and last entry of one density run (0 when the run is empty)
// and the number of its entries.
struct DENSRUN {
  int first, last, size;
};
std::vector<std::vector<std::vector<DENSRUN>>> density_runsG;  // [region][layer][density]

std::vector<GRIDENTRY> *grid_of(int region, int layer) {
  if (region < 1 || region >= int(routing_gridG.size())) return nullptr;
  auto &layers = routing_gridG[region];
  if (layer < 1 || layer >= int(layers.size()) || layers[layer].size() < 2) return nullptr;
  return &layers[layer];
}

std::vector<DENSRUN> &runs_of(int region, int layer) { return density_runsG[region][layer]; }

bool layer_horizontal(int layer) { return techG && techG->direction[layer] & 1; }

void unlink(std::vector<GRIDENTRY> &g, int e) {
  g[g[e].prev].next = g[e].next;
  g[g[e].next].prev = g[e].prev;
}
void link_after(std::vector<GRIDENTRY> &g, int e, int p) {
  const int n = g[p].next;
  g[e].prev = p, g[e].next = n;
  g[p].next = e, g[n].prev = e;
}
void link_before(std::vector<GRIDENTRY> &g, int e, int n) { link_after(g, e, g[n].prev); }

// Entry e's density rose by one: it goes just after the first preceding
// entry whose density is not lower.
void raise_literal(std::vector<GRIDENTRY> &g, int e) {
  int p = g[e].prev;
  while (p != 0 && g[p].density < g[e].density) p = g[p].prev;
  if (p == g[e].prev) return;
  unlink(g, e);
  link_after(g, e, p);
}
// Entry e's density fell by one: it goes just before the first following
// entry whose density is not higher.
void lower_literal(std::vector<GRIDENTRY> &g, int e) {
  const int tail = int(g.size()) - 1;
  int n = g[e].next;
  while (n != tail && g[n].density > g[e].density) n = g[n].next;
  if (n == g[e].next) return;
  unlink(g, e);
  link_before(g, e, n);
}

void take_from_run(std::vector<GRIDENTRY> &g, DENSRUN &run, int e) {
  run.size--;
  if (run.first == e && run.last == e) run = DENSRUN{0, 0, 0};
  else if (run.first == e) run.first = g[e].next;
  else if (run.last == e) run.last = g[e].prev;
}
DENSRUN &run_at(std::vector<DENSRUN> &runs, int d) {
  if (d >= int(runs.size())) runs.resize(d + 1, DENSRUN{0, 0, 0});
  return runs[d];
}

// Entry e went from density d to d + 1: it becomes the last of run d + 1,
// which is just before what is left of run d.
void raise_run(std::vector<GRIDENTRY> &g, std::vector<DENSRUN> &runs, int e, int d) {
  DENSRUN &old = run_at(runs, d);
  take_from_run(g, old, e);
  if (old.first && g[old.first].prev != e) {
    unlink(g, e);
    link_before(g, e, old.first);
  }
  DENSRUN &run = run_at(runs, d + 1);
  if (!run.first) run.first = e;
  run.last = e;
  run.size++;
}
// Entry e went from density d to d - 1: it becomes the first of run d - 1,
// just after what is left of run d.
void lower_run(std::vector<GRIDENTRY> &g, std::vector<DENSRUN> &runs, int e, int d) {
  DENSRUN &old = run_at(runs, d);
  take_from_run(g, old, e);
  if (old.last && g[old.last].next != e) {
    unlink(g, e);
    link_after(g, e, old.last);
  }
  DENSRUN &run = run_at(runs, d - 1);
  if (!run.last) run.last = e;
  run.first = e;
  run.size++;
}

// The grid range a span covers: from the first index at or after lo up to,
// not including, the first one past hi.  Empty without grid entries.
bool span_range(int region, int layer, int lo, int hi, int *from, int *to) {
  *from = find_grid_min(region, layer, lo);
  *to = find_grid_max(region, layer, hi, *from);
  return *from >= 1 && *from < *to;
}

}  // namespace

double net_pitch(int, int layer) {
  if (techG && layer >= 1 && layer <= techG->num_routing) return techG->pitch[layer];
  return track_pitchG;
}

void process_cross_segments(SEGMENT *seg, int mode) {
  int lo, hi, layer;
  for (int r = find_segment_region(seg, &lo, &hi, &layer, 1); r; r = find_segment_region(seg, &lo, &hi, &layer, 0)) {
    if (r < 0) {
      Ymessage_print(YMSG_ERROR, "process_cross_segments", "Problem with region\n");
      return;
    }
    if (lo == hi) continue;
    int from, to;
    if (!span_range(r, layer, lo, hi, &from, &to)) continue;
    std::vector<GRIDENTRY> &g = *grid_of(r, layer);
    const double pitch = net_pitch(seg->node1->net, layer);
    for (int k = from; k < to; k++) {
      GRIDENTRY &e = g[k];
      switch (mode) {
        case CROSS_ADD:
          if (!e.mark) e.width = int(e.width + pitch), e.density++, e.mark = 1;
          break;
        case CROSS_CLEAR: e.mark = 0; break;
        case CROSS_BLOCK: e.mark++; break;
        case CROSS_REMOVE:
          if (!e.mark) e.width = int(e.width - pitch), e.density--, e.mark = 1;
          break;
      }
    }
  }
}

void process_net_crossings(int net, int mode) {
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) process_cross_segments(s, mode);
}

int calc_region_density(int region) {
  RREGION *r = regionsG[region];
  r->hdensity = r->vdensity = 0;
  r->hwidth = r->vwidth = 0.0;
  for (int l = 1; l < int(r->tracks.size()); l++) {
    int dens = 0, width = 0;
    if (const std::vector<GRIDENTRY> *g = grid_of(region, l))
      for (size_t k = 1; k + 1 < g->size(); k++) dens = std::max<int>(dens, (*g)[k].density), width = std::max(width, (*g)[k].width);
    r->tracks[l] = dens;
    r->max_width[l] = width;
    if (layer_horizontal(l)) r->hdensity = std::max(r->hdensity, dens), r->hwidth = std::max(r->hwidth, double(width));
    else r->vdensity = std::max(r->vdensity, dens), r->vwidth = std::max(r->vwidth, double(width));
  }
  // The room the region needs across its tracks, which the core's
  // compaction graphs weigh.
  r->chan_width = region_track_count(r, DIR_X) * double(vertical_track_pitchG);
  r->chan_height = region_track_count(r, DIR_Y) * double(horizontal_track_pitchG);
  return region_tracks(r);
}

int region_tracks(const RREGION *r) {
  int h = 0, v = 0;
  for (int l = 1; l < int(r->tracks.size()); l++) {
    int &m = layer_horizontal(l) ? h : v;
    m = std::max(m, r->tracks[l]);
  }
  if (r->type == REGION_HCHANNEL) return h;
  if (r->type == REGION_VCHANNEL) return v;
  return std::max(h, v);
}

int calc_density(int report) {
  int sum = 0, most = 0;
  for (int i = 1; i <= num_regsG; i++) {
    const int t = calc_region_density(i);
    sum += t;
    most = std::max(most, t);
    const RREGION *r = regionsG[i];
    if (report && t)
      Ymessage_print2(YMSG_PLAIN, nullptr, "%s region:%3d tracks:%d H:%d V:%d\n",
                      r->row ? "R" : (r->flags & 1) ? "C" : "I", i, t, r->hdensity, r->vdensity);
  }
  calc_core_area(nullptr);
  if (report)
    Ymessage_print2(YMSG_PLAIN, nullptr, "density: %d  xtracks: %d ytracks: %d maxdensity: %d\n\n", sum, xtracksG,
                    ytracksG, most);
  return sum;
}

void sort_density_lists() {
  density_runsG.assign(routing_gridG.size(), {});
  std::vector<int> order;
  for (int i = 1; i < int(routing_gridG.size()); i++) {
    density_runsG[i].resize(routing_gridG[i].size());
    for (int l = 1; l < int(routing_gridG[i].size()); l++) {
      std::vector<GRIDENTRY> *gp = grid_of(i, l);
      if (!gp) continue;
      std::vector<GRIDENTRY> &g = *gp;
      const int n = int(g.size()) - 2;
      order.resize(n);
      std::iota(order.begin(), order.end(), 1);
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return g[a].density > g[b].density; });
      std::vector<DENSRUN> &runs = density_runsG[i][l];
      int prev = 0;
      for (int e : order) {
        g[prev].next = e, g[e].prev = prev;
        DENSRUN &run = run_at(runs, g[e].density);
        if (!run.first) run.first = e;
        run.last = e;
        run.size++;
        prev = e;
      }
      g[prev].next = n + 1, g[n + 1].prev = prev;
      g[0].prev = 0, g[n + 1].next = n + 1;
    }
  }
}

void count_all_crossings() {
  for (int net = 1; net <= numnetsG; net++) {
    process_net_crossings(net, CROSS_ADD);
    process_net_crossings(net, CROSS_CLEAR);
  }
}

// The width sums are cleared with the counts: a recount then gives the same
// sums however often it runs.
void routing_cost(int report) {
  for (auto &layers : routing_gridG)
    for (auto &g : layers)
      for (GRIDENTRY &e : g) e.mark = e.density = 0, e.width = 0;
  count_all_crossings();
  tracksG = calc_density(report);
  sort_density_lists();
}

int max_list_density(int region, int layer) {
  const std::vector<GRIDENTRY> *g = grid_of(region, layer);
  if (!g) return 0;
  const int first = (*g)[0].next;
  return first < int(g->size()) - 1 ? (*g)[first].density : 0;
}

namespace {

// The entries of maximum density are the head run of the list.  The
// predicates below read them through the span: an entry of the head run
// lies inside a span when the span's crossings count it, and the run's size
// tells whether every one of them does.  The literal walk over the head run
// gives the same answers in time proportional to the run.
int head_density(const std::vector<GRIDENTRY> &g) { return g[g[0].next].density; }

int head_run_size(int region, int layer, const std::vector<GRIDENTRY> &g) {
  const int m = head_density(g);
  if (!literal_density_listG) return density_runsG[region][layer][m].size;
  int n = 0;
  for (int e = g[0].next; e != int(g.size()) - 1 && g[e].density == m; e = g[e].next) n++;
  return n;
}

}  // namespace

// The predicates take spans in the region's coordinate.
int outside_max_density(int region, int layer, int lo, int hi) {
  int from, to;
  if (lo == hi || !span_range(region, layer, lo, hi, &from, &to)) return 1;
  const std::vector<GRIDENTRY> &g = *grid_of(region, layer);
  const int m = head_density(g);
  int inside = 0;
  for (int k = from; k < to; k++)
    if (g[k].density == m) {
      if (g[k].mark > 1) return 1;
      inside++;
    }
  return inside == head_run_size(region, layer, g) ? 0 : 1;
}

int inside_max_density(int region, int layer, int lo, int hi) {
  int from, to;
  if (lo == hi || !span_range(region, layer, lo, hi, &from, &to)) return 0;
  const std::vector<GRIDENTRY> &g = *grid_of(region, layer);
  const int m = head_density(g);
  if (m == 0) return 1;
  for (int k = from; k < to; k++)
    if (g[k].density == m && g[k].mark == 0) return 1;
  return 0;
}

int seg_inside_max_density(int region, int layer, int lo, int hi) {
  int from, to;
  if (lo == hi || !span_range(region, layer, lo, hi, &from, &to)) return 0;
  const std::vector<GRIDENTRY> &g = *grid_of(region, layer);
  return max_local_density(region, layer, from, to) >= head_density(g) ? 1 : 0;
}

int max_local_density(int region, int layer, int from, int to) {
  const std::vector<GRIDENTRY> *g = grid_of(region, layer);
  int m = 0;
  if (g)
    for (int k = std::max(from, 1); k < to && k + 1 < int(g->size()); k++) m = std::max<int>(m, (*g)[k].density);
  return m;
}

namespace {

// Calls fn(grid, runs, k) for the entries k of [from, to).
template <class F>
void each_entry(int region, int layer, int from, int to, F fn) {
  std::vector<GRIDENTRY> *g = grid_of(region, layer);
  if (!g) return;
  std::vector<DENSRUN> &runs = runs_of(region, layer);
  for (int k = std::max(from, 1); k < to && k + 1 < int(g->size()); k++) fn(*g, runs, k);
}

}  // namespace

void subtract_segment(int region, int layer, int from, int to) {
  each_entry(region, layer, from, to, [](std::vector<GRIDENTRY> &g, std::vector<DENSRUN> &runs, int k) {
    GRIDENTRY &e = g[k];
    if (e.mark != 1) {
      if (e.mark) e.mark--;
      return;
    }
    e.mark = 0;
    if (!e.density) return;
    e.density--;
    if (literal_density_listG) lower_literal(g, k);
    else lower_run(g, runs, k, e.density + 1);
  });
}

void add_segment(int region, int layer, int from, int to) {
  each_entry(region, layer, from, to, [](std::vector<GRIDENTRY> &g, std::vector<DENSRUN> &runs, int k) {
    GRIDENTRY &e = g[k];
    if (e.mark) {
      e.mark++;
      return;
    }
    e.mark = 1;
    e.density++;
    if (literal_density_listG) raise_literal(g, k);
    else raise_run(g, runs, k, e.density - 1);
  });
}

void density_range(int region, int layer, int lo, int hi, int *from, int *to) {
  if (!span_range(region, layer, lo, hi, from, to)) *from = *to = 0;
}
