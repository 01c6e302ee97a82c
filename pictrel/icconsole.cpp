// Commands typed at standard input: lines are joined into complete Tcl
// commands and evaluated through the recording evaluator between the
// window's events.
#include <cstdio>
#include <string>

#include "icinternal.h"
#include "ictk.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ytcllog.h"

namespace {

// Runs a Tcl console on standard input without blocking the window's event loop. A single reader,
// held in readerG, gathers lines from a channel handler until they form a complete command,
// evaluates it through IC_RecordAndEval, reports the outcome and prompts again. ICtcl_stdin sets
// the reader up and ICtcl_stdinDelete frees it, which an evaluated command may itself bring about.
// The wait-state check then uses the reader, or a server socket, to decide whether anyone can end
// a wait.
struct ICstdinReader {
  Tcl_DString line;
  Tcl_DString command;
  Tcl_Channel channel;
  Tcl_Interp *interp;
  // Non-zero while command holds an unfinished command; it selects the continuation prompt.
  int partial;
  int echo, raw, exit_at_end;
  // Borrowed from the caller: deleting the reader does not close it.
  FILE *copy;
  void (*prompt)(Tcl_Interp *interp, int partial);
};

ICstdinReader *readerG = nullptr;
constexpr int STACK_TRACE_LIMIT = 4092;
constexpr int ALL_HOOKS_BUT_OTHER = YMSG_SKIP_OTHER;

void ICtcl_stdinHandler(ClientData data, int mask);

// Tcl keeps one handler per channel, procedure and data, so calling this again only changes the
// mask. Mask 0 leaves the handler registered but silent.
void listen(ICstdinReader *reader, int mask) {
  Tcl_CreateChannelHandler(reader->channel, mask, ICtcl_stdinHandler, reader);
}

void report(ICstdinReader *reader, int code) {
  Tcl_Interp *interp = reader->interp;
  // Copied, so that later work in the interpreter cannot change the text being reported.
  std::string result = Tcl_GetStringResult(interp);
  if (code == TCL_OK) {
    if (result.empty()) return;
    if (reader->raw)
      printf("%s\n", result.c_str());
    else
      Ymessage_print2(ALL_HOOKS_BUT_OTHER, nullptr, "%s\n", result.c_str());
    if (reader->copy) fprintf(reader->copy, "# %s\n", result.c_str());
    return;
  }
  // An error with result "bad" reads "problem: bad", while a stray break, code 3 with no result,
  // reads "result code 3".
  std::string text = code == TCL_ERROR ? "problem" : "result code " + std::to_string(code);
  text += result.empty() ? "\n" : ": " + result + "\n";
  if (const char *info = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY)) {
    std::string trace = info;
    // A trace of 5000 bytes is cut to 4091, while one of exactly 4092 is kept whole.
    if (trace.size() > STACK_TRACE_LIMIT) trace.resize(STACK_TRACE_LIMIT - 1);
    text += "stack trace:" + trace + "\n";
  }
  Ymessage_print(YMSG_ERROR, "main", text.c_str());
}

// End of input: the reader goes; a terminal (or the exit-at-end option)
// ends the program.
void end_of_input(ICstdinReader *reader) {
  // exit_at_end is saved now because the reader is freed before the decision to exit is made.
  bool terminal = ICgraphics_tty(-1), exit_at_end = reader->exit_at_end;
  if (Tcl_DStringLength(&reader->command) > 0)
    Ymessage_print(terminal ? YMSG_WARNING : YMSG_IMMEDIATE, "stdin",
                   "end of input inside an incomplete command: the command is dropped.\n");
  Ymessage_print(terminal ? YMSG_WARNING : YMSG_IMMEDIATE, "stdin", "stdin end-of-file detected.  Channel is closed.\n");
  ICtcl_stdinDelete(reader->interp);
  if (terminal || exit_at_end) {
    Ytcllog_exit();
    Yprogram_exit(0);
  }
}

void ICtcl_stdinHandler(ClientData data, int) {
  auto *reader = static_cast<ICstdinReader *>(data);
  Tcl_Interp *interp = reader->interp;
  if (Tcl_Gets(reader->channel, &reader->line) < 0) {
    // Only part of a line has arrived; Tcl keeps it buffered and the handler is called again when
    // more comes.
    if (Tcl_InputBlocked(reader->channel)) return;
    if (Tcl_Eof(reader->channel)) end_of_input(reader);
    return;
  }
  Tcl_DStringAppend(&reader->command, Tcl_DStringValue(&reader->line), -1);
  // Tcl_Gets strips the newline, and Tcl needs it back to separate the lines of a longer command.
  Tcl_DStringAppend(&reader->command, "\n", 1);
  // Tcl_Gets appends to its string, so a line left here would be repeated in front of the next
  // one.
  Tcl_DStringSetLength(&reader->line, 0);
  const char *command = Tcl_DStringValue(&reader->command);
  // "proc f {} {" alone is incomplete, so lines keep collecting until the braces balance.
  reader->partial = !Tcl_CommandComplete(command);
  if (!reader->partial) {
    if (reader->echo) {
      printf("%s\n", command);
      fflush(stdout);
    }
    if (reader->copy) fprintf(reader->copy, "%s\n", command);
    // Nested event loops of the command read no further lines.
    listen(reader, 0);
    // The command needs its own copy: the buffer is emptied next, and the evaluation may free the
    // reader with it.
    std::string text = command;
    Tcl_DStringSetLength(&reader->command, 0);
    int code = IC_RecordAndEval(interp, text.c_str(), TCL_EVAL_GLOBAL);
    if (readerG != reader) return;  // the command removed the reader
    listen(reader, TCL_READABLE);
    // Must come before the result is reset below, since the report reads it.
    report(reader, code);
    fflush(stdout);
    Tcl_ResetResult(interp);
  }
  reader->prompt(interp, reader->partial);
  Tcl_ResetResult(interp);
}

}  // namespace

void ICtcl_stdin(Tcl_Interp *interp, FILE *copy, int options) {
  // Any earlier reader goes first, which keeps readerG the only one.
  ICtcl_stdinDelete(interp);
  auto *reader = YCALLOC(1, ICstdinReader);
  Tcl_DStringInit(&reader->line);
  Tcl_DStringInit(&reader->command);
  reader->channel = Tcl_GetStdChannel(TCL_STDIN);
  reader->interp = interp;
  reader->echo = (options & IC_STDIN_ECHO) != 0;
  reader->exit_at_end = (options & IC_STDIN_EXIT_AT_END) != 0;
  reader->raw = (options & IC_STDIN_RAW) != 0;
  reader->copy = copy;
  reader->prompt = ICtcl_stdinPrompt;
  readerG = reader;
  // Tcl may have no standard input channel; the reader then exists but hears nothing, and
  // ICtcl_stdinExists answers false.
  if (reader->channel) listen(reader, TCL_READABLE);
}

int ICtcl_stdinExists() { return readerG && readerG->channel; }

void ICtcl_stdinExitAtEnd(int on) {
  if (readerG) readerG->exit_at_end = on != 0;
}

void ICtcl_stdinDelete(Tcl_Interp *) {
  ICstdinReader *reader = readerG;
  if (!reader) return;
  // The handler is removed while its data is still valid; Tcl finds it by the same procedure and
  // reader pointer.
  if (reader->channel) Tcl_DeleteChannelHandler(reader->channel, ICtcl_stdinHandler, reader);
  Tcl_DStringFree(&reader->line);
  Tcl_DStringFree(&reader->command);
  YFREE(reader);
  readerG = nullptr;
}

// Evaluates the script in the user's tcl_prompt1, or tcl_prompt2 inside an unfinished command, and
// expects it to print the prompt. If the script is unset or fails, "% " is used, and nothing for a
// continuation line.
void ICtcl_stdinPrompt(Tcl_Interp *interp, int partial) {
  const char *script = Tcl_GetVar(interp, partial ? "tcl_prompt2" : "tcl_prompt1", TCL_GLOBAL_ONLY);
  if (script) {
    if (Tcl_EvalEx(interp, script, -1, TCL_EVAL_GLOBAL) == TCL_OK) {
      fflush(stdout);
      return;
    }
    Tcl_AddErrorInfo(interp, "\n    (script that generates prompt)");
    Ymessage_print2(YMSG_PLAIN, nullptr, "%s\n", Tcl_GetStringResult(interp));
  }
  if (!partial) Ymessage_print(ALL_HOOKS_BUT_OTHER, nullptr, "% ");
  fflush(stdout);
}

int ICtcl_socket_present(Tcl_Interp *interp) {
  if (ICeval_words(interp, {"info", "exists", "server_infoG(main)"}) != TCL_OK) {
    const char *info = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
    Ymessage_print2(YMSG_ERROR | YMSG_WORD, nullptr, "%s\n", info ? info : "");
    return 0;
  }
  int present = 0;
  // The null interpreter keeps a failed conversion from leaving an error message; such a result
  // counts as no socket.
  if (Tcl_GetBooleanFromObj(nullptr, Tcl_GetObjResult(interp), &present) != TCL_OK) present = 0;
  Tcl_ResetResult(interp);
  return present;
}

// Returns 1 when waiting makes sense: at once if the display is open, otherwise only if a socket
// or the console could end the wait.
int ICcheck_wait_state(Tcl_Interp *interp) {
  if (ICgraphicsState_get()->display_open) return 1;
  int socket = ICtcl_socket_present(interp), console = ICtcl_stdinExists();
  if (!socket && !console) {
    Ymessage_print3(0x383, "ICcheck_wait_state", "%s",
                    "Since it doesn't look like you have an interactive Tcl interpreter, we will ignore any "
                    "'graphics_wait : on' statement in the parameter file and any 'icwait' command in the script.  "
                    "Add a stdin or remote socket interpreter in order to execute a wait state at the end of "
                    "program execution.\n");
    return 0;
  }
  const char *how =
      socket && console
          ? "Both remote socket and stdin interpreters were detected and you may interact with the program thru "
            "these interfaces."
      : socket ? "A remote server socket was detected and you may interact with the program thru this interface."
               : "A stdin Tcl interpreter was detected and you may interact with the program thru this interface.";
  Ymessage_print3(YMSG_PLAIN, nullptr,
                  "You are entering an interpreter wait loop.  You may exit this loop from your interactive "
                  "interpreter. %s If you didn't intend to stop here, you will need to kill the program and remove "
                  "the 'graphics_wait :on' statement from the parameter file or remove the 'icwait' statement in the "
                  "do script.\n",
                  how);
  return 1;
}
