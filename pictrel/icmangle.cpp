// icmangle: the string scrambler from Tcl.
#include <cstring>
#include <string>

#include "icinternal.h"
#include "ymangle.h"
#include "ymessage.h"

namespace {

// The key used when the script gives none.
constexpr const char *DEFAULT_SALT = "tulip_marvine";

void help() {
  Ymessage_print3(YMSG_ERROR, "icmangle", "Help function\n");
  for (const char *line : {"icmangle encode <string> [salt] : returns simple encoded string\n",
                           "icmangle decode <string> [salt] : returns decoded string\n",
                           "The salt or encoding key is optional.\n"})
    Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
}

}  // namespace

int icmangle(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if ((objc != 3 && objc != 4) || strncmp(Tcl_GetString(objv[1]), "-h", 2) == 0) {
    help();
    return TCL_OK;
  }
  Tcl_ResetResult(interp);
  static const char *const subcommands[] = {"decode", "encode", nullptr};
  int index = 0;
  if (Tcl_GetIndexFromObj(interp, objv[1], subcommands, "option", 0, &index) != TCL_OK) return TCL_ERROR;
  int length = 0;
  const char *text = Tcl_GetStringFromObj(objv[2], &length);
  const char *salt = objc == 4 ? Tcl_GetString(objv[3]) : DEFAULT_SALT;
  // Sized from the text, so that no text is too long for its buffer.
  std::string out(index == 1 ? Ymangle_enc_size(length) : Ymangle_dec_size(length), '\0');
  if (index == 1)
    Ymangle_enc(text, out.data(), salt);
  else
    Ymangle_dec(text, out.data(), salt);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}
