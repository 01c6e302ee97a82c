// What every object command shares: help detection, name lookups, extension
// registration, number formatting, port rectangles, rows for points and the
// icadjust command.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quaddle.h"
#include "rows.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ytrans.h"

namespace {

// Command handlers pass their words to a dispatcher here, which prints usage, tries an optional
// extension handler and looks the option up in the command's table. A return of -1 means the
// caller must go on with the option index; other values are the command's finished result.
// Extensions get in through the registration calls, which send a function pointer as client data
// to a handler, where it can be cast back and stored in the slot that dispatch reads. The
// remaining helpers are independent: they search the global instance and row arrays, which count
// from 1, and build messages and results.
constexpr double kNotFound = 2251799813685248.0;  // 2^51

// Calls a handler with the two words "icregister" and `word`.
int register_obj(Tcl_Interp *interp, Tcl_ObjCmdProc *handler, void *data, const char *word) {
  // The words start with no references, so one is held on both during the call. Without it, a
  // handler that took and dropped its own reference would free a word still in use here.
  Tcl_Obj *words[3] = {Tcl_NewStringObj("icregister", -1), Tcl_NewStringObj(word, -1), nullptr};
  Tcl_IncrRefCount(words[0]);
  Tcl_IncrRefCount(words[1]);
  int code = handler(data, interp, 2, words);
  Tcl_DecrRefCount(words[0]);
  Tcl_DecrRefCount(words[1]);
  return code;
}

// String handlers get no interpreter: the second argument is null, so a handler must not use it
// when the first word is "icregister".
int register_string(IC_STRING_HANDLER handler, void *data, const char *word) {
  const char *words[3] = {"icregister", word, nullptr};
  return handler(data, nullptr, 2, words);
}

}  // namespace

int ICregister_extensionObj(Tcl_Interp *interp, Tcl_ObjCmdProc *handler, Tcl_ObjCmdProc *extension) {
  return register_obj(interp, handler, reinterpret_cast<void *>(extension), "register_extension");
}

int ICregister_extension(IC_STRING_HANDLER handler, IC_STRING_HANDLER extension) {
  return register_string(handler, reinterpret_cast<void *>(extension), "register_extension");
}

int ICregister_extendSubCmdObj(Tcl_Interp *interp, Tcl_ObjCmdProc *handler, Tcl_ObjCmdProc *function) {
  return register_obj(interp, handler, reinterpret_cast<void *>(function), "extend_function");
}

int ICregister_extendSubCmd(IC_STRING_HANDLER handler, IC_STRING_HANDLER function) {
  return register_string(handler, reinterpret_cast<void *>(function), "extend_function");
}

// The client data is the function pointer that the ICregister calls cast to void *. A null pointer
// empties the slot, which dispatch treats as having no extension.
int ICbase_register_slot(ClientData clientData, Tcl_ObjCmdProc **slot) {
  *slot = reinterpret_cast<Tcl_ObjCmdProc *>(clientData);
  return TCL_OK;
}

int ICbase_call_as(Tcl_ObjCmdProc *handler, const char *word, ClientData clientData, Tcl_Interp *interp,
                   int objc, Tcl_Obj *const objv[]) {
  // The words are copied because objv belongs to the caller; only the copy gets the replaced
  // option. objc must be at least 2, since words[1] is written without a check.
  std::vector<Tcl_Obj *> words(objv, objv + objc);
  words[1] = Tcl_NewStringObj(word, -1);
  Tcl_IncrRefCount(words[1]);
  int code = handler(clientData, interp, objc, words.data());
  Tcl_DecrRefCount(words[1]);
  return code;
}

int ICbase_help(int count, Tcl_Obj *const words[]) {
  // The command name at index 0 is skipped, but a help word counts at any later position, even as
  // the value of another option.
  for (int i = 1; i < count; i++) {
    const char *w = Tcl_GetString(words[i]);
    if (!strcmp(w, "-help") || !strcmp(w, "--help")) return 1;
  }
  return 0;
}

int ICbase_dispatch(const ICCOMMAND &command, ClientData clientData, Tcl_Interp *interp, int objc,
                    Tcl_Obj *const objv[], int *index) {
  // command.extension points to the slot, not to the function, so an extension registered after
  // the command was set up is still found on the next call.
  Tcl_ObjCmdProc *extension = command.extension ? *command.extension : nullptr;
  if (objc < 2 || ICbase_help(objc, objv)) {
    if (command.routine) Ymessage_print2(YMSG_ERROR, command.routine, "Wrong # of args!\n");
    for (size_t i = 0; i < command.lines; i++)
      Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, command.usage[i], command.routine);
    // A word count of 0 asks the extension to add its own usage text; it must not read objv in
    // that case.
    if (extension) extension(clientData, interp, 0, objv);
    return TCL_ERROR;
  }
  // With an extension present the lookup gets a null interpreter, so a failed match leaves no "bad
  // option" message behind and the extension decides the outcome. Without one, the message goes to
  // the interpreter and the command fails.
  if (Tcl_GetIndexFromObjStruct(extension ? nullptr : interp, objv[1], command.table, static_cast<int>(command.size),
                                "option", 0, index) != TCL_OK)
    return extension ? extension(clientData, interp, objc, objv) : TCL_ERROR;
  return -1;
}

int ICbase_dispatch_extension_first(const ICCOMMAND &command, int not_handled, ClientData clientData,
                                    Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int *index) {
  // Help and missing options go through ICbase_dispatch, which returns before its table lookup
  // here, so the extension is called once, with a count of 0.
  if (objc < 2 || ICbase_help(objc, objv)) return ICbase_dispatch(command, clientData, interp, objc, objv, index);
  if (Tcl_ObjCmdProc *extension = command.extension ? *command.extension : nullptr) {
    // The extension can override built-in options, because it runs before the table lookup. It
    // must return not_handled to let the table have its turn; any other code ends the command.
    int code = extension(clientData, interp, objc, objv);
    if (code != not_handled) return code;
  }
  if (Tcl_GetIndexFromObjStruct(interp, objv[1], command.table, static_cast<int>(command.size), "option", 0,
                                index) != TCL_OK)
    return TCL_ERROR;
  // Clears whatever the declining extension left as result, so that the built-in option starts
  // with an empty one.
  Tcl_ResetResult(interp);
  return -1;
}

// The table lookups also accept unique abbreviations. This lets a caller tell a full word from a
// shortened one after the index is known.
int ICbase_notExactMatch(Tcl_Obj *word, const char *const table[], int index) {
  return strcmp(Tcl_GetString(word), table[index]) != 0;
}

// Drops the first and last character without checking that they are braces: "{abc}" has 5
// characters, keeps 3 and gives "abc". Texts of 0, 1 or 2 characters give an empty string. The
// buffer needs room for the kept characters and a terminator.
char *ICbase_adjust_tcl_name(const char *text, char *buffer) {
  size_t n = strlen(text);
  size_t keep = n >= 2 ? n - 2 : 0;
  memcpy(buffer, text + (n ? 1 : 0), keep);
  buffer[keep] = '\0';
  return buffer;
}

// Tries the text as a name, then without its braces, then as an array index. An instance whose
// name is "12" is therefore found before the instance at index 12. Fewer than three words returns
// null without a message, even when report is set.
YINST *ICinstance_find_objinst(int count, Tcl_Obj *const words[], int report) {
  if (count < 3) return nullptr;
  const char *text = Tcl_GetString(words[2]);
  YINST *inst = Ystructure_inst_find(text);
  // The stripped name must fit the lookup buffer; longer names are beyond
  // the design's limits and find nothing this way.
  if (!inst && text[0] == '{' && strlen(text) < 2048) {
    char buffer[2048];
    inst = Ystructure_inst_find(ICbase_adjust_tcl_name(text, buffer));
  }
  if (!inst) {
    long n = atol(text);
    if (n >= 1 && n <= ICinstance_array_count()) inst = instarrayG[n];
  }
  if (!inst && report)
    Ymessage_print2(YMSG_ERROR, "ICinstance_find_objinst", "Could not find instance:%s\n", text);
  return inst;
}

char *ICbase_template_format(char *buffer, double value) {
  // Fixed notation covers zero and 0.0001 to 100000, both ends included. So 2.5 gives "2.5000",
  // while 250000 gives "2.500e+05".
  if (value == 0.0 || (value >= 0.0001 && value <= 100000.0))
    sprintf(buffer, "%.4f", value);
  else
    sprintf(buffer, "%.3e", value);
  return buffer;
}

void ICbase_global_port_rect(const YRECT *rect, double x, double y, int orientation, YRECT *out) {
  *out = *rect;
  // The turn must come before the shift: x and y are the placed position and must not be turned
  // themselves.
  Ytranslatef2(&out->x1, &out->y1, &out->x2, &out->y2, orientation);
  out->x1 += x;
  out->x2 += x;
  out->y1 += y;
  out->y2 += y;
}

void ICbase_calc_model_offset(YMODEL *model, double *xmin, double *ymin) {
  YBOUN *b = model ? model->boundary : nullptr;
  // A boundary without points (one being built) offsets nothing either.
  if (!b || b->count < 1) {
    *xmin = *ymin = 0.0;
    return;
  }
  *xmin = *ymin = kNotFound;
  // Boundary points are numbered from 1 to count. The minimum starts at 2^51, so coordinates are
  // expected to lie below that.
  for (int i = 1; i <= b->count; i++) {
    if (b->x[i] < *xmin) *xmin = b->x[i];
    if (b->y[i] < *ymin) *ymin = b->y[i];
  }
}

// Returns a row index from 1, or 0 when there are no rows. A row containing the point wins at
// once, edges included; where rows overlap or touch, the lowest index is taken.
int ICbase_find_row(double x, double y) {
  if (!barrayG || numRowsG < 1) return 0;
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *r = barrayG[i];
    if (r->left <= x && x <= r->right && r->bottom <= y && y <= r->top) return i;
  }
  int best = 0;
  double best_gap = kNotFound;
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *r = barrayG[i];
    // The gap is the horizontal plus the vertical distance to the row, each 0 when the point is
    // within that span. For a row from (0, 0) to (100, 10) and the point (110, 15) it is 10 + 5 =
    // 15. The strict comparison below keeps the lower index on a tie.
    double gap = std::fmax(0.0, std::fmax(r->left, x) - std::fmin(r->right, x)) +
                 std::fmax(0.0, std::fmax(r->bottom, y) - std::fmin(r->top, y));
    if (gap < best_gap) {
      best_gap = gap;
      best = i;
    }
  }
  return best;
}

int ICinstance_array_count() {
  if (!instarrayG) return 0;
  // The smaller of the two counts is the limit, so callers that loop from 1 to this value stay
  // within both.
  return numinstsG < instarray_countG ? numinstsG : instarray_countG;
}

int ICbase_verror(const char *routine, const char *format, va_list args) {
  va_list copy;
  // Formatting happens twice, first to measure and then to write. The measuring pass uses up its
  // argument list, so it works on a copy. If measuring fails, the text is left empty.
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  vsnprintf(text.data(), text.size(), format, args);
  Ymessage_print(YMSG_ERROR, routine, text.c_str());
  return TCL_ERROR;
}

int ICbase_error(const char *routine, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ICbase_verror(routine, format, args);
  va_end(args);
  // The fixed TCL_ERROR lets a command report and fail in one statement, as in "return
  // ICbase_error(...)".
  return TCL_ERROR;
}

Tcl_Obj *ICbase_result(Tcl_Interp *interp) {
  Tcl_Obj *result = Tcl_GetObjResult(interp);
  // A shared result may not be changed in place; Tcl panics when a list append meets one. The
  // duplicate is installed as the interpreter's result, so appending to it is seen by the script.
  if (Tcl_IsShared(result)) {
    result = Tcl_DuplicateObj(result);
    Tcl_SetObjResult(interp, result);
  }
  return result;
}

int ICbase_adjust_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 2 || ICbase_help(objc, objv)) {
    Ymessage_print2(YMSG_ERROR, "icadjust", "Wrong # of args!\n");
    Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr,
                    "icadjust <string> : add second level of braces if string needs");
    return TCL_ERROR;
  }
  int length;
  const char *text = Tcl_GetStringFromObj(objv[1], &length);
  int flags = 0;
  // The scan gives an upper limit for the converted length, and its flags must be handed to the
  // conversion. Up to 1022 characters plus the terminator fit the local buffer.
  int scanned = Tcl_ScanCountedElement(text, length, &flags);
  char local[1024];
  char *buffer = scanned <= 1022 ? local : static_cast<char *>(Ymalloc_malloc(scanned + 1));
  int n = Tcl_ConvertCountedElement(text, length, buffer, flags);
  // The converted text is quoted again as a list element, which gives the second level of braces:
  // "a b" is converted to "{a b}" and the result reads "{{a b}}". A plain "abc" stays as it is.
  Tcl_ListObjAppendElement(interp, ICbase_result(interp), Tcl_NewStringObj(buffer, n));
  if (buffer != local) Ymalloc_free(buffer);
  return TCL_OK;
}

// Text after the number is ignored, so "12abc" gives 12. Text without a leading number gives 0,
// which fits the arrays here, whose indexes begin at 1.
long ICbase_leading_number(const char *text) { return strtol(text, nullptr, 10); }
