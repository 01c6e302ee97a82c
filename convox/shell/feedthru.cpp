// The default feedthrough cell: a FEED model with a feed pin per pitch of
// the vertical routing layers, made when the library has none (or an
// existing model turned into one), for the global router's feeds.
#include <algorithm>
#include <string>

#include "quaddle.h"
#include "rules.h"
#include "shell.h"
#include "structure.h"
#include "yscale.h"

namespace {

constexpr const char *kRoutine = "add_feedthru";

// A layer's sizes for its feed pins; a size that is not positive is two
// user units.
struct FeedLayer {
  int id = 0;
  double width = 0, spacing = 0, pitch = 0, port_length = 0;
};

double positive_or_two(double value) { return value > 0 ? value : Yscale_in(2.0); }

// The port length: twice the larger of width and spacing, at least the
// length that gives the layer's minimum area, on the manufacturing grid.
double port_length(const FeedLayer &l) {
  double length = 2 * std::max(l.width, l.spacing);
  double area = _Yreadpar_minarea(Yreadpar_id2layer(l.id), 0);
  if (area > 0) length = std::max(length, area / (2 * l.width));
  return Yscale_round_to_mgrid(length, 1);
}

FeedLayer sizes_of(int id) {
  const char *name = Yreadpar_id2layer(id);
  FeedLayer l;
  l.id = id;
  l.width = _Yreadpar_width(name, 0);
  l.spacing = _Yreadpar_spacing(name, name, 0);
  l.pitch = Yreadpar_pitch(name);
  return l;
}

bool routing_with_direction(int id, int direction) {
  return (Yreadpar_id2type(id) & YLAYER_ROUTING) && Yreadpar_idlayer_direction(id) == direction;
}

// The feed layer: the first vertical routing layer, else the first
// orthogonal one, among all layers or only the one given; 0 when none.
int feed_layer_of(int given) {
  const int first = given ? given : 1, last = given ? given : Yreadpar_numlayers();
  for (int direction : {YDIR_VERTICAL, YDIR_ORTHOGONAL})
    for (int id = first; id <= last; ++id)
      if (routing_with_direction(id, direction)) return id;
  return 0;
}

// Feed pins across the cell from left to right, a pitch apart, each with a
// bottom and a top port meeting at the centre line; `number` counts the
// pins of every layer.
void add_feed_pins(const FeedLayer &l, double left, double right, int &number) {
  for (double x = left + l.pitch / 2; x < right; x += l.pitch) {
    ++number;
    Ystructure_pin_name(("ICFEEDF" + std::to_string(number)).c_str(), 0);
    Ystructure_pin_type("F");
    for (bool top : {false, true}) {
      YPORT *port = Ystructure_port_name(((top ? "FT" : "FB") + std::to_string(number)).c_str());
      if (port) port->flags |= YPORT_OPTIONAL;
      Ystructure_port_init(YPORTKIND_PORT);
      const double y1 = top ? 0 : -l.port_length, y2 = top ? l.port_length : 0;
      Ystructure_port_add(x - l.width / 2, y1);
      Ystructure_port_add(x - l.width / 2, y2);
      Ystructure_port_add(x + l.width / 2, y2);
      Ystructure_port_add(x + l.width / 2, y1);
      Ystructure_port_layer(l.id);
      Ystructure_port_end();
    }
    Ystructure_pin_end();
  }
}

bool has_feed_model() {
  if (!model_treeG) return false;
  for (void *p = Yrbtree_enumerate(model_treeG, 1); p; p = Yrbtree_enumerate(model_treeG, 0))
    if ((static_cast<YMODEL *>(p)->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) == YMODEL_FEED) return true;
  return false;
}

// The smallest height of the row cells (base type 64 or less), or 0.
double row_cell_height() {
  double height = 0;
  if (!model_treeG) return height;
  for (void *p = Yrbtree_enumerate(model_treeG, 1); p; p = Yrbtree_enumerate(model_treeG, 0)) {
    auto *m = static_cast<YMODEL *>(p);
    if ((m->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) > 64) continue;
    double l, b, r, t;
    Ystructure_model_bound(m, &l, &b, &r, &t);
    if (t - b > 0 && (height == 0 || t - b < height)) height = t - b;
  }
  return height;
}

}  // namespace

int add_feedthru(const char *name, int use_existing, int with_pins, int layer, int *layer_mask) {
  // Without a technology there is no layer 1 to fall back on, and a model
  // made before the technology is read would keep LEF from reading it.
  if (!Yrules_exist() || Yreadpar_numlayers() < 1) {
    Ymessage_print(YMSG_ERROR, kRoutine, "No layers defined.\n");
    return 1;
  }
  YMODEL *model = nullptr;
  double height = 0;
  if (use_existing) {
    model = Ystructure_model_find(name);
    if (!model) {
      Ymessage_print2(YMSG_PLAIN, kRoutine, "Model %s requested but not found.\n", name);
      return 1;
    }
    for (int v = 0; v < model->numversions; v++) Ystructure_version(model, v)->type = YMODEL_FEED;
    double l, b, r, t;
    Ystructure_model_bound(model, &l, &b, &r, &t);
    height = t - b;
  } else {
    if (has_feed_model()) return 0;
    Ymessage_print(YMSG_PLAIN, kRoutine, "No feed thru cell found.  Adding a default one.\n");
    height = row_cell_height();
  }
  FeedLayer feed;
  if (int id = feed_layer_of(layer)) {
    feed = sizes_of(id);
  } else {
    Ymessage_print(YMSG_WARNING, kRoutine, "No layer information given.\n");
    Ymessage_print(YMSG_WARNING, kRoutine, "Feedthru layer defaulting to 1.\n");
    Ymessage_print(YMSG_WARNING, kRoutine, "You should edit the feedthru cell in the .lib file.\n");
    feed.id = 1;
  }
  height = positive_or_two(height);
  feed.width = positive_or_two(feed.width);
  feed.spacing = positive_or_two(feed.spacing);
  feed.pitch = positive_or_two(feed.pitch);
  feed.port_length = port_length(feed);

  ICBUILDER_CALL guard;
  double left = -feed.pitch / 2, right = feed.pitch / 2;
  if (model) {
    double b, t;
    Ystructure_model_bound(model, &left, &b, &right, &t);
    YMPIN *last = model->pins;
    while (last && last->next) last = last->next;
    Ystructure_model_setup(model, model, last, nullptr);
  } else {
    Ystructure_add_model(name, YMODEL_FEED, 1);
    Ystructure_version_init("IC_FDv1");
    Ystructure_boundary_init();
    Ystructure_boundary_add(left, -height / 2);
    Ystructure_boundary_add(left, height / 2);
    Ystructure_boundary_add(right, height / 2);
    Ystructure_boundary_add(right, -height / 2);
    Ystructure_boundary_end();
  }
  if (with_pins) {
    int number = 0;
    add_feed_pins(feed, left, right, number);
    // Further layers: those of the mask, else without a layer given every
    // other vertical routing layer.
    for (int id = 1; id <= Yreadpar_numlayers(); ++id) {
      if (id == feed.id || (layer_mask ? !layer_mask[id] : layer || !routing_with_direction(id, YDIR_VERTICAL)))
        continue;
      FeedLayer further = sizes_of(id);
      if (further.pitch <= 0) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "Pitch for layer %s is not defined.\n", Yreadpar_id2layer(id));
        continue;
      }
      further.width = positive_or_two(further.width);
      further.spacing = positive_or_two(further.spacing);
      further.port_length = port_length(further);
      add_feed_pins(further, left, right, number);
    }
  }
  if (!model) {
    Ystructure_version_end();
    Ystructure_end_model();
  }
  if (!Ystructure_model_find(name)) {
    Ymessage_print(YMSG_ERROR, kRoutine, "Couldn't find model for feedthru.\n");
    return 1;
  }
  return 0;
}
