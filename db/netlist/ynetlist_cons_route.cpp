// The prerouting of the constraints writer: a net's wires, rectangles and
// vias from the routing store, as NET ... ROUTING statements.
#include <algorithm>
#include <cstring>

#include "def.h"
#include "rules.h"
#include "yarray.h"
#include "ymessage.h"
#include "ynetlist.h"
#include "ystructure.h"

char *Ynetlist_route_attributes(int flags, char *buffer) {
  static const struct {
    int bit;
    const char *word;
  } words[] = {{YROUTING_FLEXIBLE, "FLEXIBLE"}, {YROUTING_FEED, "FEED"}, {YROUTING_KEEPOUT, "KEEPOUT"}};
  buffer[0] = '\0';
  for (const auto &w : words)
    if (flags & w.bit) {
      if (buffer[0]) strcat(buffer, " ");
      strcat(buffer, w.word);
    }
  return buffer;
}

int Ynetlist_routing_exists(int net) {
  for (const RoutingArea *a = YroutingG; a; a = a->next)
    if (a->nets && net >= 1 && net <= a->num_nets && a->nets[net]) return 1;
  return 0;
}

namespace {

struct Offset {
  double dx, dy;
};

// " (x y)" of a point moved by the offset, " (x y e)" with an extension;
// answers the characters written.
int write_point(FILE *stream, double x, double y, Offset off, const double *extension = nullptr) {
  char a[64], b[64], e[64];
  if (extension)
    return fprintf(stream, " (%s %s %s)", Yscale_out_string(a, x + off.dx, 0), Yscale_out_string(b, y + off.dy, 0),
                   Yscale_out_string(e, *extension, 0));
  return fprintf(stream, " (%s %s)", Yscale_out_string(a, x + off.dx, 0), Yscale_out_string(b, y + off.dy, 0));
}

void write_wire(FILE *stream, const RoutingObject *o, const char *layer, Offset off) {
  const RoutingWire &w = o->wire;
  char text[64];
  int column = fprintf(stream, "  CLF %s", layer);
  // A wire whose points end differently is written flush, each point with its own extension.
  column += fprintf(stream, " %s", o->flags & YROUTING_EXTENSION && !w.ext ? "+" : "-");
  if (o->flags & YROUTING_ATTRIBUTES) column += fprintf(stream, " %s", Ynetlist_route_attributes(o->flags, text));
  if (w.width != -1.0) column += fprintf(stream, " WIDTH %s", Yscale_out_string(text, w.width, 0));
  for (int i = 1; i <= w.count; i++) {
    if (column > 80) {
      fputs("\n", stream);
      column = 0;
    }
    column += write_point(stream, w.x[i], w.y[i], off, w.ext ? &w.ext[i] : nullptr);
  }
  fputs("\n", stream);
}

void write_rect(FILE *stream, const RoutingObject *o, const char *layer, Offset off) {
  const RoutingWire &w = o->wire;
  char text[64], a[64], b[64];
  if (o->flags & YROUTING_ATTRIBUTES)
    fprintf(stream, "  RECT %s %s (", layer, Ynetlist_route_attributes(o->flags, text));
  else
    fprintf(stream, "  RECT %s (", layer);
  double x1 = std::min(w.x[1], w.x[2]), y1 = std::min(w.y[1], w.y[2]);
  double x2 = std::max(w.x[1], w.x[2]), y2 = std::max(w.y[1], w.y[2]);
  fprintf(stream, "%s %s", Yscale_out_string(a, x1 + off.dx, 0), Yscale_out_string(b, y1 + off.dy, 0));
  fprintf(stream, ") (%s %s)\n", Yscale_out_string(a, x2 + off.dx, 0), Yscale_out_string(b, y2 + off.dy, 0));
}

void write_via(FILE *stream, const RoutingObject *o, Offset off) {
  const RoutingVia &v = o->via;
  char a[64], b[64];
  fprintf(stream, "  VIA %s (%s %s)", v.name, Yscale_out_string(a, v.x + off.dx, 0), Yscale_out_string(b, v.y + off.dy, 0));
  if ((o->flags & 0x7) == YROUTING_VIA_ARRAY) fprintf(stream, " ARRAY %d %d", v.columns, v.rows);
  if (v.orient != 0)
    fprintf(stream, " ORIENT %d\n", v.orient);
  else
    fputs("\n", stream);
}

// The kind an object is written as: feed and keepout rectangles carry only
// their attribute bit, and are written as rectangles with their attribute
// words, as the routing grammar reads them.
int object_kind(const RoutingObject *o) {
  int shape = o->flags & YROUTING_SHAPE_MASK;
  if ((shape & 0x3) == 0 && (shape & (YROUTING_FEED | YROUTING_KEEPOUT))) return YROUTING_RECT;
  return shape & 0x3;
}

// Whether the object can be written; unknown kinds are reported.
bool writable(const RoutingObject *o, const char **layer) {
  int shape = o->flags & YROUTING_SHAPE_MASK;
  switch (object_kind(o)) {
    case YROUTING_WIRE:
      *layer = Yreadpar_id2layer(o->wire.layer);
      return *layer && o->wire.count >= 1;
    case YROUTING_RECT:
      *layer = Yreadpar_id2layer(o->wire.layer);
      return *layer && o->wire.count >= 2;
    case YROUTING_VIA: {
      int l1, l2;
      return o->via.name && Yreadpar_vianame2layers(o->via.name, &l1, &l2);
    }
    default:
      Ymessage_print2(YMSG_ERROR, "Ynetlist_write_prerouting", "Unknown object type:%d\n", shape);
      return false;
  }
}

// A net the circuit holds no pin of (none at all, or only pins of an
// instance kept out of the instance tree, as a program's pseudo instance
// standing for prerouting) is known to a reader of these files by its
// routing alone, which must create it.
bool created_by_routing(const YNET *net) {
  for (const YGPIN *p = net->pins; p; p = p->netnext)
    if (!p->inst || Ystructure_inst_find(p->inst->name) == p->inst) return false;
  return true;
}

// The NET line that opens a group's objects.  A group of another number or
// fixed kind than the one before gets a line of its own, so that a reread
// files its objects in the same group.
void write_header(FILE *stream, const YNET *net, const RoutingGroup *g) {
  fprintf(stream, created_by_routing(net) ? "NET CREATE %s" : "NET %s", net->name);
  if (g->group >= 1) fprintf(stream, " GROUP %d", g->group);
  fputs(g->fixed ? " FIXED_ROUTING\n" : " ROUTING\n", stream);
}

}  // namespace

void Ynetlist_write_prerouting(FILE *stream, int net, int offset_flags) {
  if (!netarrayG || net < 1 || net > numnetsG || !netarrayG[net]) return;
  const YNET *record = netarrayG[net];
  for (const RoutingArea *a = YroutingG; a; a = a->next) {
    if (!a->nets || net > a->num_nets) continue;
    Offset off{0, 0};
    if (offset_flags & YROUTING_WR_RELATIVE)
      off = {-a->origin_x, -a->origin_y};
    else if (offset_flags & YROUTING_WR_GLOBAL)
      off = {a->origin_x, a->origin_y};
    // Groups are kept newest first; oldest first, a reread keeps their order.
    const RoutingGroup *headed = nullptr;
    for (const RoutingGroup *g : Ylist_oldest_first<const RoutingGroup>(a->nets[net]))
      for (const RoutingObject *o = g->objects; o; o = o->next) {
        const char *layer = nullptr;
        if (!writable(o, &layer)) continue;
        if (!headed || headed->group != g->group || headed->fixed != g->fixed) write_header(stream, record, g);
        headed = g;
        switch (object_kind(o)) {
          case YROUTING_WIRE: write_wire(stream, o, layer, off); break;
          case YROUTING_RECT: write_rect(stream, o, layer, off); break;
          default: write_via(stream, o, off); break;
        }
      }
  }
}
