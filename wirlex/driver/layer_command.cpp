// The layer command: what the rules and the router's technology say of a
// layer (names, numbers, GDS2 numbers, types, widths, spacings, pitches,
// resistance, colours, directions, drawing state, scale and manufacturing
// grid), and the few settings a script may change.  A new direction of a
// routing layer keeps its contour plane in the form the direction needs.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "iclayer_color.h"
#include "pictrel.h"
#include "quaddle.h"
#include "records.h"
#include "rules.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

constexpr const char *kRoutine = "iclayers";

// Can be null, so code that reads a table through it first tests it or holds a non-zero index from
// routing_index_of, which implies that it is there.
RouterTech *T() { return router_tech(); }

int syntax_error(Tcl_Interp *interp) {
  // TCL_STATIC tells Tcl that the text lives for the whole run and must be neither freed nor
  // changed; the cast only satisfies the parameter type.
  Tcl_SetResult(interp, const_cast<char *>("ERROR[iclayers]:syntax error.\n"), TCL_STATIC);
  return TCL_ERROR;
}

// Appends rather than replaces, which is why iclayers_func resets the result before any subcommand
// answers.
void answer(Tcl_Interp *interp, const std::string &text) { Tcl_AppendResult(interp, text.c_str(), nullptr); }

std::string number_text(int n) { return std::to_string(n); }

std::string user_length(double value) {
  char buffer[64];
  return Yscale_out_string(buffer, value, 0);
}

// A layer id in range, else 0 with the message in the result.
int checked_layer(Tcl_Interp *interp, const char *word, int id) {
  // Ids run from 1 to the number of layers, which leaves 0 free as the failure value. The word
  // serves only the message; the id alone decides.
  int layers = Yreadpar_numlayers();
  if (id >= 1 && id <= layers) return id;
  Tcl_SetObjResult(interp,
                   Tcl_ObjPrintf("ERROR:layer [%s] is invalid or out of bounds #layers:%d\n", word, layers));
  return 0;
}

int layer_of(Tcl_Interp *interp, const char *word) { return checked_layer(interp, word, layer_word_id(word)); }

// A layer number; with `routing` a routing index, mapped to its layer id.
int numbered_layer(Tcl_Interp *interp, const char *word, bool routing) {
  // A word that is not an integer becomes 0 and so fails the range check like any other bad
  // number.
  int n = Ystr_isa_integer(word) ? atoi(word) : 0;
  // With three routing layers, index 4 becomes 0 and is reported as out of bounds. Without a
  // router technology there is nothing to map with, and the number is taken as a plain layer id.
  if (routing && T()) n = n >= 1 && n <= T()->nrouting ? T()->layer_id[n] : 0;
  return checked_layer(interp, word, n);
}

const char *layer_name(int id) {
  // A missing name becomes an empty string, so callers can pass it on or append it without a null
  // test.
  const char *name = Yreadpar_id2layer(id);
  return name ? name : "";
}

std::string color_of(int id) { return IClayer_color_name(id); }

// The drawing colours follow the rules only where there is a window.
void refresh_color(int id) {
  if (graphicsG) IClayer_color(id);
}

std::string stipple_of(int id) {
  const char *stipple = Yreadpar_layer_stipple(id);
  if (!stipple || !*stipple) return "none";
  char buffer[4096];
  // The answer is copied into the returned string before the local buffer goes away.
  return ICstipple_path(stipple, buffer);
}

const char *type_name(int type) {
  static const struct {
    const char *name;
    int bit;
  } kTypes[] = {{"METAL", 0x2},  {"POLY", 0x4},     {"BOUNDARY", 0x1000}, {"PDIFF", 0x8},  {"NDIFF", 0x10},
                {"CUT", 0x20},   {"ROUTING", 0x40}, {"BASE", 0x80},       {"NWELL", 0x100}, {"PWELL", 0x200}};
  // The first matching row wins, so the order of the table matters: a type of 0x42 has both the
  // METAL and the ROUTING bit and is answered as METAL.
  for (const auto &t : kTypes)
    if (type & t.bit) return t.name;
  return "";
}

// The direction names of a direction word, as a list.
std::string direction_names(int bits) {
  std::string text = direction_text(bits);
  // The first character of the joined text is a separator and is dropped. No direction at all is
  // answered as "none".
  return text.empty() ? "none" : text.substr(1);
}

// Answers 0 when there is no router technology, and callers read 0 as a layer the router has no
// tables for.
int routing_index_of(int id) { return T() ? layer_routing_index(id) : 0; }

// Answers the first same-net rule of the layer against itself whose
// same-net flag is `samenet`; nothing when there is none.
void samenet_spacing(Tcl_Interp *interp, int index, bool samenet) {
  // The index is tested first: a non-zero one proves that T() is not null, so its table pointer
  // can be read.
  if (!index || !T()->samenet_rules) return;
  for (SpacingRule *r = T()->samenet_rules[index]; r; r = r->next)
    if (r->other == index && (r->samenet != 0) == samenet) {
      answer(interp, user_length(r->values[0]));
      return;
    }
}

// The optional fourth word selects the rule: a word starting with "same" or "stac" asks for a
// same-net table entry, and anything else must be a width. Only a width that matches no wide rule
// falls back to the layer's plain spacing.
int spacing(Tcl_Interp *interp, int argc, const char *argv[], int id) {
  const int index = routing_index_of(id);
  if (argc == 4 && strncmp(argv[3], "same", 4) == 0) {
    samenet_spacing(interp, index, true);
    return TCL_OK;
  }
  if (argc == 4 && strncmp(argv[3], "stac", 4) == 0) {
    samenet_spacing(interp, index, false);
    return TCL_OK;
  }
  if (argc == 4) {
    double width;
    if (Tcl_GetDouble(interp, argv[3], &width) != TCL_OK) return TCL_ERROR;
    // The bounds of the wide rules are in internal units, so the width is scaled before it is
    // compared.
    width = Yscale_in(width);
    for (WideRule *w = index && T()->wide_rules ? T()->wide_rules[index] : nullptr; w; w = w->next)
      if (w->run_length <= 0 && w->low <= width && width <= w->high) {
        answer(interp, user_length(w->spacing));
        return TCL_OK;
      }
  }
  const char *name = layer_name(id);
  double s = _Yreadpar_spacing(name, name, 0);
  // A negative spacing means that the rules give none, and is shown as a dash.
  answer(interp, s < 0 ? "-" : user_length(s));
  return TCL_OK;
}

// With a fourth word it first sets the direction and then, like the plain query, answers the
// direction now in force.
int direction(Tcl_Interp *interp, int argc, const char *argv[], int id) {
  const int index = routing_index_of(id);
  if (argc >= 4) {
    if (!index) {
      // A layer the router does not route on has no direction to change.
      Ymessage_print2(YMSG_ERROR, kRoutine, "cannot change direction of non-routing layer.\n");
      return TCL_ERROR;
    }
    // A reference into the technology's table, so the assignment further down changes the router's
    // own entry.
    int &word = T()->direction[index];
    // A layer with this bit keeps its direction: the request succeeds without a change and leaves
    // the result empty.
    if (word & YDIR_NEVER) return TCL_OK;
    int count;
    const char **words;
    if (Tcl_SplitList(interp, argv[3], &count, &words) != TCL_OK) return TCL_ERROR;
    int bits = 0;
    // Every word is checked before anything is stored, so one unknown word leaves the old
    // direction untouched. Several words are joined into one set of bits, and each way out frees
    // the split list.
    for (int i = 0; i < count; i++) {
      int b = direction_bits(words[i]);
      if (b < 0) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("ERROR:unknown direction:%s", words[i]));
        Tcl_Free(reinterpret_cast<char *>(words));
        return TCL_ERROR;
      }
      bits |= b;
    }
    Tcl_Free(reinterpret_cast<char *>(words));
    // The old value is kept because the next line overwrites it, and the plane update needs both
    // to see whether the form of the plane changes.
    const int old = word;
    word = bits;
    // The four low bits hold the directions proper. When none is set, as after an empty list, the
    // layer is marked as having no direction.
    T()->no_direction[index] = (bits & 0xf) == 0;
    if (bits & YDIR_MINIMAL) T()->wrongway_cost[index] = 100.0;
    update_contour_direction(index, old & 0xf, bits);
  }
  // A layer without a routing index has no entry in the router's table, so its direction is read
  // from the rules.
  int bits = index ? T()->direction[index] : Yreadpar_layer_direction(layer_name(id));
  answer(interp, direction_names(bits));
  return TCL_OK;
}

int manufacturing_grid(Tcl_Interp *interp, int argc, const char *argv[]) {
  // Short of a mode and a value, the call is a query and answers the grid itself.
  if (argc < 4) {
    const char *grid = Yscale_manufacturing_grid(nullptr);
    answer(interp, grid ? grid : "");
    return TCL_OK;
  }
  static const struct {
    const char *word;
    int mode;
  } kModes[] = {{"round", 3}, {"round_up", 1}, {"round_down", 2}};
  // 0 is not a mode in the table, so it marks a word that matched no row.
  int mode = 0;
  for (const auto &m : kModes)
    if (strcmp(argv[2], m.word) == 0) mode = m.mode;
  if (!mode) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown rounding mode to %s manufacturing_grid:%s\n", kRoutine, argv[2]);
    return TCL_ERROR;
  }
  double value;
  if (Tcl_GetDouble(interp, argv[3], &value) != TCL_OK) return TCL_ERROR;
  // The value is rounded in internal units and then turned back: at a scale of 1000, 0.1234 is
  // rounded as 123.4.
  answer(interp, user_length(Yscale_round_to_mgrid(value * Yscale_get(), mode)));
  return TCL_OK;
}

double min_pitch() {
  // Without routing layers the answer is 0.0, and the early return keeps pitch[1] from being read.
  // Routing layers are numbered from 1.
  if (!T() || T()->nrouting < 1) return 0.0;
  double pitch = T()->pitch[1];
  for (int l = 2; l <= T()->nrouting; l++) pitch = std::min(pitch, T()->pitch[l]);
  return pitch;
}

// The subcommands that take a layer word (or name) as their third word.
int layer_subcommand(Tcl_Interp *interp, int argc, const char *argv[], bool *matched) {
  // Through matched it tells the caller whether the word was its own. When matched is true the
  // returned code is final, even for an error; when it is false the code means nothing and the
  // caller tries its other words.
  const char *w = argv[1];
  *matched = true;
  if (strcmp(w, "alias") == 0 || strcmp(w, "name") == 0) {
    // These two read a number and not a layer name. Any fourth word, whatever it says, makes that
    // number a routing index.
    int id = numbered_layer(interp, argv[2], argc >= 4);
    if (!id) return TCL_ERROR;
    if (w[0] == 'n') {
      answer(interp, layer_name(id));
    } else {
      const char *gds = Yreadpar_idlayer_gds2(id);
      answer(interp, gds && *gds ? gds : "-");
    }
    return TCL_OK;
  }
  if (strcmp(w, "id") == 0) {
    int id = Yreadpar_layer2id(argv[2]);
    // Only an id of at least 1 is mapped to a routing index. For an unknown name the lookup's own
    // value is answered, without an error.
    if (argc >= 4 && T() && id >= 1) id = routing_index_of(id);
    answer(interp, number_text(id));
    return TCL_OK;
  }
  // The rest read a layer word.
  static const char *const kLayerWords[] = {"color", "colorstipple", "gc",   "routing", "type",   "spacing", "pitch",
                                            "width", "direction",    "draw", "ignore",  "state", "stipple"};
  bool known = strncmp(w, "resis", 5) == 0;
  for (const char *k : kLayerWords) known |= strcmp(w, k) == 0;
  const bool exactly3 = argc == 3;
  // These words take nothing after the layer. With an extra word, as in "iclayers type 3 x", they
  // count as unmatched and end in the caller's syntax error.
  const bool needs3 = strcmp(w, "type") == 0 || strcmp(w, "pitch") == 0 || strcmp(w, "width") == 0 ||
                      strcmp(w, "draw") == 0 || strcmp(w, "ignore") == 0 || strcmp(w, "state") == 0;
  if (!known || (needs3 && !exactly3)) {
    *matched = false;
    return TCL_ERROR;
  }
  // Reached only for known words, so the message about a bad layer is left in the result only when
  // the call ends here.
  int id = layer_of(interp, argv[2]);
  if (!id) return TCL_ERROR;
  const char *name = layer_name(id);
  if (strcmp(w, "color") == 0) {
    // The colour is changed first and then read back, so the answer shows what the rules hold
    // after the change and not the word that was given.
    if (argc == 4) {
      Yrules_modify_idlayer(id, YLAYER_MOD_COLOR, argv[3]);
      refresh_color(id);
    }
    answer(interp, color_of(id));
  } else if (strcmp(w, "colorstipple") == 0) {
    // The colour and the stipple are set together or not at all: with only one of them the call
    // just answers the present values.
    if (argc == 5) {
      Yrules_modify_idlayer(id, YLAYER_MOD_COLOR, argv[3]);
      Yrules_modify_idlayer(id, YLAYER_MOD_STIPPLE, argv[4]);
      refresh_color(id);
    }
    const char *stipple = Yreadpar_layer_stipple(id);
    // Gives the stipple as the rules store it, whereas the stipple subcommand answers the path
    // built by stipple_of.
    answer(interp, color_of(id) + " " + (stipple && *stipple ? stipple : "none"));
  } else if (strcmp(w, "gc") == 0) {
    answer(interp, std::to_string(Yreadpar_layer_gc(id)));
  } else if (strncmp(w, "resis", 5) == 0) {
    if (argc == 4) {
      double value;
      if (Tcl_GetDouble(interp, argv[3], &value) != TCL_OK) return TCL_ERROR;
      // The kind of change decides what the last argument points to: a double for the resistance,
      // but text for a colour or a stipple.
      Yrules_modify_idlayer(id, YLAYER_MOD_RESISTANCE, &value);
    }
    char buffer[64];
    // Three significant digits are shown, so 0.07654 is answered as 0.0765.
    snprintf(buffer, sizeof buffer, "%.3g", Yreadpar_idlayer_res(id));
    Tcl_AppendElement(interp, buffer);
  } else if (strcmp(w, "routing") == 0) {
    answer(interp, (Yreadpar_id2type(id) & YLAYER_ROUTING) ? "1" : "0");
  } else if (strcmp(w, "type") == 0) {
    answer(interp, type_name(Yreadpar_id2type(id)));
  } else if (strcmp(w, "spacing") == 0) {
    return spacing(interp, argc, argv, id);
  } else if (strcmp(w, "pitch") == 0) {
    double p = Yreadpar_pitch(name);
    answer(interp, p < 0 ? "0.0" : user_length(p));
  } else if (strcmp(w, "width") == 0) {
    double v = Yreadpar_width(name);
    answer(interp, v < 0 ? "-" : user_length(v));
  } else if (strcmp(w, "direction") == 0) {
    return direction(interp, argc, argv, id);
  } else if (strcmp(w, "draw") == 0 || strcmp(w, "ignore") == 0) {
    // One call serves both words: the first letter tells draw from ignore. Nothing is answered.
    graphics_layer_control(id, w[0] == 'd');
  } else if (strcmp(w, "state") == 0) {
    answer(interp, graphics_layer_state(id) ? "1" : "0");
  } else {  // stipple
    if (argc == 4) {
      Yrules_modify_idlayer(id, YLAYER_MOD_STIPPLE, argv[3]);
      refresh_color(id);
    }
    answer(interp, stipple_of(id));
  }
  return TCL_OK;
}

const char *const kUsage[] = {
    "This routine returns information about layers.\n",
    "iclayers alias <layerid> - returns gds layer info for layer.\n",
    "iclayers aliases_exist - returns true if gds layer info exists.\n",
    "iclayers aliases_type - returns Gds2.\n",
    "iclayers color <layerid> - returns layer color.\n",
    "iclayers color <layerid> <colorname> - sets the layer color.\n",
    "iclayers direction <layerid> - returns direction of layer.\n",
    "iclayers direction <layerid> [horizontal|vertical|minimal|orthogonal|none] - returns direction of layer.\n",
    "                   - returns direction of layer.\n",
    "iclayers draw <layerid> - draw the layer.\n",
    "iclayers gc <layerid> - return graphics context id\n",
    "iclayers id <layerName> - returns layerid\n",
    "iclayers id <layerName> -routing - returns detail routing layerid\n",
    "iclayers ignore <layerid> - do not draw layer.\n",
    "iclayers name <layerid> - returns layer string.\n",
    "iclayers name <layerid> -routing - returns routing layer string.\n",
    "iclayers manufacturing_grid - returns layer string.\n",
    "iclayers manufacturing_grid {round|round_up|round_down} <value> - rounds value to closest manufacturing "
    "grid.\n",
    "iclayers minpitch - returns minimum pitch of all routing layers.\n",
    "iclayers number - returns number of layers.\n",
    "iclayers number -routing - returns number of routing layers.\n",
    "iclayers pitch <layerid> - returns layer pitch.\n",
    "iclayers resistance {<layerid>|<layername>} [value] - returns/sets value of layer resistanceue.\n",
    "iclayers routing {<layerid>|<layername>} - returns true if routing layer (does not include vias).\n",
    "iclayers scale - returns internal scaling.\n",
    "iclayers spacing <layerid> - returns layer spacing.\n",
    "iclayers spacing <layerid> <width> - returns layer wide wire spacing.\n",
    "iclayers spacing <layerid> samenet - returns layer samenet spacing.\n",
    "iclayers state <layerid> - returns 1 if layer is drawn.\n",
    "iclayers stipple <layerid> - returns the stipple bitmap for a layer\n",
    "iclayers stipple <layerid> <bitmap> - set the layer bitmap\n",
    "iclayers type <layerid> - returns type of layer.\n",
    "iclayers width <layerid> - returns layer width.\n",
};

}  // namespace

// Replaces the layer's plane by an empty one in each of the two sets that exists. The old contours
// are lost, so the caller has to fill the plane again, as update_contour_direction does.
void renew_contour_plane(int layer, int transposed) {
  for (YTILEPLANE **planes : {ctilesG, ltilesG}) {
    if (!planes) continue;
    if (planes[layer]) Ytile_free(planes[layer]);
    planes[layer] = _Ytile_init(nullptr, 0, 20, transposed);
    // The new plane does not get its layer from the call that makes it, so the number is set here.
    planes[layer]->layer = layer;
  }
}

void update_contour_direction(int layer, int old_direction, int direction) {
  // Without vertical contours the form of a plane does not depend on the direction, and nothing
  // has to be rebuilt.
  if (!(vmodeG & VMODE_VERTICAL_CONTOURS)) return;
  const int was = old_direction & 0xf, now = direction & 0xf;
  // Only a direction of exactly 2 uses the transposed form. A change from 1 to 2 or back replaces
  // the plane, while one from 1 to 4 keeps it.
  if (was == now || (was != 2 && now != 2)) return;
  renew_contour_plane(layer, now == 2);
  // Must follow the renewal, which leaves the layer's planes empty.
  convert_to_contours(nullptr);
}

int iclayers_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  // Five words are the most that any subcommand uses: colorstipple with its layer, colour and
  // stipple.
  if (argc < 2 || argc > 5 || (argc == 2 && strcmp(argv[1], "-help") == 0)) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
    for (const char *line : kUsage) Ymessage_print2(YMSG_ERROR, nullptr, "%s", line);
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  const char *w = argv[1];
  if (strcmp(w, "number") == 0) {
    // Any third word asks for the routing layers. Without a router technology the number of all
    // layers is answered even then.
    answer(interp, number_text(argc >= 3 && T() ? T()->nrouting : Yreadpar_numlayers()));
    return TCL_OK;
  }
  if (strcmp(w, "aliases_exist") == 0) {
    bool any = false;
    for (int id = 1; id <= Yreadpar_numlayers() && !any; id++) {
      const char *gds = Yreadpar_idlayer_gds2(id);
      any = gds && *gds;
    }
    answer(interp, any ? "1" : "0");
    return TCL_OK;
  }
  if (strcmp(w, "alias_type") == 0) {
    answer(interp, "Gds2");
    return TCL_OK;
  }
  if (argc >= 3) {
    bool matched;
    int code = layer_subcommand(interp, argc, argv, &matched);
    // Words such as manufacturing_grid also come with three or more arguments. They return
    // unmatched, with the result still empty, and are tried below.
    if (matched) return code;
  }
  if (strncmp(w, "scali", 5) == 0) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%f", Yscale_get());
    answer(interp, buffer);
    return TCL_OK;
  }
  if (strncmp(w, "manuf", 5) == 0) return manufacturing_grid(interp, argc, argv);
  if (strncmp(w, "minpi", 5) == 0) {
    Tcl_SetObjResult(interp, Tcl_NewCoordinateObj(min_pitch()));
    return TCL_OK;
  }
  // Also reached by a layer subcommand given without its layer, since layer_subcommand is tried
  // only from three words on.
  return syntax_error(interp);
}
