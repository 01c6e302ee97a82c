/* SDF delay files: the header of eleven entries in their order, then cells
 * of delays and timing checks.  Only IOPATH delays and PATHCONSTRAINT checks
 * are acted on; the rest is parsed and passed over.  Every value is text.
 */
%{
#include <cstdio>
#include <cstring>

#include "sdf_read.h"
#include "ygrammar.h"

static void sdf_syntax_error(const char *message, int state, int token);
#define YYERROR_CALL(msg) sdf_syntax_error(msg, yystate, yychar)
int SDF_yylex();
%}

%union {
  const char *text;
}

%token ABSOLUTE CELL CELLTYPE COND CORRELATION DATE DELAY DELAYFILE DESIGN DEVICE DIFF DIVIDER
%token GLOBALPATHPULSE HOLD INCREMENT INSTANCE INTERCONNECT IOPATH NETDELAY NOCHANGE PATHCONSTRAINT
%token PATHPULSE PERIOD PORT PROCESS PROGRAM RECOVERY SDFVERSION SETUP SETUPHOLD SKEW SKEWCONSTRAINT
%token SUM TEMPERATURE TIMESCALE TIMINGCHECK VENDOR VERSION VOLTAGE WIDTH
%token <text> QSTRING IDENTIFIER DNUMBER RNUMBER TSVALUE HCHAR SCALAR_CONSTANT UNARY_OPERATOR
%token <text> BINARY_OPERATOR

%type <text> number triple delay_value values check_value port port_spec iopath

%start delay_file

%%

delay_file
	: '(' DELAYFILE header cells ')'
	;

/* ---------------------------------------------------------------- header */

header	: sdf_version design date vendor program version divider voltage process temperature time_scale
	;

sdf_version : '(' SDFVERSION ')' | '(' SDFVERSION QSTRING ')' ;
design	: '(' DESIGN ')' | '(' DESIGN QSTRING ')' ;
date	: '(' DATE ')' | '(' DATE QSTRING ')' ;
vendor	: '(' VENDOR ')' | '(' VENDOR QSTRING ')' ;
program	: '(' PROGRAM ')' | '(' PROGRAM QSTRING ')' ;
version	: '(' VERSION ')' | '(' VERSION QSTRING ')' ;
divider	: '(' DIVIDER ')'
	| '(' DIVIDER HCHAR ')'		{ sdf_divider($3); }
	;
voltage	: '(' VOLTAGE ')' | '(' VOLTAGE triple ')' ;
process	: '(' PROCESS ')' | '(' PROCESS QSTRING ')' ;
temperature : '(' TEMPERATURE ')' | '(' TEMPERATURE triple ')' ;
time_scale
	: '(' TIMESCALE ')'
	| '(' TIMESCALE TSVALUE ')'	{ sdf_time_scale($3); }
	;

/* ---------------------------------------------------------------- values */

number	: DNUMBER			{ $$ = $1; }
	| RNUMBER			{ $$ = sdf_real_text($1, 3); }
	;

/* The missing fields of a triple are filled from the ones given. */
triple	: number ':' number ':' number	{ $$ = sdf_triple($1, $3, $5); }
	| number ':' number ':'		{ $$ = sdf_triple($1, $3, $3); }
	| number ':' ':' number		{ $$ = sdf_triple($1, $1, $4); }
	| number ':' ':'		{ $$ = sdf_triple($1, $1, $1); }
	| ':' number ':' number		{ $$ = sdf_triple($2, $2, $4); }
	| ':' number ':'		{ $$ = sdf_triple($2, $2, $2); }
	| ':' ':' number		{ $$ = sdf_triple($3, $3, $3); }
	;

delay_value
	: '(' ')'			{ $$ = "SDF_NOVALUE"; }
	| '(' number ')'		{ $$ = $2; }
	| '(' triple ')'		{ $$ = $2; }
	;

values	: delay_value			{ $$ = $1; }
	| delay_value delay_value	{ $$ = sdf_join({$1, $2}); }
	| delay_value delay_value delay_value
					{ $$ = sdf_join({$1, $2, $3}); }
	| delay_value delay_value delay_value delay_value delay_value delay_value
					{ $$ = sdf_join({$1, $2, $3, $4, $5, $6}); }
	| delay_value delay_value delay_value delay_value delay_value delay_value
	  delay_value delay_value delay_value delay_value delay_value delay_value
					{ $$ = sdf_join({$1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12}); }
	;

/* A lone real of a timing check keeps two decimals. */
check_value
	: '(' ')'			{ $$ = "SDF_NOVALUE"; }
	| '(' RNUMBER ')'		{ $$ = sdf_real_text($2, 2); }
	| '(' DNUMBER ')'		{ $$ = $2; }
	| '(' triple ')'		{ $$ = $2; }
	;

/* ---------------------------------------------------------------- ports */

port	: IDENTIFIER			{ $$ = $1; sdf_port($1); }
	| IDENTIFIER '[' DNUMBER ']'	{ $$ = $1; sdf_port($1); }
	| IDENTIFIER '[' DNUMBER ':' DNUMBER ']'
					{ $$ = $1; sdf_port($1); }
	;

port_spec
	: port				{ $$ = $1; }
	| '(' IDENTIFIER port ')'	{ $$ = $3; }
	;

/* ---------------------------------------------------------------- cells */

cells	: cell
	| cells cell
	;

cell	: '(' CELL cell_type instances timing_specs ')'
	| '(' CELL cell_type instances correlation timing_specs ')'
	;

cell_type
	: '(' CELLTYPE QSTRING ')'	{ sdf_start_cell($3); }
	;

instances
	: instance
	| instances instance
	;

instance
	: '(' INSTANCE ')'
	| '(' INSTANCE IDENTIFIER ')'
	;

correlation
	: '(' CORRELATION QSTRING ')'
	;

timing_specs
	: timing_spec
	| timing_specs timing_spec
	;

timing_spec
	: '(' DELAY delay_types ')'
	| '(' TIMINGCHECK checks ')'
	;

delay_types
	: delay_type
	| delay_types delay_type
	;

delay_type
	: '(' ABSOLUTE delay_entries ')'
	| '(' INCREMENT delay_entries ')'
	;

delay_entries
	: delay_entry
	| delay_entries delay_entry
	;

iopath	: '(' IOPATH { sdf_start_iopath(); } port_spec port values ')'
					{ $$ = $6; }
	;

delay_entry
	: iopath			{ sdf_add_iopath_delay($1); }
	| '(' COND condition iopath ')'
	| '(' PORT port values ')'
	| '(' INTERCONNECT port port values ')'
	| '(' NETDELAY port values ')'
	| '(' DEVICE values ')'
	| '(' DEVICE port values ')'
	;

/* ---------------------------------------------------------------- conditions */

/* Besides the operator tokens, "&", "|" and "^" join conditions: timers
 * write COND A == 1'b0 & B == 1'b1. */
binary	: BINARY_OPERATOR
	| '&'
	| '|'
	| '^'
	;

condition
	: condition_term
	| condition binary condition_term
	;

condition_term
	: port
	| SCALAR_CONSTANT
	| UNARY_OPERATOR condition_term
	| '(' condition ')'
	| '{' condition '}'
	| '{' condition '{' condition '}' '}'
	;

/* ---------------------------------------------------------------- checks */

checks	: check
	| checks check
	;

check_port
	: port_spec
	| '(' COND UNARY_OPERATOR IDENTIFIER port_spec ')'
	| '(' COND IDENTIFIER port_spec ')'
	| '(' COND IDENTIFIER '[' DNUMBER ']' port_spec ')'
	| '(' COND UNARY_OPERATOR IDENTIFIER '[' DNUMBER ']' port_spec ')'
	;

check	: '(' SETUP check_port check_port check_value ')'
	| '(' HOLD check_port check_port check_value ')'
	| '(' SETUPHOLD check_port check_port check_value check_value ')'
	| '(' RECOVERY check_port check_port check_value ')'
	| '(' SKEW check_port check_port check_value ')'
	| '(' WIDTH check_port check_value ')'
	| '(' PERIOD check_port check_value ')'
	| '(' NOCHANGE check_port check_port check_value check_value ')'
	| '(' PATHCONSTRAINT path_start path_ports check_value ')'
					{ sdf_end_path($5, nullptr); }
	| '(' PATHCONSTRAINT path_start path_ports check_value check_value ')'
					{ sdf_end_path($5, $6); }
	| '(' SUM pairs check_value ')'
	| '(' DIFF pairs check_value ')'
	/* Checks of later dialects (REMOVAL, RECREM, ...) are passed over whole. */
	| '(' IDENTIFIER { sdf_unknown_check($2); } skipped ')'
	;

path_start
	: /* empty */			{ sdf_start(); }
	;

path_ports
	: port port
	| path_ports port
	;

pairs	: pair
	| pairs pair
	;

pair	: '(' port port ')'
	;

skipped	: /* empty */
	| skipped skipped_item
	;

skipped_item
	: '(' skipped ')'
	| ABSOLUTE | CELL | CELLTYPE | COND | CORRELATION | DATE | DELAY | DELAYFILE | DESIGN | DEVICE | DIFF
	| DIVIDER | GLOBALPATHPULSE | HOLD | INCREMENT | INSTANCE | INTERCONNECT | IOPATH | NETDELAY
	| NOCHANGE | PATHCONSTRAINT | PATHPULSE | PERIOD | PORT | PROCESS | PROGRAM | RECOVERY | SDFVERSION
	| SETUP | SETUPHOLD | SKEW | SKEWCONSTRAINT | SUM | TEMPERATURE | TIMESCALE | TIMINGCHECK | VENDOR
	| VERSION | VOLTAGE | WIDTH | QSTRING | IDENTIFIER | DNUMBER | RNUMBER | TSVALUE | HCHAR
	| SCALAR_CONSTANT | UNARY_OPERATOR | BINARY_OPERATOR
	| '*' | ':' | '<' | '>' | '!' | '&' | '|' | '^' | '#' | '%' | '@' | '[' | ']' | '\\' | '{' | '}'
	;

%%

static void sdf_syntax_error(const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  sdf_report_syntax(message);
}
