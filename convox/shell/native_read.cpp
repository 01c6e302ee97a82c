// The package of the suite's own design files: registration, the readers of
// the parameter, library, circuit, block and constraints files, the whole
// design reader icread_ic and the freeing commands.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "constraints.h"
#include "def.h"
#include "foreign_command.h"
#include "legalise.h"
#include "native.h"
#include "quaddle.h"
#include "rows.h"
#include "rules.h"
#include "assembly.h"
#include "shell.h"
#include "structure.h"
#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

using Argv = const char **;

// True only when -help is the sole argument, so -help beside other words is left to each command's
// own parsing.
bool is_help(int argc, Argv argv) { return argc == 2 && strcmp(argv[1], "-help") == 0; }

// Tests that the path exists, not that it can be read, and a directory passes as well; read_ic_cmd
// uses it for the stage directories too.
bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// ---- Builder hooks of the native readers ----
int version_end_hook(void *a, void *) {
  // The hooks share one untyped signature, and this one receives the finished version as its first
  // argument. It fixes the size, centres the version and supplies a default origin, in that order.
  auto *version = static_cast<YMODEL *>(a);
  double l, b, r, t;
  Ystructure_model_bound(version, &l, &b, &r, &t);
  // The size is taken from the bounds before centring, and the cast drops a fractional part.
  // Moving the version does not change its size, so it need not be measured again for this.
  version->extent[0] = static_cast<int>(r - l);
  version->extent[1] = static_cast<int>(t - b);
  Ystructure_center_version(version, nullptr);
  if (!version->foreign || !*version->foreign) {
    // Centring has moved the geometry, so the bounds read earlier are out of date and are fetched
    // again. A version that was 0 to 100 wide and is now centred on zero gets the origin 0 in
    // centre mode and -50 in corner mode. A named foreign keeps the origin it was given.
    Ystructure_model_bound(version, &l, &b, &r, &t);
    bool centre = bmodeG & BMODE_FOREIGN_CENTRE;
    version->foreign_x = centre ? (l + r) / 2 : l;
    version->foreign_y = centre ? (b + t) / 2 : b;
  }
  return 0;
}
// Called as each instance is completed, so the permitted rotations are known before the next one
// is read.
int instance_hook(void *a, void *) {
  ICfixcons_rotations(static_cast<YINST *>(a));
  return 0;
}
// The builder passes the instance and its fixed location; both are handed straight on for that one
// instance.
int fix_hook(void *a, void *b) {
  FHfixcons_init(static_cast<YINST *>(a), static_cast<YFIXLOC *>(b));
  return 0;
}
int antenna_hook(void *, void *) { return 0; }  // the reader stores the value itself
int readpar_hook(void *, void *) {
  init_fh(0, 0);
  return 0;
}
// Built by a lambda that runs once at start-up. The braces clear the whole table first, so a hook
// that is not assigned here is null. readlib and readckt pass the same table to the builder's init
// and to its build.
YSTRUCTURE_FUNCS native_hooksG = [] {
  YSTRUCTURE_FUNCS hooks{};
  hooks.func[YHOOK_VERSION_END] = version_end_hook;
  hooks.func[YHOOK_INST_END] = instance_hook;
  hooks.func[YHOOK_FIX_END] = fix_hook;
  hooks.func[YHOOK_PORT_ANTENNA] = antenna_hook;
  hooks.func[YHOOK_READPAR] = readpar_hook;
  return hooks;
}();

// The foreign-format readers' hooks: centred versions and allowed rotations
// once the instances are in.
int foreign_version_hook(void *a, void *) {
  // Only centres the version. Unlike the native hook it sets neither the extent nor a default
  // origin.
  Ystructure_center_version(static_cast<YMODEL *>(a), nullptr);
  return 0;
}
// A bit in the flags of an instance. It marks that the rotations are worked out, so it must not be
// used for another purpose in that field.
constexpr unsigned char ROTATIONS_DONE = 0x10;
// Runs over the whole instance array, which counts from 1 to numinstsG. The mark lets it be called
// repeatedly as instances are added: the ones handled before are skipped and only the new ones are
// worked out.
int foreign_instances_hook(void *, void *) {
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (inst->flags & ROTATIONS_DONE) continue;
    ICfixcons_rotations(inst);
    inst->flags |= ROTATIONS_DONE;
  }
  return 0;
}
// The instance hook sits at the end of the instance section here, not at the end of each instance
// as in the native table.
YSTRUCTURE_FUNCS foreign_hooksG = [] {
  YSTRUCTURE_FUNCS hooks{};
  hooks.func[YHOOK_VERSION_END] = foreign_version_hook;
  hooks.func[YHOOK_INSTANCE_END] = foreign_instances_hook;
  return hooks;
}();

// Usage of a command with one optional file argument.
int file_usage(const char *routine, const char *syntax, const char *extension) {
  // The first line names the routine, and the syntax and default file follow without a prefix. It
  // returns TCL_ERROR, so asking for help also ends a script that does not catch it.
  Ymessage_print(YMSG_ERROR, routine, "Wrong # of args!\n");
  Ymessage_print(YMSG_ERROR, nullptr, syntax);
  Ymessage_print2(YMSG_ERROR, nullptr, "Default file: %s\n", default_file(extension));
  return TCL_ERROR;
}

// Reads one library file, the named one or the design's default. The reader returns nonzero on
// failure and prints its own messages, so the command merely translates the answer.
int read_lib_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || argc > 2) return file_usage("icread_lib", "icread_lib [<filename>|-help]\n", "lib");
  Tcl_ResetResult(interp);
  return readlib(argc == 2 ? argv[1] : default_file("lib")) ? TCL_ERROR : TCL_OK;
}

int read_ckt_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  const char *file = nullptr;
  bool ignore = false;
  for (int i = 1; i < argc; i++) {
    // Five characters decide, so "-ignore" is enough. The option is only remembered here and takes
    // effect around the read.
    if (strncmp(argv[i], "-igno", 5) == 0)
      ignore = true;
    else if (strcmp(argv[i], "-help") == 0 || file) {
      // The second text contains a "%s" for the design name. That is why usage_wrapped is told to
      // print one line and the second goes through the formatting call below, with margin and
      // indent changed for it and then put back.
      const char *lines[] = {"Wrong # of args!",
                             "icread_ckt [<filename>] [-ignore_bind_errors] [-help] : This command reads in a zorvex "
                             "netlist file and builds the appropriate data structures.  The optional "
                             "-ignore_bind_errors option allows the netlist to contain bind errors.   The default "
                             "file if none is specified is \"%s.ckt\".\n"};
      usage_wrapped("icread_ckt", lines, 1);
      int margin = Ymessage_margin(0), indent = Ymessage_indent(4);
      Ymessage_print3(YMSG_ERROR, nullptr, lines[1], cktNameG);
      Ymessage_margin(margin);
      Ymessage_indent(indent);
      return TCL_ERROR;
    } else if (unknown_option("icread_ckt", argv[i])) {
      return command_usage(read_ckt_cmd, interp, "icread_ckt");
    } else
      file = argv[i];
  }
  // The call with -1 fetches the present setting so that it can be put back. The option thus holds
  // for this one read, and it is restored whether or not the read fails.
  int previous = Ystructure_exit_on_bind_error(-1);
  if (ignore) Ystructure_exit_on_bind_error(0);
  int failed = readckt(file ? file : default_file("ckt"));
  Ystructure_exit_on_bind_error(previous);
  Tcl_ResetResult(interp);
  return failed ? TCL_ERROR : TCL_OK;
}

int read_blk_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || argc > 2) return file_usage("icread_blk", "icread_blk [<filename>|-help]\n", "blk");
  const char *file = argc == 2 ? argv[1] : default_file("blk");
  // Copied, because the name is still needed for the messages after the reset and the read, and
  // the pointer may refer to storage that is not ours.
  std::string name = file;
  Tcl_ResetResult(interp);
  // Started just before the read, so only errors from this file count. The file fails if the
  // reader says so or if an error was counted while it answered success.
  ErrorWatch errors;
  if (Yblk_read(name.c_str()) || errors.grew()) {
    Ymessage_print2(YMSG_ERROR, "icread_blk", "Syntax errors exist in .blk file:%s\n", name.c_str());
    return TCL_ERROR;
  }
  Ymessage_print2(YMSG_PLAIN, "icread_blk", "%s read.\n", name.c_str());
  return TCL_OK;
}

int read_par_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || argc > 2) return file_usage("icread_par", "icread_par [<filename>|-help]\n", "par");
  // A word starting with -nor keeps the present rules instead of freeing them first. It takes the
  // place of the file name, so the default file is read in that case.
  bool keep = argc == 2 && strncmp(argv[1], "-nor", 4) == 0;
  std::string file = argc == 2 && !keep ? argv[1] : default_file("par");
  // The old rules go before the new file is read. If that read fails, the former rules are not
  // brought back.
  if (!keep) Yrules_free();
  Tcl_ResetResult(interp);
  return readpar(file.c_str()) ? TCL_ERROR : TCL_OK;
}

int read_con_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  const char *const lines[] = {
      "Wrong # of args!\n",
      "icread_con [-ignore_timing | -ignore_fixed| -ignore_pad | -help | -filter {filterList} | -fileout "
      "<filename> | -listfilters] -match {filterList} <filename>",
      "-ignore_timing : ignores any path or net constraints",
      "-ignore_fixed  : ignores any fixed constraints",
      "-ignore_pad    : ignores any pad constraints",
      "-read_zorvex   : ignore anything we have read before",
      "-filter {filter1 filter2...} : remove any data matching filter1, filter2,... data types from the "
      "constraint file.   Use the icread_con -listfilters command to get the available filter data types. ",
      "-fileout <filename> : allows user to specify the output of a filtering function.  Allowable values: "
      "stdout, stderr, or a file pathname.",
      "-match {filter1 filter2...} : returns any data matching filter1, filter2,... data types from the constraint "
      "file.  The -match and -filter functions are inverses."};
  if (is_help(argc, argv)) {
    usage_wrapped("icread_con", lines, 9);
    int margin = Ymessage_margin(0);
    Ymessage_print3(YMSG_ERROR, nullptr, "Default file: %s", default_file("con"));
    Ymessage_margin(margin);
    return TCL_ERROR;
  }
  // Starts with all kinds selected except routing. Routing is added after the loop, once it is
  // known whether the command filters or was told to leave routing out.
  unsigned flags = ~CONS_ROUTING, mask = 0;
  bool ignore_routing = false, filtering = false;
  std::string file = default_file("con");
  FILE *out = nullptr;
  bool close_out = false;
  // Shared exit for option errors. It closes a file that an earlier -fileout opened, but not
  // stdout or stderr, for which close_out stays false.
  auto fail = [&](const char *text) {
    Ymessage_print(YMSG_ERROR, "icread_con", text);
    if (close_out) fclose(out);
    return TCL_ERROR;
  };
  for (int i = 1; i < argc; i++) {
    std::string word = argv[i];
    // The bit is set at the start, so the exclusive or clears it and that kind is not applied.
    if (word == "-ignore_timing") flags ^= CONS_PATH;
    else if (word == "-ignore_fixed") flags ^= CONS_FIXED;
    else if (word == "-ignore_pad") flags ^= CONS_PAD;
    else if (word == "-ignore_routing") ignore_routing = true;
    else if (word == "-read_zorvex") {
      // Leaves out what is already there: pads if pad constraints are present, blocks if the block
      // array exists. Clearing a bit that is already clear does no harm here.
      if (ICreadcons_present(CONS_PAD, -1)) flags &= ~CONS_PAD;
      if (barrayG) flags &= ~CONS_BLOCK;
    } else if (word == "-listfilters") {
      // Answers at once and reads nothing, even if a file name was given. The table of kinds ends
      // with a null name.
      Tcl_ResetResult(interp);
      for (int k = 0; ICreadcons_kindsG[k].name; k++) Tcl_AppendElement(interp, ICreadcons_kindsG[k].name);
      if (close_out) fclose(out);
      return TCL_OK;
    } else if (word == "-filter" || word == "-match") {
      if (i + 1 >= argc) return fail("Missing argument to -filter/-match option\n");
      int count;
      const char **names;
      if (Tcl_SplitList(interp, argv[++i], &count, &names) != TCL_OK || count == 0)
        return fail("Incorrectly supplied list for -filter/-match option.\n");
      unsigned bits = 0;
      for (int n = 0; n < count; n++) {
        // A linear search up to the null name. Ending there means the filter is unknown, and the
        // split list and an opened output file are released before the error return.
        int k = 0;
        while (ICreadcons_kindsG[k].name && strcmp(ICreadcons_kindsG[k].name, names[n]) != 0) k++;
        if (!ICreadcons_kindsG[k].name) {
          Ymessage_print2(YMSG_ERROR, "icread_con", "Filter:%s not found.\n", names[n]);
          Tcl_Free(reinterpret_cast<char *>(names));
          if (close_out) fclose(out);
          return TCL_ERROR;
        }
        bits |= ICreadcons_kindsG[k].kind;
      }
      Tcl_Free(reinterpret_cast<char *>(names));
      // The two options are complements. If the named kinds have the bits 0x6, -match passes 0x6
      // and -filter passes everything but 0x6.
      mask = word == "-filter" ? ~bits : bits;
      // With no kind selected, readcons does not ask for the constraints to be applied. Filtering
      // therefore writes the chosen data out and leaves the design alone.
      flags = 0;
      filtering = true;
    } else if (word == "-fileout") {
      if (i + 1 >= argc) return fail("Missing argument to -fileout option\n");
      std::string name = argv[++i];
      // A repeated -fileout closes the earlier file first. The mark is cleared before the new name
      // is tried, so that a failed open cannot lead to closing the same file twice.
      if (close_out) fclose(out);
      close_out = false;
      if (name == "stdout") out = stdout;
      else if (name == "stderr") out = stderr;
      else if (!(out = fopen(name.c_str(), "w"))) {
        Ymessage_print2(YMSG_ERROR, "icread_con", "Could not open %s for writing.\n", name.c_str());
        return TCL_ERROR;
      } else
        close_out = true;
    } else if (unknown_option("icread_con", word.c_str())) {
      if (close_out) fclose(out);
      return command_usage(read_con_cmd, interp, "icread_con");
    } else
      file = word;
  }
  // Filtering must keep the flags at zero, so routing is not added then. With -ignore_routing the
  // bit simply stays off.
  if (!ignore_routing && !filtering) flags |= CONS_ROUTING;
  if (filtering && !out) out = stdout;
  // The output is passed only when filtering, since readcons ignores the mask without it. A
  // -fileout without a filter still creates the file but writes nothing to it.
  int failed = readcons(file.c_str(), static_cast<int>(flags), static_cast<int>(mask), filtering ? out : nullptr);
  // Standard output stays open, so it is flushed to make the filtered text appear before whatever
  // the script prints next.
  if (out) fflush(out);
  if (close_out) fclose(out);
  Tcl_ResetResult(interp);
  if (failed) return TCL_ERROR;
  Ymessage_print2(YMSG_PLAIN, "icread_con", "%s read.\n", file.c_str());
  return TCL_OK;
}

// The stage directories of icread_ic, in search order.
struct Stage {
  // The directory is relative to the working directory; the name is what -stage is compared with.
  // Clearing the enabled mark removes a stage from the search without disturbing the order.
  const char *dir, *name;
  bool enabled;
};

int read_ic_usage() {
  const char *lines[] = {"Wrong # of args!",
                         "icread_ic [<designName>|-help] [-read_no_parameter] [-read_no_library] [-read_no_circuit] "
                         "[-read_no_constraint] [-latest] [-earliest] [-ignore_bind_errors] [-stage {floorplan place "
                         "global_route detail_route}]\n"};
  // The two lines are wrapped at the normal margin, then the default files are listed at changed
  // settings. The former margin and indent are saved and put back so that later messages are not
  // affected.
  usage_wrapped("icread_ic", lines, 2);
  int margin = Ymessage_margin(0), indent = Ymessage_indent(4);
  usage_default_files({"par", "lib", "ckt", "con"});
  Ymessage_print3(YMSG_ERROR, nullptr, "By default all four file components are read.\n");
  Ymessage_margin(margin);
  Ymessage_indent(indent);
  return TCL_ERROR;
}

// Reads a whole design in dependency order: parameters, libraries, circuit, blocks, constraints.
// Each step that fails stops the command, and what was read before it stays loaded.
int read_ic_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (ICbase_help(objc, objv)) return read_ic_usage();
  // Ordered from the most finished stage to the least, because the first directory that exists is
  // taken.
  Stage stages[] = {{"route/output", "detail_route", true},
                    {"groute/output", "global_route", true},
                    {"place/output", "place", true},
                    {"floorplan/output", "floorplan", true}};
  bool par = true, lib = true, ckt = true, con = true, search = true, ignore_bind = false;
  std::string name = cktNameG;
  for (int i = 1; i < objc; i++) {
    const char *word = Tcl_GetString(objv[i]);
    if (strncmp(word, "-read_no_par", 12) == 0) par = false;
    else if (strncmp(word, "-read_no_lib", 12) == 0) lib = false;
    else if (strncmp(word, "-read_no_cir", 12) == 0) ckt = false;
    else if (strncmp(word, "-read_no_con", 12) == 0) con = false;
    else if (strncmp(word, "-lat", 4) == 0) search = true;
    else if (strncmp(word, "-ear", 4) == 0) search = false;
    else if (strncmp(word, "-igno", 5) == 0) ignore_bind = true;
    else if (strncmp(word, "-sta", 4) == 0) {
      if (i + 1 >= objc) {
        Ymessage_print(YMSG_ERROR, "icread_ic", "missing argument to the icread_ic -stage option.\n");
        return TCL_ERROR;
      }
      const char *stage = Tcl_GetString(objv[++i]);
      Stage *chosen = nullptr;
      // Four letters decide without regard to case, so "deta" and "DETAIL_ROUTE" both select
      // detailed routing. The first four letters of the names must therefore stay distinct.
      for (Stage &s : stages)
        if (strncasecmp(stage, s.name, 4) == 0) chosen = &s;
      if (!chosen) {
        Ymessage_print2(YMSG_ERROR, "icread_ic", "Unknown P&R stage:%s\n", stage);
        return TCL_ERROR;
      }
      // Leaves exactly one stage enabled. A later -stage option replaces the choice, since it
      // rewrites all the marks.
      for (Stage &s : stages) s.enabled = &s == chosen;
    } else if (unknown_option("icread_ic", word))
      return read_ic_usage();
    else
      name = word;
  }
  Tcl_ResetResult(interp);
  // The parameter file comes from the design name and not from a stage directory; the stage search
  // has not even run yet.
  if (par && readpar((name + ".par").c_str())) return TCL_ERROR;
  std::string dir;
  if (search)
    for (const Stage &s : stages)
      if (s.enabled && exists(s.dir)) {
        // Only the first hit is used. If routing output exists but lacks a file, the fallback
        // below goes to the design's own file, not to the next stage. With -earliest the search is
        // skipped and the directory stays empty.
        dir = s.dir;
        break;
      }
  auto staged = [&](const char *file, const char *extension) {
    // Chooses file by file: with a stage directory "place/output" and the design "chip", the
    // library is place/output/zorvex.lib if present, else chip.lib.
    std::string path = dir + "/" + file;
    if (!dir.empty() && Yfile_Z_exists(path.c_str())) return path;
    return name + "." + extension;
  };
  if (lib) {
    std::string path = staged("zorvex.lib", "lib");
    if (readlib(path.c_str())) return TCL_ERROR;
    // A second library file in the stage directory is read in addition to the first. It is
    // optional and has no counterpart beside the design.
    if (!dir.empty() && Yfile_Z_exists((dir + "/zorvex.lib2").c_str()) && readlib((dir + "/zorvex.lib2").c_str()))
      return TCL_ERROR;
  }
  if (ckt) {
    // The bind setting is saved, changed for this read and restored before the result is tested,
    // so a failed read does not leave it altered.
    int previous = Ystructure_exit_on_bind_error(-1);
    if (ignore_bind) Ystructure_exit_on_bind_error(0);
    int failed = readckt(staged("zorvex.ckt", "ckt").c_str());
    Ystructure_exit_on_bind_error(previous);
    if (failed) return TCL_ERROR;
  }
  if (!con) return TCL_OK;
  // The block file belongs to the constraint step, so -read_no_constraint skips it too. It is
  // optional, and it is read before the constraints so that they find the blocks in place.
  if (exists(name + ".blk")) {
    ErrorWatch errors;
    if (Yblk_read((name + ".blk").c_str()) || errors.grew()) return TCL_ERROR;
    Ymessage_print2(YMSG_PLAIN, "icread_ic", "%s read.\n", (name + ".blk").c_str());
  }
  unsigned flags = CONS_ALL_KINDS;
  if (!dir.empty() && exists(dir + "/zorvex.con")) {
    // The stage's constraints come first and without routing. Pads and blocks that are present
    // afterwards are then removed from the flags, so the design's own file cannot overwrite the
    // placed ones.
    if (readcons((dir + "/zorvex.con").c_str(), static_cast<int>(~CONS_ROUTING), 0, nullptr)) return TCL_ERROR;
    if (ICreadcons_present(CONS_PAD, -1)) flags &= ~CONS_PAD;
    if (barrayG) flags ^= CONS_BLOCK;
  }
  // A design without a constraint file is not an error; the command then ends successfully.
  if (exists(name + ".con") && readcons((name + ".con").c_str(), static_cast<int>(flags), 0, nullptr))
    return TCL_ERROR;
  return TCL_OK;
}

// The number of lines is deduced from the braced list at the call, so it cannot disagree with the
// text.
template <size_t N>
int no_arg_usage(const char *routine, const char *const (&lines)[N]) {
  usage_lines(routine, lines, N);
  return TCL_ERROR;
}

int free_ckt_cmd(ClientData, Tcl_Interp *interp, int argc, Argv) {
  if (argc != 1)
    return no_arg_usage("icfree_ckt", {"Wrong # of args!\n", "icfree_ckt\n", "Deletes circuit information and frees memory.\n"});
  // The routing areas are deleted before the circuit, while the records of the circuit still
  // exist.
  Yrouting_delete_areas(0);
  Ystructure_free_circuit();
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int free_lib_cmd(ClientData, Tcl_Interp *interp, int argc, Argv) {
  if (argc != 1)
    return no_arg_usage("icfree_lib",
                        {"Wrong # of args!\n", "icfree_lib\n", "Deletes model and library information and frees memory.\n"});
  // The models are collected before the first one is freed. The enumeration keeps its position in
  // the tree, and freeing models while it runs could pull the current entry from under it.
  std::vector<YMODEL *> models;
  if (model_treeG)
    for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0))
      models.push_back(static_cast<YMODEL *>(m));
  for (YMODEL *model : models) Ystructure_free_model(model);
  // The models are already gone, so the tree is freed without a function for its entries. The
  // pointer is then cleared, which is what makes model_extension answer that there is no model
  // information.
  if (model_treeG) Yrbtree_free(model_treeG, nullptr);
  model_treeG = nullptr;
  Ystructure_free_templates();
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int free_con_cmd(ClientData, Tcl_Interp *interp, int argc, Argv) {
  if (argc != 1)
    return no_arg_usage("icfree_con",
                        {"Wrong # of args!\n", "icfree_con\n", "Deletes constraint information and frees memory.\n"});
  // The constraints live in the design records they were applied to; they
  // go with the circuit (icfree_ckt).  Say so rather than claim a release.
  Ymessage_print(YMSG_ERROR, "icfree_con", "Constraint information cannot be freed on its own; use icfree_ckt.\n");
  // The explanation has been printed as a message, so the interpreter's result is left empty. The
  // error code tells a script that nothing was freed.
  Tcl_ResetResult(interp);
  return TCL_ERROR;
}

int free_par_cmd(ClientData, Tcl_Interp *interp, int argc, Argv) {
  if (argc != 1) {
    Ymessage_print(YMSG_ERROR, "icfree_par", "Wrong # of args!\n");
    Ymessage_print(YMSG_ERROR, nullptr, "icfree_par\n");
    return TCL_ERROR;
  }
  // The same release that icread_par performs before it reads a new file.
  Yrules_free();
  Tcl_ResetResult(interp);
  return TCL_OK;
}


}  // namespace

// The table that the rest of the program sees by default is the one for foreign formats. The
// native readers do not go through this pointer; they pass their own table.
YSTRUCTURE_FUNCS *init_functionG = &foreign_hooksG;

void process_technology(int require_vias) {
  // The summary is built once. While it exists later calls do nothing, so a different require_vias
  // value has no effect until techG is null again.
  if (!techG) ICtechno_init(sizeof(TechSummary), require_vias);
}

// Reads a parameter file, installs it as the current tree and then applies the entries that need
// action: libraries, vias and the alignment tolerance. Returns 1 on failure and 0 on success, as
// do the readers below.
int readpar(const char *path) {
  ErrorWatch errors;
  YLEX *handle = Yreadpar_init(path, YPROGRAM_ALL, YREADPAR_WHOLE_NAME);
  YRBTREE *tree = handle ? Yreadpar_file(handle) : nullptr;
  if (!handle) {
    Ymessage_print2(YMSG_ERROR, "readpar", "Could not read %s file\n", path);
    return 1;
  }
  // The old tree is given up only after the new file could be opened, so a wrong path leaves the
  // current parameters in force.
  if (par_treeG) Yreadpar_free_tree(par_treeG);
  par_treeG = tree;
  int count;
  // The last argument works as a cursor: 1 starts at the first entry with this key and 0 goes on
  // to the next, until null. The loop for the tolerance uses the same pattern.
  for (char **words = Yreadpar_lookup(tree, "library", YPROGRAM_ALL, &count, 1); words;
       words = Yreadpar_lookup(tree, "library", YPROGRAM_ALL, &count, 0)) {
    // A library with no second word counts as "pre". Place 1 is used for pre and 2 for post;
    // another word is reported, and that error makes the whole read fail at the end.
    if (count == 1) Ystructure_add_library(words[0], 1);
    else if (strcmp(words[1], "pre") == 0) Ystructure_add_library(words[0], 1);
    else if (strcmp(words[1], "post") == 0) Ystructure_add_library(words[0], 2);
    else Ymessage_print2(YMSG_ERROR, "readpar", "Unknown library option:%s\n", words[1]);
  }
  double tolerance = 0;
  bool tracks = false;
  for (char **words = Yreadpar_lookup(tree, "alignment_tolerance", YPROGRAM_ALL, &count, 1); words;
       words = Yreadpar_lookup(tree, "alignment_tolerance", YPROGRAM_ALL, &count, 0)) {
    // The value is the second word, so shorter entries are skipped. If several entries qualify,
    // the last one decides both the number and its unit.
    if (count < 2 || strncmp(words[0], "alignm", 6) != 0) continue;
    tolerance = atof(words[1]);
    tracks = words[1][0] && words[1][strlen(words[1]) - 1] == 't';
  }
  // Vias are required unless the entry has exactly one word and that word is "off".
  int require_vias = 1;
  if (char **words = Yreadpar_lookup(tree, "require_vias", YPROGRAM_ALL, &count, 1); words && count == 1)
    require_vias = strcmp(words[0], "off") != 0;
  // Must run before the tolerance is set, because a tolerance in tracks needs the pitch from
  // techG.
  process_technology(require_vias);
  if (tolerance > 0) {
    if (tracks) {
      // Used when the technology gives no pitch for the first routing layer, and then a warning is
      // printed. A tolerance of "0.5t" becomes 0.5 * 20 = 10 with a pitch of 20, and 0.5 * 10 = 5
      // with this default.
      double pitch = 10;
      if (techG && techG->num_routing > 0 && techG->pitch[1] > 0)
        pitch = techG->pitch[1];
      else
        Ymessage_print(YMSG_WARNING, "readpar", "No pitch specified.\n");
      Yposition_tolerance(tolerance * pitch);
    } else {
      Yposition_tolerance(Yscale_in(tolerance));
    }
  }
  // Counts errors from the parser as well as from the steps above. The new tree and the libraries
  // already added remain in place even when the answer is failure.
  if (errors.grew()) return 1;
  Ymessage_print2(YMSG_PLAIN, "readpar", "%s read.\n", path);
  return 0;
}

int readlib(const char *path) {
  // Done before the file is looked for, so it happens even when the library does not exist.
  init_fh(0, 0);
  if (!Yfile_Z_exists(path)) {
    Ymessage_print2(YMSG_ERROR, "readlib", "Could not open:%s\n", path);
    return 1;
  }
  ErrorWatch errors;
  // No design name is given, since a library stands on its own. In the build call the first path
  // is the library and the second the circuit, so null there means there is no circuit to read.
  Ystructure_init(nullptr, &native_hooksG);
  int failed = Ystructure_build(path, nullptr, &native_hooksG);
  // A read that counted errors failed, whatever the build answered.
  if (failed || errors.grew()) {
    Ymessage_print(YMSG_PLAIN, nullptr, "\nSyntax errors exist.\n\n");
    return 1;
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, "Library file:%s read successfully.\n\n", path);
  return 0;
}

int readckt(const char *path) {
  if (!exists(path)) {
    Ymessage_print2(YMSG_ERROR, "readckt", "Could not open:%s\n", path);
    return 1;
  }
  ErrorWatch errors;
  // The counterpart of readlib: the design name is set and only the circuit path is passed. Models
  // are expected from a library read earlier, which is why read_ic_cmd keeps that order.
  Ystructure_init(cktNameG, &native_hooksG);
  int failed = Ystructure_build(nullptr, path, &native_hooksG);
  if (failed || errors.grew()) {
    Ymessage_print2(YMSG_PLAIN, nullptr, "\nSyntax errors exist in file:%s.\n\n", path);
    return 1;
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, "Circuit file:%s read successfully.\n\n", path);
  return 0;
}

int readcons(const char *path, int flags, int filter, FILE *out) {
  if (!exists(path)) {
    Ymessage_print2(YMSG_ERROR, "readcons", "Could not open:%s\n", path);
    return 1;
  }
  ErrorWatch errors;
  FHfixcons_check_constraints(2);
  // The kinds travel as an int through the interface but are used as bits, so they are turned back
  // to unsigned before testing. Values such as ~CONS_ROUTING arrive as negative numbers.
  unsigned bits = static_cast<unsigned>(flags);
  // The defaults are put in before the file is read, so entries in the file can replace them.
  if (bits & CONS_ROUTING) ICreadcons_defaults(nullptr);
  // Zero flags mean that nothing is applied, which is the filtering case. The mask is passed on
  // only together with an output file.
  int failed = ICreadcons(path, flags != 0 ? CONS_APPLY : 0, bits, out, out ? static_cast<unsigned>(filter) : 0);
  if (bits & CONS_FIXED) {
    FHfixcons_check_constraints(0);
    // Once the file is in, the fixed locations are set up again for each instance that has some.
    // Instances are numbered from 1, and those without a location list are skipped.
    for (int i = 1; i <= numinstsG; i++)
      if (YINST *inst = instarrayG[i]; inst->fixcons && inst->fixcons->locs)
        FHfixcons_init(inst, inst->fixcons->locs);
  }
  failed = failed || errors.grew();
  if (failed)
    Ymessage_print2(YMSG_PLAIN, nullptr, "\nSyntax errors exist in file:%s.\n\n", path);
  else
    Ymessage_print2(YMSG_PLAIN, nullptr, "Constraint file:%s read successfully.\n\n", path);
  return failed;
}

// Commands of the placement and writer units.
int icread_placement_cmd(ClientData, Tcl_Interp *, int, const char **);
// Defined in the units that implement these commands; they are declared here so that the package
// can register them.
int icwrite_placement_cmd(ClientData, Tcl_Interp *, int, const char **);
void register_native_writers(Tcl_Interp *interp);
// The routing and region commands, in their places of the package.
void register_routing_readers(Tcl_Interp *interp);
void register_routing_writer(Tcl_Interp *interp);

int equiv_cons_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv);
void register_editing_commands(Tcl_Interp *interp);

// Tcl's load command looks for a function named after the package with _Init, so this name and
// signature are part of the interface. It creates the commands and links one variable, and returns
// TCL_OK.
int Zorvex_Init(Tcl_Interp *interp) {
  // The registration order of the package; commands that other parts of the
  // suite supply join in their places when they are built.
  create_cmd(interp, "icequiv_cons", equiv_cons_cmd, nullptr, nullptr);
  // Two names for one procedure, the short and the long form. The same is done below for the
  // cross-reference and via commands.
  create_objcmd(interp, "icfix_inst", ICinstfix_objfunc, nullptr, nullptr);
  create_objcmd(interp, "icfix_instance", ICinstfix_objfunc, nullptr, nullptr);
  create_cmd(interp, "icfree_con", free_con_cmd, nullptr, nullptr);
  create_cmd(interp, "icfree_ckt", free_ckt_cmd, nullptr, nullptr);
  create_cmd(interp, "icfree_lib", free_lib_cmd, nullptr, nullptr);
  create_cmd(interp, "icfree_par", free_par_cmd, nullptr, nullptr);
  create_objcmd(interp, "icinstance", ICinstance_objfunc, nullptr, nullptr);
  create_objcmd(interp, "icmodel", ICmodel_objfunc, nullptr, nullptr);
  // Placed directly after icmodel because it extends that command's procedure.
  register_model_extension(interp);
  create_objcmd(interp, "icnet", ICnet_objfunc, nullptr, nullptr);
  create_cmd(interp, "icpad", pad_func, nullptr, nullptr);
  create_cmd(interp, "icpadgroup", padgroup_func, nullptr, nullptr);
  create_cmd(interp, "icpad_ring", padring_func, nullptr, nullptr);
  // Without the window's I/O editor the pads are placed from scripts too.
  register_pad_placement(interp, nullptr);
  create_cmd(interp, "icportcells", portcells_cmd, nullptr, nullptr);
  register_pin_commands(interp);
  // Extends icnet in the same way as icmodel above, through its procedure and after the command
  // has been created.
  ICregister_extensionObj(interp, ICnet_objfunc, foreign::net_parasitics_extension);
  create_cmd(interp, "icread_blk", read_blk_cmd, nullptr, nullptr);
  create_cmd(interp, "icread_ckt", read_ckt_cmd, nullptr, nullptr);
  create_cmd(interp, "icread_con", read_con_cmd, nullptr, nullptr);
  create_cmd(interp, "iccrossref", crossref_cmd, nullptr, nullptr);
  create_cmd(interp, "icread_crossref", crossref_cmd, nullptr, nullptr);
  create_objcmd(interp, "icread_ic", read_ic_cmd, nullptr, nullptr);
  create_cmd(interp, "icread_lib", read_lib_cmd, nullptr, nullptr);
  create_cmd(interp, "icread_par", read_par_cmd, nullptr, nullptr);
  create_cmd(interp, "icread_placement", icread_placement_cmd, nullptr, nullptr);
  register_routing_readers(interp);
  create_objcmd(interp, "icvia", ICvia_objfunc, nullptr, nullptr);
  create_objcmd(interp, "icvias", ICvia_objfunc, nullptr, nullptr);
  register_design_switches(interp);
  register_layer_command(interp);
  register_native_writers(interp);
  create_cmd(interp, "icwrite_placement", icwrite_placement_cmd, nullptr, nullptr);
  register_routing_writer(interp);
  register_editing_commands(interp);
  // The instance count, read-only: a script that set it would send the
  // commands past the end of the instance array.
  Tcl_LinkVar(interp, "icnum_instances", reinterpret_cast<char *>(&numinstsG), TCL_LINK_INT | TCL_LINK_READ_ONLY);
  return TCL_OK;
}
