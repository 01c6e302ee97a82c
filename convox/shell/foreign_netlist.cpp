// The netlist commands of the foreign-format package: Verilog with its
// reordering, reference graph and flattener, VHDL, SPICE decks and CMOS
// netlists.
#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

#include "foreign_command.h"
#include "quaddle.h"
#include "ydeck.h"
#include "ygraph.h"
#include "ymalloc.h"
#include "ystring.h"

namespace foreign {

namespace {

// Set by -literal and cleared by -canonical. icread_verilog clears it before parsing whenever it
// is given at least one word.
constexpr unsigned BMODE_LITERAL = 1u << 12;     // identifiers taken literally
constexpr unsigned BMODE_AUTOWIRE = 1u << 16;    // implicit wires added to modules
// Set by -big_endian and cleared by -little_endian and -small_endian, so the last of the three on
// the command line wins.
constexpr unsigned UMODE_BIG_ENDIAN = 1u << 7;   // vector pins most significant bit first
// Set by -toplevel, which asks for no I/O port cells. icread_vhdl and icread_spice2 clear it on
// each real call, icread_verilog only when it has words to parse.
constexpr unsigned UMODE_NO_PORT_CELLS = 1u << 8;
// Set for -scan_references, and also held for the length of the first pass of -out_of_order, when
// the files are read only to get the graph.
constexpr unsigned UMODE_REFERENCE_SCAN = 1u << 11;
// On only around the flattener call in icread_vhdl, which puts the bit back as it was afterwards.
constexpr unsigned UMODE_VHDL_FLATTEN = 1u << 25;
// Unlike the other reader modes, this one is dropped at the start of every icread_verilog that is
// not a help request, even one with no words, so -partial lasts for one command.
constexpr unsigned UMODE_PARTIAL = 1u << 26;

const char kVerilogReader[] = "Verilog reader (read_verilog, verilog_rebind)";
const char kFlattener[] = "netlist flattener (Verilog_to_zorvex)";

// The two warnings of a global-signal list given without flattening.
void globals_ignored(const char *routine) {
  Ymessage_print(YMSG_WARNING, routine, "the -global_nets option should be used with the -flatten option.\n");
  Ymessage_print(YMSG_WARNING, routine, "Option is ignored.\n\n");
}

// ---------------------------------------------------------------- icref commands

// The graph an icref command answers for.  Freeing the graph through any
// of them, or a scan that replaces it, leaves the others without a graph:
// they never reach a freed one.
// The records live as long as the program (one per command made, and the
// command may have an "fh" alias beside its name).
struct ReferenceRecord {
  // Borrowed, never freed through the record. Null means the command is still there but has no
  // graph to answer from.
  YGRAPH *graph;
};
// The commands hold the address of their record as client data, so each record sits in its own
// allocation: growing the vector moves the pointers but not the records. Erasing an entry would
// leave its command with a dangling record.
std::vector<std::unique_ptr<ReferenceRecord>> referencesG;

// The pointer is taken by value because the loop clears the very field a caller reads it from. By
// reference, the comparison would change after the first match and later records with the same
// graph would be missed.
void forget_graph(YGRAPH *graph) {
  for (auto &r : referencesG)
    if (r->graph == graph) r->graph = nullptr;
}

// The client data is the record made in new_reference_command, not the graph itself, so one write
// to the record is enough to cut the command off from a graph that is gone.
int reference_cmd(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || object_help(objc, objv)) {
    static const char *const kLines[] = {
        "Wrong # of arguments\n", "icref models available\n",
        "   Returns a list of models referenced which have a phyical implementation available.\n"};
    return usage("icref", kLines, nullptr);
  }
  static const char *const kOptions[] = {"free", "models", nullptr};
  int index = 0;
  // An abbreviation of either word is accepted, since no exact flag is passed. On a bad word Tcl
  // leaves its own message in the result.
  if (Tcl_GetIndexFromObj(interp, objv[1], kOptions, "option", 0, &index) != TCL_OK) return TCL_ERROR;
  // The name the command was called by, used for the error text and for deleting exactly that
  // command.
  std::string self = Tcl_GetString(objv[0]);
  auto *record = static_cast<ReferenceRecord *>(data);
  // Index 0 is "free", the first entry of kOptions, so the order of that array matters here.
  if (index == 0) {
    // With no graph left, because another command freed it or a newer scan replaced it, there is
    // nothing to free, but the command below is still removed.
    if (record->graph) {
      // The records are cleared before the graph is released, so no record holds the pointer once
      // the memory is gone. This also clears the current record.
      forget_graph(record->graph);
      if (foreign_workersG.reference_free) foreign_workersG.reference_free();
    }
    // Only the command goes away. Its record stays in referencesG with a null graph, so a second
    // command name bound to the same record would still find valid client data.
    Tcl_DeleteCommand(interp, self.c_str());
    return TCL_OK;
  }
  YGRAPH *graph = record->graph;
  if (!graph) return fail(self.c_str(), "no graph present.\n");
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  // The order array belongs to this function and is released after the loop. The names in it
  // belong to the graph nodes and are copied into Tcl objects. When no order is returned, the
  // answer is an empty list and not an error.
  if (YGRAPHNODE **order = Ygraph_reverse_topsort(graph)) {
    for (int i = 0; i < graph->num_nodes; ++i)
      Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(static_cast<const char *>(order[i]->data), -1));
    Ymalloc_free(order);
  }
  Tcl_SetObjResult(interp, list);
  return TCL_OK;
}

// A new "icref%d" command over the current reference graph; its name.
std::string new_reference_command(Tcl_Interp *interp) {
  // Counts up for the whole run and is never reset, so names are icref1, icref2 and so on, and the
  // name of a freed command is not handed out again.
  static int counter = 0;
  // The worker is called without a check, so a caller must first have tested it with built(), as
  // icread_verilog does through graph_needed.
  YGRAPH *graph = foreign_workersG.Verilog_ref_graph();
  for (auto &r : referencesG)
    if (r->graph != graph) r->graph = nullptr;  // replaced by this scan
  // The new record is added after the loop above. Older records that already hold this same graph
  // keep it, so several commands can share one graph, which is why freeing goes through
  // forget_graph.
  referencesG.push_back(std::make_unique<ReferenceRecord>(ReferenceRecord{graph}));
  std::string name = "icref" + std::to_string(++counter);
  // The raw pointer stays valid because the record is owned by referencesG and is never removed
  // from it. No delete callback is needed for the same reason.
  create_objcmd(interp, name.c_str(), reference_cmd, referencesG.back().get(), nullptr);
  return name;
}

// The temporary file of a reordering: made unique and exclusive, removed
// when the read ends unless it is to be kept.
struct ReorderFile {
  // Empty until create() has succeeded, which tells the destructor that there is no file to
  // remove.
  std::string name;
  // Raised only once the read has succeeded, so a command that fails half way removes its file
  // even under the keep option.
  bool keep = false;
  ~ReorderFile() {
    if (!name.empty() && !keep) unlink(name.c_str());
  }
  bool create() {
    // The name has no directory part, so the file is made in the current directory. Process 4321
    // would get something like #zorvex.4321.aB3xYz__.v.
    std::string pattern = "#zorvex." + std::to_string(getpid()) + ".XXXXXX__.v";
    // The 4 is the length of the suffix "__.v" after the six X characters. Changing the suffix
    // without changing this number makes mkstemps look for the X characters in the wrong place and
    // fail.
    int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) return false;
    // Only the name is needed: the reordering procedure is given the name and not the descriptor.
    close(fd);
    // Stored last, after mkstemps has filled in the X characters, so a failed creation leaves the
    // name empty and nothing is unlinked.
    name = pattern;
    return true;
  }
};

// Evaluates the words as one command, each word one argument: nothing in
// them is substituted.
int eval_words(Tcl_Interp *interp, std::initializer_list<Tcl_Obj *> words, int flags) {
  std::vector<Tcl_Obj *> objv(words);
  // Fresh objects arrive with a count of zero. Holding one reference each keeps them alive during
  // the evaluation, and the release below frees those nobody else kept, so a caller must not use
  // an object it passed in unless it holds its own reference.
  for (Tcl_Obj *o : objv) Tcl_IncrRefCount(o);
  int code = Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), flags);
  for (Tcl_Obj *o : objv) Tcl_DecrRefCount(o);
  return code;
}

// Shared by the help request and by the refusal of an unknown option, so both show the same text.
int verilog_usage() {
  static const char *const kLines[] = {
      "Wrong # of args!\n",
      "icread_verilog [-alias_module <ModuleName>] [-allow_empty] [-autowire|-noautowire] [-big_endian] "
      "[-canonical|-literal] [-flatten|-noflatten] [-keep_reordered] [-module <topModuleName>] [-out_of_order] "
      "[-partial] [-scan_references] [-tieoff_lo <netName>] [-tieoff_hi <netName>] [-toplevel] "
      "[-transcmd <Tcl proc>] [-verbose] [-header {<headerFileName> <moduleName>] [<filename>|-help]\n"};
  return usage("icread_verilog", kLines, "v");
}

}  // namespace

// ---------------------------------------------------------------- icread_verilog

int read_verilog_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  // The work runs in fixed stages: parse the words, check that the needed workers exist, apply the
  // store settings, try the transcmd, optionally scan and reorder, read the files, rebind,
  // flatten, and hand back a graph command. A stage that fails returns at once and leaves what
  // earlier stages did in place.
  static const char *const kRoutine = "icread_verilog";
  if (string_help(argc, argv)) return verilog_usage();
  umodeG &= ~UMODE_PARTIAL;
  // argc counts the command name, so this means at least one word was given. A bare icread_verilog
  // skips the reset and runs with the modes left by earlier commands.
  if (argc > 1) {
    // The starting point before the options: canonical names, quiet, implicit wires on. The option
    // loop then flips these bits directly, so they stay changed even if a later word makes the
    // command fail.
    bmodeG = (bmodeG & ~BMODE_LITERAL) | BMODE_QUIET | BMODE_AUTOWIRE;
    umodeG &= ~(UMODE_BIG_ENDIAN | UMODE_NO_PORT_CELLS | UMODE_REFERENCE_SCAN);
  }
  // Settings of the Verilog store, made once the words are parsed.
  enum Setting { ALIAS, TIEOFF_LO, TIEOFF_HI };
  // Kept in command-line order, so with two -tieoff_lo options the second is applied last. The
  // values point into argv and are valid only while the command runs.
  std::vector<std::pair<Setting, const char *>> settings;
  std::vector<std::string> files;
  NameTable globals;
  const char *top = nullptr, *transcmd = nullptr, *header_file = nullptr, *header_module = nullptr;
  int flatten = 0, allow_empty = 0, keep = 0, out_of_order = 0;
  int header_count = 0;
  // The array split from the -header value. header_file and header_module point into it, so it has
  // to live until verilog_header has been called.
  const char **header = nullptr;
  // Holds a reference to the pointer and not a copy, so it sees the array assigned later in the
  // option loop and frees it on every way out of the function.
  struct FreeList {
    const char **&list;
    ~FreeList() {
      if (list) Tcl_Free(reinterpret_cast<char *>(list));
    }
  } free_header{header};
  // The values are used as positions in kWords by the switch below. Both lists have to keep the
  // same order, and a new option must go into the same place in each.
  enum {
    ALIAS_MODULE, AUTOWIRE, ALLOW_EMPTY, BIG_ENDIAN_WORD, LITTLE_ENDIAN_WORD, SMALL_ENDIAN_WORD, TOPLEVEL, NOAUTOWIRE, CANONICAL,
    KEEP, LITERAL, SCAN, FLAT, PARTIAL, TIEOFF_LO_WORD, TIEOFF_HI_WORD, HEADER, GLOBALS, MODULE, NOFLAT,
    OUT_OF_ORDER, TRANSCMD, VERBOSE
  };
  // The number beside a word says how much of it counts for a match. The two tieoff words need 9,
  // because "-tieoff_" is common to both and the ninth character, l or h, is the first that
  // differs. -transcmd has to be written in full.
  static const OptionWord kWords[] = {
      {"-alias_module", 5}, {"-autowire", 5}, {"-allow_empty", 5}, {"-big_endian", 6}, {"-little_endian", 8},
      {"-small_endian", 8}, {"-toplevel", 3}, {"-noautowire", 6}, {"-canonical", 6}, {"-keep_ordered", 5},
      {"-literal", 6}, {"-scan_references", 6}, {"-flat", 5}, {"-partial", 5}, {"-tieoff_lo", 9},
      {"-tieoff_hi", 9}, {"-header", 5}, {"-globals", 5}, {"-module", 5}, {"-noflat", 7},
      {"-out_of_order", 7}, {"-transcmd", exact("-transcmd")}, {"-verbose", 2}};
  static const OptionTable kOptions(kWords);
  // There can be no more files than words, so the vector does not reallocate while parsing.
  files.reserve(argc);
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    const char *value = nullptr;
    // Null means no value followed the option. The case then returns TCL_ERROR and nothing has
    // been read yet.
    auto take = [&](const char *missing_text) { return value = option_value(i, argc, argv, kRoutine, missing_text); };
    switch (kOptions.match(w)) {
      case ALIAS_MODULE:
        if (!take("Not enough argument to the -alias_module option.\n")) return TCL_ERROR;
        settings.emplace_back(ALIAS, value);
        break;
      case AUTOWIRE: bmodeG |= BMODE_AUTOWIRE; break;
      case ALLOW_EMPTY: allow_empty = 1; break;
      case BIG_ENDIAN_WORD: umodeG |= UMODE_BIG_ENDIAN; break;
      case LITTLE_ENDIAN_WORD:
      case SMALL_ENDIAN_WORD: umodeG &= ~UMODE_BIG_ENDIAN; break;
      case TOPLEVEL: umodeG |= UMODE_NO_PORT_CELLS; break;
      case NOAUTOWIRE: bmodeG &= ~BMODE_AUTOWIRE; break;
      case CANONICAL: bmodeG &= ~BMODE_LITERAL; break;
      case KEEP: keep = 1; break;
      case LITERAL: bmodeG |= BMODE_LITERAL; break;
      case SCAN: umodeG |= UMODE_REFERENCE_SCAN; break;
      case FLAT: flatten = 1; break;
      case PARTIAL: umodeG |= UMODE_PARTIAL; break;
      case TIEOFF_LO_WORD:
        if (!take("Not enough argument to the -tieoff_lo option.\n")) return TCL_ERROR;
        settings.emplace_back(TIEOFF_LO, value);
        break;
      case TIEOFF_HI_WORD:
        if (!take("Not enough argument to the -tieoff_hi option.\n")) return TCL_ERROR;
        settings.emplace_back(TIEOFF_HI, value);
        break;
      case HEADER:
        if (!take("Not enough argument to the -header option.\n")) return TCL_ERROR;
        // A repeated -header drops the earlier array. The pointer is nulled before the new split
        // because a failed split does not set it, and free_header would otherwise free the old
        // array a second time.
        if (header) Tcl_Free(reinterpret_cast<char *>(header)), header = nullptr;
        if (Tcl_SplitList(interp, value, &header_count, &header) != TCL_OK) return TCL_ERROR;
        // The list must be exactly a file name and a module name, such as {chip.h chip}. On any
        // other length the array is still released by free_header.
        if (header_count != 2) return fail(kRoutine, "Wrong number of arguments to the -header option.\n");
        header_file = header[0];
        header_module = header[1];
        break;
      case GLOBALS:
        if (!take("Not enough argument to the -globals option.\n")) return TCL_ERROR;
        if (!globals.add_list(interp, value)) return TCL_ERROR;
        break;
      case MODULE:
        if (!take("Not enough argument to the -module option.\n")) return TCL_ERROR;
        // Naming a top module implies flattening, but the last word decides: "-module cpu -noflat"
        // reads without flattening, and "-noflat -module cpu" flattens from cpu.
        top = value;
        flatten = 1;
        break;
      case NOFLAT: flatten = 0; break;
      case OUT_OF_ORDER: out_of_order = 1; break;
      case TRANSCMD:
        if (!take("Missing argument to -transcmd option\n")) return TCL_ERROR;
        transcmd = value;
        break;
      case VERBOSE: bmodeG &= ~BMODE_QUIET; break;
      default:
        // What matched no option is either refused as an unknown option or taken as a file name.
        // Several files may be given, and they are read in the order written.
        if (unknown_option(kRoutine, w)) return verilog_usage();
        if (!file_name_fits(kRoutine, w)) return TCL_ERROR;
        files.emplace_back(w);
    }
  }
  if (files.empty()) files.emplace_back(default_file("v"));
  // The reordering borrows the scan bit for its first pass and clears it afterwards, which would
  // silently lose a scan the user had asked for, so the pair is refused.
  if (out_of_order && (umodeG & UMODE_REFERENCE_SCAN))
    return fail(kRoutine, "The flags -out_of_order and -scan_reference may both not referenced.\n");
  const ForeignWorkers &w = foreign_workersG;
  // Both ways of scanning end in new_reference_command, which calls Verilog_ref_graph without
  // checking it.
  bool graph_needed = out_of_order || (umodeG & UMODE_REFERENCE_SCAN);
  // Every worker this particular call will need is checked here, before the store is touched or a
  // file is read, so an absent one cannot stop the command half way through a design.
  if (!built(kRoutine, kVerilogReader, w.read_verilog, w.verilog_rebind) ||
      (flatten && !built(kRoutine, kFlattener, w.Verilog_to_zorvex)) ||
      (graph_needed && !built(kRoutine, "Verilog reference graph (Verilog_ref_graph)", w.Verilog_ref_graph)) ||
      (header_file && !built(kRoutine, "Verilog header setting (verilog_header)", w.verilog_header)))
    return TCL_ERROR;
  // A pass of its own, separate from the one that applies the settings: if one setter is absent,
  // none of the settings has been made.
  for (const auto &[kind, value] : settings) {
    auto setter = kind == ALIAS ? w.verilog_add_alias : kind == TIEOFF_LO ? w.verilog_tieoff_lo : w.verilog_tieoff_hi;
    if (!built(kRoutine, "Verilog store setting (verilog_add_alias, verilog_tieoff_lo, verilog_tieoff_hi)", setter))
      return TCL_ERROR;
  }
  for (const auto &[kind, value] : settings)
    (kind == ALIAS ? w.verilog_add_alias : kind == TIEOFF_LO ? w.verilog_tieoff_lo : w.verilog_tieoff_hi)(value);
  Tcl_ResetResult(interp);
  // The procedure is tried before any file is read, so that a misspelt name is reported early and
  // not in the middle of a design.
  if (transcmd) {
    // Once with a sample identifier, so that an auto-loaded procedure gets defined.
    eval_words(interp, {Tcl_NewStringObj(transcmd, -1), Tcl_NewStringObj("x", -1), Tcl_NewStringObj("module", -1)},
               TCL_EVAL_GLOBAL);
    // The outcome of the trial call is thrown away, its error text included. A procedure that
    // fails on the sample "x" is still accepted, because only the lookup that follows decides.
    Tcl_ResetResult(interp);
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfo(interp, transcmd, &info))
      return failf(kRoutine, "You must define the transcmd %s before you use it.\n", transcmd);
  }
  // Declared outside the branch because the file is read in the main loop further down. Without
  // -out_of_order its name stays empty and the destructor does nothing.
  ReorderFile reordered;
  if (out_of_order) {
    // The first pass goes through all the files with the scan bit set, to get the graph for the
    // ordering. The design itself is read in the second pass, from the single reordered file.
    umodeG |= UMODE_REFERENCE_SCAN;
    for (const std::string &file : files)
      if (w.read_verilog(file.c_str(), transcmd)) {
        // The bit is global, so it is cleared on the failure path as well. Left set, it would turn
        // a later bare icread_verilog into a scan.
        umodeG &= ~UMODE_REFERENCE_SCAN;
        return TCL_ERROR;
      }
    umodeG &= ~UMODE_REFERENCE_SCAN;
    std::string reference = new_reference_command(interp);
    if (!reordered.create()) return failf(kRoutine, "Cannot create the file for the reordered modules: %s\n", strerror(errno));
    // The file names travel as one Tcl list, so a name containing spaces remains one element. The
    // list is released inside eval_words and must not be used after that call.
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (const std::string &file : files) Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(file.c_str(), -1));
    int code = eval_words(interp,
                          {Tcl_NewStringObj("::icverilog::reorder_files", -1), Tcl_NewStringObj(reference.c_str(), -1),
                           list, Tcl_NewStringObj(reordered.name.c_str(), -1)},
                          TCL_EVAL_GLOBAL | TCL_EVAL_INVOKE);
    // The procedure's own result is left in the interpreter as the error text. The temporary file
    // is removed on the way out, since keep has not been raised.
    if (code != TCL_OK) return code;
    // From here on the one reordered file stands in for all the files given, so the read loop
    // needs no special case.
    files.assign(1, reordered.name);
  }
  // Comes after the ordering pass and before the loop below, so it is in force for the reads that
  // build the design.
  if (header_file) w.verilog_header(header_file, header_module);
  for (const std::string &file : files) {
    int status = w.read_verilog(file.c_str(), transcmd);
    // Reported before the status is tested, so a file whose read failed is reported too. The first
    // failure ends the loop and later files are not opened.
    report_read(kRoutine, file);
    if (status) return TCL_ERROR;
  }
  // Reached only when every file was read, which is what restricts -keep_reordered to successful
  // reads.
  reordered.keep = keep;
  // Runs once, after the last file, so the whole set of modules is present, and before the
  // flattener, which works on the rebound modules.
  w.verilog_rebind();
  int result = TCL_OK;
  // A null top leaves the choice of top module to the flattener. Without flattening a list of
  // globals has no use, which earns a warning but does not fail the command.
  if (flatten) result = writer_result(w.Verilog_to_zorvex(top, globals.get(), 1, allow_empty));
  else if (globals.size()) globals_ignored(kRoutine);
  if (umodeG & UMODE_REFERENCE_SCAN) {
    // Clears whatever text the steps above left, so the result is just the name of the new
    // command, for example icref1, ready to be called by the script.
    Tcl_ResetResult(interp);
    std::string reference = new_reference_command(interp);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(reference.c_str(), -1));
  }
  return result;
}

// ---------------------------------------------------------------- icflatten_netlist

namespace {

// Serves three forms by word count: two words list the table, three ask about one instance, four
// or more set it and then answer with the new state. The table comes by reference because the
// first setting creates the global behind it.
int stop_table(Tcl_Interp *interp, YHASH *&table, int argc, Argv argv) {
  if (argc == 2) {
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    const char *key = nullptr;
    YHASHENTRY *cursor = nullptr;
    // The cursor starts null and is moved on by the call itself. A table that was never created
    // gives an empty list.
    while (table && Yhash_enumeratekRE(table, &key, &cursor)) {
      intptr_t stops = reinterpret_cast<intptr_t>(Yhash_find(table, key));
      // A stored 1 shows as 1 and a stored -1 as 0, so an instance u1 that was switched off is
      // listed as "u1 0" and does not disappear from the list.
      std::string entry = std::string(key) + (stops == 1 ? " 1" : " 0");
      Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(entry.c_str(), -1));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
  }
  if (argc >= 4) {
    int on = 0;
    // Parsed before the table is created or changed, so a word that is no boolean leaves
    // everything as it was. Tcl accepts on, off, yes, no, 1, 0 and the like.
    if (Tcl_GetBoolean(interp, argv[3], &on) != TCL_OK) return TCL_ERROR;
    if (!table) table = Yhash_init(4);
    // Off is stored as -1 and not as 0, because a zero would become a null pointer, which a lookup
    // cannot tell from a name that is not in the table.
    void *value = reinterpret_cast<void *>(static_cast<intptr_t>(on ? 1 : -1));
    // An existing entry is overwritten in place, so setting the same instance twice leaves one
    // entry with the last value.
    if (void **slot = Yhash_find_data(table, argv[2])) *slot = value;
    else Yhash_insert(table, argv[2], value);  // the table copies its keys
  }
  // Three cases answer 0: no table, an unknown name, and a name stored as -1. Only a stored 1
  // answers 1.
  bool stops = table && reinterpret_cast<intptr_t>(Yhash_find(table, argv[2])) == 1;
  Tcl_SetResult(interp, const_cast<char *>(stops ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

}  // namespace

// Flattens what an earlier read left in the model tree; it opens no netlist file itself. The
// apr_stop forms only edit or show the stop tables and return before any flattening.
int flatten_netlist_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icflatten_netlist";
  if (string_help(argc, argv)) {
    static const char *const kLines[] = {
        "Wrong # of args!",
        "icflatten_netlist [<modulename>|-help] [-globals {sig1 sig2...}] : flatten or remove the hierarchy from "
        "the verilog netlist.  The -globals option allows definition of global signals. Default module: %s.v",
        "icflatten_netlist apr_stop <instanceName> [on|off] : controls whether flattener stops at the given "
        "instance name.  Without any apr_stop constraint, the flattener will stop whenever the instance has a "
        "physical implementation.  [<modulename>|-help] [-globals {sig1 sig2...}]\n"};
    std::string first = std::string(kLines[1]);
    // Fills in the default module by hand, giving "test.v" when no design name is set. The second
    // help line must keep its %s: without it find() returns npos and replace() throws.
    first.replace(first.find("%s"), 2, cktNameG ? cktNameG : "test");
    const char *lines[] = {kLines[0], first.c_str(), kLines[2]};
    return usage_wrapped_default(kRoutine, lines, 3, nullptr);
  }
  Tcl_ResetResult(interp);
  // Recognised only as the first word and in any letter case. It is tested before the ordinary
  // parsing, so a top module called apr_stop cannot be given in that position.
  if (argc >= 2 && (!strcasecmp(argv[1], "apr_stop") || !strcasecmp(argv[1], "apr_model_stop")))
    return stop_table(interp, !strcasecmp(argv[1], "apr_stop") ? apr_stopG : apr_model_stopG, argc, argv);
  NameTable globals;
  const char *top = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (prefix(argv[i], "-glob", 5)) {
      const char *value = option_value(i, argc, argv, kRoutine, "Not enough argument to the -globals option.\n");
      if (!value || !globals.add_list(interp, value)) return TCL_ERROR;
    } else {
      // Any other word is the top module, and the last one given wins. With none, top stays null.
      top = argv[i];
    }
  }
  // A missing tree and an empty one are treated alike: a reader has to have stored at least one
  // model first.
  if (!model_treeG || Yrbtree_size(model_treeG) == 0) return fail(kRoutine, "No model information has been read.\n");
  if (!built(kRoutine, kFlattener, foreign_workersG.Verilog_to_zorvex)) return TCL_ERROR;
  // The last argument is the place where icread_verilog passes its -allow_empty choice. This
  // command has no such option and passes 0.
  int status = foreign_workersG.Verilog_to_zorvex(top, globals.get(), 1, 0);
  Ymessage_print(YMSG_PLAIN, nullptr, "Module converted.\n");
  return status ? TCL_ERROR : TCL_OK;
}

// ---------------------------------------------------------------- small Verilog commands

int verilog_used_models_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icverilog_used_models";
  if (string_help(argc, argv) || argc > 2) {
    static const char *const kLines[] = {"Wrong # of args!\n", "icverilog_used_models [top_module_name]\n",
                                         "This routine returns the used models of a netlist.\n"};
    return usage(kRoutine, kLines, nullptr);
  }
  if (!built(kRoutine, "Verilog store (verilog_used_models)", foreign_workersG.verilog_used_models))
    return TCL_ERROR;
  // Cleared before the call so that text left by an earlier command is not mixed with what this
  // one answers.
  Tcl_ResetResult(interp);
  return foreign_workersG.verilog_used_models(argc > 1 ? argv[1] : nullptr) ? TCL_ERROR : TCL_OK;
}

// Without a word it only reports the format. With one it replaces the format first, so the answer
// shows the value now in force.
int vector_format_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icvector_format";
  if (argc > 2 || string_help(argc, argv)) {
    static const char *const kLines[] = {"Wrong # of args!\n", "icvector_format [formatString]\n",
                                         "  This command sets and returns the current vector\n",
                                         "  string.  The string must contain %d\n", "  The default is [%d]\n"};
    return usage(kRoutine, kLines, nullptr);
  }
  if (argc == 2) {
    // Checked before the old string is freed, so a refused format leaves the current one in use.
    // The doubled percent sign in the message is there because failf formats its text.
    if (!strstr(argv[1], "%d")) return failf(kRoutine, "Format string must contain %%d\n");
    if (index_formatG) Ymalloc_free(index_formatG);
    // The global owns its string: it is cloned because argv lasts only as long as the command, and
    // the clone is freed by the next successful change.
    index_formatG = Ystrclone(argv[1]);
  }
  // TCL_VOLATILE makes Tcl take a copy, which is needed because a later call frees the string. A
  // null global stands for the default "[%d]".
  Tcl_SetResult(interp, const_cast<char *>(index_formatG ? index_formatG : "[%d]"), TCL_VOLATILE);
  return TCL_OK;
}

int write_verilog_assignments_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icwrite_verilog_assignments";
  if (string_help(argc, argv) || argc > 2) {
    static const char *const kLines[] = {"Wrong # of args!\n", "icwrite_verilog_assignments [<filename>|-help]\n"};
    return usage(kRoutine, kLines, "assign");
  }
  std::string file;
  // Works out the output name from the optional word and the "assign" extension. It is done first,
  // so a name that is refused ends the command before the writer is looked at.
  if (!settle_file(kRoutine, argc > 1 ? argv[1] : nullptr, "assign", file)) return TCL_ERROR;
  if (!built(kRoutine, "Verilog assign writer (write_verilog_assigns)", foreign_workersG.write_verilog_assigns))
    return TCL_ERROR;
  Tcl_ResetResult(interp);
  int status = foreign_workersG.write_verilog_assigns(file.c_str());
  report_written("write_verilog_assignments", file);
  return writer_result(status);
}

// ---------------------------------------------------------------- icwrite_verilog

int write_verilog_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // Two kinds of call share this command: the name and dictionary subcommands, which return early,
  // and the writing of a netlist, which is everything after them.
  static const char *const kRoutine = "icwrite_verilog";
  if (object_help(objc, objv)) {
    static const char *const kLines[] = {
        "Wrong # of args!",
        "icwrite_verilog [-filter <TclProcName>] [-header <headerFileName>] [-ignore] [<filename>|-help]\n"};
    usage_wrapped(kRoutine, kLines, 2);
    usage_default_files({"v"});
    static const char *const kSubcommands[] = {
        "icwrite_verilog escape_string <string> : returns the string as an escaped Verilog identifier.",
        "icwrite_verilog replace_string <string> : returns the string with its escaping characters replaced by "
        "underscores.",
        "icwrite_verilog dictionary {create|exists|free|dump [-all] [-sort_by_modified|-sort_by_cannonical] "
        "[<filename>]} : the Verilog name dictionary."};
    usage_wrapped(nullptr, kSubcommands, 3);
    return TCL_ERROR;
  }
  const ForeignWorkers &w = foreign_workersG;
  Tcl_ResetResult(interp);
  // A subcommand needs a word after it. With only two words, "icwrite_verilog dictionary" falls
  // through to the writer and is taken as an output file name.
  if (objc >= 3) {
    const char *sub = Tcl_GetString(objv[1]);
    if (prefix(sub, "escape_string", 4) || prefix(sub, "replace_string", 4)) {
      // Both words go through the same steps, and the first letter picks the converter, e for
      // escape and otherwise replace.
      bool escape = sub[0] == 'e';
      auto convert = escape ? w.verilog_escape_name : w.verilog_replace_name;
      if (!built(kRoutine, escape ? "Verilog name escaping (verilog_escape_name)"
                                  : "Verilog name replacement (verilog_replace_name)",
                 convert))
        return TCL_ERROR;
      std::string text = Tcl_GetString(objv[2]);
      // A name still carrying its Tcl braces is adjusted before conversion. The buffer has room
      // for the whole text and its terminator, and it must outlive the assignment, as the returned
      // pointer may point into it.
      if (!text.empty() && text[0] == '{') {
        std::string buffer(text.size() + 1, '\0');
        text = ICbase_adjust_tcl_name(text.c_str(), buffer.data());
      }
      // Appended as a list element, so a result with spaces or backslashes comes back quoted and a
      // script can take it apart with the list commands.
      Tcl_AppendElement(interp, convert(text.c_str()));
      return TCL_OK;
    }
    if (prefix(sub, "dictionary", 4)) {
      const char *what = Tcl_GetString(objv[2]);
      // All four dictionary workers are required even for a single action, so the subcommand is
      // either wholly available or refused.
      if (!built(kRoutine, "Verilog name dictionary", w.verilog_dictionary_create, w.verilog_dictionary_exists,
                 w.verilog_dictionary_free, w.verilog_dictionary_dump))
        return TCL_ERROR;
      if (!strcmp(what, "create")) w.verilog_dictionary_create();
      else if (!strcmp(what, "exists")) Tcl_SetObjResult(interp, Tcl_NewBooleanObj(w.verilog_dictionary_exists() != 0));
      else if (!strcmp(what, "free")) w.verilog_dictionary_free();
      else if (!strcmp(what, "dump")) {
        // By default the dump is in design order and holds only changed names. -all lifts the
        // second limit, and of the two sort options the last one given wins.
        int design_order = 1, changed_only = 1;
        const char *given = nullptr;
        for (int i = 3; i < objc; ++i) {
          const char *word = Tcl_GetString(objv[i]);
          if (!strcmp(word, "-all")) changed_only = 0;
          else if (prefix(word, "-sort_by_modified", 13)) design_order = 0;
          else if (prefix(word, "-sort_by_cannonical", 13)) design_order = 1;
          else given = word;
        }
        std::string file;
        if (!settle_file(kRoutine, given, "idict", file)) return TCL_ERROR;
        return writer_result(w.verilog_dictionary_dump(file.c_str(), design_order, changed_only));
      } else {
        return fail(kRoutine, "unknown option to dictionary command.\n");
      }
      return TCL_OK;
    }
  }
  int ignore_ports = 0, implicit_globals = 0;
  const char *header = nullptr, *filter = nullptr, *given = nullptr;
  for (int i = 1; i < objc; ++i) {
    const char *word = Tcl_GetString(objv[i]);
    if (prefix(word, "-ignore_ports", 5)) ignore_ports = 1;
    else if (prefix(word, "-implicit_globals", 5)) implicit_globals = 1;
    else if (!strcmp(word, "-header") || !strcmp(word, "-filter")) {
      // Tested before the index moves on, so an option at the very end is an error and objv is not
      // read past its last word. Since both words matched exactly, the letter after the dash is
      // enough to tell them apart.
      if (i + 1 >= objc)
        return fail(kRoutine, word[1] == 'h' ? "Missing argument to -header option.\n" : "Missing argument to -filter option.\n");
      (word[1] == 'h' ? header : filter) = Tcl_GetString(objv[++i]);
    } else if (unknown_option(kRoutine, word)) {
      // Calls the command again with -help as its only word, which takes the help branch at the
      // top and returns TCL_ERROR, so nothing is written.
      Tcl_Obj *help[] = {objv[0], Tcl_NewStringObj("-help", -1)};
      return write_verilog_cmd(nullptr, interp, 2, help);
    } else {
      given = word;
    }
  }
  std::string file;
  if (!settle_file(kRoutine, given, "v", file)) return TCL_ERROR;
  if (!built(kRoutine, "Verilog writer (write_verilog)", w.write_verilog)) return TCL_ERROR;
  return writer_result(w.write_verilog(interp, file.c_str(), header, filter, ignore_ports, implicit_globals));
}

// ---------------------------------------------------------------- icread_vhdl

int read_vhdl_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icread_vhdhl";
  // These two modes are reset on every call, with or without words, so -v and -toplevel have to be
  // repeated each time they are wanted.
  bmodeG |= BMODE_QUIET;
  umodeG &= ~UMODE_NO_PORT_CELLS;
  if (string_help(argc, argv)) {
    static const char *const kLines[] = {
        "Wrong # of args!\n",
        "icread_vhdl [-case_insensitive|-sensitive] [-flatten|-noflatten] [-module <topModuleName>] [-toplevel] "
        "[-verbose] [-supply_binding {'1' <netName>}] [<filename>|-help]\n"};
    usage(kRoutine, kLines, "vhdl");
    static const char *const kOptions[] = {
        " -case_insensitive lower-cases every name.\n", " -flatten flattens the netlist after reading.\n",
        " -noflatten keeps the hierarchy (the default).\n", " -module gives the top module and flattens.\n",
        " -supply_binding binds a logic value such as '1' to a net.\n",
        " -toplevel adds no I/O port cells.\n"};
    usage_lines(nullptr, kOptions, 6);
    return TCL_ERROR;
  }
  int flatten = 0, case_insensitive = 0;
  const char *top = nullptr;
  NameTable globals, supply;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    // Declared inside the loop so that each option starts with a null value and cannot pick up
    // that of the option before it.
    const char *value = nullptr;
    auto take = [&](const char *missing_text) { return value = option_value(i, argc, argv, kRoutine, missing_text); };
    if (prefix(w, "-case_insensitive", 3)) case_insensitive = 1;
    else if (prefix(w, "-top", 3)) umodeG |= UMODE_NO_PORT_CELLS;
    else if (prefix(w, "-flat", 5)) flatten = 1;
    else if (prefix(w, "-globals", 5)) {
      if (!take("Not enough argument to the -globals option.\n") || !globals.add_list(interp, value)) return TCL_ERROR;
    } else if (prefix(w, "-module", 5)) {
      if (!take("Not enough argument to the -module option.\n")) return TCL_ERROR;
      top = value;
      flatten = 1;
    } else if (prefix(w, "-noflat", 7)) flatten = 0;
    else if (prefix(w, "-sensitive", 3)) case_insensitive = 0;
    else if (prefix(w, "-supply_binding", 5)) {
      if (!take("Not enough argument to the -supply_bindings option.\n")) return TCL_ERROR;
      int count = 0;
      const char **pair = nullptr;
      if (Tcl_SplitList(interp, value, &count, &pair) != TCL_OK) return TCL_ERROR;
      if (count == 2) {
        // The table is made only when the first complete pair arrives.
        if (!supply.table) supply.table = Yhash_init(4);
        // The first binding of a logic value stays: after {'1' VDD}, a later {'1' VCC} is passed
        // over. The net name is cloned because the split array is freed just below.
        if (!Yhash_find(supply.table, pair[0])) Yhash_insert(supply.table, pair[0], Ystrclone(pair[1]));
      }
      Tcl_Free(reinterpret_cast<char *>(pair));
    } else if (prefix(w, "-v", 2)) bmodeG &= ~BMODE_QUIET;
    else if (unknown_option(kRoutine, w)) return command_usage(read_vhdl_cmd, interp, "icread_vhdl");
    else if (!file_name_fits(kRoutine, w)) return TCL_ERROR;
    else files.emplace_back(w);
  }
  if (files.empty()) files.emplace_back(default_file("vhdl"));
  const ForeignWorkers &w = foreign_workersG;
  if (!built(kRoutine, "VHDL reader (vhdl_read)", w.vhdl_read) ||
      (flatten && !built(kRoutine, kFlattener, w.Verilog_to_zorvex)))
    return TCL_ERROR;
  // Comes after all the checks, whose messages would otherwise be lost from the result, and before
  // the first file is read.
  Tcl_ResetResult(interp);
  for (const std::string &file : files) {
    int status = w.vhdl_read(file.c_str(), supply.get(), case_insensitive, 0);
    report_read(kRoutine, file);
    if (status) return TCL_ERROR;
  }
  // Without flattening the command ends here, and a list of globals only draws the warnings.
  if (!flatten) {
    if (globals.size()) globals_ignored(kRoutine);
    return TCL_OK;
  }
  // Remembers just this one bit. Restoring it alone, and not the whole word, keeps any other mode
  // the flattener may change during the call.
  unsigned before = umodeG & UMODE_VHDL_FLATTEN;
  umodeG |= UMODE_VHDL_FLATTEN;
  // The third argument is 0 here and 1 in the two Verilog commands. Keep the difference when
  // changing the call.
  int status = w.Verilog_to_zorvex(top, globals.get(), 0, 0);
  umodeG = (umodeG & ~UMODE_VHDL_FLATTEN) | before;
  return writer_result(status);
}

// ---------------------------------------------------------------- SPICE decks

namespace {

// SPICE reader flags.
constexpr int SPICE_IGNORE_CAPS = 0x002, SPICE_IGNORE_RESISTORS = 0x004, SPICE_IGNORE_MOSFETS = 0x008,
              SPICE_FLATTEN_TO_EXISTING = 0x010, SPICE_SOFT_CELLS = 0x020, SPICE_IGNORE_GLOBALS = 0x040,
              SPICE_DUMMY_COMPONENTS = 0x080, SPICE_NOWARN_RC = 0x100, SPICE_NOWARN_MODEL = 0x200,
              SPICE_EXIT_ON_ERROR = 0x400;

// The flag options the two SPICE commands share; 0 when the word is none.
int spice_flag(const char *w) {
  // The lengths stop right after the letter that decides: 9 characters cover "-ignore_c", so
  // -ignore_caps matches while -ignore_submodel matches no entry. The resistor and capacitor
  // warnings share one flag, so either word silences both.
  static const struct {
    const char *option;
    size_t n;
    int flag;
  } kFlags[] = {{"-ignore_c", 9, SPICE_IGNORE_CAPS},          {"-ignore_m", 9, SPICE_IGNORE_MOSFETS},
                {"-ignore_g", 9, SPICE_IGNORE_GLOBALS},       {"-ignore_r", 9, SPICE_IGNORE_RESISTORS},
                {"-nowarn_resistor", 9, SPICE_NOWARN_RC},     {"-nowarn_capacitor", 9, SPICE_NOWARN_RC},
                {"-nowarn_model", 9, SPICE_NOWARN_MODEL},     {"-soft", 5, SPICE_SOFT_CELLS},
                {"-dummy_components", 8, SPICE_DUMMY_COMPONENTS}};
  for (const auto &f : kFlags)
    if (prefix(w, f.option, f.n)) return f.flag;
  return 0;
}

// A non-empty list of names into the table, or the message as an error.
bool name_list(Tcl_Interp *interp, NameTable &table, const char *list, const char *routine, const char *bad,
               int size_hint = 0) {
  // The list is split here only to prove it well formed and not empty. add_list is then given the
  // original text and does its own splitting.
  int count = 0;
  const char **names = nullptr;
  if (Tcl_SplitList(interp, list, &count, &names) != TCL_OK || count == 0) {
    // An empty list is a successful split and does allocate an array, whereas a malformed one
    // leaves the pointer null, hence the test.
    if (names) Tcl_Free(reinterpret_cast<char *>(names));
    // Drops Tcl's own message about the malformed list, so the caller's wording is the one
    // reported.
    Tcl_ResetResult(interp);
    fail(routine, bad);
    return false;
  }
  Tcl_Free(reinterpret_cast<char *>(names));
  return table.add_list(interp, list, size_hint);
}

const char kGlobalsBad[] = "Incorrectly supplied list for global nets.\n";
const char kSubmodelsBad[] = "Incorrectly supplied list for subcircuit models.\n";

}  // namespace

int read_spice_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icread_spice";
  if (string_help(argc, argv)) {
    static const char *const kLines[] = {
        "Wrong # of args!\n",
        "icread_spice [-ignore_caps ] [-ignore_mosfets] [-ignore_globals] [-softcells] [-ignore_parameters] "
        "[-dummy_components] [-model_file <filename>] [-pcell_map_file <filename>] [-flatten_to_existing] "
        "[-ignore_submodel {model1 model2...}] [<filename>|-help]\n",
        " -ignore_caps, -ignore_resistors and -ignore_mosfets leave those devices out.\n",
        " -ignore_globals ignores the global signal definitions.\n",
        " -softcells makes soft cells; -dummy_components makes dummy components for missing cells.\n",
        " -model_file and -pcell_map_file name the model and parameterised-cell map files.\n",
        " -flatten_to_existing flattens down to the cells of the layout.\n",
        " -ignore_submodel leaves the listed sub-circuit models out.\n"};
    return usage(kRoutine, kLines, "cir");
  }
  // Bit 0 is always on and has no option. The named SPICE flags start at 0x002, so none of them
  // collides with it.
  int flags = 1;
  // One deck is read per call: if several file words are given, the last one wins, unlike the
  // Verilog and VHDL readers, which take them all.
  const char *model_file = nullptr, *pcell = nullptr, *given = nullptr;
  NameTable globals, submodels;
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    const char *value = nullptr;
    auto take = [&](const char *missing_text) { return value = option_value(i, argc, argv, kRoutine, missing_text); };
    if (prefix(w, "-mod", 4)) {
      if (!take("Not enough argument to -model_file option.\n")) return TCL_ERROR;
      model_file = value;
    } else if (prefix(w, "-pce", 4)) {
      if (!take("Not enough argument to -pcell_map_file option.\n")) return TCL_ERROR;
      pcell = value;
    } else if (prefix(w, "-glob", 5)) {
      // Short-circuits, so the list is not looked at when the value is missing. The 100 is only a
      // size hint for the table.
      if (!take("Not enough argument to -global_nets option.\n") ||
          !name_list(interp, globals, value, kRoutine, kGlobalsBad, 100))
        return TCL_ERROR;
    } else if (prefix(w, "-fla", 4)) flags |= SPICE_FLATTEN_TO_EXISTING;
    else if (int flag = spice_flag(w); flag && !prefix(w, "-soft", 5) && !prefix(w, "-dummy_components", 8))
      flags |= flag;
    else if (prefix(w, "-igno", 5)) {
      // Reached only after the device flags were tried. The order matters, since -ignore_caps also
      // begins with "-igno" and would otherwise swallow the next word as a list of models.
      if (!take("Not enough argument to -ignore_submodels option.\n") ||
          !name_list(interp, submodels, value, kRoutine, kSubmodelsBad))
        return TCL_ERROR;
    } else if (int later = spice_flag(w)) flags |= later;
    else if (unknown_option(kRoutine, w)) return command_usage(read_spice_cmd, interp, kRoutine);
    else given = w;
  }
  std::string file;
  if (!settle_file(kRoutine, given, "cir", file)) return TCL_ERROR;
  if (!built(kRoutine, "SPICE reader (read_spice_deck)", foreign_workersG.read_spice_deck)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  // The names and both tables belong to this command and are released when it returns.
  int status = foreign_workersG.read_spice_deck(file.c_str(), model_file, pcell, flags, nullptr, nullptr, nullptr,
                                                globals.get(), submodels.get());
  report_read(kRoutine, file);
  return reader_result(status);
}

int read_spice2_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icread_spice2";
  if (string_help(argc, argv)) {
    static const char *const kLines[] = {
        "Wrong # of args!\n",
        "icread_spice2 [-dummy_components] [-flatten_to_existing] [-ignore_caps ] [-ignore_globals] "
        "[-ignore_mosfets] [-ignore_submodel {model1 model2...}] [-model_file <filename>] [-module "
        "<topModuleName>] [-pcell_map_file <filename>] [-toplevel] [<filename>|-help]\n",
        " -dummy_components makes dummy components for cells missing from the library.\n",
        " -flatten_to_existing flattens down to the cells of the layout.\n",
        " -ignore_caps, -ignore_resistors, -ignore_mosfets and -ignore_globals leave those out.\n",
        " -ignore_submodel leaves the listed sub-circuit models out.\n",
        " -model_file names model files (a list; may be given more than once).\n",
        " -module gives the top module; -pcell_map_file the parameterised-cell map.\n",
        " -toplevel adds no I/O port cells; -exit_on_error stops at the first error.\n"};
    return usage(kRoutine, kLines, "cir");
  }
  // Done after the help check, so asking for help leaves the mode alone. -toplevel has to be given
  // on each call that wants it.
  umodeG &= ~UMODE_NO_PORT_CELLS;
  int flags = 1;
  const char *pcell = nullptr, *top = nullptr, *given = nullptr;
  NameTable globals, submodels;
  // Stays null when no -model_file is given, and the reader is then passed a null deck.
  YDECK *model_files = nullptr;
  // Refers to the pointer itself, so it sees the deck created later in the loop. It frees the deck
  // with the names in it on every return; Ymalloc_free is the partner of the Ystrclone that made
  // them.
  struct FreeDeck {
    YDECK *&deck;
    ~FreeDeck() {
      if (deck) Ydeck_free(deck, Ymalloc_free);
    }
  } free_deck{model_files};
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    const char *value = nullptr;
    auto take = [&](const char *missing_text) { return value = option_value(i, argc, argv, kRoutine, missing_text); };
    if (prefix(w, "-model_file", 5)) {
      if (!take("Not enough argument to -model_file option.\n")) return TCL_ERROR;
      int count = 0;
      const char **names = nullptr;
      if (Tcl_SplitList(interp, value, &count, &names) != TCL_OK) return TCL_ERROR;
      if (count == 0) return fail(kRoutine, "Incorrectly supplied list for model files.\n");
      // Made once and then shared, so the option adds up: "-model_file {a.mod b.mod} -model_file
      // c.mod" queues a.mod, b.mod and c.mod.
      if (!model_files) model_files = Ydeck_init();
      // A refused name fails the command: reading on without it would leave
      // out its models and still answer success.
      bool fits = true;
      for (int n = 0; n < count && fits; ++n)
        if ((fits = file_name_fits(kRoutine, names[n]))) Ydeck_enqueue(model_files, Ystrclone(names[n]));
      // Released before the refusal is acted on, so both outcomes free the array. The names
      // already queued are clones and go with the deck.
      Tcl_Free(reinterpret_cast<char *>(names));
      if (!fits) return TCL_ERROR;
    } else if (prefix(w, "-pcell_map_file", 4)) {
      if (!take("Not enough argument to -pcell_map_file option.\n")) return TCL_ERROR;
      pcell = value;
    } else if (prefix(w, "-module", 5)) {
      if (!take("Not enough argument to -module option.\n")) return TCL_ERROR;
      top = value;
      // Naming a top module also turns on flattening to the existing cells, and no option of this
      // command turns it off again.
      flags |= SPICE_FLATTEN_TO_EXISTING;
    } else if (prefix(w, "-global_nets", 5)) {
      if (!take("Not enough argument to -global_nets option.\n") ||
          !name_list(interp, globals, value, kRoutine, kGlobalsBad))
        return TCL_ERROR;
    } else if (prefix(w, "-exit_on_error", 6)) flags |= SPICE_EXIT_ON_ERROR;
    else if (prefix(w, "-flatten_to_existing", 4)) flags |= SPICE_FLATTEN_TO_EXISTING;
    else if (int flag = spice_flag(w); flag && !prefix(w, "-soft", 5) && !prefix(w, "-dummy_components", 8))
      flags |= flag;
    else if (prefix(w, "-ignore_submodels", 5)) {
      // As in icread_spice, the device flags are tested first, so only an -ignore word that is not
      // one of them is read as a list of models.
      if (!take("Not enough argument to -ignore_submodels option.\n") ||
          !name_list(interp, submodels, value, kRoutine, kSubmodelsBad))
        return TCL_ERROR;
    } else if (prefix(w, "-softcells", 5)) flags |= SPICE_SOFT_CELLS;
    else if (prefix(w, "-toplevel", 3)) umodeG |= UMODE_NO_PORT_CELLS;
    else if (prefix(w, "-dummy_components", 8)) flags |= SPICE_DUMMY_COMPONENTS;
    else if (unknown_option(kRoutine, w)) return command_usage(read_spice2_cmd, interp, kRoutine);
    else given = w;
  }
  std::string file;
  if (!settle_file(kRoutine, given, "cir", file)) return TCL_ERROR;
  if (!built(kRoutine, "SPICE reader (read_spice2_deck)", foreign_workersG.read_spice2_deck)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  // Unlike icread_spice, this reader takes a deck of model files and a top module, so the two
  // calls cannot be swapped.
  int status = foreign_workersG.read_spice2_deck(file.c_str(), model_files, pcell, top, flags, globals.get(),
                                                 submodels.get());
  report_read(kRoutine, file);
  return reader_result(status);
}

// ---------------------------------------------------------------- icwrite_cmos

int write_cmos_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  static const char *const kRoutine = "icwrite_cmos";
  if (argc > 4 || string_help(argc, argv)) {
    static const char *const kLines[] = {"Wrong # of args!\n", "icwrite_cmos [<filename>|-help] [<net-dirname>]\n"};
    return usage(kRoutine, kLines, "net");
  }
  std::string file;
  if (!settle_file(kRoutine, argc > 1 ? argv[1] : nullptr, "net", file)) return TCL_ERROR;
  // With no directory word the writer gets ".", the current directory.
  const char *directory = argc == 3 ? argv[2] : ".";
  // The directory goes through the same check as a file name, before the writer is called.
  if (!file_name_fits(kRoutine, directory)) return TCL_ERROR;
  if (!built(kRoutine, "CMOS netlist writer (write_cmos)", foreign_workersG.write_cmos)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  int status = foreign_workersG.write_cmos(file.c_str(), directory);
  report_written(kRoutine, file);
  return status ? TCL_ERROR : TCL_OK;
}

}  // namespace foreign
