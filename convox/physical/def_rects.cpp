// Routing rectangles prepared for DEF, which writes routing as centre-line
// segments: a rectangle object is stretched over the metal it touches when
// that metal covers the stretched area completely (the net's pins, the
// group's vias and other rectangles on its layer), and rectangles that
// repeat one or lie inside another on the same layer are dropped.
#include <cmath>
#include <vector>

#include "def.h"
#include "physical.h"
#include "rules.h"
#include "ymessage.h"
#include "yquad.h"
#include "ytile.h"

namespace {

// Stretches a routing group's two-point rectangles over metal already there and removes those that
// others make redundant, editing the group in place. def_prepare_rects first collects the net's
// pins, vias and rectangles into tile planes per layer, then stretches each rectangle against
// them, and last compares the stretched boxes through a quad tree. The planes must be filled
// before the first stretch, and the boxes must be in the tree before the first drop. Work runs in
// chip coordinates: the origin is added on reading and taken off on writing back.
constexpr double kSmall = 0.00001;
// Marks a tile as metal; a tile with null data is empty space.
void *const kSolid = reinterpret_cast<void *>(1);

bool is_rect(const RoutingObject *o) { return (o->flags & YROUTING_SHAPE_MASK) == YROUTING_RECT; }
bool is_via(const RoutingObject *o) { return (o->flags & 3) == YROUTING_VIA; }

// The rectangle of a rectangle object in chip coordinates.
YRECT chip_rect(const RoutingObject *o, double ox, double oy) {
  // Points are numbered from 1, and the two corners may come in any order.
  const RoutingWire &w = o->wire;
  return {std::fmin(w.x[1], w.x[2]) + ox, std::fmin(w.y[1], w.y[2]) + oy, std::fmax(w.x[1], w.x[2]) + ox,
          std::fmax(w.y[1], w.y[2]) + oy};
}

// Per layer the material as it is (normal) and the same with maximal
// vertical strips (transposed), made on first use.
struct Planes {
  std::vector<YTILEPLANE *> normal, transposed;
  // Layer ids start at 1, so slot 0 stays null.
  explicit Planes(int layers) : normal(layers + 1, nullptr), transposed(layers + 1, nullptr) {}
  ~Planes() {
    for (auto *list : {&normal, &transposed})
      for (YTILEPLANE *p : *list)
        if (p) Ytile_free(p);
  }
  void add(int layer, YRECT r) {
    // Slivers thinner than kSmall are ignored, so a layer that got nothing else keeps both planes
    // null, which extend_rect checks.
    if (layer < 1 || layer >= (int)normal.size() || r.x2 - r.x1 < kSmall || r.y2 - r.y1 < kSmall) return;
    if (!normal[layer]) normal[layer] = _Ytile_init(nullptr, 0, 256, 0);
    if (!transposed[layer]) transposed[layer] = _Ytile_init(nullptr, 0, 256, 1);
    Ytile_add(normal[layer], &r, kSolid);
    Ytile_add(transposed[layer], &r, kSolid);
  }
  // Every point of the area lies on material of the normal plane.
  bool covered(int layer, YRECT area) const {
    // One empty tile is enough to refuse the area. The layer's plane must exist.
    for (YTILE *t = Ytile_enumerate(normal[layer], &area, nullptr); t; t = Ytile_enumerate(normal[layer], &area, t))
      if (!t->data) return false;
    return true;
  }
};

void add_pins(Planes &planes, int net) {
  if (net < 1 || net > numnetsG || !netarrayG[net]) return;
  ICRECTS *buffer = ICrects_init(16, nullptr);
  for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext) {
    if (!pin->inst) continue;
    // A pin with a port of its own gives that one alone; otherwise all ports of its model pin are
    // taken.
    for (YPORT *port = pin->port ? pin->port : (pin->mpin ? pin->mpin->ports : nullptr); port;
         port = pin->port ? nullptr : port->next) {
      ICrects_empty(buffer);
      // The instance's place and orientation already lead to chip coordinates, so no area origin
      // is added here.
      int n = ICrects_port(buffer, port, pin->inst->x, pin->inst->y, pin->inst->orient, 1);
      for (int i = 1; i <= n; ++i) {
        const ICRECT *r = buffer->rects[i];
        planes.add(r->layer, {r->x1, r->y1, r->x2, r->y2});
      }
    }
  }
  ICrects_free(buffer);
}

void add_object(Planes &planes, const RoutingObject *o, double ox, double oy) {
  if (is_rect(o) && o->wire.count == 2) {
    planes.add(o->wire.layer, chip_rect(o, ox, oy));
    return;
  }
  if (!is_via(o)) return;
  int l1 = 0, l2 = 0;
  if (!o->via.name || !_Yreadpar_vianame2layers(o->via.name, &l1, &l2, 0)) {
    Ymessage_print2(YMSG_ERROR, "add_routing_object", "Problem with referencing via layers for via:%s\n",
                    o->via.name ? o->via.name : "");
    return;
  }
  double x1, y1, x2, y2;
  for (const char *layer = Yreadpar_via_geometry(o->via.name, &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry(o->via.name, &x1, &y1, &x2, &y2, 0)) {
    int id = Yreadpar_layer2id(layer);
    double dx = o->via.x + ox, dy = o->via.y + oy;
    // Shapes on a layer other than the two the via joins are no metal to stretch over.
    if (id == l1 || id == l2) planes.add(id, {x1 + dx, y1 + dy, x2 + dx, y2 + dy});
  }
}

// The rectangle stretched over covering material, written back relative to
// the origin.
YRECT extend_rect(const Planes &planes, RoutingObject *o, double ox, double oy) {
  YRECT r = chip_rect(o, ox, oy), m = r;
  int layer = o->wire.layer;
  if (layer < 1) return r;
  if (layer >= (int)planes.normal.size() || !planes.normal[layer] || !planes.transposed[layer]) {
    Ymessage_print2(YMSG_ERROR, "extend_rect", "Invalid plane.\n");
    return r;
  }
  // A candidate is kept only if metal fills it. For a rectangle 0 to 10 by 0 to 2 and a pin from x
  // 8 to 20 of the same height, a tile ending at 20 gives 0 to 20 by 0 to 2, which is taken. Were
  // the pin only 1 high, the part above it would be empty and the rectangle would stay.
  auto take = [&](YRECT candidate) {
    if (planes.covered(layer, candidate)) m = candidate;
  };
  YRECT area = r;
  for (YTILE *t = Ytile_enumerate(planes.normal[layer], &area, nullptr); t;
       t = Ytile_enumerate(planes.normal[layer], &area, t)) {
    if (!t->data) continue;
    YRECT tr;
    Ytile_rect_orient(planes.normal[layer], t, &tr);
    if (tr.x1 < m.x1) take({tr.x1, m.y1, m.x2, m.y2});
    if (tr.x2 > m.x2) take({m.x1, m.y1, tr.x2, m.y2});
  }
  // Height comes after width, so a vertical candidate has to be covered over the whole widened x
  // range.
  YTILEPLANE *vertical = planes.transposed[layer];
  for (YTILE *t = Ytile_enumerate(vertical, &area, nullptr); t; t = Ytile_enumerate(vertical, &area, t)) {
    if (!t->data) continue;
    YRECT tr;
    Ytile_rect_orient(vertical, t, &tr);
    if (tr.y1 < m.y1) take({m.x1, tr.y1, m.x2, m.y2});
    if (tr.y2 > m.y2) take({m.x1, m.y1, m.x2, tr.y2});
  }
  RoutingWire &w = o->wire;
  // Both x values are rewritten together, lower one first, and count as one change; y is handled
  // likewise.
  if (std::fabs(m.x1 - r.x1) >= kSmall || std::fabs(m.x2 - r.x2) >= kSmall)
    w.x[1] = m.x1 - ox, w.x[2] = m.x2 - ox, ++Yrouting_changesG;
  if (std::fabs(m.y1 - r.y1) >= kSmall || std::fabs(m.y2 - r.y2) >= kSmall)
    w.y[1] = m.y1 - oy, w.y[2] = m.y2 - oy, ++Yrouting_changesG;
  return m;
}

struct Entry {
  RoutingObject *object;
  int order;  // position in the group
};

// Another rectangle on the layer repeats r and comes earlier, or contains it.
bool superseded(YQUAD *tree, const YRECT &r, const Entry *self) {
  YRECT window = r;
  for (YQUADITEM *it = Yquad_enumerate(tree, &window, nullptr); it; it = Yquad_enumerate(tree, &window, it)) {
    const auto *other = static_cast<const Entry *>(it->data);
    if (other == self || other->object->wire.layer != self->object->wire.layer) continue;
    const YRECT &o = it->box;
    bool same = std::fabs(o.x1 - r.x1) < kSmall && std::fabs(o.y1 - r.y1) < kSmall &&
                std::fabs(o.x2 - r.x2) < kSmall && std::fabs(o.y2 - r.y2) < kSmall;
    bool contains = o.x1 <= r.x1 && r.x2 <= o.x2 && o.y1 <= r.y1 && r.y2 <= o.y2;
    // Of equal rectangles the earliest stays, so two copies cannot remove each other: with orders
    // 0 and 2, only 2 goes.
    if ((same && other->order < self->order) || (!same && contains)) {
      // Leaving before the walk has ended means releasing the enumeration here.
      Yquad_free_qenum(tree, it);
      return true;
    }
  }
  return false;
}

}  // namespace

void def_prepare_rects(RoutingGroup *group, int net, double ox, double oy) {
  if (!group) return;
  bool any = false;
  for (RoutingObject *o = group->objects; o && !any; o = o->next) any = is_rect(o) && o->wire.count == 2;
  if (!any) return;
  Planes planes(Yreadpar_numlayers());
  add_pins(planes, net);
  for (RoutingObject *o = group->objects; o; o = o->next) add_object(planes, o, ox, oy);
  YQUAD *tree = Yquad_init(0, 1);
  std::vector<Entry> entries;
  for (RoutingObject *o = group->objects; o; o = o->next)
    if (is_rect(o) && o->wire.count == 2) entries.push_back({o, (int)entries.size()});
  std::vector<YRECT> boxes;
  // The planes need no update after a stretch, since a stretched rectangle covers only metal
  // already in them.
  for (Entry &e : entries) boxes.push_back(extend_rect(planes, e.object, ox, oy));
  // The tree keeps pointers into entries, so that vector must not grow from here on.
  for (size_t i = 0; i < entries.size(); ++i) Yquad_add(tree, &boxes[i], &entries[i]);
  size_t next = 0;
  RoutingObject **link = &group->objects;
  while (RoutingObject *o = *link) {
    // The entries follow the list's order, so one running index pairs each object with its entry
    // and box.
    if (next < entries.size() && entries[next].object == o) {
      Entry &e = entries[next];
      const YRECT box = boxes[next++];
      if (superseded(tree, box, &e)) {
        // The item leaves the tree before its object is freed, because superseded reads the layer
        // through the entries it meets.
        Yquad_deleteItem(tree, &box, &e);
        *link = o->next;
        Yrouting_free_obj(o);
        continue;
      }
    }
    link = &o->next;
  }
  Yquad_free(tree, nullptr);
}
