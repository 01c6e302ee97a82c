// The placement file: one line per placed instance,
//   <instance> <model> <version> <llx> <lly> <urx> <ury> <orient> <row>
// in user units; read lines may leave out the version or the model and
// version.  The row word of a pad is its side (-1 left, -2 right, -3 bottom,
// -4 top), of a macro 0.
#pragma once
#include <tcl.h>

struct YHASH;

// Reads the file (also compressed): positions, orientations, rows and the
// core rectangle.  With add_missing a line of a known model makes the
// instance the design lacks; with interp each placed name is appended to its
// result.  0 when the file was read, 1 when it could not be opened.
int read_placement(const char *path, int add_missing, Tcl_Interp *interp);
// Writes the named instances (null-terminated list) in list order, or every
// instance in design order (sort 0), by position (1) or by rows (2), with
// model names replaced by the substitutes (model name -> name) when given.
// 0 when written.
int write_placement(const char *path, const char **names, int sort, YHASH *substitutes);
