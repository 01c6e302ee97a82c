// Small edits of the GDS library that icgds makes in place: the instance
// name of a placement, a placement moved or deleted, a structure renamed
// with the references to it, a label moved to another layer or point.
#include <cmath>
#include <cstring>
#include <string>

#include "gds.h"
#include "yrbtree.h"

namespace {

constexpr double kTolerance = 0.00001;

bool near(double a, double b) { return std::fabs(a - b) < kTolerance; }

bool is_placement(const gds_element *e) { return (e->kind == GDS_SREF || e->kind == GDS_AREF) && e->reference; }

// The name test is given; the first point, the STRANS bits and the angle
// must match.
bool placed_at(const gds_element *e, double x, double y, int strans, double angle) {
  return e->points.x && e->count >= 1 && near(e->points.x[1], x) && near(e->points.y[1], y) &&
         e->reference->strans == static_cast<unsigned>(strans) && near(e->reference->angle, angle);
}

gds_element *find_placement(gds_structure *s, const char *name, double x, double y, int strans, double angle,
                            gds_element **previous = nullptr) {
  gds_element *before = nullptr;
  for (gds_element *e = s->first; e; before = e, e = e->next)
    if (is_placement(e) && e->reference->name && !strcmp(e->reference->name, name) && placed_at(e, x, y, strans, angle)) {
      if (previous) *previous = before;
      return e;
    }
  return nullptr;
}

}  // namespace

int gds_label_inst(gds_structure *s, const char *instance, const char *name, double x, double y, int strans,
                   double angle) {
  gds_element *found = find_placement(s, name, x, y, strans, angle);
  // A name made unique with "$$..." names a placement of the structure its
  // first part begins.
  if (const char *cut = strstr(name, "$$"); !found && cut) {
    const std::string stem(name, cut);
    for (gds_element *e = s->first; e && !found; e = e->next)
      if (is_placement(e) && e->reference->name && !strncmp(e->reference->name, stem.c_str(), stem.size()) &&
          placed_at(e, x, y, strans, angle))
        found = e;
  }
  if (!found) return 0;
  gds_structure_edited(s);
  gds_free(found->reference->instance);
  found->reference->instance = gds_clone(instance);
  return 1;
}

int gds_delete_placement(gds_structure *s, const char *name, double x, double y, int strans, double angle) {
  gds_element *previous = nullptr, *e = find_placement(s, name, x, y, strans, angle, &previous);
  if (!e) return 0;
  gds_structure_edited(s);
  (previous ? previous->next : s->first) = e->next;
  if (s->last == e) s->last = previous;
  gds_element_release(e);
  return 1;
}

// The references to the structure follow it: a reference is followed by
// name, and one left with the old name would lose its structure.
int gds_modify_structname(gds_structure *s, const char *name) {
  gds_library *lib = gds_init();
  if (!lib->structures || !Yrbtree_deleteItem(lib->structures, s, nullptr)) return 0;
  const std::string old = s->name;
  gds_structure_edited(s);
  gds_free(s->name);
  s->name = gds_clone(name);
  Yrbtree_insert(lib->structures, s);
  for (void *p = Yrbtree_enumerate(lib->structures, 1); p; p = Yrbtree_enumerate(lib->structures, 0)) {
    auto *parent = static_cast<gds_structure *>(p);
    bool edited = false;
    for (gds_element *e = parent->first; e; e = e->next)
      if (is_placement(e) && e->reference->name && old == e->reference->name) {
        if (!edited) gds_structure_edited(parent), edited = true;
        gds_free(e->reference->name);
        e->reference->name = gds_clone(name);
      }
  }
  return 1;
}

int gds_modify_placement(gds_structure *s, const char *name, double x, double y, int strans, double angle,
                         double new_x, double new_y, int new_strans, double new_angle) {
  gds_element *e = find_placement(s, name, x, y, strans, angle);
  if (!e) return 0;
  gds_structure_edited(s);
  e->points.x[1] = gds_point_unit(new_x), e->points.y[1] = gds_point_unit(new_y);
  e->reference->strans = static_cast<unsigned>(new_strans);
  e->reference->angle = new_angle;
  return 1;
}

int gds_modify_label(gds_structure *s, const char *layer, const char *text, double x, double y, const char *new_layer,
                     double new_x, double new_y) {
  int l = 0, d = 0, nl = 0, nd = 0;
  if (!parse_layer_datatype(layer, &l, &d) || !parse_layer_datatype(new_layer, &nl, &nd)) return 0;
  for (gds_element *e = s->first; e; e = e->next) {
    if (e->kind != GDS_TEXT || !e->points.x || e->count < 1 || e->layer != (l & 0xff) || e->datatype != (d & 0xff)) continue;
    const char *string = gds_element_string(e);
    if (!string || strcmp(string, text) || !near(e->points.x[1], x) || !near(e->points.y[1], y)) continue;
    gds_structure_edited(s);
    gds_layer_entry *entry = gds_layertype(nl, nd);
    e->entry = static_cast<short>(entry->index);
    e->layer = static_cast<unsigned char>(nl & 0xff);
    e->datatype = static_cast<unsigned char>(nd & 0xff);
    e->points.x[1] = gds_point_unit(new_x), e->points.y[1] = gds_point_unit(new_y);
    return 1;
  }
  return 0;
}
