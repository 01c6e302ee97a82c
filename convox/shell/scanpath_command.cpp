// icscanpath: scan-in, scan-out and scan-pair pins of the models, and the
// discovery of a scan chain through the netlist by a depth-first search
// from its start pin to its end pin; a found chain goes on the design's
// scan-chain list.
#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editing.h"
#include "quaddle.h"
#include "satime.h"
#include "structure.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "ystructure_net.h"

namespace {

// Collects scan definitions over repeated calls, then follows them through the netlist. One state
// object outlives the calls, so scanin has to run before findpairs, and scanpair or complex before
// discover. A discovery starts in search and recurses: match finds the definitions an input pin
// starts, output finds the gate's output pin, and follow crosses that pin's net to the next gate.
// The chain is written only while a successful recursion unwinds, so it runs from the end pin back
// to the start and is handed on in that order. Answers to the user are nested Tcl lists of
// two-name pairs.
constexpr const char *kRoutine = "icscanpath";

using ModelPin = std::pair<std::string, std::string>;  // model name, pin name

// One step of a scan definition: a gate's input pin and the output pin it
// propagates to.
struct ScanPair {
  // The field order matters, because the commands fill a step by position: both models first, then
  // both pins, as in {"FF", "FF", "SI", "SO"}.
  std::string in_model, out_model, in_pin, out_pin;
};
using Definition = std::vector<ScanPair>;

// The upper part is what the user defined and lasts from call to call; the search fields from
// visited down are reset by discover before it searches.
struct ScanState {
  std::vector<ModelPin> scanin, scanout;  // in the order given, each once
  std::vector<Definition> pairs;          // by input model, input pin, longest first
  std::set<YGPIN *> visited;  // the pins searched and those no definition matched
  // The output pins followed, each with the definition and step it was
  // followed for: a definition that failed leaves the pins open to the next.
  std::set<std::tuple<YGPIN *, const Definition *, size_t>> followed;
  // Filled from the end backwards. With start wired to A.SI, A.SO wired to B.SI, and B.SO as the
  // end, it finally holds B.SO, B.SI, A.SO, A.SI, start.
  std::deque<YGPIN *> chain;
  // last is the first dead end met, kept for the failure message. end_on_start is the end pin when
  // it sits on the start pin's own instance, else null.
  YGPIN *start = nullptr, *end = nullptr, *last = nullptr, *end_on_start = nullptr;
  bool debug = false;
};
// Made by scanpath_cmd on first use; the other functions dereference it without a check, so they
// may run only after that.
ScanState *stateS = nullptr;

// Prints the message and returns TCL_ERROR in one expression. That value is nonzero, so the bool
// helpers can write !err(...) to answer false.
template <class... A>
int err(const char *format, A... args) {
  Ymessage_print2(YMSG_ERROR, kRoutine, format, args...);
  return TCL_ERROR;
}

// Answers null when the model has no pin of that name; the callers decide whether that is an
// error.
YMPIN *find_mpin(YMODEL *m, const char *name) {
  for (YMPIN *p = m->pins; p; p = p->next)
    if (!strcmp(p->name, name)) return p;
  return nullptr;
}

// The new objects have no owner until a list or the interpreter's result takes them, so a caller
// has to pass the answer on to one of these.
Tcl_Obj *pair_obj(const std::string &a, const std::string &b) {
  Tcl_Obj *e[2] = {Tcl_NewStringObj(a.c_str(), -1), Tcl_NewStringObj(b.c_str(), -1)};
  return Tcl_NewListObj(2, e);
}

Tcl_Obj *pin_obj(const YGPIN *p) { return pair_obj(p->inst->name, p->mpin->name); }

// Each definition becomes one flat list of input and output pins in turn, the same shape the
// complex command takes: a single step gives {{FF SI} {FF SO}}. Both defining commands end here,
// so called without pins they just report what is stored.
void list_definitions(Tcl_Interp *interp) {
  Tcl_Obj *all = Tcl_NewListObj(0, nullptr);
  for (const Definition &d : stateS->pairs) {
    Tcl_Obj *one = Tcl_NewListObj(0, nullptr);
    for (const ScanPair &p : d) {
      Tcl_ListObjAppendElement(nullptr, one, pair_obj(p.in_model, p.in_pin));
      Tcl_ListObjAppendElement(nullptr, one, pair_obj(p.out_model, p.out_pin));
    }
    Tcl_ListObjAppendElement(nullptr, all, one);
  }
  Tcl_SetObjResult(interp, all);
}

// Keeps the list sorted while inserting. The definition must have at least one step, since the
// comparison reads element 0; complex_cmd checks for that and scanpair_cmd always passes one step.
void add_definition(Definition d) {
  auto &v = stateS->pairs;
  auto before = [](const Definition &a, const Definition &b) {
    if (a[0].in_model != b[0].in_model) return a[0].in_model < b[0].in_model;
    if (a[0].in_pin != b[0].in_pin) return a[0].in_pin < b[0].in_pin;
    // Longer definitions go first because match takes the first one that leads to the end: with a
    // one-step and a three-step definition from the same pin, the three-step one is tried first.
    return a.size() > b.size();
  };
  // upper_bound places a definition after its equals, so those with the same start and length are
  // tried in the order they were given.
  v.insert(std::upper_bound(v.begin(), v.end(), d, before), std::move(d));
}

// {model pin} of a word, the model found: false after the error.
bool model_pin(Tcl_Interp *interp, const char *text, const char *split_message, YMODEL **model, YMPIN **pin,
               std::string *pin_name) {
  // The text must split into exactly two words. A missing model is an error here, but a missing
  // pin still answers true with *pin null, and the name is filled in so that the caller can report
  // it.
  SplitList w(interp, text);
  if (!w.ok || w.count != 2) return !err(split_message, kRoutine);
  *model = Ystructure_model_find(w.words[0]);
  if (!*model) return !err("Model:%s not found.\n", w.words[0]);
  *pin = find_mpin(*model, w.words[1]);
  *pin_name = w.words[1];
  return true;
}

int complex_cmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 2 && objc != 3) return err("Wrong number of arguments to the %s complex command.\n", kRoutine);
  if (!model_treeG) return err("No models defined.\n");
  if (objc == 3) {
    SplitList w(interp, objv[2]);
    if (!w.ok) return err("Trouble splitting complex elements in %s complex command.\n", kRoutine);
    // Pins are read as input and output in turn, so an odd count would leave a step without its
    // output.
    if (w.count % 2) return err("The number of complex pins must be even.\n");
    Definition d;
    for (int i = 0; i + 1 < w.count; i += 2) {
      YMODEL *mi = nullptr, *mo = nullptr;
      YMPIN *pi = nullptr, *po = nullptr;
      std::string ni, no;
      if (!model_pin(interp, w.words[i], "Trouble splitting input pin in %s complex command.\n", &mi, &pi, &ni) ||
          !model_pin(interp, w.words[i + 1], "Trouble splitting output pin in %s complex command.\n", &mo, &po, &no))
        return TCL_ERROR;
      // A step naming a pin its model lacks is left out without a message. If two steps are given
      // and the second names such a pin, a one-step definition is stored.
      if (pi && po) d.push_back({mi->name, mo->name, ni, no});
    }
    // An empty list, or one whose steps were all left out, adds nothing; the current definitions
    // are still listed.
    if (!d.empty()) add_definition(std::move(d));
  }
  list_definitions(interp);
  return TCL_OK;
}

int scanpair_cmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 2 && objc != 4) return err("Wrong number of arguments to the %s scanpair command.\n", kRoutine);
  if (!model_treeG) return err("No models defined.\n");
  if (objc == 4) {
    YMODEL *mi = nullptr, *mo = nullptr;
    YMPIN *pi = nullptr, *po = nullptr;
    std::string ni, no;
    if (!model_pin(interp, Tcl_GetString(objv[2]), "Trouble splitting scanin pin in %s scanpair command.\n", &mi,
                   &pi, &ni) ||
        !model_pin(interp, Tcl_GetString(objv[3]), "Trouble splitting scanout pin in %s scanpair command.\n", &mo,
                   &po, &no))
      return TCL_ERROR;
    // Unlike complex, a pin missing from its model is an error here, as the single step would
    // otherwise vanish.
    if (!pi) return err("Could not find model pin:%s in model:%s\n", ni.c_str(), mi->name);
    if (!po) return err("Could not find model pin:%s in model:%s\n", no.c_str(), mo->name);
    add_definition({{mi->name, mo->name, ni, no}});
  }
  list_definitions(interp);
  return TCL_OK;
}

// Does nothing when the model lacks the pin, which lets the wildcard form offer one pin name to
// all models. The duplicate test keeps repeated commands from growing the list.
void add_pin(std::vector<ModelPin> &set, const YMODEL *m, const char *pin) {
  for (const YMPIN *p = m->pins; p; p = p->next)
    if (!strcmp(p->name, pin)) {
      ModelPin key{m->name, pin};
      if (std::find(set.begin(), set.end(), key) == set.end()) set.push_back(key);
      return;
    }
}

int scan_set_cmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], bool in) {
  const char *word = in ? "scanin" : "scanout";
  if (objc != 2 && objc != 3) return err("Wrong number of arguments to the %s %s command.\n", kRoutine, word);
  if (!model_treeG) return err("No models defined.\n");
  // A reference, so the pins added below go straight into the stored list.
  std::vector<ModelPin> &set = in ? stateS->scanin : stateS->scanout;
  if (objc == 3) {
    SplitList w(interp, objv[2]);
    if (!w.ok || w.count < 1 || w.count > 2)
      return err("Trouble splitting %s pin in %s %s command.\n", word, kRoutine, word);
    if (w.count == 2) {
      YMODEL *m = Ystructure_model_find(w.words[0]);
      if (!m) return err("Model:%s not found.\n", w.words[0]);
      add_pin(set, m, w.words[1]);
    } else {
      // A single word is a pin name for any model. The flag 1 starts the walk of the tree and 0
      // continues it; the position is not held here, so nothing inside the loop should start
      // another walk of the same tree.
      for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
           m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0)))
        add_pin(set, m, w.words[0]);
    }
  }
  Tcl_Obj *all = Tcl_NewListObj(0, nullptr);
  for (const ModelPin &p : set) Tcl_ListObjAppendElement(nullptr, all, pair_obj(p.first, p.second));
  Tcl_SetObjResult(interp, all);
  return TCL_OK;
}

int findpairs_cmd(Tcl_Interp *interp) {
  if (stateS->scanin.empty()) return err("No scan list of input pins defined.\n");
  if (!model_treeG) return err("No models defined.\n");
  // Only models that have instances in the design are paired. The set drops repeats and puts the
  // answer in order of model name.
  std::set<std::string> used;
  // Instances are numbered from 1, so the last index is numinstsG itself.
  for (int i = 1; instarrayG && i <= numinstsG; ++i) used.insert(instarrayG[i]->model->name);
  Tcl_Obj *all = Tcl_NewListObj(0, nullptr);
  for (const std::string &model : used)
    for (const ModelPin &a : stateS->scanin)
      for (const ModelPin &b : stateS->scanout)
        if (a.first == model && b.first == model && a.second != b.second) {
          Tcl_Obj *e[2] = {pair_obj(model, a.second), pair_obj(model, b.second)};
          Tcl_ListObjAppendElement(nullptr, all, Tcl_NewListObj(2, e));
        }
  Tcl_SetObjResult(interp, all);
  return TCL_OK;
}

// The answer has the form {{start end} {{in out} ...}}, where each pin is an instance name and a
// pin name.
Tcl_Obj *chain_obj(const YSCANPATH *c) {
  Tcl_Obj *ends[2] = {pin_obj(c->start), pin_obj(c->end)};
  Tcl_Obj *objects = Tcl_NewListObj(0, nullptr);
  for (const YSCANOBJ *o = c->first; o; o = o->next) {
    Tcl_Obj *io[2] = {pin_obj(o->in), pin_obj(o->out)};
    Tcl_ListObjAppendElement(nullptr, objects, Tcl_NewListObj(2, io));
  }
  Tcl_Obj *e[2] = {Tcl_NewListObj(2, ends), objects};
  return Tcl_NewListObj(2, e);
}

// ---- discovery ----

void debug(const char *routine, const char *format, const YGPIN *p) {
  if (!stateS->debug) return;
  // An unconnected pin has no entry in the net array, so its net name prints as empty.
  const char *net = p->net >= 1 && p->net <= numnetsG ? netarrayG[p->net]->name : "";
  Ymessage_print2(YMSG_IMMEDIATE, routine, format, p->inst->name, p->mpin->name, p->inst->model->name, net, p->net);
}

// Calls f on the other pins of p's net and stops at the first that answers true, which ends the
// search at the first chain found. Nets count from 1; a pin with a number outside the range has no
// neighbours and gives false.
template <class F>
bool each_on_net(YGPIN *p, F f) {
  if (p->net < 1 || p->net > numnetsG) return false;
  for (YGPIN *q = netarrayG[p->net]->pins; q; q = q->netnext)
    if (q != p && f(q)) return true;
  return false;
}

// Keeps only the first pin noted. Failures are noted as the recursion unwinds, so if A leads to B
// and B leads nowhere, B's output is kept and not A's.
void note_last(YGPIN *p) {
  if (!stateS->last) stateS->last = p;
}

// match, output and follow call one another, so the stack grows with each gate on the path being
// tried.
bool match(YGPIN *q);
bool follow(YGPIN *r, const Definition &d, size_t k);

// Step O: the outputs of the definition's step k on the instance of `pin`.
bool output(YGPIN *pin, const Definition &d, size_t k) {
  for (YGPIN *o = pin->inst->pins; o; o = o->next) {
    if (o == pin || d[k].out_pin != o->mpin->name) continue;
    debug("scan_match_sequence", "output_match (%s %s) model: %s net:%s (%d)\n", o);
    if (follow(o, d, k)) {
      // Only the last step adds its output, so a definition over several gates leaves one pair:
      // the first gate's input and the last gate's output. The end pin is skipped because follow
      // has already added it.
      if (k + 1 == d.size() && o != stateS->end) {
        debug("scan_dfs_complex", "adding out pin (%s %s) model: %s net:%s (%d)\n", o);
        stateS->chain.push_back(o);
      }
      return true;
    }
  }
  return false;
}

// Step N: an output pin's net, into the definition's next step or a new gate.
bool follow(YGPIN *r, const Definition &d, size_t k) {
  ScanState &s = *stateS;
  // The chain is still empty here, since pins are added only after success, so the end pin becomes
  // its first element.
  if (r == s.end) {
    s.chain.push_front(r);
    return true;
  }
  // This is what ends the search on a loop of gates: coming back to the same output with the same
  // definition and step gives up. The key holds the definition's address, so the list of
  // definitions must not change during a search.
  if (!s.followed.insert({r, &d, k}).second) return false;
  bool found = k + 1 < d.size() ? each_on_net(r, [&](YGPIN *p) { return output(p, d, k + 1); })
                                 : each_on_net(r, [&](YGPIN *p) { return match(p); });
  if (!found) note_last(r);
  return found;
}

// Step M: an input pin that starts a definition, longest definitions first.
bool match(YGPIN *q) {
  ScanState &s = *stateS;
  // Tested before anything else because an end pin needs no definition of its own. Nothing is
  // added to the chain, so a chain that ends on an input pin holds just the gates before it.
  if (q == s.end) return true;
  if (s.visited.count(q)) return false;
  bool matched = false;
  for (const Definition &d : s.pairs) {
    if (d[0].in_model != q->inst->model->name || d[0].in_pin != q->mpin->name) continue;
    matched = true;
    debug("scan_match_sequence", "input_match (%s %s) model: %s net:%s (%d)\n", q);
    if (output(q, d, 0)) {
      debug("scan_dfs_complex", "adding in pin (%s %s) model: %s net:%s (%d)\n", q);
      s.chain.push_back(q);
      return true;
    }
  }
  // Only a pin that starts no definition is closed for good. One that matched and failed stays
  // open, and the followed set stops its paths from being walked again.
  if (!matched) s.visited.insert(q);
  return false;
}

// Step S from the start pin: the pins on its net, else those of its instance.
bool search(YGPIN *p) {
  ScanState &s = *stateS;
  if (s.visited.count(p)) return false;
  // Marking the start pin keeps match from passing through it when a path leads back to it.
  s.visited.insert(p);
  bool found = each_on_net(p, [&](YGPIN *q) { return match(q); });
  // Tried only when the net gave nothing. The end pin on this instance is skipped, since match
  // would accept it at once and report a chain without gates.
  for (YGPIN *q = p->inst->pins; !found && q; q = q->next)
    if (q != p && q != s.end_on_start) found = match(q);
  if (found) s.chain.push_back(p);
  else note_last(p);
  return found;
}

YGPIN *chain_pin(Tcl_Interp *interp, Tcl_Obj *obj, const char *split, const char *shape) {
  SplitList w(interp, obj);
  // The comma drops err's code and answers null, which the caller turns into TCL_ERROR.
  if (!w.ok) return err(split, kRoutine), nullptr;
  if (w.count < 2) return err(shape, kRoutine), nullptr;
  // A third word selects the lookup by three names; words after the third are ignored.
  YGPIN *p = w.count > 2 ? _SAtime_ppp_to_pin(w.words[0], w.words[1], w.words[2], 0)
                         : _SAtime_pp_to_pin(w.words[0], w.words[1], 0);
  if (!p) err("Could not find pin (%s %s) in netlist.\n", w.words[0], w.words[1]);
  return p;
}

int discover_cmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4 && objc != 5) return err("Wrong number of arguments to the %s discover command.\n", kRoutine);
  YGPIN *start = chain_pin(interp, objv[2], "Trouble splitting start pin in %s discover command.\n",
                           "Improperly specified start pin to the %s discover command.\n");
  if (!start) return TCL_ERROR;
  YGPIN *end = chain_pin(interp, objv[3], "Trouble splitting end pin in %s discover command.\n",
                         "Improperly specified end pin to the %s discover command.\n");
  if (!end) return TCL_ERROR;
  ScanState &s = *stateS;
  if (s.pairs.empty()) {
    // The message is printed but the command still answers TCL_OK, as it does when no chain is
    // found, so a calling script goes on.
    err("No scan pairs defined. Use the icscanpath scanpairs command to define them.\n");
    return TCL_OK;
  }
  s.debug = false;
  if (objc == 5) {
    if (strcmp(Tcl_GetString(objv[4]), "-debug")) return err("Unknown option:%s\n", Tcl_GetString(objv[4]));
    s.debug = true;
  }
  // Has to come before the SAscan_object calls, which name only pins and not the chain they belong
  // to.
  SAscan_start(start->inst->name, start->mpin->name, end->inst->name, end->mpin->name);
  s.visited.clear();
  // Must be emptied for each search: definitions added since the last one may have moved the
  // others in memory, and old entries would block pins that are open again.
  s.followed.clear();
  s.chain.clear();
  s.last = nullptr;
  s.start = start, s.end = end;
  s.end_on_start = end->inst == start->inst ? end : nullptr;
  if (!search(start)) {
    if (s.last)
      Ymessage_print3(770, kRoutine,
                      "did not find scan chain ending connection.   Please check scanin and scanout definitions.  "
                      "Last scan explored : (%s %s)\n",
                      s.last->inst->name, s.last->mpin->name);
    else
      Ymessage_print3(770, kRoutine,
                      "did not find scan chain ending connection. Please check scanin and scanout definitions.  Last "
                      "position unknown\n");
    return TCL_OK;
  }
  // Two at a time from the front: the output pin, then the input pin of one gate.
  while (s.chain.size() >= 2) {
    YGPIN *out = s.chain[0], *in = s.chain[1];
    s.chain.pop_front(), s.chain.pop_front();
    SAscan_object(in->inst->name, in->mpin->name, out->inst->name, out->mpin->name);
  }
  // The start pin is always left over, because each gate or definition passed adds two pins and
  // search adds the start last. If the end lies directly on the start's net, the start is the only
  // element and no object is recorded.
  s.chain.clear();
  if (scan_pathG) Tcl_SetObjResult(interp, chain_obj(scan_pathG));
  return TCL_OK;
}

int usage() {
  Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  for (const char *line :
       {"Basic icscanpath commands:", "icscanpath complex {{model1 pin1} {modeli pini} ... {modelk pink}}",
        "  where {modeli pini} (i=1..k) are the constituent pins of a complex scan chain path.  There should be an "
        "even number of pins.  Complex path definitions are useful for multiple gate scan circuits.",
        "icscanpath discover {inst1 pin1} {inst2 pin2}", "  where {inst1 pin1} is the start of the chain",
        "   and  {inst2 pin2} is the end of the scan chain.", "icscanpath findpairs",
        "  uses the scanpath scanin and scanout definitions to enumerate all possible gate paths or scanpairs for use "
        "in the discovery process.  It returns the paths in a form compatible with the iscanpath scanpair function.",
        "icscanpath list", "  returns the currently defined scanpath.", "icscanpath scanin {<modelName> <pinName>}",
        "icscanpath scanin {<pinName>}",
        "defines the model pins which are defined as scan in pins. If modelName is not supplied, it is assumed that "
        "the modelName is a wildcard and the pinName will apply to all pins.",
        "icscanpath scanout {<modelName> <pinName>}", "icscanpath scanout {<pinName>}",
        "defines the model pins which are defined as scan out pins. If modelName is not supplied, it is assumed that "
        "the modelName is a wildcard and the pinName will apply to all pins.",
        "icscanpath scanpair {model1 pin1} {model2 pin2}",
        "  where {model1 pin1} and {model2 pin2} are two pins of a gate which propagate the scan path.  Currently, "
        "model2 must equal model1, that is, the path must traverse a single gate.  For multiple, gate definitions use "
        "icscanpath complex definition."})
    Ymessage_print3(YMSG_ERROR, nullptr, "%s\n", line);
  return TCL_ERROR;
}

}  // namespace

int scanpath_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) return usage();
  // Tcl may remember this table by its address, so it has to be static, and the null marks its
  // end.
  static const char *const kWords[] = {"complex", "discover", "findpairs", "list", "scanin", "scanout", "scanpair",
                                       nullptr};
  int index = 0;
  // Unique abbreviations are accepted, so "disc" means discover, while "scan" is refused as
  // ambiguous.
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &index) != TCL_OK) return TCL_ERROR;
  if (!stateS) stateS = new ScanState;
  Tcl_ResetResult(interp);
  // The case numbers are positions in kWords, so a word added or moved there needs the same change
  // here; scanpair, number 6, is the default.
  switch (index) {
    case 0: return complex_cmd(interp, objc, objv);
    case 1: return discover_cmd(interp, objc, objv);
    case 2: return findpairs_cmd(interp);
    case 3: {
      Tcl_Obj *all = Tcl_NewListObj(0, nullptr);
      for (const YSCANPATH *c = scan_pathG; c; c = c->next) Tcl_ListObjAppendElement(nullptr, all, chain_obj(c));
      Tcl_SetObjResult(interp, all);
      return TCL_OK;
    }
    case 4: return scan_set_cmd(interp, objc, objv, true);
    case 5: return scan_set_cmd(interp, objc, objv, false);
    default: return scanpair_cmd(interp, objc, objv);
  }
}
