// convox, the translator between the suite's own design files and the
// formats of other design tools: start-up, then the do file, then commands
// typed at standard input until a command ends the program.
#include <tcl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "constraints.h"
#include "native.h"
#include "netlist.h"
#include "pictrel.h"
#include "quaddle.h"
#include "rules.h"
#include "shell.h"
#include "verilog.h"
#include "yargs.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"
#include "ytcllog.h"

namespace {

const char kIntro[] = "\nZorvex translator\n";

int helpG, nographicsG = 1, graphicsG, noblockG, debugG, memdebugG, echoG, quietG, quiet_mallocG,
    verboseG, portG;
char *displayG, *geometryG, *do_fileG, *designG;
YARGVECTOR script_wordsG;

YARGDESC optionsG[] = {
    Yarg_header("convox -- Zorvex translation program",
                "This program is a TCL-based translation program which translates between external CAD "
                "languages and the Zorvex language.  Among the languages supported are LEF/DEF, EDIF "
                "2.0.0, SDF, verilog, and GDS2.  For more information, type 'ichelp' at the interpreter "
                "prompt."),
    {'h', 0, 0x10, {YARG_USAGE}, &helpG, "help (Print usage and exit)"},
    {'H', 0, 0x10, {YARG_USAGE}, &helpG, "Help (Print usage and exit)"},
    {'n', 0, 0x10, {YARG_UBOOL}, &nographicsG, "nog {no graphics mode           (on)}"},
    {'g', 0, 0, {YARG_SBOOL}, &graphicsG, "graphics {graphics mode              (off)}"},
    {'b', 0, 0, {YARG_SBOOL}, &noblockG, "block {Disable memory blocking    (off)}"},
    {'B', 0, 0, {YARG_SBOOL}, &backwards_compatG, "bcompat {backwards compatibility    (off)}"},
    {'%', 0, 0x10, {YARG_STR}, &displayG, "display {display            (off)}"},
    {'%', 0, 0x10, {YARG_STR}, &geometryG, "geometry {geometry            (off)}"},
    {'D', 0, 0x10, {YARG_SBOOL}, &debugG, "debug {debug mode on              (off)}"},
    {'M', 0, 0x10, {YARG_SBOOL}, &memdebugG, "memdebug {debug memory               (off)}"},
    {'e', 0, 0, {YARG_SBOOL}, &echoG, "echo {echo commands              (off)}"},
    {'E', 0, 0, {YARG_SBOOL}, &kiboeditG, "ezedit {enter Kibo editor mode        (off)}"},
    {'i', 0, 0x10, {YARG_SBOOL}, &tty_modeG, "tty {set tty mode            (off)}"},
    {'C', 0, 0, {YARG_SBOOL}, &compactG, "COMPACT {compact files & save space (off)}"},
    {'p', 0, 0x10, {YARG_INT}, &portG, "port {master port}"},
    {'q', 0, 0, {YARG_SBOOL}, &quietG, "quiet {quiet mode on              (off)}"},
    {'Q', 0, 0, {YARG_SBOOL}, &quiet_mallocG, "quiet_malloc {quiet alloc mode on          (off)}"},
    {'d', 0, 0, {YARG_STR}, &do_fileG, "do {do file name               (none)}"},
    {'v', 0, 0, {YARG_SBOOL}, &verboseG, "verbose {verbose mode on            (off)}"},
    {' ', 0, YARG_POSITIONAL, {YARG_STR}, &designG, "circuit (design name)"},
    {'a', 0, YARG_VECTOR, {YARG_STR}, &script_wordsG, "args    {do file script arguments   (none)}"},
    Yarg_end(),
};

// Step 11: argv, argc, argv0 and env(DISPLAY) in the interpreter.
void set_tcl_arguments(Tcl_Interp *interp, int argc, char **argv) {
  char *list = Tcl_Merge(argc - 1, argv + 1);
  Tcl_SetVar(interp, "argv", list, TCL_GLOBAL_ONLY);
  Tcl_Free(list);
  Tcl_SetVar(interp, "argc", std::to_string(argc - 1).c_str(), TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "argv0", argv[0], TCL_GLOBAL_ONLY);
  const char *display = displayG ? displayG : getenv("DISPLAY");
  if (display) Tcl_SetVar2(interp, "env", "DISPLAY", display, TCL_GLOBAL_ONLY);
}

}  // namespace

int main(int argc, char **argv) {
  char name[256];
  // Lines reach a pipe in the order they were printed, beside Tcl's output.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // 1. Program record, clean-up handlers, heap.
  const char *program = Yprogram_simplify_name(argv[0], name);
  Ycleanup_init(program, nullptr, 0);
  Ymalloc_init(0x100000);
  char *banner = Yprogram_init(program, CONVOX_VERSION, Ydate_compiled());
  // 2. The introduction goes before any message of the option parser.
  static char intro[2048];
  intro[0] = 0;
  strcpy(intro, kIntro);
  Ylog_intro(banner, intro, YLOG_INTRO_TITLE);
  Ymessage_queued(YMSG_IMMEDIATE, nullptr, intro);
  // 3. Defaults.
  FHequiv_size(20);
  Ystructure_check_ports(0);
  index_formatG = Ystrclone("[%d]");
  // 4. Options.
  Yparseargs_or_exit(argv, optionsG);
  // Every file of the design is named after it: an empty name names none.
  if (designG && !*designG) {
    Ymessage_print(YMSG_ERROR, "main", "The circuit name is empty: give the design's name.\n");
    Yprogram_exit(1);
  }
  script_argcG = script_wordsG.count;
  script_argvG = static_cast<char **>(script_wordsG.values);
  // 5. Memory settings of the parameter file and of the options.
  if (designG) {
    std::string par = std::string(designG) + ".par";
    if (access(par.c_str(), F_OK) == 0) Yreadpar_quiet_malloc(designG);
  }
  if (memdebugG) Ymalloc_debug(1);
  if (quiet_mallocG) Ymalloc_quiet(1);
  Ymessage_queued(0, nullptr, nullptr);
  // 6. Introduction, terminal hook, message mode.
  char shown[2048] = "";
  if (quietG) {
    Ylog_intro(banner, shown, YLOG_INTRO_FIRSTLINE | YLOG_INTRO_PRINT);
  } else {
    strcpy(shown, kIntro);
    Ylog_intro(banner, shown, YLOG_INTRO_TITLE | YLOG_INTRO_PRINT);
  }
  // The channel gives a terminal hook errors and warnings only, a stream
  // hook every message of the mode: quiet runs print errors only.
  Ymessage_func(Ymessage_stdout_msg, quietG && !verboseG ? YMSGHOOK_TERMINAL : YMSGHOOK_STREAM, stdout,
                YMSGHOOK_REENTRY | YMSGHOOK_FLUSH);
  if (verboseG)
    Ymessage_mode(YMSGMODE_VERBOSE);
  else if (quietG == 1)
    Ymessage_mode(YMSGMODE_SILENT);
  else if (quietG > 1)
    Ymessage_mode(YMSGMODE_MUTE);
  // 7. The switches in force.
  if (memdebugG) Ymessage_print(YMSG_PLAIN, nullptr, "\tMemory debug on.\n");
  if (kiboeditG) Ymessage_print(YMSG_PLAIN, nullptr, "\tKibo editor mode.\n");
  if (debugG) {
    Ydebug_init(1);
    Ymessage_print(YMSG_PLAIN, nullptr, "\tdebug on.\n");
  }
  if (backwards_compatG) Ymessage_print(YMSG_PLAIN, nullptr, "\tBackwards compatibility mode on.\n");
  if (graphicsG) {
    Ymessage_print(YMSG_PLAIN, nullptr, "\tGraphics mode on.\n");
    if (displayG) Ymessage_print2(YMSG_PLAIN, nullptr, "\tDisplay set to %s.\n", displayG);
  }
  if (noblockG) Ymessage_print(YMSG_PLAIN, nullptr, "\tBlock memory disabled.\n");
  cktNameG = Ystrclone(designG ? designG : "test");
  if (verboseG) Ymessage_print(YMSG_PLAIN, nullptr, "\tVerbose mode on.\n");
  if (!noblockG) Ymalloc_blk_enable(1);
  // 8. The design log.
  std::string started = std::string(program) + " started...";
  int log_flags = kiboeditG && strcmp(cktNameG, "icnone") == 0 ? 3 : 1;
  Ylog_start(cktNameG, started.c_str(), log_flags, argc, argv);
  Ywarnctrl_init(cktNameG);
  // 9. The interpreter.
  Tcl_FindExecutable(argv[0]);
  Tcl_Interp *interp = Tcl_CreateInterp();
  if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) Tcl_SetChannelOption(nullptr, out, "-buffering", "line");
  Yprogram_exitFunction(ICflush_tcl_stdout);
  interpreterG = interp;
  ICsetInterpreter(interp);
  if (Tcl_Init(interp) != TCL_OK) Ymessage_print(YMSG_ERROR, "main", "Couldn't start Tcl package.\n");
  // 10. The commands.
  register_general_commands(interp);
  if (Zorvex_Init(interp) != TCL_OK) Ymessage_print(YMSG_ERROR, "main", "Couldn't start Zorvex package.\n");
  if (ForeignFormat_Init(interp) != TCL_OK)
    Ymessage_print(YMSG_ERROR, "main", "Couldn't start Foreign File package.\n");
  if (Coordinate_Init(interp) != TCL_OK)
    Ymessage_print(YMSG_ERROR, "main", "Couldn't start Coordinate package.\n");
  // 11. Script arguments.
  set_tcl_arguments(interp, argc, argv);
  // 12. Units and the writers' hooks.
  Yscale_set(1000.0, -1);
  Yscale_modifier(2.0);
  init_fh(0, 0);
  Ynetlist_model_foreign(write_foreign_line);
  Ynetlist_expander_func(verilog_expand_hier_bind);
  // 13. The command log and the console reader.
  std::string tdid = std::string(cktNameG) + ".tdid";
  command_logG = Ytcllog_init(tdid.c_str(), 0, 0);
  ICtcl_stdin(interp, command_logG, (echoG ? IC_STDIN_ECHO : 0) | IC_STDIN_EXIT_AT_END);
  // 14. The install root.
  const char *icdir = getenv("ICDIR");
  if (!icdir) {
    Ymessage_print(YMSG_ERROR, "main", "Could not get Zorvex environment variable.\n");
    Yprogram_exit(1);
  }
  // 15. The start-up script.
  ICsource_install_script(interp, icdir, "tcl/translate/init.tcl", 0);
  // 16. The window.
  if (graphicsG) open_graphics(interp, argc, argv);
  // 17. The do file.
  if (do_fileG) process_do_file(interp, do_fileG);
  // 18. The console loop.
  fputs("% ", stdout);
  fflush(stdout);
  Tcl_ResetResult(interp);
  run_wait_loop();
  Ytcllog_exit();
  Yprogram_exit(0);
}
