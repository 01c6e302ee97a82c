/* The flow file: an optional flowtype, the number of objects, then the
 * program and decision objects, each with its predecessors, path, box and
 * the arcs that lead to it (decision objects also with the arcs they
 * choose among and their modes).
 */
%{
#include <cstdio>
#include <cstring>

#include "flow_build.h"
#include "flow_read.h"
#include "ygrammar.h"
#include "ylex.h"

static void flow_syntax_error(YLEX *lexer, const char *message, int state, int token);
#define YYERROR_CALL(msg) flow_syntax_error(lexer, msg, yystate, yychar)
%}

%parse-param { YLEX *lexer }
%lex-param { YLEX *lexer }

%union {
  int num;
  const char *text;
}

%token <num> INTEGER
%token <text> FLOAT STRING
%token COLON ARGS CD COMPRESS DEBUG DOBJECT DRAWN EDGE EXIT FLOWTYPE FORCE FULL GOTO IFILES ILINKFILES
%token NOGRAPHICS NUMOBJECTS OFILES OLINKFILES ONFAILURE ONUPTODATE PATH POBJECT RELATIVE

%type <text> text

%start flow_file

%%

flow_file
	: flowtype_opt numobjects objects
	;

/* A number where a text stands is its text: "%d" or "%f". */
text	: STRING		{ $$ = $1; }
	| INTEGER		{ $$ = flow_number_text($1); }
	| FLOAT			{ $$ = $1; }
	;

flowtype_opt
	: /* empty */
	| FLOWTYPE text		{ set_flow_type($2); }
	;

numobjects
	: NUMOBJECTS INTEGER	{ init($2, flow_objects_room(lexer)); }
	;

objects	: object
	| objects object
	;

object	: POBJECT text INTEGER COLON	{ add_object($2, $3, 0); }
	  predecessors path box arcs
	| DOBJECT text INTEGER COLON	{ add_object($2, $3, 1); }
	  predecessors path box arcs gotos modes
	;

predecessors
	: INTEGER		{ add_pdependency($1); }
	| predecessors INTEGER	{ add_pdependency($2); }
	;

path	: PATH COLON		{ add_path(nullptr); }
	| PATH COLON text	{ add_path($3); }
	;

box	: DRAWN COLON INTEGER INTEGER INTEGER INTEGER	{ add_box($3, $4, $5, $6); }
	;

arcs	: arc
	| arcs arc
	;

arc	: EDGE INTEGER COLON	{ start_edge($2); }
	  compress_opt cd_opt force_opt
	  IFILES COLON		{ set_file_type(FLOW_INPUTS, 0); }
	  files
	  ilinkfiles_opt
	  OFILES COLON		{ set_file_type(FLOW_OUTPUTS, 0); }
	  files
	  olinkfiles_opt
	  argblocks lines_opt
	;

compress_opt
	: /* empty */
	| COMPRESS COLON text	{ add_compress_opt($3); }
	;

cd_opt	: /* empty */
	| CD COLON text		{ add_directory_change($3); }
	;

force_opt
	: /* empty */
	| FORCE COLON text	{ force_command($3); }
	;

files	: /* empty */
	| files text		{ add_fdependency($2); }
	;

some_files
	: text			{ add_fdependency($1); }
	| some_files text	{ add_fdependency($2); }
	;

ilinkfiles_opt
	: /* empty */
	| ILINKFILES COLON	{ set_file_type(FLOW_INPUTS, 1); }
	  some_files
	;

olinkfiles_opt
	: /* empty */
	| OLINKFILES COLON	{ set_file_type(FLOW_OUTPUTS, 1); }
	  some_files
	;

argblocks
	: argblock
	| argblocks argblock
	;

argblock
	: ARGS COLON		{ set_argtype(FLOW_ARGS_PLAIN); } words
	| ARGS DEBUG COLON	{ set_argtype(FLOW_ARGS_DEBUG); } words
	| ARGS NOGRAPHICS COLON	{ set_argtype(FLOW_ARGS_NOGRAPHICS); } words
	;

words	: word
	| words word
	;

word	: text			{ flow_build_line(lexer->line_number); add_args($1); }
	;

lines_opt
	: /* empty */
	| DRAWN COLON segments
	;

segments
	: segment
	| segments segment
	;

segment	: INTEGER INTEGER INTEGER INTEGER	{ add_line($1, $2, $3, $4); }
	;

gotos	: goto
	| gotos goto
	;

goto	: GOTO INTEGER COLON	{ start_decision_edge($2); } match
	| GOTO EXIT COLON	{ start_decision_edge(-999999); } match
	;

match	: text			{ add_match($1, nullptr); }
	| text text		{ add_match($1, $2); }
	;

modes	: /* empty */
	| modes mode
	;

mode	: ONFAILURE COLON text	{ set_failure_mode($3); }
	| ONUPTODATE COLON text	{ set_uptodate_mode($3); }
	;

%%

static void flow_syntax_error(YLEX *lexer, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  READOBJECTS_yyerror(lexer, message);
}
