// A plane built in one sweep from rectangles to paint and rectangles to
// clear, or where a number of rectangles overlap.  The sweep goes up the
// plane from one rectangle edge to the next, keeping the runs of solid and
// of space along the current line (the front), each the tile that holds
// it, and how many rectangles of each kind lie over each stretch of the
// line.  Where edges change the line, the runs there are read anew: a run
// that comes back as it was keeps its tile, the others close and new tiles
// open.  A tile's lower stitches are known when it opens and its upper
// ones when it closes, so every tile is written twice, against the
// pointer walks and rewrites of painting rectangle after rectangle into a
// plane.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "yarray.h"
#include "ytile.h"
#include "ytile_internal.h"

namespace {

constexpr double kEdge = YTILE_MAX;
// The sweep's arrays come from the suite's heap, which keeps freed memory
// for the next build and asks for large pages: fresh memory in small
// pages costs a fault every 4 kB.
template <class T>
using Array = std::vector<T, Yallocator<T>>;
constexpr long kMostRectangles = long{1} << 29;  // built in one sweep; more are painted

// Doubles as unsigned keys in the same order, 2^63 plus or minus the
// magnitude's bits, so that low bits all 0 stay 0 (a zero of either sign is
// 2^63); and back.
constexpr uint64_t kSign = uint64_t{1} << 63;
uint64_t order_key(double v) {
  uint64_t u = std::bit_cast<uint64_t>(v);
  return u & kSign ? kSign - (u & ~kSign) : kSign + u;
}
double key_value(uint64_t k) { return std::bit_cast<double>(k >= kSign ? k - kSign : (kSign - k) | kSign); }

// A key and what it stands for, as sorted: a rectangle side (the key of
// its x, its number) or a rectangle edge along x: the stretch between the
// coordinates x1 and x2 at height y (the key of y; the words x1 and x2,
// their top bits telling a closing edge, the rectangle's top, and a
// clearing rectangle).
struct Edge {
  static constexpr uint64_t kFlag = uint64_t{1} << 31;
  uint64_t key, value;
  static Edge along(uint64_t key, uint64_t x1, uint64_t x2, bool closing, bool clearing) {
    return {key, x1 | (closing ? kFlag : 0) | (x2 | (clearing ? kFlag : 0)) << 32};
  }
  long x1() const { return static_cast<long>(value & (kFlag - 1)); }
  long x2() const { return static_cast<long>(value >> 32 & (kFlag - 1)); }
  bool closing() const { return value & kFlag; }
  bool clearing() const { return value >> 32 & kFlag; }
};

// Sorts items by key, least significant digit first, over only the bits
// in which keys differ (whole-number coordinates have their low bits all
// 0), in digits of up to 13 bits; `other` is scratch.  Equal keys keep
// their order.
void radix_sort(Array<Edge> &items, Array<Edge> &other) {
  uint64_t any = 0, all = ~uint64_t{0};
  for (const Edge &t : items) any |= t.key, all &= t.key;
  uint64_t differ = any ^ all;
  if (!differ) return;
  int low = std::countr_zero(differ), width = 64 - std::countl_zero(differ) - low;
  int passes = (width + 12) / 13, bits = (width + passes - 1) / passes;
  uint64_t digit = (uint64_t{1} << bits) - 1;
  std::vector<std::vector<uint32_t>> counts(static_cast<size_t>(passes), std::vector<uint32_t>(digit + 1));
  for (const Edge &t : items)
    for (int p = 0; p < passes; p++) counts[p][t.key >> (low + p * bits) & digit]++;
  other.resize(items.size());
  for (int p = 0; p < passes; p++) {
    std::vector<uint32_t> &c = counts[p];
    uint32_t at = 0;
    for (uint32_t &n : c) at += std::exchange(n, at);
    int shift = low + p * bits;
    for (const Edge &t : items) other[c[t.key >> shift & digit]++] = t;
    items.swap(other);
  }
}

// What the sweep keeps at an x coordinate, in two records, each read in
// one visit: at a cut of the line, the counts of paint and clear
// rectangles over the stretch up to the next cut; at the start of a run,
// its tile, the lowest bit set for a solid one; the coordinate; the links
// of the cuts and of the run starts.  The counts are visited most, by
// every edge.
struct Counted {
  int32_t paint, clear;
  int32_t next, prev;
};
struct Started {
  uintptr_t run;
  double x;  // the coordinate itself
  int32_t next, prev;
};

// A set of indices from 0 to n - 1 that always holds both ends: where
// stretches of the line start.  Each member is linked to the next and the
// one before (through its record); the member at or below any index is
// found in a tree of 64-bit words, each bit of a level telling whether the
// word under it holds a bit.
template <class Record>
class Members {
 public:
  explicit Members(Array<Record> &records) : records_(records.data()) {
    long n = static_cast<long>(records.size());
    for (long len = n; len > 1 || levels_.empty();) {
      len = (len + 63) / 64;
      levels_.push_back(static_cast<long>(words_.size()));
      words_.resize(words_.size() + static_cast<size_t>(len), 0);
    }
    mark(0, true);
    mark(n - 1, true);
    records_[0].next = static_cast<int32_t>(n - 1);
    records_[n - 1].prev = 0;
  }

  bool has(long i) const { return words_[static_cast<size_t>(i >> 6)] >> (i & 63) & 1; }
  long next(long m) const { return records_[m].next; }
  long prev(long m) const { return records_[m].prev; }

  long at_or_below(long i) const {
    const uint64_t *w = words_.data();
    for (size_t k = 0;; k++) {
      const uint64_t *level = w + levels_[k];
      uint64_t bits = level[i >> 6] & (~uint64_t{0} >> (63 - (i & 63)));
      if (bits) {
        i = (i & ~63L) | (63 - std::countl_zero(bits));
        while (k-- > 0) i = (i << 6) | (63 - std::countl_zero(w[static_cast<size_t>(levels_[k] + i)]));
        return i;
      }
      i = (i >> 6) - 1;  // word 0 of every level holds the member 0
    }
  }

  // Makes i a member; p is the member before it.
  void insert_after(long p, long i) {
    long n = next(p);
    records_[p].next = static_cast<int32_t>(i);
    records_[i].prev = static_cast<int32_t>(p);
    records_[i].next = static_cast<int32_t>(n);
    records_[n].prev = static_cast<int32_t>(i);
    mark(i, true);
  }

  // A member other than the two ends.
  void erase(long m) {
    long p = prev(m), n = next(m);
    records_[p].next = static_cast<int32_t>(n);
    records_[n].prev = static_cast<int32_t>(p);
    mark(m, false);
  }

 private:
  void mark(long i, bool on) {
    for (long start : levels_) {
      uint64_t &w = words_[static_cast<size_t>(start + (i >> 6))];
      uint64_t bit = uint64_t{1} << (i & 63);
      bool was_empty = w == 0;
      w = on ? w | bit : w & ~bit;
      if (on ? !was_empty : w != 0) return;  // the levels above know already
      i >>= 6;
    }
  }

  Record *records_;
  std::vector<uint64_t> words_;  // the levels, one after the other
  std::vector<long> levels_;     // where each level begins
};

struct Run {
  long start, end;
  YTILE *tile;
  bool solid;
  bool kept;  // an old run that the new line has as it was
};

using Stretch = std::pair<long, long>;

struct Sweep {
  YTILEPLANE *plane;
  void *data;
  int least, most;  // of the paint rectangles over a solid point
  Array<Counted> counted;
  Array<Started> started;
  Members<Counted> cuts;    // where the counts change
  Members<Started> starts;  // where the front's runs start
  std::vector<Run> old_runs, new_runs;

  // The coordinates come in order, -kEdge first and kEdge last.
  Sweep(YTILEPLANE *p, void *d, int l, int m, const Array<double> &xs)
      : plane(p), data(d), least(l), most(m), counted(xs.size(), Counted{}), started(xs.size(), Started{}),
        cuts(counted), starts(started) {
    for (size_t i = 0; i < xs.size(); i++) started[i].x = xs[i];
    set_run(last(), plane->right, false);
  }

  long last() const { return static_cast<long>(counted.size()) - 1; }
  Counted &at(long i) { return counted[static_cast<size_t>(i)]; }
  YTILE *tile(long i) { return reinterpret_cast<YTILE *>(started[static_cast<size_t>(i)].run & ~uintptr_t{1}); }
  bool solid(long i) { return started[static_cast<size_t>(i)].run & 1; }
  void set_run(long i, YTILE *t, bool solid) {
    started[static_cast<size_t>(i)].run = reinterpret_cast<uintptr_t>(t) | solid;
  }

  // ---- counts

  void cut(long i) {
    if (cuts.has(i)) return;
    long s = cuts.at_or_below(i);
    cuts.insert_after(s, i);
    at(i).paint = at(s).paint;
    at(i).clear = at(s).clear;
  }

  // Drops the cut at i when the counts on both sides agree.
  void join(long i) {
    if (i == 0 || i == last() || !cuts.has(i)) return;
    const Counted &l = at(cuts.prev(i)), &r = at(i);
    if (l.paint == r.paint && l.clear == r.clear) cuts.erase(i);
  }

  bool solid_counts(const Counted &c) const { return c.paint >= least && c.paint <= most && c.clear == 0; }

  // A rectangle edge visits the stretches under it: the work is that of the
  // rectangle's overlaps with others, not of its width.  Answers the
  // stretch over which the line turned from solid to space or back (empty
  // when it did nothing of the kind: most edges of overlapping rectangles).
  Stretch count(const Edge &e) {
    long l = e.x1(), r = e.x2(), from = r, to = l;
    int delta = e.closing() ? -1 : 1;
    cut(l);
    cut(r);
    for (long s = l; s < r;) {
      Counted &c = at(s);
      bool was = solid_counts(c);
      (e.clearing() ? c.clear : c.paint) += delta;
      long next = cuts.next(s);
      if (solid_counts(c) != was) from = std::min(from, s), to = next;
      s = next;
    }
    join(r);
    join(l);
    return {from, to};
  }

  // ---- runs

  // A piece of the new line, joined to the run before it when alike.
  void take(long s, long e, bool solid) {
    if (s >= e) return;
    if (!new_runs.empty() && new_runs.back().solid == solid)
      new_runs.back().end = e;
    else
      new_runs.push_back({s, e, nullptr, solid, false});
  }

  // The new line over [l, r) from the counts.
  void take_counted(long l, long r) {
    for (long s = cuts.at_or_below(l); s < r;) {
      long e = cuts.next(s);
      const Counted &c = at(s);
      take(std::max(s, l), std::min(e, r), solid_counts(c));
      s = e;
    }
  }

  // A new tile, or `reuse` made the tile of the run.
  YTILE *open(const Run &r, double y, YTILE *reuse = nullptr) {
    if (!reuse) return Ytile_new_tile(plane, started[static_cast<size_t>(r.start)].x, y, r.solid ? data : nullptr);
    reuse->data = r.solid ? data : nullptr;
    return reuse;
  }

  // Sets a closing tile's upper stitches (the tile record itself is not
  // read: closing tiles lie all over memory).
  void close(YTILE *t, YTILE *right, YTILE *up) {
    t->tr = right;
    t->rt = up;
  }

  // The first line: the runs of the bottom band over the whole plane, each
  // standing on the bottom boundary tile; the plane's one tile serves the
  // first.
  void first_line(YTILE *first) {
    new_runs.clear();
    take_counted(0, last());
    YTILE *left = plane->left;
    long before = 0;
    for (Run &r : new_runs) {
      YTILE *t = open(r, -kEdge, r.start == 0 ? first : nullptr);
      t->lb = plane->bottom;
      t->bl = left;
      left = t;
      if (r.start > 0) starts.insert_after(before, r.start);
      before = r.start;
      set_run(r.start, t, r.solid);
    }
    plane->bottom->rt = left;
  }

  // The line at y changed in the stretches `changed` (sorted, apart), which
  // lie between the run starts a and b: the line there is the old runs
  // outside the stretches and the counts inside.
  void renew(long a, long b, const Stretch *changed, size_t count, double y) {
    old_runs.clear();
    for (long s = a; s < b;) {
      long e = starts.next(s);
      old_runs.push_back({s, e, tile(s), solid(s), false});
      s = e;
    }
    new_runs.clear();
    size_t i = 0;
    auto take_old = [&](long from, long to) {
      for (; from < to; i++) {
        const Run &o = old_runs[i];
        if (o.end <= from) continue;
        long e = std::min(o.end, to);
        take(from, e, o.solid);
        from = e;
        if (e < o.end) break;
      }
    };
    long done = a;
    for (size_t c = 0; c < count; c++) {
      take_old(done, changed[c].first);
      take_counted(changed[c].first, changed[c].second);
      done = changed[c].second;
    }
    take_old(done, b);
    // New runs: kept when an old one is the same, else a new tile standing
    // on the old run under its left end.
    i = 0;
    for (Run &r : new_runs) {
      while (old_runs[i].end <= r.start) i++;
      Run &o = old_runs[i];
      if (o.start == r.start && o.end == r.end && o.solid == r.solid) {
        o.kept = r.kept = true;
        r.tile = o.tile;
        continue;
      }
      r.tile = open(r, y);
      r.tile->lb = o.tile;
    }
    // Old runs that end: right of each is the old run that follows, above
    // its right end the new run over that point.
    size_t j = 0;
    for (Run &o : old_runs) {
      if (o.kept) continue;
      while (new_runs[j].end < o.end) j++;
      close(o.tile, tile(o.end), new_runs[j].tile);
    }
    // The run starts between a and b become the new runs' (a starts both
    // the first old and the first new run).
    long before = a;
    for (size_t o = 1, n = 1; o < old_runs.size() || n < new_runs.size();) {
      long os = o < old_runs.size() ? old_runs[o].start : b, ns = n < new_runs.size() ? new_runs[n].start : b;
      if (os == ns) {
        before = ns, o++, n++;
      } else if (os < ns) {
        starts.erase(os), o++;
      } else {
        starts.insert_after(before, ns);
        before = ns, n++;
      }
    }
    YTILE *left = a == 0 ? plane->left : tile(starts.prev(a));
    for (Run &r : new_runs) {
      if (!r.kept) {
        r.tile->bl = left;
        set_run(r.start, r.tile, r.solid);
      }
      left = r.tile;
    }
  }

  // Renews the line at y where the stretches changed (sorted by start).
  // Each is widened to the runs it touches, and to the run beside it where
  // it begins or ends at a run's end (that run may join the new one);
  // those that then meet are renewed together.
  void changed_at(std::vector<Stretch> &changed, double y) {
    size_t joined = 0;
    for (auto [l, r] : changed) {
      if (joined && l <= changed[joined - 1].second)
        changed[joined - 1].second = std::max(changed[joined - 1].second, r);
      else
        changed[joined++] = {l, r};
    }
    auto from = [&](long l) { return l > 0 && starts.has(l) ? starts.prev(l) : starts.at_or_below(l); };
    auto to = [&](long r) {
      long e = starts.next(starts.at_or_below(r - 1));
      return e == r && r < last() ? starts.next(r) : e;
    };
    for (size_t c = 0; c < joined;) {
      long a = from(changed[c].first), b = to(changed[c].second);
      size_t d = c + 1;
      for (; d < joined && from(changed[d].first) <= b; d++) b = to(changed[d].second);
      renew(a, b, &changed[c], d - c, y);
      c = d;
    }
  }

  // The last line: every tile of the front closes under the top boundary.
  void last_line() {
    for (long s = 0; s < last();) {
      long e = starts.next(s);
      close(tile(s), tile(e), plane->top);
      s = e;
    }
    plane->top->lb = tile(0);
    plane->hint = tile(0);
  }
};

// The plane holding data where between least and most paint rectangles lie
// and no clear one does.
int build(YTILEPLANE *plane, const YRECT *paint, long npaint, const YRECT *clear, long nclear, int least, int most,
          void *data) {
  if (!plane || !data || (!paint && npaint > 0) || (!clear && nclear > 0) || least < 1 || most < least) return 1;
  npaint = std::max(npaint, 0L), nclear = std::max(nclear, 0L);
  Ytile_empty(plane);
  int status = 0;
  // Rectangle i in stored coordinates, clipped to the plane; false when
  // nothing is left of it.
  auto stored = [&](long i, YRECT &a) {
    const YRECT &r = i < npaint ? paint[i] : clear[i - npaint];
    a = plane->transposed ? YRECT{r.y1, r.x1, r.y2, r.x2} : r;
    if (a.x1 > a.x2) std::swap(a.x1, a.x2);
    if (a.y1 > a.y2) std::swap(a.y1, a.y2);
    a = {std::max(a.x1, -kEdge), std::max(a.y1, -kEdge), std::min(a.x2, kEdge), std::min(a.y2, kEdge)};
    return a.x1 < a.x2 && a.y1 < a.y2;  // false for NaN too
  };
  long count = npaint + nclear;
  // The x coordinates in order, numbered: each rectangle side learns its
  // number (the plane's sides come first and last).  The edges are then
  // sorted in the same memory.
  constexpr uint64_t kPlaneSide = UINT64_MAX;
  Array<Edge> items, scratch;
  items.reserve(static_cast<size_t>(2 * count + 2));
  items.push_back({order_key(-kEdge), kPlaneSide});
  items.push_back({order_key(kEdge), kPlaneSide});
  // What Ytile_add notes as painted with data: the paint rectangles' box.
  YRECT a, box = {kEdge, kEdge, -kEdge, -kEdge};
  for (long i = 0; i < count; i++) {
    if (stored(i, a)) {
      if (i < npaint) box = {std::min(box.x1, a.x1), std::min(box.y1, a.y1), std::max(box.x2, a.x2), std::max(box.y2, a.y2)};
      items.push_back({order_key(a.x1), 2 * static_cast<uint64_t>(i)});
      items.push_back({order_key(a.x2), 2 * static_cast<uint64_t>(i) + 1});
    } else {
      const YRECT &r = i < npaint ? paint[i] : clear[i - npaint];
      if (std::isnan(r.x1) || std::isnan(r.y1) || std::isnan(r.x2) || std::isnan(r.y2)) status = 1;
    }
  }
  radix_sort(items, scratch);
  Array<double> xs;
  Array<uint32_t> number(static_cast<size_t>(2 * count));
  for (size_t i = 0; i < items.size(); i++) {
    if (i == 0 || items[i].key != items[i - 1].key) xs.push_back(key_value(items[i].key));
    if (items[i].value != kPlaneSide) number[items[i].value] = static_cast<uint32_t>(xs.size() - 1);
  }
  Array<Edge> &edges = items;
  edges.clear();
  for (long i = 0; i < count; i++) {
    if (!stored(i, a)) continue;
    uint32_t x1 = number[static_cast<size_t>(2 * i)], x2 = number[static_cast<size_t>(2 * i + 1)];
    edges.push_back(Edge::along(order_key(a.y1), x1, x2, false, i >= npaint));
    if (a.y2 < kEdge) edges.push_back(Edge::along(order_key(a.y2), x1, x2, true, i >= npaint));
  }
  number = {};
  radix_sort(edges, scratch);
  scratch = {};

  YTILE *first = plane->hint;  // the plane's one space tile
  Sweep sweep(plane, data, least, most, xs);
  xs = {};
  size_t k = 0;
  const uint64_t bottom = order_key(-kEdge);
  while (k < edges.size() && edges[k].key == bottom) sweep.count(edges[k++]);
  sweep.first_line(first);
  std::vector<Stretch> changed;
  // The counts of an edge lie anywhere along the line: those of the edges
  // a little further on are fetched while this one is counted.
  constexpr size_t kAhead = 8;
  auto fetch = [&](size_t e) {
    if (e < edges.size()) {
      __builtin_prefetch(&sweep.at(edges[e].x1()), 1);
      __builtin_prefetch(&sweep.at(edges[e].x2()), 1);
    }
  };
  for (size_t e = k; e < k + kAhead; e++) fetch(e);
  while (k < edges.size()) {
    uint64_t key = edges[k].key;
    double y = key_value(key);
    changed.clear();
    // Along the line, so that the records visited lie in order.
    size_t end = k;
    while (end < edges.size() && edges[end].key == key) end++;
    std::sort(edges.begin() + static_cast<long>(k), edges.begin() + static_cast<long>(end),
              [](const Edge &a, const Edge &b) { return a.x1() < b.x1(); });
    for (; k < end; k++) {
      fetch(k + kAhead);
      if (Stretch turned = sweep.count(edges[k]); turned.first < turned.second) changed.push_back(turned);
    }
    std::sort(changed.begin(), changed.end());
    sweep.changed_at(changed, y);
  }
  sweep.last_line();
  if (box.x1 < box.x2) {
    YRECT painted = plane->transposed ? YRECT{box.y1, box.x1, box.y2, box.x2} : box;
    Ytile_expect_area(plane, &painted);
  }
  return status;
}

}  // namespace

int Ytile_build(YTILEPLANE *plane, const YRECT *paint, long npaint, const YRECT *clear, long nclear, void *data) {
  // Edges number their x coordinates in 31 bits: more rectangles are painted.
  if (plane && npaint + nclear >= kMostRectangles) {
    Ytile_empty(plane);
    int painted = Ytile_add_many(plane, paint, npaint, data);
    int cleared = Ytile_add_many(plane, clear, nclear, nullptr);
    return painted ? painted : cleared;
  }
  return build(plane, paint, npaint, clear, nclear, 1, INT32_MAX, data);
}

int Ytile_build_covered(YTILEPLANE *plane, const YRECT *rects, long count, int least, int most, void *data) {
  if (count >= kMostRectangles) return 1;
  return build(plane, rects, count, nullptr, 0, least, most, data);
}
