// icread_skil and icread_skill: a file of SKILL-style lists read into the
// interpreter's result.
#include <string>

#include "netlist_tools.h"
#include "quaddle.h"
#include "shell.h"
#include "yfile.h"
#include "ymessage.h"

// Opens the file named by the last argument and has skil_read_lists append its lists to the result
// the interpreter already holds.
int read_skil_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (ICbase_help(objc, objv)) {
    Ymessage_print(YMSG_ERROR, "icread_skil", "Wrong # of args!\n");
    Ymessage_print(YMSG_ERROR, nullptr, "icread_skil [<filename>|-help]\n");
    Ymessage_print3(YMSG_ERROR, nullptr, "Default files: %s.il\n", cktNameG ? cktNameG : "");
    return TCL_ERROR;
  }
  std::string file;
  if (objc > 1) file = Tcl_GetString(objv[objc - 1]);
  // An empty argument counts as none given.
  if (file.empty()) file = std::string(cktNameG ? cktNameG : "") + ".scr";
  FILE *in = Yfile_open(file.c_str(), "r", YFILE_REPORT);
  // Fails before the result is touched; otherwise the stream is closed here, not by the reader.
  if (!in) return TCL_ERROR;
  skil_read_lists(interp, in);
  fclose(in);
  return TCL_OK;
}
