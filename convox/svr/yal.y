/* YAL building-block designs: modules with a type, dimensions, terminals
 * and, for a module built from others, a network of cells.  Every module
 * but a parent becomes a model with its boundary and pins; each network line
 * an instance whose pins bind in order.
 */
%{
#include <cstring>

#include "yal_state.h"
#include "ygrammar.h"

#define SVR_SYNTAX_REPORT(message) yal_syntax_error(message)
static void svr_syntax(const char *message, int state_number, int token);
#define YYERROR_CALL(msg) svr_syntax(msg, yystate, yychar)
%}

%parse-param { YLEX *lexer }
%lex-param { YLEX *lexer }

%union {
  const char *s;
  int i;
  double d;
}

%token SEMICOLON BOTTOM CRITICALNETS CURRENT DIMENSIONS ENDCRITICALNETS ENDIOLIST ENDMODULE ENDNETWORK
%token ENDPLACEMENT FEEDTHROUGH GENERAL HEIGHT IOLIST LEFT METAL1 METAL2 MODULE NDIFF NETWORK PAD PARENT
%token PDIFF PLACEMENT POLY RFLNONE RFLY RIGHT ROT0 ROT180 ROT270 ROT90 STANDARD TOP TYPE VOLTAGE WIDTH
%token <i> INTEGER
%token <d> FLOAT
%token <s> STRING

%type <s> name
%type <d> number
%type <i> module_type layer side

%start yal_file

%%

yal_file
	: module
	| yal_file module
	;

module	: MODULE name SEMICOLON TYPE module_type SEMICOLON	{ yal_start_module($2, $5); }
	  dimensions IOLIST SEMICOLON terminals ENDIOLIST SEMICOLON network placement critical_nets
	  ENDMODULE SEMICOLON						{ yal_end_module(); }
	;

module_type
	: GENERAL			{ $$ = 128; }
	| STANDARD			{ $$ = 2; }
	| PAD				{ $$ = 8192; }
	| PARENT			{ $$ = 0; }
	| FEEDTHROUGH			{ $$ = 4; }
	;

dimensions
	: /* empty */
	| DIMENSIONS numbers SEMICOLON
	| width height
	| height width
	;

width	: WIDTH number SEMICOLON	{ yal_module_width($2); }
	;

height	: HEIGHT number SEMICOLON	{ yal_module_height($2); }
	;

numbers	: number
	| numbers number
	;

terminals
	: terminal
	| terminals terminal
	;

terminal
	: terminal_head SEMICOLON			{ yal_terminal_end(); }
	| terminal_head side side_rest SEMICOLON	{ yal_terminal_end(); }
	| terminal_head number number extras SEMICOLON	{ yal_pin_pos($2, $3); yal_terminal_end(); }
	;

terminal_head
	: name name			{ yal_signalname($1, $2); }
	;

side	: BOTTOM			{ $$ = yal_side(1); }
	| TOP				{ $$ = yal_side(2); }
	| LEFT				{ $$ = yal_side(3); }
	| RIGHT				{ $$ = yal_side(4); }
	;

/* A number after the side is its position unless a layer follows it. */
side_rest
	: extras
	| number extras			{ yal_pin_side_pos($1); }
	;

extras	: width_layer current voltage
	;

width_layer
	: /* empty */
	| number layer			{ yal_width_layer($2); }
	;

layer	: POLY				{ $$ = 1; }
	| METAL1			{ $$ = 2; }
	| METAL2			{ $$ = 3; }
	| PDIFF				{ $$ = 4; }
	| NDIFF				{ $$ = 5; }
	;

current	: /* empty */
	| CURRENT number
	;

voltage	: /* empty */
	| VOLTAGE number
	;

network	: /* empty */
	| NETWORK SEMICOLON cells ENDNETWORK SEMICOLON	{ yal_end_network(); }
	;

cells	: cell
	| cells cell
	;

cell	: name name				{ yal_instance_start($1, $2); }
	  nets SEMICOLON			{ yal_instance_end(); }
	;

nets	: /* empty */
	| nets name				{ yal_net_instance($2); }
	;

placement
	: /* empty */
	| PLACEMENT semicolon placements ENDPLACEMENT SEMICOLON
	;

semicolon
	: /* empty */
	| SEMICOLON
	;

placements
	: placement_line
	| placements placement_line
	;

placement_line
	: name number number reflection rotation SEMICOLON
	;

reflection
	: /* empty */
	| RFLNONE
	| RFLY
	;

rotation
	: /* empty */
	| ROT0
	| ROT90
	| ROT180
	| ROT270
	;

critical_nets
	: /* empty */
	| CRITICALNETS semicolon critical_lines ENDCRITICALNETS SEMICOLON
	;

critical_lines
	: critical_line
	| critical_lines critical_line
	;

critical_line
	: name number SEMICOLON
	;

name	: STRING			{ $$ = $1; }
	| INTEGER			{ $$ = yal_number_name($1); }
	| FLOAT				{ $$ = yal_float_name($1); }
	;

number	: INTEGER			{ $$ = yal_scale($1); }
	| FLOAT				{ $$ = yal_scale($1); }
	;
