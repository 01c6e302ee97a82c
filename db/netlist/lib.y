/* The library file: an optional RULES section, then the models with their
 * versions, pins, ports, delays and model instances, and the lookup-table
 * templates.
 *
 * Names that may spell a keyword (model, version, pin and port names, layer
 * names ...) are read with keyword recognition off: the empty symbol kwoff
 * switches it off right after the keyword and kwon on again right after the
 * last such name.  Both are reduced without a look-ahead token, so the
 * switch takes effect before the next word is read.
 */
%{
#include <cstring>
#include <string>
#include <vector>

#include "native.h"
#include "rules.h"
#include "structure.h"
#include "ylex.h"
#include "ymessage.h"

static void lib_syntax_error(YLEX *lexer, const char *message, int state, int token);
#define YYERROR_CALL(msg) lib_syntax_error(lexer, msg, yystate, yychar)
int LIB_yylex(YLEX *lexer);
void LIB_yyerror(YLEX *lexer, const char *text);
// Keyword switch, RULES hand-over, keepout layer memory and texts: the reader's.
void Zaze_keywords(int on);
int Zaze_rules(YLEX *lexer);
int Zaze_keepout_layer(int given, int layer);
const char *Zaze_text(YLEX *lexer, const std::string &text);

namespace {
double pin_capS = -1.0;          // the pin's CAPACITANCE, -1 when not given
int site_firstS = 1;             // the next listed site starts an alternative
std::vector<int> site_orientsS;  // RESTRICT ORIENT values of the site being read
// The listed site just read, with its orientation restrictions.
void listed_site(const char *name, int positive) {
  Ystructure_msite_simple(site_firstS, name, positive);
  for (int o : site_orientsS) Ystructure_msite_orient(o);
  site_orientsS.clear();
  site_firstS = 1;
}
}  // namespace
%}

%parse-param { YLEX *lexer }
%lex-param { YLEX *lexer }

%union {
  struct {
    int i;
    double d;
    const char *s;
  } v;
}

%token <v> STRING INTEGER FLOAT
%token <v> ABUT ADDEQUIV ALIGN_BOTTOM ALIGN_CENTER ALIGN_OFFSET ALIGN_SUPPLY_PINS ALIGN_TOP
%token <v> ALTERNATIVE ANTENNA ANTENNASIZE ASPECT BLOCK BOUNDARY BY CAPACITANCE CELL_ORIGIN CLASS
%token <v> CONDUCTOR COREMACRO COVERCELL COVERPORT CURRENT DELAY DIFFUSION_AREA DO DOUBLE_HEIGHT
%token <v> ENDLIBRARY ENDMODEL ENDTEMPLATE ENDVERSION FALLTIME FALL_TRANSITION FEED FIXED FOREIGN
%token <v> FPGA FREEWAY FROM FUNCTION GATE_AREA GROUP HALF_HEIGHT HARDCELL HIGHWAY HOLD INDEX_1
%token <v> INDEX_2 INSTANCE INSULATOR IOPIN KEEPOUT LAYER LEQUIV LIBRARY LOGICALPINONLY MODEL
%token <v> NEGEDGE NMOS NONFIXED NOPERMUTE NO_LAYER_CHANGE OPTIONAL ORIENT PAD PARENT PERMUTE PIN
%token <v> PMOS PORT PORTGROUP POSEDGE RECT RESISTANCE RESTRICT RISETIME RISE_TRANSITION
%token <v> ROUTING_PARTITION RULES SETUP SHAREDBOUNDARY SIDE SIDESPACE SITE SOFTCELL SOFTCOVERCELL
%token <v> SOFTPIN SOFTPORT SPACER SQUAREFLUSH STANDARD STEP SWITCHBOX TEMPLATE TYPE UNEQUIV
%token <v> VALID_ORIENTS VALUES VARIABLES VERSION VIRTUAL VIRTUALREGION WIRE _ICGENERATE_ _ICSYNTH_
%token <v> LEFT_PAREN RIGHT_PAREN EQUAL PLUS MULT XOR NOT INCLUDE

%type <v> name number real area time_value type_word type_words synth_opt layer layer_opt
%type <v> keepout_word port_kind edge sh_kind table_kind expr side ref_name permute

%left PLUS
%left XOR
%left MULT
%right NOT

%start library

%%

library	: includes rules_opt LIBRARY elements ENDLIBRARY
				{ Ystructure_end_library(); }
	;

/* ---- value forms ---- */

name	: STRING
	| INTEGER
	| FLOAT
	;

number	: INTEGER		{ $$.d = Yscale_in($1.i); }
	| FLOAT			{ $$.d = Yscale_in($1.d); }
	;

real	: INTEGER		{ $$.d = $1.i; }
	| FLOAT
	;

area	: INTEGER		{ $$.d = Yscale_area_in($1.i); }
	| FLOAT			{ $$.d = Yscale_area_in($1.d); }
	;

time_value
	: real
	| LEFT_PAREN name RIGHT_PAREN	{ $$.d = Yreadpar_time($2.s); }
	;

pt	: LEFT_PAREN number number RIGHT_PAREN	{ Ystructure_add_pt($2.d, $3.d); }
	;

pts	: pt
	| pts pt
	;

kwoff	: /* empty */		{ Zaze_keywords(0); }
	;

kwon	: /* empty */		{ Zaze_keywords(1); }
	;

/* ---- head ---- */

includes
	: /* empty */
	| includes include
	;

include	: INCLUDE name		{ Ylex_adjust_nested_file(lexer, $2.s, lexer->filename); }
	;

rules_opt
	: /* empty */
	| RULES			{ if (!Zaze_rules(lexer)) YYABORT; }
	;

elements
	: element
	| elements element
	;

element	: model
	| template
	| include
	;

/* ---- models ---- */

model	: MODEL kwoff name kwon TYPE type_words synth_opt
				{ Ystructure_add_model($3.s, $6.i, $7.i); }
	  versions ENDMODEL	{ Ystructure_end_model(); Ylex_empty_stringtable(lexer); }
	;

type_words
	: type_word
	| type_words type_word	{ $$.i = $1.i | $2.i; }
	;

type_word
	: STANDARD	{ $$.i = 0x2; }
	| FEED		{ $$.i = 0x4; }
	| SPACER	{ $$.i = 0x10; }
	| ANTENNA	{ $$.i = 0x20; }
	| FPGA		{ $$.i = 0x40; }
	| HARDCELL	{ $$.i = 0x80; }
	| SOFTCELL	{ $$.i = 0x100; }
	| NMOS		{ $$.i = 0x200; }
	| PMOS		{ $$.i = 0x400; }
	| COREMACRO	{ $$.i = 0x1000; }
	| PAD		{ $$.i = 0x2000; }
	| PORT		{ $$.i = 0x4000; }
	| COVERCELL	{ $$.i = 0x10000; }
	| SOFTCOVERCELL	{ $$.i = 0x20000; }
	| SWITCHBOX	{ $$.i = 0x40000; }
	| VIRTUALREGION	{ $$.i = 0x80000; }
	| GROUP		{ $$.i = 0x100000; }
	| VIRTUAL	{ $$.i = 0x200000; }
	;

synth_opt
	: /* empty */	{ $$.i = 0; }
	| _ICSYNTH_	{ $$.i = 1; }
	;

versions
	: version
	| versions version
	;

version	: VERSION kwoff name kwon	{ Ystructure_version_init($3.s); }
	  height_opt sites_opt classes_opt foreign_opt partition_opt align_opt boundary_opt
	  shared_opt aspect_opt keepouts orient_opt pins lequivs portgroups delays minsts
	  ENDVERSION			{ Ystructure_version_extent(); Ystructure_version_end(); }
	;

height_opt
	: /* empty */
	| HALF_HEIGHT		{ Ystructure_half_height(); }
	| DOUBLE_HEIGHT		{ Ystructure_double_height(); }
	;

/* ---- sites ---- */

sites_opt
	: /* empty */
	| site_list
	| site_complexes
	;

site_list
	: site
	| site_list PLUS site
	| site_list MULT	{ site_firstS = 0; }
	  site
	;

site	: SITE STRING site_restrict_opt
		{ listed_site($2.s, 1); }
	| NOT SITE STRING site_restrict_opt
		{ listed_site($3.s, 0); }
	;

site_restrict_opt
	: /* empty */		{ site_orientsS.clear(); }
	| RESTRICT ORIENT site_orients
	;

site_orients
	: INTEGER		{ site_orientsS.assign(1, $1.i); }
	| site_orients INTEGER	{ site_orientsS.push_back($2.i); }
	;

site_complexes
	: site_complex
	| site_complexes PLUS site_complex
	| site_complexes MULT site_complex
	;

site_complex
	: SITE STRING number number ORIENT INTEGER DO INTEGER BY INTEGER STEP number number
		{ Ystructure_msite_complex(); }
	;

/* ---- classes, foreign cell, partition, alignment ---- */

classes_opt
	: /* empty */
	| CLASS			{ Ystructure_legal_init(); }
	  class_numbers		{ Ystructure_legal_end(); }
	;

class_numbers
	: INTEGER		{ Ystructure_legal($1.i); }
	| class_numbers INTEGER	{ Ystructure_legal($2.i); }
	;

foreign_opt
	: /* empty */
	| FOREIGN kwoff name number number INTEGER kwon
		{ Ystructure_foreign($3.s, $4.d, $5.d, $6.i); }
	;

partition_opt
	: /* empty */
	| ROUTING_PARTITION number	{ Ystructure_model_routing_partition($2.d); }
	;

align_opt
	: /* empty */
	| ALIGN_CENTER		{ Ystructure_model_alignment(1); }
	| ALIGN_BOTTOM		{ Ystructure_model_alignment(2); }
	| ALIGN_TOP		{ Ystructure_model_alignment(3); }
	| ALIGN_OFFSET		{ Ystructure_model_alignment(4); }
	| ALIGN_SUPPLY_PINS	{ Ystructure_model_alignment(5); }
	;

/* ---- boundaries, aspect, keepouts, orientations ---- */

boundary_opt
	: /* empty */
	| BOUNDARY		{ Ystructure_boundary_init(); }
	  pts			{ Ystructure_boundary_end(); }
	;

shared_opt
	: /* empty */
	| SHAREDBOUNDARY	{ Ystructure_shared_boundary_init(); }
	  pts			{ Ystructure_shared_boundary_end(); }
	;

aspect_opt
	: /* empty */
	| ASPECT real		{ Ystructure_aspect($2.d, $2.d); }
	| ASPECT real real	{ Ystructure_aspect($2.d, $3.d); }
	;

keepouts
	: /* empty */
	| keepouts keepout
	;

keepout	: keepout_word		{ Ystructure_keepout_init($1.i); }
	  layer_opt shape layer_opt
		{ Ystructure_keepout_end(Zaze_keepout_layer($3.i >= 0 || $5.i >= 0, $3.i >= 0 ? $3.i : $5.i)); }
	;

keepout_word
	: KEEPOUT		{ $$.i = 1; }
	| WIRE			{ $$.i = 3; }
	| WIRE SQUAREFLUSH	{ $$.i = 7; }
	;

shape	: BOUNDARY pts
	| RECT pt pt
	;

layer	: LAYER kwoff INTEGER kwon	{ $$.i = $3.i; }
	| LAYER kwoff STRING kwon	{ $$.i = Ystructure_layer_id($3.s); }
	| LAYER kwoff FLOAT kwon	{ $$.i = Ystructure_layer_id($3.s); }
	;

layer_opt
	: /* empty */		{ $$.i = -1; }
	| layer
	;

orient_opt
	: /* empty */
	| ORIENT INTEGER	{ Ystructure_orient_init($2.i); }
	  orient_more
	;

orient_more
	: /* empty */
	| orient_more INTEGER	{ Ystructure_orient($2.i); }
	;

/* ---- pins ---- */

pins	: /* empty */
	| pins pin
	;

pin	: PIN kwoff name name kwon	{ Ystructure_pin_name($3.s, 0); Ystructure_pin_type($4.s); }
	  pin_body
	| SOFTPIN kwoff name name kwon	{ Ystructure_pin_name($3.s, 1); Ystructure_pin_type($4.s); }
	  pin_body
	| IOPIN kwoff name name kwon	{ Ystructure_io_pin_name($3.s, $4.s); }
	;

pin_body
	: attributes pin_cap_opt ports function_opt
		{ if (pin_capS >= 0) Ystructure_pin_capacitance(pin_capS); Ystructure_pin_end(); }
	;

attributes
	: /* empty */
	| attributes attribute
	;

attribute
	: ALTERNATIVE		{ Ystructure_pin_attribute(0x40); }
	| HIGHWAY		{ Ystructure_pin_attribute(0x10); }
	| FREEWAY		{ Ystructure_pin_attribute(0x20); }
	| LOGICALPINONLY	{ Ystructure_pin_attribute(0x400); }
	| ABUT			{ Ystructure_pin_attribute(0x800); }
	;

pin_cap_opt
	: /* empty */		{ pin_capS = -1.0; }
	| CAPACITANCE real	{ pin_capS = $2.d; }
	;

function_opt
	: /* empty */
	| FUNCTION expr		{ Ystructure_pin_function($2.s); }
	;

expr	: name
	| NOT expr		{ $$.s = Zaze_text(lexer, std::string("! ") + $2.s); }
	| expr PLUS expr	{ $$.s = Zaze_text(lexer, std::string($1.s) + " + " + $3.s); }
	| expr MULT expr	{ $$.s = Zaze_text(lexer, std::string($1.s) + " * " + $3.s); }
	| expr XOR expr		{ $$.s = Zaze_text(lexer, std::string($1.s) + " ^ " + $3.s); }
	| LEFT_PAREN expr RIGHT_PAREN	{ $$.s = Zaze_text(lexer, std::string("( ") + $2.s + " )"); }
	;

/* ---- ports ---- */

ports	: port
	| ports port
	;

port	: port_kind kwoff name kwon
		{ Ystructure_port_name($3.s); Ystructure_port_init($1.i < 0 ? 2 : $1.i); if ($1.i < 0) Ystructure_port_cover(); }
	  contours hard_options	{ Ystructure_port_end(); }
	| SOFTPORT kwoff name kwon	{ Ystructure_port_name($3.s); Ystructure_port_init(3); }
	  layer			{ Ystructure_port_layer($6.i); }
	  soft_options		{ Ystructure_port_end(); }
	;

port_kind
	: PORT			{ $$.i = 2; }
	| COVERPORT		{ $$.i = -1; }
	| CONDUCTOR		{ $$.i = 6; }
	| KEEPOUT		{ $$.i = 7; }
	;

contours
	: contour contour_layer
	| contours secondary contour contour_layer
	;

secondary
	: /* empty */		{ Ystructure_port_secondary(); }
	;

contour	: pt
	| BOUNDARY pts
	| rects			{ Ystructure_port_rect_end(); }
	;

rects	: RECT			{ Ystructure_port_rect(1); }
	  pt pt
	| rects RECT		{ Ystructure_port_rect(0); }
	  pt pt
	;

contour_layer
	: layer			{ Ystructure_port_layer($1.i); }
	;

hard_options
	: /* empty */
	| hard_options hard_option
	;

hard_option
	: common_option
	| OPTIONAL		{ Ystructure_port_optional(1); }
	| INSULATOR		{ Ystructure_port_insulator(1); }
	| _ICGENERATE_		{ Ystructure_port_generate(1); }
	| GATE_AREA area	{ Ystructure_port_gate_area($2.d); }
	| DIFFUSION_AREA area	{ Ystructure_port_diffusion_area($2.d); }
	;

common_option
	: CURRENT real		{ Ystructure_port_current($2.d); }
	| UNEQUIV		{ Ystructure_port_unequiv(1); }
	| NO_LAYER_CHANGE	{ Ystructure_port_no_change(); }
	| ANTENNASIZE area	{ Ystructure_port_antenna($2.d); }
	| RESISTANCE time_value	{ Ystructure_port_resistance($2.d, nullptr); }
	| RESISTANCE STRING time_value	{ Ystructure_port_resistance($3.d, $2.s); }
	| CAPACITANCE time_value	{ Ystructure_port_capacitance($2.d); }
	| CAPACITANCE STRING time_value	{ Ystructure_port_capacitance($3.d); }
	;

soft_options
	: /* empty */
	| soft_options soft_option
	;

soft_option
	: common_option
	| ADDEQUIV		{ Ystructure_addequiv(); }
	| side_restrict
	| side_space
	;

side_restrict
	: RESTRICT SIDE sides
	;

sides	: side			{ Ystructure_side_restrict($1.i); }
	| sides side		{ Ystructure_side_restrict($2.i); }
	;

side	: INTEGER
	| STRING		{ $$.i = Ystructure_side_index($1.s); }
	;

side_space
	: SIDESPACE real	{ Ystructure_portspace($2.d, $2.d); }
	| SIDESPACE real real	{ Ystructure_portspace($2.d, $3.d); }
	;

/* ---- logical equivalences and port groups ---- */

lequivs	: /* empty */
	| lequivs lequiv
	;

lequiv	: LEQUIV LEFT_PAREN kwoff name	{ Ystructure_pin_lequiv($4.s, 1); }
	  lequiv_more kwon RIGHT_PAREN
	;

lequiv_more
	: /* empty */
	| lequiv_more name	{ Ystructure_pin_lequiv($2.s, 0); }
	;

portgroups
	: /* empty */
	| portgroups portgroup
	;

portgroup
	: PORTGROUP kwoff name kwon permute	{ Ystructure_port_group($3.s, $5.i); }
	  members group_restrict_opt group_space_opt group_addequiv_opt
	;

permute	: PERMUTE		{ $$.i = 1; }
	| NOPERMUTE		{ $$.i = 0; }
	;

members	: member
	| members member
	;

member	: name FIXED		{ Ystructure_portg_add($1.s, 1); }
	| name NONFIXED		{ Ystructure_portg_add($1.s, 0); }
	;

group_restrict_opt
	: /* empty */
	| side_restrict
	;

group_space_opt
	: /* empty */
	| side_space
	;

group_addequiv_opt
	: /* empty */
	| ADDEQUIV		{ Ystructure_addequiv(); }
	;

/* ---- delays ---- */

delays	: /* empty */
	| delays delay
	;

delay	: DELAY kwoff name name name kwon
		{ Ystructure_delay_init($3.s, $4.s, Ystructure_delay_unate_type($5.s)); }
	  timing		{ Ystructure_delay_end(); }
	;

timing	: rise_part
	| fall_part
	| rise_part fall_part
	| fall_part rise_part
	| setup_holds
	| tables
	;

rise_part
	: RISETIME EQUAL time_value		{ Ystructure_delay_risetime($3.d); }
	| RISETIME EQUAL time_value RESISTANCE EQUAL time_value
		{ Ystructure_delay_risetime($3.d); Ystructure_delay_risevar($6.d); }
	;

fall_part
	: FALLTIME EQUAL time_value		{ Ystructure_delay_falltime($3.d); }
	| FALLTIME EQUAL time_value RESISTANCE EQUAL time_value
		{ Ystructure_delay_falltime($3.d); Ystructure_delay_fallvar($6.d); }
	;

setup_holds
	: setup_hold
	| setup_holds setup_hold
	;

setup_hold
	: sh_kind EQUAL time_value	{ Ystructure_delay_time($3.d, $1.i); }
	;

edge	: POSEDGE		{ $$.i = 0; }
	| NEGEDGE		{ $$.i = 1; }
	;

sh_kind	: HOLD edge RISETIME	{ $$.i = 5 + $2.i; }
	| HOLD edge FALLTIME	{ $$.i = 7 + $2.i; }
	| SETUP edge RISETIME	{ $$.i = 9 + $2.i; }
	| SETUP edge FALLTIME	{ $$.i = 11 + $2.i; }
	;

tables	: table
	| tables table
	;

table_kind
	: RISETIME		{ $$.i = 1; }
	| FALLTIME		{ $$.i = 2; }
	| RISE_TRANSITION	{ $$.i = 3; }
	| FALL_TRANSITION	{ $$.i = 4; }
	| sh_kind
	;

table	: table_kind name EQUAL	{ Ystructure_table_type($2.s, $1.i); }
	  index1_opt index2_opt table_values	{ Ystructure_table_end(); }
	;

index1_opt
	: /* empty */
	| index1
	;

index2_opt
	: /* empty */
	| index2
	;

index1	: INDEX_1		{ Ystructure_table_index(1); }
	  LEFT_PAREN index_values RIGHT_PAREN
	;

index2	: INDEX_2		{ Ystructure_table_index(2); }
	  LEFT_PAREN index_values RIGHT_PAREN
	;

index_values
	: real			{ Ystructure_table_add($1.d); }
	| index_values real	{ Ystructure_table_add($2.d); }
	;

table_values
	: VALUES LEFT_PAREN value_list_init value_reals RIGHT_PAREN
	| VALUES LEFT_PAREN value_lists RIGHT_PAREN
	;

value_list_init
	: /* empty */		{ Ystructure_table_valuelist_init(); }
	;

value_lists
	: value_list
	| value_lists value_list
	;

value_list
	: LEFT_PAREN value_list_init value_reals RIGHT_PAREN
	;

value_reals
	: real			{ Ystructure_table_value($1.d); }
	| value_reals real	{ Ystructure_table_value($2.d); }
	;

/* ---- model instances ---- */

minsts	: /* empty */
	| minsts minst
	;

minst	: INSTANCE name name
		{ YMINST *m = Ystructure_add_model_instance($2.s, $3.s); if (m) m->library = 1; }
	  minst_rest
	;

minst_rest
	: /* empty */
	| minst_positions
	| minst_pairs
	| minst_fixed		{ Ystructure_model_fix_end(nullptr); }
	| minst_pairs minst_fixed	{ Ystructure_model_fix_end(nullptr); }
	;

minst_positions
	: name			{ Ystructure_model_signal_pins($1.s); }
	| minst_positions name	{ Ystructure_model_signal_pins($2.s); }
	;

minst_pairs
	: minst_pair
	| minst_pairs minst_pair
	;

minst_pair
	: LEFT_PAREN name name RIGHT_PAREN	{ Ystructure_model_signal_bind($2.s, $3.s); }
	;

minst_fixed
	: FIXED STRING		{ Ystructure_model_fix_inst(nullptr, $2.s); }
	  locations fix_orient_opt fix_valid_opt
	| FIXED			{ Ystructure_model_fix_inst(nullptr, nullptr); }
	  locations fix_orient_opt fix_valid_opt
	| FIXED VALID_ORIENTS	{ Ystructure_model_fix_inst(nullptr, "ORIENT"); Ystructure_model_fix_orient_init(nullptr); }
	  valid_orients
	;

locations
	: location
	| locations location
	;

location
	: loc
	| loc CELL_ORIGIN STRING STRING	{ Ystructure_model_fix_relative(nullptr, $3.s, $4.s); }
	;

ref_name
	: name
	;

loc	: LEFT_PAREN number number RIGHT_PAREN
		{ Ystructure_model_fix_loc(nullptr, $2.d, nullptr, $3.d, nullptr); }
	| LEFT_PAREN number BLOCK INTEGER RIGHT_PAREN
		{ Ystructure_model_fix_loc(nullptr, $2.d, nullptr, $4.i, "BLOCK"); }
	| LEFT_PAREN number FROM ref_name BLOCK INTEGER RIGHT_PAREN
		{ Ystructure_model_fix_loc(nullptr, $2.d, $4.s, $6.i, "BLOCK"); }
	| LEFT_PAREN BLOCK INTEGER number RIGHT_PAREN
		{ Ystructure_model_fix_loc(nullptr, $3.i, "BLOCK", $4.d, nullptr); }
	| LEFT_PAREN BLOCK INTEGER number FROM ref_name RIGHT_PAREN
		{ Ystructure_model_fix_loc(nullptr, $3.i, "BLOCK", $4.d, $6.s); }
	| LEFT_PAREN number FROM ref_name number FROM ref_name RIGHT_PAREN
		{ Ystructure_model_fix_loc(nullptr, $2.d, $4.s, $5.d, $7.s); }
	;

fix_orient_opt
	: /* empty */		{ Ystructure_model_fix_orient(nullptr, -1); }
	| ORIENT INTEGER	{ Ystructure_model_fix_orient(nullptr, $2.i); }
	;

fix_valid_opt
	: /* empty */
	| VALID_ORIENTS		{ Ystructure_model_fix_orient_init(nullptr); }
	  valid_orients
	;

valid_orients
	: INTEGER		{ Ystructure_model_fix_valid_orient(nullptr, $1.i); }
	| valid_orients INTEGER	{ Ystructure_model_fix_valid_orient(nullptr, $2.i); }
	;

/* ---- lookup-table templates ---- */

template
	: TEMPLATE kwoff name kwon	{ Ystructure_lu_init($3.s); }
	  VARIABLES name		{ Ystructure_lu_variable(1, $7.s); }
	  second_variable_opt index1 index2_opt ENDTEMPLATE
	;

second_variable_opt
	: /* empty */
	| name			{ Ystructure_lu_variable(2, $1.s); }
	;

%%

/* A syntax error names the offending token and the ones this state takes. */
static void lib_syntax_error(YLEX *lexer, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  LIB_yyerror(lexer, message);
}
