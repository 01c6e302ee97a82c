// The pins of the row cells that a virtual region's detail router must
// reach: each group of a net's segment ends that its segments join gets a
// number, and every member whose port lies in a channel with a switchbox
// becomes a pin "<inst>:<port>:<group>" of that channel's "V<n>" cell,
// bound to the net "<net>:<group>".
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "ydset.h"
#include "ymessage.h"
#include "ystructure.h"
#include "ystructure_net.h"
#include "ytechno.h"
#include "ytrans.h"

namespace {

// One end of one segment. A port where several segments meet gets a record for each of them, and
// compare_ends makes those records count as the same element.
struct PORTEND {
  YGPIN *pin;
  int port;
  int x, y;    // where the port stands
  int region;  // the region holding it
};

const char *inst_name(const PORTEND *e) { return e->pin->inst && e->pin->inst->name ? e->pin->inst->name : ""; }
const char *pin_name(const PORTEND *e) { return e->pin->mpin && e->pin->mpin->name ? e->pin->mpin->name : ""; }
const char *port_name(const PORTEND *e) {
  const YPORT *port = e->pin->inst && !is_steiner(e->pin) ? Ypin_to_port(e->pin, e->port) : nullptr;
  return port && port->name ? port->name : "";
}

// Records are equal when position, instance name, pin name and port number all agree, whatever
// segment they came from. Ends without names are told apart by position and port number alone.
int compare_ends(const void *a, const void *b) {
  const auto *p = static_cast<const PORTEND *>(static_cast<const YDSETELEM *>(a)->data);
  const auto *q = static_cast<const PORTEND *>(static_cast<const YDSETELEM *>(b)->data);
  if (p->y != q->y) return p->y < q->y ? -1 : 1;
  if (p->x != q->x) return p->x < q->x ? -1 : 1;
  if (int c = std::strcmp(inst_name(p), inst_name(q))) return c;
  if (int c = std::strcmp(pin_name(p), pin_name(q))) return c;
  return p->port - q->port;
}

// For a fixed over-the-cell pin the stored position replaces the one find_port_pos gives, while
// the region stays the one found for the port.
PORTEND make_end(YGPIN *pin, int port) {
  PORTEND e{pin, port, 0, 0, 0};
  e.region = find_port_pos(pin, port, &e.x, &e.y);
  if (otc_fixed_pin(pin)) e.x = pgpin(pin)->x, e.y = pgpin(pin)->y;
  return e;
}

// Sort key of a group member: instance name, port name and layer run together without a separator.
// An end without a model pin gets layer 0.
std::string group_key(const PORTEND *e) {
  const int layer = e->pin->mpin ? port_layer(e->pin->mpin, e->port) : 0;
  return std::string(inst_name(e)) + port_name(e) + std::to_string(layer);
}

bool in_switchbox_channel(int region) {
  if (region < 1 || region > num_regsG) return false;
  const RREGION *r = regionsG[region];
  // A channel between abutting rows has no cell: its row pins are pins of
  // the rows' switchboxes.
  return (r->type == REGION_HCHANNEL || r->type == REGION_VCHANNEL) && (r->flags & REGION_VIRTUAL) &&
         !flat_region(region);
}

}  // namespace

// Adds one square pin to the region's "V" cell and binds it to the group's net. Pins without an
// instance are passed over; an unknown port or cell is reported before anything is added.
void add_real_pin_port(YGPIN *pin, int port, int region, int group) {
  if (!pin->inst) return;
  const YPORT *shape = Ypin_to_port(pin, port);
  if (!shape) {
    Ymessage_print2(YMSG_ERROR, "add_real_pin_port", "Could not find port.\n");
    return;
  }
  // The name comes from the port as looked up, since real_port may hand back another shape below.
  const std::string name = shape->name ? shape->name : "";
  shape = real_port(shape);
  // Port points count from 1, so the box starts at point 1 and grows from point 2.
  double left = shape->x[1], right = left, bottom = shape->y[1], top = bottom;
  for (int i = 2; i <= shape->numpts; i++) {
    left = std::min(left, shape->x[i]), right = std::max(right, shape->x[i]);
    bottom = std::min(bottom, shape->y[i]), top = std::max(top, shape->y[i]);
  }
  Ytrans_xflagG = Ytrans_yflagG = 0;
  int x, y;
  orient_offset(static_cast<int>(pin->inst->x), static_cast<int>(pin->inst->y), static_cast<int>((left + right) / 2),
                static_cast<int>((bottom + top) / 2), pin->inst->orient, &x, &y);
  // Layer 0 is raised to 1, because the layer indexes the width tables below.
  const int layer = std::max(port_layer(pin->mpin, port), 1);
  double h = techG->half_width[layer];
  // A width set on the net overrides the technology's half width. A net width of 6 gives h = 3 and
  // so a 6 by 6 pin.
  if (const YNETSIZE *size = Ystructure_net_size(pin->net, 0); size && size->width) h = size->width[layer] / 2;
  const std::string box = "V" + std::to_string(region);
  YINST *inst = Ystructure_inst_find(box.c_str());
  if (!inst) {
    Ymessage_print2(YMSG_ERROR, "add_real_pin_port", "Could not find instance.\n");
    return;
  }
  YRECT area;
  find_virtual_area(region, &area);
  // The new cell's coordinates are relative to the centre of the region's area. With an area from
  // 100 to 300 and a port at x = 250, px is 50, and h = 3 puts the corners at 47 and 53.
  const double px = x - (area.x1 + area.x2) / 2, py = y - (area.y1 + area.y2) / 2;
  const std::string pin_name = std::string(pin->inst->name) + ":" + name + ":" + std::to_string(group);
  YMODEL *version = inst->model;
  // Finds the tail of the pin list so that the new pin follows those of earlier calls; it is null
  // for a cell without pins.
  YMPIN *last = version->pins;
  while (last && last->next) last = last->next;
  // The structure calls build on the current model, pin and port, so they must stay in this order:
  // setup, pin, port, layer, points, then the closing calls.
  Ystructure_model_setup(version, version, last, nullptr);
  YMPIN *made = Ystructure_pin_name(pin_name.c_str(), 0);
  Ystructure_pin_type("B");
  Ystructure_port_name(pin_name.c_str());
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_layer(techG->layer_of_index[layer]);
  for (auto [cx, cy] : {std::pair{px - h, py - h}, {px - h, py + h}, {px + h, py + h}, {px + h, py - h}})
    Ystructure_port_add(cx, cy);
  Ystructure_port_end();
  Ystructure_pin_end();
  const std::string net = std::string(netarrayG[pin->net]->name) + ":" + std::to_string(group);
  Ystructure_sigbind_setup(inst, version);
  Ystructure_signal_bind_pin(net.c_str(), made);
}

// Works net by net: segment ends are joined into sets, the sets are sorted and numbered, and their
// members become pins. The group number runs on across nets and is not reset.
void output_virtual_regions(int net_count) {
  umodeG &= ~UMODE_STAGGERED_PORTS;
  int group = 0;
  for (int net = 1; net <= net_count; net++) {
    std::deque<PORTEND> ends;  // the records the sets hold stay put
    YDSET *sets = Ydset_init(compare_ends, nullptr);
    for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
      int p1, p2;
      segment_ports(s, &p1, &p2);
      // A segment port number below 1 is taken as port 1.
      ends.push_back(make_end(s->node1, std::max(p1, 1)));
      PORTEND *a = &ends.back();
      ends.push_back(make_end(s->node2, std::max(p2, 1)));
      // Segments A-B and B-C give two records for B that compare equal, so A, B and C end up in
      // one group.
      Ydset_union(sets, a, &ends.back());
    }
    std::vector<void *> reps;
    // The representatives are collected first, as the enumeration continues from call to call and
    // the subsets are walked afterwards.
    for (void *rep = Ydset_enumerate_parents(sets, 1); rep; rep = Ydset_enumerate_parents(sets, 0)) reps.push_back(rep);
    std::vector<std::pair<std::string, std::vector<PORTEND *>>> groups;
    for (void *rep : reps) {
      auto &[key, members] = groups.emplace_back();
      for (void *m = Ydset_enumerate_subset(sets, rep, 1); m; m = Ydset_enumerate_subset(sets, rep, 0, m)) {
        auto *e = static_cast<PORTEND *>(m);
        members.push_back(e);
        const std::string k = group_key(e);
        // The group's key is the smallest key of its members, whatever order the set yields them
        // in.
        if (members.size() == 1 || std::strcmp(k.c_str(), key.c_str()) < 0) key = k;
      }
    }
    // Sorting by key makes the group numbers follow the names instead of the sets' internal order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto &a, const auto &b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
    for (auto &[key, members] : groups) {
      // A group takes a number even if none of its members lies in a switchbox channel, so the
      // numbers seen in the cells can have gaps.
      group++;
      std::stable_sort(members.begin(), members.end(), [](const PORTEND *a, const PORTEND *b) {
        return std::strcmp((std::string(inst_name(a)) + port_name(a)).c_str(),
                           (std::string(inst_name(b)) + port_name(b)).c_str()) < 0;
      });
      for (const PORTEND *e : members)
        if (in_switchbox_channel(e->region)) add_real_pin_port(e->pin, e->port, e->region, group);
    }
    Ydset_free(sets, nullptr);
  }
}
