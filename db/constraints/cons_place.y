/* Constraints grammar: pad, floorplan, placement and grouping constraints. */

statement
	: pad_stmt
	| padgroup_stmt
	| outline_stmt
	| fix_stmt
	| group_stmt
	| softgroup_stmt
	| freeway_stmt
	| fpga_stmt
	| scan_stmt
	| swap_group_stmt
	| spare_stmt
	| eco_stmt
	| version_stmt
	| required_model_stmt
	;

/* A counted integer: an INTEGER as written, a FLOAT in internal units. */
place_count
	: INTEGER		{ $$.integer = $1.integer; $$.num = $1.integer; }
	| FLOAT			{ $$.integer = Yscale_to_int(Yscale_in($1.num)); $$.num = $$.integer; }
	;

/* ---- PAD name parts [ENDPAD]: the parts come in one of four orders ---- */

pad_stmt
	: pad_head pad_parts pad_close	{ cons_pad_end(); }
	| pad_head ENDPAD		{ cons_pad_endpad(); cons_pad_end(); }
	;

pad_head
	: PAD name			{ cons_pad_begin($2.text); }
	;

pad_close
	: /* empty */
	| ENDPAD			{ cons_pad_endpad(); }
	;

pad_parts
	: pad_place
	| pad_place pad_base
	| pad_base
	;

/* ORIENT only after RESTRICT or SIDESPACE, and required after EXACT
 * without RESTRICT; after RELATIVE RESTRICT there is no ORIENT. */
pad_place
	: pad_restrict
	| pad_restrict pad_sidespace
	| pad_sidespace
	| pad_restrict pad_orient
	| pad_restrict pad_sidespace pad_orient
	| pad_sidespace pad_orient
	| pad_exact pad_orient
	| pad_restrict pad_exact
	| pad_restrict pad_exact pad_orient
	| pad_restrict pad_relative
	| pad_restrict pad_relative pad_orient
	| pad_relative pad_restrict
	;

pad_restrict
	: RESTRICT SIDE name		{ cons_pad_restrict($3.text); }
	;

pad_sidespace
	: SIDESPACE FLOAT		{ cons_pad_sidespace($2.num, $2.num, 0); }
	| SIDESPACE FLOAT FLOAT		{ cons_pad_sidespace($2.num, $3.num, 1); }
	;

pad_exact
	: EXACT length length		{ cons_pad_exact(0, $2.num, $3.num, 0.0, 0.0); }
	| EXACT length length length length
		{ cons_pad_exact(1, $2.num, $3.num, $4.num, $5.num); }
	;

pad_relative
	: RELATIVE length		{ cons_pad_relative(1, $2.num, $2.num, nullptr); }
	| RELATIVE length length	{ cons_pad_relative(2, $2.num, $3.num, nullptr); }
	| RELATIVE length CELL_ORIGIN STRING
		{ cons_pad_relative(1, $2.num, $2.num, $4.text); }
	| RELATIVE length length CELL_ORIGIN STRING
		{ cons_pad_relative(2, $2.num, $3.num, $5.text); }
	;

pad_orient
	: ORIENT INTEGER		{ cons_pad_orient($2.integer); }
	;

pad_base
	: BASE_ORIENT INTEGER		{ cons_pad_base_orient($2.integer); }
	;

/* ---- PADGROUP name PERMUTE|NOPERMUTE member ... [RESTRICT] [SIDESPACE] ---- */

padgroup_stmt
	: padgroup_head padgroup_members padgroup_tail
		{ cons_padgroup_end(); }
	;

padgroup_head
	: PADGROUP name PERMUTE		{ cons_padgroup_begin($2.text, 1); }
	| PADGROUP name NOPERMUTE	{ cons_padgroup_begin($2.text, 0); }
	;

padgroup_members
	: padgroup_member
	| padgroup_members padgroup_member
	;

padgroup_member
	: name FIXED			{ cons_padgroup_member($1.text, 1); }
	| name NONFIXED			{ cons_padgroup_member($1.text, 0); }
	;

padgroup_tail
	: /* empty */
	| pad_sidespace
	| pad_restrict
	| pad_restrict pad_sidespace
	;

/* ---- chip outline and pad-placement settings ---- */

outline_stmt
	: CORE length length length length
		{ cons_outline(SAPAD_CORE, $2.num, $3.num, $4.num, $5.num); }
	| PADRING length length length length
		{ cons_outline(SAPAD_RING, $2.num, $3.num, $4.num, $5.num); }
	| DIEAREA length length length length
		{ cons_outline(SAPAD_DIE, $2.num, $3.num, $4.num, $5.num); }
	| ASPECT number			{ cons_aspect($2.num); }
	| PAD_ALIGN INSIDE		{ cons_pad_align(2); }
	| PAD_ALIGN OUTSIDE		{ cons_pad_align(0); }
	| PAD_ALIGN CENTER		{ cons_pad_align(1); }
	| PADSPACING kwoff name kwon	{ cons_padspacing($3.text); }
	| MINIMUM_PAD_SPACE length	{ cons_min_padspace($2.num); }
	;

/* ---- FIXED name [type] location ... [ORIENT int] [VALID_ORIENTS int ...]
 *      FIXED name VALID_ORIENTS int ... ---- */

fix_stmt
	: fix_head fix_type fix_locs fix_orient fix_valid_opt
		{ cons_fixed_end(); }
	| fix_head fix_orients_only fix_valid
		{ cons_fixed_end(); }
	;

fix_head
	: FIXED name			{ cons_fixed_begin($2.text); }
	;

fix_type
	: /* empty */			{ cons_fixed_type(1, nullptr); }
	| NONE				{ cons_fixed_type(0, "NONE"); }
	| INITIALLY			{ cons_fixed_type(2, "INITIALLY"); }
	| RIGIDLY			{ cons_fixed_type(4, "RIGIDLY"); }
	| NEIGHBORHOOD			{ cons_fixed_type(5, "NEIGHBORHOOD"); }
	| APPROXIMATELY			{ cons_fixed_type(6, "APPROXIMATELY"); }
	| FIXED_NOCHECK			{ cons_fixed_type(7, "NOCHECK"); }
	| FIXED_HARDCELL		{ cons_fixed_type(8, "HARDCELL"); }
	| RIGID_NEIGHBORHOOD		{ cons_fixed_type(9, "RIGID_NEIGHBORHOOD"); }
	;

fix_orients_only
	: /* empty */			{ cons_fixed_type(3, nullptr); }
	;

fix_locs
	: fix_loc
	| fix_locs fix_loc
	;

fix_loc
	: fix_point
	| fix_point CELL_ORIGIN STRING STRING
		{ cons_fixed_origin($3.text, $4.text); }
	;

fix_point
	: LEFT_PAREN fix_coord fix_coord RIGHT_PAREN
		{ cons_fixed_loc($2, $3); }
	;

fix_coord
	: length
		{ $$ = ConsValue{$1.num, CONS_COORD_PLAIN, nullptr}; }
	| length FROM name
		{ $$ = ConsValue{$1.num, CONS_COORD_FROM, $3.text}; }
	| BLOCK place_count
		{ $$ = ConsValue{$2.num, CONS_COORD_BLOCK, nullptr}; }
	;

fix_orient
	: /* empty */			{ cons_fixed_orient(-1, 0); }
	| ORIENT INTEGER		{ cons_fixed_orient($2.integer, 1); }
	;

fix_valid_opt
	: /* empty */
	| fix_valid
	;

fix_valid
	: fix_valid_head fix_valid_list	{ cons_fixed_valid_end(); }
	;

fix_valid_head
	: VALID_ORIENTS			{ cons_fixed_valid_begin(); }
	;

fix_valid_list
	: INTEGER			{ cons_fixed_valid($1.integer); }
	| fix_valid_list INTEGER	{ cons_fixed_valid($2.integer); }
	;

/* ---- GROUP name member ... ENDGROUP; SOFTGROUP name [..] member ... ---- */

group_stmt
	: group_head group_members ENDGROUP
		{ cons_group_end(1); }
	;

/* Only ENDGROUP is a keyword from the group name on; the head is reduced
 * without a look-ahead, so the context holds for the first member. */
group_head
	: GROUP kwoff name		{ cons_group_begin($3.text); }
	;

/* Members end at the next keyword. */
softgroup_stmt
	: softgroup_head group_members	{ cons_group_end(0); }
	;

softgroup_head
	: SOFTGROUP name softgroup_direction softgroup_strength
		{ cons_softgroup_begin($2.text, $3.integer, $4.num); }
	;

softgroup_direction
	: /* empty */			{ $$.integer = 3; }
	| GROUPX			{ $$.integer = 1; }
	| GROUPY			{ $$.integer = 2; }
	;

softgroup_strength
	: /* empty */			{ $$.num = 1.0; }
	| STRENGTH number		{ $$.num = $2.num; }
	;

group_members
	: group_member
	| group_members group_member
	;

group_member
	: name				{ cons_group_member($1.text); }
	;

/* ---- FPGA, scan chains, spare cells, ECO marks, versions ---- */

freeway_stmt
	: FREEWAY LEFT_PAREN place_count place_count RIGHT_PAREN
	  LEFT_PAREN place_count place_count RIGHT_PAREN
		{ cons_freeway($3.integer, $4.integer, $7.integer, $8.integer); }
	;

fpga_stmt
	: FPGA_PIN_EXTENSION name place_count place_count
		{ cons_fpga_extent($2.text, $3.integer, $4.integer); }
	;

/* A chain without objects is what the constraints writer gives for an
 * empty chain, so the objects may be left out. */
scan_stmt
	: scan_head scan_objects
	;

scan_head
	: SCANPATH name name name name	{ cons_scan_start($2.text, $3.text, $4.text, $5.text); }
	;

scan_objects
	: /* empty */
	| scan_objects LEFT_PAREN name name name name RIGHT_PAREN
		{ cons_scan_object($3.text, $4.text, $5.text, $6.text); }
	;

swap_group_stmt
	: SWAP_GROUP name
	;

spare_stmt
	: spare_head spare_options	{ cons_spare_end($1.text); }
	;

spare_head
	: SPARECELL kwoff name kwon	{ cons_spare_begin(); $$.text = $3.text; }
	;

spare_options
	: /* empty */
	| spare_options spare_option
	;

spare_option
	: FEED				{ ICreadcons_state()->spare_bits |= 0x4; }
	| SPACER			{ ICreadcons_state()->spare_bits |= 0x10; }
	| UNIFORMLY			{ ICreadcons_state()->spare_distance = 0.0; }
	| UNIFORMLY length		{ ICreadcons_state()->spare_distance = $2.num; }
	| TOLERANCE number		{ ICreadcons_state()->spare_tolerance = $2.num; }
	;

eco_stmt
	: ECO_ADDED_CELL name		{ cons_eco(1, $2.text); }
	| ECO_CHANGED_CELL name		{ cons_eco(2, $2.text); }
	| ECO_DELETED_CELL name		{ cons_eco(3, $2.text); }
	;

version_stmt
	: VERSION name name		{ cons_version($2.text, $3.text); }
	;

required_model_stmt
	: REQUIRED_MODEL kwoff name kwon	{ cons_required_model($3.text); }
	;
