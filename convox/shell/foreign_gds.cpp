// The GDS2 stream commands of the foreign-format package: reading a stream
// into the GDS library, writing the design or the library as a stream, and
// the GDS layer map.
#include <cmath>
#include <memory>

#include "foreign_command.h"
#include "ydeck.h"
#include "ymalloc.h"
#include "yscale.h"
#include "ystring.h"

namespace foreign {

namespace {

// These bits live in bmodeG, which outlasts the call. The reader passes its choices to the workers
// through them, not as arguments, and so it clears its own bits before each parse.
constexpr unsigned BMODE_GDS_VERBOSE = 1u << 17;
constexpr unsigned BMODE_GDS_CONVERT_ONLY = 1u << 21;
constexpr unsigned BMODE_GDS_CONVERT = 1u << 22;
constexpr unsigned BMODE_GDS_TOP = 1u << 23;
constexpr unsigned BMODE_GDS_CELL = 1u << 24;
constexpr unsigned UMODE_GDS_REPLACE = 1u << 1;
constexpr unsigned UMODE_GDS_NOWARN = 1u << 3;
constexpr unsigned UMODE_GDS_UNDEFINED_IGNORED = 1u << 10;
constexpr unsigned UMODE_ADAPTIVE_STAIRSTEP = 1u << 12;

// Writer flags of icwrite_gds2.
constexpr int GDS_DUMMY_MODELS = 0x1, GDS_ROUTING = 0x4, GDS_PROPERTIES = 0x8, GDS_REMOVE_CONFLICTS = 0x10,
              GDS_AVOID_DESIGN = 0x20, GDS_INCLUDE = 0x40, GDS_IGNORE = 0x80, GDS_INTERNALIZE = 0x100,
              GDS_NET_LABELS = 0x200, GDS_VERT_LABELS = 0x400, GDS_MUST_ASSOCIATE = 0x800,
              GDS_OPTIONAL = 0x1000, GDS_FLATTEN_VIAS = 0x2000, GDS_CREATE_VIAS = 0x4000,
              GDS_ONLY_REFERENCED = 0x8000, GDS_VERSION = 0x10000, GDS_GENERATIONS = 0x20000,
              GDS_ZORVEX_ATTRIBUTES = 0x40000;

// The values the layer map takes for what a KEEPOUT does not give.
constexpr double kKeepoutUnset = -2251799813685248.0;  // -2^51
// A shrink that is given must be greater than 0, so -1 can't collide with one and stands for "no
// HOLLOW".
constexpr double kShrinkUnset = -1.0;

// unique_ptr doesn't call its deleter on a null pointer, so a holder left empty by a failed fopen
// never reaches fclose.
struct FileCloser {
  void operator()(FILE *f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// On failure the error is already reported and the holder comes back empty. The caller only has to
// test it and return TCL_ERROR.
File open_file(const char *routine, const std::string &name, const char *mode) {
  File f(fopen(name.c_str(), mode));
  if (!f) failf(routine, "Cannot open file %s: %s\n", name.c_str(), strerror(errno));
  return f;
}

// A deck of copied texts, freed with them.
struct TextDeck {
  // Stays null until the first add, so a writer that gets a null deck knows that no name was
  // listed.
  YDECK *deck = nullptr;
  ~TextDeck() {
    if (deck) Ydeck_free(deck, Ymalloc_free);
  }
  // The text is cloned because its source may go first: the names of -dummy_models are freed right
  // after they are added. The deck owns the clones.
  void add(const char *text) {
    if (!deck) deck = Ydeck_init();
    Ydeck_enqueue(deck, Ystrclone(text));
  }
};

int read_gds2_usage() {
  static const char *const kLines[] = {
      "Wrong # of args!\n",
      "icread_gds2 [-ascii filename] [-boundary_depth <max_depth>] [-cell <cell>] [-convert_only] [-depth "
      "<max_depth>] [-dump] [-dumpfile <dumpFileName>] [-extract_placement <cell>] [-ignore {ignore_list}] "
      "[-model_obs {keepout|wire|bloated}] [-noconvert] [-help] [-quiet] [-reference <reference_obj>] [-replace] "
      "[-toplevel <cell>] [-two_pass] [-undefined_ignored] [-view] [-verbose] [-process_only] [<filename>]\n",
      "Options: (alphabetical)\n",
      "-ascii reads the text form of a stream instead of the stream.\n",
      "-boundary_depth limits the depth at which boundaries are taken.\n",
      "-cell converts the named cell only.\n",
      "-convert_only keeps no viewing data.\n",
      "-depth limits the depth of the conversion.\n",
      "-dump writes the text form of the stream and converts nothing.\n",
      "-dumpfile names the file of the text form (and dumps).\n",
      "-extract_placement names the cell whose placement is extracted.\n",
      "-model_obs tells how obstructions become keepouts: keepout, wire or bloated (the default).\n",
      "-noconvert reads the stream for viewing only.\n",
      "-quiet and -verbose set the amount of reporting.\n",
      "-reference names a GDS or geometry object: only the structures it references are translated.\n",
      "-replace replaces structures defined before by new definitions.\n",
      "-toplevel converts from the named top-level cell.\n",
      "-two_pass writes the text form first and reads it back.\n",
      "-undefined_ignored ignores undefined GDS layers.\n",
      "-process_only converts what earlier calls read; nothing is read.\n",
      "Examples:\n",
      "icread_gds2 -toplevel chip chip.gds\n",
      "icread_gds2 -noconvert -view cells.gds\n",
      "icread_gds2 -sizer -cell inv cells.gds\n"};
  return usage_wrapped_default("icread_gds2", kLines, sizeof kLines / sizeof *kLines, "gds", 21);
}

// A command made by the GDS or geometry code: its client data is one of
// their objects.
bool gds_object_procedure(Tcl_ObjCmdProc *procedure) {
  // The table may hold null entries, which are skipped. A null procedure therefore matches
  // nothing, even when the table has a null entry.
  for (Tcl_ObjCmdProc *proc : foreign_workersG.gds_reference_procs)
    if (proc && procedure == proc) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- icread_gds2

int read_gds2_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icread_gds2";
  // Tested before anything is changed, so asking for help as the first word leaves the mode bits
  // of the last read as they were.
  if (argc >= 2 && prefix(argv[1], "-h", 2)) return read_gds2_usage();
  // Clearing first keeps one call's -toplevel, -cell or -noconvert from leaking into the next.
  // Conversion is then on unless -noconvert turns it off.
  bmodeG &= ~(BMODE_GDS_VERBOSE | BMODE_GDS_CONVERT_ONLY | BMODE_GDS_CONVERT | BMODE_GDS_TOP | BMODE_GDS_CELL);
  bmodeG |= BMODE_GDS_CONVERT;
  // All the obstruction modes go before the default one is set, so exactly one default is in force
  // until -model_obs changes it.
  umodeG &= ~(UMODE_GDS_REPLACE | UMODE_OBS_MODES | UMODE_GDS_UNDEFINED_IGNORED);
  umodeG |= UMODE_OBS_MODEL;
  // The option loop edits the mode bits as it goes but keeps names and depths in locals. The
  // library isn't touched until every word has been parsed and the workers are known to be there.
  const char *ascii = nullptr, *dumpfile = nullptr, *cell = nullptr, *given = nullptr;
  // The two depths differ in their defaults: 0 is handed on as the depth limit, while -1 for
  // boundary_depth means that the library's own value stays.
  int two_pass = 0, process = 0, dump = 0, depth = 0, boundary_depth = -1;
  bool top = false, cell_given = false, has_reference = false;
  void *reference = nullptr;
  // Owns its table until the library takes it over, so every early return below frees what was
  // collected.
  NameTable pin_ignore;
  // The first test that matches wins, and only the stated number of leading characters is
  // compared. "-vie" is -view, which is accepted and does nothing; "-vi" is too short for that and
  // falls through to -verbose, which needs only "-v". Moving -verbose ahead of -view would make
  // every -view a -verbose.
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    const char *value = nullptr;
    // Steps i onto the option's value, so the loop doesn't see that word as an option or a file
    // name. It gives null, with the error already reported, when the option is the last word.
    auto take = [&](const char *missing_text) { return value = option_value(i, argc, argv, kRoutine, missing_text); };
    if (prefix(w, "-ascii", 4)) {
      if (!take("Missing cell name argument to -ascii option.\n")) return TCL_ERROR;
      ascii = value;
    } else if (prefix(w, "-view", 4)) {
    } else if (prefix(w, "-verbose", 2)) bmodeG |= BMODE_GDS_VERBOSE;
    else if (prefix(w, "-quiet", 2)) bmodeG |= BMODE_QUIET;
    else if (prefix(w, "-noconvert", 3)) bmodeG &= ~BMODE_GDS_CONVERT;
    else if (prefix(w, "-two_pass", 4)) two_pass = 1;
    else if (prefix(w, "-one_pass", 4)) two_pass = 0;
    else if (prefix(w, "-process", 4)) process = 1;
    else if (prefix(w, "-boundary_depth", 4) || prefix(w, "-depth", 4)) {
      // One branch serves both options. The second character tells them apart: "-boundary_depth"
      // has 'b', "-depth" has 'd'. It picks the message and the variable to fill.
      bool boundary = w[1] == 'b';
      if (!take(boundary ? "Missing file name argument to -boundary_depth option.\n"
                         : "Missing file name argument to -depth option.\n"))
        return TCL_ERROR;
      // Tcl_GetInt leaves its own message in the interpreter when the word is no integer, so
      // nothing is added here.
      if (Tcl_GetInt(interp, value, boundary ? &boundary_depth : &depth) != TCL_OK) return TCL_ERROR;
    } else if (!strcmp(w, "-dump")) dump = 1;
    else if (prefix(w, "-dumpfile", 6)) {
      // "-dump" is matched as a whole word before this, and this option needs "-dumpf". An
      // abbreviation such as "-dum" matches neither.
      if (!take("Missing file name argument to -dumpfile option.\n")) return TCL_ERROR;
      dumpfile = value;
      // Naming the dump file is enough to ask for the dump; -dump need not be given as well.
      dump = 1;
    } else if (prefix(w, "-convert_only", 3)) bmodeG |= BMODE_GDS_CONVERT_ONLY;
    else if (prefix(w, "-help", 2)) return read_gds2_usage();
    else if (prefix(w, "-reference", 4)) {
      if (!take("Missing reference option to -reference option.\n")) return TCL_ERROR;
      // The lookup yields both the command's procedure and its client data. The procedure is what
      // proves the type of the untyped pointer, so it must be checked before the pointer goes to
      // the library.
      Tcl_ObjCmdProc *proc = nullptr;
      if (!command_procedure(interp, value, &proc, &reference))
        return failf(kRoutine, "Cannot find reference object %s.\n", value);
      // Only the GDS and geometry code make commands whose client data is a reference object.
      if (!gds_object_procedure(proc)) return failf(kRoutine, "%s is not a GDS or geometry object.\n", value);
      // Reached only when the name was found and its procedure accepted, so the flag vouches for
      // the pointer.
      has_reference = true;
    } else if (prefix(w, "-model_obs", 4)) {
      if (model_obs_option(kRoutine, i, argc, argv) != TCL_OK) return TCL_ERROR;
    } else if (prefix(w, "-replace", 4)) umodeG |= UMODE_GDS_REPLACE;
    else if (prefix(w, "-undefined_ignored", 4)) umodeG |= UMODE_GDS_UNDEFINED_IGNORED;
    else if (prefix(w, "-toplevel", 4)) {
      if (!take("Missing cell name argument to -toplevel option.\n")) return TCL_ERROR;
      // -toplevel and -cell clear each other's bit and share one name variable, so the later one
      // decides: "-cell a -toplevel b" leaves only BMODE_GDS_TOP set, with cell b.
      bmodeG = (bmodeG & ~BMODE_GDS_CELL) | BMODE_GDS_TOP;
      cell = value;
      top = true;
    } else if (prefix(w, "-ignore", 4)) {
      // The list would be read and then used for nothing: refused rather
      // than silently dropped.
      if (!take("Missing list argument to -ignore option.\n")) return TCL_ERROR;
      return fail(kRoutine, "The -ignore option is not supported.\n");
    } else if (prefix(w, "-cell", 4)) {
      if (!take("Missing cell name argument to -cell option.\n")) return TCL_ERROR;
      bmodeG = (bmodeG & ~BMODE_GDS_TOP) | BMODE_GDS_CELL;
      cell = value;
      cell_given = true;
    } else if (prefix(w, "-extract_placement", 2)) {
      if (!take("Missing cell name argument to -extract_placement.\n")) return TCL_ERROR;
      // Shares the name variable with -cell and -toplevel but sets neither mode bit, so the last
      // of the three options given supplies the name.
      cell = value;
    } else if (prefix(w, "-pin_ignore", 4)) {
      if (!take("Missing argument to the -pin_ignore option.\n")) return TCL_ERROR;
      if (!pin_ignore.add_list(interp, value)) {
        // add_list leaves Tcl's own message in the result. It is dropped so that the caller sees
        // only the option's message.
        Tcl_ResetResult(interp);
        return fail(kRoutine, "Incorrectly supplied list for -pin_ignore option.\n");
      }
    } else if (unknown_option(kRoutine, w)) return read_gds2_usage();
    else given = w;
  }
  std::string gds, text, dumped;
  // Both names are settled whatever the mode, since a null name falls back on the design's. For a
  // design chip, "-two_pass cells.gds" reads cells.gds and goes through chip.gdstxt, because the
  // text file is named by -ascii or the design, not by the stream.
  if (!settle_file(kRoutine, given, "gds", gds) || !settle_file(kRoutine, ascii, "gdstxt", text) ||
      (dumpfile && !file_name_fits(kRoutine, dumpfile)))
    return TCL_ERROR;
  // Without -dumpfile the dump is named after the stream: cells.gds gives cells.gdstxt.
  if (dump) dumped = dumpfile ? dumpfile : gds + "txt";
  const ForeignWorkers &w = foreign_workersG;
  // Only the workers of the chosen path are asked for, so a build without the dumper can still
  // read a stream in one pass. gds_init is needed by every path. The tests stop at the first
  // missing worker, which gives one error, and they come before the library is changed.
  if (!built(kRoutine, "GDS library (gds_init)", w.gds_init) ||
      (process && !built(kRoutine, "GDS conversion (gds_end)", w.gds_end)) ||
      (!process && (dump || two_pass) && !built(kRoutine, "GDS stream dump (CalmaReadFile)", w.CalmaReadFile)) ||
      (!process && !dump && !built(kRoutine, "GDS stream reader (gds_read_ascii)", w.gds_read_ascii)))
    return TCL_ERROR;
  GDSLIB *library = w.gds_init();
  // Written on each call, as 0 when -depth is absent, so a limit set earlier doesn't carry over.
  // The boundary depth is written only when it is 0 or more; a negative -boundary_depth counts as
  // not given.
  library->depth_limit = depth;
  if (boundary_depth >= 0) library->boundary_depth = boundary_depth;
  if (has_reference) library->reference = reference;
  if (pin_ignore.get()) {
    // This tests the library's table, not the words of the call: two -pin_ignore options in one
    // call have already been merged into the local table. On this return the local table is freed
    // and the library keeps the one it had.
    if (library->pin_ignore) return fail(kRoutine, "Multiple -pin_ignore options.\n");
    library->pin_ignore = pin_ignore.table;  // the library keeps it
    // Letting go of the pointer keeps the destructor from freeing the table that the library now
    // holds.
    pin_ignore.table = nullptr;
  }
  Tcl_ResetResult(interp);
  // The conflict is reported but doesn't stop the command: "-noconvert -cell inv" prints the
  // error, turns conversion back on and goes on to convert inv. The result of fail is dropped on
  // purpose for that.
  if (!(bmodeG & BMODE_GDS_CONVERT) && (top || cell_given)) {
    fail(kRoutine, top ? "conflicting options:-toplevel option forces conversion.\n"
                       : "conflicting options:-cell option forces conversion.\n");
    bmodeG |= BMODE_GDS_CONVERT;
  }
  // Comes before every reading mode, so with -process no file is opened, whatever -ascii, -dump or
  // -two_pass say.
  if (process) {
    w.gds_end();
    return TCL_OK;
  }
  // A text file given by the user wins over -dump and -two_pass. The last argument tells the
  // reader the form of its input: 0 for the text form, 1 for the stream itself.
  if (ascii) return reader_result(w.gds_read_ascii(text.c_str(), cell, 0));
  if (dump) {
    // The input is opened first because mode "w" empties an existing file. A mistyped stream name
    // then leaves the old dump intact.
    File in = open_file(kRoutine, gds, "rb");
    if (!in) return TCL_ERROR;
    File out = open_file(kRoutine, dumped, "w");
    if (!out) return TCL_ERROR;
    int status = w.CalmaReadFile(in.get(), out.get());
    if (status == 0) Ymessage_print2(YMSG_PLAIN, "gds_dump_ascii", "Dumped %s to %s.\n", gds.c_str(), dumped.c_str());
    return status ? TCL_ERROR : TCL_OK;
  }
  if (two_pass) {
    {
      // The inner block matters: leaving it closes both files, which flushes the text to disk
      // before it is read back by name. Without it the reader could see a truncated file.
      File in = open_file(kRoutine, gds, "rb");
      if (!in) return TCL_ERROR;
      File out = open_file(kRoutine, text, "w");
      if (!out) return TCL_ERROR;
      Ymessage_print2(YMSG_PLAIN, nullptr, "Generating gds intermediate file:%s\n", text.c_str());
      // A failed first pass ends the command here, so a partial text file is never converted.
      if (w.CalmaReadFile(in.get(), out.get())) return TCL_ERROR;
    }
    report_read("read_gds", gds);
    // The second pass reads the text just written, hence the 0, where a one-pass read gives the
    // stream's name and 1.
    return reader_result(w.gds_read_ascii(text.c_str(), cell, 0));
  }
  return reader_result(w.gds_read_ascii(gds.c_str(), cell, 1));
}

// ---------------------------------------------------------------- icwrite_gds2

namespace {

int write_gds2_usage() {
  static const char *const kLines[] = {
      "Wrong # of args!\n",
      "icwrite_gds2 [-abstract] [-allstructs] [-assemble_dir <assemdir>] [-avoid_design] [-create_vias] "
      "[-dummy_models {dummy_list}] [-file] [-flatten_vias] [-help] [-ignore {inst_list}] [-include {inst_list}] "
      "[-labels] [-libname <string>] [-limit_labels <integer>] [-metersPerDBUnit <float>] [-must_associate] "
      "[-net_labels {net_list}] [-no_defs {cell_list}] [-no_remove_conflicts] [-nowarn] [-only_referenced] "
      "[-optional] [-properties] [-internalize] [-reference <gdsfile>] [-substitute {struct_old1 struct_new1 "
      "struct_old2 struct_new2...}] [-remove_conflicts] [-struct <top_level_cell>] [-userUnitsPerDBUnit "
      "<float>] [-vert_labels] [<filename>]\n",
      "Options: (alphabetical)\n",
      "-allstructs writes every structure of the GDS library.\n",
      "-assemble_dir names the directory in which to look for GDS.\n",
      "-avoid_design leaves the design-level objects out.\n",
      "-create_vias creates via structures from the rules.\n",
      "-dummy_models writes dummy models for the listed missing references ({-all}: for all).\n",
      "-file writes a file (the default); -internalize keeps the result in the GDS library.\n",
      "-flatten_vias decomposes vias into cuts and layers.\n",
      "-ignore leaves the listed instances out; -include writes only the listed ones.\n",
      "-labels and -net_labels label the nets (all, or the listed ones).\n",
      "-libname names the library.\n",
      "-limit_labels gives the most geometries per net that get a label.\n",
      "-metersPerDBUnit gives the metres per database unit.  Defaults to 1E-9.\n",
      "-must_associate labels only on associated text layers.\n",
      "-no_defs lists the structures that are not written.\n",
      "-no_remove_conflicts and -remove_conflicts keep or remove conflicting definitions.\n",
      "-nowarn turns the structure replacement warnings off.\n",
      "-only_referenced writes only referenced cells.\n",
      "-optional writes optional ports.\n",
      "-properties writes properties.\n",
      "-reference names a GDS file whose structures are referenced.\n",
      "-substitute lists pairs of structures: the first replaced by the second.\n",
      "-struct writes the structures below the named top-level cell.\n",
      "-userUnitsPerDBUnit gives the user units per database unit.  Defaults to 1E-3.\n",
      "-vert_labels writes vertical labels.\n",
      "Multiple -reference arguments are possible\n"};
  return usage_wrapped_default("icwrite_gds2", kLines, sizeof kLines / sizeof *kLines, "gds", 21);
}

// A list option's value into the table; the option's messages as errors.
bool list_value(Tcl_Interp *interp, int &i, int argc, Argv argv, NameTable &table, const char *missing_text,
                const char *bad_text) {
  // Because i is a reference, it ends on the list word and the caller's loop goes on with the next
  // option. All three failures (no value, no list, bad elements) come back as false with the error
  // already reported, so callers just return TCL_ERROR.
  const char *value = option_value(i, argc, argv, "icwrite_gds2", missing_text);
  if (!value) return false;
  if (table.add_list(interp, value)) return true;
  Tcl_ResetResult(interp);
  fail("icwrite_gds2", bad_text);
  return false;
}

}  // namespace

// Parses the options into flags and tables, then hands them to one of two writers:
// calma_write_top_struct for structures of the GDS library (-allstructs or -struct), or CalmaWrite
// for the design. Nothing global is changed until the options, the file name and the workers have
// all been checked.
int write_gds2_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icwrite_gds2";
  // The first word is matched without regard to case, so "-H" gives help here. The test inside the
  // loop is case-sensitive.
  if (argc >= 2 && prefix_nocase(argv[1], "-h", 2)) return write_gds2_usage();
  // Routing and conflict removal are on unless told otherwise (0x4 | 0x10 = 0x14). The -1 values
  // mean that the option was not given.
  int flags = GDS_ROUTING | GDS_REMOVE_CONFLICTS, label_limit = -1, version = -1, generations = -1;
  double user_units = -1.0, meters = -1.0;
  const char *assemble = nullptr, *top = nullptr, *library_name = "zorvex", *given = nullptr;
  bool all = false, nowarn = false, net_labels_given = false, include_or_ignore = false;
  // The writers only get the raw pointers. These holders keep ownership and free everything on
  // return, so they must stay alive until the writer has finished.
  TextDeck references, dummies;
  NameTable selection, no_defs, net_labels, substitutions;
  // As in the reader, the first match wins and only the leading characters count. Where names
  // share a start the count is longer: -vert_labels and -version both begin with "-ver", so each
  // needs five characters. A new option must be checked against these counts as well as against
  // the order.
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    const char *value = nullptr;
    auto take = [&](const char *missing_text) { return value = option_value(i, argc, argv, kRoutine, missing_text); };
    if (prefix(w, "-zorvex_attr", 4)) flags |= GDS_ZORVEX_ATTRIBUTES;
    else if (prefix(w, "-assemble_dir", 4)) {
      // The directory is held to the same length limit as a file name, and is refused here, before
      // any output starts.
      if (!take("Missing argument to -assemble_dir option\n") || !file_name_fits(kRoutine, value)) return TCL_ERROR;
      assemble = value;
    } else if (prefix(w, "-help", 2)) return write_gds2_usage();
    else if (prefix(w, "-all", 4)) all = true;
    else if (prefix(w, "-create_vias", 4)) flags |= GDS_CREATE_VIAS;
    else if (prefix(w, "-avoid_design", 4)) flags |= GDS_AVOID_DESIGN;
    else if (prefix(w, "-struct", 4)) {
      if (!take("Missing top level cell to the -struct option.\n")) return TCL_ERROR;
      top = value;
    } else if (prefix(w, "-metersPerDBUnit", 4) || prefix(w, "-userUnitsPerDBUnit", 4)) {
      // 'm' marks -metersPerDBUnit and 'u' marks -userUnitsPerDBUnit. The choice picks both the
      // message and the variable that Tcl_GetDouble fills.
      bool m = w[1] == 'm';
      if (!take(m ? "Missing units argument to the -metersPerDBUnit option.\n"
                  : "Missing units argument to the -userUnitsPerDBUnit option.\n") ||
          Tcl_GetDouble(interp, value, m ? &meters : &user_units) != TCL_OK)
        return TCL_ERROR;
    } else if (prefix(w, "-libname", 4)) {
      if (!take("Missing string argument to the -libname option.\n")) return TCL_ERROR;
      library_name = value;
    } else if (prefix(w, "-dummy_models", 4)) {
      if (!take("Missing argument to -dummy_models option\n")) return TCL_ERROR;
      int count = 0;
      const char **names = nullptr;
      // Split here and not through list_value, because the names go into a deck and a lone "-all"
      // has a meaning of its own.
      if (Tcl_SplitList(interp, value, &count, &names) != TCL_OK) {
        Tcl_ResetResult(interp);
        return fail(kRoutine, "Incorrectly supplied list for -dummy_cells option.\n");
      }
      // The flag asks for dummy models and the deck says which ones. "{a b}" sets the flag and
      // queues a and b; "{-all}" sets the flag and queues nothing, and the bare flag is how "all"
      // is passed on.
      flags |= GDS_DUMMY_MODELS;
      if (!(count == 1 && !strcmp(names[0], "-all")))
        for (int n = 0; n < count; ++n) dummies.add(names[n]);
      // Tcl_SplitList returns the pointers and the strings in one block, so a single free releases
      // both. The deck has its own copies by now.
      Tcl_Free(reinterpret_cast<char *>(names));
    } else if (prefix(w, "-remove_conflicts", 4)) flags |= GDS_REMOVE_CONFLICTS;
    else if (prefix(w, "-no_remove_conflicts", 5)) flags &= ~GDS_REMOVE_CONFLICTS;
    else if (prefix(w, "-flatten_vias", 4)) flags |= GDS_FLATTEN_VIAS;
    else if (prefix(w, "-only_referenced", 4)) flags |= GDS_ONLY_REFERENCED;
    else if (prefix(w, "-nowarn", 4)) nowarn = true;
    else if (prefix(w, "-internalize", 4)) flags |= GDS_INTERNALIZE;
    else if (prefix(w, "-fil", 4)) flags &= ~GDS_INTERNALIZE;
    else if (prefix(w, "-label_nets", 4)) flags |= GDS_NET_LABELS;
    else if (prefix(w, "-must_associate", 4)) flags |= GDS_MUST_ASSOCIATE;
    else if (prefix(w, "-optional", 4)) flags |= GDS_OPTIONAL;
    else if (prefix(w, "-vert_labels", 5)) flags |= GDS_VERT_LABELS;
    else if (prefix(w, "-properties", 4)) flags |= GDS_PROPERTIES;
    else if (prefix(w, "-generations", 4)) {
      if (!take("Missing argument to the -generations option.\n") || Tcl_GetInt(interp, value, &generations) != TCL_OK)
        return TCL_ERROR;
      // Checked here so that the flag is set, and the library's field written, only for a value
      // from 2 to 99. Both ends are accepted.
      if (generations < 2 || generations > 99)
        return failf(kRoutine, "Invalid generations:%d given.  Must be >=2 <= 99.\n", generations);
      flags |= GDS_GENERATIONS;
    } else if (prefix(w, "-version", 5)) {
      if (!take("Missing argument to the -version option.\n") || Tcl_GetInt(interp, value, &version) != TCL_OK)
        return TCL_ERROR;
      if (version < 0) return failf(kRoutine, "Invalid version:%d given.  Must be >= 0.\n", version);
      flags |= GDS_VERSION;
    } else if (prefix(w, "-net", 4)) {
      // A flag of its own records the option, so a second -net_labels is refused even if the first
      // list was empty.
      if (net_labels_given) return fail(kRoutine, "Multiple -net_labels options.\n");
      if (!list_value(interp, i, argc, argv, net_labels, "Missing argument to the -net_labels option.\n",
                      "Incorrectly supplied list for -net_labels option.\n"))
        return TCL_ERROR;
      net_labels_given = true;
      // -label_nets sets the same bit but leaves the table null, which is how "all nets" differs
      // from a list of them.
      flags |= GDS_NET_LABELS;
    } else if (prefix(w, "-limit_labels", 4)) {
      if (!take("Missing argument to the -limit_labels option.\n") || Tcl_GetInt(interp, value, &label_limit) != TCL_OK)
        return TCL_ERROR;
    } else if (prefix(w, "-reference", 4)) {
      if (!take("Missing argument to the -reference option.\n") || !file_name_fits(kRoutine, value)) return TCL_ERROR;
      // Each -reference adds one more file to the deck, in the order given.
      references.add(value);
    } else if (prefix(w, "-no_defs", 5) || prefix(w, "-nodefs", 5)) {
      // A second -no_defs is not an error: its names are added to the same table.
      if (!list_value(interp, i, argc, argv, no_defs, "Missing argument to the -no_defs option.\n",
                      "Incorrectly supplied list for -no_defs option.\n"))
        return TCL_ERROR;
    } else if (prefix(w, "-include", 4) || prefix(w, "-ignore", 4)) {
      // Character 2 tells them apart: 'n' in "-include", 'g' in "-ignore".
      bool include = w[2] == 'n';
      // Both options fill the one selection table, and the flag alone says how to read it.
      // Accepting both would leave names whose meaning could not be told, so one of them, once, is
      // the limit.
      if (include_or_ignore) return fail(kRoutine, "Multiple -include and/or -ignore options.\n");
      if (!list_value(interp, i, argc, argv, selection,
                      include ? "Missing argument to the -include option.\n" : "Missing argument to the -ignore option.\n",
                      include ? "Incorrectly supplied list for -include option.\n"
                              : "Incorrectly supplied list for -ignore option.\n"))
        return TCL_ERROR;
      include_or_ignore = true;
      flags |= include ? GDS_INCLUDE : GDS_IGNORE;
    } else if (prefix(w, "-substitute", 4)) {
      if (!take("Missing argument to -substitute option\n")) return TCL_ERROR;
      int count = 0;
      const char **names = nullptr;
      if (Tcl_SplitList(interp, value, &count, &names) != TCL_OK) {
        Tcl_ResetResult(interp);
        return fail(kRoutine, "Incorrectly supplied list for -substitute option.\n");
      }
      // Holds the split list so that it is freed on the odd-count error as well as after the loop.
      std::unique_ptr<const char *, void (*)(const char **)> hold(names, [](const char **p) {
        Tcl_Free(reinterpret_cast<char *>(p));
      });
      // The words are read as old and new names in turn, so an odd count would leave the last old
      // name without a replacement.
      if (count % 2) return fail(kRoutine, "Number of substitute models must be even.\n");
      // An existing table is kept, so several -substitute options add up. The size is the word
      // count, or 4 for an empty list.
      if (!substitutions.table) substitutions.table = Yhash_init(count > 0 ? count : 4);
      // Steps by pairs, and the first replacement of a name stands: "{a b a c}" maps a to b at n =
      // 0 and skips the second pair at n = 2. The new name is cloned because the table frees its
      // texts itself and the split list goes at the end of this branch.
      for (int n = 0; n + 1 < count; n += 2)
        if (!Yhash_find(substitutions.table, names[n]))
          Yhash_insert(substitutions.table, names[n], Ystrclone(names[n + 1]));
    } else if (unknown_option(kRoutine, w)) return write_gds2_usage();
    else given = w;
  }
  std::string file;
  if (!settle_file(kRoutine, given, "gds", file)) return TCL_ERROR;
  const ForeignWorkers &w = foreign_workersG;
  // Decides the writer, and with it which worker must be built and whether the design needs
  // models.
  bool structures = all || top;
  if (!built(kRoutine, "GDS library (gds_init)", w.gds_init) ||
      (structures && !built(kRoutine, "GDS structure writer (calma_write_top_struct)", w.calma_write_top_struct)) ||
      (!structures && !built(kRoutine, "GDS stream writer (CalmaWrite)", w.CalmaWrite)))
    return TCL_ERROR;
  // Only the design writer needs the model tree. The structure writer works from the GDS library
  // and can run with no models loaded.
  if (!structures && (!model_treeG || Yrbtree_size(model_treeG) == 0))
    return fail("write_gds", "No model information found.  Did you read in a library?\n");
  GDSLIB *library = w.gds_init();
  library->meters_per_dbunit = meters;
  if (user_units != -1.0) library->user_units_per_dbunit = user_units;
  // These fields are written only when their flag is set, so the -1 marks never reach the library.
  if (flags & GDS_GENERATIONS) library->generations = generations;
  if (flags & GDS_VERSION) library->version = version;
  Tcl_ResetResult(interp);
  // The bit is saved because -nowarn is meant for this one write only. If warnings were already
  // off before the call, they stay off after it.
  unsigned nowarn_before = umodeG & UMODE_GDS_NOWARN;
  if (nowarn) umodeG |= UMODE_GDS_NOWARN;
  int status;
  if (structures) {
    // A null top cell asks for every structure, so -allstructs wins when -struct is given too.
    // This writer doesn't receive the dummy, selection or net label tables; of those options it
    // sees only the flag bits.
    status = w.calma_write_top_struct(all ? nullptr : top, library_name, file.c_str(), flags, references.deck,
                                      no_defs.get(), substitutions.get());
  } else {
    status = w.CalmaWrite(cktNameG, library_name, file.c_str(), flags, references.deck, dummies.deck, assemble,
                          selection.get(), no_defs.get(), net_labels.get(), label_limit, user_units, meters,
                          substitutions.get());
    // With -internalize the result stays in the GDS library, so there is no file to report.
    if (!(flags & GDS_INTERNALIZE) && status == 0) report_written("write_gds", file);
  }
  // Puts back the saved bit on success and on failure alike. A return added between the save and
  // this line would leave the warnings off for later commands.
  umodeG = (umodeG & ~UMODE_GDS_NOWARN) | nowarn_before;
  return status ? TCL_ERROR : TCL_OK;
}

// ---------------------------------------------------------------- icgds_define

namespace {

const char kDefine[] = "icgds_define";

int define_usage() {
  static const char *const kLines[] = {
      "Wrong # of args!\n",
      "icgds_define <command> \n",
      "  where command is one of the following:\n",
      "  BOUNDARY gdslayer [-hierarchical] [-mcr_include_origin]\n",
      "    defines the layer whose geometry gives the boundary of a cell.\n",
      "  KEEPOUT gdslayer1 gdslayer2 spacing [HOLLOW shrink]\n",
      "  KEEPOUT ON gdslayer2 DUETO gdslayer1 {SPACING spacing|OVERHANG overhang} [HOLLOW shrink] [SIMPLIFY]\n",
      "    defines a keepout on gdslayer2 around the geometry of gdslayer1.\n",
      "  LAYER gdslayer name {HORIZONTAL|VERTICAL|ORTHOGONAL|NONE|MINIMUM} type [COLOR color] [SPACING s] "
      "[WIDTH w] [NOOUTPUT] [MERGE]\n",
      "    translates the gds layer to a Zorvex layer, for example\n",
      "    icgds_define LAYER 1:0 poly VERTICAL POLY COLOR red SPACING 5 WIDTH 5\n",
      "  PORT gdslayer TEXT gdslayer\n",
      "    defines a port at intersection of text geometry and layer geometry.\n",
      "  PORT gdslayer CONNECTS gdslayer\n",
      "    the two layers connect: ports are inferred across them.\n",
      "  PORT [LIST gdslayer|TEXT gdslayer]\n",
      "    lists the port definitions.\n",
      "  SHAREDBOUNDARY gdslayer\n",
      "    defines the layer of boundaries shared between cells.\n",
      "  STAIRSTEP stepsize [-adaptive]\n",
      "    sets the step size of stair-stepped polygons.\n",
      "  TEXT textlayer [presentation magnification] [-assoc gdslayer]\n",
      "    defines a text layer.\n",
      "A gdslayer is written layer:datatype; if no datatype is specified, it is assumed 0.\n",
      "Note: layer definitions should precede all other gds definitions.\n\n"};
  return usage_wrapped_default(kDefine, kLines, sizeof kLines / sizeof *kLines, nullptr);
}

// The definitions of a kind, listed into the result: the listing is the
// answer of a definition too.
int list_definitions(Tcl_Interp *interp, std::initializer_list<const char *> words) {
  // Builds the words as if the user had typed the query. {"KEEPOUT"} becomes icgds_define, KEEPOUT
  // and a closing null: three entries, passed with a count of 2, because Tcl leaves the null out
  // of argc. The worker is called untested, so the caller must have checked it through built
  // first.
  std::vector<const char *> argv{kDefine};
  argv.insert(argv.end(), words);
  argv.push_back(nullptr);
  // Clears what the definition left behind, so the answer is the listing alone.
  Tcl_ResetResult(interp);
  return foreign_workersG.gds_layer_def_info_func(nullptr, interp, static_cast<int>(argv.size()) - 1, argv.data());
}

// On failure Tcl_GetDouble has already put its message in the interpreter, so callers return
// TCL_ERROR without another one.
bool number(Tcl_Interp *interp, const char *text, double &value) { return Tcl_GetDouble(interp, text, &value) == TCL_OK; }
// A keepout length in the user's units, handed on in design units as the
// LAYER spacing and width are.
bool length(Tcl_Interp *interp, const char *text, double &value) {
  if (!number(interp, text, value)) return false;
  // Only a number that was parsed is scaled. The "unset" marks never pass through here, so they
  // can still be compared exactly.
  value = Yscale_in(value);
  return true;
}

// Takes two spellings of one definition: a positional form and a keyword form. The number of words
// after KEEPOUT decides which, and both end in gds_def_keepout with the causing layer first.
int define_keepout(Tcl_Interp *interp, int argc, Argv argv) {
  const ForeignWorkers &w = foreign_workersG;
  int further = argc - 2;
  if (further == 2) return list_definitions(interp, {"KEEPOUT"});
  // The positional form. "KEEPOUT 8 9 0.5 HOLLOW 0.1" has 5 further words, which puts the spacing
  // at argv[4] and the shrink at argv[6]; with 3 words there is no shrink and the unset mark is
  // passed.
  if (further == 3 || further == 5) {
    double spacing = 0, shrink = kShrinkUnset;
    if (!length(interp, argv[4], spacing)) return TCL_ERROR;
    if (further == 5) {
      if (!length(interp, argv[6], shrink)) return TCL_ERROR;
      // Zero and negative values are refused, which keeps -1 free to mean "not given".
      if (!(shrink > 0)) return failf(kDefine, "KEEPOUT shrink must be positive.  Given :%s\n", argv[6]);
    }
    if (w.gds_def_keepout(argv[2], argv[3], spacing, shrink, -1.0, 0)) return TCL_ERROR;
    return list_definitions(interp, {"KEEPOUT"});
  }
  if (further < 6) return failf(kDefine, "Improper number of arguments to %s KEEPOUT command\n", kDefine);
  const char *on = nullptr, *due = nullptr;
  // The mark is far outside any real length, so a negative or zero distance can still be given and
  // told apart from a missing one.
  double spacing = kKeepoutUnset, overhang = kKeepoutUnset, shrink = kShrinkUnset;
  int simplify = 0;
  for (int i = 2; i < argc; ++i) {
    const char *word = argv[i];
    // Steps the loop's i onto the value through the capture, so the value isn't taken for a
    // keyword on the next round. A missing value is reported with the keyword's name.
    auto value = [&](const char *name) -> const char * {
      if (i + 1 < argc) return argv[++i];
      failf(kDefine, "Missing argument to KEEPOUT %s option.\n", name);
      return nullptr;
    };
    const char *v = nullptr;
    // ON must be the whole word, while the others match on their first letters. Case doesn't
    // matter, so "due", "DUETO" and "Due" are the same.
    if (!strcasecmp(word, "ON")) {
      if (!(on = value("ON"))) return TCL_ERROR;
    } else if (prefix_nocase(word, "DUETO", 3)) {
      if (!(due = value("DUETO"))) return TCL_ERROR;
    } else if (prefix_nocase(word, "SPACING", 4)) {
      if (!(v = value("SPACING")) || !length(interp, v, spacing)) return TCL_ERROR;
    } else if (prefix_nocase(word, "OVERHANG", 4)) {
      if (!(v = value("OVERHANG")) || !length(interp, v, overhang)) return TCL_ERROR;
    } else if (prefix_nocase(word, "HOLLOW", 5)) {
      if (!(v = value("HOLLOW")) || !length(interp, v, shrink)) return TCL_ERROR;
      if (!(shrink > 0)) return failf(kDefine, "KEEPOUT shrink must be positive.  Given :%s\n", v);
    } else if (prefix_nocase(word, "SIMPLIFY", 5)) simplify = 1;
    else return failf(kDefine, "Unknown argument to %s KEEPOUT command:%s\n", kDefine, word);
  }
  // Both layers and at least one of the two distances are needed. When both distances are given,
  // both are handed on.
  if (!on || !due || (spacing == kKeepoutUnset && overhang == kKeepoutUnset))
    return failf(kDefine, "Improperly specified %s KEEPOUT command.\n", kDefine);
  // The causing layer goes first, as in the positional form: "ON 9 DUETO 8" passes 8 and then 9,
  // just as "KEEPOUT 8 9" does.
  if (w.gds_def_keepout(due, on, spacing, shrink, overhang, simplify)) return TCL_ERROR;
  return list_definitions(interp, {"KEEPOUT"});
}

int define_layer(Tcl_Interp *interp, int argc, Argv argv) {
  // Without a definition this is a query: no further word lists all the layers, one word lists
  // that layer. A definition needs at least the gds layer, the name, the orientation and the type,
  // which makes 6 words with the command and LAYER.
  if (argc == 2) return list_definitions(interp, {"LAYER"});
  if (argc == 3) return list_definitions(interp, {"LAYER", argv[2]});
  if (argc < 6) return failf(kDefine, "Incorrect arguments to %s LAYER command.\n", kDefine);
  // The position in this table is the number handed to gds_def_layer (none 0, hori 1, vert 2, orth
  // 3, mini 4), so the order can't be changed freely. Only four letters are compared: VERTICAL
  // matches "vert" and gives 2.
  static const char *const kOrients[] = {"none", "hori", "vert", "orth", "mini"};
  // The order must follow the GDS_TYPE values, which are taken to run on from GDS_TYPE_METAL:
  // "poly" is entry 1 and becomes GDS_TYPE_METAL + 1. A new entry also needs the loop's count of
  // 11 raised.
  static const char *const kTypes[] = {"metal", "poly", "cut", "ndiff", "pdiff", "nwell",
                                       "pwell", "nimplant", "pimplant", "base", "routing"};
  int orient = -1, type = -1;
  for (int n = 0; n < 5; ++n)
    if (prefix_nocase(argv[4], kOrients[n], 4)) orient = n;
  if (orient < 0) {
    failf(kDefine, "Unknown layer orient:%s\n", argv[4]);
    return define_usage();
  }
  for (int n = 0; n < 11; ++n)
    if (!strcasecmp(argv[5], kTypes[n])) type = GDS_TYPE_METAL + n;
  // The boundary type is not part of that run of values, so it is matched separately, on its first
  // four letters.
  if (prefix_nocase(argv[5], "boun", 4)) type = GDS_TYPE_BOUNDARY;
  if (type < 0) {
    failf(kDefine, "Unknown layer type:%s\n", argv[5]);
    return define_usage();
  }
  const char *colour = "DEFAULT_COLOR";
  // -1 is passed on when the option is absent. It isn't scaled, unlike a value that the user
  // gives.
  double spacing = -1, width = -1;
  int output = 1, merge = 0;
  for (int i = 6; i < argc; ++i) {
    const char *word = argv[i];
    // Spacing and width share a branch. This flag picks the message and the variable to fill.
    bool is_spacing = !strcasecmp(word, "spacing");
    if (!strcasecmp(word, "color")) {
      if (i + 1 >= argc) return fail(kDefine, "Missing argument to LAYER COLOR option.\n");
      colour = argv[++i];
    } else if (is_spacing || !strcasecmp(word, "width")) {
      if (i + 1 >= argc)
        return fail(kDefine, is_spacing ? "Missing argument to LAYER SPACING option.\n"
                                        : "Missing argument to LAYER WIDTH option.\n");
      double value = 0;
      if (!number(interp, argv[++i], value)) return TCL_ERROR;
      (is_spacing ? spacing : width) = Yscale_in(value);
    } else if (prefix_nocase(word, "nooutput", 5)) output = 0;
    else if (prefix_nocase(word, "merge", 4)) merge = 1;
    else failf(kDefine, "Unknown option to %s LAYER:%s\n", kDefine, word);  // reported and skipped
  }
  if (foreign_workersG.gds_def_layer(argv[2], argv[3], orient, type, colour, spacing, width, output, merge))
    return TCL_ERROR;
  // Unlike most other kinds, a new layer answers with an empty result and not with the listing.
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// The word count separates queries from definitions: "PORT TEXT 60" has 4 words and lists, while
// "PORT 8 TEXT 60" has 5 and defines.
int define_port(Tcl_Interp *interp, int argc, Argv argv) {
  const ForeignWorkers &w = foreign_workersG;
  if (argc == 2) return list_definitions(interp, {"PORT"});
  if (argc == 4 && (!strcasecmp(argv[2], "LIST") || !strcasecmp(argv[2], "TEXT")))
    return list_definitions(interp, {"PORT", argv[2], argv[3]});
  if (argc != 5) return failf(kDefine, "Improper number of arguments to %s PORT command\n", kDefine);
  if (!strcasecmp(argv[3], "TEXT")) {
    if (w.gds_def_port(argv[2], argv[4])) return TCL_ERROR;
  } else {
    // A connection has no direction, so it is entered both ways round. If the second entry fails,
    // nothing here takes the first one back.
    if (w.gds_def_infer_port(argv[2], argv[4])) return TCL_ERROR;
    if (w.gds_def_infer_port(argv[4], argv[2])) return TCL_ERROR;
  }
  return list_definitions(interp, {"PORT"});
}

}  // namespace

// Picks the kind by its first word, ignoring case, and checks that kind's workers before calling
// any of them. The abbreviations accepted for the kinds don't overlap, so the order of the tests
// is free; a new kind has to keep it so.
int gds_define_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc < 2 || !strcmp(argv[1], "-help")) return define_usage();
  const char *kind = argv[1];
  const ForeignWorkers &w = foreign_workersG;
  // Every definition answers with the listing of its kind: the listing and
  // the layer map are needed whatever the kind.
  auto need = [&](const char *what, auto... workers) {
    // The listing worker is added to whatever the kind needs; with no further workers, as for
    // STAIRSTEP, it alone is tested. RULE and SUBSTITUTE give no listing and so call built
    // directly.
    return built(kDefine, what, w.gds_layer_def_info_func, workers...);
  };
  if (prefix_nocase(kind, "BOUNDARY", 4)) {
    if (!need("GDS layer map (gds_def_boundary, gds_layer_def_info_func)", w.gds_def_boundary)) return TCL_ERROR;
    if (argc == 2) return list_definitions(interp, {"BOUN"});
    int hierarchical = 0, origin = 0;
    // argv[2] is the layer, so the options start at argv[3]. An unknown one ends the command
    // before the boundary is defined.
    for (int i = 3; i < argc; ++i) {
      if (prefix_nocase(argv[i], "-hierarchical", 5)) hierarchical = 1;
      else if (prefix_nocase(argv[i], "-mcr_include_origin", 5)) origin = 1;
      else return failf(kDefine, "Unknown argument to BOUNDARY function:%s\n", argv[i]);
    }
    if (w.gds_def_boundary(argv[2], hierarchical, origin)) return TCL_ERROR;
    return list_definitions(interp, {"BOUN"});
  }
  if (prefix_nocase(kind, "SHAREDBOUNDARY", 5)) {
    if (!need("GDS layer map (gds_def_shared_boundary, gds_layer_def_info_func)", w.gds_def_shared_boundary))
      return TCL_ERROR;
    // With no layer the call is a pure query: the definition is skipped and the listing still
    // answers.
    if (argc > 2 && w.gds_def_shared_boundary(argv[2])) return TCL_ERROR;
    return list_definitions(interp, {"SHARE"});
  }
  if (prefix_nocase(kind, "STAIRSTEP", 5)) {
    if (!need("GDS layer map (gds_layer_def_info_func)")) return TCL_ERROR;
    if (argc > 2) {
      double size = 0;
      if (!number(interp, argv[2], size)) return TCL_ERROR;
      size = Yscale_in(size);
      // Checked before the global is written, so a refused step leaves the previous step size in
      // force.
      if (!(size > 0)) return fail(kDefine, "stairstep is invalid\n");
      umodeG |= UMODE_ADAPTIVE_STAIRSTEP;
      stairstepG = size;
      if (argc > 3 && strncmp(argv[3], "-adaptive", 5) != 0) umodeG &= ~UMODE_ADAPTIVE_STAIRSTEP;
    }
    return list_definitions(interp, {"STAIR"});
  }
  if (!strcasecmp(kind, "TEXT")) {
    if (!need("GDS layer map (gds_def_text, gds_layer_def_info_func)", w.gds_def_text)) return TCL_ERROR;
    if (argc == 2) return list_definitions(interp, {"TEXT"});
    // Whatever isn't given goes to gds_def_text as null.
    const char *presentation = nullptr, *magnification = nullptr, *associated = nullptr;
    for (int i = 3; i < argc; ++i) {
      if (!strcmp(argv[i], "-assoc")) {
        if (i + 1 >= argc) return fail(kDefine, "Missing argument to -assoc option.\n");
        associated = argv[++i];
      } else {
        // A word other than -assoc starts a pair. In "TEXT 60 2 0.5 -assoc 8", i = 3 takes 2 and
        // 0.5 together, then i = 5 takes the associated layer 8. A presentation without a
        // magnification is refused.
        if (i + 1 >= argc) return fail(kDefine, "Missing magnification argument.\n");
        presentation = argv[i];
        magnification = argv[++i];
      }
    }
    if (w.gds_def_text(argv[2], presentation, magnification, associated)) return TCL_ERROR;
    return list_definitions(interp, {"TEXT"});
  }
  if (!strcasecmp(kind, "KEEPOUT")) {
    if (!need("GDS layer map (gds_def_keepout, gds_layer_def_info_func)", w.gds_def_keepout)) return TCL_ERROR;
    return define_keepout(interp, argc, argv);
  }
  if (!strcasecmp(kind, "RULE")) {
    if (argc < 3) return failf(kDefine, "Improper number of arguments to %s RULE command\n", kDefine);
    // The rule is the last word that is no option, and it may stand before or after the options.
    const char *gds = nullptr, *rule = nullptr;
    int output = 1, substitute = 1;
    for (int i = 3; i < argc; ++i) {
      if (!strcmp(argv[i], "-gds")) {
        if (i + 1 >= argc) return fail(kDefine, "Not enough arguments to -gds command.\n");
        gds = argv[++i];
      } else if (!strcmp(argv[i], "-nooutput")) output = 0;
      else if (prefix(argv[i], "-nosub", 6)) substitute = 0;
      else rule = argv[i];
    }
    if (!built(kDefine, "GDS layer map (gds_def_rule)", w.gds_def_rule)) return TCL_ERROR;
    Tcl_ResetResult(interp);
    // With no rule word nothing is defined, and the command still succeeds with an empty result.
    if (rule && w.gds_def_rule(interp, argv[2], rule, gds, output, substitute)) return TCL_ERROR;
    return TCL_OK;
  }
  if (prefix_nocase(kind, "SUBSTITUTE", 5)) {
    if (argc < 3) return failf(kDefine, "Improper number of arguments to %s SUBSTITUTE command\n", kDefine);
    if (!built(kDefine, "GDS layer map (gds_def_substitute)", w.gds_def_substitute)) return TCL_ERROR;
    Tcl_ResetResult(interp);
    // Needs two names: in "SUBSTITUTE a b" they are argv[2] and the last word, argv[3]. With only
    // one name nothing is called and the result is empty.
    if (argc > 3) w.gds_def_substitute(interp, argv[2], argv[argc - 1]);
    return TCL_OK;
  }
  if (!strcasecmp(kind, "PORT")) {
    // Both port workers are required even for a query, because the form of the command is only
    // worked out in define_port.
    if (!need("GDS layer map (gds_def_port, gds_def_infer_port, gds_layer_def_info_func)", w.gds_def_port,
              w.gds_def_infer_port))
      return TCL_ERROR;
    return define_port(interp, argc, argv);
  }
  if (!strcasecmp(kind, "LAYER")) {
    if (!need("GDS layer map (gds_def_layer, gds_layer_def_info_func)", w.gds_def_layer)) return TCL_ERROR;
    return define_layer(interp, argc, argv);
  }
  failf(kDefine, "Unknown option:%s to %s command.\n", kind, kDefine);
  return define_usage();
}

int gds_undefine_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icgds_undefine";
  // The lambda can use kRoutine without capturing it because it is static.
  auto undefine_usage = [] {
    static const char *const kLines[] = {"Wrong # of args!\n",
                                         "icgds_undefine <command> \n",
                                         "  where command is one of the following:\n",
                                         "  PORT gdslayer TEXT gdslayer\n",
                                         "    defines a port at intersection of text geometry and layer geometry.\n\n",
                                         "If no datatype is specified, it is assumed 0\n",
                                         "For example,\n",
                                         "icgds_undefine PORT 8 TEXT 60:1\n",
                                         "deletes any previously defined rules which extracts a\n",
                                         "port for each geometry with text on\n",
                                         "gds layer 60 datatype 1 intersecting an element on\n",
                                         "layer 8 datatype 0.\n\n"};
    return usage_wrapped_default(kRoutine, kLines, sizeof kLines / sizeof *kLines, nullptr);
  };
  if (argc < 2 || !strcmp(argv[1], "-help")) return undefine_usage();
  if (strcasecmp(argv[1], "PORT") != 0) {
    failf(kRoutine, "Unknown option:%s to %s command.\n", argv[1], kRoutine);
    return undefine_usage();
  }
  // Only the full form "PORT layer TEXT layer" is accepted: there is no listing here, and CONNECTS
  // definitions can't be removed by this command.
  if (argc != 5 || strcasecmp(argv[3], "TEXT") != 0)
    return failf(kRoutine, "Improper number of arguments to %s PORT command\n", kRoutine);
  if (!built(kRoutine, "GDS layer map (gds_undef_port)", foreign_workersG.gds_undef_port)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  // The layers go in the order used when the port was defined: the geometry layer, then the text
  // layer.
  if (foreign_workersG.gds_undef_port(argv[2], argv[4])) return TCL_ERROR;
  return TCL_OK;
}

}  // namespace foreign
