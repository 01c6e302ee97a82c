// icsizer drives the layer sizer: it reads sizing rules, loads a GDS
// hierarchy or the routing into the sizer's input layers and runs a job.
#include <cstdlib>
#include <cstring>

#include "editing.h"
#include "shell.h"
#include "sizer.h"
#include "ymessage.h"

namespace {

// Parses the words of the command and passes them to the sizer, choosing a handler by the first
// word. Rules and loaded layers do not pass back through here, so the handlers share nothing but
// the tile-map bit in bmodeG. Rules can be read by their own command or by exec itself just before
// the job. The loaders and rule readers answer 0 for success, which is turned into Tcl codes here.
constexpr const char *kRoutine = "icsizer";

// The format gets one word, the command's name unless the caller gives another, so a message may
// hold at most one %s.
int error(const char *format, const char *word = kRoutine) {
  Ymessage_print2(YMSG_ERROR, kRoutine, format, word);
  return TCL_ERROR;
}

int usage() {
  Ymessage_print3(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  for (const char *line :
       {"%s readrules <ruleFile> [-dracula]\n", "%s loadgds [-max_depth <integer>] [-all_layers] <toplevelcell>\n",
        "%s loadrouting\n",
        "%s exec [-gds <cell>] [-out <cell>] [-nomap] [-routing] [-model <cell>] [-out <cell>] [-nomap] "
        "[-induced_keepouts_only] [-routing] [-script {script}] [-rules <filename>]\n"})
    Ymessage_print3(YMSG_ERROR, nullptr, line, kRoutine);
  return TCL_ERROR;
}

// The rules read from a file or a script: 0 read; otherwise an error, since
// a job run on rules that were not read sizes nothing the user asked for.
int read_rules(const char *text, bool script, bool dracula) {
  // The dracula reader takes no script flag, so that form works on files only.
  int status = dracula ? dracularules_read(text) : sizerules_read(text, script ? 1 : 0);
  if (status == 0) {
    Ymessage_print2(YMSG_PLAIN, nullptr, "%s read.\n", text);
    return TCL_OK;
  }
  // A negative status means the file could not be read, a positive one that its rules have syntax
  // errors. For a script the message shows "-script" in place of the whole text.
  if (status < 0) return error("Could not read rules file:%s\n", text);
  return error("Syntax errors in rules:%s\n", script ? "-script" : text);
}

int readrules(int argc, const char **argv) {
  if (argc < 3) return error("Not enough argument to the readrules option.\n");
  const char *file = nullptr;
  bool dracula = false, script = false;
  for (int i = 2; i < argc; ++i) {
    // Only the first four characters count, so "-dra" is enough.
    if (!strncmp(argv[i], "-dra", 4)) dracula = true;
    else if (!strcmp(argv[i], "-script")) {
      if (++i >= argc) return error("Script not supplied for %s -script option.\n");
      // File and script share one variable and the last one given wins: a file name after -script
      // clears the script flag again.
      file = argv[i], script = true;
    } else file = argv[i], script = false;
  }
  if (!file) return error("Rules file was not specified.\n");
  // A script cancels -dracula, wherever the two stand on the line.
  return read_rules(file, script, dracula && !script);
}

int loadgds(int argc, const char **argv) {
  if (argc < 3) return error("Not enough argument to the loadgds option.\n");
  const char *top = nullptr;
  // The depth stays -1 when no -max_depth is given.
  int depth = -1, all = 0;
  for (int i = 2; i < argc; ++i) {
    if (!strcmp(argv[i], "-max_depth")) {
      if (++i >= argc) return error("Not enough argument to the -max_depth option.\n");
      depth = static_cast<int>(strtol(argv[i], nullptr, 10));
    } else if (!strncmp(argv[i], "-all", 4)) all = 1;
    else top = argv[i];
  }
  if (!top) return error("No toplevel cell specified.\n");
  return sizer_load_gds(top, depth, all) ? TCL_ERROR : TCL_OK;
}

int exec(int argc, const char **argv) {
  // Set at the start of each job and cleared by -nomap, so that option does not carry over to the
  // next exec.
  bmodeG |= SIZER_BMODE_TILEMAP;
  const char *input = nullptr, *output = nullptr, *rules = nullptr, *script = nullptr;
  int flags = 0, kind = SIZER_OUT_GDS, induced = 0;
  for (int i = 2; i < argc; ++i) {
    const char *w = argv[i];
    // Takes the word after an option and moves i past it, so the loop does not read it as an
    // option. After a missing word the error is already printed and the caller only returns.
    auto value = [&](const char *message) -> const char * {
      if (i + 1 >= argc) {
        error(message);
        return nullptr;
      }
      return argv[++i];
    };
    if (!strcmp(w, "-gds")) {
      if (!(input = value("Not enough argument to the -gds option.\n"))) return TCL_ERROR;
      // -gds and -model share the input name and clear each other's flag, so the last one wins.
      // The routing flag is separate: "-gds top -model m1 -routing" loads model m1 and the
      // routing.
      flags = (flags | SIZER_LOAD_GDS) & ~SIZER_LOAD_MODEL;
    } else if (!strcmp(w, "-model")) {
      if (!(input = value("Not enough argument to the -model option.\n"))) return TCL_ERROR;
      flags = (flags | SIZER_LOAD_MODEL) & ~SIZER_LOAD_GDS;
    } else if (!strcmp(w, "-out")) {
      if (!(output = value("Not enough argument to the -out option.\n"))) return TCL_ERROR;
      kind = SIZER_OUT_GDS;
    } else if (!strcmp(w, "-outmodel")) {
      if (!(output = value("Not enough argument to the -outmodel option.\n"))) return TCL_ERROR;
      // -out and -outmodel also share one name, and the last one sets both the name and the kind
      // of output.
      kind = SIZER_OUT_MODEL;
    } else if (!strncmp(w, "-nom", 4)) {
      bmodeG &= ~SIZER_BMODE_TILEMAP;
    } else if (!strncmp(w, "-induced", 8)) {
      induced = SIZER_INDUCED_ONLY;
    } else if (!strncmp(w, "-rou", 4)) {
      flags |= SIZER_LOAD_ROUTING;
    } else if (!strcmp(w, "-rules")) {
      if (!(rules = value("Rules not supplied for %s -rules option.\n"))) return TCL_ERROR;
    } else if (!strcmp(w, "-script")) {
      if (!(script = value("Script not supplied for %s -script option.\n"))) return TCL_ERROR;
    } else {
      return error("Unknown option:%s\n", w);
    }
  }
  // Rules are read only after the whole line has parsed, so a wrong option leaves the sizer's
  // rules untouched. With both options the file is read before the script, and a failure of either
  // stops the job.
  if (rules && read_rules(rules, false, false) != TCL_OK) return TCL_ERROR;
  if (script && read_rules(script, true, false) != TCL_OK) return TCL_ERROR;
  // Input and output are null when their options were not given. No status is taken from the job,
  // so the command answers TCL_OK once it has run.
  sizer_exec(input, output, flags, kind, induced);
  return TCL_OK;
}

}  // namespace

int sizer_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2 || !strcmp(argv[1], "-help")) return usage();
  Tcl_ResetResult(interp);
  // Words are matched by their first letters: "loadr" and "loadg" are the shortest forms that tell
  // the two loads apart, and a plain "load" is unknown. exec must be written in full.
  if (!strncmp(argv[1], "read", 4)) return readrules(argc, argv);
  if (!strncmp(argv[1], "loadr", 5)) {
    sizer_routing_load();
    return TCL_OK;
  }
  if (!strncmp(argv[1], "loadg", 5)) return loadgds(argc, argv);
  if (!strcmp(argv[1], "exec")) return exec(argc, argv);
  return error("Unknown option:%s\n", argv[1]);
}
