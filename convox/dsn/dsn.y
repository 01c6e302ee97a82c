/* The external router's DSN files: a design file of sections, a wiring
 * file of wires, a session (routed-result) file.  Names that could spell a
 * keyword are read with the keywords off (see the token source); the
 * actions are in dsn_read.cpp, dsn_tech.cpp, dsn_image.cpp and
 * dsn_place.cpp.
 */
%{
#include <cstdio>
#include <cstring>

#include "dsn_state.h"
#include "ygrammar.h"

static void cct_syntax_error(const char *message, int state, int token);
#define YYERROR_CALL(msg) cct_syntax_error(msg, yystate, yychar)
%}

%union {
  double num;
  const char *text;
  int code;
}

%token <num> T_FLOAT T_INTEGER
%token <text> T_STRING
%token T_ACTUAL T_APERTURE_TYPE T_AREA_AREA T_AREA_PIN T_AREA_SMD T_AREA_VIA T_AREA_WIRE T_BACK
%token T_BASE_DESIGN T_BEND_KEEPOUT T_BOUNDARY T_CAPACITOR T_CASE_SENSITIVE T_CIRCUIT T_CLASS
%token T_CLEARANCE T_CM T_COLOR T_COLORS T_COMP T_COMPONENT T_COMPOSITE T_CONDUCTOR T_CONSTANT
%token T_CONTROL T_COST T_CUT T_CUT_KEEPOUT T_CUT_LAYER T_CUT_SIZE T_DIRECTION T_DIRECTORY T_DISCRETE
%token T_ESCAPE_DISTANCE T_EXTRA_IMAGE_DIRECTORY T_FILE_KEY T_FIX T_FORBIDDEN T_FREE T_FROMTO T_FRONT
%token T_FUNCTION T_GAP T_GRID T_GROUND T_HIGH T_HISTORY T_HORIZONTAL T_HOST_CAD T_HOST_VERSION T_IC
%token T_IDENTICAL_PIN T_IMAGE T_INCH T_INTER_LAYER_CLEARANCE T_IO_PORT T_JUMPER T_KEEPOUT T_LARGE
%token T_LAYER T_LAYER_PAIR T_LAYER_RULE T_LEAD_EXT T_LENGTH T_LIBRARY T_LOGICAL_PART
%token T_LOGICAL_PART_MAPPING T_LOW T_MATCH_FROMTO_DELAY T_MATCH_FROMTO_LENGTH T_MAX_DELAY T_MAX_STUB
%token T_MAX_TOTAL_DELAY T_MAX_TOTAL_LENGTH T_MEDIUM T_MIL T_MIN_AREA T_MIN_DELAY T_MIN_PROCESS_WIDTH
%token T_MIN_TOTAL_DELAY T_MIN_TOTAL_LENGTH T_MIRROR T_MIXED T_MM T_MOSFET T_NET T_NETS T_NETWORK
%token T_NEW_IMAGE T_NONE T_NORMAL T_OFF T_ON T_ORDER T_ORTHOGONAL T_OUTLINE T_OVERHANG T_PADSTACK
%token T_PAIR T_PARSER T_PART_LIBRARY T_PATH T_PIN T_PIN_AREA T_PIN_PIN T_PIN_VIA T_PIN_WIRE T_PINS
%token T_PLACE T_PLACE_KEEPOUT T_PLACEMENT T_POLYGON T_POWER T_PRIORITY T_PROPERTY T_PROTECT T_RATIO
%token T_RECT T_RESOLUTION T_ROTATE T_ROUND T_ROUTE T_ROUTES T_ROUTES_INCLUDE T_RULE T_SAME_PIN_NAME
%token T_SELF T_SESSION T_SET_COLOR T_SET_PATTERN T_SHAPE T_SHAPES T_SHIELD T_SIDE T_SIGNAL T_SMALL
%token T_SPACE_IN_QUOTED_TOKENS T_SPIN T_SQUARE T_STACK_VIA T_STRING_QUOTE T_STRUCTURE T_SUPPLY
%token T_TOLERANCE T_TRAIL_EXT T_TURRET T_TYPE T_UM T_UNIT T_USE_LAYER T_USE_NET T_USE_VIA T_VA_CONFIG
%token T_VERTICAL T_VIA T_VIA_AREA T_VIA_ARRAY_TEMPLATE T_VIA_KEEPOUT T_VIA_PIN T_VIA_VIA T_VIA_WIRE
%token T_VIRTUAL_PIN T_WIDTH T_WIRE T_WIRE_AREA T_WIRE_KEEPOUT T_WIRE_PIN T_WIRE_VIA T_WIRE_WIRE
%token T_WIRES T_WIRING
%token <text> T_X T_XY T_Y
%type <num> r num area
%type <text> gen unit_word
%type <code> direction mirror_word keepout_kind

%start dsn_file

%%

dsn_file
	: '(' T_IC gen sections ')'		{ cct_end(); }
	| '(' T_WIRING { cct_wiring_start(); } wiring_items ')'	{ cct_wiring_end(); cct_process_wiring(); }
	| '(' T_SESSION gen { cct_session_file(); } session_sections ')'
	;

r	: T_INTEGER	{ $$ = $1 * cct_readerG->integer_scale; }
	| T_FLOAT	{ $$ = $1 * cct_readerG->real_scale; }
	;

num	: T_INTEGER | T_FLOAT ;

area	: T_INTEGER	{ $$ = $1 * cct_readerG->integer_scale * cct_readerG->integer_scale; }
	| T_FLOAT	{ $$ = $1 * cct_readerG->real_scale * cct_readerG->real_scale; }
	;

gen	: T_STRING
	| T_INTEGER	{ $$ = cct_genstring_int((int)$1); }
	| T_FLOAT	{ $$ = cct_genstring_float($1); }
	| T_X
	| T_Y
	| T_XY
	;

gens	: /* empty */ | gens gen ;

on_off	: T_ON | T_OFF ;

sections
	: /* empty */
	| sections section
	;

section	: file | parser | colors | resolution | unit | structure | placement | part_library | library
	| network | wiring
	;

file	: '(' T_FILE_KEY gen ')'		{ cct_file($3); }
	;

/* ---- parser */

parser	: '(' T_PARSER parser_items ')' ;

parser_items : /* empty */ | parser_items parser_item ;

parser_item
	: '(' T_STRING_QUOTE gen ')'		{ cct_string_quote($3); }
	| '(' T_SPACE_IN_QUOTED_TOKENS on_off ')'
	| '(' T_HOST_CAD gen ')'
	| '(' T_HOST_VERSION gen ')'
	| '(' T_CONSTANT gen gen ')'		{ cct_constant($3, $4); }
	| '(' T_SAME_PIN_NAME gen ')'
	| '(' T_CASE_SENSITIVE gen ')'		{ cct_case_sensitive($3); }
	| '(' T_ROUTES_INCLUDE gen ')'
	;

/* ---- colours */

colors	: '(' T_COLORS color_items ')' ;

color_items : /* empty */ | color_items color_item ;

color_item
	: '(' T_COLOR T_INTEGER gen T_INTEGER T_INTEGER T_INTEGER ')'
						{ cct_color_definition($4, (int)$5, (int)$6, (int)$7); }
	| '(' T_SET_COLOR gen gen gen ')'	{ if (!strcmp($3, "signal")) cct_layer_color($4, $5); }
	| '(' T_SET_COLOR gen gen ')'
	| '(' T_SET_PATTERN gen gen gen ')'
	;

/* ---- units */

unit_word
	: T_INCH	{ $$ = "inch"; }
	| T_MIL		{ $$ = "mil"; }
	| T_CM		{ $$ = "cm"; }
	| T_MM		{ $$ = "mm"; }
	| T_UM		{ $$ = "um"; }
	;

resolution : '(' T_RESOLUTION unit_word T_INTEGER ')'	{ cct_resolution($3, (int)$4); } ;

unit	: '(' T_UNIT unit_word ')'		{ cct_unit($3); } ;

/* ---- structure */

structure : '(' T_STRUCTURE { cct_state(1); } structure_items ')' ;

structure_items : /* empty */ | structure_items structure_item ;

structure_item
	: file | unit | resolution | grid | layer | boundary | control | keepout | via_list | rule
	;

grid	: '(' T_GRID gen num ')'		{ cct_manufacturing_grid($3, $4); } ;

layer	: '(' T_LAYER gen { cct_layer_start($3); } layer_options ')'	{ cct_layer_end(); } ;

layer_options : /* empty */ | layer_options layer_option ;

layer_option
	: '(' T_TYPE layer_type ')'
	| '(' T_DIRECTION direction ')'		{ cct_layer_direction($3); }
	| '(' T_ESCAPE_DISTANCE r ')'
	| rule
	| '(' T_FUNCTION gen ')'		{ cct_layer_function($3); }
	| '(' T_COST cost ')'
	;

layer_type : T_SIGNAL | T_POWER | T_MIXED | T_JUMPER ;

direction
	: T_HORIZONTAL	{ $$ = 1; }
	| T_VERTICAL	{ $$ = 2; }
	| T_ORTHOGONAL	{ $$ = 3; }
	| T_NONE	{ $$ = 0; }
	| T_OFF		{ $$ = 0; }
	;

cost	: T_FORBIDDEN | T_HIGH | T_MEDIUM | T_LOW | T_FREE | T_INTEGER ;

boundary : '(' T_BOUNDARY { cct_state(3); } boundary_shape boundary_rule ')'	{ cct_state(1); } ;

boundary_shape : path | rect ;

boundary_rule : /* empty */ | '(' T_RULE boundary_clearances ')' ;

boundary_clearances : /* empty */ | boundary_clearances clearance ;

control	: '(' T_CONTROL control_items ')' ;

control_items : /* empty */ | control_items '(' T_CUT_KEEPOUT on_off ')' ;

via_list : '(' T_VIA via_names ')'		{ cct_via_list_end(); } ;

via_names : gen				{ cct_add_via_def($1); }
	| via_names gen			{ cct_add_via_def($2); }
	;

/* ---- rules */

rule	: '(' T_RULE rule_items ')' ;

rule_items : /* empty */ | rule_items rule_item ;

rule_item
	: clearance
	| '(' T_WIDTH r ')'			{ cct_width($3); }
	| '(' T_MIN_PROCESS_WIDTH r ')'
	| '(' T_MIN_AREA area ')'		{ cct_min_area($3); }
	| '(' T_STACK_VIA gen ')'
	| '(' T_MAX_STUB r ')'
	| '(' T_INTER_LAYER_CLEARANCE r '(' T_LAYER_PAIR gen gen ')' ')'
						{ cct_interlayer_spacing($6, $7, $3); }
	;

clearance : '(' T_CLEARANCE r clearance_types ')'	{ cct_add_clearance($3); } ;

clearance_types : /* empty */ | '(' T_TYPE clearance_words ')' ;

clearance_words : /* empty */ | clearance_words clearance_word ;

clearance_word
	: T_WIRE_WIRE | T_WIRE_AREA | T_WIRE_PIN | T_WIRE_VIA | T_AREA_AREA | T_AREA_PIN | T_AREA_SMD
	| T_AREA_WIRE | T_AREA_VIA | T_PIN_PIN | T_PIN_AREA | T_PIN_VIA | T_PIN_WIRE | T_VIA_VIA
	| T_VIA_AREA | T_VIA_PIN | T_VIA_WIRE
	;

/* ---- shapes */

shape	: rect | polygon | path ;

rect	: '(' T_RECT gen r r r r ')'		{ cct_add_layer($3); cct_rect($4, $5, $6, $7); } ;

polygon	: '(' T_POLYGON gen { cct_add_layer($3); cct_start_polygon(); } r vertices ')'	{ cct_end_polygon(); } ;

vertices : /* empty */
	| vertices r r				{ cct_add_pt($2, $3); }
	;

path	: '(' T_PATH path_layer { cct_init_path(); } r { cct_path_width($5); } vertices path_options ')'
						{ cct_shape_end(); }
	;

path_layer : gen				{ cct_add_layer($1); }
	| T_SIGNAL
	;

path_options : /* empty */ | path_options path_option ;

path_option
	: '(' T_APERTURE_TYPE T_ROUND ')'
	| '(' T_APERTURE_TYPE T_SQUARE ')'
	| '(' T_LEAD_EXT r ')'
	| '(' T_TRAIL_EXT r ')'
	;

keepout	: '(' keepout_kind { cct_start_keepout($2); } shape ')'	{ cct_shape_end(); } ;

keepout_kind
	: T_KEEPOUT		{ $$ = 1; }
	| T_VIA_KEEPOUT		{ $$ = 1; }
	| T_WIRE_KEEPOUT	{ $$ = 0; }
	| T_BEND_KEEPOUT	{ $$ = 0; }
	| T_PLACE_KEEPOUT	{ $$ = 0; }
	;

/* ---- placement */

placement : '(' T_PLACEMENT { cct_placement_start(); } placement_items ')'	{ cct_placement_end(); } ;

placement_items : /* empty */ | placement_items placement_item ;

placement_item
	: unit
	| resolution
	| '(' T_COMPONENT gen { cct_component($3); } places ')'
	;

places	: /* empty */ | places place ;

place	: '(' T_PLACE gen { cct_placement($3); } place_items ')'	{ cct_place_end(); } ;

place_items : /* empty */ | place_items place_item ;

place_item
	: r r side T_INTEGER			{ cct_place_inst($1, $2); cct_rotation((int)$4); }
	| '(' T_MIRROR mirror_word ')'		{ if ($3) cct_mirror($3); }
	;

side	: T_FRONT | T_BACK ;

mirror_word
	: T_X		{ $$ = 1; }
	| T_Y		{ $$ = 2; }
	| T_XY		{ $$ = 3; }
	| T_OFF		{ $$ = 0; }
	;

/* ---- part library */

part_library : '(' T_PART_LIBRARY part_items ')' ;

part_items : /* empty */ | part_items part_item ;

part_item
	: '(' T_DIRECTORY gen ')'		{ cct_directory($3); }
	| file
	| '(' T_LOGICAL_PART_MAPPING gen '(' T_COMP gens ')' ')'
	| '(' T_LOGICAL_PART gen logical_pins ')'
	;

logical_pins : /* empty */ | logical_pins '(' T_PIN gen gen gen gen gen gen ')' ;

/* ---- library */

library	: '(' T_LIBRARY { cct_state(2); } library_items ')'	{ cct_library_end(); } ;

library_items : /* empty */ | library_items library_item ;

library_item
	: unit
	| file
	| '(' T_DIRECTORY gen ')'		{ cct_directory($3); }
	| '(' T_EXTRA_IMAGE_DIRECTORY gen ')'	{ cct_directory($3); }
	| image
	| padstack
	| via_array_template
	| resolution
	;

image	: '(' T_IMAGE gen { cct_new_model($3); } image_items ')'	{ cct_end_model(); } ;

image_items : /* empty */ | image_items image_item ;

image_item
	: '(' T_SIDE side ')'
	| unit
	| resolution
	| '(' T_NEW_IMAGE ')'
	| '(' T_OUTLINE { cct_outline_start(); } shape ')'	{ cct_boundary_end(); }
	| pin
	| spin
	| keepout
	| conductor
	| conductor_via
	| '(' T_PROPERTY image_properties ')'
	| identical_pin
	;

image_properties : /* empty */ | image_properties '(' T_TYPE image_type ')' ;

image_type : T_CAPACITOR | T_DISCRETE | T_SMALL | T_LARGE ;

pin	: '(' T_PIN gen gen { cct_start_pin($4, $3); } pin_items ')'	{ cct_pin_end(); } ;

pin_items : /* empty */ | pin_items pin_item ;

pin_item
	: '(' T_ROTATE T_INTEGER ')'
	| r r					{ cct_add_pt($1, $2); }
	;

spin	: '(' T_SPIN gen { cct_start_pin($3, nullptr); } spin_items ')'	{ cct_process_spin(); } ;

spin_items : /* empty */ | spin_items spin_item ;

spin_item
	: '(' T_SHAPES shapes ')'
	| '(' T_PROPERTY '(' gen gens ')' ')'
	;

shapes	: shape | shapes shape ;

conductor : '(' T_CONDUCTOR { cct_start_keepout(3); } shape conductor_options ')'	{ cct_shape_end(); } ;

conductor_options : /* empty */ | conductor_options conductor_option ;

conductor_option
	: '(' T_TYPE route_type ')'
	| '(' T_MOSFET ')'
	| '(' T_TURRET gen ')'
	| '(' T_ROTATE T_INTEGER ')'		{ cct_rotation((int)$3); }
	| '(' T_MIRROR mirror_word ')'		{ if ($3) cct_mirror($3); }
	;

route_type : T_ROUTE | T_NORMAL | T_FIX | T_PROTECT ;

conductor_via : '(' T_VIA gen via_config r r conductor_options ')' ;

via_config : /* empty */
	| '(' T_VA_CONFIG T_INTEGER T_INTEGER ')'	{ cct_via_prerouting_array((int)$4, (int)$3); }
	;

/* Both forms are balanced: ( identical_pin a b ) and ( identical_pin a b ( type t ) ). */
identical_pin
	: '(' T_IDENTICAL_PIN { cct_init_identical_pins(); } identical_names identical_type ')'
	;

identical_names : gen			{ cct_add_identical_pin($1); }
	| identical_names gen			{ cct_add_identical_pin($2); }
	;

identical_type
	: /* empty */				{ cct_process_identical_pins("weak"); }
	| '(' T_TYPE gen ')'			{ cct_process_identical_pins($3); }
	;

padstack : '(' T_PADSTACK gen { cct_start_padstack($3); } padstack_items ')'	{ cct_end_padstack(); } ;

padstack_items : /* empty */ | padstack_items padstack_item ;

padstack_item
	: unit
	| '(' T_SHAPE { cct_addgeom_to_padstack(); } shape ')'
	;

via_array_template
	: '(' T_VIA_ARRAY_TEMPLATE gen { cct_template_start($3); } cuts ')'	{ cct_process_padstacks(0); }
	;

cuts	: /* empty */ | cuts '(' T_CUT cut_options ')'	{ cct_cut_end(); } ;

cut_options : /* empty */ | cut_options cut_option ;

cut_option
	: '(' T_CUT_LAYER gen ')'		{ cct_cut_layer($3); }
	| '(' T_CUT_SIZE r ')'			{ cct_cut_size($3, $3); }
	| '(' T_CUT_SIZE r r ')'		{ cct_cut_size($3, $4); }
	| '(' T_CLEARANCE r ')'			{ cct_cut_spacing($3, $3); }
	| '(' T_CLEARANCE r r ')'		{ cct_cut_spacing($3, $4); }
	| '(' T_OVERHANG gen r ')'		{ cct_cut_overhang($3, $4); }
	| '(' T_OVERHANG gen r '(' T_STRING T_STRING ')' ')'	{ cct_cut_overhang($3, $4); }
	;

/* ---- network: nets, classes and pairs (read; the nets are built elsewhere) */

network	: '(' T_NETWORK { cct_rule_scope(0); } network_items ')'	{ cct_rule_scope(1); } ;

network_items : /* empty */ | network_items network_item ;

network_item : net | class | pair ;

net	: '(' T_NET gen { cct_start_net($3); } net_items ')'	{ cct_net_end(); } ;

net_items : /* empty */ | net_items net_item ;

net_item
	: '(' T_PINS { cct_pins_start(); } pin_refs ')'	{ cct_pins_end(); }
	| '(' T_ORDER { cct_pins_start(); } pin_refs ')'	{ cct_pins_end(); }
	| circuit
	| rule
	| layer_rule
	| fromto
	| '(' T_SUPPLY T_POWER ')'
	| '(' T_SUPPLY T_GROUND ')'
	;

pin_refs : /* empty */ | pin_refs gen		{ cct_net_bind($2); } ;

class	: '(' T_CLASS gen class_items ')' ;

class_items : /* empty */ | class_items class_item ;

class_item
	: gen
	| '(' T_COMPOSITE gen gen gen ')'
	| '(' T_COMPOSITE gen gen gen gen ')'
	| '(' T_COMPOSITE gen gen gen gen gen ')'
	| circuit
	| rule
	| layer_rule
	;

circuit	: '(' T_CIRCUIT circuit_items ')' ;

circuit_items : /* empty */ | circuit_items circuit_item ;

delay_type : /* empty */ | '(' T_TYPE T_RATIO ')' | '(' T_TYPE T_ACTUAL ')' ;

tolerance : /* empty */ | '(' T_TOLERANCE r ')' ;

circuit_item
	: '(' T_LENGTH r delay_type ')'
	| '(' T_LENGTH r r delay_type ')'
	| '(' T_MAX_TOTAL_LENGTH r ')'
	| '(' T_MIN_TOTAL_LENGTH r ')'
	| '(' T_MAX_DELAY r ')'
	| '(' T_MIN_DELAY r ')'
	| '(' T_MAX_TOTAL_DELAY r delay_type ')'
	| '(' T_MIN_TOTAL_DELAY r delay_type ')'
	| '(' T_MATCH_FROMTO_LENGTH on_off tolerance ')'
	| '(' T_MATCH_FROMTO_DELAY on_off tolerance ')'
	| '(' T_SHIELD T_OFF ')'
	/* Balanced: ( shield on ( use_net name ) ). */
	| '(' T_SHIELD T_ON '(' T_USE_NET gen ')' ')'
	| '(' T_PRIORITY T_INTEGER ')'
	| '(' T_USE_VIA gen gens ')'
	| '(' T_USE_LAYER gen gens ')'
	;

layer_rule : '(' T_LAYER_RULE gen gens rule ')' ;

fromto	: '(' T_FROMTO pin_ref pin_ref fromto_options ')' ;

pin_ref	: gen				{ cct_net_bind($1); }
	| '(' T_VIRTUAL_PIN gen ')'
	;

fromto_options : /* empty */ | fromto_options fromto_option ;

fromto_option : '(' T_TYPE T_FIX ')' | '(' T_TYPE T_NORMAL ')' | rule | circuit | layer_rule ;

pair	: '(' T_PAIR pair_items ')' ;

pair_items : /* empty */ | pair_items pair_item ;

gap	: /* empty */ | '(' T_GAP T_INTEGER ')' ;

pair_item
	: '(' T_WIRES gen gen gap ')'
	| '(' T_NETS gen gen gap ')'
	;

/* ---- wiring (read; the wires are built elsewhere) */

wiring	: '(' T_WIRING { cct_wiring_start(); } wiring_items ')'	{ cct_wiring_end(); } ;

wiring_items : /* empty */ | wiring_items wiring_item ;

wiring_item
	: resolution
	| '#' T_NET gen				{ cct_net_header($3); }
	| wire
	;

wire	: '(' T_WIRE { cct_wire_start(); } wire_items ')'	{ cct_end_wire(); }
	| '(' T_VIA { cct_via_prerouting_init(); } gen via_config r r via_items ')'
						{ cct_via_prerouting($4, $6, $7); }
	;

wire_items : /* empty */ | wire_items wire_item ;

wire_item
	: shape
	| '(' T_NET gen ')'			{ cct_wire_netname($3); }
	| '(' T_IO_PORT gen gen ')'		{ cct_iopad($4); }
	| conductor_option
	| '(' T_PROPERTY '(' gen gen ')' ')'	{ cct_wire_property($4, $5); }
	| '(' T_PROPERTY '(' gen gen gen gens ')' ')'
	;

via_items : /* empty */ | via_items via_item ;

via_item
	: '(' T_TYPE T_PROTECT ')'
	| '(' T_NET gen ')'			{ cct_wire_netname($3); }
	| '(' T_ROTATE T_INTEGER ')'		{ cct_rotation((int)$3); }
	| '(' T_MIRROR mirror_word ')'		{ if ($3) cct_mirror($3); }
	;

/* ---- session (routed-result) files */

session_sections : /* empty */ | session_sections session_section ;

session_section
	: '(' T_BASE_DESIGN gen ')'
	| '(' T_HISTORY history_items ')'
	| library
	| placement
	| '(' T_ROUTES					{ cct_session_routes(); YYACCEPT; }
	;

history_items : /* empty */ | history_items '(' T_SELF '(' gen gen gen gen gen ')' ')' ;

%%

static void cct_syntax_error(const char *message, int state, int token) {
  if (strcmp(message, YGRAMMAR_SYNTAX_ERROR)) {
    cct_syntax_report(message);
    return;
  }
  static const char *names[YYMAXTOKEN + 1];
  if (!names['(']) {
    for (int t = 0; t <= YYMAXTOKEN; ++t) names[t] = cct_token_name(t);
  }
  char text[YGRAMMAR_TEXT_SIZE];
  const char *found = token >= 0 && token <= YYMAXTOKEN ? Ygrammar_token_name(names, token) : nullptr;
  Ygrammar_found_expected(text, found,
                          Ygrammar_expected(state, yysindex, yyrindex, yycheck, YYTABLESIZE, YYMAXTOKEN,
                                            YYERRCODE, names),
                          names);
  cct_syntax_report(text);
}

/* The generator's name of a token, without the T_ of the token symbols. */
const char *cct_token_name(int token) {
  if (token < 0 || token > YYMAXTOKEN || !yyname[token]) return nullptr;
  const char *name = yyname[token];
  return strncmp(name, "T_", 2) ? name : name + 2;
}
