// Nets by name and index, the end of instance input (the index arrays and
// the pad records), net assignments, ECO marks, instance classes and
// required models.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "ydset.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystructure_net.h"
#include "ystructure_state.h"

namespace {

// Net names become 1-based indices through a hash whose values point into netarrayG, while
// instances sit in a tree from which instarrayG is rebuilt in type order once input ends. The pad
// tree is then rebuilt by walking that array, so the array has to be current first. The current
// net and current instance are kept in the shared state, where later calls pick them up. A null
// net name, an unknown instance in a class call or a class number out of range raises
// Ystructure_abortG, after which the ECO and class setters leave instances unchanged.
YSTRUCTURE_STATE &S = Ystructure_stateG;

// Indices are stored in the hash as pointer-sized words and are not addresses. Index 0 would turn
// into a null pointer, which the callers read as "no entry", so stored values must be nonzero.
void *index_word(int i) { return reinterpret_cast<void *>(static_cast<intptr_t>(i)); }
int word_index(void *w) { return static_cast<int>(reinterpret_cast<intptr_t>(w)); }

// The group and virtual flags are masked out, so a model carrying them sorts together with plain
// models of the same type.
unsigned kind_of(const YINST *inst) {
  return static_cast<unsigned>(inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL));
}

int compare_type_name(const void *a, const void *b) {
  const YINST *p = static_cast<const YINST *>(a);
  const YINST *q = static_cast<const YINST *>(b);
  unsigned kp = kind_of(p), kq = kind_of(q);
  if (kp != kq) return kp < kq ? -1 : 1;
  return strcmp(p->name, q->name);
}

// The tree's instances ordered by model type, then name.  The tree keeps
// name order, so mostly a stable sort by type alone does.  *distinct: the
// names were all different (then no two instances are equal in that order).
std::vector<YINST *> by_type_name(bool *distinct) {
  std::vector<std::pair<unsigned, YINST *>> typed;
  typed.reserve(Yrbtree_size(inst_treeG));
  bool sorted = true;
  *distinct = true;
  for (void *d = Yrbtree_enumerate(inst_treeG, 1); d; d = Yrbtree_enumerate(inst_treeG, 0)) {
    YINST *inst = static_cast<YINST *>(d);
    // Once one pair is out of order the comparison stops, because the full sort below is then
    // needed anyway. Equal neighbours still count as sorted but clear *distinct.
    if (!typed.empty() && sorted) {
      int c = strcmp(typed.back().second->name, inst->name);
      sorted = c <= 0;
      *distinct = *distinct && c < 0;
    }
    typed.emplace_back(kind_of(inst), inst);
  }
  using Typed = std::pair<unsigned, YINST *>;
  auto type_before = [](const Typed &a, const Typed &b) { return a.first < b.first; };
  if (!sorted) {
    *distinct = false;
    // Without name order, equal names need not be neighbours, so *distinct is set to false as the
    // cautious answer and the caller looks for duplicates itself.
    std::stable_sort(typed.begin(), typed.end(),
                     [](const Typed &a, const Typed &b) { return compare_type_name(a.second, b.second) < 0; });
  } else if (!std::is_sorted(typed.begin(), typed.end(), type_before)) {
    // Stability keeps the names ordered within a type: A of type 4, B of type 2 and C of type 4
    // come out as B, A, C.
    std::stable_sort(typed.begin(), typed.end(), type_before);
  }
  std::vector<YINST *> order;
  order.reserve(typed.size());
  for (const Typed &t : typed) order.push_back(t.second);
  return order;
}

// Rebuilds instarrayG from the instances ordered by model type; the instance
// field of every instance pin is made right.  Answers whether one had to be.
bool rebuild_instarray(int entries, bool report) {
  bool distinct;
  std::vector<YINST *> order = by_type_name(&distinct);
  auto equal = [](const YINST *a, const YINST *b) { return compare_type_name(a, b) == 0; };
  if (!distinct && std::adjacent_find(order.begin(), order.end(), equal) != order.end()) {
    // Of instances equal in that order the tree keeps one: re-sorted by it
    // and back, it drops the others.
    YRBTREE_COMPARE by_name = Yrbtree_get_compare_func(inst_treeG, nullptr);
    Yrbtree_resort(inst_treeG, compare_type_name);
    Yrbtree_resort(inst_treeG, by_name);
    order = by_type_name(&distinct);
  }
  if (instarrayG) YVECTOR_FREE(instarrayG, 1);
  // Slots run from 1 to entries and start out null. When there are fewer instances than entries,
  // the tail stays null, so readers must test a slot before using it.
  instarrayG = entries > 0 ? YVECTOR_CALLOC(1, entries, YINST *) : nullptr;
  instarray_countG = entries > 0 ? entries : 0;
  ++Ystructure_inst_changesG;
  if (entries <= 0) Ymessage_print2(YMSG_WARNING, "instance_end", "No instances found.\n");
  bool bogus = false;
  int i = 0;
  const size_t count = order.size();
  for (size_t n = 0; n < count; ++n) {
    YINST *inst = order[n];
    // The instances and their first pins lie all over the heap: ask for
    // them some steps ahead.
    if (n + 16 < count) __builtin_prefetch(order[n + 16]);
    if (n + 8 < count && order[n + 8]->pins) __builtin_prefetch(order[n + 8]->pins);
    // Instances beyond entries get no slot, but the loop still goes on to correct their pins.
    if (++i <= entries) instarrayG[i] = inst;
    for (YGPIN *g = inst->pins; g; g = g->next) {
      if (g->inst == inst) continue;
      // The message appears at most once per rebuild and only when report is set; the pin is
      // corrected either way.
      if (report && !bogus) Ymessage_print2(YMSG_ERROR, "instance_end", "why not equal.  Netlist bogus.\n");
      bogus = true;
      g->inst = inst;
    }
  }
  return bogus;
}

// The larger count wins: rebuild_pads reads slots up to numinstsG, so the array may not be shorter
// than that, and the tree may hold more instances still.
int entries_wanted() {
  long n = Yrbtree_size(inst_treeG);
  return static_cast<int>(n > numinstsG ? n : numinstsG);
}

// Every pad instance gets its pad record (a new one when it had none); the
// pad groups follow into the new tree.
void rebuild_pads() {
  YRBTREE_COMPARE compare = Yrbtree_get_compare_func(pad_treeG, nullptr);
  YRBTREE *pads = Yrbtree_init(compare);
  int count = 0;
  for (int i = 1; instarrayG && i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !(kind_of(inst) & YMODEL_PAD)) continue;
    // A temporary key with just kind and instance filled in is enough to look up the pad record in
    // the old tree.
    YPAD key{};
    key.kind = YPAD_PAD;
    key.inst = inst;
    YPAD *pad = static_cast<YPAD *>(Yrbtree_search(pad_treeG, &key));
    if (pad)
      Yrbtree_deleteItem(pad_treeG, pad, nullptr);
    else {
      pad = Ystructure_add_pad(YPAD_PAD);
      pad->inst = inst;
    }
    Yrbtree_insert(pads, pad);
    count++;
  }
  // Pad records whose instance is no longer a pad are not carried over. With no pad instance at
  // all the existing tree is emptied instead, groups included. numpadsG counts pad instances, not
  // groups.
  if (count) {
    numpadsG = count;
    for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0))
      if (static_cast<YPAD *>(d)->kind == YPAD_GROUP) Yrbtree_insert(pads, d);
    Yrbtree_free(pad_treeG);
    pad_treeG = pads;
  } else {
    Yrbtree_free(pads);
    Yrbtree_empty(pad_treeG);
    numpadsG = 0;
  }
}

int compare_text(const void *a, const void *b) {
  return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

int compare_elem_text(const void *a, const void *b) {
  return strcmp(static_cast<const char *>(static_cast<const YDSETELEM *>(a)->data),
                static_cast<const char *>(static_cast<const YDSETELEM *>(b)->data));
}

void eco_mark(const char *name, int state, const char *routine) {
  S.eco_seen = 1;
  if (Ystructure_abortG) return;
  YINST *inst = Ystructure_inst_find(name);
  if (inst) {
    // The state takes the low four bits and the high four are kept: flags 0x53 with state 1 become
    // 0x51.
    inst->flags = (unsigned char)((inst->flags & 0xf0) | state);
    return;
  }
  // A deletion may name an instance that is not in the design, so its name is kept in eco_treeG;
  // for the other states an unknown name is an error.
  if (state == 2) {
    if (!eco_treeG) eco_treeG = Yrbtree_init(compare_text);
    Yrbtree_insert(eco_treeG, Ystructure_strdup(name));
    return;
  }
  Ymessage_print2(YMSG_ERROR, routine, "could not find instance:%s for add eco constraint\n", name);
}

}  // namespace

// ---- Nets ----

int Ystructure_add_signal(const char *name) {
  if (!name) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_add_signal", "Trouble adding signal:%s to hash table\n", "");
    Ystructure_abortG = 1;
    return 0;
  }
  if (!net_hash_tableG) Ystructure_init(nullptr, S.hooks);
  // One call both looks up and enters the name. A known name keeps its old index and that is
  // returned; a new one gets numnetsG + 1, so the counter must be raised right afterwards to
  // match.
  void *old = Yhash_insert(net_hash_tableG, name, index_word(numnetsG + 1));
  if (old) {
    int index = word_index(old);
    S.net = netarrayG[index];
    return index;
  }
  numnetsG++;
  _Ystructure_add_signal(name, numnetsG);
  return numnetsG;
}

// Fills the array slot and makes the net current, but touches neither the hash nor numnetsG; those
// are left to the caller.
YNET *_Ystructure_add_signal(const char *name, int index) {
  if (index > S.net_capacity) {
    // Half as much again (at least 1000 more), so that filling it costs linear time.
    int needed = numnetsG > index ? numnetsG : index;
    // With 5000 needed the capacity becomes 7500; with 1001 it becomes 2001, as the minimum step
    // applies.
    int capacity = needed + std::max(1000, needed / 2);
    netarrayG = YVECTOR_REALLOC(netarrayG, 1, capacity, YNET *);
    // Reallocation leaves the added slots undefined, and the loops over nets rely on null to
    // recognise an unused one.
    for (int i = S.net_capacity + 1; i <= capacity; i++) netarrayG[i] = nullptr;
    S.net_capacity = capacity;
  }
  YNET *net = static_cast<YNET *>(Ystructure_alloc(YPOOL_NET));
  net->name = Ystructure_strdup(name);
  net->index = index;
  netarrayG[index] = net;
  Ystructure_get_stat()->nets++;
  S.net = net;
  Ystructure_hook(YHOOK_NET_CREATED, net, nullptr);
  return net;
}

void Ystructure_net_hash_free() {
  if (net_hash_tableG) Yhash_free(net_hash_tableG);
  net_hash_tableG = nullptr;
}

// Renumbers the nets after numnetsG has been brought up to date. With compact set, a net is live
// if the hash still knows its name, so names of removed nets must have been deleted from it
// beforehand.
void Ystructure_index_nets(int count, int compact) {
  if (!net_hash_tableG) return;
  if (compact) {
    // The old count, not numnetsG: the live nets behind a hole lie beyond
    // the new count and must be swapped down too.
    if (count > S.net_capacity) count = S.net_capacity;
    // A dead or empty slot is swapped with the last one, and i stays put so that the net swapped
    // in is tested too. From A, dead, C, D with count 4 comes A, D, C, dead; the original order is
    // not kept.
    for (int i = 1; i <= count;) {
      YNET *net = netarrayG[i];
      if (net && net->name && Yhash_find(net_hash_tableG, net->name)) {
        i++;
        continue;
      }
      netarrayG[i] = netarrayG[count];
      netarrayG[count] = net;
      count--;
    }
  }
  // Emptying has to wait until compaction is done, because that step decides by looking names up
  // here.
  Yhash_empty(net_hash_tableG);
  for (int i = 1; i <= numnetsG; i++) {
    YNET *net = netarrayG[i];
    if (!net) continue;
    net->index = i;
    // Where nets share a name, the entry made first stays, so the name leads to the lowest index.
    Yhash_insert(net_hash_tableG, net->name, index_word(i));
    // Pins hold their own copy of the net index, which would otherwise still point at the old
    // slot.
    for (YGPIN *g = net->pins; g; g = g->netnext) g->net = i;
  }
}

// ---- End of instance input ----

void Ystructure_instance_end() {
  if (!inst_treeG) return;
  rebuild_instarray(entries_wanted(), true);
  Ystructure_instance_end_kept();
}

// Relies on instarrayG from an earlier rebuild covering numinstsG slots. The hook runs last, when
// pads and net indices already agree with the arrays.
void Ystructure_instance_end_kept() {
  if (!inst_treeG) return;
  rebuild_pads();
  for (int i = 1; i <= numnetsG; i++)
    if (netarrayG[i]) netarrayG[i]->index = i;
  Ystructure_hook(YHOOK_INSTANCE_END, nullptr, nullptr);
}

// Refreshes the array without reporting wrong pin fields, and leaves the pads and the end-of-input
// hook alone.
void Ystructure_group_fin() {
  if (inst_treeG) rebuild_instarray(numinstsG, false);
}

// ---- Assignments and required models ----

void Ystructure_assignment(const char *a, const char *b) {
  if (!a || !b) return;
  if (!ICassign_setG) ICassign_setG = Ydset_init(compare_elem_text, nullptr);
  void *held_a = Ydset_search(ICassign_setG, const_cast<char *>(a));
  // New names are copied, so the set does not depend on the caller's text. If both names are equal
  // and new, one copy serves for both.
  if (!held_a) held_a = Ystructure_strdup(a);
  void *held_b = Ydset_search(ICassign_setG, const_cast<char *>(b));
  if (!held_b) held_b = strcmp(a, b) ? Ystructure_strdup(b) : held_a;
  Ydset_union(ICassign_setG, held_a, held_b);
}

// A nonzero flag stores 1, replacing whatever was there. Zero withdraws an existing entry, or
// stores -1 if there is none: after a 1, the first zero leaves no entry and a second one leaves
// -1.
void Ystructure_model_required(const char *name, int flag) {
  if (!name) return;
  if (!ICmodel_requiredG) ICmodel_requiredG = Yhash_init(4);
  if (flag) {
    if (Yhash_insert(ICmodel_requiredG, name, index_word(1))) {
      // Inserting a name already present keeps its old value, so the entry must be deleted before
      // the new value can go in.
      Yhash_delete(ICmodel_requiredG, name);
      Yhash_insert(ICmodel_requiredG, name, index_word(1));
    }
  } else if (!Yhash_delete(ICmodel_requiredG, name)) {
    Yhash_insert(ICmodel_requiredG, name, index_word(-1));
  }
  // An empty table is released, so a null ICmodel_requiredG means that no entries are held.
  if (Yhash_get_size(ICmodel_requiredG) == 0) {
    Yhash_free(ICmodel_requiredG);
    ICmodel_requiredG = nullptr;
  }
}

// ---- ECO marks ----

void Ystructure_add_eco(const char *name) { eco_mark(name, 1, "Ystructure_add_eco"); }
void Ystructure_delete_eco(const char *name) { eco_mark(name, 2, "Ystructure_delete_eco"); }
void Ystructure_change_eco(const char *name) { eco_mark(name, 3, "Ystructure_change_eco"); }
int Ystructure_eco_exists() { return S.eco_seen; }

// A negative n just asks; any other value, 0 included, sets the mark.
int Ystructure_eco_set(int n) {
  if (n >= 0) S.eco_seen = 1;
  return S.eco_seen;
}

// ---- Classes ----

void Ystructure_class(const char *name, int n) {
  YINST *inst = S.inst;
  if (name) {
    inst = Ystructure_inst_find(name);
    if (!inst) {
      Ymessage_print2(YMSG_ERROR, "Ystructure_class", "could not find instance:%s for class constraint\n", name);
      Ystructure_abortG = 1;
      return;
    }
    S.inst = inst;
  }
  _Ystructure_class(inst, n);
}

void _Ystructure_class(YINST *inst, int n) {
  if (n > S.max_class) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_class", "cannot handle more than %d classes\n", S.max_class);
    Ystructure_abortG = 1;
  } else if (n < 0) {
    Ymessage_print(YMSG_ERROR, "Ystructure_class", "class must be > 0\n");
    Ystructure_abortG = 1;
  }
  if (Ystructure_abortG || !inst) return;
  // The set in model->legal belongs to the model, so adding to it directly would change the
  // model's own classes. The instance first gets a set of its own, with the inherited bits copied
  // as far as both sets have words.
  if (!inst->classes || inst->classes == inst->model->legal) {
    YCLASSSET *own = Ystructure_classset_new();
    if (inst->classes)
      for (int w = 0; w < own->words && w < inst->classes->words; w++) own->bits[w] = inst->classes->bits[w];
    inst->classes = own;
  }
  inst->cls = 1;
  Ystructure_classset_add(inst->classes, n);
}

void Ystructure_class_end() {
  if (Ystructure_abortG || !S.inst) return;
  Ystructure_hook(YHOOK_CLASS_END, S.inst->classes, nullptr);
}

// Answers 0 for a null instance, one without a class set, or a number outside 0 to max_class; the
// range test comes before the bit is read.
int Ystructure_class_member(YINST *inst, int n) {
  return inst && inst->classes && n >= 0 && n <= S.max_class && Ystructure_classset_has(inst->classes, n);
}

// Counting starts at 1, so class 0 is left out even if its bit is set.
int Ystructure_num_classes(YINST *inst) {
  int count = 0;
  for (int n = 1; inst && inst->classes && n <= S.max_class; n++) count += Ystructure_classset_has(inst->classes, n);
  return count;
}
