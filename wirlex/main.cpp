// wirlex, the detail router: start-up in its fixed order (the engine bound
// before the options, the parameters before the interpreter, the commands
// before the design, the command log after it, the start-up script last),
// then the routing script.
#include <tcl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "input.h"
#include "native.h"
#include "pads.h"
#include "pictrel.h"
#include "pins.h"
#include "quaddle.h"
#include "yargs.h"
#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"
#include "ytcllog.h"

extern "C" int Blt_BgexecInit(Tcl_Interp *interp);

namespace {

const char kVersion[] = "d2.0.0edu40d";
const char kTitle[] = "\nRow-Based Detail Router\n";

int helpG, asyncG, blockG = 1, debugG, fullG, interpretG, memdebugG, parallelG, quietG, syncG, verboseG;
int outidG = -1, portG, spyG, windowidG;
char *do_fileG, *filterG, *displayG, *geometryG, *icdirG, *masterG, *markerG, *designG;

YARGDESC optionsG[] = {
    Yarg_header("Wirlex -- detail routing program", "This program is used to detail route channels."),
    {'h', 0, YARG_HIDDEN, {YARG_USAGE}, &helpG, "help (Print usage and exit)"},
    {'H', 0, YARG_HIDDEN, {YARG_USAGE}, &helpG, "Help (Print usage and exit)"},
    {'a', 0, YARG_HIDDEN, {YARG_SBOOL}, &asyncG, "asynch {dynamic balancing mode     (off)}"},
    {'b', 0, YARG_HIDDEN, {YARG_UBOOL}, &blockG, "block (disable memory block usage)"},
    {'d', 0, 0, {YARG_STR}, &do_fileG, "do {do file name               (none)}"},
    {'D', 0, YARG_HIDDEN, {YARG_SBOOL}, &debugG, "Debug {debug mode on              (off)}"},
    {'f', 0, 0, {YARG_SBOOL}, &fullG, "full {full repaint mechanism on  (off)}"},
    {'F', 0, 0, {YARG_STR}, &filterG, "filter {filter design coordinates}"},
    {'g', 0, 0, {YARG_STR}, &displayG, "display {display name}"},
    {'G', 0, 0, {YARG_STR}, &geometryG, "geometry {display geometry           (500x500+1+1)}"},
    {'I', 0, 0, {YARG_STR}, &icdirG, "icdir {Zorvex root directory pathname}"},
    {'i', 0, 0, {YARG_SBOOL}, &interpretG, "interpret {tcl stdin interpreter on   (off)}"},
    {'m', 0, YARG_HIDDEN, {YARG_STR}, &masterG, "master {master host name}"},
    {'M', 0, YARG_HIDDEN, {YARG_SBOOL}, &memdebugG, "memdebug {debug memory               (off)}"},
    {'n', 0, 0, {YARG_UBOOL}, &graphicsG, "nog {no graphics mode           (on)}"},
    {'O', 0, YARG_HIDDEN, {YARG_INT}, &outidG, "outid {output file id}"},
    {'p', 0, YARG_HIDDEN, {YARG_INT}, &portG, "port {master port}"},
    {'P', 0, YARG_HIDDEN, {YARG_SBOOL}, &parallelG, "parallel {parallel routing mode      (off)}"},
    {'q', 0, 0, {YARG_SBOOL}, &quietG, "quiet {quiet mode on              (off)}"},
    {'s', 0, 0, {YARG_INT}, &spyG, "spy {monitor wirlex pid      (off)}"},
    {'S', 0, 0, {YARG_SBOOL}, &syncG, "sync {sync X display             (off)}"},
    {'v', 0, 0, {YARG_SBOOL}, &verboseG, "verbose {verbose mode on            (off)}"},
    {'w', 0, 0, {YARG_INT}, &windowidG, "windowid {parasite mode}"},
    {'W', 0, 0, {YARG_STR}, &markerG, "wait {wait marker}"},
    {' ', 0, YARG_POSITIONAL | YARG_REQUIRED, {YARG_STR}, &designG, "circuit (design name)"},
    Yarg_end(),
};

void say(const char *format, const char *value = nullptr) { Ymessage_print2(YMSG_PLAIN, nullptr, format, value); }

// Step 13: the switches in force.
void report_switches(const char *program) {
  Ymessage_print2(YMSG_PLAIN, nullptr, "\n\n%s switches:\n", program);
  if (memdebugG) say("\tMemory debug on\n");
  if (debugG) {
    Ydebug_init(1);
    rmodeG |= RMODE_DEBUG;
    say("\tdebug on\n");
  }
  if (fullG) {
    umodeG |= UMODE_FULL_REPAINT;
    say("\tFull repaint mechanism on\n");
  }
  if (markerG) {
    wait_markerG = markerG;
    say("\tMarker given: %s\n", markerG);
  }
  if (spyG) {
    say("\tMonitoring wirlex process id\n");
    start_spy(spyG);
  }
  if (verboseG) say("\tVerbose mode on\n");
  if (interpretG) say("\tTcl stdin interpreter requested\n");
  if (do_fileG) say("\tUsing script file:%s\n", do_fileG);
  if (filterG) {
    filter_boun_stringG = filterG;
    say("\tFilter boundary defined:%s\n", filterG);
  }
  if (graphicsG) {
    rmodeG |= RMODE_GRAPHICS;
    say("\tGraphics mode on\n");
    if (displayG) {
      say("\tDisplay:%s\n", displayG);
      Ysetenv("DISPLAY", displayG);
    }
  } else {
    say("\tGraphics mode off\n");
  }
}

// Steps 14 and 15: single run, parallel master or slave.
void parallel_role() {
  if (parallelG) {
    rmodeG |= RMODE_MASTER;
    say("\tParallel placement algorithm invoked.\n");
    say("\tMaster:%s\n", Yhostname());
  } else if (masterG && portG) {
    rmodeG |= RMODE_SLAVE;
    Ymessage_print2(YMSG_PLAIN, nullptr, "\tSlave:%s master:%s (%d)\n", Yhostname(), masterG, portG);
  } else if (masterG || portG) {
    Ymessage_print(YMSG_ERROR, "main", "Missing master or port\n");
    Yprogram_exit(1);
  }
  if ((rmodeG & RMODE_MASTER) && (rmodeG & RMODE_SLAVE)) {
    Ymessage_print(YMSG_ERROR, "main", "Can't be both a master and a slave.\n");
    Yprogram_exit(1);
  }
  if (!(rmodeG & (RMODE_MASTER | RMODE_SLAVE))) return;
  Ymessage_mode(Ymessage_get_mode() | YMSGMODE_HOST);
  if (asyncG) {
    say("\tDynamic balancing on.\n");
    rmodeG |= RMODE_BALANCING;
  } else {
    say("\tLoad balancing off.\n");
  }
  int processor = (rmodeG & RMODE_SLAVE) && outidG >= 0 ? outidG + 1 : 1;
  if (rmodeG & RMODE_SLAVE) Ymessage_print2(YMSG_PLAIN, nullptr, "\tProcessor #%d.\n", processor);
  Ymessage_hostnameSuffix(processor);
}

// Step 32: the installation's start-up script.
void source_init_script(Tcl_Interp *interp) {
  const char *icdir = getenv("ICDIR");
  if (!icdir) {
    Ymessage_print(YMSG_ERROR, "main", "Could not get Zorvex environment variable.\n");
    Yprogram_exit(1);
  }
  ICsource_install_script(interp, icdir, "tcl/routing/init.tcl", 2);
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // 1-2. Program record, run timer, clean-up handlers, heap.
  char name[256];
  const char *program = Yprogram_simplify_name(argv[0], name);
  static YTIMER run_timer;
  Ytimer_start(&run_timer);
  Ycleanup_init(program, nullptr, 0);
  Ymalloc_init(0x200000);
  char *version = Yprogram_init(program, kVersion, Ydate_compiled(), 1);
  // 3. The banner goes before any message of the option parser.
  static char banner[2048];
  strcpy(banner, kTitle);
  Ylog_intro(version, banner, YLOG_INTRO_TITLE);
  Ymessage_queued(YMSG_IMMEDIATE, nullptr, banner);
  // 4. Defaults; the contour engine.
  emodeG |= static_cast<int>(EMODE_START);
  graphicsG = 1;
  verify_tilesG = 0;
  bbox_pruneG = -2.0;
  routerG = bind_router_engine(1);
  pin_slotsG.eval = ICEval;
  // 5-7. Options and the parameter file's heap setting.
  Yparseargs_or_exit(argv, optionsG);
  cktNameG = designG;
  if (YfileExists((std::string(designG) + ".par").c_str())) Yreadpar_quiet_malloc(designG);
  if (memdebugG) Ymalloc_debug(1);
  // 8-9. The banner as the mode asks, and the terminal hook.  The channel
  // gives a terminal hook errors and warnings only, a stream hook every
  // message of the mode: a quiet run prints errors only.
  Ymessage_queued(0, nullptr, nullptr);
  char shown[2048] = "";
  if (quietG) {
    Ylog_intro(version, shown, YLOG_INTRO_FIRSTLINE | YLOG_INTRO_PRINT);
    Ymessage_mode(YMSGMODE_SILENT);
  } else {
    strcpy(shown, kTitle);
    Ylog_intro(version, shown, YLOG_INTRO_TITLE | YLOG_INTRO_PRINT);
  }
  Ymessage_func(Ymessage_stdout_msg, quietG && !verboseG ? YMSGHOOK_TERMINAL : YMSGHOOK_STREAM, stdout,
                YMSGHOOK_REENTRY | YMSGHOOK_FLUSH);
  // 10-12. Install root, design log, message mode.
  if (icdirG) Ysetenv("ICDIR", icdirG);
  std::string started = std::string(program) + " started...";
  Ylog_start(designG, started.c_str(), 1, argc, argv);
  Ylog_msg(banner, 0);
  if (verboseG) {
    Ymessage_mode(YMSGMODE_VERBOSE);
    rmodeG |= RMODE_VERBOSE;
  } else if (quietG == 1) {
    Ymessage_mode(YMSGMODE_SILENT);
  } else if (quietG > 1) {
    Ymessage_mode(YMSGMODE_MUTE);
  }
  // 13-15. Switches and the parallel role.
  report_switches(program);
  parallel_role();
  // 16-17. The transcript and the message limits.
  std::string transcript = transcript_name(designG, rmodeG & RMODE_SLAVE, Yhostname(), outidG);
  FILE *out = Yfile_open(transcript.c_str(), "w", YFILE_FATAL | YFILE_REPORT);
  Ymessage_func(Ymessage_file_msg, YMSGHOOK_STREAM, out, YMSGHOOK_FLUSH | YMSGHOOK_CLOSE);
  say("\n");
  char canonical[1024];
  Ywarnctrl_init(cannonical_design_name(canonical));
  // 18-21. Block memory, mode words, parameters.
  if (blockG) Ymalloc_blk_enable(1);
  start_search_settings();
  readpar();
  flood_toleranceG = 15.0 * router_tech()->pitch[1];
  // 22. The command line's script wins.
  if (do_fileG) {
    if (script_fileG)
      Ymessage_print2(YMSG_PLAIN | YMSG_NEWLINE, "main", "command line script overrides script:%s\n", script_fileG);
    script_fileG = do_fileG;
  }
  // 23. A parallel run's sockets, collector or companion, and slaves.
  if (rmodeG & (RMODE_MASTER | RMODE_SLAVE))
    parallel_init((rmodeG & RMODE_MASTER) ? Yhostname() : masterG, (rmodeG & RMODE_MASTER) ? 0 : portG);
  // 24-25. The interpreter and the command set.
  Tcl_FindExecutable(argv[0]);
  Tcl_Interp *interp = Tcl_CreateInterp();
  router_interpG = interp;
  if (Tcl_Channel stdout_channel = Tcl_GetStdChannel(TCL_STDOUT))
    Tcl_SetChannelOption(nullptr, stdout_channel, "-buffering", "line");
  Yprogram_exitFunction(ICflush_tcl_stdout);
  if (Tcl_Init(interp) != TCL_OK) Ymessage_print(YMSG_ERROR, "main", "Couldn't start Tcl package.\n");
  if (Blt_BgexecInit(interp) != TCL_OK) Ymessage_print(YMSG_ERROR, "main", "Couldn't start BLT package.\n");
  if (Coordinate_Init(interp) != TCL_OK) Ymessage_print(YMSG_ERROR, "main", "Couldn't start Coordinate package.\n");
  register_router_commands(interp);
  register_statistics_command(interp, &run_timer);
  // 26. The window, when graphics are on and a display is named.
  std::vector<char *> window_args = {argv[0]};
  if (geometryG) window_args.insert(window_args.end(), {const_cast<char *>("-geometry"), geometryG});
  window_args.push_back(nullptr);
  init_graphics(static_cast<int>(window_args.size()) - 1, window_args.data(), windowidG, interp);
  if (!graphicsG) rmodeG &= ~RMODE_GRAPHICS;
  // 27-28. The design and the pad hooks.
  char *script = read_input(designG, interp);
  SApad_init(pad_area_hook, pad_pin_position_hook);
  init_draw();
  // The collector learns the design's size once it is read.
  parallel_announce_design();
  parallel_passes_install();
  // 30-31. The command log; without graphics the message command and the
  // console reader.
  std::string ddid = std::string(designG) + ".ddid";
  FILE *log = Ytcllog_init(ddid.c_str(), 0, 0);
  Tcl_CreateObjCommand(interp, "icmessage", ICmessage_objfunc, nullptr, nullptr);
  ICsetInterpreter(interp);
  if (interpretG) ICtcl_stdin(interp, log, 0);
  // 32-33. The installation's start-up script, the editing command.
  source_init_script(interp);
  ICeditCellInit(interp);
  ICready_func(1);
  // 34. The script (a slave serves its master instead), then the end of the run.
  if (rmodeG & RMODE_SLAVE)
    parallel_slave_run();
  else
    run_script(interp, script, script != nullptr, log);
  parallel_end();
  Ymessage_flush();
  print_run_statistics();
  if (debugG) Ymalloc_dump();
  Ytcllog_exit();
  Yprogram_exit(0);
}
