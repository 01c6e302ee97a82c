/* The RULES section: technology layers, design rules and vias.
 *
 * Names in the positions that may spell a keyword (a layer called via or
 * WIDTH) are read with keyword recognition off: the empty symbol kwoff
 * switches it off right after the statement keyword and kwon on again right
 * after the last such name.  Both are reduced without a look-ahead token, so
 * the switch takes effect before the next word is read.
 */
%{
#include <cstring>

#include "native.h"
#include "ylex.h"
#include "ymessage.h"
#include "yrules.h"
#include "yrules_read.h"
#include "yscale.h"

static void rules_syntax_error(YLEX *lexer, const char *message, int state, int token);
#define YYERROR_CALL(msg) rules_syntax_error(lexer, msg, yystate, yychar)

int Yrules_parse_delayedG = 0;
int Yrules_in_scaleG = 0;

/* The scale statements change the units only while rules are being built. */
static void rules_set_scale(double scale, int power) {
  Yrules_in_scaleG = 0;
  if (!Yrules_stop_build(-1)) Yscale_set(scale, power);
}
%}

%parse-param { YLEX *lexer }
%lex-param { YLEX *lexer }

%token FLOAT INTEGER STRING INCLUDE LEFT_PAREN RIGHT_PAREN
%token ALLOW_ALL_ANGLES ALLOW_DIAGONALS ALLOW_LARGE ANTENNAAREARATIO ANTENNACUMAREARATIO
%token COLOR DEFAULT EDGE EDGE_CAPACITANCE ENDRULES END_ORDER END_VIARULE FIXEDPOINT
%token FORBIDDEN_ZONES GDS2 GENERATE GEOMETRY HORIZONTAL LAYER LAYER_ORDER TIME VERTICAL
%token VIARULE WIDTH LENGTHTHRESHOLD MANUFACTURING_GRID METALOVERHANG MINAREA MINENCLOSEDAREA
%token MINJOG OFFSET OVERHANG PARALLELRUNLENGTH PATTERN PITCH PSEUDO RANGE RECT RESISTANCE
%token RULES SAMENET SCALE SPACING SPACINGTABLE STACK STIPPLE THICKNESS TOPOFSTACKONLY VIA
%token VIA_OBS_ARE_WIRES WIRE_EXTENSION

%start RULES_yyrule

%%

RULES_yyrule
	: include_opt RULES rules_begin body ENDRULES
		{ Yrules_end(1); YYACCEPT; }
	| include_opt name
		{ Yrules_parse_delayedG = 1; Yrules_delayed(1); YYACCEPT; }
	| include_opt
		{ Yrules_parse_delayedG = 1; Yrules_delayed(1); }
	;

include_opt
	: /* empty */
	| INCLUDE name
		{ Ylex_adjust_nested_file(lexer, $2.text, lexer->filename); }
	;

rules_begin
	: /* empty */		{ Yrules_init(); }
	;

body	: scale_stmt statements
	| statements
	;

statements
	: statement
	| statements statement
	;

/* ---- value forms ---- */

name	: STRING
	| INTEGER
	| FLOAT
	;

number	: INTEGER
	| FLOAT
	;

length	: number		{ $$.num = Yscale_in($1.num); }
	;

area	: number		{ $$.num = Yscale_area_in($1.num); }
	;

kwoff	: /* empty */		{ Yrules_keywords(0); }
	;

kwon	: /* empty */		{ Yrules_keywords(1); }
	;

one	: name kwon
	;

pair	: name name kwon	{ $$.text = $1.text; $$.text2 = $2.text; }
	;

/* ---- the scale statement, only first ---- */

scale_stmt
	: scale_value		{ rules_set_scale($1.num, -1); }
	| scale_value ALLOW_LARGE
		{ rules_set_scale($1.num, -1); if (!Yrules_stop_build(-1)) Yscale_error_check(0); }
	| scale_value FIXEDPOINT number
		{ rules_set_scale($1.num, (int)$3.num); }
	| MANUFACTURING_GRID kwoff one
		{ if (!Yrules_stop_build(-1)) Yscale_manufacturing_grid($3.text); }
	;

scale_value
	: SCALE scale_kwoff number kwon		{ $$ = $3; }
	;

scale_kwoff
	: /* empty */		{ Yrules_keywords(0); Yrules_in_scaleG = 1; }
	;

/* ---- statements ---- */

statement
	: SCALE scale_kwoff STRING kwon number
		{ Yrules_in_scaleG = 0; Yrules_scale($3.text, $5.num); }
	| TIME name
		{ Yrules_time($2.text); }
	| LAYER kwoff one gds_opt color_opt stipple_opt number number direction name
		{ Yrules_layer($3.text, $4.text, $5.text, $6.text, $7.num, $8.num, $9.text, $10.text); }
	| LAYER_ORDER order_begin order_names END_ORDER
		{ Yrules_keywords(1); }
	| WIDTH kwoff one length
		{ Yrules_width($3.text, $4.num); }
	| WIDTH kwoff one length VERTICAL length
		{ Yrules_width($3.text, $4.num); Yrules_width_vert($3.text, $6.num); }
	| SPACING kwoff pair length
		{ Yrules_spacing($3.text, $3.text2, $4.num); }
	| SPACING kwoff pair length VERTICAL length
		{ Yrules_spacing($3.text, $3.text2, $4.num); Yrules_spacing_vert($3.text, $3.text2, $6.num); }
	| SPACING kwoff pair length RANGE length
		{ Yrules_spacing_range($3.text, $3.text2, $4.num, $6.num, YRULES_RANGE_UNBOUNDED); }
	| SPACING kwoff pair length RANGE length length
		{ Yrules_spacing_range($3.text, $3.text2, $4.num, $6.num, $7.num); }
	| SPACING kwoff pair length RANGE length PARALLELRUNLENGTH length
		{ Yrules_spacing_range_run($3.text, $3.text2, $4.num, $6.num, YRULES_RANGE_UNBOUNDED, $8.num); }
	| SPACING kwoff pair length RANGE length length PARALLELRUNLENGTH length
		{ Yrules_spacing_range_run($3.text, $3.text2, $4.num, $6.num, $7.num, $9.num); }
	| SPACING kwoff pair length LENGTHTHRESHOLD length
		{ Yrules_spacing_threshold($3.text, $3.text2, $4.num, $4.num, $6.num); }
	| SPACING kwoff pair length length LENGTHTHRESHOLD length
		{ Yrules_spacing_threshold($3.text, $3.text2, $4.num, $5.num, $7.num); }
	| SPACING kwoff pair SAMENET length
		{ Yrules_spacing_samenet($3.text, $3.text2, $5.num, 0); }
	| SPACING kwoff pair STACK length
		{ Yrules_spacing_stack($3.text, $3.text2, $5.num); }
	| SPACING kwoff pair SAMENET STACK length
		{ Yrules_spacing_samenet($3.text, $3.text2, $6.num, 1); }
	| SPACINGTABLE name name PARALLELRUNLENGTH number
	| EDGE kwoff pair length
		{ Yrules_edge($3.text, $3.text2, $4.num); }
	| MINAREA kwoff one area
		{ Yrules_minarea($3.text, $4.num); }
	| MINENCLOSEDAREA kwoff one area
		{ Yrules_minenclosedarea($3.text, $4.num, -1.0); }
	| MINENCLOSEDAREA kwoff one area length
		{ Yrules_minenclosedarea($3.text, $4.num, $5.num); }
	| MINJOG kwoff one length
		{ Yrules_minjog($3.text, $4.num); }
	| WIRE_EXTENSION kwoff one length
		{ Yrules_wire_extension($3.text, $4.num); }
	| EDGE_CAPACITANCE kwoff one number
		{ Yrules_edge_capacitance($3.text, $4.num); }
	| PITCH kwoff one length
		{ Yrules_pitch($3.text, $4.num); }
	| THICKNESS kwoff one length
		{ Yrules_thickness($3.text, $4.num); }
	| OFFSET kwoff one length
		{ Yrules_offset($3.text, $4.num); }
	| ANTENNAAREARATIO kwoff one number
		{ Yrules_antenna_area_ratio($3.text, $4.num); }
	| ANTENNACUMAREARATIO kwoff one number
		{ Yrules_antenna_cumarea_ratio($3.text, $4.num); }
	| VIA kwoff name name name kwon via_default via_top via_pseudo via_pattern via_geometry via_resistance
		{
		  /* The flags belong to a via that was made; a dropped one gets none. */
		  if (Yrules_via($3.text, $4.text, $5.text, (int)$7.num, (int)$8.num, $12.num) > 0) {
		    if ($9.num) Yreadpar_via_pseudo($3.text, 1);
		    if ($10.num) Yreadpar_via_pattern($3.text, 1);
		  }
		}
	| OVERHANG kwoff pair length
		{ Yrules_overhang($3.text, $3.text2, $4.num); }
	| ALLOW_DIAGONALS
		{ Yrules_allow_diagonals(1); }
	| ALLOW_ALL_ANGLES
		{ Yrules_allow_any_angle(1); }
	| VIA_OBS_ARE_WIRES
		{ Yrules_via_obs_are_wires(1); }
	| viarule SPACING length
		{ Yrules_viarule_spacing($1.text, $3.num, $3.num); }
	| viarule SPACING length length
		{ Yrules_viarule_spacing($1.text, $3.num, $4.num); }
	| viarule GENERATE vr_layers END_VIARULE
		{ Yrules_viarule_end($1.text); }
	| zones_begin zones
	;

/* ---- LAYER ---- */

gds_opt	: /* empty */		{ $$.text = nullptr; }
	| GDS2 name		{ $$ = $2; }
	;

color_opt
	: /* empty */		{ $$.text = "DEFAULT_COLOR"; }
	| COLOR name		{ $$ = $2; }
	;

stipple_opt
	: /* empty */		{ $$.text = "DEFAULT"; }
	| STIPPLE name		{ $$ = $2; }
	;

direction
	: HORIZONTAL
	| VERTICAL
	| name
	;

/* ---- LAYER_ORDER ---- */

order_begin
	: /* empty */		{ Yrules_layer_order(nullptr); }
	;

order_names
	: order_name
	| order_names order_name
	;

order_name
	: name			{ Yrules_layer_order($1.text); }
	| VIA			{ Yrules_layer_order($1.text); }
	;

/* ---- VIA ---- */

via_default
	: /* empty */		{ $$.num = 0; }
	| DEFAULT		{ $$.num = 1; }
	;

via_top	: /* empty */		{ $$.num = 0; }
	| TOPOFSTACKONLY	{ $$.num = 1; }
	;

via_pseudo
	: /* empty */		{ $$.num = 0; }
	| PSEUDO		{ $$.num = 1; }
	;

via_pattern
	: /* empty */		{ $$.num = 0; }
	| PATTERN		{ $$.num = 1; }
	;

via_geometry
	: /* empty */
	| GEOMETRY via_rects
	;

via_rects
	: via_rect
	| via_rects via_rect
	;

via_rect
	: RECT kwoff one length length length length
		{ Yrules_via_geometry($3.text, $4.num, $5.num, $6.num, $7.num); }
	;

via_resistance
	: /* empty */		{ $$.num = -1.0; }
	| RESISTANCE number	{ $$ = $2; }
	;

/* ---- VIARULE ---- */

viarule	: VIARULE kwoff one	{ Yrules_viarule_init($3.text); $$ = $3; }
	;

vr_layers
	: vr_layer
	| vr_layers vr_layer
	;

vr_layer
	: vr_layer_name vr_options
	;

vr_layer_name
	: LAYER kwoff one	{ Yrules_viarule_layer($3.text); }
	;

vr_options
	: /* empty */
	| vr_options vr_option
	;

vr_option
	: HORIZONTAL		{ Yrules_viarule_direction(1); }
	| VERTICAL		{ Yrules_viarule_direction(2); }
	| WIDTH RANGE length length
		{ Yrules_viarule_range($3.num, $4.num); }
	| GEOMETRY length length length length
		{ Yrules_viarule_cut_rect($2.num, $3.num, $4.num, $5.num); }
	| SPACING length length
		{ Yrules_viarule_cut_spacing($2.num, $3.num); }
	| RESISTANCE number	{ Yrules_viarule_resistance($2.num); }
	| OVERHANG length	{ Yrules_viarule_overhang($2.num); }
	| METALOVERHANG length	{ Yrules_viarule_metal_overhang($2.num); }
	;

/* ---- FORBIDDEN_ZONES ---- */

zones_begin
	: FORBIDDEN_ZONES kwoff pair
		{ Yrules_forbidden_zone($3.text, $3.text2); }
	;

zones	: zone
	| zones zone
	;

zone	: LEFT_PAREN length length RIGHT_PAREN
		{ Yrules_add_zone($2.num, $3.num); }
	;

%%

/* A syntax error names the offending token and the ones this state takes. */
static void rules_syntax_error(YLEX *lexer, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  RULES_yyerror(lexer, message);
  if (Yrules_in_scaleG)
    Ymessage_print2(YMSG_ERROR, nullptr, "Hint:is the scale rule the first line in the rules section?\n");
}
