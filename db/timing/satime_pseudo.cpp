// External drivers and loads of the constraint store: the pseudo instances
// "FH_SOURCE" and "FH_LOAD", one pin per net, which the timing graph uses as
// path ends.  Their instances are the store's own and never enter the
// instance tree; their pins never enter the nets' pin lists.
#include <cstring>

#include "satime_state.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

struct PSEUDO {
  const char *name;
  const char *routine;
  const char *invalid;
  YRBTREE **pins;
  YMODEL *model = nullptr;
  YINST *inst = nullptr;
};
PSEUDO sourceG{"FH_SOURCE", "SAtime_add_source", "Invalid net given for source:%s\n",
               &SAtime_sourcesG};
PSEUDO loadG{"FH_LOAD", "SAtime_add_load", "Invalid net given for load:%s\n", &SAtime_loadsG};

long record_size(long registered, long common) { return registered > 0 ? registered : common; }

// The port model with its one version and the store-owned instance.
void make_pseudo(PSEUDO &p) {
  YMODEL *model = Ystructure_model_find(p.name);
  if (!model) {
    Ystructure_add_model(p.name, YMODEL_PORT, 0);
    char version[64];
    snprintf(version, sizeof version, "%sv1", p.name);
    Ystructure_version_init(version);
    Ystructure_boundary_init();
    Ystructure_boundary_add(-1, -1);
    Ystructure_boundary_add(1, 1);
    Ystructure_boundary_end();
    Ystructure_version_end();
    Ystructure_end_model();
    model = Ystructure_model_find(p.name);
  }
  p.model = model;
  const YSTRUCTURE_SIZES *sizes = Ystructure_get_record_sizes();
  p.inst = static_cast<YINST *>(
      Ymalloc_calloc(1, record_size(sizes ? sizes->inst : 0, sizeof(YINST))));
  p.inst->name = Ystrclone(p.name);
  p.inst->model = model;
  p.inst->flags2 |= SAINST_PSEUDO;
  SAtime_pseudo_pin_tree(*p.pins);
}

YGPIN *pin_for_net(const PSEUDO &p, const char *net) {
  for (YGPIN *g = p.inst->pins; g; g = g->next)
    if (g->mpin && strcmp(g->mpin->name, net) == 0) return g;
  return nullptr;
}

void set_port(YPORT *port, double resistance, double capacitance) {
  if (!port) return;
  port->res_lh = port->res_hl = static_cast<float>(resistance < 0 ? 0 : resistance);
  port->cap = static_cast<float>(capacitance < 0 ? 0 : capacitance);
}

YINST *add_pseudo(PSEUDO &p, const char *net, double resistance, double capacitance) {
  if (!net_hash_tableG || !net) return nullptr;
  const int index = SAtime_net_index(net);
  if (!index) {
    Ymessage_print2(YMSG_ERROR, p.routine, p.invalid, net);
    return nullptr;
  }
  if (!p.inst) make_pseudo(p);
  if (YGPIN *pin = pin_for_net(p, net)) {
    if (resistance >= 0 && capacitance >= 0) set_port(pin->mpin->ports, resistance, capacitance);
    return p.inst;
  }
  // A new model pin "B" with one port "B1" at the origin on layer 0.
  YMPIN *last = p.model->pins;
  while (last && last->next) last = last->next;
  Ystructure_model_setup(p.model, p.model, last, nullptr);
  YMPIN *mpin = Ystructure_pin_name(net, 0);
  Ystructure_pin_type("B");
  Ystructure_port_name("B1");
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_add(0, 0);
  Ystructure_port_layer(0);
  Ystructure_port_end();
  Ystructure_pin_end();
  if (!mpin) return nullptr;
  set_port(mpin->ports, resistance, capacitance);
  // The instance pin is bound to the net but left out of the net's pin
  // list, so the net keeps only its real pins and the pin count is unchanged.
  const YSTRUCTURE_SIZES *sizes = Ystructure_get_record_sizes();
  auto *gpin = static_cast<YGPIN *>(
      Ycalloc_blk(Ystructure_gpin_pool(), record_size(sizes ? sizes->gpin : 0, sizeof(YGPIN))));
  gpin->mpin = mpin;
  gpin->inst = p.inst;
  gpin->net = index;
  YGPIN **tail = &p.inst->pins;
  while (*tail) tail = &(*tail)->next;
  *tail = gpin;
  Yrbtree_insert(*p.pins, gpin);
  return p.inst;
}

}  // namespace

YINST *SAtime_add_source(const char *net, double resistance, double capacitance) {
  return add_pseudo(sourceG, net, resistance, capacitance);
}

YINST *SAtime_add_load(const char *net, double resistance, double capacitance) {
  return add_pseudo(loadG, net, resistance, capacitance);
}
