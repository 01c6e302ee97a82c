// Inside the static timing command: the pieces its subcommands share.
#pragma once
#include <tcl.h>

#include "sta.h"

struct YGPIN;

namespace sta {

// An error of the command (routine "icsta"): the result is emptied and the
// Tcl error code answered.
int fail(Tcl_Interp *interp, const char *text);
int fail_word(Tcl_Interp *interp, const char *format, const char *word);
int fail_number(Tcl_Interp *interp, const char *format, double value);

// The first four characters of the option.
bool option(const char *word, const char *name);

// The texts of a pin argument's two faults: not a list, fewer than two elements.
struct PinTexts {
  const char *format;
  const char *pair;
};
// The instance pin a list {instance pin [port]} names; the port is taken
// from a list of at least three elements, or of exactly three when exact.
// None after an error (the resolver reports names it cannot find).
YGPIN *pin_argument(Tcl_Interp *interp, Tcl_Obj *word, const PinTexts &texts, bool exact = false);
// {instance model-pin [first port]} of a pin.
Tcl_Obj *pin_object(const YGPIN *pin);

// Slews: a library value to the engine's units and back.
double slew_in(double value);
double slew_out(double value);
// The capacitance unit of the engine (Yscale_capG, 1 when unset).
double cap_unit();
// A time with its unit text (without the parentheses) appended to the list.
void append_time(Tcl_Obj *list, double t);

// The table queries.
int lookup(StaState *state, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int matrix(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

}  // namespace sta
