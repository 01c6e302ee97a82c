/* Constraints grammar: net and path constraints.  The actions are in
 * ycons_net.cpp; each applies and echoes its part by its own kind. */

statement
	: divider_stmt
	| path_stmt
	| pathcons_stmt
	| false_edge_stmt
	| crosstalk_stmt
	| net_match_stmt
	| length_match_stmt
	| zsa_stmt
	;

/* ---- NET options ---- */

net_option
	: IGNORE
		{ cons_net_word(CONS_IGNORE, "IGNORE", SAtime_ignore_net); }
	| GLOBAL		{ cons_net_global(nullptr, nullptr); }
	| GLOBAL name		{ cons_net_global($2.text, nullptr); }
	| GLOBAL name name	{ cons_net_global($2.text, $3.text); }
	| CAP_FACTOR number	{ cons_net_cap_factor($2.num); }
	| MINIMIZE_SKEW
		{ cons_net_word(CONS_IGNORE, "MINIMIZE_SKEW", [] { SAtime_min_skew(1); }); }
	| MINIMIZE_SKEW MONITOR
		{ cons_net_word(CONS_IGNORE, "MINIMIZE_SKEW MONITOR", [] { SAtime_min_skew(0); }); }
	| DO_NOT_GLOBAL_ROUTE
		{ cons_net_word(CONS_DONTGLOBALROUTE, "DO_NOT_GLOBAL_ROUTE", SAtime_ignore_route); }
	| DO_NOT_DETAIL_ROUTE
		{ cons_net_word(CONS_DONTGLOBALROUTE, "DO_NOT_DETAIL_ROUTE", SAtime_ignore_detail_route); }
	| DO_NOT_TIME
		{ cons_net_word(CONS_DONTGLOBALROUTE, "DO_NOT_TIME", SAtime_ignore_time); }
	| ROUTE_IN_SAME_REGION
		{ cons_net_word(CONS_DONTGLOBALROUTE, "ROUTE_IN_SAME_REGION", SAtime_same_region); }
	| REROUTE
		{ cons_net_word(CONS_REROUTE, "REROUTE", SAtime_reroute); }
	| PRIORITY INTEGER		{ cons_net_priority($2.integer, 0); }
	| PRIORITY INTEGER NORIPUP	{ cons_net_priority($2.integer, 1); }
	| WIDTH length wire_layer		{ cons_net_size(1, 1, $2.num, $2.num, $3); }
	| WIDTH length length wire_layer	{ cons_net_size(1, 2, $2.num, $3.num, $4); }
	| SPACING length wire_layer		{ cons_net_size(0, 1, $2.num, $2.num, $3); }
	| SPACING length length wire_layer	{ cons_net_size(0, 2, $2.num, $3.num, $4); }
	| MAX_VOLTAGE_DROP FLOAT
		{ cons_net_limit(CONS_MAX_VOLTAGE_DROP, "MAX_VOLTAGE_DROP", SAtime_set_max_voltage_drop, $2.num); }
	| CAP_UPPER_BOUND FLOAT
		{ cons_net_limit(CONS_ANALOG, "CAP_UPPER_BOUND", SAtime_set_cap_upper_bound, $2.num); }
	| RES_UPPER_BOUND FLOAT
		{ cons_net_limit(CONS_ANALOG, "RES_UPPER_BOUND", SAtime_set_res_upper_bound, $2.num); }
	| SIGNALCLASS INTEGER	{ cons_net_signal_class($2.integer); }
	| common_point common_pins common_caps common_ress
	| BUFFER buffer_start buffer_skew buffer_more	{ cons_buffer_end(); }
	| BUFFER buffer_start buffer_repeater buffer_parts	{ cons_buffer_end(); }
	| SHIELD INTEGER CONDUCTOR		{ cons_net_shield($2.integer, nullptr); }
	| SHIELD INTEGER CONDUCTOR USING name	{ cons_net_shield($2.integer, $5.text); }
	| SYMMETRICAL kwoff name kwon LEFT_PAREN length length RIGHT_PAREN LEFT_PAREN length length RIGHT_PAREN
		{ cons_net_symmetrical($3.text, $6.num, $7.num, $10.num, $11.num); }
	;

wire_layer
	: /* empty */		{ $$ = ConsValue{0.0, 0, nullptr}; }
	| LAYER INTEGER		{ $$ = ConsValue{1.0, $2.integer, nullptr}; }
	| LAYER STRING		{ $$ = ConsValue{1.0, 0, $2.text}; }
	;

common_point
	: COMMON_POINT		{ cons_net_common_point(); }
	;

common_pins
	: common_pin
	| common_pins common_pin
	;

common_pin
	: LEFT_PAREN name name RIGHT_PAREN	{ cons_net_common_pin($2.text, $3.text); }
	;

common_caps
	: /* empty */
	| cap_match cap_pins
	;

cap_match
	: CAP_MATCH		{ cons_net_common_match(1); }
	;

cap_pins
	: cap_pin
	| cap_pins cap_pin
	;

cap_pin
	: LEFT_PAREN name name RIGHT_PAREN	{ cons_net_common_match_pin(1, $2.text, $3.text); }
	;

common_ress
	: /* empty */
	| res_match res_pins
	;

res_match
	: RES_MATCH		{ cons_net_common_match(0); }
	;

res_pins
	: res_pin
	| res_pins res_pin
	;

res_pin
	: LEFT_PAREN name name RIGHT_PAREN	{ cons_net_common_match_pin(0, $2.text, $3.text); }
	;

/* ---- BUFFER ---- */

buffer_start
	: /* empty */		{ cons_buffer_start(); }
	;

buffer_skew
	: SKEW number		{ cons_buffer_real(CONS_BUFFER_SKEW, $2.num); }
	;

buffer_repeater
	: REPEATER_DISTANCE length	{ cons_buffer_repeater_distance($2.num); }
	;

buffer_more
	: /* empty */
	| buffer_more buffer_part
	;

buffer_parts
	: buffer_part
	| buffer_parts buffer_part
	;

buffer_part
	: INSERTION number	{ cons_buffer_real(CONS_BUFFER_INSERTION, $2.num); }
	| SLEW number		{ cons_buffer_real(CONS_BUFFER_SLEW, $2.num); }
	| TOLERANCE number	{ cons_buffer_real(CONS_BUFFER_TOLERANCE, $2.num); }
	| BUFFER_RADIUS number	{ cons_buffer_real(CONS_BUFFER_RADIUS, $2.num); }
	| FIXEDSTAGES INTEGER	{ cons_buffer_count(CONS_BUFFER_FIXEDSTAGES, $2.integer); }
	| ROW INTEGER		{ cons_buffer_count(CONS_BUFFER_ROW, $2.integer); }
	| STATE state_word name
		{
		  cons_buffer_state_word(1);
		  cons_buffer_text(CONS_BUFFER_STATE, $3.text);
		}
	| DISTRIBUTE_MODEL kwoff name kwon
		{ cons_buffer_text(CONS_BUFFER_DISTRIBUTE_MODEL, $3.text); }
	| CAP_MATCH		{ cons_buffer_alg(1, "CAP_MATCH"); }
	| MINIMIZE_WIRELENGTH	{ cons_buffer_alg(2, "MINIMIZE_WIRELENGTH"); }
	| CLOCKGRID		{ cons_buffer_alg(3, "CLOCKGRID"); }
	| FULL_CLOCKGRID	{ cons_buffer_alg(4, "FULL_CLOCKGRID"); }
	| SPINE			{ cons_buffer_alg(6, "SPINE"); }
	| CLUSTERING		{ cons_buffer_alg(7, "CLUSTERING"); }
	| CENTER		{ cons_buffer_center(); }
	| NONCRITICAL		{ cons_buffer_noncritical(); }
	| buffer_list buffer_names RIGHT_PAREN kwon	{ cons_buffer_list_end(); }
	;

/* The state is a name even when it looks like a number. */
state_word
	: /* empty */		{ cons_buffer_state_word(0); }
	;

buffer_list
	: USE LEFT_PAREN		{ cons_buffer_list(CONS_BUFFER_USE); }
	| USE PATTERN LEFT_PAREN	{ cons_buffer_list(CONS_BUFFER_USE_PATTERN); }
	| MATCH LEFT_PAREN		{ cons_buffer_list(CONS_BUFFER_MATCH); }
	| SPICE LEFT_PAREN		{ cons_buffer_list(CONS_BUFFER_SPICE); }
	;

buffer_names
	: buffer_name
	| buffer_names buffer_name
	;

buffer_name
	: name			{ cons_buffer_list_name($1.text); }
	;

/* ---- DIVIDER, PATH, PATHCONSTRAINT ---- */

/* Dividers such as "|" and ":" are keywords elsewhere. */
divider_stmt
	: DIVIDER kwoff name kwon	{ cons_divider($3.text); }
	;

path_stmt
	: path_head path_nets COLON length length path_monitor
		{ cons_path_end($4.num, $5.num, $6.integer); }
	;

path_head
	: PATH			{ cons_path_start(); }
	;

path_nets
	: path_net
	| path_nets path_net
	;

path_net
	: name			{ cons_path_net($1.text); }
	;

path_monitor
	: /* empty */		{ $$.integer = 1; }
	| MONITOR		{ $$.integer = 0; }
	| INTEGER		{ $$.integer = $1.integer; }
	;

pathcons_stmt
	: pathcons_head pathcons_pairs pathcons_times pathcons_monitor pathcons_limit
		{ cons_pathcons_end($4.integer, $5.integer); }
	;

pathcons_head
	: PATHCONSTRAINT		{ cons_pathcons_start(0); }
	| PATHCONSTRAINT PATHPINPAIR	{ cons_pathcons_start(1); }
	;

pathcons_pairs
	: pathcons_pair
	| pathcons_pairs pathcons_pair
	;

pathcons_pair
	: name name
		{ cons_pathcons_pair_words($1.text, $2.text); }
	| LEFT_PAREN name name name name RIGHT_PAREN
		{ cons_pathcons_pair($2.text, $3.text, $4.text, $5.text); }
	;

pathcons_times
	: pathcons_time
	| pathcons_time pathcons_time
	| pathcons_time pathcons_time pathcons_time pathcons_time
	;

/* A number is taken as read; a text may name one value per timing corner. */
pathcons_time
	: LEFT_PAREN STRING RIGHT_PAREN	{ cons_pathcons_time(Yreadpar_time($2.text)); }
	| LEFT_PAREN number RIGHT_PAREN	{ cons_pathcons_time($2.num); }
	;

pathcons_monitor
	: /* empty */		{ $$.integer = 0; }
	| MONITOR		{ $$.integer = 1; }
	;

pathcons_limit
	: /* empty */		{ $$.integer = 1; }
	| INTEGER		{ $$.integer = $1.integer; }
	;

/* ---- other net and timing statements ---- */

false_edge_stmt
	: FALSE_EDGE LEFT_PAREN name name name name RIGHT_PAREN
		{ cons_false_edge($3.text, $4.text, $5.text, $6.text); }
	;

crosstalk_stmt
	: CROSSTALK INTEGER INTEGER INTEGER INTEGER
		{ cons_crosstalk($2.integer, $3.integer, $4.integer, $5.integer); }
	| CROSSTALK SHIELD INTEGER INTEGER USING INTEGER
		{ cons_crosstalk_shield($3.integer, $4.integer, $6.integer); }
	;

net_match_stmt
	: NET_CAP_MATCH name	{ cons_net_match_start(1, $2.text); } net_cap_more
	| NET_RES_MATCH name	{ cons_net_match_start(0, $2.text); } net_res_more
	;

net_cap_more
	: /* empty */
	| net_cap_more name	{ cons_net_match_add(1, $2.text); }
	;

net_res_more
	: /* empty */
	| net_res_more name	{ cons_net_match_add(0, $2.text); }
	;

/* Only TOLERANCE and the parentheses of pins are keywords among the items. */
length_match_stmt
	: length_match_head length_items TOLERANCE kwon length
		{ cons_length_match_end($5.num); }
	;

length_match_head
	: LENGTH_MATCH
		{
		  cons_only_keywords({"TOLERANCE", "(", ")"});
		  cons_length_match_start();
		}
	;

length_items
	: length_item length_item
	| length_items length_item
	;

length_item
	: name			{ cons_length_match_net($1.text); }
	| LEFT_PAREN name name RIGHT_PAREN	{ cons_length_match_pin($2.text, $3.text); }
	;

zsa_stmt
	: REQUIRED_TIME name number
		{ cons_zsa_time(1, $2.text, nullptr, $3.num); }
	| REQUIRED_TIME LEFT_PAREN name name RIGHT_PAREN number
		{ cons_zsa_time(1, $3.text, $4.text, $6.num); }
	| ARRIVAL_TIME name number
		{ cons_zsa_time(0, $2.text, nullptr, $3.num); }
	| ARRIVAL_TIME LEFT_PAREN name name RIGHT_PAREN number
		{ cons_zsa_time(0, $3.text, $4.text, $6.num); }
	| ARRIVAL_MIN number	{ cons_zsa_limit(CONS_ZSA_ARRIVAL_MIN, $2.num); }
	| REQUIRED_MAX number	{ cons_zsa_limit(CONS_ZSA_REQUIRED_MAX, $2.num); }
	| SLEWIN number		{ cons_zsa_limit(CONS_ZSA_SLEWIN, $2.num); }
	;
