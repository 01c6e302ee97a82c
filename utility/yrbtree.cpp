// Red-black trees with a shared nil sentinel, three cursors kept in the tree
// and cursor-safe deletion.
#include "yrbtree.h"

#include <atomic>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "ymalloc.h"
#include "ymessage.h"

// The black leaf of every tree.  Deletion writes its parent link while it
// repairs colours; nothing reads that link outside a deletion.
static YTREEBOX nilG = {&nilG, &nilG, &nilG, nullptr, 0};
// Stands before the first element: a cursor on it restarts its walk.
static YTREEBOX restartG = {&nilG, &nilG, &nilG, nullptr, 0};

// The two sentinels above are initialised with a literal 0 as their colour, so BLACK has to stay
// 0: the balancing loops stop at nilG because it reads as black.
enum { BLACK = 0, RED = 1 };

// The default order. Addresses are compared as integers and reduced to -1, 0 or 1, since their
// difference might not fit an int.
static int compare_addresses(const void *a, const void *b) {
  auto x = (uintptr_t)a, y = (uintptr_t)b;
  return x < y ? -1 : x > y ? 1 : 0;
}

// A comparison that takes client data wins when present; the two setters clear the other pointer,
// so one of the two is set at a time. The result is positive when a belongs after b.
static inline int order(const YRBTREE *tree, const void *a, const void *b) {
  return tree->compare_cd ? tree->compare_cd(a, b, tree->clientData) : tree->compare(a, b);
}

static bool null_tree(const YRBTREE *tree, const char *routine) {
  if (tree) return false;
  Ymessage_print(YMSG_ERROR, routine, "NULL rbTree pointer\n");
  return true;
}

// Turns both sentinels into null, which is how callers see the end of a walk or a failed search.
// Null cannot be mistaken for an element, because insertion refuses null data.
static inline void *data_of(YTREEBOX *node) {
  return node == &nilG || node == &restartG ? nullptr : node->data;
}

// ---- node steps ---------------------------------------------------------

static YTREEBOX *minimum(YTREEBOX *x) {
  if (x == &nilG) return x;
  while (x->left != &nilG) x = x->left;
  return x;
}

static YTREEBOX *maximum(YTREEBOX *x) {
  if (x == &nilG) return x;
  while (x->right != &nilG) x = x->right;
  return x;
}

// The next element is the leftmost of the right subtree; without one, it is the first ancestor
// reached from its left side. In the tree 2(1, 3), the step from 1 climbs to 2, and the step from
// 3 climbs past 2 to nil. It uses links alone and makes no compare, so it works even when the data
// can no longer be compared.
static YTREEBOX *successor(YTREEBOX *x) {
  if (x->right != &nilG) return minimum(x->right);
  YTREEBOX *y = x->parent;
  while (y != &nilG && x == y->right) {
    x = y;
    y = y->parent;
  }
  return y;
}

// Mirror of successor: the rightmost node of the left subtree, else the first ancestor reached
// from its right side, or nil before the first element.
static YTREEBOX *predecessor(YTREEBOX *x) {
  if (x->left != &nilG) return maximum(x->left);
  YTREEBOX *y = x->parent;
  while (y != &nilG && x == y->left) {
    x = y;
    y = y->parent;
  }
  return y;
}

// First node not below the key.
static YTREEBOX *lower_bound(const YRBTREE *tree, const void *key) {
  YTREEBOX *found = &nilG;
  for (YTREEBOX *x = tree->root; x != &nilG;) {
    // An equal node is remembered but the descent still goes left, so the first of several equals
    // is found. Among 1, 5, 5, 8 the key 5 ends on the first 5, the key 6 on 8 and the key 9 on
    // nil.
    if (order(tree, x->data, key) >= 0) {
      found = x;
      x = x->left;
    } else {
      x = x->right;
    }
  }
  return found;
}

// First node comparing equal met on the way down, or nil.
static YTREEBOX *find(const YRBTREE *tree, const void *key) {
  for (YTREEBOX *x = tree->root; x != &nilG;) {
    // The key goes first here, whereas lower_bound passes the element first, so a comparison
    // function must accept a key on either side.
    int c = order(tree, key, x->data);
    if (c == 0) return x;
    x = c < 0 ? x->left : x->right;
  }
  return &nilG;
}

// The node holding exactly this data word among the elements equal to it.
static YTREEBOX *find_item(const YRBTREE *tree, const void *data) {
  // Equal elements stand next to each other, so the walk starts at the first and stops at the
  // first unequal one. The time taken grows with the number of equals.
  for (YTREEBOX *x = lower_bound(tree, data); x != &nilG && order(tree, x->data, data) == 0;
       x = successor(x))
    if (x->data == data) return x;
  return &nilG;
}

// ---- rotations, insertion and removal ------------------------------------

static void rotate_left(YRBTREE *tree, YTREEBOX *x) {
  // Turns x(A, y(B, C)) into y(x(A, B), C), which leaves the order of the elements unchanged. The
  // right child must be a real node, or nil would be hung into the tree.
  YTREEBOX *y = x->right;
  x->right = y->left;
  // The test keeps nil's parent link intact. During a deletion nil may be the node under repair,
  // and rotating its sibling would otherwise overwrite the link that leads to its parent.
  if (y->left != &nilG) y->left->parent = x;
  y->parent = x->parent;
  if (x->parent == &nilG)
    tree->root = y;
  else if (x == x->parent->left)
    x->parent->left = y;
  else
    x->parent->right = y;
  y->left = x;
  x->parent = y;
}

// Mirror of rotate_left, turning x(y(A, B), C) into y(A, x(B, C)); here the left child must be a
// real node.
static void rotate_right(YRBTREE *tree, YTREEBOX *x) {
  YTREEBOX *y = x->left;
  x->left = y->right;
  if (y->right != &nilG) y->right->parent = x;
  y->parent = x->parent;
  if (x->parent == &nilG)
    tree->root = y;
  else if (x == x->parent->right)
    x->parent->right = y;
  else
    x->parent->left = y;
  y->right = x;
  x->parent = y;
}

// On entry z is red, and the one rule that may be broken is that its parent is red too. A red
// parent is not the root, so the grandparent is a real node. Inserting 1, 2, 3 puts 3 under the
// red 2; the uncle is nil and black, so 2 turns black, 1 red, and a left rotation gives 2(1, 3).
static void insert_fixup(YRBTREE *tree, YTREEBOX *z) {
  while (z->parent->color == RED) {
    YTREEBOX *g = z->parent->parent;
    if (z->parent == g->left) {
      YTREEBOX *uncle = g->right;
      // With a red uncle, blackening parent and uncle and reddening the grandparent keeps every
      // black count, but the grandparent may now clash with its own parent, so the loop goes on
      // two levels up.
      if (uncle->color == RED) {
        z->parent->color = BLACK;
        uncle->color = BLACK;
        g->color = RED;
        z = g;
      } else {
        // An inner grandchild is first turned into an outer one, because a single rotation about
        // the grandparent repairs only the outer shape.
        if (z == z->parent->right) {
          z = z->parent;
          rotate_left(tree, z);
        }
        z->parent->color = BLACK;
        g->color = RED;
        rotate_right(tree, g);
      }
    } else {
      YTREEBOX *uncle = g->left;
      if (uncle->color == RED) {
        z->parent->color = BLACK;
        uncle->color = BLACK;
        g->color = RED;
        z = g;
      } else {
        if (z == z->parent->left) {
          z = z->parent;
          rotate_right(tree, z);
        }
        // The parent ends up black on top of this subtree, so the loop test fails next time and
        // the repair is over.
        z->parent->color = BLACK;
        g->color = RED;
        rotate_left(tree, g);
      }
    }
  }
  // Recolouring may have reached the root, and a first node arrives red. Blackening the root adds
  // one black to every path alike, so the balance holds.
  tree->root->color = BLACK;
}

// The place of an element that falls strictly between the node inserted last
// and its successor: beside that node, where a descent would end, found with
// two compares.  Elements given in order, or nearly, go there.
static bool beside_last(const YRBTREE *tree, const void *data, YTREEBOX **parent, int *side) {
  YTREEBOX *last = tree->lastInsert;
  // An element equal to the last one, or to its successor below, is left to the full descent,
  // which puts it behind all its equals.
  if (!last || order(tree, data, last->data) <= 0) return false;
  YTREEBOX *next = successor(last);
  if (next != &nilG && order(tree, data, next->data) >= 0) return false;
  // If the last node 5 has no right child, a new 6 becomes that child. If its right subtree starts
  // with 7, then 7 has no left child and 6 goes there. Either way the order holds without a
  // descent.
  if (last->right == &nilG) {
    *parent = last;
    *side = 1;
  } else {
    *parent = next;  // the leftmost node of last's right subtree
    *side = -1;
  }
  return true;
}

// Finds where a new element goes: after every element equal to it.  A unique
// insertion is refused when an equal element exists (such an element always
// lies on the path).
static bool find_slot(const YRBTREE *tree, const void *data, bool unique, YTREEBOX **parent,
                      int *side) {
  // No uniqueness test is needed on this path: the new element lies strictly between two
  // neighbours, so no equal can exist.
  if (beside_last(tree, data, parent, side)) return true;
  YTREEBOX *y = &nilG;
  int c = 0;
  for (YTREEBOX *x = tree->root; x != &nilG;) {
    y = x;
    // On equality the descent goes right, so equal elements stay in the order of their insertion.
    // The last result also serves as the side, where 0 means right, and in an empty tree the
    // parent stays nil.
    c = order(tree, data, x->data);
    if (c == 0 && unique) return false;
    x = c < 0 ? x->left : x->right;
  }
  *parent = y;
  *side = c;
  return true;
}

// Hangs a node with its data already set at the place find_slot chose. It starts red, so no black
// count changes and at most a red parent is left for insert_fixup. That repair moves links, not
// data, so lastInsert still names the new element afterwards.
static void attach(YRBTREE *tree, YTREEBOX *z, YTREEBOX *parent, int side) {
  z->parent = parent;
  z->left = z->right = &nilG;
  z->color = RED;
  if (parent == &nilG)
    tree->root = z;
  else if (side < 0)
    parent->left = z;
  else
    parent->right = z;
  tree->size++;
  tree->lastInsert = z;
  insert_fixup(tree, z);
}

// Files a node the caller has already allocated. When it answers false the node is not linked in
// and still belongs to the caller.
static bool insert_node(YRBTREE *tree, YTREEBOX *z, bool unique) {
  YTREEBOX *parent;
  int side;
  if (!find_slot(tree, z->data, unique, &parent, &side)) return false;
  attach(tree, z, parent, side);
  return true;
}

static int insert(YRBTREE *tree, void *data, bool unique, const char *routine) {
  if (null_tree(tree, routine)) return 0;
  if (!data) {
    Ymessage_print(YMSG_ERROR, routine, "No data given\n");
    return 0;
  }
  YTREEBOX *parent;
  int side;
  // The place is looked up before a node is allocated, so a refused duplicate costs no memory.
  if (!find_slot(tree, data, unique, &parent, &side)) return 0;
  auto *z = (YTREEBOX *)Ymalloc_blk(tree->poolid, sizeof(YTREEBOX));
  z->data = data;
  attach(tree, z, parent, side);
  return 1;
}

static void transplant(YRBTREE *tree, YTREEBOX *u, YTREEBOX *v) {
  if (u->parent == &nilG)
    tree->root = v;
  else if (u == u->parent->left)
    u->parent->left = v;
  else
    u->parent->right = v;
  // The parent link is written even when v is nil, because delete_fixup may start at nil and must
  // be able to climb from it. The children of v are left for the caller to set.
  v->parent = u->parent;
}

// On entry the paths through x have one black node fewer than those through its sibling, so the
// sibling is never nil. Each round either makes up the missing black or passes the shortage to the
// parent.
static void delete_fixup(YRBTREE *tree, YTREEBOX *x) {
  while (x != tree->root && x->color == BLACK) {
    if (x == x->parent->left) {
      YTREEBOX *w = x->parent->right;
      // A red sibling is rotated above the parent first, so that x gets a black sibling and one of
      // the cases below applies.
      if (w->color == RED) {
        w->color = BLACK;
        x->parent->color = RED;
        rotate_left(tree, x->parent);
        w = x->parent->right;
      }
      // With two black nephews the sibling can turn red. Both sides are then equally short, and
      // the shortage moves up to the parent.
      if (w->left->color == BLACK && w->right->color == BLACK) {
        w->color = RED;
        x = x->parent;
      } else {
        // The final rotation needs a red nephew on the far side, so a red one on the near side is
        // brought there first.
        if (w->right->color == BLACK) {
          w->left->color = BLACK;
          w->color = RED;
          rotate_right(tree, w);
          w = x->parent->right;
        }
        w->color = x->parent->color;
        x->parent->color = BLACK;
        w->right->color = BLACK;
        rotate_left(tree, x->parent);
        // The shortage is made up, and setting x to the root ends the loop.
        x = tree->root;
      }
    } else {
      YTREEBOX *w = x->parent->left;
      if (w->color == RED) {
        w->color = BLACK;
        x->parent->color = RED;
        rotate_right(tree, x->parent);
        w = x->parent->left;
      }
      if (w->right->color == BLACK && w->left->color == BLACK) {
        w->color = RED;
        x = x->parent;
      } else {
        if (w->left->color == BLACK) {
          w->right->color = BLACK;
          w->color = RED;
          rotate_left(tree, w);
          w = x->parent->left;
        }
        w->color = x->parent->color;
        x->parent->color = BLACK;
        w->left->color = BLACK;
        rotate_right(tree, x->parent);
        x = tree->root;
      }
    }
  }
  // A red x takes up the missing black simply by turning black; when x starts out red, this is the
  // whole repair.
  x->color = BLACK;
}

// Unlinks z by moving its successor's node into its place (rather than
// copying the successor's data word), so every other node keeps its element
// and cursors on other elements stay valid.
static void unlink_node(YRBTREE *tree, YTREEBOX *z) {
  YTREEBOX *y = z, *x;
  // What matters is the colour that leaves the tree. With two children that is the successor's
  // colour, since the successor takes over the colour of z. Deleting a black 2 from 2(1, 3) with
  // red children moves 3 to the top, black, and takes away just a red, so nothing needs repair.
  int removed_color = y->color;
  if (z->left == &nilG) {
    x = z->right;
    transplant(tree, z, z->right);
  } else if (z->right == &nilG) {
    x = z->left;
    transplant(tree, z, z->left);
  } else {
    y = minimum(z->right);
    removed_color = y->color;
    x = y->right;
    if (y->parent == z) {
      // Here x may be nil, whose parent link is then stale; the repair starts from x and needs the
      // link to point at y. In the other branch transplant sets it.
      x->parent = y;
    } else {
      transplant(tree, y, y->right);
      y->right = z->right;
      y->right->parent = y;
    }
    transplant(tree, z, y);
    y->left = z->left;
    y->left->parent = y;
    y->color = z->color;
  }
  if (removed_color == BLACK) delete_fixup(tree, x);
}

// Where a walk continues once z is gone: the element before it, or the
// restart marker when z was the first (the last, walking backwards).
static YTREEBOX *step_back(YTREEBOX *z, bool backward) {
  // Must run while z is still linked. With 1, 2, 3 and a forward walk on 2, the cursor falls back
  // to 1, so that the next step gives 3.
  YTREEBOX *p = backward ? successor(z) : predecessor(z);
  return p == &nilG ? &restartG : p;
}

// Saved cursor positions carry the walk direction in their low bit.
static inline void *tag(YTREEBOX *node, bool backward) {
  // Relies on node addresses being even, which the alignment of their pointers ensures.
  return (void *)((uintptr_t)node | (backward ? 1 : 0));
}
static inline YTREEBOX *untag(void *word, bool *backward) {
  auto w = (uintptr_t)word;
  *backward = w & 1;
  return (YTREEBOX *)(w & ~(uintptr_t)1);
}

static void retarget_stack(YDECK *stack, YTREEBOX *z) {
  if (!stack) return;
  for (YCARD *card = stack->top; card != Ydeck_sentinel(); card = card->down) {
    bool backward;
    // Each saved position falls back along its own direction, which is kept in its tag, so a later
    // pop resumes the right walk.
    if (untag(card->data, &backward) == z) card->data = tag(step_back(z, backward), backward);
  }
}

// Removes a node; the tree's own cursors on it move to where their walks
// continue, so no cursor of the tree is left on a released node.
static void new_generation(YRBTREE *tree) {
  // One counter serves all trees, so two trees do not share a number and a changed tree does not
  // get an old one back. Uniqueness is all that is asked of it, which relaxed atomic order
  // provides across threads.
  static std::atomic<unsigned long> last{0};
  tree->generation = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

static void remove_node(YRBTREE *tree, YTREEBOX *z, YRBTREE_FREE free_func) {
  new_generation(tree);
  // The data may be released first, because everything after this works on links and makes no
  // compare.
  if (free_func) free_func(z->data);
  // The cursors have to move before unlink_node, since step_back reads the neighbours through the
  // links of z.
  if (tree->enumerateCursor == z) tree->enumerateCursor = step_back(z, tree->enumerateBackward);
  if (tree->intervalCursor == z) tree->intervalCursor = step_back(z, false);
  // A search has no direction to resume, so its cursor becomes nil and a following Yrbtree_suc or
  // Yrbtree_pred gives null.
  if (tree->searchCursor == z) tree->searchCursor = &nilG;
  // Otherwise the next insertion would compare against a released node in beside_last.
  if (tree->lastInsert == z) tree->lastInsert = nullptr;
  retarget_stack(tree->enumerateStack, z);
  retarget_stack(tree->intervalStack, z);
  unlink_node(tree, z);
  tree->size--;
  Yfree_blk(tree->poolid, z);
}

// ---- creation and settings ----------------------------------------------

static YRBTREE *new_tree(YRBTREE_COMPARE compare, int poolid, bool owns_pool) {
  YRBTREE *tree = YCALLOC(1, YRBTREE);
  tree->root = &nilG;
  tree->compare = compare ? compare : compare_addresses;
  tree->poolid = poolid;
  // An owned pool is released as a whole when the tree is emptied or freed. With a caller's pool
  // the nodes are handed back one by one and the pool itself is left alone.
  tree->ownsPool = owns_pool && poolid > 0;
  tree->searchCursor = tree->enumerateCursor = tree->intervalCursor = &nilG;
  new_generation(tree);
  return tree;
}

static int new_pool() { return Ymalloc_blk_init(0, sizeof(YTREEBOX)); }

YRBTREE *Yrbtree_init(YRBTREE_COMPARE compare) { return new_tree(compare, new_pool(), true); }

YRBTREE *_Yrbtree_init(YRBTREE_COMPARE compare, int poolid) {
  return new_tree(compare, poolid, false);
}

YRBTREE *Yrbtree_init_with_clientData(YRBTREE_COMPARE_CD compare, void *client_data) {
  if (!compare) {
    Ymessage_print(YMSG_ERROR, "Yrbtree_init_with_clientData",
                   "Routine may not be called without a comparison function.\n");
    return nullptr;
  }
  YRBTREE *tree = Yrbtree_init(nullptr);
  Yrbtree_set_compare_func(tree, compare, client_data);
  return tree;
}

// The answer is the new flag, so both setters return 0 for null client data even though the
// comparison has been installed.
static int set_client_data(YRBTREE *tree, void *client_data) {
  tree->clientData = client_data;
  tree->clientDataFlag = client_data != nullptr;
  return tree->clientDataFlag;
}

// A null comparison restores the order by address. Elements already filed keep their places, so
// the new order must agree with theirs; Yrbtree_resort files them anew.
int Yrbtree_set_compare_func(YRBTREE *tree, YRBTREE_COMPARE compare, void *client_data) {
  if (null_tree(tree, "Yrbtree_set_compare_func")) return 0;
  new_generation(tree);
  tree->compare = compare ? compare : compare_addresses;
  tree->compare_cd = nullptr;
  return set_client_data(tree, client_data);
}

int Yrbtree_set_compare_func(YRBTREE *tree, YRBTREE_COMPARE_CD compare, void *client_data) {
  if (null_tree(tree, "Yrbtree_set_compare_func")) return 0;
  // The typed null selects the other overload, which falls back to the order by address.
  if (!compare) return Yrbtree_set_compare_func(tree, YRBTREE_COMPARE(nullptr), client_data);
  tree->compare = nullptr;
  tree->compare_cd = compare;
  return set_client_data(tree, client_data);
}

YRBTREE_COMPARE Yrbtree_get_compare_func(YRBTREE *tree, int *client_data_flag) {
  if (null_tree(tree, "Yrbtree_get_compare_func")) return nullptr;
  if (client_data_flag) *client_data_flag = tree->clientDataFlag;
  // A comparison with client data comes back under the plain type and must be cast back to its own
  // type before it is called.
  return tree->compare_cd ? reinterpret_cast<YRBTREE_COMPARE>(reinterpret_cast<void (*)()>(tree->compare_cd)) : tree->compare;
}

void *Yrbtree_get_clientData(YRBTREE *tree) {
  if (null_tree(tree, "Yrbtree_get_clientData")) return nullptr;
  return tree->clientData;
}

// Affects later insertions only. Equal elements already in the tree stay, and Yrbtree_verify does
// not accept them while the flag is set.
void Yrbtree_unique(YRBTREE *tree, int flag) {
  if (tree) tree->unique = flag != 0;
}

int Yrbtree_poolid(YRBTREE *tree) {
  if (null_tree(tree, "Yrbtree_poolid")) return -1;
  return tree->poolid;
}

long Yrbtree_size(YRBTREE *tree) {
  if (null_tree(tree, "Yrbtree_size")) return -1;
  if (tree->size < 0) {
    Ymessage_print(YMSG_ERROR, "Yrbtree_size", "Bogus rbTree size\n");
    return -1;
  }
  return tree->size;
}

// ---- insertion and lookup ---------------------------------------------------

int Yrbtree_insert(YRBTREE *tree, void *data) {
  return insert(tree, data, tree && tree->unique, "Yrbtree_insert");
}

int Yrbtree_insertIfUnique(YRBTREE *tree, void *data) {
  return insert(tree, data, true, "Yrbtree_insertIfUnique");
}

// The searches that set the cursor do so here, and the cursor is where Yrbtree_suc, Yrbtree_pred
// and Yrbtree_deleteCurrentSearch start. A failed search leaves it on nil, so these then do
// nothing rather than act on an older result.
static void *set_search(YRBTREE *tree, YTREEBOX *node) {
  tree->searchCursor = node;
  return data_of(node);
}

void *Yrbtree_search(YRBTREE *tree, const void *key) {
  if (null_tree(tree, "Yrbtree_search")) return nullptr;
  return set_search(tree, find(tree, key));
}

// Without an equal element the descent ends on a direct neighbour of the key, so one step at most
// gives the other neighbour. With 20(10, 30) and the key 24 it ends on 30: the ceiling is 30 and
// the floor its predecessor 20.
template <typename Compare>
static YTREEBOX *closest(YRBTREE *tree, const void *key, int mode, Compare compare) {
  YTREEBOX *path = &nilG;
  long c = 0;
  for (YTREEBOX *x = tree->root; x != &nilG;) {
    path = x;
    c = compare(key, x->data);
    if (c == 0) break;
    x = c < 0 ? x->left : x->right;
  }
  if (path == &nilG) return &nilG;
  if (c == 0) return path;
  switch (mode) {
    case YRBTREE_FLOOR: return c > 0 ? path : predecessor(path);
    case YRBTREE_CEILING: return c < 0 ? path : successor(path);
    // The size of the comparison result serves as the distance, so the comparison should return
    // differences. For the key 24 among 10, 20, 30 it gives 6 for 30 and 4 for 20, and 20 wins.
    // With plain -1 and 1 all tie, and the node where the descent ended is kept.
    case YRBTREE_NEAREST: {
      YTREEBOX *best = path;
      double best_mag = c < 0 ? -(double)c : (double)c;
      for (YTREEBOX *n : {predecessor(path), successor(path)}) {
        if (n == &nilG) continue;
        double m = compare(key, n->data);
        if (m < 0) m = -m;
        if (m < best_mag) best = n, best_mag = m;
      }
      return best;
    }
    default: return path;
  }
}

void *Yrbtree_search_closest(YRBTREE *tree, const void *key, int mode) {
  if (null_tree(tree, "Yrbtree_search_closest")) return nullptr;
  // This mode takes the key as a data word and looks for that very word, not merely for an equal
  // element.
  if (mode == YRBTREE_ITEM) return set_search(tree, find_item(tree, key));
  auto compare = [tree](const void *a, const void *b) -> long { return order(tree, a, b); };
  return set_search(tree, closest(tree, key, mode, compare));
}

void *Yrbtree_search_floor(YRBTREE *tree, const void *key, YRBTREE_DISTANCE distance,
                           void *client_data) {
  if (null_tree(tree, "Yrbtree_search_floor")) return nullptr;
  if (!distance) return Yrbtree_search_closest(tree, key, YRBTREE_FLOOR);
  // Only the sign of the distance steers the descent and the floor.
  auto compare = [&](const void *a, const void *b) -> long {
    double d = distance(a, b, client_data);
    // Converting the distance to long directly would turn 0.4 into 0 and pass it off as an exact
    // match.
    return d < 0 ? -1 : d > 0 ? 1 : 0;
  };
  return set_search(tree, closest(tree, key, YRBTREE_FLOOR, compare));
}

void *Yrbtree_min(YRBTREE *tree) {
  if (null_tree(tree, "Yrbtree_min")) return nullptr;
  return set_search(tree, minimum(tree->root));
}

void *Yrbtree_max(YRBTREE *tree) {
  if (null_tree(tree, "Yrbtree_max")) return nullptr;
  return set_search(tree, maximum(tree->root));
}

// Stepping past the last element leaves the cursor on nil, and Yrbtree_pred does not bring it back
// from there; a new search is needed.
void *Yrbtree_suc(YRBTREE *tree) {
  if (null_tree(tree, "Yrbtree_suc") || tree->searchCursor == &nilG) return nullptr;
  return set_search(tree, successor(tree->searchCursor));
}

void *Yrbtree_pred(YRBTREE *tree) {
  if (null_tree(tree, "Yrbtree_pred") || tree->searchCursor == &nilG) return nullptr;
  return set_search(tree, predecessor(tree->searchCursor));
}

// Leaves the search cursor where it was, unlike Yrbtree_search_pred. Where several elements equal
// the key, the one returned may itself be equal to it.
void *Yrbtree_search_suc(YRBTREE *tree, const void *key) {
  if (null_tree(tree, "Yrbtree_search_suc")) return nullptr;
  YTREEBOX *x = find(tree, key);
  return x == &nilG ? nullptr : data_of(successor(x));
}

void *Yrbtree_search_pred(YRBTREE *tree, const void *key) {
  if (null_tree(tree, "Yrbtree_search_pred")) return nullptr;
  YTREEBOX *x = find(tree, key);
  return set_search(tree, x == &nilG ? x : predecessor(x));
}

// ---- walks ---------------------------------------------------------------------

// One step of a walk on a cursor: from nothing or the restart marker to the
// first element, else to the next; nil at the end.
static YTREEBOX *walk_step(const YRBTREE *tree, YTREEBOX *cursor, bool backward) {
  if (cursor == &restartG) return backward ? maximum(tree->root) : minimum(tree->root);
  // A finished walk stays finished until it is started again. A new tree's cursor is nil as well,
  // so a first call without the start flag gives null.
  if (cursor == &nilG) return &nilG;
  return backward ? predecessor(cursor) : successor(cursor);
}

static void *enumerate(YRBTREE *tree, int start, bool backward) {
  if (start) tree->enumerateCursor = &restartG;
  // The direction is stored because a deletion or a push between two steps needs it. It may change
  // in mid-walk, the step then going the other way from the same element.
  tree->enumerateBackward = backward;
  tree->enumerateCursor = walk_step(tree, tree->enumerateCursor, backward);
  return data_of(tree->enumerateCursor);
}

void *Yrbtree_enumerate(YRBTREE *tree, int start) {
  if (null_tree(tree, "Yrbtree_enumerate")) return nullptr;
  return enumerate(tree, start, false);
}

void *Yrbtree_revlist(YRBTREE *tree, int start) {
  if (null_tree(tree, "Yrbtree_revlist")) return nullptr;
  return enumerate(tree, start, true);
}

// The position lives with the caller, so several such walks can run at once. A null cursor starts
// one; at its end the cursor is nil rather than null, so further calls keep giving null. The tree
// does not know these cursors and cannot move them on deletion, except through
// Yrbtree_deleteCurrentRE.
void *Yrbtree_enumerateRE(YRBTREE *tree, YTREEBOX **cursor) {
  static const char *routine = "Yrbtree_enumerateRE";
  if (null_tree(tree, routine)) return nullptr;
  if (!cursor) {
    Ymessage_print(YMSG_ERROR, routine, "Null iteration pointer.\n");
    return nullptr;
  }
  *cursor = walk_step(tree, *cursor ? *cursor : &restartG, false);
  return data_of(*cursor);
}

void *Yrbtree_interval(YRBTREE *tree, const void *low, const void *high, int start) {
  if (null_tree(tree, "Yrbtree_interval")) return nullptr;
  YTREEBOX *x = tree->intervalCursor;
  // The restart marker means that the tree's first element was deleted under the cursor, so the
  // lower end is looked up again. The low bound is read just here and at a start, the high bound
  // on every call that has an element.
  if (start || x == &restartG)
    x = lower_bound(tree, low);
  else if (x != &nilG)
    x = successor(x);
  if (x != &nilG && order(tree, x->data, high) > 0) x = &nilG;
  tree->intervalCursor = x;
  return data_of(x);
}

void *Yrbtree_interval_suc(YRBTREE *tree) {
  if (null_tree(tree, "Yrbtree_interval_suc")) return nullptr;
  // Steps on without testing any upper bound, so it can leave the interval; the caller has to
  // check the element.
  tree->intervalCursor = walk_step(tree, tree->intervalCursor, false);
  return data_of(tree->intervalCursor);
}

void *Yrbtree_interval_pred(YRBTREE *tree) {
  if (null_tree(tree, "Yrbtree_interval_pred")) return nullptr;
  YTREEBOX *x = tree->intervalCursor;
  // Nothing comes before the first element, so the restart marker leads to nil here. No lower
  // bound is tested.
  tree->intervalCursor = x == &nilG || x == &restartG ? &nilG : predecessor(x);
  return data_of(tree->intervalCursor);
}

long Yrbtree_interval_size(YRBTREE *tree, const void *low, const void *high) {
  if (null_tree(tree, "Yrbtree_interval_size")) return 0;
  long n = 0;
  // Counts by walking, with both ends included: among 10, 20, 20, 30 the interval from 20 to 30
  // has 3. The time grows with the result.
  for (YTREEBOX *x = lower_bound(tree, low); x != &nilG && order(tree, x->data, high) <= 0;
       x = successor(x))
    n++;
  return n;
}

static void push_cursor(YDECK **stack, YTREEBOX *cursor, bool backward) {
  // The deck is made on the first push. Saved positions survive deletions, because remove_node
  // corrects them through retarget_stack.
  if (!*stack) *stack = Ydeck_init();
  Ydeck_push(*stack, tag(cursor, backward));
}

// Restores a saved cursor; null with a message when nothing was saved.
static bool pop_cursor(YDECK *stack, const char *routine, YTREEBOX **cursor, bool *backward) {
  if (!stack) {
    Ymessage_print(YMSG_ERROR, routine, "There has been no push\n");
    return false;
  }
  if (stack->size == 0) {
    Ymessage_print(YMSG_ERROR, routine, "Imbalance of push/pop\n");
    return false;
  }
  *cursor = untag(Ydeck_pop(stack), backward);
  return true;
}

void Yrbtree_enumeratePush(YRBTREE *tree) {
  if (null_tree(tree, "Yrbtree_enumeratePush")) return;
  push_cursor(&tree->enumerateStack, tree->enumerateCursor, tree->enumerateBackward);
}

void *Yrbtree_enumeratePop(YRBTREE *tree) {
  static const char *routine = "Yrbtree_enumeratePop";
  if (null_tree(tree, routine)) return nullptr;
  bool backward;
  if (!pop_cursor(tree->enumerateStack, routine, &tree->enumerateCursor, &backward))
    return nullptr;
  tree->enumerateBackward = backward;
  // Gives the element the saved cursor stands on, not the next one, and null when it was saved
  // before a start, after the end, or fell back to the restart marker.
  return data_of(tree->enumerateCursor);
}

void Yrbtree_intervalPush(YRBTREE *tree) {
  if (null_tree(tree, "Yrbtree_intervalPush")) return;
  push_cursor(&tree->intervalStack, tree->intervalCursor, false);
}

void *Yrbtree_intervalPop(YRBTREE *tree) {
  static const char *routine = "Yrbtree_intervalPop";
  if (null_tree(tree, routine)) return nullptr;
  bool backward;
  if (!pop_cursor(tree->intervalStack, routine, &tree->intervalCursor, &backward)) return nullptr;
  return data_of(tree->intervalCursor);
}

// ---- deletion ----------------------------------------------------------------

int Yrbtree_delete(YRBTREE *tree, const void *key, YRBTREE_FREE free_func) {
  if (null_tree(tree, "Yrbtree_delete")) return 0;
  // Among equal elements the one met first on the descent goes, which need not be the oldest;
  // Yrbtree_deleteItem picks a particular one.
  YTREEBOX *z = find(tree, key);
  if (z == &nilG) return 0;
  remove_node(tree, z, free_func);
  return 1;
}

int Yrbtree_deleteItem(YRBTREE *tree, const void *data, YRBTREE_FREE free_func) {
  if (null_tree(tree, "Yrbtree_deleteItem")) return 0;
  YTREEBOX *z = find_item(tree, data);
  if (z == &nilG) return 0;
  remove_node(tree, z, free_func);
  return 1;
}

static int delete_at(YRBTREE *tree, YTREEBOX *z, YRBTREE_FREE free_func) {
  if (z == &nilG || z == &restartG) return 0;
  remove_node(tree, z, free_func);
  return 1;
}

// Afterwards the cursor stands on the element the walk gave before, so a second call without a
// step in between removes that one. On 2 of 1, 2, 3 the first call removes 2 and the second would
// remove 1.
int Yrbtree_deleteCurrentEnumerate(YRBTREE *tree, YRBTREE_FREE free_func) {
  if (null_tree(tree, "Yrbtree_deleteCurrentEnumerate")) return 0;
  return delete_at(tree, tree->enumerateCursor, free_func);
}

int Yrbtree_deleteCurrentInterval(YRBTREE *tree, YRBTREE_FREE free_func) {
  if (null_tree(tree, "Yrbtree_deleteCurrentInterval")) return 0;
  return delete_at(tree, tree->intervalCursor, free_func);
}

int Yrbtree_deleteCurrentRE(YRBTREE *tree, YTREEBOX **cursor, YRBTREE_FREE free_func) {
  static const char *routine = "Yrbtree_deleteCurrentRE";
  if (null_tree(tree, routine)) return 0;
  if (!cursor) {
    Ymessage_print(YMSG_ERROR, routine, "Null iteration pointer.\n");
    return 0;
  }
  YTREEBOX *z = *cursor;
  // Covers a walk that has not begun, has ended, or whose first element was just deleted.
  if (!z || z == &nilG || z == &restartG) return 0;
  *cursor = step_back(z, false);
  remove_node(tree, z, free_func);
  return 1;
}

int Yrbtree_deleteCurrentSearch(YRBTREE *tree, YRBTREE_FREE free_func) {
  if (null_tree(tree, "Yrbtree_deleteCurrentSearch")) return 0;
  return delete_at(tree, tree->searchCursor, free_func);
}

void Yrbtree_interval_free(YRBTREE *tree, const void *low, const void *high,
                           YRBTREE_FREE free_func) {
  if (null_tree(tree, "Yrbtree_interval_free")) return;
  YTREEBOX *x = lower_bound(tree, low);
  // The high bound is read again after elements have been released, so it must not point to
  // something free_func frees.
  while (x != &nilG && order(tree, x->data, high) <= 0) {
    YTREEBOX *next = successor(x);  // stays valid: removal moves no element
    remove_node(tree, x, free_func);
    x = next;
  }
}

// ---- whole trees -------------------------------------------------------------

namespace {
// What to call on each element when a tree is emptied.
struct Visitor {
  YRBTREE_FREE free_func = nullptr;
  YRBTREE_FREE_ARG arg_func = nullptr;
  void *arg = nullptr;
  bool any() const { return free_func || arg_func; }
  void operator()(void *data) const {
    if (free_func) free_func(data);
    if (arg_func) arg_func(data, arg);
  }
};
}  // namespace

static void clear_cursors(YRBTREE *tree) {
  tree->searchCursor = tree->enumerateCursor = tree->intervalCursor = &nilG;
  tree->lastInsert = nullptr;
  tree->enumerateBackward = 0;
  Ydeck_free(tree->enumerateStack);
  Ydeck_free(tree->intervalStack);
  tree->enumerateStack = tree->intervalStack = nullptr;
}

// Visits every element in post-order, releasing nodes one by one unless the
// tree's own pool is released as a whole afterwards.
static void release_nodes(YRBTREE *tree, const Visitor &visit, bool pool_goes) {
  // Without a function to call there is no reason to touch the nodes, as the whole pool goes at
  // once.
  if (pool_goes && !visit.any()) return;
  YTREEBOX *x = tree->root;
  while (x != &nilG) {
    if (x->left != &nilG) {
      x = x->left;
    } else if (x->right != &nilG) {
      x = x->right;
    } else {
      YTREEBOX *p = x->parent;
      // Cutting the leaf off its parent is what moves the walk on: back at the parent, it finds
      // the other child or a new leaf. Parent links replace recursion, so deep trees need no
      // stack.
      if (p != &nilG) (p->left == x ? p->left : p->right) = &nilG;
      visit(x->data);
      if (!pool_goes) Yfree_blk(tree->poolid, x);
      x = p;
    }
  }
}

// The order, client data and unique flag are kept, so an emptied tree can be filled again at once.
static void empty_tree(YRBTREE *tree, const Visitor &visit, bool freeing) {
  new_generation(tree);
  release_nodes(tree, visit, tree->ownsPool);
  tree->root = &nilG;
  tree->size = 0;
  clear_cursors(tree);
  if (tree->ownsPool) {
    Yfree_blk_fin(tree->poolid);
    // A tree that lives on gets a fresh pool in place of the released one, since later insertions
    // allocate from it.
    tree->poolid = freeing ? -1 : new_pool();
    tree->ownsPool = tree->poolid > 0;
  }
}

void Yrbtree_empty(YRBTREE *tree, YRBTREE_FREE free_func) {
  if (null_tree(tree, "Yrbtree_empty")) return;
  empty_tree(tree, Visitor{free_func, nullptr, nullptr}, false);
}

void Yrbtree_empty_with_arg(YRBTREE *tree, YRBTREE_FREE_ARG func, void *arg) {
  if (null_tree(tree, "Yrbtree_empty_with_arg")) return;
  empty_tree(tree, Visitor{nullptr, func, arg}, false);
}

void Yrbtree_free(YRBTREE *tree, YRBTREE_FREE free_func) {
  // Freeing no tree is accepted silently, whereas emptying one gives an error message.
  if (!tree) return;
  empty_tree(tree, Visitor{free_func, nullptr, nullptr}, true);
  YFREE(tree);
}

void Yrbtree_free_with_arg(YRBTREE *tree, YRBTREE_FREE_ARG func, void *arg) {
  if (!tree) return;
  empty_tree(tree, Visitor{nullptr, func, arg}, true);
  YFREE(tree);
}

// Re-files the tree's own nodes in their old order; no node is allocated.
void Yrbtree_resort(YRBTREE *tree, YRBTREE_COMPARE compare, YRBTREE_FREE duplicate_func) {
  if (null_tree(tree, "Yrbtree_resort")) return;
  new_generation(tree);
  // Chain the nodes in order through their left links: a successor step
  // never reads the left link of a node already visited.
  YTREEBOX *first = minimum(tree->root), *last = &nilG;
  for (YTREEBOX *x = first; x != &nilG; x = successor(x)) {
    if (last != &nilG) last->left = x;
    last = x;
  }
  if (last != &nilG) last->left = &nilG;
  // The client data is passed along because the setter would otherwise replace it. Without a new
  // comparison the old one is used again, which suits elements whose contents have changed.
  if (compare) Yrbtree_set_compare_func(tree, compare, tree->clientData);
  // Has to come before the refiling: lastInsert would send beside_last through the links of nodes
  // not yet back in the tree.
  clear_cursors(tree);
  tree->root = &nilG;
  tree->size = 0;
  for (YTREEBOX *x = first; x != &nilG;) {
    // Read before the insertion, which overwrites the left link that carries the chain.
    YTREEBOX *next = x->left;
    // In a unique tree the first of several equals in the old order stays. Later ones go to
    // duplicate_func and their nodes are released.
    if (!insert_node(tree, x, tree->unique)) {
      if (duplicate_func) duplicate_func(x->data);
      Yfree_blk(tree->poolid, x);
    }
    x = next;
  }
}

// A new empty tree with the same order and client data as the given one.
static YRBTREE *same_order(YRBTREE *tree) {
  // The result gets a pool of its own, and its unique flag is not set.
  YRBTREE *result = Yrbtree_init(nullptr);
  result->compare = tree->compare;
  result->compare_cd = tree->compare_cd;
  result->clientData = tree->clientData;
  result->clientDataFlag = tree->clientDataFlag;
  return result;
}

YRBTREE *Yrbtree_copy(YRBTREE *tree, YRBTREE_COMPARE compare) {
  if (null_tree(tree, "Yrbtree_copy")) return nullptr;
  YRBTREE *result = same_order(tree);
  if (compare) Yrbtree_set_compare_func(result, compare, tree->clientData);
  Ymalloc_blk_incr(result->poolid, tree->size);
  // The new tree holds the same data words, not copies of what they point to. Under an unchanged
  // order, elements arrive ascending, so most distinct ones take the short way through
  // beside_last.
  for (YTREEBOX *x = minimum(tree->root); x != &nilG; x = successor(x)) {
    auto *z = (YTREEBOX *)Ymalloc_blk(result->poolid, sizeof(YTREEBOX));
    z->data = x->data;
    insert_node(result, z, false);
  }
  return result;
}

YRBTREE *Yrbtree_intersect(YRBTREE *a, YRBTREE *b) {
  static const char *routine = "Yrbtree_intersect";
  if (null_tree(a, routine) || null_tree(b, routine)) return nullptr;
  // The merge below advances through both trees in step, which works only if both are sorted by
  // the same rule.
  if (a->compare != b->compare || a->compare_cd != b->compare_cd) {
    Ymessage_print(YMSG_ERROR, routine, "trees do not have same comparison function\n");
    return nullptr;
  }
  if (a->clientData != b->clientData) {
    Ymessage_print(YMSG_ERROR, routine, "trees do not have same clientData\n");
    return nullptr;
  }
  // The result is drawn from the smaller tree, or from the first argument when the sizes are
  // equal. This decides which of two equal data words is kept.
  if (a->size > b->size) std::swap(a, b);
  YRBTREE *result = same_order(a);
  YTREEBOX *x = minimum(a->root), *y = minimum(b->root);
  while (x != &nilG && y != &nilG) {
    int c = order(a, x->data, y->data);
    if (c > 0) {
      y = successor(y);
      continue;
    }
    // Only x moves on after a match, so every equal in a is taken once b has one. With a = 1, 3, 3
    // and b = 3, 4, 5, 6 the result is 3, 3.
    if (c == 0) {
      auto *z = (YTREEBOX *)Ymalloc_blk(result->poolid, sizeof(YTREEBOX));
      z->data = x->data;
      insert_node(result, z, false);
    }
    x = successor(x);
  }
  return result;
}

// ---- checks -------------------------------------------------------------------

namespace {
// Checks the tree in one in-order recursion: previous carries the last element seen from subtree
// to subtree for the order test, and count is later compared with the recorded size.
struct Checker {
  const YRBTREE *tree;
  bool check_memory;
  long count = 0;
  YTREEBOX *previous = &nilG;
  bool memory_bad = false;

  // Black height of the subtree, or -1 when it breaks a rule.  The depth
  // bound keeps a corrupt (cyclic) structure from holding the check.
  int black_height(YTREEBOX *x, YTREEBOX *parent, int depth) {
    if (x == &nilG) return 1;
    if (depth > 200 || count > tree->size) return -1;
    // Tested before any field of the node is read.
    if (check_memory && Ymalloc_block_size(x) < (long)sizeof(YTREEBOX)) {
      memory_bad = true;
      return -1;
    }
    if (x->parent != parent) return -1;
    if (x->color == RED && (x->left->color == RED || x->right->color == RED)) return -1;
    int left = black_height(x->left, x, depth + 1);
    if (left < 0) return -1;
    ++count;
    if (previous != &nilG) {
      int c = order(tree, previous->data, x->data);
      // Equal neighbours are allowed unless the tree is set to unique.
      if (c > 0 || (c == 0 && tree->unique)) return -1;
    }
    previous = x;
    int right = black_height(x->right, x, depth + 1);
    // Also catches a failed right side, since -1 never equals a valid left height. Nil counts 1,
    // so a black 2 with red children 1 and 3 gets 1 from each side and returns 2.
    if (right != left) return -1;
    return left + (x->color == BLACK);
  }
};
}  // namespace

int Yrbtree_verify(YRBTREE *tree) {
  static const char *routine = "Yrbtree_verify";
  // The size of the tree's own block is checked before any of its fields is read.
  if (!tree || Ymalloc_block_size(tree) < (long)sizeof(YRBTREE)) {
    Ymessage_print(YMSG_ERROR, routine, "tree memory is corrupt\n");
    return 0;
  }
  Checker check{tree, tree->poolid <= 0};
  int height = check.black_height(tree->root, &nilG, 0);
  if (check.memory_bad) {
    Ymessage_print(YMSG_ERROR, routine, "tree node memory is corrupt\n");
    return 0;
  }
  if (height < 0 || tree->root->color != BLACK || check.count != tree->size) {
    Ymessage_print(YMSG_ERROR, routine, "Bogus rbTree. Data structure is corrupt\n");
    return 0;
  }
  return 1;
}

// Printing the right side first shows the tree turned on its side, the largest element on top and
// each level indented by four more blanks.
static void dump_node(YTREEBOX *x, int depth, YRBTREE_PRINT print_func) {
  if (x == &nilG || depth > 200) return;
  dump_node(x->right, depth + 1, print_func);
  fprintf(stderr, "%*s", 4 * depth, "");
  if (print_func) {
    // Brings out the indentation before print_func writes, in case it uses another stream.
    fflush(stderr);
    print_func(x->data);
  } else {
    fprintf(stderr, "data:%0lx", (unsigned long)x->data);
  }
  fprintf(stderr, x->color == RED ? ":red\n" : ":black\n");
  dump_node(x->left, depth + 1, print_func);
}

void Yrbtree_dump(YRBTREE *tree, YRBTREE_PRINT print_func) {
  // A tree that fails the check is not printed; Yrbtree_verify has already given the message.
  if (!Yrbtree_verify(tree)) return;
  dump_node(tree->root, 0, print_func);
}
