// libFuzzer target of the translator's DSN reader: each input is read as a
// DSN file into a fresh rule store and design (messages discarded).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <tcl.h>

#include "def_fresh.h"
#include "dsn.h"
#include "fuzz_support.h"
#include "sapad.h"

// What the program holds around the reader: the shell's stairstep, the
// drawing layer's colours and interpreter (one for the whole run, whose
// ic_cct_process_ios takes the I/O-port lists and does nothing), and the
// coordinate values of the script commands.
double stairstepG = -1.0;
const char *ICcolor_std(int) { return "red"; }
int ICcolor_add(const char *, const char *, int, int) { return 0; }
Tcl_Interp *ICinterpreter() {
  static Tcl_Interp *interp = [] {
    Tcl_FindExecutable(nullptr);
    Tcl_Interp *i = Tcl_CreateInterp();
    Tcl_Eval(i, "proc ic_cct_process_ios args {}");
    return i;
  }();
  return interp;
}
Tcl_Obj *Tcl_NewCoordinateObj(double value) { return Tcl_NewDoubleObj(value); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool once = [] {
    atexit(release_design);
    return true;
  }();
  (void)once;
  fuzz::start();
  def_fresh_design();
  lef_fresh_technology();
  SApad_modeG = 0;
  const std::string path = fuzz::input_file(data, size, ".dsn");
  fuzz::guarded([&] {
    cct_init_lib(CCT_READ_CREATE_NETS);
    read_cct(path.c_str(), CCT_READ_CREATE_NETS);
  });
  Ystructure_abortG = 0;
  return 0;
}
