// The library and model utilities: abstraction of cells, the duplicate-model
// replacement policy, cell merging, lookup-table templates, the default
// feedthrough cell, name aliases and rows turned into site rows.
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "editing.h"
#include "foreign_command.h"
#include "quaddle.h"
#include "abstraction.h"
#include "assembly.h"
#include "rows.h"
#include "rules.h"
#include "structure.h"
#include "ynetlist.h"
#include "yhash.h"
#include "yrbtree.h"
#include "yscale.h"

// Turns the words of Tcl commands into flags, layer vectors and names, then hands the work to
// worker routines. The abstraction, prerouting, merging and feedthrough workers are called through
// the pointers filled in here, after foreign::built has been asked about the ones needed. The
// replacement policy and the lookup-table templates are instead changed in place, in state the
// model structure keeps, and are read back for the answer. Layer lists go through layer_marks,
// which gives the workers vectors indexed by layer id. A worker's nonzero return means failure.
EditingWorkers editing_workersG{
    .outpar_update_parameter = outpar_update_parameter,
    .outpar_get_param = outpar_get_param,
    .create_abstraction = create_abstraction,
    .extract_footprint = extract_footprint,
    .create_design_abstraction = create_design_abstraction,
    .preroute_model = preroute_model,
    .merge_cells = merge_cells,
    .add_feedthru = add_feedthru,
};

namespace {

// Prints one message and gives the status to return. `word` fills the single %s of the format;
// formats without one leave it null. The interpreter's result is not touched.
int error(const char *routine, const char *format, const char *word = nullptr) {
  Ymessage_print2(YMSG_ERROR, routine, format, word);
  return TCL_ERROR;
}

// A Tcl list of layers marked in a vector indexed by layer id (0 unused).
int layer_marks(Tcl_Interp *interp, const char *routine, const char *list, const char *bad_list,
                std::vector<int> *marks, bool need_layers = false) {
  // On success the vector has one element per layer id: with 4 layers, a list naming layers 2 and
  // 4 gives 0 0 1 0 1. The order of the list is lost.
  int count = 0;
  const char **words = nullptr;
  if (Tcl_SplitList(interp, list, &count, &words) != TCL_OK) return error(routine, bad_list);
  int n = Yreadpar_numlayers();
  int status = TCL_OK;
  // Only callers that set need_layers refuse an empty list. For the others it succeeds with a
  // vector of zeros, which is not the same as an empty vector.
  if (need_layers && n <= 0) status = error(routine, "No layers defined.\n");
  else if (need_layers && count == 0) status = error(routine, "No layers defined in list.\n");
  marks->assign(n + 1, 0);
  // The status in the loop condition stops at the first unknown layer, yet control still reaches
  // the one Tcl_Free below.
  for (int i = 0; i < count && status == TCL_OK; ++i) {
    int id = layer_of_word(words[i]);
    if (id <= 0) {
      Ymessage_print2(YMSG_ERROR, routine, "layer not found:%s #layers:%d\n", words[i], n);
      status = TCL_ERROR;
    } else {
      (*marks)[id] = 1;
    }
  }
  Tcl_Free(reinterpret_cast<char *>(words));
  return status;
}

// The group and virtual bits are taken off so that the remaining number can be compared with 64,
// the bound the abstraction command uses to choose its worker.
int base_type(const YMODEL *m) { return m->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL); }

}  // namespace

// ---------------------------------------------------------------- iccreate_abstraction(s)

int abstraction_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  constexpr const char *kRoutine = "iccreate_abstractions";
  if (argc == 2 && !strcmp(argv[1], "-help")) {
    Ymessage_print3(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
    for (const char *line :
         {"iccreate_abstractions [-marked_feeds] [-v] [-preroute] [-script <script>] [-grid <float>] [-offset <float>] "
          "[-ycenter <float>] [-enumerate] [-exit_on_fail] [-max_area] [-ignore_nets <regular_expression>] "
          "[-layer_blocked {layer_list}] [-open_fail_ok] [model_name] [-pin_align <layer>]\n",
          "Creates abstractions of standard cells (their pins cut into access ports on the routing tracks) and the "
          "footprints of hard cells; with -preroute the cells are prerouted by the detail router.\n",
          "iccreate_abstractions design [-layer_blocked {layer_list}] [-model_name <modelName>]\n",
          "Creates one abstraction of the whole design, named after the design with \"_abstract\" unless "
          "-model_name is given.\n"})
      Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
    return TCL_ERROR;
  }
  if (!model_treeG) return error(kRoutine, "No model information present.!\n");
  // These two bits belong to -graphics (20) and -v (17). They are cleared on each run so that an
  // option given last time does not carry over.
  bmodeG &= ~((1u << 17) | (1u << 20));
  // The starting values are handed to the prerouter when the options are absent. A centre of 0 can
  // also be asked for, so -ycenter sets flag 0x40 as well to show that it was given.
  double grid = -1.0, offset = INT_MIN, ycenter = 0.0;
  int flags = 0x20, marked = 0, pin_align = 0;
  bool preroute = false;
  const char *model_name = nullptr, *script = nullptr, *ignore = nullptr, *exact_order = nullptr;
  std::vector<int> blocked;
  // The word "design" counts only in first place; further on it would be read as a model name.
  bool design = argc > 1 && !strcmp(argv[1], "design");
  for (int i = design ? 2 : 1; i < argc; ++i) {
    const char *w = argv[i];
    // Compares the first n characters, so options may be shortened or run on. The order of the
    // chain below matters where short prefixes overlap.
    auto is = [&](const char *option, size_t n) { return !strncmp(w, option, n); };
    // Moves i onto the value, so the loop does not read it again as an option. At the end of the
    // line it prints the message and returns null, which each caller turns into an error.
    auto value = [&](const char *option) -> const char * {
      if (i + 1 < argc) return argv[++i];
      Ymessage_print2(YMSG_ERROR, kRoutine, "Not enough argument to %s option.\n", option);
      return nullptr;
    };
    // Reads a length in user units and stores it in internal ones. On a bad number *out keeps its
    // old value and Tcl's own message stays in the result.
    auto number = [&](const char *option, double *out) {
      const char *v = value(option);
      double d = 0;
      if (!v || Tcl_GetDouble(interp, v, &d) != TCL_OK) return false;
      *out = Yscale_in(d);
      return true;
    };
    if (is("-marked_feeds", 4)) marked = 1;
    else if (is("-preroute", 4)) preroute = true;
    else if (is("-feed", 5)) flags |= 0x2;
    else if (is("-nofeed", 5)) flags &= ~0x2;
    else if (is("-enum", 5)) flags |= 0x1;
    else if (is("-exit", 5)) flags |= 0x4;
    else if (is("-nominjog", 7)) flags |= 0x100;
    else if (is("-targetpins", 7)) flags |= 0x200;
    else if (!strcmp(w, "-read")) flags |= 0x8;
    else if (is("-max_area", 4)) flags |= 0x10;
    else if (is("-open_fail_ok", 5)) flags |= 0x80;
    else if (is("-graphics", 4)) bmodeG |= 1u << 20;
    else if (is("-ignore_nets", 5)) {
      if (!(ignore = value("-ignore_nets"))) return TCL_ERROR;
    } else if (is("-grid", 5)) {
      if (!number("-grid", &grid)) return TCL_ERROR;
    } else if (is("-ycenter", 5)) {
      if (!number("-ycenter", &ycenter)) return TCL_ERROR;
      flags |= 0x40;
    } else if (is("-offset", 4)) {
      if (!number("-offset", &offset)) return TCL_ERROR;
    } else if (is("-exact_order", 4)) {
      if (!(exact_order = value("-exact_order"))) return TCL_ERROR;
    } else if (is("-v", 2) && strlen(w) == 2) {
      // Taken only as the whole word "-v"; a longer word with that beginning goes on down the
      // chain.
      bmodeG |= 1u << 17;
    } else if (is("-layer_blocked", 5)) {
      // layer_marks fills the vector afresh, so a second -layer_blocked replaces the first and
      // does not add to it.
      const char *list = value("-layer_blocked");
      if (!list || layer_marks(interp, kRoutine, list, "Incorrect format for layer list.\n", &blocked) != TCL_OK)
        return TCL_ERROR;
    } else if (is("-pin_align", 5)) {
      const char *layer = value("-pin_align");
      if (!layer) return TCL_ERROR;
      // The layer's id is kept for the prerouter; 0 there means that no alignment layer was given.
      if ((pin_align = layer_of_word(layer)) <= 0) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "layer not found:%s #layers:%d\n", layer, Yreadpar_numlayers());
        return TCL_ERROR;
      }
    } else if (is("-script", 2)) {
      if (!(script = value("-script"))) return TCL_ERROR;
    } else if (is("-model_name", 2)) {
      // Two characters, "-m", are enough here, so this test must stay below -marked_feeds and
      // -max_area or it would swallow both.
      if (!(model_name = value("-model_name"))) return TCL_ERROR;
    } else {
      // Words that match no option are taken as the model's name, and the last one counts.
      model_name = w;
    }
  }
  // A null pointer tells the workers that no list was given. The vector is not changed after this,
  // so the pointer stays valid for the calls below.
  int *blocked_vector = blocked.empty() ? nullptr : blocked.data();
  EditingWorkers &w = editing_workersG;
  if (design) {
    // The design form uses the model name and the blocked layers alone; the prerouting options are
    // accepted but not passed on.
    if (!foreign::built(kRoutine, "design abstraction (create_design_abstraction)", w.create_design_abstraction))
      return TCL_ERROR;
    return w.create_design_abstraction(model_name ? model_name : "", blocked_vector) ? TCL_ERROR : TCL_OK;
  }
  // Both cell workers must be present whichever one is used, because a walk over all models can
  // need either. The prerouter is asked for just when -preroute was given.
  if (!foreign::built(kRoutine, "cell abstraction (create_abstraction, extract_footprint)", w.create_abstraction,
                      w.extract_footprint) ||
      (preroute && !foreign::built(kRoutine, "model prerouting (preroute_model)", w.preroute_model)))
    return TCL_ERROR;
  // Binds the options once, so a single named model and the walk over all models are prerouted
  // with the same arguments.
  auto preroute_one = [&](YMODEL *m) {
    return w.preroute_model(m, script, grid, offset, ignore, blocked_vector, ycenter, flags, pin_align, exact_order);
  };
  if (model_name) {
    YMODEL *m = Ystructure_model_find(model_name);
    if (!m) return error(kRoutine, "Could not find model:%s\n", model_name);
    if (preroute) {
      // For a named model a failed preroute is the command's error, with the model named in the
      // result.
      if (preroute_one(m)) {
        Tcl_AppendResult(interp, "ERROR[iccreate_abstractions]:could not preroute model:", model_name, nullptr);
        return TCL_ERROR;
      }
    } else if (base_type(m) > 64) {
      // A named model above 64 gets a footprint whatever its exact type; the walk below is
      // stricter.
      w.extract_footprint(m, blocked_vector);
    } else {
      w.create_abstraction(m, marked);
    }
    return TCL_OK;
  }
  // The argument 1 starts the walk over the model tree and 0 moves it on.
  for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
       m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0))) {
    // Models above 64 get a footprint here only when the full type, group and virtual bits
    // included, equals YMODEL_HARDCELL; the rest are passed over.
    if (base_type(m) <= 64) {
      // The return value is not used here, so a model that fails to preroute does not end the
      // walk.
      if (preroute) preroute_one(m);
      else w.create_abstraction(m, marked);
    } else if (m->type == YMODEL_HARDCELL) {
      w.extract_footprint(m, blocked_vector);
    }
  }
  return TCL_OK;
}

// ---------------------------------------------------------------- icreplacement_policy

namespace {

// One part of the policy: its bits for each value; a value a part does not
// have is marked by a zero `has`.
struct PolicyPart {
  const char *word;
  size_t chars;  // 0: the whole word
  const char *name;
  // The flag bits this part owns. Each value below must lie inside the mask, or setting this part
  // would disturb another.
  int mask;
  int retain, replace, merge, unique;
  bool has_merge, has_unique;
};
// The masks do not overlap and together make 0x5ffe, the bits that "all" clears. A new part needs
// bits of its own, and the three constants under "all" must then follow. "pins" and "ports" must
// be given whole, the others by their leading letters.
const PolicyPart kParts[] = {
    {"asp", 3, "aspect", 0x4, 0x4, 0, 0, 0, false, false},
    {"boun", 4, "boundary", 0x2, 0x2, 0, 0, 0, false, false},
    {"del", 3, "delay", 0x600, 0x200, 0, 0x400, 0, true, false},
    {"fore", 4, "foreign", 0x4000, 0x4000, 0, 0, 0, false, false},
    {"inst", 4, "instance", 0x1800, 0x800, 0x1800, 0, 0, false, true},
    {"keep", 4, "keepouts", 0x18, 0x8, 0, 0x10, 0, true, false},
    {"pins", 0, "pins", 0x60, 0x20, 0, 0x40, 0, true, false},
    {"ports", 0, "ports", 0x180, 0x80, 0, 0x100, 0, true, false},
};

// Turns the part's bits back into the word that sets them; the strings are literals, so the caller
// may hand them to Tcl without a copy.
const char *policy_value(const PolicyPart &p, int flags) {
  int bits = flags & p.mask;
  if (p.has_unique) {  // instance: unique when the retain bit is clear
    // Must come before the retain test, since 0x1800 contains the retain bit 0x800. Thus 0x1800 is
    // replace, 0x800 retain, and 0 or 0x1000 unique.
    if (bits == p.replace) return "replace";
    return (bits & p.retain) ? "retain" : "unique";
  }
  // With both keepout bits set, 0x18, the answer is merge; the comparisons below would match
  // nothing.
  if (p.mask == 0x18 && (bits & 0x10)) return "merge";  // keepouts merge on 0x10 alone
  if (bits == p.retain) return "retain";
  if (bits == 0) return "replace";
  if (p.has_merge && bits == p.merge) return "merge";
  // Bits that fit no value, such as 0x600 for delay, give an empty word.
  return "";
}

int policy_usage() {
  constexpr const char *kRoutine = "icreplacement_policy";
  Ymessage_print3(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  for (const char *line :
       {"This command controls the replacement policy or what happens when a duplicate model or instance is "
        "encountered during translation.  Zorvex allows the users to keep, discard, or merge new model or instance "
        "information.   Forms of the command:\n",
        "icreplacement_policy all {retain|replace} : retain or replace all model information.\n",
        "icreplacement_policy aspect [{retain|replace}] : retain or replace the model aspect ratio.\n",
        "icreplacement_policy boundary [{retain|replace}] : retain or replace the model boundary.\n",
        "icreplacement_policy delay [{retain|replace|merge}] : retain, replace, or merge model delays.\n",
        "icreplacement_policy foreign [{retain|replace}] : retain or replace the model foreign reference.\n",
        "icreplacement_policy instance [{retain|replace|unique}] : retain, replace, or make unique instances.\n",
        "icreplacement_policy keepouts [{retain|replace|merge}] : retain, replace, or merge model keepouts.\n",
        "icreplacement_policy pins [{retain|replace|merge}] : retain, replace, or merge model pins.\n",
        "icreplacement_policy ports [{retain|replace|merge}] : retain, replace, or merge model ports.\n"})
    Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
  return TCL_ERROR;
}

}  // namespace

int replacement_policy_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  constexpr const char *kRoutine = "icreplacement_policy";
  if (argc < 2 || !strcmp(argv[1], "-help")) return policy_usage();
  // A null argument reads the flags; the address of an integer stores them.
  int flags = Ystructure_model_retain_flags(nullptr);
  const char *word = argv[1];
  Tcl_ResetResult(interp);
  if (!strcasecmp(word, "all")) {
    if (argc != 3) return error(kRoutine, "Wrong number of arguments to all command.\n");
    // 0x4aae joins the retain bits of all the parts. For replace, 0x1800 is enough: it is the
    // instance part's value, and the other parts replace with 0. Bits outside 0x5ffe are kept.
    if (!strncasecmp(argv[2], "ret", 3)) flags = (flags & ~0x5ffe) | 0x4aae;
    else if (!strncasecmp(argv[2], "rep", 3)) flags = (flags & ~0x5ffe) | 0x1800;
    else return error(kRoutine, "unknown/supported operation:%s\n", argv[2]);
    Ystructure_model_retain_flags(&flags);
    return TCL_OK;
  }
  const PolicyPart *part = nullptr;
  for (const PolicyPart &p : kParts)
    if (p.chars ? !strncasecmp(word, p.word, p.chars) : !strcasecmp(word, p.word)) {
      part = &p;
      break;
    }
  if (!part) {
    Tcl_AppendResult(interp, "ERROR[icreplacement_policy]:unknown arguments:", word, nullptr);
    return TCL_ERROR;
  }
  // Without a value the setting is just reported.
  if (argc == 3) {
    const char *v = argv[2];
    // -1 marks an unknown value, as 0 is a valid one. The has_merge and has_unique tests are
    // needed because absent values are stored as 0: "aspect merge" would otherwise quietly mean
    // replace.
    int bits = -1;
    if (!strncasecmp(v, "ret", 3)) bits = part->retain;
    else if (!strncasecmp(v, "rep", 3)) bits = part->replace;
    else if (!strncasecmp(v, "mer", 3) && part->has_merge) bits = part->merge;
    else if (!strncasecmp(v, "uni", 3) && part->has_unique) bits = part->unique;
    if (bits < 0) {
      // The part's name is put into the format here, while %s stays in it for `error` to fill with
      // the user's word.
      std::string text = std::string("Unknown arguments to ") + part->name + " command:%s\n";
      return error(kRoutine, text.c_str(), v);
    }
    // Only this part's bits change: with flags 0x4aae, "pins merge" clears 0x60 and sets 0x40,
    // giving 0x4ace.
    flags = (flags & ~part->mask) | bits;
    Ystructure_model_retain_flags(&flags);
  }
  // The answer is worked out from the new flags, so after a change it names the value now in
  // force.
  Tcl_SetResult(interp, const_cast<char *>(policy_value(*part, flags)), TCL_STATIC);
  return TCL_OK;
}

// ---------------------------------------------------------------- icmerge_cells

int merge_cells_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  constexpr const char *kRoutine = "icmerge_cells";
  if (argc != 1) {
    (void)argv;
    Ymessage_print3(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
    Ymessage_print3(YMSG_ERROR, nullptr, "icmerge_cells\n");
    Ymessage_print3(YMSG_ERROR, nullptr, "This routine merges cells which overlap.\n");
    return TCL_ERROR;
  }
  // Both checks report twice, on the message channel and in the result, so a script that catches
  // the error can read the reason.
  if (!model_treeG) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Model data not present.\n");
    Tcl_SetResult(interp, const_cast<char *>("ERROR[icmerge_cells]:Model data not present."), TCL_STATIC);
    return TCL_ERROR;
  }
  // Merging works on placed instances, so models alone are not enough.
  if (!instarrayG || numinstsG <= 0) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Instance data not present.\n");
    Tcl_SetResult(interp, const_cast<char *>("ERROR[icmerge_cells]:Instance data not present."), TCL_STATIC);
    return TCL_ERROR;
  }
  if (!foreign::built(kRoutine, "cell merging (merge_cells)", editing_workersG.merge_cells)) return TCL_ERROR;
  return editing_workersG.merge_cells() ? TCL_ERROR : TCL_OK;
}

// ---------------------------------------------------------------- ictemplate

namespace {

// Index values: the text split at blanks, quotes, tabs, newlines, ")", ";" and ",".
std::vector<double> index_values(const char *text, bool *ok) {
  // For "1.0, 3.0 4.5;" this gives 1, 3 and 4.5; runs of separators count as one, and a text of
  // separators alone gives no values.
  std::vector<double> values;
  *ok = true;
  std::string s(text);
  size_t at = 0;
  while (at < s.size()) {
    size_t start = s.find_first_not_of(" \"\t\n);,", at);
    if (start == std::string::npos) break;
    size_t end = s.find_first_of(" \"\t\n);,", start);
    if (end == std::string::npos) end = s.size();
    std::string word = s.substr(start, end - start);
    char *stop = nullptr;
    double v = strtod(word.c_str(), &stop);
    // A word must be a number to its last character: "1.0x" clears *ok though 1.0 is still added.
    // Callers must test *ok before they use the values.
    if (stop == word.c_str() || *stop) *ok = false;
    values.push_back(v);
    at = end;
  }
  return values;
}

int template_usage() {
  Ymessage_print3(YMSG_ERROR, "ictemplate", "Wrong # of args!\n");
  for (const char *line : {"ictemplate get - returns the name of all templates\n",
                           "ictemplate variables - returns the list of variables\n",
                           "ictemplate index1 <template> - returns index1 list\n",
                           "ictemplate index1 <template> <indexList> - sets the index1 list\n",
                           "ictemplate index2 <template> - returns index2 list if it exists\n",
                           "ictemplate index2 <template> <indexList> - sets the index2 list\n",
                           "ictemplate num1 <template> - returns size of index1\n",
                           "ictemplate num2 <template> - returns size of index2\n",
                           "The indexList is a list separated by space.  For example\n",
                           "   ictemplate index1 template_3_1 {1.0 3.0 4.5}\n",
                           "is valid input.  The size of the array must match.\n"})
    Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
  return TCL_ERROR;
}

// Reads or replaces one index of a template in place; `which` is 1 or 2. A replaced index is read
// back as the answer.
int template_index(Tcl_Interp *interp, YLUTEMPLATE *t, int which, int argc, const char **argv) {
  constexpr const char *kRoutine = "ictemplate";
  // A missing index is a null array, which is an error even for reading.
  float *&values = which == 1 ? t->index1 : t->index2;
  int count = which == 1 ? t->count1 : t->count2;
  if (!values)
    return error(kRoutine, which == 1 ? "No first index present for template:%s\n"
                                      : "No second index present for template:%s\n",
                 t->name);
  // Factor between the user's numbers and the stored ones, chosen by the index's variable:
  // multiplied on the way in, divided on the way out.
  double scale = Ystructure_index_scale(which == 1 ? t->var1 : t->var2);
  if (argc == 4) {
    bool ok = true;
    std::vector<double> given = index_values(argv[3], &ok);
    if (!ok) return error(kRoutine, "Incorrect number in index list:%s\n", argv[3]);
    // The array is overwritten where it lies, so the count must agree exactly. Nothing has been
    // stored when either check fails.
    if (static_cast<int>(given.size()) != count) {
      Ymessage_print2(YMSG_ERROR, kRoutine,
                      which == 1 ? "Index1 size mismatch %d (input) vs %d (index_1)\n"
                                 : "Index2 size mismatch %d (input) vs %d (index_2)\n",
                      static_cast<int>(given.size()), count);
      return TCL_ERROR;
    }
    // The template's arrays start at 1 and the parsed list at 0: for three values, values[1] takes
    // given[0] and values[3] takes given[2].
    for (int i = 1; i <= count; ++i) values[i] = static_cast<float>(given[i - 1] * scale);
  }
  Tcl_ResetResult(interp);
  char buffer[64];
  for (int i = 1; i <= count; ++i) Tcl_AppendElement(interp, ICbase_template_format(buffer, values[i] / scale));
  return TCL_OK;
}

}  // namespace

int template_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  constexpr const char *kRoutine = "ictemplate";
  if (argc < 2 || !strcmp(argv[1], "-help")) return template_usage();
  YHASH *table = Ystructure_lu_table();
  const char *sub = argv[1];
  if (!strcmp(sub, "get")) {
    // The templates are gathered first and then sorted by name, because a hash table's order means
    // nothing to the user.
    std::vector<YLUTEMPLATE *> all;
    for (void *d = table ? Yhash_enumerate(table, 1) : nullptr; d; d = Yhash_enumerate(table, 0))
      all.push_back(static_cast<YLUTEMPLATE *>(d));
    if (all.empty()) return error(kRoutine, "No templates found.\n");
    std::sort(all.begin(), all.end(),
              [](YLUTEMPLATE *a, YLUTEMPLATE *b) { return Ynetlist_compare_lu_by_name(a, b) < 0; });
    Tcl_ResetResult(interp);
    for (YLUTEMPLATE *t : all) Tcl_AppendElement(interp, t->name);
    return TCL_OK;
  }
  // Checked before the template is looked up, so a misspelt option is reported as such and not as
  // a missing template. A missing template name gives the same message.
  bool known = !strcmp(sub, "index1") || !strcmp(sub, "index2") || !strcmp(sub, "num1") || !strcmp(sub, "num2") ||
               !strncmp(sub, "var", 3);
  if (argc < 3 || !known) return error(kRoutine, "Unknown option:%s\n", sub);
  // Without a table no template can be found, and the error is the same as for an unknown name.
  auto *t = table ? static_cast<YLUTEMPLATE *>(Yhash_find(table, argv[2])) : nullptr;
  if (!t) return error(kRoutine, "Could not find %s in library information.\n", argv[2]);
  if (!strcmp(sub, "index1")) return template_index(interp, t, 1, argc, argv);
  if (!strcmp(sub, "index2")) return template_index(interp, t, 2, argc, argv);
  Tcl_ResetResult(interp);
  if (!strncmp(sub, "var", 3)) {
    Tcl_AppendElement(interp, Ynetlist_write_variable(t->var1));
    // The second variable counts only when the template has a second index, so the list has one or
    // two elements.
    if (t->index2) Tcl_AppendElement(interp, Ynetlist_write_variable(t->var2));
    return TCL_OK;
  }
  // Only num1 and num2 can reach this point, the other options having returned above.
  Tcl_SetObjResult(interp, Tcl_NewIntObj(!strcmp(sub, "num1") ? t->count1 : t->count2));
  return TCL_OK;
}

// ---------------------------------------------------------------- icmake_default_feedthru

int default_feedthru_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  constexpr const char *kRoutine = "icmake_default_feedthru";
  if (argc >= 2 && !strcmp(argv[1], "-help")) {
    Ymessage_print3(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
    Ymessage_print3(YMSG_ERROR, nullptr, "%s - adds a default feedthru if it doesn't exist.\n", argv[0]);
    Ymessage_print3(YMSG_ERROR, nullptr,
                    "%s [-exists] [-no_pins] [-feed_layer <layerName>] <string> - adds a default feedthru with given "
                    "name.\n",
                    argv[0]);
    for (const char *line : {"  -exists: use the feedthru model of that name when it exists.\n",
                             "  -no_pins: make the feedthru without pins.\n",
                             "  -feed_layer: the layer of the feed pins, then layers the cell also blocks.\n",
                             "The default name is icfeed1.\n",
                             "The feedthru is sized from the rows and the routing layers.\n",
                             "This routine returns a Boolean true if an error occured.\n"})
      Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
    return TCL_ERROR;
  }
  const char *name = "icfeed1";
  int use_existing = 0, with_pins = 1, feed_layer = 0;
  std::vector<int> extra;
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    if (!strncmp(w, "-exis", 5)) use_existing = 1;
    else if (!strncmp(w, "-no", 3)) with_pins = 0;
    else if (!strncmp(w, "-feed", 5)) {
      if (++i >= argc) return error(kRoutine, "Missing argument to -feed_layer option.\n");
      // The last argument makes an empty list an error, since the first word has to name the feed
      // layer.
      if (layer_marks(interp, kRoutine, argv[i], "Incorrect format for feed layer list.\n", &extra, true) != TCL_OK)
        return TCL_ERROR;
      int count = 0;
      const char **words = nullptr;
      // Split a second time because the marks do not tell which layer came first. The same text
      // has just been split successfully, so the status is not looked at.
      Tcl_SplitList(nullptr, argv[i], &count, &words);
      feed_layer = count > 0 ? layer_of_word(words[0]) : 0;
      Tcl_Free(reinterpret_cast<char *>(words));
      // For a list naming layers 3 and 2 in that order, the feed layer is 3 and only element 2
      // stays marked.
      if (feed_layer > 0) extra[feed_layer] = 0;  // the feed layer itself is no extra layer
    } else {
      // A word that matches no option is the cell's name; the last one counts.
      name = w;
    }
  }
  if (!foreign::built(kRoutine, "feedthrough cell builder (add_feedthru)", editing_workersG.add_feedthru))
    return TCL_ERROR;
  int failed = editing_workersG.add_feedthru(name, use_existing, with_pins, feed_layer,
                                             extra.empty() ? nullptr : extra.data());
  // A failure in the builder is the answer "1" with TCL_OK, so scripts must test the result.
  // TCL_ERROR is kept for wrong words and an absent builder.
  Tcl_SetResult(interp, const_cast<char *>(failed ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

// ---------------------------------------------------------------- icalias, icconvert_rows_to_sites

int alias_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  constexpr const char *kRoutine = "icalias";
  if (argc < 2 || !strcmp(argv[1], "-help")) {
    Ymessage_print3(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
    Ymessage_print3(YMSG_ERROR, nullptr, "icalias layer <layer_alias> <layer_real>\n");
    Ymessage_print3(YMSG_ERROR, nullptr, "icalias modelpin <modelpin_alias> <modelpin_real>\n");
    return TCL_ERROR;
  }
  // The kinds that alias_find and alias_add take: 1 for layers, 2 for model pins. 0 leads to the
  // error at the end.
  int kind = !strcasecmp(argv[1], "layer") ? 1 : !strcasecmp(argv[1], "modelpin") ? 2 : 0;
  Tcl_ResetResult(interp);
  if (kind && argc == 3) {
    // An alias that does not exist leaves the result empty and is no error. TCL_VOLATILE has Tcl
    // copy the name, so the result does not depend on the alias table's storage.
    if (const char *name = alias_find(kind, argv[2])) Tcl_SetResult(interp, const_cast<char *>(name), TCL_VOLATILE);
    return TCL_OK;
  }
  if (kind && argc == 4) {
    alias_add(kind, argv[2], argv[3]);
    return TCL_OK;
  }
  // Reached for an unknown kind, and also for a known kind with too few or too many words.
  Tcl_AppendResult(interp, "ERROR[icalias]:unknown arguments:", argv[1], nullptr);
  return TCL_ERROR;
}

// Takes no options: words after the command name are ignored. The result is cleared after the
// conversion, so the command answers with nothing.
int rows_to_sites_cmd(ClientData, Tcl_Interp *interp, int, const char **) {
  convert_rows_to_sites();
  Tcl_ResetResult(interp);
  return TCL_OK;
}
