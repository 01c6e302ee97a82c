/* DEF: the design, its rows, tracks, vias, components, pins, nets, special
 * nets, groups, constraints, regions, pin properties, property definitions,
 * fences and keepouts.  Every statement is reported through the callback
 * record; the parser builds nothing.  Before some words the actions set the
 * lexer's string-mode counters, so that the next words read as names: those
 * actions stand right after the word's token, where the parser has not read
 * ahead yet.
 */
%{
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "native.h"
#include "rules.h"
#include "ydef.h"
#include "ydef_lex_hot.h"
#include "ymessage.h"

static void def_syntax_error(LefDefLexer *lexer, const char *message, int state, int token);
#define YYERROR_CALL(msg) def_syntax_error(lexer, msg, yystate, yychar)
union YYSTYPE;
[[gnu::always_inline]] static inline int DEF_yylex(YYSTYPE *value, LefDefLexer *lexer);

/* Calls a slot of the callback record, when set, with its user-data word. */
#define DEF_CALL(slot, ...)                                                                     \
  do {                                                                                          \
    DefReaderCallbacks *c_ = Ydef_callbacksG;                                                   \
    if (c_ && c_->slot)                                                                         \
      c_->slot(c_->userdata[offsetof(DefReaderCallbacks, slot) / sizeof(void *)] __VA_OPT__(,) __VA_ARGS__); \
  } while (0)

/* The routing file's pieces go to their own slots when these are set (with
 * the words plain DEF has not), else to the plain slots. */
#define DEF_HAS(slot) (Ydef_callbacksG && Ydef_callbacksG->slot)

static constexpr int kMany = 1000000000;  /* "the rest of the statement" as a name count */

static void names(LefDefLexer *lexer, int name_count) { lexer->name_count = name_count; }
static void names_numbers(LefDefLexer *lexer, int count) { lexer->name_count = lexer->number_count = count; }

/* A number used as a coordinate, width, step or extension. */
static double def_real(double raw) {
  DefReaderCallbacks *c = Ydef_callbacksG;
  return c && c->real ? c->real(c->userdata[YDEF_REAL], raw) : raw;
}

/* A number where a name stands, as "%f" text (tracked like the lexer's strings). */
static char *def_number_name(LefDefLexer *lexer, double value) {
  char text[512];
  snprintf(text, sizeof text, "%f", value);
  return STR_string_create(lexer->reserved, text);
}

static double def_default_extension() { return Ydef_callbacksG ? Ydef_callbacksG->extension : 0.0; }

/* Every point becomes the last point, for the '*' of the next one. */
static void def_last_point(double x, double y, double extension) {
  if (!Ydef_callbacksG) return;
  Ydef_callbacksG->last_x = x;
  Ydef_callbacksG->last_y = y;
  Ydef_callbacksG->last_extension = extension;
}
static double def_last_x() { return Ydef_callbacksG ? Ydef_callbacksG->last_x : 0.0; }
static double def_last_y() { return Ydef_callbacksG ? Ydef_callbacksG->last_y : 0.0; }

/* The points of the statement being read.  The points of a rule come one
 * after the other, far fewer than the ring holds, so an index stays valid
 * until its rule is reduced. */
struct DefPoint {
  double x, y, e;
};
static constexpr unsigned kPointRing = 64;
static DefPoint pointsS[kPointRing];
static unsigned pointNextS;

static unsigned def_point(double x, double y) {
  unsigned index = pointNextS++ % kPointRing;
  pointsS[index] = DefPoint{x, y, 0.0};
  return index;
}
static DefPoint &def_pt(unsigned index) { return pointsS[index % kPointRing]; }

/* The via array and orientation code after a net via's point (one at a time). */
struct DefViaPlacement {
  int orient, columns, rows;
};
static DefViaPlacement viaPlacementS;

static void def_clf_width(double width) {
  if (Ydef_callbacksG) Ydef_callbacksG->clf_width = width;
}
static double def_clf_width() { return Ydef_callbacksG ? Ydef_callbacksG->clf_width : -1.0; }

static void def_via_reserved(LefDefLexer *lexer, int on);

static void def_net_rect(char *layer, int attributes, double x1, double y1, double x2, double y2) {
  if (DEF_HAS(wire_rect_attr)) DEF_CALL(wire_rect_attr, layer, attributes, x1, y1, x2, y2);
  else DEF_CALL(wire_rect, layer, x1, y1, x2, y2);
}

/* A VIRTUAL word in a path: its next point starts a new wire there on the
 * same layer, with nothing between. */
static bool virtualS;

static void def_tail_point(const DefPoint &p) {
  if (virtualS && DEF_HAS(wire_jump)) DEF_CALL(wire_jump, p.x, p.y, p.e);
  else DEF_CALL(wire_point, p.x, p.y, p.e);
  virtualS = false;
}

/* A word after a path's point: VIRTUAL, or the via placed there. */
static void def_tail_word(char *word) {
  if (word && !strcasecmp(word, "VIRTUAL")) {
    virtualS = true;
    return;
  }
  DefReaderCallbacks *c = Ydef_callbacksG;
  DEF_CALL(wire_via, word, c->last_x, c->last_y, c->last_extension);
}

/* The via of a special wiring + VIA, placed at each of its points. */
static char *specialViaS;
static int specialViaOrientS;

/* What a file holds beyond the statements read here is passed over, with
 * one warning for each kind of statement or option in a file. */
static std::set<std::string> passedOverS;

static void def_passed_over(LefDefLexer *lexer, const std::string &what) {
  if (passedOverS.insert(what).second)
    Ymessage_print2(YMSG_WARNING, "readdef", "%s (first at line %d) is not read; passed over.\n", what.c_str(),
                    lexer->line + 1);
}

/* The words of an option read in name mode (every word a name), up to the
 * next plus sign or semicolon. */
static std::vector<std::string> optionWordsS;

static void def_option_word(LefDefLexer *lexer, char *word) {
  optionWordsS.emplace_back(word ? word : "");
  if (word) ldlex_free_string(lexer, word);
}

/* The parameters of a via the file generates from a via rule (VIARULE,
 * CUTSIZE, LAYERS, CUTSPACING, ENCLOSURE, ROWCOL, ORIGIN, OFFSET). */
struct GeneratedVia {
  bool given;
  std::string layer[3];  /* bottom metal, cut, top metal */
  double cut[2], spacing[2], enclosure[4], origin[2], offset[4];
  int rows, columns;
};
static GeneratedVia viaS;

static void def_via_start() { viaS = GeneratedVia{false, {}, {0, 0}, {0, 0}, {0, 0, 0, 0}, {0, 0}, {0, 0, 0, 0}, 1, 1}; }

/* The option's words as n numbers, scaled when they are lengths. */
static bool def_option_numbers(double *values, size_t n, bool lengths) {
  if (optionWordsS.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char *end;
    double v = strtod(optionWordsS[i].c_str(), &end);
    if (end == optionWordsS[i].c_str() || *end) return false;
    values[i] = lengths ? def_real(v) : v;
  }
  return true;
}

/* A via option of the generated form; false when the word is none of them. */
static bool def_generated_via_option(LefDefLexer *lexer, const char *word) {
  struct Numbers {
    const char *word;
    double *values;
    size_t n;
  };
  const Numbers kNumbers[] = {{"CUTSIZE", viaS.cut, 2}, {"CUTSPACING", viaS.spacing, 2},
                              {"ENCLOSURE", viaS.enclosure, 4}, {"ORIGIN", viaS.origin, 2},
                              {"OFFSET", viaS.offset, 4}};
  bool ok = true;
  if (!strcasecmp(word, "VIARULE")) {
    ok = optionWordsS.size() == 1;
  } else if (!strcasecmp(word, "LAYERS")) {
    ok = optionWordsS.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i) viaS.layer[i] = optionWordsS[i];
  } else if (!strcasecmp(word, "ROWCOL")) {
    double rc[2];
    ok = def_option_numbers(rc, 2, false) && rc[0] >= 1 && rc[1] >= 1 && rc[0] <= 10000 && rc[1] <= 10000;
    if (ok) viaS.rows = (int)rc[0], viaS.columns = (int)rc[1];
  } else {
    const Numbers *found = nullptr;
    for (const Numbers &n : kNumbers)
      if (!strcasecmp(word, n.word)) found = &n;
    if (!found) return false;
    ok = def_option_numbers(found->values, found->n, true);
  }
  if (ok) {
    viaS.given = true;
  } else {
    std::string text = std::string("Bad values of the via's + ") + word;
    def_syntax_error(lexer, text.c_str(), 0, 0);
  }
  return true;
}

/* A generated via as the rectangles of its three layers: the cut array
 * centred on the origin, each metal around it by its enclosure, moved by its
 * offset, the whole moved by the via's origin. */
static void def_generated_via_rects(LefDefLexer *lexer) {
  if (!viaS.given) return;
  if (viaS.layer[0].empty() || viaS.cut[0] <= 0 || viaS.cut[1] <= 0) {
    def_syntax_error(lexer, "A generated via needs + LAYERS and + CUTSIZE", 0, 0);
    return;
  }
  const GeneratedVia &v = viaS;
  double w = v.columns * v.cut[0] + (v.columns - 1) * v.spacing[0];
  double h = v.rows * v.cut[1] + (v.rows - 1) * v.spacing[1];
  double ox = v.origin[0], oy = v.origin[1];
  auto rect = [&](const std::string &layer, double x1, double y1, double x2, double y2) {
    DEF_CALL(via_rect, STR_string_create(lexer->reserved, layer.c_str()), ox + x1, oy + y1, ox + x2, oy + y2);
  };
  for (int m = 0; m < 2; ++m) {
    const double *e = v.enclosure + 2 * m, *o = v.offset + 2 * m;
    rect(v.layer[2 * m], o[0] - w / 2 - e[0], o[1] - h / 2 - e[1], o[0] + w / 2 + e[0], o[1] + h / 2 + e[1]);
  }
  for (int r = 0; r < v.rows; ++r)
    for (int c = 0; c < v.columns; ++c) {
      double x = -w / 2 + c * (v.cut[0] + v.spacing[0]), y = -h / 2 + r * (v.cut[1] + v.spacing[1]);
      rect(v.layer[1], x, y, x + v.cut[0], y + v.cut[1]);
    }
}

/* A special wiring polygon (+ POLYGON layer pt pt pt ...) as the
 * rectangles of its horizontal bands, which cover it exactly when every
 * edge runs along an axis.  Its words from first on are the coordinates,
 * "*" repeating the last point's. */
static void def_polygon(LefDefLexer *lexer, const std::string &layer, size_t first) {
  std::vector<std::pair<double, double>> points;
  double x = def_last_x(), y = def_last_y();
  for (size_t i = first; i + 1 < optionWordsS.size(); i += 2) {
    const std::string &a = optionWordsS[i], &b = optionWordsS[i + 1];
    if (a != "*") x = def_real(strtod(a.c_str(), nullptr));
    if (b != "*") y = def_real(strtod(b.c_str(), nullptr));
    points.emplace_back(x, y);
  }
  const size_t n = points.size();
  bool rectilinear = n >= 4 && (optionWordsS.size() - first) % 2 == 0;
  for (size_t i = 0; rectilinear && i < n; ++i) {
    const auto &p = points[i], &q = points[(i + 1) % n];
    rectilinear = p.first == q.first || p.second == q.second;
  }
  if (!rectilinear) return def_passed_over(lexer, "+ POLYGON with an edge off the axes or too few points");
  def_last_point(x, y, def_default_extension());
  std::vector<double> ys;
  for (const auto &p : points) ys.push_back(p.second);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const double middle = (ys[k] + ys[k + 1]) / 2;
    std::vector<double> xs;  // the vertical edges crossing the band
    for (size_t i = 0; i < n; ++i) {
      const auto &p = points[i], &q = points[(i + 1) % n];
      if (p.first == q.first && std::min(p.second, q.second) < middle && middle < std::max(p.second, q.second))
        xs.push_back(p.first);
    }
    std::sort(xs.begin(), xs.end());
    for (size_t j = 0; j + 1 < xs.size(); j += 2)
      if (xs[j] < xs[j + 1])
        def_net_rect(STR_string_create(lexer->reserved, layer.c_str()), 0, xs[j], ys[k], xs[j + 1], ys[k + 1]);
  }
}

/* The layer of a + POLYGON whose points follow its + MASK. */
static std::string polygonLayerS;
/* Inside SPECIALNETS, where + POLYGON is special wiring. */
static bool specialNetsS;

/* An option outside the dialect; inside a via, the generated form is read.
 * Special wiring's + POLYGON is read; + MASK (the mask of a multiple
 * patterning layer) is taken and not kept. */
static void def_other_option(LefDefLexer *lexer, char *word, bool in_via) {
  if (!word) return;
  std::string layer;
  std::swap(layer, polygonLayerS);
  if (specialNetsS && !strcasecmp(word, "POLYGON") && !optionWordsS.empty()) {
    if (optionWordsS.size() == 1)
      polygonLayerS = optionWordsS[0];
    else
      def_polygon(lexer, optionWordsS[0], 1);
  } else if (specialNetsS && !strcasecmp(word, "MASK")) {
    if (!layer.empty()) def_polygon(lexer, layer, 1);
  } else if (!(in_via && def_generated_via_option(lexer, word))) {
    def_passed_over(lexer, std::string("+ ") + word);
  }
  optionWordsS.clear();
}

/* A pin's first + PORT is read as the pin's shape and place; the later
 * ports of the pin are passed over. */
static int pinPortsS;

static void def_pin_option(LefDefLexer *lexer, char *word) {
  if (!word || strcasecmp(word, "PORT") || !optionWordsS.empty()) {
    def_other_option(lexer, word, false);
  } else if (++pinPortsS > 1) {
    def_passed_over(lexer, "+ PORT after a pin's first");
  }
}

/* Sections of the format that are not read here are passed over to their
 * END and name (a null name: a statement, to its ';'). */
static void def_skip_statement(LefDefLexer *lexer, const char *section);


static void def_net_via(char *via, double x, double y, int orient, int columns, int rows) {
  double extension = def_default_extension();
  if (DEF_HAS(net_via_array)) DEF_CALL(net_via_array, via, x, y, extension, orient, columns, rows);
  else DEF_CALL(net_via, via, x, y, extension);
}

static void def_clf_start(char *name, int attributes, double x, double y, double extension) {
  if (DEF_HAS(clf_wire_start)) DEF_CALL(clf_wire_start, name, attributes, def_clf_width(), x, y, extension);
  else DEF_CALL(special_wire_start, name, def_clf_width(), x, y, extension);
}

/* ORIENT is no DEF keyword: after a via's point it arrives as a name, with
 * an orientation code 0 to 7.  Answers 0 after reporting anything else. */
static int def_via_orient(LefDefLexer *lexer, const char *word, double code, int *orient) {
  if (strcasecmp(word, "ORIENT")) {
    def_syntax_error(lexer, "Expected ORIENT or the end of the via", 0, 0);
    return 0;
  }
  if (code < 0 || code > 7 || code != (int)code) {
    def_syntax_error(lexer, "A via's ORIENT is a code from 0 to 7", 0, 0);
    return 0;
  }
  *orient = (int)code;
  return 1;
}
%}

/* The parser's stack and values are its own locals, which the compiler keeps
 * in registers. */
%pure-parser
%parse-param { LefDefLexer *lexer }
%lex-param { LefDefLexer *lexer }

/* Eight bytes, copied on every shift and reduction: a point is an index
 * into the ring of points. */
%union {
  double num;
  char *text;
  int ival;
  const char *word;
  unsigned pt;
}

%token <num> NUMBER
%token <text> STRING QSTRING
%token HISTORY DESIGN VIA VIAS TECH UNITS DISTANCE MICRONS RECT SITE DIE_AREA PINS DCAP
%token MINPINS WIRECAP TRACKS GCELLGRID DO BY STEP LAYER COMPS COMP_GEN SOURCE WEIGHT
%token FIXED COVER PLACED FOREIGN REGION REGIONS NETS MUSTJOIN ORIGINAL USE STYLE PATTERN
%token ESTCAP ROUTED NEW SNETS WIDTH VOLTAGE SPACING N S E W FN FS FE FW GROUPS SOFT MAXX
%token MAXY MAXHALFPERIMETER CONSTRAINTS NET PATH SUM DIFF RISEMAX RISEMIN FALLMIN FALLMAX
%token WIREDLOGIC MAXDIST ASSERTIONS END ARRAY FLOORPLAN PROPERTY ROW PATTERNNAME DIRECTION
%token SPECIAL INPUT OUTPUT INOUT FEEDTHRU SHAPE RING STRIPE FOLLOWPIN IOWIRE COREWIRE
%token BLOCKWIRE FILLWIRE DRCFILL BLOCKAGEWIRE PADRING BLOCKRING UNPLACED PROPERTYDEFINITIONS
%token VERSION BUSBITCHARS NAMESCASESENSITIVE ON OFF DIVIDERCHAR COMPONENT SNET FENCE GROUP
%token PIN COMPONENTPIN KEEPOUT RANGE SYNTHESIZED ICNETLIST_CONTRACTED ICFEEDS_RETAINED
%token ICCOVER_PINS FLEXIBLE CLF PINPROPERTIES REAL BEGINEXT
/* Sections and statements of later versions, passed over. */
%token BLOCKAGES FILLS NONDEFAULTRULES SCANCHAINS SLOTS STYLES COMPONENTMASKSHIFT

%type <num> real
%type <text> name pname
%type <ival> orient place_status group_opt route_words route_word clf_attributes clf_attribute
%type <ival> via_orient
%type <word> wire_kind passed_section
%type <pt> point path_point xy tail_point

%start def_file

%%

def_file
	: { passedOverS.clear(); specialNetsS = false; polygonLayerS.clear(); } version_opt case_opt items end_design_opt
	;

version_opt
	: /* empty */
	| VERSION NUMBER ';'
	;

case_opt
	: /* empty */
	| NAMESCASESENSITIVE ON { ldlex_case_sensitive(lexer, 1); } ';'
	| NAMESCASESENSITIVE OFF { ldlex_case_sensitive(lexer, 0); } ';'
	;

end_design_opt
	: /* empty */
	| END DESIGN		{ DEF_CALL(end_design); }
	;

/* A syntax error drops tokens until a statement can begin. */
items
	: /* empty */
	| items item
	| items error
	;

item
	: DESIGN { names(lexer, 1); } name ';'	{ DEF_CALL(design, $3); }
	| TECH { names(lexer, 1); } name ';'
	| ARRAY { names(lexer, 1); } name ';'
	| FLOORPLAN { names(lexer, 1); } name ';'
	| passed_section	{ def_skip_statement(lexer, $1); }
	| HISTORY ';'
	| UNITS DISTANCE MICRONS NUMBER ';'
		{ DEF_CALL(units, $4); }
	| DIVIDERCHAR QSTRING ';'
	| BUSBITCHARS QSTRING ';'
	| site_stmt
	| DIE_AREA point point ';'
		{ DEF_CALL(diearea, def_pt($2).x, def_pt($2).y, def_pt($3).x, def_pt($3).y); }
	| DIE_AREA point point point fence_points ';'
		{ def_passed_over(lexer, "DIEAREA polygon"); }
	| DCAP NUMBER mincaps END DCAP
	| pins_section
	| tracks_stmt
	| GCELLGRID name real DO NUMBER STEP real ';'
	| row_stmt
	| PROPERTYDEFINITIONS propdefs END PROPERTYDEFINITIONS
	| ICNETLIST_CONTRACTED ';'
		{ DEF_CALL(icnetlist, 1, 0); }
	| ICNETLIST_CONTRACTED ICFEEDS_RETAINED ';'
		{ DEF_CALL(icnetlist, 1, 1); }
	| ICNETLIST_CONTRACTED OFF ';'
		{ DEF_CALL(icnetlist, 0, 0); }
	| ICCOVER_PINS ON ';'	{ DEF_CALL(iccover_pins, 1); }
	| ICCOVER_PINS OFF ';'	{ DEF_CALL(iccover_pins, 0); }
	| vias_section
	| comps_section
	| nets_section
	| snets_section
	| groups_section
	| constraints_section
	| regions_section
	| pinprops_section
	| fence_stmt
	;

passed_section
	: BLOCKAGES		{ $$ = "BLOCKAGES"; }
	| FILLS			{ $$ = "FILLS"; }
	| NONDEFAULTRULES	{ $$ = "NONDEFAULTRULES"; }
	| SCANCHAINS		{ $$ = "SCANCHAINS"; }
	| SLOTS			{ $$ = "SLOTS"; }
	| STYLES		{ $$ = "STYLES"; }
	| COMPONENTMASKSHIFT	{ $$ = nullptr; }
	;

/* ---- values ---- */

real	: NUMBER		{ $$ = def_real($1); }
	;

/* A name: a number in its place reads as "%f" text, a plus sign as "+". */
pname	: STRING
	| NUMBER		{ $$ = def_number_name(lexer, $1); }
	;

name	: pname
	| '+'			{ $$ = STR_string_create(lexer->reserved, "+"); }
	;

orient	: N	{ $$ = 0; }
	| FS	{ $$ = 1; }
	| FN	{ $$ = 2; }
	| S	{ $$ = 3; }
	| FE	{ $$ = 4; }
	| FW	{ $$ = 5; }
	| W	{ $$ = 6; }
	| E	{ $$ = 7; }
	;

/* The two coordinates of a point in parentheses; '*' repeats the last point's. */
xy	: real real		{ $$ = def_point($1, $2); }
	| '*' real		{ $$ = def_point(def_last_x(), $2); }
	| real '*'		{ $$ = def_point($1, def_last_y()); }
	;

point	: '(' xy ')'
		{ $$ = $2; DefPoint &p = def_pt($$); p.e = def_default_extension(); def_last_point(p.x, p.y, p.e); }
	| real real
		{ $$ = def_point($1, $2); DefPoint &p = def_pt($$); p.e = def_default_extension(); def_last_point(p.x, p.y, p.e); }
	;

/* A point of a wire, which may carry its extension. */
path_point
	: point
	| '(' xy real ')'
		{ $$ = $2; DefPoint &p = def_pt($$); p.e = $3; def_last_point(p.x, p.y, p.e); }
	;

place_status
	: FIXED			{ $$ = YDEF_FIXED; }
	| COVER			{ $$ = YDEF_FIXED; }
	| PLACED		{ $$ = YDEF_PLACED; }
	| UNPLACED		{ $$ = YDEF_UNPLACED; }
	;

/* Property values: names, numbers and quoted strings. */
prop_values
	: prop_value
	| prop_values prop_value
	;

prop_value
	: pname
	| QSTRING
	;

/* Options of later DEF versions: their words up to the next plus sign or
 * semicolon are names, passed over (the generated form of a via is read). */
other_option
	: '+' STRING { names_numbers(lexer, kMany); } option_words
		{ def_other_option(lexer, $2, false); }
	;

option_words
	: /* empty */
	| option_words STRING	{ def_option_word(lexer, $2); }
	| option_words QSTRING	{ def_option_word(lexer, $2); }
	| option_words '('
	| option_words ')'
	| option_words '*'	{ optionWordsS.emplace_back("*"); }
	;

/* ---- design statements ---- */

site_stmt
	: SITE { names(lexer, 1); } name real real orient DO NUMBER BY NUMBER STEP real real ';'
		{ DEF_CALL(site, $3, $4, $5, $6, Yscale_to_int($8), Yscale_to_int($10), $12, $13); }
	;

mincaps
	: /* empty */
	| mincaps MINPINS NUMBER WIRECAP NUMBER ';'
	;

tracks_stmt
	: TRACKS { DEF_CALL(tracks); } name real DO NUMBER STEP real track_layers ';'
		{ DEF_CALL(tracks_end, $3, $4, $6, $8); }
	;

track_layers
	: /* empty */
	| LAYER track_layer_names
	;

track_layer_names
	: name			{ DEF_CALL(track_layer, $1); }
	| track_layer_names name	{ DEF_CALL(track_layer, $2); }
	;

row_stmt
	: ROW { names_numbers(lexer, 2); } name name real real orient DO NUMBER BY NUMBER STEP real real
	  row_properties ';'
		{ DEF_CALL(row, $4, $5, $6, $7, Yscale_to_int($9), Yscale_to_int($11), $13, $14); }
	;

row_properties
	: /* empty */
	| row_properties '+' PROPERTY { names(lexer, 100000); } prop_values { names(lexer, 0); }
	;

propdefs
	: /* empty */
	| propdefs propdef
	| propdefs error
	;

propdef
	: propdef_object { names(lexer, 1); } name propdef_type ';'
	;

propdef_object
	: DESIGN | NET | SNET | REGION | GROUP | COMPONENT | ROW | PIN | COMPONENTPIN
	;

propdef_type
	: REAL range_opt number_opt
	| NUMBER range_opt number_opt
	| STRING range_opt propdef_value_opt
	;

range_opt
	: /* empty */
	| RANGE NUMBER NUMBER
	;

number_opt
	: /* empty */
	| NUMBER
	;

propdef_value_opt
	: number_opt
	| QSTRING
	;

fence_stmt
	: fence_kind ';'	{ DEF_CALL(fence_end); }
	;

fence_kind
	: FENCE { names(lexer, 2); } name { names(lexer, 0); DEF_CALL(fence, $3, 1); } fence_points
	| KEEPOUT { names(lexer, 2); } name { names(lexer, 0); DEF_CALL(fence, $3, 0); } fence_points
	;

fence_points
	: /* empty */
	| fence_points point	{ DEF_CALL(fence_point, def_pt($2).x, def_pt($2).y); }
	;

/* ---- vias ---- */

vias_section
	: VIAS NUMBER ';' vias END VIAS
	;

vias
	: /* empty */
	| vias via
	| vias error
	;

via
	: '-' { names(lexer, 1); } name { def_via_start(); DEF_CALL(via, $3); } via_parts ';'
		{ def_generated_via_rects(lexer); DEF_CALL(via_end); }
	;

via_parts
	: /* empty */
	| via_parts via_part
	;

via_part
	: '+' RECT { names(lexer, 1); } name point point
		{ DEF_CALL(via_rect, $4, def_pt($5).x, def_pt($5).y, def_pt($6).x, def_pt($6).y); }
	| '+' PATTERNNAME { names(lexer, 1); } name
	| '+' STRING { names_numbers(lexer, kMany); } option_words
		{ def_other_option(lexer, $2, true); }
	| '+' PATTERN { names_numbers(lexer, kMany); } option_words
		{ optionWordsS.clear(); def_passed_over(lexer, "+ PATTERN of a generated via"); }
	;

/* ---- components ---- */

comps_section
	: COMPS NUMBER ';' { DEF_CALL(components, $2); } components END COMPS
		{ DEF_CALL(components_end); }
	;

components
	: /* empty */
	| components component
	| components error
	;

component
	: '-' { names(lexer, kMany); } pname pname { DEF_CALL(component, $3, $4); }
	  component_nets { names(lexer, 0); } component_options ';'
		{ DEF_CALL(component_end); ldlex_empty_strings(lexer); }
	;

component_nets
	: /* empty */
	| component_nets pname	{ DEF_CALL(component_net, $2); }
	;

component_options
	: /* empty */
	| component_options component_option
	;

component_option
	: '+' COMP_GEN name name
	| '+' SOURCE name
	| '+' place_status point orient
		{ DEF_CALL(component_place, $2, def_pt($3).x, def_pt($3).y, $4); }
	| '+' UNPLACED
	| '+' WEIGHT NUMBER
	| '+' FOREIGN name point foreign_orient
	| '+' REGION { names(lexer, 1); } component_region
	| '+' PROPERTY prop_values
	| other_option
	;

/* A region by its corners or by its name (which may spell a keyword). */
component_region
	: point point		{ DEF_CALL(component_region, def_pt($1).x, def_pt($1).y, def_pt($2).x, def_pt($2).y); }
	| pname
	;

foreign_orient
	: orient		{}
	| pname			{}
	;

/* ---- pins ---- */

pins_section
	: PINS NUMBER ';' pins END PINS
		{ DEF_CALL(pins_end); }
	;

pins
	: /* empty */
	| pins pin
	| pins error
	;

pin
	: '-' { names(lexer, 1); } name '+' NET { names(lexer, 1); } name
		{ pinPortsS = 0; DEF_CALL(pin, $3, $7); }
	  pin_options ';'
		{ DEF_CALL(pin_end); }
	;

pin_options
	: /* empty */
	| pin_options pin_option
	;

pin_option
	: '+' SPECIAL
	| '+' DIRECTION { names(lexer, 1); } name
		{ DEF_CALL(pin_direction, $4); }
	| '+' USE { names(lexer, 1); } name
		{ DEF_CALL(pin_use, $4); }
	| '+' LAYER { names(lexer, 1); } name point point
		{ if (pinPortsS < 2) DEF_CALL(pin_layer, $4, def_pt($5).x, def_pt($5).y, def_pt($6).x, def_pt($6).y); }
	| '+' place_status point orient
		{ if (pinPortsS < 2) DEF_CALL(pin_place, $2, def_pt($3).x, def_pt($3).y, $4); }
	| '+' UNPLACED
	| '+' STRING { names_numbers(lexer, kMany); } option_words
		{ def_pin_option(lexer, $2); }
	;

/* ---- nets and special nets ---- */

nets_section
	: NETS NUMBER ';' { DEF_CALL(nets, $2); } nets END NETS
		{ DEF_CALL(nets_end); }
	;

nets
	: /* empty */
	| nets net
	| nets error
	;

net
	: net_head net_options ';'
		{ DEF_CALL(net_end); ldlex_empty_strings(lexer); }
	;

snets_section
	: SNETS NUMBER ';' { DEF_CALL(specialnets, $2); specialNetsS = true; } snets END SNETS
		{ specialNetsS = false; }
		{ DEF_CALL(specialnets_end); }
	;

snets
	: /* empty */
	| snets snet
	| snets error
	;

snet
	: net_head snet_options ';'
		{ polygonLayerS.clear(); DEF_CALL(net_end); ldlex_empty_strings(lexer); }
	;

/* The name, then the connections, where every word up to a plus sign or a
 * semicolon is a name. */
net_head
	: '-' { names_numbers(lexer, 1); lexer->nondefaultrule_flag = 1; } name group_opt
		{ DEF_CALL(net, $3, $4); names_numbers(lexer, kMany); }
	  connections
		{ names_numbers(lexer, 0); lexer->nondefaultrule_flag = 0; }
	;

group_opt
	: /* empty */		{ $$ = -1; }
	| GROUP NUMBER		{ $$ = Yscale_to_int($2); }
	;

connections
	: /* empty */
	| connections connection
	;

/* Inside the parentheses '*', '+' and ';' are names too. */
connection
	: '(' { names_numbers(lexer, 2); lexer->separator_flag = 0; } name name
		{ lexer->separator_flag = 1; DEF_CALL(net_pin, $3, $4); }
	  synthesized_opt ')'
	| MUSTJOIN '(' { names(lexer, 2); } name name ')'
		{ DEF_CALL(net_mustjoin, $4, $5); }
	;

synthesized_opt
	: /* empty */
	| '+' SYNTHESIZED
	;

net_options
	: /* empty */
	| net_options net_option
	;

net_option
	: net_common_option
	| '+' wire_kind pieces
	| other_option
	;

net_common_option
	: '+' SOURCE name
	| '+' ORIGINAL name
	| '+' USE name
	| '+' STYLE name
	| '+' PATTERN name
	| '+' ESTCAP NUMBER
	| '+' WEIGHT NUMBER
	;

snet_options
	: /* empty */
	| snet_options snet_option
	;

snet_option
	: net_common_option
	| '+' WIDTH name real
	| '+' VOLTAGE NUMBER
	| '+' VOLTAGE NUMBER NUMBER
	| '+' SPACING name real
	| '+' wire_kind special_wires
	| '+' wire_kind
	| '+' SHAPE shape_type
	| '+' RECT { names(lexer, 1); } name { names(lexer, 0); } shape_mask point point
		{ def_net_rect($4, 0, def_pt($7).x, def_pt($7).y, def_pt($8).x, def_pt($8).y); }
	| '+' VIA { names(lexer, 1); } name { names(lexer, 0); specialViaS = $4; } shape_mask special_via_orient
	  special_via_points
	| other_option
	;

/* The + MASK of a special wiring shape, taken and not kept. */
shape_mask
	: /* empty */
	| '+' STRING NUMBER
		{ if (!$2 || strcasecmp($2, "MASK")) { def_syntax_error(lexer, "MASK expected", 0, 0); YYERROR; } }
	;

special_via_orient
	: /* empty */		{ specialViaOrientS = 0; }
	| orient		{ specialViaOrientS = $1; }
	;

special_via_points
	: point			{ def_net_via(specialViaS, def_pt($1).x, def_pt($1).y, specialViaOrientS, 0, 0); }
	| special_via_points point
		{ def_net_via(specialViaS, def_pt($2).x, def_pt($2).y, specialViaOrientS, 0, 0); }
	;

wire_kind
	: FIXED			{ $$ = "FIXED"; DEF_CALL(wiring, $$); }
	| COVER			{ $$ = "COVER"; DEF_CALL(wiring, $$); }
	| ROUTED		{ $$ = "ROUTED"; DEF_CALL(wiring, $$); }
	;

/* A regular wire without NEW can only come first: after a wire a name is a via. */
pieces
	: first_piece
	| pieces further_piece
	;

first_piece
	: regular_wire
	| further_piece
	;

further_piece
	: new_wire
	| RECT { names(lexer, 1); } name { names(lexer, 0); } route_words point point
		{ def_net_rect($3, $5, def_pt($6).x, def_pt($6).y, def_pt($7).x, def_pt($7).y); }
	| RECT '(' real real real real ')'
		{ def_net_rect(nullptr, 0, def_last_x() + $3, def_last_y() + $4, def_last_x() + $5, def_last_y() + $6); }
	| VIA { names(lexer, 1); } name { names(lexer, 0); } point via_placement
		{ const DefViaPlacement &v = viaPlacementS; def_net_via($3, def_pt($5).x, def_pt($5).y, v.orient, v.columns, v.rows); }
	| CLF { names(lexer, 1); def_clf_width(-1.0); } name { names(lexer, 0); } clf_attributes path_point
		{ def_clf_start($3, $5, def_pt($6).x, def_pt($6).y, def_pt($6).e); }
	  wire_tail
		{ DEF_CALL(wire_end); }
	;

/* The routing file's via array and orientation code. */
via_placement
	: /* empty */		{ viaPlacementS = DefViaPlacement{0, 0, 0}; }
	| via_array
	| via_orient		{ viaPlacementS = DefViaPlacement{$1, 0, 0}; }
	| via_array via_orient	{ viaPlacementS.orient = $2; }
	;

via_array
	: ARRAY NUMBER NUMBER	{ viaPlacementS = DefViaPlacement{0, Yscale_to_int($2), Yscale_to_int($3)}; }
	;

via_orient
	: STRING NUMBER		{ if (!def_via_orient(lexer, $1, $2, &$$)) YYERROR; }
	;

/* Attribute words of a net RECT or a CLF wire. */
route_words
	: /* empty */		{ $$ = 0; }
	| route_words route_word	{ $$ = $1 | $2; }
	;

route_word
	: FEEDTHRU		{ $$ = YDEF_ATTR_FEED; }
	| KEEPOUT		{ $$ = YDEF_ATTR_KEEPOUT; }
	| FLEXIBLE		{ $$ = YDEF_ATTR_FLEXIBLE; }
	;

/* While a wire after NEW is read, VIA is a name (a layer may be called so). */
new_wire
	: NEW { def_via_reserved(lexer, 0); } regular_wire
		{ def_via_reserved(lexer, 1); }
	;

regular_wire
	: name path_point
		{ DEF_CALL(wire_start, $1, def_pt($2).x, def_pt($2).y, def_pt($2).e); }
	  wire_tail
		{ DEF_CALL(wire_end); }
	;

/* After a path's first point every point stands in parentheses; MASK and
 * its number (the mask of the next point or via) are taken and not kept. */
wire_tail
	: /* empty */		{ virtualS = false; }
	| wire_tail tail_point	{ def_tail_point(def_pt($2)); }
	| wire_tail STRING	{ def_tail_word($2); }
	| wire_tail STRING NUMBER
		{ if (!$2 || strcasecmp($2, "MASK")) { def_syntax_error(lexer, "MASK expected", 0, 0); YYERROR; } }
	;

tail_point
	: '(' xy ')'
		{ $$ = $2; DefPoint &p = def_pt($$); p.e = def_default_extension(); def_last_point(p.x, p.y, p.e); }
	| '(' xy real ')'
		{ $$ = $2; DefPoint &p = def_pt($$); p.e = $3; def_last_point(p.x, p.y, p.e); }
	;

clf_attributes
	: /* empty */		{ $$ = 0; }
	| clf_attributes clf_attribute	{ $$ = $1 | $2; }
	;

clf_attribute
	: '+'			{ $$ = YDEF_ATTR_EXTENDED; }
	| '-'			{ $$ = 0; }
	| route_word
	| WIDTH real		{ def_clf_width($2); $$ = 0; }
	;

special_wires
	: special_wire
	| special_wires NEW { def_via_reserved(lexer, 0); } special_wire
		{ def_via_reserved(lexer, 1); }
	;

/* The layer is no plus sign: after + ROUTED one starts the next option. */
special_wire
	: pname real special_wire_options path_point
		{ DEF_CALL(special_wire_start, $1, $2, def_pt($4).x, def_pt($4).y, def_pt($4).e); }
	  wire_tail
	;

special_wire_options
	: /* empty */
	| special_wire_options '+' SHAPE shape_type
	| special_wire_options '+' STYLE NUMBER	{ def_passed_over(lexer, "+ STYLE of a special wire"); }
	| special_wire_options '+' STRING NUMBER	{ def_passed_over(lexer, std::string("+ ") + ($3 ? $3 : "")); }
	;

shape_type
	: RING | STRIPE | FOLLOWPIN | IOWIRE | COREWIRE | BLOCKWIRE | FILLWIRE | DRCFILL
	| BLOCKAGEWIRE | PADRING | BLOCKRING
	;

/* ---- groups ---- */

groups_section
	: GROUPS NUMBER ';' groups END GROUPS
	;

groups
	: /* empty */
	| groups group
	| groups error
	;

group
	: '-' { names(lexer, kMany); } pname group_members { names(lexer, 0); } group_options ';'
	;

group_members
	: /* empty */
	| group_members pname
	;

group_options
	: /* empty */
	| group_options group_option
	;

group_option
	: '+' SOFT soft_limits
	| '+' REGION { names(lexer, 1); } group_region
	| '+' PROPERTY prop_values
	| other_option
	;

group_region
	: point point
	| pname
	;

soft_limits
	: /* empty */
	| soft_limits MAXX NUMBER
	| soft_limits MAXY NUMBER
	| soft_limits MAXHALFPERIMETER NUMBER
	;

/* ---- constraints ---- */

constraints_section
	: CONSTRAINTS NUMBER ';' { DEF_CALL(constraints); } constraints END CONSTRAINTS
	| ASSERTIONS name ';' constraints END ASSERTIONS
	;

constraints
	: /* empty */
	| constraints constraint
	| constraints error
	;

constraint
	: '-' operand constraint_limits ';'
		{ DEF_CALL(constraint_end); }
	| '-' WIREDLOGIC name plus_opt MAXDIST NUMBER ';'
		{ DEF_CALL(constraint_end); }
	;

plus_opt
	: /* empty */
	| '+'
	;

operand
	: NET { names(lexer, 1); } name
		{ DEF_CALL(operand_net, $3); }
	| PATH { names(lexer, 10000); } name name name name
		{ names(lexer, 0); DEF_CALL(operand_path, $3, $4, $5, $6); }
	| SUM '(' operands ')'
	| DIFF '(' operands ')'
	;

operands
	: operand
	| operands ',' operand
	;

constraint_limits
	: /* empty */
	| constraint_limits '+' RISEMIN NUMBER	{ DEF_CALL(risemin, $4); }
	| constraint_limits '+' FALLMIN NUMBER	{ DEF_CALL(fallmin, $4); }
	| constraint_limits '+' RISEMAX NUMBER	{ DEF_CALL(risemax, $4); }
	| constraint_limits '+' FALLMAX NUMBER	{ DEF_CALL(fallmax, $4); }
	;

/* ---- regions and pin properties ---- */

regions_section
	: REGIONS NUMBER ';' regions END REGIONS
	;

regions
	: /* empty */
	| regions region
	| regions error
	;

/* A region of one or more rectangles. */
region
	: '-' { names(lexer, 1); } pname region_rects region_properties ';'
	;

region_rects
	: region_rect
	| region_rects region_rect
	;

region_rect
	: '(' NUMBER NUMBER ')' '(' NUMBER NUMBER ')'
	;

region_properties
	: /* empty */
	| region_properties '+' PROPERTY { names(lexer, kMany); } prop_values { names(lexer, 0); }
	| region_properties other_option
	;

pinprops_section
	: PINPROPERTIES NUMBER semicolon_opt pinprops END PINPROPERTIES
	;

semicolon_opt
	: /* empty */
	| ';'
	;

pinprops
	: /* empty */
	| pinprops pinprop
	| pinprops error
	;

pinprop
	: '-' { names_numbers(lexer, 2); } name name pinprop_properties ';'
	;

pinprop_properties
	: /* empty */
	| pinprop_properties '+' PROPERTY { names_numbers(lexer, 10000000); } prop_values
		{ names_numbers(lexer, 0); }
	;

%%

static void def_via_reserved(LefDefLexer *lexer, int on) { lexer->name_word_off = !on; }

static void def_skip_statement(LefDefLexer *lexer, const char *section) {
  def_passed_over(lexer, section ? section : "COMPONENTMASKSHIFT");
  /* Every word a name, the separators too, until the end is found. */
  lexer->separator_flag = 0;
  bool after_end = false;
  YYSTYPE value;
  for (int token; (token = (names_numbers(lexer, kMany), DEF_yylex(&value, lexer))) != 0;) {
    if (token != STRING) continue;
    char *text = value.text;
    bool done;
    if (section) {
      done = after_end && text && !strcasecmp(text, section);
      after_end = text && !strcasecmp(text, "END");
    } else {
      done = text && !strcmp(text, ";");
    }
    if (text) ldlex_free_string(lexer, text);
    if (done) break;
  }
  names_numbers(lexer, 0);
  lexer->separator_flag = 1;
}

/* After an error the statement's name positions and separators no longer
 * apply: the lexer is put back to plain reading before the parser resumes. */
static void def_syntax_error(LefDefLexer *lexer, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  DEF_yyerror(lexer, message);
  names_numbers(lexer, 0);
  lexer->separator_flag = 1;
  lexer->nondefaultrule_flag = 0;
  def_via_reserved(lexer, 1);
}

namespace {

struct DefReserved {
  const char *word;
  int token;
};

const DefReserved kDefReserved[] = {
    {"HISTORY", HISTORY}, {"DESIGN", DESIGN}, {"VIA", VIA}, {"VIAS", VIAS}, {"TECHNOLOGY", TECH},
    {"UNITS", UNITS}, {"DISTANCE", DISTANCE}, {"MICRONS", MICRONS}, {"RECT", RECT}, {"SITE", SITE},
    {"DIEAREA", DIE_AREA}, {"PINS", PINS}, {"DEFAULTCAP", DCAP}, {"MINPINS", MINPINS},
    {"WIRECAP", WIRECAP}, {"TRACKS", TRACKS}, {"GCELLGRID", GCELLGRID}, {"DO", DO}, {"BY", BY},
    {"STEP", STEP}, {"LAYER", LAYER}, {"COMPONENTS", COMPS}, {"GENERATOR", COMP_GEN},
    {"SOURCE", SOURCE}, {"WEIGHT", WEIGHT}, {"FIXED", FIXED}, {"COVER", COVER}, {"PLACED", PLACED},
    {"FOREIGN", FOREIGN}, {"REGION", REGION}, {"REGIONS", REGIONS}, {"NETS", NETS},
    {"MUSTJOIN", MUSTJOIN}, {"ORIGINAL", ORIGINAL}, {"USE", USE}, {"STYLE", STYLE},
    {"PATTERN", PATTERN}, {"ESTCAP", ESTCAP}, {"ROUTED", ROUTED}, {"NEW", NEW},
    {"SPECIALNETS", SNETS}, {"WIDTH", WIDTH}, {"VOLTAGE", VOLTAGE}, {"SPACING", SPACING}, {"N", N},
    {"S", S}, {"E", E}, {"W", W}, {"FN", FN}, {"FS", FS}, {"FE", FE}, {"FW", FW}, {"GROUPS", GROUPS},
    {"SOFT", SOFT}, {"MAXX", MAXX}, {"MAXY", MAXY}, {"MAXHALFPERIMETER", MAXHALFPERIMETER},
    {"CONSTRAINTS", CONSTRAINTS}, {"NET", NET}, {"PATH", PATH}, {"SUM", SUM}, {"DIFF", DIFF},
    {"RISEMAX", RISEMAX}, {"RISEMIN", RISEMIN}, {"FALLMIN", FALLMIN}, {"FALLMAX", FALLMAX},
    {"WIREDLOGIC", WIREDLOGIC}, {"MAXDIST", MAXDIST}, {"ASSERTIONS", ASSERTIONS}, {"END", END},
    {"ARRAY", ARRAY}, {"FLOORPLAN", FLOORPLAN}, {"PROPERTY", PROPERTY}, {"ROW", ROW},
    {"PATTERNNAME", PATTERNNAME}, {"DIRECTION", DIRECTION}, {"SPECIAL", SPECIAL}, {"INPUT", INPUT},
    {"OUTPUT", OUTPUT}, {"INOUT", INOUT}, {"FEED", FEEDTHRU}, {"FEEDTHRU", FEEDTHRU},
    {"SHAPE", SHAPE}, {"RING", RING}, {"STRIPE", STRIPE}, {"FOLLOWPIN", FOLLOWPIN},
    {"IOWIRE", IOWIRE}, {"COREWIRE", COREWIRE}, {"BLOCKWIRE", BLOCKWIRE}, {"FILLWIRE", FILLWIRE},
    {"DRCFILL", DRCFILL}, {"BLOCKAGEWIRE", BLOCKAGEWIRE}, {"PADRING", PADRING},
    {"BLOCKRING", BLOCKRING}, {"UNPLACED", UNPLACED}, {"PROPERTYDEFINITIONS", PROPERTYDEFINITIONS},
    {"VERSION", VERSION}, {"BUSBITCHARS", BUSBITCHARS}, {"NAMESCASESENSITIVE", NAMESCASESENSITIVE},
    {"ON", ON}, {"OFF", OFF}, {"DIVIDERCHAR", DIVIDERCHAR}, {"COMPONENT", COMPONENT},
    {"SPECIALNET", SNET}, {"FENCE", FENCE}, {"GROUP", GROUP}, {"PIN", PIN},
    {"COMPONENTPIN", COMPONENTPIN}, {"KEEPOUT", KEEPOUT}, {"RANGE", RANGE},
    {"SYNTHESIZED", SYNTHESIZED}, {"ICNETLIST_CONTRACTED", ICNETLIST_CONTRACTED},
    {"ICFEEDS_RETAINED", ICFEEDS_RETAINED}, {"ICCOVER_PINS", ICCOVER_PINS}, {"FLEXIBLE", FLEXIBLE},
    {"CLF", CLF}, {"PINPROPERTIES", PINPROPERTIES}, {"REAL", REAL},
    {"BLOCKAGES", BLOCKAGES}, {"FILLS", FILLS}, {"NONDEFAULTRULES", NONDEFAULTRULES},
    {"SCANCHAINS", SCANCHAINS}, {"SLOTS", SLOTS}, {"STYLES", STYLES},
    {"COMPONENTMASKSHIFT", COMPONENTMASKSHIFT},
};

LDLEX_VALUE def_valueS;

}  // namespace

LefDefLexer *Ydef_lexer_create(const char *filename, FILE *file) {
  LefDefLexer *lexer = ldlex_init(filename, &def_valueS);
  lexer->file = file;
  for (const DefReserved &r : kDefReserved) STR_add_to_stringtab(lexer->reserved, r.word, r.token);
  lexer->string_token = STRING;
  lexer->qstring_token = QSTRING;
  lexer->number_token = NUMBER;
  lexer->raw_semicolon_token = HISTORY;
  lexer->name_word_token = VIA;
  /* No reserved word makes BEGINEXT, so extensions are never read as raw text. */
  lexer->raw_endext_token = BEGINEXT;
  return lexer;
}

/* The hot words of wiring are read here, in the parser's loop. */
static int DEF_yylex(YYSTYPE *value, LefDefLexer *lexer) {
  int token = ldlex_hot_token(lexer);
  if (token < 0) token = ldlex_yylex(lexer);
  if (token == NUMBER)
    value->num = def_valueS.number;
  else if (token == STRING || token == QSTRING)
    value->text = def_valueS.text;
  return token;
}
