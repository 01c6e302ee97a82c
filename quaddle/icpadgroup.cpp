// The pad-group command icpadgroup: builds, lists and deletes pad groups
// and sets the contiguous-groups mode of pad placement.
#include <strings.h>

#include <cstring>
#include <string>

#include "icpad.h"
#include "pads.h"
#include "structure.h"
#include "ymessage.h"

namespace {

// Keeps one pad group under construction across separate commands and answers queries on the
// groups in the pad tree. The entry point looks up the subcommand in a table, checks for pads
// where the table asks for it and runs the handler. A group is built by start, then add, then end;
// in_progressG and building_nameG carry it from one call to the next, and add and end look it up
// again by name before they touch it. Database calls made while building go through build, which
// turns an abort into a Tcl error.
constexpr const char *kRoutine = "icpadgroup";
// The group being built between start and end, by name: the group record
// may go while it is built.
bool in_progressG = false;
std::string building_nameG;

template <class... A>
int fail(const char *format, A... args) {
  return ICbase_error(kRoutine, format, args...);
}

const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }

bool have_pads() { return pad_treeG && Yrbtree_size(pad_treeG) > 0; }

// Makes the group in progress the builders' current pad; false without one.
bool setup_group() {
  // The lookup by name on each call, rather than a kept pointer, means a group deleted between two
  // commands is noticed here. Clearing the flag then lets a new start succeed.
  YPAD *group = in_progressG ? _Ystructure_io_pg(building_nameG.c_str()) : nullptr;
  if (group)
    Ystructure_pad_setup(group);
  else
    in_progressG = false;  // deleted while it was built
  return group != nullptr;
}

// A builder call that the database refuses is a failure.
template <class F>
int build(F f) {
  ICBUILDER_CALL call;
  // The abort flag is global, so it is cleared first; otherwise an abort left by an earlier call
  // would count against this one. The call object lives until the return and so spans f().
  Ystructure_abortG = 0;
  f();
  return Ystructure_abortG ? TCL_ERROR : TCL_OK;
}

int contiguous(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc == 3) {
    int on;
    if (Tcl_GetBooleanFromObj(interp, objv[2], &on) != TCL_OK) return TCL_ERROR;
    // Only the contiguous bit changes; the other placement mode bits keep their values.
    SApad_modeG = on ? SApad_modeG | SAPAD_CONTIGUOUS_GROUPS : SApad_modeG & ~SAPAD_CONTIGUOUS_GROUPS;
  }
  // The masked bit may be any nonzero value; Tcl_SetBooleanObj stores it as 1. Without an argument
  // the command just reports the mode.
  Tcl_SetBooleanObj(ICbase_result(interp), SApad_modeG & SAPAD_CONTIGUOUS_GROUPS);
  return TCL_OK;
}

int exists(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // A design without pads answers false rather than the error of the other queries, which is why
  // the table does not ask for pads here.
  if (!have_pads()) {
    Tcl_SetBooleanObj(ICbase_result(interp), 0);
    return TCL_OK;
  }
  if (objc != 3) return fail("Wrong # of arguments to %s exists command.\n", kRoutine);
  Tcl_SetBooleanObj(ICbase_result(interp), _Ystructure_io_pg(text(objv[2])) != nullptr);
  return TCL_OK;
}

// "permute"/"fixed" (1) or "nopermute"/"nonfixed" (0) in any case, else -1.
int mode_word(const char *word, const char *one, const char *zero) {
  if (!strcasecmp(word, one)) return 1;
  if (!strcasecmp(word, zero)) return 0;
  return -1;
}

int start(Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4) return fail("Wrong # of arguments to %s start command.\n", kRoutine);
  if (in_progressG) return fail("A padgroup is already in progress.\n");
  int permute = mode_word(text(objv[3]), "permute", "nopermute");
  if (permute < 0) return fail("Unknown option to %s padgroup command:%s\n", kRoutine, text(objv[3]));
  const char *name = text(objv[2]);
  // The state is recorded only after the builder accepts the group, so a refused start leaves
  // nothing in progress and can be repeated.
  if (build([&] { Ystructure_pg_init(name, permute); }) != TCL_OK) return TCL_ERROR;
  in_progressG = true;
  building_nameG = name;
  return TCL_OK;
}

int add(Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4) return fail("Wrong # of arguments to %s add command.\n", kRoutine);
  // Makes the group current again before the pad is added, since the builder call below names only
  // the pad and not the group.
  if (!setup_group()) return fail("A padgroup must be started first.\n");
  int fixed = mode_word(text(objv[3]), "fixed", "nonfixed");
  if (fixed < 0) return fail("Unknown option to %s padgroup command:%s\n", kRoutine, text(objv[3]));
  return build([&] { Ystructure_pg_add(text(objv[2]), fixed); });
}

int end(Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (!setup_group()) return fail("A padgroup must be started first.\n");
  // Options come in pairs from word 2, and three characters are enough to match, so -re and
  // -restrict are the same. An error returns before the flag is cleared: the group stays in
  // progress and restrictions already applied remain.
  for (int i = 2; i < objc; i += 2) {
    if (strncmp(text(objv[i]), "-re", 3)) return fail("Unknown argument to %s end:%s\n", kRoutine, text(objv[i]));
    if (i + 1 >= objc) return fail("Not enough arguments to the -restrict switch.\n");
    if (build([&] { Ystructure_io_restrict(text(objv[i + 1])); }) != TCL_OK) return TCL_ERROR;
  }
  in_progressG = false;
  return TCL_OK;
}

int get(Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  Tcl_Obj *result = ICbase_result(interp);
  // The argument 1 starts the walk of the tree and 0 continues it; single pads in the same tree
  // are passed over by their kind.
  for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0))
    if (static_cast<YPAD *>(d)->kind == YPAD_GROUP)
      Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(SApad_name(static_cast<YPAD *>(d)), -1));
  return TCL_OK;
}

int list(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("Wrong # of arguments to %s list command.\n", kRoutine);
  const YPAD *group = _Ystructure_io_pg(text(objv[2]));
  Tcl_Obj *result = ICbase_result(interp);
  // Members are numbered from 1. An unknown group skips the loop and gives an empty list, not an
  // error.
  for (int i = 1; group && i <= group->nummembers; i++)
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(SApad_name(group->members[i]), -1));
  return TCL_OK;
}

int delete_sub(Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("Wrong # of arguments to %s delete command.\n", kRoutine);
  // Ystructure_pg_delete answers 0 when there was no such group.
  return Ystructure_pg_delete(text(objv[2])) ? TCL_OK : TCL_ERROR;
}

typedef int (*GROUP_SUB)(Tcl_Interp *, int, Tcl_Obj *const[]);
struct SubCommand {
  const char *name;
  GROUP_SUB run;
  bool needs_pads;
};
const SubCommand kSubCommands[] = {
    {"add", add, true},   {"contiguous", contiguous, false}, {"delete", delete_sub, true},
    {"end", end, true},   {"exists", exists, false},         {"get", get, true},
    {"list", list, true}, {"start", start, true},            {nullptr, nullptr, false},
};

const char *const kHelp[] = {
    "icpadgroup start <padgroupName> {permute|nopermute}",
    "icpadgroup add <padname> {fixed|nonfixed}",
    "icpadgroup end [-restrict {L|R|B|T|LR|BT}]",
    "icpadgroup get - returns list of pad groups",
    "icpadgroup list <padgroupName> - returns constituents of a pad groups",
    "icpadgroup exists <padgroupName> - returns true if pad group exists",
    "icpadgroup delete <padgroupName> - delete a pad group",
    "icpadgroup contiguous [on | off] - return/sets the contiguous pad group property",
};

}  // namespace

int ICpadgroup_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const ICCOMMAND kCommand = {nullptr, kHelp, std::size(kHelp), kSubCommands, sizeof(SubCommand), nullptr};
  int index;
  // A code of 0 or more is a finished answer and is returned as it is; only a negative one leaves
  // an index to run.
  if (int code = ICbase_dispatch(kCommand, nullptr, interp, objc, objv, &index); code >= 0) return code;
  const SubCommand &sub = kSubCommands[index];
  if (sub.needs_pads && !have_pads()) return fail("No pads found in design.\n");
  return sub.run(interp, objc, objv);
}
