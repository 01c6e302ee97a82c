// Disjoint sets over caller data, ordered by a compare function, and disjoint
// sets over element nodes that the caller holds.
//
// Orders callers rely on:
// - Representatives are enumerated in the order of the parent compare
//   (Ydset_compare_parent_func); without one, in the element order of the
//   representatives' element records.  Sets that compare equal come in the
//   order the sets were made.
// - A set's members are enumerated in the order of the subset compare
//   (Ydset_compare_subset_func); without one, in element order.
// - Ydset_union makes the representative of the larger set the
//   representative of the union; for sets of equal size, the first argument's.
#pragma once

#include <cstddef>

// Element record: its first word is the element's data.
struct YDSETSET;
struct YDSETELEM {
  void *data;
  YDSETELEM *parent;  // itself at a representative
  YDSETSET *set;      // the set record, at a representative
  unsigned long serial;
};

// Set record, as the parent compare receives it: its fourth word points to a
// pointer to the representative's element record (Ydset_set_rep reads it).
struct YDSETSET {
  long size;
  void *members;  // the members in subset order (internal)
  unsigned long serial;
  YDSETELEM **rep;  // == &root
  YDSETELEM *root;
};

static_assert(offsetof(YDSETELEM, data) == 0, "an element record's first word is its data");
// 64-bit: the words are pointer-sized, so the fourth word lies at 3 * 8 bytes.
static_assert(offsetof(YDSETSET, rep) == 3 * sizeof(void *), "a set record's fourth word leads to its representative");

struct YDSET;
typedef int (*YDSET_COMPARE)(const void *a, const void *b);
typedef void (*YDSET_FREE)(void *data);

// compare receives two element records; null compares the data words themselves.
YDSET *Ydset_init(YDSET_COMPARE compare, void *unused);
void Ydset_compare_parent_func(YDSET *dset, YDSET_COMPARE compare);  // receives set records
void Ydset_compare_subset_func(YDSET *dset, YDSET_COMPARE compare);  // receives element records
YDSETELEM *Ydset_set_rep(const YDSETSET *set);

// The representative's data; the data is added as a set of its own when held by no set.
void *Ydset_find(YDSET *dset, void *data);
// The same, answering the representative's element record.
YDSETELEM *_Ydset_find(YDSET *dset, void *data);
// The representative's data, or null when no set holds the data (nothing is added).
void *_Ydset_find_set(YDSET *dset, void *data);
// The representative's element record, or null when no set holds the data.
YDSETELEM *Ydset_find_set(YDSET *dset, void *data);
// The held data equal to the key, or null.
void *Ydset_search(YDSET *dset, void *key);
// Joins the sets of a and b (adding either when missing); the representative's data.
void *Ydset_union(YDSET *dset, void *a, void *b);

// Enumerations: start 1 for the first call, 0 for the next; null at the end.
void *Ydset_enumerate(YDSET *dset, int start);          // every element's data, element order
void *Ydset_enumerate_parents(YDSET *dset, int start);  // representatives' data
// The members of the set holding `member` (any member, usually the
// representative), the representative included.  With start 0 and a
// previous member given, continues after that member, so enumerations of
// different sets may nest.
void *Ydset_enumerate_subset(YDSET *dset, void *member, int start, void *previous = nullptr);

int Ydset_parent_size(YDSET *dset);            // number of sets
int Ydset_superset_size(YDSET *dset);          // number of elements
int Ydset_subset_size(YDSET *dset, void *data);  // members of the data's set, 0 when not held

void Ydset_empty(YDSET *dset, YDSET_FREE free_fn);
void Ydset_free(YDSET *dset, YDSET_FREE free_fn);

// ---- Sets over element nodes held by the caller --------------------------
struct YDSETNODE {
  void *data;
  YDSETNODE *parent;  // itself at a representative
  long size;          // members, at a representative
};
struct YDSET_NODES;
YDSET_NODES *Ydset_elem_create(int size_hint);
void Ydset_elem_init(YDSET_NODES *sets);  // every node made so far is a set of its own again
// The node becomes a set of its own; a non-null data replaces its data word.
void Ydset_elem_set(YDSET_NODES *sets, YDSETNODE *node, void *data);
YDSETNODE *Ydset_el_find(YDSET_NODES *sets, YDSETNODE *node);
// Joins two sets (the larger set's representative stays; the first's on a tie).
YDSETNODE *Ydset_elem_union(YDSET_NODES *sets, YDSETNODE *a, YDSETNODE *b);
// The child's set joins the parent's set under the parent's representative;
// a non-null data becomes the representative's data word.
YDSETNODE *Ydset_elem_union_as_child(YDSET_NODES *sets, YDSETNODE *parent, YDSETNODE *child, void *data);
void *Ydset_elem_get(YDSETNODE *node);  // the representative's data word
void Ydset_elem_setfree(YDSET_NODES *sets);  // the nodes stay the caller's
