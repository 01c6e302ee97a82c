// The text that describes one GDS element to a script: its layer, kind,
// properties and points, as a raw point list or as the rectangles and
// polygons it covers, in user or database units.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "gds_query.h"
#include "yhash.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

// Turns one GDS element into text and appends it to the interpreter's result as list elements.
// gds_out_obj builds a lead (structure name, identity) and a prefix (layer, datatype and, when
// verbose, kind and properties), then chooses the plain point list, a box, or one description per
// path segment. Coordinates go through gds_scale_string, where the raw flag chooses between
// database units and the user-unit scaling. Point arrays count from 1 throughout.
constexpr double kTolerance = 0.00001;

// The description being made: coordinates follow one another (mode 2) or
// fill the "%s %s %s %s %s" line of a rectangle (mode 0).
struct Line {
  std::string text;
  int raw;
  void value(double v, int mode) {
    char buffer[80];
    text += gds_scale_string(buffer, v, mode, raw);
  }
  void point(double x, double y) {
    value(x, 2);
    value(y, 2);
  }
  // The separating space is written here because mode 0 adds none in raw form. Callers pass the
  // lower left corner first.
  void box(const std::string &prefix, double x1, double y1, double x2, double y2) {
    text += prefix;
    char buffer[80];
    for (double v : {x1, y1, x2, y2}) {
      text += ' ';
      text += gds_scale_string(buffer, v, 0, raw);
    }
  }
};

// Appends two groups, attributes then properties. Each is written as {} when absent, so a script
// finds them at the same places in the description.
void text_parts(std::string &out, const gds_element *e) {
  char buffer[200];
  if (e->flags & GDS_HAS_TEXT_ATTRIBUTES) {
    const gds_text_attributes *a = e->attributes;
    snprintf(buffer, sizeof buffer, " {PRESENT %d STRANS %d ANGLE %4.6f MAG %4.6f}", a->presentation, a->strans,
             a->angle, a->magnification);
    out += buffer;
  } else {
    out += " {}";
  }
  if (e->has_properties) gds_append_property_text(out, e);
  else out += " {}";
}

std::string prefix_of(const gds_element *e, int flags) {
  // The layer table's numbers win over those stored in the element, which serve when its entry
  // index finds nothing.
  const gds_layer_entry *entry = gds_index2gds(e->entry);
  int layer = entry ? entry->layer : e->layer, datatype = entry ? entry->datatype : e->datatype;
  std::string out = std::to_string(layer) + ":" + std::to_string(datatype);
  if (!(flags & GDS_OUT_VERBOSE)) return out;
  out += ' ';
  out += gds_kind_name(e->kind);
  out += ' ';
  Tcl_DString part;
  Tcl_DStringInit(&part);
  // A text shows its string where other kinds show their properties. Appending it as a list
  // element quotes it, so a string with spaces stays one word.
  if (e->kind == GDS_TEXT) {
    const char *s = gds_element_string(e);
    Tcl_DStringAppendElement(&part, s ? s : "");
  } else if (e->has_properties) {
    gds_append_properties(&part, gds_element_properties(e));
  } else {
    Tcl_DStringAppend(&part, "{}", 2);
  }
  out += Tcl_DStringValue(&part);
  Tcl_DStringFree(&part);
  if (e->kind == GDS_PATH) {
    char buffer[80];
    out += gds_scale_string(buffer, e->width, 2, flags & GDS_OUT_RAW);
  }
  return out;
}

// An edge fails when both its x and its y change by at least the tolerance, so an edge of zero
// length passes.
bool axis_parallel_edges(const gds_element *e) {
  gds_points p(e);
  for (int i = 1; i < e->count; ++i)
    if (std::fabs(p.x[i + 1] - p.x[i]) >= kTolerance && std::fabs(p.y[i + 1] - p.y[i]) >= kTolerance)
      return false;
  return true;
}

// One description per segment of a path in shape form.
void path_shapes(Tcl_Interp *interp, const gds_element *e, const std::string &lead, const std::string &prefix,
                 int raw) {
  double h = e->width / 2;  // integer division, as the widths are whole
  int n = e->count;
  gds_points p(e);
  auto emit = [&](Line &line) { Tcl_AppendElement(interp, line.text.c_str()); };
  // A single point, or two that coincide, has no direction, so it becomes a square centred on the
  // point: h = 5 at (100,200) gives 95 195 105 205.
  if (n == 1 || (n == 2 && std::fabs(p.x[1] - p.x[2]) < kTolerance && std::fabs(p.y[1] - p.y[2]) < kTolerance)) {
    Line line{lead, raw};
    line.box(prefix, p.x[1] - h, p.y[1] - h, p.x[1] + h, p.y[1] + h);
    emit(line);
    return;
  }
  // Path type 0 ends flush with its end points. With other types the first and last segments are
  // lengthened by h at both ends, as inner segments are in either case.
  bool flush = (e->flags & GDS_PATHTYPE_MASK) == 0;
  for (int i = 2; i <= n; ++i) {
    double xa = p.x[i - 1], ya = p.y[i - 1], xb = p.x[i], yb = p.y[i];
    Line line{lead, raw};
    if (flush && (i == 2 || i == n)) {
      // The first of several segments runs h past its far point to fill the corner. With h = 5,
      // the path (0,0) (100,0) (100,50) gives 0 -5 105 5 and then 95 0 105 50.
      bool extend = i == 2 && i != n;
      if (std::fabs(xa - xb) < kTolerance) {
        if (extend) yb += yb > ya ? h : -h;
        line.box(prefix, xa - h, std::min(ya, yb), xb + h, std::max(ya, yb));
      } else if (std::fabs(ya - yb) < kTolerance) {
        if (extend) xb += xb > xa ? h : -h;
        line.box(prefix, std::min(xa, xb), ya - h, std::max(xa, xb), yb + h);
      } else {
        // (sn, -cs) is a step of length h at right angles to the segment. From (0,0) to (30,40)
        // with h = 5, sn = 4 and cs = 3, so the corners are (4,-3), (-4,3), (26,43) and (34,37).
        double theta = std::atan2(yb - ya, xb - xa), sn = h * std::sin(theta), cs = h * std::cos(theta);
        line.text += prefix;
        line.point(xa + sn, ya - cs);
        line.point(xa - sn, ya + cs);
        line.point(xb - sn, yb + cs);
        line.point(xb + sn, yb - cs);
      }
    } else if (xa == xb || ya == yb) {
      // Ordering the ends first lets one expression grow the box by h on all four sides, covering
      // both the width and the lengthening, whichever way the segment runs.
      if (xa > xb) std::swap(xa, xb);
      if (ya > yb) std::swap(ya, yb);
      line.box(prefix, xa - h, ya - h, xb + h, yb + h);
    } else {
      // Same corners as the flush case, but moved back by (cs, sn) at the start and forward by it
      // at the end, which lengthens the segment by h each way.
      double theta = std::atan2(yb - ya, xb - xa), sn = h * std::sin(theta), cs = h * std::cos(theta);
      line.text += prefix;
      line.point(xa + sn - cs, ya - cs - sn);
      line.point(xa - sn - cs, ya + cs - sn);
      line.point(xb - sn + cs, yb + cs + sn);
      line.point(xb + sn + cs, yb - cs + sn);
    }
    emit(line);
  }
}

}  // namespace

// Writes a list of lists such as {{PROP 1 abc} {PROP 2 def}}, and {} for a null chain. A property
// without a value shows the name filed for its attribute number, or nothing when there is none.
void gds_append_properties(Tcl_DString *out, const gds_property *p) {
  Tcl_DStringAppend(out, "{", 1);
  char buffer[64];
  for (bool first = true; p; p = p->next, first = false) {
    const char *value = p->value ? p->value : gds_builtin_prop(p->attribute, buffer);
    std::string one = std::string(first ? "" : " ") + "{PROP " + std::to_string(p->attribute) + " " + value + "}";
    Tcl_DStringAppend(out, one.c_str(), static_cast<int>(one.size()));
  }
  Tcl_DStringAppend(out, "}", 1);
}

// Adds nothing at all for an element without properties; a caller that needs a placeholder writes
// it itself, as text_parts does.
void gds_append_property_text(std::string &line, const gds_element *e) {
  if (!e->has_properties) return;
  Tcl_DString props;
  Tcl_DStringInit(&props);
  gds_append_properties(&props, gds_element_properties(e));
  line += ' ';
  line += Tcl_DStringValue(&props);
  Tcl_DStringFree(&props);
}

// In raw form the mode bits add characters round the whole number: 2 a leading space, 4 a trailing
// space, 8 a newline. The result lives in the caller's buffer, so it must be used before that
// buffer is filled again.
char *gds_scale_string(char *buffer, double value, int mode, int raw) {
  if (!raw) return Yscale_out_string(buffer, value, mode);
  int n = snprintf(buffer, 64, (mode & 2) ? " %.0f" : "%.0f", IC2GDS(value));
  if (mode & 4) buffer[n++] = ' ';
  if (mode & 8) buffer[n++] = '\n';
  buffer[n] = '\0';
  return buffer;
}

const char *gds_kind_name(int kind) {
  // The table is indexed by distance from GDS_BOUNDARY, so its order must follow the kind
  // constants.
  static const char *const kNames[] = {"BOUN", "PATH", "SREF", "AREF", "TEXT"};
  if (kind >= GDS_BOUNDARY && kind <= GDS_TEXT) return kNames[kind - GDS_BOUNDARY];
  // An unknown kind is returned in a shared buffer that the next unknown kind overwrites; copy it
  // before calling again.
  static char number[16];
  snprintf(number, sizeof number, "%d", kind);
  return number;
}

void gds_out_obj(Tcl_Interp *interp, gds_element *e, Tcl_DString *work, int flags) {
  Tcl_DStringSetLength(work, 0);
  int raw = flags & GDS_OUT_RAW;
  std::string lead;
  if ((flags & GDS_OUT_STRUCT) && e->structure) lead += std::string("STRUCT ") + e->structure->name + " ";
  if (flags & GDS_OUT_ID) {
    // The identity is the element's address in decimal. It is also filed in the library's
    // object_ids table, which is made on first use.
    lead += "ID " + std::to_string(reinterpret_cast<long>(e)) + " ";
    gds_library *lib = gds_init();
    if (!lib->object_ids) lib->object_ids = Yhash_init_pointer(64);
    Yhash_insert(lib->object_ids, e, e);
  }
  std::string prefix = prefix_of(e, flags);
  gds_points p(e);
  auto emit = [&](const std::string &text) { Tcl_AppendElement(interp, text.c_str()); };
  auto point_form = [&](bool text_parts_too) {
    Line line{lead + prefix, raw};
    for (int i = 1; i <= e->count; ++i) line.point(p.x[i], p.y[i]);
    if (text_parts_too) text_parts(line.text, e);
    emit(line.text);
  };
  if (!(flags & GDS_OUT_SHAPES)) {
    point_form(e->kind == GDS_TEXT);
    return;
  }
  // One point, whatever the kind, is written as a box whose two corners coincide.
  if (e->count == 1) {
    Line line{lead, raw};
    line.box(prefix, p.x[1], p.y[1], p.x[1], p.y[1]);
    if (e->kind == GDS_TEXT) text_parts(line.text, e);
    emit(line.text);
    return;
  }
  switch (e->kind) {
    case GDS_BOUNDARY:
      if (e->count < 3) {
        Ymessage_print2(YMSG_ERROR, "gds_out_obj", "BOUNDARY must have at least 3 points.\n");
        return;
      }
      // Five points qualify when the closed flag is set, the last then repeating the first.
      // Anything else falls through to the point list.
      if ((flags & GDS_OUT_RECTANGLES) && (e->count == 4 || (e->count == 5 && (e->flags & GDS_CLOSED))) &&
          axis_parallel_edges(e)) {
        Line line{lead, raw};
        // Points 1 and 3 are opposite corners, so their minima and maxima give the box for either
        // direction and any starting corner.
        line.box(prefix, std::min(p.x[1], p.x[3]), std::min(p.y[1], p.y[3]), std::max(p.x[1], p.x[3]),
                 std::max(p.y[1], p.y[3]));
        emit(line.text);
        return;
      }
      point_form(false);
      return;
    case GDS_PATH:
      path_shapes(interp, e, lead, prefix, raw);
      return;
    default:
      return;  // a text of several points, a reference: nothing
  }
}
