/* One GDS2 library, from the stream's records or from their text form: the
 * actions build the GDS library element by element.  The token numbers are
 * fixed: FLOAT 257, INTEGER 258, STRING 259, then the record names in
 * alphabetical order (STRINGGDS for the STRING record) and XY as 316.  A
 * stream hands an XY record's points over whole, as XYPOINTS (317), and a
 * run of plain boundaries, which it builds itself, as WHOLEBOUNDARY (318).
 */
%{
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gds.h"
#include "gds_reader.h"
#include "ygrammar.h"
#include "ymalloc.h"
#include "ymessage.h"

static void gds_syntax_error(gds_reader *reader, const char *message, int state, int token);
#define YYERROR_CALL(msg) gds_syntax_error(reader, msg, yystate, yychar)
int GDS_yylex(gds_reader *reader);
void GDS_yyerror(gds_reader *reader, const char *text);

// The number forms of a text.
static char *number_text(int value) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%d", value);
  return gds_clone(buffer);
}
static char *float_text(double value) {
  char buffer[400];
  snprintf(buffer, sizeof buffer, "%f", value);
  return gds_clone(buffer);
}
%}

%parse-param { gds_reader *reader }
%lex-param { gds_reader *reader }

%union {
  int integer;
  double number;
  char *text;
  time_t time;
}

%token <number> FLOAT
%token <integer> INTEGER
%token <text> STRING
%token ANGLE AREF ATTRTABLE BGNEXTN BGNLIB BGNSTR BOUNDARY BOX BOXTYPE COLROW DATATYPE ELFLAGS ELKEY ENDEL
%token ENDEXTN ENDLIB ENDMASKS ENDSTR FONTS FORMAT GENERATIONS HEADER LAYER LIBNAME LINKKEYS LINKTYPE MAG MASK
%token NODE NODETYPE PATH PATHTYPE PLEX PRESENTATION PROPATTR PROPVALUE REFLIBS RESERVED SNAME SPACING SREF
%token STRANS STRCLASS STRINGGDS STRNAME STRTYPE STYPTABLE TAPECODE TAPENUM TEXT TEXTNODE TEXTTYPE UINTEGER
%token UNITS USTRING WIDTH XY
%token <integer> XYPOINTS WHOLEBOUNDARY

%type <text> text
/* Texts still on the stack when a parse stops are the parser's to free. */
%destructor { gds_free($$); } <text>
%type <number> coordinate
%type <time> date
%type <integer> items

%start stream

%%

stream	: header library
	;

header	: HEADER INTEGER	{ gds_init(); gds_version($2); }
	;

library	: library_dates library_name reflibs_opt fonts_opt generations_opt units structures ENDLIB
		{ reader->complete = 1; }
	;

date	: INTEGER INTEGER INTEGER INTEGER INTEGER INTEGER	{ $$ = gds_to_time($1, $2, $3, $4, $5, $6); }
	;

library_dates
	: BGNLIB date date	{ gds_lib_time($2, $3); }
	;

library_name
	: LIBNAME text		{ gds_free($2); }
	;

reflibs_opt
	: /* empty */
	| REFLIBS text		{ gds_free($2); }
	| REFLIBS text text	{ gds_free($2); gds_free($3); }
	;

fonts_opt
	: /* empty */
	| FONTS text		{ gds_free($2); }
	| FONTS text text	{ gds_free($2); gds_free($3); }
	| FONTS text text text	{ gds_free($2); gds_free($3); gds_free($4); }
	| FONTS text text text text
		{ gds_free($2); gds_free($3); gds_free($4); gds_free($5); }
	;

generations_opt
	: /* empty */
	| GENERATIONS INTEGER
	;

units	: UNITS FLOAT FLOAT
		{
		  Ymessage_print2(YMSG_IMMEDIATE, "gds_read", "user units:%4.3e meters per data unit:%4.3e\n", $2, $3);
		  // A database unit between 1e-12 and 1e6 user units: coordinates
		  // of 32 bits stay within the range of the design units.
		  if ($2 >= 1e-12 && $2 <= 1e6) gds_scale_units($2);
		  else Ymessage_print2(YMSG_ERROR, "gds_read", "Invalid user units:%g; 1e-3 is used.\n", $2);
		}
	;

structures
	: structure
	| structures structure
	;

structure
	: structure_head items ENDSTR
		{
		  if ($2 == 0) Ymessage_print2(YMSG_WARNING, "gds_read_ascii", "Empty structure:%s\n", reader->name);
		  gds_end_struct();
		}
	;

structure_head
	: BGNSTR date date STRNAME text
		{
		  gds_struct_time($2, $3);
		  gds_reader_name(reader, $5);
		  gds_struct($5);
		}
	;

items	: /* empty */		{ $$ = 0; }
	| items item		{ $$ = $1 + 1; }
	;

item	: element properties_opt ENDEL
	| WHOLEBOUNDARY		/* a run of plain boundaries, built by the stream as read */
	;

element	: boundary
	| path
	| text_element
	| reference
	;

boundary
	: boundary_keyword layer xy	{ gds_end_obj(); }
	;

boundary_keyword
	: BOUNDARY		{ gds_boundary(); }
	;

layer	: LAYER INTEGER DATATYPE INTEGER	{ gds_layertype($2, $4); }
	| LAYER INTEGER TEXTTYPE INTEGER	{ gds_layertype($2, $4); }
	;

xy	: xy_count points
	| xy_count XYPOINTS	{ gds_pt_run(reader->source.points, $2); }
	;

xy_count
	: XY INTEGER		{ gds_pt_count($2); }
	;

/* Each point in one reduction: streams are mostly points. */
points	: INTEGER INTEGER		{ gds_pt(gds_scale_input($1), gds_scale_input($2)); }
	| points INTEGER INTEGER	{ gds_pt(gds_scale_input($2), gds_scale_input($3)); }
	;

coordinate
	: INTEGER		{ $$ = gds_scale_input($1); }
	;

properties_opt
	: /* empty */
	| properties
	;

properties
	: property
	| properties property
	;

property
	: property_head PROPVALUE property_texts
	;

property_head
	: PROPATTR INTEGER	{ gds_property_attr($2); }
	;

property_texts
	: text			{ gds_property_value($1); gds_free($1); }
	| property_texts text	{ gds_property_value($2); gds_free($2); }
	;

path	: path_keyword layer pathtype_opt path_width begin_extension_opt end_extension_opt xy
		{ gds_end_obj(); }
	;

path_keyword
	: PATH			{ gds_path(); }
	;

pathtype_opt
	: /* empty */
	| PATHTYPE INTEGER	{ gds_pathtype($2); }
	;

path_width
	: WIDTH coordinate	{ gds_width(gds_to_int($2)); }
	;

begin_extension_opt
	: /* empty */
	| BGNEXTN coordinate	{ gds_path_begin_ext($2); }
	;

end_extension_opt
	: /* empty */
	| ENDEXTN coordinate	{ gds_path_end_ext($2); }
	;

text_element
	: text_keyword layer text_attributes xy STRINGGDS text
		{ gds_string($6); gds_end_obj(); }
	;

text_keyword
	: TEXT			{ gds_text(); }
	;

text_attributes
	: /* empty */
	| text_attributes text_attribute
	;

text_attribute
	: PRESENTATION text	{ gds_text_presentation($2); gds_free($2); }
	| STRANS INTEGER	{ gds_text_strans($2); }
	| MAG FLOAT		{ gds_text_magnification($2); }
	| ANGLE FLOAT		{ gds_text_angle($2); }
	| PATHTYPE INTEGER	{ gds_pathtype($2); }
	| WIDTH coordinate	/* accepted, not kept */
	;

reference
	: reference_head strans_opt placement
	;

reference_head
	: SREF SNAME text	{ gds_sref($3); }
	| AREF SNAME text	{ gds_aref($3); }
	;

strans_opt
	: /* empty */
	| STRANS INTEGER			{ gds_sref_trans($2); }
	| STRANS INTEGER ANGLE FLOAT		{ gds_sref_trans($2); gds_sref_angle($4); }
	| STRANS INTEGER MAG FLOAT ANGLE FLOAT	{ gds_sref_trans($2); gds_sref_mag($4); gds_sref_angle($6); }
	;

placement
	: xy
	| COLROW INTEGER INTEGER xy	{ gds_sref_colrow($2, $3); }
	;

text	: STRING		{ $$ = $1; }
	| INTEGER		{ $$ = number_text($1); }
	| FLOAT			{ $$ = float_text($1); }
	;

%%

static void gds_syntax_error(gds_reader *reader, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  GDS_yyerror(reader, message);
}
