// Red-black trees: the suite's ordered container of caller data words.
//
// Elements are ordered by a caller compare function; duplicates are allowed
// (a new element goes after every element equal to it) unless the tree is
// made unique.  Three cursors kept in the tree (search, enumerate, interval)
// let the common loops run without an iterator object:
//   for (x = Yrbtree_enumerate(t, 1); x; x = Yrbtree_enumerate(t, 0))
//     if (dead(x)) Yrbtree_deleteCurrentEnumerate(t, free_x);
// Keys given to searches, deletions and intervals are data words of the same
// kind as the elements (often a dummy element holding the key fields).  They
// are passed to the compare function as first or as second argument, so the
// function must be antisymmetric.
#pragma once
#include "ydeck.h"

// Negative, zero or positive as a orders before, with or after b.
typedef int (*YRBTREE_COMPARE)(const void *a, const void *b);
typedef int (*YRBTREE_COMPARE_CD)(const void *a, const void *b, void *client_data);
// Floating-point compare for Yrbtree_search_floor.
typedef double (*YRBTREE_DISTANCE)(const void *a, const void *b, void *client_data);
typedef void (*YRBTREE_FREE)(void *data);
typedef void (*YRBTREE_FREE_ARG)(void *data, void *arg);
typedef void (*YRBTREE_PRINT)(void *data);

struct YTREEBOX {
  YTREEBOX *left;
  YTREEBOX *right;
  YTREEBOX *parent;
  void *data;
  int color;  // 1 red, 0 black
};

struct YRBTREE {
  YTREEBOX *root;
  YRBTREE_COMPARE compare;        // two-argument order, or
  YRBTREE_COMPARE_CD compare_cd;  // order that also receives the client data
  long size;
  int poolid;        // node pool; <= 0 when nodes come from the heap
  short unique;      // equal keys are refused
  short clientDataFlag;
  void *clientData;
  YTREEBOX *searchCursor;
  YTREEBOX *enumerateCursor;
  YTREEBOX *intervalCursor;
  YDECK *enumerateStack;  // saved cursor positions, created on first push
  YDECK *intervalStack;
  char ownsPool;          // the pool was made for this tree, not borrowed
  char enumerateBackward; // the last step on the enumerate cursor was a revlist
  YTREEBOX *lastInsert;   // the node inserted last (null when gone or unknown): where input in order goes next
  // A new value whenever an element leaves the tree or its order may have
  // changed, never one another tree had: while it stays, every element
  // seen in the tree is still there.
  unsigned long generation;
};

// Creation and settings.  A null compare orders by the data words' addresses.
YRBTREE *Yrbtree_init(YRBTREE_COMPARE compare = nullptr);
YRBTREE *_Yrbtree_init(YRBTREE_COMPARE compare, int poolid);  // nodes from a given pool
YRBTREE *Yrbtree_init_with_clientData(YRBTREE_COMPARE_CD compare, void *client_data);
int Yrbtree_set_compare_func(YRBTREE *tree, YRBTREE_COMPARE compare, void *client_data);
int Yrbtree_set_compare_func(YRBTREE *tree, YRBTREE_COMPARE_CD compare, void *client_data);
// The compare in force; a tree that orders with a client-data compare returns
// it cast to YRBTREE_COMPARE.  *client_data_flag (when given) gets the flag.
YRBTREE_COMPARE Yrbtree_get_compare_func(YRBTREE *tree, int *client_data_flag);
void *Yrbtree_get_clientData(YRBTREE *tree);
void Yrbtree_unique(YRBTREE *tree, int flag);
int Yrbtree_poolid(YRBTREE *tree);
long Yrbtree_size(YRBTREE *tree);

// Insertion and lookup.
int Yrbtree_insert(YRBTREE *tree, void *data);
int Yrbtree_insertIfUnique(YRBTREE *tree, void *data);
void *Yrbtree_search(YRBTREE *tree, const void *key);
// Modes of Yrbtree_search_closest.
enum {
  YRBTREE_FLOOR = 1,    // largest element not above the key
  YRBTREE_CEILING = 2,  // smallest element not below the key
  YRBTREE_NEAREST = 3,  // smallest compare magnitude of the path node and its neighbours
  YRBTREE_ITEM = 4,     // the very data word given, among the equal elements
};
void *Yrbtree_search_closest(YRBTREE *tree, const void *key, int mode);
void *Yrbtree_search_floor(YRBTREE *tree, const void *key, YRBTREE_DISTANCE distance,
                           void *client_data);
void *Yrbtree_min(YRBTREE *tree);
void *Yrbtree_max(YRBTREE *tree);
void *Yrbtree_suc(YRBTREE *tree);
void *Yrbtree_pred(YRBTREE *tree);
void *Yrbtree_search_suc(YRBTREE *tree, const void *key);
void *Yrbtree_search_pred(YRBTREE *tree, const void *key);

// Walks.  Start 1 begins a walk, start 0 continues it; null at the end.
void *Yrbtree_enumerate(YRBTREE *tree, int start);
void *Yrbtree_revlist(YRBTREE *tree, int start);
// Walk on a cursor kept by the caller: set *cursor to null to start.
void *Yrbtree_enumerateRE(YRBTREE *tree, YTREEBOX **cursor);
void *Yrbtree_interval(YRBTREE *tree, const void *low, const void *high, int start);
void *Yrbtree_interval_suc(YRBTREE *tree);
void *Yrbtree_interval_pred(YRBTREE *tree);
long Yrbtree_interval_size(YRBTREE *tree, const void *low, const void *high);
void Yrbtree_enumeratePush(YRBTREE *tree);
void *Yrbtree_enumeratePop(YRBTREE *tree);
void Yrbtree_intervalPush(YRBTREE *tree);
void *Yrbtree_intervalPop(YRBTREE *tree);

// Deletion.  The free function, when given, is called on the element's data.
int Yrbtree_delete(YRBTREE *tree, const void *key, YRBTREE_FREE free_func);
int Yrbtree_deleteItem(YRBTREE *tree, const void *data, YRBTREE_FREE free_func);
// Remove the element under a cursor; the next step of the walk returns the
// element that followed it.
int Yrbtree_deleteCurrentEnumerate(YRBTREE *tree, YRBTREE_FREE free_func);
int Yrbtree_deleteCurrentInterval(YRBTREE *tree, YRBTREE_FREE free_func);
int Yrbtree_deleteCurrentRE(YRBTREE *tree, YTREEBOX **cursor, YRBTREE_FREE free_func);
int Yrbtree_deleteCurrentSearch(YRBTREE *tree, YRBTREE_FREE free_func);
void Yrbtree_interval_free(YRBTREE *tree, const void *low, const void *high,
                           YRBTREE_FREE free_func);

// Whole trees.
void Yrbtree_empty(YRBTREE *tree, YRBTREE_FREE free_func = nullptr);
void Yrbtree_empty_with_arg(YRBTREE *tree, YRBTREE_FREE_ARG func, void *arg);
void Yrbtree_free(YRBTREE *tree, YRBTREE_FREE free_func = nullptr);
void Yrbtree_free_with_arg(YRBTREE *tree, YRBTREE_FREE_ARG func, void *arg);
// Re-sort under a new compare, or under the one in force (also a client-data
// compare) after keys changed; elements that a unique tree refuses go to the
// duplicate function.
void Yrbtree_resort(YRBTREE *tree, YRBTREE_COMPARE compare = nullptr,
                    YRBTREE_FREE duplicate_func = nullptr);
YRBTREE *Yrbtree_copy(YRBTREE *tree, YRBTREE_COMPARE compare = nullptr);
YRBTREE *Yrbtree_intersect(YRBTREE *a, YRBTREE *b);
int Yrbtree_verify(YRBTREE *tree);
void Yrbtree_dump(YRBTREE *tree, YRBTREE_PRINT print_func = nullptr);
