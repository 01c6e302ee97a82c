// The global router's driver: the program-wide settings of start-up, the
// parameters of the parameter file, the script loop, the statistics of the
// run and the command set.
#pragma once
#include <tcl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fhunlap.h"  // rmodeG, RMODE_GATE_ARRAY, FHunlap_modeG

// ---------------------------------------------------------------- mode words and switches

extern int rmodeG, umodeG, vmodeG;  // routing, user and placement switch words
extern double via_costG;            // the cost of a layer change in the global router's searches
extern char *cktNameG;              // the design name, base of every design file
// A length in user units as the messages and reports print it.
std::string user_units(double x);
extern int drawLabelG;              // the drawings carry labels
extern int dographicsG;             // graphics on (the window is not part of this version)
// Per routing index (1-based): wires there must not cross the cells.
extern std::vector<int> cell_blocked_layersG;
extern int feed_alignG, even_placementG, incrementalG, compactG, doDetailRouteG, synthG;
extern unsigned long randomSeedG;   // from the command line; 0 when not given
extern char *script_fileG;          // the script to run, or null for the built-in one
extern int script_autodetectedG;    // the script is <design>.gdo found by autodetect_script
extern char *icdirG;
extern int wait_loopG;
extern FILE *did_fileG;

// Bits of rmodeG named where this program reads them.
constexpr int RMODE_VERBOSE = 0x2;
constexpr int RMODE_ADD_RIGID_SPACERS = 0x10;
constexpr int RMODE_OVER_THE_CELL = 0x200;
constexpr int RMODE_MAZE_ROUTE = 0x800;
constexpr int RMODE_FIXED_WIDTH = 0x1000;
constexpr int RMODE_CALL_ROW_EVENER = 0x2000;  // rows evened from the first iteration on
constexpr int RMODE_GRAPHICS_WAIT = 0x8000;
constexpr int RMODE_OTC_FEED = 0x200000;
constexpr int RMODE_IGNORE_FEEDS = 0x1000000;
constexpr int RMODE_STRIP_FEEDS = 0x2000000;
constexpr int RMODE_ADJUST_MACROS = 0x80000;
constexpr int RMODE_PROCESS_MODEL_PINS = 0x40000000;
constexpr int RMODE_UNEQUIV_PORTS = 0x80;          // some model port is unequivalent
constexpr int RMODE_CHECK_PIN_ACCESS = 0x800000;   // access columns must be free of obstacles
constexpr int RMODE_PORT_WARNINGS = 0x20000000;
// Bits of umodeG.
constexpr int UMODE_DETAIL_ROUTE = 0x4;
constexpr int UMODE_MINIMIZE_MEMORY = 0x200;  // the region grid holds the port lines only
constexpr int UMODE_EXEC_DETAIL_ROUTER = 0x8;
constexpr int UMODE_STAGGERED_PORTS = 0x10;  // neighbouring port columns are too close for side-by-side vias
constexpr int UMODE_FLOORPLAN = 0x80;
constexpr int UMODE_OVERLAPPING_CELLS = 0x80000;  // parameter overlapping_cells: no macro overlap messages
constexpr int UMODE_FEED_SPACER = 0x800;
constexpr int UMODE_GENERATE_SWITCHBOXES = 0x4000;
constexpr int UMODE_GROUTE_VERBOSE = 0x200000;
constexpr int UMODE_AUTODETECT_SCRIPT = 0x800000;
constexpr int UMODE_PADS_FROM_PLACEMENT = 0x2;
constexpr int UMODE_REMOVE_PORTS = 0x400;
constexpr int UMODE_CORRECT_PLACEMENT = 0x100000;
constexpr int UMODE_PRE_EQUALIZE = 0x4000000;
constexpr int UMODE_EQUALIZE = 0x100;
constexpr int UMODE_WIRED_OR_CYCLES = 0x40000000;
constexpr int UMODE_NO_CHANNEL_ROOM = 0x10000000;  // channel requirements count as 0
constexpr int UMODE_SIDE_PINS = static_cast<int>(0x80000000u);  // cells widen for pins reached from a side
// Bits of vmodeG.
constexpr int VMODE_ECO_PLACEMENT = 0x1;
constexpr int VMODE_ALLOW_ROW_OVERLAP = 0x8;

// ---------------------------------------------------------------- parameters

// The global router's settings that the parameter file sets.
extern int routing_loopG, user_chosen_iterationG, track_pitchG, horizontal_track_pitchG, vertical_track_pitchG;
extern double vertical_wire_weightG, horizontal_path_weightG;
extern int gr_place_improveG, input_formatG, otc_capacityG, feed_searchG, strategyG, modify_preroutingG;
extern int no_io_end_aroundG, reassign_feedsG, reassign_limitG, move_ios_to_channelG, optimize_side_padsG;
extern int add_steiner_pointsG, min_vertical_consG, vcons_feed_sepG, area_passesG, cport_algorithmG;
extern int do_not_even_rowsG, output_density_hlayersG;
extern double otc_thresholdG, default_xspaceG, default_yspaceG, equalize_toleranceG, output_density_pitchG;
extern double eco_constraint_xfactorG, drc_spacingG;
extern float except_threshG;
extern char *spacer_nameG, *drc_spacerG, *detail_do_fileG;
extern int *pin_layersG, num_pin_layersG;  // layer ids, 1-based

// Reads the parameters of the global router's program code from
// <design>.par (<design>.gpar with option R when it exists), checks them
// and prints them; ends the program on a fatal parameter error.
void readpar();
// "The value for <key> was not properly entered on line:<n> in the .par
// file" and the error flag.
void par_value_error(const char *key, int line);
// Reads one parameter line (the words, key first, and its on/off value);
// 0 when the key is none of the global router's.
int readpar_line(char **words, int count, int line, int on);
// The settings' defaults, before any line is read.
void readpar_defaults();
// The checks after the last line and the "Options specified:" echo.
int process_readpar();
void echo_options();

// ---------------------------------------------------------------- start-up services

// Ends the run with status 0 when <design>.rev says no row evening is needed.
void check_row_evening();
// The design's scale: 100 (print power 2), <design>.stat's "scale", the
// parameter file's scale option.
void set_design_scale();
// Appends the run statistics to the design log.
void log_run_statistics();
// Links `path` into the directory `dir` as `depth` times "../" and the path
// under its base name; 1 when the directory is missing or the working
// directory cannot be had, else the result of changing back.
int IClink_output(const char *dir, const char *path, int depth);
// The statistics block of the end of the run.
void print_statistics();
extern int feeds_addedG;        // feedthrough cells added by the best iteration
extern double avg_row_sepG;     // average row separation of the best iteration
// The program's exit status: non-zero once a step of the script failed in
// a way the run must show (a global routing with no iteration kept).
extern int exit_statusG;

// Runs the script file (the built-in "icglobal_route" without one), every
// line logged to `log`; ends the program when the file cannot be mapped.
void run_script(Tcl_Interp *interp, const char *file, FILE *log);
// Registers the program's commands.
void register_commands(Tcl_Interp *interp);
// The row and region commands.
void register_row_commands(Tcl_Interp *interp);
// The routing pass's legalisation after feedthrough insertion in
// left-justify mode: fixed cells put back, the alignment ranges applied,
// then the rows legalised and equalised and the regions rebuilt.
void fix_rigid_placement();
