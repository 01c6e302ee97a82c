// Notch filling, the core-processing and wire-extension switches, and the
// orderly end of the program.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver.h"
#include "records.h"
#include "repair.h"
#include "rules.h"
#include "verify.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"
#include "ystructure.h"
#include "ytcllog.h"

namespace {

constexpr const char *kNotch = "icnotchfill";

int notch_usage() {
  Ymessage_print3(YMSG_ERROR, kNotch, "Wrong # of args!\n");
  for (const char *line : {
           "%s all - fills gaps (notches) in all routing layers.\n",
           "%s -except {layerList} - fills gaps (notches) in all routing layers except those in layerlist.\n",
           "%s layer <layerid> - fills gaps (notches) in specified layer.\n",
           "%s layer <layerid> [-amount <notch_amount>] [-net <netName>] - fills gaps (notches) in specified layer "
           "with a specified notch amount.\n",
           "%s layer <layerid> [-net <netname>] [-amount <notch_amount>] - fills gaps (notches) in specified layer "
           "of a specified net with a specified notch amount.\n",
           "%s layer <layerid> [-nopin_notches] - fills gaps between routing but not between two pins\n"})
    Ymessage_print3(YMSG_ERROR, nullptr, line, kNotch);
  return TCL_ERROR;
}

// Handles "-except {layers}" by marking every routing layer for filling and then unmarking the
// listed ones. With four routing layers and a list naming the second, layers 1, 3 and 4 are
// filled. An empty list fills them all.
int notch_except(Tcl_Interp *interp, int argc, const char *argv[], int flags) {
  if (argc != 3) {
    Ymessage_print2(YMSG_ERROR, kNotch, "Incorrect arguments to %s -except command\n", kNotch);
    return TCL_ERROR;
  }
  int count;
  const char **words;
  if (Tcl_SplitList(interp, argv[2], &count, &words) != TCL_OK) return TCL_ERROR;
  RouterTech *t = router_tech();
  std::vector<char> fill(t->nrouting + 1, 1);
  for (int i = 0; i < count; i++) {
    // The whole list is checked before any filling starts, so one bad word leaves the design
    // untouched. The message quotes the word, so the list is freed only after it.
    int id = layer_word_id(words[i]);
    if (id < 1 || id > t->nlayers) {
      Ymessage_print2(YMSG_ERROR, kNotch, "layer [%s] is invalid or out of bounds #layers:%d\n", words[i],
                      t->nlayers);
      Tcl_Free(reinterpret_cast<char *>(words));
      return TCL_ERROR;
    }
    fill[layer_routing_index(id)] = 0;  // slot 0 takes the layers that are no routing layers
  }
  Tcl_Free(reinterpret_cast<char *>(words));
  // Net 0 stands for every net and the amounts of -1.0 for none given, the same defaults
  // notch_layer starts from.
  for (int l = 1; l <= t->nrouting; l++)
    if (fill[l]) notch_fill(0, l, -1.0, -1.0, 0, flags);
  return TCL_OK;
}

// Fills one layer, with options read from the fourth word on. They are applied in order, so of
// -meganet and -nomeganet the last one counts. A bad option returns before anything is filled.
int notch_layer(Tcl_Interp *interp, int argc, const char *argv[], int flags) {
  int id = layer_word_id(argv[2]);
  if (id < 1 || id > Yreadpar_numlayers()) {
    Tcl_AppendResult(interp, "ERROR:layer [", argv[2], "] is invalid or out of bounds #layers:",
                     std::to_string(Yreadpar_numlayers()).c_str(), "\n", nullptr);
    return TCL_ERROR;
  }
  // The user's layer id counts all layers, while the filler wants the position among routing
  // layers; 0 means the layer is not one of them.
  int layer = layer_routing_index(id);
  if (!layer) {
    Ymessage_print2(YMSG_ERROR, kNotch, "cannot notch fill a non-routing layer.\n");
    // Prints an error but returns TCL_OK, so a script stepping through all layers is not stopped
    // by a cut layer.
    return TCL_OK;
  }
  int net = 0;
  double amount = -1.0;
  for (int i = 3; i < argc; i++) {
    const char *w = argv[i];
    if (strcmp(w, "-net") == 0) {
      if (i + 1 >= argc) {
        Ymessage_print2(YMSG_ERROR, kNotch, "No enough arguments to the -net command.\n");
        return TCL_ERROR;
      }
      const char *word = argv[++i];
      // A name is tried first, then a plain number: "12" means net 12 if no net goes by that name.
      // A word that is neither is reported as not found.
      net = tcl_parse_net(interp, word);
      if (!net && !Ystr_isa_integer(word)) {
        Ymessage_print2(YMSG_ERROR, kNotch, "Could not find net:%s\n", word);
        return TCL_ERROR;
      }
      if (!net) net = atoi(word);
      // Also refuses "-net 0", which would otherwise reach the filler as 0 and mean every net.
      if (net < 1 || net > numnetsG) {
        Ymessage_print2(YMSG_ERROR, kNotch, "Net:%d is out of bounds\n", net);
        return TCL_ERROR;
      }
    } else if (strcmp(w, "-meganet") == 0) {
      flags &= ~NOTCH_SINGLE_NETS;
    } else if (strcmp(w, "-nomeganet") == 0) {
      flags |= NOTCH_SINGLE_NETS;
    } else if (strcmp(w, "-amount") == 0) {
      if (i + 1 >= argc) {
        Ymessage_print2(YMSG_ERROR, kNotch, "No enough arguments to the -amount command.\n");
        return TCL_ERROR;
      }
      double value;
      if (Tcl_GetDouble(interp, argv[++i], &value) != TCL_OK) return TCL_ERROR;
      // Converted from user units; without the option the amount stays at -1.0.
      amount = Yscale_in(value);
    } else if (strncmp(w, "-nopin", 6) == 0) {
      flags |= NOTCH_ROUTING_ONLY;
    } else {
      Ymessage_print2(YMSG_ERROR, kNotch, "Unknown argument: %s\n", w);
      return TCL_ERROR;
    }
  }
  // The filler takes mega nets whole: the net by its mega net, where there
  // are mega nets (without them the mega index is 0, every net).
  if (net && nummegaG > 0 && !(umodeG & UMODE_CONTRACTED) && !(flags & NOTCH_SINGLE_NETS))
    net = static_cast<RouterNet *>(netarrayG[net])->mega;
  notch_fill(net, layer, amount, amount, 0, flags);
  return TCL_OK;
}

}  // namespace

// Checks for a bare call first, so argv[1] exists from there on. The verification database is
// brought up before the words are examined, so even a call with a syntax error pays for it.
int icnotchfill_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 1 || (argc == 2 && strcmp(argv[1], "-help") == 0)) return notch_usage();
  // In a contracted netlist nets are filled singly by default. For a single layer, -meganet and
  // -nomeganet can override this.
  int flags = (umodeG & UMODE_CONTRACTED) ? NOTCH_SINGLE_NETS : 0;
  verification_database(routerG);
  // The error texts further down are appended to the result, so anything left there by the
  // preceding step must be cleared first.
  Tcl_ResetResult(interp);
  const char *w = argv[1];
  if (strcmp(w, "all") == 0) {
    notch_fill(0, 0, -1.0, -1.0, 0, flags);
    return TCL_OK;
  }
  if (strcmp(w, "jog") == 0) {
    jog_fill(flags);
    return TCL_OK;
  }
  if (strcmp(w, "-except") == 0) return notch_except(interp, argc, argv, flags);
  // The word count is part of the test because notch_layer reads argv[2] at once; "layer" alone
  // falls through to the syntax error.
  if (Ystrnicmp(w, "lay", 3) == 0 && argc >= 3) return notch_layer(interp, argc, argv, flags);
  Tcl_AppendResult(interp, "ERROR[icnotchfill]:syntax error.\n", nullptr);
  return TCL_ERROR;
}

// Switches core processing and returns its state as 1 or 0. The words are all read before the mode
// changes, so a bad one leaves it alone. The boolean and -noinit may come in either order, and if
// several booleans are given the last one wins.
int iccore_processing_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  constexpr const char *kRoutine = "iccore_processing";
  if (argc >= 2 && strcmp(argv[1], "-help") == 0)
    return print_help(kRoutine, {"Wrong # of args!\n", "iccore_processing [on|off]\n",
                           "Remove pads and I/O when compacting rows\n"});
  if (argc >= 2) {
    bool init = true;
    // Stays at -1 until a boolean is read, which is how a call with only -noinit is caught below.
    int value = -1;
    for (int i = 1; i < argc; i++) {
      if (strcmp(argv[i], "-noinit") == 0) {
        init = false;
        continue;
      }
      if (Tcl_GetBoolean(interp, argv[i], &value) != TCL_OK) return TCL_ERROR;
    }
    if (value < 0) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Boolean not furnished.\n");
      return TCL_ERROR;
    }
    // The setup and update routines run only on a real change, so repeating "on" does not
    // initialize twice. The mode bit is already at its new value when they are called. With
    // -noinit only the bit changes.
    bool on = (umodeG & UMODE_CORE_PROCESSING) != 0;
    if (value && !on) {
      umodeG |= UMODE_CORE_PROCESSING;
      if (init) core_processing_init();
    } else if (!value && on) {
      umodeG &= ~UMODE_CORE_PROCESSING;
      if (init) core_processing_update();
    }
  }
  Tcl_SetResult(interp, const_cast<char *>((umodeG & UMODE_CORE_PROCESSING) ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

int icaggressive_wire_extension_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  constexpr const char *kRoutine = "icaggressive_wire_extension";
  if (argc >= 2 && strcmp(argv[1], "-help") == 0)
    return print_help(kRoutine, {"Wrong # of args!\n", "icaggressive_wire_extension {on|off}\n",
                           "When aggressive wire extension is on, wire extension rules are aggressive.\n"});
  // Only a call with exactly one value changes the mode; other word counts just report it.
  if (argc == 2) {
    int on;
    if (Tcl_GetBoolean(interp, argv[1], &on) != TCL_OK) return TCL_ERROR;
    umodeG = on ? umodeG | UMODE_AGGRESSIVE_EXTENSION : umodeG & ~UMODE_AGGRESSIVE_EXTENSION;
  }
  Tcl_SetResult(interp, const_cast<char *>((umodeG & UMODE_AGGRESSIVE_EXTENSION) ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

// Apart from "-help", any arguments still end the program; an unknown word is ignored.
int icexit_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (argc == 2 && strcmp(argv[1], "-help") == 0)
    return print_help("icexit", {"Help:\n", "icexit : This routine exits the program gracefully.\n"});
  // Clears the bit that edits such as icedit set, so that whatever tests it on the way out sees a
  // design without changes.
  if (argc == 2 && strcmp(argv[1], "-nosave") == 0) umodeG &= ~UMODE_CHANGED;
  Ymessage_flush();
  // The run statistics come before the Tcl log is closed, and Yprogram_exit comes last because
  // nothing after it can be counted on to run.
  print_run_statistics();
  Ytcllog_exit();
  Yprogram_exit(0);
  return TCL_OK;
}
