// icspice: the parameters the hierarchical reader filed (mparameters) and
// those flattening resolved per instance path (parameters), as
// {key name value} triples.
#include <cstring>
#include <string>

#include "quaddle.h"
#include "spice.h"
#include "verilog.h"
#include "yhash.h"
#include "ymessage.h"

namespace {

// Adds one triple per entry of list, or just the entries whose name equals only when that is
// given. A null list adds nothing, so an instance without parameters yields an empty result rather
// than an error.
void append(Tcl_Obj *result, const char *key, const SpiceParameterList *list, const char *only) {
  // Entries are numbered from 1 up to count, so slot 0 is not read.
  for (int i = 1; list && i <= list->count; ++i) {
    if (only && strcmp(list->entries[i].name, only)) continue;
    Tcl_Obj *triple[3] = {Tcl_NewStringObj(key, -1), Tcl_NewStringObj(list->entries[i].name, -1),
                          Tcl_NewStringObj(list->entries[i].value, -1)};
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewListObj(3, triple));
  }
}

}  // namespace

int spice_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const char *const kRoutine = "icspice";
  if (objc < 2 || ICbase_help(objc, objv)) {
    Ymessage_print(YMSG_ERROR, kRoutine, "Wrong # of args!");
    Ymessage_print(YMSG_ERROR, nullptr,
                   "icspice parameters : returns any defined parameters for the flattened spice netlist.");
    Ymessage_print(YMSG_ERROR, nullptr,
                   "icspice parameters <instance> : returns any defined parameters for a given instance.");
    Ymessage_print(YMSG_ERROR, nullptr,
                   "icspice parameters <instance> <variable> : returns and defined parameters for a given instance "
                   "parameter variable.");
    return TCL_ERROR;
  }
  const char *option = Tcl_GetString(objv[1]);
  YHASH *table;
  // Four leading characters decide, so both para and parameters pick the flattened table.
  if (!strncmp(option, "para", 4)) {
    table = parameter_instsG;
  } else if (!strncmp(option, "mpar", 4)) {
    table = parameter_modelsG;
  } else {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown option to icspice:%s\n", option);
    return TCL_ERROR;
  }
  Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
  // The list becomes the result while still empty, so a missing table returns an empty list with
  // TCL_OK. Later triples go into this same object, which must stay unshared for Tcl to accept the
  // appends.
  Tcl_SetObjResult(interp, result);
  if (!table) return TCL_OK;
  if (objc == 2) {
    void *key = nullptr;
    for (void *data = Yhash_enumeratek(table, &key, 1); data; data = Yhash_enumeratek(table, &key, 0))
      append(result, static_cast<const char *>(key), static_cast<const SpiceParameterList *>(data), nullptr);
    return TCL_OK;
  }
  std::string key = Tcl_GetString(objv[2]);
  auto *list = static_cast<const SpiceParameterList *>(Yhash_find(table, key.c_str()));
  // A braced name that missed the first lookup is retried in its adjusted form. key takes its own
  // copy before buffer goes out of scope, because append still needs it for the triples.
  if (!list && key[0] == '{') {
    std::string buffer(key.size() + 1, '\0');
    key = ICbase_adjust_tcl_name(key.c_str(), buffer.data());
    list = static_cast<const SpiceParameterList *>(Yhash_find(table, key.c_str()));
  }
  append(result, key.c_str(), list, objc > 3 ? Tcl_GetString(objv[3]) : nullptr);
  return TCL_OK;
}
