// Spanning trees drawn through the current back end.
#include "icinternal.h"
#include "ymst.h"

void Ymst_draw() {
  double x1, y1, x2, y2;
  for (int start = 1; Ymst_enumerate(&x1, &y1, &x2, &y2, start); start = 0)
    _ICdrawLine(x1, y1, x2, y2, Ymst_get_color(), nullptr);
}
