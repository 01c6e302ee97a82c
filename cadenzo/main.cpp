// cadenzo, the flow manager: start-up in its fixed order (environment,
// options, design log, switches, interpreter), the translation flow, the
// flow file of the design's type, then the walk over it.
#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "flow.h"
#include "pictrel.h"
#include "startup.h"
#include "walk.h"
#include "window.h"
#include "yargs.h"
#include "ycluster.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"

namespace {

const char kVersion[] = "c2.0.0edu40d";
const char kBanner[] = "\nZorvex master control\n";

// These start at zero because they have static storage, so an option left off the command line
// reads as off. The flags in the table that are not declared here are shared with other parts of
// the program.
int helpG, windowidG, seedG, verboseG, mandatoryG, lockG, quietG, tkG;
// Null means not given. generalG doubles as text and switch: any name turns general mode on, which
// skips the translation flow and is passed on to choose the flow file.
char *designG, *do_fileG, *generalG, *startArgG, *flowDirArgG;
YARGLIST *stop_listG;
YARGVECTOR script_wordsG;

// The table is not const because main clears a flag bit in it before parsing. -n and -g write the
// same graphicsG, and -h and -H the same helpG. main's search of the table stops at the first
// entry with neither option nor descriptor, so new entries go before the end mark.
YARGDESC optionsG[] = {
    Yarg_header("cadenzo -- master control program",
                "This is the top level interface which controls the executions of the Zorvex system.  This program "
                "is responsible for controlling execution of the various program modules.  The execution flow is "
                "defined in the ./zorvex.xxx/flows directory.  The default flow is shown below.  In addition, this "
                "program controls the graphics interface."),
    {'h', 0, 0, {YARG_USAGE}, &helpG, "help {Print usage and exit}"},
    {'H', 0, 0, {YARG_USAGE}, &helpG, "Help {Print usage and exit}"},
    {'n', 0, 0, {YARG_UBOOL}, &graphicsG, "nog {no graphics mode                 (off)}"},
    {'g', 0, 0, {YARG_BOOL}, &graphicsG, "graphics {graphics mode                    (on)}"},
    {'e', 0, 0, {YARG_BOOL}, &graphicsErrorsG, "errors {open graphics to show errors     (off)}"},
    {'p', 0, 0, {YARG_UBOOL}, &autoflowG, "pick {[graphics only] interactive mode (off)}"},
    {'w', 0, 0, {YARG_INT}, &windowidG, "windowid {parasite graphics mode}"},
    {'D', 0, 0, {YARG_BOOL}, &debugG, "debug {debug mode on                    (off)}"},
    {'C', 0, 0, {YARG_BOOL}, &compressG, "COMPRESS {compress file mode on            (off)}"},
    {'x', 0, 0, {YARG_BOOL}, &exit_on_errorG, "exit {exit flow on error               (off)}"},
    {'X', 0, 0, {YARG_UBOOL}, &exit_waitG, "noexitwait {do not wait at exit on error     (off)}"},
    {'d', 0, 0, {YARG_STR}, &do_fileG, "do {do file name                     (none)}"},
    {'v', 0, 0, {YARG_BOOL}, &verboseG, "verbose {verbose mode on                  (off)}"},
    {'m', 0, 0, {YARG_BOOL}, &mandatoryG, "mandatory {mandatory execution mode on      (off)}"},
    {'i', 0, 0, {YARG_BOOL}, &tcl_stdinG, "interpret {tcl interpreter on               (off)}"},
    {'G', 0, 0, {YARG_STR}, &generalG, "general {general mode on                  (cadenzo)}"},
    {'s', 0, 0, {YARG_LISTSTR}, &stop_listG, "stop {stop after executing program     (none)}"},
    {'S', 0, 0, {YARG_STR}, &startArgG, "start {start executing program          (none)}"},
    {'R', 0, 0, {YARG_INT}, &seedG, "seed {random seed assignment"},
    {'l', 0, 0, {YARG_BOOL}, &lockG, "lock=TRUE {parallel lock on}"},
    {'q', 0, 0, {YARG_BOOL}, &quietG, "quiet {quiet mode on                    (off)}"},
    {'t', 0, 0, {YARG_BOOL}, &tkG, "Tk     {behave as a Tk interface         (off)}"},
    {'f', 0, 0, {YARG_STR}, &flowDirArgG, "flow_dir {name of flow directory}"},
    {' ', 0, YARG_POSITIONAL | YARG_REQUIRED, {YARG_STR}, &designG, "circuit {design name}"},
    {' ', 0, YARG_POSITIONAL | YARG_VECTOR, {YARG_STR}, &script_wordsG,
     "args    {do file script arguments         (none)}"},
    Yarg_end(),
};

void say(const char *text) { Ymessage_print(YMSG_PLAIN, nullptr, text); }

// Step 11: the switches in force; the stop programs are taken here, in
// automatic mode only.
void report_switches() {
  say("cadenzo switches:\n");
  // Debugging is switched on here, not merely reported, so option parsing and the design log's
  // start have already run without it.
  if (debugG) {
    say("\tdebug on.\n");
    Ydebug_init(1);
    Ymalloc_debug(1);
  }
  if (verboseG) say("\tVerbose mode on.\n");
  say(graphicsG ? "\tGraphics mode on.\n" : "\tGraphics mode off.\n");
  if (exit_on_errorG) say("\tFlow will terminate on error.\n");
  if (graphicsErrorsG) say("\tGraphics will be initialized on error if needed.\n");
  if (windowidG) say("\tcadenzo will inherit window.\n");
  // Interface mode runs no flow, so it leaves before the stop list is copied and before the flow's
  // own switches are reported.
  if (interfaceG) {
    say("\tTk mode on.\n");
    say("\n");
    return;
  }
  if (autoflowG) {
    say("\tAutomatic flow execution on - Autoflow ON.\n");
    if (startG) Ymessage_print2(YMSG_PLAIN, nullptr, "\tFirst programs in flow: %s\n", startG);
    if (stop_listG) {
      say("\tLast programs in flow:");
      // With -s given for programs a and b, both names are printed on one line and both enter
      // last_programsG; main narrows that set later.
      for (YARGLIST *s = stop_listG; s; s = s->next) {
        Ymessage_print2(YMSG_PLAIN, nullptr, " %s", s->text);
        last_programsG.insert(s->text);
      }
      say("\n");
    }
  } else {
    say("\tManual program execution mode - Autoflow OFF.\n");
  }
  if (mandatoryG) say("\tProgram execution is mandatory.\n");
  say(generalG ? "\tGeneral mode on.\n" : "\tZorvex mode on.\n");
  if (flowDirArgG) Ymessage_print2(YMSG_PLAIN, nullptr, "\n\tFlow directory given:%s\n\n", flowDirArgG);
  say("\n");
}

}  // namespace

int main(int argc, char **argv) {
  // Line buffering makes each finished line appear at once even when stdout is a pipe or a file.
  // It has to be set before anything is written to the stream.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // 1-2. Program record, clean-up handlers, heap.
  char name[256];
  const char *program = Yprogram_simplify_name(argv[0], name);
  Ycleanup_init(program, nullptr, 0);
  // The name the program is called by selects its role: as Vestrel it needs no design name, runs
  // in interface mode and passes Ymalloc_init a figure 32 times larger.
  bool vestrel = !strcmp(program, "Vestrel");
  Ymalloc_init(vestrel ? 8388608 : 262144);
  char *title = Yprogram_init(program, kVersion, Ydate_compiled(), vestrel ? 0 : 1);
  // 3. The install root.
  icdirG = getenv("ICDIR");
  if (!icdirG) {
    Ymessage_print(YMSG_ERROR, "cadenzo", "Can't get environment variable 'ICDIR'\n");
    Ymessage_print(YMSG_PLAIN, nullptr, "Please use setenv to set 'ICDIR' to Zorvex root directory\n");
    // The code below relies on Yprogram_exit not returning. As this test precedes option parsing,
    // even a request for help needs ICDIR.
    Yprogram_exit(65);
  }
  // 4. The options.
  if (vestrel)
    for (YARGDESC *e = optionsG; e->option || e->descriptor; e++)
      if (e->address == &designG) e->flags &= ~YARG_REQUIRED;
  // Any nonzero result ends the run with status 1, after the flows are listed below the usage
  // text.
  if (Yparseargs(argv, optionsG)) {
    show_flows();
    Yprogram_exit(1);
  }
  cktNameG = designG;
  startG = startArgG;
  if (flowDirArgG) flow_dirG = flowDirArgG;
  // Going through unsigned first avoids sign extension: where int has 32 bits and long 64, a seed
  // of -1 becomes 4294967295.
  randomSeedG = static_cast<unsigned long>(static_cast<unsigned>(seedG));
  for (int i = 0; i < script_wordsG.count; i++) script_argsG.push_back(static_cast<char **>(script_wordsG.values)[i]);
  // 5-7. The parameter file's heap switch, the introduction, the terminal hook.
  if (!tkG && designG) read_par_memory_messages(designG);
  // Static storage starts the buffer empty, so a quiet run hands Ylog_intro an empty string, while
  // other runs put the heading in first. The design log receives the same buffer later.
  static char banner[4096];
  if (quietG) {
    Ylog_intro(title, banner, 59);
    Ymessage_mode(YMSGMODE_SILENT);
  } else {
    strcpy(banner, kBanner);
    Ylog_intro(title, banner, 61);
  }
  Ymessage_func(Ymessage_stdout_msg, YMSGHOOK_STREAM, stdout, YMSGHOOK_REENTRY | YMSGHOOK_FLUSH);
  // 8-10. Interface mode, the design log, the message mode.
  interfaceG = tkG || vestrel;
  // Interface mode keeps no design log; under Vestrel designG may be null here.
  if (!interfaceG) {
    // The monitor's read_block accepts a start record only when the second word of its message is
    // exactly "started...", so this wording, after a one-word program name, must stay.
    std::string started = std::string(program) + " started...";
    Ylog_start(designG, started.c_str(), 1, argc, argv);
    Ylog_msg(banner, 0);
  }
  // With both -v and -q, the introduction is silent and verbose takes over from here.
  if (verboseG)
    Ymessage_mode(YMSGMODE_VERBOSE);
  else if (quietG)
    Ymessage_mode(YMSGMODE_SILENT);
  // 11-13. The switches, the interpreter, interface mode.
  report_switches();
  init_graphics(argc, argv, windowidG, &script_argsG);
  // Interface mode ends here with status 0. The do file is handed over only when graphics are off.
  if (interfaceG) {
    process_edit(graphicsG ? nullptr : do_fileG);
    Yprogram_exit(0);
  }
  add_flow_tcl_cmds();
  // 14-15. The lock, the hooks flushed.
  if (lockG) lock_design(designG);
  Ymessage_flush();
  // 16-18. The translation flow, the flow file, its design type.
  if (!generalG) input_translation();
  std::string path;
  // A null generalG asks for the standard flow. The path found is used for messages and kept in
  // flow_filenameG.
  FILE *flow = find_flow_file(generalG, &path);
  if (readobjects(flow, path.c_str())) Yprogram_exit(1);
  flow_filenameG = path;
  // Only general mode compares types, and a flow file that declares none accepts any design.
  if (generalG && flow_typeG != FLOW_TYPE_NONE) {
    int design_type = find_design_type();
    if (design_type != flow_typeG) {
      Ymessage_print2(YMSG_ERROR, "cadenzo", "Mismatch in design types.  Design:%s versus flow file:%s\n",
                      flow_type_msg(design_type), flow_type_msg(flow_typeG));
      Yprogram_exit(1);
    }
  }
  // 19. The programs that always run and the last stop program.
  if (!last_programsG.empty() || startG) {
    // The mandatory set is copied before keep_last_stop_program gets last_programsG, so it holds
    // all the stop programs and the start program, whatever that call drops.
    if (mandatoryG) {
      mandatory_pgmsG = last_programsG;
      if (startG) mandatory_pgmsG.insert(startG);
    }
    keep_last_stop_program(last_programsG);
  }
  // 20-21. The flow directory and the flow record.
  read_default_flow_link();
  write_flow_record(designG);
  // 22. The flow in the window.
  if (graphicsG) {
    set_window();
    draw_the_data(nullptr);
  }
  // 23-24. The walk (or the user's turn), and the end.
  if (!graphicsG || autoflowG) {
    // Without graphics nobody can pick programs, so -n forces the automatic walk even when -p was
    // given.
    autoflowG = 1;
    auto_flow();
    // After a walk with problems the window stays open for the user, unless -X turned the wait
    // off.
    if (problemsG && graphicsG && exit_waitG) process_graphics();
  } else {
    process_graphics();
  }
  // Callers learn of problems through the exit status: 1 if any remain recorded, else 0.
  Yprogram_exit(problemsG ? 1 : 0);
}
