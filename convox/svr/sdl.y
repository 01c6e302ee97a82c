/* SDL gate-level netlists: circuit descriptions of a name, optional
 * purpose, level, types, connectors and inputs, the component lines and
 * the nets.  The components and the bindings of the nets build; the rest is
 * read and passed over.
 */
%{
#include <cstring>

#include "sdl_state.h"
#include "ygrammar.h"

#define SVR_SYNTAX_REPORT(message) svr_syntax_error("readckt", message)
static void svr_syntax(const char *message, int state_number, int token);
#define YYERROR_CALL(msg) svr_syntax(msg, yystate, yychar)
%}

%union {
  const char *s;
  int i;
}

%token ALIAS BIDIRECT CEND COMPSEGMENT END ENDC ENDCOMPS ENDIMPLS ENDMACRO ENDNETS END_OF_FILE EQUIVALENCE
%token EXT EXTCONNECTOR FROM IMPLSEGMENT INPUTS LEVEL MACRO NAME NETSEGMENT NULL_KEY OUTPUTS PURPOSE TO TYPES
%token USER USERNAME
%token <s> DSTRING STRING
%token <i> INTEGER

%type <s> name inst

%start sdl_file

%%

sdl_file
	: user circuits END_OF_FILE ';'	{ sdl_end(); }
	;

user	: /* empty */			{ init_sdl_lib(); }
	| USER ':' DSTRING ';'		{ init_sdl_lib(); }
	;

circuits
	: circuit
	| circuits circuit
	;

circuit	: name_statement purpose_opt level_opt types_opt ext_opt inputs_opt outputs_opt bidirect_opt
	  components END ';' nets_opt ENDC ';'
	;

name	: STRING			{ $$ = $1; }
	| '@' STRING			{ $$ = sdl_at_name($2); }
	;

name_statement
	: NAME ':' name ';'
	| NAME ':' name '(' attributes ')' ';'
	;

attributes
	: attribute
	| attributes ',' attribute
	;

attribute
	: name '=' DSTRING
	;

names	: name
	| names ',' name
	;

purpose_opt
	: /* empty */
	| PURPOSE ':' names ';'
	;

level_opt
	: /* empty */
	| LEVEL ':' name ';'		{ sdl_level($3); }
	;

types_opt
	: /* empty */
	| TYPES ':' types ';'
	| TYPES ':' ';'
	;

types	: name				{ sdl_type($1); }
	| types ',' name		{ sdl_type($3); }
	;

ext_opt	: /* empty */
	| EXT ':' name_opt ':' ';'
	| EXT ':' name_opt ':' ext_pins ';'
	;

name_opt
	: /* empty */
	| name
	;

ext_pins
	: ext_pin
	| ext_pins ',' ext_pin
	;

ext_pin	: name
	| name '(' attributes ')'
	;

inputs_opt
	: /* empty */
	| INPUTS ':' connectors ';'
	;

outputs_opt
	: /* empty */
	| OUTPUTS ':' connectors ';'
	;

bidirect_opt
	: /* empty */
	| BIDIRECT ':' connectors ';'
	;

connectors
	: connector
	| connectors ',' connector
	;

connector
	: '.' name
	| name '.' name
	;

components
	: /* empty */
	| components component_line
	;

component_line
	: name ':' inst			{ sdl_inst($3, $1); }
	  more_insts ';'
	;

more_insts
	: /* empty */
	| more_insts ',' inst		{ sdl_inst($3, nullptr); }
	;

inst	: name				{ $$ = $1; }
	| name '(' attributes ')'	{ $$ = $1; }
	;

nets_opt
	: /* empty */
	| NETSEGMENT ';' net_lines_opt ENDNETS ';'
	| COMPSEGMENT ';' comp_entries ENDCOMPS ';'
	;

/* The writer's file of a design without nets has none. */
net_lines_opt
	: /* empty */
	| net_lines
	;

net_lines
	: net_line
	| net_lines net_line
	;

/* A net without pins is what the writer puts out for one. */
net_line
	: net_name '=' pins_opt ';'
	| net_name '=' FROM pins TO pins ';'
	;

net_name
	: name				{ sdl_net($1); }
	| name '(' attributes ')'	{ sdl_net($1); }
	;

pins_opt
	: /* empty */
	| pins
	;

pins	: pin
	| pins ',' pin
	;

pin	: name '.' name			{ sdl_bind_pin($1, $3); }
	| '.' name
	;

comp_entries
	: comp_entry
	| comp_entries ',' comp_entry
	;

comp_entry
	: name '=' name '*' name ';'
	;
