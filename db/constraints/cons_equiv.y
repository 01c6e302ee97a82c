/* Constraints grammar: equivalent nets and pins, and datapaths. */

statement
	: equiv_nets_stmt
	| equiv_pins_stmt
	| datapath_stmt
	;

/* ---- EQUIV NETS name MAXCAP real net ...: the list ends at the next keyword ---- */

equiv_nets_stmt
	: equiv_nets_head equiv_nets
	;

equiv_nets_head
	: EQUIV NETS name MAXCAP number
		{
		  if (cons_applies(CONS_EQUIV_NET)) {
		    FHequiv_start($3.text, 0);
		    FHequiv_maxcap($5.num);
		  }
		  if (FILE *out = cons_echo(CONS_EQUIV_NET)) {
		    fprintf(out, "%s ", kw("EQUIV"));
		    fprintf(out, "%s %s", kw("NETS"), $3.text);
		    fprintf(out, " %s %4.3e\n", kw("MAXCAP"), $5.num);
		    ICreadcons_wrap_break(out, "");
		  }
		}
	;

equiv_nets
	: equiv_net
	| equiv_nets equiv_net
	;

equiv_net
	: name
		{
		  if (cons_applies(CONS_EQUIV_NET)) FHequiv_add_net($1.text);
		  if (FILE *out = cons_echo(CONS_EQUIV_NET)) ICreadcons_wrap(out, "\t%s ", $1.text);
		}
	;

/* ---- EQUIV PINS name group group ...: a group is ( pin ... ) ---- */

equiv_pins_stmt
	: equiv_pins_head equiv_pin_group equiv_pin_groups
	;

equiv_pins_head
	: EQUIV PINS name
		{
		  if (cons_applies(CONS_EQUIV_NET)) FHequiv_start($3.text, 1);
		  if (FILE *out = cons_echo(CONS_EQUIV_NET)) {
		    fprintf(out, "%s ", kw("EQUIV"));
		    fprintf(out, "%s %s", kw("PINS"), $3.text);
		  }
		}
	;

equiv_pin_groups
	: equiv_pin_group
	| equiv_pin_groups equiv_pin_group
	;

equiv_pin_group
	: equiv_group_open equiv_pins RIGHT_PAREN
		{ if (FILE *out = cons_echo(CONS_EQUIV_NET)) ICreadcons_wrap_break(out, ")\n"); }
	;

equiv_group_open
	: LEFT_PAREN
		{
		  if (cons_applies(CONS_EQUIV_NET)) FHequiv_new_group();
		  if (FILE *out = cons_echo(CONS_EQUIV_NET)) {
		    ICreadcons_wrap_break(out, "\n");
		    ICreadcons_wrap(out, "\t(");
		  }
		}
	;

equiv_pins
	: equiv_pin
	| equiv_pins equiv_pin
	;

equiv_pin
	: LEFT_PAREN name name RIGHT_PAREN
		{
		  if (cons_applies(CONS_EQUIV_NET)) FHequiv_addto_group($2.text, $3.text);
		  if (FILE *out = cons_echo(CONS_EQUIV_NET)) ICreadcons_wrap(out, "\t(%s %s)", $2.text, $3.text);
		}
	| name
		{
		  if (cons_applies(CONS_EQUIV_NET)) FHequiv_addto_group($1.text, nullptr);
		  if (FILE *out = cons_echo(CONS_EQUIV_NET)) ICreadcons_wrap(out, " %s ", $1.text);
		}
	;

/* ---- DATAPATH name stage ... | slice ... [option ...] ENDATAPATH ---- */

datapath_stmt
	: datapath_head datapath_stages datapath_options ENDATAPATH
		{ cons_datapath_end(); }
	| datapath_head datapath_slices datapath_options ENDATAPATH
		{ cons_datapath_end(); }
	;

datapath_head
	: DATAPATH name
		{
		  if (cons_applies(CONS_DATAPATH)) FHdatapath_init($2.text);
		  if (FILE *out = cons_echo(CONS_DATAPATH)) fprintf(out, "%s %s\n", kw("DATAPATH"), $2.text);
		}
	;

datapath_stages
	: datapath_stage
	| datapath_stages datapath_stage
	;

datapath_stage
	: stage_head stage_components
		{
		  if (cons_applies(CONS_DATAPATH)) FHdatapath_stage_end();
		  if (FILE *out = cons_echo(CONS_DATAPATH)) ICreadcons_wrap_break(out, "\n");
		}
	;

stage_head
	: STAGE name
		{
		  if (cons_applies(CONS_DATAPATH)) FHdatapath_start_stage($2.text);
		  if (FILE *out = cons_echo(CONS_DATAPATH)) {
		    fprintf(out, "%s %s\n", kw("STAGE"), $2.text);
		    ICreadcons_wrap_break(out, "");
		  }
		}
	;

/* Components are separated by commas; an empty one is an empty bit. */
stage_components
	: stage_component
	| stage_components stage_comma stage_component
	;

stage_comma
	: COMMA
		{ if (FILE *out = cons_echo(CONS_DATAPATH)) ICreadcons_wrap_break(out, ",\n"); }
	;

stage_component
	: /* empty */
		{ if (cons_applies(CONS_DATAPATH)) FHdatapath_stage_inst(nullptr, 1); }
	| stage_insts
	;

stage_insts
	: name
		{ cons_datapath_inst($1.text, 1); }
	| stage_insts name
		{ cons_datapath_inst($2.text, 0); }
	;

datapath_slices
	: datapath_slice
	| datapath_slices datapath_slice
	;

datapath_slice
	: slice_head slice_components
	;

slice_head
	: SLICE name
		{
		  if (cons_applies(CONS_DATAPATH)) FHdatapath_start_slice($2.text);
		  if (FILE *out = cons_echo(CONS_DATAPATH)) {
		    fprintf(out, "%s %s\n", kw("SLICE"), $2.text);
		    ICreadcons_wrap_break(out, "");
		  }
		}
	;

slice_components
	: slice_component
	| slice_components slice_bar slice_component
	;

slice_bar
	: VERTBAR
		{
		  if (cons_applies(CONS_DATAPATH)) FHdatapath_slice_end();
		  if (FILE *out = cons_echo(CONS_DATAPATH)) ICreadcons_wrap_break(out, " |\n");
		}
	;

slice_component
	: /* empty */
	| slice_insts
	;

slice_insts
	: slice_inst
	| slice_insts slice_inst
	;

slice_inst
	: name
		{
		  if (cons_applies(CONS_DATAPATH)) FHdatapath_slice_inst($1.text);
		  if (FILE *out = cons_echo(CONS_DATAPATH)) ICreadcons_wrap(out, "\t%s ", $1.text);
		}
	;

datapath_options
	: /* empty */
	| datapath_options datapath_option
	;

datapath_option
	: FOLDROWS INTEGER
		{
		  if (cons_applies(CONS_DATAPATH)) FHdatapath_foldrows($2.integer);
		  if (FILE *out = cons_echo(CONS_DATAPATH)) fprintf(out, "%s %d\n", kw("FOLDROWS"), $2.integer);
		}
	| bitplacement_head bitplacement_rows
	| MONITOR
		{
		  if (cons_applies(CONS_DATAPATH)) FHdatapath_monitor();
		  if (FILE *out = cons_echo(CONS_DATAPATH)) fprintf(out, "%s\n", kw("MONITOR"));
		}
	| FIXEDSTAGES
		{
		  if (cons_applies(CONS_DATAPATH)) FHdatapath_fixed_stages();
		  if (FILE *out = cons_echo(CONS_DATAPATH)) fprintf(out, "%s\n", kw("FIXEDSTAGES"));
		}
	;

bitplacement_head
	: BITPLACEMENT
		{ if (FILE *out = cons_echo(CONS_DATAPATH)) fprintf(out, "%s\n", kw("BITPLACEMENT")); }
	;

bitplacement_rows
	: INTEGER
		{ cons_datapath_row($1.integer, 1); }
	| bitplacement_rows INTEGER
		{ cons_datapath_row($2.integer, 0); }
	;
