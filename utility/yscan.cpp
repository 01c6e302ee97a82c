// Scan lines: the positions are found by sorting the interval ends, and
// each interval's weight is recorded at every position it contains.
#include "yscan.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "yarray.h"
#include "ymalloc.h"

// One added interval; Yscan_add keeps lo <= hi, which the index loops of the build rely on.
struct YSCANIV {
  double lo, hi;
  int weight;
};

YSCAN *Yscan_init() {
  auto *scan = YCALLOC(1, YSCAN);
  scan->capacity = 16;
  scan->intervals = YMALLOC(scan->capacity, YSCANIV);
  return scan;
}

// Drops only the derived tables; the intervals stay, so the scan can be built again. The null
// pointers make a second call harmless.
static void unbuild(YSCAN *scan) {
  if (scan->positions) Ymalloc_free(scan->positions);
  if (scan->weights) Ymalloc_free(scan->weights);
  scan->positions = nullptr;
  scan->weights = nullptr;
  scan->npos = 0;
  scan->built = 0;
}

void Yscan_add(YSCAN *scan, double lo, double hi, int weight) {
  if (lo > hi) std::swap(lo, hi);
  if (scan->count == scan->capacity) {
    scan->capacity *= 2;
    scan->intervals = YREALLOC(scan->intervals, scan->capacity, YSCANIV);
  }
  scan->intervals[scan->count++] = {lo, hi, weight};
  // The tables no longer match the intervals. Positions and cursors handed out earlier point into
  // freed memory from here on.
  if (scan->built) unbuild(scan);
}

// Works in two passes over the intervals: the first counts the weights at each position, the
// second fills them in. For [0,2] and [1,3] the ends are 0, 1, 2, 3, the counts 1, 2, 2, 1 and the
// total 6.
void Yscan_build(YSCAN *scan, int) {
  unbuild(scan);
  std::vector<double, Yallocator<double>> ends;
  ends.reserve(static_cast<size_t>(2 * scan->count));
  for (int i = 0; i < scan->count; i++) {
    ends.push_back(scan->intervals[i].lo);
    ends.push_back(scan->intervals[i].hi);
  }
  std::sort(ends.begin(), ends.end());
  // With duplicates gone, each end has one index, which lower_bound finds exactly.
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  int n = static_cast<int>(ends.size());
  // Each interval covers the positions from its lo's index to its hi's.
  std::vector<int, Yallocator<int>> count(static_cast<size_t>(n) + 1, 0);
  auto index_of = [&ends](double v) { return static_cast<int>(std::lower_bound(ends.begin(), ends.end(), v) - ends.begin()); };
  long total = 0;
  for (int i = 0; i < scan->count; i++) {
    int a = index_of(scan->intervals[i].lo), b = index_of(scan->intervals[i].hi);
    for (int k = a; k <= b; k++) count[static_cast<size_t>(k)]++;
    total += b - a + 1;
  }
  scan->npos = n;
  scan->positions = YMALLOC(n > 0 ? n : 1, YSCANPOS);
  scan->weights = YMALLOC(total > 0 ? total : 1, int);
  int at = 0;
  for (int k = 0; k < n; k++) {
    // Every position gets its own slice of the one weights array. nweights starts at 0 because the
    // second pass uses it as the fill index.
    scan->positions[k] = {ends[static_cast<size_t>(k)], scan->weights + at, 0};
    at += count[static_cast<size_t>(k)];
  }
  for (int i = 0; i < scan->count; i++) {
    int a = index_of(scan->intervals[i].lo), b = index_of(scan->intervals[i].hi);
    for (int k = a; k <= b; k++) {
      YSCANPOS &p = scan->positions[k];
      p.weights[p.nweights++] = scan->intervals[i].weight;
    }
  }
  scan->built = 1;
}

// The cursor holds the position returned last. It is not moved at the end, so a further call
// returns null again.
YSCANPOS *Yscan_enumerate(YSCAN *scan, void **cursor) {
  if (!scan->built) Yscan_build(scan, 1);
  auto *last = static_cast<YSCANPOS *>(*cursor);
  YSCANPOS *next = last ? last + 1 : scan->positions;
  if (next >= scan->positions + scan->npos) return nullptr;
  *cursor = next;
  return next;
}

int Yscan_data_enum(YSCANPOS *position, void **cursor) {
  auto *next = static_cast<int *>(*cursor);
  next = next ? next + 1 : position->weights;
  // A zero weight adds nothing, and returning it would read as the end.
  while (next < position->weights + position->nweights && *next == 0) next++;
  if (next >= position->weights + position->nweights) return 0;
  *cursor = next;
  return *next;
}

void Yscan_free(YSCAN *scan, void *) {
  if (!scan) return;
  unbuild(scan);
  Ymalloc_free(scan->intervals);
  Ymalloc_free(scan);
}

namespace {

// The weights present at a position, summed.
int summed(YSCANPOS *p) {
  int s = 0;
  void *cursor = nullptr;
  // Weights of zero are skipped by the enumeration, so a zero here can only be the end.
  for (int w = Yscan_data_enum(p, &cursor); w; w = Yscan_data_enum(p, &cursor)) s += w;
  return s;
}

// The table rewritten as one interval per elementary segment, weighted by
// the sum present at its lower end, and a point cancelling it at its upper
// end.
void compact(YSCANVOTES *votes) {
  Yscan_build(votes->scan, 1);
  std::vector<std::pair<double, int>> sums;
  void *cursor = nullptr;
  for (YSCANPOS *p = Yscan_enumerate(votes->scan, &cursor); p; p = Yscan_enumerate(votes->scan, &cursor))
    sums.emplace_back(p->pos, summed(p));
  // Sums 1, 2, 2, 1 at 0, 1, 2, 3 become [0,1] weight 1, [1,1] weight -1, [1,2] weight 2, and so
  // on. Intervals are closed, so without the point at 1 that position would sum to 3 instead of 2.
  YSCAN *fresh = Yscan_init();
  for (size_t i = 0; i < sums.size(); i++) {
    auto [at, s] = sums[i];
    if (i + 1 < sums.size()) {
      Yscan_add(fresh, at, sums[i + 1].first, s);
      Yscan_add(fresh, sums[i + 1].first, sums[i + 1].first, -s);
    } else {
      Yscan_add(fresh, at, at, s);
    }
  }
  // The old scan can go only now: the sums were read from its tables.
  Yscan_free(votes->scan, nullptr);
  votes->scan = fresh;
  votes->additions = 0;
}

void add_vote(YSCANVOTES *votes, double lo, double hi) {
  if (!votes->scan) votes->scan = Yscan_init();
  Yscan_add(votes->scan, lo, hi, 1);
  votes->additions++;
}

}  // namespace

void Yscan_vote(YSCANVOTES *votes, double lo, double hi, double pitch, double unit) {
  if (pitch <= 0 || hi - lo >= pitch) return;
  // floor brings negative values into range too: with pitch 10, -3 becomes 7. The interval [27,32]
  // becomes 7 and 2, which wraps, and with unit 1 votes as [7,9] and [0,2].
  double rlo = lo - std::floor(lo / pitch) * pitch, rhi = hi - std::floor(hi / pitch) * pitch;
  if (rlo <= rhi) {
    add_vote(votes, rlo, rhi);
  } else {
    add_vote(votes, rlo, pitch - unit);
    add_vote(votes, 0, rhi);
  }
  // A wrapped interval counts as two additions.
  if (votes->additions > 100) compact(votes);
}

double Yscan_vote_best(YSCANVOTES *votes) {
  if (!votes->scan) return 0;
  compact(votes);
  Yscan_build(votes->scan, 1);
  double best = 0;
  // Starting at 0 with a strict comparison keeps the lowest position among equal sums.
  int most = 0;
  void *cursor = nullptr;
  for (YSCANPOS *p = Yscan_enumerate(votes->scan, &cursor); p; p = Yscan_enumerate(votes->scan, &cursor))
    if (int s = summed(p); s > most) most = s, best = p->pos;
  return best;
}

// The reset leaves an empty table that can take votes again; a table that never had a vote is
// accepted.
void Yscan_vote_free(YSCANVOTES *votes) {
  Yscan_free(votes->scan, nullptr);
  *votes = YSCANVOTES{};
}
