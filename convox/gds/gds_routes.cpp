// The design's routing as GDS2: one structure per routing area, wires as
// one rectangle per segment, rectangles, and vias as references to via
// structures or as their rectangles, each shape optionally labelled with
// its net and tagged with the net-name property.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gds.h"
#include "gds_writer.h"
#include "rules.h"
#include "yhash.h"
#include "ymessage.h"
#include "ystructure.h"
#include "yrouting.h"
#include "ytrans.h"

namespace {

constexpr int kAdjustOff = 0x2, kFirst = 0x4, kGlobal = 0x8, kNetProperty = 0x10, kLabels = 0x100,
              kMustAssociate = 0x200, kVertical = 0x400, kFlattenVias = 0x2000;

struct LabelState {
  bool on = false;
  const char *net = nullptr;
  int limit = -1;
  bool must_associate = false, vertical = false;
  std::vector<int> per_layer;
};

struct RouteWriter {
  FILE *fp = nullptr;
  double ox = 0, oy = 0;
  LabelState labels;
  YHASH *vias = nullptr;
  int flags = 0;

  void label(int layer, double x1, double y1, double x2, double y2) {
    if (!labels.on) return;
    if (labels.limit > 0) {
      if (layer >= static_cast<int>(labels.per_layer.size())) labels.per_layer.resize(layer + 1, 0);
      if (++labels.per_layer[layer] > labels.limit) return;
    }
    bool vertical = labels.vertical && std::fabs(x2 - x1) < std::fabs(y2 - y1);
    calma_write_label(labels.net, layer, std::trunc((x1 + x2) / 2), std::trunc((y1 + y2) / 2), fp, vertical,
                      labels.must_associate, nullptr);
  }

  // A rectangle in design units, written when it has area in stream units.
  void rect(int layer, double x1, double y1, double x2, double y2) {
    double a = std::trunc(IC2GDS(std::min(x1, x2))), b = std::trunc(IC2GDS(std::max(x1, x2)));
    double c = std::trunc(IC2GDS(std::min(y1, y2))), d = std::trunc(IC2GDS(std::max(y1, y2)));
    if (b - a == 0 || d - c == 0) return;
    calma_write_rect(layer, a, b, c, d, nullptr, fp);
    label(layer, a, c, b, d);
  }

  void wire(const RoutingObject *o) {
    const RoutingWire &w = o->wire;
    double h = w.width > 0 ? w.width / 2 : Yreadpar_width(Yreadpar_id2layer(w.layer)) / 2;
    bool extended = (o->flags & YROUTING_SHAPE_MASK) == YROUTING_WIRE_EXT;
    for (int i = 1; i < w.count; ++i) {
      double xa = std::trunc(w.x[i] - ox), ya = std::trunc(w.y[i] - oy);
      double xb = std::trunc(w.x[i + 1] - ox), yb = std::trunc(w.y[i + 1] - oy);
      double lx = std::min(xa, xb), hx = std::max(xa, xb), ly = std::min(ya, yb), hy = std::max(ya, yb);
      // Each end reaches out by its extension: the wire's half width for an
      // extended wire, or the point's own extension when the wire has them.
      double ea = w.ext ? Yrouting_wire_point_ext(o, i) : extended ? h : 0;
      double eb = w.ext ? Yrouting_wire_point_ext(o, i + 1) : extended ? h : 0;
      if (xa == xb) {
        lx = std::trunc(lx - h), hx = std::trunc(hx + h);
        double elow = ya <= yb ? ea : eb, ehigh = ya <= yb ? eb : ea;
        ly = std::trunc(ly - elow), hy = std::trunc(hy + ehigh);
      } else if (ya == yb) {
        ly = std::trunc(ly - h), hy = std::trunc(hy + h);
        double elow = xa <= xb ? ea : eb, ehigh = xa <= xb ? eb : ea;
        lx = std::trunc(lx - elow), hx = std::trunc(hx + ehigh);
      } else {
        Ymessage_print2(YMSG_ERROR, "output_gds_simple_path", "Unexpected case.\n");
      }
      rect(w.layer, lx, ly, hx, hy);
    }
  }

  void via(const RoutingObject *o) {
    const RoutingVia &v = o->via;
    double x1, y1, x2, y2;
    if (flags & kFlattenVias) {
      for (const char *layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 1); layer;
           layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 0)) {
        int id = Yreadpar_layer2id(layer);
        if (id <= 0) continue;
        double ax = x1, ay = y1, bx = x2, by = y2;
        Ytranslatef2(&ax, &ay, &bx, &by, static_cast<YORIENT>(v.orient));
        rect(id, v.x - ox + ax, v.y - oy + ay, v.x - ox + bx, v.y - oy + by);
      }
      return;
    }
    double hx = 0, hy = 0;
    bool any = false;
    for (const char *layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 1); layer;
         layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 0)) {
      any = true;
      hx = std::max({hx, std::fabs(x1), std::fabs(x2)});
      hy = std::max({hy, std::fabs(y1), std::fabs(y2)});
    }
    if (!any) return;
    double cx = v.x - ox, cy = v.y - oy;
    double box[4] = {cx - hx, cy - hy, cx + hx, cy + hy};
    calma_write_placement(v.name, box, 0, 0, v.orient, 1, fp);
    if (vias) Yhash_insert(vias, v.name, const_cast<char *>(v.name));
  }

  void via_array_rect(const double r[4], int layer) { rect(layer, r[0] - ox, r[1] - oy, r[2] - ox, r[3] - oy); }
};

}  // namespace

void output_gds_routes(FILE *fp, const char *base, int flags, YHASH *net_labels, int label_limit, YHASH *vias) {
  RouteWriter out;
  out.fp = fp;
  out.flags = flags;
  out.vias = vias;
  int i = 0;
  for (RoutingArea *area = YroutingG; area; area = area->next, ++i) {
    out.ox = (flags & kAdjustOff) ? area->origin_x : (flags & kGlobal) ? -area->origin_x : 0;
    out.oy = (flags & kAdjustOff) ? area->origin_y : (flags & kGlobal) ? -area->origin_y : 0;
    std::string name = std::string(base) + (i == 0 ? "_routed" : "_routed" + std::to_string(i + 1));
    Calma_WriteDefStruct(name.c_str(), nullptr, fp);
    for (int net = 1; net <= area->num_nets; ++net) {
      RoutingGroup *groups = area->nets ? area->nets[net] : nullptr;
      if (!groups) continue;
      const char *net_name = net <= numnetsG && netarrayG && netarrayG[net] ? netarrayG[net]->name : "";
      if (flags & kNetProperty) Calma_AddWriteProperty(125, net_name);
      out.labels.on = (flags & kLabels) && (!net_labels || Yhash_find(net_labels, net_name));
      out.labels.net = net_name;
      out.labels.limit = label_limit;
      out.labels.must_associate = (flags & kMustAssociate) != 0;
      out.labels.vertical = (flags & kVertical) != 0;
      out.labels.per_layer.assign(out.labels.per_layer.size(), 0);
      for (RoutingGroup *g = groups; g; g = g->next) {
        for (RoutingObject *o = g->objects; o; o = o->next) {
          int kind = o->flags & YROUTING_SHAPE_MASK;
          if (kind == YROUTING_VIA) out.via(o);
          else if (kind == YROUTING_RECT) out.rect(o->wire.layer, o->wire.x[1] - out.ox, o->wire.y[1] - out.oy,
                                                   o->wire.x[2] - out.ox, o->wire.y[2] - out.oy);
          else if ((kind & 3) == 2) out.wire(o);
          else if (kind == YROUTING_VIA_ARRAY)
            Yrouting_decompose_via_array(
                o, 0, 0, [](const double r[4], int layer, void *data) {
                  static_cast<RouteWriter *>(data)->via_array_rect(r, layer);
                }, &out);
          else Ymessage_print2(YMSG_ERROR, "output_gds_routes", "Unknown object type:%d\n", kind);
        }
      }
    }
    Calma_AddWriteProperty(125, nullptr);
    Calma_WriteEndStruct(fp);
    if (flags & kFirst) break;
  }
}

void routing_write_gds(FILE *fp, int flags) {
  if (!YroutingG) return;
  const char *name = YroutingG->name && *YroutingG->name ? YroutingG->name : "ROUTING";
  CalmaOutHeader(name, nullptr, fp);
  output_gds_routes(fp, name, flags, nullptr, -1, nullptr);
  CalmaWriteEnd(fp);
}
