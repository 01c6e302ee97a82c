// The design-rule violation store.
#include "ydrc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

// Weak, so that a program that owns the mode word (the router) keeps its own.
__attribute__((weak)) int emodeG = 0;

namespace {

constexpr int POOL_BLOCK = 256;  // records per pool chunk
constexpr double COORD_EPSILON = 0.00001;

// Tells the quadtree where a record lies, so stored must be set before the record is added to the
// tree.
void stored_rect(YRECT *out, void *data, void *) { *out = static_cast<drc_violation *>(data)->stored; }

// A missing layer counts as id 0, so two violations without layers compare as equal.
int layer_id(const drc_layer *layer) { return layer ? layer->id : 0; }

// For these codes message.text is an owned string that verify_free_violation releases.
bool has_message(int code) { return code == DRC_KIND_MESSAGE || code >= DRC_KIND_IMPORTED; }

struct RepeatSearch {
  const drc_violation *v;
  bool found;
};

// Called for each record the tree walk finds. A repeat has the same code and the same two layers
// in either order, so 3 and 5 match 5 and 3; codes above 23 are never repeats.
void check_repeat(void *data, void *client) {
  auto *search = static_cast<RepeatSearch *>(client);
  const auto *old = static_cast<const drc_violation *>(data);
  const drc_violation *v = search->v;
  if (old->code != v->code || old->code > 23) return;
  const int a = layer_id(v->layer1), b = layer_id(v->layer2);
  const int c = layer_id(old->layer1), d = layer_id(old->layer2);
  if ((a == c && b == d) || (a == d && b == c)) search->found = true;
}

void append(drc_database *store, drc_violation *v) {
  // The array is made with the first violation, so a null array means an empty store and count_of
  // answers 0 for it.
  if (!store->violations) store->violations = _Yarray_init(16, "DSNVIOPTR");
  Yarray_add(store->violations, v);
}

int count_of(const drc_database *store) { return store && store->violations ? store->violations->count : 0; }

// Indices run from 1 to count_of; the caller checks the range.
drc_violation *at(const drc_database *store, int i) {
  return static_cast<drc_violation *>(store->violations->elements[i]);
}

// Coordinates closer than the epsilon count as equal, which lets the next key decide.
int compare_coordinate(double a, double b) {
  if (std::fabs(a - b) < COORD_EPSILON) return 0;
  return a < b ? -1 : 1;
}

// Compares instead of subtracting, since an unsigned difference such as 1 - 2 wraps to a large
// value.
int compare_unsigned(unsigned a, unsigned b) { return a < b ? -1 : a > b ? 1 : 0; }

// The sort hands over addresses of array slots, which themselves hold the record pointers.
const drc_violation *deref(const void *p) { return *static_cast<const drc_violation *const *>(p); }

// The kind comes first so that equal codes form one run, which the moves 2 and -2 of the cursor
// step over.
int by_kind_x(const void *pa, const void *pb) {
  const drc_violation *a = deref(pa), *b = deref(pb);
  if (int c = compare_unsigned(a->code, b->code)) return c;
  if (int c = compare_coordinate(a->x1, b->x1)) return c;
  return compare_coordinate(a->y1, b->y1);
}

int by_kind_y(const void *pa, const void *pb) {
  const drc_violation *a = deref(pa), *b = deref(pb);
  if (int c = compare_unsigned(a->code, b->code)) return c;
  if (int c = compare_coordinate(a->y1, b->y1)) return c;
  return compare_coordinate(a->x1, b->x1);
}

int by_layer(const void *pa, const void *pb) {
  const drc_violation *a = deref(pa), *b = deref(pb);
  if (int c = layer_id(a->layer1) - layer_id(b->layer1)) return c < 0 ? -1 : 1;
  return compare_unsigned(a->code, b->code);
}

}  // namespace

drc_database *verify_drc_database_init() { return verify_drc_database_init_sized(sizeof(drc_violation)); }

drc_database *verify_drc_database_init_sized(int record_size) {
  auto *store = YCALLOC(1, drc_database);
  // A caller may ask for larger records with fields of its own behind the violation; a smaller
  // size is raised to fit one.
  store->record_size = std::max<int>(record_size, sizeof(drc_violation));
  store->pool = Ymalloc_blk_init(POOL_BLOCK, store->record_size);
  // Without this mode bit there is no tree, and verify_drc_database_add then keeps repeats.
  if (emodeG & EMODE_DRC_QUADTREE) store->tree = Yquadrect_init(stored_rect, nullptr);
  return store;
}

// Hands out a zeroed record that is not yet in the store; it joins through
// verify_drc_database_add.
drc_violation *verify_drc_database_vio(drc_database *store) {
  if (!store) {
    Ymessage_print(YMSG_ERROR, "verify_drc_database_vio", "DRC database not given.\n");
    return nullptr;
  }
  return static_cast<drc_violation *>(Ycalloc_blk(store->pool, store->record_size));
}

// Takes over v: a repeat of a violation found around rect is freed here, so the caller must not
// use v after the call.
void verify_drc_database_add(drc_database *store, const YRECT *rect, drc_violation *v) {
  if (!store || !v) return;
  if (store->tree) {
    RepeatSearch search{v, false};
    _Yquadrect_walk(store->tree, rect, 0.0, check_repeat, &search);
    if (search.found) {
      verify_free_violation(v, store);
      return;
    }
  }
  v->stored = *rect;
  if (store->tree) Yquadrect_add(store->tree, v);
  append(store, v);
}

void verify_drc_database_import(drc_database *store, const YRECT *rect, int code, const char *text) {
  drc_violation *v = verify_drc_database_vio(store);
  if (!v) return;
  // The found rectangle too, so that the position sorts order imports by place.
  v->x1 = rect->x1;
  v->y1 = rect->y1;
  v->x2 = rect->x2;
  v->y2 = rect->y2;
  v->stored = *rect;
  // The sign is dropped, so -5 and 5 become the same kind, and the offset puts the code in the
  // range whose text is freed with the record.
  v->code = std::abs(code) + DRC_KIND_IMPORTED;
  v->message.text = Ystrclone(text);
  // Imports go to the list but not to the tree, so they are neither checked for repeats nor found
  // by later checks.
  append(store, v);
}

int verify_drc_database_size(drc_database *store) { return count_of(store); }

int verify_drc_database(drc_database *store) { return count_of(store) > 0 ? 1 : 0; }

// The cursor runs from 0, before the first violation, to n + 1, past the last; at both ends
// verify_drc_database_current answers null.
void verify_drc_database_position(drc_database *store, int move) {
  if (!store || !store->violations) return;
  const int n = count_of(store);
  int &cursor = store->cursor;
  switch (move) {
    case 0: cursor = 1; break;
    case 1: cursor = cursor + 1 > n + 1 ? n + 1 : cursor + 1; break;
    case -1: cursor = cursor - 1 < 0 ? 0 : cursor - 1; break;
    // Goes to the first violation of the next run: with codes 1, 1, 4, 4, 7 the cursor moves from
    // 2 to 3. In the last run it stays.
    case 2: {
      if (cursor < 1 || cursor > n) break;
      const int kind = at(store, cursor)->code;
      for (int i = cursor + 1; i <= n; ++i)
        if (at(store, i)->code != kind) {
          cursor = i;
          break;
        }
      break;
    }
    case -2: {
      if (cursor < 1 || cursor > n) break;
      int start = cursor;  // start of the current run
      while (start > 1 && at(store, start - 1)->code == at(store, cursor)->code) --start;
      if (start == 1) break;
      // Walks back to the start of the run before: with the same codes, cursor 4 has its run start
      // at 3 and ends up at 1. In the first run it stays.
      int previous = start - 1;
      while (previous > 1 && at(store, previous - 1)->code == at(store, start - 1)->code) --previous;
      cursor = previous;
      break;
    }
    default: Ymessage_print(YMSG_ERROR, "verify_drc_database_position", "Unknown position\n"); break;
  }
}

drc_violation *verify_drc_database_current(drc_database *store, int *index) {
  const int n = count_of(store);
  // A null store has count 0, so the first test ends the condition before the cursor is read.
  if (n == 0 || store->cursor < 1 || store->cursor > n) {
    *index = 0;
    return nullptr;
  }
  *index = store->cursor;
  return at(store, store->cursor);
}

void verify_drc_database_sort(drc_database *store, int kind) {
  if (!store || kind == store->sort_kind) return;
  store->sort_kind = kind;
  // Kind 0 is only recorded and leaves the present order. The cursor keeps its number through a
  // sort, so it may then stand on another violation.
  if (kind == 0 || count_of(store) < 2) return;
  int (*compare)(const void *, const void *) = nullptr;
  switch (kind) {
    case 1: compare = by_kind_x; break;
    case 2: compare = by_kind_y; break;
    case 3: compare = by_layer; break;
    default: return;
  }
  // Slot 0 of the array holds no violation, so the sort begins one element further on.
  Yquicksort(store->violations->elements + 1, count_of(store), sizeof(void *), compare);
}

const YRECT *verify_drc_geom(const drc_violation *v) { return v ? &v->stored : nullptr; }

void verify_free_violation(drc_violation *v, drc_database *store) {
  if (!v) return;
  if (has_message(v->code) && v->message.text) Ymalloc_free(v->message.text);
  // A record goes back where it came from: to the pool when the store has one, else to the heap.
  if (store && store->pool > 0)
    Yfree_blk(store->pool, v);
  else
    Ymalloc_free(v);
}

void verify_drc_database_free(drc_database *store) {
  if (!store) return;
  // The records go one by one before the pool is closed, because their message texts are separate
  // allocations.
  for (int i = 1; i <= count_of(store); ++i) verify_free_violation(at(store, i), store);
  if (store->pool > 0) Yfree_blk_fin(store->pool);
  if (store->tree) Yquadrect_free(store->tree);
  if (store->violations) Yarray_free(store->violations, nullptr, nullptr);
  Ymalloc_free(store);
}
