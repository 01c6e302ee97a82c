/* The constraints file: statements in any order, none terminated; each ends
 * where the grammar allows no more of its parts.
 *
 * Names in positions that may spell a keyword are read in a keyword context:
 * the empty symbols kwoff and kwon (and the statement heads that set a
 * narrower context) are reduced without a look-ahead token, so a context
 * takes effect before the next word is read.
 *
 * Every statement is applied when its kind is applied and echoed when its
 * kind is echoed, independently; callbacks marked "always" in ycons.h are
 * called whatever the masks say.
 */
%{
#include <cstddef>
#include <cstring>
#include <vector>

#include "native.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ycons.h"
#include "ycons_equiv.h"
#include "ycons_grammar.h"
#include "ycons_net.h"
#include "ycons_place.h"
#include "ycons_route.h"
#include "ycons_rows.h"
#include "ylex.h"
#include "ymessage.h"

#define YYSTYPE ConsValue
#define YYSTYPE_IS_DECLARED 1

static void cons_syntax_error(YLEX *lexer, const char *message, int state, int token);
#define YYERROR_CALL(msg) cons_syntax_error(lexer, msg, yystate, yychar)

/* The NET header: NET CREATE makes its net whatever the masks say; the
 * echo and apply slots give the current net index. */
static void net_header(const char *name, int create, int group) {
  ConsReaderState *st = ICreadcons_state();
  st->net_name = name;
  st->net_create = create;
  st->net_group = group;
  st->net_header_pending = 1;
  int slot_group = group ? group : -1;
  if (create && net_hash_tableG) {
    st->net_index = Ystructure_add_signal(name);
    if (st->net_index && netarrayG) netarrayG[st->net_index]->by_constraint = 1;
  }
  if (cons_echo(CONS_NET)) {
    if (st->callbacks.net_echo) {
      st->net_index = st->callbacks.net_echo(st->user[CONS_SLOT_NET_ECHO], name, slot_group);
      st->output_state = st->net_index != 0;
    } else {
      st->output_state = 1;
    }
  }
  if (cons_applies(CONS_NET) && st->callbacks.net_apply)
    st->net_index = st->callbacks.net_apply(st->user[CONS_SLOT_NET_APPLY], name, slot_group);
  /* Options of other applied kinds act on this net, never on the last
   * net selected. */
  if (st->apply) SAtime_set_netname(name);
}
%}

%parse-param { YLEX *lexer }
%lex-param { YLEX *lexer }

%token STRING INTEGER FLOAT
%token INCLUDE LEFT_PAREN RIGHT_PAREN T_ASTERISK T_PLUS COMMA T_FLUSH COLON ABOVE_CENTER
%token ABOVE_ROW ALIGN_BOTTOM ALIGN_CENTER ALIGN_OFFSET ALIGN_SUPPLY ALIGN_TOP ALTCLASS
%token APPROXIMATELY ARRAY ARRIVAL_MIN ARRIVAL_TIME ASPECT BASE_ORIENT BELOW_CENTER BELOW_ROW
%token BITPLACEMENT BLOCK BUFFER BUFFER_RADIUS BY CAPACITY CAP_FACTOR CAP_MATCH CAP_UPPER_BOUND
%token CELL_ORIGIN CENTER CHANNEL CLASS CLF SIMPLE_CLOCK CLOCKGRID CLUSTER CLUSTERING
%token COMMON_POINT CONDUCTOR CORE CREATE CROSSTALK DATAPATH DIEAREA DISTRIBUTE_MODEL DIVIDER
%token DO DOUBLE_HEIGHT DO_NOT_DETAIL_ROUTE DO_NOT_GLOBAL_ROUTE IGNORE DO_NOT_TIME
%token ECO_ADDED_CELL ECO_CHANGED_CELL ECO_DELETED_CELL ENDATAPATH ENDCLUSTER ENDGROUP ENDPAD
%token ENDRESERVED ENDROWS EQUIV EXACT EXCEPT FALLTIME FALSE_EDGE FEED FIXED FIXEDSTAGES
%token FIXED_ROUTING FLEXIBLE FOLDROWS FPGA_PIN_EXTENSION FREEWAY FROM FULL_CLOCKGRID GLOBAL
%token GLOBAL_ROUTING GROUP GROUPX GROUPY HALF_HEIGHT FIXED_HARDCELL IGNORE_LENGTH INITIALLY
%token INSERTION INSIDE INTERROW INTRAROW KEEPOUT LAYER LENGTH_MATCH LEN_FIXED
%token MAINTAIN_FIRST_PEDESTAL MASK MATCH MAXCAP MAX_VOLTAGE_DROP MINIMIZE_SKEW
%token MINIMIZE_WIRELENGTH MINIMUM_PAD_SPACE MIRROR MONITOR NEIGHBORHOOD NET NETS NET_CAP_MATCH
%token NET_RES_MATCH FIXED_NOCHECK NONCRITICAL NONE NONFIXED NOPERMUTE NORIPUP ORIENT OUTSIDE
%token PAD PADGROUP PADRING PADSPACING PAD_ALIGN PARTITION_SUPPLIES PATH PATHCONSTRAINT
%token PATHPINPAIR PATTERN PEDESTAL PERMUTE PIN PINS PRIORITY PULSEWIDTH RADIUS_FACTOR RECT
%token RELATIVE REPEATER_DISTANCE REQUIRED_MAX REQUIRED_MODEL REQUIRED_TIME REROUTE
%token RESERVED_LAYERS RESTRICT RES_MATCH RES_UPPER_BOUND RIGIDLY RIGID_NEIGHBORHOOD RISETIME
%token ROUTE_IN_SAME_REGION ROUTING ROW ROWS SCANPATH SHIELD SIDE SIDESPACE SIGNALCLASS SITE
%token SITEDEF SKEW SLEW SLEWIN SLICE SOFTGROUP SPACER SPACING SPARECELL SPICE SPINE STAGE
%token STATE STEP STRENGTH SUPPLY SWAP_GROUP SYMMETRICAL TO TOLERANCE TRACKS TYPE UNIFORMLY USE
%token USING VALID_ORIENTS VERSION VERTICAL VIA WEIGHT WIDTH WIRE VERTBAR

%start file

%%

/* The row and site section stands before the statements; a read limited
 * to it ends after it without reaching the end-of-file slot. */
file	: row_section statements
		{ if (!ICreadcons_state()->rows_only) CONS_SLOT(end_of_file); }
	;

statements
	: /* empty */
	| statements statement
	;

statement
	: include_stmt
	| class_stmt
	| cluster_stmt
	| partition_stmt
	| reserved_stmt
	| pin_ignore_stmt
	| net_stmt
	;

/* ---- value forms ---- */

name	: STRING
	| INTEGER
	| FLOAT
	;

number	: INTEGER
	| FLOAT
	;

length	: number		{ $$.num = Yscale_in($1.num); }
	;

kwoff	: /* empty */		{ ICreadcons_keywords(0); }
	;

kwon	: /* empty */		{ ICreadcons_keywords(1); }
	;

/* ---- the frame ---- */

include_stmt
	: INCLUDE kwoff name kwon
		{ Ylex_adjust_nested_file(lexer, $3.text, lexer->filename); }
	;

/* ---- callback statements ---- */

class_stmt
	: class_head class_more
		{
		  if (cons_applies(CONS_CLASS)) CONS_SLOT(class_end);
		  ICreadcons_present(CONS_CLASS, 1);
		}
	;

class_head
	: CLASS kwoff name kwon INTEGER
		{
		  if (cons_applies(CONS_CLASS)) CONS_SLOT(class_number, $3.text, $5.integer);
		  if (FILE *out = cons_echo(CONS_CLASS)) fprintf(out, "%s %s %d\n", kw("CLASS"), $3.text, $5.integer);
		}
	;

class_more
	: /* empty */
	| class_more INTEGER
		{
		  if (cons_applies(CONS_CLASS)) CONS_SLOT(class_number, nullptr, $2.integer);
		  if (FILE *out = cons_echo(CONS_CLASS)) fprintf(out, "\t%d\n", $2.integer);
		}
	;

cluster_stmt
	: cluster_head cluster_members ENDCLUSTER
		{
		  ICreadcons_keywords(1);
		  CONS_SLOT(cluster_end);
		  if (FILE *out = cons_echo(CONS_GROUP)) fprintf(out, "%s\n", kw("ENDCLUSTER"));
		}
	;

cluster_head
	: CLUSTER cluster_context name cluster_mode
		{
		  static const char *const modes[] = {"NOPERMUTE", "PERMUTE", "SUPPLY"};
		  cons_only_keywords({"ENDCLUSTER"});
		  CONS_SLOT(cluster_begin, $3.text, $4.integer);
		  if (FILE *out = cons_echo(CONS_GROUP))
		    fprintf(out, "%s %s %s\n", kw("CLUSTER"), $3.text, modes[$4.integer]);
		}
	;

cluster_context
	: /* empty */		{ cons_only_keywords({"NOPERMUTE", "PERMUTE", "SUPPLY"}); }
	;

cluster_mode
	: NOPERMUTE		{ $$.integer = 0; }
	| PERMUTE		{ $$.integer = 1; }
	| SUPPLY		{ $$.integer = 2; }
	;

cluster_members
	: cluster_member
	| cluster_members cluster_member
	;

cluster_member
	: name
		{
		  CONS_SLOT(cluster_member, $1.text);
		  if (FILE *out = cons_echo(CONS_GROUP)) fprintf(out, "%s\n", $1.text);
		}
	;

partition_stmt
	: partition_head supply_nets INTRAROW kwon SPACING length
		{
		  CONS_SLOT(supply_kind, $6.num, 0);
		  if (FILE *out = cons_echo(CONS_NET)) {
		    fputs(" INTRAROW SPACING ", out);
		    Yscale_out_fp(out, $6.num, 8);
		  }
		}
	| partition_head supply_nets INTERROW kwon
		{
		  CONS_SLOT(supply_kind, -1.0, 1);
		  if (FILE *out = cons_echo(CONS_NET)) fputs(" INTERROW\n", out);
		}
	;

partition_head
	: PARTITION_SUPPLIES
		{
		  cons_only_keywords({"INTRAROW", "INTERROW"});
		  CONS_SLOT(partition_supplies);
		  if (FILE *out = cons_echo(CONS_NET)) fputs(kw("PARTITION_SUPPLIES"), out);
		}
	;

supply_nets
	: supply_net
	| supply_nets supply_net
	;

supply_net
	: name
		{
		  CONS_SLOT(supply_net, $1.text);
		  if (FILE *out = cons_echo(CONS_NET)) fprintf(out, " %s", $1.text);
		}
	;

reserved_stmt
	: reserved_head reserved_layers ENDRESERVED
		{ if (FILE *out = cons_echo(CONS_RESERVED_LAYERS)) fprintf(out, "%s\n", kw("ENDRESERVED")); }
	;

reserved_head
	: RESERVED_LAYERS
		{ if (FILE *out = cons_echo(CONS_RESERVED_LAYERS)) fputs(kw("RESERVED_LAYERS"), out); }
	;

reserved_layers
	: reserved_layer
	| reserved_layers reserved_layer
	;

reserved_layer
	: name
		{
		  CONS_SLOT(reserve_layer, $1.text);
		  if (FILE *out = cons_echo(CONS_RESERVED_LAYERS)) fprintf(out, " %s\n", $1.text);
		}
	;

pin_ignore_stmt
	: PIN kwoff name name kwon IGNORE
		{
		  if (cons_applies(CONS_NET)) CONS_SLOT(pin_ignore, $3.text, $4.text, nullptr);
		  if (FILE *out = cons_echo(CONS_NET)) fprintf(out, " PIN %s %s IGNORE\n", $3.text, $4.text);
		}
	;

/* ---- the NET statement: header and the options built so far ---- */

net_stmt
	: net_header net_options
	;

net_header
	: NET net_context name kwon net_group
		{ net_header($3.text, 0, $5.integer); }
	| NET net_context CREATE kwoff name kwon net_group
		{ net_header($5.text, 1, $7.integer); }
	;

/* Only CREATE is a keyword before the net's name. */
net_context
	: /* empty */		{ cons_only_keywords({"CREATE"}); }
	;

net_group
	: /* empty */		{ $$.integer = 0; }
	| GROUP INTEGER		{ $$.integer = $2.integer; }
	;

net_options
	: net_option
	| net_options net_option
	;

net_option
	: WEIGHT FLOAT
		{
		  ConsReaderState *st = ICreadcons_state();
		  CONS_SLOT(weight, st->net_index, $2.num, $2.num);
		  if (FILE *out = net_option_echo(CONS_NET)) fprintf(out, " %s %.3f\n", kw("WEIGHT"), $2.num);
		}
	| WEIGHT FLOAT FLOAT
		{
		  ConsReaderState *st = ICreadcons_state();
		  CONS_SLOT(weight, st->net_index, $2.num, $3.num);
		  if (FILE *out = net_option_echo(CONS_NET))
		    fprintf(out, " %s %.3f %.3f\n", kw("WEIGHT"), $2.num, $3.num);
		}
	| RADIUS_FACTOR FLOAT
		{
		  ConsReaderState *st = ICreadcons_state();
		  CONS_SLOT(radius_factor, st->net_index, $2.num);
		  if (FILE *out = net_option_echo(CONS_NET)) fprintf(out, " %s %.3f\n", kw("RADIUS_FACTOR"), $2.num);
		}
	;

