// The routing-engine slots, their binding to the contour or the grid back
// end, a net's own router mode, the icrouter command, and the message of an
// engine that is not there.
#include <cstdint>
#include <cstring>

#include "channel.h"
#include "driver.h"
#include "input.h"
#include "net_groups.h"
#include "pins.h"
#include "repair.h"
#include "route.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

// These slots start on the contour engine, so calls made before the first bind_router_engine
// already have a target. Callers must go through the slots rather than name a routine, or they
// would miss a switch to the grid engine.
int (*net_routeG)(int, int, RouteList *, unsigned *, ILLEGAL *, int, unsigned, YGPIN *, YGPIN *) = net_route;
int (*net_unconnected_pinsG)(int, int) = net_unconnected_pins;
YHASH *(*trace_net_routesG)(YNET *, int, int *, int) = trace_net_routes;
int (*global_detail_routerG)(int, int) = global_detail_router;
int (*ripup_netG)(int, int, int, int, int, void *) = ripup_net;
int (*install_routerG)(int) = install_router;
void (*install_default_routerG)() = install_default_router;
// Maps a net number to its own router mode, both stored directly in the pointer values. A null
// table means no net has a mode of its own.
YHASH *router_htableG;

// The constant 0 lets a caller report the missing engine and return in one statement.
int not_available(const char *routine, const char *engine, int level) {
  Ymessage_print2(level, routine, "The %s is not available in this version.\n", engine);
  return 0;
}

namespace {

// {default mode, installed mode} while a net routes with a mode of its own.
struct SavedMode {
  // The value of routerG before the first net mode was installed, which install_default_router
  // puts back.
  int default_mode;
  int installed;
};
// Null while the default mode is in force. Being non-null is also what tells install_router that
// the default has already been recorded.
SavedMode *saved_modeS;

// Modes 2, 3 and 4 (gridded, semigridless, automatic) all run on the grid engine; any other value
// is taken as contour.
bool grid_mode(int mode) { return mode >= 2 && mode <= 4; }

// The area of every tile the net's routing traces to.
double net_routed_area(int net) {
  // Net numbers run from 1 to numnetsG, so this must come before the netarrayG access.
  if (net < 1 || net > numnetsG) return 0;
  // Traced through the slot, so the area is that of the routing as the currently bound engine sees
  // it. The result is a table of groups, each itself a table of tiles, hence the two nested loops.
  YHASH *groups = trace_net_routesG(netarrayG[net], net, nullptr, 0);
  if (!groups) return 0;
  double sum = 0;
  YHASHENTRY *outer = nullptr;
  for (void *g = Yhash_enumerateRE(groups, &outer); g; g = Yhash_enumerateRE(groups, &outer)) {
    YHASHENTRY *inner = nullptr;
    for (void *t = Yhash_enumerateRE(static_cast<YHASH *>(g), &inner); t;
         t = Yhash_enumerateRE(static_cast<YHASH *>(g), &inner)) {
      YRECT r;
      Ytile_rect(static_cast<YTILE *>(t), &r);
      // Areas are simply added tile by tile: tiles of 10 by 2 and 4 by 2 give 28. Tiles lying over
      // each other on different layers each count in full.
      sum += (r.x2 - r.x1) * (r.y2 - r.y1);
    }
  }
  // The trace hands over its tables, so they are released here once the sum is complete.
  free_groups(groups);
  return sum;
}

}  // namespace

// Fills the slots through which the pin, channel and repair code reaches the rest of the program.
// The pin and channel slots get the same routines in every mode; only the branch on grid_mode
// differs. It does not set routerG, so a caller that changes the mode has to assign that too.
// Calling it repeatedly is normal, since each switch of a net's mode comes through here.
int bind_router_engine(int mode) {
  // What the pin services need of the design input and the contour engine.
  pin_slotsG.add_insts = add_insts_to_database;
  pin_slotsG.bloat_net = bloat_net;
  pin_slotsG.lazy_init = lazy_init;
  pin_slotsG.lazy_restore = lazy_restore;
  pin_slotsG.routing_init = tiledata_routing_init;
  pin_slotsG.route_pins = route_pins;
  pin_slotsG.delete_net = delete_net;
  pin_slotsG.routed_area = net_routed_area;
  pin_slotsG.add_virtual_keepins = add_virtual_keepins;
  pin_slotsG.channel_pins_assigned = channel_pins_assigned;
  // The slot passes a pointer while the routine takes a reference, so a caller must supply a real
  // region, not null.
  pin_slotsG.ripup_pad_nets = [](YRECT *region) { ripup_pad_nets(*region); };
  // What the channel graph prerouter needs of the pins, the virtual
  // channel and the design input.
  channel_slotsG.pin_contour = pin_contour;
  channel_slotsG.subnet_contour = subnet_contour;
  channel_slotsG.add_pseudo_pins = add_pseudo_pins;
  // Runs the virtual-channel command as a plain function call, with null for its first two
  // arguments; only the words are passed on.
  channel_slotsG.virtual_channel = [](int argc, const char *argv[]) { return virtual_func(nullptr, nullptr, argc, argv); };
  channel_slotsG.add_virtual_keepins = add_virtual_keepins;
  channel_slotsG.max_top_row_height = max_top_row_height;
  channel_slotsG.max_bot_row_height = max_bot_row_height;
  channel_slotsG.find_min_row_spacing = find_min_row_spacing;
  channel_slotsG.calc_density = calc_density;
  channel_slotsG.add_instances = [] {
    // Instances come back first, then the pins of each existing net flagged NET_ROUTE. Nets
    // without the flag do not have their pins restored here.
    add_insts_to_database(PLANE_REAL, 1, 1);
    for (int net = 1; net <= numnetsG; net++)
      if (netarrayG[net] && (rnet(net)->rflags & NET_ROUTE)) restore_net_pins(net, 2, nullptr);
  };
  // Drawn as when the design was read: the shrink drops the obstacles it
  // moves, and they come back here.
  channel_slotsG.add_inst_shapes = [](YINST *inst) {
    add_keepouts(PLANE_REAL, inst, 1, 1);
    add_unused_mpins(PLANE_REAL, inst, 1, 1, nullptr, nullptr);
  };
  channel_slotsG.add_diffnet_cut_layer_keepouts = add_diffnet_cut_layer_keepouts;
  channel_slotsG.remove_virtual_keepins = remove_virtual_keepins;
  channel_slotsG.virtual_keepin_contours = virtual_keepin_contours;
  channel_slotsG.restore_pin = [](YGPIN *pin) { restore_pin(pin, 2, nullptr); };
  channel_slotsG.recompute_boundary = recompute_boundary;
  channel_slotsG.get_boundary = get_boundary;
  channel_slotsG.recalc_cut_line = recalc_cut_line;
  channel_slotsG.rebuild_database = rebuild_database;
  channel_slotsG.find_illegal_spacing = find_illegal_spacing;
  // Routing, tracing, backtracing and ripup must change sides together. If one slot were left
  // behind, a routine of one engine would work on the results of the other.
  if (grid_mode(mode)) {
    net_routeG = grNetRoute;
    net_unconnected_pinsG = grNetUnconnectedPins;
    trace_net_routesG = grTraceNetRoutes;
    backtrace_setG = grBackTraceSet;
    backtrace_restoreG = grBackTraceRestore;
    backtrace_flushG = grBackTraceFlush;
    backtrace_disableG = grBackTraceDisable;
    backtrace_enableG = grBackTraceEnable;
    global_detail_routerG = grGlobalDetailRouter;
    ripup_netG = grRipupNet;
    route_neighboursG.gr_restore_free = grRestoreFree;
    route_neighboursG.gr_restore_init = grRestoreInit;
    route_neighboursG.gr_convert_geom = grConvertGeom;
    route_neighboursG.gr_restore_via = grRestoreVia;
    route_neighboursG.gr_convert_to_grid = grConvertToGridKeepingPlanes;
    grid_planes_rebuildG = grBuildVerifyDatabase;
    grid_unused_portsG = grid_record_unused_ports;
    // The contour branch does not clear this bit, so it remains set after a switch back from a
    // grid mode.
    umodeG |= UMODE_GRID_IN_USE;
    expansion_limitG = -1;
  } else {
    net_routeG = net_route;
    net_unconnected_pinsG = net_unconnected_pins;
    trace_net_routesG = trace_net_routes;
    backtrace_setG = backtrace_set;
    backtrace_restoreG = backtrace_restore;
    backtrace_flushG = backtrace_flush;
    backtrace_disableG = backtrace_disable;
    backtrace_enableG = backtrace_enable;
    global_detail_routerG = global_detail_router;
    ripup_netG = ripup_net;
    // Cleared so that no grid routine can still be reached through these slots after a switch from
    // a grid mode to contour.
    route_neighboursG.gr_restore_free = nullptr;
    route_neighboursG.gr_restore_init = nullptr;
    route_neighboursG.gr_convert_geom = nullptr;
    route_neighboursG.gr_restore_via = nullptr;
    route_neighboursG.gr_convert_to_grid = nullptr;
    grid_planes_rebuildG = nullptr;
    grid_unused_portsG = nullptr;
    route_neighbours_program();
    route_neighboursG.notch_check_dsn_rule = notch_check_dsn_rule;
    route_neighboursG.nets_to_reroute_once_filled = nets_to_reroute_once_filled;
  }
  route_neighboursG.contract_netlist = contract_netlist;
  route_neighboursG.tiledata_routing_init = tiledata_routing_init;
  return mode;
}

// Switches to the net's own mode if it has one and returns that mode, or 0 when it has none. With
// 0 nothing is switched, not even back to the default, so install_default_router has to be called
// after a net with its own mode before the next net is routed.
int install_router(int net) {
  if (!router_htableG) return 0;
  int mode = static_cast<int>(reinterpret_cast<intptr_t>(
      Yhash_find(router_htableG, reinterpret_cast<void *>(static_cast<intptr_t>(net)))));
  if (mode == 0) return 0;
  // Automatic, or a mode that is already active, needs no rebinding and saves nothing, so a later
  // install_default_router has nothing to undo for this net.
  if (mode == 4 || mode == routerG) return mode;
  // Only the first switch records the default. With default 1, a net of mode 3 followed directly
  // by one of mode 2 still has 1 saved; recording again would save 3 and lose the real default.
  if (!saved_modeS) {
    saved_modeS = static_cast<SavedMode *>(Ymalloc_malloc(sizeof(SavedMode)));
    saved_modeS->default_mode = routerG;
  }
  saved_modeS->installed = mode;
  routerG = mode;
  bind_router_engine(routerG);
  return mode;
}

// Does nothing when no mode was installed, so it may be called after every net. routerG is put
// back before the binding, and clearing the pointer lets the next install_router record the
// default afresh.
void install_default_router() {
  if (!saved_modeS) return;
  routerG = saved_modeS->default_mode;
  bind_router_engine(routerG);
  Ymalloc_free(saved_modeS);
  saved_modeS = nullptr;
}

// Mode 1 and any unknown value read as "contour", which matches the engine bind_router_engine
// picks for them.
const char *router_mode_name(int mode) {
  switch (mode) {
    case 2: return "gridded";
    case 3: return "semigridless";
    case 4: return "automatic";
    default: return "contour";
  }
}

namespace {

// A switch of one mode word: with exactly one value word after the name the
// bit is set or cleared; the answer is the bit's state.
int mode_switch(Tcl_Interp *interp, int argc, const char *argv[], int *word, int bit) {
  // With any other word count the switch is only read. A value that is not a boolean returns
  // before the word is touched.
  if (argc == 3) {
    int on;
    if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
    if (on)
      *word |= bit;
    else
      *word &= ~bit;
  }
  Tcl_SetResult(interp, const_cast<char *>((*word & bit) ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

// The message mode's verbosity: verbose, normal or silent.
int log_mode(Tcl_Interp *interp, int argc, const char *argv[]) {
  constexpr int kLevels = YMSGMODE_NORMAL | YMSGMODE_VERBOSE | YMSGMODE_SILENT;
  int mode = Ymessage_get_mode();
  if (argc == 3) {
    int level = 0;
    if (strcmp(argv[2], "verbose") == 0)
      level = YMSGMODE_VERBOSE;
    else if (strcmp(argv[2], "normal") == 0)
      level = YMSGMODE_NORMAL;
    else if (strcmp(argv[2], "silent") == 0)
      level = YMSGMODE_SILENT;
    if (!level) {
      Ymessage_print2(YMSG_ERROR, "icrouter", "Unknown log mode: %s\n", argv[2]);
      return TCL_ERROR;
    }
    // Only the three verbosity bits are replaced; the other bits of the message mode pass through
    // unchanged.
    mode = (mode & ~kLevels) | level;
    Ymessage_mode(mode);
  }
  // If several verbosity bits are set, the first in this order is reported; with none set the
  // answer is an empty string.
  const char *answer = (mode & YMSGMODE_VERBOSE)  ? "verbose"
                       : (mode & YMSGMODE_NORMAL) ? "normal"
                       : (mode & YMSGMODE_SILENT) ? "silent"
                                                  : "";
  Tcl_SetResult(interp, const_cast<char *>(answer), TCL_STATIC);
  return TCL_OK;
}

const char *const kHelp[] = {
    "%s [contour|gridded|semigridless|automatic]\n",
    "   sets the maze routing algorithm\n",
    "   returns current state\n",
    "%s verbose [on|off]\n",
    "%s via_obs_are_wires [on|off]\n",
    "   interprets via keepouts as wires.  Needed for some LEFs which don't model via obstacles as wire but "
    "require spacing.\n",
};

}  // namespace

// The named switches are tested before the mode words, and each returns its own state. With no
// argument, or with extra words after anything but a switch, the command changes nothing and
// returns the current mode's name.
int icrouter_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc >= 2) {
    const char *w = argv[1];
    if (strcmp(w, "-help") == 0) {
      for (const char *line : kHelp)
        Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, line == kHelp[0] ? "icrouter" : nullptr, line, "icrouter");
      return TCL_ERROR;
    }
    if (strcmp(w, "verbose") == 0) return mode_switch(interp, argc, argv, &umodeG, UMODE_VERBOSE_ROUTING);
    if (strcmp(w, "via_obs_are_wires") == 0) return mode_switch(interp, argc, argv, &vmodeG, VMODE_VIA_OBS_WIRES);
    if (strncmp(w, "fast_", 5) == 0) return mode_switch(interp, argc, argv, &vmodeG, VMODE_FAST_EXPAND);
    if (strncmp(w, "fat_", 4) == 0) return mode_switch(interp, argc, argv, &vmodeG, VMODE_FAT_WIRE);
    if (strcmp(w, "logmode") == 0) return log_mode(interp, argc, argv);
    if (argc == 2) {
      // Only the first four letters are compared, so "semi" and "semigridless" both select mode 3.
      // Zero is not a mode here and can therefore stand for no match.
      static const struct {
        const char *word;
        int mode;
      } kModes[] = {{"auto", 4}, {"semi", 3}, {"grid", 2}, {"cont", 1}};
      int mode = 0;
      for (const auto &m : kModes)
        if (Ystrnicmp(w, m.word, 4) == 0) {
          mode = m.mode;
          break;
        }
      if (!mode) {
        Ymessage_print2(YMSG_ERROR, "icrouter", "Unknown maze routing algorithm:%s\n", w);
        return TCL_ERROR;
      }
      routerG = mode;
      bind_router_engine(routerG);
    }
  }
  Tcl_SetResult(interp, const_cast<char *>(router_mode_name(routerG)), TCL_STATIC);
  return TCL_OK;
}
