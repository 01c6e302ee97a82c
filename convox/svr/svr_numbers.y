
/* ---------------------------------------------------------------- numbers
 * What the TDL, PDL and CDL grammars share: a number is converted to
 * internal units as it is read; a range stands for its start; a point list
 * collects the starts of its pairs.
 */

number	: INTEGER			{ $$ = svr_scale_number($1); }
	| '-' INTEGER			{ $$ = svr_scale_number(-$2); }
	;

point	: number '.' number		{ $$.x = $1; $$.y = $3; }
	;

range	: number			{ $$ = $1; }
	| number '-' range_end		{ $$ = $1; }
	| number '*' range_end		{ $$ = $1; }
	;

range_end
	: number
	| number '!' INTEGER
	| number '!' '!' INTEGER
	;

number_list
	: range
	| number_list ',' range
	;

point_list
	: points_start pairs
	;

points_start
	: /* empty */			{ svr_points_start(); }
	;

pairs	: range '.' range		{ svr_point_add($1, $3); }
	| pairs ',' range '.' range	{ svr_point_add($3, $5); }
	;
