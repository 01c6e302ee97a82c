// Listing and editing of GDS structures for scripts: the structures and
// their elements (flat or through the hierarchy), elements added, deleted,
// moved between layers or shifted, one element edited through an identity
// an earlier query handed out, a structure's elements sorted and labels of
// placed structures copied up.  Every edit drops the query trees and
// identities that could show the structure as it was.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "gds_query.h"
#include "satime.h"
#include "yarray.h"
#include "yhash.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yscale.h"

namespace {

// Lists, adds, deletes, moves and sorts the elements of GDS structures in the shared library. A
// structure holds a singly linked list with first and last pointers, which each change to the list
// must keep in step. Adding runs as begin_adding, the builder calls, then end_adding, with the
// target structure passed through the library's current_structure. Listings are appended to the
// interpreter's result, and the two hierarchy walks gather their results through callbacks and a
// context struct. Coordinate arrays count from 1, property arrays from 0.
constexpr double kTolerance = 0.00001;

bool is_reference(const gds_element *e) { return e->kind == GDS_SREF || e->kind == GDS_AREF; }
// Texts count as shapes because, like boundaries and paths, they carry a layer; references do not.
bool is_shape(const gds_element *e) {
  return e->kind == GDS_BOUNDARY || e->kind == GDS_PATH || e->kind == GDS_TEXT;
}

// "<name> SREF resolved <x> <y> <strans> <angle>" and the instance name.
std::string placement_line(const gds_element *e, bool resolved, int flags) {
  // The caller must have checked that the element has its reference record.
  const gds_reference *r = e->reference;
  char x[80], y[80], tail[64];
  int raw = flags & GDS_OUT_RAW;
  // A reference without points is listed at 0 0. Mode 0 adds no space, so the line below sets its
  // own.
  gds_scale_string(x, e->count ? e->points.x[1] : 0, 0, raw);
  gds_scale_string(y, e->count ? e->points.y[1] : 0, 0, raw);
  snprintf(tail, sizeof tail, " %d %.0f", r->strans, r->angle);
  return std::string(r->name ? r->name : "") + " " + gds_kind_name(e->kind) + (resolved ? " resolved " : " unresolved ") +
         x + " " + y + tail;
}

template <class F>
void each_structure(gds_structure *structure, F f) {
  if (structure) {
    f(structure);
    return;
  }
  YRBTREE *tree = gds_init()->structures;
  if (!tree) return;
  // The tree's enumeration keeps its place between calls, so the structures are collected first; f
  // may then walk the same tree without upsetting this loop.
  std::vector<gds_structure *> all;
  for (void *s = Yrbtree_enumerate(tree, 1); s; s = Yrbtree_enumerate(tree, 0)) all.push_back(static_cast<gds_structure *>(s));
  for (gds_structure *s : all) f(s);
}

// Takes e, which follows before (null: e is the first), out of the list.
void unlink(gds_structure *s, gds_element *before, gds_element *e) {
  (before ? before->next : s->first) = e->next;
  // When the tail goes, last steps back to the element before it, or to null when the list is now
  // empty. The element itself is not freed here.
  if (s->last == e) s->last = before;
  e->next = nullptr;
}

// Properties given as "PROP <number> <value>" texts.
void add_properties(const char *routine, int count, const char *const *texts) {
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> words;
    std::string_view t = texts[i] ? texts[i] : "";
    size_t at = 0;
    while (at < t.size()) {
      // Braces separate words just as spaces do, so "{PROP 12 abc}" and "PROP 12 abc" both give
      // the words PROP, 12 and abc.
      size_t start = t.find_first_not_of(" {}", at);
      if (start == std::string_view::npos) break;
      size_t end = t.find_first_of(" {}", start);
      if (end == std::string_view::npos) end = t.size();
      words.emplace_back(t.substr(start, end - start));
      at = end;
    }
    // Exactly three words are accepted. A value with a space in it makes four, and the text is
    // reported and skipped while the others are still added.
    if (words.size() == 3 && words[0] == "PROP") {
      // Neither call names an element, so they depend on running straight after the element was
      // added, number first and value second.
      gds_property_attr(atoi(words[1].c_str()));
      gds_property_value(words[2].c_str());
    } else {
      Ymessage_print2(YMSG_ERROR, routine, "Improperly specified properties:%s\n", texts[i] ? texts[i] : "");
    }
  }
}

// Starts an element in the structure; answers the entry count before.
int begin_adding(gds_structure *s) {
  gds_structure_edited(s);
  gds_library *lib = gds_init();
  // The builder calls take no structure argument, so this must be set before the first of them.
  lib->current_structure = s;
  return lib->entry_count;
}

void end_adding(int entries_before) {
  gds_end_obj();
  // A changed count means the element brought in a new layer entry, and the layers are then put in
  // order again.
  if (gdS->entry_count != entries_before) gds_order_layers();
}

char *own_string(const char *s) { return s ? gds_clone(s) : nullptr; }

// Both elements must agree on GDS_HAS_TEXT_ATTRIBUTES, since that flag tells later readers which
// member holds the string.
void copy_text(gds_element *to, const gds_element *from) {
  if (from->flags & GDS_HAS_TEXT_ATTRIBUTES) {
    gds_text_attributes *a = gds_text_attributes_alloc();
    *a = *from->attributes;
    // The record copy above also copied the string pointer. It is replaced by a clone at once, so
    // that releasing one element cannot free the other's string.
    a->string = own_string(from->attributes->string);
    to->attributes = a;
  } else {
    to->text = own_string(from->text);
  }
}

// Answers the pointer itself by reference, so that a caller can free the string and store a new
// one in the same place.
char *&string_slot(gds_element *e) { return (e->flags & GDS_HAS_TEXT_ATTRIBUTES) ? e->attributes->string : e->text; }

// The source element of a query copy, when it is still an element of the
// structure the copy came from; pointers are compared, never followed.
gds_element *live_source(gds_element *e) {
  // Answers e itself when it is its own source, and null when the source can no longer be found.
  gds_element *source = gds_element_source(e);
  if (source == e) return e;
  gds_structure *owner = e->structure;
  YRBTREE *tree = gdS ? gdS->structures : nullptr;
  if (!tree || !owner) return nullptr;
  bool filed = false;
  // The owner is looked for among the filed structures before its list is read, since the
  // structure may have been deleted after the copy was made. The walk runs to its end even after a
  // match.
  for (void *s = Yrbtree_enumerate(tree, 1); s; s = Yrbtree_enumerate(tree, 0)) filed |= s == owner;
  if (!filed) return nullptr;
  for (gds_element *m = owner->first; m; m = m->next)
    if (m == source) return m;
  return nullptr;
}

// ---- the hierarchy dump's walk

struct HierarchyDump {
  Tcl_Interp *interp;
  int flags;
  std::vector<std::string> names;  // instance name per depth, grown as deep as the walk goes
};

// Called on entering and on leaving a placed structure. Entering files the instance name under its
// depth and leaving blanks it, so names 1 to depth always spell the path to the current place.
void hierarchy_entry(void *context, gds_structure *, gds_element *reference, int depth, int entering) {
  auto *d = static_cast<HierarchyDump *>(context);
  // Must come before the cast below, which would turn a negative depth into a huge size.
  if (depth < 0) return;
  if (static_cast<size_t>(depth) >= d->names.size()) d->names.resize(depth + 1);
  const char *name = reference && reference->reference ? reference->reference->instance : nullptr;
  d->names[depth] = entering && name ? name : "";
}

void hierarchy_reference(void *context, gds_structure *, gds_element *e, double *, double *, int, int depth) {
  auto *d = static_cast<HierarchyDump *>(context);
  if (!e->reference) return;
  bool resolved = gds_find_struct(e->reference->name) != nullptr;
  // Bit 0x8 leaves out resolved references, so the listing shows those whose structure is not in
  // the library.
  if (resolved && (d->flags & 0x8)) return;
  std::string line = placement_line(e, resolved, d->flags);
  if (e->reference->instance) {
    line += " instname ";
    const char *divider = SAtime_divider(nullptr);
    // Depth 0 is the structure the walk began in, so names start at 1. With names u1 and u2, a
    // divider "/" and the instance x3, the result is u1/u2/x3; an unnamed level is skipped
    // together with its divider.
    for (int k = 1; k <= depth && static_cast<size_t>(k) < d->names.size(); ++k)
      if (!d->names[k].empty()) line += d->names[k] + divider;
    line += e->reference->instance;
  }
  Tcl_AppendElement(d->interp, line.c_str());
}

// ---- label flattening's walk

struct Flattening {
  gds_structure *into;
  YHASH *names, *layers;
  // Copies wait here until the walk is over, so the list being walked does not change under it.
  std::vector<gds_element *> made;
};

void take_label(void *context, gds_structure *, gds_element *e, double *x, double *y, int count, int depth) {
  auto *f = static_cast<Flattening *>(context);
  // Texts at depth 0 already belong to the structure, and taking them would double them.
  if (depth < 1 || e->kind != GDS_TEXT) return;
  // A null layer table accepts all layers. Otherwise its keys are the layer entries themselves,
  // compared by address, so the text's layer must first be found as an entry.
  if (f->layers) {
    gds_layer_entry *entry = gds_find_layertype(e->layer, e->datatype);
    if (!entry || !Yhash_find(f->layers, entry)) return;
  }
  const char *s = gds_element_string(e);
  if (!s || !Yhash_find(f->names, s)) return;
  gds_element *label = gds_copy_alloc(e);
  label->structure = f->into;
  // Just this flag is carried over, because copy_text and string_slot use it to tell where the
  // string is kept.
  label->flags = e->flags & GDS_HAS_TEXT_ATTRIBUTES;
  gds_element_points(label, count);
  // The position comes from the coordinates the walk hands over, not from the points stored in the
  // source element.
  for (int i = 1; i <= count; ++i) label->points.x[i] = gds_point_unit(x[i]), label->points.y[i] = gds_point_unit(y[i]);
  copy_text(label, e);
  f->made.push_back(label);
}

// Orders by kind, then layer and datatype for shapes, then the x and y of the first point. A
// boundary on layer 1 at x = 50 comes before one on layer 2 at x = 10. Within a kind, elements
// without points go last and compare equal to each other.
int compare_elements(const void *pa, const void *pb, void *) {
  const gds_element *a = *static_cast<gds_element *const *>(pa), *b = *static_cast<gds_element *const *>(pb);
  if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
  bool ap = a->count > 0 && gds_has_points(a), bp = b->count > 0 && gds_has_points(b);
  if (ap != bp) return ap ? -1 : 1;
  if (!ap) return 0;
  // Testing one element is enough, as both have the same kind by now.
  if (is_shape(a)) {
    if (a->layer != b->layer) return a->layer < b->layer ? -1 : 1;
    if (a->datatype != b->datatype) return a->datatype < b->datatype ? -1 : 1;
  }
  gds_points first(a), second(b);
  // Differences below the tolerance count as equal, and the decision passes to y.
  if (std::fabs(first.x[1] - second.x[1]) >= kTolerance) return first.x[1] < second.x[1] ? -1 : 1;
  if (std::fabs(first.y[1] - second.y[1]) >= kTolerance) return first.y[1] < second.y[1] ? -1 : 1;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- listing

void gds_list_structs(Tcl_Interp *interp) {
  YRBTREE *tree = gds_init()->structures;
  if (!tree) return;
  for (void *s = Yrbtree_enumerate(tree, 1); s; s = Yrbtree_enumerate(tree, 0))
    Tcl_AppendElement(interp, static_cast<gds_structure *>(s)->name);
}

void gds_number_structs(Tcl_Interp *interp) {
  YRBTREE *tree = gds_init()->structures;
  long n = 0;
  // Without a structure tree the answer is 0, still appended as a list element.
  if (tree)
    for (void *s = Yrbtree_enumerate(tree, 1); s; s = Yrbtree_enumerate(tree, 0)) ++n;
  Tcl_AppendElement(interp, std::to_string(n).c_str());
}

void gds_dump_struct(Tcl_Interp *interp, gds_structure *structure, int placements_only, int flags) {
  Tcl_DString work;
  Tcl_DStringInit(&work);
  for (gds_element *e = structure->first; e; e = e->next) {
    if (is_reference(e)) {
      // Bit 0x10 leaves out all references, and bit 0x8 below those that resolve. A reference
      // element without its record cannot be described and is skipped.
      if ((flags & 0x10) || !e->reference) continue;
      bool resolved = gds_find_struct(e->reference->name) != nullptr;
      if (resolved && (flags & 0x8)) continue;
      std::string line = placement_line(e, resolved, flags);
      if (e->reference->instance) line += std::string(" instname ") + e->reference->instance;
      gds_append_property_text(line, e);
      Tcl_AppendElement(interp, line.c_str());
    } else if (!placements_only) {
      // One work string serves the whole loop; gds_out_obj empties it at each call.
      gds_out_obj(interp, e, &work, flags);
    }
  }
  Tcl_DStringFree(&work);
}

void gds_dump_struct_hierarchy(Tcl_Interp *interp, gds_structure *structure, int, int flags) {
  // Room for depths 0 to 2048 from the start; hierarchy_entry grows the vector for anything
  // deeper.
  HierarchyDump d{interp, flags, std::vector<std::string>(2049)};
  gds_traverse_struct_enter(structure, &d, nullptr, hierarchy_entry, hierarchy_reference, 0);
}

// ---------------------------------------------------------------- adding

void gds_add_polygon(gds_structure *s, int kind, int layer, int datatype, int count, const double *xs,
                     const double *ys, int property_count, const char *const *properties) {
  int before = begin_adding(s);
  // Whatever is not a boundary is added as a path.
  if (kind == GDS_BOUNDARY) gds_boundary();
  else gds_path();
  gds_layertype(layer, datatype);
  gds_pt_count(count);
  // The first point is read from index 1, so the caller's arrays need count + 1 entries.
  for (int i = 1; i <= count; ++i) gds_pt(xs[i], ys[i]);
  end_adding(before);
  add_properties("gds_add_polygon", property_count, properties);
}

void gds_add_text(gds_structure *s, int layer, int datatype, const char *text, double x, double y,
                  const char *presentation, int strans, double magnification, int property_count,
                  const char *const *properties) {
  int before = begin_adding(s);
  gds_text();
  gds_layertype(layer, datatype);
  // Zero or a negative magnification means none was given, and the element is left without one.
  if (magnification > 0) gds_text_magnification(magnification);
  // The strans value is applied together with a presentation; without one it is ignored.
  if (presentation) {
    gds_text_presentation(presentation);
    gds_text_strans(strans);
  }
  // The library keeps the string it is given, so it gets its own clone; a null text becomes an
  // empty one.
  gds_string(gds_clone(text ? text : ""));
  gds_pt_count(1);
  gds_pt(x, y);
  end_adding(before);
  add_properties("gds_add_text", property_count, properties);
}

void gds_add_placement(gds_structure *s, const char *name, double x, double y, int strans, double angle) {
  begin_adding(s);
  gds_sref(gds_clone(name));  // the library owns every name it holds
  gds_pt_count(1);
  gds_pt(x, y);
  gds_sref_trans(strans);
  gds_sref_angle(angle);
}

// ---------------------------------------------------------------- deleting and moving

int gds_delete_object(gds_structure *s, int kind, int layer, int datatype, int count, const double *xs,
                      const double *ys, const char *text) {
  // Deletes the first element that matches and answers 1, or 0 when none does. Equal duplicates
  // further on stay, so removing them takes further calls.
  for (gds_element *e = s->first, *before = nullptr; e; before = e, e = e->next) {
    if (e->kind != kind || e->layer != layer || e->datatype != datatype || e->count != count) continue;
    if (text && kind == GDS_TEXT) {
      const char *own = gds_element_string(e);
      if (!own || strcmp(own, text)) continue;
    }
    gds_points p(e);
    bool same = true;
    // Points are compared in order, from index 1. The same outline listed from another corner or
    // in the other direction does not match.
    for (int i = 1; same && i <= count; ++i)
      same = std::fabs(p.x[i] - xs[i]) < kTolerance && std::fabs(p.y[i] - ys[i]) < kTolerance;
    if (!same) continue;
    gds_structure_edited(s);
    unlink(s, before, e);
    // Released after unlinking, so the list never leads to freed memory.
    gds_element_release(e);
    return 1;
  }
  return 0;
}

void gds_delete_layer(gds_structure *structure, gds_layer_entry *entry) {
  // Elements hold layer and datatype in one byte each, so an entry outside 0 to 255 has nothing to
  // delete.
  if (!entry || entry->layer > 255 || entry->datatype > 255 || entry->layer < 0 || entry->datatype < 0) return;
  each_structure(structure, [&](gds_structure *s) {
    gds_structure_edited(s);
    for (gds_element *e = s->first, *before = nullptr, *next; e; e = next) {
      // Taken before the element can be unlinked and released, as unlinking clears its next
      // pointer. The element before moves on just when the current one is kept.
      next = e->next;
      // References carry no layer: an entry 0:0 takes only shapes and texts.
      if (is_shape(e) && e->layer == entry->layer && e->datatype == entry->datatype) {
        unlink(s, before, e);
        gds_element_release(e);
      } else {
        before = e;
      }
    }
  });
}

void gds_merge_layers(gds_structure *structure, gds_layer_entry *from, gds_layer_entry *to) {
  if (!from || !to) return;
  each_structure(structure, [&](gds_structure *s) {
    gds_structure_edited(s);
    for (gds_element *e = s->first; e; e = e->next) {
      // Elements are matched by layer entry index, not by their numbers. Number and index then
      // change together, because some readers use the entry and others the stored layer and
      // datatype.
      if (e->entry != from->index) continue;
      e->layer = static_cast<unsigned char>(to->layer & 0xff);
      e->datatype = static_cast<unsigned char>(to->datatype & 0xff);
      e->entry = static_cast<short>(to->index);
    }
  });
}

// The point (x, y) becomes the new origin: shifting by (100, 50) turns a box 100 50 300 250 into 0
// 0 200 200.
void gds_reorigin_struct(gds_structure *s, double x, double y) {
  gds_structure_edited(s);
  for (gds_element *e = s->first; e; e = e->next) {
    if (e->box) {  // every corner moves alike: still a box
      for (int k = 0; k < 4; k += 2)
        e->corners[k] = gds_point_unit(e->corners[k] - x), e->corners[k + 1] = gds_point_unit(e->corners[k + 1] - y);
      continue;
    }
    // An element without a point array is left as it is.
    int *px = e->points.x, *py = e->points.y;
    for (int i = 1; px && i <= e->count; ++i) px[i] = gds_point_unit(px[i] - x), py[i] = gds_point_unit(py[i] - y);
  }
}

// ---------------------------------------------------------------- editing one element

int gds_edit_object(Tcl_Interp *interp, gds_element *e, int argc, const char **argv) {
  // Stays null unless a string is really changed, so merely listing or describing an element drops
  // no query trees.
  gds_structure *edited = nullptr;
  // Options are recognised by their first letters and the exact argument count: four for the
  // attribute list, six for an edit with attribute and new value in argv[4] and argv[5].
  if (argc == 4 && !strncmp(argv[3], "-ava", 4)) {
    Ymessage_print3(YMSG_IMMEDIATE, "gds_edit_object", "Available attributes to edit:");
    for (const char *line : {" Object type : TEXT", "   Attributes : TEXT", " Object type : BOUNDARY",
                             " Object type : PATH", " Object type : AREF", " Object type : SREF"})
      Ymessage_print3(YMSG_IMMEDIATE, nullptr, "%s", line);
  } else if (argc == 6 && !strncmp(argv[3], "-ed", 3)) {
    if (e->kind != GDS_TEXT) {
      Ymessage_print2(YMSG_ERROR, "gds_edit_object", "Not implemented yet.\n");
    } else if (!strncasecmp(argv[4], "te", 2)) {
      char *&slot = string_slot(e);
      gds_free(slot);
      slot = gds_clone(argv[5]);
      // The element may be a query copy. The library's own element must get the new text too, or
      // the edit would be lost with the copy; each side gets its own clone, as each frees its own
      // string.
      gds_element *source = live_source(e);
      if (source && source != e && !source->copy && source->kind == GDS_TEXT) {
        char *&library_slot = string_slot(source);
        gds_free(library_slot);
        library_slot = gds_clone(argv[5]);
      }
      edited = source ? source->structure : e->structure;
    }
  }
  Tcl_DString work;
  Tcl_DStringInit(&work);
  // Runs in all cases, so the caller gets the element's description back even when nothing was
  // edited or the request was refused.
  gds_out_obj(interp, e, &work, GDS_OUT_ID | GDS_OUT_STRUCT | GDS_OUT_VERBOSE);
  Tcl_DStringFree(&work);
  // After the description: the element may be a copy in a tree this drops.
  if (edited) gds_structure_edited(edited);
  return 0;
}

// ---------------------------------------------------------------- sorting and labels

void gds_sort_struct(gds_structure *s) {
  // An empty structure returns before anything is dropped.
  if (!s->first) return;
  gds_structure_edited(s);
  std::vector<gds_element *> all;
  for (gds_element *e = s->first; e; e = e->next) all.push_back(e);
  // Pointers are sorted, not elements, so each element keeps its address and just the links are
  // rebuilt afterwards.
  YquicksortClientData(all.data(), static_cast<long>(all.size()), sizeof(gds_element *), compare_elements, nullptr);
  for (size_t i = 0; i < all.size(); ++i) all[i]->next = i + 1 < all.size() ? all[i + 1] : nullptr;
  s->first = all.front();
  s->last = all.back();
}

int gds_flatten_labels(gds_structure *s, YHASH *names, YHASH *layers, int verbose) {
  gds_library *lib = gds_init();
  lib->current_structure = s;
  Flattening f{s, names, layers, {}};
  gds_traverse_struct(s, &f, take_label, nullptr, 0);
  // The walk is finished by now, so dropping the query trees cannot disturb it; when no label was
  // taken they are kept.
  if (!f.made.empty()) gds_structure_edited(s);
  for (gds_element *label : f.made) {
    // Reports the position the label has in the receiving structure, in the units of
    // Yscale_out_string.
    if (verbose) {
      char x[80], y[80];
      Ymessage_print2(YMSG_IMMEDIATE, s->name, "moving label %s @ (%s %s) on layer %d:%d\n",
                      gds_element_string(label), Yscale_out_string(x, label->points.x[1], 0),
                      Yscale_out_string(y, label->points.y[1], 0), label->layer, label->datatype);
    }
    (s->last ? s->last->next : s->first) = label;
    // Labels join at the tail in the order in which the walk found them.
    s->last = label;
  }
  lib->current_structure = nullptr;
  return 0;
}

// Accepts a number or a kind name in either case. BOUN matches as a prefix, so BOUNDARY works too,
// while the other names must match whole. An unknown word ends in atoi and gives 0, as a null text
// does.
int gds_type2obj(const char *text) {
  if (!text) return 0;
  if (isdigit(static_cast<unsigned char>(text[0]))) return atoi(text);
  if (!strncasecmp(text, "BOUN", 4)) return GDS_BOUNDARY;
  static const struct {
    const char *word;
    int kind;
  } kWords[] = {{"PATH", GDS_PATH}, {"SREF", GDS_SREF}, {"AREF", GDS_AREF}, {"TEXT", GDS_TEXT}};
  for (const auto &w : kWords)
    if (!strcasecmp(text, w.word)) return w.kind;
  return atoi(text);
}

// The table is keyed by name with the number as data, so finding a name by number means walking
// it. The buffer must hold the longest filed name and its end mark; it comes back empty when the
// number is not filed.
char *gds_builtin_prop(int attribute, char *buffer) {
  buffer[0] = '\0';
  YHASH *names = gds_init()->property_names;
  void *key = nullptr;
  // Every attribute number filed is positive, so no data word is null.
  for (void *data = Yhash_enumeratek(names, &key, 1); data; data = Yhash_enumeratek(names, &key, 0)) {
    // The number is stored in the data pointer itself, not behind it, so the pointer is cast and
    // never followed.
    if (static_cast<int>(reinterpret_cast<long>(data)) == attribute) {
      strcpy(buffer, static_cast<const char *>(key));
      break;
    }
  }
  return buffer;
}
