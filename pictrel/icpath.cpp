// icpickpath: a wire path or a boundary entered with the mouse, with a
// rubber band on the overlay copy of the frame, Manhattan or 45-degree
// constraints, grid snapping and automatic closing.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "icinternal.h"
#include "ymessage.h"
#include "ystring.h"
#include "ytrans.h"

namespace {

enum AngleMode { ALL_ANGLES, MANHATTAN, DIAGONAL };
// Motions closer together than this are dropped, so that redrawing keeps up with the pointer.
constexpr unsigned long kMotionInterval = 50;  // ms between handled pointer motions
constexpr unsigned long kDoubleClick = 400;    // ms
constexpr int kInitialCapacity = 100;

// Both forms are kept: window coordinates for drawing and for the angle rule, world coordinates
// for the result, so that the starting point is not rounded to a pixel in the answer.
struct PathPoint {
  short wx, wy;   // window
  double x, y;    // world
};

// The settings that persist from one call to the next, and the figure.
struct ICpickPathRecord {
  int color = 0;
  // In window pixels and at least 1, worked out from the width and the scale when a path is
  // started.
  int half_width = 1;
  bool boundary = false;
  // These stay set for later calls. "-plus" undoes flush and a grid without positive spacing
  // undoes snap; no option turns fill or autoclose off.
  bool flush = false, fill = false, autoclose = false, snap = false;
  // Unlike the flags above, reset to ALL_ANGLES at the start of each pick.
  AngleMode angle = ALL_ANGLES;
  // In world units; zero or less draws the path as a plain line.
  double width = 0;
  YGRID grid{};
  std::vector<PathPoint> points;
};
ICpickPathRecord GpathS;
std::vector<XEvent> GpendingS;  // presses and motions of the canvas, in order

// Stores a copy, because the event is valid only during the callback. The loop in icpickpath does
// the work later, outside the handler.
void record_event(ClientData, XEvent *event) { GpendingS.push_back(*event); }

void show_help() {
  for (const char *line :
       {"icpickpath boundary [-manhattan] [-color <color>] [-stipple <stipplePattern>] [{messageString}]\n",
        "icpickpath path <width> [-manhattan] [-color <color>] [-stipple <stipplePattern>] [-pathflush] [-grid "
        "{xgrid xoffset ygrid yoffset}] [{messageString}]\n",
        "This routine allows one to add a path or boundary with the mouse.\n"})
    Ymessage_print3(YMSG_ERROR, "icpickpath", "%s", line);
}

int fail(const char *text) {
  Ymessage_print(YMSG_ERROR, "icpickpath", text);
  return TCL_ERROR;
}

// Snaps a window position to the grid (through world units).
void snap_window(int &x, int &y) {
  // The grid is defined in world units, so the position goes there, is rounded, and comes back as
  // the nearest window position.
  double wx = x, wy = y;
  ICwindow_to_world(&wx, &wy);
  short sx, sy;
  ICworld_to_window(_Ygridx(&GpathS.grid, wx), _Ygridy(&GpathS.grid, wy), &sx, &sy);
  x = sx, y = sy;
}

// The angle rule of a point (x, y) against (a, b), in window coordinates.
void constrain(int &x, int &y, int a, int b) {
  // Snapping comes before the angle rule, so that the rule has the last word and a coordinate
  // taken from (a, b) is not moved off it again.
  if (GpathS.snap) snap_window(x, y);
  const int dx = std::abs(x - a), dy = std::abs(y - b);
  // Drops the smaller of the two distances. From (100,100) the pointer at (160,120) becomes
  // (160,100); equal distances give a vertical segment.
  if (GpathS.angle == MANHATTAN) {
    if (dy < dx)
      y = b;
    else
      x = a;
  } else if (GpathS.angle == DIAGONAL) {
    // Chooses between the axis and the diagonal, changing over where one distance is twice the
    // other. From (100,100), (160,150) has d = 10, below 50, and becomes (150,150); (160,120) has
    // d = 40, not below 20, and becomes (160,100).
    const int d = std::abs(dx - dy);
    if (dy < dx) {
      if (d < dy)
        x = a + (x > a ? dy : -dy);
      else
        y = b;
    } else {
      if (d < dx)
        y = b + (y > b ? dx : -dx);
      else
        x = a;
    }
  }
}

// Takes the world position from the pixel, so that the stored point agrees with what was drawn.
PathPoint point_at(int wx, int wy) {
  double x = wx, y = wy;
  ICwindow_to_world(&x, &y);
  return {static_cast<short>(wx), static_cast<short>(wy), x, y};
}

void add_point(const PathPoint &p) {
  std::vector<PathPoint> &v = GpathS.points;
  if (v.capacity() < kInitialCapacity) v.reserve(kInitialCapacity);
  // Doubles the room when fewer than four places are left, as at 97 points of 100. This may move
  // the points, so p must not refer into the vector and references taken earlier end here.
  if (v.capacity() - v.size() < 4) v.reserve(v.capacity() * 2);
  v.push_back(p);
}

// The outline of one path segment, moved out by `start` and `end` along it.
void draw_segment(const ICgraphicsState *s, GC gc, Drawable d, const XPoint &a, const XPoint &b, double start,
                  double end) {
  const double h = GpathS.half_width;
  // Two equal points give the angle 0, so a segment without length still has a direction.
  const double angle = atan2(b.y - a.y, b.x - a.x);
  // (ux, uy) is the unit direction and (nx, ny) the normal, as long as the half width. From
  // (10,50) to (60,50) with half width, start and end all 3, the corners are (7,53), (63,53),
  // (63,47) and (7,47).
  const double ux = cos(angle), uy = sin(angle), nx = -uy * h, ny = ux * h;
  auto corner = [](double x, double y) { return XPoint{static_cast<short>(lrint(x)), static_cast<short>(lrint(y))}; };
  XPoint outline[5] = {corner(a.x - ux * start + nx, a.y - uy * start + ny),
                       corner(b.x + ux * end + nx, b.y + uy * end + ny),
                       corner(b.x + ux * end - nx, b.y + uy * end - ny),
                       corner(a.x - ux * start - nx, a.y - uy * start - ny)};
  outline[4] = outline[0];
  // The polygon call closes the shape itself and takes four points; the outline needs the first
  // one repeated as a fifth.
  if (GpathS.fill) XFillPolygon(s->display, d, gc, outline, 4, Complex, CoordModeOrigin);
  XDrawLines(s->display, d, gc, outline, 5, CoordModeOrigin);
}

// The figure, the rubber segment to `to` and the closing preview from it.
void redraw(ICgraphicsState *s, const XPoint *to, bool preview) {
  // Copying the clean frame wipes the previous rubber band. The drawing is then built on the
  // overlay and reaches the window in one copy at the end, so no half-drawn state shows.
  XCopyArea(s->display, s->frame, s->overlay, s->color_gc[1], 0, 0, s->width, s->height, 0, 0);
  std::vector<XPoint> line;
  for (const PathPoint &p : GpathS.points) line.push_back({p.wx, p.wy});
  const size_t picked = line.size();
  if (to) line.push_back(*to);
  // Previews the closing with a bend halfway across. With the first point at x 100 and the pointer
  // at x 200, the line runs level to 150, then to the first point's height, then to the point.
  if (to && preview && picked >= 2) {
    const XPoint first = line.front();
    const short mean = static_cast<short>((first.x + to->x) / 2);
    line.push_back({mean, to->y});
    line.push_back({mean, first.y});
    line.push_back(first);
  }
  GC gc = s->color_gc[GpathS.color];
  if (GpathS.boundary || GpathS.width <= 0) {
    // A single point has no line to draw.
    if (line.size() > 1) XDrawLines(s->display, s->overlay, gc, line.data(), static_cast<int>(line.size()), CoordModeOrigin);
  } else {
    const double h = GpathS.half_width;
    for (size_t i = 1; i < line.size(); ++i) {
      const bool axis = line[i].x == line[i - 1].x || line[i].y == line[i - 1].y;
      // Segment i ends at point i, so from the count of picked points on, the segments belong to
      // the pointer or the closing preview.
      const bool rubber = i >= picked;
      double start = 0, end = 0;
      // Without flush each end reaches out by half the width, which fills the corners between
      // segments. With flush only the inner joints of picked level or upright segments are
      // covered, and the ends of the path stay where they were picked.
      if (!GpathS.flush)
        start = end = h;
      else if (axis && i > 1 && !rubber)
        start = h;  // covers the joint with the segment before
      draw_segment(s, gc, s->overlay, line[i - 1], line[i], start, end);
    }
  }
  XCopyArea(s->display, s->overlay, s->drawing_window, s->color_gc[1], 0, 0, s->width, s->height, 0, 0);
}

// The closing of the figure after a double click at (px, py).
void close_figure(int px, int py) {
  // Copies and not references, since add_point may move the stored points.
  const PathPoint first = GpathS.points.front(), last = GpathS.points.back();
  if ((last.wx != first.wx || last.wy != first.wy) && GpathS.angle != ALL_ANGLES) {
    int cx = first.wx, cy = first.wy;
    const bool snap = GpathS.snap;
    // Snapping is off for this test, because the first point must be judged where it stands; a
    // move to the grid would look like a broken angle rule.
    GpathS.snap = false;
    constrain(cx, cy, px, py);
    GpathS.snap = snap;
    // The first point would have to move to obey the rule, so a straight closing edge is not
    // allowed and two points form a bend. With the last point at (200,300), px 200 and the first
    // at (100,100), they are (150,300) and (150,100).
    if (cx != first.wx || cy != first.wy) {
      const int mean = (first.wx + px) / 2;
      add_point(point_at(mean, last.wy));
      add_point(point_at(mean, first.wy));
    }
  }
  add_point(first);
}

// Parses the words after the figure; the prompt, or null after an error.
int parse_options(int argc, const char **argv, int from, std::string &prompt) {
  ICgraphicsState *s = ICgraphicsState_get();
  // Kept until the loop ends, so that the two options may come in either order.
  const char *color = nullptr, *stipple = nullptr;
  for (int i = from; i < argc; ++i) {
    const char *w = argv[i];
    // Most options match by their first four characters in any case. A word that matches none
    // becomes the prompt, and the last such word wins.
    if (Ystrnicmp(w, "-manhattan", 4) == 0) {
      GpathS.angle = MANHATTAN;
    } else if (Ystrnicmp(w, "-45", 4) == 0) {
      GpathS.angle = DIAGONAL;
    } else if (Ystrnicmp(w, "-all_angles", 4) == 0) {
      GpathS.angle = ALL_ANGLES;
    } else if (Ystrnicmp(w, "-color", 4) == 0) {
      if (++i >= argc) return fail("not enough arguments to color argument.\n");
      color = argv[i];
    } else if (Ystrnicmp(w, "-stipple", 4) == 0) {
      if (++i >= argc) return fail("not enough arguments to stipple argument.\n");
      stipple = argv[i];
    } else if (Ystrnicmp(w, "-flush", 4) == 0) {
      GpathS.flush = true;
    } else if (Ystrnicmp(w, "-plus", 4) == 0) {
      GpathS.flush = false;
    } else if (Ystrnicmp(w, "-fill", 4) == 0) {
      GpathS.fill = true;
    } else if (Ystrnicmp(w, "-autoclose", 4) == 0) {
      GpathS.autoclose = true;
    } else if (Ystricmp(w, "-grid") == 0) {
      if (++i >= argc) return fail("Missing grid info to -grid option.\n");
      double g[4];
      char extra;
      // The extra %c finds anything after the fourth number, so a result of exactly 4 means four
      // numbers and nothing more but blanks.
      if (sscanf(argv[i], "%lf %lf %lf %lf %c", &g[0], &g[1], &g[2], &g[3], &extra) != 4)
        return fail("Improper grid specified.\n");
      // The script gives user units, while the grid works in world units.
      for (double &v : g) v *= s->user_scale;
      const double xp = std::max(g[0], 0.0), yp = std::max(g[2], 0.0);
      // "-grid {0 0 0 0}" switches off the snapping kept from an earlier call.
      GpathS.snap = xp > 0 || yp > 0;
      if (GpathS.snap) {
        _Ygrid_setx(&GpathS.grid, xp, g[1]);
        _Ygrid_sety(&GpathS.grid, yp, g[3]);
      }
    } else {
      prompt = w;
    }
  }
  if (color) {
    // A name such as "red" reads as 0, outside the range, and so goes to ICcolor_add. The stipple
    // counts only on that way, where it also turns filling on.
    const int number = atoi(color);
    if (number >= 1 && number <= s->color_count) {
      GpathS.color = number;
    } else {
      const int index = ICcolor_add(color, stipple, -1, 1);
      if (index <= 0) return TCL_ERROR;
      GpathS.color = index;
      if (stipple) GpathS.fill = true;
    }
  }
  return TCL_OK;
}

}  // namespace

// icpickpath only checks that this pointer is present and then works on GpathS directly.
ClientData ICpickpath_record() { return &GpathS; }

int icpickpath(ClientData data, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2 || ICis_help(argc, argv)) {
    show_help();
    return TCL_ERROR;
  }
  if (!data) return fail("No client data present.  Please report.\n");
  ICgraphicsState *s = ICgraphicsState_get();
  GpathS.angle = ALL_ANGLES;
  int from = 2;
  if (Ystrnicmp(argv[1], "boundary", 4) == 0) {
    GpathS.boundary = true;
  } else if (Ystricmp(argv[1], "path") == 0) {
    if (argc < 3) return fail("path width missing\n");
    GpathS.boundary = false;
    GpathS.width = atof(argv[2]) * s->user_scale;
    // A width of 10 world units at scale 0.5 gives 2.5, cut to 2. The minimum of 1 keeps a thin
    // path visible as an outline.
    GpathS.half_width = std::max(1, static_cast<int>(trunc(GpathS.width * s->scale * 0.5)));
    from = 3;
  } else {
    Ymessage_print2(YMSG_ERROR, "icpickpath", "unknown option:%s\n", argv[1]);
    return TCL_ERROR;
  }
  std::string prompt = "Pick or enter a starting point:";
  if (parse_options(argc, argv, from, prompt) != TCL_OK) return TCL_ERROR;
  if (!s->frame || !s->drawing_window) return fail("No drawing window.\n");
  GpathS.points.clear();

  ICmessage(prompt.c_str());
  double x, y;
  bool picking = ICGetPt(&x, &y) == 0;
  if (picking) {
    // Snapped in world units first; the window position is then derived from the snapped point, so
    // both forms agree.
    if (GpathS.snap) x = _Ygridx(&GpathS.grid, x), y = _Ygridy(&GpathS.grid, y);
    short wx, wy;
    ICworld_to_window(x, y, &wx, &wy);
    add_point({wx, wy, x, y});
    redraw(s, nullptr, false);
  }
  Tk_Window canvas = Tk_IdToWindow(s->display, s->drawing_window);
  // Installed after the first point is in, so that picking it does not queue events here and the
  // loop always has a last point to measure from.
  if (canvas) Tk_CreateEventHandler(canvas, ButtonPressMask | PointerMotionMask, record_event, nullptr);
  Time last_motion = 0;
  // Cleared before the loop, which runs until a double click or until something handled by
  // Tcl_DoOneEvent sets it.
  s->pick_result = 0;
  while (picking && canvas && !s->pick_result) {
    if (GpendingS.empty()) {
      // Waits for the next event and runs its handlers, record_event among them; other handlers
      // and scripts can run here too.
      Tcl_DoOneEvent(TCL_ALL_EVENTS);
      continue;
    }
    const XEvent event = GpendingS.front();
    GpendingS.erase(GpendingS.begin());
    // Valid only until add_point is called below, which may move the points.
    const PathPoint &last = GpathS.points.back();
    if (event.type == MotionNotify) {
      if (event.xmotion.time - last_motion < kMotionInterval) continue;
      last_motion = event.xmotion.time;
      int mx = event.xmotion.x, my = event.xmotion.y;
      constrain(mx, my, last.wx, last.wy);
      const XPoint to{static_cast<short>(mx), static_cast<short>(my)};
      redraw(s, &to, GpathS.autoclose);
      const PathPoint at = point_at(mx, my);
      if (s->interp) ICshow_position(s->interp, at.x, at.y);
      // The position display may leave something in the result, which must not mix with the answer
      // of the pick.
      if (s->interp) Tcl_ResetResult(s->interp);
      XFlush(s->display);
      continue;
    }
    int px = event.xbutton.x, py = event.xbutton.y;
    constrain(px, py, last.wx, last.wy);
    // The time is stored as an int and may be negative there. Going through unsigned keeps a wider
    // Time from extending the sign, which would spoil the difference.
    const Time previous = static_cast<Time>(static_cast<unsigned>(s->last_event_time));
    s->last_event_time = static_cast<int>(event.xbutton.time);
    if (event.xbutton.time - previous >= kDoubleClick) {
      // The point as drawn: the constrained (and snapped) window position.
      add_point(point_at(px, py));
      redraw(s, nullptr, false);
    } else {
      // The first click of the pair has already added its point, so the second adds none and
      // serves only to close the figure.
      picking = false;
      if (GpathS.autoclose) close_figure(px, py);
      redraw(s, nullptr, false);
    }
  }
  if (canvas) Tk_DeleteEventHandler(canvas, ButtonPressMask | PointerMotionMask, record_event, nullptr);
  // Drops events left over when the loop ended, so that the next pick does not start with them.
  GpendingS.clear();
  std::string result;
  for (const PathPoint &p : GpathS.points) {
    char text[128];
    // Back from world to user units, the reverse of the scaling applied to the width and the grid.
    snprintf(text, sizeof text, "%.*f %.*f", s->precision, p.x / s->user_scale, s->precision, p.y / s->user_scale);
    Tk_transcript("(%s)", text);
    result += (result.empty() ? "" : " ") + std::string(text);
  }
  // A flat list "x1 y1 x2 y2" in picking order; empty, and still TCL_OK, when no starting point
  // was picked.
  Tcl_SetObjResult(interp, Tcl_NewStringObj(result.c_str(), -1));
  return TCL_OK;
}
