// The commands every flow manager interpreter has, icflow and icmenu of the
// flow mode, and the JavaScript command of the window.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "flow.h"
#include "jsbridge.h"
#include "pictrel.h"
#include "quaddle.h"
#include "walk.h"
#include "window.h"
#include "yfile.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"
#include "ytcllog.h"

namespace {

// Implements the Tcl command procedures that scripts use to steer the flow manager and to handle
// processes, log streams and lock files. register_flow_commands binds the general ones to the
// interpreter it is given, while add_flow_tcl_cmds puts icflow and icmenu into the one from
// ICinterpreter. Most handlers check their words first, print usage text and return TCL_ERROR when
// these don't fit, and otherwise leave their answer as the interpreter's result. The flow commands
// act on program-wide state such as autoflowG, cktNameG and the selected object, so their effect
// reaches beyond the calling interpreter.
void usage(const char *routine, std::initializer_list<const char *> lines) {
  if (routine) Ymessage_print(YMSG_ERROR, routine, "Wrong # of arguments!\n");
  for (const char *line : lines) Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
}

// Joins the words behind the client data pointer, each followed by a space, so "a" and "b" give "a
// b ". A null pointer gives an empty string.
int script_args_cmd(ClientData data, Tcl_Interp *interp, int, const char **) {
  std::string text;
  if (auto *args = static_cast<const std::vector<std::string> *>(data))
    for (const std::string &a : *args) text += a + " ";
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1));
  return TCL_OK;
}

// Ends the flow manager with the code given (0 without one), as Tcl's own
// exit does, so that a script can report a failure.
int flow_exit_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  int code = 0;
  // "icexit 3" ends with 3, while a word that is no integer ends with 0.
  if (argc > 1 && Tcl_GetInt(interp, argv[1], &code) != TCL_OK) code = 0;
  Ytcllog_exit();
  // No return follows, so this function relies on Yprogram_exit not coming back.
  Yprogram_exit(code);
}

// process_cmd tests for index 0, so "exists" must stay first. The null ends the table for
// Tcl_GetIndexFromObj, which also accepts unique abbreviations such as "e".
const char *const kProcessWords[] = {"exists", "wait", nullptr};

int process_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3 || ICbase_help(objc, objv)) {
    usage("icprocess", {"icprocess exists <pid> - returns true if process exists\n",
                        "icprocess wait <pid> [-nohang] - perform Unix wait on subprocess\n"});
    return TCL_ERROR;
  }
  int sub, pid;
  if (Tcl_GetIndexFromObj(interp, objv[1], kProcessWords, "option", 0, &sub) != TCL_OK) return TCL_ERROR;
  // Only "exists" insists on exactly one argument, because "wait" may carry a further word.
  if (sub == 0 && objc != 3) {
    Ymessage_print(YMSG_ERROR, "icprocess", "Wrong number of arguments to the exists subcommand.\n");
    return TCL_ERROR;
  }
  if (Tcl_GetIntFromObj(interp, objv[2], &pid) != TCL_OK) return TCL_ERROR;
  if (sub == 0) {
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(YprocessExists(pid)));
  } else {
    int status = 0;
    // Any word after the pid selects the non-hanging wait; its text isn't compared. The exit
    // status is collected but not passed on to the script.
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(Ywaitpid(pid, &status, objc > 3) != 0));
  }
  return TCL_OK;
}

int daemon_cmd(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (ICbase_help(objc, objv)) {
    Ymessage_print(YMSG_ERROR, "hestal", "Help!\n");
    Ymessage_print3(YMSG_ERROR, nullptr, "%s\n", "hestal");
    Ymessage_print3(YMSG_ERROR, nullptr, "%s",
                    "  This command turns the process into a daemon and detaches for controlling tty\n");
    return TCL_ERROR;
  }
  Yexec_detach(YEXEC_DETACH_OUTERR);
  return TCL_OK;
}

int log_redirect_usage() {
  Ymessage_print(YMSG_ERROR, "iclog", "Wrong # of arguments!\n");
  Ymessage_print3(YMSG_ERROR, nullptr, "%s {stdout|stderr} [-noappend] <filename>\n", "iclog");
  Ymessage_print3(YMSG_ERROR, nullptr, "%s", "  When disconnected create a log file for stdout/stderr.\n");
  return TCL_ERROR;
}

// Words may come in any order, and the last of each kind wins. Without any, the stream is stderr
// and the file is appended to.
int log_redirect_cmd(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) return log_redirect_usage();
  FILE *stream = stderr;
  const char *mode = "a";
  const char *file = nullptr;
  for (int i = 1; i < objc; i++) {
    const char *word = Tcl_GetString(objv[i]);
    if (!strcmp(word, "stderr"))
      stream = stderr;
    else if (!strcmp(word, "stdout"))
      stream = stdout;
    else if (!strcmp(word, "-noappend"))
      mode = "w";
    else
      file = word;
  }
  if (!file) return TCL_OK;
  // Text still in the buffer belongs to the old destination, so it must go out before the
  // descriptor is switched.
  fflush(stream);
  // A file that cannot be opened leaves the stream where it was.
  int fd = open(file, O_WRONLY | O_CREAT | (mode[0] == 'w' ? O_TRUNC : O_APPEND), 0666);
  if (fd < 0) {
    Ymessage_syserr(0, "iclog", "could not open file %s\n", file);
    return TCL_ERROR;
  }
  // Replaces the descriptor beneath the stream, so existing users of stdout or stderr, and
  // programs started later, write to the file too. The extra descriptor can then be closed.
  dup2(fd, fileno(stream));
  close(fd);
  // Without buffering, each message reaches the file at once, even if the process later ends
  // abruptly.
  setvbuf(stream, nullptr, _IONBF, 0);
  return TCL_OK;
}

int filelock_usage() {
  Ymessage_print(YMSG_ERROR, "icfilelock", "Wrong # of arguments!\n");
  Ymessage_print3(YMSG_ERROR, nullptr, "%s create <filename>\n", "icfilelock");
  Ymessage_print3(YMSG_ERROR, nullptr, "%s", "  Create a locking file");
  Ymessage_print3(YMSG_ERROR, nullptr, "%s test <filename>", "icfilelock");
  Ymessage_print3(YMSG_ERROR, nullptr, "%s",
                  "  Test to see if a file is locked using the zorvex fcntl lock mechanism which is really only "
                  "good only for a local file.");
  return TCL_ERROR;
}

// Takes a write lock on the file (created when missing) for the life of
// the process and writes the process id into it; a lock held elsewhere is
// an error of the command, not the end of the flow manager.
int create_lock(Tcl_Interp *interp, const char *path) {
  // The file isn't truncated here, because another process may hold the lock and have its process
  // id in it; that waits until the lock is won. O_CLOEXEC keeps the descriptor out of programs
  // started later.
  int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // F_SETLK doesn't wait, so a lock held elsewhere fails at once. The zeroed start and length make
  // the lock cover the whole file.
  if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) {
    if (fd >= 0) close(fd);
    Ymessage_print2(YMSG_ERROR, "icfilelock", "could not lock file %s\n", path);
    return TCL_ERROR;
  }
  std::string pid = std::to_string(getpid());
  if (ftruncate(fd, 0) != 0 || write(fd, pid.c_str(), pid.size()) != static_cast<ssize_t>(pid.size()))
    Ymessage_syserr(0, "icfilelock", "could not write file %s\n", path);
  // The descriptor stays open on purpose: closing any descriptor this process has on the file
  // would drop the fcntl lock. A failed write of the process id is reported, but the lock still
  // counts as taken.
  Tcl_SetObjResult(interp, Tcl_NewBooleanObj(1));
  return TCL_OK;
}

int filelock_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3 || ICbase_help(objc, objv)) return filelock_usage();
  const char *word = Tcl_GetString(objv[1]);
  const char *path = Tcl_GetString(objv[2]);
  if (!strcmp(word, "create")) return create_lock(interp, path);
  // A word other than "create" or "test" gives false without looking at the file.
  Tcl_SetObjResult(interp, Tcl_NewBooleanObj(!strcmp(word, "test") && Yfile_test_lock(path)));
  return TCL_OK;
}

int wait_cmd(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (ICbase_help(objc, objv)) {
    Ymessage_print3(YMSG_ERROR, "icwait", "%s", "icwait - enter a wait loop for processing commands\n");
    return TCL_ERROR;
  }
  process_graphics();
  return TCL_OK;
}

// The design directory of the hint's directory (or the working one).
std::string search_for_directory(const char *hint) {
  char *here = Ygetwd(nullptr, 0);
  std::string saved = here ? here : ".";
  // A hint that can't be entered is reported, and the search goes on from the working directory.
  if (hint && Ychdir(hint) != 0)
    Ymessage_print2(YMSG_ERROR, "search_for_directory", "Could not change directory to %s.\n", hint);
  char buffer[YLOG_DIR_BUFSIZE];
  const char *dir = Ylog_adjust_full_path(buffer);
  // Copied into a string because the returned pointer may refer to the local buffer.
  std::string result = dir ? dir : "";
  // The working directory belongs to the whole process, so it must be restored before any other
  // code runs.
  Ychdir(saved.c_str());
  return result;
}

const char *const kFlowWords[] = {"autoexec", "design", "directory", "exec", "filename", "select", nullptr};
// The values are positions in kFlowWords, so both lists must keep the same order: "exec" is word 3
// and FLOW_EXEC is 3.
enum { FLOW_AUTOEXEC, FLOW_DESIGN, FLOW_DIRECTORY, FLOW_EXEC, FLOW_FILENAME, FLOW_SELECT };

}  // namespace

int flow_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) {
    usage("icflow", {"icflow autoexec - execute auto flow\n", "icflow design - returns current design name\n",
                     "icflow directory [<hint>] - returns directory with log file in it.\n",
                     "icflow exec - execute selected program\n",
                     "icflow filename - returns current flow file name\n"});
    return TCL_ERROR;
  }
  int sub;
  if (Tcl_GetIndexFromObj(interp, objv[1], kFlowWords, "option", 0, &sub) != TCL_OK) return TCL_ERROR;
  // Clears the result, so that subcommands which set none, such as "exec", don't return leftover
  // text.
  Tcl_ResetResult(interp);
  switch (sub) {
    case FLOW_AUTOEXEC:
      autoflowG = 1;
      auto_flow();
      break;
    case FLOW_DESIGN:
      Tcl_SetObjResult(interp, Tcl_NewStringObj(cktNameG ? cktNameG : "", -1));
      break;
    case FLOW_DIRECTORY:
      Tcl_SetObjResult(interp, Tcl_NewStringObj(search_for_directory(objc > 2 ? Tcl_GetString(objv[2]) : nullptr).c_str(), -1));
      break;
    case FLOW_EXEC:
      exec_single_prog();
      break;
    case FLOW_FILENAME:
      Tcl_SetObjResult(interp, Tcl_NewStringObj(flow_filenameG.c_str(), -1));
      break;
    case FLOW_SELECT: {
      if (objc < 3) {
        Ymessage_print(YMSG_ERROR, "icflow", "Wrong number of arguments to the select subcommand.\n");
        return TCL_ERROR;
      }
      int number;
      if (Tcl_GetIntFromObj(interp, objv[2], &number) != TCL_OK) return TCL_ERROR;
      // The upper bound is included: with numobjectsG at 5, ids 0 to 5 pass, and -1 and 6 are
      // refused.
      if (number < 0 || number > numobjectsG) {
        Ymessage_print2(YMSG_ERROR, "icflow", "object id :%d is out of bounds [0..%d]\n", number, numobjectsG);
        return TCL_ERROR;
      }
      // The flow and the graphics each get the number, so both have to be told for the selection
      // to agree.
      autoflow_set_object(number);
      graphics_set_object(number);
      break;
    }
  }
  return TCL_OK;
}

int javascript_cmd(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  auto *js = static_cast<FHJS *>(data);
  if (objc < 2) {
    Tcl_WrongNumArgs(interp, 1, objv, "script ?window?");
    return TCL_ERROR;
  }
  // Set before the script runs, so that the script can already read it.
  if (objc > 2) js_set_string(js, "TKWINDOW_FAKE", Tcl_GetString(objv[2]));
  FHJS_process_script(js, Tcl_GetString(objv[1]));
  return TCL_OK;
}

// Only the pointer to the script arguments is stored, so the vector must outlive the command. The
// cast is needed because client data is a plain void pointer; script_args_cmd reads it as const
// again.
void register_flow_commands(Tcl_Interp *interp, const std::vector<std::string> *script_args) {
  Tcl_CreateCommand(interp, "icscript_args", script_args_cmd, const_cast<std::vector<std::string> *>(script_args),
                    nullptr);
  Tcl_CreateCommand(interp, "iclex", iclex, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icread_log", log_func, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icexit", flow_exit_cmd, nullptr, nullptr);
  // Replaces Tcl's own "exit", so that scripts using it also pass through Ytcllog_exit.
  Tcl_CreateCommand(interp, "exit", flow_exit_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icprocess", process_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "hestal", daemon_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "iclog", log_redirect_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icfilelock", filelock_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icwait", wait_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icmangle", icmangle, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icmessage", ICmessage_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icpid", ICpid_objfunc, nullptr, nullptr);
}

void add_flow_tcl_cmds() {
  Tcl_Interp *interp = ICinterpreter();
  // Without an interpreter there is nowhere to add the commands, and the call does nothing.
  if (!interp) return;
  Tcl_CreateObjCommand(interp, "icflow", flow_cmd, nullptr, nullptr);
  // Takes the place of an icmenu already in the interpreter and receives the address of
  // wait_loopG, so the handler works on that variable itself.
  Tcl_CreateCommand(interp, "icmenu", ICmenu_continue_cmd, &wait_loopG, nullptr);
}
