// The general commands the translator registers itself: program control,
// exit policies, the wait loop and the design-wide settings.
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "def.h"
#include "native.h"
#include "netlist_tools.h"
#include "pictrel.h"
#include "quaddle.h"
#include "shell.h"
#include "sta.h"
#include "structure.h"
#include "timing.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystats.h"
#include "ystring.h"
#include "ysystem.h"
#include "ytcllog.h"

namespace {

using Argv = const char **;

// Help is recognised only when -help is the sole argument; with further words it is treated like
// any other word by the handler.
bool is_help(int argc, Argv argv) { return argc == 2 && strcmp(argv[1], "-help") == 0; }

// The array reference lets the compiler count the lines, so a braced list can be passed without a
// length. Returning TCL_ERROR lets a handler print its usage and leave in one statement, which
// also means that asking for help ends as a Tcl error.
template <size_t N>
int usage(const char *routine, const char *const (&lines)[N]) {
  usage_lines(routine, lines, N);
  return TCL_ERROR;
}

// Tcl copies the text because of TCL_VOLATILE, so local buffers and strings about to be destroyed
// may be passed.
void set_result(Tcl_Interp *interp, const char *text) { Tcl_SetResult(interp, const_cast<char *>(text), TCL_VOLATILE); }

// [on/off] settings: with one argument the setting takes its boolean value;
// the answer is "1" or "0".
int boolean_setting(Tcl_Interp *interp, const char *word, int *setting) {
  // A null word means a query and leaves the setting alone. When the word is no boolean,
  // Tcl_GetBoolean leaves its message in the interpreter and does not store a value, so the old
  // setting survives.
  if (word && Tcl_GetBoolean(interp, word, setting) != TCL_OK) return TCL_ERROR;
  set_result(interp, *setting ? "1" : "0");
  return TCL_OK;
}

// The command log is shut down first and its pointer cleared, so that code run by Yprogram_exit
// finds no log there. Nothing follows that call, so the handler counts on it not coming back.
int exit_cmd(ClientData, Tcl_Interp *, int argc, Argv argv) {
  if (is_help(argc, argv)) return usage("icexit", {"Help:\n", "icexit : exits the program gracefully.\n"});
  Ytcllog_exit();
  command_logG = nullptr;
  Yprogram_exit(0);
}

// Each row is a heading and a list of command names. The names must be parted by exactly one
// space, since help_cmd cuts at each space and a doubled one would print an empty name.
const char *const kCatalogue[][2] = {
    {"Zorvex read commands:\n",
     "icread_blk icread_ckt icread_con icread_lib icread_routing icread_par icread_placement icread_ic"},
    {"Zorvex write commands:\n",
     "icwrite_blk icwrite_ckt icwrite_con icwrite_lib icwrite_routing icwrite_par icwrite_placement icwrite_ic"},
    {"Cadence read commands:\n", "icread_lef icread_def"},
    {"Cadence write commands:\n", "icwrite_lef icwrite_def"},
    {"CCT (Cadence) commands:\n", "icread_cct icwrite_cct"},
    {"Silicon Valley Research commands:\n",
     "icread_cdl icread_pdl icread_pif icread_sdl icread_srf icread_tdl icwrite_cdl icwrite_pdl icwrite_pif "
     "icwrite_sdl icwrite_tdl"},
    {"Edif commands:\n", "icread_edif icwrite_edif"},
    {"Verilog commands:\n", "icread_verilog icflatten_verilog icwrite_verilog"},
    {"VHDL commands:\n", "icread_vhdl icflatten_vhdl icwrite_vhdl"},
    {"CIF commands:\n", "iccif_define icwrite_routing_cif"},
    {"GDS2 commands:\n", "icread_gds2 icwrite_gds2 icgds_define"},
    {"SDF commands:\n", "icread_sdf icwrite_routing_sdf"},
    {"PDEF commands:\n", "icread_pdef icwrite_pdef"},
    {"Other commands:\n",
     "icadd_virtual_rows icblock_align iccase iccheck_ports iccompare_netlists iccontext_free icdesign_name "
     "icequiv_cons icexit_on_error icfree_instances icfeedthru ichierarchy_divider icmodel icnumber_rows "
     "icnum_instances icread_spice icrename icrouting_frame icrouting_grid icrouting_origin icscale "
     "icscript_args icsite_type icstatus icsubchip"},
};

// The catalogue names every command of the translator; those not
// registered, and the foreign-format commands whose workers are still to
// come, are marked as not built.  icnum_instances is the one variable it
// names: the translator links it, so it counts as there.
int help_cmd(ClientData, Tcl_Interp *interp, int, Argv) {
  Ymessage_print(YMSG_PLAIN, nullptr, "In addition to the basic Tcl commands,\n");
  Ymessage_print(YMSG_PLAIN, nullptr, "The following commands are available\n");
  for (const auto &entry : kCatalogue) {
    Ymessage_print(YMSG_PLAIN, nullptr, entry[0]);
    std::string names = entry[1];
    // For "icread_lef icread_def" the first cut ends at 10 and the next starts at 11; the second
    // finds no space, ends at the size 21 and moves start to 22, which stops the loop.
    for (size_t start = 0; start < names.size();) {
      size_t end = names.find(' ', start);
      if (end == std::string::npos) end = names.size();
      const std::string name = names.substr(start, end - start);
      Tcl_CmdInfo info;
      // The variable lookup is made at global level and without asking for an error message, so a
      // name that is neither command nor variable simply yields null.
      const bool registered = Tcl_GetCommandInfo(interp, name.c_str(), &info) != 0 ||
                              Tcl_GetVar(interp, name.c_str(), TCL_GLOBAL_ONLY) != nullptr;
      const bool built = registered && foreign_command_built(name.c_str());
      Ymessage_print2(YMSG_PLAIN, nullptr, "   %s%s\n", name.c_str(), built ? "" : " (not built yet)");
      start = end + 1;
    }
  }
  Ymessage_print(YMSG_PLAIN, nullptr, "To get addition information on an individual command,\n");
  Ymessage_print(YMSG_PLAIN, nullptr, "type the command name followed by \"-help\"\n\n");
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// The first argument is either the word graphics, matched by "gr", or the value itself. Without a
// value the current setting is answered and nothing changes.
int exit_on_error_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || argc > 3)
    return usage("icexit_on_error", {"Wrong # of args!\n", "icexit_on_error [{on | off}]\n",
                                     "icexit_on_error graphics [{on | off}]\n",
                                     "This function controls whether the program exits in a script file.\n",
                                     "Default: on\n"});
  // Must come before the test for three words below: "graphics on" is the only form with three
  // words that is accepted, and it acts on error_log_windowG and not on exit_on_errorG.
  if (argc >= 2 && strncmp(argv[1], "gr", 2) == 0)
    return boolean_setting(interp, argc == 3 ? argv[2] : nullptr, &error_log_windowG);
  if (argc == 3)
    return usage("icexit_on_error", {"Wrong # of args!\n", "icexit_on_error [{on | off}]\n",
                                     "icexit_on_error graphics [{on | off}]\n",
                                     "This function controls whether the program exits in a script file.\n",
                                     "Default: on\n"});
  return boolean_setting(interp, argc == 2 ? argv[1] : nullptr, &exit_on_errorG);
}

int exit_on_bind_error_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || argc > 2)
    return usage("icexit_on_bind_error",
                 {"Wrong # of args!\n", "icexit_on_bind_error [{on | off}]\n",
                  "This function controls whether the program exits when we experience a bind error.\n",
                  "Default: on\n"});
  if (argc == 2) {
    int on;
    // The value goes through a local first, so a word that is no boolean never reaches
    // Ystructure_exit_on_bind_error.
    if (Tcl_GetBoolean(interp, argv[1], &on) != TCL_OK) return TCL_ERROR;
    Ystructure_exit_on_bind_error(on);
  }
  // The value is held behind this function, so it is read back by calling it with -1, which stands
  // for a query here, unlike the 0 or 1 passed above.
  set_result(interp, Ystructure_exit_on_bind_error(-1) ? "1" : "0");
  return TCL_OK;
}

int exit_on_incomplete_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || argc > 2) {
    const char *lines[] = {
        "Wrong # of args!",
        "icexit_on_incomplete [{on | off}] : this function controls whether graphics are invoked when script "
        "fails to complete all statements.  Normally, this command will be used when icexit_on_error is false "
        "as that command supercedes this command.  When true graphics will be executed, and the log file will "
        "be opened to display error.\n"};
    usage_wrapped("icexit_on_incomplete", lines, 2);
    Ymessage_print(YMSG_ERROR, nullptr, "Default: off\n");
    return TCL_ERROR;
  }
  // A word beginning with "sc" is accepted without changing anything and gives an empty result. It
  // has to be caught here, because boolean_setting would reject it as no boolean.
  if (argc == 2 && strncmp(argv[1], "sc", 2) == 0) {
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  return boolean_setting(interp, argc == 2 ? argv[1] : nullptr, &exit_on_incompleteG);
}

// Starts a program with the remaining words as its arguments and waits for it before the script
// goes on. A failed start prints an error message but still returns TCL_OK, so the script is not
// stopped by it.
int launch_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv))
    return usage("iclaunch", {"Wrong # of args!\n", "iclaunch program program_args\n"});
  Tcl_ResetResult(interp);
  if (argc < 2) return TCL_OK;  // nothing to start
  std::vector<char *> words;
  for (int i = 1; i < argc; i++) words.push_back(const_cast<char *>(argv[i]));
  // The argument vector ends with a null pointer, the way the exec family of calls expects it. The
  // words still belong to Tcl, and the vector only borrows them for the length of this call.
  words.push_back(nullptr);
  int pid = _Yexec(words.data(), 0);
  if (pid <= 0) {
    Ymessage_print2(YMSG_ERROR, "iclaunch", "Could not start %s\n", argv[1]);
    return TCL_OK;
  }
  int status = 0;
  // Waiting also collects the ended child, so it does not stay behind as a zombie. Its exit status
  // is not passed on to the script.
  Ywaitpid(pid, &status, 0);
  return TCL_OK;
}

int status_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || argc > 2)
    return usage("icstatus",
                 {"Wrong # of args!\n", "icstatus - returns the number of errors and warnings of the current execution.\n",
                  "icstatus system - returns information about the system resources used by this program.\n"});
  // Only the word system, in any letter case, selects the resource report, which goes to stderr
  // and leaves the result empty. Another single word gets the message counts, as if no word had
  // been given.
  if (argc == 2 && strcasecmp(argv[1], "system") == 0) {
    Ystats_print(stderr);
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  // The fixed text takes 26 characters and two 32-bit counts at most 11 each, so 128 bytes leave
  // ample room.
  char text[128];
  snprintf(text, sizeof text, "Status: warnings:%d errors:%d\n", Ymessage_get_warncount(),
           Ymessage_get_errorcount());
  set_result(interp, text);
  return TCL_OK;
}

int tools_version_cmd(ClientData, Tcl_Interp *interp, int, Argv) {
  set_result(interp, CONVOX_VERSION);
  return TCL_OK;
}

int script_args_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv))
    return usage("icscript_args", {"Help:\n", "icscript_args : returns the arguments passed to script on command line.\n"});
  std::string text;
  // Each argument is followed by a space, the last one too: the arguments a and b give "a b ". The
  // word none is answered only when there are no arguments at all.
  for (int i = 0; i < script_argcG; i++) text += std::string(script_argvG[i]) + " ";
  set_result(interp, text.empty() ? "none" : text.c_str());
  return TCL_OK;
}

// Takes no arguments, so -help ends in the usage text through the same count test. The name is
// answered as stored, without the suffix handling that design_name_cmd applies.
int circuitname_cmd(ClientData, Tcl_Interp *interp, int argc, Argv) {
  if (argc != 1) return usage("iccircuitname", {"Wrong # of args!\n", "iccircuitname\n"});
  set_result(interp, cktNameG);
  return TCL_OK;
}

// The name without a generated suffix after its last underscore: final,
// entire, pads, top, or R followed by nothing but digits.
std::string without_suffix(const std::string &name) {
  // Only the part after the last underscore is looked at, so at most one suffix goes:
  // "chip_final_R2" becomes "chip_final". A name without an underscore comes back whole.
  size_t cut = name.rfind('_');
  if (cut == std::string::npos) return name;
  std::string suffix = name.substr(cut + 1);
  bool generated = suffix == "final" || suffix == "entire" || suffix == "pads" || suffix == "top";
  // The search for a non-digit starts after the R: "chip_R12" has none and becomes "chip", while
  // "chip_R1a" is kept. A bare R counts as generated too, as the search then starts at the end of
  // the suffix and finds nothing.
  if (!suffix.empty() && suffix[0] == 'R')
    generated = suffix.find_first_not_of("0123456789", 1) == std::string::npos;
  return generated ? name.substr(0, cut) : name;
}

// Reads its options in any order before acting, so a bad word anywhere leaves the design name
// untouched. The name answered after -set is the one that was stored, which can differ from the
// word given.
int design_name_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  const char *lines[] = {"Wrong # of args!", "icdesign_name [-basename]", "icdesign_name [-set <design_name>]\n",
                         "Returns the name of the design\n",
                         "Option: -basename returns the design base name by removing the _R# or _final suffix.",
                         "Option: -set sets the design name.\n"};
  if (ICbase_help(objc, objv)) {
    usage_wrapped("icdesign_name", lines, 6);
    return TCL_ERROR;
  }
  bool strip = true;
  const char *new_name = nullptr;
  for (int i = 1; i < objc; i++) {
    const char *word = Tcl_GetString(objv[i]);
    if (strncmp(word, "-base", 5) == 0) {
      strip = false;
    } else if (strcmp(word, "-set") == 0) {
      if (i + 1 >= objc) {
        Ymessage_print(YMSG_ERROR, "icdesign_name", "Not enough options to the -set option\n");
        return TCL_ERROR;
      }
      // The index moves on here so that the name is not read as an option itself. If -set is given
      // more than once, the last name counts.
      new_name = Tcl_GetString(objv[++i]);
    } else {
      usage_wrapped("icdesign_name", lines, 6);
      return TCL_ERROR;
    }
  }
  std::string answer;
  if (new_name) {
    answer = strip ? without_suffix(new_name) : new_name;
    // cktNameG owns its text, so the old copy is freed before a new one takes its place. The
    // answer is already held in its own string by then, and any other pointer to the old name is
    // dead from here on.
    Ymalloc_free(cktNameG);
    cktNameG = Ystrclone(answer.c_str());
  } else {
    answer = strip ? without_suffix(cktNameG) : cktNameG;
  }
  // The name is answered as a list of one element, so a name with spaces or braces is quoted by
  // Tcl. The temporary vector lives until the end of the statement, long enough for the new list
  // to take hold of its element.
  Tcl_SetObjResult(interp, Tcl_NewListObj(1, std::vector<Tcl_Obj *>{Tcl_NewStringObj(answer.c_str(), -1)}.data()));
  return TCL_OK;
}

// The position in this table is the value kept in key_caseG and str_caseG, and check_case relies
// on 2 being lower and 3 being upper. Changing the order means changing case_cmd and check_case
// with it.
const char *const kCaseWords[] = {"sensitive", "insensitive", "lower", "upper"};

// One body serves both settings: the first word picks the variable and the second, if given, the
// mode. All words are matched by their opening letters, so "iccase key lo" sets key_caseG to 2 and
// answers "lower".
int case_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  const char *const lines[] = {"Wrong # of args!\n",
                               "iccase keyword [sensitive | insensitive | lower | upper ]\n",
                               "iccase ident [sensitive | lower | upper ]\n",
                               "Options:\n",
                               "sensitive: reads input unchanged but compares case sensitive.\n",
                               "insensitive: reads input unchanged and compares insensitive.\n",
                               "lower: converts input to lower case.\n",
                               "upper: converts input to upper case.\n",
                               "With only 1 argument returns current setting of\n",
                               "ident or keyword.\n"};
  if (is_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "iccase", "Deprecated function.\n");
    return TCL_ERROR;
  }
  bool keyword = argc >= 2 && strncmp(argv[1], "key", 3) == 0;
  bool ident = argc >= 2 && strncmp(argv[1], "ident", 5) == 0;
  if ((!keyword && !ident) || argc > 3) return usage("iccase", lines);
  int *setting = keyword ? &key_caseG : &str_caseG;
  if (argc == 3) {
    const char *mode = argv[2];
    // -1 marks a mode that no test recognised. "insensitive" is tested for keywords only, so for
    // identifiers it stays at -1 and is refused before anything has been stored.
    int value = -1;
    if (strncmp(mode, "sens", 4) == 0) value = 0;
    else if (keyword && strncmp(mode, "insens", 6) == 0) value = 1;
    else if (strncmp(mode, "lo", 2) == 0) value = 2;
    else if (strncmp(mode, "up", 2) == 0) value = 3;
    if (value < 0) {
      Ymessage_print(YMSG_ERROR, "iccase", keyword ? "Invalid keyword option.\n" : "Invalid identifier option.\n");
      return usage("iccase", lines);
    }
    *setting = value;
    // The mode is also placed in the environment, replacing an earlier value, so that programs
    // started afterwards inherit it.
    setenv(keyword ? "FHPARSER_KEYWORD_CASE" : "FHPARSER_IDENT_CASE", kCaseWords[value], 1);
  }
  // The stored value is used directly as an index, so both settings must stay between 0 and 3; the
  // code above stores no others.
  set_result(interp, kCaseWords[*setting]);
  return TCL_OK;
}

int context_free_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "iccontext", "Deprecated function.\n");
    return TCL_ERROR;
  }
  // Any word other than "on" switches the setting off, so a misspelt value is not reported. The
  // call with -1 below asks for the current state.
  if (argc == 2) Yreadpar_context_free(strcasecmp(argv[1], "on") == 0 ? 1 : 0);
  set_result(interp, Yreadpar_context_free(-1) ? "on" : "off");
  return TCL_OK;
}

int hierarchy_divider_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || argc > 2)
    return usage("ichierarchy_divider",
                 {"Wrong # of args!\n", "ichierarchy_divider [character] - sets and gets the hierarchy divider character\n"});
  // A heap copy is handed over and not the argument itself, because argv belongs to Tcl and may be
  // gone once the command ends. A null argument makes the call a plain query.
  const char *divider = SAtime_divider(argc == 2 ? Ystrclone(argv[1]) : nullptr);
  set_result(interp, divider ? divider : "");
  return TCL_OK;
}

// Only the first byte of the argument is used, and an empty one is refused because it has none.
// This is a setter only: there is no form that answers the current character.
int sep_char_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc != 2 || is_help(argc, argv) || !argv[1][0])
    return usage("icsep_char", {"Wrong # of args!\n", "icsep_char <character> | -help\n", "sets the separation character.\n",
                                "default is ':'.\n"});
  // The cast keeps bytes above 127 from turning into negative numbers where char is signed.
  Ywiring_sep_char(static_cast<unsigned char>(argv[1][0]));
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// The setting is a single bit of bmodeG, so it is set or cleared by masking and the other modes in
// the same word are kept. Without a value the bit is only read.
int mode_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc < 2 || is_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "icmode", "Wrong # of args!\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "%s foreign [boundary|center]\n", "icmode");
    return TCL_ERROR;
  }
  if (strncmp(argv[1], "for", 3) != 0) {
    Ymessage_print2(YMSG_ERROR, "icmode", "Unknown option:%s to %s command.\n", argv[1], "icmode");
    return TCL_ERROR;
  }
  if (argc == 3) {
    if (strncmp(argv[2], "boun", 4) == 0)
      bmodeG &= ~BMODE_FOREIGN_CENTRE;
    else if (strncmp(argv[2], "cent", 4) == 0)
      bmodeG |= BMODE_FOREIGN_CENTRE;
    else {
      Ymessage_print2(YMSG_ERROR, "icmode", "Unknown option:%s to %s %s command.\n", argv[2], "icmode", argv[1]);
      return TCL_ERROR;
    }
  }
  set_result(interp, (bmodeG & BMODE_FOREIGN_CENTRE) ? "center" : "boundary");
  return TCL_OK;
}

// [1 | 0] settings answered as "1" or "0".
int flag_setting(Tcl_Interp *interp, int argc, Argv argv, int *value) {
  if (argc == 2 && Tcl_GetBoolean(interp, argv[1], value) != TCL_OK) return TCL_ERROR;
  set_result(interp, *value ? "1" : "0");
  return TCL_OK;
}

int subchip_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || argc > 2)
    return usage("icsubchip", {"Wrong # of args!\n", "icsubchip [1 | 0 | -help] \n", "     1:   subchip mode on (default)\n",
                               "     0:   chip level mode\n", "returns the current state.\n",
                               "Subchip mode add phantom pads to complete I/O connections.\n"});
  // subchipG is changed in place, and only when the word is a valid boolean.
  return flag_setting(interp, argc, argv, &subchipG);
}

int global_nets_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || argc > 2)
    return usage("icglobal_nets", {"Wrong # of args!\n", "icglobal_nets [1 | 0 | -help] \n", "     1:   explicit (default)\n",
                                   "     0:   implicit\n", "If global nets are explicit, they exist in the netlist.\n",
                                   "Otherwise, they are implicitly referenced using the\n",
                                   "NET <netname> GLOBAL constraint in the .con file.\n"});
  // The setting is one bit in bmodeG, so flag_setting works on a local copy holding 0 or 1. The
  // bit is written back only after success, and a query writes back the value it already had.
  int explicit_nets = (bmodeG & BMODE_GLOBAL_EXPLICIT) != 0;
  if (flag_setting(interp, argc, argv, &explicit_nets) != TCL_OK) return TCL_ERROR;
  bmodeG = explicit_nets ? (bmodeG | BMODE_GLOBAL_EXPLICIT) : (bmodeG & ~BMODE_GLOBAL_EXPLICIT);
  return TCL_OK;
}

// The type is stored in the model's versions that exist at the time of the call, so models have to
// be read before this runs; an empty model tree is answered with an error and the usage text.
int feedthru_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  const char *const lines[] = {"Wrong # of args!\n", "icfeedthru <string>\n", "Specifies the model to be used as a feedthru.\n",
                               "Any number of feedthru models may be specified\n", "by repeated invocation of this command.\n",
                               "This command should be executed after model\n", "information is entered by a read command.\n"};
  if (argc != 2 || is_help(argc, argv)) return usage("icfeedthru", lines);
  if (!model_treeG || Yrbtree_size(model_treeG) == 0) {
    Ymessage_print(YMSG_ERROR, "icfeedthru", "No model information available.\n");
    return usage("icfeedthru", lines);
  }
  YMODEL *model = Ystructure_model_find(argv[1]);
  if (!model) {
    Ymessage_print2(YMSG_ERROR, "icfeedthru", "Could not find model:%s\n", argv[1]);
    return TCL_ERROR;
  }
  // Every version is marked, not just the first, so the model counts as a feedthru whichever
  // version is used.
  for (int v = 0; v < model->numversions; v++) Ystructure_version(model, v)->type = YMODEL_FEED;
  Ymessage_print2(YMSG_PLAIN, "icfeedthru", "Model:%s converted to feedthru.\n", argv[1]);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int graphics_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || argc > 3)
    return usage("icgraphics", {"Wrong # of args!\n", "icgraphics [1 | 0 | -help] \n", "     1:   Starts a graphics window\n",
                                "     0:   Closes graphics window\n", "returns the current graphics state.\n",
                                "icgraphics background {white|black}\n", "     sets the background color for the display\n"});
  if (argc >= 2 && strncmp(argv[1], "back", 4) == 0) {
    if (argc == 3 && strcmp(argv[2], "black") != 0 && strcmp(argv[2], "white") != 0)
      Ymessage_print(YMSG_ERROR, "icgraphics", "Only white and black backgrounds are currently supported.\n");
    set_result(interp, "white");
    return TCL_OK;
  }
  // Only the background form, handled above, takes a second word, so three words at this point
  // mean an unknown option.
  if (argc == 3) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("Unknown option: %s\n", argv[1]));
    return TCL_ERROR;
  }
  if (argc == 2) {
    int on;
    if (Tcl_GetBoolean(interp, argv[1], &on) != TCL_OK) return TCL_ERROR;
    // The flag is tested first so that a repeated request does not start graphics a second time.
    // The answer below reads it again and so shows what open_graphics left there.
    if (on && !graphics_startedG) open_graphics(interp, argc, const_cast<char **>(argv));
  }
  set_result(interp, graphics_startedG ? "1" : "0");
  return TCL_OK;
}

// Runs a nested command loop that lasts until continue_cmd clears wait_loopG. With two loops
// running, iccontinue ends the inner one, and setting the flag to 1 afterwards keeps the outer one
// waiting for its own iccontinue.
int wait_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "icwait", "Help\n");
    Ymessage_print(YMSG_ERROR, nullptr, "icwait : enter a wait loop to enter Tcl commands.\n");
    return TCL_ERROR;
  }
  run_wait_loop();
  wait_loopG = 1;  // only the innermost loop ends
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Only clears the flag; the loop itself ends when run_wait_loop next looks at it.
int continue_cmd(ClientData, Tcl_Interp *, int argc, Argv argv) {
  if (is_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "iccontinue", "Help:\n");
    Ymessage_print(YMSG_ERROR, nullptr, "iccontinue : exit a Tcl wait loop and continue program execution.\n");
    return TCL_ERROR;
  }
  wait_loopG = 0;
  return TCL_OK;
}

}  // namespace

// Applies the modes set by iccase: 2 and 3 convert the text, while 0 and 1 hand it back as it
// came, since they differ only in how names are compared. Callers should go on with the returned
// pointer.
char *check_case(char *text, int keyword) {
  int mode = keyword ? key_caseG : str_caseG;
  if (mode == 2) return Ystrlwr(text);
  if (mode == 3) return Ystrupr(text);
  return text;
}

// Handlers that take argc and argv strings go through create_cmd, those that take Tcl_Obj values
// through create_objcmd; a handler's signature decides which one it needs. Registering "exit" and
// "help" as well gives scripts the plain names, and the first replaces Tcl's built-in exit, so
// scripts that call it also pass through exit_cmd.
void register_general_commands(Tcl_Interp *interp) {
  // The order is the catalogue's registration order; handlers that other
  // parts of the suite supply join when they are built.
  create_cmd(interp, "exit", exit_cmd, nullptr, nullptr);
  create_cmd(interp, "help", help_cmd, nullptr, nullptr);
  create_objcmd(interp, "icadjust", ICbase_adjust_objfunc, nullptr, nullptr);
  create_cmd(interp, "iccase", case_cmd, nullptr, nullptr);
  create_cmd(interp, "iccircuitname", circuitname_cmd, nullptr, nullptr);
  create_cmd(interp, "iccompare_netlists", compare_netlist, nullptr, nullptr);
  create_cmd(interp, "iccontext_free", context_free_cmd, nullptr, nullptr);
  create_cmd(interp, "iccontinue", continue_cmd, nullptr, nullptr);
  create_cmd(interp, "icdatapath", datapath_func, nullptr, nullptr);
  // Two names share one handler here, so a change to design_name_cmd affects both icdesign and
  // icdesign_name.
  create_objcmd(interp, "icdesign", design_name_cmd, nullptr, nullptr);
  create_objcmd(interp, "icdesign_name", design_name_cmd, nullptr, nullptr);
  create_cmd(interp, "icexit", exit_cmd, nullptr, nullptr);
  create_cmd(interp, "icexit_on_error", exit_on_error_cmd, nullptr, nullptr);
  create_cmd(interp, "icexit_on_bind_error", exit_on_bind_error_cmd, nullptr, nullptr);
  create_cmd(interp, "icexit_on_incomplete", exit_on_incomplete_cmd, nullptr, nullptr);
  create_cmd(interp, "icfeedthru", feedthru_cmd, nullptr, nullptr);
  create_cmd(interp, "icglobal_nets", global_nets_cmd, nullptr, nullptr);
  create_cmd(interp, "icgraphics", graphics_cmd, nullptr, nullptr);
  create_cmd(interp, "ichelp", help_cmd, nullptr, nullptr);
  create_cmd(interp, "ichierarchy_divider", hierarchy_divider_cmd, nullptr, nullptr);
  create_cmd(interp, "iclaunch", launch_cmd, nullptr, nullptr);
  create_objcmd(interp, "icmemory", ICmemory_objfunc, nullptr, nullptr);
  create_objcmd(interp, "icmessage", ICmessage_objfunc, nullptr, nullptr);
  create_cmd(interp, "icmode", mode_cmd, nullptr, nullptr);
  create_objcmd(interp, "icrecord", ICrecord_objfunc, nullptr, nullptr);
  create_cmd(interp, "icscript_args", script_args_cmd, nullptr, nullptr);
  create_cmd(interp, "icsep_char", sep_char_cmd, nullptr, nullptr);
  // The collection record lives as long as the program.
  create_cmd(interp, "icshort", short_func, short_state_new(), nullptr);
  create_cmd(interp, "icstatus", status_cmd, nullptr, nullptr);
  create_objcmd(interp, "icsta", sta_objfunc, nullptr, nullptr);
  create_cmd(interp, "icsubchip", subchip_cmd, nullptr, nullptr);
  create_cmd(interp, "ictools_version", tools_version_cmd, nullptr, nullptr);
  create_cmd(interp, "icwait", wait_cmd, nullptr, nullptr);
  // The remaining commands are added by their own registration functions, which need the same
  // interpreter.
  register_boundary_command(interp);
  register_grid_command(interp);
  register_rename_command(interp);
  register_scale_command(interp);
}
