/* CDL chip descriptions: units, the layers and the preferred routing
 * orientation, the chip's logical size, the placement grid and the cells
 * that can be placed on it.  The file is checked against the grammar; it
 * builds nothing.
 */
%{
#include <cstring>

#include "svr_tables.h"
#include "ygrammar.h"

int CDL_yylex();
#define SVR_SYNTAX_REPORT(message) svr_syntax_error("fhread_cdl", message)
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

%token ALL CELLGRID CELLNAME CELLNET CHIPNAME CHIP_PHYS_TYPE CONTACT CUTOUT DELAY DFUNITS ENDCELL ENDNET
%token END_OF_FILE EXCLUDE GATE_ARRAY GLOBALNET HORIZONTAL LAYERS LOGOFFSET LOGSIZE MATRIXPOS MATRIXSIZE MICRON
%token MIL OBST OFFSET OPTPAD OPTSEG OPTTARGET OPTVIA ORIENTFIRST PAD PLACEMENT POS SEG SIZE TARGET TECHNOLOGY
%token UNCPAD UNCSEG UNCVIA UNITS USAGE_TYPE VERTICAL VIA X Y
%token <s> DSTRING STRING
%token <i> INTEGER

%type <d> number range
%type <p> point

%start cdl_file

%%

cdl_file
	: DFUNITS ':' unit '=' number ';' CHIPNAME ':' STRING ';' UNITS ':' unit '=' number ';' usage_opt
	  TECHNOLOGY ':' STRING ';' CHIP_PHYS_TYPE ':' STRING ';' LAYERS ':' names ';' orientation
	  LOGSIZE ':' point ';' LOGOFFSET ':' point ';' cell_grid cells END_OF_FILE ';'
	;

unit	: MIL
	| MICRON
	;

usage_opt
	: /* empty */
	| USAGE_TYPE ':' GATE_ARRAY ';'
	;

names	: STRING
	| names ',' STRING
	;

orientation
	: ORIENTFIRST ':' VERTICAL ';'
	| ORIENTFIRST ':' HORIZONTAL ';'
	;

cell_grid
	: CELLGRID ':' X ':' number_list ';' Y ':' number_list ';' grid_excludes
	;

grid_excludes
	: /* empty */
	| grid_excludes EXCLUDE ':' point_list ';'
	;

cells	: cell
	| cells cell
	;

cell	: CELLNAME ':' STRING ';' SIZE ':' point ';' cell_options ENDCELL ';'
	;

cell_options
	: /* empty */
	| cell_options cell_option
	;

cell_option
	: OFFSET ':' point ';'
	| POS ':' positions ';'
	| MATRIXSIZE ':' point ';' matrix_shapes matrix_positions
	| GLOBALNET ':' STRING ';' targets_opt routing_items ENDNET ';'
	| CELLNET routing_items ENDNET ';'
	| CELLNET '(' attributes ')' routing_items ENDNET ';'
	| OBST ':' obst_layer '*' point '@' point_list ';'
	| OBST ':' DELAY '+' INTEGER '*' point '@' point_list ';'
	;

positions
	: range '.' range '+' INTEGER
	| positions ',' range '.' range '+' INTEGER
	;

matrix_shapes
	: /* empty */
	| matrix_shapes CUTOUT ':' point_list ';'
	| matrix_shapes EXCLUDE ':' point_list ';'
	;

matrix_positions
	: MATRIXPOS ':' point '+' INTEGER '@' point_list ';'
	| matrix_positions MATRIXPOS ':' point '+' INTEGER '@' point_list ';'
	;

attributes
	: attribute
	| attributes ',' attribute
	;

attribute
	: STRING '=' DSTRING
	;

targets_opt
	: /* empty */
	| targets_opt target
	;

target	: TARGET ':' target_layer '@' point_list ';'
	| OPTTARGET ':' target_layer '@' point_list ';'
	;

layer_range
	: '[' STRING '-' STRING ']'
	;

target_layer
	: STRING
	| layer_range
	| ALL
	| CONTACT '*' STRING '+' INTEGER
	;

obst_layer
	: STRING
	| layer_range
	| PLACEMENT
	| ALL
	| VIA
	| VIA '[' via_layer ']'
	;

via_layer
	: STRING
	| layer_range
	| ALL
	;

routing_items
	: routing_item
	| routing_items routing_item
	;

routing_item
	: seg_word ':' STRING '*' INTEGER '@' point '-' point ';'
	| via_word ':' point_list ';'
	| via_word ':' '[' STRING ']' point_list ';'
	| pad_word ':' STRING '*' STRING INTEGER '@' point_list ';'
	;

seg_word
	: SEG
	| OPTSEG
	| UNCSEG
	;

via_word
	: VIA
	| OPTVIA
	| UNCVIA
	;

pad_word
	: PAD
	| OPTPAD
	| UNCPAD
	;
