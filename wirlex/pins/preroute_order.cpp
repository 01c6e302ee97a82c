// The pin order and the fixed pin positions the user gives a cell being
// prerouted, and the feedthrough pins a prerouted cell may gain: a model
// pin "ICFD<n>" with two ports across the cell's centre line, bound to a
// new net of its own.
#include <cstring>
#include <string>

#include "pins.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ytrans.h"

YGPIN **preroute_pin_orderG = nullptr;
int preroute_exact_orderG = 0;
int feedthrough_countG = 0;

namespace {

// The first pin, by net and then along the net's pin list, whose model pin
// has the name.
YGPIN *first_pin_named(const char *name) {
  for (int n = 1; n <= numnetsG; n++) {
    if (!netarrayG[n]) continue;
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext)
      if (p->mpin && p->mpin->name && strcmp(p->mpin->name, name) == 0) return p;
  }
  return nullptr;
}

void fix_x(VIRTUALPIN *v, double x, int layer) {
  v->assigned = 1;
  v->x = x;
  v->x_fixed = 1;
  v->layer = layer;
}

// The model pin's port: a w wide strip from y1 to y2 at x, in model terms.
void feed_port(const char *name, double x, double w, double y1, double y2, int layer_id) {
  Ystructure_port_name(name);
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_add(x - w / 2, y1);
  Ystructure_port_add(x - w / 2, y2);
  Ystructure_port_add(x + w / 2, y2);
  Ystructure_port_add(x + w / 2, y1);
  Ystructure_port_layer(layer_id);
  Ystructure_port_end();
}

}  // namespace

VIRTUALPIN *assignment_record(YGPIN *pin) {
  ROUTERPIN *r = routing_record(pin);
  if (!r->vpin) r->vpin = YCALLOC(1, VIRTUALPIN);
  r->vpin->pin = pin;
  return r->vpin;
}

YGPIN *make_feed_pin(double x, int layer) {
  YGPIN *first = numnetsG >= 1 && netarrayG[1] ? netarrayG[1]->pins : nullptr;
  if (!first || !first->inst) return nullptr;
  // The feed's number comes from the counter, not from any name asked for.
  const std::string feed = "ICFD" + std::to_string(++feedthrough_countG);
  YINST *inst = first->inst;
  add_feedthrough_model_pin(feed.c_str(), x, layer, inst);
  Ystructure_sigbind_setup(inst, inst->model);
  Ystructure_inst_lpin_search(1);
  YGPIN *pin = Ystructure_signal_bind(feed.c_str(), feed.c_str());
  if (pin) add_feedthrough_pin_tiles(nullptr, pin, x, layer);
  note_pin_change();
  return pin;
}

int preroute_pin_order(const char *const *names, int n) {
  if (preroute_pin_orderG) Yvector_free(preroute_pin_orderG, 1, sizeof(YGPIN *));
  // One entry per name and the null that ends the order.
  preroute_pin_orderG = YVECTOR_CALLOC(1, n + 1, YGPIN *);
  for (int i = 0; i < n; i++) {
    YGPIN *p = first_pin_named(names[i]);
    if (!p) {
      Ymessage_print2(YMSG_ERROR, "preroute_pin_order", "Could not find pin:%s\n", names[i]);
      return 1;
    }
    preroute_pin_orderG[i + 1] = p;
  }
  return 0;
}

int preroute_exact_order(const char *name, double x, double y, int layer, int has_y) {
  preroute_exact_orderG = 1;
  if (YGPIN *p = first_pin_named(name)) {
    VIRTUALPIN *v = assignment_record(p);
    fix_x(v, x, layer);
    if (has_y) v->y = y, v->y_fixed = 1;
    return 0;
  }
  if (strncmp(name, "ICFD", 4) == 0)
    if (YGPIN *pin = make_feed_pin(x, layer)) {
      fix_x(assignment_record(pin), x, layer);
      return 0;
    }
  preroute_exact_orderG = 0;
  return 1;
}

void add_feedthrough_model_pin(const char *name, double x, int layer, YINST *inst) {
  YMODEL *model = inst->model;
  for (YMPIN *m = model->pins; m; m = m->next)
    if (m->name && strcmp(m->name, name) == 0) return;
  RouterTech *t = router_tech();
  const double w = t->width[layer], d = std::max(w, common_spacing(layer, 0, 0));
  const int id = t->layer_id[layer];
  // The position is the design's; the model's ports are about the cell's
  // centre, unturned, and the instance's ports are made from them again
  // whenever the cell's pins are read anew.
  double model_x, model_y;
  Ytrans_point(x - inst->x, 0, Ytrans_inv_orient(inst->orient), &model_x, &model_y);
  YMPIN *last = model->pins;
  while (last && last->next) last = last->next;
  Ystructure_model_setup(model, model, last, nullptr);
  Ystructure_pin_name(name, 0);
  Ystructure_pin_type("F");
  feed_port("FB", model_x, w, -d, 0, id);
  feed_port("FT", model_x, w, 0, d, id);
  Ystructure_pin_end();
}

void add_feedthrough_pin_tiles(const double *y_ref, YGPIN *pin, double x, int layer) {
  RouterGpin *g = rpin(pin);
  if (!g->tiles || g->ntiles != 2) {
    if (g->tiles) Yvector_free(g->tiles, 1, sizeof(PinTile));
    g->tiles = YVECTOR_CALLOC(1, 2, PinTile);
    g->ntiles = g->ntiles2 = 2;
    if (g->cover_bits) Ymalloc_free(g->cover_bits);
    g->cover_bits = YCALLOC(1, unsigned);
  }
  g->rflags1 |= RPIN_FEED;
  assignment_record(pin);
  double y = 0;
  if (y_ref) {
    y = *y_ref;
  } else {
    double x1, y1, x2, y2;
    Ystructure_inst_boundary(pin->inst, &x1, &y1, &x2, &y2);
    y = (y1 + y2) / 2;
  }
  RouterTech *t = router_tech();
  const double w = t->width[layer], h = 2 * std::max(w, common_spacing(layer, pin->net, 0));
  const YRECT halves[2] = {{x - w / 2, y - h, x + w / 2, y}, {x - w / 2, y, x + w / 2, y + h}};
  for (int k = 1; k <= 2; k++) {
    YRECT r = halves[k - 1];
    g->tiles[k] = {r, tiledata(TD_METAL, layer, pin->net)};
    tile_create(PLANE_REAL, layer, &r, pin->net, TD_METAL);
  }
}
