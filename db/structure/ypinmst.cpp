// The spanning-tree object over the pins of a net: Prim over a full
// distance matrix for small nets, and for large ones the rectilinear tree
// from each pin's nearest neighbour in the eight octants around it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "ypinmst.h"
#include "ystructure.h"

namespace {

constexpr double kNoDistance = 2251799813685248.0;  // 2^51
constexpr double kTolerance = 0.00001;

// A point of one octant's search.  The record carries the nearest
// neighbour offered to it so far, so that the search touches only the
// records it moves (sequentially), and gives its candidate at the end of
// the octant.
struct MSTPOINT {
  double x, y;      // the octant's transformed location
  int pin;          // position in the pins vector
  int neighbour;    // the nearest offered so far, 0 for none
  double distance;  // its distance
};

struct MSTCANDIDATE {
  int point, neighbour;
  double distance;
};

// The object.  Vectors are 1-based.
struct MstState {
  int capacity = 0, count = 0;
  MstTradeoff tradeoff = nullptr;
  MstLocation locate = nullptr;
  std::vector<YGPIN *> pins;
  // Dense method: m = min(capacity, kMstDenseMax).
  int m = 0;
  std::vector<double> matrix;  // (m + 1) x (m + 1)
  std::vector<double> key, path;
  std::vector<int> parent, outside;
  // Sparse method, while the capacity exceeds kMstDenseMax.
  std::vector<MSTPOINT> points, merged;  // merged: the quadrant search's merge buffer
  // The candidates of every octant, at most one per point and octant, in
  // the order the octants were searched; empty outside mst_create.
  std::vector<MSTCANDIDATE> candidates;
  std::vector<int> sets;  // disjoint sets over pin positions
};
MstState mstG;

double &dist(int i, int j) { return mstG.matrix[static_cast<size_t>(i) * (mstG.m + 1) + j]; }

void size_arrays(int capacity) {
  MstState &s = mstG;
  s.capacity = capacity;
  s.pins.resize(capacity + 1, nullptr);
  s.m = std::min(capacity, kMstDenseMax);
  s.matrix.assign(static_cast<size_t>(s.m + 1) * (s.m + 1), 0);
  s.key.assign(s.m + 1, 0);
  s.path.assign(s.m + 1, 0);
  s.parent.assign(s.m + 1, 0);
  s.outside.assign(s.m + 1, 0);
  if (capacity <= kMstDenseMax) return;
  s.points.resize(capacity + 1);
  s.merged.resize(capacity + 1);
  s.sets.resize(capacity + 1);
  s.candidates.reserve(8 * static_cast<size_t>(capacity));  // one per point and octant at most
}

// ---- dense method

void dense_tree(MstDistance distance, MstEdge edge, void *client) {
  MstState &s = mstG;
  int n = s.count;
  double alpha = s.tradeoff ? s.tradeoff(s.pins.data(), n) : 0;
  bool tradeoff = alpha > 0;
  int tag_a, tag_b;
  for (int i = 1; i <= n; i++) {
    dist(i, i) = kNoDistance;
    for (int j = i + 1; j <= n; j++) dist(i, j) = dist(j, i) = distance(s.pins[i], s.pins[j], &tag_a, &tag_b, client);
  }
  if (n < 2) return;
  s.outside[1] = 0;
  s.path[1] = 0;
  for (int j = 2; j <= n; j++) s.key[j] = dist(1, j), s.parent[j] = 1, s.outside[j] = 1;
  for (int step = 1; step < n; step++) {
    int first = 0, b = 0;
    for (int j = 2; j <= n; j++) {
      if (!s.outside[j]) continue;
      if (!first) first = b = j;
      else if (s.key[j] < s.key[b]) b = j;
    }
    s.outside[b] = 0;
    if (tradeoff) s.path[b] = s.path[s.parent[b]] + dist(s.parent[b], b);
    edge(s.pins[s.parent[b]], s.pins[b], client);
    for (int k = first; k <= n; k++) {
      if (!s.outside[k]) continue;
      double key = tradeoff ? alpha * s.path[b] + dist(b, k) : dist(b, k);
      if (key < s.key[k]) s.key[k] = key, s.parent[k] = b;
    }
  }
}

// ---- sparse method

// The pin's location seen from one octant: within the octant's region the
// other pins lie at or above it in both transformed coordinates, and the
// transformed distance is the rectilinear one.
void octant_points(int octant) {
  MstState &s = mstG;
  for (int i = 1; i <= s.count; i++) {
    double x = 0, y = 0, X = 0, Y = 0;
    if (s.locate) s.locate(s.pins[i], &x, &y);
    switch (octant) {
      case 1: X = x - y, Y = 2 * y; break;
      case 2: X = 2 * x, Y = y - x; break;
      case 3: X = -2 * x, Y = x + y; break;
      case 4: X = -(x + y), Y = 2 * y; break;
      case 5: X = y - x, Y = -2 * y; break;
      case 6: X = -2 * x, Y = x - y; break;
      case 7: X = 2 * x, Y = -(x + y); break;
      default: X = x + y, Y = -2 * y; break;
    }
    s.points[i] = {X, Y, i, 0, 0};
  }
}

double point_distance(const MSTPOINT &p, const MSTPOINT &q) { return std::fabs(p.x - q.x) + std::fabs(p.y - q.y); }

// Offers point p the point q as its nearest.
void offer_candidate(MSTPOINT &p, const MSTPOINT &q, double d) {
  if (!p.neighbour || d < p.distance) p.neighbour = q.pin, p.distance = d;
}

// Leaves the records lo..hi in descending y and offers every point its
// nearest point of the range at or above it in both coordinates.
void quadrant_search(int lo, int hi) {
  std::vector<MSTPOINT> &p = mstG.points;
  if (lo == hi) return;
  if (hi == lo + 1) {
    if (p[lo].y <= p[hi].y) {
      offer_candidate(p[lo], p[hi], point_distance(p[lo], p[hi]));
      std::swap(p[lo], p[hi]);
    }
    return;
  }
  int mid = (lo + hi) / 2;
  quadrant_search(mid + 1, hi);
  quadrant_search(lo, mid);
  // Every right point lies at or right of every left point: a left point's
  // nearest among them is the closest of those at or above it.
  int r = mid + 1, l = lo;
  while (l <= mid && p[l].y > p[mid + 1].y) l++;
  int best = 0;
  double best_distance = kNoDistance;
  for (; l <= mid; l++) {
    if (best) best_distance = point_distance(p[best], p[l]);
    for (; r <= hi && p[r].y >= p[l].y; r++) {
      double d = point_distance(p[r], p[l]);
      if (d <= best_distance) best = r, best_distance = d;
    }
    if (best) offer_candidate(p[l], p[best], best_distance);
  }
  // Merge the two lists, descending y, then ascending x, the left first.
  std::vector<MSTPOINT> &m = mstG.merged;
  int a = lo, b = mid + 1, out = lo;
  while (a <= mid || b <= hi) {
    bool left = b > hi || (a <= mid && (p[a].y != p[b].y ? p[a].y > p[b].y : p[a].x <= p[b].x));
    m[out++] = left ? p[a++] : p[b++];
  }
  std::copy(m.begin() + lo, m.begin() + hi + 1, p.begin() + lo);
}

void octant_candidates() {
  MstState &s = mstG;
  int n = s.count;
  // Equal points end up next to each other.
  std::sort(s.points.begin() + 1, s.points.begin() + n + 1,
            [](const MSTPOINT &a, const MSTPOINT &b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  for (int i = 1; i < n; i++)
    if (std::fabs(s.points[i].x - s.points[i + 1].x) < kTolerance &&
        std::fabs(s.points[i].y - s.points[i + 1].y) < kTolerance)
      offer_candidate(s.points[i], s.points[i + 1], 0);
  quadrant_search(1, n);
  for (int i = 1; i <= n; i++)
    if (const MSTPOINT &q = s.points[i]; q.neighbour) s.candidates.push_back({q.pin, q.neighbour, q.distance});
}

int find_set(int i) {
  std::vector<int> &sets = mstG.sets;
  while (sets[i] != i) i = sets[i] = sets[sets[i]];
  return i;
}

void sparse_tree(MstEdge edge, void *client) {
  MstState &s = mstG;
  int n = s.count;
  s.candidates.clear();
  for (int k = 1; k <= 8; k++) {
    octant_points(k);
    octant_candidates();
  }
  std::iota(s.sets.begin(), s.sets.begin() + n + 1, 0);
  std::sort(s.candidates.begin(), s.candidates.end(),
            [](const MSTCANDIDATE &a, const MSTCANDIDATE &b) { return a.distance < b.distance; });
  for (const MSTCANDIDATE &c : s.candidates) {
    int a = find_set(c.point), b = find_set(c.neighbour);
    if (a == b) continue;
    s.sets[a] = b;
    edge(s.pins[c.point], s.pins[c.neighbour], client);
  }
  s.candidates.clear();
}

}  // namespace

void mst_init(int capacity, MstTradeoff tradeoff, MstLocation locate) {
  mstG = MstState{};
  mstG.tradeoff = tradeoff;
  mstG.locate = locate;
  size_arrays(std::max(capacity, 1));
}

void mst_clear() { mstG.count = 0; }

void mst_add_pin(YGPIN *pin) {
  if (mstG.capacity < 1) size_arrays(1);
  if (++mstG.count > mstG.capacity) size_arrays(2 * mstG.capacity);
  mstG.pins[mstG.count] = pin;
}

void mst_create(MstDistance distance, MstEdge edge, void *client) {
  if (mstG.count <= kMstDenseMax) dense_tree(distance, edge, client);
  else sparse_tree(edge, client);
}

void mst_print_cost(MstDistance distance, MstPrint print, void *client) {
  int n = mstG.count;
  if (n > kMstDenseMax) return;
  for (int i = 1; i <= n; i++)
    for (int j = i + 1; j <= n; j++) {
      int tag_a = 0, tag_b = 0;
      double d = distance(mstG.pins[i], mstG.pins[j], &tag_a, &tag_b, client);
      if (std::fabs(d - dist(i, j)) >= kTolerance) fprintf(stderr, "old != new (%f vs. %f)\n", dist(i, j), d);
      fprintf(stderr, "[%3d][%3d]:", i, j);
      print(mstG.pins[i], mstG.pins[j], tag_a, tag_b, client);
    }
  for (int i = 1; i <= n; i++) {
    for (int j = 1; j <= n; j++) {
      if (dist(i, j) > 100000) fputs("   .   ", stderr);
      else fprintf(stderr, " %5.0f ", dist(i, j));
    }
    fputc('\n', stderr);
  }
}

void mst_free() { mstG = MstState{}; }
