// The writers of the suite's own design files: library, circuit,
// constraints, block and parameter files, and all of them at once.  Every
// file goes through a temporary name in its folder (ysafefile.h); the files
// of a whole design are renamed into place together.
#include <cstring>
#include <string>

#include "constraints.h"
#include "foreign_workers.h"
#include "native.h"
#include "netlist.h"
#include "rows.h"
#include "rules.h"
#include "shell.h"
#include "timing.h"
#include "verilog.h"
#include "ymessage.h"
#include "ysafefile.h"

namespace {

using Argv = const char **;

// Library flags.
enum { LIB_USED = 1, LIB_OLD = 2, LIB_RULES = 4, LIB_HIER = 8, LIB_NODUMMY = 16, LIB_PHYSICAL = 32, LIB_NOICLIB = 64 };
// Circuit flags.
enum { CKT_NOCOVER = 1, CKT_NODUMMY = 2, CKT_HIER = 4, CKT_PARTIAL = 1 << 24, CKT_USED = 1 << 25 };
// Constraint flags.
enum {
  // The three flag sets reuse the same low values, so a word of flags belongs to one writer: 4 is
  // LIB_RULES to write_lib, CKT_HIER to write_ckt and CON_EXCEPTS to write_con. CON_FIX_ALL is the
  // mask of the five CON_FIX_ bits, 13 to 17; a new fixed kind has to widen it, or fixed_option
  // will not clear its bit.
  CON_COMPACT = 2, CON_EXCEPTS = 4, CON_DETERMINE = 8, CON_ROWS = 16, CON_INCOMPLETE = 32, CON_INST_ROWS = 64,
  CON_NOSITES = 256, CON_ONLY_ROWS = 512, CON_NOTPLACED = 1024, CON_NOTROUTED = 2048, CON_APPEND = 4096,
  CON_FIX_STD = 1 << 13, CON_FIX_MACROS = 1 << 14, CON_FIX_PADS = 1 << 15, CON_FIX_COVERS = 1 << 16,
  CON_FIX_PORTS = 1 << 17, CON_FIX_ALL = 0x1f << 13, CON_IGNORE_ROUTING = 1 << 18,
};

// Help is recognised as the first argument alone; in a later position the word goes through the
// ordinary option tests.
bool is_help(int argc, Argv argv) { return argc >= 2 && strcmp(argv[1], "-help") == 0; }
// The length n is the shortest accepted abbreviation, and nothing after it is compared. With
// "-used" and 5, "-used_models" and "-usedxyz" both match while "-use" does not, because its
// terminating null differs from the "d".
bool prefix(const char *word, const char *option, size_t n) { return strncmp(word, option, n) == 0; }

bool is_cover(const YMODEL *m) { return m->type & (YMODEL_COVERCELL | YMODEL_SOFTCOVERCELL); }
// A null table means that no dummy cells were made, so no model counts as one.
bool is_dummy(const YMODEL *m) { return dummy_cellsG && Yhash_find(dummy_cellsG, m->name); }
// The mark is one bit inside the align word, so it must be set and cleared by mask to keep the
// other bits.
bool referenced(const YMODEL *m) { return m->align & YMODEL_REFERENCED; }

// What lib_model_filter decides by. A non-null tree overrides the used flag. The tree is borrowed
// from the caller of write_lib and is not freed here.
struct LibFilter {
  YRBTREE *models;
  bool used;
};

// Returns nonzero for a model that belongs in the library. An explicit model list is final, so a
// cover cell named there is written. With used set, feeds, spacers and antennas pass without being
// referenced, since they may have no instance yet be needed, while other models need the reference
// mark and must not be covers. Otherwise everything passes except covers and the group called
// GROUP_MODEL.
int lib_model_filter(YMODEL *m, void *data) {
  auto *f = static_cast<LibFilter *>(data);
  if (f->models) return Yrbtree_search(f->models, m) != nullptr;
  if (f->used) return (m->type & (YMODEL_FEED | YMODEL_SPACER | YMODEL_ANTENNA)) || (referenced(m) && !is_cover(m));
  return !is_cover(m) && !((m->type & YMODEL_GROUP) && strcmp(m->name, "GROUP_MODEL") == 0);
}

// Writes nothing to the file and reports 0; write_lib installs it as the antenna callback of the
// library writer.
int antenna_writer(FILE *, YPORT *) { return 0; }

// These three return nonzero to keep an instance. write_ckt hands over a single filter function,
// which is why the combination of both tests needs a function of its own.
int write_ckt_filter_nodummy(YINST *inst) { return !is_dummy(inst->model); }
int write_ckt_filter_nocover(YINST *inst) { return !is_cover(inst->model); }
int write_ckt_filter_neither(YINST *inst) { return write_ckt_filter_nodummy(inst) && write_ckt_filter_nocover(inst); }

// The writers' files: their own, or one of a set that is renamed into place
// only when every file of it was written.
struct OutFile {
  // Used when no set was passed in; otherwise it stays idle and file refers to the caller's
  // object.
  YSAFEFILE own;
  // Bound once, either to own or to the member of the set. A copied OutFile would still refer to
  // the first one's own, so keep it as a local and do not copy it.
  YSAFEFILE &file;
  explicit OutFile(YSAFEFILE *of_set) : file(of_set ? *of_set : own) {}
  bool of_set() const { return &file != &own; }
  // 0 when written (and, on its own, in place), else 1 after a message.
  int end(const char *routine) {
    // In a set the file is finished but not yet renamed, and no "written" message appears;
    // write_ic_cmd commits it and prints the message after the other files have succeeded too.
    if (of_set()) return Ysafe_finish(file, routine);
    if (Ysafe_close(file, routine)) return 1;
    Ymessage_print2(YMSG_PLAIN, routine, "%s written.\n", file.path.c_str());
    return 0;
  }
};

}  // namespace

// Sets YMODEL_REFERENCED on the models the design needs and passes each to
// Ynetlist_add_used_model. Two sources are combined: the names or expressions in ICmodel_requiredG
// and the models of the instances. With clear zero, marks from earlier calls are kept and the new
// ones are added to them.
void determine_referenced_models(int cover, int nodummy, int clear) {
  if (!model_treeG) return;
  if (clear)
    for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0))
      static_cast<YMODEL *>(m)->align &= ~YMODEL_REFERENCED;
  // Marks one model and, when cover is set, its companion cover cell found by name: marking INV
  // also marks INV_COVER if that model exists. A null model is ignored, so callers need not test
  // for it.
  auto mark = [cover](YMODEL *m) {
    if (!m) return;
    m->align |= YMODEL_REFERENCED;
    Ynetlist_add_used_model(m);
    if (cover)
      if (YMODEL *c = Ystructure_model_find((std::string(m->name) + "_COVER").c_str())) {
        c->align |= YMODEL_REFERENCED;
        Ynetlist_add_used_model(c);
      }
  };
  // The keys of this table are what matters here; the stored values serve just to end the
  // enumeration.
  if (ICmodel_requiredG) {
    void *key = nullptr;
    for (void *d = Yhash_enumeratek(ICmodel_requiredG, &key, 1); d; d = Yhash_enumeratek(ICmodel_requiredG, &key, 0)) {
      const char *name = static_cast<const char *>(key);
      // The key is tried as an exact model name before it is tried as an expression. A name with
      // characters special to regular expressions therefore still finds its own model, and an
      // exact hit does not spread to similar names.
      if (YMODEL *m = Ystructure_model_find(name)) {
        mark(m);
        continue;
      }
      // Compiled without an interpreter, so a bad expression leaves no Tcl error behind; it is
      // reported here and the remaining keys are still handled.
      Tcl_RegExp re = Tcl_RegExpCompile(nullptr, name);
      if (!re) {
        Ymessage_print2(YMSG_ERROR, "determine_required_models", "Could not find specified model:%s\n", name);
        continue;
      }
      // The match is not anchored: a key BUF that is no model name itself marks BUFX2 and CLKBUF
      // alike. A key that hits nothing gives a warning and does not stop the write.
      bool any = false;
      for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0))
        if (Tcl_RegExpExec(nullptr, re, static_cast<YMODEL *>(m)->name, static_cast<YMODEL *>(m)->name) == 1) {
          mark(static_cast<YMODEL *>(m));
          any = true;
        }
      if (!any) Ymessage_print2(YMSG_WARNING, "determine_required_models", "No matching model for use expression:%s\n", name);
    }
  }
  // Instances are numbered from 1 to numinstsG inclusive. The dummy test applies to this loop
  // alone, so a dummy model asked for by name in ICmodel_requiredG is still marked.
  for (int i = 1; i <= numinstsG; i++) {
    YMODEL *m = instarrayG[i]->model;
    if (nodummy && is_dummy(m)) continue;
    mark(m);
  }
}

// Returns value for a pin on an ordinary net and 0 for a pin on a global or implicit net, so the
// caller chooses what "not global" yields. write_ckt passes 1 and inverts the answer to get a skip
// decision.
int is_not_global(YGPIN *pin, int value) {
  // Net numbers run from 1 to numnetsG. A pin with a number outside that range has no net to look
  // up, so the global test is passed over and the implicit test alone decides.
  YNET *net = pin->net > 0 && pin->net <= numnetsG ? netarrayG[pin->net] : nullptr;
  if (net && SAtime_is_global_net(net->name, pin->mpin->name, pin->inst->name)) return 0;
  if (SAtime_implicit_net(pin->inst, pin->mpin)) return 0;
  return value;
}

// Writes the library and returns 0 on success, 1 after a message. The checks and the marking of
// used models come before the file is opened, so a refused write creates no temporary file. With
// of_set the caller must commit the file; models may be null, meaning no explicit list.
int write_lib(const char *path, int flags, YRBTREE *models, YSAFEFILE *of_set) {
  verilog_check_flattening();
  if (!model_treeG || Yrbtree_size(model_treeG) == 0) {
    Ymessage_print(YMSG_ERROR, "icwrite_lib", "No valid model information.  Aborted.\n");
    return 1;
  }
  bool covers = false;
  // Finds out whether the design has cover cells at all; if it has none, the marking step can skip
  // the _COVER lookup for each model.
  for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0))
    covers |= (static_cast<YMODEL *>(m)->type & YMODEL_COVERCELL) != 0;
  bool used = flags & LIB_USED;
  if (used) {
    if (numinstsG > 0) {
      // Old reference marks are cleared first, except when hierarchy and physical-only are asked
      // for together; then the marks already set are kept and added to.
      determine_referenced_models(covers, flags & LIB_NODUMMY, !((flags & LIB_HIER) && (flags & LIB_PHYSICAL)));
    } else {
      // Without instances there is nothing to derive usage from, so marks that are already present
      // are taken as the used models. If there are none, used is dropped and the whole library is
      // written, since the filter would otherwise leave little or nothing.
      bool any = false;
      for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0))
        if (referenced(static_cast<YMODEL *>(m))) Ynetlist_add_used_model(static_cast<YMODEL *>(m)), any = true;
      if (!any) {
        Ymessage_print(YMSG_WARNING, "icwrite_lib", "No instances found.  Dumping all models.\n");
        used = false;
      }
    }
  }
  if (!dummy_cellsG) {
    Ymessage_print(YMSG_PLAIN, "icwrite_lib", "All cells present.  No dummy cells were needed in translation.\n");
  } else if (!(umodeG & UMODE_ALLOW_DUMMY)) {
    // A dummy model that merely exists does not stop the write; one that an instance uses does,
    // unless UMODE_ALLOW_DUMMY is set. The loop ends at the first such instance.
    bool referenced_dummy = false;
    for (int i = 1; i <= numinstsG && !referenced_dummy; i++) referenced_dummy = is_dummy(instarrayG[i]->model);
    if (referenced_dummy) {
      // An interactive session is not ended for this: the write fails.
      Ymessage_print(YMSG_ERROR, "icwrite_lib", "Dummy cells present in library.\n");
      Ymessage_print(YMSG_ERROR, "icwrite_lib", "FATAL:use the -allow_dummy switch to icwrite_lib to write out dummy cells\n");
      return 1;
    }
  }
  // The filter lives on this stack frame and its address is handed to the netlist code. It has to
  // be unregistered before each return below, or later writes would read a dead object.
  LibFilter filter{models, used};
  Ynetlist_model_filter(lib_model_filter, &filter);
  Ynetlist_antenna_func(antenna_writer);
  int select = YNETLIST_SEL_ALL_TYPES;
  if (flags & LIB_OLD) select |= YNETLIST_LIB_PLAIN_KEEPOUTS;
  if (used) select |= YNETLIST_LIB_USED_ONLY;
  int write = YNETLIST_LIBWR_ALL_VERSIONS | YNETLIST_LIBWR_BINDINGS;
  OutFile out(of_set);
  FILE *fp = Ysafe_open(out.file, path, "icwrite_lib");
  if (!fp) {
    Ynetlist_model_filter(nullptr, nullptr);
    return 1;
  }
  // The rules go to the same stream before the library proper, so this call must stay ahead of
  // Ynetlist_lib.
  if (flags & LIB_RULES) Ywriterules(fp, 0);
  std::string design = cktNameG;
  Ynetlist_lib(fp, design.c_str(), select, write);
  Ynetlist_model_filter(nullptr, nullptr);
  return out.end("icwrite_lib");
}

// Writes the circuit file and returns 0 on success, 1 after a failure. The file is opened before
// the net set and the skip filter are set up, so the early return on a failed open has nothing to
// undo.
int write_ckt(const char *path, int flags, YSAFEFILE *of_set) {
  verilog_check_flattening();  // Verilog modules read but not flattened yet
  // With CKT_HIER a design without instances is still accepted, because the modules are selected
  // for output below.
  if (numinstsG == 0 && !(flags & CKT_HIER)) {
    Ymessage_print(YMSG_ERROR, "icwrite_ckt", "No valid instance information.  Aborted.\n");
    return 1;
  }
  OutFile out(of_set);
  FILE *fp = Ysafe_open(out.file, path, "icwrite_ckt");
  if (!fp) return 1;
  Ynetlist_netset_init();
  // Pins of global and implicit nets are left out unless they are explicit.
  YNETLIST_SKIPFILTER skip = [](YGPIN *pin, int) { return is_not_global(pin, 1) ? 0 : 1; };
  // The skip filter is global to the netlist code, so the earlier one is kept and put back after
  // the write. In explicit-global mode a null filter is installed instead.
  YNETLIST_SKIPFILTER previous = Ynetlist_skip_filter((bmodeG & BMODE_GLOBAL_EXPLICIT) ? nullptr : skip);
  // Stays null when neither option is given; the instances are then passed on without a filter
  // from here.
  YNETLIST_INSTFILTER filter = nullptr;
  if ((flags & CKT_NODUMMY) && (flags & CKT_NOCOVER)) filter = write_ckt_filter_neither;
  else if (flags & CKT_NODUMMY) filter = write_ckt_filter_nodummy;
  else if (flags & CKT_NOCOVER) filter = write_ckt_filter_nocover;
  int select = YNETLIST_SEL_ALL_TYPES;
  if (flags & CKT_HIER) select |= YNETLIST_SEL_MODULES;
  Ynetlist_ckt(fp, cktNameG, select, 0, 1, filter);
  Ynetlist_skip_filter(previous);
  Ynetlist_netset_free();
  return out.end("write_ckt");
}

// Writes rows and constraints into one file, rows first, and returns 0 on success, 1 on failure.
// CON_ONLY_ROWS stops after the rows, and CON_NOTPLACED leaves the rows out.
int write_con(const char *path, int flags, YSAFEFILE *of_set) {
  if (numinstsG == 0) {
    Ymessage_print(YMSG_ERROR, "icwrite_con", "No valid instance information.  Aborted.\n");
    return 1;
  }
  OutFile out(of_set);
  FILE *fp = Ysafe_open(out.file, path, "write_con", flags & CON_APPEND);
  if (!fp) return 1;
  // Rows need the block array as well as the flag. The mask passes on the row options alone, so
  // bits such as CON_APPEND or the fixed kinds do not reach write_blk.
  if ((flags & CON_ROWS) && !(flags & CON_NOTPLACED) && barrayG)
    write_blk(fp, path, flags & (CON_COMPACT | CON_EXCEPTS | CON_DETERMINE | CON_INST_ROWS | CON_NOSITES));
  if (!(flags & CON_ONLY_ROWS)) {
    // Starts from the full filter set with the five fixed kinds taken out, then puts back those
    // requested. With CON_FIX_ALL the result is the full set again; with CON_FIX_PADS alone, pads
    // are the one fixed kind left.
    int filters = YNETLIST_ALL_FILTERS & ~(YNETLIST_FIX_CORE_CELLS | YNETLIST_FIX_MACROS | YNETLIST_FIX_PADS |
                                           YNETLIST_FIX_COVERS | YNETLIST_FIX_PORTS);
    if (flags & CON_FIX_STD) filters |= YNETLIST_FIX_CORE_CELLS;
    if (flags & CON_FIX_MACROS) filters |= YNETLIST_FIX_MACROS;
    if (flags & CON_FIX_PADS) filters |= YNETLIST_FIX_PADS;
    if (flags & CON_FIX_COVERS) filters |= YNETLIST_FIX_COVERS;
    if (flags & CON_FIX_PORTS) filters |= YNETLIST_FIX_PORTS;
    // Block constraints are left out whatever the flags say; row data enters this file through
    // write_blk above.
    unsigned sections = CONS_ALL_KINDS & ~CONS_BLOCK;
    if (flags & CON_IGNORE_ROUTING) sections &= ~CONS_ROUTING;
    Ynetlist_constraints(fp, sections, filters);
    // The path constraints read from SDF follow the others.
    if (foreign_workersG.sdf_write_paths) foreign_workersG.sdf_write_paths(fp);
  }
  return out.end("write_con");
}

namespace {

// Options of the fixed-constraint kinds, shared by icwrite_con and icwrite_ic.
bool fixed_option(const char *word, int *flags, bool *any) {
  // The lengths are the shortest that tell the names apart: "-fixed_pa" and "-fixed_po" need nine
  // characters, while eight are enough for "-fixed_s", "-fixed_m" and "-fixed_c".
  static const struct {
    const char *name;
    size_t n;
    int bit;
  } kFixed[] = {{"-fixed_stdcell", 8, CON_FIX_STD}, {"-fixed_macros", 8, CON_FIX_MACROS},
                {"-fixed_pads", 9, CON_FIX_PADS},    {"-fixed_ports", 9, CON_FIX_PORTS},
                {"-fixed_cover", 8, CON_FIX_COVERS}};
  for (const auto &f : kFixed)
    if (prefix(word, f.name, f.n)) {
      // Callers start with all five kinds on, so the first option seen clears them and later ones
      // add up. For "-fixed_pads -fixed_ports" the flags go from 0x3e000 to 0x8000 and then to
      // 0x28000. The caller must keep the same any variable, initially false, for the whole
      // command line.
      if (!*any) *flags &= ~CON_FIX_ALL;
      *any = true;
      *flags |= f.bit;
      return true;
    }
  return false;
}

// Turns the writers' convention, 0 for success, into a Tcl result code.
int done(int failed) { return failed ? TCL_ERROR : TCL_OK; }

int write_lib_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  // Help is reported like a usage error and returns TCL_ERROR, so a script that asks for it has to
  // catch the result.
  if (is_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "icwrite_lib", "Wrong # of args!\n");
    const char *syntax[] = {"icwrite_lib [-help] [-allow_dummy] [-hierarchy] [-noiclib] [-nodummy] [-old_format] "
                            "[-physical_only] [-rules] [-used_models] [-models {modelList}] [fileName]"};
    usage_wrapped(nullptr, syntax, 1);
    const char *lines[] = {"Options : -allow_dummy : allow dummy models in output\n",
                           "        : -hierarchy : retain hierarchy in output\n",
                           "        : -noiclib : don't create separate .iclib file\n",
                           "        : -nodummy : delete dummy models from output\n",
                           "        : -old_format : write pre 1.3.4 format\n",
                           "        : -physical_only : only output models with geometry\n",
                           "        : -rules : prepend the rules of the .par file\n",
                           "        : -used_models : only write models found in .ckt file\n",
                           "        : -models {model1 model2...} : output only specified models.\n"};
    for (const char *line : lines) Ymessage_print(YMSG_ERROR, nullptr, line);
    Ymessage_print2(YMSG_ERROR, nullptr, "Default file: %s\n", default_file("lib"));
    return TCL_ERROR;
  }
  // A subcommand without a dash: "icwrite_lib precision 4" sets the precision, and with no number
  // it just queries. The result is the value read back through the -1 call. It returns before the
  // dummy permission is reset, so a query leaves that alone.
  if (argc >= 2 && strcmp(argv[1], "precision") == 0) {
    if (argc >= 3) Ynetlist_precision(atoi(argv[2]));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(Ynetlist_precision(-1)));
    return TCL_OK;
  }
  // The permission is a global mode bit, so it is cleared at the start to keep an earlier
  // -allow_dummy from carrying over into this command.
  umodeG &= ~UMODE_ALLOW_DUMMY;
  int flags = 0;
  std::string file = default_file("lib");
  YRBTREE *models = nullptr;
  // Holds the address of the pointer because the tree is created later, inside the option loop.
  // Its destructor frees the tree on each way out, including the error returns in the middle of
  // the loop.
  struct FreeTree {
    YRBTREE **tree;
    ~FreeTree() {
      if (*tree) Yrbtree_free(*tree, nullptr);
    }
  } free_models{&models};
  static const char *const kMessages[] = {"Only used models will be written.\n", "Old format in effect.\n",
                                          "Design rules will be prepended.\n",   "Hierarchy will retained.\n",
                                          "Filtering dummy models.\n",           "Only physical models will be output.\n",
                                          "Only .lib will be written; no .iclib generated.\n"};
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (prefix(w, "-used", 5)) flags |= LIB_USED;
    else if (prefix(w, "-old", 4)) flags |= LIB_OLD;
    else if (prefix(w, "-ru", 3)) flags |= LIB_RULES;
    else if (prefix(w, "-hi", 3)) flags |= LIB_HIER;
    else if (prefix(w, "-noi", 4)) flags |= LIB_NOICLIB;
    else if (prefix(w, "-nod", 4)) flags |= LIB_NODUMMY;
    else if (prefix(w, "-ph", 3)) flags |= LIB_PHYSICAL;
    else if (prefix(w, "-al", 3)) {
      umodeG |= UMODE_ALLOW_DUMMY;
      Ymessage_print(YMSG_PLAIN, "icwrite_lib", "Dummy cells will be allowed\n");
    } else if (prefix(w, "-mod", 4)) {
      if (i + 1 >= argc) {
        Ymessage_print(YMSG_ERROR, "icwrite_lib", "Not enough arguments to -models option.\n");
        return TCL_ERROR;
      }
      int count;
      const char **names;
      // Tcl_SplitList puts the array and its strings into one allocation, so the single Tcl_Free
      // after the loop releases both.
      if (Tcl_SplitList(interp, argv[++i], &count, &names) != TCL_OK) return TCL_ERROR;
      // The tree is ordered by model address, so a lookup tests identity and not the name. It is
      // created once, and a repeated -models adds to it. It exists even if none of the names was
      // found; the filter then rejects all models and does not fall back to the full library.
      if (!models) models = Yrbtree_init([](const void *a, const void *b) -> int {
        return a < b ? -1 : (a > b ? 1 : 0);
      });
      for (int n = 0; n < count; n++) {
        if (YMODEL *m = Ystructure_model_find(names[n]))
          Yrbtree_insert(models, m);
        else
          Ymessage_print2(YMSG_ERROR, "icwrite_lib", "model:%s not found.  Ignored.\n", names[n]);
      }
      Tcl_Free(reinterpret_cast<char *>(names));
    } else if (prefix(w, "-pre", 4)) {
      if (i + 1 < argc) Ynetlist_precision(atoi(argv[++i]));
    } else if (unknown_option("icwrite_lib", w)) {
      return command_usage(write_lib_cmd, interp, "icwrite_lib");
    } else
      file = w;
  }
  // Runs parallel to kMessages: entry k of one belongs to entry k of the other, and the loop bound
  // 7 is the length of both. Change the three together.
  const int kBits[] = {LIB_USED, LIB_OLD, LIB_RULES, LIB_HIER, LIB_NODUMMY, LIB_PHYSICAL, LIB_NOICLIB};
  for (int k = 0; k < 7; k++)
    if (flags & kBits[k]) Ymessage_print(YMSG_PLAIN, "icwrite_lib", kMessages[k]);
  // Clears whatever the option handling left in the interpreter, so a successful write returns an
  // empty result.
  Tcl_ResetResult(interp);
  return done(write_lib(file.c_str(), flags, models));
}

int write_ckt_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv)) {
    const char *lines[] = {"Wrong # of args!\n", "icwrite_ckt [-hierarchy] [-nocover] [-nodummy] [<filename>|-help]\n"};
    usage_lines("icwrite_ckt", lines, 2);
    Ymessage_print2(YMSG_ERROR, nullptr, "Default file: %s\n", default_file("ckt"));
    for (const char *line : {"The -hierarchy option outputs the relevent hierarchy.\n", "The -nocover option ignores cover instances.\n",
                             "The -nodummy option ignores instances with dummy models.\n"})
      Ymessage_print(YMSG_ERROR, nullptr, line);
    return TCL_ERROR;
  }
  int flags = 0;
  std::string file = default_file("ckt");
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (prefix(w, "-nocov", 6)) {
      flags |= CKT_NOCOVER;
      Ymessage_print(YMSG_PLAIN, "icwrite_ckt", "Ignoring cover cell instances\n");
    } else if (prefix(w, "-nodum", 6)) {
      flags |= CKT_NODUMMY;
      Ymessage_print(YMSG_PLAIN, "icwrite_ckt", "Ignoring instances with dummy cell models.\n");
    } else if (prefix(w, "-hiera", 6)) {
      flags |= CKT_HIER;
      Ymessage_print(YMSG_PLAIN, "icwrite_ckt", "Outputting hierarchy if it exists.\n");
    } else if (unknown_option("icwrite_ckt", w)) {
      return command_usage(write_ckt_cmd, interp, "icwrite_ckt");
    } else
      file = w;
  }
  Tcl_ResetResult(interp);
  // No set is passed, so write_ckt puts the file in place by itself and prints the message.
  return done(write_ckt(file.c_str(), flags));
}

int write_con_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv)) {
    const char *lines[] = {"Wrong # of args!\n",
                           "write_con [-help] [-determine_number_rows_only]\n",
                           "          [-add_excepts] [-compact_rows]\n",
                           "          [-incomplete] [-instance_rows]\n",
                           "          [-nosites] [-only_rows] [-notplaced]\n",
                           "          [-append] [<filename>]\n",
                           "The option determine_rows_only determines the number\n",
                           "of rows from the placement information.\n"};
    usage_lines("icwrite_con", lines, 8);
    Ymessage_print2(YMSG_ERROR, nullptr, "Default file: %s\n", default_file("con"));
    return TCL_ERROR;
  }
  // Rows and all five fixed kinds are on by default; fixed_option narrows the kinds as soon as one
  // is named.
  int flags = CON_ROWS | CON_FIX_ALL;
  bool any_fixed = false;
  std::string file = default_file("con");
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (prefix(w, "-deter", 6)) {
      flags |= CON_DETERMINE;
      Ymessage_print(YMSG_PLAIN, "icwrite_con", "Determining only number of rows\n");
    } else if (prefix(w, "-add_", 5)) flags |= CON_EXCEPTS;
    else if (prefix(w, "-appen", 5)) flags |= CON_APPEND;
    else if (prefix(w, "-comp", 5)) flags |= CON_COMPACT;
    else if (prefix(w, "-inco", 5)) flags |= CON_INCOMPLETE;
    else if (prefix(w, "-inst", 5)) flags |= CON_INST_ROWS;
    else if (prefix(w, "-nosi", 5)) flags |= CON_NOSITES;
    else if (prefix(w, "-only", 5)) flags |= CON_ONLY_ROWS;
    else if (prefix(w, "-notplaced", 5) || prefix(w, "-not_placed", 7)) flags |= CON_NOTPLACED;
    else if (prefix(w, "-notrouted", 5) || prefix(w, "-not_routed", 7)) flags |= CON_NOTROUTED;
    else if (fixed_option(w, &flags, &any_fixed)) continue;
    else if (unknown_option("icwrite_con", w)) return command_usage(write_con_cmd, interp, "icwrite_con");
    else file = w;
  }
  Tcl_ResetResult(interp);
  return done(write_con(file.c_str(), flags));
}

int write_blk_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv)) {
    const char *lines[] = {"Wrong # of args!\n", "icwrite_blk [-help] \n", "            [-determine_rows_only]\n",
                           "            [-add_excepts | -compact_rows]\n", "            [<filename>] \n",
                           "The option determine_rows_only determines the number\n", "of rows from the placement information.\n",
                           "All detailed information is ignored and no .blk file\n",
                           "is written. Otherwise, a detailed .blk file is written.\n"};
    usage_lines("icwrite_blk", lines, 9);
    Ymessage_print2(YMSG_ERROR, nullptr, "Default file: %s\n", default_file("blk"));
    return TCL_ERROR;
  }
  int flags = 0;
  std::string file = default_file("blk");
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (prefix(w, "-deter", 6)) {
      flags |= CON_DETERMINE;
      Ymessage_print(YMSG_PLAIN, "icwrite_blk", "Determining only number of rows\n");
    } else if (prefix(w, "-add_", 5)) flags |= CON_EXCEPTS;
    else if (prefix(w, "-comp", 5)) flags |= CON_COMPACT;
    else if (unknown_option("icwrite_blk", w)) return command_usage(write_blk_cmd, interp, "icwrite_blk");
    else file = w;
  }
  Tcl_ResetResult(interp);
  // Counting rows needs no output file: write_blk gets a null stream, nothing is opened, and an
  // existing block file stays as it was.
  if (flags & CON_DETERMINE) {
    write_blk(nullptr, file.c_str(), flags);
    return TCL_OK;
  }
  YSAFEFILE out;
  FILE *fp = Ysafe_open(out, file.c_str(), "icwrite_blk");
  if (!fp) return TCL_ERROR;
  write_blk(fp, file.c_str(), flags);
  // Closing is what puts the new file in place, so a failure here has to reach Tcl as an error.
  return done(Ysafe_close(out, "icwrite_blk"));
}

int write_par_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  // At most three words may follow the command name, enough for both options and a file name; a
  // fourth makes argc 5 and brings up the usage text.
  if (is_help(argc, argv) || argc > 4) {
    const char *lines[] = {"Wrong # of args!\n", "icwrite_par [-norules] [-pseudo_vias] [<filename>|-help]"};
    usage_wrapped("icwrite_par", lines, 2);
    // Both calls return the previous setting, which is restored after the text so that later
    // messages keep their layout.
    int margin = Ymessage_margin(0), indent = Ymessage_indent(4);
    Ymessage_print3(YMSG_ERROR, nullptr, "Default file: %s.par", cktNameG);
    Ymessage_print3(YMSG_ERROR, nullptr, "%s",
                    "The -norules option ignores writing design rule section in the case that it is include in the "
                    ".lib file.  The default is to write the rules in the .par file.");
    Ymessage_print3(YMSG_ERROR, nullptr, "%s",
                    "The -pseudo_vias option includes any pseudo via definitions  which are normally ignored.");
    Ymessage_margin(margin);
    Ymessage_indent(indent);
    return TCL_ERROR;
  }
  int rules = 1, pseudo = 0;
  std::string file = default_file("par");
  for (int i = 1; i < argc; i++) {
    if (prefix(argv[i], "-norul", 6)) rules = 0;
    else if (prefix(argv[i], "-pseud", 6)) pseudo = 1;
    else if (unknown_option("icwrite_par", argv[i])) return command_usage(write_par_cmd, interp, "icwrite_par");
    else file = argv[i];
  }
  Tcl_ResetResult(interp);
  return done(write_par(file.c_str(), rules, pseudo));
}

// Writes the files of a design as one set. The free argument is a design name, not a file name:
// "top" gives top.con, top.ckt, top.lib and top.par, plus top.blk with -block. Each writer fills
// its own Part, and the renaming waits until all of them have succeeded.
int write_ic_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv)) {
    const char *lines[] = {
        "Wrong # of args!\n",
        "icwrite_ic [-allow_dummy] [-append] [-block] [-lib_rules] [-nocons] [-notplaced] [-hierarchy] "
        "[-ignore_routing] [-fixed_stdcells] [-fixed_macros] [-fixed_pads] [-fixed_ports] [-fixed_covers] "
        "[<designName>|-help]"};
    usage_wrapped("icwrite_ic", lines, 2);
    int margin = Ymessage_margin(0), indent = Ymessage_indent(4);
    usage_default_files({"con", "ckt", "lib", "par"});
    const char *texts[] = {
        "The -allow_dummy option permits dummy models to exist in the library description.  Normally, dummy models "
        "are not permitted.",
        "The -append option permits appending data to the lconstraint file.  The default is to create the "
        "constraint file removing any previous version.",
        "The design rules will be output in the .lib file if -librules is specified. Otherwise the design rules "
        "will appear in the .par file.",
        "The -nocons option prevents the generation of the the constraint file.",
        "The -notplaced option ignores any placement information furnished in order for zorvex to place the design.",
        "The -ignore_routing option ignores any routing information furnished in order for zorvex to route the "
        "design.",
        "The -fixed_xxx option allows users to specify which types of cells they would like to appear as a fixed "
        "constraint.  The default is for all cells which have a constraint to be output. "};
    Ymessage_print3(YMSG_ERROR, nullptr, "%s", texts[0]);
    Ymessage_print3(YMSG_ERROR, nullptr, "%s", texts[1]);
    // Printed apart from the texts array because it needs the circuit name formatted in. It falls
    // between texts 1 and 2, and the loop after it prints the rest, so its bounds must follow
    // changes to the array.
    Ymessage_print3(YMSG_ERROR, nullptr,
                    "The old block file format will only be written if -block is specified.  The -block option will "
                    "generate %s.blk which is for compatiblity with old Fernhollow versions.",
                    cktNameG);
    for (int k = 2; k < 7; k++) Ymessage_print3(YMSG_ERROR, nullptr, "%s", texts[k]);
    Ymessage_margin(margin);
    Ymessage_indent(indent);
    return TCL_ERROR;
  }
  // Reset here as in write_lib_cmd, because write_lib reads the same global bit and takes no
  // argument for it.
  umodeG &= ~UMODE_ALLOW_DUMMY;
  int con = CON_ROWS | CON_COMPACT | CON_FIX_ALL, lib = 0, ckt = 0;
  bool nocons = false, any_fixed = false, lib_rules = false;
  std::string design = cktNameG;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (prefix(w, "-allo", 5)) {
      umodeG |= UMODE_ALLOW_DUMMY;
      Ymessage_print(YMSG_PLAIN, "icwrite_ic", "Dummy cells will be allowed.\n");
    } else if (prefix(w, "-appe", 5)) con |= CON_APPEND;
    else if (prefix(w, "-bloc", 5)) {
      // Dropping CON_ROWS is what selects the block file further down, and it also keeps the rows
      // out of the .con file.
      con = 0;
      Ymessage_print(YMSG_PLAIN, "icwrite_ic", "Writing old block format.\n");
    } else if (prefix(w, "-ignor", 6)) {
      con |= CON_IGNORE_ROUTING;
      Ymessage_print(YMSG_PLAIN, "icwrite_ic", "Any routing/prerouting will be ignored.\n");
    } else if (prefix(w, "-lib", 4)) {
      lib_rules = true;
      Ymessage_print(YMSG_PLAIN, "icwrite_ic", "Writing design rules in .lib file\n");
    } else if (prefix(w, "-nodu", 5)) lib |= LIB_NODUMMY;
    else if (prefix(w, "-nou", 4)) {
    } else if (prefix(w, "-noc", 4)) nocons = true;
    else if (prefix(w, "-pla", 4)) con &= ~CON_NOTPLACED;
    else if (prefix(w, "-notp", 5) || prefix(w, "-not_p", 6)) con |= CON_NOTPLACED;
    else if (prefix(w, "-notr", 5) || prefix(w, "-not_r", 6)) con |= CON_NOTROUTED;
    else if (prefix(w, "-par", 4)) ckt |= CKT_PARTIAL;
    else if (prefix(w, "-phy", 4)) lib |= LIB_PHYSICAL;
    else if (prefix(w, "-use", 4)) lib |= LIB_USED, ckt |= CKT_USED;
    else if (prefix(w, "-hie", 4)) ckt |= CKT_HIER, lib |= LIB_HIER;
    else if (fixed_option(w, &con, &any_fixed)) continue;
    else if (unknown_option("icwrite_ic", w)) return command_usage(write_ic_cmd, interp, "icwrite_ic");
    else design = w;
  }
  Tcl_ResetResult(interp);
  // Every file is written under its temporary name first; the set replaces
  // the earlier one only when all of it was written.
  struct Part {
    // Its temporary name stays empty until a writer opens the file, and the commit loop relies on
    // that to tell which files belong to this run.
    YSAFEFILE file;
    // The name under which the commit and its message are reported, matching the writer that
    // filled the file.
    const char *routine;
  } blk{{}, "icwrite_ic"}, cons{{}, "write_con"}, circuit{{}, "write_ckt"}, library{{}, "icwrite_lib"},
      par{{}, "write_par"};
  // Failures are gathered with |=, which still runs the writers that follow, so one command
  // reports the problems of the whole set.
  int failed = 0;
  if (!(con & CON_ROWS)) {
    std::string path = design + ".blk";
    if (FILE *fp = Ysafe_open(blk.file, path.c_str(), "icwrite_ic")) {
      write_blk(fp, path.c_str(), 0);
      failed |= Ysafe_finish(blk.file, "icwrite_ic");
    } else
      failed = 1;
  }
  // write_con refuses a design without instances. Unless -nocons is given, such a design therefore
  // fails the whole set, even when -hierarchy lets write_ckt accept it.
  if (!nocons) failed |= write_con((design + ".con").c_str(), con, &cons.file);
  failed |= write_ckt((design + ".ckt").c_str(), ckt, &circuit.file);
  failed |= write_lib((design + ".lib").c_str(), lib | (lib_rules ? LIB_RULES : 0), nullptr, &library.file);
  // The design rules go into exactly one of the two files: with -lib_rules write_lib prepends them
  // and the .par file is written without them, otherwise the reverse.
  failed |= write_par((design + ".par").c_str(), lib_rules ? 0 : 1, 0, &par.file);
  // This test must stay ahead of the commit loop: up to here nothing has been renamed, so the
  // earlier files of the design are still complete.
  if (failed) {
    Ymessage_print2(YMSG_ERROR, "icwrite_ic", "The files of %s were not written; none was replaced.\n", design.c_str());
    return TCL_ERROR;
  }
  for (Part *part : {&blk, &cons, &circuit, &library, &par}) {
    // Without -block the block part was never opened, and with -nocons neither was the constraint
    // part.
    if (part->file.temp.empty()) continue;  // not part of this set
    if (Ysafe_commit(part->file, part->routine)) return TCL_ERROR;
    Ymessage_print2(YMSG_PLAIN, part->routine, "%s written.\n", part->file.path.c_str());
  }
  return TCL_OK;
}

}  // namespace

// The handlers ignore their client data and work on the global design, so the commands of a second
// interpreter would act on the same design and the same mode bits.
void register_native_writers(Tcl_Interp *interp) {
  create_cmd(interp, "icwrite_blk", write_blk_cmd, nullptr, nullptr);
  create_cmd(interp, "icwrite_ckt", write_ckt_cmd, nullptr, nullptr);
  create_cmd(interp, "icwrite_con", write_con_cmd, nullptr, nullptr);
  create_cmd(interp, "icwrite_ic", write_ic_cmd, nullptr, nullptr);
  create_cmd(interp, "icwrite_lib", write_lib_cmd, nullptr, nullptr);
  create_cmd(interp, "icwrite_par", write_par_cmd, nullptr, nullptr);
}
