// The router's driver: the program-wide settings of start-up, the script
// loop, the routing-engine slots with the icrouter command, lengths given in
// tracks, net arguments and routing objects, and the command set.
#pragma once
#include <tcl.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "channel.h"
#include "grid.h"
#include "maze.h"
#include "planes.h"
#include "ymessage.h"

struct YHASH;
struct YGPIN;
struct YNET;
struct YTIMER;

extern double bbox_pruneG;  // margin of a net's search box; negative: no box
extern Tcl_Interp *router_interpG;  // null until start-up creates it

// ---------------------------------------------------------------- start-up services

// The mode words and search settings the router starts with, set before the
// parameters are read (the flood tolerance follows them: 15 pitches of
// layer 1).
void start_search_settings();

// The design name cut at its last underscore when the rest is "_entire" or
// a run of digits; written into `buffer`, which is returned.
char *cannonical_design_name(char *buffer);
// Evaluates a forwarded command; TCL_OK without an interpreter.
int interpret_slave_tcl(const char *command);
void print_run_statistics();
// Watches the router's process and deletes "pid.<pid>" when it is gone.
void start_spy(int pid);
// The transcript name of a run: "<design>.out", for a slave
// "<design>@<host>_<index>.out" (index 0 or more) or "<design>@<host>.out".
std::string transcript_name(const char *design, int slave, const char *host, int index);

// The script being run, for icscript.
struct SCRIPTSTATE {
  char *text;
  char **lines;  // 0-based
  int current;   // 0-based index of the line being run
  int count;
};
extern const char *const kDefaultScript;
// Runs the script text line by line (the built-in script when null),
// logging each line to `log`.  `from_file` says the text is the caller's
// heap block, released at the end.
void run_script(Tcl_Interp *interp, char *text, bool from_file, FILE *log);

// The run's own commands: the window switch, waiting (wait_loopG is
// non-zero while a wait loop runs, 1 outside one), the script (client data:
// its SCRIPTSTATE), autosave and the design name.
extern int wait_loopG;
void wait_loop(Tcl_Interp *interp);
// Help lines as errors, the first under the routine (null: none); TCL_ERROR.
int print_help(const char *routine, std::initializer_list<const char *> lines);
// The same, each line a format whose %s is `name`.
int print_named_help(const char *routine, const char *name, std::initializer_list<const char *> lines);
// The same, wrapped with the margin and continuation indent given.
int print_wrapped_help(const char *routine, int margin, int indent, std::initializer_list<const char *> lines);
int icgraphics_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// The router's window (wirlex/graphics).  Each entry point does nothing
// while the window is closed.  init_graphics opens it (window_id: a parent
// window to draw into, 0 for one of its own); init_draw enables drawing
// once the design is read; process_graphics is its wait loop;
// closegraphics is the exit function (76 go on, 77 end everything, else 0).
void init_graphics(int argc, char **argv, long window_id, Tcl_Interp *interp);
void graphics_end(Tcl_Interp *interp);
int graphics_opened();
void init_draw();
void set_window();
void draw_the_data(double *window);
void draw_current_state();
void process_graphics();
void check_graphics();
void idle_msg();
void busy_msg();
int get_max_pin();
int closegraphics(int code);
struct YTILEPLANE;
struct YRECT;
void draw_temp_plane(YTILEPLANE *plane, YRECT *area);
void draw_grid_segment(YRECT *rect, int layer, int stipple, int color, const char *label);
int icredraw_func(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int icwait_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int iccontinue_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icscript_func(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int icautosave_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icdesign_name_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);

// Notch filling, the core-processing and wire-extension switches, and exit
// (also icexit), which ends the program.
int icnotchfill_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icedit_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int dangling_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int iccore_processing_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icaggressive_wire_extension_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icexit_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// Core processing takes the pads and I/O out of the planes (init) and puts
// them back (update).

// ---------------------------------------------------------------- engines

// The ten slots through which every routing, tracing, undo and rip-up call
// goes; the backtrace slots are kept with the undo levels (planes.h).
extern int (*net_routeG)(int net, int ripup_level, RouteList *undo, unsigned *banned, ILLEGAL *illegal, int commit,
                         unsigned route_flags, YGPIN *source, YGPIN *trunk_target);
extern int (*net_unconnected_pinsG)(int net, int use_equivalents);
extern YHASH *(*trace_net_routesG)(YNET *net, int index, int *missing, int trace_flags);
extern int (*global_detail_routerG)(int max_attempts, int keep_conflicts);
extern int (*ripup_netG)(int net, int other, int mode, int one, int flags, void *none);

// Binds the slots for a router mode (1 contour, 2 gridded, 3 semigridless,
// 4 automatic; any other value: contour) and returns it.
int bind_router_engine(int mode);
// A net's own router mode around its routing.
extern YHASH *router_htableG;  // net index -> mode, or null
int install_router(int net);
void install_default_router();
const char *router_mode_name(int mode);
int icrouter_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// The router's grid command: the grid router's grid, the layer grids and
// the instances moved onto a grid.
int icgrid_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

// The engines behind the slots (the contour engine's in maze.h, the grid
// router) and the rest of the routing services the driver calls.
int global_detail_router(int max_attempts, int keep_conflicts);
int ripup_net(int net, int other, int mode, int one, int flags, void *none);
// The grid router's verification data, with the instances or without.
void grBuildVerifyDatabase(int with_instances);
// The grid's walk of an instance's unused model pins for their spacing.
void grid_record_unused_ports(YINST *inst);
// "The <engine> is not available in this version." as a message of the
// routine at `level`; 0.
int not_available(const char *routine, const char *engine, int level = YMSG_ERROR);

// ---------------------------------------------------------------- lengths and nets

// The largest pitch of the routing layers that have a direction; 0 for none.
double max_track_pitch();
// "<n>t": n tracks of max_track_pitch, kept fractional; otherwise a length
// in user units, in internal units.
double parse_track_length(const char *text);
// The lengths in user units, separated by single blanks.
std::string user_lengths(std::initializer_list<double> values);

// A net word, {name} or {name group}, as a net index; 0 when none (a word
// that is no list leaves the list error in the result).
int tcl_parse_net(Tcl_Interp *interp, const char *text);
// A net word of the commands that also take a net index: a net name, else
// a decimal index in 1..numnetsG; 0 after "Could not find net:%s" or the
// out-of-bounds message (its %d the index).
int net_index_word(Tcl_Interp *interp, const char *routine, const char *word,
                   const char *out_of_bounds = "Net index is out of bounds:%d\n");
// The pin command icpin (pin objects, pin queries and edits).
int pin_func(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]);
// Its queries: 'd' detect, 'p' proximity, 'u' the unconnected-pin
// database, which is the command's client data.
int pin_query(ClientData data, Tcl_Interp *interp, int argc, const char *argv[], int which);
// icvirtual_port place [initially]: every virtual port onto its net's
// metal; a pin moved to the end of its net's pin list, and every initially
// placed port's pin so moved again (after the lists were rebuilt).
int vport_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
void move_pin_to_end(YGPIN *pin);
void move_pins_to_end();
// The pin command's words: a layer (name, else id) as its routing index
// and a net (name, else index), 0 after the routine's message.
int pin_layer_word(const char *routine, const char *word);
int pin_net_word(Tcl_Interp *interp, const char *routine, const char *word);
// A geometry object "icgeometry<n>" (the pin objects' numbers), its name
// the result; and icgeometry, which makes them and lists tiles by area.
int create_geometry_object(Tcl_Interp *interp);
int geometry_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
// A pin of the net made and committed from tile records 1..count (rectangle
// and data); the commit's answer goes to the interpreter's result.
int create_pins(int net, PinTile *tiles, int count, Tcl_Interp *interp);
// One pin per connected piece of the tiles in the planes (1..routing
// layers; a missing plane is skipped).
int pins_from_prerouting(int net, YTILEPLANE **planes, Tcl_Interp *interp);
// The routing-object commands "icnet#<n>:<serial>": the client data is a
// 1-based vector of planes, one per layer.
int routing_object_func(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]);
// The plane vector of the routing object of that name, or null after the
// message when there is no such command, it is no routing object or it
// holds none.
YTILEPLANE **routing_object_planes(Tcl_Interp *interp, const char *routine, const char *name);

// ---------------------------------------------------------------- the router's net subcommands

// The net command's extension: 0 or 1 for a subcommand it ran (or a help
// request it answered), kNetNotHandled for a word the net command answers.
constexpr int kNetNotHandled = 2;
int ICnet_router_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
// The router's subcommands of icrow (row spacing and buses) and of icvia
// and icvias (via gridding and tracing switches; 4 for a word that is not
// theirs).
int ICrow_router_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICvia_router_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
// icstrap area {x1 y1 x2 y2} layers <layer> <layer> net <net> [options].
int icstrap_func(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
// Compaction of the channel between rows by rerouting.
int iccompact_channel_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// Channel compaction: the pad and macro nets' routing outside the track's
// columns and the rows ripped up, their pins restored.
void ripup_pad_nets(const YRECT &track);
// The net of a net word, 0 after the net parser's message.
int net_word(Tcl_Interp *interp, Tcl_Obj *word);
// An option word: its first `letters` characters as the option's.
bool word_prefix(const char *word, const char *option, size_t letters);
// The same in any case, and the whole word when `letters` is 0.
bool word_prefix_nocase(const char *word, const char *option, size_t letters);
// A layer word (a name, else a decimal layer number) as its layer id, 0
// for none; a layer id's routing index, 0 for a layer that is no routing
// layer.
int layer_word_id(const char *word);
int layer_routing_index(int id);
// A layer word as its routing index, 0 for a layer that is no routing
// layer, -1 after the net command's message for none.
int net_layer_word(const char *word);
// A direction word's bits (its first four letters, any case; diag... is
// diagonal_increasing unless diagonal_d...), -1 for none; the names of the
// bits, each after a blank ("none" for 0, "orthogonal" for both of the
// first two).
int direction_bits(const char *word);
std::string direction_text(int bits);
// The per-net restriction subcommands (objc counts icnet and the word).
int net_layers(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_vias(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_direction(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_pathlimit(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_xlimit(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_ylimit(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_jumperlimit(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
// The attribute and query subcommands.
int net_active_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_ripup_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_area_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_bbox_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_halfperimeter_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_setnumpins_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_numactivenets_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_numprimary_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_primary_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_type_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_stringlen_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_mega_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_bind_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_shield_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_trunk_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_megaindex_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_meganame_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
// The pin shapes of a net as the library places them: findpin indexes
// them, intersect pairs overlapping shapes of two layers.
int net_findpin_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_intersect_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
// The routing reports and routing objects.
int net_routing_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_prerouting_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_convertprerouting_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_deleteprerouting_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_status_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_unconnected_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_isolated_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
// The pins of a net cut off from the rest, one "instance modelpin" element
// each; when there are none, one list of {instance modelpin} pairs per
// connected group.  0.
int net_isolated_pins(Tcl_Interp *interp, int net, int use_equivs);
// A net's order of connections and matched-length sets.
int net_order_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_match_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
// Attractors and a net's own router.
int net_attractor(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_star(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int net_userouter(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

// ---------------------------------------------------------------- rerouting single nets

// The relaxation state of the last relaxed attempt: 1, 2, 3, then 1 again;
// bit 1 flattens the via costs, bit 2 limits wrong-way runs.
extern int relax_stateG;
// Advances the relaxation state and answers it.
int next_relax_state();
// The via costs (entry 0 the common one, entry i via i's) saved, then the
// common cost 1 and each unrestricted via's log10(10 x cost / largest
// cost) (0 when not above 0) when the largest is above 0.
std::vector<double> relax_vias();
void restore_vias(const std::vector<double> &saved);
// The horizontal-extent limits (which 0; vertical ones for 1) replaced by
// a copy (no limit where there was none) in which the layers running the
// other way may not run this way at all; answers the vector replaced, to
// be given back to restore_wrongways with the same `which`.
double *limit_wrongways(int which);
void restore_wrongways(double *previous, int which);
// A pin word {instance modelpin [k]}: the k-th pin of that model pin in the
// instance's pin order (k read as a Tcl integer with `tcl_index`, else as
// a decimal); TCL_ERROR after the message.
int instance_pin_word(Tcl_Interp *interp, const char *routine, const char *word, bool tcl_index, YGPIN **pin);
// A connection point of its net that is no virtual port placed from the
// start.
bool primary_pin(YGPIN *p);
// "<instance> <model pin>".
std::string pin_name_pair(const YGPIN *p);
int icreroute_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icinteractive_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int icmax_ripup_level_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);

// ---------------------------------------------------------------- boundary and keep areas

// Rectangles here are four doubles: left, right, bottom, top.
void empty_box(double rect[4]);  // from +2^51 to -2^51
void extend_box(double rect[4], const YRECT &r);
// The routing boundary: the placed cells (all instances with
// `all_objects`), the pins (only those of row cells without `all_objects`)
// and, `with_routing`, every tile of the real planes but keepin walls.
// 0, with `rect` untouched, when `recompute` is 0; else 1.
int compute_boundary(int recompute, int with_routing, int all_objects, double rect[4]);
int iccompute_boundary_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icadd_keepin_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icadd_keepout_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// [inverse] [-adjust_pins] -layer <layer> x1 y1 x2 y2 ...: a new keepin
// (kind 0) or keepout (kind 1), kept only when its outline is sound.
int add_keep_area(int kind, Tcl_Interp *interp, int argc, const char *argv[]);
// Adds keepouts round the wide wires of the planes (a Tcl code).
int wide_wire_keepouts(Tcl_Interp *interp, YTILEPLANE **planes, int, int);

// ---------------------------------------------------------------- pads

// The hooks the pad placement asks: the core (kind 0), the pad ring (kind
// 1: the core grown by the core-to-pad spacings) or the core with the pads
// (kind 2); and the point at which a pad should meet an instance pin's net.
int pad_area_hook(int kind, double *left, double *bottom, double *right, double *top, int mode);
void pad_pin_position_hook(YGPIN *pin, double *x, double *y, int move, int mode);
// Where a pad on `side` (1 left .. 4 bottom) meets the pin, with the tiles
// of its net's routing that lie in the core too; `target` (x1, y1, x2, y2)
// or null.
void pad_pin_position(YGPIN *pin, const double *target, double *x, double *y, int side);
// Forgets the net routing the pin hook traced (at the end of a placement).
void pad_hook_state_free();
// Takes the pins of pad instances out of their nets' pin lists; they come
// back, at the head of the lists, with reattach_pad_pins.
struct YDECK;
YDECK *detach_pad_pins();
void reattach_pad_pins(YDECK *deck);
int icplace_pads_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);

// ---------------------------------------------------------------- virtual channel

// icvirtual_channel (also run without an interpreter by the channel router
// and the replay): 0 done, 1 error.
int virtual_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// Replays the command saved before pin assignment when due (pins assigned,
// or force), then puts every virtual keepin into the planes; while a
// command waits for its replay, nothing.
void add_virtual_keepins(int force);
// The pins are assigned: a command given before is replayed with them.
void channel_pins_assigned();
void remove_virtual_keepins();
void virtual_keepin_contours();
// Cut-layer keepouts along the top row's centre line, for channel shrinking.
void add_diffnet_cut_layer_keepouts();
// Cut layers holding keepins switch on the via-keepout check.
void mark_via_keepout_layers();
void save_channel_command(int argc, const char *argv[]);
void replay_channel_command(int force);
void free_saved_channel_command();

// ---------------------------------------------------------------- costs, layers, critical and global nets

// iccost: the multipliers, limits and switches the routers read.
int iccost_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// iclayers (also iclayer): layer queries, colours, resistance, directions.
int iclayers_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// A routing layer's contour plane made anew, empty, in the vertical-strip
// form when `transposed`.
void renew_contour_plane(int layer, int transposed);
// A routing layer's direction changed from `old_direction` (its four low
// bits) to `direction`: with vertical contours on, a layer that becomes or
// stops being vertical gets a plane of the other form and the contours are
// rebuilt.
void update_contour_direction(int layer, int old_direction, int direction);
// The window's drawing of a layer (layer id): on or off, and whether it is
// drawn (0 while the window is closed).
void graphics_layer_control(int layer, int on);
int graphics_layer_state(int layer);
// iccritical (the critical nets and the no-rip-up mark) and icglobal.
int iccritical_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icglobal_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// The one mark of a net not to be ripped up (read by net_ripup_off), set
// by icnet ripup and iccritical noripup.
void set_net_ripup_off(int net, bool off);
// The first pin of the instance whose model pin is `name`, or null.
struct YINST;
YGPIN *find_inst_pin(YINST *instance, const char *name);

// ---------------------------------------------------------------- commands

// Registers the router's commands on the interpreter (icscript and
// icmessage come later in start-up).
void register_router_commands(Tcl_Interp *interp);
// The routing run and output commands (icgraph_route also as
// icgraph_router, icmaze_prerouter also as icpathfinder).
int icgraph_route_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icswroute_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icmaze_prerouter_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icfast_router_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icbeautify_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int ictraditional_channel_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icoutput_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// The notches of every net on every routing layer filled, with the
// filler's default limits (what icoutput does before it writes); answers
// the filler's 1 when its last repair pass found the metal clean.
int notch_fill_all();
// The engines' final check, made once the notches are filled: the pairs
// {net, other net's metal closer than the spacing of the net's widest
// metal there}, {net of wide metal, net closer to it than its spacing table
// asks}, and {net, other net's metal too close to it} of the different-net
// rules, a pin counting as net 0 unless that metal holds its net's wiring;
// {net, net} for cuts of one net that break its
// same-net via rules; and {0, net} for a net whose metal narrows below
// the width between two inner corners set diagonally apart.  In increasing
// order; the fill is undone unless `keep_fill`.
std::vector<std::pair<int, int>> nets_to_reroute_once_filled(int keep_fill);
// Routing from a routing file (<design>.rte by default, the file icoutput
// writes), or one kind of content of the tile database rebuilt.
int icrestore_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// Deleting routing: of one net or all (icdelete_net), inside a rectangle or
// unreached by pins (icdelete_routing).
int icdelete_net_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icdelete_routing_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// The database's wire widths and spacings, and reserved routing layers.
int icdatabase_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icreserve_layer_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);

// ---------------------------------------------------------------- reports and regions

// help and ichelp: the command summary.
int ichelp_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// icstatistics, whose elapsed times run from the run timer.
void register_statistics_command(Tcl_Interp *interp, YTIMER *run_timer);
// icrouteable: trial routes of every net or of one net's pins.
int icrouteable_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// icregion: cost regions, each with its own command icregion<N>.
int icregion_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

// ---------------------------------------------------------------- remote hosts

// A host of a parallel run's host table, as the host file, recruiting,
// remote starts and the load and job services use it.  Plain data: a
// caller that keeps fields of its own behind these asks Yhost_read for a
// larger record.
struct HOSTREC {
  double power;                     // the number after the name in the host file
  double load_metric, load_weight;  // (first load average + 1) / weight
  char *name, *login;
  char *master_host;                // a process's own record: the master's host name
  char *working_dir, *display, *geometry;
  char *install_root;               // "-icdir" / "-fhdir"
  char *remote_shell;               // "-shell": the program that runs a command there (null: ssh)
  char *shell_opts;                 // further words for it
  char *mount;                      // where the shared file system is mounted there
  char *machine_type, *shell;       // machine type (null: the host did not answer), shell type
  char *password;                   // never read from a host file: always null
  char *expect_script;              // the user's login script (an absolute path after recruiting)
  FILE *stream;
  int index;        // 1..count
  int measure_pid;  // the running uptime measurement, 0 none
  int running;      // jobs running on it
  int daemon_port;  // 0: no host daemon
  int host_before_args;  // the remote shell takes the host name before its options
};
struct HOSTTABLE {
  HOSTREC **hosts;  // 1..count
  int count;
  const char *remote_shell;  // the program that runs a command on a host (null: ssh)
  std::string run_dir;       // the run's private folder of measurement and pid files, made when first needed
  Tcl_Interp *interp;        // runs the hosts' Expect scripts (null: none)
  int record_size;           // the size of each host record
};
// The host file: "<design>.host", "../<design>.host" or the file named by
// ICHOSTFILE, read into a table with the local host last.  Bits: 0x80 a
// missing file is fatal, 0x100 the local host must be listed.  Records
// are `record_size` bytes (at least a HOSTREC), zeroed.
HOSTTABLE *Yhost_read(const char *design, int bits, int record_size);
void Yhost_free(HOSTTABLE *table);
int Yhost_line();  // the line being read, 0 when none
struct YLEX;
int HOST_yyparse(YLEX *lexer, void *parse_state);
void HOST_yyerror(YLEX *lexer, const char *message);
int HOST_yywrap();
// The name without its domain (a numeric address whole).
const char *ICremote_shorten_hostname(const char *name, char *buffer, int size);
// 0 when the two names are one host: shortened, compared without case.
int ICremote_compare_hname(const char *a, const char *b);
// Recruiting: every host asked for its machine type (and, with an Expect
// script, its login shell); those that answered first, the local host
// last of them.  The number kept when at least 2, else 0.  Bit 0x01
// prints the queries.
int ICremote_find_host_info(HOSTTABLE *table, int bits);
// Kind 0: the host's machine type, 1: its login shell; empty when none.
std::string remote_host_query(HOSTTABLE *table, HOSTREC *host, int kind, int bits);
// The user's Expect script of a host as an absolute path: the path itself
// when absolute, else the file of that name in ~/.zorvex/Expect; empty
// (after the message) when neither is a file only its owner may write.
std::string remote_expect_script(const char *script);

// A program start on a host.
struct REMOTESTART {
  int pid;  // result: the started program, the remote shell or the login process; 0 when unknown
  std::string local_root, design, program, output_name;
  std::vector<std::string> args;
  bool workdir_flag, change_directory, pid_file;
  int options;  // 0x01 debug lines, 0x04 the Expect lines end the login, 0x20 a local start runs detached
};
// Starts the program on the host through the launcher: locally (replacing
// this process unless option 0x20), through the host's daemon, its Expect
// script or its remote shell.
void ICremote_sh(HOSTTABLE *table, HOSTREC *host, REMOTESTART *request);
// A word single-quoted for a Bourne shell, and words joined so quoted.
std::string remote_quote(std::string_view word);
std::string remote_line(const std::vector<std::string> &words);
// Whether no word holds a control character (newline, carriage return,
// tab, ...); the first that does is reported against the host.
bool remote_words_printable(const std::vector<std::string> &words, const char *host);
// The remote shell's words before the command, and the same as one text.
std::vector<std::string> remote_shell_argv(const HOSTREC *host);
std::string ICremote_rhost_cmd(const HOSTREC *host);
std::string ICremote_calc_icdir(HOSTTABLE *table, HOSTREC *host, const char *local_root);
std::string ICremote_calc_dofile(HOSTTABLE *table, HOSTREC *host, const char *path);
std::string ICremote_calc_workingdir(HOSTTABLE *table, HOSTREC *host, const char *path, int flag);
std::string ICremote_adjust_mount_point(HOSTTABLE *table, HOSTREC *host, const char *mount, const char *path);
// The launcher's words for the start, with the host's install root and
// working directory.
std::vector<std::string> remote_launcher_words(HOSTREC *host, const REMOTESTART *request, const std::string &root,
                                               const std::string &workdir);
// The process id in a daemon's reply: the word after "[1]", else the last
// of two or more words; 0 for none.
int remote_daemon_pid(const char *reply);
// Runs the user's login script with lines that send `command` and capture
// its first output line (into `result`); false when none came.  The
// command goes through a Tcl variable, never into the script's text.
bool ICremote_expect_exec(Tcl_Interp *interp, const char *script, const char *host, const char *login,
                          const std::string &command, int bits, std::string *result);

// ---------------------------------------------------------------- parallel runs

// The roles whose message codes a frame is checked against.
enum { PAR_PROCESS = 2, PAR_COLLECTOR = 0, PAR_COMPANION = 1 };
constexpr int PAR_BUFFER = 8192;          // frames of 1..8191 bytes are taken
constexpr int PAR_ROUTE_BYTES = 24;       // x1 y1 x2 y2 net (flags << 16 | layer)
constexpr int PAR_ROUTES_PER_FILL = 341;  // route records per message 7
struct PARMSG {
  int code;
  std::vector<std::string> words;
  std::string text;
};
struct PARROUTE {
  int x1, y1, x2, y2, net, flags, layer;
};
struct PARINSTANCE {
  int orient, index, x, y;
};
extern long bytes_sentG, bytes_receivedG;
extern int parallel_timeoutG;   // seconds a wait may last (0: 600)
// One frame: its text, or 0 for a refused header, -1 when the connection
// closed (it is then closed here).
int fd_read(char *buffer, int size, int socket);
// Formats (at most 1023 characters) and sends one frame; -1 when it failed.
int send_command(int socket, const char *format, ...) __attribute__((format(printf, 2, 3)));
int send_text(int socket, const char *text, int length);
bool parallel_send_all(int socket, const void *bytes, size_t length);
bool parallel_recv_all(int socket, void *to, size_t length);
// The frame's words, checked: a code the role takes, with its number of
// words, every word a number where one belongs.  1 (and why) otherwise.
int parallel_parse_frame(const char *text, int length, int role, PARMSG *msg, std::string *why);
bool parallel_number(const std::string &word, long low, long high, long *value);
// Payloads checked whole: 4-byte net indices in 1..numnets; 24-byte route
// records (at most one fill) of nets 1..numnets and layers 1..nlayers;
// 12-byte instance records, one per instance 1..numinsts.
int parallel_check_nets(const unsigned char *bytes, long length, int numnets, std::vector<int> *nets, std::string *why);
int parallel_check_routes(const unsigned char *bytes, long length, int numnets, int nlayers,
                          std::vector<PARROUTE> *routes, std::string *why);
int parallel_check_instances(const unsigned char *bytes, long length, int numinsts, std::vector<PARINSTANCE> *out,
                             std::string *why);
void parallel_put_route(unsigned char *p, const PARROUTE &route);
// The shared secret from the file that ICPARALLEL_KEY names (the user's
// own, mode 0600); 1 and why when there is none.
int parallel_load_secret(std::string *secret, std::string *why);
void parallel_hmac(const std::string &key, const std::string &message, unsigned char digest[32]);
bool parallel_equal(const unsigned char *a, const unsigned char *b, size_t n);
// The handshake of a new connection: the acceptor's challenge and check
// (0: the peer knows the secret), the connector's answer.  The acceptor
// waits a few seconds for the answer, which the connector gives at once;
// the connector waits up to `challenge_ms` for the challenge, which comes
// only when the acceptor's process is back in its server loop (a process
// routing its share may be busy for long).
int parallel_auth_accept(int socket, const std::string &secret);
int parallel_auth_connect(int socket, const std::string &secret, int challenge_ms);
std::string parallel_peer_name(int socket);

// The communication timers: slots 0..99.
void timer_init(int slot, const char *name);
void timer_start(int slot);
double timer_stop(int slot);
void timer_stat(long sent, long received);

// The processes of a run: the master (which forks its collector and
// starts a slave on every other host) and the slaves.
int parallel_init(const char *master_host, int port);
// The master tells its collector the design's size once it is read.
void parallel_announce_design();
int parallel_end();
void parallel_slave_run();
// The master forwards one complete script command to the slaves.
void parallel_tcl_command(const char *command);
double percent_get();
// Binds the routers' shared pass to this run (none outside a parallel run).
void parallel_passes_install();
int icparallel_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// The round-robin deal of a pass: nets (ascending) to hosts 1..hosts in
// turn; shares[h] for h = 1..hosts.
std::vector<std::vector<int>> parallel_deal(const std::vector<int> &nets, int hosts);
// Route records of a fill: at most 341 from the routes, starting at
// `next`, which moves on; true when the fill is full (more may follow).
bool exchange_fill(const std::vector<PARROUTE> &routes, size_t *next, std::vector<unsigned char> *bytes);

// A job started on a host (pid 0: not running; host 0: on no table host).
struct JOBREC {
  std::string pid_file;  // option 0x02: the job is watched through this file
  int pid, host;
  unsigned char options;
};
struct JOBTABLE {
  HOSTREC **hosts;
  JOBREC *jobs;  // 1..count
  Tcl_Interp *interp;  // reads the daemons' yes/no answers
  int count;
};
// The host daemon channel: sends the line, the reply's length (0: none).
// Null: there are no daemons.
extern int (*remote_daemon_sendG)(HOSTREC *host, const char *line, char *reply, int size);
// Seconds the first choice of a host waits for its measurements (120).
extern double load_wait_budgetG;
// The index of the least loaded host without running jobs, 0 for none;
// measured again when ten minutes have passed.  Bit 0x01 prints progress,
// 0x201 the choice.
int ICremote_find_unloaded_machine(HOSTTABLE *table, int bits);
// Collects the measurements that have ended (the first call waits for all
// within the budget).
void remote_wait_loads(HOSTTABLE *table, int first_call);
// A host's measured load average + 1, 2147483647 when there is none.
double remote_read_load(HOSTTABLE *table, int index);
// The next choice measures again.
void remote_measurements_forget();
// Polls every running job once, calls back for those that ended; answers
// the job count.
int ICremote_check_children(JOBTABLE *jobs, void (*callback)(JOBTABLE *, int));
// The shell line that sets the library path on the host.
std::string ICremote_determine_ld_path(const HOSTREC *host, const char *install_root, const char *library_root);
// A host name or login of letters, digits, '.', '_' and '-' that does not
// begin with '-'.
bool remote_safe_word(const char *word);
// The argument vector that runs uptime on the host, false (after the
// message) for a host whose name or login is no plain word.
bool remote_uptime_argv(HOSTTABLE *table, HOSTREC *host, std::vector<std::string> *argv);
// A file of the run's private folder.
std::string remote_run_file(HOSTTABLE *table, const std::string &name);
// Netlist contraction and its state.
int icnetlist_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
// Library prerouting of one cell, and the pin switches (the undersize
// commands also under their "undersized" names).
int icpreroute_lib_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icroute_undersize_pins_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icfix_undersize_pins_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
int icvirtual_pin_assign_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);
