// Disjoint sets with ordered elements, representatives and members.
// Finding uses path halving; a union appends the smaller member list to the
// larger one and leaves it unsorted, and a set's members are put in subset
// order when an enumeration of that set starts.  A set of one element has no
// list until it grows or is enumerated: most sets are joined into another
// soon after they are made.
#include "ydset.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <vector>

#include "yarray.h"
#include "ymalloc.h"

namespace {

struct ElemLess {
  YDSET_COMPARE compare;
  bool operator()(const YDSETELEM *a, const YDSETELEM *b) const {
    if (compare) return compare(a, b) < 0;
    return a->data < b->data;
  }
};

// Subset and parent orders fall back on creation order, so records that the
// caller's compare finds equal still have a place of their own.
struct MemberLess {
  YDSET_COMPARE compare;
  bool operator()(const YDSETELEM *a, const YDSETELEM *b) const {
    int c = compare ? compare(a, b) : (a->data < b->data ? -1 : a->data > b->data ? 1 : 0);
    if (c != 0) return c < 0;
    return a->serial < b->serial;
  }
};

struct ParentLess {
  YDSET_COMPARE parent_compare;
  YDSET_COMPARE elem_compare;
  bool operator()(const YDSETSET *a, const YDSETSET *b) const {
    int c;
    if (parent_compare) c = parent_compare(a, b);
    else if (elem_compare) c = elem_compare(a->root, b->root);
    else c = a->root->data < b->root->data ? -1 : a->root->data > b->root->data ? 1 : 0;
    if (c != 0) return c < 0;
    return a->serial < b->serial;
  }
};

using ElemSet = std::set<YDSETELEM *, ElemLess, Yallocator<YDSETELEM *>>;
// A set's members; `sorted` tells whether they are in subset order.
struct MemberSet {
  std::vector<YDSETELEM *, Yallocator<YDSETELEM *>> list;
  bool sorted = true;
};
using ParentSet = std::set<YDSETSET *, ParentLess, Yallocator<YDSETSET *>>;

}  // namespace

struct YDSET {
  YDSET_COMPARE compare;
  YDSET_COMPARE subset_compare;
  ElemSet elements;
  // The same elements by data address: callers mostly pass back the very
  // pointer they added, and a hash answers that without the compare.
  std::unordered_map<void *, YDSETELEM *, std::hash<void *>, std::equal_to<void *>,
                     Yallocator<std::pair<void *const, YDSETELEM *>>>
      by_address;
  ParentSet parents;
  unsigned long next_serial = 0;
  ElemSet::iterator elem_cursor;
  ParentSet::iterator parent_cursor;
  MemberSet *member_set = nullptr;  // the set the member cursor walks
  size_t member_cursor = 0;
  explicit YDSET(YDSET_COMPARE c)
      : compare(c), subset_compare(nullptr), elements(ElemLess{c}), parents(ParentLess{nullptr, c}),
        elem_cursor(elements.end()), parent_cursor(parents.end()) {}
};

// The set's member list, or null for a set of its one root.
static MemberSet *members_of(YDSETSET *s) { return static_cast<MemberSet *>(s->members); }

// The set's member list, made for a set of one.
static MemberSet *member_list(YDSETSET *s) {
  if (!s->members) {
    s->members = new (YMALLOC(1, MemberSet)) MemberSet();
    members_of(s)->list.push_back(s->root);
  }
  return members_of(s);
}

YDSET *Ydset_init(YDSET_COMPARE compare, void *) {
  return new (YMALLOC(1, YDSET)) YDSET(compare);
}

YDSETELEM *Ydset_set_rep(const YDSETSET *set) { return *set->rep; }

void Ydset_compare_parent_func(YDSET *dset, YDSET_COMPARE compare) {
  ParentSet rebuilt(dset->parents.begin(), dset->parents.end(), ParentLess{compare, dset->compare});
  dset->parents.swap(rebuilt);
  dset->parent_cursor = dset->parents.end();
}

void Ydset_compare_subset_func(YDSET *dset, YDSET_COMPARE compare) {
  dset->subset_compare = compare;
  for (YDSETSET *set : dset->parents)
    if (MemberSet *ms = members_of(set)) ms->sorted = false;
  dset->member_set = nullptr;
}

// Puts a set's members in subset order.  The merge sort stays inside the
// list even when the caller's compare is not a strict order.
static void sort_members(YDSET *dset, MemberSet *ms) {
  if (ms->sorted) return;
  MemberLess less{dset->subset_compare ? dset->subset_compare : dset->compare};
  YquicksortClientData(ms->list.data(), static_cast<long>(ms->list.size()), sizeof(YDSETELEM *),
                       [](const void *a, const void *b, void *cd) {
                         auto &l = *static_cast<MemberLess *>(cd);
                         auto *x = *static_cast<YDSETELEM *const *>(a), *y = *static_cast<YDSETELEM *const *>(b);
                         return l(x, y) ? -1 : l(y, x) ? 1 : 0;
                       },
                       &less);
  ms->sorted = true;
}

static YDSETELEM *lookup(YDSET *dset, void *data) {
  auto hit = dset->by_address.find(data);
  if (hit != dset->by_address.end()) return hit->second;
  YDSETELEM key{data, nullptr, nullptr, 0};
  auto it = dset->elements.find(&key);
  return it == dset->elements.end() ? nullptr : *it;
}

static YDSETELEM *root_of(YDSETELEM *e) {
  while (e->parent != e) {
    e->parent = e->parent->parent;  // path halving
    e = e->parent;
  }
  return e;
}

// A new element record under `parent` (itself when null), held by no set record.
static YDSETELEM *new_element(YDSET *dset, void *data, YDSETELEM *parent) {
  auto *e = YCALLOC(1, YDSETELEM);
  e->data = data;
  e->parent = parent ? parent : e;
  e->serial = dset->next_serial++;
  dset->elements.insert(e);
  dset->by_address.emplace(data, e);
  return e;
}

static YDSETELEM *add_element(YDSET *dset, void *data) {
  YDSETELEM *e = new_element(dset, data, nullptr);
  auto *s = YCALLOC(1, YDSETSET);
  s->size = 1;
  s->serial = e->serial;
  s->root = e;
  s->rep = &s->root;
  e->set = s;
  dset->parents.insert(s);
  return e;
}

static YDSETELEM *find_or_add(YDSET *dset, void *data) {
  YDSETELEM *e = lookup(dset, data);
  return root_of(e ? e : add_element(dset, data));
}

void *Ydset_find(YDSET *dset, void *data) { return find_or_add(dset, data)->data; }
YDSETELEM *_Ydset_find(YDSET *dset, void *data) { return find_or_add(dset, data); }

YDSETELEM *Ydset_find_set(YDSET *dset, void *data) {
  YDSETELEM *e = lookup(dset, data);
  return e ? root_of(e) : nullptr;
}

void *_Ydset_find_set(YDSET *dset, void *data) {
  YDSETELEM *r = Ydset_find_set(dset, data);
  return r ? r->data : nullptr;
}

void *Ydset_search(YDSET *dset, void *key) {
  YDSETELEM *e = lookup(dset, key);
  return e ? e->data : nullptr;
}

static void free_set_record(YDSETSET *s) {
  if (MemberSet *ms = members_of(s)) {
    ms->~MemberSet();
    Ymalloc_free(ms);
  }
  Ymalloc_free(s);
}

// Takes a set record out of the parent order; an enumeration of the parents
// that was about to return it goes on with the next one.
static void erase_parent(YDSET *dset, YDSETSET *s) {
  auto it = dset->parents.find(s);
  if (it == dset->parents.end()) return;
  if (it == dset->parent_cursor) ++dset->parent_cursor;
  dset->parents.erase(it);
}

// Whether the winner of a union keeps its place in the parent order.  Both
// records leave the order while the winner changes (a parent compare may
// look at the size); the winner goes back afterwards.  In the default order
// (by the root, which stays) the winner keeps its place, unless an
// enumeration of the parents is about to return it.
static bool keeps_place(YDSET *dset, YDSETSET *winner) {
  return !dset->parents.key_comp().parent_compare &&
         (dset->parent_cursor == dset->parents.end() || *dset->parent_cursor != winner);
}

// Data held by no set joins ra's set as a set of its own would (not the
// larger, so ra stays the root), without the set record made and dropped.
static void *join_new(YDSET *dset, YDSETELEM *ra, void *data) {
  YDSETSET *sa = ra->set;
  const bool keeps = keeps_place(dset, sa);
  if (!keeps) erase_parent(dset, sa);
  member_list(sa)->list.push_back(new_element(dset, data, ra));
  members_of(sa)->sorted = false;
  if (dset->member_set == members_of(sa)) dset->member_set = nullptr;
  sa->size++;
  if (!keeps) dset->parents.insert(sa);
  return ra->data;
}

void *Ydset_union(YDSET *dset, void *a, void *b) {
  YDSETELEM *ra = find_or_add(dset, a);
  YDSETELEM *eb = lookup(dset, b);
  if (!eb) return join_new(dset, ra, b);
  YDSETELEM *rb = root_of(eb);
  if (ra == rb) return ra->data;
  YDSETSET *sa = ra->set, *sb = rb->set;
  if (sb->size > sa->size) {
    std::swap(ra, rb);
    std::swap(sa, sb);
  }
  const bool keeps = keeps_place(dset, sa);
  if (!keeps) erase_parent(dset, sa);
  erase_parent(dset, sb);
  if (dset->member_set == members_of(sb)) dset->member_set = nullptr;
  auto &into = member_list(sa)->list;
  if (MemberSet *from = members_of(sb))
    into.insert(into.end(), from->list.begin(), from->list.end());
  else
    into.push_back(rb);
  members_of(sa)->sorted = false;
  if (dset->member_set == members_of(sa)) dset->member_set = nullptr;
  sa->size += sb->size;
  rb->parent = ra;
  rb->set = nullptr;
  free_set_record(sb);
  if (!keeps) dset->parents.insert(sa);
  return ra->data;
}

void *Ydset_enumerate(YDSET *dset, int start) {
  if (start) dset->elem_cursor = dset->elements.begin();
  if (dset->elem_cursor == dset->elements.end()) return nullptr;
  return (*dset->elem_cursor++)->data;
}

void *Ydset_enumerate_parents(YDSET *dset, int start) {
  if (start) dset->parent_cursor = dset->parents.begin();
  if (dset->parent_cursor == dset->parents.end()) return nullptr;
  return (*dset->parent_cursor++)->root->data;
}

void *Ydset_enumerate_subset(YDSET *dset, void *member, int start, void *previous) {
  YDSETELEM *e = lookup(dset, member);
  if (!e) return nullptr;
  MemberSet *ms = member_list(root_of(e)->set);
  if (start) {
    sort_members(dset, ms);
    dset->member_set = ms;
    dset->member_cursor = 0;
  } else if (previous) {
    YDSETELEM *p = lookup(dset, previous);
    if (!p || root_of(p) != root_of(e)) return nullptr;
    sort_members(dset, ms);
    MemberLess less{dset->subset_compare ? dset->subset_compare : dset->compare};
    auto at = std::lower_bound(ms->list.begin(), ms->list.end(), p, less);
    if (at == ms->list.end() || *at != p) at = std::find(ms->list.begin(), ms->list.end(), p);
    dset->member_set = ms;
    dset->member_cursor = static_cast<size_t>(at - ms->list.begin()) + 1;
  } else if (dset->member_set != ms) {
    return nullptr;
  }
  if (dset->member_cursor >= ms->list.size()) return nullptr;
  return ms->list[dset->member_cursor++]->data;
}

int Ydset_parent_size(YDSET *dset) { return static_cast<int>(dset->parents.size()); }
int Ydset_superset_size(YDSET *dset) { return static_cast<int>(dset->elements.size()); }

int Ydset_subset_size(YDSET *dset, void *data) {
  YDSETELEM *e = lookup(dset, data);
  return e ? static_cast<int>(root_of(e)->set->size) : 0;
}

void Ydset_empty(YDSET *dset, YDSET_FREE free_fn) {
  for (YDSETSET *s : dset->parents) free_set_record(s);
  dset->parents.clear();
  for (YDSETELEM *e : dset->elements) {
    if (free_fn) free_fn(e->data);
    Ymalloc_free(e);
  }
  dset->elements.clear();
  dset->by_address.clear();
  dset->member_set = nullptr;
  dset->elem_cursor = dset->elements.end();
  dset->parent_cursor = dset->parents.end();
}

void Ydset_free(YDSET *dset, YDSET_FREE free_fn) {
  if (!dset) return;
  Ydset_empty(dset, free_fn);
  dset->~YDSET();
  Ymalloc_free(dset);
}

// ---- Caller-held nodes ----------------------------------------------------

struct YDSET_NODES {
  std::vector<YDSETNODE *, Yallocator<YDSETNODE *>> nodes;
};

YDSET_NODES *Ydset_elem_create(int size_hint) {
  auto *sets = new (YMALLOC(1, YDSET_NODES)) YDSET_NODES();
  if (size_hint > 0) sets->nodes.reserve(static_cast<size_t>(size_hint));
  return sets;
}

void Ydset_elem_init(YDSET_NODES *sets) {
  for (YDSETNODE *n : sets->nodes) {
    n->parent = n;
    n->size = 1;
  }
}

void Ydset_elem_set(YDSET_NODES *sets, YDSETNODE *node, void *data) {
  bool known = node->parent != nullptr;
  node->parent = node;
  node->size = 1;
  if (data) node->data = data;
  if (!known) sets->nodes.push_back(node);
}

YDSETNODE *Ydset_el_find(YDSET_NODES *, YDSETNODE *node) {
  if (!node->parent) return node;  // never set: a set of its own
  while (node->parent != node) {
    node->parent = node->parent->parent;
    node = node->parent;
  }
  return node;
}

YDSETNODE *Ydset_elem_union(YDSET_NODES *sets, YDSETNODE *a, YDSETNODE *b) {
  YDSETNODE *ra = Ydset_el_find(sets, a), *rb = Ydset_el_find(sets, b);
  if (ra == rb) return ra;
  if (rb->size > ra->size) std::swap(ra, rb);
  rb->parent = ra;
  ra->size += rb->size;
  return ra;
}

YDSETNODE *Ydset_elem_union_as_child(YDSET_NODES *sets, YDSETNODE *parent, YDSETNODE *child, void *data) {
  YDSETNODE *rp = Ydset_el_find(sets, parent), *rc = Ydset_el_find(sets, child);
  if (rp != rc) {
    rc->parent = rp;
    rp->size += rc->size;
  }
  if (data) rp->data = data;
  return rp;
}

void *Ydset_elem_get(YDSETNODE *node) {
  while (node->parent && node->parent != node) node = node->parent;
  return node->data;
}

void Ydset_elem_setfree(YDSET_NODES *sets) {
  if (!sets) return;
  sets->~YDSET_NODES();
  Ymalloc_free(sets);
}
