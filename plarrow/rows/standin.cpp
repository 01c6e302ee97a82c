// STAND-IN: the macro checks, site rows and row exceptions that later
// versions build.
#include "groute.h"

// STAND-IN: macro overlaps are not checked.
int compact(int) { return 0; }

void build_row_sites() {}

// STAND-IN: row exceptions are not part of this version, so no macro is one.
int check_for_except(YINST *) { return 0; }
