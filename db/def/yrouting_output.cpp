// Routing store: the objects of a net group as routing-file lines or as DEF
// wiring segments.
#include <cmath>
#include <cstring>

#include "netlist.h"
#include "rules.h"
#include "ymessage.h"
#include "yrouting.h"

namespace {

constexpr double kWireSame = 1e-6;  // star compression of wire points
constexpr double kRectSame = 1e-5;  // star compression of rectangle corners

struct Output {
  FILE *file;
  int net;
  int flags;
  double ox, oy;       // written coordinates are relative to this offset
  int first;           // nothing of the net written yet: the header comes first
  const char *header;
  int first_segment;   // DEF form: the next segment is the net's first

  bool def() const { return flags & YROUTING_WR_DEF; }

  // Called once an object is sure to be written: a header with nothing
  // after it would leave the wiring statement empty.
  void start() {
    if (!first) return;
    if (header) fputs(header, file);
    first = 0;
    first_segment = 1;
  }

  double at_x(double x) const { return snap(x - ox); }
  double at_y(double y) const { return snap(y - oy); }
  double snap(double v) const { return flags & YROUTING_WR_SNAP ? Yscale_remove_epsilon(v) : v; }

  // "\t%s" for the first DEF segment, "\tNEW %s" for the later ones.
  void begin_segment(const char *layer) {
    start();
    fprintf(file, first_segment ? "\t%s" : "\tNEW %s", layer);
    first_segment = 0;
  }
};

const char *layer_name(int id) {
  const char *name = id >= 1 ? _Yreadpar_id2layer(id, 0) : nullptr;
  return name ? name : "NONE";
}

// The points of a wire, broken into lines of about 80 characters; count is
// the width of what the line holds already.  After each point comes its
// extension, when the form carries one, and the closing parenthesis.
void write_points(const Output &out, const RoutingObject *object, int count, bool extensions) {
  const RoutingWire &w = object->wire;
  for (int i = 1; i <= w.count; ++i) {
    if (count > 80) {
      fputc('\n', out.file);
      count = 0;
    }
    double x = out.at_x(w.x[i]), y = out.at_y(w.y[i]);
    fputs(" (", out.file);
    if (i > 1 && std::fabs(x - out.at_x(w.x[i - 1])) <= kWireSame) {
      fputs(" * ", out.file);
      Yscale_out_fp(out.file, y, 0);
    } else if (i > 1 && std::fabs(y - out.at_y(w.y[i - 1])) <= kWireSame) {
      Yscale_out_fp(out.file, x, YSCALE_BLANK_BEFORE);
      fputs(" *", out.file);
    } else {
      Yscale_out_fp(out.file, x, YSCALE_BLANK_BEFORE);
      Yscale_out_fp(out.file, y, YSCALE_BLANK_BEFORE);
    }
    if (extensions) Yscale_out_fp(out.file, Yrouting_wire_point_ext(object, i), YSCALE_BLANK_BEFORE);
    fputs(" )", out.file);
    count += 16;
  }
  fputc('\n', out.file);
}

void output_wire(Output &out, const RoutingObject *object) {
  const RoutingWire &w = object->wire;
  if (w.count < 1) return;  // no geometry, and no statement can hold it
  // A wire left without a layer by a reading error has no special form, and
  // a single point draws no segment (the DEF readers leave one after a via).
  if (out.def() && (out.flags & YROUTING_WR_SPECIAL) && (w.layer < 1 || w.count < 2)) return;
  const char *layer = layer_name(w.layer);
  // A wire whose points end differently carries each point's extension
  // (in the routing file as a flush wire, so that every point says its own).
  const bool own_ends = w.ext != nullptr;
  if (out.def()) {
    out.begin_segment(layer);
  } else {
    out.start();
    fprintf(out.file, "\tCLF %s %s", layer, object->flags & YROUTING_EXTENSION && !own_ends ? "+" : "-");
    if (object->flags & YROUTING_ATTRIBUTES) {
      char words[64];
      fprintf(out.file, " %s", Ynetlist_route_attributes(object->flags, words));
    }
  }
  int count = 20;
  if (out.def() && (out.flags & YROUTING_WR_SPECIAL)) {
    const double width = w.width != -1.0 ? w.width : Yreadpar_width(layer);
    char text[64];
    fprintf(out.file, " %s", Yscale_out_string(text, width, 0));
    write_points(out, object, count, true);
    return;
  }
  if (w.width != -1.0) {
    char width[64], text[80];
    snprintf(text, sizeof text, " WIDTH %s", Yscale_out_string(width, w.width, 0));
    fputs(text, out.file);
    count = static_cast<int>(strlen(text));
  }
  // Plain DEF wiring ends flush where a point says 0; the routing file's
  // points carry their extension only when they differ.
  const bool extended = object->flags & YROUTING_EXTENSION;
  write_points(out, object, count, own_ends || (out.def() && !extended));
}

// The corners of a rectangle, ordered; false (with the message) when the
// object does not hold exactly two points.
bool rect_corners(const Output &out, const RoutingWire &w, const char *routine, double c[4]) {
  if (w.count != 2) {
    Ymessage_print2(YMSG_ERROR, routine, "Unexpected number of points\n");
    return false;
  }
  double x1 = out.at_x(w.x[1]), y1 = out.at_y(w.y[1]);
  double x2 = out.at_x(w.x[2]), y2 = out.at_y(w.y[2]);
  c[0] = std::fmin(x1, x2);
  c[1] = std::fmin(y1, y2);
  c[2] = std::fmax(x1, x2);
  c[3] = std::fmax(y1, y2);
  return true;
}

// "( x1 y1 ) ( x2 y2 )" with a star for a second coordinate equal to the
// first (y only when x was written); ext is the DEF extension text.
void write_corners(FILE *file, double x1, double y1, double x2, double y2, const char *ext) {
  fputs("( ", file);
  Yscale_out_fp(file, x1, YSCALE_BLANK_AFTER);
  Yscale_out_fp(file, y1, YSCALE_BLANK_AFTER);
  fprintf(file, "%s) ( ", ext);
  bool x_star = std::fabs(x2 - x1) < kRectSame;
  if (x_star) fputs("* ", file);
  else Yscale_out_fp(file, x2, YSCALE_BLANK_AFTER);
  if (!x_star && std::fabs(y2 - y1) < kRectSame) fputs("* ", file);
  else Yscale_out_fp(file, y2, YSCALE_BLANK_AFTER);
  fprintf(file, "%s)\n", ext);
}

void output_rect(Output &out, const RoutingObject *object) {
  double c[4];
  if (!rect_corners(out, object->wire, "output_wire_rect", c)) return;
  out.start();
  fprintf(out.file, "\tRECT %s", layer_name(object->wire.layer));
  if (object->flags & YROUTING_ATTRIBUTES) {
    char words[64];
    fprintf(out.file, " %s", Ynetlist_route_attributes(object->flags, words));
  }
  fputc(' ', out.file);
  write_corners(out.file, c[0], c[1], c[2], c[3], "");
}

// One DEF segment of width w from (x1, y1) to (x2, y2).
void def_segment(Output &out, const char *layer, double w, double x1, double y1, double x2,
                 double y2) {
  char width[64];
  out.begin_segment(layer);
  fprintf(out.file, " %s ", Yscale_out_string(width, w, 0));
  write_corners(out.file, x1, y1, x2, y2, "0 ");
}

// A rectangle as one or two DEF segments of a width DEF can carry.
void output_def_rect(Output &out, const RoutingObject *object) {
  double c[4];
  if (!rect_corners(out, object->wire, "output_def_wire_rect", c)) return;
  const double X1 = c[0], Y1 = c[1], X2 = c[2], Y2 = c[3];
  const double dx = X2 - X1, dy = Y2 - Y1;
  const char *layer = layer_name(object->wire.layer);
  const double W = Yreadpar_width(layer);
  if (std::fabs(dx - W) < kRectSame) {
    def_segment(out, layer, W, (X1 + X2) / 2, Y1, (X1 + X2) / 2, Y2);
    return;
  }
  if (std::fabs(dy - W) < kRectSame) {
    def_segment(out, layer, W, X1, (Y1 + Y2) / 2, X2, (Y1 + Y2) / 2);
    return;
  }
  // Two units of the file being written: a segment of that width has its
  // centre on the file's grid.
  const double m = 2 * Yscale_get();
  int n;
  bool vertical;  // the width is dx: segments run along y
  if (dx >= m && dy >= m) vertical = dx <= dy;
  else if (Yscale_integer(dx / m, &n)) vertical = true;
  else if (Yscale_integer(dy / m, &n)) vertical = false;
  else if (dx >= m) vertical = true;
  else if (dy >= m) vertical = false;
  else {
    char a[64], b[64], d[64], e[64];
    Ymessage_print2(YMSG_WARNING, "output_def_wire_rect",
                    "geometry @ (%s %s) (%s %s)\n\ton layer:%s net:%d can't be represented in DEF.\n",
                    Yscale_out_string(a, X1, 0), Yscale_out_string(b, Y1, 0),
                    Yscale_out_string(d, X2, 0), Yscale_out_string(e, Y2, 0), layer, out.net);
    return;
  }
  const double s = vertical ? dx : dy;
  if (Yscale_integer(s / m, &n)) {
    if (vertical) def_segment(out, layer, s, (X1 + X2) / 2, Y1, (X1 + X2) / 2, Y2);
    else def_segment(out, layer, s, X1, (Y1 + Y2) / 2, X2, (Y1 + Y2) / 2);
    return;
  }
  // Two segments of a representable width along the low and high edges.
  const double I = m * std::floor(s / m);
  if (vertical) {
    def_segment(out, layer, I, X1 + I / 2, Y1, X1 + I / 2, Y2);
    def_segment(out, layer, I, X2 - I / 2, Y1, X2 - I / 2, Y2);
  } else {
    def_segment(out, layer, I, X1, Y1 + I / 2, X2, Y1 + I / 2);
    def_segment(out, layer, I, X1, Y2 - I / 2, X2, Y2 - I / 2);
  }
}

void output_via(Output &out, const RoutingObject *object) {
  const RoutingVia &v = object->via;
  int l1 = 0, l2 = 0;
  if (!v.name || !_Yreadpar_vianame2layers(v.name, &l1, &l2, 0)) {
    Ymessage_print2(YMSG_ERROR, out.def() ? "output_def_via" : "output_via",
                    "Problem with referencing via layers for via:%s\n", v.name ? v.name : "");
    return;
  }
  if (out.def()) {
    const char *layer = _Yreadpar_id2layer(l1, 0);
    char width[64];
    double w = layer ? Yreadpar_width(layer) : 1.0;
    out.begin_segment(layer ? layer : "NONE");
    fprintf(out.file, " %s ( ", Yscale_out_string(width, w, 0));
    Yscale_out_fp(out.file, out.at_x(v.x), YSCALE_BLANK_AFTER);
    Yscale_out_fp(out.file, out.at_y(v.y), YSCALE_BLANK_AFTER);
    fprintf(out.file, "0 ) %s\n", v.name);
    return;
  }
  out.start();
  fprintf(out.file, "\tVIA %s ( ", v.name);
  Yscale_out_fp(out.file, out.at_x(v.x), YSCALE_BLANK_AFTER);
  Yscale_out_fp(out.file, out.at_y(v.y), YSCALE_BLANK_AFTER);
  fputc(')', out.file);
  if ((object->flags & 7) == YROUTING_VIA_ARRAY) fprintf(out.file, " ARRAY %d %d", v.columns, v.rows);
  if (v.orient) fprintf(out.file, " ORIENT %d\n", v.orient);
  else fputc('\n', out.file);
}

}  // namespace

int Yrouting_output_objects(FILE *file, int net, RoutingGroup *group, int flags, double offset_x,
                            double offset_y, int first, const char *header) {
  if (!file || !group) return first;
  Output out{file, net, flags, offset_x, offset_y, first, header, 0};
  for (const RoutingObject *object = group->objects; object; object = object->next) {
    const int shape = object->flags & YROUTING_SHAPE_MASK;
    // A feed or keepout rectangle is written as a RECT with its attribute
    // word in the routing file, which the constraints and the DEF wiring
    // readers read back; plain DEF wiring has no form for it.
    const bool marked_rect = !out.def() && (shape & 3) == 0 && (shape & (YROUTING_FEED | YROUTING_KEEPOUT));
    const int kind = marked_rect ? YROUTING_RECT : shape & 3;
    if (kind == 0) {
      Ymessage_print2(YMSG_ERROR, "Yrouting_write", "Unknown object type:%d\n", shape);
      continue;
    }
    switch (kind) {
      case YROUTING_WIRE: output_wire(out, object); break;
      case YROUTING_RECT: out.def() ? output_def_rect(out, object) : output_rect(out, object); break;
      default: output_via(out, object); break;
    }
  }
  return out.first;
}
