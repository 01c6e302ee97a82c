// Releasing database records: model parts, models, instances, nets, the
// model and instance trees and the block pools.
//
// Pool records go back to their pool; once a pool is finished its id is 0,
// and Yfree_blk(0, ...) hands a record to the general heap, where records
// made while there was no pool came from.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ymalloc.h"
#include "ystructure_net.h"
#include "ystructure_state.h"

namespace {

YSTRUCTURE_STATE &S = Ystructure_stateG;

// Most owned parts are optional.
void release(void *block) {
  if (block) Ymalloc_free(block);
}

void free_keepout_record(YKEEPOUT *k) {
  if (k->flags & YKEEPOUT_POLYGON)
    Ystructure_free_bound(k->poly);
  else
    Ystructure_free_rect(k->rect);
  Yfree_blk(S.pool[YPOOL_KEEPOUT], k);
}

// Released nets leave holes until the caller compacts the array, so the
// live nets reach up to the array's capacity, not just to numnetsG.
YNET *net_at(int index) {
  return netarrayG && index >= 1 && index <= S.net_capacity ? netarrayG[index] : nullptr;
}

// Takes the pin out of the net's pin list; false when it is not on it.
bool unlink_from_net(YGPIN *pin) {
  YNET *net = net_at(pin->net);
  if (!net) return false;
  for (YGPIN **at = &net->pins; *at; at = &(*at)->netnext)
    if (*at == pin) {
      *at = pin->netnext;
      pin->netnext = nullptr;
      return true;
    }
  return false;
}

void unlink_from_inst(YGPIN *pin) {
  if (!pin->inst) return;
  for (YGPIN **at = &pin->inst->pins; *at; at = &(*at)->next)
    if (*at == pin) {
      *at = pin->next;
      pin->next = nullptr;
      return;
    }
}

// A released record must not stay a builder's current object.
void forget_current_model(YMODEL *first, long bytes) {
  char *lo = reinterpret_cast<char *>(first);
  auto inside = [&](const void *p) {
    const char *c = static_cast<const char *>(p);
    return c >= lo && c < lo + bytes;
  };
  if (S.versions == first || (S.version && inside(S.version))) {
    S.version = nullptr;
    S.versions = nullptr;
    S.pin = nullptr;
    S.port = nullptr;
    S.pgeom = nullptr;
    S.softpin = nullptr;
    S.poly = nullptr;
    S.keepout = nullptr;
    S.delay = nullptr;
    S.minst = nullptr;
    S.mnet_tail = nullptr;
    S.equiv_anchor = nullptr;
    S.group = nullptr;
  }
}

// A definition that replaced a model's pins leaves the earlier pins it did
// not name in the pin tree only: they are released with the listed ones.
// The tree also holds the model nets that are I/O pins, released as nets.
void free_unlisted_pins(YMODEL *version) {
  if (!version->pintree) return;
  std::unordered_set<const void *> listed;
  for (YMPIN *p = version->pins; p; p = p->next) listed.insert(p);
  for (YMNET *m = version->mnets; m; m = m->next_mnet) listed.insert(m);
  std::vector<YMPIN *> unlisted;
  for (void *p = Yrbtree_enumerate(version->pintree, 1); p; p = Yrbtree_enumerate(version->pintree, 0))
    if (!listed.count(p)) unlisted.push_back(static_cast<YMPIN *>(p));
  for (YMPIN *p : unlisted) {
    p->next = nullptr;  // it may still lead into the list
    Ystructure_free_mpins(p);
  }
}

// The pad tree is ordered by the names of the pads' instances: a released
// instance's pad record must leave it before the name goes.  A record that
// a pad group lists stays with the group, without an instance.
void forget_pad(YINST *inst) {
  if (!pad_treeG) return;
  YPAD key{};
  key.kind = YPAD_PAD;
  key.inst = inst;
  YPAD *pad = static_cast<YPAD *>(Yrbtree_search(pad_treeG, &key));
  if (!pad || pad->inst != inst) return;
  Yrbtree_deleteItem(pad_treeG, pad, nullptr);
  if (numpadsG > 0) numpadsG--;
  if (S.pad == pad) S.pad = nullptr;
  if (pad->membership)
    pad->inst = nullptr;
  else
    Ymalloc_free(pad);
}

// The kinds with a releaser of their own.  Port geometry and model
// instances have none: model instances outlive the models that held them.
constexpr int kReleasable[] = {YPOOL_INST, YPOOL_NET, YPOOL_GPIN, YPOOL_PORT, YPOOL_MPIN,
                               YPOOL_KEEPOUT, YPOOL_RECT, YPOOL_BOUN, YPOOL_MNET};

// Finishes a pool and forgets it.  Until the next start-up, records of the
// kind come from the heap; once every releasable pool is gone, the next
// Ystructure_init makes all pools anew (the port-geometry and model-instance
// pools are left to the records still in them).
void pool_free(int kind) {
  if (S.pool[kind] > 0) Yfree_blk_fin(S.pool[kind]);
  S.pool[kind] = 0;
  for (int k : kReleasable)
    if (S.pool[k] > 0) return;
  S.pools_made = false;
}

// The pad tree's records, and the pads its groups list that their released
// instances took out of it, each released once.
void free_pads() {
  std::vector<YPAD *> records;
  std::unordered_set<YPAD *> seen;
  auto take = [&](YPAD *pad) {
    if (pad && seen.insert(pad).second) records.push_back(pad);
  };
  if (pad_treeG)
    for (void *p = Yrbtree_enumerate(pad_treeG, 1); p; p = Yrbtree_enumerate(pad_treeG, 0)) take(static_cast<YPAD *>(p));
  for (size_t i = 0; i < records.size(); i++)
    if (records[i]->kind == YPAD_GROUP)
      for (int m = 1; m <= records[i]->nummembers; m++) take(records[i]->members[m]);
  if (pad_treeG) Yrbtree_free(pad_treeG, nullptr);
  pad_treeG = nullptr;
  numpadsG = 0;
  S.pad = nullptr;
  for (YPAD *pad : records) {
    if (pad->kind == YPAD_GROUP) {
      if (pad->members) YVECTOR_FREE(pad->members, 1);
      release(pad->name);
    }
    Ymalloc_free(pad);
  }
}

}  // namespace

// ---- Model parts ----

void Ystructure_free_bound(YBOUN *polygon) { Ystructure_free_boun(polygon); }

void Ystructure_free_rect(YRECT *rect) {
  if (rect) Yfree_blk(S.pool[YPOOL_RECT], rect);
}

void Ystructure_free_aspect(YASPECT *record) { release(record); }

int Ystructure_free_keepout(YMODEL *version, YKEEPOUT *keepout) {
  if (!version || !keepout) return 0;
  for (YKEEPOUT **at = &version->keepouts; *at; at = &(*at)->next)
    if (*at == keepout) {
      *at = keepout->next;
      if (S.keepout == keepout) S.keepout = nullptr;
      free_keepout_record(keepout);
      return 1;
    }
  return 0;
}

void Ystructure_free_keepouts(YKEEPOUT *list) {
  while (list) {
    YKEEPOUT *next = list->next;
    free_keepout_record(list);
    list = next;
  }
}

void Ystructure_free_delay_table(YDELAYTABLE *t) {
  if (!t) return;
  if (YDELAYMATRIX *m = t->matrix) {
    for (int r = 1; r <= m->rows; r++) YVECTOR_FREE(m->v[r], 1);
    YVECTOR_FREE(m->v, 1);
    release(m);
  }
  // Index vectors taken over from the template stay with it.
  if (t->index1 && (!t->templ || t->index1 != t->templ->index1)) YVECTOR_FREE(t->index1, 1);
  if (t->index2 && (!t->templ || t->index2 != t->templ->index2)) YVECTOR_FREE(t->index2, 1);
  release(t);
}

void Ystructure_free_delay(YDELAY *arc) {
  if (!arc) return;
  for (YDELAYTABLE *&t : arc->table)
    if (t && t->templ) {
      Ystructure_free_delay_table(t);
      t = nullptr;
    }
}

void Ystructure_free_mpins(YMPIN *list) {
  while (list) {
    YMPIN *next = list->next;
    Ystructure_free_delays(list);
    // The stored corners go the same way as the current list.
    for (YDELAY **corner : {&list->slow_delays, &list->fast_delays}) {
      std::swap(list->delays, *corner);
      Ystructure_free_delays(list);
      std::swap(list->delays, *corner);
    }
    Ystructure_free_ports(list->ports);
    release(list->name);
    release(list->function);
    if (S.pin == list) S.pin = nullptr;
    Yfree_blk(S.pool[YPOOL_MPIN], list);
    list = next;
  }
}

void Ystructure_free_model_net(YMNET *record) {
  if (!record) return;
  release(record->name);
  Yfree_blk(S.pool[YPOOL_MNET], record);
}

void Ystructure_free_model_nets(YMNET *list) {
  while (list) {
    YMNET *next = list->next_mnet;
    Ystructure_free_model_net(list);
    list = next;
  }
}

void Ystructure_free_msites(YMSITE *list) {
  while (list) {
    YMSITE *next = list->next;
    for (int i = 1; i <= list->count; i++) release(list->names[i]);
    if (list->names) YVECTOR_FREE(list->names, 1);
    if (list->positive) YVECTOR_FREE(list->positive, 1);
    release(list);
    list = next;
  }
}

void Ystructure_free_legal(YCLASSSET *set) {
  if (!set) return;
  release(set->bits);
  release(set);
}

// Shared boundaries and model instances are not released here: instance
// records and other models may still point at them (a model instance's
// model), and the callers that replace models keep using them.  They are
// left to the end of the process.  The delay arcs go with their pins.
void Ystructure_free_model(YMODEL *version) {
  if (!version) return;
  YMODEL *first = Ystructure_version(version, 0);
  // A model is released also once its tree is gone (Ystructure_free_models).
  if (model_treeG) Yrbtree_delete(model_treeG, first, nullptr);
  int count = first->numversions > 0 ? first->numversions : 1;
  for (int i = 0; i < count; i++) {
    YMODEL *v = Ystructure_version(first, i);
    Ystructure_free_bound(v->boundary);
    Ystructure_free_aspect(v->aspect);
    Ystructure_free_keepouts(v->keepouts);
    free_unlisted_pins(v);
    Ystructure_free_mpins(v->pins);
    Ystructure_free_msites(v->msites);
    // A version's legal set is shared by the instances that took it.
    Ystructure_free_legal(v->legal);
    if (v->pintree) Yrbtree_free(v->pintree, nullptr);
    Ystructure_free_model_nets(v->mnets);
    release(v->version_name);
    release(v->foreign);
  }
  forget_current_model(first, count * Ystructure_model_size());
  release(first->name);
  release(first);
}

// ---- Netlist ----

void Ystructure_free_gpin(YGPIN *pin) {
  if (!pin || !unlink_from_net(pin)) return;
  Ystructure_forget_gpin(pin);
  Yfree_blk(S.pool[YPOOL_GPIN], pin);
}

void Ystructure_free_instance(YINST *inst, int with_pins) {
  if (!inst) return;
  if (with_pins) {
    while (YGPIN *pin = inst->pins) {
      inst->pins = pin->next;
      unlink_from_net(pin);
      Ystructure_forget_gpin(pin);
      Yfree_blk(S.pool[YPOOL_GPIN], pin);
    }
  }
  Ystructure_free_fixcons(inst);
  forget_pad(inst);
  if (inst_treeG) Yrbtree_delete(inst_treeG, inst, nullptr);
  if (S.inst == inst) S.inst = nullptr;
  release(inst->name);
  Yfree_blk(S.pool[YPOOL_INST], inst);
  numinstsG--;
  ++Ystructure_inst_changesG;
}

void Ystructure_free_net(int index, int with_pins) {
  YNET *net = net_at(index);
  if (!net) return;
  if (net_hash_tableG && net->name) Yhash_delete(net_hash_tableG, net->name);
  while (YGPIN *pin = with_pins ? net->pins : nullptr) {
    net->pins = pin->netnext;
    unlink_from_inst(pin);
    Ystructure_forget_gpin(pin);
    Yfree_blk(S.pool[YPOOL_GPIN], pin);
  }
  release(net->name);
  netarrayG[index] = nullptr;
  numnetsG--;
  if (S.net == net) S.net = nullptr;
  Yfree_blk(S.pool[YPOOL_NET], net);
}

// ---- Trees and pools ----

void Ystructure_trees_free() {
  if (model_treeG) Yrbtree_free(model_treeG, nullptr);
  if (inst_treeG) Yrbtree_free(inst_treeG, nullptr);
  model_treeG = nullptr;
  inst_treeG = nullptr;
}

void Ystructure_free_models() {
  std::vector<YMODEL *> models;
  if (model_treeG)
    for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0))
      models.push_back(static_cast<YMODEL *>(m));
  Ystructure_trees_free();
  for (YMODEL *m : models) Ystructure_free_model(m);
  // No table is left to use a template.
  Ystructure_free_templates();
}

void Ystructure_free_circuit() {
  for (int n = numnetsG; n >= 1; n--) Ystructure_free_net(n, 1);
  // Instances made since the array was last built are only in the tree.
  std::vector<YINST *> insts;
  std::unordered_set<YINST *> seen;
  auto take = [&](void *inst) {
    if (inst && seen.insert(static_cast<YINST *>(inst)).second) insts.push_back(static_cast<YINST *>(inst));
  };
  // The array holds its own count of entries; the instance count may be past it.
  for (int i = 1; instarrayG && i <= std::min(numinstsG, instarray_countG); i++) take(instarrayG[i]);
  if (inst_treeG)
    for (void *inst = Yrbtree_enumerate(inst_treeG, 1); inst; inst = Yrbtree_enumerate(inst_treeG, 0)) take(inst);
  for (YINST *inst : insts) Ystructure_free_instance(inst, 1);
  numinstsG = 0;
  if (instarrayG) YVECTOR_FREE(instarrayG, 1);
  instarrayG = nullptr;
  instarray_countG = 0;
  ++Ystructure_inst_changesG;
  if (inst_treeG) Yrbtree_free(inst_treeG, nullptr);
  inst_treeG = nullptr;
  free_pads();
  numnetsG = 0;
  Ystructure_realloc_nets(0);
  Ystructure_net_hash_free();
  Ystructure_inst_pool_free();
  Ystructure_net_pool_free();
  Ystructure_gpin_pool_free();
}

void Ystructure_net_pool_free() { pool_free(YPOOL_NET); }
void Ystructure_inst_pool_free() { pool_free(YPOOL_INST); }
void Ystructure_gpin_pool_free() { pool_free(YPOOL_GPIN); }
void Ystructure_port_pool_free() { pool_free(YPOOL_PORT); }
void Ystructure_mpin_pool_free() { pool_free(YPOOL_MPIN); }
void Ystructure_boun_pool_free() { pool_free(YPOOL_BOUN); }
void Ystructure_keepout_pool_free() { pool_free(YPOOL_KEEPOUT); }
void Ystructure_rect_pool_free() { pool_free(YPOOL_RECT); }
void Ystructure_mnet_pool_free() { pool_free(YPOOL_MNET); }
