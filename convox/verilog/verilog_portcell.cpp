// Port cells: the small pseudo models of the I/O-port kind whose instances
// stand for the top-level ports of the flat design, one per port bit.
#include <algorithm>
#include <cmath>
#include <vector>

#include "rules.h"
#include "verilog_store.h"

namespace {

// Slots by pin type (2, 3, 4) plus 10 for the overlap variant.
YMODEL *cacheS[20];

constexpr const char kCapTemplate[] = "ic_port_cap_template_1_2";
constexpr const char kSlewTemplate[] = "ic_port_slew_template_2_2";

// Also serves as the range check for the pin type: make_portcell_model calls it even when it was
// given a name, because its own tables are indexed by pin_type - 2.
const char *standard_name(int pin_type, int overlap) {
  static const char *const kNames[2][3] = {{"ICPORTINPUT", "ICPORTOUTPUT", "ICPORTINOUT"},
                                           {"ICPORTINPUT_OVERLAP", "ICPORTOUTPUT_OVERLAP", "ICPORTINOUT_OVERLAP"}};
  if (pin_type < 2 || pin_type > 4) {
    Ymessage_print(YMSG_ERROR, "Verilog_portcell_modelname", "Incorrect port_type.\n");
    return nullptr;
  }
  return kNames[overlap ? 1 : 0][pin_type - 2];
}

// Up to the next multiple of twice the manufacturing grid.
double snap(double value) {
  // Without a technology or a positive grid the grid counts as 1, so values are rounded up to even
  // numbers.
  double grid = techG && techG->mgrid > 0 ? techG->mgrid : 1.0;
  if (grid < 0.00001) return value;
  double step = 2 * grid;
  // The small tolerance keeps a quotient that rounding left a hair above a whole number from going
  // up a full step. With a grid of 0.005 the step is 0.01 and 0.143 becomes 0.15. Half of a
  // snapped size still lies on the grid.
  return std::ceil(value / step - 1e-9) * step;
}

struct PortLayer {
  int id = 1;
  // The negative width marks that no layer has been found yet. The other values are the fallback
  // dimensions when none turns up.
  double w = -1, s = 2, p = 4, m = 2;
  std::vector<std::pair<int, double>> further;  // further selected routing layers and their widths
};

// Takes the dimensions from the first routing layer that qualifies. The layers array is indexed by
// layer id from 1, so it needs one entry more than the number of layers; null accepts the first
// routing layer and collects no further ones.
PortLayer port_layer(const int *layers) {
  PortLayer l;
  int n = Yreadpar_numlayers();
  bool chosen = false;
  for (int id = 1; id <= n; ++id) {
    if (!(Yreadpar_id2type(id) & YLAYER_ROUTING) || (layers && !layers[id])) continue;
    const char *name = Yreadpar_id2layer(id);
    if (chosen) {
      if (layers) l.further.emplace_back(id, snap(_Yreadpar_width(name, 0)));
      continue;
    }
    chosen = true;
    l.id = id;
    l.w = _Yreadpar_width(name, 0);
    l.s = _Yreadpar_spacing(name, name, 0);
    l.p = Yreadpar_pitch(name);
    double a = _Yreadpar_minarea(name, 0);
    // The length that the minimum area demands at this width, so an area of 0.08 on a width of 0.2
    // asks for 0.4. Without an area rule it is -1, which loses every std::max against a positive
    // pitch.
    l.m = a > 0 && l.w > 0 ? snap(a / l.w) : -1;
    if (!layers) break;
  }
  if (l.w < 0) {
    Ymessage_print(YMSG_WARNING, "make_portcell_model", "No layer information given.\n");
    Ymessage_print(YMSG_WARNING, "make_portcell_model", "Portcell layer defaulting to 1.\n");
    // Starting again from the defaults also discards whatever the loop had read before the width
    // proved unusable.
    l = PortLayer{};
    l.w = 2;
    return l;
  }
  l.w = snap(l.w);
  return l;
}

// Takes half sizes and lists the corners clockwise from the lower left.
void rect_points(double hx, double hy) {
  Ystructure_port_add(-hx, -hy);
  Ystructure_port_add(-hx, hy);
  Ystructure_port_add(hx, hy);
  Ystructure_port_add(hx, -hy);
}

// A port of one rectangle centred on the origin; with further layers, the
// same rectangle at each further layer's width (or the port width given).
void rect_port(const char *name, double hx, double hy, int layer, const PortLayer *further = nullptr,
               double port_width = -1) {
  Ystructure_port_name(name);
  Ystructure_port_init(YPORTKIND_PORT);
  rect_points(hx, hy);
  Ystructure_port_layer(layer);
  for (auto [id, w] : further ? further->further : std::vector<std::pair<int, double>>{}) {
    Ystructure_port_secondary();
    double half = (port_width > 0 ? port_width : w) / 2;
    rect_points(half, hy);
    Ystructure_port_layer(id);
  }
  Ystructure_port_end();
}

// The lookup templates of the port cells' arcs, made when missing: a load
// axis, and a slew by load grid.
void port_templates() {
  YHASH *made = Ystructure_lu_table();
  if (!made || !Yhash_find(made, kCapTemplate)) {
    Ystructure_lu_init(kCapTemplate);
    _Ystructure_lu_variable(1, 2);
    Ystructure_table_index(1);
    for (double v : {0.0, 1e-10}) Ystructure_table_add(v);
  }
  // Fetched again because the table may not have existed before the first template was made.
  made = Ystructure_lu_table();
  if (!Yhash_find(made, kSlewTemplate)) {
    Ystructure_lu_init(kSlewTemplate);
    _Ystructure_lu_variable(1, 1);
    _Ystructure_lu_variable(2, 2);
    Ystructure_table_index(1);
    for (double v : {0.0, 100.0}) Ystructure_table_add(v);
    Ystructure_table_index(2);
    for (double v : {0.0, 1e-10}) Ystructure_table_add(v);
  }
}

// The one arc of a port cell, from the world into the design for inputs
// and inouts, out of it for outputs: delays of one row, slews of two.
void port_arc(int pin_type) {
  port_templates();
  bool output = pin_type == 3;
  if (!Ystructure_delay_init(output ? "port" : "world", output ? "world" : "port", 1)) return;
  double delay = output ? 0.0 : 5e-11;
  for (int kind : {1, 2}) {
    Ystructure_table_type(kCapTemplate, kind);
    // Each value list has two numbers, one for each point of the template's load axis. They are
    // equal, so the delay does not depend on the load.
    Ystructure_table_valuelist_init();
    for (int i = 0; i < 2; ++i) Ystructure_table_value(delay);
  }
  for (int kind : {3, 4}) {
    Ystructure_table_type(kSlewTemplate, kind);
    for (int row = 0; row < 2; ++row) {
      Ystructure_table_valuelist_init();
      for (double v : {0.0, 100.0}) Ystructure_table_value(v);
    }
  }
  Ystructure_delay_end();
}

YMODEL *make_portcell_model(const char *name, int pin_type, const int *layers, int overlap, double width,
                            double height, double port_width, double port_height) {
  // A pin type of 0 is a quiet request for nothing, whereas other values outside 2 to 4 are
  // reported by standard_name.
  if (!pin_type) return nullptr;
  const char *standard = standard_name(pin_type, overlap);
  if (!standard) return nullptr;
  const char *model_name = name ? name : standard;
  // The slots in use are 2 to 4 and 12 to 14, which fit the 20 entries of the cache.
  int slot = pin_type + (overlap ? 10 : 0);
  // An existing model is taken as it is and the size arguments have no effect on it. Caching it
  // here also makes a model with a custom name the one that make_icportcell uses for this pin
  // type.
  if (YMODEL *found = Ystructure_model_find(model_name)) return cacheS[slot] = found;
  if (!name) {
    Ymessage_print(YMSG_WARNING, "make_portcell_model", "Could not find portcell model.  Creating a dummy one.\n");
    Ymessage_print(YMSG_WARNING, "make_portcell_model", "You may wish to edit this cells characteristics in the library.\n");
  }
  PortLayer l = port_layer(layers);
  // Half the cell width, from the larger of width plus spacing and pitch. With width 0.2, spacing
  // 0.2 and pitch 0.5 that is 0.25, before snapping.
  double hx = width > 0 ? width / 2 : snap(std::max(l.w + l.s, l.p) / 2);
  double hy = height > 0 ? height / 2 : snap(std::max(l.p, l.m) / 2);
  double px = (port_width > 0 ? port_width : l.w) / 2;
  double py = port_height > 0 ? port_height / 2 : snap(std::max(l.p, l.m) / 2);
  Ystructure_add_model(model_name, overlap ? YMODEL_PORT : YMODEL_PAD, 0);
  Ystructure_version_init("v1");
  Ystructure_boundary_init();
  Ystructure_boundary_add(-hx, -hy);
  Ystructure_boundary_add(-hx, hy);
  Ystructure_boundary_add(hx, hy);
  Ystructure_boundary_add(hx, -hy);
  Ystructure_boundary_end();
  // The pin called port faces the design, so its direction is the reverse of the port's: an input
  // port drives the design through an "O" pin and receives from the world through an "I" pin.
  static const char *const kPort[] = {"O", "I", "B"}, *const kWorld[] = {"I", "O", "B"};
  static const char *const kPortName[] = {"O1", "I1", "B1"};
  Ystructure_pin_name("port", 0);
  Ystructure_pin_type(kPort[pin_type - 2]);
  rect_port(kPortName[pin_type - 2], px, py, l.id, &l, port_width);
  Ystructure_pin_end();
  Ystructure_pin_name("world", 0);
  Ystructure_pin_type(kWorld[pin_type - 2]);
  Ystructure_pin_attribute(1024);
  rect_port("world_1", px, py, l.id);
  Ystructure_pin_end();
  port_arc(pin_type);
  Ystructure_version_end();
  Ystructure_end_model();
  return cacheS[slot] = Ystructure_model_find(model_name);
}

}  // namespace

// The cache holds plain pointers into the model database, so Verilog_start empties it when it sets
// the database up for a read. Later calls find the models again by name.
void verilog_portcache_clear() { std::fill(std::begin(cacheS), std::end(cacheS), nullptr); }

bool verilog_is_port_cell(const YMODEL *model) {
  // Compares pointers, not names, so a port model is recognised only while it is cached. The null
  // test is needed because empty slots are null and would match.
  return model && std::find(std::begin(cacheS), std::end(cacheS), model) != std::end(cacheS);
}

void make_icportcell(const char *instance, int net, int pin_type, const int *layers, int overlap, double width,
                     double height, double port_width, double port_height) {
  if (pin_type < 2 || pin_type > 4) {
    Ymessage_print(YMSG_ERROR, "make_icportcell", "Incorrect port_type.\n");
    return;
  }
  YMODEL *&slot = cacheS[pin_type + (overlap ? 10 : 0)];
  // make_portcell_model writes to the same cache entry that slot refers to, so slot is filled
  // after the call unless the creation failed.
  if (!slot) make_portcell_model(nullptr, pin_type, layers, overlap, width, height, port_width, port_height);
  if (!slot) return;
  if (!Ystructure_inst_init(instance, slot->name, 0) || !Ystructure_inst_find(instance)) {
    Ymessage_print2(YMSG_ERROR, "make_icportcell", "Can't find instance:%s\n", instance);
    return;
  }
  // Net numbers start at 1. A number of 0 or one out of range leaves the instance unconnected.
  if (net > 0 && net <= numnetsG) Ystructure_signal_bind(netarrayG[net]->name, "port");
}

YMODEL *verilog_port_cell(int always, const char *name, int pin_type, int variants, const int *layers, double width,
                          double height, double port_width, double port_height) {
  // Unless the caller insists, port cells are made only once a module has been recorded as the
  // last one.
  if (!verilog_settingsG.last_module && !always) return nullptr;
  YMODEL *last = nullptr;
  if (!name) {
    // Without a name, both variants of all three pin types are prepared, and pin_type and variants
    // are ignored. The result is the last model obtained.
    for (int type = 2; type <= 4; ++type)
      for (int overlap = 0; overlap < 2; ++overlap)
        if (YMODEL *m = make_portcell_model(nullptr, type, layers, overlap, width, height, port_width, port_height))
          last = m;
    return last;
  }
  // Bits 1 and 2 of variants ask for the plain and the overlap cell, and bit 4 marks the last one
  // obtained as virtual. With neither of the first two bits set the result is null.
  if (variants & 1) last = make_portcell_model(name, pin_type, layers, 0, width, height, port_width, port_height);
  if (variants & 2) last = make_portcell_model(name, pin_type, layers, 1, width, height, port_width, port_height);
  if (last && (variants & 4)) last->type |= YMODEL_VIRTUAL;
  return last;
}
