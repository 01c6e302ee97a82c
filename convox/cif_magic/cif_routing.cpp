// The routing store written as CIF: one symbol of boxes (the wire
// segments, rectangles and the rectangles of vias), net by net, placed once
// at the end.  The symbol's numbers are internal units; its DS scale turns
// them into CIF's hundredths of a micron, so that other tools read the
// layout at its size.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>

#include "cif_magic.h"
#include "rules.h"
#include "ymessage.h"
#include "yrouting.h"
#include "ysafefile.h"
#include "ystructure.h"
#include "ytrans.h"

namespace {

constexpr int kAdjustOff = 0x2, kFirst = 0x4, kGlobal = 0x8;

// Halves go up for every value above -16777215.
long round_up_half(double v) { return static_cast<long>(v + 0.5 + 16777215.0) - 16777215L; }

// The DS scale a/b that makes internal units hundredths of a micron.
void cif_scale(long *a, long *b) {
  double per_micron = Yscale_get();
  // Scales finer than a thousandth of a unit per micron are kept to that.
  long units = std::lround(per_micron * 1000.0), hundred = 100000;
  if (units <= 0) units = hundred;
  long g = std::gcd(units, hundred);
  *a = hundred / g;
  *b = units / g;
}

struct RoutingCif {
  double ox = 0, oy = 0;
  int failed = 0;

  void box(int layer, double x1, double y1, double x2, double y2) {
    CifBox b{round_up_half(x1 - ox), round_up_half(y1 - oy), round_up_half(x2 - ox), round_up_half(y2 - oy)};
    if (b.x1 == b.x2 || b.y1 == b.y2) return;
    if (b.x1 > b.x2) std::swap(b.x1, b.x2);
    if (b.y1 > b.y2) std::swap(b.y1, b.y2);
    failed |= Cif_WriteBox(layer, b);
  }

  void rect(const RoutingObject *o) {
    const RoutingWire &w = o->wire;
    if (w.x[1] == w.x[2]) return;
    if (w.x[1] > w.x[2]) Ymessage_print2(YMSG_ERROR, "output_cif_rect", "Bad x rect co-ords\n");
    if (w.y[1] == w.y[2]) return;
    if (w.y[1] > w.y[2]) Ymessage_print2(YMSG_ERROR, "output_cif_rect", "Bad y rect co-ords\n");
    box(w.layer, w.x[1], w.y[1], w.x[2], w.y[2]);
  }

  // A path as one box per segment: the wire's width across it, each end
  // of the path reaching out by its extension.
  void path(const RoutingObject *o) {
    const RoutingWire &w = o->wire;
    double h = w.width > 0 ? w.width / 2 : Yreadpar_width(Yreadpar_id2layer(w.layer)) / 2;
    bool extended = (o->flags & YROUTING_SHAPE_MASK & ~YROUTING_ATTRIBUTES) == YROUTING_WIRE_EXT;
    for (int i = 1; i < w.count; ++i) {
      double ea = w.ext ? Yrouting_wire_point_ext(o, i) : extended ? h : 0;
      double eb = w.ext ? Yrouting_wire_point_ext(o, i + 1) : extended ? h : 0;
      // At a bend the segments reach over each other, so that the outer
      // corner is metal as the path's is.
      if (i > 1) ea = std::max(ea, h);
      if (i + 1 < w.count) eb = std::max(eb, h);
      double xa = w.x[i], ya = w.y[i], xb = w.x[i + 1], yb = w.y[i + 1];
      if (xa != xb && ya != yb) {
        Ymessage_print2(YMSG_ERROR, "routing_write_cif", "Cannot route cif wire\n");
        continue;
      }
      // Along the segment from a to b the ends grow outward.
      double dx = xb > xa ? 1 : xb < xa ? -1 : 0, dy = yb > ya ? 1 : yb < ya ? -1 : 0;
      double sx = dx == 0 ? h : 0, sy = dy == 0 ? h : 0;
      if (dx == 0 && dy == 0) sx = sy = h;  // a single point: a square of the width
      box(w.layer, xa - dx * ea - sx, ya - dy * ea - sy, xb + dx * eb + sx, yb + dy * eb + sy);
    }
  }

  void via(const RoutingObject *o) {
    const RoutingVia &v = o->via;
    double x1, y1, x2, y2;
    for (const char *layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 1); layer;
         layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 0)) {
      int id = Yreadpar_layer2id(layer);
      if (id <= 0) continue;
      Ytranslatef2(&x1, &y1, &x2, &y2, static_cast<YORIENT>(v.orient));
      box(id, v.x + std::min(x1, x2), v.y + std::min(y1, y2), v.x + std::max(x1, x2), v.y + std::max(y1, y2));
    }
  }
};

void write_area(RoutingCif &out, RoutingArea *area) {
  for (int net = 1; net <= numnetsG && net <= area->num_nets; ++net) {
    const char *name = netarrayG && netarrayG[net] ? netarrayG[net]->name : "";
    for (RoutingGroup *g = area->nets ? area->nets[net] : nullptr; g; g = g->next) {
      out.failed |= Cif_WriteComment((std::string("NET ") + name).c_str());
      for (RoutingObject *o = g->objects; o; o = o->next) {
        int kind = o->flags & YROUTING_SHAPE_MASK;
        int shape = kind & ~YROUTING_ATTRIBUTES;
        if (kind == YROUTING_VIA) out.via(o);
        else if (shape == YROUTING_RECT) out.rect(o);
        else if ((shape & 3) == YROUTING_WIRE) out.path(o);
        else if (kind == YROUTING_VIA_ARRAY)
          Yrouting_decompose_via_array(
              o, 0, 0,
              [](const double r[4], int layer, void *data) {
                static_cast<RoutingCif *>(data)->box(layer, r[0], r[1], r[2], r[3]);
              },
              &out);
        else Ymessage_print2(YMSG_ERROR, "routing_write_cif", "Unknown object type:%d\n", kind);
      }
    }
  }
}

}  // namespace

int routing_write_cif(const char *path, int flags) {
  if (!YroutingG) return 0;
  YSAFEFILE file;
  FILE *fp = Ysafe_open(file, path, "routing_write_cif");
  if (!fp) return 1;
  Cif_WriteStream(fp, path);
  long a = 1, b = 1;
  cif_scale(&a, &b);
  RoutingCif out;
  out.failed |= Cif_WriteDefine(1, YroutingG->name ? YroutingG->name : "ROUTING", a, b);
  for (RoutingArea *area = YroutingG; area; area = area->next) {
    out.ox = (flags & kAdjustOff) ? area->origin_x : (flags & kGlobal) ? -area->origin_x : 0;
    out.oy = (flags & kAdjustOff) ? area->origin_y : (flags & kGlobal) ? -area->origin_y : 0;
    write_area(out, area);
    if (flags & kFirst) break;
  }
  out.failed |= Cif_WriteEndDef();
  out.failed |= Cif_WriteCall(1, 1);
  out.failed |= Cif_WriteEnd();
  Cif_WriteStream(nullptr, nullptr);
  if (out.failed) return 1;  // the unfinished file goes with its guard
  return Ysafe_close(file, "routing_write_cif");
}
