// Vias and the rules that belong to vias or to layer pairs beyond plain
// spacings: the via list, via geometry and flags, overhangs, via-generation
// rules, via-array spacings and forbidden zones.
#include <algorithm>
#include <utility>
#include <cstring>

#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yrules_store.h"

// Turns the via statements of a design-rule set into entries of the shared tree Yrules_treeG and
// answers queries from them. An entry's key ends in a letter for its kind, such as 'n' for the
// layers a via joins, 'g' for its rectangles or 'v' for via names filed under a layer pair.
// Geometry, generation rules and zones gather in file-level pending variables, so rectangles must
// come before their Yrules_via, and Yrules_viarule_init or Yrules_forbidden_zone before the calls
// that fill them. This list gives the ids: slot 0 is not counted, so vias start at 1.
std::vector<char *> Yrules_viasG;

namespace {

std::vector<ViaRect> pending_rectsG;   // the geometry of the VIA statement being read
ViaRuleRec *pending_ruleG = nullptr;   // the VIARULE statement being read
ZoneRule *pending_zoneG = nullptr;     // the FORBIDDEN_ZONES statement being read
// Points into a 'g' record owned by the tree, so code that deletes the record has to null this
// first.
const ViaGeometry *geometry_walkG = nullptr;
int geometry_nextG = 0;

int via_count() { return Yrules_viasG.empty() ? 0 : (int)Yrules_viasG.size() - 1; }

void drop_pending_geometry() {
  for (ViaRect &r : pending_rectsG) Yrules_release(r.layer);
  pending_rectsG.clear();
}

// The copy is shallow: the layer strings pass to the new record, which is why the pending list is
// cleared without releasing them.
ViaGeometry *take_pending_geometry() {
  ViaGeometry *g = YCALLOC(1, ViaGeometry);
  g->count = (int)pending_rectsG.size();
  g->rects = YCALLOC(g->count, ViaRect);
  std::copy(pending_rectsG.begin(), pending_rectsG.end(), g->rects);
  pending_rectsG.clear();
  return g;
}

void drop_pending_rule() {
  if (!pending_ruleG) return;
  Yrules_release(pending_ruleG->name);
  Yrules_release(pending_ruleG);
  pending_ruleG = nullptr;
}

void via_problem(const char *via, const char *part) {
  Ymessage_print2(YMSG_ERROR, "Yrules_via", "Problem with via:%s %s\n", via, part);
}

// Makes a presence entry, or reports the refusal.
void via_mark(const char *via, char kind) {
  if (!Yrules_make_data(via, kind)) via_problem(via, "default");
}

// Presence flags of a via: value > 0 sets, 0 clears, < 0 only asks.
int via_flag(const char *via, char kind, int value) {
  if (!Yrules_treeG) {
    Yrules_no_rules();
    return 0;
  }
  std::string key = Yrules_key1(via, kind);
  RuleEntry *e = Yrules_find(key);
  // While Yrules_stopG is set, changes are ignored but the present state is still reported.
  if (value >= 0 && !Yrules_stopG) {
    if (value > 0 && !e) e = Yrules_insert(key);
    if (value == 0 && e) {
      Yrules_delete_entry(e);
      e = nullptr;
    }
  }
  // The answer is the state after the change: value 1 on an absent flag inserts it and gives 1,
  // value 0 on a present flag deletes it and gives 0.
  return e ? 1 : 0;
}

// The routing layer the via-rule options apply to: the second when named,
// else the first when named.
ViaRuleLayer *rule_target(int *shift) {
  if (!pending_ruleG || Yrules_stopG) return nullptr;
  // Tested before the first layer because both bits are set once two routing layers are named. The
  // shift of 3 turns a first-layer presence bit into its second-layer counterpart.
  if (pending_ruleG->present & YVIARULE_LAYER2) {
    *shift = 3;
    return &pending_ruleG->second;
  }
  if (pending_ruleG->present & YVIARULE_LAYER1) {
    *shift = 0;
    return &pending_ruleG->first;
  }
  return nullptr;
}

}  // namespace

void Yrules_free_vias() {
  for (char *name : Yrules_viasG) Yrules_release(name);
  Yrules_viasG.clear();
  drop_pending_geometry();
  drop_pending_rule();
  geometry_walkG = nullptr;
}

// Frees only the header and its layer names. The spans hang on the tree entry that Yrules_add_zone
// made and outlive the statement.
void Yrules_end_zone() {
  if (!pending_zoneG) return;
  Yrules_release(pending_zoneG->layer1);
  Yrules_release(pending_zoneG->layer2);
  Yrules_release(pending_zoneG);
  pending_zoneG = nullptr;
}

// The map is indexed by old layer id and holds the new one: with {0, 3, 1, 2}, layer 1 becomes 3.
// Only records change, not keys, so the tree's order is untouched during the walk.
void Yrules_renumber_via_layers(const std::vector<int> &map) {
  if (!Yrules_treeG) return;
  auto renumber = [&map](int *id) {
    // Id 0 stands for no layer and stays as it is, as does an id beyond the map.
    if (*id >= 1 && *id < (int)map.size()) *id = map[*id];
  };
  YTREEBOX *cursor = nullptr;
  while (void *data = Yrbtree_enumerateRE(Yrules_treeG, &cursor)) {
    RuleEntry *e = static_cast<RuleEntry *>(data);
    // The kind letter is the last character of a key; it decides which record type the cast below
    // may assume.
    char kind = e->key[strlen(e->key) - 1];
    if (kind == 'n') {
      ViaLayers *v = static_cast<ViaLayers *>(e->record);
      renumber(&v->layer1);
      renumber(&v->layer2);
    } else if (kind == 'G') {
      ViaRuleRec *r = static_cast<ViaRuleRec *>(e->record);
      renumber(&r->first.layer);
      renumber(&r->second.layer);
      renumber(&r->cut_layer);
    }
  }
}

// ---- via builders ----

int Yrules_via_geometry(const char *layer, double x1, double y1, double x2, double y2) {
  if (Yrules_stopG) return 0;
  // The rectangle waits here until the next Yrules_via takes or drops it.
  pending_rectsG.push_back(ViaRect{x1, y1, x2, y2, Yrules_copy(layer ? layer : "")});
  Yreadpar_layer2id(layer);
  return 1;
}

// Files the via under several keys and returns its new id, or 0 when it is ignored. Each early
// exit for a bad statement drops the pending rectangles, which would otherwise attach to the next
// via.
int Yrules_via(const char *name, const char *layer1, const char *layer2, int is_default,
               int top_of_stack_only, double resistance) {
  if (Yrules_stopG) return 0;
  if (!Yrules_check_layers(layer1, layer2)) {
    drop_pending_geometry();
    return 0;
  }
  if (!name || !*name) {
    Ymessage_print2(YMSG_ERROR, "Yrules_via", "Via without a name on line:%d. Ignored.\n",
                    Yrules_current_line());
    drop_pending_geometry();
    return 0;
  }
  Yrules_viasG.push_back(Yrules_copy(name));
  int id = via_count();
  // The last argument allows several entries under one key, so a layer pair can list more than one
  // via; Yreadpar_vianame walks them.
  Yrules_make_data2(layer1, layer2, 'v', true)->text = Yrules_copy(name);
  // The layers are kept both as ids and as names: the ids answer queries, and the names let
  // Yreadpar_delete_via rebuild the 'v' key.
  if (RuleEntry *n = Yrules_make_data(name, 'n')) {
    ViaLayers *joins = YCALLOC(1, ViaLayers);
    *joins = {_Yreadpar_layer2id(layer1, 0), _Yreadpar_layer2id(layer2, 0), Yrules_copy(layer1),
              Yrules_copy(layer2)};
    n->record = joins;
  } else {
    via_problem(name, "layers");
  }
  if (!pending_rectsG.empty()) {
    // A rectangle on an unknown layer is kept unless Yrules_exit_on_errorG is set.
    for (const ViaRect &r : pending_rectsG)
      if (!Yrules_check_layer(r.layer) && Yrules_exit_on_errorG) Yprogram_exit(1);
    if (RuleEntry *g = Yrules_make_data(name, 'g'))
      g->record = take_pending_geometry();
    else
      via_problem(name, "geometry");
  }
  if (is_default) via_mark(name, 'D');
  if (top_of_stack_only) via_mark(name, 'T');
  // A negative resistance means none was given; no entry is made, and Yreadpar_via_resistance then
  // answers -1.
  if (resistance >= 0) {
    if (RuleEntry *y = Yrules_make_data(name, 'y'))
      y->value = resistance;
    else
      via_problem(name, "default");
  }
  // Does nothing after a successful take, which leaves the list empty; it frees the rectangles
  // when the 'g' entry was refused.
  drop_pending_geometry();
  return id;
}

// Accepts only code 'y', with value pointing to a double. The resistance entry is created when
// absent, without checking that the via exists.
int Yrules_modify_via(const char *name, int code, const void *value) {
  if (Yrules_stopG) return 0;
  if (!Yrules_treeG) {
    Yrules_no_rules();
    return 0;
  }
  if (code != 'y' || !value) return 0;
  std::string key = Yrules_key1(name, 'y');
  RuleEntry *e = Yrules_find(key);
  (e ? e : Yrules_insert(key))->value = *static_cast<const double *>(value);
  return 1;
}

int Yrules_overhang(const char *via, const char *layer, double value) {
  if (Yrules_stopG || !Yrules_check_layers(via, layer)) return 0;
  // The key is built from via then layer, and _Yreadpar_overhang must build it in the same order
  // to find the entry.
  RuleEntry *e = Yrules_make_key(Yrules_key2_ordered(via, layer, 'O'), false, "Yrules_make_data2");
  if (!e) return 0;
  e->value = value;
  return 1;
}

// ---- via getters ----

int Yreadpar_numvias() {
  if (!Yrules_treeG) Yrules_no_rules();
  return via_count();
}

const char *Yreadpar_viaId2name(int id) {
  if (!Yrules_treeG) {
    Yrules_no_rules();
    return nullptr;
  }
  const int count = via_count();
  // With 4 vias and 6 layers, ids 7 to 10 map to 1 to 4 and id 3 stays 3, while ids 5 and 6 become
  // -1 and 0 and are refused.
  int via = id > count ? id - Yrules_numlayersG : id;  // ids numbered after the layers
  if (via >= 1 && via <= count) return Yrules_viasG[via];
  Ymessage_print2(YMSG_ERROR, "Yreadpar_viaId2name", "Via id:%d is out of bounds. Numvias = %d\n", id,
                  count);
  Ymessage_print(YMSG_ERROR, nullptr, "\tDefaulting to via id 1.\n\n");
  return count ? Yrules_viasG[1] : nullptr;
}

int Yreadpar_vianame2id(const char *name) {
  if (!Yrules_treeG) {
    Yrules_no_rules();
    return 0;
  }
  // Searches linearly, so if a name is listed twice the lowest id wins.
  for (int id = 1; id <= via_count(); id++)
    if (name && strcmp(Yrules_viasG[id], name) == 0) return id;
  return 0;
}

// A nonzero first starts a walk over the vias of the layer pair, and zero gives the next one until
// null. The caller holds no cursor, so finish one pair before starting another.
const char *Yreadpar_vianame(const char *layer1, const char *layer2, int first) {
  if (!Yrules_treeG) {
    if (Yrules_verboseG) Yrules_no_rules();
    return nullptr;
  }
  std::string key = Yrules_key2(layer1, layer2, 'v');
  // Passing the same probe as both ends of the interval limits the walk to entries with exactly
  // this key.
  RuleEntry probe{};
  probe.key = const_cast<char *>(key.c_str());
  auto *e = static_cast<RuleEntry *>(Yrbtree_interval(Yrules_treeG, &probe, &probe, first));
  if (e) return e->text;
  // Only a pair without any via is worth a message, not the end of a walk.
  if (first && Yrules_verboseG)
    Ymessage_print2(YMSG_ERROR, "Yreadpar_vianame", "Could not find a via between layers %s and %s.\n",
                    layer1, layer2);
  return nullptr;
}

int Yreadpar_vianame2layers(const char *via, int *layer1, int *layer2) {
  return _Yreadpar_vianame2layers(via, layer1, layer2, Yrules_verboseG);
}

// The flag replaces Yrules_verboseG in deciding about the message. Either output pointer may be
// null, and on failure neither is written.
int _Yreadpar_vianame2layers(const char *via, int *layer1, int *layer2, int flag) {
  static constexpr YrulesKind kJoins{'n', "Yreadpar_vianame2layers", "Via:%s not found.\n"};
  bool no_store;
  RuleEntry *e = Yrules_lookup(kJoins, Yrules_key1(via, 'n'), via, nullptr, flag, &no_store);
  if (!e) return 0;
  const ViaLayers *joins = static_cast<ViaLayers *>(e->record);
  if (layer1) *layer1 = joins->layer1;
  if (layer2) *layer2 = joins->layer2;
  return 1;
}

const char *Yreadpar_via_geometry(const char *via, double *x1, double *y1, double *x2, double *y2,
                                  int first) {
  // Only a starting call reads the via name; later calls go on with the record chosen then. The
  // position is shared by the whole module, so just one walk can run at a time.
  if (first) {
    static constexpr YrulesKind kGeometry{'g', "Yreadpar_via_geometry",
                                          "Could not find via geometry for via:%s.\n"};
    bool no_store;
    RuleEntry *e =
        Yrules_lookup(kGeometry, Yrules_key1(via, 'g'), via, nullptr, Yrules_verboseG, &no_store);
    geometry_walkG = e ? static_cast<ViaGeometry *>(e->record) : nullptr;
    geometry_nextG = 0;
  }
  if (!geometry_walkG || geometry_nextG >= geometry_walkG->count) {
    // Further calls keep returning null until a new walk is started.
    geometry_walkG = nullptr;
    return nullptr;
  }
  const ViaRect &r = geometry_walkG->rects[geometry_nextG++];
  if (x1) *x1 = r.x1;
  if (y1) *y1 = r.y1;
  if (x2) *x2 = r.x2;
  if (y2) *y2 = r.y2;
  return r.layer;
}

// Mirrors the stored rectangles about the diagonal: (1, 2, 3, 4) becomes (2, 1, 4, 3). A second
// call restores them.
void Yrules_transpose_vias() {
  for (int id = 1; id <= Yreadpar_numvias(); ++id) {
    const char *via = Yreadpar_viaId2name(id);
    RuleEntry *e = via ? Yrules_find(Yrules_key1(via, 'g')) : nullptr;
    auto *geometry = e ? static_cast<ViaGeometry *>(e->record) : nullptr;
    for (int i = 0; geometry && i < geometry->count; ++i) {
      ViaRect &r = geometry->rects[i];
      std::swap(r.x1, r.y1);
      std::swap(r.x2, r.y2);
    }
  }
}

int Yreadpar_via_default(const char *via, int value) { return via_flag(via, 'D', value); }
int Yreadpar_via_topofstackonly(const char *via, int value) { return via_flag(via, 'T', value); }
int Yreadpar_via_pseudo(const char *via, int value) { return via_flag(via, 'P', value); }
int Yreadpar_via_pattern(const char *via, int value) { return via_flag(via, 'Q', value); }

double Yreadpar_via_resistance(const char *via) {
  if (!Yrules_treeG) {
    Yrules_no_rules();
    return 0.0;
  }
  RuleEntry *e = Yrules_find(Yrules_key1(via, 'y'));
  return e ? e->value : -1.0;
}

double Yreadpar_overhang(const char *via, const char *layer) {
  return _Yreadpar_overhang(via, layer, Yrules_verboseG);
}

double _Yreadpar_overhang(const char *via, const char *layer, int flag) {
  static constexpr YrulesKind kOverhang{'O', "Yreadpar_overhang",
                                        "Overhang for %s to %s not defined in the given design rules.\n"};
  bool no_store;
  RuleEntry *e =
      Yrules_lookup(kOverhang, Yrules_key2_ordered(via, layer, 'O'), via, layer, flag, &no_store);
  // 0.0 means that no rules are loaded, -1.0 that the rules define no overhang for this pair.
  return e ? e->value : no_store ? 0.0 : -1.0;
}

// Removes the via from the id list and its entries from the tree.
int Yreadpar_delete_via(const char *name) {
  if (!Yrules_treeG) {
    Yrules_no_rules();
    return 0;
  }
  if (int id = Yreadpar_vianame2id(name)) {
    Yrules_release(Yrules_viasG[id]);
    // Deleting via 2 of 5 turns via 5 into 2 and leaves 1, 3 and 4 alone, so an id held for the
    // last via goes stale.
    Yrules_viasG[id] = Yrules_viasG.back();  // the last via takes the id
    Yrules_viasG.pop_back();
  }
  RuleEntry *joins = Yrules_find(Yrules_key1(name, 'n'));
  RuleEntry *geometry = Yrules_find(Yrules_key1(name, 'g'));
  if (joins) {
    const ViaLayers *v = static_cast<ViaLayers *>(joins->record);
    std::string key = Yrules_key2(v->name1, v->name2, 'v');
    RuleEntry probe{};
    probe.key = const_cast<char *>(key.c_str());
    // Other vias may share the layer pair, so the entry is picked by its text. The walk ends right
    // after the deletion because its current entry is gone.
    for (void *d = Yrbtree_interval(Yrules_treeG, &probe, &probe, 1); d;
         d = Yrbtree_interval(Yrules_treeG, &probe, &probe, 0))
      if (strcmp(static_cast<RuleEntry *>(d)->text, name) == 0) {
        Yrules_tree_changed();
        Yrbtree_deleteCurrentInterval(Yrules_treeG, Yrules_free_entry);
        break;
      }
    // Goes after the walk, since this record supplied the layer names for the pair key.
    Yrules_delete_entry(joins);
  }
  if (geometry) {
    if (geometry_walkG == geometry->record) geometry_walkG = nullptr;
    Yrules_delete_entry(geometry);
  }
  if (RuleEntry *d = Yrules_find(Yrules_key1(name, 'D'))) Yrules_delete_entry(d);
  // Whatever was found has been deleted by now; the result is still 0 when either the layers or
  // the geometry were missing.
  if (!joins || !geometry) {
    Ymessage_print2(YMSG_ERROR, "Yreadpar_vianame2layers", "Via:%s not found.\n", name);
    return 0;
  }
  return 1;
}

// ---- via-generation rules and via-array spacings ----

int Yrules_viarule_init(const char *name) {
  // A rule left without Yrules_viarule_end is discarded here. Resistance starts at -1 to mark it
  // as not given.
  if (Yrules_stopG) return 0;
  drop_pending_rule();
  pending_ruleG = YCALLOC(1, ViaRuleRec);
  pending_ruleG->resistance = -1.0;
  pending_ruleG->name = Yrules_copy(name);
  return 1;
}

int Yrules_viarule_layer(const char *layer) {
  if (Yrules_stopG || !pending_ruleG) return 0;
  int id = Yreadpar_layer2id(layer);
  const LayerRec *rec = Yrules_layer_slot(id);
  if (id < 1 || !rec) return 0;
  ViaRuleRec *r = pending_ruleG;
  // Cut layers are told by type and may come at any point. Other layers fill first, then second,
  // and a third one replaces the second layer's id.
  if (Yrules_has_type(rec->type, YLAYER_CUT)) {
    r->cut_layer = id;
  } else if (r->present & YVIARULE_LAYER1) {
    r->second.layer = id;
    r->present |= YVIARULE_LAYER2;
  } else {
    r->first.layer = id;
    r->present |= YVIARULE_LAYER1;
  }
  return 1;
}

// Unlike range and overhang, a direction leaves no presence bit.
int Yrules_viarule_direction(int direction) {
  int shift;
  ViaRuleLayer *target = rule_target(&shift);
  if (!target) return 0;
  target->direction = direction;
  return 1;
}

int Yrules_viarule_range(double low, double high) {
  int shift;
  ViaRuleLayer *target = rule_target(&shift);
  if (!target) return 0;
  target->width_low = low;
  target->width_high = high;
  pending_ruleG->present |= YVIARULE_RANGE1 << shift;
  return 1;
}

int Yrules_viarule_overhang(double value) {
  int shift;
  ViaRuleLayer *target = rule_target(&shift);
  if (!target) return 0;
  target->overhang = value;
  pending_ruleG->present |= YVIARULE_OVERHANG1 << shift;
  return 1;
}

int Yrules_viarule_metal_overhang(double value) {
  int shift;
  ViaRuleLayer *target = rule_target(&shift);
  if (!target) return 0;
  target->metal_overhang = value;
  pending_ruleG->present |= YVIARULE_METALOVERHANG1 << shift;
  return 1;
}

// The cut settings and the resistance belong to the whole rule, so they need no layer named
// beforehand.
int Yrules_viarule_cut_rect(double x1, double y1, double x2, double y2) {
  if (Yrules_stopG || !pending_ruleG) return 0;
  pending_ruleG->cut_x1 = x1;
  pending_ruleG->cut_y1 = y1;
  pending_ruleG->cut_x2 = x2;
  pending_ruleG->cut_y2 = y2;
  return 1;
}

int Yrules_viarule_cut_spacing(double x, double y) {
  if (Yrules_stopG || !pending_ruleG) return 0;
  pending_ruleG->cut_spacing_x = x;
  pending_ruleG->cut_spacing_y = y;
  return 1;
}

int Yrules_viarule_resistance(double value) {
  if (Yrules_stopG || !pending_ruleG) return 0;
  pending_ruleG->resistance = value;
  return 1;
}

int Yrules_viarule_end(const char *name) {
  if (Yrules_stopG || !pending_ruleG) return 0;
  ViaRuleRec *r = pending_ruleG;
  // The rule leaves the pending slot first, so it ends up either in the tree or released below,
  // and Yrules_free_vias cannot free it again.
  pending_ruleG = nullptr;
  const int both = YVIARULE_LAYER1 | YVIARULE_LAYER2;
  // Two routing layers and a cut layer are required; an incomplete rule is dropped without a
  // message.
  if ((r->present & both) == both && r->cut_layer) {
    if (!name) name = r->name;
    if (RuleEntry *e = Yrules_make_data(name, 'G')) {
      e->record = r;
      return 1;
    }
    Ymessage_print2(YMSG_ERROR, "Yrules_viarule_end", "Problem with via:%s generate rule\n", name);
  }
  // Released only after the message, because name may point to this very string.
  Yrules_release(r->name);
  Yrules_release(r);
  return 0;
}

int Yrules_viarule_spacing(const char *name, double x, double y) {
  if (Yrules_stopG) return 0;
  RuleEntry *e = Yrules_make_data(name, 'A');
  if (!e) {
    // Stays silent when there is no tree at all, so the message is kept for an entry refused by an
    // existing store.
    if (Yrules_treeG)
      Ymessage_print2(YMSG_ERROR, "Yreadpar_viarule_spacing", "Problem with via:%s viarule spacing\n",
                      name);
    return 0;
  }
  ViaRuleSpacing *s = YCALLOC(1, ViaRuleSpacing);
  *s = {x, y, Yrules_copy(name)};
  e->record = s;
  return 1;
}

ViaRuleSpacing *Yreadpar_viarule_spacing(const char *name) {
  return _Yreadpar_viarule_spacing(name, Yrules_verboseG);
}

ViaRuleSpacing *_Yreadpar_viarule_spacing(const char *name, int flag) {
  static constexpr YrulesKind kArray{
      'A', "Yreadpar_viarule_spacing",
      "Spacing for %s array spacing is not defined in the given design rules.\n"};
  bool no_store;
  RuleEntry *e = Yrules_lookup(kArray, Yrules_key1(name, 'A'), name, nullptr, flag, &no_store);
  return e ? static_cast<ViaRuleSpacing *>(e->record) : nullptr;
}

// ---- forbidden zones ----

int Yrules_forbidden_zone(const char *layer1, const char *layer2) {
  if (Yrules_stopG) return 0;
  // Closes the preceding statement. No tree entry is made yet, so a statement without spans leaves
  // no trace.
  Yrules_end_zone();
  if (!Yrules_check_layers(layer1, layer2)) return 0;
  pending_zoneG = YCALLOC(1, ZoneRule);
  pending_zoneG->layer1 = Yrules_copy(layer1);
  pending_zoneG->layer2 = Yrules_copy(layer2);
  return 1;
}

int Yrules_add_zone(double low, double high) {
  if (Yrules_stopG || !pending_zoneG) return 0;
  ZoneSpan *span = YCALLOC(1, ZoneSpan);
  *span = {-1.0, low, high, nullptr};
  // The first span becomes the entry's record and later ones are linked behind the last, which
  // keeps them in statement order.
  if (pending_zoneG->last)
    pending_zoneG->last->next = span;
  else  // a second statement for the pair adds a second entry
    Yrules_make_data2(pending_zoneG->layer1, pending_zoneG->layer2, 'z', true)->record = span;
  pending_zoneG->last = span;
  return 1;
}

// Returns the head of one entry's list. Spans from a second statement for the same pair sit in
// their own entry and are not linked to it.
ZoneSpan *Yreadpar_forbidden_zones(const char *layer1, const char *layer2) {
  RuleEntry *e = Yrules_find(Yrules_key2(layer1, layer2, 'z'));
  return e ? static_cast<ZoneSpan *>(e->record) : nullptr;
}
