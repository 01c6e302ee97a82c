// Walks over a GDS structure and, through its SREF and AREF elements, over
// the structures they place, every point carried into the frame of the
// structure where the walk began.  A structure placed within itself,
// directly or through others, is reported once per walk and that placement
// passed over, so that every walk ends.
#include <algorithm>
#include <vector>

#include "gds_query.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// The structures being expanded, outermost first, and the ones already
// reported as placed within themselves during the present walk.
std::vector<gds_structure *> walk_pathS;
std::vector<gds_structure *> reportedS;
// The present walk hands its element callback no placed points, only the
// transform that places them.
bool unplacedS = false;

// The lifetime of one of these is the time its structure spends on the walk path. The list of
// reported structures is emptied only when the path is empty, which is the first step of a walk,
// so a report made deep inside lasts until that walk ends. Copying is deleted because a copy would
// pop the path a second time.
struct WalkStep {
  explicit WalkStep(gds_structure *s) {
    if (walk_pathS.empty()) reportedS.clear();
    walk_pathS.push_back(s);
  }
  ~WalkStep() { walk_pathS.pop_back(); }
  WalkStep(const WalkStep &) = delete;
  WalkStep &operator=(const WalkStep &) = delete;
};

// True when s is already being expanded, which tells the caller to pass the placement over. If A
// places B and B places A, the path is A, B when A is met again, so the walk stops there. A
// structure placed twice side by side is not caught, since its first step has left the path by
// then.
bool on_walk(gds_structure *s, const char *routine) {
  if (std::find(walk_pathS.begin(), walk_pathS.end(), s) == walk_pathS.end()) return false;
  if (std::find(reportedS.begin(), reportedS.end(), s) == reportedS.end()) {
    reportedS.push_back(s);
    Ymessage_print2(YMSG_ERROR, routine, "Structure %s is placed within itself; the placement is passed over.\n",
                    s->name);
  }
  return true;
}

// The library's second pair of work vectors, with room for n points.
void work_room(int n) {
  gds_library *lib = gds_init();
  if (n <= lib->work_capacity2 && lib->work_x2) return;
  // Room grows by doubling from the present capacity, or from 100 at the start: 250 points take
  // 100 to 200 and then to 400. The old contents are not carried over, so pointers to these
  // vectors taken before the call may be dangling after it.
  int room = std::max(lib->work_capacity2 > 0 ? lib->work_capacity2 : 100, 1);
  while (room < n) room *= 2;
  gds_free(lib->work_x2);
  gds_free(lib->work_y2);
  // One more than the room, because points are numbered from 1 and slot 0 is left unused.
  lib->work_x2 = static_cast<double *>(Ymalloc_malloc(static_cast<long>(sizeof(double)) * (room + 1)));
  lib->work_y2 = static_cast<double *>(Ymalloc_malloc(static_cast<long>(sizeof(double)) * (room + 1)));
  lib->work_capacity2 = room;
}

// Leaves the transformed points in work_x2 and work_y2 at the same one-based indices as in the
// element. They last only until the next call, so a caller must use them before it descends into
// another structure.
void place_points(const gds_element *e, const gds_xform &x) {
  work_room(e->count);
  gds_library *lib = gdS;
  gds_points p(e);
  for (int i = 1; i <= e->count; ++i) {
    double point[2] = {double(p.x[i]), double(p.y[i])}, placed[2];
    gds_xform_point(point, &x, placed);
    lib->work_x2[i] = placed[0];
    lib->work_y2[i] = placed[1];
  }
}

struct Callbacks {
  void *context;
  gds_element_func element;
  gds_entry_func entry;
  gds_element_func reference;
};

// Every element of a placed structure under one instance transform.
void walk_placed(const Callbacks &c, gds_structure *s, const gds_xform &x, int depth) {
  for (gds_element *e = s->first; e; e = e->next) {
    switch (e->kind) {
      case GDS_BOUNDARY:
      case GDS_PATH:
      case GDS_TEXT:
        if (!gds_has_points(e) || !c.element) continue;
        // The pointer is to the caller's local transform, so a callback may read it during the
        // call but must not keep it.
        gdS->walk_xform = &x;
        if (unplacedS) {
          // The point arrays are null here while the count is still given; the callback applies
          // gdS->walk_xform to the element's own points.
          c.element(c.context, s, e, nullptr, nullptr, e->count, depth);
        } else {
          place_points(e, x);
          c.element(c.context, s, e, gdS->work_x2, gdS->work_y2, e->count, depth);
        }
        break;
      case GDS_SREF:
      case GDS_AREF: {
        if (!e->reference) continue;
        // The reference callback has to run before the descent below, because placing the points
        // of the inner elements overwrites the same work vectors.
        if (e->points.x) {
          place_points(e, x);
          if (c.reference) c.reference(c.context, s, e, gdS->work_x2, gdS->work_y2, e->count, depth);
        }
        gds_structure *placed = gds_find_struct(e->reference->name);
        if (!placed) continue;
        // The present transform becomes the parent of the next level, so nested placements
        // multiply up to the frame of the starting structure.
        if (e->kind == GDS_SREF) process_sref(c.context, e, placed, &x, c.element, c.entry, c.reference, depth + 1);
        else process_aref(c.context, e, placed, &x, c.element, c.entry, c.reference, depth + 1);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

// Guards the code that reads reference points by fixed index: an SREF needs its origin alone, an
// AREF its origin, column end and row end. Returns 0 after an error message when they are absent
// or their number differs.
int gds_reference_points(const gds_element *e, int wanted, const char *routine) {
  if (!e->points.x) {
    Ymessage_print2(YMSG_ERROR, routine, "point memory not allocated.\n");
    return 0;
  }
  if (e->count != wanted) {
    Ymessage_print2(YMSG_ERROR, routine, "Incorrect number of points:%d\n", e->count);
    return 0;
  }
  return 1;
}

// Builds the transform from the placed structure into the structure that holds the reference, then
// puts the parent's in front of it. The parent is null for a reference in the top structure. Reads
// point 1 unchecked, so gds_reference_points has to pass first.
void gds_reference_xform(const gds_element *reference, const gds_xform *parent, gds_xform *result) {
  const gds_reference *r = reference->reference;
  double origin[2] = {double(reference->points.x[1]), double(reference->points.y[1])};
  gds_calc_xform(r->strans, r->angle, origin, result);
  if (parent) gds_multiply_xforms(result, parent, result);
}

void process_sref(void *context, gds_element *reference, gds_structure *structure, const gds_xform *parent,
                  gds_element_func element_callback, gds_entry_func entry_callback,
                  gds_element_func reference_callback, int depth) {
  // The cycle test must come before the WalkStep below, which would otherwise make the structure
  // find itself on the path.
  if (!gds_reference_points(reference, 1, "process_sref") || on_walk(structure, "process_sref")) return;
  WalkStep step(structure);
  gds_xform x;
  gds_reference_xform(reference, parent, &x);
  Callbacks c{context, element_callback, entry_callback, reference_callback};
  if (entry_callback) entry_callback(context, structure, reference, depth, 1);
  walk_placed(c, structure, x, depth);
  if (entry_callback) entry_callback(context, structure, reference, depth, 0);
}

// Carries the two end points back through the inverse of the array's own transform, where columns
// run along x and rows along y, and divides by the counts. With no rotation, origin (100, 50), 4
// columns and a column end of (500, 50), the end becomes (400, 0) and the step 100. Returns 0 when
// either count is not positive, and that count's step stays 0.
int gds_aref_steps(const gds_element *reference, double *column_step, double *row_step) {
  const gds_reference *r = reference->reference;
  double origin[2] = {double(reference->points.x[1]), double(reference->points.y[1])};
  unsigned inverse_strans;
  double inverse_angle, inverse_origin[2];
  gds_invert_xform(r->strans, r->angle, origin, &inverse_strans, &inverse_angle, inverse_origin);
  gds_xform inverse;
  gds_calc_xform(inverse_strans, inverse_angle, inverse_origin, &inverse);
  double column_end[2] = {double(reference->points.x[2]), double(reference->points.y[2])};
  double row_end[2] = {double(reference->points.x[3]), double(reference->points.y[3])}, p[2];
  *column_step = *row_step = 0;
  if (r->columns > 0) {
    gds_xform_point(column_end, &inverse, p);
    *column_step = p[0] / r->columns;
  }
  if (r->rows > 0) {
    gds_xform_point(row_end, &inverse, p);
    *row_step = p[1] / r->rows;
  }
  return r->columns > 0 && r->rows > 0;
}

void process_aref(void *context, gds_element *reference, gds_structure *structure, const gds_xform *parent,
                  gds_element_func element_callback, gds_entry_func entry_callback,
                  gds_element_func reference_callback, int depth) {
  if (!gds_reference_points(reference, 3, "process_aref") || on_walk(structure, "process_aref")) return;
  WalkStep step(structure);
  const gds_reference *r = reference->reference;
  double column_step, row_step;
  bool any = gds_aref_steps(reference, &column_step, &row_step);
  gds_xform placement;
  gds_reference_xform(reference, parent, &placement);
  Callbacks c{context, element_callback, entry_callback, reference_callback};
  // The entry callback brackets the whole array once, not each instance.
  if (entry_callback) entry_callback(context, structure, reference, depth, 1);
  for (int i = 0; any && i < r->columns; ++i) {
    for (int j = 0; j < r->rows; ++j) {
      // A pure shift within the array's own frame, which the placement then rotates and moves. Two
      // columns by three rows give six instances, with the row index running fastest: (0,0),
      // (0,1), (0,2), (1,0) and so on.
      gds_xform instance{1, 0, 0, 1, i * column_step, j * row_step};
      gds_multiply_xforms(&instance, &placement, &instance);
      walk_placed(c, structure, instance, depth);
    }
  }
  if (entry_callback) entry_callback(context, structure, reference, depth, 0);
}

namespace {

// A walk begun from a callback of another one has a path of its own.
struct OwnWalk {
  std::vector<gds_structure *> path, reported;
  bool unplaced;
  // The members start empty, so the swaps put the outer walk's state aside and leave the shared
  // vectors empty for the new walk. The destructor swaps them back, and the outer walk goes on
  // with its path as it was.
  explicit OwnWalk(bool placing_none) : unplaced(placing_none) {
    path.swap(walk_pathS);
    reported.swap(reportedS);
    std::swap(unplaced, unplacedS);
  }
  ~OwnWalk() {
    path.swap(walk_pathS);
    reported.swap(reportedS);
    std::swap(unplaced, unplacedS);
  }
  OwnWalk(const OwnWalk &) = delete;
  OwnWalk &operator=(const OwnWalk &) = delete;
};

// The top structure defines the frame, so its own elements go out with untransformed points and
// its references start with a null parent. From there process_sref and process_aref carry the walk
// down through walk_placed.
void walk_top(gds_structure *structure, void *context, gds_element_func element_callback,
              gds_entry_func entry_callback, gds_element_func reference_callback, int depth, bool with_entries,
              bool placing_none = false) {
  OwnWalk own(placing_none);
  WalkStep step(structure);
  bool entered_other = false;
  gds_double_points points;  // the walk's own: a callback may begin another walk
  gds_library *lib = gds_init();
  if (with_entries && entry_callback) entry_callback(context, structure, nullptr, depth, 1);
  for (gds_element *e = structure->first; e; e = e->next) {
    if ((e->kind == GDS_SREF || e->kind == GDS_AREF) && e->reference) {
      // Only a walk with entries reports the top structure's own references here; those inside
      // placed structures are reported by walk_placed.
      if (with_entries && reference_callback && e->points.x) {
        points.load(e);
        reference_callback(context, structure, e, points.xs(), points.ys(), e->count, depth);
      }
      gds_structure *placed = gds_find_struct(e->reference->name);
      if (!placed) continue;
      entered_other = true;
      if (e->kind == GDS_SREF)
        process_sref(context, e, placed, nullptr, element_callback, entry_callback, reference_callback, depth + 1);
      else
        process_aref(context, e, placed, nullptr, element_callback, entry_callback, reference_callback, depth + 1);
    } else if (e->kind != GDS_SREF && e->kind != GDS_AREF && element_callback) {
      // Tells the callback that the walk is back in the top structure after a placed one. For a
      // boundary, an SREF and another boundary the top is entered twice but left once, so entries
      // and exits of the top need not balance.
      if (with_entries && entered_other && entry_callback) entry_callback(context, structure, nullptr, depth, 1);
      entered_other = false;
      points.load(e);
      // Null marks points that need no transform. It also clears the pointer left by an earlier
      // placed structure, whose transform no longer exists. This holds in a transforms-only walk
      // too, where top elements still come with their points.
      lib->walk_xform = nullptr;
      element_callback(context, structure, e, points.xs(), points.ys(), e->count, depth);
    }
  }
  if (with_entries && entry_callback) entry_callback(context, structure, nullptr, depth, 0);
}

}  // namespace

void gds_traverse_struct(gds_structure *structure, void *context, gds_element_func element_callback,
                         gds_element_func reference_callback, int depth) {
  walk_top(structure, context, element_callback, nullptr, reference_callback, depth, false);
}

void gds_traverse_struct_enter(gds_structure *structure, void *context, gds_element_func element_callback,
                               gds_entry_func entry_callback, gds_element_func reference_callback, int depth) {
  walk_top(structure, context, element_callback, entry_callback, reference_callback, depth, true);
}

void gds_traverse_struct_transforms(gds_structure *structure, void *context, gds_element_func element_callback) {
  walk_top(structure, context, element_callback, nullptr, nullptr, 0, false, true);
}

// Returns 1 when no structure has the name and 0 after a walk; the callback's own results play no
// part.
int gds_traverse_generic(const char *name, gds_element_func element_callback, void *context) {
  gds_structure *s = gds_find_struct(name);
  if (!s) return 1;
  gds_traverse_struct(s, context, element_callback, nullptr, 0);
  return 0;
}
