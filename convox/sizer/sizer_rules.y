/* Sizing rules: an optional leading LAYERIN, then assignments, LAYEROUT,
 * PORT, KEEPOUT, CELLIN and CELLOUT statements.  Operators bind, loosest
 * first: AND and SUB; the sizing suffixes; OR and XOR; the prefixes NOT, "!"
 * and MCR.  All lengths are user units.
 */
%{
#include <cstdio>
#include <cstring>

#include "sizer.h"
#include "sizer_read.h"
#include "ygrammar.h"
#include "ylex.h"
#include "yscale.h"

static void sizer_syntax_error(YLEX *lexer, const char *message, int state, int token);
#define YYERROR_CALL(msg) sizer_syntax_error(lexer, msg, yystate, yychar)
%}

%parse-param { YLEX *lexer }
%lex-param { YLEX *lexer }

%union {
  double num;
  int integer;
  const char *text;
  void *node;
}

%token <num> FLOAT
%token <integer> INTEGER
%token <text> STRING
%token NOT LEFT_PAREN RIGHT_PAREN EQUAL AND CELLIN CELLOUT CONNECTS DUETO ENDLAYERS EPSILON HEIGHT ICLAYERS
%token KEEPOUT LAYERIN LAYEROUT MCR ON OR OVERSIZED PORT SPACING SUB TEXT UNDERSIZED WIDTH XOR

%left AND SUB
%left UNDERSIZED OVERSIZED
%left OR XOR
%right NOT MCR

%type <text> name
%type <num> amount
%type <node> expr

%start rule_file

%%

rule_file
	: layer_in first_statement statements
	| all_layers_in first_statement statements
	;

all_layers_in
	: /* empty */		{ sizer_layer_def(nullptr); }
	;

first_statement
	: assignment
	| layer_out
	| cell_in
	| cell_out
	;

statements
	: /* empty */
	| statements statement
	;

statement
	: assignment
	| layer_in
	| layer_out
	| port
	| keepout
	| cell_in
	| cell_out
	;

name	: STRING		{ $$ = $1; }
	| INTEGER		{ $$ = sizer_read_number_text($1); }
	| FLOAT			{ $$ = sizer_read_float_text($1); }
	;

amount	: INTEGER		{ $$ = Yscale_in($1); }
	| FLOAT			{ $$ = Yscale_in($1); }
	| INTEGER EPSILON	{ $$ = Yscale_in($1) - 1; }
	| FLOAT EPSILON		{ $$ = Yscale_in($1) - 1; }
	;

layer_in
	: LAYERIN first_in_item in_items ENDLAYERS
	;

first_in_item
	: name			{ sizer_layer_def($1); }
	| ICLAYERS		{ sizer_layer_def(nullptr); }
	;

in_items
	: /* empty */
	| in_items name		{ sizer_layer_def($2); }
	;

layer_out
	: LAYEROUT out_start out_item out_items ENDLAYERS
	;

out_start
	: /* empty */		{ sizer_layerout_init(); }
	;

out_items
	: /* empty */
	| out_items out_item
	;

out_item
	: LEFT_PAREN name name RIGHT_PAREN	{ sizer_output_layer($2, $3); }
	| ICLAYERS				{ sizer_output_iclayers(); }
	;

assignment
	: name EQUAL expr	{ sizer_add_layer($1, $3, 1); }
	;

port	: PORT name TEXT name		{ sizer_def_port($2, $4); }
	| PORT name CONNECTS name	{ sizer_def_infer_port($2, $4); }
	;

keepout	: KEEPOUT ON name DUETO name SPACING amount	{ sizer_def_keepout($5, $3, $7); }
	;

cell_in	: CELLIN name		{ sizer_input_cell($2); }
	;

cell_out
	: CELLOUT name		{ sizer_output_cell($2); }
	;

expr	: name			{ $$ = sizer_read_layer($1); }
	| LEFT_PAREN expr RIGHT_PAREN	{ $$ = $2; }
	| NOT expr		{ $$ = sizer_bool_op($2, SIZER_NOT, nullptr); }
	| MCR expr		{ $$ = sizer_bool_op($2, SIZER_MCR, nullptr); }
	| expr OR expr		{ $$ = sizer_bool_op($1, SIZER_OR, $3); }
	| expr XOR expr		{ $$ = sizer_bool_op($1, SIZER_XOR, $3); }
	| expr AND expr		{ $$ = sizer_bool_op($1, SIZER_AND, $3); }
	| expr SUB expr		{ $$ = sizer_bool_op($1, SIZER_SUB, $3); }
	| expr UNDERSIZED amount	{ $$ = sizer_size_op($1, SIZER_UNDERSIZED, $3, $3, SIZER_XY); }
	| expr UNDERSIZED WIDTH amount	{ $$ = sizer_size_op($1, SIZER_UNDERSIZED, $4, $4, SIZER_X); }
	| expr UNDERSIZED HEIGHT amount	{ $$ = sizer_size_op($1, SIZER_UNDERSIZED, $4, $4, SIZER_Y); }
	| expr OVERSIZED amount		{ $$ = sizer_size_op($1, SIZER_OVERSIZED, $3, $3, SIZER_XY); }
	| expr OVERSIZED WIDTH amount	{ $$ = sizer_size_op($1, SIZER_OVERSIZED, $4, $4, SIZER_X); }
	| expr OVERSIZED WIDTH LEFT_PAREN amount amount RIGHT_PAREN
		{ $$ = sizer_size_op($1, SIZER_OVERSIZED, $5, $6, SIZER_X); }
	| expr OVERSIZED HEIGHT amount	{ $$ = sizer_size_op($1, SIZER_OVERSIZED, $4, $4, SIZER_Y); }
	| expr OVERSIZED HEIGHT LEFT_PAREN amount amount RIGHT_PAREN
		{ $$ = sizer_size_op($1, SIZER_OVERSIZED, $5, $6, SIZER_Y); }
	;

%%

static void sizer_syntax_error(YLEX *lexer, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  SIZERULES_yyerror(lexer, message);
}
