// Shapes shrunk by half widths: the room a wire's middle has inside them.
#include <algorithm>
#include <utility>
#include <vector>

#include "verify.h"
#include "ytile.h"

namespace {

constexpr double kPlane = 8796093022208.0;  // 2^43
const YRECT kAll{-kPlane, -kPlane, kPlane, kPlane};

}  // namespace

void width_process_shrink(YTILEPLANE *from, YTILEPLANE *to, double hx, double hy) {
  hx = std::max(hx, 0.0), hy = std::max(hy, 0.0);
  Ytile_empty(to);
  YRECT all = kAll;
  std::vector<std::pair<YRECT, void *>> shapes;
  std::vector<YRECT> space;
  YRECT box{kPlane, kPlane, -kPlane, -kPlane};
  for (YTILE *t = Ytile_enumerate(from, &all, nullptr); t; t = Ytile_enumerate(from, &all, t)) {
    if (!t->data) continue;
    YRECT r;
    Ytile_rect_orient(from, t, &r);
    shapes.push_back({r, t->data});
    box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
  }
  if (shapes.empty()) return;
  // A point stays when the box of the half widths about it is covered: the
  // space about the shapes, grown by the half widths, is taken away.
  YRECT window{box.x1 - hx - 1, box.y1 - hy - 1, box.x2 + hx + 1, box.y2 + hy + 1};
  for (YTILE *t = Ytile_enumerate(from, &window, nullptr); t; t = Ytile_enumerate(from, &window, t))
    if (!t->data) {
      YRECT r;
      Ytile_rect_orient(from, t, &r);
      space.push_back({r.x1 - hx, r.y1 - hy, r.x2 + hx, r.y2 + hy});
    }
  for (auto &[r, data] : shapes) Ytile_add(to, &r, data);
  for (YRECT &r : space) Ytile_add(to, &r, nullptr);
}
