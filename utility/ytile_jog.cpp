// Jog areas of a tile: the step between its end of a side and the end of
// the same wire's tile across that side.
#include <algorithm>
#include <cmath>

#include "ytile.h"

namespace {

enum Side { kTop, kBottom, kRight, kLeft };

double below(double v) { return std::nextafter(v, -INFINITY); }

// `high`: the end with the larger coordinate along the side.
int jog(YTILE *t, YRECT *rect, YTILE_UNIFORM compare, Side side, bool high) {
  if (!t || !rect || !Ytile_in_plane(t)) return 0;
  YRECT r, n;
  Ytile_rect(t, &r);
  bool across_y = side == kTop || side == kBottom;  // the neighbour lies above or below
  double px, py;
  if (across_y) {
    py = side == kTop ? r.y2 : below(r.y1);
    px = high ? below(r.x2) : r.x1;
  } else {
    px = side == kRight ? r.x2 : below(r.x1);
    py = high ? below(r.y2) : r.y1;
  }
  // Along the side from that end, the first tile of the same wire.
  double lo = across_y ? r.x1 : r.y1, hi = across_y ? r.x2 : r.y2;
  if (!(px >= -YTILE_MAX && px < YTILE_MAX && py >= -YTILE_MAX && py < YTILE_MAX)) return 0;
  YTILE *o = t;
  for (;;) {
    o = Ytile_goto_point(o, px, py);
    if (Ytile_in_plane(o) && (o->data == t->data || (compare && compare(t->data, o->data) == 1))) break;
    double from = across_y ? (high ? o->x : o->tr->x) : (high ? o->y : o->rt->y);
    if (high ? from <= lo : from >= hi) return 0;
    (across_y ? px : py) = high ? below(from) : from;
  }
  Ytile_rect(o, &n);
  // Along the side: the two ends; across it: the range of the one that reaches further.
  double te = across_y ? (high ? r.x2 : r.x1) : (high ? r.y2 : r.y1);
  double ne = across_y ? (high ? n.x2 : n.x1) : (high ? n.y2 : n.y1);
  if (te == ne) return 0;
  bool neighbour_out = high ? ne > te : ne < te;
  const YRECT &by = neighbour_out ? n : r;
  double a1 = std::min(te, ne), a2 = std::max(te, ne);
  *rect = across_y ? YRECT{a1, by.y1, a2, by.y2} : YRECT{by.x1, a1, by.x2, a2};
  return 1;
}

}  // namespace

int Ytile_jogarea_topright(YTILE *t, YRECT *r, YTILE_UNIFORM c) { return jog(t, r, c, kTop, true); }
int Ytile_jogarea_topleft(YTILE *t, YRECT *r, YTILE_UNIFORM c) { return jog(t, r, c, kTop, false); }
int Ytile_jogarea_bottomright(YTILE *t, YRECT *r, YTILE_UNIFORM c) { return jog(t, r, c, kBottom, true); }
int Ytile_jogarea_bottomleft(YTILE *t, YRECT *r, YTILE_UNIFORM c) { return jog(t, r, c, kBottom, false); }
int Ytile_jogarea_righttop(YTILE *t, YRECT *r, YTILE_UNIFORM c) { return jog(t, r, c, kRight, true); }
int Ytile_jogarea_rightbottom(YTILE *t, YRECT *r, YTILE_UNIFORM c) { return jog(t, r, c, kRight, false); }
int Ytile_jogarea_lefttop(YTILE *t, YRECT *r, YTILE_UNIFORM c) { return jog(t, r, c, kLeft, true); }
int Ytile_jogarea_leftbottom(YTILE *t, YRECT *r, YTILE_UNIFORM c) { return jog(t, r, c, kLeft, false); }
