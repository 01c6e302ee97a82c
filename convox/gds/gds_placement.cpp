// The placement of a design read back from one GDS cell: the cell's SREF
// and AREF elements place the footprints of their cells' models, and each
// instance label on a port text layer places the design instance of its
// name at the centre of the smallest footprint under it.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "gds_extract.h"
#include "gds_query.h"
#include "ymessage.h"
#include "yscale.h"
#include "ystructure.h"
#include "ystructure_net.h"
#include "ytile.h"

// Rebuilds instance positions in two passes over one cell's element list. The first pass turns
// SREF and AREF elements into transformed model boxes and files them in a PlacementStore. The
// second looks up the box under each label and places the named instance there, creating it when
// the design has none. The passes can't be merged, because a label may come before the reference
// that it sits on. The store lives for one call and owns both the tile planes and the footprints
// that their tiles point to.
extern unsigned bmodeG;

namespace {

constexpr unsigned kVerbose = 0x20000;
// Starting value for the smallest-area search: a footprint whose area reaches this value is not
// chosen, even when it is the only one under the label.
constexpr double kNeverSmallest = 8796093022208.0;  // 2^43

struct Footprint {
  YMODEL *model;
  int orientation;
  YRECT box;
};

// Footprints on tile planes, none overlapping another on its plane.
struct PlacementStore {
  std::vector<YTILEPLANE *> planes;
  // Tiles hold raw pointers to these objects, so each is allocated on its own: its address stays
  // put when the vector grows.
  std::vector<std::unique_ptr<Footprint>> footprints;
  explicit PlacementStore(int layers) {
    for (int i = 0; i < std::max(layers, 1); ++i) planes.push_back(_Ytile_init(nullptr, 0, 20, 0));
  }
  ~PlacementStore() {
    for (YTILEPLANE *p : planes) Ytile_free(p);
  }
  PlacementStore(const PlacementStore &) = delete;
  PlacementStore &operator=(const PlacementStore &) = delete;

  // Tiles without data are empty space, so just a tile carrying a footprint makes the box taken.
  static bool taken(YTILEPLANE *plane, YRECT box) {
    for (YTILE *t = Ytile_enumerate(plane, &box, nullptr); t; t = Ytile_enumerate(plane, &box, t))
      if (t->data) return true;
    return false;
  }

  void file(YMODEL *model, int orientation, const gds_xform &x) {
    YBOUN *b = model->boundary;
    if (!b || b->count < 1) return;
    // The database keeps a model's boundary about its centre; the cell's
    // structure has the boundary's lower-left corner at the foreign origin,
    // as the stream writer places it.
    double l, bottom, r, t;
    Ystructure_model_bound(model, &l, &bottom, &r, &t);
    // This shift moves the centred boundary to the foreign origin. With a foreign origin of (0, 0)
    // and a bound starting at (-50, -100), dx is 50 and dy is 100, so the lower-left corner lands
    // on (0, 0) before the reference's transform applies.
    double dx = model->foreign_x - l, dy = model->foreign_y - bottom;
    YRECT box{};
    for (int i = 1; i <= b->count; ++i) {
      double p[2] = {b->x[i] + dx, b->y[i] + dy}, q[2];
      gds_xform_point(p, &x, q);
      // The box is taken from the transformed points, so it stays upright and correct in x and y
      // for rotated or mirrored references.
      if (i == 1) box = YRECT{q[0], q[1], q[0], q[1]};
      box.x1 = std::min(box.x1, q[0]), box.y1 = std::min(box.y1, q[1]);
      box.x2 = std::max(box.x2, q[0]), box.y2 = std::max(box.y2, q[1]);
    }
    footprints.push_back(std::make_unique<Footprint>(Footprint{model, orientation, box}));
    YTILEPLANE *plane = nullptr;
    // First fit: the footprint goes to the first plane where its box is free, and a new plane is
    // added when none is. Overlapping footprints thus end up on different planes, and smallest()
    // has to search them all.
    for (YTILEPLANE *p : planes)
      if (!taken(p, box)) {
        plane = p;
        break;
      }
    if (!plane) planes.push_back(plane = _Ytile_init(nullptr, 0, 20, 0));
    Ytile_add(plane, &box, footprints.back().get());
  }

  // The smallest footprint meeting the window; a later one must be
  // strictly smaller to win.
  Footprint *smallest(YRECT window) {
    Footprint *best = nullptr;
    double best_area = kNeverSmallest;
    for (YTILEPLANE *p : planes)
      for (YTILE *t = Ytile_enumerate(p, &window, nullptr); t; t = Ytile_enumerate(p, &window, t)) {
        auto *f = static_cast<Footprint *>(t->data);
        if (!f) continue;
        double area = (f->box.x2 - f->box.x1) * (f->box.y2 - f->box.y1);
        if (area < best_area) best = f, best_area = area;
      }
    return best;
  }
};

// Reports an unknown model and returns null; callers then skip that reference and carry on with
// the rest.
YMODEL *model_of(const char *name, const char *routine) {
  YMODEL *model = Ystructure_model_find(name);
  if (!model) Ymessage_print2(YMSG_ERROR, routine, "Couldn't find model:%s\n", name);
  return model;
}

}  // namespace

void gds_extract_placement(gds_structure *cell) {
  gds_library *lib = gds_init();
  PlacementStore store(lib->entry_count);
  for (gds_element *e = cell->first; e; e = e->next) {
    if ((e->kind != GDS_SREF && e->kind != GDS_AREF) || !e->reference || !gds_find_struct(e->reference->name))
      continue;
    const gds_reference *r = e->reference;
    if (e->kind == GDS_SREF) {
      if (!gds_reference_points(e, 1, "placement_sref")) continue;
      YMODEL *model = model_of(r->name, "placement_sref");
      if (!model) continue;
      gds_xform x;
      gds_reference_xform(e, nullptr, &x);
      store.file(model, gds_orient_code(r->strans, r->angle), x);
    } else {
      if (!gds_reference_points(e, 3, "process_aref")) continue;
      YMODEL *model = model_of(r->name, "process_aref");
      if (!model) continue;
      double column_step, row_step;
      if (!gds_aref_steps(e, &column_step, &row_step)) continue;
      gds_xform placement;
      gds_reference_xform(e, nullptr, &placement);
      int orientation = gds_orient_code(r->strans, r->angle);
      for (int i = 0; i < r->columns; ++i)
        for (int j = 0; j < r->rows; ++j) {
          // Each array position is a pure translation in the array's own frame, combined with the
          // placement shared by the whole array. Three columns by two rows file six footprints;
          // with a column step of 500, i = 2 starts from an offset of 1000.
          gds_xform instance{1, 0, 0, 1, i * column_step, j * row_step};
          gds_multiply_xforms(&instance, &placement, &instance);
          store.file(model, orientation, instance);
        }
    }
  }
  bool created = false;
  for (gds_element *e = cell->first; e; e = e->next) {
    if (e->kind != GDS_TEXT || e->count < 1 || !e->points.x) continue;
    const char *label = gds_element_string(e);
    if (!label) continue;
    if (bmodeG & kVerbose) fprintf(stderr, "TEXT:%s LAYER:%d (%s)\n", label, e->entry, gds_layer_name(e->entry));
    if (!gds_is_port_text_layer(e->entry)) continue;
    Footprint *f = store.smallest(gds_label_window(e, true));
    if (!f) continue;
    if (bmodeG & kVerbose) {
      char a[64], b[64], c[64], d[64];
      fprintf(stderr, "INST:%s MODEL:%s (%s %s) (%s %s) orient:%d\n", label, f->model->name,
              Yscale_out_string(a, f->box.x1, 0), Yscale_out_string(b, f->box.y1, 0),
              Yscale_out_string(c, f->box.x2, 0), Yscale_out_string(d, f->box.y2, 0), f->orientation);
    }
    // Without an instance tree no label can be placed, so the loop ends here instead of going on
    // to the next label.
    if (!inst_treeG) break;
    YINST *inst = Ystructure_inst_find(label);
    if (!inst) {
      // The footprint's model matters only for a new instance; an existing one is moved without
      // comparing its model.
      inst = Ystructure_inst_init(label, f->model->name, 0);
      created = true;
    }
    if (!inst) continue;
    // The centre is truncated toward zero: edges at 11 and 20 give 15.5 and so 15, while -20 and
    // -11 give -15.
    Ystructure_inst_place(inst, static_cast<int>(std::trunc((f->box.x1 + f->box.x2) / 2)),
                          static_cast<int>(std::trunc((f->box.y1 + f->box.y2) / 2)), f->orientation);
  }
  if (created) Ystructure_instance_end();
}
