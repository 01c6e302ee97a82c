/* Clock-tree specification files for a clock-tree generator: trees with
 * their root pin, leaves, gating, timing constraints and allowed cells.
 * The file is checked and nothing is built: there are no actions.
 */
%{
#include <cstdio>
#include <cstring>

#include "ygrammar.h"
#include "ylex.h"

static void ctgen_syntax_error(YLEX *lexer, const char *message, int state, int token);
#define YYERROR_CALL(msg) ctgen_syntax_error(lexer, msg, yystate, yychar)
int CTGEN_yylex(YLEX *lexer);
void CTGEN_yyerror(YLEX *lexer, const char *text);
%}

%parse-param { YLEX *lexer }
%lex-param { YLEX *lexer }

%token INTEGER FLOAT STRING
%token T_SPECIFY_TREE T_ROOT_PIN T_NO_GATING T_LEAF_PINS T_LEAF_PORTS T_RISING T_FALLING
%token T_SET_CONSTRAINTS T_WAVEFORM T_MIN_DELAY T_MAX_DELAY T_MAX_SKEW T_MAX_TRANSITION
%token T_DEFINE_CELLS T_NO_BUFFERS T_INVERTERS T_BUFFERS

%start ctgen_file

%%

ctgen_file : tree | ctgen_file tree ;

tree	: T_SPECIFY_TREE options ;

options	: option | options option ;

option	: T_ROOT_PIN name name
	| T_NO_GATING edge
	| T_LEAF_PINS leaves
	| T_LEAF_PORTS leaves
	| T_SET_CONSTRAINTS constraints
	| T_DEFINE_CELLS cell_rules
	;

leaves	: leaf | leaves leaf ;
leaf	: name name edge ;
edge	: T_RISING | T_FALLING ;

constraints : constraint | constraints constraint ;
constraint
	: T_WAVEFORM number number number number
	| T_MIN_DELAY number
	| T_MAX_DELAY number
	| T_MAX_SKEW number
	| T_MAX_TRANSITION number
	;

cell_rules : cell_rule | cell_rules cell_rule ;
cell_rule
	: T_NO_BUFFERS
	| T_INVERTERS names
	| T_BUFFERS names
	;

names	: name | names name ;
/* A number where a name stands is its text. */
name	: STRING | INTEGER | FLOAT ;
number	: INTEGER | FLOAT ;

%%

static void ctgen_syntax_error(YLEX *lexer, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  CTGEN_yyerror(lexer, message);
}
