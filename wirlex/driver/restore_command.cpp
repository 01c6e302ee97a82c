// icrestore: reloads routing from a routing file, or rebuilds one kind of
// content of the tile database (instances, prerouting, keepins, pins, cover
// pins, unused pins, contours, the verification planes).
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "input.h"
#include "keepin.h"
#include "pins.h"
#include "repair.h"
#include "route.h"
#include "verify.h"
#include "ymessage.h"

namespace {

constexpr const char *kRestore = "icrestore";
constexpr size_t kFileLimit = 1023;

int restore_help() {
  static const char *const kLines[] = {
      "Wrong # of args!\n",
      "icrestore [-ignore_keepouts] [<filename>|-help]\n",
      "Default file: %s.rte\n",
      "icrestore -all\n",
      "Restores keepins, keepouts, pin, database, and instances to the tile database\n",
      "icrestore -all+routing\n",
      "Restores keepins, keepouts, pin, database, and instances to the tile database\n",
      "icrestore -contours\n",
      "Rebuilds the database contours\n",
      "icrestore -cover [-net <netName>]\n",
      "Restore the cover pins in the design\n",
      "icrestore -database\n",
      "Removes unconnected routes from the tile database and updates contours\n",
      "icrestore -grid\n",
      "Restores the gridded database\n",
      "icrestore -instances\n",
      "Restores the instances to the tile database.  Deletes routing.\n",
      "icrestore -keepins\n",
      "Restores the keepins to the tile database\n",
      "icrestore -keepouts\n",
      "Restores the original keepouts to database\n",
      "icrestore -nocover [-net <netName>]\n",
      "Removes cover pins from design and replaces with routing.\n",
      "icrestore -pins [-net <netName>]\n",
      "Restores the original pins to database\n",
      "icrestore -prerouting\n",
      "Restores the prerouting to the tile database\n",
      "icrestore -unused_pins [-inst <instName>]\n",
      "Restores the unused pins to the tile database\n"};
  for (const char *line : kLines)
    Ymessage_print3(YMSG_ERROR, line == kLines[0] ? kRestore : nullptr, line, cktNameG ? cktNameG : "");
  return TCL_ERROR;
}

void empty_real_planes() {
  for (int layer = 1; layer <= router_tech()->nlayers; layer++) Ytile_empty(rtilesG[layer]);
}

void restore_marked_net_pins(int only) {
  for (int net = 1; net <= numnetsG; net++)
    if ((!only || net == only) && netarrayG[net] && (rnet(net)->rflags & NET_ROUTE)) restore_net_pins(net, 2, nullptr);
}

// The planes rebuilt from the design: instances, prerouting, keepins and
// the pins of the nets marked for routing; with `keep_routing` the traced
// routing is put back afterwards.
void restore_all(Tcl_Interp *interp, bool keep_routing) {
  YTILEPLANE **routing = keep_routing ? routing_save() : nullptr;
  empty_real_planes();
  add_insts_to_database(PLANE_REAL, 1, 1);
  add_prerouting_to_database(interp);
  add_keepins();
  restore_marked_net_pins(0);
  routing_restore(routing);
  convert_to_contours(nullptr);
}

void restore_instances() {
  if (routerG != 1) {
    grBuildVerifyDatabase(1);
    return;
  }
  empty_real_planes();
  add_insts_to_database(PLANE_REAL, 1, 1);
  convert_to_contours(nullptr);
}

// The options that act at once and end the command, in the order they are
// tried.
struct Immediate {
  const char *option;
  size_t n;
  bool busy;
  void (*run)(Tcl_Interp *interp, const char *next);  // next: the word after it, or null
};

constexpr Immediate kImmediate[] = {
    {"-keepouts", 6, true, [](Tcl_Interp *, const char *) { verify_keepouts(verification_database(routerG), nullptr, 0, nullptr); }},
    {"-keepins", 6, true,
     [](Tcl_Interp *, const char *) {
       add_keepins();
       convert_to_contours(nullptr);
     }},
    // "-database -mapped" keeps the connected sets in files.
    {"-data", 5, true,
     [](Tcl_Interp *, const char *next) {
       clean_unconnected(next && word_prefix_nocase(next, "-mapped", 7));
       convert_to_contours(nullptr);
     }},
    {"-contour", 5, true, [](Tcl_Interp *, const char *) { convert_to_contours(nullptr); }},
    {"-instances", 6, true, [](Tcl_Interp *, const char *) { restore_instances(); }},
    {"-prerouting", 5, true,
     [](Tcl_Interp *interp, const char *) {
       add_prerouting_to_database(interp);
       convert_to_contours(nullptr);
     }},
    {"-required", 5, true, [](Tcl_Interp *, const char *) { find_required_pin_areas(); }},
    {"-all", 0, true, [](Tcl_Interp *interp, const char *) { restore_all(interp, false); }},
    {"-all+routing", 6, true, [](Tcl_Interp *interp, const char *) { restore_all(interp, true); }},
    {"-verify", 5, false, [](Tcl_Interp *, const char *) { grBuildVerifyDatabase(0); }},
};

// The words that are remembered.
struct Request {
  bool pins = false, cover = false, nocover = false, unused = false, ignore_keepouts = false;
  int net = 0;
  YINST *inst = nullptr;
  std::string file = std::string(cktNameG ? cktNameG : "") + ".rte";
};

// An instance word: a name, else a decimal index; null after the message.
YINST *instance_word(const char *word) {
  if (YINST *inst = Ystructure_inst_find(word)) return inst;
  char *end = nullptr;
  long i = strtol(word, &end, 10);
  if (end == word || *end || i < 1 || i > numinstsG) {
    Ymessage_print2(YMSG_ERROR, kRestore, "Instance index is out of bounds:%d\n", static_cast<int>(i));
    return nullptr;
  }
  if (!instarrayG[i]) Ymessage_print2(YMSG_ERROR, kRestore, "Could not find instance:%s\n", word);
  return instarrayG[i];
}

// The immediate option the word is, or null.
const Immediate *immediate(const char *word) {
  if (word[0] != '-') return nullptr;
  for (const Immediate &o : kImmediate)
    if (word_prefix_nocase(word, o.option, o.n)) return &o;
  return nullptr;
}

// Reads the remembered word at i (and the word it takes); false after a
// net or instance error.
bool read_word(Tcl_Interp *interp, int argc, const char *argv[], int &i, Request &r) {
  const char *w = argv[i];
  if (w[0] != '-') {
    r.file = w;
  } else if (word_prefix_nocase(w, "-pins", 5)) {
    r.pins = true;
  } else if (word_prefix_nocase(w, "-cover", 0)) {
    r.cover = true;
  } else if (word_prefix_nocase(w, "-nocover", 0)) {
    r.nocover = true;
  } else if (word_prefix_nocase(w, "-unused", 5)) {
    r.unused = true;
  } else if (word_prefix_nocase(w, "-net", 4)) {
    if (i + 1 >= argc)
      Ymessage_print(YMSG_ERROR, kRestore, "No net name supplied to -net commands.\n");
    else if (!(r.net = net_index_word(interp, kRestore, argv[++i])))
      return false;
  } else if (strcmp(w, "-inst") == 0) {
    if (i + 1 >= argc)
      Ymessage_print(YMSG_ERROR, kRestore, "No instance name supplied to -inst command.\n");
    else if (!(r.inst = instance_word(argv[++i])))
      return false;
  } else if (word_prefix_nocase(w, "-ignore_keepouts", 4)) {
    r.ignore_keepouts = true;
  } else {
    r.file = w;
  }
  return true;
}

void restore_covers(bool on, int only) {
  output_cover_pins(on ? 1 : 0);
  for (int net = 1; net <= numnetsG; net++) {
    if ((only && net != only) || !netarrayG[net] || !(rnet(net)->rflags & NET_ROUTE)) continue;
    restore_net_pins(net, 2, nullptr);
    for (YGPIN *g = netarrayG[net]->pins; g; g = g->netnext) {
      rpin(g)->rflags2 &= static_cast<unsigned char>(~RPIN_EQUIV_DONE);
      determine_equivalent_tiles(g);
    }
  }
}

void restore_unused(YINST *only) {
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || (only && inst != only)) continue;
    add_unused_mpins(PLANE_REAL, inst, 1, 0, nullptr, nullptr);
  }
  convert_to_contours(nullptr);
}

}  // namespace

int icrestore_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc > 1 && strcmp(argv[1], "-help") == 0) return restore_help();
  // Words are read from left to right: an option that acts at once ends the
  // command, whatever follows it.
  Request r;
  for (int i = 1; i < argc; i++) {
    if (const Immediate *o = immediate(argv[i])) {
      if (o->busy) tell_user_status(1);
      o->run(interp, i + 1 < argc ? argv[i + 1] : nullptr);
      if (o->busy) tell_user_status(0);
      return TCL_OK;
    }
    if (!read_word(interp, argc, argv, i, r)) return TCL_ERROR;
  }
  if (r.pins) {
    tell_user_status(1);
    restore_marked_net_pins(r.net);
    tell_user_status(0);
  }
  if (r.cover || r.nocover) {
    tell_user_status(1);
    restore_covers(r.cover, r.net);
    tell_user_status(0);
  }
  if (r.unused) {
    tell_user_status(1);
    restore_unused(r.inst);
    tell_user_status(0);
    return TCL_OK;
  }
  if (r.pins || r.cover || r.nocover) return TCL_OK;
  if (r.file.size() > kFileLimit) {
    Ymessage_print2(YMSG_ERROR, kRestore, "The routing file name is longer than %d characters.\n",
                    static_cast<int>(kFileLimit));
    return TCL_ERROR;
  }
  tell_user_status(1);
  Ymessage_print2(YMSG_PLAIN, kRestore, "Restoring routing from %s...\n", r.file.c_str());
  if (r.ignore_keepouts) Ymessage_print(YMSG_PLAIN, nullptr, "Keepouts will be ignored...\n");
  // A file that cannot be read, or read only in part, fails the command.
  const int result = restore_routing(r.file.c_str(), r.ignore_keepouts);
  tell_user_status(0);
  return result == 0 ? TCL_OK : TCL_ERROR;
}
