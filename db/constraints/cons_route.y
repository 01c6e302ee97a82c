/* Constraints grammar: routing constraints: prerouting and global routes. */

/* ---- prerouting: NET ... ROUTING or FIXED_ROUTING object ... ---- */

net_option
	: route_begin route_objects
	| groute_begin groute_objects
		{ cons_groute_end(); }
	;

route_begin
	: ROUTING		{ cons_route_begin(0); }
	| FIXED_ROUTING		{ cons_route_begin(1); }
	;

route_objects
	: route_object
	| route_objects route_object
	;

route_object
	: route_rect_head route_point
		{ cons_route_rect_end(); }
	| route_wire_head route_wire_points
		{ cons_route_wire_end(); }
	| route_via_head
		{ cons_route_via($1.text, CONS_VIA_PLAIN, 0, 0, 0); }
	| route_via_head ORIENT INTEGER
		{ cons_route_via($1.text, CONS_VIA_ORIENT, $3.integer, 0, 0); }
	| route_via_head ARRAY INTEGER INTEGER
		{ cons_route_via($1.text, CONS_VIA_ARRAY, 0, $3.integer, $4.integer); }
	| route_via_head ARRAY INTEGER INTEGER ORIENT INTEGER
		{ cons_route_via($1.text, CONS_VIA_ARRAY | CONS_VIA_ORIENT, $6.integer, $3.integer, $4.integer); }
	;

/* A point; "*" repeats the coordinate of the last point read. */
route_point
	: LEFT_PAREN length length RIGHT_PAREN
		{ cons_route_point($2.num, $3.num); }
	| LEFT_PAREN T_ASTERISK length RIGHT_PAREN
		{ cons_route_point(ICreadcons_state()->last_x, $3.num); }
	| LEFT_PAREN length T_ASTERISK RIGHT_PAREN
		{ cons_route_point($2.num, ICreadcons_state()->last_y); }
	;

route_attributes
	: /* empty */		{ $$.integer = 0; }
	| route_attributes FEED		{ $$.integer = $1.integer | YROUTING_FEED; }
	| route_attributes KEEPOUT	{ $$.integer = $1.integer | YROUTING_KEEPOUT; }
	| route_attributes FLEXIBLE	{ $$.integer = $1.integer | YROUTING_FLEXIBLE; }
	;

route_rect_head
	: RECT route_attributes route_point
		{ cons_route_rect_begin(nullptr, $2.integer); }
	| RECT name route_attributes route_point
		{ cons_route_rect_begin($2.text, $3.integer); }
	;

route_wire_head
	: route_wire_word name route_end_style route_attributes route_width
		{ cons_route_wire_begin($2.text, $5.num, $3.integer, $4.integer); }
	;

route_wire_word
	: WIRE
	| CLF
	;

route_end_style
	: /* empty */		{ $$.integer = YROUTING_WIRE_EXT; }
	| T_PLUS		{ $$.integer = YROUTING_WIRE_EXT; }
	| T_FLUSH		{ $$.integer = YROUTING_WIRE; }
	;

route_width
	: /* empty */		{ $$.num = -1.0; }
	| WIDTH length		{ $$.num = $2.num; }
	;

route_wire_points
	: route_wire_point
	| route_wire_points route_wire_point
	;

route_wire_point
	: route_point		{ cons_route_wire_point(); }
	/* A point with its own extension. */
	| LEFT_PAREN length length length RIGHT_PAREN
		{ cons_route_point($2.num, $3.num); cons_route_wire_point($4.num); }
	| LEFT_PAREN T_ASTERISK length length RIGHT_PAREN
		{ cons_route_point(ICreadcons_state()->last_x, $3.num); cons_route_wire_point($4.num); }
	| LEFT_PAREN length T_ASTERISK length RIGHT_PAREN
		{ cons_route_point($2.num, ICreadcons_state()->last_y); cons_route_wire_point($4.num); }
	;

route_via_head
	: VIA name route_point	{ $$.text = $2.text; }
	;

/* ---- global routes: NET ... GLOBAL_ROUTING name object ... ---- */

groute_begin
	: GLOBAL_ROUTING name	{ cons_groute_begin($2.text); }
	;

groute_objects
	: groute_object
	| groute_objects groute_object
	;

groute_object
	: groute_group groute_pins groute_position groute_layer groute_row groute_side
		{ cons_groute_object_end(); }
	;

groute_group
	: INTEGER		{ cons_groute_group($1.integer); }
	;

groute_pins
	: LEFT_PAREN name name RIGHT_PAREN
		{ cons_groute_pins($2.text, $3.text, nullptr); }
	| LEFT_PAREN name name name RIGHT_PAREN
		{ cons_groute_pins($2.text, $3.text, $4.text); }
	;

groute_position
	: /* empty */
	| LEFT_PAREN length length RIGHT_PAREN
		{ cons_groute_point($2.num, $3.num); }
	| LEFT_PAREN length length length length RIGHT_PAREN
		{ cons_groute_area($2.num, $3.num, $4.num, $5.num); }
	;

groute_layer
	: /* empty */
	| LAYER name		{ cons_groute_layer($2.text); }
	;

groute_row
	: /* empty */
	| ROW route_count	{ cons_groute_row($2.integer); }
	;

groute_side
	: /* empty */
	| SIDE name		{ cons_groute_side($2.text); }
	;

/* A counted integer: a FLOAT is a length, truncated. */
route_count
	: INTEGER		{ $$.integer = $1.integer; }
	| FLOAT			{ $$.integer = Yscale_to_int(Yscale_in($1.num)); }
	;
