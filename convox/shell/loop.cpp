// Command registration with the "fh" aliases, the do-file runner, the wait
// loop, the instance filter, the log window after a failed script and the
// library writer's FOREIGN lines.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pictrel.h"
#include "rules.h"
#include "shell.h"
#include "yfile.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysafefile.h"
#include "ytcllog.h"
#include "ytrans.h"

namespace {

// "fh" and the name after "ic", or empty when the name gets no alias.
std::string alias_of(const char *name) {
  if (!backwards_compatG || strncmp(name, "ic", 2) != 0) return {};
  return std::string("fh") + (name + 2);
}

const char *global_var(Tcl_Interp *interp, const char *name) {
  return Tcl_GetVar(interp, name, TCL_GLOBAL_ONLY);
}

// The error messages printed by the commands running, the outermost
// command's first; a command's own begin where the text stood when it
// started.  A command that fails without a result answers its messages.
// The hook that collects them stays registered from the first command on
// (making and removing it cost more than most commands) and keeps texts
// only while a command runs.
constexpr size_t kErrorTextKept = 4096;
std::string error_textS;
long errors_not_keptS = 0;
int commands_runningS = 0;

void keep_error(const char *text, int flags, void *) {
  if (commands_runningS == 0 || (flags & 7) != YMSG_ERROR || !text || !*text) return;
  if (error_textS.size() < kErrorTextKept)
    error_textS += text;
  else
    ++errors_not_keptS;
}

template <class Call>
int run_command(Tcl_Interp *interp, Call call) {
  const size_t start = error_textS.size();
  const long not_kept = errors_not_keptS;
  if (commands_runningS++ == 0 && !Ymessage_func_find(keep_error)) Ymessage_func(keep_error, YMSGHOOK_OTHER, nullptr, 0);
  int code = call();
  --commands_runningS;
  if (code == TCL_ERROR && error_textS.size() > start && !*Tcl_GetStringResult(interp)) {
    std::string text = error_textS.substr(start);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (long more = errors_not_keptS - not_kept; more > 0)
      text += "\n(" + std::to_string(more) + " more error messages in the log)";
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
  }
  error_textS.resize(start);
  if (commands_runningS == 0) errors_not_keptS = 0;
  return code;
}

// A registered command: its procedure and data, run through run_command.
struct Command {
  Tcl_CmdProc *proc;
  Tcl_ObjCmdProc *obj_proc;
  ClientData data;
  Tcl_CmdDeleteProc *delete_proc;
};

// A string command is registered as an object command that hands its
// procedure the words' texts: Tcl's own wrapper takes the word vector from
// the interpreter's stack, which costs more than the short commands do.
int string_command(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  const Command *c = static_cast<Command *>(data);
  constexpr int kWordsOnStack = 15;
  const char *on_stack[kWordsOnStack + 1];
  std::vector<const char *> on_heap;
  const char **argv = on_stack;
  if (objc > kWordsOnStack) {
    on_heap.resize(static_cast<size_t>(objc) + 1);
    argv = on_heap.data();
  }
  for (int i = 0; i < objc; ++i) argv[i] = Tcl_GetString(objv[i]);
  argv[objc] = nullptr;
  return run_command(interp, [&] { return c->proc(c->data, interp, objc, argv); });
}

int obj_command(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  const Command *c = static_cast<Command *>(data);
  return run_command(interp, [&] { return c->obj_proc(c->data, interp, objc, objv); });
}

void delete_command(ClientData data) {
  Command *c = static_cast<Command *>(data);
  if (c->delete_proc) c->delete_proc(c->data);
  delete c;
}

}  // namespace

Tcl_Command create_cmd(Tcl_Interp *interp, const char *name, Tcl_CmdProc *proc,
                       ClientData data, Tcl_CmdDeleteProc *deleteProc) {
  Tcl_Command token = Tcl_CreateObjCommand(interp, name, string_command, new Command{proc, nullptr, data, deleteProc},
                                           delete_command);
  if (std::string alias = alias_of(name); !alias.empty())
    Tcl_CreateObjCommand(interp, alias.c_str(), string_command, new Command{proc, nullptr, data, deleteProc},
                         delete_command);
  return token;
}

Tcl_Command create_objcmd(Tcl_Interp *interp, const char *name, Tcl_ObjCmdProc *proc,
                          ClientData data, Tcl_CmdDeleteProc *deleteProc) {
  Tcl_Command token = Tcl_CreateObjCommand(interp, name, obj_command, new Command{nullptr, proc, data, deleteProc},
                                           delete_command);
  if (std::string alias = alias_of(name); !alias.empty())
    Tcl_CreateObjCommand(interp, alias.c_str(), obj_command, new Command{nullptr, proc, data, deleteProc},
                         delete_command);
  return token;
}

bool command_procedure(Tcl_Interp *interp, const char *name, Tcl_ObjCmdProc **proc, ClientData *data) {
  Tcl_CmdInfo info;
  if (!Tcl_GetCommandInfo(interp, name, &info)) return false;
  *proc = info.isNativeObjectProc ? info.objProc : nullptr;
  *data = info.objClientData;
  if (*proc == obj_command || *proc == string_command) {  // registered here: the procedure it runs
    const Command *c = static_cast<Command *>(info.objClientData);
    *proc = c->obj_proc;
    *data = c->data;
  }
  return true;
}

void run_wait_loop() {
  wait_loopG = 1;
  while (wait_loopG) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

void process_do_file(Tcl_Interp *interp, const char *path) {
  std::string pending;
  Tcl_ResetResult(interp);
  if (!path) return;
  // A directory opens for reading and reads as an empty file.
  FILE *in = YdirectoryExists(path) ? nullptr : fopen(path, "r");
  if (!in) {
    Ymessage_print2(YMSG_ERROR, "process_do_file", "problem reading do file:%s\n", path);
    return;
  }
  FILE *log = command_logG;
  if (graphics_startedG) ICset_status(2);
  int line_number = 0, terminated = 0;
  std::string text;
  // Lines of any length: a long line is never cut into two commands.
  while (Yfile_read_line(in, text)) {
    line_number++;
    text.resize(std::min(text.size(), text.find('\r')));
    if (text.empty()) continue;
    pending += text;
    pending += "\n";
    if (!Tcl_CommandComplete(pending.c_str())) continue;
    if (log) fprintf(log, "%s\n", pending.c_str());
    int code = IC_RecordAndEval(interp, pending.c_str(), TCL_EVAL_GLOBAL);
    pending.clear();
    if (code == TCL_OK) {
      const char *result = Tcl_GetStringResult(interp);
      if (log && *result) fprintf(log, "# %s\n", result);
      if (log) fflush(log);
      Tcl_ResetResult(interp);
      continue;
    }
    std::string message = Ymessage_print2(YMSG_ERROR | YMSG_BUILD, "process_do_file",
                                          "do file:%s [line:%d]\n", path, line_number);
    std::string result = Tcl_GetStringResult(interp);
    message += result.empty() ? "stack trace:" : " :\n" + result + "\nstack trace:";
    const char *info = global_var(interp, "errorInfo");
    message += info ? info : "none available";
    Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", message.c_str());
    if (error_log_windowG) show_log_file(interp, message.c_str());
    if (exit_on_errorG) {
      fclose(in);
      Ytcllog_exit();
      Yprogram_exit(0);
    }
    terminated = 1;
    break;
  }
  fclose(in);
  if (terminated && exit_on_incompleteG) show_log_file(interp, "Script was terminated due to errors.");
  if (graphics_startedG) ICset_status(0);
}

int eval_filter_func(YINST *inst) {
  Tcl_Interp *interp = interpreterG;
  if (!inst_filter_funcG || !interp) return 1;
  // The procedure and the name as two words: names with brackets, blanks or
  // dollar signs are never substituted.
  Tcl_Obj *words[2] = {Tcl_NewStringObj(inst_filter_funcG, -1), Tcl_NewStringObj(inst->name, -1)};
  for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
  int code = Tcl_EvalObjv(interp, 2, words, TCL_EVAL_GLOBAL);
  for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
  std::string result = Tcl_GetStringResult(interp);
  Tcl_ResetResult(interp);
  if (code != TCL_OK) {
    Ymessage_print2(YMSG_ERROR, "inst_filter_func", "%s", result.c_str());
    return 1;
  }
  if (result.empty()) {
    Ymessage_print(YMSG_ERROR, "inst_filter_func", "No result returned.\n");
    return 1;
  }
  if (result == "0") return 0;
  if (result != "1") Ymessage_print2(YMSG_ERROR, "inst_filter_func", "Unexpected output:%s\n", result.c_str());
  return 1;
}

void show_log_file(Tcl_Interp *interp, const char *text) {
  static int shown = 0;
  if (graphics_startedG || shown) return;
  shown = 1;
  Ymessage_print2(YMSG_ERROR, "main", "%s\nOpening log file to determine the problem...\n", text);
  const char *log = Ylog_pathname();
  Tcl_Obj *words[2] = {Tcl_NewStringObj("::iclogfile::readfile", -1),
                       Tcl_NewStringObj(log ? log : "unknown", -1)};
  for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
  if (Tcl_EvalObjv(interp, 2, words, TCL_EVAL_GLOBAL) != TCL_OK)
    Ymessage_print2(YMSG_ERROR, "main", "%s\n", Tcl_GetStringResult(interp));
  for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
  Tcl_ResetResult(interp);
}

void write_foreign_line(FILE *file, YMODEL *model) {
  if (!model->foreign || !*model->foreign) return;
  fprintf(file, "    FOREIGN %s ", model->foreign);
  bool odd = (bmodeG & BMODE_FOREIGN_CENTRE) &&
             ((static_cast<long>(zorvex_rint(model->foreign_x)) % 2) != 0 ||
              (static_cast<long>(zorvex_rint(model->foreign_y)) % 2) != 0);
  // Yscale_set applies the modifier itself: it is taken out of the scale
  // both when the decimals are raised and when they are restored.
  double scale = Yscale_get() / Yscale_modifier(-1);
  int power = Yscale_power();
  if (odd) Yscale_set(scale, power + 2);
  Yscale_out_fp(file, model->foreign_x, 4);
  Yscale_out_fp(file, model->foreign_y, 4);
  if (odd) Yscale_set(scale, power);
  fprintf(file, "%d\n", model->foreign_orient);
}

void usage_lines(const char *routine, const char *const *lines, int count) {
  for (int i = 0; i < count; i++)
    Ymessage_print2(YMSG_ERROR, i == 0 ? routine : nullptr, "%s", lines[i]);
}

void usage_wrapped(const char *routine, const char *const *lines, int count) {
  int margin = Ymessage_margin(0), indent = Ymessage_indent(4);
  for (int i = 0; i < count; i++)
    Ymessage_print3(YMSG_ERROR, i == 0 ? routine : nullptr, "%s", lines[i]);
  Ymessage_margin(margin);
  Ymessage_indent(indent);
}

void usage_default_files(std::initializer_list<const char *> extensions) {
  const char *lead = "Default files: ";
  for (const char *ext : extensions) {
    Ymessage_print3(YMSG_ERROR, nullptr, "%s%s.%s", lead, cktNameG, ext);
    lead = "               ";
  }
}

bool unknown_option(const char *routine, const char *word) {
  if (word[0] != '-' || !word[1]) return false;
  Ymessage_print2(YMSG_ERROR, routine, "Unknown option:%s\n", word);
  return true;
}

int command_usage(Tcl_CmdProc *handler, Tcl_Interp *interp, const char *name) {
  const char *words[] = {name, "-help", nullptr};
  return handler(nullptr, interp, 2, words);
}

const char *default_file(const char *extension) {
  static std::string name;
  name = std::string(cktNameG ? cktNameG : "test") + "." + extension;
  return name.c_str();
}
