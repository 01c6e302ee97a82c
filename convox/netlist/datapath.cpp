// icdatapath: datapaths of the constraint store defined, listed, marked and
// deleted from a script.  "create" makes the command icdatapath<N> bound to
// the new datapath; its stages are added through it and "end" closes it.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foreign_command.h"
#include "netlist_tools.h"
#include "shell.h"
#include "structure.h"
#include "ycons_equiv.h"
#include "ymessage.h"
#include "yrbtree.h"

namespace {

// Script access to the datapaths held in the shared store FHdatapathG. datapath_func picks a
// handler by the first word. "create" opens a datapath and registers a further command on the same
// function, with the new record as its client data; "newstage" and "end" work on that record,
// while the other options find theirs by name or number, or use the one being defined. One
// datapath can be in progress at a time, so the order is create, newstage for each stage, then
// end, which removes the command again. Answers go back as the interpreter's result.
constexpr const char *kRoutine = "icdatapath";

// Set together with in_progress_commandG by create and cleared together by end or remove. While it
// is set, create refuses to start another datapath.
DatapathRec *in_progressG = nullptr;     // started by create, not yet ended
// Kept as a token rather than a name, so the command can still be deleted after a script has
// renamed it.
Tcl_Command in_progress_commandG = nullptr;
// Only ever counts up, even after a deletion, so a command name such as icdatapath3 is not handed
// out twice.
int createdG = 0;

using foreign::fail;
using foreign::failf;

// Each line serves as a format with kRoutine as its argument, and lines without %s ignore it. A
// literal percent sign added to the text would have to be doubled.
int usage() {
  static const char *const kLines[] = {
      "%s create [<datapathName>]\n", "   - start build of a datapath\n", "%s delete <datapathName>\n",
      "   - delete a datapath\n", "%s end\n", "   - finishes the definition of a datapath\n",
      "%s exists <datapathName>\n", "   - returns true if a datapath exists\n", "%s list\n",
      "   - returns the defined datapaths\n", "%s list <datapathName>\n",
      "   - returns description of the given datapath\n", "%s newstage {stage insts} [stageName]\n",
      "   - defines a stage of the datapath\n", "   - where stage inst is list of buckets\n", "%s monitor\n",
      "   - monitor the given datapath\n", "%s monitor <datapathName>\n", "   - returns current monitor status\n",
      "%s monitor <datapathName> [on|off]\n", "   - sets given datapath monitor status\n",
      "%s numbits <datapathName>\n", "   - returns the number of bits in the datapath\n",
      "%s numcells <datapathName>\n", "   - returns the number of cells in the datapath\n",
      "%s numstages <datapathName>\n", "   - returns the number of stages in the datapath\n"};
  Ymessage_print(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  for (const char *line : kLines) Ymessage_print2(YMSG_ERROR, nullptr, line, kRoutine);
  return TCL_ERROR;
}

bool store_empty() { return !FHdatapathG || Yrbtree_size(FHdatapathG) == 0; }

// The datapath named by the word, or numbered by it once numbers are given.
DatapathRec *find(const char *word) {
  if (!FHdatapathG) return nullptr;
  char *end = nullptr;
  long number = strtol(word, &end, 10);
  // The word counts as a number only if strtol used all of it: "12" gives 12, while "12a" and ""
  // give 0, which matches by name alone.
  if (end == word || *end) number = 0;
  for (void *p = Yrbtree_enumerate(FHdatapathG, 1); p; p = Yrbtree_enumerate(FHdatapathG, 0)) {
    auto *dp = static_cast<DatapathRec *>(p);
    // Name and number are tested on the same record, so if one datapath is named "2" and another
    // has order 2, the first in the store's enumeration wins.
    if (!strcmp(dp->name, word) || (number != 0 && number == dp->order)) return dp;
  }
  return nullptr;
}

void set_number(Tcl_Interp *interp, long value) { Tcl_SetObjResult(interp, Tcl_NewLongObj(value)); }

// TCL_STATIC makes Tcl keep the pointer itself, which holds for these literals but would not for a
// local buffer.
void set_flag(Tcl_Interp *interp, bool value) { Tcl_SetResult(interp, const_cast<char *>(value ? "1" : "0"), TCL_STATIC); }

// Builds a nine-element list: name, index, its number, numstages, its count, numbits, its count,
// monitor or optimize, and the stages. A stage is its name followed by one list of cells per bit,
// so stage s1 with cell a in bit 1 and b, c in bit 2 reads {s1 a {b c}}. Stages and bits count
// from 1.
Tcl_Obj *description(const DatapathRec *dp) {
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  auto add = [&](Tcl_Obj *o) { Tcl_ListObjAppendElement(nullptr, list, o); };
  add(Tcl_NewStringObj(dp->name, -1));
  add(Tcl_NewStringObj("index", -1));
  add(Tcl_NewIntObj(dp->order));
  add(Tcl_NewStringObj("numstages", -1));
  add(Tcl_NewIntObj(dp->numstages));
  add(Tcl_NewStringObj("numbits", -1));
  add(Tcl_NewIntObj(dp->numbits));
  add(Tcl_NewStringObj(dp->monitor ? "monitor" : "optimize", -1));
  Tcl_Obj *stages = Tcl_NewListObj(0, nullptr);
  for (int s = 1; s <= dp->numstages; s++) {
    Tcl_Obj *stage = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, stage, Tcl_NewStringObj(dp->stage_names[s], -1));
    for (int bit = 1; bit <= dp->stage_bits[s]; bit++) {
      Tcl_Obj *cells = Tcl_NewListObj(0, nullptr);
      // A cell without a named instance still gets an element, two quote characters, so the
      // positions within the bit are kept.
      for (const DatapathCell *cell = dp->stages[s][bit]; cell; cell = cell->next)
        Tcl_ListObjAppendElement(nullptr, cells,
                                 Tcl_NewStringObj(cell->inst && cell->inst->name ? cell->inst->name : "\"\"", -1));
      Tcl_ListObjAppendElement(nullptr, stage, cells);
    }
    Tcl_ListObjAppendElement(nullptr, stages, stage);
  }
  add(stages);
  return list;
}

// Cells without an instance are passed over, so the count can be lower than the number of cells
// that description lists.
long cell_count(const DatapathRec *dp) {
  long n = 0;
  for (int s = 1; s <= dp->numstages; s++)
    for (int bit = 1; bit <= dp->stage_bits[s]; bit++)
      for (const DatapathCell *cell = dp->stages[s][bit]; cell; cell = cell->next) n += cell->inst != nullptr;
  return n;
}

int create(Tcl_Interp *interp, int argc, const char **argv) {
  if (in_progressG) return fail(kRoutine, "A new datapath may not be created while another is in progress.\n");
  // The default name takes the number the command is about to get: a first create without a name
  // gives datapath icdp1 and command icdatapath1. Named datapaths advance the counter too.
  std::string name = argc == 3 ? argv[2] : "icdp" + std::to_string(createdG + 1);
  DatapathRec *dp = FHdatapath_init(name.c_str());
  in_progressG = dp;
  createdG++;
  std::string command = "icdatapath" + std::to_string(createdG);
  in_progress_commandG = create_cmd(interp, command.c_str(), datapath_func, dp, nullptr);
  Tcl_AppendElement(interp, command.c_str());
  return TCL_OK;
}

// The datapath in progress leaves with its command: both would point at a
// released record.
int remove(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 3) return failf(kRoutine, "Wrong # of arguments to %s delete command.\n", kRoutine);
  if (store_empty()) return fail(kRoutine, "No datapaths defined.\n");
  DatapathRec *dp = find(argv[2]);
  if (dp) {
    // The command holds dp as its client data, so it has to go before the record does.
    if (dp == in_progressG) {
      in_progressG = nullptr;
      Tcl_Command command = in_progress_commandG;
      in_progress_commandG = nullptr;
      if (command) Tcl_DeleteCommandFromToken(interp, command);
    }
    FHdatapath_delete(dp);
  }
  // After the deletion dp is only compared with null. A name not found answers 0 and is no error,
  // unlike an empty store.
  set_flag(interp, dp != nullptr);
  return TCL_OK;
}

// Without a bound record there is nothing to close, and the call succeeds without effect.
int end(ClientData data, Tcl_Interp *interp) {
  if (!data) return TCL_OK;
  FHdatapath_end();
  if (data == in_progressG) {
    in_progressG = nullptr;
    Tcl_Command command = in_progress_commandG;
    in_progress_commandG = nullptr;
    if (command) Tcl_DeleteCommandFromToken(interp, command);
  }
  return TCL_OK;
}

// Without a name an empty store gives an empty result; asking for one datapath from an empty store
// is an error.
int list(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc == 2) {
    if (FHdatapathG)
      for (void *p = Yrbtree_enumerate(FHdatapathG, 1); p; p = Yrbtree_enumerate(FHdatapathG, 0))
        Tcl_AppendElement(interp, static_cast<DatapathRec *>(p)->name);
    return TCL_OK;
  }
  if (argc != 3) return failf(kRoutine, "Wrong # of arguments to %s list command.\n", kRoutine);
  if (store_empty()) return fail(kRoutine, "No datapaths defined.\n");
  DatapathRec *dp = find(argv[2]);
  if (!dp) return failf(kRoutine, "Datapath:%s not found\n", argv[2]);
  Tcl_SetObjResult(interp, description(dp));
  return TCL_OK;
}

int newstage(ClientData data, Tcl_Interp *interp, int argc, const char **argv) {
  if (!data) return fail(kRoutine, "No datapath defined.\n");
  if (argc != 3 && argc != 4) return failf(kRoutine, "Wrong # of arguments to %s newstage command.\n", kRoutine);
  auto *dp = static_cast<DatapathRec *>(data);
  // The stage calls below take no datapath and work on the store's current one, so a command bound
  // to another record must stop here.
  if (FHdatapath_current() != dp)
    return failf(kRoutine, "Datapath:%s is no longer the one being defined.\n", dp->name);
  std::string stage = argc == 4 ? argv[3] : "stage" + std::to_string(dp->numstages + 1);
  int count = 0;
  const char **buckets = nullptr;
  // The outer list is split before the stage is started, so a malformed list leaves the store as
  // it was.
  if (Tcl_SplitList(interp, argv[2], &count, &buckets) != TCL_OK) return TCL_ERROR;
  // Has to be set up before the first stage call, because grew() at the end decides whether the
  // stage counts as failed.
  ErrorWatch errors;
  FHdatapath_start_stage(stage.c_str());
  int status = TCL_OK;
  for (int b = 0; b < count && status == TCL_OK; b++) {
    int members = 0;
    const char **names = nullptr;
    if (Tcl_SplitList(interp, buckets[b], &members, &names) != TCL_OK) {
      status = TCL_ERROR;
      break;
    }
    // The second argument marks the first cell of a bucket, and null stands for no instance. The
    // list {a b} {} c gives (a, 1), (b, 0), (null, 1), (c, 1), so the empty bucket keeps its
    // place.
    if (members == 0) FHdatapath_stage_inst(nullptr, 1);
    for (int m = 0; m < members; m++) {
      if (!*names[m]) {
        FHdatapath_stage_inst(nullptr, m == 0);
        continue;
      }
      if (!Ystructure_inst_find(names[m])) {
        status = failf(kRoutine, "instance name not found:%s\n", names[m]);
        break;
      }
      FHdatapath_stage_inst(names[m], m == 0);
    }
    // Tcl_SplitList puts the array and its strings in one block, so one free releases both. The
    // break after a failed split skips this, as nothing was allocated then.
    Tcl_Free(reinterpret_cast<char *>(names));
  }
  Tcl_Free(reinterpret_cast<char *>(buckets));
  if (status != TCL_OK) return status;
  FHdatapath_stage_end();
  Tcl_ResetResult(interp);
  // The store reports a stage of another width and cells outside rows.
  return errors.grew() ? TCL_ERROR : TCL_OK;
}

// Without a name it acts on the datapath being defined and leaves the result empty. With a name it
// answers the flag, after setting it if a fourth word is given.
int monitor(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc == 2) {
    if (!FHdatapath_current()) return fail(kRoutine, "No datapath defined.\n");
    FHdatapath_monitor();
    return TCL_OK;
  }
  if (argc > 4) return failf(kRoutine, "Wrong # of arguments to %s monitor command.\n", kRoutine);
  if (store_empty()) return fail(kRoutine, "No datapaths defined.\n");
  DatapathRec *dp = find(argv[2]);
  if (!dp) return failf(kRoutine, "Datapath:%s not found\n", argv[2]);
  if (argc == 4) {
    int on = 0;
    // Tcl takes on, off, yes, no, 1, 0 and the like; with another word its own message becomes the
    // result and the flag stays unchanged.
    if (Tcl_GetBoolean(interp, argv[3], &on) != TCL_OK) return TCL_ERROR;
    dp->monitor = on;
  }
  set_flag(interp, dp->monitor != 0);
  return TCL_OK;
}

int count(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 3) return failf(kRoutine, "Not enough arguments to the %s option.\n", argv[1]);
  DatapathRec *dp = find(argv[2]);
  if (!dp) return failf(kRoutine, "Datapath:%s not found\n", argv[2]);
  const char *what = argv[1];
  // The last branch stands for numcells without testing for it, so an option newly sent here by
  // datapath_func needs a branch of its own.
  set_number(interp, !strcmp(what, "numbits") ? dp->numbits : !strcmp(what, "numstages") ? dp->numstages
                                                                                        : cell_count(dp));
  return TCL_OK;
}

}  // namespace

// Serves both the general command and those made by create. Only end and newstage look at data, so
// "list" or "delete" through icdatapath1 still reach the whole store.
int datapath_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2 || !strcmp(argv[1], "-help")) return usage();
  const char *sub = argv[1];
  // create and list append to the result, so anything left in it would come out ahead of their
  // answer.
  Tcl_ResetResult(interp);
  if (!strcmp(sub, "create")) return create(interp, argc, argv);
  if (!strcmp(sub, "delete")) return remove(interp, argc, argv);
  if (!strcmp(sub, "end")) return end(data, interp);
  if (!strcmp(sub, "list")) return list(interp, argc, argv);
  if (!strcmp(sub, "exists")) {
    if (argc != 3) return failf(kRoutine, "Wrong # of arguments to %s exists command.\n", kRoutine);
    set_flag(interp, find(argv[2]) != nullptr);
    return TCL_OK;
  }
  if (!strcmp(sub, "newstage")) return newstage(data, interp, argc, argv);
  if (!strcmp(sub, "monitor")) return monitor(interp, argc, argv);
  if (!strcmp(sub, "numbits") || !strcmp(sub, "numstages") || !strcmp(sub, "numcells"))
    return count(interp, argc, argv);
  return failf(kRoutine, "Unknown option:%s\n", sub);
}
