// The row command icrow: boxes, centres, lengths, free segments and
// direction of the rows, and the pseudo instances that stand for rows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quaddle.h"
#include "rows.h"
#include "structure.h"
#include "yinterval.h"
#include "ymessage.h"

namespace {

// Answers queries about placement rows, which are numbered from 1 in barrayG, and can move
// instances back onto the centre line of their row. A row is given by number or by instance name:
// ICrow_find_instance turns the word into an instance, row_number into a row number. Row boxes are
// derived from the instances by ICrow_calc_bounds, which marks each row as computed. The entry
// point picks a handler from a table, and another module can register an extension command through
// extensionG.
constexpr const char *kRoutine = "icrow";
Tcl_ObjCmdProc *extensionG = nullptr;

template <class... A>
int fail(const char *format, A... args) {
  return ICbase_error(kRoutine, format, args...);
}

const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }

void append(Tcl_Obj *list, Tcl_Obj *element) { Tcl_ListObjAppendElement(nullptr, list, element); }

// A coordinate, or with `raw` the plain double in internal units.
void append_length(Tcl_Obj *list, double value, bool raw) {
  append(list, raw ? Tcl_NewDoubleObj(value) : Tcl_NewCoordinateObj(value));
}

bool vertical(const YBLOCK *row) { return row->orient & YBLK_VERTICAL; }

// The row of an instance name, else a row number; 0 when outside the rows.
int row_number(const char *word) {
  YINST *inst = ICrow_find_instance(word, 0);
  // The instance lookup comes first, so a name wins over a number. A word without leading digits
  // gives 0 from atoi, which the range test below rejects.
  int n = inst ? inst->row : atoi(word);
  return barrayG && n >= 1 && n <= numRowsG ? n : 0;
}

// Answers the index of the instance that stands for a row and stores the instance, or answers 0
// and leaves *inst untouched. The caller must have checked that barrayG exists and the row is in
// range.
int pseudo_instance_index(int row, const char *routine, int report, YINST **inst) {
  int i = barrayG[row]->pseudo_inst;
  if (i < 1 || i > ICinstance_array_count()) {
    if (report)
      Ymessage_print2(YMSG_ERROR, routine, "Pseudo instance index:%d out of bounds numinsts:%d\n", i, numinstsG);
    return 0;
  }
  *inst = instarrayG[i];
  return i;
}

int boundary(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("not enough arguments to the boundary subcommand.\n");
  double x1, y1, x2, y2;
  // A word that finds an instance gives that instance's own box; the row box is used only when no
  // instance answers.
  if (YINST *inst = ICrow_find_instance(text(objv[2]), 0)) {
    Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
  } else {
    int n = atoi(text(objv[2]));
    if (!barrayG || n < 1 || n > numRowsG) return fail("Could not find row instance:%s\n", text(objv[2]));
    // Row boxes are filled on demand. One call computes all rows, so later queries find the flag
    // set.
    if (!(barrayG[n]->flags & YBLK_BOUNDS_COMPUTED)) ICrow_calc_bounds();
    const YBLOCK *row = barrayG[n];
    x1 = row->left;
    y1 = row->bottom;
    x2 = row->right;
    y2 = row->top;
  }
  Tcl_Obj *result = ICbase_result(interp);
  for (double v : {x1, y1, x2, y2}) append_length(result, v, objc == 4);
  return TCL_OK;
}

int center(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("not enough arguments to the center subcommand.\n");
  YINST *inst = ICrow_find_instance(text(objv[2]), 1);
  if (!inst) return fail("Could not find row instance:%s\n", text(objv[2]));
  double x1, y1, x2, y2;
  Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
  Tcl_Obj *result = ICbase_result(interp);
  // The middle of the instance's box: edges at 10 and 30 give 20.
  append_length(result, (x1 + x2) / 2, objc == 4);
  append_length(result, (y1 + y2) / 2, objc == 4);
  return TCL_OK;
}

int index_sub(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("wrong number of arguments to the index subcommand.\n");
  YINST *inst = ICrow_find_instance(text(objv[2]), 1);
  if (!inst) return fail("Could not find row instance:%s\n", text(objv[2]));
  Tcl_SetIntObj(ICbase_result(interp), inst->row);
  return TCL_OK;
}

int max_length(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  double most = 0;
  for (int i = 1; barrayG && i <= numRowsG; i++) {
    const YBLOCK *row = barrayG[i];
    // Length is measured along the row, bottom to top for a vertical row and left to right
    // otherwise. Without rows the answer stays 0.
    double length = vertical(row) ? row->top - row->bottom : row->right - row->left;
    if (length > most) most = length;
  }
  Tcl_SetCoordinateObj(ICbase_result(interp), most);
  return TCL_OK;
}

int name(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("wrong number of arguments to the name subcommand.\n");
  int n;
  if (Tcl_GetIntFromObj(interp, objv[2], &n) != TCL_OK) return TCL_ERROR;
  if (!barrayG || n < 1 || n > numRowsG) return fail("Row out of bounds:%d numrows:%d\n", n, numRowsG);
  YINST *inst = nullptr;
  // The range test above must come first, because this call indexes barrayG without checking.
  if (!pseudo_instance_index(n, kRoutine, 1, &inst)) return TCL_ERROR;
  Tcl_SetStringObj(ICbase_result(interp), inst->name, -1);
  return TCL_OK;
}

int number(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  Tcl_SetIntObj(ICbase_result(interp), numRowsG);
  return TCL_OK;
}

int reset(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const[]) {
  if (objc != 2) return fail("wrong number of arguments to the reset subcommand.\n");
  for (int i = 1; barrayG && i <= ICinstance_array_count(); i++) {
    YINST *inst = instarrayG[i];
    // Instances that belong to no row, or to one out of range, are left where they are.
    if (!inst || inst->row < 1 || inst->row > numRowsG) continue;
    const YBLOCK *row = barrayG[inst->row];
    // Only the coordinate across the row is set; the position along it is kept. A horizontal row
    // from 10 to 20 puts its instances at y 15.
    if (vertical(row))
      inst->x = (row->left + row->right) / 2;
    else
      inst->y = (row->bottom + row->top) / 2;
    // The global change count goes up once for each instance placed.
    ++Ystructure_inst_changesG;
  }
  return TCL_OK;
}

Tcl_Obj *interval_obj(double low, double high) {
  Tcl_Obj *pair = Tcl_NewListObj(0, nullptr);
  append(pair, Tcl_NewCoordinateObj(low));
  append(pair, Tcl_NewCoordinateObj(high));
  return pair;
}

// Answers the parts of a row not covered by its exceptions, as low and high pairs along the row's
// direction. A row from 0 to 100 with an exception from 40 to 60 gives {0 40} and {60 100}.
int segments(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("wrong number of arguments to the segments subcommand.\n");
  int n = row_number(text(objv[2]));
  if (!n) return fail("Could not find row instance:%s\n", text(objv[2]));
  const YBLOCK *row = barrayG[n];
  double low = vertical(row) ? row->bottom : row->left;
  double high = vertical(row) ? row->top : row->right;
  Tcl_Obj *result = ICbase_result(interp);
  // Without exceptions the whole row is one segment, and no interval sets are built.
  if (!row->except) {
    append(result, interval_obj(low, high));
    return TCL_OK;
  }
  YINTERVAL *blocked = Yinterval_init(nullptr, nullptr);
  for (const YBLKEXCEPT *e = row->except; e; e = e->next) Yinterval_insert2(blocked, e->low, e->high, nullptr);
  // The complement is taken within the row's own ends, so free parts stop there. Both sets are
  // owned here and freed below.
  YINTERVAL *free_parts = Yinterval_complement(blocked, low, high);
  double lo, hi;
  for (int first = 1; Yinterval_enumerate2(free_parts, first, &lo, &hi); first = 0)
    append(result, interval_obj(lo, hi));
  Yinterval_free(free_parts, nullptr, nullptr);
  Yinterval_free(blocked, nullptr, nullptr);
  return TCL_OK;
}

int vertical_sub(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("wrong number of arguments to the vertical subcommand.\n");
  int n = row_number(text(objv[2]));
  if (!n) return fail("Could not find row instance:%s\n", text(objv[2]));
  Tcl_SetBooleanObj(ICbase_result(interp), vertical(barrayG[n]));
  return TCL_OK;
}

int register_extension(ClientData clientData, Tcl_Interp *, int, Tcl_Obj *const[]) {
  return ICbase_register_slot(clientData, &extensionG);
}

// The record size is handed to the dispatcher with the table, and the null name marks its end.
struct SubCommand {
  const char *name;
  Tcl_ObjCmdProc *run;
};
const SubCommand kSubCommands[] = {
    {"boundary", boundary}, {"center", center},
    {"index", index_sub},   {"max_length", max_length},
    {"name", name},         {"number", number},
    {"register_extension", register_extension},
    {"reset", reset},       {"segments", segments},
    {"vertical", vertical_sub},
    {nullptr, nullptr},
};

const char *const kHelp[] = {
    "%s boundary <row_index|row_instName> - returns the boundary of a row.",
    "%s center <row_index|row_instName> - returns the center coordinate of a row.",
    "%s index <row_instName> - returns row index for instance name.",
    "%s name <row_index> - returns row index for instance name.",
    "%s number - returns the number of rows.",
    "%s segments - returns the row segments as intervals.",
    "%s vertical - returns whether the row is vertical.",
};

}  // namespace

YINST *ICrow_find_instance(const char *text, int report) {
  constexpr const char *kFind = "ICrow_find_instance";
  if (instarrayG)
    if (YINST *inst = Ystructure_inst_find(text)) return inst;
  int n = atoi(text);
  if (n < 1 || n > numRowsG) {
    if (report) Ymessage_print2(YMSG_ERROR, kFind, "Row out of bounds:%d numrows:%d\n", n, numRowsG);
    return nullptr;
  }
  if (!barrayG) return nullptr;
  YINST *inst = nullptr;
  if (!pseudo_instance_index(n, kFind, report, &inst) || !inst) return nullptr;
  // The index stored in a row is believed only if the instance's model name begins with ICROW:, so
  // an ordinary instance in that slot is not returned.
  return inst->model && inst->model->name && !strncmp(inst->model->name, "ICROW:", 6) ? inst : nullptr;
}

void ICrow_calc_bounds() {
  if (!barrayG || numRowsG < 1) return;
  // One more than the row count, because rows are numbered from 1 and slot 0 stays unused.
  std::vector<YRECT> boxes(numRowsG + 1);
  std::vector<bool> seen(numRowsG + 1, false);
  for (int i = 1; i <= ICinstance_array_count(); i++) {
    YINST *inst = instarrayG[i];
    if (!inst || inst->row < 1 || inst->row > numRowsG) continue;
    YRECT r;
    Ystructure_inst_boundary(inst, &r.x1, &r.y1, &r.x2, &r.y2);
    YRECT &box = boxes[inst->row];
    // The first instance sets the box outright. Merging it with the initial box instead would
    // stretch the row to whatever that box held.
    if (!seen[inst->row]) {
      box = r;
      seen[inst->row] = true;
      continue;
    }
    // Grows the box to hold both: {0 0 10 5} and {12 0 20 5} become {0 0 20 5}.
    box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
  }
  for (int n = 1; n <= numRowsG; n++) {
    YBLOCK *row = barrayG[n];
    // A row without instances gets a zero box and is still marked computed, so it is not
    // recalculated on every query.
    const YRECT box = seen[n] ? boxes[n] : YRECT{0, 0, 0, 0};
    row->flags |= YBLK_BOUNDS_COMPUTED;
    row->left = box.x1;
    row->bottom = box.y1;
    row->right = box.x2;
    row->top = box.y2;
  }
}

int ICrow_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const ICCOMMAND kCommand = {kRoutine, kHelp, std::size(kHelp), kSubCommands, sizeof(SubCommand), &extensionG};
  int index;
  // Zero or more is a finished answer; a negative code means index selects a handler in the table.
  if (int code = ICbase_dispatch(kCommand, clientData, interp, objc, objv, &index); code >= 0) return code;
  return kSubCommands[index].run(clientData, interp, objc, objv);
}
