// Erosion of shapes on tile planes: the space of one plane, grown, painted
// into another, so that only the room a box of the half sides has inside
// the shapes is left.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "planes.h"

namespace {

const YRECT kAll{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

bool erodes(const YTILE *t) { return !t->data || static_cast<const TILEDATA *>(t->data)->net < 1; }

}  // namespace

void width_process_shrink(YTILEPLANE *from, YTILEPLANE *to, double dx, double dy) {
  dx = std::max(dx, 0.0), dy = std::max(dy, 0.0);
  // Space painted where the destination has none changes nothing: only the
  // source's space about the destination's shapes is looked at, about each
  // of them when they are few (what is left of metal eroded before), else
  // over the box of them all.
  constexpr size_t kFewShapes = 4096;
  YRECT all = kAll, r;
  YRECT box{YTILE_MAX, YTILE_MAX, -YTILE_MAX, -YTILE_MAX};
  std::vector<YRECT> shapes;
  for (YTILE *t = Ytile_enumerate(to, &all, nullptr); t; t = Ytile_enumerate(to, &all, t)) {
    if (!t->data) continue;
    Ytile_rect_orient(to, t, &r);
    box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
    if (shapes.size() <= kFewShapes) shapes.push_back(r);
  }
  if (box.x1 >= box.x2) return;
  if (shapes.size() > kFewShapes) shapes.assign(1, box);
  std::vector<YRECT> space;
  std::unordered_set<YTILE *> taken;
  for (const YRECT &s : shapes) {
    YRECT window{s.x1 - dx - 1, s.y1 - dy - 1, s.x2 + dx + 1, s.y2 + dy + 1};
    for (YTILE *t = Ytile_enumerate(from, &window, nullptr); t; t = Ytile_enumerate(from, &window, t)) {
      if (!erodes(t) || (shapes.size() > 1 && !taken.insert(t).second)) continue;
      Ytile_rect_orient(from, t, &r);
      space.push_back({std::max(r.x1 - dx, -YTILE_MAX), std::max(r.y1 - dy, -YTILE_MAX),
                       std::min(r.x2 + dx, YTILE_MAX), std::min(r.y2 + dy, YTILE_MAX)});
    }
  }
  for (YRECT &s : space) Ytile_add(to, &s, nullptr);
}
