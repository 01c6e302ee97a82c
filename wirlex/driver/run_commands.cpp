// The commands that run a routing engine over the whole design or write its
// result: icgraph_route, icswroute, icmaze_prerouter, icfast_router,
// icbeautify, ictraditional_channel and icoutput.  Each reads its words,
// sets its mode bits and calls the engines in a fixed order, between the
// busy and the idle status.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "channel.h"
#include "driver.h"
#include "output.h"
#include "pins.h"
#include "repair.h"
#include "yhash.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// The busy status for the life of a run.
struct BusyStatus {
  // Since the destructor restores the idle status, a command that holds one of these may return
  // from anywhere, on errors too, without a call of its own.
  BusyStatus() { tell_user_status(1); }
  ~BusyStatus() { tell_user_status(0); }
  // A copy would set the idle status when it died, while the run was still going on, so copying is
  // ruled out.
  BusyStatus(const BusyStatus &) = delete;
  BusyStatus &operator=(const BusyStatus &) = delete;
};

// The help lines as errors, the first under the routine; a "%s" in a line
// takes `name`.  Always TCL_ERROR.
template <size_t N>
int help(const char *routine, const char *const (&lines)[N], const char *name) {
  // The first line is recognised by its pointer, not its text. Each line serves as the format
  // itself, so a literal percent sign in a help text would have to be doubled.
  for (const char *line : lines) Ymessage_print2(YMSG_ERROR, line == lines[0] ? routine : nullptr, line, name);
  return TCL_ERROR;
}

// True only when -help is the sole word; next to other words it is left to the command's own
// option loop.
bool only_help(int argc, const char *argv[]) { return argc == 2 && strcmp(argv[1], "-help") == 0; }

// A decimal integer word, with an optional sign; false when it is none.
bool integer_word(const char *word, int *value) {
  char *end = nullptr;
  errno = 0;
  long n = strtol(word, &end, 10);
  // Rejects a word without digits, one with trailing characters such as "12x", and a number
  // outside the range of int. The value is left untouched on failure, and callers count on that to
  // keep their earlier setting.
  if (end == word || *end != '\0' || errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
  *value = static_cast<int>(n);
  return true;
}

// ---------------------------------------------------------------- icgraph_route

constexpr const char *kGraph = "icgraph_route";

const char *const kGraphHelp[] = {
    "Help!\n",
    "%s -top {pin | <center_info> | <y-coordinate>}\n",
    "    -bottom {pin | <center_info> | <y-coordinate>}\n",
    "    [-kibolib] [-nomaze]\n",
    "This routine performs graph routing on the design.\n",
    "The -top and -bottom describe the region similar to\n",
    "the command icvirtual_channel\n",
    " where <center_info> may take any of the following forms:\n",
    "       center       : center of the row.\n",
    "       center+#     : center of the row + floating-point number.\n",
    "       center-#     : center of the row - floating-point number.\n",
    "       center+#t    : center of the row + x tracks.\n",
    "       center-#t    : center of the row - x tracks.\n",
    "Options are:\n",
    "-kibolib : use Ruvedir special processing.\n",
    "-nomaze : do use maze router after prerouting\n",
    "          the default is to perform compacting maze routing\n",
    "This command may be executed at most once.\n",
};

// ---------------------------------------------------------------- icswroute

constexpr const char *kSwitchbox = "swroute";

const char *const kSwitchboxHelp[] = {
    "Help!\n",
    "%s [-help | -nopreroute | -preroute | -maze | -nomaze] [sw_cell]\n",
    "This routine performs switchbox routing on the design.\n",
    "Options are:\n",
    "-nopreroute : turns switchbox prerouting off.\n",
    "-preroute : turns switchbox prerouting on.\n",
    "-maze : turns tile-based switchbox maze routing on.\n",
    "-nomaze : turns tile-based switchbox maze routing off.\n",
    "The default is to both preroute and maze route channel\n",
    "A single switchbox may be routed by the use of its name\n",
};

// An instance by name, else by index 1..numinstsG; null when neither.
YINST *find_instance(const char *word) {
  // The name goes first, so an instance that is named "12" is found before the one with index 12.
  if (YINST *inst = Ystructure_inst_find(word)) return inst;
  int index = 0;
  if (integer_word(word, &index) && index >= 1 && index <= numinstsG) return instarrayG[index];
  return nullptr;
}

// ---------------------------------------------------------------- icmaze_prerouter

constexpr const char *kMaze = "icmaze_prerouter";
// The help text below spells this number out, so the two have to be changed together.
constexpr int kDefaultAttempts = 200;

const char *const kMazeHelp[] = {
    "Help!\n",
    "icmaze_prerouter\n",
    "icmaze_prerouter [-max_attempts <positive integer>]\n",
    "icmaze_prerouter [-keep_conflicts {0|1}]\n",
    "This routine performs maze prerouting on the design.\n",
    "The max_attempts option controls the maximum number of routing iterations.\n",
    "The keep_conflicts option is read and ignored: nets left in conflict are named.\n",
    "Defaults: max_attempts = 200 and keep_conflicts = 0\n",
};

// ---------------------------------------------------------------- icfast_router

constexpr const char *kFast = "icfast_router";

const char *const kFastHelp[] = {
    "Help!\n",
    "icfast_router\n",
    "icfast_router [-max_iterations #] [-keep_conflicts {0|1}]\n",
    "              [-quiet|-verbose]\n",
    "This routine performs maze prerouting on the design.\n",
    "The keep_conflicts option is read and ignored: nets left in conflict are named.\n",
    "Defaults: keep_conflicts = 0\n",
};

// ---------------------------------------------------------------- icbeautify

constexpr const char *kBeautify = "icbeautify";

const char *const kBeautifyHelp[] = {
    "Wrong # of args!\n",
    "icbeautify [-shortest] [-criticalonly] [depth]\n",
    "This routine performs a beautification stage.\n",
    "If -criticalonly is given, only nets defined using\n",
    "iccritical command will be routed.\n",
    "Note: default ripup depth is 0 (none).\n",
};

// ---------------------------------------------------------------- ictraditional_channel

const char *const kTraditionalHelp[] = {"This sets the traditional channel routing mode.\n"};

// ---------------------------------------------------------------- icoutput

constexpr const char *kOutput = "icoutput";

const char *const kOutputHelp[] = {
    "Wrong # of args!\n",
    "icoutput [-nonotch] [-nopreprocess] [-nokeepouts] [<filename>|-help]\n",
    "Default file: %s.rte\n",
    "Normally notchfilling is called for all layers\n",
    "before output.  Use the -nonotch option to supress it\n",
    "Pin geometries are normally removed from the output.\n",
    "Use -nopreprocess to output pin geometries.\n",
    "User keepout definitions are saved in the output\n",
    "unless the -nokeepouts switch is supplied.  If the\n",
    "keepouts are not output, the user must issue the\n",
    "appropriate commands to restore them during an icrestore.\n",
};

struct HashFree {
  // unique_ptr does not call this for a null table, so a run without a -net list frees nothing.
  void operator()(YHASH *table) const { Yhash_free(table); }
};
using NetTable = std::unique_ptr<YHASH, HashFree>;

// Returns TCL_ERROR so that callers can report and leave in one statement.
int output_error(const char *format, const char *word = nullptr) {
  Ymessage_print2(YMSG_ERROR, kOutput, format, word);
  return TCL_ERROR;
}

// The nets of a -net list added to the table (made at the first list).
int add_output_nets(Tcl_Interp *interp, const char *list, NetTable &table) {
  int count = 0;
  const char **elements = nullptr;
  // An empty list splits without error but names no nets, so it is refused as well, and its array
  // still has to be freed.
  if (Tcl_SplitList(interp, list, &count, &elements) != TCL_OK || count == 0) {
    if (elements) Tcl_Free(reinterpret_cast<char *>(elements));
    // Drops the message Tcl may have left, so that only this command's own message reports the
    // error.
    Tcl_ResetResult(interp);
    return output_error("Incorrectly supplied list for nets.\n");
  }
  // Frees the array on every return from here on, including the errors inside the loop.
  std::unique_ptr<const char *, void (*)(const char **)> held(
      elements, [](const char **e) { Tcl_Free(reinterpret_cast<char *>(e)); });
  // A later -net option finds the table already made, so the nets of several lists add up.
  if (!table) table.reset(Yhash_init_pointer(100));
  for (int i = 0; i < count; i++) {
    // The net parser comes first; only when it yields 0 is the word read as a plain net number,
    // which must lie in 1..numnetsG.
    int net = tcl_parse_net(interp, elements[i]);
    // A failed parse may leave a message in the result although the word can still turn out to be
    // a valid number.
    Tcl_ResetResult(interp);
    if (!net) {
      if (!integer_word(elements[i], &net)) return output_error("Could not find net:%s\n", elements[i]);
      if (net < 1 || net > numnetsG) {
        Ymessage_print2(YMSG_ERROR, kOutput, "Net index is out of bounds:%d\n", net);
        return TCL_ERROR;
      }
    }
    // The net pointer is both key and value: the table serves as a set.
    Yhash_insert(table.get(), netarrayG[net], netarrayG[net]);
  }
  return TCL_OK;
}

}  // namespace

// Reads the region and options, then runs the graph prerouter and after it either the maze router
// or, with -nomaze, just the contour conversion.
int icgraph_route_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (only_help(argc, argv)) return help(kGraph, kGraphHelp, kGraph);
  // Cleared on every run, so that -kibolib of an earlier call does not carry over.
  umodeG &= ~UMODE_TRUNK_BY_PITCH;
  // Words other than the options describe the region for the graph builder.
  std::vector<const char *> words = {argv[0]};
  // Stays 0 when no -max option is given, and is handed to the prerouter through graph_max_layerG.
  int max_layer = 0;
  bool nomaze = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "-kibolib") == 0) {
      umodeG |= UMODE_TRUNK_BY_PITCH;
      continue;
    }
    if (strcmp(argv[i], "-nomaze") == 0) {
      nomaze = true;
      continue;
    }
    // Anything that is not one of the three options is kept in its order for graph_prerouter, so
    // an unknown option is not reported here.
    if (!word_prefix(argv[i], "-max", 4)) {
      words.push_back(argv[i]);
      continue;
    }
    if (++i >= argc) {
      Ymessage_print2(YMSG_ERROR, kGraph, "Missing argument to -max_layer option.\n");
      return TCL_ERROR;
    }
    int id = _Yreadpar_layer2id(argv[i], 0);
    // The layer name is tried first, then a number. A word that is neither becomes 0 and so fails
    // the range check below.
    if (id == -1 && !integer_word(argv[i], &id)) id = 0;
    if (id < 1 || id > router_tech()->nlayers) {
      Ymessage_print2(YMSG_ERROR, kGraph, "layer [%s] is invalid or out of bounds #layers:%d\n", argv[i],
                      router_tech()->nlayers);
      return TCL_ERROR;
    }
    // The id is turned into a layer index if the technology has a table for it; otherwise the id
    // itself is used.
    max_layer = router_tech()->layer_index ? router_tech()->layer_index[id] : id;
  }
  // Asked before the busy status and before rmodeG changes, so a refused run leaves the routing
  // modes as they were.
  if (graph_prerouter_refused()) {
    Tcl_SetResult(interp, const_cast<char *>("icgraph_route: prerouting failure."), TCL_STATIC);
    return TCL_ERROR;
  }
  BusyStatus busy;
  graph_max_layerG = max_layer;
  // These modes are set before the pin assignment and the prerouter run, and they stay set after
  // the command.
  rmodeG = (rmodeG & ~RMODE_ASSIGNMENT_OFF) | RMODE_VIRTUAL_CHANNEL;
  virtual_pin_assignment(nullptr);
  tiledata_routing_init(0, 1);
  // The vector starts with the command's name and so has the layout of an argv. Its pointers are
  // borrowed from argv; a nonzero return means failure.
  if (graph_prerouter(static_cast<int>(words.size()), words.data())) {
    Tcl_SetResult(interp, const_cast<char *>("icgraph_route: prerouting failure."), TCL_STATIC);
    return TCL_ERROR;
  }
  Ymessage_print2(YMSG_PLAIN, kGraph, "pausing for user inspection\n");
  // Without graphics there is nothing to inspect, and the run goes on at once.
  if (graphicsG) wait_loop(interp);
  if (nomaze)
    convert_to_contours(nullptr);
  else
    maze_router();
  return TCL_OK;
}

int icswroute_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (only_help(argc, argv)) return help(kSwitchbox, kSwitchboxHelp, kSwitchbox);
  // This bit and the preroute and maze bits below live in rmodeG and are not put back, so a choice
  // made in one call still holds in the next.
  rmodeG |= RMODE_SWITCHBOX;
  YINST *single = nullptr;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (word_prefix(w, "-nopre", 6)) {
      rmodeG &= ~RMODE_SWITCHBOX_PREROUTE;
    } else if (word_prefix(w, "-pre", 4)) {
      rmodeG |= RMODE_SWITCHBOX_PREROUTE;
    } else if (word_prefix(w, "-ma", 3)) {
      rmodeG |= RMODE_SWITCHBOX_MAZE;
    } else if (word_prefix(w, "-noma", 5)) {
      rmodeG &= ~RMODE_SWITCHBOX_MAZE;
    } else if (i + 1 < argc) {
      Ymessage_print2(YMSG_ERROR, kSwitchbox, "Unknown option:%s\n", w);
      Tcl_AppendResult(interp, "icswroute:Unknown option:", w, nullptr);
      return TCL_ERROR;
    } else if (!(single = find_instance(w))) {
      Ymessage_print2(YMSG_ERROR, kSwitchbox, "Can't find instance:%s\n", w);
      return TCL_ERROR;
    } else if (!is_switchbox(single)) {
      Ymessage_print2(YMSG_ERROR, kSwitchbox, "Instance:%s is not a switchbox\n", single->name);
      return TCL_ERROR;
    }
  }
  BusyStatus busy;
  // A design without switchboxes keeps its planes: restoring the saved
  // sets of none would empty them.
  bool any = false;
  // Stops at the first switchbox found, since one is enough to go on.
  for (int i = 1; i <= numinstsG && !any; i++) any = is_switchbox(instarrayG[i]);
  if (!any) return TCL_OK;
  // The pin assignment runs once, for the whole design, before the first
  // switchbox: run inside a switchbox's pass it would make the whole nets
  // the ones to route there.
  virtual_pin_assignment(nullptr);
  // The planes as the routing sees the whole design (the supply and the
  // prerouted pins drawn) are the surroundings each switchbox keeps clear of.
  tiledata_routing_init(0, 1);
  // Comes after the planes are set up and before the first pass of route_one.
  switchbox_init();
  // Each switchbox alone in the real planes, its routing put aside.
  auto route_one = [](YINST *inst) {
    // An instance that is not a switchbox, has no pins, or is turned down by switchbox_prep with a
    // nonzero value is skipped whole, so nothing is saved for it.
    if (!is_switchbox(inst) || !inst->pins || switchbox_prep(inst)) return;
    // Prerouting comes before the maze stage, and either may be switched off. With both off the
    // switchbox is still prepared and saved.
    if (rmodeG & RMODE_SWITCHBOX_PREROUTE) swgraph_init();
    if (rmodeG & RMODE_SWITCHBOX_MAZE) switchmaze_router();
    switchbox_save(inst);
  };
  if (single)
    route_one(single);
  else
    for (int i = 1; i <= numinstsG; i++) route_one(instarrayG[i]);
  // Runs once, after all passes have saved their routing. It takes the index of the one switchbox
  // routed, or 0 when all of them were.
  switchbox_restore(single ? rinst(single)->index : 0);
  return TCL_OK;
}

int icmaze_prerouter_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (only_help(argc, argv)) return help(kMaze, kMazeHelp, kMaze);
  // Busy while the words are read too; the early return on a bad boolean is covered by the
  // destructor.
  BusyStatus busy;
  int attempts = kDefaultAttempts, keep = 0;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    const bool max = word_prefix(w, "-max", 4), kept = !max && word_prefix(w, "-keep", 5);
    if (!max && !kept) {
      // Unknown options and missing or invalid numbers are reported but do not stop the run. Only
      // a bad -keep_conflicts value does.
      Ymessage_print2(YMSG_ERROR, kMaze, "Unknown option:%s which is ignored.\n", w);
    } else if (i + 1 >= argc) {
      Ymessage_print2(YMSG_ERROR, kMaze, max ? "Missing argument to -max_attempts.\n" : "Missing argument to -keep_conflicts.\n");
    } else if (kept) {
      if (Tcl_GetBoolean(interp, argv[++i], &keep) != TCL_OK) return TCL_ERROR;
    } else {
      // The value is consumed even when it is invalid, so it is not read again as an option.
      // "-max_attempts 0" prints the error and leaves the default of 200.
      const char *value = argv[++i];
      int n = 0;
      if (!integer_word(value, &n))
        Ymessage_print2(YMSG_ERROR, kMaze, "Invalid max_attempts:%s\n", value);
      else if (n < 1)
        Ymessage_print2(YMSG_ERROR, kMaze, "Invalid max_attempts:%d\n", n);
      else
        attempts = n;
    }
  }
  Ymessage_print2(YMSG_PLAIN, kMaze, "max_attempts:%d keep_conflicts:%d\n", attempts, keep);
  global_detail_routerG(attempts, keep);
  return TCL_OK;
}

int icfast_router_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (only_help(argc, argv)) return help(kFast, kFastHelp, kFast);
  BusyStatus busy;
  tiledata_routing_init(0, 1);
  virtual_pin_assignment(nullptr);
  // Only the verbose bit is remembered, because the run sets it to suit its own options.
  const int verbose_before = umodeG & UMODE_VERBOSE_ROUTING;
  int keep = 0, iterations = 0, maze = 0, verbose = 0;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    // Four letters are needed here, since -max and -maz part only at the last of them.
    if (word_prefix(w, "-keep", 5) || word_prefix(w, "-max", 4)) {
      // Both options start with a dash, so the second character tells them apart.
      const bool kept = w[1] == 'k';
      if (i + 1 >= argc) {
        Ymessage_print2(YMSG_ERROR, kFast,
                        kept ? "Missing argument to -keep_conflicts.\n" : "Missing argument to -max_iterations.\n");
      } else if (kept) {
        // This return comes before umodeG is changed, so there is no verbose bit to put back.
        if (Tcl_GetBoolean(interp, argv[++i], &keep) != TCL_OK) return TCL_ERROR;
      } else if (!integer_word(argv[++i], &iterations)) {
        Ymessage_print2(YMSG_ERROR, kFast, "Invalid max_iterations:%s\n", argv[i]);
      }
    } else if (strcmp(w, "-quiet") == 0) {
      verbose = 0;
    } else if (word_prefix(w, "-v", 2)) {
      verbose = 1;
    } else if (word_prefix(w, "-maz", 4)) {
      maze = 1;
    } else {
      Ymessage_print2(YMSG_ERROR, kFast, "Unknown option:%s which is ignored.\n", w);
    }
  }
  // The bit is set or cleared outright: without -v the run is quiet even if the mode was verbose
  // before.
  umodeG = verbose ? umodeG | UMODE_VERBOSE_ROUTING : umodeG & ~UMODE_VERBOSE_ROUTING;
  Ymessage_print2(YMSG_PLAIN, kFast, "keep_conflicts:%d verbose:%d\n", keep, verbose);
  fast_detail_router(iterations, keep, maze);
  // Puts back the caller's bit and keeps every other change the router may have made to umodeG.
  umodeG = (umodeG & ~UMODE_VERBOSE_ROUTING) | verbose_before;
  return TCL_OK;
}

int icbeautify_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (only_help(argc, argv)) return help(kBeautify, kBeautifyHelp, kBeautify);
  static const struct {
    const char *word;
    size_t count;
    // The clear bits are taken out before the set bits go in, which lets a later option override
    // an earlier one.
    int clear, set;
  } kFlags[] = {
      {"-short", 6, 0, BEAUTIFY_ASCENDING},
      {"-crit", 5, 0, BEAUTIFY_CRITICAL_ONLY},
      {"-incr", 5, 0, BEAUTIFY_ASCENDING},
      {"-decr", 5, BEAUTIFY_ASCENDING, 0},
      {"-trun", 5, 0, BEAUTIFY_TRUNK},
      {"-star", 5, 0, BEAUTIFY_STAR},
      {"-sortx", 6, BEAUTIFY_SORTX | BEAUTIFY_SORTY, BEAUTIFY_SORTX},
      {"-sorty", 6, BEAUTIFY_SORTX | BEAUTIFY_SORTY, BEAUTIFY_SORTY},
  };
  int flags = 0, depth = 0;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    // The first entry that matches wins. -short and -incr set the same bit, and -decr takes it out
    // again.
    const auto *flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                    [w](const auto &f) { return word_prefix(w, f.word, f.count); });
    if (flag != std::end(kFlags)) {
      // Both sort options clear the pair first, so "-sortx -sorty" ends with BEAUTIFY_SORTY alone.
      flags = (flags & ~flag->clear) | flag->set;
    } else if (!integer_word(w, &depth)) {
      Ymessage_print2(YMSG_ERROR, kBeautify, "Unknown option:%s which is ignored.\n", w);
    } else if (depth < 0) {
      Ymessage_print2(YMSG_ERROR, kBeautify, "Ripup depth may not be negative.\n");
      // Falls back to no ripup instead of ending the command.
      depth = 0;
    }
  }
  BusyStatus busy;
  beautify(depth, flags);
  return TCL_OK;
}

int ictraditional_channel_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (only_help(argc, argv)) return help("ictraditional_channel", kTraditionalHelp, nullptr);
  // The mode stays on after the command, and no word here turns it off; words other than a sole
  // -help are ignored.
  traditionalG = 1;
  return TCL_OK;
}

int icoutput_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  // Unlike only_help, this accepts further words after -help. The circuit name fills in the
  // default file line.
  if (argc >= 2 && strcmp(argv[1], "-help") == 0) return help(kOutput, kOutputHelp, cktNameG);
  // A slave holds only part of the routing, and its file would be the master's.
  if (rmodeG & RMODE_SLAVE) return TCL_OK;
  static const struct {
    const char *word;
    size_t count;
    // Works like the table in icbeautify_func: clear is removed from the bits, then set is added.
    int clear, set;
  } kOptions[] = {
      {"-nonotch", 5, OUTPUT_NOTCH, 0},      {"-nopreprocess", 5, OUTPUT_PREPROCESS, 0},
      {"-nokeepouts", 5, OUTPUT_KEEPOUTS, 0}, {"-centerline", 5, 0, OUTPUT_CENTERLINE},
      {"-magic", 5, 0, OUTPUT_MAGIC},         {"-excl", 5, 0, OUTPUT_EXCLUDE},
  };
  // The three "-no" options take bits out of this default and the other options add to it.
  int bits = OUTPUT_DEFAULT;
  // Without a circuit name the default file is just ".rte". A later word without a dash replaces
  // it, and the last such word counts.
  std::string file = std::string(cktNameG ? cktNameG : "") + ".rte";
  // Stays null unless a -net list is read, and output_routing is then given a null table.
  NetTable nets;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (w[0] != '-') {
      file = w;
      continue;
    }
    // Only four characters are compared, so -nets is accepted as well. The list must be the next
    // word.
    if (Ystrnicmp(w, "-net", 4) == 0) {
      if (++i >= argc) return output_error("Not enough argument to -nets option.\n");
      if (add_output_nets(interp, argv[i], nets) != TCL_OK) return TCL_ERROR;
      continue;
    }
    const auto *option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                      [w](const auto &o) { return Ystrnicmp(w, o.word, static_cast<long>(o.count)) == 0; });
    // An unknown option ends the command here, before the tile data is touched or the file
    // written.
    if (option == std::end(kOptions)) return output_error("Unknown option:%s\n", w);
    bits = (bits & ~option->clear) | option->set;
  }
  // Taken only once all words are accepted, so the error returns above never show the busy status.
  BusyStatus busy;
  tiledata_routing_init(0, 0);
  if (!(rmodeG & RMODE_MODEL_PREROUTE)) virtual_pin_assignment(nullptr);
  if (!(bits & OUTPUT_PREPROCESS)) Ymessage_print2(YMSG_PLAIN, kOutput, "Pin preprocessing disabled...\n");
  if (bits & OUTPUT_MAGIC) Ymessage_print2(YMSG_PLAIN, kOutput, "Magic processing enabled...\n");
  if (bits & OUTPUT_NOTCH) {
    Ymessage_print2(YMSG_PLAIN, kOutput, "Notchfilling all routing layers...\n");
    Ymessage_print2(YMSG_PLAIN, nullptr, "Use -nonotch option to icoutput to supress it.\n");
    Ymessage_print2(YMSG_PLAIN, nullptr, "See also icnotchfill command help.\n");
    // In the grid modes the fill sees the routing once the real planes
    // hold the grid's.
    verification_database(routerG);
    // The fill has to come before output_routing, or the file would lack the filled notches.
    notch_fill_all();
  }
  Ymessage_print2(YMSG_PLAIN, kOutput, "Outputting routing to %s...\n", file.c_str());
  // The table is only lent to the call and is freed when this function returns. A nonzero value
  // from output_routing fails the command.
  return output_routing(file.c_str(), bits, nets.get()) ? TCL_ERROR : TCL_OK;
}
