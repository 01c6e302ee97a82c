// The io space tidied at the end of a region build: cut along the free
// vertical strips and the channels that face it, then every io region too
// thin for a track merged into its io neighbours.
#include <algorithm>
#include <cmath>

#include "regions.h"
#include "yinterval.h"
#include "ymessage.h"

namespace {

// Reshapes the io tiles of a region build in two passes over the main plane and its transposed
// twin. The splitting pass gathers io pieces that lie in free vertical strips or face several
// channels, and paints them back as separate regions. The sliver pass repeatedly takes the
// thinnest io tile under one pitch, stretches its neighbours over it, erases it, paints the
// stretched pieces and fills what is left with io. Rectangles are collected first and painted
// afterwards, so no walk runs over a plane that is changing.
constexpr double kEps = 0.00001;
constexpr double k2p43 = 8796093022208.0;

bool in_int_range(const YRECT &r) {
  return !(r.x1 < -2147483648.0 || r.y1 < -2147483648.0 || r.x2 > 2147483647.0 || r.y2 > 2147483647.0);
}

bool inside(const YRECT &r, const YRECT &box) {
  return r.x1 >= box.x1 && r.y1 >= box.y1 && r.x2 <= box.x2 && r.y2 <= box.y2;
}

bool solid(const RDESC *tag) {
  return tag && (tag->type == REGION_MACRO || tag->type == REGION_PAD || tag->type == REGION_ROW);
}

int tag_type(YTILEPLANE *plane, YTILE *tile) {
  RDESC *tag = tile_tag(plane, tile);
  return tag ? tag->type : 0;
}

template <class F>
void each_tile(YTILEPLANE *plane, const YRECT &area, F &&f) {
  // The walk resumes from the tile it last handed out, so the callback must not add or erase tiles
  // in this plane; callers gather rectangles and paint later.
  YRECT a = area;
  for (YTILE *t = _Ytile_enumerate(plane, &a, nullptr); t; t = _Ytile_enumerate(plane, &a, t)) f(t);
}

// The io tiles whose neighbours along one side hold two or more channels,
// cut into one piece per neighbour.
std::vector<YRECT> cuts_along(REGIONBUILD *build, const YRECT &chip, TileSide side) {
  std::vector<YRECT> queue;
  each_tile(build->plane, chip, [&](YTILE *t) {
    YRECT r = tile_box(t);
    if (tag_type(build->plane, t) != REGION_IO || !inside(r, chip)) return;
    std::vector<YTILE *> next = side_tiles(build->plane, t, side);
    int channels = 0;
    for (YTILE *n : next) {
      int type = tag_type(build->plane, n);
      channels += type == REGION_HCHANNEL || type == REGION_VCHANNEL;
    }
    if (channels < 2) return;
    for (YTILE *n : next) {
      YRECT b = tile_box(n);
      // Clipped to the tile along x, at its full height: a tile over x 0..100 with neighbours
      // -20..40 and 40..130 gives 0..40 and 40..100. Neighbours that are not channels get a piece
      // too.
      YRECT piece{std::max(b.x1, r.x1), r.y1, std::min(b.x2, r.x2), r.y2};
      if (piece.x2 > piece.x1) queue.push_back(piece);
    }
  });
  return queue;
}

void add_io(REGIONBUILD *build, const std::vector<YRECT> &queue) {
  for (const YRECT &r : queue) add_channel(build, r, REGION_IO);
}

// The piece cleared of the solid regions it meets: the largest part left
// that still faces the sliver's stretch lo..hi; false when none does.
bool fit_piece(REGIONBUILD *build, YRECT *piece, double lo, double hi, bool exchanged) {
  std::vector<YRECT> solids;
  each_tile(build->plane, *piece, [&](YTILE *t) {
    YRECT r = tile_box(t);
    if (solid(tile_tag(build->plane, t)) && in_int_range(r)) solids.push_back(r);
  });
  if (solids.empty()) return true;
  YTILEPLANE *temp = _Ytile_init(nullptr, 0, 0, 0);
  temp->flag = 0;
  // For a wide sliver the scratch plane holds x and y exchanged, so that the free part is split
  // into strips running across the sliver, the way its neighbours are stretched.
  auto stored = [exchanged](const YRECT &r) { return exchanged ? swap_xy(r) : r; };
  YRECT p = stored(*piece);
  // The 1 is only a non-null mark for "still free" and is never dereferenced; the solids are then
  // painted over it with null.
  Ytile_add(temp, &p, reinterpret_cast<void *>(1));
  for (const YRECT &s : solids) {
    YRECT r = stored(s);
    Ytile_add(temp, &r, nullptr);
  }
  double best = 0;
  bool found = false;
  each_tile(temp, p, [&](YTILE *t) {
    if (!tile_tag(temp, t)) return;
    YRECT r = stored(tile_box(t));
    const double area = (r.x2 - r.x1) * (r.y2 - r.y1);
    // A wide sliver runs along x, a tall one along y.
    const double a = exchanged ? r.x1 : r.y1, b = exchanged ? r.x2 : r.y2;
    // Size alone is not enough: a part beside the sliver would cover none of it. Among equal areas
    // the first one met stays.
    if (area > best && std::min(b, hi) - std::max(a, lo) > 0) best = area, *piece = r, found = true;
  });
  Ytile_free(temp);
  return found;
}

// A stretched rectangle with the tag of the neighbour it grew from, which gives the type and
// object to paint it with.
struct Piece {
  YRECT rect;
  RDESC *tag;
};

// The sliver's neighbours along its long sides stretched over it.  `wide`:
// the sliver runs along x and merges up and down; otherwise along y,
// merging left and right.
void merge_sliver(REGIONBUILD *build, YTILE *sliver, const YRECT &s, std::vector<Piece> *pieces, bool wide) {
  YTILEPLANE *plane = build->plane;
  auto along_lo = [wide](const YRECT &r) { return wide ? r.x1 : r.y1; };
  auto along_hi = [wide](const YRECT &r) { return wide ? r.x2 : r.y2; };
  auto across_lo = [wide](const YRECT &r) { return wide ? r.y1 : r.x1; };
  auto across_hi = [wide](const YRECT &r) { return wide ? r.y2 : r.x2; };
  const TileSide low_side = wide ? SIDE_BOTTOM : SIDE_LEFT, high_side = wide ? SIDE_TOP : SIDE_RIGHT;
  const double lo = along_lo(s), hi = along_hi(s);
  // The parts of lo..hi already dealt with; the second pass below works on what this leaves open.
  YINTERVAL *covered = Yinterval_init(nullptr, nullptr);
  // A neighbour on the high side reaches down over the sliver, one on the
  // low side up over it.
  auto stretch = [&](YTILE *n, bool from_high) {
    YRECT r = tile_box(n);
    (wide ? (from_high ? r.y1 : r.y2) : (from_high ? r.x1 : r.x2)) = from_high ? across_lo(s) : across_hi(s);
    // The neighbour keeps its full length, so it may run past the sliver into a solid region. With
    // a sliver at x 10..40, y 20..30 and a neighbour above at x 0..50, y 30..60, r becomes x
    // 0..50, y 20..60; a macro at x 0..10, y 20..30 leaves x 10..50, y 20..60 as the part kept.
    if (fit_piece(build, &r, lo, hi, wide)) pieces->push_back(Piece{r, tile_tag(plane, n)});
    YRECT b = tile_box(n);
    // Marked as covered even when fit_piece found no room; otherwise the loop below would choose
    // the same neighbour again without end.
    Yinterval_insert2(covered, std::max(along_lo(b), lo), std::min(along_hi(b), hi), nullptr);
  };
  auto mergeable = [&](YTILE *n) {
    RDESC *tag = tile_tag(plane, n);
    return tag && !solid(tag);
  };
  // First pass: where a solid region lies on one side, nothing can merge from there, so a
  // neighbour opposite it takes the space, provided its whole length lies within the solid's.
  for (bool solid_low : {true, false}) {
    for (YTILE *a : side_tiles(plane, sliver, solid_low ? low_side : high_side)) {
      if (!solid(tile_tag(plane, a))) continue;
      const YRECT ar = tile_box(a);
      for (YTILE *b : side_tiles(plane, sliver, solid_low ? high_side : low_side)) {
        const YRECT br = tile_box(b);
        if (!mergeable(b) || std::min(along_hi(ar), along_hi(br)) - std::max(along_lo(ar), along_lo(br)) <= 0 ||
            along_lo(br) < along_lo(ar) || along_hi(br) > along_hi(ar))
          continue;
        stretch(b, solid_low);
      }
    }
  }
  // Second pass: while a gap is open, the thinnest mergeable neighbour that meets one is
  // stretched. Each round covers the part it met, so the loop ends when no gap has a neighbour
  // left.
  for (;;) {
    YINTERVAL *merged = Yinterval_compact(covered);
    YINTERVAL *open = Yinterval_complement(merged, lo, hi);
    Yinterval_free(merged, nullptr, nullptr);
    std::vector<std::pair<double, double>> gaps;
    double a, b;
    for (int start = 1; Yinterval_enumerate2(open, start, &a, &b); start = 0) gaps.emplace_back(a, b);
    Yinterval_free(open, nullptr, nullptr);
    YTILE *best = nullptr;
    bool best_high = false;
    double best_h = 2147483647, best_a = k2p43, best_c = k2p43;
    for (bool high : {true, false}) {
      for (YTILE *n : side_tiles(plane, sliver, high ? high_side : low_side)) {
        if (!mergeable(n)) continue;
        const YRECT r = tile_box(n);
        bool meets = false;
        for (auto [g1, g2] : gaps) meets |= std::min(g2, along_hi(r)) - std::max(g1, along_lo(r)) > 0;
        if (!meets) continue;
        const double h = across_hi(r) - across_lo(r);
        // Equal thickness within kEps is settled by the lower position along the sliver, then
        // across it, so the choice does not hang on the order of the walk.
        const bool better = h < best_h - kEps ||
                            (std::fabs(h - best_h) < kEps &&
                             (along_lo(r) < best_a || (along_lo(r) == best_a && across_lo(r) < best_c)));
        if (better) best = n, best_high = high, best_h = h, best_a = along_lo(r), best_c = across_lo(r);
      }
    }
    if (!best) break;
    stretch(best, best_high);
  }
  Yinterval_free(covered, nullptr, nullptr);
}

}  // namespace

void split_io_regions(REGIONBUILD *build, const YRECT &chip) {
  build->plane->flag = 0;
  build->transposed->flag = 0;
  const double pitch = largest_pitch();
  std::vector<YRECT> queue;
  each_tile(build->transposed, swap_xy(chip), [&](YTILE *t) {
    // Io regions are painted in the main plane only, so a tile without data here may still be io
    // space there.
    if (t->data) return;
    const YRECT strip = swap_xy(tile_box(t));
    if (!in_int_range(strip)) return;
    std::vector<YRECT> io;
    each_tile(build->plane, strip, [&](YTILE *e) {
      if (tag_type(build->plane, e) == REGION_IO) io.push_back(tile_box(e));
    });
    // A strip that meets a single io tile is left whole.
    if (io.size() < 2) return;
    for (const YRECT &e : io)
      if (e.y2 - e.y1 >= pitch) queue.push_back(YRECT{strip.x1, e.y1, strip.x2, e.y2});
  });
  add_io(build, queue);
  add_io(build, cuts_along(build, chip, SIDE_BOTTOM));
  // Gathered only after the bottom cuts are painted, so it works on the tiles they produced.
  add_io(build, cuts_along(build, chip, SIDE_TOP));
}

void remove_sliver_regions(REGIONBUILD *build, const YRECT &chip) {
  const double pitch = largest_pitch();
  // Lower left corners of slivers already tried. A sliver with no usable neighbour stays in the
  // plane, and without this list it would be picked for ever.
  std::vector<std::pair<double, double>> processed;
  auto seen = [&processed](const YRECT &r) {
    for (auto [x, y] : processed)
      if (std::fabs(x - r.x1) < kEps && std::fabs(y - r.y1) < kEps) return true;
    return false;
  };
  int count = 0;
  for (;;) {
    YTILE *sliver = nullptr;
    YRECT s{};
    double least = 2147483647, best_x = k2p43, best_y = k2p43;
    each_tile(build->plane, chip, [&](YTILE *t) {
      const YRECT r = tile_box(t);
      if (tag_type(build->plane, t) != REGION_IO || !inside(r, chip) || !in_int_range(r)) return;
      const double w = r.x2 - r.x1, h = r.y2 - r.y1;
      // Being thin in one direction is enough: with a pitch of 10, a 200 by 4 tile qualifies and a
      // 10 by 10 one does not.
      if ((w >= pitch && h >= pitch) || seen(r)) return;
      const double m = std::min(w, h);
      const bool better = m < least - kEps ||
                          (std::fabs(m - least) < kEps && (r.x1 < best_x || (r.x1 == best_x && r.y1 < best_y)));
      if (better) sliver = t, s = r, least = m, best_x = r.x1, best_y = r.y1;
    });
    if (!sliver) break;
    if (++count % 100 == 0) Ymessage_print2(YMSG_IMMEDIATE, nullptr, " slivers processed:%d\n", count);
    // Read before the painting below, after which the sliver's tile may be gone.
    const int type = tile_tag(build->plane, sliver)->type;
    std::vector<Piece> pieces;
    merge_sliver(build, sliver, s, &pieces, s.y2 - s.y1 < s.x2 - s.x1);
    if (!pieces.empty()) {
      // Erased only when something will replace it; with no pieces the sliver stays as it was.
      YRECT erase = s, erase_t = swap_xy(s);
      Ytile_add(build->plane, &erase, nullptr);
      Ytile_add(build->transposed, &erase_t, nullptr);
      for (const Piece &p : pieces)
        if (add_region(build, p.rect, p.tag->type, p.tag->object, p.tag->type != REGION_IO))
          region_fatal("remove_sliver_regions");
      // Each round finds one empty tile inside the chip, fills it after the walk has ended and
      // starts over, until a walk finds none.
      for (bool filled = true; filled;) {
        filled = false;
        YRECT space{};
        each_tile(build->plane, chip, [&](YTILE *t) {
          if (filled || t->data || !inside(tile_box(t), chip)) return;
          filled = true;
          space = tile_box(t);
        });
        if (filled) add_channel(build, space, type);
      }
    }
    processed.emplace_back(s.x1, s.y1);
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, " total slivers processed:%d\n", count);
}
