// A host reached through the user's Expect login script: a private copy of
// the script, made with mkstemp in ~/.zorvex, with lines added that send one
// command and capture its first output line.  The command reaches the
// script through a Tcl variable; the added lines are fixed text, so no
// character of the command is ever evaluated by Tcl.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "driver.h"
#include "ysystem.h"

extern "C" int Expect_Init(Tcl_Interp *interp);

namespace {

// The added lines.  `exp_pid` in the command stands for the login process's
// id, put in by a map rather than by substitution.
const char kAddedLines[] =
    "\nset exp_pid [exp_pid]\n"
    "send -- \"[string map [list {$exp_pid} $exp_pid] $::icexpect::commandS]\\r\"\n"
    "expect -re \"\\\\r\\\\n(.*)\\\\r\\\\n\"\n"
    "::icexpect::register $expect_out(1,string)\n";
const char kEndLogin[] = "send \"exit\\r\"\ninteract\n";

}  // namespace

bool ICremote_expect_exec(Tcl_Interp *interp, const char *script, const char *host, const char *login,
                          const std::string &command, int bits, std::string *result) {
  result->clear();
  const char *home = getenv("HOME");
  const std::string folder = std::string(home ? home : "") + "/.zorvex";
  mkdir(folder.c_str(), 0700);
  std::string name = folder + "/tmp_exp.XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    Ymessage_print2(YMSG_ERROR, "expect_exec", "Couldn't build temporary expect script:%s\n", "~/.zorvex/tmp_exp");
    return false;
  }
  std::ifstream in(script);
  std::ostringstream text;
  text << in.rdbuf();
  text << kAddedLines;
  if (bits & 0x04) text << kEndLogin;
  const std::string body = text.str();
  const bool written = write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
  close(fd);
  if (!in || !written) {
    unlink(name.c_str());
    Ymessage_print2(YMSG_ERROR, "expect_exec", "Couldn't build temporary expect script:%s\n", "~/.zorvex/tmp_exp");
    return false;
  }
  static bool loaded;
  if (!loaded) loaded = Expect_Init(interp) == TCL_OK;
  Tcl_Eval(interp,
           "namespace eval ::icexpect {variable resultS; variable commandS}\n"
           "if {[info commands ::icexpect::register] eq {}} {proc ::icexpect::register {s} {set ::icexpect::resultS $s}}\n"
           "unset -nocomplain ::icexpect::resultS");
  Tcl_SetVar2(interp, "::icexpect::commandS", nullptr, command.c_str(), TCL_GLOBAL_ONLY);
  const char *words[2] = {host ? host : "", login ? login : Ygetlogin()};
  char *list = Tcl_Merge(2, words);
  Tcl_SetVar(interp, "argv", list, TCL_GLOBAL_ONLY);
  Tcl_Free(list);
  Tcl_SetVar(interp, "argc", "2", TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "argv0", "expect", TCL_GLOBAL_ONLY);
  Tcl_EvalFile(interp, name.c_str());
  if (const char *value = Tcl_GetVar2(interp, "::icexpect::resultS", nullptr, TCL_GLOBAL_ONLY)) *result = value;
  if (const char *pid = Tcl_GetVar(interp, "exp_pid", TCL_GLOBAL_ONLY))
    if (bits & 0x08) Ywaitpid(atoi(pid), nullptr, 1);
  // The copy may hold what the user's script types: it never outlives the run.
  unlink(name.c_str());
  return !result->empty();
}
