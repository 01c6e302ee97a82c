// icrouteable: whether nets can be routed at all, each as if it were the
// only net, and why not.  Every trial route is undone: the routing stays as
// it was.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"
#include "pins.h"
#include "ystructure.h"

namespace {

// Trial-routes nets one at a time through non_routeable and reports those that fail. The command
// reads its words into Options, prepares the tile data and pin assignment once, then either sweeps
// the nets with all_nets or, when a net was named, tries its pins as sources in turn with one_net.
// Both set the idle status themselves before they return. one_net also sorts the routing layers
// into sets joined by vias; if there is more than one set, connectivity_report lists which pins
// the layers keep apart.
constexpr const char *kRoutine = "icrouteable";

struct Options {
  bool pin_access = false, all = false, bad_pins = false, names = false, append = false;
  const char *file = nullptr;
  // Zero means that no net word was given and selects the sweep; real net numbers start at 1.
  int net = 0;
};

// With names asked for, a net without a name gives an empty string, not its number.
std::string net_text(int net, bool names) {
  return names ? std::string(netarrayG[net]->name ? netarrayG[net]->name : "") : std::to_string(net);
}

// The pins a net's trials start from: connection points, and for a global
// net its pins that are not global pins.
bool trial_pin(int net, YGPIN *p) {
  // For a net that is not global the second test drops out and primary_pin alone decides.
  return primary_pin(p) && !(net_global(net) && Ystructure_net_global_pin(p->mpin));
}

// Failing nets do not make the command fail: it returns TCL_OK and the result string carries them,
// empty when there are none.
int all_nets(Tcl_Interp *interp, const Options &o, FILE *file) {
  std::string failed;
  for (int n = 1; n <= numnetsG; n++) {
    // A net with fewer than two pins has nothing to connect. Without -all, nets that are not
    // active are passed over too.
    if (rnet(n)->npins < 2 || !(o.all || net_active(rnet(n)))) continue;
    YGPIN *source = nullptr;
    // A global net is tried from its first pin that is not a global pin. The source stays null for
    // other nets, and for a global net that has no such pin.
    if (net_global(n))
      for (YGPIN *p = netarrayG[n]->pins; p && !source; p = p->netnext)
        if (!Ystructure_net_global_pin(p->mpin)) source = p;
    if (!non_routeable(n, source)) continue;
    // The heading is held back until the first failure, so a sweep without failures writes just
    // the closing line to the file.
    if (failed.empty() && file) fputs("The following nets are not routeable:\n", file);
    std::string text = net_text(n, o.names);
    // The result is joined by single spaces: failures of nets 3 and 7 give "3 7".
    failed += (failed.empty() ? "" : " ") + text;
    if (file) fprintf(file, "%s\n", text.c_str());
  }
  tell_user_status(0);
  // With a file the failures were written as they were found, so they are printed as messages only
  // when there is no file.
  if (!failed.empty() && !file) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "The following nets are not routeable:\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", failed.c_str());
  } else if (failed.empty()) {
    if (file)
      fputs("All nets are routeable.\n", file);
    else
      Ymessage_print2(YMSG_IMMEDIATE, kRoutine, "All nets are routeable.\n");
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj(failed.c_str(), -1));
  return TCL_OK;
}

// Union-find over keys; sets come out in the order of their smallest key.
template <typename Key>
struct Sets {
  // Each key points towards the root of its set, and a root points to itself. join keeps the
  // smallest key as the root, which groups relies on for its order.
  std::map<Key, Key> parent;
  // emplace leaves a key that is already there alone, so adding it again does not tear it out of
  // its set.
  void add(const Key &k) { parent.emplace(k, k); }
  bool has(const Key &k) const { return parent.count(k) != 0; }
  // The key must have been added before, since at throws for an unknown one. Each key passed on
  // the way is pointed straight at the root, which shortens later searches.
  Key find(const Key &k) {
    Key &p = parent.at(k);
    if (p == k) return k;
    return p = find(p);
  }
  void join(const Key &a, const Key &b) {
    add(a), add(b);
    Key ra = find(a), rb = find(b);
    // The larger root is hung below the smaller: with roots 2 and 5, parent[5] becomes 2.
    if (ra != rb) (rb < ra ? parent[ra] : parent[rb]) = ra < rb ? ra : rb;
  }
  std::vector<std::vector<Key>> groups() {
    std::map<Key, std::vector<Key>> by_root;
    // find rewrites values but inserts no keys, so the walk over the map stays valid. With keys 1
    // to 4 and 2 joined to 4, the sets come out as {1}, {2, 4}, {3}.
    for (auto &[k, p] : parent) by_root[find(k)].push_back(k);
    std::vector<std::vector<Key>> out;
    for (auto &[r, members] : by_root) out.push_back(members);
    return out;
  }
};

using Node = std::pair<int, int>;  // the pin's place on its net's pin list, routing layer

const char *layer_label(int layer) {
  const char *name = router_layer_name(layer);
  return name && *name ? name : "UKN";
}

bool has_direction(int layer) { return router_tech()->direction[layer] != 0; }

// The pin's tiles on routing layers that have a direction.
template <typename Visit>
void routable_tiles(YGPIN *p, Visit visit) {
  // The tile array is read from 1 to ntiles inclusive. Tiles without data and layers above
  // nrouting are passed over.
  RouterGpin *r = rpin(p);
  for (int k = 1; k <= r->ntiles; k++) {
    const TILEDATA *d = r->tiles[k].data;
    if (d && d->layer >= 1 && d->layer <= router_tech()->nrouting && has_direction(d->layer)) visit(r->tiles[k], d->layer);
  }
}

// Works out which pins could ever meet: nodes on one layer are joined, then nodes on layers that
// vias link. It prints nothing when a single set remains.
void connectivity_report(int net, Sets<Node> &pins, Sets<int> &layers) {
  // Every pin is kept, primary or not, so that an index here equals the place that one_net counted
  // for the same pin.
  std::vector<YGPIN *> order;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) order.push_back(p);
  std::map<int, Node> first;  // per layer, the first node seen on it
  for (int i = 0; i < static_cast<int>(order.size()); i++) {
    if (!primary_pin(order[i])) continue;
    routable_tiles(order[i], [&](const PinTile &, int layer) {
      Node node{i, layer};
      // The first node on a layer becomes its representative and later ones join it. With pins 0
      // and 2 both on layer 1, node (2, 1) joins (0, 1). Pins that one_net never reached are added
      // here as well.
      auto [at, fresh] = first.emplace(layer, node);
      if (fresh)
        pins.add(node);
      else
        pins.join(node, at->second);
    });
  }
  // One representative per layer is enough, because its layer's other nodes are already in its
  // set. If vias link layers 1, 2 and 3 but pins lie only on 1 and 3, those two are still joined.
  for (const std::vector<int> &set : layers.groups()) {
    const Node *anchor = nullptr;
    for (int layer : set) {
      auto at = first.find(layer);
      if (!has_direction(layer) || at == first.end()) continue;
      if (anchor)
        pins.join(*anchor, at->second);
      else
        anchor = &at->second;
    }
  }
  std::vector<std::vector<Node>> groups = pins.groups();
  if (groups.size() == 1) return;
  Ymessage_print2(YMSG_ERROR, kRoutine,
                  "Pins cannot be connected because of layer connectivity issues.  Make sure you have vias defined "
                  "between the appropriate layers.\n");
  for (const auto &group : groups) {
    Ymessage_print2(YMSG_IMMEDIATE, nullptr, "Connectivity possible between pins of set:\n");
    for (const Node &n : group)
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "  (%s %s) layer %s (%d)\n", order[n.first]->inst->name,
                      order[n.first]->mpin->name, layer_label(n.second), n.second);
  }
  Ymessage_print2(YMSG_ERROR, nullptr, "\nLayers are connected by vias in the following sets of layers.\n");
  for (const std::vector<int> &set : layers.groups()) {
    Ymessage_print2(YMSG_IMMEDIATE, nullptr, "Connected layers:\n");
    for (int layer : set) Ymessage_print2(YMSG_IMMEDIATE, nullptr, "  layer %s (%d)\n", layer_label(layer), layer);
  }
  Ymessage_print2(YMSG_IMMEDIATE, nullptr, "\n");
}

// The result is 1 or 0, or with -bad_pins the list of pins that failed as a source.
int one_net(Tcl_Interp *interp, const Options &o) {
  const int net = o.net;
  const std::string text = net_text(net, o.names);
  Ymessage_print2(YMSG_PLAIN, kRoutine, "Routing from each pin in turn to detect problems on net:%s.\n", text.c_str());
  Ymessage_print2(YMSG_PLAIN, kRoutine, "The routes which fail immediately do not have an escape from the pin.\n");
  if (o.pin_access)
    Ymessage_print2(YMSG_PLAIN, kRoutine, "We investigate each pin as a source of the net.\n");
  else
    Ymessage_print2(YMSG_PLAIN, kRoutine, "We will stop once once we connect the net.\n");
  // With -pin_access the answer starts at 1 and one failing pin makes it 0; otherwise it starts at
  // 0 and the first pin that connects the net makes it 1.
  int outcome = o.pin_access ? 1 : 0;
  RouterTech *t = router_tech();
  Sets<int> layers;
  for (int i = 1; i <= t->nrouting; i++) {
    layers.add(i);
    for (int j = i + 1; j <= t->nrouting; j++)
      if (t->cut_between && t->cut_between[i][j]) layers.join(i, j);
  }
  // With all routing layers in one set, layers cannot keep pins apart, so neither the nodes nor
  // the report are needed.
  const bool analysis = layers.groups().size() > 1;
  Sets<Node> pins;
  Tcl_Obj *bad = o.bad_pins ? Tcl_NewListObj(0, nullptr) : nullptr;
  int place = -1;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    // Counted before the filter, so skipped pins keep their place and the nodes match the order of
    // the net's pin list.
    place++;
    if (!trial_pin(net, p)) continue;
    Ymessage_print2(YMSG_PLAIN, kRoutine, "Routing from source pin:%s %s\n", p->inst->name, p->mpin->name);
    Ymessage_print2(YMSG_PLAIN, nullptr, "   Tiles of pin:\n");
    bool routable = false;
    RouterGpin *r = rpin(p);
    for (int k = 1; k <= r->ntiles; k++) {
      const TILEDATA *d = r->tiles[k].data;
      const char *name = d ? router_layer_name(d->layer) : nullptr;
      if (!name || !*name) continue;
      if (d->layer <= t->nrouting && has_direction(d->layer)) {
        routable = true;
        if (analysis) pins.add({place, d->layer});
      }
      const YRECT &b = r->tiles[k].rect;
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "    (%s) (%s) layer:%s\n", user_lengths({b.x1, b.y1}).c_str(),
                      user_lengths({b.x2, b.y2}).c_str(), name);
    }
    // The missing layer is only reported; the pin is still tried below.
    if (!routable)
      Ymessage_print3(YMSG_ERROR, kRoutine,
                      "This pin doesn't have a geometry on a non restricted routing layer, that is, all geometries "
                      "seem to have direction: none.\n");
    if (o.pin_access) umodeG |= UMODE_ONE_CONNECTION;
    const bool failed = non_routeable(net, p);
    // Cleared after each trial, whatever its outcome, so the mode does not reach later routing.
    umodeG &= ~UMODE_ONE_CONNECTION;
    if (!failed && o.pin_access) {
      Ymessage_print2(YMSG_PLAIN, nullptr, "This net (%s) is routeable from this pin as a source.\n", text.c_str());
    } else if (!failed) {
      outcome = 1;
      Ymessage_print2(YMSG_PLAIN, kRoutine, "This net (%s) is routeable.\n", text.c_str());
      break;
    } else if (o.pin_access) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "This net %s is NOT routeable from this pin as a source.\n", text.c_str());
      Ymessage_print2(YMSG_PLAIN, nullptr, "Probably blockages exist.\n");
      outcome = 0;
      // bad is non-null here because the option that sets bad_pins creates the list above.
      if (o.bad_pins) Tcl_ListObjAppendElement(nullptr, bad, Tcl_ObjPrintf("%s %s", p->inst->name, p->mpin->name));
    }
    Ymessage_print2(YMSG_PLAIN, nullptr, "\n");
  }
  if (analysis) connectivity_report(net, pins, layers);
  Ymessage_print2(YMSG_PLAIN, nullptr, "---------------------------------------------------\n");
  tell_user_status(0);
  Tcl_SetObjResult(interp, bad ? bad : Tcl_NewIntObj(outcome));
  return TCL_OK;
}

}  // namespace

int icrouteable_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc > 1 && strcmp(argv[1], "-help") == 0)
    return print_help(kRoutine,
                      {"Wrong # of args!\n", "icrouteable [-names] [-file <filename>]\n",
                       " - returns the set of nets which aren't routeble even if they are the only net.\n",
                       "icrouteable <netname> [-file <filename>] [-append]\n",
                       " - routes from each of the pins of the net in turn, looking for an escape.\n",
                       "   stops when one of the pins connects the routing.\n",
                       "icrouteable <netname> -pin_access [-file <filname>]\n",
                       " - routes from each of the pins of the net in turn, looking for an escape.\n",
                       " The -names option returns the net names rather than net indices.\n",
                       " The -file option returns the output to the given file.\n",
                       " The -append option appends output to the file.\n"});
  // The status is busy while the words are read, so each error return below has to set it idle
  // itself.
  tell_user_status(1);
  tiledata_routing_init(0, 1);
  virtual_pin_assignment(nullptr);
  Options o;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (strcmp(w, "-pin_access") == 0) {
      o.pin_access = true;
    } else if (strcmp(w, "-all") == 0) {
      o.all = true;
    } else if (strcmp(w, "-bad_pins") == 0) {
      // Failing pins can be collected only if every pin is tried, so this option turns on
      // -pin_access as well.
      o.bad_pins = o.pin_access = true;
    } else if (strcmp(w, "-names") == 0) {
      o.names = true;
    } else if (strcmp(w, "-append") == 0) {
      o.append = true;
    } else if (strcmp(w, "-file") == 0) {
      if (++i >= argc) {
        tell_user_status(0);
        Ymessage_print2(YMSG_ERROR, kRoutine, "Not enough arguments to the %s -file command.\n", kRoutine);
        return TCL_ERROR;
      }
      o.file = argv[i];
    } else if (!(o.net = net_index_word(interp, kRoutine, w))) {
      tell_user_status(0);
      return TCL_ERROR;
    }
  }
  FILE *file = nullptr;
  // Opened only after all words were accepted, so a mistyped word does not truncate an existing
  // file.
  if (o.file && !(file = fopen(o.file, o.append ? "a" : "w"))) {
    tell_user_status(0);
    Ymessage_print2(YMSG_ERROR, kRoutine, "Could not open %s for writing.\n", o.file);
    return TCL_ERROR;
  }
  int code;
  if (!o.net) {
    code = all_nets(interp, o, file);
  } else {
    // Every message of the check goes to the file too, until it closes.
    YMSGHOOK *hook = file ? Ymessage_func(Ymessage_file_msg, 3, file, YMSGHOOK_FLUSH) : nullptr;
    code = one_net(interp, o);
    // The hook writes to the file, so it has to go before the file is closed.
    if (hook) Ymessage_func_objDelete(hook);
  }
  if (file) fclose(file);
  return code;
}
