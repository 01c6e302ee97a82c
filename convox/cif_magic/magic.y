/* The Magic cell file: its header, sections of rectangles per layer,
 * labels and the end mark.  Numbers are whole units of the cell.
 */
%{
#include <cstdio>
#include <cstring>

#include "magic_read.h"
#include "ygrammar.h"
#include "ylex.h"

static void magic_syntax_error(YLEX *lexer, const char *message, int state, int token);
#define YYERROR_CALL(msg) magic_syntax_error(lexer, msg, yystate, yychar)
int MAGIC_yylex(YLEX *lexer);
%}

%parse-param { YLEX *lexer }
%lex-param { YLEX *lexer }

%union {
  int integer;
  double num;
  const char *text;
}

%token <num> FLOAT
%token <integer> INTEGER
%token <text> STRING
%token MAGIC TECH SCMOS TIMESTAMP LABELS RLABEL RECT END BEGIN_ARROWS END_ARROWS
%token NET SHARP LEFT_PAREN RIGHT_PAREN LEFT_BRACKET RIGHT_BRACKET METAL1 METAL2 M2CONTACT

%type <num> n
%type <text> text

%start magic_file

%%

magic_file
	: header end
	| header objects end
	;

header	: MAGIC technology TIMESTAMP INTEGER
	;

technology
	: TECH text		{ magic_init_technology($2); }
	| TECH SCMOS		{ magic_init_technology("scmos"); }
	;

end	: BEGIN_ARROWS END END_ARROWS
	;

objects	: object
	| objects object
	;

object	: section
	| rlabel
	| rect
	;

section	: BEGIN_ARROWS LABELS END_ARROWS
	| BEGIN_ARROWS text END_ARROWS	{ magic_layer_header($2); }
	;

rlabel	: RLABEL text n n n n INTEGER text
		{ magic_add_rlabel($2, $3, $4, $5, $6, $7, $8); }
	;

rect	: RECT n n n n		{ magic_rect($2, $3, $4, $5); }
	;

n	: INTEGER		{ $$ = magic_length($1); }
	;

/* A number where a name stands is its text: "%d" or "%f". */
text	: STRING		{ $$ = $1; }
	| INTEGER		{ $$ = magic_number_text($1); }
	| FLOAT			{ $$ = magic_float_text($1); }
	;

%%

static void magic_syntax_error(YLEX *lexer, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  magic_report(lexer, message);
}
