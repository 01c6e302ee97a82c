// Library prerouting and the pin switches: icpreroute_lib steers the pin
// assignment of one cell (its pin order or fixed pin positions, a grid,
// forbidden layers) and runs it; icroute_undersize_pins,
// icfix_undersize_pins and icvirtual_pin_assign switch how pins are taken.
#include <cmath>
#include <cstring>
#include <vector>

#include "driver.h"
#include "pins.h"
#include "structure.h"
#include "ymessage.h"
#include "yscale.h"
#include "ytrans.h"

namespace {

// Turns the words of four Tcl commands into mode bits and technology settings and, for
// icpreroute_lib, then runs the pin assignment. That command clears switches left by the previous
// run, reads its words one by one into the globals and a local Words record, sets the grid once
// all words are read, and only then calls virtual_pin_assignment. The other three mainly flip a
// bit of rmodeG and answer its state as 1 or 0. An error part way keeps what earlier words had
// set, so changes to the globals outlive a failed command.
constexpr const char *kPrerouteLib = "icpreroute_lib";

int preroute_lib_usage() {
  return print_wrapped_help(
      kPrerouteLib, 3, 3,
      {"Wrong # of args!",
       "icpreroute_lib <instance> [-grid <float>] [-offset <float>] [-enumerate] [-feeds] [-exit_on_fail] "
       "[-pin_align <layer>] [-max_area]",
       "icpreroute_lib <instance> -pin_order <pin_list> [-grid <float>] [-offset <float>] [-forbidden_layers "
       "{layerList}] [-ycenter <float>] [-pin_align <layer>] [-max_area] [-nominjog] [-targetpins]",
       "  where <pin_list> consists of an ordered list of pin names",
       "icpreroute_lib <instance> -exact_pin_order <exact_pin_list>",
       "  where <exact_pin_list> consists of a list of pin position pairs",
       "In the first form of the command, the route will determine the pin order whereas in the second form of the "
       "command, the user can supply the order. In the third form of the command, the user specified the order and "
       "the position of the pin and the optional vertical layer.  If not specified, the layer will be the first "
       "vertical layer.",
       "The optional -grid and -offset options set the grid the pins are placed on.  If grid is specified but -offset "
       "is not specified, the offset will be set to half the grid.",
       "The optional -enumerate option performs exhaustive search.",
       "The optional -feeds adds feedthrus at open grid positions. It may only be used with the enumerate option.",
       "The optional -exit_on_fail causes wirlex to exit on a failure to route.",
       "The optional -forbidden_layers prevents routing on the given layer.",
       "The optional -max_area option allows complex keepouts to be explored.",
       "The optional -pin_align option tries to align the center of the routed pins to any pins on the given layer "
       "around the pin.",
       "The optional -ycenter allows the center of the cell to be redefined to the specified position.",
       "For example:", "icpreroute_lib AOI23 -pin_order {A1 A2 B1 B2 B3 ZN}",
       "icpreroute_lib INV1 -exact_pin_order {{A1 0.4 METAL2} {Z 0.8}"});
}

// The options in the order they are tried, each by its leading characters.
enum Option {
  // The value of an option is its row in kOptions, so both lists must keep the same order. kNone
  // stays last: its value, 14, equals the number of rows and so never names one.
  kPinOrder, kExactOrder, kGrid, kOffset, kForbidden, kFeeds, kEnumerate, kForce, kPinAlign, kExitOnFail,
  kMaxArea, kNoMinJog, kTargetPins, kYCenter, kNone
};
constexpr struct {
  const char *word;
  // How many leading characters tell the word from the others. -force and -forbidden_layers share
  // the four of "-for", so both need 5; -exact_pin_order and -exit_on_fail already part at the
  // fourth.
  size_t n;
  const char *missing;  // the message of a missing value; null for a switch
} kOptions[] = {
    {"-pin_order", 6, "Missing argument to -pin_order.\n"},
    {"-exact_pin_order", 4, "Missing argument to -exact_pin_order.\n"},
    {"-grid", 5, "Missing argument to -grid.\n"},
    {"-offset", 5, "Missing argument to -offset.\n"},
    {"-forbidden_layers", 5, "Missing argument to -forbidden_layer.\n"},
    {"-feeds", 5, nullptr},
    {"-enumerate", 5, nullptr},
    {"-force", 5, nullptr},
    // The message names the option by its old name.
    {"-pin_align", 6, "Missing argument to -via_align.\n"},
    {"-exit_on_fail", 5, nullptr},
    {"-max_area", 4, nullptr},
    {"-nominjog", 5, nullptr},
    {"-targetpins", 5, nullptr},
    {"-ycenter", 5, "Missing argument to -ycenter.\n"},
};

Option option_of(const char *word) {
  // The first row that matches wins, and its row number is cast straight to the enum value.
  for (size_t i = 0; i < std::size(kOptions); i++)
    if (word_prefix(word, kOptions[i].word, kOptions[i].n)) return static_cast<Option>(i);
  return kNone;
}

// A length in user units as internal units; false after Tcl's error.
bool length_word(Tcl_Interp *interp, const char *word, double *v) {
  if (Tcl_GetDouble(interp, word, v) != TCL_OK) return false;
  *v = Yscale_in(*v);
  return true;
}

// The same unrounded: the grid is cut to whole units towards zero later.
bool grid_word(Tcl_Interp *interp, const char *word, double *v) {
  // With 1000 internal units to the user unit, 0.0076 becomes 7.6 here, and set_user_grid later
  // cuts it to 7; rounding at this point would have made it 8.
  if (Tcl_GetDouble(interp, word, v) != TCL_OK) return false;
  *v *= Yscale_in(1.0);
  return true;
}

// A layer word's layer id within 1..number of layers, else 0 after the
// message.
int bounded_layer(const char *word) {
  // This id counts the layers of the technology. Callers that need a routing layer still have to
  // map it through layer_index.
  const int id = layer_word_id(word), n = router_tech()->nlayers;
  if (id >= 1 && id <= n) return id;
  Ymessage_print2(YMSG_ERROR, kPrerouteLib, "layer [%s] is invalid or out of bounds #layers:%d\n", word, n);
  return 0;
}

// The words of a Tcl list; false after Tcl's error.
bool list_words(Tcl_Interp *interp, const char *list, std::vector<const char *> *words, const char ***block) {
  int count = 0;
  // Tcl_SplitList puts the pointers and the strings in one allocation, so the words are valid only
  // until the caller's ListBlock frees it.
  if (Tcl_SplitList(interp, list, &count, block) != TCL_OK) return false;
  words->assign(*block, *block + count);
  return true;
}

// Owns the block from Tcl_SplitList and frees it on each way out of the scope. It starts out null,
// so a failed split leaves nothing to free.
struct ListBlock {
  const char **words = nullptr;
  ~ListBlock() {
    if (words) Tcl_Free(reinterpret_cast<char *>(words));
  }
};

int pin_order_words(Tcl_Interp *interp, const char *list) {
  ListBlock block;
  std::vector<const char *> names;
  if (!list_words(interp, list, &names, &block.words)) return TCL_ERROR;
  // A nonzero answer means the order was refused, which ends the whole command.
  if (preroute_pin_order(names.data(), static_cast<int>(names.size()))) {
    Ymessage_print(YMSG_ERROR, kPrerouteLib, "ERROR in specified pin order\n");
    return TCL_ERROR;
  }
  return TCL_OK;
}

// Each entry: pin name, x, optionally a layer and a y, in user units.
int exact_order_words(Tcl_Interp *interp, const char *list) {
  ListBlock block;
  std::vector<const char *> entries;
  if (!list_words(interp, list, &entries, &block.words)) return TCL_ERROR;
  // Fewer entries than nets is an error, while more are let through.
  if (static_cast<int>(entries.size()) < numnetsG) {
    Ymessage_print2(YMSG_ERROR, kPrerouteLib, "Wrong number of pins:%d versus nets:%d\n",
                    static_cast<int>(entries.size()), numnetsG);
    return TCL_ERROR;
  }
  RouterTech *t = router_tech();
  // Entries take effect as they are read: if the third is bad, the positions of the first two have
  // already been handed over.
  for (const char *entry : entries) {
    ListBlock inner;
    std::vector<const char *> e;
    if (!list_words(interp, entry, &e, &inner.words)) return TCL_ERROR;
    if (e.size() < 2) {
      Ymessage_print(YMSG_ERROR, kPrerouteLib, "No enough arguments to exact pin order.\n");
      return TCL_ERROR;
    }
    // The default is the first vertical layer; vertical_layers counts from 1, and 0 stands in when
    // the technology has none. From {{A1 0.4 METAL2} {Z 0.8}}, Z gets this default and A1 the
    // index of METAL2.
    int layer = t->nvertical >= 1 ? t->vertical_layers[1] : 0;
    if (e.size() >= 3) {
      const int id = layer_word_id(e[2]);
      if (id < 1 || id > t->nlayers) {
        Ymessage_print2(YMSG_ERROR, kPrerouteLib, "Layer [%s] is invalid or out of bounds ->%d\n", e[2], id);
        return TCL_ERROR;
      }
      // The pin position wants the layer's index, not the id that was just checked against the
      // number of layers.
      layer = t->layer_index[id];
    }
    double x = 0, y = 0;
    if (!length_word(interp, e[1], &x) || (e.size() >= 4 && !length_word(interp, e[3], &y))) return TCL_ERROR;
    // The last argument tells whether y was really given, since a y of 0 could be either a
    // position or the untouched default.
    if (preroute_exact_order(e[0], x, y, layer, e.size() >= 4)) {
      Ymessage_print2(YMSG_ERROR, kPrerouteLib, "Could not find pin:%s\n", e[0]);
      return TCL_ERROR;
    }
  }
  // Exact positions cancel an alignment layer, so a -pin_align before this option is dropped and
  // one after it still counts.
  preroute_align_layerG = 0;
  return TCL_OK;
}

// The state the words build up.
struct Words {
  YINST *inst = nullptr;
  // Separate flags are needed because 0 is a valid offset and so cannot mean "not given".
  bool grid_given = false, offset_given = false;
  double grid = 0, offset = 0;
};

// Reads the word at i (and its value); TCL_ERROR ends the command with what
// was set so far kept.
int read_word(Tcl_Interp *interp, int argc, const char *argv[], int &i, Words &w) {
  const char *word = argv[i];
  const Option o = option_of(word);
  if (o == kNone) {
    // The first word that names an instance is taken. Until one is found, each further plain word
    // is tried as well; after that, a plain word is reported but does not stop the command.
    if (!w.inst) w.inst = Ystructure_inst_find(word);
    else Ymessage_print2(YMSG_ERROR, kPrerouteLib, "Unknown argument:%s\n", word);
    return TCL_OK;
  }
  const char *value = nullptr;
  // A null message marks a switch without a value; for the other options the next word is taken as
  // the value, whatever it looks like.
  if (kOptions[o].missing) {
    if (i + 1 >= argc) {
      Ymessage_print(YMSG_ERROR, kPrerouteLib, kOptions[o].missing);
      return TCL_ERROR;
    }
    // i is the caller's loop counter, so stepping it here keeps the value from being read again as
    // an option or an instance.
    value = argv[++i];
  }
  RouterTech *t = router_tech();
  switch (o) {
    case kPinOrder: return pin_order_words(interp, value);
    case kExactOrder: return exact_order_words(interp, value);
    case kGrid: {
      double g = 0;
      if (!grid_word(interp, value, &g)) return TCL_ERROR;
      // A zero or negative grid only draws a warning, and the run goes on with an earlier -grid of
      // the same command, if there was one.
      if (g > 0) {
        w.grid = g, w.grid_given = true;
      } else {
        Ymessage_print2(YMSG_WARNING, kPrerouteLib, "Grid must be a positive number not:%s. Ignored.\n", value);
      }
      return TCL_OK;
    }
    case kOffset:
      // Any sign is accepted. The offset has no effect without -grid, as set_user_grid runs only
      // when a grid was given.
      if (!grid_word(interp, value, &w.offset)) return TCL_ERROR;
      w.offset_given = true;
      return TCL_OK;
    case kForbidden: {
      ListBlock block;
      std::vector<const char *> layers;
      if (!list_words(interp, value, &layers, &block.words)) return TCL_ERROR;
      for (const char *l : layers) {
        const int id = bounded_layer(l);
        if (!id) return TCL_ERROR;
        const int index = t->layer_index[id];
        // Layers outside the routing range have no direction to take away, so they are passed over
        // without a message.
        if (index < 1 || index > t->nrouting) continue;
        // Both marks go into the shared technology tables, not into a setting of this run. Layers
        // listed before an invalid one are already marked when the command fails.
        t->direction[index] = 0;
        t->forbidden[index] = 1;
      }
      return TCL_OK;
    }
    case kFeeds: rmodeG |= RMODE_FEEDS; return TCL_OK;
    case kEnumerate: rmodeG = static_cast<int>(static_cast<unsigned>(rmodeG) | RMODE_ENUMERATE_PINS); return TCL_OK;
    case kForce: umodeG |= UMODE_FORCE_CENTRE; return TCL_OK;
    case kPinAlign: {
      const int id = bounded_layer(value);
      if (!id) return TCL_ERROR;
      // Stored as an index, where 0 means no alignment; reset_preroute_switches and the exact
      // order both write that 0.
      preroute_align_layerG = t->layer_index[id];
      return TCL_OK;
    }
    case kExitOnFail: umodeG |= UMODE_EXIT_ON_FAIL; return TCL_OK;
    case kMaxArea: vmodeG |= VMODE_MAX_AREA; return TCL_OK;
    case kNoMinJog: vmodeG &= ~VMODE_MIN_JOG; return TCL_OK;
    case kTargetPins: umodeG = static_cast<int>(static_cast<unsigned>(umodeG) | UMODE_TARGET_PINS); return TCL_OK;
    case kYCenter:
      // The value counts together with VMODE_YCENTER. The reset clears only that bit, so the old
      // number stays behind it.
      if (!length_word(interp, value, &preroute_ycenterG)) return TCL_ERROR;
      vmodeG |= VMODE_YCENTER;
      return TCL_OK;
    case kNone: break;
  }
  return TCL_OK;
}

// The switches of the last run are cleared; the forbidden layers and the
// minimum-jog switch stay.
void reset_preroute_switches() {
  // Clearing RMODE_USER_GRID keeps a run without -grid from taking over the grid of the run
  // before.
  rmodeG = static_cast<int>(static_cast<unsigned>(rmodeG) & ~(RMODE_ENUMERATE_PINS | RMODE_USER_GRID | RMODE_FEEDS));
  umodeG &= ~(UMODE_EXIT_ON_FAIL | UMODE_FORCE_CENTRE);
  vmodeG &= ~(VMODE_MAX_AREA | VMODE_YCENTER);
  preroute_align_layerG = 0;
}

void set_user_grid(double grid, bool offset_given, double offset) {
  // The grid is cut first, so the default offset is half of the whole-unit grid: 7.6 becomes 7
  // with an offset of 3.5, not 3.8. An offset given by the user keeps its fraction.
  grid = std::trunc(Yscale_remove_epsilon(grid));
  offset = offset_given ? Yscale_remove_epsilon(offset) : grid * 0.5;
  _Ygrid_setx(&Ygrid0G, grid, offset);
  rmodeG |= RMODE_USER_GRID;
  char g[64], o[64];
  Ymessage_print3(YMSG_IMMEDIATE, kPrerouteLib, "Grid set to %s offset:%s\n", Yscale_out_string(g, grid, 0),
                  Yscale_out_string(o, offset, 0));
}

// A switch's on/off word, when there is exactly one: its Tcl boolean.
int switch_word(Tcl_Interp *interp, int argc, const char *argv[], int bit) {
  // With no word, or with more than one, the bit stays as it is and the callers just report the
  // present state.
  if (argc != 2) return TCL_OK;
  int on = 0;
  if (Tcl_GetBoolean(interp, argv[1], &on) != TCL_OK) return TCL_ERROR;
  rmodeG = on ? (rmodeG | bit) : (rmodeG & ~bit);
  return TCL_OK;
}

int answer_switch(Tcl_Interp *interp, bool on) {
  // TCL_STATIC makes Tcl keep the pointer without copying or freeing it, which suits string
  // literals as they live as long as the program.
  Tcl_SetResult(interp, const_cast<char *>(on ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

}  // namespace

int icpreroute_lib_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) return preroute_lib_usage();
  // Comes after the help check, so asking for help changes no setting, and before the words are
  // read, since it would wipe out what they set.
  reset_preroute_switches();
  Words w;
  for (int i = 1; i < argc; i++)
    if (read_word(interp, argc, argv, i, w) != TCL_OK) return TCL_ERROR;
  // Waiting until all words are read lets -offset stand before or after -grid.
  if (w.grid_given) set_user_grid(w.grid, w.offset_given, w.offset);
  if (!w.inst) {
    Ymessage_print2(YMSG_WARNING, kPrerouteLib, "Could not find instance:%s for prerouting.\n", argv[1]);
    return TCL_ERROR;
  }
  RouterTech *t = router_tech();
  const int vertical = t->nvertical;
  // The assignment sees at most one vertical layer. The cap is set after the last early return, so
  // no error path can leave the technology with the reduced count.
  t->nvertical = std::min(vertical, 1);
  rmodeG |= RMODE_MODEL_PREROUTE | RMODE_VIRTUAL_CHANNEL;
  // Prerouting needs the assignment on, so it overrides an earlier "icvirtual_pin_assign off", and
  // nothing here switches that back afterwards.
  rmodeG &= ~RMODE_ASSIGNMENT_OFF;
  virtual_pin_assignment(w.inst);
  t->nvertical = vertical;
  return TCL_OK;
}

// Without an argument this changes nothing and serves as a query; the answer is read back from
// rmodeG after a possible change.
int icroute_undersize_pins_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc > 1 && strcmp(argv[1], "-help") == 0)
    return print_help("icroute_undersize_pins", {"Wrong # of args!\n", "icroute_undersize_pins [on|off]\n",
                                                 "  allows/disallows connectes to undersize pins.\n"});
  if (switch_word(interp, argc, argv, RMODE_ROUTE_UNDERSIZE_PINS) != TCL_OK) return TCL_ERROR;
  const bool on = rmodeG & RMODE_ROUTE_UNDERSIZE_PINS;
  Ymessage_print(YMSG_PLAIN, "icroute_undersize_pins",
                 on ? "Routing to undersize pins is allowed.\n" : "Routing to undersize pins is disallowed.\n");
  return answer_switch(interp, on);
}

// The words "update" and "net" run a width check at once and leave the switch alone. Other
// arguments fall through to the on/off handling, which ignores any count but one.
int icfix_undersize_pins_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  constexpr const char *kFix = "icfix_undersize_pins";
  if (argc > 1 && strcmp(argv[1], "-help") == 0)
    return print_help(kFix, {"Wrong # of args!\n", "icfix_undersize_pins [on|off]\n",
                             "  enable/disable automatic fix of undersize pins.\n", "icfix_undersize_pins update\n",
                             "  perform undersize pin modification.\n", "icfix_undersize_pins net <netName>\n",
                             "  perform undersize pin modification on a given net.\n"});
  if (argc == 2 && strcmp(argv[1], "update") == 0) {
    pin_width_check();
    return TCL_OK;
  }
  if (argc == 3 && strcmp(argv[1], "net") == 0) {
    // The word is tried as a net name first and as a number second, so a net whose name is a
    // number wins over the net with that number.
    int net = tcl_parse_net(interp, argv[2]);
    if (!net) {
      char *end = nullptr;
      const long n = strtol(argv[2], &end, 10);
      // The whole word has to be digits: "12" gives net 12, while "12a" gives 0 and ends in the
      // warning below.
      net = end != argv[2] && !*end ? static_cast<int>(n) : 0;
    }
    // Drops whatever the name lookup left in the result, so a net found by its number does not
    // return a stale message.
    Tcl_ResetResult(interp);
    if (net < 1 || net > numnetsG) {
      Ymessage_print2(YMSG_WARNING, kFix, "Could not find net:%s\n", argv[2]);
      return TCL_ERROR;
    }
    pin_width_net_check(net);
    return TCL_OK;
  }
  if (switch_word(interp, argc, argv, RMODE_FIX_UNDERSIZE_PINS) != TCL_OK) return TCL_ERROR;
  const bool on = rmodeG & RMODE_FIX_UNDERSIZE_PINS;
  Ymessage_print(YMSG_PLAIN, kFix,
                 on ? "Undersized pins will automatically be fixed.\n" : "Undersize pins will not be fixed.\n");
  return answer_switch(interp, on);
}

int icvirtual_pin_assign_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc > 1 && strcmp(argv[1], "-help") == 0)
    return print_help("icvirtual_pin_assign", {"Wrong # of args!\n", "icvirtual_pin_assign [on | off]\n"});
  if (argc == 2) {
    int on = 0;
    if (Tcl_GetBoolean(interp, argv[1], &on) != TCL_OK) return TCL_ERROR;
    // The bit means "off", so it is cleared for on and set for off, and the answer below is
    // inverted to match.
    rmodeG = on ? (rmodeG & ~RMODE_ASSIGNMENT_OFF) : (rmodeG | RMODE_ASSIGNMENT_OFF);
  }
  return answer_switch(interp, !(rmodeG & RMODE_ASSIGNMENT_OFF));
}
