// plarrow, the placement refinement and global routing program: start-up in
// its fixed order (options, parameters, interpreter and commands, design,
// placement), the script, the statistics of the run.
#include <tcl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "driver.h"
#include "graphics.h"
#include "groute.h"
#include "model.h"
#include "zsa.h"
#include "pictrel.h"
#include "quaddle.h"
#include "yargs.h"
#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "native.h"
#include "yprogram.h"
#include "ystats.h"
#include "ysystem.h"
#include "ytcllog.h"

// Carries one run from the command line to the exit status. Options are written straight into
// variables, and main turns them into message modes, directories and a transcript before it
// creates the Tcl interpreter, loads the design and runs the script. Much of the order is binding:
// defaults precede parsing, the groute directory precedes the files opened in it, and the commands
// are registered before any script is sourced. Two of the helper steps end the process themselves
// when they fail.
extern "C" int Blt_BgexecInit(Tcl_Interp *interp);

namespace {

const char kVersion[] = "g2.0.0edu40d";
const char kTitle[] = "\nRow-Based Placement and Global Routing Program\n";

// These initial values hold when an option is not given, so block memory and backup start switched
// on. Shared variables such as dographicsG get their default in main instead.
int helpG, blockG = 1, debugG, memdebugG, floorplanG, quietG, backupG = 1, verboseG, windowidG, seedG;
char *designG;

// Each row ties an option to the variable it fills. The design name is the one required positional
// argument, and main builds file names from it without a further check.
YARGDESC optionsG[] = {
    Yarg_header("Plarrow -- global routing program", "This program is used to global route row-based circuits."),
    {'h', 0, YARG_HIDDEN, {YARG_USAGE}, &helpG, "help (Print usage and exit)"},
    {'H', 0, YARG_HIDDEN, {YARG_USAGE}, &helpG, "Help (Print usage and exit)"},
    {'b', 0, YARG_HIDDEN, {YARG_UBOOL}, &blockG, "block (disable memoery block usage)"},
    {'n', 0, 0, {YARG_UBOOL}, &dographicsG, "nog {no graphics mode           (on)}"},
    {'D', 0, YARG_HIDDEN, {YARG_SBOOL}, &debugG, "Debug {debug mode on              (off)}"},
    {'f', 0, 0, {YARG_SBOOL}, &feed_alignG, "feed_align {feed align mode on         (off)}"},
    {'F', 0, 0, {YARG_SBOOL}, &floorplanG, "floorplan {floorplan estimation       (off)}"},
    {'D', 0, YARG_HIDDEN, {YARG_SBOOL}, &memdebugG, "memdebug {debug memory               (off)}"},
    {'C', 0, 0, {YARG_SBOOL}, &compactG, "COMPACT {compact files & save space (off)}"},
    {'e', 0, 0, {YARG_SBOOL}, &even_placementG, "even_placement {even placement mode        (off)}"},
    {'i', 0, 0, {YARG_SBOOL}, &incrementalG, "incremental {incremental mode on        (off)}"},
    {'q', 0, 0, {YARG_SBOOL}, &quietG, "quiet {quiet mode on              (off)}"},
    {'r', 0, 0, {YARG_UBOOL}, &backupG, "rewrite {rewrite data in route directory  (off)}"},
    {'R', 0, 0, {YARG_SBOOL}, &doDetailRouteG, "detail router {generate files for detail router (off)}"},
    {'s', 0, YARG_HIDDEN, {YARG_SBOOL}, &synthG, "synthesize {synthesize ideal pin positions}"},
    {'S', 0, 0, {YARG_INT}, &seedG, "seed {random seed assignment}"},
    {'v', 0, 0, {YARG_SBOOL}, &verboseG, "verbose {verbose mode on            (off)}"},
    {'w', 0, 0, {YARG_INT}, &windowidG, "windowid {parasite mode}"},
    {' ', 0, YARG_POSITIONAL | YARG_REQUIRED, {YARG_STR}, &designG, "circuit (design name)"},
    Yarg_end(),
};

// The text is itself the format, so a literal percent sign would have to be doubled.
void say(const char *format) { Ymessage_print2(YMSG_PLAIN, nullptr, format); }

// Step 9: the switches in force.
void report_switches(const char *program) {
  // More than a report: the branches below also start debugging and change rmodeG and umodeG, so
  // dropping this call would alter the run and not just the transcript.
  Ymessage_print2(YMSG_PLAIN, nullptr, "\n\n%s switches:\n", program);
  if (memdebugG) say("\tMemory debug on\n");
  if (debugG) {
    Ydebug_init(1);
    say("\tdebug on\n");
  }
  say(dographicsG ? "\tGraphics mode on\n" : "\tGraphics mode off\n");
  if (verboseG) say("\tVerbose mode on\n");
  if (incrementalG) say("\tIncremental mode on\n");
  if (!blockG) say("\tBlock memory mode disabled\n");
  // A seed of 0, the value without the option, is not listed.
  if (randomSeedG) Ymessage_print2(YMSG_PLAIN, nullptr, "\tRandom seed:%lu\n", randomSeedG);
  if (even_placementG) {
    say("\tWill read the row aligned placement.\n");
    // Takes back the default that main sets before parsing the options.
    rmodeG &= ~RMODE_IGNORE_FEEDS;
  }
  if (compactG) say("\tOutput files will be compacted to save space.\n");
  if (floorplanG) {
    say("\tFloorplanning mode enabled.\n");
    umodeG |= UMODE_FLOORPLAN;
  }
  say("\n");
}

// Step 10: groute (kept with option rewrite) and a fresh groute/output.
void make_output_directories() {
  // Option rewrite controls only the outer directory; the inner one gets a fixed 1. The inner path
  // lies inside the outer, so the outer call comes first.
  Ymkdir_backup("groute", backupG);
  Ymkdir_backup("groute/output", 1);
  if (YdirectoryExists("groute")) return;
  Ymessage_print2(YMSG_ERROR, "main", "Could not create %s.\n", "groute");
  Ymessage_print2(YMSG_ERROR, "main", "Must abort.  Please check permissions in %s.\n", Ygetwd());
  Yprogram_exit(1);
}

// Step 17: the installation's start-up script.
void source_init_script(Tcl_Interp *interp) {
  const char *icdir = getenv("ICDIR");
  // Unset and empty are treated alike. main only reports this condition and goes on; the run ends
  // here, before the design is read.
  if (!icdir || !*icdir) {
    Ymessage_print(YMSG_ERROR, "main", "Could not get Zorvex environment variable.\n");
    Yprogram_exit(1);
  }
  ICsource_install_script(interp, icdir, "tcl/global_route/init.tcl", 2);
}

}  // namespace

int main(int argc, char **argv) {
  // Stdout sent to a pipe or file would otherwise be fully buffered and show progress late. This
  // has to come before the first output.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // 1-2. Program record, clean-up handlers, heap, the queued banner.
  char name[256];
  const char *program = Yprogram_simplify_name(argv[0], name);
  Ycleanup_init(program, nullptr, 0);
  Ymalloc_init(0x200000);
  char *version = Yprogram_init(program, kVersion, Ydate_compiled(), 1);
  // The same text is used three times: queued now, written to the design log later, and put at the
  // head of the transcript.
  static char banner[2048];
  strcpy(banner, kTitle);
  Ylog_intro(version, banner, YLOG_INTRO_TITLE);
  Ymessage_queued(YMSG_IMMEDIATE, nullptr, banner);
  // 3. Defaults and the options.
  dographicsG = 1;
  rmodeG |= RMODE_IGNORE_FEEDS;
  // The parser writes into the variables directly, so the default of dographicsG has to be set
  // above; assigned after this call it would undo option n.
  Yparseargs_or_exit(argv, optionsG);
  cktNameG = designG;
  // Going through unsigned keeps a negative seed from being sign-extended. With a 32-bit int and a
  // 64-bit long, -1 becomes 4294967295.
  randomSeedG = static_cast<unsigned long>(static_cast<unsigned>(seedG));
  // 4-6. The parameter file's heap setting, the banner, the terminal hook.
  if (YfileExists((std::string(designG) + ".par").c_str())) Yreadpar_quiet_malloc(designG);
  if (memdebugG) Ymalloc_debug(1);
  Ymessage_queued(0, nullptr, nullptr);
  char shown[2048] = "";
  if (quietG) {
    Ylog_intro(version, shown, YLOG_INTRO_FIRSTLINE | YLOG_INTRO_PRINT);
  } else {
    strcpy(shown, kTitle);
    Ylog_intro(version, shown, YLOG_INTRO_TITLE | YLOG_INTRO_PRINT);
  }
  // Verbose overrides quiet here, as it does in the choice of message mode below.
  Ymessage_func(Ymessage_stdout_msg, quietG && !verboseG ? YMSGHOOK_TERMINAL : YMSGHOOK_STREAM, stdout,
                YMSGHOOK_REENTRY | YMSGHOOK_FLUSH);
  // 7-8. The design log and the message mode.
  std::string started = std::string(program) + " started...";
  Ylog_start(designG, started.c_str(), 1, argc, argv);
  Ylog_msg(banner, 0);
  // Verbose is tested first and so wins over quiet. A quiet level of 1 gives silent mode, a higher
  // one mute.
  if (verboseG) {
    Ymessage_mode(YMSGMODE_VERBOSE);
    rmodeG |= RMODE_VERBOSE;
  } else if (quietG == 1) {
    Ymessage_mode(YMSGMODE_SILENT);
  } else if (quietG > 1) {
    Ymessage_mode(YMSGMODE_MUTE);
  }
  // 9-11. Switches, directories, the transcript.
  report_switches(program);
  make_output_directories();
  // For a design named alu the transcript is groute/alu.gout, with .gout2 for even placement and
  // .fout for feed alignment. Feed alignment wins when both are set.
  std::string transcript = std::string("groute/") + designG +
                           (feed_alignG ? ".fout" : even_placementG ? ".gout2" : ".gout");
  // Needs the groute directory made just above. The stream stays in use until the statistics are
  // printed into it near the end of the run.
  FILE *out = Yfile_open(transcript.c_str(), "w", YFILE_FATAL | YFILE_REPORT);
  Ymessage_func(Ymessage_file_msg, YMSGHOOK_STREAM, out, YMSGHOOK_FLUSH | YMSGHOOK_CLOSE);
  // Written directly, because the banner was issued before the file hook existed.
  fputs(banner, out);
  // 12-13. Block memory, message limits, row evening, scale, parameters.
  if (blockG) Ymalloc_blk_enable(1);
  Ywarnctrl_init(designG);
  if (even_placementG) check_row_evening();
  set_design_scale();
  readpar();
  // 14-16. The install root, the interpreter, the command log, the commands.
  icdirG = getenv("ICDIR");
  if (!icdirG || !*icdirG) {
    Ymessage_print(YMSG_ERROR, "main", "ICDIR environment variable not set.\n");
    Ymessage_print(YMSG_ERROR, nullptr, "Please set it to Zorvex root directory\n");
  }
  // Tcl expects this call before the first interpreter is created, since it uses the program's
  // path to set up its library search.
  Tcl_FindExecutable(argv[0]);
  Tcl_Interp *interp = Tcl_CreateInterp();
  // Tcl keeps its own buffer for the stdout channel, which the setvbuf call at the top does not
  // reach, so line buffering is asked for again.
  if (Tcl_Channel stdout_channel = Tcl_GetStdChannel(TCL_STDOUT))
    Tcl_SetChannelOption(nullptr, stdout_channel, "-buffering", "line");
  Yprogram_exitFunction(ICflush_tcl_stdout);
  // A package that fails to start is only reported, here and in the next two lines; the run goes
  // on without it.
  if (Tcl_Init(interp) != TCL_OK) Ymessage_print(YMSG_ERROR, "main", "Couldn't start Tcl package.\n");
  if (Blt_BgexecInit(interp) != TCL_OK) Ymessage_print(YMSG_ERROR, "main", "Couldn't start BLT package.\n");
  if (Coordinate_Init(interp) != TCL_OK) Ymessage_print(YMSG_ERROR, "main", "Couldn't start Coordinate package.\n");
  std::string gdid = std::string("groute/") + designG + ".gdid";
  // The log is opened before the commands are registered, and its handle is later passed to
  // run_script as well.
  did_fileG = Ytcllog_init(gdid.c_str(), 0, 0);
  register_commands(interp);
  initgraphics(argc, argv, windowidG, interp);
  ICsetInterpreter(interp);
  // 17-18. The start-up script and the editing command.
  source_init_script(interp);
  // The start-up script has already run at this point, so it cannot rely on what this call sets
  // up.
  ICeditCellInit(interp);
  ICready_func(1);
  // 19-21. The design, the placement and rows, the timing budgets.
  readcells();
  init_draw();
  // With debug on the heap is dumped here and again after the script, so the two dumps bracket the
  // work in between.
  if (debugG) Ymalloc_dump();
  init_steiner_model();
  findcost();
  update_scan_chains();
  zsa_execute(1);
  zsa_execute(0);
  // 22-25. The script, the statistics, the end of the run.
  run_script(interp, script_fileG, did_fileG);
  Ymessage_flush();
  print_statistics();
  // The statistics go to the transcript in every run, and to stderr as well when verbose is on.
  Ystats_print(out);
  if (verboseG) Ystats_print(stderr);
  if (debugG) Ymalloc_dump();
  log_run_statistics();
  Ytcllog_exit();
  // Either flag alone makes the exit status 1, since the logical or is evaluated before the
  // conditional. The command log is closed first because this call ends the process.
  Yprogram_exit(exit_statusG || detail_route_failedG ? 1 : 0);
}
