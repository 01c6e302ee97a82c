// DEF PINS as I/O pseudo instances: a pad model with the one pin "port" over
// the pin's rectangle, and an instance of it bound to the pin's net and
// fixed where the pin is placed.
#include <strings.h>

#include <algorithm>
#include <string>

#include "legalise.h"
#include "physical.h"
#include "rules.h"
#include "structure.h"
#include "ymessage.h"

namespace {

DefReadState *state_of(void *user) { return static_cast<DefReadState *>(user); }

// Starts an entry by clearing the three flags only. The rectangle, layer, direction and place of
// the previous pin stay in the state, so they may be read only after the matching flag has been
// set again.
void def_pin(void *user, char *pin, char *net) {
  DefReadState *s = state_of(user);
  s->pin_name = pin ? pin : "";
  s->pin_net = net ? net : "";
  s->pin_placed = s->direction_given = s->layer_given = 0;
}

// The corners are sorted into left, bottom, right, top: (5, 0) and (-5, 10) give {-5, 0, 5, 10}.
// The state has room for one rectangle, so a second layer statement in the same pin replaces the
// first.
void def_pin_layer(void *user, char *layer, double x1, double y1, double x2, double y2) {
  DefReadState *s = state_of(user);
  if (!layer) return;
  s->pin_layer = Yreadpar_layer2id(layer);
  s->pin_rect[0] = std::min(x1, x2), s->pin_rect[1] = std::min(y1, y2);
  s->pin_rect[2] = std::max(x1, x2), s->pin_rect[3] = std::max(y1, y2);
  s->pin_line = def_line();
  s->layer_given = 1;
}

void def_pin_place(void *user, int status, double x, double y, YORIENT orient) {
  DefReadState *s = state_of(user);
  s->pin_status = status, s->pin_x = x, s->pin_y = y, s->pin_orient = orient & 7;
  s->pin_placed = 1;
}

void def_pin_direction(void *user, char *word) {
  DefReadState *s = state_of(user);
  static const char *kWords[] = {"INPUT", "OUTPUT", "INOUT"};
  // The word's index is added to YPIN_INPUT, so the list must keep the order of the YPIN
  // constants. A null word skips the loop and is reported like an unknown one. Either way
  // direction_given is left as it was, and def_end_pin drops a pin that has no direction.
  for (int i = 0; word && i < 3; ++i)
    if (!strcasecmp(word, kWords[i])) {
      s->pin_direction = YPIN_INPUT + i;
      s->direction_given = 1;
      return;
    }
  Ymessage_print2(YMSG_ERROR, "def_pin_direction", "Unknown pin type on line:%d\n", def_line());
}

void def_pin_use(void *user, char *word) {
  DefReadState *s = state_of(user);
  // A supply pin counts as an input whatever direction was read before it, and needs no DIRECTION
  // of its own to get through def_end_pin. Other uses change nothing.
  if (word && (!strcasecmp(word, "POWER") || !strcasecmp(word, "GROUND"))) {
    s->pin_direction = YPIN_INPUT;
    s->direction_given = 1;
  }
}

// The name, or the name with the first free ".n".
template <typename Exists>
std::string free_name(const std::string &name, Exists exists) {
  if (!exists(name.c_str())) return name;
  // With "A" and "A.1" taken the result is "A.2". The loop has no upper limit and ends at the
  // first name the lookup does not know.
  for (int n = 1;; ++n) {
    std::string candidate = name + "." + std::to_string(n);
    if (!exists(candidate.c_str())) return candidate;
  }
}

void def_end_pin(void *user) {
  DefReadState *s = state_of(user);
  // A pin without a direction, a shape or a name is left out without a message.
  if (!s->direction_given || !s->layer_given || s->pin_name.empty()) return;
  // A shape without area would make a pad model without a boundary: the
  // pin is reported as the file names it and left out.
  if (!(s->pin_rect[0] < s->pin_rect[2] && s->pin_rect[1] < s->pin_rect[3])) {
    Ymessage_print2(YMSG_ERROR, "read_def", "Pin:%s has a shape without area (around line:%d); pin not read.\n",
                    s->pin_name.c_str(), s->pin_line);
    return;
  }
  Ystructure_abortG = 0;
  // Models and instances are looked up separately, so the two names can differ: if only a macro is
  // already called "A", the model becomes "A.1" while the instance stays "A".
  std::string model = free_name(s->pin_name, [](const char *n) { return Ystructure_model_find(n) != nullptr; });
  std::string inst_name = free_name(s->pin_name, [](const char *n) { return Ystructure_inst_find(n) != nullptr; });
  static const char *kTypes[] = {"I", "O", "B"};
  // The same rectangle serves as boundary and as port, so the pin covers its whole pad model.
  make_pad_model(model.c_str(), s->pin_rect, "port", kTypes[s->pin_direction - YPIN_INPUT], "p1", s->pin_rect,
                 s->pin_layer);
  double x = 0, y = 0;
  if (s->pin_placed) {
    double xc = (s->pin_rect[0] + s->pin_rect[2]) / 2, yc = (s->pin_rect[1] + s->pin_rect[3]) / 2;
    // The DEF places the pin's origin, the database wants the centre: the centre of the rectangle
    // is turned about the origin, then shifted. For {-5, 0, 5, 10} placed unturned at (100, 200)
    // the centre (0, 5) becomes (100, 205).
    Ytrans_point(xc, yc, s->pin_orient, &x, &y);
    x += s->pin_x, y += s->pin_y;
  }
  Ystructure_inst_init(inst_name.c_str(), model.c_str(), 0);
  YINST *inst = Ystructure_inst_find(inst_name.c_str());
  if (!inst) {
    Ymessage_print2(YMSG_ERROR, "def_end_pin", "Can't find instance:%s\n", inst_name.c_str());
    return;
  }
  ICfixcons_rotations(inst);
  // Tells def_pins_end that there are new instances to finish.
  s->sections |= 0x01;
  Ystructure_sigbind_setup(inst, inst->model);
  if (!s->pin_net.empty()) Ystructure_signal_bind(s->pin_net.c_str(), "port");
  if (s->pin_placed) {
    inst->x = x, inst->y = y, inst->orient = (unsigned char)s->pin_orient;
    ++Ystructure_inst_changesG;
    // alternate_method compares this count with the number of pad instances to warn about pads
    // that were not placed.
    s->placed_pads++;
    Ystructure_fix_init(inst->name);
    Ystructure_fix_type(s->pin_status);
    Ystructure_fix_loc(x, nullptr, y, nullptr);
    // (x, y) is the pin's centre: taken as its lower-left corner the pin
    // would move by half its size when the constraint is resolved.
    Ystructure_fix_relative("C", "C");
    Ystructure_fix_orient(s->pin_orient);
    Ystructure_fix_end();
  }
  Ystructure_inst_end();
}

void def_pins_end(void *user) {
  DefReadState *s = state_of(user);
  // The low four bits belong to the pins; 0x10 is the components' bit and must survive here.
  if (!(s->sections & 0x0f)) return;
  s->sections &= ~0x0f;
  def_instances_end(s->components);
  // Has to follow def_instances_end, which brings the new pins into the instance array. The array
  // counts from 1 and may have empty entries; only instances with a location constraint are
  // resolved.
  for (int i = 1; i <= numinstsG; ++i) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->fixcons || !inst->fixcons->locs) continue;
    ICfixcons_rotations(inst);
    FHfixcons_init(inst, inst->fixcons->locs);
  }
}

}  // namespace

// Builds a complete pad model with one pin and one rectangular port, for DEF pins here and for the
// pins of cover cells. The calls nest as model, version, pin, port, and each level is closed
// before the one around it, so their order matters. Both boxes are left, bottom, right, top.
void make_pad_model(const char *name, const double boundary[4], const char *pin, const char *type,
                    const char *port, const double rect[4], int layer) {
  const double *b = boundary;
  Ystructure_add_model(name, YMODEL_PAD, 1);
  Ystructure_version_init("v1");
  Ystructure_boundary_init();
  // The corners go round the box from the lower left by way of the upper left.
  Ystructure_boundary_add(b[0], b[1]);
  Ystructure_boundary_add(b[0], b[3]);
  Ystructure_boundary_add(b[2], b[3]);
  Ystructure_boundary_add(b[2], b[1]);
  Ystructure_boundary_end();
  Ystructure_pin_name(pin, 0);
  Ystructure_pin_type(type);
  Ystructure_port_name(port);
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_rect(1);
  Ystructure_port_add_rect(rect[0], rect[1]);
  Ystructure_port_add_rect(rect[2], rect[3]);
  Ystructure_port_rect_end();
  Ystructure_port_layer(layer);
  Ystructure_port_end();
  Ystructure_pin_end();
  Ystructure_version_end();
  Ystructure_end_model();
}

void def_pin_callbacks(DefReaderCallbacks *cb, DefReadState *state) {
  // Each callback casts its user pointer to the state without a test, so a callback added here
  // needs its userdata slot filled as well.
  void **user = cb->userdata;
  cb->pin = def_pin, user[YDEF_PIN] = state;
  cb->pin_layer = def_pin_layer, user[YDEF_PIN_LAYER] = state;
  cb->pin_place = def_pin_place, user[YDEF_PIN_PLACE] = state;
  cb->pin_direction = def_pin_direction, user[YDEF_PIN_DIRECTION] = state;
  cb->pin_use = def_pin_use, user[YDEF_PIN_USE] = state;
  cb->pin_end = def_end_pin, user[YDEF_PIN_END] = state;
  cb->pins_end = def_pins_end, user[YDEF_PINS_END] = state;
}
