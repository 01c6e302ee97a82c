// The verifier's commands: icverify runs the checks, icreport_errors sets
// their switches; and the text of a shown violation handed to the window.
#include <tcl.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>
#include <utility>
#include <vector>

#include "driver.h"
#include "repair.h"
#include "verify.h"
#include "ymessage.h"

// Runs the design rule checks over the router's tile planes and turns what they find into Tcl
// results, violation texts or nets to reroute. A run sets verify_tilesG to 1, gets its planes from
// verification_database, passes them through the checks and puts the old value back. The checks
// gather either net numbers in a NetSet or violations in a store; drcG is the store kept for
// display, which the notch list reads later. emodeG and report_netG link the two commands:
// icreport_errors changes them and icverify takes its defaults from them.
void verify_drc_database_info(Tcl_Interp *interp, const RouterViolation *v, int index) {
  // With an interpreter the text joins its result; without one it goes to the router's own
  // interpreter, and if that is missing too there is nobody to tell.
  if (!interp && !router_interpG) return;
  std::string text = verify_violation_text(v, index, verify_drc_database_size(drcG));
  Tcl_Obj *word = Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
  if (interp) {
    Tcl_ListObjAppendElement(interp, Tcl_GetObjResult(interp), word);
    return;
  }
  Tcl_Obj *words[2] = {Tcl_NewStringObj("icdrc_text", -1), word};
  // Tcl_EvalObjv needs its words to stay alive during the call, and the script may drop other
  // references to them. New objects start with a count of zero, so the matching decrement below
  // also frees them.
  for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
  Tcl_EvalObjv(router_interpG, 2, words, TCL_EVAL_GLOBAL);
  for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
}

namespace {

constexpr const char *kVerify = "icverify";

// Only the first n characters count, the dash among them, in either case. With n = 4, "-rou" and
// "-ROUTES" both match "-routes", while "-ro" does not because it ends before the fourth
// character.
bool option(const char *word, const char *name, size_t n) { return strncasecmp(word, name, n) == 0; }

int verify_help() {
  static const char *const kLines[] = {
      "Wrong # of args!\n",
      "icverify [-routes] [-keepouts] [-unused_pins] [-net <netId>] [-display] [-bool]\n",
      "The -routes option will return offending net ids.\n",
      "The -keepouts option will return offending net ids.\n",
      "The -unused_pins option will search for shorted unused pins.\n",
      "The -display option will create objects for display.\n",
      "The -bool option returns a Boolean status code.\n",
      "icverify notchlist\n",
      "  will output database entries with notchfilling errors\n",
      "icverify clean\n",
      "  will clean the verification database if it exists\n"};
  // The command name goes with the first line only, found by comparing pointers; the lines after
  // it are printed without a name.
  for (const char *line : kLines) Ymessage_print(YMSG_ERROR, line == kLines[0] ? kVerify : nullptr, line);
  return TCL_ERROR;
}

// The member defaults are read from the global modes when the object is made, so each run needs a
// fresh one to see the latest icreport_errors settings. Options then change this copy alone and
// leave the globals as they were.
struct VerifyOptions {
  bool routes = false, keepouts = false, unused = false, bool_answer = false, quiet = false, display = false;
  bool intraspace = emodeG & EMODE_INTRASPACE, enclosed = emodeG & EMODE_MINENCLOSED, grid = emodeG & EMODE_OFFGRID;
  bool ignore_feeds = umodeG & UMODE_CONTRACT_FEEDS;
  // 0 means all nets, which is what "icreport_errors allnets" stores.
  int net = report_netG;
};

// The options of a run; false after a net error.
bool read_options(Tcl_Interp *interp, int argc, const char *argv[], VerifyOptions &o) {
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    // Words without a leading dash are passed over. Since words are taken in order, the later of
    // an option and its negation wins: "-grid -nogrid" leaves the grid check off.
    if (w[0] != '-') continue;
    if (option(w, "-routes", 4)) o.routes = true;
    else if (option(w, "-noroutes", 6)) o.routes = false;
    else if (option(w, "-keepouts", 4)) o.keepouts = true;
    else if (option(w, "-nokeepouts", 6)) o.keepouts = false;
    else if (option(w, "-unused_pins", 4)) o.unused = true;
    else if (option(w, "-nounused", 6)) o.unused = false;
    else if (option(w, "-ignore_feeds", 4)) o.ignore_feeds = true;
    else if (option(w, "-noignore_feeds", 6)) o.ignore_feeds = false;
    else if (option(w, "-intraspace", 5)) o.intraspace = true;
    else if (option(w, "-nointraspace", 7)) o.intraspace = false;
    else if (option(w, "-minenclosedarea", 5)) o.enclosed = true;
    else if (option(w, "-nominenclosedarea", 7)) o.enclosed = false;
    else if (option(w, "-grid", 4)) o.grid = true;
    else if (option(w, "-nogrid", 6)) o.grid = false;
    else if (option(w, "-bool", 5)) o.bool_answer = true;
    else if (option(w, "-quiet", 5)) o.quiet = true;
    else if (strcasecmp(w, "-net") == 0) {
      if (i + 1 >= argc) {
        Ymessage_print2(YMSG_ERROR, kVerify, "Not enough arguments for the %s -net option.\n", kVerify);
        continue;
      }
      // The increment consumes the net's name, so it is not read again as an option. A net index
      // of 0 means the lookup failed, and the run is given up.
      if (!(o.net = net_index_word(interp, kVerify, argv[++i]))) return false;
    } else if (option(w, "-display", 4)) {
      if (graphicsG)
        o.display = true;
      else
        Ymessage_print(YMSG_WARNING, kVerify, "The -display has no meaning in non-graphical mode.\n");
    }
  }
  return true;
}

// The nets of the intra-net spacing violations of the shown store, once
// each with their layer; before contraction a net counts as its mega net,
// named by the mega net's representative.
void notch_list(Tcl_Interp *interp) {
  // Once nets are contracted they are listed under their own numbers, so the mega net mapping
  // applies only before that and only if there are mega nets.
  const bool mega = !(umodeG & UMODE_CONTRACTED) && nummegaG > 0;
  std::set<std::pair<int, int>> seen;
  // The store's elements count from 1, so the size itself is a valid index.
  for (int i = 1; i <= verify_drc_database_size(drcG); i++) {
    auto *v = static_cast<RouterViolation *>(drcG->violations->elements[i]);
    int net = v->data1 ? static_cast<TILEDATA *>(v->data1)->net : 0;
    // A violation whose first shape carries no tile data has net 0 here and drops out through the
    // range test.
    if (v->code != VIO_INTRASPACE || net < 1 || net > numnetsG) continue;
    const int m = rnet(net)->mega;
    // A net whose mega index is out of range is listed as itself. If nets 5 and 9 share a mega net
    // represented by 5, their violations on one layer both become the pair of 5 and that layer,
    // and the set lets only the first through.
    const int shown = mega && m >= 1 && m <= nummegaG ? mega_netarrayG[m] : net;
    if (!seen.insert({shown, v->rlayer1}).second) continue;
    // Each element is a text of net number and layer name. Tcl_AppendElement quotes the space
    // between them, so a script gets a list of pairs.
    Tcl_AppendElement(interp, (std::to_string(shown) + " " + router_layer_name(v->rlayer1)).c_str());
  }
}

}  // namespace

// Fills every notch as the routing file will have them; kept here, with the
// step that reroutes after filling, so programs that verify need not link the run commands.
int notch_fill_all() {
  // Called for its effect before the fill; the planes it returns are not used here.
  verification_database(routerG);
  return notch_fill(0, 0, -1.0, -1.0, 0, (umodeG & UMODE_CONTRACTED) ? NOTCH_SINGLE_NETS : 0);
}

// Fills the notches, verifies the filled planes and returns the net pairs of the violations found,
// sorted and without repeats. A net of 0 in a pair marks a side that no reroute would move. Unless
// keep_fill is set, the fill serves only for measuring and is taken back before the return.
std::vector<std::pair<int, int>> nets_to_reroute_once_filled(int keep_fill) {
  // The level must be taken before the fill so that the restore at the end covers it. -1 says that
  // none was taken, and leaves 0 as a usable level.
  const int level = keep_fill ? -1 : backtrace_set();
  // The fill's last repair pass checked the planes as they are now for
  // narrow metal, gaps within a net and necks: found clean, those checks
  // are not made again.
  const bool clean = notch_fill_all() != 0;
  // The caller's reporting switch may be off, so it is forced on for the checks and put back after
  // them.
  const int saved = verify_tilesG;
  verify_tilesG = 1;
  YTILEPLANE **planes = verification_database(routerG);
  std::set<std::pair<int, int>> pairs;
  if (numnetsG > 0) {
    // A store of its own, freed below, so drcG is not assigned and the violations on show are not
    // replaced.
    drc_database *store = verify_store_init();
    // Each tile measured over the widest area of its metal, as icverify
    // measures it: the filled notches can make metal wide beside another net.
    verify_spacings(planes, store, nullptr, 0);
    verify_wide_wires(planes, store, nullptr, 0);
    // Metal narrower than its layer's width: a strip that a rip-up left
    // beside what it kept goes when its net is rerouted.
    if (!clean) verify_widths(planes, store, nullptr, 0);
    // Two shapes of one net closer than the spacing where the fill could
    // not close the gap (a diagonal one, or one whose patch would come too
    // close to another net): rerouting the net moves them apart.
    if (!clean) verify_intraspace(planes, store, nullptr, 0);
    verify_diffnet_rules(planes, store, nullptr, 0);
    // The search that allows design errors passes over the same-net rules
    // of vias: the cuts of one net that break them go again as well.
    verify_samenets(planes, store, nullptr, 0);
    // A via whose metal a rip-up took on one side: what is written puts
    // the via's whole metal there, which no check above has seen.
    const int saved_emode = emodeG;
    // verify_vias has to run with the via switch on even if the user turned it off with
    // icreport_errors. The whole mode word is saved, so the user's choice comes back right after
    // the check.
    emodeG |= EMODE_VIA;
    verify_vias(planes, store, nullptr, 0);
    emodeG = saved_emode;
    // A pin stays where it is whatever is rerouted: it counts as net 0,
    // unless the metal measured there holds wiring of its net (a via pad or
    // a filled notch that makes the pin wide), which a reroute of the net moves.
    auto net = [&](void *data, YRECT shape, int layer) {
      auto *d = static_cast<TILEDATA *>(data);
      // Data that is not a pin gives its own net, and a missing tile gives 0. Only pins go on to
      // the search below.
      if (!d || !(d->flags & TD_PIN)) return d ? d->net : 0;
      // The planes are searched for routing layers only; on another layer the pin keeps counting
      // as 0.
      if (layer < 1 || layer > router_tech()->nrouting) return 0;
      // Passing the previous tile back in continues the enumeration, and null starts it. One tile
      // of the pin's net that is neither pin, obstruction nor keep-in is enough to make the net
      // count.
      for (YTILE *t = Ytile_enumerate(planes[layer], &shape, nullptr); t; t = Ytile_enumerate(planes[layer], &shape, t)) {
        auto *e = static_cast<TILEDATA *>(t->data);
        if (e && e->net == d->net && !(e->flags & (TD_PIN | TD_OBS | TD_KEEPIN))) return d->net;
      }
      return 0;
    };
    for (int i = 1; i <= verify_drc_database_size(store); i++) {
      auto *v = static_cast<RouterViolation *>(store->violations->elements[i]);
      // Each side is looked up with its own shape and layer. A pin of net 7 too close to a wire of
      // net 9 gives {0, 9} if the pin stands alone, or {7, 9} if wiring of net 7 lies in the
      // measured shape.
      const int a = net(v->data1, {v->x1, v->y1, v->x2, v->y2}, v->rlayer1), b = net(v->data2, v->shape2, v->rlayer2);
      // A pair of two zeros, such as one pin against another, is dropped, since rerouting could
      // not change it. The order of the sides is kept, so {3, 8} and {8, 3} are separate entries.
      if (a || b) pairs.insert({a, b});
    }
    // The pairs hold plain numbers, so the store can go before they are used.
    verify_drc_database_free(store);
    if (!clean)
      for (const CornerNeck &n : corner_necks(planes, 0)) pairs.insert({0, n.net});
  }
  verify_tilesG = saved;
  // This comes after the last check has read the planes, because the checks must see the filled
  // state.
  if (level >= 0) backtrace_restore(level);
  return {pairs.begin(), pairs.end()};
}

// Runs in one of two ways. With -routes, -keepouts or -unused_pins it returns the offending net
// numbers and leaves drcG alone; otherwise it does the full check, renews drcG and answers with a
// status. The words notchlist and clean count only as the sole argument and return before any
// check starts.
int verify_func(void *, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc > 1 && strcmp(argv[1], "-help") == 0) return verify_help();
  if (argc == 2 && strcmp(argv[1], "notchlist") == 0) {
    notch_list(interp);
    return TCL_OK;
  }
  if (argc == 2 && strcmp(argv[1], "clean") == 0) {
    drc_database_clean();
    return TCL_OK;
  }
  tell_user_status(1);
  VerifyOptions o;
  if (!read_options(interp, argc, argv, o)) {
    // Every way out after tell_user_status(1) has to turn the status off again, this early one
    // included.
    tell_user_status(0);
    return TCL_ERROR;
  }
  const int saved = verify_tilesG;
  verify_tilesG = 1;
  YTILEPLANE **planes = verification_database(routerG);
  std::string result;
  // In this branch -intraspace and -minenclosedarea only add nets to a list that one of these
  // three options asked for. The display, grid, -bool and -quiet options are not consulted.
  if (o.routes || o.keepouts || o.unused) {
    NetSet nets;
    if (numnetsG > 0) {
      if (o.routes) verify_routes(planes, &nets, o.net);
      if (o.keepouts) verify_keepouts(planes, nullptr, 1, &nets);
      if (o.unused) verify_unused_pins(planes, nullptr, &nets, o.ignore_feeds);
      if (o.intraspace) verify_intraspace(planes, nullptr, &nets, o.net);
      if (o.enclosed) verify_minenclosedarea(planes, nullptr, &nets, o.net);
    }
    // The numbers are joined by single spaces, so nets 3 and 12 give "3 12", which Tcl reads as a
    // list. Without offenders, or without nets, the result is empty.
    for (int n : nets) result += (result.empty() ? "" : " ") + std::to_string(n);
  } else {
    // The old store goes first, as drcG may be overwritten on the next line. Without -display the
    // store stays null and the checks are used for their return values alone.
    drc_database_clean();
    drc_database *store = o.display ? (drcG = verify_store_init()) : nullptr;
    int errors = verify_bloat(planes, store, o.net);
    if (o.intraspace && verify_intraspace(planes, store, nullptr, o.net)) errors = 1;
    if (o.grid && verify_grid(planes, store, 0, o.net)) errors = 1;
    // Reduction thins out what is stored for display. It comes after errors is settled, so it does
    // not change the status returned.
    if ((emodeG & EMODE_REDUCTION) && store) reduce_errors(store);
    // A run without errors leaves no empty store behind.
    if (!errors) drc_database_clean();
    // -bool is tested before -quiet, so giving both still returns 1 or 0; -quiet alone leaves the
    // result empty.
    if (o.bool_answer)
      result = errors ? "1" : "0";
    else if (!o.quiet)
      result = errors ? "ERROR:design rule violations were detected." : "No design rule violations were detected.";
  }
  verify_tilesG = saved;
  tell_user_status(0);
  // TCL_VOLATILE makes Tcl copy the text, which is needed because result is destroyed on return.
  Tcl_SetResult(interp, const_cast<char *>(result.c_str()), TCL_VOLATILE);
  return TCL_OK;
}

namespace {

// Ties a word of icreport_errors to its bit in emodeG. any_case has an effect only where n is not
// 0, as a whole word is compared with its case.
struct Switch {
  const char *word;
  size_t n;  // characters compared; 0: the whole word
  bool any_case;
  int bit;
};

// The compared beginnings all differ, so the order of entries does not matter. A new entry must
// keep it so by comparing enough characters: wide and width need four, interlayer and intraspace
// five.
constexpr Switch kSwitches[] = {
    {"antenna", 3, false, EMODE_ANTENNA},     {"bloat", 3, false, EMODE_BLOAT},
    {"cut", 3, false, EMODE_CUTSIZE},         {"diffnet", 4, false, EMODE_DIFFNET},
    {"edge", 4, false, EMODE_EDGE},           {"forbidden", 4, false, EMODE_FORBIDDEN},
    {"global", 3, true, EMODE_GLOBAL},        {"pin", 3, true, EMODE_PIN_ERRORS},
    {"interlayer", 5, false, EMODE_INTERLAYER}, {"intraspace", 5, false, EMODE_INTRASPACE},
    {"keepout", 5, false, EMODE_KEEPOUT},     {"minarea", 5, false, EMODE_MINAREA},
    {"minenclosedarea", 5, false, EMODE_MINENCLOSED}, {"minjog", 5, false, EMODE_MINJOG},
    {"offgrid", 5, false, EMODE_OFFGRID},     {"reduce", 3, false, EMODE_REDUCTION},
    {"samenet", 3, false, EMODE_SAMENET},     {"short", 3, false, EMODE_SHORTS},
    {"spacing", 3, false, EMODE_SPACING},     {"via", 0, false, EMODE_VIA},
    {"wide", 4, false, EMODE_WIDE},           {"width", 4, false, EMODE_WIDTH},
    {"wsamenet", 4, false, EMODE_WSAMENET},   {"unused", 3, false, EMODE_UNUSED},
    {"euclidean", 3, true, EMODE_EUCLIDEAN_CHECK},
};

// Returns a pointer into the static table, or null if nothing matches. "widths" finds width
// through its first four letters, "wid" finds nothing, and "vias" fails because via must match
// whole.
const Switch *find_switch(const char *word) {
  for (const Switch &s : kSwitches) {
    if (s.n == 0 ? strcmp(word, s.word) == 0
                 : (s.any_case ? strncasecmp(word, s.word, s.n) : strncmp(word, s.word, s.n)) == 0)
      return &s;
  }
  return nullptr;
}

constexpr const char *kReport = "icreport_errors";

int report_help() {
  static const char *const kLines[] = {
      "Wrong # of args!\n",
      "icreport_errors allnets\n",
      "   Restore the reporting mechanism to report all net errors.\n",
      "icreport_errors {on|off}\n",
      "   When reporting is off, error messages are minmized\n",
      "icreport_errors antenna\n",
      "   Returns whether antenna errors are reported.\n",
      "icreport_errors antenna {on|off} [cumulate]\n",
      "   Set/resets antenna error reporting.\n",
      "   Default: disabled.\n",
      "   If cumulate is specified antenna method is cumulate.\n",
      "   Otherwise, it is layers only method.\n",
      "icreport_errors bloat\n",
      "   Returns whether bloating errors are reported.\n",
      "icreport_errors bloat {on|off}\n",
      "   Set/resets bloating error reporting.\n",
      "   Default: enabled.\n",
      "icreport_errors euclideanchecking\n",
      "   Returns whether space checking is euclidean (true) or manhattan (false).\n",
      "icreport_errors euclideanchecking {on|off}\n",
      "   Sets space checking to either manhattan or euclidean norm.\n",
      "icreport_errors cutsize\n",
      "   Returns whether cutsize errors are reported.\n",
      "icreport_errors cutsize {on|off}\n",
      "   Set/resets cutsize error reporting.\n",
      "   Default: enabled.\n",
      "icreport_errors edge\n",
      "   Returns whether edge spacing errors are reported.\n",
      "icreport_errors edge {on|off}\n",
      "   Set/resets edge spacing error reporting.\n",
      "   Default: enabled.\n",
      "icreport_errors global {on|off}\n",
      "   Set/resets error reporting involving global nets.\n",
      "   Default: enabled.\n",
      "icreport_errors interlayer\n",
      "   Returns whether interlayer spacing errors are reported.\n",
      "icreport_errors interlayer {on|off}\n",
      "   Set/resets interlayer spacing error reporting.\n",
      "   Default: enabled.\n",
      "icreport_errors intraspacing\n",
      "   Returns whether same net intra spacing errors are reported.\n",
      "icreport_errors intraspacing {on|off}\n",
      "   Set/resets samenet intra spacing error reporting.\n",
      "   Default: disabled.\n",
      "icreport_errors keepout\n",
      "   Returns whether keepout errors are reported.\n",
      "icreport_errors keepout {on|off}\n",
      "   Reports keepout errors if enabled.\n",
      "   Default: enabled.\n",
      "icreport_errors minarea\n",
      "   Returns whether minimum area errors are reported.\n",
      "icreport_errors minarea {on|off}\n",
      "   Reports minimum area errors if enabled.\n",
      "   Default: enabled.\n",
      "icreport_errors minjog\n",
      "   Returns whether minimum jog errors are reported.\n",
      "icreport_errors minjog {on|off}\n",
      "   Reports minimum jog errors if enabled.\n",
      "   Default: enabled.\n",
      "icreport_errors net\n",
      "   Returns the single net to be reported.  It returns\n",
      "   0 if all net errors are to be reported.\n",
      "icreport_errors net <netName>\n",
      "   Reports errors of a single net. All other errors are ignored.\n",
      "icreport_errors offgrid\n",
      "   Returns whether offgrid errors are reported.\n",
      "icreport_errors offgrid {on|off}\n",
      "   Reports data which is off specified grid.\n",
      "   Default: disabled.\n",
      "icreport_errors pin_errors\n",
      "   Returns whether pin errors are reported.\n",
      "icreport_errors pin_errors {on|off}\n",
      "   Reports pin to pin errors in input if enabled.\n",
      "   Default: enabled.\n",
      "icreport_errors reduction\n",
      "   Returns whether redundanct errors are removed.\n",
      "icreport_errors reduction {on|off}\n",
      "   Redundant error algorithm is invoked if enabled.\n",
      "   Default: disabled.\n",
      "icreport_errors samenet\n",
      "   Returns whether samenet errors are reported.\n",
      "icreport_errors samenet {on|off}\n",
      "   Reports samenet errors if enabled.\n",
      "   Default: enabled.\n",
      "icreport_errors shorts\n",
      "   Returns whether pin shorts are reported.\n",
      "icreport_errors shorts {on|off}\n",
      "   Reports pin short errors if enabled.\n",
      "   Default: enabled.\n",
      "icreport_errors spacing\n",
      "   Returns whether spacing errors are reported.\n",
      "icreport_errors spacing {on|off}\n",
      "   Reports spacing errors if enabled.\n",
      "   Default: enabled.\n",
      "icreport_errors state\n",
      "   Returns the current reporting state.\n",
      "icreport_errors unused\n",
      "   Returns whether unused pin errors are reported.\n",
      "icreport_errors unused {on|off}\n",
      "   Set/resets unused pin error reporting.\n",
      "   Default: enabled.\n",
      "icreport_errors via\n",
      "   Returns whether via errors are reported.\n",
      "icreport_errors via {on|off}\n",
      "   Set/resets via error reporting.\n",
      "   Default: enabled.\n",
      "icreport_errors wide\n",
      "   Returns whether wide wire spacing errors are reported.\n",
      "icreport_errors wide {on|off}\n",
      "   Set/resets wide wire spacing error reporting.\n",
      "   Default: enabled.\n",
      "icreport_errors wsamenet {on|off}\n",
      "   Set/resets wide wire samenet spacing error reporting.\n",
      "   Default: disabled.\n",
      "icreport_errors width\n",
      "   Returns whether width errors are reported.\n",
      "icreport_errors width {on|off}\n",
      "   Set/resets width error reporting.\n",
      "   Default: enabled.\n",
  };
  for (const char *line : kLines) Ymessage_print(YMSG_ERROR, line == kLines[0] ? kReport : nullptr, line);
  return TCL_ERROR;
}

void answer(Tcl_Interp *interp, int value) { Tcl_SetObjResult(interp, Tcl_NewIntObj(value)); }

}  // namespace

// Tries its forms from the most general to the single switch: no argument, help, a lone "all" or
// boolean, net, then the table. Forms that set a value also return it, except for "all", which
// just clears the net filter.
int icreport_errors_func(void *, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc == 1) {
    answer(interp, verify_tilesG);
    return TCL_OK;
  }
  if (strcmp(argv[1], "-help") == 0) return report_help();
  if (argc == 2) {
    if (strncasecmp(argv[1], "all", 3) == 0) {
      report_netG = 0;
      return TCL_OK;
    }
    int on = 0;
    // Any other lone word is first tried as a boolean for the overall switch. A switch name such
    // as "spacing" fails here and leaves an error message in the interpreter, which is why the
    // result is reset before going on.
    if (Tcl_GetBoolean(interp, argv[1], &on) == TCL_OK) {
      answer(interp, verify_tilesG = on);
      return TCL_OK;
    }
    Tcl_ResetResult(interp);
  }
  if (strcmp(argv[1], "net") == 0) {
    if (argc > 2) {
      int net = net_index_word(interp, kReport, argv[2]);
      // The name is resolved into a local first, so an unknown net leaves report_netG unchanged.
      if (!net) return TCL_ERROR;
      report_netG = net;
    }
    answer(interp, report_netG);
    return TCL_OK;
  }
  const Switch *s = find_switch(argv[1]);
  if (!s) {
    Ymessage_print2(YMSG_ERROR, kReport, "Unknown option to %s command: %s\n", kReport, argv[1]);
    return TCL_ERROR;
  }
  if (argc > 2) {
    int on = 0;
    // A value that is not a boolean returns before emodeG is touched, with Tcl's own message as
    // the result.
    if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
    // Only the bit of this switch changes; the others in the shared word keep their state.
    emodeG = on ? emodeG | s->bit : emodeG & ~s->bit;
  }
  // The comparison turns the masked bit into 1 or 0; without it a script would get the bit's own
  // value.
  answer(interp, (emodeG & s->bit) != 0);
  return TCL_OK;
}
