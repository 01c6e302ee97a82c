// What the DSN structure builds (layers, rules, the via list, the
// manufacturing grid, the core from the boundary), the padstacks and
// via-array templates of the library as technology vias, colours, and the
// end of a design file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsn_state.h"
#include "physical.h"
#include "rules.h"
#include "sapad.h"
#include "structure.h"
#include "ymessage.h"
#include "yscale.h"
#include "ystring.h"
#include "ystructure_state.h"

// The drawing layer's colour table (positive: the colour is known).
int ICcolor_add(const char *name, const char *stipple, int attribute, int create);

namespace {

// Dereferences the global without a check, so a reader must exist before an action uses it;
// technology() below makes that test itself and has to come first where there may be none.
cct_reader &R() { return *cct_readerG; }

bool technology() { return cct_readerG && cct_readerG->technology; }

// Rules act on the layers only from the structure and its layer statements:
// a width or clearance of a net or class leaves the technology alone.
// A rule after a shape of a layer the technology lacks (a board outline on
// "pcb") has no layer to act on.
bool rule_applies() {
  // The order matters: technology() proves the reader exists before R() is used, and the
  // empty-name test comes before the lookup. An id of 0 or less counts as an unknown layer.
  return technology() && R().in_rule_scope && !R().layer.empty() && _Yreadpar_layer2id(R().layer.c_str(), 0) > 0;
}

cct_padstack *find_padstack(const char *name) {
  auto found = R().padstack_table.find(name);
  return found == R().padstack_table.end() ? nullptr : found->second;
}

// Finds or creates, so the via list and the padstack definition share one record whichever comes
// first. The via mark is only ever set here; a later call with via 0 leaves it standing.
cct_padstack *padstack_record(const char *name, int via) {
  cct_padstack *p = find_padstack(name);
  if (!p) {
    p = new cct_padstack;
    p->name = name;
    R().padstacks.push_back(p);
    R().padstack_table.emplace(name, p);
  }
  if (via) p->via = 1;
  return p;
}

// The shape must have at least one point, since the minimum of an empty range cannot be
// dereferenced; callers test for that first.
void shape_bbox(const cct_pad_shape &s, double &x1, double &y1, double &x2, double &y2) {
  x1 = *std::min_element(s.x.begin(), s.x.end());
  x2 = *std::max_element(s.x.begin(), s.x.end());
  y1 = *std::min_element(s.y.begin(), s.y.end());
  y2 = *std::max_element(s.y.begin(), s.y.end());
}

// The padstack named by a port "pad:pin:n" (the name without its last two fields).
cct_padstack *port_padstack(const char *port_name) {
  std::string name = port_name;
  for (int i = 0; i < 2; ++i) {
    // Cutting from the right keeps colons inside the padstack name: "a:b:A:2" becomes "a:b:A",
    // then "a:b". Fewer than two colons gives no padstack.
    size_t colon = name.rfind(':');
    if (colon == std::string::npos) return nullptr;
    name.erase(colon);
  }
  return find_padstack(name.c_str());
}

// Pin ports of one point (the pin's place) take the first shape of their padstack.
void expand_pin_ports() {
  for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
       m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0)))
    for (YMODEL *version = m; version == m; version = nullptr)
      for (YMPIN *pin = version->pins; pin; pin = pin->next)
      for (YPORT *p = pin->ports; p; p = p->next) {
        // Ports with a real outline are left alone. One expanded to a rectangle has four points,
        // so a repeated pass skips it too.
        if (p->numpts != 1 || !p->name) continue;
        cct_padstack *pad = port_padstack(p->name);
        if (!pad || pad->shapes.empty() || pad->shapes[0].x.empty()) continue;
        const cct_pad_shape &s = pad->shapes[0];
        // Port arrays count from 1, unlike padstack shapes. The place is copied out because the
        // loop below overwrites element 1.
        double x0 = p->x[1], y0 = p->y[1];
        std::vector<double> xs, ys;
        // Two points are opposite corners and must become a four-point outline. Corners (-1,-2)
        // and (1,2) at place (10,20) give (9,18), (9,22), (11,22), (11,18).
        if (s.x.size() == 2) {
          xs = {s.x[0] + x0, s.x[0] + x0, s.x[1] + x0, s.x[1] + x0};
          ys = {s.y[0] + y0, s.y[1] + y0, s.y[1] + y0, s.y[0] + y0};
        } else {
          for (size_t i = 0; i < s.x.size(); ++i) xs.push_back(s.x[i] + x0), ys.push_back(s.y[i] + y0);
        }
        p->numpts = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
          // Room is made before the count goes up, and the addresses of the arrays are passed
          // because growing may move them.
          Ystructure_grow_points(&p->x, &p->y, p->numpts, &p->capacity);
          ++p->numpts;
          p->x[p->numpts] = xs[i];
          p->y[p->numpts] = ys[i];
        }
        p->layer = s.layer;
      }
}

}  // namespace

// Declared here because cct_add_layer calls it ahead of its definition and the header does not
// list it.
void cct_padstack_layer(const char *name);

void cct_state(int n) {
  // 3 is not a section: it only raises the boundary flag and leaves the section as it was. Any
  // other value drops the flag again.
  if (n == 3) {
    R().in_boundary = 1;
    return;
  }
  R().in_boundary = 0;
  R().section = n;
}

void cct_session_file() { R().session = 1; }

// ---------------------------------------------------------------- layers

void cct_layer_start(const char *name) {
  if (!technology()) return;
  R().layer = name;
  R().direction = 0;  // each layer has its own direction, none unless given
  // The direction given here is provisional; cct_layer_end overwrites it with the one collected in
  // the reader.
  Yrules_layer(name, nullptr, "DEFAULT_COLOR", "DEFAULT", 0, 0, "horizontal", "ROUTING");
}

void cct_layer_direction(int code) { R().direction = code; }

void cct_layer_function(const char *word) {
  if (!technology() || R().layer.empty()) return;
  // A word that matches nothing leaves the bits at 0, and the layer keeps the routing type it was
  // created with.
  int bits = 0;
  if (!Ystricmp(word, "cut")) bits = YLAYER_CUT;
  else if (!Ystrnicmp(word, "poly", 4)) bits = YLAYER_ROUTING | YLAYER_POLY;
  else if (!Ystricmp(word, "n_diffusion")) bits = YLAYER_NDIFF;
  else if (!Ystricmp(word, "p_diffusion")) bits = YLAYER_PDIFF;
  if (bits) Yrules_modify_layer(R().layer.c_str(), YLAYER_MOD_TYPE, bits);
}

void cct_layer_end() {
  if (!technology() || R().layer.empty()) return;
  // Written even when it is 0, so a layer without a direction statement does not keep the
  // "horizontal" from its creation.
  Yrules_modify_layer(R().layer.c_str(), YLAYER_MOD_DIRECTION, R().direction);
}

// The layer word of a shape: a padstack shape's layer, else the current layer.
void cct_add_layer(const char *name) {
  if (R().padstack && R().adder == CCT_ADD_NONE) {
    cct_padstack_layer(name);
    return;
  }
  // "signal" does not name a single layer, so the layer named before it stays current.
  if (Ystricmp(name, "signal")) R().layer = name;
}

// ---------------------------------------------------------------- rules

void cct_rule_scope(int on) { R().in_rule_scope = on; }

void cct_add_clearance(double value) {
  // The layer is paired with itself, giving the spacing between shapes on that same layer. A zero
  // value leaves the existing rule untouched.
  if (rule_applies() && value != 0) Yrules_spacing(R().layer.c_str(), R().layer.c_str(), value);
}

void cct_width(double value) {
  if (rule_applies() && value != 0) Yrules_width(R().layer.c_str(), value);
}

void cct_min_area(double value) {
  if (rule_applies() && value != 0) Yrules_minarea(R().layer.c_str(), value);
}

void cct_interlayer_spacing(const char *a, const char *b, double value) {
  // Both layers come as arguments, so the current layer plays no part, and a zero spacing is
  // passed on, unlike in the single-layer rules.
  if (technology() && R().in_rule_scope) Yrules_spacing(a, b, value);
}

// The grid may change the database scale: the numbers keep their unit.
void cct_manufacturing_grid(const char *kind, double value) {
  if (!technology() || Ystricmp(kind, "manufacturing")) return;
  double before = Yscale_get();
  char text[64];
  snprintf(text, sizeof text, "%4.5e", value);
  Yscale_manufacturing_grid(text);
  double after = Yscale_get();
  // Both scales follow the database: if it goes from 100 to 200, an integer_scale of 10 becomes
  // 20. The tests for positive values also keep the division valid.
  if (before > 0 && after > 0 && after != before) {
    R().integer_scale *= after / before;
    R().real_scale *= after / before;
  }
}

// Only the boundary of the structure sets the core (unless -ignore_prBoundary).
void cct_rect(double x1, double y1, double x2, double y2) {
  cct_reader &r = R();
  // The order of these tests decides who owns the rectangle: an open wire first, then an open
  // padstack, then a library image, and last the structure boundary.
  if (cct_controlG->mode == CCT_MODE_WIRE) {
    cct_wire_rect(x1, y1, x2, y2);
    return;
  }
  if (r.padstack) {
    cct_add_padstack_pt(x1, y1);
    cct_add_padstack_pt(x2, y2);
    return;
  }
  if (r.section == 2) {
    cct_image_rect(0, x1, y1, x2, y2);
    return;
  }
  if (r.section != 1 || !r.in_boundary || (r.read_flags & CCT_READ_NO_CORE) || !technology()) return;
  // A boundary rectangle with a current layer counts only if that layer is known and of routing
  // type; with no layer it is accepted.
  if (!r.layer.empty()) {
    int id = _Yreadpar_layer2id(r.layer.c_str(), 0);
    if (id < 1 || !(Yreadpar_id2type(id) & YLAYER_ROUTING)) return;
  }
  double left = std::min(x1, x2), right = std::max(x1, x2), bottom = std::min(y1, y2), top = std::max(y1, y2);
  // The first rectangle sets the core, stored as left, right, bottom, top; later ones widen it.
  // Spans 0 to 100 and 50 to 150 in x give 0 to 150.
  if (!(SApad_modeG & SAPAD_CORE_GIVEN)) {
    SAcoreG[0] = left, SAcoreG[1] = right, SAcoreG[2] = bottom, SAcoreG[3] = top;
    SApad_modeG |= SAPAD_CORE_GIVEN;
    return;
  }
  SAcoreG[0] = std::min(SAcoreG[0], left);
  SAcoreG[1] = std::max(SAcoreG[1], right);
  SAcoreG[2] = std::min(SAcoreG[2], bottom);
  SAcoreG[3] = std::max(SAcoreG[3], top);
}

// ---------------------------------------------------------------- padstacks and vias

void cct_add_via_def(const char *name) { padstack_record(name, 1); }

// Emits the listed vias whose shapes are already read; the others wait for the pass at the end of
// their own padstack.
void cct_via_list_end() { cct_process_padstacks(0); }

void cct_start_padstack(const char *name) {
  R().padstack = padstack_record(name, 0);
  // With no database point adder set, the vertices that follow are routed by the parse mode, set
  // to padstack below.
  Ystructure_add_pt = nullptr;
  R().adder = CCT_ADD_NONE;
  cct_controlG->mode = CCT_MODE_PADSTACK;
}

void cct_addgeom_to_padstack() {
  if (R().padstack) R().padstack->shapes.emplace_back();
}

void cct_add_padstack_pt(double x, double y) {
  cct_padstack *p = R().padstack;
  if (!p || p->shapes.empty()) return;
  p->shapes.back().x.push_back(x);
  p->shapes.back().y.push_back(y);
}

void cct_padstack_layer(const char *name) {
  cct_padstack *p = R().padstack;
  // A shape on "signal" keeps layer 0, and cct_process_padstacks leaves such shapes out of the
  // via.
  if (!p || p->shapes.empty() || !Ystricmp(name, "signal")) return;
  p->shapes.back().layer = Yreadpar_layer2id(name);
}

void cct_end_padstack() {
  R().padstack = nullptr;
  cct_controlG->mode = CCT_MODE_NONE;
  // Runs once the record is complete, because a padstack is emitted a single time and shapes added
  // afterwards would not reach its via.
  cct_process_padstacks(0);
}

void cct_template_start(const char *name) { R().padstack = padstack_record(name, 1); }

void cct_cut_layer(const char *name) {
  cct_padstack *p = R().padstack;
  if (!p) return;
  int id = Yreadpar_layer2id(name);
  if (id < 1) return;
  p->shapes.emplace_back();
  p->shapes.back().layer = id;
}

void cct_cut_size(double x, double y) {
  cct_padstack *p = R().padstack;
  if (!p) return;
  p->cut_x = x, p->cut_y = y;
  if (p->shapes.empty()) return;
  // The cut is centred on the origin: a size of 0.4 by 0.2 spans -0.2 to 0.2 in x and -0.1 to 0.1
  // in y.
  p->shapes.back().x = {-x / 2, x / 2};
  p->shapes.back().y = {-y / 2, y / 2};
}

void cct_cut_spacing(double x, double y) {
  if (cct_padstack *p = R().padstack) p->spacing_x = x, p->spacing_y = y;
}

void cct_cut_overhang(const char *layer, double value) {
  cct_padstack *p = R().padstack;
  // Shape 0 must already be a two-corner rectangle, so the cut's layer and size have to be read
  // before its overhangs.
  if (!p || p->shapes.empty() || p->shapes[0].x.size() != 2) return;
  int id = Yreadpar_layer2id(layer);
  if (id < 1) return;
  // Each overhang starts from a copy of shape 0, so several do not add up. A cut from -0.2 to 0.2
  // with overhang 0.1 gives -0.3 to 0.3.
  cct_pad_shape grown = p->shapes[0];
  grown.layer = id;
  grown.x = {std::min(grown.x[0], grown.x[1]) - value, std::max(grown.x[0], grown.x[1]) + value};
  grown.y = {std::min(grown.y[0], grown.y[1]) - value, std::max(grown.y[0], grown.y[1]) + value};
  p->shapes.push_back(grown);
}

// Closing a template emits nothing; its via is made by the next cct_process_padstacks.
void cct_cut_end() { R().padstack = nullptr; }

void cct_process_padstacks(int at_library_end) {
  cct_reader &r = R();
  if (!at_library_end) r.padstack = nullptr;
  for (cct_padstack *p : r.padstacks) {
    // Safe to call repeatedly: a via still without shapes is passed over unmarked and tried again
    // later, while an emitted one is not made twice.
    if (!p->via || p->shapes.empty() || p->emitted) continue;
    p->emitted = 1;
    if (!technology()) continue;
    lef_start_via();
    for (const cct_pad_shape &s : p->shapes) {
      // A layer lookup needs an id of at least 1 and the box needs a point. Polygons are reduced
      // to their bounding rectangle.
      if (s.x.empty() || s.layer < 1) continue;
      double x1, y1, x2, y2;
      shape_bbox(s, x1, y1, x2, y2);
      lef_via_layer(Yreadpar_id2layer(s.layer));
      lef_via_rect(x1, y1, x2, y2);
    }
    lef_end_via(p->name.c_str());
    // The rule takes the step from cut to cut, not the gap: spacing 0.3 with a cut of 0.4 gives
    // 0.7. Without both spacings no rule is written.
    if (p->spacing_x > 0 && p->spacing_y > 0)
      Yrules_viarule_spacing(p->name.c_str(), p->spacing_x + p->cut_x, p->spacing_y + p->cut_y);
  }
  // Pin ports wait for the library's end, when the padstacks they name have been read, whatever
  // their order in the file.
  if (at_library_end && r.images) expand_pin_ports();
}

// ---------------------------------------------------------------- colours

void cct_color_definition(const char *name, int red, int green, int blue) {
  R().colors[name] = {red, green, blue};
}

void cct_layer_color(const char *layer_number, const char *color) {
  if (!technology()) return;
  char *end = nullptr;
  long k = strtol(layer_number, &end, 10);
  // Text without leading digits, or a number outside 1 to the layer count, is ignored.
  if (end == layer_number || k < 1 || k > Yreadpar_numlayers()) return;
  std::string text;
  // A name the drawing table knows wins over a definition from the file; a name known to neither
  // leaves the layer's colour unchanged.
  if (ICcolor_add(color, "gray50", 0, 0) > 0) {
    text = color;
  } else {
    auto found = R().colors.find(color);
    if (found == R().colors.end()) return;
    char hex[16];
    // Each component is cut to its low byte, so it always fills two digits: 255, 128, 0 becomes
    // "#ff8000".
    snprintf(hex, sizeof hex, "#%02x%02x%02x", found->second.r & 0xff, found->second.g & 0xff,
             found->second.b & 0xff);
    text = hex;
  }
  Yrules_modify_idlayer((int)k, YLAYER_MOD_COLOR, text.c_str());
}

// ---------------------------------------------------------------- end of a design file

void cct_end() {
  cct_reader &r = R();
  if (numinstsG > 0) Ystructure_instance_end();
  // Applied at the end because a constant may name a layer not yet defined when it was read;
  // layers still unknown are skipped. The list is then emptied so a later design file does not
  // apply it again.
  for (auto &[layer, text] : r.layer_constants) {
    int id = _Yreadpar_layer2id(layer.c_str(), 0);
    if (id > 0) Yrules_modify_idlayer(id, YLAYER_MOD_GDS2, text.c_str());
  }
  r.layer_constants.clear();
  cct_process_wiring();
}
