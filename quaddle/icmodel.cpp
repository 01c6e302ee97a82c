// The model command: dispatch, help, the services its subcommands share and
// the subcommands over whole models (existence, creation and removal, names
// and versions, types, flags, classes, orientations, sizes, model instances).
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

#include "icmodel.h"
#include "legalise.h"
#include "rules.h"
#include "structure.h"
#include "ybuster.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// The slots of the command, filled by the program through the registration
// calls and kept for the life of the process.
Tcl_ObjCmdProc *extensionG = nullptr;
// Set by the extend_function subcommand and called through ICmodel_call_extend. It is separate
// from extensionG, which goes to the dispatcher.
Tcl_ObjCmdProc *extendG = nullptr;
// Last number used for a generated model name. It only grows, so a number is not tried again after
// its model is freed.
int created_modelsG = 0;

// Bits that qualify a base type. They are masked off wherever the base type alone is tested, as in
// get and rowbased.
constexpr int kModifiers = YMODEL_GROUP | YMODEL_VIRTUAL;

// ---- Model types ----
struct TypeWord {
  const char *word;
  int type_match;  // characters compared in `type`, 0 the whole word
  int get_match;   // the same in `get`, -1 not accepted
  // ORed into the type mask when the word matches, and tested again when names are printed.
  int bit;
  // The name written in answers. It can differ from the word: FEED is printed as FEEDCELL.
  const char *printed;
};
// The prefix lengths must keep the words apart: SOFTCELL and SOFTCOVERCELL need six characters,
// because SOFTCE and SOFTCO differ only in the last. When a type is printed, names come out in
// this order.
constexpr TypeWord kTypes[] = {
    {"ANTENNA", 0, 0, YMODEL_ANTENNA, "ANTENNA"},
    {"COREMACRO", 0, -1, YMODEL_COREMACRO, "COREMACRO"},
    {"COVERCELL", 5, 5, YMODEL_COVERCELL, "COVERCELL"},
    {"FEED", 4, 4, YMODEL_FEED, "FEEDCELL"},
    {"FPGA", 0, 0, YMODEL_FPGA, "FPGA"},
    {"GROUP", 0, -1, YMODEL_GROUP, "GROUP"},
    {"HARDCELL", 4, 4, YMODEL_HARDCELL, "HARDCELL"},
    {"NMOS", 0, 0, YMODEL_NMOS, "NMOS"},
    {"PMOS", 0, 0, YMODEL_PMOS, "PMOS"},
    {"PAD", 0, 0, YMODEL_PAD, "PAD"},
    {"PORT", 0, 0, YMODEL_PORT, "PORT"},
    {"SOFTCELL", 6, 6, YMODEL_SOFTCELL, "SOFTCELL"},
    {"SOFTCOVERCELL", 6, 6, YMODEL_SOFTCOVERCELL, "SOFTCOVERCELL"},
    {"SPACER", 0, 0, YMODEL_SPACER, "SPACER"},
    {"STANDARD", 0, 0, YMODEL_STANDARD, "STANDARD"},
    {"VIRTUAL", 0, -1, YMODEL_VIRTUAL, "VIRTUAL"},
};

// The bit a word selects under one match rule, 0 for none.
int type_bit(const char *word, bool for_get) {
  // The first row that matches wins. With a prefix of 4, both FEED and FEEDCELL select the feed
  // bit. COREMACRO, GROUP and VIRTUAL are skipped for `get`, where they yield 0.
  for (const TypeWord &t : kTypes) {
    int n = for_get ? t.get_match : t.type_match;
    if (n < 0) continue;
    if (n == 0 ? !strcmp(word, t.word) : !strncmp(word, t.word, n)) return t.bit;
  }
  return 0;
}

// One name is appended for each bit set, so a pad in a group gives two elements. The list never
// stays empty, because a type with no known bit prints UNKNOWN.
void append_type_names(Tcl_Obj *list, int type) {
  bool any = false;
  for (const TypeWord &t : kTypes)
    if (type & t.bit) {
      ICmodel_append(list, t.printed);
      any = true;
    }
  if (!any) ICmodel_append(list, "UNKNOWN");
}

// ---- Alignment ----
struct AlignWord {
  // Compared with the low four bits of the model's align field.
  int code;
  const char *long_word;
  const char *short_word;
  // Number of characters of short_word that must match; "to" is enough for top, while bottom needs
  // "bot".
  int short_match;
};
// In the order they are tried.
constexpr AlignWord kAlignments[] = {
    {YALIGN_BOTTOM, "ALIGN_BOTTOM", "bottom", 3},
    {YALIGN_CENTER, "ALIGN_CENTER", "center", 3},
    {YALIGN_OFFSET, "ALIGN_OFFSET", "offset", 3},
    {YALIGN_SUPPLY, "ALIGN_SUPPLY_PINS", "supply_pins", 3},
    {YALIGN_TOP, "ALIGN_TOP", "top", 2},
    {0, "ALIGN_DEFAULT", "default", 2},
};
// A code without a row reads as the default, so the caller gets a word for any stored value.
const char *alignment_name(int code) {
  for (const AlignWord &a : kAlignments)
    if (a.code == code) return a.long_word;
  return "ALIGN_DEFAULT";
}

// ---- Small helpers ----
const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }

// TCL_OK is 0, so the callers' `if (int r = not_enough(...)) return r;` leaves only on failure,
// after the message is printed. `need` counts the command's own words as well.
int not_enough(int objc, int need, const char *word) {
  if (objc >= need) return TCL_OK;
  return ICmodel_fail("Not enough arguments to the %s subcommand.\n", word);
}

// The model of objv[2], reported when missing.
YMODEL *model_arg(int objc, Tcl_Obj *const objv[]) { return ICmodel_find_objmodel(objc, objv, 2, 1); }

void set_boolean(Tcl_Interp *interp, bool value) {
  Tcl_SetBooleanObj(ICbase_result(interp), value);
}


// Reads an optional boolean in objv[3] into *value; TCL_OK when there was
// none or it converted.
int optional_boolean(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int *value, bool *given) {
  *given = objc > 3;
  // Without a fourth word *value is left unset, so callers must look at *given before using it.
  return *given ? Tcl_GetBooleanFromObj(interp, objv[3], value) : TCL_OK;
}

// ---- Subcommands over whole models ----

int alignment(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return ICmodel_fail("Not enough arguments to the alignment subcommand.\n");
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  if (objc > 3) {
    const char *word = text(objv[3]);
    const AlignWord *found = nullptr;
    // Long words are compared over 8 characters: ALIGN_ takes six of them and the next two tell
    // the rows apart, as in ALIGN_BO and ALIGN_CE.
    for (const AlignWord &a : kAlignments)
      if (!Ystrnicmp(word, a.long_word, 8) || !Ystrnicmp(word, a.short_word, a.short_match)) {
        found = &a;
        break;
      }
    if (!found) return ICmodel_fail("unknown alignment:%s\n", word);
    // The alignment call takes only a code, so the model it applies to has to be set up first.
    Ystructure_model_setup(model, model, nullptr, nullptr);
    Ystructure_model_alignment(found->code);
  }
  // Only the low four bits hold the alignment; the partition and synthesised flags are kept in the
  // same field.
  Tcl_SetStringObj(ICbase_result(interp), alignment_name(model->align & 0xf), -1);
  return TCL_OK;
}

int class_sub(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (int r = not_enough(objc, 3, "class")) return r;
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  if (objc > 3) {
    // All words are converted before the old set is released, so one bad number leaves the model's
    // classes as they were.
    std::vector<int> classes;
    for (int i = 3; i < objc; i++) {
      int n;
      if (Tcl_GetIntFromObj(interp, objv[i], &n) != TCL_OK) return TCL_ERROR;
      classes.push_back(n);
    }
    ICBUILDER_CALL call;
    // The old set is dropped and the pointer cleared before the builder starts, so the new list
    // replaces the old classes instead of adding to them and no stale pointer remains.
    Ystructure_free_legal(model->legal);
    model->legal = nullptr;
    Ystructure_model_setup(model, model, nullptr, nullptr);
    Ystructure_legal_init();
    // A zero is passed over, so it never reaches the builder as a class.
    for (int n : classes)
      if (n) Ystructure_legal(n);
    Ystructure_legal_end();
  }
  Tcl_Obj *result = ICbase_result(interp);
  ICmodel_append(result, "CLASS");
  // A model without a class set is reported as class 1. Otherwise the numbers from 1 up to the
  // largest class in use are tested one by one, which gives an ascending list.
  if (!model->legal) {
    ICmodel_append(result, Tcl_NewIntObj(1));
  } else {
    int max = Ystructure_max_class(0);
    for (int n = 1; n <= max; n++)
      if (Ystructure_classset_has(model->legal, n)) ICmodel_append(result, Tcl_NewIntObj(n));
  }
  return TCL_OK;
}

int create(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // Two words ask for a generated name and four give name and version. A name without a version is
  // refused.
  if (objc != 2 && objc != 4)
    return ICmodel_fail("Wrong number of arguments to the create subcommand.\n");
  std::string name, version = "v1";
  if (objc == 2) {
    // Counts on until the name is free: with the counter at 0 and _icadded_model1 already taken,
    // the second round yields _icadded_model2. The version stays "v1".
    do name = "_icadded_model" + std::to_string(++created_modelsG);
    while (Ystructure_model_find(name.c_str()));
  } else {
    name = text(objv[2]);
    version = text(objv[3]);
    if (Ystructure_model_find(name.c_str())) return ICmodel_fail("Model already exists:%s\n", name.c_str());
  }
  // Lives to the end of the function, so it covers the whole build as well as the result.
  ICBUILDER_CALL call;
  // The builder calls nest: the boundary lies inside the version and the version inside the model,
  // and they are closed in reverse order.
  Ystructure_add_model(name.c_str(), YMODEL_STANDARD, 1);
  Ystructure_version_init(version.c_str());
  Ystructure_boundary_init();
  // The new model starts with a 100 by 100 square with its lower-left corner at the origin.
  Ystructure_add_pt(0, 0);
  Ystructure_add_pt(0, 100);
  Ystructure_add_pt(100, 100);
  Ystructure_add_pt(100, 0);
  Ystructure_boundary_end();
  Ystructure_version_end();
  Ystructure_end_model();
  Tcl_Obj *result = ICbase_result(interp);
  ICmodel_append(result, name.c_str());
  ICmodel_append(result, version.c_str());
  return TCL_OK;
}

// A flag of the model read, or set from a boolean in objv[3]: setting
// clears `mask` in the field and then sets `bits` when on.
int model_flag(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], const char *word,
               unsigned char YMODEL::*field, unsigned char mask, unsigned char bits) {
  if (int r = not_enough(objc, 3, word)) return r;
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  // Holds a value only when `given` is true; the line that stores the flag depends on that.
  int on;
  bool given;
  if (optional_boolean(interp, objc, objv, &on, &given) != TCL_OK) return TCL_ERROR;
  // Bits outside the mask survive. For double_height, with mask 0xf0 and bits 0x10, a height byte
  // of 0x32 becomes 0x12 when switched on and 0x02 when switched off.
  if (given) model->*field = static_cast<unsigned char>((model->*field & ~mask) | (on ? bits : 0));
  // A set bit anywhere in the mask reads as true, so a high nibble of 2 counts as double height
  // just as 1 does. The answer comes from the field after the change.
  set_boolean(interp, (model->*field & mask) != 0);
  return TCL_OK;
}

// The double-height field is the high nibble of the height byte.
int double_height(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return model_flag(interp, objc, objv, "double_height", &YMODEL::height, 0xf0, 0x10);
}

int end(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return ICmodel_fail("Wrong number of arguments to the end subcommand.\n");
  // Looked up without a report, because the next line prints its own message and a second one
  // would repeat it.
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 0);
  if (!model) return ICmodel_fail("Model:%s not found.\n", text(objv[2]));
  ICBUILDER_CALL call;
  // Each version is made current and closed in turn; the model is ended once, after the last of
  // them.
  for (int i = 0; i < model->numversions; i++) {
    Ystructure_model_setup(model, Ystructure_version(model, i), nullptr, nullptr);
    Ystructure_version_end();
  }
  Ystructure_end_model();
  return TCL_OK;
}

int exists(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return ICmodel_fail("Wrong number of arguments to the exists subcommand.\n");
  // This subcommand also runs when no models are loaded, so the tree is tested before the lookup.
  // A missing model is an answer here, not an error.
  set_boolean(interp, model_treeG && ICmodel_find_objmodel(objc, objv, 2, 0));
  return TCL_OK;
}

int extend_function(ClientData clientData, Tcl_Interp *, int, Tcl_Obj *const[]) {
  // The function to call arrives in the client data. Nothing else of the command is used, hence
  // the unnamed words.
  return ICbase_register_slot(clientData, &extendG);
}
int register_extension(ClientData clientData, Tcl_Interp *, int, Tcl_Obj *const[]) {
  return ICbase_register_slot(clientData, &extensionG);
}

int free_sub(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (int r = not_enough(objc, 3, "free")) return r;
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  // An instance of any version of the model keeps it, and so does a model
  // instance inside another model: freeing would leave either pointing at
  // released records.
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (inst && inst->model && inst->model->name == model->name)
      return ICmodel_fail("Instance:%s uses model:%s.  Cannot free.\n", inst->name, model->name);
  }
  // The tree yields one record per model, so the versions of each are walked inside. Instances
  // that are still unresolved do not block the removal.
  for (void *d = Yrbtree_enumerate(model_treeG, 1); d; d = Yrbtree_enumerate(model_treeG, 0)) {
    YMODEL *other = static_cast<YMODEL *>(d);
    for (int v = 0; v < other->numversions; v++)
      for (YMINST *mi = Ystructure_version(other, v)->minsts; mi; mi = mi->next)
        if (!mi->unresolved && mi->model && mi->model->name == model->name)
          return ICmodel_fail("Instance:%s uses model:%s.  Cannot free.\n", mi->name, model->name);
  }
  // Pin objects that refer to this model's pins are dropped while the pin lists still exist,
  // because the test finds a pin by walking those lists. After the free below, such an object
  // would point at released memory.
  ICmodel_forget_pin_objects(interp, [model](const YMPIN *pin) {
    for (int v = 0; v < model->numversions; v++)
      for (const YMPIN *p = Ystructure_version(model, v)->pins; p; p = p->next)
        if (p == pin) return true;
    return false;
  });
  Ystructure_free_model(model);
  return TCL_OK;
}

int get(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // All bits set means no filter, so a plain `get` lists models of every base type.
  int mask = ~0;
  for (int i = 2; i < objc; i++) {
    const char *word = text(objv[i]);
    // An unknown option is reported and skipped, and the command still returns its list.
    if (strcmp(word, "-type") != 0) {
      Ymessage_print2(YMSG_ERROR, "icmodel", "Unknown option:%s\n", word);
      continue;
    }
    if (i + 1 >= objc)
      return ICmodel_fail("Missing type list for -type switch in command %s get.\n", "icmodel");
    int n;
    Tcl_Obj **words;
    if (Tcl_ListObjGetElements(nullptr, objv[++i], &n, &words) != TCL_OK)
      return ICmodel_fail("trouble splitting list of model types.\n");
    // Each -type starts a fresh mask, so the last one counts. Words that are not known add 0, and
    // a list made only of those selects no model.
    mask = 0;
    for (int k = 0; k < n; k++) mask |= type_bit(text(words[k]), true);
  }
  Tcl_Obj *result = ICbase_result(interp);
  for (void *d = Yrbtree_enumerate(model_treeG, 1); d; d = Yrbtree_enumerate(model_treeG, 0)) {
    YMODEL *m = static_cast<YMODEL *>(d);
    // The modifiers are removed before the test, so a model is chosen by its base type only. One
    // with no base type bit is not listed, even without a filter.
    if (m->type & ~kModifiers & mask) ICmodel_append(result, m->name);
  }
  return TCL_OK;
}

// Width (axis 0) or height (axis 1) of the model's bounding box.
int size(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int axis, const char *word) {
  if (int r = not_enough(objc, 3, word)) return r;
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  double extent = 0;
  // A model without boundary points has size 0 instead of asking for bounds that do not exist.
  if (model->boundary && model->boundary->count > 0) {
    double l, b, r, t;
    Ystructure_model_bound(model, &l, &b, &r, &t);
    extent = axis == 0 ? r - l : t - b;
  }
  // The fraction is cut off before either form is built, so an extent of 12.9 is reported from 12.
  long whole = static_cast<long>(extent);
  // A further word of any kind, such as -raw, gives the plain integer; otherwise the value is
  // returned as a coordinate.
  Tcl_SetObjResult(interp, objc > 3 ? Tcl_NewLongObj(whole) : Tcl_NewCoordinateObj(static_cast<double>(whole)));
  return TCL_OK;
}
int height(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return size(interp, objc, objv, 1, "height");
}
int width(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return size(interp, objc, objv, 0, "width");
}

int instances(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (int r = not_enough(objc, 3, "instances")) return r;
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  bool placed = false, init = false, nets = false;
  for (int i = 3; i < objc; i++) {
    // Options are recognised by four characters and unknown ones are ignored. Their order does not
    // matter, as the parts are appended in a fixed order: name, model, placement, nets.
    const char *w = text(objv[i]);
    if (!strncmp(w, "-pla", 4)) placed = true;
    else if (!strncmp(w, "-ini", 4)) init = true;
    else if (!strncmp(w, "-net", 4)) nets = true;
  }
  Tcl_Obj *result = ICbase_result(interp);
  for (YMINST *mi = model->minsts; mi; mi = mi->next) {
    Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
    ICmodel_append(item, mi->name ? mi->name : "");
    // An unresolved instance has just the name of its model, while a resolved one takes it from
    // the model record.
    ICmodel_append(item, mi->unresolved ? mi->model_name : mi->model ? mi->model->name : "");
    // Done before the placement is read, because that part looks at mi->fixcons.
    if (init && !mi->unresolved) FHfixcons_fix_model_init(model, mi);
    if (placed) {
      Tcl_Obj *place = Tcl_NewListObj(0, nullptr);
      ICmodel_append(place, Tcl_NewCoordinateObj(mi->x));
      ICmodel_append(place, Tcl_NewCoordinateObj(mi->y));
      // Without a fixcons record the orientation is given as 0.
      ICmodel_append(place, Tcl_NewIntObj(mi->fixcons ? mi->fixcons->orient : 0));
      ICmodel_append(item, place);
    }
    if (nets) {
      Tcl_Obj *pairs = Tcl_NewListObj(0, nullptr);
      for (YMBIND *b = mi->bindings; b; b = b->next) {
        // A binding that has no pin record yet is shown by the pin name it was made with.
        const char *pin = b->mpin ? b->mpin->name : b->pin_name;
        // Pins with this flag are reported as hierarchical and left out, so the list may be
        // shorter than the instance's bindings.
        if (b->mpin && (b->mpin->flags & 0x2)) {
          Ymessage_print2(YMSG_WARNING, "icmodel", "hierarchical binding: %s\n", pin ? pin : "");
          continue;
        }
        Tcl_Obj *pair = Tcl_NewListObj(0, nullptr);
        ICmodel_append(pair, pin ? pin : "");
        // An unbound pin keeps its pair, with an empty net name.
        ICmodel_append(pair, b->mnet ? b->mnet->name : "");
        ICmodel_append(pairs, pair);
      }
      ICmodel_append(item, pairs);
    }
    ICmodel_append(result, item);
  }
  return TCL_OK;
}

int number(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  // Runs without loaded models too, and then answers 0 instead of asking a tree that is not there.
  Tcl_SetObjResult(interp, Tcl_NewLongObj(model_treeG ? Yrbtree_size(model_treeG) : 0));
  return TCL_OK;
}

int orient(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (int r = not_enough(objc, 3, "orient")) return r;
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  if (objc > 3) {
    int n;
    Tcl_Obj **words;
    if (Tcl_ListObjGetElements(nullptr, objv[3], &n, &words) != TCL_OK)
      return ICmodel_fail("trouble splitting list of orientations.\n");
    // Every word must convert before the old flags are cleared, so a word that is not an integer
    // changes nothing.
    std::vector<int> codes;
    for (int k = 0; k < n; k++) {
      int o;
      if (Tcl_GetIntFromObj(interp, words[k], &o) != TCL_OK) return TCL_ERROR;
      codes.push_back(o);
    }
    // The list replaces the old orientations. {0 2 9} sets 0 and 2, prints a message for 9 and
    // returns "0 2" with TCL_OK. An empty list clears all eight.
    for (int o = 0; o < 8; o++) model->orient[o] = 0;
    for (int o : codes) {
      if (o < 0 || o > 7)
        Ymessage_print2(YMSG_ERROR, "icmodel", "invalid zorvex orientation : %d\n", o);
      else
        model->orient[o] = 1;
    }
  }
  Tcl_Obj *result = ICbase_result(interp);
  for (int o = 0; o < 8; o++)
    if (model->orient[o]) ICmodel_append(result, Tcl_NewIntObj(o));
  return TCL_OK;
}

int rename(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4) return ICmodel_fail("Wrong number of arguments rename subcommand.\n");
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  const char *name = text(objv[3]);
  // Renaming to the same name does nothing, which avoids taking the model out of the tree and back
  // for no change.
  if (strcmp(model->name, name) != 0) {
    // The tree finds models by name, so the model must leave it under the old name and return
    // under the new one. Changing the name in place would leave it where a search no longer looks.
    Yrbtree_deleteItem(model_treeG, model, nullptr);
    char *old = model->name;
    char *copy = Ystrclone(name);
    // Each version gets the same string, not a copy of its own, because free_sub compares names by
    // address.
    for (int i = 0; i < model->numversions; i++) Ystructure_version(model, i)->name = copy;
    model->name = copy;
    // Released only now, when neither the model nor a version points at it any more.
    Ymalloc_free(old);
    Yrbtree_insert(model_treeG, model);
  }
  return TCL_OK;
}

int required(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (int r = not_enough(objc, 3, "required")) return r;
  // Works on the name alone and looks up no model, so a name can be marked as required without a
  // model of that name.
  const char *name = text(objv[2]);
  int on;
  bool given;
  if (optional_boolean(interp, objc, objv, &on, &given) != TCL_OK) return TCL_ERROR;
  if (given) Ystructure_model_required(name, on);
  // The hash stores the flag itself in the pointer value, so it is converted back to an integer
  // and not dereferenced. Without the table the answer is false.
  intptr_t value = ICmodel_requiredG ? reinterpret_cast<intptr_t>(Yhash_find(ICmodel_requiredG, name)) : 0;
  set_boolean(interp, value > 0);
  return TCL_OK;
}

int routing_partition(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (int r = not_enough(objc, 3, "routing_partition")) return r;
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  if (objc > 3) {
    if (!strcmp(text(objv[3]), "unset")) {
      // Only the flag is cleared. The stored distance stays in the record but is not reported
      // while the flag is off.
      model->align &= static_cast<unsigned char>(~YMODEL_PARTITION);
    } else {
      double value;
      if (Tcl_GetCoordinateFromObj(interp, objv[3], &value) != TCL_OK) return TCL_ERROR;
      // The value is stored after it has converted, and the flag then marks it as valid. The read
      // below tests the flag and not the value, so a partition of 0 is still reported.
      model->partition = value;
      model->align |= YMODEL_PARTITION;
    }
  }
  if (model->align & YMODEL_PARTITION) Tcl_SetObjResult(interp, Tcl_NewCoordinateObj(model->partition));
  return TCL_OK;
}

int rowbased(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (int r = not_enough(objc, 3, "rowbased")) return r;
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  // Depends on the numeric order of the YMODEL_ constants: base types up to YMODEL_FPGA are row
  // based. The modifiers must be masked off first, or a grouped standard cell could compare as
  // larger.
  set_boolean(interp, (model->type & ~kModifiers) <= YMODEL_FPGA);
  return TCL_OK;
}

int synthesized(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // Mask and value are the same bits, so the flag is simply set or cleared and the rest of the
  // align field is kept.
  return model_flag(interp, objc, objv, "synthesized", &YMODEL::align, YMODEL_SYNTHESISED,
                    YMODEL_SYNTHESISED);
}

int type(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (int r = not_enough(objc, 3, "type")) return r;
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  if (objc > 3) {
    // The words are combined, so "PAD GROUP" stores both bits. An unknown word returns before the
    // model is touched.
    int mask = 0;
    for (int i = 3; i < objc; i++) {
      int bit = type_bit(text(objv[i]), false);
      if (!bit) return ICmodel_fail("unknown model type:%s\n", text(objv[i]));
      mask |= bit;
    }
    // Each word can be valid while the combination is not, so the finished mask is checked once
    // more before it is stored.
    if (Ystructure_invalid_model_type(mask))
      return ICmodel_fail("invalid model definitions for model:%s\n", model->name);
    // The type is kept in each version record as well, and they must agree whichever version is
    // active.
    for (int i = 0; i < model->numversions; i++) Ystructure_version(model, i)->type = mask;
    model->type = mask;
  }
  append_type_names(ICbase_result(interp), model->type);
  return TCL_OK;
}

int types(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  Tcl_Obj *result = ICbase_result(interp);
  // Lists the words that `type` takes as input, so FEED appears here where the type answer says
  // FEEDCELL.
  for (const TypeWord &t : kTypes) ICmodel_append(result, t.word);
  return TCL_OK;
}

int version(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (int r = not_enough(objc, 3, "version")) return r;
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  // The version name kept in the model record itself, empty when there is none.
  Tcl_SetStringObj(ICbase_result(interp), model->version_name ? model->version_name : "", -1);
  return TCL_OK;
}

int versions(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (int r = not_enough(objc, 3, "versions")) return r;
  YMODEL *model = model_arg(objc, objv);
  if (!model) return TCL_ERROR;
  Tcl_Obj *result = ICbase_result(interp);
  for (int i = 0; i < model->numversions; i++) {
    const char *v = Ystructure_version(model, i)->version_name;
    // A version without a name still gets an element, so the position in the list stays equal to
    // the version index.
    ICmodel_append(result, v ? v : "");
  }
  return TCL_OK;
}

// ---- The subcommand table ----
struct SubCommand {
  // Must stay the first member: the dispatcher is given the table's address and sizeof(SubCommand)
  // but no offset for the word.
  const char *word;
  ICMODEL_SUBCMD run;
  // Tested by ICmodel_objfunc before the call, so subcommands with true may use model_treeG
  // without a test, while those with false must cope with its absence.
  bool needs_models;
};
// The index found by the dispatcher selects the row here. The null row ends the search and must
// stay last. port_option is a second spelling that runs the same function as portoption.
const SubCommand kSubCommands[] = {
    {"alignment", alignment, true},
    {"bbox", ICmodel_bbox, true},
    {"boundary", ICmodel_boundary, true},
    {"class", class_sub, true},
    {"composite_array", ICmodel_composite_array, true},
    {"create", create, true},
    {"delay", ICmodel_delay, true},
    {"delays", ICmodel_delays, true},
    {"delete", ICmodel_delete, true},
    {"diffusion_area", ICmodel_diffusion_area, true},
    {"double_height", double_height, true},
    {"end", end, true},
    {"exists", exists, false},
    {"extend_function", extend_function, false},
    {"free", free_sub, true},
    {"gate_area", ICmodel_gate_area, true},
    {"get", get, true},
    {"height", height, true},
    {"instances", instances, true},
    {"keepout", ICmodel_keepout, true},
    {"keepouts", ICmodel_keepouts, true},
    {"layers", ICmodel_layers, true},
    {"number", number, false},
    {"orient", orient, true},
    {"pdiffusion_area", ICmodel_pdiffusion_area, true},
    {"pgate_area", ICmodel_pgate_area, true},
    {"pin", ICmodel_pin, true},
    {"pinattribute", ICmodel_pinattribute, true},
    {"pin_exists", ICmodel_pin_exists, true},
    {"pinnames", ICmodel_pinnames, true},
    {"pins", ICmodel_pins, true},
    {"pintype", ICmodel_pintype, true},
    {"pobject", ICmodel_pobject, true},
    {"portoption", ICmodel_portoption, true},
    {"port_option", ICmodel_portoption, true},
    {"ports", ICmodel_ports, true},
    {"register_extension", register_extension, false},
    {"rename", rename, true},
    {"rename_pin", ICmodel_rename_pin, true},
    {"required", required, true},
    {"routing_partition", routing_partition, true},
    {"rowbased", rowbased, true},
    {"sboundary", ICmodel_sboundary, true},
    {"softpin", ICmodel_softpin, true},
    {"synthesized", synthesized, true},
    {"type", type, true},
    {"types", types, false},
    {"version", version, true},
    {"versions", versions, true},
    {"width", width, true},
    {nullptr, nullptr, false},
};

// Usage lines begin in the first column, their descriptions with blanks.
const char *const kHelp[] = {
    "Basic icmodel commands:",
    "icmodel bbox <model_name>",
    "        Returns the bounding box of the model",
    "icmodel boundary <model_name> [-foreign]",
    "        Returns the boundary of the model",
    "icmodel boundary <model_name> {point list}",
    "        Create/overwrite model boundary",
    "icmodel class <model_name>",
    "        Returns the model class",
    "icmodel class <model_name> classes",
    "        Sets the model class",
    "icmodel create [<model_name> <version_name>]",
    "        Create a new model. If name not given, unique name will be made",
    "icmodel delay <model_name> <delay_arc>",
    "        Returns the delay info for a delay arc",
    "        For example: icmodel delay AND3 {A Z}",
    "icmodel delay <model_name> <delay_arc> <table> value <row> <col> <value>",
    "        Changes the value of the given table",
    "        For example: icmodel delay AND2 {B Z} RISETIME value 1 1 0.14",
    "icmodel delays <model_name>",
    "        Returns the delays arcs for a model",
    "icmodel delete port <model_name> <pin> <port>",
    "        Delete a specified port",
    "icmodel delete pin <model_name> <pin>",
    "        Delete a pin and its ports",
    "icmodel delete keepout <model_name> <layer> {x1 y1 x2 y2...}",
    "icmodel diffusion_area <model_name> <pin> [value]",
    "        Set/returns the diffusion area of a pin.",
    "icmodel double_height <model_name> [on|off]",
    "        Set/returns the double height attribute for a model",
    "icmodel end <model_name>",
    "        End adding data to model.",
    "icmodel exists <model_name>",
    "        Returns whether model exists.",
    "icmodel free <model_name>",
    "        Deletes model and frees data.",
    "icmodel gate_area <model_name> <pin> [value]",
    "        Set/returns the gate area of a pin.",
    "icmodel get",
    "        Returns a list of all the models",
    "icmodel height <model_name> [-raw]",
    "        Returns the height of the model (bounding box)",
    "icmodel instances <model_name> [-placed]",
    "        Returns the model instances of a model.  If the placed option is given, then current "
    "placement of the instance is supplied as well.",
    "icmodel keepout type <model_name> <layer> {x1 y1 x2 y2...}",
    "        Returns the type of keepouts for the model",
    "icmodel keepout type <model_name> <layer> {x1 y1 x2 y2...} {WIRE|KEEPOUT}",
    "        Set the keepout type for the model for the model",
    "icmodel keepouts <model_name> [-layers {layers}]",
    "        Returns the keepouts of the model.  Optional -layers switch allows restriction to a "
    "list of layers.",
    "icmodel number",
    "        Returns the number of models",
    "icmodel orient <model_name> [{orient_list}]",
    "        Returns/sets the valid orientations of a model",
    "icmodel pin <model_name> <pin>",
    "        Returns information about a single pin",
    "icmodel pin <model_name> <pin> rename <new_pin_name>",
    "icmodel pin <model_name> {<pin> <port>} rename <new_pin_name>",
    "        Rename a pin with the new pin name.  The second form is useful when there is more "
    "than one pin with the same name.",
    "icmodel pin <model_name> <pin> type <pin_type>",
    "        Change the pin type of a given pin.",
    "icmodel pin <model_name> <pin> ports",
    "        Returns the ports of a pin.",
    "icmodel pinattribute <model_name> <pin> [<attribute>] [on | off]",
    "        Returns/sets pin attribute of a model pin where attribute is one of HIGHWAY, FREEWAY, "
    "ALTERNATIVE, LOGICALPINONLY, or ABUT",
    "icmodel pin_exists <model_name> <pin>",
    "        Returns true if model pin exists.",
    "icmodel pinnames <model_name>",
    "        Returns the names of the pins of a model.",
    "icmodel pins <model_name> [-offset {x y}] | [-foreign]",
    "        Returns the pins of the model",
    "icmodel pintype <model_name> <pin>",
    "        Returns the type of model pin",
    "icmodel pobject create <model_name> <pin> <port_name>",
    "        Returns an object that specifically refers to the model pin with the given port "
    "name.   This is useful when multiple pins with the same name exist but each has a different "
    "set of ports.  Since this requirement is necessary for routing the design, this command is "
    "useful to differentiate pins (which are must connects) in the design.  Returns a new command "
    "in the form of icmodel# which is associated with the model pin.",
    "icmodel# pobject free",
    "        Free a pin object command.",
    "icmodel pdiffusion_area <model_name> <pin> <port> [value]",
    "        Set/returns the gate area of a port of a pin.",
    "icmodel pgate_area <model_name> <pin> <port> [value]",
    "icmodel portoption <model_name> <pin_name> <port_name>",
    "        Return/sets the ports options",
    "        Available options:",
    "          -conductor [true|false]",
    "          -layer [layerid]",
    "          -optional [true|false]",
    "          -unequiv [true|false]",
    "icmodel rename <model_name> <new_model_name>",
    "        rename a model",
    "icmodel rename_pin <model_name> <pinName> <newPinName",
    "        rename a model model pin",
    "icmodel required <model_name> [true|false]",
    "        Sets/returns the user required flag of a model",
    "        A user required model is equivalent to a used model",
    "icmodel rowbased <model_name>",
    "        Returns true if model is a row-based type or standard cell",
    "icmodel sboundary <model_name>",
    "        Returns the shared boundary of the model",
    "icmodel sboundary <model_name> {point list}",
    "        Create/overwrite shared model boundary",
    "icmodel softpin <model_name> <pin>",
    "        Returns information about a soft pin",
    "icmodel synthesized <model_name>",
    "        Returns information about whether model has been synthesized.",
    "icmodel synthesized <model_name> [off|on]",
    "        Sets the synthesized flag of a model.",
    "icmodel type <model_name>",
    "        Returns the model type",
    "icmodel type <model_name> model_type",
    "        Set the model's type to model_type",
    "icmodel types",
    "        returns set of valid model types",
    "icmodel versions <model_name>",
    "        Returns the model version names",
    "icmodel version <model_name>",
    "        Returns the active model version name",
    "icmodel width <model_name> [-raw]",
    "        Returns the model width (bounding box)",
};

}  // namespace

// ---- Services shared by the model command's files ----

int ICmodel_fail(const char *format, ...) {
  // Returns TCL_ERROR in every case, so callers can report and leave in one return statement. The
  // arguments must fit the format, since they are passed on as a va_list.
  va_list args;
  va_start(args, format);
  ICbase_verror("icmodel", format, args);
  va_end(args);
  return TCL_ERROR;
}

void ICmodel_call_extend(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // Does nothing until a function has been registered. Its return code is dropped, so it cannot
  // make the calling subcommand fail.
  if (extendG) extendG(clientData, interp, objc, objv);
}

ICOFFSET ICmodel_offset(YMODEL *model) {
  ICOFFSET offset;
  ICbase_calc_model_offset(model, &offset.x, &offset.y);
  return offset;
}

int ICmodel_offset_option(YMODEL *model, const char *word, ICOFFSET *offset) {
  // Returns 1 when the word was an offset option and 0 when the caller should try it as something
  // else. This form discards what was gathered so far, so the order of the words matters.
  if (!strncmp(word, "-noo", 4)) {
    *offset = {0.0, 0.0};
    return 1;
  }
  // Shifts the offset already held: with 10 in x and a foreign origin at 4 it becomes 6. After a
  // word that zeroed the offset it would be -4.
  if (!strncmp(word, "-for", 4)) {
    offset->x -= model->foreign_x;
    offset->y -= model->foreign_y;
    return 1;
  }
  return 0;
}

int ICmodel_layer_arg(Tcl_Interp *interp, Tcl_Obj *word, int *layer, const char *unknown) {
  const char *name = Tcl_GetString(word);
  // A layer name is tried first, so a layer whose name looks like a number is found by name. Only
  // then is the word read as a layer number.
  int id = _Yreadpar_layer2id(name, 0);
  if (id > 0) {
    *layer = id;
    return TCL_OK;
  }
  int n;
  // With `unknown` the caller supplies the message, a format taking the word as its one string,
  // and Tcl's own message is suppressed. Without it, Tcl's conversion error stays in the
  // interpreter.
  if (unknown) {
    if (Tcl_GetIntFromObj(nullptr, word, &n) != TCL_OK) return ICmodel_fail(unknown, name);
  } else if (Tcl_GetIntFromObj(interp, word, &n) != TCL_OK) {
    return TCL_ERROR;
  }
  int layers = Yreadpar_numlayers();
  // Valid numbers run from 1 to the layer count. *layer is written only on success.
  if (n < 1 || n > layers) return ICmodel_fail("layer not found:%s #layers:%d\n", name, layers);
  *layer = n;
  return TCL_OK;
}

Tcl_Obj *ICmodel_layer_obj(int layer) {
  // Gives the name where there is one and the number otherwise; ICmodel_layer_arg accepts either
  // form back.
  const char *name = layer > 0 ? _Yreadpar_id2layer(layer, 0) : nullptr;
  return name ? Tcl_NewStringObj(name, -1) : Tcl_NewIntObj(layer);
}

int ICmodel_read_points(Tcl_Interp *interp, int n, Tcl_Obj **words, ICOFFSET offset, ICPOINTS *points) {
  // Words are taken in pairs, and a single word left at the end is ignored.
  for (int i = 0; i + 1 < n; i += 2) {
    double x, y;
    if (Tcl_GetCoordinateFromObj(interp, words[i], &x) != TCL_OK ||
        Tcl_GetCoordinateFromObj(interp, words[i + 1], &y) != TCL_OK)
      return TCL_ERROR;
    // The offset is added on reading and subtracted in ICmodel_append_polygon, so with the same
    // offset a boundary comes back as it was entered.
    points->x.push_back(x + offset.x);
    points->y.push_back(y + offset.y);
  }
  // Two points are opposite corners and are expanded to a rectangle: (0,0) and (10,5) become
  // (0,0), (0,5), (10,5), (10,0). The leading 0.0 fills the unused slot of the 1-based arrays.
  if (points->count() == 2) {
    double x1 = points->x[1], y1 = points->y[1], x2 = points->x[2], y2 = points->y[2];
    points->x = {0.0, x1, x1, x2, x2};
    points->y = {0.0, y1, y2, y2, y1};
  }
  // Puts the points into the standard order in place. Unlike a doubtful port boundary in the
  // instance command, a failure here ends the command.
  if (Yvertices_reorder(points->x.data(), points->y.data(), points->count()))
    return ICmodel_fail("Problems with boundary points.\n");
  return TCL_OK;
}

void ICmodel_append(Tcl_Obj *list, Tcl_Obj *element) {
  // A null interpreter is passed, so no message is kept on failure. The list takes over the
  // element.
  Tcl_ListObjAppendElement(nullptr, list, element);
}

void ICmodel_append_polygon(Tcl_Obj *list, const double *x, const double *y, int count,
                            ICOFFSET offset, bool empty_zero) {
  // An empty polygon adds either nothing or a single 0 0 point, as the caller chooses; the offset
  // is not applied to that point.
  if (count == 0) {
    if (empty_zero) {
      ICmodel_append(list, Tcl_NewCoordinateObj(0.0));
      ICmodel_append(list, Tcl_NewCoordinateObj(0.0));
    }
    return;
  }
  auto point = [&](int i) {
    ICmodel_append(list, Tcl_NewCoordinateObj(x[i] - offset.x));
    ICmodel_append(list, Tcl_NewCoordinateObj(y[i] - offset.y));
  };
  // Four points are taken for a rectangle and shortened to corners 1 and 3, which lie opposite
  // each other in the standard order. (0,0), (0,5), (10,5), (10,0) prints as 0 0 10 5.
  if (count == 4) {
    point(1);
    point(3);
    return;
  }
  for (int i = 1; i <= count; i++) point(i);
}

YMPIN *ICmodel_first_pin(YMODEL *model, const char *name) {
  // Pin names may repeat within a model; this returns the first in list order, and later ones of
  // the same name cannot be reached through it. Pins without a name are skipped.
  for (YMPIN *p = model->pins; p; p = p->next)
    if (p->name && !strcmp(p->name, name)) return p;
  return nullptr;
}

YMODEL *ICmodel_find_objmodel(int objc, Tcl_Obj *const objv[], int index, int report) {
  // A missing word gives null without a message even when a report is asked for, so callers check
  // the word count themselves if they want one.
  if (objc <= index) return nullptr;
  const char *name = Tcl_GetString(objv[index]);
  YMODEL *model = Ystructure_model_find(name);
  // A name that still carries its Tcl braces is tried a second time in adjusted form. The buffer
  // is as long as the original name, and the string keeps room for the terminator behind it.
  if (!model && name[0] == '{') {
    std::string stripped(strlen(name), '\0');
    model = Ystructure_model_find(ICbase_adjust_tcl_name(name, stripped.data()));
  }
  // Reports the word as it was typed, not the adjusted form.
  if (!model && report)
    Ymessage_print2(YMSG_ERROR, "ICmodel_find_objmodel", "Could not find model:%s\n", name);
  return model;
}

int ICmodel_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const ICCOMMAND kCommand = {"icmodel", kHelp, std::size(kHelp), kSubCommands, sizeof(SubCommand), &extensionG};
  int index;
  // A code of 0 or more means the call is already settled and is returned as it is. Only a
  // negative code leaves a row index to run.
  if (int code = ICbase_dispatch(kCommand, clientData, interp, objc, objv, &index); code >= 0) return code;
  const SubCommand &sub = kSubCommands[index];
  // Checked in one place for every row that asks for it, before the subcommand looks at its words.
  if (sub.needs_models && !model_treeG) return ICmodel_fail("No model information available.\n");
  return sub.run(clientData, interp, objc, objv);
}
