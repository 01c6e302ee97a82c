// The layer table: defining layers (type and direction words), the layer
// getters, the layer order, renumbering, deleting and changing layers.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "ymalloc.h"
#include "ymessage.h"
#include "yrules_store.h"
#include "yscale.h"
#include "ystring.h"

// Keeps the layer records in one vector and their names in the rule tree: a layer is found by id
// through the vector and by name through its 'l' entry, which holds the id. Id k sits in slot k +
// 3, because four slots come before layer 1, two of them for the pseudo layers. The getters by
// name turn the name into an id and hand over to those by id. Code that moves records must also
// rewrite the 'l' entries and pass a map from old to new ids on to the vias.
std::vector<LayerRec> Yrules_layersG;
// Counts the layers from id 1 on, so the vector is four slots longer. Range checks rely on it, so
// it has to change together with the vector.
int Yrules_numlayersG = 0;

namespace {

std::vector<int> orderG;  // slot 0 unused, n slots, then a 0
bool order_existsG = false;
int order_fillG = 0;
int ltype_nextG = 1;  // next id Yreadpar_ltype looks at

struct TypeWord {
  const char *word;
  int type;
};
constexpr TypeWord kTypes[] = {
    {"METAL", YLAYER_METAL},       {"POLY", YLAYER_POLY},         {"PDIFF", YLAYER_PDIFF},
    {"NDIFF", YLAYER_NDIFF},       {"CUT", YLAYER_CUT},           {"ROUTING", YLAYER_ROUTING},
    {"BASE", YLAYER_BASE},         {"BOUNDARY", YLAYER_BOUNDARY}, {"NWELL", YLAYER_NWELL},
    {"PWELL", YLAYER_PWELL},       {"NIMPLANT", YLAYER_NIMPLANT}, {"PIMPLANT", YLAYER_PIMPLANT},
    {"VIRTUAL", YLAYER_VIRTUAL},
};

// Direction words match on their first characters, without case.
struct DirectionWord {
  const char *word;
  // Characters compared. Four are enough for the other words, but the two diagonals first differ
  // at the tenth.
  int length;
  int bits;
};
constexpr DirectionWord kDirections[] = {
    {"hori", 4, YDIR_HORIZONTAL},
    {"vert", 4, YDIR_VERTICAL},
    {"orth", 4, YDIR_ORTHOGONAL},
    {"mini", 4, YDIR_MINIMAL},
    {"none", 4, 0},
    {"never", 4, YDIR_NEVER},
    {"pins_only", 4, YDIR_PINS_ONLY},
    {"diagonal_increasing", 10, YDIR_DIAGONAL_INCREASING},
    {"diagonal_decreasing", 10, YDIR_DIAGONAL_DECREASING},
};

int layer_type(const char *word) {
  for (const TypeWord &t : kTypes)
    if (strcmp(word, t.word) == 0) return t.type;
  Ymessage_print2(YMSG_ERROR, "Yrules_layer", "Unknown layer type:%s on line:%d\n", word,
                  Yrules_current_line());
  return -1;
}

// A quoted text is a list of words whose bits are combined.  One unknown
// word makes the whole direction invalid; later words cannot turn it into
// another direction.
int layer_direction(const char *text) {
  if (!text || !*text) return -1;
  std::vector<std::string> words;
  if (text[0] == '"') {
    // Reads at most 1022 characters, the opening quote included.
    std::string list(text, std::min<size_t>(strlen(text), 1022));
    size_t at = 0;
    while ((at = list.find_first_not_of(" \t\n\"", at)) != std::string::npos) {
      // Without a closing quote the last word gives npos here: substr then takes the rest, and the
      // next search ends the loop.
      size_t end = list.find_first_of(" \t\n\"", at);
      words.push_back(list.substr(at, end - at));
      at = end;
    }
  } else {
    // Without quotes the text is a single word matched by its start, so horizontal vertical gives
    // just YDIR_HORIZONTAL.
    words.emplace_back(text);
  }
  // The word none adds no bits and so gives 0, as does an empty pair of quotes; -1 is kept for a
  // missing or unknown direction.
  int direction = 0;
  for (const std::string &word : words) {
    const DirectionWord *known = nullptr;
    for (const DirectionWord &d : kDirections)
      if (Ystrnicmp(word.c_str(), d.word, d.length) == 0) known = &d;
    if (!known) {
      Ymessage_print2(YMSG_ERROR, "Yrules_layer", "Unknown layer direction:%s on line:%d\n", text,
                      Yrules_current_line());
      return -1;
    }
    // Horizontal 0x1 and vertical 0x2 in one list give 0x3, the same as orthogonal.
    direction |= known->bits;
  }
  return direction;
}

void free_layer(LayerRec *layer) {
  Yrules_release(layer->name);
  Yrules_release(layer->gds2);
  Yrules_release(layer->color);
  Yrules_release(layer->stipple);
  *layer = LayerRec{};
}

// The layer of an id 1..n; without a store, reported when flag is set.
LayerRec *real_layer(int id, int flag) {
  if (!Yrules_treeG) {
    if (flag) Yrules_no_rules();
    return nullptr;
  }
  // The pointer goes into the vector, so it must not be kept across a call that adds or deletes a
  // layer.
  return id >= 1 && id <= Yrules_numlayersG ? &Yrules_layersG[id + 3] : nullptr;
}

// Only prints; the callers make the fallback to layer 1 themselves, and answer null or 0 when
// there is no layer.
void out_of_bounds(int id) {
  Ymessage_print2(YMSG_ERROR, "Yreadpar_id2layer", "Layer id:%d is out of bounds. Numlayers = %d\n",
                  id, Yrules_numlayersG);
  Ymessage_print(YMSG_ERROR, nullptr, "\tDefaulting to layer 1.\n\n");
}

// The id a name stands for, without a second "No rules" report.
int named_id(const char *name) { return Yrules_treeG ? Yreadpar_layer2id(name) : 0; }

// Layer rules a layer change may set: overwritten when present, else built.
struct RuleCode {
  int code;
  char kind;
  int (*build)(const char *layer, double value);
};
// Yrules_modify_idlayer accepts and handles whatever code is listed here. An entry already present
// is overwritten in place because a builder would report its key as a duplicate.
constexpr RuleCode kRuleCodes[] = {
    {YLAYER_MOD_WIDTH, 'w', Yrules_width},
    {YLAYER_MOD_OFFSET, 'o', Yrules_offset},
    {YLAYER_MOD_PITCH, 'p', Yrules_pitch},
    {YLAYER_MOD_MINJOG, 'j', Yrules_minjog},
    {YLAYER_MOD_MINAREA, 'm', Yrules_minarea},
    {YLAYER_MOD_THICKNESS, 't', Yrules_thickness},
    {YLAYER_MOD_ANTENNA_AREA, 'b', Yrules_antenna_area_ratio},
    {YLAYER_MOD_ANTENNA_CUMAREA, 'B', Yrules_antenna_cumarea_ratio},
};

// The width in area_width[1] is compared exactly and picks the entry that gets the area in
// area_width[0]. With 0.5 and -1.0, the entry stated without a width gets area 0.5; if none has
// that width, a new one is built.
int set_enclosed_area(const char *layer, const double *area_width) {
  if (RuleEntry *e = Yrules_find(Yrules_key1(layer, 'M')))
    for (auto *a = static_cast<EnclosedAreaEntry *>(e->record); a; a = a->next)
      if (a->width == area_width[1]) {
        a->area = area_width[0];
        return 1;
      }
  return Yrules_minenclosedarea(layer, area_width[0], area_width[1]);
}

}  // namespace

// Ids -3 and -2 land in slots 0 and 1. Ids -1 and 0 get null from real_layer, although slots 2 and
// 3 exist.
LayerRec *Yrules_layer_slot(int id) {
  if (id == YLAYER_ROW_ID || id == YLAYER_DOUBLEBACKROW_ID)
    return Yrules_treeG ? &Yrules_layersG[id + 3] : nullptr;
  return real_layer(id, 0);
}

// Also drops the four leading slots. They must be back before Yrules_layer appends again, or ids
// and slots no longer match.
void Yrules_free_layers() {
  for (LayerRec &layer : Yrules_layersG) free_layer(&layer);
  Yrules_layersG.clear();
  Yrules_numlayersG = 0;
  orderG.clear();
  order_existsG = false;
  order_fillG = 0;
  ltype_nextG = 1;
}

int Yrules_layer(const char *name, const char *gds2, const char *color, const char *stipple,
                 double resistance, double capacitance, const char *direction, const char *type) {
  if (Yrules_stopG) return 0;
  if (!Yrules_treeG) {
    Yrules_no_rules();
    return 0;
  }
  if (!name || !*name) {
    Ymessage_print2(YMSG_ERROR, "Yrules_layer", "Layer without a name on line:%d. Ignored.\n",
                    Yrules_current_line());
    return 0;
  }
  // A second definition of a name is refused whole, so that no second layer
  // of that name is counted, written or numbered.
  if (!Yrules_make_data(name, 'l')) return 0;
  LayerRec layer{};
  layer.name = Yrules_copy(name);
  // An unknown type or direction word is reported and stored as -1, but the layer is still
  // defined.
  layer.type = type ? layer_type(type) : YLAYER_ROUTING;
  // A scale of 0 or less leaves the value as given. With a Yscale_resG of 1000, 0.08 is stored as
  // 80.
  layer.resistance = Yscale_resG > 0 ? resistance * Yscale_resG : resistance;
  layer.capacitance = Yscale_capG > 0 ? capacitance * Yscale_capG : capacitance;
  layer.direction = layer_direction(direction);
  if (color && Ystricmp(color, "DEFAULT_COLOR") != 0) layer.color = Yrules_copy(color);
  if (stipple) layer.stipple = Yrules_copy(Ystrnicmp(stipple, "DEFAULT", 7) == 0 ? "gray50" : stipple);
  layer.gds2 = Yrules_copy(gds2);
  Yrules_layersG.push_back(layer);
  int id = ++Yrules_numlayersG;
  // The entry exists because Yrules_make_data succeeded above; it gets its id once the record is
  // in the table.
  Yrules_find(Yrules_key1(name, 'l'))->integer = id;
  return id;
}

// ---- getters ----

int Yreadpar_numlayers() {
  if (!Yrules_treeG) {
    if (Yrules_verboseG) Yrules_no_rules();
    return 0;
  }
  return Yrules_numlayersG;
}

int Yreadpar_layer2id(const char *name) { return _Yreadpar_layer2id(name, Yrules_verboseG); }

int _Yreadpar_layer2id(const char *name, int flag) {
  static constexpr YrulesKind kLayer{'l', "Yreadpar_layer2id",
                                     "Layer %s not defined in the given design rules.\n"};
  bool no_store;
  RuleEntry *e = Yrules_lookup(kLayer, Yrules_key1(name, 'l'), name, nullptr, flag, &no_store);
  // Callers can tell the failures apart: 0 without a store, -1 for an unknown name.
  return e ? (int)e->integer : no_store ? 0 : -1;
}

const char *Yreadpar_id2layer(int id) { return _Yreadpar_id2layer(id, Yrules_verboseG); }

// Pseudo layers have names here too. For an id out of bounds, flag 0 answers null in silence;
// otherwise the error is printed and the name of layer 1 is given.
const char *_Yreadpar_id2layer(int id, int flag) {
  if (!Yrules_treeG) {
    if (flag) Yrules_no_rules();
    return nullptr;
  }
  if (LayerRec *layer = Yrules_layer_slot(id)) return layer->name;
  if (!flag) return nullptr;
  out_of_bounds(id);
  return Yrules_numlayersG ? Yrules_layer_slot(1)->name : nullptr;
}

// Pseudo ids count as out of bounds here, and that error is printed whatever the message flag
// says.
int Yreadpar_id2type(int id) {
  if (!Yrules_treeG) {
    if (Yrules_verboseG) Yrules_no_rules();
    return 0;
  }
  if (LayerRec *layer = real_layer(id, 0)) return layer->type;
  out_of_bounds(id);
  return Yrules_numlayersG ? Yrules_layer_slot(1)->type : 0;
}

// The position is shared by all callers, so one walk must finish before another starts. Types are
// compared whole: YLAYER_ROUTING, 0x40, does not find a METAL layer, 0x42.
const char *Yreadpar_ltype(int type, int first) {
  if (!Yrules_treeG) {
    if (Yrules_verboseG) Yrules_no_rules();
    return nullptr;
  }
  if (first) ltype_nextG = 1;
  while (ltype_nextG <= Yrules_numlayersG) {
    const LayerRec *layer = Yrules_layer_slot(ltype_nextG++);
    if (layer->type == type) return layer->name;
  }
  return nullptr;
}

double Yreadpar_idlayer_res(int id) {
  LayerRec *layer = real_layer(id, Yrules_verboseG);
  return layer ? layer->resistance : 0.0;
}

double Yreadpar_idlayer_cap(int id) {
  LayerRec *layer = real_layer(id, Yrules_verboseG);
  return layer ? layer->capacitance : 0.0;
}

int Yreadpar_idlayer_direction(int id) {
  LayerRec *layer = real_layer(id, Yrules_verboseG);
  // -1 stands for an id out of range as well as for a direction not given; 0 is the answer without
  // a store.
  return layer ? layer->direction : Yrules_treeG ? -1 : 0;
}

const char *Yreadpar_idlayer_gds2(int id) {
  LayerRec *layer = real_layer(id, Yrules_verboseG);
  return layer ? layer->gds2 : nullptr;
}

const char *Yreadpar_layer_color(int id) {
  LayerRec *layer = real_layer(id, Yrules_verboseG);
  return layer ? layer->color : nullptr;
}

const char *Yreadpar_layer_stipple(int id) {
  LayerRec *layer = real_layer(id, Yrules_verboseG);
  return layer ? layer->stipple : nullptr;
}

long Yreadpar_layer_gc(int id) {
  LayerRec *layer = real_layer(id, Yrules_verboseG);
  return layer ? layer->gc : 0;
}

// An unknown name reaches the getters by id as -1, an id out of range: resistance and capacitance
// answer 0.0, direction -1 and the GDS2 text null.
double Yreadpar_layer_res(const char *name) { return Yreadpar_idlayer_res(named_id(name)); }
double Yreadpar_layer_cap(const char *name) { return Yreadpar_idlayer_cap(named_id(name)); }
int Yreadpar_layer_direction(const char *name) { return Yreadpar_idlayer_direction(named_id(name)); }
const char *Yreadpar_layer_gds2(const char *name) { return Yreadpar_idlayer_gds2(named_id(name)); }

int Yrules_layer_gc(int id, long gc) {
  LayerRec *layer = real_layer(id, 0);
  if (!layer) return 0;
  layer->gc = gc;
  return 1;
}

// ---- layer order ----

int Yrules_layer_order(const char *name) {
  if (Yrules_stopG) return 0;
  if (!name) {
    // Three layers make five slots: the unused one, 1 to 3 for ids, and the closing 0. Layers
    // defined later do not enlarge the order.
    orderG.assign(Yrules_numlayersG + 2, 0);
    order_existsG = true;
    order_fillG = 0;
    return 1;
  }
  // Refuses a name before an order is started or once its slots are full, which keeps the closing
  // 0 in place.
  if (!order_existsG || order_fillG >= (int)orderG.size() - 2) return 0;
  orderG[++order_fillG] = named_id(name);
  return 1;
}

// The vector stays owned here; a new order or Yrules_free_layers makes the pointer invalid.
int *Yreadpar_layer_order() { return order_existsG ? orderG.data() : nullptr; }

// ---- renumbering, deleting and changing layers ----

int Yreadpar_layer_reorder(const int *permutation, int count) {
  if (!Yrules_treeG) {
    if (Yrules_verboseG) Yrules_no_rules();
    return 0;
  }
  const int n = Yrules_numlayersG;
  if (count != n) {
    Ymessage_print(YMSG_ERROR, "layer_reorder", "number of layer mismatch\n");
    return 0;
  }
  std::vector<int> map(n + 1, 0);  // old id -> new id
  for (int k = 1; k <= n; k++) {
    int old = permutation ? permutation[k] : 0;
    // The whole permutation is checked before a record moves, so a refusal changes nothing. New
    // ids start at 1, so a nonzero map[old] means that id was given twice.
    if (old < 1 || old > n || map[old]) {
      Ymessage_print(YMSG_ERROR, "layer_reorder", "layer order index not supplied correctly.\n");
      return 0;
    }
    // A permutation of 3, 1, 2 gives map[3] = 1, map[1] = 2 and map[2] = 3.
    map[old] = k;
  }
  // Copies the records with their text pointers, not the texts. Each record returns to exactly one
  // slot, so nothing is released. Skipping four slots puts old id k at index k - 1.
  std::vector<LayerRec> old(Yrules_layersG.begin() + 4, Yrules_layersG.end());
  for (int k = 1; k <= n; k++) {
    LayerRec *layer = Yrules_layer_slot(k);
    *layer = old[permutation[k] - 1];
    Yrules_find(Yrules_key1(layer->name, 'l'))->integer = k;
  }
  Yrules_renumber_via_layers(map);
  return 1;
}

// Ids stay without gaps because the last layer moves into the free place. Deleting 2 of 5 turns
// layer 5 into 2, so the map sends 2 to -1 and 5 to 2, and leaves 1, 3 and 4 alone.
int Yrules_layer_delete(int id) {
  LayerRec *layer = real_layer(id, 0);
  if (!layer) return -1;
  const int last = Yrules_numlayersG;
  // Done first, while the slot still holds the name of the layer being deleted.
  Yrules_delete_entry(Yrules_find(Yrules_key1(layer->name, 'l')));
  std::vector<int> map(last + 1);
  for (int k = 1; k <= last; k++) map[k] = k;
  map[id] = -1;
  if (id != last) {
    std::swap(*layer, *Yrules_layer_slot(last));
    // After the swap, layer points at the former last record, so this gives that name its new id.
    Yrules_find(Yrules_key1(layer->name, 'l'))->integer = id;
    map[last] = id;
  }
  // The deleted record is in the last slot by now, swapped or not. The lookup checks against the
  // count, so it must come before the decrement.
  free_layer(Yrules_layer_slot(last));
  Yrules_layersG.pop_back();
  Yrules_numlayersG--;
  Yrules_renumber_via_layers(map);
  return id;
}

int Yrules_modify_idlayer(int id, int code, const void *value) {
  LayerRec *layer = real_layer(id, 0);
  if (!layer) {
    Ymessage_print2(YMSG_ERROR, "Yrules_modify_idlayer", "Unknown layerid:%d\n", id);
    return 0;
  }
  const double *number = static_cast<const double *>(value);
  const char *text = static_cast<const char *>(value);
  switch (code) {
    case YLAYER_MOD_TYPE:
      // The integer travels in the pointer itself and is not dereferenced, so a null value is
      // simply 0. That is why the null check comes after these cases.
      layer->type = (int)(intptr_t)value;
      return 1;
    case YLAYER_MOD_DIRECTION:
      layer->direction = (int)(intptr_t)value;
      return 1;
    case YLAYER_MOD_COLOR:
      Yrules_replace(&layer->color, text);
      return 1;
    case YLAYER_MOD_STIPPLE:
      Yrules_replace(&layer->stipple, text);
      return 1;
    case YLAYER_MOD_GDS2:
      Yrules_replace(&layer->gds2, text);
      return 1;
    default:
      break;
  }
  // A code handled in the second switch must be named here or in kRuleCodes, or it is refused as
  // unknown before it gets there.
  bool numeric = code == YLAYER_MOD_CAPACITANCE || code == YLAYER_MOD_RESISTANCE ||
                 code == YLAYER_MOD_SPACING || code == YLAYER_MOD_MINENCLOSEDAREA;
  for (const RuleCode &r : kRuleCodes) numeric = numeric || r.code == code;
  if (!numeric) {
    Ymessage_print2(YMSG_ERROR, "Yrules_modify_idlayer", "Unknown parameter:%d\n", code);
    return 0;
  }
  if (!number) {
    Ymessage_print2(YMSG_ERROR, "Yrules_modify_idlayer", "No value for parameter:%d\n", code);
    return 0;
  }
  switch (code) {
    case YLAYER_MOD_CAPACITANCE:
      // Stored as given: the scale that Yrules_layer applies is not applied here, nor to the
      // resistance below.
      layer->capacitance = *number;
      return 1;
    case YLAYER_MOD_RESISTANCE:
      layer->resistance = *number;
      return 1;
    case YLAYER_MOD_MINENCLOSEDAREA:
      return set_enclosed_area(layer->name, number);
    case YLAYER_MOD_SPACING:
      // The spacing of a layer to itself is kept under a pair key with its name twice.
      if (RuleEntry *e = Yrules_find(Yrules_key2(layer->name, layer->name, 's'))) {
        e->value = *number;
        return 1;
      }
      return Yrules_spacing(layer->name, layer->name, *number);
    default:
      break;
  }
  for (const RuleCode &r : kRuleCodes) {
    if (r.code != code) continue;
    if (RuleEntry *e = Yrules_find(Yrules_key1(layer->name, r.kind))) {
      e->value = *number;
      return 1;
    }
    return r.build(layer->name, *number);
  }
  return 0;
}

// For the type and direction codes; the others read the value as an address. Widening through
// intptr_t brings -1 back unchanged.
int Yrules_modify_idlayer(int id, int code, int value) {
  return Yrules_modify_idlayer(id, code, reinterpret_cast<const void *>((intptr_t)value));
}

// An unknown name gives an id that is out of range, so the call ends with the unknown layer
// message and 0.
int Yrules_modify_layer(const char *name, int code, const void *value) {
  return Yrules_modify_idlayer(named_id(name), code, value);
}

int Yrules_modify_layer(const char *name, int code, int value) {
  return Yrules_modify_idlayer(named_id(name), code, value);
}
