// Grid extraction: the routing grid of each routing layer taken from the
// pins of the model the window shows.  Every pin rectangle votes for the
// offsets, modulo the pitch, that would put a wire of its layer inside it;
// a via's cut votes with its centre on both of the via's layers.  Each
// axis takes the first offset with the most votes.
#include <cmath>
#include <vector>

#include "rules.h"
#include "shell.h"
#include "window.h"
#include "yrect_extract.h"
#include "yscale.h"
#include "yscan.h"
#include "ymessage.h"

namespace {

struct Votes {
  int mode;  // 0 extract (technology pitches), 1 offset (the grids' own pitches)
  int only;  // offset mode: the one layer sampled (0: every layer)
  std::vector<YSCANVOTES> x, y;  // by routing index
};

void vote(Votes &v, int index, double x1, double x2, double y1, double y2) {
  double px = techG->pitch[index], py = techG->pitch[index];
  if (v.mode == 1) {
    double step, offset;
    _Ygrid_getx(layer_grid(index), &step, &offset);
    if (step > 0) px = step;
    _Ygrid_gety(layer_grid(index), &step, &offset);
    if (step > 0) py = step;
  }
  Yscan_vote(&v.x[index], x1, x2, px, techG->probe_step);
  Yscan_vote(&v.y[index], y1, y2, py, techG->probe_step);
}

bool sampled(const Votes &v, int index) { return v.mode != 1 || !v.only || v.only == index; }

void vote_rect(Votes &v, const ICRECT &r) {
  if (r.layer < 1 || r.layer > techG->num_layers) return;
  int index = techG->index_of_layer[r.layer];
  if (index >= 1 && index <= techG->num_routing) {
    if (!sampled(v, index)) return;
    // The wire's centre line ranges over the rectangle less a half width.
    double g = techG->half_width[index];
    double x1 = r.x1 + g, x2 = r.x2 - g, y1 = r.y1 + g, y2 = r.y2 - g;
    if (x1 > x2) x1 = x2 = (r.x1 + r.x2) / 2;
    if (y1 > y2) y1 = y2 = (r.y1 + r.y2) / 2;
    vote(v, index, x1, x2, y1, y2);
    double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    vote(v, index, cx, cx, cy, cy);
    return;
  }
  if (!(techG->type[r.layer] & YLAYER_CUT) || techG->cut_via_count[index] < 1) return;
  const TechVia *via = techG->cut_vias[index][1];
  double cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
  for (int side : {via->lower_index, via->upper_index})
    if (side >= 1 && side <= techG->num_routing && sampled(v, side)) vote(v, side, cx, cx, cy, cy);
}

// One axis of a layer settled and printed.
void settle(Votes &v, int index, bool x) {
  auto get = x ? _Ygrid_getx : _Ygrid_gety;
  auto set = x ? _Ygrid_setx : _Ygrid_sety;
  YSCANVOTES &votes = (x ? v.x : v.y)[index];
  double step, offset;
  get(layer_grid(index), &step, &offset);
  double earlier_step = 0, earlier_offset = 0;
  int earlier = v.mode == 1 && v.only ? v.only : index - 1;  // the layer whose grid serves one without votes
  if (earlier >= 1) get(layer_grid(earlier), &earlier_step, &earlier_offset);
  if (votes.scan) {
    set(layer_grid(index), v.mode == 1 ? step : techG->pitch[index], Yscan_vote_best(&votes));
  } else if (v.mode == 1) {
    if (earlier >= 1 && earlier != index) set(layer_grid(index), step, earlier_offset);
  } else if (index > 1 && std::fabs(techG->pitch[index] - techG->pitch[index - 1]) < 0.00001) {
    set(layer_grid(index), earlier_step, earlier_offset);
  } else {
    set(layer_grid(index), techG->pitch[index], 0);
  }
  get(layer_grid(index), &step, &offset);
  char a[64], b[64];
  Ymessage_print2(YMSG_PLAIN, "grid_origin", "layer %s %sgrid:%s offset:%s\n",
                  Yreadpar_id2layer(techG->layer_of_index[index]), x ? "x" : "y", Yscale_out_string(a, step, 0),
                  Yscale_out_string(b, offset, 0));
}

}  // namespace

void grid_extraction(int mode, int layer) {
  GraphicsContext *gc = gc_object_init();
  if (gc->context != GC_MODEL || !gc->object || !techG) return;
  const int n = techG->num_routing;
  Votes v{mode, mode == 1 && layer >= 1 && layer <= n ? layer : 0, std::vector<YSCANVOTES>(n + 1),
          std::vector<YSCANVOTES>(n + 1)};
  ICRECTS *buffer = ICrects_init(16, nullptr);
  for (YMPIN *pin = static_cast<YMODEL *>(gc->object)->pins; pin; pin = pin->next)
    for (YPORT *port = pin->ports; port; port = port->next) {
      ICrects_empty(buffer);
      int count = ICrects_port(buffer, port, 0, 0, 0, 0);
      for (int i = 1; i <= count; ++i) vote_rect(v, *buffer->rects[i]);
    }
  ICrects_free(buffer);
  auto settle_layer = [&](int index) { settle(v, index, true), settle(v, index, false); };
  if (v.only) settle_layer(v.only);
  for (int index = 1; index <= n; ++index)
    if (index != v.only) settle_layer(index);
  for (auto *axis : {&v.x, &v.y})
    for (YSCANVOTES &votes : *axis) Yscan_vote_free(&votes);
}
