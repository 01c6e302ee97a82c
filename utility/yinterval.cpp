// Interval tree: a treap keyed by (lo, insertion serial), each node holding
// the largest hi of its subtree.  An enumeration walks the tree in key order
// with a stack, skipping subtrees whose largest hi rules them out and
// stopping at the first lo past the query.  The cursor also keeps the key of
// the interval it returned last: when the tree changed (an insertion, or the
// deletion of the current interval) the stack is rebuilt from that key.
#include "yinterval.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "yarray.h"
#include "ymalloc.h"

struct YINTERVAL_NODE {
  double lo, hi;
  double maxhi;  // largest hi in this subtree
  unsigned long serial;
  uint32_t prio;
  void *data;
  YINTERVAL_NODE *left, *right;
};

namespace {
struct Key {
  double lo;
  unsigned long serial;
};
bool key_less(const Key &a, const YINTERVAL_NODE *n) {
  return a.lo < n->lo || (a.lo == n->lo && a.serial < n->serial);
}
bool key_greater(const Key &a, const YINTERVAL_NODE *n) {
  return a.lo > n->lo || (a.lo == n->lo && a.serial > n->serial);
}
// What a query asks of a stored interval, and the bounds that prune the walk.
// A null query takes every interval.
struct Query {
  double lo, hi;
  int mode;
  bool operator==(const Query &) const = default;
  bool accepts(const YINTERVAL_NODE *n) const {
    switch (mode) {
      case 0: return true;
      case 2: return n->lo >= lo && n->hi <= hi;
      case 3: return n->lo < hi && n->hi > lo;
      case 4: return n->lo <= lo && n->hi >= hi;
      default: return n->lo <= hi && n->hi >= lo;
    }
  }
  // No interval of a subtree with this largest hi can be accepted.
  bool subtree_hopeless(double maxhi) const {
    switch (mode) {
      case 0: return false;
      case 3: return maxhi <= lo;
      case 4: return maxhi < hi;
      default: return maxhi < lo;
    }
  }
  // Intervals whose lo is past this can never be accepted (keys ascend by lo).
  bool lo_too_large(double slo) const {
    switch (mode) {
      case 0: return false;
      case 3: return slo >= hi;
      case 4: return slo > lo;
      default: return slo > hi;
    }
  }
};
constexpr Query EVERY{0, 0, 0};

struct Cursor {
  bool valid = false;  // a current interval exists
  bool started = false;
  Key key{};
  Query query = EVERY;
  unsigned long stamp = 0;  // the tree's stamp when the stack was made
  bool has_stack = false;
  std::vector<YINTERVAL_NODE *, Yallocator<YINTERVAL_NODE *>> stack;  // nodes to visit, then their right subtrees
};
}  // namespace

struct YINTERVAL {
  YINTERVAL_NODE *root = nullptr;
  int size = 0;
  unsigned long next_serial = 0;
  unsigned long stamp = 0;  // changes with every insertion and deletion
  uint32_t rng = 0x9e3779b9u;
  Cursor enum_cursor;
  Cursor isect_cursor;
};

// The data word of the intervals made by compact and complement.
static char gap_marker;

static uint32_t next_prio(YINTERVAL *tree) {
  uint32_t x = tree->rng;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return tree->rng = x;
}

static void update(YINTERVAL_NODE *n) {
  double m = n->hi;
  if (n->left && n->left->maxhi > m) m = n->left->maxhi;
  if (n->right && n->right->maxhi > m) m = n->right->maxhi;
  n->maxhi = m;
}

static YINTERVAL_NODE *rotate_right(YINTERVAL_NODE *n) {
  YINTERVAL_NODE *l = n->left;
  n->left = l->right;
  l->right = n;
  update(n);
  update(l);
  return l;
}

static YINTERVAL_NODE *rotate_left(YINTERVAL_NODE *n) {
  YINTERVAL_NODE *r = n->right;
  n->right = r->left;
  r->left = n;
  update(n);
  update(r);
  return r;
}

static YINTERVAL_NODE *insert_node(YINTERVAL_NODE *t, YINTERVAL_NODE *n) {
  if (!t) return n;
  if (key_less({n->lo, n->serial}, t)) {
    t->left = insert_node(t->left, n);
    if (t->left->prio > t->prio) t = rotate_right(t);
  } else {
    t->right = insert_node(t->right, n);
    if (t->right->prio > t->prio) t = rotate_left(t);
  }
  update(t);
  return t;
}

// Removes the node with the key; the removed node is returned through *out.
static YINTERVAL_NODE *remove_node(YINTERVAL_NODE *t, const Key &k, YINTERVAL_NODE **out) {
  if (!t) return nullptr;
  if (key_less(k, t)) t->left = remove_node(t->left, k, out);
  else if (key_greater(k, t)) t->right = remove_node(t->right, k, out);
  else {
    *out = t;
    // Rotate the node down until it has at most one child.
    if (!t->left) return t->right;
    if (!t->right) return t->left;
    if (t->left->prio > t->right->prio) {
      t = rotate_right(t);
      t->right = remove_node(t->right, k, out);
    } else {
      t = rotate_left(t);
      t->left = remove_node(t->left, k, out);
    }
  }
  update(t);
  return t;
}

YINTERVAL *Yinterval_init(void *, void *) { return new (YMALLOC(1, YINTERVAL)) YINTERVAL(); }

void Yinterval_insert2(YINTERVAL *tree, double lo, double hi, void *data) {
  if (lo > hi) std::swap(lo, hi);  // a reversed interval is the same closed set
  auto *n = YCALLOC(1, YINTERVAL_NODE);
  n->lo = lo;
  n->hi = hi;
  n->maxhi = hi;
  n->serial = tree->next_serial++;
  n->prio = next_prio(tree);
  n->data = data;
  tree->root = insert_node(tree->root, n);
  tree->size++;
  tree->stamp++;
}

// Makes the cursor's stack for the walk after its key (from the start when it has none).
static void rebuild(YINTERVAL *tree, Cursor &c) {
  c.stack.clear();
  for (YINTERVAL_NODE *n = tree->root; n && !c.query.subtree_hopeless(n->maxhi);) {
    if (c.started && !key_less(c.key, n)) {
      n = n->right;  // n and its left subtree come at or before the key
    } else {
      c.stack.push_back(n);
      n = n->left;
    }
  }
  c.stamp = tree->stamp;
  c.has_stack = true;
}

static void push_left(Cursor &c, YINTERVAL_NODE *n) {
  for (; n && !c.query.subtree_hopeless(n->maxhi); n = n->left) c.stack.push_back(n);
}

// The next interval the cursor's query accepts, in key order.
static YINTERVAL_NODE *step(YINTERVAL *tree, Cursor &c) {
  if (!c.has_stack || c.stamp != tree->stamp) rebuild(tree, c);
  while (!c.stack.empty()) {
    YINTERVAL_NODE *t = c.stack.back();
    c.stack.pop_back();
    if (c.query.lo_too_large(t->lo)) {
      c.stack.clear();  // every node left comes later still
      break;
    }
    push_left(c, t->right);
    if (c.query.accepts(t)) return t;
  }
  return nullptr;
}

static void restart(Cursor &c, const Query &q) {
  c.valid = c.started = c.has_stack = false;
  c.query = q;
  c.stack.clear();
}

static void *report(YINTERVAL_NODE *n, Cursor &c, double *lo, double *hi) {
  if (!n) {
    c.valid = false;
    return nullptr;
  }
  c.started = true;
  c.valid = true;
  c.key = {n->lo, n->serial};
  if (lo) *lo = n->lo;
  if (hi) *hi = n->hi;
  return n->data;
}

void *Yinterval_enumerate2(YINTERVAL *tree, int start, double *lo, double *hi) {
  Cursor &c = tree->enum_cursor;
  if (start) restart(c, EVERY);
  return report(step(tree, c), c, lo, hi);
}

void *Yinterval_intersects2(YINTERVAL *tree, double lo, double hi, int start, int mode, double *lo_out,
                            double *hi_out) {
  Cursor &c = tree->isect_cursor;
  Query q{lo, hi, mode >= 1 && mode <= 4 ? mode : 1};
  if (start) restart(c, q);
  else if (!(q == c.query)) {
    c.query = q;  // a changed query goes on from the last interval under the new rule
    c.has_stack = false;
  }
  return report(step(tree, c), c, lo_out, hi_out);
}

static void delete_current(YINTERVAL *tree, Cursor &c, YINTERVAL_FREE free_fn) {
  if (!c.valid) return;
  YINTERVAL_NODE *gone = nullptr;
  tree->root = remove_node(tree->root, c.key, &gone);
  c.valid = false;  // the key stays as the position to continue from
  if (!gone) return;
  tree->stamp++;
  if (free_fn && gone->data != &gap_marker) free_fn(gone->data);
  Ymalloc_free(gone);
  tree->size--;
}

void Yinterval_deleteCurrentEnumerate(YINTERVAL *tree, YINTERVAL_FREE free_fn, void *) {
  delete_current(tree, tree->enum_cursor, free_fn);
}

void Yinterval_deleteCurrentInterval(YINTERVAL *tree, YINTERVAL_FREE free_fn, void *) {
  delete_current(tree, tree->isect_cursor, free_fn);
}

void *Yinterval_search2(YINTERVAL *tree, double lo, double hi) {
  Cursor c;
  c.query = {lo, hi, 4};  // candidates contain [lo, hi]; the exact one is among them
  for (YINTERVAL_NODE *n = step(tree, c); n; n = step(tree, c))
    if (n->lo == lo && n->hi == hi) return n->data;
  return nullptr;
}

void *Yinterval_min(YINTERVAL *tree, double *lo, double *hi) {
  YINTERVAL_NODE *n = tree->root;
  if (!n) return nullptr;
  while (n->left) n = n->left;
  if (lo) *lo = n->lo;
  if (hi) *hi = n->hi;
  return n->data;
}

void *Yinterval_max(YINTERVAL *tree, double *lo, double *hi) {
  // Follow the subtree that holds the largest hi; the earliest key wins ties.
  YINTERVAL_NODE *n = tree->root;
  if (!n) return nullptr;
  double target = n->maxhi;
  for (;;) {
    if (n->left && n->left->maxhi == target) n = n->left;
    else if (n->hi == target) break;
    else n = n->right;
  }
  if (lo) *lo = n->lo;
  if (hi) *hi = n->hi;
  return n->data;
}

int Yinterval_size(YINTERVAL *tree) { return tree->size; }

// The union of the tree's intervals as disjoint closed intervals in ascending order.
static std::vector<std::pair<double, double>, Yallocator<std::pair<double, double>>> merged(YINTERVAL *tree) {
  std::vector<std::pair<double, double>, Yallocator<std::pair<double, double>>> out;
  Cursor c;
  for (YINTERVAL_NODE *n = step(tree, c); n; n = step(tree, c)) {
    if (!out.empty() && n->lo <= out.back().second) out.back().second = std::max(out.back().second, n->hi);
    else out.emplace_back(n->lo, n->hi);
  }
  return out;
}

YINTERVAL *Yinterval_compact(YINTERVAL *tree) {
  YINTERVAL *result = Yinterval_init(nullptr, nullptr);
  for (auto &[lo, hi] : merged(tree)) Yinterval_insert2(result, lo, hi, &gap_marker);
  return result;
}

YINTERVAL *Yinterval_complement(YINTERVAL *tree, double lo, double hi) {
  YINTERVAL *result = Yinterval_init(nullptr, nullptr);
  if (lo > hi) return result;
  double from = lo;
  bool open = true;  // [from, ...] still uncovered
  for (auto &[a, b] : merged(tree)) {
    if (b < lo) continue;
    if (a > hi) break;
    if (a > from) Yinterval_insert2(result, from, a, &gap_marker);
    if (b >= hi) {
      open = false;
      break;
    }
    from = b;
  }
  if (open) Yinterval_insert2(result, from, hi, &gap_marker);
  return result;
}

static void free_subtree(YINTERVAL_NODE *n, YINTERVAL_FREE free_fn) {
  // Iterative: a degenerate subtree must not exhaust the stack.
  std::vector<YINTERVAL_NODE *, Yallocator<YINTERVAL_NODE *>> stack;
  if (n) stack.push_back(n);
  while (!stack.empty()) {
    YINTERVAL_NODE *t = stack.back();
    stack.pop_back();
    if (t->left) stack.push_back(t->left);
    if (t->right) stack.push_back(t->right);
    if (free_fn && t->data != &gap_marker) free_fn(t->data);
    Ymalloc_free(t);
  }
}

void Yinterval_empty(YINTERVAL *tree, YINTERVAL_FREE free_fn, void *) {
  free_subtree(tree->root, free_fn);
  tree->root = nullptr;
  tree->size = 0;
  tree->stamp++;
  restart(tree->enum_cursor, EVERY);
  restart(tree->isect_cursor, EVERY);
}

void Yinterval_free(YINTERVAL *tree, YINTERVAL_FREE free_fn, void *unused) {
  if (!tree) return;
  Yinterval_empty(tree, free_fn, unused);
  tree->~YINTERVAL();
  Ymalloc_free(tree);
}
