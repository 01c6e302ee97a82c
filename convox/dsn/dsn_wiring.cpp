// The DSN wiring: wires and vias of a wiring section or file into the
// routing store, each in the net its own net clause names, else in the net
// and group of the "# net" header above it.  Wires that carry an I/O port
// are no routing: they are gathered and handed to the installation's
// ic_cct_process_ios at the end of the file.
#include <tcl.h>

#include <cstring>
#include <string>
#include <vector>

#include "dsn_state.h"
#include "quaddle.h"
#include "rules.h"
#include "yrouting.h"
#include "ymessage.h"
#include "ywiring.h"

// The drawing layer's interpreter (null in a host without one).
Tcl_Interp *ICinterpreter();

namespace {

cct_reader &R() { return *cct_readerG; }

struct Wiring {
  std::string header_net;  // of the "# net" header
  int header_group = 0;
  std::string net;         // of the wire's or via's own net clause
  bool io_port = false;
  std::string io_name;     // the second word of its io_port clause
  int direction = 0;       // of the wire's signal_direction property: 2 input, 3 output, 4 inout
  bool rect = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::vector<double> x, y;
  int columns = 0, rows = 0;
};
Wiring wS;

// The group the wire or via goes to: its own net's group 0, else the
// header's; false when there is none.
bool select_group() {
  if (!wS.net.empty()) return Yrouting_net_group(wS.net.c_str(), 0, 1) != nullptr;
  if (!wS.header_net.empty()) return Yrouting_net_group(wS.header_net.c_str(), wS.header_group, 1) != nullptr;
  return false;
}

}  // namespace

void cct_wiring_area(const char *file) {
  std::string name = file ? file : "";
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (R().rest) Yrouting_init(name.c_str(), -2, 0);
  wS = Wiring{};
}

void cct_net_header(const char *name) {
  std::vector<char> text(name, name + strlen(name) + 1);
  char *base = nullptr;
  wS.header_group = Ywiring_net_name(text.data(), &base);
  wS.header_net = base ? base : "";
  if (R().rest && !wS.header_net.empty()) Yrouting_net_group(wS.header_net.c_str(), wS.header_group, 1);
}

void cct_wire_start() {
  std::string net = wS.header_net;
  int group = wS.header_group;
  wS = Wiring{};
  wS.header_net = net, wS.header_group = group;
  cct_controlG->mode = CCT_MODE_WIRE;
  R().path_width = -1;
}

void cct_wire_netname(const char *name) { wS.net = name; }

void cct_iopad(const char *name) {
  wS.io_port = true;
  wS.io_name = name ? name : "";
}

void cct_wire_property(const char *name, const char *value) {
  if (strcmp(name, "signal_direction")) return;
  if (!strcmp(value, "input")) wS.direction = 2;
  else if (!strcmp(value, "output")) wS.direction = 3;
  else if (!strcmp(value, "inout")) wS.direction = 4;
}

void cct_wire_rect(double x1, double y1, double x2, double y2) {
  wS.rect = true;
  wS.x1 = x1, wS.y1 = y1, wS.x2 = x2, wS.y2 = y2;
}

void cct_add_preroute_pt(double x, double y) {
  wS.rect = false;
  wS.x.push_back(x);
  wS.y.push_back(y);
}

void cct_wire_shape_start() {
  wS.x.clear();
  wS.y.clear();
}

static bool known_layer(const std::string &name) {
  for (int id = 1; id <= Yreadpar_numlayers(); ++id)
    if (const char *l = Yreadpar_id2layer(id); l && name == l) return true;
  return false;
}

static bool known_via(const char *name) {
  if (R().padstack_table.count(name)) return true;
  for (int v = 1; v <= Yreadpar_numvias(); ++v)
    if (const char *n = Yreadpar_viaId2name(v); n && !strcmp(n, name)) return true;
  return false;
}

// An I/O-port wire as an entry of the port list: net, direction, its layer
// twice, the rectangle's corners (a rectangle wire only), "io_port" and the
// port's name.
void add_io_port(const std::string &net) {
  if (!ICinterpreter()) return;  // a host without Tcl has no one to hand the ports to
  Tcl_Obj *entry = Tcl_NewListObj(0, nullptr);
  auto word = [entry](const std::string &text) {
    Tcl_ListObjAppendElement(nullptr, entry, Tcl_NewStringObj(text.c_str(), -1));
  };
  word(net);
  word(wS.direction == 2 ? "input" : wS.direction == 3 ? "output" : "bidirectional");
  word(R().layer);
  word(R().layer);
  if (wS.rect) {
    Tcl_Obj *corners = Tcl_NewListObj(0, nullptr);
    for (double v : {wS.x1, wS.y1, wS.x2, wS.y2}) Tcl_ListObjAppendElement(nullptr, corners, Tcl_NewCoordinateObj(v));
    Tcl_ListObjAppendElement(nullptr, entry, corners);
  }
  word("io_port");
  word(wS.io_name);
  if (!R().io_ports) {
    R().io_ports = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(R().io_ports);
  }
  Tcl_ListObjAppendElement(nullptr, R().io_ports, entry);
}

// A wire on a layer the technology lacks is named with its file and line
// and left out; the rest of the file is read.
void cct_end_wire() {
  cct_controlG->mode = CCT_MODE_NONE;
  if (!R().rest) return;
  if (wS.io_port) {
    const std::string &net = !wS.net.empty() ? wS.net : wS.header_net;
    if (!net.empty()) add_io_port(net);
    return;
  }
  if (!known_layer(R().layer)) {
    Ymessage_print2(YMSG_ERROR, "read_cct", "%s line %d: wire on unknown layer:%s not stored.\n", cct_file_name(),
                    cct_line(), R().layer.c_str());
    return;
  }
  if (!select_group()) return;
  // A DSN path's aperture covers half its width beyond each end: the wire's
  // ends are extended (a flush wire would lose that metal at every end),
  // unless neither the path nor its layer has a width.
  const bool wide = R().path_width > 0 || Yreadpar_width(R().layer.c_str()) > 0;
  RoutingObject *wire = Yrouting_wire_init(R().layer.c_str(), wide ? 6 : 2);
  if (!wire) return;
  if (wS.rect) {
    Yrouting_wire_rect(wire, wS.x1, wS.y1, wS.x2, wS.y2);
    return;
  }
  if (R().path_width > 0) Yrouting_wire_width(wire, R().path_width);
  for (size_t i = 0; i < wS.x.size(); ++i) Yrouting_wire_pt(wire, wS.x[i], wS.y[i], 3);
}

void cct_via_prerouting_init() {
  std::string net = wS.header_net;
  int group = wS.header_group;
  wS = Wiring{};
  wS.header_net = net, wS.header_group = group;
  R().mirror = 0;
  R().rotation = 0;
}

void cct_via_prerouting_array(int columns, int rows) { wS.columns = columns, wS.rows = rows; }

void cct_via_prerouting(const char *name, double x, double y) {
  if (!R().rest) return;
  if (!known_via(name)) {
    Ymessage_print2(YMSG_ERROR, "read_cct", "%s line %d: via of unknown padstack:%s not stored.\n", cct_file_name(),
                    cct_line(), name);
    return;
  }
  if (!select_group()) return;
  int code = cct_orient_to_zorvex(R().rotation, R().mirror);
  // A via of the technology is as good a template as a padstack of this
  // read: a wiring file read on its own keeps its arrays.
  if (wS.columns > 0 && wS.rows > 0)
    Yrouting_via_array(name, x, y, code, wS.columns, wS.rows);
  else
    Yrouting_via(name, x, y, code);
}

// The I/O-port list, once, to the installation's procedure.
void cct_process_wiring() {
  Tcl_Obj *list = R().io_ports;
  Tcl_Interp *interp = ICinterpreter();
  if (!list || !interp) return;
  std::string portfile = std::string(cktNameG ? cktNameG : "") + ".cctio";
  std::vector<Tcl_Obj *> words = {Tcl_NewStringObj("ic_cct_process_ios", -1), list, Tcl_NewStringObj("-portfile", -1),
                                  Tcl_NewStringObj(portfile.c_str(), -1)};
  if (!(umodeG & UMODE_PAD_CONSTRAINTS)) words.push_back(Tcl_NewStringObj("-unconstrained", -1));
  for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
  if (Tcl_EvalObjv(interp, static_cast<int>(words.size()), words.data(), TCL_EVAL_GLOBAL | TCL_EVAL_INVOKE) != TCL_OK)
    Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY));
  for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
  Tcl_DecrRefCount(list);
  R().io_ports = nullptr;
}
