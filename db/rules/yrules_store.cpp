// The rule tree: life cycle, settings, entry making, the layer and pair rule
// builders and getters, the default pitch, the store walk and the electrical
// path weights derived at the end of the rules.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "native.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yrules_store.h"
#include "yscale.h"
#include "ystring.h"

// Keeps the design rules as entries of one search tree, each under a text key made of one or two
// names, a colon and a kind letter, and the kind decides which field of the entry holds its data.
// Yrules_init makes the tree, the builders check the stop flag and the names and then insert, and
// Yrules_end finishes by deriving the electrical weights. The getters form the same key and ask
// Yrules_find, which remembers its answers until the tree changes. A null tree means that there is
// no store, which getters answer differently from a missing rule.
YRBTREE *Yrules_treeG = nullptr;
int Yrules_stopG = 0;
int Yrules_verboseG = 1;
int Yrules_exit_on_errorG = 1;

double SAhorizontal_path_weightG = 0.0;
double SAvertical_path_weightG = 0.0;

namespace {

// While this is set Yrules_init does nothing; Yrules_free clears it, so a new store can be built
// only after the old one is freed.
int completeG = 0;  // set by Yrules_end
int delayedG = 0;
YRULES_LINEFUNC line_funcG = Yrules_line;
YRULES_USERFUNC user_funcG = nullptr;
// Borrowed, not owned: whatever frees this entry must null the pointer first, as
// Yrules_delete_entry and Yrules_free do.
RuleEntry *walk_currentG = nullptr;  // entry last returned by the store walk

// What Yrules_find answered for each key (null too) since the tree last
// changed: a reader asks the same few layer and via keys for every wire.
// Cleared when it grows past its bound, so that odd names cannot fill memory.
std::unordered_map<std::string, RuleEntry *> foundG;
constexpr size_t kFoundMax = 4096;

// Compares the whole key, kind letter included, so "M1:w" and "M1:W" are two entries. Entries with
// equal keys occur too, for the kinds that are inserted several times.
int compare_keys(const void *a, const void *b) {
  return strcmp(static_cast<const RuleEntry *>(a)->key, static_cast<const RuleEntry *>(b)->key);
}

// The kind is the last character: "M1/M2:s" gives 's'. An empty key gives 0, which matches no kind
// and ends in the default branches.
char kind_of(const RuleEntry *entry) {
  size_t n = strlen(entry->key);
  return n ? entry->key[n - 1] : 0;
}

constexpr const char *kSpacingMissing = "Spacing for %s to %s not defined in the given design rules.\n";
// Each descriptor joins a kind letter to the routine name and format used when the rule is
// missing. One-name formats hold a single %s; the null second name passed along with it is not
// read.
constexpr YrulesKind kWidth{'w', "Yreadpar_width", "Width for %s not defined in the given design rules.\n"};
constexpr YrulesKind kWidthVert{'W', "Yreadpar_width_vert",
                              "Width for %s not defined in the given design rules.\n"};
constexpr YrulesKind kSpacing{'s', "Yreadpar_spacing", kSpacingMissing};
// Vertical spacing has its own kind but reports under the same routine name as plain spacing.
constexpr YrulesKind kSpacingVert{'Y', "Yreadpar_spacing", kSpacingMissing};
constexpr YrulesKind kSamenet{'S', "Yreadpar_spacing_samenet", kSpacingMissing};
constexpr YrulesKind kStackSamenet{'V', "Yreadpar_stack_samenet", kSpacingMissing};
constexpr YrulesKind kSpacingStack{'^', "Yreadpar_spacing_stack", kSpacingMissing};
constexpr YrulesKind kThreshold{'L', "Yreadpar_spacing_threshold", kSpacingMissing};
constexpr YrulesKind kEdge{'E', "Yreadpar_edge",
                         "Edge rule for %s to %s not defined in the given design rules.\n"};
constexpr YrulesKind kMinarea{'m', "Yreadpar_minarea",
                            "minarea for %s not defined in the given design rules.\n"};
constexpr YrulesKind kAntenna{'b', "Yreadpar_antenna_area_ratio",
                            "antenna area ratio for %s not defined in the given design rules.\n"};
constexpr YrulesKind kCumAntenna{
    'B', "Yreadpar_antenna_cumarea_ratio",
    "antenna cumulate area ratio for %s not defined in the given design rules.\n"};
constexpr YrulesKind kEnclosed{
    'M', "Yreadpar_minenclosedaread",
    "Minimum enclosed area not defined for layer %s in the given design rules.\n"};
constexpr YrulesKind kMinjog{'j', "Yreadpar_minjog",
                           "Minimum jog amount not defined for layer %s in the given design rules.\n"};
constexpr YrulesKind kExtension{'e', "Yreadpar_wire_extension",
                              "Wire extension for %s not defined in the given design rules.\n"};
constexpr YrulesKind kEdgeCap{'C', "Yreadpar_edge_capacitance",
                            "Edge capacitance for %s not defined in the given design rules.\n"};
constexpr YrulesKind kOffset{'o', "Yreadpar_offset", "Offset for %s not defined in the given design rules.\n"};
constexpr YrulesKind kThickness{'t', "Yreadpar_thickness",
                              "Thickness for %s not defined in the given design rules.\n"};

// A null b selects the one-name key; otherwise the two names are sorted, so that callers may give
// them in either order.
std::string key_of(const YrulesKind &k, const char *a, const char *b) {
  return b ? Yrules_key2(a, b, k.kind) : Yrules_key1(a, k.kind);
}

// Keeps two failures apart: 0.0 when there is no store at all, -1.0 when the store lacks this
// rule. A caller testing for a missing rule must therefore test for a negative value, not for
// zero.
double rule_value(const YrulesKind &k, const char *a, const char *b, int flag) {
  bool no_store;
  RuleEntry *e = Yrules_lookup(k, key_of(k, a, b), a, b, flag, &no_store);
  return e ? e->value : no_store ? 0.0 : -1.0;
}

// Returns null both without a store and without the rule. The record stays the store's property
// and goes when its entry is deleted.
void *rule_record(const YrulesKind &k, const char *a, const char *b, int flag) {
  bool no_store;
  RuleEntry *e = Yrules_lookup(k, key_of(k, a, b), a, b, flag, &no_store);
  return e ? e->record : nullptr;
}

// Builders of one-name and two-name rules holding one double.
int build1(const char *layer, char kind, double value) {
  // The stop flag is tested first, so a stopped store neither changes nor complains about names.
  // For a repeated rule Yrules_make_data reports and returns null, and the first value stands.
  if (Yrules_stopG || !Yrules_check_layer(layer)) return 0;
  RuleEntry *e = Yrules_make_data(layer, kind);
  if (!e) return 0;
  e->value = value;
  return 1;
}

int build2(const char *a, const char *b, char kind, double value) {
  // The names are checked as given, then sorted into the key, so a rule for M2 and M1 is a
  // duplicate of one for M1 and M2.
  if (Yrules_stopG || !Yrules_check_layers(a, b)) return 0;
  RuleEntry *e = Yrules_make_data2(a, b, kind);
  if (!e) return 0;
  e->value = value;
  return 1;
}

// Technology switches overwrite; a new entry only for a non-zero value.
int build_switch(char kind, int value) {
  // Setting 0 where no entry exists stores nothing and returns 0, so switch_value goes on
  // answering -1. Setting 1 and then 0 leaves an entry holding 0, and the answer is then 0.
  if (Yrules_stopG || !Yrules_treeG) return 0;
  std::string key = Yrules_key1(" ", kind);
  if (RuleEntry *e = Yrules_find(key)) {
    e->integer = value;
    return 1;
  }
  if (!value) return 0;
  Yrules_insert(key)->integer = value;
  return 1;
}

// Answers 0 without a store, -1 for a switch that was not stored, and the stored value otherwise.
int switch_value(char kind) {
  if (!Yrules_treeG) {
    if (Yrules_verboseG) Yrules_no_rules();
    return 0;
  }
  RuleEntry *e = Yrules_find(Yrules_key1(" ", kind));
  return e ? (int)e->integer : -1;
}

// Electrical path weights and normalising values (timing-driven placement).
void init_parasitics() {
  // Averages a capacitance term over the routing layers of each direction, then divides both
  // averages by the smaller one. With averages of 2 and 4 the normalising capacitance is 2 and the
  // weights are 1 and 2, each then divided by the scale. Needs the layers and their widths in
  // place, which is why Yrules_end calls it last.
  const double scale = Yscale_get();
  double weight[2] = {0.0, 0.0};  // horizontal, vertical
  int count[2] = {0, 0};
  int with_cap = 0;
  for (int id = 1; id <= Yrules_numlayersG; id++) {
    const LayerRec *layer = Yrules_layer_slot(id);
    if (!Yrules_has_type(layer->type, YLAYER_ROUTING)) continue;
    double cap = layer->capacitance;
    if (cap != 0.0) with_cap++;
    RuleEntry *edge = Yrules_find(Yrules_key1(layer->name, 'C'));
    // The layer's capacitance times its width, brought to user units by the scale, plus the edge
    // capacitance twice, once for each side of the wire. A layer without an edge rule adds nothing
    // for it.
    double term = cap * Yreadpar_width(layer->name) / scale + (edge ? 2.0 * edge->value : 0.0);
    // Each test excludes only the opposite direction, so a layer that is neither horizontal nor
    // vertical counts in both averages.
    bool horizontal = layer->direction != YDIR_VERTICAL;
    bool vertical = layer->direction != YDIR_HORIZONTAL;
    if (horizontal) weight[0] += term, count[0]++;
    if (vertical) weight[1] += term, count[1]++;
  }
  // A direction without routing layers gets 1.0, which avoids a division by a zero count.
  for (int k = 0; k < 2; k++) weight[k] = count[k] ? weight[k] / count[k] : 1.0;
  // A negative precision means that none was given, as Yrules_init leaves it at -1.0; the delay
  // unit then takes its place. The division below works in place, so it must run once for each
  // value set.
  if (Yscale_precisionG < 0) Yscale_precisionG = Yscale_delayG;
  Yscale_precisionG /= scale;
  bool horizontal_smaller = weight[0] < weight[1];
  Yscale_norm_capG = horizontal_smaller ? weight[0] : weight[1];
  // The smaller average is a divisor below, so it must not be near zero. If no routing layer has a
  // capacitance, this only warns and uses 1.0; if some have one but a direction still averages to
  // nothing, the program exits.
  if (Yscale_norm_capG < 1e-30) {
    if (with_cap == 0) {
      Ymessage_print(YMSG_WARNING, "init_parasitics", "Capacitance values cannot be normalized.\n");
      Ymessage_print(YMSG_WARNING, nullptr,
                     "   Timing driven placement cannot be performed only wire length minimization.\n");
      Ymessage_print(YMSG_WARNING, nullptr,
                     "   If you intent to run timing driven placement, please check the .par\n");
      Ymessage_print(YMSG_WARNING, nullptr, "   file for layer capacitances equal to 0.0.\n\n");
      Yscale_norm_capG = 1.0;
    } else {
      Ymessage_print(YMSG_ERROR, "init_parasitics", "Capacitance values cannot be normalized.\n");
      Ymessage_print(YMSG_ERROR, nullptr, "    Check .par file for layer capacitances equal to 0.\n");
      Ymessage_print(YMSG_ERROR, nullptr, "FATAL. Must exit.\n");
      Yprogram_exit(1);
    }
  }
  // The smaller weight is set to exactly 1.0 instead of being divided by itself, so no rounding
  // enters; only the larger one is divided.
  if (horizontal_smaller) {
    weight[0] = 1.0;
    weight[1] /= Yscale_norm_capG;
  } else {
    weight[1] = 1.0;
    weight[0] /= Yscale_norm_capG;
  }
  Yscale_norm_resG = Yscale_precisionG / Yscale_norm_capG;
  SAhorizontal_path_weightG = weight[0] / scale;
  SAvertical_path_weightG = weight[1] / scale;
}

// The two names of a pair key ("a/b:k"), split at the last "/".
void pair_names(const RuleEntry *entry, std::string *a, std::string *b) {
  // Drops the colon and kind letter, which the key builders put last, so the key must have at
  // least two characters. "M1/M2:s" gives M1 and M2; "x/y/z:s" gives "x/y" and "z"; without a
  // slash the second name is empty.
  std::string names(entry->key, strlen(entry->key) - 2);
  size_t slash = names.rfind('/');
  *a = slash == std::string::npos ? names : names.substr(0, slash);
  *b = slash == std::string::npos ? std::string() : names.substr(slash + 1);
}

}  // namespace

// ---- helpers shared by the store's units ----

char *Yrules_copy(const char *text) { return text ? Ystrnclone(text, (long)strlen(text)) : nullptr; }

void Yrules_replace(char **field, const char *text) {
  // The copy is made before the old string is released, so text may point into the very string
  // being replaced. Null text leaves the field null.
  char *copy = Yrules_copy(text);
  Yrules_release(*field);
  *field = copy;
}

// Name M1 and kind 'w' give "M1:w"; a null name counts as empty and gives ":w".
std::string Yrules_key1(const char *name, char kind) {
  std::string key(name ? name : "");
  key += ':';
  key += kind;
  return key;
}

// Keeps the names in the order given, for keys where the order matters; a lookup must then use the
// same order.
std::string Yrules_key2_ordered(const char *first, const char *second, char kind) {
  std::string key(first ? first : "");
  key += '/';
  key += second ? second : "";
  key += ':';
  key += kind;
  return key;
}

std::string Yrules_key2(const char *a, const char *b, char kind) {
  // Sorts the names by strcmp, with null taken as empty, so (M2, M1) and (M1, M2) both become
  // "M1/M2:s". Only the local pointers are swapped.
  if (strcmp(a ? a : "", b ? b : "") > 0) std::swap(a, b);
  return Yrules_key2_ordered(a, b, kind);
}

// Must accompany every insertion and deletion: the cache holds entry pointers, which a deletion
// leaves dangling, and null answers, which an insertion makes wrong.
void Yrules_tree_changed() { foundG.clear(); }

RuleEntry *Yrules_find(const std::string &key) {
  if (!Yrules_treeG) return nullptr;
  if (auto it = foundG.find(key); it != foundG.end()) return it->second;
  // The probe borrows the characters of key for the length of the search; compare_keys only reads
  // them, which makes the const_cast harmless.
  RuleEntry probe{};
  probe.key = const_cast<char *>(key.c_str());
  auto *e = static_cast<RuleEntry *>(Yrbtree_search(Yrules_treeG, &probe));
  // Emptied whole rather than entry by entry: the answer that would be number 4097 clears the map
  // and becomes its first. Only speed is lost, since the tree can answer again.
  if (foundG.size() >= kFoundMax) foundG.clear();
  foundG.emplace(key, e);
  return e;
}

// Needs an existing tree and does not look for duplicates; callers see to both. The entry starts
// zeroed and owns a copy of the key, which Yrules_free_entry releases.
RuleEntry *Yrules_insert(const std::string &key) {
  Yrules_tree_changed();
  RuleEntry *e = YCALLOC(1, RuleEntry);
  e->key = Yrules_copy(key.c_str());
  Yrbtree_insert(Yrules_treeG, e);
  return e;
}

// With several set, equal keys are allowed and the duplicate test is skipped, so null then means
// only that there is no tree. Otherwise null also stands for a duplicate, already reported with
// its line.
RuleEntry *Yrules_make_key(const std::string &key, bool several, const char *routine) {
  if (!Yrules_treeG) return nullptr;
  if (!several && Yrules_find(key)) {
    Ymessage_print2(YMSG_ERROR, routine, "Rule on line:%d already exists. Ignored.\n",
                    Yrules_current_line());
    return nullptr;
  }
  return Yrules_insert(key);
}

RuleEntry *Yrules_make_data(const char *name, char kind) {
  return Yrules_make_key(Yrules_key1(name, kind), false, "Yrules_make_data");
}

RuleEntry *Yrules_make_data2(const char *a, const char *b, char kind, bool several) {
  return Yrules_make_key(Yrules_key2(a, b, kind), several, "Yrules_make_data2");
}

// Releases what an entry owns according to its kind, then its key and itself. A new kind that owns
// memory needs a case here, or that memory leaks; kinds holding just a number fall to the default.
void Yrules_free_entry(void *data) {
  RuleEntry *e = static_cast<RuleEntry *>(data);
  switch (kind_of(e)) {
    case 'M':
      for (EnclosedAreaEntry *a = static_cast<EnclosedAreaEntry *>(e->record), *next; a; a = next) {
        // The link is read before the node is released, as it cannot be read afterwards. The other
        // lists below do the same.
        next = a->next;
        Yrules_release(a);
      }
      break;
    case 'z':
      for (ZoneSpan *z = static_cast<ZoneSpan *>(e->record), *next; z; z = next) {
        next = z->next;
        Yrules_release(z);
      }
      break;
    case 'n': {
      ViaLayers *v = static_cast<ViaLayers *>(e->record);
      Yrules_release(v->name1);
      Yrules_release(v->name2);
      Yrules_release(v);
      break;
    }
    case 'g': {
      ViaGeometry *g = static_cast<ViaGeometry *>(e->record);
      // Each rectangle owns its layer name, so the names go before the array that holds them.
      for (int k = 0; k < g->count; k++) Yrules_release(g->rects[k].layer);
      Yrules_release(g->rects);
      Yrules_release(g);
      break;
    }
    case 'A':
      Yrules_release(static_cast<ViaRuleSpacing *>(e->record)->name);
      Yrules_release(e->record);
      break;
    case 'G':
      Yrules_release(static_cast<ViaRuleRec *>(e->record)->name);
      Yrules_release(e->record);
      break;
    case 'R':
    // These records hold only numbers, so one release is enough. Each entry has its own record
    // even where several share a key.
    case 'L':
      Yrules_release(e->record);
      break;
    case 'T':
      for (KeptText *t = static_cast<KeptText *>(e->record), *next; t; t = next) {
        next = t->next;
        Yrules_release(t->text);
        Yrules_release(t);
      }
      break;
    case 'v':
      // This kind owns a string in its text field rather than a record.
      Yrules_release(e->text);
      break;
    default:
      break;
  }
  Yrules_release(e->key);
  Yrules_release(e);
}

void Yrules_delete_entry(RuleEntry *entry) {
  // Both the walk pointer and the cache may refer to this entry, so both are cleared before the
  // tree frees it.
  if (entry == walk_currentG) walk_currentG = nullptr;
  Yrules_tree_changed();
  Yrbtree_deleteItem(Yrules_treeG, entry, Yrules_free_entry);
}

// Accepts a layer through its 'l' entry, or a via by a scan of the via names, starting at 1
// because slot 0 holds null. ROW and DOUBLEBACKROW pass too, as Yrules_init gives them 'l'
// entries. A null name or a missing store is reported like an undefined name.
int Yrules_check_layer(const char *name) {
  if (name && Yrules_treeG) {
    if (Yrules_find(Yrules_key1(name, 'l'))) return 1;
    for (size_t k = 1; k < Yrules_viasG.size(); k++)
      if (strcmp(Yrules_viasG[k], name) == 0) return 1;
  }
  Ymessage_print2(YMSG_ERROR, "check_layer",
                  "Layer or via:%s on line:%d has not been defined.  Rule ignored.\n",
                  name ? name : "", Yrules_current_line());
  return 0;
}

int Yrules_check_layers(const char *a, const char *b) {
  // Both calls are made before the results are combined, so a statement with two undefined names
  // gets a message for each.
  int first = Yrules_check_layer(a);
  return Yrules_check_layer(b) && first;
}

// Null has two causes, and no_store tells them apart: true without a tree, false when the rule is
// missing. A zero flag suppresses the message in either case.
RuleEntry *Yrules_lookup(const YrulesKind &k, const std::string &key, const char *a,
                         const char *b, int flag, bool *no_store) {
  *no_store = !Yrules_treeG;
  if (!Yrules_treeG) {
    if (flag) Yrules_no_rules();
    return nullptr;
  }
  RuleEntry *e = Yrules_find(key);
  if (!e && flag) Ymessage_print2(YMSG_ERROR, k.routine, k.missing, a, b);
  return e;
}

void Yrules_no_rules() {
  Ymessage_print(YMSG_ERROR, "Yreadpar_errorcheck", "No rules found in parameter file\n");
}

// ---- life cycle and settings ----

void Yrules_init() {
  // A second call leaves an existing store as it is, so rules read later join the same tree.
  if (Yrules_stopG || completeG || Yrules_treeG) return;
  Yrules_treeG = Yrbtree_init(compare_keys);
  Yrules_layersG.assign(4, LayerRec{});  // ids -3 and -2; -1 and 0 name no layer
  Yrules_numlayersG = 0;
  const char *pseudo[] = {"ROW", "DOUBLEBACKROW"};
  for (int id : {YLAYER_ROW_ID, YLAYER_DOUBLEBACKROW_ID}) {
    LayerRec *layer = Yrules_layer_slot(id);
    // Indexing by the distance from YLAYER_ROW_ID needs the two pseudo ids to be consecutive, with
    // ROW the lower one.
    layer->name = Yrules_copy(pseudo[id - YLAYER_ROW_ID]);
    layer->direction = -1;
    Yrules_insert(Yrules_key1(layer->name, 'l'))->integer = id;
  }
  // Slot 0 is a null placeholder, so via numbers start at 1 and every loop over the vias here must
  // start there too.
  Yrules_viasG.assign(1, nullptr);
  Yscale_resG = Yscale_capG = Yscale_delayG = 1.0;
  Yscale_norm_resG = Yscale_norm_capG = 1.0;
  // Negative marks the precision as not given; init_parasitics then falls back on Yscale_delayG.
  Yscale_precisionG = -1.0;
}

// Returns 0 at once when building is stopped. Otherwise it closes an open zone, marks the store
// complete and derives the weights if asked. The user function runs last, so it can read those
// results, and its answer becomes the return value; without one the answer is 1.
int Yrules_end(int compute) {
  if (Yrules_stopG) return 0;
  Yrules_end_zone();
  completeG = 1;
  if (compute) init_parasitics();
  return user_funcG ? user_funcG() : 1;
}

void Yrules_free() {
  completeG = 0;
  walk_currentG = nullptr;
  Yrules_end_zone();
  Yrules_free_vias();
  Yrules_free_layers();
  if (Yrules_treeG) Yrbtree_free(Yrules_treeG, Yrules_free_entry);
  Yrules_treeG = nullptr;
  // The cache is cleared along with the tree, as its pointers lead to entries just freed. The stop
  // flag and the installed functions are not reset here, so they carry over to the next store.
  Yrules_tree_changed();
}

int Yrules_exist() { return Yrules_treeG != nullptr; }

// A negative value only asks for the flag. A positive one makes the builders refuse further rules,
// while 0 lets them work again and also calls Yreadpar_forget_file.
int Yrules_stop_build(int value) {
  if (value >= 0) {
    Yrules_stopG = value;
    if (!value) Yreadpar_forget_file();
  }
  return Yrules_stopG;
}

// As in the two settings below, a negative value only reads, and zero or more is stored and
// returned.
int Yrules_delayed(int value) {
  if (value >= 0) delayedG = value;
  return delayedG;
}

int Yreadpar_verbose(int value) {
  if (value >= 0) Yrules_verboseG = value;
  return Yrules_verboseG;
}

int Yreadpar_exit_on_error(int value) {
  if (value >= 0) Yrules_exit_on_errorG = value;
  return Yrules_exit_on_errorG;
}

YRULES_LINEFUNC Yreadpar_line_func(YRULES_LINEFUNC func) {
  YRULES_LINEFUNC old = line_funcG;
  line_funcG = func;
  return old;
}

YRULES_USERFUNC Yreadpar_install_user_func(YRULES_USERFUNC func) {
  YRULES_USERFUNC old = user_funcG;
  user_funcG = func;
  return old;
}

int Yrules_current_line() { return line_funcG ? line_funcG() : 0; }

// ---- layer and pair rule builders ----

int Yrules_width(const char *layer, double value) { return build1(layer, 'w', value); }
// Kind letters are case-sensitive: 'W' here is apart from 'w' above, as 'B' is from 'b' below, so
// setting one rule does not touch the other.
int Yrules_width_vert(const char *layer, double value) { return build1(layer, 'W', value); }
int Yrules_pitch(const char *layer, double value) { return build1(layer, 'p', value); }
int Yrules_offset(const char *layer, double value) { return build1(layer, 'o', value); }
int Yrules_thickness(const char *layer, double value) { return build1(layer, 't', value); }
int Yrules_minarea(const char *layer, double value) { return build1(layer, 'm', value); }
int Yrules_minjog(const char *layer, double value) { return build1(layer, 'j', value); }
int Yrules_wire_extension(const char *layer, double value) { return build1(layer, 'e', value); }
int Yrules_antenna_area_ratio(const char *layer, double value) { return build1(layer, 'b', value); }
int Yrules_antenna_cumarea_ratio(const char *layer, double value) {
  return build1(layer, 'B', value);
}

int Yrules_edge_capacitance(const char *layer, double value) {
  // Converted once, on storing, so getters return the scaled value: 0.5 with a capacitance unit of
  // 2 is kept as 1.0. A unit of zero or less leaves the value alone.
  return build1(layer, 'C', Yscale_capG > 0 ? value * Yscale_capG : value);
}

int Yrules_minenclosedarea(const char *layer, double area, double width) {
  if (Yrules_stopG || !Yrules_check_layer(layer)) return 0;
  // Allocated only after the checks, so a refused rule leaks nothing. A repeated statement for a
  // layer is not a duplicate: it joins the end of the list under the one 'M' entry, which keeps
  // the order of reading.
  EnclosedAreaEntry *add = YCALLOC(1, EnclosedAreaEntry);
  add->area = area;
  add->width = width;
  if (RuleEntry *e = Yrules_find(Yrules_key1(layer, 'M'))) {
    EnclosedAreaEntry *last = static_cast<EnclosedAreaEntry *>(e->record);
    while (last->next) last = last->next;
    last->next = add;
  } else {
    Yrules_insert(Yrules_key1(layer, 'M'))->record = add;
  }
  return 1;
}

int Yrules_spacing(const char *a, const char *b, double value) { return build2(a, b, 's', value); }
int Yrules_spacing_vert(const char *a, const char *b, double value) {
  return build2(a, b, 'Y', value);
}
// The mere presence of a '^' entry also makes Yreadpar_stack answer 1 for this pair.
int Yrules_spacing_stack(const char *a, const char *b, double value) {
  return build2(a, b, '^', value);
}
int Yrules_edge(const char *a, const char *b, double value) { return build2(a, b, 'E', value); }

int Yrules_spacing_samenet(const char *a, const char *b, double value, int stack) {
  // One statement makes two entries, 'S' for the distance and 'V' for the stack flag. A duplicate
  // already fails at 'S', so the earlier flag stays together with the earlier distance.
  if (!build2(a, b, 'S', value)) return 0;
  RuleEntry *e = Yrules_make_data2(a, b, 'V');
  if (!e) return 0;
  e->integer = stack;
  return 1;
}

int Yrules_spacing_range_run(const char *a, const char *b, double spacing, double lower,
                             double upper, double run_length) {
  if (Yrules_stopG || !Yrules_check_layers(a, b)) return 0;
  SpacingRange *r = YCALLOC(1, SpacingRange);
  *r = {spacing, lower, upper, run_length};
  // The result needs no null test: Yrules_check_layers fails without a tree, and the true argument
  // allows equal keys. Each range for a pair thus becomes an entry of its own.
  Yrules_make_data2(a, b, 'R', true)->record = r;
  return 1;
}

int Yrules_spacing_range(const char *a, const char *b, double spacing, double lower,
                         double upper) {
  // A run length of 0 stands for a range given without one.
  return Yrules_spacing_range_run(a, b, spacing, lower, upper, 0);
}

int Yrules_spacing_threshold(const char *a, const char *b, double spacing, double second,
                             double threshold) {
  if (Yrules_stopG || !Yrules_check_layers(a, b)) return 0;
  SpacingThreshold *t = YCALLOC(1, SpacingThreshold);
  *t = {spacing, second, threshold};
  // Like ranges, several thresholds may stand under one pair key, each in its own entry.
  Yrules_make_data2(a, b, 'L', true)->record = t;
  return 1;
}

int Yrules_allow_diagonals(int value) { return build_switch('f', value); }
int Yrules_allow_any_angle(int value) { return build_switch('F', value); }
int Yrules_via_obs_are_wires(int value) { return build_switch('q', value); }

// ---- rule getters ----

double Yreadpar_width(const char *l) { return rule_value(kWidth, l, nullptr, Yrules_verboseG); }
// The underscored getters take the message flag from the caller, where the plain ones use
// Yrules_verboseG; the value returned is the same.
double _Yreadpar_width(const char *l, int f) { return rule_value(kWidth, l, nullptr, f); }
double _Yreadpar_width_vert(const char *l, int f) { return rule_value(kWidthVert, l, nullptr, f); }
double Yreadpar_spacing(const char *a, const char *b) {
  return rule_value(kSpacing, a, b, Yrules_verboseG);
}
double _Yreadpar_spacing(const char *a, const char *b, int f) { return rule_value(kSpacing, a, b, f); }
// Does not fall back on the plain spacing: a pair without a vertical rule gives -1.0, and the
// choice is left to the caller.
double _Yreadpar_spacing_vert(const char *a, const char *b, int f) {
  return rule_value(kSpacingVert, a, b, f);
}
double Yreadpar_spacing_samenet(const char *a, const char *b) {
  return rule_value(kSamenet, a, b, Yrules_verboseG);
}
double _Yreadpar_spacing_samenet(const char *a, const char *b, int f) {
  return rule_value(kSamenet, a, b, f);
}
double Yreadpar_spacing_stack(const char *a, const char *b) {
  return rule_value(kSpacingStack, a, b, Yrules_verboseG);
}
double _Yreadpar_spacing_stack(const char *a, const char *b, int f) {
  return rule_value(kSpacingStack, a, b, f);
}
double Yreadpar_edge(const char *a, const char *b) { return rule_value(kEdge, a, b, Yrules_verboseG); }
double _Yreadpar_edge(const char *a, const char *b, int f) { return rule_value(kEdge, a, b, f); }

int Yreadpar_stack_samenet(const char *a, const char *b) {
  return _Yreadpar_stack_samenet(a, b, Yrules_verboseG);
}
int _Yreadpar_stack_samenet(const char *a, const char *b, int f) {
  bool no_store;
  RuleEntry *e = Yrules_lookup(kStackSamenet, Yrules_key2(a, b, 'V'), a, b, f, &no_store);
  // The stored flag, or 0 without a store and -1 when the pair has no same-net rule.
  return e ? (int)e->integer : no_store ? 0 : -1;
}

int Yreadpar_stack(const char *a, const char *b) { return _Yreadpar_stack(a, b, Yrules_verboseG); }
int _Yreadpar_stack(const char *a, const char *b, int f) {
  if (!Yrules_treeG) {
    if (f) Yrules_no_rules();
    return 0;
  }
  // The stack entry is looked up first, so a pair with both rules answers 1. A plain spacing alone
  // answers 0, and neither gives -1.
  if (Yrules_find(Yrules_key2(a, b, '^'))) return 1;
  if (Yrules_find(Yrules_key2(a, b, 's'))) return 0;
  if (f) Ymessage_print2(YMSG_ERROR, "Yreadpar_stack", kSpacingMissing, a, b);
  return -1;
}

SpacingThreshold *Yreadpar_spacing_threshold(const char *a, const char *b) {
  return _Yreadpar_spacing_threshold(a, b, Yrules_verboseG);
}
// Gives one entry even if the pair has several thresholds; the store walk is the way to reach them
// all.
SpacingThreshold *_Yreadpar_spacing_threshold(const char *a, const char *b, int f) {
  return static_cast<SpacingThreshold *>(rule_record(kThreshold, a, b, f));
}

double Yreadpar_minarea(const char *l) { return rule_value(kMinarea, l, nullptr, Yrules_verboseG); }
double _Yreadpar_minarea(const char *l, int f) { return rule_value(kMinarea, l, nullptr, f); }
double Yreadpar_antenna_area_ratio(const char *l) {
  return rule_value(kAntenna, l, nullptr, Yrules_verboseG);
}
double _Yreadpar_antenna_area_ratio(const char *l, int f) {
  return rule_value(kAntenna, l, nullptr, f);
}
double Yreadpar_antenna_cumarea_ratio(const char *l) {
  return rule_value(kCumAntenna, l, nullptr, Yrules_verboseG);
}
double _Yreadpar_antenna_cumarea_ratio(const char *l, int f) {
  return rule_value(kCumAntenna, l, nullptr, f);
}
EnclosedAreaEntry *Yreadpar_minenclosedarea(const char *l) {
  return _Yreadpar_minenclosedarea(l, Yrules_verboseG);
}
// Returns the head of the layer's list; follow next for the others, in the order they were read.
EnclosedAreaEntry *_Yreadpar_minenclosedarea(const char *l, int f) {
  return static_cast<EnclosedAreaEntry *>(rule_record(kEnclosed, l, nullptr, f));
}
double Yreadpar_minjog(const char *l) { return rule_value(kMinjog, l, nullptr, Yrules_verboseG); }
double _Yreadpar_minjog(const char *l, int f) { return rule_value(kMinjog, l, nullptr, f); }
double Yreadpar_wire_extension(const char *l) {
  return rule_value(kExtension, l, nullptr, Yrules_verboseG);
}
double _Yreadpar_wire_extension(const char *l, int f) { return rule_value(kExtension, l, nullptr, f); }
double Yreadpar_edge_capacitance(const char *l) {
  return rule_value(kEdgeCap, l, nullptr, Yrules_verboseG);
}
double _Yreadpar_edge_capacitance(const char *l, int f) { return rule_value(kEdgeCap, l, nullptr, f); }
double Yreadpar_offset(const char *l) { return rule_value(kOffset, l, nullptr, Yrules_verboseG); }
double _Yreadpar_offset(const char *l, int f) { return rule_value(kOffset, l, nullptr, f); }
double Yreadpar_thickness(const char *l) { return rule_value(kThickness, l, nullptr, Yrules_verboseG); }
double _Yreadpar_thickness(const char *l, int f) { return rule_value(kThickness, l, nullptr, f); }

int Yreadpar_allow_diagonals() { return switch_value('f'); }
int Yreadpar_allow_all_angles() { return switch_value('F'); }
int Yreadpar_via_obs_are_wires() { return switch_value('q'); }

double Yreadpar_pitch(const char *layer) {
  if (!Yrules_treeG) {
    if (Yrules_verboseG) Yrules_no_rules();
    return 0.0;
  }
  // An explicit pitch wins. Otherwise the pitch is derived, which needs the layer, its spacing to
  // itself and its width; if one is missing the answer is -1.0, without a message.
  if (RuleEntry *p = Yrules_find(Yrules_key1(layer, 'p'))) return p->value;
  RuleEntry *l = Yrules_find(Yrules_key1(layer, 'l'));
  RuleEntry *s = Yrules_find(Yrules_key2(layer, layer, 's'));
  RuleEntry *w = Yrules_find(Yrules_key1(layer, 'w'));
  if (!l || !s || !w) return -1.0;
  // The widest reach of a via's shape on this layer from the via's origin.
  double reach = 0.0;
  for (size_t v = 1; v < Yrules_viasG.size(); v++) {
    const char *via = Yrules_viasG[v];
    RuleEntry *n = Yrules_find(Yrules_key1(via, 'n'));
    // Vias without an 'n' record, or with a 'Q' entry, take no part in the default pitch.
    if (!n || Yrules_find(Yrules_key1(via, 'Q'))) continue;
    const ViaLayers *joins = static_cast<ViaLayers *>(n->record);
    // Only vias that join this layer count; the ids are compared with the one kept in the layer's
    // 'l' entry.
    if (joins->layer1 != l->integer && joins->layer2 != l->integer) continue;
    RuleEntry *g = Yrules_find(Yrules_key1(via, 'g'));
    if (!g) continue;
    const ViaGeometry *geometry = static_cast<ViaGeometry *>(g->record);
    for (int k = 0; k < geometry->count; k++) {
      const ViaRect &r = geometry->rects[k];
      // Uses the horizontal extent alone: x1 = -3 and x2 = 2 reach 3. Rectangles on the via's
      // other layers are passed over by name.
      if (strcmp(r.layer, layer) == 0) reach = std::max({reach, r.x2, std::fabs(r.x1)});
    }
  }
  double plain = s->value + w->value;
  // A via beside a wire needs its reach, the spacing and half the wire width. With spacing 2,
  // width 3 and reach 4 that is 7.5 against a plain 5, so 7.5 wins; reach 1 gives 4.5, and 5
  // stands. A reach of 0 means that no via shape widened it.
  return reach == 0.0 ? plain : std::max(plain, reach + s->value + w->value / 2);
}

// ---- statements kept as read ----

namespace {
// The technology's own texts stand under the blank name, as its switches do.
std::string kept_key(const char *owner) { return Yrules_key1(owner ? owner : " ", 'T'); }
}  // namespace

// Appends a copy of the text to the owner's list, so the caller keeps its own string and the order
// of reading is kept. The owner's name is not checked against the layers and vias.
int Yrules_kept_text(const char *owner, const char *text) {
  if (!Yrules_treeG || !text || Yrules_stopG) return 0;
  std::string key = kept_key(owner);
  RuleEntry *e = Yrules_find(key);
  if (!e) e = Yrules_insert(key);
  // Starting from the address of the record field lets an empty list and a filled one be extended
  // by the same loop.
  KeptText **end = reinterpret_cast<KeptText **>(&e->record);
  while (*end) end = &(*end)->next;
  *end = YCALLOC(1, KeptText);
  (*end)->text = Yrules_copy(text);
  return 1;
}

// Returns null, without a message, both when there is no store and when nothing was kept. The list
// belongs to the store.
const KeptText *Yreadpar_kept_texts(const char *owner) {
  if (!Yrules_treeG) return nullptr;
  RuleEntry *e = Yrules_find(kept_key(owner));
  return e ? static_cast<const KeptText *>(e->record) : nullptr;
}

// ---- the store walk ----

void *Yreadpar_design_rules(int *id1, int *id2, char *kind, int first) {
  // Cleared first, so that after the end of the walk, or without a store, there is no current rule
  // to name or delete.
  walk_currentG = nullptr;
  *id1 = *id2 = 0;
  *kind = 0;
  if (!Yrules_treeG) return nullptr;
  // Only the first step passes the caller's value on; the steps that skip entries pass 0 and so go
  // forward instead of starting again. The position is kept in the tree, so two walks cannot be
  // interleaved.
  for (void *data = Yrbtree_enumerate(Yrules_treeG, first); data;
       data = Yrbtree_enumerate(Yrules_treeG, 0)) {
    RuleEntry *e = static_cast<RuleEntry *>(data);
    char k = kind_of(e);
    std::string a, b;
    // What the caller gets depends on the kind: the entry itself by default, its record for 'A',
    // 'G', 'L', 'R' and 'z'. The kind must be read before the pointer is cast.
    void *result = e;
    switch (k) {
      case 'A':
        result = e->record;
        break;
      case 'C':
      case 'o':
      case 'p':
      case 'w':
        a.assign(e->key, strlen(e->key) - 2);
        *id1 = _Yreadpar_layer2id(a.c_str(), 0);
        break;
      case 'E':
      case 'O':
      case 'S':
      case '^':
      case 's':
      case 'L':
      case 'R':
      case 'z':
        // The ids follow the order of the names in the key. Pair keys are mostly sorted, so a
        // spacing given for M2 and M1 comes back with M1 first.
        pair_names(e, &a, &b);
        *id1 = _Yreadpar_layer2id(a.c_str(), 0);
        *id2 = _Yreadpar_layer2id(b.c_str(), 0);
        if (k == 'L' || k == 'R' || k == 'z') result = e->record;
        break;
      case 'G': {
        const ViaRuleRec *rule = static_cast<ViaRuleRec *>(e->record);
        *id1 = rule->first.layer;
        *id2 = rule->second.layer;
        result = e->record;
        break;
      }
      // A technology switch has no layers, so both ids stay 0.
      case 'q':
        break;
      default:
        // Other kinds, such as 'W', 'Y', 'V' and 'm', are passed over and the loop goes on, with
        // ids and kind still 0.
        continue;
    }
    *kind = k;
    walk_currentG = e;
    return result;
  }
  return nullptr;
}

// The string belongs to the entry, so it must be copied if it is needed after the rule is deleted.
const char *Yreadpar_current_rule_key() { return walk_currentG ? walk_currentG->key : nullptr; }

// Deletes the entry the walk last returned, and returns 0 if there is none or the tree's cursor
// has moved off it. The walk pointer and the cache are cleared first, because the deletion frees
// the entry through Yrules_free_entry.
int Yreadpar_delete_current_rule() {
  // Only while the walk still stands on the entry it returned.
  if (!walk_currentG || Yrules_treeG->enumerateCursor->data != walk_currentG) return 0;
  walk_currentG = nullptr;
  Yrules_tree_changed();
  return Yrbtree_deleteCurrentEnumerate(Yrules_treeG, Yrules_free_entry) ? 1 : 0;
}
