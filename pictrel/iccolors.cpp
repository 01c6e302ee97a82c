// iccolors: colours and the line attributes of their graphics contexts from
// Tcl, and the entry points that give the programs the same control.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "icinternal.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// Lets Tcl scripts and the programs read and change the drawing's colours, whose X graphics
// contexts sit in the shared graphics state, indexed by colour id. The iccolors command finds its
// subcommand in a word table, turns the colour word into an id, then sets the drawn flag, asks the
// colour table, or works on the colour's context. Foreground, background, function and line
// attributes change through replace_gc, which puts a context from Tk in place of the old one, and
// the answer is then read back from the new context. The line width and line style entry points
// use the same helpers and the same range check.
struct Named {
  const char *name;
  int value;
};
// These lists serve both ways, word to X value when setting and X value to word when reporting, so
// a value absent from its list cannot be named in an answer.
const Named kFunctions[] = {{"copy", GXcopy}, {"xor", GXxor}, {"invert", GXinvert}};
const Named kLineStyles[] = {{"solid", LineSolid}, {"dash", LineOnOffDash}, {"doubledash", LineDoubleDash}};
const Named kCapStyles[] = {{"notlast", CapNotLast}, {"butt", CapButt}, {"round", CapRound}, {"projecting", CapProjecting}};
const Named kJoinStyles[] = {{"miter", JoinMiter}, {"round", JoinRound}, {"bevel", JoinBevel}};

// The fields carried from an old GC to its replacement. An attribute left out of this mask falls
// back to the X default whenever any other attribute of the colour is changed.
constexpr unsigned long kGCCopied = GCFunction | GCForeground | GCBackground | GCLineWidth | GCLineStyle |
                                     GCCapStyle | GCJoinStyle | GCFillStyle | GCFont;

// The recording back end's colours have no GC.
bool valid_index(const ICgraphicsState *s, int id) {
  // Id 0 is accepted because it is the highlight colour, and color_count itself is a valid id, so
  // the arrays hold color_count + 1 entries.
  return s->color_gc && id >= 0 && id <= s->color_count && s->color_gc[id];
}

// Reads back the fields that a replacement GC must repeat, and tells the caller through mask which
// members of the result are filled in.
XGCValues gc_values(const ICgraphicsState *s, int id, unsigned long *mask) {
  XGCValues values{};
  XGetGCValues(s->display, s->color_gc[id], kGCCopied, &values);
  *mask = kGCCopied;
  // The stipple is fetched only for fill styles that use it. A GC whose stipple was never set
  // reports an id that is no real pixmap, and passing that on to a new GC would be an X error.
  if (values.fill_style == FillStippled || values.fill_style == FillOpaqueStippled) {
    XGetGCValues(s->display, s->color_gc[id], GCStipple, &values);
    *mask |= GCStipple;
  }
  return values;
}

// Gives the colour a GC from Tk with one value changed; the old GC may be
// shared with others and is never edited.  A GC freed here may come back at
// the same address with other values, so the drawing's answer for the GC
// last asked about is forgotten.
template <class Set>
void replace_gc(ICgraphicsState *s, int id, unsigned long field, Set set) {
  unsigned long mask = 0;
  // The current values come first, so that set changes one member and the others keep what the
  // colour had.
  XGCValues values = gc_values(s, id, &mask);
  set(values);
  // Or-ing in field makes Tk honour the changed member even if the copied mask lacks it. The new
  // GC is taken before the old one is released, so when the values turn out equal Tk only counts
  // its shared GC up and down.
  GC gc = Tk_GetGC(s->canvas_window, mask | field, &values);
  Tk_FreeGC(s->display, s->color_gc[id]);
  s->color_gc[id] = gc;
  s->plain_gc = nullptr;
}

// Asks the X server what the pixel looks like in the window's colormap and writes four hex digits
// per component, so red 65535, green 32768, blue 0 gives #ffff80000000. With no display or window
// to ask, the answer is black in the short form.
std::string hex_of_pixel(const ICgraphicsState *s, unsigned long pixel) {
  if (!s->display || !s->canvas_window) return "#000000";
  XColor color{};
  color.pixel = pixel;
  XQueryColors(s->display, Tk_Colormap(s->canvas_window), &color, 1);
  char text[32];
  snprintf(text, sizeof text, "#%04x%04x%04x", color.red, color.green, color.blue);
  return text;
}

// A colour value: a Tk colour name, or else a decimal pixel number.
unsigned long pixel_of(ICgraphicsState *s, Tcl_Interp *interp, const char *word) {
  if (XColor *color = Tk_GetColor(interp, s->canvas_window, Tk_GetUid(word))) {
    // The pixel is copied out before the colour is released, since the XColor belongs to Tk and
    // may go away with the release.
    const unsigned long pixel = color->pixel;
    Tk_FreeColor(color);
    return pixel;
  }
  // Tk_GetColor has left an error message in the interpreter, which must not show up in the answer
  // when the word is a pixel number.
  Tcl_ResetResult(interp);
  // A word with no leading digits ends up as pixel 0 here, without an error.
  return strtoul(word, nullptr, 10);
}

// A colour id word: a number above 0, a colour name (with the attribute),
// or "highlight"; -1 when none of these.
int id_of(const char *word, int attribute) {
  const int number = atoi(word);
  // No upper limit is checked here, so callers must compare the id with color_count before using
  // it as an index.
  if (number > 0) return number;
  // The last argument is the flag that separates "iccolors add" (1) from "iccolors id" (0); this
  // is the same call that "id" makes. The word "0" also arrives here, as a name, because only
  // numbers above 0 count as ids.
  const int found = ICcolor_add(word, nullptr, attribute, 0);
  if (found > 0) return found;
  // Tried last, so a defined colour that is itself called highlight wins over id 0.
  if (strcmp(word, "highlight") == 0) return 0;
  return -1;
}

int set_result(Tcl_Interp *interp, const std::string &text) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1));
  return TCL_OK;
}

// The format must hold exactly one %s, which receives the word.
int fail(const char *format, const char *word) {
  Ymessage_print2(YMSG_ERROR, "iccolors", format, word);
  return TCL_ERROR;
}

// Reports a named GC value, or sets it first from a word of the list.
template <size_t N>
int named_attribute(ICgraphicsState *s, Tcl_Interp *interp, int id, const char *word, const Named (&list)[N],
                    unsigned long field, int XGCValues::*member, const char *word_name, const char *value_name) {
  // A null word skips the change and only reports. After a change the answer still comes from the
  // GC, so "linestyle 3 dash" stores LineOnOffDash, reads it back and returns "dash".
  if (word) {
    const Named *chosen = nullptr;
    for (const Named &n : list)
      if (strcmp(n.name, word) == 0) chosen = &n;
    // An unknown word is refused before replace_gc runs, so the colour keeps its old GC.
    if (!chosen) {
      Ymessage_print2(YMSG_ERROR, "iccolors", "Unknown %s:%s\n", word_name, word);
      return TCL_ERROR;
    }
    replace_gc(s, id, field, [&](XGCValues &v) { v.*member = chosen->value; });
  }
  unsigned long mask = 0;
  const XGCValues values = gc_values(s, id, &mask);
  for (const Named &n : list)
    if (n.value == values.*member) return set_result(interp, n.name);
  // The GC can hold a value outside the list, such as an X function other than the three named
  // ones. That is reported as a message, yet the command itself still succeeds.
  Ymessage_print2(YMSG_ERROR, "iccolors", "Unknown/unsupported %s value:%d\n", value_name, values.*member);
  return TCL_OK;
}

void help() {
  Ymessage_print(YMSG_ERROR, "iccolors", "Wrong # of args!\n");
  for (const char *line : {
           "iccolors add <colorname> [<stipplename>] - add a color.\n",
           "iccolors draw <colorid> - draw the color.\n",
           "iccolors id <name> - returns id of a color.\n",
           "iccolors id <name> <stipple> - returns id of a color.\n",
           "iccolors ignore <colorid> - do not draw the color.\n",
           "iccolors name <colorid> - returns name of a color.\n",
           "iccolors number - returns number of colors defined.\n",
           "iccolors rgb <colorname> - returns rgb value of color\n",
           "iccolors rgb8 <colorname> - returns 8 bit rgb value of color\n",
           "iccolors state <colorid> - returns 1 if color is drawn.\n",
           "iccolors stipple <colorid> - returns stipple for color id\n",
           "iccolors swapbackground <colorid> - swaps the foreground and background colors\n",
           "iccolors global_background [color | {0..maxpixel}] - sets the global background color\n",
           "\nThe following functions modify the attributes of a color\n",
           "All of these functions work on the color id property.\n",
           "iccolors background <colorid> [0..maxpixel] - sets the background color\n",
           "iccolors capstyle <colorid> [butt | notlast | projecting | round] - sets path cap-style\n",
           "iccolors foreground <colorid> [0..maxpixel] - sets the foreground color\n",
           "iccolors function <colorid> [copy | xor | invert] - set the X function of a color\n",
           "iccolors linestyle <colorid> [solid | doubledash | dash] - set the line style\n",
           "iccolors linewidth <colorid> [integer] - set/get line width\n",
           "iccolors joinstyle <colorid> [bevel | miter | round] - sets how wide lines are drawn\n", "\n"})
    Ymessage_print(YMSG_ERROR, "iccolors", line);
}

// Subcommands in matching order: the length compared, 0 for the whole word.
enum Sub { ADD, BORDER, DRAW, ID, IGNORE, NAME, NUMBER, RGB, RGB8, STATE, STIPPLE, SWAP, GLOBAL_BG,
           BACKGROUND, CAPSTYLE, FOREGROUND, FUNCTION, LINEWIDTH, LINESTYLE, JOINSTYLE, UNKNOWN };
// A non-zero length makes a subcommand match on that many leading characters and ignores what
// follows them.
struct SubWord {
  const char *name;
  size_t length;
};
// The position in this table is cast straight to Sub, so both must keep the same order. The
// lengths also keep similar words apart: linewidth needs "linewid" and linestyle needs "linest",
// while "line" alone matches neither.
const SubWord kSubcommands[] = {
    {"add", 0},        {"bordercolor", 4}, {"draw", 0},           {"id", 0},          {"ignore", 0},
    {"name", 0},       {"number", 0},      {"rgb", 0},            {"rgb8", 0},        {"state", 0},
    {"stipple", 4},    {"swapbackground", 4}, {"global_background", 4}, {"background", 4}, {"capstyle", 3},
    {"foreground", 4}, {"function", 4},    {"linewidth", 7},      {"linestyle", 6},   {"joinstyle", 4},
};

Sub subcommand_of(const char *word) {
  for (size_t i = 0; i < sizeof kSubcommands / sizeof kSubcommands[0]; ++i) {
    const SubWord &s = kSubcommands[i];
    // The first match wins. Whole-word comparison for rgb and rgb8 keeps "rgb8" from being taken
    // as "rgb"; by contrast "back" and "backdrop" both select background, but "bac" does not.
    if (s.length ? strncmp(word, s.name, s.length) == 0 : strcmp(word, s.name) == 0) return static_cast<Sub>(i);
  }
  return UNKNOWN;
}

int rgb(ICgraphicsState *s, Tcl_Interp *interp, const char *name, bool eight) {
  XColor *color = Tk_GetColor(interp, s->canvas_window, Tk_GetUid(name));
  if (!color) return TCL_OK;  // Tk's message stays the result
  char text[32];
  // X components have 16 bits, so the shift keeps the high byte: 0x80ff becomes 80.
  if (eight)
    snprintf(text, sizeof text, "#%02x%02x%02x", color->red >> 8, color->green >> 8, color->blue >> 8);
  else
    snprintf(text, sizeof text, "#%04x%04x%04x", color->red, color->green, color->blue);
  Tk_FreeColor(color);
  return set_result(interp, text);
}

int swap_background(ICgraphicsState *s, int argc, const char **argv) {
  if (argc < 3) {
    Ymessage_print2(YMSG_ERROR, "iccolors", "Not enough arguments to %s swapbackground", "iccolors");
    return TCL_ERROR;
  }
  const int id = atoi(argv[2]);
  if (!valid_index(s, id)) {
    Ymessage_print2(YMSG_ERROR, "ICcolor_state", "Color number:%d is out of range", id);
    return TCL_ERROR;
  }
  XGCValues values{};
  XGetGCValues(s->display, s->color_gc[id], GCForeground | GCBackground, &values);
  std::swap(values.foreground, values.background);
  XChangeGC(s->display, s->color_gc[id], GCForeground | GCBackground, &values);
  return TCL_OK;
}

int global_background(ICgraphicsState *s, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc > 2) {
    XGCValues values{};
    // Both members get the same pixel, so drawing with this GC gives the background colour whether
    // X uses its foreground or its background.
    values.foreground = values.background = pixel_of(s, interp, argv[2]);
    GC gc = Tk_GetGC(s->canvas_window, GCForeground | GCBackground, &values);
    if (s->background_gc) Tk_FreeGC(s->display, s->background_gc);
    s->background_gc = gc;
    // Kept in step with background_gc, so code that needs only the pixel has no need to ask the
    // GC.
    s->background_pixel = values.background;
  }
  XGCValues values{};
  XGetGCValues(s->display, s->background_gc, GCBackground, &values);
  return set_result(interp, hex_of_pixel(s, values.background));
}

}  // namespace

// A negative value leaves the setting alone and just reports it.
int ICcolors_reverse(int value) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (value >= 0) s->reverse = value;
  return s->reverse;
}

// A null name only reports the stored one.
const char *ICcolors_background(const char *name) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (name) {
    ICrelease(s->background_name);
    s->background_name = Ystrclone(name);
  }
  return s->background_name;
}

int ICcolor_state(int id, int value) {
  ICgraphicsState *s = ICgraphicsState_get();
  // Unlike the Tcl command, this entry point refuses id 0. A refused id is answered with 1, the
  // same value as a colour that is drawn.
  if (id < 1 || id > s->color_count || !s->color_enabled) {
    Ymessage_print2(YMSG_ERROR, "ICcolor_state", "Color number:%d is out of range", id);
    return 1;
  }
  // Other values, such as -1, make the call a plain query.
  if (value == 0 || value == 1) s->color_enabled[id] = value;
  return s->color_enabled[id];
}

int ICcolor_line_width(int id, int width) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!valid_index(s, id)) return -1;
  // Width 0 is a real setting, X's thin line, so only negative widths mean a query.
  if (width >= 0) replace_gc(s, id, GCLineWidth, [&](XGCValues &v) { v.line_width = width; });
  unsigned long mask = 0;
  return gc_values(s, id, &mask).line_width;
}

int ICcolor_line_style(int id, int style) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!valid_index(s, id)) return -1;
  // LineSolid is 0 in X, which is why the test lets 0 through as a style to set.
  if (style >= 0) replace_gc(s, id, GCLineStyle, [&](XGCValues &v) { v.line_style = style; });
  unsigned long mask = 0;
  return gc_values(s, id, &mask).line_style;
}

// Works in two stages: the first switch finishes the subcommands that need no common colour id,
// and the second handles the rest once the id is known to be in range.
int iccolors(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  ICgraphicsState *s = ICgraphicsState_get();
  // Without colour GCs, as with the recording back end, any call succeeds with no answer. This
  // comes before the argument checks, so even a malformed call passes.
  if (!s->color_gc) return TCL_OK;
  if (argc < 2 || argc > 4 || ICis_help(argc, argv)) {
    help();
    return TCL_ERROR;
  }
  const Sub sub = subcommand_of(argv[1]);
  const char *word = argc > 2 ? argv[2] : nullptr;
  const char *third = argc > 3 ? argv[3] : nullptr;
  switch (sub) {
    case ADD:
    case ID:
      if (!word) return TCL_OK;
      // Here the third word is a stipple name, not an attribute or a new value.
      return set_result(interp, std::to_string(ICcolor_add(word, third, 0, sub == ADD)));
    case NUMBER: return set_result(interp, std::to_string(s->color_count));
    case RGB:
    case RGB8: return word ? rgb(s, interp, word, sub == RGB8) : TCL_OK;
    case SWAP: return swap_background(s, argc, argv);
    case GLOBAL_BG: return global_background(s, interp, argc, argv);
    case UNKNOWN: Tcl_AppendResult(interp, "ERROR[iccolors]:syntax error.\n", nullptr); return TCL_ERROR;
    case BORDER:
      if (word) {
        const int id = id_of(word, third ? atoi(third) : 0);
        // Id 0 passes, so the border can take the highlight colour.
        if (id < 0 || id > s->color_count) return fail("Invalid color: %s\n", word);
        ICborder_color(id);
      }
      return set_result(interp, std::to_string(ICget_border_color()));
    default: break;
  }
  // For these five the third word helps to find the colour; for the attribute subcommands it is
  // the new value. Thus "state red 2" looks up red with attribute 2, while "linewidth red 2" looks
  // up red with attribute 0 and sets its width to 2.
  const bool looks_up_with_attribute = sub == DRAW || sub == IGNORE || sub == NAME || sub == STATE || sub == STIPPLE;
  if (!word) {
    if (looks_up_with_attribute) return TCL_OK;
    Ymessage_print(YMSG_ERROR, "iccolors", "Missing color id argument.\n");
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  const int id = id_of(word, looks_up_with_attribute && third ? atoi(third) : 0);
  // This check guards the array accesses below, as id_of passes large numbers through unchanged.
  if (id < 0 || id > s->color_count) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("ERROR:color id is out of bounds:%s #colors:%d\n", word, s->color_count));
    return TCL_ERROR;
  }
  switch (sub) {
    case DRAW: s->color_enabled[id] = 1; return TCL_OK;
    case IGNORE: s->color_enabled[id] = 0; return TCL_OK;
    case STATE: return set_result(interp, s->color_enabled[id] ? "1" : "0");
    case NAME: {
      const char *name = ICcolor_name(id);
      // A colour without a name is shown as "-", whereas a missing stipple below gives an empty
      // result.
      return set_result(interp, name ? name : "-");
    }
    case STIPPLE: {
      const char *stipple = ICcolor_stipple(id);
      return set_result(interp, stipple ? stipple : "");
    }
    case BACKGROUND:
    case FOREGROUND: {
      const bool fore = sub == FOREGROUND;
      if (third) {
        // Resolved before the GC is touched, because pixel_of may write to and clear the
        // interpreter's result.
        const unsigned long pixel = pixel_of(s, interp, third);
        replace_gc(s, id, fore ? GCForeground : GCBackground,
                   [&](XGCValues &v) { (fore ? v.foreground : v.background) = pixel; });
      }
      unsigned long mask = 0;
      const XGCValues values = gc_values(s, id, &mask);
      return set_result(interp, hex_of_pixel(s, fore ? values.foreground : values.background));
    }
    case LINEWIDTH:
      // Without a third word, -1 turns the call into a query. A word that is not a number counts
      // as 0 and sets the thin line.
      return set_result(interp, std::to_string(ICcolor_line_width(id, third ? atoi(third) : -1)));
    case CAPSTYLE: return named_attribute(s, interp, id, third, kCapStyles, GCCapStyle, &XGCValues::cap_style, "cap style",
                                            "cap_style");
    case FUNCTION: return named_attribute(s, interp, id, third, kFunctions, GCFunction, &XGCValues::function, "function", "function");
    case LINESTYLE:
      return named_attribute(s, interp, id, third, kLineStyles, GCLineStyle, &XGCValues::line_style, "line_style",
                              "line_style");
    case JOINSTYLE:
      return named_attribute(s, interp, id, third, kJoinStyles, GCJoinStyle, &XGCValues::join_style, "join style",
                              "join_style");
    default: return TCL_OK;
  }
}
