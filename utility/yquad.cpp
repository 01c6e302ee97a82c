// Loose quad tree over the whole double plane.  Each entry lives in the
// deepest cell whose half size is at least half the entry's longer side, the
// cell that holds the entry's centre; a cell's loose box (the cell grown by
// its half size on every side) then holds all of its entries.  Queries visit
// the cells whose entries, theirs and those below, have a box meeting the
// window (it lies within the loose box).  Entries too large or too far
// out for the root cell stay at the root, which every query visits.
#include "yquad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <unordered_map>
#include <vector>

#include "yarray.h"
#include "ymalloc.h"

namespace {
template <class T>
using Vec = std::vector<T, Yallocator<T>>;
constexpr double ROOT_HALF = 35184372088832.0;  // 2^45, beyond the planes' 2^44
constexpr double MIN_HALF = 512.0;  // default half size of the smallest cells
}  // namespace

struct YQUADNODE {
  double cx, cy, h;
  int level;
  YQUADNODE *child[4] = {};
  YQUADITEM **items = nullptr;  // its entries in the order they came, in an array of the tree's
  // The box of its entries as they came (a deletion leaves it larger): a
  // query meeting the loose box passes over the entries when it misses this.
  YRECT extent{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  int count = 0, room = 0;
  long subtree = 0;  // entries in this cell and below
  // The box of the entries in this cell and below as they came, paid late
  // with the counts: a query missing it passes the cells below over.
  YRECT below{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  YQUADNODE(double x, double y, double half, int lvl) : cx(x), cy(y), h(half), level(lvl) {}
};

struct YQUADSTATE {
  Vec<YQUADITEM *> results;
  size_t next = 0;
  bool active = false;
  Vec<YQUADITEM *> graveyard;  // deleted during the enumeration
  // Entries are cut from blocks the tree owns; deleted ones are taken again.
  Vec<YQUADITEM *> blocks;
  YQUADITEM *block_next = nullptr, *block_end = nullptr;
  Vec<YQUADITEM *> spare;
  // The cells' entry arrays, of 4 << k entries, are cut from blocks the tree
  // owns and kept for other cells when they grow: cells grow by doubling,
  // and the heap's lists filled with the small arrays given up slow every
  // later allocation down.
  Vec<char *> array_blocks;
  char *array_next = nullptr, *array_end = nullptr;
  YQUADITEM **free_arrays[32] = {};
  // The cells of the last insert, root first: inserts come mostly near one
  // another, and the next one's descent begins at the deepest of them that
  // holds it instead of some thirty cells higher.  The entry counts are
  // paid late: path[i] and every cell above it owe owed[i] entries, and
  // the box owed_box[i] of theirs.
  Vec<YQUADNODE *> path;
  Vec<long> owed;
  Vec<YRECT> owed_box;
  bool unpaid = false;  // anything owed at all
};

static constexpr YRECT kNoBox{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};

static YRECT joined(const YRECT &a, const YRECT &b) {
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// Pays the cells from path[keep] down what they are owed and takes them
// off the path; what the cells above them are owed moves up to path[keep - 1].
static void settle(YQUADSTATE *s, size_t keep) {
  long carry = 0;
  YRECT box = kNoBox;
  for (size_t j = s->path.size(); j > keep; --j) {
    carry += s->owed[j - 1];
    box = joined(box, s->owed_box[j - 1]);
    s->path[j - 1]->subtree += carry;
    s->path[j - 1]->below = joined(s->path[j - 1]->below, box);
  }
  s->path.resize(keep);
  s->owed.resize(keep);
  s->owed_box.resize(keep);
  if (keep) s->owed[keep - 1] += carry, s->owed_box[keep - 1] = joined(s->owed_box[keep - 1], box);
}

// Pays every count owed, before the counts are read; the path stays.
static void settle_all(YQUAD *tree) {
  YQUADSTATE *s = tree->state;
  if (!s->unpaid) return;
  s->unpaid = false;
  long carry = 0;
  YRECT box = kNoBox;
  for (size_t j = s->path.size(); j > 0; --j) {
    carry += s->owed[j - 1];
    box = joined(box, s->owed_box[j - 1]);
    s->owed[j - 1] = 0;
    s->owed_box[j - 1] = kNoBox;
    s->path[j - 1]->subtree += carry;
    s->path[j - 1]->below = joined(s->path[j - 1]->below, box);
  }
}

static YQUADITEM **new_array(YQUADSTATE *s, int k) {
  if (YQUADITEM **a = s->free_arrays[k]) {
    s->free_arrays[k] = reinterpret_cast<YQUADITEM **>(a[0]);
    return a;
  }
  size_t bytes = sizeof(YQUADITEM *) << (k + 2);
  if (static_cast<size_t>(s->array_end - s->array_next) < bytes) {
    size_t block = std::max<size_t>(bytes, 1 << 16);
    s->array_next = YMALLOC(block, char);
    s->array_end = s->array_next + block;
    s->array_blocks.push_back(s->array_next);
  }
  auto *a = reinterpret_cast<YQUADITEM **>(s->array_next);
  s->array_next += bytes;
  return a;
}

static void add_to_cell(YQUADSTATE *s, YQUADNODE *n, YQUADITEM *item) {
  if (n->count == n->room) {
    int k = n->room ? __builtin_ctz(static_cast<unsigned>(n->room)) - 1 : 0;  // the new array's
    YQUADITEM **grown = new_array(s, k);
    if (n->items) {
      memcpy(grown, n->items, sizeof(YQUADITEM *) * n->count);
      n->items[0] = reinterpret_cast<YQUADITEM *>(s->free_arrays[k - 1]);
      s->free_arrays[k - 1] = n->items;
    }
    n->items = grown;
    n->room = 4 << k;
  }
  n->items[n->count++] = item;
  const YRECT &b = item->box;
  n->extent = joined(n->extent, b);
}

static YQUADITEM *new_item(YQUADSTATE *s) {
  YQUADITEM *item;
  if (!s->spare.empty()) {
    item = s->spare.back();
    s->spare.pop_back();
  } else {
    if (s->block_next == s->block_end) {
      // Blocks grow with the tree, so that a small tree stays small.
      long size = std::min(4096L, 16L << std::min<size_t>(s->blocks.size(), 8));
      s->block_next = YMALLOC(size, YQUADITEM);
      s->block_end = s->block_next + size;
      s->blocks.push_back(s->block_next);
    }
    item = s->block_next++;
  }
  *item = {};
  return item;
}

static YQUADNODE *new_node(double x, double y, double h, int level) {
  return new (YMALLOC(1, YQUADNODE)) YQUADNODE(x, y, h, level);
}

static void free_node(YQUADNODE *n) {
  n->~YQUADNODE();
  Ymalloc_free(n);
}

static bool meets(const YRECT &a, const YRECT &w) {
  return a.x1 <= w.x2 && a.x2 >= w.x1 && a.y1 <= w.y2 && a.y2 >= w.y1;
}

static YRECT normal(const YRECT *r) {
  return {std::min(r->x1, r->x2), std::min(r->y1, r->y2), std::max(r->x1, r->x2), std::max(r->y1, r->y2)};
}

// The cell an entry belongs to; null when create is off and a cell is
// missing.  Every cell on the way down has `count` added to its entries
// below (the path is walked, not kept: an insert is far more often than not
// a fresh descent of some thirty cells).
// A cell is entered by an entry whose centre lies in its half-open square
// and whose half size it can take; the cells above it then lead there.
static bool holds(const YQUADNODE *n, double cx, double cy, double half, double min_half) {
  return n->level == 0 || (half <= n->h && n->h >= min_half && cx >= n->cx - n->h && cx < n->cx + n->h &&
                           cy >= n->cy - n->h && cy < n->cy + n->h);
}

static YQUADNODE *home(YQUAD *tree, const YRECT &b, bool create, long count) {
  double cx = 0.5 * (b.x1 + b.x2), cy = 0.5 * (b.y1 + b.y2);
  double half = 0.5 * std::max(b.x2 - b.x1, b.y2 - b.y1);
  YQUADNODE *node = tree->root;
  node->subtree += count;
  if (!(std::fabs(cx) <= ROOT_HALF && std::fabs(cy) <= ROOT_HALF && half <= ROOT_HALF)) return node;
  for (;;) {
    double hc = 0.5 * node->h;
    if (half > hc || hc < tree->min_half) break;
    int q = (cx >= node->cx ? 1 : 0) + (cy >= node->cy ? 2 : 0);
    if (!node->child[q]) {
      if (!create) return nullptr;
      node->child[q] = new_node(node->cx + (q & 1 ? hc : -hc), node->cy + (q & 2 ? hc : -hc), hc, node->level + 1);
    }
    node = node->child[q];
    node->subtree += count;
  }
  return node;
}

// The cell a new entry goes to, as home() finds it, from the deepest cell of
// the last insert that holds the entry down; the counts are owed.
static YQUADNODE *insert_home(YQUAD *tree, const YRECT &b) {
  double cx = 0.5 * (b.x1 + b.x2), cy = 0.5 * (b.y1 + b.y2);
  double half = 0.5 * std::max(b.x2 - b.x1, b.y2 - b.y1);
  if (!(std::fabs(cx) <= ROOT_HALF && std::fabs(cy) <= ROOT_HALF && half <= ROOT_HALF)) {
    tree->root->subtree++;
    tree->root->below = joined(tree->root->below, b);
    return tree->root;
  }
  YQUADSTATE *s = tree->state;
  size_t deepest = s->path.size();
  while (deepest > 1 && !holds(s->path[deepest - 1], cx, cy, half, tree->min_half)) --deepest;
  settle(s, deepest);
  if (s->path.empty()) s->path.push_back(tree->root), s->owed.push_back(0), s->owed_box.push_back(kNoBox);
  YQUADNODE *node = s->path.back();
  for (;;) {
    double hc = 0.5 * node->h;
    if (half > hc || hc < tree->min_half) break;
    int q = (cx >= node->cx ? 1 : 0) + (cy >= node->cy ? 2 : 0);
    if (!node->child[q])
      node->child[q] = new_node(node->cx + (q & 1 ? hc : -hc), node->cy + (q & 2 ? hc : -hc), hc, node->level + 1);
    node = node->child[q];
    s->path.push_back(node), s->owed.push_back(0), s->owed_box.push_back(kNoBox);
  }
  ++s->owed.back();
  s->owed_box.back() = joined(s->owed_box.back(), b);
  s->unpaid = true;
  return node;
}

YQUAD *Yquad_init(double a, double b) {
  auto *tree = YCALLOC(1, YQUAD);
  // A positive first number below the second is a cell size (callers pass
  // 4096 with the extent 2^44): cells stop halving there.
  tree->min_half = a > 0 && a < b ? 0.5 * a : MIN_HALF;
  tree->root = new_node(0.0, 0.0, ROOT_HALF, 0);
  tree->state = new (YMALLOC(1, YQUADSTATE)) YQUADSTATE();
  return tree;
}

YQUAD *Yquad_init(double x_low, double x_high, double, double) { return Yquad_init(x_low, x_high); }

YQUADITEM *Yquad_add(YQUAD *tree, const YRECT *box, void *data) {
  YQUADITEM *item = new_item(tree->state);
  item->box = normal(box);
  item->data = data;
  YQUADNODE *node = insert_home(tree, item->box);
  add_to_cell(tree->state, node, item);
  tree->count++;
  return item;
}

// Whether a walk enters the cell: it holds entries, and their box (which
// lies within the loose box) meets the window.
static bool reaches(const YQUADNODE *n, const YRECT &w) { return n && n->subtree && meets(n->below, w); }

template <class Visit>
static void walk(YQUADNODE *n, const YRECT &w, Visit &visit) {
  if (meets(n->extent, w))
    for (int i = 0; i < n->count; ++i)
      if (meets(n->items[i]->box, w)) visit(n->items[i]);
  for (YQUADNODE *c : n->child)
    if (reaches(c, w)) walk(c, w, visit);
}

// A walk of the whole tree, its counts paid first.
template <class Visit>
static void walk_tree(YQUAD *tree, const YRECT &w, Visit &visit) {
  settle_all(tree);
  if (reaches(tree->root, w)) walk(tree->root, w, visit);
}

static void bury(YQUADSTATE *s) {
  s->spare.insert(s->spare.end(), s->graveyard.begin(), s->graveyard.end());
  s->graveyard.clear();
  s->results.clear();
  s->next = 0;
  s->active = false;
}

YQUADITEM *Yquad_enumerate(YQUAD *tree, const YRECT *window, YQUADITEM *previous) {
  YQUADSTATE *s = tree->state;
  if (!previous) {
    bury(s);
    YRECT w = normal(window);
    auto collect = [s](YQUADITEM *item) { s->results.push_back(item); };
    walk_tree(tree, w, collect);
    s->active = true;
  }
  while (s->active && s->next < s->results.size()) {
    YQUADITEM *item = s->results[s->next++];
    if (!item->dead) return item;
  }
  bury(s);
  return nullptr;
}

void Yquad_free_qenum(YQUAD *tree, YQUADITEM *) { bury(tree->state); }

void Yquad_enumerate_callback(YQUAD *tree, const YRECT *window,
                              void (*callback)(YQUADITEM *item, YRECT *box, void *context), void *context) {
  YRECT w = normal(window);
  // Collect first, so that a callback may change the tree.
  Vec<YQUADITEM *> found;
  auto collect = [&found](YQUADITEM *item) { found.push_back(item); };
  walk_tree(tree, w, collect);
  for (YQUADITEM *item : found) callback(item, &item->box, context);
}

int Yquad_deleteItem(YQUAD *tree, const YRECT *box, void *data) {
  settle_all(tree);
  YRECT b = normal(box);
  YQUADNODE *node = home(tree, b, false, 0);
  if (!node) return 0;
  int at = 0;
  for (; at < node->count; ++at) {
    const YQUADITEM *i = node->items[at];
    if (i->data == data && i->box.x1 == b.x1 && i->box.y1 == b.y1 && i->box.x2 == b.x2 && i->box.y2 == b.y2) break;
  }
  if (at == node->count) return 0;
  YQUADITEM *item = node->items[at];
  memmove(node->items + at, node->items + at + 1, sizeof(YQUADITEM *) * (node->count - at - 1));
  --node->count;
  home(tree, b, false, -1);
  tree->count--;
  if (tree->state->active) {
    item->dead = 1;
    tree->state->graveyard.push_back(item);
  } else {
    tree->state->spare.push_back(item);
  }
  return 1;
}

int Yquad_size(YQUAD *tree) { return tree->count; }

static void prune(YQUADNODE *n) {
  for (YQUADNODE *&c : n->child) {
    if (!c) continue;
    if (c->subtree == 0) {
      prune(c);
      free_node(c);
      c = nullptr;
    } else {
      prune(c);
    }
  }
}

void Yquad_optimize(YQUAD *tree) {
  settle(tree->state, 0);  // the path may lose its cells
  prune(tree->root);
}

static void free_tree(YQUADNODE *n, void (*free_fn)(void *data)) {
  for (YQUADNODE *c : n->child)
    if (c) free_tree(c, free_fn);
  if (free_fn)
    for (int i = 0; i < n->count; ++i) free_fn(n->items[i]->data);
  free_node(n);
}

void Yquad_free(YQUAD *tree, void (*free_fn)(void *data)) {
  if (!tree) return;
  bury(tree->state);
  free_tree(tree->root, free_fn);
  for (YQUADITEM *block : tree->state->blocks) Ymalloc_free(block);
  for (char *block : tree->state->array_blocks) Ymalloc_free(block);
  tree->state->~YQUADSTATE();
  Ymalloc_free(tree->state);
  Ymalloc_free(tree);
}

// ---- Quad trees of caller records ----------------------------------------

struct YQUADRECT_INDEX {
  std::unordered_multimap<void *, YQUADITEM *, std::hash<void *>, std::equal_to<void *>,
                          Yallocator<std::pair<void *const, YQUADITEM *>>>
      items;
  void *enum_started = nullptr;
};

YQUADRECT *Yquadrect_init(YQUADRECT_RECTFUNC rect_fn, void *client_data) {
  auto *tree = YCALLOC(1, YQUADRECT);
  tree->quad = Yquad_init(0.0, 0.0);
  tree->rect_fn = rect_fn;
  tree->client_data = client_data;
  tree->index = new (YMALLOC(1, YQUADRECT_INDEX)) YQUADRECT_INDEX();
  return tree;
}

void Yquadrect_add(YQUADRECT *tree, void *data) {
  YRECT r;
  if (tree->rect_fn) tree->rect_fn(&r, data, tree->client_data);
  else r = *static_cast<const YRECT *>(data);
  tree->index->items.emplace(data, Yquad_add(tree->quad, &r, data));
}

void _Yquadrect_walk(YQUADRECT *tree, const YRECT *window, double min_size, void (*visit)(void *data, void *client),
                     void *client, void *, void *, void *, void *) {
  Vec<YQUADITEM *> found;
  auto collect = [&found, min_size](YQUADITEM *item) {
    double side = std::max(item->box.x2 - item->box.x1, item->box.y2 - item->box.y1);
    if (min_size <= 0 || side >= min_size) found.push_back(item);
  };
  walk_tree(tree->quad, normal(window), collect);
  for (YQUADITEM *item : found) visit(item->data, client);
}

static void drop_entry(YQUADRECT *tree, YQUADITEM *item) {
  auto range = tree->index->items.equal_range(item->data);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == item) {
      tree->index->items.erase(it);
      break;
    }
  }
  YRECT box = item->box;
  Yquad_deleteItem(tree->quad, &box, item->data);
}

int _Yquadrect_delete(YQUADRECT *tree, void *data) {
  auto it = tree->index->items.find(data);
  if (it == tree->index->items.end()) return 0;
  drop_entry(tree, it->second);
  return 1;
}

int _Yquadrect_delete(YQUADRECT *tree, const YRECT *rect, double, void (*free_fn)(void *data, void *context),
                      void *context, int (*match)(void *data, void *context), void *, void *) {
  Vec<YQUADITEM *> found;
  auto collect = [&found](YQUADITEM *item) { found.push_back(item); };
  walk_tree(tree->quad, normal(rect), collect);
  int n = 0;
  for (YQUADITEM *item : found) {
    if (match && match(item->data, context) != 0) continue;
    void *data = item->data;
    drop_entry(tree, item);
    if (free_fn) free_fn(data, context);
    n++;
  }
  return n;
}

void *Yquadrect_enumerate(YQUADRECT *tree, const YRECT *window, int start) {
  auto *last = static_cast<YQUADITEM *>(tree->index->enum_started);
  if (!start && !last) return nullptr;  // the enumeration has ended
  YQUADITEM *item = Yquad_enumerate(tree->quad, window, start ? nullptr : last);
  tree->index->enum_started = item;
  return item ? item->data : nullptr;
}

static double box_distance(double lo1, double hi1, double lo2, double hi2, double x, double y) {
  double dx = x < lo1 ? lo1 - x : x > hi1 ? x - hi1 : 0.0;
  double dy = y < lo2 ? lo2 - y : y > hi2 ? y - hi2 : 0.0;
  return std::hypot(dx, dy);
}

void *Yquadrect_find_closest(YQUADRECT *tree, double x, double y, void *) {
  // Best first: cells by the distance to their loose box, entries by the distance to their rectangle.
  struct Step {
    double d;
    YQUADNODE *node;
    YQUADITEM *item;
    bool operator>(const Step &o) const { return d > o.d; }
  };
  std::priority_queue<Step, Vec<Step>, std::greater<Step>> open;
  settle_all(tree->quad);
  open.push({0.0, tree->quad->root, nullptr});
  while (!open.empty()) {
    Step s = open.top();
    open.pop();
    if (s.item) return s.item->data;
    YQUADNODE *n = s.node;
    for (int i = 0; i < n->count; ++i) {
      YQUADITEM *item = n->items[i];
      open.push({box_distance(item->box.x1, item->box.x2, item->box.y1, item->box.y2, x, y), nullptr, item});
    }
    for (YQUADNODE *c : n->child) {
      if (!c || c->subtree == 0) continue;
      double r = 2 * c->h;
      open.push({box_distance(c->cx - r, c->cx + r, c->cy - r, c->cy + r, x, y), c, nullptr});
    }
  }
  return nullptr;
}

int Yquadrect_size(YQUADRECT *tree) { return tree->quad->count; }

void Yquadrect_free(YQUADRECT *tree, void (*free_fn)(void *data), void *) {
  if (!tree) return;
  Yquad_free(tree->quad, free_fn);
  tree->index->~YQUADRECT_INDEX();
  Ymalloc_free(tree->index);
  Ymalloc_free(tree);
}
