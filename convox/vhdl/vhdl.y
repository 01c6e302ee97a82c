/* VHDL as the 1987 standard defines it: design units, declarations,
 * concurrent and sequential statements.  Function calls, indexed names
 * and slices take positional arguments only; an aggregate has two
 * elements at least, or one named element.  Entities, their ports,
 * component instantiations with their named port associations, signal
 * declarations and concurrent conditional assignments build; the rest is
 * parsed and passed over.
 */
%{
#include <cstring>

#include "vhdl_state.h"
#include "ygrammar.h"

static void vhdl_syntax_error(VhdlState *state, const char *message, int state_number, int token);
#define YYERROR_CALL(msg) vhdl_syntax_error(state, msg, yystate, yychar)
%}

%parse-param { VhdlState *state }

%union {
  VhdlValue v;
}

%token Ampersand Apostrophe LeftParen RightParen DoubleStar Star Plus Comma Minus VarAsgn Colon Semicolon
%token EQSym NESym Arrow Box Bar Dot Slash LESym GESym LTSym GTSym
%token <v> Identifier AbstractLit CharacterLit StringLit BitStringLit
%token aBS ACCESS AFTER ALIAS ALL AND ARCHITECTURE ARRAY ASSERT ATTRIBUTE bEGIN BLOCK BODY BUFFER BUS
%token CASE COMPONENT CONFIGURATION CONSTANT DISCONNECT DOWNTO ELSE ELSIF END ENTITY EXIT fILE FOR
%token FUNCTION GENERATE GENERIC GUARDED IF IN INOUT IS LABEL LIBRARY LINKAGE LOOP MAP MOD NAND NEW
%token NEXT NOR NOT nULL OF ON OPEN OR OTHERS OUT PACKAGE PORT PROCEDURE PROCESS RANGE RECORD REGISTER
%token REM REPORT RETURN SELECT SEVERITY SIGNAL SUBTYPE THEN TO TRANSPORT TYPE UNITS UNTIL USE VARIABLE
%token WAIT WHEN WHILE WITH XOR

%left AND OR NAND NOR XOR
%nonassoc EQSym NESym LTSym LESym GTSym GESym
%left Plus Minus Ampersand
%left MED_PRECEDENCE
%left Star Slash MOD REM
%nonassoc DoubleStar aBS NOT MAX_PRECEDENCE

%type <v> name suffix primary expr arg arguments subtype_indication actual mode_opt literal label

%start design_file

%%

design_file
	: design_unit
	| design_file design_unit
	;

design_unit
	: context_items library_unit
	;

context_items
	: /* empty */
	| context_items context_item
	;

context_item
	: LIBRARY logical_names Semicolon
	| use_clause
	;

logical_names
	: Identifier
	| logical_names Comma Identifier
	;

use_clause
	: USE names Semicolon
	;

names	: name
	| names Comma name
	;

library_unit
	: entity_declaration
	| architecture_body
	| package_declaration
	| package_body
	| configuration_declaration
	;

end_name
	: /* empty */
	| Identifier
	;

designator_opt
	: /* empty */
	| Identifier
	| StringLit
	;

/* ---------------------------------------------------------------- design units */

entity_declaration
	: entity_start generic_clause_opt entity_ports_opt declarative_items entity_statements
	  END end_name Semicolon
	;

entity_start
	: ENTITY Identifier IS		{ vhdl_entity_init(state, $2.text); }
	;

entity_ports_opt
	: /* empty */
	| PORT LeftParen		{ state->interface_kind = VHDL_IN_ENTITY_PORTS; }
	  interface_list RightParen Semicolon
					{ state->interface_kind = VHDL_IN_OTHER; }
	;

entity_statements
	: /* empty */
	| bEGIN concurrent_statements
	;

architecture_body
	: ARCHITECTURE Identifier OF name IS	{ vhdl_architecture(state, $4.text); }
	  declarative_items bEGIN concurrent_statements END end_name Semicolon
	;

package_declaration
	: PACKAGE Identifier IS declarative_items END end_name Semicolon
	;

package_body
	: PACKAGE BODY Identifier IS declarative_items END end_name Semicolon
	;

configuration_declaration
	: CONFIGURATION Identifier OF name IS declarative_items block_configuration END end_name Semicolon
	;

block_configuration
	: FOR name use_clauses configuration_items END FOR Semicolon
	;

use_clauses
	: /* empty */
	| use_clauses use_clause
	;

configuration_items
	: /* empty */
	| configuration_items configuration_item
	;

configuration_item
	: block_configuration
	| component_configuration
	;

component_configuration
	: FOR component_specification binding_opt block_configuration_opt END FOR Semicolon
	;

binding_opt
	: /* empty */
	| binding_indication Semicolon
	;

block_configuration_opt
	: /* empty */
	| block_configuration
	;

component_specification
	: instantiation_list Colon name	{ vhdl_clear_names(state); }
	;

instantiation_list
	: identifier_list
	| OTHERS
	| ALL
	;

binding_indication
	: USE entity_aspect generic_map_opt port_map_opt
	;

entity_aspect
	: ENTITY name
	| CONFIGURATION name
	| OPEN
	;

generic_map_opt
	: /* empty */
	| generic_map
	;

generic_map
	: GENERIC MAP LeftParen association_list RightParen
	;

port_map_opt
	: /* empty */
	| port_map
	;

port_map
	: PORT MAP LeftParen association_list RightParen
	;

/* ---------------------------------------------------------------- interfaces */

generic_clause_opt
	: /* empty */
	| generic_clause
	;

generic_clause
	: GENERIC LeftParen interface_list RightParen Semicolon
	;

port_clause
	: PORT LeftParen interface_list RightParen Semicolon
	;

interface_list
	: interface_element
	| interface_list Semicolon interface_element
	;

interface_element
	: interface_start object_class_opt identifier_list Colon mode_opt subtype_indication buffer_opt
	  default_opt			{ vhdl_add_interface_element(state, $5.text, $6); }
	;

interface_start
	: /* empty */			{ vhdl_start_interface(state); }
	;

object_class_opt
	: /* empty */
	| SIGNAL
	| VARIABLE
	| CONSTANT
	;

mode_opt
	: /* empty */			{ $$ = vhdl_text(state, nullptr); }
	| IN				{ $$ = vhdl_text(state, "IN"); }
	| OUT				{ $$ = vhdl_text(state, "OUT"); }
	| INOUT				{ $$ = vhdl_text(state, "BIDIRECTIONAL"); }
	| BUFFER			{ $$ = vhdl_text(state, "BIDIRECTIONAL"); }
	| LINKAGE			{ $$ = vhdl_text(state, "BIDIRECTIONAL"); }
	;

buffer_opt
	: /* empty */
	| BUFFER
	;

default_opt
	: /* empty */
	| VarAsgn expr
	;

identifier_list
	: Identifier			{ vhdl_add_interface_variable(state, $1.text); }
	| identifier_list Comma Identifier
					{ vhdl_add_interface_variable(state, $3.text); }
	;

/* ---------------------------------------------------------------- declarations */

declarative_items
	: /* empty */
	| declarative_items declarative_item
	;

declarative_item
	: type_declaration
	| subtype_declaration
	| object_declaration
	| alias_declaration
	| component_declaration
	| attribute_declaration
	| attribute_specification
	| configuration_specification
	| disconnection_specification
	| subprogram_specification Semicolon
	| subprogram_specification IS declarative_items bEGIN sequential_statements END designator_opt Semicolon
	| use_clause
	;

type_declaration
	: TYPE Identifier IS type_definition Semicolon
	| TYPE Identifier Semicolon
	;

type_definition
	: LeftParen enumeration_literals RightParen
	| RANGE range
	| RANGE range UNITS Identifier Semicolon unit_declarations END UNITS
	| ARRAY LeftParen index_definitions RightParen OF subtype_indication
	| RECORD element_declarations END RECORD
	| ACCESS subtype_indication
	| fILE OF name
	;

enumeration_literals
	: enumeration_literal
	| enumeration_literals Comma enumeration_literal
	;

enumeration_literal
	: Identifier
	| CharacterLit
	;

unit_declarations
	: /* empty */
	| unit_declarations Identifier EQSym expr Semicolon
	;

index_definitions
	: index_definition
	| index_definitions Comma index_definition
	;

index_definition
	: name RANGE Box
	| discrete_range
	;

element_declarations
	: element_declaration
	| element_declarations element_declaration
	;

element_declaration
	: identifier_list Colon subtype_indication Semicolon	{ vhdl_clear_names(state); }
	;

range	: expr
	| expr direction expr
	;

direction
	: TO
	| DOWNTO
	;

discrete_range
	: range
	| name RANGE range
	;

subtype_indication
	: name				{ $$ = $1; }
	| name name			{ $$ = $2; }
	| name RANGE range		{ $$ = $1; $$.kind = VHDL_TEXT; }
	| name name RANGE range		{ $$ = $2; $$.kind = VHDL_TEXT; }
	;

subtype_declaration
	: SUBTYPE Identifier IS subtype_indication Semicolon
	;

object_declaration
	: CONSTANT identifier_list Colon subtype_indication default_opt Semicolon
					{ vhdl_clear_names(state); }
	| SIGNAL identifier_list Colon subtype_indication signal_kind_opt default_opt Semicolon
					{ vhdl_signal_declaration(state, $4); }
	| VARIABLE identifier_list Colon subtype_indication default_opt Semicolon
					{ vhdl_clear_names(state); }
	| fILE Identifier Colon subtype_indication IS file_mode_opt expr Semicolon
	;

signal_kind_opt
	: /* empty */
	| REGISTER
	| BUS
	;

file_mode_opt
	: /* empty */
	| IN
	| OUT
	;

alias_declaration
	: ALIAS Identifier Colon subtype_indication IS name Semicolon
	;

component_declaration
	: COMPONENT Identifier		{ vhdl_component_start(state, $2.text); }
	  generic_clause_opt component_ports_opt END COMPONENT Semicolon
					{ vhdl_component_end(state); }
	;

component_ports_opt
	: /* empty */
	| PORT LeftParen		{ state->interface_kind = VHDL_IN_COMPONENT_PORTS; }
	  interface_list RightParen Semicolon
					{ state->interface_kind = VHDL_IN_OTHER; }
	;

attribute_declaration
	: ATTRIBUTE Identifier Colon name Semicolon
	;

attribute_specification
	: ATTRIBUTE Identifier OF entity_names Colon entity_class IS expr Semicolon
	;

entity_names
	: entity_designators
	| OTHERS
	| ALL
	;

entity_designators
	: entity_designator
	| entity_designators Comma entity_designator
	;

entity_designator
	: Identifier
	| StringLit
	| CharacterLit
	;

entity_class
	: ENTITY | ARCHITECTURE | CONFIGURATION | PROCEDURE | FUNCTION | PACKAGE | TYPE | SUBTYPE
	| CONSTANT | SIGNAL | VARIABLE | COMPONENT | LABEL
	;

configuration_specification
	: FOR component_specification binding_indication Semicolon
	;

disconnection_specification
	: DISCONNECT guarded_signals Colon name AFTER expr Semicolon
	;

guarded_signals
	: names
	| OTHERS
	| ALL
	;

subprogram_specification
	: PROCEDURE designator formal_part_opt
	| FUNCTION designator formal_part_opt RETURN name
	;

designator
	: Identifier
	| StringLit
	;

formal_part_opt
	: /* empty */
	| LeftParen interface_list RightParen
	;

/* ---------------------------------------------------------------- concurrent statements */

concurrent_statements
	: /* empty */
	| concurrent_statements concurrent_statement
	;

concurrent_statement
	: label labeled_statement
	| plain_concurrent_statement
	| name Semicolon
	;

label	: Identifier Colon		{ $$ = $1; }
	;

/* "L : C ;" is an instance without maps when C is a component or model,
 * else a procedure call. */
labeled_statement
	: plain_concurrent_statement
	| block_statement
	| generate_statement
	| instance_statement
	| name Semicolon		{ vhdl_labeled_call(state, $<v>0.text, $1.text); }
	;

plain_concurrent_statement
	: process_statement
	| concurrent_assignment
	| assertion Semicolon
	;

instance_statement
	: name instance_start generic_map port_map_opt Semicolon
	| name instance_start instance_port_map Semicolon
	;

instance_start
	: /* empty */			{ vhdl_add_instance(state, $<v>-1.text, $<v>0.text); }
	;

instance_port_map
	: PORT MAP LeftParen		{ state->port_map = true; }
	  association_list RightParen	{ state->port_map = false; }
	;

block_statement
	: BLOCK guard_opt block_header declarative_items bEGIN concurrent_statements END BLOCK end_name Semicolon
	;

guard_opt
	: /* empty */
	| LeftParen expr RightParen
	;

block_header
	: block_generics_opt block_ports_opt
	;

block_generics_opt
	: /* empty */
	| generic_clause
	| generic_clause generic_map Semicolon
	;

block_ports_opt
	: /* empty */
	| port_clause
	| port_clause port_map Semicolon
	;

generate_statement
	: FOR Identifier IN discrete_range GENERATE concurrent_statements END GENERATE end_name Semicolon
	| IF expr GENERATE concurrent_statements END GENERATE end_name Semicolon
	;

process_statement
	: PROCESS sensitivity_opt declarative_items bEGIN sequential_statements END PROCESS end_name Semicolon
	;

sensitivity_opt
	: /* empty */
	| LeftParen names RightParen
	;

concurrent_assignment
	: target LESym guarded_opt transport_opt conditional_waveforms Semicolon
					{ vhdl_end_assignment(state); }
	| WITH expr SELECT target LESym guarded_opt transport_opt selected_waveforms Semicolon
	;

target	: name				{ vhdl_start_assignment(state, $1); }
	| aggregate
	;

guarded_opt
	: /* empty */
	| GUARDED
	;

transport_opt
	: /* empty */
	| TRANSPORT
	;

conditional_waveforms
	: waveform
	| conditions waveform
	;

conditions
	: waveform WHEN expr ELSE
	| conditions waveform WHEN expr ELSE
	;

selected_waveforms
	: waveform WHEN choices
	| selected_waveforms Comma waveform WHEN choices
	;

waveform
	: waveform_element
	| waveform Comma waveform_element
	;

waveform_element
	: expr				{ vhdl_assignment_identifier(state, $1); }
	| expr AFTER expr		{ vhdl_assignment_identifier(state, $1); }
	;

assertion
	: ASSERT expr report_opt severity_opt
	;

report_opt
	: /* empty */
	| REPORT expr
	;

severity_opt
	: /* empty */
	| SEVERITY expr
	;

/* ---------------------------------------------------------------- sequential statements */

sequential_statements
	: /* empty */
	| sequential_statements sequential_statement
	;

sequential_statement
	: WAIT sensitivity_clause_opt condition_clause_opt timeout_clause_opt Semicolon
	| assertion Semicolon
	| target LESym transport_opt waveform Semicolon
	| target VarAsgn expr Semicolon
	| name Semicolon
	| IF expr THEN sequential_statements elsif_parts else_part END IF Semicolon
	| CASE expr IS case_alternatives END CASE Semicolon
	| loop_statement
	| label loop_statement
	| NEXT end_name when_opt Semicolon
	| EXIT end_name when_opt Semicolon
	| RETURN Semicolon
	| RETURN expr Semicolon
	| nULL Semicolon
	;

sensitivity_clause_opt
	: /* empty */
	| ON names
	;

condition_clause_opt
	: /* empty */
	| UNTIL expr
	;

timeout_clause_opt
	: /* empty */
	| FOR expr
	;

elsif_parts
	: /* empty */
	| elsif_parts ELSIF expr THEN sequential_statements
	;

else_part
	: /* empty */
	| ELSE sequential_statements
	;

case_alternatives
	: case_alternative
	| case_alternatives case_alternative
	;

case_alternative
	: WHEN choices Arrow sequential_statements
	;

loop_statement
	: iteration_opt LOOP sequential_statements END LOOP end_name Semicolon
	;

iteration_opt
	: /* empty */
	| WHILE expr
	| FOR Identifier IN discrete_range
	;

when_opt
	: /* empty */
	| WHEN expr
	;

/* ---------------------------------------------------------------- associations */

association_list
	: association
	| association_list Comma association
	;

association
	: name Arrow actual		{ vhdl_add_pmap_bind(state, $3, $1); }
	| actual			{ vhdl_add_pmap_ordered_bind(state, $1); }
	;

actual	: expr
	| OPEN				{ $$ = vhdl_text(state, "OPEN"); $$.kind = VHDL_OPEN; }
	;

/* ---------------------------------------------------------------- names and expressions */

name	: Identifier
	| StringLit
	| name Dot suffix		{ $$ = vhdl_join(state, $1, ".", $3); }
	| name LeftParen arguments RightParen
					{ $$ = vhdl_indexed($1, $3); }
	| name Apostrophe Identifier	{ $$ = $1; $$.kind = VHDL_TEXT; }
	| name Apostrophe RANGE		{ $$ = $1; $$.kind = VHDL_TEXT; }
	| name Apostrophe LeftParen expr RightParen
					{ $$ = vhdl_paren(state, $4); }
	| name Apostrophe aggregate	{ $$ = $1; $$.kind = VHDL_TEXT; }
	;

suffix	: Identifier
	| CharacterLit
	| StringLit
	| ALL				{ $$ = vhdl_text(state, "ALL"); }
	;

arguments
	: arg
	| arguments Comma arg		{ $$ = $1; $$.kind = VHDL_TEXT; }
	;

arg	: expr				{ $$ = $1; }
	| expr direction expr		{ $$ = vhdl_range(state, $1, $3); }
	;

literal	: AbstractLit
	| AbstractLit Identifier	{ $$ = $1; }
	| CharacterLit
	| BitStringLit
	;

primary	: name
	| literal			{ $$ = vhdl_literal(state, $1); }
	| nULL				{ $$ = vhdl_text(state, "NULL"); }
	| LeftParen expr RightParen	{ $$ = vhdl_paren(state, $2); }
	| aggregate			{ $$ = vhdl_text(state, nullptr); }
	| NEW name			{ $$ = vhdl_text(state, nullptr); }
	;

aggregate
	: LeftParen element_association Comma element_associations RightParen
	| LeftParen choices Arrow expr RightParen
	;

element_associations
	: element_association
	| element_associations Comma element_association
	;

element_association
	: expr
	| choices Arrow expr
	;

choices	: choice
	| choices Bar choice
	;

choice	: expr
	| expr direction expr
	| OTHERS
	;

expr	: primary
	| expr AND expr			{ $$ = vhdl_join(state, $1, " AND ", $3); }
	| expr OR expr			{ $$ = vhdl_join(state, $1, " OR ", $3); }
	| expr NAND expr		{ $$ = vhdl_join(state, $1, " NAND ", $3); }
	| expr NOR expr			{ $$ = vhdl_join(state, $1, " NOR ", $3); }
	| expr XOR expr			{ $$ = vhdl_join(state, $1, " XOR ", $3); }
	| expr EQSym expr		{ $$ = vhdl_join(state, $1, " == ", $3); }
	| expr NESym expr		{ $$ = vhdl_join(state, $1, " != ", $3); }
	| expr LTSym expr		{ $$ = vhdl_join(state, $1, " < ", $3); }
	| expr LESym expr		{ $$ = vhdl_join(state, $1, " <= ", $3); }
	| expr GTSym expr		{ $$ = vhdl_join(state, $1, " > ", $3); }
	| expr GESym expr		{ $$ = vhdl_join(state, $1, " >= ", $3); }
	| expr Plus expr		{ $$ = vhdl_join(state, $1, " + ", $3); }
	| expr Minus expr		{ $$ = vhdl_join(state, $1, " - ", $3); }
	| expr Ampersand expr		{ $$ = vhdl_join(state, $1, " & ", $3); }
	| Plus expr %prec MED_PRECEDENCE	{ $$ = vhdl_unary(state, " + ", $2); }
	| Minus expr %prec MED_PRECEDENCE	{ $$ = vhdl_unary(state, " - ", $2); }
	| expr Star expr		{ $$ = vhdl_join(state, $1, " * ", $3); }
	| expr Slash expr		{ $$ = vhdl_join(state, $1, " / ", $3); }
	| expr MOD expr			{ $$ = vhdl_join(state, $1, " % ", $3); }
	| expr REM expr			{ $$ = vhdl_join(state, $1, " REM ", $3); }
	| expr DoubleStar expr		{ $$ = vhdl_join(state, $1, " ** ", $3); }
	| aBS expr			{ $$ = vhdl_unary(state, " abs ", $2); }
	| NOT expr			{ $$ = vhdl_unary(state, " NOT ", $2); }
	;

%%

static void vhdl_syntax_error(VhdlState *state, const char *message, int state_number, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state_number, token);
  VHDL_yyerror(state, message);
}
