// Line widths of the colours: kept per colour index and given to the
// colour's graphics context when the window has one, so that outlines and
// lines drawn in the colour come out that wide.
#include <vector>

#include "pictrel.h"

namespace {
std::vector<int> widthsG;  // per colour index; 1 until set
}

int ICcolor_line_width(int color, int width) {
  if (color < 0) return 0;
  if (static_cast<size_t>(color) >= widthsG.size()) widthsG.resize(color + 1, 1);
  int previous = widthsG[color];
  if (width < 0) return previous;
  widthsG[color] = width;
  ICgraphicsState *s = ICgraphicsState_get();
  if (s->display && s->color_gc && color <= s->color_count && s->color_gc[color]) {
    XGCValues values;
    values.line_width = width;
    XChangeGC(s->display, s->color_gc[color], GCLineWidth, &values);
  }
  return previous;
}
