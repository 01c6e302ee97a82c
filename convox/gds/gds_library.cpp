// The GDS library: its creation, units and dates, the builder operations
// the readers call element by element, the layer-map entries with their
// basic lookups, and the release of structures and elements.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gds.h"
#include "pictrel.h"
#include "rules.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yscale.h"
#include "ystructure.h"

// Builds the in-memory library that gdS points to, and takes it apart again. A reader opens a
// structure with gds_struct, opens an element, feeds the setters and points, then calls
// gds_end_obj; the setters reach their target through current_element and do nothing while it is
// null. Layer lookups leave their result in current_entry, which gds_end_obj stamps on the
// element, so the lookup has to come between opening and ending it. Elements and their side
// records come from zero-filled pools and short point vectors from lists by size, and releasing a
// structure hands them back there for reuse.
extern unsigned umodeG;
extern unsigned bmodeG;

// Null until gds_init makes the library. gds_free_all keeps the object and drops its structure
// tree, so code that needs the tree tests both pointers or goes through gds_init.
gds_library *gdS = nullptr;

namespace {

constexpr double kEmptyLow = 8796093022208.0;  // 2^43

struct BuiltinName {
  const char *name;
  int attribute;
};
// Read in both directions: gds_init enters the names in property_names, where gds_property_value
// looks texts up, and gds_property_name searches the array by number.
constexpr BuiltinName kBuiltins[] = {
    {"ICUNEQUIV_WIRE", 1}, {"ICSQUAREFLUSH", 2}, {"ICPIN", 3},       {"ICPINTYPE", 4},         {"ICPORT", 5},
    {"ICKEEPOUT", 6},      {"ICOPTIONAL", 7},    {"ICINSTNAME", 8}, {"ICWIRE_NETNAME", 125},
};

// Standard colour numbers the entries take in turn.
constexpr int kColourCycle[] = {4, 2, 5, 7, 8, 9, 11, 10, 12, 13, 14, 15, 16, 17, 20};

// The name is the whole key, so a search key needs no other field set. A structure must be out of
// the tree while its name changes or is freed, or later searches would take the wrong branch.
int compare_structures(const void *a, const void *b) {
  return strcmp(static_cast<const gds_structure *>(a)->name, static_cast<const gds_structure *>(b)->name);
}

// Layer first, then datatype; this is the order in which enumerating the layer map yields entries.
// Comparing instead of subtracting keeps extreme values from overflowing.
int compare_entries(const void *a, const void *b) {
  auto *p = static_cast<const gds_layer_entry *>(a);
  auto *q = static_cast<const gds_layer_entry *>(b);
  if (p->layer != q->layer) return p->layer < q->layer ? -1 : 1;
  if (p->datatype != q->datatype) return p->datatype < q->datatype ? -1 : 1;
  return 0;
}

// Both halves pass through unsigned, so a negative datatype cannot spread its sign bits over the
// layer half. Layer 1 with datatype 2 gives 0x100000002.
unsigned long long layer_pair(int layer, int datatype) {
  return static_cast<unsigned long long>(static_cast<unsigned>(layer)) << 32 | static_cast<unsigned>(datatype);
}

// Hands out a zeroed record, a recycled one before a new one. The pool's size must be set before
// the first call, and be no less than a pointer, because a free record keeps the list link in its
// first bytes.
void *pool_get(gds_pool &pool) {
  if (pool.free) {
    void *record = pool.free;
    pool.free = *static_cast<void **>(record);
    // Wipes the link and the former contents; callers set just the fields that differ from zero,
    // and new_element counts on next, box and flags being clear.
    memset(record, 0, pool.size);
    return record;
  }
  if (!pool.block || pool.block_end - pool.block < pool.size) {
    constexpr long kRecords = 4096;
    pool.block = static_cast<char *>(Ymalloc_calloc(kRecords, pool.size));
    pool.block_end = pool.block + kRecords * pool.size;
  }
  void *record = pool.block;
  pool.block += pool.size;
  return record;
}

// The link overwrites the start of the record, so whatever is still needed from it must be read
// before this call. Blocks are not given back to the heap; their records wait here.
void pool_put(gds_pool &pool, void *record) {
  *static_cast<void **>(record) = pool.free;
  pool.free = record;
}

template <class T>
T *pool_new(gds_pool &pool) {
  return static_cast<T *>(pool_get(pool));
}

// Point vectors: the small ones (the most of a stream) are cut from large
// blocks and kept on free lists by size; larger ones come from the heap.
// A vector holds an even number of coordinates (x and y, slot 0 included),
// so each is 8-byte aligned and has room for the free list's link.
constexpr int kSmallVector = 64;  // coordinates
// The index into free is the number of coordinates, so a vector taken from a list has exactly the
// length asked for.
struct PointStore {
  int *free[kSmallVector + 1] = {};
  char *block = nullptr, *block_end = nullptr;
};
PointStore pointsS;

// The contents are not cleared: a recycled vector still holds old coordinates and a link. Five
// points need 2 * (5 + 1) = 12 coordinates, 48 bytes with a 4-byte int, and so come from list 12.
int *points_new(int coordinates) {
  long bytes = static_cast<long>(sizeof(int)) * coordinates;
  if (coordinates > kSmallVector) return static_cast<int *>(Ymalloc_malloc(bytes));
  if (int *v = pointsS.free[coordinates]) {
    // The next vector's address lies in the ints themselves; memcpy moves it without reading an
    // int array through a pointer of another type.
    memcpy(&pointsS.free[coordinates], v, sizeof(int *));
    return v;
  }
  // When the rest of a block is too short for the request it is left unused and a new block
  // begins.
  if (!pointsS.block || pointsS.block_end - pointsS.block < bytes) {
    constexpr long kBlock = 1 << 20;
    pointsS.block = static_cast<char *>(Ymalloc_malloc(kBlock));
    pointsS.block_end = pointsS.block + kBlock;
  }
  auto *v = reinterpret_cast<int *>(pointsS.block);
  pointsS.block += bytes;
  return v;
}

// The count must be the one given to points_new, for it decides between heap and list and picks
// the list. A wrong count would later hand out a vector of the wrong length.
void points_free(int *v, int coordinates) {
  if (!v) return;
  if (coordinates > kSmallVector) {
    Ymalloc_free(v);
    return;
  }
  memcpy(v, &pointsS.free[coordinates], sizeof(int *));
  pointsS.free[coordinates] = v;
}

// An element's point list released (a box holds none): it has no points.
void free_points(gds_element *e) {
  // The vector's length is worked out again from count, so count must not change between
  // allocating the points and releasing them. The box mark is tested first because a box keeps
  // corners in place of a list.
  if (!e->box && e->points.x) points_free(e->points.x, 2 * (e->count + 1));
  e->box = 0;
  e->points = {};
}

// The box kind of five points (1-based) that go round an axis-parallel
// rectangle of some area back to the first; 0 for any other points.
int box_kind(const int *x, const int *y, int count) {
  // Equal x or equal y at points 1 and 3, the opposite corners, means a rectangle without area,
  // which is refused.
  if (count != 5 || x[5] != x[1] || y[5] != y[1] || x[3] == x[1] || y[3] == y[1]) return 0;
  // First side along x: (0,0) (4,0) (4,2) (0,2) (0,0) passes, as x2 = x3 = 4, y2 = y1 = 0, x4 = x1
  // = 0 and y4 = y3 = 2. The next test takes the same rectangle walked the other way, (0,0) (0,2)
  // (4,2) (4,0) (0,0).
  if (x[2] == x[3] && y[2] == y[1] && x[4] == x[1] && y[4] == y[3]) return GDS_BOX_ALONG_X;
  if (x[2] == x[1] && y[2] == y[3] && x[4] == x[3] && y[4] == y[1]) return GDS_BOX_ALONG_Y;
  return 0;
}

// The element the builder works on, none while a structure is ignored.
gds_element *current() { return gdS ? gdS->current_element : nullptr; }

// Appends a zeroed element to the open structure and makes it current. Returns null when no
// structure is open or the present one is ignored, so callers must test the result.
gds_element *new_element(int kind) {
  gds_library *lib = gds_init();
  gds_structure *s = lib->current_structure;
  if (!s || (umodeG & GDS_UMODE_IGNORE_STRUCT)) {
    // Without this the setters that follow would alter the element before the one being skipped.
    lib->current_element = nullptr;
    return nullptr;
  }
  auto *e = pool_new<gds_element>(lib->element_pool);
  e->kind = static_cast<unsigned char>(kind);
  e->structure = s;
  if (s->last) s->last->next = e;
  else s->first = e;
  s->last = e;
  lib->current_element = e;
  // A property value that arrives before any attribute number of this element must not land on the
  // previous element's property.
  lib->current_property = nullptr;
  return e;
}

// Moves a text from a bare string to a full attribute record the first time an attribute is set.
// The flag tells which member holds the string, so it must change together with the pointer; the
// string itself moves over without being copied.
gds_text_attributes *text_attributes(gds_element *e) {
  if (!(e->flags & GDS_HAS_TEXT_ATTRIBUTES)) {
    char *text = e->text;
    auto *a = pool_new<gds_text_attributes>(gdS->text_pool);
    a->magnification = -1.0;
    a->presentation = -1;
    a->string = text;
    e->attributes = a;
    e->flags |= GDS_HAS_TEXT_ATTRIBUTES;
  }
  return e->attributes;
}

// Frees what the element owns, then the element. It does not mend the structure's chain: the
// caller unlinks the element first, or is discarding the whole chain.
void release_element(gds_element *e) {
  gds_library *lib = gdS;
  // An identity handed out for it no longer leads anywhere.
  if (lib->object_ids) Yhash_delete(lib->object_ids, e);
  if (e->kind == GDS_SREF || e->kind == GDS_AREF) {
    if (e->reference) {
      gds_free(e->reference->name);
      gds_free(e->reference->instance);
      pool_put(lib->reference_pool, e->reference);
    }
  } else if (e->kind == GDS_TEXT) {
    if (e->flags & GDS_HAS_TEXT_ATTRIBUTES) {
      gds_free(e->attributes->string);
      pool_put(lib->text_pool, e->attributes);
    } else {
      gds_free(e->text);
    }
  }
  if (e->has_properties) {
    // The result is used without a test, so has_properties may be set only together with an entry
    // in the map, as gds_property_attr does.
    auto found = lib->element_properties.find(e);
    for (gds_property *p = found->second, *next; p; p = next) {
      next = p->next;
      gds_free(p->value);
      pool_put(lib->property_pool, p);
    }
    lib->element_properties.erase(found);
  }
  // Must come before pool_put, whose link may overwrite fields that free_points reads.
  free_points(e);
  // A copy goes back as the whole gds_copy it sits in, by the element's own address; this relies
  // on element being at the start of gds_copy, as does the cast in gds_element_source.
  pool_put(e->copy ? lib->copy_pool : lib->element_pool, e);
}

// Leaves the structure tree alone, so the caller removes the structure from it beforehand or drops
// the tree afterwards.
void release_structure(void *data) {
  auto *s = static_cast<gds_structure *>(data);
  gds_structure_edited(s);
  gds_forget_structure(s);
  for (gds_element *e = s->first, *next; e; e = next) {
    // Read now because releasing e writes the pool's link over its first bytes.
    next = e->next;
    release_element(e);
  }
  if (gdS->current_structure == s) gdS->current_structure = nullptr, gdS->current_element = nullptr;
  gds_free(s->name);
  gds_free(s);
}

}  // namespace

static_assert(sizeof(gds_element) == 48, "elements are kept small");

// The copy starts with no points, flags, text, reference or properties: just the kind, structure
// and layer fields are carried over, and the caller supplies the rest.
gds_element *gds_copy_alloc(const gds_element *source) {
  auto *c = pool_new<gds_copy>(gds_init()->copy_pool);
  // Resolving the source first keeps the chain one step long: a copy of a copy leads straight to
  // the original element.
  c->source = gds_element_source(source);
  gds_element *e = &c->element;
  e->copy = 1;
  e->structure = source->structure;
  e->entry = source->entry;
  e->kind = source->kind;
  e->layer = source->layer;
  e->datatype = source->datatype;
  return e;
}

gds_element *gds_element_source(const gds_element *e) {
  return e->copy ? reinterpret_cast<const gds_copy *>(e)->source : const_cast<gds_element *>(e);
}

// The mark on the element spares a map lookup for those without properties. The list returned
// still belongs to the library.
gds_property *gds_element_properties(const gds_element *e) {
  return e->has_properties ? gdS->element_properties.find(e)->second : nullptr;
}

gds_text_attributes *gds_text_attributes_alloc() {
  auto *a = pool_new<gds_text_attributes>(gds_init()->text_pool);
  a->magnification = -1.0;
  a->presentation = -1;
  return a;
}

// Replaces the point storage by one vector holding x and then y, each with slot 0 before the
// points. For count 5 that is 12 ints, with y beginning at index 6. Slots from 1 on are not set,
// and count must fit an unsigned short.
void gds_element_points(gds_element *e, int count) {
  free_points(e);
  e->count = static_cast<unsigned short>(count);
  e->points.x = points_new(2 * (count + 1));
  e->points.y = e->points.x + count + 1;
  e->points.x[0] = e->points.y[0] = 0;
}

// Swaps the point list for two opposite corners when the points form a box; on false the element
// is unchanged. Afterwards there is no list to index, and readers get the points through
// gds_points.
bool gds_keep_as_box(gds_element *e, const int *x, const int *y, int count) {
  // Extensions live in slot 0 of the point list, which a box does not have, so an element with
  // either extension keeps its list.
  int kind = e->kind == GDS_BOUNDARY && !(e->flags & (GDS_BEGIN_EXTENSION | GDS_END_EXTENSION))
                 ? box_kind(x, y, count) : 0;
  if (!kind) return false;
  // Taken before free_points because x and y may be the element's own list, as they are when
  // gds_end_obj calls.
  int corners[4] = {x[1], y[1], x[3], y[3]};
  free_points(e);
  memcpy(e->corners, corners, sizeof corners);
  e->box = static_cast<unsigned char>(kind);
  e->count = 5;
  e->flags |= GDS_CLOSED | GDS_MANHATTAN;
  return true;
}

// Gives one 1-based view of the points whichever way they are stored. For a box, x and y point
// into this object, so they must not be used after it is gone.
gds_points::gds_points(const gds_element *e) {
  if (!e->box) {
    x = e->points.x, y = e->points.y;
    return;
  }
  const int *c = e->corners;
  bool along_x = e->box == GDS_BOX_ALONG_X;
  // Rebuilds the walk box_kind recognised: corners 0, 0, 4, 2 along x give (0,0) (4,0) (4,2) (0,2)
  // (0,0), so direction and starting point survive.
  int xs[6] = {0, c[0], along_x ? c[2] : c[0], c[2], along_x ? c[0] : c[2], c[0]};
  int ys[6] = {0, c[1], along_x ? c[1] : c[3], c[3], along_x ? c[3] : c[1], c[1]};
  std::copy(xs, xs + 6, corners_x);
  std::copy(ys, ys + 6, corners_y);
  x = corners_x, y = corners_y;
}

// The element must already be out of its structure's chain, as gds_delete_placement arranges.
void gds_element_release(gds_element *e) { release_element(e); }

void gds_double_points::load(const gds_element *e) {
  x.clear();
  y.clear();
  gds_points p(e);
  if (!p.x) return;
  // Copies count + 1 values, slot 0 included, so indexes stay 1-based and the extensions come
  // along. An element without a list leaves both vectors empty.
  x.assign(p.x, p.x + e->count + 1);
  y.assign(p.y, p.y + e->count + 1);
}

// ---------------------------------------------------------------- library and units

void gds_free(void *pointer) {
  if (pointer) Ymalloc_free(pointer);
}

// The text must not be null. The caller owns the result and returns it with gds_free.
char *gds_clone(const char *text) {
  size_t n = strlen(text);
  char *copy = static_cast<char *>(Ymalloc_malloc(static_cast<long>(n) + 1));
  memcpy(copy, text, n + 1);
  return copy;
}

// Returns the library, making it at the first call. After gds_free_all the library is still there
// without a tree, and the tree is made anew here.
gds_library *gds_init() {
  if (gdS) {
    if (!gdS->structures) gdS->structures = Yrbtree_init(compare_structures);
    return gdS;
  }
  gds_library *lib = new gds_library;
  lib->boundary_depth = 1;
  // The sizes have to stand before any pool_get, which uses them both to cut records and to clear
  // them.
  lib->element_pool.size = sizeof(gds_element);
  lib->copy_pool.size = sizeof(gds_copy);
  lib->reference_pool.size = sizeof(gds_reference);
  lib->property_pool.size = sizeof(gds_property);
  lib->text_pool.size = sizeof(gds_text_attributes);
  lib->structures = Yrbtree_init(compare_structures);
  lib->property_names = Yhash_init(17);
  for (const BuiltinName &b : kBuiltins)
    Yhash_insert(lib->property_names, b.name, reinterpret_cast<void *>(static_cast<long>(b.attribute)));
  gdS = lib;
  return lib;
}

void gds_version(int release) { gds_init()->release = release; }

void gds_lib_time(time_t first, time_t second) {
  gds_library *lib = gds_init();
  lib->library_modified = first;
  lib->library_accessed = second;
}

// The dates wait here for the next gds_struct, which takes and clears them, so this call comes
// before it.
void gds_struct_time(time_t first, time_t second) {
  gds_library *lib = gds_init();
  lib->pending_created = first;
  lib->pending_modified = second;
}

void gds_scale_units(double user_units) {
  gds_library *lib = gds_init();
  lib->user_units = user_units;
  // Without a technology the design grid is one user unit: a stream whose
  // database unit is finer would be rounded to it, so the scale follows the
  // stream.  With a technology its grid holds and coarser steps are reported.
  if (!(user_units > 0)) return;
  // Design units per stream step: a user unit of 0.001 with scale 1 gives 0.001, too fine for the
  // grid, and the scale becomes round(1 / 0.001) = 1000. At scale 1000 the product is 1 and
  // nothing changes.
  double per_unit = Yscale_get() * user_units;
  // The small slack keeps a product that misses 1 by floating-point error from counting as finer.
  if (per_unit >= 1.0 - 1e-9) return;
  if (!Yrules_exist() && !model_treeG) {
    Yscale_set(std::round(1.0 / user_units), -1);
  } else {
    Ymessage_print2(YMSG_WARNING, "gds_scale_units",
                    "The stream's database unit is finer than the design grid: coordinates are rounded.\n");
  }
}

time_t gds_to_time(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  // Streams store either years since 1900 or the full year.
  t.tm_year = year >= 1900 ? year - 1900 : year;
  // struct tm counts months from 0, streams from 1.
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // Lets mktime work out daylight saving itself; the fields are taken as local time. It returns -1
  // for a time it cannot represent.
  t.tm_isdst = -1;
  return mktime(&t);
}

double gds_scale_input(double value) { return Yscale_in(value * (gdS ? gdS : gds_init())->user_units); }

// Goes from design units to whole stream units: 2500 at scale 1000 and user unit 0.01 gives 250.
// Adding 0.5 before floor rounds halves upwards, so -2.5 becomes -2.
double IC2GDS(double value) {
  return std::floor(value / Yscale_get() / (gdS ? gdS : gds_init())->user_units + 0.5);
}

// Cuts towards zero, -2.9 to -2, and holds values outside the range at its ends, since converting
// such a double directly is undefined.
int gds_to_int(double value) {
  // Written as a negated comparison so that NaN enters this branch too, where it becomes 0.
  if (!(value > -2147483648.0)) return value != value ? 0 : INT_MIN;
  if (value >= 2147483647.0) return INT_MAX;
  return static_cast<int>(std::trunc(value));
}


// ---------------------------------------------------------------- structures

gds_structure *gds_struct(char *name) {
  // Takes over name: a new structure keeps it, and a refused duplicate frees it, so the caller
  // must not use its pointer to free it again.
  gds_library *lib = gds_init();
  // Ignoring lasts for one structure; a duplicate met earlier must not silence this one.
  umodeG &= ~GDS_UMODE_IGNORE_STRUCT;
  lib->current_element = nullptr;
  gds_structure *old = gds_find_struct(name);
  if (old) {
    if (umodeG & GDS_UMODE_REPLACE) {
      if (!(umodeG & GDS_UMODE_QUIET))
        Ymessage_print2(YMSG_WARNING, "gds_struct", "Replacing gds struct:%s...\n", name);
      gds_structure_edited(old);
      // Removed while its name is still valid, because the tree finds it by name and
      // release_structure frees that name.
      Yrbtree_deleteItem(lib->structures, old, nullptr);
      release_structure(old);
    } else {
      if (!(umodeG & GDS_UMODE_QUIET))
        Ymessage_print2(YMSG_WARNING, "gds_struct", "Ignoring redundant gds struct:%s...\n", name);
      // new_element tests this bit and makes nothing, so the duplicate's elements are not appended
      // to the structure already there.
      umodeG |= GDS_UMODE_IGNORE_STRUCT;
      // The dates belonged to the ignored structure and would otherwise go to the next one.
      lib->pending_created = lib->pending_modified = 0;
      lib->current_structure = old;
      gds_free(name);
      return old;
    }
  }
  auto *s = static_cast<gds_structure *>(Ymalloc_calloc(1, sizeof(gds_structure)));
  s->name = name;
  s->created = lib->pending_created;
  s->modified = lib->pending_modified;
  lib->pending_created = lib->pending_modified = 0;
  Yrbtree_insert(lib->structures, s);
  lib->current_structure = s;
  return s;
}

// With no structure open, elements begun before the next gds_struct are dropped by new_element.
void gds_end_struct() {
  umodeG &= ~GDS_UMODE_IGNORE_STRUCT;
  if (gdS) gdS->current_element = nullptr, gdS->current_structure = nullptr;
}

// Returns null when there is no library or tree, and creates neither. The cast away from const
// serves the key alone; the comparison does not write to the name.
gds_structure *gds_find_struct(const char *name) {
  if (!gdS || !gdS->structures) return nullptr;
  gds_structure key{};
  key.name = const_cast<char *>(name);
  return static_cast<gds_structure *>(Yrbtree_search(gdS->structures, &key));
}

YRBTREE *gds_struct_tree() { return gds_init()->structures; }
const char *gds_struct_name(gds_structure *structure) { return structure->name; }
int gds_num_layers() { return gdS ? gdS->entry_count : 0; }

// ---------------------------------------------------------------- elements

void gds_boundary() { new_element(GDS_BOUNDARY); }

void gds_path() {
  if (gds_element *e = new_element(GDS_PATH)) e->flags &= ~GDS_PATHTYPE_MASK;
}

void gds_text() { new_element(GDS_TEXT); }

// Takes over name in either case: the reference record keeps it, or it is freed here when no
// element was made.
static void new_reference(int kind, char *name) {
  gds_element *e = new_element(kind);
  if (!e) {
    gds_free(name);
    return;
  }
  e->reference = pool_new<gds_reference>(gdS->reference_pool);
  e->reference->name = name;
}

void gds_sref(char *name) { new_reference(GDS_SREF, name); }
void gds_aref(char *name) { new_reference(GDS_AREF, name); }

// Finds the entry for a pair or creates it, and makes it current for gds_end_obj.
gds_layer_entry *gds_layertype(int layer, int datatype) {
  gds_library *lib = gds_init();
  // Every element asks, mostly for one of a few pairs: those asked lately
  // are kept by a hash of the pair, in front of the map.
  gds_layer_entry *&recent = lib->recent_entries[static_cast<unsigned>(layer * 31 + datatype) % 64];
  if (recent && recent->layer == layer && recent->datatype == datatype) return lib->current_entry = recent;
  gds_layer_entry *entry = gds_find_layertype(layer, datatype);
  if (!entry) {
    if (!lib->layer_map) lib->layer_map = Yrbtree_init(compare_entries);
    entry = static_cast<gds_layer_entry *>(Ymalloc_calloc(1, sizeof(gds_layer_entry)));
    // Indexes start at 1 and slot 0 of entries stays empty, as gds_index2gds expects.
    entry->index = ++lib->entry_count;
    entry->layer = layer;
    entry->datatype = datatype;
    entry->text_magnification = -1;
    entry->text_presentation = -1;
    entry->visible = 1;
    entry->output = 1;
    // The colours repeat after fifteen entries: index 1 takes the first of the cycle, and so does
    // index 16.
    entry->colour = gds_clone(gds_layer_defcolor(entry->index));
    // From capacity 0, index 1 makes room for 10 slots and index 10 for 28. The copy moves slots 0
    // to index - 1, which are those the old array had.
    if (entry->index >= lib->entry_capacity) {
      lib->entry_capacity = entry->index * 2 + 8;
      auto *grown = static_cast<gds_layer_entry **>(
          Ymalloc_calloc(lib->entry_capacity, sizeof(gds_layer_entry *)));
      if (lib->entries) memcpy(grown, lib->entries, sizeof(gds_layer_entry *) * entry->index);
      gds_free(lib->entries);
      lib->entries = grown;
    }
    lib->entries[entry->index] = entry;
    // The same entry now stands in the array, the tree and the pair map. Its layer and datatype
    // are the key of the last two, so they must not be changed afterwards.
    Yrbtree_insert(lib->layer_map, entry);
    lib->entries_by_pair.emplace(layer_pair(layer, datatype), entry);
  }
  recent = entry;
  lib->current_entry = entry;
  return entry;
}

void gds_pathtype(int type) {
  if (gds_element *e = current()) e->flags = (e->flags & ~GDS_PATHTYPE_MASK) | (type & GDS_PATHTYPE_MASK);
}

void gds_width(int width) {
  if (gds_element *e = current(); e && e->kind == GDS_PATH) e->width = width;
}

// The point list does not exist yet, so the value waits in the library until gds_pt_count writes
// it to slot 0; calls after that do not reach the points.
void gds_path_begin_ext(double value) {
  if (gds_element *e = current()) e->flags |= GDS_BEGIN_EXTENSION, gdS->pending_begin_extension = value;
}

void gds_path_end_ext(double value) {
  if (gds_element *e = current()) e->flags |= GDS_END_EXTENSION, gdS->pending_end_extension = value;
}

// Makes room for the points and starts the count read from zero, so it comes before gds_pt and
// gds_pt_run.
void gds_pt_count(int n) {
  gds_element *e = current();
  if (!e) return;
  if (n < 0) n = 0;
  // The element keeps its count in an unsigned short. Points past the limit are then reported by
  // gds_pt.
  if (n > 65535) n = 65535;
  gds_element_points(e, n);
  // Slot 0 holds the extensions.
  if (e->flags & GDS_BEGIN_EXTENSION) e->points.x[0] = gds_point_unit(gdS->pending_begin_extension);
  if (e->flags & GDS_END_EXTENSION) e->points.y[0] = gds_point_unit(gdS->pending_end_extension);
  gdS->points_read = 0;
}

// Expects design units, already scaled from the stream. Points fill slots 1 to count in order of
// arrival; a surplus one is reported and dropped.
void gds_pt(double x, double y) {
  gds_element *e = current();
  if (!e || !e->points.x) return;
  if (gdS->points_read >= e->count) {
    Ymessage_print2(YMSG_ERROR, "gds_pt", "Invalid number of points around line:%d\n", gds_line());
    return;
  }
  ++gdS->points_read;
  e->points.x[gdS->points_read] = gds_point_unit(x);
  e->points.y[gdS->points_read] = gds_point_unit(y);
}

namespace {

// Reads four bytes, highest first, as a two's complement number: FF FF FF FE is -2. Shifting as
// unsigned avoids moving a bit into the sign of an int.
int stream_int(const unsigned char *p) {
  return static_cast<int>(static_cast<unsigned>(p[0]) << 24 | static_cast<unsigned>(p[1]) << 16 |
                          static_cast<unsigned>(p[2]) << 8 | p[3]);
}

// The whole number k that turns every stream coordinate v into v k design
// units, the rounding of gds_scale_input included: the scale within 1e-12
// of it leaves v k less than 0.01 from the product for any 32-bit result.
// 0 when the scale is no whole number.
long whole_input_factor() {
  static double units = 0, scale = 0;  // those of the factor kept
  static long factor = 0;
  // Worked out again when either the user unit or the scale has changed since the last call.
  if (gdS->user_units != units || Yscale_get() != scale) {
    units = gdS->user_units, scale = Yscale_get();
    double f = units * scale, k = std::round(f);
    // User unit 0.001 at scale 1000 gives 1. User unit 0.0005 gives 0.5, which rounds to 1 but is
    // off by half, so the factor is 0. The cap of a million keeps a 32-bit coordinate times k far
    // inside a 64-bit long.
    factor = k >= 1 && k <= 1e6 && std::fabs(f - k) <= 1e-12 * k ? static_cast<long>(k) : 0;
  }
  return factor;
}

// Means something only where long is wider than int; the products tested here rely on that.
bool fits_int(long v) { return v >= INT_MIN && v <= INT_MAX; }

// count stream points at xy times k into x and y from slot 1; false when
// one leaves the 32-bit range.
bool whole_points(const unsigned char *xy, int count, long k, int *x, int *y) {
  // On false the points before the failing one are already written, so the caller has to fill the
  // arrays again from the start.
  for (int i = 1; i <= count; ++i, xy += 8) {
    long px = stream_int(xy) * k, py = stream_int(xy + 4) * k;
    if (!fits_int(px) || !fits_int(py)) return false;
    x[i] = static_cast<int>(px);
    y[i] = static_cast<int>(py);
  }
  return true;
}

}  // namespace

namespace {

// The element's layer entry, and the layer and datatype it names.
void take_entry(gds_element *e, const gds_layer_entry *entry) {
  // The element holds just the low eight bits of layer and datatype: layer 300 is kept as 44. The
  // full numbers are reached through the index, which has to fit a short.
  e->entry = static_cast<short>(entry->index);
  e->layer = static_cast<unsigned char>(entry->layer & 0xff);
  e->datatype = static_cast<unsigned char>(entry->datatype & 0xff);
}

// Stores count stream points into e after the points_read already there:
// straight as integers where the scale is whole, else as gds_pt scales them.
void store_stream_points(gds_element *e, const unsigned char *xy, int count) {
  long k = whole_input_factor();
  // Kept in a local for speed in the loop, and therefore written back before gds_pt, which
  // advances the shared counter, and read again after it.
  int read = gdS->points_read;
  for (int i = 0; i < count; ++i, xy += 8) {
    long x = stream_int(xy), y = stream_int(xy + 4);
    // A point beyond count also goes the slow way, so that gds_pt reports it.
    if (k && fits_int(x * k) && fits_int(y * k) && read < e->count) {
      ++read;
      e->points.x[read] = static_cast<int>(x * k);
      e->points.y[read] = static_cast<int>(y * k);
    } else {
      gdS->points_read = read;
      gds_pt(gds_scale_input(static_cast<double>(x)), gds_scale_input(static_cast<double>(y)));
      read = gdS->points_read;
    }
  }
  gdS->points_read = read;
}

}  // namespace

// Follows gds_pt_count and may be called repeatedly, each run going on where the last one stopped.
void gds_pt_run(const unsigned char *xy, int count) {
  gds_element *e = current();
  if (!e || !e->points.x) return;
  store_stream_points(e, xy, count);
}

// Does in one call what gds_boundary, gds_layertype, the points and gds_end_obj do step by step.
void gds_plain_boundary(int layer, int datatype, const unsigned char *xy, int count) {
  gds_element *e = new_element(GDS_BOUNDARY);
  // Asked for before the test of e, so the pair enters the layer map even when the boundary itself
  // is skipped.
  gds_layer_entry *entry = gds_layertype(layer, datatype);
  if (!e) return;
  take_entry(e, entry);
  // Mostly every point is a whole multiple of the stream unit, and mostly
  // the boundary is a box, made with no point list at all.
  long k = whole_input_factor();
  int x[6], y[6];
  // Evaluated in order: whole_points fills x and y before gds_keep_as_box reads them. The arrays
  // have six slots because the five points begin at 1, and the box sets its own shape flags.
  if (k && count == 5 && whole_points(xy, count, k, x, y) && gds_keep_as_box(e, x, y, count)) {
    gdS->points_read = count;
    return;
  }
  gds_pt_count(count);
  if (k && whole_points(xy, count, k, e->points.x, e->points.y)) gdS->points_read = count;
  else store_stream_points(e, xy, count);  // from the first point, as gds_pt scales them
  gds_shape_flags(e);
  // Scaling with rounding can also produce a box, so the stored points are tried once more.
  gds_keep_as_box(e, e->points.x, e->points.y, count);
}

void gds_text_presentation(const char *text) {
  if (gds_element *e = current(); e && e->kind == GDS_TEXT)
    text_attributes(e)->presentation = static_cast<short>(atoi(text));
}

void gds_text_strans(int bits) {
  if (gds_element *e = current(); e && e->kind == GDS_TEXT)
    text_attributes(e)->strans = static_cast<unsigned short>(bits);
}

void gds_text_magnification(double value) {
  if (gds_element *e = current(); e && e->kind == GDS_TEXT) text_attributes(e)->magnification = value;
}

void gds_text_angle(double degrees) {
  if (gds_element *e = current(); e && e->kind == GDS_TEXT) text_attributes(e)->angle = degrees;
}

void gds_string(char *text) {
  gds_element *e = current();
  if (!e || e->kind != GDS_TEXT) {
    gds_free(text);
    return;
  }
  // Refers to whichever member holds the string now. A second string for the same text replaces
  // and frees the first.
  char *&slot = (e->flags & GDS_HAS_TEXT_ATTRIBUTES) ? e->attributes->string : e->text;
  gds_free(slot);
  slot = text;
}

const char *gds_element_string(const gds_element *e) {
  return (e->flags & GDS_HAS_TEXT_ATTRIBUTES) ? e->attributes->string : e->text;
}

void gds_sref_trans(int bits) {
  if (gds_element *e = current(); e && e->reference) e->reference->strans = static_cast<unsigned>(bits) & 0xffff;
}

void gds_sref_angle(double degrees) {
  if (gds_element *e = current(); e && e->reference) e->reference->angle = degrees;
}

void gds_sref_colrow(int columns, int rows) {
  if (gds_element *e = current(); e && e->reference) e->reference->columns = columns, e->reference->rows = rows;
}

void gds_sref_mag(double magnification) {
  if (gds_element *e = current(); e && e->reference) e->reference->magnification = magnification;
}

void gds_property_attr(int number) {
  gds_element *e = current();
  if (!e) {
    // A value that follows is then ignored along with its attribute.
    if (gdS) gdS->current_property = nullptr;
    return;
  }
  auto *p = pool_new<gds_property>(gdS->property_pool);
  p->attribute = number;
  // Indexing the map creates a null head for the first property. The walk to the end keeps
  // properties in the order they were read.
  gds_property **tail = &gdS->element_properties[e];
  e->has_properties = 1;
  while (*tail) tail = &(*tail)->next;
  *tail = p;
  gdS->current_property = p;
}

void gds_property_value(const char *text) {
  if (!current() || !gdS->current_property) return;
  gds_property *p = gdS->current_property;
  if (p->value)
    Ymessage_print2(YMSG_WARNING, "gds_property_value", "We really do have two property strings???  Please report.\n");
  gds_free(p->value);
  p->value = nullptr;
  // A text that is itself one of the built-in names is not stored, and the value stays null.
  if (!Yhash_find(gdS->property_names, text)) p->value = gds_clone(text);
}

const char *gds_property_name(int attribute) {
  for (const BuiltinName &b : kBuiltins)
    if (b.attribute == attribute) return b.name;
  return nullptr;
}

void gds_shape_flags(gds_element *e) {
  e->flags &= static_cast<unsigned char>(~(GDS_CLOSED | GDS_MANHATTAN));
  gds_points p(e);
  // An element without a list counts as having no points: it ends up Manhattan but not closed. A
  // single point is both.
  const int n = p.x ? e->count : 0;
  if (n > 0 && p.x[1] == p.x[n] && p.y[1] == p.y[n]) e->flags |= GDS_CLOSED;
  e->flags |= GDS_MANHATTAN;
  // One step that changes x and y together is diagonal and settles the matter. The gap from last
  // point to first is not examined.
  for (int i = 1; i < n; ++i)
    if (p.x[i + 1] != p.x[i] && p.y[i + 1] != p.y[i]) {
      e->flags &= static_cast<unsigned char>(~GDS_MANHATTAN);
      break;
    }
}

// The element is finished: its shape flags are set now, whenever it came,
// so a shape added after the window was fitted draws as one read with the
// library.
void gds_end_obj() {
  gds_element *e = current();
  if (e && (e->kind == GDS_BOUNDARY || e->kind == GDS_PATH)) {
    gds_shape_flags(e);
    if (!e->box && e->points.x) gds_keep_as_box(e, e->points.x, e->points.y, e->count);
  }
  // The entry is the one gds_layertype returned last, whatever it was asked for, so another lookup
  // before this call would change the element's layer.
  if (!e || !gdS->current_entry) return;
  take_entry(e, gdS->current_entry);
}

// ---------------------------------------------------------------- layer map

const char *gds_layer_defcolor(int index) { return ICcolor_std(kColourCycle[((index - 1) % 15 + 15) % 15]); }

// Unlike gds_layertype it neither creates an entry nor changes the current one.
gds_layer_entry *gds_find_layertype(int layer, int datatype) {
  if (!gdS) return nullptr;
  auto found = gdS->entries_by_pair.find(layer_pair(layer, datatype));
  return found == gdS->entries_by_pair.end() ? nullptr : found->second;
}

gds_layer_entry *gds_index2gds(int index) {
  if (!gdS || index < 1 || index > gdS->entry_count) return nullptr;
  return gdS->entries[index];
}

int IC2GDS_layertype(int design_layer, int *layer, int *datatype) {
  // Limits the message about an empty layer map to ten times per run.
  static int empty_reports = 0;
  gds_library *lib = gds_init();
  if (lib->layer_map) {
    for (auto *e = static_cast<gds_layer_entry *>(Yrbtree_enumerate(lib->layer_map, 1)); e;
         e = static_cast<gds_layer_entry *>(Yrbtree_enumerate(lib->layer_map, 0))) {
      // When several entries map to the same design layer, the lowest layer and datatype win. With
      // no match the answer is layer 1, datatype 0 and a return of 1 instead of 0.
      if (e->design_layer == design_layer) {
        *layer = e->layer;
        *datatype = e->datatype;
        return 0;
      }
    }
  } else if (empty_reports++ < 10) {
    Ymessage_print2(YMSG_ERROR, "IC2GDS_layertype", "No gds layers have been defined.\n");
  }
  *layer = 1;
  *datatype = 0;
  return 1;
}

const char *gds_layer_name(int index) {
  gds_layer_entry *e = gds_index2gds(index);
  if (!e) {
    Ymessage_print2(YMSG_ERROR, "gds_layer_name", "Layer index %d is out of range.\n", index);
    return "unknown";
  }
  // An entry not tied to a design layer, or whose layer has no name, reads "undefined"; "unknown"
  // is kept for an index out of range.
  const char *name = e->design_layer > 0 ? Yreadpar_id2layer(e->design_layer) : nullptr;
  return name ? name : "undefined";
}

void gds_extract_gds_layers_from_ic() {
  int count = Yrules_exist() ? Yreadpar_numlayers() : 0;
  for (int id = 1; id <= count; ++id) {
    const char *text = Yreadpar_idlayer_gds2(id);
    int layer = 0, datatype = 0;
    if (!text || !*text || !parse_layer_datatype(text, &layer, &datatype)) continue;
    gds_layer_entry *e = gds_layertype(layer, datatype);
    // When two design layers name the same pair, the first id keeps it.
    if (e->design_layer == 0) e->design_layer = id;
    if (Yreadpar_id2type(id) & 0x1000) e->boundary_role = 1;
  }
}

// Takes a snapshot of the layer map in sorted order, counted from 1. Entries created later are
// missing from it until this runs again.
void gds_order_layers() {
  gds_library *lib = gds_init();
  gds_free(lib->ordered);
  lib->ordered = static_cast<gds_layer_entry **>(Ymalloc_calloc(lib->entry_count + 2, sizeof(gds_layer_entry *)));
  lib->ordered_count = 0;
  if (!lib->layer_map) return;
  for (auto *e = static_cast<gds_layer_entry *>(Yrbtree_enumerate(lib->layer_map, 1)); e;
       e = static_cast<gds_layer_entry *>(Yrbtree_enumerate(lib->layer_map, 0))) {
    lib->ordered[++lib->ordered_count] = e;
    e->order_position = lib->ordered_count;
  }
}

// ---------------------------------------------------------------- release

void gds_free_struct(gds_structure *structure) {
  if (!gdS || !structure) return;
  gds_structure_edited(structure);
  // Has to precede release_structure, which frees the name the tree searches by.
  Yrbtree_deleteItem(gdS->structures, structure, nullptr);
  release_structure(structure);
}

void gds_free_all() {
  if (!gdS || !gdS->structures) return;
  // The structures are listed first because the tree cannot be walked while the records it points
  // to are being freed.
  std::vector<gds_structure *> all;
  for (void *s = Yrbtree_enumerate(gdS->structures, 1); s; s = Yrbtree_enumerate(gdS->structures, 0))
    all.push_back(static_cast<gds_structure *>(s));
  for (gds_structure *s : all) release_structure(s);
  Yrbtree_free(gdS->structures, nullptr);
  // Null tells gds_init to build a new tree. The layer entries and the pools remain for the next
  // library read.
  gdS->structures = nullptr;
  gdS->current_structure = nullptr;
  gdS->current_element = nullptr;
}
