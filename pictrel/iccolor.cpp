// The colour table (one graphics context per colour index), stipples and
// the text font.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "icinternal.h"
#include "yfile.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// The position is the colour's index: white is 1, black 2, red 4. Entry 0 only fills the place,
// since the loops that load the table start at 1 and index 0 holds the highlight colour.
const char *const standard_colorsG[] = {
    "white",   "white",  "black",  "gray",             "red",       "blue",        "yellow",
    "green",   "magenta", "cyan",  "orange",           "purple",    "MediumAquamarine",
    "firebrick", "SpringGreen", "SteelBlue", "gold",   "navy",      "thistle",     "khaki",
    "DodgerBlue"};
// The last index, not the length of the array, which is one more.
constexpr int STANDARD_COLORS = 20;

bool has_stipple(const char *stipple) { return stipple && Ystricmp(stipple, "none") != 0; }

// The name under which a colour is filed. Red with stipple dots and attribute 3 gives red:dots:3,
// without the stipple red:3, without the attribute red:dots, and with neither just red. A
// different attribute thus makes a separate entry of the same colour.
std::string color_key(const char *name, const char *stipple, int attribute) {
  char key[512];
  if (attribute && has_stipple(stipple))
    snprintf(key, sizeof key, "%s:%s:%d", name, stipple, attribute);
  else if (attribute)
    snprintf(key, sizeof key, "%s:%d", name, attribute);
  else if (has_stipple(stipple))
    snprintf(key, sizeof key, "%s:%s", name, stipple);
  else
    return name;
  return key;
}

// Grows the six per-colour arrays from `entries` entries to 0..capacity.
void grow_colors(ICgraphicsState *s, int entries, int capacity) {
  // capacity is the highest index, so each array needs one element more.
  long n = capacity + 1;
  s->color_gc = YREALLOC(s->color_gc, n, GC);
  s->color_enabled = YREALLOC(s->color_enabled, n, int);
  s->color_value = YREALLOC(s->color_value, n, XColor *);
  s->color_attribute = YREALLOC(s->color_attribute, n, int);
  s->color_stipple = YREALLOC(s->color_stipple, n, char *);
  s->color_name = YREALLOC(s->color_name, n, char *);
  // The reallocated tail holds no defined values. Clearing starts at entries, so the colours below
  // it are kept.
  for (int i = entries; i <= capacity; i++) {
    s->color_gc[i] = nullptr;
    s->color_enabled[i] = 0;
    s->color_value[i] = nullptr;
    s->color_attribute[i] = 0;
    s->color_stipple[i] = nullptr;
    s->color_name[i] = nullptr;
  }
  s->color_capacity = capacity;
}

}  // namespace

// Tries the name as Tk knows it first, then the stipple files in turn. Returns 0 when nothing
// matches.
Pixmap ICfind_stipple(const char *name, bool bare) {
  ICgraphicsState *s = ICgraphicsState_get();
  Pixmap bitmap = Tk_GetBitmap(s->interp, s->canvas_window, name);
  for (const std::string &candidate : ICstipple_candidates(name, bare)) {
    if (bitmap) break;
    bitmap = Tk_GetBitmap(s->interp, s->canvas_window, candidate.c_str());
  }
  // Each failed lookup leaves an error message in the interpreter, which would otherwise show up
  // as the result of an unrelated command.
  Tcl_ResetResult(s->interp);
  return bitmap;
}

namespace {

GC color_gc(ICgraphicsState *s, unsigned long pixel, Pixmap stipple) {
  XGCValues values;
  // Only the fields named in the mask are read, so the rest of values may stay unset. The font and
  // the stipple therefore add their bits together with their values.
  unsigned long mask = GCForeground | GCBackground | GCLineWidth;
  values.foreground = pixel;
  values.background = s->background_pixel;
  values.line_width = 1;
  if (s->font_id) {
    values.font = s->font_id;
    mask |= GCFont;
  }
  if (stipple) {
    values.fill_style = FillStippled;
    values.stipple = stipple;
    mask |= GCFillStyle | GCStipple;
  }
  return Tk_GetGC(s->canvas_window, mask, &values);
}

XColor *highlight_color(ICgraphicsState *s) {
  const char *name = XGetDefault(s->display, "zorvex", "highlight_color");
  bool from_resource = name != nullptr;
  if (!name) name = "yellow";
  XColor *color = Tk_GetColor(s->interp, s->canvas_window, name);
  if (!color) {
    Ymessage_print2(YMSG_ERROR, "initcolors", "could not allocate highlight color:%s\n", name);
    // A second try makes sense only for a name from the resources; otherwise yellow itself has
    // just failed. The result may be null, and initcolors allows for that.
    if (from_resource) {
      color = Tk_GetColor(s->interp, s->canvas_window, "yellow");
      if (!color)
        Ymessage_print2(YMSG_ERROR, "initcolors", "major problem: could not allocate highlight color:%s\n",
                        "yellow");
    }
  }
  Tcl_ResetResult(s->interp);
  return color;
}

}  // namespace

std::vector<std::string> ICstipple_candidates(const char *name, bool bare) {
  std::vector<std::string> candidates;
  std::string user = ICuser_directory();
  const char *install = ICgraphicsState_get()->install_dir;
  // The user's directory comes before the installed one, so a user's file hides an installed one
  // of the same name.
  for (const std::string &dir : {user.empty() ? std::string() : user + "/stipple",
                                 install ? std::string(install) + "/tcl/stipple" : std::string()}) {
    if (dir.empty()) continue;
    // The leading @ tells Tk to read the bitmap from a file. In a directory /u/stipple the name
    // dots gives @/u/stipple/dots.bmp, and with bare also @/u/stipple/dots after it.
    candidates.push_back("@" + dir + "/" + name + ".bmp");
    if (bare) candidates.push_back("@" + dir + "/" + name);
  }
  return candidates;
}

void initcolors(Tk_Window canvas) {
  ICgraphicsState *s = ICgraphicsState_get();
  s->color_count = 0;
  grow_colors(s, 0, 0);  // one entry, index 0
  // Raised from 0 by hand, because ICcolor_add grows by doubling and twice 0 is still 0. The first
  // colour then finds 1 >= 1 and grows the arrays to index 2 before index 1 is written.
  s->color_capacity = 1;
  if (!s->background_name) s->background_name = Ystrclone("black");
  // Must be set before highlight_color and ICcolor_add run, as both look colours up through this
  // window.
  s->canvas_window = canvas;
  XColor *background = Tk_GetColor(s->interp, canvas, s->background_name);
  if (!background) {
    Tcl_ResetResult(s->interp);
    Ymessage_print2(YMSG_ERROR, "initcolors", "%s for background is not a valid color\n", s->background_name);
    return;
  }
  // The sum of three 16-bit parts, from 0 for black to 196605 for white. A light background gets
  // border colour 2, black, and a dark one 1, white.
  long brightness = static_cast<long>(background->red) + background->green + background->blue;
  s->default_border_color = brightness > 89598 ? 2 : 1;
  s->border_color = s->default_border_color;
  s->background_pixel = background->pixel;
  XGCValues values;
  values.foreground = values.background = background->pixel;
  s->background_gc = Tk_GetGC(canvas, GCForeground | GCBackground, &values);

  XColor *highlight = highlight_color(s);
  unsigned long mask = GCFunction | GCForeground | GCBackground | GCLineWidth | GCLineStyle;
  values.function = GXcopy;
  // Without a highlight colour the background's pixel stands in, so index 0 still has a context.
  values.foreground = highlight ? highlight->pixel : background->pixel;
  values.line_width = 2;
  values.line_style = LineDoubleDash;
  if (s->font_id) {
    values.font = s->font_id;
    mask |= GCFont;
  }
  s->color_gc[0] = Tk_GetGC(canvas, mask, &values);
  s->color_value[0] = highlight;
  s->color_enabled[0] = 1;
  // The count is still 0 here, so the first colour added takes index 1.
  for (int i = 1; i <= STANDARD_COLORS; i++) ICcolor_add(standard_colorsG[i], nullptr, 0, 1);
}

// Without a window the recording back end keeps a table of its own: the
// standard colours at their indices, and each colour asked for by its
// name and stipple, so a recorded frame holds what a window would draw.
void ICinit_recorded_colors() {
  ICgraphicsState *s = ICgraphicsState_get();
  // Does nothing once there is a window or a table, so a repeated call keeps the colours already
  // recorded.
  if (s->canvas_window || s->color_gc) return;
  s->color_count = 0;
  // Starts with capacity 1, which doubling can grow. The mode must be IC_MODE_RECORD by now, or
  // ICcolor_add rejects the names for want of a window.
  grow_colors(s, 0, 1);
  for (int i = 1; i <= STANDARD_COLORS; i++) ICcolor_add(standard_colorsG[i], nullptr, 0, 1);
}

// Returns the index of the colour, new or already filed. It is -1 for a null name, or for an
// unknown colour when create is 0, and 0 when the name is not a valid colour.
int ICcolor_add(const char *name, const char *stipple, int attribute, int create) {
  if (!name) return -1;
  ICgraphicsState *s = ICgraphicsState_get();
  const bool recorded = !s->canvas_window && s->mode == IC_MODE_RECORD && s->color_gc;
  if (!s->color_table) s->color_table = Yhash_init(100);
  std::string key = color_key(name, stipple, attribute);
  int found;
  void *index = _Yhash_find(s->color_table, key.c_str(), &found);
  if (found) return static_cast<int>(reinterpret_cast<intptr_t>(index));
  if (!create) return -1;
  XColor *color = s->interp && s->canvas_window ? Tk_GetColor(s->interp, s->canvas_window, name) : nullptr;
  // Tested before the count and the table change, so a rejected name uses up no index.
  if (!color && !recorded) {
    if (s->interp) Tcl_ResetResult(s->interp);
    Ymessage_print2(YMSG_ERROR, "ICcolor_add", "%s is not a valid color\n", name);
    return 0;
  }
  // A stipple that cannot be found gives 0, and the colour is then drawn solid.
  Pixmap bitmap = !recorded && has_stipple(stipple) ? ICfind_stipple(stipple, true) : 0;
  int n = s->color_count + 1;
  s->color_count = n;
  // Has to come before the writes at index n. With capacity 4 the fourth colour grows the arrays
  // to index 8 and clears 4 to 8.
  if (n >= s->color_capacity) grow_colors(s, n, 2 * s->color_capacity);
  Yhash_insert(s->color_table, key.c_str(), reinterpret_cast<void *>(static_cast<intptr_t>(n)));
  // A recorded colour has no XColor, so its pixel must not be read. Its name is kept instead, for
  // ICcolor_name to return.
  s->color_gc[n] = recorded ? nullptr : color_gc(s, color->pixel, bitmap);
  if (recorded) s->color_name[n] = Ystrclone(name);
  s->color_enabled[n] = 1;
  s->color_value[n] = color;
  s->color_attribute[n] = attribute;
  s->color_stipple[n] = stipple ? Ystrnclone(stipple, static_cast<long>(strlen(stipple))) : nullptr;
  return n;
}

// Leaves the given colour alone and returns the index of a second one with the same name and
// attribute but this stipple. Returns 0 for an index out of range.
int ICcolor_add_stipple(int index, const char *stipple) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (index < 0 || index > s->color_count) return 0;
  return ICcolor_add(ICcolor_name(index), stipple, s->color_attribute[index], 1);
}

int ICcolor_number() { return ICgraphicsState_get()->color_count; }

int ICcolor_numstd() { return STANDARD_COLORS; }

const char *ICcolor_std(int index) {
  return index >= 0 && index <= STANDARD_COLORS ? standard_colorsG[index] : nullptr;
}

const char *ICcolor_name(int index) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (index < 0 || index > s->color_count || !s->color_value) return nullptr;
  // Either a recorded colour, which has its name stored, or an entry without a colour, where the
  // stored name is null as well.
  if (!s->color_value[index]) return s->color_name[index];
  return Tk_NameOfColor(s->color_value[index]);
}

const char *ICcolor_stipple(int index) {
  ICgraphicsState *s = ICgraphicsState_get();
  return index >= 0 && index <= s->color_count && s->color_stipple ? s->color_stipple[index] : nullptr;
}

int ICcolor_unique(int index) {
  ICgraphicsState *s = ICgraphicsState_get();
  return index >= 0 && index <= s->color_count && s->color_attribute ? s->color_attribute[index] : 0;
}

// Writes into the caller's buffer, which must have room for the longest path and its terminator.
char *ICstipple_path(const char *name, char *buffer) {
  if (name[0] == '@') return strcpy(buffer, name);
  if (name[0] == '/') return strcpy(buffer, ("@" + std::string(name)).c_str());
  // The test skips the leading @, which belongs to Tk's notation and not to the file name.
  for (const std::string &candidate : ICstipple_candidates(name, true))
    if (YfileExists(candidate.c_str() + 1)) return strcpy(buffer, candidate.c_str());
  // No file was found, so the bare name is left for Tk, which may know it as a built-in bitmap.
  return strcpy(buffer, name);
}

// Accepts 1 up to the count. Index 0 is refused here, although ICcolor_name and its like accept
// it.
int ICcolor_check(int color, const char *routine) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (color >= 1 && color <= s->color_count) return 1;
  if (s->window_open)
    Ymessage_print2(YMSG_ERROR, routine, "Color number:%d is out of range", color);
  else
    fprintf(stderr, "Color number:%d is out of range", color);
  return 0;
}

void ICcolorXOR(int index, int on) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!ICcolor_check(index, "ICcolorXOR")) return;
  // Changes the context itself, so all later drawing in this colour is affected until a call with
  // on = 0.
  XSetFunction(s->display, s->color_gc[index], on ? GXxor : GXcopy);
  s->plain_gc = nullptr;
}

// Falls back to the font fixed. If that fails too, the result is null and *id is 0. The caller has
// to free the font.
XFontStruct *_ICsetFont(const char *name, Font *id) {
  ICgraphicsState *s = ICgraphicsState_get();
  XFontStruct *font = XLoadQueryFont(s->display, name);
  if (!font) {
    Ymessage_print2(YMSG_WARNING | YMSG_GRAPHICS, "_ICsetFont", "font:%s not available - using default:fixed\n",
                    name);
    font = XLoadQueryFont(s->display, "fixed");
  }
  *id = font ? font->fid : 0;
  return font;
}

void ICsetfont(const char *name) {
  ICgraphicsState *s = ICgraphicsState_get();
  XFontStruct *old = s->font;
  s->font = _ICsetFont(name, &s->font_id);
  if (!s->font) {
    // The failed load has already overwritten both fields, so the old font and its id are put
    // back.
    s->font = old;
    s->font_id = old ? old->fid : 0;
    return;
  }
  // Starts at 0 to include the highlight context. All contexts change over before the old font is
  // freed below.
  for (int i = 0; i <= s->color_count; i++)
    if (s->color_gc && s->color_gc[i]) XSetFont(s->display, s->color_gc[i], s->font_id);
  if (old) XFreeFont(s->display, old);
}

// The width reaches from the leftmost to the rightmost ink of any character, so it bounds a single
// one. Both sizes are 0 without a font.
int _ICfont_bound(int *width, int *height) {
  XFontStruct *font = ICgraphicsState_get()->font;
  *width = font ? font->max_bounds.rbearing - font->min_bounds.lbearing : 0;
  *height = font ? font->ascent + font->descent : 0;
  return *height;
}

void ICstringSize(const char *text, int *width, int *height) {
  ICgraphicsState *s = ICgraphicsState_get();
  // Measured in pixels, then divided by the scale to give world units: 60 pixels at scale 4 are
  // 15.
  int w = s->font ? XTextWidth(s->font, text, static_cast<int>(strlen(text))) : 0;
  int h = s->font ? s->font->ascent + s->font->descent : 0;
  *width = static_cast<int>(rint(w / s->scale));
  *height = static_cast<int>(rint(h / s->scale));
}
