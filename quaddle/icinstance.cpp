// The instance command: dispatch, usage and the subcommands that create,
// delete, rename, remodel and list instances and read or set their
// attributes.  Connections and geometry are in icinstance_conn.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "icinstance.h"
#include "native.h"
#include "rows.h"
#include "structure.h"
#include "yarray.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

constexpr const char *kRoutine = "icinstance";
// Its address goes into the command description in ICinstance_objfunc, so a handler registered
// later is seen without rebuilding that description.
Tcl_ObjCmdProc *extensionG = nullptr;

const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }
bool typed(Tcl_Obj *word, const char *exact) { return !strcmp(text(word), exact); }

void append(Tcl_Obj *list, Tcl_Obj *element) { Tcl_ListObjAppendElement(nullptr, list, element); }
void append(Tcl_Obj *list, const char *word) { append(list, Tcl_NewStringObj(word, -1)); }

YINST *instance_arg(int objc, Tcl_Obj *const objv[]) { return ICinstance_find_objinst(objc, objv, 1); }

void set_int(Tcl_Interp *interp, long value) { Tcl_SetLongObj(ICbase_result(interp), value); }
void set_boolean(Tcl_Interp *interp, bool value) { Tcl_SetBooleanObj(ICbase_result(interp), value); }
// A null value is turned into the empty string, which lets callers pass on a name that may be
// absent.
void set_text(Tcl_Interp *interp, const char *value) { Tcl_SetStringObj(ICbase_result(interp), value ? value : "", -1); }

// Group and virtual are extra bits on top of the type proper. They are removed here so that the
// rest can be compared or masked by itself.
int base_type(const YMODEL *model) { return model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL); }

bool name_used(const std::string &name) { return Ystructure_inst_find(name.c_str()) != nullptr; }

std::string added_name(long n) { return "_icadded" + std::to_string(n); }

// What the last name search learnt: the numbers from `first` up to `end`
// (exclusive) named instances, and so did 2^0 .. `power`, while the
// instance tree had `generation`.  No instance has left the tree since
// while the generation stays, so those names are still in use.  Names are
// generated one after another, so each search would otherwise count up
// again through every name the ones before it generated.
struct AddedNames {
  // Tree and generation together say whether the remembered numbers still hold; generate_name
  // drops everything when either has changed.
  const YRBTREE *tree = nullptr;
  unsigned long generation = 0;
  long first = 0, end = 0, power = 0;
};
AddedNames added_namesG;

// Answers from the remembered numbers first and searches the tree only for the rest. With power 8
// the numbers 1, 2, 4 and 8 need no search; 6 needs one unless it lies between first and end.
bool added_used(long n) {
  const AddedNames &known = added_namesG;
  if (n >= known.first && n < known.end) return true;
  if (n <= known.power && (n & (n - 1)) == 0) return true;
  return name_used(added_name(n));
}

// A free "_icadded<n>": double n until free, step back down (the step
// halving after every free name) to a name in use, then count up.
std::string generate_name() {
  // With 1 to 5 in use and nothing remembered, doubling tries 1, 2, 4 and stops at 8. The step is
  // 2, so 6 is tried and is free; then 5, with step 1, is in use. Counting up from 5 gives
  // _icadded6, and 5 up to 6 (exclusive) is remembered.
  AddedNames &known = added_namesG;
  if (!inst_treeG || known.tree != inst_treeG || known.generation != inst_treeG->generation) known = {};
  long n = 1;
  while (added_used(n)) n *= 2;
  // The doubling stopped at the first free power of two, so n / 2 is the last one found in use.
  // For n = 1 this is 0 and the old value stays.
  known.power = std::max(known.power, n / 2);
  if (n > 1) {
    long step = n / 4 > 1 ? n / 4 : 1;
    while (n - step >= 1 && !added_used(n - step)) {
      n -= step;
      step = step / 2 > 1 ? step / 2 : 1;
    }
    // Lands on the name in use that ended the loop above, so the count upward starts from a taken
    // number.
    n -= step;
    if (n < 1) n = 1;
    const long from = n;
    // Jumps over the remembered run in one go; end itself is not known to be in use and is tested
    // by the loop below.
    if (n >= known.first && n < known.end) n = known.end;
    while (added_used(n)) n++;
    // The run must stay without gaps. If the count began inside it or exactly at its end, the old
    // first still holds and the run just grows. Otherwise numbers between the two runs were never
    // checked, so the run restarts at from.
    if (from < known.first || from > known.end) known.first = from;
    known.end = n;
  }
  // Without a tree nothing is recorded, and the next call starts with empty knowledge.
  if (inst_treeG) known.tree = inst_treeG, known.generation = inst_treeG->generation;
  return added_name(n);
}

// An instance leaves the array at once when the array is not rebuilt: the
// last entry takes its place, so the array never holds a released record.
void leave_array(YINST *inst) {
  for (int i = 1; instarrayG && i <= instarray_countG; i++)
    if (instarrayG[i] == inst) {
      // When inst is itself the last entry it is copied onto itself here and cleared by the next
      // line, so that case needs no branch.
      instarrayG[i] = instarrayG[instarray_countG];
      instarrayG[instarray_countG--] = nullptr;
      return;
    }
}

// The live instances of the array, in array order.
std::vector<YINST *> array_instances() {
  // The result is a separate list, so callers can free or sort its entries without disturbing a
  // loop over instarrayG.
  std::vector<YINST *> list;
  for (int i = 1; i <= ICinstance_array_count(); i++)
    if (instarrayG[i]) list.push_back(instarrayG[i]);
  return list;
}

// The array is rebuilt once after the whole batch instead of once per instance, and not at all
// when nothing was removed.
void free_instances(const std::vector<YINST *> &doomed) {
  for (YINST *inst : doomed) Ystructure_free_instance(inst, 1);
  if (!doomed.empty()) Ystructure_instance_end();
}

// ---- Creation, deletion, names, models ----

int add(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (!model_treeG) return ICinstance_fail("No model information found.\n");
  if (objc < 3) {
    ICinstance_objfunc(clientData, interp, 0, objv);
    return TCL_ERROR;
  }
  YMODEL *model = Ystructure_model_find(text(objv[2]));
  if (!model) return ICinstance_fail("could not find model:%s\n", text(objv[2]));
  std::string name;
  if (objc >= 4) {
    name = text(objv[3]);
    // With exactly four words a name already in use is an error. Any fifth word, whatever it says,
    // turns this into a warning and a generated name.
    if (name_used(name)) {
      if (objc == 4) return ICinstance_fail("instance %s already exists.\n", name.c_str());
      Ymessage_print2(YMSG_WARNING, kRoutine, "instance %s already exists.  Generating unique name\n", name.c_str());
      name.clear();
    }
  }
  // Reached with an empty name when none was given, when a duplicate was dropped above, or when
  // the caller passed an empty word.
  if (name.empty()) {
    name = generate_name();
    if (name_used(name)) Ymessage_print2(YMSG_ERROR, kRoutine, "Logic error\n");
  }
  {
    // The inner braces end the life of this object before the array rebuild below.
    ICBUILDER_CALL call;
    if (YINST *inst = Ystructure_inst_init(name.c_str(), model->name, 1)) set_text(interp, inst->name);
    Ystructure_inst_end();
  }
  // Only the exact word add rebuilds the array here. After the other spellings the caller has to
  // finish with cleanup, which saves a rebuild per instance in long runs.
  if (typed(objv[1], "add")) Ystructure_instance_end();
  return TCL_OK;
}

int cleanup(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]) {
  Ystructure_instance_end();
  return TCL_OK;
}

int exists(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) {
    ICinstance_objfunc(clientData, interp, 0, objv);
    return TCL_ERROR;
  }
  // This subcommand is not marked as needing the array, so it tests instarrayG itself and answers
  // false instead of failing when there is none.
  set_boolean(interp, instarrayG && ICinstance_find_objinst(objc, objv, 0));
  return TCL_OK;
}

int number(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  set_int(interp, numinstsG);
  return TCL_OK;
}

int delete_sub(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  // The exact word delete rebuilds the array afterwards; other spellings take the single entry out
  // instead.
  bool rebuild = typed(objv[1], "delete");
  // Must come before the release, or the array would keep a pointer to a freed record until the
  // next rebuild.
  if (!rebuild) leave_array(inst);
  Ystructure_free_instance(inst, 1);
  if (rebuild) Ystructure_instance_end();
  return TCL_OK;
}

// Instances and pads are both filed in trees by the instance's name. The records are taken out
// while the old name is still in place and put back under the new one; changing the name inside a
// tree would break its order, and later searches would miss the record.
int renamefast(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  const char *name = text(objv[3]);
  if (Ystructure_inst_find(name)) return ICinstance_fail("Conflict with new name:%s. It already exists.\n", name);
  // The pad record is filed under its instance's name too.
  YPAD *pad = _Ystructure_io(inst->name);
  // The pad found under this name can belong to a different instance record. Such a pad is left
  // where it is.
  if (pad && pad->inst != inst) pad = nullptr;
  if (pad) Yrbtree_deleteItem(pad_treeG, pad, nullptr);
  Yrbtree_delete(inst_treeG, inst, nullptr);
  // The instance owns its name, so the old string is released and the new one is copied out of the
  // Tcl object, whose text does not belong to the instance. The length includes the closing zero
  // byte.
  Ymalloc_free(inst->name);
  size_t n = strlen(name) + 1;
  inst->name = static_cast<char *>(Ymalloc_malloc(static_cast<long>(n)));
  memcpy(inst->name, name, n);
  Yrbtree_insert(inst_treeG, inst);
  if (pad) Yrbtree_insert(pad_treeG, pad);
  // The table lists only renamefast, so the word rename arrives here as a short form of it. Typed
  // exactly like that, it rebuilds the array; the longer form leaves this to cleanup.
  if (typed(objv[1], "rename")) Ystructure_instance_end();
  return TCL_OK;
}

int remodel(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  YMODEL *model = Ystructure_model_find(text(objv[3]));
  if (!model) return ICinstance_fail("could not find model:%s\n", text(objv[3]));
  // Ystructure_remodel reports failure by a nonzero value, the reverse of a truth value.
  return Ystructure_remodel(inst, model) ? TCL_ERROR : TCL_OK;
}

int remove_spacers(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]) {
  // The doomed instances are collected first and released together. An instance qualifies by the
  // first eight characters of its name and by having no pins, so a connected spacer stays.
  std::vector<YINST *> doomed;
  for (YINST *inst : array_instances())
    if ((!strncmp(inst->name, "FHSPACER", 8) || !strncmp(inst->name, "ICSPACER", 8)) && !inst->pins)
      doomed.push_back(inst);
  free_instances(doomed);
  return TCL_OK;
}

struct TypeMask {
  const char *word;
  int match;  // characters compared, 0 the whole word
  int bit;
};
// The first matching entry wins and case matters. Entries with a count accept longer words:
// "COVERCELL" matches COVER. The two soft types need six characters because they first differ in
// the sixth, SOFTCE against SOFTCO.
constexpr TypeMask kTypeMasks[] = {
    {"ANTENNA", 0, YMODEL_ANTENNA}, {"COREMACRO", 0, YMODEL_COREMACRO}, {"FPGA", 0, YMODEL_FPGA},
    {"GROUP", 0, YMODEL_GROUP},     {"NMOS", 0, YMODEL_NMOS},           {"PMOS", 0, YMODEL_PMOS},
    {"PAD", 0, YMODEL_PAD},         {"PORT", 0, YMODEL_PORT},           {"SPACER", 0, YMODEL_SPACER},
    {"STANDARD", 0, YMODEL_STANDARD}, {"VIRTUAL", 0, YMODEL_VIRTUAL},   {"COVER", 5, YMODEL_COVERCELL},
    {"FEED", 4, YMODEL_FEED},       {"HARD", 4, YMODEL_HARDCELL},       {"SOFTCE", 6, YMODEL_SOFTCELL},
    {"SOFTCO", 6, YMODEL_SOFTCOVERCELL},
};

int remove_type(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return ICinstance_fail("not enough arguments to remove_model_type command.\n");
  int n;
  Tcl_Obj **e;
  if (Tcl_ListObjGetElements(nullptr, objv[2], &n, &e) != TCL_OK)
    return ICinstance_fail("Incorrect format for model type list.\n");
  // The whole list is turned into a mask before anything is deleted, so one unknown word leaves
  // the design untouched. An empty list gives mask 0, which matches no instance.
  int mask = 0;
  for (int i = 0; i < n; i++) {
    const char *w = text(e[i]);
    const TypeMask *found = nullptr;
    for (const TypeMask &t : kTypeMasks)
      if (t.match ? !strncmp(w, t.word, t.match) : !strcmp(w, t.word)) {
        found = &t;
        break;
      }
    if (!found) return ICinstance_fail("unknown model type:%s\n", w);
    mask |= found->bit;
  }
  std::vector<YINST *> doomed;
  // The type bits are tested with group and virtual removed by base_type.
  for (YINST *inst : array_instances())
    if (base_type(inst->model) & mask) doomed.push_back(inst);
  free_instances(doomed);
  return TCL_OK;
}

// ---- Listings ----

bool same(double a, double b) { return std::fabs(a - b) < 1e-5; }

// Values closer than 1e-5 count as equal, so rounding noise in a coordinate does not decide the
// order and the next sort key can.
int compare_values(double a, double b) { return same(a, b) ? 0 : a < b ? -1 : 1; }

// Sorts from bottom to top, then from left to right. An instance at x 2, y 10.000001 comes before
// one at x 5, y 10, because the two y values count as equal and x decides.
int by_position(const YINST *a, const YINST *b) {
  if (int c = compare_values(a->y, b->y)) return c;
  return compare_values(a->x, b->x);
}

int by_position_sort(const void *a, const void *b) {
  return by_position(*static_cast<YINST *const *>(a), *static_cast<YINST *const *>(b));
}

// Compares byte by byte, so u10 comes before u2 and capitals before small letters.
int by_name_sort(const void *a, const void *b) {
  return strcmp((*static_cast<YINST *const *>(a))->name, (*static_cast<YINST *const *>(b))->name);
}

// A row number outside the array, or a missing row array, counts as not vertical, so callers may
// pass any row value.
bool vertical_row(int row) {
  return barrayG && row >= 1 && row <= numRowsG && (barrayG[row]->orient & YBLK_VERTICAL);
}

// Positive rows come first in rising order, and negative rows follow them from -1 downward: 1, 2,
// 3, -1, -2. Within one positive row only the coordinate along the row counts, y for a vertical
// row and x otherwise. Instances sharing a row number of zero or below are ordered by position.
int by_block_sort(const void *pa, const void *pb) {
  const YINST *a = *static_cast<YINST *const *>(pa);
  const YINST *b = *static_cast<YINST *const *>(pb);
  int r1 = a->row, r2 = b->row;
  if (r1 == r2) {
    if (r1 <= 0) return by_position(a, b);
    return vertical_row(r1) ? compare_values(a->y, b->y) : compare_values(a->x, b->x);
  }
  if (r1 > 0 && r2 > 0) return r1 < r2 ? -1 : 1;
  if (r1 < 0 && r2 < 0) return r1 > r2 ? -1 : 1;
  if (r1 > 0) return -1;
  if (r2 > 0) return 1;
  Ymessage_print2(YMSG_ERROR, "sort_row_pos", "Unexpected case.\n");
  return 1;
}

int get(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // Any third word that does not begin with -sort is ignored, and the names come back in array
  // order.
  if (objc == 2 || strncmp(text(objv[2]), "-sort", 5)) {
    Tcl_Obj *result = ICbase_result(interp);
    for (YINST *inst : array_instances()) append(result, inst->name);
    return TCL_OK;
  }
  if (objc != 4)
    return ICinstance_fail("Incorrect number of arguments to %s get -sorted command\n", kRoutine);
  std::vector<YINST *> copy = array_instances();
  bool assigned = false;
  // Row-based instances with row 0 get their row looked up from their position, and the value is
  // stored in the instance itself. This happens before the sort key is examined, so a sorted
  // listing by name changes row values too.
  for (YINST *inst : copy)
    if (ICinstance_row_based(inst->model) && inst->row == 0) {
      inst->row = ICbase_find_row(inst->x, inst->y);
      assigned = true;
    }
  const char *key = text(objv[3]);
  int (*compare)(const void *, const void *);
  if (!strncmp(key, "bl", 2)) {
    compare = by_block_sort;
    if (assigned && !barrayG)
      Ymessage_print2(YMSG_ERROR, kRoutine, "Requesting sort of block and no row information found.\n");
  } else if (!strcmp(key, "name")) {
    compare = by_name_sort;
  } else if (!strncmp(key, "pos", 3)) {
    compare = by_position_sort;
  } else {
    return ICinstance_fail("Unknown option to %s get -sorted:%s\n", kRoutine, key);
  }
  // Only the copied list is sorted; instarrayG keeps its order, and so the indexes of instances
  // stay valid.
  Yquicksort(copy.data(), static_cast<long>(copy.size()), sizeof(YINST *), compare);
  Tcl_Obj *result = ICbase_result(interp);
  for (YINST *inst : copy) append(result, inst->name);
  return TCL_OK;
}

// Returns one {index name} pair per instance in tree order. An instance that is in the tree but
// not in the array gets index 0, which is never a real place because the array counts from 1.
int tree(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  if (!inst_treeG) return TCL_OK;
  int count = ICinstance_array_count();
  // Maps each record to its array place, so an instance whose tree and array positions differ is
  // found without scanning the array again.
  std::unordered_map<const YINST *, int> places;
  for (int i = 1; i <= count; i++) places.emplace(instarrayG[i], i);
  Tcl_Obj *result = ICbase_result(interp);
  int k = 0;
  for (void *d = Yrbtree_enumerate(inst_treeG, 1); d; d = Yrbtree_enumerate(inst_treeG, 0)) {
    const YINST *inst = static_cast<const YINST *>(d);
    ++k;
    int i = 0;
    // When the k-th tree entry is also the k-th array entry, the index is known without a lookup
    // in the map.
    if (k <= count && instarrayG[k] == inst)
      i = k;
    else if (auto it = places.find(inst); it != places.end())
      i = it->second;
    Tcl_Obj *pair = Tcl_NewListObj(0, nullptr);
    append(pair, Tcl_NewIntObj(i));
    append(pair, inst->name);
    append(result, pair);
  }
  return TCL_OK;
}

// The mark shares a byte with other data in align, so it must be set and cleared by masking and
// never by plain assignment.
constexpr int kUsedMark = 0x40;  // YMODEL::align: the model is in use

// Works in three passes over marks kept in the models: clear, mark, collect. A model with many
// instances is therefore listed once, in the order of the model tree.
int used(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const[]) {
  if (ICinstance_array_count() < 1 || !model_treeG) return TCL_OK;
  // Marks from an earlier call are still in the models and would list models no longer in use, so
  // they are removed first.
  for (void *d = Yrbtree_enumerate(model_treeG, 1); d; d = Yrbtree_enumerate(model_treeG, 0))
    static_cast<YMODEL *>(d)->align &= static_cast<unsigned char>(~kUsedMark);
  // Any third word switches the required models on; its text is not compared.
  if (objc > 2 && ICmodel_requiredG) {
    const char *name;
    for (void *v = Yhash_enumeratek(ICmodel_requiredG, &name, 1); v; v = Yhash_enumeratek(ICmodel_requiredG, &name, 0))
      // -1 marks a model explicitly not required.
      if (reinterpret_cast<intptr_t>(v) > 0)
        if (YMODEL *model = Ystructure_model_find(name)) model->align |= kUsedMark;
  }
  // The tree holds the first version of each model; the mark goes there.
  for (YINST *inst : array_instances()) Ystructure_version(inst->model, 0)->align |= kUsedMark;
  Tcl_Obj *result = ICbase_result(interp);
  for (void *d = Yrbtree_enumerate(model_treeG, 1); d; d = Yrbtree_enumerate(model_treeG, 0))
    if (static_cast<YMODEL *>(d)->align & kUsedMark) append(result, static_cast<YMODEL *>(d)->name);
  return TCL_OK;
}

// ---- Attributes ----

int class_sub(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  int max = Ystructure_max_class(0);
  // The old classes are dropped before the new ones are read. Class n is bit n % 32 of word n /
  // 32, so class 37 is bit 5 of word 1; numbers past the last word of the set have no bit to
  // clear.
  if (objc > 3) {
    ICBUILDER_CALL call;
    // A set shared with the model is the model's: the instance gets its own.
    if (inst->classes && inst->classes == inst->model->legal)
      inst->classes = Ystructure_classset_new();
    else if (YCLASSSET *set = inst->classes)
      for (int n = 1; n <= max; n++)
        if (n / 32 < set->words) set->bits[n / 32] &= ~(1u << (n % 32));
    // Classes take effect one by one as they are read, so those before a word that is not an
    // integer are already set when the call fails.
    for (int i = 3; i < objc; i++) {
      int n;
      if (Tcl_GetIntFromObj(interp, objv[i], &n) != TCL_OK) return TCL_ERROR;
      _Ystructure_class(inst, n);
    }
  }
  // An instance without a class set is reported as being in class 1.
  if (!inst->classes) {
    set_int(interp, 1);
    return TCL_OK;
  }
  Tcl_Obj *result = ICbase_result(interp);
  for (int n = 1; n <= max; n++)
    if (Ystructure_classset_has(inst->classes, n)) append(result, Tcl_NewIntObj(n));
  return TCL_OK;
}

int core(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  set_boolean(interp, ICinstance_row_based(inst->model));
  return TCL_OK;
}

int ignore(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  if (objc > 3) {
    int on;
    if (Tcl_GetBooleanFromObj(interp, objv[3], &on) != TCL_OK) return TCL_ERROR;
    // Only the one bit changes; the other bits of flags2, ICINST_SYNTHESIZED among them, keep
    // their values.
    inst->flags2 = static_cast<unsigned char>(on ? inst->flags2 | ICINST_IGNORE : inst->flags2 & ~ICINST_IGNORE);
  }
  set_boolean(interp, inst->flags2 & ICINST_IGNORE);
  return TCL_OK;
}

int index_sub(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  // Searches the array from the front, so the cost grows with the number of instances. The index
  // returned counts from 1.
  for (int i = 1; i <= ICinstance_array_count(); i++)
    if (instarrayG[i] == inst) {
      set_int(interp, i);
      return TCL_OK;
    }
  return ICinstance_fail("Could not find instance:%s\n", text(objv[2]));
}

int isa_io(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  bool want_name = false;
  // One matching option anywhere after the instance switches the answer from a truth value to the
  // name, which is empty when the instance is not an IO.
  for (int i = 3; i < objc; i++)
    if (!strncmp(text(objv[i]), "-io_", 4)) want_name = true;
  const char *name = nullptr;
  int io = FHisa_zorvex_io(inst, &name);
  if (want_name)
    set_text(interp, io ? name : "");
  else
    set_boolean(interp, io);
  return TCL_OK;
}

int model_sub(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  set_text(interp, inst->model->name);
  return TCL_OK;
}

int name_sub(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  set_text(interp, inst->name);
  return TCL_OK;
}

int version(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  set_text(interp, inst->model->version_name);
  return TCL_OK;
}

int orient(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  // Sets only with exactly four words; with any other count the call just reads.
  if (objc == 4) {
    int o;
    if (Tcl_GetIntFromObj(interp, objv[3], &o) != TCL_OK) return TCL_ERROR;
    // The range is checked before the value is narrowed to an unsigned char; otherwise 256 would
    // become orientation 0 without notice.
    if (o < 0 || o > 7) return ICinstance_fail("Invalidly supplied orientation:%s\n", text(objv[3]));
    inst->orient = static_cast<unsigned char>(o);
    // The counter records that instance geometry changed; a plain read leaves it alone.
    ++Ystructure_inst_changesG;
  }
  set_int(interp, inst->orient);
  return TCL_OK;
}

int restrict_orients(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  set_boolean(interp, inst->flags & ICINST_RESTRICTED);
  return TCL_OK;
}

int synthesized(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  set_boolean(interp, inst->flags2 & ICINST_SYNTHESIZED);
  return TCL_OK;
}

int row(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  if (objc > 3) {
    int n;
    // The null interp keeps Tcl from leaving a message, since a word that is not a number is a
    // valid side name here. Only its first letter counts: "top" and "T" both give 2.
    if (Tcl_GetIntFromObj(nullptr, objv[3], &n) != TCL_OK) {
      switch (text(objv[3])[0]) {
        case 'L': case 'l': n = 1; break;
        case 'T': case 't': n = 2; break;
        case 'R': case 'r': n = 3; break;
        case 'B': case 'b': n = 4; break;
        default: return ICinstance_fail("invalid row assignment: %s\n", text(objv[3]));
      }
    }
    // The number is stored without a check against the row count; readers such as vertical_row
    // test the range themselves.
    inst->row = n;
  }
  set_int(interp, inst->row);
  return TCL_OK;
}

int valid_orients(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  if (objc > 3) {
    int n;
    Tcl_Obj **e;
    if (Tcl_ListObjGetElements(nullptr, objv[3], &n, &e) != TCL_OK)
      return ICinstance_fail("Incorrect format for valid orients list.\n");
    // These two calls must come before the loop, because Ystructure_fix_valid_orient receives only
    // the orientation and gets no instance from its caller.
    Ystructure_sigbind_setup(inst, inst->model);
    Ystructure_fix_orient_init();
    for (int i = 0; i < n; i++) {
      int o;
      if (Tcl_GetIntFromObj(interp, e[i], &o) != TCL_OK) return TCL_ERROR;
      // Besides 0 to 7 the value -1 passes, and it is handed on like the others.
      if (o < -1 || o > 7) return ICinstance_fail("invalid orientation : %d\n", o);
      Ystructure_fix_valid_orient(o);
    }
    // For a row-based cell the lower four orientations count as all of them, for other cells all
    // eight are needed. A mask of 0x0f therefore lifts the restriction on a row-based cell and
    // leaves it on any other.
    int all = ICinstance_row_based(inst->model) ? 0x0f : 0xff;
    if ((inst->valid_orient & all) == all) inst->flags &= static_cast<unsigned char>(~ICINST_RESTRICTED);
  }
  Tcl_Obj *result = ICbase_result(interp);
  // Bit o stands for orientation o, so a mask of 0x05 is returned as 0 2.
  for (int o = 0; o < 8; o++)
    if (inst->valid_orient & (1 << o)) append(result, Tcl_NewIntObj(o));
  return TCL_OK;
}

int fix(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // The fixed-constraint command sees its own subcommand word, whatever
  // abbreviation of fix was typed here.
  return ICbase_call_as(ICinstfix_objfunc, "fix", clientData, interp, objc, objv);
}

int register_extension(ClientData clientData, Tcl_Interp *, int, Tcl_Obj *const[]) {
  return ICbase_register_slot(clientData, &extensionG);
}

// ---- Table ----

struct SubCommand {
  // The dispatcher is handed only the table address and the entry size, so the name has to stay
  // the first field.
  const char *name;
  Tcl_ObjCmdProc *run;
  // When set, ICinstance_objfunc refuses the call while instarrayG is null, and the function can
  // index the array without its own test. Subcommands such as add and cleanup must run before any
  // array exists.
  bool needs_array;
  // The count includes the command and subcommand words: 3 means an instance must follow, and 4
  // lets the function read objv[3] without testing objc.
  int min_words;  // fewer print the usage
};
// Several names can share one function, which then looks at the typed word to tell them apart, as
// add and delete_sub do. A new entry that reads objv[2] or objv[3] unchecked needs a matching word
// count, and the null entry has to remain last.
const SubCommand kSubCommands[] = {
    {"add", add, false, 0},
    {"addfast", add, false, 0},
    {"add_fast", add, false, 0},
    {"bbox", ICinstance_bbox, true, 3},
    {"binding", ICinstance_binding, true, 3},
    {"class", class_sub, true, 3},
    {"cleanup", cleanup, false, 0},
    {"core", core, true, 3},
    {"corecell", core, true, 3},
    {"delete", delete_sub, true, 3},
    {"deletefast", delete_sub, true, 3},
    {"delete_fast", delete_sub, true, 3},
    {"exists", exists, false, 0},
    {"fix", fix, true, 0},
    {"get", get, true, 0},
    {"ignore", ignore, true, 3},
    {"index", index_sub, true, 3},
    {"isa_io", isa_io, true, 3},
    {"model", model_sub, true, 3},
    {"name", name_sub, true, 3},
    {"nets", ICinstance_nets, true, 3},
    {"number", number, false, 0},
    {"orient", orient, true, 3},
    {"pin", ICinstance_pin, true, 4},
    {"pincenter", ICinstance_pincenter, true, 4},
    {"pinnames", ICinstance_pinnames, true, 3},
    {"pin_netid", ICinstance_pin_netid, true, 4},
    {"pins", ICinstance_pins, true, 3},
    {"placed", ICinstance_placed, true, 3},
    {"register_extension", register_extension, false, 0},
    {"remodel", remodel, true, 4},
    {"remove_spacers", remove_spacers, true, 0},
    {"remove_type", remove_type, true, 0},
    {"renamefast", renamefast, true, 4},
    {"restrict_orients", restrict_orients, true, 3},
    {"row", row, true, 3},
    {"synthesized", synthesized, true, 3},
    {"tree", tree, true, 0},
    {"unbind", ICinstance_unbind, true, 4},
    {"used", used, true, 0},
    {"usedmodels", used, true, 0},
    {"valid_orients", valid_orients, true, 3},
    {"version", version, true, 3},
    {"xpos", ICinstance_xpos, true, 3},
    {"ypos", ICinstance_ypos, true, 3},
    {nullptr, nullptr, false, 0},
};

// Usage lines begin in the first column, their descriptions with blanks.
const char *const kHelp[] = {
    "Basic icinstance commands:",
    "icinstance add <model_name> [instanceName]",
    "        Add a new instance to the design.",
    "        Instance name is optional. Returns instance name.",
    "icinstance add_fast <model_name> [instanceName]",
    "        Add a new instance without rebuilding the instance array; end with cleanup.",
    "icinstance bind <inst_name> <model_pin> <netName>",
    "icinstance bind <inst_number> <model_pin> <netIndex>",
    "        Bind a pin of the instance to a net.",
    "icinstance bindings <inst_name> [-instorder]",
    "icinstance bindings <inst_number> [-instorder]",
    "        Returns the nets and pins of the instance.",
    "icinstance class <inst_name>",
    "        Returns the classes of the instance.",
    "icinstance class <inst_name> <integer> <integer>...",
    "        Sets the classes of the instance.",
    "icinstance cleanup",
    "        Rebuild the instance array after fast additions, deletions and renames.",
    "icinstance corecell <instanceName> - return true if cell is a row-based cell",
    "icinstance delete <inst_name>",
    "icinstance delete <inst_number>",
    "        Delete an instance from the design.",
    "icinstance delete_fast <inst_name>",
    "icinstance delete_fast <inst_number>",
    "        Delete an instance without rebuilding the instance array; end with cleanup.",
    "icinstance exists <inst_name>",
    "        Returns whether the instance exists.",
    "icinstance fix <inst_name> <fixed_constraint...>",
    "        Sets the fixed constraint of the instance (see icfix_instance).",
    "icinstance get [-sorted block] [-sorted name] [-sorted position]",
    "        Returns the instance names, optionally sorted.",
    "icinstance index <inst_name>",
    "        Returns the index of the instance.",
    "icinstance isa_io <inst_name>",
    "        Returns whether instance is an zorvex generated IO.",
    "icinstance model <inst_name>",
    "        Returns the model name of the instance.",
    "icinstance name <inst_number>",
    "        Returns the name of the instance.",
    "icinstance nets <inst_number>",
    "        Returns the nets connected to the instance.",
    "icinstance orient <inst_number>",
    "        Returns the orientation of the instance.",
    "icinstance orient <inst_number> [0|1|2|3|4|5|6|7]",
    "        Sets the orientation of the instance.",
    "icinstance number",
    "        Returns the number of instances.",
    "icinstance pin <inst_name> <pin_name>",
    "        Returns the geometry of the pin in chip coordinates.",
    "icinstance pins <inst_name>",
    "        Returns the pins of the instance with their nets.",
    "icinstance pinnames <inst_name>",
    "        Returns the pin names of the instance.",
    "icinstance placed <inst_name>",
    "        Returns the placement line of the instance.",
    "icinstance remodel <inst_name> <new_model_name>",
    "        Gives the instance another model with the same pins.",
    "icinstance remove_spacers",
    "        Deletes the unconnected spacer instances.",
    "icinstance remove_type <modelTypeList>",
    "        Deletes the instances of models of the given types.",
    "icinstance rename <inst_name> <new_instance_name>",
    "icinstance rename <inst_number> <new_instance_name>",
    "        Renames an instance.",
    "icinstance rename_fast <inst_name> <new_instance_name>",
    "icinstance rename_fast <inst_number> <new_instance_name>",
    "        Renames an instance without rebuilding the instance array; end with cleanup.",
    "icinstance row <inst_name>",
    "        Returns the row of the instance.",
    "icinstance row <inst_name> <integer>",
    "        Sets the row of the instance.",
    "icinstance synthesized <inst_name>",
    "        Returns whether the instance was added by a program.",
    "icinstance unbind <inst_name> <model_pin>",
    "icinstance unbind <inst_number> <model_pin>",
    "        Removes the bindings of a pin of the instance.",
    "icinstance usedmodels [-include_required]",
    "        Returns the models in use.",
    "icinstance valid_orients <instanceName> [{orientList}]",
    "        Returns or sets the valid orientations of the instance.",
    "icinstance version",
    "        Returns the model version of the instance.",
    "icinstance wasadded <instanceName>",
    "        Returns whether the instance was added by a program.",
    "icinstance xpos <inst_name> [-boundary]",
    "        Returns the x position of the instance.",
    "icinstance xpos <inst_name> [-boundary] <new_value>",
    "        Sets the x position of the instance.",
    "icinstance ypos <inst_name> [-boundary]",
    "        Returns the y position of the instance.",
    "icinstance ypos <inst_name> [-boundary] <new_value>",
    "        Sets the y position of the instance.",
};

}  // namespace

// The result is always TCL_ERROR, so callers can report and leave in one return statement. The
// arguments are C varargs: a std::string has to be passed through c_str().
int ICinstance_fail(const char *format, ...) {
  va_list args;
  va_start(args, format);
  ICbase_verror(kRoutine, format, args);
  va_end(args);
  return TCL_ERROR;
}

// Relies on the numeric order of the type constants: whatever is not above YMODEL_FPGA once group
// and virtual are removed counts as row-based. A new constant with a lower value would join them.
// A null model gives false.
bool ICinstance_row_based(const YMODEL *model) { return model && base_type(model) <= YMODEL_FPGA; }

int ICinstance_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const ICCOMMAND kCommand = {kRoutine, kHelp, std::size(kHelp), kSubCommands, sizeof(SubCommand), &extensionG};
  int index;
  // A result of zero or more means the dispatcher has finished the call and its code is returned
  // as it is. Only a negative result leaves a usable index into kSubCommands.
  if (int code = ICbase_dispatch(kCommand, clientData, interp, objc, objv, &index); code >= 0) return code;
  const SubCommand &sub = kSubCommands[index];
  if (sub.needs_array && !instarrayG) return ICinstance_fail("No instance information available.\n");
  // The function behind binding also serves bind, which needs five words: command, bind, instance,
  // pin and net. The table can hold only one count per entry, so the larger one is chosen here
  // from the typed word.
  int need = sub.run == ICinstance_binding && typed(objv[1], "bind") ? 5 : sub.min_words;
  // The word count is a lower limit except for remodel, which also refuses extra words.
  if (objc < need || (sub.run == remodel && objc != 4)) {
    // Calling itself with objc 0 prints the usage; the error is then returned whatever that call
    // gives back.
    ICinstance_objfunc(clientData, interp, 0, objv);
    return TCL_ERROR;
  }
  return sub.run(clientData, interp, objc, objv);
}
