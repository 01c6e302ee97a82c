// icshort: pins of instances, whole models or two nets are collected as
// shorts, then applied at once by "update", which merges every set of
// joined nets into one survivor and may delete or drop the shorted
// instances.  "update -restore" answers a command whose "restore" moves the
// merged pins back to the nets they came from.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_set>
#include <vector>

#include "foreign_command.h"
#include "netlist_tools.h"
#include "quaddle.h"
#include "satime.h"
#include "shell.h"
#include "structure.h"
#include "yhash.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yrouting.h"

// Shorts are gathered first and carried out later. The instance, model and net subcommands note
// instance names and join net indices in a ShortState, leaving the design alone. update_cmd then
// frees the instances marked for deletion, turns the partition into sets of nets, has merge_set
// move their pins and routing to one survivor, and clears the partition. With -simplify it goes on
// to renumber the nets and drop the marked instances. With -restore the moves are written into a
// second ShortState, owned by a new command, whose restore_cmd replays them backwards by name.
struct ShortState {
  // Instances marked to be deleted, and marked as shorted but kept (in the
  // order they were marked).
  std::unordered_set<std::string> delete_set;
  // Names are kept rather than pointers, so an instance that has gone by the time of the update is
  // simply not found and passed over.
  std::vector<std::string> deleted;
  std::unordered_set<std::string> short_set;
  std::vector<std::string> shorted;
  // The partition of net indices: a net joined with no other is its own
  // parent.  Empty until the first join.
  bool partition = false;
  // Indexed by net number, with slot 0 unused. A parent is never larger than its child, because
  // join hangs the larger root under the smaller.
  std::vector<int> parent;
  // Set for both nets of a join. The parent alone cannot tell a set's root from a net never
  // joined, since both point to themselves.
  std::vector<char> joined;
  // Pins an update moved, with the net each came from: what "restore" undoes.
  struct Moved {
    // Names again, not pointers or indices: nets may be renumbered and instances removed between
    // the update and the restore.
    std::string inst, pin, net;
  };
  std::vector<Moved> restore;
  // Stays false in the record of the plain icshort command, which is how restore_cmd knows to
  // refuse there.
  bool restorable = false;  // made by update -restore
};

namespace {

constexpr const char *kRoutine = "icshort";

using foreign::fail;
using foreign::failf;

// Returns TCL_ERROR even for -help, so a script that asks for help sees a failed command.
int usage() {
  static const char *const kLines[] = {
      "%s instance <instName> [-pattern] [-pins {pinA pinB}] [-delete] \n",
      "   where <instName> is either the instance name or\n",
      "   a Tcl regular expression for the instance name if -pattern\n",
      "   is specified\n",
      "This command will short all pins of an instance together\n",
      "   If -pins are specified it will only short the specified\n",
      "   pins of the instance.  If the -delete option, the pins\n",
      "   will be shorted and then the instance will be deleted.\n",
      "%s model <modelName> [-pins {pinA pinB}] [-delete] [-pattern] [-inverter]\n",
      "   where <modelName> is either the model name or\n",
      "   a Tcl regular expression for the model name if -pattern\n",
      "   is specified\n",
      "This command will short all pins of an instance who has\n",
      "   the specified model name.  If -pins are specified it\n",
      "   will only short the specified pins of the instance\n",
      "   If the -delete option, the pins will be shorted and then\n",
      "   any instances which use this model will be deleted.\n",
      "   If the -inverter option is supplied, pairs of inverters will be shorted\n",
      "%s net <net1> <net2>\n",
      "   shorts two nets together.\n",
      "%s marked\n",
      "   Returns the list of instances marked for shorting.\n",
      "%s update [-simplify] [-restore]\n",
      "   Updates the netlist.  This command must be executed\n",
      "   after shorting any instances or models\n",
      "   The -simplify option removes any shorted instance and\n",
      "   removes the nets which are no longer used.\n",
      "   The -restore option returns a Tcl command which allows\n",
      "   restoration of the original netlist.  You must NOT\n",
      "   use the delete option to any short operation for this\n",
      "   to work properly.  The -delete commands above work\n",
      "   permanently.\n",
  };
  Ymessage_print(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  // Every line is used as a format with the command name as its argument; lines without %s ignore
  // it.
  for (const char *line : kLines) Ymessage_print2(YMSG_ERROR, nullptr, line, kRoutine);
  Ymessage_print2(YMSG_ERROR, nullptr, "Note: to create a circuit open, use %cicinstance delete%c\n", '"', '"');
  Ymessage_print(YMSG_ERROR, nullptr, "Any number of icshort commands may be entered before calling\n");
  Ymessage_print(YMSG_ERROR, nullptr, "the update subcommand.\n");
  Ymessage_print2(YMSG_ERROR, nullptr, "%s restore\n", "icshort<N>");
  Ymessage_print(YMSG_ERROR, nullptr, "   On the command update -restore returned: moves the merged pins back.\n");
  return TCL_ERROR;
}

// ---- The partition ----

void make_partition(ShortState *s) {
  // Set even when no join follows. update_cmd gives up early without it, so marked deletions whose
  // pins joined nothing would otherwise never be carried out.
  s->partition = true;
  // Nets may have been added since the last call, so the arrays only grow and earlier joins stay.
  // With 6 entries and numnetsG at 8 they become 9 long, and nets 6, 7 and 8 start as their own
  // parents.
  if (static_cast<int>(s->parent.size()) <= numnetsG) {
    size_t old = s->parent.size();
    s->parent.resize(numnetsG + 1);
    s->joined.resize(numnetsG + 1, 0);
    for (size_t i = old; i < s->parent.size(); i++) s->parent[i] = static_cast<int>(i);
  }
}

// Finds the smallest net of the set, pointing nodes at their grandparents on the way to shorten
// later walks. With 7 under 5 and 5 under 3, root(7) sets parent[7] to 3 and returns 3. The index
// must lie within the partition.
int root(ShortState *s, int n) {
  while (s->parent[n] != n) n = s->parent[n] = s->parent[s->parent[n]];
  return n;
}

// Indices of zero or below and a net joined with itself are ignored. join(5, 2) puts 5 under 2;
// join(5, 9) then finds roots 2 and 9 and puts 9 under 2, giving the set 2, 5, 9.
void join(ShortState *s, int a, int b) {
  if (a == b || a <= 0 || b <= 0) return;
  make_partition(s);
  if (a >= static_cast<int>(s->parent.size()) || b >= static_cast<int>(s->parent.size())) return;
  s->joined[a] = s->joined[b] = 1;
  int ra = root(s, a), rb = root(s, b);
  // The smaller root has to win: update_cmd files each set under its root and relies on that being
  // the smallest member.
  if (ra != rb) s->parent[std::max(ra, rb)] = std::min(ra, rb);
}

// Must follow the merge, because the joins are plain net indices and compact_nets gives those
// numbers to other nets.
void free_partition(ShortState *s) {
  s->partition = false;
  s->parent.clear();
  s->joined.clear();
}

// Each pin's net joined with the previous pin's (of those named, with a list).
void join_pins(ShortState *s, YINST *inst, const std::unordered_set<std::string> *only) {
  make_partition(s);
  // Chaining neighbours is enough to join them all. Pins on nets 4, 7, 4, 9 give the joins 4-7,
  // 7-4 and 4-9, hence one set. Zero means no usable pin has been seen yet.
  int previous = 0;
  for (YGPIN *pin = inst->pins; pin; pin = pin->next) {
    if (only && (!pin->mpin || !pin->mpin->name || !only->count(pin->mpin->name))) continue;
    // An unconnected pin is stepped over without resetting the previous net, so the pins on either
    // side of it are still joined.
    if (pin->net <= 0 || pin->net > numnetsG) continue;
    if (previous && previous != pin->net) join(s, previous, pin->net);
    previous = pin->net;
  }
}

// The set filters repeats and the vector keeps the order. The two kinds of mark are independent:
// an instance marked both ways stands in both lists, and the update deletes it.
void mark(ShortState *s, YINST *inst, bool remove) {
  std::string name = inst->name;
  if (remove) {
    if (s->delete_set.insert(name).second) s->deleted.push_back(name);
  } else if (s->short_set.insert(name).second) {
    s->shorted.push_back(name);
  }
}

// ---- Names and expressions ----

// An expression that does not compile, or a match that fails, fails the
// command: nothing is matched.
struct Matcher {
  // Borrowed from the command's arguments, so a Matcher must not outlive the call.
  const char *word = nullptr;
  Tcl_RegExp expression = nullptr;
  // Passes no interpreter to Tcl, which keeps its error text out of the result; the messages
  // printed here still appear.
  bool quiet = false;
  bool failed = false;
  bool compile(Tcl_Interp *interp) {
    expression = Tcl_RegExpCompile(quiet ? nullptr : interp, word);
    if (expression) return true;
    failed = true;
    Ymessage_print2(YMSG_ERROR, kRoutine, "Bad regular expression:%s\n", word);
    return false;
  }
  bool matches(Tcl_Interp *interp, const char *name) {
    // Without -pattern the whole name must be equal. An expression is not anchored, so inv also
    // matches xinv2 unless written ^inv$.
    if (!expression) return !strcmp(name, word);
    int r = Tcl_RegExpExec(quiet ? nullptr : interp, expression, name, name);
    // Tcl answers 1 for a match, 0 for none and -1 for an error. The error is reported once, and
    // callers must test failed, since the return value looks like a plain mismatch.
    if (r < 0 && !failed) {
      failed = true;
      Ymessage_print2(YMSG_ERROR, kRoutine, "Regular expression %s could not be matched against %s\n", word, name);
    }
    return r > 0;
  }
};

bool pin_list(Tcl_Interp *interp, const char *list, std::unordered_set<std::string> *pins) {
  int count = 0;
  const char **names = nullptr;
  if (Tcl_SplitList(interp, list, &count, &names) != TCL_OK) return false;
  // The names are copied into the set before the array is freed, as Tcl_SplitList puts the array
  // and its strings in one block. A second -pins adds to the first.
  for (int i = 0; i < count; i++) pins->insert(names[i]);
  Tcl_Free(reinterpret_cast<char *>(names));
  return true;
}

// ---- Subcommands ----

// The options of the instance and model subcommands: the instance one
// takes -noregwarnings, the model one -inverter.
struct Selection {
  Matcher match;
  bool remove = false, inverters = false, with_pins = false;
  std::unordered_set<std::string> pins;
};

// Reads the words after the name from left to right and leaves the design and the marks untouched,
// so a bad option costs nothing.
int read_selection(Tcl_Interp *interp, int argc, const char **argv, const char *what, Selection *o) {
  if (argc < 3) return failf(kRoutine, "Not enough arguments to the %s %s command.\n", kRoutine, what);
  o->match.word = argv[2];
  bool model = !strcmp(what, "model");
  for (int i = 3; i < argc; i++) {
    const char *w = argv[i];
    if (!strcmp(w, "-delete")) {
      o->remove = true;
    } else if (!strcmp(w, "-pattern")) {
      // Compiled on the spot, so -noregwarnings silences compile errors only when it comes before
      // -pattern.
      if (!o->match.compile(interp)) return TCL_ERROR;
    } else if (!model && !strcmp(w, "-noregwarnings")) {
      o->match.quiet = true;
    } else if (model && !strncmp(w, "-inv", 4)) {
      o->inverters = true;
    } else if (!strcmp(w, "-pins")) {
      if (++i >= argc) return fail(kRoutine, "Not enough arguments to -pins option\n");
      if (!pin_list(interp, argv[i], &o->pins)) return TCL_ERROR;
      // Kept apart from the set's contents: an empty -pins list means that no pins are joined, not
      // that all are.
      o->with_pins = true;
    } else {
      return failf(kRoutine, "Unknown option:%s to icshort %s command\n", w, what);
    }
  }
  return TCL_OK;
}

int instance_cmd(ShortState *s, Tcl_Interp *interp, int argc, const char **argv) {
  Selection o;
  if (read_selection(interp, argc, argv, "instance", &o) != TCL_OK) return TCL_ERROR;
  Matcher &match = o.match;
  Tcl_ResetResult(interp);
  // Matches are gathered before anything is marked, so an expression failing halfway leaves the
  // record as it was.
  std::vector<YINST *> found;
  // Names are unique: an exact name is looked up.
  if (!match.expression) {
    if (YINST *inst = Ystructure_inst_find(match.word)) found.push_back(inst);
  } else {
    for (int i = 1; i <= numinstsG; i++) {
      YINST *inst = instarrayG[i];
      if (inst && inst->name && match.matches(interp, inst->name)) found.push_back(inst);
      if (match.failed) {
        Tcl_ResetResult(interp);
        return TCL_ERROR;
      }
    }
  }
  // The result lists the instances found. An unknown name gives an empty result and success, not
  // an error.
  for (YINST *inst : found) {
    Tcl_AppendElement(interp, inst->name);
    mark(s, inst, o.remove);
    join_pins(s, inst, o.with_pins ? &o.pins : nullptr);
  }
  return TCL_OK;
}

int model_cmd(ShortState *s, Tcl_Interp *interp, int argc, const char **argv) {
  Selection o;
  if (read_selection(interp, argc, argv, "model", &o) != TCL_OK) return TCL_ERROR;
  Matcher &match = o.match;
  if (!model_treeG || Yrbtree_size(model_treeG) == 0) return fail(kRoutine, "No models found\n");
  Tcl_ResetResult(interp);
  // Compares addresses, not text, so the test on an instance's model below works only through that
  // shared name pointer.
  std::unordered_set<const char *> models;  // the name every version shares
  std::vector<const char *> names;
  for (void *p = Yrbtree_enumerate(model_treeG, 1); p; p = Yrbtree_enumerate(model_treeG, 0)) {
    auto *model = static_cast<YMODEL *>(p);
    if (model->name && match.matches(interp, model->name) && models.insert(model->name).second)
      names.push_back(model->name);
    if (match.failed) {
      Tcl_ResetResult(interp);
      return TCL_ERROR;
    }
  }
  // The answer holds model names, including those that no instance uses.
  for (const char *name : names) Tcl_AppendElement(interp, name);
  if (names.empty()) return TCL_OK;
  auto collected = [&](const YINST *inst) { return inst && inst->model && models.count(inst->model->name); };
  if (!o.inverters) {
    for (int i = 1; i <= numinstsG; i++)
      if (YINST *inst = instarrayG[i]; collected(inst)) {
        mark(s, inst, o.remove);
        join_pins(s, inst, o.with_pins ? &o.pins : nullptr);
      }
    return TCL_OK;
  }
  long pairs = 0;
  for (int n = 1; n <= numnetsG; n++) {
    YNET *net = netarrayG[n];
    // Passes only nets with exactly two pins, such as the one between an inverter's output and the
    // next one's input. A third pin means something else uses the net, and the pair is left alone.
    if (!net || !net->pins || !net->pins->netnext || net->pins->netnext->netnext) continue;
    YINST *a = net->pins->inst, *b = net->pins->netnext->inst;
    if (!collected(a) || !collected(b)) continue;
    pairs++;
    for (YINST *inst : {a, b}) {
      mark(s, inst, o.remove);
      // Both instances touch the middle net, so joining the pins of each puts the nets of both
      // into one set. The -pins list is not consulted here.
      join_pins(s, inst, nullptr);
    }
  }
  Ymessage_print2(YMSG_PLAIN, kRoutine, "collapsed %ld inverter pairs\n", pairs);
  return TCL_OK;
}

// Tries the word as a name, then without its Tcl quoting if it starts with a brace, and last as a
// number. A net named 12 therefore wins over net number 12, and a word that is neither gives 0.
int net_index(const char *word) {
  int index = SAtime_net_index(word);
  if (!index && word[0] == '{') {
    std::vector<char> buffer(strlen(word) + 1);
    index = SAtime_net_index(ICbase_adjust_tcl_name(word, buffer.data()));
  }
  if (!index) index = atoi(word);
  return index;
}

int net_cmd(ShortState *s, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 4) return failf(kRoutine, "Wrong number of arguments given to %s net command\n", kRoutine);
  int nets[2];
  for (int k = 0; k < 2; k++) {
    nets[k] = net_index(argv[2 + k]);
    if (!nets[k]) return failf(kRoutine, "Could not find net:%s\n", argv[2 + k]);
    // A number typed by the user can be anything, and the index later goes straight into the
    // partition and netarrayG.
    if (nets[k] < 1 || nets[k] > numnetsG) return failf(kRoutine, "Net index is out of bounds:%d\n", nets[k]);
  }
  Tcl_ResetResult(interp);
  // Shorting a net to itself starts no partition, so an update after it alone reports that no nets
  // were shorted.
  if (nets[0] != nets[1]) {
    make_partition(s);
    join(s, nets[0], nets[1]);
  }
  return TCL_OK;
}

bool global_net(int n) { return netarrayG[n] && (netarrayG[n]->flags & SANET_GLOBAL); }

// The members' pins go to the end of the survivor's list in their order,
// their routing groups likewise in every area that holds both; the ends
// are kept from member to member.
void merge_set(int survivor, const std::vector<int> &members, ShortState *record) {
  YNET *to = netarrayG[survivor];
  if (!to) return;
  YGPIN **tail = &to->pins;
  // One entry per routing area, in list order: the address of the link where the survivor's next
  // group goes, or null when the area has no slot for the survivor. Such an area keeps the
  // members' groups where they are.
  std::vector<RoutingGroup **> ends;
  for (RoutingArea *area = YroutingG; area; area = area->next)
    ends.push_back(area->nets && area->num_nets >= survivor ? &area->nets[survivor] : nullptr);
  for (int member : members) {
    YNET *from = netarrayG[member];
    if (member == survivor || !from) continue;
    while (*tail) tail = &(*tail)->netnext;
    for (YGPIN *pin = from->pins; pin; pin = pin->netnext) {
      // Pins carry their net index as well as hanging on its list, and the two must agree:
      // restore_cmd finds the list through this index.
      pin->net = survivor;
      if (record && pin->inst && pin->inst->name && pin->mpin && pin->mpin->name)
        record->restore.push_back({pin->inst->name, pin->mpin->name, from->name ? from->name : ""});
    }
    *tail = from->pins;
    // Emptied so that the pins hang on one list only. The member net itself stays in the array,
    // without pins, until a -simplify.
    from->pins = nullptr;
    size_t a = 0;
    for (RoutingArea *area = YroutingG; area; area = area->next, ++a) {
      RoutingGroup **&end = ends[a];
      if (!end || area->num_nets < member) continue;
      while (*end) end = &(*end)->next;
      for (RoutingGroup *g = area->nets[member]; g; g = g->next) g->net = survivor;
      *end = area->nets[member];
      area->nets[member] = nullptr;
    }
  }
}

// The nets without pins that are not global leave the array; the others
// keep their order, and the routing follows their new indices.
void compact_nets() {
  int old = numnetsG;
  std::vector<int> to(old + 1, 0);
  int kept = 0;
  for (int n = 1; n <= old; n++)
    if (netarrayG[n] && (netarrayG[n]->pins || global_net(n))) to[n] = ++kept;
  for (RoutingArea *area = YroutingG; area; area = area->next) {
    if (!area->nets) continue;
    // An area may know fewer nets than the design, so the walk stops at the shorter of the two.
    int top = std::min(old, area->num_nets);
    for (int n = 1; n <= top; n++) {
      RoutingGroup *groups = area->nets[n];
      // Cleared before the groups are stored again. A new index is never above the old one, so
      // going upwards writes only to slots already read.
      area->nets[n] = nullptr;
      if (!to[n]) {
        while (groups) {
          // Read before the group is freed, as the link lies inside it.
          RoutingGroup *next = groups->next;
          Yrouting_free_group(groups);
          groups = next;
        }
        continue;
      }
      for (RoutingGroup *g = groups; g; g = g->next) g->net = to[n];
      area->nets[to[n]] = groups;
    }
  }
  std::vector<YNET *> nets;
  for (int n = 1; n <= old; n++) {
    if (!netarrayG[n]) continue;
    if (to[n])
      nets.push_back(netarrayG[n]);
    else
      Ystructure_free_net(n, 0);
  }
  // The slots above the kept count are nulled, so no old pointer remains beyond the new numnetsG.
  for (int n = 1; n <= old; n++) netarrayG[n] = n <= kept ? nets[n - 1] : nullptr;
  numnetsG = kept;
  Ystructure_index_nets(kept, 0);
}

void drop_shorted(ShortState *s) {
  // A set of pointers makes the test for each pin below quick, and an instance already deleted by
  // this update is not found and so not added.
  std::unordered_set<YINST *> gone;
  for (const std::string &name : s->shorted)
    if (YINST *inst = Ystructure_inst_find(name.c_str())) gone.insert(inst);
  for (YINST *inst : gone) {
    Yrbtree_deleteItem(inst_treeG, inst, nullptr);
    numinstsG--;
  }
  Ystructure_instance_end();
  for (int n = 1; n <= numnetsG; n++) {
    if (!netarrayG[n]) continue;
    // Walks by the address of the link, so removing the first pin of a net needs no special case.
    // The link does not advance after a removal, since the next pin has moved into its place.
    YGPIN **link = &netarrayG[n]->pins;
    while (*link) {
      if (gone.count((*link)->inst))
        *link = (*link)->netnext;
      else
        link = &(*link)->netnext;
    }
  }
  s->shorted.clear();
  s->short_set.clear();
}

// The order matters: options are checked before anything changes, deletions come before the merge,
// and the partition is cleared before nets are renumbered.
int update_cmd(ShortState *s, Tcl_Interp *interp, int argc, const char **argv) {
  bool simplify = false, restore = false;
  for (int i = 2; i < argc; i++) {
    if (!strcmp(argv[i], "-simplify"))
      simplify = true;
    else if (!strcmp(argv[i], "-restore"))
      restore = true;
    else
      return failf(kRoutine, "Unknown option:%s to icshort update command\n", argv[i]);
  }
  // The restore command moves pins back between nets; dropped instances
  // and nets it could not bring back.
  if (simplify && restore)
    return fail(kRoutine, "-restore cannot undo -simplify: give the two to separate updates.\n");
  Tcl_ResetResult(interp);
  if (!s->partition) {
    Ymessage_print(YMSG_IMMEDIATE, kRoutine, "No nets were shorted.\n");
    return TCL_OK;
  }
  if (!s->deleted.empty()) {
    // Freed before the merge, so pins of deleted instances never enter the restore record.
    for (const std::string &name : s->deleted)
      if (YINST *inst = Ystructure_inst_find(name.c_str())) Ystructure_free_instance(inst, 1);
    Ystructure_instance_end();
    s->deleted.clear();
    s->delete_set.clear();
  }
  ShortState *record = restore ? new ShortState : nullptr;
  if (record) record->restorable = true;
  // Sets by their smallest member; the survivor is the first member, or
  // the last global one.
  int top = std::min(numnetsG, static_cast<int>(s->parent.size()) - 1);
  // The slot is the set's root. As nets are visited upwards, each set comes out in rising order:
  // joins 2-5 and 5-9 fill sets[2] with 2, 5, 9.
  std::vector<std::vector<int>> sets(top + 1);
  for (int n = 1; n <= top; n++)
    if (s->joined[n]) sets[root(s, n)].push_back(n);
  for (int r = 1; r <= top; r++) {
    const std::vector<int> &members = sets[r];
    if (members.size() < 2) continue;
    int survivor = members.front();
    // If 8 and 12 are global in the set 3, 8, 12, then 12 survives; with no global net it would be
    // 3.
    for (int n : members)
      if (global_net(n)) survivor = n;
    merge_set(survivor, members, record);
  }
  free_partition(s);
  if (simplify) {
    compact_nets();
    drop_shorted(s);
  }
  if (record) {
    // Shared by all icshort commands of the process, so names run icshort0, icshort1 and on
    // without repeating.
    static int counter = 0;
    std::string name = "icshort" + std::to_string(counter++);
    // The new command takes over the record, and the function passed last deletes it.
    create_cmd(interp, name.c_str(), short_func, record, [](ClientData data) { delete static_cast<ShortState *>(data); });
    // TCL_VOLATILE makes Tcl copy the name, which is a local string.
    Tcl_SetResult(interp, const_cast<char *>(name.c_str()), TCL_VOLATILE);
  }
  return TCL_OK;
}

// Every pin the update moved goes back to the end of the net it came from
// (made again when it has gone).  The routing stays with the survivor.
int restore_cmd(ShortState *s, Tcl_Interp *interp, int argc, const char **) {
  if (argc != 2) return failf(kRoutine, "Wrong number of arguments given to %s restore command\n", kRoutine);
  if (!s->restorable) return fail(kRoutine, "Nothing to restore: only a command made by update -restore restores.\n");
  long moved = 0;
  for (const ShortState::Moved &m : s->restore) {
    YINST *inst = Ystructure_inst_find(m.inst.c_str());
    // A move that can no longer be undone is skipped, and the rest still go ahead; the count
    // returned shows how many pins did move.
    if (!inst) continue;
    YGPIN *pin = inst->pins;
    while (pin && (!pin->mpin || !pin->mpin->name || m.pin != pin->mpin->name)) pin = pin->next;
    if (!pin || pin->net <= 0 || pin->net > numnetsG || !netarrayG[pin->net]) continue;
    int back = SAtime_net_index(m.net.c_str());
    if (!back) back = Ystructure_add_signal(m.net.c_str());
    if (!back || back == pin->net || !netarrayG[back]) continue;
    YGPIN **link = &netarrayG[pin->net]->pins;
    while (*link && *link != pin) link = &(*link)->netnext;
    // The pin must be found on the list its index names before anything is relinked; otherwise it
    // is left as it is.
    if (!*link) continue;
    *link = pin->netnext;
    pin->netnext = nullptr;
    YGPIN **tail = &netarrayG[back]->pins;
    while (*tail) tail = &(*tail)->netnext;
    *tail = pin;
    pin->net = back;
    moved++;
  }
  // The moves are used up, so a second restore answers 0.
  s->restore.clear();
  Tcl_SetObjResult(interp, Tcl_NewLongObj(moved));
  return TCL_OK;
}

}  // namespace

ShortState *short_state_new() { return new ShortState; }

int short_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2 || !strcmp(argv[1], "-help")) return usage();
  // icshort and every icshort<N> run this same function on records of their own, so marks made
  // through one are not seen by another.
  auto *s = static_cast<ShortState *>(data);
  const char *sub = argv[1];
  // Matched by its first four letters, so inst and instances work too; the other subcommands must
  // be written in full.
  if (!strncmp(sub, "inst", 4)) return instance_cmd(s, interp, argc, argv);
  if (!strcmp(sub, "model")) return model_cmd(s, interp, argc, argv);
  if (!strcmp(sub, "net")) return net_cmd(s, interp, argc, argv);
  if (!strcmp(sub, "update")) return update_cmd(s, interp, argc, argv);
  if (!strcmp(sub, "marked")) {
    Tcl_ResetResult(interp);
    // Instances marked with -delete are not listed. The names remain after an update without
    // -simplify, since only drop_shorted clears them.
    for (const std::string &name : s->shorted) Tcl_AppendElement(interp, name.c_str());
    return TCL_OK;
  }
  if (!strcmp(sub, "restore")) return restore_cmd(s, interp, argc, argv);
  return failf(kRoutine, "Unknown option:%s\n", sub);
}
