// Constraints file: prerouting (ROUTING, FIXED_ROUTING) and global routes
// (GLOBAL_ROUTING) of a NET statement, and the default callbacks that put
// prerouting into the routing store.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "def.h"
#include "netlist.h"
#include "rules.h"
#include "ycons.h"
#include "ycons_grammar.h"
#include "ycons_route.h"
#include "yhash.h"
#include "ylex.h"
#include "ymalloc.h"
#include "ystring.h"

namespace {

// Turns the grammar's pieces of a route into callback calls, and writes them back as text when the
// matching echo stream is open. The two outputs are independent: prerouting callbacks run only
// when cons_applies allows them, while the global route callbacks run without that check. A
// prerouting point travels through the reader state: cons_route_point stores it, and the
// rectangle, wire and via actions that follow read it there. On the callback side,
// cons_routing_area makes an area current first, and the wire and rectangle defaults then share
// the state's routing_layer.
double rect_x1S, rect_y1S;  // first corner of the RECT being read
const char *rect_layerS;
int rect_bitsS;

FILE *route_echo() { return net_option_echo(CONS_ROUTING); }
FILE *groute_echo() { return net_option_echo(CONS_GROUTING); }

// The lexer's string table is emptied after an object once it holds more
// than 200 strings.  The current net's name is borrowed from that table
// and is needed by later options of the statement, so it is kept.
void object_done() {
  ConsReaderState *st = ICreadcons_state();
  YLEX *lexer = st->lexer;
  if (!lexer || !Ylex_exceeds_stringtable(lexer, 200)) return;
  // The name leaves the table before the emptying and goes back in after it; in any other order
  // st->net_name would be lost with the rest.
  void *net = st->net_name ? Yhash_delete(lexer->strings, st->net_name) : nullptr;
  Ylex_empty_stringtable(lexer);
  if (net) Ylex_addto_stringtable(lexer, static_cast<char *>(net));
}

// The area index of a file's name: the part after its last '_'.
int area_index(const std::string &name) {
  size_t underscore = name.rfind('_');
  // A name without '_' counts as the entire area: "chip" gives ENTIRE, "chip_top" TOP and "chip_3"
  // 3.
  if (underscore == std::string::npos) return YROUTING_AREA_ENTIRE;
  const char *suffix = name.c_str() + underscore + 1;
  if (!strcasecmp(suffix, "top")) return YROUTING_AREA_TOP;
  if (!strcasecmp(suffix, "entire")) return YROUTING_AREA_ENTIRE;
  if (!strcasecmp(suffix, "pads")) return YROUTING_AREA_PADS;
  char *end = nullptr;
  long n = strtol(suffix, &end, 10);
  // The first-digit test refuses the signs and blanks strtol would skip, and !*end refuses
  // trailing text, so "_+3", "_3x" and "_0" all end up undetermined. The upper bound keeps the
  // cast to int exact.
  if (*suffix >= '0' && *suffix <= '9' && end && !*end && n > 0 && n <= 0x7fffffff)
    return static_cast<int>(n);
  return YROUTING_AREA_UNDETERMINED;
}

void remember_layer(const char *layer) {
  ConsReaderState *st = ICreadcons_state();
  // The state owns a copy, as the lexer's strings may be emptied after an object. The old copy is
  // freed first, so layer must not point to it.
  if (st->routing_layer) YFREE(st->routing_layer);
  st->routing_layer = layer ? Ystrclone(layer) : nullptr;
}

}  // namespace

// ---- Default callbacks ----

void cons_route_defaults(ConsReaderCallbacks *callbacks) {
  callbacks->routing_begin = cons_routing_area;
  callbacks->routing_rect = cons_default_rect;
  callbacks->routing_wire = cons_default_wire;
  callbacks->routing_point = cons_default_point;
  callbacks->routing_via = cons_default_via;
}

int cons_routing_area(void *, const char *file, int fixed) {
  // The area is named after the file itself: a directory's '_' or '.'
  // must not decide its index.
  std::string name = file ? file : "";
  // The directory goes before the extension is looked for: "/lib_2/chip_top.rt" becomes
  // "chip_top.rt", then "chip_top", which gives TOP. A null file leaves an empty name, hence
  // ENTIRE.
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  int index = area_index(name);
  // Yrouting_init reads an undetermined index from the name by its own
  // rule (chip_R3 is region 3); looking for the index it stores keeps one
  // area per file instead of a new one at every ROUTING keyword.
  if (index == YROUTING_AREA_UNDETERMINED) index = Yrouting_name_mode(name.c_str());

  RoutingArea **link = &YroutingG;
  // An area matches only when both its name, ignoring case, and its mode agree. Walking by link
  // lets the match be cut out without tracking its predecessor.
  while (*link && (strcasecmp((*link)->name, name.c_str()) || (*link)->mode != index))
    link = &(*link)->next;
  if (RoutingArea *area = *link) {
    *link = area->next;
    // The area has to be unlinked before this line: if it is already the head, YroutingG would
    // still be the area itself and the list would loop.
    area->next = YroutingG;
    YroutingG = area;
  } else {
    Yrouting_init(name.c_str(), index, 0);
  }
  ConsReaderState *st = ICreadcons_state();
  if (st->net_name) Yrouting_net_group(st->net_name, st->net_group, fixed);
  return 0;
}

int cons_default_rect(void *, const char *layer, double x1, double y1, double x2, double y2,
                      int bits) {
  ConsReaderState *st = ICreadcons_state();
  if (layer) {
    if (_Yreadpar_layer2id(layer, 1) == -1) {
      // Forgetting the layer makes following rectangles without a layer drop out too, instead of
      // landing on the layer before the unknown one.
      remember_layer(nullptr);
      return 0;
    }
    remember_layer(layer);
  } else if (!st->routing_layer) {
    return 0;
  }
  RoutingObject *rect = Yrouting_wire_init(st->routing_layer, YROUTING_RECT);
  if (!rect) return 0;
  // FEED and KEEPOUT make the store's feed and keepout rectangles, so that
  // what the routing file writes of them reads back the same.
  Yrouting_wire_marked_rect(rect, x1, y1, x2, y2, bits);
  return 0;
}

int cons_default_wire(void *, const char *layer, double width, int end_style, int bits) {
  if (!layer) return 0;
  if (_Yreadpar_layer2id(layer, 1) == -1) {
    remember_layer(nullptr);
    return 0;
  }
  remember_layer(layer);
  Yrouting_wire_init(layer, end_style | bits);
  // A negative width means that no WIDTH was given, so the width is not set; 0 is a given width.
  if (width >= 0) Yrouting_wire_width(nullptr, width);
  return 0;
}

int cons_default_point(void *, double x, double y) {
  // The callback has no parameter for the extension, so cons_route_wire_point leaves it in the
  // state for the length of the call. Negative means none, and 0 is a real extension.
  const double extension = ICreadcons_state()->last_ext;
  if (extension >= 0)
    Yrouting_wire_pt_ext(nullptr, x, y, extension);
  else
    Yrouting_wire_pt(nullptr, x, y, 3);
  return 0;
}

int cons_default_via(void *, const char *name, double x, double y, int orient, int columns,
                     int rows) {
  // The counts alone decide: 3 by 2 makes an array, while a zero in either makes a single via.
  if (columns > 0 && rows > 0) Yrouting_via_array(name, x, y, orient, columns, rows);
  else Yrouting_via(name, x, y, orient);
  return 0;
}

// ---- Prerouting ----

void cons_route_begin(int fixed) {
  // Runs ahead of the apply check, so it happens even when prerouting is not applied.
  ICreadcons_present(CONS_ROUTING, 1);
  ConsReaderState *st = ICreadcons_state();
  if (cons_applies(CONS_ROUTING))
    CONS_SLOT(routing_begin, st->lexer ? st->lexer->filename : nullptr, fixed);
  if (FILE *out = route_echo()) fprintf(out, " %s\n", kw(fixed ? "FIXED_ROUTING" : "ROUTING"));
}

void cons_route_point(double x, double y) {
  ConsReaderState *st = ICreadcons_state();
  st->last_x = x;
  st->last_y = y;
}

void cons_route_rect_begin(const char *layer, int bits) {
  ConsReaderState *st = ICreadcons_state();
  // The second corner will overwrite last_x and last_y through cons_route_point, so the first is
  // copied now.
  rect_x1S = st->last_x;
  rect_y1S = st->last_y;
  // Only the pointer is kept, so the layer's text must stay alive until cons_route_rect_end has
  // echoed it.
  rect_layerS = layer;
  rect_bitsS = bits;
}

void cons_route_rect_end() {
  ConsReaderState *st = ICreadcons_state();
  if (cons_applies(CONS_ROUTING))
    CONS_SLOT(routing_rect, rect_layerS, rect_x1S, rect_y1S, st->last_x, st->last_y, rect_bitsS);
  if (FILE *out = route_echo()) {
    char words[64] = "";
    if (rect_bitsS & YROUTING_ATTRIBUTES) Ynetlist_route_attributes(rect_bitsS, words);
    fprintf(out, "\t%s", kw("RECT"));
    if (rect_layerS) fprintf(out, " %s", rect_layerS);
    if (*words) fprintf(out, " %s", words);
    fputs(" ( ", out);
    Yscale_out_fp(out, rect_x1S, YSCALE_BLANK_AFTER);
    Yscale_out_fp(out, rect_y1S, YSCALE_BLANK_AFTER);
    fputs(") ( ", out);
    Yscale_out_fp(out, st->last_x, YSCALE_BLANK_AFTER);
    Yscale_out_fp(out, st->last_y, YSCALE_BLANK_AFTER);
    fputs(")\n", out);
  }
  // Comes last because it may empty the string table, and the echo above still uses the layer
  // name.
  object_done();
}

void cons_route_wire_begin(const char *layer, double width, int end_style, int bits) {
  if (cons_applies(CONS_ROUTING)) CONS_SLOT(routing_wire, layer, width, end_style, bits);
  if (FILE *out = route_echo()) {
    char words[64] = "";
    if (bits & YROUTING_ATTRIBUTES) Ynetlist_route_attributes(bits, words);
    const char *style = end_style & YROUTING_EXTENSION ? "+" : "-";
    // kw() answers one shared buffer: one keyword per call.
    fprintf(out, "\t%s", kw("WIRE"));
    fprintf(out, " %s %s %s ", layer, style, words);
    // Exactly -1.0 stands for a wire without WIDTH. The line stays open for the points, and
    // cons_route_wire_end closes it.
    if (width != -1.0) {
      fprintf(out, "%s ", kw("WIDTH"));
      Yscale_out_fp(out, width, 0);
    }
  }
}

void cons_route_wire_point(double extension) {
  ConsReaderState *st = ICreadcons_state();
  // For a point at 10 20 with extension 5, cons_route_point has stored 10 and 20 and this adds 5,
  // so cons_default_point sees all three.
  st->last_ext = extension;
  if (cons_applies(CONS_ROUTING)) CONS_SLOT(routing_point, st->last_x, st->last_y);
  // Reset at once so that the extension does not stick to a later point; the echo below therefore
  // uses the parameter.
  st->last_ext = -1.0;
  if (FILE *out = route_echo()) {
    fputs(" ( ", out);
    Yscale_out_fp(out, st->last_x, YSCALE_BLANK_AFTER);
    Yscale_out_fp(out, st->last_y, YSCALE_BLANK_AFTER);
    if (extension >= 0) Yscale_out_fp(out, extension, YSCALE_BLANK_AFTER);
    fputc(')', out);
  }
}

void cons_route_wire_end() {
  if (cons_applies(CONS_ROUTING)) CONS_SLOT(routing_wire_end);
  if (FILE *out = route_echo()) fputc('\n', out);
  object_done();
}

void cons_route_via(const char *name, int form, int orient, int columns, int rows) {
  ConsReaderState *st = ICreadcons_state();
  // The callback does not get form, so the caller must pass zero counts for a via without ARRAY,
  // or cons_default_via would build an array.
  if (cons_applies(CONS_ROUTING))
    CONS_SLOT(routing_via, name, st->last_x, st->last_y, orient, columns, rows);
  if (FILE *out = route_echo()) {
    fprintf(out, "\t%s %s ( ", kw("VIA"), name);
    Yscale_out_fp(out, st->last_x, YSCALE_BLANK_AFTER);
    Yscale_out_fp(out, st->last_y, YSCALE_BLANK_AFTER);
    fputc(')', out);
    if (form & CONS_VIA_ARRAY) fprintf(out, " %s %d %d", kw("ARRAY"), columns, rows);
    if (form & CONS_VIA_ORIENT) fprintf(out, " %s %d", kw("ORIENT"), orient);
    fputc('\n', out);
  }
  object_done();
}

// ---- Global routes ----

void cons_groute_begin(const char *net) {
  // Sent before the groups, pins and shapes, whose callbacks do not carry the net's name.
  CONS_SLOT(groute_net, net);
  if (FILE *out = groute_echo()) fprintf(out, " %s %s\n", kw("GLOBAL_ROUTING"), net);
}

void cons_groute_group(int group) {
  CONS_SLOT(groute_group, group);
  if (FILE *out = groute_echo()) fprintf(out, " %d", group);
}

void cons_groute_pins(const char *a, const char *b, const char *c) {
  CONS_SLOT(groute_pin, a, b, c);
  if (FILE *out = groute_echo()) {
    // A null c selects the two-name form, "(a b)" instead of "(a b c)".
    if (c) fprintf(out, " (%s %s %s)", a, b, c);
    else fprintf(out, " (%s %s)", a, b);
  }
}

void cons_groute_point(double x, double y) {
  CONS_SLOT(groute_point, x, y);
  if (FILE *out = groute_echo()) {
    fputs(" (", out);
    Yscale_out_fp(out, x, 0);
    Yscale_out_fp(out, y, YSCALE_BLANK_BEFORE);
    fputc(')', out);
  }
}

void cons_groute_area(double x1, double y1, double x2, double y2) {
  CONS_SLOT(groute_area, x1, y1, x2, y2);
  if (FILE *out = groute_echo()) {
    fputs(" (", out);
    Yscale_out_fp(out, x1, 0);
    Yscale_out_fp(out, y1, YSCALE_BLANK_BEFORE);
    Yscale_out_fp(out, x2, YSCALE_BLANK_BEFORE);
    Yscale_out_fp(out, y2, YSCALE_BLANK_BEFORE);
    fputc(')', out);
  }
}

void cons_groute_layer(const char *layer) {
  CONS_SLOT(groute_layer, layer);
  if (FILE *out = groute_echo()) fprintf(out, " %s %s", kw("LAYER"), layer);
}

void cons_groute_row(int row) {
  CONS_SLOT(groute_row, row);
  if (FILE *out = groute_echo()) fprintf(out, " %s %ld", kw("ROW"), static_cast<long>(row));
}

void cons_groute_side(const char *side) {
  CONS_SLOT(groute_side, side);
  if (FILE *out = groute_echo()) fprintf(out, " %s %s", kw("SIDE"), side);
}

void cons_groute_object_end() {
  CONS_SLOT(groute_object_end);
  // The parts of an object each begin with a blank and leave the line open, so the newline is
  // written here.
  if (FILE *out = groute_echo()) fputc('\n', out);
}

// Needs no echo, since each object has already closed its own line.
void cons_groute_end() { CONS_SLOT(groute_end); }
