// The icdraw options of the timing and floorplan data: which buffer tree
// and which datapath the window highlights, and which of their stages,
// bits, loads and nets it shows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "pictrel.h"
#include "satime.h"
#include "shell.h"
#include "structure.h"
#include "window.h"
#include "ycons_equiv.h"
#include "yrbtree.h"
#include "ysystem.h"

namespace {

// What the window shows of each buffer tree, by net index: kept beside the
// timing engine's records, which the window does not own.
struct BufferShow {
  // A new record starts with all zeros. max_depth and stage are held between 0 and the tree's
  // level count when they are set; loads and nets are 0 or 1.
  int max_depth = 0, stage = 0, loads = 0, nets = 0;
};
// Records appear when a tree is first asked about and are not removed here, so settings outlive
// the timing engine's own records and apply again to the same net index.
std::map<int, BufferShow> buffer_showS;
// The selections are kept by net index and by name, and looked up again
// on use, so that timing data or datapaths made again leave no stale record.
int selected_buffer_netS;
// Empty means that no datapath is selected, just as 0 does for the buffered net above.
std::string selected_datapath_nameS;
DatapathRec *selected_datapathS;  // the lookup of the name, for one call
// These belong to the window, not to one datapath: selecting another or none leaves them as they
// are. Bit and stage are numbers from 0 up, the other three are flags.
int datapath_bitS, datapath_stageS, datapath_multibitsS, datapath_multistagesS, datapath_netsS;

// The number a text reads as, or 0.
long number_of(const char *text) {
  char *end;
  const long n = strtol(text, &end, 10);
  // Trailing characters spoil the number, so "12x" and an empty text both give 0. Callers take 0
  // as "not a number" and skip their comparison by index.
  return *text && !*end ? n : 0;
}

// Returns the first tree, in the order of the walk, that matches by net name or by net index. The
// walk starts with 1 and continues with 0, and takes no cursor from the caller, so do not begin
// another walk of the same tree inside the loop.
YBUFNET *find_buffer_tree(const char *text) {
  const long n = number_of(text);
  for (void *p = Yrbtree_enumerate(SAtime_buffer_netsG, 1); p; p = Yrbtree_enumerate(SAtime_buffer_netsG, 0)) {
    YBUFNET *tree = static_cast<YBUFNET *>(p);
    // The index is checked against the net array before it is used, so a tree whose net is out of
    // range can still be found by number.
    if (tree->net >= 1 && tree->net <= numnetsG && !strcmp(netarrayG[tree->net]->name, text)) return tree;
    if (n && tree->net == n) return tree;
  }
  return nullptr;
}

// Gives an empty string for a net index out of range, so the result can be printed or compared
// without a test.
const char *buffer_name(const YBUFNET *tree) {
  return tree->net >= 1 && tree->net <= numnetsG ? netarrayG[tree->net]->name : "";
}

// Answers with a list of one element so that Tcl quotes special characters: the name "a b" comes
// back as "{a b}" and reads back as one word.
int list_element(Tcl_Interp *interp, const char *text) {
  Tcl_Obj *one = Tcl_NewStringObj(text, -1);
  Tcl_SetObjResult(interp, Tcl_NewListObj(1, &one));
  return TCL_OK;
}

int set_int(Tcl_Interp *interp, int value) {
  Tcl_SetObjResult(interp, Tcl_NewIntObj(value));
  return TCL_OK;
}

// Returns the chosen net index, or 0 after "cancel" or "ic-clear". The command words are tried
// before the search, so a net named "list" can be chosen here only by its number.
int select_dialogue(Tcl_Interp *interp) {
  for (;;) {
    const char *answer = ICgetString("Enter buffered net name or number: (? for help)");
    // Ends the dialogue when no answer can be had. An empty line just asks again.
    if (!answer && ICgetString_failed()) return dialogue_cannot_ask(interp);
    if (!answer || !*answer) continue;
    if (!strcmp(answer, "?") || !strcmp(answer, "-help") || !strcmp(answer, "help")) {
      for (const char *line : {"Help :", "   Enter \"cancel\" to cancel command", "   Enter \"ic-clear\" to turn highlite off",
                               "   Enter \"list\" to list buffer trees", " "})
        ICmessage(line);
      continue;
    }
    if (!strcmp(answer, "cancel")) return set_int(interp, 0);
    if (!strcmp(answer, "ic-clear")) {
      selected_buffer_netS = 0;
      redraw_now();
      return set_int(interp, 0);
    }
    if (!strcmp(answer, "list")) {
      for (void *p = Yrbtree_enumerate(SAtime_buffer_netsG, 1); p; p = Yrbtree_enumerate(SAtime_buffer_netsG, 0))
        Ymessage_print2(YMSG_IMMEDIATE, nullptr, "%d : %s\n", static_cast<YBUFNET *>(p)->net,
                        buffer_name(static_cast<YBUFNET *>(p)));
      continue;
    }
    if (YBUFNET *tree = find_buffer_tree(answer)) {
      // Keeps the index and not the tree's address, which could go stale when the timing data is
      // rebuilt.
      selected_buffer_netS = tree->net;
      redraw_now();
      return set_int(interp, tree->net);
    }
    ICmessage("ERROR:could not find buffer tree!");
    Ysleep(2);
  }
}

}  // namespace

int draw_buffer_option(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 3) {
    Ymessage_print2(YMSG_ERROR, "icdraw", "Not enough arguments to the %s buffer command.\n", "icdraw");
    return TCL_ERROR;
  }
  // Having no trees is not an error. This comes before the subcommand is looked at, so even an
  // unknown one then returns TCL_OK with an empty result.
  if (!SAtime_buffer_netsG) {
    ICmessage("No buffer trees defined.");
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  const std::string sub = argv[2];
  if (sub == "select") {
    if (argc >= 4) {
      // A name that is not found prints an error and then falls into the dialogue, as if no name
      // had been given.
      if (YBUFNET *tree = find_buffer_tree(argv[3])) {
        selected_buffer_netS = tree->net;
        redraw_now();
        return set_int(interp, tree->net);
      }
      Ymessage_print2(YMSG_ERROR, "icdraw", "could not find buffer tree:%s\n", argv[3]);
    }
    return select_dialogue(interp);
  }
  if (sub == "unselect") {
    selected_buffer_netS = 0;
    redraw_now();
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  // The subcommands that need a tree, tested before the argument count so that an unknown word
  // gets its own message. A word added here needs its own branch below, or it would be handled as
  // "stage".
  static const char *const kNeedIndex[] = {"loads", "max_depth", "name", "nets", "numlevels", "stage"};
  if (std::find_if(std::begin(kNeedIndex), std::end(kNeedIndex), [&](const char *w) { return sub == w; }) ==
      std::end(kNeedIndex)) {
    Ymessage_print2(YMSG_ERROR, "icdraw", "Unknown option to the %s buffer command.\n", "icdraw");
    return TCL_ERROR;
  }
  if (argc < 4) {
    Ymessage_print2(YMSG_ERROR, "icdraw", "Not enough arguments to the %s buffer %s command.\n", "icdraw", sub.c_str());
    return TCL_ERROR;
  }
  YBUFNET *tree = find_buffer_tree(argv[3]);
  if (!tree) {
    Ymessage_print2(YMSG_ERROR, "icdraw", "could not find buffered net index:%s\n", argv[3]);
    return TCL_ERROR;
  }
  // Creates a zeroed record on first use. The references taken from it below write straight into
  // the map.
  BufferShow &show = buffer_showS[tree->net];
  if (sub == "name") {
    return list_element(interp, buffer_name(tree));
  }
  if (sub == "numlevels") return set_int(interp, tree->levels);
  if (sub == "loads" || sub == "nets") {
    int &flag = sub == "loads" ? show.loads : show.nets;
    // Only an exact count of five sets the flag; otherwise the current value is reported.
    if (argc == 5) {
      int on;
      if (Tcl_GetBoolean(interp, argv[4], &on) != TCL_OK) return TCL_ERROR;
      flag = on;
      ICforceRedraw();
    }
    return set_int(interp, flag);
  }
  int &level = sub == "max_depth" ? show.max_depth : show.stage;
  if (argc == 5) {
    int n;
    if (Tcl_GetInt(interp, argv[4], &n) != TCL_OK) return TCL_ERROR;
    // Held within the tree: with four levels, 9 becomes 4 and -2 becomes 0. The answer below is
    // the value kept, not the one given.
    level = std::min(std::max(n, 0), tree->levels);
    ICforceRedraw();
  }
  return set_int(interp, level);
}

int draw_datapath_option(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 3) {
    Ymessage_print2(YMSG_ERROR, "icdraw", "Not enough arguments to the %s datapath command.\n", "icdraw");
    return TCL_ERROR;
  }
  if (!FHdatapathG) {
    ICmessage("There are no datapaths in this design.");
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  // The pointer is found afresh from the stored name on each call. If that datapath no longer
  // exists it stays null, and the options that need one report that none is selected.
  selected_datapathS = nullptr;
  for (void *p = Yrbtree_enumerate(FHdatapathG, 1); p && !selected_datapath_nameS.empty(); p = Yrbtree_enumerate(FHdatapathG, 0))
    if (selected_datapath_nameS == static_cast<DatapathRec *>(p)->name) selected_datapathS = static_cast<DatapathRec *>(p);
  const std::string sub = argv[2];
  // Sets the flag if an argument is present and reports it either way. A bad boolean returns
  // before the flag or the window is touched.
  auto boolean = [&](int &flag) {
    if (argc >= 4) {
      int on;
      if (Tcl_GetBoolean(interp, argv[3], &on) != TCL_OK) return TCL_ERROR;
      flag = on;
      ICforceRedraw();
    }
    return set_int(interp, flag);
  };
  auto number = [&](int &value) {
    if (argc >= 4) {
      int n;
      if (Tcl_GetInt(interp, argv[3], &n) != TCL_OK) return TCL_ERROR;
      // Negative numbers become 0. There is no upper limit, because the value can be set while no
      // datapath is selected to compare it with.
      value = std::max(n, 0);
      ICforceRedraw();
    }
    return set_int(interp, value);
  };
  // Prints the error itself, so its callers need only return TCL_ERROR.
  auto selected = [&]() {
    if (!selected_datapathS) Ymessage_print2(YMSG_ERROR, "icdraw", "Datapath not selected.\n");
    return selected_datapathS != nullptr;
  };
  // From here to "nets" the options work without a selected datapath; the next four need one.
  if (sub == "bit") return number(datapath_bitS);
  if (sub == "stage") return number(datapath_stageS);
  if (sub == "multibits") return boolean(datapath_multibitsS);
  if (sub == "multistages") return boolean(datapath_multistagesS);
  if (sub == "nets") return boolean(datapath_netsS);
  if (sub == "index") return selected() ? set_int(interp, selected_datapathS->order) : TCL_ERROR;
  if (sub == "numbits") return selected() ? set_int(interp, selected_datapathS->numbits) : TCL_ERROR;
  if (sub == "numstages") return selected() ? set_int(interp, selected_datapathS->numstages) : TCL_ERROR;
  if (sub == "name") {
    if (!selected()) return TCL_ERROR;
    return list_element(interp, selected_datapathS->name);
  }
  if (sub == "unselect") {
    // Clearing the name is enough, since the pointer is looked up anew at the start of the next
    // call.
    selected_datapath_nameS.clear();
    ICforceRedraw();
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  if (sub == "select") {
    // Without a name there is nothing to choose: say so rather than
    // answer as if a datapath were selected.
    if (argc < 4) {
      Ymessage_print2(YMSG_ERROR, "icdraw", "Not enough arguments to the %s datapath select command.\n", "icdraw");
      return TCL_ERROR;
    }
    selected_datapathS = nullptr;
    // The old choice goes before the search, so a name that is not found leaves nothing selected.
    selected_datapath_nameS.clear();
    const long n = number_of(argv[3]);
    for (void *p = Yrbtree_enumerate(FHdatapathG, 1); p; p = Yrbtree_enumerate(FHdatapathG, 0)) {
      DatapathRec *d = static_cast<DatapathRec *>(p);
      // Matches by name or by order number. The test of n keeps a text that is no number, read as
      // 0, from matching a datapath whose order is 0.
      if (!strcmp(d->name, argv[3]) || (n && d->order == n)) {
        selected_datapathS = d;
        break;
      }
    }
    if (!selected_datapathS) {
      Ymessage_print2(YMSG_ERROR, "icdraw", "Datapath:%s not found\n", argv[3]);
      return TCL_ERROR;
    }
    // The string copies the name, so the selection survives when the record is freed or made
    // again.
    selected_datapath_nameS = selected_datapathS->name;
    ICforceRedraw();
    return list_element(interp, selected_datapathS->name);
  }
  Ymessage_print2(YMSG_ERROR, "icdraw", "Unknown option:%s to the %s datapath command.\n", sub.c_str(), "icdraw");
  return TCL_ERROR;
}
