// The pin command's cases of bad input and of deletion, for the sanitizers:
// on the router's fixture design (tests/data/wirlex/input on tech3.par) a
// pin object is given an unknown net, layer and via and a rectangle before
// its layer, each failing with its message and leaving the drawing and the
// planes as they were; an odd path width is adjusted with its warning; the
// pin is committed and deleted, after which no list holds it and the
// commands that walk them run on memory that is still the design's.  The
// net's pin shapes are indexed while the pin is there, and asked for again
// once it is gone: the index is built anew, reading no freed pin.
// Prints each case that goes wrong; the exit status is 1 when any does.
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../wirlex/driver/driver.h"
#include "../wirlex/input/input_seams.h"
#include "fuzz_router.h"
#include "pins.h"
#include "timing.h"
#include "ymessage.h"

namespace {

std::string heardS;
void hear(const char *text, int, void *) { heardS += text; }

// Every tile of the real planes, one line each.
std::string planes() {
  std::string out;
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int l = 1; l <= router_tech()->nlayers; l++)
    for (YTILE *t = Ytile_enumerate(rtilesG[l], &all, nullptr); t; t = Ytile_enumerate(rtilesG[l], &all, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      YRECT r;
      Ytile_rect(t, &r);
      char line[200];
      snprintf(line, sizeof line, "%d %g %g %g %g %d %d\n", l, r.x1, r.y1, r.x2, r.y2, d ? d->net : -1, d ? d->flags : -1);
      out += line;
    }
  return out;
}

struct Case {
  const char *script;
  int code;
  const char *result;
  const char *said;  // a message the command must print, or ""
};

// Net b's pin shapes on M3, each paired with itself: u1's A, and while it
// is there the made pin's rectangle and path, whose outline is its port.
const std::string kOwnPairs = "{{u1 A A_M3 M3 {0.20000 1 0.60000 1.40000}} {u1 A A_M3 M3 {0.20000 1 0.60000 1.40000}}}";
const std::string kMadePairs =
    "{{ICPSEUDOxxx1 icpin1 icpin1_1 M3 {30 30 31 31}} {ICPSEUDOxxx1 icpin1 icpin1_1 M3 {30 30 31 31}}} "
    "{{ICPSEUDOxxx1 icpin1 icpin1_1 M3 {30 32.90000 34 33.10000}} "
    "{ICPSEUDOxxx1 icpin1 icpin1_1 M3 {30 32.90000 34 33.10000}}} " + kOwnPairs;

// The router's pin-shape subcommands of the net command.
int net_shapes(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  const char *word = objc > 1 ? Tcl_GetString(objv[1]) : "";
  if (strcmp(word, "intersect") == 0) return net_intersect_command(interp, objc, objv);
  if (strcmp(word, "findpin") == 0) return net_findpin_command(interp, objc, objv);
  return TCL_ERROR;
}

// The object icpin1 on net b: bad words first, each changing nothing.
const Case kCases[] = {
    {"icpin create", TCL_OK, "icpin1", ""},
    {"icpin1 rect {1 1 2 2}", TCL_ERROR, "", "Layer must be set before adding rectangle.\n"},
    {"icpin1 net nosuch", TCL_ERROR, "", "Could not find net:nosuch\n"},
    {"icpin1 net 99", TCL_ERROR, "", "Net index is out of bounds:99\n"},
    {"icpin1 net b", TCL_OK, "2", ""},
    {"icpin1 layer nosuch", TCL_ERROR, "", "Layer:nosuch out of bounds:-1\n"},
    {"icpin1 layer V1", TCL_ERROR, "", "Layer is not a routing layer:"},
    {"icpin1 via NOSUCH {1 1}", TCL_ERROR, "", "Could not find via:NOSUCH\n"},
    {"icpin1 test", TCL_OK, "0 0 0", ""},
    {"icpin1 layer M3", TCL_OK, "", ""},
    {"icpin1 rect {30 30 31 31}", TCL_OK, "", ""},
    {"icpin1 rect {30 30 31}", TCL_ERROR, "", "Wrong number of points specified.\n"},
    {"icpin1 boundary {30 30 31}", TCL_ERROR, "", "Number of points must be even.\n"},
    {"icpin1 path -width", TCL_ERROR, "", "Missing argument to the -width option.\n"},
    {"icpin1 path -width 0.20001 {30 33 34 33}", TCL_OK, "", "half width is a multiple of the manufacturing grid.\n"},
    {"icpin1 frob", TCL_ERROR, "", "Unknown options to icpin1\n"},
    {"icpin1 test", TCL_OK, "0 0 0", ""},
    // Committed: one port piece per object drawn.
    {"icpin1 end", TCL_OK, "2", ""},
    {"info commands icpin1", TCL_OK, "", ""},
    {"icpin created b", TCL_OK, "{ICPSEUDOxxx1 icpin1}", ""},
    {"icpin tiles {ICPSEUDOxxx1 icpin1}", TCL_OK, "{M3 30 30 31 31} {M3 30 32.90000 34 33.10000}", ""},
    {"icnet intersect b M3 M3", TCL_OK, kMadePairs.c_str(), ""},
    {"icpin delete {ICPSEUDOxxx1 icpin1}", TCL_OK, "1", ""},
    // Deleted: nothing finds it.
    {"icpin delete {ICPSEUDOxxx1 icpin1}", TCL_ERROR, "", "Could not find pin icpin1 in instance:ICPSEUDOxxx1\n"},
    {"icpin tiles {ICPSEUDOxxx1 icpin1}", TCL_ERROR, "", "Could not find pin icpin1 in instance:ICPSEUDOxxx1\n"},
    {"icpin created b", TCL_OK, "", ""},
    {"icnet intersect b M3 M3", TCL_OK, kOwnPairs.c_str(), ""},
    {"icpin net {u1 A}", TCL_OK, "b", ""},
    // A second object takes the next number; freed, it leaves nothing.
    {"icpin create", TCL_OK, "icpin2", ""},
    {"icpin2 free", TCL_OK, "", ""},
    {"info commands icpin2", TCL_OK, "", ""},
    // A pin on M2 over u1's A, indexed (after another net's index) and
    // deleted: u1's A asked for again finds no shape of the freed pin.
    {"icpin create", TCL_OK, "icpin3", ""},
    {"icpin3 net b", TCL_OK, "2", ""},
    {"icpin3 layer M2", TCL_OK, "", ""},
    {"icpin3 rect {0.3 1.1 0.5 1.3}", TCL_OK, "", ""},
    {"icpin3 end -force", TCL_OK, "1", ""},
    {"icnet intersect c M3 M3", TCL_OK, "", ""},
    {"icnet intersect b M1 M2", TCL_OK,
     "{{u1 A A M1 {0.20000 1 0.60000 1.40000}} {ICPSEUDOxxx1 icpin3 icpin3_1 M2 {0.30000 1.10000 0.50000 1.30000}}}", ""},
    {"icpin delete {ICPSEUDOxxx1 icpin3}", TCL_OK, "1", ""},
    {"icnet intersect b M1 M2", TCL_OK, "", ""},
    {"icpin zzz", TCL_ERROR, "", "Unknown or unspecified option to icpin\n"},
};

}  // namespace

int main() {
  char here[4096], dir[] = "/tmp/pin_command_casesXXXXXX";
  if (!getcwd(here, sizeof here) || !mkdtemp(dir) || chdir(dir) != 0) return 2;
  fuzz::write_router_file("d.par", fuzz::router_data("tech3.par"));
  for (const char *e : {"lib", "ckt", "pl1", "con"})
    fuzz::write_router_file((std::string("d.") + e).c_str(), fuzz::router_data((std::string("input/d.") + e).c_str()));
  cktNameG = const_cast<char *>("d");
  // What the parameter reader and the design input leave behind is not
  // these cases' to report; what the cases leave is.
  __lsan_disable();
  router_record_sizes();
  readpar();
  read_input("d", nullptr);
  __lsan_enable();
  if (chdir(here) != 0) return 2;
  std::filesystem::remove_all(dir);

  Tcl_Interp *interp = Tcl_CreateInterp();
  Tcl_CreateCommand(interp, "icpin", pin_func, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icnet", net_shapes, nullptr, nullptr);
  Ymessage_func(hear, YMSGHOOK_OTHER, nullptr, 0);
  const std::string before = planes();
  int failures = 0;
  for (const Case &c : kCases) {
    heardS.clear();
    int code = Tcl_Eval(interp, c.script);
    std::string result = Tcl_GetStringResult(interp);
    if (code != c.code || result != c.result || heardS.find(c.said) == std::string::npos) {
      printf("%s: code %d result <%s>, said <%s>\n", c.script, code, result.c_str(), heardS.c_str());
      failures++;
    }
    // Nothing of the pin is painted while it is drawn, nor once it is gone.
    if (planes() != before) {
      printf("%s: the planes changed\n", c.script);
      failures++;
    }
  }
  // Neither the net nor the pseudo instance holds a made pin any more.
  for (YGPIN *p = netarrayG[SAtime_net_index("b")]->pins; p; p = p->netnext)
    if (p->inst == pin_pseudo_inst()) printf("net b still holds a made pin\n"), failures++;
  if (pin_pseudo_inst() && pin_pseudo_inst()->pins) printf("the pseudo instance still holds a pin\n"), failures++;
  Ymessage_func_delete(hear);
  Tcl_DeleteInterp(interp);
  printf("%s\n", failures ? "FAILED" : "passed");
  return failures ? 1 : 0;
}
