// What the GDS layers mean: the roles icgds_define gives the layer-map
// entries (design layer, boundary, ports, keepouts, substitutions, texts,
// rule layers), their lookups for the extraction and the writers, and the
// report of the layer map.
#include <cstdlib>
#include <cstring>
#include <string>

#include "gds.h"
#include "rules.h"
#include "sizer.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yscale.h"
#include "ystring.h"

namespace {

// Both members are indexes of library entries. One record hangs in two trees, each ordered by one
// of the members, so that a lookup works in either direction.
struct Substitution {
  int substitute, replaced;
};

// The text index orders first and the shape index second, so a walk through the tree yields the
// ports grouped by text layer. A search needs both indexes.
int compare_ports(const void *a, const void *b) {
  auto *p = static_cast<const gds_port_definition *>(a);
  auto *q = static_cast<const gds_port_definition *>(b);
  if (p->text != q->text) return p->text < q->text ? -1 : 1;
  return p->shape < q->shape ? -1 : p->shape > q->shape;
}
int compare_inferred(const void *a, const void *b) {
  auto *p = static_cast<const gds_inferred_definition *>(a);
  auto *q = static_cast<const gds_inferred_definition *>(b);
  if (p->second != q->second) return p->second < q->second ? -1 : 1;
  return p->first < q->first ? -1 : p->first > q->first;
}
// Only the two layers identify a keepout. The spacing and the other values stay out of the order,
// which lets gds_def_keepout change them in a record that is already in the tree.
int compare_keepouts(const void *a, const void *b) {
  auto *p = static_cast<const gds_keepout_definition *>(a);
  auto *q = static_cast<const gds_keepout_definition *>(b);
  if (p->on != q->on) return p->on < q->on ? -1 : 1;
  return p->due_to < q->due_to ? -1 : p->due_to > q->due_to;
}
// The replaced index is ignored, so a search key may leave it 0.
int compare_by_substitute(const void *a, const void *b) {
  int p = static_cast<const Substitution *>(a)->substitute, q = static_cast<const Substitution *>(b)->substitute;
  return p < q ? -1 : p > q;
}
int compare_by_replaced(const void *a, const void *b) {
  int p = static_cast<const Substitution *>(a)->replaced, q = static_cast<const Substitution *>(b)->replaced;
  return p < q ? -1 : p > q;
}

// The slot is taken by reference, so the first definition stores the new tree in the library.
// Until then the slot is null, and code that only reads has to test for that.
YRBTREE *tree(YRBTREE *&slot, YRBTREE_COMPARE compare) {
  if (!slot) slot = Yrbtree_init(compare);
  return slot;
}

// The entry of a layer text, created when absent; null after an error.
gds_layer_entry *entry_of(const char *text) {
  int layer = 0, datatype = 0;
  if (!lookup_layer_datatype(text, &layer, &datatype)) return nullptr;
  return gds_layertype(layer, datatype);
}

// The entry of a text layer: the library's default text layer without one.
gds_layer_entry *text_entry_of(const char *text) {
  if (!text) return gds_layertype(gds_init()->text_layer, gds_init()->text_datatype);
  return entry_of(text);
}

// An entry without a substitution answers with its own index, so callers need not tell the two
// cases apart.
int substitute_of_index(int index) {
  YRBTREE *t = gds_init()->substitutions_by_replaced;
  if (!t) return index;
  Substitution key{0, index};
  auto *s = static_cast<Substitution *>(Yrbtree_search(t, &key));
  return s ? s->substitute : index;
}

// Both tables are indexed by the numeric codes given to gds_def_layer, so the order of the words
// matters. Codes outside 0..4 or 1..12 are replaced there by "none" and "BASE".
const char *kDirections[] = {"none", "HORIZONTAL", "VERTICAL", "ORTHOGONAL", "MINIMUM"};
const char *kTypes[] = {"",      "METAL",    "POLY",     "CUT",  "NDIFF",   "PDIFF",   "NWELL",
                        "PWELL", "NIMPLANT", "PIMPLANT", "BASE", "ROUTING", "BOUNDARY"};

}  // namespace

// ---------------------------------------------------------------- layer texts

int parse_layer_datatype(const char *text, int *layer, int *datatype) {
  // Accepts "8:3" as layer 8, datatype 3, and "8" as layer 8, datatype 0. Texts such as "M1", "8:"
  // or "8x" fail, as does a number outside 0..65535. The outputs are written only on success, so a
  // caller's initial values survive a failure.
  char *end = nullptr;
  long l = strtol(text, &end, 10);
  if (end == text) return 0;
  long d = 0;
  if (*end == ':') {
    const char *rest = end + 1;
    d = strtol(rest, &end, 10);
    if (end == rest) return 0;
  }
  if (*end != '\0' || l < 0 || d < 0 || l > 65535 || d > 65535) return 0;
  *layer = static_cast<int>(l);
  *datatype = static_cast<int>(d);
  return 1;
}

int lookup_layer_datatype(const char *text, int *layer, int *datatype) {
  if (!text || !*text) {
    Ymessage_print2(YMSG_ERROR, "lookup_layer_datatype", "Missing gds layer.\n");
    return 0;
  }
  // Three sources are tried in turn: the text as numbers, the GDS2 number the rules give a layer
  // of that name, and the entries tied to a design layer of that name. Numbers win, so a layer
  // name that reads as a number is not looked up as a name.
  if (parse_layer_datatype(text, layer, datatype)) return 1;
  if (Yrules_exist()) {
    int id = Yreadpar_layer2id(text);
    const char *gds2 = id > 0 ? Yreadpar_idlayer_gds2(id) : nullptr;
    if (gds2 && parse_layer_datatype(gds2, layer, datatype)) return 1;
  }
  // This finds layers that have an entry in the map though the rules hold no readable GDS2 number
  // for them.
  gds_library *lib = gds_init();
  for (int i = 1; i <= lib->entry_count; ++i) {
    gds_layer_entry *e = lib->entries[i];
    const char *name = e->design_layer > 0 && Yrules_exist() ? Yreadpar_id2layer(e->design_layer) : nullptr;
    if (name && !strcmp(name, text)) {
      *layer = e->layer;
      *datatype = e->datatype;
      return 1;
    }
  }
  Ymessage_print2(YMSG_ERROR, "lookup_layer_datatype",
                  "Unknown gds layer:%s (give layer:datatype or a layer with a GDS2 number).\n", text);
  return 0;
}

// ---------------------------------------------------------------- roles

int gds_def_boundary(const char *layer, int hierarchical, int include_origin) {
  gds_layer_entry *e = entry_of(layer);
  if (!e) return 1;
  e->boundary_role = 1;
  extern unsigned umodeG;
  // The two mode bits are global and not kept per layer. Each call sets or clears both, so the
  // last boundary definition decides for all boundary layers.
  umodeG = hierarchical ? umodeG | 0x2000 : umodeG & ~0x2000u;
  umodeG = include_origin ? umodeG | 0x4000 : umodeG & ~0x4000u;
  return 0;
}

int gds_def_shared_boundary(const char *layer) {
  gds_layer_entry *e = entry_of(layer);
  if (!e) return 1;
  e->shared_boundary_role = 1;
  return 0;
}

// Ties a GDS layer to a technology layer, creating the latter when its name is new. With `merge`,
// an existing layer keeps its GDS2 number and colour in the rules, but the map entry is still
// changed. Returns 0 on success and 1 after an error has been printed.
int gds_def_layer(const char *gdslayer, const char *name, int orient, int type, const char *colour, double spacing,
                  double width, int output, int merge) {
  int layer = 0, datatype = 0;
  if (!parse_layer_datatype(gdslayer, &layer, &datatype)) {
    Ymessage_print2(YMSG_ERROR, "gds_def_layer", "Invalid gds layer:%s (give layer:datatype).\n", gdslayer);
    return 1;
  }
  gds_layer_entry *e = gds_layertype(layer, datatype);
  if (!Yrules_exist()) Yrules_init();
  // With this word the colours of an existing layer and of the entry stay as they are; a new layer
  // is still created with the word itself as its colour. The colour must not be null.
  bool default_colour = !strcmp(colour, "DEFAULT_COLOR");
  int id = _Yreadpar_layer2id(name, 0);  // a new name is no error
  if (id <= 0) {
    const char *direction = orient >= 0 && orient <= 4 ? kDirections[orient] : "none";
    const char *type_word = type >= 1 && type <= 12 ? kTypes[type] : "BASE";
    id = Yrules_layer(name, gdslayer, colour, "DEFAULT", 0, 0, direction, type_word);
    Yrules_end(0);
    if (id <= 0) {
      Ymessage_print2(YMSG_ERROR, "gds_def_layer", "Could not create layer:%s\n", name);
      return 1;
    }
  } else if (!merge) {
    Yrules_modify_idlayer(id, YLAYER_MOD_GDS2, static_cast<const void *>(gdslayer));
    if (!default_colour) Yrules_modify_idlayer(id, YLAYER_MOD_COLOR, static_cast<const void *>(colour));
  }
  if (!default_colour) {
    // The entry owns its colour text, so the old one is freed and a copy of the argument is kept.
    gds_free(e->colour);
    e->colour = gds_clone(colour);
  }
  e->design_layer = id;
  e->output = output;
  // The role is only set here: defining the layer again with another type does not take it away.
  if (type == GDS_TYPE_BOUNDARY) e->boundary_role = 1;
  // A negative spacing or width means not given, and -1 from the rules means not set. A value
  // already in the rules is therefore kept, and the argument only fills a gap.
  if (spacing >= 0 && _Yreadpar_spacing(name, name, 0) == -1) Yrules_spacing(name, name, spacing);
  if (width >= 0 && _Yreadpar_width(name, 0) == -1) Yrules_width(name, width);
  return 0;
}

// Defines a layer computed by a sizing rule: picks its GDS numbers, ties the name to a technology
// layer, then hands the rule text to the sizer. The steps are not undone on failure, so an entry
// changed before a bad rule stays changed.
int gds_def_rule(Tcl_Interp *interp, const char *name, const char *rule, const char *gdslayer, int output,
                 int substitute) {
  gds_library *lib = gds_init();
  int layer = 0, datatype = 0;
  if (gdslayer) {
    if (!parse_layer_datatype(gdslayer, &layer, &datatype)) {
      Ymessage_print2(YMSG_ERROR, "gds_def_rule", "Invalid gds layer:%s\n", gdslayer);
      return 1;
    }
  } else {
    // Rules without a GDS layer get numbers of their own, counting up from 500: the first is
    // 500:0, the second 501:0. The counter also moves on when a later step fails.
    layer = 500 + lib->rule_layers++;
  }
  gds_layer_entry *e = gds_layertype(layer, datatype);
  char pair[32];
  snprintf(pair, sizeof pair, "%d:%d", layer, datatype);
  int named_layer = 0, named_datatype = 0;
  // A name that is itself a layer:datatype must agree with the given GDS layer: "12:3" with "12:4"
  // is refused. "0:0" does not count as numeric here and is treated as an ordinary name.
  bool numeric = parse_layer_datatype(name, &named_layer, &named_datatype) && (named_layer || named_datatype);
  if (numeric && gdslayer && (named_layer != layer || named_datatype != datatype)) {
    Ymessage_print2(YMSG_ERROR, "gds_def_rule",
                    "Mismatch between layername gds (%d:%d) and gds definition (%d:%d)\n", named_layer,
                    named_datatype, layer, datatype);
    return 1;
  }
  // Only a real name gets a technology layer; for a numeric one the entry's design layer is left
  // alone.
  if (!numeric) {
    if (!Yrules_exist()) Yrules_init();
    int id = _Yreadpar_layer2id(name, 0);  // a new name is no error
    if (id > 0) {
      Yrules_modify_idlayer(id, YLAYER_MOD_GDS2, static_cast<const void *>(pair));
    } else {
      id = Yrules_layer(name, pair, e->colour, "DEFAULT", 0, 0, "ORTHOGONAL", "BASE");
      Yrules_end(0);
    }
    e->design_layer = id;
  }
  e->output = output;
  std::string text = rule;
  if (substitute) {
    // The procedure's words are list elements: names and rules from files
    // stay data whatever they hold.
    Tcl_Obj *words[3] = {Tcl_NewStringObj("::icrules::substitute_rule", -1), Tcl_NewStringObj(name, -1),
                         Tcl_NewStringObj((std::string(rule) + " " + pair + ") ENDLAYERS").c_str(), -1)};
    // New Tcl objects start with a reference count of zero. The references taken here keep the
    // words alive during the evaluation, and they are released before the status is looked at, so
    // the error path leaks nothing.
    for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
    int status = Tcl_EvalObjv(interp, 3, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
    if (status != TCL_OK) {
      Ymessage_print2(YMSG_ERROR, "gds_def_rule", "%s\n", Tcl_GetStringResult(interp));
      if (const char *info = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY))
        fprintf(stderr, "stack trace:%s\n", info);
      return 1;
    }
    // The result is copied before the reset below, which discards the interpreter's own text.
    text = Tcl_GetStringResult(interp);
    Tcl_ResetResult(interp);
  }
  sizer_options(1);
  // The mark that rule layers exist is set only after the sizer has accepted the rule.
  if (sizerules_read(text.c_str(), 1)) return 1;
  lib->rule_layers_defined = 1;
  return 0;
}

int gds_def_substitute(Tcl_Interp *, const char *replaced, const char *substitute) {
  // Unlike entry_of, this lookup creates no entry and prints no error of its own for a text that
  // is not found.
  auto existing = [](const char *text) -> gds_layer_entry * {
    int layer = 0, datatype = 0;
    if (!parse_layer_datatype(text, &layer, &datatype)) {
      int id = Yrules_exist() ? Yreadpar_layer2id(text) : 0;
      const char *gds2 = id > 0 ? Yreadpar_idlayer_gds2(id) : nullptr;
      if (!gds2 || !parse_layer_datatype(gds2, &layer, &datatype)) return nullptr;
    }
    return gds_find_layertype(layer, datatype);
  };
  gds_layer_entry *r = existing(replaced), *s = existing(substitute);
  // A substitution between layers that are not both in the map is skipped and still counts as
  // success.
  if (!r || !s) return 0;
  gds_library *lib = gds_init();
  auto *record = static_cast<Substitution *>(Ymalloc_malloc(sizeof(Substitution)));
  *record = {s->index, r->index};
  // Both trees hold the same record, so whoever takes the trees down must free it only once.
  Yrbtree_insert(tree(lib->substitutions_by_substitute, compare_by_substitute), record);
  Yrbtree_insert(tree(lib->substitutions_by_replaced, compare_by_replaced), record);
  // gds_def_infer_port reads this mark, so a substitution affects only the inferred ports defined
  // after it.
  r->substituted = 1;
  return 0;
}

// Records that labels on the text layer name shapes on the shape layer. A null text layer means
// the library's default at the time of the call; changing the default later does not alter the
// record. Defining the same pair again adds nothing.
int gds_def_port(const char *shape_layer, const char *text_layer) {
  gds_layer_entry *shape = entry_of(shape_layer);
  gds_layer_entry *text = shape ? text_entry_of(text_layer) : nullptr;
  if (!text) return 1;
  YRBTREE *t = tree(gds_init()->port_definitions, compare_ports);
  gds_port_definition key{shape->index, text->index};
  if (!Yrbtree_search(t, &key)) {
    auto *record = static_cast<gds_port_definition *>(Ymalloc_malloc(sizeof(gds_port_definition)));
    *record = key;
    Yrbtree_insert(t, record);
  }
  return 0;
}

int gds_undef_port(const char *shape_layer, const char *text_layer) {
  gds_layer_entry *shape = entry_of(shape_layer);
  gds_layer_entry *text = shape ? text_entry_of(text_layer) : nullptr;
  if (!text) return 1;
  YRBTREE *t = gds_init()->port_definitions;
  gds_port_definition key{shape->index, text->index};
  // The tree is given Ymalloc_free for the record, which is why gds_def_port must allocate it with
  // Ymalloc_malloc. A missing tree is no error.
  if (t) Yrbtree_delete(t, &key, Ymalloc_free);
  return 0;
}

int gds_def_infer_port(const char *first, const char *second) {
  gds_layer_entry *a = entry_of(first);
  gds_layer_entry *b = a ? entry_of(second) : nullptr;
  if (!b) return 1;
  // Inferred ports are stored with substitutes already applied: when entry 3 is replaced by entry
  // 7, a definition naming 3 is kept under 7. Port definitions work the other way: they keep the
  // layers as given, and gds_port_pair maps back at lookup.
  gds_inferred_definition key{substitute_of_index(a->index), substitute_of_index(b->index)};
  if (!a->substituted) key.first = a->index;
  if (!b->substituted) key.second = b->index;
  YRBTREE *t = tree(gds_init()->inferred_port_definitions, compare_inferred);
  if (!Yrbtree_search(t, &key)) {
    auto *record = static_cast<gds_inferred_definition *>(Ymalloc_malloc(sizeof(gds_inferred_definition)));
    *record = key;
    Yrbtree_insert(t, record);
  }
  return 0;
}

// Creates the keepout for the pair of layers, or overwrites the values of an existing one, so the
// last definition of a pair holds.
int gds_def_keepout(const char *due_to, const char *on, double spacing, double hollow, double overhang,
                    int simplify) {
  gds_layer_entry *d = entry_of(due_to);
  gds_layer_entry *o = d ? entry_of(on) : nullptr;
  if (!o) return 1;
  d->keepout_source = 1;
  YRBTREE *t = tree(gds_init()->keepout_definitions, compare_keepouts);
  // The zeros are placeholders: the comparison looks at the two layers only, and the real values
  // are filled in below for new and old records alike.
  gds_keepout_definition key{d->index, o->index, 0, 0, 0, 0};
  auto *record = static_cast<gds_keepout_definition *>(Yrbtree_search(t, &key));
  if (!record) {
    record = static_cast<gds_keepout_definition *>(Ymalloc_malloc(sizeof(gds_keepout_definition)));
    *record = key;
    Yrbtree_insert(t, record);
  }
  record->spacing = spacing;
  record->hollow = hollow;
  record->simplify = simplify;
  // This is a flag and not the distance: it is 1 only for a negative spacing with a positive
  // overhang. Spacing -1 with overhang 2 gives 1, spacing 1 with overhang 2 gives 0.
  record->overhang = spacing < 0 && overhang > 0;
  // What an overhang should grow is not settled: such a definition makes no
  // keepouts, and says so.
  if (record->overhang)
    Ymessage_print2(YMSG_WARNING, "gds_def_keepout",
                    "OVERHANG keepouts are not supported: %s on %s gives no keepouts.\n", due_to, on);
  return 0;
}

// Without `assoc` the library's default text layer changes; with it, only the text layer of that
// one entry. Presentation and magnification count only when both are given.
int gds_def_text(const char *text_layer, const char *presentation, const char *magnification, const char *assoc) {
  int layer = 0, datatype = 0;
  if (!lookup_layer_datatype(text_layer, &layer, &datatype)) return 1;
  gds_library *lib = gds_init();
  bool both = presentation && magnification;
  if (!assoc) {
    lib->text_layer = layer;
    lib->text_datatype = datatype;
    if (both) {
      lib->text_presentation = atoi(presentation);
      lib->text_magnification = atof(magnification);
    }
    return 0;
  }
  gds_layer_entry *e = entry_of(assoc);
  if (!e) return 1;
  e->text_layer = static_cast<short>(layer);
  e->text_datatype = static_cast<short>(datatype);
  // -1 marks values that were not given, and gds_text_layer passes it on unchanged. In the default
  // case above, the library's earlier values are kept instead.
  e->text_magnification = both ? static_cast<float>(atof(magnification)) : -1.0f;
  e->text_presentation = both ? static_cast<short>(atoi(presentation)) : -1;
  return 0;
}

// With `use_assoc`, layer and datatype are inputs too: they name the shape's entry and are then
// overwritten by its text layer. Returns 1 when the entry has a text layer of its own and 0 when
// the library's defaults were used.
int gds_text_layer(int *layer, int *datatype, int *presentation, double *magnification, int use_assoc) {
  gds_library *lib = gds_init();
  if (use_assoc) {
    gds_layer_entry *e = gds_layertype(*layer, *datatype);
    if (e->text_layer > 0) {
      *layer = e->text_layer;
      *datatype = e->text_datatype;
      *presentation = e->text_presentation;
      *magnification = e->text_magnification;
      return 1;
    }
  }
  *layer = lib->text_layer;
  *datatype = lib->text_datatype;
  *presentation = lib->text_presentation;
  *magnification = lib->text_magnification;
  return 0;
}

// Answers the design layer of the first entry, in index order, that has the role. With `non_zero`,
// entries whose design layer is 0 are passed over and the search goes on.
static int first_with_role(int gds_layer_entry::*role, int non_zero, int none) {
  gds_library *lib = gds_init();
  for (int i = 1; i <= lib->entry_count; ++i) {
    gds_layer_entry *e = lib->entries[i];
    if (e->*role && (!non_zero || e->design_layer != 0)) return e->design_layer;
  }
  return none;
}

int gds_boundary_layer(int non_zero) { return first_with_role(&gds_layer_entry::boundary_role, non_zero, 0); }
// -1 means that no entry matched, while 0 is a shared boundary without a design layer.
// gds_boundary_layer answers 0 in both cases.
int gds_shared_boundary_layer(int non_zero) {
  return first_with_role(&gds_layer_entry::shared_boundary_role, non_zero, -1);
}

// ---------------------------------------------------------------- the report

int gds_layer_def_info_func(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  static const char *const kRoutine = "icgds_def_info";
  if (argc < 2 || (argc == 2 && !strcmp(argv[1], "-help"))) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
    static const char *const kLines[] = {
        "%s BOUN - returns any boundary definition\n",
        "%s LAYER - returns the names of all the layers.\n",
        "%s LAYER <layername> - returns info about a given layer\n",
        "%s PORT - returns any port definitions\n",
        "%s PORT LIST gdslayer - returns any port definitions for a layer\n",
        "%s PORT TEXT gdslayer - returns any port definitions whose text is given layer\n",
        "%s STAIRSTEP - returns any stairstep definitions\n",
        "%s TEXT - returns any text definitions\n"};
    for (const char *line : kLines) Ymessage_print2(YMSG_PLAIN, nullptr, line, kRoutine);
    Ymessage_print2(YMSG_PLAIN, nullptr, "This routine returns information about gds definitions.\n");
    return TCL_ERROR;
  }
  gds_library *lib = gds_init();
  const char *kind = argv[1];
  auto pair = [](const gds_layer_entry *e) {
    char b[32];
    snprintf(b, sizeof b, "%d:%d", e->layer, e->datatype);
    return std::string(b);
  };
  auto no_map = [&] {
    Ymessage_print2(YMSG_ERROR, kRoutine, "No gds2 definitions found.\n");
    return TCL_ERROR;
  };
  // Appends layer:datatype for the entries the test accepts, in the order of the layer map's tree.
  // Enumerating with 1 starts the walk and with 0 continues it.
  auto each_entry = [&](auto keep) {
    for (auto *e = static_cast<gds_layer_entry *>(Yrbtree_enumerate(lib->layer_map, 1)); e;
         e = static_cast<gds_layer_entry *>(Yrbtree_enumerate(lib->layer_map, 0)))
      if (keep(e)) Tcl_AppendElement(interp, pair(e).c_str());
    return TCL_OK;
  };
  // The answers are built up as list elements in the interpreter's result, so anything left there
  // from before has to go first.
  Tcl_ResetResult(interp);
  // Only the first letters are compared, without regard to case, so "boundary" and "BOUN" both
  // match.
  if (!strncasecmp(kind, "BOUN", 4)) {
    if (!lib->layer_map) return no_map();
    return each_entry([](gds_layer_entry *e) { return e->boundary_role != 0; });
  }
  if (!strncasecmp(kind, "SHARE", 5)) {
    if (!lib->layer_map) return no_map();
    return each_entry([](gds_layer_entry *e) { return e->shared_boundary_role != 0; });
  }
  if (!strncasecmp(kind, "LAY", 3)) {
    if (argc != 3) {
      if (!lib->layer_map) return no_map();
      return each_entry([](gds_layer_entry *) { return true; });
    }
    int layer = 0, datatype = 0;
    gds_layer_entry *e = parse_layer_datatype(argv[2], &layer, &datatype) ? gds_find_layertype(layer, datatype)
                                                                          : nullptr;
    // Only a layer:datatype text that is in the map gets an answer; anything else yields an empty
    // result without an error.
    if (!e) return TCL_OK;
    const char *name = e->design_layer > 0 && Yrules_exist() ? Yreadpar_id2layer(e->design_layer) : nullptr;
    if (!name) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Unable to get zorvex layer name for:%s\n", argv[2]);
      return TCL_ERROR;
    }
    // Both buffers are filled within one expression, so they must be separate.
    char direction[256], type[256];
    std::string line = "LAYER " + pair(e) + " " + name + " " +
                       Ywriterules_layer_dir(name, e->design_layer, direction) + " " +
                       Ywriterules_layer_type(e->design_layer, type);
    if (const char *c = Yreadpar_layer_color(e->design_layer)) line += std::string(" COLOR ") + c;
    char number[64];
    double spacing = _Yreadpar_spacing(name, name, 0), width = _Yreadpar_width(name, 0);
    // -1 means the rules hold no value, and the word is then left out. The number buffer can be
    // shared because its text is appended to the line before the next conversion.
    if (spacing != -1) line += std::string(" SPACING ") + Yscale_out_string(number, spacing, 0);
    if (width != -1) line += std::string(" WIDTH ") + Yscale_out_string(number, width, 0);
    if (!e->output) line += " NOOUTPUT";
    Tcl_AppendElement(interp, line.c_str());
    return TCL_OK;
  }
  if (!strcasecmp(kind, "PORT")) {
    if (!lib->port_definitions) return TCL_OK;
    gds_layer_entry *only = nullptr;
    bool by_text = false;
    // With four arguments the list is limited to one layer. "TEXT" as the third word compares it
    // with the text side of the port, any other word with the shape side.
    if (argc == 4) {
      int layer = 0, datatype = 0;
      if (!lookup_layer_datatype(argv[3], &layer, &datatype)) return TCL_ERROR;
      only = gds_layertype(layer, datatype);
      by_text = !strcasecmp(argv[2], "text");
    }
    for (auto *p = static_cast<gds_port_definition *>(Yrbtree_enumerate(lib->port_definitions, 1)); p;
         p = static_cast<gds_port_definition *>(Yrbtree_enumerate(lib->port_definitions, 0))) {
      if (only && (by_text ? p->text : p->shape) != only->index) continue;
      std::string line = "PORT " + pair(lib->entries[p->shape]) + " TEXT " + pair(lib->entries[p->text]);
      Tcl_AppendElement(interp, line.c_str());
    }
    return TCL_OK;
  }
  if (!strncasecmp(kind, "STAIR", 5)) {
    extern double stairstepG;
    char number[64];
    // The text lies in a local buffer, so TCL_VOLATILE is needed to make Tcl take a copy. Without
    // a positive stairstep the result stays empty.
    if (stairstepG > 0) Tcl_SetResult(interp, Yscale_out_string(number, stairstepG, 0), TCL_VOLATILE);
    return TCL_OK;
  }
  if (!strcasecmp(kind, "KEEPOUT")) {
    if (!lib->keepout_definitions) return TCL_OK;
    for (auto *k = static_cast<gds_keepout_definition *>(Yrbtree_enumerate(lib->keepout_definitions, 1)); k;
         k = static_cast<gds_keepout_definition *>(Yrbtree_enumerate(lib->keepout_definitions, 0))) {
      char spacing[64], hollow[64];
      std::string line = "KEEPOUT " + pair(lib->entries[k->due_to]) + " " + pair(lib->entries[k->on]) + " " +
                         Yscale_out_string(spacing, k->spacing, 0);
      // A keepout without a hollow shows only its layers and spacing.
      if (k->hollow > 0) line += std::string(" HOLLOW ") + Yscale_out_string(hollow, k->hollow, 0);
      Tcl_AppendElement(interp, line.c_str());
    }
    return TCL_OK;
  }
  if (!strcasecmp(kind, "TEXT")) return TCL_OK;
  Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown option:%s to %s command.\n", argv[1], kRoutine);
  return TCL_ERROR;
}


// The reverse of substitute_of_index: from the layer that stands in to the one it replaced, or the
// index itself when there is none. A library that does not exist yet counts as having no
// substitutions.
int gds_replaced_of(int index) {
  YRBTREE *t = gdS ? gdS->substitutions_by_substitute : nullptr;
  if (!t) return index;
  Substitution key{index, 0};
  auto *s = static_cast<Substitution *>(Yrbtree_search(t, &key));
  return s ? s->replaced : index;
}

// Both indexes are mapped back to the replaced layers, because the definitions are stored under
// those. With a port on shape 3 and text 5, and entry 7 standing in for 3, asking for text 5 and
// shape 7 searches for 3 and 5 and finds it. The text index comes first in the arguments but
// second in the key.
int gds_port_pair(int text_index, int shape_index) {
  YRBTREE *t = gdS ? gdS->port_definitions : nullptr;
  if (!t) return 0;
  gds_port_definition key{gds_replaced_of(shape_index), gds_replaced_of(text_index)};
  return Yrbtree_search(t, &key) != nullptr;
}

// A tree search would need the shape index as well, so the definitions are walked until one has
// this text layer. The index is compared as given, without mapping a substitute back as
// gds_port_pair does.
int gds_is_port_text_layer(int index) {
  YRBTREE *t = gdS ? gdS->port_definitions : nullptr;
  if (!t) return 0;
  for (auto *p = static_cast<gds_port_definition *>(Yrbtree_enumerate(t, 1)); p;
       p = static_cast<gds_port_definition *>(Yrbtree_enumerate(t, 0)))
    if (p->text == index) return 1;
  return 0;
}
