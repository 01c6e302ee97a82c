// Builders of models and versions, their properties, boundaries, keepouts,
// macro sites and legal classes; bounding boxes and centring; the version
// equaliser that gives every version of a model the same pins.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "rules.h"
#include "ybuster.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystructure_state.h"

namespace {

YSTRUCTURE_STATE &S = Ystructure_stateG;

constexpr double BIG = 2251799813685248.0;  // 2^51: the empty box

// Pins compare by name alone, so pins of equal name compare as 0 and sit side by side in a
// version's tree. The equaliser relies on this being plain byte order.
int compare_pin(const void *a, const void *b) {
  return strcmp(static_cast<const YMPIN *>(a)->name, static_cast<const YMPIN *>(b)->name);
}

// The flag decides which geometry is released, so it must match what the keepout holds. The next
// link is read before the record that carries it is freed.
void free_keepouts(YKEEPOUT *k) {
  while (k) {
    YKEEPOUT *next = k->next;
    if (k->flags & YKEEPOUT_POLYGON)
      Ystructure_free_boun(k->poly);
    else
      Yfree_blk(S.pool[YPOOL_RECT], k->rect);
    Yfree_blk(S.pool[YPOOL_KEEPOUT], k);
    k = next;
  }
}

// Drops the pointers into the version worked on before, so that later calls cannot extend its
// pins, ports or nets. S.versions, S.version and S.duplicate are left for the caller to set.
void clear_version_cursors() {
  S.pin = nullptr;
  S.port = nullptr;
  S.pgeom = nullptr;
  S.minst = nullptr;
  S.mnet_tail = nullptr;
  S.equiv_anchor = nullptr;
  S.replaced.clear();
  S.replace_tail = nullptr;
}

// Runs both when a version starts and when one ends; clearing the pointer makes the second call do
// nothing.
void release_mnet_hash() {
  if (S.mnet_hash) Yhash_free(S.mnet_hash);
  S.mnet_hash = nullptr;
}

// Starts a polygon as the version's boundary or shared boundary.
void start_polygon(YBOUN **slot, bool retained, YSTRUCTURE_ADDPT adder) {
  // The adder is switched before the early return: points that follow for a retained boundary then
  // reach an adder that drops them, not the one of an earlier keepout.
  Ystructure_add_pt = adder;
  S.poly = nullptr;
  if (!S.version || retained) return;
  // The old polygon goes in every case: in duplicate mode it is replaced, and
  // a second boundary of one definition must not leak the first.
  Ystructure_free_boun(*slot);
  // Comparing the slot tells the main boundary from the shared one, which leaves keepouts alone.
  // Where keepouts are replaced, the boundary must come before the new keepouts, or they would be
  // freed here with the old ones.
  if (slot == &S.version->boundary && Ystructure_replace_keepouts()) {
    free_keepouts(S.version->keepouts);
    S.version->keepouts = nullptr;
  }
  *slot = Ystructure_new_boun();
  S.poly = *slot;
}

// Two corners become the four points of their rectangle.
void corners_to_rectangle(YBOUN *p) {
  // The corners are copied out first because the points added below overwrite them. Corners (0,0)
  // and (4,3) become (0,0), (0,3), (4,3), (4,0).
  double x1 = p->x[1], y1 = p->y[1], x2 = p->x[2], y2 = p->y[2];
  p->count = 0;
  Ystructure_boun_addpt(p, x1, y1);
  Ystructure_boun_addpt(p, x1, y2);
  Ystructure_boun_addpt(p, x2, y2);
  Ystructure_boun_addpt(p, x2, y1);
}

// The common end of a boundary: rectangle from corners, reorder, polygon
// check.  Answers true when the checker accepted the polygon.
bool finish_polygon(YBOUN *p, const char *routine, bool keep_box) {
  // Two corners must be expanded before the reordering and the polygon check, which both work on
  // the full outline.
  if (p->count == 2) corners_to_rectangle(p);
  std::string context = Ystructure_context();
  if (p->count > 0 && Ystructure_reorder(p->x, p->y, p->count))
    Ymessage_print2(YMSG_ERROR, routine, "Problems with boundary %s.\n", context.c_str());
  if (keep_box) {
    // The limits start inverted at the ends of the 32-bit integer range, so the first point
    // replaces all four.
    S.box_left = S.box_bottom = 2147483647.0;
    S.box_right = S.box_top = -2147483648.0;
    for (int i = 1; i <= p->count; i++) {
      S.box_left = std::min(S.box_left, p->x[i]);
      S.box_right = std::max(S.box_right, p->x[i]);
      S.box_bottom = std::min(S.box_bottom, p->y[i]);
      S.box_top = std::max(S.box_top, p->y[i]);
    }
    S.box_valid = true;
  }
  // A rejected polygon stays attached to the version, but the abort flag stops the builders that
  // test it, and the false answer keeps the boundary hook from running.
  if (!Ystructure_polygon_ok(p, context.c_str())) {
    Ystructure_abortG = 1;
    return false;
  }
  return true;
}

// A null or empty polygon leaves the box inverted, left at BIG and right at -BIG. Its centre works
// out as 0, which is why centring skips a version without a boundary.
void bound_of(const YBOUN *p, double *left, double *bottom, double *right, double *top) {
  *left = *bottom = BIG;
  *right = *top = -BIG;
  for (int i = 1; p && i <= p->count; i++) {
    *left = std::min(*left, p->x[i]);
    *right = std::max(*right, p->x[i]);
    *bottom = std::min(*bottom, p->y[i]);
    *top = std::max(*top, p->y[i]);
  }
}

// Point arrays are used from index 1 to count inclusive. The offsets are subtracted, so passing a
// box's centre moves that centre to the origin.
void shift_points(double *x, double *y, int count, double dx, double dy) {
  for (int i = 1; i <= count; i++) {
    x[i] -= dx;
    y[i] -= dy;
  }
}

void shift_rect(YRECT *r, double dx, double dy) {
  r->x1 -= dx;
  r->x2 -= dx;
  r->y1 -= dy;
  r->y2 -= dy;
}

void shift_fixloc(YFIXLOC *loc, double dx, double dy) {
  // Each origin byte holds two codes: corner 1 in the low four bits, corner 2 in the high four. A
  // corner whose code is YFIX_ORIGIN_FIXED keeps its coordinates on that axis while the others
  // shift.
  auto fixed = [](unsigned char origins, int corner) {
    return ((corner == 1 ? origins : origins >> 4) & 0xf) == YFIX_ORIGIN_FIXED;
  };
  if (!fixed(loc->xorigin, 1)) loc->x1 -= dx, loc->cx1 -= dx;
  if (!fixed(loc->xorigin, 2)) loc->x2 -= dx, loc->cx2 -= dx;
  if (!fixed(loc->yorigin, 1)) loc->y1 -= dy, loc->cy1 -= dy;
  if (!fixed(loc->yorigin, 2)) loc->y2 -= dy, loc->cy2 -= dy;
}

// Makes a pin that stands in for a name the version lacks. It is not linked anywhere yet: the
// equaliser puts it in the version's list and tree.
YMPIN *placeholder(const char *name, int version) {
  YMPIN *pin = static_cast<YMPIN *>(Ystructure_alloc(YPOOL_MPIN));
  pin->name = Ystructure_strdup(name);
  pin->flags = YMPIN_PLACEHOLDER;
  pin->version = (unsigned char)version;
  return pin;
}

}  // namespace

// ---- Shared polygon helpers ----

// Boundaries, keepouts and ports share the polygon cutter's vertex order and
// its rectilinear check.
int Ystructure_reorder(double *x, double *y, int count) {
  return Yvertices_reorder(x, y, count);
}

bool Ystructure_polygon_ok(const YBOUN *p, const char *context) {
  // The polygon cutter takes no handle, so its points are shared state: init, the points in order
  // and the verify must run as one unbroken sequence.
  Ybuster_init();
  for (int i = 1; i <= p->count; i++) Ybuster_addpt(p->x[i], p->y[i]);
  return Ybuster_verify(context) != 0;
}

YBOUN *Ystructure_new_boun() {
  YBOUN *p = static_cast<YBOUN *>(Ystructure_alloc(YPOOL_BOUN));
  // At least one element is allocated even when no preset size is given, so capacity is never 0
  // and x and y are allocated as a pair.
  int n = S.point_alloc > 0 ? S.point_alloc : 1;
  p->x = YVECTOR_MALLOC(1, n, double);
  p->y = YVECTOR_MALLOC(1, n, double);
  p->capacity = n;
  return p;
}

void Ystructure_free_boun(YBOUN *p) {
  if (!p) return;
  if (p->x) YVECTOR_FREE(p->x, 1);
  if (p->y) YVECTOR_FREE(p->y, 1);
  Yfree_blk(S.pool[YPOOL_BOUN], p);
}

// Makes room for point number count + 1; callers run it before raising the count. Only x is tested
// for being allocated and full, so x and y must always grow together and share one capacity.
void Ystructure_grow_points(double **x, double **y, int count, int *capacity) {
  if (*x && count < *capacity) return;
  // Capacities of 1 or 2 go to 4, then double: 4 becomes 8, 8 becomes 16. The next line covers
  // arrays whose count is already ahead, such as null arrays with count 6, which get 7.
  int n = *x && *capacity > 2 ? 2 * *capacity : 4;
  if (n < count + 1) n = count + 1;
  *x = *x ? YVECTOR_REALLOC(*x, 1, n, double) : YVECTOR_MALLOC(1, n, double);
  *y = *y ? YVECTOR_REALLOC(*y, 1, n, double) : YVECTOR_MALLOC(1, n, double);
  *capacity = n;
}

void Ystructure_boun_addpt(YBOUN *p, double x, double y) {
  Ystructure_grow_points(&p->x, &p->y, p->count, &p->capacity);
  p->count++;
  p->x[p->count] = x;
  p->y[p->count] = y;
}

int Ystructure_point_alloc(int n) {
  // A negative argument only reads the setting; polygons made later start with this capacity.
  if (n >= 0) S.point_alloc = n;
  return S.point_alloc;
}

// ---- Models and versions ----

int Ystructure_invalid_model_type(int type) {
  if (type == 0) return 1;
  // Exactly one kind bit must remain among the low 21 once the group bit is gone. Subtracting 1
  // and masking clears the lowest set bit: 4 & 3 is 0, so valid, while 6 & 5 is 4, so two kinds
  // and invalid. The group bit alone is invalid too.
  unsigned base = (unsigned)type & 0x1fffffu & ~(unsigned)YMODEL_GROUP;
  return (base == 0 || (base & (base - 1)) != 0) ? 1 : 0;
}

// Makes the named model current. A known name answers the existing model without looking at the
// type given and enters duplicate mode; a new one has no versions until Ystructure_version_init is
// called.
YMODEL *Ystructure_add_model(const char *name, int type, int synthesised) {
  if (!name) return nullptr;
  if (!model_treeG) Ystructure_init(nullptr, S.hooks);
  if (YMODEL *existing = Ystructure_model_find(name)) {
    S.versions = S.version = existing;
    // This is also the version counter of duplicate mode, which Ystructure_version_init raises on
    // each call.
    S.duplicate = 1;
    clear_version_cursors();
    Ymessage_print3(YMSG_PLAIN, "Ystructure_add_model", "encountered duplicate model %s...", name);
    Ystructure_print_policy();
    return existing;
  }
  S.duplicate = 0;
  if (Ystructure_invalid_model_type(type)) {
    Ymessage_print(YMSG_ERROR, "Ystructure_add_model", "incompatible model types.\n");
    return nullptr;
  }
  Ystructure_sizes_usedG = true;
  // The record size is asked for at run time, not taken from sizeof. The version array uses the
  // same size as its stride, so versions must be reached through Ystructure_version and not by
  // indexing.
  YMODEL *model = static_cast<YMODEL *>(Ymalloc_calloc(1, Ystructure_model_size()));
  model->name = Ystructure_strdup(name);
  model->type = type;
  if (synthesised & 1) model->align |= YMODEL_SYNTHESISED;
  S.versions = S.version = model;
  clear_version_cursors();
  Ystructure_get_stat()->models++;
  Yrbtree_insert(model_treeG, model);
  Ystructure_hook(YHOOK_MODEL_CREATED, model, nullptr);
  return model;
}

YMODEL *Ystructure_version_init(const char *name) {
  if (!S.versions) return nullptr;
  clear_version_cursors();
  if (S.duplicate) {
    S.duplicate++;
    // The counter starts at 1 and has just been raised, so the first version of a duplicate gives
    // 2 - 2 = 0, the next gives 1, and so on through the existing array.
    int index = S.duplicate - 2;
    if (index >= S.versions->numversions) {
      // The existing array ends here: the extra version is reported and its
      // definition ignored (every builder does nothing without a version).
      Ymessage_print2(YMSG_ERROR, "Ystructure_version_init",
                      "duplicate model %s has more versions than the existing one: version %s "
                      "ignored.\n",
                      S.versions->name, name ? name : "");
      S.version = nullptr;
      return nullptr;
    }
    S.version = Ystructure_version(S.versions, index);
    return S.version;
  }
  // A new model has numversions 0, so its first version reuses the model record itself; only later
  // versions enlarge the array.
  int count = S.versions->numversions + 1;
  if (count == 1) {
    S.versions->numversions = 1;
  } else {
    // The tree points at the first record, which the realloc may move, so the model leaves the
    // tree first and goes back in once the array is complete.
    if (!Yrbtree_deleteItem(model_treeG, S.versions, nullptr))
      Ymessage_print(YMSG_ERROR, "Ystructure_version_init", "Had trouble deleting model\n");
    // The type must be read before the realloc, as S.version still points into the old block.
    int type = S.version ? S.version->type : S.versions->type;
    long size = Ystructure_model_size();
    // Pointers to this model's versions held from before may be stale after this call; S.versions
    // and S.version are both set anew below.
    char *array = static_cast<char *>(Ymalloc_realloc(S.versions, count * size));
    memset(array + (count - 1) * size, 0, size);
    S.versions = reinterpret_cast<YMODEL *>(array);
    // Every record is rewritten, not just the new one, because each carries the total count. With
    // count 3 the records get numversions 3 and version 0, 1 and 2.
    for (int i = 0; i < count; i++) {
      YMODEL *v = reinterpret_cast<YMODEL *>(array + i * size);
      v->name = S.versions->name;
      v->numversions = count;
      v->version = i;
      v->type = type;
    }
    Yrbtree_insert(model_treeG, S.versions);
  }
  YMODEL *v = Ystructure_version(S.versions, count - 1);
  S.version = v;
  v->version_name = Ystructure_strdup(name);
  v->numportgroups = 0;
  // Every orientation is allowed until Ystructure_orient_init clears them.
  for (int &o : v->orient) o = 1;
  v->boundary = v->shared = nullptr;
  v->aspect = nullptr;
  v->keepouts = nullptr;
  v->pins = nullptr;
  v->portgroups = nullptr;
  v->legal = nullptr;
  v->foreign = nullptr;
  v->mnets = nullptr;
  v->minsts = nullptr;
  v->pintree = Yrbtree_init(compare_pin);
  release_mnet_hash();
  return v;
}

void Ystructure_version_extent() {
  if (!S.version) return;
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_bound(S.version, &l, &b, &r, &t);
  S.version->extent[0] = Yscale_to_int(r - l);
  S.version->extent[1] = Yscale_to_int(t - b);
}

// The hook runs while the module net hash still exists; the hash is released even when no version
// is current.
void Ystructure_version_end() {
  if (S.version) Ystructure_hook(YHOOK_VERSION_END, S.version, nullptr);
  release_mnet_hash();
}

void Ystructure_end_model() {
  // Equalising comes before the hook, so the hook sees the final pin lists. Leaving duplicate mode
  // comes last.
  if (S.versions && S.versions->numversions > 1) Ystructure_equalize_versions(S.versions);
  if (S.version) Ystructure_hook(YHOOK_MODEL_END, S.version, nullptr);
  S.duplicate = 0;
}

// Takes the pins out of the trees, then rebuilds lists and trees row by row. If version 0 has A, B
// and version 1 has B, B, C, both end with A, B, B, C: version 0 gets placeholders for the second
// B and C, version 1 for A.
void Ystructure_equalize_versions(YMODEL *versions) {
  int nv = versions->numversions;
  // Pins by name, per version, in tree order; module nets stay out of it.
  std::map<std::string, std::vector<std::vector<YMPIN *>>> byname;
  std::vector<std::vector<YMPIN *>> mnets(nv);
  for (int v = 0; v < nv; v++) {
    YMODEL *version = Ystructure_version(versions, v);
    if (!version->pintree) version->pintree = Yrbtree_init(compare_pin);
    for (void *d = Yrbtree_enumerate(version->pintree, 1); d;
         d = Yrbtree_enumerate(version->pintree, 0)) {
      YMPIN *pin = static_cast<YMPIN *>(d);
      // Pins that cannot be bound return to their version's tree but not to its list, and get no
      // counterparts in the other versions.
      if (pin->flags & YMPIN_NOT_BINDABLE) {
        mnets[v].push_back(pin);
        continue;
      }
      auto &per = byname[pin->name];
      // A name first met in a later version still needs an empty slot for each earlier one.
      per.resize(nv);
      per[v].push_back(pin);
    }
  }
  std::vector<YMPIN *> tail(nv, nullptr);
  for (int v = 0; v < nv; v++) {
    YMODEL *version = Ystructure_version(versions, v);
    // The trees may be emptied only now that the vectors hold every pin; the lists are rebuilt
    // from nothing as well.
    Yrbtree_empty(version->pintree);
    version->pins = nullptr;
    for (YMPIN *m : mnets[v]) Yrbtree_insert(version->pintree, m);
  }
  // std::map orders by byte comparison, the pin tree's order.
  for (auto &[name, per] : byname) {
    // The version with the most pins of this name sets how many each version receives.
    size_t rows = 0;
    for (auto &pins : per) rows = std::max(rows, pins.size());
    for (size_t r = 0; r < rows; r++) {
      for (int v = 0; v < nv; v++) {
        YMPIN *pin = r < per[v].size() ? per[v][r] : placeholder(name.c_str(), v);
        pin->version = (unsigned char)v;
        // A pin taken over still carries its link from the old list, which would otherwise lead
        // the new list astray.
        pin->next = nullptr;
        YMODEL *version = Ystructure_version(versions, v);
        if (tail[v])
          tail[v]->next = pin;
        else
          version->pins = pin;
        tail[v] = pin;
        Yrbtree_insert(version->pintree, pin);
      }
    }
  }
}

// ---- Version properties ----

void Ystructure_half_height() {
  // Only the two lowest bits are replaced, whereas double height replaces the upper four: 0x13
  // becomes 0x11 here.
  if (S.version) S.version->height = (unsigned char)((S.version->height & ~3) | 1);
}

void Ystructure_double_height() {
  if (S.version) S.version->height = (unsigned char)((S.version->height & 0x0f) | 0x10);
}

void Ystructure_model_alignment(int code) {
  // The alignment code fills the low four bits; the upper four keep what was set there, and a
  // larger code is cut to four bits.
  if (S.version) S.version->align = (unsigned char)((S.version->align & 0xf0) | (code & 0xf));
}

void Ystructure_model_routing_partition(double value) {
  if (!S.version) return;
  S.version->partition = value;
  S.version->align |= YMODEL_PARTITION;
}

YMODEL *Ystructure_orient_init(int o) {
  if (!S.version) return nullptr;
  // A version starts with every orientation allowed, so the first explicit one has to clear the
  // defaults. An argument outside 0 to 7 leaves none allowed and answers null.
  for (int &flag : S.version->orient) flag = 0;
  return Ystructure_orient(o);
}

YMODEL *Ystructure_orient(int o) {
  if (!S.version || o < 0 || o > 7) return nullptr;
  S.version->orient[o] = 1;
  return S.version;
}

void Ystructure_foreign(const char *name, double x, double y, int orientation) {
  if (!S.version) return;
  if (S.version->foreign) Ymalloc_free(S.version->foreign);
  S.version->foreign = Ystructure_strdup(name);
  S.version->foreign_x = x;
  S.version->foreign_y = y;
  S.version->foreign_orient = (unsigned char)orientation;
}

void Ystructure_aspect(double r1, double r2) {
  if (!S.version || Ystructure_retain_aspect()) return;
  Ymalloc_free(S.version->aspect);
  S.version->aspect = YMALLOC(1, YASPECT);
  S.version->aspect->r2 = r2;
  S.version->aspect->r1 = r1;
  Ystructure_hook(YHOOK_ASPECT, S.version, nullptr);
}

// ---- Macro sites ----

void Ystructure_msite_simple(int first, const char *name, int positive) {
  if (!S.version) return;
  YMSITE *site = S.version->msites;
  // A new site goes to the head of the list, and later names join the head. Without any site yet,
  // one is started even if first is 0.
  if (first || !site) {
    site = YCALLOC(1, YMSITE);
    site->next = S.version->msites;
    S.version->msites = site;
  }
  // The count goes up first because names and positive run from 1 to count, in step with each
  // other.
  site->count++;
  site->names = site->names ? YVECTOR_REALLOC(site->names, 1, site->count, char *)
                            : YVECTOR_MALLOC(1, 1, char *);
  site->positive = site->positive ? YVECTOR_REALLOC(site->positive, 1, site->count, int)
                                  : YVECTOR_MALLOC(1, 1, int);
  site->names[site->count] = Ystructure_strdup(name);
  site->positive[site->count] = positive;
}

void Ystructure_msite_orient(int o) {
  if (!S.version || !S.version->msites || o < 0 || o > 7) return;
  // Applies to the head site, the one started last. Each orientation is one bit, so 6 sets 0x40,
  // and restricted records that a choice was given.
  S.version->msites->restricted = 1;
  S.version->msites->orient |= 1 << o;
}

void Ystructure_msite_complex() {
  Ymessage_print(YMSG_ERROR, "Ystructure_msite_complex", "Not implemented yet.\n");
}

// ---- Legal classes ----

int Ystructure_max_class(int n) {
  // Zero only reads the limit, so the limit cannot be set to 0 this way.
  if (n) S.max_class = n;
  return S.max_class;
}

YCLASSSET *Ystructure_classset_new() {
  YCLASSSET *set = YCALLOC(1, YCLASSSET);
  // The extra word makes room for the maximum class itself: a limit of 31 needs one word, 32 needs
  // two. The size is fixed here, so raising the limit later does not widen existing sets.
  set->words = S.max_class / 32 + 1;
  set->bits = YCALLOC(set->words, unsigned);
  return set;
}

void Ystructure_classset_add(YCLASSSET *set, int n) {
  // Class 37 is bit 5 of word 1. A number beyond the set's own words is dropped silently.
  if (set && n >= 0 && n / 32 < set->words) set->bits[n / 32] |= 1u << (n % 32);
}

int Ystructure_classset_has(const YCLASSSET *set, int n) {
  return set && n >= 0 && n / 32 < set->words && (set->bits[n / 32] >> (n % 32) & 1u);
}

void Ystructure_legal_init() { S.classes = nullptr; }

void Ystructure_legal(int n) {
  if (n > S.max_class) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_legal", "cannot handle more than %d classes\n",
                    S.max_class);
    Ystructure_abortG = 1;
  } else if (n < 0) {
    Ymessage_print(YMSG_ERROR, "Ystructure_legal", "class must be > 0\n");
    Ystructure_abortG = 1;
  }
  // An abort raised earlier by any builder stops this one too, not just the two errors above.
  if (Ystructure_abortG || !S.version) return;
  // The set is made with the first legal class, so a null set means that none was given.
  if (!S.version->legal) S.version->legal = Ystructure_classset_new();
  S.classes = S.version->legal;
  Ystructure_classset_add(S.version->legal, n);
}

void Ystructure_legal_end() {
  if (Ystructure_abortG || !S.version) return;
  Ystructure_hook(YHOOK_CLASS_END, S.version->legal, S.version);
}

// ---- Boundaries ----

void Ystructure_boundary_init() {
  YBOUN **slot = S.version ? &S.version->boundary : nullptr;
  if (!slot) {
    // Even without a version the adder is switched and the polygon cleared, so the points that
    // follow are dropped and not added to an earlier shape.
    Ystructure_add_pt = Ystructure_boundary_add;
    S.poly = nullptr;
    return;
  }
  start_polygon(slot, Ystructure_retain_boundary(), Ystructure_boundary_add);
}

void Ystructure_boundary_add(double x, double y) {
  if (Ystructure_retain_boundary() || !S.poly) return;
  Ystructure_boun_addpt(S.poly, x, y);
}

void Ystructure_boundary_end() {
  if (Ystructure_retain_boundary() || !S.version || !S.version->boundary) return;
  // The hook runs only for an accepted polygon. The shared boundary's end has no hook and leaves
  // the box in the state untouched.
  if (finish_polygon(S.version->boundary, "Ystructure_boundary_end", true))
    Ystructure_hook(YHOOK_BOUNDARY_END, S.version, nullptr);
}

void Ystructure_shared_boundary_init() {
  if (!S.version) {
    Ystructure_add_pt = Ystructure_shared_boundary_add;
    S.poly = nullptr;
    return;
  }
  start_polygon(&S.version->shared, Ystructure_retain_shared(), Ystructure_shared_boundary_add);
}

void Ystructure_shared_boundary_add(double x, double y) {
  if (Ystructure_retain_shared() || !S.poly) return;
  Ystructure_boun_addpt(S.poly, x, y);
}

void Ystructure_shared_boundary_end() {
  if (Ystructure_retain_shared() || !S.version || !S.version->shared) return;
  finish_polygon(S.version->shared, "Ystructure_shared_boundary_end", false);
}

// ---- Keepouts ----

int Ystructure_keepout_ignore(int n) {
  if (n >= 0) S.keepout_ignore = n;
  return S.keepout_ignore;
}

YKEEPOUT *Ystructure_keepout_init(int flags) {
  Ystructure_add_pt = Ystructure_keepout_add;
  // The cursors are cleared before the checks, so when this answers null the add and end calls
  // that follow find no keepout and do nothing.
  S.keepout = nullptr;
  S.poly = nullptr;
  if (!S.version || Ystructure_retain_keepouts() || S.keepout_ignore) return nullptr;
  YKEEPOUT *k = static_cast<YKEEPOUT *>(Ystructure_alloc(YPOOL_KEEPOUT));
  // The geometry is a polygon until the end decides otherwise.
  k->flags = (unsigned short)(flags | YKEEPOUT_POLYGON);
  k->poly = Ystructure_new_boun();
  k->next = S.version->keepouts;
  S.version->keepouts = k;
  S.keepout = k;
  S.poly = k->poly;
  return k;
}

void Ystructure_keepout_add(double x, double y) {
  if (!S.keepout || !(S.keepout->flags & YKEEPOUT_POLYGON)) return;
  Ystructure_boun_addpt(S.keepout->poly, x, y);
}

void Ystructure_keepout_end(int layer) {
  YKEEPOUT *k = S.keepout;
  if (!k || !(k->flags & YKEEPOUT_POLYGON)) return;
  YBOUN *p = k->poly;
  // The point count picks the shape: two points are a rectangle's corners, an even number is kept
  // as a polygon, and an odd number is accepted only when the last point closes the outline.
  if (p->count == 2) {
    // The corners are copied into the rectangle before the polygon that holds them is freed. They
    // keep the order given, so x1 may exceed x2.
    YRECT *r = static_cast<YRECT *>(Ystructure_alloc(YPOOL_RECT));
    *r = {p->x[1], p->y[1], p->x[2], p->y[2]};
    Ystructure_free_boun(p);
    S.poly = nullptr;
    k->rect = r;
    k->flags &= (unsigned short)~YKEEPOUT_POLYGON;
  } else if (p->count % 2) {
    int c = p->count;
    // A last point that repeats the first is dropped: five points around a rectangle become four.
    // The tolerance absorbs rounding in the coordinates.
    if (c > 1 && std::fabs(p->x[c] - p->x[1]) <= 0.00001 &&
        std::fabs(p->y[c] - p->y[1]) <= 0.00001) {
      p->count--;
    } else {
      Ymessage_print2(YMSG_ERROR, "Ystructure_keepout_end",
                      "Keepout on layer:%d of model:%s has an odd number of points:%d.\n", layer,
                      S.version ? S.version->name : "", c);
      Ystructure_probable_line();
    }
  }
  // Reached after an odd count was reported too: that keepout stays on the version and the hook
  // still runs.
  k->layer = (short)layer;
  Ystructure_hook(YHOOK_KEEPOUT_END, S.version, k);
}

// The geometry is copied, not shared, since each keepout is shifted and freed on its own. The copy
// becomes the current keepout, so further points go to it.
YKEEPOUT *Ystructure_keepout_copy(YMODEL *version, YKEEPOUT *keepout) {
  if (!version || !keepout) return nullptr;
  YKEEPOUT *k = static_cast<YKEEPOUT *>(Ystructure_alloc(YPOOL_KEEPOUT));
  k->layer = keepout->layer;
  k->flags = keepout->flags;
  if (keepout->flags & YKEEPOUT_POLYGON) {
    k->poly = Ystructure_new_boun();
    for (int i = 1; i <= keepout->poly->count; i++)
      Ystructure_boun_addpt(k->poly, keepout->poly->x[i], keepout->poly->y[i]);
  } else {
    k->rect = static_cast<YRECT *>(Ystructure_alloc(YPOOL_RECT));
    *k->rect = *keepout->rect;
  }
  k->next = version->keepouts;
  version->keepouts = k;
  Ystructure_add_pt = Ystructure_keepout_add;
  S.keepout = k;
  S.poly = (k->flags & YKEEPOUT_POLYGON) ? k->poly : nullptr;
  Ystructure_hook(YHOOK_KEEPOUT_END, version, k);
  return k;
}

int Ystructure_layer_id(const char *name) {
  int id = Yreadpar_layer2id(name);
  if (id < 0) {
    int line = Ystructure_line();
    if (line) Ymessage_print2(YMSG_ERROR, nullptr, "Probable line for error:%d.\n", line);
  }
  // An unknown layer, or id 0, becomes layer 1, so callers always get a positive id; the line hint
  // is printed only for negative ids.
  return id > 0 ? id : 1;
}

// ---- Boxes and centring ----

void Ystructure_model_bound(YMODEL *version, double *left, double *bottom, double *right,
                            double *top) {
  bound_of(version ? version->boundary : nullptr, left, bottom, right, top);
}

void Ystructure_model_shared(YMODEL *version, double *left, double *bottom, double *right,
                             double *top) {
  // A version without a shared boundary answers its main boundary's box, which is the empty box if
  // that is missing too.
  if (version && version->shared)
    bound_of(version->shared, left, bottom, right, top);
  else
    Ystructure_model_bound(version, left, bottom, right, top);
}

void Ystructure_center_version(YMODEL *version, YSTRUCTURE_CENTER_FUNC callback) {
  if (!version) return;
  double l, b, r, t;
  Ystructure_model_bound(version, &l, &b, &r, &t);
  // A boundary from (0,0) to (10,4) has its centre at (5,2); everything shifted below moves by
  // that much, and the box becomes (-5,-2) to (5,2).
  double cx = (l + r) / 2, cy = (b + t) / 2;
  if (cx == 0 && cy == 0) return;
  // Each retain setting holds back its own part only: a retained boundary stays put while ports
  // and keepouts may still move.
  if (!Ystructure_retain_boundary()) {
    for (YBOUN *p : {version->boundary, version->shared})
      if (p) shift_points(p->x, p->y, p->count, cx, cy);
  }
  if (!Ystructure_retain_ports()) {
    for (YMPIN *pin = version->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next) {
        shift_points(port->x, port->y, port->numpts, cx, cy);
        for (YPGEOM *g = port->pgeom; g; g = g->next) {
          // Kind 1 is an array of rectangles, other kinds a single list of points; both are
          // indexed from 1.
          if (g->kind == 1)
            for (int i = 1; i <= g->count; i++) shift_rect(&g->rect[i], cx, cy);
          else
            shift_points(g->x, g->y, g->count, cx, cy);
        }
      }
  }
  if (!Ystructure_retain_keepouts()) {
    for (YKEEPOUT *k = version->keepouts; k; k = k->next) {
      if (k->flags & YKEEPOUT_POLYGON)
        shift_points(k->poly->x, k->poly->y, k->poly->count, cx, cy);
      else
        shift_rect(k->rect, cx, cy);
    }
  }
  for (YMINST *m = version->minsts; m; m = m->next)
    if (m->fixcons)
      for (YFIXLOC *loc = m->fixcons->locs; loc; loc = loc->next) shift_fixloc(loc, cx, cy);
  // The callback gets the offset that was subtracted, so it can shift its own data the same way.
  if (!Ystructure_abortG && callback) callback(version, cx, cy);
}

void Ystructure_center_models(YSTRUCTURE_CENTER_FUNC callback) {
  if (!model_treeG) return;
  // The argument 1 starts the walk and 0 continues it. The walk has no cursor of its own here, so
  // the callback must not enumerate or change the model tree.
  for (void *d = Yrbtree_enumerate(model_treeG, 1); d; d = Yrbtree_enumerate(model_treeG, 0)) {
    YMODEL *model = static_cast<YMODEL *>(d);
    for (int v = 0; v < model->numversions; v++)
      Ystructure_center_version(Ystructure_version(model, v), callback);
  }
}
