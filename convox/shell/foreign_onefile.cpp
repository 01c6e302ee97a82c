// The foreign-format commands that take a file name and nothing else, or
// little else: the SDL family, PIF, SRF, YAL, EDIF, VHDL output and the
// clock-tree description.
#include "foreign_command.h"

namespace foreign {

enum OneFileKind {
  READ_ONE,     // none or one word, a reader
  READ_PDL,     // the first word is the file; -notarget anywhere
  READ_YAL,     // up to two words, the last is the file; "read" whatever the outcome
  EDIF,         // every word goes to the translator
  WRITE_ONE,    // none or one word, a writer
  WRITE_FIRST,  // the first word is the file, later ones are ignored
};

struct OneFileCommand {
  const char *name;
  const char *extension;  // of the default name
  OneFileKind kind;
  int (*ForeignWorkers::*worker)(const char *file);
  const char *what;  // the worker, for the report that it is not built
};

namespace {

const OneFileCommand kOneFile[] = {
    {"icread_sdl", "sdl", READ_ONE, &ForeignWorkers::read_sdl, "SDL reader (read_sdl)"},
    {"icread_cdl", "cdl", READ_ONE, &ForeignWorkers::read_cdl, "CDL reader (read_cdl)"},
    {"icread_tdl", "tdl", READ_ONE, &ForeignWorkers::read_tdl, "TDL reader (read_tdl)"},
    {"icread_pif", "pif", READ_ONE, &ForeignWorkers::read_pif, "PIF reader (read_pif)"},
    {"icread_srf", "srf", READ_ONE, &ForeignWorkers::read_srf, "SRF reader (read_srf)"},
    {"icread_pdl", "pdl", READ_PDL, &ForeignWorkers::read_pdl, "PDL reader (svr_target_only, read_pdl)"},
    {"icread_yal", "yal", READ_YAL, &ForeignWorkers::read_yal, "YAL reader (read_yal)"},
    {"icread_edif", nullptr, EDIF, nullptr, "EDIF translator (translate_edif)"},
    {"icwrite_sdl", "sdl", WRITE_ONE, &ForeignWorkers::write_sdl, "SDL writer (write_sdl)"},
    {"icwrite_tdl", "tdl", WRITE_ONE, &ForeignWorkers::write_tdl, "TDL writer (write_tdl)"},
    {"icwrite_cdl", "cdl", WRITE_ONE, &ForeignWorkers::write_cdl, "CDL writer (write_cdl)"},
    {"icwrite_pdl", "pdl", WRITE_ONE, &ForeignWorkers::write_pdl, "PDL writer (write_pdl)"},
    {"icwrite_pif", "pif", WRITE_ONE, &ForeignWorkers::write_pif, "PIF writer (write_pif)"},
    {"icwrite_edif", "edif", WRITE_FIRST, &ForeignWorkers::write_edif, "EDIF writer (write_edif)"},
    {"icwrite_vhdl", "vhdl", WRITE_FIRST, &ForeignWorkers::write_vhdl, "VHDL writer (write_vhdl)"},
    {"icwrite_pdef", "pdef", WRITE_ONE, &ForeignWorkers::write_pdef, "PDEF writer (write_pdef)"},
};

int onefile_usage(const OneFileCommand &c) {
  std::string syntax = std::string(c.name) + " [<filename>|-help]\n";
  const char *lines[] = {"Wrong # of args!\n", syntax.c_str()};
  return usage(c.name, lines, c.extension);
}

}  // namespace

const OneFileCommand *onefile_command(const char *name) {
  for (const OneFileCommand &c : kOneFile)
    if (!strcmp(c.name, name)) return &c;
  return nullptr;
}

int onefile_cmd(ClientData data, Tcl_Interp *, int argc, Argv argv) {
  const OneFileCommand &c = *static_cast<const OneFileCommand *>(data);
  const ForeignWorkers &w = foreign_workersG;
  if (c.kind == EDIF) {  // the translator parses its own options, help included
    for (int i = 1; i < argc; ++i)
      if (!file_name_fits(c.name, argv[i])) return TCL_ERROR;
    if (!built(c.name, c.what, w.translate_edif)) return TCL_ERROR;
    return writer_result(w.translate_edif(argc, argv));
  }
  if (string_help(argc, argv)) return onefile_usage(c);
  const char *given = nullptr;
  int target_only = 1;
  switch (c.kind) {
    case READ_ONE:
    case WRITE_ONE:
      if (argc > 2) return onefile_usage(c);
      if (argc == 2) given = argv[1];
      break;
    case READ_PDL:
      if (argc > 1) given = argv[1];
      for (int i = 1; i < argc; ++i)
        if (prefix(argv[i], "-notar", 6)) target_only = 0;
      break;
    case READ_YAL:
      if (argc > 3) return onefile_usage(c);
      if (argc > 1) given = argv[argc - 1];
      break;
    case WRITE_FIRST:
      if (argc > 1) given = argv[1];
      break;
    case EDIF:
      break;
  }
  std::string file;
  if (!settle_file(c.name, given, c.extension, file)) return TCL_ERROR;
  auto worker = w.*c.worker;
  if (c.kind == READ_PDL) {
    if (!built(c.name, c.what, w.svr_target_only, worker)) return TCL_ERROR;
    w.svr_target_only(target_only);
  } else if (!built(c.name, c.what, worker)) {
    return TCL_ERROR;
  }
  int status = worker(file.c_str());
  if (c.kind == READ_YAL) report_read(c.name, file);
  return c.kind == WRITE_ONE || c.kind == WRITE_FIRST ? writer_result(status) : reader_result(status);
}

// The read is announced before the file is opened.
int read_pdef_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icread_pdef";
  if (argc > 3 || (argc > 1 && !strcmp(argv[1], "-help"))) {
    const char *lines[] = {"Wrong # of args!\n", "icread_pdef [<filename>|-help]\n"};
    return usage(kRoutine, lines, "pdef");
  }
  std::string file;
  if (!settle_file(kRoutine, argc > 1 ? argv[argc - 1] : nullptr, "pdef", file)) return TCL_ERROR;
  if (!built(kRoutine, "PDEF reader (read_pdef)", foreign_workersG.read_pdef)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  report_read(kRoutine, file);
  return reader_result(foreign_workersG.read_pdef(file.c_str()));
}

int read_ctgen_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const char *const kRoutine = "icread_ctgen";
  if (object_help(objc, objv)) {
    const char *lines[] = {"Wrong # of args!", "icread_ctgen [<filename>|-help]\n"};
    usage_wrapped(kRoutine, lines, 2);
    usage_default_files({"scr"});
    return TCL_ERROR;
  }
  std::string file;
  if (!settle_file(kRoutine, objc > 1 ? Tcl_GetString(objv[objc - 1]) : nullptr, "scr", file)) return TCL_ERROR;
  if (!built(kRoutine, "clock-tree description reader (read_ctgen)", foreign_workersG.read_ctgen))
    return TCL_ERROR;
  Tcl_ResetResult(interp);
  return reader_result(foreign_workersG.read_ctgen(file.c_str()));
}

}  // namespace foreign
