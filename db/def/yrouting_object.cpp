// Routing store: net groups and the objects of a group.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrouting.h"
#include "yrouting_pool.h"
#include "ystring.h"

namespace {

RoutingStoreState &S = Yrouting_storeG;

bool is_via(const RoutingObject *object) { return (object->flags & 3) == YROUTING_VIA; }

// A group's own record of its last object holds while its epoch is this
// one; Yrouting_group_init, the cleanup and every freed object start a new
// epoch, after which a group's first append finds its end by walking.
unsigned long epochS = 1;

// A reader appends to one group many times in a row and to every net's group
// in turn: the group's record spares both the walk and a table.
void append(RoutingGroup *group, RoutingObject *object) {
  RoutingObject *last = group->last_epoch == epochS ? group->last : nullptr;
  if (!last) {
    last = group->objects;
    while (last && last->next) last = last->next;
  }
  if (last) last->next = object;
  else group->objects = object;
  group->last = object;
  group->last_epoch = epochS;
  S.object = object;
}

RoutingGroup *new_group(int net, int number, int fixed) {
  RoutingGroup *group = YCALLOC(1, RoutingGroup);
  group->net = static_cast<unsigned>(net) & 0x7fffffffu;
  group->fixed = fixed ? 1 : 0;
  group->group = number;
  return group;
}

void forget_object(RoutingObject *object) {
  if (S.object == object) S.object = nullptr;
  if (S.wire == object) S.wire = nullptr;
}

// The room of a wire's points: 2 until it holds more, then the power of two
// at or above its count (see add_point).
int point_room(int count) { return count <= 2 ? 2 : static_cast<int>(std::bit_ceil(static_cast<unsigned>(count))); }

// x and y share one pool block, x first; both vectors are 1-based.
void free_points(RoutingWire &w) {
  if (w.x) Yrouting_pool_free_points(w.x + 1, point_room(w.count));
  w.x = w.y = nullptr;
  if (w.ext) YFREE(w.ext + 1);
  w.ext = nullptr;
}

void free_object(RoutingObject *object) {
  forget_object(object);
  if (!is_via(object)) free_points(object->wire);
  Yrouting_pool_free_object(object);
}

// A group for a net the design does not have yet, kept by name.
RoutingGroup *deferred_group(const char *net, int number, int fixed) {
  RoutingArea *area = YroutingG;
  if (!area->deferred) area->deferred = Yhash_init(numnetsG > 100 ? numnetsG : 100);
  auto *group = static_cast<RoutingGroup *>(Yhash_find(area->deferred, net));
  if (!group) {
    group = new_group(0, number, fixed);
    group->name = Ystrclone(net);
    Yhash_insert(area->deferred, net, group);
  }
  return group;
}

RoutingObject *wire_target(RoutingObject *wire) {
  if (!wire) wire = S.wire;
  return wire && !is_via(wire) ? wire : nullptr;
}

void add_point(RoutingWire &w, double x, double y) {
  ++Yrouting_changesG;
  // Room for 2 points first (most wires have two), then doubling: the
  // vectors grow when the 1st, 3rd, 5th, 9th, ... point arrives.
  int n = w.count + 1;
  if (n == 1 || (n > 2 && ((n - 1) & (n - 2)) == 0)) {
    const int room = n == 1 ? 2 : 2 * (n - 1);
    double *block = Yrouting_pool_points(room);
    if (n > 1) {
      std::copy_n(w.x + 1, n - 1, block);
      std::copy_n(w.y + 1, n - 1, block + room);
    }
    if (w.x) Yrouting_pool_free_points(w.x + 1, point_room(n - 1));
    w.x = block - 1;
    w.y = block + room - 1;
  }
  if (w.ext) {
    w.ext = YREALLOC(w.ext + 1, n, double) - 1;
    w.ext[n] = w.ext[n - 1];
  }
  w.x[n] = x;
  w.y[n] = y;
  w.count = n;
}

double half_width(const RoutingWire &w) {
  const char *layer = w.width != -1.0 ? nullptr : _Yreadpar_id2layer(w.layer, 0);
  return (layer ? Yreadpar_width(layer) : w.width) / 2;
}

// The extension every point of the wire has by its shape.
double shape_extension(const RoutingObject *wire) {
  return wire->flags & YROUTING_EXTENSION ? half_width(wire->wire) : 0;
}

int set_rect(RoutingObject *wire, double x1, double y1, double x2, double y2, int shape) {
  if (!(wire = wire_target(wire))) return 0;
  ++Yrouting_changesG;
  free_points(wire->wire);
  wire->wire.count = 0;
  add_point(wire->wire, x1, y1);
  add_point(wire->wire, x2, y2);
  wire->flags = static_cast<unsigned char>(shape);
  return 1;
}

// The copies of the via names used last: routing names few vias, mostly the
// same ones in turn, and these are compared before the table is asked.
char *recent_viasS[4];

// Every via of one name shares the store's copy of it.
char *via_name(const char *name) {
  if (!name) return nullptr;
  for (char *copy : recent_viasS)
    if (copy && !strcmp(copy, name)) return copy;
  if (!S.via_names) S.via_names = Yhash_init(64);
  auto *copy = static_cast<char *>(Yhash_find(S.via_names, name));
  if (!copy) Yhash_insert(S.via_names, name, copy = Ystrclone(name));
  std::copy_backward(recent_viasS, recent_viasS + 3, recent_viasS + 4);
  recent_viasS[0] = copy;
  return copy;
}

RoutingObject *add_via(const char *name, double x, double y, int orient, int shape) {
  if (!S.group) return nullptr;
  RoutingObject *via = Yrouting_pool_object();
  via->flags = static_cast<unsigned char>(shape);
  via->via.x = x;
  via->via.y = y;
  via->via.orient = orient;
  via->via.name = via_name(name);
  append(S.group, via);
  return via;
}

}  // namespace

RoutingGroup *Yrouting_net_group(const char *net, int number, int fixed) {
  S.group = nullptr;
  S.object = S.wire = nullptr;
  RoutingArea *area = YroutingG;
  if (!area || !net) return nullptr;
  int index;
  if (S.indexed) {
    index = SAtime_net_index(net);
    if (!index) {
      std::string grouped = std::string(net) + ":" + std::to_string(number);
      index = SAtime_net_index(grouped.c_str());
      if (index) {
        S.nogroups = 1;
      } else if (SAtime_is_global_net(net, nullptr, nullptr)) {
        index = Ystructure_add_signal(net);
      } else if (S.defer) {
        S.group = deferred_group(net, number, fixed);
        return S.group;
      } else if (!S.create) {
        Ymessage_print2(YMSG_ERROR, "Yrouting_net_group", "bad net:%s\n", net);
        return nullptr;
      } else {
        index = Ystructure_add_signal(net);
      }
    }
  } else {
    index = Ystructure_add_signal(net);
  }
  if (index <= 0) return nullptr;

  if (index > area->num_nets) {
    int size = area->num_nets ? 2 * area->num_nets : 1;
    if (size < index) size = index;
    area->nets = YVECTOR_REALLOC(area->nets, 1, size, RoutingGroup *);
    for (int i = area->num_nets + 1; i <= size; ++i) area->nets[i] = nullptr;
    area->num_nets = size;
  }
  RoutingGroup *group = area->nets[index];
  while (group && (group->group != number || group->fixed != (fixed ? 1u : 0u))) group = group->next;
  if (!group) {
    group = new_group(index, number, fixed);
    group->next = area->nets[index];
    area->nets[index] = group;
  }
  S.group = group;
  return group;
}

void Yrouting_group_init(RoutingGroup *group, RoutingObject *object) {
  ++epochS;
  if (group) {
    group->last = object;
    group->last_epoch = epochS;
  }
}

void Yrouting_group_cleanup() { ++epochS; }

void Yrouting_free_group(RoutingGroup *group) {
  if (!group) return;
  if (S.group == group) S.group = nullptr;
  while (RoutingObject *object = group->objects) {
    group->objects = object->next;
    free_object(object);
  }
  if (group->name) YFREE(group->name);
  YFREE(group);
}

void Yrouting_free_obj(RoutingObject *object) {
  if (!object) return;
  // The object may be some group's last one.
  ++epochS;
  free_object(object);
}

RoutingObject *Yrouting_wire_addto_group(RoutingGroup *group, int layer, int shape) {
  if (!group) return nullptr;
  RoutingObject *wire = Yrouting_pool_object();
  wire->flags = static_cast<unsigned char>(shape);
  wire->wire.width = -1.0;
  wire->wire.layer = layer;
  append(group, wire);
  S.wire = wire;
  return wire;
}

RoutingObject *Yrouting_wire_init(const char *layer, int shape) {
  if (!S.group) return nullptr;
  return Yrouting_wire_addto_group(S.group, layer ? Yreadpar_layer2id(layer) : 0, shape);
}

int Yrouting_wire_width(RoutingObject *wire, double width) {
  if (!(wire = wire_target(wire))) return 0;
  wire->wire.width = width;
  ++Yrouting_changesG;
  return 1;
}

int Yrouting_wire_layer(RoutingObject *wire, const char *layer) {
  if (!(wire = wire_target(wire))) return 0;
  wire->wire.layer = layer ? Yreadpar_layer2id(layer) : 0;
  ++Yrouting_changesG;
  return 1;
}

int Yrouting_wire_pt(RoutingObject *wire, double x, double y, int mode) {
  if (!(wire = wire_target(wire))) return 0;
  RoutingWire &w = wire->wire;
  if ((mode == 1 || mode == 2) && w.count == 0) {
    Ymessage_print2(YMSG_ERROR, "Yrouting_wire_pt", mode == 1 ? "Invalid y point.\n" : "Invalid x point.\n");
    return 0;
  }
  switch (mode) {
    case 3: add_point(w, x, y); return 1;
    case 1: add_point(w, x, w.y[w.count]); return 1;
    case 2: add_point(w, w.x[w.count], y); return 1;
    default: return 0;
  }
}

double Yrouting_wire_point_ext(const RoutingObject *wire, int i) {
  return wire->wire.ext ? wire->wire.ext[i] : shape_extension(wire);
}

int Yrouting_wire_pt_ext(RoutingObject *wire, double x, double y, double extension) {
  if (!(wire = wire_target(wire))) return 0;
  RoutingWire &w = wire->wire;
  if (extension == YROUTING_HALF_WIDTH) extension = half_width(w);
  add_point(w, x, y);
  const int n = w.count;
  if (!w.ext) {
    const double own = shape_extension(wire);
    if (std::fabs(extension - own) <= 1e-9) return 1;
    // The first point that differs: every earlier one keeps the shape's.
    w.ext = YMALLOC(n, double) - 1;
    for (int i = 1; i < n; ++i) w.ext[i] = own;
  }
  w.ext[n] = extension;
  return 1;
}

int Yrouting_wire_rect(RoutingObject *wire, double x1, double y1, double x2, double y2) {
  return set_rect(wire, x1, y1, x2, y2, YROUTING_RECT);
}

int Yrouting_wire_feed_rect(RoutingObject *wire, double x1, double y1, double x2, double y2) {
  return set_rect(wire, x1, y1, x2, y2, YROUTING_FEED);
}

int Yrouting_wire_keepout(RoutingObject *wire, double x1, double y1, double x2, double y2) {
  return set_rect(wire, x1, y1, x2, y2, YROUTING_KEEPOUT);
}

int Yrouting_wire_marked_rect(RoutingObject *wire, double x1, double y1, double x2, double y2, int bits) {
  const int marks = bits & (YROUTING_FEED | YROUTING_KEEPOUT);
  const bool marked = marks == YROUTING_FEED || marks == YROUTING_KEEPOUT;
  if (!(wire = wire_target(wire)) || !set_rect(wire, x1, y1, x2, y2, marked ? marks : YROUTING_RECT)) return 0;
  wire->flags |= static_cast<unsigned char>(bits & (marked ? YROUTING_FLEXIBLE : YROUTING_ATTRIBUTES));
  return 1;
}

RoutingObject *Yrouting_via(const char *name, double x, double y, int orient) {
  return add_via(name, x, y, orient, YROUTING_VIA);
}

RoutingObject *Yrouting_via_array(const char *name, double x, double y, int orient, int columns,
                                  int rows) {
  RoutingObject *via = add_via(name, x, y, orient, YROUTING_VIA_ARRAY);
  if (via) {
    via->via.columns = columns;
    via->via.rows = rows;
  }
  return via;
}

RoutingObject *Yrouting_object() { return S.object; }

void Yrouting_free_via_names() {
  std::fill(std::begin(recent_viasS), std::end(recent_viasS), nullptr);
  if (S.via_names) Yhash_free_strings(S.via_names);
  S.via_names = nullptr;
}
