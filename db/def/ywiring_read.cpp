// The DEF wiring reader: fills the DEF reader's callback table with the
// functions below, all sharing one state record, and reads the file.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "rows.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ydef.h"
#include "ymessage.h"
#include "yrouting.h"
#include "ytrans.h"
#include "ywiring.h"

namespace {

// Shared by every caller, as the routing files of all programs use it.
int sep_charS = ':';

struct WiringState {
  double factor;           // internal units per DEF unit
  int keep_row_orient;
  int skip_feeds;
  int created;             // a component created an instance
  int skip;                // the current component is skipped
  int row;                 // row index of the current component, 0 when it is no row
  YINST *inst;             // the current component's instance, null when none
  std::string net;         // the current net's name (own copy: it is split in place)
  int group;               // its GROUP number, -1 without one
  int wired;               // the current net has had wiring
  double px, py, pext;     // the pending point and its extension
  int pending;
  bool own_ends;           // the points carry their extensions (not in a "+" wire)
  int layer;               // current layer id, 0 when none
  int shape;               // YROUTING_WIRE or YROUTING_WIRE_EXT
  RoutingObject *wire;     // current wire, null when none
};

WiringState *state_of(void *user) { return static_cast<WiringState *>(user); }

int shape_for(double extension) { return extension == 0 ? YROUTING_WIRE : YROUTING_WIRE_EXT; }

void add_point(WiringState *s, double x, double y, double extension) {
  if (s->own_ends)
    Yrouting_wire_pt_ext(s->wire, x, y, extension);
  else
    Yrouting_wire_pt(s->wire, x, y, 3);
}

bool starts_with(const char *text, const char *prefix) {
  return text && !strncmp(text, prefix, strlen(prefix));
}

// The row a row name or component name "ICR<n>" selects, or 0 with a message.
int row_index(const char *name, const char *routine) {
  int index = atoi(name + 3);
  if (index < 1) {
    Ymessage_print2(YMSG_ERROR, routine, "Invalid row name:%s\n", name);
    return 0;
  }
  if (index > numRowsG) {
    Ymessage_print2(YMSG_ERROR, routine, "Row out of bounds:%d rowname:%s\n", index, name);
    return 0;
  }
  return index;
}

void on_design(void *, char *name) { Yrouting_init(name, YROUTING_AREA_UNDETERMINED, 1); }

void on_units(void *user, double units) {
  if (units > 0) state_of(user)->factor = Yscale_get() / units;
}

double on_real(void *user, double raw) { return zorvex_rint(raw * state_of(user)->factor); }

void on_diearea(void *, double x1, double y1, double x2, double y2) {
  if (!YroutingG) return;
  Yrouting_origin(0, 0, YROUTING_ORIGIN_PROGRAM);
  Yrouting_frame(x1, y1, x2, y2);
}

void on_row(void *, char *site, double x, double y, YORIENT orient, int nx, int ny, double dx,
            double dy) {
  if (!starts_with(site, "ICR") || !barrayG || numRowsG < 1) return;
  int index = row_index(site, "wiring_row_info");
  if (!index) return;
  YBLOCK *row = barrayG[index];
  row->left = x;
  row->bottom = y;
  row->right = x + dx * nx;
  row->top = y + dy * ny;
  row->cx = zorvex_rint((row->left + row->right) / 2);
  row->cy = zorvex_rint((row->bottom + row->top) / 2);
  row->orient = static_cast<short>(orient);
}

void on_component(void *user, char *name, char *model_name) {
  WiringState *s = state_of(user);
  s->skip = 0;
  s->row = 0;
  s->inst = nullptr;
  if (!name || !model_name) {
    Ymessage_print2(YMSG_ERROR, "wiring_instance", "Component without a name or a model near line %d ignored.\n",
                    def_line());
    return;
  }
  if (instarrayG) {
    if (YINST *inst = Ystructure_inst_find(name)) {
      Ystructure_sigbind_setup(inst, inst->model);
      s->inst = inst;
      return;
    }
  }
  if (starts_with(name, "ICR") && starts_with(model_name, "ICROW:")) {
    s->row = atoi(name + 3);
    return;
  }
  YMODEL *model = Ystructure_model_find(model_name);
  if (!model) return;
  if (s->skip_feeds && (model->type == YMODEL_FEED || model->type == YMODEL_SPACER)) {
    s->skip = 1;
    return;
  }
  YINST *inst = Ystructure_inst_init(name, model_name, 0);
  if (!inst) {
    Ymessage_print2(YMSG_ERROR, "wiring_instance", "Couldn't create instance:%s\n", name);
    return;
  }
  inst->flags |= YWIRING_INST_CREATED;
  s->inst = inst;
  s->created = 1;
}

void on_component_place(void *user, int, double x, double y, YORIENT orient) {
  WiringState *s = state_of(user);
  if (s->skip) return;
  if (YINST *inst = s->inst) {
    // DEF gives the lower-left corner of the oriented cell; the database keeps the centre.
    double l, b, r, t;
    Ystructure_model_bound(inst->model, &l, &b, &r, &t);
    double width = r - l, height = t - b;
    if (orient >= 4) std::swap(width, height);
    inst->orient = static_cast<unsigned char>(orient);
    inst->x = x + width / 2;
    inst->y = y + height / 2;
    ++Ystructure_inst_changesG;
    if ((inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) <= YMODEL_FPGA)
      inst->row = Yblk_find_row(inst->x, inst->y, 0);
    return;
  }
  if (s->row < 1 || s->row > numRowsG || !barrayG) return;
  YBLOCK *row = barrayG[s->row];
  double extent = orient < 4 ? row->right - row->left : row->top - row->bottom;
  double height = row->height;
  row->left = x;
  row->bottom = y;
  row->right = x + extent;
  row->top = y + height;
  row->cx = x + extent / 2;
  row->cy = y + height / 2;
  if (!s->keep_row_orient) row->orient = static_cast<short>(orient);
}

void on_components_end(void *user) {
  WiringState *s = state_of(user);
  if (s->created) Ystructure_instance_end();
  s->created = 0;
}

void on_net(void *user, char *name, int group) {
  WiringState *s = state_of(user);
  s->net = name ? name : "";
  s->group = group;
  s->wired = 0;
}

// The name of the DEF file without its directory and extension.
std::string file_stem(const char *filename) {
  std::string name = filename ? filename : "";
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

void on_wiring(void *user, const char *word) {
  WiringState *s = state_of(user);
  if (!YroutingG) {
    std::string stem = file_stem(Ydef_filename());
    Yrouting_init(stem.c_str(), YROUTING_AREA_UNDETERMINED, 0);
  }
  int fixed = word && !strcasecmp(word, "FIXED");
  s->wired = 1;
  s->pending = 0;
  s->wire = nullptr;
  if (s->group > 0) {
    Yrouting_net_group(s->net.c_str(), s->group, fixed);
    return;
  }
  std::string name = s->net;
  char *base = nullptr;
  int index = Ywiring_net_name(name.data(), &base);
  Yrouting_net_group(base, index, fixed);
}

// A design net listed without wiring gets an empty group, as the routing
// file lists one; a net the design lacks is neither made nor reported.
void on_net_end(void *user) {
  WiringState *s = state_of(user);
  if (s->wired) return;
  std::string name = s->net;
  char *base = nullptr;
  Ywiring_net_name(name.data(), &base);
  if (SAtime_net_index(s->net.c_str()) || SAtime_net_index(base)) on_wiring(user, nullptr);
}

void on_wire_start(void *user, char *layer, double x, double y, double extension) {
  WiringState *s = state_of(user);
  s->layer = Yreadpar_layer2id(layer);
  s->px = x;
  s->py = y;
  s->pext = extension;
  s->pending = 1;
  s->own_ends = true;
  s->wire = nullptr;
  s->shape = shape_for(extension);
}

void set_shape(RoutingObject *object, int shape) {
  object->flags = static_cast<unsigned char>((object->flags & ~YROUTING_SHAPE_MASK) | shape);
}

void on_wire_point(void *user, double x, double y, double extension) {
  WiringState *s = state_of(user);
  if (s->pending) {
    s->pending = 0;
    // Yrouting_wire_init on the current group, without going through the layer's name.
    s->wire = Yrouting_wire_addto_group(Yrouting_storeG.group, s->layer, s->shape);
    if (!s->wire) return;  // no current group: the net's wiring is dropped
    set_shape(s->wire, s->shape);
    add_point(s, s->px, s->py, s->pext);
  }
  // Without a wire the point belongs to a dropped net; the store's current
  // wire may be another net's.
  if (s->wire) add_point(s, x, y, extension);
}

// The point after a VIRTUAL starts a new wire of the same layer, shape and width.
void on_wire_jump(void *user, double x, double y, double extension) {
  WiringState *s = state_of(user);
  if (!s->wire) return on_wire_point(user, x, y, extension);
  const RoutingObject *last = s->wire;
  s->wire = Yrouting_wire_addto_group(Yrouting_storeG.group, last->wire.layer, last->flags);
  if (!s->wire) return;
  Yrouting_wire_width(s->wire, last->wire.width);
  add_point(s, x, y, extension);
}

// A via ends the wire: the path goes on at the via's point on its other layer.
void via_pending(WiringState *s, double x, double y, double extension) {
  s->px = x;
  s->py = y;
  s->pext = extension;
  s->own_ends = true;
  s->pending = 1;
  s->wire = nullptr;
  s->shape = shape_for(extension);
}

// After a via the reader cannot place (no such via, or not on the path's
// layer) the path's layer is unknown: the rest of the path, vias too, up to
// its next NEW is dropped rather than given a layer it may not have.
constexpr int kPathDropped = -1;

void drop_path(WiringState *s) {
  s->pending = 0;
  s->wire = nullptr;
  s->layer = kPathDropped;
}

void on_wire_via(void *user, char *via, double x, double y, double extension) {
  WiringState *s = state_of(user);
  // A refused net's wiring is dropped after its one "bad net" message.
  if (!Yrouting_storeG.group) return via_pending(s, x, y, extension);
  if (s->layer == kPathDropped) return;
  int layer1 = 0, layer2 = 0;
  if (!_Yreadpar_vianame2layers(via, &layer1, &layer2, 0)) {
    Ymessage_print2(YMSG_ERROR, "wire_change_layer",
                    "Unknown via:%s at line %d: it and the rest of its path up to the next NEW are dropped.\n", via,
                    def_line());
    return drop_path(s);
  }
  Yrouting_via(via, x, y, 0);
  if (layer1 != s->layer && layer2 != s->layer) {
    Ymessage_print2(YMSG_ERROR, "wire_change_layer",
                    "Incorrect def layer for via:%s on layer:%d at line %d: the rest of its path up to the next NEW is "
                    "dropped.\n", via, s->layer, def_line());
    return drop_path(s);
  }
  s->layer = layer1 == s->layer ? layer2 : layer1;
  via_pending(s, x, y, extension);
}

// The reader's attribute bits are the store's shape bits.
static_assert(int(YDEF_ATTR_EXTENDED) == YROUTING_EXTENSION && int(YDEF_ATTR_FEED) == YROUTING_FEED &&
              int(YDEF_ATTR_KEEPOUT) == YROUTING_KEEPOUT &&
              int(YDEF_ATTR_FLEXIBLE) == YROUTING_FLEXIBLE);

// VIA name pt [ARRAY columns rows] [ORIENT code].
void on_net_via(void *user, char *via, double x, double y, double extension, int orient,
                int columns, int rows) {
  WiringState *s = state_of(user);
  if (columns > 0 && rows > 0) Yrouting_via_array(via, x, y, orient, columns, rows);
  else Yrouting_via(via, x, y, orient);
  s->layer = 0;
  via_pending(s, x, y, extension);
}

// RECT layer [FEED | KEEPOUT | FLEXIBLE ...] pt pt.  A FEED or KEEPOUT
// rectangle is the store's feed or keepout rectangle; other attribute bits
// stay on the object, so that the routing file reads back as written.
void on_wire_rect(void *user, char *layer, int attributes, double x1, double y1, double x2,
                  double y2) {
  WiringState *s = state_of(user);
  s->pending = 0;
  s->wire = nullptr;
  RoutingObject *rect = Yrouting_wire_init(layer, YROUTING_RECT);
  if (!rect) return;
  Yrouting_wire_marked_rect(rect, x1, y1, x2, y2, attributes);
}

// A wire that starts with its first point; it is the current wire.
void start_wire(WiringState *s, const char *layer, int shape, double width, double x, double y,
                double extension) {
  s->pending = 0;
  s->own_ends = !(shape & YROUTING_EXTENSION) || extension != 0;
  s->wire = Yrouting_wire_init(layer, shape);
  if (s->wire) {
    Yrouting_wire_width(s->wire, width);
    add_point(s, x, y, extension);
    s->layer = s->wire->wire.layer;
  } else {
    s->layer = Yreadpar_layer2id(layer);
  }
}

void on_special_wire_start(void *user, char *layer, double width, double x, double y,
                           double extension) {
  start_wire(state_of(user), layer, shape_for(extension), width, x, y, extension);
}

// CLF layer [+|-] [attribute words] [WIDTH w] pt: the sign of the routing
// file or the point's extension makes the wire extended.
void on_clf_wire_start(void *user, char *layer, int attributes, double width, double x, double y,
                       double extension) {
  // A "+" wire ends by its shape at every point; a point's extension there
  // is the reader's default, not the file's.
  int shape = (attributes & YDEF_ATTR_EXTENDED) ? YROUTING_WIRE_EXT : shape_for(extension);
  start_wire(state_of(user), layer, shape | (attributes & YROUTING_ATTRIBUTES), width, x, y,
             (attributes & YDEF_ATTR_EXTENDED) ? 0 : extension);
}

}  // namespace

int Ywiring_net_name(char *name, char **base) {
  *base = name;
  if (!name) return 0;
  char *sep = strrchr(name, sep_charS);
  // Only a decimal group number is split off: a name such as "bus:a" stays whole.
  if (!sep || !sep[1]) return 0;
  for (const char *p = sep + 1; *p; p++)
    if (!isdigit(static_cast<unsigned char>(*p))) return 0;
  *sep = '\0';
  return atoi(sep + 1);
}

int Ywiring_sep_char(int c) {
  if (c) sep_charS = c;
  return sep_charS;
}

int Ywiring_read(const char *filename, int, int flags) {
  WiringState state{};
  state.factor = Yscale_get() / 100;
  state.keep_row_orient = (flags & YWIRING_KEEP_ROW_ORIENT) != 0;
  state.skip_feeds = (flags & YWIRING_SKIP_FEEDS) != 0;
  state.group = -1;
  state.shape = YROUTING_WIRE;

  DefReaderCallbacks *cb = Ydef_read_callback_funcs(1);
  cb->design = on_design;
  cb->units = on_units;
  cb->row = on_row;
  cb->diearea = on_diearea;
  cb->components_end = on_components_end;
  cb->component = on_component;
  cb->component_place = on_component_place;
  cb->net = on_net;
  cb->wiring = on_wiring;
  cb->net_end = on_net_end;
  cb->wire_point = on_wire_point;
  cb->wire_jump = on_wire_jump;
  cb->wire_rect_attr = on_wire_rect;
  cb->wire_via = on_wire_via;
  cb->wire_start = on_wire_start;
  cb->special_wire_start = on_special_wire_start;
  cb->clf_wire_start = on_clf_wire_start;
  cb->real = on_real;
  cb->net_via_array = on_net_via;
  for (int slot : {YDEF_UNITS, YDEF_COMPONENTS_END, YDEF_COMPONENT, YDEF_COMPONENT_PLACE, YDEF_NET,
                   YDEF_NET_END, YDEF_WIRING, YDEF_WIRE_POINT, YDEF_WIRE_RECT_ATTR, YDEF_WIRE_VIA,
                   YDEF_WIRE_START, YDEF_SPECIAL_WIRE_START, YDEF_CLF_WIRE_START, YDEF_REAL,
                   YDEF_NET_VIA_ARRAY, YDEF_WIRE_JUMP})
    cb->userdata[slot] = &state;

  Yrouting_net_create((flags & YWIRING_CREATE_NETS) ? 1 : 0);
  int result = Ydef_read(filename, 0, 1);
  // A read that stopped inside COMPONENTS still files what it created, so
  // that the instance array holds every instance counted.
  if (state.created) Ystructure_instance_end();
  return result;
}
