/* TDL technologies: units, technology definitions with their options and
 * layers, the rule sets of the layers and the via pads.  The
 * layers, line rules and vias fill the SVR tables; the end of the
 * file builds the technology from them.
 */
%{
#include <cstring>

#include "svr_tables.h"
#include "ygrammar.h"

#define SVR_SYNTAX_REPORT(message) svr_syntax_error("fhread_tdl", message)
static void svr_syntax(const char *message, int state_number, int token);
#define YYERROR_CALL(msg) svr_syntax(msg, yystate, yychar)
%}

%union {
  const char *s;
  int i;
  double d;
  struct {
    double x, y;
  } p;
}

%token ALL CONTACTMASK CUTPAD ENDPAD ENDSPECSET ENDTECH END_OF_FILE FIXED GEN_OPT_FEATURES GEN_UNC_FEATURES
%token GRID GRIDSIZE LAYER_SPECS LINE_PAD LINE_SPECS LITERAL METAL_EDGE MICRON MIL NO NO_ADJ_SAME_NET_VIAS
%token NO_OPT_UNC_FEATURES OBSTRUCTION_BOUNDARY ONE_PIN_NET_HANDLING PADNAME PADSIZE PAD_PAD PROGRAMMABLE
%token SPECSETNAME STACK_OK TECHNAME TECHNOLOGYLIB TOLERANCE UNITS VIAPAD VIASTACK VIAS_ON_CONTACTS X_GRID
%token YES Y_GRID
%token <s> DSTRING STRING
%token <i> INTEGER

%type <d> number range
%type <p> point

%start tdl_file

%%

tdl_file
	: TECHNOLOGYLIB ':' STRING ';' units techs specsets pads END_OF_FILE ';'
					{ if (svr_buildingG) svr_build_fh_rules(); }
	;

units	: UNITS ':' MIL '=' INTEGER ';'		{ svr_scale_input($5); }
	| UNITS ':' MICRON '=' INTEGER ';'	{ svr_scale_input($5); }
	;

techs	: tech
	| techs tech
	;

tech	: TECHNAME ':' STRING ';' options layer_specs ENDTECH ';'
	;

options	: /* empty */
	| options option
	;

yes_no	: YES
	| NO
	;

option	: GRIDSIZE ':' number ';'
	| GRIDSIZE ':' point ';'
	| X_GRID ':' point_list ';' Y_GRID ':' point_list ':'
	| TOLERANCE ':' number ';'
	| CONTACTMASK ':' FIXED ';'
	| CONTACTMASK ':' PROGRAMMABLE ';'
	| VIAS_ON_CONTACTS ':' yes_no ';'
	| NO_ADJ_SAME_NET_VIAS ':' yes_no ';'
	| OBSTRUCTION_BOUNDARY ':' LITERAL ';'
	| OBSTRUCTION_BOUNDARY ':' METAL_EDGE ';'
	| ONE_PIN_NET_HANDLING ':' GEN_OPT_FEATURES ';'
	| ONE_PIN_NET_HANDLING ':' GEN_UNC_FEATURES ';'
	| ONE_PIN_NET_HANDLING ':' NO_OPT_UNC_FEATURES ';'
	;

layer_specs
	: LAYER_SPECS ':' ALL '=' STRING
	| LAYER_SPECS ':' layer_pairs ';'
	;

layer_pairs
	: STRING '=' STRING			{ add_svr_layer($1, $3); }
	| layer_pairs ',' STRING '=' STRING	{ add_svr_layer($3, $5); }
	;

specsets
	: specset
	| specsets specset
	;

specset	: SPECSETNAME ':' STRING ';'		{ start_new_svr_layer($3); }
	  grid_opt LINE_PAD ':' number ';'	{ svr_line_pad($9); }
	  PAD_PAD ':' number ';'		{ svr_pad_pad($14); }
	  VIAPAD ':' viapads ';' stack_opt LINE_SPECS ':' line_specs ';' ENDSPECSET ';'
	;

grid_opt
	: /* empty */
	| GRID ':' number_list ';'
	;

viapads	: STRING '+' INTEGER			{ svr_add_via($1); }
	| viapads ',' STRING '+' INTEGER	{ svr_add_via($3); }
	;

stack_opt
	: /* empty */
	| STACK_OK ':' yes_no ';'
	;

line_specs
	: number '&' number			{ svr_line_spec($1, $3); }
	| line_specs ',' number '&' number	{ svr_line_spec($3, $5); }
	;

pads	: pad
	| pads pad
	;

pad	: PADNAME ':' STRING ';' PADSIZE ':' point ';'	{ svr_pad_size($3, $7.x, $7.y); }
	  cutpad_opt viastack_opt ENDPAD ';'
	| PADNAME ':' STRING ';' PADSIZE ':' point '.' INTEGER ';' PADSIZE ':' point ';'
	  cutpad_opt viastack_opt ENDPAD ';'
	;

cutpad_opt
	: /* empty */
	| CUTPAD ':' STRING ';'
	| CUTPAD ':' STRING '+' INTEGER ';'
	;

viastack_opt
	: /* empty */
	| VIASTACK ':' stack_items ';'
	;

stack_items
	: number '*' point '@' point
	| stack_items ',' number '*' point '@' point
	;
