// STAND-IN: the placement reader, row set-up and costs are not part of this
// version; findcost only sums the rows the constraints gave.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "placerows.h"
#include "fhunlap.h"
#include "regions.h"
#include "structure.h"
#include "yfile.h"
#include "ymessage.h"
#include "yposition.h"
#include "yrow.h"
#include "yscale.h"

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
// STAND-IN: the feedthrough code places no obstacles in this version.
int check_feed_obstacle(double, double, int) { return 0; }
// STAND-IN: compaction is not part of this version; the regions stand as built.
int build_compact_graphs(int) { return 1; }

// STAND-IN: the program's row legalisation pass is not part of this version;
// the rows stay as they are.
int findunlap(int, int) {
  Ymessage_print(YMSG_PLAIN, "findunlap", "Row legalisation is not available in this version.\n");
  return 0;
}

// STAND-IN: the placement writer of the rows is not part of this version;
// this one writes a line per standard cell in a row, row by row and left to
// right: instance, model and version names, the box in user units, the
// orientation code and the row.
int output(int, const char *file) {
  FILE *out = Yfile_open(file, "w", YFILE_REPORT);
  if (!out) return 0;
  std::vector<YINST *> cells;
  for (int i = 1; i <= numstdG; i++)
    if (instarrayG[i]->row > 0 && instarrayG[i]->row <= numRowsG) cells.push_back(instarrayG[i]);
  std::stable_sort(cells.begin(), cells.end(), [](const YINST *a, const YINST *b) {
    return a->row != b->row ? a->row < b->row : (row_vertical(barrayG[a->row]) ? a->y < b->y : a->x < b->x);
  });
  for (YINST *inst : cells) {
    double x1, y1, x2, y2;
    Yposition_get(inst, &x1, &y1, &x2, &y2);
    fprintf(out, "%s %s %s ", inst->name, inst->model->name, inst->model->version_name ? inst->model->version_name : "");
    Yscale_out_run(out, {x1, y1, x2, y2});
    fprintf(out, " %d %d\n", inst->orient, inst->row);
  }
  fclose(out);
  return 0;
}
