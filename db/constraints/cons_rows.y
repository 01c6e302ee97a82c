/* Constraints grammar: the row and site section, before the first
 * statement: a row part, a site part, or both in either order.
 *
 * With the read limited to the section, cons_rows_peek runs where the
 * section may end (in states that need no look-ahead) and turns the first
 * token after it into the end of the input.
 */

row_section
	: section_start
	| section_start row_part
	| section_start row_part site_part
	| section_start site_part
	| section_start site_part row_part
	;

section_start
	: /* empty */		{ cons_rows_peek(lexer, &yychar, 0); }
	;

/* ---- ROWS int row ... [mask ...] ENDROWS ---- */

row_part
	: rows_head row_entries row_masks ENDROWS
		{ cons_rows_end(); cons_rows_peek(lexer, &yychar, 0); }
	;

rows_head
	: ROWS INTEGER		{ cons_rows_head($2.integer); }
	;

row_entries
	: /* empty */
	| row_entries row_entry
	;

row_entry
	: row_corners row_options
		{ cons_row_end(); }
	;

row_corners
	: ROW length length length length
		{ cons_row($2.num, $3.num, $4.num, $5.num, 0); }
	| ROW length length length length VERTICAL
		{ cons_row($2.num, $3.num, $4.num, $5.num, 1); }
	| PEDESTAL length length length length
		{ cons_pedestal($2.num, $3.num, $4.num, $5.num); }
	;

row_options
	: /* empty */
	| row_options row_option
	;

row_option
	: MIRROR		{ if (cons_row_option("MIRROR")) Yblk_mirror(); }
	| HALF_HEIGHT		{ if (cons_row_option("HALF_HEIGHT")) Yblk_set_halfheight(); }
	| DOUBLE_HEIGHT		{ if (cons_row_option("DOUBLE_HEIGHT")) Yblk_set_doubleheight(); }
	| ALIGN_CENTER		{ if (cons_row_option("ALIGN_CENTER")) Yblk_align(YBLK_ALIGN_CENTER); }
	| ALIGN_BOTTOM		{ if (cons_row_option("ALIGN_BOTTOM")) Yblk_align(YBLK_ALIGN_BOTTOM); }
	| ALIGN_TOP		{ if (cons_row_option("ALIGN_TOP")) Yblk_align(YBLK_ALIGN_TOP); }
	| ALIGN_OFFSET		{ if (cons_row_option("ALIGN_OFFSET")) Yblk_align(YBLK_ALIGN_OFFSET); }
	| ALIGN_OFFSET length
		{
		  if (cons_row_option("ALIGN_OFFSET")) {
		    Yblk_align(YBLK_ALIGN_OFFSET);
		    Yblk_pedestal_offset($2.num);
		  }
		  if (FILE *out = cons_echo(CONS_BLOCK)) Yscale_out_fp(out, $2.num, YSCALE_BLANK_BEFORE);
		}
	| ALIGN_SUPPLY		{ if (cons_row_option("ALIGN_SUPPLY_PINS")) Yblk_align(YBLK_ALIGN_SUPPLY_PINS); }
	| ALIGN_SUPPLY name
		{
		  if (cons_row_option("ALIGN_SUPPLY_PINS")) {
		    Yblk_align(YBLK_ALIGN_SUPPLY_PINS);
		    Yblk_align_layer($2.text);
		  }
		  if (FILE *out = cons_echo(CONS_BLOCK)) fprintf(out, " %s", $2.text);
		}
	| EXCEPT length length
		{
		  if (cons_row_option("EXCEPT")) Yblk_except(nullptr, $2.num, $3.num);
		  if (FILE *out = cons_echo(CONS_BLOCK)) {
		    Yscale_out_fp(out, $2.num, YSCALE_BLANK_BEFORE | YSCALE_BLANK_AFTER);
		    Yscale_out_fp(out, $3.num, 0);
		  }
		}
	| LEN_FIXED		{ if (cons_row_option("LEN_FIXED")) Yblk_length_fixed(1); }
	| IGNORE_LENGTH		{ if (cons_row_option("IGNORE_LENGTH")) Yblk_ignore_length(1); }
	| CAPACITY number
		{
		  if (cons_row_option("CAPACITY")) {
		    Yblk_capacity($2.num * 0.5, 1);
		    Yblk_capacity($2.num * 0.5, 2);
		  }
		  if (FILE *out = cons_echo(CONS_BLOCK)) fprintf(out, " %.2f", $2.num);
		}
	| CAPACITY capacity_side number
		{
		  if (cons_row_option("CAPACITY")) Yblk_capacity($3.num, $2.integer);
		  if (FILE *out = cons_echo(CONS_BLOCK)) fprintf(out, " %s %.2f", $2.text, $3.num);
		}
	| SUPPLY supply_word name
		{
		  if (cons_row_option("SUPPLY")) Yblk_supply($3.text);
		  if (FILE *out = cons_echo(CONS_BLOCK)) fprintf(out, " %s", $3.text);
		}
	| MAINTAIN_FIRST_PEDESTAL
		{
		  if (cons_applies(CONS_BLOCK)) Yblk_pedestal_maintain(1);
		  if (FILE *out = cons_echo(CONS_BLOCK)) fprintf(out, "\n%s\n", kw("MAINTAIN_FIRST_PEDESTAL"));
		}
	| row_class
	;

/* The capacity's kind (Yblk_capacity type) and its keywords as written. */
capacity_side
	: BELOW_CENTER		{ $$.integer = 1; $$.text = "BELOW_CENTER"; }
	| ABOVE_CENTER		{ $$.integer = 2; $$.text = "ABOVE_CENTER"; }
	| CHANNEL BELOW_ROW	{ $$.integer = 3; $$.text = "CHANNEL BELOW_ROW"; }
	| CHANNEL ABOVE_ROW	{ $$.integer = 4; $$.text = "CHANNEL ABOVE_ROW"; }
	;

/* The word after SUPPLY is a name whatever it spells. */
supply_word
	: /* empty */		{ Ylex_genstring(lexer, 1); }
	;

/* ALTCLASS only after CLASS or another ALTCLASS. */
row_class
	: CLASS INTEGER
		{
		  if (cons_applies(CONS_BLOCK)) Yblk_class($2.integer);
		  if (FILE *out = cons_echo(CONS_BLOCK)) fprintf(out, " %s %d", kw("CLASS"), $2.integer);
		}
	| row_class ALTCLASS INTEGER
		{
		  if (cons_applies(CONS_BLOCK)) Yblk_altclass($3.integer);
		  if (FILE *out = cons_echo(CONS_BLOCK)) fprintf(out, " %s %d", kw("ALTCLASS"), $3.integer);
		}
	;

row_masks
	: /* empty */
	| row_masks row_mask
	;

row_mask
	: MASK length length length length CLASS INTEGER
		{ cons_row_mask($2.num, $3.num, $4.num, $5.num, $7.integer); }
	;

/* ---- site definitions, site rows and track sets, in any order ---- */

site_part
	: site_item
	| site_part site_item
	;

site_item
	: site_definition
	| site_row
	| track_set
	;

site_definition
	: sitedef_head sitedef_size
		{ cons_sitedef_orient(-1, 0); cons_sitedef_end(); }
	| sitedef_head sitedef_size sitedef_orients
		{ cons_sitedef_end(); }
	;

/* The word after SITEDEF is a name whatever it spells; keywords are off
 * for the type. */
sitedef_head
	: SITEDEF sitedef_word name TYPE kwoff name kwon
		{ cons_sitedef($3.text, $6.text); }
	;

sitedef_word
	: /* empty */		{ Ylex_genstring(lexer, 1); }
	;

sitedef_size
	: LEFT_PAREN length length RIGHT_PAREN
		{ cons_sitedef_size($2.num, $3.num); cons_rows_peek(lexer, &yychar, ORIENT); }
	;

sitedef_orients
	: ORIENT INTEGER
		{ cons_sitedef_orient($2.integer, 1); cons_rows_peek(lexer, &yychar, INTEGER); }
	| sitedef_orients INTEGER
		{ cons_sitedef_orient($2.integer, 0); cons_rows_peek(lexer, &yychar, INTEGER); }
	;

site_row
	: SITE STRING length length ORIENT INTEGER DO INTEGER BY INTEGER STEP length length
		{
		  cons_site($2.text, $3.num, $4.num, $6.integer, $8.integer, $10.integer, $12.num, $13.num);
		  cons_rows_peek(lexer, &yychar, 0);
		}
	;

track_set
	: tracks_head track_layers
		{ cons_tracks_end(); }
	;

tracks_head
	: TRACKS length length length length DO INTEGER STEP length LAYER
		{ cons_tracks($2.num, $3.num, $4.num, $5.num, $7.integer, $9.num); }
	;

track_layers
	: INTEGER
		{ cons_track_layer($1.integer, 1); cons_rows_peek(lexer, &yychar, INTEGER); }
	| track_layers INTEGER
		{ cons_track_layer($2.integer, 0); cons_rows_peek(lexer, &yychar, INTEGER); }
	;
