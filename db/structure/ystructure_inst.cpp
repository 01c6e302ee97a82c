// Instances and pin binding: creating instances of models, binding their
// model pins to nets by position, by name or by physical port, changing an
// instance's model or version.
#include <cstring>

#include "ymalloc.h"
#include "ymessage.h"
#include "ytrans.h"
#include "ystructure_net.h"
#include "ystructure_state.h"

namespace {

YSTRUCTURE_STATE &S = Ystructure_stateG;

YGPIN *last_gpinS = nullptr;  // the instance pin made last

// Pin names equal, the first letters compared before the call: binding
// walks a model's pins for every connection.
bool same_name(const char *a, const char *b) { return a[0] == b[0] && !strcmp(a, b); }

int model_kind(const YMODEL *m) { return m->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL); }

void count_instance(const YMODEL *m) {
  YSTAT *st = Ystructure_get_stat();
  st->instances++;
  int kind = model_kind(m);
  if (kind & (YMODEL_STANDARD | YMODEL_FPGA))
    st->stdcells++;
  else if (kind & (YMODEL_HARDCELL | YMODEL_SOFTCELL))
    st->macros++;
  else if (kind & YMODEL_PAD)
    st->pads++;
}

// Unlinks an instance pin from its net's pin list (left alone when absent).
void unlink_from_net(YGPIN *g) {
  if (!netarrayG || g->net < 1 || g->net > numnetsG || !netarrayG[g->net]) return;
  for (YGPIN **p = &netarrayG[g->net]->pins; *p; p = &(*p)->netnext)
    if (*p == g) {
      *p = g->netnext;
      return;
    }
}

void release_pins(YINST *inst) {
  for (YGPIN *g = inst->pins, *next; g; g = next) {
    next = g->next;
    unlink_from_net(g);
    Ystructure_forget_gpin(g);
    Yfree_blk(S.pool[YPOOL_GPIN], g);
  }
  inst->pins = nullptr;
}

bool binding_allowed() {
  if (Ystructure_abortG || !S.inst) return false;
  return !S.duplicate || !strcmp(Ystructure_policy_word(YPOLICY_INSTANCE), "replace");
}

// Largest count of pins of that name over the instance model's other versions.
int other_versions_count(YMODEL *version, const char *name, int all) {
  int most = 0;
  for (int v = 0; v < version->numversions; v++) {
    YMODEL *other = Ystructure_version(version, v);
    if (other == version) continue;
    int n = Ystructure_pin_count(other, name, all);
    if (n > most) most = n;
  }
  return most;
}

// A new instance pin of the current instance on the current net.
YGPIN *make_gpin(YMPIN *mpin, YPORT *port) {
  YINST *inst = S.inst;
  YGPIN *g = static_cast<YGPIN *>(Ystructure_alloc(YPOOL_GPIN));
  g->mpin = mpin;
  g->inst = inst;
  g->net = S.net ? S.net->index : 0;
  g->port = port;
  YGPIN *behind = nullptr;
  if (last_gpinS && last_gpinS->inst == inst && !S.append_pins)
    behind = last_gpinS;
  else
    for (behind = inst->pins; behind && behind->next; behind = behind->next) {
    }
  if (behind) {
    g->next = behind->next;
    behind->next = g;
  } else {
    inst->pins = g;
  }
  if (S.net) {
    g->netnext = S.net->pins;
    S.net->pins = g;
  }
  Ystructure_get_stat()->pins++;
  last_gpinS = g;
  return g;
}

// True when the instance has a pin of that name on the current net (and
// port, when one is named).  Such a pin is on both the instance's list and
// the net's: the two are walked side by side and the shorter one decides,
// so that binding a macro of thousands of pins, or a net of thousands,
// does not walk the long list for every connection.
bool already_bound(const char *pin, const char *port) {
  auto bound = [&](const YGPIN *g) {
    if (g->inst != S.inst || g->net != S.net->index || !same_name(g->mpin->name, pin)) return false;
    return !port || (g->port && g->port->name && !strcmp(g->port->name, port));
  };
  const YGPIN *a = S.inst->pins, *b = S.net->pins;
  for (; a && b; a = a->next, b = b->netnext)
    if (bound(a) || bound(b)) return true;
  return false;
}

// The first pin of the version's list with that name (the tree may hold
// equal names in another order than the list).
YMPIN *first_in_list(YMODEL *version, const char *name) {
  for (YMPIN *p = version->pins; p; p = p->next)
    if (same_name(p->name, name)) return p;
  return nullptr;
}

// The version's only pin of that name, found in the name tree, when the
// tree holds a single entry of the name and it can be bound: every
// bindable entry of the tree is a pin of the list and every pin of the
// list is in the tree.  Null otherwise (module nets, equal names).
YMPIN *sole_pin_named(YMODEL *version, const char *name) {
  if (!version || !version->pintree) return nullptr;
  YMPIN key{};
  key.name = const_cast<char *>(name);
  auto *p = static_cast<YMPIN *>(Yrbtree_interval(version->pintree, &key, &key, 1));
  if (!p || Yrbtree_interval(version->pintree, &key, &key, 0)) return nullptr;
  return (p->flags & YMPIN_NOT_BINDABLE) || strcmp(p->name, name) ? nullptr : p;
}

// The pins of that name on the version, in list order (the bindable ones
// only, when asked).  A model of thousands of pins is not walked for a
// name it holds once.
template <class F>
void each_pin_named(YMODEL *version, const char *name, bool bindable_only, F f) {
  if (YMPIN *only = sole_pin_named(version, name)) {
    f(only);
    return;
  }
  for (YMPIN *p = first_in_list(version, name); p; p = p->next) {
    if (!same_name(p->name, name)) continue;
    if (bindable_only && (p->flags & YMPIN_NOT_BINDABLE)) continue;
    f(p);
  }
}

YMPIN *find_bind_pin(const char *pin, const char *routine, bool inherit, bool always_abort) {
  YMODEL *model = S.inst->model;
  YMPIN *m = Ystructure_find_pin(model, pin);
  if (!m && inherit && Ystructure_inherit_model_pin(model, model, pin)) m = Ystructure_find_pin(model, pin);
  if (!m) {
    Ymessage_print2(YMSG_ERROR, routine, "Could not find model pin:%s for inst:%s model:%s\n", pin,
                    S.inst->name, model && model->name ? model->name : "");
    if (always_abort || S.exit_on_bind) Ystructure_abortG = 1;
  }
  return m;
}

}  // namespace

int Ystructure_pin_count(YMODEL *version, const char *name, int all) {
  int n = 0;
  for (YMPIN *p = version ? version->pins : nullptr; p; p = p->next)
    if (same_name(p->name, name) && (all || !(p->flags & YMPIN_NOT_BINDABLE))) n++;
  return n;
}

YINST *Ystructure_inst_init(const char *name, const char *model_name, int synthesised) {
  YMODEL *model = Ystructure_model_find(model_name);
  if (!model) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_inst_init", "Could not find model:%s for instance:%s\n",
                    model_name ? model_name : "", name ? name : "");
    Ystructure_abortG = 1;
    return nullptr;
  }
  S.versions = model;
  S.pin = nullptr;
  YINST *inst = Ystructure_inst_find(name);
  if (!inst) return Ystructure_inst_new(name, model, synthesised);
  S.duplicate = 1;
  S.inst = inst;
  const char *policy = Ystructure_policy_word(YPOLICY_INSTANCE);
  if (!strcmp(policy, "retain")) return inst;
  if (!strcmp(policy, "replace")) {
    release_pins(inst);
    return inst;
  }
  Ymessage_print2(YMSG_ERROR, "Ystructure_inst_init", "instance %s is not unique line:%d\n", name,
                  Yckt_line());
  Ystructure_abortG = 1;
  return nullptr;
}

YINST *Ystructure_inst_new(const char *name, YMODEL *model, int synthesised) {
  if (!inst_treeG) Ystructure_init(nullptr, S.hooks);  // the circuit was released
  S.versions = model;
  S.pin = nullptr;
  S.duplicate = 0;
  YINST *inst = static_cast<YINST *>(Ystructure_alloc(YPOOL_INST));
  inst->name = Ystructure_strdup(name);
  inst->model = model;
  if (synthesised) inst->flags2 |= 0x04;
  count_instance(model);
  ++Ystructure_inst_changesG;
  if (Yrbtree_insert(inst_treeG, inst)) Ystructure_inst_indexed(inst);
  numinstsG++;
  if (model->legal) {
    inst->classes = model->legal;
    inst->cls = 1;
  }
  S.inst = inst;
  return inst;
}

void Ystructure_inst_end() {
  if (Ystructure_abortG || !S.inst) return;
  Ystructure_hook(YHOOK_INST_END, S.inst, nullptr);
}

void Ystructure_inst_place(YINST *inst, int x, int y, int orientation) {
  if (Ystructure_abortG || !inst) return;
  inst->x = x;
  inst->y = y;
  inst->orient = (unsigned char)orientation;
  ++Ystructure_inst_changesG;
}

void Ystructure_forget_gpin(const YGPIN *pin) {
  if (pin == last_gpinS) last_gpinS = nullptr;
}

void Ystructure_sigbind_setup(YINST *inst, YMODEL *model) {
  S.inst = inst;
  S.versions = model;
  S.minst = nullptr;
  S.pin = nullptr;
  last_gpinS = nullptr;
  _Ystructure_fix_init(nullptr);
}

void Ystructure_inst_lpin_search(int n) { S.append_pins = n; }

int Ystructure_exit_on_bind_error(int n) {
  if (n >= 0) S.exit_on_bind = n;
  return S.exit_on_bind;
}

void Ystructure_signal_pins(const char *net) {
  if (!binding_allowed()) return;
  YMODEL *version = S.inst->model;
  S.pin = S.pin ? S.pin->next : version->pins;
  if (!strcmp(net, "_FH_NC_") || !strcmp(net, "*")) return;
  if (!Ystructure_add_signal(net)) return;
  if (!S.pin) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_signal_add", "Not enough model pins for instance:%s\n",
                    S.inst->name);
    Ystructure_abortG = 1;
    return;
  }
  const char *name = S.pin->name;
  int bound = 0;
  YMPIN *last = S.pin;
  for (YMPIN *p = S.pin; p && !strcmp(p->name, name); p = p->next) {
    if (p->flags & YMPIN_NOT_BINDABLE) continue;
    make_gpin(p, nullptr);
    bound++;
    last = p;
  }
  // Skip the whole run of equal names so the next net goes to the next pin.
  for (YMPIN *p = S.pin; p && !strcmp(p->name, name); p = p->next) S.pin = p;
  for (int most = other_versions_count(version, name, 0); bound < most; bound++) make_gpin(last, nullptr);
}

namespace {

// Binds the current instance's pins of the model pin's name to the current
// net (named net).
YGPIN *bind_current_net(const char *net, YMPIN *m) {
  const char *pin = m->name;
  if (already_bound(pin, nullptr)) {
    if (Ywarnctrl("*/Ystructure_signal_bind")) {
      Ymessage_print2(YMSG_ERROR, "Ystructure_signal_bind",
                      "multiple binds for signal pair(%s %s) for instance:%s\n", net, pin, S.inst->name);
      Ymessage_print2(YMSG_ERROR, nullptr, "\tignoring binding\n\n");
    }
    return nullptr;
  }
  YMODEL *version = S.inst->model;
  YGPIN *made = nullptr;
  YMPIN *last = nullptr;
  int bound = 0;
  each_pin_named(version, pin, true, [&](YMPIN *p) {
    made = make_gpin(p, nullptr);
    last = p;
    bound++;
  });
  if (last)
    for (int extra = other_versions_count(version, pin, 0) - bound - 1; extra > 0; extra--)
      made = make_gpin(last, nullptr);
  return made;
}

YGPIN *bind_signal(const char *net, YMPIN *m) {
  S.pin = m;
  if (!Ystructure_add_signal(net)) return nullptr;
  return bind_current_net(net, m);
}

}  // namespace

YGPIN *Ystructure_signal_bind(const char *net, const char *pin) {
  if (!binding_allowed()) return nullptr;
  YMPIN *m = find_bind_pin(pin, "Ystructure_signal_bind", true, false);
  return m ? bind_signal(net, m) : nullptr;
}

YGPIN *Ystructure_signal_bind_net(int net, const char *pin) {
  if (!binding_allowed() || net < 1 || net > numnetsG || !netarrayG[net]) return nullptr;
  YMPIN *m = find_bind_pin(pin, "Ystructure_signal_bind", true, false);
  if (!m) return nullptr;
  S.pin = m;
  S.net = netarrayG[net];
  return bind_current_net(S.net->name, m);
}

YGPIN *Ystructure_signal_bind_pin(const char *net, YMPIN *pin) {
  return pin && binding_allowed() ? bind_signal(net, pin) : nullptr;
}

YGPIN *Ystructure_physical_bind(const char *net, const char *pin, const char *port) {
  if (!binding_allowed()) return nullptr;
  YMPIN *m = find_bind_pin(pin, "Ystructure_physical_bind", false, true);
  if (!m) return nullptr;
  S.pin = m;
  if (!Ystructure_add_signal(net)) return nullptr;
  if (already_bound(pin, port)) {
    if (Ywarnctrl("*/Ystructure_signal_bind")) {
      Ymessage_print2(YMSG_ERROR, "Ystructure_physical_bind",
                      "multiple binds for signal triplet(%s:%s:%s) for instance:%s.\n", net, pin, port,
                      S.inst->name);
      Ymessage_print2(YMSG_ERROR, nullptr, "\tignoring binding.\n\n");
    }
    return nullptr;
  }
  YMODEL *version = S.inst->model;
  YGPIN *made = nullptr;
  YMPIN *last = nullptr;
  int bound = 0;
  each_pin_named(version, pin, false, [&](YMPIN *p) {
    made = make_gpin(p, Ystructure_port_find(p, port));
    last = p;
    bound++;
  });
  if (last)
    for (int extra = other_versions_count(version, pin, 1) - bound - 1; extra > 0; extra--)
      made = make_gpin(last, Ystructure_port_find(last, port));
  return made;
}

int Ystructure_remodel(YINST *inst, YMODEL *model) {
  if (!inst || !model) return 1;
  for (YGPIN *g = inst->pins; g; g = g->next)
    if (!Ystructure_find_pin(model, g->mpin->name)) {
      Ymessage_print2(YMSG_ERROR, "structure_remodel",
                      "Model:%s not pin compatible with model:%s as pin:%s could not be found.  Remodel aborted.\n",
                      inst->model->name, model->name, g->mpin->name);
      return 1;
    }
  YGPIN **link = &inst->pins;
  while (*link) {
    YGPIN *run = *link;
    const char *name = run->mpin->name;
    YMPIN *target = first_in_list(model, name);
    if (!target) {
      Ymessage_print2(YMSG_ERROR, "structure_remodel", "Unexpected problem with netlist.  Please report.\n");
      return 1;
    }
    // Move the run's pins onto the new model's pins of that name in order.
    YGPIN *g = run, *prev = nullptr;
    while (g && !strcmp(g->mpin->name, name) && target) {
      g->mpin = target;
      prev = g;
      g = g->next;
      do target = target->next;
      while (target && strcmp(target->name, name));
    }
    // More pins in the new model: copies of the run's last pin.
    for (; target; target = target->next) {
      if (strcmp(target->name, name)) continue;
      YGPIN *copy = static_cast<YGPIN *>(Ystructure_alloc(YPOOL_GPIN));
      *copy = *prev;
      copy->mpin = target;
      copy->next = prev->next;
      prev->next = copy;
      prev->netnext = copy;
      prev = copy;
      Ystructure_get_stat()->pins++;
    }
    // Fewer: the rest of the run goes.
    while (g && !strcmp(g->mpin->name, name)) {
      YGPIN *next = g->next;
      unlink_from_net(g);
      Ystructure_forget_gpin(g);
      Yfree_blk(S.pool[YPOOL_GPIN], g);
      prev->next = next;
      g = next;
    }
    link = &prev->next;
  }
  inst->model = model;
  ++Ystructure_inst_changesG;
  return 0;
}

void Ystructure_version_cons(const char *name, const char *version) {
  YINST *inst = Ystructure_inst_find(name);
  if (!inst) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_version_cons", "could not find instance:%s for version constraint\n",
                    name);
    return;
  }
  YMODEL *first = Ystructure_first_version(inst);
  for (int v = 0; v < first->numversions; v++) {
    YMODEL *candidate = Ystructure_version(first, v);
    if (candidate->version_name && version && !strcmp(candidate->version_name, version)) {
      inst->model = candidate;
      ++Ystructure_inst_changesG;
      return;
    }
  }
  Ymessage_print2(YMSG_ERROR, "Ystructure_version_cons", "could not find version:%s for instance:%s\n",
                  version ? version : "", name);
}

YMODEL *Ystructure_first_version(YINST *inst) { return inst ? Ystructure_version(inst->model, 0) : nullptr; }

namespace {

// A model box turned by the instance's orientation and moved to its place.
void place_box(YINST *inst, double *l, double *b, double *r, double *t) {
  Ytranslatef2(l, b, r, t, inst->orient);
  *l += inst->x;
  *r += inst->x;
  *b += inst->y;
  *t += inst->y;
}

}  // namespace

void Ystructure_inst_boundary(YINST *inst, double *left, double *bottom, double *right, double *top) {
  if (!inst) return;
  Ystructure_model_bound(inst->model, left, bottom, right, top);
  place_box(inst, left, bottom, right, top);
}

void Ystructure_inst_shared_boundary(YINST *inst, double *left, double *bottom, double *right, double *top) {
  if (!inst) return;
  Ystructure_model_shared(inst->model, left, bottom, right, top);
  place_box(inst, left, bottom, right, top);
}
