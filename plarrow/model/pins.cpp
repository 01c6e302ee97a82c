// The global router's pins, nets and ports: the records it adds to the
// database's, the usable ports of a model pin, and where a port of a pin
// or a Steiner point lies.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "fhunlap.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "yrow.h"
#include "ytrans.h"

namespace {

// Turns a pin and a port number into a layer, a position or a region. Port numbers start at 1 and
// index the pin's filtered list of usable ports, which is built at the first request and kept
// here, so a pin's ports must be complete before anyone asks. A position is the port's averaged
// point, turned by the instance's orientation and added to its origin. trans_init comes before
// port_global_pos on each such path, since orient_offset reads the Ytrans flags. While
// pinports_validG holds, find_port_pos and find_port_point prefer the stored tables.
std::unordered_map<const YMPIN *, std::vector<YPORT *>> usable_portsG;

}  // namespace

// Overrides one coordinate of a fixed over-the-cell pin with its stored one: y in a vertical row,
// x otherwise, including when the row number is out of range. The other coordinate stays as the
// caller computed it.
void keep_otc_place(YGPIN *node, int *x, int *y) {
  if (!otc_fixed_pin(node)) return;
  const int row = node->inst->row;
  if (row >= 1 && row <= numRowsG && row_vertical(barrayG[row]))
    *y = pgpin(node)->y;
  else
    *x = pgpin(node)->x;
}

void trans_init(const YINST *inst) {
  const PMODEL &m = pmodel(inst->model);
  if (m.tiles.empty()) {
    Ytrans_init(0, 0, 0, 0, inst->orient);
    return;
  }
  const CELLTILE &t = m.tiles.front();
  Ytrans_init(inst->x + t.left, inst->y + t.bottom, inst->x + t.right, inst->y + t.top, inst->orient);
}

void plarrow_record_sizes() {
  // The pin record size alone shows whether the sizes are already set, so repeated calls change
  // nothing.
  if (Ystructure_get_record_sizes()->gpin == static_cast<long>(sizeof(PGPIN))) return;
  YSTRUCTURE_SIZES sizes = *Ystructure_get_record_sizes();
  sizes.gpin = sizeof(PGPIN);
  sizes.net = sizeof(PNET);
  Ystructure_record_sizes(&sizes);
}

// The returned reference survives later insertions, because an unordered_map does not move its
// elements when it rehashes. A null pin gets an empty list.
const std::vector<YPORT *> &usable_ports(const YMPIN *pin) {
  auto found = usable_portsG.find(pin);
  if (found != usable_portsG.end()) return found->second;
  std::vector<YPORT *> &ports = usable_portsG[pin];
  for (YPORT *port = pin ? pin->ports : nullptr; port; port = port->next)
    if (port_usable(port)) ports.push_back(port);
  return ports;
}

int mpin_num_ports(const YMPIN *pin) { return static_cast<int>(usable_ports(pin).size()); }

YPORT *Ypin_to_port(YGPIN *pin, int i) {
  const std::vector<YPORT *> &ports = usable_ports(pin->mpin);
  return i >= 1 && i <= static_cast<int>(ports.size()) ? ports[i - 1] : nullptr;
}

// Gives the routing index, not the layer id: layer 0 counts as index 1, and a port number out of
// range gives -1.
int port_layer(const YMPIN *pin, int i) {
  const std::vector<YPORT *> &ports = usable_ports(pin);
  if (i < 1 || i > static_cast<int>(ports.size())) return -1;
  return ports[i - 1]->layer == 0 ? 1 : routing_index(ports[i - 1]->layer);
}

// Codes 4 to 7 swap dx and dy. With origin (100, 50), offset (3, 7) and code 4 the result is (93,
// 47), before either flag adds 1.
void orient_offset(int x, int y, int dx, int dy, int orient, int *px, int *py) {
  switch (orient) {
    case 1: *px = x + dx, *py = y - dy; break;
    case 2: *px = x - dx, *py = y + dy; break;
    case 3: *px = x - dx, *py = y - dy; break;
    case 4: *px = x - dy, *py = y - dx; break;
    case 5: *px = x + dy, *py = y + dx; break;
    case 6: *px = x - dy, *py = y + dx; break;
    case 7: *px = x + dy, *py = y - dx; break;
    default: *px = x + dx, *py = y + dy; break;
  }
  if (Ytrans_xflagG) ++*px;
  if (Ytrans_yflagG) ++*py;
}

// Averages the corner points, which are stored from index 1, and truncates: x values 0, 0, 10 and
// 11 sum to 21 and give 5. A port without points yields (0, 0).
void port_offset(const YPORT *port, int *px, int *py) {
  int dx = 0, dy = 0;
  if (port->numpts < 2) {
    if (port->numpts == 1) dx = static_cast<int>(port->x[1]), dy = static_cast<int>(port->y[1]);
  } else {
    long sx = 0, sy = 0;
    for (int i = 1; i < port->numpts; i++) sx += static_cast<long>(port->x[i]), sy += static_cast<long>(port->y[i]);
    sx = static_cast<long>(sx + port->x[port->numpts]);
    sy = static_cast<long>(sy + port->y[port->numpts]);
    dx = static_cast<int>(sx / port->numpts), dy = static_cast<int>(sy / port->numpts);
  }
  *px = dx, *py = dy;
}

void port_global_pos(const YPORT *port, int x, int y, int orient, int *px, int *py) {
  int dx, dy;
  port_offset(port, &dx, &dy);
  orient_offset(x, y, dx, dy, orient, px, py);
}

// Steiner points, pins without an instance and fixed over-the-cell pins keep their stored
// position. The others take that of their first usable port, or the instance origin if they have
// none.
void calc_pin_pos(YGPIN *pin) {
  PGPIN *p = pgpin(pin);
  if (!pin->inst || is_steiner(pin) || otc_fixed_pin(pin)) return;
  YPORT *port = Ypin_to_port(pin, 1);
  if (!port) {
    p->x = static_cast<int>(pin->inst->x), p->y = static_cast<int>(pin->inst->y);
    return;
  }
  trans_init(pin->inst);
  port_global_pos(real_port(port), static_cast<int>(pin->inst->x), static_cast<int>(pin->inst->y),
                  pin->inst->orient, &p->x, &p->y);
}

// A port listed in edge_portsG is measured at the port it maps to, while its number and layer
// still come from the usable list.
const YPORT *real_port(const YPORT *port) {
  auto at = edge_portsG.find(port);
  return at == edge_portsG.end() ? port : at->second;
}

int find_port_pos(YGPIN *node, int i, int *x, int *y) {
  PGPIN *p = pgpin(node);
  if (pinports_validG && p->ports && i >= 1 && i <= p->numports) {
    *x = p->ports[i].x, *y = p->ports[i].y;
    return p->ports[i].region;
  }
  find_port_point(node, i, x, y);
  return region_planeG ? find_region(*x, *y, 0) : 0;
}

void find_port_point(YGPIN *node, int i, int *x, int *y) {
  PGPIN *p = pgpin(node);
  if (pinports_validG && p->ports && i >= 1 && i <= p->numports) {
    *x = p->ports[i].x, *y = p->ports[i].y;
    return;
  }
  // Without the tables nothing moves a port into a channel: the port
  // stands where its shape is, inside its cell's row.
  YPORT *port = node->inst && !is_steiner(node) ? Ypin_to_port(node, i) : nullptr;
  if (!port) {
    *x = p->x, *y = p->y;
  } else {
    trans_init(node->inst);
    port_global_pos(real_port(port), static_cast<int>(node->inst->x), static_cast<int>(node->inst->y),
                    node->inst->orient, x, y);
    keep_otc_place(node, x, y);
  }
}

// Never consults the port tables, so it can differ from find_port_pos while they are valid. A port
// number out of range on an instance's pin gives (0, 0), not the pin's stored position.
int find_real_port_pos(YGPIN *node, int i, double *x, double *y) {
  PGPIN *p = pgpin(node);
  if (!node->inst || is_steiner(node)) {
    *x = p->x, *y = p->y;
  } else if (YPORT *port = Ypin_to_port(node, i)) {
    int px, py;
    trans_init(node->inst);
    port_global_pos(real_port(port), static_cast<int>(node->inst->x), static_cast<int>(node->inst->y), node->inst->orient, &px,
                    &py);
    keep_otc_place(node, &px, &py);
    *x = px, *y = py;
  } else {
    *x = *y = 0;
  }
  return region_planeG ? find_region(*x, *y, 0) : 0;
}

void sortpin() {
  std::vector<YGPIN *> pins;
  for (int i = 1; i <= numstdG && i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    pins.clear();
    for (YGPIN *p = inst->pins; p; p = p->next) pins.push_back(p);
    if (pins.size() < 2) continue;
    // Shell sort by net index, as the pins were always ordered.
    int n = static_cast<int>(pins.size());
    // Pins of equal net can change order at the wider gaps, so a stable sort would not give the
    // same list: nets 2, 2, 1, 3 start with gap 2, which swaps the first and third and so reverses
    // the two 2s.
    for (int gap = n / 2; gap > 0; gap /= 2)
      for (int k = gap; k < n; k++)
        for (int j = k; j >= gap && pins[j - gap]->net > pins[j]->net; j -= gap) std::swap(pins[j], pins[j - gap]);
    // The sort moved only the pointers in the vector, so the head and each link are rewritten, and
    // the last pin must end the list.
    inst->pins = pins[0];
    for (int k = 0; k + 1 < n; k++) pins[k]->next = pins[k + 1];
    pins[n - 1]->next = nullptr;
  }
}

YINST *pin_pseudo_inst() {
  // The detail router names its pseudo instance so; a circuit written after
  // it carries the instance under that name.
  return Ystructure_inst_find("ICPSEUDOxxx1");
}
