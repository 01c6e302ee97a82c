// The router's command set: its own commands and the object commands of the
// database command library under the router's names.
#include "driver.h"
#include "legalise.h"
#include "quaddle.h"

void register_router_commands(Tcl_Interp *interp) {
  Tcl_CreateCommand(interp, "icrouter", icrouter_func, nullptr, nullptr);
  FHunlap_create_command(interp);
  static const struct {
    const char *name;
    Tcl_ObjCmdProc *handler;
  } kObjects[] = {
      {"icinstance", ICinstance_objfunc}, {"icmodel", ICmodel_objfunc},   {"icnet", ICnet_objfunc},
      {"icpad", ICpad_objfunc},           {"icpadgroup", ICpadgroup_objfunc}, {"icrow", ICrow_objfunc},
      {"icvia", ICvia_objfunc},           {"icvias", ICvia_objfunc},       {"ictools_version", ICversion_objfunc},
  };
  for (const auto &c : kObjects) Tcl_CreateObjCommand(interp, c.name, c.handler, nullptr, nullptr);
}
