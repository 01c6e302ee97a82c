// The model command over model pins: pin and port descriptions, attributes,
// types, antenna areas, soft pins, delay arcs with their tables, and pin
// object commands bound to one pin.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "def.h"
#include "icmodel.h"
#include "netlist.h"
#include "rules.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// Counts the pin object commands made. ICmodel_pobject raises it before building a name, so the
// first command is icmodel#1, and since it is not lowered when a command goes away, a later object
// does not take over the name of an earlier one. The list below it is the other half of this
// state: it maps those names back to pins, so that ICmodel_forget_pin_objects can remove a command
// before its pin is freed.
int pin_objectsG = 0;
// The pin object commands made so far, with their pins.
std::vector<std::pair<std::string, YMPIN *>> pin_object_listG;

// Bits that may be set on top of a model's base type; pin_description masks them off before it
// compares types.
constexpr int kModifiers = YMODEL_GROUP | YMODEL_VIRTUAL;

// The string belongs to the Tcl object, so it may be used only while the object lives and is not
// changed. Code that cuts up or keeps the text takes a std::string copy first.
const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }

// A value stored as a float, as the shortest double that prints as the float
// does (0.01f shows as 0.01, not as the float's exact binary value).
Tcl_Obj *float_obj(float value) {
  char buffer[32];
  // Seven significant digits print at most 13 characters, as in -1.234567e-38, so the buffer has
  // ample room.
  snprintf(buffer, sizeof buffer, "%.7g", value);
  return Tcl_NewDoubleObj(strtod(buffer, nullptr));
}

// Returns the value of ICmodel_fail, so a caller can report the missing pin and leave in one
// statement.
int no_pin(const char *pin, const char *model) {
  return ICmodel_fail("Did not find pin:%s in model:%s\n", pin, model);
}

// The model of objv[2] and its first pin named by objv[3], each reported
// when missing.
YMPIN *pin_arg(int objc, Tcl_Obj *const objv[], YMODEL **model) {
  *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  // No message is added here because the model lookup has made its own report. The caller must
  // already have checked that objc is at least 4, since objv[3] is read without a test.
  if (!*model) return nullptr;
  YMPIN *pin = ICmodel_first_pin(*model, text(objv[3]));
  if (!pin) no_pin(text(objv[3]), text(objv[2]));
  return pin;
}

// The comparison is case sensitive, and a pin without a name matches nothing.
bool is_named(const YMPIN *pin, const char *name) { return pin->name && !strcmp(pin->name, name); }

// Gives the first port of that name, or null when the pin has no ports or none so named; ports
// without a name are passed over.
YPORT *find_port(const YMPIN *pin, const char *name) {
  for (YPORT *p = pin->ports; p; p = p->next)
    if (p->name && !strcmp(p->name, name)) return p;
  return nullptr;
}

// The first port of that name among the pins of that name, in list order.
YPORT *find_pin_port(YMODEL *model, const char *pin_name, const char *port_name, YMPIN **owner) {
  // Several pins may share a name, so a pin that matches but lacks the port does not end the
  // search. With two pins A, the first holding port p1 and the second p2, asking for A and p2
  // gives the second pin's port.
  for (YMPIN *p = model->pins; p; p = p->next)
    if (is_named(p, pin_name))
      if (YPORT *port = find_port(p, port_name)) {
        // The owner is written only on success and may be passed as null by callers that need just
        // the port.
        if (owner) *owner = p;
        return port;
      }
  return nullptr;
}

// Pins of a name in the order of the name tree.
std::vector<YMPIN *> pins_by_tree(YMODEL *model, const char *name) {
  // The matches are gathered before anything is done with them, so callers can remove and reinsert
  // pins in the tree without disturbing a walk in progress.
  std::vector<YMPIN *> out;
  if (!model->pintree) return out;
  // A blank pin carrying just the name serves as both ends of the interval, which narrows it to
  // pins of that name. The last argument is 1 to start the walk and 0 to continue it. The key
  // borrows the caller's string and does not own it.
  YMPIN key{};
  key.name = const_cast<char *>(name);
  for (void *d = Yrbtree_interval(model->pintree, &key, &key, 1); d;
       d = Yrbtree_interval(model->pintree, &key, &key, 0))
    out.push_back(static_cast<YMPIN *>(d));
  return out;
}

// A list {pin [port]}.
int pin_port_word(Tcl_Obj *word, std::string *pin, std::string *port, bool *with_port) {
  // Splits the word into a pin name and an optional port name: {A p1} gives A, p1 and true, while
  // A alone gives A and false. In the second case the port string is left as it was, so callers
  // must test with_port before they use it. Elements after the second are ignored.
  int n;
  Tcl_Obj **parts;
  if (Tcl_ListObjGetElements(nullptr, word, &n, &parts) != TCL_OK || n < 1)
    return ICmodel_fail("trouble splitting pin.\n");
  *pin = text(parts[0]);
  *with_port = n > 1;
  if (n > 1) *port = text(parts[1]);
  return TCL_OK;
}

// ---- Descriptions ----

const char *port_kind(const YPORT *port) {
  // The soft kind is tested first, so a soft port that is also a conductor is shown as SOFTPORT.
  if (port->softpin && port->softpin->kind == YPORTKIND_SOFT) return "SOFTPORT";
  return port->conductor ? "CONDUCTOR" : "PORT";
}

// A port has an outline to show when it has no soft pin record or when that record is of the plain
// port kind; for other kinds the descriptions leave the points out.
bool shows_geometry(const YPORT *port) {
  return !port->softpin || port->softpin->kind == YPORTKIND_PORT;
}

double average_capacitance(const YMPIN *pin) {
  double sum = 0;
  int n = 0;
  for (const YPORT *p = pin->ports; p; p = p->next, n++) sum += p->cap;
  // A pin without ports divides by 1 and so gives 0. Ports of 0.01 and 0.03 give 0.02.
  return sum / (n ? n : 1);
}

// "SOFTPIN" or "PIN", name, type, "CAPACITANCE" and the ports' average.
void append_pin_head(Tcl_Obj *list, const YMPIN *pin, bool soft) {
  char type[16];
  ICmodel_append(list, soft ? "SOFTPIN" : "PIN");
  ICmodel_append(list, pin->name ? pin->name : "");
  // The type name may be written into the local buffer, so it is added to the list before the
  // buffer goes out of scope. The const_cast is there because the netlist function takes a
  // non-const pin.
  ICmodel_append(list, Ynetlist_mpin_type(const_cast<YMPIN *>(pin), type));
  ICmodel_append(list, "CAPACITANCE");
  ICmodel_append(list, float_obj(static_cast<float>(average_capacitance(pin))));
}

// "UNEQUIV"/"EQUIV", the layer, the resistances and the capacitance.
void append_port_electrical(Tcl_Obj *list, const YPORT *port) {
  // The words and values are appended flat to the port's own list, so their order is part of what
  // scripts see. Both pin_description and softpin_description rely on it for the same layout.
  ICmodel_append(list, port->flags & YPORT_UNEQUIV ? "UNEQUIV" : "EQUIV");
  ICmodel_append(list, "LAYER");
  ICmodel_append(list, ICmodel_layer_obj(port->layer));
  ICmodel_append(list, "RES_HIGHLOW");
  ICmodel_append(list, float_obj(port->res_hl));
  ICmodel_append(list, "RES_LOWHIGH");
  ICmodel_append(list, float_obj(port->res_lh));
  ICmodel_append(list, "CAPACITANCE");
  ICmodel_append(list, float_obj(port->cap));
}

// Builds the port's outline as a flat list of points, shifted by the offset.
Tcl_Obj *port_outline(const YPORT *port, ICOFFSET offset) {
  Tcl_Obj *points = Tcl_NewListObj(0, nullptr);
  ICmodel_append_polygon(points, port->x, port->y, port->numpts, offset, true);
  return points;
}

// {"BOUNDARY" {points} "LAYER" layer}
Tcl_Obj *geometry_item(const double *x, const double *y, int count, ICOFFSET offset, int layer) {
  Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
  Tcl_Obj *points = Tcl_NewListObj(0, nullptr);
  // Point arrays count from 1 and entry 0 is unused, so callers must pass arrays with a leading
  // dummy. The offset is subtracted, which turns stored coordinates into ones relative to the
  // chosen origin.
  for (int i = 1; i <= count; i++) {
    ICmodel_append(points, Tcl_NewCoordinateObj(x[i] - offset.x));
    ICmodel_append(points, Tcl_NewCoordinateObj(y[i] - offset.y));
  }
  ICmodel_append(item, "BOUNDARY");
  ICmodel_append(item, points);
  ICmodel_append(item, "LAYER");
  ICmodel_append(item, ICmodel_layer_obj(layer));
  return item;
}

// Makes one list for the pin: the head words, then a sublist for each port with its outline, its
// electrical values and its extra shapes. ICmodel_pin and ICmodel_pins both return this form.
Tcl_Obj *pin_description(YMODEL *model, const YMPIN *pin, ICOFFSET offset) {
  // Without the mask, a soft cell that also carries the group or virtual bit would equal none of
  // the three types below and its pins would be shown as PIN.
  int base = model->type & ~kModifiers;
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  append_pin_head(list, pin,
                  base == YMODEL_SOFTCELL || base == YMODEL_COREMACRO || base == YMODEL_SOFTCOVERCELL);
  for (const YPORT *port = pin->ports; port; port = port->next) {
    Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
    ICmodel_append(item, port_kind(port));
    ICmodel_append(item, port->name ? port->name : "");
    ICmodel_append(item, "BOUNDARY");
    // An empty element stands in for a hidden outline, so that the words after it keep their
    // positions.
    ICmodel_append(item, shows_geometry(port) ? port_outline(port, offset) : Tcl_NewObj());
    append_port_electrical(item, port);
    for (const YPGEOM *g = port->pgeom; g; g = g->next) {
      // Kind 1 holds an array of rectangles, and each becomes a BOUNDARY item of its own; other
      // kinds hold a single point list.
      if (g->kind == 1) {
        for (int i = 1; i <= g->count; i++) {
          const YRECT &r = g->rect[i];
          // The two opposite corners are laid out as a point list with a dummy at index 0, as
          // geometry_item expects. A rectangle from (1,2) to (3,4) with the offset (1,1) comes out
          // as {0 1 2 3}.
          double x[3] = {0, r.x1, r.x2}, y[3] = {0, r.y1, r.y2};
          ICmodel_append(item, geometry_item(x, y, 2, offset, g->layer));
        }
      } else {
        ICmodel_append(item, geometry_item(g->x, g->y, g->count, offset, g->layer));
      }
    }
    ICmodel_append(list, item);
  }
  return list;
}

// Differs from pin_description in its layout: BOUNDARY and its points form a sublist of their own,
// side restrictions are added, and the extra shapes of the port are not listed.
Tcl_Obj *softpin_description(YMODEL *model, const YMPIN *pin, ICOFFSET offset) {
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  append_pin_head(list, pin, model->type == YMODEL_SOFTCELL || model->type == YMODEL_COREMACRO);
  for (const YPORT *port = pin->ports; port; port = port->next) {
    Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
    ICmodel_append(item, port_kind(port));
    ICmodel_append(item, port->name ? port->name : "");
    Tcl_Obj *boundary = Tcl_NewListObj(0, nullptr);
    ICmodel_append(boundary, "BOUNDARY");
    // For a hidden outline the sublist holds the word BOUNDARY alone.
    if (shows_geometry(port)) ICmodel_append(boundary, port_outline(port, offset));
    ICmodel_append(item, boundary);
    append_port_electrical(item, port);
    // A null side array means that no restriction is set, and then the RESTRICT item is left out.
    // Otherwise entry 0 holds the count and the sides follow from entry 1.
    if (port->softpin && port->softpin->sides) {
      Tcl_Obj *sides = Tcl_NewListObj(0, nullptr);
      ICmodel_append(sides, "RESTRICT");
      ICmodel_append(sides, "SIDE");
      for (int i = 1; i <= port->softpin->sides[0]; i++)
        ICmodel_append(sides, Tcl_NewIntObj(port->softpin->sides[i]));
      ICmodel_append(item, sides);
    }
    ICmodel_append(list, item);
  }
  return list;
}

// ---- Delay arcs ----

struct TableKind {
  // The word a script gives to name the table to edit.
  const char *word;
  // The kind number, compared with what Ystructure_delay_slot_kind reports for a slot of an arc.
  int code;
  // The slot counts from 1, so the table itself is found at table[slot - 1].
  int slot;
};
// The POSEDGE and NEGEDGE forms of a check share a slot, because an arc holds one or the other
// there; the code tells which. SETUP_NEGEDGE_FALLTIME, for example, has code 12 and slot 4, so its
// values are in table[3], but an arc whose slot 4 reports kind 11 does not match it.
constexpr TableKind kTableKinds[] = {
    {"RISETIME", 1, 1},
    {"FALLTIME", 2, 2},
    {"RISE_TRANSITION", 3, 3},
    {"FALL_TRANSITION", 4, 4},
    {"HOLD_POSEDGE_RISETIME", 5, 1},
    {"HOLD_NEGEDGE_RISETIME", 6, 1},
    {"HOLD_POSEDGE_FALLTIME", 7, 2},
    {"HOLD_NEGEDGE_FALLTIME", 8, 2},
    {"SETUP_POSEDGE_RISETIME", 9, 3},
    {"SETUP_NEGEDGE_RISETIME", 10, 3},
    {"SETUP_POSEDGE_FALLTIME", 11, 4},
    {"SETUP_NEGEDGE_FALLTIME", 12, 4},
};

// Returns the number as text in the template format, so lists of table values keep that format
// instead of Tcl's own way of printing doubles.
Tcl_Obj *formatted(double value) {
  char buffer[64];
  return Tcl_NewStringObj(ICbase_template_format(buffer, value), -1);
}

// A table counts as present only when it has a template. table_list reads the template without a
// test, so this must be true for the slot before table_list is called.
bool has_table(const YDELAY *arc, int slot) {
  const YDELAYTABLE *t = arc->table[slot - 1];
  return t && t->templ;
}

void append_index(Tcl_Obj *list, const char *word, const float *values, int count, int var) {
  ICmodel_append(list, word);
  // Stored index values are in internal units, and the scale depends on the variable the index
  // runs over, so the two indexes of one table can have different scales.
  double scale = Ystructure_index_scale(var);
  for (int i = 1; i <= count; i++) ICmodel_append(list, formatted(values[i] / scale));
}

// Lists the table's type word, its template name, its own indexes and then one sublist per matrix
// row.
Tcl_Obj *table_list(const YDELAY *arc, int slot) {
  const YDELAYTABLE *t = arc->table[slot - 1];
  int kind = Ystructure_delay_slot_kind(arc, slot);
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  ICmodel_append(list, Ynetlist_write_table_type(kind));
  ICmodel_append(list, t->templ->name ? t->templ->name : "");
  // The pointers are compared, not the values: an index array shared with the template is left
  // out, and one that belongs to the table itself is written.
  if (t->index1 && t->count1 > 0 && t->index1 != t->templ->index1)
    append_index(list, "INDEX1", t->index1, t->count1, t->templ->var1);
  if (t->index2 && t->count2 > 0 && t->index2 != t->templ->index2)
    append_index(list, "INDEX2", t->index2, t->count2, t->templ->var2);
  // Rows and columns count from 1. A table without a matrix ends after its names and indexes.
  if (const YDELAYMATRIX *m = t->matrix) {
    double scale = Ystructure_value_scale(kind);
    for (int r = 1; r <= m->rows; r++) {
      Tcl_Obj *row = Tcl_NewListObj(0, nullptr);
      for (int c = 1; c <= m->cols; c++) ICmodel_append(row, formatted(m->v[r][c] / scale));
      ICmodel_append(list, row);
    }
  }
  return list;
}

void append_value(Tcl_Obj *list, std::initializer_list<const char *> words, double value, double scale) {
  // A negative value marks a figure that is not set, so neither its words nor a number appear.
  // Zero is a real value and is printed.
  if (value < 0) return;
  for (const char *w : words) ICmodel_append(list, w);
  ICmodel_append(list, formatted(value / scale));
}

void append_delay(Tcl_Obj *list, const YDELAY *arc) {
  // The kind of slot 1 decides how the whole arc is read: 1 means plain delays, while 5 and 6 mean
  // hold and setup checks. For other kinds nothing is appended.
  int kind = Ystructure_delay_slot_kind(arc, 1);
  if (kind == 1) {
    // Rise side: slots 1 and 3; fall side: slots 2 and 4.
    const char *time_word[2] = {"RISETIME", "FALLTIME"};
    const char *slew_word[2] = {"RISE_TRANSITION", "FALL_TRANSITION"};
    const double time[2] = {arc->rise, arc->fall};
    const double res[2] = {arc->risevar, arc->fallvar};
    for (int side = 0; side < 2; side++) {
      // Each side is chosen by itself, so an arc can show a table for its rise and plain numbers
      // for its fall. The transition table is looked at only when the side has a time table.
      if (has_table(arc, side + 1)) {
        ICmodel_append(list, time_word[side]);
        ICmodel_append(list, table_list(arc, side + 1));
        if (has_table(arc, side + 3)) {
          ICmodel_append(list, slew_word[side]);
          ICmodel_append(list, table_list(arc, side + 3));
        }
      } else {
        append_value(list, {time_word[side]}, time[side], Yscale_delayG);
        // This pair goes with the plain time above it, and it is scaled as a resistance because
        // risevar and fallvar hold resistances in arcs of this kind.
        append_value(list, {"RESISTANCE"}, res[side], Yscale_resG);
      }
    }
  } else if (kind == 5 || kind == 6) {
    static const char *const words[4][2] = {
        {"HOLD", "RISETIME"}, {"HOLD", "FALLTIME"}, {"SETUP", "RISETIME"}, {"SETUP", "FALLTIME"}};
    // In check arcs the same four fields have another meaning: rise and fall are the hold times,
    // risevar and fallvar the setup times. That is why all four are scaled as delays here. Their
    // order matches slots 1 to 4 and the words above.
    const double values[4] = {arc->rise, arc->fall, arc->risevar, arc->fallvar};
    for (int slot = 1; slot <= 4; slot++) {
      if (has_table(arc, slot)) {
        ICmodel_append(list, Tcl_NewIntObj(Ystructure_delay_slot_kind(arc, slot)));
        ICmodel_append(list, table_list(arc, slot));
      } else {
        append_value(list, {words[slot - 1][0], words[slot - 1][1]}, values[slot - 1], Yscale_delayG);
      }
    }
  }
}

// One table value changed: row and column within the matrix, else a report.
int edit_table(Tcl_Interp *interp, YDELAY *arc, const TableKind &kind, int row, int col, double value) {
  YDELAYTABLE *t = arc->table[kind.slot - 1];
  // An arc without such a matrix is left alone, and the command succeeds with nothing added to the
  // result.
  if (!t || !t->matrix) return TCL_OK;
  YDELAYMATRIX *m = t->matrix;
  // Valid positions run from 1 to rows and 1 to cols. A position outside is reported as a message
  // but still returns TCL_OK, so the calling script goes on and the table stays unchanged.
  if (row < 1 || row > m->rows || col < 1 || col > m->cols) {
    Ymessage_print2(YMSG_ERROR, "delay_edit", "Row out of bounds:%d versus [1..%d]\n", row, m->rows);
    return TCL_OK;
  }
  ICmodel_append(ICbase_result(interp), formatted(value));
  // The script's value is multiplied by the scale that table_list divides by, so a value written
  // here reads back the same apart from rounding to float.
  m->v[row][col] = static_cast<float>(value * Ystructure_value_scale(kind.code));
  return TCL_OK;
}

// Serves both the gate and the diffusion area commands; the member pointer picks the port field to
// work on. With a value given, it is stored in each port of the pin first, and the average over
// the ports is then returned in either case.
int pin_option_area(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], const char *word,
                    float YPORT::*field) {
  if (objc < 4) return ICmodel_fail("Not enough arguments to the %s subcommand.\n", word);
  YMODEL *model;
  YMPIN *pin = pin_arg(objc, objv, &model);
  if (!pin) return TCL_ERROR;
  if (objc > 4) {
    double value;
    // The number is parsed before the loop, so a bad value leaves the ports unchanged.
    if (Tcl_GetDoubleFromObj(interp, objv[4], &value) != TCL_OK) return TCL_ERROR;
    for (YPORT *p = pin->ports; p; p = p->next) p->*field = static_cast<float>(Yscale_area_in(value));
  }
  double sum = 0;
  int n = 0;
  for (YPORT *p = pin->ports; p; p = p->next, n++) sum += p->*field;
  double scale = Yscale_get();
  // An area carries the length scale twice, so it is divided out twice: an internal average of 8
  // with a scale of 2 gives 2. A pin without ports gives 0.
  Tcl_SetObjResult(interp, Tcl_NewDoubleObj((n ? sum / n : 0.0) / scale / scale));
  return TCL_OK;
}

// The form for one port: the port name is in objv[4] and the optional new value in objv[5], one
// place later than in pin_option_area. The result is that port's own area, not an average.
int port_option_area(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], const char *word,
                     float YPORT::*field) {
  if (objc < 5) return ICmodel_fail("Not enough arguments to the %s subcommand.\n", word);
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  YPORT *port = find_pin_port(model, text(objv[3]), text(objv[4]), nullptr);
  if (!port) return no_pin(text(objv[3]), text(objv[2]));
  if (objc > 5) {
    double value;
    if (Tcl_GetDoubleFromObj(interp, objv[5], &value) != TCL_OK) return TCL_ERROR;
    port->*field = static_cast<float>(Yscale_area_in(value));
  }
  double scale = Yscale_get();
  Tcl_SetObjResult(interp, Tcl_NewDoubleObj(port->*field / scale / scale));
  return TCL_OK;
}

// An instance pin of an instance of the model that refers to the pin or
// port; removing what it refers to would leave it pointing at freed records.
YINST *user_of(YMODEL *model, const YMPIN *pin, const YPORT *port) {
  // The instance array counts from 1 and may have empty entries, which are skipped together with
  // instances that have no model.
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || inst->model->name != model->name) continue;
    for (YGPIN *g = inst->pins; g; g = g->next)
      if ((pin && g->mpin == pin) || (port && g->port == port)) return inst;
  }
  return nullptr;
}

// The model is in objv[3] and the pin in objv[4], one place later than in most commands here,
// because objv[2] holds the word pin.
int delete_pin(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 5) return ICmodel_fail("Improper arguments for the delete pin option.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 3, 1);
  if (!model) return TCL_ERROR;
  YMPIN *pin = ICmodel_first_pin(model, text(objv[4]));
  if (!pin) {
    // The result is set to 0 and the command also fails, so a script that catches the error can
    // still read the 0.
    Tcl_SetBooleanObj(ICbase_result(interp), 0);
    return TCL_ERROR;
  }
  // This test comes before the first change, so a refused deletion leaves the model as it was.
  if (YINST *inst = user_of(model, pin, nullptr))
    return ICmodel_fail("Instance:%s uses pin:%s of model:%s.  Cannot delete.\n", inst->name,
                        pin->name, model->name);
  // Walking the links rather than the pins lets the first pin be taken out in the same way as a
  // later one, with no special case for the head of the list.
  for (YMPIN **at = &model->pins; *at; at = &(*at)->next)
    if (*at == pin) {
      *at = pin->next;
      break;
    }
  // Arcs of the other pins that end at this pin go with it.
  for (YMPIN *p = model->pins; p; p = p->next)
    for (YDELAY **at = &p->delays; *at;) {
      if ((*at)->to == pin) {
        Ystructure_free_delay(*at);
        *at = (*at)->next;
      } else {
        at = &(*at)->next;
      }
    }
  // The tree finds pins by name, so the pin must leave it while its name is still allocated.
  if (model->pintree) Yrbtree_deleteItem(model->pintree, pin, nullptr);
  // Pin commands keep the bare pin pointer as their client data. They are deleted before the pin
  // is freed, or a later call would reach freed memory.
  ICmodel_forget_pin_objects(interp, [pin](const YMPIN *p) { return p == pin; });
  // The free routine takes a list of pins. Cutting the link makes that list this one pin;
  // otherwise the pins after it, which are still in the model, would be reached through it.
  pin->next = nullptr;
  Ystructure_free_mpins(pin);
  Tcl_SetBooleanObj(ICbase_result(interp), 1);
  return TCL_OK;
}

// Removes one port and keeps its pin, even when that was the last port. Pin object commands need
// no care here, since they are bound to pins and not to ports.
int delete_port(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 6) return ICmodel_fail("Improper arguments for the delete port option.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 3, 1);
  if (!model) return TCL_ERROR;
  YMPIN *pin = nullptr;
  YPORT *port = find_pin_port(model, text(objv[4]), text(objv[5]), &pin);
  if (!port) {
    Tcl_SetBooleanObj(ICbase_result(interp), 0);
    return no_pin(text(objv[4]), text(objv[3]));
  }
  if (YINST *inst = user_of(model, nullptr, port))
    return ICmodel_fail("Instance:%s uses pin:%s of model:%s.  Cannot delete.\n", inst->name,
                        pin->name, model->name);
  for (YPORT **at = &pin->ports; *at; at = &(*at)->next)
    if (*at == port) {
      *at = port->next;
      break;
    }
  // As with pins, the link is cut so that the ports after this one are not handed to the free
  // routine.
  port->next = nullptr;
  Ystructure_free_ports(port);
  Tcl_SetBooleanObj(ICbase_result(interp), 1);
  return TCL_OK;
}

// Reads option and value pairs from objv[5] on and applies them from left to right. When a later
// pair fails, the earlier ones stay applied.
int port_options(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], YPORT *port) {
  struct Flag {
    const char *prefix;
    const char *missing;
    unsigned char bit;  // 0: the conductor byte
  };
  // Words are matched by these prefixes, so -cond and -conductor are the same option. No prefix
  // here begins another one, so a word can match one entry at most.
  static const Flag kFlags[] = {
      {"-cond", "Missing argument to -conductor option.\n", 0},
      {"-insu", "Missing argument to -insulator option.\n", YPORT_INSULATOR},
      {"-gene", "Missing argument to -generate option.\n", YPORT_GENERATE},
      {"-opt", "Missing argument to -optional option.\n", YPORT_OPTIONAL},
      {"-une", "Missing argument to -unequiv option.\n", YPORT_UNEQUIV},
  };
  for (int i = 5; i < objc; i += 2) {
    const char *word = text(objv[i]);
    if (!strncmp(word, "-lay", 4)) {
      if (i + 1 >= objc) return ICmodel_fail("Missing argument to -layer option.\n");
      int layer;
      if (ICmodel_layer_arg(interp, objv[i + 1], &layer) != TCL_OK) return TCL_ERROR;
      port->layer = layer;
      continue;
    }
    const Flag *flag = nullptr;
    for (const Flag &f : kFlags)
      if (!strncmp(word, f.prefix, strlen(f.prefix))) flag = &f;
    if (!flag) return ICmodel_fail("Unknown portoption:%s\n", word);
    // The text is passed as an argument to %s, so it is not itself read as a format.
    if (i + 1 >= objc) return ICmodel_fail("%s", flag->missing);
    int on;
    if (Tcl_GetBooleanFromObj(interp, objv[i + 1], &on) != TCL_OK) return TCL_ERROR;
    // The conductor setting is a byte of its own in the port, so it is assigned; the other
    // settings are bits and are set or cleared without touching their neighbours.
    if (!flag->bit) port->conductor = static_cast<unsigned char>(on);
    else if (on) port->flags |= flag->bit;
    else port->flags &= static_cast<unsigned char>(~flag->bit);
  }
  return TCL_OK;
}

// Writes the port's settings as option and value pairs, in the long form of the words that
// port_options reads.
void append_port_options(Tcl_Obj *list, const YPORT *port) {
  auto flag = [&](const char *word, bool on) {
    ICmodel_append(list, word);
    ICmodel_append(list, Tcl_NewBooleanObj(on));
  };
  flag("-conductor", port->conductor != 0);
  flag("-insulator", port->flags & YPORT_INSULATOR);
  ICmodel_append(list, "-layer");
  const char *name = port->layer >= 1 ? Yreadpar_id2layer(port->layer) : nullptr;
  // A layer below 1 means that none has been chosen. A valid number without a known name gives an
  // empty word, so the list keeps its pairs.
  ICmodel_append(list, port->layer < 1 ? "undecided" : name ? name : "");
  flag("-optional", port->flags & YPORT_OPTIONAL);
  flag("-generate", port->flags & YPORT_GENERATE);
  flag("-unequiv", port->flags & YPORT_UNEQUIV);
}

// ---- pin ----

int pin_rename(Tcl_Interp *interp, YMODEL *model, int objc, Tcl_Obj *const objv[]) {
  if (objc != 6) return ICmodel_fail("not enough options to icmodel pin rename command.\n");
  std::string name, port;
  bool with_port;
  if (pin_port_word(objv[3], &name, &port, &with_port) != TCL_OK) return TCL_ERROR;
  std::vector<YMPIN *> renamed;
  for (YMPIN *p : pins_by_tree(model, name.c_str()))
    if (!with_port || find_port(p, port.c_str())) renamed.push_back(p);
  for (YMPIN *p : renamed) {
    // The tree is ordered by name, so a pin must be out of it before its name changes; otherwise
    // it would sit in the wrong place and searches could miss it. The name belongs to the pin, so
    // the old one is freed and the new one is cloned for each pin.
    Yrbtree_deleteItem(model->pintree, p, nullptr);
    Ymalloc_free(p->name);
    p->name = Ystrclone(text(objv[5]));
  }
  // Reinsertion waits until the whole group has its new name, so no pin enters the tree while
  // others are still being taken out.
  for (YMPIN *p : renamed) Yrbtree_insert(model->pintree, p);
  Tcl_SetBooleanObj(ICbase_result(interp), !renamed.empty());
  return TCL_OK;
}

// Appends four coordinates per matching pin to one flat list, so two pins with shapes give eight
// numbers. The arguments from objv[5] on can change the offset before it is subtracted.
int pin_area(Tcl_Interp *interp, YMODEL *model, ICOFFSET offset, int objc, Tcl_Obj *const objv[]) {
  std::string name, port;
  bool with_port;
  if (pin_port_word(objv[3], &name, &port, &with_port) != TCL_OK) return TCL_ERROR;
  for (int i = 5; i < objc; i++) ICmodel_offset_option(model, text(objv[i]), &offset);
  Tcl_Obj *result = ICbase_result(interp);
  for (YMPIN *p : pins_by_tree(model, name.c_str())) {
    if (with_port && !find_port(p, port.c_str())) continue;
    YRECT box;
    // A pin without shapes adds nothing, so the result can hold fewer boxes than there are
    // matching pins.
    if (!ICmodel_get_port_bbox(p, &box)) continue;
    for (double v : {box.x1 - offset.x, box.y1 - offset.y, box.x2 - offset.x, box.y2 - offset.y})
      ICmodel_append(result, Tcl_NewCoordinateObj(v));
  }
  return TCL_OK;
}

}  // namespace

// Deletes the commands of the pins that the predicate picks and rebuilds the list from the rest.
// It must run before those pins are freed, since the predicate may look into them.
void ICmodel_forget_pin_objects(Tcl_Interp *interp, const std::function<bool(const YMPIN *)> &doomed) {
  std::vector<std::pair<std::string, YMPIN *>> kept;
  for (auto &[name, pin] : pin_object_listG) {
    Tcl_CmdInfo info;
    // A command freed by its script, or replaced by another of that name,
    // is no longer bound to the pin.
    if (!Tcl_GetCommandInfo(interp, name.c_str(), &info) || info.objClientData != pin) continue;
    // The predicate sees only pins whose command is still bound to them. In a stale entry the
    // pointer is compared but not followed, and the entry drops out of the list.
    if (doomed(pin))
      Tcl_DeleteCommand(interp, name.c_str());
    else
      kept.emplace_back(name, pin);
  }
  pin_object_listG.swap(kept);
}

// Returns 1 and fills the box that encloses the rectangles of the pin's ports, or returns 0 and
// leaves the caller's box untouched when there are none.
int ICmodel_get_port_bbox(YMPIN *pin, YRECT *rect) {
  ICRECTS *buffer = ICrects_init(16, nullptr);
  bool any = false;
  YRECT box{};
  for (YPORT *port = pin->ports; port; port = port->next) {
    // One buffer serves all ports of the pin, so it is emptied before each; otherwise the
    // rectangles of earlier ports would still be in it.
    ICrects_empty(buffer);
    int n = ICrects_port(buffer, port, 0.0, 0.0, 0, 0);
    for (int i = 1; i <= n; i++) {
      const ICRECT *r = buffer->rects[i];
      // The first rectangle starts the box. Growing from the zeroed box instead would pull the
      // origin into it: (5,5,7,7) and (6,4,9,6) must give (5,4,9,7), not (0,0,9,7).
      if (!any) {
        box = {r->x1, r->y1, r->x2, r->y2};
        any = true;
        continue;
      }
      box.x1 = std::min(box.x1, r->x1);
      box.y1 = std::min(box.y1, r->y1);
      box.x2 = std::max(box.x2, r->x2);
      box.y2 = std::max(box.y2, r->y2);
    }
  }
  ICrects_free(buffer);
  if (any) *rect = box;
  return any;
}

// Joins the boxes of the model's pins in the same way: pins without shapes are skipped, and the
// output is written only when at least one pin had some.
int ICmodel_get_pin_bbox(YMODEL *model, YRECT *rect) {
  bool any = false;
  YRECT box{};
  for (YMPIN *pin = model->pins; pin; pin = pin->next) {
    YRECT r;
    if (!ICmodel_get_port_bbox(pin, &r)) continue;
    if (!any) {
      box = r;
      any = true;
      continue;
    }
    box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2),
           std::max(box.y2, r.y2)};
  }
  if (any) *rect = box;
  return any;
}

// Shows the arcs from one pin to another, or changes one table value when called with a table
// word, value, a row, a column and a number.
int ICmodel_delay(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 4) return ICmodel_fail("Not enough arguments to the delay subcommand.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  const char *arc_word = text(objv[3]);
  // The parser works on a writable buffer, so it gets a copy and the Tcl object's own string stays
  // whole for the error messages.
  std::string copy = arc_word;
  int count;
  char *words[4];
  Ystrparser2(copy.data(), " \"\t\n);,", words, &count, 4);
  // Up to four words are taken so that a third one is noticed and refused. The word A,Z splits
  // into A and Z, while A alone fails.
  if (count != 2) return ICmodel_fail("Invalid delay arc:%s\n", arc_word);
  std::string from = words[0], to = words[1];
  YMPIN key{};
  key.name = from.data();
  YMPIN *pin = model->pintree ? static_cast<YMPIN *>(Yrbtree_search(model->pintree, &key)) : nullptr;
  if (!pin) return ICmodel_fail("Could not find pin:%s of delay arc:%s\n", from.c_str(), arc_word);
  // Anything other than the exact nine-word value form is treated as a query. More than one arc
  // can end at the named pin, and their descriptions are appended one after another.
  if (objc != 9 || strcmp(text(objv[5]), "value") != 0) {
    Tcl_Obj *result = ICbase_result(interp);
    for (YDELAY *arc = pin->delays; arc; arc = arc->next)
      if (arc->to && is_named(arc->to, to.c_str())) append_delay(result, arc);
    return TCL_OK;
  }
  int row, col;
  double value;
  if (Tcl_GetIntFromObj(interp, objv[6], &row) != TCL_OK ||
      Tcl_GetIntFromObj(interp, objv[7], &col) != TCL_OK ||
      Tcl_GetDoubleFromObj(interp, objv[8], &value) != TCL_OK)
    return TCL_ERROR;
  const char *table_word = text(objv[4]);
  const TableKind *kind = nullptr;
  for (const TableKind &k : kTableKinds)
    if (!strcmp(table_word, k.word)) kind = &k;
  for (YDELAY *arc = pin->delays; arc; arc = arc->next) {
    if (!arc->to || !is_named(arc->to, to.c_str())) continue;
    if (!kind) return ICmodel_fail("unknown table type:%s\n", table_word);
    // An arc is edited only if one of its slots reports the requested kind; otherwise the search
    // goes on to the next arc between the two pins. The first match ends the command, so at most
    // one table is changed.
    for (int slot = 1; slot <= 4; slot++)
      if (Ystructure_delay_slot_kind(arc, slot) == kind->code)
        return edit_table(interp, arc, *kind, row, col, value);
  }
  return ICmodel_fail("Table type:%s is not appropriate for delay arc\n", table_word);
}

// Lists {from to sense} for the model's arcs, pin by pin, leaving out the pins marked as
// placeholders.
int ICmodel_delays(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return ICmodel_fail("Not enough arguments to the delays subcommand.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  static const char *const kUnate[] = {"UKN", "POS", "NEG", "NOT"};
  Tcl_Obj *result = ICbase_result(interp);
  for (YMPIN *pin = model->pins; pin; pin = pin->next) {
    if (pin->flags & YMPIN_PLACEHOLDER) continue;
    for (YDELAY *arc = pin->delays; arc; arc = arc->next) {
      Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
      ICmodel_append(item, pin->name);
      ICmodel_append(item, arc->to && arc->to->name ? arc->to->name : "");
      // Senses 1 to 3 pick POS, NEG and NOT; a value outside that range falls back to entry 0,
      // UKN, so the array is not read out of bounds.
      ICmodel_append(item, kUnate[arc->unate >= 1 && arc->unate <= 3 ? arc->unate : 0]);
      ICmodel_append(result, item);
    }
  }
  return TCL_OK;
}

// Passes the whole argument list on, so the handlers count their positions from the command word
// and find the model in objv[3]. For keepouts a word starting with keep is enough; pin and port
// must match exactly.
int ICmodel_delete(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 4) return ICmodel_fail("Not enough arguments to the delete subcommand.\n");
  const char *what = text(objv[2]);
  if (!strcmp(what, "pin")) return delete_pin(interp, objc, objv);
  if (!strcmp(what, "port")) return delete_port(interp, objc, objv);
  if (!strncmp(what, "keep", 4)) return ICmodel_delete_keepout(clientData, interp, objc, objv);
  return ICmodel_fail("Unknown option:%s\n", what);
}

int ICmodel_diffusion_area(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return pin_option_area(interp, objc, objv, "diffusion_area", &YPORT::diff_area);
}
int ICmodel_gate_area(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return pin_option_area(interp, objc, objv, "gate_area", &YPORT::gate_area);
}
// The two commands starting with p address a single port by pin and port name, while the two
// before them work on the whole pin.
int ICmodel_pdiffusion_area(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return port_option_area(interp, objc, objv, "pdiffusion_area", &YPORT::diff_area);
}
int ICmodel_pgate_area(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return port_option_area(interp, objc, objv, "pgate_area", &YPORT::gate_area);
}

int ICmodel_pin(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 4) return ICmodel_fail("Not enough arguments to the pin subcommand.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  ICOFFSET offset = ICmodel_offset(model);
  // Renaming and area come before the pin lookup because they work on every pin of the name in
  // objv[3], not on one pin. This holds for a pin object command too: its bound pin is not used
  // here.
  if (objc >= 6 && !Ystricmp(text(objv[4]), "rename")) return pin_rename(interp, model, objc, objv);
  if (objc >= 5 && !Ystricmp(text(objv[4]), "area")) return pin_area(interp, model, offset, objc, objv);
  // When called through a pin object, the client data is the bound pin and takes the place of the
  // name lookup; the model is still looked up from objv[2].
  YMPIN *pin = clientData ? static_cast<YMPIN *>(clientData) : ICmodel_first_pin(model, text(objv[3]));
  if (!pin) return no_pin(text(objv[3]), text(objv[2]));
  Tcl_Obj *result = ICbase_result(interp);
  if (objc == 5) {
    if (Ystricmp(text(objv[4]), "ports") != 0) return ICmodel_fail("Unknown pin option:%s\n", text(objv[4]));
    // The port names are put in front of the description, which is appended below for this form as
    // well.
    for (YPORT *p = pin->ports; p; p = p->next) ICmodel_append(result, p->name ? p->name : "");
  } else if (objc == 6) {
    if (Ystricmp(text(objv[4]), "type") != 0)
      return ICmodel_fail("Unknown pin type option:%s\n", text(objv[5]));
    // The low four bits hold the pin's type and the upper twelve its attributes. The attributes
    // are saved because setting the type may overwrite them, and are merged back afterwards: 0x43
    // saves 0x40, and if the new type is 5 the result is 0x45.
    unsigned short attributes = pin->type & 0xfff0;
    // The type call takes just a word, so the model and pin it applies to have to be made current
    // first.
    Ystructure_model_setup(model, model, pin, nullptr);
    std::string word = text(objv[5]);
    Ystructure_pin_type(word.c_str());
    pin->type = static_cast<unsigned short>((pin->type & 0xf) | attributes);
  }
  ICmodel_append(result, pin_description(model, pin, offset));
  return TCL_OK;
}

// With no further word it lists the attributes that are set; with an attribute it reports that
// one, after changing it if a boolean follows.
int ICmodel_pinattribute(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 4) return ICmodel_fail("Not enough arguments to the pinattribute subcommand.\n");
  YMODEL *model;
  YMPIN *pin = pin_arg(objc, objv, &model);
  if (!pin) return TCL_ERROR;
  struct Attribute {
    const char *word;
    int bit;
  };
  if (objc == 4) {
    static const Attribute kPrinted[] = {{"HIGHWAY", YPIN_HIGHWAY},
                                         {"ALTERNATIVE", YPIN_ALTERNATIVE},
                                         {"FREEWAY", YPIN_FREEWAY},
                                         {"LOGICALPINONLY", YPIN_LOGICALPINONLY},
                                         {"ABUT", YPIN_ABUT}};
    Tcl_Obj *result = ICbase_result(interp);
    for (const Attribute &a : kPrinted)
      if (pin->type & a.bit) ICmodel_append(result, a.word);
    return TCL_OK;
  }
  static const Attribute kMatched[] = {{"alternative", YPIN_ALTERNATIVE},
                                       {"highway", YPIN_HIGHWAY},
                                       {"freeway", YPIN_FREEWAY},
                                       {"logicalpinonly", YPIN_LOGICALPINONLY},
                                       {"abut", YPIN_ABUT}};
  const char *word = text(objv[4]);
  int bit = 0;
  for (const Attribute &a : kMatched)
    if (!Ystrnicmp(word, a.word, 4)) {
      bit = a.bit;
      break;
    }
  if (!bit) return ICmodel_fail("unknown attribute: %s\n", word);
  if (objc > 5) {
    int on;
    if (Tcl_GetBooleanFromObj(interp, objv[5], &on) != TCL_OK) return TCL_ERROR;
    pin->type = static_cast<unsigned short>(on ? pin->type | bit : pin->type & ~bit);
  }
  // Read after the change, so the result is the state now in force, whether the attribute was set
  // or just queried.
  Tcl_SetBooleanObj(ICbase_result(interp), (pin->type & bit) != 0);
  return TCL_OK;
}

int ICmodel_pin_exists(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4)
    return ICmodel_fail("Incorrect number of arguments to the pin exists subcommand.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  Tcl_SetBooleanObj(ICbase_result(interp), ICmodel_first_pin(model, text(objv[3])) != nullptr);
  return TCL_OK;
}

// Follows the order of the model's pin list. A pin without a name gives an empty element, so the
// length of the result equals the number of pins.
int ICmodel_pinnames(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3)
    return ICmodel_fail("Incorrect number of arguments to the pinnames subcommand.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  Tcl_Obj *result = ICbase_result(interp);
  for (YMPIN *p = model->pins; p; p = p->next) ICmodel_append(result, p->name ? p->name : "");
  return TCL_OK;
}

int ICmodel_pins(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return ICmodel_fail("Incorrect number of arguments to the pins option\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  ICOFFSET offset = ICmodel_offset(model);
  // Offset settings are taken from left to right, so a later one works on what an earlier one
  // left. Words that do not start with -off go to the shared offset option routine.
  for (int i = 3; i < objc; i++) {
    const char *word = text(objv[i]);
    if (strncmp(word, "-off", 4) != 0) {
      ICmodel_offset_option(model, word, &offset);
      continue;
    }
    if (i + 1 >= objc)
      return ICmodel_fail("Missing offset arguments for -offset option in command %s pins.\n", "icmodel");
    int n;
    Tcl_Obj **xy;
    // The increment consumes the coordinate pair, so the loop does not read it again as an option.
    if (Tcl_ListObjGetElements(nullptr, objv[++i], &n, &xy) != TCL_OK)
      return ICmodel_fail("trouble splitting offset.\n");
    if (n != 2) return ICmodel_fail("Wrong number of coordinates supplied to offset option.\n");
    if (Tcl_GetCoordinateFromObj(interp, xy[0], &offset.x) != TCL_OK ||
        Tcl_GetCoordinateFromObj(interp, xy[1], &offset.y) != TCL_OK)
      return TCL_ERROR;
  }
  Tcl_Obj *result = ICbase_result(interp);
  for (YMPIN *p = model->pins; p; p = p->next) ICmodel_append(result, pin_description(model, p, offset));
  return TCL_OK;
}

int ICmodel_pintype(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4) return ICmodel_fail("Incorrect number of arguments to the pintype option\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  YMPIN *pin = ICmodel_first_pin(model, text(objv[3]));
  if (!pin) return ICmodel_fail("pin %s not found.\n", text(objv[3]));
  // Room for the type name; the result is copied into the Tcl object before the function returns.
  char type[16];
  Tcl_SetStringObj(ICbase_result(interp), Ynetlist_mpin_type(pin, type), -1);
  return TCL_OK;
}

int ICmodel_pobject(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return ICmodel_fail("Incorrect number of arguments to the pobject option\n");
  const char *what = text(objv[2]);
  if (!Ystricmp(what, "free")) {
    if (objc != 3) return ICmodel_fail("Incorrect number of arguments to the pobject free option\n");
    // Deletes the command through which it was called, so an object is freed with its own name as
    // the command word. Its list entry stays until ICmodel_forget_pin_objects finds the command
    // gone and drops it.
    Tcl_DeleteCommand(interp, text(objv[0]));
    return TCL_OK;
  }
  if (Ystricmp(what, "create") != 0) return ICmodel_fail("Unknown option to icmodel pobject.\n");
  if (objc != 6) return ICmodel_fail("Incorrect number of arguments to the pobject create option\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 3, 1);
  if (!model) return TCL_ERROR;
  // Both names are needed because pins can share a name; the port tells which pin is meant. The
  // first match in tree order is bound.
  for (YMPIN *p : pins_by_tree(model, text(objv[4])))
    if (find_port(p, text(objv[5]))) {
      std::string name = "icmodel#" + std::to_string(++pin_objectsG);
      Tcl_CreateObjCommand(interp, name.c_str(), ICmodel_objfunc, p, nullptr);
      // The entry is what later lets delete_pin find and remove this command; without it the
      // command would outlive the pin it points to.
      pin_object_listG.emplace_back(name, p);
      Tcl_SetStringObj(ICbase_result(interp), name.c_str(), -1);
      return TCL_OK;
    }
  return ICmodel_fail("Could not find model pin (%s %s) in model:%s\n", text(objv[4]), text(objv[5]),
                      model->name);
}

// Applies the options to every port of that name in pins of that name and appends the settings of
// each one. Without options it just reports, and when nothing matches it succeeds with an empty
// result.
int ICmodel_portoption(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 5) return ICmodel_fail("Incorrect number of arguments to the portoption subcommand.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  Tcl_Obj *result = ICbase_result(interp);
  for (YMPIN *pin = model->pins; pin; pin = pin->next) {
    if (!is_named(pin, text(objv[3]))) continue;
    for (YPORT *port = pin->ports; port; port = port->next) {
      if (!port->name || strcmp(port->name, text(objv[4])) != 0) continue;
      if (port_options(interp, objc, objv, port) != TCL_OK) return TCL_ERROR;
      append_port_options(result, port);
    }
  }
  return TCL_OK;
}

// Covers the first pin of the name only; other pins sharing it are not listed.
int ICmodel_ports(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4) return ICmodel_fail("Incorrect number of arguments to the ports option\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  YMPIN *pin = ICmodel_first_pin(model, text(objv[3]));
  if (!pin) return ICmodel_fail("pin %s not found.\n", text(objv[3]));
  Tcl_Obj *result = ICbase_result(interp);
  for (YPORT *p = pin->ports; p; p = p->next) ICmodel_append(result, p->name ? p->name : "");
  return TCL_OK;
}

int ICmodel_rename_pin(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (objc != 5) return ICmodel_fail("Wrong number of arguments to the rename_pin subcommand.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  const char *old_name = text(objv[3]), *new_name = text(objv[4]);
  std::vector<YMPIN *> pins = pins_by_tree(model, old_name);
  if (pins.empty()) return ICmodel_fail("Could not find model pin:%s\n", old_name);
  // Tested after the search, so renaming a missing pin to its own name still fails, while for an
  // existing pin it is a successful no-op.
  if (!strcmp(old_name, new_name)) return TCL_OK;
  for (YMPIN *p : pins) {
    // The order matters: out of the tree under the old name, then the new name, then back in. The
    // loop runs over the gathered vector, so these changes do not affect which pins are visited.
    Yrbtree_deleteItem(model->pintree, p, nullptr);
    Ymalloc_free(p->name);
    p->name = Ystrclone(new_name);
    Yrbtree_insert(model->pintree, p);
  }
  return TCL_OK;
}

// Describes a soft pin and, with the word restrict and a list of sides, first replaces the sides
// it is restricted to.
int ICmodel_softpin(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 4) return ICmodel_fail("Not enough arguments to the softpin subcommand.\n");
  YMODEL *model;
  YMPIN *pin = pin_arg(objc, objv, &model);
  if (!pin) return TCL_ERROR;
  if (!pin->ports) return ICmodel_fail("No port associated with pin:%s\n", pin->name);
  // One port without a soft pin record is enough for the pin not to count as soft; the command
  // then succeeds with an empty result. After this loop the record can be used without a null
  // test.
  for (YPORT *p = pin->ports; p; p = p->next)
    if (!p->softpin) {
      Tcl_ResetResult(interp);
      return TCL_OK;
    }
  if (objc == 6 && !strncmp(text(objv[4]), "restrict", 8)) {
    int n;
    Tcl_Obj **sides;
    if (Tcl_ListObjGetElements(nullptr, objv[5], &n, &sides) != TCL_OK)
      return ICmodel_fail("Incorrect format for restrictside.\n");
    if (n == 0) return ICmodel_fail("No arguments given to restrictside command.\n");
    // The restriction goes to the first port alone, even when the pin has more.
    YSOFTPIN *soft = pin->ports->softpin;
    Ymalloc_free(soft->sides);
    // The old sides are dropped before the new ones are read, so a new list replaces the old one
    // instead of adding to it. The word none stops here and leaves the pin unrestricted.
    soft->sides = nullptr;
    if (strcmp(text(sides[0]), "none") != 0) {
      // Ystructure_side_restrict takes just a side number, so the model, pin, port and soft pin it
      // works on are made current first, from the outermost to the innermost.
      Ystructure_model_setup(model, model, pin, nullptr);
      Ystructure_port_setup(pin, pin->ports, 0);
      Ystructure_set_softpin(soft);
      for (int i = 0; i < n; i++) {
        // A side may be a number or a name. A word that is not a number, and the number 0, are
        // looked up as names.
        int side;
        if (Tcl_GetIntFromObj(nullptr, sides[i], &side) != TCL_OK || side == 0)
          side = Ystructure_side_index(text(sides[i]));
        // An unknown side is reported and skipped while the rest of the list is still applied, so
        // the command can succeed with fewer sides than were given.
        if (side < 1) {
          Ymessage_print2(YMSG_ERROR, "icmodel", "Unknown side:%s\n", text(sides[i]));
          continue;
        }
        Ystructure_side_restrict(side);
      }
    }
  }
  ICmodel_append(ICbase_result(interp), softpin_description(model, pin, ICmodel_offset(model)));
  return TCL_OK;
}
