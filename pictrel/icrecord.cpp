// The recording evaluator every command goes through, the last-command
// label, and the commands that feed the evaluator: ickey, icrecord and
// icselection.
#include <cstdlib>
#include <cstring>
#include <string>

#include "icinternal.h"
#include "ictk.h"
#include "ymessage.h"
#include "ytcllog.h"

namespace {

// Carries commands from the entry line and from scripts to Tcl's history evaluator and keeps a
// label showing the latest one. A typed line comes in through ickey_func and a scripted one
// through icrecord; both go on to IC_RecordAndEval, which refreshes the label before Tcl runs the
// text. The two share key_pressed in the state record: while a typed line is being evaluated, an
// icrecord inside it evaluates without a second entry. icselection only adds text to the entry
// line and runs nothing from it.
void show_last_command(ICgraphicsState *s, Tcl_Interp *interp, const char *text) {
  // Only the text before the first newline is shown, so a command that starts with a newline
  // leaves the label as it was.
  std::string line(text, strcspn(text, "\n"));
  if (line.empty()) return;
  std::string label = "LCmd:";
  // The length counts bytes and the dots come on top: at 20, a line of 20 bytes is shown whole and
  // one of 25 as its first 20 plus "...".
  if (static_cast<int>(line.size()) > s->label_length)
    label += line.substr(0, s->label_length) + "...";
  else
    label += line;
  if (ICeval_words(interp, {s->buttonr_widget, "configure", "-text", label.c_str()}) != TCL_OK)
    Ymessage_print2(YMSG_ERROR, "IC_recordAndEval", "%s\n", Tcl_GetStringResult(interp));
}

// Writes a text and a newline to the command log.
void log_line(const char *text) {
  Ytcllog_message_func(text, 0, nullptr);
  Ytcllog_message_func("\n", 0, nullptr);
}

}  // namespace

// The label changes before the evaluation, so it already names a command that is still running.
// With recording off, only the label stays behind; history and evaluation go on.
int IC_RecordAndEval(Tcl_Interp *interp, const char *command, int flags) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (s->buttonr_widget && s->recording) show_last_command(s, interp, command);
  return Tcl_RecordAndEval(interp, command, flags);
}

// On success the set leaves its own empty value as the interpreter's result, so a caller must read
// any result it needs before this call.
void ICclear_command_entry(Tcl_Interp *interp, const char *routine) {
  if (Tcl_EvalEx(interp, "set icinputG {}\n", -1, TCL_EVAL_GLOBAL) == TCL_OK) return;
  Ymessage_print(YMSG_ERROR, routine, "Could not set icinputG to null.\n");
  if (*Tcl_GetStringResult(interp)) Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", Tcl_GetStringResult(interp));
}

int ickey_func(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "ickey", "Internal command to manipulate command line.\n");
    return TCL_ERROR;
  }
  if (argc < 2) return TCL_OK;
  ICgraphicsState *s = ICgraphicsState_get();
  const char *line = argv[1];
  if (s->input_buffer) {
    // A prompt waits for this line; an empty one cancels it.
    snprintf(s->input_buffer, IC_LINE_SIZE, "%s", *line ? line : "\r");
    // The answer to a prompt ends here: it is neither logged nor evaluated.
    return TCL_OK;
  }
  if (!*line) return TCL_OK;
  Ytcllog_command();
  Ymessage_print2(YMSG_GRAPHICS, nullptr, "%s\n", line);
  // Drops what an earlier command left, so the result read below belongs to this line.
  Tcl_ResetResult(interp);
  std::string command = line;  // the evaluation may change the entry's variable
  // The flag must be up only during this evaluation, because icrecord takes it as the sign that
  // the command came from a typed line.
  s->key_pressed = 1;
  int code = IC_RecordAndEval(interp, command.c_str(), TCL_EVAL_GLOBAL);
  s->key_pressed = 0;
  const char *result = Tcl_GetStringResult(interp);
  // An error text is printed in either mode, the result of a successful command only in terminal
  // mode.
  if (*result && (code != TCL_OK || s->terminal)) {
    Ymessage_print2(YMSG_GRAPHICS, nullptr, "%s", result);
    Ymessage_print(YMSG_GRAPHICS, nullptr, "\n");
  }
  if (s->terminal) ICtcl_stdinPrompt(interp, 0);
  ICclear_command_entry(interp, "ickey_func");
  return TCL_OK;
}

int icrecord(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (ICis_help(argc, argv)) {
    Ymessage_print3(YMSG_ERROR, "icrecord", "%s",
                    "icrecord [-always] [-noexec] [--]: records a command in the history mechanism and executes the "
                    "command.  The -always option records the command in the the tcl log file.  The -noexec option "
                    "puts the command in the history without executing the command.  The -- argument tells icrecord "
                    "the all of the following arguments are to be treated as a command.");
    Ymessage_print3(YMSG_ERROR, "icrecord", "%s", "icrecord -display {command} : update 3rd button command display.");
    Ymessage_print3(YMSG_ERROR, "icrecord", "%s",
                    "icrecord -but3len [integer] : returns/sets button 3 length.  Valid range 1..255");
    Ymessage_print3(YMSG_ERROR, "icrecord", "%s",
                    "icrecord -but3update [on|off] : returns/sets button 3 convienence function\n");
    return TCL_ERROR;
  }
  if (argc < 2) return TCL_OK;
  std::string_view first = argv[1];
  // This form changes the label whether or not recording is on, and touches neither history nor
  // log.
  if (first == "-display") {
    if (s->buttonr_widget && argc > 2) {
      char *text = Tcl_Merge(argc - 2, argv + 2);
      show_last_command(s, interp, text);
      Tcl_Free(text);
    }
    return TCL_OK;
  }
  if (first == "-but3len") {
    if (argc == 3) {
      // A word that is no number becomes 0 here and so fails the range test.
      int n = atoi(argv[2]);
      if (n < 1 || n > 255) {
        Ymessage_print2(YMSG_ERROR, "icrecord", "length is out of range:%d [1..255]\n", n);
        return TCL_ERROR;
      }
      s->label_length = n;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(s->label_length));
    return TCL_OK;
  }
  if (first == "-but3update") {
    if (argc == 3) {
      int on;
      // On a bad word Tcl leaves its own error text as the result.
      if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
      s->recording = on;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(s->recording));
    return TCL_OK;
  }
  bool always = false, execute = true;
  int i = 1;
  // Options end at the first other word or just after "--". For "icrecord -noexec -- -always x", i
  // stops at 3 and the command is "-always x".
  for (; i < argc; i++) {
    std::string_view word = argv[i];
    if (word == "-always") {
      always = true;
    } else if (word == "-noexec") {
      execute = false;
    } else {
      if (word == "--") i++;
      break;
    }
  }
  if (i >= argc) return TCL_OK;
  // The merge quotes where needed, so an argument with blanks is one word again when evaluated.
  // The string is Tcl's and must live until the evaluation is over.
  char *command = Tcl_Merge(argc - i, argv + i);
  int code;
  if (!s->key_pressed || always) {
    Ytcllog_command();
    log_line(command);
    code = IC_RecordAndEval(interp, command, TCL_EVAL_GLOBAL | (execute ? 0 : TCL_NO_EVAL));
    // The result goes to the log after the command that gave it.
    if (*Tcl_GetStringResult(interp)) log_line(Tcl_GetStringResult(interp));
  } else {
    // The typed line that runs this was recorded already.
    code = Tcl_EvalEx(interp, command, -1, TCL_EVAL_GLOBAL);
  }
  Tcl_Free(command);
  return code;
}

int icselection(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "icselection",
                   "Internal command.  This routine is used to get selections from the command line\n");
    return TCL_ERROR;
  }
  auto report = [interp](const char *text) {
    Ymessage_print(YMSG_ERROR, "icselect_func", text);
    Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", Tcl_GetStringResult(interp));
  };
  // Having no selection is an error to Tcl. It is reported, but the calling script goes on,
  // because the answer is TCL_OK.
  if (Tcl_EvalEx(interp, "selection get\n", -1, TCL_EVAL_GLOBAL) != TCL_OK) {
    report("Could not get selection.\n");
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  // Copied, since the insert below overwrites the interpreter's result.
  std::string selection = Tcl_GetStringResult(interp);
  Tcl_ResetResult(interp);
  if (selection.empty()) return TCL_OK;
  // ICsymbolic_name hands over a copy, which this command must release. Without a routine name it
  // prints nothing itself.
  char *entry = ICsymbolic_name("iccommand", nullptr);
  if (!entry || ICeval_words(interp, {entry, "insert", "end", selection.c_str()}) != TCL_OK)
    report("Could not add selection to iccommand.\n");
  ICrelease(entry);
  Tcl_ResetResult(interp);
  return TCL_OK;
}
