// Quad trees of a GDS structure's shapes, placed through its references to
// a chosen depth, one tree per layer-map entry, and the queries over them:
// shapes in an area, texts of a string, shapes of one layer over another.
// The library keeps the tree of the structure last searched (the structure
// of interest) until a search of another structure or depth, or an edit of
// a structure it shows.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "gds_query.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yquad.h"
#include "yrbtree.h"
#include "ytile.h"

namespace {

// Every tree alive, so that releasing or editing a structure reaches them.
std::vector<gds_qtree *> live_treesS;

gds_element *copy_element(const gds_element *e, const double *x, const double *y, int count) {
  gds_element *c = gds_copy_alloc(e);
  c->flags = e->flags & (GDS_PATHTYPE_MASK | GDS_HAS_TEXT_ATTRIBUTES | GDS_BEGIN_EXTENSION | GDS_END_EXTENSION);
  gds_element_points(c, count);
  for (int i = 1; i <= count; ++i) c->points.x[i] = gds_point_unit(x[i]), c->points.y[i] = gds_point_unit(y[i]);
  if (e->flags & GDS_BEGIN_EXTENSION) c->points.x[0] = e->points.x[0];
  if (e->flags & GDS_END_EXTENSION) c->points.y[0] = e->points.y[0];
  if (e->kind == GDS_PATH) c->width = e->width;
  if (e->kind == GDS_TEXT) {
    if (e->flags & GDS_HAS_TEXT_ATTRIBUTES) {
      gds_text_attributes *a = gds_text_attributes_alloc();
      *a = *e->attributes;
      a->string = e->attributes->string ? gds_clone(e->attributes->string) : nullptr;
      c->attributes = a;
    } else {
      c->text = e->text ? gds_clone(e->text) : nullptr;
    }
  }
  gds_shape_flags(c);
  return c;
}

// A coordinate placed by a right-angle transform with a whole offset: a
// sum of whole numbers, exact, so the rounding of a placed point changes
// nothing and only the hold to the 32-bit range is left.
int whole_placed(long v) { return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX)); }

// The key of a placed shape: the box of its points as a copy holds them,
// grown by half the width for a path.  The points are the element's own
// (x null) placed by the transform (null: as they lie).  A transform that
// only turns by right angles and mirrors takes each coordinate from one
// coordinate of the element, monotonically, rounding included: the box's
// two corners placed give the placed box.
YRECT key_of(const gds_element *e, const gds_xform *xform) {
  YRECT r{0, 0, 0, 0};
  if (e->count >= 1 && gds_has_points(e)) {
    auto unit = [](double v) { return std::fabs(v) == 1; };
    bool right_angles = xform && ((xform->m12 == 0 && xform->m21 == 0 && unit(xform->m11) && unit(xform->m22)) ||
                                  (xform->m11 == 0 && xform->m22 == 0 && unit(xform->m12) && unit(xform->m21)));
    int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
    auto take = [&](int px, int py) {
      double point[2] = {double(px), double(py)}, placed[2] = {point[0], point[1]};
      if (xform) gds_xform_point(point, xform, placed);
      int qx = gds_point_unit(placed[0]), qy = gds_point_unit(placed[1]);
      x1 = std::min(x1, qx), x2 = std::max(x2, qx), y1 = std::min(y1, qy), y2 = std::max(y2, qy);
    };
    auto whole = [](double v) { return std::fabs(v) < 1e15 && v == std::trunc(v); };
    YRECT own;
    if (right_angles) gds_obj_bbox(e, &own);
    if (right_angles && whole(xform->m31) && whole(xform->m32)) {
      long a11 = long(xform->m11), a21 = long(xform->m21), a12 = long(xform->m12), a22 = long(xform->m22);
      long ox = long(xform->m31), oy = long(xform->m32);
      long ux = a11 * long(own.x1) + a21 * long(own.y1) + ox, vx = a11 * long(own.x2) + a21 * long(own.y2) + ox;
      long uy = a12 * long(own.x1) + a22 * long(own.y1) + oy, vy = a12 * long(own.x2) + a22 * long(own.y2) + oy;
      x1 = whole_placed(std::min(ux, vx)), x2 = whole_placed(std::max(ux, vx));
      y1 = whole_placed(std::min(uy, vy)), y2 = whole_placed(std::max(uy, vy));
    } else if (right_angles) {
      take(static_cast<int>(own.x1), static_cast<int>(own.y1));
      take(static_cast<int>(own.x2), static_cast<int>(own.y2));
    } else {
      gds_points p(e);
      for (int i = 1; i <= e->count; ++i) take(p.x[i], p.y[i]);
    }
    r = YRECT{double(x1), double(y1), double(x2), double(y2)};
  }
  if (e->kind == GDS_PATH) {
    int grow = e->width / 2;
    r.x1 -= grow, r.y1 -= grow, r.x2 += grow, r.y2 += grow;
  }
  return r;
}

}  // namespace

// The shapes of a tree as the walk placed them: each entry of a quad holds
// the element and, in its tag, the transform that placed it.  The copy a
// query describes is made when it is first asked for, so that a tree of
// millions of shapes is built without copying them; the entry then holds
// the copy.
namespace {

constexpr int kOwnPoints = -1;  // tag: the element's own points, as they lie
constexpr int kMade = -2;       // tag: the entry holds its copy
                                // (other tags: the index of its transform)

// Records kept in place in large blocks of the heap: ten million of them
// grow without a vector's copies or a deque's small blocks.
template <class T>
struct Blocks {
  static constexpr size_t kBlock = 4096;
  std::vector<T *> blocks;
  size_t count = 0;
  Blocks() = default;
  Blocks(const Blocks &) = delete;
  Blocks &operator=(const Blocks &) = delete;
  ~Blocks() {
    for (T *b : blocks) Ymalloc_free(b);
  }
  T &operator[](size_t i) { return blocks[i / kBlock][i % kBlock]; }
  T &back() { return (*this)[count - 1]; }
  bool empty() const { return count == 0; }
  void push_back(const T &value) {
    if (count % kBlock == 0) blocks.push_back(YMALLOC(kBlock, T));
    blocks[count / kBlock][count % kBlock] = value;
    ++count;
  }
};

}  // namespace

struct gds_placed_store {
  Blocks<gds_xform> xforms;
  std::vector<gds_element *> made;  // the copies made, released with the tree
};

namespace {

// The shapes of one instance share its transform.
int xform_index(gds_placed_store *store, const gds_xform *x) {
  if (!x) return kOwnPoints;
  if (store->xforms.empty() || memcmp(&store->xforms.back(), x, sizeof *x)) store->xforms.push_back(*x);
  return static_cast<int>(store->xforms.count) - 1;
}

// The copy of a placed shape, with the points the walk gave it.
gds_element *shape_copy(gds_placed_store *store, YQUADITEM *item) {
  auto *e = static_cast<gds_element *>(item->data);
  if (item->tag == kMade) return e;
  gds_points p(e);
  int count = p.x ? e->count : 0;
  static std::vector<double> x, y;  // one copy at a time
  x.resize(count + 1), y.resize(count + 1);
  for (int i = 1; i <= count; ++i) {
    double point[2] = {double(p.x[i]), double(p.y[i])}, placed[2] = {point[0], point[1]};
    if (item->tag >= 0) gds_xform_point(point, &store->xforms[item->tag], placed);
    x[i] = placed[0], y[i] = placed[1];
  }
  gds_element *c = copy_element(e, x.data(), y.data(), count);
  store->made.push_back(c);
  item->data = c, item->tag = kMade;
  return c;
}

gds_element *item_copy(gds_qtree *tree, YQUADITEM *item) { return shape_copy(tree->placed, item); }

void add_copy(void *context, gds_structure *, gds_element *e, double *, double *, int, int depth) {
  auto *tree = static_cast<gds_qtree *>(context);
  if (tree->depth >= 0 && depth > tree->depth) return;
  if (e->entry < 1 || e->entry > tree->layer_count) {
    Ymessage_print2(YMSG_ERROR, "gds_traverse_qtree", "Layer out of bounds:%d\n", e->entry);
    return;
  }
  const gds_xform *xform = gdS->walk_xform;
  YRECT key = key_of(e, xform);
  Yquad_add(tree->quads[e->entry], &key, e)->tag = xform_index(tree->placed, xform);
}

// Every shape of the tree made a copy: its structures are about to change.
void copy_all(gds_qtree *tree) {
  if (!tree->placed) return;
  const YRECT all{-1e300, -1e300, 1e300, 1e300};
  auto copy = [](YQUADITEM *item, YRECT *, void *store) { shape_copy(static_cast<gds_placed_store *>(store), item); };
  for (int i = 1; i <= tree->layer_count; ++i) Yquad_enumerate_callback(tree->quads[i], &all, copy, tree->placed);
}

void free_text_hashes(gds_qtree *tree) {
  if (!tree->text_hashes) return;
  for (int i = 1; i <= tree->layer_count; ++i)
    if (tree->text_hashes[i]) Yhash_free(tree->text_hashes[i]), tree->text_hashes[i] = nullptr;
}

bool structure_filed(const gds_structure *s) {
  if (!s || !gdS || !gdS->structures) return false;
  return gds_find_struct(s->name) == s;
}

void drop_object_ids() {
  if (gdS && gdS->object_ids) Yhash_free(gdS->object_ids), gdS->object_ids = nullptr;
}

// 1 when `target` is `from` or is placed somewhere below it.
bool reaches(gds_structure *from, gds_structure *target, std::vector<gds_structure *> &seen) {
  if (from == target) return true;
  if (std::find(seen.begin(), seen.end(), from) != seen.end()) return false;
  seen.push_back(from);
  for (gds_element *e = from->first; e; e = e->next)
    if ((e->kind == GDS_SREF || e->kind == GDS_AREF) && e->reference && e->reference->name)
      if (gds_structure *child = gds_find_struct(e->reference->name); child && reaches(child, target, seen))
        return true;
  return false;
}

bool is_gds_tree(const gds_qtree *tree) { return tree->quads && !tree->tiles && !tree->routing; }

// The area as a closed box; the shapes lie on whole units, so a fractional
// side moves inward to the last whole unit inside.
gds_element area_boundary(const double area[4], int *x, int *y) {
  int x1 = gds_point_unit(std::ceil(area[0])), y1 = gds_point_unit(std::ceil(area[1]));
  int x2 = gds_point_unit(std::floor(area[2])), y2 = gds_point_unit(std::floor(area[3]));
  const int xs[6] = {0, x1, x1, x2, x2, x1};
  const int ys[6] = {0, y1, y2, y2, y1, y1};
  memcpy(x, xs, sizeof xs);
  memcpy(y, ys, sizeof ys);
  gds_element box{};
  box.kind = GDS_BOUNDARY;
  box.flags = GDS_CLOSED | GDS_MANHATTAN;
  box.count = 5;
  box.points.x = x;
  box.points.y = y;
  return box;
}

bool kind_passes(const unsigned *filter, int kind) {
  return !filter || (kind >= 0 && (filter[kind / 32] >> (kind % 32)) & 1u);
}

void list_layer(Tcl_Interp *interp, gds_qtree *tree, int index, const double area[4], const unsigned *filter,
                int flags) {
  if (flags & GDS_OUT_VISIBLE) {
    gds_layer_entry *entry = gds_index2gds(index);
    if (!entry || !entry->visible) return;
  }
  int x[6], y[6];
  gds_element box = area_boundary(area, x, y);
  YRECT window{area[0], area[1], area[2], area[3]};
  std::vector<gds_element *> kept;
  YQUAD *quad = tree->quads[index];
  for (YQUADITEM *item = Yquad_enumerate(quad, &window, nullptr); item; item = Yquad_enumerate(quad, &window, item)) {
    if (!kind_passes(filter, static_cast<gds_element *>(item->data)->kind)) continue;
    gds_element *c = item_copy(tree, item);
    if (gds_obj_intersect(c, &box)) kept.push_back(c);
  }
  Tcl_DString work;
  Tcl_DStringInit(&work);
  for (gds_element *c : kept) gds_out_obj(interp, c, &work, flags);
  Tcl_DStringFree(&work);
}

// The layer-map entry index of a layer text (created when new), or 0.
int layer_index(const char *text) {
  int layer = 0, datatype = 0;
  if (!text || !parse_layer_datatype(text, &layer, &datatype)) return 0;
  return gds_layertype(layer, datatype)->index;
}

}  // namespace

gds_qtree *gds_build_qtree(gds_structure *structure, int depth) {
  gds_library *lib = gds_init();
  auto *tree = static_cast<gds_qtree *>(Ymalloc_calloc(1, sizeof(gds_qtree)));
  tree->depth = depth;
  tree->structure = structure;
  tree->layer_count = lib->entry_count;
  tree->quads = static_cast<YQUAD **>(Ymalloc_calloc(tree->layer_count + 1, sizeof(YQUAD *)));
  tree->text_hashes = static_cast<YHASH **>(Ymalloc_calloc(tree->layer_count + 1, sizeof(YHASH *)));
  for (int i = 1; i <= tree->layer_count; ++i) tree->quads[i] = Yquad_init(4096, 17592186044416.0);  // 2^44
  tree->placed = new gds_placed_store;
  live_treesS.push_back(tree);
  gds_traverse_struct_transforms(structure, tree, add_copy);
  return tree;
}

void gds_free_qtree(gds_qtree *tree) {
  if (!tree) return;
  live_treesS.erase(std::remove(live_treesS.begin(), live_treesS.end(), tree), live_treesS.end());
  if (gdS && gdS->query == tree) gdS->query = nullptr, drop_object_ids();
  if (tree->quads) {
    for (int i = 1; i <= tree->layer_count; ++i)
      if (tree->quads[i]) Yquad_free(tree->quads[i], nullptr);
    gds_free(tree->quads);
  }
  if (tree->placed) {
    for (gds_element *c : tree->placed->made) gds_element_release(c);
    delete tree->placed;
  }
  free_text_hashes(tree);
  gds_free(tree->text_hashes);
  if (tree->tiles) {
    auto **planes = static_cast<YTILEPLANE **>(tree->tiles);
    for (int i = 1; i <= tree->layer_count; ++i)
      if (planes[i]) Ytile_free(planes[i]);
    gds_free(planes);
  }
  // A structure taken out of the library while the tree held it.
  if (tree->structure && !structure_filed(tree->structure)) gds_free_struct(tree->structure);
  gds_free(tree);
}

gds_element *gds_qtree_copy(gds_qtree *tree, YQUADITEM *item) { return item_copy(tree, item); }

void gds_free_edit_quadtree() {
  if (gdS && gdS->query) gds_free_qtree(gdS->query);
}

void gds_structure_edited(gds_structure *s) {
  if (!gdS || !s) return;
  drop_object_ids();
  for (gds_qtree *tree : live_treesS)
    if (tree->structure == s) free_text_hashes(tree);
  if (gdS->query && gdS->query->structure) {
    std::vector<gds_structure *> seen;
    if (reaches(gdS->query->structure, s, seen)) gds_free_edit_quadtree();
  }
  // The trees kept beside it hold on to their shapes as they were.
  for (gds_qtree *tree : live_treesS) {
    std::vector<gds_structure *> seen;
    if (tree->structure && reaches(tree->structure, s, seen)) copy_all(tree);
  }
}

void gds_forget_structure(gds_structure *s) {
  if (gdS && gdS->query && gdS->query->structure == s) gds_free_edit_quadtree();
  for (gds_qtree *tree : live_treesS)
    if (tree->structure == s) tree->structure = nullptr;
}

gds_element *gds_object_of_id(long id) {
  auto *e = reinterpret_cast<gds_element *>(id);
  if (!gdS || !gdS->object_ids || !Yhash_find(gdS->object_ids, e)) {
    Ymessage_print2(YMSG_ERROR, "gds_object", "No object has the ID %ld.\n", id);
    return nullptr;
  }
  return e;
}

void gds_find_objects(Tcl_Interp *interp, gds_structure *structure, const double area[4], const unsigned *filter,
                      int flags, int depth, int layer) {
  gds_library *lib = gds_init();
  if (structure && lib->query &&
      (structure != lib->current_structure || lib->query->structure != structure || lib->query->depth != depth))
    gds_free_edit_quadtree();
  if (!lib->query) {
    drop_object_ids();
    if (!structure) {
      Ymessage_print2(YMSG_ERROR, "gds_find_objects", "Structure of interest has not been set.\n");
      return;
    }
    lib->query = gds_build_qtree(structure, depth);
    lib->current_structure = structure;
  }
  gds_qtree *tree = lib->query;
  for (int i = 1; i <= tree->layer_count; ++i)
    if (layer == 0 || layer == i) list_layer(interp, tree, i, area, filter, flags);
}

void gds_enumerate_qtree(Tcl_Interp *interp, gds_qtree *tree, const char *layer_text, const double area[4],
                         int flags, const unsigned *filter) {
  if (!is_gds_tree(tree)) return;  // the tile pictures of model and routing objects list elsewhere
  int index = layer_index(layer_text);
  if (index >= 1 && index <= tree->layer_count) list_layer(interp, tree, index, area, filter, flags);
}

void gds_dump_qtree(Tcl_Interp *interp, gds_qtree *tree, const double area[4], int flags) {
  if (!is_gds_tree(tree)) return;
  for (int i = 1; i <= tree->layer_count; ++i) list_layer(interp, tree, i, area, nullptr, flags);
}

void gds_find_qtree(Tcl_Interp *interp, gds_qtree *tree, const char *layer_text, const char *text, int flags) {
  int index = layer_index(layer_text);
  if (!is_gds_tree(tree) || index < 1 || index > tree->layer_count || !tree->structure) return;
  Tcl_DString work;
  Tcl_DStringInit(&work);
  YHASH *&hash = tree->text_hashes[index];
  if (!hash) {
    hash = Yhash_init(64);
    hash->flags &= ~YHASH_UNIQUE;
    for (gds_element *e = tree->structure->first; e; e = e->next) {
      if (e->kind != GDS_TEXT) continue;
      const char *s = gds_element_string(e);
      if (!s) continue;
      Yhash_insert(hash, s, e);
      if (!strcmp(s, text)) gds_out_obj(interp, e, &work, flags);
    }
  } else {
    for (void *e = Yhash_find(hash, text); e; e = Yhash_find_again(hash, text))
      gds_out_obj(interp, static_cast<gds_element *>(e), &work, flags);
  }
  Tcl_DStringFree(&work);
}

void gds_intersect_qtree(Tcl_Interp *interp, gds_qtree *tree, const char *layer_text1, const char *layer_text2,
                         int both, int flags) {
  int first = layer_index(layer_text1), second = layer_index(layer_text2);
  if (!is_gds_tree(tree) || first < 1 || first > tree->layer_count || second < 1 || second > tree->layer_count)
    return;
  // The first layer's copies, then for each its partners on the second
  // (two enumerations of one tree cannot run at once).
  std::vector<YQUADITEM *> firsts;
  YRECT all{-17592186044416.0, -17592186044416.0, 17592186044416.0, 17592186044416.0};
  YQUAD *a = tree->quads[first], *b = tree->quads[second];
  for (YQUADITEM *item = Yquad_enumerate(a, &all, nullptr); item; item = Yquad_enumerate(a, &all, item))
    firsts.push_back(item);
  Tcl_DString work;
  Tcl_DStringInit(&work);
  for (YQUADITEM *f : firsts) {
    YRECT key = f->box;
    bool described = false;
    for (YQUADITEM *item = Yquad_enumerate(b, &key, nullptr); item; item = Yquad_enumerate(b, &key, item)) {
      if (!described) gds_out_obj(interp, item_copy(tree, f), &work, flags), described = true;
      if (!both) {
        Yquad_free_qenum(b, item);
        break;
      }
      gds_out_obj(interp, item_copy(tree, item), &work, flags);
    }
  }
  Tcl_DStringFree(&work);
}
