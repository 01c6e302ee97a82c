// The LEF and DEF commands of the foreign-format package, and the name
// cross-reference command.
#include <vector>

#include "foreign_command.h"
#include "physical.h"

namespace foreign {

// ---------------------------------------------------------------- icread_lef

static int lef_usage() {
  static const char *const lines[] = {
      "Wrong # of args!\n",
      "icread_lef [-tech] [-site] [-macro] [-quiet] [-swap]  [-model_obs {keepout|wire|bloated}] [-remove_pin_obs] "
      "[-merge_layers]  [-noscale] [-wires_touching_pins] [<filename>|-help]\n",
      " -tech reads the technology section.\n",
      " -site reads the site definitions.\n",
      " -macro reads the macro definitions.\n",
      "The default is to read all three sections.\n",
      " -verbose reports every macro read.\n",
      " -swap exchanges x and y.\n",
      " -merge_layers merges the layer information of later occurrences (otherwise it is kept from the first "
      "occurrence only).\n",
      " -noscale ignores the database units of the file (the default).\n",
      " -scale takes the database units of the file.\n",
      " -model_obs {keepout|wire|bloated}: obstructions on routing layers become keepouts: plain keepouts, keepouts "
      "treated as wires, or keepouts grown by the layer spacing.\n",
      " -nokeepout_bloat (the default): keepouts may be touched or abutted.\n",
      " -remove_pin_obs cuts holes into obstructions around pins.\n",
      " -wires_touching_pins makes obstructions that touch a pin part of the pin.\n",
  };
  return usage("icread_lef", lines, "lef");
}

// Turns the words into bits of bmodeG and umodeG, then calls the reader. The reader's only
// argument is the file name, so the options reach it through those globals and must be settled
// before the call. The bits are changed while the words are parsed, so a command that fails later
// still leaves them changed.
int read_lef_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (string_help(argc, argv)) return lef_usage();
  // These bits start afresh on each call, so that an earlier -swap or -merge_layers does not carry
  // over. No scaling is then set as the default, and -scale takes it away again.
  bmodeG &= ~BMODE_SWAP;
  umodeG &= ~(UMODE_NO_SCALING | UMODE_OBS_MODEL | UMODE_OBS_WIRE | UMODE_MERGE_LAYERS | UMODE_REMOVE_PIN_OBS);
  umodeG |= UMODE_NO_SCALING;
  // A separate pass clears the section bits when a section word occurs. Clearing them in the main
  // loop would lose earlier choices: with -tech -macro, the second word would wipe out the bit set
  // by the first.
  for (int i = 1; i < argc; ++i)
    if (prefix(argv[i], "-tech", 5) || prefix(argv[i], "-site", 5) || prefix(argv[i], "-macr", 5))
      bmodeG &= ~(BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS);
  const char *file = nullptr;
  // Option words are recognised by their first letters. A word that is no option is taken as the
  // file name, and a later one replaces an earlier one.
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    if (prefix(w, "-tech", 5)) bmodeG |= BMODE_TECHNOLOGY;
    else if (prefix(w, "-site", 5)) bmodeG |= BMODE_SITES;
    else if (prefix(w, "-macr", 5)) bmodeG |= BMODE_MACROS;
    else if (prefix(w, "-merg", 5)) umodeG |= UMODE_MERGE_LAYERS;
    else if (prefix(w, "-v", 2)) bmodeG &= ~BMODE_QUIET;
    else if (prefix(w, "-qu", 3)) bmodeG |= BMODE_QUIET;  // the syntax line names it
    else if (prefix(w, "-mod", 4)) {
      // The value is a separate word, so the helper gets the position and the whole word list. A
      // bad value ends the command before any file is opened.
      if (model_obs_option("icread_lef", i, argc, argv) != TCL_OK) return TCL_ERROR;
    } else if (prefix(w, "-nos", 4)) umodeG |= UMODE_NO_SCALING;
    else if (prefix(w, "-rem", 4)) umodeG |= UMODE_REMOVE_PIN_OBS;
    else if (prefix(w, "-sca", 4)) umodeG &= ~UMODE_NO_SCALING;
    else if (prefix(w, "-swap", 5)) bmodeG |= BMODE_SWAP;
    else if (prefix(w, "-wire", 5)) umodeG |= UMODE_WIRES_TOUCHING_PINS;
    else if (unknown_option("icread_lef", w)) return lef_usage();
    else file = w;
  }
  Ymessage_print(YMSG_PLAIN, "icread_lef", "Options:");
  // UMODE_OBS_WIRE counts only together with UMODE_OBS_MODEL: without the model bit the answer is
  // keepout, with both bits it is wire, and with the model bit alone it is bloated.
  const char *obs = !(umodeG & UMODE_OBS_MODEL) ? " -model_obs keepout"
                    : (umodeG & UMODE_OBS_WIRE) ? " -model_obs wire"
                                                : " -model_obs bloated";
  std::string line = std::string(obs) + ((umodeG & UMODE_NO_SCALING) ? " -noscale" : " -scale");
  if (umodeG & UMODE_MERGE_LAYERS) line += " -merge_layers";
  if (umodeG & UMODE_WIRES_TOUCHING_PINS) line += " -wires_touching_pins";
  if (umodeG & UMODE_REMOVE_PIN_OBS) line += " -remove_pin_obs";
  if (bmodeG & BMODE_SWAP) line += " -swap";
  if (!(bmodeG & BMODE_QUIET)) line += " -verbose";
  // The "Options:" message has no newline, so this one, printed without a routine name, completes
  // the same line.
  Ymessage_print2(YMSG_PLAIN, nullptr, "%s\n", line.c_str());
  std::string name;
  // file is still null when no word named one; name receives the file to read.
  if (!settle_file("icread_lef", file, "lef", name)) return TCL_ERROR;
  const ForeignWorkers &workers = foreign_workersG;
  // The workers are function pointers that may be null, so this test has to come before the first
  // call through them.
  if (!built("icread_lef", "LEF reader (Start_Scale, read_lef)", workers.Start_Scale, workers.read_lef))
    return TCL_ERROR;
  // Start_Scale must run before the reader, and after the options, which decide whether the file's
  // units are used.
  workers.Start_Scale();
  Tcl_ResetResult(interp);
  // Created right before the read so that only errors reported from here on count. A reader that
  // returns 0 but has reported errors still makes the command fail; grew() must stay on the right
  // of the ||, to be asked after the read.
  ErrorWatch errors;
  if (workers.read_lef(name.c_str()) || errors.grew()) return TCL_ERROR;
  Ymessage_print2(YMSG_PLAIN, "icread_lef", "%s read.\n", name.c_str());
  return TCL_OK;
}

// ---------------------------------------------------------------- icwrite_lef

static int write_lef_usage() {
  static const char *const lines[] = {
      "Wrong # of args!\n",
      "icwrite_lef [-help] [-tech] [-site] [-macro] [-gate_array] [filename]\n",
      " -tech outputs the technology section.\n",
      " -site outputs the site definitions.\n",
      " -macro outputs the macro definitions.\n",
      " -gate_array outputs the sites in GATE_ENSEMBLE format\n",
      "The default is to output all three sections.\n",
      "The default format is CELL3 format.\n",
  };
  return usage("icwrite_lef", lines, "lef");
}

// Collects section bits and an optional set of models, then calls the writer. The sections travel
// in bmodeG, while the file name, the -use switch and the model set are passed as arguments.
int write_lef_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (string_help(argc, argv)) return write_lef_usage();
  bmodeG &= ~BMODE_LEF_POLYGONS;
  bmodeG |= BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | BMODE_GATE_ARRAY;
  // Naming a part replaces the default set instead of adding to it: the first pass clears the bits
  // and the second sets the ones named. So -tech -macro writes those two sections and leaves the
  // sites out.
  for (int i = 1; i < argc; ++i)
    for (const char *o : {"-tech", "-site", "-macr", "-comp", "-gate"})
      if (prefix(argv[i], o, 5))
        bmodeG &= ~(BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | BMODE_LEF_POLYGONS | BMODE_GATE_ARRAY);
  const char *file = nullptr;
  int used = 0;
  YHASH *models = nullptr;
  // Holds a reference to the pointer, not its value, so it sees the table that is created later in
  // the loop. It frees that table on every return, including the error returns, and only after the
  // writer has finished with it.
  struct Release {
    YHASH *&set;
    ~Release() {
      if (set) Yhash_free(set);
    }
  } release{models};
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    if (prefix(w, "-tech", 5)) bmodeG |= BMODE_TECHNOLOGY;
    else if (prefix(w, "-site", 5)) bmodeG |= BMODE_SITES;
    else if (prefix(w, "-macr", 5)) bmodeG |= BMODE_MACROS;
    else if (prefix(w, "-comp", 5)) bmodeG |= BMODE_LEF_POLYGONS;
    else if (prefix(w, "-gate", 5)) bmodeG |= BMODE_GATE_ARRAY;
    else if (prefix(w, "-use", 4)) used = 1;
    else if (prefix(w, "-mod", 4)) {
      // The option takes the next word as its list, so the index moves on and must be checked
      // before argv is read.
      if (++i >= argc) {
        Ymessage_print(YMSG_ERROR, "icwrite_lef", "Not enough arguments to -models option.\n");
        return TCL_ERROR;
      }
      int count = 0;
      const char **names = nullptr;
      if (Tcl_SplitList(interp, argv[i], &count, &names) != TCL_OK) return TCL_ERROR;
      // The table is made by the first -models option and shared by later ones, so their lists add
      // up. Without the option the writer receives null; an empty list gives it an empty table
      // instead.
      if (!models) models = Yhash_init_pointer(64);
      // Each model is both key and value, so the table holds no pointer into the split list. An
      // unknown name is reported and skipped, and the command goes on.
      for (int n = 0; n < count; ++n) {
        if (YMODEL *m = Ystructure_model_find(names[n])) Yhash_insert(models, m, m);
        else Ymessage_print2(YMSG_ERROR, "icwrite_lef", "model:%s not found.  Ignored.\n", names[n]);
      }
      // Tcl_SplitList puts the pointers and the strings in one block, so a single free releases
      // both.
      Tcl_Free(reinterpret_cast<char *>(names));
    } else if (unknown_option("icwrite_lef", w)) return write_lef_usage();
    else file = w;
  }
  std::string name;
  if (!settle_file("icwrite_lef", file, "lef", name)) return TCL_ERROR;
  if (!built("icwrite_lef", "LEF writer (write_lef)", foreign_workersG.write_lef)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  return writer_result(foreign_workersG.write_lef(name.c_str(), used, models));
}

// ---------------------------------------------------------------- icread_def

static int read_def_usage() {
  static const char *const lines[] = {
      "Wrong # of args!",
      "icread_def [-multiple] [-swap] [-relative_pads] [-ordered_pads] [-unordered_pads] [-exact_pads_only] "
      "[-orient_hints] [-no_orient_hints] [-no_pad_extract] [-routed_as_ripup] [-routed_as_fixed] [-squareplus] "
      "[<filename>] [-help]",
      "The -routed_as_fixed will interpret ROUTED data as fixed.",
      "The -routed_as_ripup will interpret ROUTED data as CAN_BE_RIPPED_UP.",
      "The -multiple option tells reader that more def will follow",
      "The -squareplus option interprets DEF routing as square plus instead of the default square flush when no "
      "extension is present.",
  };
  // A vector is used because the last line is built at run time from the default file name. The
  // string last must live until usage_wrapped returns, since the vector holds only a pointer into
  // it.
  std::vector<const char *> all(std::begin(lines), std::end(lines));
  std::string last = std::string("Default file: ") + default_file("def") + "\n";
  all.push_back(last.c_str());
  usage_wrapped("icread_def", all.data(), (int)all.size());
  return TCL_ERROR;
}

// Follows the same path as read_lef_cmd, with most options passed in the mode globals, but needs
// models in memory first. Only the squareplus choice is handed to the reader as an argument.
int read_def_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (string_help(argc, argv)) return read_def_usage();
  // The pad and routing choices return to their defaults on each call: orientation hints are used
  // and ROUTED wiring is read as fixed.
  umodeG &= ~(UMODE_NO_PAD_EXTRACT | UMODE_EXACT_PADS | UMODE_PADS_RELATIVE | UMODE_PADS_UNORDERED);
  umodeG |= UMODE_ORIENT_HINTS | UMODE_ROUTED_FIXED;
  // A bare icread_def leaves the multiple and swap bits as they stand; any word on the line clears
  // them first, so they must then be asked for again.
  if (argc > 1) bmodeG &= ~(BMODE_MULTIPLE | BMODE_SWAP);
  const char *file = nullptr;
  int squareplus = 0;
  // Words apply from left to right, and the three pad-order words write the same two bits, so the
  // last one wins: -relative_pads followed by -ordered_pads leaves both clear.
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    // Each length must reach the letter that tells similar options apart. The two -routed_as words
    // share their first 11 characters, so 14 are compared; -no_orient_hints and -no_pad_extract
    // already differ at the fifth.
    if (prefix(w, "-multi", 6)) bmodeG |= BMODE_MULTIPLE;
    else if (prefix(w, "-swap", 5)) bmodeG |= BMODE_SWAP;
    else if (prefix(w, "-rela", 5)) umodeG |= UMODE_PADS_RELATIVE | UMODE_PADS_UNORDERED;
    else if (prefix(w, "-orde", 5)) umodeG &= ~(UMODE_PADS_RELATIVE | UMODE_PADS_UNORDERED);
    else if (prefix(w, "-unor", 5)) umodeG = (umodeG & ~UMODE_PADS_RELATIVE) | UMODE_PADS_UNORDERED;
    else if (prefix(w, "-exac", 5)) umodeG |= UMODE_EXACT_PADS;
    else if (prefix(w, "-orie", 5)) umodeG |= UMODE_ORIENT_HINTS;
    else if (prefix(w, "-no_o", 5)) umodeG &= ~UMODE_ORIENT_HINTS;
    else if (prefix(w, "-no_p", 5)) umodeG |= UMODE_NO_PAD_EXTRACT;
    else if (prefix(w, "-routed_as_rip", 14)) umodeG &= ~UMODE_ROUTED_FIXED;
    else if (prefix(w, "-routed_as_fix", 14)) umodeG |= UMODE_ROUTED_FIXED;
    else if (!strcmp(w, "-squareplus")) squareplus = 1;
    else if (unknown_option("icread_def", w)) return read_def_usage();
    else file = w;
  }
  Tcl_ResetResult(interp);
  // A missing tree and an empty one are treated alike, and the command stops before it looks for
  // the file.
  if (!model_treeG || Yrbtree_size(model_treeG) == 0) {
    Ymessage_print(YMSG_ERROR, "read_def", "read_lef must preceed read_def.  Aborted.\n");
    return TCL_ERROR;
  }
  std::string name;
  if (!settle_file("icread_def", file, "def", name)) return TCL_ERROR;
  if (!built("icread_def", "DEF reader (read_def)", foreign_workersG.read_def)) return TCL_ERROR;
  ErrorWatch errors;
  if (foreign_workersG.read_def(name.c_str(), squareplus) || errors.grew()) return TCL_ERROR;
  Ymessage_print2(YMSG_PLAIN, "icread_def", "%s read.\n", name.c_str());
  return TCL_OK;
}

// ---------------------------------------------------------------- icwrite_def

static int write_def_usage() {
  static const char *const lines[] = {
      "Wrong # of args!\n",
      "icwrite_def [-help] [-units <float>] [-subchip] [-toplevel] [-routing] [-placed] [-gate_array] "
      "[-sections {list of sections}] [filename]\n",
      " -routing writes the routing: every net goes to SPECIALNETS with its wiring.\n",
      " -placed keeps placed components PLACED (by default every component is FIXED).\n",
      " -gate_array writes only ROW statements for the sites.\n",
      " -subchip writes pad instances as PINS; -toplevel writes them as components.\n",
      " -units gives the DEF database units per micron.  Default:1000\n",
      " -sections limits the output to the sections listed: sites gcell tracks vias components pins nets.\n",
      "By default the routing is not written and the placement is fixed.\n",
  };
  return usage("icwrite_def", lines, "def");
}

// Unlike the other handlers here it takes Tcl objects and finds its options through tables. Flags
// go to the writer in bmodeG, while units and sections are passed as arguments.
int write_def_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // The order must be that of kWords, because the switch below uses the index of the matching
  // entry. A new option needs its place in both.
  enum { ROUTING, PLACED, GATE_ARRAY, TOPLEVEL, SUBCHIP, UNITS, SECTIONS };
  static const OptionWord kWords[] = {{"-rout", 5}, {"-plac", 5}, {"-gate", 5}, {"-topl", 5},
                                      {"-subc", 5}, {"-units", exact("-units")}, {"-sec", 4}};
  static const OptionTable kOptions(kWords);
  static const OptionWord kSectionWords[] = {{"sites", 4}, {"gcell", 4}, {"tracks", 4}, {"vias", 4},
                                             {"components", 4}, {"pins", 4}, {"nets", 4}};
  // Runs parallel to kSectionWords: the index found for a word picks its bit here, so the two
  // lists must be changed together.
  static const int kSectionBits[] = {DEF_SITES, DEF_GCELL, DEF_TRACKS, DEF_VIAS, DEF_COMPONENTS, DEF_PINS, DEF_NETS};
  static const OptionTable kSections(kSectionWords);
  if (object_help(objc, objv)) return write_def_usage();
  bmodeG &= ~(BMODE_ROUTING | BMODE_ALL_FIXED | BMODE_GATE_ARRAY);
  bmodeG |= BMODE_ALL_FIXED;
  const char *file = nullptr;
  double units = 1000.0;
  // -1 records that no -sections option was seen. It has to differ from 0, which an empty list
  // produces: only the first case is turned into DEF_ALL_SECTIONS at the end.
  int sections = -1;
  for (int i = 1; i < objc; ++i) {
    const char *w = Tcl_GetString(objv[i]);
    switch (kOptions.match(w)) {
      case ROUTING: bmodeG |= BMODE_ROUTING; break;
      case PLACED: bmodeG &= ~BMODE_ALL_FIXED; break;
      case GATE_ARRAY: bmodeG |= BMODE_GATE_ARRAY; break;
      case TOPLEVEL: bmodeG &= ~BMODE_SUBCHIP; break;
      case SUBCHIP: bmodeG |= BMODE_SUBCHIP; break;
      case UNITS:
        if (++i >= objc) {
          Ymessage_print(YMSG_ERROR, "icwrite_def", "Missing argument to -units option.\n");
          return TCL_ERROR;
        }
        if (Tcl_GetDoubleFromObj(interp, objv[i], &units) != TCL_OK) return TCL_ERROR;
        // A word that is no number fails just above with Tcl's own message; this second test
        // rejects numbers that are not acceptable units.
        if (!def_units_valid(units)) {
          Ymessage_print2(YMSG_ERROR, "icwrite_def", "Invalid def units:%s\n", Tcl_GetString(objv[i]));
          return TCL_ERROR;
        }
        break;
      case SECTIONS: {
        if (++i >= objc) {
          Ymessage_print(YMSG_ERROR, "icwrite_def", "Missing argument to -sections option.\n");
          return TCL_ERROR;
        }
        int count = 0;
        Tcl_Obj **elements = nullptr;
        if (Tcl_ListObjGetElements(interp, objv[i], &count, &elements) != TCL_OK) {
          // Tcl's message about the bad list is dropped, since the command prints its own.
          Tcl_ResetResult(interp);
          Ymessage_print(YMSG_ERROR, "icwrite_def", "Incorrect format for section list.\n");
          return TCL_ERROR;
        }
        // Each -sections option starts again from zero, so a second one replaces the first. Within
        // a list the bits add up: {pins nets} gives DEF_PINS | DEF_NETS.
        sections = 0;
        for (int n = 0; n < count; ++n) {
          const char *e = Tcl_GetString(elements[n]);
          int found = kSections.match(e);
          if (found < 0) {
            Ymessage_print2(YMSG_ERROR, "icwrite_def", "unknown section: %s\n", e);
            return TCL_ERROR;
          }
          sections |= kSectionBits[found];
        }
        break;
      }
      // Words that match no table entry land here: an unknown option shows the usage, anything
      // else becomes the file name.
      default:
        if (unknown_option("icwrite_def", w)) return write_def_usage();
        file = w;
    }
  }
  std::string name;
  if (!settle_file("icwrite_def", file, "def", name)) return TCL_ERROR;
  if (!built("icwrite_def", "DEF writer (write_def)", foreign_workersG.write_def)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  return writer_result(foreign_workersG.write_def(name.c_str(), units, sections < 0 ? DEF_ALL_SECTIONS : sections));
}

// ---------------------------------------------------------------- iccrossref

static int crossref_usage() {
  static const char *const lines[] = {
      "Wrong # of args!\n",
      "iccrossref [<filename>|-help]\n",
      "iccrossref -filter <tcl_procedure_name>\n",
      "iccrossref add <string> <xref>\n",
      "iccrossref delete <string>\n",
      "iccrossref dump\n",
      "iccrossref xref <string>\n",
  };
  return usage("icread_crossref", lines, "xref");
}

}  // namespace foreign

using namespace foreign;

// Tries the exact subcommand words first, then the options, and last takes the words as a file to
// read. A first word such as dump is therefore never read as a file name. The helpers that read,
// dump or set a filter return nonzero on failure, which is turned into TCL_ERROR here.
int crossref_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (string_help(argc, argv)) return crossref_usage();
  Tcl_ResetResult(interp);
  if (argc == 1) return read_crossref(default_file("xref")) ? TCL_ERROR : TCL_OK;
  const char *sub = argv[1];
  if (!strcmp(sub, "add")) {
    if (argc != 4) {
      Ymessage_print2(YMSG_ERROR, "iccrossref", "Not enough arguments to the %s add command.\n", "iccrossref");
      return TCL_ERROR;
    }
    crossref_add_string(argv[2], argv[3]);
    return TCL_OK;
  }
  if (!strcmp(sub, "delete") || !strcmp(sub, "xref")) {
    if (argc != 3) {
      Ymessage_print2(YMSG_ERROR, "iccrossref", "Wrong number of arguments to the to the %s %s command.\n",
                      "iccrossref", sub);
      return TCL_ERROR;
    }
    // Only "delete" and "xref" get this far, so the first letter is enough to tell them apart.
    if (sub[0] == 'd') {
      Tcl_SetResult(interp, const_cast<char *>(crossref_delete_string(argv[2]) ? "1" : "0"), TCL_STATIC);
      return TCL_OK;
    }
    int found = 0;
    const char *text = crossref_string(argv[2], &found);
    std::string answer = text ? text : "";  // a filter's answer lives in the result
    Tcl_ResetResult(interp);
    // A string without a cross-reference leaves the result empty and still succeeds, so a script
    // must test for empty text, not for an error.
    if (found) Tcl_SetResult(interp, answer.data(), TCL_VOLATILE);
    return TCL_OK;
  }
  if (!strcmp(sub, "dump")) return crossref_dump(interp) ? TCL_ERROR : TCL_OK;
  // The loop stops before the last word because that word is the option's value: for "-filter p",
  // argc is 3, only argv[1] is tested, and argv[2] is the procedure name.
  for (int i = 1; i < argc - 1; ++i) {
    if (prefix(argv[i], "-filt", 5)) return crossref_tcl_proc(interp, argv[argc - 1]) ? TCL_ERROR : TCL_OK;
    if (prefix(argv[i], "-subs", 5)) return crossref_tcl_substitute(i + 1, argc, argv) ? TCL_ERROR : TCL_OK;
  }
  // With no subcommand or option found, the last word is the file to read.
  return read_crossref(argv[argc - 1]) ? TCL_ERROR : TCL_OK;
}
