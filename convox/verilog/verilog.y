/* Structural Verilog: modules, primitives, declarations, gate and module
 * instances, continuous assignments; behavioural blocks, tasks, functions
 * and specify blocks are read and build nothing.  A symbol's value is the
 * text its action makes (an identifier, a number, a select), or none.
 */
%{
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "verilog_store.h"
#include "ygrammar.h"
#include "ymessage.h"

static void verilog_syntax_error(const char *message, int state, int token);
#define YYERROR_CALL(msg) verilog_syntax_error(msg, yystate, yychar)
int VERILOG_yylex();
void VERILOG_yyerror(const char *text);
static const char *fix(const char *text, const char *kind) { return text ? verilog_fix_string(text, kind) : nullptr; }
static void not_implemented(const char *rule) {
  fprintf(stderr, "not implemented yet:%s near line %d\n", rule, VERILOG_yylineno);
}
static const char *select1(const char *a, const char *i) {
  if (!a) return nullptr;
  return verilog_pool(std::string(a) + "[" + (i ? i : "") + "]");
}
static const char *select2(const char *a, const char *i, const char *j) {
  if (!a) return nullptr;
  return verilog_pool(std::string(a) + "[" + (i ? i : "") + ":" + (j ? j : "") + "]");
}
%}

%union {
  const char *text;
}

%token <text> YYID YYINUMBER YYRNUMBER YYSTRING YYALLPATH YYALWAYS YYAND YYTAND YYASSIGN YYBEGIN YYBUF
%token <text> YYBUFIF0 YYBUFIF1 YYCASE YYCASEX YYCASEZ YYCMOS YYCONDITIONAL YYDEASSIGN YYDEFAULT YYDEFPARAM
%token <text> YYDISABLE YYELSE YYEDGE YYEND YYENDCASE YYENDMODULE YYENDFUNCTION YYENDPRIMITIVE YYENDSPECIFY
%token <text> YYENDTABLE YYENDTASK YYEVENT YYFOR YYFOREVER YYFORK YYFUNCTION YYGEQ YYHIGHZ0 YYHIGHZ1 YYIF
%token <text> YYINITIAL YYINOUT YYINPUT YYINTEGER YYJOIN YYLARGE YYLEADTO YYLEQ YYLOGAND YYCASEEQUALITY
%token <text> YYCASEINEQUALITY YYLOGNAND YYLOGNOR YYLOGOR YYLOGXNOR YYLOGEQUALITY YYLOGINEQUALITY YYLSHIFT
%token <text> YYMACROMODULE YYMEDIUM YYMODULE YYMREG YYNAND YYNBASSIGN YYNEGEDGE YYNMOS YYNOR YYNOT YYNOTIF0
%token <text> YYNOTIF1 YYOR YYOUTPUT YYPARAMETER YYPMOS YYPOSEDGE YYPRIMITIVE YYPULL0 YYPULL1 YYPULLUP
%token <text> YYPULLDOWN YYRCMOS YYREAL YYREG YYREPEAT YYRIGHTARROW YYRNMOS YYRPMOS YYRSHIFT YYRTRAN
%token <text> YYRTRANIF0 YYRTRANIF1 YYSCALARED YYSMALL YYSPECIFY YYSPECPARAM YYSTRONG0 YYSTRONG1 YYSUPPLY0
%token <text> YYSUPPLY1 YYSWIRE YYTABLE YYTASK YYTIME YYTRAN YYTRANIF0 YYTRANIF1 YYTRI YYTRI0 YYTRI1 YYTRIAND
%token <text> YYTRIOR YYTRIREG YYVECTORED YYWAIT YYWAND YYWEAK0 YYWEAK1 YYWHILE YYWIRE YYWOR YYXNOR YYXOR
%token <text> YYsysSETUP YYsysID YYsysHOLD YYsysPERIOD YYsysRECOVERY YYsysRECREM YYsysSETUPHOLD YYsysSKEW
%token <text> YYsysWIDTH YYUNARYOPERATOR

%right '?' ':'
%left YYLOGOR
%left YYLOGAND
%left '|' YYLOGNOR
%left '^' YYLOGXNOR
%left '&' YYLOGNAND
%left YYLOGEQUALITY YYLOGINEQUALITY YYCASEEQUALITY YYCASEINEQUALITY
%left '<' YYNBASSIGN YYLEQ '>' YYGEQ
%left YYLSHIFT YYRSHIFT
%left '+' '-'
%left '*' '/' '%'
%right YYUNARYOPERATOR

%type <text> gate_keyword identifier expression primary lvalue mintypmax_expression gate_type net_kind function_call

%start source_text

%%

source_text
	: /* empty */
	| source_text description
	;

description
	: module
	| primitive
	;

/* ---------------------------------------------------------------- modules */

module	: module_keyword YYID { Verilog_module_name($2); } module_ports ';' module_items YYENDMODULE
		{ Verilog_module_init(verilog_readerG->module_name.c_str()); verilog_pool_release(); }
	;

module_keyword
	: YYMODULE
	| YYMACROMODULE
	;

module_ports
	: /* empty */
	| '(' ')'
	| '(' header_ports ')'
	;

header_ports
	: header_port
	| header_ports ',' header_port
	;

header_port
	: port_expression
	| '.' YYID '(' ')'
	| '.' YYID '(' port_expression ')'
	;

port_expression
	: port_reference
	| '{' port_references '}'
	;

port_references
	: port_reference
	| port_references ',' port_reference
	;

port_reference
	: YYID				{ Verilog_add_net($1, 1); }
	| YYID '[' expression ']'
		{ fprintf(stderr, "port_ref: %s\n", select1($1, $3)); Verilog_add_net($1, 1); }
	| YYID '[' expression ':' expression ']'
		{ Verilog_add_range($3, $5); Verilog_add_net($1, 1); }
	;

module_items
	: /* empty */
	| module_items module_item	{ Verilog_end_item(); }
	;

module_item
	: direction_declaration
	| net_declaration
	| YYTRIREG charge_strength_opt range_discard_opt delay_opt register_variables ';'
	| register_declaration
	| parameter_declaration
	| YYDEFPARAM parameter_assignments ';'
	| continuous_assign
	| gate_instantiation
	| module_instantiation
	| specify_block
	| YYINITIAL statement
	| YYALWAYS statement
	| task
	| function
	;

/* ---------------------------------------------------------------- declarations */

direction_declaration
	: YYINPUT range_opt declared_names ';'	{ Verilog_check_nets(2); }
	| YYOUTPUT range_opt declared_names ';'	{ Verilog_check_nets(3); }
	| YYINOUT range_opt declared_names ';'	{ Verilog_check_nets(4); }
	;

declared_names
	: YYID				{ Verilog_queue_name(fix($1, "net")); }
	| declared_names ',' YYID	{ Verilog_queue_name(fix($3, "net")); }
	;

net_declaration
	: net_kind drive_strength_opt expand_range_opt delay_opt declared_names ';'
		{ Verilog_add_internal_nets(); }
	| net_kind drive_strength_opt expand_range_opt delay_opt net_assignments ';'
		{ Verilog_add_internal_nets(); }
	;

net_kind
	: YYSWIRE	{ Verilog_net_type(1); $$ = nullptr; }
	| YYWIRE	{ Verilog_net_type(2); $$ = nullptr; }
	| YYTRI		{ Verilog_net_type(3); $$ = nullptr; }
	| YYTRI1	{ Verilog_net_type(4); $$ = nullptr; }
	| YYSUPPLY0	{ Verilog_net_type(5); $$ = nullptr; }
	| YYWAND	{ Verilog_net_type(6); $$ = nullptr; }
	| YYTRIAND	{ Verilog_net_type(7); $$ = nullptr; }
	| YYTRI0	{ Verilog_net_type(8); $$ = nullptr; }
	| YYSUPPLY1	{ Verilog_net_type(9); $$ = nullptr; }
	| YYWOR		{ Verilog_net_type(10); $$ = nullptr; }
	| YYTRIOR	{ Verilog_net_type(11); $$ = nullptr; }
	;

net_assignments
	: YYID '=' expression
	| net_assignments ',' YYID '=' expression
	;

expand_range_opt
	: range_opt
	| YYSCALARED range_opt
	| YYVECTORED range_opt
	;

range_opt
	: /* empty */
	| '[' expression ':' expression ']'	{ Verilog_add_range($2, $4); }
	;

range_discard_opt
	: /* empty */
	| '[' expression ':' expression ']'
	;

register_declaration
	: YYREG range_discard_opt register_variables ';'
	| YYINTEGER register_variables ';'
	| YYTIME register_variables ';'
	| YYREAL identifiers ';'
	| YYEVENT identifiers ';'
	;

register_variables
	: register_variable
	| register_variables ',' register_variable
	;

register_variable
	: YYID
	| YYID '[' expression ':' expression ']'
	;

identifiers
	: YYID
	| identifiers ',' YYID
	;

parameter_declaration
	: YYPARAMETER range_discard_opt parameter_assignments ';'
	;

parameter_assignments
	: parameter_assignment
	| parameter_assignments ',' parameter_assignment
	;

parameter_assignment
	: identifier '=' mintypmax_expression
	;

/* ---------------------------------------------------------------- assignments */

continuous_assign
	: YYASSIGN { verilog_assign_valid(1); } drive_strength_opt delay_opt assignments ';'
		{ verilog_assign_valid(0); }
	;

assignments
	: assignment
	| assignments ',' assignment
	;

assignment
	: lvalue '=' expression		{ verilog_assign($1, $3); }
	;

lvalue	: identifier
	| identifier '[' expression ']'			{ $$ = select1($1, $3); }
	| identifier '[' expression ':' expression ']'	{ $$ = select2($1, $3, $5); }
	| concatenation
		{ Ymessage_print2(YMSG_ERROR, "read_verilog", "%s\n", "lvalue : concatenation"); $$ = nullptr; }
	;

/* ---------------------------------------------------------------- strengths and delays */

drive_strength_opt
	: /* empty */
	| drive_strength
	;

drive_strength
	: '(' strength0 ',' strength1 ')'
	| '(' strength1 ',' strength0 ')'
	;

strength0
	: YYSUPPLY0 | YYSTRONG0 | YYPULL0 | YYWEAK0 | YYHIGHZ0
	;

strength1
	: YYSUPPLY1 | YYSTRONG1 | YYPULL1 | YYWEAK1 | YYHIGHZ1
	;

charge_strength_opt
	: /* empty */
	| '(' YYSMALL ')'
	| '(' YYMEDIUM ')'
	| '(' YYLARGE ')'
	;

delay_opt
	: /* empty */
	| delay
	;

delay	: '#' YYINUMBER
	| '#' YYRNUMBER
	| '#' identifier
	| '#' '(' mintypmax_expressions ')'
	;

mintypmax_expressions
	: mintypmax_expression
	| mintypmax_expressions ',' mintypmax_expression
	;

mintypmax_expression
	: expression
	| expression ':' expression ':' expression
	;

/* ---------------------------------------------------------------- gates */

gate_instantiation
	: gate_type gate_instances ';'
	| gate_type delay gate_instances ';'
	| gate_type drive_strength gate_instances ';'
	| gate_type drive_strength delay gate_instances ';'
	;

gate_type
	: gate_keyword	{ verilog_readerG->cell_type = fix($1, "module"); $$ = nullptr; }
	;

gate_keyword
	: YYAND | YYNAND | YYOR | YYNOR | YYXOR | YYXNOR | YYBUF | YYBUFIF0 | YYBUFIF1 | YYNOT | YYNOTIF0
	| YYNOTIF1 | YYPULLDOWN | YYPULLUP | YYNMOS | YYPMOS | YYRNMOS | YYRPMOS | YYCMOS | YYRCMOS | YYTRAN
	| YYRTRAN | YYTRANIF0 | YYRTRANIF0 | YYTRANIF1 | YYRTRANIF1
	;

gate_instances
	: gate_instance
	| gate_instances ',' gate_instance
	;

gate_instance
	: YYID { Verilog_add_instance(fix($1, "instance"), verilog_readerG->cell_type.c_str()); }
	  '(' terminals ')'		{ Verilog_order_connects(); }
	| '(' { Verilog_nameless_instance(); } terminals ')'
	;

terminals
	: terminal
	| terminals ',' terminal
	;

terminal
	: expression			{ Verilog_add_var(fix($1, "net")); }
	;

/* ---------------------------------------------------------------- module instances */

module_instantiation
	: YYID { verilog_readerG->cell_type = fix($1, "module"); verilog_instance_primative($1); }
	  parameter_values_opt module_instances ';'
	;

parameter_values_opt
	: /* empty */
	| '#' '(' mintypmax_expressions ')'
		{ not_implemented("delay_or_parameter_value_assignment: '#' '(' mintypmax_expression_list ')'"); }
	| '#' YYINUMBER
	| '#' YYRNUMBER
	| '#' identifier
	;

module_instances
	: module_instance
	| module_instances ',' module_instance
	;

module_instance
	: YYID { Verilog_add_instance(fix($1, "instance"), verilog_readerG->cell_type.c_str()); }
	  '(' connections ')'		{ Verilog_order_connects(); }
	| '(' { Verilog_nameless_instance(); } connections ')'
	;

connections
	: ordered_connections
	| named_connections
	;

ordered_connections
	: ordered_connection
	| ordered_connections ',' ordered_connection
	;

ordered_connection
	: /* empty */			{ Verilog_add_var(nullptr); }
	| expression			{ Verilog_add_var(fix($1, "net")); }
	;

named_connections
	: named_connection
	| named_connections ',' named_connection
	;

named_connection
	: '.' YYID '(' ')'		{ Verilog_bind_net(nullptr, fix($2, "pin")); }
	| '.' YYID '(' expression ')'	{ Verilog_bind_net(fix($4, "net"), fix($2, "pin")); }
	;

/* ---------------------------------------------------------------- primitives */

primitive
	: YYPRIMITIVE YYID '(' identifiers ')' ';' primitive_declarations primitive_initial_opt
	  YYTABLE table_entries YYENDTABLE YYENDPRIMITIVE	{ verilog_pool_release(); }
	;

primitive_declarations
	: primitive_declaration
	| primitive_declarations primitive_declaration
	;

primitive_declaration
	: YYOUTPUT identifiers ';'
	| YYINPUT identifiers ';'
	| YYREG identifiers ';'
	;

primitive_initial_opt
	: /* empty */
	| YYINITIAL YYID '=' YYINUMBER ';'
	;

table_entries
	: table_entry
	| table_entries table_entry
	;

table_entry
	: table_symbols ':' table_symbols ';'
	| table_symbols ':' table_symbols ':' table_symbols ';'
	;

table_symbols
	: table_symbol
	| table_symbols table_symbol
	;

table_symbol
	: '0' | '1' | 'x' | 'X' | '?' | 'b' | 'B' | 'r' | 'R' | 'f' | 'F' | 'p' | 'P' | 'n' | 'N' | '*' | '-'
	| '(' | ')'
	;

/* ---------------------------------------------------------------- specify blocks */

specify_block
	: YYSPECIFY specify_items YYENDSPECIFY
	;

specify_items
	: /* empty */
	| specify_items specify_item
	;

specify_item
	: YYSPECPARAM parameter_assignments ';'
	| path_declaration ';'
	| YYIF '(' expression ')' path_declaration ';'
	| timing_check ';'
	;

path_declaration
	: '(' path_source path_arrow path_destination ')' '=' path_delay
	;

path_source
	: specify_terminals
	| YYPOSEDGE specify_terminals
	| YYNEGEDGE specify_terminals
	;

path_arrow
	: YYLEADTO | YYALLPATH | '+' YYLEADTO | '-' YYLEADTO | '+' YYALLPATH | '-' YYALLPATH
	;

path_destination
	: specify_terminals
	| '(' specify_terminals ':' expression ')'
	| '(' specify_terminals '+' ':' expression ')'
	| '(' specify_terminals '-' ':' expression ')'
	;

specify_terminals
	: specify_terminal
	| specify_terminals ',' specify_terminal
	;

specify_terminal
	: identifier
	| identifier '[' expression ']'
	| identifier '[' expression ':' expression ']'
	;

path_delay
	: YYINUMBER
	| YYRNUMBER
	| identifier
	| '(' mintypmax_expressions ')'
	;

timing_check
	: timing_task '(' timing_arguments ')'
	;

timing_task
	: YYsysSETUP | YYsysHOLD | YYsysPERIOD | YYsysRECOVERY | YYsysRECREM | YYsysSETUPHOLD | YYsysSKEW
	| YYsysWIDTH
	;

timing_arguments
	: timing_argument
	| timing_arguments ',' timing_argument
	;

timing_argument
	: /* empty */
	| timing_event
	| timing_event YYTAND expression
	;

timing_event
	: expression
	| YYPOSEDGE expression
	| YYNEGEDGE expression
	| YYEDGE '[' edge_list ']' expression
	;

edge_list
	: YYINUMBER
	| YYID
	| edge_list ',' YYINUMBER
	| edge_list ',' YYID
	;

/* ---------------------------------------------------------------- tasks and functions */

task	: YYTASK YYID ';' task_declarations statement YYENDTASK
	;

function
	: YYFUNCTION function_type YYID ';' task_declarations statement YYENDFUNCTION
	;

function_type
	: /* empty */
	| '[' expression ':' expression ']'
	| YYINTEGER
	| YYREAL
	;

task_declarations
	: /* empty */
	| task_declarations task_declaration
	;

task_declaration
	: direction_declaration
	| register_declaration
	| parameter_declaration
	;

/* ---------------------------------------------------------------- statements */

statement
	: ';'
	| lvalue '=' expression ';'
	| lvalue '=' delay_or_event expression ';'
	| lvalue YYNBASSIGN expression ';'
	| lvalue YYNBASSIGN delay_or_event expression ';'
	| YYIF '(' expression ')' statement
	| YYIF '(' expression ')' statement YYELSE statement
	| YYCASE '(' expression ')' case_items YYENDCASE
	| YYCASEX '(' expression ')' case_items YYENDCASE
	| YYCASEZ '(' expression ')' case_items YYENDCASE
	| YYFOREVER statement
	| YYREPEAT '(' expression ')' statement
	| YYWHILE '(' expression ')' statement
	| YYFOR '(' lvalue '=' expression ';' expression ';' lvalue '=' expression ')' statement
	| delay_or_event statement
	| YYWAIT '(' expression ')' statement
	| YYRIGHTARROW identifier ';'
	| YYBEGIN statements YYEND
	| YYBEGIN ':' YYID block_declarations statements YYEND
	| YYFORK statements YYJOIN
	| YYFORK ':' YYID block_declarations statements YYJOIN
	| identifier ';'
	| identifier '(' expressions ')' ';'
	| YYsysID ';'				{ not_implemented("statement: system_task_enable"); }
	| YYsysID '(' expressions ')' ';'	{ not_implemented("statement: system_task_enable"); }
	| YYDISABLE identifier ';'
	| YYASSIGN lvalue '=' expression ';'
	| YYDEASSIGN lvalue ';'
	;

statements
	: /* empty */
	| statements statement
	;

block_declarations
	: /* empty */
	| block_declarations block_declaration
	;

block_declaration
	: register_declaration
	| parameter_declaration
	;

case_items
	: case_item
	| case_items case_item
	;

case_item
	: expressions ':' statement
	| YYDEFAULT ':' statement
	| YYDEFAULT statement
	;

delay_or_event
	: delay
	| '@' identifier
	| '@' '(' event_expression ')'
	;

event_expression
	: expression
	| YYPOSEDGE expression
	| YYNEGEDGE expression
	| event_expression YYOR event_expression
	;

/* ---------------------------------------------------------------- expressions */

expressions
	: expression
	| expressions ',' expression
	;

expression
	: primary
	| YYSTRING
	| '+' primary %prec YYUNARYOPERATOR		{ $$ = nullptr; }
	| '-' primary %prec YYUNARYOPERATOR		{ $$ = nullptr; }
	| '!' primary %prec YYUNARYOPERATOR		{ $$ = nullptr; }
	| '~' primary %prec YYUNARYOPERATOR		{ $$ = nullptr; }
	| '&' primary %prec YYUNARYOPERATOR		{ $$ = nullptr; }
	| '|' primary %prec YYUNARYOPERATOR		{ $$ = nullptr; }
	| '^' primary %prec YYUNARYOPERATOR		{ $$ = nullptr; }
	| YYLOGNAND primary %prec YYUNARYOPERATOR	{ $$ = nullptr; }
	| YYLOGNOR primary %prec YYUNARYOPERATOR	{ $$ = nullptr; }
	| YYLOGXNOR primary %prec YYUNARYOPERATOR	{ $$ = nullptr; }
	| expression '+' expression
	| expression '-' expression
	| expression '*' expression
	| expression '/' expression
	| expression '%' expression
	| expression YYLOGEQUALITY expression
	| expression YYLOGINEQUALITY expression
	| expression YYCASEEQUALITY expression
	| expression YYCASEINEQUALITY expression
	| expression YYLOGAND expression
	| expression YYLOGOR expression
	| expression '<' expression
	| expression YYNBASSIGN expression
	| expression YYLEQ expression
	| expression '>' expression
	| expression YYGEQ expression
	| expression '&' expression
	| expression '|' expression
	| expression '^' expression
	| expression YYLOGXNOR expression
	| expression YYLOGNAND expression
	| expression YYLOGNOR expression
	| expression YYLSHIFT expression
	| expression YYRSHIFT expression
	| expression '?' expression ':' expression
	;

primary	: YYINUMBER
	| YYRNUMBER
	| identifier
	| identifier '[' expression ']'			{ $$ = select1($1, $3); }
	| identifier '[' expression ':' expression ']'	{ $$ = select2($1, $3, $5); }
	| concatenation					{ $$ = nullptr; }
	| '{' expression '{' concatenation_items '}' '}'
		{ not_implemented("multiple_concatenation: '{' expression '{' expression_list '}' '}'");
		  not_implemented("primary: multiple_concatenatin"); $$ = nullptr; }
	| function_call
	| '(' mintypmax_expression ')'			{ $$ = nullptr; }
	;

concatenation
	: '{' concatenation_items '}'
	;

concatenation_items
	: expression				{ Verilog_add_concat(fix($1, "net")); }
	| concatenation_items ',' expression	{ Verilog_add_concat(fix($3, "net")); }
	;

function_call
	: identifier '(' expressions ')'
	| YYsysID '(' expressions ')'
	| YYsysID
	;

identifier
	: YYID
	| identifier '.' YYID
		{ not_implemented("identifier: identifier '.' YYID"); $$ = $3; }
	;

%%

int VERILOG_yylex() { return verilog_scan(&VERILOG_yylval.text); }

static void verilog_syntax_error(const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  VERILOG_yyerror(message);
}
