// iccompare_netlists: two circuit files are loaded in turn and their
// instance pins compared.  Each load keeps a snapshot of every connection
// (instance, net, model pin); the second file's connections are looked up
// among the first's by the whole triple and by instance and pin.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "netlist_tools.h"
#include "shell.h"
#include "structure.h"
#include "yrouting.h"
#include "ymessage.h"

namespace {

int attemptedG = 0;

struct Connection {
  const char *inst, *net, *pin;
};

// The names are copies: the records they come from go with the next clearing.
struct NetlistSnapshot {
  std::vector<std::string> nets, insts;  // 1-based by index, entry 0 unused
  std::vector<Connection> by_triple;     // instance, net, pin
  std::vector<Connection> by_pin;        // instance, pin
};

bool triple_less(const Connection &a, const Connection &b) {
  if (int c = strcmp(a.inst, b.inst)) return c < 0;
  if (int c = strcmp(a.net, b.net)) return c < 0;
  return strcmp(a.pin, b.pin) < 0;
}

bool pin_less(const Connection &a, const Connection &b) {
  if (int c = strcmp(a.inst, b.inst)) return c < 0;
  return strcmp(a.pin, b.pin) < 0;
}

// Instances with their pins and every net go, with the routing that named
// them (as icfree_ckt), and an earlier read's abort; the models stay.
void clear_design() {
  Yrouting_delete_areas(nullptr);
  Ystructure_free_circuit();
  Ystructure_abortG = 0;
}

// A design without instances or nets gives an empty snapshot: every pin of
// the other file then reads as added or deleted.  Unconnected pins have no
// net and take no part.
void take_snapshot(NetlistSnapshot *s) {
  s->nets.assign(numnetsG + 1, std::string());
  s->insts.assign(numinstsG + 1, std::string());
  if (numinstsG <= 0 || numnetsG <= 0) return;
  for (int n = 1; n <= numnetsG; n++)
    if (netarrayG[n] && netarrayG[n]->name) s->nets[n] = netarrayG[n]->name;
  for (int i = 1; i <= numinstsG; i++)
    if (instarrayG[i] && instarrayG[i]->name) s->insts[i] = instarrayG[i]->name;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst) continue;
    for (YGPIN *pin = inst->pins; pin; pin = pin->next) {
      if (pin->net <= 0 || pin->net > numnetsG || !pin->mpin || !pin->mpin->name) continue;
      s->by_triple.push_back({s->insts[i].c_str(), s->nets[pin->net].c_str(), pin->mpin->name});
    }
  }
  s->by_pin = s->by_triple;
  std::stable_sort(s->by_triple.begin(), s->by_triple.end(), triple_less);
  std::stable_sort(s->by_pin.begin(), s->by_pin.end(), pin_less);
}

bool holds_triple(const NetlistSnapshot &s, const Connection &c) {
  return std::binary_search(s.by_triple.begin(), s.by_triple.end(), c, triple_less);
}

const Connection *holds_pin(const NetlistSnapshot &s, const Connection &c) {
  auto it = std::lower_bound(s.by_pin.begin(), s.by_pin.end(), c, pin_less);
  return it != s.by_pin.end() && !pin_less(c, *it) ? &*it : nullptr;
}

void append(std::string *result, const std::string &entry) {
  if (!result->empty()) *result += ' ';
  *result += entry;
}

bool load(const char *path, NetlistSnapshot *s) {
  clear_design();
  if (readckt(path)) return false;
  take_snapshot(s);
  return true;
}

}  // namespace

int compare_attempted() { return attemptedG; }

int compare_netlist(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 3) {
    Ymessage_print(YMSG_ERROR, "iccompare_netlists", "Wrong # of args!\n");
    Ymessage_print(YMSG_ERROR, nullptr, "iccompare_netlists <filename1> <filename2>\n");
    Ymessage_print(YMSG_ERROR, nullptr, "  compares two zorvex circuit files\n");
    return TCL_ERROR;
  }
  attemptedG = 1;
  Tcl_ResetResult(interp);
  // The loaded design is only given up once both files can be read.
  for (int k = 1; k <= 2; k++)
    if (access(argv[k], R_OK) != 0) {
      Ymessage_print2(YMSG_ERROR, "readckt", "Could not open:%s\n", argv[k]);
      return TCL_ERROR;
    }
  NetlistSnapshot first, second;
  for (int k = 1; k <= 2; k++)
    if (!load(argv[k], k == 1 ? &first : &second)) {
      Ymessage_print2(YMSG_ERROR, "iccompare_netlists", "%s could not be read; the loaded design was cleared.\n",
                      argv[k]);
      Tcl_ResetResult(interp);
      return TCL_ERROR;
    }
  std::string entry, result;
  for (const Connection &c : second.by_triple) {
    if (holds_triple(first, c)) continue;
    if (const Connection *old = holds_pin(first, c))
      entry = std::string("{MODIFIED ") + c.inst + " " + c.pin + " " + old->net + " -> " + c.net + "}";
    else
      entry = std::string("{ADDED ") + c.inst + " " + c.pin + " " + c.net + "}";
    append(&result, entry);
  }
  for (const Connection &c : first.by_triple) {
    if (holds_triple(second, c) || holds_pin(second, c)) continue;
    append(&result, std::string("{DELETED ") + c.inst + " " + c.pin + " " + c.net + "}");
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj(result.data(), static_cast<int>(result.size())));
  return TCL_OK;
}
