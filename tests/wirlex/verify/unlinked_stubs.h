// What the repair and search tests' programs do not link: the row command
// and the drawing layer.  Included once in each program.
#pragma once
#include "structure.h"

YINST *ICrow_find_instance(const char *, int) { return nullptr; }
const char *ICcolors_background(const char *) { return "white"; }
int ICcolors_reverse(int) { return 0; }
