/* PDL physical libraries: the physical types of the cells, each with its
 * outline, its target and global nets (the pins, with the metal of their
 * targets and segments), its internal nets and obstructions (keepouts).
 */
%{
#include <cstring>

#include "svr_pdl.h"
#include "ygrammar.h"

#define SVR_SYNTAX_REPORT(message) svr_syntax_error("read_pdl", message)
static void svr_syntax(const char *message, int state_number, int token);
#define YYERROR_CALL(msg) svr_syntax(msg, yystate, yychar)
%}

%union {
  const char *s;
  int i;
  double d;
  struct {
    double x, y;
  } p;
}

%token ALL CELL CONTACT DELAY END ENDNET ENDPHYSICAL END_OF_FILE EXTNAME_OFFSET GLOBALNET INTERNALNET MICRON
%token MIL NAME_OFFSET NPINS OBST OPTPAD OPTSEG OPTTARGET OPTVIA OUTLINE PAD PHYSICALLIB PHYSICALNAME
%token PLACEMENT SEG TARGET TARGETNET UNCPAD UNCSEG UNCVIA UNITS VIA
%token <s> DSTRING STRING
%token <i> INTEGER

%type <d> number range
%type <p> point
%type <s> target_layer pin_name obst_layer

%start pdl_file

%%

pdl_file
	: PHYSICALLIB ':' STRING ';' units matchings END ';' types END_OF_FILE ';'
	;

units	: UNITS ':' MIL '=' INTEGER ';'		{ svr_scale_input($5); }
	| UNITS ':' MICRON '=' INTEGER ';'	{ svr_scale_input($5); }
	;

matchings
	: /* empty */
	| matchings STRING '=' physical_names ';'
	;

physical_names
	: STRING
	| physical_names ',' STRING
	;

types	: type
	| types type
	;

type	: PHYSICALNAME ':' STRING ';'		{ svr_model($3); }
	  type_body ENDPHYSICAL ';'		{ svr_end_model(); }
	;

type_body
	: CELL ':' STRING ';' outline NPINS ':' number ';' name_offset extname_offset cell_nets
	| outline NPINS ':' number ';' chip_nets internals obstructions
	;

/* The writer's entry of the design itself has no pins. */
chip_nets
	: /* empty */
	| target_nets
	;

outline	: /* empty */				{ add_svr_null_boundary(); }
	| OUTLINE ':' point_list ';'		{ add_svr_boundary(); }
	;

name_offset
	: /* empty */
	| NAME_OFFSET ':' point ';'
	;

extname_offset
	: /* empty */
	| EXTNAME_OFFSET ':' point ';'
	;

/* Obstructions also after target nets alone, as the writer puts them. */
cell_nets
	: target_nets internals obstructions
	| target_nets global_nets internals obstructions
	| global_nets internals obstructions
	;

target_nets
	: target_net
	| target_nets target_net
	;

global_nets
	: global_net
	| global_nets global_net
	;

internals
	: /* empty */
	| internals internal_net
	;

obstructions
	: /* empty */
	| obstructions obstruction
	;

/* Targets are optional: the writer gives a pin of segments none. */
target_net
	: TARGETNET ':' pin_name ';'		{ svr_start_pin($3, "UNK"); }
	  targets_opt routing_opt ENDNET ';'	{ svr_end_pin(); }
	;

pin_name
	: STRING				{ $$ = $1; }
	| STRING '(' attributes ')'		{ $$ = $1; }
	| PAD					{ $$ = "PAD"; }
	;

attributes
	: attribute
	| attributes ',' attribute
	;

attribute
	: STRING '=' DSTRING
	;

targets	: target
	| targets target
	;

targets_opt
	: /* empty */
	| targets
	;

target	: TARGET ':' target_layer '@' point_list ';'	{ svr_add_target($3); }
	| OPTTARGET ':' target_layer '@' point_list ';'
	;

target_layer
	: STRING				{ $$ = $1; }
	| '[' STRING '-' STRING ']'		{ $$ = nullptr; }
	| ALL					{ $$ = nullptr; }
	| CONTACT '*' STRING '+' INTEGER	{ $$ = nullptr; }
	| CONTACT '*' CONTACT '+' INTEGER	{ $$ = nullptr; }
	;

global_net
	: GLOBALNET ':' STRING ';'		{ svr_start_pin($3, "PWR"); }
	  targets_opt routing_items ENDNET ';'	{ svr_end_pin(); }
	;

internal_net
	: internal_start routing_items ENDNET ';'	{ svr_keepout_end(); }
	;

internal_start
	: INTERNALNET ';'			{ svr_keepout_start(); }
	| INTERNALNET '(' attributes ')' ';'	{ svr_keepout_start(); }
	;

obstruction
	: OBST ':' obst_layer '*' point '@' point_list ';'	{ svr_obstruction($3, $5.x, $5.y); }
	| OBST ':' DELAY '+' INTEGER '*' point '@' point_list ';'
	;

obst_layer
	: STRING				{ $$ = $1; }
	| '[' STRING '-' STRING ']'		{ $$ = nullptr; }
	| PLACEMENT				{ $$ = nullptr; }
	| ALL					{ $$ = nullptr; }
	| VIA					{ $$ = nullptr; }
	| VIA '[' via_layer ']'			{ $$ = nullptr; }
	;

via_layer
	: STRING
	| '[' STRING '-' STRING ']'
	| ALL
	;

routing_opt
	: /* empty */
	| routing_items
	;

routing_items
	: routing_item
	| routing_items routing_item
	;

seg_word
	: SEG
	| OPTSEG
	| UNCSEG
	;

via_word
	: VIA
	| OPTVIA
	| UNCVIA
	;

pad_word
	: PAD
	| OPTPAD
	| UNCPAD
	;

routing_item
	: seg_word ':' STRING '*' INTEGER '@' point '-' point ';'	{ svr_seg($3, $5, $7.x, $7.y, $9.x, $9.y); }
	| via_word ':' point_list ';'
	| via_word ':' '[' STRING ']' '@' point_list ';'
	| via_word ':' '[' STRING ']' '+' INTEGER '@' point_list ';'
	| pad_word ':' STRING '*' STRING '+' INTEGER '@' point_list ';'
	| pad_word ':' STRING '*' CONTACT '+' INTEGER '@' point_list ';'
	;
