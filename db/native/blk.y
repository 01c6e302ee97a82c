/* The block file: rows with their options, masks, site definitions, site
 * rows and track sets, built into the row database in file order.
 */
%{
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "rules.h"
#include "yblk.h"
#include "ygrammar.h"
#include "ylex.h"

static void blk_syntax_error(YLEX *lexer, const char *message, int state, int token);
#define YYERROR_CALL(msg) blk_syntax_error(lexer, msg, yystate, yychar)
int BLK_yylex(YLEX *lexer);

static YTRACK *blk_trackS = nullptr;  // the track set whose layers are being read
static double blk_track_valuesS[6];  // first track x1 y1 x2 y2, count, step
static std::deque<std::string> blk_number_namesS;

/* A number where a name stands: "%d" for an integer, "%f" for a fraction. */
static const char *blk_number_name(double value, bool integer) {
  char text[64];
  if (integer)
    snprintf(text, sizeof text, "%d", (int)value);
  else
    snprintf(text, sizeof text, "%f", value);
  return blk_number_namesS.emplace_back(text).c_str();
}
%}

%parse-param { YLEX *lexer }
%lex-param { YLEX *lexer }

%union {
  double num;
  const char *text;
  int flag;
}

%token <num> FLOAT INTEGER
%token <text> STRING
%token ABOVE_CENTER ABOVE_ROW ALIGN_BOTTOM ALIGN_CENTER ALIGN_TOP ALTCLASS BELOW_CENTER BELOW_ROW
%token CAPACITY CHANNEL EXCEPT IGNORE_LENGTH LEN_FIXED ROWS ROW MIRROR VERTICAL HALF_HEIGHT CLASS
%token MASK LEFT_PAREN RIGHT_PAREN ALIGN_OFFSET ALIGN_SUPPLY TRACKS DO SITE BY STEP LAYER ORIENT
%token TYPE SITEDEF DOUBLE_HEIGHT SUPPLY

%type <num> length number count
%type <text> name
%type <flag> vertical_opt

%start blk_file

%%

blk_file
	: rows_part
	| rows_part sites_part
	| sites_part
	;

/* ---- values ---- */

number	: INTEGER
	| FLOAT
	;

length	: number		{ $$ = Yscale_in($1); }
	;

count	: INTEGER
	;

name	: STRING
	| INTEGER		{ $$ = blk_number_name($1, true); }
	| FLOAT			{ $$ = blk_number_name($1, false); }
	;

/* ---- rows ---- */

rows_part
	: rows_count row_entries masks
		{ Yblk_end(); }
	;

rows_count
	: ROWS count		{ Yblk_rows((int)$2); }
	;

row_entries
	: row_entry
	| row_entries row_entry
	;

row_entry
	: row_corners row_options
	;

row_corners
	: ROW length length length length vertical_opt
		{ Yblk_newrow($2, $3, $4, $5, $6); }
	;

vertical_opt
	: /* empty */		{ $$ = 0; }
	| VERTICAL		{ $$ = 1; }
	;

row_options
	: /* empty */
	| row_options row_option
	;

row_option
	: MIRROR		{ Yblk_mirror(); }
	| HALF_HEIGHT		{ Yblk_set_halfheight(); }
	| DOUBLE_HEIGHT		{ Yblk_set_doubleheight(); }
	| ALIGN_CENTER		{ Yblk_align(YBLK_ALIGN_CENTER); }
	| ALIGN_BOTTOM		{ Yblk_align(YBLK_ALIGN_BOTTOM); }
	| ALIGN_TOP		{ Yblk_align(YBLK_ALIGN_TOP); }
	| ALIGN_OFFSET		{ Yblk_align(YBLK_ALIGN_OFFSET); }
	| ALIGN_SUPPLY		{ Yblk_align(YBLK_ALIGN_SUPPLY_PINS); }
	| ALIGN_SUPPLY name	{ Yblk_align(YBLK_ALIGN_SUPPLY_PINS); Yblk_align_layer($2); }
	| row_class altclasses
	| EXCEPT length length	{ Yblk_except(nullptr, $2, $3); }
	| LEN_FIXED		{ Yblk_length_fixed(1); }
	| IGNORE_LENGTH		{ Yblk_ignore_length(1); }
	| CAPACITY number	{ Yblk_capacity($2 * 0.5, 1); Yblk_capacity($2 * 0.5, 2); }
	| CAPACITY ABOVE_CENTER number		{ Yblk_capacity($3, 2); }
	| CAPACITY BELOW_CENTER number		{ Yblk_capacity($3, 1); }
	| CAPACITY CHANNEL ABOVE_ROW number	{ Yblk_capacity($4, 4); }
	| CAPACITY CHANNEL BELOW_ROW number	{ Yblk_capacity($4, 3); }
	| SUPPLY name		{ Yblk_supply($2); }
	;

row_class
	: CLASS count		{ Yblk_class((int)$2); }
	;

altclasses
	: /* empty */
	| altclasses ALTCLASS count	{ Yblk_altclass((int)$3); }
	;

masks	: /* empty */
	| masks mask
	;

mask	: MASK length length length length CLASS count
		{ Yblk_mask((int)$7, $2, $3, $4, $5); }
	;

/* ---- sites and tracks ---- */

sites_part
	: site_item
	| sites_part site_item
	;

site_item
	: site_definition
	| site_row
	| track_set
	;

site_definition
	: sitedef_head sitedef_size sitedef_orients
	;

sitedef_size
	: LEFT_PAREN length length RIGHT_PAREN	{ Yblk_sitedef_boundary($2, $3); }
	;

sitedef_head
	: SITEDEF STRING TYPE STRING
		{ Yblk_sitedef_init($2); Yblk_sitedef_type($4); }
	;

sitedef_orients
	: /* empty */		{ Yblk_sitedef_orient(-1); }
	| ORIENT orient_codes
	;

orient_codes
	: count			{ Yblk_sitedef_orient((int)$1); }
	| orient_codes count	{ Yblk_sitedef_orient((int)$2); }
	;

site_row
	: SITE STRING length length ORIENT count DO count BY count STEP length length
		{ Yblk_site($2, $3, $4, (int)$6, (int)$8, (int)$10, $12, $13); }
	;

track_set
	: track_head track_layers
		{ const double *t = blk_track_valuesS;
		  Yblk_track_data(blk_trackS, t[0], t[1], t[2], t[3], t[4], t[5]); }
	;

track_head
	: TRACKS length length length length DO count STEP length LAYER
		{ double *t = blk_track_valuesS;
		  t[0] = $2; t[1] = $3; t[2] = $4; t[3] = $5; t[4] = $7; t[5] = $9;
		  blk_trackS = Yblk_track_init(); }
	;

track_layers
	: count			{ Yblk_track_layer((int)$1); }
	| track_layers count	{ Yblk_track_layer((int)$2); }
	;

%%

static void blk_syntax_error(YLEX *lexer, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  BLK_yyerror(lexer, message);
}

/* Called by the reader after each parse: the number texts are needed no longer. */
void Yblk_parse_reset() { blk_number_namesS.clear(); blk_trackS = nullptr; }
