// The screen primitives: everything is drawn on the frame pixmap.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "icinternal.h"
#include "ybuster.h"
#include "ymalloc.h"
#include "ytrans.h"

namespace {

constexpr double POLYGON_BOX_LIMIT = 2251799813685248.0;  // 2^51

std::vector<XRectangle> waiting_boxesG;  // the boxes frame_boxes has yet to send

ICgraphicsState *refreshed_state() {
  ICgraphicsState *s = ICgraphicsState_get();
  if (s->frame_refresh_due) ICdraw_frame_update();
  return s;
}

// The refresh check, the colour check and the enabled flag of a primitive.
ICgraphicsState *drawable_state(int color, const char *routine) {
  ICgraphicsState *s = refreshed_state();
  if (!ICcolor_check(color, routine) || !s->color_enabled[color] || !s->frame) return nullptr;
  return s;
}

int clamp16(double v) { return static_cast<int>(std::clamp(v, -32768.0, 32767.0)); }

// The ends of a line span against 0..limit: skipped when the span misses the
// window; the smaller end below 0 becomes -1, the larger above the limit
// becomes the limit.
bool clamp_span(double a, double b, int limit, int *ia, int *ib) {
  double lo = std::min(a, b), hi = std::max(a, b);
  if (std::min(hi, static_cast<double>(limit)) - std::max(lo, 0.0) < 0) return false;
  auto lower = [](double v) { return v < 0 ? -1 : static_cast<int>(v); };
  auto upper = [limit](double v) { return v > limit ? limit : static_cast<int>(v); };
  *ia = a <= b ? lower(a) : upper(a);
  *ib = a <= b ? upper(b) : lower(b);
  return true;
}

bool outside_current(const ICgraphicsState *s, double x1, double y1, double x2, double y2) {
  return !s->full_view && (!YprojectX(x1, x2, s->current[0], s->current[2]) ||
                           !YprojectY(y1, y2, s->current[1], s->current[3]));
}

void draw_text(ICgraphicsState *s, GC gc, int x, int y, const char *text) {
  XDrawImageString(s->display, s->frame, gc, x, y, text, static_cast<int>(strlen(text)));
}

int text_width(const ICgraphicsState *s, const char *text) {
  return s->font ? XTextWidth(s->font, text, static_cast<int>(strlen(text))) : 0;
}

GC outline_gc(const ICgraphicsState *s, int color, int fill) {
  return fill && s->border_color ? s->color_gc[s->border_color] : s->color_gc[color];
}

// Whether the GC draws a rectangle's outline as its one-pixel edges over
// what is there: copied, solid, one pixel wide.  Asked again only when the
// GC changes or its values may have (ICcolorXOR and a colour given a new
// GC forget the answer).
bool plain_lines(ICgraphicsState *s, GC gc) {
  if (gc != s->plain_gc) {
    XGCValues v{};
    XGetGCValues(s->display, gc, GCFunction | GCLineWidth | GCLineStyle | GCJoinStyle, &v);
    s->plain_gc = gc;
    s->plain_gc_lines = v.function == GXcopy && v.line_width <= 1 && v.line_style == LineSolid &&
                        v.join_style == JoinMiter;
  }
  return s->plain_gc_lines;
}

// A box the GC would fill may change nothing: the frame got nothing but
// boxes in this GC since the run of them began, and those covered each of
// its pixels.  A full view of a large design sends many boxes to the same
// few pixels.  Begins a new run when the GC changed or anything else
// reached the server since the run's last box.
void box_run_check(ICgraphicsState *s, GC gc) {
  if (s->box_stamp_width != s->width || s->box_stamp_height != s->height) {
    ICrelease(s->box_bits);
    ICrelease(s->box_row_run);
    s->box_row_words = (s->width + 63) / 64;
    s->box_bits = YCALLOC(static_cast<size_t>(s->box_row_words) * s->height, unsigned long long);
    s->box_row_run = YCALLOC(static_cast<size_t>(s->height), unsigned short);
    s->box_stamp_width = s->width, s->box_stamp_height = s->height;
    s->box_run_gc = nullptr;
  }
  if (gc != s->box_run_gc || NextRequest(s->display) != s->box_run_next) {
    if (++s->box_run == 0) {  // the numbers wrapped: no row keeps an old one
      std::fill_n(s->box_row_run, s->height, 0);
      s->box_run = 1;
    }
    s->box_run_gc = gc;
    s->box_run_next = NextRequest(s->display);
  }
}

// Whether the run's boxes covered each pixel of this one; its pixels are
// marked as the run's.  The marks are a bit a pixel, so that they stay in
// the cache; a row is cleared when a run first marks it.
bool box_held(ICgraphicsState *s, int left, int top, int width, int height) {
  const int x1 = std::max(left, 0), x2 = std::min(left + width, s->width);
  const int y1 = std::max(top, 0), y2 = std::min(top + height, s->height);
  if (x1 >= x2 || y1 >= y2) return false;
  const unsigned short run = s->box_run;
  const int w1 = x1 >> 6, w2 = (x2 - 1) >> 6;
  bool held = true;
  for (int y = y1; y < y2; y++) {
    unsigned long long *row = s->box_bits + static_cast<size_t>(y) * s->box_row_words;
    if (s->box_row_run[y] != run) {
      std::fill_n(row, s->box_row_words, 0ULL);
      s->box_row_run[y] = run;
    }
    for (int w = w1; w <= w2; w++) {
      const int from = w == w1 ? x1 & 63 : 0, to = w == w2 ? ((x2 - 1) & 63) + 1 : 64;
      const unsigned long long mask = (to == 64 ? ~0ULL : (1ULL << to) - 1) & ~((1ULL << from) - 1);
      if ((row[w] & mask) != mask) held = false, row[w] |= mask;
    }
  }
  return held;
}

void ensure_points(ICgraphicsState *s, int needed) {
  if (needed < s->point_capacity) return;
  s->point_capacity += 12;
  s->points = YREALLOC(s->points, s->point_capacity, XPoint);
}

// A box's place on the frame, or false when it misses the frame.
struct FrameBox {
  int left, right, top, bottom, width, height;
};
bool frame_box(const ICgraphicsState *s, double x1, double y1, double x2, double y2, FrameBox *b) {
  double p1 = ICwindow_x(s, x1), p2 = ICwindow_x(s, x2);
  if (std::min(static_cast<double>(s->width), p2) - std::max(p1, 0.0) < 0) return false;
  double q1 = ICwindow_height(s, y1), q2 = ICwindow_height(s, y2);
  if (std::min(q2, static_cast<double>(s->height)) - std::max(q1, 0.0) < 0) return false;
  b->left = clamp16(p1), b->right = clamp16(p2);
  b->bottom = clamp16(s->height - q1), b->top = clamp16(s->height - q2);
  b->width = b->right == b->left ? 1 : b->right - b->left;
  b->height = b->bottom == b->top ? 1 : b->bottom - b->top;
  return true;
}

// The outline covers every pixel of a fill one pixel wide or high, and
// there it is the whole box one pixel wider and higher; so are an outline
// and a fill in one colour (`filled_in_line`).  With a plain outline GC
// such a box goes to the server as one filled box in that GC: a run of them
// in one colour becomes one request, and the server fills one box where it
// would draw four edges.
bool one_fill(const FrameBox &b, bool filled_in_line, bool plain) {
  return (b.width <= 1 || b.height <= 1 || filled_in_line) && b.width < 65535 && b.height < 65535 && plain;
}

void fill_and_outline(ICgraphicsState *s, const FrameBox &b, GC gc, GC line) {
  if (s->rectangle_fill && b.width > 1 && b.height > 1)
    XFillRectangle(s->display, s->frame, gc, b.left, b.top, b.width, b.height);
  XDrawRectangle(s->display, s->frame, line, b.left, b.top, b.width, b.height);
}

// Boxes in a checked colour onto the frame, each as x1 y1 x2 y2, in turn.
// Those sent as one filled box wait and leave together, in one request
// when there are several: nothing else reaches the server meanwhile, so
// the run of fills goes on over them as over boxes sent one at a time.
void frame_boxes(ICgraphicsState *s, const double *boxes, int count, int color) {
  GC gc = s->color_gc[color], line = outline_gc(s, color, s->rectangle_fill);
  const bool filled_in_line = s->rectangle_fill && line == gc, plain = plain_lines(s, line);
  std::vector<XRectangle> &waiting = waiting_boxesG;
  auto send = [&] {
    if (waiting.size() == 1)
      XFillRectangle(s->display, s->frame, line, waiting[0].x, waiting[0].y, waiting[0].width, waiting[0].height);
    else if (!waiting.empty())
      XFillRectangles(s->display, s->frame, line, waiting.data(), static_cast<int>(waiting.size()));
    s->box_run_next = NextRequest(s->display);
    waiting.clear();
  };
  box_run_check(s, line);
  for (int i = 0; i < count; i++, boxes += 4) {
    FrameBox b;
    if (!frame_box(s, boxes[0], boxes[1], boxes[2], boxes[3], &b)) continue;
    if (!one_fill(b, filled_in_line, plain)) {
      send();
      fill_and_outline(s, b, gc, line);
      box_run_check(s, line);
    } else if (!box_held(s, b.left, b.top, b.width + 1, b.height + 1)) {
      waiting.push_back({static_cast<short>(b.left), static_cast<short>(b.top),
                         static_cast<unsigned short>(b.width + 1), static_cast<unsigned short>(b.height + 1)});
    }
  }
  send();
}

}  // namespace

void drawDLine(double x1, double y1, double x2, double y2, int color, const char *label) {
  ICgraphicsState *s = drawable_state(color, "drawDLine");
  if (!s) return;
  if (!s->color_display) color = 2;
  if (outside_current(s, x1, y1, x2, y2)) return;
  double sx1 = ICwindow_x(s, x1), sx2 = ICwindow_x(s, x2);
  double sy1 = ICwindow_height(s, y1), sy2 = ICwindow_height(s, y2);
  int ix1, ix2, iy1, iy2;
  if (!clamp_span(sx1, sx2, s->width, &ix1, &ix2) || !clamp_span(sy1, sy2, s->height, &iy1, &iy2)) return;
  GC gc = s->color_gc[color];
  XDrawLine(s->display, s->frame, gc, ix1, s->height - iy1, ix2, s->height - iy2);
  if (label && *label)
    draw_text(s, gc, static_cast<int>((sx1 + sx2) / 2), (2 * s->height - iy1 - iy2) / 2, label);
}

void drawDRect(double x1, double y1, double x2, double y2, int color, const char *label) {
  ICgraphicsState *s = drawable_state(color, "drawDRect");
  if (!s) return;
  if (!s->color_display && s->reverse) color = 2;
  const double box[4] = {x1, y1, x2, y2};
  frame_boxes(s, box, 1, color);
  FrameBox b;
  if (label && *label && frame_box(s, x1, y1, x2, y2, &b))
    draw_text(s, s->color_gc[color], (b.left + b.right - text_width(s, label)) >> 1, (b.bottom + b.top) / 2, label);
}

void ICdrawRects(const double *boxes, int count, int color) {
  if (_ICdrawRect != drawDRect) {
    for (int i = 0; i < count; i++, boxes += 4) _ICdrawRect(boxes[0], boxes[1], boxes[2], boxes[3], color, nullptr);
    return;
  }
  ICgraphicsState *s = drawable_state(color, "drawDRect");
  if (!s) return;
  if (!s->color_display && s->reverse) color = 2;
  frame_boxes(s, boxes, count, color);
}

bool ICrects_any_order(const double *boxes, int count, int color) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (_ICdrawRect != drawDRect || color < 1 || color > s->color_count || !s->frame) return false;
  if (!s->color_display && s->reverse) color = 2;
  GC gc = s->color_gc[color], line = outline_gc(s, color, s->rectangle_fill);
  if (!plain_lines(s, line)) return false;
  // A box goes as one fill when a side is under a pixel (or its fill and
  // outline share the GC), and no side spans the whole 16-bit range.
  double thickest = 0, longest = 0;
  for (int i = 0; i < count; i++, boxes += 4) {
    const double w = std::fabs(boxes[2] - boxes[0]), h = std::fabs(boxes[3] - boxes[1]);
    thickest = std::max(thickest, std::min(w, h));
    longest = std::max(longest, std::max(w, h));
  }
  return ((s->rectangle_fill && line == gc) || thickest * s->scale < 0.999) && longest * s->scale < 65000;
}

void drawDString(double x, double y, int color, const char *text) {
  ICgraphicsState *s = drawable_state(color, "drawDString");
  if (!s || outside_current(s, x, y, x, y) || !text || !*text) return;
  draw_text(s, s->color_gc[color], static_cast<int>(ICwindow_x(s, x)),
            s->height - static_cast<int>(ICwindow_height(s, y)), text);
}

void drawDStringOrient(double x, double y, int orientation, int color, const char *text) {
  ICgraphicsState *s = drawable_state(color, "drawDStringOrient");
  if (!s || outside_current(s, x, y, x, y) || !text || !*text) return;
  ICdrawRotString(static_cast<int>(ICwindow_x(s, x)), s->height - static_cast<int>(ICwindow_height(s, y)),
                  orientation, s->color_gc[color], text);
}

void ICarb_init() {
  ICgraphicsState *s = refreshed_state();
  if (s->mode != IC_MODE_SCREEN) {
    Ybuster_init();
    return;
  }
  if (!s->points) {
    s->point_capacity = 12;
    s->points = YMALLOC(s->point_capacity, XPoint);
  }
  s->points[0] = {-32768, -32768};
  s->point_count = 0;
  if (!s->full_view) {
    s->polygon_box[0] = s->polygon_box[1] = POLYGON_BOX_LIMIT;
    s->polygon_box[2] = s->polygon_box[3] = -POLYGON_BOX_LIMIT;
  }
}

void ICarb_addpt(double x, double y) {
  ICgraphicsState *s = refreshed_state();
  if (s->mode != IC_MODE_SCREEN) {
    Ybuster_addpt(x, y);
    return;
  }
  if (!s->full_view) {
    s->polygon_box[0] = std::min(s->polygon_box[0], x);
    s->polygon_box[1] = std::min(s->polygon_box[1], y);
    s->polygon_box[2] = std::max(s->polygon_box[2], x);
    s->polygon_box[3] = std::max(s->polygon_box[3], y);
  }
  XPoint point = {static_cast<short>(clamp16(ICwindow_x(s, x))),
                    static_cast<short>(clamp16(s->height - ICwindow_height(s, y)))};
  const XPoint &last = s->points[s->point_count];
  if (point.x == last.x && point.y == last.y) return;
  ensure_points(s, s->point_count + 2);
  s->points[++s->point_count] = point;
}

void drawDArb(int color, const char *label) {
  ICgraphicsState *s = drawable_state(color, "drawDArb");
  if (!s || s->point_count < 1) return;
  XPoint first = s->points[1], last = s->points[s->point_count];
  if (first.x != last.x || first.y != last.y) {
    ensure_points(s, s->point_count + 2);
    s->points[++s->point_count] = first;
  }
  const double *box = s->polygon_box;
  if (!s->full_view && (std::max(box[0], s->current[0]) > std::min(box[2], s->current[2]) ||
                        std::max(box[1], s->current[1]) > std::min(box[3], s->current[3])))
    return;
  XPoint *points = s->points + 1;
  GC gc = s->color_gc[color];
  if (s->polygon_fill) XFillPolygon(s->display, s->frame, gc, points, s->point_count, Complex, CoordModeOrigin);
  if (label && *label) {
    if (s->centre_capacity < s->point_count + 1) {
      s->centre_capacity = s->point_count + 1;
      s->centre = YREALLOC(s->centre, s->centre_capacity, YPOINT);
    }
    for (int i = 1; i <= s->point_count; i++) s->centre[i] = {double(s->points[i].x), double(s->points[i].y)};
    YPOLYGON polygon = {s->point_count, s->centre};
    YPOINT centre;
    Ypolygon_center_of_mass(&centre, &polygon);
    draw_text(s, gc, static_cast<int>(trunc(centre.x)) - text_width(s, label), static_cast<int>(trunc(centre.y)),
              label);
  }
  XDrawLines(s->display, s->frame, outline_gc(s, color, s->polygon_fill), points, s->point_count,
             CoordModeOrigin);
}

namespace {

// A trapezoid as a polygon of four corners, drawn through the back end with
// the fill and border of `border` (< 0: the current settings).
void draw_trapezoid(const double corners[8], int color, int border, const char *label) {
  ICgraphicsState *s = ICgraphicsState_get();
  int fill = s->polygon_fill, border_color = s->border_color;
  if (border >= 0) {
    s->polygon_fill = 1;
    if (border > 0) s->border_color = border;
  }
  ICarb_init();
  for (int i = 0; i < 8; i += 2) ICarb_addpt(corners[i], corners[i + 1]);
  _ICdrawArb(color, label);
  s->polygon_fill = fill;
  s->border_color = border_color;
}

}  // namespace

void ICdrawTrap(double *t, int color, int border, const char *label) {
  const double corners[8] = {t[0], t[1], t[4], t[3], t[2], t[3], t[5], t[1]};
  draw_trapezoid(corners, color, border, label);
}

void ICdrawRotTrap(double *t, int color, int border, const char *label) {
  const double corners[8] = {t[1], t[0], t[1], t[5], t[3], t[2], t[3], t[4]};
  draw_trapezoid(corners, color, border, label);
}

void ICdrawArc(double x1, double y1, double x2, double y2, int angle1, int angle2, int color, int fill) {
  ICgraphicsState *s = drawable_state(color, "ICdrawArc");
  if (!s) return;
  int p1 = static_cast<int>(ICwindow_x(s, x1)), p2 = static_cast<int>(ICwindow_x(s, x2));
  if (std::min(p2, s->width) < std::max(p1, 0)) return;
  int q1 = static_cast<int>(ICwindow_height(s, y1)), q2 = static_cast<int>(ICwindow_height(s, y2));
  if (std::min(q2, s->height) < std::max(q1, 0)) return;
  int left = p1 < 0 ? -1 : p1, bottom = q1 < 0 ? -1 : q1;
  int right = std::min(p2, s->width), top = std::min(q2, s->height);
  auto arc = fill ? XFillArc : XDrawArc;
  arc(s->display, s->frame, s->color_gc[color], left, s->height - top, right - left, top - bottom, angle1, angle2);
}

void ICdrawCircle(double x, double y, double r, int color, int fill) {
  ICdrawArc(x - r, y - r, x + r, y + r, 0, 23040, color, fill);
}

void IChighLightRect(double x1, double y1, double x2, double y2) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->frame) return;
  int left = static_cast<int>(ICwindow_x(s, x1));
  int low = static_cast<int>(ICwindow_height(s, y1)), high = static_cast<int>(ICwindow_height(s, y2));
  XFillRectangle(s->display, s->frame, s->color_gc[0], left, s->height - high,
                 static_cast<int>(ICwindow_x(s, x2)) - left, high - low);
}
