// A box on a GDS layer (datatype 0) added to the structure being built,
// for the benchmarks that build their GDS libraries element by element.
#pragma once

#include "gds.h"

inline void gds_bench_box(double x1, double y1, double x2, double y2, int layer) {
  gds_boundary();
  gds_layertype(layer, 0);
  gds_pt_count(5);
  gds_pt(x1, y1), gds_pt(x1, y2), gds_pt(x2, y2), gds_pt(x2, y1), gds_pt(x1, y1);
  gds_end_obj();
}
