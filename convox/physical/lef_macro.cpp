// What the SITE and MACRO statements of a LEF file do: site definitions;
// models with their type, orientations, origin, foreign cell, boundary and
// macro sites; pins with one port holding all their shapes; delay arcs.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "physical.h"
#include "rows.h"
#include "rules.h"
#include "ygeometry.h"
#include "ymessage.h"
#include "ystring.h"

YGEOMETRY *geomG = nullptr;

namespace {

constexpr int kMaxPortPoints = 20;  // an object of more points is cut into rectangles

// The object being read inside PORT or OBS.
struct GeomObject {
  int kind = 0;
  bool dropped = false;        // on a layer the technology does not define
  std::vector<YRECT> corners;  // the points as read (x1, y1 of each entry)
};
GeomObject objectS;

// The timing block: pin lists and delay values (values stay from block to block).
struct TimingState {
  std::vector<std::string> from, to;
  int rise = 1;
  double rise_time = 0, fall_time = 0, rise_var = 0, fall_var = 0;
  std::string unate;
};
TimingState timingS;

// The statements of each macro and of its pins kept as read, by model name:
// the database has no field for them.
struct KeptMacroTexts {
  std::vector<std::string> own;
  std::map<std::string, std::vector<std::string>> pins;
};
std::map<std::string, KeptMacroTexts> keptS;

// A size in whole units, truncated toward zero; sizes beyond the int range
// stand at its ends.
int whole_units(double value) {
  if (value >= INT_MAX) return INT_MAX;
  if (value <= INT_MIN) return INT_MIN;
  return value == value ? (int)value : 0;
}

int store_layers() { return std::max(Yreadpar_numlayers(), 1); }

void empty_store() { geomG = Ygeometry_start(geomG, store_layers(), 0); }

// The obstruction shapes of the macro are kept in a store of their own, so
// that a PIN after an OBS does not empty them: geomG is that store from OBS
// to the next PIN, and at the macro's END; the other store waits here.
YGEOMETRY *waitingS = nullptr;
bool obstructionsS = false;  // geomG holds the obstructions

void use_obstructions(bool on) {
  if (on == obstructionsS || !waitingS) return;
  std::swap(geomG, waitingS);
  obstructionsS = on;
}

const char *model_name() { return lefG && lefG->version && lefG->version->name ? lefG->version->name : ""; }

// The object's shapes added to the pin's port, shifted by the origin offset.
void add_port_object(YGEOM_OBJ *object, double ox, double oy) {
  if (object->kind == YGEOM_PATH || object->n > kMaxPortPoints) {
    int first = 1;
    for (YRECT *r = Ygeometry_enum_rects(geomG, object->layer, object, 1); r;
         r = Ygeometry_enum_rects(geomG, object->layer, object, 0)) {
      Ystructure_port_rect(first);
      first = 0;
      Ystructure_port_add_rect(r->x1 + ox, r->y1 + oy);
      Ystructure_port_add_rect(r->x2 + ox, r->y2 + oy);
    }
    Ystructure_port_rect_end();
  } else {
    for (int i = 1; i <= object->n; ++i) Ystructure_port_add(object->x[i] + ox, object->y[i] + oy);
  }
  Ystructure_port_layer(object->layer);
  Ystructure_port_end();
}

}  // namespace

void lef_macro_text(const char *text) {
  if (lefG && lefG->version && lefG->version->name) keptS[lefG->version->name].own.emplace_back(text);
}

void lef_pin_text(const char *text) {
  if (lefG && lefG->version && lefG->version->name && lefG->pin && lefG->pin->name)
    keptS[lefG->version->name].pins[lefG->pin->name].emplace_back(text);
}

const std::vector<std::string> *lef_kept_texts(const char *model, const char *pin) {
  auto found = keptS.find(model);
  if (found == keptS.end()) return nullptr;
  if (!pin) return &found->second.own;
  auto texts = found->second.pins.find(pin);
  return texts == found->second.pins.end() ? nullptr : &texts->second;
}

// ---------------------------------------------------------------- sites

void lef_start_site(char *name) {
  if (Yblk_sitedef_init(name)) Yblk_sitedef_type("STANDARD");
}

void lef_site_class(const char *type) { Yblk_sitedef_type(type); }

// A site's SYMMETRY: N and the orientations the symmetries allow.
void lef_site_symmetry(int symmetry) {
  Yblk_sitedef_orient(0);
  if (symmetry & 1) Yblk_sitedef_orient(1);
  if (symmetry & 2) Yblk_sitedef_orient(2);
  if (symmetry & 4)
    for (int o : {3, 6, 7}) Yblk_sitedef_orient(o);
}

void lef_site_size(double width, double height) {
  if (bmodeG & BMODE_SWAP) std::swap(width, height);
  Yblk_sitedef_boundary(width, height);
}

// ---------------------------------------------------------------- macros

void start_new_model(char *name) {
  LefReaderState *s = lef_init();
  if (!(bmodeG & BMODE_QUIET)) Ymessage_print2(YMSG_PLAIN, nullptr, "processing model:%s...\n", name);
  Ystructure_add_model(name, YMODEL_STANDARD, 0);
  s->version = Ystructure_version_init("1");
  keptS.erase(name);
  // Every macro has its own origin: one without ORIGIN sits at (0, 0).
  s->origin_x = s->origin_y = 0;
  use_obstructions(true);
  empty_store();
  use_obstructions(false);
  empty_store();
  if (!waitingS) waitingS = Ygeometry_start(nullptr, store_layers(), 0);
}

void lef_model_type(int bits) {
  if (bits && lefG && lefG->version) lefG->version->type = bits;
}

// The first SYMMETRY of a macro narrows the database's default (every
// orientation) to N; each statement then adds its orientations.
void lef_model_orient(int symmetry) {
  Ystructure_orient_init(0);
  if (symmetry & 1) Ystructure_orient(1);
  if (symmetry & 2) Ystructure_orient(2);
  if (symmetry & 4)
    for (int o : {3, 6, 7}) Ystructure_orient(o);
}

void lef_origin(double x, double y) {
  LefReaderState *s = lef_init();
  s->origin_x = x;
  s->origin_y = y;
}

void lef_foreign(const char *name, double x, double y, int orientation) { Ystructure_foreign(name, x, y, orientation); }

void Add_Boundary_To_Model_Version(double width, double height) {
  Ystructure_boundary_init();
  Ystructure_boundary_add(0, 0);
  Ystructure_boundary_add(0, height);
  Ystructure_boundary_add(width, height);
  Ystructure_boundary_add(width, 0);
  Ystructure_boundary_end();
  if (lefG && lefG->version) {
    lefG->version->extent[0] = whole_units(width);
    lefG->version->extent[1] = whole_units(height);
  }
}

void add_model_site(char *name) { Ystructure_msite_simple(1, name, 1); }

void add_model_ssite(char *name, double, double, double, double y_count, double, double) {
  if (y_count > 1) {
    Ymessage_print2(YMSG_ERROR, "add_model_site", "Site:%s has a ynum of greater than 1.\n", name);
    Ymessage_print2(YMSG_ERROR, nullptr, "This is currently not supported.\n");
  }
  add_model_site(name);
}

void lef_add_model() {
  use_obstructions(true);
  lef_process_keepouts();
  Ystructure_version_end();
  Ystructure_end_model();
  if (geomG) empty_store();
  use_obstructions(false);
  if (lefG && lefG->tokenizer) ldlex_empty_strings(lefG->tokenizer);
}

// ---------------------------------------------------------------- pins

int cadence_pin_type(const char *name, int set) {
  LefReaderState *s = lef_init();
  if (set && s->pin && (s->pin->type & 0xf) > YPIN_UNSPECIFIED) return s->pin->type & 0xf;
  const char *type = "UKN";
  int code = YPIN_UNSPECIFIED;
  if (strchr(name, '!')) {
    if (Ystrisub(name, "gnd") || Ystrisub(name, "vss"))
      type = "G", code = YPIN_GROUND;
    else if (Ystrisub(name, "vcc") || Ystrisub(name, "vdd") || Ystrisub(name, "vbb"))
      type = "P", code = YPIN_POWER;
    else if (Ystrisub(name, "ground"))
      type = "G", code = YPIN_GROUND;
    else {
      Ymessage_print2(YMSG_WARNING, "end_pin", "Unknown global pin name:%s\n", name);
      type = nullptr;
    }
  }
  if (set && type) Ystructure_pin_type(type);
  return code;
}

void lef_start_pin(const char *name) {
  LefReaderState *s = lef_init();
  s->pin = Ystructure_pin_name(name, 0);
  s->pin_name_type = cadence_pin_type(name, 1);
  s->port_number = 1;
  s->pin_resistance = s->pin_capacitance = s->antenna_size = s->antenna_gate_area = s->antenna_diff_area = 0;
  use_obstructions(false);
  empty_store();
}

void lef_pin_type(const char *text) {
  if (!lefG || lefG->pin_name_type == YPIN_POWER || lefG->pin_name_type == YPIN_GROUND) return;
  // USE SIGNAL, CLOCK or ANALOG says nothing of the direction: it leaves the
  // type a DIRECTION gave (libraries write DIRECTION first).
  if (!strcmp(text, "UNKNOWN") && lefG->pin && (lefG->pin->type & 0xf) > YPIN_UNSPECIFIED) return;
  Ystructure_pin_type(text);
}

void lef_pin_capacitance(double value) { lef_init()->pin_capacitance = value; }
void lef_pin_resistance(double value) { lef_init()->pin_resistance = value; }
void lef_antenna(double value) { lef_init()->antenna_size = Yscale_area_in(value); }
void lef_antenna_gate_area(double value) { lef_init()->antenna_gate_area = Yscale_area_in(value); }
void lef_antenna_diffusion_area(double value) { lef_init()->antenna_diff_area = Yscale_area_in(value); }

void lef_foreign_pin(const char *name) {
  LefReaderState *s = lef_init();
  YMODEL *version = s->version;
  if (!version || !s->pin) return;
  YMPIN **link = &version->pins;
  while (*link && Ystricmp((*link)->name, name)) link = &(*link)->next;
  YMPIN *other = *link;
  if (!other || other == s->pin) return;
  if (Ystructure_retain_ports()) {
    Ystructure_free_ports(s->pin->ports);
    s->pin->ports = other->ports;
    other->ports = nullptr;
  }
  *link = other->next;
  other->next = nullptr;
  Yrbtree_deleteItem(version->pintree, other, nullptr);
  Ystructure_free_mpins(other);
}

namespace {

// The pin's electrical values on a port; with only_set, just those above 0.
void set_port_values(YPORT *p, bool only_set) {
  LefReaderState *s = lefG;
  auto put = [only_set](float &field, double value) {
    if (!only_set || value > 0) field = (float)value;
  };
  put(p->res_lh, s->pin_resistance);
  put(p->res_hl, s->pin_resistance);
  put(p->cap, s->pin_capacitance);
  put(p->gate_area, s->antenna_gate_area);
  put(p->diff_area, s->antenna_diff_area);
  if (!only_set || s->antenna_size > 0) Ystructure_port_antenna(s->antenna_size);
}

}  // namespace

void lef_process_pin() {
  LefReaderState *s = lef_init();
  if (!s->pin || !geomG) return;
  double ox = std::trunc(s->origin_x), oy = std::trunc(s->origin_y);
  bool built = false;
  if (!Ystructure_retain_ports()) {
    int layers = Yreadpar_numlayers();
    // Routing layers first, then the others, each in id order.
    for (int pass = 0; pass < 2; ++pass)
      for (int layer = 1; layer <= layers; ++layer) {
        if (((Yreadpar_id2type(layer) & YLAYER_ROUTING) != 0) != (pass == 0)) continue;
        for (YGEOM_OBJ *o = Ygeometry_objects(geomG, layer, 1); o; o = Ygeometry_objects(geomG, layer, 0)) {
          if (built) {
            Ystructure_port_secondary();
          } else {
            char name[1024];
            snprintf(name, sizeof name, "%s_%d", s->pin->name, s->port_number);
            YPORT *p = Ystructure_port_name(name);
            Ystructure_port_init(YPORTKIND_PORT);
            if (p) {
              p->flags &= ~YPORT_UNEQUIV;
              set_port_values(p, false);
            }
            built = true;
          }
          add_port_object(o, ox, oy);
        }
      }
  }
  bool values = s->antenna_size > 0 || s->pin_resistance > 0 || s->pin_capacitance > 0 ||
                s->antenna_gate_area != 0 || s->antenna_diff_area != 0;
  if (!built && values)
    for (YPORT *p = s->pin->ports; p; p = p->next) {
      Ystructure_port_setup(s->pin, p, 0);
      set_port_values(p, true);
    }
  empty_store();
}

// ---------------------------------------------------------------- shapes

void lef_geom_layer(const char *name) {
  LefReaderState *s = lef_init();
  const char *layer = alias_layer(name);
  s->geometry_layer = _Yreadpar_layer2id(layer, 0);
  if (s->geometry_layer < 1) {
    lef_undefined_layer(layer);
    s->geometry_layer = -1;
  }
  double width = _Yreadpar_width(layer, 0);
  s->path_width = width > 0 ? width : 1.0;
}

void lef_geom_width(double width) { lef_init()->path_width = width; }

void lef_geom_start(int kind) {
  objectS.kind = kind;
  objectS.corners.clear();
  objectS.dropped = lefG->geometry_layer < 0;
  if (!geomG || objectS.dropped) return;
  Ygeometry_new_obj(geomG, kind);
  Ygeometry_layer(geomG, lefG->geometry_layer);
  if (kind == YGEOM_PATH) {
    Ygeometry_pathstyle(geomG, 2);
    Ygeometry_width(geomG, lefG->path_width);
  }
}

void lef_geom_point(double x, double y) {
  objectS.corners.push_back({x, y, 0, 0});
  if (geomG && !objectS.dropped && objectS.kind != YGEOM_POLYGON) Ygeometry_add_pt(geomG, x, y);
}

namespace {

bool same_point(const YRECT &a, const YRECT &b) { return std::fabs(a.x1 - b.x1) < 1e-5 && std::fabs(a.y1 - b.y1) < 1e-5; }

// b lies on the line through a and c.
bool collinear(const YRECT &a, const YRECT &b, const YRECT &c) {
  double cross = (b.x1 - a.x1) * (c.y1 - b.y1) - (b.y1 - a.y1) * (c.x1 - b.x1);
  return std::fabs(cross) < 1e-5;
}

// A polygon's outline without repeated points, a closing point equal to the
// first, and vertices in line with their neighbours: the database takes a
// rectilinear outline as pairs of corners, so that a vertex in the middle of
// an edge would leave one point over.  Fewer than three corners left: the
// points as written.
std::vector<YRECT> polygon_outline(const std::vector<YRECT> &points) {
  std::vector<YRECT> out;
  for (const YRECT &p : points) {
    if (!out.empty() && same_point(out.back(), p)) continue;
    while (out.size() >= 2 && collinear(out[out.size() - 2], out.back(), p)) out.pop_back();
    out.push_back(p);
  }
  // The seam between the last point and the first.
  size_t first = 0;
  while (out.size() - first >= 3) {
    size_t last = out.size() - 1;
    if (same_point(out[last], out[first]) || collinear(out[last - 1], out[last], out[first]))
      out.pop_back();
    else if (collinear(out[last], out[first], out[first + 1]))
      ++first;
    else
      break;
  }
  if (out.size() - first < 3) return points;
  return std::vector<YRECT>(out.begin() + (long)first, out.end());
}

}  // namespace

int lef_check_points(YGEOMETRY *) {
  if (objectS.corners.size() < 2) return 0;
  const YRECT &a = objectS.corners[0], &b = objectS.corners[1];
  if (std::fabs(a.x1 - b.x1) >= 1e-5 && std::fabs(a.y1 - b.y1) >= 1e-5) return 0;
  char x1[64], y1[64], x2[64], y2[64];
  Ymessage_print2(YMSG_ERROR, "lef_check_points", "Geometry is a line @ (%s %s) (%s %s) around line:%d\n",
                  Yscale_out_string(x1, a.x1, 0), Yscale_out_string(y1, a.y1, 0), Yscale_out_string(x2, b.x1, 0),
                  Yscale_out_string(y2, b.y1, 0), lef_line());
  return 1;
}

void lef_geom_end() {
  if (!geomG || objectS.dropped) return;
  if (objectS.kind == YGEOM_RECT && lef_check_points(geomG)) {
    Ygeometry_new_obj(geomG, 0);  // the line is dropped
    return;
  }
  if (objectS.kind == YGEOM_POLYGON)
    for (const YRECT &p : polygon_outline(objectS.corners)) Ygeometry_add_pt(geomG, p.x1, p.y1);
  if (Ygeometry_obj_end(geomG, 1))
    Ymessage_print2(YMSG_ERROR, "lef_geom_problem", "current model:%s around line:%d\n", model_name(), lef_line());
}

// A second OBS of the macro adds to the first.
void lef_start_obs() { use_obstructions(true); }

void lef_free_shapes() {
  use_obstructions(false);
  for (YGEOMETRY *store : {geomG, waitingS})
    if (store) Ygeometry_free(store);
  geomG = waitingS = nullptr;
}

void lef_via_port(YGEOMETRY *store, double x, double y, const char *via) {
  int layer1, layer2;
  if (!store) return;
  if (!_Yreadpar_vianame2layers(via, &layer1, &layer2, 0)) {
    Ymessage_print2(YMSG_ERROR, "lef_via_port", "No via named:%s defined.\n", via);
    return;
  }
  double x1, y1, x2, y2;
  for (const char *layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0)) {
    int id = _Yreadpar_layer2id(layer, 0);
    if (id < 1) continue;
    Ygeometry_layer(store, id);
    Ygeometry_rect(store, x1 + x, y1 + y, x2 + x, y2 + y);
  }
}

// ---------------------------------------------------------------- timing

void lef_start_timing() {
  timingS.from.clear();
  timingS.to.clear();
}

void Save_Delay_Pin_Pair(const char *name, int to) { (to ? timingS.to : timingS.from).push_back(name); }

void Save_Delay_Type(int rise) { timingS.rise = rise; }

void Save_Max_Delay_Time(double intrinsic, double variable) {
  (timingS.rise ? timingS.rise_time : timingS.fall_time) = intrinsic;
  (timingS.rise ? timingS.rise_var : timingS.fall_var) = variable;
}

void Save_Delay_Unate(const char *text) {
  timingS.unate = text;
  Build_Delay();
}

// The arcs pair the lists from their ends: from i with to j, both counting
// down together, an index that ran out standing at the first name.
void Build_Delay() {
  size_t i = timingS.from.size(), j = timingS.to.size();
  if (i && j) {
    int type = Ystructure_delay_unate_type(timingS.unate.c_str());
    while (i || j) {
      Ystructure_delay_init(timingS.from[i ? i - 1 : 0].c_str(), timingS.to[j ? j - 1 : 0].c_str(), type);
      Ystructure_delay_risetime(timingS.rise_time);
      Ystructure_delay_falltime(timingS.fall_time);
      Ystructure_delay_risevar(timingS.rise_var);
      Ystructure_delay_fallvar(timingS.fall_var);
      if (i) --i;
      if (j) --j;
    }
  }
  lef_start_timing();
}
