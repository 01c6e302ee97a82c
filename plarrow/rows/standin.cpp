// STAND-IN: the parts of row evening, equalising, placement output, macro
// checks and feeds that later versions build.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "groute.h"
#include "fhunlap.h"
#include "regions.h"
#include "structure.h"
#include "yfile.h"
#include "ymessage.h"
#include "yposition.h"
#include "yrow.h"
#include "yscale.h"

int longest_rowG;
double longest_row_lengthG;

// STAND-IN: the row lengths stay as the rows give them; the longest row is
// noted.
void calc_block_lengths(int) {
  longest_rowG = 0;
  longest_row_lengthG = 0;
  for (int r = 1; r <= numRowsG; r++)
    if (barrayG[r]->length > longest_row_lengthG) longest_rowG = r, longest_row_lengthG = barrayG[r]->length;
}

// STAND-IN: rows are not equalised, and no equaliser spacer is chosen.
void re_equalize_rows(int *) {}
YMODEL *find_equalizer_model(int, int) { return nullptr; }
// STAND-IN: no over-the-cell feed instances are made.
void init_otc() {}
// STAND-IN: macro overlaps are not checked.
int compact(int) { return 0; }

void build_row_sites() {}

// STAND-IN: row exceptions are not part of this version, so no macro is one.
int check_for_except(YINST *) { return 0; }
// STAND-IN: the feedthrough code places no obstacles in this version.
int check_feed_obstacle(double, double, int) { return 0; }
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
