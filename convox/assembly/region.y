/* The region file: ROUTING name [ORIGIN x y] then FRAME and GRID options.
 * Every number is a length in user units.
 */
%{
#include <cstdio>
#include <cstring>

#include "def.h"
#include "rules.h"
#include "ygrammar.h"
#include "ylex.h"

static void region_syntax_error(YLEX *lexer, const char *message, int state, int token);
#define YYERROR_CALL(msg) region_syntax_error(lexer, msg, yystate, yychar)
int REGION_yylex(YLEX *lexer);
void REGION_yyerror(YLEX *lexer, const char *text);
%}

%parse-param { YLEX *lexer }
%lex-param { YLEX *lexer }

%union {
  double num;
  const char *text;
}

%token <num> FLOAT INTEGER
%token <text> STRING
%token ROUTING ORIGIN FRAME GRID LEFT_PAREN RIGHT_PAREN

%type <num> length

%start region_file

%%

region_file
	: header origin_opt options
	;

length	: INTEGER		{ $$ = Yscale_in($1); }
	| FLOAT			{ $$ = Yscale_in($1); }
	;

/* A number where the name stands is its text: "%d" or "%f". */
header	: ROUTING STRING	{ Yrouting_init($2, 1, 1); }
	| ROUTING INTEGER
		{ char name[64]; snprintf(name, sizeof name, "%d", Yscale_to_int($2)); Yrouting_init(name, 1, 1); }
	| ROUTING FLOAT
		{ char name[400]; snprintf(name, sizeof name, "%f", $2); Yrouting_init(name, 1, 1); }
	;

origin_opt
	: /* empty */
	| ORIGIN length length	{ Yrouting_origin($2, $3, YROUTING_ORIGIN_REGION); }
	;

options	: option
	| options option
	;

option	: FRAME length length length length	{ Yrouting_frame($2, $3, $4, $5); }
	| GRID length length length length	/* accepted; an area holds no grid */
	;

%%

static void region_syntax_error(YLEX *lexer, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  REGION_yyerror(lexer, message);
}
