/* LEF: the technology (units, grid, layers, vias, via rules, same-net
 * spacings), sites and macros with their pins, ports, obstructions and
 * timing.  The actions call the reader's action functions, gated by the
 * section bits of bmodeG; statements of no effect are parsed and dropped.
 * Before the words that introduce a name the actions put the lexer into
 * name mode, so that a name spelling a keyword stays a name: those actions
 * stand right after the keyword, where the parser has not read ahead yet.
 * A statement that begins with a word that is no keyword (the later
 * dialects' ENCLOSURE, SPACINGTABLE, ...) is read up to its ';' and has no
 * effect, as are PROPERTY statements; only a layer's SPACINGTABLE gives its
 * minimum spacing and its width ranges.
 * The statements the stores have no field for (a layer's antenna rules and
 * later-dialect statements, a pin's antenna areas, VIARULE blocks, ...) are
 * kept as their text for the LEF writer: the lexer copies the tokens of the
 * statement being read, and the statement's action files the copy.
 */
%{
#include <cstring>
#include <string>

#include "native.h"
#include "physical.h"
#include "ygeometry.h"

static void lef_syntax_error(LefDefLexer *lexer, const char *message, int state, int token);
#define YYERROR_CALL(msg) lef_syntax_error(lexer, msg, yystate, yychar)
int LEF_yylex(LefDefLexer *lexer);

static constexpr int kMany = 1000000000;  /* the rest of the statement */
static void names(LefDefLexer *lexer, int count) { lexer->name_count = count; }

static bool tech() { return bmodeG & BMODE_TECHNOLOGY; }
static bool sites() { return bmodeG & BMODE_SITES; }
static bool macros() { return bmodeG & BMODE_MACROS; }

/* A statement's text as read: its tokens joined by blanks, from the word
 * that starts it up to its ';' (a statement), or up to the name after its
 * END (a block, one statement a line). */
struct LefCopy {
  bool on = false;
  bool block = false;
  bool after_end = false;  /* a block: the END was copied, its name comes */
  std::string text;
};
static LefCopy statementS, blockS;
/* The statement just read. */
static const char *kept() { return statementS.text.c_str(); }
/* A statement that begins with a word that is no keyword is copied from that word on. */
static void lef_copy_start(const char *word);

struct LefPoint { double x, y; };
/* A point as written, x and y exchanged in swap mode. */
static LefPoint lef_point(double x, double y) {
  if (bmodeG & BMODE_SWAP) return {y, x};
  return {x, y};
}
%}

%parse-param { LefDefLexer *lexer }
%lex-param { LefDefLexer *lexer }

%union {
  double num;
  char *text;
  const char *word;
  int ival;
  struct { double x, y; } pt;
  struct { double x, y; int orient; } place;
}

%token <num> NUMBER
%token <text> STRING QSTRING
%token ABUT ABUTMENT ACTIVE ANALOG ANTENNAAREAFACTOR ANTENNAAREARATIO ANTENNACELL
%token ANTENNACUMAREARATIO ANTENNACUMDIFFAREARATIO ANTENNACUMDIFFSIDEAREARATIO
%token ANTENNACUMSIDEAREARATIO ANTENNADIFFAREA ANTENNADIFFAREARATIO ANTENNADIFFSIDEAREARATIO
%token ANTENNAGATEAREA ANTENNAINOUTDIFFAREA ANTENNAINPUTGATEAREA ANTENNALENGTHFACTOR
%token ANTENNAMAXAREACAR ANTENNAMAXCUTCAR ANTENNAMAXSIDEAREACAR ANTENNAMETALAREA ANTENNAMETALLENGTH
%token ANTENNAMODEL ANTENNAOUTPUTDIFFAREA ANTENNAPARTIALCUTAREA ANTENNAPARTIALMETALAREA
%token ANTENNAPARTIALMETALSIDEAREA ANTENNASIDEAREAFACTOR ANTENNASIDEAREARATIO ANTENNASIZE AREA ARRAY
%token BEGINEXT BLOCK BOTTOMLEFT BOTTOMRIGHT BUSBITCHARS BY CANNOTOCCUPY CANPLACE CAPACITANCE
%token CAPMULTIPLIER CLASS CLOCK COLUMNMAJOR COMPONENTPIN COMPONENTS CORE CORNER COVER CPERSQDIST
%token CURRENT CURRENTDEN CURRENTSOURCE CUT DATABASE DEFAULT DEFAULTCAP DELAY DESIGNRULEWIDTH
%token DIELECTRIC DIFFUSEONLY DIRECTION DIVIDERCHAR DO E EDGECAPACITANCE EEQ END ENDCAP FALL FALLCS
%token FALLRS FALLSATCUR FALLTHRESH FE FEEDTHRU FIXED FLOORPLAN FN FOREIGN FROMPIN FS FW GCELLGRID
%token GENERATE GENERATOR GROUND HEIGHT HISTORY HOLD HORIZONTAL INOUT INOUTPINANTENNASIZE INPUT
%token INPUTPINANTENNASIZE INTRINSIC INVERT IRDROP ITERATE IV_TABLES LAYER LEAKAGE LENGTHTHRESHOLD
%token LEQ LIBRARY MACRO MANUFACTURINGGRID MASTERSLICE MATCH MAXDELAY METALOVERHANG MICRONS
%token MILLIAMPS MILLIWATTS MINENCLOSEDAREA MINFEATURE MINIMUMCUT MINPINS MUSTJOIN N NAMEMAPSTRING
%token NAMESCASESENSITIVE NANOSECONDS NETS NONDEFAULTRULE NONINVERT NONUNATE OBS OFF OFFSET OHMS ON
%token ORIENTATION ORIGIN OUTPUT OUTPUTPINANTENNASIZE OVERHANG OVERLAP OVERLAPS OXIDE1 OXIDE2 OXIDE3
%token OXIDE4 PAD PATH PATTERN PICOFARADS PIN PITCH PLACED POLYGON PORT POST POWER PRE PROPERTY
%token PROPERTYDEFINITIONS PULLDOWNRES PWL R90 RANGE RECT RESISTANCE RESISTIVE RING RISE RISECS
%token RISERS RISESATCUR RISETHRESH ROUTING ROWMAJOR RPERSQ S SAMENET SCANUSE SETUP SHAPE SHRINKAGE
%token SIGNAL SITE SIZE SOURCE SPACER SPACING SPECIALNETS STABLE STACK START STEP STOP STRUCTURE
%token SYMMETRY TABLE TABLEAXIS TABLEDIMENSION TABLEENTRIES THICKNESS TIEHIGH TIELOW TIEOFFR TIME
%token TIMING TO TOPIN TOPLEFT TOPOFSTACKONLY TOPRIGHT TRACKS TRANSITIONTIME TRISTATE TYPE UNATENESS
%token UNITS USE USELENGTHTHRESHOLD USEMINSPACING USER VARIABLE VERSION VERTICAL VHI VIA VIARULE
%token VIRTUAL VLO VOLTAGE VOLTS W WIDTH WIRECAP WIREEXTENSION X Y

%type <num> length area range_high
%type <text> second_layer site_ref
%type <word> layer_kind pin_use_kind pin_scan_kind
%type <ival> symmetries macro_class core_kind orient stack_opt
%type <pt> point
%type <place> foreign_place

%start lef_file

%%

lef_file
	: statements			{ lef_end(); }
	| statements END LIBRARY	{ lef_end(); }
	;

statements
	: /* empty */
	| statements statement
	| statements error ';'
	;

statement
	: NAMESCASESENSITIVE ON ';'
	| NAMESCASESENSITIVE OFF ';'
	| VERSION STRING ';'
	| VERSION NUMBER ';'
	| BUSBITCHARS QSTRING ';'
	| DIVIDERCHAR QSTRING ';'
	| INPUTPINANTENNASIZE NUMBER ';'
	| OUTPUTPINANTENNASIZE NUMBER ';'
	| INOUTPINANTENNASIZE NUMBER ';'
	| UNITS units END UNITS
	| MANUFACTURINGGRID NUMBER ';'	{ lef_min_feature($2, $2); if (tech()) lef_technology_text(kept()); }
	| MINFEATURE NUMBER NUMBER ';'	{ lef_min_feature($2, $3); }
	| layer
	| via
	| viarule
	| SPACING samenets END SPACING
	| DIELECTRIC NUMBER ';'
	| IRDROP irdrop_tables END IRDROP
	| site
	| macro
	| array
	| PROPERTYDEFINITIONS property_definitions END PROPERTYDEFINITIONS
	| nondefault_rule
	| USEMINSPACING OBS on_off ';'
	| USEMINSPACING PIN on_off ';'
	| BEGINEXT
	| HISTORY ';'
	| ignored			{ if (tech()) lef_technology_text(kept()); }
	;

on_off	: ON | OFF ;

/* A statement of a later dialect, or a property: no effect. */
ignored
	: STRING { names(lexer, kMany); lef_copy_start($1); } words ';'
	;

property
	: PROPERTY { names(lexer, kMany); } words ';'
	;

words
	: /* empty */
	| words STRING
	| words NUMBER
	| words QSTRING
	| words '('
	| words ')'
	;

length	: NUMBER			{ $$ = lef_scale_data($1); } ;
area	: NUMBER			{ $$ = lef_scale_area_data($1); } ;

point
	: length length			{ LefPoint p = lef_point($1, $2); $$.x = p.x; $$.y = p.y; }
	| '(' length length ')'		{ LefPoint p = lef_point($2, $3); $$.x = p.x; $$.y = p.y; }
	;

orient
	: N	{ $$ = 0; }
	| FS	{ $$ = 1; }
	| FN	{ $$ = 2; }
	| S	{ $$ = 3; }
	| FE	{ $$ = 4; }
	| FW	{ $$ = 5; }
	| W	{ $$ = 6; }
	| E	{ $$ = 7; }
	;

symmetries
	: /* empty */			{ $$ = 0; }
	| symmetries X			{ $$ = $1 | 1; }
	| symmetries Y			{ $$ = $1 | 2; }
	| symmetries R90		{ $$ = $1 | 4; }
	;

do_step
	: DO NUMBER BY NUMBER STEP length length
	;

/* ---------------------------------------------------------------- units */

units
	: /* empty */
	| units unit
	| units error ';'
	;

unit
	: TIME NANOSECONDS NUMBER ';'		{ Add_Delay_To_Scale($3); }
	| CAPACITANCE PICOFARADS NUMBER ';'	{ if (tech()) lef_add_cap_scale($3); }
	| RESISTANCE OHMS NUMBER ';'		{ if (tech()) lef_add_res_scale($3); }
	| POWER MILLIWATTS NUMBER ';'
	| CURRENT MILLIAMPS NUMBER ';'
	| VOLTAGE VOLTS NUMBER ';'
	| DATABASE MICRONS NUMBER ';'		{ lef_scale_distance($3); }
	| ignored
	;

/* ---------------------------------------------------------------- layers */

layer
	: LAYER { names(lexer, 1); } STRING { if (tech()) start_layer($3); }
	  layer_options END { names(lexer, 1); } STRING { if (tech()) end_layer($8); }
	;

layer_options
	: /* empty */
	| layer_options layer_option
	| layer_options error ';'
	;

layer_option
	: TYPE layer_kind ';'			{ if (tech()) layer_type($2); }
	| TYPE STRING ';'			{ if (tech()) lef_layer_type_word($2); }
	| PITCH length ';'			{ if (tech()) lef_layer_pitch($2); }
	| WIDTH length ';'			{ if (tech()) lef_layer_width($2); }
	| OFFSET length ';'			{ if (tech()) lef_layer_offset($2); }
	| OFFSET length length ';'		{ if (tech()) lef_layer_offset($2); }
	| PITCH length length ';'		{ if (tech()) lef_layer_pitch($2); }
	| RESISTANCE NUMBER ';'
	| THICKNESS length ';'			{ if (tech()) lef_layer_thickness($2); }
	| WIREEXTENSION length ';'		{ if (tech()) lef_wire_extension($2); }
	| AREA area ';'				{ if (tech()) lef_layer_min_area($2); }
	| SPACING length second_layer ';'
		{ if (tech()) lef_layer_spacing($2, -1, -1);
		  if ($3) lef_cut_spacing($3, $2); }
	| SPACING length LENGTHTHRESHOLD length second_layer ';'
		{ if (tech()) lef_layer_spacing_threshold($2, $4);
		  if ($5) lef_cut_spacing($5, $2); }
	| SPACING length RANGE length range_high second_layer ';'
		{ if (tech()) lef_layer_spacing($2, $4, $5);
		  if ($6) lef_cut_spacing($6, $2); }
	| SPACING length STRING { names(lexer, kMany); } words ';'
	| DIRECTION HORIZONTAL ';'		{ if (tech()) lef_layer_direction("horizontal"); }
	| DIRECTION VERTICAL ';'		{ if (tech()) lef_layer_direction("vertical"); }
	| RESISTANCE RPERSQ NUMBER ';'		{ if (tech()) lef_layer_resistance($3); }
	| CAPACITANCE CPERSQDIST NUMBER ';'	{ if (tech()) lef_layer_capacitance($3); }
	| EDGECAPACITANCE NUMBER ';'		{ if (tech()) lef_edge_capacitance($2); }
	| ANTENNAAREARATIO NUMBER ';'		{ if (tech()) { lef_antenna_area_ratio($2); lef_layer_text(kept()); } }
	| ANTENNACUMAREARATIO NUMBER ';'	{ if (tech()) { lef_antenna_cumarea_ratio($2); lef_layer_text(kept()); } }
	| MINENCLOSEDAREA area ';'		{ if (tech()) lef_layer_enclosedarea($2, -1); }
	| MINENCLOSEDAREA area WIDTH length ';'	{ if (tech()) lef_layer_enclosedarea($2, $4); }
	| HEIGHT NUMBER ';'
	| SHRINKAGE length ';'
	| CAPMULTIPLIER NUMBER ';'
	| CURRENTDEN NUMBER ';'
	| layer_antenna ';'			{ if (tech()) lef_layer_text(kept()); }
	| MINIMUMCUT NUMBER WIDTH NUMBER { names(lexer, kMany); } words ';'
		{ if (tech()) lef_layer_text(kept()); }
	| property
	| STRING { names(lexer, kMany); lef_copy_start($1); if (tech()) lef_layer_statement($1); } layer_words ';'
		{ if (tech()) { lef_layer_statement_end(); lef_layer_text(kept()); } }
	;

/* The antenna rules of a layer other than the two ratios. */
layer_antenna
	: ANTENNALENGTHFACTOR NUMBER
	| diff_ratio NUMBER
	| diff_ratio PWL '(' point point points ')'
	| ANTENNAAREAFACTOR NUMBER diffuse_only
	| ANTENNASIDEAREAFACTOR NUMBER diffuse_only
	| ANTENNASIDEAREARATIO NUMBER
	| ANTENNACUMSIDEAREARATIO NUMBER
	| ANTENNAMODEL oxide
	;

/* The words of a later dialect's layer statement: SPACINGTABLE gives the
 * layer's minimum spacing and its wide-wire width ranges. */
layer_words
	: /* empty */
	| layer_words STRING			{ if (tech()) lef_layer_word($2, 0, 0); }
	| layer_words NUMBER			{ if (tech()) lef_layer_word(nullptr, $2, 1); }
	| layer_words QSTRING
	| layer_words '('
	| layer_words ')'
	;

layer_kind
	: ROUTING	{ $$ = "ROUTING"; }
	| MASTERSLICE	{ $$ = "BASE"; }
	| OVERLAP	{ $$ = "BASE"; }
	| VIRTUAL	{ $$ = "VIRTUAL"; }
	| CUT		{ $$ = "CUT"; }
	;

second_layer
	: /* empty */				{ $$ = nullptr; }
	| LAYER { names(lexer, 1); } STRING	{ $$ = $3; }
	;

range_high
	: /* empty */				{ $$ = -1; }
	| length				{ $$ = $1; }
	| length USELENGTHTHRESHOLD		{ $$ = $1; }
	;

diff_ratio
	: ANTENNADIFFAREARATIO | ANTENNACUMDIFFAREARATIO
	| ANTENNADIFFSIDEAREARATIO | ANTENNACUMDIFFSIDEAREARATIO
	;

points	: /* empty */ | points point ;

diffuse_only : /* empty */ | DIFFUSEONLY ;

oxide	: OXIDE1 | OXIDE2 | OXIDE3 | OXIDE4 ;

/* ---------------------------------------------------------------- vias */

via
	: VIA { names(lexer, 1); } STRING via_default { if (tech()) lef_start_via(); }
	  via_options END { names(lexer, 1); } STRING { if (tech()) lef_end_via($9); }
	;

via_default
	: /* empty */
	| DEFAULT				{ lef_via_default(); }
	;

via_options
	: /* empty */
	| via_options via_option
	| via_options error ';'
	;

via_option
	: RESISTANCE NUMBER ';'			{ if (tech()) lef_via_resistance($2); }
	| TOPOFSTACKONLY			{ if (tech()) lef_via_topofstackonly(); }
	| FOREIGN { names(lexer, 1); } STRING foreign_place ';'
	| LAYER { names(lexer, 1); } STRING ';'	{ if (tech()) lef_via_layer($3); }
	| RECT point point ';'			{ if (tech()) lef_via_rect($2.x, $2.y, $3.x, $3.y); }
	| property
	| ignored
	;

foreign_place
	: /* empty */				{ $$.x = $$.y = 0; $$.orient = 0; }
	| point					{ $$.x = $1.x; $$.y = $1.y; $$.orient = 0; }
	| point orient				{ $$.x = $1.x; $$.y = $1.y; $$.orient = $2; }
	;

/* ---------------------------------------------------------------- via rules */

viarule
	: VIARULE { names(lexer, 1); } STRING { if (tech()) lef_start_viarule_generate($3); }
	  generate viarule_items END { names(lexer, 1); } STRING
	  { if (tech()) { lef_viarule_end($9); lef_technology_text(blockS.text.c_str()); } }
	;

generate
	: /* empty */
	| GENERATE
	| GENERATE DEFAULT
	;

viarule_items
	: /* empty */
	| viarule_items viarule_item
	| viarule_items error ';'
	;

viarule_item
	: LAYER { names(lexer, 1); } STRING ';'	{ if (tech()) lef_viarule_layername($3); }
	| DIRECTION HORIZONTAL ';'		{ if (tech()) lef_viarule_direction(1); }
	| DIRECTION VERTICAL ';'		{ if (tech()) lef_viarule_direction(2); }
	| WIDTH length TO length ';'		{ if (tech()) lef_viarule_range($2, $4); }
	| OVERHANG length ';'			{ if (tech()) lef_viarule_overhang($2); }
	| METALOVERHANG length ';'		{ if (tech()) lef_viarule_metal_overhang($2); }
	| RECT point point ';'			{ if (tech()) lef_viarule_cut_rect($2.x, $2.y, $3.x, $3.y); }
	| SPACING length BY length ';'		{ if (tech()) lef_viarule_cut_spacing($2, $4); }
	| RESISTANCE NUMBER ';'			{ if (tech()) lef_via_resistance($2); }
	| VIA { names(lexer, 1); } STRING ';'
	| property
	| ignored
	;

/* ---------------------------------------------------------------- same-net spacing */

samenets
	: /* empty */
	| samenets samenet
	| samenets error ';'
	;

samenet
	: SAMENET { names(lexer, 2); } STRING STRING length stack_opt ';'
		{ if (tech()) lef_same_net_rules($3, $4, $5, $6); }
	;

stack_opt : /* empty */ { $$ = 0; } | STACK { $$ = 1; } ;

irdrop_tables
	: /* empty */
	| irdrop_tables TABLE STRING words ';'
	;

/* ---------------------------------------------------------------- sites */

site
	: SITE { names(lexer, 1); } STRING { if (sites()) lef_start_site($3); }
	  site_options END { names(lexer, 1); } STRING
	;

site_options
	: /* empty */
	| site_options site_option
	| site_options error ';'
	;

site_option
	: SIZE length BY length ';'		{ if (sites()) lef_site_size($2, $4); }
	| CLASS PAD ';'				{ if (sites()) lef_site_class("PAD"); }
	| CLASS CORE ';'			{ if (sites()) lef_site_class("STANDARD"); }
	| SYMMETRY symmetries ';'		{ if (sites()) lef_site_symmetry($2); }
	| property
	| ignored
	;

/* ---------------------------------------------------------------- macros */

macro
	: MACRO { names(lexer, 1); } STRING { if (macros()) start_new_model($3); }
	  macro_options END { names(lexer, 1); } STRING { if (macros()) lef_add_model(); }
	;

macro_options
	: /* empty */
	| macro_options macro_option
	| macro_options error ';'
	;

macro_option
	: CLASS macro_class ';'			{ if (macros()) lef_model_type($2); }
	| SYMMETRY symmetries ';'		{ if (macros()) lef_model_orient($2); }
	| ORIGIN point ';'			{ if (macros()) lef_origin($2.x, $2.y); }
	| FOREIGN { names(lexer, 1); } STRING foreign_place ';'
		{ if (macros()) lef_foreign($3, $4.x, $4.y, $4.orient); }
	| SIZE length BY length ';'
		{ if (macros()) { LefPoint p = lef_point($2, $4); Add_Boundary_To_Model_Version(p.x, p.y); } }
	| site_ref ';'				{ if (macros()) add_model_site($1); }
	| site_ref point orient DO NUMBER BY NUMBER STEP length length ';'
		{ if (macros()) add_model_ssite($1, $2.x, $2.y, $5, $7, $9, $10); }
	| pin
	| OBS { if (macros()) lef_start_obs(); } geometries END
	| TIMING { lef_start_timing(); } timing_options END TIMING
	| GENERATOR STRING ';'
	| GENERATE STRING STRING ';'
	| SOURCE USER ';'
	| SOURCE GENERATE ';'
	| SOURCE BLOCK ';'
	| POWER NUMBER ';'
	| EEQ STRING ';'
	| LEQ STRING ';'
	| property
	| ignored				{ if (macros()) lef_macro_text(kept()); }
	;

site_ref
	: SITE { names(lexer, 1); } STRING	{ $$ = $3; }
	;

macro_class
	: COVER later_kind		{ $$ = YMODEL_COVERCELL; }
	| RING				{ $$ = 0; }
	| BLOCK later_kind		{ $$ = YMODEL_HARDCELL; }
	| PAD pad_kind			{ $$ = YMODEL_PAD; }
	| CORE core_kind		{ $$ = $2; }
	| CORNER			{ $$ = YMODEL_PAD; }
	| ENDCAP endcap_kind		{ $$ = YMODEL_PAD; }
	;

pad_kind : /* empty */ | INPUT | OUTPUT | INOUT | POWER | SPACER | STRING ;

/* The sub-classes of later dialects (COVER BUMP, BLOCK BLACKBOX, ...). */
later_kind : /* empty */ | STRING ;

core_kind
	: /* empty */			{ $$ = YMODEL_STANDARD; }
	| FEEDTHRU			{ $$ = YMODEL_FEED; }
	| TIEHIGH			{ $$ = 0; }
	| TIELOW			{ $$ = 0; }
	| SPACER			{ $$ = YMODEL_SPACER; }
	| ANTENNACELL			{ $$ = YMODEL_ANTENNA; }
	| STRING			{ $$ = YMODEL_STANDARD; }
	;

endcap_kind : PRE | POST | TOPLEFT | TOPRIGHT | BOTTOMLEFT | BOTTOMRIGHT ;

/* ---------------------------------------------------------------- pins */

pin
	: PIN { names(lexer, 1); } STRING { if (macros()) lef_start_pin($3); }
	  pin_options END { names(lexer, 1); } STRING { if (macros()) lef_process_pin(); }
	;

pin_options
	: /* empty */
	| pin_options pin_option
	| pin_options error ';'
	;

pin_option
	: DIRECTION INPUT ';'			{ if (macros()) lef_pin_type("INPUT"); }
	| DIRECTION OUTPUT ';'			{ if (macros()) lef_pin_type("OUTPUT"); }
	| DIRECTION FEEDTHRU ';'		{ if (macros()) lef_pin_type("FEEDTHRU"); }
	| DIRECTION OUTPUT TRISTATE ';'		{ if (macros()) lef_pin_type("B"); }
	| DIRECTION INOUT ';'			{ if (macros()) lef_pin_type("B"); }
	| USE pin_use_kind ';'			{ if (macros()) lef_pin_type($2); }
	| SCANUSE pin_scan_kind ';'		{ if (macros()) lef_pin_type($2); }
	| CAPACITANCE NUMBER ';'		{ if (macros()) lef_pin_capacitance($2); }
	| RESISTANCE NUMBER ';'			{ if (macros()) lef_pin_resistance($2); }
	| ANTENNASIZE NUMBER second_layer ';'	{ if (macros()) { lef_antenna($2); lef_pin_text(kept()); } }
	| ANTENNAGATEAREA NUMBER second_layer ';'
		{ if (macros()) { lef_antenna_gate_area($2); lef_pin_text(kept()); } }
	| ANTENNADIFFAREA NUMBER second_layer ';'
		{ if (macros()) { lef_antenna_diffusion_area($2); lef_pin_text(kept()); } }
	| FOREIGN { names(lexer, 1); } STRING foreign_structure ';'	{ if (macros()) lef_foreign_pin($3); }
	| PORT geometries END
	| LEQ STRING ';'
	| POWER STRING ';'
	| POWER NUMBER ';'
	| pin_value NUMBER ';'
	| SHAPE ABUTMENT ';'
	| SHAPE RING ';'
	| SHAPE FEEDTHRU ';'
	| MUSTJOIN { names(lexer, 1); } STRING ';'
	| pin_antenna NUMBER second_layer ';'	{ if (macros()) lef_pin_text(kept()); }
	| pin_antenna_car NUMBER LAYER STRING ';'	{ if (macros()) lef_pin_text(kept()); }
	| ANTENNAMODEL oxide ';'		{ if (macros()) lef_pin_text(kept()); }
	| CURRENTSOURCE ACTIVE ';'
	| CURRENTSOURCE RESISTIVE ';'
	| IV_TABLES STRING STRING ';'
	| property
	| ignored				{ if (macros()) lef_pin_text(kept()); }
	;

pin_use_kind
	: SIGNAL	{ $$ = "UNKNOWN"; }
	| ANALOG	{ $$ = "UNKNOWN"; }
	| CLOCK		{ $$ = "UNKNOWN"; }
	| POWER		{ $$ = "POWER"; }
	| GROUND	{ $$ = "GROUND"; }
	;

pin_scan_kind
	: INPUT		{ $$ = "INPUT"; }
	| OUTPUT	{ $$ = "OUTPUT"; }
	| START		{ $$ = "UNKNOWN"; }
	| STOP		{ $$ = "UNKNOWN"; }
	;

foreign_structure
	: /* empty */
	| STRUCTURE foreign_place
	;

pin_value
	: LEAKAGE | RISETHRESH | FALLTHRESH | RISESATCUR | FALLSATCUR | VLO | VHI | TIEOFFR
	| MAXDELAY | PULLDOWNRES
	;

pin_antenna
	: ANTENNAMETALAREA | ANTENNAMETALLENGTH | ANTENNAPARTIALMETALAREA
	| ANTENNAPARTIALMETALSIDEAREA | ANTENNAPARTIALCUTAREA
	;

pin_antenna_car : ANTENNAMAXAREACAR | ANTENNAMAXSIDEAREACAR | ANTENNAMAXCUTCAR ;

/* ---------------------------------------------------------------- geometry */

geometries
	: /* empty */
	| geometries geometry
	| geometries error ';'
	;

geometry
	: LAYER { names(lexer, 1); } STRING layer_rule ';'	{ if (macros()) lef_geom_layer($3); }
	| WIDTH length ';'			{ if (macros()) lef_geom_width($2); }
	| PATH { if (macros()) lef_geom_start(YGEOM_PATH); } vertex vertices ';'
		{ if (macros()) lef_geom_end(); }
	| RECT { if (macros()) lef_geom_start(YGEOM_RECT); } vertex vertex ';'
		{ if (macros()) lef_geom_end(); }
	| POLYGON { if (macros()) lef_geom_start(YGEOM_POLYGON); } vertex vertex vertex vertex vertices ';'
		{ if (macros()) lef_geom_end(); }
	| VIA point { names(lexer, 1); } STRING ';'	{ if (macros()) lef_via_port(geomG, $2.x, $2.y, $4); }
	| PATH ITERATE point points do_step ';'
	| RECT ITERATE point point do_step ';'
	| POLYGON ITERATE point point point point points do_step ';'
	| VIA ITERATE point STRING do_step ';'
	| CLASS CORE ';'
	| ignored
	;

layer_rule
	: /* empty */
	| SPACING length
	| DESIGNRULEWIDTH length
	;

vertex	: point					{ if (macros()) lef_geom_point($1.x, $1.y); } ;
vertices : /* empty */ | vertices vertex ;

/* ---------------------------------------------------------------- timing */

timing_options
	: /* empty */
	| timing_options timing_option
	| timing_options error ';'
	;

timing_option
	: FROMPIN { names(lexer, kMany); } from_pins ';'
	| TOPIN { names(lexer, kMany); } to_pins ';'
	| rise_fall INTRINSIC NUMBER NUMBER numbers VARIABLE NUMBER NUMBER ';'
		{ if (macros()) Save_Max_Delay_Time($4, $8); }
	| UNATENESS INVERT ';'			{ if (macros()) Save_Delay_Unate("NOT"); }
	| UNATENESS NONINVERT ';'		{ if (macros()) Save_Delay_Unate("POS"); }
	| UNATENESS NONUNATE ';'		{ if (macros()) Save_Delay_Unate("UKN"); }
	| RISE table_kind UNATENESS unateness ';'
	| FALL table_kind UNATENESS unateness ';'
	| TABLEDIMENSION NUMBER NUMBER NUMBER ';'
	| TABLEAXIS numbers ';'
	| TABLEENTRIES table_entries ';'
	| rs_cs STRING STRING ';'
	| STABLE SETUP NUMBER HOLD NUMBER RISE ';'
	| STABLE SETUP NUMBER HOLD NUMBER FALL ';'
	;

from_pins
	: STRING				{ if (macros()) Save_Delay_Pin_Pair($1, 0); }
	| from_pins STRING			{ if (macros()) Save_Delay_Pin_Pair($2, 0); }
	;

to_pins
	: STRING				{ if (macros()) Save_Delay_Pin_Pair($1, 1); }
	| to_pins STRING			{ if (macros()) Save_Delay_Pin_Pair($2, 1); }
	;

rise_fall
	: RISE					{ Save_Delay_Type(1); }
	| FALL					{ Save_Delay_Type(0); }
	;

numbers	: /* empty */ | numbers NUMBER ;
table_kind : DELAY | TRANSITIONTIME ;
unateness : INVERT | NONINVERT | NONUNATE ;
table_entries : /* empty */ | table_entries '(' NUMBER NUMBER NUMBER ')' ;
rs_cs	: RISERS | FALLRS | RISECS | FALLCS ;

/* ---------------------------------------------------------------- arrays */

array
	: ARRAY { names(lexer, 1); } STRING array_items END { names(lexer, 1); } STRING
	;

array_items
	: /* empty */
	| array_items array_item
	| array_items error ';'
	;

array_item
	: array_site { names(lexer, 1); } STRING point orient do_step ';'
	| TRACKS x_or_y length DO NUMBER STEP length LAYER { names(lexer, kMany); } track_layers ';'
	| FLOORPLAN { names(lexer, 1); } STRING floorplan_items END { names(lexer, 1); } STRING
	| GCELLGRID x_or_y length DO NUMBER STEP length ';'
	| DEFAULTCAP NUMBER default_caps END DEFAULTCAP
	;

array_site : SITE | CANPLACE | CANNOTOCCUPY ;
x_or_y	: X | Y ;
track_layers : STRING | track_layers STRING ;

floorplan_items
	: /* empty */
	| floorplan_items floorplan_site { names(lexer, 1); } STRING point orient do_step ';'
	;

floorplan_site : CANPLACE | CANNOTOCCUPY ;

default_caps
	: /* empty */
	| default_caps MINPINS NUMBER WIRECAP NUMBER ';'
	;

/* ---------------------------------------------------------------- property definitions */

property_definitions
	: /* empty */
	| property_definitions property_object { names(lexer, kMany); } words ';'
	| property_definitions error ';'
	;

property_object : LIBRARY | COMPONENTPIN | PIN | MACRO | VIA | VIARULE | LAYER ;

/* ---------------------------------------------------------------- nondefault rules */

nondefault_rule
	: NONDEFAULTRULE STRING nondefault_items END STRING
	;

nondefault_items
	: /* empty */
	| nondefault_items nondefault_item
	| nondefault_items error ';'
	;

nondefault_item
	: LAYER STRING nondefault_layer_options END STRING
	| via
	| SPACING samenets END SPACING
	| property
	| ignored
	;

nondefault_layer_options
	: /* empty */
	| nondefault_layer_options nondefault_layer_option
	| nondefault_layer_options error ';'
	;

nondefault_layer_option
	: WIDTH NUMBER ';'
	| SPACING NUMBER ';'
	| WIREEXTENSION NUMBER ';'
	| RESISTANCE RPERSQ NUMBER ';'
	| CAPACITANCE CPERSQDIST NUMBER ';'
	| EDGECAPACITANCE NUMBER ';'
	| ignored
	;

%%

/* After an error the statement's name positions no longer apply: the lexer
 * goes back to plain reading before the parser resumes. */
static void lef_syntax_error(LefDefLexer *lexer, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  LEF_yyerror(lexer, message);
  names(lexer, 0);
  statementS.on = blockS.on = false;
}

namespace {

struct LefKeyword {
  const char *word;
  int token;
};

const LefKeyword kLefKeywords[] = {
    {"ABUT", ABUT}, {"ABUTMENT", ABUTMENT}, {"ACTIVE", ACTIVE}, {"ANALOG", ANALOG},
    {"ANTENNAAREAFACTOR", ANTENNAAREAFACTOR}, {"ANTENNAAREARATIO", ANTENNAAREARATIO},
    {"ANTENNACELL", ANTENNACELL}, {"ANTENNACUMAREARATIO", ANTENNACUMAREARATIO},
    {"ANTENNACUMDIFFAREARATIO", ANTENNACUMDIFFAREARATIO},
    {"ANTENNACUMDIFFSIDEAREARATIO", ANTENNACUMDIFFSIDEAREARATIO},
    {"ANTENNACUMSIDEAREARATIO", ANTENNACUMSIDEAREARATIO}, {"ANTENNADIFFAREA", ANTENNADIFFAREA},
    {"ANTENNADIFFAREARATIO", ANTENNADIFFAREARATIO},
    {"ANTENNADIFFSIDEAREARATIO", ANTENNADIFFSIDEAREARATIO}, {"ANTENNAGATEAREA", ANTENNAGATEAREA},
    {"ANTENNAINOUTDIFFAREA", ANTENNAINOUTDIFFAREA}, {"ANTENNAINPUTGATEAREA", ANTENNAINPUTGATEAREA},
    {"ANTENNALENGTHFACTOR", ANTENNALENGTHFACTOR}, {"ANTENNAMAXAREACAR", ANTENNAMAXAREACAR},
    {"ANTENNAMAXCUTCAR", ANTENNAMAXCUTCAR}, {"ANTENNAMAXSIDEAREACAR", ANTENNAMAXSIDEAREACAR},
    {"ANTENNAMETALAREA", ANTENNAMETALAREA}, {"ANTENNAMETALLENGTH", ANTENNAMETALLENGTH},
    {"ANTENNAMODEL", ANTENNAMODEL}, {"ANTENNAOUTPUTDIFFAREA", ANTENNAOUTPUTDIFFAREA},
    {"ANTENNAPARTIALCUTAREA", ANTENNAPARTIALCUTAREA},
    {"ANTENNAPARTIALMETALAREA", ANTENNAPARTIALMETALAREA},
    {"ANTENNAPARTIALMETALSIDEAREA", ANTENNAPARTIALMETALSIDEAREA},
    {"ANTENNASIDEAREAFACTOR", ANTENNASIDEAREAFACTOR},
    {"ANTENNASIDEAREARATIO", ANTENNASIDEAREARATIO}, {"ANTENNASIZE", ANTENNASIZE}, {"AREA", AREA},
    {"ARRAY", ARRAY}, {"BEGINEXT", BEGINEXT}, {"BLOCK", BLOCK}, {"BOTTOMLEFT", BOTTOMLEFT},
    {"BOTTOMRIGHT", BOTTOMRIGHT}, {"BUSBITCHARS", BUSBITCHARS}, {"BY", BY},
    {"CANNOTOCCUPY", CANNOTOCCUPY}, {"CANPLACE", CANPLACE}, {"CAPACITANCE", CAPACITANCE},
    {"CAPMULTIPLIER", CAPMULTIPLIER}, {"CLASS", CLASS}, {"CLOCK", CLOCK},
    {"COLUMNMAJOR", COLUMNMAJOR}, {"COMPONENTPIN", COMPONENTPIN}, {"COMPONENTS", COMPONENTS},
    {"CORE", CORE}, {"CORNER", CORNER}, {"COVER", COVER}, {"CPERSQDIST", CPERSQDIST},
    {"CURRENT", CURRENT}, {"CURRENTDEN", CURRENTDEN}, {"CURRENTSOURCE", CURRENTSOURCE},
    {"CUT", CUT}, {"DATABASE", DATABASE}, {"DEFAULT", DEFAULT}, {"DEFAULTCAP", DEFAULTCAP},
    {"DELAY", DELAY}, {"DESIGNRULEWIDTH", DESIGNRULEWIDTH}, {"DIELECTRIC", DIELECTRIC},
    {"DIFFUSEONLY", DIFFUSEONLY}, {"DIRECTION", DIRECTION}, {"DIVIDERCHAR", DIVIDERCHAR},
    {"DO", DO}, {"E", E}, {"EDGECAPACITANCE", EDGECAPACITANCE}, {"EEQ", EEQ}, {"END", END},
    {"ENDCAP", ENDCAP}, {"FALL", FALL}, {"FALLCS", FALLCS}, {"FALLRS", FALLRS},
    {"FALLSATCUR", FALLSATCUR}, {"FALLTHRESH", FALLTHRESH}, {"FE", FE}, {"FEEDTHRU", FEEDTHRU},
    {"FIXED", FIXED}, {"FLOORPLAN", FLOORPLAN}, {"FN", FN}, {"FOREIGN", FOREIGN},
    {"FROMPIN", FROMPIN}, {"FS", FS}, {"FW", FW}, {"GCELLGRID", GCELLGRID}, {"GENERATE", GENERATE},
    {"GENERATOR", GENERATOR}, {"GROUND", GROUND}, {"HEIGHT", HEIGHT}, {"HISTORY", HISTORY},
    {"HOLD", HOLD}, {"HORIZONTAL", HORIZONTAL}, {"INOUT", INOUT},
    {"INOUTPINANTENNASIZE", INOUTPINANTENNASIZE}, {"INPUT", INPUT},
    {"INPUTPINANTENNASIZE", INPUTPINANTENNASIZE}, {"INTRINSIC", INTRINSIC}, {"INVERT", INVERT},
    {"IRDROP", IRDROP}, {"ITERATE", ITERATE}, {"IV_TABLES", IV_TABLES}, {"LAYER", LAYER},
    {"LEAKAGE", LEAKAGE}, {"LENGTHTHRESHOLD", LENGTHTHRESHOLD}, {"LEQ", LEQ}, {"LIBRARY", LIBRARY},
    {"MACRO", MACRO}, {"MANUFACTURINGGRID", MANUFACTURINGGRID}, {"MASTERSLICE", MASTERSLICE},
    {"MATCH", MATCH}, {"MAXDELAY", MAXDELAY}, {"METALOVERHANG", METALOVERHANG},
    {"MICRONS", MICRONS}, {"MILLIAMPS", MILLIAMPS}, {"MILLIWATTS", MILLIWATTS},
    {"MINENCLOSEDAREA", MINENCLOSEDAREA}, {"MINFEATURE", MINFEATURE}, {"MINIMUMCUT", MINIMUMCUT},
    {"MINPINS", MINPINS}, {"MUSTJOIN", MUSTJOIN}, {"N", N}, {"NAMEMAPSTRING", NAMEMAPSTRING},
    {"NAMESCASESENSITIVE", NAMESCASESENSITIVE}, {"NANOSECONDS", NANOSECONDS}, {"NETS", NETS},
    {"NONDEFAULTRULE", NONDEFAULTRULE}, {"NONINVERT", NONINVERT}, {"NONUNATE", NONUNATE},
    {"OBS", OBS}, {"OFF", OFF}, {"OFFSET", OFFSET}, {"OHMS", OHMS}, {"ON", ON},
    {"ORIENTATION", ORIENTATION}, {"ORIGIN", ORIGIN}, {"OUTPUT", OUTPUT},
    {"OUTPUTPINANTENNASIZE", OUTPUTPINANTENNASIZE}, {"OVERHANG", OVERHANG}, {"OVERLAP", OVERLAP},
    {"OVERLAPS", OVERLAPS}, {"OXIDE1", OXIDE1}, {"OXIDE2", OXIDE2}, {"OXIDE3", OXIDE3},
    {"OXIDE4", OXIDE4}, {"PAD", PAD}, {"PATH", PATH}, {"PATTERN", PATTERN},
    {"PICOFARADS", PICOFARADS}, {"PIN", PIN}, {"PITCH", PITCH}, {"PLACED", PLACED},
    {"POLYGON", POLYGON}, {"PORT", PORT}, {"POST", POST}, {"POWER", POWER}, {"PRE", PRE},
    {"PROPERTY", PROPERTY}, {"PROPERTYDEFINITIONS", PROPERTYDEFINITIONS},
    {"PULLDOWNRES", PULLDOWNRES}, {"PWL", PWL}, {"R90", R90}, {"RANGE", RANGE}, {"RECT", RECT},
    {"RESISTANCE", RESISTANCE}, {"RESISTIVE", RESISTIVE}, {"RING", RING}, {"RISE", RISE},
    {"RISECS", RISECS}, {"RISERS", RISERS}, {"RISESATCUR", RISESATCUR}, {"RISETHRESH", RISETHRESH},
    {"ROUTING", ROUTING}, {"ROWMAJOR", ROWMAJOR}, {"RPERSQ", RPERSQ}, {"S", S},
    {"SAMENET", SAMENET}, {"SCANUSE", SCANUSE}, {"SETUP", SETUP}, {"SHAPE", SHAPE},
    {"SHRINKAGE", SHRINKAGE}, {"SIGNAL", SIGNAL}, {"SITE", SITE}, {"SIZE", SIZE},
    {"SOURCE", SOURCE}, {"SPACER", SPACER}, {"SPACING", SPACING}, {"SPECIALNETS", SPECIALNETS},
    {"STABLE", STABLE}, {"STACK", STACK}, {"START", START}, {"STEP", STEP}, {"STOP", STOP},
    {"STRUCTURE", STRUCTURE}, {"SYMMETRY", SYMMETRY}, {"TABLE", TABLE}, {"TABLEAXIS", TABLEAXIS},
    {"TABLEDIMENSION", TABLEDIMENSION}, {"TABLEENTRIES", TABLEENTRIES}, {"THICKNESS", THICKNESS},
    {"TIEHIGH", TIEHIGH}, {"TIELOW", TIELOW}, {"TIEOFFR", TIEOFFR}, {"TIME", TIME},
    {"TIMING", TIMING}, {"TO", TO}, {"TOPIN", TOPIN}, {"TOPLEFT", TOPLEFT},
    {"TOPOFSTACKONLY", TOPOFSTACKONLY}, {"TOPRIGHT", TOPRIGHT}, {"TRACKS", TRACKS},
    {"TRANSITIONTIME", TRANSITIONTIME}, {"TRISTATE", TRISTATE}, {"TYPE", TYPE},
    {"UNATENESS", UNATENESS}, {"UNITS", UNITS}, {"USE", USE},
    {"USELENGTHTHRESHOLD", USELENGTHTHRESHOLD}, {"USEMINSPACING", USEMINSPACING}, {"USER", USER},
    {"VARIABLE", VARIABLE}, {"VERSION", VERSION}, {"VERTICAL", VERTICAL}, {"VHI", VHI},
    {"VIA", VIA}, {"VIARULE", VIARULE}, {"VIRTUAL", VIRTUAL}, {"VLO", VLO}, {"VOLTAGE", VOLTAGE},
    {"VOLTS", VOLTS}, {"W", W}, {"WIDTH", WIDTH}, {"WIRECAP", WIRECAP},
    {"WIREEXTENSION", WIREEXTENSION}, {"X", X}, {"Y", Y},
};

LDLEX_VALUE lef_valueS;

}  // namespace

const char *lef_token_name(int token) {
  return token >= 0 && token <= YYMAXTOKEN ? Ygrammar_token_name(yyname, token) : nullptr;
}

LefDefLexer *Ylef_lexer_create(const char *filename, FILE *file) {
  LefDefLexer *lexer = ldlex_init(filename, &lef_valueS);
  lexer->file = file;
  for (const LefKeyword &k : kLefKeywords) STR_add_to_stringtab(lexer->reserved, k.word, k.token);
  lexer->string_token = STRING;
  lexer->qstring_token = QSTRING;
  lexer->number_token = NUMBER;
  lexer->raw_semicolon_token = HISTORY;
  lexer->raw_endext_token = BEGINEXT;
  lexer->punctuation_names = 1;
  return lexer;
}

namespace {

// The keywords that start a statement kept as read.
bool copied_head(int token) {
  switch (token) {
    case ANTENNAAREAFACTOR: case ANTENNAAREARATIO: case ANTENNACUMAREARATIO: case ANTENNACUMDIFFAREARATIO:
    case ANTENNACUMDIFFSIDEAREARATIO: case ANTENNACUMSIDEAREARATIO: case ANTENNADIFFAREA:
    case ANTENNADIFFAREARATIO: case ANTENNADIFFSIDEAREARATIO: case ANTENNAGATEAREA: case ANTENNALENGTHFACTOR:
    case ANTENNAMAXAREACAR: case ANTENNAMAXCUTCAR: case ANTENNAMAXSIDEAREACAR: case ANTENNAMETALAREA:
    case ANTENNAMETALLENGTH: case ANTENNAMODEL: case ANTENNAPARTIALCUTAREA: case ANTENNAPARTIALMETALAREA:
    case ANTENNAPARTIALMETALSIDEAREA: case ANTENNASIDEAREAFACTOR: case ANTENNASIDEAREARATIO: case ANTENNASIZE:
    case MANUFACTURINGGRID: case MINIMUMCUT:
      return true;
    default:
      return false;
  }
}

void copy_begin(LefCopy &copy, const char *word, bool block) {
  copy.on = true;
  copy.block = block;
  copy.after_end = false;
  copy.text = word;
}

// The token just read, as written, joins the copies being made.
void copy_token(LefCopy &copy, LefDefLexer *lexer, int token) {
  if (!copy.on || token <= 0) return;
  if (copy.block)  // a block's lines: its LAYER statements and those under them indented
    copy.text += token == END ? "\n" : token == LAYER ? "\n  " : !copy.text.empty() && copy.text.back() == ';' ? "\n    " : " ";
  else
    copy.text += ' ';
  if (token == ';')
    copy.text += ';';
  else
    copy.text += lexer->token;
  if (token == QSTRING) copy.text += '"';
  if (copy.block ? copy.after_end : token == ';') copy.on = false;
  if (copy.block && token == END) copy.after_end = true;
}

}  // namespace

static void lef_copy_start(const char *word) { copy_begin(statementS, word, false); }

int LEF_yylex(LefDefLexer *lexer) {
  int token = ldlex_yylex(lexer);
  // A word that is no text (it starts with a NUL byte) is skipped.
  while (token == STRING && !lef_valueS.text) token = ldlex_yylex(lexer);
  if (copied_head(token))
    copy_begin(statementS, lexer->token, false);
  else
    copy_token(statementS, lexer, token);
  if (token == VIARULE)
    copy_begin(blockS, lexer->token, true);
  else
    copy_token(blockS, lexer, token);
  if (token == NUMBER)
    LEF_yylval.num = lef_valueS.number;
  else if (token == STRING || token == QSTRING)
    LEF_yylval.text = lef_valueS.text;
  return token;
}
