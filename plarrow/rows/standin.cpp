// STAND-IN: the placement reader, row set-up and costs are not part of this
// version; findcost only sums the rows the constraints gave.
#include "placerows.h"
#include "yrow.h"

double total_row_heightG;
int print_pinG;

void set_print_pin(int n) { print_pinG = n; }

void findcost() {
  // The parameter total_row_length, when given, stands.
  bool length_given = total_row_lengthG > 0;
  total_row_heightG = 0;
  if (!length_given) total_row_lengthG = 0;
  for (int i = 1; i <= numRowsG; i++) {
    if (!length_given) total_row_lengthG += barrayG[i]->length;
    total_row_heightG += barrayG[i]->height;
  }
}

void build_row_sites() {}

// STAND-IN: row exceptions are not part of this version, so no macro is one.
int check_for_except(YINST *) { return 0; }
// STAND-IN: compaction is not part of this version; the regions stand as built.
int build_compact_graphs(int) { return 1; }
