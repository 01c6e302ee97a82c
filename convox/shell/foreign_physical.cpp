// The CIF, Magic and external-router (DSN) commands of the foreign-format
// package, and iccct, which converts positions between the design and the
// external router.
#include "foreign_command.h"
#include "quaddle.h"

namespace foreign {

namespace {

// DSN reader flags.
constexpr int CCT_NOT_PLACED = 0x08;
// Set by -igno in read_cct_cmd. Like the other reader flags it is passed to both cct_init_lib and
// read_cct.
constexpr int CCT_NO_CORE_BOUNDARY = 0x10;
// On unless -nocr is given, because read_cct_cmd starts its flags from this value.
constexpr int CCT_CREATE_NETS = 0x20;

// The DSN sections of icwrite_cct, bit numbers of bmodeG.
constexpr unsigned BMODE_CCT_PLACEMENT = 1u << 4;
// bmodeG is one word shared by many commands, so a new section needs a bit that no other mode
// uses. This one is 0x20.
constexpr unsigned BMODE_CCT_NETLIST = 1u << 5;
constexpr unsigned BMODE_CCT_FOREIGN = 1u << 7;
constexpr unsigned BMODE_CCT_USED = 1u << 8;
constexpr unsigned BMODE_CCT_LOGICAL = 1u << 9;
// Held only while icread_magic runs: the handler saves the old state, clears the bit, and puts the
// old state back on its way out.
constexpr unsigned BMODE_MAGIC_VERBOSE = 1u << 17;

}  // namespace

// Turns the word after -model_obs into obstruction bits of umodeG. The index is taken by reference
// so that the caller's loop can go on after the value. A missing or unknown value returns
// TCL_ERROR with umodeG unchanged.
int model_obs_option(const char *routine, int &i, int argc, Argv argv) {
  const char *value = option_value(i, argc, argv, routine, "Not enough arguments to the -model_obs option.\n");
  if (!value) return TCL_ERROR;
  // keepout clears the whole UMODE_OBS_MODES group and wire sets it. bloated sets the model bit
  // and clears the wire bit, the same state in which read_magic_cmd starts.
  if (prefix(value, "keep", 4)) umodeG &= ~UMODE_OBS_MODES;
  else if (!strcmp(value, "wire")) umodeG |= UMODE_OBS_MODES;
  else if (prefix(value, "bloa", 4)) umodeG = (umodeG | UMODE_OBS_MODEL) & ~UMODE_OBS_WIRE;
  else return failf(routine, "Unknown -model_obs option : %s\n", value);
  return TCL_OK;
}

// ---------------------------------------------------------------- icread_cif

int read_cif_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kLines[] = {"Wrong # of args!\n", "icread_cif [<filename>] [-help]\n"};
  if (string_help(argc, argv)) return usage("icread_cif", kLines, "cif");
  std::string file;
  // The last word is taken as the file name, whatever stands before it. With no words the pointer
  // is null and settle_file falls back to the default name for "cif".
  if (!settle_file("icread_cif", argc > 1 ? argv[argc - 1] : nullptr, "cif", file)) return TCL_ERROR;
  if (!built("icread_cif", "CIF reader (read_cif)", foreign_workersG.read_cif)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  // A nonzero result of the reader means failure, and then no "read" line is printed.
  if (foreign_workersG.read_cif(file.c_str())) return TCL_ERROR;
  report_read("icread_cif", file);
  return TCL_OK;
}

int cif_define_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  // Needs exactly four words: the command, LAYER in either case, the CIF layer and the design
  // layer. The count is tested first, so argv[1] is not looked at when it is absent.
  if (argc != 4 || strcasecmp(argv[1], "LAYER") != 0) {
    static const char *const kLines[] = {
        "Wrong # of args!\n", "iccif define <command> \n", "  where command is one of the following:\n",
        "  LAYER ciflayer fernhollow_layer_name\n", "    translates the layer to Zorvex layers.\n",
        "Multiple definitions are permissible.\n"};
    return usage("iccif_define", kLines, nullptr);
  }
  if (!built("iccif_define", "CIF layer map (cif_def_layer)", foreign_workersG.cif_def_layer)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  foreign_workersG.cif_def_layer(argv[2], argv[3]);
  return TCL_OK;
}

// ---------------------------------------------------------------- icread_magic

int read_magic_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icread_magic";
  if (string_help(argc, argv)) {
    static const char *const kLines[] = {
        "Wrong # of args!",
        "icread_magic [-noconvert] [-model_obs {keepout|wire|bloated}] [<filename>|-help]",
        "The -noconvert option reads the layout into the GDS library for viewing only, without converting it "
        "into models.",
        "The -model_obs option tells how obstructions on routing layers are translated: as keepouts, as wires, "
        "or as keepouts bloated by the layer spacing (the default)."};
    return usage_wrapped_default(kRoutine, kLines, 4, "mag");
  }
  // Keeps just the one bit, not the whole word, so that putting it back later does not undo other
  // changes made to bmodeG during the read.
  unsigned verbose_before = bmodeG & BMODE_MAGIC_VERBOSE;
  bmodeG &= ~BMODE_MAGIC_VERBOSE;
  // Bloated keepouts are the starting state of every call, so an earlier -model_obs does not carry
  // over into this one. restore() deals only with the verbose bit; the obstruction choice stays in
  // umodeG afterwards.
  umodeG = (umodeG | UMODE_OBS_MODEL) & ~UMODE_OBS_WIRE;
  int convert = 1;
  const char *given = nullptr;
  // Every exit after this point has to call it. The returns do so with the comma operator:
  // restore() runs first, and the value after the comma is what the command returns.
  auto restore = [verbose_before] { bmodeG = (bmodeG & ~BMODE_MAGIC_VERBOSE) | verbose_before; };
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    if (prefix(w, "-mod", 4)) {
      if (model_obs_option(kRoutine, i, argc, argv) != TCL_OK) return restore(), TCL_ERROR;
    } else if (!strcmp(w, "-noconvert")) convert = 0;
    else if (!strcmp(w, "-verbose")) bmodeG |= BMODE_MAGIC_VERBOSE;
    else if (unknown_option(kRoutine, w)) return restore(), command_usage(read_magic_cmd, interp, kRoutine);
    else given = w;
  }
  std::string file;
  if (!settle_file(kRoutine, given, "mag", file) ||
      !built(kRoutine, "Magic reader (read_magic)", foreign_workersG.read_magic))
    return restore(), TCL_ERROR;
  Tcl_ResetResult(interp);
  // The status is held in a variable so that restore() can run between the read and the return.
  // The reader must still see the verbose bit, so the bit cannot be put back any earlier.
  int status = foreign_workersG.read_magic(file.c_str(), convert);
  restore();
  return reader_result(status);
}

// ---------------------------------------------------------------- icread_cct

int read_cct_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icread_cct";
  if (string_help(argc, argv)) {
    static const char *const kLines[] = {
        "Wrong # of args!\n", "icread_cct [<filename>|-help] [-tech] [-library] [-ignore_prBoundary]\n",
        "The -tech option reads the technology section, the -library option the image definitions; by default "
        "all sections are read.  The -ignore_prBoundary option creates no core constraint from the boundary "
        "statements of the structure section.\n"};
    usage_wrapped_default(kRoutine, kLines, 3, "dsn");
    return TCL_ERROR;
  }
  // Both sections are on by default. If either option appears anywhere, both are cleared first and
  // the main loop then sets the ones named: -tech alone leaves only BMODE_TECHNOLOGY, and no
  // option leaves both.
  bmodeG |= BMODE_TECHNOLOGY | BMODE_MACROS;
  // This needs a pass of its own. If the main loop did the clearing, then for "-tech -libr" the
  // second option would wipe out the first.
  for (int i = 1; i < argc; ++i)
    if (prefix(argv[i], "-tech", 5) || prefix(argv[i], "-libr", 5)) bmodeG &= ~(BMODE_TECHNOLOGY | BMODE_MACROS);
  // The options edit this starting value from left to right: -igno gives 0x20 | 0x10 = 0x30, and
  // adding -nocr brings it to 0x10.
  int flags = CCT_CREATE_NETS;
  const char *given = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    if (prefix(w, "-tech", 5)) bmodeG |= BMODE_TECHNOLOGY;
    else if (prefix(w, "-libr", 5)) bmodeG |= BMODE_MACROS;
    else if (prefix(w, "-notp", 5)) flags |= CCT_NOT_PLACED;
    else if (prefix(w, "-igno", 5)) flags |= CCT_NO_CORE_BOUNDARY;
    else if (prefix(w, "-crea", 5)) flags |= CCT_CREATE_NETS;
    else if (prefix(w, "-nocr", 5)) flags &= ~CCT_CREATE_NETS;
    else if (unknown_option(kRoutine, w)) return command_usage(read_cct_cmd, interp, kRoutine);
    else given = w;
  }
  std::string file;
  if (!settle_file(kRoutine, given, "dsn", file)) return TCL_ERROR;
  const ForeignWorkers &w = foreign_workersG;
  if (!built(kRoutine, "DSN reader (cct_init_lib, read_cct)", w.cct_init_lib, w.read_cct)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  // The library is prepared before the file is read, with the same flags. The test above requires
  // both workers, so the first is not run without the second.
  w.cct_init_lib(flags);
  return reader_result(w.read_cct(file.c_str(), flags));
}

// ---------------------------------------------------------------- icwrite_cct

int write_cct_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icwrite_cct";
  if (string_help(argc, argv)) {
    static const char *const kLines[] = {"Wrong # of args!\n", "icwrite_cct [-help] ",
                                         " [-technology] [-library] [-netlist] [-placement]\n",
                                         " [-foreign] [-routing] [filename]\n"};
    usage(kRoutine, kLines, "dsn");
    // The result of usage() is dropped here because one more line follows. fail() prints it
    // without a routine name and supplies the TCL_ERROR.
    return fail(nullptr, "-routing will output the CCT routing file format\n");
  }
  constexpr unsigned kSections = BMODE_TECHNOLOGY | BMODE_MACROS | BMODE_CCT_PLACEMENT | BMODE_CCT_NETLIST |
                                 BMODE_CCT_FOREIGN | BMODE_CCT_USED | BMODE_CCT_LOGICAL;
  // Starts with all sections on and routing off, so that nothing is inherited from an earlier
  // command.
  bmodeG = (bmodeG | kSections) & ~BMODE_ROUTING;
  int sections = 0, resolution = 0;
  NameTable names;
  const char *given = nullptr;
  if (argc == 1) sections = 5;
  // If any section option is present, the full default set is dropped before the main loop adds
  // the named ones: "-netl -plac" leaves just those two bits of kSections, 0x20 | 0x10. -rout is
  // not in this list, so on its own it leaves the section bits set.
  for (int i = 1; i < argc; ++i)
    for (const char *o : {"-tech", "-libr", "-netl", "-fore", "-plac", "-used", "-logi"})
      if (prefix(argv[i], o, 5)) bmodeG &= ~(kSections | BMODE_ROUTING);
  static const struct {
    const char *option;
    unsigned bit;
    // What the option adds to the sections argument of write_cct. "-tech -netl -fore" gives 1 + 1
    // + 0 = 2, while a command without any words passes 5.
    int counts;
  } kOptions[] = {{"-tech", BMODE_TECHNOLOGY, 1}, {"-libr", BMODE_MACROS, 1},     {"-plac", BMODE_CCT_PLACEMENT, 1},
                  {"-netl", BMODE_CCT_NETLIST, 1}, {"-fore", BMODE_CCT_FOREIGN, 0}, {"-used", BMODE_CCT_USED, 0},
                  {"-logi", BMODE_CCT_LOGICAL, 0}, {"-rout", BMODE_ROUTING, 1}};
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    bool matched = false;
    for (const auto &o : kOptions)
      if (prefix(w, o.option, 5)) {
        bmodeG |= o.bit;
        sections += o.counts;
        matched = true;
        break;
      }
    // The break above leaves only the search of kOptions, so this flag is what moves the outer
    // loop on to the next word.
    if (matched) continue;
    if (prefix(w, "-reso", 5)) {
      const char *value = option_value(i, argc, argv, kRoutine, "Not enough arguments to -resolution option.\n");
      // The null test has to come first: a missing value has been reported already, and Tcl_GetInt
      // must not be given a null string.
      if (!value || Tcl_GetInt(interp, value, &resolution) != TCL_OK) return TCL_ERROR;
    } else if (prefix(w, "-mode", 5)) {
      const char *value = option_value(i, argc, argv, kRoutine, "Not enough arguments to -modelnames option.\n");
      // Repeated options add up, since add_list puts new names into the table that is already
      // there.
      if (!value || !names.add_list(interp, value)) return TCL_ERROR;
    } else if (unknown_option(kRoutine, w)) {
      return command_usage(write_cct_cmd, interp, kRoutine);
    } else {
      given = w;
    }
  }
  std::string file;
  // The wiring file gets the default extension "w", the design file "dsn". This can be decided
  // only after all the options are read, because -rout may follow the file name.
  if (!settle_file(kRoutine, given, (bmodeG & BMODE_ROUTING) && argc > 1 ? "w" : "dsn", file)) return TCL_ERROR;
  const ForeignWorkers &w = foreign_workersG;
  Tcl_ResetResult(interp);
  // The routing bit takes precedence: with "-tech -rout" only the wiring writer runs, and neither
  // the section count nor the names reach it.
  if (bmodeG & BMODE_ROUTING) {
    if (!built(kRoutine, "DSN wiring writer (write_cct_wiring)", w.write_cct_wiring)) return TCL_ERROR;
    return writer_result(w.write_cct_wiring(file.c_str(), resolution));
  }
  if (!built(kRoutine, "DSN writer (write_cct)", w.write_cct)) return TCL_ERROR;
  return writer_result(w.write_cct(file.c_str(), sections, names.get(), resolution));
}

// ---------------------------------------------------------------- iccct

namespace {

int cct_usage() {
  static const char *const kLines[] = {
      "Wrong # of args!",
      "iccct constants : returns the parsed cct constants.",
      "iccct pad_constraints [on|off] : obeys the pad constraints of the external router (the default) or "
      "not; returns the setting.",
      "iccct placed <instname |instnum> : returns the instance in cct coordinates.",
      "iccct zorvex <instname |instnum> x y {x|y|xy|none} rotation [-noplace] : places the instance at the "
      "position given in cct coordinates."};
  return usage_wrapped_default("icct", kLines, 5, nullptr);
}

// The codes are those the zorvex subcommand builds from its mirror word, and that word is compared
// without regard to case. The texts returned here can therefore be given back to it as they are.
const char *mirror_text(int code) { return code == 1 ? "X" : code == 2 ? "Y" : code == 3 ? "XY" : "none"; }

}  // namespace

int cct_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const char *const kRoutine = "icct";
  if (objc < 2 || object_help(objc, objv)) return cct_usage();
  const char *sub = Tcl_GetString(objv[1]);
  const ForeignWorkers &w = foreign_workersG;
  Tcl_ResetResult(interp);
  if (prefix(sub, "constants", 4)) {
    if (!built(kRoutine, "DSN reader (cct_get_constants)", w.cct_get_constants)) return TCL_ERROR;
    int count = 0;
    // The texts are numbered from 1 to count, so entry 0 is not read. A null array gives an empty
    // list, not an error.
    char **texts = w.cct_get_constants(&count);
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int i = 1; texts && i <= count; ++i) Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(texts[i], -1));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
  }
  if (prefix(sub, "placed", 4)) {
    if (objc < 3) return fail(kRoutine, "Not enough arguments to the place option.\n");
    if (!built(kRoutine, "DSN position conversion (ic2cct)", w.ic2cct)) return TCL_ERROR;
    YINST *inst = ICinstance_find_objinst(objc, objv, 1);
    if (!inst) return TCL_ERROR;
    double x = 0, y = 0, rotation = 0;
    int mirror = w.ic2cct(inst, &x, &y, &rotation);
    // The order is name, x, y, mirror, rotation, the same order in which the zorvex subcommand
    // takes its arguments.
    Tcl_Obj *items[] = {Tcl_NewStringObj(inst->name, -1), Tcl_NewCoordinateObj(x), Tcl_NewCoordinateObj(y),
                        Tcl_NewStringObj(mirror_text(mirror), -1), Tcl_NewDoubleObj(rotation)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(5, items));
    return TCL_OK;
  }
  if (prefix(sub, "zorvex", 4)) {
    if (objc < 7) return fail(kRoutine, "Not enough arguments to the zorvex option.\n");
    const char *m = Tcl_GetString(objv[5]);
    // -1 stands for a word that is none of the three axes. "none" is then mapped to 0, and
    // whatever is still negative is refused.
    int mirror = !strcasecmp(m, "x") ? 1 : !strcasecmp(m, "y") ? 2 : !strcasecmp(m, "xy") ? 3 : -1;
    if (!strcasecmp(m, "none")) mirror = 0;
    if (mirror < 0) return failf(kRoutine, "Unknown mirror option: %s\n", m);
    double x, y, rotation;
    // All numbers are parsed before the instance is looked up, so a bad coordinate or rotation
    // leaves the design as it was.
    if (Tcl_GetCoordinateFromObj(interp, objv[3], &x) != TCL_OK ||
        Tcl_GetCoordinateFromObj(interp, objv[4], &y) != TCL_OK ||
        Tcl_GetDoubleFromObj(interp, objv[6], &rotation) != TCL_OK)
      return TCL_ERROR;
    if (!built(kRoutine, "DSN position conversion (cct2ic)", w.cct2ic)) return TCL_ERROR;
    YINST *inst = ICinstance_find_objinst(objc, objv, 1);
    if (!inst) return TCL_ERROR;
    // cct2ic writes the position straight into the instance, so the old values have to be copied
    // before that call if -noplace is to put them back.
    double old_x = inst->x, old_y = inst->y;
    unsigned char old_orient = inst->orient;
    w.cct2ic(inst, x, y, rotation, mirror);
    Tcl_Obj *words[] = {Tcl_NewStringObj("icinstance", -1), Tcl_NewStringObj("placed", -1),
                        Tcl_NewStringObj(inst->name, -1)};
    // New Tcl objects start with a reference count of zero. Holding one reference on each keeps
    // the called command from freeing them while it takes and releases its own. The matching
    // decrement frees them.
    for (Tcl_Obj *word : words) Tcl_IncrRefCount(word);
    // Runs the "icinstance placed" command on the moved instance, so its result becomes the result
    // of this command. It must run before the old position is put back, or it would report that
    // one.
    int code = ICinstance_objfunc(nullptr, interp, 3, words);
    for (Tcl_Obj *word : words) Tcl_DecrRefCount(word);
    if (objc > 7) {  // -noplace: the position is only asked for
      inst->x = old_x;
      inst->y = old_y;
      inst->orient = old_orient;
      ++Ystructure_inst_changesG;
    }
    return code;
  }
  if (prefix(sub, "pad_constraints", 4)) {
    // Without a value this is a pure query. With one, any Tcl boolean is accepted and a bad word
    // leaves the setting alone. Both ways end by returning the current setting as 0 or 1.
    if (objc > 2) {
      int on = 0;
      if (Tcl_GetBooleanFromObj(interp, objv[2], &on) != TCL_OK) return TCL_ERROR;
      umodeG = on ? umodeG | UMODE_PAD_CONSTRAINTS : umodeG & ~UMODE_PAD_CONSTRAINTS;
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj((umodeG & UMODE_PAD_CONSTRAINTS) != 0));
    return TCL_OK;
  }
  if (prefix(sub, "cct_orient", 6)) {
    int code = 0;
    if (objc != 3) return fail(kRoutine, "Not enough arguments to iccct cct_orient command.\n");
    if (Tcl_GetIntFromObj(interp, objv[2], &code) != TCL_OK) return TCL_ERROR;
    if (!built(kRoutine, "DSN orientation conversion (zorvex_to_cct_orient)", w.zorvex_to_cct_orient))
      return TCL_ERROR;
    double rotation = 0;
    int mirror = w.zorvex_to_cct_orient(code, &rotation);
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    static const char *const kMirror[] = {nullptr, "mirror x", "mirror y", "mirror xy"};
    // Code 0 means no mirroring, so it adds no element and its table entry is null. A mirror code
    // of 1 with a rotation of 90 gives two elements, "mirror x" and "rotate 90".
    if (mirror >= 1 && mirror <= 3) Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(kMirror[mirror], -1));
    // A rotation within 0.00001 of zero counts as none, which keeps rounding noise out of the
    // answer. With no mirroring either, the list is empty.
    if (rotation >= 0.00001 || rotation <= -0.00001)
      Tcl_ListObjAppendElement(interp, list,
                               Tcl_NewStringObj(("rotate " + std::to_string(static_cast<int>(rotation))).c_str(), -1));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
  }
  return failf(kRoutine, "Unknown option to iccct:%s\n", sub);
}

}  // namespace foreign
