// Hierarchical models: model instances inside a version, their bindings to
// module nets, module I/O pins, modules of the circuit file, pins pulled up
// from sub-instances, late resolution of model names and the fixed placement
// of model instances.
#include <cstring>

#include "legalise.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystructure_net.h"
#include "ystructure_state.h"

namespace {

// Builds the inside of a hierarchical model: instances of other models, the bindings of their pins
// to module nets, and the module's own I/O pins. The calls work on the current version, instance
// and binding, held in S and bindingS. Ystructure_module_init reopens a library model for the
// circuit file and indexes its instances and nets, after which Ystructure_module_instance_setup
// finds or adds instances. An instance may name a model that is not defined yet;
// Ystructure_end_library then resolves the name and the pins bound by name. Fixed placement is
// collected on the instance between Ystructure_model_fix_inst and Ystructure_model_fix_end.
YSTRUCTURE_STATE &S = Ystructure_stateG;

// Cleared whenever the current instance changes, so that a new binding is not chained to another
// instance's list.
YMBIND *bindingS = nullptr;         // the current binding
// Created by the first Ystructure_module_init and emptied by later ones;
// Ystructure_module_instance_setup refuses to work without it.
YHASH *module_instsS = nullptr;     // the module's model instances by name
int model_second_cornerS = 0;       // the next fixed location corner is the second

YMNET *new_mnet(const char *name, int type, int flags) {
  YMNET *m = static_cast<YMNET *>(Ystructure_alloc(YPOOL_MNET));
  m->name = Ystructure_strdup(name);
  m->type = (unsigned short)type;
  m->flags = (unsigned char)flags;
  return m;
}

// Made on first use, as nets can be added with or without a preceding Ystructure_module_init.
YHASH *mnet_hash() {
  if (!S.mnet_hash) S.mnet_hash = Yhash_init(10);
  return S.mnet_hash;
}

// A null argument stands for the instance the builder is working on.
YMINST *current_minst(YMINST *minst) { return minst ? minst : S.minst; }

// A logical copy of a sub-model's pin: the copy has no ports of its own,
// since the sub-model's geometry is not where the pin sits in the module.
YMPIN *logical_copy(const YMPIN *pin) {
  YMPIN *copy = static_cast<YMPIN *>(Ystructure_alloc(YPOOL_MPIN));
  // The raw copy also takes over the pointers, so the strings are duplicated and the lists cleared
  // below. Otherwise both pins would own the same ports and arcs, and releasing one would break
  // the other.
  memcpy(static_cast<void *>(copy), pin, sizeof(YMPIN));
  copy->name = Ystructure_strdup(pin->name);
  copy->function = Ystructure_strdup(pin->function);
  copy->type = (unsigned short)(pin->type | YPIN_LOGICALPINONLY);
  copy->ports = nullptr;
  copy->delays = nullptr;
  copy->slow_delays = nullptr;
  copy->fast_delays = nullptr;
  copy->next = nullptr;
  copy->equiv = nullptr;
  return copy;
}

// Appending at the tail keeps the pins in the order they were added. The tree entry is needed as
// well, since lookups by name go through it.
void append_pin(YMODEL *target, YMPIN *pin) {
  YMPIN **tail = &target->pins;
  while (*tail) tail = &(*tail)->next;
  *tail = pin;
  if (!target->pintree) return;
  Yrbtree_insert(target->pintree, pin);
}

// Copies every pin of that name of the sub-instances' models (depth first
// when none has it) onto the target; answers the number copied.
int inherit(YMODEL *target, YMODEL *source, const char *name, int depth) {
  // Bounds the recursion at 64 levels; the test further down skips a direct self-reference, this
  // one ends longer cycles.
  if (!source || depth > 64) return 0;  // a model that contains itself
  int copied = 0;
  for (YMINST *m = source->minsts; m; m = m->next) {
    // An instance whose model is not resolved yet has no pins to offer, so pins behind it are not
    // found before Ystructure_end_library has run.
    if (m->unresolved || !m->model) continue;
    for (YMPIN *p = m->model->pins; p; p = p->next)
      if (!strcmp(p->name, name)) {
        append_pin(target, logical_copy(p));
        copied++;
      }
  }
  if (copied) return copied;
  // Goes a level down when no direct sub-instance has the pin, and stops at the first branch that
  // yields one. If the first instance's subtree gives two copies, the second instance is not
  // searched.
  for (YMINST *m = source->minsts; m && !copied; m = m->next)
    if (!m->unresolved && m->model && m->model != source) copied = inherit(target, m->model, name, depth + 1);
  return copied;
}

// For messages: the stored name serves while the instance is unresolved, the model's own name
// afterwards.
const char *model_name_of(const YMINST *m) {
  if (!m) return "unknown";
  if (m->unresolved) return m->model_name ? m->model_name : "unknown";
  return m->model && m->model->name ? m->model->name : "unknown";
}

// Answers null once the abort flag is set, so the placement calls quietly do nothing after a fatal
// error.
YMINST *fix_target(YMINST *minst) {
  YMINST *m = current_minst(minst);
  if (Ystructure_abortG || !m) return nullptr;
  return m;
}

}  // namespace

// The pin tree mixes pins with module nets, so name and flags must lie at the same place in YMPIN
// and YMNET. Entries of equal name are walked in tree order, and a net already marked YMPIN_IO is
// returned instead of adding a second one.
YMNET *Ystructure_io_pin_name(const char *name, const char *type) {
  if (Ystructure_abortG || !S.version || !name) return nullptr;
  YMPIN *existing = Ystructure_find_pin(S.version, name);
  for (YMPIN *p = existing; p && !strcmp(p->name, name); p = static_cast<YMPIN *>(Yrbtree_suc(S.version->pintree)))
    if (p->flags & YMPIN_IO) return reinterpret_cast<YMNET *>(p);
  YMNET *m = new_mnet(name, Ystructure_check_pin_type(type) + YPIN_MODULE_IO, YMPIN_NOT_BINDABLE | YMPIN_IO);
  if (S.mnet_tail)
    S.mnet_tail->next_mnet = m;
  else {
    // No tail is known yet, so walk the version's list to its end; after that the remembered tail
    // saves the walk.
    YMNET **tail = &S.version->mnets;
    while (*tail) tail = &(*tail)->next_mnet;
    *tail = m;
  }
  S.mnet_tail = m;
  // Lets Ystructure_model_signal_bind find the net by name and bind to this record.
  Yhash_insert(mnet_hash(), name, m);
  if (!S.version->pintree) return m;
  Yrbtree_insert(S.version->pintree, m);
  return m;
}

YMINST *Ystructure_add_model_instance(const char *name, const char *model_name) {
  if (Ystructure_abortG) return nullptr;
  YMODEL *model = Ystructure_model_find(model_name);
  // A model that is not found is no error at this point: the instance keeps the name, and
  // Ystructure_end_library reports it if it is still undefined then.
  return model ? _Ystructure_add_model_instance(name, model) : _Ystructure_addlazy_model_instance(name, model_name);
}

namespace {

YMINST *link_minst(const char *name) {
  YMINST *m = static_cast<YMINST *>(Ystructure_alloc(YPOOL_MINST));
  m->name = Ystructure_strdup(name);
  // The new instance goes right behind the current one and takes over its successor, which matters
  // when the current one was found in the middle of the list. S.minst therefore has to belong to
  // the version being built.
  if (S.minst) {
    m->next = S.minst->next;
    S.minst->next = m;
  } else if (S.version) {
    YMINST **tail = &S.version->minsts;
    while (*tail) tail = &(*tail)->next;
    *tail = m;
    // Holding an instance is what makes the version a group.
    S.version->type |= YMODEL_GROUP;
  }
  S.minst = m;
  bindingS = nullptr;
  return m;
}

}  // namespace

YMINST *_Ystructure_add_model_instance(const char *name, YMODEL *model) {
  if (!model) {
    Ymessage_print2(YMSG_ERROR, "_Ystructure_add_model_instance", "Model supplied is null.  Please report.\n");
    return nullptr;
  }
  YMINST *m = link_minst(name);
  m->model = model;
  return m;
}

YMINST *_Ystructure_addlazy_model_instance(const char *name, const char *model_name) {
  if (!model_name) {
    Ymessage_print2(YMSG_ERROR, "_Ystructure_addlazy_model_instance",
                    "Model name supplied is null.  Please report.\n");
    return nullptr;
  }
  YMINST *m = link_minst(name);
  // Valid while unresolved is set; Ystructure_end_library frees the name when it finds the model.
  m->model_name = Ystructure_strdup(model_name);
  m->unresolved = 1;
  return m;
}

// Ties a pin of the current instance to a module net. If the instance's model is known, the pin
// must exist in it; otherwise the pin's name is kept in the binding.
YMBIND *Ystructure_model_signal_bind(const char *net, const char *pin) {
  if (Ystructure_abortG || !S.version) return nullptr;
  if (!S.minst) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_model_signal_bind", "No model instance specified.\n");
    return nullptr;
  }
  // An instance of a model defined further on keeps the pin name until the
  // end of the library resolves it with the model.
  YMPIN *mpin = S.minst->unresolved ? nullptr : Ystructure_find_pin(S.minst->model, pin);
  if (!mpin && !(S.minst->unresolved && pin)) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_model_signal_bind", "Could not find model pin:%s in model:%s\n", pin,
                    model_name_of(S.minst));
    return nullptr;
  }
  // A circuit's module section may repeat a binding the library already
  // made: keep one.
  for (YMBIND *old = S.minst->bindings; old; old = old->next) {
    // A resolved binding is compared by pin record, an unresolved one by pin name.
    const bool same_pin = mpin ? old->mpin == mpin : old->pin_name && strcmp(old->pin_name, pin) == 0;
    if (same_pin && old->mnet && old->mnet->name && strcmp(old->mnet->name, net) == 0) {
      bindingS = old;
      return old;
    }
  }
  YMBIND *b = YCALLOC(1, YMBIND);
  b->mpin = mpin;
  if (!mpin) b->pin_name = Ystructure_strdup(pin);
  b->mnet = static_cast<YMNET *>(Yhash_find(mnet_hash(), net));
  if (!b->mnet) b->mnet = new_mnet(net, YPIN_MODULE_NET, YMPIN_NOT_BINDABLE);
  if (bindingS)
    bindingS->next = b;
  else {
    YMBIND **tail = &S.minst->bindings;
    while (*tail) tail = &(*tail)->next;
    *tail = b;
  }
  bindingS = b;
  return b;
}

int Ystructure_model_signal_pins(const char *) { return 0; }

// Makes the model the current version for the module section. On failure the version is cleared,
// so Ystructure_module_instance_setup returns null without a further message.
YMODEL *Ystructure_module_init(const char *model_name) {
  YMODEL *model = Ystructure_model_find(model_name);
  if (!model) {
    Ymessage_print3(YMSG_ERROR, "Ystructure_module_init", "Could not find model:%s", model_name ? model_name : "");
    Ymessage_print3(YMSG_ERROR, "Ystructure_module_init",
                    "Please make sure models are defined in the .lib file before referencing them.\n");
    S.version = S.versions = nullptr;
    return nullptr;
  }
  S.versions = S.version = model;
  // With no current instance, the first one added goes to the end of this model's list rather than
  // behind an instance of another model.
  S.minst = nullptr;
  bindingS = nullptr;
  if (module_instsS)
    Yhash_empty(module_instsS);
  else
    module_instsS = Yhash_init(4);
  for (YMINST *m = model->minsts; m; m = m->next) Yhash_insert(module_instsS, m->name, m);
  // Module nets known to the version: the circuit's bindings reach them.
  if (S.mnet_hash) Yhash_empty(S.mnet_hash);
  S.mnet_tail = nullptr;
  for (YMNET *m = model->mnets; m; m = m->next_mnet) {
    // Walking the whole list also leaves S.mnet_tail on its last net, ready for appending.
    Yhash_insert(mnet_hash(), m->name, m);
    S.mnet_tail = m;
  }
  return model;
}

// Unlike Ystructure_add_model_instance, this needs the model to be defined already. An instance
// the library made under the same name is reused, so the circuit's bindings are added to it.
YMINST *Ystructure_module_instance_setup(const char *name, const char *model_name) {
  if (!S.version) return nullptr;
  YMODEL *model = Ystructure_model_find(model_name);
  if (!model) {
    Ymessage_print3(YMSG_ERROR, "Ystructure_module_instance_setup", "Could not find model:%s",
                    model_name ? model_name : "");
    Ymessage_print3(YMSG_ERROR, "Ystructure_module_instance_setup",
                    "Please make sure models are defined in the .lib file before referencing them.\n");
    return nullptr;
  }
  if (!module_instsS) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_module_instance_setup", "Module init not called.  Please report.\n");
    return nullptr;
  }
  bindingS = nullptr;
  if (YMINST *m = static_cast<YMINST *>(Yhash_find(module_instsS, name))) {
    S.minst = m;
    // An unresolved instance has no model pointer to compare, so its stored name is checked
    // against the model's.
    if (m->unresolved ? strcmp(m->model_name, model->name) != 0 : m->model != model) {
      Ymessage_print2(YMSG_ERROR, "Ystructure_module_instance_setup",
                      "Model mismatch between library (%s) and netlist (%s)\n", model_name_of(m), model->name);
      return nullptr;
    }
    return m;
  }
  YMINST *m = Ystructure_add_model_instance(name, model_name);
  if (m) {
    // Set on instances added here, which tells them from those the library made.
    m->netlist = 1;
    Yhash_insert(module_instsS, m->name, m);
  }
  return m;
}

// Answers the number of pins copied; 0 means that none was found or an argument was null.
int Ystructure_inherit_model_pin(YMODEL *target, YMODEL *source, const char *pin) {
  if (!target || !source || !pin) return 0;
  return inherit(target, source, pin, 0);
}

namespace {

// Binds the pins named while the instance's model was still undefined; a pin
// the model lacks is reported as at binding time and its binding dropped.
void resolve_bindings(YMINST *m) {
  // Link points at the field that leads to the current binding. Removing one writes its successor
  // there and does not advance, so the successor is examined next and the head needs no special
  // case.
  for (YMBIND **link = &m->bindings; *link;) {
    YMBIND *b = *link;
    if (b->pin_name) {
      b->mpin = Ystructure_find_pin(m->model, b->pin_name);
      if (!b->mpin)
        Ymessage_print2(YMSG_ERROR, "Ystructure_end_library", "Could not find model pin:%s in model:%s\n",
                        b->pin_name, m->model->name);
      Ymalloc_free(b->pin_name);
      b->pin_name = nullptr;
      if (!b->mpin) {
        *link = b->next;
        Ymalloc_free(b);
        continue;
      }
    }
    link = &b->next;
  }
}

}  // namespace

// Goes through the instances of all versions in the model tree. A failure sets the abort flag but
// the loop carries on, so one run reports all missing models.
void Ystructure_end_library() {
  if (!model_treeG) return;
  for (void *d = Yrbtree_enumerate(model_treeG, 1); d; d = Yrbtree_enumerate(model_treeG, 0)) {
    YMODEL *model = static_cast<YMODEL *>(d);
    for (int v = 0; v < model->numversions; v++) {
      YMODEL *version = Ystructure_version(model, v);
      for (YMINST *m = version->minsts; m; m = m->next) {
        if (m->unresolved) {
          if (!m->model_name) {
            Ymessage_print3(YMSG_ERROR, "Ystructure_end_library",
                            "Instance:%s does not have a model name.  Fatal.\n", m->name ? m->name : "unknown");
            Ystructure_abortG = 1;
            continue;
          }
          YMODEL *found = Ystructure_model_find(m->model_name);
          if (!found) {
            Ymessage_print3(YMSG_ERROR, "Ystructure_end_library",
                            "Could not find model:%s for model instance:%s Fatal.\n", m->model_name,
                            m->name ? m->name : "unknown");
            Ystructure_abortG = 1;
            continue;
          }
          // Freed only now, since the search and the error message above still read it.
          Ymalloc_free(m->model_name);
          m->model = found;
          m->unresolved = 0;
          // Needs m->model to be set, because the pin names are looked up in it.
          resolve_bindings(m);
        }
        // Placement waits until here because the instance's model is known by now; instances that
        // failed above were skipped.
        if (m->fixcons) FHfixcons_fix_model_init(version, m);
      }
    }
  }
}

// ---- Fixed placement of model instances ----

YFIXCONS *Ystructure_model_fix_inst(YMINST *minst, const char *type) {
  // Does not use fix_target, so that a missing instance can be reported instead of passed over.
  YMINST *m = current_minst(minst);
  if (Ystructure_abortG) return nullptr;
  if (!m) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_model_fix_inst", "No model instance given for fixed subinstance.\n");
    return nullptr;
  }
  // The old constraints go before the type is checked, so an unknown type leaves the instance with
  // none. The later placement calls then find no fixcons and return.
  Ystructure_free_model_fixcons(m);
  int code = type ? Ystructure_fix_type_code(type) : 1;
  if (code < 0) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_model_fix_inst", "Unknown fixed type:%s given for instance %s model %s\n",
                    type, m->name ? m->name : "", model_name_of(m));
    return nullptr;
  }
  m->fixcons = YCALLOC(1, YFIXCONS);
  m->fixcons->type = code;
  // Minus one marks the orientation as not given, since 0 is a valid one.
  m->fixcons->orient = -1;
  model_second_cornerS = 0;
  return m->fixcons;
}

void Ystructure_model_fix_loc(YMINST *minst, double x, const char *xref, double y, const char *yref) {
  YMINST *m = fix_target(minst);
  if (!m || !m->fixcons) return;
  // Gets the address of the corner flag, which is shared between calls; Ystructure_model_fix_inst
  // resets it for a new constraint.
  if (!Ystructure_fixloc_add(m->fixcons, &model_second_cornerS, x, xref, y, yref)) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_model_fix_loc", "unknown reference:%s for instance:%s\n",
                    Ystructure_fixloc_bad_word(), m->name ? m->name : "");
    Ystructure_abortG = 1;
  }
}

void Ystructure_model_fix_relative(YMINST *minst, const char *xorigin, const char *yorigin) {
  YMINST *m = fix_target(minst);
  if (!m || !m->fixcons || !m->fixcons->locs) return;
  // The flag speaks of the next corner, so its negation is passed for the location already added.
  // Unlike a bad reference in Ystructure_model_fix_loc, an unknown keyword is ignored without
  // aborting.
  if (!Ystructure_fixloc_origin(m->fixcons, !model_second_cornerS, xorigin, yorigin)) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_model_fix_relative", "Unknown origin keyword:%s.\n",
                    Ystructure_fixloc_bad_word());
    Ymessage_print2(YMSG_ERROR, "Ystructure_model_fix_relative", "Ignored.\n");
  }
}

void Ystructure_model_fix_orient(YMINST *minst, int o) {
  YMINST *m = fix_target(minst);
  if (m && m->fixcons) m->fixcons->orient = o;
}

// Starts an empty set of allowed orientations, to be filled by Ystructure_model_fix_valid_orient.
void Ystructure_model_fix_orient_init(YMINST *minst) {
  YMINST *m = fix_target(minst);
  if (!m || !m->fixcons) return;
  m->fixcons->valid_orient = 0;
  m->fixcons->flags |= 0x40;
}

void Ystructure_model_fix_valid_orient(YMINST *minst, int o) {
  YMINST *m = fix_target(minst);
  if (!m || !m->fixcons) return;
  m->fixcons->orient = o;
  // The set is a byte with one bit for an orientation from 0 to 7, so other numbers must not reach
  // the shift. Allowing 0 and 3 gives 0x01 | 0x08 = 0x09, and orient holds 3, the last one given.
  if (o < 0 || o > 7) return;
  m->fixcons->valid_orient |= (unsigned char)(1 << o);
  m->fixcons->flags |= 0x40;
}

void Ystructure_model_fix_end(YMINST *minst) {
  YMINST *m = fix_target(minst);
  if (!m || !m->fixcons) return;
  // Type 3 ends with no constraints on the instance, and the hook is not called for its locations.
  if (m->fixcons->type == 3) {
    Ystructure_free_model_fixcons(m);
    return;
  }
  for (YFIXLOC *loc = m->fixcons->locs; loc; loc = loc->next) Ystructure_hook(YHOOK_MODEL_FIX_END, m, loc);
}

void Ystructure_free_model_fixcons(YMINST *minst) {
  if (!minst || !minst->fixcons) return;
  Ystructure_fixcons_free(minst->fixcons);
  // Clearing the pointer makes a second call harmless and lets Ystructure_end_library pass the
  // instance by.
  minst->fixcons = nullptr;
}
