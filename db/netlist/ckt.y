/* The circuit file: the design name, module contents, the instances with
 * the nets on their pins, and net assignments. */
%{
#include <cstring>

#include "native.h"
#include "structure.h"
#include "ylex.h"

struct YLEX;
static void ckt_syntax_error(YLEX *lexer, const char *message, int state, int token);
#define YYERROR_CALL(msg) ckt_syntax_error(lexer, msg, yystate, yychar)
int CKT_yylex(YLEX *lexer);
void CKT_yyerror(YLEX *lexer, const char *text);
%}

%parse-param { YLEX *lexer }
%lex-param { YLEX *lexer }

%union {
  const char *s;
}

%token <s> STRING INTEGER FLOAT CIRCUIT ENDCIRCUIT INSTANCE _ICSYNTH_ LEFT_PAREN RIGHT_PAREN
%token <s> _MODULE_ _ENDMODULE_ _PIN_ _INSTANCE_ _ICASSIGN_

%type <s> name
%type <s> synth_opt

%start circuit

%%

circuit	: CIRCUIT name		{ Ystructure_circuit_name($2); }
	  modules instances assignments ENDCIRCUIT
				{ Ystructure_instance_end(); }
	;

name	: STRING
	| INTEGER
	| FLOAT
	;

/* ---- modules ---- */

modules	: /* empty */
	| modules module
	;

module	: _MODULE_ name		{ Ystructure_module_init($2); }
	  module_pins module_instances _ENDMODULE_
				{ Ylex_empty_stringtable(lexer); }
	;

module_pins
	: /* empty */
	| module_pins _PIN_ name name	{ Ystructure_io_pin_name($3, $4); }
	;

module_instances
	: /* empty */
	| module_instances module_instance
	;

module_instance
	: _INSTANCE_ name name	{ Ystructure_module_instance_setup($2, $3); }
	  module_connections
	;

module_connections
	: /* empty */
	| module_positions
	| module_pairs
	;

module_positions
	: name			{ Ystructure_model_signal_pins($1); }
	| module_positions name	{ Ystructure_model_signal_pins($2); }
	;

module_pairs
	: module_pair
	| module_pairs module_pair
	;

module_pair
	: LEFT_PAREN name name RIGHT_PAREN	{ Ystructure_model_signal_bind($2, $3); }
	;

/* ---- instances ---- */

instances
	: instance
	| instances instance
	;

instance
	: INSTANCE name name synth_opt
				{ Ystructure_inst_init($2, $3, $4 != nullptr); }
	  connections		{ Ystructure_inst_end(); Ylex_empty_stringtable(lexer); }
	;

synth_opt
	: /* empty */		{ $$ = nullptr; }
	| _ICSYNTH_
	;

connections
	: /* empty */
	| positions
	| bindings
	;

positions
	: name			{ Ystructure_signal_pins($1); }
	| positions name	{ Ystructure_signal_pins($2); }
	;

bindings
	: binding
	| bindings binding
	;

binding	: LEFT_PAREN name name RIGHT_PAREN		{ Ystructure_signal_bind($2, $3); }
	| LEFT_PAREN name name name RIGHT_PAREN	{ Ystructure_physical_bind($2, $3, $4); }
	;

/* ---- assignments ---- */

assignments
	: /* empty */
	| assignments _ICASSIGN_ name name name	{ Ystructure_assignment($5, $3); }
	;

%%

/* A syntax error names the offending token and the ones this state takes. */
static void ckt_syntax_error(YLEX *lexer, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  CKT_yyerror(lexer, message);
}
