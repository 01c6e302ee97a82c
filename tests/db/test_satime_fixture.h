// A small design for the constraint-store tests, filled record by record,
// and a recorder of everything the message channel prints.
//
//   u1:INV  -n1->  u2:INV  -n2->  s1:BUF (synthesised)  -n3->  u3:INV  -n4
//   p1:PADC on n5 (a second pin of it on n4);  n6 has no pins.
//
// INV: A (input) -> Z (output), arc A->Z inverting with drive resistances
// rise 2, fall 3; port resistances of Z 5 (low to high) and 7 (high to low).
// BUF: A -> Z, arc non-inverting without drive resistances.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "structure.h"
#include "timing.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace satest {

inline std::string &captured() {
  static std::string text;
  return text;
}

inline void record_message(const char *text, int, void *) { captured() += text; }

struct Design {
  std::map<std::string, YINST *> insts;
  std::map<std::string, YMODEL *> models;
  std::vector<YNET *> nets;  // 1-based through net(i)
  YNET *net(int i) const { return nets[i - 1]; }
};

inline YMPIN *add_mpin(YMODEL *m, const char *name, int type, float res_lh, float res_hl) {
  auto *pin = YCALLOC(1, YMPIN);
  pin->name = Ystrclone(name);
  pin->type = static_cast<unsigned short>(type);
  auto *port = YCALLOC(1, YPORT);
  port->name = Ystrclone("p");
  port->res_lh = res_lh;
  port->res_hl = res_hl;
  pin->ports = port;
  YMPIN **tail = &m->pins;
  while (*tail) tail = &(*tail)->next;
  *tail = pin;
  return pin;
}

inline YMPIN *mpin_of(YMODEL *m, const char *name) {
  for (YMPIN *p = m->pins; p; p = p->next)
    if (strcmp(p->name, name) == 0) return p;
  return nullptr;
}

inline void add_arc(YMPIN *from, YMPIN *to, int unate, float rdrv, float fdrv) {
  auto *arc = YCALLOC(1, YDELAY);
  arc->to = to;
  arc->unate = static_cast<short>(unate);
  arc->rise = arc->fall = 1.0f;
  arc->risevar = rdrv;
  arc->fallvar = fdrv;
  arc->next = from->delays;
  from->delays = arc;
}

inline YMODEL *make_model(const char *name, int type) {
  auto *m = YCALLOC(1, YMODEL);
  m->name = Ystrclone(name);
  m->version_name = Ystrclone(name);
  m->numversions = 1;
  m->type = type;
  return m;
}

inline YINST *make_inst(Design &d, const char *name, const char *model, int flags2 = 0) {
  auto *inst = YCALLOC(1, YINST);
  inst->name = Ystrclone(name);
  inst->model = d.models.at(model);
  inst->flags2 = static_cast<unsigned char>(flags2);
  Yrbtree_insert(inst_treeG, inst);
  d.insts[name] = inst;
  return inst;
}

inline YNET *make_net(Design &d, const char *name) {
  auto *net = YCALLOC(1, YNET);
  net->name = Ystrclone(name);
  net->index = ++numnetsG;
  netarrayG[net->index] = net;
  Yhash_insert(net_hash_tableG, name, reinterpret_cast<void *>(static_cast<intptr_t>(net->index)));
  d.nets.push_back(net);
  return net;
}

// Instance pin of inst on the model pin of that name, bound to net.
inline YGPIN *bind(Design &d, const char *inst, const char *pin, YNET *net) {
  YINST *i = d.insts.at(inst);
  auto *g = YCALLOC(1, YGPIN);
  g->mpin = mpin_of(i->model, pin);
  g->inst = i;
  g->net = net->index;
  YGPIN **tail = &i->pins;
  while (*tail) tail = &(*tail)->next;
  *tail = g;
  g->netnext = net->pins;
  net->pins = g;
  return g;
}

inline Design &design() {
  static Design *d = nullptr;
  if (d) return *d;
  d = new Design;
  static YSTRUCTURE_FUNCS hooks{};
  Ystructure_init(nullptr, &hooks);
  YMODEL *inv = make_model("INV", YMODEL_STANDARD);
  YMPIN *a = add_mpin(inv, "A", YPIN_INPUT, 0, 0);
  YMPIN *z = add_mpin(inv, "Z", YPIN_OUTPUT, 5, 7);
  add_arc(a, z, 3, 2, 3);
  YMODEL *buf = make_model("BUF", YMODEL_STANDARD);
  add_arc(add_mpin(buf, "A", YPIN_INPUT, 0, 0), add_mpin(buf, "Z", YPIN_OUTPUT, 1, 1), 1, -1, -1);
  YMODEL *pad = make_model("PADC", YMODEL_PAD);
  add_mpin(pad, "P", YPIN_BIDIRECTIONAL, 0, 0);
  add_mpin(pad, "VDD", YPIN_POWER, 0, 0);
  d->models = {{"INV", inv}, {"BUF", buf}, {"PADC", pad}};
  make_inst(*d, "u1", "INV");
  make_inst(*d, "u2", "INV");
  make_inst(*d, "s1", "BUF", 0x04);
  make_inst(*d, "u3", "INV");
  make_inst(*d, "p1", "PADC");
  YNET *n1 = make_net(*d, "n1"), *n2 = make_net(*d, "n2"), *n3 = make_net(*d, "n3");
  YNET *n4 = make_net(*d, "n4"), *n5 = make_net(*d, "n5");
  make_net(*d, "n6");
  bind(*d, "u1", "Z", n1);
  bind(*d, "u2", "A", n1);
  bind(*d, "u2", "Z", n2);
  bind(*d, "s1", "A", n2);
  bind(*d, "s1", "Z", n3);
  bind(*d, "u3", "A", n3);
  bind(*d, "u3", "Z", n4);
  bind(*d, "p1", "P", n5);
  bind(*d, "p1", "VDD", n4);
  Ymessage_func(record_message, YMSGHOOK_OTHER, nullptr, 0);
  return *d;
}

inline YGPIN *pin(const char *inst, const char *name) {
  for (YGPIN *g = design().insts.at(inst)->pins; g; g = g->next)
    if (strcmp(g->mpin->name, name) == 0) return g;
  return nullptr;
}

// Every test starts from a design without constraints and an empty recorder.
class Store : public testing::Test {
 protected:
  void SetUp() override {
    Design &d = design();
    for (YNET *n : d.nets) {
      n->flags = 0;
      n->norip = 0;
      if (unsigned short *w = SAtime_net_flag_word(n->index)) *w = 0;
    }
    SAtime_init_nets();
    SAtime_set_netidx(0);
    SAtime_defer_path(0);
    SAtime_compact_paths(0);
    SAtime_quiet_paths(0);
    captured().clear();
  }
  static std::string messages() { return captured(); }
  static int net(const char *name) { return SAtime_net_index(name); }
};

}  // namespace satest
