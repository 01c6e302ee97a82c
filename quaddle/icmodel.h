// The parts of the model command that its source files share: the error
// report, offsets, layer words, point lists and the subcommand handlers.
#pragma once
#include <functional>
#include <vector>

#include "quaddle.h"

// Every subcommand takes the command's own words.
typedef int (*ICMODEL_SUBCMD)(ClientData clientData, Tcl_Interp *interp, int objc,
                              Tcl_Obj *const objv[]);

// Prints the message under "icmodel" and answers TCL_ERROR.
int ICmodel_fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Runs the extend function, when one is registered.
void ICmodel_call_extend(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

// The offset that coordinates in results are relative to.
struct ICOFFSET {
  double x, y;
};
ICOFFSET ICmodel_offset(YMODEL *model);
// Applies one option word to the offset: "-noo..." makes it (0, 0), "-for..."
// subtracts the foreign origin.  1 when the word was one of them.
int ICmodel_offset_option(YMODEL *model, const char *word, ICOFFSET *offset);

// A layer word: a layer name or a number 1..layer count.  With `unknown`
// a word that is neither gets that message instead of the interpreter's.
int ICmodel_layer_arg(Tcl_Interp *interp, Tcl_Obj *word, int *layer, const char *unknown = nullptr);
// The layer as a result element: its name, else its number.
Tcl_Obj *ICmodel_layer_obj(int layer);

// A flat point list read as coordinates plus the offset; two points become
// the rectangle's four corners, then the points are put in the standard
// order.  1-based vectors.  Returns TCL_ERROR after a conversion (message in
// the interpreter) or "Problems with boundary points.\n".
struct ICPOINTS {
  std::vector<double> x{0.0}, y{0.0};
  int count() const { return static_cast<int>(x.size()) - 1; }
};
int ICmodel_read_points(Tcl_Interp *interp, int n, Tcl_Obj **words, ICOFFSET offset, ICPOINTS *points);

// Appends the coordinates of a polygon relative to the offset: a four-point
// polygon as its first and third points, otherwise every point; with
// `empty_zero` a polygon without points as "0 0".
void ICmodel_append_polygon(Tcl_Obj *list, const double *x, const double *y, int count,
                            ICOFFSET offset, bool empty_zero);
void ICmodel_append(Tcl_Obj *list, Tcl_Obj *element);
inline void ICmodel_append(Tcl_Obj *list, const char *text) {
  ICmodel_append(list, Tcl_NewStringObj(text, -1));
}

// First pin of that name in the pin list of a version.
YMPIN *ICmodel_first_pin(YMODEL *model, const char *name);

// Deletes the pin object commands bound to the pins that `doomed` names,
// before those pins are released.
void ICmodel_forget_pin_objects(Tcl_Interp *interp, const std::function<bool(const YMPIN *)> &doomed);

// ---- Subcommands ----
// Pins, ports and delay arcs.
int ICmodel_delay(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_delays(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_delete(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_diffusion_area(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_gate_area(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_pdiffusion_area(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_pgate_area(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_pin(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_pinattribute(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_pin_exists(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_pinnames(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_pins(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_pintype(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_pobject(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_portoption(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_ports(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_rename_pin(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_softpin(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
// Boundaries and keepouts.
int ICmodel_bbox(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_boundary(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_sboundary(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_delete_keepout(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_keepout(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_keepouts(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_layers(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICmodel_composite_array(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
