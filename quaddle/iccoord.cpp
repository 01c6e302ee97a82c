// The "coordinate" and "icarea" value types: one double in internal units
// inside, user units in the text.  Text is scaled once, when it is
// converted; the text of an internal number is made with the scale in force
// when it is first needed.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "quaddle.h"
#include "rules.h"

namespace {

// Both value types share one set of helpers and differ in their type record and scaling functions.
// Reading a value converts the object in place through from_text, so later reads take the stored
// double without parsing or scaling again. Creating or setting a value stores the double and drops
// the text, which Tcl asks for again through the type's string procedure. Both directions go
// through the scale, so the stored double must not be mixed with user units.
void coordinate_to_string(Tcl_Obj *obj);
void area_to_string(Tcl_Obj *obj);
int coordinate_from_any(Tcl_Interp *interp, Tcl_Obj *obj);
int area_from_any(Tcl_Interp *interp, Tcl_Obj *obj);

}  // namespace

// The two null entries are the free and duplicate procedures. The double sits inside the object
// itself, so there is nothing to release, and Tcl's plain copy of the internal representation is
// enough.
Tcl_ObjType icCoordinateType = {"coordinate", nullptr, nullptr, coordinate_to_string,
                                coordinate_from_any};
Tcl_ObjType icAreaType = {"icarea", nullptr, nullptr, area_to_string, area_from_any};

namespace {

// The text becomes the value's string representation; the interpreter frees
// it, so it comes from the interpreter's allocator.
void set_text(Tcl_Obj *obj, const char *text) {
  size_t n = strlen(text);
  // The extra byte holds the terminator that Tcl expects after the text; the length set below
  // leaves it out.
  obj->bytes = Tcl_Alloc(static_cast<unsigned>(n + 1));
  memcpy(obj->bytes, text, n + 1);
  obj->length = static_cast<int>(n);
}

void coordinate_to_string(Tcl_Obj *obj) {
  char buffer[96];
  set_text(obj, Yscale_out_string(buffer, obj->internalRep.doubleValue, 0));
}

void area_to_string(Tcl_Obj *obj) {
  char buffer[96];
  set_text(obj, Yscale_out_area(buffer, obj->internalRep.doubleValue, 0));
}

int not_a_number(Tcl_Interp *interp, const char *text) {
  // A null interpreter means the caller wants the code without a message. The message quotes at
  // most 50 characters of the text.
  if (interp) {
    Tcl_ResetResult(interp);
    Tcl_SetObjResult(interp,
                     Tcl_ObjPrintf("expected floating-point number but got \"%.50s\"", text));
  }
  return TCL_ERROR;
}

// A parse beyond the double range: the interpreter's own wording for it.
int range_error(Tcl_Interp *interp, double value) {
  if (interp) {
    // For "1e400" strtod returns infinity and for "1e-400" zero, so the value selects the message.
    if (value == 0.0) {
      Tcl_SetObjResult(interp, Tcl_NewStringObj("floating-point value too small to represent", -1));
      Tcl_SetErrorCode(interp, "ARITH", "UNDERFLOW", "floating-point value too small to represent",
                       nullptr);
    } else {
      Tcl_SetObjResult(interp, Tcl_NewStringObj("floating-point value too large to represent", -1));
      Tcl_SetErrorCode(interp, "ARITH", "OVERFLOW", "floating-point value too large to represent",
                       nullptr);
    }
  }
  return TCL_ERROR;
}

// The object is changed only after all checks have passed, so a failed conversion leaves its old
// type and value intact. A successful one keeps the text as typed. An object of the other type is
// also converted through its text, in user units, so it gets the scaling that belongs to the new
// type.
int from_text(Tcl_Interp *interp, Tcl_Obj *obj, const Tcl_ObjType *type, double (*scale)(double)) {
  const Tcl_ObjType *old = obj->typePtr;
  const char *text = Tcl_GetString(obj);
  char *end;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // look like a failure.
  errno = 0;
  double value = strtod(text, &end);
  // Nothing was parsed, as with an empty text or "abc". The later check rejects leftovers such as
  // "1.5x", while trailing blanks are allowed.
  if (end == text) return not_a_number(interp, text);
  if (errno) return range_error(interp, value);
  while (isspace(static_cast<unsigned char>(*end))) end++;
  if (*end) return not_a_number(interp, text);
  double scaled = scale(value);
  // The old type must release its data before the double overwrites it.
  if (old && old->freeIntRepProc) old->freeIntRepProc(obj);
  obj->internalRep.doubleValue = scaled;
  obj->typePtr = type;
  return TCL_OK;
}

int coordinate_from_any(Tcl_Interp *interp, Tcl_Obj *obj) {
  return from_text(interp, obj, &icCoordinateType, Yscale_in);
}

int area_from_any(Tcl_Interp *interp, Tcl_Obj *obj) {
  return from_text(interp, obj, &icAreaType, Yscale_area_in);
}

Tcl_Obj *new_value(const Tcl_ObjType *type, double value) {
  Tcl_Obj *obj = Tcl_NewObj();
  // A new object starts with a valid empty text. Unless that is dropped, Tcl would show "" and not
  // ask for the number's text.
  Tcl_InvalidateStringRep(obj);
  obj->internalRep.doubleValue = value;
  obj->typePtr = type;
  return obj;
}

void set_value(Tcl_Obj *obj, const Tcl_ObjType *type, double value, const char *misuse) {
  // Other holders of a shared object would see their value change, so this stops the program, as
  // Tcl's own setters do.
  if (Tcl_IsShared(obj)) Tcl_Panic("%s", misuse);
  if (obj->typePtr && obj->typePtr->freeIntRepProc) obj->typePtr->freeIntRepProc(obj);
  obj->internalRep.doubleValue = value;
  obj->typePtr = type;
  Tcl_InvalidateStringRep(obj);
}

int get_value(Tcl_Interp *interp, Tcl_Obj *obj, const Tcl_ObjType *type, double *result) {
  // The type's own conversion runs only when the object is of another type. On failure *result is
  // not written.
  if (obj->typePtr != type && type->setFromAnyProc(interp, obj) != TCL_OK) return TCL_ERROR;
  *result = obj->internalRep.doubleValue;
  return TCL_OK;
}

}  // namespace

// Registration makes the types known to Tcl by name. The interpreter is not used, as the type
// table is not tied to one.
int Coordinate_Init(Tcl_Interp *) {
  Tcl_RegisterObjType(&icCoordinateType);
  Tcl_RegisterObjType(&icAreaType);
  return TCL_OK;
}

Tcl_Obj *Tcl_NewCoordinateObj(double value) { return new_value(&icCoordinateType, value); }
// The source file and line arguments are accepted and ignored.
Tcl_Obj *Tcl_DbNewCoordinateObj(double value, const char *, int) {
  return new_value(&icCoordinateType, value);
}
void Tcl_SetCoordinateObj(Tcl_Obj *obj, double value) {
  set_value(obj, &icCoordinateType, value, "Tcl_SetCoordinateObj called with shared object");
}
int Tcl_GetCoordinateFromObj(Tcl_Interp *interp, Tcl_Obj *obj, double *result) {
  return get_value(interp, obj, &icCoordinateType, result);
}

Tcl_Obj *Tcl_NewAreaObj(double value) { return new_value(&icAreaType, value); }
Tcl_Obj *Tcl_DbNewAreaObj(double value, const char *, int) { return new_value(&icAreaType, value); }
void Tcl_SetAreaObj(Tcl_Obj *obj, double value) {
  set_value(obj, &icAreaType, value, "Tcl_SetAreaObj called with shared object");
}
int Tcl_GetAreaFromObj(Tcl_Interp *interp, Tcl_Obj *obj, double *result) {
  return get_value(interp, obj, &icAreaType, result);
}
