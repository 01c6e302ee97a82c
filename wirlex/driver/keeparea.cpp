// The keep-area commands icadd_keepin and icadd_keepout: user fences and
// keepouts made, listed, found and deleted.  New areas go into the list
// only; they reach the planes with -updatedb, the routing-plane
// preparation or a restore.
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "keepin.h"
#include "rules.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// Both commands run through the same functions, and each passes one constant of this type. The
// shape filters the shared keepinsG list so that one command leaves the other's areas alone, while
// routine and noun only shape the messages.
struct KeepKind {
  int shape;
  const char *routine;  // the command
  const char *noun;     // in the messages
  const std::vector<const char *> help;
};

const KeepKind kKeepin{KEEPIN_FENCE,
                       "icadd_keepin",
                       "keepin",
                       {
                           "icadd_keepin -layer <integer> x1 y1 x2 y2...\n",
                           "icadd_keepin -layer [layerIndex] x1 y1 x2 y2...\n",
                           "icadd_keepin -layer all x1 y1 x2 y2...\n",
                           "icadd_keepin -updatedb - updates the tile database.\n",
                           "icadd_keepin find {layer x1 y1} - find a specified keepin.\n",
                           "icadd_keepin delete - delete all defined keepins.\n",
                           "icadd_keepin delete {layer x1 y1 x2 y2...} - delete a specified keepin.\n",
                           "icadd_keepin list - list the defined keepins.\n",
                           "This routine adds a keepin to the design.\n",
                       }};
const KeepKind kKeepout{KEEPIN_KEEPOUT,
                        "icadd_keepout",
                        "keepout",
                        {
                            "icadd_keepout list\n",
                            "icadd_keepout -layer <integer> x1 y1 x2 y2...\n",
                            "icadd_keepout -layer [layerIndex] x1 y1 x2 y2...\n",
                            "icadd_keepout -layer all x1 y1 x2 y2...\n",
                            "icadd_keepout inverse [-adjust_pins] -layer [layerIndex] x1 y1 x2 y2...\n",
                            "icadd_keepout inverse [-adjust_pins] -layer all x1 y1 x2 y2...\n",
                            "icadd_keepout extract_wide_wires\n",
                            "icadd_keepout delete - delete all defined keepouts.\n",
                            "icadd_keepout delete {layer x1 y1 x2 y2...} - delete a specified keepout.\n",
                            "icadd_keepout -updatedb\n",
                            "This routine adds a keepout to the design.\n",
                            "The second form of this command updates the tile database.\n",
                        }};

// A layer word: "all" (or 0) is 0, else a layer name or number as its
// routing index; -1 (after the message) for a word that names no layer.
int keep_layer(const KeepKind &kind, const char *word) {
  // The return values 0 and -1 mean different things: 0 stands for all layers and is a valid
  // answer, so callers must test for a negative value and not for zero.
  if (Ystricmp(word, "all") == 0) return 0;
  // A name is tried before a number, so a layer whose name is made of digits is found by that name
  // first. Only then is the word read as a layer number, and a word that is neither stays -1 and
  // is refused below.
  int id = _Yreadpar_layer2id(word, 0);
  if (id == -1) id = Ystr_isa_integer(word) ? atoi(word) : -1;
  if (id < 0 || id > Yreadpar_numlayers()) {
    Ymessage_print2(YMSG_ERROR, kind.routine, "Layer [%s] is invalid or out of bounds\n", word);
    return -1;
  }
  // The id counts the layers of the rules, while areas hold the router's own index, so the id is
  // translated here and must not be stored in an area as it is.
  return id ? router_tech()->layer_index[id] : 0;
}

// The layer and points of an area as the list form shows them.
std::string keep_text(const KEEPIN *k) {
  // Layer 0 is written as "all", the word that keep_layer turns back into 0. The outline's points
  // are numbered from 1 to n, and slot 0 is not a point.
  std::string text = k->layer ? router_layer_name(k->layer) : "all";
  for (int i = 1; i <= k->outline->n; i++) text += " " + user_lengths({k->outline->x[i], k->outline->y[i]});
  if (k->shape == KEEPIN_KEEPOUT && (k->options & KEEPIN_INVERSE)) text += " inverse";
  return text;
}

// Takes one area (or every area of the kind for null) off the planes and
// rebuilds the contours round it.
void unpaint(const KeepKind &kind, KEEPIN *k) {
  // The paint is removed first and the contours come second, because they have to be built from
  // planes that no longer hold the area. The area must still exist here, so callers unpaint before
  // they call remove_keepins.
  add_keepins_op(KEEPIN_OP_REMOVE, k, kind.shape);
  add_keepins_op(KEEPIN_OP_CONTOURS, k, kind.shape);
}

int list_areas(const KeepKind &kind, Tcl_Interp *interp) {
  // Each area is appended as one list element, so a script gets one item per area although its
  // text contains blanks.
  for (const KEEPIN *k = keepinsG; k; k = k->next)
    if (k->shape == kind.shape) Tcl_AppendElement(interp, keep_text(k).c_str());
  return TCL_OK;
}

// With no further word every area of the kind goes; with one word, that word is a Tcl list naming
// a single area. More words are refused before anything is changed.
int delete_areas(const KeepKind &kind, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc > 3) {
    Ymessage_print2(YMSG_ERROR, kind.routine, "Unknown option to delete subcommand.\n");
    return TCL_ERROR;
  }
  if (argc == 2) {
    unpaint(kind, nullptr);
    // The areas are gathered first and removed in a second loop, since remove_keepins changes the
    // list that the first loop walks through its next pointers. Virtual areas are left in the
    // list.
    std::vector<KEEPIN *> gone;
    for (KEEPIN *k = keepinsG; k; k = k->next)
      if (k->shape == kind.shape && !k->is_virtual) gone.push_back(k);
    for (KEEPIN *k : gone) remove_keepins(k);
    return TCL_OK;
  }
  int count;
  const char **words;
  // Tcl_SplitList allocates the word array, which this function then owns. The branches below
  // therefore set a code and run on to Tcl_Free instead of returning early.
  if (Tcl_SplitList(interp, argv[2], &count, &words) != TCL_OK) return TCL_ERROR;
  int code = TCL_OK;
  if (count < 2) {
    Ymessage_print2(YMSG_ERROR, kind.routine, "Not enough argument for the delete command.\n");
    code = TCL_ERROR;
  } else if (KEEPIN *k = keepin_find(count, words, kind.shape, 4)) {
    unpaint(kind, k);
    remove_keepins(k);
  } else {
    // Finding nothing only warns and the code stays TCL_OK, so a script that deletes an absent
    // area carries on.
    Ymessage_print2(YMSG_WARNING, kind.routine, "No matching %s found.\n", kind.noun);
  }
  Tcl_Free(reinterpret_cast<char *>(words));
  return code;
}

// Answers a list of pairs, one for each area of the kind that passes the layer filter: its
// distance from the given point, then its text. It does not pick the nearest one; the caller
// compares the distances.
int find_areas(const KeepKind &kind, Tcl_Interp *interp, const char *list) {
  int count;
  const char **words;
  if (Tcl_SplitList(interp, list, &count, &words) != TCL_OK) return TCL_ERROR;
  int code = TCL_OK, layer = 0;
  double x = 0, y = 0;
  if (count < 3) {
    Ymessage_print2(YMSG_ERROR, kind.routine, "Not enough argument for the find command.\n");
    code = TCL_ERROR;
  } else if ((layer = keep_layer(kind, words[0])) < 0) {
    code = TCL_ERROR;
  } else if ((code = Tcl_GetDouble(interp, words[1], &x)) == TCL_OK) {
    code = Tcl_GetDouble(interp, words[2], &y);
  }
  Tcl_Free(reinterpret_cast<char *>(words));
  if (code != TCL_OK) return code;
  // The point comes in user units and the outlines are stored in internal ones, so it is scaled
  // before keepin_dist; user_lengths turns each distance back for the answer.
  x = Yscale_in(x), y = Yscale_in(y);
  Tcl_DString result;
  Tcl_DStringInit(&result);
  for (KEEPIN *k = keepinsG; k; k = k->next) {
    // A layer of 0, from "all", switches the layer filter off.
    if (k->shape != kind.shape || k->is_virtual || (layer && k->layer != layer)) continue;
    Tcl_DStringStartSublist(&result);
    Tcl_DStringAppendElement(&result, user_lengths({keepin_dist(x, y, k)}).c_str());
    Tcl_DStringAppendElement(&result, keep_text(k).c_str());
    Tcl_DStringEndSublist(&result);
  }
  Tcl_DStringResult(interp, &result);
  return TCL_OK;
}

int keep_area_command(const KeepKind &kind, Tcl_Interp *interp, int argc, const char *argv[]) {
  // Without any argument the word is an empty string, so the comparisons below have something to
  // read and the call ends in add_keep_area, which reports the missing arguments.
  const char *w = argc >= 2 ? argv[1] : "";
  if (argc == 2 && strcmp(w, "-help") == 0) {
    for (const char *line : kind.help) Ymessage_print2(YMSG_ERROR, nullptr, "%s", line);
    return TCL_ERROR;
  }
  if (strcmp(w, "list") == 0) return list_areas(kind, interp);
  if (kind.shape == KEEPIN_KEEPOUT && strncmp(w, "extract", 7) == 0)
    return wide_wire_keepouts(interp, verification_database(routerG), 0, 0);
  if (strcmp(w, "delete") == 0) return delete_areas(kind, interp, argc, argv);
  // The number of words is part of the match: a find with more or fewer than one list falls
  // through to add_keep_area and gets its error message there.
  if (strcmp(w, "find") == 0 && argc == 3) return find_areas(kind, interp, argv[2]);
  // Three letters in any case are enough, so "-UPD" works as well as "-updatedb". The areas are
  // put on the planes before the contours are made from them.
  if (argc == 2 && Ystrnicmp(w, "-updatedb", 3) == 0) {
    add_keepins();
    convert_to_contours(nullptr);
    return TCL_OK;
  }
  return add_keep_area(kind.shape, interp, argc, argv);
}

}  // namespace

int add_keep_area(int shape, Tcl_Interp *interp, int argc, const char *argv[]) {
  const KeepKind &kind = shape == KEEPIN_KEEPOUT ? kKeepout : kKeepin;
  // Seven words are the least that can describe an area: the command, -layer, the layer, and the
  // four coordinates of two points.
  if (argc < 7) {
    Ymessage_print2(YMSG_ERROR, kind.routine, "Not enough arguments:%d\n", argc);
    return TCL_ERROR;
  }
  int options = 0, k = 0, at = 1;
  // On leaving the loop, at is the position of -layer and k the number of option words before it.
  // Any other word ahead of -layer is an error.
  for (; at < argc && Ystricmp(argv[at], "-layer") != 0; at++, k++) {
    if (Ystricmp(argv[at], "inverse") == 0) {
      options |= KEEPIN_INVERSE;
    } else if (Ystrnicmp(argv[at], "-adjust_pins", 5) == 0) {
      options |= KEEPIN_ADJUST_PINS;
    } else {
      Ymessage_print2(YMSG_ERROR, kind.routine, "Unknown option:%s\n", argv[at]);
      return TCL_ERROR;
    }
  }
  // Catches both a missing -layer, where at has reached argc, and a -layer that is the last word
  // and has no layer after it.
  if (at + 1 >= argc) {
    Ymessage_print2(YMSG_ERROR, kind.routine, "Missing -layer option.\n");
    return TCL_ERROR;
  }
  // The 3 stands for the command, -layer and the layer word. For "icadd_keepout inverse -layer 2 0
  // 0 10 10" argc is 8 and k is 1, so n is 4, which makes two points.
  const int n = argc - k - 3;
  if (n % 2) {
    Ymessage_print2(YMSG_ERROR, kind.routine, "%s does not have proper x y pairs:%d\n", kind.noun, n);
    return TCL_ERROR;
  }
  const int points = n / 2;
  // Six coordinates pass the pair test above but make three points, and are refused here.
  if (points % 2) {
    Ymessage_print2(YMSG_ERROR, kind.routine, "%s has odd number of points:%d\n", kind.noun, points);
    return TCL_ERROR;
  }
  // A single point has already failed the odd test, so this catches zero points: four option
  // words, -layer and a layer make argc 7 and n 0.
  if (points < 2) {
    Ymessage_print2(YMSG_ERROR, kind.routine, "%s does not have enough points:%d\n", kind.noun, points);
    return TCL_ERROR;
  }
  const int layer = keep_layer(kind, argv[at + 1]);
  if (layer < 0) return TCL_ERROR;
  // Slot 0 stays unused because the outlines count their points from 1.
  std::vector<double> x(points + 1), y(points + 1);
  for (int p = 1; p <= points; p++) {
    // The first x stands two words after -layer. In the example above at is 2, so point 1 is read
    // from argv[4] and argv[5], and point 2 from argv[6] and argv[7].
    const char *xw = argv[at + 2 * p], *yw = argv[at + 2 * p + 1];
    if (Tcl_GetDouble(interp, xw, &x[p]) != TCL_OK || Tcl_GetDouble(interp, yw, &y[p]) != TCL_OK)
      return TCL_ERROR;
    x[p] = Yscale_in(x[p]), y[p] = Yscale_in(y[p]);
  }
  KEEPIN *area = keepin_add(x.data(), y.data(), points, layer, kind.shape, kind.routine);
  if (!area) return TCL_ERROR;
  // The options are added to the finished area with an or, which keeps whatever bits keepin_add
  // has set.
  area->options |= static_cast<short>(options);
  return TCL_OK;
}

int icadd_keepin_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  return keep_area_command(kKeepin, interp, argc, argv);
}

int icadd_keepout_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  return keep_area_command(kKeepout, interp, argc, argv);
}
